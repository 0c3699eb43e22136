#include "designer/editors/memo/vdxEditExpr.h"

#include "designer/editors/style/vdxStyleText.h"
#include "platform/UiProvider.h"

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
    setWindowTitle(vdxStyleResText("4400", "Expression Editor"));
    auto *root = new QVBoxLayout(this);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Panel2 = new QWidget(Splitter1);
    auto *top = new QVBoxLayout(Panel2);
    top->setContentsMargins(0, 0, 0, 0);
    ExprL = new QLabel(vdxStyleResText("4401", "Expression:"), Panel2);
    top->addWidget(ExprL);
    ExprMemo = new QPlainTextEdit(Panel2);
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(13);
    ExprMemo->setFont(f);
    ExprMemo->setFrameShape(QFrame::Box);
    ExprMemo->installEventFilter(this);
    top->addWidget(ExprMemo, 1);
    Panel = new QWidget(Splitter1);
    new QVBoxLayout(Panel);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel);
    Splitter1->setStretchFactor(1, 1);
    root->addWidget(Splitter1, 1);
    Panel1 = new QWidget(this);
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    OkB = new QPushButton(vdxStyleResText("1", "OK"), Panel1);
    CancelB = new QPushButton(vdxStyleResText("2", "Cancel"), Panel1);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    root->addWidget(Panel1);
    resize(640, 546);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
}

QPoint &TvdxExprEditorForm::LastDataTreePosition()
{
    static QPoint position;
    return position;
}

bool TvdxExprEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is no line break here: the expression is one text.
    if (watched == ExprMemo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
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
    ExprMemo->setPlainText(expr);
    // Typing and inserted fields continue the given expression.
    ExprMemo->moveCursor(QTextCursor::End);
}

QString vdxRunExprEditor(TvdxCustomDesigner *designer, const QString &expr)
{
    TvdxExprEditorForm form(designer);
    form.SetExpression(expr);
    if (vdUiProvider().ShowModal(form) != mrOk)
        return QString();
    return form.Expression();
}
