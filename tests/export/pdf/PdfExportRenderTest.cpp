// Pages written by the PDF filter, checked by qpdf and poppler: structure,
// page sizes, and the colours a reader draws at known points.
#include "PdfExportTestUtil.h"
#include "common/TestSupport.h"
#include "export/pdf/vdxExportHelpers.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace pdftest;

namespace {

// Each channel may differ by up to the tolerance, bounds included: with the default 40, pure red
// 255,0,0 accepts 215,40,40 and refuses 214,0,0. Alpha is not compared.
bool near(QRgb c, int r, int g, int b, int tolerance = 40)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance
           && std::abs(qBlue(c) - b) <= tolerance;
}

std::string rgb(QRgb c)
{
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
}

// Call this while v still has its brush fill, so before SetFillType: on another fill the cast
// gives null. The frame colour goes to clNone so that no outline darkens the probed points, and a
// fill of clNone leaves the body to a gradient or glass set afterwards.
void shape(TvdxShapeView &v, TvdxShapeView::TvdxShapeKind kind, double l, double t, double w, double h, TColor fill)
{
    v.SetBounds(l, t, w, h);
    v.SetShape(kind);
    v.Frame()->SetColor(clNone);
    qobject_cast<TvdxBrushFill *>(v.Fill())->SetBackColor(fill);
}

} // namespace

TEST(PdfExportRender, GraphicsLandWhereTheReportPutsThem)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString file = tmp.file("graphics.pdf");

    TvdxReportPage page;
    // 400 pixels at 0.75 points each make the 300 x 300 points that pdfinfo and the rendered image
    // are checked for.
    page.SetBounds(0, 0, 400, 400);
    page.SetColor(clYellow);
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    // Without this the page colour is not drawn, and the probes that expect yellow around the
    // shapes would read white.
    f.SetBackground(true);
    f.SetFileName(file);
    ASSERT_TRUE(f.DoStart());
    f.StartPage(&page, 0);

    TvdxShapeView rect, ellipse, gradient, glass, hatch, clipped, clip;
    // In points this is 15 to 75 across and 15 to 45 down, so the probe at 45, 30 hits the centre.
    // The other probes follow from their shapes the same way.
    shape(rect, TvdxShapeView::skRectangle, 20, 20, 80, 40, clRed);
    shape(ellipse, TvdxShapeView::skEllipse, 120, 20, 80, 80, clBlue);
    shape(gradient, TvdxShapeView::skRectangle, 20, 120, 160, 40, clNone);
    // The fill type changes after shape() has used the brush, and Fill() is read again below,
    // because it is now a gradient object.
    gradient.SetFillType(ftGradient);
    qobject_cast<TvdxGradientFill *>(gradient.Fill())->SetStartColor(clBlack);
    qobject_cast<TvdxGradientFill *>(gradient.Fill())->SetEndColor(clWhite);
    shape(glass, TvdxShapeView::skRectangle, 220, 120, 80, 40, clNone);
    glass.SetFillType(ftGlass);
    qobject_cast<TvdxGlassFill *>(glass.Fill())->SetColor(RGBColor(0, 128, 0));
    shape(hatch, TvdxShapeView::skRectangle, 120, 200, 80, 80, clWhite);
    qobject_cast<TvdxBrushFill *>(hatch.Fill())->SetStyle(TvdxCustomFill::bsCross);
    // In points the red shape covers 0 to 150 across and 210 to 285 down, and the clip 15 to 45
    // and 225 to 255. The probe at 30, 240 lies in both; the one at 112, 240 lies in the shape but
    // outside the clip, so the page's yellow must show there.
    shape(clipped, TvdxShapeView::skRectangle, 0, 280, 200, 100, clRed);
    clip.SetBounds(20, 300, 40, 40);
    TvdxLineView line;
    // At 30 points down, from 165 to 285 across. The head is 15 points long and 3.75 to each side
    // at its base, so 10 points before the tip it still reaches 2.5 points below the line, which
    // is where the probe at 275, 32 looks.
    line.SetBounds(220, 40, 160, 0);
    line.Frame()->SetWidth(2);
    line.SetArrowEnd(true);
    line.SetArrowSolid(true);

    // The casts give the list one element type, as shapes and the line differ. The clipped shape
    // is left out here because it has to go out between BeginClip and EndClip.
    for (TvdxComponent *o : {static_cast<TvdxComponent *>(&rect), static_cast<TvdxComponent *>(&ellipse),
                             static_cast<TvdxComponent *>(&gradient), static_cast<TvdxComponent *>(&glass),
                             static_cast<TvdxComponent *>(&hatch), static_cast<TvdxComponent *>(&line)})
        f.ExportObject(o);
    f.BeginClip(&clip);
    f.ExportObject(&clipped);
    // Ends the clip before the frame is written; under it the frame, which lies elsewhere on the
    // page, would be cut away.
    f.EndClip();
    TvdxFrame frame;
    frame.SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
    frame.SetWidth(4);
    frame.SetColor(clBlue);
    frame.SetDropShadow(true);
    frame.SetShadowWidth(8);
    // The rectangle is left, top, right, bottom in points from the page's lower edge: top 70 and
    // bottom 20 become rows 230 and 280 of the image. The shadow of 8 pixels reaches 6 points past
    // the right side, to 276, so the probe at 273 falls in it.
    f.WriteFrame(&frame, TPdfRect{195, 70, 270, 20});
    f.FinishPage(&page, 0);
    f.DoFinish();

    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    // A machine without qpdf passes over this check, while pdfinfo below is required.
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.ran);
    EXPECT_TRUE(info.output.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QRegularExpression("Page size:\\s+300 x 300 pts"))) << info.output.toStdString();

    const QImage img = renderPage(file);
    // One image pixel is one point, so probe coordinates can be read off the layout. The exact
    // size also keeps the pixel reads below within the image.
    ASSERT_EQ(img.size(), QSize(300, 300));
    // Probes sit a little inside their shapes. The gradient runs from 15 to 135 points, so at 18
    // it has come 3/120 of the way, a grey of about 6, and at 132 it is at about 249; both are
    // within the tolerance of pure black and white.
    struct Probe {
        const char *what;
        int x, y; // image pixels (points from the top left)
        int r, g, b;
    } probes[] = {
        {"page colour", 5, 295, 255, 255, 0},
        {"rectangle", 45, 30, 255, 0, 0},
        {"ellipse centre", 120, 45, 0, 0, 255},
        {"ellipse corner left out", 92, 17, 255, 255, 0},
        {"gradient start", 18, 105, 0, 0, 0},
        {"gradient end", 132, 105, 255, 255, 255},
        {"glass lower half", 195, 116, 0, 128, 0},
        {"line", 225, 30, 0, 0, 0},
        {"arrow head", 275, 32, 0, 0, 0},
        {"beside the line", 200, 34, 255, 255, 0},
        {"inside the clip", 30, 240, 255, 0, 0},
        {"clipped away", 112, 240, 255, 255, 0},
        {"frame left side", 195, 255, 0, 0, 255},
        {"inside the frame", 232, 255, 255, 255, 0},
        {"shadow", 273, 262, 0, 0, 0},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(near(img.pixel(p.x, p.y), p.r, p.g, p.b)) << p.what << ": " << rgb(img.pixel(p.x, p.y));
    // The glass's upper half is the lighter blend.
    EXPECT_GT(qGreen(img.pixel(195, 94)), 170) << rgb(img.pixel(195, 94));
    // The cross hatch: dark lines on white within the shape.
    int dark = 0, white = 0;
    // The hatched shape covers 90 to 150 across and 150 to 210 down. The scan stays two pixels
    // inside it, which leaves 56 x 56 = 3136 pixels to count.
    for (int y = 152; y < 208; ++y)
        for (int x = 92; x < 148; ++x) {
            const QRgb c = img.pixel(x, y);
            // Each comparison adds 0 or 1. Greys from 100 to 230, the blended edges of the lines,
            // count for neither side.
            dark += qGray(c) < 100;
            white += qGray(c) > 230;
        }
    EXPECT_GT(dark, 200);
    EXPECT_GT(white, 1500);
}

// A page header's gradient on every page: each page draws its own stripes,
// the same bytes and the same look on every page, beside a gradient drawn
// once on one page.
TEST(PdfExportRender, AGradientOnEveryPageIsDrawnInEachPageAlike)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString file = tmp.file("gradients.pdf");
    TvdxReportPage page;
    page.SetBounds(0, 0, 400, 200);
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    // The checks below search for operators as plain text.
    f.SetCompressed(false);
    f.SetFileName(file);
    ASSERT_TRUE(f.DoStart());
    TvdxShapeView header, once;
    shape(header, TvdxShapeView::skEllipse, 20, 20, 300, 60, clNone);
    header.SetFillType(ftGradient);
    qobject_cast<TvdxGradientFill *>(header.Fill())->SetStartColor(clBlue);
    qobject_cast<TvdxGradientFill *>(header.Fill())->SetEndColor(clYellow);
    shape(once, TvdxShapeView::skRectangle, 20, 120, 100, 40, clNone);
    once.SetFillType(ftGradient);
    qobject_cast<TvdxGradientFill *>(once.Fill())->SetStartColor(clRed);
    qobject_cast<TvdxGradientFill *>(once.Fill())->SetEndColor(clWhite);
    QList<QByteArray> contents;
    // The second page gets the same header first and the extra gradient after it, so its content
    // must be the first page's content with something appended.
    for (int i = 0; i < 3; ++i) {
        f.StartPage(&page, i);
        f.ExportObject(&header);
        if (i == 1)
            f.ExportObject(&once);
        // Taken before FinishPage, while the page is still open, so it holds what was drawn for
        // this page.
        contents << f.PageContent();
        f.FinishPage(&page, i);
    }
    f.DoFinish();

    // Blue to yellow changes each channel by 255, which gives 256 stripes, each a rectangle and a
    // fill. The bound of 100 leaves the exact number to the filter's own tests.
    EXPECT_GT(contents[0].count(" re\r\nf\r\n"), 100) << "the stripes";
    // "Do" is the operator that draws a shared object; its absence shows that the stripes are in
    // the page itself.
    for (int i : {0, 1, 2})
        EXPECT_FALSE(contents[i].contains(" Do\r\n")) << i;
    // Page three follows the page with the extra gradient, so equal bytes also show that nothing
    // of that page's state carried over.
    EXPECT_EQ(contents[2], contents[0]);
    // Fatal on failure, because the next check cuts this prefix off and takes the rest to be the
    // extra gradient.
    ASSERT_TRUE(contents[1].startsWith(contents[0])) << contents[1].left(200).constData();
    EXPECT_GT(contents[1].mid(contents[0].size()).count(" re\r\nf\r\n"), 100) << "the gradient drawn once";
    const QByteArray pdf = vdtest::readFile(file);
    EXPECT_FALSE(pdf.contains("/Subtype /Form"));

    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    ASSERT_TRUE(check.ran) << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    // renderPage counts pages from 1, while StartPage was given indexes from 0.
    const QImage first = renderPage(file, 1), third = renderPage(file, 3);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first == third) << "the shared drawing looks as the first one";
    // The ellipse spans 15 to 240 across with its middle row at 37.5. These two points lie 3 and 4
    // points inside its ends, where the colour has hardly left blue or has nearly reached yellow.
    // The third point is in the corner of the bounding box, outside the curve.
    EXPECT_TRUE(near(first.pixel(18, 37), 0, 0, 255)) << rgb(first.pixel(18, 37));
    EXPECT_TRUE(near(first.pixel(236, 37), 255, 255, 0)) << rgb(first.pixel(236, 37));
    EXPECT_TRUE(near(first.pixel(18, 16), 255, 255, 255)) << "outside the ellipse: " << rgb(first.pixel(18, 16));
}

TEST(PdfExportRender, EmptyAndZeroSizedPagesStillMakeAWholeFile)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("pages.pdf");
    TvdxReportPage a4, empty;
    // A4 in whole pixels at 96 per inch. Taken literally that is 595.5 x 842.25 points, but the
    // file must state the paper's own 595.28 x 841.89.
    a4.SetBounds(0, 0, 794, 1123);
    empty.SetBounds(0, 0, 0, 0);
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetFileName(file);
    ASSERT_TRUE(f.DoStart());
    f.StartPage(&a4, 0);
    f.FinishPage(&a4, 0);
    f.StartPage(&empty, 1);
    // A view without extent on a page without extent must neither throw nor keep the document from
    // being completed.
    TvdxShapeView nothing;
    nothing.SetBounds(0, 0, 0, 0);
    f.ExportObject(&nothing);
    f.FinishPage(&empty, 1);
    f.DoFinish();
    const QByteArray pdf = vdtest::readFile(file);
    EXPECT_TRUE(pdf.startsWith("%PDF-1.7\r\n"));
    EXPECT_TRUE(pdf.endsWith("%%EOF\r\n"));
    EXPECT_TRUE(pdf.contains("/Count 2\r\n"));
    // With a page range pdfinfo names the page in its size line, which the pattern expects. The
    // byte checks above need no tool and run everywhere.
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                QStringLiteral("-l"), QStringLiteral("1"), file});
    if (info.ran) {
        EXPECT_TRUE(info.output.contains(QRegularExpression("Page\\s+1 size:\\s+595.28 x 841.89 pts \\(A4\\)")))
            << info.output.toStdString();
    }
}

// Gradients of each style beside the same stripes stroked as lines with
// butt caps, one per step: a reader draws them alike, pixel for pixel.
TEST(PdfExportRender, GradientBarsDrawAsStrokedStripes)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    using G = TvdxGradientFill;
    // The cases vary style, proportions and number of steps: black to white takes 255 steps, while
    // the elliptic one differs by 2 in a single channel and so gets three broad stripes a run.
    const struct {
        G::TvdxGradientStyle style;
        TColor from, to;
        double width, height;
    } cases[] = {
        {G::gsHorizontal, clBlack, clWhite, 300, 60},   {G::gsVertical, clBlue, clYellow, 120, 90},
        {G::gsVertCenter, clWhite, 0xC08040, 300, 60},  {G::gsHorizCenter, clRed, clLime, 90, 120},
        {G::gsElliptic, RGBColor(10, 20, 30), RGBColor(12, 20, 30), 200, 50},
        {G::gsRectangle, clNavy, clWhite, 60, 140},
    };
    vdtest::TempDir tmp;
    // Writes all cases one below the other on a single page, either through the filter's own
    // WriteFill or as strokes built here. Position, colours and clip are the same both ways, so
    // the two files can be compared pixel by pixel.
    auto write = [&](const QString &file, bool stroked) {
        TvdxReportPage page;
        page.SetBounds(0, 0, 700, 900);
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetFileName(file);
        EXPECT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        double top = 20;
        for (const auto &c : cases) {
            TvdxShapeView v;
            // The fractions in 30.4 and 15.3 put box edges between pixels: at 1.5 pixels per unit
            // the left edge falls on 45.6.
            shape(v, TvdxShapeView::skRectangle, 30.4, top, c.width, c.height, clNone);
            v.SetFillType(ftGradient);
            auto *g = qobject_cast<G *>(v.Fill());
            g->SetStartColor(c.from);
            g->SetEndColor(c.to);
            g->SetGradientStyle(c.style);
            top += c.height + 15.3;
            if (!stroked) {
                f.WriteFill(&v);
                continue;
            }
            const int r0 = GetRValue(c.from), g0 = GetGValue(c.from), b0 = GetBValue(c.from);
            const int dR = GetRValue(c.to) - r0, dG = GetGValue(c.to) - g0, dB = GetBValue(c.to) - b0;
            // One step per level of the channel that changes most. The 1 keeps equal colours from
            // dividing by zero below.
            const int n = std::max({std::abs(dR), std::abs(dG), std::abs(dB), 1});
            const double l = v.AbsLeft(), t = v.AbsTop(), r = l + c.width, b = t + c.height;
            auto style = c.style;
            // These two styles are drawn as runs from two opposite edges: the 200 x 50 box from
            // top and bottom, the 60 x 140 one from the sides.
            if (style == G::gsElliptic || style == G::gsRectangle)
                style = c.width > c.height ? G::gsVertCenter : G::gsHorizCenter;
            // The clip, dash, cap, width and colour set from here on end with the matching Q, so
            // one case does not affect the next.
            f.WriteOp("q");
            f.ShapeClip(&v);
            f.WriteOp("[] 0 d");
            f.WriteOp("0 J");
            // Draws n + 1 stripes from start towards direction, each 1.8 steps wide, so a stripe
            // overlaps the one before and no gap shows. For the 200 x 50 box a run covers 25
            // pixels in 2 steps: strokes 22.5 wide at 0, 12.5 and 25 from the edge.
            auto run = [&](double length, bool vertical, double start, double direction) {
                f.SetLineWidth(length / n * 1.8);
                for (int m = 0; m <= n; ++m) {
                    const double at = start + direction * m * length / n;
                    // Each channel is rounded to a whole level before it is scaled: halfway from
                    // 10 to 12 is 11, written as 0.043.
                    f.WriteOp(PairToStr(3, std::nearbyint(r0 + double(m) * dR / n) / 255.0,
                                        std::nearbyint(g0 + double(m) * dG / n) / 255.0)
                              + u' ' + FloatToPDFStr(3, std::nearbyint(b0 + double(m) * dB / n) / 255.0)
                              + QStringLiteral(" RG"));
                    f.MoveTo(vertical ? at : l, vertical ? t : at);
                    f.LineTo(vertical ? at : r, vertical ? b : at);
                    f.Stroke();
                }
            };
            // The default takes the horizontal style; elliptic and rectangular were replaced
            // above.
            switch (style) {
            case G::gsVertical: run(c.height, false, t, 1); break;
            case G::gsVertCenter:
                run(c.height / 2, false, t, 1);
                run(c.height / 2, false, b, -1);
                break;
            case G::gsHorizCenter:
                run(c.width / 2, true, l, 1);
                run(c.width / 2, true, r, -1);
                break;
            default: run(c.width, true, l, 1); break;
            }
            f.WriteOp("Q");
        }
        f.FinishPage(&page, 0);
        f.DoFinish();
    };
    const QString bars = tmp.file("bars.pdf"), stripes = tmp.file("stripes.pdf");
    write(bars, false);
    write(stripes, true);
    for (const bool smooth : {false, true}) {
        QStringList args{QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"),
                         QStringLiteral("-singlefile")};
        if (!smooth)
            args << QStringLiteral("-aa") << QStringLiteral("no") << QStringLiteral("-aaVector") << QStringLiteral("no");
        QImage drawn[2];
        for (int i = 0; i < 2; ++i) {
            const QString file = i == 0 ? bars : stripes;
            // The name is given twice, as input and as output prefix. With -singlefile no page
            // number is added, so the image of bars.pdf is bars.pdf.png.
            const ToolResult r = runTool(QStringLiteral("pdftoppm"), args + QStringList{file, file});
            ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
            drawn[i] = QImage(file + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(drawn[i].isNull());
        }
        ASSERT_EQ(drawn[0].size(), drawn[1].size());
        // Inside a box the colours of its steps, where two steps meet at most
        // a level apart; on its outline, where a stroke and a fill meet the
        // clip each their own way, within what a reader's smoothing gives.
        auto onOutline = [&](int x, int y) {
            // Walks the boxes with the same start and gap as write(), so a change of layout there
            // has to be made here too. The factor 1.5 is 0.75 points per pixel at 144 dpi, two
            // image pixels to the point.
            double top = 20;
            for (const auto &c : cases) {
                const QRectF box(30.4 * 1.5, top * 1.5, c.width * 1.5, c.height * 1.5);
                top += c.height + 15.3;
                // The band reaches 2 pixels out and 2 in, but 3 in at the right and bottom,
                // because pixel x covers x to x + 1.
                if (box.adjusted(-2, -2, 2, 2).contains(x, y) && !box.adjusted(2, 2, -3, -3).contains(x, y))
                    return true;
            }
            return false;
        };
        int worstInside = 0, worstOutline = 0;
        for (int y = 0; y < drawn[0].height(); ++y)
            for (int x = 0; x < drawn[0].width(); ++x) {
                const QRgb a = drawn[0].pixel(x, y), b = drawn[1].pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                // Pixels outside the boxes also count as inside here, so the blank paper has to
                // agree as well.
                int &worst = onOutline(x, y) ? worstOutline : worstInside;
                worst = std::max(worst, d);
            }
        EXPECT_LE(worstInside, 1) << (smooth ? "smoothed" : "unsmoothed");
        if (smooth)
            EXPECT_LE(worstOutline, 40);
    }
}
