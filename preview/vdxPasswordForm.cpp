/*
 * Asks for a password in a small modal dialog and hands the text back when OK is chosen. Both ways
 * in, vdxPasswordQuery and the handler registered at start-up, go through askWithForm.
 */
#include "preview/vdxPasswordForm.h"

#include "core/vdxRes.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TvdxPasswordForm::TvdxPasswordForm(QWidget *parent) : QDialog(parent)
{
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    PasswordL = new QLabel(this);
    PasswordE = new QLineEdit(this);
    PasswordE->setEchoMode(QLineEdit::Password);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *grid = new QGridLayout(this);
    grid->addWidget(image, 0, 0, 2, 1);
    grid->addWidget(PasswordL, 0, 1);
    grid->addWidget(PasswordE, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    UpdateResouces();
}

// Sets the caption and texts from the resources. The constructor calls it last because the label
// and buttons must exist by then, and a further call reads the texts again.
void TvdxPasswordForm::UpdateResouces()
{
    setWindowTitle(GetResStr(5000));
    PasswordL->setText(GetResStr(5001));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

namespace {

// The window speaks its own resource texts, whatever the caller's wording.
bool askWithForm(UiProvider &ui, QString &password)
{
    // Without a QApplication no widget can be created, so the answer is the same as for a cancel.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    TvdxPasswordForm form(QApplication::activeWindow());
    if (ui.ShowModal(form) != mrOk)
        return false;
    // Written on OK only, so a cancel leaves the caller's string alone. An empty entry also counts
    // as an answer.
    password = form.PasswordE->text();
    return true;
}

// GUI programs that link this layer ask for passwords with this window.
const bool kPasswordFormInstalled = [] {
    // Runs during static initialisation, before main, so no set-up call is needed. The two unnamed
    // strings are ignored.
    vdSetPasswordForm([](UiProvider &ui, const QString &, const QString &, QString &value) {
        return askWithForm(ui, value);
    });
    return true;
}();

} // namespace

bool vdxPasswordQuery(QString &password) { return askWithForm(vdUiProvider(), password); }
