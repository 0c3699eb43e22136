// Characters a font lacks are drawn, measured and exported with another
// installed font that has them. The choice is made here alone, through
// fontconfig, so that the screen, the printer, metafiles, label bitmaps and
// PDF files all draw the same glyphs.
#pragma once
#include <QList>
#include <QRawFont>
#include <QString>

// A stretch of text drawn with one font: the text's own font (family
// empty) or the family that stands in for characters it lacks.
struct FontRun {
    int start = 0;  // UTF-16 units
    int length = 0;
    QString family;
    bool operator==(const FontRun &) const = default;
};

// Characters no font has to draw (controls, format characters, variation
// selectors) and combining marks: they go with the characters around them.
bool IsFontNeutral(char32_t ch);
// Marks drawn over, under or around the letter before them (nonspacing and
// enclosing, not the selectors that draw nothing): neutral, yet each needs a
// glyph of the face that draws it.
bool IsCombiningMark(char32_t ch);

// Whether the family's face lays ch out itself. Qt shapes the scripts that
// need OpenType layout (Syriac and Thaana, the Indic scripts and Sinhala,
// Khmer, N'Ko) only in a face whose GSUB table has the script, and takes
// another face for them otherwise; every other character needs nothing.
bool FamilyShapesCharacter(const QString &family, int weight, bool italic, char32_t ch);

// The family of an installed outline font that has ch, as fontconfig ranks
// them for the mapped family, weight and slant, the first that lays ch out
// itself where one does; empty when none has it. Answers are kept per
// family, style and block of 128 characters.
QString FallbackFamily(const QString &family, int weight, bool italic, char32_t ch);

// The runs of text when raw (the font of family) lacks some of its
// characters, or cannot lay them out where another font can; empty when
// raw has them all, or when no font has the ones it lacks (they then stay
// with the text's own font). A combining mark the face of its letter lacks
// takes the letter to the face that stands in for the mark, where that face
// has the letter and the letter's other marks; else the mark alone goes
// there.
QList<FontRun> FallbackRuns(const QRawFont &raw, const QString &family, int weight, bool italic,
                            const QString &text);
