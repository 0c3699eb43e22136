// The preview on screen (offscreen platform): pages per second while
// scrolling a 1,000-page report at 100 % (each step moves one page and paints
// the view), and the time from opening a 10,000-page .vp3 to its first page
// painted in the preview window. When the PDF export tool is built
// (`vd-export --pdf`, found through VD_EXPORT_TOOL or beside this program),
// pdftoppm -r 96 renders the same pages as the peer, with the ratios of this
// run (preview against peer) as counters.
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

// Figures of this run, for the peers' ratios.
double g_scrollPagesPerSecond = 0;
double g_firstPageMs = 0;

void BM_PreviewScroll(benchmark::State &state)
{
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    report.PreviewPages()->LoadFromFile(longFile(1000), false);
    TvdxPreview preview;
    // Tall enough for a whole A4 page at 100 %: each step paints a page, as
    // the peer renders one.
    preview.resize(900, 1200);
    preview.show();
    report.SetPreview(&preview);
    preview.SetZoom(1);
    QApplication::processEvents();
    int page = 1;
    qint64 painted = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        page = page % preview.PageCount() + 1;
        preview.SetPageNo(page);
        preview.Workspace()->viewport()->repaint();
        ++painted;
    }
    g_scrollPagesPerSecond = painted * 1000.0 / std::max<qint64>(1, clock.elapsed());
    state.counters["pages/s"] = benchmark::Counter(double(painted), benchmark::Counter::kIsRate);
    report.SetPreview(nullptr);
}
BENCHMARK(BM_PreviewScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_PreviewFirstPage(benchmark::State &state)
{
    const QString &file = longFile(10000);
    QElapsedTimer clock;
    clock.start();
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
    g_firstPageMs = double(clock.elapsed()) / std::max<qint64>(1, state.iterations());
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The peer, when the PDF export exists: the same prepared pages written as
// PDF by vd-export --pdf and rendered by pdftoppm -r 96, the resolution of
// the preview at 100 %, into uncompressed pictures (PPM): each page drawn
// whole into pixels, as the preview paints it, with no encoding on top.
// Its process starts once per run (100 pages) or per first page, as the
// preview's window opens once.
QString exportTool()
{
    const QString env = qEnvironmentVariable("VD_EXPORT_TOOL");
    if (!env.isEmpty())
        return env;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/vd-export"));
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

// The PDF of a long file, written once; empty without the tools.
QString pdfOf(int pages)
{
    static QHash<int, QString> files;
    if (files.contains(pages))
        return files[pages];
    const QString tool = exportTool();
    const QString pdf = benchDir().filePath(QStringLiteral("long-%1.pdf").arg(pages));
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!tool.isEmpty()) {
        run.start(tool, {QStringLiteral("--pdf"), pdf, longFile(pages)});
        run.waitForFinished(-1);
    }
    files.insert(pages, !tool.isEmpty() && run.exitCode() == 0 && QFileInfo::exists(pdf) ? pdf : QString());
    return files[pages];
}

bool pdftoppm(const QString &pdf, int first, int last)
{
    static const QString exe = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString out = benchDir().filePath(QStringLiteral("page"));
    return QProcess::execute(exe, {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QString::number(first),
                                   QStringLiteral("-l"), QString::number(last), pdf, out}) == 0;
}

void BM_PdftoppmScroll(benchmark::State &state)
{
    const QString pdf = pdfOf(1000);
    if (pdf.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        state.SkipWithError("no PDF export tool (vd-export --pdf) or pdftoppm: absolute figures only");
        return;
    }
    constexpr int kPagesPerRun = 100;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        pdftoppm(pdf, 1, kPagesPerRun);
    const double peer = kPagesPerRun * 1000.0 * state.iterations() / std::max<qint64>(1, clock.elapsed());
    state.counters["pages/s"] = peer;
    state.counters["preview/peer"] = peer > 0 ? g_scrollPagesPerSecond / peer : 0;
}
BENCHMARK(BM_PdftoppmScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdftoppmFirstPage(benchmark::State &state)
{
    const QString pdf = pdfOf(10000);
    if (pdf.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        state.SkipWithError("no PDF export tool (vd-export --pdf) or pdftoppm: absolute figures only");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        pdftoppm(pdf, 1, 1);
    const double peerMs = double(clock.elapsed()) / std::max<qint64>(1, state.iterations());
    // Time to the first page, the preview's against the peer's (below 1: faster).
    state.counters["preview/peer"] = peerMs > 0 ? g_firstPageMs / peerMs : 0;
}
BENCHMARK(BM_PdftoppmFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
