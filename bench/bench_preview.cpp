// The preview on screen (offscreen platform): pages per second while
// scrolling a 1,000-page report at 100 % (each step moves one page and paints
// the view), and the time from opening a 10,000-page .vp3 to its first page
// painted in the preview window. When the PDF export tool is built
// (`vd-export --pdf`, found through VD_EXPORT_TOOL or beside this program),
// pdftoppm -r 96 renders the same first page of the same pages as the peer.
#include "BenchSupport.h"
#include "preview/control/vdxPreview.h"
#include "preview/window/vdxPreviewForm.h"
#include "preview/workspace/vdxPreviewWorkspace.h"
#include "report/vdxClass_options.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &longFile(int pages)
{
    static QHash<int, QString> files;
    if (!files.contains(pages)) {
        const QString name = benchDir().filePath(QStringLiteral("long-%1.vp3").arg(pages));
        TvdxReport report;
        auto &store = vdbench::fillLongReport(report, pages);
        store.Finish();
        store.SaveToFile(name);
        files.insert(pages, name);
    }
    return files[pages];
}

void BM_PreviewScroll(benchmark::State &state)
{
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    report.PreviewPages()->LoadFromFile(longFile(1000), false);
    TvdxPreview preview;
    preview.resize(900, 700);
    preview.show();
    report.SetPreview(&preview);
    preview.SetZoom(1);
    QApplication::processEvents();
    int page = 1;
    qint64 painted = 0;
    for (auto _ : state) {
        page = page % preview.PageCount() + 1;
        preview.SetPageNo(page);
        preview.Workspace()->viewport()->repaint();
        ++painted;
    }
    state.counters["pages/s"] = benchmark::Counter(double(painted), benchmark::Counter::kIsRate);
    report.SetPreview(nullptr);
}
BENCHMARK(BM_PreviewScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_PreviewFirstPage(benchmark::State &state)
{
    const QString &file = longFile(10000);
    for (auto _ : state) {
        TvdxReport report;
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        report.PreviewOptions()->SetMaximized(false);
        report.PreviewPages()->LoadFromFile(file, false);
        TvdxPreviewForm form;
        report.SetPreview(form.PreviewControl());
        form.Init(&report);
        form.show();
        form.PreviewControl()->Workspace()->viewport()->repaint();
        benchmark::DoNotOptimize(form.PreviewControl()->PageCount());
        report.SetPreview(nullptr);
    }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The peer, when the PDF export exists: pdftoppm -r 96 on page 1 of the
// same 10,000 pages written as PDF.
QString exportTool()
{
    const QString env = qEnvironmentVariable("VD_EXPORT_TOOL");
    if (!env.isEmpty())
        return env;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/vd-export"));
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

void BM_PdftoppmFirstPage(benchmark::State &state)
{
    const QString tool = exportTool(), pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdf = benchDir().filePath(QStringLiteral("long.pdf"));
    if (tool.isEmpty() || pdftoppm.isEmpty()
        || QProcess::execute(tool, {QStringLiteral("--pdf"), pdf, longFile(10000)}) != 0 || !QFileInfo::exists(pdf)) {
        state.SkipWithError("no PDF export tool (vd-export --pdf) or pdftoppm: absolute figures only");
        return;
    }
    const QString out = benchDir().filePath(QStringLiteral("page"));
    for (auto _ : state)
        QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"),
                                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, out});
}
BENCHMARK(BM_PdftoppmFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
