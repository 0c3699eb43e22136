// The designer window's commands that open dialogs: page settings, report
// options, data and variables, find and replace, new item, options,
// connections, the editors configurator, tab order, the frame, fill and
// highlight buttons, and the Open and Save As transport submenus.
#pragma once

class TvdxDesignerForm;

void vdxBuildDialogCommands(TvdxDesignerForm *form);
