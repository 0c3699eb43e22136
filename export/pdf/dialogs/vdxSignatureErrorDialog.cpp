/*
 * Explains a failed signature in a modal window and turns the way it was closed into one of the
 * answers the caller offered. Loading this code registers ShowSignatureErrorDialog as the
 * signature error prompt. That function builds the window, calls Setup, shows it through the UI
 * provider and then settles the result. Buttons, Escape and the close box all meet in done(),
 * which fixes the answer and offers to save the log before QDialog closes.
 */
#include "export/pdf/dialogs/vdxSignatureErrorDialog.h"

#include "core/vdBaseForm.h"
#include "core/vdxRes.h"
#include "export/pdf/crypto/vdxPDFSignature.h"
#include "export/pdf/signature/vdxPDFSignatureError.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace vdxSignatureErrorDialogImpl {

template <class W>
W *place(W *w, int tag, const char *name, const QRect &geometry)
{
    w->setObjectName(QLatin1String(name));
    // The description label passes 0, as its text comes from Setup and not from a string resource.
    if (tag)
        w->setProperty("Tag", tag);
    w->setGeometry(geometry);
    return w;
}

// Blanks and control characters at both ends do not make a log.
bool logHasText(const TLogList &log)
{
    for (const QChar c : log.Text())
        if (c.unicode() > u' ')
            return true;
    return false;
}

// GUI programs that link the PDF export explain signature errors with the window.
const bool kSignatureErrorDialogInstalled = [] {
    // Runs during static initialisation; the constant exists only to give this call an initialiser
    // to run in.
    vdxSetSignatureErrorPrompt(&ShowSignatureErrorDialog);
    return true;
}();

} // namespace vdxSignatureErrorDialogImpl

TvdxSignatureErrorDialog::TvdxSignatureErrorDialog(QWidget *parent) : QDialog(parent)
{
    using vdxSignatureErrorDialogImpl::place;
    setObjectName(QStringLiteral("vdxSignatureErrorDialog"));
    setProperty("Tag", 10100);
    setFixedSize(441, 122);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    lblDescription = place(new QLabel(this), 0, "lblDescription", {12, 12, 417, 40});
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cbSaveLog = place(new QCheckBox(this), 10101, "cbSaveLog", {12, 58, 417, 17});
    btnIgnore = place(new QPushButton(this), 10102, "btnIgnore", {12, 86, 130, 25});
    btnOk = place(new QPushButton(this), 1, "btnOk", {268, 86, 75, 25});
    btnCancel = place(new QPushButton(this), 2, "btnCancel", {354, 86, 75, 25});
    btnOk->setDefault(true);

    connect(btnOk, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    connect(btnIgnore, &QPushButton::clicked, this, [this] { closeWith(mrIgnore); });
    UpdateResouces();
}

void TvdxSignatureErrorDialog::UpdateResouces()
{
    TvdBaseForm::LocalizeControls(this);
    if (layoutDirection() != Qt::RightToLeft)
        return;
    // Placed by hand, so mirrored by hand.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QRect r = child->geometry();
        // In the 441 wide window btnOk at 268, 75 wide, moves to 441 - 268 - 75 = 98. Mirroring
        // twice gives the old place back, so this must run once per layout.
        r.moveLeft(width() - r.left() - r.width());
        child->setGeometry(r);
    }
}

void TvdxSignatureErrorDialog::Setup(TvdxPDFSignature &signature, unsigned buttons)
{
    lblDescription->setText(SignatureStatusText(signature.Status()));
    // Only the address is kept, so the signature must outlive the window: FormClose still reads
    // the log.
    FDebugLog = &signature.DebugLog();
    cbSaveLog->setVisible(vdxSignatureErrorDialogImpl::logHasText(*FDebugLog));
    btnOk->setVisible(buttons & mbOK);
    btnCancel->setVisible(buttons & mbCancel);
    btnIgnore->setVisible(buttons & mbIgnore);
}

void TvdxSignatureErrorDialog::closeWith(int modalResult)
{
    FModalResult = modalResult;
    // QDialog knows just two outcomes, so Ignore counts as Rejected here; callers tell it from
    // Cancel through ModalResult().
    done(modalResult == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TvdxSignatureErrorDialog::done(int r)
{
    // Escape and the window's close box come here without a button.
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    FormClose();
    QDialog::done(r);
}

QString vdxSignatureLogFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return folder;
}

void TvdxSignatureErrorDialog::FormClose()
{
    // Both done() and ShowSignatureErrorDialog call this; the flag keeps the user from being asked
    // for a file twice.
    if (FClosed)
        return;
    FClosed = true;
    // isHidden() looks at the box's own flag, set by Setup for an empty log. isVisible() would
    // also be false once the window itself is gone.
    if (!FDebugLog || cbSaveLog->isHidden() || !cbSaveLog->isChecked())
        return;
    const QString folder = vdxSignatureLogFolder();
    const QString proposed = folder.isEmpty() ? QStringLiteral("VDLog.txt") : folder + QStringLiteral("/VDLog.txt");
    QString name = vdUiProvider().SaveFileName(cbSaveLog->text(), proposed, QStringLiteral("Text files (*.txt)"));
    if (name.isEmpty())
        return;
    // "report" becomes "report.txt", while "report.log" keeps its suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    // A log that cannot be written is reported, but the answer already chosen stands.
    try {
        FDebugLog->SaveAppend(name);
    } catch (const Exception &e) {
        ShowErrorMsg(e.message());
    }
}

int ShowSignatureErrorDialog(TvdxPDFSignature &signature, unsigned buttons)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return ShowSignatureErrorMessage(signature, buttons);
    TvdxSignatureErrorDialog dialog(QApplication::activeWindow());
    dialog.Setup(signature, buttons);
    const int shown = vdUiProvider().ShowModal(dialog);
    // A provider may answer without the window being closed.
    dialog.FormClose();
    int r = dialog.ModalResult();
    // The provider's return value counts only when the window recorded no answer; whatever is
    // neither OK nor Ignore becomes Cancel.
    if (r == mrNone)
        r = shown == mrOk || shown == mrIgnore ? shown : int(mrCancel);
    // An answer the window did not offer falls to the first button it did.
    const struct {
        unsigned button;
        int result;
    } offered[] = {{mbOK, mrOk}, {mbCancel, mrCancel}, {mbIgnore, mrIgnore}};
    for (const auto &o : offered)
        if (o.result == r && !(buttons & o.button)) {
            // With OK and Ignore offered, Escape yields mrCancel, which was not offered, so the
            // answer becomes mrOk. If none of the three is offered, mrCancel remains.
            r = mrCancel;
            for (const auto &first : offered)
                if (buttons & first.button) {
                    r = first.result;
                    break;
                }
            break;
        }
    return r;
}
