#include "export/pdf/signature/vdxPDFSignatureError.h"

#include "core/vdxRes.h"
#include "platform/UiProvider.h"

namespace vdxPDFSignatureErrorImpl {

TvdxSignatureErrorPrompt &currentPrompt()
{
    static TvdxSignatureErrorPrompt prompt;
    return prompt;
}

} // namespace vdxPDFSignatureErrorImpl

QString SignatureStatusText(int status)
{
    static const struct {
        const char *key, *text;
    } texts[] = {
        {"WrongPassword", "Wrong password"},
        {"UnknownHashAlgorithm", "Unknown hash algorithm"},
        {"UnknownChipherAlgorithm", "Unknown chipher algorithm"},
        {"InvalidASN1File", "Invalid certificate file"},
        {"CantParseCertificate", "Can't parse certificate"},
        {"PrepareSignError", "Prepare signature error"},
        {"SignDigestError", "Signature digest error"},
        {"CertificateNotFound", "Certificate file not found"},
    };
    const int s = status % 128;
    if (s < 1 || s > 8)
        return QStringLiteral("Unknown Signature Error");
    const QString key = QString::fromLatin1(texts[s - 1].key);
    const QString res = GetResStrByName(key);
    return res.isEmpty() || res == key ? QString::fromLatin1(texts[s - 1].text) : res;
}

TvdxSignatureErrorPrompt vdxSetSignatureErrorPrompt(TvdxSignatureErrorPrompt prompt)
{
    TvdxSignatureErrorPrompt previous = std::move(vdxPDFSignatureErrorImpl::currentPrompt());
    vdxPDFSignatureErrorImpl::currentPrompt() = std::move(prompt);
    return previous;
}

int ShowSignatureError(TvdxPDFSignature &signature, unsigned buttons)
{
    if (const TvdxSignatureErrorPrompt &prompt = vdxPDFSignatureErrorImpl::currentPrompt())
        return prompt(signature, buttons);
    return ShowSignatureErrorMessage(signature, buttons);
}

int ShowSignatureErrorMessage(TvdxPDFSignature &signature, unsigned buttons)
{
    const int r = vdUiProvider().MessageDlg(SignatureStatusText(signature.Status()), TvdMsgDlgType::Error, buttons);
    return r == mrOk || r == mrIgnore ? r : mrCancel;
}
