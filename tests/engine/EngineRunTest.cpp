// The engine run against a recording store: band arrangement and its
// messages, dialog pages, the data-band tree over real SQLite data (groups,
// filters, row counts, columns, child padding, drill-down), page flow and
// geometry.
#include "RecordingPages.h"
#include "common/TestSupport.h"
#include "engine/vdxEngine.h"
#include "report/vdxClass.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxDBSet.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using vdtest::runSqlite;

// Resolves DS."field" against the fixture's data sets (the report's own
// expression resolver is not part of the engine); everything else goes to
// the report's Calc.
class TestEngine : public TvdxEngine {
public:
    using TvdxEngine::TvdxEngine;
    // Filled by dataSet() under the user name; the pointers belong to the fixture's datasets.
    std::map<QString, TvdxDataSet *> sets;

protected:
    Variant Evaluate(const QString &expr) override
    {
        // For T."g" the first capture is T and the second is g.
        static const QRegularExpression field(QStringLiteral("^\\s*(\\w+)\\.\"(\\w+)\"\\s*$"));
        const auto m = field.match(expr);
        // An unknown data set name falls through to the base class instead of failing here.
        if (m.hasMatch())
            if (auto it = sets.find(m.captured(1)); it != sets.end())
                return it->second->GetValue(m.captured(2));
        if (expr.trimmed() == QLatin1String("False"))
            return Variant(false);
        if (expr.trimmed() == QLatin1String("True"))
            return Variant(true);
        return TvdxEngine::Evaluate(expr);
    }
    // Script events are recorded instead of run.
    void DoEvent(const QString &proc, QObject *, Variant *) override { events << proc; }

public:
    // Handler names in the order they were fired.
    QStringList events;
};

// Builds one report page over a small SQLite file, with an engine that writes into a recording
// store. Tests add bands with band(), call run() and compare the band names of each page. Pixel
// values in the tests come from millimetres times 3.77953.
class EngineRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown still runs after a skip, so it has to cope with pointers that were never set.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        vdxRegisterReportClasses();
        dbFile = dir.file(QStringLiteral("data.db"));
        // The ten rows of t are sorted by g, in groups of 3, 1, 2, 3 and 1; m has three rows, and
        // e stays empty for the no-data case.
        ASSERT_TRUE(runSqlite(dbFile, "CREATE TABLE t (n INTEGER, g TEXT, h TEXT);\n"
                                      "INSERT INTO t VALUES (1,'a','x'),(2,'a','x'),(3,'a','y'),(4,'b','y'),"
                                      "(5,'c','z'),(6,'c','z'),(7,'d','z'),(8,'d','z'),(9,'d','w'),(10,'e','w');\n"
                                      "CREATE TABLE m (id INTEGER);\nINSERT INTO m VALUES (1),(2),(3);\n"
                                      "CREATE TABLE e (id INTEGER);\n"));
        report = std::make_unique<TvdxReport>();
        engine = std::make_unique<TestEngine>(report.get());
        pages = std::make_unique<RecordingPages>(report.get());
        engine->SetPreviewPages(pages.get());
        // The report owns the page, and the page owns the bands made on it.
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        // Margins of 10 mm on a 297 mm tall page leave 277 mm, or 1046.93 pixels, which is the
        // height the page-break cases count with.
        page->SetLeftMargin(10);
        page->SetRightMargin(10);
        page->SetTopMargin(10);
        page->SetBottomMargin(10);
    }
    void TearDown() override
    {
        // The hook is static and would otherwise reach into the next test.
        TvdxDialogPage::ShowModalHook = nullptr;
        // Users go before what they use: the engine and the store hold the report, the report's
        // bands refer to the data sets, and those point to the queries.
        engine.reset();
        pages.reset();
        report.reset();
        datasets.clear();
        queries.clear();
    }
    // Opens a query on the fixture's file and makes it known to Evaluate() under the name. A
    // second call with the same name replaces the entry for expressions, while the earlier data
    // set lives on until TearDown.
    TvdxDataSet *dataSet(const QString &name, const QString &sql)
    {
        auto q = std::make_unique<TvdxSqlDataSet>();
        q->SetDatabaseFile(dbFile);
        q->SetSQL(sql);
        auto ds = std::make_unique<TvdxDBDataset>(nullptr);
        ds->SetUserName(name);
        ds->SetDataSet(q.get());
        TvdxDataSet *raw = ds.get();
        engine->sets[name] = raw;
        queries.push_back(std::move(q));
        datasets.push_back(std::move(ds));
        return raw;
    }
    // The vertical position decides a band's place in the report, not the order of creation.
    template <class B>
    B *band(const QString &name, double top, double height = 20)
    {
        auto *b = new B(page);
        b->SetName(name);
        b->SetTop(top);
        b->SetHeight(height);
        return b;
    }
    bool run(bool dialogs = false) { return engine->Run(dialogs); }
    // Joins the pages, so it suits tests where page breaks do not matter.
    QStringList allNames() const
    {
        QStringList out;
        for (int i = 0; i < pages->Pages.size(); ++i)
            out << pages->Names(i);
        return out;
    }

    vdtest::TempDir dir;
    QString dbFile;
    std::unique_ptr<TvdxReport> report;
    std::unique_ptr<TestEngine> engine;
    std::unique_ptr<RecordingPages> pages;
    TvdxReportPage *page = nullptr;
    std::vector<std::unique_ptr<TvdxSqlDataSet>> queries;
    std::vector<std::unique_ptr<TvdxDBDataset>> datasets;
};

} // namespace

TEST_F(EngineRunTest, OneMasterOverThreeRecordsGivesTheBandsInOrder)
{
    band<TvdxReportTitle>(QStringLiteral("Title"), 0);
    band<TvdxPageHeader>(QStringLiteral("PH"), 30);
    band<TvdxMasterData>(QStringLiteral("Row"), 60)->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    band<TvdxReportSummary>(QStringLiteral("Sum"), 90);
    band<TvdxPageFooter>(QStringLiteral("PF"), 120);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    ASSERT_EQ(pages->Pages.size(), 1);
    EXPECT_EQ(pages->Names(0), (QStringList{"Title", "PH", "Row", "Row", "Row", "Sum", "PF"}));
    // A single pass leaves the total at 0; only the double pass fills it.
    EXPECT_EQ(engine->TotalPages, 0);
    // Rows follow each other; the page footer sits at the bottom of the printable area.
    EXPECT_NEAR(double(pages->Pages[0][3].top - pages->Pages[0][2].top), 20.0, 1e-9);
    // 277 mm is 1046.93 pixels, less the footer's own 20 gives 1026.93.
    EXPECT_NEAR(double(pages->Pages[0][6].top), (297 - 20) * 3.77953 - 20, 1e-6);
    EXPECT_FALSE(engine->Running);
    EXPECT_TRUE(pages->Calls.contains(QStringLiteral("Finish")));
}

// The page's bands of each kind are looked for again once the page's objects
// change: a footer removed between runs is neither printed nor counted, a
// header added is printed.
TEST_F(EngineRunTest, PageBandsAddedOrRemovedBetweenRunsAreSeen)
{
    band<TvdxMasterData>(QStringLiteral("Row"), 60)->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    auto *footer = band<TvdxPageFooter>(QStringLiteral("PF"), 120);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    ASSERT_EQ(pages->Pages.size(), 1);
    EXPECT_EQ(pages->Names(0), (QStringList{"Row", "Row", "Row", "PF"}));
    delete footer;
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    ASSERT_EQ(pages->Pages.size(), 1);
    EXPECT_EQ(pages->Names(0), (QStringList{"Row", "Row", "Row"}));
    // Created last, yet it prints first on the page.
    band<TvdxPageHeader>(QStringLiteral("PH"), 30);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    ASSERT_EQ(pages->Pages.size(), 1);
    EXPECT_EQ(pages->Names(0), (QStringList{"PH", "Row", "Row", "Row"}));
}

TEST_F(EngineRunTest, DoublePassKnowsTheFirstPassPageCount)
{
    report->EngineOptions()->SetDoublePass(true);
    // Two rows of 400 fill 800 of 1046.93 pixels, so the third opens page 2.
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 60, 400);
    row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    ASSERT_TRUE(run());
    EXPECT_EQ(pages->Pages.size(), 2);
    EXPECT_EQ(engine->TotalPages, 2);
    // The pages of the first pass are dropped once, so the store ends with two pages and not four.
    EXPECT_EQ(pages->Calls.count(QStringLiteral("ClearFirstPassPages")), 1);
    EXPECT_TRUE(engine->FinalPass);
}

TEST_F(EngineRunTest, ArrangementMessagesStopTheRun)
{
    // Each step: a page set up wrongly, and the one line it must give.
    auto check = [&](const char *what, const QString &message) {
        // Errors and pages of the step before would otherwise satisfy or spoil this one.
        report->ClearErrors();
        pages->Pages.clear();
        EXPECT_FALSE(run()) << what;
        EXPECT_TRUE(report->Errors().contains(message)) << what << ": " << report->Errors().join('|').toStdString();
        EXPECT_TRUE(pages->Pages.isEmpty()) << what;
        // Takes the bands away for the next step, but the data set given to the page stays, which
        // the later steps rely on.
        page->Clear();
    };
    TvdxDataSet *m = dataSet(QStringLiteral("M"), QStringLiteral("select id from m"));

    band<TvdxHeader>(QStringLiteral("Header1"), 10);
    check("lone header", QStringLiteral("Unconnected header/footer Header1"));

    band<TvdxGroupFooter>(QStringLiteral("GroupFooter1"), 10);
    check("lone group footer", QStringLiteral("No group header for GroupFooter1"));

    band<TvdxGroupHeader>(QStringLiteral("GroupHeader1"), 10);
    check("group without data", QStringLiteral("No data band for the group GroupHeader1"));

    band<TvdxDetailData>(QStringLiteral("DetailData1"), 10)->SetDataSet(m);
    check("detail without master", QStringLiteral("Incorrect band position: DetailData1"));

    band<TvdxMasterData>(QStringLiteral("MasterData1"), 10)->SetDataSet(m);
    // A thousandth of a pixel apart still counts as the same position.
    band<TvdxMasterData>(QStringLiteral("MasterData2"), 10.001)->SetDataSet(m);
    check("same position", QStringLiteral("Incorrect band position: MasterData2"));

    page->SetDataSet(m);
    band<TvdxMasterData>(QStringLiteral("MasterData1"), 10)->SetDataSet(m);
    check("page and band", QStringLiteral("Cannot use the same dataset for Page.DataSet and Band.DataSet"));

    // No band is needed here: the page still has m from the step before.
    report->SetDataSet(m);
    check("report and page", QStringLiteral("Cannot use the same dataset for Report.DataSet and Page.DataSet"));

    // With the page's data set gone, the clash left is the one between report and band.
    page->SetDataSet(nullptr);
    band<TvdxMasterData>(QStringLiteral("MasterData1"), 10)->SetDataSet(m);
    check("report and band", QStringLiteral("Cannot use the same dataset for Report.DataSet and Band.DataSet"));
}

TEST_F(EngineRunTest, BandsSortByNumericTop)
{
    // A header at 200 and a footer at 1100 around a master at 1000.
    band<TvdxHeader>(QStringLiteral("H"), 200);
    // Sorted as text, the tops would run 1000, 1100, 200 and put the header last.
    band<TvdxFooter>(QStringLiteral("F"), 1100);
    band<TvdxMasterData>(QStringLiteral("Row"), 1000)->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    EXPECT_EQ(allNames(), (QStringList{"H", "Row", "Row", "Row", "F"}));
}

TEST_F(EngineRunTest, CancelledDialogEndsTheRunAndStillStops)
{
    // Stands in for the modal window and answers at once with Cancel.
    TvdxDialogPage::ShowModalHook = [](TvdxDialogPage *) { return int(TvdxDialogPage::mrCancel); };
    report->SetOnStartReport(QStringLiteral("OnStart"));
    report->SetOnStopReport(QStringLiteral("OnStop"));
    auto *dlg = new TvdxDialogPage(report.get());
    new TvdxDialogComponent(dlg);
    band<TvdxReportTitle>(QStringLiteral("Title"), 0);
    EXPECT_FALSE(run(true));
    EXPECT_TRUE(pages->Pages.isEmpty());
    // The stop event fires although no page was made, so a start is paired with a stop even on
    // cancel.
    EXPECT_EQ(engine->events, (QStringList{"OnStart", "OnStop"}));
    EXPECT_FALSE(engine->Running);

    // The same engine has to run normally after the cancelled run.
    TvdxDialogPage::ShowModalHook = [](TvdxDialogPage *) { return int(TvdxDialogPage::mrOk); };
    EXPECT_TRUE(run(true));
    EXPECT_EQ(allNames(), QStringList{"Title"});
}

TEST_F(EngineRunTest, RowCountFilterAndEmptyData)
{
    // The expected names also show that a band without a single row prints neither its header nor
    // its footer.
    struct Case {
        const char *what;
        int rowCount;
        const char *filter;
        const char *sql;
        QStringList expected;
    };
    const Case cases[] = {
        {"row count", 3, "", "select n from t", {"H", "Row", "Row", "Row", "F"}},
        {"filter false", 0, "False", "select n from t", {}},
        {"filter on a field", 0, "T.\"g\"", "select n, g = 'e' as g from t", {"H", "Row", "F"}},
        {"empty data", 0, "", "select * from e", {}},
    };
    for (const Case &c : cases) {
        page->Clear();
        band<TvdxHeader>(QStringLiteral("H"), 10);
        auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 40);
        row->SetDataSet(dataSet(QStringLiteral("T"), QString::fromLatin1(c.sql)));
        // Zero sets no limit; 3 stops after three of the ten records.
        row->SetRowCount(c.rowCount);
        // In the field case the query yields 1 for the row with g = 'e' and 0 for the other nine,
        // so one row passes.
        row->SetFilter(QString::fromLatin1(c.filter));
        band<TvdxFooter>(QStringLiteral("F"), 70);
        ASSERT_TRUE(run()) << c.what << report->ErrorMessage().toStdString();
        EXPECT_EQ(allNames(), c.expected) << c.what;
        if (QLatin1String(c.filter) == QLatin1String("False")) {
            // Rejected records do not move the line counter on from 1.
            EXPECT_EQ(row->LineN, 1);
        }
    }
}

TEST_F(EngineRunTest, NestedGroupsAndSingleRecordFooters)
{
    TvdxDataSet *t = dataSet(QStringLiteral("T"), QStringLiteral("select n, g, h from t where n <= 6"));
    auto *g1 = band<TvdxGroupHeader>(QStringLiteral("G"), 10);
    g1->SetCondition(QStringLiteral("T.\"g\""));
    auto *g2 = band<TvdxGroupHeader>(QStringLiteral("Hh"), 40);
    // From a/y to b/y the inner value stays y, yet the outer change starts a new inner group, so
    // Hh prints again.
    g2->SetCondition(QStringLiteral("T.\"h\""));
    band<TvdxMasterData>(QStringLiteral("R"), 70)->SetDataSet(t);
    auto *f2 = band<TvdxGroupFooter>(QStringLiteral("Hf"), 100);
    band<TvdxGroupFooter>(QStringLiteral("Gf"), 130);
    f2->SetHideIfSingleDataRecord(true);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    // Rows a/x, a/x, a/y, b/y, c/z, c/z: the inner groups a/y and b/y have
    // one record and hide their footer; an inner change leaves the outer level alone.
    EXPECT_EQ(allNames(), (QStringList{"G", "Hh", "R", "R", "Hf", "Hh", "R", "Gf", //
                                       "G", "Hh", "R", "Gf",                       //
                                       "G", "Hh", "R", "R", "Hf", "Gf"}));
    // Outer groups a, b and c.
    EXPECT_EQ(g1->LineN, 3);
    // Counts on across outer groups: a/x, a/y, b/y and c/z make 4.
    EXPECT_EQ(g2->LineThrough, 4);
}

TEST_F(EngineRunTest, ChildPaddingRowsFillOrAdd)
{
    // With three data rows and a target of 5, rmCount fills up with 2 child rows, while
    // rmAddToCount adds all 5 whatever the number of data rows.
    struct Case {
        TvdxChild::TvdxToNRowsMode mode;
        int childRows;
    };
    for (const Case c : {Case{TvdxChild::rmCount, 2}, Case{TvdxChild::rmAddToCount, 5}}) {
        page->Clear();
        auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 40);
        row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
        auto *child = band<TvdxChild>(QStringLiteral("Pad"), 70, 10);
        child->SetToNRows(5);
        child->SetToNRowsMode(c.mode);
        // Ties the child to the row band; the padding comes once after the last row, not after
        // each one.
        row->SetChild(child);
        band<TvdxFooter>(QStringLiteral("F"), 100);
        ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
        QStringList expected{"Row", "Row", "Row"};
        for (int i = 0; i < c.childRows; ++i)
            expected << QStringLiteral("Pad");
        expected << QStringLiteral("F");
        EXPECT_EQ(allNames(), expected) << int(c.mode);
        // The footer comes right below the padding rows.
        const auto &p = pages->Pages[0];
        // 10 is the height of a padding row.
        EXPECT_NEAR(double(p.last().top), double(p[p.size() - 2].top + 10), 1e-9);
    }
}

TEST_F(EngineRunTest, ThreeColumnsOverSevenRecords)
{
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 40);
    row->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select n from t where n <= 7")));
    row->SetColumns(3);
    row->SetColumnWidth(100);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    // Counts bands by their top; the map sorts its keys, so the iterator below walks down the
    // page.
    std::map<double, int> perRow;
    for (const RecordedBand &r : pages->Pages[0])
        ++perRow[double(r.top)];
    ASSERT_EQ(perRow.size(), 3u);
    auto it = perRow.begin();
    // Seven records fill across first: 3, 3 and a last line with 1.
    EXPECT_EQ((it++)->second, 3);
    EXPECT_EQ((it++)->second, 3);
    EXPECT_EQ(it->second, 1);
    // The second record sits one column width of 100 to the right.
    EXPECT_NEAR(double(pages->Pages[0][1].left), 100.0, 1e-9);
}

TEST_F(EngineRunTest, StartNewPageBreaksAfterTheFirstRow)
{
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 40);
    row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    // No break comes before the first row, so three records give three pages and no empty one in
    // front.
    row->SetStartNewPage(true);
    ASSERT_TRUE(run());
    ASSERT_EQ(pages->Pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages->Names(i), QStringList{"Row"});
}

TEST_F(EngineRunTest, DrillNamesFollowTheDataBandTree)
{
    band<TvdxMasterData>(QStringLiteral("MasterData1"), 10)->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    // The header stands between master and detail, so it groups the detail's rows and starts over
    // for each master row.
    auto *g = band<TvdxGroupHeader>(QStringLiteral("GroupHeader1"), 40);
    g->SetCondition(QStringLiteral("T.\"g\""));
    g->SetDrillDown(true);
    // There is no filter on the master, so each of the three masters gets the same four rows:
    // three with a and one with b.
    band<TvdxDetailData>(QStringLiteral("DetailData1"), 70)->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select g from t where n <= 4")));
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    QStringList drill;
    for (const auto &p : pages->Pages)
        for (const RecordedBand &r : p)
            if (!r.drillName.isEmpty())
                drill << r.drillName;
    // The name reads from the outside in, as band and row number pairs: third master row, second
    // group, which is b.
    EXPECT_TRUE(drill.contains(QStringLiteral("MasterData1.3.GroupHeader1.2"))) << drill.join(' ').toStdString();
    // Collapsed: the detail rows are hidden.
    EXPECT_EQ(pages->CountOf(QStringLiteral("TvdxDetailData")), 0);
    // Opens one group only: the first master's group a, with its three rows. The b group and the
    // other masters stay collapsed.
    report->DrillState() << QStringLiteral("MasterData1.1.GroupHeader1.1");
    ASSERT_TRUE(run());
    EXPECT_EQ(pages->CountOf(QStringLiteral("TvdxDetailData")), 3);
}

TEST_F(EngineRunTest, PageGeometryAndEndlessPages)
{
    band<TvdxReportTitle>(QStringLiteral("Title"), 0);
    ASSERT_TRUE(run());
    // 277 mm high and 190 mm wide, each times 3.77953.
    EXPECT_NEAR(double(engine->PageHeight()), 1046.93, 0.005);
    EXPECT_NEAR(double(engine->PageWidth), 718.11, 0.005);
    page->SetEndlessHeight(true);
    ASSERT_TRUE(run());
    // The free space is this fixed value even though the title has already taken some of the page.
    EXPECT_EQ(double(engine->FreeSpace()), 1000000.0);
}

TEST_F(EngineRunTest, PageHeaderOffOnFirstPageShowsItsChild)
{
    auto *ph = band<TvdxPageHeader>(QStringLiteral("PH"), 0);
    ph->SetPrintOnFirstPage(false);
    // Lets the child print alone on the page where its header is switched off.
    ph->SetPrintChildIfInvisible(true);
    auto *child = band<TvdxChild>(QStringLiteral("PHChild"), 30);
    ph->SetChild(child);
    // At 600 pixels only one row fits a page, which gives a second page where the header does
    // show.
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 60, 600);
    row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m where id <= 2")));
    ASSERT_TRUE(run());
    ASSERT_EQ(pages->Pages.size(), 2);
    EXPECT_EQ(pages->Names(0), (QStringList{"PHChild", "Row"}));
    EXPECT_EQ(pages->Names(1), (QStringList{"PH", "PHChild", "Row"}));
}

TEST_F(EngineRunTest, SecondColumnStartsAtTheColumnTop)
{
    page->SetColumns(2);
    band<TvdxPageHeader>(QStringLiteral("PH"), 0);
    band<TvdxColumnHeader>(QStringLiteral("CH"), 30);
    // Below the two 20 pixel headers two rows end at 840; the third would need 1240 and moves to
    // the next column, not to a new page.
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 60, 400);
    row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    ASSERT_TRUE(run());
    ASSERT_EQ(pages->Pages.size(), 1);
    const QList<RecordedBand> &p = pages->Pages[0];
    // The column header repeats in the second column; the page header does not.
    EXPECT_EQ(pages->Names(0), (QStringList{"PH", "CH", "Row", "Row", "CH", "Row"}));
    // Second column: column header at the column top (below the page header), shifted right.
    EXPECT_NEAR(double(p[4].top), 20.0, 1e-9);
    // The 190 mm of printable width split in two give 95 mm, about 359 pixels.
    EXPECT_NEAR(double(p[4].left), 95 * 3.77953, 1e-6);
}

TEST_F(EngineRunTest, PrintOnPreviousPageContinuesTheLastPage)
{
    band<TvdxReportTitle>(QStringLiteral("T1"), 0);
    auto *second = new TvdxReportPage(report.get());
    second->SetName(QStringLiteral("Page2"));
    // Without this the second page would start on paper of its own.
    second->SetPrintOnPreviousPage(true);
    auto *t2 = new TvdxReportTitle(second);
    t2->SetName(QStringLiteral("T2"));
    t2->SetHeight(20);
    ASSERT_TRUE(run());
    ASSERT_EQ(pages->Pages.size(), 1);
    EXPECT_EQ(pages->Names(0), (QStringList{"T1", "T2"}));
    // T2 begins where T1 with its height of 20 ends.
    EXPECT_NEAR(double(pages->Pages[0][1].top), 20.0, 1e-9);
}

TEST_F(EngineRunTest, KeepHeaderMovesWithTheFirstRow)
{
    band<TvdxReportTitle>(QStringLiteral("Title"), 0, 1000);
    // The title leaves 46.93 pixels: enough for this header of 20, but not for header and row
    // together at 50.
    band<TvdxHeader>(QStringLiteral("H"), 1010, 20);
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 1040, 30);
    row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    // So the header leaves with the row instead of standing alone at the foot of page 1.
    row->SetKeepHeader(true);
    ASSERT_TRUE(run());
    ASSERT_EQ(pages->Pages.size(), 2);
    EXPECT_EQ(pages->Names(0), QStringList{"Title"});
    EXPECT_EQ(pages->Names(1), (QStringList{"H", "Row", "Row", "Row"}));
    EXPECT_NEAR(double(pages->Pages[1][0].top), 0.0, 1e-9);
}

TEST_F(EngineRunTest, OversizedBandsAndZeroPagesEndCleanly)
{
    // A page header taller than the page and a row taller than the page:
    // every row still prints once, on a bounded number of pages. A page
    // without height has no room for anything: the run stops naming it.
    struct Case {
        const char *what;
        double paperHeight;
        double headerHeight;
        double rowHeight;
        bool noRoom;
    };
    const Case cases[] = {
        {"row taller than the page", 297, 0, 5000, false},
        {"page header taller than the page", 297, 5000, 20, false},
        {"zero page", 0, 20, 20, true},
    };
    for (const Case &c : cases) {
        page->Clear();
        page->SetPaperHeight(c.paperHeight);
        // Margins are dropped together with the paper height, so the zero page is exactly zero and
        // not negative.
        page->SetTopMargin(c.paperHeight ? 10 : 0);
        page->SetBottomMargin(c.paperHeight ? 10 : 0);
        if (c.headerHeight > 0)
            band<TvdxPageHeader>(QStringLiteral("PH"), 0, c.headerHeight);
        // The position 6000 keeps the row below even the header that is 5000 tall.
        band<TvdxMasterData>(QStringLiteral("Row"), 6000, c.rowHeight)
            ->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
        if (c.noRoom) {
            QString message;
            // This error leaves run() as an exception; it does not come back as false.
            try {
                run();
            } catch (const Exception &e) {
                message = e.message();
            }
            EXPECT_TRUE(message.startsWith(QStringLiteral("Page \"Page1\" has no room"))) << message.toStdString();
            continue;
        }
        ASSERT_TRUE(run()) << c.what;
        EXPECT_EQ(pages->CountOf(QStringLiteral("TvdxMasterData")), 3) << c.what;
        // Three rows of 5000 take a page each. The bound catches a run that keeps opening pages in
        // search of room.
        EXPECT_LE(pages->Pages.size(), 4) << c.what;
    }
}

TEST_F(EngineRunTest, RowCountWithoutDataSetUsesTheVirtualDataSet)
{
    // The count of 4 alone drives the band; no data set is assigned.
    band<TvdxMasterData>(QStringLiteral("Row"), 10)->SetRowCount(4);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    EXPECT_EQ(pages->CountOf(QStringLiteral("TvdxMasterData")), 4);
}

TEST_F(EngineRunTest, ShortOrBadColumnPositionsFallBackToTheColumnWidth)
{
    page->SetColumns(3);
    // The second entry is not a number and the third is missing, so both ways of falling back are
    // covered.
    page->SetColumnPositions({QStringLiteral("0"), QStringLiteral("abc")});
    // Two rows of 400 fit a column, so six records fill all three columns of the first page.
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 60, 400);
    row->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select n from t where n <= 6")));
    ASSERT_TRUE(run());
    QList<double> lefts;
    for (const RecordedBand &r : pages->Pages[0])
        if (!lefts.contains(double(r.left)))
            lefts << double(r.left);
    ASSERT_EQ(lefts.size(), 3);
    // The width is kept in millimetres and turned into pixels here.
    const double w = double(page->ColumnWidth() * 3.77953L);
    EXPECT_NEAR(lefts[1], w, 1e-6);
    EXPECT_NEAR(lefts[2], 2 * w, 1e-6);
}

TEST_F(EngineRunTest, TerminatedStopsAtTheNextRowAndFinishesThePage)
{
    band<TvdxMasterData>(QStringLiteral("Row"), 10)
        ->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select n from t")));
    band<TvdxPageFooter>(QStringLiteral("PF"), 40);
    int rows = 0;
    // Sets the flag from inside the run, right after the second of ten rows was printed.
    report->OnAfterPrint = [&](TvdxReportComponent *c) {
        if (c->Name() == QLatin1String("Row") && ++rows == 2)
            report->SetTerminated(true);
    };
    // Stopping this way still counts as a successful run, unlike a cancelled dialog.
    ASSERT_TRUE(run());
    EXPECT_EQ(pages->CountOf(QStringLiteral("TvdxMasterData")), 2);
    // The open page is closed in the usual way, with its footer.
    EXPECT_EQ(pages->Names(0).last(), QStringLiteral("PF"));
    report->SetTerminated(false);
}

// The objects of a band restored after each row: a handler of the report
// sees each object named as the current one, and once the band is done the
// band is the current one again.
TEST_F(EngineRunTest, AfterPrintHandlerSeesEachObjectAsTheCurrentOne)
{
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 10, 60);
    row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    for (const char *name : {"A", "B", "C"}) {
        auto *memo = new TvdxMemoView(row);
        memo->SetName(QLatin1String(name));
        memo->SetText(QLatin1String(name));
    }
    QStringList seen;
    // Pairs the component being reported with the report's current object; the two sides differ if
    // the engine forgets to switch.
    report->OnAfterPrint = [&](TvdxReportComponent *c) { seen << c->Name() + QLatin1Char('=') + report->CurObject(); };
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    const QStringList row3{"A=A", "B=B", "C=C", "Row=Row"};
    // The band comes after its objects, and the pattern repeats for each of the three records.
    EXPECT_EQ(seen, row3 + row3 + row3);
    EXPECT_EQ(report->CurObject(), QStringLiteral("Row"));
}

TEST_F(EngineRunTest, KeepFooterMovesTheLastRowWithItsFooter)
{
    for (const bool keep : {true, false}) {
        page->Clear();
        band<TvdxReportTitle>(QStringLiteral("Title"), 0, 100);
        // Title and three rows end at 1000; the footer's 60 would end at 1060, past the 1046.93 of
        // the page.
        auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 200, 300);
        row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
        row->SetKeepFooter(keep);
        band<TvdxFooter>(QStringLiteral("F"), 600, 60);
        ASSERT_TRUE(run());
        ASSERT_EQ(pages->Pages.size(), 2) << keep;
        if (keep) {
            EXPECT_EQ(pages->Names(0), (QStringList{"Title", "Row", "Row"}));
            EXPECT_EQ(pages->Names(1), (QStringList{"Row", "F"}));
            // The moved row starts at 0 and is 300 tall, so the footer begins at 300.
            EXPECT_NEAR(double(pages->Pages[1][1].top), 300.0, 1e-9);
        } else {
            EXPECT_EQ(pages->Names(0), (QStringList{"Title", "Row", "Row", "Row"}));
            EXPECT_EQ(pages->Names(1), QStringList{"F"});
        }
    }
}

TEST_F(EngineRunTest, HeaderWithReprintOnNewPageStartsEveryPage)
{
    band<TvdxHeader>(QStringLiteral("H"), 10)->SetReprintOnNewPage(true);
    // Header and two rows end at 820, so the third row opens page 2, where the header prints again
    // above it.
    band<TvdxMasterData>(QStringLiteral("Row"), 40, 400)
        ->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    band<TvdxFooter>(QStringLiteral("F"), 500);
    ASSERT_TRUE(run());
    ASSERT_EQ(pages->Pages.size(), 2);
    EXPECT_EQ(pages->Names(0), (QStringList{"H", "Row", "Row"}));
    EXPECT_EQ(pages->Names(1), (QStringList{"H", "Row", "F"}));
}

TEST_F(EngineRunTest, SummaryAtBottomAndFooterOnSinglePage)
{
    // The only page is both first and last: the footer is off for the last page, so the
    // single-page setting alone decides whether it prints.
    struct Case {
        bool printOnSinglePage;
        QStringList expected;
    };
    for (const Case &c : {Case{true, {"Sum", "PF"}}, Case{false, {"Sum"}}}) {
        page->Clear();
        auto *sum = band<TvdxReportSummary>(QStringLiteral("Sum"), 10, 30);
        sum->SetPrintAtBottom(true);
        auto *pf = band<TvdxPageFooter>(QStringLiteral("PF"), 50, 20);
        pf->SetPrintOnLastPage(false);
        pf->SetPrintOnSinglePage(c.printOnSinglePage);
        ASSERT_TRUE(run());
        EXPECT_EQ(allNames(), c.expected);
        // The summary ends 20 above the page's end in both cases, so the footer's room stays
        // reserved even when the footer is not printed.
        EXPECT_NEAR(double(pages->Pages[0][0].top), double(engine->PageHeight()) - 20 - 30, 1e-6);
    }
}

TEST_F(EngineRunTest, SubreportRunsItsPageAtItsPlace)
{
    auto *outer = band<TvdxMasterData>(QStringLiteral("Outer"), 10, 30);
    outer->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    // This page belongs to the report too, but it prints only through the sub-report object and
    // not once more as a page of its own.
    auto *inner = new TvdxReportPage(report.get());
    inner->SetName(QStringLiteral("Inner"));
    auto *innerRow = new TvdxMasterData(inner);
    innerRow->SetName(QStringLiteral("InnerRow"));
    innerRow->SetHeight(10);
    innerRow->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select n from t where n <= 2")));
    auto *sub = new TvdxSubreport(outer);
    sub->SetName(QStringLiteral("Sub"));
    // The object starts 25 below the top of a band that is 30 tall, so the inner rows overlap the
    // end of the outer band.
    sub->SetBounds(50, 25, 100, 5);
    sub->SetSubPage(inner);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    ASSERT_EQ(pages->Pages.size(), 1);
    EXPECT_EQ(pages->Names(0), (QStringList{"Outer", "InnerRow", "InnerRow", "Outer", "InnerRow", "InnerRow", "Outer",
                                            "InnerRow", "InnerRow"}));
    const auto &p = pages->Pages[0];
    // The sub-report page starts at the object's place inside the band.
    EXPECT_NEAR(double(p[1].top), 25.0, 1e-9);
    EXPECT_NEAR(double(p[1].left), 50.0, 1e-9);
    // The next outer row waits for the inner rows: 25 plus two rows of 10 is 45, beyond the outer
    // band's own 30.
    EXPECT_NEAR(double(p[3].top), 45.0, 1e-9);
}

TEST_F(EngineRunTest, RepeatedValueSuppressedOnAPagePrintsAgainAtTheTopOfTheNext)
{
    // Two rows of 400 fit a page, so five records spread as 2, 2 and 1.
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 10, 400);
    row->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select n from t where n <= 5")));
    auto *memo = new TvdxMemoView(row);
    memo->SetName(QStringLiteral("Same"));
    memo->SetText(QStringLiteral("same"));
    memo->SetSuppressRepeated(true);
    ASSERT_TRUE(run()) << report->ErrorMessage().toStdString();
    QList<QStringList> perPage;
    for (const auto &p : pages->Pages) {
        QStringList texts;
        // A suppressed memo still adds an entry, as an empty string.
        for (const RecordedBand &r : p)
            texts << r.texts;
        perPage << texts;
    }
    // The second row of a page is blank, but the first one on the next page shows the text again
    // although the value never changed.
    EXPECT_EQ(perPage, (QList<QStringList>{{"same", ""}, {"same", ""}, {"same"}}));
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("same")) << "the template keeps its text";
}

// A page header that raises while a page starts: the run ends with the
// error, and the next run starts clean (no band taken for a reprint, no
// StartNewPage ignored).
TEST_F(EngineRunTest, RaisingPageStartLeavesNoReprintStateBehind)
{
    // Throws just before the page header prints, which is in the middle of starting a page.
    class Raising : public TestEngine {
    public:
        using TestEngine::TestEngine;
        bool raise = true;

    protected:
        void DoBeforePrint(TvdxReportComponent *c) override
        {
            if (raise && c->Name() == QLatin1String("PH"))
                throw Exception(QStringLiteral("header failed"));
            TestEngine::DoBeforePrint(c);
        }
    };
    // A second engine on the same report and store; the fixture's own engine does not run in this
    // test.
    auto raising = std::make_unique<Raising>(report.get());
    raising->SetPreviewPages(pages.get());
    band<TvdxPageHeader>(QStringLiteral("PH"), 0);
    auto *row = band<TvdxMasterData>(QStringLiteral("Row"), 40);
    row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
    // Makes leftover state visible: if the break were ignored, the rows would share a page.
    row->SetStartNewPage(true);
    // The exception passes through Run to the caller, but the engine still clears Running and
    // finishes the store, as the next two checks show.
    EXPECT_THROW(raising->Run(false), Exception);
    EXPECT_FALSE(raising->Running);
    EXPECT_TRUE(pages->Calls.contains(QStringLiteral("Finish")));
    raising->raise = false;
    ASSERT_TRUE(raising->Run(false));
    // One page per record, each with its header, just as on an engine that never failed.
    ASSERT_EQ(pages->Pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages->Names(i), (QStringList{"PH", "Row"})) << i;
}

// Page flow cases: each sets bands up on the A4 page (1046.93 pixels tall)
// and names the bands of every page in output order.
TEST_F(EngineRunTest, PageFlowCases)
{
    // The setup is a function, so the bands are created only once the page has been cleared for
    // that case.
    struct Case {
        const char *what;
        std::function<void()> setUp;
        QList<QStringList> pages;
    };
    // A master band over the three records of m.
    const auto rows = [&](const QString &name, double top, double height) {
        auto *row = band<TvdxMasterData>(name, top, height);
        row->SetDataSet(dataSet(QStringLiteral("M"), QStringLiteral("select id from m")));
        return row;
    };
    const Case cases[] = {
        {"child rows till the page ends, the footer below them",
         [&] {
             auto *row = rows(QStringLiteral("Row"), 40, 20);
             auto *pad = band<TvdxChild>(QStringLiteral("Pad"), 70, 100);
             // The row lines take 60 and the footer needs 20, which leaves 966.93: nine padding
             // rows of 100 fit, and a tenth would push the footer off the page.
             pad->SetToNRowsMode(TvdxChild::rmTillPageEnds);
             row->SetChild(pad);
             band<TvdxFooter>(QStringLiteral("F"), 200);
         },
         {{"Row", "Row", "Row", "Pad", "Pad", "Pad", "Pad", "Pad", "Pad", "Pad", "Pad", "Pad", "F"}}},
        {"page header above the title",
         [&] {
             // The title prints once, while the page header comes back on page 2, where the third
             // row goes.
             page->SetTitleBeforeHeader(false);
             band<TvdxReportTitle>(QStringLiteral("Title"), 0, 20);
             band<TvdxPageHeader>(QStringLiteral("PH"), 30, 20);
             rows(QStringLiteral("Row"), 60, 400);
         },
         {{"PH", "Title", "Row", "Row"}, {"PH", "Row"}}},
        {"summary that does not fit: the page it leaves keeps its footer",
         [&] {
             band<TvdxReportTitle>(QStringLiteral("Title"), 0, 1000);
             band<TvdxReportSummary>(QStringLiteral("Sum"), 1010, 100);
             // Page 1 is no longer the last one when the summary moves on, so its footer prints;
             // page 2 is the last and gets none.
             band<TvdxPageFooter>(QStringLiteral("PF"), 1120, 20)->SetPrintOnLastPage(false);
         },
         {{"Title", "PF"}, {"Sum"}}},
        {"footer after each row",
         [&] {
             // The one footer band is repeated for each of the three rows.
             rows(QStringLiteral("Row"), 40, 20)->SetFooterAfterEach(true);
             band<TvdxFooter>(QStringLiteral("F"), 70);
         },
         {{"Row", "F", "Row", "F", "Row", "F"}}},
        {"group kept together: its header moves with its row",
         [&] {
             band<TvdxReportTitle>(QStringLiteral("Title"), 0, 900);
             auto *g = band<TvdxGroupHeader>(QStringLiteral("G"), 910, 20);
             g->SetCondition(QStringLiteral("T.\"g\""));
             // Title, header and three rows of group a end at 1010. The header of b would still
             // fit, ending at 1030, but its row would end at 1060, so both move.
             g->SetKeepTogether(true);
             band<TvdxMasterData>(QStringLiteral("Row"), 940, 30)
                 ->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select g from t where n <= 4")));
         },
         {{"Title", "G", "Row", "Row", "Row"}, {"G", "Row"}}},
        {"group not kept: the header stays behind",
         [&] {
             band<TvdxReportTitle>(QStringLiteral("Title"), 0, 900);
             // The same layout without keeping: the header of b stays at the foot of page 1 and
             // only its row moves.
             band<TvdxGroupHeader>(QStringLiteral("G"), 910, 20)->SetCondition(QStringLiteral("T.\"g\""));
             band<TvdxMasterData>(QStringLiteral("Row"), 940, 30)
                 ->SetDataSet(dataSet(QStringLiteral("T"), QStringLiteral("select g from t where n <= 4")));
         },
         {{"Title", "G", "Row", "Row", "Row", "G"}, {"Row"}}},
    };
    for (const Case &c : cases) {
        page->Clear();
        // The cases share one page and one of them turns this off, so it is set again before each
        // setup.
        page->SetTitleBeforeHeader(true);
        c.setUp();
        ASSERT_TRUE(run()) << c.what << report->ErrorMessage().toStdString();
        QList<QStringList> got;
        for (int i = 0; i < pages->Pages.size(); ++i)
            got << pages->Names(i);
        // Compares page by page, so a band on the wrong page fails even if the overall order is
        // right.
        EXPECT_EQ(got, c.pages) << c.what;
    }
}
