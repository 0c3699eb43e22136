/*
 * Shows the combo box's current text on a single line and copies that text from the items when the
 * selection changes. Draw lets the base view paint first, then DrawContent lays the text out from
 * the view's stored scale and offsets. Layout uses a draw-text object shared with other views, so
 * it runs under a lock. Line positions and content height are kept from the last drawing.
 */
#include "objects/controls/vdxComboBox.h"

#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "platform/Rounding.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDrawText.h"
#include "report/vdxDsgnIntf.h"

TvdxComboBoxView::TvdxComboBoxView(TvdComponent *owner) : TvdxCustomListControlView(owner) {}

QString TvdxComboBoxView::GetDescription() const { return GetResStrByName(QStringLiteral("obComboBox")); }

void TvdxComboBoxView::SetItemIndex(int value)
{
    TvdxCustomListControlView::SetItemIndex(value);
    // Repeats the base's range test so the text changes just when the index was accepted. With
    // three items, passing 5 or -1 leaves both index and text alone.
    if (!IsLoading() && value >= 0 && value <= m_items.size() - 1)
        m_text = m_items.at(m_itemIndex);
}

void TvdxComboBoxView::PreviewCoordinates(int &x, int &y) const
{
    x = RoundInt(x + m_offsetX);
    y = RoundInt(y + m_offsetY);
}

void TvdxComboBoxView::PrepareText(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX, double offsetY)
{
    SetUpDrawText(dt);
    SetDrawTextDimensions(dt, scaleX, scaleY, offsetX, offsetY);
    // An empty text still measures one line.
    TvdWideStrings shown;
    shown.SetText(m_text.isEmpty() ? QStringLiteral("\r\n") : m_text);
    dt.SetText(IsDesigning() && IsDataField() ? DisplayItems() : shown.Strings(), false, 0);
    dt.SetParaBreaks(false, false);
    m_contentHeight = dt.CalcHeight();
}

void TvdxComboBoxView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    DrawContent(canvas);
}

void TvdxComboBoxView::DrawContent(Canvas &canvas)
{
    TvdxDrawText &dt = DrawTextObject();
    // Held until GetLineY has been read, since another view using the shared object in between
    // would replace this layout.
    TvdxDrawTextLocker lock(dt);
    PrepareText(dt, m_scaleX, m_scaleY, m_offsetX, m_offsetY);
    dt.DrawText(canvas, haLeft, vaTop, ulmNone, -1);
    m_lineY = dt.GetLineY();
}

void TvdxComboBoxView::FillMemoText(TvdxMemoView *memo)
{
    TvdWideStrings lines;
    lines.SetText(m_text);
    memo->SetMemo(lines.Strings());
}

void TvdxComboBoxView::DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams)
{
    // Redraws once after the flag is raised, on a preview move with an empty shift state; clearing
    // it keeps later moves from repainting.
    if (m_needReDraw && eventParams.EventSender == esPreview && shift == 0 && m_canvas) {
        const double scale = double(eventParams.Scale);
        Draw(*m_canvas, scale, scale, double(eventParams.OffsetX), double(eventParams.OffsetY));
        m_needReDraw = false;
    }
    TvdxCustomListControlView::DoMouseMove(x, y, shift, eventParams);
}

namespace {
void registerComboBox()
{
    vdRegisterClass<TvdxComboBoxObject>();
    vdxObjectRegistry().RegisterObject1<TvdxComboBoxView>(QImage(), QString(), QString(), 0, 87);
    vdxHideProperties(&TvdxComboBoxView::staticMetaObject, QStringLiteral("ItemIndex;ItemsText"));
}
} // namespace

// Runs when the binary is loaded, so registration needs no explicit call.
Q_CONSTRUCTOR_FUNCTION(registerComboBox)
