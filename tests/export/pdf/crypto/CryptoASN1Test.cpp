// The ASN.1 reader and writer: exact encodings, the reading rules and their
// errors, and byte-exact re-encoding of what openssl writes.
#include "CertFiles.h"
#include "common/TestSupport.h"
#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/crypto/vdxHelpers.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Drives the ASN.1 reader and writer with short hex literals and with files that openssl made. A
// literal becomes bytes, goes through ReadASN1Object, and the tree is then inspected, compared
// with IsEqual or written back with ToAnsi; for malformed bytes the exception is reduced to its
// message. The casts and GetItems lend plain pointers into the tree, so the smart pointer that
// owns it has to stay alive while they are used. In the one-line checks a temporary does that to
// the end of the full expression.
QByteArray asnHex(const char *h) { return QByteArray::fromHex(h); }

// The message ReadASN1Object raises for the bytes, or "" when it reads.
QString asnReadError(const QByteArray &bytes)
{
    try {
        ReadASN1Object(bytes, 0);
    } catch (const ESignException &e) {
        return e.message();
    }
    // The empty text means that nothing was raised, not that an object came back: the reader also
    // returns null without an exception, as it does for empty input.
    return QString();
}

QByteArray reencodeDocument(const QByteArray &der)
{
    TvdxASN1Document doc;
    doc.LoadFromBytes(der);
    QByteArray out;
    for (int i = 0; i < doc.Count(); ++i)
        out += doc.GetItems(i)->ToAnsi();
    return out;
}

} // namespace

TEST(ASN1Encoding, IntegersTakeTheShortestTwosComplementForm)
{
    // 128 needs a leading zero octet because 80 alone reads as -128, and the table holds both. In
    // the same way -129 is ff7f, since 7f alone would be 127.
    const struct {
        int64_t value;
        const char *der;
    } cases[] = {
        {0, "020100"},         {127, "02017f"},  {128, "02020080"}, {-1, "0201ff"}, {-128, "020180"},
        {-129, "0202ff7f"},    {256, "02020100"}, {INT64_MAX, "02087fffffffffffffff"},
        {INT64_MIN, "02088000000000000000"},
    };
    for (const auto &c : cases) {
        const TvdxASN1Integer i(c.value);
        EXPECT_EQ(i.ToAnsi().toHex(), QByteArray(c.der)) << c.value;
        const auto back = ReadASN1Object(i.ToAnsi());
        ASSERT_TRUE(AsInteger(back.get()));
        EXPECT_EQ(AsInteger(back.get())->Value(), c.value);
        EXPECT_TRUE(back->IsEqual(&i));
    }
}

TEST(ASN1Encoding, LengthOctetsAndHighTags)
{
    // Up to 127 the length is one octet; from 128 on the first octet is 80 plus the number of
    // length octets that follow, so 256 is 82 0100. The pairs 127/128 and 255/256 sit on both
    // sides of a step.
    for (const auto &[len, head] : std::initializer_list<std::pair<int, const char *>>{
             {0, "0400"}, {127, "047f"}, {128, "048180"}, {255, "0481ff"}, {256, "04820100"}, {65536, "0483010000"}}) {
        const TvdxASN1Data d{QByteArray(len, 'x')};
        EXPECT_EQ(d.ToAnsi().left(int(strlen(head)) / 2).toHex(), QByteArray(head)) << len;
        EXPECT_EQ(d.TotalSize(), d.ToAnsi().size());
    }
    // Tag numbers up to 30 fit the five low bits of the first octet; 31 is the first that needs
    // octets of its own. Those carry seven bits each, so 200 = 1 * 128 + 72 is written 81 48.
    EXPECT_EQ(TvdxASN1Data(31, ASN1_CLASS_CONTEXT, QByteArray()).ToAnsi().toHex(), "9f1f00");
    EXPECT_EQ(TvdxASN1Data(30, ASN1_CLASS_CONTEXT, QByteArray()).ToAnsi().toHex(), "9e00");
    EXPECT_EQ(TvdxASN1Data(200, ASN1_CLASS_APPLICATION, QByteArray()).ToAnsi().toHex(), "5f814800");
    const auto big = ReadASN1Object(asnHex("bf8148020500"));
    ASSERT_TRUE(AsContainer(big.get()));
    EXPECT_EQ(big->Tag(), 200u);
    EXPECT_EQ(big->ASN1Class(), ASN1_CLASS_CONTEXT);
    EXPECT_EQ(AsContainer(big.get())->Count(), 1);
}

TEST(ASN1Encoding, ConstructedValuesAndCopies)
{
    auto seq = TvdxASN1Container::CreateSEQUENCE();
    seq->Add(std::make_unique<TvdxASN1ObjectID>(OID_sha1));
    seq->Add(std::make_unique<TvdxASN1Null>());
    seq->Add(std::make_unique<TvdxASN1Boolean>(true));
    auto set = TvdxASN1Container::CreateSET();
    set->Add(std::make_unique<TvdxASN1Integer>(3));
    set->Add(std::make_unique<TvdxASN1Integer>(1)); // kept in the order added
    seq->Add(std::move(set));
    // The outer length 14 is hex for 20 octets: 7 for the identifier, 2 for the NULL, 3 for the
    // Boolean and 8 for the SET with its header.
    EXPECT_EQ(seq->ToAnsi().toHex(), "3014" "06052b0e03021a" "0500" "0101ff" "3106020103020101");
    const auto copy = seq->CreateCopy();
    EXPECT_TRUE(copy->IsEqual(seq.get()));
    EXPECT_EQ(copy->ToAnsi(), seq->ToAnsi());
    const auto read = ReadASN1Object(seq->ToAnsi());
    EXPECT_TRUE(read->IsEqual(seq.get()));
    EXPECT_FALSE(read->IsEqual(AsContainer(read.get())->GetItems(0)));
    EXPECT_FALSE(TvdxASN1Data(QByteArray("a")).IsEqual(std::make_unique<TvdxASN1Data>(QByteArray("b")).get()));
}

TEST(ASN1Encoding, IndefiniteSequenceRoundTrips)
{
    const QByteArray ber = asnHex("3080" "020101" "0403616263" "0000");
    const auto v = ReadASN1Object(ber);
    auto *c = AsContainer(v.get());
    ASSERT_TRUE(c);
    // The flag records the form in which the value was read. The writer needs it to put 80 and a
    // closing 0000 again instead of a definite length.
    EXPECT_TRUE(c->UnknowLength());
    EXPECT_EQ(c->Count(), 2);
    EXPECT_EQ(v->ToAnsi(), ber);
    // Nested: the inner end-of-contents closes the inner container only.
    const QByteArray nested = asnHex("3080" "3080" "0500" "0000" "020102" "0000");
    EXPECT_EQ(ReadASN1Object(nested)->ToAnsi(), nested);
    // Two children: the inner sequence and the INTEGER after it. If the inner 0000 closed both
    // levels, the INTEGER would fall outside and the count would be 1.
    EXPECT_EQ(AsContainer(ReadASN1Object(nested).get())->Count(), 2);
}

TEST(ASN1Reading, ValuesByClassAndTag)
{
    // Nine content octets, a one followed by eight zeros, are 2 to the power 64. Value gives 0 for
    // it, so IsOver64Bit is what tells it from a real zero.
    const auto i = ReadASN1Object(asnHex("0209010000000000000000"));
    ASSERT_TRUE(AsInteger(i.get()));
    EXPECT_TRUE(AsInteger(i.get())->IsOver64Bit());
    EXPECT_EQ(AsInteger(i.get())->Value(), 0);
    const auto unknownOid = ReadASN1Object(asnHex("06032a0304"));
    ASSERT_TRUE(AsObjectID(unknownOid.get()));
    EXPECT_EQ(AsObjectID(unknownOid.get())->OIDName(), OID_undef);
    EXPECT_EQ(AsObjectID(ReadASN1Object(asnHex("0609608648016503040201")).get())->OIDName(), OID_sha256);
    // Context-class primitives stay data of that class and tag.
    const auto ctx = ReadASN1Object(asnHex("8003414243"));
    ASSERT_TRUE(AsData(ctx.get()));
    EXPECT_EQ(ctx->ASN1Class(), ASN1_CLASS_CONTEXT);
    EXPECT_EQ(AsData(ctx.get())->Data(), "ABC");
    // A constructed BIT STRING is stepped over; the offset skips an unused-bits octet.
    EXPECT_EQ(ReadASN1Object(asnHex("2303030100")), nullptr);
    EXPECT_EQ(AsInteger(ReadASN1Object(asnHex("00020105"), 1).get())->Value(), 5);
    EXPECT_EQ(ReadASN1Object(QByteArray()), nullptr);
    EXPECT_EQ(ReadASN1Object(asnHex("0500"), 2), nullptr);
    // Text by string type.
    EXPECT_EQ(AsData(ReadASN1Object(asnHex("0c04c3a46f6b")).get())->DataToWide(), QString::fromUtf8("\xc3\xa4ok"));
    // Each character of this type takes two octets, high octet first. The string on the next line
    // has one octet for each character, so e4 alone gives the same letter.
    EXPECT_EQ(AsData(ReadASN1Object(asnHex("1e0400e4006b")).get())->DataToWide(), QString::fromUtf8("\xc3\xa4k"));
    EXPECT_EQ(AsData(ReadASN1Object(asnHex("1302e46b")).get())->DataToWide(), QString::fromUtf8("\xc3\xa4k"));
}

TEST(ASN1Reading, MalformedInputRaisesItsMessage)
{
    // The message depends on how far the reader gets. 0485 is refused for its count of five length
    // octets though none follow, while 0482, an accepted count, fails because its two octets are
    // absent. In 3004 0000 0500 the end-of-contents sits in a sequence of definite length, where
    // it has no meaning.
    const struct {
        const char *bytes;
        const char *message;
    } cases[] = {
        {"0000", "Invalid ASN.1 document. Invalid tag was found"},
        {"3004" "0000" "0500", "Invalid ASN.1 document. Invalid tag was found"},
        // Universal tag 0 is end-of-contents only.
        {"000141", "Invalid ASN.1 document. Invalid tag was found"},
        {"1f0000", "Invalid ASN.1 document. Invalid tag was found"},
        {"0485", "Invalid ASN.1 document. Very large length."},
        {"048500000000010203", "Invalid ASN.1 document. Very large length."},
        {"010200ff", "Invalid ASN.1 document. Tag Boolean length not equal to 1"},
        {"04", "Invalid ASN.1 document. Cannot calculate length or tag."},
        {"1f", "Invalid ASN.1 document. Cannot calculate length or tag."},
        {"1f81", "Invalid ASN.1 document. Cannot calculate length or tag."},
        {"0482", "Invalid ASN.1 document. Cannot calculate length or tag."},
        {"0480", "Invalid ASN.1 document. Cannot calculate length or tag."},
        {"1f9080808000", "Invalid ASN.1 document. Very large Tag"},
        // A length running past the data.
        {"0405616263", "Invalid ASN.1 document. Very large length."},
        {"30820100020101", "Invalid ASN.1 document. Very large length."},
        {"3006" "0405616263", "Invalid ASN.1 document. Very large length."},
        {"0484ffffffff00", "Invalid ASN.1 document. Very large length."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(asnReadError(asnHex(c.bytes)), QString::fromLatin1(c.message)) << c.bytes;
}

TEST(ASN1Reading, DeepNestingIsRefusedWithoutDeepRecursion)
{
    std::unique_ptr<TvdxASN1Base> v = std::make_unique<TvdxASN1Null>();
    for (int i = 0; i < 70; ++i) {
        auto c = TvdxASN1Container::CreateSEQUENCE();
        c->Add(std::move(v));
        v = std::move(c);
    }
    const QByteArray definite = v->ToAnsi();
    EXPECT_EQ(asnReadError(definite), "Invalid ASN.1 document. Nesting too deep.");
    // Far deeper input of indefinite containers fails the same way, quickly.
    QByteArray deep;
    // There are no end-of-contents octets, so the depth has to be refused on the way in; a reader
    // that first recursed through 200000 levels could run out of stack.
    for (int i = 0; i < 200000; ++i)
        deep += asnHex("3080");
    EXPECT_EQ(asnReadError(deep), "Invalid ASN.1 document. Nesting too deep.");
    QByteArray ok = asnHex("0500");
    // Sixty levels still read while the seventy above fail, so the limit has to stay between the
    // two.
    for (int i = 0; i < 60; ++i)
        ok = asnHex("3080") + ok + asnHex("0000");
    EXPECT_EQ(asnReadError(ok), "");
}

TEST(ASN1Reading, ImmutableValuesRefuseNewContent)
{
    TvdxASN1Integer i(5);
    try {
        i.SetData("x");
        // Without this line a SetData that raised nothing would let the test pass.
        FAIL() << "no exception";
    } catch (const ESignException &e) {
        EXPECT_EQ(e.message(), "Cannot change ASN.1 value for this class");
    }
    EXPECT_THROW(TvdxASN1ObjectID(OID_sha1).SetData("x"), ESignException);
    EXPECT_THROW(TvdxASN1Boolean(false).SetData("x"), ESignException);
    TvdxASN1Data d(QByteArray("a"));
    d.SetData("bc");
    EXPECT_EQ(d.ToAnsi().toHex(), "04026263");
}

TEST(ASN1Reading, DocumentsKeepWhatWasReadBeforeAFailure)
{
    TvdxASN1Document doc;
    QByteArray bytes = asnHex("020101" "0500" "0000");
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // Skips the three octets of the INTEGER, so reading begins at the NULL and then fails at 0000.
    // The failure puts the stream back to 3, where reading began, and the NULL read before the
    // fault stays in the document.
    buf.seek(3);
    EXPECT_THROW(doc.LoadFromStream(buf), ESignException);
    EXPECT_EQ(buf.pos(), 3);
    EXPECT_EQ(doc.Count(), 1);
    EXPECT_TRUE(doc.GetItems(0)->IsTag(ASN1_TAG_NULL));
}

TEST(ASN1Reading, OpensslCertificatesAndPkcs12FilesReencodeByteExact)
{
    if (!certtest::haveOpenssl())
        GTEST_SKIP() << "openssl not installed";
    certtest::selfSigned(QStringLiteral("asn1"), QStringLiteral("/CN=Signer/O=Firm/C=DE"));
    const QByteArray cert = certtest::certDer(QStringLiteral("asn1"));
    // An empty file would give an empty re-encoding and compare equal, so it is ruled out first.
    ASSERT_FALSE(cert.isEmpty());
    EXPECT_EQ(reencodeDocument(cert), cert);
    const QByteArray p12 = vdtest::readFile(
        certtest::p12(QStringLiteral("asn1"), QStringLiteral("asn1"), {QStringLiteral("asn1")}, QStringLiteral("pw")));
    ASSERT_FALSE(p12.isEmpty());
    EXPECT_EQ(reencodeDocument(p12), p12);
    const QByteArray key = certtest::keyPkcs8Der(QStringLiteral("asn1"));
    EXPECT_EQ(reencodeDocument(key), key);
}
