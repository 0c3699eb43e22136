/*
 * Edits a string list as plain text, one entry per line. SetLines joins the list into the memo and
 * Lines splits the memo's text again, while the tool buttons and the memo's key filter end the
 * dialog through accept or reject. The caller reads Lines afterwards; nothing is written back from
 * here.
 */
#include "designer/editors/strings/vdxStringsEditorForm.h"

#include "core/vdxRes.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TvdxStringsEditorForm::TvdxStringsEditorForm(QWidget *parent) : TvdxBaseLoadSavePrefDialog(parent)
{
    setObjectName(QStringLiteral("vdxStringsEditorForm"));
    auto *bar = new QToolBar(this);
    CancelB = new QToolButton(bar);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    vdxSetGlyph(CancelB, 55);
    OkB = new QToolButton(bar);
    OkB->setObjectName(QStringLiteral("OkB"));
    vdxSetGlyph(OkB, 56);
    bar->addWidget(CancelB);
    bar->addWidget(OkB);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    // Without wrapping, a row on screen is one list entry, however long.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->installEventFilter(this);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(bar);
    main->addWidget(Memo, 1);
    connect(OkB, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QToolButton::clicked, this, &QDialog::reject);
    resize(360, 260);
    UpdateResouces();
}

void TvdxStringsEditorForm::UpdateResouces()
{
    TvdxBaseLoadSavePrefDialog::UpdateResouces();
    setWindowTitle(GetResStr(4800));
    CancelB->setToolTip(GetResStr(2));
    OkB->setToolTip(GetResStr(1));
}

QStringList TvdxStringsEditorForm::Lines() const
{
    const QString text = Memo->toPlainText();
    // Splitting an empty text would give one empty string, so the empty list is returned
    // separately.
    if (text.isEmpty())
        return {};
    // "a\nb\n" splits into "a", "b" and an empty string, and the last is dropped. A lone line
    // break splits into two empty strings and leaves one empty line.
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it adds no empty one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TvdxStringsEditorForm::SetLines(const QStringList &lines) { Memo->setPlainText(lines.join(QLatin1Char('\n'))); }

// Sees the memo's keys before the memo does. Enter without Ctrl passes through and starts a new
// line.
bool TvdxStringsEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (k->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TvdxBaseLoadSavePrefDialog::eventFilter(watched, event);
}
