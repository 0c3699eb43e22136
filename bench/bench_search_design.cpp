// The designer's find panel in collect mode over 2,000 text objects and a
// 10,000-line script, against QString::indexOf over the same texts (names,
// contents and script lines) in the same run; the ratio is reported as the
// counter "ratio".
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

class BenchSearchDesigner : public TvdxCustomDesigner {
public:
    using TvdxCustomDesigner::TvdxCustomDesigner;
    QStringList GetCode() override { return Report()->ScriptText(); }
    void SetSelection(TvdxComponent *, const QString &, QPoint, QPoint) override {}
};

struct SearchFixture {
    TvdxReport report;
    std::unique_ptr<BenchSearchDesigner> designer;
    std::unique_ptr<TvdxSearchDesignForm> form;
    QStringList texts;

    SearchFixture()
    {
        vdxRegisterReportClasses();
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("Band1"));
        for (int i = 0; i < 2000; ++i) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(i + 1));
            m->SetText(QStringLiteral("Invoice line %1 [Items.\"Amount\"] total").arg(i));
            texts << m->Name() << m->Text();
        }
        QStringList script;
        for (int i = 0; i < 10000; ++i)
            script << QStringLiteral("  Total%1 := Total%1 + Items.\"Amount\"; // line").arg(i);
        report.SetScriptText(script);
        texts += script;
        designer = std::make_unique<BenchSearchDesigner>(nullptr, &report);
        form = std::make_unique<TvdxSearchDesignForm>();
        form->Designer = designer.get();
        form->FindAllCB->setChecked(true);
        // A text found in every hundredth object and script line.
        form->edtFind->setText(QStringLiteral("line 1"));
    }
};

void BM_SearchCollect(benchmark::State &state)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    SearchFixture f;
    const QString what = f.form->edtFind->text();
    double ours = 0, plain = 0;
    qint64 sink = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        f.form->Find();
        ours += double(t.nsecsElapsed());
        t.restart();
        for (const QString &s : f.texts)
            sink += s.indexOf(what, 0, Qt::CaseInsensitive);
        plain += double(t.nsecsElapsed());
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
    state.counters["nodes"] = f.form->FindTree->topLevelItemCount();
}
BENCHMARK(BM_SearchCollect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
