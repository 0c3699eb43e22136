// The result of a built table: aggregate footers over the rows printed
// before them, local footers over their part, records sharing the
// template's cell, and a row taller than a page cut the same way for every
// column group.
#include "objects/table/vdxCellData.h"
#include "objects/table/vdxResultTableObject.h"
#include "objects/table/vdxTableBuilder.h"
#include "objects/table/vdxTableObject.h"
#include "tests/objects/TableFixtures.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using tabletest::SqliteReport;

namespace {

// One column: a data row with the item's number and a footer row summing
// the data cell.
struct Footers {
    SqliteReport db;
    // Stays null until make() gets past its database step, so a test that skips must not use it.
    TvdxTableObject *table = nullptr;
    // Builds the report and its template table but runs nothing: each test calls PrepareReport
    // itself after adding its script or callback. Returns false before creating any object if
    // sqlite3 is missing or the database can't be created, and the callers turn that into a skip.
    bool make(double pageHeight)
    {
        QByteArray sql = "CREATE TABLE items (n INTEGER);\n";
        // The numbers 1 to 15 make a wrong sum easy to place: 1 to 10 give 55, 11 to 15 give 65,
        // and all together give 120.
        for (int i = 1; i <= 15; ++i)
            sql += "INSERT INTO items VALUES (" + QByteArray::number(i) + ");\n";
        if (!tabletest::haveSqlite() || !db.create(sql, {QStringLiteral("items")}, 300, pageHeight))
            return false;
        auto *band = new TvdxReportTitle(db.page);
        band->SetName(QStringLiteral("Title"));
        band->SetBounds(0, 0, 300, 20);
        // The band is 20 high while the two template rows alone need 40, so it has to stretch.
        band->SetStretched(true);
        table = new TvdxTableObject(band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(1);
        table->SetRowCount(2);
        table->Rows(0)->SetHeight(20);
        table->Rows(1)->SetHeight(20);
        // The footer's expression refers to this cell by name, so renaming it here means changing
        // the SUM text below as well.
        table->Cells(0, 0)->SetName(QStringLiteral("Data"));
        table->Cells(0, 0)->SetText(QStringLiteral("[items.\"n\"]"));
        table->Cells(0, 1)->SetName(QStringLiteral("Total"));
        table->Cells(0, 1)->SetText(QStringLiteral("[SUM(Data.Value, Data)]"));
        // Names the script procedure that fills the table; a script passed to a test has to define
        // it under exactly this name.
        table->SetOnManualBuild(QStringLiteral("Build"));
        table->UpdateBounds();
        return true;
    }
    // Collects the printed cells' texts in trace order. The text begins at the eighth
    // space-separated field, and taking everything from there on keeps a text that has spaces of
    // its own whole.
    QStringList texts()
    {
        QStringList out;
        for (const QString &l : tabletest::traceLines(*db.report))
            if (l.startsWith(QLatin1String("ExportObject TvdxTableCell")))
                out << l.section(QLatin1Char(' '), 7);
        return out;
    }
};

} // namespace

// Prints ten rows and a footer, then five rows and a footer, in one build. The page is 1000 high
// and the 17 rows need 340, so no page break plays a part in the sums.
TEST(ResultTable, AnAggregateFooterTotalsTheRowsSinceTheLastOne)
{
    Footers f;
    if (!f.make(1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    // First is called once, before both calls of Rows, so the second call goes on at item 11
    // instead of starting again at 1.
    f.db.script(QStringLiteral("procedure Rows(B: TvdxCustomTableBuilder; N: Integer);\n"
                               "var i: Integer; ds: TvdxDataSet;\n"
                               "begin\n"
                               "  ds := Report.GetDataset('items');\n"
                               "  for i := 1 to N do begin B.PrintRow(0); B.PrintColumns; ds.Next; end;\n"
                               "  B.PrintRow(1, tbAggregateFooter); B.PrintColumns;\n"
                               "end;\n"
                               "procedure Build(Sender: Variant);\n"
                               "begin\n"
                               "  Report.GetDataset('items').First;\n"
                               "  Rows(TableObject1.TableBuilder, 10);\n"
                               "  Rows(TableObject1.TableBuilder, 5);\n"
                               "end;\n"
                               "begin end."));
    ASSERT_TRUE(f.db.report->PrepareReport(true)) << f.db.report->ErrorMessage().toStdString();
    QStringList want;
    for (int i = 1; i <= 10; ++i)
        want << QString::number(i);
    want << QStringLiteral("55");
    for (int i = 11; i <= 15; ++i)
        want << QString::number(i);
    // 11 + 12 + 13 + 14 + 15 = 65; a sum that was not reset after the first footer would show 120
    // here.
    want << QStringLiteral("65");
    EXPECT_EQ(f.texts(), want);
}

// Parts of five rows: a local footer at the bottom of each part totals that
// part's rows.
TEST(ResultTable, ALocalFooterTotalsItsPart)
{
    Footers f;
    // Six rows of 20 need 120, so each page holds five data rows and the footer; the extra 1 keeps
    // the fit from being exact.
    if (!f.make(121))
        GTEST_SKIP() << "sqlite3 is not installed";
    // The footer row is printed once, after all 14 data rows, yet it is expected at the foot of
    // each part. The fifteenth item is never printed.
    f.db.script(QStringLiteral("procedure Build(Sender: Variant);\n"
                               "var b: TvdxCustomTableBuilder; ds: TvdxDataSet; i: Integer;\n"
                               "begin\n"
                               "  b := TableObject1.TableBuilder;\n"
                               "  ds := Report.GetDataset('items'); ds.First;\n"
                               "  for i := 1 to 14 do begin b.PrintRow(0); b.PrintColumns; ds.Next; end;\n"
                               "  b.PrintRow(1, tbLocalAggregateFooter); b.PrintColumns;\n"
                               "end;\n"
                               "begin end."));
    ASSERT_TRUE(f.db.report->PrepareReport(true)) << f.db.report->ErrorMessage().toStdString();
    // The footers are 1 to 5 = 15, 6 to 10 = 40 and 11 to 14 = 50. The last part has only four
    // rows, and its footer follows them directly.
    EXPECT_EQ(f.texts(), (QStringList{"1", "2", "3", "4", "5", "15", "6", "7", "8", "9", "10", "40", "11", "12",
                                      "13", "14", "50"}));
}

// Evaluating the result binds each record's cell to its record: what is
// expanded is the record's text, not the template cell's own.
TEST(ResultTable, AResultEvaluatedAgainExpandsEachRecordsText)
{
    Footers f;
    if (!f.make(1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    f.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        TvdxCustomTableBuilder *b = qobject_cast<TvdxTableObject *>(c)->TableBuilder();
        TvdxDataSet *ds = f.db.report->GetDataset(QStringLiteral("items"));
        ds->First();
        for (int i = 0; i < 3; ++i) {
            b->PrintRow(0);
            b->PrintColumns();
            ds->Next();
        }
        // Only the second record gets a new text. The template cell and the other two records must
        // not change with it.
        b->GetCellData(0, 1)->SetText(QStringLiteral("[2 * 21]"));
        // After three calls of Next the dataset stands on item 4, so expanding the template's text
        // here would show 4 in place of the records' own 1 and 3.
        b->ResultTable()->GetData();
        return true;
    };
    ASSERT_TRUE(f.db.report->PrepareReport(true)) << f.db.report->ErrorMessage().toStdString();
    EXPECT_EQ(f.texts(), (QStringList{"1", "42", "3"}));
    // The template still holds its expression after the run. The text reads back with a closing
    // line break that was not in the string set by make().
    EXPECT_EQ(f.table->Cells(0, 0)->Text(), QStringLiteral("[items.\"n\"]\r\n"));
}

// Records of a plain text cell share the template's cell; a cell holding an
// object of its own is copied for each record.
TEST(ResultTable, RecordsShareOrCopyTheTemplateCell)
{
    Footers f;
    if (!f.make(1000))
        GTEST_SKIP() << "sqlite3 is not installed";
    // The shape is a child of the footer cell, which makes that cell the one to be copied; the
    // data cell stays plain text.
    auto *pic = new TvdxShapeView(f.table->Cells(0, 1));
    pic->SetName(QStringLiteral("Mark"));
    pic->SetBounds(1, 1, 5, 5);
    // These start false so that the test also fails if the callback never runs.
    bool shared = false, copied = false, own = false;
    f.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        auto *t = qobject_cast<TvdxTableObject *>(c);
        TvdxCustomTableBuilder *b = t->TableBuilder();
        // Gives four result rows: 0 and 2 come from the data cell, 1 and 3 from the cell with the
        // shape. The GetCellData calls below rely on this order.
        for (int i = 0; i < 2; ++i) {
            b->PrintRow(0);
            b->PrintColumns();
            b->PrintRow(1);
            b->PrintColumns();
        }
        TvdxTableCell *data = b->SourceTable()->Cells(0, 0), *total = b->SourceTable()->Cells(0, 1);
        shared = b->GetCellData(0, 0)->Cell() == data && b->GetCellData(0, 2)->Cell() == data;
        TvdxCellData *r = b->GetCellData(0, 1);
        // The copy must differ from the template cell, still point back to it, hold its own shape,
        // and differ from the copy made for row 3.
        copied = r->Cell() != total && r->OriginalCell() == total && r->Cell()->Objects().Count() == 1 &&
                 b->GetCellData(0, 3)->Cell() != r->Cell();
        own = r->IsOwnCell() && !b->GetCellData(0, 0)->IsOwnCell();
        return true;
    };
    ASSERT_TRUE(f.db.report->PrepareReport(true)) << f.db.report->ErrorMessage().toStdString();
    EXPECT_TRUE(shared);
    EXPECT_TRUE(copied);
    EXPECT_TRUE(own);
    // Copying must leave the shape in the template cell rather than move it out.
    EXPECT_EQ(f.table->Cells(0, 1)->Objects().Count(), 1);
}

namespace {

// Joins without a closing line break: lineList(3) is L1, L2 and L3 with two breaks between them.
QString lineList(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("L%1").arg(i);
    return l.join(QLatin1Char('\n'));
}

} // namespace

// A row three pages tall in a table of two column groups is cut into the
// same pieces for both groups.
TEST(ResultTable, ARowTallerThanThePagesIsCutAlikeForEveryColumnGroup)
{
    SqliteReport db;
    if (!tabletest::haveSqlite() ||
        !db.create("CREATE TABLE items (n INTEGER);\nINSERT INTO items VALUES (1);\n", {QStringLiteral("items")}, 250,
                   300))
        GTEST_SKIP() << "sqlite3 is not installed";
    auto *band = new TvdxReportTitle(db.page);
    band->SetName(QStringLiteral("Title"));
    band->SetBounds(0, 0, 250, 20);
    band->SetStretched(true);
    auto *table = new TvdxTableObject(band);
    table->SetName(QStringLiteral("TableObject1"));
    table->SetColumnCount(2);
    table->SetRowCount(1);
    for (int x = 0; x < 2; ++x) {
        // With pages 250 wide, the header column and one data column take 200 and a third column
        // would need 300, so the two printed data columns fall into separate groups.
        table->Columns(x)->SetWidth(100);
        table->Cells(x, 0)->Font()->SetName(QStringLiteral("Arial"));
        table->Cells(x, 0)->SetText(lineList(40));
    }
    table->Rows(0)->SetAllowSplit(true);
    table->UpdateBounds();
    // The height is calculated from the cell's text, so this has to come after the font, width and
    // text are set.
    table->Rows(0)->SetHeight(table->Cells(0, 0)->CalcHeight());
    // More than two pages of 300, so the row needs at least three pieces; the check on the group
    // size below depends on it.
    ASSERT_GT(double(table->Rows(0)->Height()), 600);
    table->SetOnManualBuild(QStringLiteral("Build"));
    // Down then across puts all pieces of the first column group on the pages before those of the
    // second, which lets the checks pair page p with page p + group.
    db.script(QStringLiteral("procedure Build(Sender: Variant);\n"
                             "var b: TvdxCustomTableBuilder;\n"
                             "begin\n"
                             "  b := TableObject1.TableBuilder;\n"
                             "  b.PaginationOrder := tpDownThenAcross;\n"
                             "  b.PrintRow(0); b.PrintColumn(0, tbHeader); b.PrintColumn(1); b.PrintColumn(1);\n"
                             "end;\n"
                             "begin end."));
    ASSERT_TRUE(db.report->PrepareReport(true)) << db.report->ErrorMessage().toStdString();
    // Per page: the lines of the data column's piece.
    QMap<int, QStringList> pieces;
    int page = -1;
    // The fourth field is tested to leave out the header column, which starts at 0; the data
    // column starts at 100, and 99 allows for rounding.
    for (const QString &l : tabletest::traceLines(*db.report)) {
        if (l.startsWith(QLatin1String("StartPage ")))
            page = l.mid(10).toInt();
        else if (l.startsWith(QLatin1String("ExportObject TvdxTableCell")) && l.section(QLatin1Char(' '), 3, 3).toDouble() >= 99)
            pieces[page] << l.section(QLatin1Char(' '), 7);
    }
    QString seen;
    for (auto it = pieces.cbegin(); it != pieces.cend(); ++it)
        seen += QStringLiteral("[%1: %2] ").arg(it.key()).arg(it.value().join(QLatin1Char('|')));
    SCOPED_TRACE(seen.toStdString());
    ASSERT_EQ(pieces.size() % 2, 0) << pieces.size();
    // With six pages the group is 3, and pages 0, 1 and 2 are compared with 3, 4 and 5.
    const int group = int(pieces.size()) / 2;
    ASSERT_GE(group, 3);
    QStringList all;
    for (int p = 0; p < group; ++p) {
        EXPECT_EQ(pieces.value(p), pieces.value(p + group)) << p;
        all << pieces.value(p).join(QString());
    }
    // The trace writes a line break as a backslash and an n, so the expected text is converted the
    // same way. Equality shows that no line is lost or repeated where the row is cut.
    EXPECT_EQ(all.join(QStringLiteral("\\n")).toStdString(),
              lineList(40).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString());
    EXPECT_EQ(table->RowCount(), 1);
}

// A cell spanning rows 10 to 14 whose part ends after row 12 keeps the
// lines that fit in rows 10 to 12; the rest starts the next part in a cell
// spanning the rows left.
TEST(ResultTable, AMergedCellCutByAPartGoesOnInTheNext)
{
    Footers f;
    // Thirteen rows of 20 fit, so the first part ends after row 12, counted from 0.
    if (!f.make(13 * 20 + 1))
        GTEST_SKIP() << "sqlite3 is not installed";
    f.table->Cells(0, 0)->Font()->SetName(QStringLiteral("Arial"));
    f.table->Cells(0, 0)->SetGapY(0);
    // The table is filled by the callback below, so the script procedure's name is cleared.
    f.table->SetOnManualBuild(QString());
    f.db.report->OnObjectManualBuild = [&](TvdxReportComponent *c) {
        TvdxCustomTableBuilder *b = qobject_cast<TvdxTableObject *>(c)->TableBuilder();
        TvdxDataSet *ds = f.db.dataSet(QStringLiteral("items"));
        ds->First();
        for (int i = 0; i < 15; ++i) {
            b->PrintRow(0);
            b->PrintColumns();
            ds->Next();
        }
        // The rows must exist before the span is set: it covers rows 10 to 14, the last of the
        // fifteen.
        b->GetCellData(0, 10)->SetRowSpan(5);
        b->GetCellData(0, 10)->SetText(QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\n"));
        return true;
    };
    ASSERT_TRUE(f.db.report->PrepareReport(true)) << f.db.report->ErrorMessage().toStdString();
    QStringList cells;
    QList<double> heights;
    int page = -1;
    for (const QString &l : tabletest::traceLines(*f.db.report)) {
        if (l.startsWith(QLatin1String("StartPage ")))
            page = l.mid(10).toInt();
        else if (l.startsWith(QLatin1String("ExportObject TvdxTableCell"))) {
            cells << QStringLiteral("%1:%2").arg(page).arg(l.section(QLatin1Char(' '), 7));
            // Added together with the cell's entry, so one index serves both lists.
            heights << l.section(QLatin1Char(' '), 6, 6).toDouble();
        }
    }
    // Page 0: rows 1 to 13, the merged cell from row 11 over three rows;
    // page 1: its rest over two rows, then rows 16 and on.
    auto firstStarting = [&](const QString &prefix) {
        // Gives the index of the first cell with this prefix, or -1. Entries look like "0:a", page
        // then text.
        for (int i = 0; i < cells.size(); ++i)
            if (cells[i].startsWith(prefix))
                return i;
        return -1;
    };
    const int first = firstStarting(QStringLiteral("0:a"));
    ASSERT_GE(first, 0) << cells.join(QLatin1Char(' ')).toStdString();
    // Rows 10, 11 and 12 at 20 each; the rest, checked below, has rows 13 and 14, which make 40.
    EXPECT_NEAR(heights[first], 60, 1e-6);
    // Drops the page number and colon, which works while page numbers have one digit.
    const QString kept = cells[first].mid(2);
    const int rest = firstStarting(QStringLiteral("1:"));
    ASSERT_GE(rest, 0);
    EXPECT_NEAR(heights[rest], 40, 1e-6);
    const QString after = cells[rest].mid(2);
    EXPECT_FALSE(after.startsWith(QLatin1Char('a')));
    // The break at the cut belongs to neither piece, so it is put back between them before
    // comparing all nine lines.
    EXPECT_EQ((kept + QLatin1String("\\n") + after).toStdString(),
              std::string("a\\nb\\nc\\nd\\ne\\nf\\ng\\nh\\ni"));
    // The rows it covers there show nothing of their own.
    EXPECT_EQ(cells.filter(QRegularExpression(QStringLiteral("^1:"))).size(), 1) << cells.join(QLatin1Char(' ')).toStdString();
}
