// Runs a command-line tool of build/tools/ as a user would, and what came back.
#pragma once
#include "common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>
#include <sys/resource.h>

namespace toolstest {

struct ToolRun {
    int rc = -1; // -2: crashed, -1: did not finish
    QByteArray out;
    QString err;
    QString outText() const { return QString::fromUtf8(out); }
};

inline QString toolPath(const QString &tool)
{
    return QStringLiteral(VD_TOOLS_DIR "/") + tool;
}

// A session without a display or runtime folder, as over ssh or in a
// container: nothing of the caller's Qt platform choice either.
inline QProcessEnvironment bareEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The environment with a test's helper library preloaded into the tool.
inline QProcessEnvironment preloaded(QProcessEnvironment env, const QString &library)
{
    env.insert(QStringLiteral("LD_PRELOAD"), library);
    // A sanitizer's runtime wants to be loaded first; the helper comes before it.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    return env;
}

// Starts the tool in a process the caller has set up and waits up to
// deadlineMs for what comes back.
inline ToolRun runPrepared(QProcess &p, const QString &tool, const QStringList &args, int deadlineMs)
{
    p.start(toolPath(tool), args);
    ToolRun r;
    if (!p.waitForFinished(deadlineMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Whether the process catches the signal (its handler is set).
inline bool catchesSignal(qint64 pid, int sig)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// Sends the signal once and waits for the process to end: false, with the
// process killed, when it went on.
inline bool endsOnSignal(QProcess &p, int sig)
{
    ::kill(pid_t(p.processId()), sig);
    if (p.waitForFinished(vdtest::kEventDeadlineMs))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}

// A one-memo template whose OnBeforePrint names Memo1OnBeforePrint, with the
// script given (its line breaks written as the attribute's "&#13;&#10;").
inline QByteArray oneMemoTemplate(const QByteArray &script)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"" +
           script +
           "\">\n<TvdxDataPage Name=\"Data\"/>\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
           "PaperSize=\"256\">\n<TvdxReportTitle Name=\"ReportTitle1\" Height=\"40\" Width=\"219\">\n"
           "<TvdxMemoView Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" "
           "OnBeforePrint=\"Memo1OnBeforePrint\" Text=\"Hello\"/>\n</TvdxReportTitle>\n</TvdxReportPage>\n</TvdxReport>\n";
}

inline ToolRun runTool(const QString &tool, const QStringList &args,
                       const QProcessEnvironment &env = bareEnvironment(), const QString &folder = QString())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    return runPrepared(p, tool, args, 120000);
}

// The same with a limit on the size of the files the tool writes (0: none),
// as a full disk sets it (RLIMIT_FSIZE, which any user may set).
inline ToolRun runLimited(const QString &tool, const QStringList &args, qint64 fileSizeLimit,
                          const QString &folder = QString(), const QProcessEnvironment &env = bareEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    if (fileSizeLimit > 0)
        p.setChildProcessModifier([fileSizeLimit] {
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    return runPrepared(p, tool, args, 180000);
}

} // namespace toolstest
