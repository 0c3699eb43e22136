// The designer's own tools plugged into its window: the object inspector,
// the report and data trees, the undo buffer, the object clipboard and the
// script editor on the code page.
#include "designer/editors/component/vdxStandardComponentEditors.h"
#include "designer/editors/memo/vdxEditExpr.h"
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "designer/editors/vdxEditorDialogRegistration.h"
#include "designer/editing/vdxClipboard.h"
#include "designer/editing/vdxUndoBuffer.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/scripteditor/vdxCodeCompletion.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxDataTree.h"
#include "designer/trees/vdxReportTree.h"
#include "preview/vdxDock.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_engine.h"
#include "script/ov_iinterpreter.h"

#include <QBoxLayout>
#include <QColor>
#include <QDropEvent>
#include <QMimeData>

namespace vdxDesignerModules_cpp {

// The window's handle on one of the designer's dock forms. The form is made
// with the designer as its owner (the inspector insists) and docks itself,
// so the layout preferences find it by its own class; the handle lives
// hidden inside it and goes with it.
template <class Form>
class TvdxToolHandle : public TvdxDesignerToolWindow {
public:
    // Passing the form as the QWidget parent ties the lifetimes together: Qt deletes the handle
    // while it destroys the form, so FForm stays valid for as long as the handle exists. Both form
    // and site are dereferenced here and must not be null.
    TvdxToolHandle(TvdxDesignerForm *designer, Form *form, TvdxDockSite *site)
        : TvdxDesignerToolWindow(form), FDesigner(designer), FForm(form)
    {
        // The suffix keeps the two objects apart in a search by name: the data tree's form is
        // called vdxDataTreeForm, its handle vdxDataTreeFormHandle.
        setObjectName(form->objectName() + QStringLiteral("Handle"));
        // An explicit hide is needed because Qt otherwise shows child widgets together with their
        // parent, and the handle would cover part of the form.
        hide();
        site->DockDrop(form);
    }
    Form *Inner() const { return FForm; }
    void SetToolsColor(QRgb color) override
    {
        // The test is made at compile time for each Form, so a form without SetColor turns the
        // call into a no-op instead of a build error. QColor::fromRgb ignores the alpha part of
        // the value.
        if constexpr (requires { FForm->SetColor(QColor()); })
            FForm->SetColor(QColor::fromRgb(color));
    }

protected:
    TvdxDesignerForm *FDesigner;
    // The form is the handle's parent, not its property: the handle must not delete it.
    Form *FForm;
};

// Reports travel from the form's callbacks to the designer with this handle as the sender; the
// designer's own notifications come back through the overrides.
class TvdxInspectorTool : public TvdxToolHandle<TvdxObjectInspector> {
public:
    // The base constructor has created and docked the form before this body runs, so the callbacks
    // set here cover what happens from now on.
    explicit TvdxInspectorTool(TvdxDesignerForm *designer)
        : TvdxToolHandle(designer, new TvdxObjectInspector(designer), designer->LeftDockSite2())
    {
        // A committed value marks the design modified; the window then leaves
        // the inspector alone (it is the sender) and the grid refreshes itself.
        FForm->OnModify = [this] {
            // The designer hears of the change first, so the grid reads its values again after
            // whatever the designer did in response.
            FDesigner->ObjectModified(this);
            FForm->UpdateProperties();
        };
        FForm->OnSelectionChanged = [this] { FDesigner->SelectionChanged(this); };
        FForm->SetSelectedObjects(designer->SelectedObjects());
    }
    void SelectionChanged() override { FForm->ShowDesignerSelection(); }
    void DesignChanged() override { FForm->ShowDesignerSelection(); }
    // The inherited version would fall back to DesignChanged and so to ShowDesignerSelection;
    // moving or sizing an object takes this separate path instead.
    void ValuesChanged() override { FForm->ShowDesignerValues(); }
    void DisableUpdate() override { FForm->DisableUpdate(); }
    void EnableUpdate() override { FForm->EnableUpdate(); }
    // A pending edit is committed by running the form's deactivation handling, although the form
    // is not really being left.
    void CommitEdit() override { FForm->FormDeactivate(); }
    void SelectProperty(const QString &path) override { FForm->SetActiveProperty(path); }
    void KeyUp(QKeyEvent *event) override { FForm->DesignerKeyUp(event); }
    int FitDefaultLayout() override { return FForm->FitDefaultLayout(); }
};

// ValuesChanged is not overridden, so a moved or sized object reaches the tree through the
// inherited fallback as a full DesignChanged.
class TvdxReportTreeTool : public TvdxToolHandle<TvdxReportTreeForm> {
public:
    explicit TvdxReportTreeTool(TvdxDesignerForm *designer) : TvdxToolHandle(designer, new TvdxReportTreeForm(designer), designer->LeftDockSite2())
    {
        FForm->OnSelectionChanged = [this] { FDesigner->SelectionChanged(this); };
        // The design page's context menu serves the tree's objects too.
        FForm->SetPopupMenu(designer->PagePopup);
    }
    // The flag tells the form whether the design itself changed (true) or just the selection
    // (false).
    void SelectionChanged() override { FForm->DesignerChanged(false); }
    void DesignChanged() override { FForm->DesignerChanged(true); }
};

// Selection changes on the page are not passed on to this tree. A values-only change arrives as
// DesignChanged, where UpdateItems compares the data with what is shown and keeps the nodes when
// nothing differs.
class TvdxDataTreeTool : public TvdxToolHandle<TvdxDataTreeForm> {
public:
    explicit TvdxDataTreeTool(TvdxDesignerForm *designer) : TvdxToolHandle(designer, new TvdxDataTreeForm(designer), designer->RightDockSite())
    {
        FForm->SetReport(designer->Report());
        // Several fields dropped at once make a data band of text objects.
        FForm->SetMultiSelectAllowed(true);
        FForm->OnDblClick = [this] { DoubleClicked(); };
    }
    // On the code page the item goes in at the caret; on a page, a report
    // without data sets gets the report data dialog.
    void DoubleClicked()
    {
        // The code page is tested first and returns even when the selected node has no insertion
        // text, so a double click there cannot fall through to the report data dialog.
        if (FDesigner->CodePageShown()) {
            const QString name = FForm->GetFieldName();
            if (!name.isEmpty())
                FDesigner->CodeWindow()->InsertText(name);
            return;
        }
        TvdxReport *report = FDesigner->Report();
        // The list stays empty for a missing report as well as for a report without data sets,
        // which is why the condition below tests the report again.
        QList<QPair<QString, TvdxDataSet *>> sets;
        if (report)
            report->GetDataSetList(sets);
        // Page 0 is the data tab: a double click on a variable or a function does nothing while a
        // design page is shown.
        if (report && FForm->GetActivePage() == 0 && sets.isEmpty())
            FDesigner->ReportDataEdit();
    }
    void DesignChanged() override { FForm->UpdateItems(); }
    void DisableUpdate() override { FForm->DisableUpdate(); }
    void EnableUpdate() override { FForm->EnableUpdate(); }
    // Qt gives a null source for a drag that began in another application, and that answers false
    // here. The classes tree is not among the accepted sources.
    bool IsDataTree(QObject *source) const override
    {
        return source
               && (source == FForm->DataTree() || source == FForm->VariablesTree() || source == FForm->FunctionsTree());
    }
    // Index 0 asks for the first selected node of the data tab; the variables and functions tabs
    // ignore the index and use their single selection.
    QString DataSelectedAsExp() override { return FForm->GetFieldName(0); }
    int FitDefaultLayout() override { return FForm->FitDefaultLayout(); }
};

// Forwards to the undo buffer it owns, so the snapshots live exactly as long as this object, which
// the creator holds through a unique_ptr.
class TvdxUndoTool : public TvdxDesignerUndo {
public:
    // The buffer gets the same picture cache as the clipboard tool below.
    explicit TvdxUndoTool(TvdxDesignerForm *designer) { FBuffer.PictureCache = designer->PictureCache(); }
    void AddUndo(TvdxComponent *obj) override { FBuffer.AddUndo(obj); }
    void ClearRedo() override { FBuffer.ClearRedo(); }
    void ClearUndo() override { FBuffer.ClearUndo(); }
    void RemoveLastUndo() override { FBuffer.RemoveLastUndo(); }
    int UndoCount() const override { return FBuffer.UndoCount(); }
    int RedoCount() const override { return FBuffer.RedoCount(); }
    bool Undo(TvdxComponent *obj, const std::function<void()> &beforeReplace, bool &replaced) override
    {
        // The buffer takes the flag as a pointer; the caller's reference guarantees that it is not
        // null.
        return FBuffer.Undo(obj, beforeReplace, &replaced);
    }
    bool Redo(TvdxComponent *obj, const std::function<void()> &beforeReplace, bool &replaced) override
    {
        return FBuffer.Redo(obj, beforeReplace, &replaced);
    }
    TvdxPage *ReplacePage(TvdxPage *current, bool undo) override
    {
        return undo ? FBuffer.UndoPage(current) : FBuffer.RedoPage(current);
    }
    QString LastError() const override { return FBuffer.LastError(); }

private:
    TvdxUndoBuffer FBuffer;
};

class TvdxClipboardTool : public TvdxDesignerClipboard {
public:
    explicit TvdxClipboardTool(TvdxDesignerForm *designer) : FClipboard(designer)
    {
        // Set in the constructor body, so the cache is in place before the first Copy or Paste can
        // be called.
        FClipboard.PictureCache = designer->PictureCache();
        // The window says why a paste placed nothing.
        FClipboard.ShowErrors = false;
    }
    void Copy() override { FClipboard.Copy(); }
    bool Paste() override { return FClipboard.Paste(); }
    bool PasteAvailable() override { return FClipboard.PasteAvailable(); }
    QString LastError() const override { return FClipboard.LastError(); }
    bool CopiedPlace(QPointF &topLeft) const override { return FClipboard.CopiedPlace(topLeft); }

private:
    TvdxClipboard FClipboard;
};

// The code page: the syntax-colouring script editor in the report's language.
class TvdxScriptCodeEditor : public TvdxDesignerCodeEditor {
public:
    TvdxScriptCodeEditor(TvdxDesignerForm *designer, QWidget *parent) : TvdxDesignerCodeEditor(parent)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        FMemo = new TvdxSyntaxMemo(this);
        FMemo->setObjectName(QStringLiteral("CodeWindow"));
        // Without a report, or with an empty language name, the memo keeps the syntax it starts
        // with.
        if (TvdxReport *report = designer->Report(); report && !report->ScriptLanguage().isEmpty())
            FMemo->SetSyntax(report->ScriptLanguage());
        l->addWidget(FMemo);
        // Giving focus to this wrapper puts the caret into the memo, so callers need not know
        // about the inner widget.
        setFocusProxy(FMemo);
        // The memo's plain callbacks become Qt signals here, so the window can connect without
        // knowing the memo's type.
        FMemo->OnChangePos = [this] { emit caretMoved(); };
        FMemo->OnChangeText = [this] {
            if (!FLoading)
                emit textEdited();
        };
        // Ctrl+Space offers the report's objects and the run-time objects
        // besides the script's own names and the host's functions.
        FMemo->OnCodeCompletion = [designer](const QString &, TvdxCompletionList &list) {
            TvdxReport *report = designer->Report();
            if (!report)
                return;
            for (TvdxComponent *c : report->GetAllObjects())
                if (!c->Name().isEmpty())
                    list.AddVariable(c->Name(), QString::fromLatin1(c->metaObject()->className()));
            // The fallback name keeps an entry's type known while the object is missing: with no
            // preview pages, Outline is still offered as a TvdxOutline.
            auto className = [](const QObject *o, const char *fallback) {
                return QString::fromLatin1(o ? o->metaObject()->className() : fallback);
            };
            TvdxCustomPreviewPages *pages = report->PreviewPages();
            list.AddVariable(QStringLiteral("Report"), className(report, "TvdxReport"));
            list.AddVariable(QStringLiteral("Engine"), className(report->Engine(), "TvdxEngine"));
            list.AddVariable(QStringLiteral("Outline"), className(pages ? pages->Outline() : nullptr, "TvdxOutline"));
            list.AddVariable(QStringLiteral("PreviewPages"), className(pages, "TvdxPreviewPages"));
        };
        // Fields dragged from the data tree go in where they are dropped.
        FMemo->OnDropText = [designer](const QDropEvent *e) {
            // A drag counts as the tree's when its source is one of the trees, or when it has no
            // source object but carries the tree's mime type. Any other drag answers an empty
            // string.
            const bool fromTree = designer->IsDataTree(e->source())
                                  || (!e->source() && e->mimeData()->hasFormat(QLatin1String(vdxDataTreeMimeType)));
            return fromTree ? designer->GetDataSelectedAsExp() : QString();
        };
        FDesigner = designer;
    }
    TvdxSyntaxMemo *Memo() const { return FMemo; }
    QStringList Lines() const override { return FMemo->Lines(); }
    void SetLines(const QStringList &lines) override
    {
        // Loading also fires the memo's change callback. The flag keeps that from going out as
        // textEdited, and the modified mark is cleared after the lines are in, so freshly loaded
        // text counts as unmodified.
        FLoading = true;
        FMemo->SetLines(lines);
        FLoading = false;
        FMemo->SetModified(false);
    }
    bool IsModified() const override { return FMemo->Modified(); }
    void SetModified(bool value) override { FMemo->SetModified(value); }
    QPoint CaretPos() const override { return FMemo->GetPos(); }
    void InsertText(const QString &text) override
    {
        FMemo->SetSelText(text);
        FMemo->setFocus();
        FMemo->UpdateView();
    }
    // Must run after the report's script is in place. It may be called repeatedly: the syntax
    // changes only when the language differs, ignoring case, and a report without a script leaves
    // the completion as it was.
    void ScriptLoaded() override
    {
        TvdxReport *report = FDesigner->Report();
        // A report read in another language is coloured in that one at once.
        if (report && !report->ScriptLanguage().isEmpty()
            && FMemo->Syntax().compare(report->ScriptLanguage(), Qt::CaseInsensitive) != 0)
            FMemo->SetSyntax(report->ScriptLanguage());
        TovScript *script = report ? report->Script() : nullptr;
        if (!script)
            return;
        // The run-time type information has to be in the script before FillRtti below builds the
        // completion from it.
        script->AddRTTI();
        // This comparison has to come before SetScript. A different script makes the old
        // completion items stale, so they are destroyed; the same script keeps them.
        if (FMemo->Script() != script)
            FMemo->RttiCompletionList().DestroyItems();
        FMemo->SetScript(script);
        FMemo->FillRtti();
    }
    void SetSelection(QPoint selStart, QPoint selEnd) override
    {
        // The caret goes to the end of the range first and the bounds are set after it, so they
        // hold whatever moving the caret does to the selection.
        FMemo->SetPos(selEnd.x(), selEnd.y());
        FMemo->SetSelStart(selStart);
        FMemo->SetSelEnd(selEnd);
        FMemo->update();
    }

private:
    TvdxSyntaxMemo *FMemo;
    TvdxDesignerForm *FDesigner = nullptr;
    // True just while SetLines replaces the text.
    bool FLoading = false;
};

} // namespace vdxDesignerModules_cpp

// Besides building a value, this fills the editor registries, so calling it has a process-wide
// effect. ShowStartupScreen and InsertObject stay empty in the result; calling an empty
// std::function throws, so both must be tested before use.
TvdxDesignerHooks vdxDefaultDesignerHooks()
{
    using namespace vdxDesignerModules_cpp;
    // The standard objects' editors come with the window.
    vdxRegisterStandardComponentEditors();
    vdxRegisterStandardPropertyEditors();
    vdxRegisterEditorDialogs();
    TvdxDesignerHooks hooks;
    // The tool windows are returned as raw pointers because each handle belongs to its form
    // through Qt's parent link. The undo buffer and the clipboard are no widgets and have no such
    // owner, hence their unique_ptr.
    hooks.CreateInspector = [](TvdxDesignerForm *f) -> TvdxDesignerToolWindow * { return new TvdxInspectorTool(f); };
    hooks.CreateReportTree = [](TvdxDesignerForm *f) -> TvdxDesignerToolWindow * { return new TvdxReportTreeTool(f); };
    hooks.CreateDataTree = [](TvdxDesignerForm *f) -> TvdxDesignerToolWindow * { return new TvdxDataTreeTool(f); };
    hooks.CreateUndoBuffer = [](TvdxDesignerForm *f) -> std::unique_ptr<TvdxDesignerUndo> {
        return std::make_unique<TvdxUndoTool>(f);
    };
    hooks.CreateClipboard = [](TvdxDesignerForm *f) -> std::unique_ptr<TvdxDesignerClipboard> {
        return std::make_unique<TvdxClipboardTool>(f);
    };
    hooks.CreateCodeEditor = [](TvdxDesignerForm *f, QWidget *parent) -> TvdxDesignerCodeEditor * {
        return new TvdxScriptCodeEditor(f, parent);
    };
    hooks.EditObject = [](TvdxDesignerForm *f, TvdxComponent *c) {
        // Objects restricted with rfDontEdit are refused before an editor is even looked up.
        if (!c || c->Restrictions().testFlag(TvdxComponent::rfDontEdit))
            return;
        // The registry hands over a new editor that is freed on leaving this function. If there is
        // no editor, or Edit answers false, nothing is reported and the design does not count as
        // modified.
        std::unique_ptr<TvdxComponentEditor> editor(vdxComponentEditorRegistry().GetComponentEditor(c, f, nullptr));
        if (!editor || !editor->HasEditor() || !editor->Edit())
            return;
        f->ObjectModified(f);
        // Editing the page itself can change its size, which the window has to lay out again.
        if (c == f->Page())
            f->UpdatePageDimensions();
    };
    hooks.CreateFindPanel = [](TvdxDesignerForm *f, QWidget *parent) -> QWidget * {
        auto *panel = new TvdxSearchDesignForm(parent);
        panel->SetDesigner(f);
        // Find Next is there once a search found something.
        panel->OnFindUpdate = [f](QObject *, bool found) {
            // The action is looked up on each search result and may be absent, in which case there
            // is nothing to enable.
            if (QAction *next = vdxDesignerAction(f, QStringLiteral("FindNextCmd")))
                next->setEnabled(found);
        };
        return panel;
    };
    hooks.EditExpression = [](TvdxDesignerForm *f, QString &expr) { return vdxEditExpression(f, expr); };
    hooks.BuildCommands = vdxBuildDesignerCommands;
    hooks.UpdateControls = vdxUpdateDesignerControls;
    hooks.UpdateUndoSave = vdxUpdateDesignerUndoSave;
    return hooks;
}
