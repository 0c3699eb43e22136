// The designer's editing steps on a large report: one undo step (a change
// snapshotted, then undone) of a 2,000-object report against the
// serializer's plain save and load of the same report, timed in the same run
// and reported as their ratio; and copying and pasting 500 objects.
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "tests/designer/DesignerTestSupport.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// 2,000 objects: 40 bands of 49 memos on one page, and a second, empty page.
void fillEditingReport(TvdxReport &report, TvdxReportPage *&page, TvdxReportPage *&empty)
{
    page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    for (int b = 0; b < 40; ++b) {
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData%1").arg(b + 1));
        // Bands sit 30 apart and are 28 high, so they never overlap: the 40th starts at 39 * 30 =
        // 1170.
        band->SetBounds(0, b * 30, 700, 28);
        for (int m = 0; m < 49; ++m) {
            auto *memo = new TvdxMemoView(band);
            memo->SetName(QStringLiteral("Memo%1_%2").arg(b + 1).arg(m + 1));
            // 49 memos at a step of 14 fit the band: the last starts at 48 * 14 = 672 and ends at
            // 685, inside the width of 700.
            memo->SetBounds(m * 14, 2, 13, 20);
            memo->SetText(QStringLiteral("[Items.\"Field%1\"]").arg(m));
        }
    }
    empty = new TvdxReportPage(&report);
    empty->SetName(QStringLiteral("Page2"));
}

void BM_UndoStepAgainstSaveLoad(benchmark::State &state)
{
    TvdxReport report;
    TvdxReportPage *page = nullptr, *empty = nullptr;
    fillEditingReport(report, page, empty);
    EditingTestDesigner d(&report);
    d.SetPage(page);
    d.ReportLoaded();
    double undoNs = 0, plainNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            // The buffer lives in its own block so that freeing it still counts towards the save
            // and load time, read just after.
            QBuffer out;
            out.open(QIODevice::ReadWrite);
            report.SaveToStream(out);
            // Saving leaves the position at the end of the buffer; without the rewind the load
            // would find nothing to read.
            out.seek(0);
            report.LoadFromStream(out);
        }
        plainNs += double(t.nsecsElapsed());
        // The load has just read the report anew, so the page is asked of the report again instead
        // of trusting the old pointer. The restart below keeps this call out of both times.
        d.SetPage(report.Pages(0));
        t.restart();
        d.SetModified(true);
        if (!d.UndoCommand())
            state.SkipWithError("undo failed");
        undoNs += double(t.nsecsElapsed());
        // Only the undo step counts as the iteration's time, in seconds; the save and load shows
        // up in the counters alone.
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["objects"] = double(report.AllObjects().size());
    state.counters["undo_ms"] = undoNs / n / 1e6;
    state.counters["save_load_ms"] = plainNs / n / 1e6;
    // Both sums cover the same iterations, so their ratio equals that of the means: 300 ms against
    // 200 ms gives 1.5.
    state.counters["undo/save_load"] = plainNs > 0 ? undoNs / plainNs : 0;
    state.counters["snapshot_KiB"] = double(d.Undo.UndoEntry(0).size()) / 1024;
}
BENCHMARK(BM_UndoStepAgainstSaveLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_CopyPaste500(benchmark::State &state)
{
    TvdxReport report;
    TvdxReportPage *page = nullptr, *empty = nullptr;
    fillEditingReport(report, page, empty);
    EditingTestDesigner d(&report);
    QList<TvdxComponent *> memos;
    for (TvdxComponent *c : page->AllObjects())
        if (qobject_cast<TvdxMemoView *>(c) && memos.size() < 500)
            memos.append(c);
    for (auto _ : state) {
        // The previous iteration ended on the empty page, so the source page must be set again
        // before selecting.
        d.SetPage(page);
        d.SelectedObjects()->Clear();
        for (TvdxComponent *c : memos)
            d.SelectedObjects()->Add(c);
        d.Clipboard.Copy();
        d.SetPage(empty);
        if (!d.Clipboard.Paste() || empty->Objects().Count() != 500)
            state.SkipWithError("paste failed");
        state.PauseTiming();
        // Emptied before the deletes, so the selection keeps no pointer to a freed memo.
        d.SelectedObjects()->Clear();
        // The count is read afresh each time, and the loop ends because a deleted object leaves
        // its page's list. The next iteration's check for exactly 500 needs the page empty.
        while (empty->Objects().Count() > 0)
            delete empty->Objects().Items(empty->Objects().Count() - 1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 500);
    state.counters["clipboard_KiB"] = double(d.ClipText.Value.size() * 2) / 1024;
}
BENCHMARK(BM_CopyPaste500)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
