// A table of 20 columns and 20,000 rows built at print time from a SQLite
// file by a report script and paginated onto landscape A4 pages, beside a
// QTextDocument table of the same texts laid out to the same page size.
// BM_TableVsTextDocumentRatio reports our time over QTextDocument's.
#include "BenchSupport.h"
#include "objects/table/vdxTableObject.h"
#include "platform/FontMap.h"
#include "report/vdxClass.h"
#include "report/vdxClass_options.h"
#include "report/vdxDBSet.h"

#include <QAbstractTextDocumentLayout>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Measures building and paginating a large table from a database, beside Qt's rich text layout of
// the same cells. The SQLite file is written once, on first use, and read by both sides. The
// report object sets up the page, the table and the script one time and can then be prepared
// repeatedly; it also supplies the printable size that the Qt document is laid out to. The ratio
// benchmark runs both in turn within one iteration and adds up their times separately.
constexpr int kColumns = 20;
constexpr int kRows = 20000;
// Pixels at 96 to the inch: 96 / 25.4. A 297 mm side comes to about 1122 pixels, so twenty columns
// of 50 leave some 122 for the margins.
constexpr double kMMToPixels = 3.77953;
// Twenty columns fit the width of the page: only rows go to further pages.
constexpr double kColumnWidth = 50;
constexpr int kFontPoints = 8;

// The folder is static and declared before the path, since the initialiser uses it; it lasts until
// the program ends and is then removed with the file. Later calls only return the path.
const QString &dbFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString f = dir.filePath(QStringLiteral("table.db"));
        {
            // The inner block matters: db and q must be gone before removeDatabase() is called, or
            // Qt warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("table_writer"));
            db.setDatabaseName(f);
            db.open();
            QSqlQuery q(db);
            QStringList cols, marks;
            for (int c = 1; c <= kColumns; ++c) {
                cols << QStringLiteral("c%1 TEXT").arg(c);
                marks << QStringLiteral("?");
            }
            q.exec(QStringLiteral("CREATE TABLE items (%1)").arg(cols.join(QLatin1Char(','))));
            // One transaction around all 20,000 inserts; otherwise SQLite would commit each row by
            // itself, which is far slower.
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO items VALUES (%1)").arg(marks.join(QLatin1Char(','))));
            for (int r = 0; r < kRows; ++r) {
                // Placeholders count from 0 but column names from 1, so column c1 of the first row
                // holds "r0c0".
                for (int c = 0; c < kColumns; ++c)
                    q.bindValue(c, QStringLiteral("r%1c%2").arg(r).arg(c));
                q.exec();
            }
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("table_writer"));
        return f;
    }();
    return file;
}

// The report: a landscape A4 page whose title band holds a template of a header row
// and a data row; the manual-build script prints the header and then one
// row per record, all columns.
struct TableReport {
    // The order of these members matters. The report is given the address of dataSet, and dataSet
    // that of query; members are destroyed in reverse, so each goes before what it points to. A
    // copy would still point into the original.
    TvdxSqlDataSet query;
    TvdxDBDataset dataSet{nullptr};
    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TableReport()
    {
        query.SetDatabaseFile(dbFile());
        query.SetSQL(QStringLiteral("SELECT * FROM items"));
        // The cell expressions and the script's GetDataset call both look the data up by this
        // name, so the three must change together.
        dataSet.SetUserName(QStringLiteral("items"));
        dataSet.SetDataSet(&query);
        report.DataSets()->Add(&dataSet);
        report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        report.EngineOptions()->SetDestroyForms(false);
        report.SetShowProgress(false);
        // The band is 1000 wide, which is kColumns * kColumnWidth.
        const auto placed =
            vdbench::addPageBand<TvdxReportTitle>(report, QStringLiteral("Title"), QRectF(0, 0, 1000, 40));
        auto *band = placed.band;
        page = placed.page;
        page->SetOrientation(TvdxReportPage::poLandscape);
        auto *table = new TvdxTableObject(band);
        // The script reaches the table by this name.
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(kColumns);
        // Only a template: row 0 is the header and row 1 the data row, the numbers the script
        // passes to PrintRow.
        table->SetRowCount(2);
        for (int c = 0; c < kColumns; ++c) {
            table->Columns(c)->SetWidth(kColumnWidth);
            table->Cells(c, 0)->SetText(QStringLiteral("Col %1").arg(c + 1));
            // Field names count from 1, as dbFile() created them: column 0 shows c1, column 19
            // shows c20.
            table->Cells(c, 1)->SetText(QStringLiteral("[items.\"c%1\"]").arg(c + 1));
            for (int r = 0; r < 2; ++r) {
                table->Cells(c, r)->Font()->SetName(QStringLiteral("Arial"));
                table->Cells(c, r)->Font()->SetSize(kFontPoints);
            }
        }
        // Must match the name of the procedure in the script below.
        table->SetOnManualBuild(QStringLiteral("Build"));
        // The header is printed once, then row 1 once per record, each followed by PrintColumns to
        // put out its cells. ds.First goes back to the first record, so a report prepared again
        // prints the whole table again.
        report.SetScriptText({QStringLiteral("procedure Build(Sender: Variant);"),
                              QStringLiteral("var b: TvdxCustomTableBuilder; ds: TvdxDataSet;"),
                              QStringLiteral("begin"),
                              QStringLiteral("  b := TableObject1.TableBuilder;"),
                              QStringLiteral("  b.PrintRow(0, tbHeader); b.PrintColumns;"),
                              QStringLiteral("  ds := Report.GetDataset('items');"),
                              QStringLiteral("  ds.First;"),
                              QStringLiteral("  while not ds.Eof do begin b.PrintRow(1); b.PrintColumns; ds.Next; end;"),
                              QStringLiteral("end;"),
                              QStringLiteral("begin end.")});
    }
    // Paper less both side margins, in pixels: 297 mm with margins of 10 mm would give 277 *
    // 3.77953, about 1047.
    double printableWidth() const
    {
        return double(page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * kMMToPixels;
    }
    double printableHeight() const
    {
        return double(page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * kMMToPixels;
    }
};

// Returns the number of prepared pages, or -1 if the report could not be prepared.
int prepareOurs(TableReport &r)
{
    if (!r.report.PrepareReport(true))
        return -1;
    return r.report.PreviewPages()->Count();
}

// The peer: the same texts from the same file into a QTextDocument table of
// the same columns, font, borders and repeated header row, laid out on
// pages of the same printable size.
int layoutQt(double width, double height)
{
    QTextDocument doc;
    // The page size passed in already excludes the margins, so the document must not add its own.
    doc.setDocumentMargin(0);
    // The font size is given in pixels here: 8 points * 96 / 72 is about 10.7.
    doc.setDefaultFont(MakeQFont(QStringLiteral("Arial"), kFontPoints * 96.0 / 72, 400, false));
    doc.setPageSize(QSizeF(width, height));
    QTextCursor cursor(&doc);
    QTextTableFormat format;
    format.setCellPadding(1);
    format.setCellSpacing(0);
    format.setBorder(1);
    format.setHeaderRowCount(1);
    QVector<QTextLength> widths;
    for (int c = 0; c < kColumns; ++c)
        widths << QTextLength(QTextLength::FixedLength, kColumnWidth);
    format.setColumnWidthConstraints(widths);
    // One row more than the records, for the header in row 0.
    QTextTable *table = cursor.insertTable(kRows + 1, kColumns, format);
    for (int c = 0; c < kColumns; ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(QStringLiteral("Col %1").arg(c + 1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("table_reader"));
        db.setDatabaseName(dbFile());
        db.open();
        QSqlQuery q(QStringLiteral("SELECT * FROM items"), db);
        // Records start below the header. The bound on r keeps cellAt() within the table even if
        // the query returned more rows.
        int r = 1;
        while (q.next() && r <= kRows) {
            for (int c = 0; c < kColumns; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(q.value(c).toString());
            ++r;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("table_reader"));
    // Qt lays a document out lazily; asking for the page count makes it finish, so the layout
    // falls within the timed call.
    return doc.pageCount();
}

void BM_TablePaginate(benchmark::State &state)
{
    // Built outside the loop, so neither the setup nor writing the database on first use is timed.
    // The same report is prepared on each iteration.
    TableReport r;
    int pages = 0;
    for (auto _ : state)
        pages = prepareOurs(r);
    state.counters["pages"] = pages;
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_TablePaginate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextDocumentTable(benchmark::State &state)
{
    // This report is never prepared; it only supplies the page size and makes sure the database
    // exists.
    TableReport r;
    int pages = 0;
    for (auto _ : state)
        pages = layoutQt(r.printableWidth(), r.printableHeight());
    state.counters["pages"] = pages;
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_TextDocumentTable)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableVsTextDocumentRatio(benchmark::State &state)
{
    TableReport r;
    // Once before: the file and the fonts are warm for both.
    prepareOurs(r);
    layoutQt(r.printableWidth(), r.printableHeight());
    double ours = 0, qt = 0;
    int ourPages = 0, qtPages = 0;
    for (auto _ : state) {
        // The reading at t1 ends our share and starts Qt's, so the two stretches meet without a
        // gap.
        const auto t0 = std::chrono::steady_clock::now();
        ourPages = prepareOurs(r);
        const auto t1 = std::chrono::steady_clock::now();
        qtPages = layoutQt(r.printableWidth(), r.printableHeight());
        const auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        qt += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_s"] = ours;
    state.counters["qt_s"] = qt;
    // Below 1 means ours was faster: 3 s against 6 s gives 0.5. The test avoids dividing by zero.
    state.counters["ratio"] = qt > 0 ? ours / qt : 0;
    state.counters["pages"] = ourPages;
    state.counters["qt_pages"] = qtPages;
}
BENCHMARK(BM_TableVsTextDocumentRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
