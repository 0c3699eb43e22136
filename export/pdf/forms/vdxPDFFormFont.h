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

// The em of a form font's program, in font units.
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
    QList<TvdxFormGlyph> Glyphs;
    QList<TvdxFormCharacter> Characters; // by code point
};

// The characters of the single-byte Windows code pages that the font's OS/2
// table says it serves (Western, Central European, Cyrillic, Greek, Turkish,
// Hebrew, Arabic, Baltic, Vietnamese, Thai) and that it has: what users of
// the font type.
QString CodePageLetters(const TvdFont &font);

// Each distinct character of Shown and Typed with the glyph that shows it:
// the font's own where it has the character, else, for a character of
// Shown, the glyph of the font standing in for it; other characters, and
// controls, are left out. A composite glyph of a TrueType font stays
// composite.
TvdxFormGlyphs FormFontGlyphs(const TvdFont &font, const QString &shown, const QString &typed);

// A TrueType font of the glyphs: glyph i of Glyphs is glyph i + 1, glyph 0
// an empty .notdef; quadratic outlines stay as they are, cubic ones become
// quadratic pieces within half a unit. Box gets the union of the glyphs'
// bounds (font units; top() is the lowest y).
QByteArray BuildFormFontTrueType(const QList<TvdxFormGlyph> &glyphs, QRect *box = nullptr);
