// Bands and pages as template objects: band numbers and names, child links,
// columns, the fill object, paper sizes and orientation, page columns, the
// dialog page's window scale, and their round trip through a template.
#include "core/vdFormatSettings.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxDMPClass.h"
#include "platform/QPainterCanvas.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Builds bands and pages directly in C++, without a designer window or a print run, and checks the
// values their getters, drawings and saved templates give back. Templates travel through memory:
// saveBytes writes a report to bytes and loadBytes reads such bytes into another report, so a
// round trip uses the report's own stream code both ways. Tests that load a template call
// vdxRegisterReportClasses first. Objects created with a parent are left to it, so such tests keep
// only the report on the stack. The decimal separator is global state; the test that changes it
// puts it back.
QByteArray saveBytes(TvdxReport &r)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    r.SaveToStream(b, true, false, false);
    return b.data();
}

void loadBytes(TvdxReport &r, const QByteArray &bytes)
{
    // QBuffer takes a pointer to a byte array it may change, which a const reference cannot give.
    // The copy is declared before the buffer, so it is destroyed after it.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    r.LoadFromStream(b);
}

// One row of the class table test: the class to create through its meta-object, the number its
// BandNumber must give, and the name BandName must give, without the class prefix.
struct BandCase {
    const QMetaObject *cls;
    int number;
    const char *name;
};

} // namespace

TEST(BandTest, NumbersAndNamesFollowTheClassTable)
{
    vdxRegisterReportClasses();
    // Numbers do not identify a class on their own: the report title has 0, and so do TvdxDataBand
    // and TvdxNullBand. The highest one here, 17 for the overlay, fits a table of 18 entries
    // counted from 0.
    const BandCase cases[] = {
        {&TvdxReportTitle::staticMetaObject, 0, "ReportTitle"},
        {&TvdxPageHeader::staticMetaObject, 2, "PageHeader"},
        {&TvdxMasterData::staticMetaObject, 6, "MasterData"},
        {&TvdxDataBand4::staticMetaObject, 9, "Data4"},
        {&TvdxGroupFooter::staticMetaObject, 13, "GroupFooter"},
        {&TvdxOverlay::staticMetaObject, 17, "Overlay"},
        {&TvdxDataBand::staticMetaObject, 0, "Data"},
        {&TvdxNullBand::staticMetaObject, 0, "Null"},
    };
    EXPECT_EQ(vdxBandClasses().size(), 18);
    for (const BandCase &c : cases) {
        // newInstance returns null when the class has no invokable constructor with this exact
        // argument. qobject_cast passes that null on, so the assertion below catches both a failed
        // creation and a class that is no band. The parent is null, so the unique_ptr is the only
        // owner.
        std::unique_ptr<QObject> obj(c.cls->newInstance(Q_ARG(TvdComponent *, nullptr)));
        auto *band = qobject_cast<TvdxBand *>(obj.get());
        ASSERT_TRUE(band) << c.cls->className();
        EXPECT_EQ(band->BandNumber(), c.number) << c.cls->className();
        EXPECT_EQ(band->BandName(), QLatin1String(c.name));
    }
}

// Two bands may point to the same child, as master and b both do to a. What is refused is a link
// that leads back to its start: with b -> a in place, a -> b would close the ring, and a -> a is
// the shortest ring. A walk along such a chain would not end.
TEST(BandTest, CircularChildChainIsRefusedAndTheLinkStays)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *a = new TvdxChild(page);
    auto *b = new TvdxChild(page);
    auto *master = new TvdxMasterData(page);
    master->SetChild(a);
    b->SetChild(a);
    try {
        a->SetChild(b);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Circular child reference is not allowed"));
    }
    // The refusal must come before the link is stored; a keeps the null it had.
    EXPECT_EQ(a->Child(), nullptr);
    EXPECT_THROW(a->SetChild(a), Exception);
    // A removed child is forgotten by the bands that pointed to it.
    delete a;
    EXPECT_EQ(master->Child(), nullptr);
    EXPECT_EQ(b->Child(), nullptr);
}

// A column's left edge is (column - 1) * (width + gap), so column 2 lies at 1 * (100 + 10) = 110.
// Column 3 is past the last of two and wraps to column 1 at 0. The wrap also clears MaxY, here
// from 50 to 0, so the new row of columns starts without the height of the old one.
TEST(BandTest, CurColumnWrapsAndMovesTheBand)
{
    TvdxMasterData band;
    band.SetColumns(2);
    band.SetColumnWidth(100);
    band.SetColumnGap(10);
    band.SetCurColumn(2);
    EXPECT_EQ(double(band.Left()), 110.0);
    band.MaxY = 50;
    band.SetCurColumn(3);
    EXPECT_EQ(band.CurColumn(), 1);
    EXPECT_EQ(double(band.Left()), 0.0);
    EXPECT_EQ(double(band.MaxY), 0.0);
}

// A row count above zero makes the virtual data set end by count. Setting 0 does not reach the
// data set, which keeps its 5, so its RangeEndCount alone does not tell that the band's row count
// is now 0.
TEST(BandTest, RowCountDrivesTheVirtualDataSet)
{
    TvdxMasterData band;
    band.SetRowCount(5);
    EXPECT_EQ(band.VirtualDataSet()->RangeEndCount(), 5);
    EXPECT_EQ(band.VirtualDataSet()->RangeEnd(), TvdxDataSet::reCount);
    band.SetRowCount(0);
    EXPECT_EQ(band.VirtualDataSet()->RangeEndCount(), 5);
}

TEST(BandTest, FillObjectForAColourAlone)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(page);
    band->SetHeight(40);
    band->SetWidth(200);
    qobject_cast<TvdxBrushFill *>(band->Fill())->SetBackColor(clRed);
    band->CreateFillMemo();
    ASSERT_NE(band->FillMemo(), nullptr);
    EXPECT_EQ(band->FillMemo()->Color(), TColor(clRed));
    // The colour is enough to create the object, and no frame line may come with it. Without gaps
    // it takes the band's full height of 40.
    EXPECT_EQ(band->FillMemo()->Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
    EXPECT_EQ(double(band->FillMemo()->Height()), 40.0);
}

TEST(BandTest, FillObjectOnlyForAVisibleFillOrFrame)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(page);
    band->SetHeight(40);
    band->SetWidth(200);
    new TvdxMemoView(band);
    // The band has an object of its own but neither a visible fill nor a frame, so the call
    // creates nothing and FillMemo stays null.
    band->CreateFillMemo();
    EXPECT_EQ(band->FillMemo(), nullptr);

    band->Frame()->SetTyp(TvdxFrame::ftTop);
    band->FillGap()->SetLeft(3);
    band->FillGap()->SetTop(2);
    band->FillGap()->SetBottom(4);
    band->CreateFillMemo();
    ASSERT_NE(band->FillMemo(), nullptr);
    // The fill object goes in at index 0, ahead of the memo that was there before it, and is not
    // appended. The gaps shrink and shift it: height 40 - 2 - 4 = 34, width 200 - 3 = 197, left 3,
    // top 2.
    EXPECT_EQ(band->Objects()[0], band->FillMemo());
    EXPECT_EQ(double(band->FillMemo()->Height()), 34.0);
    EXPECT_EQ(double(band->FillMemo()->Width()), 197.0);
    EXPECT_EQ(double(band->FillMemo()->Left()), 3.0);
    EXPECT_EQ(double(band->FillMemo()->Top()), 2.0);
    // Disposing must clear the pointer and also take the object out of the band's list, which
    // drops from two entries to one and keeps the memo.
    band->DisposeFillMemo();
    EXPECT_EQ(band->FillMemo(), nullptr);
    EXPECT_EQ(band->Objects().Count(), 1);
}

// Diff returns attribute text for what differs from the other object. The drill name differs from
// the start, but is held back until drill-down is on. It then comes last, with a leading space to
// part it from the attributes before it, and with its quote written as &#34; so that it cannot end
// the attribute value early.
TEST(BandTest, GroupHeaderDiffAddsTheDrillNameOnlyWithDrillDown)
{
    TvdxGroupHeader a, b;
    a.SetDrillName(QStringLiteral("Master\"1"));
    EXPECT_FALSE(a.Diff(&b).contains(QLatin1String("DrillName")));
    a.SetDrillDown(true);
    EXPECT_TRUE(a.Diff(&b).endsWith(QLatin1String(" DrillName=\"Master&#34;1\""))) << a.Diff(&b).toStdString();
}

// The band lies at y = 100 with height 0 and could not be hit by its bounds alone. The extra room
// below takes in 104 but not 106. Above, 97 misses until the design header of 20 adds a strip from
// 80 to 100, which takes in 81.
TEST(BandTest, HitTestWidensForTitleStripAndEmptySize)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(page);
    band->SetBounds(0, 100, 200, 0);
    // An empty band is widened below; the strip above is the title's only.
    EXPECT_TRUE(band->IsContain(10, 104));
    EXPECT_FALSE(band->IsContain(10, 106));
    EXPECT_FALSE(band->IsContain(10, 97));
    band->SetBandDesignHeader(20);
    EXPECT_TRUE(band->IsContain(10, 81));
}

// A character printer prints whole cells: 9.6 pixels a column, 17 a line,
// rounded half to even. Elsewhere bands keep what they are given.
TEST(BandTest, BandsOnADotMatrixPageSnapToCharacterCells)
{
    // The ties show the rounding: 25.5 / 17 = 1.5 goes up to 2 lines (34), while 8.5 / 17 = 0.5
    // goes down to 0 and 42.5 / 17 = 2.5 down to 2 lines (34). Off a tie the nearest cell wins,
    // below zero as well: -20 / 9.6 is about -2.08, so -2 columns or -19.2.
    struct Case {
        char which;
        double value, dmp;
    } cases[] = {{'T', 40, 34},   {'L', 20, 19.2}, {'T', 25.5, 34}, {'T', 8.5, 0}, {'H', 42.5, 34},
                 {'H', 59.5, 68}, {'L', 14.4, 19.2}, {'L', 4.8, 0}, {'L', -20, -19.2}};
    for (const Case &c : cases) {
        TvdxReport report;
        auto *dmp = new TvdxDMPPage(&report);
        auto *plain = new TvdxReportPage(&report);
        // Each value is set on both kinds of page. The dot-matrix page must give the snapped value
        // and the plain page the value unchanged, which shows that the page decides and not the
        // setter alone.
        for (TvdxReportPage *page : {static_cast<TvdxReportPage *>(dmp), plain}) {
            TvdxBand *band = page == dmp ? static_cast<TvdxBand *>(new TvdxMasterData(page)) : new TvdxPageHeader(page);
            switch (c.which) {
            case 'T': band->SetTop(c.value); break;
            case 'L': band->SetLeft(c.value); break;
            default: band->SetHeight(c.value); break;
            }
            const long double got = c.which == 'T' ? band->Top() : c.which == 'L' ? band->Left() : band->Height();
            // The tolerance is needed because 9.6 has no exact binary form, so 2 * 9.6 need not
            // equal the literal 19.2 bit for bit.
            EXPECT_NEAR(double(got), page == dmp ? c.dmp : c.value, 1e-9)
                << c.which << " := " << c.value << (page == dmp ? " on the dot-matrix page" : " on a report page");
        }
    }
    // Width is not a grid dimension of a band; a band's objects stay as laid out.
    TvdxReport report;
    auto *band = new TvdxMasterData(new TvdxDMPPage(&report));
    // 100.5 is about 10.47 columns and would come back as 96 if width were snapped too.
    band->SetWidth(100.5);
    EXPECT_DOUBLE_EQ(double(band->Width()), 100.5);
}

// A template read back onto a dot-matrix page keeps its bands on the grid.
TEST(BandTest, DotMatrixBandsReadFromATemplateLandOnTheGrid)
{
    vdxRegisterReportClasses();
    QByteArray bytes;
    {
        // SetBounds snaps already, so the template is saved on the grid: 20 becomes 19.2, 40
        // becomes 34, and 30 (about 1.76 lines) becomes 34. That is why the text edited below
        // reads 34. The block ends this report before the second one loads, so only the bytes link
        // the two.
        TvdxReport r;
        auto *page = new TvdxDMPPage(&r);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(20, 40, 300, 30);
        bytes = saveBytes(r);
    }
    // Hand-edited coordinates off the grid.
    bytes.replace("Top=\"34\"", "Top=\"40\"");
    TvdxReport r;
    loadBytes(r, bytes);
    auto *band = qobject_cast<TvdxMasterData *>(r.FindObject(QStringLiteral("MasterData1")));
    ASSERT_TRUE(band) << bytes.toStdString();
    // The grid comes from the page, so the band must have been read back onto a dot-matrix page
    // for the values below to mean anything.
    ASSERT_TRUE(qobject_cast<TvdxDMPPage *>(band->Parent()));
    EXPECT_DOUBLE_EQ(double(band->Left()), 19.2);
    EXPECT_DOUBLE_EQ(double(band->Top()), 34);
    EXPECT_DOUBLE_EQ(double(band->Height()), 34);
}

TEST(PageTest, NewReportPageIsA4Portrait)
{
    TvdxReportPage page;
    EXPECT_EQ(double(page.PaperWidth()), 210.0);
    EXPECT_EQ(double(page.PaperHeight()), 297.0);
    // Pixels are millimetres at 96 per inch, rounded to whole ones: 210 * 96 / 25.4 = 793.7 gives
    // 794, and 297 gives 1122.5 and so 1123.
    EXPECT_EQ(double(page.Width()), 794.0);
    EXPECT_EQ(double(page.Height()), 1123.0);
    EXPECT_EQ(page.Bin(), 7);
    EXPECT_EQ(page.BinOtherPages(), 7);
    EXPECT_EQ(page.PaperSize(), 9);
    EXPECT_EQ(double(page.LeftMargin()), 0.0);
    EXPECT_EQ(page.BaseName(), QStringLiteral("Page"));
}

// The margins are set before the turn because they turn with the paper, a quarter anticlockwise:
// the old top (30) becomes the left, the old bottom (40) the right, the old right (20) the top and
// the old left (10) the bottom.
TEST(PageTest, OrientationRotatesPaperAndMargins)
{
    TvdxReportPage page;
    page.SetLeftMargin(10);
    page.SetRightMargin(20);
    page.SetTopMargin(30);
    page.SetBottomMargin(40);
    page.SetOrientation(TvdxReportPage::poLandscape);
    EXPECT_EQ(double(page.PaperWidth()), 297.0);
    EXPECT_EQ(double(page.PaperHeight()), 210.0);
    EXPECT_EQ(double(page.Width()), 1123.0);
    EXPECT_EQ(double(page.Height()), 794.0);
    EXPECT_EQ(double(page.LeftMargin()), 30.0);
    EXPECT_EQ(double(page.RightMargin()), 40.0);
    EXPECT_EQ(double(page.TopMargin()), 20.0);
    EXPECT_EQ(double(page.BottomMargin()), 10.0);
    // Going back needs the inverse turn. The same turn once more would give left 20 and right 10
    // instead of 10 and 20.
    page.SetOrientation(TvdxReportPage::poPortrait);
    EXPECT_EQ(double(page.LeftMargin()), 10.0);
    EXPECT_EQ(double(page.RightMargin()), 20.0);
    EXPECT_EQ(double(page.TopMargin()), 30.0);
    EXPECT_EQ(double(page.BottomMargin()), 40.0);
}

TEST(PageTest, PaperSizesRoundAndUnknownCodesKeepTheSize)
{
    TvdxReportPage page;
    // Sizes are kept to eight decimals. A width set by hand also turns the paper code into 256,
    // the code for a custom size, since the sheet is no longer A4.
    page.SetPaperWidth(100.123456789L);
    EXPECT_EQ(double(page.PaperWidth()), 100.12345679);
    EXPECT_EQ(page.PaperSize(), 256);
    EXPECT_EQ(double(page.Width()), 378.0);
    page.SetPaperSize(250); // not in the table
    EXPECT_EQ(double(page.PaperWidth()), 100.12345679);
    EXPECT_EQ(double(page.Height()), 1123.0);
    page.SetOrientation(TvdxReportPage::poLandscape);
    // A paper code sets the size for the current orientation: A4 on a landscape page is 297 wide,
    // not 210.
    page.SetPaperSize(9);
    EXPECT_EQ(double(page.PaperWidth()), 297.0);
    EXPECT_EQ(double(page.Width()), 1123.0);
}

TEST(PageTest, ColumnsFillPositionsAsFloatText)
{
    FormatSettings &fs = DefaultFormatSettings();
    const QChar oldSep = fs.DecimalSeparator;
    // Column positions are kept as text written with the global decimal separator, so it is pinned
    // for the comparison. The checks in this test do not leave it early, so the line that restores
    // the separator is reached even when one fails.
    fs.DecimalSeparator = QLatin1Char('.');
    TvdxReportPage page;
    page.SetLeftMargin(10);
    page.SetRightMargin(10);
    page.SetColumns(3);
    // The printable width is shared out: (210 - 10 - 10) / 3 = 63.33 mm. The positions are
    // multiples of it, written with 15 significant digits.
    EXPECT_NEAR(double(page.ColumnWidth()), 63.3333333333, 1e-9);
    EXPECT_EQ(page.ColumnPositions(),
              (QStringList{QStringLiteral("0"), QStringLiteral("63.3333333333333"), QStringLiteral("126.666666666667")}));
    // Zero columns empties the positions but leaves the last column width standing. A page count
    // of 0, in contrast, is raised to 1.
    page.SetColumns(0);
    EXPECT_TRUE(page.ColumnPositions().isEmpty());
    EXPECT_NEAR(double(page.ColumnWidth()), 63.3333333333, 1e-9);
    page.SetPageCount(0);
    EXPECT_EQ(page.PageCount(), 1);
    fs.DecimalSeparator = oldSep;
}

// A template asking for billions of columns loads and draws without
// billions of entries or outlines; the count itself is kept as stored.
TEST(PageTest, HugeColumnCountsStayBounded)
{
    TvdxReportPage page;
    page.SetColumns(std::numeric_limits<int>::max());
    EXPECT_EQ(page.Columns(), std::numeric_limits<int>::max());
    // The list of positions is cut at 1000 entries, so code that walks it must go by its size and
    // not by Columns().
    EXPECT_EQ(page.ColumnPositions().size(), 1000);
    EXPECT_EQ(page.ColumnPositions().first(), QStringLiteral("0"));

    TvdxReport report;
    auto *designPage = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(designPage);
    band->SetBounds(0, 40, 400, 30);
    band->SetColumns(std::numeric_limits<int>::max());
    // With columns of no width, a limit based on how far the outlines reach across the band may
    // never take effect, so this is the hard case for the drawing loop.
    band->SetColumnWidth(0);
    band->SetIsDesigning(true);
    QImage img(500, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainterCanvas canvas(img);
    // There is no check on the picture: the test passes when the call returns.
    band->Draw(canvas, 1, 1, 0, 0);
}

// With mirrored margins the argument decides which margin shifts the page: 1 takes the right one,
// 20 mm * 3.77953 = 75.59 pixels, and 2 the left one, 37.80 pixels. The top margin is not
// mirrored.
TEST(PageTest, MarginOffsetFollowsMirrorMargins)
{
    TvdxReportPage page;
    page.SetLeftMargin(10);
    page.SetRightMargin(20);
    page.SetTopMargin(5);
    page.SetMirrorMargins(true);
    page.SetMarginOffset(1);
    EXPECT_NEAR(double(page.Left()), 20 * 3.77953, 1e-9);
    EXPECT_NEAR(double(page.Top()), 5 * 3.77953, 1e-9);
    page.SetMarginOffset(2);
    EXPECT_NEAR(double(page.Left()), 10 * 3.77953, 1e-9);
    page.ClearMarginOffset();
    EXPECT_EQ(double(page.Left()), 0.0);
}

// A data band is as wide as one column, (210 - 20) / 2 = 95 mm, while the report title spans the
// printable 190 mm. Aligning changes the bands and leaves the page's own width alone.
TEST(PageTest, AlignChildrenSizesBandsToColumnsOrPrintableWidth)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetColumns(2);
    auto *title = new TvdxReportTitle(page);
    auto *data = new TvdxMasterData(page);
    page->AlignChildren();
    EXPECT_NEAR(double(data->Width()), 95 * 3.77953, 1e-6);
    EXPECT_NEAR(double(title->Width()), 190 * 3.77953, 1e-6);
    EXPECT_EQ(double(page->Width()), 794.0);
}

TEST(PageTest, DialogPageScalesItsWindowByPixelsPerInch)
{
    TvdxReport report;
    auto *page = new TvdxDialogPage(&report);
    // The window is scaled by 144 / 96 = 1.5, so 100 becomes 150 and 200 becomes 300. The page's
    // own values stay unscaled; otherwise a template saved on a dense screen would grow.
    page->UpdateDialogPPI(144);
    page->SetLeft(100);
    ASSERT_NE(page->DialogForm(), nullptr);
    EXPECT_EQ(page->DialogForm()->FormLeft(), 150);
    page->SetClientWidth(200);
    EXPECT_EQ(page->DialogForm()->ClientW(), 300);
    EXPECT_EQ(double(page->ClientWidth()), 200.0);
    EXPECT_EQ(double(page->Width()), 200.0);
    EXPECT_EQ(TvdxDialogPage::KeyFromAnswer(QString()), QChar(0));
    EXPECT_EQ(page->ShowModal(), int(TvdxDialogPage::mrOk));
}

TEST(PageTest, SubreportLinksBothWays)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxMasterData(page);
    auto *sub = new TvdxSubreport(band);
    auto *inner = new TvdxReportPage(&report);
    sub->SetSubPage(inner);
    EXPECT_EQ(inner->SubReport(), sub);
    EXPECT_TRUE(inner->IsSubReport());
    // Deleting the subreport must clear the pointer back to it, because the inner page belongs to
    // the report and lives on.
    delete sub;
    EXPECT_EQ(inner->SubReport(), nullptr);
}

TEST(PageTest, TemplateRoundTripKeepsBandsAndPages)
{
    vdxRegisterReportClasses();
    QByteArray bytes;
    {
        TvdxReport r;
        auto *page = new TvdxReportPage(&r);
        page->SetName(QStringLiteral("Page1"));
        page->SetLeftMargin(10);
        page->SetRightMargin(20);
        page->SetTopMargin(30);
        page->SetBottomMargin(40);
        // The turn comes after the margins, so the left margin is stored as 30, the old top.
        // Reading must take the stored values as they are: a second turn on loading would make the
        // paper 210 wide again.
        page->SetOrientation(TvdxReportPage::poLandscape);
        page->SetColumns(2);
        auto *master = new TvdxMasterData(page);
        master->SetName(QStringLiteral("MasterData1"));
        master->SetBounds(0, 40, 700, 20);
        master->SetRowCount(3);
        // The angle brackets here and the quotes in the group's condition have a meaning in XML,
        // so they come back intact only if they are escaped on writing and unescaped on reading.
        master->SetFilter(QStringLiteral("<a> > 1"));
        auto *child = new TvdxChild(page);
        child->SetName(QStringLiteral("Child1"));
        child->SetToNRows(5);
        child->SetToNRowsMode(TvdxChild::rmAddToCount);
        master->SetChild(child);
        auto *group = new TvdxGroupHeader(page);
        group->SetName(QStringLiteral("GroupHeader1"));
        group->SetCondition(QStringLiteral("T.\"n\""));
        group->SetDrillDown(true);
        auto *dlg = new TvdxDialogPage(&r);
        dlg->SetName(QStringLiteral("Dialog1"));
        dlg->SetCaption(QStringLiteral("Ask"));
        bytes = saveBytes(r);
    }
    EXPECT_TRUE(bytes.contains("<TvdxMasterData Name=\"MasterData1\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("RowCount=\"3\""));
    EXPECT_TRUE(bytes.contains("ToNRowsMode=\"rmAddToCount\""));

    TvdxReport back;
    loadBytes(back, bytes);
    auto *page = qobject_cast<TvdxReportPage *>(back.FindObject(QStringLiteral("Page1")));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Orientation(), TvdxReportPage::poLandscape);
    EXPECT_EQ(double(page->PaperWidth()), 297.0);
    EXPECT_EQ(double(page->LeftMargin()), 30.0);
    EXPECT_EQ(page->Columns(), 2);
    // The column count and the positions both have to agree after loading: two entries, neither
    // lost nor added twice.
    EXPECT_EQ(page->ColumnPositions().size(), 2);
    auto *master = qobject_cast<TvdxMasterData *>(back.FindObject(QStringLiteral("MasterData1")));
    ASSERT_TRUE(master);
    EXPECT_EQ(master->RowCount(), 3);
    EXPECT_EQ(master->Filter(), QStringLiteral("<a> > 1"));
    EXPECT_EQ(double(master->Top()), 40.0);
    ASSERT_TRUE(master->Child());
    EXPECT_EQ(master->Child()->Name(), QStringLiteral("Child1"));
    EXPECT_EQ(master->Child()->ToNRows(), 5);
    EXPECT_EQ(master->Child()->ToNRowsMode(), TvdxChild::rmAddToCount);
    auto *group = qobject_cast<TvdxGroupHeader *>(back.FindObject(QStringLiteral("GroupHeader1")));
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->DrillDown());
    EXPECT_EQ(group->Condition(), QStringLiteral("T.\"n\""));
    auto *dlg = qobject_cast<TvdxDialogPage *>(back.FindObject(QStringLiteral("Dialog1")));
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->Caption(), QStringLiteral("Ask"));
}

TEST(PageTest, StoredClientWidthWinsOverTheOuterWidth)
{
    vdxRegisterReportClasses();
    // Both orders of the attributes are tried, because a reader that applies them one by one would
    // let the last one win. The client size must hold in either order.
    for (const char *attrs : {"Width=\"500\" ClientWidth=\"300\" Height=\"400\" ClientHeight=\"200\"",
                              "ClientWidth=\"300\" Width=\"500\" ClientHeight=\"200\" Height=\"400\""}) {
        TvdxReport r;
        loadBytes(r, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TvdxReport><TvdxDialogPage Name=\"D\" ")
                         + attrs + "/></TvdxReport>");
        auto *dlg = qobject_cast<TvdxDialogPage *>(r.FindObject(QStringLiteral("D")));
        ASSERT_TRUE(dlg) << attrs;
        ASSERT_TRUE(dlg->DialogForm());
        EXPECT_EQ(dlg->DialogForm()->ClientW(), 300) << attrs;
        EXPECT_EQ(dlg->DialogForm()->ClientH(), 200) << attrs;
        EXPECT_EQ(double(dlg->ClientWidth()), 300.0);
    }
}

// The designer shows each band with a grey outline and, above it (left of a
// vertical band), a title strip in the colour of its kind; outside the
// designer a band draws nothing.
TEST(BandTest, DesignerDrawsTheTitleStripInTheColourOfTheKind)
{
    const struct {
        const QMetaObject *cls;
        bool vertical;
        QPoint probe;
        QRgb colour; // red, green, blue of the platform colour
    } cases[] = {
        {&TvdxMasterData::staticMetaObject, false, {395, 30}, qRgb(0xE0, 0xA7, 0x30)},
        {&TvdxMasterData::staticMetaObject, true, {90, 150}, qRgb(0x00, 0xBB, 0xEE)},
        {&TvdxHeader::staticMetaObject, false, {395, 30}, qRgb(0xF0, 0xF0, 0xF0)},
    };
    for (const auto &c : cases) {
        TvdxReport report;
        auto *page = new TvdxReportPage(&report);
        // The band starts without a parent and belongs to the unique_ptr; SetParent then hands it
        // to the page. The one assertion that can leave the loop follows at once, while the
        // pointer is still the sole owner.
        std::unique_ptr<QObject> obj(c.cls->newInstance(Q_ARG(TvdComponent *, nullptr)));
        auto *band = qobject_cast<TvdxBand *>(obj.get());
        ASSERT_TRUE(band);
        band->SetName(QStringLiteral("B1"));
        band->SetVertical(c.vertical);
        band->SetParent(page);
        // With a header of 20, the strip of a horizontal band covers y 20 to 40 and that of the
        // vertical one x 80 to 100; the probes at y = 30 and x = 90 lie in the middle of them.
        band->SetBounds(100, 40, c.vertical ? 50 : 400, c.vertical ? 200 : 30);
        band->SetBandDesignHeader(20);
        QImage img(500, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The block ends the canvas before the pixels are read and before another canvas opens
            // on the same image.
            QPainterCanvas canvas(img);
            band->Draw(canvas, 1, 1, 0, 0);
        }
        EXPECT_EQ(img.pixel(c.probe), qRgb(255, 255, 255)) << c.cls->className() << ": nothing outside the designer";
        band->SetIsDesigning(true);
        {
            QPainterCanvas canvas(img);
            band->Draw(canvas, 1, 1, 0, 0);
        }
        if (c.cls == &TvdxHeader::staticMetaObject) {
            // The system face colour: some light grey, the same in every channel.
            const QRgb p = img.pixel(c.probe);
            EXPECT_NE(p, qRgb(255, 255, 255));
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << std::hex << p;
        } else {
            EXPECT_EQ(img.pixel(c.probe), c.colour) << c.cls->className() << " vertical " << c.vertical;
        }
        // The grey outline: left edge of a horizontal band, right edge of a vertical one.
        const QPoint edge = c.vertical ? QPoint(150, 150) : QPoint(0, 55);
        EXPECT_EQ(img.pixel(edge), qRgb(0x80, 0x80, 0x80)) << c.cls->className();
        (void)obj.release(); // the page frees its bands
    }
}

// The title reads "<kind>: <name>": the name continues where the bold kind
// ends (horizontal), or below it, turned, in a vertical band's strip.
TEST(BandTest, DesignerTitleNamesTheKindThenTheBand)
{
    struct TextCall {
        int x, y;
        QString text;
        CanvasFont font;
    };
    // Notes each text output and then passes it on to the real canvas, so the band draws as usual.
    // The font is copied with the call, because the band switches between bold and regular in
    // between.
    struct RecordingCanvas : QPainterCanvas {
        using QPainterCanvas::QPainterCanvas;
        std::vector<TextCall> calls;
        void ExtTextOut(int x, int y, unsigned options, const TRect *rect, const QString &text,
                        std::span<const int> dx) override
        {
            calls.push_back({x, y, text, font()});
            QPainterCanvas::ExtTextOut(x, y, options, rect, text, dx);
        }
    };
    for (const bool vertical : {false, true}) {
        TvdxReport report;
        auto *page = new TvdxReportPage(&report);
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetVertical(vertical);
        band->SetBounds(100, 40, vertical ? 50 : 400, vertical ? 300 : 30);
        band->SetBandDesignHeader(20);
        band->SetIsDesigning(true);
        QImage img(500, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        RecordingCanvas canvas(img);
        band->Draw(canvas, 1, 1, 0, 0);
        std::vector<TextCall> titles;
        // Only the title is written in Tahoma here, so the font name picks its two parts out of
        // whatever else is drawn.
        for (const TextCall &c : canvas.calls)
            if (c.font.name == QStringLiteral("Tahoma"))
                titles.push_back(c);
        ASSERT_EQ(titles.size(), 2u) << "vertical " << vertical;
        // The drawing order differs: a horizontal band writes the kind first, a vertical one the
        // name first. The colon also changes sides, going with the name when horizontal and with
        // the kind when vertical.
        const TextCall &kind = vertical ? titles[1] : titles[0];
        const TextCall &name = vertical ? titles[0] : titles[1];
        EXPECT_TRUE(kind.font.bold());
        EXPECT_FALSE(name.font.bold());
        QImage scratch(10, 10, QImage::Format_RGB32);
        // The width is measured with the recorded font on a canvas of its own, so the recorder is
        // left alone. The image can be tiny because measuring draws nothing.
        QPainterCanvas measure(scratch);
        measure.setFont(kind.font);
        const int kindWidth = measure.TextWidth(kind.text);
        if (!vertical) {
            EXPECT_EQ(kind.text, QStringLiteral("MasterData"));
            EXPECT_EQ(name.text, QStringLiteral(": MasterData1"));
            EXPECT_EQ(name.x, kind.x + kindWidth) << "the name must not overlap the bold kind";
            EXPECT_EQ(name.y, kind.y);
        } else {
            EXPECT_EQ(kind.text, QStringLiteral("MasterData: "));
            EXPECT_EQ(name.text, QStringLiteral("MasterData1"));
            // Escapement counts tenths of a degree, so 900 is a quarter turn anticlockwise.
            EXPECT_EQ(kind.font.escapement, 900);
            EXPECT_EQ(name.font.escapement, 900);
            EXPECT_EQ(kind.x, name.x);
            // Turned text runs upwards from its point: the kind starts above the name's end.
            EXPECT_EQ(kind.y - kindWidth, name.y + 2);
        }
    }
}
