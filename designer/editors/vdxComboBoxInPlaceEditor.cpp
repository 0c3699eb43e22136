/*
 * Shows a TvdxComboBoxView's items in a drop-down list and writes the chosen row back as the
 * view's ItemIndex. Mouse presses and InitializeUI() leave the event's scale in FLastScale;
 * CreateListBox() turns it into a font size and a row height, and GetPopupBounds() multiplies that
 * row height by the number of visible rows. view() casts FComponent anew at every call and gives
 * null for another type, so its callers test the result.
 */
#include "designer/editors/vdxComboBoxInPlaceEditor.h"

#include "objects/controls/vdxComboBox.h"
#include "platform/FontMap.h"
#include "platform/Rounding.h"
#include "report/vdFont.h"
#include "report/vdxClass_inplace.h"

#include <QListWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>

TvdxComboBoxView *TvdxComboBoxInPlaceEditor::view() const { return qobject_cast<TvdxComboBoxView *>(FComponent); }

bool TvdxComboBoxInPlaceEditor::DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                            TvdxInteractiveEventsParams &eventParams)
{
    // Stored before the base class handles the press, so a list created during that call already
    // uses this event's scale.
    FLastScale = eventParams.Scale;
    return TvdxInPlaceBaseListBoxEditor::DoMouseDown(x, y, button, shift, eventParams);
}

void TvdxComboBoxInPlaceEditor::InitializeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceBaseListBoxEditor::InitializeUI(eventParams);
    if (TvdxComboBoxView *v = view())
        v->SetNeedReDraw(true);
    FLastScale = eventParams.Scale;
}

void TvdxComboBoxInPlaceEditor::FinalizeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceBaseListBoxEditor::FinalizeUI(eventParams);
    if (TvdxComboBoxView *v = view())
        v->SetNeedReDraw(true);
    eventParams.Refresh = true;
    eventParams.Modified = true;
}

bool TvdxComboBoxInPlaceEditor::ApplySelection(QObject *sender)
{
    auto *list = qobject_cast<QListWidget *>(sender);
    TvdxComboBoxView *v = view();
    // Picking the row that is already set is no change: the view stays untouched and the result is
    // false.
    if (!list || !v || list->currentRow() == v->ItemIndex())
        return false;
    v->SetItemIndex(list->currentRow());
    return true;
}

void TvdxComboBoxInPlaceEditor::DrawListItem(QPainter &aCanvas, QListWidget *control, int index, const QRect &aRect,
                                             QStyle::State state)
{
    const QPalette &pal = control->palette();
    const bool selected = state & QStyle::State_Selected;
    aCanvas.fillRect(aRect, selected ? pal.brush(QPalette::Highlight) : control->palette().brush(QPalette::Base));
    aCanvas.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    aCanvas.setFont(control->font());
    aCanvas.drawText(QRect(aRect.left() + 2, aRect.top() + 1, aRect.width() - 2, aRect.height() - 1),
                     Qt::AlignLeft | Qt::AlignTop, control->item(index)->text());
}

int TvdxComboBoxInPlaceEditor::GetButtonSize()
{
    const int a = FRect.Height() - 1;
    // Drops an odd pixel: a height of 20 gives 19 and then 18, a height of 21 gives 20.
    return a - a % 2;
}

bool TvdxComboBoxInPlaceEditor::FillList()
{
    TvdxComboBoxView *v = view();
    if (!FListBox || !v)
        return false;
    FListBox->clear();
    FListBox->addItems(v->Items());
    FListBox->setCurrentRow(v->ItemIndex());
    return true;
}

void TvdxComboBoxInPlaceEditor::GetPopupBounds(TPoint &pos, int &width, int &height)
{
    TvdxComboBoxView *v = view();
    const int count = v ? int(v->Items().size()) : 0;
    // With a drop-down count of 8, 12 items give 8 rows and 3 items give 3; an empty list still
    // gets one row.
    const int rows = std::max(1, std::min(v ? v->DropDownCount() : 1, count));
    pos = TPoint(FRect.Left, FRect.Bottom + 1);
    width = FRect.Width();
    height = FItemHeight * rows + 3;
}

QListWidget *TvdxComboBoxInPlaceEditor::CreateListBox()
{
    QListWidget *list = TvdxInPlaceBaseListBoxEditor::CreateListBox();
    TvdxComboBoxView *v = view();
    if (!v)
        return list;
    const TvdFont *font = v->Font();
    const int ppi = FDevicePPI > 0 ? FDevicePPI : 96;
    // The height may be negative, so its absolute value is used below: -16 at scale 1 on a 192 ppi
    // device gives -8, hence 8 pixels. The lower bound of 1 is there because Qt accepts no pixel
    // size of zero.
    const int height = RoundInt(double(font->Height()) * double(FLastScale) * 96 / ppi);
    QFont qf(MapFontFamily(font->Name()));
    qf.setPixelSize(std::max(1, std::abs(height)));
    qf.setBold(font->Style().testFlag(TvdFont::fsBold));
    qf.setItalic(font->Style().testFlag(TvdFont::fsItalic));
    list->setFont(qf);
    // Rounded up so that no row is cut short: a content height of 15 at scale 1.25 gives 22.5,
    // hence 23.
    FItemHeight = int(std::clamp(std::ceil(double((v->ContentHeight() + 3) * FLastScale)), 1.0, 10000.0));
    const TColor color = v->Color();
    QPalette pal = list->palette();
    // DrawListItem() fills unselected rows with this Base brush, so a view without a colour gets
    // white rows.
    pal.setColor(QPalette::Base, color == clNone ? QColor(255, 255, 255) : toQColor(color));
    list->setPalette(pal);
    return list;
}

bool TvdxComboBoxInPlaceEditor::ShowPopup(QWidget *aParent, const TRect &aRect, int x, int y)
{
    if (TvdxComboBoxView *v = view())
        v->PreviewCoordinates(x, y);
    return TvdxInPlaceBaseListBoxEditor::ShowPopup(aParent, aRect, x, y);
}

namespace {
void registerComboBoxInPlaceEditor()
{
    vdxInPlaceEditorRegistry().Register(&TvdxComboBoxView::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxComboBoxInPlaceEditor>()}, {evBoth});
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(registerComboBoxInPlaceEditor)
