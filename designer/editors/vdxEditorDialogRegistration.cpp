/*
 * Runs the modal editors for report components and enters them by name in the shared dialog table.
 * A run function casts the component to the type its dialog needs and returns false when it does
 * not fit or the dialog is not confirmed. The frame, fill and string-list results are written back
 * here, after vdxRunModalDialog() has returned true; the format, highlight, data band and group
 * dialogs get the object itself and are only run. The highlight form has a second use as a child
 * widget on a memo editor tab, where Finish() commits it in place of its own OK button.
 */
#include "designer/editors/vdxEditorDialogRegistration.h"

#include "designer/editors/band/vdxDataBandEditorForm.h"
#include "designer/editors/band/vdxGroupEditorForm.h"
#include "designer/editors/base/vdxEditorsHost.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/format/vdxFormatEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/highlight/vdxHighlightEditorForm.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/page/vdxPageEditorForm.h"
#include "designer/editors/strings/vdxStringsEditorForm.h"
#include "designer/periphery/hyperlink/vdxHyperlinkEditor.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_shape.h"

#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

bool vdxRunModalDialog(QDialog &dialog)
{
    if (vdUiProvider().ShowModal(dialog) != mrOk)
        return false;
    // accept() is called only if the dialog has not been accepted yet; without the test, a dialog
    // closed with its own OK button would commit twice.
    if (dialog.result() != QDialog::Accepted)
        dialog.accept();
    // A dialog that refused OK (a bad value) stays open: nothing was committed.
    return dialog.result() == QDialog::Accepted;
}

namespace vdxEditorDialogRegistration_cpp {

bool runFormat(TvdxCustomDesigner *, TvdxComponent *component)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(component);
    if (!memo)
        return false;
    TvdxFormatEditorForm form;
    form.SetMemo(memo);
    form.ShowStep();
    return vdxRunModalDialog(form);
}

bool runHighlight(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(component);
    if (!memo)
        return false;
    TvdxHighlightEditorForm form;
    form.Designer = designer;
    form.SetMemoView(memo);
    return vdxRunModalDialog(form);
}

bool runFrame(TvdxCustomDesigner *, TvdxComponent *component)
{
    auto *view = qobject_cast<TvdxView *>(component);
    if (!view || !view->Frame())
        return false;
    TvdxFrameEditorForm form;
    form.SetFrame(view->Frame());
    if (!vdxRunModalDialog(form))
        return false;
    // The view keeps its own frame object and only takes over the edited values, so this line must
    // stay behind the confirmation test.
    view->Frame()->Assign(form.Frame());
    return true;
}

bool runFill(TvdxCustomDesigner *, TvdxComponent *component)
{
    auto *view = qobject_cast<TvdxView *>(component);
    if (!view || !view->Fill())
        return false;
    TvdxFillEditorForm form;
    // A shape takes a plain brush only: no gradient, no glass.
    form.SetIsSimpleFill(qobject_cast<TvdxShapeView *>(view) != nullptr);
    form.SetFill(view->Fill());
    if (!vdxRunModalDialog(form))
        return false;
    view->SetFill(form.Fill());
    return true;
}

bool runHyperlink(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *view = qobject_cast<TvdxView *>(component);
    return view && vdxEditHyperlink(designer, view);
}

bool runPicture(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *view = qobject_cast<TvdxPictureView *>(component);
    return view && view->Picture() && vdxEditPicture(view->Picture(), qobject_cast<QWidget *>(designer));
}

// The component's text lines or items, else its first writable string-list
// property.
bool runStrings(TvdxCustomDesigner *, TvdxComponent *component)
{
    if (!component)
        return false;
    const QMetaObject *mo = component->metaObject();
    QList<int> order;
    for (const char *preferred : {"Memo", "Lines", "Items"})
        if (const int at = mo->indexOfProperty(preferred); at >= 0)
            order << at;
    // The preferred properties get listed a second time here, which does no harm: one that fits
    // ends the loop below at its first turn, and one that does not is skipped again. With only
    // Items present, at index 7 of 10, the order is 7, 0, 1 and so on to 9.
    for (int i = 0; i < mo->propertyCount(); ++i)
        order << i;
    for (const int i : order) {
        const QMetaProperty p = mo->property(i);
        // Both tests are needed: the form edits nothing but string lists, and a read-only property
        // could not take the result.
        if (p.metaType().id() != QMetaType::QStringList || !p.isWritable())
            continue;
        TvdxStringsEditorForm form;
        form.SetLines(p.read(component).toStringList());
        // Cancelling ends the whole command; the loop does not go on to offer the next string
        // list.
        if (!vdxRunModalDialog(form))
            return false;
        p.write(component, form.Lines());
        return true;
    }
    return false;
}

// The dialog edits the designer's shown page.
bool runPageOptions(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *form = qobject_cast<TvdxDesignerForm *>(designer);
    auto *page = qobject_cast<TvdxReportPage *>(component);
    // The dialog is handed the designer form and not the page, so for a component other than the
    // shown page it would edit the wrong one.
    if (!form || !page || form->Page() != page)
        return false;
    TvdxPageEditorForm dialog(form);
    if (!vdxRunModalDialog(dialog))
        return false;
    form->UpdatePageDimensions();
    return true;
}

bool runDataBand(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *band = qobject_cast<TvdxDataBand *>(component);
    if (!band)
        return false;
    TvdxDataBandEditorForm form(designer, designer);
    form.SetDataBand(band);
    return vdxRunModalDialog(form);
}

bool runGroup(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *band = qobject_cast<TvdxGroupHeader *>(component);
    if (!band)
        return false;
    TvdxGroupEditorForm form(designer, designer);
    form.SetGroupHeader(band);
    return vdxRunModalDialog(form);
}

// The highlight editor on the memo editor's Highlight tab, without its own
// OK and Cancel: it commits with the memo editor.
class HostedHighlightEditor : public TvdxMemoHostedEditor {
public:
    explicit HostedHighlightEditor(TvdxCustomDesigner *designer) : m_designer(designer) {}
    void Host(QWidget *tab, TvdxCustomMemoView *view, const QString &) override
    {
        // The tab becomes the form's parent and deletes it if the tab goes first.
        m_form = new TvdxHighlightEditorForm(tab);
        // A dialog is a top-level window even when it has a parent; these flags make it an
        // ordinary child that the tab's layout can place.
        m_form->setWindowFlags(Qt::Widget);
        m_form->OkB->hide();
        m_form->CancelB->hide();
        m_form->Designer = m_designer;
        m_form->SetMemoView(view);
        // A widget can have only one layout, so one already on the tab is used again.
        QLayout *layout = tab->layout() ? tab->layout() : new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_form);
        m_form->show();
    }
    void Finish(bool ok) override
    {
        // The form is null when Host() never ran or the tab has already deleted it; then there is
        // nothing to commit, and the delete below does nothing.
        if (m_form && ok)
            m_form->Commit();
        delete m_form.data();
    }

private:
    TvdxCustomDesigner *m_designer;
    // A QPointer because the tab, as parent, can destroy the form before Finish() is called; it
    // then turns null instead of dangling.
    QPointer<TvdxHighlightEditorForm> m_form;
};

} // namespace vdxEditorDialogRegistration_cpp

void vdxRegisterEditorDialogs()
{
    using namespace vdxEditorDialogRegistration_cpp;
    // Taken by reference: a copy would receive the entries and leave the shared table as it was.
    QHash<QString, TvdxEditorDialog> &dialogs = vdxEditorDialogs();
    const std::pair<const char *, TvdxEditorDialog> table[] = {
        {"Format", &runFormat},     {"Highlight", &runHighlight},     {"Frame", &runFrame},
        {"Fill", &runFill},         {"Hyperlink", &runHyperlink},     {"Picture", &runPicture},
        {"Strings", &runStrings},   {"PageOptions", &runPageOptions}, {"DataBand", &runDataBand},
        {"Group", &runGroup},
    };
    // A key that is already there keeps its function, so a second call adds nothing.
    for (const auto &[key, run] : table)
        if (!dialogs.contains(QLatin1String(key)))
            dialogs.insert(QLatin1String(key), run);
    if (!vdxMemoHighlightEditor())
        vdxMemoHighlightEditor() = [](TvdxCustomDesigner *designer) -> std::unique_ptr<TvdxMemoHostedEditor> {
            // The hook is a factory: every call makes a new hosted editor, which the caller owns,
            // so two memo editors do not share one form pointer.
            return std::make_unique<HostedHighlightEditor>(designer);
        };
}
