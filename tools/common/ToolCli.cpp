/*
 * Gives command-line tools a shared frame: start-up, argument reading, messages, exit codes and a
 * defined end on a signal. Begin records the tool's name and usage text, which the message and
 * help functions print from then on, so it has to come first. The list of outputs and the scope of
 * files being read are kept for the whole process, and Fail asks that scope when it picks an exit
 * code. Start-up checks return -1 to go on and otherwise the code to exit with. A window tool
 * passes the result of ReadWindowCommand to InitWindowTool and WindowCommandExit.
 */
#include "ToolCli.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/Interrupt.h"
#include "platform/QtStartup.h"
#include "platform/ReadFiles.h"
#include "platform/SanitizerBuild.h"

#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

#if defined(VD_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace vdtool {
namespace {

QString &toolName()
{
    static QString name;
    return name;
}

QByteArray &usageText()
{
    static QByteArray text;
    return text;
}

// What the run reads and what it writes, for every save of the run to ask.
struct RunFiles {
    QStringList outputs;
    std::unique_ptr<TvdReadFilesScope> reading;
};

// The reading scope held here lasts until static destruction, or to the very end when Leave is
// used, since _exit runs no destructors.
RunFiles &runFiles()
{
    static RunFiles files;
    return files;
}

void writeLine(FILE *f, const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), f);
    if (!text.endsWith('\n'))
        std::fputc('\n', f);
    std::fflush(f);
}

// Qt's own messages (warnings of its classes, its plugins' notices) carry the
// tool's name like every other line of the tool. The offscreen platform's
// notices that it lacks a window feature ("This plugin does not support
// propagateSizeHints()") say nothing to a user of a tool and are left out.
void toolMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    writeLine(stderr, vdFileNameBytes(toolName() + QStringLiteral(": ") + qFormatLogMessage(type, context, message)));
}

} // namespace

int Begin(const char *name, const char *usage, int argc, char **argv)
{
    // Before anything else: a signal now must not kill the tool unsaid.
    vdInstallEarlyInterruptHandler();
    toolName() = QString::fromUtf8(name);
    usageText() = QByteArray(usage);
    // Installed after the name is stored, because toolMessage puts that name before every line.
    qInstallMessageHandler(toolMessage);
    // Looks at the raw arguments, so help needs no Qt start-up. It wins wherever it stands, even
    // in the place of another option's value.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0)
            return Help();
    return -1;
}

bool Init(bool showsWindows)
{
    if (vdPrepareQtStartup(showsWindows))
        return true;
    writeLine(stderr, vdNoDisplayMessage(toolName()).toUtf8());
    return false;
}

const QString &Name()
{
    return toolName();
}

void SetUsage(const QString &usage)
{
    usageText() = usage.toUtf8();
}

// Returns -1 to go on or 2 after printing the refusal. Accepted outputs stay recorded, so a later
// call compares its outputs with those of earlier calls too.
int RefuseOutputOverInput(const QStringList &outputs, const QList<TInputFile> &inputs)
{
    RunFiles &run = runFiles();
    for (const QString &out : outputs) {
        if (out.isEmpty())
            continue;
        // Written twice, the second would undo the first.
        for (const QString &earlier : std::as_const(run.outputs))
            if (vdSameOutputFile(earlier, out))
                return Fail(QStringLiteral("%1 and %2 are the same file: name each output once").arg(earlier, out), 2);
        run.outputs << out;
    }
    // A tool that writes nothing (a window to work in) keeps no files.
    if (!run.outputs.isEmpty())
        run.reading = std::make_unique<TvdReadFilesScope>();
    // The scope has to exist by now: the function called here registers inputs only with a scope
    // that is already there.
    return RefuseOutputOverMoreInputs(inputs);
}

int RefuseOutputOverMoreInputs(const QList<TInputFile> &inputs)
{
    RunFiles &run = runFiles();
    if (run.reading)
        run.reading->Add(inputs);
    for (const QString &out : std::as_const(run.outputs))
        if (const QString refusal = vdOutputOverInputRefusal(out, inputs); !refusal.isEmpty())
            return Fail(refusal, 2);
    return -1;
}

// A refusal is already a full sentence and is printed unchanged; other reasons get the file name
// in front.
int CannotWrite(const QString &file, const QString &why)
{
    return Fail(vdIsOutputRefusal(why) ? why : QStringLiteral("cannot write %1: %2").arg(file, why));
}

// On a second file the first one is kept and only problem is set. An empty file means none was
// given yet.
bool TakeOneFile(const QString &option, const QString &value, QString &file, QString &problem)
{
    if (!file.isEmpty()) {
        problem = QStringLiteral("%1 takes one file; it is given twice").arg(option);
        return false;
    }
    file = value;
    return true;
}

bool WantsHelp(const QStringList &args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

// Ends through FinishOutput, so help that could not be written gives 1 instead of 0.
int Help()
{
    const QByteArray &text = usageText();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    if (!text.endsWith('\n'))
        std::fputc('\n', stdout);
    return FinishOutput(0);
}

int Usage(const QString &problem)
{
    if (!problem.isEmpty())
        writeLine(stderr, vdFileNameBytes(toolName() + QStringLiteral(": ") + problem));
    writeLine(stderr, usageText());
    return 2;
}

// Only code 1 can change: it becomes 2 when the reading scope recognises the message as its own
// refusal. Any other code is returned as given.
int Fail(const QString &message, int code)
{
    writeLine(stderr, vdFileNameBytes(toolName() + QStringLiteral(": ") + message));
    const RunFiles &run = runFiles();
    return code == 1 && run.reading && run.reading->Refused(message) ? 2 : code;
}

// A failed write turns success into failure but keeps an earlier error: 0 becomes 1, while 2 stays
// 2.
int FinishOutput(int code)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // Saved at once, before a later library call can overwrite errno.
    const int cause = errno;
    if (flushed && !std::ferror(stdout))
        return code;
    // A write that failed before this flush has left only its mark.
    Fail(QStringLiteral("cannot write to standard output: %1")
             .arg(!flushed && cause ? qt_error_string(cause) : QStringLiteral("a write failed")));
    // Without this the error mark would stay, and a second call, such as Leave after Help, would
    // report the same failure again.
    std::clearerr(stdout);
    return code ? code : 1;
}

// Does not return. Because _exit flushes no stdio buffers, both streams are flushed by hand first.
void Leave(int code)
{
    code = FinishOutput(code);
    // A signal taken before the end ends the tool as stopped.
    if (vdInterruptRequested())
        vdExitStopped();
    std::fflush(stderr);
#if defined(VD_ASAN)
    // _exit skips the leak check that runs at a normal exit.
    __lsan_do_leak_check();
#endif
    ::_exit(code);
}

void StopOnSignal(const QString &line)
{
    vdInstallInterruptHandler(vdFileNameBytes(line).toStdString());
}

void StopOnSignalKeeping(const QString &file)
{
    StopOnSignal(QStringLiteral("stopped; %1 was not written").arg(file));
    // Once the file is in place a stop says so.
    vdOnFileInPlace([file](const QString &name) {
        // Absolute paths are compared, so with /work as current folder "out.pdf" and
        // "/work/out.pdf" match. Other files put in place leave the line as it was.
        if (QFileInfo(name).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
            vdSetInterruptLine(vdFileNameBytes(QStringLiteral("stopped; %1 was written").arg(file)).toStdString());
    });
}

void Stopped(const QString &message)
{
    // Said already when the signal came, unless the run stopped before.
    vdSetInterruptLine(vdFileNameBytes(message).toStdString());
    std::fflush(stdout);
    vdExitStopped();
}

int Finished(int code)
{
    // Removed before the check: in the reverse order, a signal arriving between the two steps
    // would be noted but the run would still return its normal code.
    vdRemoveInterruptHandler();
    if (vdInterruptRequested()) {
        std::fflush(stdout);
        vdExitStopped();
    }
    return code;
}

QString Argument(const QByteArray &arg)
{
    return vdFileNameFromBytes(arg);
}

// Keeps the program name at index 0, so indexes match argv.
QStringList Arguments(int argc, char **argv)
{
    QStringList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args << Argument(argv[i]);
    return args;
}

// A negative number is a value, not an option: "-5" and "-1e3" give false, "-x" gives true. A lone
// "-" is no option either.
bool IsOption(const QString &arg)
{
    if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-')))
        return false;
    bool number = false;
    arg.toDouble(&number);
    return !number;
}

// Both limits are allowed. With whole set and a range of 1 to 10, "2.0" passes as 2 and "2.5" is
// refused. On refusal value is left untouched.
bool ReadNumber(const QString &option, const QString &text, double min, double max, bool whole, double *value,
                QString *problem)
{
    bool number = false;
    const double v = text.trimmed().toDouble(&number);
    if (number && std::isfinite(v) && v >= min && v <= max && (!whole || v == std::trunc(v))) {
        *value = v;
        return true;
    }
    *problem = QStringLiteral("%1 takes %2 from %3 to %4, not %5")
                   .arg(option, whole ? QStringLiteral("a whole number") : QStringLiteral("a number with a point"),
                        QString::number(min, 'g', 10), QString::number(max, 'g', 10), text);
    return false;
}

// Reads on after a mistake, so grabTo is known even then, but keeps only the first problem. An
// option that takes a value takes the next argument whatever it looks like; as the last argument
// it "needs a value".
TWindowCommand ReadWindowCommand(int argc, char **argv, const QStringList &valueOptions)
{
    TWindowCommand c;
    for (int i = 1; i < argc; ++i) {
        const QString a = Argument(argv[i]);
        const bool hasValue = i + 1 < argc;
        QString twice;
        if (a == QLatin1String("--grab") && hasValue) {
            // TakeOneFile stands first in the condition so that the value is consumed even when a
            // problem is already noted.
            if (!TakeOneFile(a, Argument(argv[++i]), c.grabTo, twice) && c.problem.isEmpty())
                c.problem = twice;
        } else if (valueOptions.contains(a) && hasValue)
            c.values.insert(a, Argument(argv[++i]));
        else if (c.problem.isEmpty())
            c.problem = (a == QLatin1String("--grab") || valueOptions.contains(a)) ? a + QStringLiteral(" needs a value")
                                                                                   : QStringLiteral("unknown argument ") + a;
    }
    return c;
}

bool InitWindowTool(const TWindowCommand &command)
{
    if (!command.grabTo.isEmpty())
        StopOnSignalKeeping(command.grabTo);
    else
        StopOnSignal(QStringLiteral("stopped"));
    // A window is shown only when there is neither a file to grab to nor a problem to report, so
    // those two cases do not ask for one.
    return Init(command.grabTo.isEmpty() && command.problem.isEmpty());
}

int WindowCommandExit(const TWindowCommand &command)
{
    if (!command.problem.isEmpty())
        return Usage(command.problem);
    return -1;
}

} // namespace vdtool
