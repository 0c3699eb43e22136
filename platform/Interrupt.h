// Ctrl+C (SIGINT) and SIGTERM for long runs of the tools: the handler only
// notes the request; a report's Terminated() reads the note, and through it
// the script engine's loops, so every loop that stops for the user stops for
// the signal too. A run that has not ended shortly after the signal (work
// that reads no flag) is ended by a watchdog with exit code 130.
#pragma once

// Installs the handlers (a second signal while the first is being honoured
// ends the process the usual way).
void vdInstallInterruptHandler();
// Puts the default handlers back.
void vdRemoveInterruptHandler();
// A signal came since the handler was installed.
bool vdInterruptRequested();
