// The font a reader draws a form field with when it draws the field anew
// (after a filler changed a value) and writes typed text in: one font
// program holding a glyph for every character the field may show, each
// character as its own glyph. The field's font gives the characters it has;
// those it lacks come from the font that stands in for them on the page.
// Outlines of any source (TrueType or PostScript) are written as one
// TrueType font without hints, so glyphs of several fonts share one program.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QString>

class TvdFont;
struct TPDFCJKCollection;

// The em of a form font's program, in font units, at most: a face of a
// smaller em (a PostScript one's 1,000) keeps its own, its outlines as
// they are and a byte of delta covering more of them.
constexpr int kFormFontUnitsPerEm = 2048;

// A part of a composite glyph, as TrueType composes glyphs.
struct TvdxFormComponent {
    int Glyph = 0;        // index in the list of glyphs
    QPoint Offset;        // font units
    quint16 Flags = 0;    // the source's flags of the transform and metrics
    QByteArray Transform; // its scale or matrix as the source wrote it
};

struct TvdxFormGlyph {
    QPainterPath Outline; // font units, y up
    int Advance = 0;      // font units
    // Not empty: the glyph is made of these simple glyphs (as an accented
    // letter of the source font is), its outline giving only its bounds.
    QList<TvdxFormComponent> Components;
};

struct TvdxFormCharacter {
    QString Text;  // one code point
    int Glyph = 0; // index in the list of glyphs
};

// The glyphs of a form font and the characters that show them: a glyph of
// a source font once, however many characters show it or composites use it.
struct TvdxFormGlyphs {
    int UnitsPerEm = kFormFontUnitsPerEm; // of the outlines and advances
    QList<TvdxFormGlyph> Glyphs;
    QList<TvdxFormCharacter> Characters; // by code point
};

// At most this many characters are kept for typing in a form font beside
// those a field shows: with outlines of about 100 bytes each once
// compressed, a form font stays within about 200 KB.
constexpr qsizetype kMaxTypingLetters = 2000;

// The characters a user of the font may type that the font has (read from
// the file the page embeds): the letters of the scripts it covers and the
// signs typed beside them, whole blocks in the order they are most typed,
// up to kMaxTypingLetters.
QString TypingLetters(const TvdFont &font);

// The characters most typed in a CJK character collection (Ordering
// "Japan1", "GB1", "CNS1" or "Korea1"): the first level of its national
// standard with the standard's signs, kana and jamo (JIS X 0208 rows 1-8
// and 16-47, GB2312 rows 1-9 and 16-55, KS X 1001 rows 1-12, its 2,350
// Hangul syllables and its 4,888 Hanja, Big5 up to the end of its first
// level); empty for another ordering, or when the C library cannot convert
// the standard.
QString CommonCJKLetters(const char *ordering);

// The characters of Text the font has no glyph for (controls and format
// characters left out): those a field of the font draws from the fonts that
// stand in for them.
QString LackedCharacters(const TvdFont &font, const QString &text);

// The CJK collection of the font that stands in for the first ideograph,
// kana, Hangul or Bopomofo of Lacked (of Text, as CJKCollectionFor takes
// it); null when Lacked has none or no font has it.
const TPDFCJKCollection *StandInCJKCollection(const TvdFont &font, const QString &lacked, const QString &text);

// Each distinct character of Shown, Typed and StandInTyped with the glyph
// that shows it: the font's own where it has the character, else, for a
// character of Shown or StandInTyped, the glyph of the font standing in for
// it; other characters, and controls, are left out. A composite glyph of a
// TrueType font stays composite.
TvdxFormGlyphs FormFontGlyphs(const TvdFont &font, const QString &shown, const QString &typed,
                              const QString &standInTyped = QString());

// A TrueType font of the glyphs: glyph i of Glyphs is glyph i + 1, glyph 0
// an empty .notdef; quadratic outlines stay as they are, cubic ones become
// quadratic pieces within half a unit. Box gets the union of the glyphs'
// bounds (font units; top() is the lowest y). The em is UnitsPerEm.
QByteArray BuildFormFontTrueType(const QList<TvdxFormGlyph> &glyphs, QRect *box = nullptr,
                                 int unitsPerEm = kFormFontUnitsPerEm);
