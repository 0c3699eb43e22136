/*
 * Builds a drawing path as one flat list of typed points and answers questions about it: bounds,
 * zero-length figures, flattened lines and an equivalent Qt path. The Add methods append to
 * m_points, where a curve takes three successive ptBezier entries and starts from the entry before
 * them, and ptClose is a flag on a figure's last point. m_figureOpen tells joinTo whether the next
 * segment continues the last figure or begins a new one. ToQPainterPath builds the Qt path on
 * demand and keeps it in m_qpath, so code that edits points has to call changed() afterwards.
 */
#include "svg/vdSVGGDIPPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// For a radius of 100 the control points lie about 55.23 along the tangents from the ends of each
// quarter arc.
constexpr float kCircleK = 0.5522847498f; // 4/3 (sqrt 2 - 1)

bool finite(float v) { return std::isfinite(v); }

} // namespace

// The cached Qt path is not copied; the clone builds its own when first asked.
std::unique_ptr<TSVGCanvasPath> TSVGGDIGraphicsPath::Clone() const
{
    auto c = std::make_unique<TSVGGDIGraphicsPath>();
    c->SetMatrix(Matrix());
    c->m_points = m_points;
    c->m_figureOpen = m_figureOpen;
    return c;
}

// Moving the control points is enough for curves: an affine map carries a Bezier curve to the
// curve of its mapped points, so the types stay as they are.
void TSVGGDIGraphicsPath::Transform(const TSVGTransform &m)
{
    for (PathPoint &p : m_points) {
        const TSinglePoint q = TransformPoint(m, {p.X, p.Y});
        p.X = q.X;
        p.Y = q.Y;
    }
    changed();
}

namespace {

// Widens [lo, hi] by the extremes of one coordinate of a cubic curve.
void curveExtremes(double p0, double p1, double p2, double p3, double &lo, double &hi)
{
    // The derivative's roots: a t^2 + b t + c = 0.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    // Only roots strictly inside the curve count; the ends are left to the caller. For 0, 100,
    // 100, 0 the values are a = 0, b = -200, c = 100, so the root is t = 0.5 and v is 75, not the
    // 100 of the control points.
    auto at = [&](double t) {
        if (t > 0 && t < 1) {
            const double u = 1 - t;
            const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    // With a near 0 the derivative is a straight line with one root at most, and the quadratic
    // formula below would divide by almost nothing.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12)
            at(-c / b);
        return;
    }
    // Without real roots the coordinate runs one way along the curve, so its ends already bound
    // it.
    const double d = b * b - 4 * a * c;
    if (d < 0)
        return;
    const double r = std::sqrt(d);
    at((-b + r) / (2 * a));
    at((-b - r) / (2 * a));
}

} // namespace

TSingleBounds TSVGGDIGraphicsPath::Bounds() const
{
    if (m_points.empty())
        return {};
    // The points and, for curves, the extremes between them: no Qt path is
    // made for it. Points that are not finite are left out, as Qt leaves
    // them out of the drawn path.
    auto finitePoint = [](const PathPoint &p) { return finite(p.X) && finite(p.Y); };
    // The limits start inverted, so the first finite point sets all four; if they are still
    // inverted at the end, there was none.
    double l = MaxSingle, r = -MaxSingle, t = MaxSingle, b = -MaxSingle;
    auto take = [&](double x, double y) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    };
    for (size_t i = 0; i < m_points.size(); ++i) {
        const PathPoint &p = m_points[i];
        // A curve is read as three entries, with the entry before them as its start. Its control
        // points are not taken themselves, since they can lie outside the drawn curve.
        if ((p.Type & ~ptClose) == ptBezier && i > 0 && i + 2 < m_points.size()) {
            const PathPoint &s = m_points[i - 1], &c2 = m_points[i + 1], &e = m_points[i + 2];
            if (finitePoint(s) && finitePoint(p) && finitePoint(c2) && finitePoint(e)) {
                curveExtremes(s.X, p.X, c2.X, e.X, l, r);
                curveExtremes(s.Y, p.Y, c2.Y, e.Y, t, b);
                take(e.X, e.Y);
            }
            i += 2;
            continue;
        }
        if (finitePoint(p))
            take(p.X, p.Y);
    }
    if (l > r || t > b)
        return {};
    // The difference of two floats can exceed the float range: edges at -3e38 and 3e38 are 6e38
    // apart, which is capped at MaxSingle.
    return {float(l), float(t), float(std::min(r - l, double(MaxSingle))), float(std::min(b - t, double(MaxSingle)))};
}

// An exact repeat of the last point adds nothing, so the lines (0,0)-(10,0) and (10,0)-(10,5)
// store three points and not four. The callers call changed().
void TSVGGDIGraphicsPath::joinTo(float x, float y)
{
    if (m_figureOpen) {
        // An open figure implies at least one point, so back() is valid; code that empties
        // m_points must clear m_figureOpen too, as Unite does.
        const PathPoint &last = m_points.back();
        if (last.X != x || last.Y != y)
            m_points.push_back({x, y, ptLine});
    } else {
        m_points.push_back({x, y, ptStart});
        m_figureOpen = true;
    }
}

// The curve starts at whatever entry is last, so the figure's start must be stored before this
// call.
void TSVGGDIGraphicsPath::addBezierPoints(float x2, float y2, float x3, float y3, float x4, float y4)
{
    m_points.push_back({x2, y2, ptBezier});
    m_points.push_back({x3, y3, ptBezier});
    m_points.push_back({x4, y4, ptBezier});
}

void TSVGGDIGraphicsPath::AddArc(float x, float y, float width, float height, float startAngle, float sweepAngle)
{
    // The negated comparisons also turn away a width or height that is NaN.
    if (!(width > 0) || !(height > 0) || !finite(x) || !finite(y) || !finite(startAngle) || !finite(sweepAngle))
        return;
    const double rx = width / 2.0, ry = height / 2.0, cx = x + rx, cy = y + ry;
    const double sweep = std::clamp(double(sweepAngle), -360.0, 360.0);
    // Angles are the true directions of the points; the curves run on the
    // ellipse's parameter.
    auto param = [&](double deg) {
        const double a = deg * std::numbers::pi / 180;
        // For rx = 100, ry = 50 and a direction of 45 degrees this is atan2(2, 1), about 63.4
        // degrees, and the ellipse's point there, (44.7, 44.7), does lie at 45 degrees.
        const double t = std::atan2(rx * std::sin(a), ry * std::cos(a));
        // The parameter lies in the angle's quadrant: keep its whole turns.
        return t + 2 * std::numbers::pi * std::nearbyint((a - t) / (2 * std::numbers::pi));
    };
    // For start 90 and sweep 180 the parameters are 90 and 270 degrees; atan2 alone would give 90
    // and -90 and turn the arc the other way.
    const double t0 = param(startAngle);
    double t1 = param(double(startAngle) + sweep);
    if (std::fabs(sweep) >= 360)
        t1 = t0 + (sweep > 0 ? 2 : -2) * std::numbers::pi;
    const double total = t1 - t0;
    // Each curve covers a quarter turn at most: a half turn takes 2, a 200 degree arc of a circle
    // 3. The small subtraction keeps rounding from adding a curve to exact quarters. A sweep of 0
    // still makes one curve, with all its points equal.
    const int n = std::max(1, int(std::ceil(std::fabs(total) / (std::numbers::pi / 2) - 1e-9)));
    const double d = total / n;
    // The length of the control arms for a piece of angle d; for a quarter turn it equals
    // kCircleK. A negative sweep makes k negative, which points the arms the other way.
    const double k = 4.0 / 3.0 * std::tan(d / 4);
    auto pt = [&](double t) { return QPointF(cx + rx * std::cos(t), cy + ry * std::sin(t)); };
    double t = t0;
    const QPointF s = pt(t);
    // In an open figure this draws a line from the last point to the arc's start.
    joinTo(float(s.x()), float(s.y()));
    for (int i = 0; i < n; ++i) {
        const double te = t + d;
        const QPointF p0 = pt(t), p3 = pt(te);
        const QPointF p1(p0.x() - k * rx * std::sin(t), p0.y() + k * ry * std::cos(t));
        const QPointF p2(p3.x() + k * rx * std::sin(te), p3.y() - k * ry * std::cos(te));
        addBezierPoints(float(p1.x()), float(p1.y()), float(p2.x()), float(p2.y()), float(p3.x()), float(p3.y()));
        t = te;
    }
    changed();
}

void TSVGGDIGraphicsPath::AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    joinTo(x1, y1);
    addBezierPoints(x2, y2, x3, y3, x4, y4);
    changed();
}

// Four quarter curves run from the rightmost point towards larger y, 13 points in all. The figure
// brings its own ptStart, so a figure that was open before stays unclosed, and the next segment
// begins a new one.
void TSVGGDIGraphicsPath::addEllipseFigure(float cx, float cy, float rx, float ry)
{
    const float kx = rx * kCircleK, ky = ry * kCircleK;
    m_points.push_back({cx + rx, cy, ptStart});
    addBezierPoints(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    addBezierPoints(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    addBezierPoints(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    addBezierPoints(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    m_points.back().Type |= ptClose;
    m_figureOpen = false;
    changed();
}

void TSVGGDIGraphicsPath::AddCircle(float cx, float cy, float r) { addEllipseFigure(cx, cy, r, r); }

void TSVGGDIGraphicsPath::AddEllipse(float cx, float cy, float rx, float ry) { addEllipseFigure(cx, cy, rx, ry); }

void TSVGGDIGraphicsPath::AddLine(float x1, float y1, float x2, float y2)
{
    joinTo(x1, y1);
    // The end is stored even when it equals the start, which lets ZeroLengthFigures find a line
    // without length.
    m_points.push_back({x2, y2, ptLine});
    changed();
}

// The points are copied as stored, without either path's matrix; a path of another class or an
// empty one is ignored.
void TSVGGDIGraphicsPath::AddPath(const TSVGCanvasPath &adding, bool connect)
{
    const auto *other = dynamic_cast<const TSVGGDIGraphicsPath *>(&adding);
    if (!other || other->m_points.empty())
        return;
    const size_t first = m_points.size();
    m_points.insert(m_points.end(), other->m_points.begin(), other->m_points.end());
    // Turning the added start into a line joins its first figure to the open one; the figures
    // after it keep their starts.
    if (connect && m_figureOpen)
        m_points[first].Type = ptLine;
    // The last figure is now the added one, so its state decides whether later segments continue
    // it.
    m_figureOpen = other->m_figureOpen;
    changed();
}

void TSVGGDIGraphicsPath::AddRectangle(float x, float y, float width, float height, float rx, float ry)
{
    if (!(width > 0) || !(height > 0))
        return;
    // One radius near 0 is enough to make all corners square.
    if (SameSingle(rx, 0, 0.0001f) || SameSingle(ry, 0, 0.0001f)) {
        m_points.push_back({x, y, ptStart});
        m_points.push_back({x + width, y, ptLine});
        m_points.push_back({x + width, y + height, ptLine});
        m_points.push_back({x, y + height, uint8_t(ptLine | ptClose)});
        m_figureOpen = false;
        changed();
        return;
    }
    // The corners are quarter arcs of the inscribed ellipses, clockwise on
    // screen from 270, 0, 90 and 180 degrees: their curves need no angles.
    const float kx = rx * kCircleK, ky = ry * kCircleK;
    const float r = x + width, b = y + height;
    StartFigure();
    // The radii are used as given: the edges run forward only while rx is at most half the width
    // and ry half the height.
    AddLine(x + rx, y, r - rx, y);
    // For a 100 by 50 rectangle at the origin with radii of 10, this corner goes from (90, 0) by
    // (95.52, 0) and (100, 4.48) to (100, 10).
    addBezierPoints(r - rx + kx, y, r, y + ry - ky, r, y + ry);
    m_points.push_back({r, b - ry, ptLine});
    addBezierPoints(r, b - ry + ky, r - rx + kx, b, r - rx, b);
    m_points.push_back({x + rx, b, ptLine});
    addBezierPoints(x + rx - kx, b, x, b - ry + ky, x, b - ry);
    m_points.push_back({x, y + ry, ptLine});
    addBezierPoints(x, y + ry - ky, x + rx - kx, y, x + rx, y);
    CloseFigure();
}

void TSVGGDIGraphicsPath::AddOutline(const QPainterPath &outline)
{
    if (outline.isEmpty())
        return;
    StartFigure();
    size_t figureStart = 0;
    // A figure that ends with a line back to its start is closed by a mark.
    auto close = [&] {
        if (!m_figureOpen)
            return;
        const PathPoint &s = m_points[figureStart];
        // A square given as a start and four lines keeps four points, the last one marked closed.
        // A figure of two points keeps both, so a line without length is not reduced to a lone
        // start.
        if (m_points.size() > figureStart + 2 && m_points.back().Type == ptLine && m_points.back().X == s.X
            && m_points.back().Y == s.Y)
            m_points.pop_back();
        CloseFigure();
    };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo() || (e.isLineTo() && !m_figureOpen)) {
            close();
            figureStart = m_points.size();
            m_points.push_back({float(e.x), float(e.y), ptStart});
            m_figureOpen = true;
        } else if (e.isLineTo()) {
            m_points.push_back({float(e.x), float(e.y), ptLine});
        } else if (e.isCurveTo() && i + 2 < outline.elementCount() && m_figureOpen) {
            // Qt keeps a curve as three elements: the first control point, then the second one and
            // the end as data.
            const QPainterPath::Element c2 = outline.elementAt(i + 1), end = outline.elementAt(i + 2);
            addBezierPoints(float(e.x), float(e.y), float(c2.x), float(c2.y), float(end.x), float(end.y));
            i += 2;
        }
    }
    close();
    changed();
}

// Without an open figure no mark is set, so a second call in a row leaves the points alone.
void TSVGGDIGraphicsPath::CloseFigure()
{
    if (m_figureOpen && !m_points.empty())
        m_points.back().Type |= ptClose;
    m_figureOpen = false;
    changed();
}

// Ends the figure without closing it; no point changes, so the cached Qt path stays valid.
void TSVGGDIGraphicsPath::StartFigure() { m_figureOpen = false; }

void TSVGGDIGraphicsPath::Unite(const TSVGCanvasPath &adding)
{
    const auto *other = dynamic_cast<const TSVGGDIGraphicsPath *>(&adding);
    if (!other || other->m_points.empty())
        return;
    // The rule is set on a copy, because the cached path is kept with winding fill.
    auto withRule = [](const TSVGGDIGraphicsPath &p) {
        QPainterPath q = p.ToQPainterPath();
        q.setFillRule(p.FillRule() == svg_evenodd ? Qt::OddEvenFill : Qt::WindingFill);
        return q;
    };
    // The union must be complete before m_points is cleared, as both operands are read from their
    // points.
    const QPainterPath area = withRule(*this).united(withRule(*other));
    m_points.clear();
    m_figureOpen = false;
    // Needed here because AddOutline returns at once for an empty area and would leave the old
    // cached path in place.
    changed();
    AddOutline(area);
    // The points come from the united area, so they have to be filled by its rule.
    SetFillRule(area.fillRule() == Qt::OddEvenFill ? svg_evenodd : svg_nonzero);
}

// The count comes first, then each point in parentheses; control points are listed like the others
// and the types are left out.
QString TSVGGDIGraphicsPath::Log() const
{
    // One Latin-1 buffer: glyph outlines have thousands of points, and a
    // string per number made listing them slower than drawing them.
    QByteArray s = QByteArray::number(qulonglong(m_points.size())) + ": ";
    s.reserve(s.size() + qsizetype(m_points.size()) * 16);
    for (const PathPoint &p : m_points) {
        s += '(';
        AppendSVGLogNumber(s, p.X);
        s += ' ';
        AppendSVGLogNumber(s, p.Y);
        s += ") ";
    }
    return QString::fromLatin1(s);
}

// The returned reference leads into the cache, so it must not be used after the path changes.
const QPainterPath &TSVGGDIGraphicsPath::ToQPainterPath() const
{
    if (m_qpath)
        return *m_qpath;
    QPainterPath q;
    q.setFillRule(Qt::WindingFill);
    for (size_t i = 0; i < m_points.size(); ++i) {
        const PathPoint &p = m_points[i];
        switch (p.Type & ~ptClose) {
        case ptStart: q.moveTo(p.X, p.Y); break;
        case ptLine: q.lineTo(p.X, p.Y); break;
        default:
            // A curve with fewer than three entries left is dropped.
            if (i + 2 < m_points.size()) {
                const PathPoint &c2 = m_points[i + 1], &e = m_points[i + 2];
                q.cubicTo(p.X, p.Y, c2.X, c2.Y, e.X, e.Y);
                i += 2;
                // A curve carries its close mark on the end point, not on p, so it is tested
                // before the loop goes on.
                if (e.Type & ptClose)
                    q.closeSubpath();
                continue;
            }
            break;
        }
        if (p.Type & ptClose)
            q.closeSubpath();
    }
    m_qpath = std::move(q);
    return *m_qpath;
}

std::vector<QPointF> TSVGGDIGraphicsPath::ZeroLengthFigures() const
{
    std::vector<QPointF> out;
    size_t i = 0;
    while (i < m_points.size()) {
        const PathPoint &first = m_points[i];
        size_t j = i + 1;
        bool same = true;
        // Runs to the next start; a single differing point, even a control point, gives the figure
        // a length.
        for (; j < m_points.size() && (m_points[j].Type & ~ptClose) != ptStart; ++j)
            same = same && m_points[j].X == first.X && m_points[j].Y == first.Y;
        if (same && j > i + 1)
            out.emplace_back(first.X, first.Y);
        i = j;
    }
    return out;
}

std::vector<QPointF> TSVGGDIGraphicsPath::Flattened(float flatness) const
{
    const double tol = std::max(0.001, double(flatness));
    std::vector<QPointF> out;
    out.reserve(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        const PathPoint &p = m_points[i];
        // Starts and line ends pass through unchanged, as do the points of a curve that lacks a
        // start or an end.
        if ((p.Type & ~ptClose) != ptBezier || out.empty() || i + 2 >= m_points.size()) {
            out.emplace_back(p.X, p.Y);
            continue;
        }
        const QPointF p0 = out.back(), p1(p.X, p.Y), p2(m_points[i + 1].X, m_points[i + 1].Y),
                      p3(m_points[i + 2].X, m_points[i + 2].Y);
        // Segments enough for the curve to stay within the flatness.
        const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
        // The deviation of n equal steps is at most 0.75 * l / n^2, hence the root below. For
        // (0,0), (0,100), (100,100), (100,0) l is 141.4, and a flatness of 0.25 gives 21 segments.
        const double l = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
        const double est = std::ceil(std::sqrt(0.75 * l / tol));
        // Values that are not finite cannot be converted to int and give one segment; the upper
        // limit bounds the output for huge curves.
        const int n = std::clamp(std::isfinite(est) ? int(est) : 1, 1, 1000);
        // Starts at 1 because the curve's start is already in the list.
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n, u = 1 - t;
            out.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
        i += 2;
    }
    return out;
}
