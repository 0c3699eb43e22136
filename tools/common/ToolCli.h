// What every command-line tool does the same way: its name before each
// message, --help on standard output with exit code 0, a usage error on
// standard error with exit code 2, other failures with exit code 1.
#pragma once
#include "platform/SameFile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vdtool {

// First thing in main, before anything of Qt is made: takes Ctrl+C and
// SIGTERM (from here on a signal ends the tool with its stop line and exit
// code 130, never by the signal; StopOnSignal names what the line says),
// names the tool and keeps its usage text; when an argument asks for help
// (--help, -h) writes the text to standard output. Answers the exit code
// when the tool ends here (0, or 1 when the text could not be written), else
// -1. A tool with commands of their own passes the usage of the command named.
int Begin(const char *name, const char *usage, int argc, char **argv);
// Before the application object: settles the Qt platform (offscreen, unless
// the tool is to show a window). False, with the reason said, when a window
// is to be shown and there is no display.
bool Init(bool showsWindows = false);

const QString &Name();
// Replaces the usage text (a tool whose text is made by a parser).
void SetUsage(const QString &usage);
// An input of a tool with what it is: {"template", "a.vd3"}.
using TInputFile = TvdInputFile;
// Before anything is read: an output that is the same file as an input
// (hard and symbolic links included), or as another output, is refused,
// naming both, with exit code 2; -1 when every output is a file of its own.
// Empty names are skipped. The inputs stay the run's: every save of the
// tool refuses them again as it takes its name (a link made meanwhile).
int RefuseOutputOverInput(const QStringList &outputs, const QList<TInputFile> &inputs);
// Inputs found once the run has read something (a template's ancestors and
// linked pictures), before any output is opened: added to the run's, and
// refused to its outputs the same way.
int RefuseOutputOverMoreInputs(const QList<TInputFile> &inputs);
// "NAME: cannot write FILE: why" with exit code 1; a save refused for landing
// on a file the run reads says so itself, with exit code 2.
int CannotWrite(const QString &file, const QString &why);
// Takes the value of an option of one file (--pdf, --save, --grab) into
// file. Given again, the option is a wrong call, as the second file would
// leave the first unwritten: false, with "--pdf takes one file; it is
// given twice" in problem, and file kept.
bool TakeOneFile(const QString &option, const QString &value, QString &file, QString &problem);
// Whether the arguments (the program's own name excluded) ask for help.
bool WantsHelp(const QStringList &args);
// The usage text on standard output; answers 0, or 1 (with the cause on
// standard error) when it did not arrive.
int Help();
// "NAME: problem" (when given) and the usage text on standard error; answers 2.
int Usage(const QString &problem = QString());
// "NAME: message" on standard error; answers code, except that a failure
// (1) that is a save refused for landing on a file the run reads (a link
// made while it ran), or says one as its cause, is a wrong call (2), as the
// same refusal up front is.
int Fail(const QString &message, int code = 1);
// Last thing before a tool that wrote to standard output ends: flushes it and
// answers code when everything went out, else names the cause (a full disk,
// a closed pipe) on standard error and answers 1 (or code, when already a
// failure): output that did not arrive is never a success.
int FinishOutput(int code = 0);
// Ends a tool whose work is done and written now, as FinishOutput answers,
// without tearing down Qt: a GUI application's teardown starts fontconfig
// (reading every font configuration file) only to stop it again.
[[noreturn]] void Leave(int code = 0);
// What Ctrl+C or SIGTERM says: it ends the tool within a second, whatever
// it is doing: "NAME: line" on standard error at once, exit code 130, and no
// file saved after the signal (the old one stays). Named as soon as the
// command line is read: a signal taken before waits for the line.
void StopOnSignal(const QString &line);
// The same, naming the file that will not be written.
void StopOnSignalKeeping(const QString &file);
// After Ctrl+C or SIGTERM, once nothing half-made is left: "NAME: message"
// on standard error (unless a line was said when the signal came) and exit
// code 130 at once. What the run built is not freed: freeing a big report
// takes seconds, and the user asked to stop.
[[noreturn]] void Stopped(const QString &message);
// The run's outcome is where it goes (files in place, jobs queued): a
// signal taken before now ends the tool as stopped after all, exit code 130
// and the line it found (which names what is written); one that comes later
// ends the process the usual way. Answers code.
int Finished(int code);
// An argument of the program as a text; a file name in it keeps its bytes,
// also those that are no UTF-8 (FileNames.h), and messages that name it
// give them back as they came.
QString Argument(const QByteArray &arg);
// The program's arguments (its own name first) as texts, before the
// application object exists.
QStringList Arguments(int argc, char **argv);
// An argument that looks like an option ("-x", "--xyz") but is not a number.
bool IsOption(const QString &arg);
// The value of a number option, written with a point whatever the locale,
// from min to max (whole when asked); false, with the usage message in
// *problem, for anything else: "2,5" must not pass for 0.
bool ReadNumber(const QString &option, const QString &text, double min, double max, bool whole, double *value,
                QString *problem);

// The command line of a tool that shows one window: --grab OUT.png draws it
// offscreen into a PNG and ends, and the tool's own options that take a
// value (--help was answered by Begin). Read before the application object
// exists.
struct TWindowCommand {
    QString grabTo;
    QString problem;               // the first word that is none of these
    QMap<QString, QString> values; // option -> value
};
TWindowCommand ReadWindowCommand(int argc, char **argv, const QStringList &valueOptions = {});
// Init for such a tool: a display is needed only when the window is to be
// shown; a stop names the picture that was not written.
bool InitWindowTool(const TWindowCommand &command);
// After the application object: the exit code when a bad word ends the tool
// here, else -1.
int WindowCommandExit(const TWindowCommand &command);

} // namespace vdtool
