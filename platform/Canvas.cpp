#include "platform/Canvas.h"
#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "platform/TextShaping.h"
#include <QRawFont>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Region standing for "no clip" when a combination needs the whole surface.
const QRect kWholeSurface(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);

// Rounds to nearest with halves going to the even number in the default rounding mode: 2.5 gives
// 2, 3.5 gives 4. NaN and infinities give 0. The lower bound is -2147483647, so a caller such as
// SetFontSize can negate the result without overflow.
int roundInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::nearbyint(v), -2147483647.0, 2147483647.0));
}

// Device coordinates stay well inside int so regions can take differences.
constexpr double kDeviceLimit = double(1 << 28);

// Same rounding as roundInt, held to plus or minus 268435456, so the difference of two results is
// at most 536870912 and still fits an int.
int deviceInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::nearbyint(v), -kDeviceLimit, kDeviceLimit));
}

// Gate for both transform setters. Requiring an inverse matters to ClipBox, which maps the clip
// back through it.
bool isUsableTransform(const QTransform &t)
{
    const double v[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    for (double d : v)
        if (!std::isfinite(d) || std::abs(d) > 1e9)
            return false;
    return t.isInvertible();
}

// The em size in logical units of a LOGFONT height.
double emSize(const CanvasFont &f)
{
    // A negative height is the em size itself: -13 gives 13. The conversion to double comes before
    // the negation, so the smallest int does not overflow.
    if (f.height < 0)
        return std::min(-double(f.height), 16384.0);
    if (f.height == 0)
        return 16.0;
    // A positive height covers ascent plus descent, so the font is measured once at that size and
    // scaled down in proportion. With height 20 and ascent plus descent of 23 at size 20, the em
    // is 20 * 20 / 23, about 17.4.
    double cell = std::min(double(f.height), 16384.0);
    QRawFont r = RawFontFor(f.name, f.weight, f.italic, cell);
    double ad = r.ascent() + r.descent();
    return ad > 0 ? cell * cell / ad : cell;
}

QRawFont rawFontOf(const CanvasFont &f)
{
    return RawFontFor(f.name, f.weight, f.italic, emSize(f));
}

// Glyph per code point with the UTF-16 index where it starts.
void glyphsOf(const QRawFont &raw, const QString &text, QList<quint32> &glyphs, QList<int> &starts)
{
    glyphs.clear();
    starts.clear();
    const int n = int(text.size());
    glyphs.reserve(n);
    starts.reserve(n);
    bool surrogates = false;
    for (QChar ch : text)
        if (ch.isSurrogate()) {
            surrogates = true;
            break;
        }
    // Without surrogates, units and glyphs correspond one to one, so starts is simply 0, 1, 2 and
    // so on. A failed lookup sets every glyph to 0, the missing-glyph number applyFallback looks
    // for.
    if (!surrogates) {
        // One glyph per unit: look them all up at once.
        glyphs.resize(n);
        int count = n;
        if (!raw.glyphIndexesForChars(text.constData(), n, glyphs.data(), &count) || count != n)
            glyphs.fill(0);
        starts.resize(n);
        std::iota(starts.begin(), starts.end(), 0);
        return;
    }
    // Steps by code point: a letter, a surrogate pair and another letter give starts 0, 1, 3. A
    // surrogate without its partner counts as one unit with a glyph of its own.
    for (int i = 0; i < n;) {
        int len = (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        // Room for a glyph per unit, as the lookup wants, though a pair gives one.
        quint32 g[2] = {0, 0};
        int count = 2;
        if (!raw.glyphIndexesForChars(text.constData() + i, len, g, &count) || count < 1)
            g[0] = 0;
        glyphs.append(g[0]);
        starts.append(i);
        i += len;
    }
}

// The design advances of Glyphs, each glyph asked for once: a long text
// repeats a few glyphs thousands of times.
QList<QPointF> designAdvances(const QRawFont &raw, const QList<quint32> &glyphs)
{
    constexpr quint32 kTableGlyphs = 1 << 16;
    quint32 top = 0;
    for (quint32 g : glyphs)
        top = std::max(top, g);
    // Short texts gain little from the table, and its size follows the largest glyph number, so
    // both cases ask the font directly.
    if (glyphs.size() < 256 || top >= kTableGlyphs)
        return raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    // slot maps a glyph number to its place in distinct, -1 while unseen. Glyphs 5, 7, 5 give
    // distinct 5, 7 and read back entries 0, 1, 0.
    std::vector<int> slot(size_t(top) + 1, -1);
    QList<quint32> distinct;
    for (quint32 g : glyphs)
        if (slot[g] < 0) {
            slot[g] = int(distinct.size());
            distinct.append(g);
        }
    const QList<QPointF> each = raw.advancesForGlyphIndexes(distinct, QRawFont::UseDesignMetrics);
    // The lookup below indexes each by slot, so a list of another length must not reach it.
    if (each.size() != distinct.size())
        return raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    QList<QPointF> adv(glyphs.size());
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        adv[i] = each[slot[glyphs[i]]];
    return adv;
}

} // namespace

QRegion TransformedRegion(const QRect &logical, const QTransform &t, const QRect &limit)
{
    // Edges from the corners: QRect's own width would overflow for huge rectangles.
    const QRectF lr(QPointF(logical.left(), logical.top()), QPointF(double(logical.right()) + 1, double(logical.bottom()) + 1));
    // Without rotation or shear the result is one rectangle, and limit is not applied. Edges are
    // rounded rather than sizes, so neighbours meet: at scale 1.5, logical 0 to 3 becomes 0 to 4
    // and 3 to 5 becomes 4 to 8. A rectangle that rounds to no width or height gives an empty
    // region.
    if (t.type() <= QTransform::TxScale) {
        QRectF m = t.mapRect(lr);
        int l = deviceInt(m.left()), tp = deviceInt(m.top()), r = deviceInt(m.right()), b = deviceInt(m.bottom());
        if (r <= l || b <= tp)
            return QRegion();
        return QRegion(l, tp, r - l, b - tp);
    }
    // Scan conversion costs a step per device row: keep turned rectangles
    // within a span no device reaches.
    const double span = double(1 << 15);
    QRectF bound(-span, -span, 2 * span, 2 * span);
    if (!limit.isNull())
        bound = bound.intersected(QRectF(limit.x(), limit.y(), double(limit.width()), double(limit.height())));
    if (bound.isEmpty())
        return QRegion();
    // The polygon is cut before it becomes a region, so the number of rows scanned depends on the
    // bound and not on how large the transformed rectangle is.
    QPolygonF poly = t.map(QPolygonF(lr)).intersected(QPolygonF(bound));
    QPolygon ip;
    for (const QPointF &p : poly)
        ip << QPoint(deviceInt(p.x()), deviceInt(p.y()));
    return QRegion(ip);
}

QRegion TransformedRegion(const QRect &logical, const QTransform &t, const std::optional<QRect> &limit)
{
    // Empty must be told from absent here: the overload below takes a null rectangle as no limit,
    // so an empty one that is also null would otherwise let everything through.
    if (limit && limit->isEmpty())
        return QRegion();
    return TransformedRegion(logical, t, limit.value_or(QRect()));
}

// A resolution of zero or less becomes 96, which keeps the division in FontSize valid.
Canvas::Canvas(CanvasKind kind, int logPixelsX, int logPixelsY)
    : m_kind(kind), m_ppiX(logPixelsX > 0 ? logPixelsX : 96), m_ppiY(logPixelsY > 0 ? logPixelsY : 96)
{
}

Canvas::~Canvas() = default;

void Canvas::SetFontSize(double points)
{
    // Negative, because the point size sets the em height and not the cell height: 10 points at 96
    // pixels per inch is 13.33, stored as -13.
    m_state.font.height = -roundInt(points * m_ppiY / 72.0);
}

double Canvas::FontSize() const
{
    // Works from the rounded height, so it need not return what SetFontSize was given: 10 points
    // at 96 comes back as 9.75.
    return std::abs(m_state.font.height) * 72.0 / m_ppiY;
}

int Canvas::SaveDC()
{
    m_saved.push_back(m_state);
    return int(m_saved.size());
}

// Positive levels count from the oldest save, negative ones back from the newest. With three
// saves, 1 and -3 both mean index 0 and -1 means index 2; 0, 4 and -4 are refused and change
// nothing.
bool Canvas::RestoreDC(int level)
{
    const int depth = int(m_saved.size());
    int index = level < 0 ? depth + level : level - 1;
    if (level == 0 || index < 0 || index >= depth)
        return false;
    // The state is copied out before the resize drops it along with every later save. Both hooks
    // run afterwards, since clip and transform may each differ from before.
    m_state = m_saved[size_t(index)];
    m_saved.resize(size_t(index));
    clipChanged();
    transformChanged();
    return true;
}

void Canvas::SetClipWorkLimit(const QRect &deviceRect)
{
    const QRect r = deviceRect.normalized();
    if (m_state.clipWorkLimit.isNull())
        m_state.clipWorkLimit = r;
    else {
        // Disjoint rectangles intersect to a null one, which elsewhere means no limit. Storing a
        // rectangle of width 0 and height 1 instead keeps "nothing" apart from "unlimited".
        const QRect both = m_state.clipWorkLimit & r;
        // Nothing in common: an empty rectangle that is not null.
        m_state.clipWorkLimit = both.isNull() ? QRect(r.topLeft(), QSize(0, 1)) : both;
    }
}

// No value means nothing bounds the work; an empty rectangle means no work is needed. An empty
// clip is answered early because its bounding box is null, and narrow skips null rectangles as no
// limit.
std::optional<QRect> Canvas::ClipWorkLimit(bool withinClip) const
{
    std::optional<QRect> limit;
    auto narrow = [&limit](const QRect &r) {
        if (r.isNull())
            return;
        // Once the limit is empty it stays empty, whatever rectangle follows.
        if (!limit)
            limit = r;
        else if (!limit->isEmpty())
            limit = limit->intersects(r) ? (*limit & r) : QRect(r.topLeft(), QSize(0, 1));
    };
    // Only the part inside the present clip matters; a clip that an earlier
    // exclusion left as large as the whole surface still ends at the device.
    if (withinClip && m_state.clip && m_state.clip->isEmpty())
        return QRect(0, 0, 0, 1);
    if (withinClip && m_state.clip)
        narrow(m_state.clip->boundingRect());
    narrow(deviceBounds());
    narrow(m_state.clipWorkLimit);
    return limit;
}

// The rectangle is transformed when the call is made, so a later change of transform leaves the
// clip where it is on the device.
void Canvas::IntersectClipRect(const TRect &r)
{
    QRegion rgn = TransformedRegion(r.Normalized().toQRect(), m_state.world, ClipWorkLimit());
    m_state.clip = m_state.clip ? m_state.clip->intersected(rgn) : rgn;
    clipChanged();
}

void Canvas::ExcludeClipRect(const TRect &r)
{
    QRegion rgn = TransformedRegion(r.Normalized().toQRect(), m_state.world, ClipWorkLimit());
    // Having no clip means everything is visible, and a region can't be subtracted from that, so
    // the whole-surface rectangle takes its place.
    m_state.clip = m_state.clip.value_or(QRegion(kWholeSurface)).subtracted(rgn);
    clipChanged();
}

void Canvas::SelectClipRegion(const QRegion *rgn, ClipMode mode)
{
    if (mode == ClipMode::Copy) {
        if (rgn)
            m_state.clip = *rgn;
        else
            m_state.clip.reset();
    } else {
        // Outside Copy, a missing region leaves the clip as it is and the hook is not called.
        if (!rgn)
            return;
        // An absent clip counts as the whole plane: And then yields the region itself, Or leaves
        // the clip absent, and Xor and Diff need the whole surface as an actual region.
        switch (mode) {
        case ClipMode::And:
            m_state.clip = m_state.clip ? m_state.clip->intersected(*rgn) : *rgn;
            break;
        case ClipMode::Or:
            if (m_state.clip)
                m_state.clip = m_state.clip->united(*rgn);
            break;
        case ClipMode::Xor:
            m_state.clip = m_state.clip.value_or(QRegion(kWholeSurface)).xored(*rgn);
            break;
        case ClipMode::Diff:
            m_state.clip = m_state.clip.value_or(QRegion(kWholeSurface)).subtracted(*rgn);
            break;
        case ClipMode::Copy:
            break;
        }
    }
    clipChanged();
}

TRect Canvas::ClipBox() const
{
    if (!m_state.clip)
        return TRect();
    QRect b = m_state.clip->boundingRect();
    // Under a rotation this is the upright box around the turned clip box, so it can be larger
    // than the clip itself.
    QRectF l = m_state.world.inverted().mapRect(QRectF(b));
    return TRect::fromQRectF(l);
}

void Canvas::SetWorldTransform(const QTransform &t)
{
    // An unusable transform is dropped silently: the old one stays and transformChanged is not
    // called.
    if (!isUsableTransform(t))
        return;
    m_state.world = t;
    transformChanged();
}

void Canvas::ModifyWorldTransform(const QTransform &t, int mode)
{
    QTransform n;
    // Qt applies the left factor first. With a world scale of 2 and t moving by 10, x = 5 goes to
    // 30 for the left multiply and to 20 for the right one. MWT_IDENTITY ignores t and resets the
    // transform; an unknown mode changes nothing.
    switch (mode) {
    case MWT_IDENTITY:
        break;
    case MWT_LEFTMULTIPLY:
        n = t * m_state.world;
        break;
    case MWT_RIGHTMULTIPLY:
        n = m_state.world * t;
        break;
    default:
        return;
    }
    if (!isUsableTransform(n))
        return;
    m_state.world = n;
    transformChanged();
}

void Canvas::MoveTo(int x, int y)
{
    m_state.penPos = TPoint(x, y);
}

void Canvas::TextRect(const TRect &r, int x, int y, const QString &text)
{
    unsigned options = ETO_CLIPPED;
    if (m_state.brush.style != BrushStyle::Clear)
        options |= ETO_OPAQUE;
    // ETO_OPAQUE fills with the background colour, so the brush colour is lent to it for this one
    // call and the caller's colour is put back afterwards.
    TColor savedBk = m_state.bkColor;
    if (options & ETO_OPAQUE)
        m_state.bkColor = m_state.brush.color;
    ExtTextOut(x, y, options, &r, text);
    m_state.bkColor = savedBk;
}

namespace {

// Characters the font lacks, from the families that have them: their
// glyphs and advances replaced, and the font of each glyph noted (0 the
// selected one, k families[k - 1]). False, and nothing touched, when the
// font has every character.
bool applyFallback(const CanvasFont &f, const QRawFont &raw, const QString &text, QList<quint32> &glyphs,
                   const QList<int> &starts, QList<QPointF> &adv, QList<quint8> &fonts, QStringList &families)
{
    // Glyph 0 marks a character the font lacks; without one the search for fallback runs is
    // skipped.
    if (!glyphs.contains(0u))
        return false;
    const QList<FontRun> runs = FallbackRuns(raw, f.name, f.weight, f.italic, text);
    if (runs.isEmpty())
        return false;
    fonts = QList<quint8>(glyphs.size(), 0);
    // g moves forward only, through glyphs and runs together, so the runs have to come in order of
    // their start.
    qsizetype g = 0;
    for (const FontRun &run : runs) {
        while (g < glyphs.size() && starts[g] < run.start)
            ++g;
        // A run without a family belongs to the selected font: its glyphs stay and their font
        // number remains 0.
        if (run.family.isEmpty())
            continue;
        // indexOf answers -1 for an unknown family, so k is 0 exactly when the family is new; once
        // appended, its 1-based number equals the list's size.
        qsizetype k = families.indexOf(run.family) + 1;
        if (k == 0) {
            families.append(run.family);
            k = families.size();
        }
        const QRawFont stand = RawFontFor(run.family, f.weight, f.italic, raw.pixelSize());
        for (; g < glyphs.size() && starts[g] < run.start + run.length; ++g) {
            // A glyph's units end where the next glyph starts, or at the end of the text. With
            // starts 0, 1, 3 the second glyph covers units 1 and 2, a surrogate pair.
            const int end = g + 1 < starts.size() ? starts[g + 1] : int(text.size());
            quint32 found[2] = {0, 0};
            int count = 2;
            const int units = std::min(end - starts[g], 2);
            if (!stand.glyphIndexesForChars(text.constData() + starts[g], units, found, &count) || count < 1)
                found[0] = 0;
            const quint32 glyph = found[0];
            glyphs[g] = glyph;
            fonts[g] = quint8(k);
            const QList<QPointF> a = stand.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
            adv[g] = a.value(0);
        }
    }
    return true;
}

} // namespace

QList<int> Canvas::CharAdvances(const QString &text) const
{
    QList<int> result(text.size(), 0);
    if (text.isEmpty())
        return result;
    // Shaped text takes its advances from ShapeText, with the same faces, direction rule and
    // stretch PlaceText uses.
    if (NeedsShaping(text)) {
        const CanvasFont &f = m_state.font;
        return ShapeText(shaping(), f.name, f.weight, f.italic, emSize(f), text, ReadsRightToLeft(text), {}, FontStretch(),
                         m_state.letterSpaced)
            .unitAdvances;
    }
    QRawFont raw = rawFontOf(m_state.font);
    QList<quint32> glyphs;
    QList<int> starts;
    glyphsOf(raw, text, glyphs, starts);
    QList<QPointF> adv = designAdvances(raw, glyphs);
    QList<quint8> fonts;
    QStringList families;
    applyFallback(m_state.font, raw, text, glyphs, starts, adv, fonts, families);
    const double stretch = FontStretch();
    // Each advance is rounded by itself and stored at the glyph's first unit; the second half of a
    // pair keeps 0. Three advances of 6.4 therefore add up to 18, not 19.
    for (qsizetype i = 0; i < glyphs.size() && i < adv.size(); ++i)
        result[starts[i]] = roundInt(adv[i].x() * stretch);
    return result;
}

TSize Canvas::TextExtent(const QString &text) const
{
    int w = 0;
    for (int a : CharAdvances(text))
        w += a;
    // The height comes from the font alone, so an empty text has width 0 but full height.
    return TSize(w, GetTextMetrics().height);
}

QRawFont Canvas::SelectedRawFont() const
{
    return rawFontOf(m_state.font);
}

double Canvas::FontStretch() const
{
    const CanvasFont &f = m_state.font;
    if (f.width <= 0)
        return 1;
    // The scale is the wanted average width over the natural one: width 6 against 8 gives 0.75.
    // The negated comparison below also catches NaN.
    const double natural = rawFontOf(f).averageCharWidth();
    if (!(natural > 0))
        return 1;
    return std::clamp(f.width / natural, 0.01, 100.0);
}

TextMetrics Canvas::GetTextMetrics() const
{
    TextMetrics tm;
    const double em = emSize(m_state.font);
    QRawFont raw = RawFontFor(m_state.font.name, m_state.font.weight, m_state.font.italic, em);
    tm.ascent = roundInt(raw.ascent());
    tm.descent = roundInt(raw.descent());
    // The sum of the rounded parts, not the rounded sum: 12.4 and 3.4 give 12 + 3 = 15, so a
    // baseline placed by ascent still fits the height.
    tm.height = tm.ascent + tm.descent;
    tm.internalLeading = std::max(0, tm.height - roundInt(em));
    tm.externalLeading = std::max(0, roundInt(raw.leading()));
    const double stretch = FontStretch();
    tm.aveCharWidth = roundInt(raw.averageCharWidth() * stretch);
    tm.maxCharWidth = roundInt(raw.maxCharWidth() * stretch);
    return tm;
}

namespace {

// Advances in 1/divisor units as whole units: the running sums rounded.
QVarLengthArray<int, 64> wholeAdvances(std::span<const int> dx, int divisor)
{
    QVarLengthArray<int, 64> whole(qsizetype(dx.size()));
    // Rounding the running sum keeps errors from piling up. Advances 5, 5, 5, 5 in quarters have
    // sums 1.25, 2.5, 3.75, 5, rounded to 1, 2, 4, 5, which gives steps 1, 1, 2, 1; rounded one by
    // one they would total only 4.
    long long sum = 0;
    int at = 0;
    for (size_t i = 0; i < dx.size(); ++i) {
        sum += dx[i];
        const int next = roundInt(double(sum) / divisor);
        whole[qsizetype(i)] = next - at;
        at = next;
    }
    return whole;
}

} // namespace

void Canvas::ExtTextOutFine(std::unique_ptr<CanvasKeptText> &kept, int x, int y, unsigned options, const TRect *rect,
                            const QString &text, std::span<const int> dx, int divisor)
{
    if (divisor <= 1 || dx.empty()) {
        ExtTextOutKept(kept, x, y, options, rect, text, dx);
        return;
    }
    // The span passed on points into this local array, so an ExtTextOutKept that keeps the
    // advances has to copy them.
    const QVarLengthArray<int, 64> whole = wholeAdvances(dx, divisor);
    ExtTextOutKept(kept, x, y, options, rect, text, std::span<const int>(whole.data(), size_t(whole.size())));
}

TextPlacement Canvas::PlaceText(int x, int y, const QString &text, std::span<const int> dx, int divisor,
                                unsigned options) const
{
    TextPlacement p;
    const CanvasFont &f = m_state.font;
    QRawFont raw = rawFontOf(f);
    // Advances the caller did not give are the font's, in whole units.
    if (dx.size() < size_t(text.size()))
        divisor = 1;
    const bool rtl = ReadsRightToLeft(text, options);
    // Right-to-left text is shaped even when its characters alone would not call for it, since the
    // plain path below lays glyphs out from left to right only.
    p.shaped = NeedsShaping(text) || (rtl && !text.isEmpty());
    if (p.shaped) {
        QVarLengthArray<int, 64> whole;
        // The shaper gets whole units, so its offsets and width need no division by divisor
        // afterwards.
        if (divisor > 1) {
            whole = wholeAdvances(dx, divisor);
            dx = std::span<const int>(whole.data(), size_t(whole.size()));
        }
        // Shaped clusters in visual order at the caller's advances.
        const ShapedText shaped =
            ShapeText(shaping(), f.name, f.weight, f.italic, emSize(f), text, rtl, dx, FontStretch(), m_state.letterSpaced);
        p.glyphs = shaped.glyphs;
        p.offsets = shaped.offsets;
        p.rises = shaped.rises;
        p.width = shaped.width;
        p.fallbackFamilies = shaped.families;
        p.glyphFonts = shaped.glyphFonts;
        p.glyphUnits = shaped.clusters;
    } else {
        QList<int> starts;
        glyphsOf(raw, text, p.glyphs, starts);
        if (p.glyphs.contains(0u)) {
            // Only the replaced glyphs and their fonts matter here: positions come from the
            // caller's advances or from CharAdvances, so this list is discarded.
            QList<QPointF> unused(p.glyphs.size());
            if (applyFallback(f, raw, text, p.glyphs, starts, unused, p.glyphFonts, p.fallbackFamilies))
                p.glyphUnits = starts;
        }
        // Advance per UTF-16 unit: the caller's, else the font's rounded ones.
        QList<int> adv;
        // A dx shorter than the text overrides only its beginning: two advances for five units
        // leave the last three to the font.
        if (dx.size() < size_t(text.size()))
            adv = CharAdvances(text);
        else
            adv.resize(text.size());
        for (size_t i = 0; i < dx.size() && i < size_t(text.size()); ++i)
            adv[qsizetype(i)] = dx[i];
        // A mark given with its letter stands where the letter's own advance
        // ends: the room given to the letter beyond it (character spacing)
        // follows the whole cluster.
        QList<int> own;
        if (!dx.empty())
            for (qsizetype i = 1; i < text.size() && own.isEmpty(); ++i)
                if (ContinuesCluster(text, i))
                    own = CharAdvances(text);
        p.offsets.reserve(p.glyphs.size());
        // All three are in 1/divisor units: the pen position, the position where the current
        // cluster began, and the font's own advances since then. For a letter of own advance 10
        // given 14, followed by a mark given 0, the mark goes to 10 and the next letter to 14.
        double pos = 0, clusterPos = 0, clusterOwn = 0;
        int unit = 0;
        for (qsizetype g = 0; g < p.glyphs.size(); ++g) {
            for (; unit < starts[g]; ++unit) {
                if (!own.isEmpty() && !ContinuesCluster(text, unit)) {
                    clusterPos = pos;
                    clusterOwn = 0;
                }
                pos += adv[unit];
                clusterOwn += own.value(unit) * double(divisor);
            }
            const bool mark = !own.isEmpty() && ContinuesCluster(text, starts[g]);
            p.offsets.append((mark ? clusterPos + clusterOwn : pos) / divisor);
        }
        // The loop above adds units only up to each glyph's start, so the last glyph's advance
        // enters the width here.
        for (; unit < text.size(); ++unit)
            pos += adv[unit];
        p.width = pos / divisor;
    }
    p.stretch = FontStretch();
    p.ascent = roundInt(raw.ascent());
    p.descent = roundInt(raw.descent());
    p.angle = f.escapement / 10.0;

    const double a = p.angle * M_PI / 180.0;
    // Device y grows downwards, hence the minus sign. At 90 degrees the baseline direction is (0,
    // -1), up the page, and the text's own "down" is (1, 0), to the right.
    const double ux = std::cos(a), uy = -std::sin(a); // along the baseline
    const double vx = std::sin(a), vy = std::cos(a);  // downwards
    const unsigned align = m_state.textAlign;
    // With TA_UPDATECP the x and y passed in are ignored and the pen position is the reference
    // point.
    TPoint ref = (align & TA_UPDATECP) ? m_state.penPos : TPoint(x, y);
    double du = 0;
    // TA_CENTER (6) contains the TA_RIGHT bit (2), and TA_BASELINE (24) the TA_BOTTOM bit (8), so
    // the wider value is compared in full and tested first in both chains.
    if ((align & TA_CENTER) == TA_CENTER)
        du = -p.width / 2;
    else if (align & TA_RIGHT)
        du = -p.width;
    double dv = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        dv = 0;
    else if (align & TA_BOTTOM)
        dv = -p.descent;
    else
        dv = p.ascent;
    // Unrotated, top-left text at (100, 50) with ascent 12 starts its baseline at (100, 62);
    // right-aligned with width 40 it starts at (60, 62).
    p.origin = QPointF(ref.X + ux * du + vx * dv, ref.Y + uy * du + vy * dv);
    return p;
}

bool Canvas::ReadsRightToLeft(const QString &text, unsigned options) const
{
    return IsRightToLeftText(text, (options & ETO_RTLREADING) || (m_state.textAlign & TA_RTLREADING));
}

QRawFont Canvas::PlacedGlyphFont(const TextPlacement &placement, qsizetype k) const
{
    const CanvasFont &f = m_state.font;
    // A number beyond the list falls back to the selected family.
    const QString family = k > 0 ? placement.fallbackFamilies.value(k - 1, f.name) : f.name;
    const double size = SelectedRawFont().pixelSize();
    return placement.shaped ? ShapingRawFont(family, f.weight, f.italic, size) : RawFontFor(family, f.weight, f.italic, size);
}

void Canvas::DrawTransparent(const TRect &dest, const QImage &image, const TRect &src, TColor transparentColor)
{
    if (transparentColor == clNone) {
        StretchDIBits(dest, image, src, SRCCOPY);
        return;
    }
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    // Only the colour bits are compared. Matching pixels become fully transparent and all others
    // fully opaque, so alpha the image had before plays no part.
    const QRgb key = toQColor(transparentColor).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == key ? 0 : (line[x] | 0xFF000000u);
    }
    AlphaBlend(dest, img, src, 255, true);
}

void Canvas::DrawMasked(const TRect &dest, const QImage &image, const TRect &src, const QImage &mask,
                        bool whiteTransparent)
{
    if (mask.isNull()) {
        StretchDIBits(dest, image, src, SRCCOPY);
        return;
    }
    QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
    // Image and mask are read at the same x and y below, so the mask must have the image's size.
    if (m.size() != image.size())
        m = m.scaled(image.size());
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const uchar *ml = m.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            // With whiteTransparent the mask is cut at 128 and has no half tones: 200 gives alpha
            // 0 and 100 gives 255. Otherwise 200 is used as alpha 200. Either way it replaces the
            // image's own alpha.
            int alpha = whiteTransparent ? (ml[x] >= 128 ? 0 : 255) : ml[x];
            line[x] = (line[x] & 0xFFFFFF) | (QRgb(alpha) << 24);
        }
    }
    AlphaBlend(dest, img, src, 255, true);
}
