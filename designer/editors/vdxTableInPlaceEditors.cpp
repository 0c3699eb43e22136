// Table cells on the design surface: a data field from the drop-down list or
// the data tree, like text objects, and the designer's text editor behind the
// cell's Edit command.
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/vdxInPlaceEditors.h"
#include "objects/table/design/vdxTableObjectEditors.h"
#include "objects/table/vdxTableCell.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxDsgnIntf.h"

#include <QPlainTextEdit>

namespace vdxTableInPlaceEditors_cpp {

bool editCellText(TvdxTableCell *cell, TvdxCustomDesigner *designer, QString &text)
{
    TvdxMemoEditorForm form(designer, designer);
    form.MemoView = cell;
    // Filled before it shows: a host that confirms unseen keeps the text.
    form.FormShow();
    if (vdUiProvider().ShowModal(form) != mrOk)
        return false;
    text = form.Memo->toPlainText();
    return true;
}

} // namespace vdxTableInPlaceEditors_cpp

static void vdxRegisterTableCellEditors()
{
    using namespace vdxTableInPlaceEditors_cpp;
    vdxInPlaceEditorRegistry().Register(&TvdxTableCell::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>()},
                                        {vdxEditorVisibility(evDesigner)});
    vdxTableCellTextEditorHook() = &editCellText;
}

Q_CONSTRUCTOR_FUNCTION(vdxRegisterTableCellEditors)
