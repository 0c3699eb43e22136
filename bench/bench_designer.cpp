// The design surface offscreen: repainting an A4 page of 2,000 text objects
// at scale 1 and 2, against a QGraphicsView of 2,000 text and rectangle items
// in the same run (the ratio is reported), the same for the part of the page
// a scroll step exposes, and one drag step of 500 selected
// objects with the band layout that follows it (goal: under 16 ms), and a
// click that clears a selection of 10,000 and 20,000 objects against the
// view clearing as many selected items that draw a frame and a text
// (ratios and growth); deleting 10,000 and 20,000 selected objects against
// the scene removing as many selected such items (ratios and growth). Each
// side paints once before it is timed: what is timed is repainting. The
// ratio is given twice: by the clock, and by the thread's processor time,
// which other work on a busy machine does not swell.
#include "bench_designer_peer.h"
#include "designer/workspace/vdxDesgnWorkspace.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QString>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Processor time of this thread so far.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A4, 10 mm margins, one band holding count text objects in a grid.
struct DesignPage {
    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    QWidget host;
    TvdxDesignerWorkspace *ws = nullptr;
    TvdxSelectedObjectsList selection;
    QList<TvdxComponent *> objects;

    explicit DesignPage(int count)
    {
        new TvdxDataPage(&report);
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        for (auto set : {&TvdxReportPage::SetLeftMargin, &TvdxReportPage::SetRightMargin,
                         &TvdxReportPage::SetTopMargin, &TvdxReportPage::SetBottomMargin})
            (page->*set)(10);
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 0, 0, 1000);
        for (int i = 0; i < count; ++i) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(i + 1));
            m->SetBounds(10 + (i % 20) * 35, 5 + (i / 20) * 9.5L, 33, 9);
            m->SetText(QStringLiteral("Text %1").arg(i));
        }
        host.resize(900, 1200);
        ws = new TvdxDesignerWorkspace(&host);
        ws->SetSelectedObjects(&selection);
        ws->SetObjectsList(&objects);
        ws->SetOrigin(QPoint(10, 10));
        ws->SetPage(page);
        objects = page->GetAllObjects();
        objects.append(&report);
        objects.append(page);
        selection.Add(page);
        ws->SetPageDimensions(794, 1123, QRect(QPoint(38, 38), QPoint(38, 38)));
    }
    ~DesignPage()
    {
        selection.Clear();
        objects.clear();
    }
};

// With VD_BENCH_GRAB set to a folder, each workspace case leaves the
// picture of its last repaint there, to compare builds pixel for pixel.
void grabTo(const QImage &img, const char *name)
{
    const QByteArray dir = qgetenv("VD_BENCH_GRAB");
    if (!dir.isEmpty() && !img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name)))
        qFatal("cannot save the grab %s", name);
}

double g_workspaceMs[3] = {0, 0, 0};
double g_workspaceCpuMs[3] = {0, 0, 0};

void BM_WorkspaceRepaint(benchmark::State &state)
{
    DesignPage d(2000);
    const long double scale = state.range(0);
    d.ws->SetScale(scale);
    QImage img(d.ws->size(), QImage::Format_RGB32);
    // Repaints, not the first paint: both sides fill their caches once.
    {
        QPainter p(&img);
        d.ws->PaintTo(p, img.rect());
    }
    QElapsedTimer clock;
    clock.start();
    const double cpu = threadCpuMs();
    for (auto _ : state) {
        QPainter p(&img);
        d.ws->PaintTo(p, img.rect());
    }
    const double n = double(std::max<qint64>(1, state.iterations()));
    g_workspaceCpuMs[int(state.range(0))] = (threadCpuMs() - cpu) / n;
    g_workspaceMs[int(state.range(0))] = double(clock.elapsed()) / n;
    grabTo(img, state.range(0) == 1 ? "workspace-scale1.png" : "workspace-scale2.png");
    state.counters["objects"] = 2000;
}
BENCHMARK(BM_WorkspaceRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The peer: a graphics view of 2,000 text and rectangle items on the same page.
void BM_GraphicsViewRepaint(benchmark::State &state)
{
    QGraphicsScene scene(0, 0, 719, 1048);
    for (int i = 0; i < 2000; ++i) {
        const qreal x = 10 + (i % 20) * 35, y = 5 + (i / 20) * 9.5;
        scene.addRect(x, y, 33, 9, QPen(Qt::black), Qt::NoBrush);
        auto *t = scene.addSimpleText(QStringLiteral("Text %1").arg(i), QFont(QStringLiteral("Arial"), 10));
        t->setPos(x, y);
    }
    const qreal scale = state.range(0);
    QGraphicsView view(&scene);
    view.setTransform(QTransform::fromScale(scale, scale));
    // The whole page at the scale: a view window cannot grow past the
    // screen, so the page is rendered through the view's scene.
    const QSize size(int(719 * scale), int(1048 * scale));
    QImage img(size, QImage::Format_RGB32);
    {
        QPainter p(&img);
        view.scene()->render(&p, QRectF(QPointF(0, 0), QSizeF(size)), scene.sceneRect());
    }
    QElapsedTimer clock;
    clock.start();
    const double cpu = threadCpuMs();
    for (auto _ : state) {
        QPainter p(&img);
        view.scene()->render(&p, QRectF(QPointF(0, 0), QSizeF(size)), scene.sceneRect());
    }
    const double n = double(std::max<qint64>(1, state.iterations()));
    const double peerCpu = (threadCpuMs() - cpu) / n;
    const double peer = double(clock.elapsed()) / n;
    const double ours = g_workspaceMs[int(state.range(0))];
    state.counters["workspace/peer"] = peer > 0 ? ours / peer : 0;
    state.counters["workspace/peer cpu"] = peerCpu > 0 ? g_workspaceCpuMs[int(state.range(0))] / peerCpu : 0;
}
BENCHMARK(BM_GraphicsViewRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// What a scroll step or a moved object exposes: a 400 x 300 pixel part of the
// page at scale 2, against the graphics view rendering the same part.
double g_exposedMs = 0;
double g_exposedCpuMs = 0;

void BM_WorkspaceRepaintExposed(benchmark::State &state)
{
    DesignPage d(2000);
    d.ws->SetScale(2);
    QImage img(d.ws->size(), QImage::Format_RGB32);
    const QRect exposed(500, 700, 400, 300);
    {
        QPainter p(&img);
        d.ws->PaintTo(p, exposed);
    }
    QElapsedTimer clock;
    clock.start();
    const double cpu = threadCpuMs();
    for (auto _ : state) {
        QPainter p(&img);
        d.ws->PaintTo(p, exposed);
    }
    const double n = double(std::max<qint64>(1, state.iterations()));
    g_exposedCpuMs = (threadCpuMs() - cpu) / n;
    g_exposedMs = double(clock.elapsed()) / n;
    grabTo(img.copy(exposed), "workspace-strip.png");
}
BENCHMARK(BM_WorkspaceRepaintExposed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_GraphicsViewRepaintExposed(benchmark::State &state)
{
    QGraphicsScene scene(0, 0, 719, 1048);
    for (int i = 0; i < 2000; ++i) {
        const qreal x = 10 + (i % 20) * 35, y = 5 + (i / 20) * 9.5;
        scene.addRect(x, y, 33, 9, QPen(Qt::black), Qt::NoBrush);
        auto *t = scene.addSimpleText(QStringLiteral("Text %1").arg(i), QFont(QStringLiteral("Arial"), 10));
        t->setPos(x, y);
    }
    QGraphicsView view(&scene);
    view.setTransform(QTransform::fromScale(2, 2));
    view.resize(400, 300);
    QImage img(view.size(), QImage::Format_RGB32);
    {
        QPainter p(&img);
        scene.render(&p, QRectF(0, 0, 400, 300), QRectF(250, 350, 200, 150));
    }
    QElapsedTimer clock;
    clock.start();
    const double cpu = threadCpuMs();
    for (auto _ : state) {
        QPainter p(&img);
        scene.render(&p, QRectF(0, 0, 400, 300), QRectF(250, 350, 200, 150));
    }
    const double n = double(std::max<qint64>(1, state.iterations()));
    const double peerCpu = (threadCpuMs() - cpu) / n;
    const double peer = double(clock.elapsed()) / n;
    state.counters["workspace/peer"] = peer > 0 ? g_exposedMs / peer : 0;
    state.counters["workspace/peer cpu"] = peerCpu > 0 ? g_exposedCpuMs / peerCpu : 0;
}
BENCHMARK(BM_GraphicsViewRepaintExposed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// One mouse step that moves 500 selected objects by a grid step, with the
// band layout at the end of the gesture.
void BM_DragStep500(benchmark::State &state)
{
    DesignPage d(500);
    d.selection.Clear();
    for (TvdxComponent *c : d.band->Objects().List())
        d.selection.Add(c);
    TvdxComponent *first = d.band->Objects()[0];
    const int x0 = int(first->AbsLeft()) + 5, y0 = int(first->AbsTop()) + 4;
    d.ws->MouseMove(x0, y0, 0);
    d.ws->MouseDown(x0, y0, Qt::LeftButton, 0);
    int x = x0;
    for (auto _ : state) {
        x += 4;
        d.ws->MouseMove(x, y0, 0);
        d.ws->AdjustBands(true);
    }
    d.ws->MouseUp(x, y0, Qt::LeftButton, 0);
}
BENCHMARK(BM_DragStep500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Clearing a large selection: every object of the band selected (untimed),
// then a click on the page's margin, press and release; against a graphics
// view whose items are all selected, clicked on an empty spot. Both by the
// clock and by the thread's processor time.
struct SelectionTimes {
    double ours[2] = {0, 0};
    double peer[2] = {0, 0};
    double oursCpu[2] = {0, 0};
    double peerCpu[2] = {0, 0};
};
SelectionTimes g_clear;

// Ours to the peer's at size k, and from 10,000 to 20,000 the growth of both.
void putRatios(benchmark::State &state, const SelectionTimes &t, int k, const std::string &what)
{
    state.counters[what + "/peer"] = t.peer[k] > 0 ? t.ours[k] / t.peer[k] : 0;
    state.counters[what + "/peer cpu"] = t.peerCpu[k] > 0 ? t.oursCpu[k] / t.peerCpu[k] : 0;
    if (k == 1 && t.ours[0] > 0 && t.peer[0] > 0) {
        state.counters["growth 10k to 20k"] = t.ours[1] / t.ours[0];
        state.counters["peer growth 10k to 20k"] = t.peer[1] / t.peer[0];
    }
    if (k == 1 && t.oursCpu[0] > 0 && t.peerCpu[0] > 0) {
        state.counters["growth cpu 10k to 20k"] = t.oursCpu[1] / t.oursCpu[0];
        state.counters["peer growth cpu 10k to 20k"] = t.peerCpu[1] / t.peerCpu[0];
    }
}

int clearIndex(int count)
{
    return count >= 20000 ? 1 : 0;
}

void BM_DesignerClearSelection(benchmark::State &state)
{
    const int count = int(state.range(0));
    DesignPage d(count);
    const QList<TvdxComponent *> all = d.band->Objects().List();
    // Inside the page, left of the band's objects: the margin.
    const int x = 4, y = 4;
    double ms = 0, cpuMs = 0;
    for (auto _ : state) {
        d.selection.Clear();
        for (TvdxComponent *c : all)
            d.selection.Add(c);
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        d.ws->MouseMove(x, y, 0);
        d.ws->MouseDown(x, y, Qt::LeftButton, 0);
        d.ws->MouseUp(x, y, Qt::LeftButton, 0);
        cpuMs += threadCpuMs() - cpu;
        const double took = double(clock.nsecsElapsed()) / 1e6;
        ms += took;
        state.SetIterationTime(took / 1e3);
    }
    if (d.selection.Count() != 1 || d.selection[0] != d.page)
        state.SkipWithError("the click did not leave the page selected");
    g_clear.ours[clearIndex(count)] = ms / double(std::max<qint64>(1, state.iterations()));
    g_clear.oursCpu[clearIndex(count)] = cpuMs / double(std::max<qint64>(1, state.iterations()));
    state.counters["objects"] = count;
}
BENCHMARK(BM_DesignerClearSelection)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_GraphicsViewClearSelection(benchmark::State &state)
{
    const int count = int(state.range(0));
    // As many items, each drawing the frame and text of a text object, where
    // the page has them: the click clears them and the view repaints them.
    QGraphicsScene scene(0, 0, 719, 1048 + count / 2);
    QList<QGraphicsItem *> items;
    const QFont font(QStringLiteral("Arial"), 10);
    for (int i = 0; i < count; ++i) {
        auto *r = new vdbench::FramedText(QRectF(10 + (i % 20) * 35, 5 + (i / 20) * 9.5, 33, 9),
                                          QStringLiteral("Text %1").arg(i), font);
        scene.addItem(r);
        items.append(r);
    }
    QGraphicsView view(&scene);
    view.resize(800, 600);
    view.show();
    const QPointF spot = view.mapFromScene(QPointF(4, 2));
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, spot, view.viewport()->mapToGlobal(spot), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    double ms = 0, cpuMs = 0;
    for (auto _ : state) {
        for (QGraphicsItem *i : items)
            i->setSelected(true);
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        // The same events the designer gets: the pointer comes to the
        // spot, then the click.
        send(QEvent::MouseMove, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        cpuMs += threadCpuMs() - cpu;
        const double took = double(clock.nsecsElapsed()) / 1e6;
        ms += took;
        state.SetIterationTime(took / 1e3);
    }
    if (!scene.selectedItems().isEmpty())
        state.SkipWithError("the click did not clear the selection");
    const int k = clearIndex(count);
    g_clear.peer[k] = ms / double(std::max<qint64>(1, state.iterations()));
    g_clear.peerCpu[k] = cpuMs / double(std::max<qint64>(1, state.iterations()));
    state.counters["objects"] = count;
    putRatios(state, g_clear, k, "clear");
}
BENCHMARK(BM_GraphicsViewClearSelection)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Deleting a large selection: every object of the band selected (untimed),
// then the Delete command; against a scene whose selected items are taken
// out and freed. Each side starts from a fresh page or scene.
SelectionTimes g_delete;

void BM_DesignerDeleteSelection(benchmark::State &state)
{
    const int count = int(state.range(0));
    double ms = 0, cpuMs = 0;
    for (auto _ : state) {
        auto d = std::make_unique<DesignPage>(count);
        d->selection.Clear();
        for (TvdxComponent *c : d->band->Objects().List())
            d->selection.Add(c);
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        d->ws->DeleteObjects();
        cpuMs += threadCpuMs() - cpu;
        const double took = double(clock.nsecsElapsed()) / 1e6;
        ms += took;
        state.SetIterationTime(took / 1e3);
        if (d->band->Objects().Count() != 0 || d->selection.Count() != 1 || d->objects.size() != 3)
            state.SkipWithError("the selection was not deleted");
        d.reset();
    }
    const int k = clearIndex(count);
    g_delete.ours[k] = ms / double(std::max<qint64>(1, state.iterations()));
    g_delete.oursCpu[k] = cpuMs / double(std::max<qint64>(1, state.iterations()));
    state.counters["objects"] = count;
}
BENCHMARK(BM_DesignerDeleteSelection)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_GraphicsSceneDeleteSelection(benchmark::State &state)
{
    const int count = int(state.range(0));
    double ms = 0, cpuMs = 0;
    for (auto _ : state) {
        // The same text objects as items of their own (frame and text), all
        // selected: taking them out of the scene and freeing them is what
        // deleting the designer's objects does.
        auto scene = std::make_unique<QGraphicsScene>(0, 0, 719, 1048 + count / 2);
        const QFont font(QStringLiteral("Arial"), 10);
        for (int i = 0; i < count; ++i) {
            auto *r = new vdbench::FramedText(QRectF(10 + (i % 20) * 35, 5 + (i / 20) * 9.5, 33, 9),
                                              QStringLiteral("Text %1").arg(i), font);
            scene->addItem(r);
            r->setSelected(true);
        }
        QGraphicsView view(scene.get());
        view.resize(800, 600);
        view.show();
        // The index a pointer over the view builds, as the designer's page is searched.
        scene->items(QPointF(4, 2));
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        for (QGraphicsItem *i : scene->selectedItems()) {
            scene->removeItem(i);
            delete i;
        }
        cpuMs += threadCpuMs() - cpu;
        const double took = double(clock.nsecsElapsed()) / 1e6;
        ms += took;
        state.SetIterationTime(took / 1e3);
        if (!scene->items().isEmpty())
            state.SkipWithError("the selection was not deleted");
        view.setScene(nullptr);
        scene.reset();
    }
    const int k = clearIndex(count);
    g_delete.peer[k] = ms / double(std::max<qint64>(1, state.iterations()));
    g_delete.peerCpu[k] = cpuMs / double(std::max<qint64>(1, state.iterations()));
    state.counters["objects"] = count;
    putRatios(state, g_delete, k, "delete");
}
BENCHMARK(BM_GraphicsSceneDeleteSelection)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
