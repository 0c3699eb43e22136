// Page layout of the preview workspace: rows, centring, right-to-left, the hit
// test, a missing page, and positions inside a page.
#include "PreviewTestSupport.h"

#include "preview/workspace/vdxPageList.h"

namespace {

TvdxPageList pagesOf(int count, int width, int height)
{
    TvdxPageList list;
    for (int i = 0; i < count; ++i)
        list.AddPage(width, height, 1);
    return list;
}

} // namespace

TEST(PreviewPageList, RowsAreCentredWithTenPixelGaps)
{
    struct Case {
        int client;
        int count;
        int width;
        QList<int> lefts;
        QList<int> tops;
    };
    const Case cases[] = {
        // One page per row: 10 + (500 - 310 + 10) div 2.
        {500, 2, 300, {110, 110}, {10, 320}},
        // Two per row: row width 620, shift (700 - 620 + 10) div 2 + 10.
        {700, 3, 300, {55, 365, 210}, {10, 10, 320}},
        // Wider than the client: alone at 10.
        {200, 2, 300, {10, 10}, {10, 320}},
    };
    for (const Case &c : cases) {
        TvdxPageList list = pagesOf(c.count, c.width, 300);
        list.CalcBounds(c.client);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(list.GetItems(i).OffsetX, c.lefts[i]) << c.client << " page " << i;
            EXPECT_EQ(list.GetItems(i).OffsetY, c.tops[i]) << c.client << " page " << i;
        }
    }
}

TEST(PreviewPageList, BoundsMirrorForRightToLeftAndAMissingPageIsA4)
{
    TvdxPageList list = pagesOf(2, 300, 400);
    list.CalcBounds(700);
    EXPECT_EQ(list.GetPageBounds(0, 700, 1, false), TRect(55, 10, 355, 410));
    EXPECT_EQ(list.GetPageBounds(0, 700, 1, true).Left, 345);
    // Outside the list: an A4 sheet at 96 PPI, centred, 10 pixels down.
    EXPECT_EQ(list.GetPageBounds(5, 1000, 1, false), TRect(103, 10, 897, 1133));
    EXPECT_EQ(list.GetPageBounds(-1, 500, 1, false).Left, 10);
    EXPECT_EQ(list.GetPageBounds(-1, 2000, 0.5, false), TRect(802, 5, 1199, 567));
    EXPECT_EQ(list.GetMaxBounds(), QPoint(620, 410));
    EXPECT_EQ(TvdxPageList().GetMaxBounds(), QPoint(0, 0));
}

TEST(PreviewPageList, FindPageReachesAPageWithinAFifthOfItsHeight)
{
    TvdxPageList list = pagesOf(3, 100, 100);
    list.CalcBounds(120);
    // Tops 10, 120, 230; the bias is 20.
    EXPECT_EQ(list.FindPage(105, 0), 1); // next page 15 below the view's top
    EXPECT_EQ(list.FindPage(99, 0), 0);  // 21 below: not yet
    EXPECT_EQ(list.FindPage(0, 0), 0);
    EXPECT_EQ(list.FindPage(-50, 0), -1);
    EXPECT_EQ(TvdxPageList().FindPage(10, 0), -1);

    // With a horizontal coordinate the page rectangle decides: two in a row
    // at 55..355 and 365..665.
    TvdxPageList row = pagesOf(2, 300, 300);
    row.CalcBounds(700);
    EXPECT_EQ(row.FindPage(100, 400), 1);
    EXPECT_EQ(row.FindPage(100, 100), 0);
    EXPECT_EQ(row.FindPage(100, 355), 1); // right edge excluded: no page holds it, the candidate stands
}

TEST(PreviewPageList, HugeZoomsSaturateInsteadOfWrapping)
{
    TvdxPageList list;
    for (int i = 0; i < 3; ++i)
        list.AddPage(794, 1123, 1e6);
    list.CalcBounds(500);
    EXPECT_GE(list.GetItems(2).OffsetY, list.GetItems(1).OffsetY);
    EXPECT_GT(list.GetMaxBounds().y(), 0);
}

class PreviewPositionTest : public WidgetTest {};

TEST_F(PreviewPositionTest, SetPositionAndGetTopPositionRoundTrip)
{
    PreviewOnDouble v(a4Pages(4));
    for (double zoom : {1.0, 1.5}) {
        v.preview->SetZoom(zoom);
        v.preview->SetPosition(3, 0);
        EXPECT_EQ(v.preview->PageNo(), 3);
        for (int top : {200, 555}) {
            v.preview->SetPosition(3, top);
            // Page pixels below the top margin of page 3.
            EXPECT_EQ(v.preview->GetTopPosition(), top) << "zoom " << zoom;
            EXPECT_EQ(v.preview->PageNo(), 3) << "zoom " << zoom << " top " << top;
        }
    }
    // A page the pages cannot deliver moves nothing.
    const int before = v.ws()->VertPosition();
    v.ws()->SetPosition(9, 0);
    EXPECT_EQ(v.ws()->VertPosition(), before);
}
