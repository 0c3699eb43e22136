// Triple DES and RC2 in CBC mode: the published test vectors and agreement
// with `openssl enc`.
#include "CertFiles.h"
#include "export/pdf/crypto/vdxCipher.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

// Holds the Triple DES and RC2 classes to known vectors and to `openssl enc`. The checks work at
// three levels: a single block, a buffer changed in place with its length kept, and a string,
// where encoding adds padding and decoding takes it off. Keys, vectors and data are raw octets,
// and both ciphers use blocks and initial vectors of eight octets. Where the data is random, both
// sides are computed in the same run, so no expected values are stored for it.
QByteArray cipherHex(const char *h) { return QByteArray::fromHex(h); }

// One block through CBC with a zero vector: the bare block cipher.
QByteArray encryptBlock(TvdxBlockCipher &&c, const QByteArray &block)
{
    QByteArray b = block;
    c.EncryptBuffer(reinterpret_cast<uint8_t *>(b.data()), size_t(b.size()));
    return b;
}

QByteArray zeroIV() { return QByteArray(8, '\0'); }

// Key and vector are passed as hex, so openssl derives nothing from a password and writes no salt
// header. A failed run returns its error text in place of the data, which then shows up as a
// mismatch in the caller.
QByteArray opensslEnc(const char *cipher, const QByteArray &key, const QByteArray &iv, const QByteArray &data,
                      bool decrypt, bool legacy)
{
    QStringList args = {QStringLiteral("enc"), QStringLiteral("-") + QString::fromLatin1(cipher),
                        QStringLiteral("-K"), QString::fromLatin1(key.toHex()), QStringLiteral("-iv"),
                        QString::fromLatin1(iv.toHex())};
    if (decrypt)
        args << QStringLiteral("-d");
    // Naming a provider keeps openssl from loading the default one by itself, so both are listed.
    if (legacy)
        args << QStringLiteral("-provider") << QStringLiteral("legacy") << QStringLiteral("-provider")
             << QStringLiteral("default");
    const auto r = certtest::openssl(args, data);
    return r.ok() ? r.out : QByteArray("openssl failed: ") + r.err;
}

QByteArray cipherRandom(int n)
{
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

} // namespace

// Triple DES encrypts, decrypts and encrypts; with equal keys the first two steps cancel, which
// leaves single DES and lets its vectors serve here. The form with two keys has to agree.
TEST(Cipher, TripleDESWithOneKeyThriceIsDES)
{
    const struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
        {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},
    };
    for (const auto &c : cases) {
        const QByteArray k = cipherHex(c.key);
        EXPECT_EQ(encryptBlock(TvdxDES3Cipher(k + k + k, zeroIV()), cipherHex(c.plain)).toHex(), QByteArray(c.cipher))
            << c.key;
        EXPECT_EQ(encryptBlock(TvdxDES3Cipher(k + k, zeroIV()), cipherHex(c.plain)).toHex(), QByteArray(c.cipher)) << c.key;
        QByteArray back = cipherHex(c.cipher);
        TvdxDES3Cipher(k + k + k, zeroIV()).DecryptBuffer(reinterpret_cast<uint8_t *>(back.data()), 8);
        EXPECT_EQ(back.toHex(), QByteArray(c.plain));
    }
}

TEST(Cipher, SixteenOctetKeyEqualsK1K2K1)
{
    const QByteArray k1 = cipherHex("0123456789abcdef"), k2 = cipherHex("fedcba9876543210");
    const QByteArray iv = cipherHex("1122334455667788");
    // 37 octets are padded to 40, so the comparison runs over five chained blocks.
    const QByteArray data = cipherRandom(37);
    EXPECT_EQ(TvdxDES3Cipher(k1 + k2, iv).EncodeToStr(data), TvdxDES3Cipher(k1 + k2 + k1, iv).EncodeToStr(data));
    const QByteArray enc = TvdxDES3Cipher(k1 + k2, iv).EncodeToStr(data);
    EXPECT_EQ(TvdxDES3Cipher(k1 + k2 + k1, iv).DecodeToStr(enc), data);
    // Other key lengths leave the blocks as they are.
    QByteArray b = data.left(8);
    TvdxDES3Cipher(k1, iv).EncryptBlock(reinterpret_cast<uint8_t *>(b.data()));
    EXPECT_EQ(b, data.left(8));
    TvdxDES3Cipher(k1 + k2 + k1 + k2, iv).DecryptBlock(reinterpret_cast<uint8_t *>(b.data()));
    EXPECT_EQ(b, data.left(8));
}

// RC2 takes an effective key size besides the key itself, and the same key gives other output
// under another size. Here it is eight times the key length: 64 bits for the first two rows, 128
// for the third.
TEST(Cipher, RC2VectorsWithEffectiveBitsOfTheKeyLength)
{
    const struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"ffffffffffffffff", "ffffffffffffffff", "278b27e42e2f0d49"},
        {"3000000000000000", "1000000000000001", "30649edf9be7d2c2"},
        {"88bca90e90875a7f0f79c384627bafb2", "0000000000000000", "2269552ab0f85ca6"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encryptBlock(TvdxRC2Cipher(cipherHex(c.key), zeroIV()), cipherHex(c.plain)).toHex(), QByteArray(c.cipher))
            << c.key;
        QByteArray back = cipherHex(c.cipher);
        TvdxRC2Cipher(cipherHex(c.key), zeroIV()).DecryptBuffer(reinterpret_cast<uint8_t *>(back.data()), 8);
        EXPECT_EQ(back.toHex(), QByteArray(c.plain)) << c.key;
    }
}

TEST(Cipher, AgreesWithOpensslEnc)
{
    if (!certtest::haveOpenssl())
        GTEST_SKIP() << "openssl not installed";
    const QByteArray iv = cipherRandom(8);
    // With padding these become 8, 16, 16 and 104 octets: a full block gets a whole block of
    // padding.
    for (int len : {1, 8, 15, 100}) {
        const QByteArray data = cipherRandom(len);
        const QByteArray k24 = cipherRandom(24), k16 = cipherRandom(16), k5 = cipherRandom(5);
        const struct {
            const char *name;
            QByteArray key;
            bool des, legacy;
        } ciphers[] = {
            {"des-ede3-cbc", k24, true, false},
            {"des-ede-cbc", k16, true, false},
            {"rc2-40-cbc", k5, false, true},
            {"rc2-cbc", k16, false, true},
        };
        for (const auto &c : ciphers) {
            std::unique_ptr<TvdxCipher> ours;
            if (c.des)
                ours = std::make_unique<TvdxDES3Cipher>(c.key, iv);
            else
                ours = std::make_unique<TvdxRC2Cipher>(c.key, iv);
            const QByteArray enc = ours->EncodeToStr(data);
            EXPECT_EQ(enc.toHex(), opensslEnc(c.name, c.key, iv, data, false, c.legacy).toHex()) << c.name << len;
            EXPECT_EQ(opensslEnc(c.name, c.key, iv, enc, true, c.legacy), data) << c.name << len;
            // The same object encoded just before, so decoding has to start again from the initial
            // vector and not from the chain that the encoding left.
            EXPECT_EQ(ours->DecodeToStr(enc), data) << c.name << len;
        }
    }
}

TEST(Cipher, PaddingRules)
{
    const QByteArray key = cipherHex("0123456789abcdeffedcba987654321089abcdef01234567"), iv = cipherHex("0001020304050607");
    const QByteArray eight = "12345678";
    const QByteArray enc = TvdxDES3Cipher(key, iv).EncodeToStr(eight);
    EXPECT_EQ(enc.size(), 16);
    EXPECT_EQ(TvdxDES3Cipher(key, iv).DecodeToStr(enc), eight);
    // Empty input stays empty; it does not get a padding block of its own.
    EXPECT_EQ(TvdxDES3Cipher(key, iv).EncodeToStr(QByteArray()), QByteArray());
    EXPECT_EQ(TvdxDES3Cipher(key, iv).DecodeToStr(QByteArray()), QByteArray());
    // A wrong key leaves the full length when the last octet is no padding.
    int unpadded = 0;
    // A random last octet lies in 1 to 8 in 8 of 256 cases and is then passed over, as it may be
    // taken for padding. On average 62 of the 64 attempts reach the check, and the count proves
    // that some did.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QByteArray wrongKey = cipherRandom(24);
        QByteArray raw = enc;
        TvdxDES3Cipher(wrongKey, iv).DecryptBuffer(reinterpret_cast<uint8_t *>(raw.data()), size_t(raw.size()));
        const int v = uint8_t(raw.back());
        if (v == 0 || v > 8) {
            EXPECT_EQ(TvdxDES3Cipher(wrongKey, iv).DecodeToStr(enc), raw);
            ++unpadded;
        }
    }
    EXPECT_GT(unpadded, 0);
    // A partial last block comes back at its own length.
    QByteArray odd = "1234567890";
    // Ten octets are one full block and two left over. The work is done in place, so the length
    // must not grow to a whole block.
    TvdxRC2Cipher(cipherHex("0102030405"), iv).EncryptBuffer(reinterpret_cast<uint8_t *>(odd.data()), size_t(odd.size()));
    EXPECT_EQ(odd.size(), 10);
    TvdxRC2Cipher(cipherHex("0102030405"), iv).DecryptBuffer(reinterpret_cast<uint8_t *>(odd.data()), size_t(odd.size()));
    EXPECT_EQ(odd.left(8), "12345678");
}

TEST(Cipher, LegacyCiphersStayOutOfTheProcessWideDefaults)
{
    // RC2 works for the certificate files ...
    QByteArray b = cipherHex("ffffffffffffffff");
    // RC2 has to run before the fetch: whatever it loads is loaded by then, and the default
    // context must still not know the cipher.
    TvdxRC2Cipher(cipherHex("ffffffffffffffff"), zeroIV()).EncryptBlock(reinterpret_cast<uint8_t *>(b.data()));
    EXPECT_EQ(b.toHex(), "278b27e42e2f0d49");
    // ... without adding the legacy algorithms to everyone else's libcrypto.
    EVP_CIPHER *global = EVP_CIPHER_fetch(nullptr, "RC2-CBC", nullptr);
    EXPECT_EQ(global, nullptr);
    EVP_CIPHER_free(global);
    // The failed fetch leaves an entry in the thread's error queue, which later tests could
    // otherwise take for their own.
    ERR_clear_error();
}
