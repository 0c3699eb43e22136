// What a program settles before it makes its QApplication: the Qt platform it
// runs on and where Qt keeps its runtime files. The demo and every
// command-line tool call it first thing.
#pragma once
#include <QString>

// A program that shows no window (showsWindows false) runs offscreen; one that
// shows windows uses the display. A QT_QPA_PLATFORM of the caller's always
// stands. Without XDG_RUNTIME_DIR the private folder Qt would fall back to is
// made (owned, mode 0700) and named, so Qt has nothing to warn about on every
// start. Answers false when windows are to be shown but there is neither a
// display nor a platform of the caller's: Qt would abort on it.
bool vdPrepareQtStartup(bool showsWindows);
// The message for that case, naming the program.
QString vdNoDisplayMessage(const QString &program);
