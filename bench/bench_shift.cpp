// Building the shift structure of one band holding 1,000, 10,000 and
// 100,000 text objects, in rows of 8 columns, in one column (columns 1) and
// scattered at random over a band that grows with them (columns 0); the time
// per object shows the growth. Beside it the all-pairs search the builder
// used before (every pair, every object between them), at 1,000 and 2,000
// objects only: it grows with the cube of the count.
// Then the whole preparation of one band of 1,000, 10,000 and 100,000 text
// objects in 10 columns that spans many A4 pages, against the same band on
// one page tall enough to hold it (the peer: nothing is split): the time per
// object of the two should grow alike; times_10k is the time of 100,000
// objects over that of 10,000.
#include "engine/vdxPreviewPages.h"
#include "engine/vdxShift.h"
#include "engine/vdxShiftLinks.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace {

std::unique_ptr<TvdxMasterData> crowdedBand(int count, int columns)
{
    vdxRegisterReportClasses();
    auto band = std::make_unique<TvdxMasterData>(nullptr);
    if (columns == 0) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0, 1);
        band->SetBounds(0, 0, 720, count * 3.0);
        for (int k = 0; k < count; ++k) {
            auto *m = new TvdxMemoView(band.get());
            m->SetBounds(std::round(u(rng) * 640), std::round(u(rng) * count * 3.0), 80, 18);
        }
        return band;
    }
    const int rows = (count + columns - 1) / columns;
    band->SetBounds(0, 0, columns * 90.0, rows * 20.0);
    for (int k = 0; k < count; ++k) {
        auto *m = new TvdxMemoView(band.get());
        m->SetBounds((k % columns) * 90.0, (k / columns) * 20.0, 88, 20);
    }
    return band;
}

void BM_ShiftTreeBuild(benchmark::State &state)
{
    const int count = int(state.range(0)), columns = int(state.range(1));
    auto band = crowdedBand(count, columns);
    for (auto _ : state) {
        TvdxObjectShifter shifter;
        shifter.PrepareShiftTree(band.get());
        benchmark::DoNotOptimize(band->ShiftObject());
        shifter.Clear();
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShiftTreeBuild)
    ->ArgsProduct({{1000, 10000, 100000}, {8, 1, 0}})
    ->ArgNames({"objects", "columns"})
    ->Unit(benchmark::kMillisecond);

// The boxes of the same band as the builder makes them.
std::vector<TvdxShiftBox> crowdedBoxes(int count, int columns)
{
    if (columns == 0) {
        // The builder's own boxes of the scattered band.
        auto band = crowdedBand(count, 0);
        std::vector<std::pair<double, TvdxReportComponent *>> sorted;
        for (TvdxComponent *c : band->Objects().List())
            if (auto *r = qobject_cast<TvdxReportComponent *>(c))
                sorted.emplace_back(double(r->Top()), r);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
            return std::nearbyint(a.first * 100) < std::nearbyint(b.first * 100);
        });
        std::vector<TvdxShiftBox> boxes(1);
        boxes[0].rect = TvdxRectArea::FromBounds(0, -1, 721, 1);
        for (const auto &e : sorted) {
            TvdxShiftBox b;
            b.rect = TvdxRectArea::FromBounds(double(e.second->Left()), e.first, 80, 18);
            b.relTop = e.first;
            b.key = qint64(std::nearbyint(e.first * 100));
            b.positiveHeight = true;
            boxes.push_back(b);
        }
        return boxes;
    }
    std::vector<TvdxShiftBox> boxes(size_t(count) + 1);
    boxes[0].rect = TvdxRectArea::FromBounds(0, -1, columns * 90.0 + 1, 1);
    for (int k = 0; k < count; ++k) {
        TvdxShiftBox &b = boxes[size_t(k) + 1];
        const double top = (k / columns) * 20.0;
        b.rect = TvdxRectArea::FromBounds((k % columns) * 90.0, top, 88, 20);
        b.relTop = top;
        b.key = qint64(std::nearbyint(top * 100));
        b.positiveHeight = true;
    }
    return boxes;
}

// The peer: the all-pairs search, which finds the same links (every pair,
// every object between them).
void BM_ShiftLinksAllPairs(benchmark::State &state)
{
    const int count = int(state.range(0)), columns = int(state.range(1));
    const std::vector<TvdxShiftBox> boxes = crowdedBoxes(count, columns);
    const int n = int(boxes.size());
    for (auto _ : state) {
        std::vector<char> kept(size_t(n), 0);
        kept[0] = 1;
        size_t links = 0;
        for (int i = 0; i < n; ++i) {
            if (!kept[size_t(i)])
                continue;
            const TvdxRectArea &a = boxes[size_t(i)].rect;
            for (int j = i + 1; j < n; ++j) {
                const TvdxRectArea &b = boxes[size_t(j)].rect;
                if (a.InterceptsY(b) || !(b.Top > a.Top) || !a.InterceptsX(b))
                    continue;
                const TvdxRectArea span(std::max(a.Left, b.Left), 0, std::min(a.Right, b.Right), 0);
                bool hidden = false;
                for (int k = j - 1; k > i && !hidden; --k) {
                    const TvdxRectArea &kr = boxes[size_t(k)].rect;
                    hidden = !kr.InterceptsY(a) && !kr.InterceptsY(b) && span.InterceptsX(kr);
                }
                if (!hidden) {
                    kept[size_t(j)] = 1;
                    ++links;
                }
            }
        }
        benchmark::DoNotOptimize(links);
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShiftLinksAllPairs)
    ->ArgsProduct({{1000, 2000}, {8, 1, 0}})
    ->ArgNames({"objects", "columns"})
    ->Unit(benchmark::kMillisecond);

void BM_ShiftLinksFast(benchmark::State &state)
{
    const int count = int(state.range(0)), columns = int(state.range(1));
    const std::vector<TvdxShiftBox> boxes = crowdedBoxes(count, columns);
    for (auto _ : state)
        benchmark::DoNotOptimize(vdxShiftLinks(boxes));
    state.counters["ns_per_object"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShiftLinksFast)
    ->ArgsProduct({{1000, 2000, 10000, 100000}, {8, 1, 0}})
    ->ArgNames({"objects", "columns"})
    ->Unit(benchmark::kMillisecond);

// One band of `count` text objects, 10 to a row, 20 pixels a row, printed
// once: on A4 it is cut over count / 10 / 50 pages; `tall` gives the page
// the band's whole height instead.
struct GridReport {
    GridReport(int count, bool tall)
    {
        vdxRegisterReportClasses();
        report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        const int rows = (count + 9) / 10;
        // Pixels to millimetres, with room for the margins.
        page->SetPaperHeight(tall ? rows * 20.0 * 25.4 / 96 + 40 : 297);
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 0, 700, rows * 20.0);
        band->SetRowCount(1);
        for (int k = 0; k < count; ++k) {
            auto *m = new TvdxMemoView(band);
            m->SetBounds((k % 10) * 70.0, (k / 10) * 20.0, 68, 18);
            m->SetText(QStringLiteral("Cell %1").arg(k));
        }
    }
    TvdxReport report;
};

double g_tallMsPerObject[3] = {0, 0, 0};
// Seconds of each size, of each kind: the growth from 10,000 to 100,000.
double g_seconds[2][3] = {{0, 0, 0}, {0, 0, 0}};

int sizeIndex(int count) { return count >= 100000 ? 2 : count >= 10000 ? 1 : 0; }

void prepareGrid(benchmark::State &state, bool tall)
{
    // Once before any is timed, both kinds: the first run of the process
    // (classes registered, fonts and code paged in) would otherwise weigh
    // on the peer, which runs first.
    static const bool warm = [] {
        for (const bool t : {true, false})
            GridReport(1000, t).report.PrepareReport(true);
        return true;
    }();
    (void)warm;
    const int count = int(state.range(0));
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every size starts from a heap given back, not from one the runs
        // before it left faulted in.
        malloc_trim(0);
        auto grid = std::make_unique<GridReport>(count, tall);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool prepared = grid->report.PrepareReport(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!prepared) {
            state.SkipWithError(grid->report.ErrorMessage().toUtf8().constData());
            break;
        }
        pages = grid->report.PreviewPages()->Count();
        grid.reset();
        state.ResumeTiming();
    }
    const double msPerObject = seconds * 1000 / std::max<double>(1, double(state.iterations())) / count;
    state.counters["pages"] = pages;
    state.counters["us_per_object"] = msPerObject * 1000;
    const int size = sizeIndex(count);
    g_seconds[tall ? 1 : 0][size] = seconds / std::max<double>(1, double(state.iterations()));
    if (size == 2 && g_seconds[tall ? 1 : 0][1] > 0)
        state.counters["times_10k"] = g_seconds[tall ? 1 : 0][2] / g_seconds[tall ? 1 : 0][1];
    if (tall)
        g_tallMsPerObject[sizeIndex(count)] = msPerObject;
    else if (g_tallMsPerObject[sizeIndex(count)] > 0)
        state.counters["split/peer"] = msPerObject / g_tallMsPerObject[sizeIndex(count)];
}

// The peer: the same band and objects laid out and placed on one page
// that holds them all, so that nothing is split; what the split runs do
// beyond it is the splitting. It runs first, so that each split run
// reports its ratio to it.
void BM_PrepareGridOnATallPage(benchmark::State &state) { prepareGrid(state, true); }
BENCHMARK(BM_PrepareGridOnATallPage)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("objects")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_PrepareGridSpanningPages(benchmark::State &state) { prepareGrid(state, false); }
BENCHMARK(BM_PrepareGridSpanningPages)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("objects")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
