/*
 * Turns the cell records of a built table into sizes, span blocks and cells that can be drawn.
 * CalcHeight drives the layout in a fixed order: the spans come first because measuring skips
 * covered positions, column widths come before row heights because text is measured at the width
 * of its columns, and the bounds add up the final sizes. The records have no geometry of their
 * own, so a record is measured by binding it for a moment to a shared cell. A separate path lends
 * pooled cells to the part being placed and takes them all back at once.
 */
#include "objects/table/vdxResultTableObject.h"

#include "objects/table/vdxCellData.h"
#include "objects/table/vdxResultTableRow.h"
#include "objects/table/vdxTableBuilder.h"

#include <algorithm>

TvdxResultTableObject::TvdxResultTableObject(TvdxReport *report)
    : TvdxTableObject(nullptr), m_report(report), m_nullCell(std::make_unique<TvdxTableCell>())
{
    m_nullCell->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes());
}

TvdxResultTableObject::~TvdxResultTableObject()
{
    // Cells still lent to rows leave the rows' lists before they go.
    for (TvdxComponent *c : Objects().List())
        if (auto *row = qobject_cast<TvdxResultTableRow *>(c))
            while (row->Objects().Count() > 0)
                row->Objects().Delete(row->Objects().Count() - 1);
    ReleasePresentCells();
    for (Pool &p : m_pool)
        qDeleteAll(p.cells);
    m_pool.clear();
    // Rows and records go first: records unbind the cells they share.
    SetLockCorrectSpans(true);
    // Runs in the destructor's body because m_nullCell, which records may be bound to, is
    // destroyed only after the body ends.
    Clear();
}

TvdxReport *TvdxResultTableObject::Report() const { return m_report ? m_report : TvdxTableObject::Report(); }

TvdxCustomTableRow *TvdxResultTableObject::CreateTableRow() { return new TvdxResultTableRow(); }

TvdxResultTableRow *TvdxResultTableObject::resultRow(int y) const { return qobject_cast<TvdxResultTableRow *>(Rows(y)); }

TvdxCellData *TvdxResultTableObject::GetCellData(int x, int y) const
{
    TvdxResultTableRow *row = resultRow(y);
    return row ? row->Record(x) : nullptr;
}

TvdxCustomTableRow *TvdxResultTableObject::SplitRowPart(TvdxCustomTableRow *row, double aHeight, bool &isLastPart)
{
    auto *r = qobject_cast<TvdxResultTableRow *>(row);
    TvdxCustomTableBuilder *builder = CurrentBuilder();
    if (!r || !builder || !builder->OutTable())
        return nullptr;
    // Gathers the result indices of the columns on the current part, in the part's order; the row
    // keeps separate progress for each such set.
    QList<int> columns;
    for (TvdxComponent *c : builder->OutTable()->Objects().List())
        if (qobject_cast<TvdxTableColumn *>(c))
            columns.append(builder->ResultIndex(c));
    TvdxCustomTableRow *part =
        r->GetSplitRow(aHeight, builder->PaginationOrder() == tpDownThenAcrossWrapped, columns, isLastPart);
    if (part)
        part->SetIndex(r->Index());
    return part;
}

// ---------------------------------------------------------------------------
bool TvdxResultTableObject::Covered(int x, int y) const
{
    // Row by row: with 4 columns, (2, 1) is bit 6. A negative x or y wraps to a huge value here,
    // but the test below rejects it before the bit is read.
    const size_t i = size_t(y) * size_t(ColumnCount()) + size_t(x);
    return x >= 0 && y >= 0 && i < m_covered.size() && m_covered[i];
}

// Span blocks of the records, column by column; a record covered by an
// earlier block spans nothing.
void TvdxResultTableObject::UpdateSpans()
{
    const int cols = ColumnCount(), rows = RowCount();
    std::vector<TvdxResultTableRow *> rowPtrs(size_t(std::max(rows, 0)));
    for (int y = 0; y < rows; ++y)
        rowPtrs[size_t(y)] = resultRow(y);
    m_covered.assign(size_t(std::max(cols, 0)) * size_t(std::max(rows, 0)), false);
    m_spans.clear();
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y) {
            if (m_covered[size_t(y) * size_t(cols) + size_t(x)] || !rowPtrs[size_t(y)])
                continue;
            TvdxCellData *r = rowPtrs[size_t(y)]->Record(x);
            if (!r)
                continue;
            // The right and bottom edges are exclusive and cut off at the table's end. In a table
            // of 4 x 4, a record at (1, 2) spanning 2 columns and 3 rows gives the block 1, 2, 3,
            // 4 and covers (2, 2), (1, 3) and (2, 3).
            const int right = std::min(cols, x + r->ColSpan()), bottom = std::min(rows, y + r->RowSpan());
            if (right - x <= 1 && bottom - y <= 1)
                continue;
            m_spans.append({x, y, right, bottom});
            for (int by = y; by < bottom; ++by)
                for (int bx = x; bx < right; ++bx)
                    if (bx != x || by != y)
                        m_covered[size_t(by) * size_t(cols) + size_t(bx)] = true;
        }
    if (QList<TvdxSpanRect> *out = takeSpanFillList())
        *out = m_spans;
}

// Positions of the result's columns and rows; its cells exist only as
// records.
void TvdxResultTableObject::UpdateBounds()
{
    const int cols = ColumnCount(), rows = RowCount();
    long double x = 0, y = 0;
    for (int i = 0; i < cols; ++i)
        if (TvdxTableColumn *col = Columns(i)) {
            col->SetLeft(x);
            x += col->Width();
        }
    for (int j = 0; j < rows; ++j)
        if (TvdxCustomTableRow *row = Rows(j)) {
            row->SetTop(y);
            y += row->Height();
        }
    setBoundsQuiet(double(x), double(y));
}

double TvdxResultTableObject::CalcHeight()
{
    SetLockCorrectSpans(false);
    UpdateSpans();
    AutoSizeColumns();
    AutoSizeRows();
    UpdateBounds();
    return double(Height());
}

// The record's text measured in its cell at the width of its columns.
double TvdxResultTableObject::measureRecord(int x, int y, bool width)
{
    TvdxResultTableRow *row = resultRow(y);
    TvdxCellData *r = row ? row->Record(x) : nullptr;
    TvdxTableCell *cell = row ? row->GetCell(x) : nullptr;
    if (!r || !cell)
        return 0;
    long double w = 0;
    // A record that spans columns is measured over their summed width, cut off at the table's last
    // column.
    for (int i = x; i < std::min(ColumnCount(), x + r->ColSpan()); ++i)
        w += Columns(i)->Width();
    // The cell is shared with other records, so its size is put back and its record data dropped
    // once the measurement is taken.
    const long double savedW = cell->Width(), savedH = cell->Height();
    cell->UnlockAnchorsUpdate();
    cell->SetWidth(w);
    const double result = width ? cell->CalcWidth() : cell->CalcHeight();
    cell->SetWidth(savedW);
    cell->SetHeight(savedH);
    cell->ResetCellData();
    return result;
}

void TvdxResultTableObject::AutoSizeColumns()
{
    const int cols = ColumnCount(), rows = RowCount();
    for (int x = 0; x < cols; ++x) {
        TvdxTableColumn *col = Columns(x);
        if (!col || !col->AutoSize())
            continue;
        double w = col->MinWidth();
        for (int y = 0; y < rows; ++y) {
            TvdxCellData *r = GetCellData(x, y);
            // Text that spans several columns does not say how wide any one of them must be, so it
            // is left out.
            if (!r || Covered(x, y) || r->ColSpan() != 1)
                continue;
            w = std::max(w, measureRecord(x, y, true));
        }
        // A maximum of 0 sets no limit, and a real one wins over the minimum: minimum 20, widest
        // text 150 and maximum 100 give 100.
        if (col->MaxWidth() > 0 && w > col->MaxWidth())
            w = col->MaxWidth();
        col->SetWidth(w);
    }
}

void TvdxResultTableObject::AutoSizeRows()
{
    const int cols = ColumnCount(), rows = RowCount();
    for (int y = 0; y < rows; ++y) {
        TvdxCustomTableRow *row = Rows(y);
        if (!row || !row->AutoSize())
            continue;
        double h = row->MinHeight();
        for (int x = 0; x < cols; ++x) {
            TvdxCellData *r = GetCellData(x, y);
            if (!r || Covered(x, y) || r->RowSpan() != 1)
                continue;
            h = std::max(h, measureRecord(x, y, false));
        }
        if (row->MaxHeight() > 0 && h > row->MaxHeight())
            h = row->MaxHeight();
        row->SetHeight(h);
    }
}

// ---------------------------------------------------------------------------
TvdxTableCell *TvdxResultTableObject::AcquirePresentCell(TvdxTableCell *like)
{
    if (!like)
        like = m_nullCell.get();
    Pool &pool = m_pool[like];
    // A reused cell comes back as its last borrower left it; nothing is assigned to it again here.
    if (pool.used < pool.cells.size())
        return pool.cells[pool.used++];
    auto *cell = new TvdxTableCell();
    like->ResetCellData();
    cell->Assign(like);
    cell->SetName(QString());
    cell->AssignOriginals(like);
    pool.cells.append(cell);
    ++pool.used;
    return cell;
}

void TvdxResultTableObject::ReleasePresentCells()
{
    // Only the counters go back; the cells stay allocated and the next part gets the same
    // pointers, so rows must have let go of them by then.
    for (Pool &p : m_pool)
        p.used = 0;
}
