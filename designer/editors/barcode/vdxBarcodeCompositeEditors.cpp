/*
 * Builds and runs the context menus of a composite barcode and of the barcodes inside it, and
 * works out where the swap buttons between neighbours go. A menu tag carries the whole command:
 * GetMenuItems adds a type or preset index to a base number and Execute subtracts it again, so
 * both have to use the same bases. Execute first lets the general view editor handle the tag, then
 * applies its own commands to the selection, or to the editor's object when nothing is selected.
 * Retyping deletes the old view, so the designer's references to it are dropped beforehand and its
 * object list is reloaded afterwards.
 */
#include "designer/editors/barcode/vdxBarcodeCompositeEditors.h"

#include "barcode/vdxBarCodeCompositeView.h"
#include "barcode/vdxBarCodeInternalView.h"
#include "barcode/vdxBarPresets.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "core/vdxRes.h"
#include "platform/Exception.h"
#include "platform/Rounding.h"
#include "report/vdxClass_engine.h"

#include <QMenu>
#include <cmath>

TvdxBarcodeConstructionStruct TvdxBarcodeConstructionStruct::FromPaletteClass(const QMetaObject *paletteClass,
                                                                              int flag)
{
    TvdxBarcodeConstructionStruct s;
    s.FFlag = flag;
    // inherits() is also true for the class itself, so a palette class and anything derived from
    // it map to the same internal class. A null class matches neither branch and ends in the
    // exception.
    if (paletteClass && paletteClass->inherits(&TvdxBarCodeView::staticMetaObject))
        s.FClassRef = &TvdxBarCodeInternalView::staticMetaObject;
    else if (paletteClass && paletteClass->inherits(&TvdxBarcode2DView::staticMetaObject))
        s.FClassRef = &TvdxBarCodeInternal2DView::staticMetaObject;
    else
        throw Exception(QStringLiteral("Invalid Barcode class."));
    return s;
}

// Walks the palette in order and collects its own item pointers, not copies. With exactClass,
// entries of derived classes are left out. A negative start counts as 0, and a start past the end
// gives an empty list.
QList<TvdxObjectItem *> vdxBarcodePaletteItems(const QMetaObject *family, int from, bool exactClass)
{
    QList<TvdxObjectItem *> items;
    TvdxObjectCollection &palette = vdxObjectRegistry();
    for (int i = qMax(0, from); i < palette.Count(); ++i) {
        TvdxObjectItem *item = palette.GetObjectItem(i);
        if (!item->ClassRef)
            continue;
        if (exactClass ? item->ClassRef == family : item->ClassRef->inherits(family))
            items << item;
    }
    return items;
}

TvdxView *vdxReplaceInternalBarcode(TvdxBarCodeCompositeView *composite, TvdxView *old,
                                    const TvdxBarcodeConstructionStruct &what)
{
    if (!composite || !old)
        return nullptr;
    // The position is taken while the old view is still listed. A view that is not in this
    // composite is turned away here, before a new barcode is created.
    const int index = composite->Objects().IndexOf(old);
    if (index < 0)
        return nullptr;
    auto *fresh = qobject_cast<TvdxView *>(composite->AddBarcode(what.FClassRef, what.FFlag));
    if (!fresh)
        return nullptr; // the old barcode stays where it is
    // The new view's index is looked up after the delete, since removing the old one can shift it.
    // Replacing B in A, B, C by an appended D gives A, B, C, D, then A, C, D, and moving D from 2
    // to 1 ends in A, D, C. The caller's old pointer is dangling from here on.
    delete old;
    composite->Objects().Move(composite->Objects().IndexOf(fresh), index);
    return fresh;
}

// Returns false for a view that is not among the bars and for the last bar, which has no
// successor. The composite must not be null.
bool vdxSwapWithNextBarcode(TvdxBarCodeCompositeView *composite, TvdxView *bar)
{
    const QList<TvdxView *> bars = composite->Bars();
    const int i = int(bars.indexOf(bar));
    if (i < 0 || i + 1 >= bars.size())
        return false;
    TvdxObjectsNotifyList &objects = composite->Objects();
    const int a = objects.IndexOf(bars[i]);
    const int b = objects.IndexOf(bars[i + 1]);
    // The two moves leave other objects between the pair where they were. With X, A, Y, B the
    // indexes are 1 and 3: the first move gives X, B, A, Y, which pushes A to 2, and moving 2 to 3
    // gives X, B, Y, A.
    objects.Move(b, a);
    objects.Move(a + 1, b);
    return true;
}

QList<TvdxSwitchPosArea> vdxCompositeSwapAreas(TvdxBarCodeCompositeView *composite, double scale, double offsetX,
                                              double offsetY)
{
    QList<TvdxSwitchPosArea> areas;
    const QList<TvdxView *> bars = composite->Bars();
    if (composite->ContentType() != TvdxBarCodeCompositeView::ctRightToLeft || bars.size() < 2)
        return areas;
    // 16 pixels at 100 %, never nothing at small zooms.
    const int side = qMax(1, RoundInt(16 * scale));
    const double cy = double(composite->AbsTop()) + double(composite->Height()) / 2;
    for (int i = 0; i + 1 < bars.size(); ++i) {
        // The centre lies midway between the right edge of one bar and the left edge of the next,
        // shifted by the composite's own position. With AbsLeft 10, a bar from 0 to 100 and the
        // next at 120, cx is 10 + 110 = 120; at scale 1 without offset the 16-pixel square starts
        // at 112.
        const double cx = double(composite->AbsLeft()) +
                          (double(bars[i]->Left() + bars[i]->Width()) + double(bars[i + 1]->Left())) / 2;
        TvdxSwitchPosArea area;
        area.Rect = QRect(RoundInt(cx * scale + offsetX) - side / 2, RoundInt(cy * scale + offsetY) - side / 2, side, side);
        area.View = bars[i];
        areas << area;
    }
    return areas;
}

namespace vdxBarcodeCompositeEditorsImpl {

// "Linear" and "2D code" children with tags 100 + type and 200 + type.
void compositeTypeMenus(TvdxComponentEditor *editor, QMenu *parent)
{
    // Execute takes the type back out of the tag, so a type number has to stay below 100: a linear
    // type 100 would get tag 200 and be read as 2D type 0.
    QMenu *linear = parent->addMenu(GetResStr(3513));
    for (TvdxObjectItem *item : vdxBarcodePaletteItems(&TvdxBarCodeView::staticMetaObject, 0, true))
        editor->AddMenuItem(item->ButtonHint, 100 + item->Flags, false, linear);
    QMenu *twoD = parent->addMenu(GetResStr(3514));
    for (TvdxObjectItem *item : vdxBarcodePaletteItems(&TvdxBarcode2DView::staticMetaObject, 0, true))
        editor->AddMenuItem(item->ButtonHint, 200 + item->Flags, false, twoD);
}

bool compositeMayModify(TvdxComponent *c) { return c && !(c->Restrictions() & TvdxComponent::rfDontModify); }

} // namespace vdxBarcodeCompositeEditorsImpl

using namespace vdxBarcodeCompositeEditorsImpl;

void TvdxBarCodeCompositeEditor::GetMenuItems()
{
    if (!FMenu)
        return;
    QMenu *presets = FMenu->addMenu(GetResStr(3512));
    const QList<TvdxBaseBarPreset *> &list = vdxGlobalBarPresets();
    // Starts at 1, so the preset at index 0 is not offered. The tag keeps the list index: the
    // preset at index 2 gets 302, and Execute subtracts 300 again.
    for (int i = 1; i < list.size(); ++i)
        AddMenuItem(list[i]->Name, 300 + i, false, presets);
    QMenu *add = FMenu->addMenu(GetResStr(3804));
    compositeTypeMenus(this, add);
    AddMenuItem(GetResStr(3805), 49, false);
    FMenu->addSeparator();
    TvdxViewEditor::GetMenuItems();
}

bool TvdxBarCodeCompositeEditor::Execute(int tag, bool checked)
{
    const bool viewChanged = TvdxViewEditor::Execute(tag, checked);
    // Only its own commands touch the composites.
    if (tag != 49 && tag < 100)
        return viewChanged;
    QList<TvdxComponent *> targets;
    if (FDesigner && FDesigner->SelectedObjects() && FDesigner->SelectedObjects()->Count() > 0) {
        for (int i = 0; i < FDesigner->SelectedObjects()->Count(); ++i)
            targets << FDesigner->SelectedObjects()->Items(i);
    } else {
        targets << FComponent;
    }
    bool result = false;
    bool cleared = false;
    for (TvdxComponent *c : targets) {
        auto *composite = qobject_cast<TvdxBarCodeCompositeView *>(c);
        if (!composite || !compositeMayModify(composite))
            continue;
        result = true;
        // The ranges are tested from the top down, because a tag such as 305 would also pass the
        // tests for 200 and 100.
        if (tag >= 300) {
            const QList<TvdxBaseBarPreset *> &list = vdxGlobalBarPresets();
            if (tag - 300 < list.size())
                list[tag - 300]->SetPresset(composite);
        } else if (tag >= 200) {
            composite->Add2DBarcode(tag - 200);
        } else if (tag >= 100) {
            composite->AddLinearBarcode(tag - 100);
        } else if (tag == 49) {
            composite->Clear();
            cleared = true;
        }
    }
    // The reload waits until the loop is done, so one call covers all cleared composites.
    if (cleared && FDesigner)
        FDesigner->ReloadObjects();
    return viewChanged || result;
}

void TvdxBarCodeInternalEditor::GetMenuItems()
{
    if (!FMenu)
        return;
    QMenu *type = FMenu->addMenu(GetResStr(3502));
    compositeTypeMenus(this, type);
    FMenu->addSeparator();
    TvdxViewEditor::GetMenuItems();
}

bool TvdxBarCodeInternalEditor::Execute(int tag, bool checked)
{
    const bool viewChanged = TvdxViewEditor::Execute(tag, checked);
    if (tag < 100)
        return viewChanged;
    TvdxBarcodeConstructionStruct what;
    // Tag 205 asks for the 2D class with flag 5, tag 103 for the linear class with flag 3.
    what.FClassRef = tag >= 200 ? &TvdxBarCodeInternal2DView::staticMetaObject : &TvdxBarCodeInternalView::staticMetaObject;
    what.FFlag = tag >= 200 ? tag - 200 : tag - 100;
    // The loop below removes views from the selection, so it has to run over a copy of the list
    // rather than over SelectedObjects() itself.
    QList<TvdxComponent *> targets;
    if (FDesigner && FDesigner->SelectedObjects() && FDesigner->SelectedObjects()->Count() > 0) {
        for (int i = 0; i < FDesigner->SelectedObjects()->Count(); ++i)
            targets << FDesigner->SelectedObjects()->Items(i);
    } else {
        targets << FComponent;
    }
    bool changed = false;
    for (TvdxComponent *c : targets) {
        auto *internal = dynamic_cast<IvdxBarCodeInternal *>(c);
        auto *view = qobject_cast<TvdxView *>(c);
        if (!internal || !view || !compositeMayModify(c))
            continue;
        TvdxBarCodeCompositeView *composite = internal->GetParentComposite();
        if (!composite)
            continue;
        // The last active object and the selection entry have to go while the view still exists,
        // because the replacement below deletes it.
        if (FDesigner)
            FDesigner->ClearLastActiveObject();
        if (FDesigner && FDesigner->SelectedObjects())
            FDesigner->SelectedObjects()->Remove(view);
        // Compared before the replacement, since c points to a deleted object once that succeeds.
        // FComponent then moves on to the new view; otherwise this editor would keep a dangling
        // pointer.
        const bool own = c == FComponent;
        TvdxView *fresh = vdxReplaceInternalBarcode(composite, view, what);
        if (!fresh)
            continue;
        if (own)
            FComponent = fresh;
        changed = true;
    }
    if (changed && FDesigner)
        FDesigner->ReloadObjects();
    return viewChanged || changed;
}

void vdxRegisterBarcodeCompositeEditors()
{
    TvdxComponentEditorCollection &r = vdxComponentEditorRegistry();
    r.Register(&TvdxBarCodeCompositeView::staticMetaObject, vdxNewComponentEditor<TvdxBarCodeCompositeEditor>);
    r.Register(&TvdxBarCodeInternalView::staticMetaObject, vdxNewComponentEditor<TvdxBarCodeInternalEditor>);
    r.Register(&TvdxBarCodeInternal2DView::staticMetaObject, vdxNewComponentEditor<TvdxBarCodeInternalEditor>);
}

void vdxUnregisterBarcodeCompositeEditors()
{
    TvdxComponentEditorCollection &r = vdxComponentEditorRegistry();
    // Editors are removed by their factory function, not by class, so these have to be the same
    // functions that were registered.
    r.UnRegister(vdxNewComponentEditor<TvdxBarCodeCompositeEditor>);
    r.UnRegister(vdxNewComponentEditor<TvdxBarCodeInternalEditor>);
}

Q_CONSTRUCTOR_FUNCTION(vdxRegisterBarcodeCompositeEditors)
Q_DESTRUCTOR_FUNCTION(vdxUnregisterBarcodeCompositeEditors)
