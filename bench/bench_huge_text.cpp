// A one-line label whose text is a huge field (1, 10 and 50 MB of words),
// beside a 40-character field as the peer. Drawing: the clipped box lays out
// only its first line, so the time stays near that of the short text. The
// whole label from a SQLite file (the data set, the engine, the streamed
// ZPL export): the peak memory the run adds, per MB of the field's text,
// shows how many copies of the text are held at once (a QString is two
// bytes a character: 2 is the least possible). A fixed text of 1, 10 and
// 50 MB in a box of each alignment and rotation, prepared whole: the time
// and the peak memory the preparing adds per MB (the template holds one
// copy before it starts).
#include "BenchSupport.h"
#include "export/zpl/vdxExportZPL.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

void BM_OneLineLabelOfAHugeField(benchmark::State &state)
{
    const qsizetype bytes = state.range(0);
    TvdxMemoView memo;
    memo.SetBounds(4, 4, 170, 18);
    memo.SetText(vdbench::words(bytes));
    QImage image(200, 30, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainterCanvas canvas(image);
        memo.Draw(canvas, 1, 1, 0, 0);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["text_MB"] = double(bytes) / (1024 * 1024);
}
// 40 characters is the peer: the same label drawing the same one line.
BENCHMARK(BM_OneLineLabelOfAHugeField)
    ->Arg(40)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Arg(50 << 20)
    ->Unit(benchmark::kMillisecond);

const char kLabelTemplate[] = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="2023.2" ScriptLanguage="VevuvaRirivo">
  <Datasets><item DataSetName="T"/></Datasets>
  <TvdxReportPage Name="Page1" PaperWidth="58" PaperHeight="20" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxMasterData Name="MasterData1" Height="60" Left="0" Top="0" Width="219" DataSetName="T" RowCount="0">
      <TvdxMemoView Name="Body" Left="7" Top="4" Width="204" Height="19" Font.Height="-13" Font.Name="Arial" Text="[T.&#34;Body&#34;]"/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>
)";

// Starts a new peak: afterwards VmHWM is the peak from here on.
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_OneLineLabelOfAHugeFieldFromAFile(benchmark::State &state)
{
    const qsizetype bytes = state.range(0);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("huge.db"));
    const QString templ = dir.filePath(QStringLiteral("huge.vd3"));
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-huge"));
        c.setDatabaseName(db);
        c.open();
        QSqlQuery q(c);
        q.exec(QStringLiteral("CREATE TABLE T (Body TEXT)"));
        q.prepare(QStringLiteral("INSERT INTO T VALUES (?)"));
        q.addBindValue(vdbench::words(bytes));
        q.exec();
        q = QSqlQuery();
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-huge"));
    QFile t(templ);
    if (!t.open(QIODevice::WriteOnly) || !t.write(kLabelTemplate) || !t.flush()) {
        state.SkipWithError("cannot write the template");
        return;
    }
    t.close();
    double growth = 0;
    for (auto _ : state) {
        TvdxSqlDataSet query;
        query.SetDatabaseFile(db);
        query.SetSQL(QStringLiteral("SELECT * FROM T ORDER BY rowid"));
        TvdxDBDataset dataSet;
        dataSet.SetUserName(QStringLiteral("T"));
        dataSet.SetDataSet(&query);
        TvdxReport report;
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        if (!report.LoadFromFile(templ)) {
            state.SkipWithError("cannot load the template");
            return;
        }
        report.DataSets()->Add(&dataSet);
        TvdxZPLExport filter(nullptr, true);
        filter.SetPrintAsBitmap(true);
        vdbench::CountingSink sink;
        filter.SetStream(&sink);
        // Freed heap goes back first, or the run would reuse it unseen.
        malloc_trim(0);
        const double before = vdbench::procStatusMiB("VmRSS:");
        resetPeakMemory();
        if (!report.PrepareAndExport(&filter) || sink.bytes == 0) {
            state.SkipWithError("the export failed");
            return;
        }
        growth = std::max(growth, vdbench::procStatusMiB("VmHWM:") - before);
        filter.SetStream(nullptr);
    }
    state.counters["text_MB"] = double(bytes) / (1024 * 1024);
    state.counters["peak_growth_MiB"] = growth;
    if (bytes >= (1 << 20))
        state.counters["growth_per_text_MB"] = growth / (double(bytes) / (1024 * 1024));
}
// 40 characters is the peer: the same label job, from the same file.
BENCHMARK(BM_OneLineLabelOfAHugeFieldFromAFile)
    ->Arg(40)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Arg(50 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A label page whose band holds one fixed text in a box that shows a few
// of its lines.
struct FixedTextReport {
    FixedTextReport(const QString &text, TvdxCustomMemoView::TvdxVAlign vAlign, int rotation)
    {
        vdxRegisterReportClasses();
        report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        auto *band = vdbench::addPageBand<TvdxMasterData>(report, QStringLiteral("MasterData1"),
                                                          QRectF(0, 0, 370, 200), 100, 60)
                         .band;
        band->SetRowCount(1);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Body"));
        memo->SetBounds(7, 4, 180, 180);
        memo->SetVAlign(vAlign);
        memo->SetRotation(rotation);
        memo->SetText(text);
    }
    TvdxReport report;
};

void BM_FixedHugeTextPrepared(benchmark::State &state)
{
    const qsizetype bytes = state.range(0) << 20;
    const auto vAlign = TvdxCustomMemoView::TvdxVAlign(state.range(1));
    const int rotation = int(state.range(2));
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<FixedTextReport>(vdbench::words(bytes), vAlign, rotation);
        malloc_trim(0);
        const double before = vdbench::procStatusMiB("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();
        if (!r->report.PrepareReport(true)) {
            state.SkipWithError(r->report.ErrorMessage().toUtf8().constData());
            break;
        }
        state.PauseTiming();
        growth = std::max(growth, vdbench::procStatusMiB("VmHWM:") - before);
        r.reset();
        state.ResumeTiming();
    }
    state.counters["text_MB"] = double(state.range(0));
    state.counters["peak_growth_MiB"] = growth;
    state.counters["growth_per_text_MB"] = growth / double(state.range(0));
}
BENCHMARK(BM_FixedHugeTextPrepared)
    ->ArgNames({"MB", "valign", "rotation"})
    ->Args({1, TvdxCustomMemoView::vaTop, 0})
    ->Args({10, TvdxCustomMemoView::vaTop, 0})
    ->ArgsProduct({{50},
                   {TvdxCustomMemoView::vaTop, TvdxCustomMemoView::vaCenter, TvdxCustomMemoView::vaBottom},
                   {0, 90, 180, 270}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
