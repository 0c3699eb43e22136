// The result of a built table: real rows and columns whose rows hold cell
// records. It sizes itself from its records, keeps its span blocks for the
// parts, and lends cells for the records of the part being placed.
#pragma once
#include "objects/table/vdxTableObject.h"

#include <QHash>
#include <vector>

class TvdxCellData;
class TvdxResultTableRow;

class TvdxResultTableObject : public TvdxTableObject {
    Q_OBJECT
public:
    explicit TvdxResultTableObject(TvdxReport *report = nullptr);
    ~TvdxResultTableObject() override;

    TvdxReport *Report() const override;
    TvdxCustomTableRow *CreateTableRow() override;
    // Cut rows of the result come from their records, per column group.
    TvdxCustomTableRow *SplitRowPart(TvdxCustomTableRow *row, double aHeight, bool &isLastPart) override;
    TvdxCellData *GetCellData(int x, int y) const;
    // The empty cell that draws positions without a cell of their own.
    TvdxTableCell *NullCell() const { return m_nullCell.get(); }

    void UpdateSpans() override;
    void UpdateBounds() override;
    double CalcHeight() override;
    // The span blocks of the last span update.
    const QList<TvdxSpanRect> &Spans() const { return m_spans; }
    // Whether (x, y) lies inside another cell's block.
    bool Covered(int x, int y) const;

    // Header and footer columns, header rows of the current part.
    QList<TvdxTableColumn *> &FixedColumns() { return m_fixedColumns; }
    QList<TvdxTableColumn *> &FooterColumns() { return m_footerColumns; }
    QList<TvdxCustomTableRow *> &FixedRows() { return m_fixedRows; }
    // Template cells whose texts hold aggregate calls.
    QList<TvdxTableCell *> &AggregatesList() { return m_aggregatesList; }

    // A cell that looks like `like` (or the empty cell) for one position of
    // the part; it stays out until the part is taken back.
    TvdxTableCell *AcquirePresentCell(TvdxTableCell *like);
    void ReleasePresentCells();

protected:
    void AutoSizeColumns() override;
    void AutoSizeRows() override;

private:
    TvdxResultTableRow *resultRow(int y) const;
    double measureRecord(int x, int y, bool width);

    TvdxReport *m_report = nullptr;
    std::unique_ptr<TvdxTableCell> m_nullCell;
    QList<TvdxTableColumn *> m_fixedColumns, m_footerColumns;
    QList<TvdxCustomTableRow *> m_fixedRows;
    QList<TvdxTableCell *> m_aggregatesList;
    QList<TvdxSpanRect> m_spans;
    std::vector<bool> m_covered;
    struct Pool {
        QList<TvdxTableCell *> cells;
        int used = 0;
    };
    QHash<const TvdxTableCell *, Pool> m_pool;
};
