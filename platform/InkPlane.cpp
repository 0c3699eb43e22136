#include "platform/InkPlane.h"
#include "platform/GlyphMasks.h"

#include <algorithm>
#include <cstring>

#include <QtEndian>

namespace {
// Adds r to a rectangle list that stays short: past 16 rectangles all are
// merged into one.
void addKeepingFew(std::vector<QRect> &list, const QRect &r)
{
    if (list.size() >= 16) {
        for (const QRect &d : list)
            list.front() |= d;
        list.resize(1);
    }
    list.push_back(r);
}

// Bits [x0, x1) of a row as a mask over the byte b.
std::uint8_t byteMask(int b, int x0, int x1)
{
    const int lo = std::max(x0 - 8 * b, 0), hi = std::min(x1 - 8 * b, 8);
    return std::uint8_t((0xFFu >> lo) & (0xFFu << (8 - hi)));
}
} // namespace

void InkPlane::reset(int w, int h)
{
    width = std::max(0, w);
    height = std::max(0, h);
    stride = (width + 7) / 8;
    bits.assign(std::size_t(stride) * std::size_t(height), 0);
    counted.assign(std::size_t(height), {0, 0});
    inked.clear();
    painted.clear();
    faint.clear();
    faintRuns.clear();
    faintBounds = QRect();
}

void InkPlane::clear()
{
    std::fill(bits.begin(), bits.end(), std::uint8_t(0));
    counted.assign(std::size_t(height), {0, 0});
    inked.clear();
    painted.clear();
    faint.clear();
    faintRuns.clear();
    faintBounds = QRect();
}

void InkPlane::whiten(QImage &image, const QRect &r)
{
    const QRect b = common(r, QRect(0, 0, width, height));
    if (b.isEmpty() || image.width() != width || image.height() != height ||
        image.format() != QImage::Format_RGB32 || counted.size() != std::size_t(height))
        return;
    // The painter writes into these very bits: no detaching here.
    uchar *pixels = const_cast<uchar *>(image.constBits());
    const qsizetype bpl = image.bytesPerLine();
    const int x0 = b.left(), x1 = b.right() + 1;
    // White is all ones: whole spans by memset.
    const auto white = [](uchar *row, int from, int to) {
        std::memset(row + std::size_t(from) * 4, 0xFF, std::size_t(to - from) * 4);
    };
    for (int y = b.top(); y <= b.bottom(); ++y) {
        auto &[from, to] = counted[std::size_t(y)];
        if (from <= x0 && x1 <= to)
            continue;
        uchar *row = pixels + y * bpl;
        if (from >= to) {
            white(row, x0, x1);
            from = x0;
            to = x1;
            continue;
        }
        // One span a row: a gap up to the new part is made white too.
        if (x0 < from) {
            white(row, x0, from);
            from = x0;
        }
        if (x1 > to) {
            white(row, to, x1);
            to = x1;
        }
    }
}

bool InkPlane::paintedOver(const QRect &r) const
{
    return std::any_of(painted.begin(), painted.end(), [&](const QRect &p) { return meets(p, r); });
}

void InkPlane::fill(QRect r, bool black)
{
    r = common(r, QRect(0, 0, width, height));
    if (r.isEmpty())
        return;
    // White where no bit is set changes nothing.
    if (!black && std::none_of(inked.begin(), inked.end(), [&](const QRect &i) { return meets(i, r); }))
        return;
    const int x0 = r.left(), x1 = r.right() + 1;
    const int b0 = x0 / 8, b1 = (x1 - 1) / 8;
    const std::uint8_t first = byteMask(b0, x0, x1), last = byteMask(b1, x0, x1);
    const std::size_t step = std::size_t(stride);
    std::uint8_t *p = row(r.top());
    const int rows = r.height();
    if (stride >= 8 && b1 - b0 < 8) {
        // Bars and cell runs are a few bytes wide and many rows tall: each
        // row is one word, the eight bytes from at (inside the row), with
        // the rectangle's bits in its mask.
        const int at = std::min(b0, stride - 8);
        std::uint8_t maskBytes[8] = {};
        for (int b = b0; b <= b1; ++b)
            maskBytes[b - at] = b == b0 ? (b == b1 ? std::uint8_t(first & last) : first) : b == b1 ? last : 0xFF;
        std::uint64_t mask;
        std::memcpy(&mask, maskBytes, 8);
        p += at;
        std::uint64_t w;
        if (black)
            for (int i = 0; i < rows; ++i, p += step) {
                std::memcpy(&w, p, 8);
                w |= mask;
                std::memcpy(p, &w, 8);
            }
        else
            for (int i = 0; i < rows; ++i, p += step) {
                std::memcpy(&w, p, 8);
                w &= ~mask;
                std::memcpy(p, &w, 8);
            }
    } else if (b1 == b0) {
        if (black)
            for (int i = 0; i < rows; ++i, p += step)
                p[b0] |= first;
        else
            for (int i = 0; i < rows; ++i, p += step)
                p[b0] &= std::uint8_t(~first);
    } else {
        const std::uint8_t whole = black ? 0xFF : 0;
        for (int i = 0; i < rows; ++i, p += step) {
            if (black) {
                p[b0] |= first;
                p[b1] |= last;
            } else {
                p[b0] &= std::uint8_t(~first);
                p[b1] &= std::uint8_t(~last);
            }
            std::memset(p + b0 + 1, whole, std::size_t(b1 - b0 - 1));
        }
    }
    if (!black)
        return;
    // Bars and cell runs come close together: they share one rectangle,
    // which keeps the list short for the tests against it.
    if (!inked.empty() && meets(inked.back().adjusted(-64, -64, 64, 64), r)) {
        inked.back() = joined(inked.back(), r);
        return;
    }
    addKeepingFew(inked, r);
}

void InkPlane::moveToImage(QImage &image, const QRect &r)
{
    const QRect bounds = r & QRect(0, 0, width, height);
    if (bounds.isEmpty() || image.width() != width || image.height() != height ||
        image.format() != QImage::Format_RGB32)
        return;
    whiten(image, bounds);
    moveBitsToImage(image, bounds);
    if (!faintBounds.intersects(bounds))
        return;
    // A faint glyph goes to the image whole, as drawing it there would have
    // left it: nothing else has set bits over it (see faint).
    uchar *pixels = const_cast<uchar *>(image.constBits());
    const qsizetype bpl = image.bytesPerLine();
    const std::size_t before = faint.size();
    for (std::size_t i = 0; i < faint.size();) {
        const FaintGlyph f = faint[i];
        const QRect part = f.clip;
        if (!meets(part, bounds)) {
            ++i;
            continue;
        }
        faint.erase(faint.begin() + std::ptrdiff_t(i));
        // The bits there are the glyph's own: they go, and its greys come.
        whiten(image, part);
        moveBitsToImage(image, part);
        const GlyphMask &m = *f.glyph.mask;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            auto *out = reinterpret_cast<quint32 *>(pixels + y * bpl);
            for (int x = part.left(); x <= part.right(); ++x) {
                const quint32 g = m.greyAt(x - f.glyph.at.left(), y - f.glyph.at.top());
                if (g != 255)
                    out[x] = 0xFF000000u | g * 0x010101u;
            }
        }
        addPainted(part);
    }
    if (faint.size() != before)
        boundFaintRuns();
}

void InkPlane::boundFaintRuns()
{
    faintRuns.clear();
    for (std::size_t i = 0; i < faint.size(); ++i)
        if (i % kFaintRun == 0)
            faintRuns.push_back(faint[i].clip);
        else
            faintRuns.back() = joined(faintRuns.back(), faint[i].clip);
}

void InkPlane::moveBitsToImage(QImage &image, const QRect &bounds)
{
    // The painter writes into these very bits: no detaching here.
    uchar *pixels = const_cast<uchar *>(image.constBits());
    const qsizetype bpl = image.bytesPerLine();
    for (const QRect &i : inked) {
        const QRect d = i & bounds;
        if (d.isEmpty())
            continue;
        const int x0 = d.left(), x1 = d.right() + 1;
        for (int y = d.top(); y <= d.bottom(); ++y) {
            std::uint8_t *p = row(y);
            auto *out = reinterpret_cast<quint32 *>(pixels + y * bpl);
            for (int b = x0 / 8; b <= (x1 - 1) / 8; ++b) {
                const std::uint8_t m = p[b] & byteMask(b, x0, x1);
                if (!m)
                    continue;
                for (int k = 0; k < 8; ++k)
                    if (m & (0x80u >> k))
                        out[8 * b + k] = 0xFF000000u;
                p[b] &= std::uint8_t(~m);
            }
        }
    }
}

void InkPlane::addPainted(const QRect &r)
{
    if (r.isEmpty())
        return;
    addKeepingFew(painted, r);
}

bool InkPlane::anySet(const QRect &r) const
{
    const QRect b = r & QRect(0, 0, width, height);
    if (b.isEmpty() || std::none_of(inked.begin(), inked.end(), [&](const QRect &i) { return i.intersects(b); }))
        return false;
    const int x0 = b.left(), x1 = b.right() + 1;
    for (int y = b.top(); y <= b.bottom(); ++y) {
        const std::uint8_t *p = row(y);
        for (int k = x0 / 8; k <= (x1 - 1) / 8; ++k)
            if (p[k] & byteMask(k, x0, x1))
                return true;
    }
    return false;
}

bool InkPlane::faintOver(const QRect &r) const
{
    if (!meets(faintBounds, r))
        return false;
    for (std::size_t k = 0; k < faintRuns.size(); ++k) {
        if (!meets(faintRuns[k], r))
            continue;
        const std::size_t end = std::min(faint.size(), (k + 1) * kFaintRun);
        for (std::size_t i = k * kFaintRun; i < end; ++i)
            if (meets(faint[i].clip, r))
                return true;
    }
    return false;
}

void InkPlane::setGlyph(const PlacedGlyph &g, const QRect &clip)
{
    const GlyphMask &m = *g.mask;
    const int x = g.at.left(), y = g.at.top();
    const QRect r = g.at & clip & QRect(0, 0, width, height);
    if (r.isEmpty())
        return;
    const int shift = x & 7; // the remainder mod 8, for negative x too
    if (r == g.at && !m.wideRows.empty() && (x >> 3) + 8 <= stride) {
        // The whole glyph: each row at once, as eight bytes of the plane.
        std::uint8_t *d = this->row(y) + (x >> 3);
        for (int i = 0; i < m.height; ++i, d += stride) {
            std::uint64_t w;
            std::memcpy(&w, d, 8);
            w |= qToBigEndian(m.wideRows[std::size_t(i)] >> shift);
            std::memcpy(d, &w, 8);
        }
    } else {
        setGlyphRows(m, x, y, r);
    }
    if (m.faint) {
        if (faint.size() % kFaintRun == 0)
            faintRuns.push_back(r);
        else
            faintRuns.back() = joined(faintRuns.back(), r);
        faint.push_back({g, r});
        faintBounds |= r;
    }
    if (!inked.empty() && inked.back().adjusted(-64, -64, 64, 64).intersects(r)) {
        inked.back() |= r;
        return;
    }
    addKeepingFew(inked, r);
}

void InkPlane::setGlyphRows(const GlyphMask &m, int x, int y, const QRect &r)
{
    // Mask columns [c0, c1) land on plane columns from r.left().
    const int c0 = r.left() - x, c1 = r.right() + 1 - x;
    const int shift = x & 7; // the remainder mod 8, for negative x too
    for (int row = r.top(); row <= r.bottom(); ++row) {
        const std::uint8_t *s = m.bits.data() + std::size_t(row - y) * std::size_t(m.stride);
        std::uint8_t *d = this->row(row);
        for (int k = c0 / 8; k <= (c1 - 1) / 8; ++k) {
            const std::uint8_t v = s[k] & byteMask(k, c0, c1);
            if (!v)
                continue;
            // Mask byte k starts at plane column x + 8k, a whole byte b after
            // the shift.
            const int b = (x - shift + 8 * k) / 8;
            if (b >= 0)
                d[b] |= std::uint8_t(v >> shift);
            if (shift && b + 1 < stride)
                d[b + 1] |= std::uint8_t(v << (8 - shift));
        }
    }
}
