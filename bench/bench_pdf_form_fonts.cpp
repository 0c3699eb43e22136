// One page with one CJK text field (Noto Sans CJK JP) exported to PDF with
// embedded fonts, and beside it, in the same run, the same page with the
// field as plain text: time and bytes of both. What the field adds is the
// price of its form font, which a reader types into.
#include "BenchSupport.h"
#include "export/pdf/vdxExportPDF.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"

#include <benchmark/benchmark.h>

namespace {

using vdbench::CountingSink;

void exportOneField(benchmark::State &state, bool forms)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        TvdxReportPage page;
        page.SetBounds(0, 0, 600, 200);
        TvdxMemoView field;
        field.SetName(QStringLiteral("Field"));
        field.SetBounds(10, 10, 560, 40);
        field.SetText(QStringLiteral(u"日本語 文 一人口"));
        field.Font()->SetName(QStringLiteral("Noto Sans CJK JP"));
        field.Font()->SetSize(14);
        field.SetEditable(TvdxComponent::ferAllowInExport);
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetShowProgress(false);
        f.SetInteractiveForms(forms);
        f.SetEmbeddedFonts(true);
        CountingSink sink;
        f.SetStream(&sink);
        if (!f.DoStart()) {
            state.SkipWithError("the export did not start");
            return;
        }
        f.StartPage(&page, 0);
        f.ExportObject(&field);
        f.FinishPage(&page, 0);
        f.DoFinish();
        bytes = sink.bytes;
    }
    state.counters["KB"] = double(bytes) / 1e3;
}

void BM_PdfCjkFieldForm(benchmark::State &state) { exportOneField(state, true); }
BENCHMARK(BM_PdfCjkFieldForm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfCjkFieldAsText(benchmark::State &state) { exportOneField(state, false); }
BENCHMARK(BM_PdfCjkFieldAsText)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
