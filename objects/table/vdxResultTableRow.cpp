/*
 * Keeps one record for each column and turns the records into real cells only on demand. GetCell
 * binds a record to a shared cell for a short use, while makeFullCopy builds a separate row of
 * cells that can be cut. GetSplitRow cuts that copy piece by piece and keeps the progress of each
 * column group in m_splitParts; without wrapping, the groups share the copy and its pieces, so the
 * row is cut at the same heights in all of them. presentPiece then picks the group's columns out
 * of a piece.
 */
#include "objects/table/vdxResultTableRow.h"

#include "objects/table/vdxCellData.h"
#include "objects/table/vdxResultTableObject.h"
#include "objects/table/vdxTableBuilder.h"

namespace vdxResultTableRow_cpp {

// Heights are sums and differences of doubles; a remainder up to this size counts as nothing left.
constexpr double kPieceEps = 0.0001;

QString columnsKey(const QList<int> &columns)
{
    // Separated: the columns 1, 23 are not the columns 12, 3.
    QString key;
    for (int c : columns)
        key += QString::number(c) + QLatin1Char(',');
    return key;
}

// Made loose and named after nothing before it joins the row: names of
// copies would clash with the template's in the report.
TvdxTableCell *copyCellInto(TvdxCustomTableRow *row, TvdxTableCell *source)
{
    auto *cell = new TvdxTableCell();
    if (source) {
        cell->AssignAllWithOriginals(source);
        cell->SetName(QString());
        for (TvdxComponent *c : cell->GetAllObjects())
            c->SetName(QString());
    }
    cell->SetParent(row);
    return cell;
}

} // namespace vdxResultTableRow_cpp

using namespace vdxResultTableRow_cpp;

// Only the pieces a wrapped group cut for itself go here; the shared ones belong to the row's
// m_splitRows.
TvdxRowPart::~TvdxRowPart() { qDeleteAll(OwnPieces); }

TvdxResultTableRow::TvdxResultTableRow(TvdComponent *owner) : TvdxCustomTableRow(owner) {}

TvdxResultTableRow::~TvdxResultTableRow()
{
    // Cells lent to a part are not the row's.
    while (Objects().Count() > 0)
        Objects().Delete(Objects().Count() - 1);
    qDeleteAll(m_splitParts);
    m_splitParts.clear();
    qDeleteAll(m_splitRows);
    m_splitRows.clear();
}

TvdxResultTableObject *TvdxResultTableRow::resultTable() const { return qobject_cast<TvdxResultTableObject *>(Parent()); }

void TvdxResultTableRow::insertRecord(int index)
{
    auto record = std::make_unique<TvdxCellData>();
    record->SetIndex(index);
    record->SetParent(this);
    if (TvdxResultTableObject *t = resultTable())
        record->SetReport(t->Report());
    index = std::clamp(index, 0, int(m_records.size()));
    m_records.insert(m_records.begin() + index, std::move(record));
    // Inserting at 1 among records 0 to 3 moves the old 1 to 3 up to 2 to 4, and their stored
    // indices must follow.
    for (size_t i = size_t(index) + 1; i < m_records.size(); ++i)
        m_records[i]->SetIndex(int(i));
}

// Only grows the row; a smaller value leaves the records as they are.
void TvdxResultTableRow::SetCellCount(int value)
{
    while (int(m_records.size()) < value)
        insertRecord(int(m_records.size()));
}

void TvdxResultTableRow::CorrectCells(int index, int delta)
{
    if (index < 0)
        return;
    if (delta > 0) {
        insertRecord(index);
        return;
    }
    if (index < int(m_records.size())) {
        m_records.erase(m_records.begin() + index);
        for (size_t i = size_t(index); i < m_records.size(); ++i)
            m_records[i]->SetIndex(int(i));
    }
}

// Records can share a cell, and those without one fall back to the same null cell, so a later call
// may rebind the cell returned here; finish with one before asking for the next.
TvdxTableCell *TvdxResultTableRow::GetCell(int index) const
{
    TvdxCellData *record = Record(index);
    if (!record)
        return nullptr;
    TvdxTableCell *cell = record->Cell();
    if (!cell) {
        TvdxResultTableObject *t = resultTable();
        cell = t ? t->NullCell() : nullptr;
    }
    if (!cell)
        return nullptr;
    record->SetParent(const_cast<TvdxResultTableRow *>(this));
    cell->BindCellData(record, false);
    cell->SetIndex(index);
    return cell;
}

// ---------------------------------------------------------------------------
// The whole row as real cells: copies of the records' cells with the
// records' texts, at the result columns' widths.
TvdxCustomTableRow *TvdxResultTableRow::makeFullCopy() const
{
    TvdxResultTableObject *t = resultTable();
    auto *copy = new TvdxTableRow();
    copy->AssignSettings(this);
    copy->AssignOriginals(const_cast<TvdxResultTableRow *>(this));
    copy->SetOwnReport(Report());
    for (size_t i = 0; i < m_records.size(); ++i) {
        TvdxCellData *r = m_records[i].get();
        TvdxTableCell *source = r->Cell() ? r->Cell() : (t ? t->NullCell() : nullptr);
        if (source)
            source->ResetCellData();
        TvdxTableCell *cell = copyCellInto(copy, source);
        cell->SetText(r->Text());
        cell->SetSpansRaw(r->ColSpan(), r->RowSpan());
        cell->SetIndex(int(i));
        if (TvdxTableColumn *col = t ? t->Columns(int(i)) : nullptr)
            cell->SetWidth(col->Width());
        cell->SetHeight(Height());
    }
    return copy;
}

TvdxCustomTableRow *TvdxResultTableRow::presentPiece(TvdxCustomTableRow *piece, const QList<int> &columns) const
{
    auto *row = new TvdxTableRow();
    row->AssignSettings(piece);
    row->AssignOriginals(piece);
    row->SetOwnReport(Report());
    TvdxResultTableObject *t = resultTable();
    for (int x : columns) {
        // A column without a cell still gets a blank one, since positions in the new row must line
        // up with the group's columns.
        TvdxTableCell *source = piece->GetCell(x);
        if (!source && t)
            source = t->NullCell();
        copyCellInto(row, source);
    }
    row->SetHeight(piece->Height());
    row->SetIndex(Index());
    return row;
}

TvdxCustomTableRow *TvdxResultTableRow::MakeRowFor(const QList<int> &columns, double height) const
{
    std::unique_ptr<TvdxCustomTableRow> full(makeFullCopy());
    full->SetHeight(height);
    return presentPiece(full.get(), columns);
}

// Each call gives a column group its next piece, as a new row that this object does not keep. A
// row 100 high whose first piece comes out at 60 leaves 40 for the group's second call; when that
// is placed and the copy has nothing more to split, isLastPart is set.
TvdxCustomTableRow *TvdxResultTableRow::GetSplitRow(double aHeight, bool wrapped, const QList<int> &columns,
                                                    bool &isLastPart)
{
    isLastPart = false;
    if (!AllowSplit())
        return nullptr;
    const QString key = columnsKey(columns);
    TvdxRowPart *part = m_splitParts.value(key);
    TvdxCustomTableRow *piece = nullptr;
    bool last = false;
    if (!part) {
        auto fresh = std::make_unique<TvdxRowPart>();
        if (!wrapped) {
            // One copy is cut for every column group: each cuts the row
            // at the same heights.
            if (!m_rowForSplit) {
                m_rowForSplit.reset(makeFullCopy());
                TvdxCustomTableRow *first = m_rowForSplit->GetSplitPart(aHeight, last);
                if (!first)
                    return nullptr;
                m_splitRows.append(first);
            }
            // A later group starts with the first piece already cut, whatever height it asks for.
            piece = m_splitRows.value(0);
            fresh->RowForSplit = m_rowForSplit.get();
            fresh->Pieces = &m_splitRows;
        } else {
            fresh->OwnRow.reset(makeFullCopy());
            fresh->RowForSplit = fresh->OwnRow.get();
            fresh->Pieces = &fresh->OwnPieces;
        }
        fresh->RemainHeight = double(Height());
        part = fresh.release();
        m_splitParts.insert(key, part);
    } else {
        ++part->PartIndex;
        part->RowForSplit->SetHeight(part->RemainHeight);
        // A piece another group has already cut at this position is taken before anything new is
        // cut.
        if (part->PartIndex < part->Pieces->size())
            piece = part->Pieces->at(part->PartIndex);
    }
    if (!piece && part->RemainHeight > kPieceEps) {
        piece = part->RowForSplit->GetSplitPart(aHeight, last);
        if (piece)
            part->Pieces->append(piece);
    }
    // When no piece can be cut on a later call, the rest itself is handed out, at most aHeight of
    // it: with 90 left and 60 on offer it gives 60 and leaves 30.
    TvdxCustomTableRow *given = nullptr;
    if (piece) {
        given = presentPiece(piece, columns);
    } else if (part->PartIndex > 0 && (!wrapped || last) && part->RemainHeight > kPieceEps) {
        // Nothing more to cut: the rest goes as it is.
        given = MakeRowFor(columns, part->RemainHeight <= aHeight ? part->RemainHeight : aHeight);
    }
    if (!given)
        return nullptr;
    part->RemainHeight -= double(given->Height());
    isLastPart = !part->RowForSplit->IsSplitPart() && part->RemainHeight <= kPieceEps;
    // The row counts as split until every group that started it has placed its full height, so one
    // finished group does not close it for the others.
    bool open = false;
    for (TvdxRowPart *p : std::as_const(m_splitParts))
        if (p->RemainHeight > kPieceEps || p->RowForSplit->IsSplitPart())
            open = true;
    SetIsSplit(open);
    return given;
}
