/*
 * Provides the designer's in-place editors for barcodes, chiefly three list editors for the
 * composite: one replaces the part under the mouse, one adds a part, one applies a preset. Each
 * fills its list in FillList() and later turns the chosen row back into an entry in
 * ApplySelection(), so both must count rows alike. The replacing editor also carries state between
 * events: mouse moves set FLastMouse, GetButtonPos() derives FLastComponent from it, and drawing
 * stores the swap areas that DoMouseUp() tests. The editors are registered when the module loads.
 */
#include "designer/editors/inplace/vdxBarcodeInPlaceEditors.h"

#include "barcode/vdxBarCodeCompositeView.h"
#include "barcode/vdxBarPresets.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"

#include <QListWidget>
#include <QPainter>

namespace vdxBarcodeInPlaceEditorsImpl {

// Shared by the list editors here so that their rows look the same. The background fills the whole
// row while the text starts 20 pixels in.
void barcodeInPlaceDrawRow(QPainter &p, const QRect &r, const QString &text, QStyle::State state)
{
    const bool selected = state & QStyle::State_Selected;
    p.fillRect(r, selected ? QColor(0, 120, 215) : QColor(Qt::white));
    p.setPen(selected ? Qt::white : Qt::black);
    p.drawText(r.adjusted(20, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace vdxBarcodeInPlaceEditorsImpl

using namespace vdxBarcodeInPlaceEditorsImpl;

TvdxInPlaceBarcodeCompositeBaseTypeEditor::TvdxInPlaceBarcodeCompositeBaseTypeEditor(const QMetaObject *aClassRef,
                                                                                     QWidget *aOwner)
    : TvdxInPlaceCustomListBoxEditor(aClassRef, aOwner)
{
    FButtonSize = 18;
}

// Gives null when the component is missing or is no composite, so callers have to test the result.
TvdxBarCodeCompositeView *TvdxInPlaceBarcodeCompositeBaseTypeEditor::Composite() const
{
    return qobject_cast<TvdxBarCodeCompositeView *>(FComponent);
}

// Rebuilds FKinds from the palette and, if the list box exists, its rows too. The result tells
// whether any kind was found, with or without a list box.
bool TvdxInPlaceBarcodeCompositeBaseTypeEditor::FillList()
{
    FKinds.clear();
    QStringList names;
    TvdxObjectCollection &palette = vdxObjectRegistry();
    // Starts at 1, so palette item 0 is never offered.
    for (int i = 1; i < palette.Count(); ++i) {
        TvdxObjectItem *item = palette.GetObjectItem(i);
        // The null test has to come first, because the class is used by inherits() below.
        if (!item->ClassRef || item->CategoryName != QLatin1String("Barcode"))
            continue;
        if (!item->ClassRef->inherits(&TvdxBarCodeView::staticMetaObject) &&
            !item->ClassRef->inherits(&TvdxBarcode2DView::staticMetaObject))
            continue;
        // Kind and name are appended together, which keeps list row r and FKinds[r] the same
        // entry. Sorting or filtering only one of them would apply the wrong barcode.
        FKinds << TvdxBarcodeConstructionStruct::FromPaletteClass(item->ClassRef, item->Flags);
        names << item->ButtonHint;
    }
    if (FListBox) {
        FListBox->clear();
        FListBox->addItems(names);
    }
    return !FKinds.isEmpty();
}

void TvdxInPlaceBarcodeCompositeBaseTypeEditor::DrawListItem(QPainter &aCanvas, QListWidget *control, int index,
                                                             const QRect &aRect, QStyle::State state)
{
    if (control && index >= 0 && index < control->count())
        barcodeInPlaceDrawRow(aCanvas, aRect, control->item(index)->text(), state);
}

// ---------------------------------------------------------------------------
void TvdxInPlaceBarcodeCompEditor::InitializeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceBarcodeCompositeBaseTypeEditor::InitializeUI(eventParams);
    // Until this is set, GetButtonPos() finds no part and DrawCustomEditor() offers no swap areas.
    FShowGUI = true;
}

void TvdxInPlaceBarcodeCompEditor::FinalizeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceBarcodeCompositeBaseTypeEditor::FinalizeUI(eventParams);
    FShowGUI = false;
    // The areas hold pointers to views, so they must not outlast the editing session.
    FListEvents.clear();
}

// Also sets FLastComponent to the part under the mouse, or to null; HasButton() and
// ApplySelection() depend on that. When there is nothing to show, the button is placed far outside
// the view.
TPoint TvdxInPlaceBarcodeCompEditor::GetButtonPos()
{
    FLastComponent = nullptr;
    TvdxBarCodeCompositeView *c = Composite();
    const double scale = FScale > 0 ? double(FScale) : 1.0;
    if (!FShowGUI || !c)
        return TPoint(-1000, -1000);
    // The mouse in unscaled report units.
    const double ux = (FLastMouse.x() - double(FOffsetX)) / scale;
    // Example for one axis: mouse 150, offset 50 and scale 2 give 50. A part at 40 with width 30
    // is hit, and its centre 55 maps back to 160, so a button of size 18 starts at 151.
    const double uy = (FLastMouse.y() - double(FOffsetY)) / scale;
    for (TvdxView *bar : c->Bars()) {
        const double l = double(bar->AbsLeft()), t = double(bar->AbsTop());
        // The edges count as inside, so on a shared border the part that comes first in Bars()
        // wins.
        if (ux >= l && ux <= l + double(bar->Width()) && uy >= t && uy <= t + double(bar->Height())) {
            FLastComponent = bar;
            const int size = GetButtonSize();
            return TPoint(int((l + double(bar->Width()) / 2) * scale + double(FOffsetX)) - size / 2,
                          int((t + double(bar->Height()) / 2) * scale + double(FOffsetY)) - size / 2);
        }
    }
    return TPoint(-1000, -1000);
}

bool TvdxInPlaceBarcodeCompEditor::HasButton()
{
    // Called for its side effect: it brings FLastComponent up to date with the last mouse
    // position.
    GetButtonPos();
    return FLastComponent != nullptr;
}

bool TvdxInPlaceBarcodeCompEditor::ApplySelection(QObject *sender)
{
    auto *list = qobject_cast<QListWidget *>(sender);
    const int row = list ? list->currentRow() : -1;
    TvdxBarCodeCompositeView *c = Composite();
    // The remembered part may have left the composite since the last mouse move. The contains()
    // test compares pointers only, so it works without touching the old object.
    if (row < 0 || row >= FKinds.size() || !c || !FLastComponent || !c->Bars().contains(FLastComponent))
        return false;
    TvdxView *fresh = vdxReplaceInternalBarcode(c, FLastComponent, FKinds[row]);
    if (!fresh)
        return false;
    // The old part has been replaced, so the editor must go on with the new one.
    FLastComponent = fresh;
    return true;
}

void TvdxInPlaceBarcodeCompEditor::DrawCustomEditor(Canvas &aCanvas, const QRect &aRect)
{
    TvdxInPlaceBarcodeCompositeBaseTypeEditor::DrawCustomEditor(aCanvas, aRect);
    FListEvents.clear();
    TvdxBarCodeCompositeView *c = Composite();
    if (!FShowGUI || !c)
        return;
    // Worked out afresh on each drawing from the current scale and offset, so that the areas
    // clicked are the ones seen.
    FListEvents = vdxCompositeSwapAreas(c, FScale > 0 ? double(FScale) : 1.0, double(FOffsetX), double(FOffsetY));
    // Only a canvas backed by a QPainter gets the marks; the areas are kept in either case.
    if (auto *qc = dynamic_cast<QPainterCanvas *>(&aCanvas)) {
        QPainter &p = qc->painter();
        for (const TvdxSwitchPosArea &a : FListEvents) {
            p.fillRect(a.Rect, Qt::white);
            p.setPen(Qt::black);
            // With a one-pixel pen, drawRect() reaches one pixel beyond the rectangle to the right
            // and bottom; the adjustment keeps the border inside the area.
            p.drawRect(a.Rect.adjusted(0, 0, -1, -1));
            p.drawText(a.Rect, Qt::AlignCenter, QStringLiteral("\u21c4"));
        }
    }
}

bool TvdxInPlaceBarcodeCompEditor::DoMouseMove(int x, int y, TvdxShiftState shift,
                                               TvdxInteractiveEventsParams &eventParams)
{
    const bool r = TvdxInPlaceBarcodeCompositeBaseTypeEditor::DoMouseMove(x, y, shift, eventParams);
    // GetButtonPos() receives no coordinates and relies on this stored position.
    FLastMouse = QPoint(x, y);
    return r;
}

bool TvdxInPlaceBarcodeCompEditor::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                             TvdxInteractiveEventsParams &eventParams)
{
    bool handled = TvdxInPlaceBarcodeCompositeBaseTypeEditor::DoMouseUp(x, y, button, shift, eventParams);
    // Swapping is for the designer only; elsewhere the base class result stands.
    if (eventParams.EventSender != esDesigner)
        return handled;
    TvdxBarCodeCompositeView *c = Composite();
    for (const TvdxSwitchPosArea &a : FListEvents) {
        if (!c || !a.IsInRect(QPoint(x, y)))
            continue;
        // Leaves the loop right after the swap, since the remaining areas describe the old order
        // until the next drawing.
        vdxSwapWithNextBarcode(c, a.View);
        // The composite alone is selected afterwards.
        if (TvdxSelectedObjectsList *sel = eventParams.SelectionList ? eventParams.SelectionList : ComponentsGroup) {
            // The event's own list is preferred and ComponentsGroup is the fallback. With neither,
            // the selection is left alone.
            sel->Clear();
            sel->Add(c);
        }
        eventParams.Refresh = true;
        eventParams.Modified = true;
        return true;
    }
    return handled;
}

// ---------------------------------------------------------------------------
TPoint TvdxInPlaceBarcodeCompositeAddEditor::GetButtonPos()
{
    // Must come first, as FRect is read below. The button sits in the lower right corner: right
    // 200, bottom 100 and size 18 give 182, 82.
    UpdateEditorRect();
    const int size = GetButtonSize();
    return TPoint(FRect.Right - size, FRect.Bottom - size);
}

bool TvdxInPlaceBarcodeCompositeAddEditor::ApplySelection(QObject *sender)
{
    auto *list = qobject_cast<QListWidget *>(sender);
    const int row = list ? list->currentRow() : -1;
    TvdxBarCodeCompositeView *c = Composite();
    if (row < 0 || row >= FKinds.size() || !c)
        return false;
    // The class and the flag of the palette entry are both passed on. True means that a part was
    // really added.
    return c->AddBarcode(FKinds[row].FClassRef, FKinds[row].FFlag) != nullptr;
}

// ---------------------------------------------------------------------------
TvdxInPlaceBarcodeCompositePresetEditor::TvdxInPlaceBarcodeCompositePresetEditor(const QMetaObject *aClassRef,
                                                                                 QWidget *aOwner)
    : TvdxInPlaceCustomListBoxEditor(aClassRef, aOwner)
{
    FButtonSize = 18;
}

bool TvdxInPlaceBarcodeCompositePresetEditor::HasButton() { return !vdxGlobalBarPresets().isEmpty(); }

bool TvdxInPlaceBarcodeCompositePresetEditor::FillList()
{
    if (FListBox) {
        FListBox->clear();
        const QList<TvdxBaseBarPreset *> &list = vdxGlobalBarPresets();
        // Preset 0 is left out of the list, so row r stands for preset r + 1.
        for (int i = 1; i < list.size(); ++i)
            FListBox->addItem(list[i]->Name);
    }
    return true;
}

void TvdxInPlaceBarcodeCompositePresetEditor::DrawListItem(QPainter &aCanvas, QListWidget *control, int index,
                                                           const QRect &aRect, QStyle::State state)
{
    if (control && index >= 0 && index < control->count())
        barcodeInPlaceDrawRow(aCanvas, aRect, control->item(index)->text(), state);
}

bool TvdxInPlaceBarcodeCompositePresetEditor::ApplySelection(QObject *sender)
{
    auto *list = qobject_cast<QListWidget *>(sender);
    const int row = list ? list->currentRow() : -1;
    auto *c = qobject_cast<TvdxBarCodeCompositeView *>(FComponent);
    const QList<TvdxBaseBarPreset *> &presets = vdxGlobalBarPresets();
    // Allows for that shift: with four presets, rows 0 to 2 are valid and row 0 applies preset 1.
    if (row < 0 || row + 1 >= presets.size() || !c)
        return false;
    presets[row + 1]->SetPresset(c);
    return true;
}

// ---------------------------------------------------------------------------
void vdxRegisterBarcodeInPlaceEditors()
{
    auto &registry = vdxInPlaceEditorRegistry();
    registry.Register(&TvdxBarcode2DView::staticMetaObject, {vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>()});
    registry.Register(&TvdxBarCodeView::staticMetaObject, {vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>()});
    // Used once for each of the composite's three editors. The two registrations above pass no
    // visibility and take the default.
    const TvdxComponentEditorVisibility designerOnly = vdxEditorVisibility(evDesigner);
    registry.Register(&TvdxBarCodeCompositeView::staticMetaObject,
                      {vdxInPlaceEditorClass<TvdxInPlaceBarcodeCompEditor>(),
                       vdxInPlaceEditorClass<TvdxInPlaceBarcodeCompositeAddEditor>(),
                       vdxInPlaceEditorClass<TvdxInPlaceBarcodeCompositePresetEditor>()},
                      {designerOnly, designerOnly, designerOnly});
}

// Mirrors the registration pair by pair, so an editor added there needs its own call here.
void vdxUnregisterBarcodeInPlaceEditors()
{
    vdxUnregisterInPlaceEditor(&TvdxBarcode2DView::staticMetaObject,
                               vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>());
    vdxUnregisterInPlaceEditor(&TvdxBarCodeView::staticMetaObject, vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>());
    // All three go, not only the type editor.
    vdxUnregisterInPlaceEditor(&TvdxBarCodeCompositeView::staticMetaObject,
                               vdxInPlaceEditorClass<TvdxInPlaceBarcodeCompEditor>());
    vdxUnregisterInPlaceEditor(&TvdxBarCodeCompositeView::staticMetaObject,
                               vdxInPlaceEditorClass<TvdxInPlaceBarcodeCompositeAddEditor>());
    vdxUnregisterInPlaceEditor(&TvdxBarCodeCompositeView::staticMetaObject,
                               vdxInPlaceEditorClass<TvdxInPlaceBarcodeCompositePresetEditor>());
}

// Qt runs the first function while the module loads, before main() in a program, and the second
// when it unloads. The registration therefore must not rely on an application object.
Q_CONSTRUCTOR_FUNCTION(vdxRegisterBarcodeInPlaceEditors)
Q_DESTRUCTOR_FUNCTION(vdxUnregisterBarcodeInPlaceEditors)
