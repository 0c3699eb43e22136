// How the PDF export tells the user about a certificate that cannot sign or
// a signature that could not be made. The window for it plugs in here; until
// one does, the prompt is a message box of the UI provider.
#pragma once
#include "export/pdf/crypto/vdxPDFSignature.h"

#include <QString>
#include <functional>

// The words for a status ("Wrong password"...), from the string resources
// where they have it.
QString SignatureStatusText(int status);

// A sentence for the export's errors: what went wrong with the certificate
// file Path, why where the file tells it, and what to do about it.
QString SignatureFailureMessage(const TvdxPDFSignature &signature, const QString &path);

// Shows the failure of Signature with the buttons (mbOK, mbCancel, mbIgnore
// of the UI provider); answers mrOk, mrCancel or mrIgnore.
using TvdxSignatureErrorPrompt = std::function<int(TvdxPDFSignature &signature, unsigned buttons)>;
// Installs a prompt (empty restores the message box); returns the previous one.
TvdxSignatureErrorPrompt vdxSetSignatureErrorPrompt(TvdxSignatureErrorPrompt prompt);
int ShowSignatureError(TvdxPDFSignature &signature, unsigned buttons);
// The prompt without a window of its own: the UI provider's message box.
int ShowSignatureErrorMessage(TvdxPDFSignature &signature, unsigned buttons);
