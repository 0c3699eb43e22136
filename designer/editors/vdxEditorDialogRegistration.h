// The editor dialogs behind the editor seam (format, highlight, frame, fill,
// hyperlink, picture, strings, page, data band, group) and the memo editor's
// Highlight tab. Entries already present are kept, so a test can answer.
#pragma once

class QDialog;

void vdxRegisterEditorDialogs();

// Shows the dialog through the UI provider; true when it closed with OK. A
// provider that answered OK without closing it closes it with OK (commits).
bool vdxRunModalDialog(QDialog &dialog);
