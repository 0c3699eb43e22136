// A text object stretching over pages: one A4 band whose text of 1, 2, 5
// and 50 MB of words (one paragraph) is printed in parts, page after page,
// through the engine. Each page lays out only the lines it takes, so the
// time grows with the text, not with the text times the pages. Counters:
// pages, and the time per page.
#include "BenchSupport.h"
#include "report/vdxClass.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <benchmark/benchmark.h>

namespace {

// An A4 page with a band that splits and a text object that stretches.
struct StretchedReport {
    explicit StretchedReport(const QString &text)
    {
        vdxRegisterReportClasses();
        report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        auto *band =
            vdbench::addPageBand<TvdxMasterData>(report, QStringLiteral("MasterData1"), QRectF(0, 0, 718, 30)).band;
        band->SetRowCount(1);
        band->SetAllowSplit(true);
        band->SetStretched(true);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Body"));
        memo->SetBounds(0, 0, 718, 20);
        memo->SetStretchMode(TvdxStretcheable::smActualHeight);
        memo->SetAllowExpressions(false);
        memo->SetText(text);
    }
    TvdxReport report;
};

void BM_MemoStretchedOverPages(benchmark::State &state)
{
    const qsizetype bytes = state.range(0) << 20;
    QString text = vdbench::words(bytes);
    text.truncate(bytes);
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<StretchedReport>(text);
        state.ResumeTiming();
        if (!r->report.PrepareReport(true)) {
            state.SkipWithError(r->report.ErrorMessage().toUtf8().constData());
            break;
        }
        state.PauseTiming();
        pages = r->report.PreviewPages()->Count();
        r.reset();
        state.ResumeTiming();
    }
    state.counters["text_MB"] = double(state.range(0));
    state.counters["pages"] = pages;
    state.counters["time_per_page"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(bytes);
}
BENCHMARK(BM_MemoStretchedOverPages)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

} // namespace
