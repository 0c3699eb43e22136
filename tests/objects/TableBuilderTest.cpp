// Tables built at print time from a SQLite file by a report script, and
// their parts on the pages in the three orders: which columns and rows each
// part shows, the header column and row repeated, parts beside each other
// breaking after the same row, wrapped parts sharing a page.
#include "objects/table/vdxCellData.h"
#include "objects/table/vdxResultTableRow.h"
#include "objects/table/vdxTableBuilder.h"
#include "objects/table/vdxTableObject.h"
#include "tests/objects/TableFixtures.h"
#include "common/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using tabletest::SqliteReport;
using tabletest::TracePart;

namespace {

QByteArray itemsSql(int n)
{
    QByteArray sql = "CREATE TABLE items (id INTEGER, n INTEGER);\n";
    for (int i = 1; i <= n; ++i)
        sql += "INSERT INTO items VALUES (" + QByteArray::number(i) + ", " + QByteArray::number(i) + ");\n";
    return sql;
}

// A template of two columns (a header column and a data column, 100 pixels
// each) and two rows (a header row and a data row, 20 pixels each) on the
// title band. Cell texts are "row:column".
struct Built {
    SqliteReport db;
    TvdxTableObject *table = nullptr;
    TvdxReportTitle *band = nullptr;
    bool make(int items, double pageWidth, double pageHeight)
    {
        if (!tabletest::haveSqlite() || !db.create(itemsSql(items), {QStringLiteral("items")}, pageWidth, pageHeight))
            return false;
        band = new TvdxReportTitle(db.page);
        band->SetName(QStringLiteral("Title"));
        band->SetBounds(0, 0, pageWidth, 20);
        band->SetStretched(true);
        table = new TvdxTableObject(band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(2);
        table->SetRowCount(2);
        for (int x = 0; x < 2; ++x)
            table->Columns(x)->SetWidth(100);
        for (int y = 0; y < 2; ++y)
            table->Rows(y)->SetHeight(20);
        table->Cells(0, 0)->SetText(QStringLiteral("h:h"));
        table->Cells(1, 0)->SetText(QStringLiteral("h:[Get('col')]"));
        table->Cells(0, 1)->SetText(QStringLiteral("[items.\"id\"]:h"));
        table->Cells(1, 1)->SetText(QStringLiteral("[items.\"id\"]:[Get('col')]"));
        table->SetOnManualBuild(QStringLiteral("Build"));
        table->UpdateBounds();
        db.report->Variables()->SetVariable(QStringLiteral("col"), Variant(0));
        return true;
    }
    // Rows first: a header row, then one row per item; in each row the
    // header column and `columns` data columns.
    void script(int columns, const QString &order, const QString &extra = QString())
    {
        db.script(QStringLiteral(
                      "procedure Cols(B: TvdxCustomTableBuilder; Header: Integer);\n"
                      "var i: Integer;\n"
                      "begin\n"
                      "  B.PrintColumn(0, tbHeader);\n"
                      "  for i := 1 to %1 do begin Set('col', i); B.PrintColumn(1); end;\n"
                      "end;\n"
                      "procedure Build(Sender: Variant);\n"
                      "var b: TvdxCustomTableBuilder; ds: TvdxDataSet;\n"
                      "begin\n"
                      "  b := TableObject1.TableBuilder;\n"
                      "  b.PaginationOrder := %2;\n"
                      "  b.PrintRow(0, tbHeader); Cols(b, 1);\n"
                      "  ds := Report.GetDataset('items');\n"
                      "  ds.First;\n"
                      "  while not ds.Eof do begin b.PrintRow(1); Cols(b, 0); ds.Next; end;\n"
                      "  %3\n"
                      "end;\n"
                      "begin end.")
                      .arg(columns)
                      .arg(order, extra));
    }
    QList<TracePart> parts()
    {
        const QStringList lines = tabletest::traceLines(*db.report);
        return tabletest::traceParts(lines);
    }
    QStringList described()
    {
        QStringList out;
        for (const TracePart &p : parts())
            out << p.describe();
        return out;
    }
};

QString range(int from, int to, const QString &head = QString())
{
    QStringList l;
    if (!head.isEmpty())
        l << head;
    for (int i = from; i <= to; ++i)
        l << QString::number(i);
    return l.join(QLatin1Char(','));
}

} // namespace

TEST(TableBuilder, ProgressShowsTheCountsOfTheResult)
{
    Built b;
    if (!b.make(1, 700, 1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    QString message;
    b.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        TvdxCustomTableBuilder *builder = qobject_cast<TvdxTableObject *>(c)->TableBuilder();
        for (int y = 0; y < 200; ++y) {
            builder->PrintRow(1);
            for (int x = 0; x < 100; ++x)
                builder->PrintColumn(1);
        }
        message = builder->LastProgressMessage();
        return true;
    };
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(message, QStringLiteral("Filling table : 100 x 200"));
}

TEST(TableBuilder, TwoRowCallsBeforeAnyColumnFillOneRow)
{
    Built b;
    if (!b.make(3, 700, 1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    int rows = 0;
    QString first, second;
    b.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        TvdxCustomTableBuilder *builder = qobject_cast<TvdxTableObject *>(c)->TableBuilder();
        builder->PrintRow(0);
        builder->PrintRow(0);
        builder->PrintColumns();
        rows = builder->RowCount();
        first = builder->GetCellData(0, 0)->Text().trimmed();
        second = builder->GetCellData(0, 1)->Text();
        return true;
    };
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(first, QStringLiteral("h:h"));
    EXPECT_TRUE(second.isEmpty());
    // Calls with rows and columns the template does not have print nothing.
    b.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        TvdxCustomTableBuilder *builder = qobject_cast<TvdxTableObject *>(c)->TableBuilder();
        builder->PrintRow(7);
        builder->PrintRow(-1);
        builder->PrintRow(1);
        builder->PrintColumn(9);
        builder->PrintColumns(-4);
        rows = builder->RowCount() * 100 + builder->ColumnCount();
        return true;
    };
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(rows, 102);
}

// Fifty columns of 100 pixels on pages 700 wide, column 0 a header: every
// part after the first shows it and six data columns.
TEST(TableBuilder, TheHeaderColumnRepeatsInEveryLaterPart)
{
    Built b;
    if (!b.make(2, 700, 1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    b.script(49, QStringLiteral("tpAcrossThenDown"));
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    const QList<TracePart> parts = b.parts();
    ASSERT_EQ(parts.size(), 9);
    EXPECT_EQ(parts[0].columns.join(QLatin1Char(',')), range(1, 6, QStringLiteral("h")));
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(parts[i].page, i);
        EXPECT_EQ(parts[i].columns.join(QLatin1Char(',')), range(7 + 6 * (i - 1), 12 + 6 * (i - 1), QStringLiteral("h")))
            << i;
        EXPECT_EQ(parts[i].rows.join(QLatin1Char(',')), range(1, 2, QStringLiteral("h"))) << i;
    }
    EXPECT_EQ(parts[8].columns.join(QLatin1Char(',')), QStringLiteral("h,49"));
}

// Eleven data columns and 45 items on pages 700 x 621: the first part has
// the header row and 30 rows; the parts beside it break after the same row.
// Golden lists of the parts for the three orders.
TEST(TableBuilder, PartsFollowTheirOrder)
{
    struct Case {
        const char *order;
        QStringList parts;
    };
    const QString c1 = range(1, 6, QStringLiteral("h")), c2 = range(7, 11, QStringLiteral("h"));
    const QString r1 = range(1, 30, QStringLiteral("h")), r2 = range(31, 45, QStringLiteral("h"));
    auto part = [](int page, const QString &c, const QString &r) {
        return QStringLiteral("p%1 c%2 r%3").arg(page).arg(c, r);
    };
    const Case cases[] = {
        {"tpAcrossThenDown", {part(0, c1, r1), part(1, c2, r1), part(2, c1, r2), part(3, c2, r2)}},
        {"tpDownThenAcross", {part(0, c1, r1), part(1, c1, r2), part(2, c2, r1), part(3, c2, r2)}},
        // Wrapped: the second column group starts below the end of the first
        // on the same page and goes on on the next.
        {"tpDownThenAcrossWrapped",
         {part(0, c1, r1), part(1, c1, r2), part(1, c2, range(1, 14, QStringLiteral("h"))),
          part(2, c2, range(15, 44, QStringLiteral("h"))), part(3, c2, range(45, 45, QStringLiteral("h")))}},
    };
    for (const Case &c : cases) {
        Built b;
        if (!b.make(45, 700, 621))
            GTEST_SKIP() << "sqlite3 is not installed";
        b.script(11, QString::fromLatin1(c.order));
        bool breakMarked = false;
        b.db.report->OnAfterPrint = [&](TvdxReportComponent *comp) {
            if (auto *t = qobject_cast<TvdxTableObject *>(comp); t && t->CurrentBuilder())
                if (TvdxCustomTableRow *row = t->CurrentBuilder()->ResultTable()->Rows(30))
                    breakMarked = row->PageBreak();
        };
        ASSERT_TRUE(b.db.report->PrepareReport(true)) << c.order << b.db.report->ErrorMessage().toStdString();
        EXPECT_EQ(b.described(), c.parts) << c.order;
        EXPECT_EQ(breakMarked, QLatin1String(c.order) != QLatin1String("tpDownThenAcrossWrapped")) << c.order;
        EXPECT_EQ(b.table->RowCount(), 2) << c.order;
    }
}

// Short parts of the wrapped order follow each other on one page.
TEST(TableBuilder, ShortWrappedPartsShareAPage)
{
    Built b;
    if (!b.make(4, 700, 1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    b.script(11, QStringLiteral("tpDownThenAcrossWrapped"));
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    const QList<TracePart> parts = b.parts();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].page, 0);
    EXPECT_EQ(parts[1].page, 0);
    EXPECT_GT(parts[1].top, parts[0].top + 4 * 20);
    EXPECT_EQ(b.db.report->PreviewPages()->Count(), 1);
}

// The part lists as the command-line tool gives them, from the saved
// template and the SQLite file.
TEST(TableBuilder, TheExportToolListsTheParts)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "built without the tools";
#else
    Built b;
    if (!b.make(45, 700, 621))
        GTEST_SKIP() << "sqlite3 is not installed";
    b.script(11, QStringLiteral("tpDownThenAcross"));
    b.db.report->DataSets()->Clear();
    const QString file = b.db.dir.file(QStringLiteral("table.vd3"));
    b.db.report->SaveToFile(file);
    QProcess tool;
    tool.start(QStringLiteral(VD_EXPORT_TOOL), {QStringLiteral("--trace"), QStringLiteral("--sqlite"), b.db.dbFile, file});
    ASSERT_TRUE(tool.waitForFinished(vdtest::kEventDeadlineMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
    QStringList got;
    for (const TracePart &p : tabletest::traceParts(lines))
        got << p.describe();
    const QString c1 = range(1, 6, QStringLiteral("h")), c2 = range(7, 11, QStringLiteral("h"));
    const QString r1 = range(1, 30, QStringLiteral("h")), r2 = range(31, 45, QStringLiteral("h"));
    EXPECT_EQ(got, (QStringList{QStringLiteral("p0 c%1 r%2").arg(c1, r1), QStringLiteral("p1 c%1 r%2").arg(c1, r2),
                                QStringLiteral("p2 c%1 r%2").arg(c2, r1), QStringLiteral("p3 c%1 r%2").arg(c2, r2)}));
#endif
}

// A cancel asked for while the parts are placed ends the report: the data
// band after the table prints no record.
TEST(TableBuilder, ACancelDuringPaginationStaysCancelled)
{
    Built b;
    if (!b.make(45, 700, 621))
        GTEST_SKIP() << "sqlite3 is not installed";
    b.script(11, QStringLiteral("tpAcrossThenDown"));
    auto *rows = new TvdxMasterData(b.db.page);
    rows->SetName(QStringLiteral("Rows"));
    rows->SetBounds(0, 100, 700, 20);
    rows->SetDataSet(b.db.dataSet(QStringLiteral("items")));
    int printed = 0;
    b.db.report->OnBeforePrint = [&](TvdxReportComponent *c) {
        if (c == rows)
            ++printed;
    };
    b.db.report->OnProgress = [](TvdxReport *r, TvdxReport::TvdxProgressType, int page) {
        if (page == 2)
            r->SetTerminated(true);
    };
    b.db.report->PrepareReport(true);
    EXPECT_EQ(printed, 0);
    EXPECT_LE(b.db.report->PreviewPages()->Count(), 3);
    // The template is whole again all the same.
    EXPECT_EQ(b.table->RowCount(), 2);
    EXPECT_EQ(b.table->ColumnCount(), 2);
    // Without the cancel every record prints.
    b.db.report->OnProgress = nullptr;
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(printed, 45);
}

// Cut rows are cut once per set of columns: the set of columns 1, 2, 3 is
// not the set 1, 23.
TEST(TableBuilder, ColumnSetsOfACutRowAreToldApart)
{
    Built b;
    if (!b.make(1, 700, 1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    QStringList pieces;
    b.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        auto *t = qobject_cast<TvdxTableObject *>(c);
        t->Cells(1, 1)->SetText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
        TvdxCustomTableBuilder *builder = t->TableBuilder();
        builder->SourceTable()->Rows(1)->SetAllowSplit(true);
        builder->SourceTable()->Rows(1)->SetHeight(200);
        builder->PrintRow(1);
        for (int x = 0; x < 24; ++x)
            builder->PrintColumn(1);
        auto *row = qobject_cast<TvdxResultTableRow *>(builder->ResultTable()->Rows(0));
        bool last = false;
        auto piece = [&](const QList<int> &cols) {
            std::unique_ptr<TvdxCustomTableRow> p(row->GetSplitRow(60, false, cols, last));
            if (!p || !p->GetCell(0))
                return QStringLiteral("none");
            return p->GetCell(0)->Text().section(QStringLiteral("\r\n"), 0, 0) + QLatin1Char('/') +
                   QString::number(p->CellCount());
        };
        pieces << piece({1, 2, 3}) << piece({1, 2, 3}) << piece({1, 23}) << piece({1, 23});
        return true;
    };
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    ASSERT_EQ(pieces.size(), 4);
    // The second set starts from the first piece, as the first set did.
    EXPECT_EQ(pieces[0], QStringLiteral("1/3"));
    EXPECT_NE(pieces[1].section(QLatin1Char('/'), 0, 0), QStringLiteral("1"));
    EXPECT_EQ(pieces[2], QStringLiteral("1/2"));
    EXPECT_EQ(pieces[3].section(QLatin1Char('/'), 0, 0), pieces[1].section(QLatin1Char('/'), 0, 0));
}

// The plain builder copies every cell whole; it places the same parts.
TEST(TableBuilder, ThePlainBuilderPlacesTheSameParts)
{
    Built result, plain;
    if (!result.make(45, 700, 621) || !plain.make(45, 700, 621))
        GTEST_SKIP() << "sqlite3 is not installed";
    result.script(11, QStringLiteral("tpAcrossThenDown"));
    plain.script(11, QStringLiteral("tpAcrossThenDown"));
    ASSERT_TRUE(result.db.report->PrepareReport(true)) << result.db.report->ErrorMessage().toStdString();
    TvdxTableBuilderClass saved = vdxTableBuilderClass();
    vdxTableBuilderClass() = [](TvdxTableObject *source) -> TvdxCustomTableBuilder * {
        return new TvdxTableBuilder(source);
    };
    const bool ok = plain.db.report->PrepareReport(true);
    vdxTableBuilderClass() = saved;
    ASSERT_TRUE(ok) << plain.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(plain.described(), result.described());
    EXPECT_EQ(plain.described().size(), 4);
    EXPECT_EQ(plain.table->RowCount(), 2);
}

// A row taller than any page that may not be cut goes whole onto a page of
// its own (with the header row), and the parts go on after it.
TEST(TableBuilder, ARowThatCannotBeCutGetsAPageOfItsOwn)
{
    Built b;
    if (!b.make(3, 700, 621))
        GTEST_SKIP() << "sqlite3 is not installed";
    b.db.script(QStringLiteral("procedure Build(Sender: Variant);\n"
                               "var b: TvdxCustomTableBuilder; ds: TvdxDataSet;\n"
                               "begin\n"
                               "  b := TableObject1.TableBuilder;\n"
                               "  b.PrintRow(0, tbHeader); b.PrintColumns;\n"
                               "  ds := Report.GetDataset('items'); ds.First;\n"
                               "  b.PrintRow(1); b.PrintColumns; ds.Next;\n"
                               "  b.PrintRow(2); b.PrintColumns; ds.Next;\n"
                               "  b.PrintRow(1); b.PrintColumns;\n"
                               "end;\n"
                               "begin end."));
    // Template row 2: the tall one.
    b.table->SetRowCount(3);
    b.table->Rows(2)->SetHeight(700);
    b.table->Cells(0, 2)->SetText(QStringLiteral("[items.\"id\"]:h"));
    b.table->Cells(1, 2)->SetText(QStringLiteral("[items.\"id\"]:tall"));
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(b.described(), (QStringList{QStringLiteral("p0 ch,0 rh,1"), QStringLiteral("p1 ch,0,tall rh,2"),
                                          QStringLiteral("p2 ch,0 rh,3")}));
    EXPECT_EQ(b.db.report->PreviewPages()->Count(), 3);
}

// A footer column (template column 2, "f") goes at the right of every part
// that has room for it beside a data column, and is dropped from a part
// where it would leave none; a footer row (template row 2, "f") closes every
// part. Pages 700 wide and 621 high, header column and row repeated.
TEST(TableBuilder, FootersCloseEveryPartThatHasRoomForThem)
{
    struct Case {
        const char *name;
        double footerWidth;
        QStringList parts;
    };
    auto part = [](int page, const QString &c, const QString &r) {
        return QStringLiteral("p%1 c%2 r%3").arg(page).arg(c, r);
    };
    const QString r1 = range(1, 29, QStringLiteral("h")) + QStringLiteral(",f");
    const QString r2 = range(30, 40, QStringLiteral("h")) + QStringLiteral(",f");
    const QString c1 = range(1, 5, QStringLiteral("h")) + QStringLiteral(",f");
    const QString c2 = range(6, 10, QStringLiteral("h")) + QStringLiteral(",f");
    const QString c3 = range(11, 12, QStringLiteral("h")) + QStringLiteral(",f");
    // A footer of 550 leaves the first part only the header column; later
    // parts, which repeat the header, drop it for six data columns.
    const QString w1 = QStringLiteral("h,f");
    const QString w2 = range(1, 6, QStringLiteral("h")), w3 = range(7, 12, QStringLiteral("h"));
    const Case cases[] = {
        {"narrow footer",
         100,
         {part(0, c1, r1), part(1, c2, r1), part(2, c3, r1), part(3, c1, r2), part(4, c2, r2), part(5, c3, r2)}},
        {"wide footer",
         550,
         {part(0, w1, r1), part(1, w2, r1), part(2, w3, r1), part(3, QStringLiteral("h,f"), r1), part(4, w1, r2),
          part(5, w2, r2), part(6, w3, r2), part(7, QStringLiteral("h,f"), r2)}},
    };
    for (const Case &c : cases) {
        Built b;
        if (!b.make(40, 700, 621))
            GTEST_SKIP() << "sqlite3 is not installed";
        b.table->SetColumnCount(3);
        b.table->SetRowCount(3);
        b.table->Columns(2)->SetWidth(c.footerWidth);
        b.table->Rows(2)->SetHeight(20);
        b.table->Cells(2, 0)->SetText(QStringLiteral("h:f"));
        b.table->Cells(2, 1)->SetText(QStringLiteral("[items.\"id\"]:f"));
        b.table->Cells(0, 2)->SetText(QStringLiteral("f:h"));
        b.table->Cells(1, 2)->SetText(QStringLiteral("f:[Get('col')]"));
        b.table->Cells(2, 2)->SetText(QStringLiteral("f:f"));
        b.db.script(QStringLiteral("procedure Cols(B: TvdxCustomTableBuilder);\n"
                                   "var i: Integer;\n"
                                   "begin\n"
                                   "  B.PrintColumn(0, tbHeader);\n"
                                   "  for i := 1 to 12 do begin Set('col', i); B.PrintColumn(1); end;\n"
                                   "  B.PrintColumn(2, tbFooter);\n"
                                   "end;\n"
                                   "procedure Build(Sender: Variant);\n"
                                   "var b: TvdxCustomTableBuilder; ds: TvdxDataSet;\n"
                                   "begin\n"
                                   "  b := TableObject1.TableBuilder;\n"
                                   "  b.PrintRow(0, tbHeader); Cols(b);\n"
                                   "  ds := Report.GetDataset('items'); ds.First;\n"
                                   "  while not ds.Eof do begin b.PrintRow(1); Cols(b); ds.Next; end;\n"
                                   "  b.PrintRow(2, tbFooter); Cols(b);\n"
                                   "end;\n"
                                   "begin end."));
        ASSERT_TRUE(b.db.report->PrepareReport(true)) << c.name << b.db.report->ErrorMessage().toStdString();
        EXPECT_EQ(b.described(), c.parts) << c.name;
        EXPECT_EQ(b.table->RowCount(), 3) << c.name;
        EXPECT_EQ(b.table->ColumnCount(), 3) << c.name;
    }
}

// Rows first, the rows alone: PrintRows without PrintColumns makes the
// result rows and leaves them without cells.
TEST(TableBuilder, RowsWithoutColumnsHoldNoCells)
{
    Built b;
    if (!b.make(1, 700, 1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    int rows = -1, columns = -1;
    TvdxCellData *record = reinterpret_cast<TvdxCellData *>(1);
    b.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        TvdxCustomTableBuilder *builder = qobject_cast<TvdxTableObject *>(c)->TableBuilder();
        builder->PrintRows();
        rows = builder->RowCount();
        columns = builder->ColumnCount();
        record = builder->GetCellData(0, 0);
        return true;
    };
    ASSERT_TRUE(b.db.report->PrepareReport(true)) << b.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(record, nullptr);
}
