// The window that explains why a certificate cannot sign: the failure in
// words, the signing log to keep, and, where the caller allows it, stopping
// the export or going on without the signature. Programs linking the PDF
// export show it for every signature error (see vdxSetSignatureErrorPrompt).
#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TLogList;
class TvdxPDFSignature;

class TvdxSignatureErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TvdxSignatureErrorDialog(QWidget *parent = nullptr);

    // Captions from the string resources by each control's tag; mirrored
    // for right-to-left layouts.
    void UpdateResouces();

    // The failure text, the log (not owned) and which of mbOK, mbCancel and
    // mbIgnore are offered.
    void Setup(TvdxPDFSignature &signature, unsigned buttons);

    // OK, Cancel or Ignore: the button that closed the window; closing it
    // otherwise is Cancel. mrNone while it is open.
    int ModalResult() const { return FModalResult; }

    // Appends the log to a file the user picks when "Save Log" is checked;
    // runs once, when the window closes.
    void FormClose();

    void done(int r) override;

    QLabel *lblDescription = nullptr;
    QCheckBox *cbSaveLog = nullptr;
    QPushButton *btnIgnore = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void closeWith(int modalResult);

    const TLogList *FDebugLog = nullptr;
    int FModalResult = 0;
    bool FClosed = false;
};

// Shows the window for Signature with Buttons through the UI provider and
// answers mrOk, mrCancel or mrIgnore. Without a widget application it is the
// UI provider's message box.
int ShowSignatureErrorDialog(TvdxPDFSignature &signature, unsigned buttons);

// The folder the log is proposed in: the user's documents, made when missing.
QString vdxSignatureLogFolder();
