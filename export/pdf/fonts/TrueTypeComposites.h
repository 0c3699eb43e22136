// Glyphs a subset adds to its font: composites of glyphs the font has, each
// drawing a cluster of glyphs as one, appended after the font's own glyphs.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPoint>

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
