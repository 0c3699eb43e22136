// The preview over a saved prepared report (tests/data/preview/three-pages.vp3,
// written by vd-export --save from three-pages.vd3): the command-line tool,
// and a page-number hyperlink clicked on its last page.
#include "PreviewTestSupport.h"

#include "common/TestSupport.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_options.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include "platform/QPainterCanvas.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tool runs and the in-process loads read this same file, so its three pages and their texts
// are what the page numbers expected below rest on.
QString threePages() { return vdtest::dataPath(QStringLiteral("preview/three-pages.vp3")); }

} // namespace

#ifdef VD_PREVIEW_TOOL
namespace {

// The result of one run of the tool. The exit code of -1 stays when the tool could not be started
// or did not end within the time limit, and both texts are then empty.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the tool to its end and blocks meanwhile, so a test can read the files the tool wrote as
// soon as this returns. Both streams are trimmed, which lets a test compare "3" without caring
// about the line end.
ToolRun runPreviewTool(const QStringList &args)
{
    QProcess tool;
    // setProcessEnvironment replaces the whole environment of the child, so the system's variables
    // are copied first and the platform is added to them. With the offscreen platform the tool
    // opens its window without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(VD_PREVIEW_TOOL), args);
    ToolRun r;
    // waitForFinished returns false on a failed start as well as after two minutes, and both leave
    // r at its defaults. On the way out the QProcess destructor kills a tool that still runs.
    if (!tool.waitForFinished(120000))
        return r;
    r.exitCode = tool.exitCode();
    r.out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(tool.readAllStandardError()).trimmed();
    return r;
}

} // namespace

TEST(PreviewTool, FindPrintsThePageOfTheFirstHit)
{
    ToolRun r = runPreviewTool({threePages(), QStringLiteral("--find"), QStringLiteral("Page 3 of 3")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("3"));
    // The case differs from the page's text on purpose: "page 2 OF" has to find "Page 2 of 3".
    r = runPreviewTool({threePages(), QStringLiteral("--find"), QStringLiteral("page 2 OF")});
    EXPECT_EQ(r.out, QStringLiteral("2"));
    // The file ends at page 3, so this text has no hit. The answer comes on standard output with
    // exit code 1, not on the error stream.
    r = runPreviewTool({threePages(), QStringLiteral("--find"), QStringLiteral("Page 4")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral("Text not found"));
}

// The grab shows the page asked for: the sheet inside the active page's frame
// is page 3 as the prepared report draws it, not page 1 or 2.
TEST(PreviewTool, GrabRendersTheWindowAtAPage)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page3.png"));
    const ToolRun r = runPreviewTool({threePages(), QStringLiteral("--grab"), out, QStringLiteral("--page"), QStringLiteral("3")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // One fixed pixel format makes the comparisons below independent of how the PNG was stored. A
    // missing or unreadable file stays a null image through the conversion and stops at the next
    // check.
    const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(819, 622));
    // The active page's frame, two pixels wide around the sheet, on the grey
    // of the workspace.
    QRect frame;
    bool grey = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is masked off, so the colours compare as plain RRGGBB numbers.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            // Uniting one-pixel rectangles gives the bounding box of the frame's colour. The first
            // union with the null rectangle yields just that pixel.
            if (c == 0xFFC73Cu)
                frame |= QRect(x, y, 1, 1);
            grey = grey || c == 0x808080u;
        }
    EXPECT_TRUE(grey);
    // Without a found frame the box would be empty and the sheet's corner below would be a
    // meaningless point, so the test stops here.
    ASSERT_GT(frame.width(), 300);
    ASSERT_GT(frame.height(), 300);
    // The box starts at the frame's outer corner. Two pixels further in, right and down, lies
    // pixel 0,0 of the sheet.
    const QPoint sheet = frame.topLeft() + QPoint(2, 2);

    // Each page of the file drawn at 100 %, as a screen draws it.
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    ASSERT_TRUE(report.PreviewPages()->LoadFromFile(threePages(), false));
    ASSERT_EQ(report.PreviewPages()->Count(), 3);
    // The area covers columns 2 to 401 and rows 2 to 201. The images below are 402 by 202, so a
    // point has the same coordinates in the drawing and on the sheet.
    const QRect area(2, 2, 400, 200); // the sheet's texts, inside its border line
    int mismatches[3] = {};
    int ink = 0;
    // The index counts from 0 while the tool's --page counts from 1, so the page asked for as 3 is
    // index 2 here.
    for (int page = 0; page < 3; ++page) {
        QImage drawn(area.right() + 1, area.bottom() + 1, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the paper has to be filled in before the page is
        // drawn on it.
        drawn.fill(Qt::white);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&drawn);
            QPainterCanvas canvas(painter, CanvasKind::Screen, 96, 96);
            report.PreviewPages()->DrawPage(page, canvas, 1, 1, 0, 0, false);
        }
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // Both pictures are reduced to ink or paper at half brightness, so small
                // differences in shade do not count as mismatches.
                const bool inkDrawn = qGray(drawn.pixel(x, y)) < 128;
                const bool inkShown = qGray(image.pixel(sheet.x() + x, sheet.y() + y)) < 128;
                mismatches[page] += inkDrawn != inkShown;
                // The grabbed pixels are the same in the three rounds, so their ink is counted in
                // one round alone.
                if (page == 2)
                    ink += inkShown;
            }
    }
    // Two blank areas would agree perfectly. This count makes sure that the match with page 3 is a
    // match of text.
    EXPECT_GT(ink, 200) << "the sheet shows its texts";
    // The pages differ in their digits only: a few dozen pixels.
    EXPECT_LT(mismatches[2], 5) << "page 3 as drawn";
    // The other pages must differ clearly more than page 3 does: if page 3 has 4 differing pixels,
    // page 1 needs at least 15.
    EXPECT_GT(mismatches[0], mismatches[2] + 10) << "not page 1";
    EXPECT_GT(mismatches[1], mismatches[2] + 10) << "not page 2";
}

// The three broken inputs are the first third of the real file, a few bytes followed by plain
// words, and markup that stops inside a tag after a number too large for a double.
TEST(PreviewTool, ABrokenFileIsReportedAndTheWindowStaysEmpty)
{
    QTemporaryDir dir;
    QFile full(threePages());
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    for (const QByteArray &broken : {bytes.left(bytes.size() / 3), QByteArray("\x1f\x8b\x08garbage", 11),
                                     QByteArray("<preparedreport><previewpages><page0><TvdxMemoView Left=\"1e999\"")}) {
        const QString bad = dir.filePath(QStringLiteral("bad.vp3"));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(broken);
        f.close();
        const QString out = dir.filePath(QStringLiteral("bad.png"));
        // The rounds share one picture name, so a picture left by the round before would be taken
        // for the result of this one.
        QFile::remove(out);
        const ToolRun r = runPreviewTool({bad, QStringLiteral("--grab"), out});
        EXPECT_NE(r.exitCode, -1) << "the tool must not crash";
        // Either outcome is accepted, but it must be consistent: a failure names the problem and
        // leaves no picture, a success leaves a picture that can be read.
        if (r.exitCode != 0) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("vd-preview: cannot load"))) << r.err.toStdString();
            // A failed load gives no picture that could pass for the report.
            EXPECT_FALSE(QFileInfo::exists(out)) << r.err.toStdString();
        } else {
            EXPECT_TRUE(QImage(out).width() > 0) << r.err.toStdString();
        }
    }
    const ToolRun missing = runPreviewTool({dir.filePath(QStringLiteral("none.vp3")), QStringLiteral("--find"), QStringLiteral("x")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot load"))) << missing.err.toStdString();
}
#endif

// This fixture stands outside the conditional part, so the link test also runs in a build where
// the tool is not defined.
class PreviewFixtureTest : public WidgetTest {};

TEST_F(PreviewFixtureTest, APageNumberLinkOnTheLastPageMovesToItsPage)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    ASSERT_TRUE(report.PreviewPages()->LoadFromFile(threePages(), false));
    ASSERT_EQ(report.PreviewPages()->Count(), 3);
    TvdxPreview preview;
    preview.resize(900, 700);
    preview.show();
    report.SetPreview(&preview);
    // At zoom 1 one unit of the page is one pixel, so the found rectangle can be added to the
    // sheet's position without scaling.
    preview.SetZoom(1);
    // The window has to be laid out before positions on it mean anything.
    QApplication::processEvents();
    ASSERT_TRUE(preview.FindText(QStringLiteral("Page 3 of 3"), true, false));
    ASSERT_TRUE(preview.FindText(QStringLiteral("Go to page 1"), false, false));
    // Both searches together must end on the last page. Otherwise the final check for page 1 would
    // prove nothing about the click.
    ASSERT_EQ(preview.PageNo(), 3);
    // The middle of the link's text on screen.
    const TRect hit = preview.SearchState().FoundRect;
    // The found rectangle is relative to its sheet, so the sheet's corner in the viewport is
    // added. Bounds are asked by index, hence 2 for page 3.
    const TRect sheet = preview.Workspace()->ClientPageBounds(2);
    const QPoint at(sheet.Left + (hit.Left + hit.Right) / 2, sheet.Top + (hit.Top + hit.Bottom) / 2);
    // A point outside the viewport would not be a click on the visible link, so the height is
    // checked first.
    ASSERT_GT(at.y(), 0);
    ASSERT_LT(at.y(), preview.Workspace()->viewport()->height());
    QTest::mouseMove(preview.Workspace()->viewport(), at);
    QTest::mouseClick(preview.Workspace()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(preview.PageNo(), 1);
    // The preview is a later local and is destroyed before the report, so the report lets go of it
    // while both still exist.
    report.SetPreview(nullptr);
}
