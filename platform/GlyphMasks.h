// Glyphs as the raster engine puts them in black on a white RGB32 image
// through a whole-pixel shift: at a place that depends on the glyph's device
// position in 1/64 pixel and nothing else. Each glyph is drawn once per
// font, painter hints and 1/64 pixel fraction; text drawn into an InkPlane then sets these bits
// instead of being drawn and read back.
//
// Through a scale the engine's pixels depend on the exact transform and
// place (large glyphs are filled as outlines): such a glyph is drawn once
// per font, hints, transform and place, where the page has it. Labels of
// one job put their captions at the same places.
#pragma once
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QTransform>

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
    // position (for a placed mask, on the device); width 0 for a glyph
    // without pixels (a space).
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row of bits, the leftmost pixel the high bit
    // Set where the pixel counts as black (grey below 128).
    std::vector<std::uint8_t> bits;
    // The grey of each pixel, row by row (255 white, 0 black).
    std::vector<std::uint8_t> grey;
    // For masks up to 56 pixels wide: each row's bits from the top bit of a
    // word down, so that a row is set with one shift.
    std::vector<std::uint64_t> wideRows;
    // For a placed mask: the device pixels its outline may reach, inked or
    // not. Antialiased outlines add up their cover within a pixel, so two
    // such glyphs drawn apart give the pixels of one run only where these
    // do not meet.
    QRect reach;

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
    // The glyph drawn in black by a painter with hints and the transform t
    // (a shift and a positive scale) at (x, 0), on an image of the given
    // size: left and top of the mask are device pixels. Null when the
    // font's glyphs are seldom met at the same place again; they are then
    // better drawn.
    std::shared_ptr<const GlyphMask> placedMask(const QRawFont &font, QPainter::RenderHints hints, quint32 glyph,
                                                const QTransform &t, double x, QSize device);

private:
    struct PlacedKey {
        quint32 glyph;
        double m11, m22, dx, dy, x;
        bool operator==(const PlacedKey &) const = default;
    };
    struct PlacedKeyHash {
        size_t operator()(const PlacedKey &k) const;
    };
    struct Font {
        QRawFont font;
        QPainter::RenderHints hints;
        std::unordered_map<quint64, std::shared_ptr<const GlyphMask>> masks;
        std::unordered_map<PlacedKey, std::shared_ptr<const GlyphMask>, PlacedKeyHash> placed;
        // Placed glyphs found kept and drawn anew.
        qint64 placedHits = 0;
        qint64 placedMisses = 0;
    };
    Font &font(const QRawFont &font, QPainter::RenderHints hints);
    static GlyphMask draw(const Font &f, quint32 glyph, int fx, int fy);
    GlyphMask drawPlaced(const Font &f, quint32 glyph, const QTransform &t, double x);

    std::vector<Font> m_fonts;
    // A white page to draw placed glyphs on, white again after each.
    QImage m_page;
};
