#include "platform/GlyphMasks.h"

#include <QGlyphRun>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {
// Fonts and masks kept: a job uses a few fonts and, per font, a few hundred
// glyphs at a few fractions; past these the oldest font or all masks of a
// font are dropped.
constexpr size_t kMaxFonts = 16;
constexpr size_t kMaxMasksPerFont = 1 << 14;
// Room around the glyph's own box: hinting and the engine's rounding may
// put pixels a little outside it.
constexpr int kPad = 4;
// Placed glyphs drawn anew before telling whether they come again.
constexpr qint64 kPlacedTrial = 512;

// The mask of the pixels of image inside area that are not white, its left
// and top counted from origin. Unusable when one is coloured, or lies on an
// edge of area that is not one of the page (when given): the glyph may
// reach beyond.
GlyphMask readMask(const QImage &image, const QRect &area, QPoint origin, const QRect *page = nullptr)
{
    GlyphMask m;
    int x0 = area.right() + 1, x1 = -1, y0 = area.bottom() + 1, y1 = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = row[x] & 0xFFFFFFu;
            if (c == 0xFFFFFFu)
                continue;
            if (qRed(c) != qGreen(c) || qRed(c) != qBlue(c))
                return m; // coloured edges: drawn as they are
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) {
        m.usable = true;
        return m;
    }
    auto open = [&](int at, int edge, int pageEdge) { return at == edge && !(page && at == pageEdge); };
    if (open(x0, area.left(), page ? page->left() : 0) || open(y0, area.top(), page ? page->top() : 0) ||
        open(x1, area.right(), page ? page->right() : 0) || open(y1, area.bottom(), page ? page->bottom() : 0))
        return m;
    m.left = x0 - origin.x();
    m.top = y0 - origin.y();
    m.width = x1 - x0 + 1;
    m.height = y1 - y0 + 1;
    m.stride = (m.width + 7) / 8;
    m.bits.assign(size_t(m.stride) * size_t(m.height), 0);
    m.grey.resize(size_t(m.width) * size_t(m.height));
    for (int y = 0; y < m.height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y0 + y)) + x0;
        std::uint8_t *out = m.bits.data() + size_t(y) * size_t(m.stride);
        for (int x = 0; x < m.width; ++x) {
            const int g = qRed(row[x]);
            m.grey[size_t(y) * size_t(m.width) + size_t(x)] = std::uint8_t(g);
            m.faint |= g != 0 && g != 255;
            // The field's threshold: luminance below 128 is black.
            if (g < 128)
                out[x >> 3] |= std::uint8_t(0x80u >> (x & 7));
        }
    }
    if (m.width <= 56) {
        m.wideRows.resize(size_t(m.height));
        for (int y = 0; y < m.height; ++y) {
            const std::uint8_t *bits = m.bits.data() + size_t(y) * size_t(m.stride);
            std::uint64_t v = 0;
            for (int k = 0; k < m.stride; ++k)
                v |= std::uint64_t(bits[k]) << (56 - 8 * k);
            m.wideRows[size_t(y)] = v;
        }
    }
    m.usable = true;
    return m;
}

bool saneBox(const QRectF &box, double limit)
{
    return std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right()) &&
           std::isfinite(box.bottom()) && box.width() <= limit && box.height() <= limit &&
           std::abs(box.left()) <= limit && std::abs(box.top()) <= limit && std::abs(box.right()) <= limit &&
           std::abs(box.bottom()) <= limit;
}
} // namespace

bool GlyphMask::overlap(const GlyphMask &a, QPoint pa, const GlyphMask &b, QPoint pb)
{
    const QRect both = QRect(pa, QSize(a.width, a.height)) & QRect(pb, QSize(b.width, b.height));
    for (int y = both.top(); y <= both.bottom(); ++y)
        for (int x = both.left(); x <= both.right(); ++x) {
            const int ga = a.greyAt(x - pa.x(), y - pa.y()), gb = b.greyAt(x - pb.x(), y - pb.y());
            if (ga != 255 && gb != 255)
                return true;
        }
    return false;
}

GlyphMasks::Font &GlyphMasks::font(const QRawFont &font, QPainter::RenderHints hints)
{
    auto it = std::find_if(m_fonts.begin(), m_fonts.end(),
                           [&](const Font &f) { return f.hints == hints && f.font == font; });
    if (it != m_fonts.end())
        return *it;
    if (m_fonts.size() >= kMaxFonts)
        m_fonts.erase(m_fonts.begin());
    m_fonts.push_back(Font{font, hints, {}, {}, 0, 0});
    return m_fonts.back();
}

const std::shared_ptr<const GlyphMask> &GlyphMasks::mask(const QRawFont &font, QPainter::RenderHints hints,
                                                         quint32 glyph, int fx, int fy)
{
    Font &f = this->font(font, hints);
    if (f.masks.size() >= kMaxMasksPerFont)
        f.masks.clear();
    const quint64 key = quint64(glyph) << 12 | quint64(fx & 63) << 6 | quint64(fy & 63);
    auto [at, added] = f.masks.try_emplace(key);
    if (added)
        at->second = std::make_shared<const GlyphMask>(draw(f, glyph, fx & 63, fy & 63));
    return at->second;
}

size_t GlyphMasks::PlacedKeyHash::operator()(const PlacedKey &k) const
{
    size_t h = std::hash<quint32>()(k.glyph);
    for (double v : {k.m11, k.m22, k.dx, k.dy, k.x})
        h = h * 0x9E3779B97F4A7C15ull ^ std::hash<double>()(v);
    return h;
}

std::shared_ptr<const GlyphMask> GlyphMasks::placedMask(const QRawFont &font, QPainter::RenderHints hints,
                                                        quint32 glyph, const QTransform &t, double x, QSize device)
{
    if (m_page.size() != device) {
        m_page = QImage(device, QImage::Format_RGB32);
        if (m_page.isNull())
            return nullptr;
        m_page.fill(Qt::white);
        for (Font &f : m_fonts)
            f.placed.clear();
    }
    Font &f = this->font(font, hints);
    const PlacedKey key{glyph, t.m11(), t.m22(), t.dx(), t.dy(), x};
    if (f.placedMisses >= kPlacedTrial && f.placedMisses > f.placedHits) {
        const auto kept = f.placed.find(key);
        return kept == f.placed.end() ? nullptr : kept->second;
    }
    if (f.placed.size() >= kMaxMasksPerFont)
        f.placed.clear();
    auto [at, added] = f.placed.try_emplace(key);
    if (added) {
        ++f.placedMisses;
        at->second = std::make_shared<const GlyphMask>(drawPlaced(f, glyph, t, x));
    } else {
        ++f.placedHits;
    }
    return at->second;
}

GlyphMask GlyphMasks::drawPlaced(const Font &f, quint32 glyph, const QTransform &t, double x)
{
    const QRectF box = f.font.boundingRect(glyph);
    if (!saneBox(box, 1024) || t.type() > QTransform::TxScale)
        return GlyphMask();
    const QRectF device = t.mapRect(box.translated(x, 0));
    if (!saneBox(device, 1 << 20))
        return GlyphMask();
    // A pixel more for the font's box being grid-fitted, the room given
    // beyond it to see the drawing stay inside.
    const QRect reach = device.toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect area = reach.adjusted(-kPad, -kPad, kPad, kPad) & m_page.rect();
    if (area.isEmpty()) {
        GlyphMask m;
        m.usable = true;
        m.reach = reach;
        return m;
    }
    {
        // As the text is drawn on the page: the same transform, position
        // and device, clipped to where this glyph may reach.
        QPainter p(&m_page);
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(f.hints, true);
        p.setClipRect(area);
        p.setTransform(t);
        p.setPen(QColor(0, 0, 0));
        QGlyphRun run;
        run.setRawFont(f.font);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(x, 0)});
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    const QRect page = m_page.rect();
    GlyphMask m = readMask(m_page, area, QPoint(0, 0), &page);
    m.reach = reach;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(m_page.scanLine(y));
        std::fill(row + area.left(), row + area.right() + 1, 0xFFFFFFFFu);
    }
    return m;
}

GlyphMask GlyphMasks::draw(const Font &f, quint32 glyph, int fx, int fy)
{
    const QRectF box = f.font.boundingRect(glyph);
    if (!saneBox(box, 1024))
        return GlyphMask();
    // The glyph's whole-pixel position in the scratch image, and its size.
    const int ox = kPad + 1 - int(std::floor(std::min(box.left(), 0.0)));
    const int oy = kPad + 1 - int(std::floor(std::min(box.top(), 0.0)));
    const int w = ox + int(std::ceil(std::max(box.right(), 0.0))) + kPad + 2;
    const int h = oy + int(std::ceil(std::max(box.bottom(), 0.0))) + kPad + 2;
    QImage scratch(w, h, QImage::Format_RGB32);
    if (scratch.isNull())
        return GlyphMask();
    scratch.fill(Qt::white);
    {
        QPainter p(&scratch);
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(f.hints, true);
        p.setPen(QColor(0, 0, 0));
        QGlyphRun run;
        run.setRawFont(f.font);
        run.setGlyphIndexes({glyph});
        // Exact in 1/64 pixel: the engine takes the same fixed-point position.
        run.setPositions({QPointF(ox + fx / 64.0, oy + fy / 64.0)});
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    // Pixels on the scratch's edge may have more beyond it.
    return readMask(scratch, scratch.rect(), QPoint(ox, oy));
}
