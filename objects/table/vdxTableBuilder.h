// The table builder: inside a table's manual-build event a script prints
// rows and columns of the template (the source table) into a result table,
// evaluating the copied cells; when the table prints, the builder places
// the result part by part on the pages in one of three orders, repeating
// header rows and columns and keeping footers with each part.
#pragma once
#include "objects/table/vdxTableTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>

class TvdxCellData;
class TvdxComponent;
class TvdxCustomTableRow;
class TvdxReport;
class TvdxTableColumn;
class TvdxTableObject;

class TvdxCustomTableBuilder : public QObject {
    Q_OBJECT
public:
    // The source table is the template snapshot; the result table is made
    // by the builder class.
    explicit TvdxCustomTableBuilder(TvdxTableObject *sourceTable);
    ~TvdxCustomTableBuilder() override;

    // --- the result, as scripts build it
    void PrintRow(int index, TvdxTableBandType bandType = tbData);
    void PrintRows(int startIndex = 0);
    void PrintColumn(int index, TvdxTableBandType bandType = tbData);
    void PrintColumns(int startIndex = 0);
    // The next row or column printed starts a new part.
    void PageBreak() { m_pageBreak = true; }
    int ColumnCount() const;
    int RowCount() const;
    // The record of result column x, row y; nil where there is none.
    virtual TvdxCellData *GetCellData(int x, int y);
    // Notes the template cells whose texts hold aggregate calls; called
    // while the template still sits in the report (so its names resolve).
    virtual void CollectAggregates(TvdxTableObject *templateTable) { Q_UNUSED(templateTable) }

    // --- pagination
    // Places the first part into the table on the band (its data step).
    void PrepareFirstPart(TvdxTableObject *prepareTo);
    // Adds the remaining parts on further pages (after the band printed).
    void DoPaginateTo(TvdxTableObject *table, TvdxReport *report);
    // Places the next part into the table; False once nothing is left.
    bool PaginateNextPartTo(TvdxTableObject *table, TvdxReport *report, double &usedHeight);
    // Gives the table its own (empty) list back: what was lent returns,
    // cut row pieces are freed.
    virtual void ClearOutTable(TvdxTableObject *table);

    int PrintingRowIndex() const { return m_printingRowIndex; }
    int PrintingColumnIndex() const { return m_printingColumnIndex; }
    TvdxTableObject *ResultTable() const { return m_resultTable.get(); }
    TvdxTableObject *SourceTable() const { return m_sourceTable; }
    TvdxTableObject *OutTable() const { return m_outTable; }
    double PartHeight() const { return m_partHeight; }
    TvdxTablePagination PaginationOrder() const { return m_paginationOrder; }
    void SetPaginationOrder(TvdxTablePagination v) { m_paginationOrder = v; }
    // The last "Filling table" message shown.
    QString LastProgressMessage() const { return m_lastProgressMessage; }
    // The result column (row) index of a column (row) of the result table.
    int ResultIndex(const TvdxComponent *obj) const { return m_resultIndex.value(obj, -1); }

protected:
    virtual const QMetaObject *GetResultTableClass() const;
    // Fills the result cell (dstCol, dstRow) from the source cell.
    virtual void CopyCell(int srcCol, int srcRow, int dstCol, int dstRow) = 0;
    virtual void AddFixedColumn(TvdxTableColumn *column, TvdxTableObject *table);
    virtual void AddFooterColumn(TvdxTableColumn *column, TvdxTableObject *table);
    virtual void AddFooterRow(TvdxCustomTableRow *row, TvdxTableObject *table);
    virtual void AddFixedRow(TvdxCustomTableRow *row, TvdxTableObject *table);
    // Gives the rows lent to the part the cells of the part's columns.
    virtual void PresentPart(TvdxTableObject *table) = 0;
    // Takes back what PresentPart gave.
    virtual void UnpresentPart(TvdxTableObject *table) = 0;
    // A row of the result too tall for the space: its next piece.
    virtual TvdxCustomTableRow *SplitResultRow(TvdxCustomTableRow *row, double aHeight, bool &isLastPart);
    void setResultTable(TvdxTableObject *table);
    // The result indices of the columns the part shows, in order.
    QList<int> outColumnIndices(TvdxTableObject *table) const;

    TvdxTableObject *m_sourceTable = nullptr;
    TvdxTableObject *m_outTable = nullptr;
    TvdxReport *m_report = nullptr;

private:
    void progress();
    TvdxCustomTableRow *newResultRow(int sourceIndex, TvdxTableBandType bandType);
    TvdxTableColumn *newResultColumn(int sourceIndex, TvdxTableBandType bandType);
    void positionPart(TvdxTableObject *table, bool wrapped);

    std::unique_ptr<TvdxTableObject> m_resultTable;
    bool m_isFirstPart = false;
    double m_left = 0, m_top = 0;
    QList<TvdxTableColumn *> m_fixedColumns, m_fixedFooterColumns;
    QList<TvdxCustomTableRow *> m_fixedFooterRows, m_fixedRows;
    TvdxTablePrintData m_dataPrinting = pdNone;
    bool m_isRowPriority = false;
    bool m_pageBreak = false;
    TvdxTablePagination m_paginationOrder = tpAcrossThenDown;
    double m_partHeight = 0;
    int m_originalRowIndex = 0, m_originalColumnIndex = 0;
    int m_printingRowIndex = 0, m_printingColumnIndex = 0;
    QPoint m_paginateStart;
    double m_firstPartY = 0;
    bool m_isLastPart = false;
    TvdxTablePagination m_currentPrintPart = tpAcrossThenDown;
    bool m_isNewPage = false;
    // The next part starts on a page just begun.
    bool m_onFreshPage = false;
    QList<TvdxComponent *> m_tempList;
    quint32 m_lastUpdateValue = 0;
    QString m_lastProgressMessage;
    bool m_savedTerminated = false;
    QHash<const TvdxComponent *, int> m_resultIndex;
};

// Copies every printed cell whole into a result table of real cells.
class TvdxTableBuilder : public TvdxCustomTableBuilder {
    Q_OBJECT
public:
    explicit TvdxTableBuilder(TvdxTableObject *sourceTable);

protected:
    void CopyCell(int srcCol, int srcRow, int dstCol, int dstRow) override;
    void PresentPart(TvdxTableObject *table) override;
    void UnpresentPart(TvdxTableObject *) override {}
};

// The builder class tables create: the result-table builder where that
// module is linked, else the plain one.
using TvdxTableBuilderClass = std::function<TvdxCustomTableBuilder *(TvdxTableObject *sourceTable)>;
TvdxTableBuilderClass &vdxTableBuilderClass();
TvdxCustomTableBuilder *vdxCreateTableBuilder(TvdxTableObject *sourceTable);
