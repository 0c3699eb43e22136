// Runs a command-line tool of build/tools/ as a user would, and what came back.
#pragma once
#include "common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace toolstest {

struct ToolRun {
    int rc = -1; // -2: crashed, -1: did not finish
    QByteArray out;
    QString err;
    QByteArray errBytes; // standard error as it came (runToolBytes)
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

// The same with the arguments as bytes, passed as they are: a file name
// that is no UTF-8 reaches the tool unchanged (QProcess would encode it
// afresh from a text). A run that outlasts deadlineMs is killed (rc -1).
inline ToolRun runToolBytes(const QString &tool, const QList<QByteArray> &args,
                            const QProcessEnvironment &env = bareEnvironment(), const QByteArray &folder = QByteArray(),
                            int deadlineMs = 120000)
{
    const QByteArray program = QFile::encodeName(toolPath(tool));
    QList<QByteArray> words{program};
    words += args;
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    QList<QByteArray> vars;
    for (const QString &v : env.toStringList())
        vars << v.toUtf8();
    std::vector<char *> envp;
    for (QByteArray &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    ToolRun r;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return r;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    QElapsedTimer clock;
    clock.start();
    bool open[2] = {spawned == 0, spawned == 0};
    const int fds[2] = {out[0], err[0]};
    QByteArray *into[2] = {&r.out, &r.errBytes};
    bool late = false;
    while (open[0] || open[1]) {
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0) {
            late = true;
            break;
        }
        pollfd p[2];
        nfds_t n = 0;
        int which[2];
        for (int i = 0; i < 2; ++i)
            if (open[i]) {
                p[n] = {fds[i], POLLIN, 0};
                which[n++] = i;
            }
        if (::poll(p, n, int(std::min<qint64>(left, 1000))) < 0 && errno != EINTR)
            break;
        for (nfds_t k = 0; k < n; ++k)
            if (p[k].revents) {
                char buf[65536];
                const ssize_t got = ::read(p[k].fd, buf, sizeof buf);
                if (got > 0)
                    into[which[k]]->append(buf, got);
                else if (got == 0 || errno != EINTR)
                    open[which[k]] = false;
            }
    }
    ::close(out[0]);
    ::close(err[0]);
    if (spawned != 0)
        return r;
    if (late)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.err = QString::fromUtf8(r.errBytes);
    if (!late)
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return r;
}

} // namespace toolstest
