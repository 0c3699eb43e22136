// Table cells take a data field from the drop-down list or the data tree on
// the design surface, like text objects.
#include "designer/vdxInPlaceEditors.h"
#include "objects/table/vdxTableCell.h"
#include "report/vdxClass_inplace.h"

namespace {
void registerTableCellInPlaceEditors()
{
    vdxInPlaceEditorRegistry().Register(&TvdxTableCell::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>()},
                                        {vdxEditorVisibility(evDesigner)});
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(registerTableCellInPlaceEditors)
