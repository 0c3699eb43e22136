/*
 * Puts a failed signature into words and fetches the user's answer. SignatureStatusText gives a
 * short phrase for a status, and SignatureFailureMessage builds a full sentence from the status,
 * the path and the signature's log. ShowSignatureError asks the installed prompt, or the message
 * box when there is none. The prompt is a single one shared by the whole program.
 */
#include "export/pdf/signature/vdxPDFSignatureError.h"

#include "core/vdxRes.h"
#include "platform/UiProvider.h"

#include <algorithm>

namespace vdxPDFSignatureErrorImpl {

// A static inside the function is built on first use, so a prompt can be installed even while
// other files' statics are still being set up.
TvdxSignatureErrorPrompt &currentPrompt()
{
    static TvdxSignatureErrorPrompt prompt;
    return prompt;
}

} // namespace vdxPDFSignatureErrorImpl

QString SignatureStatusText(int status)
{
    // The order is tied to the status numbers: entry s - 1 belongs to status s. The key is also
    // the name of the string resource.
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
    // Only the remainder by 128 picks the text: 130 gives 2, "Unknown hash algorithm". Zero,
    // negative values and remainders above 8 get the general text.
    const int s = status % 128;
    if (s < 1 || s > 8)
        return QStringLiteral("Unknown Signature Error");
    const QString key = QString::fromLatin1(texts[s - 1].key);
    const QString res = GetResStrByName(key);
    // An empty answer or the key itself counts as no resource, and the built-in English text is
    // used.
    return res.isEmpty() || res == key ? QString::fromLatin1(texts[s - 1].text) : res;
}

QString SignatureFailureMessage(const TvdxPDFSignature &signature, const QString &path)
{
    const TLogList &log = signature.DebugLog();
    // The newest log line serves as the reason; an empty log gives none, and the sentences then
    // leave it out.
    const QString reason = log.isEmpty() ? QString() : log.last().trimmed();
    const QString file = QStringLiteral("\"%1\"").arg(path);
    const QString pkcs12 = QStringLiteral("give a PKCS#12 file (.p12, .pfx) holding the certificate and its RSA "
                                          "private key, as \"openssl pkcs12 -export\" makes it");
    switch (signature.Status()) {
    case ssCertificateNotFound: return QStringLiteral("Certificate file not found: %1").arg(file);
    case ssWrongPassword:
        return QStringLiteral("Wrong password for the certificate file %1; give the password the file was "
                              "exported with")
            .arg(file);
    case ssInvalidASN1File:
        return QStringLiteral("Invalid certificate file %1%2: it is no PKCS#12 file this program reads; %3")
            .arg(file, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason), pkcs12);
    case ssCantParseCertificate:
        // A key the file holds but that is not RSA is dropped with this note.
        if (std::any_of(log.begin(), log.end(),
                        [](const QString &line) { return line.contains(QLatin1String("RSA-PSS")); }))
            return QStringLiteral("Can't parse certificate %1: its key is an RSA-PSS key, and RSA-PSS is not "
                                  "supported for signing; %2")
                .arg(file, pkcs12);
        if (log.contains(QStringLiteral("Unsupported algorithm")))
            return QStringLiteral("Can't parse certificate %1: its private key is not an RSA key, and only RSA keys "
                                  "sign PDF documents; %2")
                .arg(file, pkcs12);
        // Neither special note was found, so the last log line is quoted.
        return QStringLiteral("Can't parse certificate %1%2; %3")
            .arg(file, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason), pkcs12);
    // Takes the remaining statuses, such as the digest error that SignDocument sets.
    default:
        return QStringLiteral("%1 with the certificate file %2%3")
            .arg(SignatureStatusText(signature.Status()), file,
                 reason.isEmpty() ? QString() : QStringLiteral(": %1").arg(reason));
    }
}

TvdxSignatureErrorPrompt vdxSetSignatureErrorPrompt(TvdxSignatureErrorPrompt prompt)
{
    // A moved-from function has no defined content, so the next line must assign it, even when the
    // new prompt is empty.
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
    // An answer other than OK or Ignore, such as closing the box, counts as Cancel.
    return r == mrOk || r == mrIgnore ? r : mrCancel;
}
