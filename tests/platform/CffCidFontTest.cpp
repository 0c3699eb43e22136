// The CIDFont made of a CFF font's glyphs: its layout read back byte by
// byte, and CFF tables cut short or scrambled give a message, never a crash
// (ASan watches every read).
#include "platform/CffCidFont.h"
#include "platform/FontMap.h"
#include "platform/TextShaping.h"

#include <gtest/gtest.h>

namespace {

quint32 be(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// The objects of the INDEX at At, and where it ends.
QList<QByteArray> readIndex(const QByteArray &b, qsizetype at, qsizetype *end = nullptr)
{
    QList<QByteArray> out;
    const quint32 count = be(b, at, 2);
    if (count == 0) {
        if (end)
            *end = at + 2;
        return out;
    }
    const int size = quint8(b.at(at + 2));
    const qsizetype data = at + 3 + qsizetype(count + 1) * size - 1;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 from = be(b, at + 3 + qsizetype(i) * size, size), to = be(b, at + 3 + qsizetype(i + 1) * size, size);
        out.append(b.mid(data + from, to - from));
    }
    if (end)
        *end = data + be(b, at + 3 + qsizetype(count) * size, size);
    return out;
}

QByteArray nimbusSansCff()
{
    const QString file = FontFilePath(QStringLiteral("Nimbus Sans"), 400, false);
    return FontFileTable(file, "CFF ", FontFileIndex(QStringLiteral("Nimbus Sans"), 400, false));
}

} // namespace

// A name-keyed font becomes a CIDFont: Adobe-Identity-0, the CIDs in the
// charset, .notdef first, and a glyph under two CIDs has its charstring
// twice.
TEST(CidKeyedCff, NamesEachGlyphByItsCid)
{
    const QByteArray source = nimbusSansCff();
    ASSERT_FALSE(source.isEmpty()) << "fonts-urw-base35 not installed";
    QString error;
    const QByteArray cid = CidKeyedCff(
        source, {{900, 34}, {36, 36}, {37, 37}, {38, 38}, {39, 39}, {40, 40}, {35, 34}, {0, 5}}, &error);
    ASSERT_FALSE(cid.isEmpty()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(cid.left(4), QByteArray::fromHex("01000404"));
    qsizetype at = 4;
    EXPECT_EQ(readIndex(cid, at, &at).value(0), QByteArray("NimbusSans-Regular"));
    const QByteArray top = readIndex(cid, at, &at).value(0);
    // ROS first: SIDs 391 and 392 and supplement 0, operator 12 30.
    EXPECT_EQ(top.left(7), QByteArray::fromHex("F81BF81C8B0C1E"));
    EXPECT_EQ(readIndex(cid, at, &at), QList<QByteArray>({"Adobe", "Identity"}));
    readIndex(cid, at, &at); // global subroutines
    // charset: format 2, CIDs 35..40, then 900.
    EXPECT_EQ(cid.mid(at, 9), QByteArray::fromHex("02002300050384" "0000"));
    // The charstrings (the DICT ends with CharStrings and FDArray, each a
    // five-byte offset): .notdef, then each CID's glyph, glyph 34 twice.
    ASSERT_EQ(top.mid(top.size() - 13, 1), QByteArray::fromHex("1D"));
    ASSERT_EQ(top.mid(top.size() - 8, 1), QByteArray::fromHex("11"));
    const QList<QByteArray> strings = readIndex(cid, be(top, top.size() - 12, 4));
    ASSERT_EQ(strings.size(), 8);
    EXPECT_EQ(strings[1], strings[7]);
    EXPECT_NE(strings[1], strings[2]);
}

TEST(CidKeyedCff, GlyphsOutsideTheFontAreRefused)
{
    const QByteArray source = nimbusSansCff();
    ASSERT_FALSE(source.isEmpty()) << "fonts-urw-base35 not installed";
    QString error;
    EXPECT_TRUE(CidKeyedCff(source, {{1, 60000}}, &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("a glyph is not in the CFF table"));
}

TEST(CidKeyedCff, DamagedTablesGiveAMessage)
{
    const QByteArray source = nimbusSansCff();
    ASSERT_FALSE(source.isEmpty()) << "fonts-urw-base35 not installed";
    const QList<CffCidGlyph> cids = {{1, 34}, {2, 35}, {3, 34}};
    int refused = 0;
    for (qsizetype cut = 0; cut < source.size(); cut += 97) {
        QString error;
        const QByteArray out = CidKeyedCff(source.left(cut), cids, &error);
        refused += out.isEmpty();
        EXPECT_EQ(out.isEmpty(), !error.isEmpty()) << "cut at " << cut;
    }
    EXPECT_GT(refused, 0);
    // Every byte of the header and of the top DICT scrambled in turn.
    for (qsizetype at = 0; at < 200 && at < source.size(); ++at)
        for (const char v : {char(0x00), char(0xFF), char(0x1C), char(0x1E)}) {
            QByteArray damaged = source;
            damaged[at] = v;
            QString error;
            const QByteArray out = CidKeyedCff(damaged, cids, &error);
            EXPECT_EQ(out.isEmpty(), !error.isEmpty()) << "byte " << at;
        }
    QString error;
    EXPECT_TRUE(CidKeyedCff(QByteArray(), cids, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
