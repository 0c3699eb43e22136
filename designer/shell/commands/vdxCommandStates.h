// Keeps the designer window's toolbars, menus and actions in step with the
// design: the first selected object's font, alignment and frame in the
// toolbars, the commands that apply to the selection and page enabled, the
// undo and redo counts in their captions; captions and hints from the
// string resources; the commands the settings component forbids disabled.
#pragma once
#include <QString>

class TvdxDesignerForm;

// After every selection change and modification (the UpdateControls hook).
void vdxUpdateDesignerControls(TvdxDesignerForm *form);
// After a change the window made itself (a format button, a dialog's OK):
// the toolbars keep what the command set, while Save, Undo and Redo follow.
void vdxUpdateDesignerUndoSave(TvdxDesignerForm *form);
// Captions, hints and dialog filters from the string resources.
void vdxLocalizeDesigner(TvdxDesignerForm *form);
// The file and report commands as the restrictions allow.
void vdxApplyDesignerRestrictions(TvdxDesignerForm *form);
// The View menu's language submenu, when more than one language is known.
void vdxBuildLanguageMenu(TvdxDesignerForm *form);
