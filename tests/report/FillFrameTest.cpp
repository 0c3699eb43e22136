// Fills, frames and hyperlinks: pixels on offscreen images, colour rules,
// stored values and the prepared-page difference.
#include "core/vdxVariables.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "tests/report/ViewSheet.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using vdtest::whiteImage;

// Converts the pixel to a TColor so that it compares directly with clRed, clBlack and RGBColor
// values.
TColor px(const QImage &img, int x, int y) { return fromQColor(img.pixelColor(x, y)); }

// Rows (or columns) a wide stroke of width w covers around the line at 10.
TEST(WideStroke, OffsetsAcrossTheLine)
{
    // Offsets are rows relative to the line at 10. An even width has its extra row on the
    // lower-coordinate side: width 4 covers -2 to 1, rows 8 to 11, while width 5 is symmetric at
    // -2 to 2. Width 0 still paints one row, as width 1 does.
    const struct {
        int w;
        int from, to;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {3, -1, 1}, {4, -2, 1}, {5, -2, 2}};
    for (const auto &c : cases) {
        QImage img = whiteImage(40, 40);
        {
            // The canvas is destroyed at the end of this block, so the painting is over before px
            // reads the image. The other tests here keep their canvas in a block for the same
            // reason.
            QPainterCanvas canvas(img);
            canvas.pen().color = clBlack;
            vdxDrawWideStroke(canvas, 5, 10, 30, 10, c.w);
        }
        // The loop runs two rows past the widest stroke on either side, so a stroke that is too
        // wide fails as well as one that is too narrow. Column 15 is well away from the ends at 5
        // and 30.
        for (int d = -4; d <= 4; ++d) {
            const bool inside = d >= c.from && d <= c.to;
            EXPECT_EQ(px(img, 15, 10 + d) == clBlack, inside) << "w=" << c.w << " d=" << d;
        }
    }
}

TEST(BrushFill, BackColourAndHatch)
{
    TvdxBrushFill f;
    QImage img = whiteImage(40, 40);
    {
        QPainterCanvas canvas(img);
        f.Draw(canvas, 5, 5, 30, 30, 1, 1); // clNone, bsSolid: nothing
    }
    EXPECT_EQ(px(img, 10, 10), clWhite);

    f.SetBackColor(clRed);
    {
        QPainterCanvas canvas(img);
        f.Draw(canvas, 5, 5, 30, 30, 1, 1);
    }
    // A box from 5 to 30 paints pixels 5 to 29, 25 in each direction; the two corners tested are
    // the first and the last of them.
    EXPECT_EQ(px(img, 5, 5), clRed);
    EXPECT_EQ(px(img, 29, 29), clRed);
    EXPECT_EQ(px(img, 30, 30), clWhite) << "right and bottom excluded";

    // No back colour is set here, so what lies between the hatch lines has to keep the white of
    // the image.
    TvdxBrushFill hatch;
    hatch.SetStyle(TvdxCustomFill::bsCross);
    hatch.SetForeColor(clBlue);
    QImage h = whiteImage(40, 40);
    {
        QPainterCanvas canvas(h);
        hatch.Draw(canvas, 0, 0, 39, 39, 1, 1);
    }
    int blue = 0, white = 0;
    // The right side is a bool added as 0 or 1. A pixel that is neither blue nor white selects the
    // white counter but adds 0 to it, so blended pixels count for neither colour.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            (px(h, x, y) == clBlue ? blue : white) += px(h, x, y) == clBlue || px(h, x, y) == clWhite;
    EXPECT_GT(blue, 0);
    EXPECT_GT(white, blue) << "only the hatch lines are painted";
}

TEST(GradientFill, HorizontalStripsAndMiddleColour)
{
    TvdxGradientFill g;
    // GetColor gives one colour for the whole gradient; for a new fill, which runs from white to
    // black, that is the middle grey.
    EXPECT_EQ(g.GetColor(), TColor(0x808080));
    // 512 columns give each of the 256 colour steps exactly two, so step i lies on columns 2i and
    // 2i + 1 with no rounding.
    QImage img = whiteImage(512, 4);
    {
        QPainterCanvas canvas(img);
        g.Draw(canvas, 0, 0, 512, 4, 1, 1);
    }
    // Steps of 51 sample six strips including both ends, since 5 * 51 = 255. At i = 51 the columns
    // are 102 and 103 and the grey is 255 - 51 = 204.
    for (int i = 0; i < 256; i += 51) {
        const int v = 255 - MulDiv(i, 255, 255);
        EXPECT_EQ(px(img, 2 * i, 1), RGBColor(v, v, v)) << i;
        EXPECT_EQ(px(img, 2 * i + 1, 1), RGBColor(v, v, v)) << i;
    }
    EXPECT_EQ(px(img, 0, 0), clWhite);
    EXPECT_EQ(px(img, 511, 3), clBlack);
}

TEST(GradientFill, VertCenterOddHeightEndsInTheMiddle)
{
    TvdxGradientFill g;
    g.SetGradientStyle(TvdxGradientFill::gsVertCenter);
    // An odd height has one middle row without a partner: rows 0 to 4 mirror rows 6 to 10, and row
    // 5 must get the end colour by itself. If the two halves were drawn as 5 rows each and nothing
    // more, that row would stay unpainted.
    QImage img = whiteImage(10, 11);
    {
        QPainterCanvas canvas(img);
        g.Draw(canvas, 0, 0, 10, 11, 1, 1);
    }
    EXPECT_EQ(px(img, 5, 0), clWhite);
    EXPECT_EQ(px(img, 5, 10), clWhite);
    EXPECT_EQ(px(img, 5, 5), clBlack);
}

TEST(GlassFill, BlendAndHatchColours)
{
    TvdxGlassFill g;
    g.SetColor(0x000000);
    // With the blend of 0.5 that a new glass fill has, black is mixed halfway with white: 255 / 2
    // = 127.5, rounded to 128. The hatch colour is the blended one less 6 in each channel, 122.
    EXPECT_EQ(g.BlendColor(), RGBColor(128, 128, 128));
    EXPECT_EQ(g.HatchColor(), RGBColor(122, 122, 122));
    // A channel below 6 stays at 0 instead of borrowing from its neighbour.
    g.SetBlend(0);
    // Blend 0 leaves the colour itself, so the 6 comes straight off each channel: 200 gives 194,
    // while 3 and 0 stop at 0.
    g.SetColor(RGBColor(3, 200, 0));
    EXPECT_EQ(g.HatchColor(), RGBColor(0, 194, 0));

    TvdxGlassFill h;
    h.SetColor(clBlack);
    h.SetOrientation(TvdxGlassFill::foHorizontal);
    QImage img = whiteImage(20, 20);
    {
        QPainterCanvas canvas(img);
        h.Draw(canvas, 0, 0, 20, 20, 1, 1);
    }
    // With foHorizontal the box is divided into an upper and a lower part: row 2 shows the blended
    // colour and row 15 the plain one.
    EXPECT_EQ(px(img, 5, 2), RGBColor(128, 128, 128));
    EXPECT_EQ(px(img, 5, 15), clBlack);
}

TEST(Fills, ByTypeAndStoredValues)
{
    for (int t = 0; t < 3; ++t) {
        // The caller owns the fill that vdxCreateFill returns, hence the unique_ptr. The number
        // used to create it must come back from vdxGetFillType.
        std::unique_ptr<TvdxCustomFill> f(vdxCreateFill(t));
        ASSERT_TRUE(f);
        EXPECT_EQ(int(vdxGetFillType(f.get())), t);
    }
    // An unknown type number gives no object instead of a default fill, so callers have to check
    // for null. In the other direction, a missing fill counts as a brush.
    EXPECT_EQ(vdxCreateFill(3), nullptr);
    EXPECT_EQ(vdxGetFillType(nullptr), ftBrush);

    TvdxGlassFill g;
    // A new fill has Blend 0.5, and that value is not stored. A 0 has to be, because a reader that
    // finds no Blend would keep 0.5.
    EXPECT_FALSE(g.IsPropertyStored("Blend"));
    g.SetBlend(0);
    EXPECT_TRUE(g.IsPropertyStored("Blend")) << "Blend 0 is not the value a new fill has";
}

TEST(FillDiff, SameClassOnlyChangesOtherClassEverything)
{
    TvdxBrushFill a, b;
    b.SetBackColor(clRed);
    // Both are brush fills, so the one property that differs is written. clRed appears as 255
    // because a TColor keeps red in its lowest byte.
    EXPECT_EQ(b.Diff(&a, QStringLiteral("Fill")), QStringLiteral(" Fill.BackColor=\"255\""));
    TvdxGlassFill g;
    // Against a fill of another class there is nothing to compare property by property, so the
    // values of a new glass fill are written too. 8421504 is 0x808080.
    EXPECT_EQ(g.Diff(&a, QStringLiteral("Fill")),
              QStringLiteral(" Fill.Color=\"8421504\" Fill.Blend=\"0.5\" Fill.Hatch=\"0\" Fill.Orientation=\"1\""));
}

// ---- frames ------------------------------------------------------------------

TEST(Frame, LeftSideOnlyEndsFlushWithTheBox)
{
    TvdxFrame f;
    f.SetTyp(TvdxFrame::ftLeft);
    f.SetWidth(4);
    QImage img = whiteImage(40, 60);
    {
        QPainterCanvas canvas(img);
        f.Draw(canvas, 20, 10, 30, 50, 1, 1);
    }
    // Width 4 around x = 20 covers columns 18 to 21, the same -2 to 1 offsets as the wide stroke.
    // Rows 10 and 49 are the first and last rows of the box.
    for (int x = 18; x <= 21; ++x) {
        EXPECT_EQ(px(img, x, 10), clBlack) << x;
        EXPECT_EQ(px(img, x, 49), clBlack) << x;
    }
    EXPECT_EQ(px(img, 17, 30), clWhite);
    EXPECT_EQ(px(img, 22, 30), clWhite);
    // The line must not run past the box by half its width, as a square pen cap would make it do:
    // that would start it at row 10 - 2 = 8.
    EXPECT_EQ(px(img, 20, 9), clWhite);
    EXPECT_EQ(px(img, 20, 51), clWhite);
}

// Drawing reads the lines' values without making the lines (a page of framed
// objects would hold four more objects each): a frame of new values keeps
// the shared ones, and a line of its own draws as it is.
TEST(Frame, DrawingMakesNoLinesAndDrawsALineOfItsOwn)
{
    const TvdxFrame::TvdxFrameTypes all = TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom;
    TvdxFrame plain;
    plain.SetTyp(all);
    TvdxFrame own;
    own.SetTyp(all);
    // Asking for LeftLine() creates that line, which then holds a width of its own.
    own.LeftLine()->SetWidth(5);
    QImage img = whiteImage(100, 60);
    {
        QPainterCanvas canvas(img);
        plain.Draw(canvas, 10, 10, 40, 40, 1, 1);
        own.Draw(canvas, 60, 10, 90, 40, 1, 1);
    }
    // PeekPart looks at a line without creating it. LeftLine() and its siblings would make the
    // object and spoil the very thing being checked.
    for (const char *line : {"LeftLine", "TopLine", "RightLine", "BottomLine"})
        EXPECT_TRUE(vdIsDefaultPart(plain.PeekPart(line))) << line << " still the shared line";
    EXPECT_FALSE(vdIsDefaultPart(own.PeekPart("LeftLine")));
    // One pixel wide on the left of the plain frame, five on the other's.
    EXPECT_EQ(px(img, 10, 25), clBlack);
    EXPECT_EQ(px(img, 11, 25), clWhite);
    // Width 5 around x = 60 covers columns 58 to 62.
    for (int x = 58; x <= 62; ++x)
        EXPECT_EQ(px(img, x, 25), clBlack) << x;
    EXPECT_EQ(px(img, 56, 25), clWhite);
    EXPECT_EQ(px(img, 64, 25), clWhite);
}

TEST(Frame, DropShadowBands)
{
    TvdxFrame f;
    f.SetDropShadow(true);
    f.SetShadowColor(clBlue);
    QImage img = whiteImage(60, 60);
    {
        QPainterCanvas canvas(img);
        f.Draw(canvas, 10, 10, 40, 40, 1, 1);
    }
    // Right band: columns 40..43 from row 14; bottom band: rows 40..43 from column 14.
    EXPECT_EQ(px(img, 41, 20), clBlue);
    EXPECT_EQ(px(img, 43, 20), clBlue);
    EXPECT_EQ(px(img, 44, 20), clWhite);
    // The shadow starts 4 pixels in from the corner, so row 13 beside the right band and column 13
    // below the box lie before 10 + 4 = 14 and stay white.
    EXPECT_EQ(px(img, 41, 13), clWhite);
    EXPECT_EQ(px(img, 20, 42), clBlue);
    EXPECT_EQ(px(img, 13, 42), clWhite);
}

TEST(Frame, WidthSetsTheLinesAndLinesStoreOnlyTheirDifference)
{
    TvdxFrame f;
    f.SetWidth(2);
    EXPECT_EQ(f.LeftLine()->Width(), 2);
    EXPECT_EQ(f.BottomLine()->Width(), 2);
    // The line shows the width 2 it has from the frame, so there is nothing of its own to store; 3
    // differs from the frame and is stored.
    EXPECT_FALSE(f.LeftLine()->IsPropertyStored("Width"));
    f.LeftLine()->SetWidth(3);
    EXPECT_TRUE(f.LeftLine()->IsPropertyStored("Width"));
    EXPECT_TRUE(f.IsPropertyStored("Width"));
    f.SetWidth(1);
    // 1 is the width of a new frame, so going back to it takes the property out of what is stored.
    EXPECT_FALSE(f.IsPropertyStored("Width"));
}

// Lines are made on first use: whenever that happens, a line shows the
// frame-wide values until it is given its own, and copying brings back the
// source's state line by line.
TEST(Frame, LinesMadeLateOrCopiedHaveTheFrameWideValues)
{
    // The left line of this frame exists before the values are set and its other three are made
    // afterwards; the frame called late has no line until the loop asks for one. Both ways must
    // give the same values.
    TvdxFrame early;
    (void)early.LeftLine();
    early.SetWidth(3);
    early.SetColor(clRed);
    early.SetStyle(TvdxFrameLine::fsDot);
    TvdxFrame late;
    late.SetWidth(3);
    late.SetColor(clRed);
    late.SetStyle(TvdxFrameLine::fsDot);
    for (TvdxFrame *f : {&early, &late}) {
        for (TvdxFrameLine *l : {f->LeftLine(), f->TopLine(), f->RightLine(), f->BottomLine()}) {
            EXPECT_EQ(l->Width(), 3);
            EXPECT_EQ(l->Color(), clRed);
            EXPECT_EQ(l->Style(), TvdxFrameLine::fsDot);
        }
    }

    TvdxFrame source;
    source.SetWidth(2);
    source.TopLine()->SetWidth(5);
    TvdxFrame copy;
    // The target has a left line of its own which the source lacks. Assign has to drop the 7 and
    // show the source's frame-wide 2, not merely copy the line the source does have.
    copy.LeftLine()->SetWidth(7);
    copy.Assign(&source);
    EXPECT_EQ(copy.TopLine()->Width(), 5);
    EXPECT_EQ(copy.LeftLine()->Width(), 2);
    EXPECT_EQ(copy.Diff(&source), QString());

    // A plain source undoes every line of its own.
    copy.Assign(&late);
    // The top line of copy had taken the 5 from source; it must fall back to the frame-wide 3 of
    // late.
    for (TvdxFrameLine *l : {copy.LeftLine(), copy.TopLine(), copy.RightLine(), copy.BottomLine()})
        EXPECT_EQ(l->Width(), 3);
    EXPECT_EQ(copy.Diff(&late), QString());
}

TEST(FrameDiff, LineWidthAfterFrameWidth)
{
    TvdxFrame tmpl, f;
    f.SetWidth(2);
    f.LeftLine()->SetWidth(3);
    // Each line is measured against its own frame, not against the template: the left line's 3
    // differs from the frame's 2 and is written, while the other three follow the 2 and write
    // nothing.
    EXPECT_EQ(f.Diff(&tmpl), QStringLiteral(" Frame.Width=\"2\" Frame.LeftLine.Width=\"3\""));
    TvdxFrame t;
    t.SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftTop);
    // The sides are bits of one number: 5 is 4 + 1, left and top together.
    EXPECT_EQ(t.Diff(&tmpl), QStringLiteral(" Frame.Typ=\"5\""));
    TvdxFrame c;
    c.SetColor(clRed);
    c.TopLine()->SetColor(clBlack);
    // Black is also the colour the template's lines show, yet it has to be written, because
    // without it the top line would follow its frame to red.
    EXPECT_EQ(c.Diff(&tmpl), QStringLiteral(" Frame.Color=\"255\" Frame.TopLine.Color=\"0\""));
}

// ---- hyperlinks ----------------------------------------------------------------

TEST(Hyperlink, EmptinessByKind)
{
    TvdxHyperlink h;
    EXPECT_TRUE(h.IsEmpty());
    // A custom link counts as filled by its kind alone, with no value set; a link of kind hkNone
    // is empty whatever its value is.
    h.SetKind(TvdxHyperlink::hkCustom);
    EXPECT_FALSE(h.IsEmpty());
    h.SetKind(TvdxHyperlink::hkNone);
    h.SetValue(QStringLiteral("x"));
    EXPECT_TRUE(h.IsEmpty());
    // The value "x" is still set but does not count for a detail page. DetailIsEmpty changes its
    // answer once the page has a name.
    h.SetKind(TvdxHyperlink::hkDetailPage);
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_TRUE(h.DetailIsEmpty());
    h.SetDetailPage(QStringLiteral("Page2"));
    EXPECT_FALSE(h.DetailIsEmpty());
}

TEST(Hyperlink, AssignVariablesSpreadsTheLastValue)
{
    TvdxReport r;
    for (const char *n : {"A", "B", "C"})
        r.Variables()->SetVariable(QString::fromLatin1(n), Variant(0));
    TvdxHyperlink h;
    // Names and values are both split at semicolons and paired by position. C has no third value
    // and takes the last one, 2.
    h.SetReportVariable(QStringLiteral("A;B;C"));
    h.SetValue(QStringLiteral("1;2"));
    h.AssignVariables(&r);
    EXPECT_EQ(VarToStr(r.Variables()->GetVariable(QStringLiteral("A"))), QStringLiteral("1"));
    EXPECT_EQ(VarToStr(r.Variables()->GetVariable(QStringLiteral("B"))), QStringLiteral("2"));
    EXPECT_EQ(VarToStr(r.Variables()->GetVariable(QStringLiteral("C"))), QStringLiteral("2"));

    // With a single variable the value is not split, so a semicolon in it survives.
    TvdxHyperlink one;
    one.SetReportVariable(QStringLiteral("A"));
    one.SetValue(QStringLiteral("x;y"));
    one.AssignVariables(&r);
    EXPECT_EQ(VarToStr(r.Variables()->GetVariable(QStringLiteral("A"))), QStringLiteral("x;y"));
    one.SetReportVariable(QStringLiteral("Missing"));
    // A name the report does not know is passed over; assigning must not create the variable.
    one.AssignVariables(&r);
    EXPECT_EQ(r.Variables()->IndexOf(QStringLiteral("Missing")), -1);
}

TEST(Hyperlink, DiffNeverWritesTheExpression)
{
    TvdxHyperlink a, b;
    b.SetExpression(QStringLiteral("1+1"));
    b.SetKind(TvdxHyperlink::hkAnchor);
    b.SetValue(QStringLiteral("a&b"));
    // The expression set above is missing from the result, while kind and value are written. The
    // ampersand becomes a character reference so that the text can stand inside an XML attribute.
    EXPECT_EQ(b.Diff(&a, QStringLiteral("Hyperlink")),
              QStringLiteral(" Hyperlink.Kind=\"1\" Hyperlink.Value=\"a&#38;b\""));
}

} // namespace
