// Accented letters that a name-keyed CFF font builds from two glyphs (the
// endchar with four operands, "seac"): a CID-keyed font cannot carry them,
// so they are drawn out into one charstring of their own.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

// The charstrings of a font with the subroutines they call.
struct CffCharStrings {
    QList<QByteArrayView> glyphs;
    QList<QByteArrayView> globalSubrs;
    QList<QByteArrayView> localSubrs;
    QHash<int, int> glyphOfSid; // from the charset: the glyph named by a string ID
};

// The code of Standard Encoding to its string ID (0 for none).
int StandardEncodingSid(int code);

// Glyph's charstring with its seac drawn out: the base glyph's outline and
// the accent's, moved by the seac's offset, as one outline without hints,
// the width kept. Empty with Seac false when the glyph is no seac
// composite (or cannot be read: it is then left as it is); empty with Seac
// true and Error set when it is one whose parts cannot be drawn.
QByteArray ExpandSeacCharString(const CffCharStrings &font, int glyph, bool *seac, QString *error = nullptr);
