// The PDF export filter: its property rules, page geometry, which writer each
// view goes to, and the exact page content of frames, fills, lines, shapes,
// the page background and clipping.
#include "PdfExportTestUtil.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_shape.h"

#include <QDateTime>
#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

using W = TvdxPDFViewWriter;

namespace {

// Lines of content joined by "|" for readable comparisons.
QByteArray lines(QByteArray content)
{
    // The argument is a copy, so the caller's bytes keep their line ends.
    content.replace("\r\n", "|");
    return content;
}

// Remembers which seam each view reached, and the view's marks at the time.
class RecordingPDFExport : public TvdxPDFExport {
public:
    RecordingPDFExport() : TvdxPDFExport(nullptr, true) {}
    // The state is copied when the view arrives, because the export mark is gone again once
    // ExportObject returns.
    struct Call {
        W writer;
        TvdxView *view;
        TvdxComponent::TvdxComponentState state;
    };
    std::vector<Call> calls;
    int links = 0;
    int fontCalls = 0;

protected:
    // Does not call the base method, so a memo that gets here leaves a record and no content.
    // Shapes and lines still produce their content with this class, as the content tests below
    // rely on.
    void WriteViewBy(W writer, TvdxView *view) override { calls.push_back({writer, view, view->vdComponentState()}); }
    void AddLinks(TvdxView *) override { ++links; }
    // Counted in place of writing the fonts, so that a test can see how often a document asks for
    // them.
    void WriteFontObjects() override { ++fontCalls; }
};

// One open page of 400 x 400 pixels (300 points), no margins, uncompressed.
class PdfPage : public ::testing::Test {
protected:
    // Compression is set and the stream is open before DoStart. The length after StartPage becomes
    // the first mark, so take() leaves out whatever opening the page wrote.
    void SetUp() override
    {
        f.SetCompressed(false);
        page.SetBounds(0, 0, 400, 400);
        out.open(QIODevice::WriteOnly);
        f.SetStream(&out);
        ASSERT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        start = f.PageContent().size();
    }
    // The page is closed before the document. The stream is then detached, because out is declared
    // after f and so is destroyed before it.
    void TearDown() override
    {
        f.FinishPage(&page, 0);
        f.DoFinish();
        f.SetStream(nullptr);
    }
    // What was written since the page started (or since the last call).
    QByteArray take()
    {
        // Each call moves the mark to the end, so a check sees what was written since the one
        // before. Graphics state set earlier stays in force all the same, and an operator may be
        // missing because its value already holds.
        const QByteArray all = f.PageContent();
        const QByteArray r = all.mid(start);
        start = all.size();
        return lines(r);
    }
    static void noFrame(TvdxView &v) { v.Frame()->SetColor(clNone); }

    TvdxReportPage page;
    RecordingPDFExport f;
    QBuffer out;
    qsizetype start = 0;
};

} // namespace

// ---- properties -----------------------------------------------------------------------------

// A filter left as constructed, as the demo uses it: the document it writes
// shows each default to a reader.
TEST(PdfExportFilter, AFilterLeftAtItsDefaultsWritesWhatTheySay)
{
    if (!pdftest::haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    ASSERT_TRUE(report.LoadFromFile(vdtest::dataPath(QStringLiteral("pdf/table.vd3"))));
    ASSERT_TRUE(report.PrepareReport(true)) << report.ErrorMessage().toStdString();
    vdtest::TempDir tmp;
    // Sets the dialog, the progress display and the file name and nothing else, so every other
    // property reaches the file as constructed or as the caller left it.
    const auto exportWith = [&](TvdxPDFExport &f, const char *name) {
        const QString file = tmp.file(name);
        f.SetShowDialog(false);
        f.SetShowProgress(false);
        f.SetFileName(file);
        EXPECT_TRUE(report.PreviewPages()->Export(&f)) << report.ErrorMessage().toStdString();
        return file;
    };
    TvdxPDFExport f(nullptr, true);
    // Read before anything is exported or set on the filter.
    EXPECT_EQ(f.DefaultExt(), ".pdf");
    const QString file = exportWith(f, "defaults.pdf");
    const QByteArray bytes = vdtest::readFile(file);
    ASSERT_TRUE(bytes.startsWith("%PDF-1.7")) << bytes.left(16).toStdString();

    const pdftest::ToolResult info = pdftest::runTool(QStringLiteral("pdfinfo"), {file});
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    // The title pattern wants nothing but blanks up to the line end, that is, an empty title.
    for (const char *line : {"Author:\\s+Vendari\\n", "Creator:\\s+Vendari\\n", "Subject:\\s+Vendari PDF export\\n",
                             "Title:\\s+\\n", "Encrypted:\\s+no\\n", "Form:\\s+none\\n", "Tagged:\\s+no\\n", "Metadata Stream:\\s+no\\n",
                             "PDF version:\\s+1.7\\n"})
        EXPECT_TRUE(info.output.contains(QRegularExpression(QLatin1String(line)))) << line << "\n" << info.output.toStdString();
    // Streams deflated, every page a transparency group, no outline opened,
    // and the viewer asked not to scale the print.
    EXPECT_TRUE(bytes.contains("/Filter/FlateDecode"));
    EXPECT_TRUE(bytes.contains("/Group << /Type /Group /S /Transparency"));
    EXPECT_FALSE(bytes.contains("/Outlines"));
    EXPECT_FALSE(bytes.contains("/UseOutlines"));
    EXPECT_TRUE(bytes.contains("/PrintScaling /None"));
    // The page colour is left out: white where the page is yellow.
    const QImage page = pdftest::renderPage(file);
    ASSERT_FALSE(page.isNull());
    // The mask drops alpha. The point lies 5 pixels from the left and bottom edges.
    EXPECT_EQ(page.pixel(5, page.height() - 5) & 0xFFFFFF, 0xFFFFFFu);

    // The same report with each of those turned round reads differently, so
    // the checks above see the settings and not the report.
    TvdxPDFExport g(nullptr, true);
    // Each setter turns round a value the checks above depend on. The report stays as prepared, so
    // differences in the second file come from the filter.
    g.SetCompressed(false);
    g.SetTransparency(false);
    g.SetOutline(true);
    g.SetBackground(true);
    g.SetPrintScaling(true);
    g.SetAuthor(QStringLiteral("Clerk"));
    const QString other = exportWith(g, "turned.pdf");
    const QByteArray turned = vdtest::readFile(other);
    EXPECT_FALSE(turned.contains("/Filter/FlateDecode"));
    EXPECT_FALSE(turned.contains("/S /Transparency"));
    EXPECT_TRUE(turned.contains("/UseOutlines"));
    EXPECT_FALSE(turned.contains("/PrintScaling /None"));
    EXPECT_TRUE(pdftest::runTool(QStringLiteral("pdfinfo"), {other}).output.contains(QRegularExpression("Author:\\s+Clerk\\n")));
    const QImage coloured = pdftest::renderPage(other);
    ASSERT_FALSE(coloured.isNull());
    // Yellow, the page's own colour, at the same corner where the first file showed white.
    EXPECT_EQ(coloured.pixel(5, coloured.height() - 5) & 0xFFFFFF, 0xFFFF00u);
}

// Each block takes a fresh filter, since a standard once set locks other properties and the order
// of the setters matters.
TEST(PdfExportFilter, StandardVersionAndFeatureRules)
{
    {
        TvdxPDFExport f(nullptr, true);
        // Starts below 1.7 so that the rise made by SetPdfA can be seen.
        f.SetPDFVersion(TPDFVersion::pv15);
        f.SetInteractiveForms(true); // set before: stays
        f.SetPdfA(true);
        EXPECT_EQ(f.PDFStandard(), TPDFStandard::psPDFA_2a);
        EXPECT_EQ(f.PDFVersion(), TPDFVersion::pv17);
        EXPECT_TRUE(f.EmbeddedFonts());
        EXPECT_TRUE(f.InteractiveForms());
        // Under PDF/A fonts stay embedded, so switching that off has no effect.
        f.SetEmbeddedFonts(false);
        EXPECT_TRUE(f.EmbeddedFonts());
        // The refusal is not a plain no-op: forms were still on from before, and the late call
        // leaves them off.
        f.SetInteractiveForms(true); // set after: refused
        EXPECT_FALSE(f.InteractiveForms());
        f.SetPdfA(false);
        EXPECT_EQ(f.PDFStandard(), TPDFStandard::psNone);
        EXPECT_FALSE(f.PdfA());
    }
    {
        TvdxPDFExport f(nullptr, true);
        // PDF/A-1 fixes the version at 1.4 and transparency at off, and the two setters below
        // cannot undo either.
        f.SetPDFStandard(TPDFStandard::psPDFA_1b);
        EXPECT_EQ(f.PDFVersion(), TPDFVersion::pv14);
        EXPECT_FALSE(f.Transparency());
        EXPECT_TRUE(f.PdfA());
        f.SetPDFVersion(TPDFVersion::pv16);
        EXPECT_EQ(f.PDFVersion(), TPDFVersion::pv14);
        f.SetTransparency(true);
        EXPECT_FALSE(f.Transparency());
    }
    {
        TvdxPDFExport f(nullptr, true);
        // Forms are refused at 1.4 and accepted at 1.6. The refused request is not remembered, so
        // it is made again after the version has changed.
        f.SetPDFVersion(TPDFVersion::pv14);
        f.SetInteractiveForms(true);
        EXPECT_FALSE(f.InteractiveForms());
        f.SetPDFVersion(TPDFVersion::pv16);
        f.SetInteractiveForms(true);
        EXPECT_TRUE(f.InteractiveForms());
    }
}

// ---- geometry -------------------------------------------------------------------------------

TEST(PdfExportGeometry, MarginsAddOnTopOfThePositionAndThePageRectangleUsesPointsPerMillimetre)
{
    // 10 mm are 37.795 pixels or 28.35 points, and 20 mm are 75.59 pixels or 56.69 points. The
    // page rectangle adds half a point to either, giving 28.85 and 57.19. A view at the margin
    // also gets a shift that grows with the margin: half a point at 10 mm, a whole one at 20 mm.
    struct Case {
        double margin, viewLeft, pdfX, pageLeft;
    } cases[] = {
        {10, 37.795, 28.85, 28.85},
        {20, 75.59, 57.69, 57.19},
    };
    for (const Case &c : cases) {
        TvdxReportPage page;
        page.SetBounds(0, 0, 794, 1123);
        page.setProperty("LeftMargin", c.margin);
        RecordingPDFExport f;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        f.SetStream(&out);
        ASSERT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        EXPECT_NEAR(f.PdfX(c.viewLeft), c.pdfX, 0.005) << c.margin;
        EXPECT_NEAR(f.PageRect().Left, c.pageLeft, 0.005) << c.margin;
        // The A4 paper's own height, not the whole pixels' 842.25.
        EXPECT_NEAR(f.PageHeight(), 297 * 72 / 25.4, 1e-9);
        // PDF counts upwards from the bottom, so the top edge of the page maps to its full height,
        // 841.89.
        EXPECT_NEAR(f.PdfY(0), 297 * 72 / 25.4, 1e-9);
        f.FinishPage(&page, 0);
        f.DoFinish();
    }
}

TEST(PdfExportGeometry, MirroredMarginsSwapOnOddPages)
{
    TvdxReportPage page;
    page.SetBounds(0, 0, 800, 1000);
    page.setProperty("LeftMargin", 10.0);
    page.setProperty("RightMargin", 30.0);
    page.setProperty("TopMargin", 5.0);
    page.setProperty("BottomMargin", 7.0);
    page.setProperty("MirrorMargins", true);
    RecordingPDFExport f;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    f.SetStream(&out);
    ASSERT_TRUE(f.DoStart());
    // Points per millimetre, 72 / 25.4.
    const double k = 2.8346456692913384;
    for (int index = 0; index < 2; ++index) {
        f.StartPage(&page, index);
        // Index 0 keeps the margins and index 1 swaps them. On the 600 point wide page the
        // rectangle runs from 28.85 to 515.46 first and from 85.54 to 572.15 after that; top and
        // bottom stay the same.
        const double l = index ? 30 : 10, r = index ? 10 : 30;
        EXPECT_DOUBLE_EQ(f.PageRect().Left, l * k + 0.5) << index;
        EXPECT_DOUBLE_EQ(f.PageRect().Right, 600 - r * k + 0.5) << index;
        EXPECT_DOUBLE_EQ(f.PageRect().Top, 750 - 5 * k) << index;
        EXPECT_DOUBLE_EQ(f.PageRect().Bottom, 7 * k) << index;
        // The margin shift itself does not swap.
        EXPECT_DOUBLE_EQ(f.PdfX(0), 0.5) << index;
        f.FinishPage(&page, index);
    }
    f.DoFinish();
}

TEST_F(PdfPage, ViewRectanglesLeaveTheShadowOutAndFramesMoveBySide)
{
    // 20 pixels are 15 points, and y is taken from the page height of 300: the top is 300 - 15 and
    // the bottom 300 - 45.
    TvdxShapeView v;
    v.SetBounds(20, 20, 80, 40);
    TPdfRect r = f.ViewToPdfRect(&v);
    EXPECT_DOUBLE_EQ(r.Left, 15);
    EXPECT_DOUBLE_EQ(r.Top, 285);
    EXPECT_DOUBLE_EQ(r.Right, 75);
    EXPECT_DOUBLE_EQ(r.Bottom, 255);

    // The shadow lies within the view's bounds, so its 4 pixels, 3 points, come off the right and
    // the bottom.
    v.Frame()->SetDropShadow(true);
    v.Frame()->SetShadowWidth(4);
    r = f.ViewToPdfRect(&v);
    EXPECT_DOUBLE_EQ(r.Right, 72);
    EXPECT_DOUBLE_EQ(r.Bottom, 258);

    // A side that is on moves its own edge and the others stay put. The left one goes out by one
    // pixel, half its width, from 20 to 19.
    v.Frame()->SetWidth(2);
    v.Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftBottom);
    v.Frame()->BottomLine()->SetStyle(TvdxFrameLine::fsDouble);
    r = f.ViewFrameRect(&v, false);
    EXPECT_DOUBLE_EQ(r.Left, 0.75 * 19);          // out by half the line
    EXPECT_DOUBLE_EQ(r.Top, 285);                 // no top side
    EXPECT_DOUBLE_EQ(r.Right, 72);                // no right side, shadow off
    EXPECT_DOUBLE_EQ(r.Bottom, 300 - 0.75 * (60 + 3.3 - 4)); // double: 1.5 w + 0.3
    // With true the rectangle lies inside the lines: the left edge moves in by the whole 2 pixels,
    // and the double bottom line takes 4.3.
    r = f.ViewFrameRect(&v, true);
    EXPECT_DOUBLE_EQ(r.Left, 0.75 * 22);
    EXPECT_DOUBLE_EQ(r.Bottom, 300 - 0.75 * (60 - 4.3 - 4));
}

// ---- which writer ---------------------------------------------------------------------------

TEST_F(PdfPage, EachViewGoesToItsWriter)
{
    // Each view differs from a plain one in the property that decides its writer. Views that are
    // not exported here still get an answer, because ViewWriterFor chooses without writing.
    TvdxMemoView plain, rotated, spaced, tagged, untaggedHtml, rasterMemo, fieldMemo;
    // All the memos start with markup in their text. In the plain one tags are not allowed, so the
    // markup is ordinary text and the text writer still takes it.
    for (TvdxMemoView *m : {&plain, &rotated, &spaced, &tagged, &untaggedHtml, &rasterMemo, &fieldMemo}) {
        m->SetBounds(10, 10, 100, 20);
        m->SetText(QStringLiteral("<b>x</b>"));
    }
    rotated.SetRotation(90);
    spaced.SetCharSpacing(2);
    tagged.SetAllowHTMLTags(true);
    untaggedHtml.SetAllowHTMLTags(true);
    // Allowing tags is not enough to leave the text writer; the text must also contain one.
    untaggedHtml.SetText(QStringLiteral("plain"));
    rasterMemo.SetRotation(270);
    // Turned as well, but with vector export off the metafile gives way to a picture.
    rasterMemo.SetAllowVectorExport(false);
    TvdxLineView line;
    line.SetBounds(0, 0, 10, 0);
    TvdxShapeView shape;
    shape.SetBounds(0, 0, 10, 10);
    TvdxPictureView picture, emptyPicture, button;
    picture.SetBounds(0, 0, 10, 10);
    picture.SetAllowVectorExport(false);
    emptyPicture.SetAllowVectorExport(false);
    // Zero width leaves nothing to draw, so no writer is chosen.
    emptyPicture.SetBounds(0, 0, 0, 10);
    button.SetBounds(0, 0, 10, 10);
    button.SetAllowVectorExport(false);
    button.SetEditable(TvdxComponent::ferAllowInExport);
    TvdxPictureView background;
    // The filter knows the page background by this name; otherwise the view is set up like the
    // ordinary picture above.
    background.SetName(QStringLiteral("_pagebackground"));
    background.SetBounds(0, 0, 10, 10);
    background.SetAllowVectorExport(false);

    struct Case {
        const char *name;
        TvdxView *view;
        W writer;
    } cases[] = {
        {"plain memo", &plain, W::vwText},
        {"rotated memo", &rotated, W::vwMetafile},
        {"spaced memo", &spaced, W::vwMetafile},
        {"tagged memo", &tagged, W::vwMetafile},
        {"html memo without a tag", &untaggedHtml, W::vwText},
        {"rotated memo, no vector export", &rasterMemo, W::vwPicture},
        {"line", &line, W::vwLine},
        {"shape", &shape, W::vwShape},
        {"picture", &picture, W::vwPicture},
        {"empty picture", &emptyPicture, W::vwNone},
        {"image button needs interactive forms? no: any editable picture", &button, W::vwImageButton},
        {"page background without Background", &background, W::vwNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(int(f.ViewWriterFor(c.view)), int(c.writer)) << c.name;

    // An editable memo drawn through its metafile is a text field only with
    // interactive forms.
    fieldMemo.SetRotation(90);
    fieldMemo.SetEditable(TvdxComponent::ferAllowInExport);
    EXPECT_EQ(int(f.ViewWriterFor(&fieldMemo)), int(W::vwMetafile));
    // The version comes first because a version too low for forms would refuse them.
    f.SetPDFVersion(TPDFVersion::pv17);
    f.SetInteractiveForms(true);
    EXPECT_EQ(int(f.ViewWriterFor(&fieldMemo)), int(W::vwTextField));
}

TEST(PdfExportFilter, PageBackgroundPictureOnlyWithBackgroundAndAVisiblePicture)
{
    TvdxPictureView background;
    background.SetName(QStringLiteral("_pagebackground"));
    background.SetBounds(0, 0, 10, 10);
    background.SetAllowVectorExport(false);
    // Of the four combinations just the one with both switches on sends the picture out.
    for (const bool on : {false, true})
        for (const bool visible : {false, true}) {
            TvdxReportPage page;
            page.SetBounds(0, 0, 100, 100);
            page.setProperty("BackPictureVisible", visible);
            RecordingPDFExport f;
            f.SetBackground(on);
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            f.SetStream(&out);
            ASSERT_TRUE(f.DoStart());
            // The answer depends on the page that is open, so each combination starts a document
            // and a page of its own.
            f.StartPage(&page, 0);
            EXPECT_EQ(int(f.ViewWriterFor(&background)), int(on && visible ? W::vwPicture : W::vwNone))
                << on << visible;
            f.FinishPage(&page, 0);
            f.DoFinish();
        }
}

TEST_F(PdfPage, ExportMarksTheViewOnlyWhileItIsExportedAndHonoursVisibility)
{
    TvdxMemoView m, hidden, notPrintable;
    for (TvdxMemoView *v : {&m, &hidden, &notPrintable})
        v->SetBounds(0, 0, 50, 20);
    // hidden has preview and print, notPrintable has preview alone. Neither goes out by default,
    // and the difference shows once ExportNotPrintable is set further down.
    hidden.SetVisibility(TvdxView::vsPreview | TvdxView::vsPrint);
    notPrintable.SetVisibility(TvdxView::vsPreview);
    m.SetURL(QStringLiteral("https://example.invalid/"));

    f.ExportObject(&m);
    f.ExportObject(&hidden);
    f.ExportObject(&notPrintable);
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0].view, &m);
    // The recorded state was copied during the export and has the mark; the live view, checked
    // below, has already lost it.
    EXPECT_TRUE(f.calls[0].state.testFlag(TvdxComponent::csVdxExporting));
    EXPECT_FALSE(f.calls[0].state.testFlag(TvdxComponent::csVdxInteractiveForms));
    EXPECT_FALSE(m.vdComponentState().testFlag(TvdxComponent::csVdxExporting));
    // Three views were offered and one passed the visibility test, so links were asked for once.
    EXPECT_EQ(f.links, 1);

    // Not printable goes out with ExportNotPrintable; hidden from export still does not.
    f.SetExportNotPrintable(true);
    f.ExportObject(&notPrintable);
    f.ExportObject(&hidden);
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[1].view, &notPrintable);
}

// ---- content: frames ------------------------------------------------------------------------

TEST_F(PdfPage, FrameSidesShadowAndDoubleLines)
{
    // Left, top, right, bottom in points, with y upwards. Frame widths are given in pixels, so a
    // width of 2 appears as 1.5 w.
    const TPdfRect r{10, 100, 60, 50};
    struct Case {
        const char *name;
        std::function<void(TvdxFrame &)> setup;
        const char *content;
    } cases[] = {
        {"nothing", [](TvdxFrame &) {}, ""},
        {"zero width side", [](TvdxFrame &fr) { fr.SetTyp(TvdxFrame::ftTop); fr.SetWidth(0); }, ""},
        {"no colour", [](TvdxFrame &fr) { fr.SetTyp(TvdxFrame::ftTop); fr.SetColor(clNone); }, ""},
        {"top", [](TvdxFrame &fr) {
             fr.SetTyp(TvdxFrame::ftTop);
             fr.SetWidth(2);
             // 10 of 255 is 0.039 and appears as 0.03, and 128 as 0.50: this colour is cut to two
             // decimals, not rounded.
             fr.SetColor(RGBColor(10, 128, 255));
         },
         // The caps go back; the dash in force is not written again.
         "q|1.5 w|2 J|0.03 0.50 1 RG|10 100 m|60 100 l|S|Q|"},
        {"shadow", [](TvdxFrame &fr) {
             // 4 pixels are 3 points. The right bar ends at 63 and the bottom bar starts at 47,
             // each 3 points beyond the rectangle, and both begin 3 points in from the far corner,
             // at 97 and 13.
             fr.SetDropShadow(true);
             fr.SetShadowWidth(4);
         },
         "q|0.75 w|0 0 0 rg|0 0 0 RG|60.75 97.00 2.25 -50.00 re|B|13.00 47.00 50.00 2.25 re|B|Q|"},
        {"double left", [](TvdxFrame &fr) {
             // Around the edge at 10 one stroke lies a point inside and the other 2 points
             // outside, two line widths apart. The inner one is shortened and the outer one
             // lengthened by the same amounts, so they meet those of neighbouring sides.
             fr.SetTyp(TvdxFrame::ftLeft);
             fr.SetWidth(2);
             fr.SetStyle(TvdxFrameLine::fsDouble);
         },
         // The two strokes of a double line share their state and "S".
         "q|1.5 w|2 J|11 51 m|11 99 l|8 48 m|8 102 l|S|Q|"},
        {"alt dot right", [](TvdxFrame &fr) {
             fr.SetTyp(TvdxFrame::ftRight);
             fr.SetWidth(2);
             fr.SetStyle(TvdxFrameLine::fsAltDot);
         },
         "q|1 J|[0 3] 0 d|1.5 w|2 J|60 50 m|60 100 l|S|Q|"},
    };
    // A new frame for each case but one filter for all, so the expected text also depends on the
    // state the cases before left behind.
    for (const Case &c : cases) {
        TvdxFrame frame;
        c.setup(frame);
        f.WriteFrame(&frame, r);
        EXPECT_EQ(take(), QByteArray(c.content)) << c.name;
    }

    // Sides go bottom, left, top, right, each colour stated where it changes.
    TvdxFrame all;
    all.SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
    all.BottomLine()->SetColor(clRed);
    all.LeftLine()->SetColor(clLime);
    all.TopLine()->SetColor(clBlue);
    f.WriteFrame(&all, r);
    QByteArray text = take();
    EXPECT_EQ(text, QByteArray("q|0.75 w|2 J|1 0 0 RG|10 50 m|60 50 l|S|0 1 0 RG|10 50 m|10 100 l|S|"
                               "0 0 1 RG|10 100 m|60 100 l|S|0 0 0 RG|60 50 m|60 100 l|S|Q|"));
    // Four sides drawn alike are one rectangle: mitred corners cover what
    // projecting caps do, so neither caps nor q ... Q are needed, and the
    // width stays for the next frame like it.
    TvdxFrame box;
    box.SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
    f.WriteFrame(&box, r);
    f.WriteFrame(&box, r);
    EXPECT_EQ(take(), QByteArray("0.75 w|10 50 50 50 re|S|10 50 50 50 re|S|"));
    // A double box is two rectangles; a dashed one four lines of its own.
    box.SetStyle(TvdxFrameLine::fsDouble);
    // The inner rectangle is half a point in and the outer one a point out, together in a single
    // stroke. No width is written, since 0.75 is still in force from the box before.
    f.WriteFrame(&box, r);
    EXPECT_EQ(take(), QByteArray("10.5 50.5 49 49 re|9 49 52 52 re|S|"));
    box.SetStyle(TvdxFrameLine::fsDash);
    // The dash of 18 and 6 line widths gives 13.5 and 4.5 points at a width of 0.75. Sides with
    // the same look share one S at the end.
    f.WriteFrame(&box, r);
    text = take();
    EXPECT_TRUE(text.startsWith("q|[13.5 4.5] 0 d|2 J|10 50 m|60 50 l|10 50 m|10 100 l|")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("|S|Q|")) << text.toStdString();
}

// ---- content: fills -------------------------------------------------------------------------

TEST_F(PdfPage, BrushHatchGradientAndGlassFills)
{
    TvdxShapeView v;
    v.SetBounds(20, 20, 80, 40);

    f.WriteFill(&v); // no colour, solid: nothing
    EXPECT_EQ(take(), QByteArray());

    auto *brush = qobject_cast<TvdxBrushFill *>(v.Fill());
    // The bounds 20, 20, 80, 40 give the rectangle 15 255 60 30 that recurs through this test:
    // lower left corner, width and height in points.
    brush->SetBackColor(clRed);
    f.WriteFill(&v);
    EXPECT_EQ(take(), QByteArray("q|1 0 0 rg|15 255 60 30 re|f|Q|"));

    // With no back colour the hatch stands alone, clipped to the shape so that its strokes do not
    // run over the edge.
    brush->SetBackColor(clNone);
    brush->SetStyle(TvdxCustomFill::bsHorizontal);
    brush->SetForeColor(clBlue);
    f.WriteFill(&v);
    // Five rows of 8 pixels in 40: six lines, the first on the top edge.
    EXPECT_EQ(take(), QByteArray("q|[] 0 d|0 0 1 RG|0.563 w|0 J|15 255 60 30 re|W|n|"
                                 "15 285 m|75 285 l|15 279 m|75 279 l|15 273 m|75 273 l|"
                                 "15 267 m|75 267 l|15 261 m|75 261 l|15 255 m|75 255 l|S|Q|"));

    // Lines are 8 pixels apart, and both edges count: 80 / 8 + 1 = 11 vertical ones, and 11 + 6 =
    // 17 for the cross. Diagonals have to span width plus height, 120 / 8 + 1 = 16, and twice that
    // when crossed.
    struct HatchCase {
        TvdxCustomFill::TBrushStyle style;
        int lines;
    } hatches[] = {
        {TvdxCustomFill::bsVertical, 11},  {TvdxCustomFill::bsCross, 17},     {TvdxCustomFill::bsFDiagonal, 16},
        {TvdxCustomFill::bsBDiagonal, 16}, {TvdxCustomFill::bsDiagCross, 32},
    };
    for (const HatchCase &h : hatches) {
        brush->SetStyle(h.style);
        f.WriteFill(&v);
        EXPECT_EQ(take().count(" m|"), h.lines) << int(h.style);
    }

    v.SetFillType(ftGradient);
    // Fill() is read again after each change of type, because the object behind it is then of
    // another class.
    auto *gradient = qobject_cast<TvdxGradientFill *>(v.Fill());
    gradient->SetStartColor(clBlack);
    gradient->SetEndColor(clWhite);
    f.WriteFill(&v);
    QByteArray g = take();
    // 255 levels make 256 stripes. A step is 60 / 255 = 0.2353 points and a bar 1.8 steps, 0.42
    // points; the first is centred on the left edge, so it begins at 14.79.
    EXPECT_EQ(g.count(" re|f|"), 256);
    EXPECT_TRUE(g.startsWith("q|15 255 60 30 re|W|n|q|0 0 0 rg|14.79 255 0.42 30 re|f|0.004 0.004 0.004 rg|"
                             "1 0 0 1 0.2353 0 cm|14.79 255 0.42 30 re|f|"))
        << g.left(200).toStdString();
    EXPECT_TRUE(g.endsWith("1 1 1 rg|1 0 0 1 0.2353 0 cm|14.79 255 0.42 30 re|f|Q|Q|")) << g.right(100).toStdString();

    // Equal colours: one step, two stripes per run; elliptic wider than high
    // runs from top and bottom to the middle.
    gradient->SetStartColor(clRed);
    gradient->SetEndColor(clRed);
    gradient->SetGradientStyle(TvdxGradientFill::gsElliptic);
    f.WriteFill(&v);
    g = take();
    // Two runs of two stripes. With one step over half the height the move is 15 points and the
    // bar 27, and the first bar of each run is centred on its edge: 285 - 13.5 = 271.5 and 255 -
    // 13.5 = 241.5.
    EXPECT_EQ(g.count(" rg|"), 4);
    EXPECT_TRUE(g.contains("|q|1 0 0 rg|15 271.5 60 27 re|f|1 0 0 rg|1 0 0 1 0 -15 cm|15 271.5 60 27 re|f|Q|"
                           "q|1 0 0 rg|15 241.5 60 27 re|f|1 0 0 rg|1 0 0 1 0 15 cm|15 241.5 60 27 re|f|Q|Q|"))
        << g.toStdString();
    // Both colours none: nothing.
    gradient->SetStartColor(clNone);
    gradient->SetEndColor(clNone);
    f.WriteFill(&v);
    EXPECT_EQ(take(), QByteArray());

    v.SetFillType(ftGlass);
    auto *glass = qobject_cast<TvdxGlassFill *>(v.Fill());
    glass->SetColor(RGBColor(0, 128, 0));
    glass->SetOrientation(TvdxGlassFill::foHorizontal);
    f.WriteFill(&v);
    // The second tone is worked out by the fill itself, so it is asked for here and not written
    // down as numbers.
    const QByteArray hatch = ColorToPdfRGB(glass->HatchColor()).toLatin1();
    // The base colour covers the whole shape, then the second tone covers the upper half, from 270
    // to 285.
    EXPECT_EQ(take(), "q|0 0.502 0 rg|15 255 60 30 re|f|15 255 60 30 re|W|n|" + hatch + " rg|15 270 60 15 re|f|Q|");
    // Turned and mirrored, the second tone covers the right half, from 45 to 75, and the hatch is
    // then stroked in that same tone.
    glass->SetOrientation(TvdxGlassFill::foVerticalMirror);
    glass->SetHatch(true);
    f.WriteFill(&v);
    g = take();
    EXPECT_TRUE(g.contains(hatch + " rg|45 255 30 30 re|f|[] 0 d|" + hatch + " RG|")) << g.toStdString();
    glass->SetColor(clNone);
    f.WriteFill(&v);
    EXPECT_EQ(take(), QByteArray());
}

// Each style's stripes in full, with two steps (three stripes a run): the
// clip, then per run the first bar (1.8 steps wide, centred on its step)
// and per stripe its colour and the move by one step to the next bar, all
// in the page content itself.
TEST_F(PdfPage, GradientStripesOfEveryStyleAreWrittenInPlace)
{
    using G = TvdxGradientFill;
    // The clip of the 80 x 40 shape and of the 40 x 80 one, both at 20, 20: 60 x 30 and 30 x 60
    // points.
    const QByteArray wideHead = "q|15 255 60 30 re|W|n|", tallHead = "q|15 225 30 60 re|W|n|";
    // Red levels 0, 1 and 2 of 255, with three decimals.
    const QByteArray c0 = "0 0 0 rg|", c1 = "0.004 0 0 rg|", c2 = "0.008 0 0 rg|";
    // A run: its first bar, then the next ones each a step further.
    auto run = [&](const QByteArray &bar, const QByteArray &step) {
        // Each move adds to those before it, so the same rectangle text serves every stripe of a
        // run. The q and Q around the run take the moves back before the next one starts.
        const QByteArray move = "1 0 0 1 " + step + " cm|";
        return "q|" + c0 + bar + c1 + move + bar + c2 + move + bar + "Q|";
    };
    // Each run covers half the height, 15 points, in two steps of 7.5, with bars 13.5 high. The
    // first is centred on the top edge at 285 and moves down, the second on the bottom edge at 255
    // and moves up.
    const QByteArray topDown =
        run("15 278.25 60 13.5 re|f|", "0 -7.5") + run("15 248.25 60 13.5 re|f|", "0 7.5") + "Q|";
    // The same from left and right: bars 13.5 wide centred on 15 and 45, moving towards each other
    // by 7.5.
    const QByteArray fromSides =
        run("8.25 225 13.5 60 re|f|", "7.5 0") + run("38.25 225 13.5 60 re|f|", "-7.5 0") + "Q|";
    struct Case {
        G::TvdxGradientStyle style;
        bool tall; // 40 x 80 pixels instead of 80 x 40
        QByteArray content;
    } cases[] = {
        {G::gsHorizontal, false,
         wideHead + run("-12 255 54 30 re|f|", "30 0") + "Q|"},
        {G::gsVertical, false,
         wideHead + run("15 271.5 60 27 re|f|", "0 -15") + "Q|"},
        {G::gsVertCenter, false, wideHead + topDown},
        {G::gsHorizCenter, true, tallHead + fromSides},
        // Elliptic and rectangular: from top and bottom when wider than
        // high, from the sides otherwise.
        {G::gsElliptic, false, wideHead + topDown},
        {G::gsRectangle, false, wideHead + topDown},
        {G::gsElliptic, true, tallHead + fromSides},
        {G::gsRectangle, true, tallHead + fromSides},
    };
    for (const Case &c : cases) {
        TvdxShapeView v;
        v.SetBounds(20, 20, c.tall ? 40 : 80, c.tall ? 80 : 40);
        v.SetFillType(ftGradient);
        auto *gradient = qobject_cast<G *>(v.Fill());
        gradient->SetStartColor(clBlack);
        gradient->SetEndColor(RGBColor(2, 0, 0));
        gradient->SetGradientStyle(c.style);
        f.WriteFill(&v);
        EXPECT_EQ(take(), c.content) << "style " << int(c.style) << (c.tall ? " tall" : " wide");
        // Drawn again: the same bytes again, in place.
        f.WriteFill(&v);
        EXPECT_EQ(take(), c.content) << "style " << int(c.style) << " drawn again";
    }
}

// ---- content: shapes ------------------------------------------------------------------------

TEST_F(PdfPage, ShapesOfEachKind)
{
    using K = TvdxShapeView::TvdxShapeKind;
    // Expected text is a beginning, not the whole, so for the curved shapes the first arc stands
    // for the rest. The box runs from 15 to 75 and 255 to 285 with its centre at 45, 270. The
    // ellipse's control points lie 0.5523 of a radius from the arc's ends: 270 - 15 * 0.5523 =
    // 261.716.
    struct Case {
        K kind;
        const char *content;
    } cases[] = {
        {K::skRectangle, "[] 0 d|0 0 0 RG|0.75 w|15 255 60 30 re|S|"},
        {K::skTriangle, "[] 0 d|0 0 0 RG|0.75 w|45 285 m|75 255 l|15 255 l|45 285 l|S|"},
        {K::skDiamond, "[] 0 d|0 0 0 RG|0.75 w|45 285 m|75 270 l|45 255 l|15 270 l|45 285 l|S|"},
        {K::skEllipse, "[] 0 d|0 0 0 RG|0.75 w|75 270 m|75 261.716 61.569 255 45 255 c|"},
        // Curve 0: a radius of 7.48 pixels.
        {K::skRoundRectangle, "[] 0 d|0 0 0 RG|0.75 w|20.61 255 m|69.39 255 l|72.195 255 75 257.805 75 260.61 c|"},
        {K::skDiagonal1, "[] 0 d|0 0 0 RG|0.75 w|15.00 255.00 m|75.00 285.00 l|S|"},
        {K::skDiagonal2, "[] 0 d|0 0 0 RG|0.75 w|15.00 285.00 m|75.00 255.00 l|S|"},
    };
    for (const Case &c : cases) {
        // A new shape has a thin black frame and no fill colour, so the outline is all that is
        // written.
        TvdxShapeView v;
        v.SetBounds(20, 20, 80, 40);
        v.SetShape(c.kind);
        f.ExportObject(&v);
        const QByteArray text = take();
        EXPECT_TRUE(text.startsWith(c.content)) << int(c.kind) << ": " << text.toStdString();
    }
    // A filled shape with no frame colour is only filled; dashed frames keep their pattern.
    TvdxShapeView v;
    v.SetBounds(20, 20, 80, 40);
    v.SetShape(K::skTriangle);
    qobject_cast<TvdxBrushFill *>(v.Fill())->SetBackColor(clLime);
    // Without a frame colour the closing stroke is left out, and the path ends with f.
    noFrame(v);
    f.ExportObject(&v);
    EXPECT_EQ(take(), QByteArray("q|0 1 0 rg|45 285 m|75 255 l|15 255 l|45 285 l|f|Q|"));
    v.Frame()->SetColor(clBlack);
    // The fill's own q and Q come first, and the dash is set after them, so it is in force for the
    // outline alone.
    v.Frame()->SetStyle(TvdxFrameLine::fsDash);
    f.ExportObject(&v);
    EXPECT_TRUE(take().contains("|Q|[13.5 4.5] 0 d|0 0 0 RG|0.75 w|45 285 m|"));
}

// ---- content: lines -------------------------------------------------------------------------

TEST_F(PdfPage, LinesDoubleLinesAndArrowHeads)
{
    // In points the line runs from 30 to 105 at height 270. The solid head starts 15 points before
    // the tip, 3.75 to each side, and b closes, fills and strokes it.
    TvdxLineView h;
    h.SetBounds(40, 40, 100, 0);
    h.Frame()->SetWidth(2);
    h.SetArrowEnd(true);
    h.SetArrowSolid(true);
    f.ExportObject(&h);
    EXPECT_EQ(take(), QByteArray("[] 0 d|0 0 0 RG|1.50 w|30.00 270.00 m|105.00 270.00 l|S|"
                                 "[] 0 d|1 j|0 0 0 rg|90.00 273.75 m|105.00 270.00 l|90.00 266.25 l|b|"));

    // An open head at the start points away from the end.
    h.SetArrowEnd(false);
    h.SetArrowStart(true);
    h.SetArrowSolid(false);
    f.ExportObject(&h);
    EXPECT_TRUE(take().endsWith("|[] 0 d|45.00 266.25 m|30.00 270.00 l|45.00 273.75 l|S|"));

    // A vertical double line: two strokes two points apart.
    TvdxLineView v;
    // The line's place is x = 30; the strokes go one point to either side of it.
    v.SetBounds(40, 40, 0, 100);
    v.Frame()->SetStyle(TvdxFrameLine::fsDouble);
    f.ExportObject(&v);
    EXPECT_EQ(take(), QByteArray("[] 0 d|0 0 0 RG|0.75 w|31.00 270.00 m|31.00 195.00 l|S|"
                                 "0 0 0 RG|0.75 w|29.00 270.00 m|29.00 195.00 l|S|"));
    // A double line with both extents draws no stroke.
    TvdxLineView d;
    d.SetBounds(40, 40, 100, 100);
    d.SetDiagonal(true);
    d.Frame()->SetStyle(TvdxFrameLine::fsDouble);
    f.ExportObject(&d);
    EXPECT_EQ(take(), QByteArray("[] 0 d|"));

    // A dashed vertical line takes the left line's style; a diagonal one is solid.
    TvdxLineView dashed;
    dashed.SetBounds(40, 40, 0, 100);
    dashed.Frame()->SetStyle(TvdxFrameLine::fsDot);
    f.ExportObject(&dashed);
    EXPECT_TRUE(take().startsWith("[2.25 2.25] 0 d|"));
    // 30 x 40 pixels are 22.5 x 30 points, a length of 37.5. Going 15 back from the tip at 52.5,
    // 240 means 9 across and 12 up, to 43.5, 252. The head's ends lie 3.75 to each side at right
    // angles, which is 3 and 2.25 away: 46.5, 254.25 and 40.5, 249.75.
    dashed.SetDiagonal(true);
    dashed.SetBounds(40, 40, 30, 40);
    dashed.SetArrowEnd(true);
    f.ExportObject(&dashed);
    const QByteArray text = take();
    EXPECT_TRUE(text.startsWith("[] 0 d|0 0 0 RG|0.75 w|30.00 270.00 m|52.50 240.00 l|S|[2.25 2.25] 0 d|")) << text.toStdString();
    // A diagonal arrow: base 15 points back along the line, tip at the end.
    EXPECT_TRUE(text.endsWith("|[2.25 2.25] 0 d|46.50 254.25 m|52.50 240.00 l|40.50 249.75 l|S|")) << text.toStdString();

    // A line of no length gets no head and no failure.
    TvdxLineView point;
    // Without length there is no direction to lay a head along; the stroke itself is still
    // written.
    point.SetBounds(40, 40, 0, 0);
    point.SetArrowEnd(true);
    f.ExportObject(&point);
    EXPECT_EQ(take(), QByteArray("[] 0 d|0 0 0 RG|0.75 w|30.00 270.00 m|30.00 270.00 l|S|"));
}

// ---- content: background and clipping --------------------------------------------------------

TEST_F(PdfPage, PageBackgroundAndClipping)
{
    // The rectangle is used as given, and its colour is set for both stroke and fill, because B
    // paints both.
    f.WritePageBackground(TPdfRect{0.5, 300, 300.5, 0}, RGBColor(10, 128, 255));
    EXPECT_EQ(take(), QByteArray("0.00 w|0.03 0.50 1 RG|0.03 0.50 1 rg|0.50 0.00 m|300.50 0.00 l|300.50 300.00 l|"
                                 "0.50 300.00 l|B|"));

    TvdxShapeView v;
    v.SetBounds(20, 20, 80, 40);
    f.BeginClip(&v);
    f.EndClip();
    EXPECT_EQ(take(), QByteArray("q|15 255 60 30 re|W|n|Q|"));
    // With sides on, the clip follows the frame. 4 pixels are 3 points, so the left edge goes from
    // 15 to 18 and the top from 285 to 282; right and bottom have no side and stay.
    v.Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftTop);
    v.Frame()->SetWidth(4);
    f.BeginClip(&v);
    f.EndClip();
    EXPECT_EQ(take(), QByteArray("q|18 255 57 27 re|W|n|Q|")); // inner: in by the line
    // TextClip writes no q of its own, so its clip lasts until the caller restores the state.
    f.TextClip(&v);
    EXPECT_EQ(take(), QByteArray("13.5 255 61.5 31.5 re|W|n|")); // outer: out by half
    // A null view sets no clip but still writes the pair, so BeginClip and EndClip stay balanced.
    f.BeginClip(nullptr);
    f.EndClip();
    EXPECT_EQ(take(), QByteArray("q|Q|"));
}

// Reads the whole content from the start of the page, because here it is StartPage itself that
// writes the background and the page's frame.
TEST(PdfExportPage, BackgroundColourAndFrameOfThePage)
{
    TvdxReportPage page;
    page.SetBounds(0, 0, 400, 400);
    page.SetColor(clYellow);
    page.Frame()->SetTyp(TvdxFrame::ftTop);
    for (const bool background : {false, true}) {
        RecordingPDFExport f;
        f.SetBackground(background);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        f.SetStream(&out);
        ASSERT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        const QByteArray text = lines(f.PageContent());
        const QByteArray fill = "0.00 w|1 1 0 RG|1 1 0 rg|0.50 0.00 m|300.50 0.00 l|300.50 300.00 l|0.50 300.00 l|B|";
        // The background leaves the stroke colour yellow, so the black frame has to state its own.
        // On an untouched page black is already in force and is not written.
        const QByteArray frame = background ? "q|0.75 w|2 J|0 0 0 RG|0.5 300 m|300.5 300 l|S|Q|"
                                            : "q|0.75 w|2 J|0.5 300 m|300.5 300 l|S|Q|";
        EXPECT_EQ(text, (background ? fill : QByteArray()) + frame) << background;
        f.FinishPage(&page, 0);
        f.DoFinish();
        // One request for the fonts per document, made by the time DoFinish returns.
        EXPECT_EQ(f.fontCalls, 1);
    }
}

// ---- bad input ------------------------------------------------------------------------------

TEST(PdfExportFilter, NoDestinationWritesNothing)
{
    // Neither a file name nor a stream is set, so the start must report failure, and DoFinish
    // after it must cope with a document that was not begun.
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    EXPECT_FALSE(f.DoStart());
    f.DoFinish();
}

TEST(PdfExportFilter, StartThatCannotOpenItsFileFails)
{
    vdtest::TempDir tmp;
    // An ordinary file stands where the path needs a folder, so opening fails whatever rights the
    // user has.
    ASSERT_TRUE(vdtest::writeFile(tmp.file("plain"), "x"));
    TvdxReport report;
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    // Errors are collected in the report the filter belongs to, which is where the check reads
    // them.
    f.SetReport(&report);
    f.SetFileName(tmp.file("plain/sub/out.pdf"));
    EXPECT_FALSE(f.DoStart());
    EXPECT_FALSE(report.Errors().isEmpty());
    f.DoFinish();
    f.ClearResources();
}

// An export over a file on a read-only file system fails naming the file
// system, and the old file stays.
TEST(PdfExportFilter, AReadOnlyFileSystemIsNamed)
{
    vdtest::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString file = disk.file("old.pdf");
    // The old file has to be there before the disk turns read-only.
    ASSERT_TRUE(vdtest::writeFile(file, "old"));
    ASSERT_TRUE(disk.setReadOnly(true));
    TvdxReport report;
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetReport(&report);
    f.SetFileName(file);
    EXPECT_FALSE(f.DoStart());
    f.DoFinish();
    f.ClearResources();
    const QString errors = report.Errors().join(u'\n');
    // The system's own wording for the cause must appear, and the general remark about writability
    // must not take its place.
    EXPECT_TRUE(errors.contains(qt_error_string(EROFS))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("not writable"))) << errors.toStdString();
    EXPECT_EQ(vdtest::readFile(file), QByteArray("old"));
    ASSERT_TRUE(disk.setReadOnly(false));
}

TEST(PdfExportFilter, WritersOutsideAPageFailClearly)
{
    // The filter was not started. Exporting a view and clipping are then quietly skipped, while a
    // direct WriteOp throws.
    TvdxPDFExport f(nullptr, true);
    TvdxShapeView v;
    v.SetBounds(0, 0, 10, 10);
    f.ExportObject(&v); // no page: ignored
    f.BeginClip(&v);
    f.EndClip();
    try {
        f.WriteOp(QStringLiteral("q"));
        // Reached when WriteOp returns normally, which is the failure.
        FAIL() << "no exception";
    } catch (const EPDFExportError &e) {
        EXPECT_EQ(e.message(), "No PDF page was started");
    }
}

TEST_F(PdfPage, HugeHatchIsAnErrorNotARunaway)
{
    TvdxShapeView v;
    // At 8 pixels between lines a side of 1e9 would need 125 million lines each way, so the size
    // has to be refused before the first one is written.
    v.SetBounds(0, 0, 1e9, 1e9);
    auto *brush = qobject_cast<TvdxBrushFill *>(v.Fill());
    brush->SetStyle(TvdxCustomFill::bsCross);
    try {
        f.ExportObject(&v);
        FAIL() << "no exception";
    } catch (const EPDFExportError &e) {
        EXPECT_TRUE(e.message().contains("too large")) << e.message().toStdString();
    }
    EXPECT_EQ(take(), QByteArray()); // nothing half-written
    // The other views of the page still go out.
    v.SetBounds(0, 0, 1e9, 1e9);
    // A solid fill of the same size is a single rectangle and goes through, which also shows that
    // the page is still usable after the exception.
    brush->SetStyle(TvdxCustomFill::bsSolid);
    brush->SetBackColor(clRed);
    take();
    f.ExportObject(&v);
    EXPECT_TRUE(take().startsWith("q|1 0 0 rg|"));
}

namespace {

// An attachment of Size zero bytes, made as it is read.
class ZeroSource : public QIODevice {
public:
    // Opens itself, so whoever receives it can read at once.
    explicit ZeroSource(qint64 size) : m_size(size) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return m_size; }

protected:
    // Hands out zeros up to the stated size, so gigabytes need no memory of their own. At the end
    // it returns 0, and past it -1.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_size - pos());
        if (n <= 0)
            return n == 0 ? 0 : -1;
        std::memset(data, 0, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
};

// A file whose blocks of zeros are left as holes: on a file system with
// sparse files a document of gigabytes takes a few kilobytes of disk.
class SparseFile : public QIODevice {
public:
    // O_TRUNC starts from an empty file, which the holes depend on. If the open fails the device
    // stays closed, and the caller sees that through isOpen(). Unbuffered, so that writes reach
    // writeData directly.
    explicit SparseFile(const QString &name) : m_fd(::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644))
    {
        if (m_fd >= 0)
            open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    ~SparseFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The logical length, which can be ahead of the file on disk while a hole lies at its end.
    qint64 size() const override { return m_size; }
    // The length the holes at the end need.
    bool finish() { return ::ftruncate(m_fd, m_size) == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return ::pread(m_fd, data, size_t(maxSize), pos()); }
    // A block of nothing but zeros is counted but not stored, since a gap in the file reads back
    // as zeros. This holds where nothing was written before; zeros over earlier data would leave
    // that data in place.
    qint64 writeData(const char *data, qint64 len) override
    {
        static const QByteArray zeros(65536, '\0');
        bool allZero = true;
        // Compared in pieces of 64 KiB, the last one shorter, stopping at the first that is not
        // all zeros.
        for (qint64 at = 0; allZero && at < len; at += zeros.size())
            allZero = std::memcmp(data + at, zeros.constData(), size_t(std::min<qint64>(len - at, zeros.size()))) == 0;
        // A short write counts as a failure, so a full disk is not taken for success.
        if (!allZero && ::pwrite(m_fd, data, size_t(len), pos()) != len)
            return -1;
        // Takes the larger value, so going back to rewrite an earlier part does not shorten the
        // file.
        m_size = std::max(m_size, pos() + len);
        return len;
    }

private:
    int m_fd;
    qint64 m_size = 0;
};

} // namespace

// A document past 2 GiB, where 32-bit offsets end: a PDF/A-3 file with an
// attachment of that many zeros, written as a hole (skipped where the free space could not take it
// whole), so the objects after it, the table and startxref lie beyond 32
// bits, and the readers find them.
TEST(PdfExportFilter, ObjectsPastTwoGigabytesAreFound)
{
    if (!pdftest::haveTools() || QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        GTEST_SKIP() << "poppler-utils or qpdf not installed";
    vdtest::TempDir tmp;
    const QString name = tmp.file("big.pdf");
    // 2147549184 bytes, beyond the 2147483647 a signed 32-bit offset can hold.
    constexpr qint64 kZeros = 2LL * 1024 * 1024 * 1024 + 65536;
    // Asks for another 64 MiB beyond the attachment, for the rest of the document and some room.
    if (QStorageInfo(tmp.path()).bytesAvailable() < kZeros + (64 << 20))
        GTEST_SKIP() << "less free space than the attachment would take without sparse files";
    SparseFile file(name);
    ASSERT_TRUE(file.isOpen());
    TvdxPDFExport f(nullptr, true);
    f.SetStream(&file);
    f.SetPDFStandard(TPDFStandard::psPDFA_3b);
    // Deflated, the zeros would shrink to a small stream and the offsets would stay low.
    f.SetCompressed(false);
    // Added before DoStart. The source is handed over with its ownership, so the test keeps no
    // pointer to it.
    f.AddEmbeddedFile(QStringLiteral("zeros.bin"), QStringLiteral("Zeros"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                      TEmbeddedRelation::erData, QStringLiteral("application/octet-stream"),
                      std::make_unique<ZeroSource>(kZeros));
    TvdxReportPage page;
    page.SetBounds(0, 0, 400, 400);
    TvdxMemoView memo;
    memo.SetBounds(20, 20, 300, 40);
    memo.SetText(QStringLiteral("Far beyond"));
    memo.Font()->SetName(QStringLiteral("Arial"));
    ASSERT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    f.ExportObject(&memo);
    f.FinishPage(&page, 0);
    f.DoFinish();
    // The filter lets go of the stream before the file is brought to its final length.
    f.SetStream(nullptr);
    ASSERT_TRUE(file.finish());
    EXPECT_GT(file.size(), kZeros);

    const pdftest::ToolResult check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), name});
    // qpdf follows the table to each object, so an offset cut to 32 bits would show up here.
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.output.toStdString();
    const pdftest::ToolResult info = pdftest::runTool(QStringLiteral("pdfinfo"), {name});
    EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.output.toStdString();
    // A 2 followed by nine digits: the reader itself sees a file of more than two thousand million
    // bytes.
    EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("File size:\\s+2\\d{9} bytes"))))
        << info.output.toStdString();
    // The attachment after the page, as long as written.
    const pdftest::ToolResult listed = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--list-attachments"),
                                                                                 QStringLiteral("--verbose"), name});
    EXPECT_TRUE(listed.output.contains(QStringLiteral("zeros.bin"))) << listed.output.toStdString();
    // The dash sends the text to the output. Finding the memo's words means that the page, its
    // content and its font could all be reached.
    const pdftest::ToolResult text = pdftest::runTool(QStringLiteral("pdftotext"), {name, QStringLiteral("-")});
    EXPECT_TRUE(text.output.contains(QStringLiteral("Far beyond"))) << text.output.toStdString();
}
