// Right-to-left memos exported to PDF as a user runs it (the prepared pages
// handed to the PDF filter, as vd-export does): 2,600 memos of mixed Latin,
// Arabic, digits and Hebrew in Arial read right to left, once without
// character spacing (written as page text) and once with it (drawn through a
// metafile each). Every time is CPU time of this process, user and system
// apart; the spaced run reports time_ratio, its time over the unspaced one's
// (medians).
#include "BenchSupport.h"
#include "export/pdf/vdxExportPDF.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kRows = 26;
constexpr double kRowH = 24, kLeft = 40, kTop = 40;

const QString kText = QStringLiteral(u"Price مرحبا 42 שלום end");

struct Cpu {
    double user = 0;
    double system = 0;
};

Cpu processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6};
}

// kPages pages of kRows one-line memos, each of the text, read right to left.
struct PreparedMemos {
    TvdxReport report;

    explicit PreparedMemos(double charSpacing)
    {
        const auto [page, band] = vdbench::addPageBand(report);
        for (int r = 0; r < kRows; ++r) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Row%1").arg(r));
            m->SetBounds(kLeft, kTop + r * kRowH, 400, kRowH);
            m->Font()->SetName(QStringLiteral("Arial"));
            m->Font()->SetSize(10);
            m->SetRTLReading(true);
            m->SetCharSpacing(charSpacing);
            m->SetText(kText);
        }
        auto &store = vdbench::startStore(report, page);
        for (int p = 0; p < kPages; ++p) {
            store.AddPage(page);
            store.AddObject(band);
        }
    }
};

// The report exported to PDF into the sink: its bytes, -1 when it failed.
qint64 exportPdf(TvdxReport &report)
{
    vdbench::CountingSink sink;
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetShowProgress(false);
    f.SetStream(&sink);
    return report.PreviewPages()->Export(&f) ? sink.bytes : -1;
}

// Seconds per run of the unspaced memos, one entry per repetition.
std::vector<double> g_unspaced;

void warmUp()
{
    static const bool done = [] {
        for (double spacing : {0.0, 1.0}) {
            PreparedMemos memos(spacing);
            exportPdf(memos.report);
        }
        return true;
    }();
    (void)done;
}

void run(benchmark::State &state, double charSpacing)
{
    warmUp();
    PreparedMemos memos(charSpacing);
    double seconds = 0, system = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const Cpu start = processCpu();
        bytes = exportPdf(memos.report);
        const Cpu end = processCpu();
        if (bytes < 0) {
            state.SkipWithError("the export failed");
            return;
        }
        const double spent = (end.user - start.user) + (end.system - start.system);
        state.SetIterationTime(spent);
        seconds += spent;
        system += end.system - start.system;
    }
    const double perRun = seconds / double(state.iterations());
    state.counters["memos/s"] =
        benchmark::Counter(double(kPages * kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["system_s"] = system / double(state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
    if (charSpacing == 0) {
        g_unspaced.push_back(perRun);
    } else if (!g_unspaced.empty()) {
        state.counters["time_ratio"] = perRun / vdbench::median(g_unspaced);
    }
}

void BM_PdfRtlUnspaced(benchmark::State &state) { run(state, 0); }
void BM_PdfRtlSpaced(benchmark::State &state) { run(state, 1); }

BENCHMARK(BM_PdfRtlUnspaced)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PdfRtlSpaced)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
