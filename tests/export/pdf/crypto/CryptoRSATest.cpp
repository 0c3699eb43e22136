// Big integers and RSA signatures, byte for byte against `openssl pkeyutl`.
#include "CertFiles.h"
#include "common/TestSupport.h"
#include "export/pdf/crypto/vdxHash.h"
#include "export/pdf/crypto/vdxPDFRSA.h"
#include "export/pdf/crypto/vdxPDFX509Certificate.h"

#include <gtest/gtest.h>

namespace {

// The hex is read as big-endian bytes, so "00000100" gives 256.
TBigWord bigHex(const char *h) { return TBigWord::CreateASN1(QByteArray::fromHex(h)); }
// Output comes in whole 32-bit words, so expected strings need a multiple of eight digits, leading
// zeros included: 256 prints as "00000100", not "0100".
QByteArray bigToHex(const TBigWord &b) { return b.ToAnsiString().toHex(); }

// Builds the DigestInfo that PKCS#1 v1.5 signs: a sequence of the algorithm (OID plus NULL) and
// the 20-byte digest. The same tree goes to RSASign and, encoded, to openssl, so both sides sign
// identical input.
std::unique_ptr<TvdxASN1Container> sha1DigestInfo(const QByteArray &message)
{
    auto info = TvdxASN1Container::CreateSEQUENCE();
    auto *alg = info->AddNew(TvdxASN1Container::CreateSEQUENCE());
    alg->Add(std::make_unique<TvdxASN1ObjectID>(OID_sha1));
    alg->Add(std::make_unique<TvdxASN1Null>());
    info->Add(std::make_unique<TvdxASN1Data>(TvdxSHA1Hash().DigestFromAnsiToAnsi(message)));
    return info;
}

// A private key read from a PKCS#8 DER.
std::unique_ptr<TvdxRSAPrivateKey> readKey(const QByteArray &pkcs8)
{
    auto info = ReadASN1Object(pkcs8);
    auto key = std::make_unique<TvdxRSAPrivateKey>();
    // The parsed tree is freed on return while the key lives on, so Read must not leave the key
    // pointing into it.
    key->Read(AsContainer(info.get()), nullptr);
    return key;
}

// The same key with one part replaced.
std::unique_ptr<TvdxRSAPrivateKey> withPart(const QByteArray &pkcs8, int index, const QByteArray &content)
{
    auto info = ReadASN1Object(pkcs8);
    auto *infoC = AsContainer(info.get());
    // Item 2 of a PKCS#8 structure is an octet string whose content is itself DER, hence the
    // second parse.
    auto rsa = ReadASN1Object(AsData(infoC->GetItems(2))->Data());
    auto *rsaC = AsContainer(rsa.get());
    auto newRsa = TvdxASN1Container::CreateSEQUENCE();
    // The index follows the RSAPrivateKey order: 0 version, 1 modulus, 2 and 3 the exponents, 4
    // and 5 the primes, 6 and 7 their CRT exponents, 8 the coefficient. An index outside the
    // sequence would copy the key unchanged.
    for (int i = 0; i < rsaC->Count(); ++i)
        newRsa->Add(i == index ? std::unique_ptr<TvdxASN1Base>(TvdxASN1Integer::FromData(content))
                               : rsaC->GetItems(i)->CreateCopy());
    auto newInfo = TvdxASN1Container::CreateSEQUENCE();
    newInfo->Add(infoC->GetItems(0)->CreateCopy());
    newInfo->Add(infoC->GetItems(1)->CreateCopy());
    // Encoding the rebuilt sequence afresh keeps the outer lengths right when the new part differs
    // in size from the old one.
    newInfo->Add(std::make_unique<TvdxASN1Data>(newRsa->ToAnsi()));
    auto key = std::make_unique<TvdxRSAPrivateKey>();
    key->Read(newInfo.get(), nullptr);
    return key;
}

// Returns the exception's message, or an empty string on success. The signature is written to out
// only after RSASign has returned, so a throw leaves out as it was.
QString signError(TvdxRSAPrivateKey *key, TvdxASN1Container *info, QByteArray *out = nullptr)
{
    try {
        const QByteArray s = RSASign(key, info);
        if (out)
            *out = s;
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(BigWord, ConversionsAndArithmetic)
{
    const TBigWord v = TBigWord::CreateASN1(QByteArray::fromHex("00000100"));
    EXPECT_EQ(v.Compare(TBigWord::CreateDigit(256)), vsEqual);
    EXPECT_EQ(bigToHex(v), "00000100");
    // The second argument limits how many bytes are read: 01 02 are taken and the other three
    // ignored.
    EXPECT_EQ(bigToHex(TBigWord::CreateASN1(QByteArray::fromHex("0102030405"), 2)), "00000102");
    // Zero is held as no words at all, whichever way it is made.
    EXPECT_EQ(TBigWord().Count(), 0);
    EXPECT_EQ(TBigWord::CreateDigit(0).Count(), 0);

    TBigWord sum;
    // The carry runs through both full words and has to add a third.
    sum.Summa(bigHex("ffffffffffffffff"), TBigWord::CreateDigit(1));
    EXPECT_EQ(bigToHex(sum), "000000010000000000000000");
    TBigWord diff;
    // Difference stores the absolute value and returns true when the first operand is the smaller:
    // 5 and 12 give 7 and true.
    EXPECT_TRUE(diff.Difference(TBigWord::CreateDigit(5), TBigWord::CreateDigit(12)));
    EXPECT_EQ(diff.Compare(TBigWord::CreateDigit(7)), vsEqual);
    EXPECT_FALSE(diff.Difference(TBigWord::CreateDigit(12), TBigWord::CreateDigit(12)));
    EXPECT_EQ(diff.Count(), 0);
    TBigWord prod;
    // (2^64 - 1)(2^32 - 1) = 2^96 - 2^64 - 2^32 + 1, which makes carries cross every word.
    prod.Product(bigHex("ffffffffffffffff"), bigHex("ffffffff"));
    EXPECT_EQ(bigToHex(prod), "fffffffeffffffff00000001");
    prod.Multiply(TBigWord());
    EXPECT_TRUE(prod.IsZero());

    TBigWord r;
    r.Reminder(TBigWord::CreateDigit(7), TBigWord::CreateDigit(9));
    EXPECT_EQ(r.Compare(TBigWord::CreateDigit(7)), vsEqual);
    r.Reminder(TBigWord::CreateDigit(9), TBigWord::CreateDigit(9));
    EXPECT_TRUE(r.IsZero());
    r.Reminder(bigHex("0123456789abcdef0123456789abcdef"), bigHex("fedcba9876"));
    EXPECT_EQ(r.Compare(bigHex("976a7b8da9")), vsEqual);
    r.Reminder(bigHex("ffffffffffffffffffffffffffffffff"), TBigWord::CreateDigit(1000003));
    EXPECT_EQ(r.Compare(TBigWord::CreateDigit(3025)), vsEqual);
    // A zero divisor leaves the dividend as the result instead of throwing, unlike the zero
    // modulus of PowerAndMod below.
    r.Reminder(TBigWord::CreateDigit(5), TBigWord());
    EXPECT_EQ(r.Compare(TBigWord::CreateDigit(5)), vsEqual);

    TBigWord p;
    p.PowerAndMod(TBigWord::CreateDigit(12345), TBigWord(), TBigWord::CreateDigit(7));
    EXPECT_EQ(p.Compare(TBigWord::CreateDigit(1)), vsEqual);
    p.PowerAndMod(TBigWord(), TBigWord::CreateDigit(5), TBigWord::CreateDigit(7));
    EXPECT_TRUE(p.IsZero());
    // 4^13 is 67108864, and 67108864 - 135027 * 497 = 445.
    p.PowerAndMod(TBigWord::CreateDigit(4), TBigWord::CreateDigit(13), TBigWord::CreateDigit(497));
    EXPECT_EQ(p.Compare(TBigWord::CreateDigit(445)), vsEqual);
    EXPECT_THROW(p.PowerAndMod(TBigWord::CreateDigit(4), TBigWord::CreateDigit(13), TBigWord()), Exception);
}

TEST(RSASign, SignaturesEqualOpensslPkeyutl)
{
    if (!certtest::haveOpenssl())
        GTEST_SKIP() << "openssl not installed";
    // 1025 bits is one more than 32 words, so the signature takes 129 bytes, where whole words
    // would give 132.
    for (int bits : {2048, 1025}) {
        const QString name = QStringLiteral("rsa%1").arg(bits);
        const QString keyFile = certtest::rsaKey(name, bits);
        auto key = readKey(certtest::keyPkcs8Der(name));
        for (const char *message : {"abc", "a second message", "third"}) {
            auto info = sha1DigestInfo(message);
            QByteArray ours;
            ASSERT_EQ(signError(key.get(), info.get(), &ours), "") << bits;
            EXPECT_EQ(ours.size(), (bits + 7) / 8);
            // Without a digest option pkeyutl pads its input as given, so it needs the finished
            // DigestInfo. This padding has no random part, which is why the bytes can be compared.
            const auto theirs = certtest::openssl(
                {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), keyFile}, info->ToAnsi());
            ASSERT_TRUE(theirs.ok()) << theirs.err.constData();
            EXPECT_EQ(ours.toHex(), theirs.out.toHex()) << bits << " " << message;
        }
    }
}

TEST(RSASign, KeysTooShortOrInconsistentAreRefused)
{
    if (!certtest::haveOpenssl())
        GTEST_SKIP() << "openssl not installed";
    // Made here too: a shard may run this test without the one that makes the key first.
    certtest::rsaKey(QStringLiteral("rsa1025"), 1025);
    const QByteArray pkcs8 = certtest::keyPkcs8Der(QStringLiteral("rsa1025"));
    ASSERT_FALSE(pkcs8.isEmpty()) << "openssl made no 1025-bit key";
    auto info = sha1DigestInfo("abc");
    // A 256-bit modulus cannot hold a SHA-1 DigestInfo.
    auto small = withPart(pkcs8, 1, QByteArray::fromHex("00") + QByteArray(32, '\x9b'));
    // The DigestInfo alone takes 35 bytes against the modulus's 32. The 00 put before the 9b bytes
    // keeps the integer positive.
    EXPECT_EQ(signError(small.get(), info.get()), "Small modulus size for Digital Signature");
    // A wrong coefficient or prime gives no signature at all.
    auto key = readKey(pkcs8);
    QByteArray coef = key->Coeficient()->Data();
    // Flipping the lowest bit changes the coefficient by one and keeps its length, so the key
    // still parses and only the arithmetic is wrong.
    coef[coef.size() - 1] = char(coef.back() ^ 1);
    QByteArray out = "untouched";
    // The temporary key lives until the end of the full expression, so the raw pointer stays valid
    // during the call.
    EXPECT_EQ(signError(withPart(pkcs8, 8, coef).get(), info.get(), &out), "RSA Error");
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(signError(withPart(pkcs8, 4, QByteArray::fromHex("00")).get(), info.get()), "RSA Error");
    // Part 6 is the first prime's CRT exponent. At 200 bytes it is longer than the whole 129-byte
    // modulus, and its 7f top byte keeps it positive.
    EXPECT_EQ(signError(withPart(pkcs8, 6, QByteArray(200, '\x7f')).get(), info.get()), "RSA Error");
}
