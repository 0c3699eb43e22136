#include "platform/QPainterCanvas.h"
#include "platform/FontMap.h"
#include "platform/GlyphMasks.h"
#include "platform/InkPlane.h"
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QRawFont>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {

QPointF pt(const TPoint &p) { return QPointF(p.X, p.Y); }

// The canvas pen as a QPen.
QPen penOf(const CanvasPen &cp);

// Whether the brush is the plain solid brush of c (setting that again
// changes nothing).
bool holdsSolid(const QBrush &held, const QColor &c)
{
    return held.style() == Qt::SolidPattern && held.color() == c && held.transform().isIdentity();
}

// Sets the canvas brush on the painter (make gives it as a QBrush); false
// when it fills nothing. A plain solid brush the painter holds already is
// kept: each QBrush made allocates, and painting sets one per filled shape.
template <class Make>
bool setCanvasBrush(QPainter &p, const CanvasBrush &cb, Make make)
{
    if (cb.style == BrushStyle::Clear) {
        p.setBrush(Qt::NoBrush);
        return false;
    }
    if (cb.style == BrushStyle::Solid) {
        if (const QColor c = toQColor(cb.color); !holdsSolid(p.brush(), c))
            p.setBrush(QBrush(c));
        return true;
    }
    const QBrush b = make();
    p.setBrush(b);
    return b.style() != Qt::NoBrush;
}

Qt::FillRule fillRule(PolyFillMode m)
{
    return m == PolyFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill;
}

// Angle (degrees, counter-clockwise) on the ellipse of the ray from its
// centre through p, in the ellipse's own parameter as QPainterPath takes it.
double ellipseAngle(const QRectF &r, const TPoint &p)
{
    const double cx = r.center().x(), cy = r.center().y();
    const double rx = std::max(r.width() / 2, 1e-9), ry = std::max(r.height() / 2, 1e-9);
    double dx = p.X - cx, dy = cy - p.Y;
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(dy / ry, dx / rx) * 180.0 / M_PI;
}

// The device pixels [first, end) that Qt's aliased fill of an edge pair
// from lo to hi covers: edges are rounded to 1/64 pixel, and a pixel is in
// when its centre lies after lo and not after hi.
void aliasedSpan(double lo, double hi, qint64 &first, qint64 &end)
{
    auto fixed = [](double v) { return qint64(std::floor(v * 64 + 0.5)); };
    auto floorDiv64 = [](qint64 v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); };
    first = floorDiv64(fixed(lo) - 32) + 1;
    end = floorDiv64(fixed(hi) - 32) + 1;
}

// An opaque fill of a device rectangle straight into the image the painter
// draws on, as the raster engine's own solid fill writes it: narrow bars
// are a few pixels a row, where the engine's per-row set-up is most of the
// cost. False (nothing drawn) unless nothing but the rectangle and the clip
// decide the pixels: no opacity, an image of 32-bit pixels, a whole-pixel
// shift, and no clip or one known in device pixels (deviceClip).
bool fillImageRect(QPainter &p, const QRect &r, const QColor &color, const QRegion *deviceClip)
{
    QPaintDevice *device = p.device();
    if (!device || device->devType() != QInternal::Image || (p.hasClipping() && !deviceClip) || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || color.alpha() != 255)
        return false;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format f = image->format();
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0)
        return false;
    const QTransform dt = p.deviceTransform();
    if (dt.type() > QTransform::TxTranslate || dt.dx() != std::trunc(dt.dx()) || dt.dy() != std::trunc(dt.dy()) ||
        std::abs(dt.dx()) > 1 << 24 || std::abs(dt.dy()) > 1 << 24)
        return false;
    const QRect whole = r.translated(int(dt.dx()), int(dt.dy())) & image->rect();
    if (whole.isEmpty())
        return true;
    const quint32 value = color.rgba();
    // The painter writes into these very bits: no detaching here.
    uchar *bits = const_cast<uchar *>(image->constBits());
    const qsizetype stride = image->bytesPerLine();
    auto fill = [&](const QRect &d) {
        for (int y = d.top(); y <= d.bottom(); ++y) {
            auto *row = reinterpret_cast<quint32 *>(bits + y * stride) + d.left();
            std::fill(row, row + d.width(), value);
        }
    };
    if (!p.hasClipping()) {
        fill(whole);
        return true;
    }
    // A region's rectangles do not overlap.
    for (const QRect &c : *deviceClip)
        if (const QRect d = whole & c; !d.isEmpty())
            fill(d);
    return true;
}

// The upright rectangle (logical) a polygon of four points outlines; false
// when it is not one. Extents past the int range go the long way, which
// clips them.
bool uprightRect(std::span<const TPoint> points, QRect &logical)
{
    if (points.size() != 4)
        return false;
    const TPoint &a = points[0], &b = points[1], &c = points[2], &d = points[3];
    const bool upright = (a.X == b.X && b.Y == c.Y && c.X == d.X && d.Y == a.Y) ||
                         (a.Y == b.Y && b.X == c.X && c.Y == d.Y && d.X == a.X);
    if (!upright || a.X == c.X || a.Y == c.Y || std::abs(qint64(a.X) - c.X) > 1 << 24 ||
        std::abs(qint64(a.Y) - c.Y) > 1 << 24)
        return false;
    const int l = std::min(a.X, c.X), r = std::max(a.X, c.X);
    const int top = std::min(a.Y, c.Y), bottom = std::max(a.Y, c.Y);
    logical = QRect(l, top, r - l, bottom - top);
    return true;
}

// Whether the state fills a shape with one solid colour and no outline.
bool plainFillState(const Canvas::State &st)
{
    return st.pen.style == PenStyle::Null && st.brush.style == BrushStyle::Solid && st.pen.mode == PenMode::Copy;
}

// The upright rectangle (logical) a polygon of four points outlines when
// it is filled opaque without an outline, and its colour; false when it is
// not one.
bool plainRectShape(const Canvas::State &st, std::span<const TPoint> points, QRect &logical, QColor &color)
{
    if (!plainFillState(st) || !uprightRect(points, logical))
        return false;
    color = toQColor(st.brush.color);
    return color.alpha() == 255;
}

// Whether t moves by whole pixels only: the rectangle keeps its pixels.
bool wholePixelShift(const QTransform &t)
{
    return t.type() <= QTransform::TxTranslate && t.dx() == std::trunc(t.dx()) && t.dy() == std::trunc(t.dy());
}

// The device pixels the aliased fill of the path of logical covers through
// the shift and positive scale t (empty when none); false when it lies too
// far out to tell: the rasterizer clips such a path itself.
bool scaledDeviceRect(const QTransform &t, const QRect &logical, QRect &device)
{
    // Mapped as the painter maps a path's points.
    const QPointF p0 = t.map(QPointF(logical.left(), logical.top()));
    const QPointF p1 = t.map(QPointF(logical.left() + logical.width(), logical.top() + logical.height()));
    constexpr double kNear = 1 << 20;
    if (!(std::abs(p0.x()) < kNear && std::abs(p0.y()) < kNear && std::abs(p1.x()) < kNear &&
          std::abs(p1.y()) < kNear))
        return false;
    qint64 x0, x1, y0, y1;
    aliasedSpan(p0.x(), p1.x(), x0, x1);
    aliasedSpan(p0.y(), p1.y(), y0, y1);
    device = x1 <= x0 || y1 <= y0 ? QRect() : QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    return true;
}

// Barcodes fill thousands of upright rectangles without an outline: on a
// raster device reached by a shift and a positive scale such a rectangle
// covers the pixels of an upright device rectangle, the very ones its path
// would, and goes straight to the span fill.
// False when the polygon is not one (nothing is drawn then).
bool fillPlainRect(QPainter &p, const Canvas::State &st, std::span<const TPoint> points, const QRegion *deviceClip)
{
    QRect logical;
    QColor color;
    if (!plainRectShape(st, points, logical, color))
        return false;
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QTransform t = p.transform();
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || !(t.m22() > 0) || p.viewTransformEnabled())
        return false;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (wholePixelShift(t)) {
        if (!fillImageRect(p, logical, color, deviceClip))
            p.fillRect(logical, color);
        return true;
    }
    QRect rect;
    if (!scaledDeviceRect(t, logical, rect))
        return false;
    if (rect.isEmpty())
        return true;
    p.setWorldTransform(QTransform());
    if (!fillImageRect(p, rect, color, deviceClip))
        p.fillRect(rect, color);
    p.setWorldTransform(t);
    return true;
}

// Whether fillPlainRect fills straight into an RGB32 image through the
// painter as it stands (its clip, if any, known as deviceClip), mapping by
// the transform t.
bool plainRectPainter(const QPainter &p, const QRegion *deviceClip, QTransform &t)
{
    QPaintDevice *dev = p.device();
    if (!dev || dev->devType() != QInternal::Image || !p.paintEngine() ||
        p.paintEngine()->type() != QPaintEngine::Raster || (p.hasClipping() && !deviceClip) || p.opacity() != 1.0 ||
        p.viewTransformEnabled())
        return false;
    const auto *image = static_cast<const QImage *>(dev);
    if (image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1.0)
        return false;
    t = p.transform();
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0 && p.deviceTransform() == t;
}

// The device rectangle fillPlainRect fills for the logical rectangle
// through a painter plainRectPainter accepts with the transform t (before
// the clip), clipped to bounds; false when it would not. An empty
// rectangle: nothing would be drawn.
bool plainRectPixels(const QTransform &t, bool shift, const QRect &bounds, const QRect &logical, QRect &device)
{
    if (shift) {
        device = InkPlane::common(logical.translated(int(t.dx()), int(t.dy())), bounds);
        return true;
    }
    if (!scaledDeviceRect(t, logical, device))
        return false;
    device &= bounds;
    return true;
}

} // namespace

QPainterCanvas::QPainterCanvas(QImage &image, int logPixels)
    : Canvas(CanvasKind::Bitmap, logPixels, logPixels), m_own(std::make_unique<QPainter>(&image)),
      m_bounds(image.rect())
{
    m_p = m_own.get();
    m_image = &image;
    init();
}

QPainterCanvas::QPainterCanvas(QPainter &painter, CanvasKind kind, int logPixelsX, int logPixelsY)
    : Canvas(kind, logPixelsX, logPixelsY), m_p(&painter)
{
    init();
}

QPainterCanvas::~QPainterCanvas()
{
    if (m_own && m_own->isActive()) {
        if (m_ownSaved)
            m_own->restore();
        m_own->end();
    }
}

void QPainterCanvas::init()
{
    m_base = m_p->transform();
    if (m_p->hasClipping())
        m_baseClip = m_p->clipRegion();
    setAntialiasing(false);
}

void QPainterCanvas::rebase()
{
    m_base = m_p->transform();
    m_baseClip.reset();
    setAntialiasing(m_antialias);
    clipChanged();
}

void QPainterCanvas::restart()
{
    if (!m_own || !m_image)
        return;
    // The painter's state as begun is saved once, and each restart takes it
    // back: cheaper than ending and beginning the painter per object.
    if (m_ownSaved) {
        m_own->restore();
    } else {
        m_own->end();
        m_own->begin(m_image);
        m_ownSaved = true;
    }
    m_own->save();
    m_state = State();
    m_saved.clear();
    m_baseClip.reset();
    m_touched = QRect();
    m_touchedAll = false;
    m_inkPainter = InkPainter::Unknown;
    m_inkTransform = QTransform();
    m_inkShift = false;
    m_inkClipped = false;
    m_inkColor.reset();
    init();
}

QPainter &QPainterCanvas::painter()
{
    if (!m_touchedAll)
        inkToImage(m_bounds);
    m_touchedAll = true;
    return *m_p;
}

void QPainterCanvas::drawImage(const QRectF &dest, const QImage &img)
{
    touch(dest, 1);
    m_p->save();
    m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_p->setOpacity(1.0);
    m_p->drawImage(dest, img);
    m_p->restore();
}

QSizeF QPainterCanvas::deviceSize(const QRectF &dest) const { return m_p->combinedTransform().mapRect(dest).size(); }

void QPainterCanvas::setInkPlane(InkPlane *plane) { m_ink = m_image ? plane : nullptr; }

void QPainterCanvas::inkToImage(const QRect &d)
{
    if (!m_ink)
        return;
    if (m_ink->inked.empty())
        m_ink->whiten(*m_image, d);
    else
        m_ink->moveToImage(*m_image, d);
}

bool QPainterCanvas::inkFill(std::span<const TPoint> points, const QRegion *deviceClip)
{
    if (m_touchedAll || m_p->device() != m_image || !plainFillState(m_state))
        return false;
    // The painter's part and the brush's colour hold until the clip, the
    // transform or the colour change: a symbol's bars and cells ask once.
    if (m_inkPainter == InkPainter::Unknown) {
        m_inkPainter = plainRectPainter(*m_p, deviceClip, m_inkTransform) ? InkPainter::Usable : InkPainter::Unusable;
        m_inkShift = wholePixelShift(m_inkTransform) && std::abs(m_inkTransform.dx()) <= 1 << 24 &&
                     std::abs(m_inkTransform.dy()) <= 1 << 24;
        m_inkClipped = m_p->hasClipping();
    }
    if (m_inkPainter != InkPainter::Usable)
        return false;
    if (!m_inkColor || m_inkColor->first != m_state.brush.color)
        m_inkColor.emplace(m_state.brush.color, toQColor(m_state.brush.color).rgba());
    const QRgb rgb = m_inkColor->second;
    QRect logical, d;
    if ((rgb != 0xFF000000u && rgb != 0xFFFFFFFFu) || !uprightRect(points, logical) ||
        !plainRectPixels(m_inkTransform, m_inkShift, m_bounds, logical, d))
        return false;
    if (d.isEmpty())
        return true;
    if (InkPlane::meets(m_touched, d) || m_ink->paintedOver(d))
        return false;
    const bool black = rgb == 0xFF000000u;
    // Over glyphs kept with grey edges: they are drawn first, then painted over.
    if (m_ink->faintOver(d))
        return false;
    if (!m_inkClipped) {
        m_ink->fill(d, black);
        return true;
    }
    // A region's rectangles do not overlap.
    for (const QRect &c : *deviceClip)
        if (const QRect part = d & c; !part.isEmpty())
            m_ink->fill(part, black);
    return true;
}

const QRegion *QPainterCanvas::painterDeviceClip() const
{
    // The canvas's own clip set on an untransformed painter is the painter's
    // clip in device pixels.
    return m_state.clip && !m_baseClip && m_base.isIdentity() ? &*m_state.clip : nullptr;
}

bool QPainterCanvas::inkText(const TextPlacement &tp, unsigned options, const TRect *rect)
{
    const CanvasFont &f = m_state.font;
    if (m_touchedAll || m_p->device() != m_image || tp.glyphs.isEmpty() || tp.angle != 0 || tp.stretch != 1 ||
        !tp.glyphFonts.isEmpty() || f.underline || f.strikeOut || m_state.bkMode == BkMode::Opaque ||
        (rect && (options & ETO_OPAQUE)) || toQColor(m_state.textColor).rgba() != 0xFF000000u ||
        tp.offsets.size() != tp.glyphs.size() || !tp.rises.isEmpty())
        return false;
    const QRegion *deviceClip = painterDeviceClip();
    QTransform t;
    if (!plainRectPainter(*m_p, deviceClip, t) || std::abs(t.dx()) > 1 << 20 || std::abs(t.dy()) > 1 << 20)
        return false;
    const QRawFont raw = PlacedGlyphFont(tp);
    if (!raw.isValid() || !(raw.pixelSize() >= 1))
        return false;
    // Through a whole-pixel shift a glyph's pixels depend on its place
    // within a pixel only. Through a scale the engine places glyphs by rules
    // of its own and fills large ones as outlines: each is taken as drawn at
    // its very place (moderate, nearly square scales only).
    const bool shift = wholePixelShift(t);
    if (!shift) {
        const double ex = raw.pixelSize() * t.m11(), ey = raw.pixelSize() * t.m22();
        if (!(std::min(ex, ey) >= 1 && std::max(ex, ey) < 1024 && std::max(ex, ey) < 4 * std::min(ex, ey)) ||
            (rect && (options & ETO_CLIPPED)))
            return false;
    }
    // Sizes the engine draws from its glyph cache: larger glyphs it fills
    // as outlines, at the exact position rather than a 1/64 pixel one.
    static const double cachedGlyphSize = [] {
        const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return set > 0 ? std::min(set, 64) : 64;
    }();
    if (shift && raw.pixelSize() >= cachedGlyphSize)
        return false;
    QRect clip = m_bounds;
    if (rect && (options & ETO_CLIPPED)) {
        const TRect n = rect->Normalized();
        clip &= QRect(n.Left, n.Top, n.Width(), n.Height()).translated(int(t.dx()), int(t.dy()));
    }
    if (!m_ink->glyphs)
        m_ink->glyphs = std::make_shared<GlyphMasks>();
    // Placed as the painter places them: mapped through the transform that
    // ExtTextOut's translation to the origin gives, in 1/64 pixel.
    QTransform at = t;
    at.translate(tp.origin.x(), tp.origin.y());
    std::vector<InkPlane::PlacedGlyph> &placed = m_ink->runGlyphs;
    std::vector<QRect> &reaches = m_ink->runReaches;
    placed.clear();
    reaches.clear();
    const QPainter::RenderHints hints = m_p->renderHints();
    const bool coverage = hints & (QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (qsizetype i = 0; i < tp.glyphs.size(); ++i) {
        std::shared_ptr<const GlyphMask> m;
        QRect box;
        if (shift) {
            const QPointF p = at.map(QPointF(tp.offsets[i], 0));
            if (!(std::abs(p.x()) < 1 << 20) || !(std::abs(p.y()) < 1 << 20))
                return false;
            const int x64 = int(p.x() * 64), y64 = int(p.y() * 64);
            m = m_ink->glyphs->mask(raw, hints, tp.glyphs[i], x64 & 63, y64 & 63);
            box = QRect(QPoint((x64 >> 6) + m->left, (y64 >> 6) + m->top), QSize(m->width, m->height));
        } else {
            m = m_ink->glyphs->placedMask(raw, hints, tp.glyphs[i], at, tp.offsets[i], m_bounds.size());
            if (!m)
                return false;
            box = QRect(QPoint(m->left, m->top), QSize(m->width, m->height));
            // Without antialiasing a pixel is filled when its centre lies
            // inside the outline: glyphs that do not overlap fill apart what
            // they fill together. With it, outlines add up their cover within
            // a pixel: they must not share one.
            if (coverage) {
                for (const QRect &other : reaches)
                    if (other.intersects(m->reach))
                        return false;
                reaches.push_back(m->reach);
            }
        }
        if (!m->usable)
            return false;
        if (m->width == 0)
            continue;
        const QRect d = box & clip;
        if (d.isEmpty())
            continue;
        // Over pixels already painted in the image, bits set before or glyphs
        // kept with grey edges, the glyph is drawn there: its greys blend.
        if (m_touched.intersects(d) || m_ink->paintedOver(d) || m_ink->faintOver(d) || m_ink->anySet(d))
            return false;
        // Nor may two glyphs of the run meet where one has grey edges, which
        // blend; black on black is black either way.
        for (const InkPlane::PlacedGlyph &other : placed)
            if (other.at.intersects(box) && (m->faint || other.mask->faint) &&
                GlyphMask::overlap(*m, box.topLeft(), *other.mask, other.at.topLeft()))
                return false;
        placed.push_back({box, m});
    }
    for (const InkPlane::PlacedGlyph &g : placed) {
        if (!deviceClip) {
            m_ink->setGlyph(g, clip);
            continue;
        }
        // A region's rectangles do not overlap.
        for (const QRect &c : *deviceClip)
            if (const QRect part = g.at & clip & c; !part.isEmpty())
                m_ink->setGlyph(g, part);
    }
    return true;
}

QRect QPainterCanvas::touchedRect() const
{
    if (m_touchedAll)
        return QRect(QPoint(-(1 << 30), -(1 << 30)), QPoint(1 << 30, 1 << 30));
    return m_touched;
}

void QPainterCanvas::touch(const QRectF &r, double margin)
{
    if (m_touchedAll)
        return;
    const QRectF d = m_p->combinedTransform().mapRect(r.normalized().adjusted(-margin, -margin, margin, margin));
    constexpr double kFar = 1 << 29;
    if (!(d.left() > -kFar && d.right() < kFar && d.top() > -kFar && d.bottom() < kFar)) {
        inkToImage(m_bounds);
        m_touchedAll = true;
        return;
    }
    // Two pixels more for the rasterizer's rounding.
    const QRect device(QPoint(int(std::floor(d.left())) - 2, int(std::floor(d.top())) - 2),
                       QPoint(int(std::ceil(d.right())) + 2, int(std::ceil(d.bottom())) + 2));
    inkToImage(device);
    m_touched |= device;
}

double QPainterCanvas::penReach() const
{
    if (m_state.pen.style == PenStyle::Null)
        return 0;
    // Mitred joins reach up to five widths out; cosmetic pens one pixel.
    return 10.0 * std::clamp(m_state.pen.width, 1, 1 << 16) + 1;
}

void QPainterCanvas::setAntialiasing(bool on)
{
    m_antialias = on;
    // Each change makes the engine work its state out again.
    constexpr QPainter::RenderHints hints =
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;
    if ((m_p->renderHints() & hints) != (on ? hints : QPainter::RenderHints()))
        m_p->setRenderHints(hints, on);
}

void QPainterCanvas::clipChanged()
{
    m_inkPainter = InkPainter::Unknown;
    m_p->setTransform(m_base);
    if (m_state.clip)
        m_p->setClipRegion(m_baseClip ? m_state.clip->intersected(*m_baseClip) : *m_state.clip);
    else if (m_baseClip)
        m_p->setClipRegion(*m_baseClip);
    else
        m_p->setClipping(false);
    m_p->setTransform(m_state.world * m_base);
}

void QPainterCanvas::transformChanged()
{
    m_inkPainter = InkPainter::Unknown;
    m_p->setTransform(m_state.world * m_base);
}

QPen QPainterCanvas::makePen() const
{
    if (!m_madeOf || !(*m_madeOf == m_state.pen)) {
        m_made = penOf(m_state.pen);
        m_madeOf = m_state.pen;
    }
    return m_made;
}

namespace {

QPen penOf(const CanvasPen &cp)
{
    if (cp.style == PenStyle::Null)
        return QPen(Qt::NoPen);
    QPen pen(toQColor(cp.color));
    // Wider pens than any page cannot show more; Qt refuses huge widths.
    const int w = std::clamp(cp.width, 0, 1 << 16);
    pen.setWidthF(w <= 1 && !cp.geometric ? (w == 0 ? 0.0 : 1.0) : double(w));
    if (w == 0)
        pen.setCosmetic(true);
    const bool thin = w <= 1 && !cp.geometric;
    if (thin) {
        // Cosmetic lines leave out their last pixel.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else if (!cp.geometric) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setCapStyle(cp.cap == PenEndCap::Round ? Qt::RoundCap : cp.cap == PenEndCap::Square ? Qt::SquareCap
                                                                                                 : Qt::FlatCap);
        pen.setJoinStyle(cp.join == PenJoin::Round ? Qt::RoundJoin : cp.join == PenJoin::Bevel ? Qt::BevelJoin
                                                                                                : Qt::MiterJoin);
        pen.setMiterLimit(10);
    }
    QList<qreal> pattern;
    switch (cp.style) {
    case PenStyle::Dash:
        pattern = thin ? QList<qreal>{18, 6} : QList<qreal>{3, 1};
        break;
    case PenStyle::Dot:
        pattern = thin ? QList<qreal>{3, 3} : QList<qreal>{1, 1};
        break;
    case PenStyle::DashDot:
        pattern = thin ? QList<qreal>{9, 6, 3, 6} : QList<qreal>{3, 1, 1, 1};
        break;
    case PenStyle::DashDotDot:
        pattern = thin ? QList<qreal>{9, 3, 3, 3, 3, 3} : QList<qreal>{3, 1, 1, 1, 1, 1};
        break;
    case PenStyle::User: {
        const double unit = std::max(1, w);
        for (int d : cp.dashes)
            pattern.append(std::max(d, 0) / unit > 0 ? std::max(d, 0) / unit : 0.001);
        if (pattern.size() % 2)
            pattern.append(pattern.isEmpty() ? 1 : pattern.last());
        break;
    }
    default:
        break;
    }
    // Classic (non-geometric) wide pens draw solid whatever their style.
    if (!pattern.isEmpty() && (cp.geometric || w <= 1) && pattern.size() <= 32)
        pen.setDashPattern(pattern);
    return pen;
}

} // namespace

QBrush QPainterCanvas::makeBrush() const
{
    const CanvasBrush &b = m_state.brush;
    const QColor c = toQColor(b.color);
    switch (b.style) {
    case BrushStyle::Clear:
        return QBrush(Qt::NoBrush);
    case BrushStyle::Solid:
        return QBrush(c);
    case BrushStyle::Horizontal:
        return QBrush(c, Qt::HorPattern);
    case BrushStyle::Vertical:
        return QBrush(c, Qt::VerPattern);
    case BrushStyle::FDiagonal:
        return QBrush(c, Qt::FDiagPattern);
    case BrushStyle::BDiagonal:
        return QBrush(c, Qt::BDiagPattern);
    case BrushStyle::Cross:
        return QBrush(c, Qt::CrossPattern);
    case BrushStyle::DiagCross:
        return QBrush(c, Qt::DiagCrossPattern);
    case BrushStyle::Pattern: {
        if (b.pattern.isNull())
            return QBrush(c);
        // Tiles stay on the device grid: undo the world transform the
        // painter applies to brushes.
        QBrush brush(b.pattern);
        bool invertible = false;
        const QTransform inv = m_state.world.inverted(&invertible);
        if (invertible)
            brush.setTransform(inv);
        return brush;
    }
    }
    return QBrush(c);
}

void QPainterCanvas::applyMode(PenMode mode)
{
    if (m_p->paintEngine() && m_p->paintEngine()->type() != QPaintEngine::Raster)
        mode = PenMode::Copy;
    switch (mode) {
    case PenMode::Copy:
        m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case PenMode::Xor:
        m_p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case PenMode::NotXor:
        m_p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    case PenMode::Not:
        m_p->setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    }
    m_p->setBackgroundMode(m_state.bkMode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    if (const QColor bk = toQColor(m_state.bkColor); !holdsSolid(m_p->background(), bk))
        m_p->setBackground(bk);
}

bool QPainterCanvas::usePen()
{
    const QPen pen = makePen();
    m_p->setPen(pen);
    m_p->setBrush(Qt::NoBrush);
    applyMode(m_state.pen.mode);
    return pen.style() != Qt::NoPen;
}

bool QPainterCanvas::useBrush()
{
    m_p->setPen(Qt::NoPen);
    const bool fills = setCanvasBrush(*m_p, m_state.brush, [this] { return makeBrush(); });
    applyMode(m_state.pen.mode);
    return fills;
}

QRectF QPainterCanvas::shapeRect(const TRect &r) const
{
    TRect n = r.Normalized();
    QRectF q(n.Left, n.Top, n.Width() - 1, n.Height() - 1);
    if (m_state.pen.style == PenStyle::InsideFrame && m_state.pen.width > 1) {
        double h = m_state.pen.width / 2.0;
        q.adjust(h - 0.5, h - 0.5, -(h - 0.5), -(h - 0.5));
    }
    return q;
}

void QPainterCanvas::drawShape(const QPainterPath &path)
{
    touch(path.controlPointRect(), penReach());
    const QPen p = makePen();
    applyMode(m_state.pen.mode);
    m_p->setPen(Qt::NoPen);
    if (setCanvasBrush(*m_p, m_state.brush, [this] { return makeBrush(); }))
        m_p->drawPath(path);
    if (p.style() != Qt::NoPen) {
        m_p->setPen(p);
        m_p->setBrush(Qt::NoBrush);
        m_p->drawPath(path);
    }
}

void QPainterCanvas::LineTo(int x, int y)
{
    touch(QRectF(pt(m_state.penPos), QPointF(x, y)), penReach());
    if (usePen())
        m_p->drawLine(pt(m_state.penPos), QPointF(x, y));
    m_state.penPos = TPoint(x, y);
}

void QPainterCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.size() < 2 || !usePen())
        return;
    QPolygonF poly;
    poly.reserve(qsizetype(points.size()));
    for (const TPoint &p : points)
        poly << pt(p);
    touch(poly.boundingRect(), penReach());
    m_p->drawPolyline(poly);
}

void QPainterCanvas::PolyBezier(std::span<const TPoint> points)
{
    if (points.size() < 4 || !usePen())
        return;
    QPainterPath path(pt(points[0]));
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(pt(points[i]), pt(points[i + 1]), pt(points[i + 2]));
    touch(path.controlPointRect(), penReach());
    m_p->drawPath(path);
}

void QPainterCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.size() < 2)
        return;
    int l = points[0].X, r = l, t = points[0].Y, b = t;
    for (const TPoint &p : points) {
        l = std::min(l, p.X);
        r = std::max(r, p.X);
        t = std::min(t, p.Y);
        b = std::max(b, p.Y);
    }
    const QRegion *deviceClip = painterDeviceClip();
    if (m_ink && inkFill(points, deviceClip))
        return;
    touch(QRectF(QPointF(l, t), QPointF(r, b)), penReach());
    if (fillPlainRect(*m_p, m_state, points, deviceClip))
        return;
    QPolygonF poly;
    poly.reserve(qsizetype(points.size()));
    for (const TPoint &p : points)
        poly << pt(p);
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    path.setFillRule(fillRule(m_state.polyFillMode));
    drawShape(path);
}

void QPainterCanvas::PolyPolygon(std::span<const TPoint> points, std::span<const int> counts)
{
    QPainterPath path;
    path.setFillRule(fillRule(m_state.polyFillMode));
    size_t at = 0;
    for (int c : counts) {
        if (c < 0 || at + size_t(c) > points.size())
            break;
        QPolygonF poly;
        for (int i = 0; i < c; ++i)
            poly << pt(points[at + size_t(i)]);
        at += size_t(c);
        if (poly.size() >= 2) {
            path.addPolygon(poly);
            path.closeSubpath();
        }
    }
    drawShape(path);
}

void QPainterCanvas::Rectangle(const TRect &r)
{
    QPainterPath path;
    path.addRect(shapeRect(r));
    drawShape(path);
}

void QPainterCanvas::RoundRect(const TRect &r, int cornerWidth, int cornerHeight)
{
    QPainterPath path;
    QRectF q = shapeRect(r);
    path.addRoundedRect(q, std::min(std::abs(cornerWidth) / 2.0, q.width() / 2),
                        std::min(std::abs(cornerHeight) / 2.0, q.height() / 2));
    drawShape(path);
}

void QPainterCanvas::Ellipse(const TRect &r)
{
    QPainterPath path;
    path.addEllipse(shapeRect(r));
    drawShape(path);
}

void QPainterCanvas::arcShape(const TRect &r, TPoint start, TPoint end, int kind)
{
    QRectF q = shapeRect(r);
    double a0 = ellipseAngle(q, start), a1 = ellipseAngle(q, end);
    double sweep = a1 - a0;
    while (sweep <= 0)
        sweep += 360;
    while (sweep > 360)
        sweep -= 360;
    QPainterPath path;
    if (kind == 2) {
        path.moveTo(q.center());
        path.arcTo(q, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(q, a0);
        path.arcTo(q, a0, sweep);
        if (kind == 1)
            path.closeSubpath();
    }
    if (kind == 0) {
        touch(path.controlPointRect(), penReach());
        if (usePen())
            m_p->drawPath(path);
    } else {
        drawShape(path);
    }
}

void QPainterCanvas::Arc(const TRect &r, TPoint start, TPoint end) { arcShape(r, start, end, 0); }
void QPainterCanvas::Chord(const TRect &r, TPoint start, TPoint end) { arcShape(r, start, end, 1); }
void QPainterCanvas::Pie(const TRect &r, TPoint start, TPoint end) { arcShape(r, start, end, 2); }

void QPainterCanvas::FillRect(const TRect &r)
{
    TRect n = r.Normalized();
    if (n.IsEmpty())
        return;
    if (m_ink) {
        // The rectangle as a polygon without an outline fills the same pixels.
        const TPoint corners[4] = {TPoint(n.Left, n.Top), TPoint(n.Right, n.Top), TPoint(n.Right, n.Bottom),
                                   TPoint(n.Left, n.Bottom)};
        const PenStyle pen = m_state.pen.style;
        m_state.pen.style = PenStyle::Null;
        const bool inked = inkFill(corners, painterDeviceClip());
        m_state.pen.style = pen;
        if (inked)
            return;
    }
    if (!useBrush())
        return;
    touch(QRectF(n.Left, n.Top, n.Width(), n.Height()));
    m_p->drawRect(QRectF(n.Left, n.Top, n.Width(), n.Height()));
}

void QPainterCanvas::FrameRect(const TRect &r)
{
    TRect n = r.Normalized();
    if (n.IsEmpty() || m_state.brush.style == BrushStyle::Clear || !useBrush())
        return;
    touch(QRectF(n.Left, n.Top, n.Width(), n.Height()));
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(n.Left, n.Top, n.Width(), n.Height()));
    if (n.Width() > 2 && n.Height() > 2)
        path.addRect(QRectF(n.Left + 1, n.Top + 1, n.Width() - 2, n.Height() - 2));
    m_p->drawPath(path);
}

void QPainterCanvas::DrawPath(const QPainterPath &path, bool stroke, bool fill)
{
    QPainterPath p = path;
    p.setFillRule(fillRule(m_state.polyFillMode));
    touch(p.controlPointRect(), penReach());
    if (fill && useBrush())
        m_p->drawPath(p);
    if (stroke && usePen())
        m_p->drawPath(p);
}

// The glyph runs of one text output: the placement, and per font its glyphs
// at their positions with the boxes they ink.
struct QPainterCanvas::PlacedText final : CanvasKeptText {
    struct Part {
        QGlyphRun run; // without lines: those are drawn apart
        QRawFont raw;
        QList<QPointF> pos;
        bool underline = false;
        bool strikeOut = false;
        // The glyphs' own boxes and the lines, in the run's coordinates.
        QRectF ink;
    };
    // What it was made from; the advances in this block, which a repaint
    // compares.
    QString text;
    QVarLengthArray<int, 16> dx;
    int divisor = 1; // dx in 1/divisor units
    CanvasFont font;
    unsigned textAlign = 0;
    bool rtlReading = false; // ETO_RTLREADING
    bool letterSpaced = false;
    // The origin less the point it was placed from.
    QPointF fromRef;
    TextPlacement tp;
    std::vector<Part> parts;
    QRectF ink; // of all parts

    bool madeFrom(const Canvas::State &st, const QString &t, std::span<const int> d, int div, unsigned options) const
    {
        return st.textAlign == textAlign && st.font == font && st.letterSpaced == letterSpaced && t == text &&
               div == divisor &&
               rtlReading == ((options & ETO_RTLREADING) != 0) && std::equal(d.begin(), d.end(), dx.begin(), dx.end());
    }
};

std::unique_ptr<QPainterCanvas::PlacedText> QPainterCanvas::placed(TextPlacement tp, int x, int y,
                                                                    const QString &text,
                                                                    std::span<const int> dx, int divisor,
                                                                    unsigned options) const
{
    auto pt = std::make_unique<PlacedText>();
    pt->text = text;
    pt->rtlReading = (options & ETO_RTLREADING) != 0;
    pt->letterSpaced = m_state.letterSpaced;
    pt->dx.append(dx.data(), qsizetype(dx.size()));
    pt->divisor = divisor;
    pt->font = m_state.font;
    pt->textAlign = m_state.textAlign;
    const TPoint ref = (m_state.textAlign & TA_UPDATECP) ? m_state.penPos : TPoint(x, y);
    pt->fromRef = tp.origin - QPointF(ref.X, ref.Y);
    pt->tp = std::move(tp);
    if (text.isEmpty())
        return pt;
    const TextPlacement &p = pt->tp;
    const CanvasFont &f = m_state.font;
    QList<QPointF> pos;
    pos.reserve(p.offsets.size());
    for (qsizetype i = 0; i < p.offsets.size(); ++i)
        pos.append(QPointF(p.offsets[i] / p.stretch, -p.rises.value(i)));
    auto addPart = [&](const QRawFont &font, const QList<quint32> &ids, const QList<QPointF> &at, bool lines) {
        PlacedText::Part part;
        part.raw = font;
        part.pos = at;
        part.underline = lines && f.underline;
        part.strikeOut = lines && f.strikeOut;
        part.run.setRawFont(font);
        part.run.setGlyphIndexes(ids);
        part.run.setPositions(at);
        // Marks may reach far beyond the line.
        const double thickness = std::max(font.lineThickness(), 1.0);
        const double lineWidth = p.glyphs.isEmpty() ? 0 : p.width / p.stretch;
        for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i)
            part.ink |= font.boundingRect(ids[i]).translated(at[i]);
        if (part.underline)
            part.ink |= QRectF(0, font.underlinePosition(), lineWidth, thickness);
        if (part.strikeOut)
            part.ink |= QRectF(0, -font.xHeight() / 2, lineWidth, thickness);
        pt->ink |= part.ink;
        pt->parts.push_back(std::move(part));
    };
    if (p.glyphFonts.isEmpty()) {
        addPart(PlacedGlyphFont(p), p.glyphs, pos, true);
        return pt;
    }
    // One run per font: the selected one (with the lines) and each family
    // standing in for characters it lacks.
    for (qsizetype k = 0; k <= p.fallbackFamilies.size(); ++k) {
        QList<quint32> ids;
        QList<QPointF> at;
        for (qsizetype g = 0; g < p.glyphs.size() && g < p.glyphFonts.size(); ++g)
            if (p.glyphFonts[g] == k) {
                ids.append(p.glyphs[g]);
                at.append(pos.value(g));
            }
        if (ids.isEmpty() && k > 0)
            continue;
        addPart(PlacedGlyphFont(p, k), ids, at, k == 0);
    }
    return pt;
}

void QPainterCanvas::ExtTextOut(int x, int y, unsigned options, const TRect *rect, const QString &text,
                                std::span<const int> dx)
{
    TextPlacement tp = PlaceText(x, y, text, dx, 1, options);
    if (m_ink && inkText(tp, options, rect)) {
        updateTextPosition(tp);
        return;
    }
    const std::unique_ptr<PlacedText> pt = placed(std::move(tp), x, y, text, dx, 1, options);
    drawPlaced(*pt, pt->tp.origin, options, rect);
    updateTextPosition(pt->tp);
}

void QPainterCanvas::ExtTextOutKept(std::unique_ptr<CanvasKeptText> &kept, int x, int y, unsigned options,
                                    const TRect *rect, const QString &text, std::span<const int> dx)
{
    // Bits of an ink plane are set from each placement.
    if (m_ink) {
        ExtTextOut(x, y, options, rect, text, dx);
        return;
    }
    drawKept(kept, x, y, options, rect, text, dx, 1);
}

int QPainterCanvas::TextSubdivision() const
{
    // An ink plane holds whole pixels of the image only; a world transform
    // of the canvas's own places what it scales.
    if (m_ink || !m_state.world.isIdentity())
        return 1;
    const double s = PainterDeviceScale(*m_p);
    return s > 1 && s <= 16 ? int(std::ceil(s - 1e-6)) : 1;
}

void QPainterCanvas::ExtTextOutFine(std::unique_ptr<CanvasKeptText> &kept, int x, int y, unsigned options,
                                    const TRect *rect, const QString &text, std::span<const int> dx, int divisor)
{
    if (m_ink || divisor <= 1) {
        Canvas::ExtTextOutFine(kept, x, y, options, rect, text, dx, divisor);
        return;
    }
    drawKept(kept, x, y, options, rect, text, dx, divisor);
}

void QPainterCanvas::drawKept(std::unique_ptr<CanvasKeptText> &kept, int x, int y, unsigned options,
                              const TRect *rect, const QString &text, std::span<const int> dx, int divisor)
{
    // The class is final: its type alone answers, without a cast's search.
    auto *pt = kept && typeid(*kept) == typeid(PlacedText) ? static_cast<PlacedText *>(kept.get()) : nullptr;
    if (!pt || !pt->madeFrom(m_state, text, dx, divisor, options)) {
        std::unique_ptr<PlacedText> fresh =
            placed(PlaceText(x, y, text, dx, divisor, options), x, y, text, dx, divisor, options);
        pt = fresh.get();
        kept = std::move(fresh);
    }
    const TPoint ref = (m_state.textAlign & TA_UPDATECP) ? m_state.penPos : TPoint(x, y);
    drawPlaced(*pt, QPointF(ref.X, ref.Y) + pt->fromRef, options, rect);
    updateTextPosition(pt->tp);
}

bool QPainterCanvas::inkWithin(const PlacedText &pt, const QPointF &origin, const QRectF &r) const
{
    const QTransform &dev = m_p->transform();
    if (dev.type() > QTransform::TxScale)
        return false;
    const TextPlacement &tp = pt.tp;
    QTransform along;
    along.translate(origin.x(), origin.y());
    if (tp.angle != 0)
        along.rotate(-tp.angle);
    QRectF ink;
    if (!pt.ink.isNull())
        ink = QTransform(along).scale(tp.stretch, 1).mapRect(pt.ink);
    if (m_state.bkMode == BkMode::Opaque)
        ink |= along.mapRect(QRectF(0, -tp.ascent, tp.width, tp.ascent + tp.descent));
    if (ink.isNull())
        return true;
    // Glyphs are hinted at the device's size: their pixels may stray a little
    // from the font's boxes.
    const QRectF reach = dev.mapRect(ink.adjusted(-1, -1, 1, 1)).adjusted(-2, -2, 2, 2);
    return std::isfinite(reach.left()) && std::isfinite(reach.right()) && dev.mapRect(r).contains(reach);
}

void QPainterCanvas::drawPlaced(const PlacedText &pt, const QPointF &origin, unsigned options, const TRect *rect)
{
    const TextPlacement &tp = pt.tp;
    QRectF box;
    if (rect) {
        const TRect n = rect->Normalized();
        box = QRectF(n.Left, n.Top, n.Width(), n.Height());
    }
    const bool opaqueBox = rect && (options & ETO_OPAQUE);
    // Only text that reaches past its box is clipped: the clip goes on the
    // painter for it and the canvas's own goes back after.
    const bool clip = rect && (options & ETO_CLIPPED) && !pt.text.isEmpty() && !inkWithin(pt, origin, box);
    // Once the painter was handed out it may hold a clip or transform the
    // canvas does not know of: the painter's state is saved whole then.
    const bool saved = clip && m_touchedAll;
    if (saved)
        m_p->save();
    if (m_p->compositionMode() != QPainter::CompositionMode_SourceOver)
        m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The background is filled here, not by the painter's opaque mode.
    if (m_p->backgroundMode() != Qt::TransparentMode)
        m_p->setBackgroundMode(Qt::TransparentMode);
    if (m_p->brush().style() != Qt::NoBrush)
        m_p->setBrush(Qt::NoBrush);
    if (opaqueBox) {
        touch(box);
        m_p->fillRect(box, toQColor(m_state.bkColor));
    }
    if (clip)
        m_p->setClipRect(box, Qt::IntersectClip);
    if (!pt.text.isEmpty()) {
        const QTransform outer = m_p->transform();
        // Upright text at its own size through a shift is drawn at its
        // origin: the painter's transform stays as it is.
        const bool shifted = tp.angle == 0 && tp.stretch == 1 && outer.type() <= QTransform::TxTranslate &&
                             !(m_state.bkMode == BkMode::Opaque && !opaqueBox);
        QTransform t = outer;
        if (!shifted) {
            t.translate(origin.x(), origin.y());
            if (tp.angle != 0)
                t.rotate(-tp.angle);
            m_p->setTransform(t);
            if (m_state.bkMode == BkMode::Opaque && !opaqueBox) {
                touch(QRectF(0, -tp.ascent, tp.width, tp.ascent + tp.descent));
                m_p->fillRect(QRectF(0, -tp.ascent, tp.width, tp.ascent + tp.descent), toQColor(m_state.bkColor));
            }
            if (tp.stretch != 1) {
                t.scale(tp.stretch, 1);
                m_p->setTransform(t);
            }
        }
        // Glyphs take the colour of any solid pen on the raster engine: a
        // pen of another width or cap stays rather than being swapped.
        const QColor color = toQColor(m_state.textColor);
        const QPen &pen = m_p->pen();
        const bool raster = m_p->paintEngine() && m_p->paintEngine()->type() == QPaintEngine::Raster;
        if (!raster || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
            pen.color() != color)
            m_p->setPen(color);
        const QPointF at = shifted ? origin : QPointF();
        for (size_t i = 0; i < pt.parts.size(); ++i)
            drawGlyphs(pt, i, at);
        if (clip && !saved)
            unclip();
        else if (!shifted)
            m_p->setTransform(outer);
    }
    if (saved)
        m_p->restore();
}

void QPainterCanvas::unclip()
{
    // The usual case, a canvas on a painter clipped to an exposed rectangle
    // with no clip or transform of its own, goes back by one rectangle.
    if (!m_state.clip && m_state.world.isIdentity() && wholePixelShift(m_base) && m_p->transform() == m_base &&
        (!m_baseClip || m_baseClip->rectCount() == 1)) {
        m_inkPainter = InkPainter::Unknown;
        if (m_baseClip)
            m_p->setClipRect(m_baseClip->boundingRect(), Qt::ReplaceClip);
        else
            m_p->setClipping(false);
        return;
    }
    clipChanged();
}

void QPainterCanvas::updateTextPosition(const TextPlacement &tp)
{
    if (m_state.textAlign & TA_UPDATECP) {
        const double a = tp.angle * M_PI / 180.0;
        double sign = (m_state.textAlign & TA_CENTER) == TA_CENTER ? 0 : (m_state.textAlign & TA_RIGHT) ? -1 : 1;
        auto sat = [](double v) { return SaturatedInt((long long)std::clamp(std::nearbyint(v), -4e9, 4e9)); };
        m_state.penPos = TPoint(sat(m_state.penPos.X + sign * tp.width * std::cos(a)),
                                sat(m_state.penPos.Y - sign * tp.width * std::sin(a)));
    }
}

// Qt's glyph cache works in 26.6 fixed point and breaks on glyphs that are
// huge or far outside the device: those are culled or filled as outlines.
// Qt's glyph cache works in 26.6 fixed point and breaks on glyphs that are
// huge or far outside the device: those are culled or filled as outlines.
void QPainterCanvas::drawGlyphs(const PlacedText &pt, size_t index, const QPointF &at)
{
    const PlacedText::Part &part = pt.parts[index];
    const TextPlacement &tp = pt.tp;
    const QRawFont &raw = part.raw;
    const QTransform dev = at.isNull() ? m_p->transform() : QTransform(m_p->transform()).translate(at.x(), at.y());
    const QRectF box = dev.mapRect(QRectF(0, -tp.ascent, tp.width / tp.stretch + 1, tp.ascent + tp.descent));
    QRectF deviceRect(-1e6, -1e6, 2e6, 2e6);
    if (QPaintDevice *d = m_p->device())
        deviceRect = QRectF(0, 0, d->width(), d->height()).adjusted(-16, -16, 16, 16);
    if (!std::isfinite(box.left()) || !std::isfinite(box.right()) || !box.intersects(deviceRect))
        return;
    // Device size of the em square along each axis; the glyph cache fails on
    // tiny, huge or strongly distorted glyphs.
    const double ex = raw.pixelSize() * std::hypot(dev.m11(), dev.m12());
    const double ey = raw.pixelSize() * std::hypot(dev.m21(), dev.m22());
    const bool raster = m_p->paintEngine() && m_p->paintEngine()->type() == QPaintEngine::Raster;
    const double far = 1e6;
    const bool near = box.left() > -far && box.right() < far && box.top() > -far && box.bottom() < far;
    // A sheared device maps the em square to a sliver even when both axes
    // have a fair length: FreeType then renders nothing and Qt copies from
    // a null bitmap. The area against the axes' product is the sine of the
    // angle between them.
    const double area = std::abs(dev.m11() * dev.m22() - dev.m12() * dev.m21()) * raw.pixelSize() * raw.pixelSize();
    const bool regular = std::min(ex, ey) >= 1 && std::max(ex, ey) < 2048 && std::max(ex, ey) < 16 * std::min(ex, ey) &&
                         area >= ex * ey / 16;
    const double thickness = std::max(raw.lineThickness(), 1.0);
    const double lineWidth = tp.glyphs.isEmpty() ? 0 : tp.width / tp.stretch;
    if (!part.ink.isNull())
        touch(part.ink.translated(at), 1);
    const QColor color = m_p->pen().color();
    if (near && (regular || !raster)) {
        // Printers and PDF keep the glyphs as text. The lines are drawn here:
        // Qt places a run's own decorations as if the painter were not
        // translated, twice as far from the origin.
        m_p->drawGlyphRun(at, part.run);
        if (part.underline)
            m_p->fillRect(QRectF(at.x(), at.y() + raw.underlinePosition(), lineWidth, thickness), color);
        if (part.strikeOut)
            m_p->fillRect(QRectF(at.x(), at.y() - raw.xHeight() / 2, lineWidth, thickness), color);
        return;
    }
    QPainterPath outline;
    const QList<quint32> glyphs = part.run.glyphIndexes();
    for (qsizetype i = 0; i < glyphs.size() && i < part.pos.size(); ++i)
        outline.addPath(raw.pathForGlyph(glyphs[i]).translated(part.pos[i]));
    if (part.underline)
        outline.addRect(QRectF(0, raw.underlinePosition(), lineWidth, thickness));
    if (part.strikeOut)
        outline.addRect(QRectF(0, -raw.xHeight() / 2, lineWidth, thickness));
    m_p->fillPath(at.isNull() ? outline : outline.translated(at), color);
}

void QPainterCanvas::StretchDIBits(const TRect &dest, const QImage &image, const TRect &src, std::uint32_t rop)
{
    const bool rasterEngine = m_p->paintEngine() && m_p->paintEngine()->type() == QPaintEngine::Raster;
    QRectF d(dest.Left, dest.Top, dest.Width(), dest.Height());
    touch(d, 1);
    m_p->save();
    switch (rop) {
    case BLACKNESS:
    case WHITENESS:
        m_p->fillRect(d.normalized(), rop == BLACKNESS ? Qt::black : Qt::white);
        m_p->restore();
        return;
    case PATCOPY:
        m_p->fillRect(d.normalized(), makeBrush());
        m_p->restore();
        return;
    case DSTINVERT:
        if (rasterEngine) {
            m_p->setCompositionMode(QPainter::RasterOp_NotDestination);
            m_p->fillRect(d.normalized(), Qt::black);
        }
        m_p->restore();
        return;
    default:
        break;
    }
    if (image.isNull()) {
        m_p->restore();
        return;
    }
    TRect s = src.Normalized().Intersect(TRect(0, 0, image.width(), image.height()));
    if (s.IsEmpty() || dest.Width() == 0 || dest.Height() == 0) {
        m_p->restore();
        return;
    }
    QImage img = image.copy(s.toQRect()).convertToFormat(QImage::Format_RGB32);
    // Negative extents mirror, as StretchBlt does.
    if ((dest.Width() < 0) != (src.Width() < 0) || (dest.Height() < 0) != (src.Height() < 0))
        img = img.mirrored((dest.Width() < 0) != (src.Width() < 0), (dest.Height() < 0) != (src.Height() < 0));
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (rasterEngine) {
        switch (rop) {
        case SRCAND:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case SRCPAINT:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        case SRCINVERT:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case NOTSRCCOPY:
            mode = QPainter::RasterOp_NotSource;
            break;
        default:
            break;
        }
    }
    m_p->setCompositionMode(mode);
    m_p->drawImage(d.normalized(), img);
    m_p->restore();
}

void QPainterCanvas::AlphaBlend(const TRect &dest, const QImage &image, const TRect &src, int constantAlpha,
                                bool perPixelAlpha)
{
    if (image.isNull() || dest.IsEmpty() || constantAlpha <= 0)
        return;
    TRect s = src.Normalized().Intersect(TRect(0, 0, image.width(), image.height()));
    if (s.IsEmpty())
        return;
    touch(QRectF(dest.Left, dest.Top, dest.Width(), dest.Height()), 1);
    QImage img = image.copy(s.toQRect()).convertToFormat(perPixelAlpha ? QImage::Format_ARGB32_Premultiplied
                                                                       : QImage::Format_RGB32);
    m_p->save();
    m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_p->setOpacity(std::min(constantAlpha, 255) / 255.0);
    m_p->drawImage(QRectF(dest.Left, dest.Top, dest.Width(), dest.Height()), img);
    m_p->restore();
}

double PainterDeviceScale(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || t.m11() != t.m22() || !std::isfinite(t.m11()))
        return 1;
    return t.m11();
}
