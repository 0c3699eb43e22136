/*
 * Feeds SVG attribute texts to the value parsers and checks what they store: numbers, lengths,
 * lists, view boxes, font weights and the font shorthand. Most parsers write through a reference
 * argument, so the tests preset it with a value the text cannot give. What is found there
 * afterwards tells a result that was written from one that was left alone. Several tests reuse the
 * same variable over successive calls, so the order of those calls matters. The font family tests
 * also swap a process-wide provider, which their fixture clears after each test.
 */
#include "core/ProcessLocale.h"
#include "svg/vdSVGCSS.h"
#include "svg/vdSVGValues.h"

#include <gtest/gtest.h>

namespace {

TSVGLength length(const char *text)
{
    // A text that ParseLength leaves alone comes back as this preset, which is how LengthUnits
    // recognises the empty text by its suPX.
    TSVGLength l{-1, suPX};
    ParseLength(QString::fromUtf8(text), l);
    return l;
}

} // namespace

// Every text is read under every test locale, because the process locale's decimal separator must
// not change the result. A comma is a decimal separator and never groups thousands: "1,5" is 1.5,
// while "1,000.5" has two separators and fails. "1e39" fails because it exceeds the range of a
// float.
TEST(SvgValues, NumbersTakeEitherSeparator)
{
    struct Case {
        const char *text;
        bool ok;
        float value;
    } cases[] = {
        {"1.5", true, 1.5f},  {"1,5", true, 1.5f},   {"1.5.3", false, 0},  {" -2e3 ", true, -2000},
        {"+.5", true, 0.5f},  {"1e", false, 0},      {"", false, 0},       {"inf", false, 0},
        {"nan", false, 0},    {"0x10", false, 0},    {"1e39", false, 0},   {"12px", false, 0},
        {"1,000.5", false, 0}, {"5.", true, 5},
    };
    for (const char *loc : vdtest::kTestLocales) {
        vdtest::ProcessLocale guard(QString::fromLatin1(loc));
        for (const Case &c : cases) {
            // No case expects -1, so the check on v also proves that a failed parse stores 0
            // instead of leaving the variable as it was.
            float v = -1;
            EXPECT_EQ(TryStrToSingle(QString::fromUtf8(c.text), v), c.ok) << c.text << " in " << loc;
            EXPECT_FLOAT_EQ(v, c.value) << c.text << " in " << loc;
        }
    }
}

// Absolute units become pixels at 96 to the inch: 10mm is 10 / 25.4 * 96 = 37.795. Angles become
// degrees, so 100grad is 90. Relative units keep their number, except that ex counts as half an
// em, so 2ex is stored as 1. An unknown unit such as vw gives 0 with suNone, while a bare number
// keeps its value with suNone.
TEST(SvgValues, LengthUnits)
{
    struct Case {
        const char *text;
        float value;
        TSVGUnit unit;
    } cases[] = {
        {"1in", 96, suIN},     {"72pt", 96, suPT},     {"6pc", 96, suPC},     {"10mm", 37.795277f, suMM},
        {"1cm", 37.795277f, suCM}, {"2em", 2, suEM},   {"2ex", 1, suEX},      {"50%", 50, suPercent},
        {"1turn", 360, suTurn}, {"100grad", 90, suGrad}, {"1rad", 57.29578f, suRad}, {"5vw", 0, suNone},
        {"3", 3, suNone},      {"4px", 4, suPX},       {"1,5in", 144, suIN},
    };
    for (const Case &c : cases) {
        const TSVGLength l = length(c.text);
        EXPECT_NEAR(l.Value, c.value, 1e-4) << c.text;
        EXPECT_EQ(l.SVGUnit, c.unit) << c.text;
    }
    // An empty text changes nothing.
    EXPECT_EQ(length("").SVGUnit, suPX);
}

TEST(SvgValues, ListsSplitAtSignsAndCommas)
{
    TSVGLengthArray list;
    // A minus sign starts a new number, except directly after an exponent's e, so "10-5" is two
    // values and "1e-5" is one. Each call replaces the list, or the second would leave three
    // entries.
    ParseLengthList(QStringLiteral("10-5"), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Value, 10);
    EXPECT_EQ(list[1].Value, -5);
    ParseLengthList(QStringLiteral("1e-5"), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].Value, 1e-5f);
    // The empty place between the two commas adds no entry: three lengths come out, not four.
    ParseLengthList(QStringLiteral(" 1in, 2 ,,3mm "), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Value, 96);

    TSVGLengthArraySW sw;
    ParseLengthListSW(QStringLiteral("none"), sw);
    EXPECT_EQ(sw.SW, svg_none);
    ParseLengthListSW(QStringLiteral("inherit"), sw);
    EXPECT_EQ(sw.SW, svg_inherit);

    // Five numbers make no whole set of pairs, so ParsePoints keeps the old point instead of
    // storing the two complete ones.
    TSinglePointDynArray pts{{7, 7}};
    ParsePoints(QStringLiteral("1 2 3 4 5"), pts);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].X, 7);
    ParsePoints(QStringLiteral("1,2 3-4"), pts);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].Y, -4);
}

// Inside a list a second point starts the next number, where TryStrToSingle refuses such a text.
// "1.5.25-.75" is read as 1.5, .25 and -.75. An exponent takes no point either, so "1e2.5" is 100
// followed by .5, and "2.5e-1.5" is 0.25 followed by .5.
TEST(SvgValues, NumbersWrittenWithoutSeparatorsSplitAtASecondPoint)
{
    struct Case {
        const char *text;
        std::vector<float> values;
    } cases[] = {
        {".5.5", {0.5f, 0.5f}},
        {"1.5.25-.75", {1.5f, 0.25f, -0.75f}},
        {"1e2.5", {100, 0.5f}},
        {"2.5e-1.5", {0.25f, 0.5f}},
        {"0.5.5px", {0.5f, 0.5f}},
        {"1 2.", {1, 2}},
    };
    for (const Case &c : cases) {
        TSVGLengthArray list;
        ParseLengthList(QString::fromLatin1(c.text), list);
        // The loop below runs to the size of list and indexes c.values with it, so a longer list
        // must end the test here.
        ASSERT_EQ(list.size(), c.values.size()) << c.text;
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_FLOAT_EQ(list[i].Value, c.values[i]) << c.text << " #" << i;
    }
    TSinglePointDynArray pts;
    ParsePoints(QStringLiteral(".5.5-1.25.75"), pts);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_TRUE(SamePoint(pts[0], {0.5f, 0.5f}));
    EXPECT_TRUE(SamePoint(pts[1], {-1.25f, 0.75f}));
    TSingleBounds vb{};
    // Splits into 0, -0, 24.5 and .5; the negative zero has to pass for 0.
    ParseViewBox(QStringLiteral("0-0 24.5.5"), vb);
    EXPECT_TRUE(SameBounds(vb, {0, 0, 24.5f, 0.5f}));
}

TEST(SvgValues, ViewBoxAndAspectRatio)
{
    // Unlike ParsePoints, a text with too few numbers overwrites the old value, here with zeros.
    TSingleBounds vb{9, 9, 9, 9};
    ParseViewBox(QStringLiteral("0 0 100"), vb);
    EXPECT_TRUE(SameBounds(vb, {0, 0, 0, 0}));
    ParseViewBox(QStringLiteral("1,2 3 4"), vb);
    EXPECT_TRUE(SameBounds(vb, {1, 2, 3, 4}));

    TSVGPreserveAspectRatio par{svg_none, svg_meet};
    ParsePreserveAspectRatio(QStringLiteral("xMidYMid slice"), par);
    EXPECT_EQ(par.Align, svg_xMidYMid);
    EXPECT_EQ(par.MeetOrSlice, svg_slice);
    // With a leading "defer" the text is not taken, so Align keeps its preset.
    TSVGPreserveAspectRatio same{svg_xMinYMax, svg_meet};
    ParsePreserveAspectRatio(QStringLiteral("defer xMidYMid meet"), same);
    EXPECT_EQ(same.Align, svg_xMinYMax);

    // The ratios are 200 / 100 = 2 across and 200 / 50 = 4 down. Meet takes the smaller: the
    // content is 200 by 100, and the offset down is (100 - 200) / 2 = -50. Slice takes the larger:
    // the content is 400 by 200, and the offset across is (400 - 200) / 2 = 100.
    const TSingleBounds box{0, 0, 100, 50};
    const TSVGPreserveAspectRatio meet{svg_xMidYMid, svg_meet}, slice{svg_xMidYMid, svg_slice};
    TSinglePoint s = ViewBoxScale(box, meet, 200, 200);
    EXPECT_TRUE(SamePoint(s, {2, 2}));
    EXPECT_TRUE(SamePoint(ViewBoxOffset(s, box, meet, 200, 200), {0, -50}));
    s = ViewBoxScale(box, slice, 200, 200);
    EXPECT_TRUE(SamePoint(s, {4, 4}));
    EXPECT_TRUE(SamePoint(ViewBoxOffset(s, box, slice, 200, 200), {100, 0}));
    const TSVGPreserveAspectRatio none{svg_none, svg_meet};
    EXPECT_TRUE(SamePoint(ViewBoxScale(box, none, 200, 200), {2, 4}));
    // A box without width has no ratio to compute, so the scale falls back to 1 and the offset to
    // 0.
    EXPECT_TRUE(SamePoint(ViewBoxScale({0, 0, 0, 50}, meet, 200, 200), {1, 1}));
    EXPECT_TRUE(SamePoint(ViewBoxOffset({1, 1}, {0, 0, 0, 50}, meet, 200, 200), {0, 0}));
}

TEST(SvgValues, WeightsAlphaDecorationAndReferences)
{
    // The steps are uneven: bolder takes 300 to 400 but 400 to 700, and lighter stops at 400.
    EXPECT_EQ(RelativeFontWeight(svg_bolder, 400), 700);
    EXPECT_EQ(RelativeFontWeight(svg_lighter, 900), 700);
    EXPECT_EQ(RelativeFontWeight(svg_bolder, 300), 400);
    EXPECT_EQ(RelativeFontWeight(svg_lighter, 400), 400);

    TNumberSW w{vdx_noMater, 123};
    ParseFontWeight(QStringLiteral("heavy"), w); // never raises
    EXPECT_EQ(w.Value, 123);
    ParseFontWeight(QStringLiteral("bold"), w);
    EXPECT_EQ(w.Value, 700);
    // "bold" is stored as a number, but "bolder" only as its word, since its weight depends on
    // another one, as RelativeFontWeight's second argument shows.
    ParseFontWeight(QStringLiteral("bolder"), w);
    EXPECT_EQ(w.SW, svg_bolder);

    float a = 0.3f;
    ParseAlpha(QStringLiteral("50%"), a);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // Values above 1 are clamped, not refused.
    ParseAlpha(QStringLiteral("7"), a);
    EXPECT_FLOAT_EQ(a, 1);

    TSVGSpecificWordSet set;
    // The unknown word is skipped without losing the valid ones around it. The later "none" has to
    // empty the set filled here.
    ParseTextDecoration(QStringLiteral("underline line-through bogus"), set);
    EXPECT_TRUE(set.test(svg_underline) && set.test(svg_line_through) && !set.test(svg_overline));
    ParseTextDecoration(QStringLiteral("none"), set);
    EXPECT_TRUE(set.none());

    QString id = QStringLiteral("old");
    ParseURI(QStringLiteral("url('#g1')"), id);
    EXPECT_EQ(id, QStringLiteral("g1"));
    // Without the # it is no reference into the document, so id keeps g1 from the call before.
    ParseURI(QStringLiteral("url(g2)"), id);
    EXPECT_EQ(id, QStringLiteral("g1"));
}

TEST(SvgValues, FontShorthand)
{
    struct Case {
        const char *font;
        const char *style, *weight, *size, *family;
    } cases[] = {
        {"italic bold 12px/14px Arial, sans-serif", "italic", "bold", "12px", "Arial, sans-serif"},
        {"700 12px Arial", "normal", "700", "12px", "Arial"},
        {"12px 'Liberation Sans'", "normal", "normal", "12px", "Liberation Sans"},
        {"Arial", "", "", "", ""},
        {"12px ''", "normal", "normal", "12px", ""},
    };
    for (const Case &c : cases) {
        TvdxCSSStyle s;
        // Parts the shorthand omits are set to "normal", and the 14px after the slash must not end
        // up in font-size. Quotes around a family name are removed.
        s.SetStyle(QStringLiteral("font"), QString::fromUtf8(c.font));
        ClarifyFontShorthand(s);
        EXPECT_EQ(s.GetStyle(QStringLiteral("font-style")), QString::fromUtf8(c.style)) << c.font;
        EXPECT_EQ(s.GetStyle(QStringLiteral("font-weight")), QString::fromUtf8(c.weight)) << c.font;
        EXPECT_EQ(s.GetStyle(QStringLiteral("font-size")), QString::fromUtf8(c.size)) << c.font;
        EXPECT_EQ(s.GetStyle(QStringLiteral("font-family")), QString::fromUtf8(c.family)) << c.font;
    }
    // Longhands of the same list win wherever they stand.
    TvdxCSSStyle s;
    // The longhand stands first on purpose: if the last declaration simply won, the size would be
    // 12px.
    s.SetValuesFromText(QStringLiteral("font-size: 20px; font: bold 12px Arial"));
    ClarifyFontShorthand(s);
    EXPECT_EQ(s.GetStyle(QStringLiteral("font-size")), QStringLiteral("20px"));
}

class SvgFontFamilies : public ::testing::Test {
protected:
    // The provider outlives the test that set it, so without this reset later tests would resolve
    // against a made-up font list.
    void TearDown() override { SetSVGFontFamiliesProvider({}); }
    static void installed(QStringList list)
    {
        // The list is captured by copy because the provider is called after this function has
        // returned.
        SetSVGFontFamiliesProvider([list] { return list; });
    }
};

TEST_F(SvgFontFamilies, ThreePasses)
{
    // Arial is not in this list, yet it is the answer when all passes fail, so the result need not
    // be an installed font. Georgia is listed, which makes the last case telling: "cursive" stops
    // the search before Georgia is reached.
    installed({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Georgia")});
    // Pass one: a generic name takes its first installed candidate.
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Nowhere, monospace")), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("'Georgia', serif")), QStringLiteral("Georgia"));
    // Pass two: a known but missing candidate goes through its row.
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Helvetica")), QStringLiteral("Liberation Sans"));
    // Pass three.
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Nowhere, \"Elsewhere\"")), QStringLiteral("Arial"));
    // A generic row without any installed font ends the first pass empty.
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("cursive, Georgia")), QStringLiteral("Arial"));
}

TEST_F(SvgFontFamilies, DefaultEnvironmentIsTheFontDatabase)
{
    SetSVGFontFamiliesProvider({});
    // The install script installs Liberation fonts.
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("sans-serif")), QStringLiteral("Liberation Sans"));
}
