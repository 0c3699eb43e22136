// Ctrl+C (SIGINT) and SIGTERM for long runs of the tools: the handler only
// notes the request; a report's Terminated() reads the note, so every loop
// that stops for the user stops for the signal too.
#pragma once

// Installs the handlers (a second signal while the first is being honoured
// ends the process the usual way).
void vdInstallInterruptHandler();
// Puts the default handlers back.
void vdRemoveInterruptHandler();
// A signal came since the handler was installed.
bool vdInterruptRequested();
