/*
 * Makes keys, certificates and PKCS#12 files for tests, and builds PFX structures byte by byte
 * where the command line gives too little control. The file helpers share one temporary folder and
 * refer to each other by bare name, so NAME.key and NAME.crt link the calls, and an issuer must
 * exist before issued uses it. Keys and certificates already on disk are reused. The in-memory
 * path runs from keyBag or certBag through safeContents to buildPfx, which wraps the result and
 * adds the MAC.
 */
#include "CertFiles.h"

#include "common/TestSupport.h"
#include "export/pdf/crypto/vdxASN1.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pkcs12.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <memory>

namespace certtest {

bool haveOpenssl() { return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(); }

// Runs the tool and waits for it to end. A missing program, a failed start or a timeout leaves ran
// false and exitCode -1, while a crash gives ran true and exitCode -2, so ok() is false in all
// these cases.
OpensslResult openssl(const QStringList &args, const QByteArray &input)
{
    OpensslResult r;
    if (!haveOpenssl())
        return r;
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(vdtest::kEventDeadlineMs))
        return r;
    if (!input.isEmpty())
        p.write(input);
    // Sends end of file, without which a command that reads standard input would wait until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return r;
    r.ran = true;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The function-local static is created on first use and shared by all callers; its destructor
// removes the folder when the program exits.
QString certDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vdcerts-XXXXXX"));
    return dir.path();
}

QString path(const QString &name) { return QDir(certDir()).filePath(name); }

// The name alone decides reuse: asking for "a" with 2048 bits and later with 3072 returns the
// 2048-bit key both times.
QString rsaKey(const QString &name, int bits)
{
    const QString file = path(name + QStringLiteral(".key"));
    if (!QFile::exists(file))
        openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                 QStringLiteral("rsa_keygen_bits:%1").arg(bits), QStringLiteral("-out"), file});
    return file;
}

QString selfSigned(const QString &name, const QString &subj, int bits)
{
    const QString file = path(name + QStringLiteral(".crt"));
    if (!QFile::exists(file))
        openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-key"), rsaKey(name, bits),
                 QStringLiteral("-subj"), subj, QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-out"),
                 file});
    return file;
}

// Builds the certificate in memory and writes it once it is signed. Returns an empty string when
// the key can't be read, or when signing or writing fails. keyUsage is dereferenced, so pass ""
// rather than null for no extension.
QString datedSelfSigned(const QString &name, const QString &cn, const char *notBefore, const char *notAfter,
                        const char *keyUsage)
{
    const QString file = path(name + QStringLiteral(".crt"));
    if (QFile::exists(file))
        return file;
    const QByteArray keyPath = QFile::encodeName(rsaKey(name));
    FILE *kf = fopen(keyPath.constData(), "r");
    if (!kf)
        return QString();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    fclose(kf);
    std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
    if (!key || !x)
        return QString();
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 7);
    ASN1_TIME_set_string(X509_getm_notBefore(x.get()), notBefore);
    ASN1_TIME_set_string(X509_getm_notAfter(x.get()), notAfter);
    X509_NAME *subject = X509_get_subject_name(x.get());
    const QByteArray cnBytes = cn.toUtf8();
    // The first -1 has the length taken from the terminating zero; the second appends the entry at
    // the end of the name.
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cnBytes.constData()),
                               -1, -1, 0);
    // Issuer equal to subject, together with signing by the certificate's own key, is what makes
    // it self-signed.
    X509_set_issuer_name(x.get(), subject);
    X509_set_pubkey(x.get(), key.get());
    if (*keyUsage) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x.get(), x.get(), nullptr, nullptr, 0);
        // For "keyCertSign" the value becomes "critical,keyCertSign", the syntax of an openssl
        // configuration file.
        const QByteArray value = QByteArray("critical,") + keyUsage;
        if (X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_key_usage, value.constData())) {
            // X509_add_ext stores a copy, so the original still has to be freed here.
            X509_add_ext(x.get(), ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // Signing comes after all fields and extensions are set, since the signature covers them.
    if (X509_sign(x.get(), key.get(), EVP_sha256()) <= 0)
        return QString();
    FILE *cf = fopen(QFile::encodeName(file).constData(), "w");
    if (!cf)
        return QString();
    const bool written = PEM_write_X509(cf, x.get()) == 1;
    fclose(cf);
    return written ? file : QString();
}

// Goes through a signing request: req writes NAME.csr with the new key, then x509 signs it with
// the issuer's files. The issuer is given by its bare name, and both its .crt and .key must
// already be in the folder.
QString issued(const QString &name, const QString &subj, const QString &issuer, int bits, bool ca)
{
    const QString file = path(name + QStringLiteral(".crt"));
    if (QFile::exists(file))
        return file;
    const QString csr = path(name + QStringLiteral(".csr"));
    openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"), rsaKey(name, bits),
             QStringLiteral("-subj"), subj, QStringLiteral("-out"), csr});
    QStringList args = {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr,
                        QStringLiteral("-CA"), path(issuer + QStringLiteral(".crt")), QStringLiteral("-CAkey"),
                        path(issuer + QStringLiteral(".key")), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-out"), file};
    // By default x509 -req takes no extensions from the request, so the CA flag has to come from
    // an extension file.
    if (ca) {
        const QString ext = path(name + QStringLiteral(".ext"));
        vdtest::writeFile(ext, "basicConstraints=critical,CA:TRUE\n");
        args << QStringLiteral("-extfile") << ext;
    }
    openssl(args);
    return file;
}

// The first certificate goes in as the one matching the key, the rest as one concatenated PEM
// file: {signer, mid, root} puts mid and root into the chain. Unlike the certificate helpers this
// one has no reuse check, so the same name is exported anew on each call.
QString p12(const QString &name, const QString &key, const QStringList &certs, const QString &password,
            const QStringList &options)
{
    const QString file = path(name + QStringLiteral(".p12"));
    QByteArray chain;
    for (int i = 1; i < certs.size(); ++i)
        chain += vdtest::readFile(path(certs[i] + QStringLiteral(".crt")));
    QStringList args = {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                        path(key + QStringLiteral(".key")), QStringLiteral("-in"),
                        path(certs.value(0) + QStringLiteral(".crt")), QStringLiteral("-passout"),
                        QStringLiteral("pass:") + password, QStringLiteral("-out"), file};
    if (!chain.isEmpty()) {
        const QString chainFile = path(name + QStringLiteral(".chain.pem"));
        vdtest::writeFile(chainFile, chain);
        args << QStringLiteral("-certfile") << chainFile;
    }
    openssl(args + options);
    return file;
}

// With no -out argument the DER arrives on standard output; the result is empty when openssl could
// not be run.
QByteArray certDer(const QString &name)
{
    return openssl({QStringLiteral("x509"), QStringLiteral("-in"), path(name + QStringLiteral(".crt")),
                    QStringLiteral("-outform"), QStringLiteral("DER")})
        .out;
}

QByteArray keyPkcs8Der(const QString &name)
{
    return openssl({QStringLiteral("pkcs8"), QStringLiteral("-topk8"), QStringLiteral("-nocrypt"), QStringLiteral("-in"),
                    path(name + QStringLiteral(".key")), QStringLiteral("-outform"), QStringLiteral("DER")})
        .out;
}

namespace {

// The explicit [0] tag that PKCS#7 and PKCS#12 put around content and bag values. Takes over
// ownership of inner.
std::unique_ptr<TvdxASN1Container> contextWrapper(std::unique_ptr<TvdxASN1Base> inner)
{
    auto w = std::make_unique<TvdxASN1Container>(0, ASN1_CLASS_CONTEXT);
    w->Add(std::move(inner));
    return w;
}

// A SafeBag is a SEQUENCE of the type OID and the [0]-wrapped value; the optional attributes are
// left out.
QByteArray bagOf(TOIDName id, std::unique_ptr<TvdxASN1Base> value)
{
    auto bag = TvdxASN1Container::CreateSEQUENCE();
    bag->Add(std::make_unique<TvdxASN1ObjectID>(id));
    bag->Add(contextWrapper(std::move(value)));
    return bag->ToAnsi();
}

std::unique_ptr<TvdxASN1Container> dataContentInfo(const QByteArray &octets, int segments)
{
    auto ci = TvdxASN1Container::CreateSEQUENCE();
    ci->Add(std::make_unique<TvdxASN1ObjectID>(OID_pkcs7_data));
    if (segments <= 1) {
        ci->Add(contextWrapper(std::make_unique<TvdxASN1Data>(octets)));
        return ci;
    }
    auto constructed = std::make_unique<TvdxASN1Container>(ASN1_TAG_OCTET_STRING, ASN1_CLASS_UNIVERSAL);
    // Rounds up, so there are at most as many pieces as segments: 10 octets in 4 segments give 3,
    // 3, 3 and 1. Empty octets skip the loop and leave the constructed string without pieces.
    const qsizetype piece = (octets.size() + segments - 1) / segments;
    for (qsizetype off = 0; off < octets.size(); off += piece)
        constructed->Add(std::make_unique<TvdxASN1Data>(octets.mid(off, piece)));
    ci->Add(contextWrapper(std::move(constructed)));
    return ci;
}

} // namespace

// The key is parsed and nested as a structure, so pkcs8 has to be readable ASN.1.
QByteArray keyBag(const QByteArray &pkcs8) { return bagOf(OID_keyBag, ReadASN1Object(pkcs8)); }

// Here the certificate goes in as raw octets, unparsed, in contrast to keyBag.
QByteArray certBag(const QByteArray &certificate)
{
    auto value = TvdxASN1Container::CreateSEQUENCE();
    value->Add(std::make_unique<TvdxASN1ObjectID>(OID_x509Certificate));
    value->Add(contextWrapper(std::make_unique<TvdxASN1Data>(certificate)));
    return bagOf(OID_certBag, std::move(value));
}

// Parses the encoded bags again to nest them, so each entry must be a complete ASN.1 object, as
// keyBag, certBag and safeContentsBag return.
QByteArray safeContents(const QList<QByteArray> &bags)
{
    auto seq = TvdxASN1Container::CreateSEQUENCE();
    for (const QByteArray &b : bags)
        seq->Add(ReadASN1Object(b));
    return seq->ToAnsi();
}

QByteArray safeContentsBag(const QList<QByteArray> &bags)
{
    return bagOf(OID_safeContentsBag, ReadASN1Object(safeContents(bags)));
}

QByteArray buildPfx(const QList<QByteArray> &safeContents, const QByteArray &password, int version, int segments)
{
    auto authSafe = TvdxASN1Container::CreateSEQUENCE();
    for (const QByteArray &sc : safeContents)
        authSafe->Add(dataContentInfo(sc, 1));
    // Encoded once, because the MAC must cover exactly the octets that are embedded below. It
    // covers the content without the OCTET STRING framing, so splitting into segments leaves it
    // unchanged.
    const QByteArray authSafeDer = authSafe->ToAnsi();

    unsigned char salt[8];
    // A new salt on each call makes the output differ between calls with equal input; compare
    // parsed content, not bytes.
    RAND_bytes(salt, sizeof salt);
    const int iterations = 2048;
    unsigned char key[20];
    // Derives the MAC key by the PKCS#12 scheme. Salt and iteration count have to be the ones
    // written to macData below, or a reader computes another key and the MAC check fails. The 20
    // bytes are the SHA-1 digest size.
    PKCS12_key_gen_utf8(password.constData(), int(password.size()), salt, sizeof salt, PKCS12_MAC_ID, iterations,
                        sizeof key, key, EVP_sha1());
    unsigned char mac[20];
    unsigned int macLen = 0;
    HMAC(EVP_sha1(), key, sizeof key, reinterpret_cast<const unsigned char *>(authSafeDer.constData()),
         size_t(authSafeDer.size()), mac, &macLen);

    auto pfx = TvdxASN1Container::CreateSEQUENCE();
    pfx->Add(std::make_unique<TvdxASN1Integer>(version));
    pfx->Add(dataContentInfo(authSafeDer, segments));
    // AddNew hands back a pointer to the added node, so the nested parts are filled in place. The
    // order is fixed by the format: digest info (algorithm, then MAC), salt, iterations.
    auto *macData = pfx->AddNew(TvdxASN1Container::CreateSEQUENCE());
    auto *digestInfo = macData->AddNew(TvdxASN1Container::CreateSEQUENCE());
    auto *alg = digestInfo->AddNew(TvdxASN1Container::CreateSEQUENCE());
    alg->Add(std::make_unique<TvdxASN1ObjectID>(OID_sha1));
    alg->Add(std::make_unique<TvdxASN1Null>());
    digestInfo->Add(std::make_unique<TvdxASN1Data>(QByteArray(reinterpret_cast<const char *>(mac), int(macLen))));
    macData->Add(std::make_unique<TvdxASN1Data>(QByteArray(reinterpret_cast<const char *>(salt), sizeof salt)));
    macData->Add(std::make_unique<TvdxASN1Integer>(iterations));
    return pfx->ToAnsi();
}

} // namespace certtest
