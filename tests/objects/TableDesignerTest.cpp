// Editing a table on the design surface, driven with the designer's event
// records and without a designer window: hit zones, row selection and
// moves, the grip, grid lines, data-tree drops, menus and overlays.
#include "objects/table/design/vdxTableDesignState.h"
#include "objects/table/design/vdxTableObjectEditors.h"
#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "objects/table/vdxTableObject.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_engine.h"
#include "tests/objects/TableFixtures.h"

#include <QMenu>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Flags for the shift argument of the mouse calls, combined with |. A plain release passes 0,
// because the left button is no longer down, and a release with Ctrl passes kTdCtrl alone.
constexpr TvdxShiftState kTdLeft = 8, kTdCtrl = 4, kTdAlt = 2;

// A grid with an active table and its own selection list, which the event records point to. The
// edge and middle helpers read the table's geometry at each call, so after a column or row has
// been resized, added or removed they give the new positions. A test that needs the old position
// must keep it in a variable first.
struct DesignGrid : tabletest::Grid {
    TvdxSelectedObjectsList selection;
    DesignGrid(int cols, int rows) : Grid(cols, rows) { table->SetTableActive(true); }
    // The record is returned by value but points to this fixture's selection, so it must not
    // outlive the grid. With Scale at 1 the tests can pass table units directly as pointer
    // positions.
    TvdxInteractiveEventsParams params()
    {
        TvdxInteractiveEventsParams p;
        p.EventSender = esDesigner;
        p.SelectionList = &selection;
        p.Scale = 1;
        return p;
    }
    double left() const { return double(table->AbsLeft()); }
    double top() const { return double(table->AbsTop()); }
    double right() const { return left() + double(table->Width()); }
    double bottom() const { return top() + double(table->Height()); }
    // Cut to a whole number because the mouse calls take integers. The middle of a row lies well
    // away from its grid lines, so the pointer meets the row and not a line.
    int rowMid(int i) const { return int(double(table->Rows(i)->AbsTop()) + double(table->Rows(i)->Height()) / 2); }
    int colMid(int i) const
    {
        return int(double(table->Columns(i)->AbsLeft()) + double(table->Columns(i)->Width()) / 2);
    }
};

// Keeps the order of the actions, so comparing the whole list also checks the order of the entries
// and that nothing extra was added.
QStringList menuTexts(const QMenu &menu)
{
    QStringList out;
    for (QAction *a : menu.actions())
        out << a->text();
    return out;
}

TEST(TableDesigner, ZonesAreInclusive)
{
    DesignGrid g(3, 2);
    TvdxTableObject *t = g.table;
    const double l = g.left(), top = g.top(), r = g.right(), b = g.bottom();
    // The zone is a pointer to a member function, which lets one loop check four different hit
    // tests. The name is printed when a case fails.
    struct Case {
        const char *name;
        bool (TvdxTableObject::*zone)(double, double) const;
        double x, y;
        bool in;
    };
    // The limits belong to the zones. The column strip still answers at top + 2 and no longer at
    // top + 2.01; the grip reaches from 2 to 24 units past the corner, so r + 1.99 and r + 24.01
    // are both out.
    const Case cases[] = {
        {"column strip top-left", &TvdxTableObject::IsInColumnSelector, l, top - 20, true},
        {"column strip bottom-right", &TvdxTableObject::IsInColumnSelector, r, top + 2, true},
        {"column strip below", &TvdxTableObject::IsInColumnSelector, l, top + 2.01, false},
        {"column strip left", &TvdxTableObject::IsInColumnSelector, l - 0.01, top, false},
        {"row strip left", &TvdxTableObject::IsInRowSelector, l - 20, top, true},
        {"row strip right", &TvdxTableObject::IsInRowSelector, l + 2, b, true},
        {"row strip too far", &TvdxTableObject::IsInRowSelector, l - 20.01, top, false},
        {"row strip under", &TvdxTableObject::IsInRowSelector, l, b + 0.01, false},
        {"grip near", &TvdxTableObject::IsInResizeGrip, r + 2, b + 2, true},
        {"grip far", &TvdxTableObject::IsInResizeGrip, r + 24, b + 24, true},
        {"grip beyond", &TvdxTableObject::IsInResizeGrip, r + 24.01, b + 10, false},
        {"grip too close", &TvdxTableObject::IsInResizeGrip, r + 1.99, b + 10, false},
        {"move handle", &TvdxTableObject::IsInMoveHandle, l + 16, top - 6, true},
        {"move handle out", &TvdxTableObject::IsInMoveHandle, l + 16.01, top, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ((t->*c.zone)(c.x, c.y), c.in) << c.name;
    // The point lies outside the table's rectangle, 10 units past the corner, and counts as
    // contained only through the grip. Once the table is inactive the same point is outside.
    EXPECT_TRUE(t->IsContain(r + 10, b + 10));
    t->SetTableActive(false);
    EXPECT_FALSE(t->IsContain(r + 10, b + 10)) << "zones only on an active table";
}

TEST(TableDesigner, DraggingOverRowsSelectsThemAndCtrlMovesTheRow)
{
    DesignGrid g(2, 7);
    TvdxCustomTableRow *row3 = g.table->Rows(3);
    const int x = int(g.left()) + 5;
    auto p = g.params();
    // The pressed row gets the whole gesture: the move and the release are sent to row 3 even
    // while the pointer is over row 5.
    ASSERT_TRUE(row3->MouseDown(x, g.rowMid(3), mbLeft, kTdLeft, p));
    row3->MouseMove(x, g.rowMid(5), kTdLeft, p);
    // The count is the distance from the pressed row, 5 - 3 = 2, and leaves out that row itself.
    // The release therefore selects 2 + 1 = 3 rows.
    EXPECT_EQ(g.table->DesignState().SelectedRowColCount, 2);
    // Rows 4 and 5 show as selected while dragging.
    EXPECT_EQ(g.table->CellOverlayColor(0, 4), vdxTableSelectedColor);
    EXPECT_EQ(g.table->CellOverlayColor(0, 6), clNone);
    row3->MouseUp(x, g.rowMid(5), mbLeft, 0, p);
    ASSERT_EQ(g.selection.Count(), 3);
    for (int i = 3; i <= 5; ++i)
        EXPECT_GE(g.selection.IndexOf(g.table->Rows(i)), 0) << i;
    // Without Ctrl the drag only selects; no row is added or lost.
    EXPECT_EQ(g.table->RowCount(), 7);

    // With Ctrl the row moves to row 5's place.
    DesignGrid h(2, 7);
    // The rows are remembered by pointer, because their indexes change with the move and both rows
    // have to be recognised afterwards.
    TvdxCustomTableRow *moved = h.table->Rows(3);
    TvdxCustomTableRow *fifth = h.table->Rows(5);
    auto q = h.params();
    ASSERT_TRUE(moved->MouseDown(x, h.rowMid(3), mbLeft, kTdLeft, q));
    moved->MouseMove(x, h.rowMid(5), kTdLeft | kTdCtrl, q);
    moved->MouseUp(x, h.rowMid(5), mbLeft, kTdCtrl, q);
    EXPECT_TRUE(q.Modified);
    EXPECT_EQ(h.table->Rows(5), moved);
    // The old row 5 has slid up to index 4. This tells a move from an exchange, which would have
    // put it at index 3.
    EXPECT_EQ(h.table->Rows(4), fifth);
    EXPECT_EQ(h.selection.Count(), 1);
}

TEST(TableDesigner, DraggingOverCellsSelectsTheirBlock)
{
    DesignGrid g(3, 3);
    TvdxTableCell *first = g.table->Cells(0, 0);
    auto p = g.params();
    ASSERT_TRUE(first->MouseDown(g.colMid(0), g.rowMid(0), mbLeft, kTdLeft, p));
    // The press alone already selects the one cell, before any movement.
    EXPECT_EQ(g.selection.Count(), 1);
    first->MouseMove(g.colMid(1), g.rowMid(2), kTdLeft, p);
    // The block gives the first column and row, then the last column and row, ends included.
    // Columns 0 to 1 and rows 0 to 2 make 2 * 3 = 6 cells, the count expected after the release.
    EXPECT_EQ(g.table->DesignState().CellsSelection, (TvdxCellBlock{0, 0, 1, 2}));
    EXPECT_EQ(g.table->CellOverlayColor(1, 2), vdxTableSelectedColor);
    EXPECT_EQ(g.table->CellOverlayColor(2, 2), clNone);
    first->MouseUp(g.colMid(1), g.rowMid(2), mbLeft, 0, p);
    EXPECT_EQ(g.selection.Count(), 6);
    EXPECT_GE(g.selection.IndexOf(g.table->Cells(1, 2)), 0);
    EXPECT_LT(g.selection.IndexOf(g.table->Cells(2, 0)), 0);
    // The release clears the start cell, so no drag is left pending in the table's state.
    EXPECT_FALSE(g.table->DesignState().SelectionStart.IsSet());
}

TEST(TableDesigner, CtrlDraggingAColumnExchangesIt)
{
    DesignGrid g(3, 2);
    g.table->Cells(0, 0)->SetText(QStringLiteral("zero"));
    g.table->Cells(2, 0)->SetText(QStringLiteral("two"));
    TvdxTableColumn *c0 = g.table->Columns(0);
    auto p = g.params();
    // Ten units above the table lies inside the column strip, which begins 20 units above the top
    // edge.
    const int y = int(g.top()) - 10;
    ASSERT_TRUE(c0->MouseDown(g.colMid(0), y, mbLeft, kTdLeft, p));
    c0->MouseMove(g.colMid(2), y, kTdLeft | kTdCtrl, p);
    c0->MouseUp(g.colMid(2), y, mbLeft, kTdCtrl, p);
    EXPECT_TRUE(p.Modified);
    // The dragged column and the one under the pointer trade places. This differs from the row
    // drag with Ctrl, where the rows in between shift by one.
    EXPECT_EQ(g.table->Cells(0, 0)->Text().trimmed(), QStringLiteral("two"));
    EXPECT_EQ(g.table->Cells(2, 0)->Text().trimmed(), QStringLiteral("zero"));
}

TEST(TableDesigner, GripAddsAndRemovesColumns)
{
    {
        DesignGrid g(5, 2);
        const double w = g.table->DefaultCellWidth();
        auto p = g.params();
        ASSERT_TRUE(g.table->MouseDown(int(g.right() + 10), int(g.bottom() + 10), mbLeft, kTdLeft, p));
        EXPECT_TRUE(g.table->DesignState().ResizeActive);
        // Stopping 1.6 default widths past the right edge asks for 2 more columns. The pointer
        // stays 10 units below the table, at the height of the press, so the number of rows is
        // left alone.
        g.table->MouseMove(int(g.right() + 1.6 * w), int(g.bottom() + 10), kTdLeft, p);
        // NewColumnDim is a signed difference from the present column count. Here 5 + 2 gives the
        // 7 columns found after the release; in the second half 5 - 3 gives 2.
        EXPECT_EQ(g.table->DesignState().NewColumnDim, 2);
        EXPECT_EQ(g.table->CellOverlayColor(4, 1), vdxTableSelectedColor) << "inside the new size";
        g.table->MouseUp(int(g.right() + 1.6 * w), int(g.bottom() + 10), mbLeft, 0, p);
        EXPECT_EQ(g.table->ColumnCount(), 7);
        EXPECT_EQ(g.table->RowCount(), 2);
        EXPECT_TRUE(p.Modified);
        EXPECT_FALSE(g.table->DesignState().ResizeActive);
    }
    {
        DesignGrid g(5, 2);
        TvdxTableColumn *keep0 = g.table->Columns(0), *keep1 = g.table->Columns(1);
        auto p = g.params();
        ASSERT_TRUE(g.table->MouseDown(int(g.right() + 10), int(g.bottom() + 10), mbLeft, kTdLeft, p));
        // The pointer stops in the middle of column 1, and that column is kept: columns 2, 3 and 4
        // are the three to go.
        g.table->MouseMove(g.colMid(1), int(g.bottom() + 10), kTdLeft, p);
        EXPECT_EQ(g.table->DesignState().NewColumnDim, -3);
        g.table->MouseUp(g.colMid(1), int(g.bottom() + 10), mbLeft, 0, p);
        ASSERT_EQ(g.table->ColumnCount(), 2);
        // Comparing pointers shows that columns are taken off the right end and that the remaining
        // ones are the same objects, not new ones.
        EXPECT_EQ(g.table->Columns(0), keep0);
        EXPECT_EQ(g.table->Columns(1), keep1);
    }
}

TEST(TableDesigner, GridLineDragFollowsTheGrid)
{
    DesignGrid g(3, 2);
    const double w0 = double(g.table->Columns(0)->Width());
    // The line may lie on a fraction while mouse positions are whole numbers, so the nearest one
    // is used for the press and as the base of the moves.
    const int edge = int(std::lround(g.left() + w0));
    const int y = g.rowMid(0);
    auto p = g.params();
    p.GridAlign = true;
    p.GridX = p.GridY = 8;
    ASSERT_TRUE(g.table->MouseDown(edge, y, mbLeft, kTdLeft, p));
    // The index is that of the column to the left of the line, whose width the drag changes. After
    // the release it is -1, which stands for no line.
    EXPECT_EQ(g.table->DesignState().SelectedGridCol, 0);
    g.table->MouseMove(edge + 3, y, kTdLeft, p);
    EXPECT_DOUBLE_EQ(double(g.table->Columns(0)->Width()), w0) << "3 units on a grid of 8";
    // Movement is counted from the press, not from the last event. Offsets of 3 and 6 stay below
    // the grid step of 8 and change nothing; the offset of 8 then applies in full.
    g.table->MouseMove(edge + 6, y, kTdLeft, p);
    EXPECT_DOUBLE_EQ(double(g.table->Columns(0)->Width()), w0);
    g.table->MouseMove(edge + 8, y, kTdLeft, p);
    EXPECT_NEAR(double(g.table->Columns(0)->Width()), w0 + 8, 1e-9) << "the exact movement, not snapped";
    // Alt turns the grid off: 3 units apply at once.
    g.table->MouseMove(edge + 11, y, kTdLeft | kTdAlt, p);
    // The width already followed the pointer to offset 8, so the 3 further units bring it to w0 +
    // 11.
    EXPECT_NEAR(double(g.table->Columns(0)->Width()), w0 + 11, 1e-9);
    g.table->MouseUp(edge + 11, y, mbLeft, 0, p);
    EXPECT_TRUE(p.Modified);
    EXPECT_EQ(g.table->DesignState().SelectedGridCol, -1);
}

TEST(TableDesigner, FieldsDroppedFromTheDataTreeFillTheRow)
{
    DesignGrid g(2, 2);
    // This data set is a local declared after the grid, so it is destroyed before the report is.
    // That is why the report's list is emptied at the end of the test.
    TvdxUserDataSet ds;
    ds.SetUserName(QStringLiteral("Orders"));
    g.sheet.report.DataSets()->Add(&ds);
    g.table->Cells(0, 1)->SetText(QStringLiteral("keep"));
    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("DataTree"));
    tree.setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char *field : {"Id", "Name", "Total"}) {
        auto *node = new QTreeWidgetItem(&tree, QStringList{QString::fromLatin1(field)});
        // The node carries its data set as a QObject pointer under UserRole and the field name as
        // its text. The dropped expression needs both: "Orders" and "Id" become [Orders."Id"]. The
        // stored type matters, since a reader has to ask the variant for the same one.
        node->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(&ds));
        node->setSelected(true);
    }
    TvdxDragDropRowColumnEditor editor(&TvdxTableRow::staticMetaObject, nullptr);
    editor.SetComponent(g.table->Rows(0));
    auto p = g.params();
    bool accept = false;
    // The return value is false even though the drop is welcome; the answer to the drag is given
    // through accept.
    EXPECT_FALSE(editor.DoCustomDragOver(&tree, 0, 0, 0, accept, p));
    EXPECT_TRUE(accept);
    // Dragging over the row also marks it in the design state. The cast gives both sides of the
    // comparison the same base pointer type.
    EXPECT_EQ(g.table->DesignState().SelectedRowCol.data(), static_cast<TvdxTableRowColumnBase *>(g.table->Rows(0)));
    ASSERT_TRUE(editor.DoCustomDragDrop(&tree, 0, 0, p));
    EXPECT_TRUE(p.Modified);
    // Three fields meet two columns, and the cells take them from left to right in tree order. The
    // untouched "keep" in the next row shows that the third field does not run on into it.
    EXPECT_EQ(g.table->Cells(0, 0)->Text().trimmed(), QStringLiteral("[Orders.\"Id\"]"));
    EXPECT_EQ(g.table->Cells(1, 0)->Text().trimmed(), QStringLiteral("[Orders.\"Name\"]"));
    EXPECT_EQ(g.table->Cells(0, 1)->Text().trimmed(), QStringLiteral("keep"));

    QTreeWidget other;
    other.setObjectName(QStringLiteral("Elsewhere"));
    // Set to true beforehand, so the false found below must have been written by the editor and is
    // not just the starting value.
    accept = true;
    editor.DoCustomDragOver(&other, 0, 0, 0, accept, p);
    EXPECT_FALSE(accept);
    g.sheet.report.DataSets()->Clear();
}

TEST(TableDesigner, JoinAndSplitAreOfferedOnlyWhereTheyApply)
{
    DesignGrid g(3, 2);
    TvdxCustomDesigner designer(nullptr, &g.sheet.report);
    TvdxSelectedObjectsList &sel = *designer.SelectedObjects();
    // Builds a new menu and editor on each call, so entries do not pile up and the selection is
    // read as it stands at that moment. The texts are copied out because the menu is gone when the
    // call returns.
    auto menuFor = [&](TvdxComponent *c) {
        QMenu menu;
        TvdxTableCellEditor editor(c, &designer, &menu);
        editor.GetMenuItems();
        return menuTexts(menu);
    };
    const QString join = QStringLiteral("Join cell"), split = QStringLiteral("Split cell");
    sel.Add(g.table->Cells(0, 0));
    EXPECT_FALSE(menuFor(g.table->Cells(0, 0)).contains(join));
    EXPECT_FALSE(menuFor(g.table->Cells(0, 0)).contains(split));
    // Two neighbouring cells can be joined. Split stays away because the cell still spans a single
    // column.
    sel.Add(g.table->Cells(1, 0));
    EXPECT_TRUE(menuFor(g.table->Cells(0, 0)).contains(join));
    EXPECT_FALSE(menuFor(g.table->Cells(0, 0)).contains(split));
    sel.Add(g.table->Rows(1));
    EXPECT_FALSE(menuFor(g.table->Cells(0, 0)).contains(join)) << "not all cells";
    sel.Remove(g.table->Rows(1));

    QMenu menu;
    TvdxTableCellEditor editor(g.table->Cells(0, 0), &designer, &menu);
    // This editor was never asked for its menu entries, so Execute works from the command number
    // alone: 0 joins and 1, further down, splits.
    ASSERT_TRUE(editor.Execute(0, false));
    EXPECT_EQ(g.table->Cells(0, 0)->ColSpan(), 2);
    // Joining empties the selection, so the joined cell has to be selected again before the menus
    // are asked for.
    EXPECT_EQ(sel.Count(), 0);
    sel.Add(g.table->Cells(0, 0));
    EXPECT_TRUE(menuFor(g.table->Cells(0, 0)).contains(split));
    EXPECT_FALSE(menuFor(g.table->Cells(0, 0)).contains(join));
    ASSERT_TRUE(editor.Execute(1, false));
    EXPECT_EQ(g.table->Cells(0, 0)->ColSpan(), 1);
}

TEST(TableDesigner, RowAndColumnMenus)
{
    DesignGrid g(2, 2);
    TvdxCustomDesigner designer(nullptr, &g.sheet.report);
    TvdxCustomTableRow *row = g.table->Rows(0);
    designer.SelectedObjects()->Add(row);
    QMenu menu;
    TvdxTableRowColumnEditor editor(row, &designer, &menu);
    editor.GetMenuItems();
    EXPECT_EQ(menuTexts(menu), (QStringList{"Auto Size", "Add row before", "Add row after"}));
    // Command 2 puts a row after the selected one, which therefore keeps index 0 while the new row
    // takes index 1.
    ASSERT_TRUE(editor.Execute(2, false));
    ASSERT_EQ(g.table->RowCount(), 3);
    EXPECT_EQ(g.table->Rows(0), row);
    EXPECT_FALSE(g.table->Rows(1)->Name().isEmpty());
    // The second argument is the new checked state of the entry: true switches AutoSize on.
    ASSERT_TRUE(editor.Execute(0, true));
    EXPECT_TRUE(row->AutoSize());

    // Both halves share one designer. The row must leave the selection first, or the column
    // commands would run with a row still selected.
    designer.SelectedObjects()->Clear();
    TvdxTableColumn *col = g.table->Columns(1);
    designer.SelectedObjects()->Add(col);
    QMenu colMenu;
    TvdxTableRowColumnEditor colEditor(col, &designer, &colMenu);
    colEditor.GetMenuItems();
    EXPECT_EQ(menuTexts(colMenu), (QStringList{"Auto Size", "Add column before", "Add column after"}));
    // The restriction is set after the menu was filled, so it is Execute itself that must respect
    // it: it returns false and the table keeps its 2 columns.
    col->SetRestrictions(TvdxComponent::TvdxRestrictions(TvdxComponent::rfDontModify));
    EXPECT_FALSE(colEditor.Execute(3, false)) << "rfDontModify is skipped";
    EXPECT_EQ(g.table->ColumnCount(), 2);
}

TEST(TableDesigner, OverlayColoursAreBgr)
{
    EXPECT_EQ(vdxTableHoverColor, TColor(0x800080));
    // The low byte is red. 0xF0CAA6 is blue F0, green CA and red A6, which the drawing test below
    // writes as QColor(0xA6, 0xCA, 0xF0). In the same way 0xFFFF00 is aqua and not yellow.
    EXPECT_EQ(vdxTableSelectedColor, TColor(0xF0CAA6));
    EXPECT_EQ(vdxTableSplitterColor, TColor(0xFFFF00));
    DesignGrid g(2, 2);
    EXPECT_EQ(g.table->CellOverlayColor(0, 0), clNone);
    g.selection.Add(g.table->Columns(1));
    EXPECT_EQ(g.table->CellOverlayColor(1, 0), vdxTableSelectedColor);
    EXPECT_EQ(g.table->CellOverlayColor(0, 0), clNone);
    // Hovering another row while a row is dragged: purple.
    g.selection.Clear();
    // The state is written directly instead of through mouse events: row 0 is the dragged row and
    // the pointer lies over row 1. The hover colour goes to the row under the pointer, not to the
    // dragged one.
    g.table->DesignState().SelectedRowCol = g.table->Rows(0);
    g.table->DesignState().SelectorPoint = TPoint(g.colMid(0), g.rowMid(1));
    EXPECT_EQ(g.table->CellOverlayColor(0, 1), vdxTableHoverColor);
    EXPECT_EQ(g.table->CellOverlayColor(0, 0), clNone);
}

// Drawn on the design surface: the selected column's checkerboard, the
// aqua grid line under the pointer, and the grip's new cells.
TEST(TableDesigner, DecorationsAreDrawnWhileDesigning)
{
    DesignGrid g(2, 2);
    g.table->SetIsDesigning(true);
    g.selection.Add(g.table->Columns(1));
    TvdxTableDesignState &d = g.table->DesignState();
    // Makes the line under row 0 the highlighted one. The aqua count further down looks for it in
    // a band three pixels high around that row's lower edge.
    d.VertSplitter = 0;
    // The image has to reach past the table's right edge, because the new column is looked for
    // there. A pixel outside the image would give an invalid colour and count as no match.
    QImage img(400, 120, QImage::Format_RGB32);
    // Starts from white each time, so colours of an earlier pass cannot be counted again. The
    // canvas ends with the lambda, before any pixel is read.
    auto draw = [&] {
        img.fill(Qt::white);
        QPainterCanvas canvas(img);
        g.table->Draw(canvas, 1, 1, 0, 0);
    };
    draw();
    // Counts exact matches. QRect's bottom() and right() are the last pixels inside it, hence the
    // <= in both loops. The tests compare with a threshold of 20, since a checkerboard covers only
    // part of the area.
    auto countColor = [&](const QRect &r, QColor c) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    };
    const QColor sky(0xA6, 0xCA, 0xF0), aqua(0, 0xFF, 0xFF);
    const int c1 = int(g.table->Columns(1)->AbsLeft()), w1 = int(g.table->Columns(1)->Width());
    const int r0 = int(g.table->Rows(0)->AbsTop()), h0 = int(g.table->Rows(0)->Height());
    // The rectangle is drawn in by 2 pixels on each side, which keeps the grid lines out of the
    // count.
    EXPECT_GT(countColor(QRect(c1 + 2, r0 + 2, w1 - 4, h0 - 4), sky), 20);
    EXPECT_EQ(countColor(QRect(int(g.left()) + 2, r0 + 2, w1 - 4, h0 - 4), sky), 0);
    EXPECT_GT(countColor(QRect(int(g.left()), r0 + h0 - 1, int(g.right() - g.left()), 3), aqua), 20);
    // The strip beside the table is still empty here. The same rectangle is counted again once the
    // grip is being dragged, so the colour found then must come from the new column.
    EXPECT_EQ(countColor(QRect(int(g.right()) + 2, r0 + 2, 20, h0 - 4), sky), 0);
    // Dragging the grip one column wider: the whole new size shows.
    d.ResizeActive = true;
    d.NewColumnDim = 1;
    draw();
    EXPECT_GT(countColor(QRect(int(g.right()) + 2, r0 + 2, 20, h0 - 4), sky), 20) << "the new column";
    // Column 0 had no such pixels before and is not selected; it is coloured now because it is
    // part of the new size.
    EXPECT_GT(countColor(QRect(int(g.left()) + 2, r0 + 2, w1 - 4, h0 - 4), sky), 20);

    // The selection and the active resize are left in place, so the empty result depends on the
    // designing flag alone.
    g.table->SetIsDesigning(false);
    draw();
    EXPECT_EQ(countColor(img.rect(), sky), 0) << "not outside the designer";
}

// What the designer finds under the pointer: cells over rows over columns,
// the strips give their row or column, the grip the table.
TEST(TableDesigner, HitTestingPrefersCellsThenRowsThenColumns)
{
    DesignGrid g(3, 3);
    g.table->SetIsDesigning(true);
    TvdxTableObject *t = g.table;
    // Column 1 and row 2 cover this point as well, yet the cell is the one returned.
    EXPECT_EQ(t->GetContainedComponent(g.colMid(1), g.rowMid(2)), t->Cells(1, 2));
    EXPECT_EQ(t->GetContainedComponent(g.colMid(2), g.top() - 10), t->Columns(2));
    EXPECT_EQ(t->GetContainedComponent(g.left() - 10, g.rowMid(1)), t->Rows(1));
    EXPECT_EQ(t->GetContainedComponent(g.right() + 10, g.bottom() + 10), t);
    // Thirty units past the corner is beyond the grip, which ends at 24, so nothing is found.
    EXPECT_EQ(t->GetContainedComponent(g.right() + 30, g.bottom() + 30), nullptr);
    // The third argument names a component to leave out. The grip would give the table, and with
    // the table left out there is no other candidate.
    EXPECT_EQ(t->GetContainedComponent(g.right() + 10, g.bottom() + 10, t), nullptr) << "not into itself";
}

// The cell's Edit reaches the designer's text editor through the hook the
// designer installs; a confirmed text replaces the cell's data field.
TEST(TableDesigner, CellEditGoesThroughTheInstalledTextEditor)
{
    DesignGrid g(2, 1);
    TvdxTableCell *cell = g.table->Cells(1, 0);
    cell->SetText(QStringLiteral("old"));
    // The cell gets both a text and a data field, so the test can tell a cancelled edit, which
    // keeps both, from a confirmed one, which replaces the text and empties the field.
    cell->SetDataField(QStringLiteral("Name"));
    TvdxCustomDesigner designer(nullptr, &g.sheet.report);
    TvdxTableCellEditor editor(cell, &designer, nullptr);
    EXPECT_TRUE(editor.HasEditor());
    const TvdxTableCellTextEditor saved = vdxTableCellTextEditorHook();
    // The hook is shared by the whole process. The destructor puts the earlier one back however
    // the test ends; otherwise the lambda below would stay installed with references to locals
    // that no longer exist.
    struct Restore {
        TvdxTableCellTextEditor hook;
        ~Restore() { vdxTableCellTextEditorHook() = hook; }
    } restore{saved};

    vdxTableCellTextEditorHook() = nullptr;
    EXPECT_FALSE(editor.Edit()) << "no editor installed";
    EXPECT_EQ(cell->DataField(), QStringLiteral("Name"));

    QString seen;
    TvdxCustomDesigner *seenDesigner = nullptr;
    bool confirm = false;
    // The text goes both ways: it arrives with the cell's present text and is overwritten with the
    // new one. The hook overwrites it even when it reports a cancel, which shows that Edit drops
    // the text on false. As confirm is captured by reference, the same hook serves both runs.
    vdxTableCellTextEditorHook() = [&](TvdxTableCell *c, TvdxCustomDesigner *d, QString &text) {
        seen = text;
        seenDesigner = d;
        EXPECT_EQ(c, cell);
        text = QStringLiteral("[Orders.\"Id\"]");
        return confirm;
    };
    EXPECT_FALSE(editor.Edit()) << "cancelled";
    EXPECT_EQ(seen.trimmed(), QStringLiteral("old"));
    EXPECT_EQ(seenDesigner, &designer);
    EXPECT_EQ(cell->Text().trimmed(), QStringLiteral("old"));
    EXPECT_EQ(cell->DataField(), QStringLiteral("Name"));
    confirm = true;
    EXPECT_TRUE(editor.Edit());
    EXPECT_EQ(cell->Text().trimmed(), QStringLiteral("[Orders.\"Id\"]"));
    EXPECT_TRUE(cell->DataField().isEmpty());
    EXPECT_EQ(g.table->Cells(0, 0)->Text().trimmed(), QString()) << "only the edited cell";
}

// Over a grid line the table asks the surface for the split cursors, the
// diagonal one where two lines meet, and for nothing elsewhere; it never
// sets a cursor on the surface itself.
TEST(TableDesigner, GridLinesAskForTheSplitCursors)
{
    DesignGrid g(3, 2);
    QWidget surface;
    const int colEdge = int(std::lround(g.left() + double(g.table->Columns(0)->Width())));
    const int rowEdge = int(std::lround(g.top() + double(g.table->Rows(0)->Height())));
    struct Case {
        const char *name;
        int x, y;
        Qt::CursorShape shape;
    };
    // The column line is tried at the middle of row 1 and the row line at the middle of column 2,
    // so just one line is near the pointer. The crossing of both has its own case.
    const Case cases[] = {
        {"column line", colEdge, g.rowMid(1), Qt::SplitHCursor},
        {"inside a cell", g.colMid(1), g.rowMid(1), Qt::ArrowCursor},
        {"row line", g.colMid(2), rowEdge, Qt::SplitVCursor},
        {"both lines", colEdge, rowEdge, Qt::SizeFDiagCursor},
        {"beside the table", int(g.right()) + 40, g.rowMid(0), Qt::ArrowCursor},
    };
    for (const Case &c : cases) {
        // The wanted cursor comes back in the record, so each case needs a new one or it could
        // inherit the answer of the case before.
        auto p = g.params();
        p.Sender = &surface;
        g.table->MouseMove(c.x, c.y, 0, p);
        EXPECT_EQ(p.Cursor, c.shape) << c.name;
    }
    // Outside the designer the lines ask for nothing.
    auto preview = g.params();
    // The same point gave the column cursor in the first case; here the event comes from the
    // preview.
    preview.EventSender = esPreview;
    g.table->MouseMove(colEdge, g.rowMid(1), 0, preview);
    EXPECT_EQ(preview.Cursor, Qt::ArrowCursor);
    auto p = g.params();
    p.Sender = &surface;
    g.table->MouseLeave(0, 0, nullptr, p);
    // Qt sets this attribute when setCursor is called on a widget, so finding it clear after the
    // moves and the leave shows that the table did not touch the surface's cursor.
    EXPECT_FALSE(surface.testAttribute(Qt::WA_SetCursor));
}

// The selector icons follow the pointer along the strips, the move handle
// sits on the corner and the grip past the last cell, or past the new size
// while it is dragged.
TEST(TableDesigner, SelectorMoveHandleAndGripImages)
{
    DesignGrid g(2, 2);
    g.table->SetIsDesigning(true);
    // Distinct flat tiles make each image findable by its colour.
    TvdxImageResources *res = GetImageResources();
    TvdImageList *main = res->MainButtonImages();
    TvdImageList *objects = res->ObjectImages();
    // The highest tiles used below are 112 and 67. Both lists must reach that far before any image
    // is saved or replaced.
    ASSERT_GT(main->Count(), 112);
    ASSERT_GT(objects->Count(), 67);
    // The checks below refer to these by position: 0 is the move handle, 1 the row selector, 2 the
    // column selector, 3 the grip while it is dragged and 4 the grip at rest.
    const QList<QPair<QPair<TvdImageList *, int>, QColor>> tiles = {
        {{main, 110}, QColor(250, 0, 0)},    {{main, 111}, QColor(0, 250, 0)},
        {{main, 112}, QColor(0, 0, 250)},    {{objects, 65}, QColor(250, 250, 0)},
        {{objects, 67}, QColor(0, 250, 250)},
    };
    QList<QImage> savedImages;
    for (const auto &t : tiles) {
        savedImages << t.first.first->Image(t.first.second);
        QImage tile(t.first.first->Width(), t.first.first->Height(), QImage::Format_ARGB32);
        tile.fill(t.second);
        t.first.first->Replace(t.first.second, tile);
    }
    // The image lists are shared with other users of the resources, so the saved images go back
    // even when an assertion ends the test early. The guard holds references and has to be
    // declared after both lists, so that it is destroyed before them.
    struct Restore {
        const QList<QPair<QPair<TvdImageList *, int>, QColor>> &tiles;
        QList<QImage> &images;
        ~Restore()
        {
            for (int i = 0; i < tiles.size(); ++i)
                tiles[i].first.first->Replace(tiles[i].first.second, images[i]);
        }
    } restore{tiles, savedImages};

    QImage img(400, 200, QImage::Format_RGB32);
    auto draw = [&] {
        img.fill(Qt::white);
        QPainterCanvas canvas(img);
        // The offset of 40 and 30 leaves room for the strips, which begin 20 units left of and
        // above the table. The same offset is added to the edges computed below.
        g.table->Draw(canvas, 1, 1, 40, 30);
    };
    auto at = [&](int x, int y) { return img.pixelColor(x, y); };
    const int l = int(g.left()) + 40, t = int(g.top()) + 30, r = int(g.right()) + 40, b = int(g.bottom()) + 30;
    const int w = main->Width();
    TvdxTableDesignState &d = g.table->DesignState();
    draw();
    EXPECT_EQ(at(l + w / 2, t - 6 + w / 2), tiles[0].second) << "move handle at the corner, 6 px up";
    EXPECT_EQ(at(r + 2 + objects->Width() / 2, b + 2 + objects->Height() / 2), tiles[4].second) << "grip";
    EXPECT_NE(at(l - 20 + w / 2, t + 5), tiles[1].second) << "no row selector off the strip";
    // The selector point is given in image positions, with the drawing offset already in it. Each
    // icon takes one coordinate from it: the row selector uses y and stays 20 left of the table,
    // the column selector uses x and stays 20 above it.
    d.RowSelection = true;
    d.ColumnSelection = true;
    d.SelectorPoint = TPoint(l + 30, t + 12);
    draw();
    EXPECT_EQ(at(l - 20 + w / 2, t + 12 + w / 2), tiles[1].second) << "row selector at the pointer's y";
    EXPECT_EQ(at(l + 30 + w / 2, t - 20 + w / 2), tiles[2].second) << "column selector at the pointer's x";
    // Dragging the grip one column wider: the grip follows the new corner.
    d.RowSelection = d.ColumnSelection = false;
    d.ResizeActive = true;
    d.NewColumnDim = 1;
    draw();
    // One more column moves the corner right by the default cell width, while the bottom edge
    // stays where it was. The grip is now drawn with another tile than at rest.
    const int newRight = r + int(g.table->DefaultCellWidth());
    EXPECT_EQ(at(newRight + 2 + objects->Width() / 2, b + 2 + objects->Height() / 2), tiles[3].second);
    d.ResizeActive = false;
    d.NewColumnDim = 0;
}

// A drag over a cell makes the table active until the pointer leaves it.
// The designer's selection list holds a part without its setter running:
// whichever part it holds, the table is active, and not once it is let go.
TEST(TableDesigner, APartInTheSelectionListActivatesTheTable)
{
    DesignGrid g(3, 2);
    // The fixture switches the table on, so it must be switched off here for the selection to be
    // the only thing that can activate it.
    g.table->SetTableActive(false);
    TvdxComponent *parts[] = {g.table->Cells(2, 1), g.table->Rows(1), g.table->Columns(0), g.table};
    for (TvdxComponent *part : parts) {
        // From the second part on, this also proves that clearing the list in the pass before let
        // the table go inactive again.
        EXPECT_FALSE(g.table->IsTableActive()) << part->metaObject()->className();
        g.selection.Add(part);
        EXPECT_TRUE(g.table->IsTableActive()) << part->metaObject()->className();
        EXPECT_TRUE(g.table->IsContain(g.right() + 10, g.bottom() + 10)) << "the grip answers";
        g.selection.Clear();
    }
    EXPECT_FALSE(g.table->IsTableActive());
}

TEST(TableDesigner, DragOverACellActivatesTheTable)
{
    DesignGrid g(2, 2);
    g.table->SetTableActive(false);
    EXPECT_FALSE(g.table->IsTableActive());
    auto p = g.params();
    bool accept = false;
    // The call returns false and has no source object, but activates the table all the same. The
    // drag goes to a cell, whereas the leave that ends the active state is sent to the table.
    EXPECT_FALSE(g.table->Cells(1, 1)->DragOver(nullptr, g.colMid(1), g.rowMid(1), 0, accept, p));
    EXPECT_TRUE(g.table->IsTableActive());
    g.table->MouseLeave(0, 0, nullptr, p);
    EXPECT_FALSE(g.table->IsTableActive());
}

} // namespace
