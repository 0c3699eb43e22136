/*
 * Checks how TvdxDrawText wraps, measures, cuts, aligns and draws text, along with the syllable,
 * pixel-spreading, measuring and recording helpers around it. Most tests replace real fonts by
 * fixed advances, so each expected break and position can be worked out by hand at 6.25 layout
 * pixels to a report pixel. Options, gaps and dimensions are set first, then SetText, after which
 * the lines and sizes are read. Drawing tests attach a TVectorCanvas and inspect the runs it
 * recorded. A few tests use real fonts to compare cached with direct measuring and printer with
 * screen.
 */
#include "platform/QPainterCanvas.h"
#include "report/vdxDrawText.h"
#include "report/vdxTextMeasure.h"
#include "report/vdxVectorCanvas.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 937.5 gives 938.
// Expected positions depend on this.
int Round(double v) { return int(std::nearbyint(v)); }

// Layout with fixed advances: a 10 pt font is 83 layout pixels high and every
// character advances 60 layout pixels; a box of 100 report pixels is 625
// layout pixels wide.
class FixedLayout : public ::testing::Test {
protected:
    static constexpr int kEm = 83;
    // Members are destroyed in reverse order, so the lock goes before dt, and dt before the
    // measurer whose address SetUp hands to it. Keep this order.
    TvdxFixedAdvanceMeasure measure{60, kEm};
    TvdxDrawText dt;
    TvdxDrawTextLocker lock{dt};

    void SetUp() override
    {
        dt.SetMeasure(&measure);
        dt.SetFont(QStringLiteral("Arial"), 10, 0, clBlack);
    }

    // Sets everything except the font, so a second call in the same test starts from known options
    // while a font set in between stays in force. Each newline in the text starts a new paragraph.
    void layout(const QString &text, int width, bool wordBreak = false, bool tags = false, int height = 1000,
                double lineSpacing = 0)
    {
        // Judging by the tests, the first flag turns on wrapping, the second tags, the fourth
        // syllable breaks and the sixth the recording of runs; the last argument is the rotation
        // in degrees.
        dt.SetOptions(true, tags, false, wordBreak, false, true, 0);
        dt.SetGaps(0, 0, lineSpacing);
        // The first rectangle is in report pixels and decides the wrapping; the second is the
        // target on the device. At scale 1 they are equal.
        dt.SetDimensions(1, 1, 1, TRect(0, 0, width, height), TRect(0, 0, width, height));
        dt.SetText(text.split(u'\n'));
    }
};

TEST_F(FixedLayout, BreaksAtTheLastBlankAndDropsIt)
{
    // Nine characters and the blank take 600 of the 625 layout pixels and the next letter would
    // make 660, so the line ends at the second blank, which belongs to neither line.
    layout(QStringLiteral("aaaa bbbb cccc dddd"), 100);
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral("aaaa bbbb"), QStringLiteral("cccc dddd")}));
    // The flags mark where a paragraph begins and ends; a paragraph of one line carries both.
    EXPECT_EQ(dt.LineFlags(), (QList<int>{vdlfFirst, vdlfLast}));
    EXPECT_FALSE(dt.ForcedWordBreak());
}

TEST_F(FixedLayout, JustBelowTheWidthStaysOneLine)
{
    layout(QStringLiteral("aaaaaaaaaa"), 100); // 600 < 625
    EXPECT_EQ(dt.Lines(), QStringList{QStringLiteral("aaaaaaaaaa")});
    EXPECT_EQ(dt.LineFlags(), QList<int>{vdlfFirst | vdlfLast});
}

TEST_F(FixedLayout, LongWordIsCutAndMarked)
{
    layout(QStringLiteral("abcdefghijkl"), 50); // 312 layout pixels: 5 characters
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral("abcde"), QStringLiteral("fghij"), QStringLiteral("kl")}));
    EXPECT_TRUE(dt.ForcedWordBreak());
}

TEST_F(FixedLayout, CharacterWiderThanTheBoxStandsAlone)
{
    // The box is 31 layout pixels wide and a character needs 60. A line still takes one character,
    // otherwise wrapping could not advance.
    layout(QStringLiteral("ab"), 5);
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(FixedLayout, CyrillicWordBreaksAfterASyllable)
{
    layout(QStringLiteral(u"МОЛОКО"), 50, true);
    // The hyphen needs room as well: four letters and the hyphen take 300 of 312 layout pixels. A
    // syllable break does not count as a forced one.
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral(u"МОЛО-"), QStringLiteral(u"КО")}));
    EXPECT_FALSE(dt.ForcedWordBreak());
    // After a blank the word's first syllables stay on the line.
    layout(QStringLiteral(u"а МОЛОКО"), 50, true);
    // Breaking after the second syllable would need seven characters, 420 layout pixels, so the
    // word is split after its first.
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral(u"а МО-"), QStringLiteral(u"ЛОКО")}));
    // No usable break: cut between characters without hyphen.
    layout(QStringLiteral(u"ММММММММ"), 50, true);
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral(u"МММММ"), QStringLiteral(u"МММ")}));
}

TEST(SyllableBreaksTest, CyrillicRules)
{
    // Each number counts the letters before the break. Three letters are too few to split, Й stays
    // with the vowel before it, and Latin words get no breaks.
    EXPECT_EQ(SyllableBreaks(QStringLiteral(u"МОЛОКО")), (std::vector<int>{2, 4}));
    EXPECT_EQ(SyllableBreaks(QStringLiteral(u"КОТ")), std::vector<int>{});
    EXPECT_EQ(SyllableBreaks(QStringLiteral(u"ВОЙНА")), (std::vector<int>{3}));
    EXPECT_EQ(SyllableBreaks(QStringLiteral("HELLO")), std::vector<int>{});
}

// The rules read literally, letter by letter: the oracle of the breaks.
std::vector<int> literalSyllableBreaks(const QString &w)
{
    // The two signs are also listed as consonants: a break may follow a sign, but not come between
    // a letter and the sign after it.
    const QString vowels = QStringLiteral(u"АЕЁИОУЫЭЮЯ"), consonants = QStringLiteral(u"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ"),
                  signs = QStringLiteral(u"ЬЪ");
    auto vowelIn = [&](QStringView v) { return std::any_of(v.begin(), v.end(), [&](QChar c) { return vowels.contains(c); }); };
    std::vector<int> r;
    const int len = int(w.size());
    if (len <= 3)
        return r;
    // p is the number of letters left of the break, so w[p - 1] is the last letter before it and
    // w[p] the first after it. The tests for p == len below keep w[p] inside the word.
    for (int p = 1; p <= len; ++p) {
        const QChar c = w[p - 1];
        bool cand = false;
        if (consonants.contains(c))
            cand = p == len || !(vowels.contains(w[p]) || signs.contains(w[p]));
        else if (vowels.contains(c)) {
            cand = p == len || w[p] != QChar(u'Й');
            // A doubled consonant between vowels is split in its middle and not before it: ВАННА
            // gives 3, not 2 and 3.
            if (cand && p < len - 2 && consonants.contains(w[p]) && w[p + 1] == w[p] && vowels.contains(w[p + 2]))
                cand = false;
        }
        // Both sides need at least two letters and a vowel. This also discards the candidate at
        // the end of the word, where nothing is left to carry over.
        if (cand && p >= 2 && len - p >= 2 && vowelIn(QStringView(w).left(p)) && vowelIn(QStringView(w).mid(p)))
            r.push_back(p);
    }
    return r;
}

TEST(SyllableBreaksTest, AgreeWithTheRulesReadLetterByLetter)
{
    // The Latin letters and the hyphen are in neither list of the oracle, so words mixing them in
    // check that such characters are no break points.
    const QString letters = QStringLiteral(u"АЕЁИОУЫЭЮЯБВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪAZ-");
    // A fixed seed gives the same words on every run, so a failure can be repeated.
    unsigned seed = 7;
    // The unsigned product wraps around by definition. The comma expression first advances the
    // seed and then returns its bits 16 to 30, a number from 0 to 32767.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int i = 0; i < 3000; ++i) {
        QString w;
        const int len = 1 + int(next() % 14);
        for (int k = 0; k < len; ++k)
            w += letters[int(next() % letters.size())];
        // Doubled consonants between vowels, the case the rules single out.
        if (i % 3 == 0 && len > 4)
            w[2] = w[3] = QChar(u'Н');
        EXPECT_EQ(SyllableBreaks(w), literalSyllableBreaks(w)) << w.toStdString();
    }
}

TEST_F(FixedLayout, LongCyrillicWordBreaksAtEverySyllableItReaches)
{
    // Lower case as written; the rules read it in upper case.
    const QString word = QStringLiteral(u"молоко").repeated(2000);
    layout(word, 50, true);
    // Four letters and a hyphen fit a line, so the 12,000 letters make about 3,000 lines.
    ASSERT_GT(dt.Lines().size(), 1000);
    QString joined;
    for (const QString &line : dt.Lines()) {
        EXPECT_LE(line.size(), 6) << line.toStdString();
        // Taking off the hyphens added at the line ends must give back the word, with no letter
        // lost or repeated.
        joined += line.endsWith(u'-') ? line.chopped(1) : line;
    }
    EXPECT_EQ(joined, word);
    EXPECT_EQ(dt.Lines().first(), QStringLiteral(u"моло-"));
    EXPECT_FALSE(dt.ForcedWordBreak());
}

TEST_F(FixedLayout, NoWrapBlanksDoNotBreak)
{
    // Five characters fit. The fifth is the first b, so the line goes back to the blank before it.
    layout(QStringLiteral("aaa bbb ccc"), 50, false, true);
    EXPECT_EQ(dt.Lines().first(), QStringLiteral("aaa"));
    layout(QStringLiteral("<nowrap>aaa bbb</nowrap> ccc"), 50, false, true);
    // The blank inside nowrap is no break point, so the text is cut after five characters like one
    // long word, and this counts as a forced break.
    EXPECT_EQ(dt.Lines().first(), QStringLiteral("aaa b"));
    EXPECT_TRUE(dt.ForcedWordBreak());
}

TEST_F(FixedLayout, WrapOffKeepsParagraphs)
{
    dt.SetOptions(false, false, false, false, false, true, 0);
    dt.SetDimensions(1, 1, 1, TRect(0, 0, 10, 100), TRect(0, 0, 10, 100));
    dt.SetText({QStringLiteral("aaaa bbbb"), QString()});
    // The box is only 10 wide, yet the paragraph stays whole. An empty paragraph becomes a line
    // with a single blank, which also shows up in the text below.
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral("aaaa bbbb"), QStringLiteral(" ")}));
    EXPECT_EQ(dt.GetInBoundsText(), QStringLiteral("aaaa bbbb\r\n \r\n"));
}

TEST_F(FixedLayout, CalcHeightFollowsLineSpacing)
{
    const double fh = kEm / 6.25;
    layout(QStringLiteral("a\nb\nc"), 100, false, false, 1000, 2);
    // Three lines of 13.28 with 2 added to each make 45.84.
    EXPECT_DOUBLE_EQ(dt.CalcHeight(), 3 * (fh + 2));
    layout(QStringLiteral("a\nb\nc"), 100, false, false, 1000, -2);
    // Negative spacing is not taken off after the last line, which keeps its full height: 3 *
    // 11.28 + 2 = 35.84.
    EXPECT_DOUBLE_EQ(dt.CalcHeight(), 3 * (fh - 2) + 2);
    dt.SetText({});
    EXPECT_EQ(dt.CalcHeight(), 0);
    EXPECT_EQ(dt.CalcWidth(), 0);
}

TEST_F(FixedLayout, CalcWidthIsTheWidestLine)
{
    layout(QStringLiteral("aaaa bbbb cccc\nxx"), 100);
    // The widest line is the first one, nine characters or 540 layout pixels, which is 86.4 report
    // pixels.
    EXPECT_DOUBLE_EQ(dt.CalcWidth(), 9 * 60 / 6.25);
}

// Character spacing follows each character with its marks once: four
// letters with an accent each, 480 layout pixels and four spacings of 3
// pixels, fit a box of 625 (with a spacing for every mark they would not).
TEST_F(FixedLayout, CharacterSpacingFollowsCharactersNotTheirMarks)
{
    const QString accented = QStringLiteral(u"a\u0301a\u0301a\u0301a\u0301");
    dt.SetOptions(true, false, false, false, false, true, 0);
    dt.SetGaps(0, 3, 0);
    dt.SetDimensions(1, 1, 1, TRect(0, 0, 100, 1000), TRect(0, 0, 100, 1000));
    dt.SetText({accented});
    EXPECT_EQ(dt.Lines(), QStringList{accented});
    // The eight units give 480 and the four spacings 75 layout pixels, 555 in all. Eight spacings
    // would give 630, more than the 625 available.
    EXPECT_DOUBLE_EQ(dt.CalcWidth(), (8 * 60 + Round(6.25 * 4 * 3)) / 6.25);
}

TEST_F(FixedLayout, OutOfBoundsTextStartsAtTheFirstCutLine)
{
    // Lines of 13.28 report pixels: a box 45 high holds 3.
    layout(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj"), 100, false, false, 45);
    ASSERT_EQ(dt.Lines().size(), 5);
    bool paraBreak = false;
    // The call also removes the lines it returns, so five lines become three. The flag reports
    // that the cut fell inside a paragraph.
    EXPECT_EQ(dt.GetOutBoundsText(paraBreak), QStringLiteral("gggg hhhh iiii jjjj\r\n"));
    EXPECT_TRUE(paraBreak);
    EXPECT_EQ(dt.Lines().size(), 3);
    // The blank dropped at the cut is given back here, so the two parts joined together make the
    // original text again.
    EXPECT_EQ(dt.GetInBoundsText().toStdString(), "aaaa bbbb cccc dddd eeee ffff ");
}

TEST_F(FixedLayout, OutOfBoundsTextKeepsTheFormattingOfItsFirstCharacter)
{
    // A height of 15 holds one line of 13.28, so the cut falls just before the tagged words.
    layout(QStringLiteral("aaaa bbbb <b><i><font color=#102030>cccc dddd</font></i></b>"), 100, false, true, 15);
    bool paraBreak = false;
    // The opening tags are written anew from the formatting of the first cut character, in the
    // order font, i, b and with the colour in quotes; the closing tags keep the order they have in
    // the text.
    EXPECT_EQ(dt.GetOutBoundsText(paraBreak),
              QStringLiteral("<font color=\"#102030\"><i><b>cccc dddd</font></i></b>\r\n"));
    EXPECT_TRUE(paraBreak);
}

TEST_F(FixedLayout, OutOfBoundsAtAParagraphEnd)
{
    layout(QStringLiteral("aaaa\nbbbb"), 100, false, false, 15);
    // Starts as true so that the check below proves the call sets it to false.
    bool paraBreak = true;
    EXPECT_EQ(dt.GetOutBoundsText(paraBreak), QStringLiteral("bbbb\r\n"));
    EXPECT_FALSE(paraBreak);
    // Everything fits: nothing is cut.
    layout(QStringLiteral("aaaa\nbbbb"), 100, false, false, 100);
    // With nothing to cut the result is empty and the lines stay as they are.
    EXPECT_EQ(dt.GetOutBoundsText(paraBreak), QString());
    EXPECT_EQ(dt.Lines().size(), 2);
}

TEST_F(FixedLayout, UnusedSpace)
{
    layout(QStringLiteral("a"), 100, false, false, 44);
    // The height plus one is 45; three lines take 39.84 of it and a fourth would not fit, which
    // leaves 5.16.
    EXPECT_NEAR(dt.UnusedSpace(), 45 - 3 * 13.28, 1e-9);
    layout(QStringLiteral("a"), 100, false, false, 5);
    // The box is lower than a single line; the answer is then 0 and not the height.
    EXPECT_EQ(dt.UnusedSpace(), 0);
}

// Draws with a recorder attached; answers the recorded runs.
// The layout's own measurer keeps what it measured per face and size: it
// answers as the canvas does for every kind of face, style and size, for
// characters the font lacks, pairs and right-to-left text, asked in turn
// over more faces than it keeps.
TEST(CachedMeasureTest, AnswersAsTheCanvasInEveryFaceAndStyle)
{
    // One pixel is enough because nothing is drawn; the canvas only supplies font measurements at
    // 600 pixels per inch.
    QImage bmp(1, 1, QImage::Format_RGB32);
    QPainterCanvas canvas(bmp, 600);
    const TvdxCachedMeasure measure;
    const QStringList texts = {
        QStringLiteral(u"Invoice 123 — Müller & Söhne GmbH, Straße 7: 1,05 €"),
        QStringLiteral(u"Invoice 1234"),
        QStringLiteral(u"請求書 第12号 mixed"),
        QStringLiteral(u"a\U0001D504b 😀 c"),
        QStringLiteral(u"שלום abc"),
        QStringLiteral(u"tab\there\u00A0nbsp"),
        QString(),
    };
    struct Face {
        const char *family;
        int height, width, weight;
        bool italic;
    };
    const Face faces[] = {
        {"DejaVu Sans", -83, 0, FW_NORMAL, false}, {"Nimbus Sans", -83, 0, FW_NORMAL, false},
        {"Nimbus Sans", -83, 0, FW_BOLD, true},    {"C059", -83, 0, FW_NORMAL, false},
        {"C059", -13, 0, FW_NORMAL, false},        {"Noto Sans CJK JP", -83, 0, FW_NORMAL, false},
        {"Nimbus Sans Narrow", 90, 0, FW_NORMAL, false}, {"DejaVu Sans", -83, 30, FW_NORMAL, false},
        {"DejaVu Sans", -83, 0, FW_BOLD, false},   {"Liberation Serif", -40, 0, FW_NORMAL, true},
    };
    // The second round asks again for faces already measured, after the others have come between,
    // so answers that were kept and answers measured anew are both compared with the canvas.
    for (int round = 0; round < 2; ++round)
        for (const Face &f : faces)
            for (const QString &text : texts) {
                CanvasFont &font = canvas.font();
                font.name = QString::fromLatin1(f.family);
                font.height = f.height;
                font.width = f.width;
                font.weight = f.weight;
                font.italic = f.italic;
                SCOPED_TRACE(QStringLiteral("%1 %2/%3 %4%5: %6")
                                 .arg(font.name)
                                 .arg(f.height)
                                 .arg(f.width)
                                 .arg(f.weight)
                                 .arg(f.italic ? " italic" : "")
                                 .arg(text)
                                 .toStdString());
                EXPECT_EQ(measure.Advances(canvas, text), canvas.CharAdvances(text));
                EXPECT_EQ(measure.TextMetricHeight(canvas), TvdxTextMeasure::Default().TextMetricHeight(canvas));
            }
}

struct Drawn {
    QImage image{200, 200, QImage::Format_RGB32};
    TVectorCanvas vc;
};

// The recorder lives in the test's own Drawn object, which ends before the fixture's dt does. It
// is detached after drawing so that dt keeps no pointer to it.
void drawInto(TvdxDrawText &dt, Drawn &d, TvdxHAlign h, TvdxVAlign v = vaTop)
{
    d.image.fill(Qt::white);
    QPainterCanvas c(d.image);
    dt.SetVC(&d.vc);
    dt.DrawText(c, h, v);
    dt.SetVC(nullptr);
}

TEST_F(FixedLayout, BlockAlignmentJustifiesAllButTheLastLine)
{
    layout(QStringLiteral("aaaa bbbb cccc dddd ee"), 100);
    ASSERT_EQ(dt.Lines().size(), 3);
    Drawn d;
    drawInto(dt, d, haBlock);
    ASSERT_EQ(d.vc.Count(), 3);
    EXPECT_EQ(d.vc.Items(0)->TextLength(), 100);
    EXPECT_EQ(d.vc.Items(1)->TextLength(), 100);
    // The last line keeps its natural width, 19.2 rounded to 19.
    EXPECT_EQ(d.vc.Items(2)->TextLength(), Round(2 * 60 / 6.25));
    // The letters stand at the layout's places scaled (60 layout pixels
    // make 9.6) and the blank takes the whole difference.
    const std::vector<int> &dx = d.vc.Items(0)->Dx();
    // Asserted because the ranges below index up to the ninth advance.
    ASSERT_EQ(dx.size(), 9u);
    EXPECT_EQ((std::vector<int>(dx.begin(), dx.begin() + 4)), (std::vector<int>{10, 9, 10, 9}));
    EXPECT_EQ((std::vector<int>(dx.begin() + 5, dx.end())), (std::vector<int>{10, 9, 10, 9}));
    // Each word takes 10 + 9 + 10 + 9 = 38 pixels, so the blank gets the remaining 24.
    EXPECT_EQ(dx[4], 100 - 38 - 38);
}

// At every scale each character begins where the layout puts it, scaled and
// rounded once: 60 layout pixels apart make 9.6 device pixels at 100 %. The
// device font's own advances, rounded one by one (9 at 13 pixels), drifted
// from there, and the pixels added back to make up the line's width went in
// lumps (two glyphs closer, the next apart).
TEST_F(FixedLayout, CharactersStandAtTheLayoutsPlacesAtEveryScale)
{
    for (double scale : {1.0, 1.5, 2.0, 3.7}) {
        SCOPED_TRACE(scale);
        const TRect box(0, 0, Round(100 * scale), Round(100 * scale));
        dt.SetOptions(true, false, false, false, false, true, 0);
        dt.SetGaps(0, 0, 0);
        // Only the device box grows with the scale. The report box stays 100 wide, so the wrapping
        // is the same at every scale.
        dt.SetDimensions(scale, scale, 1, TRect(0, 0, 100, 100), box);
        dt.SetText({QStringLiteral("aaaaaaaaaa")});
        Drawn d;
        drawInto(dt, d, haLeft);
        ASSERT_EQ(d.vc.Count(), 1);
        const std::vector<int> &dx = d.vc.Items(0)->Dx();
        ASSERT_EQ(dx.size(), 10u);
        int at = 0;
        for (int i = 0; i < 10; ++i) {
            at += dx[size_t(i)];
            // The running sum is compared, not the single advance, so rounding errors cannot add
            // up. At scale 1.5 a character takes 14.4 pixels: the first ends at 14, the second at
            // 29.
            EXPECT_EQ(at, Round(60.0 * (i + 1) * 96 / 600 * scale)) << i;
        }
        EXPECT_EQ(d.vc.Items(0)->TextLength(), Round(600.0 * 96 / 600 * scale));
    }
}

TEST_F(FixedLayout, AlignmentsMoveTheOrigin)
{
    layout(QStringLiteral("aaaa"), 100); // 240 layout pixels -> 38 (38.4) device pixels
    struct Case {
        TvdxHAlign align;
        int x;
    } cases[] = {{haLeft, 0}, {haCenter, 31}, {haRight, 100 - 38 + 1 - 1}};
    // The run is 38 pixels wide in a box of 100: centred it starts at 62 / 2 = 31, right-aligned
    // at 62.
    for (const Case &c : cases) {
        layout(QStringLiteral("aaaa"), 100);
        Drawn d;
        drawInto(dt, d, c.align);
        ASSERT_EQ(d.vc.Count(), 1);
        EXPECT_EQ(d.vc.Items(0)->X(), c.x) << c.align;
        EXPECT_EQ(d.vc.Items(0)->TextLength(), 38);
    }
}

TEST_F(FixedLayout, VerticalAlignment)
{
    layout(QStringLiteral("a"), 100, false, false, 100);
    Drawn d;
    drawInto(dt, d, haLeft, vaBottom);
    ASSERT_EQ(d.vc.Count(), 1);
    // The line height of 13.28 rounds to 13, so the line starts at 87.
    EXPECT_EQ(d.vc.Items(0)->Y(), 100 - Round(kEm / 6.25));
}

TEST_F(FixedLayout, TagRunsAreDrawnSeparately)
{
    layout(QStringLiteral("ab<b>cd</b>e"), 100, false, true);
    Drawn d;
    drawInto(dt, d, haLeft);
    ASSERT_EQ(d.vc.Count(), 3);
    EXPECT_EQ(d.vc.Items(0)->Str(), QStringLiteral("ab"));
    EXPECT_EQ(d.vc.Items(1)->Str(), QStringLiteral("cd"));
    EXPECT_EQ(d.vc.Items(2)->Str(), QStringLiteral("e"));
    // The second run starts where the first one ends, at 19 pixels (two characters of 9.6), so the
    // tags themselves take no room.
    EXPECT_EQ(d.vc.Items(1)->X(), d.vc.Items(0)->TextLength());
}

TEST_F(FixedLayout, NotWysiwygRecordsNothing)
{
    layout(QStringLiteral("abc"), 100);
    dt.SetOptions(true, false, false, false, false, false, 0);
    Drawn d;
    drawInto(dt, d, haLeft);
    EXPECT_EQ(d.vc.Count(), 0);
}

TEST_F(FixedLayout, RotationNinetyUsesTheBoxHeightAndStartsBottomLeft)
{
    dt.SetOptions(true, false, false, false, false, true, 90);
    dt.SetGaps(0, 0, 0);
    // Turned by 90 degrees the lines run along the height: 100 report pixels hold ten characters,
    // where the width of 30 would hold three.
    dt.SetDimensions(1, 1, 1, TRect(0, 0, 30, 100), TRect(0, 0, 30, 100));
    dt.SetText({QStringLiteral("aaaa bbbb cccc")});
    EXPECT_EQ(dt.Lines(), (QStringList{QStringLiteral("aaaa bbbb"), QStringLiteral("cccc")}));
    Drawn d;
    drawInto(dt, d, haLeft);
    ASSERT_EQ(d.vc.Count(), 2);
    EXPECT_EQ(d.vc.Items(0)->X(), 0);
    // Both lines start at the bottom edge and run upwards; the next line lies to the right of the
    // first.
    EXPECT_EQ(d.vc.Items(0)->Y(), 100);
    EXPECT_EQ(d.vc.Items(1)->X(), 14); // a line pitch of 13, plus the 600 ppi block height's extra pixel
    EXPECT_EQ(d.vc.Items(1)->Y(), 100);
}

TEST_F(FixedLayout, NegativeRotationLaysOutAsItsReducedAngle)
{
    dt.SetOptions(true, false, false, false, false, true, -90);
    dt.SetDimensions(1, 1, 1, TRect(0, 0, 30, 100), TRect(0, 0, 30, 100));
    dt.SetText({QStringLiteral("aaaa bbbb cccc")});
    EXPECT_EQ(dt.Lines().size(), 2); // 270: wraps to the height
}

TEST_F(FixedLayout, RulesTheWholeBoxWithoutText)
{
    dt.SetOptions(true, false, false, false, false, true, 0);
    dt.SetDimensions(1, 1, 1, TRect(0, 0, 50, 50), TRect(0, 0, 50, 50));
    dt.SetText({});
    QImage img(60, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainterCanvas c(img);
    dt.DrawText(c, haLeft, vaTop, ulmUnderlinesAll);
    int ruled = 0;
    for (int y = 0; y < 60; ++y)
        if (img.pixel(20, y) != qRgb(255, 255, 255))
            ++ruled;
    // The rules lie at 13, 26 and 39. The next would be at 52, below the box but still inside the
    // image of 60, so it would be counted if it were drawn.
    EXPECT_EQ(ruled, 3); // every 13 pixels from the top, strictly above the bottom
}

TEST(SpreadPixelsTest, StepsSpreadFromTheMiddle)
{
    struct Case {
        int n, count;
        std::vector<int> expected;
    } cases[] = {
        {1, 1, {1}},          {2, 1, {1, 0}},          {4, 1, {0, 1, 0, 0}},
        {4, 2, {1, 0, 1, 0}}, {5, 3, {1, 0, 1, 1, 0}}, {4, 4, {1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        std::vector<int> arr(size_t(c.n), 0);
        // Both bounds are inclusive, hence n - 1. The array starts at zero, so the ones show which
        // places were chosen.
        SpreadPixels(arr.data(), 0, c.n - 1, 1, c.count);
        EXPECT_EQ(arr, c.expected) << c.n << " " << c.count;
    }
}

TEST(VectorCanvasTest, RecordsAndDescribesRuns)
{
    TVectorCanvas vc;
    const int dx[] = {5, 6, 7};
    vc.ExtTextOutW(10, 20, ETO_CLIPPED, TRect(1, 2, 3, 4), QStringLiteral("abc"), dx);
    vc.ExtTextOutW(0, 0, 0, TRect(), QStringLiteral("z"), nullptr);
    // The byte E9 is recorded as the character it stands for in the ANSI code page.
    vc.ExtTextOutA(0, 0, 0, TRect(), QByteArray("\xE9", 1), nullptr);
    ASSERT_EQ(vc.Count(), 3);
    EXPECT_EQ(vc.Items(0)->AsString(),
              QStringLiteral("ExtTextOutW\r\n  X, Y, Options: 10, 20, 4\r\n  Rect: 1 2 3 4\r\n  Text: abc\r\n"
                             "  Dx: 5 6 7"));
    EXPECT_EQ(vc.Items(0)->TextLength(), 18);
    // Without advances the length is 0, and the description keeps an empty Dx entry.
    EXPECT_EQ(vc.Items(1)->TextLength(), 0);
    EXPECT_TRUE(vc.Items(1)->AsString().endsWith(QStringLiteral("\r\n  Dx:")));
    EXPECT_EQ(vc.Items(2)->Str(), QStringLiteral(u"é"));
    EXPECT_TRUE(IsVectorTextRecord(vc.Items(2)));
}

// Real fonts: the printer at 600 dpi lays out the screen's lines, and the
// runs it gets are the screen's scaled.
TEST(DrawTextFontsTest, PrinterBreaksAsTheScreen)
{
    TvdxDrawText dt;
    TvdxDrawTextLocker lock(dt);
    const QStringList text{QStringLiteral("The quick brown fox jumps over the lazy dog, twice over."),
                           QStringLiteral("Pack my box with five dozen liquor jugs.")};
    // Sets up dt anew for each canvas with the same report box and only the device box scaled by
    // the canvas resolution: at 600 pixels per inch 150 becomes 938 and 200 becomes 1250.
    auto run = [&](Canvas &c, double scale, TVectorCanvas &vc) {
        dt.SetFont(QStringLiteral("Arial"), 10, 0, clBlack);
        dt.SetOptions(true, false, false, false, false, true, 0);
        dt.SetGaps(0, 0, 0);
        const TRect box(0, 0, 150, 200);
        dt.SetDimensions(1, 1, scale, box,
                         TRect(0, 0, Round(150 * c.LogPixelsX() / 96.0), Round(200 * c.LogPixelsY() / 96.0)));
        dt.SetText(text);
        dt.SetVC(&vc);
        dt.DrawText(c, haLeft, vaTop);
        dt.SetVC(nullptr);
        return dt.Lines();
    };
    QImage screenImg(200, 300, QImage::Format_RGB32);
    QImage printImg(1300, 1900, QImage::Format_RGB32);
    QPainterCanvas screen(screenImg);
    QPainter p(&printImg);
    QPainterCanvas printer(p, CanvasKind::Printer, 600, 600);
    TVectorCanvas vs, vp;
    const QStringList a = run(screen, 1, vs);
    const QStringList b = run(printer, 1, vp);
    EXPECT_EQ(a, b);
    // The text has two paragraphs, so three lines prove that at least one was wrapped and the
    // comparison covers a real break.
    EXPECT_GE(a.size(), 3);
    // Asserted because the loop uses one index for both recorders.
    ASSERT_EQ(vs.Count(), vp.Count());
    for (int i = 0; i < vs.Count(); ++i) {
        EXPECT_EQ(vs.Items(i)->Str(), vp.Items(i)->Str());
        // Dividing by 6.25 brings the printer's length back to screen pixels. Each length was
        // rounded on its own, so they may differ by up to a pixel.
        EXPECT_NEAR(vp.Items(i)->TextLength() / 6.25, vs.Items(i)->TextLength(), 1.0);
    }
}

} // namespace

namespace {

TEST_F(FixedLayout, TextCutInsideAWordContinuesAfterTheCut)
{
    layout(QStringLiteral("abcdefghijkl"), 50, false, false, 15);
    bool paraBreak = false;
    EXPECT_EQ(dt.GetOutBoundsText(paraBreak).toStdString(), "fghijkl\r\n");
    // A cut inside a word adds no blank, unlike a cut at a blank, so the parts still join to the
    // original word.
    EXPECT_EQ(dt.GetInBoundsText().toStdString(), "abcde");
    EXPECT_TRUE(paraBreak);
}

TEST_F(FixedLayout, HyphenatedCutKeepsItsHyphen)
{
    layout(QStringLiteral(u"МОЛОКО"), 50, true, false, 15);
    bool paraBreak = false;
    EXPECT_EQ(dt.GetOutBoundsText(paraBreak), QStringLiteral(u"КО\r\n"));
    // The hyphen belongs to the line that stays, and the remainder begins with the next syllable.
    EXPECT_EQ(dt.GetInBoundsText(), QStringLiteral(u"МОЛО-"));
}

} // namespace

namespace {

// Paragraphs longer than the 32,768 advances reserved at start.
TEST_F(FixedLayout, HugeParagraphsWrapAndDraw)
{
    const QString word(40000, u'a');
    layout(word, 100); // 10 characters a line
    ASSERT_EQ(dt.Lines().size(), 4000);
    EXPECT_TRUE(dt.ForcedWordBreak());
    EXPECT_EQ(dt.Lines().last(), QString(10, u'a'));

    QString words;
    for (int i = 0; i < 12000; ++i)
        words += QStringLiteral("<b>ab</b> c ");
    layout(words, 100, false, true);
    // Each repetition shows five characters. Two of them fill a line once the last blank is
    // dropped, which makes about 6,000 lines.
    EXPECT_GT(dt.Lines().size(), 5000);
    // The letter a occurs once in each repetition and in none of the tags, so counting it counts
    // the repetitions.
    EXPECT_EQ(dt.WrappedText().count(u'a'), 12000) << "every character kept once";
    // Every line has its own entry of tags, so the two counts must stay equal.
    EXPECT_EQ(dt.HTMLTags().Count(), dt.Lines().size());

    // One unwrapped line of 70,000 characters is drawn in one run.
    dt.SetOptions(false, false, false, false, true, true, 0);
    dt.SetText({QString(70000, u'x')});
    Drawn d;
    drawInto(dt, d, haLeft);
    ASSERT_EQ(d.vc.Count(), 1);
    EXPECT_EQ(d.vc.Items(0)->Dx().size(), 70000);
    EXPECT_EQ(d.vc.Items(0)->TextLength(), Round(70000 * 60 / 6.25));
}

// A text in a font of another charset is measured by UTF-16 units, exactly
// as in the default charset.
TEST_F(FixedLayout, OtherCharsetsMeasureUnits)
{
    layout(QStringLiteral(u"\u0439\u0439\u0439\u0439 \u0439\u0439\u0439\u0439 \u0439\u0439"), 100);
    const QStringList plain = dt.Lines();
    // layout leaves the font alone, so the second layout runs with this charset.
    dt.SetFont(QStringLiteral("Arial"), 10, 0, clBlack, 204);
    layout(QStringLiteral(u"\u0439\u0439\u0439\u0439 \u0439\u0439\u0439\u0439 \u0439\u0439"), 100);
    EXPECT_EQ(dt.Lines(), plain);
    EXPECT_EQ(dt.Lines().size(), 2);
}

} // namespace

namespace {

// A paragraph that opens with a tag is drawn with it.
TEST_F(FixedLayout, ParagraphOpeningWithATagTakesIt)
{
    layout(QStringLiteral("aaaa\n<font color=#FF0000><b>bbbb</b></font>"), 100, false, true);
    Drawn d;
    drawInto(dt, d, haLeft);
    int red = 0;
    // The second line starts at about row 13. The first paragraph is black, so red pixels in these
    // rows come from the tagged one.
    for (int y = 13; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            const QRgb p = d.image.pixel(x, y);
            // The bool adds 1 for a match. The bounds are loose so that blended pixels at the
            // glyph edges may count too.
            red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_GT(red, 10);
}

} // namespace
