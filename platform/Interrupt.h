// Ctrl+C (SIGINT) and SIGTERM for long runs of the tools: the handler only
// notes the request; a report's Terminated() reads the note, and through it
// the script engine's loops, so every loop that stops for the user stops for
// the signal too. A run that has not ended shortly after the signal (work
// that reads no flag) is ended by a watchdog with exit code 130.
//
// The line naming the stop goes to standard error the moment the signal is
// taken, before the run winds down: however slow the rest is, the watchdog
// can only cut that, never the line.
#pragma once
#include <functional>
#include <string>

// Installs the handlers (a second signal while the first is being honoured
// ends the process the usual way). `stopLine` is what is said on a stop,
// after the program's name: "stopped; out.pdf was not written". Installed
// already, only the line changes (and a signal taken is kept).
void vdInstallInterruptHandler(const std::string &stopLine = "stopped");
// The handlers as the first thing a program does, before it knows what a
// stop would leave: a signal taken before vdInstallInterruptHandler names
// the line waits for it (within the grace), else says "stopped". Signals the
// program was started with blocked come through from here on, and a signal
// taken before the program ends ends it as stopped (exit code 130), however
// it would have ended.
void vdInstallEarlyInterruptHandler();
// Puts the default handlers back.
void vdRemoveInterruptHandler();
// A signal came since the handler was installed.
bool vdInterruptRequested();
// Replaces the stop line while it has not been said yet.
void vdSetInterruptLine(const std::string &stopLine);
// What the run is waiting for right now ("" when nothing): a stop that comes
// meanwhile says it, after the stop line's first word ("stopped while
// waiting for ...; nothing was written").
void vdSetInterruptWaiting(const std::string &what);
// What a stopped run removes just before it ends (on the watchdog's thread or
// the stopping one): what the run keeps under a name, such as a scratch folder.
void vdOnStopExit(std::function<void()> cleanup);
// Ends a stopped run at once: says the stop line (unless it was said),
// flushes nothing else and exits with 130 without freeing what the run built.
[[noreturn]] void vdExitStopped();

// While one lives, a file or job being handed over is not cut half way: the
// watchdog and a second signal wait for it to go, and the stop line is said
// after it, when it is known what was handed over.
class TvdInterruptShield {
public:
    TvdInterruptShield();
    ~TvdInterruptShield();
    TvdInterruptShield(const TvdInterruptShield &) = delete;
    TvdInterruptShield &operator=(const TvdInterruptShield &) = delete;
};
