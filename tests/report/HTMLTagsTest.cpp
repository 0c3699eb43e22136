/*
 * Checks how TvdxHTMLTagsList turns text with inline tags into plain text plus one formatting
 * record for each remaining character. Most tests go through the expand helper, which sets the
 * defaults, starts a line, expands the string in place and copies the records out, so that text
 * and records can be compared by index. The tests on paragraphs and splitting drive the list
 * directly, because they depend on the running position and on how records are shared out between
 * lines. Wrongly nested, unmatched and malformed tags are covered as well as proper ones.
 */
#include "report/vdxHTMLTags.h"
#include <gtest/gtest.h>

namespace {

// The records are copies, because the list they come from no longer exists once expand has
// returned.
struct Expanded {
    QString text;
    std::vector<TvdxHTMLTag> records;
};

Expanded expand(const QString &source, bool allowTags = true, int defSize = 12)
{
    TvdxHTMLTagsList list;
    list.SetAllowTags(allowTags);
    list.SetDefaults(clBlack, defSize, 0);
    Expanded e;
    e.text = source;
    list.StartLine();
    // The string is changed in place: it goes in with its tags and comes out as the text to be
    // shown.
    list.ExpandHTMLTags(e.text);
    for (int l = 0; l < list.Count(); ++l)
        for (int i = 0; i < list.Items(l)->Count(); ++i)
            e.records.push_back(*list.Items(l)->Items(i));
    return e;
}

struct TagCase {
    const char16_t *source;
    const char16_t *text;
};

class TagTextTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagTextTest, TagsLeaveTheTextAndOneRecordPerCharacter)
{
    const TagCase &c = GetParam();
    const Expanded e = expand(QString::fromUtf16(c.source));
    EXPECT_EQ(e.text, QString::fromUtf16(c.text));
    // The count must match even where a tag is refused and stays in the text, since its characters
    // then need records like any others.
    EXPECT_EQ(e.records.size(), size_t(e.text.size()));
}

// A font tag with an unknown, malformed or missing colour, or without its closing bracket, stays
// as text. A closing tag with nothing to close is dropped. Text that comes out empty becomes a
// single space, so it still has one record.
INSTANTIATE_TEST_SUITE_P(
    Texts, TagTextTest,
    ::testing::Values(TagCase{u"a<b>b</b>c", u"abc"}, TagCase{u"<B>x</B>", u"x"}, TagCase{u"<i><u>x</u></i>", u"x"},
                      TagCase{u"<font color=#FF0000>x</font>", u"x"}, TagCase{u"<font color=\"red\">x", u"x"},
                      TagCase{u"<font color=foo>x", u"<font color=foo>x"},
                      TagCase{u"<font color=#zz>x", u"<font color=#zz>x"}, TagCase{u"<font color=>x", u"<font color=>x"},
                      TagCase{u"<font color=#FF0000", u"<font color=#FF0000"}, TagCase{u"a < b <c>", u"a < b <c>"},
                      TagCase{u"<", u"<"}, TagCase{u"", u" "}, TagCase{u"<b></b>", u" "},
                      TagCase{u"</b>x</i></sub>", u"x"}, TagCase{u"<nowrap>a b</nowrap>", u"a b"},
                      TagCase{u"<strike>s</strike>", u"s"}, TagCase{u"<SUP>2</SUP>", u"2"}));

TEST(HTMLTagsTest, BoldRunMarksItsBordersAsChanges)
{
    const Expanded e = expand(QStringLiteral("a<b>b</b>c"));
    ASSERT_EQ(e.records.size(), 3u);
    // Default is more than a test for the default style: c has style 0 just as a does, but follows
    // the bold run and is not marked Default.
    EXPECT_TRUE(e.records[0].Default);
    EXPECT_EQ(e.records[1].Style, vdfsBold);
    EXPECT_FALSE(e.records[1].Default);
    EXPECT_EQ(e.records[2].Style, 0);
    EXPECT_FALSE(e.records[2].Default);
    // Positions count the tags of the source.
    EXPECT_EQ(e.records[0].Position, 1);
    // Positions start at 1. The a is 1, the opening tag takes 2 to 4, b is 5, the closing tag
    // takes 6 to 9 and c is 10.
    EXPECT_EQ(e.records[1].Position, 5);
    EXPECT_EQ(e.records[2].Position, 10);
}

TEST(HTMLTagsTest, Colours)
{
    // HTML writes red first, while a TColor keeps red in the lowest byte, so FF0000 in the tag
    // becomes 0x0000FF.
    EXPECT_EQ(expand(QStringLiteral("<font color=#FF0000>x")).records[0].Color, 0x0000FF);
    EXPECT_EQ(expand(QStringLiteral("<font color=#0000ff>x")).records[0].Color, 0xFF0000);
    EXPECT_EQ(expand(QStringLiteral("<font color=\"red\">x")).records[0].Color, clRed);
    // Tag and colour names ignore letter case, and spaces around the equals sign are allowed.
    EXPECT_EQ(expand(QStringLiteral("<FONT COLOR = Navy>x")).records[0].Color, clNavy);
    // Closing an inner colour restores the outer one.
    const Expanded e = expand(QStringLiteral("<font color=red>a<font color=blue>b</font>c</font>d"));
    ASSERT_EQ(e.text, QStringLiteral("abcd"));
    EXPECT_EQ(e.records[0].Color, clRed);
    EXPECT_EQ(e.records[1].Color, clBlue);
    EXPECT_EQ(e.records[2].Color, clRed);
    EXPECT_EQ(e.records[3].Color, clBlack);
}

TEST(HTMLTagsTest, ImproperNestingKeepsTheInnerStyle)
{
    // The closing b arrives while i is still open inside it. The italic has to outlive it, so c is
    // italic without bold.
    const Expanded e = expand(QStringLiteral("<b>a<i>b</b>c</i>d"));
    ASSERT_EQ(e.text, QStringLiteral("abcd"));
    EXPECT_EQ(e.records[0].Style, vdfsBold);
    EXPECT_EQ(e.records[1].Style, vdfsBold | vdfsItalic);
    EXPECT_EQ(e.records[2].Style, vdfsItalic);
    EXPECT_EQ(e.records[3].Style, 0);
    // The re-opened tag was not in the source: positions stay on the source.
    EXPECT_EQ(e.records[2].Position, 13);
    EXPECT_EQ(e.records[3].Position, 18);
}

// A closing tag that matches no open one leaves every open tag as it was,
// and a superscript still open gives back the size "</sub>" reset.
TEST(HTMLTagsTest, ClosingATagThatIsNotOpenKeepsTheOthers)
{
    // Were each stray closing tag to undo and re-open all that is open, this would mean 300 * 3000
    // = 900,000 re-opened tags. The last x must still be italic.
    const Expanded e = expand(QStringLiteral("<i>").repeated(3000) + QStringLiteral("</b>x").repeated(300));
    ASSERT_EQ(e.text, QString(300, u'x'));
    EXPECT_EQ(e.records.back().Style, vdfsItalic);
    const Expanded sup = expand(QStringLiteral("<sup>a</sub>b"));
    ASSERT_EQ(sup.text, QStringLiteral("ab"));
    EXPECT_EQ(sup.records[1].Size, sup.records[0].Size);
    EXPECT_EQ(sup.records[1].SubType, sup.records[0].SubType);
}

TEST(HTMLTagsTest, NestedSameTagReopensTheOuterOne)
{
    // Open tags nest instead of switching one flag: the first closing tag ends the inner b, and c
    // is still bold through the outer one.
    const Expanded e = expand(QStringLiteral("<b>a<b>b</b>c</b>d"));
    ASSERT_EQ(e.text, QStringLiteral("abcd"));
    EXPECT_EQ(e.records[2].Style, vdfsBold);
    EXPECT_EQ(e.records[3].Style, 0);
}

TEST(HTMLTagsTest, SubscriptAndSuperscript)
{
    const Expanded sub = expand(QStringLiteral("<sub>2</sub>x"), true, 10);
    EXPECT_EQ(sub.records[0].Size, 7); // Round(10 / 1.5) = Round(6.67)
    // The vertical shift belongs to the subscript; the superscript below has AddY 0 and differs by
    // its SubType.
    EXPECT_EQ(sub.records[0].AddY, 1);
    EXPECT_TRUE(sub.records[0].Small);
    EXPECT_EQ(sub.records[0].SubType, ssSubscript);
    EXPECT_EQ(sub.records[1].Size, 10);
    EXPECT_FALSE(sub.records[1].Small);
    // Round half to even: 9 / 1.5 = 6 exactly, 15 / 1.5 = 10; 3.75 -> 4.
    EXPECT_EQ(expand(QStringLiteral("<sup>2</sup>"), true, 9).records[0].Size, 6);
    const Expanded sup = expand(QStringLiteral("<sup>2</sup>"), true, 12);
    EXPECT_EQ(sup.records[0].Size, 8);
    EXPECT_EQ(sup.records[0].AddY, 0);
    EXPECT_EQ(sup.records[0].SubType, ssSuperscript);
}

TEST(HTMLTagsTest, TagsOffKeepTagsAsDefaultText)
{
    // With tags off, the three characters of the tag are ordinary text, each with a default
    // record.
    const Expanded e = expand(QStringLiteral("<b>"), false);
    ASSERT_EQ(e.text, QStringLiteral("<b>"));
    ASSERT_EQ(e.records.size(), 3u);
    for (const auto &r : e.records) {
        EXPECT_TRUE(r.Default);
        EXPECT_EQ(r.Style, 0);
    }
}

TEST(HTMLTagsTest, NoWrapZone)
{
    const Expanded e = expand(QStringLiteral("a<nowrap>b c</nowrap>d"));
    ASSERT_EQ(e.text, QStringLiteral("ab cd"));
    // The space between b and c is inside the zone and is marked too, which is what keeps a line
    // from being broken there.
    const bool expected[] = {false, true, true, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e.records[size_t(i)].DontWRAP, expected[i]) << i;
}

TEST(HTMLTagsTest, SecondParagraphPositionFollowsTheFirstLine)
{
    TvdxHTMLTagsList list;
    list.SetDefaults(clBlack, 10, 0);
    QString first = QStringLiteral("a<b>b</b>");
    QString second = QStringLiteral("z");
    list.StartLine();
    list.ExpandHTMLTags(first);
    // The list sees the text of one paragraph at a time, so the caller has to add the two
    // characters of the line break itself. The first paragraph is 9 characters with its tags,
    // which puts z at 9 + 2 + 1 = 12.
    list.SetPosition(list.Position() + 2); // CR LF
    list.StartLine();
    list.ExpandHTMLTags(second);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1)->Items(0)->Position, 9 + 3);
}

TEST(HTMLTagsTest, SplitLineMovesRecordsAndAddsTheHyphensRecord)
{
    TvdxHTMLTagsList list;
    list.SetDefaults(clBlack, 10, 0);
    QString s = QStringLiteral("ab<b>cd</b>");
    list.StartLine();
    list.ExpandHTMLTags(s);
    // Records 0 to 2 stay and the one for d moves to a new line. The flag asks for one more record
    // at the end of the first line for the hyphen, so the counts are 3 + 1 = 4 and 1.
    list.SplitLineAt(3, true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Count(), 4);
    EXPECT_EQ(list.Items(0)->Items(3)->Style, vdfsBold); // copies record 2
    EXPECT_EQ(list.Items(1)->Count(), 1);
    list.SplitLineAt(5, false); // beyond the last line: nothing
    EXPECT_EQ(list.Count(), 2);
}

TEST(HTMLTagsTest, DeepAndHostileNestingEnds)
{
    QString s;
    for (int i = 0; i < 300; ++i)
        s += QStringLiteral("<b><i><u><font color=red>x");
    // 1200 tags are open at this point. Each closing b has i, u and font tags opened after it,
    // which must be kept open, so the test is that this work comes to an end and no x is lost.
    for (int i = 0; i < 300; ++i)
        s += QStringLiteral("</b></font>");
    const Expanded e = expand(s);
    EXPECT_EQ(e.text, QString(300, u'x'));
}

} // namespace
