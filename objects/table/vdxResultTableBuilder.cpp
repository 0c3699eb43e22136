/*
 * Fills a result table with evaluated cell records and later lays those records out as visible
 * cells for one part of the table at a time. CopyCell evaluates a template cell and keeps its
 * text, value and spans in a record; PresentPart turns records into cells in the lent rows, and
 * UnpresentPart takes them out again. Both CopyCell and PresentPart go through accumulate, which
 * feeds aggregates from records above and to the left, so CollectAggregates must have listed the
 * aggregate cells first and earlier records must already be filled.
 */
#include "objects/table/vdxResultTableBuilder.h"

#include "objects/table/vdxCellData.h"
#include "objects/table/vdxResultTableObject.h"
#include "objects/table/vdxResultTableRow.h"
#include "report/vdxClass_aggregate.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <QHash>

namespace vdxResultTableBuilder_cpp {

// The row position takes the high half and the column position the low half, so p=2, q=1 gives
// 0x100000002. Going through quint32 keeps a negative p from spreading sign bits over q.
quint64 posKey(int p, int q) { return (quint64(quint32(q)) << 32) | quint32(p); }

// What a position of the part shows when a merged cell's anchor lies
// outside the part or the part cuts the merged cell.
struct Shown {
    TvdxCellData *record = nullptr;
    QString text;
    int colSpan = 1;
    int rowSpan = 1;
};

// The text of a cell laid out in a box: what fits, and the rest.
QPair<QString, QString> cutText(TvdxTableCell *cell, const QString &text, double width, double height)
{
    cell->ResetCellData();
    cell->UnlockAnchorsUpdate();
    cell->SetWidth(width);
    cell->UnlockAnchorsUpdate();
    cell->SetHeight(std::max(height, 0.0));
    cell->SetPartMemo(text);
    // The class-qualified calls are bound to the memo base, so an override in the table cell class
    // does not take part in the split.
    cell->TvdxCustomMemoView::DrawPart();
    return {cell->TvdxCustomMemoView::Text(), cell->PartMemo()};
}

} // namespace vdxResultTableBuilder_cpp

using namespace vdxResultTableBuilder_cpp;

TvdxResultTableBuilder::TvdxResultTableBuilder(TvdxTableObject *sourceTable) : TvdxCustomTableBuilder(sourceTable)
{
    setResultTable(new TvdxResultTableObject(m_report));
}

TvdxResultTableBuilder::~TvdxResultTableBuilder() = default;

const QMetaObject *TvdxResultTableBuilder::GetResultTableClass() const
{
    return &TvdxResultTableObject::staticMetaObject;
}

TvdxResultTableObject *TvdxResultTableBuilder::Result() const
{
    // The unchecked cast relies on the constructor installing a TvdxResultTableObject.
    return static_cast<TvdxResultTableObject *>(ResultTable());
}

TvdxCellData *TvdxResultTableBuilder::GetCellData(int x, int y) { return Result()->GetCellData(x, y); }

void TvdxResultTableBuilder::CollectAggregates(TvdxTableObject *templateTable)
{
    TvdxCustomAggregateList *aggregates = m_report ? m_report->Engine()->Aggregates() : nullptr;
    if (!aggregates || !templateTable)
        return;
    // Accepted cells are remembered by pointer, which is why accumulate must be given the template
    // cell and not a private copy of it.
    for (int y = 0; y < templateTable->RowCount(); ++y)
        for (int x = 0; x < templateTable->ColumnCount(); ++x)
            if (TvdxTableCell *cell = templateTable->Cells(x, y))
                if (aggregates->AddAggregatedItem(cell, nullptr, nullptr))
                    Result()->AggregatesList().append(cell);
}

// Returns true when at least one value was added. With part set, the walk along a local aggregate
// footer is limited to the serialized range instead of running back to index 0.
bool TvdxResultTableBuilder::accumulate(TvdxTableCell *cell, int x, int y, bool part)
{
    TvdxResultTableObject *result = Result();
    if (!cell || !result->AggregatesList().contains(cell))
        return false;
    TvdxCustomAggregateList *aggregates = m_report ? m_report->Engine()->Aggregates() : nullptr;
    if (!aggregates)
        return false;
    // One reset serves both walks, so values from the column and from the row go into the same
    // accumulation.
    aggregates->Reset(result->OriginalComponent());
    bool added = false;
    auto offer = [&](TvdxCellData *r) -> bool {
        if (!r)
            return true;
        // An earlier record of the same template cell ends the group. For a footer at row 7 whose
        // previous occurrence is row 3, rows 6, 5 and 4 are offered and row 3 stops the walk.
        if (r->OriginalCell() == cell)
            return false;
        added |= aggregates->AddCalculatedValue(r->OriginalCell(), r->Value(), 0);
        return true;
    };
    int from = y - 1, to = 0;
    TvdxCustomTableRow *row = result->Rows(y);
    if (part && row && row->BandType() == tbLocalAggregateFooter) {
        to = result->SerializeRows().RangeStart;
        // RangeEnd is exclusive. With a range of 10 to 20 and a footer at row 25, rows 19 down to
        // 10 are offered; a footer at row 15 inside the range starts at 14.
        if (result->SerializeRows().RangeEnd < y)
            from = result->SerializeRows().RangeEnd - 1;
    }
    for (int j = from; j >= to; --j)
        if (!offer(result->GetCellData(x, j)))
            break;
    from = x - 1;
    to = 0;
    TvdxTableColumn *col = result->Columns(x);
    if (part && col && col->BandType() == tbLocalAggregateFooter) {
        to = result->SerializeColumns().RangeStart;
        if (result->SerializeColumns().RangeEnd < x)
            from = result->SerializeColumns().RangeEnd - 1;
    }
    for (int i = from; i >= to; --i)
        if (!offer(result->GetCellData(i, y)))
            break;
    return added;
}

void TvdxResultTableBuilder::CopyCell(int srcCol, int srcRow, int dstCol, int dstRow)
{
    TvdxTableCell *c = m_sourceTable->Cells(srcCol, srcRow);
    TvdxCellData *r = GetCellData(dstCol, dstRow);
    if (!c || !r)
        return;
    TvdxResultTableObject *result = Result();
    c->BeforePrint();
    c->ResetCellData();
    // Has to come before GetData, so the aggregates hold this position's values when the cell is
    // evaluated.
    const bool added = accumulate(c, dstCol, dstRow, false);
    TvdxCustomTableRow *row = result->Rows(dstRow);
    TvdxTableColumn *col = result->Columns(dstCol);
    // Marks the record for PresentPart to count again, which makes sense only where values were
    // found and the row or column is an aggregate band.
    r->SetNeedUpdate(added && ((row && vdxIsAggregateBand(row->BandType())) ||
                               (col && vdxIsAggregateBand(col->BandType()))));
    TvdxCustomEngine *engine = m_report ? m_report->Engine() : nullptr;
    if (engine) {
        engine->CurTableRow = dstRow;
        engine->CurTableColumn = dstCol;
    }
    const QString savedObject = m_report ? m_report->CurObject() : QString();
    if (m_report)
        m_report->SetCurObject(c->Name());
    // On an exception the current object is restored and AfterPrint still balances BeforePrint;
    // the record's text, value and cell are left as they were.
    try {
        c->GetData();
    } catch (...) {
        if (m_report)
            m_report->SetCurObject(savedObject);
        c->AfterPrint();
        throw;
    }
    if (m_report)
        m_report->SetCurObject(savedObject);
    r->SetColSpan(c->ColSpan());
    r->SetRowSpan(c->RowSpan());
    r->SetText(c->Text());
    r->SetValue(c->Value());
    r->SetIndex(dstCol);
    r->SetReport(m_report);
    // SetCell overwrites the pointer without freeing it, so an own cell from an earlier fill goes
    // here. Both branches below then replace the dangling pointer.
    if (r->IsOwnCell())
        delete r->Cell();
    if (c->Objects().Count() == 0) {
        // Sharing depends on the template cell having a parent, since SetCell would otherwise take
        // it as owned and the record would delete it.
        r->SetCell(c);
        r->SetOriginalCell(nullptr);
    } else {
        // A cell with objects of its own is copied for its record.
        auto *own = new TvdxTableCell();
        own->AssignAllWithOriginals(c);
        // Blank names keep the copies from repeating the template's names in every record.
        own->SetName(QString());
        for (TvdxComponent *child : own->GetAllObjects())
            child->SetName(QString());
        own->SetWidth(c->Width());
        own->SetHeight(c->Height());
        // The copy must still be without a parent here, because that is how SetCell recognises it
        // as owned.
        r->SetCell(own);
        r->SetOriginalCell(c);
    }
    c->AfterPrint();
}

// ---------------------------------------------------------------------------
void TvdxResultTableBuilder::AddFixedColumn(TvdxTableColumn *column, TvdxTableObject *table)
{
    TvdxCustomTableBuilder::AddFixedColumn(column, table);
    Result()->FixedColumns().append(column);
}

void TvdxResultTableBuilder::AddFooterColumn(TvdxTableColumn *column, TvdxTableObject *table)
{
    TvdxCustomTableBuilder::AddFooterColumn(column, table);
    Result()->FooterColumns().append(column);
}

void TvdxResultTableBuilder::AddFixedRow(TvdxCustomTableRow *row, TvdxTableObject *table)
{
    TvdxCustomTableBuilder::AddFixedRow(row, table);
    Result()->FixedRows().append(row);
}

void TvdxResultTableBuilder::ClearOutTable(TvdxTableObject *table)
{
    // The lists mirror what the Add methods appended, so they are emptied with the table;
    // otherwise the next build would append after stale entries.
    TvdxCustomTableBuilder::ClearOutTable(table);
    Result()->FixedColumns().clear();
    Result()->FooterColumns().clear();
    Result()->FixedRows().clear();
}

void TvdxResultTableBuilder::UnpresentPart(TvdxTableObject *table)
{
    // Cells leave the lent rows before the result table takes its cells back, so no row still
    // lists a cell that may be handed out again. Rows that are not lent keep their cells.
    for (TvdxComponent *c : table->Objects().List())
        if (auto *row = qobject_cast<TvdxResultTableRow *>(c); row && table->IsLent(row))
            while (row->Objects().Count() > 0)
                row->Objects().Delete(row->Objects().Count() - 1);
    Result()->ReleasePresentCells();
}

// Every lent row of the part gets one cell per column of the part. A merged
// cell shows where the part first sees it, spanning what the part shows of
// it; cut by the part's top or bottom it shows the lines that belong there.
void TvdxResultTableBuilder::PresentPart(TvdxTableObject *table)
{
    TvdxResultTableObject *result = Result();
    QList<int> colIdx, rowIdx;
    QList<TvdxResultTableRow *> rows;
    for (TvdxComponent *c : table->Objects().List()) {
        if (qobject_cast<TvdxTableColumn *>(c)) {
            colIdx.append(ResultIndex(c));
        } else if (qobject_cast<TvdxCustomTableRow *>(c)) {
            // A row that is not lent is entered as null and -1, which keeps rows and rowIdx
            // parallel and the part positions right.
            auto *row = table->IsLent(c) ? qobject_cast<TvdxResultTableRow *>(c) : nullptr;
            rows.append(row);
            rowIdx.append(row ? ResultIndex(row) : -1);
        }
    }
    const int nc = int(colIdx.size()), nr = int(rowIdx.size());
    // Counts neighbouring part columns whose result indexes are consecutive and below limit. With
    // colIdx 0, 4, 5, 6, p=1 and limit 6 the run is 2; a repeated column 0 in front never joins
    // it.
    auto colRun = [&](int p, int limit) {
        int n = 1;
        while (p + n < nc && colIdx[p + n] == colIdx[p] + n && colIdx[p] + n < limit)
            ++n;
        return n;
    };
    auto rowRun = [&](int q, int limit) {
        int n = 1;
        // Without the check for a negative index, -1 followed by result row 0 would pass as
        // consecutive.
        while (q + n < nr && rowIdx[q] >= 0 && rowIdx[q + n] == rowIdx[q] + n && rowIdx[q] + n < limit)
            ++n;
        return n;
    };
    auto rowsHeight = [&](int from, int to) {
        double h = 0;
        for (int j = from; j < to; ++j)
            if (TvdxCustomTableRow *row = result->Rows(j))
                h += double(row->Height());
        return h;
    };

    // Holds only the positions that differ from their own record; the rest are presented straight
    // from the row.
    QHash<quint64, Shown> shown;
    for (const TvdxSpanRect &s : result->Spans()) {
        int pt = -1, qt = -1;
        for (int p = 0; p < nc && pt < 0; ++p)
            if (colIdx[p] >= s.Left && colIdx[p] < s.Right)
                pt = p;
        for (int q = 0; q < nr && qt < 0; ++q)
            if (rowIdx[q] >= s.Top && rowIdx[q] < s.Bottom)
                qt = q;
        TvdxCellData *anchor = result->GetCellData(s.Left, s.Top);
        if (pt < 0 || qt < 0 || !anchor)
            continue;
        Shown sh;
        sh.record = anchor;
        sh.colSpan = colRun(pt, s.Right);
        sh.rowSpan = rowRun(qt, s.Bottom);
        const int firstRow = rowIdx[qt], endRow = firstRow + sh.rowSpan;
        // A span over rows 3 to 7 (Bottom 8) in a part showing rows 5 and 6 has firstRow 5 and
        // endRow 7, so it is cut on both sides.
        const bool cutAbove = firstRow > s.Top, cutBelow = endRow < s.Bottom;
        const bool anchorShown = colIdx[pt] == s.Left && !cutAbove;
        // The normal path below handles this case, as a cut at the right shortens the span but
        // does not split the text.
        if (anchorShown && !cutBelow)
            continue;
        sh.text = anchor->Text();
        if ((cutAbove || cutBelow) && !anchor->IsOwnCell()) {
            double width = 0;
            // The full width of the merged cell is used even if the part shows fewer columns, so
            // lines break alike in every part.
            for (int i = s.Left; i < s.Right; ++i)
                if (TvdxTableColumn *col = result->Columns(i))
                    width += double(col->Width());
            TvdxTableCell *measure = result->AcquirePresentCell(anchor->Cell());
            // The top cut comes first: the text is laid out in the height of the rows already
            // passed and the rest is kept, and only that rest is then fitted to the rows shown
            // here.
            if (cutAbove)
                sh.text = cutText(measure, sh.text, width, rowsHeight(s.Top, firstRow)).second;
            if (cutBelow)
                sh.text = cutText(measure, sh.text, width, rowsHeight(firstRow, endRow)).first;
        }
        shown.insert(posKey(pt, qt), sh);
    }

    for (int q = 0; q < nr; ++q) {
        TvdxResultTableRow *row = rows[q];
        if (!row)
            continue;
        const int y = rowIdx[q];
        for (int p = 0; p < nc; ++p) {
            const int x = colIdx[p];
            const auto it = shown.constFind(posKey(p, q));
            TvdxCellData *r = it != shown.cend() ? it->record : row->Record(x);
            if (r && it == shown.cend() && r->NeedUpdate()) {
                // Aggregate footers count again for every part.
                TvdxTableCell *tmpl = r->OriginalCell();
                // When nothing is added, the record keeps the text it got during the build.
                if (accumulate(tmpl, x, y, true)) {
                    TvdxTableCell *eval = result->AcquirePresentCell(tmpl);
                    tmpl->ResetCellData();
                    eval->SetText(tmpl->Text());
                    r->SetParent(row);
                    eval->BindCellData(r, true);
                    eval->ResetCellData();
                }
            }
            TvdxTableCell *cell;
            QString text;
            int cs = 1, rs = 1;
            if (!r) {
                cell = result->AcquirePresentCell(nullptr);
            } else {
                // A shared template cell cannot sit in several positions at once, so each position
                // gets a cell from the result table, while an own cell is placed directly.
                cell = r->IsOwnCell() ? r->Cell() : result->AcquirePresentCell(r->Cell());
                text = it != shown.cend() ? it->text : r->Text();
                // The span shrinks to what the part shows: at x=4 with a span of 3, a part that
                // ends at column 5 gives 2.
                cs = it != shown.cend() ? it->colSpan : colRun(p, x + r->ColSpan());
                rs = it != shown.cend() ? it->rowSpan : rowRun(q, y + r->RowSpan());
            }
            // Any binding to a record is dropped before this position's text and spans are
            // written.
            cell->ResetCellData();
            cell->SetText(text);
            cell->SetSpansRaw(cs, rs);
            // The index is the position within the part, not the result column x.
            cell->SetIndex(p);
            row->Objects().Add(cell);
        }
    }
}

namespace {
// Tables build through the result builder wherever this module is linked.
void registerResultTableBuilder()
{
    vdxTableBuilderClass() = [](TvdxTableObject *source) -> TvdxCustomTableBuilder * {
        return new TvdxResultTableBuilder(source);
    };
}
} // namespace

// Runs when the module is loaded, so the factory is set without an explicit call.
Q_CONSTRUCTOR_FUNCTION(registerResultTableBuilder)
