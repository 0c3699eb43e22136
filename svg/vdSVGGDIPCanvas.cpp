/*
 * Paints SVG paths, images and layers on a canvas in one of two ways: directly with QPainter when
 * the canvas is a QPainterCanvas, otherwise by handing it opaque fills as paths and other paint as
 * blended bitmaps. State is set before painting: clips are mapped by the transform in force when
 * they are added, the paint data becomes brushes, and SetStroke builds the pen from the stroke
 * brush. FillPath, StrokePath and DrawImage then read that state. BeginLayer hands out a separate
 * canvas over an image, and EndLayer blends that image back with one opacity.
 */
#include "svg/vdSVGGDIPCanvas.h"

#include "core/vdPictureGraphics.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/Exception.h"
#include "platform/FontMap.h"
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGGraphic.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {

QTransform toQTransform(const TSVGTransform &m) { return QTransform(m.a, m.b, m.c, m.d, m.e, m.f); }

QColor toQColor(const TSVGColor &c)
{
    // Alpha is clamped before scaling, so values out of range cannot reach QColor: 0.5 gives
    // 127.5, rounded to 128.
    return QColor(c.R, c.G, c.B, int(std::nearbyint(std::clamp(c.Alpha, 0.0f, 1.0f) * 255)));
}

// Null when the path was made by another canvas class; callers test for it.
const TSVGGDIGraphicsPath *gdiPath(const TSVGCanvasPath &p) { return dynamic_cast<const TSVGGDIGraphicsPath *>(&p); }

// Whole device units around a rectangle, kept where their int corners and
// sizes cannot overflow: a drawing far off the device has no pixels there.
QRect deviceRect(QRectF r)
{
    constexpr double limit = 1 << 24;
    r &= QRectF(-limit, -limit, 2 * limit, 2 * limit);
    if (!(r.width() > 0) || !(r.height() > 0))
        return {};
    // QRect corners are inclusive, hence the minus one: 1.2 to 3.5 gives pixels 1 to 3, a width of
    // 3. Callers that need an exclusive edge add the one back.
    return QRect(QPoint(int(std::floor(r.left())), int(std::floor(r.top()))),
                 QPoint(int(std::ceil(r.right())) - 1, int(std::ceil(r.bottom())) - 1));
}

// Qt keeps one stop per offset, SVG a sharp change from the first to the
// last stop at an offset: stops at one offset are set apart by a step too
// small to see.
QGradientStops gradientStops(const TSVGGradientArray &array)
{
    constexpr qreal step = 1.0 / 65536;
    QGradientStops stops;
    stops.reserve(array.size());
    // Starting one step below zero lets the first stop stay at offset 0.
    qreal last = -step;
    for (const TSVGGradientStopData &s : array) {
        // Offsets never go down: 0.6 followed by 0.3 gives 0.6 and 0.6 plus one step, so the order
        // of the stops is kept.
        last = std::max(last + step, qreal(std::clamp(s.Offset, 0.0f, 1.0f)));
        stops.append({last, toQColor(s.SVGColor)});
    }
    // Stops pushed past the end move back before it.
    qreal next = 1 + step;
    for (qsizetype i = stops.size(); i-- > 0;) {
        // Two stops at offset 1 left the first loop as 1 and 1 + step; going backwards they become
        // 1 - step and 1, still apart and in order.
        next = std::min(stops[i].first, next - step);
        stops[i].first = std::max<qreal>(next, 0);
    }
    return stops;
}

// Huge gradient or pattern matrices can overflow to infinity or NaN when multiplied. The paint
// methods test the product here and leave their brush slot empty instead of giving it to Qt.
bool finiteTransform(const QTransform &t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22())
           && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// Qt measures the miter from the join point, SVG across the whole stroke.
constexpr qreal kQtMiterScale = 0.5;

// "none" and fully transparent colours: paint that shows nothing is not
// laid out at all.
bool invisible(const QBrush &b) { return b.style() == Qt::SolidPattern && b.color().alpha() == 0; }

// A layer larger than this many times its visible part is cut to that part.
constexpr double kFarPastThePicture = 4;

// The length, in pen widths, given to a dash or figure of no length so that
// Qt draws its caps.
constexpr qreal kTinyDash = 1.0 / 1024;

} // namespace

// ---- canvas class -------------------------------------------------------------------

namespace {

// Makes the objects that belong to this canvas and measures text without a canvas. It has no state
// of its own, so one constant instance serves every caller of TSVGGDIPCanvas::Class.
class GDIPCanvasClass : public TSVGCanvasClassOps {
public:
    std::unique_ptr<TSVGCanvas> Create(Canvas &dc) const override { return std::make_unique<TSVGGDIPCanvas>(dc); }

    std::unique_ptr<TSVGCanvasPath> CreatePath() const override { return std::make_unique<TSVGGDIGraphicsPath>(); }

    std::unique_ptr<TSVGCanvasImage> CreateImage(const QByteArray &bytes) const override
    {
        QByteArray data = bytes;
        // QBuffer needs a modifiable byte array, hence the local copy, which has to outlive the
        // buffer.
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        try {
            TvdxGraphicFormats *formats = GetGraphicFormats();
            TvdxCustomGraphicFormatClass format = formats->FindByFormat(buf);
            // Raster pictures only: a drawing inside a drawing could name itself.
            if (!format || format->IsVector())
                return nullptr;
            // Finding the format may have read from the buffer; decoding has to start at the first
            // byte.
            buf.seek(0);
            std::unique_ptr<TGraphic> g = format->CreateFromStream(buf);
            // Widened to 64 bits before multiplying, so a large width and height cannot wrap round
            // and slip under the limit. The test comes before ToImage asks for the pixels.
            if (!g || g->Empty() || qint64(g->Width()) * g->Height() > TSVGGDIPCanvas::MaxImagePixels)
                return nullptr;
            QImage img = g->ToImage();
            if (img.isNull())
                return nullptr;
            return std::make_unique<TSVGGDIPImage>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        } catch (const Exception &) {
            return nullptr;
        }
    }

    std::unique_ptr<TSVGCanvasPathText> CreatePathText(const TSVGCanvasPath *path,
                                                       TGPKerningText &kerning) const override
    {
        const TSVGGDIGraphicsPath *p = path ? gdiPath(*path) : nullptr;
        if (!p)
            throw Exception(QStringLiteral("Path is invalid"));
        return std::make_unique<TSVGGDIPGraphicsPathText>(p->Flattened(0.25f), kerning);
    }

    float GetPathLength(const TSVGCanvasPath &path) const override
    {
        const TSVGGDIGraphicsPath *p = gdiPath(path);
        return p ? TGPPathText::PathLength(p->Flattened(2.5f)) : 0;
    }

    TSingleSize MeasureString(const QString &st, const TSVGFontData &font, float &fontHeight,
                              TGPKerningText &kerning) const override
    {
        const QString family = TSVGGDIPCanvas::FontFamilyFor(font.Names);
        const int flags = TSVGGDIPCanvas::FontStyleFlags(font);
        // Prepared before the ascent and line height are read, since both come from the kerning
        // object and not from the font data.
        kerning.Prepare(family, flags & 1, flags & 2, font.Size);
        fontHeight = kerning.Ascent();
        const float width = kerning.MeasureText(st, family, flags & 1, flags & 2, font.Size, 1, 1);
        return {width, kerning.LineHeight()};
    }

    void AddStringToPath(const QString &st, TSVGCanvasPath &path, const TTextDecorations &decorations,
                         const TTextOrigin &origin, const TSVGFontData &font, TGPKerningText &kerning) const override
    {
        auto *target = dynamic_cast<TSVGGDIGraphicsPath *>(&path);
        if (!target)
            return;
        const QString family = TSVGGDIPCanvas::FontFamilyFor(font.Names);
        const int flags = TSVGGDIPCanvas::FontStyleFlags(font);
        QPainterPath glyphs, bars[3];
        QPainterPath *barPtr[3];
        // A decoration without a path of its own passes a null bar, and the same index later finds
        // the path its bar belongs to. The call below names the bars by their constants, so its
        // argument order need not be the array order.
        for (int i = 0; i < 3; ++i)
            barPtr[i] = decorations[size_t(i)] ? &bars[i] : nullptr;
        kerning.AddToPath(glyphs, barPtr[tdUnderline], barPtr[tdLineThrow], barPtr[tdOwerline], st, family, flags & 1,
                          flags & 2, font.Size, origin, 1, 1);
        target->AddOutline(glyphs);
        for (int i = 0; i < 3; ++i)
            if (auto *d = dynamic_cast<TSVGGDIGraphicsPath *>(decorations[size_t(i)]))
                d->AddOutline(bars[i]);
    }

    bool GetTextMetrics(const TSVGFontData &font, TSVGTextMetrics &m) const override
    {
        // Metrics are taken at a whole size: 12.4 is measured as 12, and 0.4 rounds to 0 and
        // fails.
        const double size = std::nearbyint(font.Size);
        if (!(size > 0))
            return false;
        const int flags = TSVGGDIPCanvas::FontStyleFlags(font);
        const QRawFont raw =
            RawFontFor(TSVGGDIPCanvas::FontFamilyFor(font.Names), flags & 1 ? 700 : 400, flags & 2, size);
        const double cell = raw.ascent() + raw.descent();
        if (!raw.isValid() || !(cell > 0))
            return false;
        // Scales the metrics so that ascent and descent together make up the font size. With size
        // 20, ascent 18 and descent 6 the cell is 24 and the factor 20/24, which gives 15 and 5.
        // The internal leading is what the cell has beyond the raw font's pixel size, here 4 when
        // that is 20, scaled to about 3.3.
        const double s = size / cell;
        const double internal = cell - raw.pixelSize();
        m.Descent = float(raw.descent() * s);
        m.Ascent = float(raw.ascent() * s);
        m.InternalLeading = float(internal * s);
        m.AscentWithoutLeading = float((raw.ascent() - internal) * s);
        m.ExternalLeading = float(raw.leading() * s);
        return true;
    }
};

} // namespace

TSVGCanvasClass TSVGGDIPCanvas::Class()
{
    static const GDIPCanvasClass cls;
    return &cls;
}

QString TSVGGDIPCanvas::FontFamilyFor(const QString &names) { return MapFontFamily(ResolveFontFamily(names)); }

// Bit 1 is bold (weight 600 and up, so 500 stays regular), bit 2 italic or oblique, 4 underline
// and 8 line-through. The text calls here test bits 1 and 2; decorations travel as separate paths.
int TSVGGDIPCanvas::FontStyleFlags(const TSVGFontData &font)
{
    int flags = 0;
    if (font.Weight >= 600)
        flags |= 1;
    if (font.Style == svg_italic || font.Style == svg_oblique)
        flags |= 2;
    if (font.Decoration.test(svg_underline))
        flags |= 4;
    if (font.Decoration.test(svg_line_through))
        flags |= 8;
    return flags;
}

// A word that is no line join throws. SetStroke has already dropped the old pen by then, so no
// stale pen is left behind.
Qt::PenJoinStyle TSVGGDIPCanvas::PenJoinOf(TSVGSpecificWord join)
{
    switch (join) {
    case svg_arcs:
    case svg_miter:
    case svg_miter_clip: return Qt::MiterJoin; // the miter clipped at the limit
    case svg_bevel: return Qt::BevelJoin;
    case svg_round: return Qt::RoundJoin;
    default: throw Exception(QStringLiteral("Unknown SVGLineJoin"));
    }
}

// The last two parameters are ignored and 1 is passed on in their place. Returns what the path
// text reports as covered, or 0 without adding anything when the target is a path of another
// class.
float TSVGGDIPGraphicsPathText::AddPathText(TSVGCanvasPath &path, const QString &text, float indent,
                                            const TSVGFontData &font, float, float)
{
    auto *target = dynamic_cast<TSVGGDIGraphicsPath *>(&path);
    if (!target)
        return 0;
    const int flags = TSVGGDIPCanvas::FontStyleFlags(font);
    QPainterPath glyphs;
    const float covered = m_pathText.AddPathText(glyphs, text, indent, TSVGGDIPCanvas::FontFamilyFor(font.Names),
                                                 flags & 1, flags & 2, font.Size, m_kerning, 1, 1);
    target->AddOutline(glyphs);
    return covered;
}

// ---- the canvas ---------------------------------------------------------------------------

TSVGGDIPCanvas::TSVGGDIPCanvas(Canvas &dc) : TSVGCanvas(dc)
{
    // With any other canvas there is no painter, and each paint method takes its second way: paths
    // and bitmaps handed to the canvas.
    if (auto *qc = dynamic_cast<QPainterCanvas *>(&dc)) {
        m_painter = &qc->painter();
        // The transform the painter came with maps canvas units to device pixels. It is kept apart
        // so that SetTransform can replace the user transform without losing it.
        m_deviceTransform = m_painter->transform();
        m_painter->save();
        setUpPainter();
    }
}

// The painter as it came, with our rendering settings.
void TSVGGDIPCanvas::setUpPainter()
{
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setOpacity(1);
}

TSVGGDIPCanvas::~TSVGGDIPCanvas()
{
    // Undoes the save of the constructor. paintQt restores and saves in pairs, so exactly one save
    // is open here.
    if (m_painter)
        m_painter->restore();
}

// Clips added earlier do not move with the new transform: they were mapped when they were added.
void TSVGGDIPCanvas::SetTransform(const TSVGTransform &m) { m_transform = toQTransform(m); }

TSVGTransform TSVGGDIPCanvas::GetTransform() const
{
    return {float(m_transform.m11()), float(m_transform.m12()), float(m_transform.m21()),
            float(m_transform.m22()), float(m_transform.dx()), float(m_transform.dy())};
}

void TSVGGDIPCanvas::ResetTransform() { m_transform = QTransform(); }

void TSVGGDIPCanvas::SetClip(const TSVGCanvasPath &path)
{
    m_clips.clear();
    m_clipArea.reset();
    IntersectClip(path);
}

void TSVGGDIPCanvas::IntersectClip(const TSVGCanvasPath &path)
{
    const TSVGGDIGraphicsPath *p = gdiPath(path);
    // The clip is stored in canvas units, mapped by the transform of this moment, so the transform
    // has to be set before the clip. A path of another class counts as an empty area.
    QPainterPath area = p ? m_transform.map(p->ToQPainterPath()) : QPainterPath();
    area.setFillRule(path.FillRule() == svg_evenodd ? Qt::OddEvenFill : Qt::WindingFill);
    m_clips.push_back(area);
    // A painter intersects the listed clips itself in paintQt. Without one the common area is
    // worked out here, once per clip, for fillArea and DrawImage to cut with.
    if (!m_painter)
        m_clipArea = m_clipArea ? m_clipArea->intersected(area) : area;
}

void TSVGGDIPCanvas::ResetClip()
{
    m_clips.clear();
    m_clipArea.reset();
}

// ---- paints ----------------------------------------------------------------------------------

void TSVGGDIPCanvas::SolidColorChanged(TSVGDrawType t)
{
    m_brush[t][ftSolidColor] = QBrush(toQColor(m_solidColorData[t]));
}

void TSVGGDIPCanvas::LinearGradientChanged(TSVGDrawType t)
{
    auto &slot = m_brush[t][ftLinearGradient];
    // Emptied first, so that an early return below leaves no brush and not the one of an earlier
    // gradient.
    slot.reset();
    const TSVGGradientData &g = m_gradientData[t];
    if (g.GradientArray.empty())
        return;
    const QGradientStops stops = gradientStops(g.GradientArray);
    const TSingleBounds &b = g.UserBounds;
    QPointF p1(g.x1, g.y1), p2(g.x2, g.y2);
    QTransform space;
    if (g.gradientUnits == svg_objectBoundingBox) {
        // Bounding-box units: the axis runs in the box, so lines of equal
        // colour follow the box's shape.
        if (!(b.Width > 0) || !(b.Height > 0))
            return;
        // The end points arrive in user units even for bounding-box gradients and are taken back
        // to fractions of the box: with X 10 and Width 200, x1 = 60 becomes 0.25. The space matrix
        // maps that back to 60, together with any slant the box gives.
        p1 = QPointF((g.x1 - b.X) / b.Width, (g.y1 - b.Y) / b.Height);
        p2 = QPointF((g.x2 - b.X) / b.Width, (g.y2 - b.Y) / b.Height);
        space = QTransform(b.Width, 0, 0, b.Height, b.X, b.Y);
    }
    // An axis of no length has no direction; SVG then paints the colour of the last stop.
    if (p1 == p2) {
        slot = QBrush(stops.last().second);
        return;
    }
    QLinearGradient lg(p1, p2);
    lg.setSpread(QGradient::PadSpread);
    lg.setStops(stops);
    QBrush brush(lg);
    // The gradient transform works in the units of the gradient: for bounding
    // boxes before the box is mapped onto the user space.
    const QTransform tr = toQTransform(g.gradientTransform) * space;
    if (!finiteTransform(tr))
        return;
    brush.setTransform(tr);
    slot = brush;
}

void TSVGGDIPCanvas::RadialGradientChanged(TSVGDrawType t)
{
    auto &slot = m_brush[t][ftRadialGradient];
    slot.reset();
    const TSVGGradientData &g = m_gradientData[t];
    if (g.GradientArray.empty())
        return;
    const QGradientStops stops = gradientStops(g.GradientArray);
    // Tested before the box is, so a gradient without a radius gives its last colour even on a box
    // without a width or height. Written as a negation, the test catches NaN too.
    if (!(g.r > 0.0001f)) {
        slot = QBrush(stops.last().second);
        return;
    }
    const TSingleBounds &b = g.UserBounds;
    QPointF c(g.cx, g.cy), f(g.fx, g.fy);
    qreal r = g.r;
    QTransform space;
    if (g.gradientUnits == svg_objectBoundingBox) {
        if (!(b.Width > 0) || !(b.Height > 0))
            return;
        // SVG measures a radius in a box against the diagonal divided by the square root of two.
        // For a box of 300 by 400 that is about 353.6, so a radius of 176.8 becomes 0.5, and the
        // space matrix then stretches the circle into an ellipse.
        const double d = std::sqrt((double(b.Width) * b.Width + double(b.Height) * b.Height) / 2);
        c = QPointF((g.cx - b.X) / b.Width, (g.cy - b.Y) / b.Height);
        f = QPointF((g.fx - b.X) / b.Width, (g.fy - b.Y) / b.Height);
        r = g.r / d;
        space = QTransform(b.Width, 0, 0, b.Height, b.X, b.Y);
    }
    QRadialGradient rg(c, r, f);
    rg.setSpread(QGradient::PadSpread);
    rg.setStops(stops);
    QBrush brush(rg);
    // The gradient transform works in the units of the gradient: for bounding
    // boxes before the box is mapped onto the user space.
    const QTransform tr = toQTransform(g.gradientTransform) * space;
    if (!finiteTransform(tr))
        return;
    brush.setTransform(tr);
    slot = brush;
}

void TSVGGDIPCanvas::PatternChanged(TSVGDrawType t)
{
    auto &slot = m_brush[t][ftPattern];
    slot.reset();
    const TSVGPatternData &p = m_patternData[t];
    if (!p.Bitmap || p.Bitmap->isNull())
        return;
    QBrush brush(*p.Bitmap);
    // Qt applies the left factor first: bitmap pixels are scaled by Factor, moved by Offset and
    // only then put through Matrix. With Factor 0.5 and an offset of 10, bitmap column 20 lands at
    // 20 before Matrix.
    const QTransform tr = QTransform::fromScale(p.Factor, p.Factor)
                          * QTransform::fromTranslate(p.Offset.X, p.Offset.Y) * toQTransform(p.Matrix);
    if (!finiteTransform(tr))
        return;
    if (!tr.isIdentity())
        brush.setTransform(tr);
    slot = brush;
}

void TSVGGDIPCanvas::SetStroke(const TSVGStrokeData &stroke)
{
    m_pen.reset();
    // The pen takes a copy of the stroke brush as it is now, so the stroke paint has to be set
    // before this call. With no pen, StrokePath returns without drawing.
    const std::optional<QBrush> &brush = Brush(dtStroke);
    // No paint, or no width: nothing is stroked.
    if (!brush || invisible(*brush) || !(stroke.Width > 0) || !std::isfinite(stroke.Width))
        return;
    QPen pen(*brush, stroke.Width);
    pen.setJoinStyle(PenJoinOf(stroke.LineJoin));
    // A limit below 1 is raised to 1, the least SVG allows. The SVG default of 4 becomes 2 for Qt.
    pen.setMiterLimit(std::max<qreal>(stroke.Miterlimit, 1) * kQtMiterScale);
    switch (stroke.LineCap) {
    case svg_butt: pen.setCapStyle(Qt::FlatCap); break;
    case svg_round: pen.setCapStyle(Qt::RoundCap); break;
    case svg_square: pen.setCapStyle(Qt::SquareCap); break;
    default: throw Exception(QStringLiteral("Unknown SVGLineCap"));
    }
    if (!stroke.Dash.Arr.empty()) {
        // Qt counts dashes and their offset in pen widths.
        QList<qreal> pattern;
        qreal total = 0;
        // Qt wants pairs of dash and gap. An odd count, or a value that is negative or not finite,
        // leaves the pen without a pattern and the line solid.
        bool valid = stroke.Dash.Arr.size() % 2 == 0;
        for (float v : stroke.Dash.Arr) {
            if (!(v >= 0) || !std::isfinite(v))
                valid = false;
            // With a width of 4, dashes of 8 and 4 become 2 and 1. The total below stays in user
            // units, because the offset is reduced in those.
            pattern << qreal(v) / stroke.Width;
            total += v;
        }
        // Dashes of no length show their caps: Qt draws them when they have
        // some length, taken from the gap after them and centred on their
        // place (so that one at the very end of the path is drawn too).
        qreal shift = 0;
        if (valid && stroke.LineCap != svg_butt)
            for (qsizetype i = 0; i + 1 < pattern.size(); i += 2)
                if (pattern[i] == 0 && pattern[i + 1] > kTinyDash) {
                    // What the dash gains its gap loses, so the pattern keeps its length and later
                    // dashes stay in place. Half the gain is added to the offset to centre the
                    // dash. Butt caps are left out because they would show nothing.
                    pattern[i] = kTinyDash;
                    pattern[i + 1] -= kTinyDash;
                    shift = kTinyDash / 2;
                }
        // Dashes that are all zero leave the line solid, and the offset is never reduced by a
        // total of zero, which would give NaN.
        if (valid && total > 0) {
            pen.setDashPattern(pattern);
            // The offset repeats with the pattern: a huge one had Qt walk it
            // off dash by dash.
            qreal offset = std::isfinite(stroke.Dash.Offset) ? std::fmod(qreal(stroke.Dash.Offset), total) : 0;
            // fmod keeps the sign of the offset: -3 in a pattern of 12 stays -3 and becomes 9, the
            // same place in the pattern.
            if (offset < 0)
                offset += total;
            pen.setDashOffset(offset / stroke.Width + shift);
        }
    }
    m_pen = pen;
}

// ---- painting --------------------------------------------------------------------------------

void TSVGGDIPCanvas::paintQt(const std::function<void(QPainter &)> &draw)
{
    QPainter &p = *m_painter;
    // Turning a path into a clip costs much more than comparing paths: runs
    // of elements under one clip keep it.
    if (m_clips != m_appliedClips) {
        // A clip can be narrowed but not widened again, so the painter goes back to the state it
        // came with, including a clip it may have had, and saves that anew for the next change.
        // Restoring also drops the settings and the transform, which are therefore set again.
        p.restore();
        p.save();
        setUpPainter();
        // The clips are in canvas units already, so they are set under the device transform alone,
        // before the user transform is added.
        p.setTransform(m_deviceTransform);
        for (const QPainterPath &c : m_clips)
            p.setClipPath(c, Qt::IntersectClip);
        m_appliedClips = m_clips;
    }
    // The left factor applies first: user units to canvas units, then to device pixels.
    p.setTransform(m_transform * m_deviceTransform);
    draw(p);
    // The draw callback may have lowered the opacity, and the painter is kept for the next
    // element.
    p.setOpacity(1);
}

// The clip box and the picture size are comparable with the bounds only while the canvas has no
// world transform; otherwise the bounds come back uncut. The result may be empty.
QRectF TSVGGDIPCanvas::visiblePart(QRectF bounds)
{
    Canvas &dc = DC();
    if (dc.HasClip() && dc.WorldTransform().isIdentity()) {
        const TRect cb = dc.ClipBox();
        bounds &= QRectF(cb.Left, cb.Top, cb.Width(), cb.Height());
    }
    if (auto *emf = dynamic_cast<EmfRecorderCanvas *>(&dc); emf && dc.WorldTransform().isIdentity())
        bounds &= QRectF(0, 0, emf->pictureWidth(), emf->pictureHeight());
    return bounds;
}

// Lets draw paint in canvas units on a transparent image and blends that image onto the canvas.
// Nothing happens when no part is visible, when the bounds are not finite or when the image cannot
// be allocated.
void TSVGGDIPCanvas::rasterize(const QRectF &logicalBounds, const std::function<void(QPainter &)> &draw)
{
    const QRectF bounds = visiblePart(logicalBounds);
    Canvas &dc = DC();
    if (bounds.isEmpty() || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return;
    const QRect dest = deviceRect(bounds);
    if (dest.isEmpty())
        return;
    const double r = std::min(1.0, double(RasterScale()));
    const double pixels = double(dest.width()) * dest.height() * r * r;
    // The root is there because the factor shortens both sides: four times too many pixels halve
    // the width and the height.
    const double s = r * (pixels > double(MaxRasterPixels) ? std::sqrt(double(MaxRasterPixels) / pixels) : 1.0);
    const int iw = std::max(1, int(std::ceil(dest.width() * s))), ih = std::max(1, int(std::ceil(dest.height() * s)));
    QImage img(iw, ih, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return;
    img.fill(0);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The scale comes from the rounded size and not from s, so that the image fills dest
        // exactly: 5 units at 0.5 make 3 pixels and a scale of 0.6. The translation, though called
        // second, acts on the coordinates first.
        p.scale(double(iw) / dest.width(), double(ih) / dest.height());
        p.translate(-dest.left(), -dest.top());
        draw(p);
    }
    dc.AlphaBlend(TRect(dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1), img, TRect(0, 0, iw, ih), 255,
                  true);
}

// Opaque colours reach the canvas as a path and stay sharp at any size; translucent colours,
// gradients and patterns go through rasterize. The area is mapped and clipped first, so both ways
// work in canvas units.
void TSVGGDIPCanvas::fillArea(const QPainterPath &userArea, const QBrush &brush)
{
    QPainterPath area = m_transform.map(userArea);
    if (m_clipArea)
        area = area.intersected(*m_clipArea);
    if (area.isEmpty())
        return;
    Canvas &dc = DC();
    if (brush.style() == Qt::SolidPattern) {
        const QColor c = brush.color();
        if (c.alpha() == 0)
            return;
        if (c.alpha() == 255) {
            // The canvas is shared with other code, so its pen, brush and fill mode are put back
            // after the path.
            const CanvasPen oldPen = dc.pen();
            const CanvasBrush oldBrush = dc.brush();
            const PolyFillMode oldMode = dc.GetPolyFillMode();
            CanvasPen pen;
            pen.style = PenStyle::Null;
            dc.setPen(pen);
            dc.setBrush(CanvasBrush{RGBColor(c.red(), c.green(), c.blue()), BrushStyle::Solid});
            // Taken from the area drawn and not from userArea: a path cut by the clip is a new
            // path with a rule of its own.
            dc.SetPolyFillMode(area.fillRule() == Qt::OddEvenFill ? PolyFillMode::Alternate : PolyFillMode::Winding);
            dc.DrawPath(area, false, true);
            dc.setPen(oldPen);
            dc.setBrush(oldBrush);
            dc.SetPolyFillMode(oldMode);
            return;
        }
    }
    // The brush lives in user units; the image is drawn in canvas units.
    QBrush mapped = brush;
    mapped.setTransform(brush.transform() * m_transform);
    rasterize(area.boundingRect(), [&](QPainter &p) { p.fillPath(area, mapped); });
}

void TSVGGDIPCanvas::FillPath(TSVGCanvasPath &path)
{
    const std::optional<QBrush> &brush = Brush(dtFill);
    const TSVGGDIGraphicsPath *p = gdiPath(path);
    if (!brush || !p || p->IsEmpty() || invisible(*brush))
        return;
    // A copy, because the fill rule set on it belongs to this call and not to the stored path.
    QPainterPath qp = p->ToQPainterPath();
    qp.setFillRule(path.FillRule() == svg_evenodd ? Qt::OddEvenFill : Qt::WindingFill);
    if (m_painter)
        paintQt([&](QPainter &painter) { painter.fillPath(qp, *brush); });
    else
        fillArea(qp, *brush);
}

void TSVGGDIPCanvas::StrokePath(TSVGCanvasPath &path)
{
    const TSVGGDIGraphicsPath *p = gdiPath(path);
    if (!m_pen || !p || p->IsEmpty())
        return;
    // Copied so that falling back to a solid line below affects this path only.
    QPen pen = *m_pen;
    // Points at the path's own geometry; a copy is made only when dots have to be added.
    const QPainterPath *geometry = &p->ToQPainterPath();
    // Qt drops figures of no length; round and square caps show them as a
    // dot or a square (along the x axis, having no direction).
    QPainterPath withDots;
    if (pen.capStyle() != Qt::FlatCap)
        if (const std::vector<QPointF> dots = p->ZeroLengthFigures(); !dots.empty()) {
            withDots = *geometry;
            // Measured in pen widths, so a dot looks the same at any width: a pen of 8 gets a line
            // of 1/128.
            const qreal tiny = pen.widthF() * kTinyDash;
            for (const QPointF &d : dots) {
                withDots.moveTo(d);
                withDots.lineTo(d.x() + tiny, d.y());
            }
            geometry = &withDots;
        }
    const QPainterPath &qp = *geometry;
    // Dashes far too fine for the path would take forever: draw it whole.
    if (pen.style() == Qt::CustomDashLine) {
        qreal patternLength = 0;
        // The pen holds its pattern in pen widths; multiplying gives user units, the same as the
        // polygon's.
        for (qreal v : pen.dashPattern())
            patternLength += v * pen.widthF();
        // The control polygon bounds the path's length from above and costs
        // nothing; QPainterPath::length() subdivides without end on huge curves.
        qreal polygonLength = 0;
        for (int i = 1; i < qp.elementCount(); ++i) {
            const QPainterPath::Element a = qp.elementAt(i - 1), b = qp.elementAt(i);
            polygonLength += std::hypot(b.x - a.x, b.y - a.y);
        }
        // A pattern of 0.01 on a polygon of 2000 would repeat 200000 times and is drawn solid. The
        // negated test also catches NaN from a division of zero by zero.
        if (!(polygonLength / patternLength <= 100000))
            pen.setStyle(Qt::SolidLine);
    }
    if (m_painter) {
        paintQt([&](QPainter &painter) { painter.strokePath(qp, pen); });
        return;
    }
    QPainterPathStroker stroker(pen);
    QPainterPath outline = stroker.createStroke(qp);
    // The outline of a stroke overlaps itself at joins and crossings; with the odd-even rule those
    // places would become holes.
    outline.setFillRule(Qt::WindingFill);
    fillArea(outline, pen.brush());
}

void TSVGGDIPCanvas::DrawImage(const TSVGCanvasImage &image, const TSingleBounds &rect, float fillOpacity)
{
    if (!(fillOpacity > 0) || !(rect.Width > 0) || !(rect.Height > 0))
        return;
    const QRectF target(rect.X, rect.Y, rect.Width, rect.Height);
    // Owns the pixels rendered below until the end of the call, since pixels merely points to
    // them.
    QImage drawing;
    const QImage *pixels = nullptr;
    if (const auto *img = dynamic_cast<const TSVGGDIPImage *>(&image)) {
        pixels = &img->Image();
    } else if (const auto *doc = dynamic_cast<const TSVGDocumentImage *>(&image)) {
        // A drawing is drawn with as many pixels as it covers where it lands.
        const double r = std::min(1.0, double(RasterScale()));
        // Without a painter, rasterize will draw at this reduced scale, so more pixels would be
        // lost again.
        const QTransform toDevice = m_painter ? m_transform * m_deviceTransform : m_transform * QTransform::fromScale(r, r);
        const QRectF area = toDevice.mapRect(target);
        double w = std::ceil(area.width()), h = std::ceil(area.height());
        if (!(w >= 1) || !(h >= 1))
            return;
        if (w * h > double(MaxRasterPixels)) {
            const double k = std::sqrt(double(MaxRasterPixels) / (w * h));
            // Rounded down to stay within the limit, yet at least 1, as a very thin drawing could
            // otherwise lose a side.
            w = std::max(1.0, std::floor(w * k));
            h = std::max(1.0, std::floor(h * k));
        }
        drawing = doc->Render(int(w), int(h));
        pixels = &drawing;
    }
    if (!pixels || pixels->isNull())
        return;
    const qreal opacity = std::min(1.0f, fillOpacity);
    // Works in user units and serves both ways; each sets up the transform before calling it.
    auto draw = [&](QPainter &p) {
        p.setOpacity(opacity);
        p.drawImage(target, *pixels);
    };
    if (m_painter) {
        paintQt(draw);
        return;
    }
    QPainterPath area;
    area.addRect(target);
    // Mapped as a path and not as a rectangle, because the transform may turn or slant the image.
    area = m_transform.map(area);
    if (m_clipArea)
        area = area.intersected(*m_clipArea);
    if (area.isEmpty())
        return;
    rasterize(area.boundingRect(), [&](QPainter &p) {
        // The area is in canvas units, so it is set as the clip before the user transform is
        // combined with the painter's own mapping to image pixels.
        p.setClipPath(area, Qt::IntersectClip);
        p.setTransform(m_transform, true);
        draw(p);
    });
}

// ---- layers ---------------------------------------------------------------------------------

namespace {

// The pixels of a layer, made before the canvas that paints on them.
struct LayerPixels {
    // Declared before dc, so it is destroyed after the canvas that paints on it.
    QImage image;
    std::unique_ptr<QPainterCanvas> dc;
    LayerPixels(const QSize &size, const QTransform &toPixels)
        : image(size, QImage::Format_ARGB32_Premultiplied)
    {
        // A new QImage has undefined pixels; a layer has to start transparent.
        image.fill(0);
        dc = std::make_unique<QPainterCanvas>(image);
        // Set here because the TSVGGDIPCanvas constructor, which runs later, takes the painter's
        // transform as its device transform.
        dc->painter().setTransform(toPixels);
    }
};

// The order of the bases matters: LayerPixels comes first, so dc exists when TSVGGDIPCanvas is
// built on it, and the canvas restores the painter before dc is destroyed.
class LayerCanvas : private LayerPixels, public TSVGGDIPCanvas {
public:
    // Target: where the pixels go, in device pixels of the painter or in
    // units of a canvas without one.
    LayerCanvas(const QSize &size, const QTransform &toPixels, const QRect &target)
        : LayerPixels(size, toPixels), TSVGGDIPCanvas(*dc), m_target(target)
    {
    }
    const QImage &Pixels() const { return image; }
    const QRect &Target() const { return m_target; }

private:
    QRect m_target;
};

} // namespace

// The area is in canvas units; the current user transform is not applied to it. Null means there
// is nothing to paint on: an empty or non-finite area, no visible part or no memory for the
// pixels. Clips and transform of this canvas are not handed to the layer.
std::unique_ptr<TSVGCanvas> TSVGGDIPCanvas::BeginLayer(const TSingleBounds &area)
{
    const QRectF logical(area.X, area.Y, area.Width, area.Height);
    if (!(logical.width() > 0) || !(logical.height() > 0) || !std::isfinite(logical.width())
        || !std::isfinite(logical.height()))
        return nullptr;
    QRect target;
    double scale = 1;
    if (m_painter) {
        const QPaintDevice *device = m_painter->device();
        const QRectF onDevice = m_deviceTransform.mapRect(logical);
        // Device pixels outside the paint device are never kept.
        target = deviceRect(onDevice) & QRect(0, 0, device->width(), device->height());
        // As many pixels as the device has there.
        scale = std::max(1.0, device->devicePixelRatioF());
    } else {
        QRectF bounds = logical;
        Canvas &dc = DC();
        if (dc.HasClip() && dc.WorldTransform().isIdentity()) {
            const TRect cb = dc.ClipBox();
            bounds &= QRectF(cb.Left, cb.Top, cb.Width(), cb.Height());
        }
        // A layer reaching far past the recorded picture keeps only the part
        // that shows; one that overlaps its edges keeps its own pixel grid.
        const QRectF shown = visiblePart(logical);
        const double area = bounds.width() * bounds.height();
        const double shownArea = shown.isEmpty() ? 0 : shown.width() * shown.height();
        // Bounds of 1000 by 1000 with 100 by 100 shown are cut to the shown part; 300 by 100 with
        // the same part shown is within the factor of 4 and stays whole. With nothing shown the
        // target is empty and no layer is made.
        target = deviceRect(area > kFarPastThePicture * shownArea ? shown : bounds);
        scale = std::min(1.0, double(RasterScale()));
    }
    if (target.isEmpty())
        return nullptr;
    // Huge layers are kept with fewer pixels.
    const double pixels = double(target.width()) * target.height() * scale * scale;
    // Both sides shrink by the same factor, so four times the limit halves each of them.
    if (pixels > double(MaxLayerPixels))
        scale *= std::sqrt(double(MaxLayerPixels) / pixels);
    const QSize size(std::max(1, int(std::ceil(target.width() * scale))),
                     std::max(1, int(std::ceil(target.height() * scale))));
    // Read from left to right: canvas units go to device units, the target's corner moves to zero,
    // and the target is fitted to the rounded pixel size.
    const QTransform toPixels = (m_painter ? m_deviceTransform : QTransform())
                                * QTransform::fromTranslate(-target.left(), -target.top())
                                * QTransform::fromScale(double(size.width()) / target.width(),
                                                        double(size.height()) / target.height());
    auto layer = std::make_unique<LayerCanvas>(size, toPixels, target);
    if (layer->Pixels().isNull())
        return nullptr;
    // Drawings and nested layers inside the layer then choose their resolution as they would here.
    layer->SetRasterScale(RasterScale());
    return layer;
}

void TSVGGDIPCanvas::EndLayer(std::unique_ptr<TSVGCanvas> layer, float opacity)
{
    auto *l = dynamic_cast<LayerCanvas *>(layer.get());
    // A layer of another class, or one with no opacity, is dropped unpainted.
    if (!l || !(opacity > 0))
        return;
    // Copied out because resetting the layer destroys the object l points to. The pixels are
    // shared and not duplicated.
    const QImage pixels = l->Pixels();
    const QRect target = l->Target();
    layer.reset(); // its painter ends
    if (m_painter) {
        // The image lies in device pixels, so neither clips nor user transform may act on it. Both
        // stay reset afterwards: the caller has to set them again before painting on.
        ResetClip();
        ResetTransform();
        paintQt([&](QPainter &p) {
            // paintQt has just set the device transform, which the layer's pixels already include.
            p.resetTransform();
            p.setOpacity(std::min(1.0f, opacity));
            p.drawImage(QRectF(target), pixels);
        });
        return;
    }
    // Clips and transform stay as they are here, because the blend goes straight to the canvas.
    // The inclusive corners of the target get their one back, and an opacity of 0.5 is passed as
    // 128.
    DC().AlphaBlend(TRect(target.left(), target.top(), target.right() + 1, target.bottom() + 1), pixels,
                    TRect(0, 0, pixels.width(), pixels.height()), int(std::nearbyint(std::clamp(opacity, 0.0f, 1.0f) * 255)),
                    true);
}
