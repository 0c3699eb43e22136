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

const std::shared_ptr<const GlyphMask> &GlyphMasks::mask(const QRawFont &font, QPainter::RenderHints hints,
                                                         quint32 glyph, int fx, int fy)
{
    auto it = std::find_if(m_fonts.begin(), m_fonts.end(),
                           [&](const Font &f) { return f.hints == hints && f.font == font; });
    if (it == m_fonts.end()) {
        if (m_fonts.size() >= kMaxFonts)
            m_fonts.erase(m_fonts.begin());
        m_fonts.push_back(Font{font, hints, {}});
        it = m_fonts.end() - 1;
    }
    if (it->masks.size() >= kMaxMasksPerFont)
        it->masks.clear();
    const quint64 key = quint64(glyph) << 12 | quint64(fx & 63) << 6 | quint64(fy & 63);
    auto [at, added] = it->masks.try_emplace(key);
    if (added)
        at->second = std::make_shared<const GlyphMask>(draw(*it, glyph, fx & 63, fy & 63));
    return at->second;
}

GlyphMask GlyphMasks::draw(const Font &f, quint32 glyph, int fx, int fy)
{
    GlyphMask m;
    const QRectF box = f.font.boundingRect(glyph);
    if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !std::isfinite(box.right()) ||
        !std::isfinite(box.bottom()) || box.width() > 1024 || box.height() > 1024 || std::abs(box.left()) > 1024 ||
        std::abs(box.top()) > 1024 || std::abs(box.right()) > 1024 || std::abs(box.bottom()) > 1024)
        return m;
    // The glyph's whole-pixel position in the scratch image, and its size.
    const int ox = kPad + 1 - int(std::floor(std::min(box.left(), 0.0)));
    const int oy = kPad + 1 - int(std::floor(std::min(box.top(), 0.0)));
    const int w = ox + int(std::ceil(std::max(box.right(), 0.0))) + kPad + 2;
    const int h = oy + int(std::ceil(std::max(box.bottom(), 0.0))) + kPad + 2;
    QImage scratch(w, h, QImage::Format_RGB32);
    if (scratch.isNull())
        return m;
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
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
        for (int x = 0; x < w; ++x) {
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
    if (x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1)
        return m; // it may reach beyond the room given
    m.left = x0 - ox;
    m.top = y0 - oy;
    m.width = x1 - x0 + 1;
    m.height = y1 - y0 + 1;
    m.stride = (m.width + 7) / 8;
    m.bits.assign(size_t(m.stride) * size_t(m.height), 0);
    m.grey.resize(size_t(m.width) * size_t(m.height));
    for (int y = 0; y < m.height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(scratch.constScanLine(y0 + y)) + x0;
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
    m.usable = true;
    return m;
}
