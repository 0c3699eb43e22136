// A report of one-line rows exported to PDF in memory in one face of each
// kind the desktop installs (TrueType, OpenType with CFF outlines, a face Qt
// draws from its Type 1 twin, a narrow one, a CJK collection), and beside
// it, in the same run, cairo's PDF surface drawing the same rows in the same
// face: called from C in this process, and called from Python in a child.
// Every time is CPU time (all threads of this process; the child's user and
// system time from its resource usage). The child's time is what it takes
// beyond an empty run of it (the interpreter starting, cairo imported, the
// rows read), measured each iteration beside it. Each peer's run reports
// time_ratio (ours over the peer's, medians); ours reports vs_truetype
// (ours in the face over ours in the TrueType face).
#include "BenchSupport.h"
#include "export/pdf/vdxExportPDF.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef VD_HAVE_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>
#endif

extern char **environ;

namespace {

constexpr int kPages = 40;
constexpr int kRows = 55;
constexpr double kRowH = 18, kLeft = 30, kTop = 40;

struct Face {
    const char *kind;
    const char *family;
    bool cjk;
};

const Face kFaces[] = {
    {"truetype", "DejaVu Sans", false},   {"cff_otf", "C059", false},
    {"type1_twin", "Nimbus Sans", false}, {"narrow", "Nimbus Sans Narrow", false},
    {"ttc", "Noto Sans CJK JP", true},
};

// The rows of the pages of one run: each run (the salt) numbers its rows
// anew, so that no text comes again from an earlier run.
QString rowText(const Face &face, int salt, int page, int row)
{
    const int n = (salt * kPages + page) * kRows + row;
    if (face.cjk)
        return QStringLiteral(u"請求書 第%1号 東京都品川区 %2円").arg(n).arg(n * 37 % 100000);
    return QStringLiteral(u"Invoice %1 — Müller & Söhne GmbH, Straße %2: %3,%4 €")
        .arg(n)
        .arg(n % 97)
        .arg(n * 37 % 10000)
        .arg(n % 100, 2, 10, QLatin1Char('0'));
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

using vdbench::median;

// Our seconds per face, one entry per repetition.
std::map<int, std::vector<double>> g_ours;

// Ends a peer's repetition: its time, and ours over its.
void peerCounters(benchmark::State &state, int index, double seconds, qint64 bytes)
{
    state.counters["pages/s"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
    const double peer = seconds / double(state.iterations());
    const double ours = median(g_ours[index]);
    if (ours > 0 && peer > 0)
        state.counters["time_ratio"] = ours / peer;
}

// The prepared report: kPages pages of one band of kRows one-line memos.
struct PreparedRows {
    TvdxReport report;

    PreparedRows(const Face &face, int salt)
    {
        const auto [page, band] = vdbench::addPageBand(report);
        QList<TvdxMemoView *> rows;
        for (int r = 0; r < kRows; ++r) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Row%1").arg(r));
            m->SetBounds(kLeft, kTop + r * kRowH, 700, kRowH);
            m->Font()->SetName(QString::fromLatin1(face.family));
            m->Font()->SetSize(10);
            rows << m;
        }
        auto &store = vdbench::startStore(report, page);
        for (int p = 0; p < kPages; ++p) {
            store.AddPage(page);
            for (int r = 0; r < kRows; ++r)
                rows[r]->SetText(rowText(face, salt, p, r));
            store.AddObject(band);
        }
    }
};

// The report exported to PDF into the sink: its bytes, -1 when it failed.
qint64 exportOurs(TvdxReport &report, vdbench::CountingSink &sink)
{
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetShowProgress(false);
    f.SetStream(&sink);
    return report.PreviewPages()->Export(&f) ? sink.bytes : -1;
}

void warmUp();

void BM_OursFace(benchmark::State &state, int index)
{
    warmUp();
    static int salt = 0;
    double seconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        PreparedRows rows(kFaces[index], ++salt);
        // VD_BENCH_PDF_DIR=dir keeps each face's last PDF as dir/<kind>.pdf,
        // to compare the bytes of two builds.
        static const QByteArray dumpDir = qgetenv("VD_BENCH_PDF_DIR");
        vdbench::CountingSink sink(dumpDir.isEmpty() ? 0 : std::numeric_limits<qint64>::max());
        const double start = processSeconds();
        bytes = exportOurs(rows.report, sink);
        if (bytes < 0) {
            state.SkipWithError("the export failed");
            return;
        }
        const double spent = processSeconds() - start;
        state.SetIterationTime(spent);
        seconds += spent;
        if (!dumpDir.isEmpty()) {
            QFile out(QString::fromLocal8Bit(dumpDir) + QLatin1Char('/') + QLatin1String(kFaces[index].kind)
                      + QLatin1String(".pdf"));
            if (!out.open(QIODevice::WriteOnly) || out.write(sink.head) != sink.head.size() || !out.flush()) {
                state.SkipWithError("the PDF could not be kept");
                return;
            }
        }
    }
    g_ours[index].push_back(seconds / double(state.iterations()));
    state.counters["pages/s"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
    if (index > 0 && !g_ours[0].empty())
        state.counters["vs_truetype"] = median(g_ours[index]) / median(g_ours[0]);
}

#ifdef VD_HAVE_CAIRO

cairo_status_t countBytes(void *closure, const unsigned char *, unsigned int length)
{
    *static_cast<qint64 *>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

// The peer: the same rows of the same pages, each line of text set at its
// memo's place in the same face and size, as the report writes them; the
// PDF's bytes.
qint64 drawCairo(const Face &face, const std::vector<QByteArray> &lines, int pages)
{
    qint64 bytes = 0;
    cairo_surface_t *s = cairo_pdf_surface_create_for_stream(countBytes, &bytes, 595.28, 841.89);
    cairo_t *cr = cairo_create(s);
    cairo_select_font_face(cr, face.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int p = 0; p < pages; ++p) {
        for (int r = 0; r < kRows; ++r) {
            cairo_move_to(cr, (kLeft + 2) * 0.75, (kTop + r * kRowH + 12) * 0.75);
            cairo_show_text(cr, lines[size_t(p * kRows + r)].constData());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return bytes;
}

void BM_CairoFace(benchmark::State &state, int index)
{
    warmUp();
    const Face &face = kFaces[index];
    static int salt = 0;
    double seconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        std::vector<QByteArray> lines;
        ++salt;
        for (int p = 0; p < kPages; ++p)
            for (int r = 0; r < kRows; ++r)
                lines.push_back(rowText(face, salt, p, r).toUtf8());
        const double start = processSeconds();
        bytes = drawCairo(face, lines, kPages);
        const double spent = processSeconds() - start;
        state.SetIterationTime(spent);
        seconds += spent;
    }
    peerCounters(state, index, seconds, bytes);
}

#endif

// cairo from Python: argv face, pages, rows, the file of rows (one a line);
// pages 0 is the empty run. Prints the bytes of the PDF.
const char kPyCairo[] = R"(
import sys, cairo
face, pages, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(sys.argv[4], encoding='utf-8') as f:
    lines = f.read().split('\n')
class Count:
    n = 0
    def write(self, b):
        self.n += len(b)
        return len(b)
out = Count()
if pages:
    s = cairo.PDFSurface(out, 595.28, 841.89)
    cr = cairo.Context(s)
    cr.select_font_face(face, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(10)
    cr.set_source_rgb(0, 0, 0)
    for p in range(pages):
        for r in range(rows):
            cr.move_to(%LEFT% * 0.75, (%TOP% + r * %ROWH% + 12) * 0.75)
            cr.show_text(lines[p * rows + r])
        cr.show_page()
    s.finish()
print(out.n)
)";

struct ChildRun {
    bool ok = false;
    double cpu = 0; // user and system seconds
    qint64 bytes = 0;
};

// Runs the script in /usr/bin/python3 and waits for it.
ChildRun runPyCairo(const QByteArray &script, const Face &face, int pages, const QString &rowsFile)
{
    ChildRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray pagesArg = QByteArray::number(pages), rowsArg = QByteArray::number(kRows);
    const QByteArray file = rowsFile.toLocal8Bit();
    char *argv[] = {const_cast<char *>("/usr/bin/python3"), const_cast<char *>("-c"),
                    const_cast<char *>(script.constData()), const_cast<char *>(face.family),
                    const_cast<char *>(pagesArg.constData()), const_cast<char *>(rowsArg.constData()),
                    const_cast<char *>(file.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    QByteArray printed;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        printed.append(buf, n);
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec)
              + double(usage.ru_stime.tv_usec) / 1e6;
    run.bytes = printed.trimmed().toLongLong();
    return run;
}

void BM_PyCairoFace(benchmark::State &state, int index)
{
    const Face &face = kFaces[index];
    QByteArray script(kPyCairo);
    script.replace("%LEFT%", QByteArray::number(kLeft + 2))
        .replace("%TOP%", QByteArray::number(kTop))
        .replace("%ROWH%", QByteArray::number(kRowH));
    static int salt = 0;
    double seconds = 0, empty = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QTemporaryFile rows;
        QByteArray text;
        ++salt;
        for (int p = 0; p < kPages; ++p)
            for (int r = 0; r < kRows; ++r)
                text += rowText(face, salt, p, r).toUtf8() + '\n';
        if (!rows.open() || rows.write(text) != text.size() || !rows.flush()) {
            state.SkipWithError("the rows could not be written");
            return;
        }
        const ChildRun idle = runPyCairo(script, face, 0, rows.fileName());
        const ChildRun full = runPyCairo(script, face, kPages, rows.fileName());
        if (!idle.ok || !full.ok) {
            state.SkipWithError("python3 with cairo failed");
            return;
        }
        const double spent = std::max(0.0, full.cpu - idle.cpu);
        state.SetIterationTime(spent);
        seconds += spent;
        empty += idle.cpu;
        bytes = full.bytes;
    }
    state.counters["startup_s"] = empty / double(state.iterations());
    peerCounters(state, index, seconds, bytes);
}

// Before the first timed run, a run in every face through ours and one
// page through cairo: what the first export of a process pays once (the
// font database read, code and tables paged in) would otherwise land on
// the first face timed, and each face's own first use on its first
// iteration alone. The Python peer starts a process of its own each run and
// subtracts an empty run of it.
void warmUp()
{
    static const bool done = [] {
        for (const Face &face : kFaces) {
            PreparedRows rows(face, 0);
            vdbench::CountingSink sink;
            exportOurs(rows.report, sink);
#ifdef VD_HAVE_CAIRO
            std::vector<QByteArray> lines;
            for (int r = 0; r < kRows; ++r)
                lines.push_back(rowText(face, 0, 0, r).toUtf8());
            drawCairo(face, lines, 1);
#endif
        }
        return true;
    }();
    (void)done;
}

// Ours and the peers for each face in turn, ours in the TrueType face first.
const bool g_registered = [] {
    for (int i = 0; i < int(std::size(kFaces)); ++i) {
        const std::string kind = kFaces[i].kind;
        std::vector<std::pair<std::string, void (*)(benchmark::State &, int)>> runs = {{"BM_PdfFace/", BM_OursFace}};
#ifdef VD_HAVE_CAIRO
        runs.push_back({"BM_CairoFace/", BM_CairoFace});
#endif
        if (access("/usr/bin/python3", X_OK) == 0)
            runs.push_back({"BM_PyCairoFace/", BM_PyCairoFace});
        for (const auto &[name, run] : runs)
            benchmark::RegisterBenchmark((name + kind).c_str(), run, i)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseManualTime();
    }
    return true;
}();

} // namespace
