// The code page's toolbar: open and save the script, run, trace into, step
// over, run until return, stop, toggle breakpoint, run to cursor, evaluate,
// and the script language box; the debugger's keys on the code page; the
// watch and breakpoint windows under the editor. While a run is paused the
// window refuses to close or change page.
#pragma once

class TvdxDesignerForm;
class TvdxScriptDebugger;

void vdxBuildCodeToolbar(TvdxDesignerForm *form);
// The window's debugger; none before the toolbar is built or without a script editor.
TvdxScriptDebugger *vdxDesignerDebugger(const TvdxDesignerForm *form);
// While a run goes on (also while it is paused) nothing may change the
// design, which the run's end puts back from a snapshot: the window's
// commands, toolbars and tool windows are disabled, the debugger's own
// commands, copying, finding and the code page stay. False gives back what
// the lock took.
void vdxLockDesignForRun(TvdxDesignerForm *form, bool running);
// The evaluate window over the report's script, starting with the code
// editor's selected text (Ctrl+F7 on the code page); nothing elsewhere.
void vdxEvaluateInDesigner(TvdxDesignerForm *form);
