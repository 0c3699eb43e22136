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
#include <QRect>
#include <QString>

class TvdFont;

// The em of a form font's program, in font units.
constexpr int kFormFontUnitsPerEm = 2048;

struct TvdxFormGlyph {
    QString Text;         // the character (one code point)
    QPainterPath Outline; // font units, y up
    int Advance = 0;      // font units
};

// The characters of the single-byte Windows code pages that the font's OS/2
// table says it serves (Western, Central European, Cyrillic, Greek, Turkish,
// Hebrew, Arabic, Baltic, Vietnamese, Thai) and that it has: what users of
// the font type.
QString CodePageLetters(const TvdFont &font);

// A glyph per distinct character of Chars, by code point: the font's own
// where it has the character, else the glyph of the font standing in for
// it; characters no font has, and controls, are left out.
QList<TvdxFormGlyph> FormFontGlyphs(const TvdFont &font, const QString &chars);

// A TrueType font of the glyphs: glyph i of Glyphs is glyph i + 1, glyph 0
// an empty .notdef; quadratic outlines stay as they are, cubic ones become
// quadratic pieces within half a unit. Box gets the union of the glyphs'
// bounds (font units; top() is the lowest y).
QByteArray BuildFormFontTrueType(const QList<TvdxFormGlyph> &glyphs, QRect *box = nullptr);
