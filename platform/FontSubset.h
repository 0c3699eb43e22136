// Subsets of fonts with PostScript (CFF) outlines for embedding; TrueType
// outlines are subset by the PDF export itself.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// The outlines (a bare CFF table) of the given glyphs of a face whose CFF is
// CID-keyed: glyphs renumbered, each keeping its CID. Empty when the face
// has no CID-keyed CFF or subsetting fails.
QByteArray SubsetCidFont(const QString &fontFile, int faceIndex, const QList<quint16> &glyphs);

// Whether the CFF table is CID-keyed and names every glyph by its own index
// as CID, so that glyph indices can stand for CIDs.
bool CidsAreGlyphIndices(const QByteArray &cff);
