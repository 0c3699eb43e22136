// A 1,000-page prepared report of framed text cells, lines, shapes and fills
// exported to PDF in memory through the export loop, and beside it, in the
// same run, cairo's PDF surface drawing the same content: time and bytes of
// both, and their ratios (ours over cairo's) on the cairo run. Then the whole
// job: a template of a master band of framed cells over 3,000 SQLite rows
// prepared and written to a file, against a query walk drawing the same pages
// with cairo into a file.
#include "BenchSupport.h"
#include "export/pdf/vdxExportPDF.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_shape.h"

#include <benchmark/benchmark.h>

#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxDBSet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <limits>

#ifdef VD_HAVE_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>
#endif

namespace {

// Times PDF writing in two pairs of benchmarks, the report's own export first and cairo second in
// each pair. The grid pair draws the same generated cells: PreparedGrid fills the prepared pages
// once and BM_PdfExport only exports them, while BM_CairoPdf repeats the layout by hand in
// drawPage. The job pair starts from one shared SQLite file and goes through JobReport on one side
// and a plain query loop on the other. Each first benchmark leaves its mean time and size in
// globals, which the second divides by its own. The registration order therefore matters: if the
// first did not run, the ratio counters are left out.
constexpr int kPages = 1000;
constexpr int kRows = 24, kColumns = 4;
// Report units of 1/96 inch. The grid ends at 20 + 4 * 170 = 700 across and 120 + 24 * 36 = 984
// down, inside an A4 page of about 794 by 1123.
constexpr double kCellW = 170, kCellH = 36, kLeft = 20, kTop = 120;

using vdbench::CountingSink;

// Both sides of the grid pair take their texts from here, so they write the same strings.
QString cellText(int page, int row, int column)
{
    return QStringLiteral("Item %1-%2 col %3").arg(page).arg(row).arg(column);
}

// The prepared report: per page a band of framed cells, a header shape with
// a gradient, an ellipse, a hatched box and two lines.
struct PreparedGrid {
    TvdxReport report;
    // Kept so that the texts can be replaced for each page without building new memos.
    QList<TvdxMemoView *> cells;

    PreparedGrid()
    {
        const auto [page, band] = vdbench::addPageBand(report);

        auto *header = new TvdxShapeView(band);
        header->SetName(QStringLiteral("Header"));
        header->SetBounds(kLeft, 20, kCellW * kColumns, 60);
        // The fill type is set before the casts: qobject_cast gives null for a fill of another
        // class, and the shapes below are cast to TvdxBrushFill with no type set.
        header->SetFillType(ftGradient);
        qobject_cast<TvdxGradientFill *>(header->Fill())->SetStartColor(clWhite);
        // The low byte is red, so this is red 0x40, green 0x80, blue 0xC0, the end colour of the
        // gradient in drawPage.
        qobject_cast<TvdxGradientFill *>(header->Fill())->SetEndColor(0xC08040);
        auto *ellipse = new TvdxShapeView(band);
        ellipse->SetName(QStringLiteral("Logo"));
        ellipse->SetShape(TvdxShapeView::skEllipse);
        ellipse->SetBounds(kLeft + 10, 25, 50, 50);
        qobject_cast<TvdxBrushFill *>(ellipse->Fill())->SetBackColor(0x2040C0);
        auto *hatch = new TvdxShapeView(band);
        hatch->SetName(QStringLiteral("Stamp"));
        hatch->SetBounds(kLeft + kCellW * kColumns - 120, 25, 100, 50);
        qobject_cast<TvdxBrushFill *>(hatch->Fill())->SetBackColor(clYellow);
        for (int i = 0; i < 2; ++i) {
            auto *line = new TvdxLineView(band);
            line->SetName(QStringLiteral("Rule%1").arg(i + 1));
            // A height of 0 makes the line horizontal. The two lie at 95 and 105, with widths 1
            // and 2; drawPage repeats these numbers.
            line->SetBounds(kLeft, 95 + i * 10, kCellW * kColumns, 0);
            line->Frame()->SetWidth(1 + i);
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                auto *m = new TvdxMemoView(band);
                m->SetName(QStringLiteral("Cell%1_%2").arg(r).arg(c));
                m->SetBounds(kLeft + c * kCellW, kTop + r * kCellH, kCellW, kCellH);
                m->Font()->SetName(QStringLiteral("Arial"));
                m->Font()->SetSize(10);
                m->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight
                                                             | TvdxFrame::ftTop | TvdxFrame::ftBottom));
                if (r % 2)
                    qobject_cast<TvdxBrushFill *>(m->Fill())->SetBackColor(0xF0F0F0);
                // Appended row by row, so the cell at r, c has the index r * kColumns + c: row 2,
                // column 1 is 9.
                cells << m;
            }

        auto &store = vdbench::startStore(report, page);
        // The same 96 memos serve all the pages. The page is added first, then the texts are set,
        // and only then is the band added, so page p gets the texts of p.
        for (int p = 0; p < kPages; ++p) {
            store.AddPage(page);
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kColumns; ++c)
                    cells[r * kColumns + c]->SetText(cellText(p, r, c));
            store.AddObject(band);
        }
    }

    // Built on the first call and kept until the program ends. BM_PdfExport calls it before its
    // loop, which keeps the building of 1,000 pages out of the measured time.
    static PreparedGrid &Get()
    {
        static PreparedGrid grid;
        return grid;
    }
};

// Mean seconds per iteration and the size of the last PDF, left by BM_PdfExport for BM_CairoPdf.
// Zero means there is no result to compare with.
double g_oursSeconds = 0, g_oursBytes = 0;

// VD_BENCH_PDF_DIR=dir keeps each side's last PDF of the grid as dir/<name>,
// to see where their bytes go.
bool keepPdf(const char *name, const QByteArray &bytes)
{
    const QString dir = qEnvironmentVariable("VD_BENCH_PDF_DIR");
    // Nothing to keep counts as success, so the benchmarks go on.
    if (dir.isEmpty())
        return true;
    QFile out(dir + QLatin1Char('/') + QLatin1String(name));
    // A short write counts as a failure. The flush brings out errors of the buffered data, such as
    // a full disk, which closing in the destructor would not report.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
}

// The limit given to CountingSink: 0 when no folder is set, otherwise so large that sink.head can
// hold the whole PDF for keepPdf.
qint64 keptBytes() { return qEnvironmentVariableIsEmpty("VD_BENCH_PDF_DIR") ? 0 : std::numeric_limits<qint64>::max(); }

void BM_PdfExport(benchmark::State &state)
{
    PreparedGrid &grid = PreparedGrid::Get();
    qint64 bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetShowProgress(false);
        CountingSink sink(keptBytes());
        f.SetStream(&sink);
        if (!grid.report.PreviewPages()->Export(&f)) {
            state.SkipWithError("the export failed");
            return;
        }
        bytes = sink.bytes;
        if (!keepPdf("grid.pdf", sink.head)) {
            state.SkipWithError("the PDF could not be kept");
            return;
        }
        // Read while the exporter and the sink still exist, so their teardown is not in this sum,
        // though it is in the benchmark's own wall time.
        seconds += t.nsecsElapsed() / 1e9;
    }
    g_oursSeconds = seconds / double(state.iterations());
    g_oursBytes = double(bytes);
    state.counters["pages/s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["bytes/page"] = double(bytes) / kPages;
}
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#ifdef VD_HAVE_CAIRO

// What cairo writes: counted, and kept when asked to.
struct CairoOut {
    qint64 bytes = 0;
    QByteArray kept;
    bool keep = !qEnvironmentVariableIsEmpty("VD_BENCH_PDF_DIR");
};

// Cairo calls this many times for one PDF, with a piece of the output each time. Any status but
// success would put the surface into an error state.
cairo_status_t countBytes(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<CairoOut *>(closure);
    out->bytes += length;
    if (out->keep)
        out->kept.append(reinterpret_cast<const char *>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// Takes colours in the report's byte order, so both sides can use the same literals: 0x2040C0
// gives red 0xC0, green 0x40, blue 0x20.
void rgb(cairo_t *cr, unsigned bgr)
{
    cairo_set_source_rgb(cr, (bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0, ((bgr >> 16) & 0xFF) / 255.0);
}

// The peer: the same page as the prepared one, in points: the same shapes,
// fills, line widths and texts in the same font and size.
void drawPage(cairo_t *cr, int page)
{
    // Report units to points: 72 / 96. A cell of 170 by 36 becomes 127.5 by 27 points.
    const double k = 0.75;
    cairo_pattern_t *g = cairo_pattern_create_linear(kLeft * k, 0, (kLeft + kCellW * kColumns) * k, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0x40 / 255.0, 0x80 / 255.0, 0xC0 / 255.0);
    cairo_rectangle(cr, kLeft * k, 20 * k, kCellW * kColumns * k, 60 * k);
    cairo_set_source(cr, g);
    // Filling with preserve keeps the path, so the stroke below outlines the same rectangle. The
    // stroke then clears it for the next shape.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern as its source; this gives back only the
    // one from the creation.
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, k);
    cairo_stroke(cr);
    cairo_save(cr);
    // The centre of the ellipse: its box starts at kLeft + 10, 25 and is 50 wide and high, so the
    // middle is kLeft + 35, 50 and the radius 25.
    cairo_translate(cr, (kLeft + 35) * k, 50 * k);
    cairo_arc(cr, 0, 0, 25 * k, 0, 2 * M_PI);
    // Restoring undoes the translation but not the path, which is not part of the saved state. The
    // circle stays where it was built and is filled and stroked below.
    cairo_restore(cr);
    rgb(cr, 0x2040C0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_rectangle(cr, (kLeft + kCellW * kColumns - 120) * k, 25 * k, 100 * k, 50 * k);
    rgb(cr, 0x00FFFF);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    for (int i = 0; i < 2; ++i) {
        cairo_set_line_width(cr, (1 + i) * k);
        cairo_move_to(cr, kLeft * k, (95 + i * 10) * k);
        cairo_line_to(cr, (kLeft + kCellW * kColumns) * k, (95 + i * 10) * k);
        cairo_stroke(cr);
    }
    // Back to one unit, since the loop above ends with a width of 2 * k.
    cairo_set_line_width(cr, k);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Already in points, so it is not multiplied by k.
    cairo_set_font_size(cr, 10);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const double x = (kLeft + c * kCellW) * k, y = (kTop + r * kCellH) * k;
            const double w = kCellW * k, h = kCellH * k;
            if (r % 2) {
                cairo_rectangle(cr, x, y, w, h);
                rgb(cr, 0xF0F0F0);
                // The fill clears the path, so the frame below has to add its rectangle again.
                cairo_fill(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            // A frame of all four sides in one style is one stroked
            // rectangle, as the report writes it ("re" then "S").
            cairo_rectangle(cr, x, y, w, h);
            cairo_stroke(cr);
            // Cairo places text by its baseline: 11 points below the top of the cell and 1.5 in
            // from its left side.
            cairo_move_to(cr, x + 1.5, y + 11);
            cairo_show_text(cr, cellText(page, r, c).toUtf8().constData());
        }
}

void BM_CairoPdf(benchmark::State &state)
{
    qint64 bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        CairoOut out;
        // A4 in points: 210 / 25.4 * 72 by 297 / 25.4 * 72.
        cairo_surface_t *s = cairo_pdf_surface_create_for_stream(countBytes, &out, 595.28, 841.89);
        cairo_t *cr = cairo_create(s);
        for (int p = 0; p < kPages; ++p) {
            drawPage(cr, p);
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        // Finishing writes what is still held back, such as fonts and the end of the file, through
        // countBytes. It must come before the time and out.bytes are read, and while out still
        // exists.
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
        seconds += t.nsecsElapsed() / 1e9;
        bytes = out.bytes;
        if (!keepPdf("grid-cairo.pdf", out.kept)) {
            state.SkipWithError("the PDF could not be kept");
            return;
        }
    }
    seconds /= double(state.iterations());
    state.counters["pages/s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["bytes/page"] = double(bytes) / kPages;
    // Ratios above 1 mean that the report's export took longer or wrote more. They are left out
    // when either side has no result.
    if (g_oursSeconds > 0 && seconds > 0 && bytes > 0) {
        state.counters["time_ratio"] = g_oursSeconds / seconds;
        state.counters["bytes_ratio"] = g_oursBytes / double(bytes);
    }
}
BENCHMARK(BM_CairoPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#endif

// ---- the whole job: template and rows to a file ------------------------------------
constexpr int kJobRows = 3000;
constexpr double kJobBandH = 36;

// Created on first use and removed with the database and the PDFs in it when the program ends.
QTemporaryDir &jobDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The texts after the first column repeat every 97 rows: row 100, column 2 gives "Value 2 of 3".
QString jobCell(int row, int column)
{
    return column == 0 ? QStringLiteral("Item %1").arg(row)
                       : QStringLiteral("Value %1 of %2").arg(column).arg(row % 97);
}

// A table "items" (Id, A, B, C) of kJobRows rows, made once.
QString jobDatabase()
{
    // The lambda runs on the first call only; later calls return the path of the finished
    // database.
    static const QString file = [] {
        const QString path = jobDir().filePath(QStringLiteral("items.db"));
        const QString conn = QStringLiteral("bench_pdf_writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE items (Id VARCHAR(40), A VARCHAR(40), B VARCHAR(40), C VARCHAR(40))"));
            // One transaction for all the rows. Without it SQLite would commit each of the 3,000
            // inserts on its own, which is far slower.
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO items VALUES (?, ?, ?, ?)"));
            for (int r = 0; r < kJobRows; ++r) {
                for (int c = 0; c < 4; ++c)
                    q.bindValue(c, jobCell(r, c));
                q.exec();
            }
            db.commit();
            db.close();
        }
        // A connection may be removed only when no database or query object uses it any more,
        // hence the inner block that ends before this line.
        QSqlDatabase::removeDatabase(conn);
        return path;
    }();
    return file;
}

// The template: an A4 page with 10 mm margins and a master band of four
// framed cells filled from the row.
struct JobReport {
    JobReport()
    {
        vdxRegisterReportClasses();
        query.SetDatabaseFile(jobDatabase());
        // Rows come in the order of insertion. The cairo job runs the same statement, so both
        // sides print the same sequence.
        query.SetSQL(QStringLiteral("SELECT * FROM items ORDER BY rowid"));
        // The name by which the memo expressions below refer to this data set.
        dataSet.SetUserName(QStringLiteral("items"));
        dataSet.SetDataSet(&query);
        report.DataSets()->Add(&dataSet);
        report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        const auto [page, band] = vdbench::addPageBand<TvdxMasterData>(report, QStringLiteral("MasterData1"),
                                                                       QRectF(0, 0, kCellW * kColumns, kJobBandH));
        for (auto set : {&TvdxReportPage::SetLeftMargin, &TvdxReportPage::SetRightMargin,
                         &TvdxReportPage::SetTopMargin, &TvdxReportPage::SetBottomMargin})
            (page->*set)(10);
        band->SetDataSet(&dataSet);
        const char *fields[] = {"Id", "A", "B", "C"};
        for (int c = 0; c < kColumns; ++c) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Cell%1").arg(c));
            m->SetBounds(c * kCellW, 0, kCellW, kJobBandH);
            // Column 1 gives [items."A"], which the engine replaces with the value of the current
            // row.
            m->SetText(QStringLiteral("[items.\"%1\"]").arg(QLatin1String(fields[c])));
            m->Font()->SetName(QStringLiteral("Arial"));
            m->Font()->SetSize(10);
            m->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop
                                                         | TvdxFrame::ftBottom));
        }
    }
    // The order of the members matters: they are destroyed from the last to the first, so the
    // report goes before the data set it uses, and the data set before its query.
    TvdxSqlDataSet query;
    TvdxDBDataset dataSet{nullptr};
    TvdxReport report;
};

// The same hand-over as for the grid, from BM_PdfJobEndToEnd to BM_CairoJobEndToEnd, with the page
// count added.
double g_jobSeconds = 0, g_jobBytes = 0;
int g_jobPages = 0;

void BM_PdfJobEndToEnd(benchmark::State &state)
{
    // Fills the database before the loop; the call inside JobReport then only returns the path, so
    // making the table is not timed.
    const QString db = jobDatabase();
    const QString file = jobDir().filePath(QStringLiteral("job.pdf"));
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The template is built anew in each iteration, inside the timing, as part of the job.
        JobReport job;
        if (!job.report.PrepareReport(true)) {
            state.SkipWithError(job.report.ErrorMessage().toUtf8().constData());
            return;
        }
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetShowProgress(false);
        f.SetFileName(file);
        if (!job.report.PreviewPages()->Export(&f)) {
            state.SkipWithError("the export failed");
            return;
        }
        seconds += t.nsecsElapsed() / 1e9;
        g_jobPages = job.report.PreviewPages()->Count();
    }
    g_jobSeconds = seconds / double(state.iterations());
    // Each iteration writes to the same path, so this is the size of the last PDF.
    g_jobBytes = double(QFileInfo(file).size());
    state.counters["pages"] = g_jobPages;
    state.counters["MB"] = g_jobBytes / 1e6;
    state.counters["rows/s"] =
        benchmark::Counter(double(kJobRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfJobEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

#ifdef VD_HAVE_CAIRO
// The peer: the same rows walked by a query and drawn page by page, as many
// bands to a page as fit, into a file; each cell a stroked rectangle and its
// text, as the report writes a framed memo.
void BM_CairoJobEndToEnd(benchmark::State &state)
{
    const QString db = jobDatabase();
    const QByteArray file = jobDir().filePath(QStringLiteral("cairo-job.pdf")).toLocal8Bit();
    // The report's 10 mm page margin in points, about 28.35.
    const double k = 0.75, margin = 10 * 72 / 25.4;
    // The height between the margins is 277 mm, or about 1047 units; divided by 36 and cut to a
    // whole number, that is 29 bands.
    const int perPage = int((297 - 20) / 25.4 * 96 / kJobBandH);
    const QString conn = QStringLiteral("bench_pdf_reader");
    double seconds = 0;
    int pages = 0;
    {
        // Opened once before the loop, so the time covers the query and the drawing but not the
        // connecting.
        QSqlDatabase dbc = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        dbc.setDatabaseName(db);
        dbc.open();
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            cairo_surface_t *s = cairo_pdf_surface_create(file.constData(), 595.28, 841.89);
            cairo_t *cr = cairo_create(s);
            cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, 10);
            // Font, size and line width outlast cairo_show_page, so setting them once per file is
            // enough. The source colour stays at cairo's default, black.
            cairo_set_line_width(cr, k);
            QSqlQuery q(dbc);
            // Rows are read once from first to last, so the query need not cache those already
            // passed.
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT * FROM items ORDER BY rowid"));
            int onPage = 0;
            pages = 0;
            while (q.next()) {
                // A page is closed only when another row needs room, so a full last page leaves no
                // blank one behind it. Finishing the surface writes the page still open.
                if (onPage == perPage) {
                    cairo_show_page(cr);
                    onPage = 0;
                }
                // Counted when a page gets its first band: 3,000 rows at 29 to a page make 104
                // pages, and no rows would make none.
                if (onPage == 0)
                    ++pages;
                // The last band of a full page starts at 28.35 + 28 * 27 = 784.35 and ends at
                // 811.35, just above the bottom margin at 813.54.
                const double y = margin + onPage * kJobBandH * k, h = kJobBandH * k;
                for (int c = 0; c < kColumns; ++c) {
                    const double x = margin + c * kCellW * k, w = kCellW * k;
                    cairo_rectangle(cr, x, y, w, h);
                    cairo_stroke(cr);
                    cairo_move_to(cr, x + 1.5, y + 11);
                    cairo_show_text(cr, q.value(c).toString().toUtf8().constData());
                }
                ++onPage;
            }
            cairo_destroy(cr);
            cairo_surface_finish(s);
            cairo_surface_destroy(s);
            seconds += t.nsecsElapsed() / 1e9;
        }
    }
    QSqlDatabase::removeDatabase(conn);
    seconds /= double(state.iterations());
    const double bytes = double(QFileInfo(QString::fromLocal8Bit(file)).size());
    state.counters["pages"] = pages;
    state.counters["MB"] = bytes / 1e6;
    if (g_jobSeconds > 0 && seconds > 0 && bytes > 0) {
        state.counters["time_ratio"] = g_jobSeconds / seconds;
        state.counters["bytes_ratio"] = g_jobBytes / bytes;
        // The two sides may break the rows into different numbers of pages, so the sizes are also
        // compared per page.
        if (pages > 0 && g_jobPages > 0)
            state.counters["bytes_per_page_ratio"] = (g_jobBytes / g_jobPages) / (bytes / pages);
    }
}
BENCHMARK(BM_CairoJobEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif

} // namespace
