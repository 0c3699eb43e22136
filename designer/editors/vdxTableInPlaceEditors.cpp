// Table cells on the design surface: a data field from the drop-down list or
// the data tree, typing in place and content copy and paste, like text
// objects, and the designer's text editor behind the cell's Edit command.
#include "designer/editors/inplace/vdxInPlaceClipboards.h"
#include "designer/editors/inplace/vdxInPlaceTextEditors.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"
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
    // A cell is a text object: the same editors, then its content copy and paste.
    vdxInPlaceEditorRegistry().Register(&TvdxTableCell::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>(),
                                         vdxInPlaceEditorClass<TvdxInPlaceMemoEditor>(),
                                         vdxInPlaceEditorClass<TvdxInPlaceMemoCopyPasteEditor>()},
                                        {vdxEditorVisibility(evDesigner), evBoth, evBoth});
    vdxTableCellTextEditorHook() = &editCellText;
}

Q_CONSTRUCTOR_FUNCTION(vdxRegisterTableCellEditors)
