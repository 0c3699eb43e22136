#include "DesignSession.h"
#include "ToolReport.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass_report.h"

namespace vdtool {

void NewDesign(TvdxDesignerForm *form, TvdxReport &report, const TDataSets &data, const QString &file)
{
    form->NewReportCmd();
    report.SetFileName(file);
    data.AddTo(report);
    form->UpdateDataTree();
    form->UpdateCaption();
    // Unwritten: modified from the start, with this design as the first undo step.
    if (TvdxDesignerUndo *undo = form->UndoBuffer())
        undo->ClearUndo();
    form->SetModified(true);
}

} // namespace vdtool
