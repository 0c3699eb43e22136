// Spans and bounds: which cells a spanning cell covers, where columns, rows
// and cells sit, and the table's size spread over its columns and rows.
#include "objects/table/vdxTableObject.h"

#include <algorithm>
#include <cmath>

// Works in two passes. The first clamps spans and shows every cell again, clearing marks from an
// earlier layout; the second hides what each block covers. Merging them would let the reset undo
// fresh marks.
void TvdxTableObject::UpdateSpans()
{
    const int cols = ColumnCount(), rows = RowCount();
    for (int y = 0; y < rows; ++y) {
        TvdxCustomTableRow *row = Rows(y);
        if (!row)
            continue;
        for (int x = 0; x < cols; ++x)
            if (TvdxTableCell *cell = row->Cells(x)) {
                cell->ClampSpans(x, y, cols, rows);
                cell->SetHidden(false);
            }
    }
    // The request is taken and cleared at once, so the list serves this update only.
    QList<TvdxSpanRect> *out = m_spanList;
    m_spanList = nullptr;
    if (out) {
        out->clear();
        out->reserve(std::min(cols * rows, 4096));
    }
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y) {
            TvdxTableCell *cell = Cells(x, y);
            // A cell already covered starts no block of its own, so the block met first, going
            // column by column, wins.
            if (!cell || cell->Hidden())
                continue;
            // The ends are exclusive: a cell at x = 1 with ColSpan 2 gives right = 3 and covers
            // columns 1 and 2.
            const int right = std::min(cols, x + cell->ColSpan()), bottom = std::min(rows, y + cell->RowSpan());
            if (right - x <= 1 && bottom - y <= 1)
                continue;
            if (out)
                out->append({x, y, right, bottom});
            for (int bx = x; bx < right; ++bx)
                for (int by = y; by < bottom; ++by)
                    if (TvdxTableCell *covered = Cells(bx, by); covered && covered != cell)
                        covered->SetHidden(true);
        }
}

QList<TvdxSpanRect> TvdxTableObject::CollectSpans()
{
    QList<TvdxSpanRect> spans;
    // The pointer refers to a local list, so UpdateSpans, overrides included, must take it before
    // this method returns.
    SetSpanFillList(&spans);
    UpdateSpans();
    return spans;
}

void TvdxTableObject::SetCellBounds(TvdxTableCell *cell, int x, int y)
{
    long double w = 0, h = 0;
    // Hidden cells, and unprintable ones while printing, keep the zero size.
    if (!cell->Hidden() && !(IsPrinting() && !cell->Printable())) {
        const int right = std::min(ColumnCount(), x + cell->ColSpan());
        const int bottom = std::min(RowCount(), y + cell->RowSpan());
        for (int i = x; i < right; ++i)
            if (TvdxTableColumn *col = Columns(i))
                w += col->Width();
        for (int j = y; j < bottom; ++j)
            if (TvdxCustomTableRow *row = Rows(j))
                h += row->Height();
    }
    cell->UnlockAnchorsUpdate();
    cell->SetWidth(w);
    cell->UnlockAnchorsUpdate();
    cell->SetHeight(h);
}

// Raises the flag that stops SetWidth and SetHeight from spreading the change over columns and
// rows in the designer. The former value is put back, so nested use works.
void TvdxTableObject::setBoundsQuiet(double width, double height)
{
    const bool updating = m_boundsUpdating;
    m_boundsUpdating = true;
    LockAnchorsUpdate();
    SetWidth(width);
    SetHeight(height);
    UnlockAnchorsUpdate();
    m_boundsUpdating = updating;
}

void TvdxTableObject::UpdateBounds()
{
    // Must come first, because cell sizes depend on the clamped spans and hidden marks.
    UpdateSpans();
    const int cols = ColumnCount(), rows = RowCount();
    long double x = 0;
    for (int i = 0; i < cols; ++i) {
        TvdxTableColumn *col = Columns(i);
        if (!col)
            continue;
        col->SetLeft(x);
        long double y = 0;
        for (int j = 0; j < rows; ++j) {
            TvdxCustomTableRow *row = Rows(j);
            if (!row)
                continue;
            row->SetTop(y);
            if (TvdxTableCell *cell = row->Cells(i)) {
                cell->SetLeft(x);
                // Cells are placed relative to their row, hence top 0 while the row itself carries
                // y.
                cell->SetTop(0);
                SetCellBounds(cell, i, j);
            }
            y += row->Height();
        }
        x += col->Width();
    }
    long double height = 0;
    for (int j = 0; j < rows; ++j)
        if (TvdxCustomTableRow *row = Rows(j))
            height += row->Height();
    // By now x is the sum of the column widths: 50 and 70 place the columns at 0 and 50 and make
    // the table 120 wide.
    setBoundsQuiet(double(x), double(height));
    for (int i = 0; i < cols; ++i)
        if (TvdxTableColumn *col = Columns(i))
            col->SetHeight(height);
    for (int j = 0; j < rows; ++j)
        if (TvdxCustomTableRow *row = Rows(j))
            row->SetWidth(x);
}

// ---------------------------------------------------------------------------
void TvdxTableObject::spreadWidth(double delta)
{
    if (ColumnCount() <= 0)
        return;
    // Every column gets an equal share but stops at 0, so the total can miss the target. Widths
    // 10, 50, 60 with delta -60 become 0, 30, 40, which is 70 instead of 60.
    const double each = delta / ColumnCount();
    for (int i = 0; i < ColumnCount(); ++i)
        if (TvdxTableColumn *col = Columns(i))
            col->SetWidth(std::max<long double>(0, col->Width() + each));
}

void TvdxTableObject::spreadHeight(double delta)
{
    if (RowCount() <= 0)
        return;
    const double each = delta / RowCount();
    for (int j = 0; j < RowCount(); ++j)
        if (TvdxCustomTableRow *row = Rows(j))
            row->SetHeight(std::max<long double>(0, row->Height() + each));
}

void TvdxTableObject::SetTableWidth(double value)
{
    // NaN or infinity would otherwise spread into every column width.
    if (!std::isfinite(value))
        return;
    spreadWidth(value - double(Width()));
    UpdateBounds();
}

void TvdxTableObject::SetTableHeight(double value)
{
    if (!std::isfinite(value))
        return;
    spreadHeight(value - double(Height()));
    UpdateBounds();
}

void TvdxTableObject::SetWidth(long double value)
{
    // Only a resize in the designer reaches the columns; loading and the table's own layout just
    // store the value. Differences up to 0.01 are ignored there.
    if (IsDesigning() && !m_boundsUpdating && !IsLoading()) {
        const long double delta = value - Width();
        if (std::fabs(double(delta)) <= 0.01)
            return;
        spreadWidth(double(delta));
    }
    TvdxStretcheable::SetWidth(value);
}

void TvdxTableObject::SetHeight(long double value)
{
    if (IsDesigning() && !m_boundsUpdating && !IsLoading()) {
        const long double delta = value - Height();
        if (std::fabs(double(delta)) <= 0.01)
            return;
        // Changes the rows only; their positions are not recomputed until UpdateBounds runs.
        spreadHeight(double(delta));
    }
    TvdxStretcheable::SetHeight(value);
}
