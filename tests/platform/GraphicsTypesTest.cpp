/*
 * Pins the value types and font lookups that drawing relies on: colour packing and names,
 * rectangles with exclusive edges, MulDiv's rounding, and the way from a requested family to an
 * installed face and its file. The tests share no state and can run in any order. The font tests
 * depend on the machine: fixed expectations need the Liberation and DejaVu families, while two
 * tests skip when the fonts they look at are not installed.
 */
#include "platform/FontMap.h"
#include "platform/GraphicsTypes.h"
#include "platform/Exception.h"
#include <QFileInfo>
#include <QFontDatabase>
#include <gtest/gtest.h>

TEST(GraphicsTypes, ColoursKeepRedInTheLowByte)
{
    // Red 0x12 ends up lowest and blue 0x56 in the third byte, the reverse of Qt's QRgb, so going
    // to or from QColor has to swap channels; a plain cast would turn red into blue.
    EXPECT_EQ(RGBColor(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(clRed), 255);
    EXPECT_EQ(GetBValue(clBlue), 255);
    EXPECT_EQ(toQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(fromQColor(QColor(0, 0, 255)), clBlue);
}

TEST(GraphicsTypes, SystemColoursResolveThroughTheFixedPalette)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), RGBColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clHighlight), RGBColor(0x00, 0x78, 0xD7));
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    // Positive although it is no real colour, so a test of the sign alone does not take it for a
    // system colour, and ColorToRGB hands it back unchanged.
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_LT(clBtnFace, 0);
}

TEST(GraphicsTypes, ColourNamesRoundTrip)
{
    // A colour without a name is written as eight hex digits, zeros included. The last case has
    // the same top byte as clBtnFace but no name, and must still survive the trip.
    struct Case {
        TColor color;
        const char *text;
    } cases[] = {{clRed, "clRed"}, {clBtnFace, "clBtnFace"}, {clNone, "clNone"}, {0x123456, "$00123456"},
                 {TColor(0xFF000099u), "$FF000099"}};
    for (const Case &c : cases) {
        EXPECT_EQ(ColorToString(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), c.color) << c.text;
    }
    EXPECT_EQ(StringToColor(QStringLiteral("clred")), clRed);
    // Plain decimal is accepted too: 255 is 0x0000FF, red in the low byte. The negative number
    // below is 0xFF00000F read as a signed 32-bit value.
    EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
    EXPECT_EQ(StringToColor(QStringLiteral("-16777201")), clBtnFace);
    EXPECT_THROW(StringToColor(QStringLiteral("notacolour")), EConvertError);
}

TEST(GraphicsTypes, RectanglesHaveExclusiveEdges)
{
    TRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_TRUE(r.Contains(TPoint(10, 20)));
    EXPECT_FALSE(r.Contains(TPoint(30, 20)));
    EXPECT_FALSE(r.Contains(TPoint(10, 60)));
    // QRect's own right() would be 29 here, not 30, so the conversion has to go through width and
    // height in both directions.
    EXPECT_EQ(r.toQRect(), QRect(10, 20, 20, 40));
    EXPECT_EQ(TRect::fromQRect(QRect(10, 20, 20, 40)), r);
    EXPECT_EQ(r.Intersect(TRect(25, 0, 100, 30)), TRect(25, 20, 30, 30));
    // Rectangles that only touch, here at x = 30, share no pixel.
    EXPECT_TRUE(r.Intersect(TRect(30, 20, 40, 60)).IsEmpty());
    EXPECT_EQ(TRect(5, 5, 0, 0).Normalized(), TRect(0, 0, 5, 5));
    // The edges 0.5 and 1.5 move outward to 0 and 2, so a partly covered pixel is kept.
    EXPECT_EQ(TRect::fromQRectF(QRectF(0.5, 0.5, 1.0, 1.0)), TRect(0, 0, 2, 2));
}

TEST(GraphicsTypes, MulDivRoundsHalvesAwayFromZeroAndSaturates)
{
    struct Case { int a, b, c, expected; };
    // Saturation applies to the quotient, not the product: INT32_MAX * 2 / 2 still gives
    // INT32_MAX. A result of -1 is ambiguous, since it marks division by zero but is also an
    // ordinary answer.
    const Case cases[] = {
        {12, 72, 96, 9},              // font heights: 9 exactly
        {5, 1, 2, 3},                 // half up
        {-5, 1, 2, -3},               // half away from zero, not to even
        {5, -1, 2, -3},
        {7, 1, 3, 2},
        {1, 1, 0, -1},                // division by zero
        {INT32_MAX, INT32_MAX, 1, INT32_MAX},
        {INT32_MIN, INT32_MAX, 1, INT32_MIN},
        {INT32_MAX, 2, 2, INT32_MAX}, // the product needs 64 bits
    };
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(FontMap, TemplateFamiliesMapToInstalledFonts)
{
    struct Case {
        const char *from;
        const char *to;
    } cases[] = {{"Arial", "Liberation Sans"},        {"arial", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
                 {"Tahoma", "DejaVu Sans"},           {"No Such Family 123", "DejaVu Sans"},
                 {"DejaVu Serif", "DejaVu Serif"},    {"Liberation Mono", "Liberation Mono"}};
    // An installed family maps to itself, which is what lets other tests compare a name with its
    // mapping to see whether the font is there.
    for (const Case &c : cases)
        EXPECT_EQ(MapFontFamily(QString::fromLatin1(c.from)), QString::fromLatin1(c.to)) << c.from;
}

// Qt lists a family that two foundries install as "Name [foundry]"; the
// family is still installed, not replaced by the fallback.
TEST(FontMap, FamilyOfSeveralFoundriesStaysItself)
{
    QString listed;
    for (const QString &f : QFontDatabase::families())
        if (f.endsWith(u']') && f.contains(QStringLiteral(" [")))
            listed = f;
    if (listed.isEmpty())
        GTEST_SKIP() << "no family installed by two foundries";
    const QString name = listed.left(listed.lastIndexOf(QStringLiteral(" [")));
    EXPECT_EQ(MapFontFamily(name), name) << listed.toStdString();
    // The answer has the installed spelling, not the caller's capitals.
    EXPECT_EQ(MapFontFamily(name.toUpper()), name);
}

TEST(FontMap, RawFontsAndFilesComeFromTheMappedFamily)
{
    QRawFont f = RawFontFor(QStringLiteral("Arial"), 700, false, 20);
    ASSERT_TRUE(f.isValid());
    EXPECT_EQ(f.familyName(), QStringLiteral("Liberation Sans"));
    EXPECT_DOUBLE_EQ(f.pixelSize(), 20);
    const QString path = FontFilePath(QStringLiteral("Arial"), 700, false);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("LiberationSans-Bold.ttf"));
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Where fontconfig's best match is a Type 1 file (which has nothing to embed
// or shape from), the OpenType file of the same family and style is the
// face's file; families with no such file keep their match.
TEST(FontMap, TypeOneMatchesTakeTheOpenTypeFileOfTheSameStyle)
{
    struct Case {
        const char *family;
        int weight;
        bool italic;
        const char *file;
    };
    // The slanted faces are called Oblique in one family and Italic in another, so the file has to
    // be found by its style; a suffix built from the flags would miss some.
    const Case cases[] = {
        {"Nimbus Sans Narrow", 400, false, "NimbusSansNarrow-Regular.otf"},
        {"Nimbus Sans Narrow", 700, false, "NimbusSansNarrow-Bold.otf"},
        {"Nimbus Sans Narrow", 400, true, "NimbusSansNarrow-Oblique.otf"},
        {"Nimbus Sans Narrow", 700, true, "NimbusSansNarrow-BoldOblique.otf"},
        {"Nimbus Sans", 700, true, "NimbusSans-BoldItalic.otf"},
        {"DejaVu Sans", 400, false, "DejaVuSans.ttf"},
    };
    for (const Case &c : cases) {
        const QString family = QString::fromLatin1(c.family);
        // GTEST_SKIP leaves the whole test, so a missing family also drops the cases after it.
        if (MapFontFamily(family) != family)
            GTEST_SKIP() << c.family << " is not installed";
        const QString path = FontFilePath(family, c.weight, c.italic);
        EXPECT_EQ(QFileInfo(path).fileName().toStdString(), c.file) << c.family << " " << c.weight << " " << c.italic;
        EXPECT_EQ(FontFileIndex(family, c.weight, c.italic), 0);
    }
}
