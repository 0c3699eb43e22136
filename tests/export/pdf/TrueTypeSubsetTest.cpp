/*
 * Packs TrueType fonts, some built by hand and some installed, down to a few glyphs and checks the
 * bytes that come out. The helper pack takes a font through preparing, listing the wanted glyphs
 * and packing, and hands back the source, the font object and the subset together. Small readers
 * then walk the subset's own table directory and glyph locations, while checkWithFontTools writes
 * it to disk and lets a Python script compare it with the source. Tests on hand-built fonts also
 * feed in damaged tables and look at the message of the exception. Where fontTools is not
 * installed, the tests that need it skip, one of them only after its own checks.
 */
#include "FontToolsOracle.h"
#include "common/TestSupport.h"
#include "TtfBuilder.h"
#include "export/pdf/fonts/TrueTypeCollection.h"
#include "export/pdf/fonts/TrueTypeComposites.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <memory>

using namespace ttftest;

namespace {

// Handed to PrepareFont as the tables to leave out. The list of expected tables in
// checkWithFontTools names the same five tags, so a change here needs one there too.
const QList<quint32> kSkip = {TrueTypeTable::MakeTag("EBLC"), TrueTypeTable::MakeTag("EBDT"),
                              TrueTypeTable::MakeTag("hdmx"), TrueTypeTable::MakeTag("VDMX"),
                              TrueTypeTable::MakeTag("DSIG")};

// Summed over a whole font file this gives 0xB1B0AFBA when the adjustment field in head is right,
// which is what the tests compare it with.
quint32 wordSum(const QByteArray &b)
{
    return checksum(b);
}

// Only a bare pointer goes to the reader, with no length, so four bytes must lie inside the array
// from this offset on.
quint32 u32(const QByteArray &b, qint64 at)
{
    return TTF_Helpers::ReadUInt32(reinterpret_cast<const quint8 *>(b.constData()) + at);
}
quint16 u16(const QByteArray &b, qint64 at)
{
    return TTF_Helpers::ReadUInt16(reinterpret_cast<const quint8 *>(b.constData()) + at);
}

// Offset and length of a table in a font file, from its directory.
bool findTable(const QByteArray &font, const char *tag, qint64 &offset, qint64 &length)
{
    // The table count is at byte 4. The directory follows the 12-byte header in records of 16
    // bytes: tag, checksum, offset, length. The third record (i = 2) starts at 44, so its offset
    // is read at 52 and its length at 56.
    const int n = u16(font, 4);
    for (int i = 0; i < n; ++i) {
        const int rec = 12 + 16 * i;
        // The comparison is on four bytes, so a shorter tag has to be passed with its padding
        // spaces or it is not found.
        if (font.mid(rec, 4) == QByteArray(tag)) {
            offset = u32(font, rec + 8);
            length = u32(font, rec + 12);
            return true;
        }
    }
    // Offset and length keep whatever they held before, so a caller must look at the result before
    // using them.
    return false;
}

// Keeps the order of the directory itself, so that callers can check the sorting as well as the
// set of tables.
QList<QByteArray> directoryTags(const QByteArray &font)
{
    QList<QByteArray> tags;
    for (int i = 0; i < u16(font, 4); ++i)
        tags.append(font.mid(12 + 16 * i, 4));
    return tags;
}

// Glyphs: 0 simple, 1 accent, 2 base, 3 = 2 + 1, 4 = 3 + 1 (composite of a
// composite), 5 = itself, 6 = 7 and 7 = 6 (a cycle), 8 = a glyph past the
// font, 9 empty.
FontParts compositeFont(int locaFormat = 0)
{
    // Ten glyphs, numbered 0 to 9, so loca needs eleven entries and 10 is the first number past
    // the font. Other tests count on these figures.
    FontParts p;
    p.glyphs = {simpleGlyph(10),           simpleGlyph(11),           simpleGlyph(12),
                compositeGlyph({{2}, {1}}), compositeGlyph({{3}, {1}}), compositeGlyph({{5}}),
                compositeGlyph({{7}}),      compositeGlyph({{6}}),      compositeGlyph({{300}}),
                QByteArray()};
    // Each glyph has its own advance, (g + 1) * 100, so a width taken from the wrong glyph shows
    // up as a wrong number.
    p.advances = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    p.unitsPerEm = 2048;
    p.locaFormat = locaFormat;
    p.cmap = {{0x41, 2}, {0xC1, 3}};
    return p;
}

// The font is given a pointer into block, so the two travel together. Members are destroyed in
// reverse order, which means font goes before the bytes it was built on; keep block declared above
// it.
struct Packed {
    QByteArray source;
    QByteArray block;
    std::unique_ptr<TrueTypeFont> font;
    QByteArray subset;
};

// Prepares the font and packs it keeping glyphs.
std::unique_ptr<Packed> pack(const QByteArray &source, const QList<quint16> &glyphs, bool uniscribe = true)
{
    auto p = std::make_unique<Packed>();
    p->source = source;
    // Shares its data with source at first. The non-const data() call below gives block its own
    // copy, so anything written through that pointer leaves source as it was for later comparison.
    p->block = source;
    p->font = std::make_unique<TrueTypeFont>(
        TTFBlock{reinterpret_cast<quint8 *>(p->block.data()), p->block.size()}, 0,
        ChecksumFaultAction::ChecksumFaultAction_ThrowException);
    p->font->PrepareFont(kSkip);
    // With uniscribe true these numbers are glyph indices. With false they are character codes
    // that go through cmap, as the second half of WidthsAndRepeatedGlyphs uses them.
    for (quint16 g : glyphs)
        p->font->AddCharacterToKeepList(g);
    p->subset = p->font->PackFont(uniscribe);
    return p;
}

// Glyph i's bytes in a font file, through its loca.
QByteArray glyphBytes(const QByteArray &font, int i)
{
    qint64 headAt, headLen, locaAt, locaLen, glyfAt, glyfLen;
    // An empty array is a proper answer for a glyph without an outline, so a lost table is
    // reported with a word that no glyph's bytes would match.
    if (!findTable(font, "head", headAt, headLen) || !findTable(font, "loca", locaAt, locaLen)
        || !findTable(font, "glyf", glyfAt, glyfLen))
        return QByteArray("missing");
    // Byte 50 of head holds the location format: 0 means 16-bit entries that store half the
    // offset, otherwise the entries are 32-bit and store it whole.
    const bool isShort = u16(font, headAt + 50) == 0;
    // A glyph runs from its own entry to the next one, which is why loca has one entry more than
    // there are glyphs. Short entries 5 and 12 mean bytes 10 to 24 of glyf, 14 bytes in all; two
    // equal entries mean an empty glyph.
    const qint64 a = isShort ? 2 * qint64(u16(font, locaAt + 2 * i)) : u32(font, locaAt + 4 * i);
    const qint64 b = isShort ? 2 * qint64(u16(font, locaAt + 2 * i + 2)) : u32(font, locaAt + 4 * i + 4);
    return font.mid(glyfAt + a, b - a);
}

// Takes the source path, the face number, the subset path and the wanted glyphs joined by commas.
// Reading each table with checkChecksums=2 makes fontTools raise an error on a bad checksum. The
// script works out for itself which glyphs must stay by following components from the wanted ones,
// ignoring numbers past the font. Kept glyphs must have the source's coordinates and contour
// count, and the others no contours. It prints one JSON object, with widths rounded down to
// thousandths of an em.
const char *kSubsetOracle = R"PY(
import sys, json, struct
from fontTools.ttLib import TTFont
src_path, font_number, sub_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
used = [int(x) for x in sys.argv[4].split(',') if x]
data = open(sub_path, 'rb').read()
padded = data + b'\0' * (-len(data) % 4)
total = sum(struct.unpack('>%dI' % (len(padded) // 4), padded)) & 0xFFFFFFFF
src = TTFont(src_path, fontNumber=font_number)
sub = TTFont(sub_path, checkChecksums=2)
for tag in list(sub.reader.keys()):
    sub.reader[tag]
sg, og = sub['glyf'], src['glyf']
so, oo = sub.getGlyphOrder(), src.getGlyphOrder()
keep = set()
todo = [g for g in used if g < len(oo)]
while todo:
    g = todo.pop()
    if g in keep:
        continue
    keep.add(g)
    gl = og[oo[g]]
    if gl.isComposite():
        todo += [src.getGlyphID(c.glyphName) for c in gl.components]
bad, nonempty = [], []
for i in range(len(oo)):
    a, b = og[oo[i]], sg[so[i]]
    if i in keep:
        ca, cb = a.getCoordinates(og), b.getCoordinates(sg)
        if [list(x) for x in ca] != [list(x) for x in cb] or a.numberOfContours != b.numberOfContours:
            bad.append(i)
    elif b.numberOfContours != 0:
        nonempty.append(i)
upem = src['head'].unitsPerEm
print(json.dumps({
    'magic': data[:4].hex(), 'fileSum': total, 'glyphs': len(so), 'srcGlyphs': len(oo),
    'tables': [str(t) for t in sub.reader.keys()], 'srcTables': sorted(str(t) for t in src.reader.keys()),
    'post': sub['post'].formatType, 'keep': sorted(keep), 'bad': bad, 'nonEmpty': nonempty,
    'widths': {str(g): src['hmtx'][oo[g]][0] * 1000 // upem for g in keep},
}))
)PY";

// Checks a subset against its source with fontTools; used are the glyphs
// asked for.
void checkWithFontTools(const QString &sourcePath, int fontNumber, const Packed &p, const QList<quint16> &used)
{
    // The ASSERT lines here return from this helper only; the calling test goes on after a
    // failure.
    vdtest::TempDir dir;
    const QString subPath = dir.file(QStringLiteral("subset.ttf"));
    ASSERT_TRUE(vdtest::writeFile(subPath, p.subset));
    QStringList ids;
    for (quint16 g : used)
        ids << QString::number(g);
    QString error;
    const QJsonObject r = runFontTools(QString::fromUtf8(kSubsetOracle),
                                       {sourcePath, QString::number(fontNumber), subPath, ids.join(u',')}, &error);
    ASSERT_FALSE(r.isEmpty()) << error.toStdString();
    EXPECT_EQ(r.value("magic").toString(), QStringLiteral("00010000"));
    // The fixed sum a font file has once the adjustment in head is filled in. It is above
    // 2147483647, so it does not fit toInt and is read as a double.
    EXPECT_EQ(qint64(r.value("fileSum").toDouble()), qint64(0xB1B0AFBA));
    // Dropped glyphs are emptied, not removed, so the numbers of the kept ones stay the same as in
    // the source.
    EXPECT_EQ(r.value("glyphs").toInt(), r.value("srcGlyphs").toInt());
    // Format 3 of post carries no glyph names, which leaves only its 32-byte header.
    EXPECT_EQ(r.value("post").toDouble(), 3.0);
    EXPECT_TRUE(r.value("bad").toArray().isEmpty()) << "outlines differ: "
                                                    << QJsonDocument(r.value("bad").toArray()).toJson().toStdString();
    EXPECT_TRUE(r.value("nonEmpty").toArray().isEmpty());

    // Kept tables: every source table but the skipped ones and the layout
    // tables no PDF reader takes, in tag order.
    QStringList expectedTables;
    for (const QJsonValue &t : r.value("srcTables").toArray())
        if (!QStringList{"EBLC", "EBDT", "hdmx", "VDMX", "DSIG", "GPOS", "GSUB", "GDEF", "kern", "JSTF", "BASE", "FFTM"}
                 .contains(t.toString()))
            expectedTables << t.toString();
    QStringList tables;
    for (const QJsonValue &t : r.value("tables").toArray())
        tables << t.toString();
    // The script sorted the source's tags, so these are sorted too and only the set is compared.
    // The order in the file is checked next, from the raw directory.
    tables.sort();
    EXPECT_EQ(tables.join(u' '), expectedTables.join(u' '));
    // The directory lists them by the tag's bytes ("OS/2" before "cmap").
    const QList<QByteArray> tags = directoryTags(p.subset);
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_EQ(tags.size(), expectedTables.size());

    // The glyphs kept are the used ones and their components, no more.
    QList<quint16> indices = p.font->Indices;
    // Works on a copy, because the script's list is in ascending order and the font's own list
    // need not be.
    std::sort(indices.begin(), indices.end());
    QList<quint16> keep;
    for (const QJsonValue &v : r.value("keep").toArray())
        keep << quint16(v.toInt());
    EXPECT_EQ(indices, keep);
    const QJsonObject widths = r.value("widths").toObject();
    for (quint16 g : used) {
        // A wanted number past the font has no entry in the script's widths, so it is passed over
        // here.
        if (widths.contains(QString::number(g))) {
            EXPECT_EQ(p.font->get_GlyphWidth(g), widths.value(QString::number(g)).toInt()) << g;
        }
    }
}

// Starts with glyph 0 and keeps repeats. The text is read one UTF-16 unit at a time, so it must
// not hold characters that need a surrogate pair.
QList<quint16> glyphsOf(TrueTypeFont *font, const QString &text)
{
    QList<quint16> glyphs{0};
    for (QChar c : text)
        glyphs << font->cmap_table->GetGlyphIndex(c.unicode());
    return glyphs;
}

const QString kText = QStringLiteral("Aé őЖжйё€fi");

TEST(TrueTypeSubset, InstalledFontsReadBackInFontTools)
{
    if (fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("Tahoma")}) {
        SCOPED_TRACE(family.toStdString());
        const QString path = installedFontFile(family);
        const QByteArray source = vdtest::readFile(path);
        ASSERT_FALSE(source.isEmpty());
        // The glyphs of the text, asked for twice, and one past the font.
        QList<quint16> used;
        {
            // The font takes a writable pointer, so the probe gets its own copy. It serves only to
            // turn the text into glyph numbers before the real packing.
            QByteArray copy = source;
            TrueTypeFont probe(TTFBlock{reinterpret_cast<quint8 *>(copy.data()), copy.size()}, 0,
                               ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum);
            probe.PrepareFont(kSkip);
            used = glyphsOf(&probe, kText + kText);
        }
        // Must be dropped without an error; the script drops it as well when it builds its own
        // list.
        used << 65000;
        auto p = pack(source, used);
        EXPECT_LT(p->subset.size(), source.size() / 3);
        checkWithFontTools(path, 0, *p, used);
    }
}

TEST(TrueTypeSubset, MemberOfACollection)
{
    if (fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    vdtest::TempDir dir;
    const QString ttcPath = dir.file(QStringLiteral("pair.ttc"));
    QString error;
    // The script prints an empty object whether or not anything useful was saved, so the return
    // value says nothing. The "ttcf" mark at the start of the file is what shows that it worked.
    runFontTools(QStringLiteral("import sys, json\n"
                                "from fontTools.ttLib import TTFont\n"
                                "from fontTools.ttLib.ttCollection import TTCollection\n"
                                "c = TTCollection()\n"
                                "c.fonts = [TTFont(sys.argv[1]), TTFont(sys.argv[2])]\n"
                                "c.save(sys.argv[3])\n"
                                "print('{}')\n"),
                 {installedFontFile(QStringLiteral("Arial")), installedFontFile(QStringLiteral("Tahoma")), ttcPath},
                 &error);
    // The collection is given a pointer into this array, which is declared first and so outlives
    // it.
    QByteArray block = vdtest::readFile(ttcPath);
    ASSERT_EQ(block.left(4), QByteArray("ttcf")) << error.toStdString();
    TrueTypeCollection ttc;
    ttc.Initialize(reinterpret_cast<quint8 *>(block.data()), block.size());
    ASSERT_EQ(ttc.FontCollection().size(), 2u);
    TrueTypeFont *second = ttc.FontCollection()[1];
    second->PrepareFont(kSkip);
    // The family asked for was Tahoma, so this holds only where that name resolves to DejaVu Sans.
    // It also shows that the second member was read and not the first.
    EXPECT_EQ(second->FamilyName(), QStringLiteral("DejaVu Sans"));
    const QList<quint16> used = glyphsOf(second, kText);
    Packed p;
    p.subset = ttc.PackFont(second, used);
    // The checker reads the font's Indices through p.font: lend it.
    p.font.reset(second);
    // If an ASSERT fails inside the helper, control still comes back here and reaches release().
    // Without that call p would delete a font it had only borrowed.
    checkWithFontTools(ttcPath, 1, p, used);
    (void)p.font.release();
}

TEST(TrueTypeSubset, LayoutTablesStayOutOfTheEmbeddedSubset)
{
    // A dozen glyphs of Liberation Sans (410,712 bytes; GPOS 76,664, kern
    // 5,466, GSUB 2,372). A reader of a CID font shapes nothing: without the
    // layout tables the subset is the directory, the other tables (post cut
    // to its header) and the dozen outlines, under 32 KB.
    const QString path = installedFontFile(QStringLiteral("Arial"));
    const QByteArray source = vdtest::readFile(path);
    ASSERT_FALSE(source.isEmpty());
    QList<quint16> used;
    {
        QByteArray copy = source;
        TrueTypeFont probe(TTFBlock{reinterpret_cast<quint8 *>(copy.data()), copy.size()}, 0,
                           ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum);
        probe.PrepareFont(kSkip);
        // Repeats are left out because the size worked out below adds the outline of each glyph in
        // the list once. The letter i occurs twice in this text.
        for (quint16 g : glyphsOf(&probe, QStringLiteral("Vendari fi,7")))
            if (!used.contains(g))
                used << g;
    }
    ASSERT_EQ(used.size(), 12); // .notdef and eleven more
    auto p = pack(source, used);
    const QList<QByteArray> tags = directoryTags(p->subset);
    for (const char *dropped : {"GPOS", "GSUB", "GDEF", "kern", "FFTM"})
        EXPECT_FALSE(tags.contains(dropped)) << dropped;
    // Builds the expected file size by hand: 12 bytes of header, 16 for each directory record,
    // then the tables. The sum takes in the listed glyphs only, so the text must not use a
    // composite whose components are not listed too.
    qint64 derived = 12 + 16 * tags.size();
    for (const QByteArray &tag : tags) {
        qint64 at = 0, len = 0;
        ASSERT_TRUE(findTable(source, tag.constData(), at, len));
        if (tag == "glyf") {
            for (quint16 g : used)
                derived += glyphBytes(source, g).size();
        } else {
            // Tables start on four-byte boundaries, so each length is rounded up: 54 becomes 56
            // and 32 stays 32. Tables such as loca and hmtx count in full because the number of
            // glyphs does not change.
            derived += ((tag == "post" ? 32 : len) + 3) & ~qint64(3);
        }
    }
    EXPECT_EQ(p->subset.size(), derived);
    EXPECT_LT(p->subset.size(), 32 * 1024);

    // Qt's reader draws the kept glyphs and nothing else.
    const QRawFont raw(p->subset, 100);
    ASSERT_TRUE(raw.isValid());
    int drawn = 0;
    for (quint32 g = 0; g < 2000; ++g) {
        const bool kept = used.contains(quint16(g));
        EXPECT_EQ(raw.pathForGlyph(g).isEmpty(), !kept || g == 3) << g; // glyph 3, the space, has no outline
        drawn += raw.pathForGlyph(g).isEmpty() ? 0 : 1;
    }
    // Eleven of the twelve: glyph 0 has an outline of its own, and only the space has none.
    EXPECT_EQ(drawn, int(used.size()) - 1);
    // The skip comes this late so that the size and drawing checks above run without Python as
    // well.
    if (fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    checkWithFontTools(path, 0, *p, used);
}

TEST(TrueTypeSubset, UnknownIndexToLocFormat)
{
    // A loca format other than 0 and 1 with no loca table to read: the
    // subset names the format, not a missing table.
    Tables t = makeTables(compositeFont());
    t.remove("loca");
    // The first argument is the location format, set to a value that is neither short nor long.
    t["head"] = headTable(2, 2048);
    QByteArray bytes = buildFont(t);
    EXPECT_EQ(messageOf([&] { pack(bytes, {1}); }), QStringLiteral("Unknown IndexToLoc value"));
}

TEST(TrueTypeBadInput, LyingGlyphTablesGiveErrorsNotReads)
{
    const Tables good = makeTables(compositeFont());
    const QByteArray glyf = good["glyf"];
    // Overwrites one 16-bit entry of loca, which holds half an offset. Glyph 2 ends where entry 3
    // begins, so spoiling entry 3 damages glyph 2. The full size of glyf stored there points to
    // twice that size, and a 1 points to byte 2, before the glyph starts.
    auto withLoca = [&](int glyph, int value) {
        Tables t = good;
        t["loca"].replace(2 * glyph, 2, be16(value));
        return t;
    };
    Tables hugeMaxp = good;
    // Claims 65535 glyphs while loca still has its eleven entries.
    hugeMaxp["maxp"] = maxpTable(65535);
    Tables hugeMetrics = good;
    hugeMetrics["hhea"] = hheaTable(60000);
    Tables endless = good;
    // Glyph 3's second component says more follow, past the glyph's end.
    QByteArray loopy = compositeGlyph({{2}, {1}});
    // The glyph header takes 10 bytes and the first component 6, so the second component's flags
    // are at 16 and their low byte at 17. Bit 0x20 says that another component follows.
    loopy[10 + 6 + 1] = char(loopy[10 + 6 + 1] | 0x20);
    const struct {
        const char *name;
        Tables tables;
        QList<quint16> used;
    } cases[] = {
        {"loca past glyf", withLoca(3, int(glyf.size())), {2}},
        {"loca running backwards", withLoca(3, 1), {2}},
        {"glyph count past loca", hugeMaxp, {2, 9, 5000, 65534}},
        {"metrics past hmtx", hugeMetrics, {2}},
        {"components past the glyph", [&] {
             FontParts parts = compositeFont();
             parts.glyphs[3] = loopy;
             return makeTables(parts);
         }(), {3}},
    };
    for (const auto &c : cases) {
        QByteArray bytes = buildFont(c.tables);
        const QString message = messageOf([&] { pack(bytes, c.used); });
        // An empty message means that packing went through. Both outcomes are accepted, since the
        // test only rules out any other error and reads outside the tables.
        EXPECT_TRUE(message.isEmpty() || message == QStringLiteral("TrueType font format error")) << c.name << ": "
                                                                                                   << message.toStdString();
    }
}

TEST(TrueTypeSubset, EmptyGlyphListKeepsEveryTable)
{
    const QByteArray source = makeFont(compositeFont());
    auto p = pack(source, {});
    EXPECT_TRUE(p->font->Indices.isEmpty());
    qint64 at, len;
    ASSERT_TRUE(findTable(p->subset, "glyf", at, len));
    EXPECT_EQ(len, 0);
    ASSERT_TRUE(findTable(p->subset, "loca", at, len));
    // Ten glyphs need eleven short entries, 22 bytes. They are all zero because glyf is empty, yet
    // both tables stay in the directory.
    EXPECT_EQ(len, 2 * 11);
    EXPECT_EQ(p->subset.mid(at, len), QByteArray(len, '\0'));
    EXPECT_EQ(directoryTags(p->subset), directoryTags(source));
    EXPECT_EQ(wordSum(p->subset), 0xB1B0AFBAu);
}

TEST(TrueTypeSubset, CompositesKeepTheirComponentsWithTheirWidth)
{
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const QByteArray source = makeFont(compositeFont(format));
        auto p = pack(source, {4});
        QList<quint16> kept = p->font->Indices;
        std::sort(kept.begin(), kept.end());
        // The nested composite 3 brings its base 2 along; each glyph keeps
        // its own advance, not the composite's.
        EXPECT_EQ(kept, (QList<quint16>{1, 2, 3, 4}));
        // The division rounds down: glyph 1 has 200 * 1000 / 2048 = 97 and glyph 4 has 244.
        for (quint16 g : {1, 2, 3, 4})
            EXPECT_EQ(p->font->get_GlyphWidth(g), (g + 1) * 100 * 1000 / 2048) << g;
        // Glyph 0 was not asked for, so it reports 0 although its advance is 100.
        EXPECT_EQ(p->font->get_GlyphWidth(0), 0);
        // Kept glyphs must match the source byte for byte, component numbers included, and the
        // others must be empty. The subset is read through its own loca, so both location formats
        // are covered.
        for (int g = 0; g < 10; ++g)
            EXPECT_EQ(glyphBytes(p->subset, g), kept.contains(quint16(g)) ? glyphBytes(source, g) : QByteArray()) << g;
        EXPECT_EQ(wordSum(p->subset), 0xB1B0AFBAu);
        EXPECT_EQ(p->subset.left(4), be32(0x00010000));
    }
}

TEST(TrueTypeSubset, CyclesAndMissingGlyphsEndTheWalk)
{
    // Each kept list holds a glyph once, however often the walk comes back to it. Glyph 8 stays
    // although its component 300 does not exist, and 300 is not added. The number 10 tests the
    // border, as the last glyph is 9, and glyph 9 is kept even without an outline.
    const struct {
        QList<quint16> used;
        QList<quint16> kept;
    } cases[] = {
        {{5}, {5}},          // a glyph made of itself
        {{6}, {6, 7}},       // two glyphs made of each other
        {{8}, {8}},          // a component past the font
        {{2, 9999, 10}, {2}}, // glyphs past the font
        {{9}, {9}},          // an empty glyph
    };
    for (const auto &c : cases) {
        auto p = pack(makeFont(compositeFont()), c.used);
        QList<quint16> kept = p->font->Indices;
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept) << c.used.first();
        EXPECT_EQ(wordSum(p->subset), 0xB1B0AFBAu);
    }
}

TEST(TrueTypeSubset, ShortLocaHoldsHalfOffsets)
{
    const QByteArray source = makeFont(compositeFont(0));
    auto p = pack(source, {2, 0});
    qint64 locaAt, locaLen, glyfAt, glyfLen;
    ASSERT_TRUE(findTable(p->subset, "loca", locaAt, locaLen));
    ASSERT_TRUE(findTable(p->subset, "glyf", glyfAt, glyfLen));
    const qint64 g0 = simpleGlyph(10).size(), g2 = simpleGlyph(12).size();
    EXPECT_EQ(glyfLen, g0 + g2);
    // Asked for as 2 then 0, the glyphs are still laid out by number. If each took 20 bytes, the
    // entries would read 0, 10, 10, 20 and then 20 to the end: the dropped glyph 1 has equal start
    // and end, and so has each glyph after 2.
    const QList<int> expected = {0, int(g0 / 2), int(g0 / 2), int((g0 + g2) / 2)};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(u16(p->subset, locaAt + 2 * i), expected.value(i, int((g0 + g2) / 2))) << i;
}

TEST(TrueTypeSubset, WidthsAndRepeatedGlyphs)
{
    // Four requests for two different glyphs must leave two in the list.
    auto p = pack(makeFont(compositeFont()), {2, 2, 9, 2});
    EXPECT_EQ(p->font->ListOfUsedGlyphs.size(), 2);
    EXPECT_EQ(p->font->Indices.count(2), 1);
    EXPECT_EQ(p->font->get_GlyphWidth(2), 300 * 1000 / 2048);
    // An empty glyph at a non-zero loca offset takes its advance.
    EXPECT_EQ(p->font->get_GlyphWidth(9), 1000 * 1000 / 2048);

    // Character mode maps through cmap; an empty glyph at offset 0 takes its
    // own advance too (not the OS/2 average width).
    FontParts first = compositeFont();
    // Moves each glyph up by one, so the former glyph 2 with advance 300 is now glyph 3. The
    // component numbers inside the composites are not moved along, so only simple and empty glyphs
    // may be asked for here.
    first.glyphs.prepend(QByteArray());
    first.advances.prepend(50);
    first.cmap = {{0x20, 0}, {0x41, 3}};
    // A value no glyph has as its advance, so a width taken from the average would not pass for
    // the right one.
    first.avgCharWidth = -30;
    auto q = pack(makeFont(first), {0x41, 0x20}, false);
    EXPECT_EQ(q->font->get_GlyphWidth(3), 300 * 1000 / 2048);
    EXPECT_EQ(q->font->get_GlyphWidth(0), 50 * 1000 / 2048);

    TrueTypeFont f(TTFBlock{}, 0, ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum);
    // Needs no font data, so an empty block will do. Repeats are dropped, the order stays, and
    // 65535 is the largest number accepted; anything outside 16 bits is refused.
    f.setUsedGlyphs({3, 3, 65535});
    EXPECT_EQ(f.ListOfUsedGlyphs, (QList<quint16>{3, 65535}));
    EXPECT_EQ(messageOf([&] { f.setUsedGlyphs({70000}); }), QStringLiteral("Format error"));
    EXPECT_EQ(messageOf([&] { f.setUsedGlyphs({-1}); }), QStringLiteral("Format error"));
}

TEST(TrueTypeSubset, Failures)
{
    const Tables good = makeTables(compositeFont());
    Tables noGlyf = good;
    noGlyf.remove("glyf");
    Tables oddHhea = good;
    // Two extra bytes bring the table's length from 36 to 38, which is no longer a multiple of
    // four.
    oddHhea["hhea"] = hheaTable(10) + be16(0);
    // loca whose glyphs overlap: three glyphs over the whole of glyf.
    Tables overlap = good;
    const int half = int(good["glyf"].size() / 2);
    // The entries alternate between the start and the end of glyf, so glyphs 0, 2 and 4 each cover
    // the whole table. Keeping all three would need three times the room the source table has.
    // Five zero entries fill loca up to eleven.
    overlap["loca"] = be16(0) + be16(half) + be16(0) + be16(half) + be16(0) + be16(half)
        + QByteArray(2 * 5, '\0');
    const struct {
        Tables tables;
        QList<quint16> used;
        const char *message;
    } cases[] = {
        {noGlyf, {1}, "Glyph table not found"},
        {oddHhea, {1}, "Align error"},
        {overlap, {0, 2, 4}, "TrueType font format error"},
    };
    for (const auto &c : cases) {
        QByteArray bytes = buildFont(c.tables);
        EXPECT_EQ(messageOf([&] { pack(bytes, c.used); }), QString::fromLatin1(c.message));
    }
}

} // namespace

// Glyphs a subset adds as composites of its own glyphs (a cluster drawn as
// one): fontTools reads them as the font's next glyphs, each its components
// at their offsets (nested composites too) with its own advance, in a file
// whose locations end where the glyph table does and whose checksums hold;
// with short and long locations and in an installed font.
TEST(TrueTypeSubset, AddedCompositesReadBackInFontTools)
{
    if (fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    // Takes the font's path and the number of the first added glyph. For each glyph from there on
    // it lists components, offsets and advance, then moves the components' points itself and
    // compares them with the composite's outline.
    static const char kOracle[] = R"PY(
import sys, json
from fontTools.ttLib import TTFont
path, first = sys.argv[1], int(sys.argv[2])
data = open(path, 'rb').read()
total = 0
for i in range(0, len(data), 4):
    total = (total + int.from_bytes(data[i:i + 4].ljust(4, b'\0'), 'big')) & 0xFFFFFFFF
f = TTFont(path)
order = f.getGlyphOrder()
glyf = f['glyf']
added, moved = [], []
for g in range(first, len(order)):
    gl = glyf[order[g]]
    parts = [[order.index(c.glyphName), c.x, c.y] for c in gl.components] if gl.isComposite() else []
    added.append({'parts': parts, 'advance': f['hmtx'][order[g]][0]})
    # The composite's points are its components' points moved.
    want = []
    for c in (gl.components if gl.isComposite() else []):
        pts, _, _ = glyf[c.glyphName].getCoordinates(glyf)
        want += [[x + c.x, y + c.y] for x, y in pts]
    have = [list(p) for p in gl.getCoordinates(glyf)[0]] if gl.isComposite() else []
    moved.append(have == want)
print(json.dumps({'fileSum': total, 'glyphs': f['maxp'].numGlyphs, 'added': added, 'moved': moved,
                  'locaEnd': f['loca'][len(order)], 'glyfLength': f.reader.tables['glyf'].length,
                  'metrics': f['hhea'].numberOfHMetrics}))
)PY";
    struct Source {
        const char *name;
        QByteArray bytes;
        QList<quint16> used;
        QList<TrueTypeComposite> composites;
    };
    QList<Source> sources;
    // Components are taken from the glyphs kept in the subset. The second composite uses glyph 4,
    // itself a composite of a composite. Offsets 120 and -40 fit the format's one-byte form, while
    // 500 needs the two-byte one.
    for (const int format : {0, 1})
        sources.append({format ? "long locations" : "short locations", buildFont(makeTables(compositeFont(format))),
                        {0, 1, 2, 4},
                        {{{2, 1}, {QPoint(0, 0), QPoint(120, -40)}, 640},
                         {{4, 2, 1}, {QPoint(0, 0), QPoint(500, 0), QPoint(500, 300)}, 1100}}});
    sources.append({"Noto Sans Tamil", vdtest::readFile(installedFontFile(QStringLiteral("Noto Sans Tamil"))),
                    {0, 10, 20, 30},
                    {{{10, 20, 30}, {QPoint(0, 0), QPoint(901, 0), QPoint(1759, 0)}, 2300},
                     {{30, 10}, {QPoint(0, 0), QPoint(-200, 650)}, 900}}});
    for (const Source &s : sources) {
        SCOPED_TRACE(s.name);
        // A font that is not installed fails the test here and does not skip it.
        ASSERT_FALSE(s.bytes.isEmpty());
        auto p = pack(s.bytes, s.used);
        // Added glyphs are numbered from the old count on, so this is also the first number the
        // script looks at: 10 for the hand-built fonts, whose new glyphs are 10 and 11.
        const int glyphs = p->font->GlyphCount();
        const QByteArray out = AddCompositeGlyphs(p->subset, s.composites);
        vdtest::TempDir dir;
        const QString path = dir.file(QStringLiteral("added.ttf"));
        ASSERT_TRUE(vdtest::writeFile(path, out));
        QString error;
        const QJsonObject r = runFontTools(QString::fromUtf8(kOracle), {path, QString::number(glyphs)}, &error);
        ASSERT_FALSE(r.isEmpty()) << error.toStdString();
        EXPECT_EQ(qint64(r.value("fileSum").toDouble()), qint64(0xB1B0AFBA));
        EXPECT_EQ(r.value("glyphs").toInt(), glyphs + 2);
        // Every glyph must have a full entry in hmtx, the new ones included, or they would share
        // the last advance.
        EXPECT_EQ(r.value("metrics").toInt(), glyphs + 2);
        // The last location must be exactly the length of glyf, with nothing left over behind the
        // final outline.
        EXPECT_EQ(r.value("locaEnd").toInt(), r.value("glyfLength").toInt());
        const QJsonArray added = r.value("added").toArray();
        ASSERT_EQ(added.size(), 2);
        // Each source above has to list exactly two composites, as this loop and the counts before
        // it take for granted.
        for (int i = 0; i < 2; ++i) {
            const TrueTypeComposite &c = s.composites[i];
            QJsonArray parts;
            // Offsets go with components by position, so both lists must be equally long.
            for (qsizetype k = 0; k < c.components.size(); ++k)
                parts.append(QJsonArray{c.components[k], c.offsets[k].x(), c.offsets[k].y()});
            EXPECT_EQ(added[i].toObject().value("parts").toArray(), parts) << i;
            EXPECT_EQ(added[i].toObject().value("advance").toInt(), c.advance) << i;
            EXPECT_TRUE(r.value("moved").toArray()[i].toBool()) << i;
        }
    }
}
