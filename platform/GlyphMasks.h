// Glyphs as the raster engine puts them in black on a white RGB32 image
// through a whole-pixel shift: at a place that depends on the glyph's device
// position in 1/64 pixel and nothing else. Each glyph is drawn once per
// font, painter hints and 1/64 pixel fraction; text drawn into an InkPlane then sets these bits
// instead of being drawn and read back.
#pragma once
#include <QPainter>
#include <QPoint>
#include <QRawFont>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct GlyphMask {
    // False when the engine draws the glyph in other than greys, or beyond
    // the room it was given: it must then be drawn.
    bool usable = false;
    // Whether any pixel is grey (antialiased edges): such pixels blend with
    // what is drawn over them.
    bool faint = false;
    // The first column and row of the mask from the glyph's whole-pixel
    // position; width 0 for a glyph without pixels (a space).
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row of bits, the leftmost pixel the high bit
    // Set where the pixel counts as black (grey below 128).
    std::vector<std::uint8_t> bits;
    // The grey of each pixel, row by row (255 white, 0 black).
    std::vector<std::uint8_t> grey;

    std::uint8_t greyAt(int x, int y) const { return grey[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // Whether a and b placed with their first pixels at pa and pb have a
    // pixel that is not white in both.
    static bool overlap(const GlyphMask &a, QPoint pa, const GlyphMask &b, QPoint pb);
};

class GlyphMasks {
public:
    // The glyph drawn in black by a painter with hints at a device position
    // whose 1/64 pixel fraction is fx, fy (0 to 63), as the engine places it
    // for the whole-pixel part (x >> 6, y >> 6 of the position in 1/64).
    const std::shared_ptr<const GlyphMask> &mask(const QRawFont &font, QPainter::RenderHints hints, quint32 glyph,
                                                 int fx, int fy);

private:
    struct Font {
        QRawFont font;
        QPainter::RenderHints hints;
        std::unordered_map<quint64, std::shared_ptr<const GlyphMask>> masks;
    };
    static GlyphMask draw(const Font &f, quint32 glyph, int fx, int fy);

    std::vector<Font> m_fonts;
};
