// Metafiles that the recorder wrote for real views (tests/data/pdf, made
// with "vd-render emf-views.vd3 emf-views.emf"), replayed into PDF by
// vd-emf2pdf: poppler's rendering must match the platform's own metafile
// player, and the text must come back as text.
#include "PdfExportTestUtil.h"
#include "common/TestSupport.h"
#include "platform/EmfPlayer.h"
#include "platform/QPainterCanvas.h"

#include <gtest/gtest.h>

using namespace pdftest;

namespace {

// Share of pixels of A that some pixel of B at most one pixel away matches,
// every channel within Tolerance: the two rasterizers place edges and hint
// glyphs half a pixel apart.
double sameShare(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    auto near = [tolerance](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= tolerance && std::abs(qGreen(p) - qGreen(q)) <= tolerance
               && std::abs(qBlue(p) - qBlue(q)) <= tolerance;
    };
    qint64 same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = b.valid(x + dx, y + dy) && near(a.pixel(x, y), b.pixel(x + dx, y + dy));
            same += found;
        }
    return double(same) / (qint64(a.width()) * a.height());
}

// Dark pixels in a rectangle of the image.
int darkIn(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.valid(x, y) && qGray(img.pixel(x, y)) < 100;
    return n;
}

// The platform player's picture of the metafile, on white, at Size.
QImage platformPicture(const QString &emf, const QSize &size)
{
    QImage own(size, QImage::Format_RGB32);
    own.fill(Qt::white);
    QPainterCanvas canvas(own);
    EmfPlayer::Play(canvas, vdtest::readFile(emf), TRect(0, 0, own.width(), own.height()));
    return own;
}

} // namespace

TEST(EmfReplayFixtures, RecordedViewsReplayLikeThePlatformPlayer)
{
#ifndef VD_EMF2PDF_TOOL
    GTEST_SKIP() << "vd-emf2pdf is not built";
#else
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString emf = vdtest::dataPath("pdf/emf-views.emf");
    for (bool comments : {false, true}) {
        const QString pdf = tmp.file(comments ? "comments.pdf" : "views.pdf");
        QStringList args;
        if (comments)
            args << "--comments";
        args << emf << pdf;
        const ToolResult r = runTool(VD_EMF2PDF_TOOL, args);
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        const ToolResult check = runTool("qpdf", {"--check", pdf});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();

        // Rotated text and the tagged memo come back as text, the check
        // marks as the stand-in's cross and tick.
        const ToolResult text = runTool("pdftotext", {pdf, "-"});
        EXPECT_TRUE(text.output.contains("Rotated 90")) << text.output.toStdString();
        EXPECT_TRUE(text.output.contains("Bold and plain"));
        EXPECT_TRUE(text.output.contains(QChar(0x2718)) && text.output.contains(QChar(0x2714)))
            << text.output.toStdString();

        const QString prefix = pdf + ".r";
        const ToolResult ppm = runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, prefix});
        ASSERT_EQ(ppm.exitCode, 0) << ppm.output.toStdString();
        const QImage rendered = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(rendered.isNull());
        const QImage own = platformPicture(emf, rendered.size());
        EXPECT_GT(sameShare(rendered, own, 60), 0.99) << (comments ? "with comments" : "plain");
        EXPECT_GT(sameShare(own, rendered, 60), 0.99) << (comments ? "with comments" : "plain");
        // The cross at (70, 60) and the tick at (130, 60), 40 pixels each, less the frame.
        EXPECT_GT(darkIn(rendered, QRect(63, 53, 30, 30)), 40);
        EXPECT_GT(darkIn(rendered, QRect(123, 53, 30, 30)), 40);
        if (comments) {
            EXPECT_TRUE(runTool("qpdf", {"--qdf", "--object-streams=disable", pdf, tmp.file("q.pdf")}).ran
                        && vdtest::readFile(tmp.file("q.pdf")).contains("%--EMR_ExtTextOutW"));
        }
    }
#endif
}

// Barcodes (one turned), filled shapes and a dashed line, recorded with
// "vd-render emf-shapes.vd3 emf-shapes.emf".
TEST(EmfReplayFixtures, BarcodesAndShapesReplayLikeThePlatformPlayer)
{
#ifndef VD_EMF2PDF_TOOL
    GTEST_SKIP() << "vd-emf2pdf is not built";
#else
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString emf = vdtest::dataPath("pdf/emf-shapes.emf");
    const QString pdf = tmp.file("shapes.pdf");
    const ToolResult r = runTool(VD_EMF2PDF_TOOL, {emf, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(runTool("qpdf", {"--check", pdf}).exitCode, 0);
    // The human-readable digits under the bars are text.
    const ToolResult text = runTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.output.contains("333917")) << text.output.toStdString();
    const ToolResult ppm = runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, pdf + ".r"});
    ASSERT_EQ(ppm.exitCode, 0) << ppm.output.toStdString();
    const QImage rendered = QImage(pdf + ".r.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(rendered.isNull());
    const QImage own = platformPicture(emf, rendered.size());
    // The dashed line's dashes are PDF's own lengths, not the platform
    // player's: about one percent of the picture.
    EXPECT_GT(sameShare(rendered, own, 60), 0.98);
    EXPECT_GT(sameShare(own, rendered, 60), 0.98);
#endif
}

TEST(EmfReplayFixtures, ToolRefusesWhatIsNoMetafile)
{
#ifndef VD_EMF2PDF_TOOL
    GTEST_SKIP() << "vd-emf2pdf is not built";
#else
    vdtest::TempDir tmp;
    const ToolResult missing = runTool(VD_EMF2PDF_TOOL, {tmp.file("none.emf"), tmp.file("out.pdf")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.output.contains("cannot read"));
    const ToolResult usage = runTool(VD_EMF2PDF_TOOL, {});
    EXPECT_EQ(usage.exitCode, 2);
    const ToolResult notEmf = runTool(VD_EMF2PDF_TOOL, {vdtest::dataPath("pdf/forms.vd3"), tmp.file("out.pdf")});
    EXPECT_EQ(notEmf.exitCode, 1);
    EXPECT_TRUE(notEmf.output.contains("is not an enhanced metafile"));
    EXPECT_FALSE(QFile::exists(tmp.file("out.pdf")));
#endif
}
