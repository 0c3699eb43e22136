/*
 * Starts a script as a child process with an input and an output path, and tells the user the
 * command, how the script ended and what it printed. Both public functions go through runScript,
 * which checks the paths, removes the earlier output, then waits in a local event loop until the
 * process ends. One lets the script write straight to the output; the other gives it a temporary
 * folder and copies the result into place afterwards. What prevents a start or a copy is thrown,
 * while a script that ran badly is told by the returned result.
 */
#include "app/uScriptRunner.h"
#include "platform/AtomicFile.h"
#include "platform/SameFile.h"
#include "platform/UiProvider.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString quoted(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

void show(const QString &text)
{
    vdUiProvider().MessageBox(text, QStringLiteral("Vendari"), MB_OK);
}

// A name with a slash is taken as a path and must be an executable file; a bare name such as
// python3 is searched for in PATH. An empty result means not found.
QString resolveInterpreter(const QString &interpreter)
{
    if (interpreter.contains(QLatin1Char('/'))) {
        const QFileInfo fi(interpreter);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(interpreter);
}

} // namespace

QString vdScriptCommandLine(const QString &interpreter, const QString &script, const QString &input,
                            const QString &output)
{
    return quoted(interpreter) + QLatin1Char(' ') + quoted(script) + QLatin1Char(' ') + quoted(input) +
           QLatin1Char(' ') + quoted(output);
}

namespace {

// The script writes written; stale is the output an earlier run may have left.
TScriptRunResult runScript(const QString &interpreter, const QString &script, const QString &input,
                           const QString &written, const QString &stale, int timeLimitMs)
{
    show(QStringLiteral("Command: ") + vdScriptCommandLine(interpreter, script, input, written));

    const QString program = resolveInterpreter(interpreter);
    if (program.isEmpty())
        throw EScriptRunError(QStringLiteral("Python interpreter not found: %1").arg(interpreter));
    if (!QFileInfo(script).isFile())
        throw EScriptRunError(QStringLiteral("Script file not found: %1").arg(QDir::toNativeSeparators(script)));
    // An output left from an earlier run must not pass for this run's result.
    if ((QFileInfo::exists(stale) || QFileInfo(stale).isSymLink()) && !QFile::remove(stale))
        throw EScriptRunError(QStringLiteral("Cannot replace the old output file %1")
                                  .arg(QDir::toNativeSeparators(stale)));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProgram(program);
    // Passed as a list without a shell, so blanks and quotes in a path reach the script unchanged;
    // the quoted line shown above is only for reading.
    process.setArguments({script, input, written});

    QEventLoop loop;
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A process that fails to start never emits finished, so the loop needs this second way out.
    // After a crash finished still follows.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    // The loop is not left here: the kill brings finished, which ends it.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        process.kill();
    });

    process.start();
    if (!process.waitForStarted(10000))
        throw EScriptRunError(QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()));
    if (timeLimitMs > 0)
        limit.start(timeLimitMs);
    // Events keep flowing (the window repaints) while the script runs.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    limit.stop();
    // The loop also ends when the application quits, and the output and exit status are complete
    // only after the process has ended.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);

    TScriptRunResult r;
    // Decoded once, whole, so a character split between reads stays one character.
    r.Output = QString::fromUtf8(process.readAll());
    r.TimedOut = timedOut;
    // A killed process also reports CrashExit, so the time limit is ruled out first. A script
    // stopped by it gets TimedOut, not Crashed, and exit code -1.
    r.Crashed = !timedOut && process.exitStatus() == QProcess::CrashExit;
    r.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;

    if (r.TimedOut)
        show(QStringLiteral("Python Script did not end within %1 seconds and was stopped.")
                 .arg(timeLimitMs / 1000.0, 0, 'g', 3));
    else if (r.Crashed)
        show(QStringLiteral("Python Script was ended by a signal."));
    else
        show(QStringLiteral("Python Script Exit Code: %1").arg(static_cast<quint32>(r.ExitCode)));
    show(QStringLiteral("Python Script Output: ") + r.Output);
    return r;
}

} // namespace

TScriptRunResult RunExternalScript(const QString &interpreter, const QString &script, const QString &input,
                                   const QString &output, int timeLimitMs)
{
    return runScript(interpreter, script, input, output, output, timeLimitMs);
}

TScriptRunResult vdRunScriptInto(const QString &interpreter, const QString &script, const QString &input,
                                 const QString &output, int timeLimitMs)
{
    // Nobody else can put a link into this folder while the script runs.
    const QTemporaryDir work;
    if (!work.isValid())
        throw EScriptRunError(QStringLiteral("Cannot make a folder for the script's output: %1").arg(work.errorString()));
    const QString written = work.filePath(QFileInfo(output).fileName());
    // The old output goes before the script starts, so a script that writes nothing leaves no file
    // there to be taken for its result.
    const TScriptRunResult r = runScript(interpreter, script, input, written, output, timeLimitMs);
    if (!QFileInfo::exists(written))
        return r;
    QFile from(written);
    if (!from.open(QIODevice::ReadOnly))
        throw EScriptRunError(QStringLiteral("Cannot read what the script wrote: %1").arg(from.errorString()));
    const TvdSaveResult saved = vdAtomicSave(output, [&from](QIODevice &to) {
        while (!from.atEnd()) {
            const QByteArray piece = from.read(1 << 20);
            // An empty piece before the end is a read error; without this test the loop would not
            // end.
            if (piece.isEmpty())
                throw EScriptRunError(QStringLiteral("Cannot read what the script wrote: %1").arg(from.errorString()));
            if (to.write(piece) != piece.size())
                return; // the save has the cause
        }
    });
    // Tested before the general save error, so a refusal arrives as a plain Exception with its own
    // sentence.
    if (vdIsOutputRefusal(saved.reason))
        throw Exception(vdOutputRefusalSentence(saved.reason));
    vdRaiseSaveError<EScriptRunError, EScriptRunError>(output, saved);
    return r;
}
