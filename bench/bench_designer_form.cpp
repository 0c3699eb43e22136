// The designer window at scale: the real TvdxDesignerForm, with its report
// tree and object inspector shown, over a template of 10,000 and 20,000
// small framed text objects on one page, driven by the keys and clicks a
// user gives it (offscreen). Each operation on a selection is timed from
// the event to the window being idle again (its repaint included):
//   select all (Ctrl+A), rubber band over every object, clear (a click on
//   an empty spot), move by key (Ctrl+Right, with its undo step), repaint of
//   the visible part with everything selected, undo (Ctrl+Z of that move),
//   redo (Ctrl+Y of that undo), delete (the Delete key), undo of the delete
//   (every object read anew) and save (Ctrl+S).
// The peer is a QGraphicsView over a scene of as many items, each drawing a
// frame and a text, in a window of the same size, taking the same events;
// where the scene has no such command, it does what a Qt program adds for
// it (Qt's undo framework for move, delete and undo; the stream writer for
// save), as said beside each. Undo differs in kind: the window keeps whole
// snapshots of the design (every change writes the whole template text,
// an undo writes the redo snapshot and lays the earlier one over the
// objects), Qt's undo framework keeps commands that know what they changed.
// That is the idiomatic Qt way, kept as the peer though it does less work. Each side is timed by the clock and by the
// thread's processor time (which other work on a busy machine does not
// swell); medians over the runs (5, or VD_BENCH_RUNS). The peer's case reports ours/peer for both
// and, at 20,000, the growth from 10,000 of both sides; for moving and
// deleting also ours without the undo snapshot of the design that each
// takes (the snapshot timed once more by itself after the step).
#include "BenchSupport.h"
#include "bench_designer_peer.h"

#include "app/startup/vdObjectKinds.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxReportTree.h"
#include "designer/workspace/vdxDesgnWorkspace1.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The objects' place: 25 columns of 27 x 5 pixels, from (2, 2) of the
// printable area, rows 5.5 apart (40,000 of them fill an A4 page of large
// design height).
constexpr int kColumns = 25;
QRectF cell(int i)
{
    return QRectF(2 + (i % kColumns) * 28.5, 2 + (i / kColumns) * 5.5, 27, 5);
}
// Past the last object, where a rubber band over all of them ends.
QPointF farCorner(int count)
{
    return QPointF(kColumns * 28.5 + 2, (count + kColumns - 1) / kColumns * 5.5 + 4);
}
QString cellText(int i) { return QStringLiteral("M%1").arg(i); }

enum Op { SelectAll, RubberBand, Clear, MoveByKey, Repaint, Undo, Redo, Delete, UndoDelete, Save, OpCount };
const char *const kOpNames[OpCount] = {"select_all", "rubber_band", "clear",       "move_by_key", "repaint",
                                       "undo",       "redo",        "delete",      "undo_delete", "save"};

struct Times {
    double ms = 0, cpu = 0;
};
// Medians by operation and size (0: 10,000, 1: 20,000).
Times g_ours[OpCount][2], g_peer[OpCount][2];
// Of ours, the undo snapshot that moving and deleting take (the design
// written whole), timed once more by itself after the step.
Times g_snapshot[OpCount][2];
int sizeIndex(int count) { return count >= 20000 ? 1 : 0; }
// The part of the page the designer's window shows: the peer's view shows as much.
QSize g_designView(760, 560);

// Times one step: the event and everything the window does for it.
template <typename F> Times timed(F &&step)
{
    QElapsedTimer clock;
    clock.start();
    const double cpu = threadCpuMs();
    step();
    return {double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

void idle()
{
    // Posted updates, deferred calls and the paints they cause.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void sendMouse(QWidget *w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {})
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A press at from, two moves and the release at to: a click when they meet.
void dragOn(QWidget *w, QPointF from, QPointF to)
{
    sendMouse(w, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    if (from != to) {
        sendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        sendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// ----------------------------------------------------------------- ours

// The template as a file: count framed text objects on the report page.
void writeTemplate(const QString &file, int count)
{
    TvdxReport report;
    new TvdxDataPage(&report);
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetLargeDesignHeight(true);
    for (int i = 0; i < count; ++i) {
        auto *m = new TvdxMemoView(page);
        m->SetName(QStringLiteral("Memo%1").arg(i + 1));
        const QRectF r = cell(i);
        m->SetBounds(r.left(), r.top(), r.width(), r.height());
        m->Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
        m->Font()->SetHeight(-4);
        m->SetText(cellText(i));
    }
    report.SaveToFile(file);
}

struct FormSession {
    explicit FormSession(int count) : count(count)
    {
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        file = dir.path() + QStringLiteral("/memos.vd3");
        writeTemplate(file, count);
        report = std::make_unique<TvdxReport>();
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        report->SetDesigner(form);
        form->FreeOnClose = false;
        form->show();
        QApplication::processEvents();
        form->showNormal();
        form->resize(1200, 800);
        ok = form->LoadFile(file);
        form->activateWindow();
        idle();
        ws = form->Workspace();
        if (form->ScrollBox())
            g_designView = form->ScrollBox()->viewport()->size();
        auto *tree = form->ReportTree() ? form->ReportTree()->parentWidget() : nullptr;
        auto *insp = form->Inspector() ? form->Inspector()->parentWidget() : nullptr;
        ok = ok && ws && tree && tree->isVisible() && insp && insp->isVisible() && objectCount() == count;
    }
    ~FormSession()
    {
        delete form;
        report.reset();
        vdSetSettingsRoot(QString());
    }
    int objectCount() const { return report->PagesCount() > 1 ? report->Pages(1)->Objects().Count() : -1; }
    QPointF at(QPointF report) const { return report * double(ws->Scale()); }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(ws, Qt::Key(k), mods);
        idle();
    }
    // A click on the page left of the first column: the page alone selected.
    void clickEmpty()
    {
        dragOn(ws, at({1, 1}), at({1, 1}));
        idle();
    }
    int selected() const { return form->SelectedObjects()->Count(); }

    QTemporaryDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    int count;
    QString file;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
    TDesignerWorkspace *ws = nullptr;
    bool ok = false;
};

// One window at a time: a template of 20,000 takes a few seconds to open.
// It goes before the application does.
std::unique_ptr<FormSession> g_form;
FormSession &formSession(int count)
{
    if (!g_form || g_form->count != count) {
        g_form.reset();
        vdRegisterObjectKinds();
        g_form = std::make_unique<FormSession>(count);
        qAddPostRoutine([] { g_form.reset(); });
    }
    return *g_form;
}

void BM_DesignerForm(benchmark::State &state, Op op)
{
    const int count = int(state.range(0));
    FormSession &s = formSession(count);
    if (!s.ok) {
        state.SkipWithError("the window did not open the template with its tree and inspector");
        return;
    }
    std::vector<double> ms, cpu, snapMs, snapCpu;
    bool right = true;
    for (auto _ : state) {
        // What the operation starts from, untimed.
        s.clickEmpty();
        if (op != SelectAll && op != RubberBand)
            s.key(Qt::Key_A, Qt::ControlModifier);
        if (op == Undo || op == Redo || op == Save)
            s.key(right ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
        if (op == Redo)
            s.key(Qt::Key_Z, Qt::ControlModifier);
        if (op == UndoDelete)
            s.key(Qt::Key_Delete);
        Times t;
        switch (op) {
        case SelectAll:
            t = timed([&] { s.key(Qt::Key_A, Qt::ControlModifier); });
            break;
        case RubberBand:
            t = timed([&] {
                dragOn(s.ws, s.at({1, 1}), s.at(farCorner(count)));
                idle();
            });
            break;
        case Clear:
            t = timed([&] { s.clickEmpty(); });
            break;
        case MoveByKey:
            t = timed([&] { s.key(right ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier); });
            break;
        case Repaint:
            t = timed([&] { s.ws->repaint(); });
            break;
        case Undo:
        case UndoDelete:
            t = timed([&] { s.key(Qt::Key_Z, Qt::ControlModifier); });
            break;
        case Redo:
            t = timed([&] { s.key(Qt::Key_Y, Qt::ControlModifier); });
            break;
        case Delete:
            t = timed([&] { s.key(Qt::Key_Delete); });
            break;
        case Save:
            t = timed([&] { s.key(Qt::Key_S, Qt::ControlModifier); });
            break;
        default:
            break;
        }
        right = !right;
        state.SetIterationTime(t.ms / 1e3);
        ms.push_back(t.ms);
        cpu.push_back(t.cpu);
        if (op == MoveByKey || op == Delete) {
            // The snapshot of the design as the step left it, which the step
            // took as its undo entry; the entry goes again.
            TvdxDesignerUndo *undo = s.form->UndoBuffer();
            const Times snap = timed([&] { undo->AddUndo(s.report.get()); });
            undo->RemoveLastUndo();
            snapMs.push_back(snap.ms);
            snapCpu.push_back(snap.cpu);
        }
        // Each step's result, then the design put back (untimed).
        const int selected = s.selected();
        bool good = true;
        switch (op) {
        case SelectAll:
        case RubberBand:
            good = selected == count;
            break;
        case Clear:
            good = selected == 1 && s.form->SelectedObjects()->Items(0) == s.report->Pages(1);
            break;
        case Delete:
            good = s.objectCount() == 0;
            s.key(Qt::Key_Z, Qt::ControlModifier);
            break;
        case Redo:
            good = s.form->UndoBuffer()->RedoCount() == 0;
            break;
        case Save:
            good = !s.form->Modified();
            break;
        default:
            break;
        }
        if (!good || s.objectCount() != count) {
            state.SkipWithError((std::string(kOpNames[op]) + " did not do its work").c_str());
            return;
        }
    }
    const int k = sizeIndex(count);
    g_ours[op][k] = {vdbench::median(ms), vdbench::median(cpu)};
    state.counters["objects"] = count;
    state.counters["cpu_ms"] = g_ours[op][k].cpu;
    if (!snapMs.empty()) {
        g_snapshot[op][k] = {vdbench::median(snapMs), vdbench::median(snapCpu)};
        state.counters["snapshot_ms"] = g_snapshot[op][k].ms;
    }
}

// ----------------------------------------------------------------- peer

// Qt's undo framework as its own example pairs it with a scene: a move
// remembers the items and the step (no snapshot of the scene), a delete
// keeps the items it took out alive for its undo (the window frees its
// objects and keeps the snapshot of what is left).
class MoveCommand : public QUndoCommand {
public:
    MoveCommand(QList<QGraphicsItem *> items, QPointF by) : m_items(std::move(items)), m_by(by) {}
    void undo() override
    {
        for (QGraphicsItem *i : m_items)
            i->moveBy(-m_by.x(), -m_by.y());
    }
    void redo() override
    {
        for (QGraphicsItem *i : m_items)
            i->moveBy(m_by.x(), m_by.y());
    }

private:
    QList<QGraphicsItem *> m_items;
    QPointF m_by;
};

class DeleteCommand : public QUndoCommand {
public:
    DeleteCommand(QGraphicsScene *scene, QList<QGraphicsItem *> items) : m_scene(scene), m_items(std::move(items)) {}
    ~DeleteCommand() override
    {
        if (m_taken)
            qDeleteAll(m_items);
    }
    void undo() override
    {
        for (QGraphicsItem *i : m_items)
            m_scene->addItem(i);
        m_taken = false;
    }
    void redo() override
    {
        for (QGraphicsItem *i : m_items)
            m_scene->removeItem(i);
        m_taken = true;
    }

private:
    QGraphicsScene *m_scene;
    QList<QGraphicsItem *> m_items;
    bool m_taken = false;
};

struct PeerSession {
    explicit PeerSession(int count) : count(count), scene(0, 0, 720, 8904)
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(4);
        for (int i = 0; i < count; ++i) {
            auto *item = new vdbench::FramedText(cell(i), cellText(i), font);
            scene.addItem(item);
            items.append(item);
        }
        window.resize(1200, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QGraphicsView(&scene);
        view->setDragMode(QGraphicsView::RubberBandDrag);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(view);
        // The commands a designer built on the view would have, on the same keys.
        auto command = [this](QKeySequence keys, std::function<void()> run) {
            auto *a = new QAction(&window);
            a->setShortcut(keys);
            QObject::connect(a, &QAction::triggered, &window, run);
            window.addAction(a);
        };
        // Select All: every item of the page selected, as the designer's
        // command selects every object of the page. Each item takes its
        // selected state and asks for its repaint, and the scene emits its
        // selectionChanged once per item, which nothing listens to here: the
        // view has no outline or property list to follow, where ours selects
        // the nodes of its report tree, lists the properties the objects
        // share in its inspector and sets its toolbars and status bar for
        // them. Less work on the peer's side, not more.
        command(QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
            for (QGraphicsItem *i : items)
                i->setSelected(true);
        });
        // Move by key: the selection one unit right or left, and a command
        // on the undo stack that moves it back (the window writes a whole
        // snapshot instead: see the top of the file).
        command(QKeySequence(Qt::CTRL | Qt::Key_Right),
                [this] { undo.push(new MoveCommand(scene.selectedItems(), QPointF(1, 0))); });
        command(QKeySequence(Qt::CTRL | Qt::Key_Left),
                [this] { undo.push(new MoveCommand(scene.selectedItems(), QPointF(-1, 0))); });
        // Delete: the selected items out of the scene, kept by the command
        // on the undo stack that puts them back.
        command(QKeySequence(Qt::Key_Delete), [this] { undo.push(new DeleteCommand(&scene, scene.selectedItems())); });
        // Undo: the last command undone (the items moved back, or put back
        // into the scene), where the window writes a redo snapshot and lays
        // the snapshot before over its objects (or reads it anew).
        command(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo.undo(); });
        // Redo: the command undone done again, where the window lays the
        // redo snapshot over its objects (or reads it anew) and writes an
        // undo snapshot.
        command(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undo.redo(); });
        // Save: every item as the element the window writes for one of its
        // text objects, with the same attributes and values, into a file
        // written aside and renamed, as the window writes its template.
        command(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saved = saveTo(dir.path() + QStringLiteral("/scene.xml")); });
        window.show();
        window.activateWindow();
        idle();
        // As much of the page in sight as the designer shows, from its top.
        window.resize(window.size() + g_designView - view->viewport()->size());
        idle();
        view->horizontalScrollBar()->setValue(0);
        view->verticalScrollBar()->setValue(0);
        idle();
    }
    bool saveTo(const QString &path)
    {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QXmlStreamWriter w(&f);
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(2);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("TvdxReport"));
        w.writeStartElement(QStringLiteral("TvdxReportPage"));
        w.writeAttribute(QStringLiteral("Name"), QStringLiteral("Page1"));
        int n = 0;
        // The attributes of the window's text object in its order: what
        // the item holds itself, the rest as the object holds it.
        auto number = [](double v) { return QString::number(v, 'g', 15); };
        for (QGraphicsItem *i : scene.items(Qt::AscendingOrder)) {
            auto *t = static_cast<vdbench::FramedText *>(i);
            w.writeStartElement(QStringLiteral("TvdxMemoView"));
            w.writeAttribute(QStringLiteral("Name"), QStringLiteral("Memo%1").arg(++n));
            w.writeAttribute(QStringLiteral("AllowVectorExport"), QStringLiteral("True"));
            w.writeAttribute(QStringLiteral("Font.Charset"), QString::number(1));
            w.writeAttribute(QStringLiteral("Font.Color"), QString::number(0));
            w.writeAttribute(QStringLiteral("Font.Height"), QString::number(-t->font().pixelSize()));
            w.writeAttribute(QStringLiteral("Font.Name"), t->font().family());
            w.writeAttribute(QStringLiteral("Font.Style"), QString::number(0));
            w.writeAttribute(QStringLiteral("Height"), number(t->size().height()));
            w.writeAttribute(QStringLiteral("Left"), number(t->pos().x()));
            w.writeAttribute(QStringLiteral("ParentFont"), QStringLiteral("False"));
            w.writeAttribute(QStringLiteral("Top"), number(t->pos().y()));
            w.writeAttribute(QStringLiteral("Width"), number(t->size().width()));
            w.writeAttribute(QStringLiteral("Frame.Typ"), QString::number(15));
            w.writeAttribute(QStringLiteral("FillType"), QStringLiteral("ftBrush"));
            w.writeAttribute(QStringLiteral("Text"), t->text());
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndDocument();
        return !w.hasError() && f.commit();
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(view->viewport(), Qt::Key(k), mods);
        idle();
    }
    QPointF at(QPointF p) const { return view->mapFromScene(p); }
    // The view looks for items within a pixel of the pointer: its empty
    // spot is the page's corner.
    QPointF emptySpot() const { return at({0, 0}); }
    void clickEmpty()
    {
        dragOn(view->viewport(), emptySpot(), emptySpot());
        idle();
    }

    int count;
    QTemporaryDir dir;
    QGraphicsScene scene;
    QList<QGraphicsItem *> items;
    QWidget window;
    QGraphicsView *view = nullptr;
    QUndoStack undo;
    bool saved = false;
};

std::unique_ptr<PeerSession> g_peerSession;
PeerSession &peerSession(int count)
{
    if (!g_peerSession || g_peerSession->count != count) {
        g_peerSession.reset();
        g_peerSession = std::make_unique<PeerSession>(count);
        qAddPostRoutine([] { g_peerSession.reset(); });
    }
    return *g_peerSession;
}

void putRatios(benchmark::State &state, Op op, int k)
{
    const Times &o = g_ours[op][k], &p = g_peer[op][k];
    state.counters["ours/peer"] = p.ms > 0 ? o.ms / p.ms : 0;
    state.counters["ours/peer cpu"] = p.cpu > 0 ? o.cpu / p.cpu : 0;
    state.counters["ours_ms"] = o.ms;
    // Moving and deleting without the snapshot of the design they take.
    if (const Times &snap = g_snapshot[op][k]; snap.ms > 0) {
        state.counters["ours-snapshot/peer"] = p.ms > 0 ? (o.ms - snap.ms) / p.ms : 0;
        state.counters["ours-snapshot/peer cpu"] = p.cpu > 0 ? (o.cpu - snap.cpu) / p.cpu : 0;
    }
    if (k == 1) {
        const Times &o0 = g_ours[op][0], &p0 = g_peer[op][0];
        state.counters["growth"] = o0.ms > 0 ? o.ms / o0.ms : 0;
        state.counters["growth cpu"] = o0.cpu > 0 ? o.cpu / o0.cpu : 0;
        state.counters["peer growth"] = p0.ms > 0 ? p.ms / p0.ms : 0;
        state.counters["peer growth cpu"] = p0.cpu > 0 ? p.cpu / p0.cpu : 0;
    }
}

void BM_GraphicsViewPeer(benchmark::State &state, Op op)
{
    const int count = int(state.range(0));
    PeerSession &s = peerSession(count);
    std::vector<double> ms, cpu;
    bool right = true;
    for (auto _ : state) {
        s.clickEmpty();
        if (op != SelectAll && op != RubberBand)
            s.key(Qt::Key_A, Qt::ControlModifier);
        if (op == Undo || op == Redo || op == Save)
            s.key(right ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
        if (op == Redo)
            s.key(Qt::Key_Z, Qt::ControlModifier);
        if (op == UndoDelete)
            s.key(Qt::Key_Delete);
        s.saved = false;
        Times t;
        switch (op) {
        case SelectAll:
            t = timed([&] { s.key(Qt::Key_A, Qt::ControlModifier); });
            break;
        case RubberBand:
            // The view's own rubber band: it selects what it covers as it
            // goes, asking the scene's index for the items under the band at
            // each move (two here, the second over every item) and
            // repainting; the scene's one selectionChanged per move reaches
            // no tree or property list (ours selects once, at the release,
            // and its report tree, inspector and toolbars follow).
            t = timed([&] {
                dragOn(s.view->viewport(), s.emptySpot(), s.at(farCorner(count)));
                idle();
            });
            break;
        case Clear:
            // A click on empty ground clears the scene's selection: every
            // item unselected and repainted, one selectionChanged that
            // nothing follows (ours selects the page, and its tree,
            // inspector and toolbars show the page).
            t = timed([&] { s.clickEmpty(); });
            break;
        case MoveByKey:
            t = timed([&] { s.key(right ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier); });
            break;
        case Repaint:
            // The visible part of the view, every item in it selected: the
            // items the scene's index finds there, each with its frame, its
            // text and its selection outline (ours: the same objects, their
            // frames and texts, and the selection handles in sight, over
            // the page's grid). The same work.
            vdbench::FramedText::painted = 0;
            t = timed([&] { s.view->viewport()->repaint(); });
            state.counters["items painted"] = vdbench::FramedText::painted;
            break;
        case Undo:
        case UndoDelete:
            t = timed([&] { s.key(Qt::Key_Z, Qt::ControlModifier); });
            break;
        case Redo:
            t = timed([&] { s.key(Qt::Key_Y, Qt::ControlModifier); });
            break;
        case Delete:
            t = timed([&] { s.key(Qt::Key_Delete); });
            break;
        case Save:
            t = timed([&] { s.key(Qt::Key_S, Qt::ControlModifier); });
            break;
        default:
            break;
        }
        right = !right;
        state.SetIterationTime(t.ms / 1e3);
        ms.push_back(t.ms);
        cpu.push_back(t.cpu);
        const qsizetype selected = s.scene.selectedItems().size();
        bool good = true;
        switch (op) {
        case SelectAll:
        case RubberBand:
            good = selected == count;
            break;
        case Clear:
            good = selected == 0;
            break;
        case Delete:
            good = s.scene.items().isEmpty();
            s.key(Qt::Key_Z, Qt::ControlModifier);
            break;
        case Redo:
            good = !s.undo.canRedo();
            break;
        case Save:
            good = s.saved;
            break;
        default:
            break;
        }
        if (!good || s.scene.items().size() != count) {
            state.SkipWithError((std::string(kOpNames[op]) + " did not do its work in the peer").c_str());
            return;
        }
    }
    const int k = sizeIndex(count);
    g_peer[op][k] = {vdbench::median(ms), vdbench::median(cpu)};
    state.counters["objects"] = count;
    state.counters["cpu_ms"] = g_peer[op][k].cpu;
    putRatios(state, op, k);
}

// Ours for every operation at 10,000, then at 20,000 (a window per size),
// then the peer likewise: the peer's rows carry the ratios and the growth.
void registerAll()
{
    // More runs for a profiler to see the operation rather than the loading.
    const int runs = std::max(1, qEnvironmentVariableIntValue("VD_BENCH_RUNS"));
    for (auto [name, run] : {std::pair{"BM_DesignerForm/", &BM_DesignerForm},
                             std::pair{"BM_GraphicsViewPeer/", &BM_GraphicsViewPeer}})
        for (int count : {10000, 20000})
            for (int op = 0; op < OpCount; ++op)
                benchmark::RegisterBenchmark((std::string(name) + kOpNames[op]).c_str(), run, Op(op))
                    ->Arg(count)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(qEnvironmentVariableIsSet("VD_BENCH_RUNS") ? runs : 5);
}
const bool g_registered = (registerAll(), true);

} // namespace
