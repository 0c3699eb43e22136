// A 1-bit layer beside an RGB32 page image. The image's pixels count only
// where the plane has made them white (see whiten): a large label is mostly
// never drawn on, and its image need not be filled. Opaque black
// and white rectangles that fall where nothing has been painted in the image
// are kept here as bits instead: barcode bars and 2D symbol cells then cost
// a few bytes each, and need not be read back from the image. Before the
// image is painted over a rectangle, it is made white there where it does
// not count yet and the bits there move into it, so the pixels come out as
// if every fill had gone to a white image.
//
// Plain black text goes here too, glyph by glyph: its grey edges count as
// black or white by the field's threshold, and are drawn into the image
// only where something else is painted over them.
//
// At any time the page is: the image's pixels inside the painted
// rectangles, and the bits everywhere else (the image is white there where
// it counts, and no bits are set inside a painted rectangle).
#pragma once
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class GlyphMasks;
struct GlyphMask;

struct InkPlane {
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row: one bit per pixel, the leftmost the high bit
    std::vector<std::uint8_t> bits; // set bits are black pixels
    // Rectangles that hold every set bit (they may overlap, and hold white too).
    std::vector<QRect> inked;
    // Device rectangles where the image may be other than white.
    std::vector<QRect> painted;
    // Per row, the pixels [first, second) of the image that count (white or
    // drawn on); all others are whatever the memory held.
    std::vector<std::pair<int, int>> counted;
    // Glyphs drawn as bits, kept from label to label (made when first needed).
    std::shared_ptr<GlyphMasks> glyphs;
    // A glyph and the device rectangle of its mask.
    struct PlacedGlyph {
        QRect at;
        std::shared_ptr<const GlyphMask> mask;
    };
    // Glyphs set as bits whose grey edges are not. They were set where no
    // bits were, and nothing sets bits over them: anything drawn over them
    // finds them drawn into the image first. Each with the part of it that
    // was set (its clip, inside the glyph's rectangle).
    struct FaintGlyph {
        PlacedGlyph glyph;
        QRect clip;
    };
    std::vector<FaintGlyph> faint;
    // Room for the glyphs of one text run and the pixels their outlines
    // reach while the run is checked, kept for the next run.
    std::vector<PlacedGlyph> runGlyphs;
    std::vector<QRect> runReaches;
    // Holds every faint glyph: most fills are far from any text.
    QRect faintBounds;
    // What the faint glyphs [kFaintRun * i, kFaintRun * (i + 1)) set: each
    // glyph of a text is tested against those before it, and a label's
    // texts are many runs apart.
    static constexpr std::size_t kFaintRun = 16;
    std::vector<QRect> faintRuns;

    // All white, at the given size; no pixel of the image counts.
    void reset(int w, int h);
    // All white again, size kept; no pixel of the image counts.
    void clear();
    // Makes the pixels of r (inside the plane) that do not count yet white in
    // image (the plane's size, RGB32): r may then be drawn on or read.
    void whiten(QImage &image, const QRect &r);
    std::uint8_t *row(int y) { return bits.data() + std::size_t(y) * std::size_t(stride); }
    const std::uint8_t *row(int y) const { return bits.data() + std::size_t(y) * std::size_t(stride); }
    // Whether r meets a painted rectangle.
    bool paintedOver(const QRect &r) const;
    // Sets (black) or clears (white) the bits of r, clipped to the plane.
    void fill(QRect r, bool black);
    // Whether any bit inside r is set.
    bool anySet(const QRect &r) const;
    // Whether r meets a glyph with grey edges set as bits.
    bool faintOver(const QRect &r) const;
    // Sets the black bits of the glyph inside clip and the plane, keeping
    // it among the faint ones when it has grey edges.
    void setGlyph(const PlacedGlyph &g, const QRect &clip);
    // The set bits inside r become black pixels of image (the plane's
    // size, RGB32) and are cleared, and faint glyphs meeting r are drawn
    // there whole (and marked painted): the image may then be painted in r.
    void moveToImage(QImage &image, const QRect &r);
    // The set bits inside bounds (inside the plane) become black pixels of
    // image and are cleared.
    void moveBitsToImage(QImage &image, const QRect &bounds);
    // Marks r painted in the image. Past 16 rectangles all are merged into
    // one, so that the list stays cheap to test.
    void addPainted(const QRect &r);

    // QRect's intersects, & and | for rectangles of positive size or empty,
    // inline: QRect's own are library calls, made for every bar and glyph.
    static bool meets(const QRect &a, const QRect &b)
    {
        return a.left() <= a.right() && a.top() <= a.bottom() && b.left() <= b.right() && b.top() <= b.bottom() &&
               a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
    }
    // Empty (not null) when they do not meet.
    static QRect common(const QRect &a, const QRect &b)
    {
        return QRect(QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
                     QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
    }
    // Both not empty.
    static QRect joined(const QRect &a, const QRect &b)
    {
        return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                     QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
    }

private:
    // faintRuns anew, after faint glyphs went.
    void boundFaintRuns();
    // Sets the black bits of the mask placed with its first pixel at x, y
    // inside r, byte by byte.
    void setGlyphRows(const GlyphMask &m, int x, int y, const QRect &r);
};
