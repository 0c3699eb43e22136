#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "platform/InkPlane.h"
#include "platform/QPainterCanvas.h"
#include "platform/TextShaping.h"
#include "common/TextInk.h"
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kHebrew = QStringLiteral(u"שלום עולם");
const QString kArabic = QStringLiteral(u"مرحبا بالعالم");

TEST(TextShapingTest, WhatNeedsShaping)
{
    EXPECT_FALSE(NeedsShaping(QStringLiteral("plain text, é ü")));
    EXPECT_TRUE(NeedsShaping(kHebrew));
    EXPECT_TRUE(NeedsShaping(kArabic));
    EXPECT_TRUE(NeedsShaping(QStringLiteral(u"नमस्ते")));
    // A combining mark is placed on its letter by the face's tables.
    EXPECT_TRUE(NeedsShaping(QStringLiteral(u"Z\u0303")));
}

// Every question whether a character is a mark gets the same answer:
// what shaping, character spacing and font fallback take for a mark.
TEST(TextShapingTest, MarksAreTheSameCharactersEverywhere)
{
    int marks = 0, spacing = 0;
    for (char32_t c = 0; c < 0x20000 || (c >= 0xE0000 && c < 0xE1000); c = c + 1 == 0x20000 ? 0xE0000 : c + 1) {
        if (QChar::isSurrogate(c))
            continue;
        const QString after = QStringLiteral("a") + QString::fromUcs4(&c, 1);
        const bool joiner = c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF);
        // A spacing mark goes with its letter too, though it takes room.
        ASSERT_EQ(ContinuesCluster(after, 1), IsMark(c, true) || joiner) << std::hex << uint(c);
        if (!IsMark(c, true))
            continue;
        ++(IsMark(c) ? marks : spacing);
        // A mark over, under or around its letter is placed by the face's
        // tables, goes to the face of its letter, and needs a glyph there
        // unless it draws nothing.
        ASSERT_EQ(IsFontNeutral(c), IsMark(c)) << std::hex << uint(c);
        ASSERT_TRUE(!IsMark(c) || NeedsShaping(after)) << std::hex << uint(c);
        ASSERT_TRUE(!IsCombiningMark(c) || IsMark(c)) << std::hex << uint(c);
    }
    EXPECT_GT(marks, 1000);
    EXPECT_GT(spacing, 300);
    EXPECT_TRUE(IsCombiningMark(U'\u0301'));
    EXPECT_FALSE(IsCombiningMark(U'\uFE0F'));
    EXPECT_FALSE(IsCombiningMark(U'\u093E'));
}

// A line reads right to left where it is asked to or its first strong
// character does, and is measured as the canvas lays it out. A reverse
// solidus operator between an Arabic letter and a Latin one goes with the
// Arabic run only in a line read right to left: there it is drawn mirrored,
// as the wider division slash, and the line's width measured must be the
// width drawn.
TEST(TextShapingTest, ALineReadsRightToLeftWhereAskedOrItsFirstStrongCharacterDoes)
{
    EXPECT_TRUE(IsRightToLeftText(QStringLiteral(u"123 שלום abc")));
    EXPECT_FALSE(IsRightToLeftText(QStringLiteral(u"abc שלום")));
    EXPECT_TRUE(IsRightToLeftText(QStringLiteral(u"abc שלום"), true));
    EXPECT_FALSE(IsRightToLeftText(QStringLiteral("123 ...")));

    QImage img(1, 1, QImage::Format_RGB32);
    QPainterCanvas c(img, 96);
    c.font().name = QStringLiteral("DejaVu Sans");
    c.font().height = -100;
    const QString text = QStringLiteral(u"x\u0628\u29F5y");
    QList<double> widths;
    for (const unsigned align : {TA_LEFT, TA_LEFT | TA_RTLREADING}) {
        c.SetTextAlign(align);
        EXPECT_EQ(c.ReadsRightToLeft(text), (align & TA_RTLREADING) != 0);
        EXPECT_TRUE(c.ReadsRightToLeft(text, ETO_RTLREADING));
        const TextPlacement placed = c.PlaceText(0, 0, text, {});
        EXPECT_EQ(c.TextWidth(text), int(placed.width)) << "alignment " << align;
        widths << placed.width;
    }
    EXPECT_GT(widths[1], widths[0]);
}

// Lines of letters inside and outside the basic plane: each character is
// read whole, so a letter, a mark or a neutral written as a surrogate pair
// counts for what it is.
struct DirectionCase {
    const char *name;
    QString text;
    std::optional<bool> firstStrong; // true right to left
    bool needsShaping;
};

void PrintTo(const DirectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class LineDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(LineDirection, FirstStrongCharacterAndShaping)
{
    const DirectionCase &c = GetParam();
    EXPECT_EQ(FirstStrongDirection(c.text), c.firstStrong);
    EXPECT_EQ(IsRightToLeftText(c.text), c.firstStrong.value_or(false));
    EXPECT_TRUE(IsRightToLeftText(c.text, true));
    EXPECT_EQ(NeedsShaping(c.text), c.needsShaping);
}

QString withLoneSurrogate(const QString &before, char16_t unit, const QString &after)
{
    return before + QChar(unit) + after;
}

INSTANTIATE_TEST_SUITE_P(
    Planes, LineDirection,
    ::testing::Values(
        DirectionCase{"Hebrew", kHebrew, true, true},
        DirectionCase{"NumbersThenHebrew", QStringLiteral(u"123 שלום abc"), true, true},
        DirectionCase{"LatinThenHebrew", QStringLiteral(u"abc שלום"), false, true},
        DirectionCase{"NoStrongCharacter", QStringLiteral("123 ..."), std::nullopt, false},
        DirectionCase{"Adlam", QStringLiteral(u"𞤀𞤣𞤤 𞤢𞤥"), true, true},
        DirectionCase{"AdlamThenLatin", QStringLiteral(u"𞤀𞤣 abc"), true, true},
        DirectionCase{"AdlamDigits", QStringLiteral(u"𞥑𞥒 abc"), true, true},
        DirectionCase{"LatinThenAdlam", QStringLiteral(u"abc 𞤀𞤣"), false, true},
        DirectionCase{"HanifiRohingya", QStringLiteral(u"𐴀𐴁𐴂 42"), true, true},
        DirectionCase{"HanifiRohingyaMarkAndDigits",
                      QStringLiteral(u"𐴀𐴤𐴁 𐴱𐴲"), true, true},
        // Gothic letters read left to right and need no shaping.
        DirectionCase{"Gothic", QStringLiteral(u"𐌰𐌱 של"), false, true},
        DirectionCase{"GothicAlone", QStringLiteral(u"𐌰𐌱𐌲"), false, false},
        // Neutrals and weak characters outside the basic plane decide
        // nothing: the letter after them does.
        DirectionCase{"EmojiThenHebrew", QStringLiteral(u"😀 שלום"), true, true},
        DirectionCase{"MathDigitsThenArabic", QStringLiteral(u"𝟏𝟐 مرحبا"), true, true},
        DirectionCase{"EmojiAlone", QStringLiteral(u"😀👍"), std::nullopt, false},
        // Letters inside an isolate decide nothing outside it, nested or
        // left open.
        DirectionCase{"LatinIsolateThenHebrew", QStringLiteral(u"\u2067abc\u2069 שלום"), true, true},
        DirectionCase{"HebrewIsolateThenLatin", QStringLiteral(u"\u2068שלום\u2069 abc"), false, true},
        DirectionCase{"NestedIsolatesThenHebrew", QStringLiteral(u"\u2066a\u2067b\u2069c\u2069 שלום"), true, true},
        DirectionCase{"IsolateLeftOpen", QStringLiteral(u"\u2066abc שלום"), std::nullopt, true},
        DirectionCase{"IsolateEndAlone", QStringLiteral(u"\u2069abc שלום"), false, true},
        // Marks outside the basic plane on a Latin letter, a selector of
        // the supplement on an ideograph.
        DirectionCase{"LatinWithPhaistosMark", QStringLiteral(u"a𐇽"), false, true},
        DirectionCase{"LatinWithMusicalMark", QStringLiteral(u"x𝅧y"), false, true},
        DirectionCase{"IdeographWithSelector", QStringLiteral(u"葛󠄀"), false, true},
        // Units of half a pair read as what they are, and end nothing early.
        DirectionCase{"LoneHighSurrogate", withLoneSurrogate(QString(), 0xD83A, QStringLiteral(u"שלום")), true, true},
        DirectionCase{"LoneLowSurrogate", withLoneSurrogate(QStringLiteral("ab"), 0xDD00, QString()), false, false},
        DirectionCase{"HighSurrogateAtEnd", withLoneSurrogate(QStringLiteral(u"... "), 0xD83A, QString()),
                      std::nullopt, false}),
    [](const ::testing::TestParamInfo<DirectionCase> &info) { return std::string(info.param.name); });

// The first strong character as Qt's own text finds it, over every
// character of the first two planes: before a Hebrew letter, a strong one
// decides, any other leaves it to the Hebrew; an isolate opened and not
// closed hides the Hebrew.
TEST(TextShapingTest, FirstStrongDirectionAgreesWithQt)
{
    for (char32_t c = 0x20; c < 0x20000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString text = QString::fromUcs4(&c, 1) + u'א';
        ASSERT_EQ(FirstStrongDirection(text).value_or(false), text.isRightToLeft()) << std::hex << uint(c);
    }
}

// Levels as the bidirectional algorithm resolves them and the runs in the
// order they are drawn: numbers after Arabic letters are Arabic numbers, a
// blank between two numbers of a right-to-left line reads right to left,
// European numbers after Hebrew rise above it in a left-to-right line.
TEST(TextShapingTest, DirectionalRunsFollowTheBidirectionalAlgorithm)
{
    struct Case {
        QString text;
        bool rtl;
        QString levels; // one digit per UTF-16 unit
        QList<int> visual;
    } cases[] = {
        {QStringLiteral(u"مرحبا"), false, QStringLiteral("11111"), {0}},
        {QStringLiteral(u"مرحبا ١٢٣ 456"), true, QStringLiteral("1111112221222"), {3, 2, 1, 0}},
        {QStringLiteral(u"abc שלום 42 end"), false, QStringLiteral("000011111220000"), {0, 2, 1, 3}},
        {QStringLiteral(u"Price مرحبا 42 שלום end"), true, QStringLiteral("22222111111122111111222"), {4, 3, 2, 1, 0}},
        {QStringLiteral(u"مرحبا 4.5 abc"), false, QStringLiteral("1111112220000"), {1, 0, 2}},
        // Blanks that end a line stand at the paragraph's level.
        {QStringLiteral(u"abc שלום "), false, QStringLiteral("000011110"), {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString levels;
        const QList<DirectionalRun> runs = DirectionalRuns(c.text, c.rtl);
        for (const DirectionalRun &r : runs)
            levels += QString(r.length, QChar(u'0' + r.level));
        EXPECT_EQ(levels.toStdString(), c.levels.toStdString());
        EXPECT_EQ(VisualRunOrder(runs), c.visual);
    }
}

// A mark given with its letter stands on it where shaping puts it, whatever
// room the letter is given: the room beyond the letter's own advance
// (character spacing) follows the whole cluster.
TEST(TextShapingTest, AMarkStandsOnItsLetterWhateverRoomTheLetterIsGiven)
{
    QImage img(10, 10, QImage::Format_RGB32);
    QPainterCanvas c(img);
    c.font().name = QStringLiteral("DejaVu Sans");
    c.font().height = -40;
    // No character has x with an acute: a letter and its mark.
    const QString text = QStringLiteral(u"x\u0301x");
    const QList<int> own = c.CharAdvances(text);
    ASSERT_EQ(own.size(), 3);
    const int tight[] = {own[0], own[1], own[2]};
    const int loose[] = {own[0] + 12, own[1], own[2]};
    const TextPlacement a = c.PlaceText(0, 0, text, tight), b = c.PlaceText(0, 0, text, loose);
    ASSERT_EQ(a.offsets.size(), 3);
    ASSERT_EQ(b.offsets.size(), 3);
    EXPECT_NEAR(b.offsets[1] - b.offsets[0], a.offsets[1] - a.offsets[0], 0.01);
    EXPECT_NEAR(b.offsets[2], a.offsets[2] + 12, 0.01);
    // On the letter, not after it.
    EXPECT_LT(a.offsets[1], a.offsets[0] + own[0]);
}

TEST(TextShapingTest, ClusterAdvanceSitsOnItsFirstUnit)
{
    ShapingFaces faces;
    // Lam and alef join into one ligature glyph: one cluster of two units.
    const QString lamAlef = QStringLiteral(u"\u0644\u0627");
    const ShapedText s = ShapeText(faces, QStringLiteral("DejaVu Sans"), 400, false, 100, lamAlef, true);
    ASSERT_EQ(s.unitAdvances.size(), 2);
    EXPECT_GT(s.unitAdvances[0], 0);
    EXPECT_EQ(s.unitAdvances[1], 0);
    EXPECT_EQ(s.glyphs.size(), 1);
}

TEST(TextShapingTest, RightToLeftRunsAreDrawnRightToLeft)
{
    ShapingFaces faces;
    // The first logical letter of a Hebrew word is its rightmost glyph.
    const ShapedText s = ShapeText(faces, QStringLiteral("DejaVu Sans"), 400, false, 100, QStringLiteral(u"אב"), true);
    ASSERT_EQ(s.glyphs.size(), 2);
    QImage img(1, 1, QImage::Format_RGB32);
    QPainterCanvas c(img, 96);
    c.font().name = QStringLiteral("DejaVu Sans");
    c.font().height = -100;
    const QRawFont raw = c.SelectedRawFont();
    const quint32 alef = raw.glyphIndexesForString(QStringLiteral(u"א")).value(0);
    EXPECT_EQ(s.glyphs[1], alef);
    EXPECT_LT(s.offsets[0], s.offsets[1]);
    // Numbers inside right-to-left text keep their own order.
    const ShapedText n = ShapeText(faces, QStringLiteral("DejaVu Sans"), 400, false, 100, QStringLiteral(u"א 12"), true);
    ASSERT_EQ(n.glyphs.size(), 4);
    EXPECT_EQ(n.glyphs[0], raw.glyphIndexesForString(QStringLiteral("1")).value(0));
    EXPECT_EQ(n.glyphs[3], alef);
}

TEST(TextShapingTest, CallerAdvancesPlaceTheClusters)
{
    ShapingFaces faces;
    const int dx[] = {30, 30};
    const ShapedText s =
        ShapeText(faces, QStringLiteral("DejaVu Sans"), 400, false, 40, QStringLiteral(u"אב"), true, dx);
    EXPECT_DOUBLE_EQ(s.width, 60);
    EXPECT_NEAR(s.offsets[1], 30, 1e-9); // alef takes the right half
}

using vdtest::ink;
using vdtest::inkBox;
using vdtest::strayInk;

class RightToLeftDrawing : public ::testing::TestWithParam<QString> {};

TEST_P(RightToLeftDrawing, MatchesQTextLayout)
{
    const QString text = GetParam();
    const int px = 40;
    QImage ours(500, 80, QImage::Format_RGB32);
    ours.fill(Qt::white);
    {
        QPainterCanvas c(ours);
        c.font().name = QStringLiteral("DejaVu Sans");
        c.font().height = -px;
        c.SetBkMode(BkMode::Transparent);
        c.SetTextAlign(TA_BASELINE);
        c.ExtTextOut(10, 50, ETO_RTLREADING, nullptr, text);
    }
    QImage qt(500, 80, QImage::Format_RGB32);
    qt.fill(Qt::white);
    {
        QPainter p(&qt);
        QTextLayout layout(text, MakeQFont(QStringLiteral("DejaVu Sans"), px, 400, false));
        QTextOption opt;
        opt.setTextDirection(Qt::RightToLeft);
        opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        layout.setTextOption(opt);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(480);
        layout.endLayout();
        layout.draw(&p, QPointF(10 - line.x(), 50 - line.ascent()));
    }
    const QImage a = ink(ours), b = ink(qt);
    const QRect ra = inkBox(a), rb = inkBox(b);
    ASSERT_FALSE(ra.isEmpty());
    EXPECT_NEAR(ra.left(), rb.left(), 3);
    EXPECT_NEAR(ra.right(), rb.right(), 3);
    EXPECT_NEAR(ra.top(), rb.top(), 2);
    EXPECT_NEAR(ra.bottom(), rb.bottom(), 2);
    int inkA = 0;
    const int differ = strayInk(a, b, inkA);
    // Rounded cluster advances drift a pixel or two over a line; a wrong
    // order or glyph differs in most of the ink.
    EXPECT_LT(differ, inkA / 4) << "pixels differing: " << differ << " of " << inkA;
}

// Latin text of a right-to-left line in each face installed both as Type 1
// and as OpenType, drawn as a memo draws it (at its advances): the glyphs
// the line was shaped with, in the OpenType file, are drawn from that file,
// not from the Type 1 face Qt draws the face from, and look as the same text
// drawn left to right. So on a page image and in the bits a label keeps.
TEST(TextShapingTest, LatinOfARightToLeftLineInATwinFaceDrawsItsOwnLetters)
{
    const QString text = QStringLiteral("Invoice total 42");
    auto draw = [&](const QString &family, int weight, bool italic, unsigned options, bool label) {
        QImage image(540, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        InkPlane plane;
        plane.reset(image.width(), image.height());
        {
            QPainterCanvas c(image);
            if (label)
                c.setInkPlane(&plane);
            c.font().name = family;
            c.font().height = -24;
            c.font().weight = weight;
            c.font().italic = italic;
            c.SetBkMode(BkMode::Transparent);
            c.SetTextAlign(TA_BASELINE);
            // On a label, letters set apart go to the bits glyph by glyph
            // (glyphs that meet are drawn into the image).
            QList<int> dx = c.CharAdvances(text);
            if (label)
                for (int &a : dx)
                    a += 12;
            c.ExtTextOut(10, 35, options, nullptr, text, dx);
        }
        plane.moveBitsToImage(image, image.rect());
        return ink(image);
    };
    for (const char *family : {"C059", "Nimbus Mono PS", "Nimbus Roman", "Nimbus Sans", "Nimbus Sans Narrow", "P052",
                               "URW Bookman", "URW Gothic", "Z003"})
        for (int style = 0; style < 4; ++style)
            for (const bool label : {false, true}) {
                const int weight = style & 1 ? 700 : 400;
                const bool italic = style & 2;
                SCOPED_TRACE(std::string(family) + (style & 1 ? " bold" : "") + (italic ? " italic" : "")
                             + (label ? ", label bits" : ", page image"));
                const QImage rtl = draw(QString::fromLatin1(family), weight, italic, ETO_RTLREADING, label);
                const QImage ltr = draw(QString::fromLatin1(family), weight, italic, 0, label);
                const QRect box = inkBox(ltr);
                ASSERT_FALSE(box.isEmpty());
                EXPECT_LE((inkBox(rtl).topLeft() - box.topLeft()).manhattanLength(), 1);
                EXPECT_LE((inkBox(rtl).bottomRight() - box.bottomRight()).manhattanLength(), 1);
                int inked = 0;
                const int stray = strayInk(ltr, rtl, inked);
                // The same outlines in the two files differ in a pixel here
                // and there; another letter in most of its strokes.
                EXPECT_LT(stray, inked / 20) << "pixels astray: " << stray << " of " << inked;
            }
}

// A font file overwritten where it lies (as a copy over it does) or
// replaced by another file under its name: whoever shaped from it before
// (a document being written) keeps shaping from what it read, so its glyphs
// match what it embeds; whoever comes after shapes from what the file holds.
TEST(TextShapingTest, FontFileReplacedUnderItsNameIsReadByTheNextOwner)
{
    const QString first = FontFilePath(QStringLiteral("DejaVu Sans"), 400, false);
    const QString second = FontFilePath(QStringLiteral("C059"), 400, false);
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly)) << qPrintable(first);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << qPrintable(second);
    const QByteArray bytesA = a.readAll(), bytesB = b.readAll();
    ASSERT_NE(FontFileTable(first, "head"), FontFileTable(second, "head"));
    const QString text = QStringLiteral("Ag");
    struct Shaped {
        QList<FontRunGlyph> run;
        int upem = 0;
    };
    auto shape = [&](ShapingFaces &faces, const QString &file) {
        Shaped s;
        s.run = ShapeFontFileRun(faces, file, text, 0, 2, false, &s.upem);
        return s;
    };
    auto same = [](const Shaped &x, const Shaped &y) {
        if (x.upem != y.upem || x.run.size() != y.run.size())
            return false;
        for (qsizetype i = 0; i < x.run.size(); ++i)
            if (x.run[i].glyph != y.run[i].glyph || x.run[i].xAdvance != y.run[i].xAdvance)
                return false;
        return true;
    };
    ShapingFaces reference;
    const Shaped runA = shape(reference, first), runB = shape(reference, second);
    ASSERT_EQ(runA.run.size(), 2);
    ASSERT_EQ(runB.run.size(), 2);
    ASSERT_FALSE(same(runA, runB));

    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "overwritten in place" : "renamed over");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("face.font"));
        auto write = [](const QString &to, const QByteArray &bytes) {
            QFile f(to);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
        };
        ASSERT_TRUE(write(path, bytesA));
        ShapingFaces before;
        EXPECT_TRUE(same(shape(before, path), runA));
        EXPECT_EQ(FontFileTable(path, "head"), FontFileTable(first, "head"));

        if (inPlace) {
            ASSERT_TRUE(write(path, bytesB));
        } else {
            const QString other = dir.filePath(QStringLiteral("other.font"));
            ASSERT_TRUE(write(other, bytesB));
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(other, path));
        }
        if (!inPlace) // the old file stays mapped: its data has not changed
            EXPECT_TRUE(same(shape(before, path), runA));
        ShapingFaces after;
        EXPECT_TRUE(same(shape(after, path), runB));
        EXPECT_EQ(FontFileTable(path, "head"), FontFileTable(second, "head"));
        EXPECT_EQ(SpaceShapesAlone(after, path, 0, false, ShapingScript(after, text)),
                  SpaceShapesAlone(reference, second, 0, false, ShapingScript(reference, text)));
    }
}

// Words, numbers of both kinds, marks, joiners and Latin words in a
// right-to-left paragraph; direction marks, embeddings, isolates and
// zero-width spaces, which the face has glyphs for or not, draw nothing.
INSTANTIATE_TEST_SUITE_P(Scripts, RightToLeftDrawing,
                         ::testing::Values(kHebrew, kArabic, QStringLiteral(u"مرحبا ١٢٣ 456"),
                                           QStringLiteral(u"Price مرحبا 42 שלום end"),
                                           QStringLiteral(u"שָׁלוֹם בָּרָא"), QStringLiteral(u"می‌خواهم کتاب‌ها"),
                                           QStringLiteral(u"a\u200Eb\u200Bc\u2060d\u202Ae\u202Cf\u2066g\u2069h")));

} // namespace
