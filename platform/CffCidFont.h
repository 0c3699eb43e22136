// A CID-keyed CFF font built from the glyphs of another CFF font, name-keyed
// or CID-keyed: the form a PDF embeds PostScript outlines in under a CID
// font, where the codes of the text are the CIDs.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

struct CffCidGlyph {
    quint16 cid = 0;
    quint16 glyph = 0; // index into the source's CharStrings
};

// A bare CFF table (ROS Adobe-Identity-0) in which each CID of Cids draws
// the outline of its glyph of Source, a bare CFF table: a glyph under two
// CIDs has its charstring twice. CID 0 is the source's glyph 0 (.notdef);
// an entry with CID 0 is ignored. Each glyph keeps its Private DICT and
// local subroutines, the global ones stay. Empty, with Error set, when
// Source cannot be read or a glyph is not in it.
QByteArray CidKeyedCff(const QByteArray &source, const QList<CffCidGlyph> &cids, QString *error = nullptr);
