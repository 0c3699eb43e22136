// The preview control: zoom and its limits, the zoom modes, keys and the
// wheel, locking and the reaction to a report being prepared.
#include "PreviewTestSupport.h"

#include "platform/UiProvider.h"
#include "report/vdxClass_options.h"

#include <QTest>
#include <climits>

namespace {

// Puts a settable clock in place of the preview's tick source: reads return now, so a test makes
// time pass by adding to it. The installed lambda captures this, so the object has to stay where
// it was built and outlive each read; the destructor puts the saved source back.
struct ScopedTicks {
    ScopedTicks()
    {
        old = vdxPreviewTickCount();
        vdxPreviewTickCount() = [this] { return now; };
    }
    ~ScopedTicks() { vdxPreviewTickCount() = old; }
    quint32 now = 5000;
    std::function<quint32()> old;
};

void setButtons(TvdxReport &report, TvdxPreviewOptions::TvdxPreviewButtons buttons)
{
    report.PreviewOptions()->SetButtons(buttons);
}

} // namespace

class PreviewControlTest : public WidgetTest {};

TEST_F(PreviewControlTest, ZoomHasAFloorAndACeilingThatKeepsPagesInsideInt)
{
    PreviewOnDouble v(a4Pages(2));
    v.preview->SetZoom(0.1);
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), 0.25);
    v.preview->SetZoom(3);
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), 3);
    EXPECT_EQ(v.preview->ZoomMode(), TvdxPreviewOptions::zmDefault);
    // Far beyond what int pixels can hold: capped, and the layout stays sane.
    v.preview->SetZoom(1e9);
    EXPECT_LT(v.preview->Zoom(), 1e9);
    EXPECT_GT(v.preview->Zoom(), 1000);
    // Items count from 0, so this is the second and lowest page. Its offset grows with the zoom
    // and would be the first to leave the int range.
    const TvdxPageItem &last = v.ws()->PageList().GetItems(1);
    EXPECT_GT(last.OffsetY, 0);
    // The sum is taken in long long, since adding two large ints could overflow inside the check
    // itself.
    EXPECT_LT((long long)last.OffsetY + last.Height, (long long)INT_MAX);
}

TEST_F(PreviewControlTest, CtrlWheelZoomsByTenthsDownToPointThreeButNeverUpWhenZoomingOut)
{
    PreviewOnDouble v(a4Pages(2));
    v.preview->SetZoom(0.35);
    // One notch down would give 0.35 - 0.1 = 0.25, which is under the wheel's own limit, so the
    // result is 0.3. The 4 stands for a held Ctrl; the scrolling calls further down pass 0.
    v.preview->MouseWheelScroll(-120, 4, QPoint(), false);
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), 0.3);
    v.preview->MouseWheelScroll(120, 4, QPoint(), false);
    EXPECT_NEAR(v.preview->Zoom(), 0.4, 1e-9);
    // 0.25 comes only from the setter; wheeling out from it stays there.
    v.preview->SetZoom(0.25);
    v.preview->MouseWheelScroll(-120, 4, QPoint(), false);
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), 0.25);
    // Without Ctrl the wheel scrolls 20 pixels a notch.
    v.preview->SetZoom(1);
    v.ws()->SetVertPosition(100);
    v.preview->MouseWheelScroll(-120, 0, QPoint(), false);
    EXPECT_EQ(v.ws()->VertPosition(), 120);
    // A delta of 240 moves back by the same 20 pixels as 120 would: the direction counts, not the
    // size of the delta.
    v.preview->MouseWheelScroll(240, 0, QPoint(), false);
    EXPECT_EQ(v.ws()->VertPosition(), 100);
}

TEST_F(PreviewControlTest, WholePageAndPageWidthFitThePageToTheView)
{
    PreviewOnDouble v(a4Pages(1), QSize(1000, 700));
    v.ws()->resize(1000, 700);
    v.preview->SetZoomMode(TvdxPreviewOptions::zmWholePage);
    // One page: no scroll bar counts. (700 - 26) / 1123 against (1000 - 26) / 794.
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), 674.0 / 1123.0);
    v.preview->SetZoomMode(TvdxPreviewOptions::zmPageWidth);
    // Page width takes off the scroll bar even for a single page, unlike the whole page mode
    // above.
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), double(1000 - v.preview->ScrollBarWidth() - 26) / 794.0);
}

TEST_F(PreviewControlTest, WholePageCountsTheScrollBarWithTwoPages)
{
    // Wide, flat pages make the width decide: the height alone would allow 674 / 100 = 6.74. Both
    // pages together need only about 200 of the 700 pixels, so it is the number of pages that
    // brings in the scroll bar, not a real need to scroll.
    PreviewOnDouble v({QPointF(1000, 100), QPointF(1000, 100)}, QSize(1000, 700));
    v.ws()->resize(1000, 700);
    v.preview->SetZoomMode(TvdxPreviewOptions::zmWholePage);
    EXPECT_DOUBLE_EQ(v.preview->Zoom(), double(1000 - v.preview->ScrollBarWidth() - 26) / 1000.0);
}

TEST_F(PreviewControlTest, KeysMoveThroughThePagesAndCommandsNeedTheirButtons)
{
    HeadlessUiProvider ui;
    // Declared after the provider and before the preview, so the preview goes first and the
    // provider is unregistered while it still exists.
    TvdScopedUiProvider scoped(&ui);
    PreviewOnDouble v(a4Pages(5));
    QWidget *target = v.ws();
    QTest::keyClick(target, Qt::Key_End);
    EXPECT_EQ(v.preview->PageNo(), 5);
    QTest::keyClick(target, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(v.preview->PageNo(), 4);
    QTest::keyClick(target, Qt::Key_Home);
    EXPECT_EQ(v.preview->PageNo(), 1);
    // The position is taken after Home, so the arrow key's step of 8 pixels is measured from
    // wherever page 1 starts.
    const int top = v.ws()->VertPosition();
    QTest::keyClick(target, Qt::Key_Down);
    EXPECT_EQ(v.ws()->VertPosition(), top + 8);

    // Ctrl+S without pbSave does nothing, even with pbExport.
    setButtons(v.report, TvdxPreviewOptions::TvdxPreviewButtons(TvdxPreviewOptions::pbExport));
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(v.pages->Saves, 0);
    // With it, the pages are saved through a transport that asks for the name.
    setButtons(v.report, TvdxPreviewOptions::TvdxPreviewButtons(TvdxPreviewOptions::pbSave));
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(v.pages->Saves, 1);
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

TEST_F(PreviewControlTest, ASecondLockTakesNoSnapshotAndAnswersFalse)
{
    PreviewOnDouble v(a4Pages(1));
    EXPECT_TRUE(v.preview->Lock());
    EXPECT_FALSE(v.preview->Lock());
    EXPECT_TRUE(v.ws()->Locked());
    v.preview->Unlock(true);
    // Locks nest: two were taken, so the first Unlock leaves one and the workspace stays locked
    // until the second.
    EXPECT_TRUE(v.ws()->Locked());
    v.preview->Unlock(true);
    EXPECT_FALSE(v.ws()->Locked());
}

TEST_F(PreviewControlTest, TheSecondPageSetsTheIntervalOfProgressUpdates)
{
    struct Case {
        quint32 elapsed;
        quint32 interval;
    };
    // The time between the first and the second page picks the interval: 3 ms gives 50, 7 ms gives
    // 20 and 12 ms gives 5, so slower pages are reported more often.
    for (const Case c : {Case{3, 50}, Case{7, 20}, Case{12, 5}}) {
        // Built before the preview so that the preview is destroyed while the test clock is still
        // in place.
        ScopedTicks ticks;
        PreviewOnDouble v(a4Pages(3));
        int changes = 0;
        v.preview->OnPageChanged = [&](QObject *, int) { ++changes; };
        v.preview->InternalOnProgressStart(&v.report, 0, 0);
        v.preview->InternalOnProgress(&v.report, 0, 0);
        ticks.now += c.elapsed;
        v.preview->InternalOnProgress(&v.report, 0, 1);
        EXPECT_EQ(v.preview->ProgressInterval(), c.interval) << c.elapsed << " ms";
        // Earlier pages may have reported changes of their own, so counting starts afresh here.
        changes = 0;
        // A page number that is a multiple of the interval is reported, the next one is not: with
        // 50, page 50 raises the count to 1 and page 51 leaves it there.
        v.preview->InternalOnProgress(&v.report, 0, int(c.interval));
        EXPECT_EQ(changes, 1);
        v.preview->InternalOnProgress(&v.report, 0, int(c.interval) + 1);
        EXPECT_EQ(changes, 1);
        v.preview->InternalOnProgressStop(&v.report, 0, 0);
        EXPECT_FALSE(v.preview->Running());
    }
}

TEST_F(PreviewControlTest, ProgressBeforeTheFirstPagesNeverDividesByZero)
{
    PreviewOnDouble v(a4Pages(3));
    v.preview->InternalOnProgressStart(&v.report, 0, 0);
    EXPECT_TRUE(v.preview->Running());
    // No first or second page was reported: later pages are counted quietly.
    for (int p = 2; p < 60; ++p)
        v.preview->InternalOnProgress(&v.report, 0, p);
    v.preview->InternalOnProgressStop(&v.report, 0, 0);
    EXPECT_FALSE(v.preview->Running());
}

TEST_F(PreviewControlTest, DocumentCommandsWaitWhileAReportIsPrepared)
{
    PreviewOnDouble v(a4Pages(3));
    v.preview->InternalOnProgressStart(&v.report, 0, 0);
    v.pages->Sizes = a4Pages(3);
    v.preview->UpdatePages();
    // Page 2 is asked for so that DeletePage has a page to aim at; the count of 3 below then shows
    // that the running report held back both it and Clear.
    v.preview->SetPageNo(2);
    v.preview->DeletePage();
    v.preview->Clear();
    EXPECT_EQ(v.pages->Count(), 3);
    v.preview->InternalOnProgressStop(&v.report, 0, 0);
    v.preview->Clear();
    EXPECT_EQ(v.pages->Count(), 0);
    // Without pages the page number is 0, not 1.
    EXPECT_EQ(v.preview->PageNo(), 0);
}

TEST_F(PreviewControlTest, MessagePanelShowsInTheUpperThirdAndGoesWithTheLastUnlock)
{
    PreviewOnDouble v(a4Pages(1), QSize(700, 500));
    v.preview->Lock();
    v.preview->ShowMessage(QStringLiteral("Loading file..."));
    EXPECT_TRUE(v.preview->MessagePanel()->isVisible());
    // Centred across, (700 - 260) / 2 = 220, and a third of the free height down, (500 - 75) / 3 =
    // 141 after rounding down.
    EXPECT_EQ(v.preview->MessagePanel()->geometry(), QRect(220, 141, 260, 75));
    v.preview->Unlock(true);
    EXPECT_FALSE(v.preview->MessagePanel()->isVisible());
}
