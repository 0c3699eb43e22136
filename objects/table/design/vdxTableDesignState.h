// What a table remembers while it is edited on the design surface: the
// cell drag selection, grid-line and grip drags, the row or column drag,
// and the hover state its decorations are drawn from.
#pragma once
#include "platform/GraphicsTypes.h"

#include <QPointer>

class TvdxTableRowColumnBase;

// A block of cell indices; all -1 when none.
struct TvdxCellBlock {
    int Left = -1, Top = -1, Right = -1, Bottom = -1;
    bool IsSet() const { return Left >= 0; }
    void Reset() { *this = TvdxCellBlock(); }
    bool Contains(int x, int y) const { return IsSet() && x >= Left && x <= Right && y >= Top && y <= Bottom; }
    bool operator==(const TvdxCellBlock &) const = default;
};

// Overlay colours (BGR, as TColor).
constexpr TColor vdxTableHoverColor = 0x800080;    // purple: the row or column a drag would land on
constexpr TColor vdxTableSelectedColor = 0xF0CAA6; // sky blue: selected or inside the new size
constexpr TColor vdxTableSplitterColor = 0xFFFF00; // aqua: the grid line under the pointer

struct TvdxTableDesignState {
    TvdxCellBlock SelectionStart, SelectionEnd, CellsSelection;
    int SelectedGridCol = -1, SelectedGridRow = -1;
    int HorzSplitter = -1, VertSplitter = -1;
    TPoint LastMousePos;
    bool Modified = false;
    bool ResizeActive = false;
    int NewColumnDim = 0, NewRowDim = 0;
    bool ColumnSelection = false, RowSelection = false;
    TPoint SelectorPoint;
    bool DragDropActive = false;
    // Gone with its row or column.
    QPointer<TvdxTableRowColumnBase> SelectedRowCol;
    int SelectedRowColCount = 0;
};
