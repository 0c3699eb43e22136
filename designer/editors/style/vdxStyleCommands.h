// The designer window's side of the styles: the Styles toolbar in the top
// dock, Report > Styles..., and both kept in step with the design (lists
// refilled when the report's styles change, buttons at every control update,
// styles taking the selection's formatting back in style editing mode).
#pragma once

class TvdxDesignerForm;
class TvdxStylesToolBar;

// Built once per window, after the Report menu exists.
void vdxBuildStyleCommands(TvdxDesignerForm *form);
// At the end of every control update.
void vdxUpdateStyleControls(TvdxDesignerForm *form);

TvdxStylesToolBar *vdxStylesToolBarOf(const TvdxDesignerForm *form);
// Whether formatting the selection changes the styles it uses instead of
// detaching its views from them.
bool vdxDesignerEditsStyles(const TvdxDesignerForm *form);
