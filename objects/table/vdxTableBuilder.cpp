// The builder's print calls: rows and columns of the template copied into
// the result, the cells evaluated; and the plain builder.
#include "objects/table/vdxTableBuilder.h"

#include "objects/table/vdxStateTableObject.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxClass_report.h"

// The class is a function static, built on the first call, so code that registers a builder class
// through the returned reference works in whatever order the program's globals start.
TvdxTableBuilderClass &vdxTableBuilderClass()
{
    static TvdxTableBuilderClass cls;
    return cls;
}

TvdxCustomTableBuilder *vdxCreateTableBuilder(TvdxTableObject *sourceTable)
{
    TvdxTableBuilderClass &cls = vdxTableBuilderClass();
    if (cls)
        return cls(sourceTable);
    return new TvdxTableBuilder(sourceTable);
}

// ---------------------------------------------------------------------------
TvdxCustomTableBuilder::TvdxCustomTableBuilder(TvdxTableObject *sourceTable)
    : m_sourceTable(sourceTable), m_report(sourceTable ? sourceTable->Report() : nullptr)
{
}

// The table that owns the builder takes its parts back before it frees it.
TvdxCustomTableBuilder::~TvdxCustomTableBuilder() = default;

const QMetaObject *TvdxCustomTableBuilder::GetResultTableClass() const { return &TvdxTableObject::staticMetaObject; }

// Takes ownership of the table and frees the one it replaces. The source may be null, in which
// case the fixed cell sizes below apply.
void TvdxCustomTableBuilder::setResultTable(TvdxTableObject *table)
{
    m_resultTable.reset(table);
    if (!table)
        return;
    table->AssignOriginals(m_sourceTable);
    table->AttachBuilder(this);
    table->SetDefaultCellWidth(m_sourceTable ? m_sourceTable->DefaultCellWidth() : 75.5906);
    table->SetDefaultCellHeight(m_sourceTable ? m_sourceTable->DefaultCellHeight() : 18.89765);
}

int TvdxCustomTableBuilder::ColumnCount() const { return m_resultTable ? m_resultTable->ColumnCount() : 0; }

int TvdxCustomTableBuilder::RowCount() const { return m_resultTable ? m_resultTable->RowCount() : 0; }

TvdxCellData *TvdxCustomTableBuilder::GetCellData(int, int) { return nullptr; }

// Shows "Filling table : columns x rows" each time the result has grown by
// 20000 cells.
void TvdxCustomTableBuilder::progress()
{
    // The counts are unsigned: if the table were smaller than at the last message, the subtraction
    // would wrap to a huge value, and the second test catches that. With 24000 cells at the last
    // message, 43000 show nothing and 44000 show the next.
    const quint32 n = quint32(ColumnCount()) * quint32(RowCount());
    if ((n - m_lastUpdateValue) / 20000 == 0 || m_lastUpdateValue >= n)
        return;
    m_lastUpdateValue = n;
    m_lastProgressMessage = QStringLiteral("Filling table : %1 x %2").arg(ColumnCount()).arg(RowCount());
    if (m_report)
        m_report->SetProgressMessage(m_lastProgressMessage, false, true);
}

TvdxCustomTableRow *TvdxCustomTableBuilder::newResultRow(int sourceIndex, TvdxTableBandType bandType)
{
    TvdxCustomTableRow *src = m_sourceTable->Rows(sourceIndex);
    TvdxCustomTableRow *row = m_resultTable->CreateTableRow();
    row->AssignSettings(src);
    row->AssignOriginals(src);
    row->SetPageBreak(m_pageBreak);
    // Span correction is held off while the row goes in, and the earlier lock state is put back,
    // so a lock the caller set survives.
    const bool locked = m_resultTable->LockCorrectSpans();
    m_resultTable->SetLockCorrectSpans(true);
    // Read before AddRow, the count is the index the row is about to get: the first row is 0.
    m_resultIndex.insert(row, m_resultTable->RowCount());
    m_resultTable->AddRow(row);
    m_resultTable->SetLockCorrectSpans(locked);
    row->SetBandType(bandType);
    if (bandType == tbHeader)
        m_fixedRows.append(row);
    else if (vdxIsFooterBand(bandType))
        m_fixedFooterRows.append(row);
    return row;
}

TvdxTableColumn *TvdxCustomTableBuilder::newResultColumn(int sourceIndex, TvdxTableBandType bandType)
{
    TvdxTableColumn *src = m_sourceTable->Columns(sourceIndex);
    TvdxTableColumn *col = m_resultTable->CreateColumnObject();
    col->AssignSettings(src);
    col->AssignOriginals(src);
    col->SetPageBreak(m_pageBreak);
    const bool locked = m_resultTable->LockCorrectSpans();
    m_resultTable->SetLockCorrectSpans(true);
    m_resultIndex.insert(col, m_resultTable->ColumnCount());
    m_resultTable->AddColumn(col);
    m_resultTable->SetLockCorrectSpans(locked);
    col->SetBandType(bandType);
    if (bandType == tbHeader)
        m_fixedColumns.append(col);
    else if (vdxIsFooterBand(bandType))
        m_fixedFooterColumns.append(col);
    return col;
}

// The first call fixes the order of printing for the whole build. If it is PrintRow, rows lead:
// each PrintRow adds a result row and the PrintColumn calls after it fill that row's cells. If it
// is PrintColumn, the roles swap and PrintRow does the copying. For example, PrintRow(0),
// PrintColumn(0), PrintColumn(1), PrintRow(1), PrintColumn(0) copies the template cells (0, 0),
// (1, 0) and (0, 1) to the same places in the result.
void TvdxCustomTableBuilder::PrintRow(int index, TvdxTableBandType bandType)
{
    // A row the template does not have prints nothing.
    if (!m_resultTable || !m_sourceTable || !m_sourceTable->Rows(index))
        return;
    progress();
    m_originalRowIndex = index;
    if (m_dataPrinting == pdNone)
        m_isRowPriority = true;
    if (m_isRowPriority) {
        if (m_dataPrinting == pdNone)
            m_printingRowIndex = 0;
        else if (m_dataPrinting == pdColumn)
            ++m_printingRowIndex;
        newResultRow(index, bandType);
    } else {
        // Coming from PrintColumn means a new column has just begun, so its cells start again at
        // the top row.
        if (m_dataPrinting == pdColumn)
            m_printingRowIndex = 0;
        else
            ++m_printingRowIndex;
        TvdxCustomTableRow *row = m_resultTable->Rows(m_printingRowIndex);
        // The first column creates the result rows as it goes down; later columns find them and
        // only copy cells into them.
        if (!row)
            row = newResultRow(index, bandType);
        row->SetPageBreak(m_pageBreak);
        CopyCell(m_originalColumnIndex, index, m_printingColumnIndex, m_printingRowIndex);
    }
    m_dataPrinting = pdRow;
    // A page break applies to the one row or column printed next, so it is used up here.
    m_pageBreak = false;
}

void TvdxCustomTableBuilder::PrintRows(int startIndex)
{
    if (!m_sourceTable)
        return;
    // A negative start counts as 0, and one past the last row prints nothing.
    for (int i = std::max(startIndex, 0); i < m_sourceTable->RowCount(); ++i)
        PrintRow(i, tbData);
}

// The mirror image of PrintRow: columns lead only when a column was printed first; under a leading
// row this call copies the cell.
void TvdxCustomTableBuilder::PrintColumn(int index, TvdxTableBandType bandType)
{
    if (!m_resultTable || !m_sourceTable || !m_sourceTable->Columns(index))
        return;
    progress();
    m_originalColumnIndex = index;
    if (m_dataPrinting == pdNone)
        m_isRowPriority = false;
    if (!m_isRowPriority) {
        if (m_dataPrinting == pdNone)
            m_printingColumnIndex = 0;
        else if (m_dataPrinting == pdRow)
            ++m_printingColumnIndex;
        newResultColumn(index, bandType);
    } else {
        if (m_dataPrinting == pdRow)
            m_printingColumnIndex = 0;
        else
            ++m_printingColumnIndex;
        TvdxTableColumn *col = m_resultTable->Columns(m_printingColumnIndex);
        if (!col)
            col = newResultColumn(index, bandType);
        col->SetPageBreak(m_pageBreak);
        CopyCell(index, m_originalRowIndex, m_printingColumnIndex, m_printingRowIndex);
    }
    m_dataPrinting = pdColumn;
    m_pageBreak = false;
}

void TvdxCustomTableBuilder::PrintColumns(int startIndex)
{
    if (!m_sourceTable)
        return;
    for (int i = std::max(startIndex, 0); i < m_sourceTable->ColumnCount(); ++i)
        PrintColumn(i, tbData);
}

// ---------------------------------------------------------------------------
void TvdxCustomTableBuilder::AddFixedColumn(TvdxTableColumn *column, TvdxTableObject *table)
{
    // Lent, not given: the column stays in the result table's ownership, and ClearOutTable only
    // takes it out of the part.
    table->LendObject(column);
}

void TvdxCustomTableBuilder::AddFooterColumn(TvdxTableColumn *column, TvdxTableObject *table)
{
    table->LendObject(column);
}

void TvdxCustomTableBuilder::AddFooterRow(TvdxCustomTableRow *row, TvdxTableObject *table) { table->LendObject(row); }

void TvdxCustomTableBuilder::AddFixedRow(TvdxCustomTableRow *row, TvdxTableObject *table) { table->LendObject(row); }

void TvdxCustomTableBuilder::ClearOutTable(TvdxTableObject *table)
{
    if (!table)
        return;
    UnpresentPart(table);
    table->LockObjectsUpdate();
    // Lent rows and columns go back; the pieces rows were cut into are the
    // table's own, and exactly of the plain row class.
    TvdxObjectsNotifyList &list = table->Objects();
    // From the end, because removing an object shifts those after it.
    for (int i = list.Count() - 1; i >= 0; --i) {
        // The class is compared exactly below, where qobject_cast would also match classes derived
        // from TvdxTableRow and so delete too much.
        TvdxComponent *c = list[i];
        if (table->IsLent(c))
            list.Delete(i);
        else if (c->metaObject() == &TvdxTableRow::staticMetaObject)
            delete c;
        else
            list.Delete(i);
    }
    table->UnlockObjectsUpdate();
}

QList<int> TvdxCustomTableBuilder::outColumnIndices(TvdxTableObject *table) const
{
    QList<int> out;
    for (TvdxComponent *c : table->Objects().List())
        if (qobject_cast<TvdxTableColumn *>(c))
            out.append(ResultIndex(c));
    return out;
}

TvdxCustomTableRow *TvdxCustomTableBuilder::SplitResultRow(TvdxCustomTableRow *row, double aHeight, bool &isLastPart)
{
    return m_resultTable->SplitRowPart(row, aHeight, isLastPart);
}

// ---------------------------------------------------------------------------
TvdxTableBuilder::TvdxTableBuilder(TvdxTableObject *sourceTable) : TvdxCustomTableBuilder(sourceTable)
{
    auto *result = new TvdxTableObject();
    setResultTable(result);
}

void TvdxTableBuilder::CopyCell(int srcCol, int srcRow, int dstCol, int dstRow)
{
    TvdxTableCell *src = m_sourceTable->Cells(srcCol, srcRow);
    TvdxTableCell *dst = ResultTable()->Cells(dstCol, dstRow);
    if (!src || !dst)
        return;
    // The template cell is evaluated in place and copied before AfterPrint, so the result takes
    // the values it holds for the current data.
    src->BeforePrint();
    src->GetData();
    dst->AssignAllWithOriginals(src);
    dst->SetName(QString());
    src->AfterPrint();
}

// The rows of the plain result hold every column's cell: a part that shows
// other columns gets copies of the rows with just those.
void TvdxTableBuilder::PresentPart(TvdxTableObject *table)
{
    const QList<int> columns = outColumnIndices(table);
    // With three result columns, a part showing 0, 1, 2 can use the lent rows as they are, while
    // one showing 0, 2 needs copies.
    bool identity = columns.size() == ResultTable()->ColumnCount();
    for (int i = 0; identity && i < columns.size(); ++i)
        identity = columns[i] == i;
    if (identity)
        return;
    TvdxObjectsNotifyList &list = table->Objects();
    for (int i = 0; i < list.Count(); ++i) {
        auto *row = qobject_cast<TvdxCustomTableRow *>(list[i]);
        if (!row || !table->IsLent(row))
            continue;
        // The copy is not lent and is exactly a TvdxTableRow, which is how ClearOutTable knows to
        // delete it.
        auto *copy = new TvdxTableRow();
        copy->AssignSettings(row);
        copy->AssignOriginals(row);
        copy->SetOwnReport(row->Report());
        for (int x : columns)
            if (TvdxTableCell *cell = row->Cells(x)) {
                auto *c = new TvdxTableCell();
                c->AssignAllWithOriginals(cell);
                c->SetName(QString());
                c->SetParent(copy);
            }
        // The lent row leaves the list undeleted; the copy joins at the end and moves to the freed
        // place, so the row order and the loop index both hold. In a list of 10, the row at 3 goes
        // out, the copy arrives at 9 and is moved to 3.
        list.Delete(i);
        copy->TvdxComponent::SetParent(table);
        list.Move(list.Count() - 1, i);
    }
}
