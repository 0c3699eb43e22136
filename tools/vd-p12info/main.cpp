// vd-p12info FILE PASSWORD
// Loads a PKCS#12 certificate file the way the PDF export signs with it and
// prints the outcome: the status, the signer's common and distinguished
// names, the length of its certificate chain, and the signing debug log.
// Exit code 0 when the file can sign, 1 when it cannot, 2 for bad usage.
#include "export/pdf/crypto/vdxPDFPFX.h"
#include "export/pdf/crypto/vdxPDFSignature.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: vd-p12info FILE PASSWORD\n");
        return 2;
    }
    try {
        TvdxPDFSignature sig(args[1], args[2].toUtf8());
        std::printf("Status: %d %s\n", int(sig.Status()), statusName(sig.Status()));
        std::printf("CommonName: %s\n", sig.CertificateCommonName().toUtf8().constData());
        std::printf("DistinguishedName: %s\n", sig.CertificateDistinguishedName().toUtf8().constData());
        std::printf("ChainLen: %d\n", sig.PFX() ? sig.PFX()->ChainLen() : 0);
        std::printf("Log:\n");
        for (const QString &line : sig.DebugLog())
            std::printf("  %s\n", line.toUtf8().constData());
        return sig.Status() == ssOK ? 0 : 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "vd-p12info: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
