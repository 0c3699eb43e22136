/*
 * Checks how colour and paint texts are read. ParsePaint fills a TSVGPaint whose SW field tells
 * what was found: a colour, a keyword or a reference, where a reference may carry a fallback
 * colour or keyword. A text that is no paint leaves the target as it was, so the tests preset a
 * value and look whether it survives. ParseColor is the narrower form, which accepts colours and
 * one keyword named by the caller. The colour names are compared with those of Qt.
 */
#include "svg/vdSVGColors.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// One text and its expected colour. With changes false the text must be refused, and the numbers
// are not looked at.
struct Expect {
    const char *text;
    bool changes;
    int r, g, b;
    float alpha;
};

} // namespace

TEST(SvgColors, PaintTexts)
{
    // Short hex forms double each digit, so "#36c8" is 33 66 CC with alpha 0x88. In rgb(), 50% of
    // 255 is 127.5 and rounds to 128, and 300 and -5 are limited to 255 and 0. A hue of -120 is
    // the same as 240, which is blue. The three-value and four-value function names are not
    // interchangeable, and alpha is a plain number, not a percentage.
    const Expect cases[] = {
        {"#FFF", true, 255, 255, 255, 1},
        {"#ffffff", true, 255, 255, 255, 1},
        {"#fFf0", true, 255, 255, 255, 0},
        {"#36c8", true, 0x33, 0x66, 0xCC, 0x88 / 255.0f},
        {"#ffffff80", true, 255, 255, 255, 128 / 255.0f},
        {"#3060C0FF", true, 0x30, 0x60, 0xC0, 1},
        {"#ggg", false, 0, 0, 0, 0},
        {"#12345", false, 0, 0, 0, 0},
        {"#1234567", false, 0, 0, 0, 0},
        {"#123456789", false, 0, 0, 0, 0},
        {"rgb(100%,50%,0%)", true, 255, 128, 0, 1},
        {"rgb(100%, 50%, 0%)", true, 255, 128, 0, 1},
        {"rgb(300,-5,0)", true, 255, 0, 0, 1},
        {"rgb(255 0 0)", false, 0, 0, 0, 0},
        {"rgb(1.5, 0, 0)", false, 0, 0, 0, 0},
        {"RGB(1,2,3)", true, 1, 2, 3, 1},
        {"Rgba(1, 2, 3, 0.5)", true, 1, 2, 3, 0.5f},
        {"HSL(120,100%,50%)", true, 0, 255, 0, 1},
        {"hSlA(0, 100%, 50%, 1)", true, 255, 0, 0, 1},
        {"RGBA(1,2,3)", false, 0, 0, 0, 0},
        {"rgba(0, 0, 255, 0.5)", true, 0, 0, 255, 0.5f},
        {"rgba(0, 0, 255, 50%)", false, 0, 0, 0, 0},
        {"rgba(0, 0, 255)", false, 0, 0, 0, 0},
        {"hsl(120,100%,50%)", true, 0, 255, 0, 1},
        {"hsl(-120, 100%, 50%)", true, 0, 0, 255, 1},
        {"hsl(120, 100, 50)", false, 0, 0, 0, 0},
        {"hsla(0, 100%, 50%, 0.25)", true, 255, 0, 0, 0.25f},
        {"Red", true, 255, 0, 0, 1},
        {"RED", true, 255, 0, 0, 1},
        {"grey", true, 128, 128, 128, 1},
        {"notacolour", false, 0, 0, 0, 0},
        // A reference with a fallback that is no paint is no paint.
        {"url(#g1) notacolour", false, 0, 0, 0, 0},
        {"url(#g1) inherit", false, 0, 0, 0, 0},
        {"url(g1) red", false, 0, 0, 0, 0},
    };
    for (const Expect &c : cases) {
        TSVGPaint p;
        // None of the texts in the table yields this keyword, so finding it afterwards proves that
        // the paint was not touched.
        p.SW = svg_context_fill; // marks "unchanged"
        ParsePaint(QString::fromUtf8(c.text), p);
        if (!c.changes) {
            EXPECT_EQ(p.SW, svg_context_fill) << c.text;
            continue;
        }
        // The components mean something only for vdx_RGBA, so the test stops here if another kind
        // was found.
        ASSERT_EQ(p.SW, vdx_RGBA) << c.text;
        EXPECT_EQ(p.R, c.r) << c.text;
        EXPECT_EQ(p.G, c.g) << c.text;
        EXPECT_EQ(p.B, c.b) << c.text;
        EXPECT_FLOAT_EQ(p.Alpha, c.alpha) << c.text;
    }
}

// Texts that give something other than a colour. The URI is stored without quotes and without "#";
// "url(g1)" has no "#" and is not taken as a reference.
TEST(SvgColors, KeywordsAndReferences)
{
    struct Case {
        const char *text;
        TSVGSpecificWord sw;
        const char *uri;
    } cases[] = {
        {"none", svg_none, ""},
        {"transparent", svg_none, ""},
        {"currentcolor", svg_currentcolor, ""},
        {"currentColor", svg_currentcolor, ""},
        {"CURRENTCOLOR", svg_currentcolor, ""},
        {"inherit", svg_inherit, ""},
        {"context-stroke", svg_context_stroke, ""},
        {"url(#g1)", vdx_URI, "g1"},
        {"url('#g1')", vdx_URI, "g1"},
        {"url(\"#g1\")", vdx_URI, "g1"},
        {"url(g1)", vdx_noMater, ""},
        {"URL(#g1)", vdx_URI, "g1"},
    };
    for (const Case &c : cases) {
        TSVGPaint p;
        ParsePaint(QString::fromUtf8(c.text), p);
        EXPECT_EQ(p.SW, c.sw) << c.text;
        // For the other kinds the uri column is only a filler.
        if (c.sw == vdx_URI) {
            EXPECT_EQ(p.URI, QString::fromUtf8(c.uri)) << c.text;
        }
    }
}

// A reference keeps vdx_URI in SW, and Fallback tells what to use if it cannot be resolved. A
// fallback colour sits in the same R, G and B fields that a plain colour uses. White space between
// the two parts may be missing or repeated.
TEST(SvgColors, ReferencesCarryTheirFallback)
{
    struct Case {
        const char *text;
        TSVGSpecificWord fallback;
        uint8_t r, g, b;
    } cases[] = {
        {"url(#g1) red", vdx_RGBA, 255, 0, 0},
        {"url('#g1')  #3060c0", vdx_RGBA, 0x30, 0x60, 0xc0},
        {"url(#g1)rgb(1,2,3)", vdx_RGBA, 1, 2, 3},
        {"url(#g1) none", svg_none, 0, 0, 0},
        {"url(#g1) currentColor", svg_currentcolor, 0, 0, 0},
        {"url(#g1)", vdx_noMater, 0, 0, 0},
    };
    for (const Case &c : cases) {
        TSVGPaint p;
        ParsePaint(QString::fromUtf8(c.text), p);
        ASSERT_EQ(p.SW, vdx_URI) << c.text;
        EXPECT_EQ(p.URI, QStringLiteral("g1")) << c.text;
        EXPECT_EQ(p.Fallback, c.fallback) << c.text;
        if (c.fallback == vdx_RGBA) {
            EXPECT_EQ(p.R, c.r) << c.text;
            EXPECT_EQ(p.G, c.g) << c.text;
            EXPECT_EQ(p.B, c.b) << c.text;
        }
    }
    // A plain reference read over one with a fallback drops the fallback.
    TSVGPaint p;
    ParsePaint(QStringLiteral("url(#a) red"), p);
    ParsePaint(QStringLiteral("url(#b)"), p);
    EXPECT_EQ(p.Fallback, vdx_noMater);
}

// Follows one colour through several calls, so each result depends on the one before. A keyword
// other than the allowed one and a reference both leave the colour alone.
TEST(SvgColors, ColorAllowsOneKeyword)
{
    TSVGColorSW c{vdx_RGBA, 1, 2, 3, 1};
    ParseColor(QStringLiteral("inherit"), svg_currentcolor, c);
    EXPECT_EQ(c.SW, vdx_RGBA);
    EXPECT_EQ(c.R, 1);
    ParseColor(QStringLiteral("currentcolor"), svg_currentcolor, c);
    EXPECT_EQ(c.SW, svg_currentcolor);
    ParseColor(QStringLiteral("url(#x)"), svg_currentcolor, c);
    EXPECT_EQ(c.SW, svg_currentcolor);
    // A colour is accepted whichever keyword is allowed.
    ParseColor(QStringLiteral("#010203"), svg_inherit, c);
    EXPECT_EQ(c.SW, vdx_RGBA);
    EXPECT_EQ(c.B, 3);
}

// Qt's table of the same keywords is an independent oracle for ours.
TEST(SvgColors, NamedColorsAgreeWithQt)
{
    int checked = 0;
    for (const QString &name : QColor::colorNames()) {
        // Qt lists this name as a colour, while here it is a keyword that gives svg_none.
        if (name == QLatin1String("transparent"))
            continue;
        const QColor q = QColor::fromString(name);
        TSVGPaint p;
        ASSERT_TRUE(DecodeColorName(name, p)) << name.toStdString();
        EXPECT_EQ(p.R, q.red()) << name.toStdString();
        EXPECT_EQ(p.G, q.green()) << name.toStdString();
        EXPECT_EQ(p.B, q.blue()) << name.toStdString();
        ++checked;
    }
    // The loop proves that each of Qt's names is known here; the equal counts prove that our table
    // holds no further names.
    EXPECT_EQ(checked, SVGColorNameCount());
}
