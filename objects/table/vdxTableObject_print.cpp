// The print-time data pass of a table: the manual build with its saved
// template, the evaluation of the cells in reading order, and the end of
// the print that gives the template back.
#include "objects/table/vdxTableObject.h"

#include "objects/table/vdxStateTableObject.h"
#include "objects/table/vdxTableBuilder.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

namespace vdxTableObject_print_cpp {

// Runs a table's data pass in print and puts the template back afterwards. BeforePrint lets a
// handler or script build the table by hand; the first TableBuilder call in it moves the columns
// and rows into m_savedTable, leaving this table to take the result. GetData then either prepares
// the first built part or evaluates the cells row by row. AfterPrint returns rows held for
// splitting, has the builder paginate and gives the template back. m_tableBuilder only points at
// what m_ownBuilder owns, so both are cleared together.
template <class F>
void forCellsColumnMajor(TvdxTableObject *t, F f)
{
    for (int x = 0; x < t->ColumnCount(); ++x)
        for (int y = 0; y < t->RowCount(); ++y)
            if (TvdxTableCell *cell = t->Cells(x, y))
                f(cell);
}

} // namespace vdxTableObject_print_cpp

using namespace vdxTableObject_print_cpp;

TvdxCustomTableBuilder *TvdxTableObject::TableBuilder()
{
    if (m_tableBuilder)
        return m_tableBuilder;
    if (!m_isManualBuild)
        throw Exception(QStringLiteral("The table builder availeble only in OnManualBuild event"));
    m_savedTable = std::make_unique<TvdxStateTableObject>(Report());
    m_savedTable->AssignOriginals(this);
    m_savedTable->SetDefaultCellWidth(m_defaultCellWidth);
    m_savedTable->SetDefaultCellHeight(m_defaultCellHeight);
    m_savedTable->SetIsPrinting(IsPrinting());
    std::unique_ptr<TvdxCustomTableBuilder> builder(vdxCreateTableBuilder(m_savedTable.get()));
    m_tableBuilder = builder.get();
    m_savedTable->AttachBuilder(builder.get());
    m_ownBuilder = std::move(builder);
    // Aggregates are collected while the rows are still in this table; the next line moves them
    // out.
    m_tableBuilder->CollectAggregates(this);
    MoveObjectsTo(m_savedTable.get(), true);
    m_savedTable->UpdateBounds();
    return m_tableBuilder;
}

void TvdxTableObject::RestoreFromSavedTable()
{
    if (m_ownBuilder)
        m_ownBuilder->ClearOutTable(this);
    // The saved table lets go of the builder before the builder is destroyed, so it is not left
    // with a dangling pointer. A table that had no manual build has neither and leaves at the
    // check below, which lets AfterPrint call this every time.
    if (m_savedTable)
        m_savedTable->AttachBuilder(nullptr);
    m_ownBuilder.reset();
    m_tableBuilder = nullptr;
    if (!m_savedTable)
        return;
    // The lock keeps span correction from altering cells while columns and rows are deleted and
    // moved back one after another.
    m_lockCorrectSpans = true;
    DropLentObjects();
    // Nothing of a build stays in the table.
    while (Objects().Count() > 0)
        delete Objects()[Objects().Count() - 1];
    m_savedTable->MoveObjectsTo(this, true);
    m_lockCorrectSpans = false;
    UpdateBounds();
    m_savedTable.reset();
}

// Runs the report's handler or the table's script event; a build that made
// no builder leaves the table to print as designed.
void TvdxTableObject::runManualBuild()
{
    TvdxReport *r = Report();
    bool manual = false;
    if (r) {
        m_isManualBuild = true;
        try {
            // The script event runs only if the handler is absent or returns false.
            if (r->OnObjectManualBuild && r->OnObjectManualBuild(this))
                manual = true;
            else if (!m_onManualBuild.isEmpty()) {
                r->DoNotifyEvent(this, m_onManualBuild);
                manual = true;
            }
        } catch (...) {
            // The flag is dropped before the rethrow because TableBuilder must refuse calls
            // outside the event, and the template goes back so that a half-made build does not
            // stay.
            m_isManualBuild = false;
            RestoreFromSavedTable();
            throw;
        }
        m_isManualBuild = false;
    }
    if (manual && m_tableBuilder)
        return;
    forCellsColumnMajor(this, [](TvdxTableCell *cell) { cell->BeforePrint(); });
}

void TvdxTableObject::BeforePrint()
{
    TvdxStretcheable::BeforePrint();
    runManualBuild();
}

void TvdxTableObject::GetData()
{
    if (m_tableBuilder && m_tableBuilder->ResultTable() != this) {
        m_tableBuilder->PrepareFirstPart(this);
        if (auto *band = qobject_cast<TvdxBand *>(Parent()); band && band->Height() < m_tableBuilder->PartHeight())
            SetHeight(m_tableBuilder->PartHeight());
        return;
    }
    TvdxStretcheable::GetData();
    TvdxReport *r = Report();
    TvdxCustomEngine *engine = r ? r->Engine() : nullptr;
    struct Reset {
        TvdxCustomEngine *engine;
        ~Reset()
        {
            if (engine) {
                engine->CurTableRow = 0;
                engine->CurTableColumn = 0;
            }
        }
    } reset{engine};
    // Rows form the outer loop, so cells are evaluated left to right, then down. The engine sees
    // positions counted from 1: the cell at x 2, y 0 gives row 1, column 3. Reset puts both back
    // to 0 even if a cell throws.
    for (int y = 0; y < RowCount(); ++y)
        for (int x = 0; x < ColumnCount(); ++x) {
            TvdxTableCell *cell = Cells(x, y);
            if (!cell)
                continue;
            if (engine) {
                engine->CurTableRow = y + 1;
                engine->CurTableColumn = x + 1;
            }
            struct Restore {
                TvdxReport *r;
                QString saved;
                ~Restore()
                {
                    if (r)
                        r->SetCurObject(saved);
                }
            } restore{r, r ? r->CurObject() : QString()};
            if (r)
                r->SetCurObject(cell->Name());
            cell->GetData();
        }
}

void TvdxTableObject::AfterPrint()
{
    if (m_brakeTo) {
        returnBorrowed();
        m_brakeTo->MoveObjectsTo(this, true);
        // Cutting took the rows' heights part by part.
        for (const auto &[row, height] : m_rowHeights)
            if (row->Parent() == this) {
                row->SetHeight(height);
                row->SetIsSplit(false);
            }
        m_rowHeights.clear();
    }
    if (m_tableBuilder && m_tableBuilder->ResultTable() != this) {
        // The engine ends a band's print while it unwinds: a failure here
        // becomes an error line of the report instead of leaving it.
        try {
            m_tableBuilder->DoPaginateTo(this, Report());
        } catch (const Exception &e) {
            // Clears the builder too, so the RestoreFromSavedTable call further down finds nothing
            // left to do.
            RestoreFromSavedTable();
            if (TvdxReport *r = Report())
                r->AddError(Name() + QStringLiteral(": ") + e.message());
        }
    }
    m_boundsUpdating = true;
    LockAnchorsUpdate();
    m_brakeTo.reset();
    RestoreFromSavedTable();
    TvdxStretcheable::AfterPrint();
    m_boundsUpdating = false;
    // The template is back by now, so these are its own cells and not the built ones.
    forCellsColumnMajor(this, [](TvdxTableCell *cell) { cell->AfterPrint(); });
    UnlockAnchorsUpdate();
    UpdateBounds();
}
