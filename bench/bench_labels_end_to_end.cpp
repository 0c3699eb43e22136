// A label job from end to end: the serial-label template (three texts, a
// Code 128 and a QR code on 100 x 50 mm) loaded, prepared over a generated
// SQLite table of 10,000 or 100,000 rows and exported to ZPL bytes, in vector
// mode (straight from the rows, also with the barcodes bound by Expression,
// and through the engine) and in bitmap mode at 8 and 12 dots/mm, one
// thread. Beside it the floor: a plain QSqlQuery walk over the same table
// writing the same vector ZPL text by hand (checked byte for byte against the
// export once). Counters: labels per second and the peak resident memory a
// run adds. BM_LabelRoads runs the quick road, the engine road and the floor
// in turn within each iteration, each iteration starting with the next one,
// so that their ratios come from the same moments of a busy machine and
// none carries the others' warm-up; BM_BindingRoads does the same for the
// barcodes bound by DataField and by Expression. BM_TemplateRoads does the same for the
// benchmark's template and the two bundled samples (their barcodes size
// themselves, as new ones do) over a generated table of detail lines, in
// both modes.
#include "BenchSupport.h"
#include "export/zpl/vdxExportZPL.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

using vdbench::CountingSink;

struct Job {
    QTemporaryDir dir;
    QString db, templ, error;
    // The same label with its barcodes bound by Expression, as most
    // templates bind them (in angle brackets as the designer's data tree
    // inserts a field, in brackets as texts write it): the same bytes on
    // either road.
    QString expressionTempl;

    const int rows;

    explicit Job(int rowCount) : rows(rowCount)
    {
        templ = QStringLiteral(VD_SOURCE_DIR "/tests/data/zpl/serial-100x50.vd3");
        if (!QFile::exists(templ)) {
            error = QStringLiteral("no template ") + templ;
            return;
        }
        {
            QFile in(templ);
            QByteArray t = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
            t.replace("DataSetName=\"serials\" DataField=\"Serial\"", "Expression=\"&lt;serials.&#34;Serial&#34;&gt;\"");
            t.replace("DataSetName=\"serials\" DataField=\"Url\"", "Expression=\"[serials.&#34;Url&#34;]\"");
            expressionTempl = dir.filePath(QStringLiteral("serial-expression.vd3"));
            QFile out(expressionTempl);
            if (!t.contains("Expression=") || !out.open(QIODevice::WriteOnly) || out.write(t) != t.size()
                || !out.flush()) {
                error = QStringLiteral("cannot write ") + expressionTempl;
                return;
            }
        }
        db = dir.filePath(QStringLiteral("serials.db"));
        const QString conn = QStringLiteral("bench-labels-writer");
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            c.setDatabaseName(db);
            c.open();
            QSqlQuery q(c);
            const QString numbers
                = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                      .arg(rows);
            q.exec(QStringLiteral("CREATE TABLE serials (Serial TEXT, Product TEXT, Lot TEXT, Url TEXT)"));
            q.exec(numbers
                   + QStringLiteral("INSERT INTO serials SELECT printf('SN%08d', i), printf('Thermal label printer "
                                    "model %d', i % 7 + 1), printf('L%04d-%02d', i / 500, i % 12 + 1), "
                                    "printf('https://example.org/s/SN%08d', i) FROM n"));
            // The samples' detail lines: descriptions of the demo's length
            // and EAN-13 codes with their check digit.
            q.exec(QStringLiteral("CREATE TABLE DetailTable (DetailID INTEGER, Description TEXT, Quantity INTEGER, "
                                  "Amount REAL, CertificateCode TEXT)"));
            q.exec(numbers
                   + QStringLiteral(
                       "INSERT INTO DetailTable SELECT i, printf('%s %d', CASE i % 4 WHEN 0 THEN 'Copper wire 2.5 mm' "
                       "WHEN 1 THEN 'Junction box IP55' WHEN 2 THEN 'Circuit breaker B16' ELSE 'Ceiling rose' END, "
                       "i % 97), i % 12 + 1, (i % 400) / 20.0, c || ((10 - (substr(c,1,1) + 3 * substr(c,2,1) "
                       "+ substr(c,3,1) + 3 * substr(c,4,1) + substr(c,5,1) + 3 * substr(c,6,1) + substr(c,7,1) "
                       "+ 3 * substr(c,8,1) + substr(c,9,1) + 3 * substr(c,10,1) + substr(c,11,1) "
                       "+ 3 * substr(c,12,1)) % 10) % 10) FROM (SELECT i, printf('400638%06d', i) AS c FROM n)"));
            c.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }

    // One table per row count, made on first use and kept for the run.
    static Job &Get(int rows)
    {
        static std::map<int, std::unique_ptr<Job>> jobs;
        std::unique_ptr<Job> &job = jobs[rows];
        if (!job)
            job = std::make_unique<Job>(rows);
        return *job;
    }
};

// A template and the data set it binds, with its query.
struct Label {
    QString templ, dataSet, sql;
};

Label serialLabel(const Job &job, bool expression = false)
{
    return {expression ? job.expressionTempl : job.templ, QStringLiteral("serials"),
            QStringLiteral("SELECT * FROM \"serials\" ORDER BY rowid")};
}

// The bundled samples with the queries of the demo's window (the codes
// stored without dashes).
const Label kSamples[] = {
    {QStringLiteral(VD_SOURCE_DIR "/samples/product-label.vd3"), QStringLiteral("vdxDBDataset1"),
     QStringLiteral("SELECT DetailID, Description, Quantity, Amount, CertificateCode FROM DetailTable "
                    "ORDER BY DetailID")},
    {QStringLiteral(VD_SOURCE_DIR "/samples/serial-label.vd3"), QStringLiteral("vdxDBDataset3"),
     QStringLiteral("SELECT DetailID, Description, Quantity, 'CERT' AS Seria, printf('%03d', DetailID) AS Nr "
                    "FROM DetailTable ORDER BY DetailID")},
};

// Template and database to ZPL bytes, as vd-zpl does it: labels stream out
// while the rows are prepared.
bool runLabel(const Job &job, const Label &label, bool bitmap, CountingSink &sink, QString &error, bool direct = true,
              TvdxZPLExport::TZplDensity density = TvdxZPLExport::d8_dpmm_203_dpi)
{
    TvdxSqlDataSet query;
    query.SetDatabaseFile(job.db);
    query.SetSQL(label.sql);
    TvdxDBDataset dataSet;
    dataSet.SetUserName(label.dataSet);
    dataSet.SetDataSet(&query);
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    if (!report.LoadFromFile(label.templ)) {
        error = QStringLiteral("cannot load the template: ") + report.ErrorMessage();
        return false;
    }
    if (!report.DataSets()->Find(&dataSet))
        report.DataSets()->Add(&dataSet);
    TvdxZPLExport filter(nullptr, true);
    filter.SetPrintAsBitmap(bitmap);
    filter.SetFZplDensity(density);
    filter.SetDirectLabels(direct);
    filter.SetShowProgress(false);
    filter.SetStream(&sink);
    if (!report.PrepareAndExport(&filter)) {
        error = QStringLiteral("the job failed: ") + report.ErrorMessage();
        return false;
    }
    if (direct && !filter.LastJobDirect()) {
        error = QStringLiteral("the job went through the engine: ") + filter.LastJobEngineReason();
        return false;
    }
    return true;
}

bool runJob(const Job &job, bool bitmap, CountingSink &sink, QString &error, bool direct = true,
            bool expression = false, TvdxZPLExport::TZplDensity density = TvdxZPLExport::d8_dpmm_203_dpi)
{
    return runLabel(job, serialLabel(job, expression), bitmap, sink, error, direct, density);
}

// The floor: the same vector labels written by hand from a bare query walk.
qint64 writeFloor(const Job &job, QIODevice &out)
{
    const QString conn = QStringLiteral("bench-labels-floor");
    qint64 labels = 0;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        c.setDatabaseName(job.db);
        c.open();
        QSqlQuery q(c);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT Serial, Product, Lot, Url FROM serials ORDER BY rowid"));
        QByteArray buf("\r\n");
        while (q.next()) {
            const QByteArray serial = q.value(0).toString().toUtf8();
            buf += "^XA^CI28\r\n\r\n^FO21,17^FB486,1,0,L,0\r\n^FWN\r\n^AA,21,10\r\n^FD";
            buf += q.value(1).toString().toUtf8();
            buf += "^FS\r\n^FO21,68^FB486,2,0,L,0\r\n^FWN\r\n^AA,18,9\r\n^FDS/N ";
            buf += serial;
            buf += "^FS\r\n^FO21,114^FB486,2,0,L,0\r\n^FWN\r\n^AA,18,9\r\n^FDLot ";
            buf += q.value(2).toString().toUtf8();
            buf += "^FS\r\n^FO21,178^BY2,,148\r\n^FWN\r\n^BC,,Y,N,N\r\n^FD";
            buf += serial;
            buf += "^FS\r\n^FO541,63^BY9,,233\r\n^FWN\r\n^BY2,2,0\r\n^BQ,2,9\r\n^FDMA,";
            buf += q.value(3).toString().toUtf8();
            buf += "^FS\r\n^XZ";
            ++labels;
            if (buf.size() >= 64 * 1024) {
                out.write(buf);
                buf.clear();
            }
        }
        buf += "\r\n";
        out.write(buf);
        c.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return labels;
}

void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

Job *readyJob(benchmark::State &state, bool withFloor);

void endToEnd(benchmark::State &state, bool bitmap, bool direct = true, bool expression = false,
              TvdxZPLExport::TZplDensity density = TvdxZPLExport::d8_dpmm_203_dpi)
{
    Job *ready = readyJob(state, false);
    if (!ready)
        return;
    Job &job = *ready;
    // The peak a job adds, from one run outside the timing: trimming the heap
    // before it would otherwise be timed too, which the floor is not.
    double growth = 0;
    {
        CountingSink sink;
        const double before = vdbench::procStatusMiB("VmRSS:");
        resetPeak();
        QString error;
        if (!runJob(job, bitmap, sink, error, direct, expression, density)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        growth = vdbench::procStatusMiB("VmHWM:") - before;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        QString error;
        if (!runJob(job, bitmap, sink, error, direct, expression, density)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        bytes = sink.bytes;
    }
    state.counters["labels/s"] =
        benchmark::Counter(double(job.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/label"] = double(bytes) / job.rows;
    state.counters["peak_growth_MiB"] = growth;
}

// Written straight from the rows (the template is simple enough).
void BM_LabelsVector(benchmark::State &state) { endToEnd(state, false); }
BENCHMARK(BM_LabelsVector)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);

// Bound by Expression instead of DataField: the same road and bytes; a plain
// field expression is read as the field is (BM_BindingRoads gives the ratio).
void BM_LabelsVectorExpression(benchmark::State &state) { endToEnd(state, false, true, true); }
BENCHMARK(BM_LabelsVectorExpression)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same job through the engine's prepared pages.
void BM_LabelsVectorEngine(benchmark::State &state) { endToEnd(state, false, false); }
BENCHMARK(BM_LabelsVectorEngine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_LabelsBitmap(benchmark::State &state) { endToEnd(state, true); }
BENCHMARK(BM_LabelsBitmap)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same bitmap labels for a 300 dpi printer: 2.25 times the dots.
void BM_LabelsBitmap12(benchmark::State &state) { endToEnd(state, true, true, false, TvdxZPLExport::d12_dpmm_300_dpi); }
BENCHMARK(BM_LabelsBitmap12)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2);

// Once per table: the floor writes what the export writes, on either road.
const char *floorMismatch(const Job &job)
{
    CountingSink exported(1 << 30), engine(1 << 30), floor(1 << 30);
    QString error;
    CountingSink expression(1 << 30);
    static QByteArray message;
    if (!runJob(job, false, exported, error) || !runJob(job, false, engine, error, false)
        || !runJob(job, false, expression, error, true, true)) {
        message = error.toUtf8();
        return message.constData();
    }
    writeFloor(job, floor);
    if (exported.head != floor.head || engine.head != floor.head || expression.head != floor.head)
        return "the floor writes other bytes than the export";
    return nullptr;
}

// The job of the benchmark's label count, or null (the benchmark skipped with
// the cause) when it could not be made or, where the floor is timed beside
// it, when the floor writes other bytes than the export.
Job *readyJob(benchmark::State &state, bool withFloor)
{
    Job &job = Job::Get(int(state.range(0)));
    if (!job.error.isEmpty()) {
        state.SkipWithError(job.error.toUtf8().constData());
        return nullptr;
    }
    if (withFloor)
        if (const char *mismatch = floorMismatch(job)) {
            state.SkipWithError(mismatch);
            return nullptr;
        }
    return &job;
}

void BM_LabelsFloor(benchmark::State &state)
{
    Job *ready = readyJob(state, true);
    if (!ready)
        return;
    Job &job = *ready;
    qint64 labels = 0;
    for (auto _ : state) {
        CountingSink sink;
        labels = writeFloor(job, sink);
    }
    state.counters["labels/s"] =
        benchmark::Counter(double(labels) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelsFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the roads of one iteration one after the other, each timed on this
// thread's processor clock and its time added to its own total, the
// iteration-th road first: over the iterations each road starts as often as
// another, so none always carries the warm-up of the next (the file's pages
// in the cache, the heap grown). False, with the state skipped with the
// error, when a road fails.
template <size_t N>
bool inTurn(benchmark::State &state, size_t iteration, const std::function<bool(QString &)> (&roads)[N],
            double (&seconds)[N])
{
    for (size_t k = 0; k < N; ++k) {
        const size_t road = (iteration + k) % N;
        QString error;
        const double t0 = threadSeconds();
        if (!roads[road](error)) {
            state.SkipWithError(error.toUtf8().constData());
            return false;
        }
        seconds[road] += threadSeconds() - t0;
    }
    return true;
}

// The quick road, the engine road and the floor one after the other in each
// iteration, each in turn first, timed on this thread's processor clock:
// labels per second of each, and the engine road's and the quick road's
// time as multiples. The floor writes the export's bytes (readyJob checks).
void BM_LabelRoads(benchmark::State &state)
{
    Job *ready = readyJob(state, true);
    if (!ready)
        return;
    Job &job = *ready;
    const std::function<bool(QString &)> roads[] = {
        [&](QString &error) {
            CountingSink sink;
            return runJob(job, false, sink, error);
        },
        [&](QString &error) {
            CountingSink sink;
            return runJob(job, false, sink, error, false);
        },
        [&](QString &) {
            CountingSink sink;
            writeFloor(job, sink);
            return true;
        },
    };
    double seconds[3] = {};
    size_t iteration = 0;
    for (auto _ : state)
        if (!inTurn(state, iteration++, roads, seconds))
            return;
    const double quick = seconds[0], engine = seconds[1], floor = seconds[2];
    const double labels = double(job.rows) * double(state.iterations());
    state.counters["quick_labels/s"] = labels / quick;
    state.counters["engine_labels/s"] = labels / engine;
    state.counters["floor_labels/s"] = labels / floor;
    state.counters["engine/quick"] = engine / quick;
    state.counters["quick/floor"] = quick / floor;
    state.counters["engine/floor"] = engine / floor;
}
// A multiple of the three roads' count of iterations: each starts as often.
BENCHMARK(BM_LabelRoads)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The quick road with the barcodes bound by DataField and by Expression,
// each in turn first within each iteration, as in BM_LabelRoads: the time of
// the expression-bound job as a multiple of the field-bound one's. Both
// write the same bytes (checked by floorMismatch for the runs above; here
// by their counts).
void BM_BindingRoads(benchmark::State &state)
{
    Job *ready = readyJob(state, false);
    if (!ready)
        return;
    Job &job = *ready;
    qint64 written[2] = {};
    const std::function<bool(QString &)> roads[] = {
        [&](QString &error) {
            CountingSink sink;
            const bool ok = runJob(job, false, sink, error);
            written[0] = sink.bytes;
            return ok;
        },
        [&](QString &error) {
            CountingSink sink;
            const bool ok = runJob(job, false, sink, error, true, true);
            written[1] = sink.bytes;
            return ok;
        },
    };
    double seconds[2] = {};
    size_t iteration = 0;
    for (auto _ : state) {
        if (!inTurn(state, iteration++, roads, seconds))
            return;
        if (written[0] != written[1]) {
            state.SkipWithError("the bindings wrote different byte counts");
            return;
        }
    }
    const double field = seconds[0], expression = seconds[1];
    const double labels = double(job.rows) * double(state.iterations());
    state.counters["field_labels/s"] = labels / field;
    state.counters["expression_labels/s"] = labels / expression;
    state.counters["expression/field"] = expression / field;
}
BENCHMARK(BM_BindingRoads)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(4);

// The quick road and the engine road in turn within each iteration, each in
// turn first, as in BM_LabelRoads, for {the benchmark's template, the
// product sample, the serial sample} x {vector, bitmap} over 10,000 rows:
// labels per second of each road and the engine road's time as a multiple
// of the quick road's. Both roads write the same bytes (their counts
// checked here, the bytes by the label plan's tests).
void BM_TemplateRoads(benchmark::State &state)
{
    Job *ready = readyJob(state, false);
    if (!ready)
        return;
    Job &job = *ready;
    const int which = int(state.range(1));
    const bool bitmap = state.range(2) != 0;
    const Label label = which == 0 ? serialLabel(job) : kSamples[which - 1];
    state.SetLabel(QStringLiteral("%1 %2")
                       .arg(which == 0 ? QStringLiteral("serial-100x50") : QFileInfo(label.templ).baseName(),
                            bitmap ? QStringLiteral("bitmap") : QStringLiteral("vector"))
                       .toStdString());
    qint64 written[2] = {};
    const std::function<bool(QString &)> roads[] = {
        [&](QString &error) {
            CountingSink sink;
            const bool ok = runLabel(job, label, bitmap, sink, error);
            written[0] = sink.bytes;
            return ok;
        },
        [&](QString &error) {
            CountingSink sink;
            const bool ok = runLabel(job, label, bitmap, sink, error, false);
            written[1] = sink.bytes;
            return ok;
        },
    };
    double seconds[2] = {};
    size_t iteration = 0;
    for (auto _ : state) {
        if (!inTurn(state, iteration++, roads, seconds))
            return;
        if (written[0] != written[1]) {
            state.SkipWithError("the roads wrote different byte counts");
            return;
        }
    }
    const double quick = seconds[0], engine = seconds[1];
    const double labels = double(job.rows) * double(state.iterations());
    state.counters["quick_labels/s"] = labels / quick;
    state.counters["engine_labels/s"] = labels / engine;
    state.counters["engine/quick"] = engine / quick;
}
BENCHMARK(BM_TemplateRoads)
    ->ArgsProduct({{10000}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"rows", "template", "bitmap"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

} // namespace
