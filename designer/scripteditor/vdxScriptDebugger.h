// The designer's side of running and debugging a report script: the line
// hook that decides where to stop, step modes, run to cursor, the pause (a
// nested event loop), and the run itself with the design restored after it.
#pragma once
#include <QObject>
#include <QString>
#include <functional>

class TovScript;
class TvdxReport;
class TvdxSyntaxMemo;

enum TScriptStepMode { ssmNone, ssmStepTraceInto, ssmStepOver, ssmStepReturn };

class TvdxScriptDebugger : public QObject {
    Q_OBJECT
public:
    TvdxScriptDebugger(TvdxSyntaxMemo *editor, TvdxReport *report, QObject *parent = nullptr);
    ~TvdxScriptDebugger() override;

    // Commands. Run and the steps continue a paused run.
    void RunScript(TScriptStepMode mode = ssmNone);
    void RunToCursor();
    void Stop();
    // Preview: runs the report with the editor's script; while paused it continues.
    void Preview();
    void ToggleBreakPoint();

    // The line hook, installed as the report script's OnRunLine.
    void ScriptRunLine(TovScript *sender, const QString &unitName, const QString &sourcePos);

    bool ScriptRunning() const { return m_running; }
    bool ScriptStopped() const { return m_stopped; }
    TScriptStepMode StepMode() const { return m_step; }
    int StopCount() const { return m_stopCount; }

    // Host hooks. RunReport builds and shows the report (default: prepares it).
    std::function<void(TvdxReport *)> RunReport;
    // The run puts the design back by reading the report anew, which frees
    // every object of it. Before the run the host finishes its edits and
    // names the place it shows (handed back at the end); right before the
    // read it lets go of every object; after it, it shows the new ones.
    std::function<int()> OnRunStarting;
    std::function<void()> OnDesignReplacing;
    std::function<void(int place)> OnDesignBack;
    std::function<void()> OnShowCodePage;
    std::function<void()> RefreshWatches;
    std::function<void(bool running)> OnRunStateChanged;
    // Called once each time the run stops at a line, inside the pause: a
    // test (or a scripted host) may continue from here.
    std::function<void(int line)> OnPaused;
    // Design-changing commands must be disabled while this is true.
    bool DesignLocked() const { return m_running; }

private:
    void installHook(bool install);
    void runEnded();
    bool isOuterOf(TovScript *outer, TovScript *inner) const;

    TvdxSyntaxMemo *m_editor;
    TvdxReport *m_report;
    bool m_running = false;
    bool m_stopped = false;
    bool m_firstTime = false;
    TScriptStepMode m_step = ssmNone;
    TovScript *m_prevScript = nullptr;
    int m_stopCount = 0;
};
