// The PDF signature object: statuses for every way a certificate file can
// fail, and detached CMS signatures that `openssl cms -verify` accepts.
#include "CertFiles.h"
#include "common/TestSupport.h"
#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/crypto/vdxPDFPFX.h"
#include "export/pdf/crypto/vdxPDFSignature.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Builds throwaway certificate files with openssl, loads them through TvdxPDFSignature and has
// openssl judge the signatures that come back. SetUpTestSuite makes the keys and PKCS#12 files
// once for the suite. Each signing test then passes a loaded signature to sign, which builds a
// document with a gap and returns the signature with the bytes it covers; cmsVerifies hands both
// to openssl. The remaining checks look at the status, the debug log and the ASN.1 tree, since a
// refused certificate or an oversized signature is reported there and not by an exception.
class PdfSignatureFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Returning is enough here: SetUp skips each test, so none goes looking for files that
        // were not made.
        if (!certtest::haveOpenssl())
            return;
        certtest::selfSigned(QStringLiteral("signer"), QStringLiteral("/CN=Signer/O=Firm/C=DE"));
        certtest::p12(QStringLiteral("signer"), QStringLiteral("signer"), {QStringLiteral("signer")},
                      QStringLiteral("secret"));
        certtest::selfSigned(QStringLiteral("root"), QStringLiteral("/CN=Root CA/O=Firm"));
        // The root must exist by now, as it issues this certificate. chain2 then pairs the
        // intermediate's key with both certificates.
        certtest::issued(QStringLiteral("inter"), QStringLiteral("/CN=Intermediate CA/O=Firm"), QStringLiteral("root"),
                         2048, true);
        certtest::p12(QStringLiteral("chain2"), QStringLiteral("inter"), {QStringLiteral("inter"), QStringLiteral("root")},
                      QStringLiteral("pw"));
    }
    void SetUp() override
    {
        if (!certtest::haveOpenssl())
            GTEST_SKIP() << "openssl not installed";
    }

    // A document of Size random bytes with a placeholder of 2 x Holes bytes
    // in the middle; the signature's hex over it, and the signed ranges.
    struct Signed {
        QByteArray hex, der, ranges;
        TSignatureSatus status = ssOK;
    };
    static Signed sign(TvdxPDFSignature &sig, int size, int hole)
    {
        QByteArray doc(size, '\0');
        // Seeding with the size gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator g{quint32(size)};
        for (char &c : doc)
            c = char(g.bounded(256));
        // The gap is the half-open range [a, b), hole bytes wide. With size 5000 and hole 200, a
        // is 2400 and b is 2600, which leaves 4800 signed bytes.
        const int a = size / 2 - hole / 2, b = a + hole;
        QBuffer buf(&doc);
        buf.open(QIODevice::ReadOnly);
        Signed s;
        s.hex = sig.CalcPDFSign(buf, a, b);
        s.der = QByteArray::fromHex(s.hex);
        // Joins what lies before and after the gap, without a separator, because the digest runs
        // over both ranges as one stream.
        s.ranges = doc.left(a) + doc.mid(b);
        // Read only after CalcPDFSign, which can replace the status left by loading.
        s.status = sig.Status();
        return s;
    }
    static bool cmsVerifies(const Signed &s, QByteArray *error = nullptr)
    {
        const QString sigFile = certtest::path(QStringLiteral("sig.der"));
        const QString content = certtest::path(QStringLiteral("ranges.bin"));
        vdtest::writeFile(sigFile, s.der);
        vdtest::writeFile(content, s.ranges);
        // The signature is detached, so -content supplies the signed bytes. -binary keeps openssl
        // from translating line ends in random data, and -noverify drops only the trust check of
        // the certificate, which no trusted root backs; digest and signature are still checked.
        const auto r = certtest::openssl({QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-inform"),
                                          QStringLiteral("DER"), QStringLiteral("-in"), sigFile, QStringLiteral("-binary"),
                                          QStringLiteral("-noverify"), QStringLiteral("-content"), content,
                                          QStringLiteral("-out"), QStringLiteral("/dev/null")});
        if (error)
            *error = r.err;
        return r.ok();
    }
};

} // namespace

TEST_F(PdfSignatureFiles, StatusesOfFailingFiles)
{
    vdtest::TempDir dir;
    {
        TvdxPDFSignature sig(dir.file(QStringLiteral("missing.p12")), "secret");
        EXPECT_EQ(sig.Status(), ssCertificateNotFound);
        EXPECT_TRUE(sig.DebugLog().isEmpty());
        EXPECT_EQ(sig.CertificateCommonName(), "");
        // Signing without a signer fails while preparing.
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        EXPECT_EQ(sig.CalcPDFSign(empty, 0, 0), QByteArray());
        // The failed attempt replaces ssCertificateNotFound, so a caller that needs the loading
        // status has to read it before signing.
        EXPECT_EQ(sig.Status(), ssPrepareSignError);
    }
    {
        const QString text = dir.file(QStringLiteral("text.p12"));
        vdtest::writeFile(text, "this is not DER at all");
        EXPECT_EQ(TvdxPDFSignature(text, "secret").Status(), ssInvalidASN1File);
        vdtest::writeFile(text, "");
        EXPECT_EQ(TvdxPDFSignature(text, "secret").Status(), ssInvalidASN1File);
    }
    EXPECT_EQ(TvdxPDFSignature(certtest::path(QStringLiteral("signer.p12")), "wrong").Status(), ssWrongPassword);
    {
        const QString mismatch = dir.file(QStringLiteral("mismatch.p12"));
        // The signer's certificate is packed with the root's key. Both are well formed and the
        // password is right, which leaves the pairing as the one thing that can fail.
        vdtest::writeFile(mismatch,
                          certtest::buildPfx({certtest::safeContents(
                                                 {certtest::certBag(certtest::certDer(QStringLiteral("signer"))),
                                                  certtest::keyBag(certtest::keyPkcs8Der(QStringLiteral("root")))})},
                                             "pw"));
        TvdxPDFSignature sig(mismatch, "pw");
        EXPECT_EQ(sig.Status(), ssCantParseCertificate);
        EXPECT_EQ(sig.DebugLog().last(), "Not found pair certificate and private key");
    }
    TvdxPDFSignature ok(certtest::path(QStringLiteral("signer.p12")), "secret");
    EXPECT_EQ(ok.Status(), ssOK);
    EXPECT_EQ(ok.CertificateCommonName(), "Signer");
    EXPECT_EQ(ok.CertificateDistinguishedName(), "CN=Signer, O=Firm, C=DE");
}

TEST_F(PdfSignatureFiles, DetachedSignatureVerifiesWithOpenssl)
{
    TvdxPDFSignature sig(certtest::path(QStringLiteral("signer.p12")), "secret");
    ASSERT_EQ(sig.Status(), ssOK);
    const Signed s = sign(sig, 5000, 200);
    ASSERT_EQ(s.status, ssOK);
    // 30 is the SEQUENCE tag and 82 announces a length in two octets, the DER form for 256 to
    // 65535 octets of content.
    EXPECT_TRUE(s.hex.startsWith("3082"));
    // Skipping 8 hex digits passes the four header octets. The next 26 digits are 13 octets: tag
    // 06, length 9, the nine octets of the object identifier, then A0 82, a context tag [0] that
    // again has a two-octet length.
    EXPECT_EQ(s.hex.mid(8, 26), "06092A864886F70D010702A082");
    EXPECT_EQ(s.hex, s.hex.toUpper());
    EXPECT_LE(s.der.size(), kPDFSignatureMaxOctets);
    // The encoding is exactly what the reader reads back.
    EXPECT_EQ(ReadASN1Object(s.der)->ToAnsi(), s.der);
    QByteArray error;
    EXPECT_TRUE(cmsVerifies(s, &error)) << error.constData();
    // Signing again rebuilds the structure.
    const Signed again = sign(sig, 6000, 100);
    EXPECT_TRUE(cmsVerifies(again, &error)) << error.constData();
}

TEST_F(PdfSignatureFiles, LargeDocumentsAndEmptyPlaceholders)
{
    TvdxPDFSignature sig(certtest::path(QStringLiteral("signer.p12")), "secret");
    QByteArray error;
    // Over several 512 KiB pieces on both sides of the placeholder.
    const Signed big = sign(sig, 3 * 0x80000 + 12345, 16386);
    EXPECT_TRUE(cmsVerifies(big, &error)) << error.constData();
    // With no placeholder the whole stream is signed.
    const Signed whole = sign(sig, 1000, 0);
    EXPECT_TRUE(cmsVerifies(whole, &error)) << error.constData();
}

TEST_F(PdfSignatureFiles, ChainIsWrittenSignerFirst)
{
    TvdxPDFSignature sig(certtest::path(QStringLiteral("chain2.p12")), "pw");
    ASSERT_EQ(sig.Status(), ssOK);
    const Signed s = sign(sig, 3000, 50);
    QByteArray error;
    EXPECT_TRUE(cmsVerifies(s, &error)) << error.constData();
    auto tree = ReadASN1Object(s.der);
    // Goes from the outer SEQUENCE to its item 1, the [0] wrapper, and to the SignedData inside.
    // There, item 3 holds the certificates, after the version, digest algorithms and content info.
    // These pointers belong to tree, which must outlive them.
    auto *signedData = AsContainer(AsContainer(AsContainer(tree.get())->GetItems(1))->GetItems(0));
    auto *certs = AsContainer(signedData->GetItems(3));
    // Asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(certs->Count(), 2);
    EXPECT_EQ(certs->GetItems(0)->ToAnsi(), certtest::certDer(QStringLiteral("inter")));
    EXPECT_EQ(certs->GetItems(1)->ToAnsi(), certtest::certDer(QStringLiteral("root")));
}

TEST_F(PdfSignatureFiles, SignatureThatWouldNotFitThePlaceholderIsAStatus)
{
    // A certificate carrying 9000 octets more than usual.
    const QByteArray der = certtest::certDer(QStringLiteral("signer"));
    auto cert = ReadASN1Object(der);
    auto *c = AsContainer(cert.get());
    auto fat = TvdxASN1Container::CreateSEQUENCE();
    auto *tbs = fat->AddNew(TvdxASN1Container::CreateSEQUENCE());
    // Copies are added because the parsed certificate keeps its own items. The public key comes
    // along unchanged, so the signer's private key still pairs with the enlarged certificate.
    for (int i = 0; i < AsContainer(c->GetItems(0))->Count(); ++i)
        tbs->Add(AsContainer(c->GetItems(0))->GetItems(i)->CreateCopy());
    // These 9000 octets alone exceed the 8192 allowed for the whole signature, whatever the rest
    // of it takes.
    tbs->Add(std::make_unique<TvdxASN1Data>(3, ASN1_CLASS_CONTEXT, QByteArray(9000, 'x')));
    for (int i = 1; i < c->Count(); ++i)
        fat->Add(c->GetItems(i)->CreateCopy());
    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("fat.p12"));
    vdtest::writeFile(file, certtest::buildPfx({certtest::safeContents(
                                                   {certtest::certBag(fat->ToAnsi()),
                                                    certtest::keyBag(certtest::keyPkcs8Der(QStringLiteral("signer")))})},
                                               "pw"));
    TvdxPDFSignature sig(file, "pw");
    // Loading has to succeed, or the failure below would not come from the size.
    ASSERT_EQ(sig.Status(), ssOK);
    const Signed s = sign(sig, 1000, 10);
    EXPECT_EQ(s.hex, QByteArray());
    EXPECT_EQ(s.status, ssPrepareSignError);
    // The limit is the fixed 8192 octets, not the 10-byte gap of this document, which other tests
    // sign with gaps just as unrelated to the signature's length.
    EXPECT_EQ(sig.DebugLog().last(), "Signature larger than 8192 bytes");
}
