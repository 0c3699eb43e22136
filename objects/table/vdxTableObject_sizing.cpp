// Automatic sizing: columns and rows marked AutoSize fit their cells'
// content whenever the table's height is computed.
#include "objects/table/vdxTableObject.h"

#include "objects/table/vdxTableBuilder.h"

#include <algorithm>

namespace vdxTableObject_sizing_cpp {

// While designing an automatic column or row starts from this instead of
// its minimum.
constexpr double kDesignMinimum = 16;

// Tells whether the text stands on its side. The width such a cell needs is measured against its
// height, so the single-column pass skips it and AutoSizeRows measures it once the row has a
// height.
bool sideways(TvdxTableCell *cell)
{
    const int r = cell->ReducedAngle();
    return r == 90 || r == 270;
}

} // namespace vdxTableObject_sizing_cpp

using namespace vdxTableObject_sizing_cpp;

// A built table takes its height from the builder's part. Otherwise spans come first, since both
// passes skip hidden cells; columns come before rows, because a cell's height is measured at the
// width its columns give; UpdateBounds then lays everything out with the new sizes.
double TvdxTableObject::CalcHeight()
{
    if (m_tableBuilder && m_tableBuilder->ResultTable() != this)
        return m_tableBuilder->PartHeight();
    m_lockCorrectSpans = false;
    UpdateSpans();
    AutoSizeColumns();
    AutoSizeRows();
    UpdateBounds();
    return double(Height());
}

void TvdxTableObject::AutoSizeColumns()
{
    const int cols = ColumnCount(), rows = RowCount();
    for (int x = 0; x < cols; ++x) {
        TvdxTableColumn *col = Columns(x);
        if (!col || !col->AutoSize())
            continue;
        double w = IsDesigning() ? kDesignMinimum : col->MinWidth();
        for (int y = 0; y < rows; ++y) {
            TvdxTableCell *cell = Cells(x, y);
            // Only cells that sit in this one column count here; wider ones wait for the second
            // loop, when all the automatic columns have a first width.
            if (!cell || cell->Hidden() || cell->ColSpan() != 1 || sideways(cell))
                continue;
            w = std::max(w, cell->CalcWidth());
        }
        // A MaxWidth of 0 sets no limit. With a limit of 100, a need of 130 gives 100.
        if (col->MaxWidth() > 0 && w > col->MaxWidth())
            w = col->MaxWidth();
        // -1 is left only when MinWidth is -1 and no cell measured more; the column then keeps its
        // width.
        if (w != -1)
            col->SetWidth(w);
    }
    // A spanning cell that needs more widens the rightmost automatic column
    // it covers.
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y) {
            TvdxTableCell *cell = Cells(x, y);
            if (!cell || cell->Hidden() || cell->ColSpan() <= 1)
                continue;
            const int right = std::min(cols, x + cell->ColSpan());
            double sum = 0;
            for (int i = x; i < right; ++i)
                sum += double(Columns(i)->Width());
            const double need = cell->CalcWidth();
            if (need <= sum)
                continue;
            // The whole shortfall goes to one column: widths 40 and 50 with a need of 120 add 30
            // to the rightmost automatic one. If none is automatic, nothing changes.
            for (int i = right - 1; i >= x; --i)
                if (TvdxTableColumn *col = Columns(i); col->AutoSize()) {
                    col->SetWidth(col->Width() + (need - sum));
                    break;
                }
        }
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y)
            if (TvdxTableCell *cell = Cells(x, y)) {
                // SetCellBounds would also overwrite the height, which is for the row pass to
                // settle, so the old one is put back.
                const long double h = cell->Height();
                SetCellBounds(cell, x, y);
                cell->SetHeight(h);
            }
    long double width = 0;
    for (int x = 0; x < cols; ++x)
        width += Columns(x)->Width();
    setBoundsQuiet(double(width), double(Height()));
}

void TvdxTableObject::AutoSizeRows()
{
    const int cols = ColumnCount(), rows = RowCount();
    auto setWidthFromSpans = [this](TvdxTableCell *cell, int x, int y) {
        const long double h = cell->Height();
        SetCellBounds(cell, x, y);
        cell->SetHeight(h);
    };
    for (int y = 0; y < rows; ++y) {
        TvdxCustomTableRow *row = Rows(y);
        if (!row || !row->AutoSize())
            continue;
        double h = IsDesigning() ? kDesignMinimum : row->MinHeight();
        for (int x = 0; x < cols; ++x) {
            TvdxTableCell *cell = Cells(x, y);
            if (!cell || cell->Hidden() || cell->RowSpan() != 1)
                continue;
            // CalcHeight has to measure against the width of the columns the cell covers, so that
            // is set first.
            setWidthFromSpans(cell, x, y);
            h = std::max(h, cell->CalcHeight());
        }
        if (row->MaxHeight() > 0 && h > row->MaxHeight())
            h = row->MaxHeight();
        if (h != -1)
            row->SetHeight(h);
    }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            TvdxTableCell *cell = Cells(x, y);
            if (!cell)
                continue;
            // A cell spanning rows that needs more makes the lowest
            // automatic row it covers higher.
            if (!cell->Hidden() && cell->RowSpan() > 1) {
                setWidthFromSpans(cell, x, y);
                const int bottom = std::min(rows, y + cell->RowSpan());
                double sum = 0;
                for (int j = y; j < bottom; ++j)
                    sum += double(Rows(j)->Height());
                const double need = cell->CalcHeight();
                if (need > sum)
                    for (int j = bottom - 1; j >= y; --j)
                        if (TvdxCustomTableRow *row = Rows(j); row->AutoSize()) {
                            // Rows of 20 and 20 with a need of 55 make the chosen row 15 higher.
                            row->SetHeight(row->Height() + (need - sum));
                            break;
                        }
            }
            // Turned text takes its row's height and widens its column,
            // automatic or not.
            if (sideways(cell)) {
                // The row height is set before CalcWidth is asked. With a width of 60, a need of
                // 140 and a MaxWidth of 100, the column becomes 100.
                cell->SetHeight(Rows(y)->Height());
                TvdxTableColumn *col = Columns(x);
                double need = cell->CalcWidth();
                if (need > double(col->Width())) {
                    if (col->MaxWidth() > 0)
                        need = std::min(need, col->MaxWidth());
                    col->SetWidth(need);
                }
            }
            SetCellBounds(cell, x, y);
        }
    long double height = 0;
    for (int y = 0; y < rows; ++y)
        height += Rows(y)->Height();
    // Width() may lag behind columns widened just above; the UpdateBounds call in CalcHeight sums
    // them again.
    setBoundsQuiet(double(Width()), double(height));
}
