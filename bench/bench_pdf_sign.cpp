// Signing a 10 MB PDF: TvdxPDFSignature::CalcPDFSign (our SHA-1, RSA and
// CMS) against libcrypto's CMS_sign of the same two byte ranges with the
// same SHA-1 signer and 2048-bit key, in the same run. The third benchmark
// times both per iteration and reports ours / libcrypto as "ratio".
#include "export/pdf/crypto/vdxPDFSignature.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Whole document in bytes, the hole included. It divides by 4, the step in which the fixture fills
// it, and is small enough for the int lengths that BIO_write takes.
constexpr qint64 kDocumentSize = 10 * 1000 * 1000;
constexpr qint64 kHole = 16386; // "<" + 16,384 digits + ">"

// A throw-away key, certificate and PKCS#12 file made by openssl, and the
// document with its placeholder.
struct SignFixture {
    // Removed with its contents when the fixture is destroyed, so the key files last as long as
    // the process.
    QTemporaryDir dir;
    QString key, cert, p12;
    QByteArray document;
    // The hole is [a, b): the signed ranges are [0, a) and [b, end).
    qint64 a = 0, b = 0;
    bool ok = false;

    SignFixture()
    {
        key = dir.filePath(QStringLiteral("k.pem"));
        cert = dir.filePath(QStringLiteral("c.pem"));
        p12 = dir.filePath(QStringLiteral("s.p12"));
        // The && skips the PKCS#12 step when the first command fails. -nodes leaves the key
        // unencrypted, so LibcryptoSigner can read it without a password; the password pw has to
        // match the one the benchmarks pass to TvdxPDFSignature.
        ok = run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-subj"),
                  QStringLiteral("/CN=Bench Signer/O=Firm"), QStringLiteral("-out"), cert})
             && run({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-legacy"), QStringLiteral("-in"),
                     cert, QStringLiteral("-inkey"), key, QStringLiteral("-passout"), QStringLiteral("pass:pw"),
                     QStringLiteral("-out"), p12});
        document.resize(kDocumentSize);
        // A fixed seed gives the same document bytes in every run.
        QRandomGenerator g(44);
        for (qint64 i = 0; i < kDocumentSize; i += 4) {
            const quint32 v = g.generate();
            std::memcpy(document.data() + i, &v, size_t(std::min<qint64>(4, kDocumentSize - i)));
        }
        // a = 5,000,000 and b = 5,016,386, so 5,000,000 + 4,983,614 = 9,983,614 bytes are signed.
        a = kDocumentSize / 2;
        b = a + kHole;
    }
    // False when openssl cannot be started, takes longer than 60 seconds, crashes or exits with a
    // nonzero code.
    static bool run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

// Built on first use and shared by the three benchmarks, so key generation happens once and
// outside their timed loops.
SignFixture &fixture()
{
    static SignFixture f;
    return f;
}

// The peer: libcrypto's detached CMS with the same signer, key and digest
// over the same two byte ranges of the document, and written out as
// hexadecimal as ours writes the signature; the hexadecimal's length.
class LibcryptoSigner {
public:
    // Copying the QByteArray shares its data, so the 10 MB are not duplicated. If the fixture
    // failed, the files do not open, the pointers stay null and ok() is false.
    explicit LibcryptoSigner(const SignFixture &f) : m_document(f.document), m_a(f.a), m_b(f.b)
    {
        BIO *kb = BIO_new_file(f.key.toLocal8Bit().constData(), "r");
        BIO *cb = BIO_new_file(f.cert.toLocal8Bit().constData(), "r");
        m_key = kb ? PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr) : nullptr;
        m_cert = cb ? PEM_read_bio_X509(cb, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(kb);
        BIO_free(cb);
    }
    ~LibcryptoSigner()
    {
        EVP_PKEY_free(m_key);
        X509_free(m_cert);
    }
    bool ok() const { return m_key && m_cert; }
    int sign()
    {
        // The two ranges streamed through the signer straight from the
        // document, as ours reads them from its device: no joined copy.
        const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
        // CMS_sign has no digest parameter, so it is called without a signer; CMS_PARTIAL leaves
        // the structure open for CMS_add1_signer to add one with SHA-1.
        CMS_ContentInfo *cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
        int len = -1;
        // The signer takes its own references to key and certificate, so the members stay valid
        // for the next call.
        if (cms && CMS_add1_signer(cms, m_cert, m_key, EVP_sha1(), flags)) {
            BIO *data = CMS_dataInit(cms, nullptr);
            const bool written = data && BIO_write(data, m_document.constData(), int(m_a)) == int(m_a)
                                 && BIO_write(data, m_document.constData() + m_b, int(m_document.size() - m_b))
                                        == int(m_document.size() - m_b);
            // The final step reads the digest out of the BIO chain and signs it, so the chain must
            // still exist here and is freed only afterwards.
            if (written && CMS_dataFinal(cms, data)) {
                // The first call only measures. The second writes and advances the pointer it is
                // given, hence the separate variable out.
                QByteArray der(i2d_CMS_ContentInfo(cms, nullptr), '\0');
                auto *out = reinterpret_cast<unsigned char *>(der.data());
                if (der.size() > 0 && i2d_CMS_ContentInfo(cms, &out) == der.size())
                    len = int(der.toHex().size());
            }
            BIO_free_all(data);
        }
        CMS_ContentInfo_free(cms);
        // Two hexadecimal digits per DER byte, or -1 when a step failed.
        return len;
    }

private:
    EVP_PKEY *m_key = nullptr;
    X509 *m_cert = nullptr;
    const QByteArray m_document;
    const qint64 m_a, m_b;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_CalcPDFSign(benchmark::State &state)
{
    SignFixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("openssl could not make the certificate file");
        return;
    }
    // Constructed before the loop, so the constructor's cost is not timed.
    TvdxPDFSignature sig(f.p12, "pw");
    QBuffer buf(&f.document);
    buf.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        const QByteArray hex = sig.CalcPDFSign(buf, f.a, f.b);
        if (hex.isEmpty()) {
            state.SkipWithError("signing failed");
            return;
        }
        benchmark::DoNotOptimize(hex.data());
    }
    // Counts the whole document, although the 16,386 bytes of the hole are not signed.
    state.SetBytesProcessed(state.iterations() * kDocumentSize);
}
BENCHMARK(BM_CalcPDFSign)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibcryptoCmsSign(benchmark::State &state)
{
    SignFixture &f = fixture();
    LibcryptoSigner signer(f);
    if (!f.ok || !signer.ok()) {
        state.SkipWithError("no key or certificate");
        return;
    }
    for (auto _ : state)
        if (signer.sign() <= 0) {
            state.SkipWithError("CMS_sign failed");
            return;
        }
    state.SetBytesProcessed(state.iterations() * kDocumentSize);
}
BENCHMARK(BM_LibcryptoCmsSign)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both in one run, each in turn first: ratio = our time / libcrypto's time.
void BM_SignRatio(benchmark::State &state)
{
    SignFixture &f = fixture();
    LibcryptoSigner signer(f);
    if (!f.ok || !signer.ok()) {
        state.SkipWithError("no key or certificate");
        return;
    }
    TvdxPDFSignature sig(f.p12, "pw");
    QBuffer buf(&f.document);
    buf.open(QIODevice::ReadOnly);
    double ours = 0, theirs = 0;
    // With true, k = 0 runs ours and k = 1 libcrypto; with false the order is reversed. Over 5
    // iterations ours goes first in 3.
    bool oursFirst = true;
    for (auto _ : state) {
        QByteArray hex;
        int len = 0;
        double a = 0, b = 0;
        for (int k = 0; k < 2; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            if ((k == 0) == oursFirst)
                hex = sig.CalcPDFSign(buf, f.a, f.b);
            else
                len = signer.sign();
            ((k == 0) == oursFirst ? a : b) = seconds(std::chrono::steady_clock::now() - t0);
        }
        oursFirst = !oursFirst;
        if (hex.isEmpty() || len <= 0) {
            state.SkipWithError("signing failed");
            return;
        }
        ours += a;
        theirs += b;
        // The reported time is the sum of both signings; the separate times appear only in the
        // counters.
        state.SetIterationTime(a + b);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / n;
    state.counters["libcrypto_ms"] = 1000 * theirs / n;
    // A ratio of summed times, so longer iterations weigh more than in a mean of ratios.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_SignRatio)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace
