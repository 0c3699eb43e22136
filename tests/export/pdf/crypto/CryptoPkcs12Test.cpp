// PKCS#12: key derivation and HMAC against libcrypto and RFC 2202, the
// password-based decryption, certificates and keys, and whole files made by
// openssl (or assembled from openssl's pieces and checked by openssl).
#include "CertFiles.h"
#include "common/TestSupport.h"
#include "export/pdf/crypto/vdxCipher.h"
#include "export/pdf/crypto/vdxPDFPFX.h"
#include "export/pdf/crypto/vdxPDFSignature.h"
#include "export/pdf/signature/vdxPDFSignatureError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {

// Takes certificate files from single pieces up to whole documents: key derivation and MAC,
// decryption, certificates and private keys, then complete files. Tests that reach the chain go
// through a fixed order: load the bytes, check a password, parse, and then read the chain and its
// private key. Failures come as exceptions that small helpers turn into text, where an empty text
// means that nothing was raised. The document tests share files that openssl writes once for the
// suite, and they are skipped where openssl is not installed.
QByteArray p12Hex(const char *h) { return QByteArray::fromHex(h); }

// Reference for the derivation: libcrypto's PKCS#12 routine with SHA-1. It takes the password as
// UTF-8 and converts it itself, so both sides start from the same octets. The id selects the
// purpose: 1 for a key, 2 for an initial vector, 3 for a MAC key.
QByteArray libcryptoKey(const QByteArray &password, const QByteArray &salt, int id, int iterations, int len)
{
    QByteArray out(len, '\0');
    PKCS12_key_gen_utf8(password.constData(), int(password.size()),
                        reinterpret_cast<unsigned char *>(const_cast<char *>(salt.constData())), int(salt.size()), id,
                        iterations, len, reinterpret_cast<unsigned char *>(out.data()), EVP_sha1());
    return out;
}

// Loads a file into a document; the first exception's message, or "".
QString loadError(TvdxPKCS12Document &doc, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    try {
        doc.LoadFromStream(buf);
    } catch (const ESignException &e) {
        return e.message();
    }
    return QString();
}

// Parse takes no argument: it works with the password that IsCheckPassword accepted before, so the
// calls have to come in that order.
QString parseError(TvdxPKCS12Document &doc)
{
    try {
        doc.Parse();
    } catch (const ESignException &e) {
        return e.message();
    }
    return QString();
}

// The certificate DER with its tbsCertificate rebuilt: Fill gets the old
// one and an empty new one.
template <class Fill>
QByteArray rebuildTbs(const QByteArray &der, Fill fill)
{
    // cert owns the tree; c and the reference given to fill point into it, so fill has to add
    // copies and not the old items.
    auto cert = ReadASN1Object(der);
    auto *c = AsContainer(cert.get());
    auto newTbs = TvdxASN1Container::CreateSEQUENCE();
    fill(*AsContainer(c->GetItems(0)), *newTbs);
    auto out = TvdxASN1Container::CreateSEQUENCE();
    out->Add(std::move(newTbs));
    // The algorithm and signature after item 0 are copied as they were. The signature therefore no
    // longer covers the changed content, which does not matter to tests that just load the
    // certificate.
    for (int i = 1; i < c->Count(); ++i)
        out->Add(c->GetItems(i)->CreateCopy());
    return out->ToAnsi();
}

// The tree dies when the function returns, so a loaded certificate cannot depend on it. The tests
// read names and keys from the result afterwards, which holds it to that.
std::unique_ptr<TvdxX509Certificate> loadCertificate(const QByteArray &der)
{
    auto tree = ReadASN1Object(der);
    auto cert = std::make_unique<TvdxX509Certificate>();
    cert->Load(AsContainer(tree.get()));
    return cert;
}

QString certificateError(const QByteArray &der)
{
    try {
        loadCertificate(der);
    } catch (const ESignException &e) {
        return e.message();
    }
    return QString();
}

// The files are made once for the suite, as creating RSA keys is slow, and are found by name
// later. Tests that change bytes work on a copy read from disk, so the shared files stay as
// openssl wrote them.
class Pkcs12Files : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!certtest::haveOpenssl())
            return;
        using certtest::issued;
        using certtest::selfSigned;
        selfSigned(QStringLiteral("signer"), QStringLiteral("/CN=Signer/O=Firm/C=DE"));
        certtest::p12(QStringLiteral("signer"), QStringLiteral("signer"), {QStringLiteral("signer")},
                      QStringLiteral("secret"));
        // Root signs intermediate and intermediate signs leaf, so the order of these three calls
        // is fixed: an issuer has to exist before it is used.
        selfSigned(QStringLiteral("root"), QStringLiteral("/CN=Root CA/O=Firm"));
        issued(QStringLiteral("inter"), QStringLiteral("/CN=Intermediate CA/O=Firm"), QStringLiteral("root"), 2048, true);
        issued(QStringLiteral("leaf"), QStringLiteral("/CN=Leaf Signer/O=Firm/C=DE"), QStringLiteral("inter"));
        certtest::p12(QStringLiteral("chain3"), QStringLiteral("leaf"),
                      {QStringLiteral("leaf"), QStringLiteral("inter"), QStringLiteral("root")}, QStringLiteral("pw"));
        certtest::p12(QStringLiteral("chain2"), QStringLiteral("inter"), {QStringLiteral("inter"), QStringLiteral("root")},
                      QStringLiteral("pw"));
        // X names Y as its issuer and Y names X.
        selfSigned(QStringLiteral("mx"), QStringLiteral("/CN=Mutual X"));
        // mx signs my, and my then signs mx2, which bears the subject of mx. The file holds mx2
        // and my, so by name each is the issuer of the other, and a walk along issuers has no
        // natural end.
        issued(QStringLiteral("my"), QStringLiteral("/CN=Mutual Y"), QStringLiteral("mx"), 2048, true);
        issued(QStringLiteral("mx2"), QStringLiteral("/CN=Mutual X"), QStringLiteral("my"));
        certtest::p12(QStringLiteral("mutual"), QStringLiteral("mx2"), {QStringLiteral("mx2"), QStringLiteral("my")},
                      QStringLiteral("pw"));
        certtest::p12(QStringLiteral("modern"), QStringLiteral("signer"), {QStringLiteral("signer")},
                      QStringLiteral("secret"), {});
        for (const char *mac : {"sha384", "sha512", "md5"})
            certtest::p12(QLatin1String(mac) + QStringLiteral("mac"), QStringLiteral("signer"), {QStringLiteral("signer")},
                          QStringLiteral("secret"), {QStringLiteral("-macalg"), QLatin1String(mac)});
    }
    void SetUp() override
    {
        if (!certtest::haveOpenssl())
            GTEST_SKIP() << "openssl not installed";
    }
    static QByteArray file(const QString &name) { return vdtest::readFile(certtest::path(name)); }

    // A member, so it outlives the documents that tests create as locals and give its address.
    // gtest makes a new fixture object for each test, so the log starts empty.
    TLogList log;
};

} // namespace

// ---- derivation, MAC, decryption --------------------------------------------------------------

TEST(Pkcs12Derivation, KeysEqualLibcrypto)
{
    const QByteArray salt8 = p12Hex("0a58cf64530d823f");
    const QByteArray salt64(64, '\x5a');
    // The umlaut shows that the text is converted from UTF-8; taken octet by octet it would become
    // two characters and give another key.
    const QByteArray password = QByteArray("s\xc3\xa4kret"); // UTF-8 text
    // The derivation repeats the salt to fill 64-octet blocks: 8 octets go in eight times, 64 fit
    // exactly, and an empty salt adds no block. Lengths up to 20 need one SHA-1 output, 24 and 40
    // need two, so the step from one output to the next is covered as well.
    for (const QByteArray &salt : {salt8, salt64, QByteArray()})
        for (int id : {1, 2, 3})
            for (int len : {5, 8, 16, 20, 24, 40})
                for (int iterations : {1, 2048}) {
                    EXPECT_EQ(TvdxPKCS12Document::DerivingKey(password, salt, uint8_t(id), OID_sha1, iterations,
                                                              uint32_t(len))
                                  .toHex(),
                              libcryptoKey(password, salt, id, iterations, len).toHex())
                        << "salt " << salt.size() << " id " << id << " len " << len << " it " << iterations;
                }
    // No octets wanted, or an identifier that is no digest, gives an empty key and no exception,
    // unlike CalcHMAC below, which throws for such an identifier.
    EXPECT_EQ(TvdxPKCS12Document::DerivingKey(password, salt8, 1, OID_sha1, 1, 0), QByteArray());
    EXPECT_EQ(TvdxPKCS12Document::DerivingKey(password, salt8, 1, OID_rsaEncryption, 1, 8), QByteArray());
    // The result has two octets for each character, high octet first, and a zero character at the
    // end, so even an empty password gives two octets.
    EXPECT_EQ(PasswordToBMP(QByteArray()).toHex(), "0000");
    EXPECT_EQ(PasswordToBMP("ab").toHex(), "006100620000");
}

TEST(Pkcs12Derivation, HmacSha1OfRfc2202)
{
    // Keys of 80 octets are longer than SHA-1's block of 64 and are hashed to 20 octets before
    // use; the shorter ones are filled up with zeros. The rows cover both ways.
    const struct {
        QByteArray key, data;
        const char *mac;
    } cases[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {p12Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), QByteArray(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {QByteArray(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalcHMAC(c.key, c.data, OID_sha1, nullptr).toHex(), QByteArray(c.mac));
    // SHA-256 and MD5 through the same routine, against libcrypto.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), "key", 3, reinterpret_cast<const unsigned char *>("data"), 4, md, &len);
    EXPECT_EQ(CalcHMAC("key", "data", OID_sha256, nullptr), QByteArray(reinterpret_cast<char *>(md), int(len)));
    TLogList log;
    // With a log the message is written there as well as thrown; the calls above pass null, which
    // has to be accepted.
    EXPECT_THROW(CalcHMAC("key", "data", OID_rsaEncryption, &log), ESignException);
    EXPECT_EQ(log, QStringList{QStringLiteral("Algorithm not supported")});
}

TEST(Pkcs12Derivation, DecryptionRefusesOtherAlgorithmsAndVersions)
{
    // Builds an algorithm identifier with PKCS#12 parameters: the identifier, then a sequence of
    // an 8-octet salt and an iteration count of 1. AddNew takes over the child and hands back a
    // plain pointer to it, so params can still be filled.
    auto algorithm = [](TOIDName oid) {
        auto alg = TvdxASN1Container::CreateSEQUENCE();
        alg->Add(std::make_unique<TvdxASN1ObjectID>(oid));
        auto *params = alg->AddNew(TvdxASN1Container::CreateSEQUENCE());
        params->Add(std::make_unique<TvdxASN1Data>(QByteArray(8, '\1')));
        params->Add(std::make_unique<TvdxASN1Integer>(1));
        return alg;
    };
    auto message = [](auto f) -> QString {
        try {
            f();
        } catch (const ESignException &e) {
            return e.message();
        }
        return QString();
    };
    TvdxASN1Data content(QByteArray(16, 'x'));
    // Schemes of our own reading aside, libcrypto decrypts what it reads:
    // RC4 under both key lengths gives back what libcrypto encrypted.
    for (TOIDName rc4 : {OID_pbeWithSHA1And128BitRC4, OID_pbeWithSHA1And40BitRC4}) {
        auto alg = algorithm(rc4);
        const QByteArray der = alg->ToAnsi();
        // d2i_X509_ALGOR moves the pointer it is given past what it read, hence a variable of its
        // own.
        const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
        // Owned from the start, because the ASSERTs below leave the test early and would otherwise
        // leak it.
        std::unique_ptr<X509_ALGOR, decltype(&X509_ALGOR_free)> algor(d2i_X509_ALGOR(nullptr, &p, long(der.size())),
                                                                      &X509_ALGOR_free);
        ASSERT_TRUE(algor);
        // 22 octets are no multiple of eight, which suits RC4: as a stream cipher it needs no
        // padding.
        const QByteArray plain = "plain text of sixteen+";
        unsigned char *out = nullptr;
        int outLength = 0;
        // RC4 is among libcrypto's legacy algorithms, which the library
        // context of the signature code holds.
        ASSERT_TRUE(PKCS12_pbe_crypt_ex(algor.get(), "pw", 2, reinterpret_cast<const unsigned char *>(plain.constData()),
                                        int(plain.size()), &out, &outLength, 1, vdxCryptoLibContext(), nullptr));
        TvdxASN1Data encrypted(QByteArray(reinterpret_cast<const char *>(out), outLength));
        OPENSSL_free(out);
        EXPECT_EQ(DecryptPBE(alg.get(), &encrypted, "pw"), plain) << OIDDotted(rc4);
    }
    // What libcrypto does not read either is named.
    EXPECT_EQ(message([&] { DecryptPBE(algorithm(OID_sha1).get(), &content, "pw"); }),
              "Unsupported encryption sha1 (1.3.14.3.2.26): the certificate file cannot be read");
    // First an algorithm that is no sequence, then a content that is no data: both end in the
    // general message.
    EXPECT_EQ(message([&] { DecryptPBE(&content, &content, "pw"); }), "Invalid Encrypted Data.");
    TvdxASN1Null null;
    EXPECT_EQ(message([&] { DecryptPBE(algorithm(OID_pbeWithSHA1And40BitRC2_CBC).get(), &null, "pw"); }),
              "Invalid Encrypted Data.");

    // Wraps the content as PKCS#7 encrypted data: context tag 0, a sequence with the version, and
    // in it the content type, the algorithm and the encrypted octets under another context tag 0.
    // The two calls below differ in the version alone, so it decides between refusal and success.
    auto encryptedData = [&](int version) {
        auto wrapper = std::make_unique<TvdxASN1Container>(0, ASN1_CLASS_CONTEXT);
        auto *ed = wrapper->AddNew(TvdxASN1Container::CreateSEQUENCE());
        ed->Add(std::make_unique<TvdxASN1Integer>(version));
        auto *eci = ed->AddNew(TvdxASN1Container::CreateSEQUENCE());
        eci->Add(std::make_unique<TvdxASN1ObjectID>(OID_pkcs7_data));
        eci->Add(algorithm(OID_pbeWithSHA1And3_KeyTripleDES_CBC));
        eci->Add(std::make_unique<TvdxASN1Data>(0, ASN1_CLASS_CONTEXT, QByteArray(16, 'x')));
        return wrapper;
    };
    EXPECT_EQ(message([&] { DecryptEncryptedData(encryptedData(1).get(), "pw"); }),
              "Invalid Encryption Algorithm Version.");
    EXPECT_EQ(message([&] { DecryptEncryptedData(encryptedData(0).get(), "pw"); }), "");
    // Absurd iteration counts are refused rather than run.
    auto slow = algorithm(OID_pbeWithSHA1And3_KeyTripleDES_CBC);
    auto *params = AsContainer(slow->GetItems(1));
    auto fresh = TvdxASN1Container::CreateSEQUENCE();
    fresh->Add(params->GetItems(0)->CreateCopy());
    // Two to the power 40 is 1,099,511,627,776 rounds. The shift needs the 64-bit type, as a
    // 32-bit int cannot hold the result.
    fresh->Add(std::make_unique<TvdxASN1Integer>(int64_t(1) << 40));
    auto slowAlg = TvdxASN1Container::CreateSEQUENCE();
    slowAlg->Add(std::make_unique<TvdxASN1ObjectID>(OID_pbeWithSHA1And3_KeyTripleDES_CBC));
    slowAlg->Add(fresh->CreateCopy());
    EXPECT_EQ(message([&] { DecryptPBE(slowAlg.get(), &content, "pw"); }), "Invalid Encrypted Data.");
    // Also where libcrypto would run them.
    auto slowRc4 = TvdxASN1Container::CreateSEQUENCE();
    slowRc4->Add(std::make_unique<TvdxASN1ObjectID>(OID_pbeWithSHA1And128BitRC4));
    slowRc4->Add(std::move(fresh));
    // The limit has to stand before the hand-over to libcrypto too; without it this call would run
    // for a very long time.
    EXPECT_EQ(message([&] { DecryptPBE(slowRc4.get(), &content, "pw"); }), "Invalid Encrypted Data.");
}

// ---- certificates and keys ------------------------------------------------------------------------

TEST_F(Pkcs12Files, CertificateNamesAndVersions)
{
    const QByteArray der = certtest::certDer(QStringLiteral("signer"));
    auto cert = loadCertificate(der);
    EXPECT_EQ(cert->DistinguishedName(), "CN=Signer, O=Firm, C=DE");
    EXPECT_EQ(cert->CommonName(), "Signer");
    ASSERT_TRUE(cert->PublicKey());
    EXPECT_EQ(cert->PublicKey()->Count(), 2);

    // Version 1: no explicit version field.
    const QByteArray v1 = rebuildTbs(der, [](const TvdxASN1Container &tbs, TvdxASN1Container &out) {
        // Starts at 1 to leave out item 0, the explicit version; the serial number then comes
        // first.
        for (int i = 1; i < tbs.Count(); ++i)
            out.Add(tbs.GetItems(i)->CreateCopy());
    });
    {
        auto tree = ReadASN1Object(v1);
        // Shift 0 says that the first item is already a field and not the version, so the later
        // fields sit one place lower than in a version 3 certificate.
        EXPECT_EQ(TvdxX509Certificate::GetVersionShift(AsContainer(AsContainer(tree.get())->GetItems(0))->GetItems(0)), 0);
    }
    EXPECT_EQ(loadCertificate(v1)->DistinguishedName(), "CN=Signer, O=Firm, C=DE");
    QByteArray v0 = der;
    // a003 020102 is context tag 0 around INTEGER 2, which means version 3. Offset 4 is the value
    // octet, so writing 0 or 1 there keeps the lengths right.
    const qsizetype at = v0.indexOf(p12Hex("a003020102"));
    ASSERT_GT(at, 0);
    v0[at + 4] = '\0';
    // An explicit 0 is refused; version 1 is expressed by leaving the field out, as above.
    EXPECT_EQ(certificateError(v0), "Invalid certificate version");
    v0[at + 4] = '\1';
    EXPECT_EQ(certificateError(v0), ""); // version 2
}

TEST_F(Pkcs12Files, OnlyRsaKeysAndKnownNameParts)
{
    const QString ecKey = certtest::path(QStringLiteral("ec.key")), ecCrt = certtest::path(QStringLiteral("ec.crt"));
    certtest::openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), ecKey, QStringLiteral("-subj"), QStringLiteral("/CN=EC"),
                       QStringLiteral("-out"), ecCrt});
    // The certificate is well formed; it is its key type that is refused, and the private key
    // below with the same message.
    EXPECT_EQ(certificateError(certtest::certDer(QStringLiteral("ec"))), "Unsupported algorithm");
    TvdxRSAPrivateKey ecPrivate;
    auto ecInfo = ReadASN1Object(certtest::keyPkcs8Der(QStringLiteral("ec")));
    try {
        ecPrivate.Read(AsContainer(ecInfo.get()), nullptr);
        ADD_FAILURE() << "an EC key was read";
    } catch (const ESignException &e) {
        EXPECT_EQ(e.message(), "Unsupported algorithm");
    }

    // An RSA key kept for PSS signatures is named so, the certificate and the key.
    certtest::openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA-PSS"),
                       QStringLiteral("-out"), certtest::path(QStringLiteral("pss.key"))});
    certtest::openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-key"),
                       certtest::path(QStringLiteral("pss.key")), QStringLiteral("-subj"), QStringLiteral("/CN=PSS"),
                       QStringLiteral("-out"), certtest::path(QStringLiteral("pss.crt"))});
    // An RSA-PSS key holds the same kind of numbers as an RSA key but has an identifier of its own
    // that ties it to PSS, so it gets a message that says so.
    const QString pss = QStringLiteral("Unsupported algorithm: RSA-PSS is not supported for signing");
    EXPECT_EQ(certificateError(certtest::certDer(QStringLiteral("pss"))), pss);
    TvdxRSAPrivateKey pssPrivate;
    auto pssInfo = ReadASN1Object(certtest::keyPkcs8Der(QStringLiteral("pss")));
    try {
        pssPrivate.Read(AsContainer(pssInfo.get()), nullptr);
        ADD_FAILURE() << "an RSA-PSS key was read";
    } catch (const ESignException &e) {
        EXPECT_EQ(e.message(), pss);
    }

    certtest::selfSigned(QStringLiteral("odd"), QStringLiteral("/CN=X/description=hello/O=Firm"));
    // The unknown part keeps its place and its value; its short name is empty, which leaves the
    // bare equals sign.
    EXPECT_EQ(loadCertificate(certtest::certDer(QStringLiteral("odd")))->DistinguishedName(), "CN=X, =hello, O=Firm");
    // UTF-8 names come back as text.
    certtest::openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-key"),
                       certtest::rsaKey(QStringLiteral("odd")), QStringLiteral("-utf8"), QStringLiteral("-subj"),
                       QString::fromUtf8("/CN=J\xc3\xbcrgen M\xc3\xbcller"), QStringLiteral("-out"),
                       certtest::path(QStringLiteral("utf8.crt"))});
    EXPECT_EQ(loadCertificate(certtest::certDer(QStringLiteral("utf8")))->CommonName(),
              QString::fromUtf8("J\xc3\xbcrgen M\xc3\xbcller"));
}

TEST_F(Pkcs12Files, PrivateKeysNeedNineIntegers)
{
    const QByteArray pkcs8 = certtest::keyPkcs8Der(QStringLiteral("signer"));
    auto info = ReadASN1Object(pkcs8);
    TvdxRSAPrivateKey key;
    key.Read(AsContainer(info.get()), nullptr);
    ASSERT_TRUE(key.Modulus());
    // A 2048-bit modulus fills 256 octets and has its top bit set, so the INTEGER needs a zero in
    // front to stay positive.
    EXPECT_EQ(key.Modulus()->Data().size(), 257); // a leading zero octet
    EXPECT_EQ(key.PublicExponent()->Value(), 65537);
    auto cert = loadCertificate(certtest::certDer(QStringLiteral("signer")));
    // On a match the certificate also takes the key's address, as the next line shows. It makes no
    // copy, so the key has to outlive the certificate's use of it.
    EXPECT_TRUE(cert->CheckPrivateKey(&key));
    EXPECT_EQ(cert->PrivateKey(), &key);
    TvdxRSAPrivateKey other;
    auto otherInfo = ReadASN1Object(certtest::keyPkcs8Der(QStringLiteral("root")));
    other.Read(AsContainer(otherInfo.get()), nullptr);
    auto fresh = loadCertificate(certtest::certDer(QStringLiteral("signer")));
    EXPECT_FALSE(fresh->CheckPrivateKey(&other));

    // The same PrivateKeyInfo with an RSAPrivateKey of eight INTEGERs.
    auto *infoC = AsContainer(info.get());
    // Item 2 is an OCTET STRING whose content is again ASN.1: the RSAPrivateKey.
    auto rsa = ReadASN1Object(AsData(infoC->GetItems(2))->Data());
    auto eight = TvdxASN1Container::CreateSEQUENCE();
    // RSAPrivateKey has nine INTEGERs: the version and eight numbers. Dropping the ninth leaves a
    // sequence that still reads as ASN.1 but is no key, so it is the count that is tested.
    for (int i = 0; i < 8; ++i)
        eight->Add(AsContainer(rsa.get())->GetItems(i)->CreateCopy());
    auto shortInfo = TvdxASN1Container::CreateSEQUENCE();
    shortInfo->Add(infoC->GetItems(0)->CreateCopy());
    shortInfo->Add(infoC->GetItems(1)->CreateCopy());
    shortInfo->Add(std::make_unique<TvdxASN1Data>(eight->ToAnsi()));
    TvdxRSAPrivateKey broken;
    try {
        broken.Read(shortInfo.get(), nullptr);
        ADD_FAILURE() << "eight integers were read";
    } catch (const ESignException &e) {
        EXPECT_EQ(e.message(), "Invalid private key");
    }
}

// ---- documents --------------------------------------------------------------------------------------

TEST_F(Pkcs12Files, SignerFileLoadsChecksAndParsesWithItsLog)
{
    TvdxPKCS12Document doc(&log);
    ASSERT_EQ(loadError(doc, file(QStringLiteral("signer.p12"))), "");
    EXPECT_EQ(doc.MacAlgorithmName(), OID_sha1);
    EXPECT_EQ(doc.MacIterations(), 2048);
    // A wrong password returns false and leaves no valid password behind; the document can be
    // asked again without loading it anew.
    EXPECT_FALSE(doc.IsCheckPassword("wrong"));
    EXPECT_TRUE(doc.ValidPassword().isEmpty());
    ASSERT_TRUE(doc.IsCheckPassword("secret"));
    EXPECT_EQ(doc.ValidPassword(), "secret");
    ASSERT_EQ(parseError(doc), "");
    ASSERT_TRUE(doc.Chain());
    EXPECT_EQ(doc.ChainLen(), 1);
    EXPECT_EQ(doc.Chain()->CommonName(), "Signer");
    EXPECT_TRUE(doc.Chain()->PrivateKey());
    // The log is compared whole, so its wording and order are fixed here. It shows the path of
    // Parse: the certificate comes from the encrypted first part, the key from a shrouded bag in
    // the plain second part.
    const QStringList expected = {
        QStringLiteral("OID_pkcs7_data"),
        QStringLiteral("AuthSafe.Count: 2"),
        QStringLiteral("AuthSafe[0].IsTag(ASN1_TAG_SEQUENCE)"),
        QStringLiteral("OID_pkcs7_encryptedData"),
        QStringLiteral("SafeContents.Count: 1"),
        QStringLiteral("SafeContents[0].IsTag(ASN1_TAG_SEQUENCE)"),
        QStringLiteral("BagId: OID_certBag"),
        QStringLiteral("AuthSafe[1].IsTag(ASN1_TAG_SEQUENCE)"),
        QStringLiteral("OID_pkcs7_data"),
        QStringLiteral("SafeContents.Count: 1"),
        QStringLiteral("SafeContents[0].IsTag(ASN1_TAG_SEQUENCE)"),
        QStringLiteral("BagId: OID_keyBag, OID_pkcs_8ShroudedKeyBag"),
        QStringLiteral("BagId: OID_pkcs_8ShroudedKeyBag"),
    };
    EXPECT_EQ(QStringList(log), expected);
}

TEST_F(Pkcs12Files, ChainsOfOneTwoAndThreeAndMutualIssuers)
{
    // The common name is that of the certificate whose key is in the file, and the length counts
    // it and its issuers. For mutual.p12 the walk goes from mx2 to my, whose issuer is by name mx2
    // again; it stops at 2 and does not go round.
    const struct {
        const char *file;
        int chainLen;
        const char *commonName;
    } cases[] = {
        {"signer.p12", 1, "Signer"},
        {"chain2.p12", 2, "Intermediate CA"},
        {"chain3.p12", 3, "Leaf Signer"},
        {"mutual.p12", 2, "Mutual X"},
    };
    for (const auto &c : cases) {
        TLogList caseLog;
        TvdxPKCS12Document doc(&caseLog);
        ASSERT_EQ(loadError(doc, file(QString::fromLatin1(c.file))), "") << c.file;
        const QByteArray pw = QByteArray(c.file) == "signer.p12" ? "secret" : "pw";
        ASSERT_TRUE(doc.IsCheckPassword(pw)) << c.file;
        ASSERT_EQ(parseError(doc), "") << c.file;
        EXPECT_EQ(doc.ChainLen(), c.chainLen) << c.file;
        EXPECT_EQ(doc.Chain()->CommonName(), c.commonName) << c.file;
        if (c.chainLen == 3) {
            // Owner leads to the issuer's certificate. The root names itself as issuer, so a plain
            // search by name would find the root again and the walk would not end.
            EXPECT_EQ(doc.Chain()->Owner()->CommonName(), "Intermediate CA");
            EXPECT_EQ(doc.Chain()->Owner()->Owner()->CommonName(), "Root CA");
            EXPECT_EQ(doc.Chain()->Owner()->Owner()->Owner(), nullptr); // never its own owner
        }
    }
}

TEST_F(Pkcs12Files, StructuralFaultsRaiseTheirMessages)
{
    {
        TvdxPKCS12Document doc(&log);
        QByteArray v2 = file(QStringLiteral("signer.p12"));
        // The first 020103 in the file is the INTEGER 3 at its front, the PKCS#12 version; offset
        // 2 is its value.
        const qsizetype at = v2.indexOf(p12Hex("020103"));
        ASSERT_GE(at, 0);
        v2[at + 2] = '\2';
        EXPECT_EQ(loadError(doc, v2), "Invalid version of document.");
        EXPECT_EQ(log.last(), "Invalid version of document.");
    }
    {
        // MACs over digests of 128-octet blocks, and over MD5 as openssl
        // still reads them: the password checks, a wrong one does not.
        for (const char *name : {"sha384mac.p12", "sha512mac.p12", "md5mac.p12"}) {
            SCOPED_TRACE(name);
            TvdxPKCS12Document doc(&log);
            EXPECT_EQ(loadError(doc, file(QLatin1String(name))), QString());
            EXPECT_FALSE(doc.IsCheckPassword("Secret"));
            ASSERT_TRUE(doc.IsCheckPassword("secret"));
            EXPECT_EQ(parseError(doc), QString());
            ASSERT_NE(doc.Chain(), nullptr);
            EXPECT_NE(doc.Chain()->PrivateKey(), nullptr);
        }
        TvdxPKCS12Document doc(&log);
        ASSERT_EQ(loadError(doc, file(QStringLiteral("md5mac.p12"))), QString());
        EXPECT_EQ(doc.MacAlgorithmName(), OID_md5);
    }
    {
        TvdxPKCS12Document doc(&log);
        // Three kinds of wrong input: a value that is no sequence, a sequence that has the version
        // alone, and plain text, where any message will do. A failed load leaves the document able
        // to take the next one.
        EXPECT_EQ(loadError(doc, p12Hex("020103")), "ASN1 sequence not found.");
        EXPECT_EQ(loadError(doc, p12Hex("3003020103")), "Unknown structure.");
        EXPECT_EQ(loadError(doc, QByteArray("not a certificate file")).isEmpty(), false);
    }
}

TEST_F(Pkcs12Files, AssembledFilesWithPlainKeysNestedBagsAndNoAttributes)
{
    const QByteArray cert = certtest::certDer(QStringLiteral("signer"));
    const QByteArray key = certtest::keyPkcs8Der(QStringLiteral("signer"));
    // The certificate and the key sit one level down, in a bag that itself holds bags, so finding
    // them takes a descent into it.
    const QByteArray nested = certtest::buildPfx(
        {certtest::safeContents({certtest::safeContentsBag({certtest::certBag(cert), certtest::keyBag(key)})})}, "pw");
    // openssl reads what the test assembled.
    const QString nestedFile = certtest::path(QStringLiteral("nested.p12"));
    vdtest::writeFile(nestedFile, nested);
    const auto check = certtest::openssl({QStringLiteral("pkcs12"), QStringLiteral("-in"), nestedFile,
                                          QStringLiteral("-passin"), QStringLiteral("pass:pw"), QStringLiteral("-nodes"),
                                          QStringLiteral("-legacy")});
    // Checks the test's own material first: if openssl refuses the assembled file, a failure
    // further down says nothing about our reader.
    ASSERT_TRUE(check.ok()) << check.err.constData();
    EXPECT_TRUE(check.out.contains("BEGIN CERTIFICATE"));
    EXPECT_TRUE(check.out.contains("BEGIN PRIVATE KEY"));

    TvdxPKCS12Document doc(&log);
    ASSERT_EQ(loadError(doc, nested), "");
    ASSERT_TRUE(doc.IsCheckPassword("pw"));
    ASSERT_EQ(parseError(doc), "");
    EXPECT_EQ(doc.Chain()->CommonName(), "Signer");
    EXPECT_TRUE(log.contains(QStringLiteral("BagId: OID_safeContentsBag; BagValue.Count: 2")));
    EXPECT_TRUE(log.contains(QStringLiteral("BagId: OID_keyBag")));

    // The authSafe as a segmented OCTET STRING is read whole.
    const QByteArray segmented = certtest::buildPfx(
        {certtest::safeContents({certtest::certBag(cert)}), certtest::safeContents({certtest::keyBag(key)})}, "pw", 3, 3);
    // The certificate and the key lie in two separate contents here, so the pair has to be matched
    // across them.
    TvdxPKCS12Document seg(&log);
    ASSERT_EQ(loadError(seg, segmented), "");
    ASSERT_TRUE(seg.IsCheckPassword("pw"));
    ASSERT_EQ(parseError(seg), "");
    EXPECT_EQ(seg.ChainLen(), 1);
}

TEST_F(Pkcs12Files, NoMatchingKeyNoCertificateOrNoKey)
{
    const QByteArray cert = certtest::certDer(QStringLiteral("signer"));
    const QByteArray otherKey = certtest::keyPkcs8Der(QStringLiteral("root"));
    // Each row swaps or leaves out one half of the pair. The first has a certificate and a key
    // that do not belong together, which is told apart from a file that lacks one of them.
    const struct {
        QList<QByteArray> bags;
        const char *message;
    } cases[] = {
        {{certtest::certBag(cert), certtest::keyBag(otherKey)}, "Not found pair certificate and private key"},
        {{certtest::keyBag(otherKey)}, "Certificates not found in pfx document"},
        {{certtest::certBag(cert)}, "Private key not found in pfx document"},
    };
    for (const auto &c : cases) {
        TLogList caseLog;
        TvdxPKCS12Document doc(&caseLog);
        ASSERT_EQ(loadError(doc, certtest::buildPfx({certtest::safeContents(c.bags)}, "pw")), "");
        ASSERT_TRUE(doc.IsCheckPassword("pw"));
        EXPECT_EQ(parseError(doc), c.message);
        EXPECT_EQ(caseLog.last(), c.message);
    }
}

TEST_F(Pkcs12Files, EveryPasswordCipherOpensslWrites)
{
    // A null name means that the option is not passed and openssl picks its own value. The ciphers
    // for certificate and key come as a pair: keyPbe is passed when certPbe is set, so a row gives
    // both or neither.
    const struct {
        const char *certPbe, *keyPbe;
        bool legacy;
        const char *macAlg;
    } cases[] = {
        {"PBE-SHA1-RC2-40", "PBE-SHA1-3DES", true, nullptr},
        {"PBE-SHA1-3DES", "PBE-SHA1-RC2-128", true, nullptr},
        {"PBE-SHA1-2DES", "PBE-SHA1-2DES", true, nullptr},
        {"PBE-SHA1-RC2-128", "PBE-SHA1-RC2-40", true, nullptr},
        {"NONE", "NONE", true, nullptr}, // plain certificate bags and a plain key bag
        // Today's default (PBES2: PBKDF2 with HMAC-SHA256, AES-256-CBC; a
        // SHA-256 MAC), and its other ciphers and MACs.
        {nullptr, nullptr, false, nullptr},
        {"AES-128-CBC", "AES-192-CBC", false, nullptr},
        {"DES-EDE3-CBC", "AES-256-CBC", false, "sha1"},
        {"AES-256-CBC", "PBE-SHA1-3DES", false, "sha256"},
    };
    for (const auto &c : cases) {
        const QString name = QStringLiteral("pbe-%1-%2-%3")
                                 .arg(QLatin1String(c.certPbe ? c.certPbe : "default"),
                                      QLatin1String(c.keyPbe ? c.keyPbe : "default"),
                                      QLatin1String(c.macAlg ? c.macAlg : c.legacy ? "legacy" : "mac"));
        QStringList options;
        if (c.legacy)
            options << QStringLiteral("-legacy");
        if (c.certPbe)
            options << QStringLiteral("-certpbe") << QString::fromLatin1(c.certPbe) << QStringLiteral("-keypbe")
                    << QString::fromLatin1(c.keyPbe);
        if (c.macAlg)
            options << QStringLiteral("-macalg") << QString::fromLatin1(c.macAlg);
        certtest::p12(name, QStringLiteral("signer"), {QStringLiteral("signer")}, QString::fromUtf8("p\xc3\xa4ss"),
                      options);
        SCOPED_TRACE(name.toStdString());
        TLogList caseLog;
        TvdxPKCS12Document doc(&caseLog);
        ASSERT_EQ(loadError(doc, file(name + QStringLiteral(".p12"))), "");
        // SHA-1 is expected for the legacy files and for the row that asks for it, SHA-256 for the
        // others, so the row without any options also pins down openssl's default.
        EXPECT_EQ(doc.MacAlgorithmName(), c.legacy || (c.macAlg && QByteArray(c.macAlg) == "sha1") ? OID_sha1 : OID_sha256);
        EXPECT_FALSE(doc.IsCheckPassword("pass"));
        ASSERT_TRUE(doc.IsCheckPassword("p\xc3\xa4ss"));
        ASSERT_EQ(parseError(doc), "") << "\n"
                                       << caseLog.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(doc.Chain()->CommonName(), "Signer");
    }
}

// Beyond the schemes and digests of our own reading, every one libcrypto
// reads: MACs over SHA-224, SHA-512/256, SHA-3; ARIA, SM4, Blowfish, RC4 and
// PKCS #5 v1.5 encryption. A wrong password never passes.
TEST_F(Pkcs12Files, EveryAlgorithmLibcryptoReads)
{
    // The first six rows change the MAC and leave the encryption at its default. The last five
    // encrypt certificate and key with different ciphers, so one file covers two.
    const struct {
        const char *name;
        QStringList options;
    } cases[] = {
        {"mac-sha224", {"-macalg", "sha224"}},
        {"mac-sha512-224", {"-macalg", "sha512-224"}},
        {"mac-sha512-256", {"-macalg", "sha512-256"}},
        {"mac-sha3-224", {"-macalg", "sha3-224"}},
        {"mac-sha3-256", {"-macalg", "sha3-256"}},
        {"mac-sha3-512", {"-macalg", "sha3-512"}},
        {"aria", {"-certpbe", "ARIA-128-CBC", "-keypbe", "ARIA-256-CBC"}},
        {"sm4", {"-certpbe", "SM4-CBC", "-keypbe", "ARIA-192-CBC"}},
        {"blowfish", {"-legacy", "-certpbe", "BF-CBC", "-keypbe", "CAST5-CBC"}},
        {"rc4", {"-legacy", "-certpbe", "PBE-SHA1-RC4-128", "-keypbe", "PBE-SHA1-RC4-40"}},
        {"pbes1", {"-legacy", "-certpbe", "PBE-MD5-DES", "-keypbe", "PBE-SHA1-DES"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("lib-") + QLatin1String(c.name);
        certtest::p12(name, QStringLiteral("signer"), {QStringLiteral("signer")}, QStringLiteral("secret"), c.options);
        TLogList caseLog;
        TvdxPKCS12Document doc(&caseLog);
        ASSERT_EQ(loadError(doc, file(name + QStringLiteral(".p12"))), "");
        EXPECT_FALSE(doc.IsCheckPassword("Secret"));
        ASSERT_TRUE(doc.IsCheckPassword("secret"));
        ASSERT_EQ(parseError(doc), "") << caseLog.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(doc.Chain()->CommonName(), "Signer");
        // A key here means that both parts were decrypted, as the pair is matched during the
        // parse.
        EXPECT_NE(doc.Chain()->PrivateKey(), nullptr);
    }
}

// A file without a MAC takes any password to open; under a wrong one its
// encrypted contents do not decrypt, and that is what the signer is told
// (not an ASN.1 fault of the garbage the contents decrypt to). What
// libcrypto does not read is named, not the step that failed.
TEST_F(Pkcs12Files, WrongPasswordsAndAlgorithmsNoOneReads)
{
    for (const char *cipher : {"AES-256-CBC", "PBE-SHA1-3DES", "ARIA-128-CBC"}) {
        SCOPED_TRACE(cipher);
        const QString name = QStringLiteral("nomac-") + QLatin1String(cipher);
        const QString path = certtest::p12(name, QStringLiteral("signer"), {QStringLiteral("signer")},
                                           QStringLiteral("secret"),
                                           {QStringLiteral("-nomac"), QStringLiteral("-certpbe"), QLatin1String(cipher),
                                            QStringLiteral("-keypbe"), QLatin1String(cipher)});
        // The constructor loads the file, checks the password and parses; the outcome is read from
        // Status and not from an exception.
        TvdxPDFSignature right(path, "secret");
        EXPECT_EQ(right.Status(), ssOK);
        TvdxPDFSignature wrong(path, "Secret");
        EXPECT_EQ(wrong.Status(), ssWrongPassword) << wrong.DebugLog().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(SignatureFailureMessage(wrong, path).startsWith(QStringLiteral("Wrong password")))
            << SignatureFailureMessage(wrong, path).toStdString();
    }

    auto patched = [](const QString &from, const QByteArray &oid, const QByteArray &replacement, const QString &to) {
        QByteArray bytes = file(from);
        // An identifier may occur more than once, for the certificates and again for the key; the
        // last place is the one changed.
        const qsizetype at = bytes.lastIndexOf(QByteArray::fromHex(oid));
        EXPECT_GE(at, 0) << oid.toStdString();
        // The replacement is hex text, so half its size is its length in octets. Old and new are
        // 11 octets each in the calls below, so the lengths of the enclosing values stay right.
        bytes.replace(at, replacement.size() / 2, QByteArray::fromHex(replacement));
        QFile out(certtest::path(to));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return certtest::path(to);
    };
    // An encryption no one reads, in a file without a MAC: named, also under
    // the right password.
    certtest::p12(QStringLiteral("nomac-aria"), QStringLiteral("signer"), {QStringLiteral("signer")},
                  QStringLiteral("secret"),
                  {QStringLiteral("-nomac"), QStringLiteral("-certpbe"), QStringLiteral("ARIA-128-CBC"),
                   QStringLiteral("-keypbe"), QStringLiteral("ARIA-128-CBC")});
    // The last octet goes from 02 to 7e, hex for 126, which is the final number in the expected
    // message.
    const QString unknownCipher = patched(QStringLiteral("nomac-aria.p12"), "06092a831a8c9a6e010102",
                                          "06092a831a8c9a6e01017e", QStringLiteral("unknown-cipher.p12"));
    TvdxPDFSignature cipher(unknownCipher, "secret");
    EXPECT_EQ(cipher.Status(), ssCantParseCertificate);
    EXPECT_TRUE(SignatureFailureMessage(cipher, unknownCipher)
                    .contains(QStringLiteral("Unsupported encryption 1.2.410.200046.1.1.126")))
        << SignatureFailureMessage(cipher, unknownCipher).toStdString();

    // MACs over digests no one reads, or over an output of no fixed size.
    certtest::p12(QStringLiteral("mac224"), QStringLiteral("signer"), {QStringLiteral("signer")},
                  QStringLiteral("secret"), {QStringLiteral("-macalg"), QStringLiteral("sha224")});
    // The literals are split to set the changed last octet apart: 7e is 126, which the expected
    // message gives without a name, and 0b is 11, SHAKE128, whose output has no fixed size.
    const struct {
        const char *oid, *named;
    } macs[] = {{"0609608648016503040204" /* sha224 */, "06096086480165030402" "7e"},
                {"0609608648016503040204", "06096086480165030402" "0b"}};
    const char *expected[] = {"Unsupported digest algorithm 2.16.840.1.101.3.4.2.126 of the MAC",
                              "Unsupported digest algorithm shake128 (2.16.840.1.101.3.4.2.11) of the MAC"};
    for (int i = 0; i < 2; ++i) {
        const QString path =
            patched(QStringLiteral("mac224.p12"), macs[i].oid, macs[i].named, QStringLiteral("mac%1.p12").arg(i));
        TvdxPKCS12Document doc(&log);
        // The digest is refused while loading, before a password is checked; the signature
        // therefore ends in ssInvalidASN1File and not, as with the unknown cipher, in
        // ssCantParseCertificate.
        EXPECT_TRUE(loadError(doc, file(QFileInfo(path).fileName())).startsWith(QLatin1String(expected[i])))
            << loadError(doc, file(QFileInfo(path).fileName())).toStdString();
        TvdxPDFSignature sig(path, "secret");
        EXPECT_EQ(sig.Status(), ssInvalidASN1File);
        EXPECT_TRUE(SignatureFailureMessage(sig, path).contains(QLatin1String(expected[i])))
            << SignatureFailureMessage(sig, path).toStdString();
    }
}
