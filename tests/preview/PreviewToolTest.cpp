// The preview over a saved prepared report (tests/data/preview/three-pages.vp3,
// written by vd-export --save from three-pages.vd3): the command-line tool,
// and a page-number hyperlink clicked on its last page.
#include "PreviewTestSupport.h"

#include "common/TestSupport.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_options.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString threePages() { return vdtest::dataPath(QStringLiteral("preview/three-pages.vp3")); }

} // namespace

#ifdef VD_PREVIEW_TOOL
namespace {

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun runPreviewTool(const QStringList &args)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(VD_PREVIEW_TOOL), args);
    ToolRun r;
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
    r = runPreviewTool({threePages(), QStringLiteral("--find"), QStringLiteral("page 2 OF")});
    EXPECT_EQ(r.out, QStringLiteral("2"));
    r = runPreviewTool({threePages(), QStringLiteral("--find"), QStringLiteral("Page 4")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral("Text not found"));
}

TEST(PreviewTool, GrabRendersTheWindowAtAPage)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page3.png"));
    const ToolRun r = runPreviewTool({threePages(), QStringLiteral("--grab"), out, QStringLiteral("--page"), QStringLiteral("3")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(819, 622));
    // Somewhere on the grab the current page's frame and the grey background.
    bool frame = false, grey = false;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            frame = frame || c == 0xFFC73Cu;
            grey = grey || c == 0x808080u;
        }
    EXPECT_TRUE(frame);
    EXPECT_TRUE(grey);
}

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
        QFile::remove(out);
        const ToolRun r = runPreviewTool({bad, QStringLiteral("--grab"), out});
        EXPECT_NE(r.exitCode, -1) << "the tool must not crash";
        EXPECT_TRUE(QImage(out).width() > 0) << r.err.toStdString();
        if (r.exitCode != 0) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("vd-preview: cannot load"))) << r.err.toStdString();
        }
    }
    const ToolRun missing = runPreviewTool({dir.filePath(QStringLiteral("none.vp3")), QStringLiteral("--find"), QStringLiteral("x")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot load"))) << missing.err.toStdString();
}
#endif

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
    preview.SetZoom(1);
    QApplication::processEvents();
    ASSERT_TRUE(preview.FindText(QStringLiteral("Page 3 of 3"), true, false));
    ASSERT_TRUE(preview.FindText(QStringLiteral("Go to page 1"), false, false));
    ASSERT_EQ(preview.PageNo(), 3);
    // The middle of the link's text on screen.
    const TRect hit = preview.SearchState().FoundRect;
    const TRect sheet = preview.Workspace()->ClientPageBounds(2);
    const QPoint at(sheet.Left + (hit.Left + hit.Right) / 2, sheet.Top + (hit.Top + hit.Bottom) / 2);
    ASSERT_GT(at.y(), 0);
    ASSERT_LT(at.y(), preview.Workspace()->viewport()->height());
    QTest::mouseMove(preview.Workspace()->viewport(), at);
    QTest::mouseClick(preview.Workspace()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(preview.PageNo(), 1);
    report.SetPreview(nullptr);
}
