// The places where the designer's tools plug into its window. The window
// works without any of them; by default they hold the designer's own tools.
#pragma once
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QKeyEvent;
class TvdxDesignerForm;
class TvdxComponent;
class TvdxPage;
class TvdxSelectedObjectsList;

// A tool window that shows the design: the object inspector, the report
// tree, the data tree. The window tells it what changed; it reports its own
// changes back through the form's ObjectModified and SelectionChanged.
class TvdxDesignerToolWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The window's objects or selection changed.
    virtual void SelectionChanged() {}
    // The design changed (a modification, a reload).
    virtual void DesignChanged() {}
    // Only values of the selected objects changed (moved or sized on the
    // page): nothing came, went or took other parts.
    virtual void ValuesChanged() { DesignChanged(); }
    // Updates stop while the report's objects are replaced, and resume after.
    virtual void DisableUpdate() {}
    virtual void EnableUpdate() {}
    // The inspector commits a pending edit (before saving or closing).
    virtual void CommitEdit() {}
    // The inspector moves to the row of the property (a path such as "Font.Name").
    virtual void SelectProperty(const QString &path) { Q_UNUSED(path) }
    // The default layout is applied: the window fits its columns to what it
    // shows and answers the width it needs (0: any).
    virtual int FitDefaultLayout() { return 0; }
    // A key let go of anywhere in the window (the inspector follows the Ctrl state).
    virtual void KeyUp(QKeyEvent *event) { Q_UNUSED(event) }
    // Background colour of the tool windows (the ToolsColor preference).
    virtual void SetToolsColor(QRgb color) { Q_UNUSED(color) }
    // The data tree: whether a drag comes from its data, variables or
    // functions tree, and the insertion text of its selected item.
    virtual bool IsDataTree(QObject *source) const { Q_UNUSED(source) return false; }
    virtual QString DataSelectedAsExp() { return QString(); }
};

// The undo buffer: one snapshot per modification.
class TvdxDesignerUndo {
public:
    virtual ~TvdxDesignerUndo() = default;
    // A snapshot of the report (or of the page in a preview-page designer).
    virtual void AddUndo(TvdxComponent *obj) { Q_UNUSED(obj) }
    virtual void ClearRedo() {}
    virtual void ClearUndo() {}
    // Drops the last snapshot (a save takes none).
    virtual void RemoveLastUndo() {}
    virtual int UndoCount() const { return 0; }
    virtual int RedoCount() const { return 0; }
    // Puts the design back to the snapshot before (after) the current one;
    // false, with LastError saying why, when nothing changed. The live
    // objects stay where only their values change; otherwise BeforeReplace
    // runs before they are replaced by new ones, and Replaced is set.
    virtual bool Undo(TvdxComponent *obj, const std::function<void()> &beforeReplace, bool &replaced)
    {
        Q_UNUSED(obj) Q_UNUSED(beforeReplace) replaced = false;
        return false;
    }
    virtual bool Redo(TvdxComponent *obj, const std::function<void()> &beforeReplace, bool &replaced)
    {
        Q_UNUSED(obj) Q_UNUSED(beforeReplace) replaced = false;
        return false;
    }
    // Preview-page designer: a new page of the page's class takes the state
    // before (after) the current one and replaces the page, which is freed;
    // none, with the page kept and LastError saying why, when that fails.
    virtual TvdxPage *ReplacePage(TvdxPage *current, bool undo) { Q_UNUSED(current) Q_UNUSED(undo) return nullptr; }
    virtual QString LastError() const { return QString(); }
};

// The object clipboard.
class TvdxDesignerClipboard {
public:
    virtual ~TvdxDesignerClipboard() = default;
    virtual void Copy() {}
    // True when the clipboard held designer objects; false when the content
    // went to the selected object through the workspace (or nothing was pasted).
    virtual bool Paste() { return false; }
    virtual bool PasteAvailable() { return false; }
    // Why the last paste placed nothing or not everything; empty after a full paste.
    virtual QString LastError() const { return QString(); }
    // Where the objects on the clipboard were copied from, page pixels, when
    // this clipboard copied them.
    virtual bool CopiedPlace(QPointF &topLeft) const { Q_UNUSED(topLeft) return false; }
};

// The code page's editor. The plain editor stands in until the script
// editor plugs in its own.
class TvdxDesignerCodeEditor : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QStringList Lines() const = 0;
    virtual void SetLines(const QStringList &lines) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool value) = 0;
    // The caret's line and column, 1-based.
    virtual QPoint CaretPos() const { return QPoint(1, 1); }
    virtual void SetSelection(QPoint selStart, QPoint selEnd) { Q_UNUSED(selStart) Q_UNUSED(selEnd) }
    // The text replaces the selection (or goes in at the caret); the editor takes the focus.
    virtual void InsertText(const QString &text) { Q_UNUSED(text) }
    // The report's script was (re)loaded: the completion takes its names.
    virtual void ScriptLoaded() {}

signals:
    // The caret moved (the status bar shows its line and column).
    void caretMoved();
    // The user changed the text (not a load of new lines).
    void textEdited();
};

struct TvdxDesignerHooks {
    std::function<TvdxDesignerToolWindow *(TvdxDesignerForm *)> CreateInspector, CreateReportTree, CreateDataTree;
    std::function<std::unique_ptr<TvdxDesignerUndo>(TvdxDesignerForm *)> CreateUndoBuffer;
    std::function<std::unique_ptr<TvdxDesignerClipboard>(TvdxDesignerForm *)> CreateClipboard;
    std::function<TvdxDesignerCodeEditor *(TvdxDesignerForm *, QWidget *parent)> CreateCodeEditor;
    // Menus, toolbars and the object palette, built once the window is composed.
    std::function<void(TvdxDesignerForm *)> BuildCommands;
    // Toolbar and command states after a change (selection, page, modification).
    std::function<void(TvdxDesignerForm *)> UpdateControls;
    // Save, Undo and Redo after a change the window made itself.
    std::function<void(TvdxDesignerForm *)> UpdateUndoSave;
    // The expression editor: true with the edited text after OK.
    std::function<bool(TvdxDesignerForm *, QString &expr)> EditExpression;
    // The object's editor (a double click, Enter).
    std::function<void(TvdxDesignerForm *, TvdxComponent *)> EditObject;
    // The start-up screen, shown once the window is up (the ShowStartup preference).
    std::function<void(TvdxDesignerForm *)> ShowStartupScreen;
    // The find panel, made the first time it is shown.
    std::function<QWidget *(TvdxDesignerForm *, QWidget *parent)> CreateFindPanel;
    // Creates the object a click with an armed class inserts; none: the window's own.
    std::function<TvdxComponent *(TvdxDesignerForm *)> InsertObject;
};

// The process-wide hooks; they start as the designer's own tools.
TvdxDesignerHooks &vdxDesignerHooks();
// The designer's own tools: inspector, trees, undo buffer, clipboard, script editor.
TvdxDesignerHooks vdxDefaultDesignerHooks();
