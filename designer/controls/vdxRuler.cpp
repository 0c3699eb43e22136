/*
 * Draws a horizontal or vertical ruler and turns mouse input on it into guide edits, drags and
 * position callbacks. The setters store a value and ask for a repaint, which takes its ticks from
 * Ticks(). Mouse moves store the page position in FPosition, and both the paint and a press
 * compare it with the guides, so a press acts where the last move or SetPosition left it. Guides
 * are texts in a list the ruler does not own, and LinkedGuides points into that list by index, so
 * the two have to change together.
 */
#include "designer/controls/vdxRuler.h"

#include "platform/GraphicsTypes.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"

#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStringList>
#include <cmath>

namespace {

// More ticks than any screen shows: a ruler at an absurd scale stops here.
constexpr int kRulerMaxTicks = 200000;

QFont rulerFont(int ppi)
{
    QFont f(QStringLiteral("Arial"));
    // Seven points in pixels: at 96 PPI 9.33 rounds to 9. The lower limit is there because Qt
    // refuses a pixel size of 0.
    f.setPixelSize(std::max(1, RoundInt(7.0 * ppi / 72.0)));
    return f;
}

} // namespace

TvdxRuler::TvdxRuler(QWidget *parent) : TvdxDPIAwarePanel(parent)
{
    // Without tracking Qt sends moves only while a button is held, and the hover guide would not
    // follow the mouse.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(rulerFont(CurrentPPI));
}

void TvdxRuler::SetUnits(TvdxRulerUnits v)
{
    FUnits = v;
    update();
}

void TvdxRuler::SetScale(double v)
{
    // A zoom that is no number or not above 0 leaves the ruler as it was.
    if (!std::isfinite(v) || v <= 0)
        return;
    // FScale stays above 0, which the divisions in mouseMoveEvent, press and hoveredGuide rely on.
    FScale = v;
    update();
}

void TvdxRuler::SetOffset(int v)
{
    FOffset = v;
    update();
}

void TvdxRuler::SetStart(int v)
{
    FStart = v;
    update();
}

void TvdxRuler::SetSize(int v)
{
    FSize = v;
    update();
}

void TvdxRuler::SetPosition(double v)
{
    FPosition = v;
    update();
}

void TvdxRuler::SetGuides(QStringList *v)
{
    // Only the pointer is kept, so the list has to outlive its use here or be replaced by null
    // first.
    FGuides = v;
    update();
}

// For the sizes of drawn parts, which follow GetScale() and not the zoom in FScale.
int TvdxRuler::scaled(double v) const { return RoundInt(v * GetScale()); }

double TvdxRuler::TickStep() const
{
    // Except for pixels, a step is a tenth of the labelled unit at 96 pixels per inch: a
    // millimetre is 3.77953 pixels and a tenth of an inch 9.6, both times the zoom.
    switch (FUnits) {
    case ruCM:
        return 3.77953 * FScale;
    case ruInches:
        return 9.6 * FScale;
    case ruChars:
        return (Vertical ? 17.0 : 9.6) * FScale / 10;
    case ruPixels:
        return FScale;
    }
    return FScale;
}

double TvdxRuler::origin() const
{
    // The ruler pixel of page position 0, which moves back as FStart grows. For characters it lies
    // half a cell further on, 4.8 pixels on a horizontal ruler at zoom 1.
    double o = FOffset - FStart;
    if (FUnits == ruChars)
        o += (Vertical ? 17.0 : 9.6) / 2 * FScale;
    return o;
}

QList<TvdxRulerTick> TvdxRuler::Ticks() const
{
    QList<TvdxRulerTick> out;
    const double step = TickStep();
    if (!std::isfinite(step) || step <= 0)
        return out;
    const bool pixels = FUnits == ruPixels;
    const int labelEvery = pixels ? 100 : 10;
    const int mediumEvery = pixels ? 50 : 5;
    // A size of 0 stands for the whole control. FStart is added because the loop also counts the
    // steps scrolled out of view.
    const double len = (FSize ? FSize : length()) + FStart;
    const double span = labelEvery * step;
    const double largest = len / step + FStart;
    const qint64 number = pixels ? qint64(largest) : qint64(largest) / 10;
    const int textWidth = QFontMetrics(rulerFont(CurrentPPI)).horizontalAdvance(QString::number(number));
    int widened = labelEvery;
    // Labels are thinned when the widest expected number does not fit its spacing. In centimetres
    // at zoom 0.25 labels are 9.4 pixels apart, so a text 10 wide passes the 0.7 limit and only
    // every second label stays: 2, 4, 6.
    if (textWidth > 1.5 * span)
        widened = labelEvery * 4;
    else if (textWidth > 0.7 * span)
        widened = labelEvery * 2;
    const double org = origin();
    for (int i = 0; i * step < len && i < kRulerMaxTicks; ++i) {
        int kind;
        if (i == 0)
            kind = 0;
        else if (i % labelEvery == 0)
            kind = 6;
        else if (i % mediumEvery == 0)
            kind = 4;
        else
            kind = pixels ? 0 : 2;
        // Close spacing drops the small ticks first, then the medium ones. At zoom 1 a centimetre
        // spans 37.8 pixels, under 41, so only medium and label ticks remain. Kind 0 covers
        // position 0 and the plain pixel steps.
        if (kind == 0 || (kind == 2 && span < 41) || (kind == 4 && span < 21))
            continue;
        const double pos = org + i * step;
        // Skips what is scrolled off the start. With offset 20 and start 50 in centimetres at zoom
        // 1, the origin is -30 and the first step kept is 14, at 22.9.
        if (pos < FOffset)
            continue;
        TvdxRulerTick t;
        t.Pos = pos;
        t.Kind = kind;
        // A label tick that loses its label stays in the list, and the paint draws it as a line
        // instead.
        if (kind == 6 && i % widened == 0)
            t.Label = QString::number(pixels ? i : i / 10);
        out.append(t);
    }
    return out;
}

// Divides by the unit's size at 96 pixels per inch, so 96 pixels read " 2.54 cm " or " 1.00 in ".
QString TvdxRuler::HoverText(TvdxRulerUnits units, double pixels, bool vertical)
{
    double v = pixels;
    QString unit;
    switch (units) {
    case ruCM:
        v = pixels / 37.7953;
        unit = QStringLiteral("cm");
        break;
    case ruInches:
        v = pixels / 96;
        unit = QStringLiteral("in");
        break;
    case ruPixels:
        unit = QStringLiteral("pt");
        break;
    case ruChars:
        v = pixels / (vertical ? 17 : 9.6);
        unit = QStringLiteral("ch");
        break;
    }
    return QStringLiteral(" %1 %2 ").arg(v, 2, 'f', 2).arg(unit);
}

QString TvdxRuler::GuideText(double position)
{
    // QString::number writes a dot in any locale, which GuideValue can read back: 120 gives "120"
    // and 33.333 gives "33.33".
    if (position == std::trunc(position))
        return QString::number(qint64(position));
    return QString::number(position, 'f', 2);
}

double TvdxRuler::GuideValue(const QString &text)
{
    QString t = text.trimmed();
    // "12,5" is read as 12.5, but "1,234.5" ends up with two dots, fails to parse and gives 0.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

int TvdxRuler::hoveredGuide() const
{
    if (!FGuides || !EditMode || FLastPoint.x() < 0)
        return -1;
    // Searches from the end because later guides are painted on top, so the visible one wins. The
    // reach is 5 ruler pixels, which at zoom 2 is 2.5 page pixels.
    for (qsizetype i = FGuides->size() - 1; i >= 0; --i) {
        const double p = std::trunc(GuideValue(FGuides->at(i)));
        if (std::fabs(p - FPosition) <= 5 / FScale)
            return int(i);
    }
    return -1;
}

void TvdxRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double k = GetScale();
    p.fillRect(rect(), toQColor(clBtnFace));
    const QFont font = rulerFont(CurrentPPI);
    p.setFont(font);
    const int bodyLen = FSize ? FSize : length();
    const int across = Vertical ? width() : height();
    // The ruler body runs from 3 to across - 5.
    const int bodyFrom = 3, bodyTo = across - 5;
    if (Vertical)
        p.fillRect(QRect(bodyFrom, FOffset, bodyTo - bodyFrom, bodyLen), toQColor(clWindow));
    else
        p.fillRect(QRect(FOffset, bodyFrom, bodyLen, bodyTo - bodyFrom), toQColor(clWindow));
    const double centre = (bodyFrom + bodyTo) / 2.0;
    const QFontMetrics fm(font);
    p.setPen(toQColor(clBlack));
    for (const TvdxRulerTick &t : Ticks()) {
        const int at = TruncInt(t.Pos);
        if (!t.Label.isEmpty()) {
            const int w = fm.horizontalAdvance(t.Label);
            if (Vertical) {
                p.save();
                p.translate(centre, at);
                p.rotate(-90);
                p.drawText(QPointF(-w / 2.0, fm.ascent() / 2.0 - 1), t.Label);
                p.restore();
            } else {
                p.drawText(QPointF(at - w / 2.0, centre + fm.ascent() / 2.0 - 1), t.Label);
            }
            continue;
        }
        // The kind doubles as the line length, so a medium tick reaches 2 units to each side of
        // the centre.
        const double half = t.Kind * k / 2;
        if (Vertical)
            p.drawLine(QPointF(centre - half, at), QPointF(centre + half, at));
        else
            p.drawLine(QPointF(at, centre - half), QPointF(at, centre + half));
    }

    // The position marker.
    const double markAt = origin() + FPosition * TickStep() * (FUnits == ruPixels ? 1 : 10);
    if (markAt >= FOffset) {
        if (Vertical)
            p.drawLine(QPointF(3, markAt), QPointF(3 + scaled(13), markAt));
        else
            p.drawLine(QPointF(markAt, 3), QPointF(markAt, 3 + scaled(13)));
    }

    // The shape is worked out for a horizontal ruler, and a vertical one swaps x and y of each
    // point, which turns the tip to the right edge. State 0 draws no sign, 1 a plus and 2 a minus.
    auto pointer = [&](int pos, int size, const QColor &fill, int state) {
        const int edge = Vertical ? width() : height();
        const int hw = scaled(5), shoulder = scaled(7), tip = scaled(2), s = scaled(size);
        QPolygon poly;
        const QPoint pts[] = {{pos - hw, edge - s}, {pos - hw, edge - shoulder}, {pos, edge - tip},
                              {pos + hw, edge - shoulder}, {pos + hw, edge - s}};
        for (const QPoint &pt : pts)
            poly << (Vertical ? QPoint(pt.y(), pt.x()) : pt);
        p.setBrush(fill);
        p.setPen(toQColor(clBlack));
        p.drawPolygon(poly);
        if (state > 0) {
            // Plus to add, minus to remove, 7 pixels inside the pointer's back.
            const int back = edge - s + scaled(7);
            const int h = scaled(7) / 2;
            auto line = [&](QPoint a, QPoint b) {
                p.drawLine(Vertical ? QPoint(a.y(), a.x()) : a, Vertical ? QPoint(b.y(), b.x()) : b);
            };
            line({pos - h, back}, {pos + h, back});
            if (state == 1)
                line({pos, back - h}, {pos, back + h});
        }
    };
    int hovered = -1;
    if (FGuides) {
        hovered = hoveredGuide();
        for (qsizetype i = 0; i < FGuides->size(); ++i) {
            const double g = std::trunc(GuideValue(FGuides->at(i)));
            // Page position to ruler pixel: guide 100 at zoom 2 with offset 20 and start 0 is
            // drawn at 219.
            const int at = TruncInt(g * FScale + FOffset - FStart) - 1;
            int state = 0;
            if (EditMode && i == hovered) {
                bool linked = LinkedGuides.contains(int(i));
                // The paint itself records a yes in LinkedGuides, so the question is not asked
                // again for that guide, and a later press finds it linked and sends rpDelete.
                if (!linked && OnPointerCheck && OnPointerCheck(this, g)) {
                    linked = true;
                    LinkedGuides.append(int(i));
                }
                state = linked ? 2 : 1;
            }
            pointer(at, i == hovered ? 20 : 12, toQColor(clBtnFace), state);
        }
    }
    // FHover is 0 while the mouse is away. A guide under the mouse takes the place of the hover
    // guide and its label.
    if (FHover > 0 && hovered < 0) {
        const int at = TruncInt(FHover * FScale + FOffset - FStart) - 1;
        pointer(at, 12, Qt::white, 0);
        const QString text = HoverText(FUnits, FHover, Vertical);
        const int w = fm.horizontalAdvance(text);
        const int h = fm.height();
        QRect box;
        // The label sits above the pointer on a vertical ruler, its text running upward, and to
        // the right on a horizontal one.
        if (Vertical)
            box = QRect(int(centre - h / 2.0), at - 8 - (w + 4), h, w + 4);
        else
            box = QRect(at + 8, int(centre - h / 2.0), w + 4, h);
        p.fillRect(box, toQColor(clCream));
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (Vertical) {
            p.save();
            p.translate(box.left() + fm.ascent(), box.bottom() - 2);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), text);
            p.restore();
        } else {
            p.drawText(QPointF(box.left() + 2, box.top() + fm.ascent()), text);
        }
    }
}

void TvdxRuler::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pt = event->position().toPoint();
    // FDragging keeps further moves of the same press from starting a second drag.
    if (FMouseDown && (event->buttons() & Qt::LeftButton) && !FDragging) {
        FDragging = true;
        if (OnStartDrag) {
            OnStartDrag(this);
        } else if (!QtUiProvider::IsHeadless()) {
            auto *drag = new QDrag(this);
            auto *data = new QMimeData;
            data->setData(QString::fromLatin1(MimeType), Vertical ? "v" : "h");
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
            // exec() returns when the drag is over, and the release may have gone to the drag
            // instead of this widget, so the flags are cleared here.
            FMouseDown = false;
            FDragging = false;
        }
    }
    const int along = Vertical ? pt.y() : pt.x();
    // Reverses the painting formula: pixel 220 with offset 20, start 0 and zoom 2 is page position
    // 100.
    FPosition = (along + FStart - FOffset) / FScale;
    if (OnUpdateVirtualLines) {
        OnUpdateVirtualLines(this, FPosition);
        // Set only when a listener exists, so without one no hover guide is drawn.
        FHover = FPosition;
    }
    FLastPoint = pt;
    update();
}

void TvdxRuler::press(Qt::MouseButton button, bool doublePress)
{
    // Set before the guide test, so that a ruler without a guide list can still start a drag.
    FMouseDown = true;
    if (!FGuides)
        return;
    if (button == Qt::LeftButton && doublePress) {
        FGuides->append(GuideText(FPosition));
    } else if (button == Qt::RightButton || EditMode) {
        // Same order and reach as hoveredGuide, and the loop stops at the first hit, so one press
        // handles one guide even where several coincide.
        for (qsizetype i = FGuides->size() - 1; i >= 0; --i) {
            const double g = std::trunc(GuideValue(FGuides->at(i)));
            if (std::fabs(g - FPosition) > 5 / FScale)
                continue;
            if (!EditMode) {
                FGuides->removeAt(i);
                // Indexes above the removed guide move down by one: removing guide 1 turns the
                // links 0, 1, 3 into 0, 2.
                QList<int> linked;
                for (int l : LinkedGuides)
                    if (l != int(i))
                        linked.append(l > int(i) ? l - 1 : l);
                LinkedGuides = linked;
            } else if (OnPointerChanged) {
                // In edit mode the list is left alone; the handler is told to add or delete the
                // link at this position.
                OnPointerChanged(this, LinkedGuides.contains(int(i)) ? rpDelete : rpAdd, g);
            }
            break;
        }
    }
    update();
    // Runs after each press while a guide list is set, also when a guide was removed or none was
    // hit.
    if (OnPointerAdded)
        OnPointerAdded(this);
}

void TvdxRuler::mousePressEvent(QMouseEvent *event) { press(event->button(), false); }

void TvdxRuler::mouseDoubleClickEvent(QMouseEvent *event) { press(event->button(), true); }

void TvdxRuler::mouseReleaseEvent(QMouseEvent *)
{
    FMouseDown = false;
    FDragging = false;
}

void TvdxRuler::MouseLeave()
{
    FHover = 0;
    if (OnUpdateVirtualLines)
        OnUpdateVirtualLines(this, 0);
    // A negative x marks the mouse as gone. FPosition keeps its last value, so without this
    // hoveredGuide could still report a guide.
    FLastPoint = QPoint(-1, -1);
    update();
}

void TvdxRuler::leaveEvent(QEvent *) { MouseLeave(); }
