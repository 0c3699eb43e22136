/*
 * Checks TrueType parsing, saving, subsetting and collection loading against fonts built in memory
 * and, in a few tests, fonts installed on the machine. A typical test takes its parts from
 * smallFont, turns them into tables or a whole font, alters the bytes of interest and wraps the
 * result in Loaded. PrepareFont has to run before the table members are read, because that call
 * parses the directory and fills them. Failures come out as exceptions, whose text messageOf hands
 * back for comparison; an empty string stands for no exception.
 */
#include "FontToolsOracle.h"
#include "TtfBuilder.h"
#include "export/pdf/fonts/TrueTypeCollection.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <functional>
#include <memory>

using namespace ttftest;

namespace {

// Compared as the whole message, so rewording the exception text breaks these tests. Some case
// tables below repeat it as a plain literal.
const QString kFormatError = QStringLiteral("TrueType font format error");
// Embedded bitmaps, device metrics and the digital signature, which the outlines do not depend on.
// A signature covers the font's bytes, so it would no longer match once tables are dropped.
const QList<quint32> kTrueTypeTablesSkip = {TrueTypeTable::MakeTag("EBLC"), TrueTypeTable::MakeTag("EBDT"),
                              TrueTypeTable::MakeTag("hdmx"), TrueTypeTable::MakeTag("VDMX"),
                              TrueTypeTable::MakeTag("DSIG")};

// A font over its own copy of the bytes.
struct Loaded {
    // QByteArray copies share one buffer until written to. The non-const data() call detaches
    // first, so the font gets a pointer to a private buffer, and a Save into the block shows up in
    // bytes without touching the caller's array.
    explicit Loaded(const QByteArray &b,
                    ChecksumFaultAction action = ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum)
        : bytes(b)
    {
        font = std::make_unique<TrueTypeFont>(TTFBlock{reinterpret_cast<quint8 *>(bytes.data()), bytes.size()}, 0,
                                              action);
    }
    TrueTypeFont *operator->() const { return font.get(); }
    // Declared before font so that it is destroyed after it, since the font works on a raw pointer
    // into this buffer. Reassigning or resizing the array after construction could leave that
    // pointer dangling.
    QByteArray bytes;
    std::unique_ptr<TrueTypeFont> font;
};

// Glyph 1 has no outline, and there are three advances for four glyphs, so glyph 3 takes the 600
// of glyph 2. The cmap sends the space to the empty glyph 1, and A and B to 2 and 3. Several tests
// below depend on these exact numbers.
FontParts smallFont()
{
    FontParts p;
    p.glyphs = {simpleGlyph(1), QByteArray(), simpleGlyph(3), simpleGlyph(4)};
    p.advances = {500, 250, 600};
    p.cmap = {{0x20, 1}, {0x41, 2}, {0x42, 3}};
    return p;
}

// Gives an empty array when the file cannot be opened. The callers assert on that, so a missing
// font fails the test instead of passing unchecked.
QByteArray readInstalled(const QString &family)
{
    QFile f(installedFontFile(family));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TEST(TTFHelpers, SwapRoutines)
{
    EXPECT_EQ(TTF_Helpers::SwapUInt16(0x1234), 0x3412);
    // The signed swaps work on the bit pattern: 0xFFFE has the bytes FF FE, which become FE FF.
    EXPECT_EQ(TTF_Helpers::SwapInt16(qint16(0xFFFE)), qint16(0xFEFF));
    EXPECT_EQ(TTF_Helpers::SwapUInt32(0x12345678u), 0x78563412u);
    EXPECT_EQ(TTF_Helpers::SwapInt32(-2), qint32(0xFEFFFFFF));
    EXPECT_EQ(TTF_Helpers::SwapUInt64(0x0102030405060708ull), 0x0807060504030201ull);
    // Both words have the top bit set, so mixing up signed and unsigned reads would show: FF FE is
    // -2 as a signed word, while 80 01 stays 0x8001 as an unsigned one.
    quint8 buf[4] = {0x80, 0x01, 0xFF, 0xFE};
    EXPECT_EQ(TTF_Helpers::ReadUInt16(buf), 0x8001);
    EXPECT_EQ(TTF_Helpers::ReadInt16(buf + 2), -2);
    EXPECT_EQ(TTF_Helpers::ReadUInt32(buf), 0x8001FFFEu);
    EXPECT_EQ(TTF_Helpers::Increment(buf, 3), buf + 3);
}

TEST(TrueTypeDirectory, SkipListDropsTablesAndKeepsSearchFields)
{
    Tables t = makeTables(smallFont());
    t["DSIG"] = be32(1) + be16(0) + be16(0);
    Loaded f(buildFont(t));
    f->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(f->dir.numTables, t.size() - 1);
    // buildFont's search fields for 11 tables.
    EXPECT_EQ(f->dir.searchRange, 128);
    EXPECT_EQ(f->dir.entrySelector, 3);
    // This is the field that shows the values were kept: 11 tables give 176 - 128 = 48, while the
    // 10 left after the skip would give 160 - 128 = 32. The other two come out the same for both
    // counts, as 8 is the largest power of two within either.
    EXPECT_EQ(f->dir.rangeShift, 11 * 16 - 128);
    for (const TrueTypeTable *table : f->ListOfTables)
        EXPECT_NE(table->TAGLINE(), QStringLiteral("DSIG"));
    EXPECT_NE(dynamic_cast<CmapTableClass *>(f->cmap_table), nullptr);
    EXPECT_NE(f->font_header, nullptr);
    EXPECT_NE(f->glyph_table, nullptr);
    EXPECT_NE(f->horizontal_header, nullptr);
    EXPECT_NE(f->horizontal_metrix_table, nullptr);
    EXPECT_NE(f->index_to_location, nullptr);
    EXPECT_NE(f->name_table, nullptr);
    EXPECT_NE(f->postscript, nullptr);
    EXPECT_NE(f->profile, nullptr);
    EXPECT_NE(f->windows_metrix, nullptr);
    // smallFont yields no kern table, so this member stays null and has to be tested before use.
    EXPECT_EQ(f->kerning_table, nullptr);
    EXPECT_EQ(f->FamilyName(), QStringLiteral("Test Sans"));
}

// A format-4 subtable with a delta segment, a segment through the glyph
// index array, and the closing 0xFFFF segment.
QByteArray handMadeCmap()
{
    const int seg = 3;
    // The second word is the subtable's length, left at 0 until the arrays are complete and then
    // filled in at offset 2; it comes to 46. The fourth word is twice the segment count, here 6.
    QByteArray sub = be16(4) + be16(0) + be16(0) + be16(2 * seg) + be16(4) + be16(1) + be16(2);
    sub += be16(0x22) + be16(0x43) + be16(0xFFFF) + be16(0);   // endCount, reserved
    sub += be16(0x20) + be16(0x41) + be16(0xFFFF);             // startCount
    // Without a range offset the glyph is code plus delta, modulo 65536. In the first segment 0x20
    // - 0x1E = 2; in the last, 0xFFFF + 1 wraps to 0, so the closing code maps to no glyph.
    sub += be16(-0x1E) + be16(2) + be16(1);                    // idDelta
    // A non-zero range offset counts bytes from its own position. The second entry sits 4 bytes
    // before the glyph array, so 0x41 reads the first array value, 5, and adds the delta 2 to give
    // 7.
    sub += be16(0) + be16(4) + be16(0);                        // idRangeOffset
    sub += be16(5) + be16(0) + be16(7);                        // glyphIdArray
    sub.replace(2, 2, be16(int(sub.size())));
    // A Macintosh record first, to be passed over.
    return be16(0) + be16(2) + be16(1) + be16(0) + be32(20) + be16(3) + be16(1) + be32(20) + sub;
}

TEST(TrueTypeCmap, GlyphIndexOfFormat4Segments)
{
    Tables t = makeTables(smallFont());
    t["cmap"] = handMadeCmap();
    Loaded f(buildFont(t));
    f->PrepareFont(kTrueTypeTablesSkip);
    ASSERT_EQ(f->cmap_table->segment_count, 3);
    // 0x42 lies inside the second segment, but its array entry is 0, meaning no glyph; the delta
    // is not added, so the result is 0 and not 2. 0x1F, 0x23 and 0x44 lie just outside the
    // segments and check their edges.
    const struct {
        int ch, glyph;
    } cases[] = {
        {0x1F, 0}, {0x20, 2}, {0x22, 4}, {0x23, 0}, {0x41, 7}, {0x42, 0}, {0x43, 9}, {0x44, 0}, {0xFFFF, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f->cmap_table->GetGlyphIndex(quint16(c.ch)), c.glyph) << std::hex << c.ch;
}

TEST(TrueTypeCmap, WithoutWindowsUnicodeSubtableMapsNothing)
{
    Tables t = makeTables(smallFont());
    QByteArray cmap = t["cmap"];
    // The table header takes 4 bytes and the platform 2, so offset 6 is the encoding. Finding no
    // (3, 1) record is not an error: the segment count stays 0 and lookups return 0.
    cmap.replace(6, 2, be16(10)); // the only record becomes (3, 10)
    t["cmap"] = cmap;
    Loaded f(buildFont(t));
    f->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(f->cmap_table->segment_count, 0);
    for (int ch : {0x20, 0x41, 0xFFFF})
        EXPECT_EQ(f->cmap_table->GetGlyphIndex(quint16(ch)), 0);
}

TEST(TrueTypeCmap, UnsupportedFormatsAndBadOffsets)
{
    // In the last case a doubled count of 200 means 100 segments, whose four arrays alone need 800
    // bytes against a declared length of 24.
    const struct {
        QByteArray subtable;
        const char *message;
    } cases[] = {
        {be16(0) + be16(262) + be16(0) + QByteArray(256, '\0'), "TO DO: ByteEncoding cmap format not implemented"},
        {be16(2) + be16(6) + be16(0), "TO DO: HighByteMapping cmap format not implemented"},
        {be16(6) + be16(10) + be16(0) + be16(0) + be16(0), "TO DO: TrimmedTable cmap format not implemented"},
        // Format 4 whose length runs past the table.
        {be16(4) + be16(400) + be16(0) + be16(2) + QByteArray(12, '\0'), "TrueType font format error"},
        // Format 4 whose segment count does not fit its length.
        {be16(4) + be16(24) + be16(0) + be16(200) + QByteArray(16, '\0'), "TrueType font format error"},
    };
    for (const auto &c : cases) {
        Tables t = makeTables(smallFont());
        // With one record the subtable starts at 4 + 8 = 12.
        t["cmap"] = be16(0) + be16(1) + be16(3) + be16(1) + be32(12) + c.subtable;
        Loaded f(buildFont(t));
        EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), QString::fromLatin1(c.message));
    }
    // An encoding record past the table, and a subtable offset past it.
    for (const QByteArray &cmap : {be16(0) + be16(50) + be16(3) + be16(1), be16(0) + be16(1) + be16(3) + be16(1) + be32(5000)}) {
        // The first of these tables announces 50 records but ends after 8 bytes, before the first
        // record's offset.
        Tables t = makeTables(smallFont());
        t["cmap"] = cmap;
        Loaded f(buildFont(t));
        EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), kFormatError);
    }
}

TEST(TrueTypeCmap, MatchesFontToolsOnInstalledFonts)
{
    if (fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    // Prints a JSON object from decimal code point to glyph index, taken from the same (3, 1)
    // subtable that GetGlyphIndex uses. If the font lacks it the object is empty, which the
    // assertion below counts as a failure.
    const QString script = QStringLiteral(
        "import sys, json\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1])\n"
        "t = f['cmap'].getcmap(3, 1)\n"
        "print(json.dumps({str(k): f.getGlyphID(v) for k, v in (t.cmap.items() if t else [])}))\n");
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("Tahoma")}) {
        Loaded f(readInstalled(family));
        ASSERT_FALSE(f.bytes.isEmpty()) << family.toStdString();
        f->PrepareFont(kTrueTypeTablesSkip);
        QString error;
        const QJsonObject expected = runFontTools(script, {installedFontFile(family)}, &error);
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        int mapped = 0, wrong = 0;
        for (int ch = 0; ch <= 0xFFFF; ++ch) {
            // A code point absent from the map counts as 0, so the comparison also catches
            // characters that should have no glyph but get one.
            const int want = expected.value(QString::number(ch)).toInt(0);
            mapped += want != 0;
            // wrong goes up on a mismatch alone, because && stops at a match. Reporting ends after
            // five mismatches while counting goes on, which keeps the output short.
            if (f->cmap_table->GetGlyphIndex(quint16(ch)) != want && ++wrong <= 5)
                ADD_FAILURE() << family.toStdString() << " U+" << std::hex << ch;
        }
        // Without this lower bound, a comparison in which both sides map next to nothing would
        // pass.
        EXPECT_GT(mapped, 1000) << family.toStdString();
        EXPECT_EQ(wrong, 0);
    }
}

// Loading only reads the block (a font file's bytes are shared by the
// exports that use it): the header keeps its adjustment as zero, and the
// checksums are checked with it as zero.
TEST(TrueTypeHead, LoadLeavesTheBlockAsRead)
{
    const QByteArray file = makeFont(smallFont());
    Loaded f(file, ChecksumFaultAction::ChecksumFaultAction_ThrowException);
    // With the throwing action, a head sum that included the adjustment would raise an exception
    // here.
    f->PrepareFont(kTrueTypeTablesSkip);
    const quint32 at = f->font_header->offset();
    // Offset 8 in head is the checksum adjustment. The file has to hold a non-zero value there, or
    // the zero found in the parsed header below would prove nothing.
    EXPECT_NE(TTF_Helpers::ReadUInt32(reinterpret_cast<const quint8 *>(file.constData()) + at + 8), 0u);
    EXPECT_EQ(f.bytes, file);
    EXPECT_EQ(TTF_Helpers::ReadUInt32(f->font_header->header.bytes.data() + 8), 0u);
    EXPECT_EQ(f->font_header->unitsPerEm(), 2048);
    EXPECT_EQ(f->font_header->indexToLocFormat(), 0);
}

TEST(TrueTypeLoca, FormatsAndGlyphRanges)
{
    for (int format : {0, 1}) {
        FontParts p = smallFont();
        p.locaFormat = format;
        Loaded f(makeFont(p));
        f->PrepareFont(kTrueTypeTablesSkip);
        EXPECT_EQ(f->index_to_location->Short, format == 0);
        EXPECT_EQ(f->index_to_location->Long, format == 1);
        const quint16 size = quint16(simpleGlyph(1).size());
        // The outlines are equally long, and the empty glyph 1 takes no bytes, so glyph 2 starts
        // at size and glyph 3 at 2 * size. Indexes 4 and -1 are outside the four glyphs and give
        // length 0 without an exception.
        const struct {
            int index;
            quint32 location;
            quint16 length;
        } cases[] = {{0, 0, size}, {1, size, 0}, {2, size, size}, {3, 2u * size, size}, {4, 0, 0}, {-1, 0, 0}};
        for (const auto &c : cases) {
            // Starting from 99 shows that GetGlyph also writes the location for an index out of
            // range, setting it to 0.
            quint32 location = 99;
            EXPECT_EQ(f->index_to_location->GetGlyph(c.index, f->font_header, location), c.length) << c.index;
            EXPECT_EQ(location, c.location) << c.index;
        }
    }
    FontParts p = smallFont();
    // Format 0 means halved 16-bit offsets and 1 means 32-bit offsets. Another value is refused
    // during PrepareFont, not at the first lookup.
    p.locaFormat = 2;
    Loaded f(makeFont(p));
    EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), QStringLiteral("Unsupported Index to Location format"));
}

TEST(TrueTypeHmtx, GlyphsPastTheMetricsTakeTheLastAdvance)
{
    Loaded f(makeFont(smallFont()));
    f->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(f->horizontal_metrix_table->NumberOfMetrics, 3);
    EXPECT_EQ(f->horizontal_metrix_table->GetItem(1).advanceWidth, 250);
    EXPECT_EQ(f->horizontal_metrix_table->GetItem(3).advanceWidth, 600);
    EXPECT_EQ(f->horizontal_metrix_table->GetItem(3).lsb, 10);
    EXPECT_EQ(f->horizontal_header->NumberOfHMetrics(), 3);
    EXPECT_EQ(f->horizontal_header->Ascender(), 1800);
    EXPECT_EQ(f->horizontal_header->Descender(), -400);

    // hhea promising more metrics than hmtx holds.
    Tables t = makeTables(smallFont());
    // 40000 metrics of 4 bytes each would need 160000 bytes. The count is checked against the
    // table while loading, before GetItem is called.
    t["hhea"] = hheaTable(40000);
    Loaded bad(buildFont(t));
    EXPECT_EQ(messageOf([&] { bad->PrepareFont(kTrueTypeTablesSkip); }), kFormatError);
}

TEST(TrueTypePost, SavedAsThe32ByteFormat3Header)
{
    Tables t = makeTables(smallFont());
    // The angle is a 16.16 fixed-point number, so -12 degrees is stored as -786432. The rest are
    // underline position, underline thickness and the fixed-pitch flag.
    t["post"] = postTable(-12 * 65536, -150, 75, 1);
    Loaded f(buildFont(t));
    f->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(f->postscript->ItalicAngle(), -12 * 65536);
    // The table's own place is read once, before the first save. 12 + 16 * 10 = 172 is the first
    // byte after a directory of ten records. Repeated saves must give the same 32 bytes wherever
    // they land.
    for (qint64 at : {qint64(f->postscript->offset()), qint64(12 + 16 * 10), qint64(400)}) {
        const qint64 end = f->postscript->Save(f->block, at);
        EXPECT_EQ(end, at + 32);
        EXPECT_EQ(f->postscript->length(), 32u);
        // bytes is the buffer behind the font's block, so what Save wrote can be read back from it
        // directly.
        const QByteArray written = f.bytes.mid(at, 32);
        EXPECT_EQ(written, be32(0x00030000) + be32(quint32(-12 * 65536)) + be16(-150) + be16(75) + be32(1)
                      + QByteArray(16, '\0'));
    }
}

TEST(TrueTypeGlyf, CompositeComponentsInRecordOrder)
{
    FontParts p = smallFont();
    // The flags decide a record's size: 6 bytes for the first component, 4 + 4 + 8 = 16 for the
    // second with word arguments and a 2x2 matrix, and 8 for the third with a single scale. A
    // wrong step over one record would misread the next index. The indexes lie beyond the three
    // glyphs here, and CheckGlyph still reports them as recorded.
    const QByteArray composite = compositeGlyph({{4}, {5, 0x0080 | 0x0001}, {6, 0x0008}});
    p.glyphs = {simpleGlyph(1), composite, simpleGlyph(2)};
    p.advances = {500};
    Loaded f(makeFont(p));
    f->PrepareFont(kTrueTypeTablesSkip);
    quint32 at = 0;
    const quint16 len = f->index_to_location->GetGlyph(1, f->font_header, at);
    EXPECT_EQ(f->glyph_table->CheckGlyph(at, len), (QList<quint16>{4, 5, 6}));
    // This overwrites at with the place of glyph 2, which is why glyph 1 is looked up again before
    // the failing cases.
    const quint16 simpleLen = f->index_to_location->GetGlyph(2, f->font_header, at);
    EXPECT_TRUE(f->glyph_table->CheckGlyph(at, simpleLen).isEmpty());
    // Cut short inside the records, and running past the table.
    f->index_to_location->GetGlyph(1, f->font_header, at);
    EXPECT_EQ(messageOf([&] { f->glyph_table->CheckGlyph(at, len - 6); }), kFormatError);
    EXPECT_EQ(messageOf([&] { f->glyph_table->CheckGlyph(at, 60000); }), kFormatError);
    // Three bytes do not even cover the 10-byte glyph header.
    EXPECT_EQ(messageOf([&] { f->glyph_table->CheckGlyph(at, 3); }), kFormatError);
}

TEST(TrueTypeName, CandidatesAndFilter)
{
    Tables t = makeTables(smallFont());
    t["name"] = nameTable({{3, 1, 4, QStringLiteral("Alpha")},
                           {3, 0, 4, QStringLiteral("Symbol")},
                           {1, 0, 4, QStringLiteral("Mac")},
                           {3, 1, 4, QStringLiteral("Beta")},
                           {3, 1, 1, QStringLiteral("Family")},
                           {3, 1, 0x0104, QStringLiteral("Gamma")}});
    Loaded f(buildFont(t));
    f->PrepareFont(kTrueTypeTablesSkip);
    // With an empty filter the first fitting record wins. "beta" finds "Beta", so case is ignored.
    // "none" matches no text, and the last candidate is returned: Gamma, whose ID 0x0104 counts as
    // 4 because the low byte is compared.
    const struct {
        int id;
        const char *filter;
        bool found;
        const char *text;
    } cases[] = {
        {4, "", true, "Alpha"}, {4, "beta", true, "Beta"}, {4, "none", true, "Gamma"},
        {1, "", true, "Family"}, {2, "", false, ""},
    };
    for (const auto &c : cases) {
        // The old text shows that the output is cleared when no record is found.
        QString text = QStringLiteral("stale");
        EXPECT_EQ(f->name_table->IsHasFontName(quint8(c.id), QString::fromLatin1(c.filter), text), c.found) << c.filter;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.filter;
    }
    // The platform is consulted at lookup, so changing it takes effect without loading the font
    // again.
    f->name_table->Platform = 1;
    QString mac;
    EXPECT_TRUE(f->name_table->get_Item(4, mac));
    EXPECT_EQ(mac, QStringLiteral("Mac"));

    // A record whose string lies past the table is passed over.
    QByteArray broken = nameTable({{3, 1, 4, QStringLiteral("Far")}, {3, 1, 4, QStringLiteral("Near")}});
    // The header takes 6 bytes, and the string offset is the last word of a 12-byte record, at 10.
    // This moves the first string out of the table.
    broken.replace(6 + 10, 2, be16(3000));
    t["name"] = broken;
    Loaded g(buildFont(t));
    g->PrepareFont(kTrueTypeTablesSkip);
    QString near;
    EXPECT_TRUE(g->name_table->get_Item(4, near));
    EXPECT_EQ(near, QStringLiteral("Near"));
}

TEST(TrueTypeChecksum, PartialLastWordCountsAsHighBytes)
{
    Tables t = makeTables(smallFont());
    // The tag sorts after the others, so the table ends up last in the list.
    t["zzzz"] = QByteArray("\x01\x02\x03\x04\x05", 5);
    Loaded f(buildFont(t));
    f->PrepareFont(kTrueTypeTablesSkip);
    const TrueTypeTable *z = f->ListOfTables.back();
    ASSERT_EQ(z->TAGLINE(), QStringLiteral("zzzz"));
    // The fifth byte is read as 05 00 00 00, with zeros filled in on the low side, so the sum is
    // 0x06020304.
    EXPECT_EQ(f->CalcTableChecksum(z), 0x01020304u + 0x05000000u);
}

TEST(TrueTypeChecksum, FaultActions)
{
    QByteArray bytes = makeFont(smallFont());
    // The directory record of maxp (tags sorted: OS/2 cmap glyf head hhea hmtx loca maxp).
    const int rec = 12 + 16 * 7;
    // Stops the test if the directory order ever changes, as the patches below would then hit
    // another table's record.
    ASSERT_EQ(bytes.mid(rec, 4), QByteArray("maxp"));
    const quint32 good = TTF_Helpers::ReadUInt32(reinterpret_cast<const quint8 *>(bytes.constData()) + rec + 4);
    bytes.replace(rec + 4, 4, be32(good + 1));
    // The message gives the computed sum first and the stored one second.
    const QString expected = QStringLiteral("Table ID \"maxp\" checksum error.%1 %2").arg(good).arg(good + 1);
    {
        Loaded f(bytes, ChecksumFaultAction::ChecksumFaultAction_ThrowException);
        EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), expected);
    }
    for (auto action : {ChecksumFaultAction::ChecksumFaultAction_Warn,
                        ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum}) {
        Loaded f(bytes, action);
        EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), QString());
    }
    // Exempt families are not checked.
    FontParts p = smallFont();
    // A stored sum of 0 would raise an exception for another family under this action. The record
    // offset still holds, because a different family name does not change the order of the tags.
    p.family = QStringLiteral("roboto cn");
    QByteArray exempt = makeFont(p);
    exempt.replace(rec + 4, 4, be32(0));
    Loaded f(exempt, ChecksumFaultAction::ChecksumFaultAction_ThrowException);
    EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), QString());
}

TEST(TrueTypeChecksum, InstalledFontsAddUp)
{
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("Tahoma")}) {
        // The throwing action makes PrepareFont itself the check: a table whose sum disagrees with
        // its record raises an exception.
        Loaded f(readInstalled(family), ChecksumFaultAction::ChecksumFaultAction_ThrowException);
        ASSERT_FALSE(f.bytes.isEmpty());
        EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), QString()) << family.toStdString();
        EXPECT_FALSE(f->PostScriptName().isEmpty());
    }
}

TEST(TrueTypeKern, WindowsLayoutHoldsNoPairs)
{
    // Both pairs join glyphs 3 and 4, with -50 and -70, so the value returned tells which was
    // kept. Eight header bytes and two 6-byte pairs make 20, giving a subtable length of 26.
    const QByteArray pairs = be16(2) + be16(12) + be16(1) + be16(0)  // nPairs and search fields
        + be16(3) + be16(4) + be16(-50) + be16(3) + be16(4) + be16(-70);
    // Windows layout: the subtable's first word is its version, 0.
    Tables t = makeTables(smallFont());
    t["kern"] = be16(0) + be16(1) + be16(0) + be16(6 + int(pairs.size())) + be16(1) + pairs;
    Loaded win(buildFont(t));
    win->PrepareFont(kTrueTypeTablesSkip);
    // The subtable is still listed, so the size of the collection does not tell whether there are
    // pairs to apply.
    ASSERT_EQ(win->kerning_table->kerning_subtables_collection.size(), 1u);
    // The key holds the left glyph in the high 16 bits and the right one in the low: 3 * 65536 + 4
    // = 196612. A pair that is not found gives 0.
    EXPECT_EQ(win->kerning_table->get_Item(3 * 65536 + 4), 0);

    // First word 1: the pairs are read, a later duplicate ignored.
    t["kern"] = be16(0) + be16(1) + be16(1) + be16(6 + int(pairs.size())) + be16(1) + pairs;
    Loaded one(buildFont(t));
    one->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(one->kerning_table->get_Item(3 * 65536 + 4), -50);
    // Swapping the glyphs makes a different key, so kerning applies in one order alone.
    EXPECT_EQ(one->kerning_table->get_Item(4 * 65536 + 3), 0);

    // Pair counts beyond the subtable's length stop at its end.
    t["kern"] = be16(0) + be16(3) + be16(1) + be16(20) + be16(1) + be16(60000) + QByteArray(6, '\0');
    // The table also announces three subtables while holding one, and the collection ends up with
    // that one.
    Loaded big(buildFont(t));
    big->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(big->kerning_table->kerning_subtables_collection.size(), 1u);
}

TEST(TrueTypeOS2, ShortTablesReadZeroBeyondTheirLength)
{
    Tables t = makeTables(smallFont());
    // 78 bytes is the version 0 layout, which ends with the Windows descent. The default and break
    // characters would sit at offsets 90 and 92, so they read as 0.
    t["OS/2"] = os2Table(777, 78);
    Loaded f(buildFont(t));
    f->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(f->windows_metrix->AvgCharWidth(), 777);
    EXPECT_EQ(f->windows_metrix->Ascent(), 1900);
    EXPECT_EQ(f->windows_metrix->Descent(), 500);
    EXPECT_EQ(f->windows_metrix->DefaultChar(), 0);
    EXPECT_EQ(f->windows_metrix->BreakChar(), 0);
    // Saved at a new place with its own bytes and padded to 4.
    const qint64 end = f->windows_metrix->Save(f->block, 300);
    EXPECT_EQ(end, 300 + 80);
    EXPECT_EQ(f.bytes.mid(300, 78), t["OS/2"]);
}

TEST(TrueTypeBadInput, TruncatedFontsRaiseFormatError)
{
    const QByteArray whole = readInstalled(QStringLiteral("Arial"));
    ASSERT_FALSE(whole.isEmpty());
    // The first three cuts fall inside the 12-byte header, and 12 leaves a full header with no
    // records. The last loses just the tail of the file, so the directory is intact and the error
    // has to come from checking table ranges against the block size.
    for (qint64 cut : {qint64(0), qint64(3), qint64(11), qint64(12), qint64(100), qint64(400), whole.size() / 3,
                       whole.size() / 2, whole.size() - 5000}) {
        Loaded f(whole.left(cut));
        EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), kFormatError) << cut;
    }
}

TEST(TrueTypeBadInput, DirectoryFieldsOutOfRange)
{
    const QByteArray good = makeFont(smallFont());
    // Records of 16 bytes follow the 12-byte header, with the offset at 8 and the length at 12.
    // The offset 0xFFFFFFF0 plus a length of, say, 78 would wrap to 62 in 32-bit arithmetic and
    // seem to fit.
    const struct {
        int at;
        QByteArray value;
    } cases[] = {
        {4, be16(0xFFFF)},                // numTables far past the file
        {12 + 8, be32(0xFFFFFFF0u)},      // first table's offset
        {12 + 12, be32(0x7FFFFFFF)},      // first table's length
        {12 + 16 * 3 + 12, be32(20)},     // head shorter than its header
        {12 + 16 * 7 + 12, be32(6)},      // maxp of version 0.5 size
    };
    for (const auto &c : cases) {
        QByteArray bytes = good;
        bytes.replace(c.at, c.value.size(), c.value);
        Loaded f(bytes);
        EXPECT_EQ(messageOf([&] { f->PrepareFont(kTrueTypeTablesSkip); }), kFormatError) << c.at;
    }
}

TEST(TrueTypeBadInput, CorruptedBytesNeverCrash)
{
    const QByteArray good = makeFont(smallFont());
    // A fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    quint32 seed = 12345;
    auto next = [&] {
        // The multiplication wraps modulo 2^32. The low 8 bits are dropped because they repeat
        // with short periods in this kind of generator.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        const int flips = 1 + int(next() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[int(next() % bytes.size())] = char(next() & 0xFF);
        // Checksums are ignored by default in Loaded, so damaged tables reach the parsers instead
        // of being stopped at their sums.
        Loaded f(bytes);
        try {
            f->PrepareFont(kTrueTypeTablesSkip);
            f->AddCharacterToKeepList(quint16(next() % 6));
            f->AddCharacterToKeepList(2);
            const QByteArray subset = f->PackFont(true);
            // The extra 3 bytes are the most that rounding up to a multiple of four can add.
            EXPECT_LE(subset.size(), bytes.size() + 3);
        } catch (const Exception &) {
            // A refusal by Exception is an accepted outcome; another exception type would still
            // fail the test.
            ++failures;
        }
    }
    // Shows that some of the damage was noticed; with no refusals the loop would say little about
    // the checks.
    EXPECT_GT(failures, 0);
}

TEST(TrueTypeCollection, InitializeByKind)
{
    const QByteArray font = makeFont(smallFont());
    // A font starting with OTTO is accepted without an error but adds no font, so callers have to
    // handle an empty collection. The last two cases promise more fonts than the data can hold and
    // place a font past the end of the data.
    const struct {
        QByteArray bytes;
        const char *message;
        int fonts;
    } cases[] = {
        {font, "", 1},
        {buildCollection({font, font}), "", 2},
        {buildCollection({font}, 0x00020000), "", 1},
        {buildCollection({font}, 0x00030000), "Unknown font collection version", 0},
        {QByteArray("OTTO") + font.mid(4), "", 0},
        {QByteArray("wOFF") + font.mid(4), "TrueType font format error", 0},
        {QByteArray("tt"), "TrueType font format error", 0},
        {QByteArray("ttcf") + be32(0x00010000) + be32(0xFFFFFFFF), "TrueType font format error", 0},
        {QByteArray("ttcf") + be32(0x00010000) + be32(1) + be32(90000), "TrueType font format error", 0},
    };
    for (const auto &c : cases) {
        // The collection is given a raw pointer, so this copy is declared before it and outlives
        // it.
        QByteArray bytes = c.bytes;
        TrueTypeCollection ttc;
        EXPECT_EQ(messageOf([&] { ttc.Initialize(reinterpret_cast<quint8 *>(bytes.data()), bytes.size()); }),
                  QString::fromLatin1(c.message));
        EXPECT_EQ(int(ttc.FontCollection().size()), c.fonts);
    }
}

TEST(TrueTypeCollection, FindsAFontByItsUniqueName)
{
    FontParts a = smallFont(), b = smallFont();
    Tables ta = makeTables(a), tb = makeTables(b);
    // Name ID 3 is the unique identifier, the name that get_Item searches by.
    ta["name"] = nameTable({{3, 1, 3, QStringLiteral("First Unique")}});
    tb["name"] = nameTable({{3, 1, 3, QStringLiteral("Second Unique")}});
    QByteArray bytes = buildCollection({buildFont(ta), buildFont(tb)});
    TrueTypeCollection ttc;
    ttc.Initialize(reinterpret_cast<quint8 *>(bytes.data()), bytes.size());
    // Names come from the tables that PrepareFont loads, so the fonts are prepared before the
    // lookup.
    for (TrueTypeFont *f : ttc.FontCollection())
        f->PrepareFont(kTrueTypeTablesSkip);
    EXPECT_EQ(ttc.get_Item(QStringLiteral("Second Unique")), ttc.FontCollection()[1]);
    // An unknown name raises an exception instead of returning null.
    EXPECT_EQ(messageOf([&] { ttc.get_Item(QStringLiteral("Third")); }), QStringLiteral("Font not found in collection"));
}

} // namespace
