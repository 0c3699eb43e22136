// The builder the program uses: its result keeps cell records instead of
// cell copies, accumulates aggregate footers over the cells printed before
// them, and presents the records of each part as cells while it is placed.
#pragma once
#include "objects/table/vdxTableBuilder.h"

class TvdxResultTableObject;
class TvdxTableCell;

class TvdxResultTableBuilder : public TvdxCustomTableBuilder {
    Q_OBJECT
public:
    explicit TvdxResultTableBuilder(TvdxTableObject *sourceTable);
    ~TvdxResultTableBuilder() override;

    TvdxCellData *GetCellData(int x, int y) override;
    void CollectAggregates(TvdxTableObject *templateTable) override;
    void ClearOutTable(TvdxTableObject *table) override;
    TvdxResultTableObject *Result() const;

protected:
    const QMetaObject *GetResultTableClass() const override;
    void CopyCell(int srcCol, int srcRow, int dstCol, int dstRow) override;
    void AddFixedColumn(TvdxTableColumn *column, TvdxTableObject *table) override;
    void AddFooterColumn(TvdxTableColumn *column, TvdxTableObject *table) override;
    void AddFixedRow(TvdxCustomTableRow *row, TvdxTableObject *table) override;
    void PresentPart(TvdxTableObject *table) override;
    void UnpresentPart(TvdxTableObject *table) override;

private:
    // Offers the values printed since the previous footer of the same
    // template cell (above and to the left) to its aggregates; with `part`
    // a local footer counts only the rows (columns) of the part.
    bool accumulate(TvdxTableCell *cell, int x, int y, bool part);
};
