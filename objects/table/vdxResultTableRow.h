// A row of a built table's result: one cell record per column instead of
// cell objects. Records are presented as cells only while a part of the
// table is placed; a row too tall for a page is cut into pieces that every
// column group of the table shares.
#pragma once
#include "objects/table/vdxTableRowColumn.h"

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

class TvdxCellData;
class TvdxResultTableObject;

// How far one column group has placed a cut row.
struct TvdxRowPart {
    TvdxCustomTableRow *RowForSplit = nullptr;
    // Pieces cut so far: the row's shared list, or this part's own.
    QList<TvdxCustomTableRow *> *Pieces = nullptr;
    int PartIndex = 0;
    double RemainHeight = 0;
    // Pagination that wraps parts below each other cuts a copy of its own.
    std::unique_ptr<TvdxCustomTableRow> OwnRow;
    QList<TvdxCustomTableRow *> OwnPieces;
    ~TvdxRowPart();
};

class TvdxResultTableRow : public TvdxCustomTableRow {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxResultTableRow(TvdComponent *owner = nullptr);
    ~TvdxResultTableRow() override;

    int CellCount() const override { return int(m_records.size()); }
    // The record's cell (or the table's empty cell), bound to the record
    // without evaluating it.
    TvdxTableCell *GetCell(int index) const override;
    TvdxCellData *Record(int index) const
    {
        return index >= 0 && index < int(m_records.size()) ? m_records[size_t(index)].get() : nullptr;
    }
    void SetCellCount(int value) override;
    void CorrectCells(int index, int delta) override;
    // Records, not cell objects.
    TvdxTableCell *CreateTableCell(int, bool) override { return nullptr; }

    // The next piece of the row for the columns the part shows (result
    // indices, in order), or nil when the row cannot be cut.
    TvdxCustomTableRow *GetSplitRow(double aHeight, bool wrapped, const QList<int> &columns, bool &isLastPart);
    // A whole row of cells for those columns, at the given height.
    TvdxCustomTableRow *MakeRowFor(const QList<int> &columns, double height) const;

private:
    TvdxResultTableObject *resultTable() const;
    TvdxCustomTableRow *makeFullCopy() const;
    TvdxCustomTableRow *presentPiece(TvdxCustomTableRow *piece, const QList<int> &columns) const;
    void insertRecord(int index);

    std::vector<std::unique_ptr<TvdxCellData>> m_records;
    std::unique_ptr<TvdxCustomTableRow> m_rowForSplit;
    QHash<QString, TvdxRowPart *> m_splitParts;
    QList<TvdxCustomTableRow *> m_splitRows;
};
