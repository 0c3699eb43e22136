// Finding the component under a point on a page that holds a vertical band:
// the band looks through its page past itself, and must not be asked again
// while it does.
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <gtest/gtest.h>

TEST(VerticalBandLookup, APointOverAVerticalBandIsAnsweredWithoutRecursion)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    auto *master = new TvdxMasterData(page);
    master->SetName(QStringLiteral("MasterData1"));
    master->SetBounds(0, 40, 700, 60);
    auto *columns = new TvdxMasterData(page);
    columns->SetName(QStringLiteral("Columns1"));
    columns->SetVertical(true);
    columns->SetBounds(100, 0, 80, 1000);
    page->SetIsDesigning(true);
    TvdxMemoView memo;
    // Inside both bands, and inside the vertical one only.
    for (auto [x, y] : {std::pair{120.0, 60.0}, std::pair{120.0, 300.0}}) {
        SCOPED_TRACE(y);
        TvdxComponent *found = page->GetContainedComponent(x, y, &memo);
        EXPECT_NE(found, nullptr);
        EXPECT_NE(found, &memo);
    }
    // The band is back where it was.
    EXPECT_EQ(columns->Left(), 100);
}
