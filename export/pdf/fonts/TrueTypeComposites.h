// Composite glyphs of TrueType fonts: their records read and written, the
// location of a glyph's entry, and the glyphs a subset adds to its font
// (composites of glyphs the font has, each drawing a cluster of glyphs as
// one, appended after the font's own glyphs).
#pragma once
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>

// One record of a composite glyph.
struct TrueTypeComponent {
    quint16 glyph = 0;
    QPoint offset;         // font units, when placed by offsets
    bool byOffset = true;  // false: placed by matching points
    quint16 flags = 0;     // the flags of its transform, rounding and metrics
    QByteArray transform;  // its scale or matrix as written
};

// The records of the composite glyph entry Glyph (Size bytes); empty for a
// simple or empty glyph. Raises "TrueType font format error" on a record
// running past the entry.
QList<TrueTypeComponent> CompositeComponents(const quint8 *glyph, qint64 size);

// A composite glyph's entry: its bounds, then each component by offset in
// words with its flags and transform.
QByteArray CompositeGlyphEntry(const QRect &bounds, const QList<TrueTypeComponent> &components);

// Where glyph G's entry starts in glyf and where the next starts, by the
// loca table in the long (4-byte) or short form; false when loca has no
// entry for G + 1.
bool GlyphLocation(const QByteArray &loca, bool longOffsets, quint32 g, quint32 &from, quint32 &to);

struct TrueTypeComposite {
    QList<quint16> components;
    QList<QPoint> offsets; // of each component, in the font's units, y up
    int advance = 0;       // in the font's units
};

// The TrueType font Sfnt (a subset that keeps the font's glyph numbering)
// with the composites appended as glyphs numGlyphs, numGlyphs + 1, ...: the
// glyph, location and metrics tables grown to hold them, the glyph count
// and the composite limits raised, glyph names and tables of per-glyph data
// a PDF reader does not use left out. Raises "TrueType font format error"
// on tables it cannot read.
QByteArray AddCompositeGlyphs(const QByteArray &sfnt, const QList<TrueTypeComposite> &composites);
