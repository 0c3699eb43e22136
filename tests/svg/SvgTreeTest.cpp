/*
 * Loads small SVG documents from text or fixture files and checks what their elements answer:
 * resolved lengths, font sizes, paints, opacities, matrices, bounds and defaults. Most tests build
 * a Doc, pick elements by id and read them through the at... methods, which combine an element's
 * own styles, the style sheet and its ancestors. Matrices have to be calculated before they are
 * read, while a ReadingPass lets elements keep inherited values for as long as it is in scope. The
 * later tests compare the text dump, feed in broken or oversized input, and load one root again
 * and again to watch its attribute storage.
 */
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGDump.h"
#include "svg/vdSVGRoot.h"
#include "svg/vdSVGXML.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A loaded document and its elements by id.
struct Doc {
    // The references that operator[] hands out point into this tree, so they must not be used
    // after the Doc is gone.
    TSVGRootObj root;
    explicit Doc(const char *text) { root.LoadFromText(QString::fromUtf8(text)); }
    TSVGElementObj &operator[](const char *id)
    {
        TSVGElementObj *e = root.FindByID(QString::fromUtf8(id));
        // A mistyped id ends the test with its name in the message instead of a null dereference.
        if (!e)
            throw Exception(QStringLiteral("no element ") + QString::fromUtf8(id));
        return *e;
    }
};

// Gives the message of the Exception that f raises, or an empty string when f returns normally, so
// a comparison with a real message also fails when nothing was thrown. Exceptions of unrelated
// types pass through to the test runner.
QString thrownBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SvgTree, LengthsResolve)
{
    Doc d(R"x(<svg width="400" height="100" viewBox="0 0 200 100">
      <rect id="r" width="50%" height="10%" stroke-width="10%"/>
      <g id="g" font-size="10">
        <text id="t" font-size="2em" x="2em 1in" dx="3ex"/>
        <rect id="em" x="2em" y="1.5em"/>
      </g>
      <svg id="inner" viewBox="0 0 50 40"><rect id="ir" width="50%" height="50%"/></svg>
    </svg>)x");
    // Percentages are taken of the view box, not of the width and height attributes: 50% of 200 is
    // 100, although the svg is 400 wide.
    EXPECT_FLOAT_EQ(d["r"].atLengthAuto(at_width), 100);
    EXPECT_FLOAT_EQ(d["r"].atLengthAuto(at_height), 10);
    // Against the diagonal measure of the host's view box.
    EXPECT_NEAR(d["r"].atLengthInherit(at_stroke_width), 0.1f * std::sqrt((200.0f * 200 + 100 * 100) / 2), 1e-3);
    // An em in font-size means the parent's size, 2 x 10 = 20. In x it means the element's own
    // size, so 2em there is 2 x 20 = 40, and 1in is 96.
    EXPECT_FLOAT_EQ(d["t"].atLengthInherit(at_font_size), 20);
    const std::vector<float> x = d["t"].atLengthList(at_x);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_FLOAT_EQ(x[0], 40);
    EXPECT_FLOAT_EQ(x[1], 96);
    // An ex counts as half an em: 3 x 0.5 x 20 = 30.
    EXPECT_FLOAT_EQ(d["t"].atLengthList(at_dx).at(0), 30);
    EXPECT_FLOAT_EQ(d["em"].atLength(at_x), 20);
    EXPECT_FLOAT_EQ(d["em"].atLength(at_y), 15);
    // The nearest svg is the host, so the inner view box of 50 x 40 counts here and not the outer
    // one.
    EXPECT_FLOAT_EQ(d["ir"].atLengthAuto(at_width), 25);
    EXPECT_FLOAT_EQ(d["ir"].atLengthAuto(at_height), 20);
    // The stand-in root's default font size.
    EXPECT_FLOAT_EQ(d["r"].FontSize(), 16);
}

TEST(SvgTree, FontSizesInPercentKeywordsAndShorthands)
{
    Doc d(R"x(<svg font-size="62.5%">
      <g id="g" font-size="200%">
        <g id="h" font-size="larger"><rect id="small" font-size="small"/></g>
        <g><g><text id="t" style="font: italic bold 30px serif">x</text></g></g>
      </g>
      <rect id="em" font-size="1.5em" width="50%"/>
    </svg>)x");
    // Percentages and relative keywords are of the parent's size, the root's of the default.
    EXPECT_FLOAT_EQ(d.root.FontSize(), 10);
    // The chain runs 62.5% of 16 = 10, then 200% of that = 20, then larger, a factor of 1.2, = 24.
    EXPECT_FLOAT_EQ(d["g"].FontSize(), 20);
    EXPECT_FLOAT_EQ(d["h"].FontSize(), 24);
    // An absolute keyword ignores the parent: small is 13 even below a size of 24.
    EXPECT_FLOAT_EQ(d["small"].FontSize(), 13);
    EXPECT_FLOAT_EQ(d["em"].FontSize(), 15);
    // The shorthand in the style of an element at any depth.
    EXPECT_FLOAT_EQ(d["t"].FontSize(), 30);
    EXPECT_FLOAT_EQ(d["t"].atFontWeight(), 700);
    EXPECT_EQ(d["t"].atSpecificWord(at_font_style), svg_italic);
}

TEST(SvgTree, InheritedAndDefaultValues)
{
    Doc d(R"x(<svg>
      <g id="g" display="none" visibility="hidden" stroke-dasharray="5,10,15" stroke-miterlimit="0.5"
         color="#336699" fill="currentColor" font-weight="bold" text-decoration="underline">
        <rect id="r" font-weight="lighter" stroke-dasharray="none"/>
        <circle id="c" visibility="inherit" display="block" font-weight="heavy"/>
      </g>
      <linearGradient id="lg"><stop id="s" stop-color="currentcolor" color="red"/></linearGradient>
    </svg>)x");
    // Tells an explicit none apart from a real list, since an empty vector alone would not say why
    // it is empty.
    TSVGSpecificWord sw;
    // A dash list with an odd number of entries is repeated once, so that dashes and gaps pair up:
    // 5,10,15 becomes six entries.
    const std::vector<float> dash = d["c"].atLengthListNoneInherit(at_stroke_dasharray, sw);
    EXPECT_EQ(sw, vdx_noMater);
    EXPECT_EQ(dash, (std::vector<float>{5, 10, 15, 5, 10, 15}));
    EXPECT_TRUE(d["r"].atLengthListNoneInherit(at_stroke_dasharray, sw).empty());
    EXPECT_EQ(sw, svg_none);
    // A miter limit below 1 is raised to 1; without the attribute it is 4.
    EXPECT_FLOAT_EQ(d["c"].atNumberInherit(at_stroke_miterlimit), 1);
    EXPECT_FLOAT_EQ(d.root.atNumberInherit(at_stroke_miterlimit), 4);
    // An ancestor's display of none beats the circle's own block, which is also why the circle
    // needs no painting further down.
    EXPECT_EQ(d["c"].atSpecificWord(at_display), svg_none);
    EXPECT_EQ(d["c"].atSpecificWord(at_visibility), svg_visible);
    EXPECT_EQ(d["g"].atSpecificWord(at_visibility), svg_hidden);
    EXPECT_FALSE(d["c"].IsNeedsPainting());
    // The circle inherits the group's fill, whose currentColor resolves to the group's color,
    // #336699.
    const TSVGPaint fill = d["c"].atPaint(at_fill);
    ASSERT_EQ(fill.SW, vdx_RGBA);
    EXPECT_EQ(fill.R, 0x33);
    EXPECT_EQ(fill.B, 0x99);
    // One step lighter than the inherited bold, 700, is 400.
    EXPECT_EQ(d["r"].atFontWeight(), 400);
    EXPECT_EQ(d["c"].atFontWeight(), 700); // an unparsable weight is ignored
    EXPECT_TRUE(d["c"].atSpecificWordSet(at_text_decoration).test(svg_underline));
    EXPECT_TRUE(d.root.atSpecificWordSet(at_text_decoration).none());
    EXPECT_EQ(d.root.atPaint(at_stroke).SW, svg_none);
    EXPECT_EQ(d.root.atStringInherit(at_font_family), QStringLiteral("times"));
    // The keyword is accepted in lower case too, and it takes the color set on the stop itself.
    EXPECT_EQ(d["s"].atColorCurrent(at_stop_color).R, 255);
}

TEST(SvgTree, OpacityProducts)
{
    Doc d(R"x(<svg opacity="0.8">
      <g id="g" opacity="0.5" fill-opacity="0.5"><rect id="r" fill-opacity="50%" stroke-opacity="0.4"/></g>
    </svg>)x");
    // The element's own fill-opacity, the group's fill-opacity and the opacity of both ancestors
    // are all multiplied: 0.5 x 0.5 x 0.5 x 0.8 = 0.1. The stroke product leaves the group's
    // fill-opacity out: 0.4 x 0.5 x 0.8 = 0.16.
    EXPECT_FLOAT_EQ(d["r"].CalcFillOpacity(), 0.5f * 0.5f * 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(d["r"].CalcStrokeOpacity(), 0.4f * 0.5f * 0.8f);
    // The external opacity is one more factor on top of the tree's own, taking the stroke from
    // 0.16 to 0.08. Full opacity then overrides the whole product with 1.
    d.root.SetExternalOpacity(0.5f);
    EXPECT_FLOAT_EQ(d["r"].CalcStrokeOpacity(), 0.4f * 0.5f * 0.8f * 0.5f);
    d.root.SetIsFullOpacity(true);
    EXPECT_FLOAT_EQ(d["r"].CalcFillOpacity(), 1);

    Doc simple(R"x(<svg><g opacity="0.5"><rect id="r" fill-opacity="0.5"/></g></svg>)x");
    EXPECT_FLOAT_EQ(simple["r"].CalcFillOpacity(), 0.25f);
}

namespace {

// These answers depend on an element's ancestors, so they would show a stale or misplaced kept
// value.
struct Inherited {
    float fontSize, fill, stroke;
};

// Every element's font size and opacity products, in document order.
std::vector<Inherited> inheritedValues(TSVGRootObj &root, bool deepestFirst)
{
    // The list grows while it is walked, which is why the loop uses an index and not iterators.
    // Children are appended behind everything already waiting, so an element always stands after
    // its parent.
    std::vector<TSVGElementObj *> order{&root};
    for (size_t i = 0; i < order.size(); ++i)
        for (int k = 0; k < order[i]->Count(); ++k)
            order.push_back(order[i]->GetItem(k));
    std::vector<Inherited> out(order.size());
    for (size_t n = 0; n < order.size(); ++n) {
        // Walking backwards asks every child before its parent, so nothing has been kept above it
        // yet. Results still go to the element's own index, which lets both directions be compared
        // entry by entry.
        const size_t i = deepestFirst ? order.size() - 1 - n : n;
        TSVGElementObj *e = order[i];
        out[i] = {e->FontSize(), e->CalcFillOpacity(), e->CalcStrokeOpacity()};
        // The font size is the attribute's inherited value wherever the element reads it.
        if (e->GetIsAttrEnabled(at_font_size)) {
            EXPECT_FLOAT_EQ(out[i].fontSize, e->atLengthInherit(at_font_size)) << i;
        }
    }
    return out;
}

} // namespace

// Elements keep inherited values while a reading pass runs: what they answer
// then, asked root first or deepest first, is what they answer without one.
TEST(SvgTree, InheritedValuesKeptDuringAReadingPass)
{
    // The first document mixes relative sizes with a level that sets none: 20, 40, 60, 60, 60, and
    // below that the keywords larger and smaller.
    const char *docs[] = {
        R"x(<svg font-size="20" opacity="0.8"><g font-size="2em" opacity="0.5" fill-opacity="0.5">
          <g font-size="150%" stroke-opacity="0.25"><g><g font-size="inherit" opacity="0.9">
          <rect font-size="larger" fill-opacity="0.5"/><text font-size="smaller">a<tspan font-size="1.5em">b</tspan></text>
          </g></g></g></g></svg>)x",
        // Absent levels, keywords and inherit under elements that read no font size.
        R"x(<svg><linearGradient font-size="3em"><stop font-size="2em" stop-opacity="0.5"/></linearGradient>
          <g font-size="12"><g><g><circle font-size="inherit" r="1em"/></g></g><g font-size="x-large"/></g></svg>)x",
        // Pattern content: lengths there follow the tile painted.
        R"x(<svg font-size="10"><pattern id="p" font-size="2em" opacity="0.5"><g font-size="2em" fill-opacity="0.5">
          <rect font-size="50%"/></g></pattern><rect fill="url(#p)" width="10" height="10"/></svg>)x",
    };
    for (const char *text : docs) {
        TSVGRootObj root;
        root.LoadFromText(QString::fromUtf8(text));
        root.Prepare();
        // Read without a pass, these are the reference values for both orders.
        const std::vector<Inherited> plain = inheritedValues(root, false);
        for (bool deepestFirst : {false, true}) {
            // The pass belongs to the loop body, so it ends with each round and the second order
            // does not start inside the first one's pass.
            TSVGRootObj::ReadingPass pass(root);
            const std::vector<Inherited> kept = inheritedValues(root, deepestFirst);
            // The loop below indexes both vectors by the same number, so a difference in size has
            // to stop the test here.
            ASSERT_EQ(kept.size(), plain.size());
            for (size_t i = 0; i < plain.size(); ++i) {
                EXPECT_FLOAT_EQ(kept[i].fontSize, plain[i].fontSize) << text << " element " << i;
                EXPECT_FLOAT_EQ(kept[i].fill, plain[i].fill) << text << " element " << i;
                EXPECT_FLOAT_EQ(kept[i].stroke, plain[i].stroke) << text << " element " << i;
            }
        }
    }
}

// What an ancestor changes between passes, and the placement within one,
// reaches the values its descendants kept.
TEST(SvgTree, KeptInheritedValuesFollowChanges)
{
    Doc d(R"x(<svg><g id="g" font-size="10" opacity="0.5"><g font-size="2em">
      <rect id="r" font-size="150%" fill-opacity="0.5"/></g></g></svg>)x");
    TSVGElementObj &r = d["r"];
    {
        // The braces end this pass before the attributes are changed further down; the new values
        // are then read in a pass of their own.
        TSVGRootObj::ReadingPass pass(d.root);
        // 10 x 2 x 1.5 = 30, and the opacity is 0.5 x 0.5 = 0.25.
        EXPECT_FLOAT_EQ(r.FontSize(), 30);
        EXPECT_FLOAT_EQ(r.CalcFillOpacity(), 0.25f);
        // These root settings change while the pass is running, so a kept product must not hide
        // them: 0.25 becomes 0.125, then 1, then 0.125 again.
        d.root.SetExternalOpacity(0.5f);
        EXPECT_FLOAT_EQ(r.CalcFillOpacity(), 0.125f);
        d.root.SetIsFullOpacity(true);
        EXPECT_FLOAT_EQ(r.CalcFillOpacity(), 1);
        d.root.SetIsFullOpacity(false);
        EXPECT_FLOAT_EQ(r.CalcFillOpacity(), 0.125f);
    }
    d["g"].GetAttrObj(at_font_size)->ReadValue(QStringLiteral("20"));
    d["g"].GetAttrObj(at_opacity)->ReadValue(QStringLiteral("1"));
    {
        TSVGRootObj::ReadingPass pass(d.root);
        // The doubled base size gives 20 x 2 x 1.5 = 60. The group's opacity is now 1, but the
        // external 0.5 set in the first pass still applies, so the fill is 0.5 x 0.5 = 0.25.
        EXPECT_FLOAT_EQ(r.FontSize(), 60);
        EXPECT_FLOAT_EQ(r.CalcFillOpacity(), 0.25f);
    }
    // The dump reads in a pass of its own each time.
    Doc e(R"x(<svg><g id="g" font-size="10"><g font-size="2em"><rect font-size="150%"/></g></g></svg>)x");
    // The space at the end of the searched text keeps 30 from matching a longer number. After the
    // change the size is 4 x 2 x 1.5 = 12.
    EXPECT_TRUE(SVGDumpTree(e.root).contains(QStringLiteral("rect font-size=30 ")));
    e["g"].GetAttrObj(at_font_size)->ReadValue(QStringLiteral("4"));
    EXPECT_TRUE(SVGDumpTree(e.root).contains(QStringLiteral("rect font-size=12 ")));
}

TEST(SvgTree, CascadeOrder)
{
    Doc d(R"x(<svg><style>
      * { fill: gray } rect { fill: silver } .b { fill: blue } .a { fill: green }
      #r1 { fill: yellow } rect#r1 { fill: orange }
    </style><rect id="r1" class="a  b" style="fill: red" fill="black"/></svg>)x");
    TSVGElementObj &r = d["r1"];
    const TvdxCSSList &rules = d.root.StyleList();
    // Strongest first: the inline style, then the sheet's rules from the most specific selector to
    // the universal one, and last the presentation attributes, which lose even to the * rule.
    // Pointers are compared, so the sequence has to refer to the very style objects and not to
    // equal copies.
    const std::vector<const TvdxCSSStyle *> expected = {
        &r.InlineStyle(),
        rules.GetStyleByName(QStringLiteral("rect#r1")),
        rules.GetStyleByName(QStringLiteral("#r1")),
        rules.GetStyleByName(QStringLiteral(".a")),
        rules.GetStyleByName(QStringLiteral(".b")),
        rules.GetStyleByName(QStringLiteral("rect")),
        rules.GetStyleByName(QStringLiteral("*")),
        &r.AttributeStyle(),
    };
    EXPECT_EQ(r.StylesApplyingSequence(), expected);
    // The inline red wins over all the others.
    EXPECT_EQ(r.atPaint(at_fill).R, 255);
}

TEST(SvgTree, CascadeSources)
{
    Doc d(R"x(<svg><style>.c { fill: green } circle { cx: 7 } radialGradient { cx: 9 } #bad { fill: blue }</style>
      <rect id="sheet" class="c" fill="red"/>
      <rect id="inline" class="c" fill="red" style="fill: #0000ff"/>
      <rect id="bad" style="fill: nonsense"/>
      <circle id="circle" cx="1"/>
      <radialGradient id="rg" cx="20"/>
      <rect id="own" x="3" style="x: 5"/>
    </svg>)x");
    // A rule of the sheet beats the fill attribute, and the inline style beats both.
    EXPECT_EQ(d["sheet"].atPaint(at_fill).G, 128);
    EXPECT_EQ(d["inline"].atPaint(at_fill).B, 255);
    // The inline text wins even though it does not parse: the default stays.
    EXPECT_EQ(d["bad"].atPaint(at_fill).R, 0);
    EXPECT_EQ(d["bad"].atPaint(at_fill).B, 0);
    // On a circle the sheet's cx of 7 replaces the attribute's 1. On a radial gradient the sheet's
    // cx is passed over and the attribute's 20 counts.
    EXPECT_FLOAT_EQ(d["circle"].atLength(at_cx), 7);
    EXPECT_FLOAT_EQ(d["rg"].atLength(at_cx), 20);
    EXPECT_FLOAT_EQ(d["own"].atLength(at_x), 5);
}

TEST(SvgTree, Errors)
{
    // Wrong use by calling code raises an exception with a fixed message, unlike bad text in a
    // document, which is read as a default.
    Doc d(R"x(<svg><linearGradient><stop id="s"/></linearGradient><rect id="r"/></svg>)x");
    EXPECT_EQ(thrownBy([&] { d["s"].GetAttrObj(at_fill); }), QStringLiteral("Unsupported: \"stop.fill\""));
    // The alpha reader answers 1 here instead of raising, even though a stop refuses fill itself.
    EXPECT_FLOAT_EQ(d["s"].atAlpha(at_fill_opacity), 1);
    EXPECT_EQ(thrownBy([&] { d["r"].GetAttrObj(at_fill)->GetAlpha(); }), QStringLiteral("Wrong SVG Value"));
    EXPECT_EQ(thrownBy([&] { d["r"].GetPatternFactor(); }), QStringLiteral("GetPatternFactor outside <pattern>"));
    EXPECT_EQ(thrownBy([&] { d["r"].GetDirectionalSize(sdNo); }), QStringLiteral("Wrong Direction"));
    EXPECT_EQ(thrownBy([&] { d["s"].GetBounds(); }), QStringLiteral("stop.GetBounds"));
    EXPECT_EQ(thrownBy([&] { CreateAttributeObj(&d["r"], at_class); }),
              QStringLiteral("Unsupported SVG attribute: \"class\""));
}

TEST(SvgTree, BadValuesNeverRaise)
{
    Doc d(R"x(<svg><rect id="r" transform="rotate(10%) translate(5,6)" font-weight="x" width="1e99"
      stroke-dasharray="a,b" x="--1" fill="rgb(1,2)" points="1 2 3"/></svg>)x");
    // The transform with a percentage angle is ignored as a whole.
    EXPECT_TRUE(SameMatrix(d["r"].atMatrix(at_transform), IdentityMatrix()));
    // 1e99 does not fit a float and --1 is no number; both lengths read as 0.
    EXPECT_FLOAT_EQ(d["r"].atLengthAuto(at_width), 0);
    EXPECT_FLOAT_EQ(d["r"].atLength(at_x), 0);
    EXPECT_EQ(d["r"].atFontWeight(), 400);
    // Dumping must also get through the element without raising, including the bad values that are
    // not asked for one by one above.
    EXPECT_FALSE(SVGDumpTree(d.root).isEmpty());
}

TEST(SvgTree, MatricesAndBounds)
{
    Doc d(R"x(<svg width="100" height="100" viewBox="0 0 200 100">
      <g id="g" transform="translate(10,20)"><rect id="r" transform="scale(2)"/></g>
      <g id="empty"/>
      <svg id="inner" x="5" y="5" width="50" height="50" viewBox="0 0 10 10"><rect id="ir"/></svg>
      <pattern id="p"><rect id="pr" transform="translate(1,1)"/></pattern>
    </svg>)x");
    // The complete and inner matrices read below are results of this call.
    d.root.CalculateMatrices();
    // meet: scale 0.5, centred vertically (offset 25).
    EXPECT_TRUE(SameMatrix(d.root.CompleteMatrix(), {0.5f, 0, 0, 0.5f, 0, 25}));
    // The complete matrix goes all the way out: scale 2, then the shift by (10,20), then the
    // root's 0.5 with its offset, giving scale 1 and a shift of (5, 10 + 25). The inner matrix
    // stops at the nearest svg and leaves the root's part out.
    EXPECT_TRUE(SameMatrix(d["r"].CompleteMatrix(), {1, 0, 0, 1, 5, 35}));
    EXPECT_TRUE(SameMatrix(d["r"].InnerMatrix(), {2, 0, 0, 2, 10, 20}));
    EXPECT_TRUE(SameMatrix(d["ir"].InnerMatrix(), IdentityMatrix()));
    // The inner view box scales by 50 / 10 = 5, times the root's 0.5 is 2.5. Its corner (5,5)
    // lands at (2.5, 2.5 + 25).
    EXPECT_TRUE(SameMatrix(d["ir"].CompleteMatrix(), {2.5f, 0, 0, 2.5f, 2.5f, 27.5f}));
    // Pattern content is calculated by a call of its own, and its matrix ends at the pattern: the
    // root's scale of 0.5 does not appear in it.
    d["pr"].CalcMatrix();
    EXPECT_TRUE(SameMatrix(d["pr"].CompleteMatrix(), {1, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(SameBounds(d["empty"].GetBounds(), {0, 0, 0, 0}));
    // A nested svg gives its bounds in its own view box units, not as the 50 x 50 area it covers
    // outside.
    EXPECT_TRUE(SameBounds(d["inner"].GetBounds(), {0, 0, 10, 10}));
}

TEST(SvgTree, RootSizes)
{
    // A missing side follows from the view box's proportions: width 200 with a box of 100 x 50
    // gives height 100. With neither size nor view box the result is 300 x 150, which is also what
    // percentages refer to, so 50% is 150.
    struct Case {
        const char *text;
        float w, h;
    } cases[] = {
        {R"x(<svg viewBox="0 0 24 24"/>)x", 24, 24},
        {R"x(<svg width="200" viewBox="0 0 100 50"/>)x", 200, 100},
        {R"x(<svg height="100" viewBox="0 0 100 50"/>)x", 200, 100},
        {R"x(<svg/>)x", 300, 150},
        {R"x(<svg width="50%" height="1in"/>)x", 150, 96},
    };
    for (const Case &c : cases) {
        Doc d(c.text);
        EXPECT_FLOAT_EQ(d.root.GetWidth(), c.w) << c.text;
        EXPECT_FLOAT_EQ(d.root.GetHeight(), c.h) << c.text;
    }
}

TEST(SvgTree, FactorySkipsUnknownElements)
{
    Doc d(R"x(<svg><clippath><rect id="a"/></clippath><foreignObject><rect id="b"/></foreignObject>
      <svg:rect id="c"/><clipPath id="cp"><rect id="d"/></clipPath><rect id="dup"/><g><rect id="dup"/></g></svg>)x");
    // The clipPath, the first dup and the g remain. Names are matched with their case and without
    // a prefix, and a skipped element takes its children with it.
    EXPECT_EQ(d.root.Count(), 3);
    EXPECT_EQ(d.root.FindByID(QStringLiteral("a")), nullptr);
    EXPECT_EQ(d.root.FindByID(QStringLiteral("b")), nullptr);
    EXPECT_EQ(d.root.FindByID(QStringLiteral("c")), nullptr);
    EXPECT_NE(d.root.FindByID(QStringLiteral("d")), nullptr);
    // With a repeated id the first element in the document is found, here the root's direct child.
    EXPECT_EQ(d.root.FindByID(QStringLiteral("dup"))->Parent(), &d.root);
    // An empty id finds nothing, although the g has no id at all.
    EXPECT_EQ(d.root.FindByID(QString()), nullptr);

    // Text whose top element is not a lower-case svg raises nothing; it leaves the root without
    // children and without source.
    for (const char *text : {"<SVG/>", "<html><svg/></html>", "text before"}) {
        TSVGRootObj root;
        root.LoadFromText(QString::fromUtf8(text));
        EXPECT_EQ(root.Count(), 0) << text;
        EXPECT_TRUE(root.Source().isEmpty()) << text;
    }
    TSVGRootObj broken;
    EXPECT_EQ(thrownBy([&] { broken.LoadFromText(QStringLiteral("<svg><rect <g")); }),
              QStringLiteral("Invalid file format: the file is cut short (it ends inside a tag)"));
    // A document cut off inside a tag raises and leaves no half-built tree behind.
    EXPECT_EQ(broken.Count(), 0);
}

TEST(SvgTree, ForcedPercentInsideObjectBoundingBoxPattern)
{
    Doc d(R"x(<svg><pattern id="p" patternContentUnits="objectBoundingBox"><rect id="r" x="0.5"/></pattern>
      <pattern id="q" patternContentUnits="objectBoundingBox" viewBox="0 0 1 1"><rect id="s" x="0.5"/></pattern>
    </svg>)x");
    // Without a view box on the pattern, a plain 0.5 is read as 50%, and 50% of the host's 300 is
    // 150. With a view box the number stays as written.
    EXPECT_TRUE(d["r"].IsForceLengthToPercent());
    EXPECT_FLOAT_EQ(d["r"].atLength(at_x), 150); // 50% of the stand-in host
    EXPECT_FALSE(d["s"].IsForceLengthToPercent());
    EXPECT_FLOAT_EQ(d["s"].atLength(at_x), 0.5f);
}

TEST(SvgTree, ClonesShareNothing)
{
    Doc d(R"x(<svg><style>.a { stroke: blue }</style>
      <g id="g" class="a" style="fill: red" transform="translate(1,2)"><rect id="r" width="5"/></g></svg>)x");
    TSVGElementObj &g = d["g"];
    g.GetAttrObj(at_transform);
    // The caller owns the copy and deletes it below; the root then still has its single child.
    TSVGElementObj *copy = g.Clone(&d.root);
    ASSERT_EQ(copy->Count(), 1);
    for (const TvdxCSSStyle *s : copy->StylesApplyingSequence()) {
        EXPECT_NE(s, &g.InlineStyle());
        EXPECT_NE(s, &g.AttributeStyle());
    }
    // The source's lists change; the copy reads its own.
    g.InlineStyle().Clear();
    g.InlineStyle().SetStyle(QStringLiteral("fill"), QStringLiteral("blue"));
    EXPECT_EQ(copy->atPaint(at_fill).R, 255);
    // The copy still matches the rule for class a in the document's sheet, so its stroke is blue
    // while its fill stays the inline red.
    EXPECT_EQ(copy->atPaint(at_stroke).B, 255);
    EXPECT_TRUE(SameMatrix(copy->atMatrix(at_transform), {1, 0, 0, 1, 1, 2}));
    EXPECT_FLOAT_EQ(copy->GetItem(0)->atLengthAuto(at_width), 5);
    delete copy;
    EXPECT_EQ(d.root.Count(), 1);
}

TEST(SvgTree, DumpOfFixtures)
{
    // Each expected line is searched for as a part of the dump, and its leading spaces show the
    // nesting, two for each level. The numbers can be followed: in inherit.svg a 200 x 100 view
    // box sliced into 100 x 100 keeps scale 1 and is centred by (100 - 200) / 2 = -50, which with
    // x=10 gives -40.
    struct Case {
        const char *file;
        std::vector<const char *> lines;
    } cases[] = {
        {"cascade.svg",
         {"    rect #r1 fill=#008000 fill-opacity=0.50 font-size=12 height=10 stroke=#000080 stroke-linecap=round "
          "stroke-linejoin=bevel stroke-width=2 width=100 x=24 fill-opacity*=0.25 stroke-opacity*=0.50 "
          "matrix=(1,0,0,1,10,20)",
          "    circle cx=40 font-size=12 r=5 ",
          "    radialGradient #rg cx=60 "}},
        {"inherit.svg",
         {"      path color=#336699 d=\"M0 0L10 10\" display=none fill=#336699 font-family=\"Liberation Sans\" "
          "font-size=12 font-style=italic font-weight=400 stroke=url(#grad) stroke-dasharray=5,10,15,5,10,15 "
          "stroke-miterlimit=1 ",
          "  svg height=100 preserveAspectRatio=xMidYMid/slice viewBox=0,0,200,100 width=100 x=10 y=10 "
          "fill-opacity*=1 stroke-opacity*=1 matrix=(1,0,0,1,-40,10)"}},
        {"entities.svg",
         {"svg height=96 width=377.95 ",
          "  text #t&1 font-family=\"\"Liberation Serif\", serif\" ",
          "  g transform=(3,0,0,3,1,2) "}},
    };
    for (const Case &c : cases) {
        TSVGRootObj root;
        root.LoadFromFile(vdtest::dataPath(QStringLiteral("svg/") + QLatin1String(c.file)));
        const QString dump = SVGDumpTree(root);
        for (const char *line : c.lines)
            EXPECT_TRUE(dump.contains(QString::fromUtf8(line))) << c.file << "\n" << line << "\n" << dump.toStdString();
    }
}

TEST(SvgTree, DumpNumbers)
{
    // Whole numbers are printed without decimals and others with two; a negative zero loses its
    // sign, so equal trees give equal dumps.
    EXPECT_EQ(SVGDumpNumber(3), QStringLiteral("3"));
    EXPECT_EQ(SVGDumpNumber(-0.0f), QStringLiteral("0"));
    EXPECT_EQ(SVGDumpNumber(37.795277f), QStringLiteral("37.80"));
    EXPECT_EQ(SVGDumpNumber(-2.5f), QStringLiteral("-2.50"));
}

TEST(SvgTree, HostileInput)
{
    // The groups are never closed, and the growing font size would leave the range of a float long
    // before the last level.
    QString deep = QStringLiteral("<svg>");
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("<g fill=\"inherit\" font-size=\"1.1em\">");
    QString huge = QStringLiteral("<svg><rect width=\"") + QString(1 << 20, u'9') + QStringLiteral("\"/></svg>");
    // These cover too much depth, a number of about a million digits, values around and beyond the
    // largest float, stray bytes before and inside a tag, and a style sheet whose braces and
    // comment do not close. The byte string needs its length of 12 spelled out because it starts
    // with a zero byte.
    const QString inputs[] = {
        deep,
        huge,
        QStringLiteral("<svg><rect x=\"1e39\" y=\"-1e39\" width=\"340282350000000000000000000000000000000000\"/>"),
        QString::fromLatin1(QByteArray("\x00\x01<svg\xff\xfe<!--", 12)),
        QStringLiteral("<svg><style>{{{}}} .a{ /* </style><rect class=\"a\"/>"),
    };
    for (const QString &text : inputs) {
        TSVGRootObj root;
        // Refusing the text as invalid XML is an accepted outcome; any other exception ends the
        // test as a failure.
        try {
            root.LoadFromText(text);
            SVGDumpTree(root);
        } catch (const TvdInvalidXMLException &) {
        }
    }
    // Deeper than the tree reads is refused, not cut to what it reads; as
    // deep as it reads is read whole.
    TSVGRootObj tooDeep;
    EXPECT_EQ(thrownBy([&] { tooDeep.LoadFromText(deep); }),
              QStringLiteral("Invalid file format: its elements nest deeper than 128 levels"));
    // The refusal comes with an empty root, so a caller cannot mistake a partial tree for the
    // document.
    EXPECT_EQ(tooDeep.Count(), 0);
    TSVGRootObj root;
    root.LoadFromText(QStringLiteral("<svg>") + QStringLiteral("<g>").repeated(TSVGElementObj::MaxDepth)
                      + QStringLiteral("</g>").repeated(TSVGElementObj::MaxDepth) + QStringLiteral("</svg>"));
    // Counts the steps from the root to the innermost group. The root itself is not counted, so
    // MaxDepth groups below it are still accepted.
    int depth = 0;
    for (TSVGElementObj *e = &root; e->Count() > 0; e = e->GetItem(0))
        ++depth;
    EXPECT_EQ(depth, TSVGElementObj::MaxDepth);
}

// Long values of many small parts stay linear to read.
TEST(SvgTree, ManyPartsStayLinear)
{
    // No time is measured here: reading that restarts its search at every part would show as a
    // test that takes very long. The checks below only make sure that the values after all those
    // parts are still right.
    QString transforms, sheet;
    for (int i = 0; i < 100000; ++i) {
        transforms += QStringLiteral("scale(1) ");
        sheet += QStringLiteral("/**/");
    }
    QString closers(200000, u')');
    TSVGRootObj root;
    root.LoadFromText(QStringLiteral("<svg><style>") + sheet + QStringLiteral(".a{fill:red}</style><g transform=\"")
                      + transforms + QStringLiteral("\"/><g transform=\"") + closers
                      + QStringLiteral("(\"/><rect class=\"a\"/></svg>"));
    // The two groups and the rect; the style element is not a child of the tree.
    ASSERT_EQ(root.Count(), 3);
    // A hundred thousand scale(1) functions multiply to the identity.
    EXPECT_TRUE(SameMatrix(root.GetItem(0)->atMatrix(at_transform), IdentityMatrix()));
    EXPECT_EQ(root.GetItem(2)->atPaint(at_fill).R, 255);
}

// Defaults per attribute and element kind, under the stand-in host of 300 x 150.
TEST(SvgTree, AttributeDefaults)
{
    Doc d(R"x(<svg><circle id="circle"/><ellipse id="ellipse"/><rect id="rect"/><line id="line"/>
      <linearGradient id="lg"><stop id="stop"/></linearGradient><radialGradient id="rg"/>
      <pattern id="pattern"/><svg id="svg"/><text id="text"/><image id="image"/></svg>)x");
    // The non-zero defaults are percentages of the host: a radial gradient's centre is 50% of 300
    // and of 150, its focus follows the centre, and a linear gradient ends at 100% of the width,
    // 300.
    struct Case {
        const char *id;
        TSVGAttribute a;
        float value;
    } lengths[] = {
        {"circle", at_cx, 0},  {"circle", at_r, 0},   {"ellipse", at_cy, 0}, {"rg", at_cx, 150},
        {"rg", at_cy, 75},     {"rg", at_fx, 150},    {"rg", at_fr, 0},      {"line", at_x2, 0},
        {"lg", at_x1, 0},      {"lg", at_x2, 300},    {"lg", at_y2, 0},      {"rect", at_x, 0},
    };
    for (const Case &c : lengths)
        EXPECT_FLOAT_EQ(d[c.id].atLength(c.a), c.value) << c.id << "." << SVGAttributeName(c.a).toStdString();
    // The default radius is 50% of the diagonal measure: sqrt((300² + 150²) / 2) is about 237.2,
    // so about 118.6.
    EXPECT_FLOAT_EQ(d["rg"].atLength(at_r), 50 * std::sqrt((300.0f * 300 + 150 * 150) / 2) / 100);
    // A width that is not given reads as 0 on a rect but as the host's full size on a nested svg.
    EXPECT_FLOAT_EQ(d["rect"].atLengthAuto(at_width), 0);
    EXPECT_FLOAT_EQ(d["rect"].atLengthAuto(at_rx), 0);
    EXPECT_FLOAT_EQ(d["svg"].atLengthAuto(at_width), 300);
    EXPECT_FLOAT_EQ(d["svg"].atLengthAuto(at_height), 150);
    // An empty list and not a single 0, so a caller can tell that no position was given.
    EXPECT_TRUE(d["text"].atLengthList(at_x).empty());
    EXPECT_FLOAT_EQ(d["stop"].atAlpha(at_offset), 0);
    EXPECT_FLOAT_EQ(d["stop"].atAlpha(at_stop_opacity), 1);

    struct Word {
        const char *id;
        TSVGAttribute a;
        TSVGSpecificWord w;
    } words[] = {
        {"lg", at_gradientUnits, svg_objectBoundingBox},
        {"lg", at_spreadMethod, svg_pad},
        {"pattern", at_patternUnits, svg_objectBoundingBox},
        {"pattern", at_patternContentUnits, svg_userSpaceOnUse},
        {"rect", at_visibility, svg_visible},
        {"rect", at_fill_rule, svg_nonzero},
        {"rect", at_stroke_linecap, svg_butt},
        {"rect", at_stroke_linejoin, svg_miter},
        {"text", at_text_anchor, svg_start},
        {"text", at_dominant_baseline, svg_auto},
        {"text", at_font_style, svg_normal},
        {"rect", at_display, vdx_noMater},
    };
    for (const Word &w : words)
        EXPECT_EQ(d[w.id].atSpecificWord(w.a), w.w) << w.id << "." << SVGAttributeName(w.a).toStdString();
    const TSVGPreserveAspectRatio par = d["image"].atPAR();
    EXPECT_EQ(par.Align, svg_xMidYMid);
    EXPECT_EQ(par.MeetOrSlice, svg_meet);
    EXPECT_FLOAT_EQ(d["rect"].atFontWeight(), 400);
    EXPECT_FLOAT_EQ(d["rect"].atLengthInherit(at_stroke_width), 1);
    EXPECT_FLOAT_EQ(d["rect"].atLengthInherit(at_stroke_dashoffset), 0);
    const TSVGPaint fill = d["rect"].atPaint(at_fill);
    EXPECT_EQ(fill.SW, vdx_RGBA);
    EXPECT_EQ(fill.R + fill.G + fill.B, 0);
    // The stop's colour follows "color" by default.
    EXPECT_EQ(d["stop"].atColorCurrent(at_stop_color).R, 0);
    // An image takes no fill; asking for it is an error, its opacity is not.
    EXPECT_FALSE(d["image"].GetIsAttrEnabled(at_fill));
    EXPECT_TRUE(d["image"].GetIsAttrEnabled(at_opacity));
}

TEST(SvgTree, ReloadedDocumentKeepsItsStorageAndGivesTheSamePicture)
{
    // One document loads every fixture in turn, twice over: each answer (the
    // resolved tree and the painted pixels) equals a fresh document's, while
    // the attribute storage it keeps between loads stops growing.
    auto picture = [](TSVGRootObj &root) {
        // Painted on white at a small fixed size; a pixel that differs between the two documents
        // makes the images unequal.
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainterCanvas dc(img);
        root.PaintTo(dc);
        return img;
    };
    const QDir dir(vdtest::dataPath(QStringLiteral("svg")));
    const QStringList files = dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    // A missing or nearly empty fixture folder would otherwise let the loops pass with almost
    // nothing compared.
    ASSERT_GE(files.size(), 3);
    // This root lives through both rounds, while a fresh one is built for each file, so anything
    // left over from an earlier load shows up as a difference.
    TSVGRootObj reused;
    size_t capacity = 0;
    for (int round = 0; round < 2; ++round)
        for (const QString &f : files) {
            TSVGRootObj fresh;
            try {
                fresh.LoadFromFile(dir.filePath(f));
            } catch (const Exception &) {
                continue; // a hostile fixture: refused by both alike
            }
            reused.LoadFromFile(dir.filePath(f));
            EXPECT_EQ(SVGDumpTree(reused), SVGDumpTree(fresh)) << f.toStdString();
            EXPECT_TRUE(picture(reused) == picture(fresh)) << f.toStdString();
            // The first round records the largest capacity reached by any fixture. In the second
            // round every file has been loaded before, so none of them may need more than that.
            if (round == 0)
                capacity = std::max(capacity, reused.AttributePool().Capacity());
            else
                EXPECT_LE(reused.AttributePool().Capacity(), capacity) << f.toStdString();
        }
    // Clearing gives back every attribute in use but keeps the storage itself.
    reused.Clear();
    EXPECT_EQ(reused.AttributePool().Live(), 0u);
    EXPECT_GT(reused.AttributePool().Capacity(), 0u) << "a cleared document keeps a slab for its next load";
}
