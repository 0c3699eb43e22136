/*
 * Connects the linear and 2D barcode objects to the designer's menu, with a modal dialog for full
 * editing and two check items for quick switching. The check items use tags 1 and 2, which Execute
 * has to interpret as GetMenuItems assigned them; tag 1 means check digit for linear barcodes but
 * auto size for 2D ones. Edit works on the editor's own object, whereas Execute changes every
 * suitable selected barcode through barcodeEdTargets.
 */
#include "designer/editors/barcode/vdxBarcodeEditors.h"

#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "core/vdxRes.h"
#include "designer/editors/barcode/vdxBarcode2DEditorForm.h"
#include "designer/editors/barcode/vdxBarcodeEditorForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"

namespace vdxBarcodeEditorsImpl {

// Every selected object of the class that may be modified (the editor's own
// object when nothing is selected).
template <class T>
QList<T *> barcodeEdTargets(TvdxCustomDesigner *designer, TvdxComponent *own)
{
    // The editor's object is used only when the selection is empty. A selection without a
    // matching, modifiable barcode gives an empty list, not a fallback to own.
    QList<TvdxComponent *> all;
    if (designer && designer->SelectedObjects() && designer->SelectedObjects()->Count() > 0)
        for (int i = 0; i < designer->SelectedObjects()->Count(); ++i)
            all << designer->SelectedObjects()->Items(i);
    else
        all << own;
    QList<T *> r;
    for (TvdxComponent *c : all)
        if (auto *t = qobject_cast<T *>(c); t && !(t->Restrictions() & TvdxComponent::rfDontModify))
            r << t;
    return r;
}

} // namespace vdxBarcodeEditorsImpl

using namespace vdxBarcodeEditorsImpl;

bool TvdxBarcodeEditor::Edit()
{
    auto *bar = qobject_cast<TvdxBarCodeView *>(FComponent);
    if (!bar)
        return false;
    TvdxBarcodeEditorForm form(FDesigner, FDesigner);
    form.SetBarcode(bar);
    // True only when the dialog was confirmed. On Cancel the form has already restored the barcode
    // by the time this returns.
    return vdUiProvider().ShowModal(form) == mrOk;
}

void TvdxBarcodeEditor::GetMenuItems()
{
    auto *bar = qobject_cast<TvdxBarCodeView *>(FComponent);
    if (!bar)
        return;
    // The check marks show the state of the editor's own barcode, even when others with different
    // settings are selected.
    AddMenuItem(GetResStrByName(QStringLiteral("bcCalcChecksum")), 1, bar->CalcCheckSum());
    AddMenuItem(GetResStrByName(QStringLiteral("bcShowText")), 2, bar->ShowText());
    TvdxViewEditor::GetMenuItems();
}

bool TvdxBarcodeEditor::Execute(int tag, bool checked)
{
    const bool viewChanged = TvdxViewEditor::Execute(tag, checked);
    if (tag != 1 && tag != 2)
        return viewChanged;
    const QList<TvdxBarCodeView *> targets = barcodeEdTargets<TvdxBarCodeView>(FDesigner, FComponent);
    // All targets get the same value, so a mixed selection ends up uniform. With three barcodes
    // selected and one of them protected, two are set and the result is true, even if they already
    // had that value.
    for (TvdxBarCodeView *b : targets) {
        if (tag == 1)
            b->SetCalcCheckSum(checked);
        else
            b->SetShowText(checked);
    }
    return viewChanged || !targets.isEmpty();
}

bool TvdxBarcode2DEditor::Edit()
{
    auto *bar = qobject_cast<TvdxBarcode2DView *>(FComponent);
    if (!bar)
        return false;
    TvdxBarcode2DEditorForm form(FDesigner, FDesigner);
    form.SetBarcode(bar);
    return vdUiProvider().ShowModal(form) == mrOk;
}

void TvdxBarcode2DEditor::GetMenuItems()
{
    auto *bar = qobject_cast<TvdxBarcode2DView *>(FComponent);
    if (!bar)
        return;
    // Tag 1 stands for auto size here, unlike in the linear editor.
    AddMenuItem(GetResStrByName(QStringLiteral("pvAutoSize")), 1, bar->AutoSize());
    AddMenuItem(GetResStrByName(QStringLiteral("bcShowText")), 2, bar->ShowText());
    TvdxViewEditor::GetMenuItems();
}

bool TvdxBarcode2DEditor::Execute(int tag, bool checked)
{
    const bool viewChanged = TvdxViewEditor::Execute(tag, checked);
    if (tag != 1 && tag != 2)
        return viewChanged;
    const QList<TvdxBarcode2DView *> targets = barcodeEdTargets<TvdxBarcode2DView>(FDesigner, FComponent);
    for (TvdxBarcode2DView *b : targets) {
        if (tag == 1)
            b->SetAutoSize(checked);
        else
            b->SetShowText(checked);
    }
    return viewChanged || !targets.isEmpty();
}

void vdxRegisterBarcodeEditors()
{
    vdxComponentEditorRegistry().Register(&TvdxBarCodeView::staticMetaObject, vdxNewComponentEditor<TvdxBarcodeEditor>);
    vdxComponentEditorRegistry().Register(&TvdxBarcode2DView::staticMetaObject,
                                          vdxNewComponentEditor<TvdxBarcode2DEditor>);
}

void vdxUnregisterBarcodeEditors()
{
    vdxComponentEditorRegistry().UnRegister(vdxNewComponentEditor<TvdxBarcodeEditor>);
    vdxComponentEditorRegistry().UnRegister(vdxNewComponentEditor<TvdxBarcode2DEditor>);
}

// Qt runs the first function during static initialisation and the second at unload, so the
// registry has to be usable before main() starts.
Q_CONSTRUCTOR_FUNCTION(vdxRegisterBarcodeEditors)
Q_DESTRUCTOR_FUNCTION(vdxUnregisterBarcodeEditors)
