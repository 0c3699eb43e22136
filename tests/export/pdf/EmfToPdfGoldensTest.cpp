// What the PDF translator writes for pens, painting operators, raster
// operations, pattern brushes, clipping, comments and text records, over
// hand-built metafiles whose frame maps one logical unit to one point.
#include "EmfRecordBuilder.h"
#include "EmfTranslate.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using emftest::dibRecord;
using emftest::EmfBuilder;
using emftest::translateWith;

namespace {

// Lines of the content, CR LF or LF.
QStringList contentLines(const QString &content)
{
    QString c = content;
    c.remove(u'\r');
    return c.split(u'\n', Qt::SkipEmptyParts);
}

// Expected appear in this order (not necessarily adjacent).
::testing::AssertionResult inOrder(const QString &content, const QStringList &expected)
{
    const QStringList lines = contentLines(content);
    qsizetype at = 0;
    for (const QString &e : expected) {
        const qsizetype i = lines.indexOf(e, at);
        if (i < 0)
            return ::testing::AssertionFailure() << "missing \"" << e.toStdString() << "\" in\n"
                                                 << content.toStdString();
        at = i + 1;
    }
    return ::testing::AssertionSuccess();
}

// EMR_EXTCREATEFONTINDIRECTW (index 3) and its selection.
EmfBuilder &font(EmfBuilder &b, int height, int escapement, const char *face, bool underline = false, int charset = 0,
                 bool strikeOut = false)
{
    QByteArray r = EmfBuilder::word(82) + EmfBuilder::word(332) + EmfBuilder::word(3)
                   + EmfBuilder::word(uint32_t(height)) + EmfBuilder::word(0) + EmfBuilder::word(uint32_t(escapement))
                   + EmfBuilder::word(0) + EmfBuilder::word(400);
    r += char(0), r += char(underline ? 1 : 0), r += char(strikeOut ? 1 : 0), r += char(charset);
    r += QByteArray(4, '\0');
    QByteArray name(64, '\0');
    for (int i = 0; face[i]; ++i)
        name[2 * i] = face[i];
    r += name;
    r.resize(332, '\0');
    return b.raw(r).add(37, {3});
}

// EMR_EXTTEXTOUTW at (X, Y) with one advance per character.
EmfBuilder &text(EmfBuilder &b, int x, int y, const QString &s, int advance, uint32_t mode = 1, uint32_t options = 0,
                 const QRect &rcl = QRect())
{
    const uint32_t offDx = 76 + uint32_t((s.size() * 2 + 3) / 4 * 4);
    QByteArray r = EmfBuilder::word(84) + EmfBuilder::word(0) + EmfBuilder::word(uint32_t(x))
                   + EmfBuilder::word(uint32_t(y - 10)) + EmfBuilder::word(uint32_t(x + 40))
                   + EmfBuilder::word(uint32_t(y + 2)) + EmfBuilder::word(mode) + QByteArray(8, '\0')
                   + EmfBuilder::word(uint32_t(x)) + EmfBuilder::word(uint32_t(y)) + EmfBuilder::word(uint32_t(s.size()))
                   + EmfBuilder::word(76) + EmfBuilder::word(options) + EmfBuilder::word(uint32_t(rcl.left()))
                   + EmfBuilder::word(uint32_t(rcl.top())) + EmfBuilder::word(uint32_t(rcl.left() + rcl.width()))
                   + EmfBuilder::word(uint32_t(rcl.top() + rcl.height())) + EmfBuilder::word(offDx);
    for (QChar c : s)
        r += char(c.unicode() & 0xFF), r += char(c.unicode() >> 8);
    r.resize(offDx, '\0');
    for (qsizetype i = 0; i < s.size(); ++i)
        r += EmfBuilder::word(uint32_t(advance));
    qToLittleEndian<quint32>(quint32(r.size()), r.data() + 4);
    return b.raw(r);
}

} // namespace

TEST(EmfToPdfGoldens, DashPatternsFollowThePenWidth)
{
    // Width 2: a = 12, b = 4.
    struct Case {
        uint32_t style;
        const char *dash;
    } cases[] = {{0, "[] 0 d"},           {1, "[12] 0 d"},          {2, "[4 12] 0 d"},
                 {3, "[12 12 4 12] 0 d"}, {4, "[12 12 4 12 4 12] 0 d"}, {6, "[] 0 d"},
                 {7, "[12 4] 0 d"},       {8, "[4 4] 0 d"}};
    for (const Case &c : cases) {
        EmfBuilder b;
        b.add(38, {2, c.style, 2, 2, 0}).add(37, {2}).add(37, {0x80000005}).add(43, {0, 0, 10, 10}).eof();
        EXPECT_TRUE(inOrder(translateWith(b.bytes())->content, {c.dash, "0 0 0 RG", "2 w", "S"})) << c.style;
    }
}

TEST(EmfToPdfGoldens, PaintingOperatorsByPenBrushAndClose)
{
    struct Case {
        const char *name;
        bool pen, brush, pie, raster, winding;
        const char *op;
    } cases[] = {
        {"stroke and fill", true, true, false, false, false, "B*"},
        {"stroke and fill, winding", true, true, false, false, true, "B"},
        {"fill only", false, true, false, false, false, "f*"},
        {"stroke only", true, false, false, false, false, "S"},
        {"neither", false, false, false, false, false, "n"},
        {"closed stroke and fill", true, true, true, false, false, "b*"},
        {"closed stroke", true, false, true, false, false, "s"},
        {"closed fill", false, true, true, false, false, "f*"},
        {"null pen and brush pie", false, false, true, false, false, "n"},
        {"raster: stroke and fill", true, true, false, true, false, "S%--B"},
        {"raster: fill", false, true, false, true, false, "n%--f"},
        {"raster: closed stroke and fill", true, true, true, true, false, "s%--b"},
        {"raster: stroke", true, false, false, true, false, "S"},
    };
    for (const Case &c : cases) {
        EmfBuilder b;
        b.add(38, {2, 0, 1, 1, 0}).add(39, {1, 0, 0xFF, 0});
        b.add(37, {c.pen ? 2 : 0x80000008}).add(37, {c.brush ? 1 : 0x80000005});
        if (c.winding)
            b.add(19, {2});
        if (c.pie)
            b.add(47, {0, 0, 20, 20, 20, 10, 10, 0});
        else
            b.add(43, {0, 0, 20, 20});
        b.eof();
        const auto t = translateWith(b.bytes(), [&](TEMFtoPDFExport &x) { x.RasterFill = c.raster; });
        const QStringList lines = contentLines(t->content);
        ASSERT_GE(lines.size(), 3) << c.name;
        // The painting operator closes the shape's frame: "<op>", "Q", then the play hooks' "Q".
        EXPECT_EQ(lines[lines.size() - 3], QString::fromLatin1(c.op)) << c.name << "\n" << t->content.toStdString();
    }
}

TEST(EmfToPdfGoldens, RasterOperationsOfBitmaps)
{
    struct Case {
        uint32_t rop;
        int images;
        const char *line; // written besides (empty: nothing)
    } cases[] = {
        {0xCC0020, 1, ""},  // SRCCOPY
        {0x8800C6, 1, ""},  // SRCAND
        {0x660046, 1, ""},  // SRCINVERT
        {0x5A0049, 0, ""},  // PATINVERT: nothing
        {0xAA0029, 0, ""},  // no operation
        {0xF00021, 0, "f*"}, // PATCOPY: the brush fills the rectangle
        {0x330008, 1, "%-- Unsupported dwRop: 3342344"},
    };
    for (const Case &c : cases) {
        EmfBuilder b;
        b.add(39, {1, 0, 0xFF, 0}).add(37, {1}).raw(dibRecord(c.rop)).eof();
        const auto t = translateWith(b.bytes());
        EXPECT_EQ(int(t->content.count(QStringLiteral(" Do\r\n"))), c.images) << c.rop;
        if (*c.line) {
            EXPECT_TRUE(contentLines(t->content).contains(QString::fromLatin1(c.line)))
                << c.rop << "\n" << t->content.toStdString();
        }
    }
}

TEST(EmfToPdfGoldens, MonochromeBrushesTileOrFillSolid)
{
    // An 8 x 8 monochrome brush with both bit values is a tile enlarged to
    // 32 x 32 (32 / sqrt(64) = 4 times), patterned at its own size.
    auto mono = [](EmfBuilder &b, std::initializer_list<uint8_t> rows) {
        std::vector<int64_t> w = {1, 0, 32, 48, 80, 32, 40, 8, 8, 1 | (1 << 16), 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF};
        for (uint8_t r : rows)
            w.push_back(r);
        QByteArray bytes = EmfBuilder::word(93) + EmfBuilder::word(uint32_t(8 + 4 * w.size()));
        for (int64_t v : w)
            bytes += EmfBuilder::word(uint32_t(v));
        b.raw(bytes).add(37, {1});
    };
    {
        EmfBuilder b;
        b.add(24, {0x0000FF}).add(25, {0x00FF00}).add(37, {0x80000008});
        mono(b, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
        b.add(43, {0, 0, 50, 50}).eof();
        const auto t = translateWith(b.bytes());
        EXPECT_TRUE(inOrder(t->content, {"/Pattern cs", "/P0 scn", "0 50 50 50 re", "f*"})) << t->content.toStdString();
        EXPECT_TRUE(t->pdf.contains("/Width 32\r\n/Height 32")) << t->pdf.left(400).toStdString();
        EXPECT_TRUE(t->pdf.contains("/Matrix [8 0 0 8 0 0]"));
        EXPECT_TRUE(t->pdf.contains("/Resources << /XObject << /Im0 "));
        EXPECT_TRUE(t->pdf.contains("/Length 13\r\n>>\r\nstream\r\nq /Im0 Do Q\r\n")) << t->pdf.toStdString();
        EXPECT_EQ(t->patterns.Count(), 1);
    }
    struct Solid {
        std::initializer_list<uint8_t> rows;
        const char *fill;
    } solids[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, "1 0 0 rg"},                          // all 0: text colour (red)
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "0 1 0 rg"}, // all 1: background (green)
    };
    for (const Solid &s : solids) {
        EmfBuilder b;
        b.add(24, {0x0000FF}).add(25, {0x00FF00}).add(37, {0x80000008});
        mono(b, s.rows);
        b.add(43, {0, 0, 50, 50}).eof();
        const auto t = translateWith(b.bytes());
        EXPECT_TRUE(inOrder(t->content, {s.fill, "f*"})) << t->content.toStdString();
        EXPECT_FALSE(t->content.contains(QStringLiteral("/Pattern")));
    }
}

TEST(EmfToPdfGoldens, HatchedAndPatternBrushesFillWithTheirAverage)
{
    // A hatch in red: the mean of its colour and the brush colour is red.
    EmfBuilder b;
    b.add(37, {0x80000008}).add(39, {1, 2, 0x0000FF, 0}).add(37, {1}).add(43, {0, 0, 10, 10}).eof();
    const auto t = translateWith(b.bytes());
    EXPECT_TRUE(inOrder(t->content, {"%-- lb.lbStyle: BS_HATCHED, lb.lbHatch: 0", "1 0 0 rg", "f*"}))
        << t->content.toStdString();

    // A DIB pattern brush with a quarter of its bits set: 0x404040 on black text, white background.
    std::vector<int64_t> w = {1, 0, 32, 48, 80, 32, 40, 8, 8, 1 | (1 << 16), 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF,
                              0xFF, 0, 0, 0xFF, 0, 0, 0, 0};
    QByteArray bytes = EmfBuilder::word(94) + EmfBuilder::word(uint32_t(8 + 4 * w.size()));
    for (int64_t v : w)
        bytes += EmfBuilder::word(uint32_t(v));
    EmfBuilder p;
    p.add(37, {0x80000008}).raw(bytes).add(37, {1}).add(43, {0, 0, 10, 10}).eof();
    const auto u = translateWith(p.bytes());
    EXPECT_TRUE(inOrder(u->content, {"0.251 0.251 0.251 rg", "f*"})) << u->content.toStdString();
}

TEST(EmfToPdfGoldens, RegionCopyGoesBackToTheObjectsClip)
{
    // A clip inside a saved level, then RGN_COPY: every level is closed, the
    // object's rectangle clips again and the levels open anew.
    EmfBuilder b;
    b.add(33, {}).add(30, {0, 0, 10, 10});
    b.add(75, {48, 5, 32, 1, 1, 16, 20, 20, 40, 40, 20, 20, 40, 40});
    b.add(34, {-1}).eof();
    const auto t = translateWith(b.bytes());
    EXPECT_TRUE(inOrder(t->content, {"q", "0 0 100 100 re", "W*", "n", "q", "0 90 10 10 re", "W*", "n", "Q", "Q", "q",
                                     "0 0 100 100 re", "W*", "n", "q", "20 60 20 20 re", "W*", "n", "Q", "Q"}))
        << t->content.toStdString();
    EXPECT_EQ(t->balance, 0);
    const QStringList lines = contentLines(t->content);
    EXPECT_EQ(lines.count(QStringLiteral("q")), lines.count(QStringLiteral("Q")));
}

TEST(EmfToPdfGoldens, CommentsDescribeRecordsOnOneLineEach)
{
    EmfBuilder b;
    b.add(25, {255}).add(123, {0x0A0D0A0D}).add(68, {}).add(43, {0, 0, 5, 5}).eof();
    const auto t = translateWith(b.bytes(), [](TEMFtoPDFExport &x) { x.ShowComments = true; });
    const QStringList lines = contentLines(t->content);
    EXPECT_TRUE(lines.contains(QStringLiteral("%--EMR_SetBkColor    crColor: 255")));
    EXPECT_TRUE(inOrder(t->content, {"% Realization: ?", "%--EMR_AbortPath"}));
    // The unknown record's own CR LF and its bytes stay on the comment's line.
    for (const QString &l : lines)
        if (l.startsWith(QStringLiteral("%--#"))) {
            EXPECT_TRUE(l.contains(QStringLiteral("Type:123 Size:12 Data:7B0000000C0000000D0A0D0A")))
                << l.toStdString();
        }
    // Every line is an operator or a comment: no description spills over.
    for (const QString &l : lines)
        EXPECT_FALSE(l.startsWith(QStringLiteral("Type:"))) << l.toStdString();
    // Records outside the realized list are marked.
    EmfBuilder u;
    u.add(15, {1, 1, 0}).eof();
    EXPECT_TRUE(inOrder(translateWith(u.bytes(), [](TEMFtoPDFExport &x) { x.ShowComments = true; })->content,
                        {"% Realization: 0", "%--EMR_SetPixelV    ptlPixel: 1, 1    crColor: 0"}));
}

TEST(EmfToPdfGoldens, TextPlacementSizeAndRotation)
{
    struct Case {
        const char *name;
        uint32_t align;
        int escapement;
        uint32_t mode;
        int x;
        QStringList expected;
    } cases[] = {
        {"baseline left", 24, 0, 1, 10, {"q", "BT", "/F0 19.900 Tf", "[] 0 d", "0 0 0 rg", "10 50 Td", "ET", "Q"}},
        {"top left", 0, 0, 1, 10, {"BT", "10 31.6 Td"}},
        {"bottom left", 8, 0, 1, 10, {"BT", "10 54.6 Td"}},
        {"baseline right moves left by the advance", 26, 0, 1, 30, {"BT", "18 50 Td"}},
        {"baseline centre", 30, 0, 1, 30, {"BT", "24 50 Td"}},
        {"advanced mode size", 24, 0, 2, 10, {"BT", "/F0 19.929 Tf", "10 50 Td"}},
        {"quarter turn", 24, 900, 1, 10, {"q", "0 1 -1 0 0 0 cm", "BT", "50 -10 Td", "ET"}},
    };
    for (const Case &c : cases) {
        EmfBuilder b;
        b.add(18, {1}).add(22, {c.align});
        font(b, -20, c.escapement, "Courier New");
        text(b, c.x, 50, QStringLiteral("AB"), 6, c.mode).eof();
        const auto t = translateWith(b.bytes());
        EXPECT_TRUE(inOrder(t->content, c.expected)) << c.name;
        EXPECT_TRUE(t->content.contains(QRegularExpression(QStringLiteral("\\[<[0-9A-F]{4}(>-?\\d+<)?[0-9A-F]{4}>\\] TJ"))))
            << c.name << "\n" << t->content.toStdString();
        EXPECT_EQ(t->balance, 0) << c.name;
        EXPECT_EQ(t->documentFonts.Count(), 1) << c.name;
    }
    // An empty text writes its frame only.
    EmfBuilder e;
    e.add(18, {1});
    font(e, -20, 0, "Courier New");
    text(e, 10, 50, QString(), 6).eof();
    const QStringList lines = contentLines(translateWith(e.bytes())->content);
    EXPECT_EQ(lines.mid(4), (QStringList{"q", "Q", "Q"})) << lines.join(u'|').toStdString();
    // Underlined text adds its line below the baseline.
    EmfBuilder u;
    u.add(18, {1}).add(22, {24});
    font(u, -20, 0, "Courier New", true);
    text(u, 10, 50, QStringLiteral("AB"), 6).eof();
    EXPECT_TRUE(inOrder(translateWith(u.bytes())->content,
                        {"ET", "[] 0 d", "0 0 0 RG", "10 47.6 m", "22 47.6 l", "1.60 w", "S"}));
}

TEST(EmfToPdfGoldens, RightToLeftReadingAndGlyphIndexes)
{
    // Alef, bet, gimel: glyphs of rising index in the face.
    const QString hebrew = QString(QChar(0x05D0)) + QChar(0x05D1) + QChar(0x05D2);
    // The operator of the first show and the glyphs of all shows, in the
    // order they are drawn.
    auto shown = [](const QString &content) {
        static const QRegularExpression show(QStringLiteral("^\\[?<(.*)>\\]? (Tj|TJ)$"),
                                             QRegularExpression::MultilineOption);
        QString op, glyphs;
        for (auto it = show.globalMatch(QString(content).remove(u'\r')); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (op.isEmpty())
                op = m.captured(2);
            glyphs += QString(m.captured(1)).remove(QRegularExpression(QStringLiteral(">-?\\d+<")));
        }
        return op.isEmpty() ? QString() : op + u' ' + glyphs;
    };
    auto play = [](int charset, uint32_t options, const QString &s) {
        EmfBuilder b;
        b.add(18, {1}).add(22, {24});
        font(b, -20, 0, "DejaVu Sans", false, charset);
        text(b, 10, 50, s, 6, 1, options).eof();
        return translateWith(b.bytes())->content;
    };
    const QString western = shown(play(0, 0x80, hebrew));
    const QString hebrewRtl = shown(play(177, 0x80, hebrew));
    ASSERT_TRUE(western.startsWith(QStringLiteral("Tj "))) << western.toStdString();
    ASSERT_TRUE(hebrewRtl.startsWith(QStringLiteral("Tj "))) << hebrewRtl.toStdString();
    // The Hebrew record's characters are reversed before shaping: the glyphs,
    // drawn in reading order, come out the other way round.
    QStringList glyphs;
    for (qsizetype i = 3; i + 4 <= western.size(); i += 4)
        glyphs.prepend(western.mid(i, 4));
    EXPECT_EQ(hebrewRtl, QStringLiteral("Tj ") + glyphs.join(QString())) << western.toStdString();
    // Right-to-left letters are drawn in reading order, one at a time, in a
    // left-to-right record too: alef first, rightmost.
    const QString ltrRecord = play(0, 0, hebrew);
    EXPECT_EQ(shown(ltrRecord), western) << ltrRecord.toStdString();
    EXPECT_EQ(ltrRecord.count(QStringLiteral(" Td")), 1 + 3) << ltrRecord.toStdString();
    // Left to right, the advances are kept in a TJ array.
    EXPECT_TRUE(shown(play(0, 0, QStringLiteral("AB"))).startsWith(QStringLiteral("TJ ")));
    // Glyph indexes reach the font unchanged: 36 and 37 stay 0024 and 0025.
    EXPECT_EQ(shown(play(0, 0x10, QString(QChar(36)) + QChar(37))), QStringLiteral("TJ 00240025"));
}

TEST(EmfToPdfGoldens, TextBackgroundClipAndStrikeOut)
{
    EmfBuilder b;
    b.add(18, {1}).add(22, {24}).add(25, {0x00FF00});
    font(b, -20, 0, "Courier New", false, 0, true);
    text(b, 10, 50, QStringLiteral("AB"), 6, 1, 2 | 4, QRect(10, 40, 40, 15)).eof();
    const auto t = translateWith(b.bytes());
    // The opaque box in the background colour, then the clip, then the text and its strike-out line.
    EXPECT_TRUE(inOrder(t->content, {"q", "0 1 0 rg", "10 45 40 15 re", "f*", "10 45 40 15 re", "W*", "n", "BT",
                                     "10 50 Td", "ET", "[] 0 d", "0 0 0 RG", "10 55.6 m", "22 55.6 l", "1.13 w", "S", "Q"}));
    EXPECT_EQ(t->balance, 0);
    // A negative escapement turns the other way.
    EmfBuilder u;
    u.add(18, {1}).add(22, {24});
    font(u, -20, -900, "Courier New");
    text(u, 10, 50, QStringLiteral("AB"), 6).eof();
    const QString turned = translateWith(u.bytes())->content;
    EXPECT_TRUE(inOrder(turned, {"q", "0 -1 1 0 0 0 cm", "BT"})) << turned.toStdString();
}
