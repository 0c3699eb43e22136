/*
 * Lets the user write a single expression, with a tree of the report's data below the memo to pick
 * fields from. vdxRunExprEditor goes through vdxEditExpression, which fills the dialog, shows it
 * modally and reads the memo back on OK. Double clicks and drops in the tree both end in
 * InsertField. The tree's position lives in a static shared by these dialogs: showEvent restores
 * it and done saves it.
 */
#include "designer/editors/memo/vdxEditExpr.h"

#include "designer/editors/base/vdxBaseFormEditorDataTree.h"
#include "designer/editors/style/vdxStyleText.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TvdxExprEditorForm::TvdxExprEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), FDesigner(designer)
{
    auto *root = new QVBoxLayout(this);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Panel2 = new QWidget(Splitter1);
    auto *top = new QVBoxLayout(Panel2);
    top->setContentsMargins(0, 0, 0, 0);
    ExprL = new QLabel(Panel2);
    top->addWidget(ExprL);
    ExprMemo = new QPlainTextEdit(Panel2);
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(13);
    ExprMemo->setFont(f);
    ExprMemo->setFrameShape(QFrame::Box);
    ExprMemo->installEventFilter(this);
    top->addWidget(ExprMemo, 1);
    Panel = new QWidget(Splitter1);
    auto *treeLayout = new QVBoxLayout(Panel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    FDataTree = new TvdxDataTreeForm(Panel);
    // Qt::Widget makes the tree form a plain child, so it lies inside the panel instead of opening
    // as a window of its own.
    FDataTree->setParent(Panel, Qt::Widget);
    treeLayout->addWidget(FDataTree);
    FDataTree->SetReport(designer ? designer->Report() : nullptr);
    FDataTree->UpdateItems();
    FDataTree->OnDblClick = [this] {
        // An empty name means there is nothing to insert, and a selection in the memo is then left
        // alone.
        const QString field = FDataTree->GetFieldName(-1);
        if (!field.isEmpty())
            InsertField(field);
    };
    ExprMemo->setAcceptDrops(true);
    // Drag events reach the viewport while key presses reach the memo itself, so the filter has to
    // sit on both.
    ExprMemo->viewport()->installEventFilter(this);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel);
    Splitter1->setStretchFactor(1, 1);
    root->addWidget(Splitter1, 1);
    Panel1 = new QWidget(this);
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    OkB = new QPushButton(Panel1);
    CancelB = new QPushButton(Panel1);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    root->addWidget(Panel1);
    resize(640, 546);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    UpdateResouces();
}

void TvdxExprEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(vdxStyleResText("4400", "Expression Editor"));
    ExprL->setText(vdxStyleResText("4401", "Expression:"));
    OkB->setText(vdxStyleResText("1", "OK"));
    CancelB->setText(vdxStyleResText("2", "Cancel"));
}

QPoint &TvdxExprEditorForm::LastDataTreePosition()
{
    static QPoint position;
    return position;
}

void TvdxExprEditorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FDataTree->SetLastPosition(LastDataTreePosition());
}

void TvdxExprEditorForm::done(int result)
{
    // accept and reject both come through done, so the position is kept after Cancel too.
    LastDataTreePosition() = FDataTree->GetLastPosition();
    QDialog::done(result);
}

bool TvdxExprEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // Fields dragged from the tree drop where the pointer is.
    if (watched == ExprMemo->viewport() && vdxHandleDataTreeDrop(event, FDataTree, [this](const QPoint &p) {
            // The caret moves to the drop point first because InsertField writes at the caret.
            // This also clears a selection, so a dropped field replaces no text.
            ExprMemo->setTextCursor(ExprMemo->cursorForPosition(p));
            InsertField(FDataTree->GetFieldName(-1));
        }))
        return true;
    // Enter is no line break here: the expression is one text.
    if (watched == ExprMemo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Modifiers are not looked at, so Shift+Enter accepts as well. A pasted text can still
        // bring line breaks in.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TvdxExprEditorForm::InsertField(const QString &field)
{
    ExprMemo->insertPlainText(field);
    ExprMemo->setFocus();
}

QString TvdxExprEditorForm::Expression() const
{
    return ExprMemo->toPlainText();
}

void TvdxExprEditorForm::SetExpression(const QString &expr)
{
    // setPlainText leaves the caret at the start. Moved to the end, "A+" followed by a double
    // click on B gives "A+B" and not "BA+".
    ExprMemo->setPlainText(expr);
    // Typing and inserted fields continue the given expression.
    ExprMemo->moveCursor(QTextCursor::End);
}

bool vdxEditExpression(TvdxCustomDesigner *designer, QString &expr)
{
    TvdxExprEditorForm form(designer, qobject_cast<QWidget *>(designer));
    form.SetExpression(expr);
    // On Cancel expr stays as the caller passed it.
    if (vdUiProvider().ShowModal(form) != mrOk)
        return false;
    expr = form.Expression();
    return true;
}

QString vdxRunExprEditor(TvdxCustomDesigner *designer, const QString &expr)
{
    // An empty result stands both for Cancel and for OK on an empty memo. A caller that must tell
    // them apart uses vdxEditExpression.
    QString text = expr;
    return vdxEditExpression(designer, text) ? text : QString();
}
