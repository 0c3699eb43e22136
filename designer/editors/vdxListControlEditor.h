// The items editor of the list and combo boxes: one item per line in a
// memo, with the data tree beside it to insert fields and buttons to insert
// an expression or an aggregate; the Items property editor and the two
// objects' component editors open it.
#pragma once
#include "designer/editors/base/vdxBaseFormEditorDataTree.h"
#include "objects/controls/vdxListControl.h"
#include "report/vdxDsgnIntf.h"

#include <QPointer>

class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;

class TvdxListControlEditorForm : public TvdxBaseFormEditorDataTree {
    Q_OBJECT
public:
    explicit TvdxListControlEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    TvdxCustomListControlView *ListControlView() const { return FListControlView; }
    void SetListControlView(TvdxCustomListControlView *view);
    QPlainTextEdit *Memo() const { return FMemo; }

    // The memo takes the view's items, its font and the focus, caret at the
    // start; runs once, before the form is first shown.
    void FormShow();
    // Confirmed: the items become the memo's lines.
    void OkBClick();
    void CancelBClick();
    // Lines from a file the open dialog names.
    void LoadBClick();
    // An expression from the designer, enclosed in the view's delimiters.
    void ExprBClick();
    // An aggregate from the system text editor replaces the selection.
    void AggregateBClick();
    // The tree's field at the caret, enclosed unless inside an expression.
    void DataTreeDblClick() override;
    // The tree's field dropped at a point of the memo.
    void ExprMemoDragDrop(const QPoint &point);
    // The view's delimiters ("[,]" when there is no view).
    QString Delimiters() const;
    void UpdateResouces() override;
    // The string resource of the caption ("Memo" unless set).
    int CaptionKey() const { return FCaptionKey; }
    void SetCaptionKey(int key);

    // The text inserted for an expression: "<Name>" loses its brackets when
    // it holds only the one "<"; empty for an empty expression.
    static QString ExpressionText(const QString &expression, const QString &delimiters);

    QToolBar *MainToolBar, *ToolBar;
    QToolButton *LoadB, *CancelB, *OkB, *ExprB, *AggregateB;
    QTabWidget *PageControl1;
    QWidget *TextTS;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMemoFont();

    QPointer<TvdxCustomListControlView> FListControlView;
    QPlainTextEdit *FMemo;
    bool FShown = false;
    int FCaptionKey = 3900;
};

// Runs the items editor on a view with the caption of that string resource; true when confirmed.
bool vdxEditListControlItems(TvdxCustomListControlView *view, TvdxCustomDesigner *designer, int captionKey);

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
