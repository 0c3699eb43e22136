/*
 * Paints and hit-tests two small editor controls: a sample box showing the lines of a frame, and a
 * list of six line styles. The sample reads its frame at each paint and leaves it unchanged; a
 * press becomes a line and a wanted state for the callback, and the repaint then shows what the
 * handler did. The style list keeps its own index, changed by the setter or a mouse release. Both
 * get their pens from the same style mapping.
 */
#include "designer/controls/vdxFrameControls.h"

#include "platform/GraphicsTypes.h"
#include "platform/Rounding.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Any number outside 1 to 4 comes out solid, including 5, which the style list draws as two solid
// strokes.
Qt::PenStyle frameControlPenStyle(int style)
{
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

TvdxFrameSampleControl::TvdxFrameSampleControl(QWidget *parent) : QWidget(parent) {}

int TvdxFrameSampleControl::LineAt(QPoint pt) const
{
    const int x = pt.x(), y = pt.y(), w = width(), h = height();
    // The bounds are exclusive, so this band takes y 6 to 17 around the line drawn at y 10. Where
    // it overlaps the left band, at x and y 13 to 17, the top line wins because it is tested
    // first.
    if (x > 12 && x < w - 12 && y > 5 && y < 18)
        return TvdxFrame::ftTop;
    if (x > 12 && x < w - 12 && y > h - 18 && y < h - 5)
        return TvdxFrame::ftBottom;
    if (x > 5 && x < 18 && y > 12 && y < h - 12)
        return TvdxFrame::ftLeft;
    if (x > w - 18 && x < w - 5 && y > 12 && y < h - 12)
        return TvdxFrame::ftRight;
    return 0;
}

void TvdxFrameSampleControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), toQColor(clWindow));
    p.setPen(toQColor(clBtnShadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Corner marks: two 5-pixel lines meeting 10 pixels from both edges.
    p.setPen(toQColor(clGray));
    const QPoint corners[] = {{10, 10}, {w - 11, 10}, {10, h - 11}, {w - 11, h - 11}};
    for (const QPoint &c : corners) {
        // The marks point outward: the one at (10, 10) runs to (5, 10) and to (10, 5).
        const int dx = c.x() < w / 2 ? -5 : 5, dy = c.y() < h / 2 ? -5 : 5;
        p.drawLine(c, c + QPoint(dx, 0));
        p.drawLine(c, c + QPoint(0, dy));
    }
    p.setPen(toQColor(clWindowText));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Sample"));
    if (!Frame)
        return;
    QPen pen(toQColor(TColor(Frame->Color())));
    pen.setWidthF(std::max(1.0, Frame->Width()));
    pen.setStyle(frameControlPenStyle(int(Frame->Style())));
    p.setPen(pen);
    const QRect r(10, 10, w - 21, h - 21);
    const TvdxFrame::TvdxFrameTypes typ = Frame->Typ();
    if (typ.testFlag(TvdxFrame::ftLeft))
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (typ.testFlag(TvdxFrame::ftRight))
        p.drawLine(r.topRight(), r.bottomRight());
    if (typ.testFlag(TvdxFrame::ftTop))
        p.drawLine(r.topLeft(), r.topRight());
    if (typ.testFlag(TvdxFrame::ftBottom))
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void TvdxFrameSampleControl::mousePressEvent(QMouseEvent *event)
{
    const int line = LineAt(event->position().toPoint());
    if (!line)
        return;
    const auto type = TvdxFrame::TvdxFrameType(line);
    // The callback gets the state the line should take, the opposite of its present one. Without a
    // frame each line counts as off, so true is sent.
    if (OnFrameLineClicked)
        OnFrameLineClicked(type, !(Frame && Frame->Typ().testFlag(type)));
    update();
}

// ---------------------------------------------------------------------------
TvdxLineStyleControl::TvdxLineStyleControl(QWidget *parent) : TvdxDPIAwareCustomControl(parent)
{
    CurrentPPI = 96;
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TvdxLineStyleControl::SetStyle(int v)
{
    // Only six rows exist, so other values go to the nearest end. OnStyleChanged is not called
    // here, only after a mouse release.
    FStyle = std::clamp(v, 0, 5);
    update();
}

// At least 1, because mouseReleaseEvent divides by it.
int TvdxLineStyleControl::RowHeight() const { return std::max(1, RoundInt(16.0 * CurrentPPI / 96)); }

void TvdxLineStyleControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double k = CurrentPPI / 96.0;
    p.fillRect(rect(), toQColor(clWindow));
    p.setPen(toQColor(clBtnShadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int i = 0; i < 6; ++i) {
        if (i == FStyle) {
            // Rows are 16 units high and start at 5: at 96 PPI row 2 is marked from y 37 to 53,
            // with its line at 44.
            const QRect r(QPoint(5, RoundInt((16 * i + 5) * k)), QPoint(width() - 5, RoundInt((16 * i + 21) * k)));
            p.setBrush(toQColor(clHighlight));
            p.setPen(toQColor(clBtnShadow));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        const int y = RoundInt((16 * i + 12) * k);
        QPen pen(Qt::black);
        pen.setStyle(frameControlPenStyle(i));
        p.setPen(pen);
        if (i == 5) {
            p.drawLine(7, y - 1, width() - 8, y - 1);
            p.drawLine(7, y + 1, width() - 8, y + 1);
        } else {
            p.drawLine(7, y, width() - 8, y);
        }
    }
}

void TvdxLineStyleControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int y = event->position().toPoint().y();
    // At 96 PPI a release at y 40 gives 35 / 16 = 2. The clamp catches releases above the first
    // row or below the last.
    FStyle = std::clamp((y - 5) / RowHeight(), 0, 5);
    update();
    if (OnStyleChanged)
        OnStyleChanged(this);
}
