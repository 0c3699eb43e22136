/*
 * Lays out and paints a row of barcode children. Text splitting, sizing and drawing all work on
 * Bars(), the children that carry both barcode interfaces. Draw first sets each child's top and
 * height from its relativity settings, then UpdatePos places the children left to right and takes
 * their total width, and only after that is anything painted. GetRealBounds runs the same pass on
 * a scratch canvas before it measures. Layout changes to a child go through unlocked(), which
 * opens its position lock for the moment.
 */
#include "barcode/vdxBarCodeCompositeView.h"

#include "core/vdxRes.h"
#include "core/vdxUtils.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <algorithm>
#include <cmath>
#include "platform/Rounding.h"

namespace {

// Object units per millimetre: a left padding of 3.0 becomes 3.0 * 3.77953 = 11.33859 units.
constexpr double kMillimetre = 3.77953;
constexpr TColor kGrey = 0x808080;
constexpr TColor kSelected = 0xF0CAA6;
constexpr double kMaxPadding = 10000;


IvdxBarCodeInternal *internalOf(QObject *o) { return qobject_cast<IvdxBarCodeInternal *>(o); }
IvdxBarCodeView *barOf(QObject *o) { return qobject_cast<IvdxBarCodeView *>(o); }

// Null for a null child, a child without a position or one with another kind of relativity part;
// Draw then falls back to the all-available settings.
TvdxLeftToRightRelativityPositions *relativityOf(IvdxBarCodeInternal *in)
{
    TvdxBasePosition *p = in ? in->GetPosition() : nullptr;
    return p ? qobject_cast<TvdxLeftToRightRelativityPositions *>(p->RelativityPositions()) : nullptr;
}

// Millimetres; a damaged value cannot throw the children out of all range.
double paddingLeftOf(IvdxBarCodeInternal *in)
{
    TvdxBasePosition *p = in->GetPosition();
    const double v = p ? p->Padding()->Left : 0;
    // NaN has no order, so clamp could not catch it; it and infinity become 0. A padding of 20000
    // is cut to 10000, and negative ones are allowed, which lets children overlap.
    return std::isfinite(v) ? std::clamp(v, -kMaxPadding, kMaxPadding) : 0;
}

// Runs f with the child's position unlocked, then locks it again unless it
// was unlocked before (a child that is drawing sizes itself meanwhile).
template <typename F> void unlocked(TvdxView *child, F f)
{
    IvdxBarCodeInternal *in = internalOf(child);
    auto *state = dynamic_cast<TvdxInternalPositionState *>(child);
    // A child without TvdxInternalPositionState counts as locked and so ends up locked. Nested
    // calls on one child work because the inner call sees it unlocked and leaves it that way.
    const bool wasLocked = !state || state->Locked();
    in->UnlockPosition();
    f();
    if (wasLocked)
        in->LockPosition();
}

void checkered(Canvas &canvas, const TRect &r, TColor color)
{
    // On any other kind of canvas the pattern is left out.
    if (auto *qc = dynamic_cast<QPainterCanvas *>(&canvas))
        FillCheckeredRect(qc->painter(), r.toQRect(), color);
}

} // namespace

TvdxBarCodeCompositeView::TvdxBarCodeCompositeView(TvdComponent *owner) : TvdxView(owner)
{
    SetvdComponentStyle(vdComponentStyle() | csObjectsContainer);
    TvdxView::SetColor(clNone);
    SetWidth(100);
    SetHeight(100);
}

TvdxBarCodeCompositeView::~TvdxBarCodeCompositeView() = default;

QString TvdxBarCodeCompositeView::GetDescription() const { return GetResStrByName(QStringLiteral("obBarC")); }

QList<TvdxView *> TvdxBarCodeCompositeView::Bars() const
{
    // Built anew on each call, so a list held by a caller does not follow later additions or
    // deletions.
    QList<TvdxView *> out;
    for (TvdxComponent *c : Objects().List())
        if (internalOf(c) && barOf(c))
            if (auto *v = qobject_cast<TvdxView *>(c))
                out.append(v);
    return out;
}

TvdxView *TvdxBarCodeCompositeView::GetFirstBar() const
{
    const QList<TvdxView *> bars = Bars();
    return bars.isEmpty() ? nullptr : bars.first();
}

TvdxView *TvdxBarCodeCompositeView::GetLastBar() const
{
    const QList<TvdxView *> bars = Bars();
    return bars.isEmpty() ? nullptr : bars.last();
}

void TvdxBarCodeCompositeView::reloadDesignerObjects()
{
    if (TvdxReport *report = Report())
        if (TvdxCustomDesigner *designer = report->Designer())
            designer->ReloadObjects(false);
}

TvdxComponent *TvdxBarCodeCompositeView::AddBarcode(const QMetaObject *cls, int type)
{
    // A null cls leaves info null, and the test below then returns before it reads cls.
    const TvdClassInfo *info = cls ? vdFindClass(QString::fromLatin1(cls->className())) : nullptr;
    if (!info || !info->isComponent || !cls->inherits(&TvdxView::staticMetaObject))
        return nullptr;
    // Must be fetched before create(this), which may already list the new child here; afterwards
    // the last bar could be the child itself.
    TvdxView *previous = GetLastBar();
    auto *child = qobject_cast<TvdxView *>(info->create(this));
    if (!child)
        return nullptr;
    IvdxBarCodeInternal *in = internalOf(child);
    IvdxBarCodeView *bar = barOf(child);
    // The interfaces can be asked only of an instance, so an unsuitable class shows up after
    // creation and its object is deleted again.
    if (!in || !bar) {
        delete child;
        return nullptr;
    }
    bar->SetBarType(type);
    if (child->Parent() != this)
        child->SetParent(this);
    child->CreateUniqueName(Report());
    // The first child gets no gap; later ones start 3 mm after the child before them.
    if (previous && m_contentType == ctRightToLeft && in->GetPosition())
        in->GetPosition()->Padding()->Left = 3.0;
    reloadDesignerObjects();
    return child;
}

TvdxBarCodeInternalView *TvdxBarCodeCompositeView::AddLinearBarcode(TvdxBarcode::TvdxBarcodeType type)
{
    return AddLinearBarcode(int(type));
}

TvdxBarCodeInternalView *TvdxBarCodeCompositeView::AddLinearBarcode(int type)
{
    return qobject_cast<TvdxBarCodeInternalView *>(AddBarcode(&TvdxBarCodeInternalView::staticMetaObject, type));
}

TvdxBarCodeInternal2DView *TvdxBarCodeCompositeView::Add2DBarcode(TvdxBarcode2DType type)
{
    return Add2DBarcode(int(type));
}

TvdxBarCodeInternal2DView *TvdxBarCodeCompositeView::Add2DBarcode(int type)
{
    return qobject_cast<TvdxBarCodeInternal2DView *>(AddBarcode(&TvdxBarCodeInternal2DView::staticMetaObject, type));
}

void TvdxBarCodeCompositeView::SetBarCount(int value)
{
    // A template lists its children itself.
    if (IsLoading())
        return;
    // Out-of-range counts are cut, not refused: -5 frees all children and 5000 asks for 1000.
    value = std::clamp(value, 0, kMaxBars);
    QList<TvdxView *> bars = Bars();
    if (value == bars.size())
        return;
    while (bars.size() < value) {
        TvdxView *added = AddLinearBarcode(TvdxBarcode::bcCodeEAN8);
        // Without this exit a failing creation would leave bars.size() unchanged and the loop
        // could run forever.
        if (!added)
            break;
        bars.append(added);
    }
    while (bars.size() > value)
        delete bars.takeLast();
    // AddBarcode has already reloaded the designer for each new child; this call covers the
    // removed ones.
    reloadDesignerObjects();
}

void TvdxBarCodeCompositeView::SetContentType(TvdxContentType value)
{
    m_contentType = value;
    for (TvdxView *child : Bars()) {
        IvdxBarCodeInternal *in = internalOf(child);
        // The new object starts with zero paddings and all-available relativity; nothing is
        // carried over from the old one here.
        in->SetPosition(ContentTypeToClass(value));
        unlocked(child, [&] {
            child->SetLeft(0);
            child->SetTop(0);
        });
    }
}

void TvdxBarCodeCompositeView::SetColor(int value)
{
    TvdxView::SetColor(value);
    for (TvdxView *child : Bars())
        child->SetColor(value);
}

QString TvdxBarCodeCompositeView::Text() const
{
    QStringList parts;
    for (TvdxView *child : Bars())
        parts << barOf(child)->GetText();
    return parts.join(m_dataDelimiter);
}

QString TvdxBarCodeCompositeView::SupText() const
{
    QStringList parts;
    for (TvdxView *child : Bars())
        parts << barOf(child)->GetTextSup();
    return parts.join(m_dataDelimiter);
}

namespace {
// Pieces of value at every delimiter; none for an empty value.
QStringList pieces(const QString &value, const QString &delimiter)
{
    if (value.isEmpty())
        return {};
    // Splitting at an empty string would cut the value between its characters, so the whole value
    // becomes one piece for the first child.
    if (delimiter.isEmpty())
        return {value};
    return value.split(delimiter);
}
} // namespace

void TvdxBarCodeCompositeView::SetText(const QString &value)
{
    const QList<TvdxView *> bars = Bars();
    const QStringList p = pieces(value, m_dataDelimiter);
    // With the default delimiter, "12;;34" gives the first child 12, the second an empty text and
    // the third 34. Pieces beyond the last child are dropped, and children beyond the last piece
    // keep their text, so an empty value changes nothing.
    for (qsizetype i = 0; i < p.size() && i < bars.size(); ++i)
        barOf(bars[i])->SetText(p[i]);
}

void TvdxBarCodeCompositeView::SetSupText(const QString &value)
{
    const QList<TvdxView *> bars = Bars();
    const QStringList p = pieces(value, m_dataDelimiter);
    for (qsizetype i = 0; i < p.size() && i < bars.size(); ++i)
        barOf(bars[i])->SetTextSup(p[i]);
}

void TvdxBarCodeCompositeView::SetHeight(long double value)
{
    TvdxView::SetHeight(value);
    if (m_contentType != ctRightToLeft)
        return;
    // This height is provisional: Draw works it out again from each child's relativity settings.
    for (TvdxView *child : Bars())
        unlocked(child, [&] { child->SetHeight(value); });
}

void TvdxBarCodeCompositeView::UpdatePos(TvdxComponent *eventOwner)
{
    Q_UNUSED(eventOwner)
    if (m_updating)
        return;
    const QList<TvdxView *> bars = Bars();
    // With no children to add up, the size returns to the 100 by 100 of the constructor.
    if (bars.isEmpty()) {
        SetWidth(100);
        SetHeight(100);
        return;
    }
    // Should moving a child lead back into UpdatePos, the flag makes the nested call return at
    // once instead of restarting the row.
    m_updating = true;
    double x = 0;
    for (TvdxView *child : bars) {
        IvdxBarCodeInternal *in = internalOf(child);
        // Each child starts at the right edge of the one before plus its own padding. With widths
        // 80 and 60 and a 3 mm gap, the second child starts at 11.33859 + 80 = 91.33859 and the
        // total width becomes 151.33859.
        unlocked(child, [&] { child->SetLeft(paddingLeftOf(in) * kMillimetre + x); });
        x = double(child->Left() + child->Width());
    }
    m_updating = false;
    SetWidth(bars.last()->Left() + bars.last()->Width());
}

void TvdxBarCodeCompositeView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    const QList<TvdxView *> bars = Bars();
    TvdxView *previous = nullptr;
    for (TvdxView *child : bars) {
        child->GetRealBounds();
        if (m_contentType == ctRightToLeft) {
            TvdxLeftToRightRelativityPositions *rel = relativityOf(internalOf(child));
            const auto top = rel ? rel->RelativityTopPosition : TvdxLeftToRightRelativityPositions::rtAllAvailable;
            const auto bottom =
                rel ? rel->RelativityBootomPosition : TvdxLeftToRightRelativityPositions::rbAllAvailable;
            IvdxBarCodeView *p = previous ? barOf(previous) : nullptr;
            unlocked(child, [&] {
                using Rel = TvdxLeftToRightRelativityPositions;
                // The top is set before the height because each height below is measured from
                // child->Top(). The first child takes the first branch whatever its setting, which
                // also keeps the null p from being read.
                if (top == Rel::rtAllAvailable || !previous)
                    child->SetTop(0);
                else if (top == Rel::rtPrevPos)
                    child->SetTop(previous->Top());
                else
                    child->SetTop(previous->Top() + p->GetFontHeightTop());
                // With the previous child at top 10 and 80 high, its bottom is at 90, so under
                // rbPrevPos a child with top 20 becomes 70 high. The last branch also takes off
                // that child's GetFontHeightBottom().
                if (bottom == Rel::rbAllAvailable || !previous)
                    child->SetHeight(Height() - child->Top());
                else if (bottom == Rel::rbPrevPos)
                    child->SetHeight(previous->Top() + previous->Height() - child->Top());
                else
                    child->SetHeight(previous->Top() + previous->Height() - child->Top() - p->GetFontHeightBottom());
            });
        }
        // The next child reads this one's finished top and height, so the loop has to run in row
        // order.
        previous = child;
    }
    UpdatePos();

    // UpdatePos has just changed the width, so the pixel bounds are taken only now.
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    const int X = FX(), Y = FY(), X1 = FX1(), Y1 = FY1();
    if (TvdxView::Color() != clNone) {
        const CanvasBrush saved = canvas.brush();
        canvas.setBrush(CanvasBrush(TvdxView::Color(), BrushStyle::Solid));
        canvas.FillRect(TRect(X, Y, X1, Y1));
        canvas.setBrush(saved);
    } else if (IsDesigning() && bars.isEmpty()) {
        // An empty object without a fill colour would otherwise show nothing in the designer.
        checkered(canvas, TRect(X, Y, X1, Y1), kGrey);
    }
    const TvdxVisibilityType wanted = IsPrinting() ? vsPrint : vsPreview;
    for (TvdxView *child : bars) {
        // A child hidden for this kind of output was still laid out above, so its place in the row
        // stays empty.
        if (!child->Visibility().testFlag(wanted))
            continue;
        child->PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
        child->PaintFill();
        child->PaintFrame();
        child->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    }
    // The marks are inset by one pixel on each side: at scale 2 with X = 5, a child at Left 10 and
    // 30 wide is marked from 20 + 5 + 1 = 26 to 80 + 5 - 1 = 84.
    if (IsDesigning())
        for (TvdxView *child : bars)
            if (child->IsSelected())
                checkered(canvas,
                          TRect(RoundInt(scaleX * double(child->Left())) + X + 1, RoundInt(scaleY * double(child->Top())) + Y + 1,
                                RoundInt(scaleX * double(child->Left() + child->Width())) + X - 1,
                                RoundInt(scaleY * double(child->Top() + child->Height())) + Y - 1),
                          kSelected);
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    // Painted last so that neither the children nor the selection marks cover the frame.
    PaintFrame();
}

TvdRectF TvdxBarCodeCompositeView::GetRealBounds()
{
    {
        // The picture is thrown away; the draw is done for its layout, so the bounds below match
        // the present children. Measuring therefore changes the children's positions and this
        // object's width.
        QImage scratch(4, 4, QImage::Format_RGB32);
        QPainterCanvas canvas(scratch);
        Draw(canvas, 1, 1, 0, 0);
    }
    TvdRectF r = TvdxView::GetRealBounds();
    // The larger overhang of the two end children counts for both sides: 7 on the left and 12 on
    // the right widen the bounds by 12 each way. Only linear barcodes are measured, so a 2D
    // barcode at an end adds nothing.
    double e = 0;
    const QList<TvdxView *> bars = Bars();
    if (!bars.isEmpty()) {
        if (auto *first = qobject_cast<TvdxBarCodeInternalView *>(bars.first()))
            e = std::max(e, std::fabs(std::nearbyint(double(first->GetRealBounds().Left - first->AbsLeft()))));
        if (auto *last = qobject_cast<TvdxBarCodeInternalView *>(bars.last()))
            e = std::max(e, std::nearbyint(double(last->GetRealBounds().Right - last->AbsLeft() - last->Width())));
    }
    r.Left -= e;
    r.Right += e;
    return r;
}

void TvdxBarCodeCompositeView::DoMouseEnter(TvdxComponent *aPreviousObject, TvdxInteractiveEventsParams &eventParams)
{
    TvdxView::DoMouseEnter(aPreviousObject, eventParams);
    // Also enlarges the area that IsContain accepts, until the mouse leaves.
    m_showMoveHandle = true;
    eventParams.Refresh = true;
}

void TvdxBarCodeCompositeView::DoMouseLeave(int x, int y, TvdxComponent *aNextObject,
                                            TvdxInteractiveEventsParams &eventParams)
{
    TvdxView::DoMouseLeave(x, y, aNextObject, eventParams);
    // Tested before the flag is cleared, so a leave without an earlier enter asks for no repaint.
    if (m_showMoveHandle)
        eventParams.Refresh = true;
    m_showMoveHandle = false;
}

bool TvdxBarCodeCompositeView::IsContain(double x, double y) const
{
    // While the handle is shown, a strip above the top left corner also counts as inside: for
    // AbsLeft 100 and AbsTop 50 it spans x 100 to 116 and y 30 to 52. The 2 units of overlap with
    // the object let the pointer pass between the two without a gap.
    if (m_showMoveHandle) {
        const double l = double(AbsLeft()), t = double(AbsTop());
        if (x >= l && x <= l + 16 && y >= t - 20 && y <= t + 2)
            return true;
    }
    return TvdxView::IsContain(x, y);
}
