/*
 * Keeps, draws and compares the border of a rectangle: up to four side lines and an optional drop
 * shadow. The frame holds frame-wide colour, style and width, and a line object is made only when
 * line() is asked for it; until then the side has the frame-wide values. Frame-wide setters
 * overwrite the lines already made, so they must run before a single line is changed. Draw paints
 * the shadow, then passes each enabled side to drawSide, while Diff writes what differs from a
 * template frame.
 */
#include "report/vdxClass_frame.h"
#include "report/vdxClass_fill.h"

#include "core/vdFormatSettings.h"
#include "core/vdXML.h"
#include "core/vdVariant.h"
#include "platform/Canvas.h"
#include "report/vdxDiffText.h"

#include <cmath>
#include <cstdlib>

namespace {




} // namespace

// Builds the stroke from w parallel lines one pixel wide, so the pen's style applies to each of
// them. The caller's pen width is put back at the end, but the pen position is left where the last
// line ended.
void vdxDrawWideStroke(Canvas &canvas, int x1, int y1, int x2, int y2, int w)
{
    if (w <= 0)
        w = 1;
    // A stroke wider than any device is as good as one this wide.
    w = std::min(w, 8192);
    const int oldWidth = canvas.pen().width;
    canvas.pen().width = 1;
    const bool vertical = std::abs(x2 - x1) > std::abs(y2 - y1);
    // The offsets give exactly w lines: w = 5 runs from -2 to 2, w = 4 from -2 to 1, and w = 1
    // draws just 0.
    const int from = -(w / 2);
    const int to = w / 2 - (w % 2 == 0 ? 1 : 0);
    for (int d = from; d <= to; ++d) {
        if (vertical) {
            canvas.MoveTo(x1, y1 + d);
            canvas.LineTo(x2, y2 + d);
        } else {
            canvas.MoveTo(x1 + d, y1);
            canvas.LineTo(x2 + d, y2);
        }
    }
    canvas.pen().width = oldWidth;
}

// ---- line --------------------------------------------------------------------

void TvdxFrameLine::Assign(const TvdPersistent *source)
{
    if (auto *s = qobject_cast<const TvdxFrameLine *>(source)) {
        m_color = s->m_color;
        m_style = s->m_style;
        m_width = s->m_width;
    }
}

bool TvdxFrameLine::IsPropertyStored(const char *propName) const
{
    // A line without a frame has nothing to fall back on, so its properties are all written; with
    // a frame, only colour, style or width that departs from the frame's.
    if (!m_frame)
        return true;
    // A frame's four lines are written with every framed object.
    switch (propName[0]) {
    case 'C':
        if (qstrcmp(propName, "Color") == 0)
            return m_color != m_frame->Color();
        break;
    case 'S':
        if (qstrcmp(propName, "Style") == 0)
            return m_style != m_frame->Style();
        break;
    case 'W':
        if (qstrcmp(propName, "Width") == 0)
            return m_width != m_frame->Width();
        break;
    default:
        break;
    }
    return TvdPersistent::IsPropertyStored(propName);
}

// ---- frame -------------------------------------------------------------------

TvdxFrame::TvdxFrame() = default;

// Makes the side's line on first use, starting from the frame-wide values so that making it
// changes nothing visible. The frame owns the result; a later Assign may delete it, so the pointer
// must not be kept across one. Index order is left, top, right, bottom.
TvdxFrameLine *TvdxFrame::line(int i) const
{
    if (!m_lines[i]) {
        auto *l = new TvdxFrameLine(const_cast<TvdxFrame *>(this));
        l->SetColor(m_color);
        l->SetStyle(m_style);
        l->SetWidth(m_width);
        m_lines[i] = l;
    }
    return m_lines[i];
}

// Gives a side's line for reading without making one in this frame. The result is null when the
// line is unmade and the frame-wide values are no longer those of a new frame.
const TvdPersistent *TvdxFrame::PeekPart(const char *propName) const
{
    static constexpr const char *names[4] = {"LeftLine", "TopLine", "RightLine", "BottomLine"};
    // The first letter tells the four apart.
    const int i = propName[0] == 'L' ? 0 : propName[0] == 'T' ? 1 : propName[0] == 'R' ? 2 : propName[0] == 'B' ? 3 : -1;
    if (i >= 0 && qstrcmp(propName, names[i]) == 0) {
        if (m_lines[i])
            return m_lines[i];
        // A line made now would take the frame-wide values: while they are a
        // new frame's, it reads as the line of the shared new frame.
        const TvdxFrame *fresh = vdDefaultPart<TvdxFrame>();
        if (m_color != fresh->m_color || m_style != fresh->m_style || m_width != fresh->m_width)
            return nullptr;
        // Made once and shared by all frames that reach this point, so it must stay unchanged.
        static const TvdxFrameLine *const line = [fresh] {
            const auto *made = new TvdxFrameLine(const_cast<TvdxFrame *>(fresh));
            vdRegisterDefaultPart(made);
            return made;
        }();
        return line;
    }
    return TvdPersistent::PeekPart(propName);
}

TvdxFrame::~TvdxFrame()
{
    for (auto *l : m_lines)
        delete l;
}

// Overwrites the colour of lines that had their own. Unmade lines need no update, since line()
// reads m_color when it makes them.
void TvdxFrame::SetColor(int v)
{
    m_color = v;
    for (auto *l : m_lines)
        if (l)
            l->SetColor(v);
}

void TvdxFrame::SetStyle(TvdxFrameStyle v)
{
    m_style = v;
    for (auto *l : m_lines)
        if (l)
            l->SetStyle(v);
}

void TvdxFrame::SetWidth(double v)
{
    m_width = v;
    for (auto *l : m_lines)
        if (l)
            l->SetWidth(v);
}

void TvdxFrame::Assign(const TvdPersistent *source)
{
    auto *s = qobject_cast<const TvdxFrame *>(source);
    if (!s)
        return;
    // The frame-wide fields are set directly, before the lines: going through the setters would
    // gain nothing, and line(i) below needs the new values. The line's own Assign leaves its
    // m_frame alone, so a copied line still belongs to this frame.
    m_color = s->m_color;
    m_dropShadow = s->m_dropShadow;
    m_shadowWidth = s->m_shadowWidth;
    m_shadowColor = s->m_shadowColor;
    m_style = s->m_style;
    m_typ = s->m_typ;
    m_width = s->m_width;
    for (int i = 0; i < 4; ++i) {
        if (s->m_lines[i]) {
            line(i)->Assign(s->m_lines[i]);
        } else if (m_lines[i]) {
            // The source's line has its frame-wide values.
            delete m_lines[i];
            m_lines[i] = nullptr;
        }
    }
}

bool TvdxFrame::IsPropertyStored(const char *propName) const
{
    // A shadow width of 4 and a width of 1 go unwritten, so a reader has to start from these same
    // values.
    switch (propName[0]) {
    case 'S':
        if (qstrcmp(propName, "ShadowWidth") == 0)
            return m_shadowWidth != 4;
        break;
    case 'W':
        if (qstrcmp(propName, "Width") == 0)
            return m_width != 1;
        break;
    default:
        break;
    }
    return TvdPersistent::IsPropertyStored(propName);
}

void TvdxFrame::Draw(Canvas &canvas, int fx, int fy, int fx1, int fy1, double scaleX, double scaleY)
{
    if (m_dropShadow) {
        canvas.setPen(CanvasPen{});
        canvas.pen().color = m_shadowColor;
        const int c = vdxRoundPx(m_shadowWidth * scaleX);
        // With c = 4 the stroke is centred on fx1 + 2 and covers fx1 to fx1 + 3, just outside the
        // right edge. The bottom stroke runs on to fx1 + f and so fills the corner.
        vdxDrawWideStroke(canvas, fx1 + c / 2, fy + c, fx1 + c / 2, fy1, c);
        const int f = vdxRoundPx(m_shadowWidth * scaleY);
        vdxDrawWideStroke(canvas, fx + f, fy1 + f / 2, fx1 + f, fy1 + f / 2, f);
    }
    // The frame-wide colour and width decide for all sides, whatever a single line holds. The
    // shadow is already drawn by now and does not depend on m_typ.
    if (!m_typ || m_color == clNone || m_width == 0)
        return;
    canvas.brush().style = m_style == TvdxFrameLine::fsSolid ? BrushStyle::Solid : BrushStyle::Clear;
    const bool left = m_typ.testFlag(ftLeft), right = m_typ.testFlag(ftRight), top = m_typ.testFlag(ftTop),
               bottom = m_typ.testFlag(ftBottom);
    // Must agree with the pen width drawSide sets for the same style.
    auto penWidth = [&](const LineValues &l) {
        return (l.style == TvdxFrameLine::fsSolid || l.style == TvdxFrameLine::fsDouble)
                   ? vdxRoundPx(l.width * scaleX)
                   : 1;
    };
    if (left) {
        const LineValues l = lineValues(0);
        // A two-pixel pen occurs only for a solid or double line; unless the frame-wide style is
        // solid, the side then starts one pixel higher.
        const int t = (penWidth(l) == 2 && m_style != TvdxFrameLine::fsSolid) ? 1 : 0;
        drawSide(canvas, sLeft, fx, fy - t, fx, fy1, top, bottom, l, scaleX);
    }
    if (right)
        drawSide(canvas, sRight, fx1, fy, fx1, fy1, top, bottom, lineValues(2), scaleX);
    if (top)
        drawSide(canvas, sTop, fx, fy, fx1, fy, left, right, lineValues(1), scaleX);
    if (bottom) {
        const LineValues l = lineValues(3);
        const int t = (penWidth(l) == 1 && m_style != TvdxFrameLine::fsSolid) ? 1 : 0;
        drawSide(canvas, sBottom, fx, fy1, fx1 + t, fy1, left, right, l, scaleX);
    }
}

// startOn and endOn tell whether the neighbouring side at that end is drawn too, which decides how
// the corner is shaped. The width scales by scaleX for horizontal and vertical sides alike.
void TvdxFrame::drawSide(Canvas &canvas, Side side, int x, int y, int x1, int y1, bool startOn, bool endOn,
                         const LineValues &line, double scaleX)
{
    const int w = vdxRoundPx(line.width * scaleX);
    const bool horizontal = side == sTop || side == sBottom;
    const TvdxFrameLine::TvdxFrameStyle style = line.style;
    CanvasPen pen;
    pen.color = line.color;
    if (style == TvdxFrameLine::fsSolid || style == TvdxFrameLine::fsDouble) {
        pen.width = w;
        pen.style = PenStyle::Solid;
    } else if (style <= TvdxFrameLine::fsDashDotDot) {
        pen.width = 1;
        // The cast needs both enumerations to number these styles alike.
        pen.style = PenStyle(int(style));
    }
    canvas.setPen(pen);

    // Moves the start (s) and end (e) of the side along it.
    auto along = [&](int &ax, int &ay, int &bx, int &by, int s, int e) {
        if (horizontal) {
            ax += s;
            bx -= e;
        } else {
            ay += s;
            by -= e;
        }
    };

    switch (style) {
    case TvdxFrameLine::fsSolid: {
        // The square cap adds half the width at each end. At a free end the line is drawn in by as
        // much, so w = 6 moves in 3 and the cap brings it back to the corner; at a joined end the
        // cap fills the corner.
        along(x, y, x1, y1, startOn ? 0 : w / 2, endOn ? 0 : w / 2);
        CanvasPen g = pen;
        g.geometric = true;
        g.cap = PenEndCap::Square;
        g.width = std::max(w, 1);
        canvas.setPen(g);
        canvas.MoveTo(x, y);
        canvas.LineTo(x1, y1);
        break;
    }
    case TvdxFrameLine::fsDouble: {
        along(x, y, x1, y1, startOn ? 0 : w / 2, endOn ? 0 : w / 2);
        // Outwards is towards smaller coordinates on the left and top. Offsets of w either way
        // leave a gap as wide as one stroke.
        const int outer = (side == sLeft || side == sTop) ? -w : w;
        for (int pass = 0; pass < 2; ++pass) {
            const int off = pass == 0 ? outer : -outer;
            // The outer line runs on to the outer corners, the inner stops at the inner ones.
            const int grow = pass == 0 ? w : -w;
            int ax = x, ay = y, bx = x1, by = y1;
            // A negative amount lengthens the line. For a top side from 10 to 110 with w = 2 and
            // both neighbours on, the outer line runs from 8 to 112 and the inner from 12 to 108.
            along(ax, ay, bx, by, startOn ? -grow : 0, endOn ? -grow : 0);
            if (horizontal) {
                ay += off;
                by += off;
            } else {
                ax += off;
                bx += off;
            }
            canvas.MoveTo(ax, ay);
            canvas.LineTo(bx, by);
        }
        break;
    }
    case TvdxFrameLine::fsDash:
    case TvdxFrameLine::fsDot:
    case TvdxFrameLine::fsDashDot:
    case TvdxFrameLine::fsDashDotDot:
        vdxDrawWideStroke(canvas, x, y, x1, y1, w);
        break;
    case TvdxFrameLine::fsAltDot:
    case TvdxFrameLine::fsSquare: {
        CanvasPen g;
        g.color = line.color;
        g.geometric = true;
        g.style = PenStyle::User;
        g.width = std::max(w, 1);
        if (w <= 1) {
            g.dashes = {1, 1};
            g.cap = PenEndCap::Flat;
        } else if (style == TvdxFrameLine::fsSquare) {
            g.dashes = {w, w};
            g.cap = PenEndCap::Flat;
        } else {
            // A dash of no length with round caps shows as a dot as wide as the pen; w = 4 gives
            // the pattern 0, 8.
            g.dashes = {0, 2 * w};
            g.cap = PenEndCap::Round;
        }
        canvas.setPen(g);
        canvas.MoveTo(x, y);
        canvas.LineTo(x1, y1);
        break;
    }
    }
}

QString TvdxFrame::Diff(const TvdxFrame *a) const
{
    QString s;
    // Without a template nothing is written, not even values that were set.
    if (!a)
        return s;
    const bool colorChanged = m_color != a->m_color;
    const bool styleChanged = m_style != a->m_style;
    const bool widthChanged = vdxDiffers(m_width, a->m_width);
    if (colorChanged)
        vdxDiffAttr(s, QLatin1String("Frame.Color"), QString::number(m_color));
    if (m_dropShadow != a->m_dropShadow)
        vdxDiffAttr(s, QLatin1String("Frame.DropShadow"), m_dropShadow ? QStringLiteral("1") : QStringLiteral("0"));
    if (m_shadowColor != a->m_shadowColor)
        vdxDiffAttr(s, QLatin1String("Frame.ShadowColor"), QString::number(m_shadowColor));
    if (vdxDiffers(m_shadowWidth, a->m_shadowWidth))
        vdxDiffAttr(s, QLatin1String("Frame.ShadowWidth"), FloatToStr(m_shadowWidth, XMLFormatSettings()));
    if (styleChanged)
        vdxDiffAttr(s, QLatin1String("Frame.Style"), QString::number(int(m_style)));
    if (m_typ != a->m_typ)
        vdxDiffAttr(s, QLatin1String("Frame.Typ"), QString::number(int(m_typ)));
    if (widthChanged)
        vdxDiffAttr(s, QLatin1String("Frame.Width"), FloatToStr(m_width, XMLFormatSettings()));
    // In the order a reader applies them: a frame-wide value has already set
    // all four lines, so a line is written against its own frame then.
    static const char *const names[4] = {"Frame.LeftLine", "Frame.TopLine", "Frame.RightLine", "Frame.BottomLine"};
    // Lines are read where they were made: one not made has the frame's values.
    for (int i = 0; i < 4; ++i) {
        const QLatin1StringView n(names[i]);
        const LineValues l = lineValues(i);
        const LineValues al = a->lineValues(i);
        // If the frame colour went from 0 to 255, a line still at 0 is written although the
        // template's line is also 0, because reading the frame colour has just set it to 255. A
        // line at 255 is then left out.
        if (colorChanged ? l.color != m_color : l.color != al.color)
            vdxDiffAttr(s, n, QString::number(l.color), QLatin1String(".Color"));
        if (styleChanged ? l.style != m_style : l.style != al.style)
            vdxDiffAttr(s, n, QString::number(int(l.style)), QLatin1String(".Style"));
        if (widthChanged ? vdxDiffers(l.width, m_width) : vdxDiffers(l.width, al.width))
            vdxDiffAttr(s, n, FloatToStr(l.width, XMLFormatSettings()), QLatin1String(".Width"));
    }
    return s;
}
