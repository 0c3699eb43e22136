/*
 * Draws the items from the scroll bar's top line down and, in the interactive preview, turns mouse
 * input into scrolling or selection. An interactive drawing measures the text first, because the
 * content height decides whether the bar shows and so how wide the text may be. Drawing also
 * stores the line positions that later clicks are matched against, so hit tests refer to the last
 * painted state. Layout, highlight and hit test share the bar's top line index and must agree on
 * it.
 */
#include "objects/controls/vdxListBox.h"

#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "platform/Rounding.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDrawText.h"
#include "report/vdxDsgnIntf.h"

namespace {
// Bit of the shift state that is set while the left button is down; moves test it to notice a
// missed release.
constexpr TvdxShiftState kListBoxLeftHeld = 8;
} // namespace

TvdxListBoxView::TvdxListBoxView(TvdComponent *owner) : TvdxCustomListControlView(owner) {}

QString TvdxListBoxView::GetDescription() const { return GetResStrByName(QStringLiteral("obListBox")); }

bool TvdxListBoxView::IsInteractive() const
{
    const auto state = vdComponentState();
    const bool exporting = state.testFlag(csVdxExporting);
    // While exporting, both the interactive forms state and the export right are needed; the
    // preview right does not help there. Outside an export the preview right decides, except in
    // the designer.
    if (exporting && state.testFlag(csVdxInteractiveForms) && Editable().testFlag(ferAllowInExport))
        return true;
    return !IsDesigning() && !exporting && Editable().testFlag(ferAllowInPreview);
}

TRect TvdxListBoxView::GetTextRect(const TRect &rect)
{
    // The right margin is given up just when the bar takes it. This depends on the heights from
    // the bar's last Init, so Draw refreshes them before the text is laid out.
    if (IsInteractive() && m_scrollBar.IsVisible())
        return TvdxCustomListControlView::GetTextRect(rect);
    return rect;
}

void TvdxListBoxView::PrepareText(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX, double offsetY)
{
    SetUpDrawText(dt);
    SetDrawTextDimensions(dt, scaleX, scaleY, offsetX, offsetY);
    const QStringList items = DisplayItems();
    dt.SetText(items, false, 0);
    dt.SetParaBreaks(false, false);
    m_contentHeight = dt.CalcHeight();
    // The height above was measured over the full list, which the bar needs for its proportions.
    // The text is then set again from the top line for drawing; measuring after this step would
    // make the content seem to shrink as it scrolls.
    if (TopLineIndex() > 0) {
        dt.SetText(items, false, TopLineIndex());
        dt.SetParaBreaks(false, false);
    }
}

void TvdxListBoxView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    const bool interactive = IsInteractive();
    if (interactive) {
        PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
        TvdxDrawText &dt = DrawTextObject();
        TvdxDrawTextLocker lock(dt);
        PrepareText(dt, scaleX, scaleY, offsetX, offsetY);
        m_scrollBar.Init(m_contentHeight, Height(), TRect(m_fx, m_fy, m_fx1, m_fy1), int(m_items.size()));
    }
    TvdxView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    if (Color() == clNone)
        canvas.brush().style = BrushStyle::Clear;
    DrawItems(canvas);
    if (interactive) {
        // DrawItems has measured the text again, so the bar gets the new height. It also needs the
        // full bounds for each paint, because its Draw narrows them to the right-hand strip.
        m_scrollBar.Init(m_contentHeight, Height(), TRect(m_fx, m_fy, m_fx1, m_fy1), int(m_items.size()));
        m_scrollBar.Draw(canvas, scaleX, scaleY);
    }
}

void TvdxListBoxView::DrawItems(Canvas &canvas)
{
    TvdxDrawText &dt = DrawTextObject();
    TvdxDrawTextLocker lock(dt);
    PrepareText(dt, m_scaleX, m_scaleY, m_offsetX, m_offsetY);
    dt.DrawText(canvas, haLeft, vaTop, ulmNone, m_itemIndex - TopLineIndex());
    m_lineY = dt.GetLineY();
}

void TvdxListBoxView::FillMemoText(TvdxMemoView *memo)
{
    QStringList lines = m_items;
    lines.erase(lines.begin(), lines.begin() + std::min<qsizetype>(TopLineIndex(), lines.size()));
    memo->SetMemo(lines);
}

bool TvdxListBoxView::SelectItemAt(int y)
{
    for (size_t i = 0; i + 1 < m_lineY.size(); ++i) {
        if (m_lineY[i] <= y && y < m_lineY[i + 1]) {
            const int before = m_itemIndex;
            SetItemIndex(int(i) + TopLineIndex());
            return m_itemIndex != before;
        }
    }
    return false;
}

bool TvdxListBoxView::isPreviewEvent(const TvdxInteractiveEventsParams &eventParams) const
{
    return eventParams.EventSender == esPreview && Editable().testFlag(ferAllowInPreview);
}

// Adds the offset of the last drawing, which puts the mouse in the same device pixels as the line
// positions and the bar's rectangle.
int TvdxListBoxView::deviceX(int x) const { return RoundInt(x + m_offsetX); }
int TvdxListBoxView::deviceY(int y) const { return RoundInt(y + m_offsetY); }

bool TvdxListBoxView::DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                  TvdxInteractiveEventsParams &eventParams)
{
    if (!isPreviewEvent(eventParams))
        return TvdxCustomListControlView::DoMouseDown(x, y, button, shift, eventParams);
    if (button != mbLeft)
        return true;
    // The bar is asked first. A press it takes leaves the selection alone and does not set
    // m_mouseCaptured, so dragging the thumb never selects items.
    if (m_scrollBar.DoMouseDown(deviceX(x), deviceY(y))) {
        eventParams.Refresh = true;
    } else {
        const bool changed = SelectItemAt(deviceY(y));
        // Clicking the item that is already selected neither repaints nor marks the report as
        // modified.
        eventParams.Refresh = changed;
        eventParams.Modified = changed;
        m_mouseCaptured = true;
    }
    return true;
}

void TvdxListBoxView::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                TvdxInteractiveEventsParams &eventParams)
{
    if (!isPreviewEvent(eventParams)) {
        TvdxCustomListControlView::DoMouseUp(x, y, button, shift, eventParams);
        return;
    }
    if (button != mbLeft)
        return;
    m_scrollBar.DoMouseUp();
    m_mouseCaptured = false;
    // The thumb is drawn in another colour while held, so letting go needs a repaint.
    eventParams.Refresh = true;
}

void TvdxListBoxView::DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams)
{
    if (!isPreviewEvent(eventParams)) {
        TvdxCustomListControlView::DoMouseMove(x, y, shift, eventParams);
        return;
    }
    // The button was let go outside the object.
    if ((m_mouseCaptured || m_scrollBar.MouseCaptured()) && !(shift & kListBoxLeftHeld))
        DoMouseUp(x, y, mbLeft, shift, eventParams);
    if (m_scrollBar.MouseCaptured()) {
        m_scrollBar.DoMouseMove(deviceX(x), deviceY(y));
        eventParams.Refresh = true;
    } else {
        // The capture flag is tested first, so moving over the items without a press on them
        // selects nothing.
        const bool changed = m_mouseCaptured && SelectItemAt(deviceY(y));
        eventParams.Refresh = changed;
        eventParams.Modified = changed;
    }
}

bool TvdxListBoxView::DoMouseWheel(TvdxShiftState shift, int wheelDelta, const QPoint &mousePos,
                                   TvdxInteractiveEventsParams &eventParams)
{
    if (!isPreviewEvent(eventParams))
        return TvdxCustomListControlView::DoMouseWheel(shift, wheelDelta, mousePos, eventParams);
    eventParams.Refresh = m_scrollBar.DoMouseWheel(wheelDelta);
    return true;
}

namespace {
void registerListBox()
{
    vdRegisterClass<TvdxListBoxObject>();
    vdxObjectRegistry().RegisterObject1<TvdxListBoxView>(QImage(), QString(), QString(), 0, 86);
    vdxHideProperties(&TvdxListBoxView::staticMetaObject, QStringLiteral("ItemIndex;ItemsText"));
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(registerListBox)
