// The designer window's Styles toolbar: the style box that gives the
// selection a style, the style sheets and the style editing mode, placed in
// the top dock with the other toolbars and kept in step with the report.
#pragma once

class TvdxDesignerForm;
class TvdxStylesToolBar;

// Puts the Styles toolbar into the window (once) with its Report menu command.
TvdxStylesToolBar *vdxBuildDesignerStyles(TvdxDesignerForm *form);
// The window's Styles toolbar; none before it is built.
TvdxStylesToolBar *vdxDesignerStyles(const TvdxDesignerForm *form);
// Refills the style and sheet boxes when the report's lists changed (a load,
// an undo, a style command) and refreshes the toolbar's buttons.
void vdxUpdateDesignerStyles(TvdxDesignerForm *form);
