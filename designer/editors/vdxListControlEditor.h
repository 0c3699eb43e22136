// The items editor of the list and combo boxes: one item per line in a
// memo, with a data tree to insert fields and a button to insert an
// expression; the Items property editor and the two objects' component
// editors open it.
#pragma once
#include "objects/controls/vdxListControl.h"
#include "report/vdxDsgnIntf.h"

#include "core/vdBaseDialog.h"
#include <QPointer>

class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

class TvdxListControlEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxListControlEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    TvdxCustomListControlView *ListControlView() const { return FListControlView; }
    void SetListControlView(TvdxCustomListControlView *view);
    QPlainTextEdit *Memo() const { return FMemo; }
    QTreeWidget *DataTree() const { return FDataTree; }

    // Confirmed: the items become the memo's lines.
    void OkBClick();
    void CancelBClick();
    // Lines from a file the open dialog names.
    void LoadBClick();
    // An expression from the designer, enclosed in the view's delimiters.
    void ExprBClick();
    // An aggregate from the system text editor replaces the selection.
    void AggregateBClick();
    // The selected field at the caret, enclosed unless inside an expression.
    void DataTreeDblClick();

    // The text inserted for an expression: "<Name>" loses its brackets when
    // it holds only the one "<"; empty for an empty expression.
    static QString ExpressionText(const QString &expression, const QString &delimiters);

private:
    void fillDataTree();
    void insertText(const QString &text);

    TvdxCustomDesigner *FDesigner;
    QPointer<TvdxCustomListControlView> FListControlView;
    QToolBar *FMainToolBar;
    QToolButton *FLoadB, *FCancelB, *FOkB, *FExprB, *FAggregateB;
    QTabWidget *FPageControl;
    QPlainTextEdit *FMemo;
    QTreeWidget *FDataTree;
};

// Runs the items editor on a view with the caption; true when confirmed.
bool vdxEditListControlItems(TvdxCustomListControlView *view, TvdxCustomDesigner *designer, const QString &caption);

class TvdxItemsProperty : public TvdxClassProperty {
public:
    using TvdxClassProperty::TvdxClassProperty;
    bool Edit() override;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paReadOnly; }
};

class TvdxListBoxEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool Edit() override;
    bool HasEditor() override { return true; }
};

class TvdxComboBoxEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool Edit() override;
    bool HasEditor() override { return true; }
};
