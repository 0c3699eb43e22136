#include "designer/editors/memo/vdxEditMemo.h"

#include "designer/editors/memo/vdxEditSysMemo.h"
#include "designer/editors/style/vdxStyleText.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QString vdxEncloseExpression(const QString &expr, const QString &delimiters)
{
    const int comma = delimiters.indexOf(QLatin1Char(','));
    QString open = comma < 0 ? delimiters : delimiters.left(comma);
    QString close = comma < 0 ? QString() : delimiters.mid(comma + 1);
    if (open.isEmpty() && close.isEmpty()) {
        open = QStringLiteral("[");
        close = QStringLiteral("]");
    }
    QString s = expr;
    if (s.startsWith(QLatin1Char('<')) && s.endsWith(QLatin1Char('>')) && s.count(QLatin1Char('<')) == 1)
        s = s.mid(1, s.size() - 2);
    return open + s + close;
}

TvdxMemoEditorForm::TvdxMemoEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : QDialog(parent), FDesigner(designer)
{
    setWindowTitle(vdxStyleResText("3900", "Memo"));
    setMinimumSize(520, 352);
    auto *root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    TextTS = new QWidget;
    FormatTS = new QWidget;
    HighlightTS = new QWidget;
    PageControl1->addTab(TextTS, vdxStyleResText("3905", "Text"));
    PageControl1->addTab(FormatTS, vdxStyleResText("3906", "Format"));
    PageControl1->addTab(HighlightTS, vdxStyleResText("3907", "Highlight"));
    auto *textLayout = new QVBoxLayout(TextTS);
    textLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(TextTS);
    auto button = [this](const QString &text, const QString &hint) {
        auto *b = new QToolButton(ToolBar);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        ToolBar->addWidget(b);
        return b;
    };
    ExprB = button(QStringLiteral("[ ]"), vdxStyleResText("3901", "Insert Expression"));
    AggregateB = button(QStringLiteral("\u03A3"), vdxStyleResText("3902", "Insert Aggregate"));
    WordWrapB = button(QStringLiteral("\u21B5"), vdxStyleResText("3904", "Word Wrap"));
    WordWrapB->setCheckable(true);
    textLayout->addWidget(ToolBar);
    Memo = new QPlainTextEdit(TextTS);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->installEventFilter(this);
    textLayout->addWidget(Memo, 1);
    root->addWidget(PageControl1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkB = new QPushButton(vdxStyleResText("1", "OK"), this);
    CancelB = new QPushButton(vdxStyleResText("2", "Cancel"), this);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    root->addLayout(buttons);
    resize(520, 352);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExprB, &QToolButton::clicked, this, [this] { InsertExpression(); });
    connect(AggregateB, &QToolButton::clicked, this, [this] { InsertAggregate(); });
    connect(WordWrapB, &QToolButton::toggled, this, [this](bool on) { SetWordWrap(on); });
}

void TvdxMemoEditorForm::showEvent(QShowEvent *event)
{
    if (!FShown)
        FormShow();
    QDialog::showEvent(event);
}

void TvdxMemoEditorForm::FormShow()
{
    FShown = true;
    SetWordWrap(WordWrapB->isChecked());
    Memo->setPlainText(MemoView ? MemoView->Text() : QString());
    QTextCursor c = Memo->textCursor();
    c.movePosition(QTextCursor::Start);
    Memo->setTextCursor(c);
    Memo->setFocus();
}

void TvdxMemoEditorForm::done(int result)
{
    Text = Memo->toPlainText();
    QDialog::done(result);
}

bool TvdxMemoEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        if (ctrl && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (ctrl && k->key() == Qt::Key_A) {
            Memo->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TvdxMemoEditorForm::InsertExpression()
{
    if (!FDesigner)
        return;
    const QString s = FDesigner->InsertExpression(QString());
    if (s.isEmpty())
        return;
    Memo->insertPlainText(vdxEncloseExpression(s, MemoView ? MemoView->ExpressionDelimiters() : QStringLiteral("[,]")));
}

void TvdxMemoEditorForm::InsertAggregate()
{
    TvdxSysMemoEditorForm dialog(FDesigner, this);
    dialog.AggregateOnly = true;
    dialog.FormShow();
    const bool ok = RunAggregate ? RunAggregate(dialog) : vdUiProvider().ShowModal(dialog) == mrOk;
    if (!ok)
        return;
    if (dialog.result() != QDialog::Accepted)
        dialog.FormHideOk();
    Memo->insertPlainText(dialog.Text);
}

void TvdxMemoEditorForm::SetWordWrap(bool on)
{
    Memo->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}
