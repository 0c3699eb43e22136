// Digests of the signature code and of the image keys against the standard
// values and against libcrypto and `openssl dgst`; the hex and log helpers.
#include "CertFiles.h"
#include "common/TestSupport.h"
#include "export/pdf/crypto/vdxCrypto.h"
#include "export/pdf/crypto/vdxHash.h"
#include "export/pdf/crypto/vdxHelpers.h"
#include "export/pdf/emf/vdxPDFImages.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

// Compares five digest classes with stored values, with libcrypto and with `openssl dgst`. One
// enumerator stands for a class under test, and the parameterised suite runs the same checks for
// each through small mappings to our digest, libcrypto's digest and a printable name. Two
// interfaces are covered: one returns the digest after Finalize, the other writes it to a buffer
// that the caller has sized. Further tests cover iterated hashing, lookup by identifier, stream
// input, the hex and bit helpers and the log file.
enum class Algo { MD5, SHA1, SHA256, CryptoMD5, CryptoSHA1 };

QByteArray ourDigest(Algo a, const QByteArray &data)
{
    switch (a) {
    case Algo::MD5: return TvdxMD5Hash().DigestFromAnsiToAnsi(data);
    case Algo::SHA1: return TvdxSHA1Hash().DigestFromAnsiToAnsi(data);
    case Algo::SHA256: return TvdxSHA256Hash().DigestFromAnsiToAnsi(data);
    case Algo::CryptoMD5: {
        TCryptoMD5 h;
        h.Push(data);
        QByteArray d(16, '\0');
        h.GetDigest(d.data(), 16);
        return d;
    }
    case Algo::CryptoSHA1: {
        TCryptoSHA1 h;
        h.Push(data);
        QByteArray d(20, '\0');
        h.GetDigest(d.data(), 20);
        return d;
    }
    }
    // Reached by none of the named values. There is no default label, so a compiler can point out
    // an enumerator left out of the switch.
    return {};
}

// Five classes map to three libcrypto digests, so both MD5 classes and both SHA-1 classes are held
// to the same reference.
const EVP_MD *evpOf(Algo a)
{
    switch (a) {
    case Algo::MD5:
    case Algo::CryptoMD5: return EVP_md5();
    case Algo::SHA1:
    case Algo::CryptoSHA1: return EVP_sha1();
    case Algo::SHA256: return EVP_sha256();
    }
    return nullptr;
}

QByteArray libcryptoDigest(Algo a, const QByteArray &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), md, &len, evpOf(a), nullptr);
    return QByteArray(reinterpret_cast<const char *>(md), int(len));
}

// Also used for the generated test names, so the results have to be distinct and made of letters,
// digits and underscores.
const char *nameOf(Algo a)
{
    switch (a) {
    case Algo::MD5: return "TvdxMD5Hash";
    case Algo::SHA1: return "TvdxSHA1Hash";
    case Algo::SHA256: return "TvdxSHA256Hash";
    case Algo::CryptoMD5: return "TCryptoMD5";
    case Algo::CryptoSHA1: return "TCryptoSHA1";
    }
    return "";
}

class HashAlgorithms : public ::testing::TestWithParam<Algo> {};

// The caller fixes the seed, so a failing length or split gets the same bytes on the next run.
QByteArray hashRandom(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(g.bounded(256));
    return b;
}

} // namespace

TEST_P(HashAlgorithms, StandardDigestsOfEmptyAndAbc)
{
    const Algo a = GetParam();
    const bool md5 = a == Algo::MD5 || a == Algo::CryptoMD5;
    const bool sha1 = a == Algo::SHA1 || a == Algo::CryptoSHA1;
    const QByteArray empty = md5    ? "d41d8cd98f00b204e9800998ecf8427e"
                             : sha1 ? "da39a3ee5e6b4b0d3255bfef95601890afd80709"
                                    : "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const QByteArray abc = md5    ? "900150983cd24fb0d6963f7d28e17f72"
                           : sha1 ? "a9993e364706816aba3e25717850c26c9cd0d89d"
                                  : "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(StrToHex(ourDigest(a, QByteArray()), false), empty) << nameOf(a);
    EXPECT_EQ(StrToHex(ourDigest(a, "abc"), false), abc) << nameOf(a);
}

// The lengths around the padding boundary: one block or two at the end.
TEST_P(HashAlgorithms, LengthsAroundThePaddingBoundaryMatchLibcrypto)
{
    const Algo a = GetParam();
    // A marker octet and eight length octets follow the message. 55 + 9 fills one block of 64,
    // while 56 spills into a second; 119 and 120 do the same one block further on.
    for (int n : {55, 56, 63, 64, 65, 119, 120, 128, 1000}) {
        const QByteArray msg = hashRandom(n, quint32(n));
        EXPECT_EQ(ourDigest(a, msg).toHex(), libcryptoDigest(a, msg).toHex()) << nameOf(a) << " of " << n << " bytes";
    }
}

TEST_P(HashAlgorithms, UpdatesSplitAtEveryOffsetAgree)
{
    const Algo a = GetParam();
    const QByteArray msg = hashRandom(150, 7);
    const QByteArray whole = ourDigest(a, msg);
    // Both ends count: at 0 the first part is empty, at 150 the second is.
    for (int split = 0; split <= msg.size(); ++split) {
        QByteArray d;
        if (a == Algo::CryptoMD5 || a == Algo::CryptoSHA1) {
            std::unique_ptr<TCryptoHash> h;
            if (a == Algo::CryptoMD5)
                h = std::make_unique<TCryptoMD5>();
            else
                h = std::make_unique<TCryptoSHA1>();
            h->Push(msg.constData(), size_t(split));
            for (int i = split; i < msg.size(); ++i)
                h->Push(uint8_t(msg[i])); // the byte-wise entry as well
            d.resize(h->DigestSize());
            h->GetDigest(d.data(), h->DigestSize());
        } else {
            std::unique_ptr<TvdxHash> h = a == Algo::MD5    ? std::unique_ptr<TvdxHash>(new TvdxMD5Hash)
                                          : a == Algo::SHA1 ? std::unique_ptr<TvdxHash>(new TvdxSHA1Hash)
                                                            : std::unique_ptr<TvdxHash>(new TvdxSHA256Hash);
            h->Update(msg.constData(), size_t(split));
            // An update of no octets must leave the state as it was.
            h->Update(msg.constData() + split, 0);
            h->Update(msg.constData() + split, size_t(msg.size() - split));
            // The digest can be read once Finalize has closed the last block.
            h->Finalize();
            d = h->DigestToAnsi();
        }
        ASSERT_EQ(d, whole) << nameOf(a) << " split at " << split;
    }
}

TEST_P(HashAlgorithms, AgreeWithOpensslDgstOnRandomData)
{
    if (!certtest::haveOpenssl())
        GTEST_SKIP() << "openssl not installed";
    const Algo a = GetParam();
    const QByteArray data = hashRandom(100000 + 37, 99);
    // Comparing the pointers works because libcrypto returns the same static object for each call
    // of EVP_md5 or EVP_sha1.
    const char *name = evpOf(a) == EVP_md5() ? "-md5" : evpOf(a) == EVP_sha1() ? "-sha1" : "-sha256";
    // With -r the digest is printed first and the file name after a space, so the text up to the
    // first space is the digest in lower-case hex.
    const auto r = certtest::openssl({QStringLiteral("dgst"), QString::fromLatin1(name), QStringLiteral("-r")}, data);
    ASSERT_TRUE(r.ok()) << r.err.constData();
    EXPECT_EQ(r.out.left(r.out.indexOf(' ')), StrToHex(ourDigest(a, data), false)) << nameOf(a);
}

// A new class has to be added here as well as to the mappings above, or the suite does not run for
// it.
INSTANTIATE_TEST_SUITE_P(All, HashAlgorithms,
                         ::testing::Values(Algo::MD5, Algo::SHA1, Algo::SHA256, Algo::CryptoMD5, Algo::CryptoSHA1),
                         [](const auto &info) { return std::string(nameOf(info.param)); });

TEST(HashIterate, RepeatsTheDigestAndZeroLeavesItAlone)
{
    TvdxSHA1Hash h;
    const QByteArray once = TvdxSHA1Hash().DigestFromAnsiToAnsi("password");
    EXPECT_EQ(h.Iterate("password", 1), once);
    EXPECT_EQ(h.DigestToAnsi(), once);
    // The second round hashes the raw digest of the first, not its hex text.
    const QByteArray twice = h.Iterate("password", 2);
    EXPECT_EQ(twice, TvdxSHA1Hash().DigestFromAnsiToAnsi(once));
    EXPECT_EQ(h.DigestToAnsi(), twice);
    // With no rounds the input comes straight back, and the object still holds the digest of the
    // earlier call.
    EXPECT_EQ(h.Iterate("other", 0), QByteArray("other"));
    EXPECT_EQ(h.DigestToAnsi(), twice);
}

TEST(HashClasses, ByIdentifierWithoutAnInstance)
{
    ASSERT_NE(HashClassByOID(OID_sha256), nullptr);
    EXPECT_EQ(HashClassByOID(OID_sha256)->DigestSize(), 32u);
    EXPECT_EQ(HashClassByOID(OID_sha1)->DigestSize(), 20u);
    EXPECT_EQ(HashClassByOID(OID_md5)->DigestSize(), 16u);
    EXPECT_EQ(HashClassByOID(OID_rsaEncryption), nullptr);
    EXPECT_EQ(HashClassByOID(OID_sha256)->Create()->DigestFromAnsiToAnsi("abc").toHex(),
              libcryptoDigest(Algo::SHA256, "abc").toHex());
    TvdxMD5Hash md5;
    md5.DigestFromAnsiToAnsi("abc");
    uint8_t part[4];
    // Copies just the first four of the sixteen octets, so a caller may take less than the whole
    // digest.
    md5.MoveDigestTo(part, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(part), 4).toHex(), "90015098");
}

TEST(CryptoHash, PushStreamReadsTheWholeStreamFromItsStart)
{
    QByteArray data = hashRandom(1000, 3);
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    // Leaves the stream at its end, so a Push that read from the current position would hash
    // nothing.
    buf.seek(buf.size());
    TCryptoMD5 h;
    h.Push(buf);
    QByteArray d(16, '\0');
    h.GetDigest(d.data(), 16);
    EXPECT_EQ(d.toHex(), libcryptoDigest(Algo::MD5, data).toHex());
    // The digest consumes the state; Reset starts afresh.
    h.Reset();
    h.Push(QByteArray("abc"));
    h.GetDigest(d.data(), 16);
    EXPECT_EQ(d.toHex(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CryptoHash, ImageKeysKeepTheirDigests)
{
    for (int n : {0, 3, 64, 5000}) {
        const QByteArray bytes = hashRandom(n, quint32(n) + 11);
        const TvdxPDFXObjectHash key = StreamDigest(bytes);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(key.data()), 16),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    }
}

TEST(SignHelpers, HexRoutines)
{
    EXPECT_EQ(StrToHex(QByteArray("\x0A\xFF", 2), false), "0aff");
    EXPECT_EQ(StrToHex(QByteArray("\x0A\xFF", 2), true), "0AFF");
    EXPECT_EQ(StrToHex(QByteArray(), true), "");
    EXPECT_EQ(IntToAnsi(-42), "-42");
    EXPECT_EQ(AnsiStringOfChar('0', 3), "000");
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    // Each half is swapped by itself and the first argument becomes the high half: 04030201 gives
    // 01020304, then 08070605 gives 05060708.
    EXPECT_EQ(SwapBytes64(0x04030201u, 0x08070605u), 0x0102030405060708ull);
    // The top bit wraps round to the bottom: 80000001 becomes 3 and not 2.
    EXPECT_EQ(RotateLeft32(0x80000001u, 1), 0x00000003u);
    EXPECT_EQ(RotateLeft16(0x8001, 1), 0x0003);
    EXPECT_EQ(RotateRight16(0x0003, 1), 0x8001);
}

TEST(SignHelpers, LogSaveAppendKeepsTheFileAndEndsWithAnEmptyLine)
{
    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("VDLog.txt"));
    TLogList log;
    log << QStringLiteral("first") << QStringLiteral("second");
    log.SaveAppend(file); // missing: written as by Save
    EXPECT_EQ(vdtest::readFile(file), "first\nsecond\n");
    log.SaveAppend(file);
    // The second call finds the file, keeps its two lines, adds two more and closes with an empty
    // line; the first call, which had to create the file, added none.
    EXPECT_EQ(vdtest::readFile(file), "first\nsecond\nfirst\nsecond\n\n");
    log.Save(file);
    EXPECT_EQ(vdtest::readFile(file), "first\nsecond\n");
    EXPECT_ANY_THROW(log.Save(dir.file(QStringLiteral("no/such/folder/log.txt"))));
}
