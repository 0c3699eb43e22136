// Band layout, drawing and selection of the design surface: band keys and
// stacking against values worked out by hand, caption strips per grid type,
// the grid's pixels, overlap highlights, groups and deletion.
#include "WorkspaceTestSupport.h"
#include "objects/table/vdxTableCell.h"
#include "objects/table/vdxTableObject.h"

#include <QImage>
#include <cmath>

namespace {

// Drives the workspace through its public calls and compares positions, pixels, selection and
// event counts with the expected results. Tests of the stacked layout create their bands first and
// then call reload(), which hands the page to the workspace; until then a band has the top it was
// given. Grid, caption and scale settings are changed on the live workspace and read back at once.
// The constant is one millimetre in screen units, 96 / 25.4, so 10 mm is 37.7953.
constexpr long double mm = 3.77953L;

TEST_F(WorkspaceTest, BandKeysFollowTheKindsAndTitleBeforeHeaderSwapsTheFirstTwo)
{
    // Comes before the bands exist, so no reload moves them and the master band's top is still
    // -123.5 when its key is read.
    reload();
    struct Case {
        TvdxBand *band;
        long double key;
    };
    auto *ph = band<TvdxPageHeader>(QStringLiteral("PH"), 50, 10);
    auto *rt = band<TvdxReportTitle>(QStringLiteral("RT"), 50, 10);
    auto *ch = band<TvdxColumnHeader>(QStringLiteral("CH"), 50, 10);
    auto *cf = band<TvdxColumnFooter>(QStringLiteral("CF"), 50, 10);
    auto *rs = band<TvdxReportSummary>(QStringLiteral("RS"), 50, 10);
    auto *pf = band<TvdxPageFooter>(QStringLiteral("PF"), 50, 10);
    auto *md = band<TvdxMasterData>(QStringLiteral("MD"), -123.5L, 10);
    page->SetTitleBeforeHeader(false);
    // The fixed kinds all stand at top 50, so a key taken from their place would show. The master
    // band's key is its top without the sign: -123.5 gives 123.5.
    const Case cases[] = {{ph, 0},     {rt, 0.01L},   {ch, 0.02L}, {cf, 99999},
                          {rs, 100000}, {pf, 100001}, {md, 123.5L}};
    for (const Case &c : cases)
        EXPECT_EQ(double(ws->BandSortKey(c.band)), double(c.key)) << qPrintable(c.band->Name());
    page->SetTitleBeforeHeader(true);
    EXPECT_EQ(double(ws->BandSortKey(rt)), 0.0);
    EXPECT_EQ(double(ws->BandSortKey(ph)), 0.01);
}

TEST_F(WorkspaceTest, BandsStackOnTheGridWithTheGroupGap)
{
    // Page header 1 cm, master data 5 mm at 100, its child 5 mm, a footer; gap 4.
    auto *ph = band<TvdxPageHeader>(QStringLiteral("PageHeader1"), 0, 10 * mm);
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 100, 5 * mm);
    auto *child = band<TvdxChild>(QStringLiteral("Child1"), 0, 5 * mm);
    md->SetChild(child);
    auto *pf = band<TvdxPageFooter>(QStringLiteral("PageFooter1"), 400, 5 * mm);
    reload();
    // The numbers below hold for the centimetre grid only: a caption strip of 18.89765, a step of
    // 1 mm and a group gap of 10 mm.
    ASSERT_EQ(ws->GridType(), gt1cm);
    EXPECT_NEAR(double(ph->Top()), 18.89765, 1e-9);
    // Header top 18.89765 + height 37.7953 + strip 18.89765 + gap 4 = 79.5906, rounded to 21 steps
    // = 79.37013, plus the group gap 37.7953.
    EXPECT_NEAR(double(md->Top()), 117.16543, 1e-9);
    // A child gets no group gap: 117.16543 + 18.89765 + 18.89765 + 4 = 158.96073, rounded to 42
    // steps.
    EXPECT_NEAR(double(child->Top()), 158.74026, 1e-9);
    EXPECT_NEAR(double(pf->Top()), 238.11039, 1e-9);
}

TEST_F(WorkspaceTest, ExtraGapBetweenGroupsByGridType)
{
    auto *ph = band<TvdxPageHeader>(QStringLiteral("PageHeader1"), 0, 20);
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 100, 20);
    reload();
    struct Case {
        TvdxGridType grid;
        long double step, gap;
    } cases[] = {{gt1cm, mm, 37.7953L}, {gt1pt, 4, 40}, {gt1in, 9.6L, 38.4L}, {gtChar, 17, 17}};
    for (const Case &c : cases) {
        ws->SetGridY(c.step);
        ws->SetGridType(c.grid);
        const long double b = ws->BandHeader();
        // Uses the header's current top, since the strip above it changes with the grid type. With
        // gt1pt, a header at 16 gives 16 + 20 + 16 + 4 = 56, already on the grid, and 56 + 40 = 96
        // for the master band.
        const long double expected =
            std::nearbyint((ph->Top() + ph->Height() + b + 4) / c.step) * c.step + c.gap;
        EXPECT_NEAR(double(md->Top()), double(expected), 1e-9) << int(c.grid);
    }
}

TEST_F(WorkspaceTest, EqualTopsPlaceTheLaterBandFirstAndChildrenFollowTheirBand)
{
    auto *a = band<TvdxMasterData>(QStringLiteral("A"), 100, 20);
    auto *b = band<TvdxDetailData>(QStringLiteral("B"), 100, 20);
    reload();
    EXPECT_LT(b->Top(), a->Top());
    // A chain of children follows its head wherever the children stood.
    auto *c1 = band<TvdxChild>(QStringLiteral("C1"), 0, 20);
    // Sorted by their own tops, C1 at 0 would land above its band and C2 at 900 far below it.
    auto *c2 = band<TvdxChild>(QStringLiteral("C2"), 900, 20);
    a->SetChild(c1);
    c1->SetChild(c2);
    reload();
    EXPECT_GT(c1->Top(), a->Top());
    EXPECT_GT(c2->Top(), c1->Top());
    EXPECT_LT(c2->Top(), 900);
}

TEST_F(WorkspaceTest, BandKeysCompareAsNumbersWhateverTheirLength)
{
    // As text "1000000.00" would sort before the page footer's "100001.00".
    auto *pf = band<TvdxPageFooter>(QStringLiteral("PageFooter1"), 0, 20);
    auto *far = band<TvdxMasterData>(QStringLiteral("MasterData1"), 1000000, 20);
    reload();
    // The master band's key is 1000000, above the footer's fixed 100001, so it lands under the
    // page footer.
    EXPECT_GT(far->Top(), pf->Top());
}

TEST_F(WorkspaceTest, FreeBandsKeepPlacesButObjectsStillMoveIntoTheBandUnderThem)
{
    auto *ph = band<TvdxPageHeader>(QStringLiteral("PageHeader1"), 200, 40);
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 30, 40);
    // Must precede reload(), which would otherwise stack the bands and lose the tops 200 and 30.
    ws->SetFreeBandsPlacement(true);
    auto *m = memo(ph, QStringLiteral("Memo1"), 10, -169, 40, 10); // top-left 1 unit inside the master band
    reload();
    EXPECT_EQ(double(ph->Top()), 200.0);
    EXPECT_EQ(double(md->Top()), 30.0);
    // Absolute top 200 - 169 = 31. Under the master band at 30 the relative top has to become 1
    // for the object to stay where it is.
    const long double al = m->AbsLeft(), at = m->AbsTop();
    select({m});
    ws->AdjustBands(true);
    EXPECT_EQ(m->Parent(), md);
    EXPECT_NEAR(double(m->AbsLeft()), double(al), 1e-9);
    EXPECT_NEAR(double(m->AbsTop()), double(at), 1e-9);
}

TEST_F(WorkspaceTest, FitBandGrowsToItsObjectsAndMovesThoseAboveDown)
{
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 100, 20);
    auto *low = memo(md, QStringLiteral("Low"), 0, 15, 10, 30);
    auto *high = memo(md, QStringLiteral("High"), 20, -5, 10, 10);
    // High starts 5 above the band and Low ends at 15 + 30 = 45. Everything moves down by 5, so
    // the height is 50, Low is at 20 and High at 0.
    ws->FitBandToObjects(md);
    EXPECT_EQ(double(md->Height()), 50.0);
    EXPECT_EQ(double(low->Top()), 20.0);
    EXPECT_EQ(double(high->Top()), 0.0);
    ws->FitBandToObjects(md);
    EXPECT_EQ(double(md->Height()), 50.0) << "never shrinks";
}

TEST_F(WorkspaceTest, CaptionStripHeightByGridType)
{
    reload();
    struct Case {
        TvdxGridType grid;
        double header;
    } cases[] = {{gt1pt, 16}, {gt1cm, 18.89765}, {gt1in, 19.2}, {gtChar, 17}, {gtDialog, 16}};
    for (const Case &c : cases) {
        ws->SetGridType(c.grid);
        EXPECT_NEAR(double(ws->BandHeader()), c.header, 1e-12) << int(c.grid);
    }
    // Inches first: the loop ended with a strip of 16, and 19.2 shows that gtNone keeps the type
    // set just before it.
    ws->SetGridType(gt1in);
    ws->SetGridType(gtNone);
    EXPECT_NEAR(double(ws->BandHeader()), 19.2, 1e-12) << "gtNone keeps the last";
    ws->SetShowBandCaptions(false);
    EXPECT_EQ(double(ws->BandHeader()), 0.0);
}

TEST_F(WorkspaceTest, WorkspaceCoversThePrintableAreaOfA4)
{
    reload();
    EXPECT_EQ(ws->MarginsPanel()->geometry(), QRect(10, 10, 794, 1123));
    // Position is origin 10 plus margin 38. The size is 794 - 75 and 1123 - 75, one more than two
    // margins of 38 would leave. At scale 2 size and margins double, but the origin stays 10.
    EXPECT_EQ(ws->geometry(), QRect(48, 48, 719, 1048));
    ws->SetScale(2);
    EXPECT_EQ(ws->MarginsPanel()->size(), QSize(1588, 2246));
    EXPECT_EQ(ws->geometry(), QRect(10 + 76, 10 + 76, 1588 - 150, 2246 - 150));
}

TEST_F(WorkspaceTest, CentimetreGridDrawsOnlyItsFiveAndTenMillimetreLines)
{
    reload();
    ws->SetPage(nullptr); // background only
    QImage img = ws->grab().toImage();
    auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    const int y = 600; // below every line of the rows probed
    // Lines lie at multiples of 3.77953: 1 mm at column 4, 5 mm at 19 and 10 mm at 38.
    EXPECT_EQ(at(0, y), 0xE8E8E8u);
    EXPECT_EQ(at(4, y), 0xFFFFFFu) << "1 mm: no line";
    EXPECT_EQ(at(19, y), 0xF8F8F8u) << "5 mm";
    EXPECT_EQ(at(38, y), 0xE8E8E8u) << "10 mm";
    ws->SetScale(0.5);
    img = ws->grab().toImage();
    // Column 19 was the 5 mm line and is now the 10 mm one. The row is halved too, since the
    // window is only about 524 high.
    EXPECT_EQ(at(19, 300), 0xE8E8E8u) << "10 mm at half scale";
    EXPECT_EQ(at(9, 300), 0xF8F8F8u) << "5 mm at half scale";
}

TEST_F(WorkspaceTest, OverlappingViewsAreHighlightedOnlyWithIntersectionsOn)
{
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 0, 100);
    memo(md, QStringLiteral("A"), 10, 10, 60, 40);
    memo(md, QStringLiteral("B"), 40, 30, 60, 40);
    reload();
    ws->SetShowGrid(false);
    // A covers 10 to 70 across and 10 to 50 down, B 40 to 100 and 30 to 70. The point is the
    // middle of the common part, offset by the top that reload() gave the band.
    const QPoint inOverlap(55, int(md->Top()) + 40);
    const QRgb plain = ws->grab().toImage().pixel(inOverlap) & 0xFFFFFF;
    ws->SetIntersections(true);
    const QRgb marked = ws->grab().toImage().pixel(inOverlap) & 0xFFFFFF;
    EXPECT_NE(plain, marked);
}

TEST_F(WorkspaceTest, AViewInsideAContainersCellIsNotMarkedAsOverlappingTheContainer)
{
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 0, 200);
    auto *table = new TvdxTableObject(md);
    table->SetName(QStringLiteral("Table1"));
    table->SetColumnCount(1);
    table->SetRowCount(1);
    table->SetLeft(10);
    table->SetTop(10);
    table->UpdateBounds();
    // The table is the text object's grandparent.
    TvdxMemoView *inner = memo(table->Cells(0, 0), QStringLiteral("Inner"), 5, 5, 20, 8);
    // This overlapping pair is the control: without it the test would also pass if nothing were
    // marked at all.
    memo(md, QStringLiteral("Free"), 200, 10, 60, 40);
    memo(md, QStringLiteral("Over"), 230, 30, 60, 40);
    reload();
    ws->SetShowGrid(false);
    const QPoint inCell(int(inner->AbsLeft()) + 10, int(inner->AbsTop()) + 4);
    const QPoint inOverlap(245, int(md->Top()) + 40);
    const QImage plain = ws->grab().toImage();
    ws->SetIntersections(true);
    const QImage marked = ws->grab().toImage();
    EXPECT_EQ(plain.pixel(inCell), marked.pixel(inCell)) << "inside its container: no overlap";
    EXPECT_NE(plain.pixel(inOverlap), marked.pixel(inOverlap)) << "two free views: marked";
}

TEST_F(WorkspaceTest, PageOrReportAloneCountsAsNoSelection)
{
    reload();
    // The list holds one entry, yet the workspace's count leaves it out.
    select({page});
    EXPECT_EQ(ws->SelectedCount(), 0);
    select({report.get()});
    EXPECT_EQ(ws->SelectedCount(), 0);
    const TvdRectF r = ws->GetSelectionBounds();
    Q_UNUSED(r)
}

TEST_F(WorkspaceTest, GroupingTakesTheSmallestFreeIndexAndSelectsTheGroup)
{
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 0, 100);
    auto *a = memo(md, QStringLiteral("A"), 0, 0, 10, 10);
    auto *b = memo(md, QStringLiteral("B"), 20, 0, 10, 10);
    auto *c = memo(md, QStringLiteral("C"), 40, 0, 10, 10);
    auto *d = memo(md, QStringLiteral("D"), 60, 0, 10, 10);
    // With 1 and 3 taken the smallest free index is 2; counting on from the highest would give 4.
    a->SetGroupIndex(1);
    b->SetGroupIndex(3);
    reload();
    select({c, d});
    ws->GroupObjects();
    EXPECT_EQ(c->GroupIndex(), 2);
    EXPECT_EQ(d->GroupIndex(), 2);
    select({c});
    // select() only edits the list. This call makes the workspace add D, which shares C's group.
    ws->SelectionChanged();
    EXPECT_EQ(selection.Count(), 2);
}

TEST_F(WorkspaceTest, DeleteRefusesAnAncestorObjectBeforeFreeingAnything)
{
    auto *md = band<TvdxMasterData>(QStringLiteral("MasterData1"), 0, 100);
    auto *a = memo(md, QStringLiteral("A"), 0, 0, 10, 10);
    auto *inherited = memo(md, QStringLiteral("Memo1"), 20, 0, 10, 10);
    inherited->SetAncestor(true);
    reload();
    // A stands before the inherited object, so deleting one by one would free A before the error
    // came.
    select({a, inherited});
    try {
        ws->DeleteObjects();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not delete Memo1, it was introduced in the ancestor report"));
    }
    EXPECT_EQ(md->Objects().Count(), 2) << "nothing deleted";
    EXPECT_EQ(modifies, 0);
    // Deleting all that may go leaves the page selected, one OnModify.
    inherited->SetAncestor(false);
    select({a, inherited});
    ws->DeleteObjects();
    EXPECT_EQ(md->Objects().Count(), 0);
    ASSERT_EQ(selection.Count(), 1);
    EXPECT_EQ(selection.Items(0), page);
    EXPECT_EQ(modifies, 1);
    // A is freed by now; its pointer may be compared but not followed.
    EXPECT_FALSE(objects.contains(a));
}

} // namespace
