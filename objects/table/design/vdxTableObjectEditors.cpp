/*
 * Gives the designer its commands for table cells, rows and columns. The two menu editors work in
 * pairs of methods: GetMenuItems hands out items with a numeric tag and Execute gets the tag back,
 * so the numbers in both must agree. Execute acts on the designer's selection and calls the table
 * to join, split or insert. The drop editor writes field references from a tree widget into the
 * cells of a row or column, and marks its target in the table's DesignState() so that the table
 * can highlight it. The editors are registered when the module loads.
 */
#include "objects/table/design/vdxTableObjectEditors.h"

#include "core/vdxRes.h"
#include "objects/table/design/vdxTableDesignState.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_report.h"

#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace vdxTableObjectEditors_cpp {

TvdxSelectedObjectsList *selectionOf(TvdxCustomDesigner *designer)
{
    return designer ? designer->SelectedObjects() : nullptr;
}

bool allCells(TvdxSelectedObjectsList *list)
{
    for (int i = 0; i < list->Count(); ++i)
        if (!qobject_cast<TvdxTableCell *>(list->Items(i)))
            return false;
    return true;
}

} // namespace vdxTableObjectEditors_cpp

TvdxTableCellTextEditor &vdxTableCellTextEditorHook()
{
    // A function-local static is built on the first call, so the hook can be set or read even by
    // code that runs before main().
    static TvdxTableCellTextEditor hook;
    return hook;
}

bool TvdxTableCellEditor::Edit()
{
    auto *cell = qobject_cast<TvdxTableCell *>(FComponent);
    const TvdxTableCellTextEditor &editor = vdxTableCellTextEditorHook();
    if (!cell || !editor)
        return false;
    // The editor works on a local copy of the text, so a cancelled dialog leaves both the cell's
    // text and its data field as they were.
    QString text = cell->Text();
    if (!editor(cell, FDesigner, text))
        return false;
    cell->SetText(text);
    cell->SetDataField(QString());
    return true;
}

void TvdxTableCellEditor::GetMenuItems()
{
    using namespace vdxTableObjectEditors_cpp;
    TvdxSelectedObjectsList *list = selectionOf(FDesigner);
    // Tag 0 joins and tag 1 splits in Execute. The two conditions exclude each other, as one needs
    // several selected objects and the other exactly one. A single mixed-in object that is not a
    // cell hides the join item.
    if (list && list->Count() > 1 && allCells(list))
        AddMenuItem(GetResStr(6607), 0, false);
    if (list && list->Count() == 1)
        if (auto *cell = qobject_cast<TvdxTableCell *>(list->Items(0)); cell && (cell->RowSpan() > 1 || cell->ColSpan() > 1))
            AddMenuItem(GetResStr(6608), 1, false);
    AddMenuItem(QStringLiteral("-"), -1, false);
    TvdxComponentEditor::GetMenuItems();
}

bool TvdxTableCellEditor::Execute(int tag, bool checked)
{
    using namespace vdxTableObjectEditors_cpp;
    const bool inherited = TvdxComponentEditor::Execute(tag, checked);
    TvdxSelectedObjectsList *list = selectionOf(FDesigner);
    auto *cell = list && list->Count() > 0 ? qobject_cast<TvdxTableCell *>(list->Items(0)) : nullptr;
    // An empty selection, or one that starts with something other than a cell, leaves the base
    // class's answer as the result.
    if (!cell)
        return inherited;
    // The cell and its table are taken while the selection still holds the cell, because the list
    // is emptied further down.
    TvdxTableObject *table = cell->ParentTable();
    if (tag == 0 && table)
        table->JoinSelection(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), -1, -1);
    else if (tag == 1 && table)
        table->SplitCell(cell);
    list->Clear();
    if (FDesigner)
        FDesigner->update();
    return true;
}

void TvdxTableRowColumnEditor::GetMenuItems()
{
    TvdxComponentEditor::GetMenuItems();
    auto *obj = qobject_cast<TvdxTableRowColumnBase *>(FComponent);
    if (!obj)
        return;
    // The item is given the present AutoSize, and Execute writes its checked argument back to the
    // objects under the same tag 0.
    AddMenuItem(GetResStrByName(QStringLiteral("pvAutoSize")), 0, obj->AutoSize());
    if (qobject_cast<TvdxCustomTableRow *>(obj)) {
        AddMenuItem(GetResStr(6603), 1, false);
        AddMenuItem(GetResStr(6604), 2, false);
    } else {
        AddMenuItem(GetResStr(6605), 3, false);
        AddMenuItem(GetResStr(6606), 4, false);
    }
}

bool TvdxTableRowColumnEditor::Execute(int tag, bool checked)
{
    using namespace vdxTableObjectEditors_cpp;
    const bool inherited = TvdxComponentEditor::Execute(tag, checked);
    TvdxSelectedObjectsList *list = selectionOf(FDesigner);
    // The objects are gathered in a list of their own first, so the loop that inserts rows or
    // columns does not depend on what happens to the selection meanwhile. Without a selected row
    // or column the editor's own component is used.
    QList<TvdxTableRowColumnBase *> objects;
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            if (auto *o = qobject_cast<TvdxTableRowColumnBase *>(list->Items(i)))
                objects << o;
    if (objects.isEmpty())
        if (auto *o = qobject_cast<TvdxTableRowColumnBase *>(FComponent))
            objects << o;
    bool handled = false;
    for (TvdxTableRowColumnBase *o : std::as_const(objects)) {
        // A restricted object is skipped alone; the others in the selection are still handled.
        if (o->Restrictions().testFlag(TvdxComponent::rfDontModify))
            continue;
        TvdxTableObject *t = o->ParentTable();
        if (!t)
            continue;
        // The index is looked up anew for each object, so earlier insertions are counted. With
        // rows A, B, C and a row inserted before both B and C, B is found at 1, and C is then
        // found at 3, not 2. The second loop does not run when the object was found among the
        // rows.
        int index = -1;
        for (int i = 0; i < t->RowCount() && index < 0; ++i)
            if (t->Rows(i) == o)
                index = i;
        for (int i = 0; i < t->ColumnCount() && index < 0; ++i)
            if (t->Columns(i) == o)
                index = i;
        if (index < 0)
            continue;
        TvdxTableRowColumnBase *created = nullptr;
        switch (tag) {
        case 0:
            o->SetAutoSize(checked);
            break;
        case 1:
        case 2:
            // The even tag inserts after the object: for row 2, tag 1 creates a row at index 2 and
            // tag 2 one at index 3. Tags 3 and 4 do the same for columns.
            created = t->CreateNewRow(index + (tag == 2 ? 1 : 0));
            break;
        case 3:
        case 4:
            created = t->CreateNewColumn(index + (tag == 4 ? 1 : 0));
            break;
        default:
            // A tag of the base class skips the line that sets handled, so the base class's answer
            // is returned.
            continue;
        }
        if (created) {
            created->CreateUniqueNames();
            t->UpdateBounds();
        }
        handled = true;
    }
    return handled || inherited;
}

// ---------------------------------------------------------------------------
bool TvdxDragDropRowColumnEditor::DoCustomDragOver(QObject *source, int, int, int, bool &accept,
                                                   TvdxInteractiveEventsParams &eventParams)
{
    auto *obj = qobject_cast<TvdxTableRowColumnBase *>(FComponent);
    TvdxTableObject *t = obj ? obj->ParentTable() : nullptr;
    if (!t)
        return false;
    auto *widget = qobject_cast<QWidget *>(source);
    // The source is recognised by its object name alone. The answer goes out through accept, while
    // the return value stays false in either case.
    accept = widget && widget->objectName() == QLatin1String("DataTree");
    eventParams.Refresh = accept;
    // CellOverlayColor reads this as the start of a row or column drag and colours the hovered
    // one. DoMouseLeave of the table clears it.
    if (accept)
        t->DesignState().SelectedRowCol = obj;
    return false;
}

bool TvdxDragDropRowColumnEditor::DoCustomDragDrop(QObject *source, int, int, TvdxInteractiveEventsParams &eventParams)
{
    auto *obj = qobject_cast<TvdxTableRowColumnBase *>(FComponent);
    TvdxTableObject *t = obj ? obj->ParentTable() : nullptr;
    auto *tree = qobject_cast<QTreeWidget *>(source);
    if (!t || !tree)
        return false;
    const bool isRow = qobject_cast<TvdxCustomTableRow *>(obj) != nullptr;
    int index = -1;
    for (int i = 0; i < (isRow ? t->RowCount() : t->ColumnCount()) && index < 0; ++i)
        if ((isRow ? static_cast<TvdxTableRowColumnBase *>(t->Rows(i)) : t->Columns(i)) == obj)
            index = i;
    if (index < 0)
        return false;
    // The fields run across the object: a row has one cell for each column, and a column one for
    // each row.
    const int n = isRow ? t->ColumnCount() : t->RowCount();
    const QList<QTreeWidgetItem *> nodes = tree->selectedItems();
    TvdxReport *report = t->Report();
    bool filled = false;
    // Node k belongs to cell k, and a skipped node leaves its cell alone: when the second of three
    // nodes has no data set, cells 0 and 2 are filled and cell 1 keeps its content.
    for (int k = 0; k < std::min(n, int(nodes.size())); ++k) {
        QTreeWidgetItem *node = nodes.at(k);
        auto *ds = qobject_cast<TvdxDataSet *>(node->data(0, Qt::UserRole).value<QObject *>());
        // Without a report there is no alias, so a table outside a report takes nothing and the
        // drop returns false.
        const QString alias = ds && report ? report->GetAlias(ds) : QString();
        if (alias.isEmpty())
            continue;
        TvdxTableCell *cell = isRow ? t->Cells(k, index) : t->Cells(index, k);
        if (!cell)
            continue;
        // An alias Orders and a node Id give [Orders."Id"]. The two-argument arg() replaces both
        // markers in one pass, so a %2 inside the alias is kept as text.
        cell->SetText(QStringLiteral("[%1.\"%2\"]").arg(alias, node->text(0)));
        cell->SetDataSet(nullptr);
        cell->SetDataField(QString());
        eventParams.Refresh = true;
        eventParams.Modified = true;
        filled = true;
    }
    return filled;
}

namespace {
TvdxComponentEditor *newTableCellEditor(TvdxComponent *c, TvdxCustomDesigner *d, QMenu *m)
{
    return new TvdxTableCellEditor(c, d, m);
}
TvdxComponentEditor *newTableRowColumnEditor(TvdxComponent *c, TvdxCustomDesigner *d, QMenu *m)
{
    return new TvdxTableRowColumnEditor(c, d, m);
}

void registerTableEditors()
{
    vdxComponentEditorRegistry().Register(&TvdxTableCell::staticMetaObject, &newTableCellEditor);
    // The menu editor is bound to the common base class of rows and columns, the drop editor below
    // to TvdxTableRow and TvdxTableColumn separately.
    vdxComponentEditorRegistry().Register(&TvdxTableRowColumnBase::staticMetaObject, &newTableRowColumnEditor);
    const TvdxComponentEditorVisibility designer = vdxEditorVisibility(evDesigner);
    vdxInPlaceEditorRegistry().Register(&TvdxTableRow::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxDragDropRowColumnEditor>()}, {designer});
    vdxInPlaceEditorRegistry().Register(&TvdxTableColumn::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxDragDropRowColumnEditor>()}, {designer});
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(registerTableEditors)
