// A table cell's editor command in the designer: the memo editor opens on
// the cell's text, a confirmed text replaces the cell's data field and a
// cancelled one changes nothing; the cell takes the memo's in-place editors.
#include "designer/editors/inplace/vdxInPlaceClipboards.h"
#include "designer/editors/inplace/vdxInPlaceTextEditors.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/trees/vdxDataTree.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"
#include "objects/table/design/vdxTableObjectEditors.h"
#include "objects/table/vdxTableObject.h"
#include "platform/UiProvider.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxDsgnIntf.h"
#include "tests/report/ViewSheet.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Holds a two by two table on the sheet's band. The order of the members matters: table needs
// sheet.band and designer needs sheet.report, so sheet must be initialized first. The table is
// created under the band and is not deleted here.
struct CellEditFixture {
    vdtest::ViewSheet sheet;
    TvdxTableObject *table = new TvdxTableObject(sheet.band);
    TvdxCustomDesigner designer{nullptr, &sheet.report};
    CellEditFixture()
    {
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(2);
        table->SetRowCount(2);
        // Called after both counts are set, so that the bounds are worked out for the final grid.
        table->UpdateBounds();
    }
};

TEST(TableDesignerCellEditor, OpensTheMemoEditorOnTheCellText)
{
    CellEditFixture f;
    // The first argument is the column and the second the row, so this is the first cell of the
    // second row.
    TvdxTableCell *cell = f.table->Cells(0, 1);
    cell->SetText(QStringLiteral("Total: [1+2]"));
    // Filled in beforehand so that its clearing by a confirmed text can be seen.
    cell->SetDataField(QStringLiteral("Amount"));
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    QString shown;
    ui.OnShowModal = [&](QDialog &dialog) {
        auto *form = qobject_cast<TvdxMemoEditorForm *>(&dialog);
        EXPECT_TRUE(form);
        // EXPECT_TRUE does not stop the handler, and ASSERT macros cannot be used in a lambda that
        // returns a value. The explicit return avoids a null form, and its mrCancel makes the
        // ASSERT on Edit() below end the test.
        if (!form)
            return int(mrCancel);
        EXPECT_EQ(form->MemoView, cell);
        shown = form->Memo->toPlainText();
        form->Memo->setPlainText(QStringLiteral("[Orders.\"Id\"]"));
        form->accept();
        return int(mrOk);
    };
    TvdxTableCellEditor editor(cell, &f.designer, nullptr);
    ASSERT_TRUE(editor.Edit());
    // Checked with ASSERT because the next line reads the first prompt.
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).caption, QStringLiteral("Memo"));
    // Texts are compared trimmed, so a line end added around the memo's text does not matter.
    EXPECT_EQ(shown.trimmed(), QStringLiteral("Total: [1+2]"));
    EXPECT_EQ(cell->Text().trimmed(), QStringLiteral("[Orders.\"Id\"]"));
    EXPECT_TRUE(cell->DataField().isEmpty());

    // Cancelled: text and data field stay.
    cell->SetDataField(QStringLiteral("Amount"));
    // The new text is typed before the rejection, so the test shows that an edit already made in
    // the form does not reach the cell.
    ui.OnShowModal = [](QDialog &dialog) {
        auto &form = static_cast<TvdxMemoEditorForm &>(dialog);
        form.Memo->setPlainText(QStringLiteral("lost"));
        form.reject();
        return int(mrCancel);
    };
    EXPECT_FALSE(editor.Edit());
    EXPECT_EQ(cell->Text().trimmed(), QStringLiteral("[Orders.\"Id\"]"));
    // The field was set again after the confirmed run had cleared it, so its survival here shows
    // that only a confirmed text clears it.
    EXPECT_EQ(cell->DataField(), QStringLiteral("Amount"));

    // A host that confirms unseen keeps the text as it was.
    ui.OnShowModal = nullptr;
    // Without a handler the edit still counts as confirmed, so the unchanged memo text is written
    // back or kept, and either must give the same cell text.
    EXPECT_TRUE(editor.Edit());
    EXPECT_EQ(cell->Text().trimmed(), QStringLiteral("[Orders.\"Id\"]"));
}

TEST(TableDesignerCellEditor, CellsTakeTheDataFieldEditorOnTheDesignSurface)
{
    CellEditFixture f;
    // Builds the editors for the designer from the registry, so this covers the path from
    // registration to a working editor, while the next test looks at the registry entries alone.
    std::unique_ptr<TvdxComponentEditorsList> designer(
        vdxInPlaceEditorRegistry().CreateEditorsInstances(evDesigner, nullptr));
    TvdxComponentEditorsManager *m = vdxFindComponentEditors(designer.get(), f.table->Cells(0, 0));
    ASSERT_NE(m, nullptr);
    // The data field editor is expected at index 0, the position at which it is registered for
    // cells.
    EXPECT_NE(dynamic_cast<TvdxInPlaceDataFiledEditor *>(m->Editor(0)), nullptr);
}

// A cell takes a text object's editors, in order: the data field list in the
// designer, typing in place and content copy and paste in both hosts; the
// inspector hides what a cell does not use.
TEST(TableDesignerCellEditor, CellEditorsAndHiddenPropertiesAreRegistered)
{
    auto &reg = vdxInPlaceEditorRegistry();
    const int i = reg.IndexOf(QStringLiteral("TvdxTableCell"));
    // The index is checked before it is used for the lookup on the next line.
    ASSERT_GE(i, 0);
    const TvdxComponentEditorsRegItem *item = reg.GetEditors(i);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Count(), 3);
    EXPECT_EQ(item->GetEditorClass(0), vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>());
    // The data field editor is limited to the designer, unlike the two after it, which are
    // registered for both hosts.
    EXPECT_EQ(item->GetEditorVisibility(0), vdxEditorVisibility(evDesigner));
    EXPECT_EQ(item->GetEditorClass(1), vdxInPlaceEditorClass<TvdxInPlaceMemoEditor>());
    EXPECT_EQ(item->GetEditorVisibility(1), evBoth);
    EXPECT_EQ(item->GetEditorClass(2), vdxInPlaceEditorClass<TvdxInPlaceMemoCopyPasteEditor>());
    EXPECT_EQ(item->GetEditorVisibility(2), evBoth);
    for (const char *name : {"Visible", "ShiftMode", "StretchMode"})
        EXPECT_TRUE(vdxIsPropertyHidden(&TvdxTableCell::staticMetaObject, QString::fromLatin1(name))) << name;
    // The counter-check: a property that cells do use must stay visible, so hiding everything
    // would fail.
    EXPECT_FALSE(vdxIsPropertyHidden(&TvdxTableCell::staticMetaObject, QStringLiteral("Text")));
}

// Fields dragged from the designer's data tree onto a row fill its cells.
TEST(TableDesignerCellEditor, RowTakesFieldsDraggedFromTheDataTree)
{
    CellEditFixture f;
    TvdxUserDataSet ds;
    ds.SetUserName(QStringLiteral("Customers"));
    // Three fields for a table of two columns, so one more than the row can take.
    ds.SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Age")});
    f.sheet.report.DataSets()->Add(&ds);
    TvdxDataTreeForm tree(&f.designer);
    tree.SetReport(&f.sheet.report);
    // Switched on before the field nodes are selected together below.
    tree.SetMultiSelectAllowed(true);
    tree.UpdateItems();
    // The data set is the first child of the first top-level node, and its own children are the
    // fields.
    QTreeWidgetItem *dsNode = tree.DataTree()->topLevelItem(0)->child(0);
    ASSERT_TRUE(dsNode);
    for (int i = 0; i < dsNode->childCount(); ++i)
        dsNode->child(i)->setSelected(true);
    // The editor is created for the row class and then given the actual row, here the second one.
    TvdxDragDropRowColumnEditor editor(&TvdxTableRow::staticMetaObject, nullptr);
    editor.SetComponent(f.table->Rows(1));
    TvdxInteractiveEventsParams p;
    p.EventSender = esDesigner;
    // Starts as false, so a true value afterwards must have been set by the drag-over call.
    bool accept = false;
    editor.DoCustomDragOver(tree.DataTree(), 0, 0, 0, accept, p);
    EXPECT_TRUE(accept);
    ASSERT_TRUE(editor.DoCustomDragDrop(tree.DataTree(), 0, 0, p));
    // The fields go in from left to right in tree order: Name into column 0 and City into column
    // 1. Age finds no third column, and the drop still counts as successful.
    EXPECT_EQ(f.table->Cells(0, 1)->Text().trimmed(), QStringLiteral("[Customers.\"Name\"]"));
    EXPECT_EQ(f.table->Cells(1, 1)->Text().trimmed(), QStringLiteral("[Customers.\"City\"]"));
    // ds is declared after f and so is destroyed before it. It is taken out of the report's list
    // while both still exist.
    f.sheet.report.DataSets()->Clear();
}

} // namespace
