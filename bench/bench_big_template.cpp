// A template of 100,000 text objects in one band: what the loaded template
// costs per object, and what preparing it costs in time and in peak memory
// per object (the run copies the template page for its records and keeps a
// snapshot of the template to take back after the script ran).
#include "BenchSupport.h"
#include "report/vdxClass.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QBuffer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace {

constexpr int kObjects = 100000;

using vdbench::procStatusMiB;
using vdbench::resetPeak;

// One page, one report title holding every object, a grid of small memos
// side by side with texts of their own; a tenth of them bold, a tenth framed.
const QByteArray &templateBytes()
{
    static const QByteArray bytes = [] {
        vdxRegisterReportClasses();
        TvdxReport r;
        auto *page = new TvdxReportPage(&r);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 0, 718, 900);
        for (int i = 0; i < kObjects; ++i) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(i + 1));
            m->SetBounds(2.5 * (i % 280), 2.25 * (i / 280), 2.4, 2);
            m->SetText(QStringLiteral("Item %1").arg(i));
            if (i % 10 == 3)
                m->Font()->SetStyle(TvdFont::fsBold);
            if (i % 10 == 7)
                m->Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftTop);
        }
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        r.SaveToStream(b, true, false, false);
        return b.data();
    }();
    return bytes;
}

std::unique_ptr<TvdxReport> loadTemplate()
{
    auto r = std::make_unique<TvdxReport>();
    r->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    QBuffer b;
    b.setData(templateBytes());
    b.open(QIODevice::ReadOnly);
    r->LoadFromStream(b);
    return r;
}

// Loading the template; the memory it keeps, per object.
void BM_BigTemplateLoad(benchmark::State &state)
{
    templateBytes();
    double perObject = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double before = procStatusMiB("VmRSS:");
        state.ResumeTiming();
        auto r = loadTemplate();
        state.PauseTiming();
        malloc_trim(0);
        perObject = (procStatusMiB("VmRSS:") - before) * 1024.0 * 1024.0 / kObjects;
        if (r->AllObjects().size() < kObjects)
            state.SkipWithError("the template lost objects");
        r.reset();
        state.ResumeTiming();
    }
    state.counters["template_B/object"] = perObject;
}
BENCHMARK(BM_BigTemplateLoad)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Preparing the loaded template; the peak memory of the run above the loaded
// template, per object.
void BM_BigTemplatePrepare(benchmark::State &state)
{
    templateBytes();
    double perObject = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = loadTemplate();
        resetPeak();
        const double before = procStatusMiB("VmRSS:");
        state.ResumeTiming();
        const bool prepared = r->PrepareReport(true);
        state.PauseTiming();
        perObject = (procStatusMiB("VmHWM:") - before) * 1024.0 * 1024.0 / kObjects;
        if (!prepared) {
            state.SkipWithError(r->ErrorMessage().toUtf8().constData());
            break;
        }
        if (r->PreviewPages()->Count() != 1)
            state.SkipWithError("one page expected");
        r.reset();
        state.ResumeTiming();
    }
    state.counters["prepare_peak_B/object"] = perObject;
}
BENCHMARK(BM_BigTemplatePrepare)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
