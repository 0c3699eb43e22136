// vd-p12info FILE PASSWORD
// Loads a PKCS#12 certificate file the way the PDF export signs with it and
// prints the outcome: the status, the signer's common and distinguished
// names, the length of its certificate chain, and the signing debug log.
// Exit code 0 when the file can sign, 1 when it cannot, 2 for bad usage.
#include "ToolCli.h"
#include "export/pdf/crypto/vdxPDFPFX.h"
#include "export/pdf/crypto/vdxPDFSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

const char kUsage[] = "usage: vd-p12info FILE PASSWORD\n"
                      "  loads a PKCS#12 certificate file as PDF signing does and prints its status,\n"
                      "  the signer's names, the chain length and the signing log\n";

const char *statusName(TSignatureSatus s)
{
    switch (s) {
    case ssOK: return "ssOK";
    case ssWrongPassword: return "ssWrongPassword";
    case ssUnknownHashAlgorithm: return "ssUnknownHashAlgorithm";
    case ssUnknownChipherAlgorithm: return "ssUnknownChipherAlgorithm";
    case ssInvalidASN1File: return "ssInvalidASN1File";
    case ssCantParseCertificate: return "ssCantParseCertificate";
    case ssPrepareSignError: return "ssPrepareSignError";
    case ssSignDigestError: return "ssSignDigestError";
    case ssCertificateNotFound: return "ssCertificateNotFound";
    }
    return "unknown";
}

// Why a file cannot sign, for standard error.
const char *statusReason(TSignatureSatus s)
{
    switch (s) {
    case ssOK: return "it can sign";
    case ssWrongPassword: return "the password is wrong";
    case ssUnknownHashAlgorithm: return "it uses a hash algorithm this program does not know";
    case ssUnknownChipherAlgorithm: return "it uses a cipher this program does not know";
    case ssInvalidASN1File: return "it is no PKCS#12 file";
    case ssCantParseCertificate: return "its certificate cannot be read";
    case ssPrepareSignError: return "signing cannot be prepared with it";
    case ssSignDigestError: return "signing with its key failed";
    case ssCertificateNotFound: return "it holds no certificate";
    }
    return "unknown status";
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-p12info", kUsage, argc, argv); rc >= 0)
        return rc;
    vdtool::Init();
    QCoreApplication app(argc, argv);
    const QStringList args = vdtool::Arguments(argc, argv).mid(1);
    // Only the file is checked for an option: a password may start with a dash.
    if (!args.isEmpty() && vdtool::IsOption(args[0]))
        return vdtool::Usage(QStringLiteral("unknown option ") + args[0]);
    if (args.size() != 2)
        return vdtool::Usage(QStringLiteral("needs FILE and PASSWORD"));
    if (QFile file(args[0]); !file.open(QIODevice::ReadOnly))
        return vdtool::Fail(QStringLiteral("cannot read %1: %2").arg(args[0], file.errorString()));
    try {
        TvdxPDFSignature sig(args[0], args[1].toUtf8());
        std::printf("Status: %d %s\n", int(sig.Status()), statusName(sig.Status()));
        std::printf("CommonName: %s\n", sig.CertificateCommonName().toUtf8().constData());
        std::printf("DistinguishedName: %s\n", sig.CertificateDistinguishedName().toUtf8().constData());
        std::printf("ChainLen: %d\n", sig.PFX() ? sig.PFX()->ChainLen() : 0);
        std::printf("Log:\n");
        for (const QString &line : sig.DebugLog())
            std::printf("  %s\n", line.toUtf8().constData());
        if (const int rc = vdtool::FinishOutput(); rc != 0)
            return rc;
        if (sig.Status() != ssOK)
            return vdtool::Fail(QStringLiteral("%1 cannot sign: %2").arg(args[0], QString::fromLatin1(statusReason(sig.Status()))));
        return 0;
    } catch (const Exception &e) {
        return vdtool::Fail(e.message());
    }
}
