// The View menu's switches for rulers and guides, the two guide commands
// (delete a page's guides, or pick the automatic guides' directions), and
// the Help menu: help for what is in front of the user (F1) and the about box.
#pragma once

class TvdxDesignerForm;

void vdxBuildViewCommands(TvdxDesignerForm *form);
// The class whose help topic F1 opens: the code editor on the code page,
// the page on a dialog page, the first selected object when it is a dialog
// component, else the window.
const char *vdxDesignerHelpContext(TvdxDesignerForm *form);
