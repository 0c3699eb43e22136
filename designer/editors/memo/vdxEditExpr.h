// The expression editor: one expression in a memo above the data tree of
// the designer's report. A double click in the tree, or a drop on the memo,
// inserts the tree's field as it is (no delimiters); the tree opens where
// the last expression editor left it.
#pragma once
#include "core/vdBaseDialog.h"
#include <QPoint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;
class TvdxCustomDesigner;
class TvdxDataTreeForm;

class TvdxExprEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxExprEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    // Inserts a field name at the memo's selection and focuses the memo.
    void InsertField(const QString &field);
    QString Expression() const;
    void SetExpression(const QString &expr);

    // Where the data tree was left, shared by every expression editor.
    static QPoint &LastDataTreePosition();
    void UpdateResouces() override;

    QWidget *Panel, *Panel1, *Panel2;
    QLabel *ExprL;
    QSplitter *Splitter1;
    QPlainTextEdit *ExprMemo;
    QPushButton *OkB, *CancelB;
    TvdxDataTreeForm *FDataTree;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    TvdxCustomDesigner *FDesigner;
};

// What the designer's InsertExpression does with the dialog: the expression
// in the memo, the dialog shown through the UI provider, the memo's text on
// OK, else an empty text.
QString vdxRunExprEditor(TvdxCustomDesigner *designer, const QString &expr);
// The same with the answer apart: true on OK, expr then holding the text.
bool vdxEditExpression(TvdxCustomDesigner *designer, QString &expr);
