#include "designer/scripteditor/vdxScriptDebugger.h"

#include "core/vdxProgress.h"
#include "core/vdxRes.h"
#include "platform/Interrupt.h"
#include "platform/UiProvider.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "report/vdxClass_options.h"
#include "report/inspector/vdxPropertyList.h"
#include "report/vdxClass_report.h"
#include "report/vdxDsgnIntf.h"
#include "report/vdxClass_bases.h"
#include "script/ov_iinterpreter.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPointer>

namespace vdxScriptDebuggerImpl {

void parsePos(const QString &pos, int &line, int &col)
{
    const qsizetype c = pos.indexOf(QLatin1Char(':'));
    line = c < 0 ? pos.toInt() : pos.left(c).toInt();
    col = c < 0 ? 1 : pos.mid(c + 1).toInt();
}

// While a run is paused the editor's window takes the user's keys and
// clicks, also under the run's modal preview or progress window: the
// preview stays on the screen without its modality until the run goes on,
// the progress window (which blocks the window while the run goes on) is
// away meanwhile, and the window that was active before the pause is
// active again after it.
class PauseInput {
public:
    explicit PauseInput(QWidget *editor) : m_active(QApplication::activeWindow()), m_host(editor->window())
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TvdxProgress *>(w) && w->isVisible()) {
                m_progress << w;
                w->hide();
            }
        m_host->setEnabled(true);
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != m_host && !modal->isAncestorOf(m_host) && modal->windowModality() != Qt::NonModal) {
            m_modal = modal;
            m_modality = modal->windowModality();
            setModality(Qt::NonModal);
        }
        m_host->raise();
        m_host->activateWindow();
        editor->setFocus();
    }
    ~PauseInput()
    {
        if (m_modal)
            setModality(m_modality);
        for (QWidget *w : std::as_const(m_progress))
            if (w)
                w->show();
        if (m_active && m_active->isVisible())
            m_active->activateWindow();
    }

private:
    // A shown window takes another modality only when it is shown again.
    void setModality(Qt::WindowModality modality)
    {
        const bool shown = m_modal->isVisible();
        if (shown)
            m_modal->hide();
        m_modal->setWindowModality(modality);
        if (shown)
            m_modal->show();
    }
    QPointer<QWidget> m_active, m_modal;
    QList<QPointer<QWidget>> m_progress;
    QWidget *m_host;
    Qt::WindowModality m_modality = Qt::NonModal;
};

// While a run goes on, Ctrl+F2 stops it from whichever window has the keys:
// the progress window, or a message the script shows.
class StopKey : public QObject {
public:
    explicit StopKey(std::function<void()> stop) : m_stop(std::move(stop)) { qApp->installEventFilter(this); }
    ~StopKey() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::ControlModifier) {
                m_stop();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_stop;
};

// One line per event that names a handler the compiled script lacks (a
// call of it would do nothing): the object, the event and the handler.
QStringList missingHandlers(TvdxReport *report)
{
    QStringList lines;
    TovScript *script = report->Script();
    QList<TvdxComponent *> objects = report->GetAllObjects();
    objects.prepend(report);
    for (TvdxComponent *c : std::as_const(objects)) {
        const QMetaObject *meta = c->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty prop = meta->property(i);
            if (!vdxIsEventPropertyType(vdxPropertyTypeOf(prop)))
                continue;
            const QString handler = prop.read(c).toString();
            if (handler.isEmpty() || dynamic_cast<TovProcVariable *>(script->Find(handler)))
                continue;
            lines << QStringLiteral("%1.%2 names the handler %3, which the script does not have")
                         .arg(c->Name(), QString::fromLatin1(prop.name()), handler);
        }
    }
    return lines;
}

} // namespace vdxScriptDebuggerImpl
using namespace vdxScriptDebuggerImpl;

TvdxScriptDebugger::TvdxScriptDebugger(TvdxSyntaxMemo *editor, TvdxReport *report, QObject *parent)
    : QObject(parent), m_editor(editor), m_report(report)
{
    RunReport = [](TvdxReport *r) { r->PrepareReport(); };
}

TvdxScriptDebugger::~TvdxScriptDebugger()
{
    if (m_report && m_report->Script())
        m_report->Script()->OnRunLine = nullptr;
}

void TvdxScriptDebugger::installHook(bool install)
{
    TovScript *s = m_report->Script();
    if (!s)
        return;
    if (install)
        s->OnRunLine = [this](TovScript *sender, const QString &unit, const QString &pos) {
            ScriptRunLine(sender, unit, pos);
        };
    else
        s->OnRunLine = nullptr;
}

void TvdxScriptDebugger::ToggleBreakPoint() { m_editor->ToggleBreakPoint(m_editor->GetPos().y()); }

void TvdxScriptDebugger::RunScript(TScriptStepMode mode)
{
    if (m_running) {
        m_step = mode;
        if (mode == ssmNone && m_editor->BreakPoints().empty())
            installHook(false);
        m_stopped = false;
        return;
    }
    m_step = mode;
    m_running = true;
    m_firstTime = true;
    m_prevScript = m_report->Script();
    m_stopCount = 0;
    if (OnRunStateChanged)
        OnRunStateChanged(true);
    Preview();
    runEnded();
}

void TvdxScriptDebugger::RunToCursor()
{
    m_editor->AddBreakPoint(m_editor->GetPos().y(), QString(), QStringLiteral("F4"));
    // A run to the cursor is a plain run that stops at the mark just set.
    RunScript(ssmNone);
}

void TvdxScriptDebugger::runEnded()
{
    m_running = false;
    m_stopped = false;
    installHook(false);
    m_editor->DeleteF4BreakPoints();
    m_editor->SetActiveLine(-1);
    if (OnRunStateChanged)
        OnRunStateChanged(false);
}

void TvdxScriptDebugger::Stop()
{
    // A message the script shows closes, and no other one shows.
    vdAskRunStop();
    installHook(false);
    if (TovScript *s = m_report->Script())
        s->Terminate();
    m_report->SetTerminated(true);
    m_stopped = false;
}

void TvdxScriptDebugger::Preview()
{
    if (m_stopped) {
        // Paused at a line, Preview continues the run.
        RunScript(ssmNone);
        return;
    }
    const int place = OnRunStarting ? OnRunStarting() : -1;
    m_report->SetScriptText(m_editor->Lines());
    if (!m_report->PrepareScript()) {
        int line = 1, col = 1;
        if (TovScript *s = m_report->Script()) {
            parsePos(s->ErrorPos, line, col);
            if (OnShowCodePage)
                OnShowCodePage();
            m_editor->SetPos(col, line);
            m_editor->ShowMessage(s->ErrorMsg);
        }
        return;
    }
    // The run may change objects: the design comes back from this copy.
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    m_report->SaveToStream(saved);
    saved.close();
    // A modal preview of its own, whatever the report's settings say; the
    // objects stay as the run leaves them until the copy is read back.
    TvdxPreviewOptions *options = m_report->PreviewOptions();
    const bool modal = options->Modal(), mdiChild = options->MDIChild();
    const bool destroyForms = m_report->EngineOptions()->DestroyForms();
    const bool progress = m_report->ProgressWhilePreparing();
    TvdxCustomPreview *preview = m_report->Preview();
    if (preview)
        m_report->SetPreview(nullptr);
    options->SetModal(true);
    options->SetMDIChild(false);
    m_report->EngineOptions()->SetDestroyForms(false);
    // No preview follows the build: the progress window's Stop (or Esc)
    // ends a script that loops.
    m_report->SetProgressWhilePreparing(true);
    if (m_running) {
        // Run installs the hook only when there is a breakpoint; every other
        // command always does.
        installHook(!(m_step == ssmNone && m_editor->BreakPoints().empty()));
    }
    // Events whose handlers the script lacks are errors of the run, said
    // before the engine starts: it would go on as if they were empty, and
    // the preview would pass for what the script does.
    const std::function<void(TvdxReport *)> afterCompile = m_report->OnAfterScriptCompile;
    m_report->OnAfterScriptCompile = [afterCompile](TvdxReport *report) {
        if (afterCompile)
            afterCompile(report);
        for (const QString &line : missingHandlers(report))
            report->AddError(line);
    };
    QString failure;
    try {
        const StopKey stopKey([this] { Stop(); });
        RunReport(m_report);
    } catch (const Exception &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    m_report->OnAfterScriptCompile = afterCompile;
    // Stopped by the user; a stop by a signal ends the program instead.
    const bool stopped = m_report->Terminated() && !vdInterruptRequested();
    m_report->SetProgressWhilePreparing(progress);
    installHook(false);
    if (OnDesignReplacing)
        OnDesignReplacing();
    saved.open(QIODevice::ReadOnly);
    // The report's own copy: no password is asked for.
    const bool reloading = m_report->Reloading();
    m_report->SetReloading(true);
    // What reading the copy finds, the design's faults (an ancestor nested
    // too deep, said by the run with its chain) are not said again.
    TvdxEngineOptions *engine = m_report->EngineOptions();
    const TvdxEngineOptions::TvdxSilentMode mode = engine->NewSilentMode();
    engine->SetNewSilentMode(TvdxEngineOptions::simSilent);
    try {
        m_report->LoadFromStream(saved);
    } catch (const Exception &e) {
        if (failure.isEmpty())
            failure = e.message();
    }
    engine->SetNewSilentMode(mode);
    QStringList news;
    for (const QString &line : m_report->Errors())
        if (!m_report->IsTemplateFault(line))
            news << line;
    if (failure.isEmpty() && !news.isEmpty() && mode != TvdxEngineOptions::simSilent) {
        m_report->ClearErrors();
        for (const QString &line : std::as_const(news))
            m_report->AddError(line);
        failure = m_report->ErrorMessage();
    }
    m_report->SetReloading(reloading);
    // The objects the run registered with the script are gone.
    if (TovScript *s = m_report->Script())
        s->ClearItems(ovOwnerMark(m_report));
    options->SetModal(modal);
    options->SetMDIChild(mdiChild);
    m_report->EngineOptions()->SetDestroyForms(destroyForms);
    if (preview)
        m_report->SetPreview(preview);
    if (OnDesignBack)
        OnDesignBack(place);
    // Shown only once the design is back.
    if (!failure.isEmpty())
        ShowErrorMsg(failure);
    else if (stopped)
        ShowInfoMsg(QStringLiteral("The run was stopped; the design is as it was before it."));
    if (RefreshWatches)
        RefreshWatches();
}

bool TvdxScriptDebugger::isOuterOf(TovScript *outer, TovScript *inner) const
{
    for (TovScript *p = inner ? inner->Parent() : nullptr; p; p = p->Parent())
        if (p == outer)
            return true;
    return false;
}

void TvdxScriptDebugger::ScriptRunLine(TovScript *sender, const QString &unitName, const QString &sourcePos)
{
    Q_UNUSED(unitName);
    int line = 0, col = 0;
    parsePos(sourcePos, line, col);
    bool candidate = true;
    switch (m_step) {
    case ssmStepOver: candidate = sender == m_prevScript || isOuterOf(sender, m_prevScript); break;
    case ssmStepReturn: candidate = isOuterOf(sender, m_prevScript); break;
    default: break;
    }
    if (!candidate)
        return;
    m_prevScript = sender;
    bool stop = m_step != ssmNone;
    if (!stop)
        stop = m_editor->BreakPoints().empty() || m_editor->IsActiveBreakPoint(line);
    if (!stop)
        return;
    if (m_editor->GetBreakPointSpecialCondition(line) == QLatin1String("F4"))
        m_editor->DeleteBreakPoint(line);
    const QString cond = m_editor->GetBreakPointCondition(line);
    if (m_step == ssmNone && !cond.isEmpty()) {
        bool ok = true;
        const Variant v = sender->Evaluate(cond, &ok);
        // Only the Boolean True stops: a number, a string or an error does not.
        if (!ok || !v.isBool() || !v.toBool())
            return;
    }
    if (m_firstTime) {
        m_firstTime = false;
        for (int i = 1; i <= m_editor->Lines().size(); ++i)
            m_editor->SetRunLine(i, sender->IsExecutableLine(i) || (m_report->Script() && m_report->Script()->IsExecutableLine(i)));
    }
    const PauseInput input(m_editor);
    if (OnShowCodePage)
        OnShowCodePage();
    m_editor->SetActiveLine(line);
    m_editor->SetPos(std::max(1, col), line);
    if (RefreshWatches)
        RefreshWatches();
    m_stopped = true;
    ++m_stopCount;
    if (OnPaused)
        OnPaused(line);
    while (m_stopped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}
