/*
 * Paints one geometric figure inside a report view's bounds. Draw has PrepareDrawBounds ready the
 * canvas and pixel fields, then paintShape sets pen and brush and lets drawOutline put the figure
 * on the canvas. A fill other than a brush is painted in between, clipped to the path from
 * outlinePath, so both routines have to describe the same figure from the same pixel fields. A
 * double frame runs the sequence twice, with the view's own bounds shrunk for the second pass and
 * put back afterwards.
 */
#include "report/vdxClass_shape.h"

#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "platform/PolygonRegion.h"

namespace {
} // namespace

TvdxShapeView::TvdxShapeView(TvdComponent *owner) : TvdxView(owner)
{
    SetvdComponentStyle(vdComponentStyle() & ~TvdxComponentStyle(csDefaultDiff));
}

TvdxShapeView *TvdxShapeView::DesignCreate(TvdComponent *owner, int flags)
{
    return TvdxComponent::DesignCreate<TvdxShapeView>(owner, flags);
}

void TvdxShapeView::DesignInit(int flags)
{
    // The range check relies on the enumerators being consecutive: 4 selects skDiamond, while 7 or
    // -1 leaves the shape as it was.
    if (flags >= skRectangle && flags <= skDiagonal2)
        SetShape(TvdxShapeKind(flags));
}

QString TvdxShapeView::GetDescription() const { return GetResStrByName(QStringLiteral("obShape")); }

// A refused value keeps the previous rotation: 45 after 90 leaves 90. Only the triangle is drawn
// differently by it.
void TvdxShapeView::SetRotation(int v)
{
    if (v == 0 || v == 90 || v == 180 || v == 270)
        m_rotation = v;
}

void TvdxShapeView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxFrame *frame = Frame();
    if (frame->Style() != TvdxFrameLine::fsDouble) {
        PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
        paintShape();
        return;
    }
    // Double outline: the shape once as it is and once shrunk inside itself.
    frame->SetStyle(TvdxFrameLine::fsSolid);
    // Taken before anything moves, since the insets below are computed from these values and the
    // end of the method restores them.
    const long double l = Left(), t = Top(), w = Width(), h = Height();
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    paintShape();
    const long double fw = frame->Width();
    switch (m_shape) {
    // The inset is 2 * fw on each side: with left 10, width 100 and fw 1 the inner figure starts
    // at 12 and is 96 wide, ending at 108 instead of 110.
    case skRectangle:
    case skRoundRectangle:
    case skEllipse:
        SetLeft(l + 2 * fw);
        SetTop(t + 2 * fw);
        SetWidth(w - 4 * fw);
        SetHeight(h - 4 * fw);
        break;
    // Slanted sides need a larger inset, so all sides start at 4 * fw. The inner switch then
    // brings the flat side back to 2 * fw: at rotation 0 the base is at the bottom, and height h -
    // 8 * fw + 2 * fw ends 2 * fw above the outer base.
    case skTriangle:
        SetLeft(l + 4 * fw);
        SetTop(t + 4 * fw);
        SetWidth(w - 8 * fw);
        SetHeight(h - 8 * fw);
        switch (m_rotation) {
        case 0:
            SetHeight(Height() + 2 * fw);
            break;
        case 90:
            SetLeft(Left() - 2 * fw);
            SetWidth(Width() + 2 * fw);
            break;
        case 180:
            SetTop(Top() - 2 * fw);
            SetHeight(Height() + 2 * fw);
            break;
        case 270:
            SetWidth(Width() + 2 * fw);
            break;
        }
        break;
    case skDiamond:
        SetLeft(l + 3 * fw);
        SetTop(t + 3 * fw);
        SetWidth(w - 6 * fw);
        SetHeight(h - 6 * fw);
        break;
    // A line has no inside to shrink into, so the second one is the same line moved right by 2 *
    // fw.
    case skDiagonal1:
    case skDiagonal2:
        SetLeft(l + 2 * fw);
        break;
    }
    // The pixel fields still describe the outer figure; without this call the second pass would
    // paint over the first.
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    paintShape();
    frame->SetStyle(TvdxFrameLine::fsDouble);
    SetLeft(l);
    SetTop(t);
    SetWidth(w);
    SetHeight(h);
}

QPainterPath TvdxShapeView::outlinePath() const
{
    QPainterPath p;
    const QRectF box(m_fx, m_fy, m_fx1 + 1 - m_fx, m_fy1 + 1 - m_fy);
    auto poly = [&](std::initializer_list<QPointF> pts) {
        p.addPolygon(QPolygonF(QList<QPointF>(pts)));
        p.closeSubpath();
    };
    switch (m_shape) {
    case skRectangle:
        p.addRect(box);
        break;
    case skRoundRectangle: {
        // Without a curve the corner is a quarter of the shorter side: 80 x 40 gives 10. That is a
        // diameter, as in drawOutline, while addRoundedRect takes radii, hence the halving below.
        const int c = m_curve == 0 ? std::min(m_fdx, m_fdy) / 4 : vdxRoundPx(m_curve * m_scaleX * 10);
        p.addRoundedRect(box, c / 2.0, c / 2.0);
        break;
    }
    case skEllipse:
        p.addEllipse(box);
        break;
    case skTriangle:
        switch (m_rotation) {
        case 90:
            poly({QPointF(m_fx, m_fy), QPointF(m_fx, m_fy1), QPointF(m_fx1, m_fy + m_fdy / 2)});
            break;
        case 180:
            poly({QPointF(m_fx, m_fy), QPointF(m_fx1, m_fy), QPointF(m_fx + m_fdx / 2, m_fy1)});
            break;
        case 270:
            poly({QPointF(m_fx1, m_fy1), QPointF(m_fx1, m_fy), QPointF(m_fx, m_fy + m_fdy / 2)});
            break;
        default:
            poly({QPointF(m_fx1, m_fy1), QPointF(m_fx, m_fy1), QPointF(m_fx + m_fdx / 2, m_fy)});
            break;
        }
        break;
    case skDiamond:
        poly({QPointF(m_fx + m_fdx / 2, m_fy), QPointF(m_fx1, m_fy + m_fdy / 2), QPointF(m_fx + m_fdx / 2, m_fy1),
              QPointF(m_fx, m_fy + m_fdy / 2)});
        break;
    case skDiagonal1:
    // A diagonal encloses nothing and yields an empty path, which is why paintShape skips clipping
    // for both.
    case skDiagonal2:
        break;
    }
    return p;
}

// Uses whatever pen and brush are set, so one call both fills and strokes a closed figure.
// Changing a point here needs the same change in outlinePath, or the fill no longer meets its
// outline.
void TvdxShapeView::drawOutline()
{
    Canvas &c = *m_canvas;
    switch (m_shape) {
    case skRectangle:
        c.Rectangle(m_fx, m_fy, m_fx1 + 1, m_fy1 + 1);
        break;
    case skRoundRectangle: {
        const int r = m_curve == 0 ? std::min(m_fdx, m_fdy) / 4 : vdxRoundPx(m_curve * m_scaleX * 10);
        c.RoundRect(TRect(m_fx, m_fy, m_fx1 + 1, m_fy1 + 1), r, r);
        break;
    }
    case skEllipse:
        c.Ellipse(m_fx, m_fy, m_fx1 + 1, m_fy1 + 1);
        break;
    case skTriangle:
        switch (m_rotation) {
        case 90:
            c.Polygon({TPoint(m_fx, m_fy), TPoint(m_fx, m_fy1), TPoint(m_fx1, m_fy + m_fdy / 2), TPoint(m_fx, m_fy)});
            break;
        case 180:
            c.Polygon({TPoint(m_fx, m_fy), TPoint(m_fx1, m_fy), TPoint(m_fx + m_fdx / 2, m_fy1), TPoint(m_fx, m_fy)});
            break;
        case 270:
            c.Polygon({TPoint(m_fx1, m_fy1), TPoint(m_fx1, m_fy), TPoint(m_fx, m_fy + m_fdy / 2),
                       TPoint(m_fx1, m_fy1)});
            break;
        default:
            c.Polygon({TPoint(m_fx1, m_fy1), TPoint(m_fx, m_fy1), TPoint(m_fx + m_fdx / 2, m_fy),
                       TPoint(m_fx1, m_fy1)});
            break;
        }
        break;
    case skDiamond:
        c.Polygon({TPoint(m_fx + m_fdx / 2, m_fy), TPoint(m_fx1, m_fy + m_fdy / 2), TPoint(m_fx + m_fdx / 2, m_fy1),
                   TPoint(m_fx, m_fy + m_fdy / 2)});
        break;
    case skDiagonal1:
        vdxDrawWideStroke(c, m_fx, m_fy1, m_fx1, m_fy, m_frameWidth);
        break;
    case skDiagonal2:
        vdxDrawWideStroke(c, m_fx, m_fy, m_fx1, m_fy1, m_frameWidth);
        break;
    }
}

void TvdxShapeView::paintShape()
{
    if (!m_canvas)
        return;
    Canvas &c = *m_canvas;
    TvdxFrame *frame = Frame();
    CanvasPen pen;
    pen.color = frame->Color();
    pen.width = m_frameWidth;
    // The cast needs both enums to number their styles alike. A double style does not get this
    // far, because Draw has replaced it with solid.
    pen.style = frame->Color() == clNone ? PenStyle::Null : PenStyle(int(frame->Style()));
    c.setPen(pen);
    c.setBrush(CanvasBrush{clWhite, BrushStyle::Solid});
    c.SetBkMode(BkMode::Opaque);
    const TColor color = Color();
    // A pattern takes two passes: the figure in the view's colour, if it has one, then the pattern
    // in the frame's colour by the last drawOutline.
    if (BrushStyle() != TvdxCustomFill::bsSolid) {
        if (color != clNone) {
            c.setBrush(CanvasBrush{color, ::BrushStyle::Solid});
            drawOutline();
        }
        c.setBrush(CanvasBrush{ColorToRGB(frame->Color()), ::BrushStyle(int(BrushStyle()))});
        // The hatch goes over the colour painted first instead of a background.
        if (color != clNone)
            c.SetBkMode(BkMode::Transparent);
    } else if (color == clNone) {
        c.brush().style = ::BrushStyle::Clear;
    } else {
        c.setBrush(CanvasBrush{color, ::BrushStyle::Solid});
    }
    if (m_shape != skDiagonal1 && m_shape != skDiagonal2 && FillType() != ftBrush) {
        const int saved = c.SaveDC();
        // Clip regions are in device coordinates, so the path goes through the world transform
        // first. ClipMode::And keeps a clip that is already set, such as that of an enclosing
        // area.
        const QPainterPath path = c.WorldTransform().map(outlinePath());
        const QRegion region = PolygonRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
        c.SelectClipRegion(&region, ClipMode::And);
        PaintFill();
        c.RestoreDC(saved);
        // The brush is cleared so that the final drawOutline strokes the edge without covering the
        // fill just painted.
        c.setPen(pen);
        c.brush().style = ::BrushStyle::Clear;
    }
    drawOutline();
}

// Adds the shape as its number, so a diamond compared with a rectangle gives Shape="4". A
// component of another class adds nothing to the base result.
QString TvdxShapeView::Diff(TvdxComponent *aComponent)
{
    QString s = TvdxView::Diff(aComponent);
    if (auto *a = qobject_cast<TvdxShapeView *>(aComponent); a && a->m_shape != m_shape)
        s += QLatin1String(" Shape=\"") + QString::number(int(m_shape)) + QLatin1Char('"');
    return s;
}
