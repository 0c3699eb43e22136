// Tabs of several prepared reports, the outline tree and its sorting.
#include "PreviewTestSupport.h"

#include "preview/control/vdxPreviewSplitter.h"
#include "preview/control/vdxPreviewTabs.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"
#include "report/vdxPreviewPagesList.h"

#include <QPointer>
#include <QTabBar>
#include <QTest>

namespace {

// A second report with double pages, for a detail tab.
TvdxReport *detailReport(int pages, QObject **pagesOut = nullptr)
{
    // The caller has to settle who frees the report: a tab added with the owning flag, or a smart
    // pointer in the test.
    auto *report = new TvdxReport();
    report->SetSilentMode(int(TvdxEngineOptions::simSilent));
    auto *set = new PagesDouble(report, a4Pages(pages));
    report->SetPreviewPages(set);
    // Filled only on request; the set itself belongs to the report, so the caller must not delete
    // it.
    if (pagesOut)
        *pagesOut = set;
    return report;
}

QStringList tabsTreeTopTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

} // namespace

class PreviewTabsTest : public WidgetTest {};

TEST_F(PreviewTabsTest, TheStripShowsWithTwoTabsAndTheCloseBoxClosesAllButTheFirst)
{
    PreviewOnDouble v(a4Pages(3));
    EXPECT_FALSE(v.preview->Tabs()->isVisible());
    EXPECT_FALSE(v.preview->HasVisibleTabs());
    // The guarded pointer turns null when the report is deleted, so the test can check for that
    // without touching freed memory.
    QPointer<TvdxReport> detail = detailReport(2);
    // The fourth argument hands the report over to the tab. The name is what HasTab and
    // SwitchToTab look up, by exact case, while the title is only the text on the tab.
    v.preview->AddPreviewTab(detail, QStringLiteral("detail"), QString(), true, nullptr);
    EXPECT_TRUE(v.preview->Tabs()->isVisible());
    EXPECT_TRUE(v.preview->HasVisibleTabs());
    EXPECT_EQ(v.preview->Tabs()->currentIndex(), 1);
    EXPECT_EQ(v.preview->GetReport(), detail.data());
    EXPECT_EQ(v.preview->PageCount(), 2);
    EXPECT_TRUE(v.preview->HasTab(QStringLiteral("detail")));
    EXPECT_FALSE(v.preview->HasTab(QStringLiteral("Detail")));

    QTabBar *tabs = v.preview->Tabs();
    const QRect r = tabs->tabRect(1);
    // Outside the 10 x 13 box: nothing.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(r.left() + 30, 10));
    EXPECT_EQ(tabs->count(), 2);
    // The same column as the click that closes the tab further down, but 20 pixels down is below
    // the box, so the height is tested as well as the width.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(r.left() + 12, 20));
    EXPECT_EQ(tabs->count(), 2);
    // Tab 0 has no close box.
    const QRect r0 = tabs->tabRect(0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(r0.left() + 12, 10));
    // A click at that place on the first tab just selects it. Tab 1 is thus in the background when
    // its box is clicked next, and closing has to work there too.
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The box of tab 1: the tab goes, and with it the report it owned.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(r.left() + 12, 10));
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_TRUE(detail.isNull());
    // With the detail tab gone the control falls back on the first report and its three pages.
    EXPECT_EQ(v.preview->GetReport(), &v.report);
    EXPECT_EQ(v.preview->PageCount(), 3);
}

TEST_F(PreviewTabsTest, EachTabKeepsItsZoomScrollAndPage)
{
    PreviewOnDouble v(a4Pages(5));
    v.preview->SetZoom(1.5);
    v.preview->SetPageNo(3);
    const int top = v.ws()->VertPosition();
    // A scroll position of zero would make the comparison after switching back pass even if
    // nothing had been restored.
    ASSERT_GT(top, 0);
    v.preview->AddPreviewTab(detailReport(2), QStringLiteral("d"), QStringLiteral("Details"), true, nullptr);
    EXPECT_EQ(v.preview->Tabs()->tabText(1), QStringLiteral("Details"));
    // Zoom and page differ from those of the first tab, so a value carried over from one tab to
    // the other would show.
    v.preview->SetZoom(0.5);
    v.preview->SetPageNo(2);
    v.preview->SwitchToTab(QStringLiteral("nothing")); // no such tab
    EXPECT_EQ(v.preview->Tabs()->currentIndex(), 1);
    // A tab can be found by its report as well as by its name; the first tab is reached this way
    // because the test gave it no name.
    v.preview->SwitchToTab(&v.report);
    EXPECT_EQ(v.preview->Tabs()->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), 1.5);
    EXPECT_EQ(v.preview->PageNo(), 3);
    EXPECT_EQ(v.ws()->VertPosition(), top);
    v.preview->SwitchToTab(QStringLiteral("d"));
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), 0.5);
    EXPECT_EQ(v.preview->PageNo(), 2);
}

TEST_F(PreviewTabsTest, EachReportInTabOpensATabPerReportAndSwitchesToOneAlreadyShown)
{
    PreviewOnDouble v(a4Pages(3));
    v.preview->EachReportInTab = true;
    // The test keeps ownership here. The tab only shows the report, so it must not free it when
    // the tab goes.
    std::unique_ptr<TvdxReport> second(detailReport(2));
    second->ReportOptions()->SetName(QStringLiteral("Second"));
    // Showing another report adds its tab, named after the report, instead of
    // replacing the first.
    second->SetPreview(v.preview.get());
    ASSERT_EQ(v.preview->Tabs()->count(), 2);
    EXPECT_EQ(v.preview->Tabs()->tabText(1), QStringLiteral("Second"));
    EXPECT_TRUE(v.preview->HasTab(QStringLiteral("Second")));
    EXPECT_EQ(v.preview->GetReport(), second.get());
    EXPECT_EQ(v.preview->PageCount(), 2);

    // A report that already has a tab with its current pages is switched to.
    v.preview->SwitchToTab(&v.report);
    EXPECT_EQ(v.preview->Tabs()->currentIndex(), 0);
    v.preview->AddPreviewTabOrSwitch(second.get(), QString(), QString(), false, nullptr);
    EXPECT_EQ(v.preview->Tabs()->count(), 2);
    EXPECT_EQ(v.preview->Tabs()->currentIndex(), 1);
    // False means there was nothing to set up: a tab already shows this report with these very
    // pages, and no third tab appears.
    EXPECT_FALSE(v.preview->Init(second.get(), second->PreviewPages()));
    EXPECT_EQ(v.preview->Tabs()->count(), 2);

    // Detaching the report takes its tab away and brings the first report back. The report itself
    // lives on until the smart pointer frees it.
    second->SetPreview(nullptr);
    EXPECT_EQ(v.preview->Tabs()->count(), 1);
    EXPECT_EQ(v.preview->GetReport(), &v.report);
    EXPECT_EQ(v.preview->PageCount(), 3);
}

TEST_F(PreviewTabsTest, AnOwnedReportGoesWithItsLastTabWhateverSetsItHolds)
{
    PreviewOnDouble v(a4Pages(1));
    QPointer<TvdxReport> detail = detailReport(1);
    v.preview->AddPreviewTab(detail, QStringLiteral("d"), QString(), true, nullptr);
    // A set the tab does not show.
    detail->PreviewPagesList()->Add();
    // Three sets: the one the report had already, the double put in by detailReport, and the one
    // just added. Only the double is shown in the tab, and the other two must not keep the report
    // alive.
    ASSERT_EQ(detail->PreviewPagesList()->Count(), 3);
    v.preview->RemoveTab(1);
    EXPECT_TRUE(detail.isNull());

    // A report the control owns in its first tab goes with the control.
    QPointer<TvdxReport> owned = detailReport(1);
    {
        // The inner block ends the control's life before the last check, so it is the control's
        // destructor that has to free the report.
        TvdxPreview preview;
        preview.AddPreviewTab(owned, QStringLiteral("own"), QString(), true, nullptr);
        EXPECT_FALSE(owned.isNull());
    }
    EXPECT_TRUE(owned.isNull());
}

TEST_F(PreviewTabsTest, UnInitRemovesTheReportsTabsWithoutFreeingIt)
{
    PreviewOnDouble v(a4Pages(1));
    QPointer<TvdxReport> detail = detailReport(1);
    v.preview->AddPreviewTab(detail, QStringLiteral("d"), QString(), true, nullptr);
    // The tab was added as owner, yet UnInit only takes the report out of the control. Ownership
    // returns to the caller, which is why the test deletes the report itself.
    v.preview->UnInit(detail);
    EXPECT_FALSE(detail.isNull());
    EXPECT_EQ(v.preview->Tabs()->count(), 1);
    delete detail.data();
    // Taking away the last report leaves the control empty, with no tab at all, not even a blank
    // first one.
    v.report.SetPreview(nullptr);
    EXPECT_FALSE(v.preview->Initialized());
    EXPECT_EQ(v.preview->Tabs()->count(), 0);
}

TEST_F(PreviewTabsTest, TheOutlineSortsOrdinallyDescendingAndComesBackUnsorted)
{
    PreviewOnDouble v(a4Pages(5));
    TvdxCustomOutline *outline = v.pages->Outline();
    outline->LevelRoot();
    const char *texts[] = {"b", "a", "C"};
    for (int i = 0; i < 3; ++i) {
        // CurPage counts from 0 and PageNo from 1, so the items lead to pages 3, 4 and 5. That is
        // why the report needs five pages.
        v.pages->CurPage = i + 2;
        outline->AddItem(QString::fromLatin1(texts[i]), 100 * i);
        // AddItem makes the new item the current level. Without the step back up, the next text
        // would become its child and the tree would have a single top entry.
        outline->LevelUp();
    }
    // The items were added after the control was shown, so the tree has to be rebuilt from the
    // outline.
    v.preview->UpdateOutline();
    QTreeWidget *tree = v.preview->OutlineTree();
    EXPECT_EQ(tabsTreeTopTexts(tree), (QStringList{"b", "a", "C"}));
    v.preview->SetOutlineTreeSortType(dtsDescending);
    // Ordinal: lower-case letters sort after every capital.
    EXPECT_EQ(tabsTreeTopTexts(tree), (QStringList{"b", "a", "C"}));
    v.preview->SetOutlineTreeSortType(dtsAscending);
    EXPECT_EQ(tabsTreeTopTexts(tree), (QStringList{"a", "b", "C"}));
    v.preview->SetOutlineTreeSortType(dtsUnsorted);
    EXPECT_EQ(tabsTreeTopTexts(tree), (QStringList{"b", "a", "C"}));

    // "a" leads to page 4, 100 page pixels below its top margin.
    v.preview->SetZoom(1);
    // With sorting off the items are back in the order they were added, so index 1 is "a" again;
    // in the ascending tree it would be index 0.
    v.preview->OutlineClick(tree->topLevelItem(1));
    EXPECT_EQ(v.preview->PageNo(), 4);
    EXPECT_EQ(v.preview->GetTopPosition(), 100);
}

// Labels at a tenth of their size would be specks under their page numbers:
// their thumbnails take the strip's width (pages as large as A4 keep the
// tenth, above), and a click on one still opens its page.
TEST_F(PreviewTabsTest, LabelThumbnailsAreAsWideAsTheStrip)
{
    PreviewOnDouble v(QList<QPointF>(3, QPointF(219, 151)), QSize(800, 600));
    v.preview->SetThumbnailVisible(true);
    QApplication::processEvents();
    TvdxPreviewWorkspace *strip = v.preview->Thumbnail();
    const TRect first = strip->ClientPageBounds(0);
    const int room = strip->width() - v.preview->ScrollBarWidth() - 26;
    // A tenth of the 219 pixel label is about 22 pixels. The thumbnail must be more than three
    // times that, so a fixed zoom of 0.1 fails here.
    EXPECT_GT(first.Right - first.Left, 3 * 22);
    EXPECT_LE(first.Right - first.Left, room);
    // Together with the line above this allows one pixel of rounding below the free width and none
    // beyond it.
    EXPECT_GE(first.Right - first.Left, room - 1);
    // Both sides must grow by the same factor: 151 / 219 is about 0.69, and the tolerance covers
    // sides rounded to whole pixels.
    EXPECT_NEAR(double(first.Bottom - first.Top) / double(first.Right - first.Left), 151.0 / 219.0, 0.02);
    if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
        v.preview->grab().save(qEnvironmentVariable("VD_GRAB_DIR") + QStringLiteral("/label-thumbnails.png"));
    const TRect second = strip->ClientPageBounds(1);
    // ClientPageBounds counts pages from 0, so index 1 is page 2. The point lies inside the
    // thumbnail, which is over 66 pixels wide and so over 44 high.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, QPoint(second.Left + 40, second.Top + 30));
    EXPECT_EQ(v.preview->PageNo(), 2);
}

TEST_F(PreviewTabsTest, OutlineAndThumbnailsShareTheLeftSide)
{
    PreviewOnDouble v(a4Pages(3), QSize(800, 600));
    v.preview->SetOutlineVisible(true);
    EXPECT_TRUE(v.preview->Outline()->isVisible());
    EXPECT_TRUE(v.preview->Splitter()->isVisible());
    v.preview->SetThumbnailVisible(true);
    // Showing one panel hides the other, as both take the same place beside the pages.
    EXPECT_FALSE(v.preview->Outline()->isVisible());
    EXPECT_TRUE(v.preview->Thumbnail()->isVisible());
    EXPECT_DOUBLE_EQ(v.preview->Thumbnail()->Zoom, 0.1);
    EXPECT_EQ(v.preview->Thumbnail()->PageList().Count(), 3);
    // The pages must start to the right of the strip, not underneath it.
    EXPECT_GE(v.ws()->x(), v.preview->Thumbnail()->width());
    // A click on a thumbnail makes its page current.
    QApplication::processEvents();
    const TRect t3 = v.preview->Thumbnail()->ClientPageBounds(2);
    QTest::mouseClick(v.preview->Thumbnail()->viewport(), Qt::LeftButton, {}, QPoint(t3.Left + 5, t3.Top + 5));
    EXPECT_EQ(v.preview->PageNo(), 3);
    // A picture is written only if the variable names a file. The search panel is opened just for
    // that picture and closed again, so the last check sees the same state either way.
    if (!qEnvironmentVariableIsEmpty("VD_PREVIEW_SHOT")) {
        v.preview->SetFindFmVisible(true);
        QApplication::processEvents();
        v.preview->grab().save(qEnvironmentVariable("VD_PREVIEW_SHOT"));
        v.preview->SetFindFmVisible(false);
    }
    v.preview->SetThumbnailVisible(false);
    // With neither panel showing there is nothing left to resize, so the splitter goes too.
    EXPECT_FALSE(v.preview->Splitter()->isVisible());
}
