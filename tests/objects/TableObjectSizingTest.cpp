// Automatic sizing of columns and rows, and the print-time data pass: the
// engine's current table row and column while a cell evaluates, span
// changes of scripts undone, and the manual-build event.
#include "objects/table/vdxTableBuilder.h"
#include "objects/table/vdxTableObject.h"
#include "tests/objects/TableFixtures.h"

#include <gtest/gtest.h>

using tabletest::Grid;

namespace {

// The tests compare with what CalcWidth() measures for this text, so they do not depend on the
// exact width it gets from the font in use.
QString longText() { return QStringLiteral("a rather long text that needs far more than two centimetres"); }

} // namespace

TEST(TableObjectSizing, AutoColumnsStayWithinTheirMaximum)
{
    Grid g(2, 2);
    // Just the first column is automatic; the second keeps its width and gives a fixed part to add
    // to the total later.
    g.table->Columns(0)->SetAutoSize(true);
    g.table->Cells(0, 0)->SetText(longText());
    g.table->Cells(0, 1)->SetText(QStringLiteral("x"));
    g.table->CalcHeight();
    // No maximum has been set yet, so the default one holds the column at its starting width
    // although the text needs more.
    EXPECT_NEAR(double(g.table->Columns(0)->Width()), 75.5906, 1e-6);
    // Without a maximum the widest text wins.
    g.table->Columns(0)->SetMaxWidth(0);
    // The new limit takes effect when the table is measured again, not when it is set.
    g.table->CalcHeight();
    const double wide = g.table->Cells(0, 0)->CalcWidth();
    // At about twice the starting width, this shows that the text really outgrew the old limit and
    // that the comparison after it is not met by chance.
    EXPECT_GT(wide, 150);
    EXPECT_NEAR(double(g.table->Columns(0)->Width()), wide, 1e-6);
    EXPECT_NEAR(double(g.table->Width()), wide + 75.5906, 1e-6);
}

TEST(TableObjectSizing, TurnedTextWidensEvenFixedColumns)
{
    Grid g(2, 1);
    // For a text turned by 90 degrees the row's height is the length a line can run along, and the
    // five lines stack up across the width.
    g.table->Rows(0)->SetHeight(200);
    TvdxTableCell *turned = g.table->Cells(1, 0);
    turned->SetRotation(90);
    turned->SetText(QStringLiteral("first line\nsecond line\nthird line\nfourth line\nfifth line"));
    ASSERT_FALSE(g.table->Columns(1)->AutoSize());
    // The column is not automatic, but its maximum would still hold it back, so the limit is taken
    // away.
    g.table->Columns(1)->SetMaxWidth(0);
    g.table->CalcHeight();
    // The cell is put at the row's height before measuring, because the width a turned text needs
    // is asked for that height.
    turned->SetHeight(200);
    const double need = turned->CalcWidth();
    ASSERT_GT(need, 75.5906);
    // The column may be wider than the text needs but not narrower, so this is a lower bound and
    // not an equality.
    EXPECT_GE(double(g.table->Columns(1)->Width()), need - 1e-6);
    EXPECT_NEAR(double(turned->Height()), 200, 1e-6);
}

TEST(TableObjectSizing, ACellOverThreeAutoRowsGrowsOnlyTheThird)
{
    Grid g(2, 3);
    for (int y = 0; y < 3; ++y) {
        g.table->Rows(y)->SetAutoSize(true);
        // The short text beside the tall cell gives each row a height of its own, one line,
        // without the spanning cell.
        g.table->Cells(1, y)->SetText(QStringLiteral("x"));
    }
    TvdxTableCell *tall = g.table->Cells(0, 0);
    tall->SetRowSpan(3);
    tall->SetText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    g.table->CalcHeight();
    // Measured from the font in use, so the expected heights hold with any font.
    const double one = g.table->Cells(1, 0)->CalcHeight();
    EXPECT_NEAR(double(g.table->Rows(0)->Height()), one, 1e-6);
    EXPECT_NEAR(double(g.table->Rows(1)->Height()), one, 1e-6);
    const double need = tall->CalcHeight();
    // The tall text has to need clearly more than three single lines, or no row would have to grow
    // and the test would show nothing.
    ASSERT_GT(need, 3 * one + 10);
    // The first two rows keep one line each and the last takes all that is missing. With lines of
    // 20 and a need of 150 it would be 150 - 40 = 110 high.
    EXPECT_NEAR(double(g.table->Rows(2)->Height()), need - 2 * one, 1e-6);
    EXPECT_NEAR(double(g.table->Height()), need, 1e-6);
}

namespace {

// A 3 x 2 table on a title band of a report that prepares.
struct Printed {
    tabletest::SqliteReport db;
    TvdxTableObject *table = nullptr;
    // False means the database could not be made, and the tests then skip themselves. The
    // availability check comes first, so nothing is created when it fails.
    bool make()
    {
        if (!tabletest::haveSqlite() || !db.create("CREATE TABLE t (n INTEGER);\nINSERT INTO t VALUES (7);\n",
                                                   {QStringLiteral("t")}))
            return false;
        auto *band = new TvdxReportTitle(db.page);
        band->SetName(QStringLiteral("Title"));
        band->SetBounds(0, 0, 600, 100);
        table = new TvdxTableObject(band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(3);
        table->SetRowCount(2);
        // The text is row, then column, the reverse of the order Cells() takes: Cells(2, 0) holds
        // "0:2".
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y)
                table->Cells(x, y)->SetText(QStringLiteral("%1:%2").arg(y).arg(x));
        return true;
    }
};

} // namespace

TEST(TableObjectSizing, TheEngineKnowsTheCellBeingFilled)
{
    Printed p;
    if (!p.make())
        GTEST_SKIP() << "sqlite3 is not installed";
    TvdxReport *r = p.db.report.get();
    QList<QPair<int, int>> seen;
    r->AddFunction(QStringLiteral("function Probe: Integer"));
    // The handler notes the engine's position at the moment the expression is evaluated, since the
    // position is reset later. It refers to locals of this test, which outlive the preparation.
    r->OnUserFunction = [&](const QString &, Variant &) {
        seen.append({r->Engine()->CurTableRow, r->Engine()->CurTableColumn});
        return Variant(1);
    };
    p.table->Cells(2, 1)->SetText(QStringLiteral("[Probe]"));
    ASSERT_TRUE(r->PrepareReport(true)) << r->ErrorMessage().toStdString();
    ASSERT_FALSE(seen.isEmpty());
    // The engine counts from 1 while Cells() counts from 0, so the cell (2, 1) is seen as row 2,
    // column 3.
    EXPECT_EQ(seen.first(), qMakePair(2, 3));
    // Zero lies outside the engine's counting from 1, so afterwards it can stand for no cell being
    // filled.
    EXPECT_EQ(r->Engine()->CurTableRow, 0);
    EXPECT_EQ(r->Engine()->CurTableColumn, 0);
}

TEST(TableObjectSizing, SpanChangesOfScriptsAreUndoneAfterPrinting)
{
    Printed p;
    if (!p.make())
        GTEST_SKIP() << "sqlite3 is not installed";
    TvdxTableCell *cell = p.table->Cells(0, 0);
    // The script below reaches the cell by this name, so the two have to agree.
    cell->SetName(QStringLiteral("Wide"));
    cell->SetOnBeforePrint(QStringLiteral("WideBefore"));
    p.db.script(QStringLiteral("procedure WideBefore(Sender: Variant); begin Wide.ColSpan := 3 end;\nbegin end."));
    ASSERT_TRUE(p.db.report->PrepareReport(true)) << p.db.report->ErrorMessage().toStdString();
    // The template has its span of 1 back, so a second preparation would start from the designed
    // table.
    EXPECT_EQ(cell->ColSpan(), 1);
    // The page got the span the script set.
    TvdxReportPage *page = p.db.report->PreviewPages()->GetPage(0);
    ASSERT_NE(page, nullptr);
    TvdxTableObject *printed = nullptr;
    // The printed table is looked up by its class among all objects of the prepared page. It is a
    // different object from the template.
    for (TvdxComponent *c : page->AllObjects())
        if (auto *t = qobject_cast<TvdxTableObject *>(c))
            printed = t;
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->Cells(0, 0)->ColSpan(), 3);
}

// A manual-build event that makes no builder leaves the table to print as
// designed: its cells are filled and given back whole.
TEST(TableObjectSizing, AManualBuildWithoutBuilderPrintsTheTable)
{
    Printed p;
    if (!p.make())
        GTEST_SKIP() << "sqlite3 is not installed";
    p.table->SetOnManualBuild(QStringLiteral("Build"));
    p.table->Cells(1, 1)->SetText(QStringLiteral("n=[t.\"n\"]"));
    // The event's script does nothing but set a variable, which proves that it ran although it
    // built nothing.
    p.db.script(QStringLiteral("procedure Build(Sender: Variant); begin Set('built', 1) end;\nbegin end."));
    ASSERT_TRUE(p.db.report->PrepareReport(true)) << p.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(p.db.report->Variables()->GetVariable(QStringLiteral("built")).toInt(), 1);
    // The cells are as designed again.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            TvdxTableCell *c = p.table->Cells(x, y);
            EXPECT_EQ(c->Text(), x == 1 && y == 1 ? QStringLiteral("n=[t.\"n\"]\r\n")
                                                  : QStringLiteral("%1:%2\r\n").arg(y).arg(x));
            EXPECT_NEAR(double(c->Width()), 75.5906, 1e-3);
            EXPECT_NEAR(double(c->Height()), 18.89765, 1e-3);
        }
    QStringList texts;
    // The eighth field and everything after it is the cell's text, so a text with spaces stays
    // whole.
    for (const QString &l : tabletest::traceLines(*p.db.report))
        if (l.startsWith(QLatin1String("ExportObject TvdxTableCell")))
            texts << l.section(QLatin1Char(' '), 7);
    // Cells are exported column by column, from top to bottom: both rows of column 0, then column
    // 1 with the value 7 from the database, then column 2.
    EXPECT_EQ(texts, (QStringList{"0:0", "1:0", "0:1", "n=7", "0:2", "1:2"}));
}

// The report's own handler builds the table: the script event is not run.
TEST(TableObjectSizing, TheReportsHandlerBuildsInsteadOfTheScript)
{
    Printed p;
    if (!p.make())
        GTEST_SKIP() << "sqlite3 is not installed";
    p.table->SetOnManualBuild(QStringLiteral("Build"));
    p.db.script(QStringLiteral("procedure Build(Sender: Variant); begin Set('built', 1) end;\nbegin end."));
    // The handler builds during the event, when TableBuilder() may be called, and returns true to
    // say that the table is done.
    p.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        auto *t = qobject_cast<TvdxTableObject *>(c);
        TvdxCustomTableBuilder *b = t->TableBuilder();
        // Choosing the row comes first; PrintColumns() then adds the columns to it. Just the
        // second row is printed, so its three cells make up the whole export.
        b->PrintRow(1);
        b->PrintColumns();
        return true;
    };
    ASSERT_TRUE(p.db.report->PrepareReport(true)) << p.db.report->ErrorMessage().toStdString();
    // The script would have set this variable, so its being empty shows that the event was not
    // run.
    EXPECT_TRUE(p.db.report->Variables()->GetVariable(QStringLiteral("built")).isEmptyOrNull());
    QStringList texts;
    for (const QString &l : tabletest::traceLines(*p.db.report))
        if (l.startsWith(QLatin1String("ExportObject TvdxTableCell")))
            texts << l.section(QLatin1Char(' '), 7);
    EXPECT_EQ(texts, (QStringList{"1:0", "1:1", "1:2"}));
    // The template is whole again.
    EXPECT_EQ(p.table->RowCount(), 2);
    // This cell is in the row that was never printed, and it still has to come back.
    EXPECT_EQ(p.table->Cells(2, 0)->Text(), QStringLiteral("0:2\r\n"));
}

// Columns 0 and 1 under one cell spanning both: the column pass gives an
// automatic column its minimum, then the span widens only the rightmost
// automatic column it covers, by what the text still needs.
TEST(TableObjectSizing, ASpanningCellWidensItsRightmostAutoColumn)
{
    struct Case {
        const char *name;
        bool auto0, auto1;
        int widened; // -1: none
    };
    // Where both columns are automatic the right one, index 1, takes the extra width. An automatic
    // left column beside a fixed one takes it itself.
    const Case cases[] = {
        {"both automatic", true, true, 1},
        {"only the left", true, false, 0},
        {"neither", false, false, -1},
    };
    for (const Case &c : cases) {
        Grid g(3, 2);
        TvdxTableCell *wide = g.table->Cells(0, 0);
        wide->SetColSpan(2);
        wide->SetText(longText());
        // The second row is merged in the same way, so neither column has a cell of its own to set
        // its width. An automatic one therefore falls to its minimum of 10.
        g.table->Cells(0, 1)->SetColSpan(2);
        const bool autos[] = {c.auto0, c.auto1};
        for (int x = 0; x < 2; ++x) {
            g.table->Columns(x)->SetAutoSize(autos[x]);
            g.table->Columns(x)->SetMinWidth(10);
            g.table->Columns(x)->SetMaxWidth(0);
            g.table->Columns(x)->SetWidth(30);
        }
        g.table->CalcHeight();
        const double need = wide->CalcWidth();
        // The columns start from at most 30 + 30 = 60 together, so the text is too wide for them
        // in all the cases.
        ASSERT_GT(need, 100) << c.name;
        for (int x = 0; x < 2; ++x) {
            const double base = autos[x] ? 10 : 30;
            const double other = autos[1 - x] ? 10 : 30;
            // With both automatic the widths are 10 and need - 10; with just the left automatic,
            // need - 30 and 30. With neither, both stay at 30 and the text does not fit.
            const double want = x == c.widened ? need - other : base;
            EXPECT_NEAR(double(g.table->Columns(x)->Width()), want, 1e-6) << c.name << " column " << x;
        }
        // The column beside stays as it was; the spanning cell is as wide
        // as its two columns.
        EXPECT_NEAR(double(g.table->Columns(2)->Width()), 75.5906, 1e-6) << c.name;
        EXPECT_NEAR(double(wide->Width()),
                    double(g.table->Columns(0)->Width()) + double(g.table->Columns(1)->Width()), 1e-6)
            << c.name;
    }
}
