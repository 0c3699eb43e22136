/*
 * Columns and rows sit in one object list of their table, columns first, so a row's number is its
 * list position less the column count. Constructors take default sizes from an owning table,
 * SetParent accepts only tables, and the destructors detach the object before the table corrects
 * its spans. Rows own their cells and refresh a cell's index when it is fetched. When a row has to
 * be cut, GetSplitPart measures the cells, copies the fitting part into a new row and then turns
 * this row into the rest, in that order.
 */
#include "objects/table/vdxTableRowColumn.h"

#include "objects/table/vdxTableObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vdxTableRowColumn_cpp {

bool rowDiffers(double a, double b) { return std::abs(a - b) > 1e-12; }
// Heights up to this size count as nothing when a row is cut, so rounding does not produce an
// extra part.
constexpr double kRowSplitEps = 0.0001;

} // namespace vdxTableRowColumn_cpp

using namespace vdxTableRowColumn_cpp;

// ---------------------------------------------------------------------------
TvdxTableRowColumnBase::TvdxTableRowColumnBase(TvdComponent *owner) : TvdxComponent(owner)
{
    SetvdComponentStyle(vdComponentStyle() | csContained);
}

TvdxTableObject *TvdxTableRowColumnBase::ParentTable() const { return qobject_cast<TvdxTableObject *>(Parent()); }

TvdxReport *TvdxTableRowColumnBase::Report() const
{
    // A part made by GetSplitPart has no table to reach the report through, so the report given to
    // it comes first.
    if (m_ownReport)
        return m_ownReport;
    return TvdxComponent::Report();
}

void TvdxTableRowColumnBase::CreateUniqueNames()
{
    if (Name().isEmpty())
        CreateUniqueName();
}

void TvdxTableRowColumnBase::AssignSettings(const TvdxTableRowColumnBase *source)
{
    if (!source)
        return;
    m_autoSize = source->m_autoSize;
}

// Sizes below zero are ignored; beyond any paper they are cut down, so
// that sums over a table stay finite.
void TvdxTableRowColumnBase::SetWidth(long double value)
{
    // NaN fails the first comparison and infinity the second, so both leave the old width; 2e6
    // becomes 1e6.
    if (value >= 0 && std::isfinite(double(value)))
        TvdxComponent::SetWidth(std::min<long double>(value, kMaxSize));
}

void TvdxTableRowColumnBase::SetHeight(long double value)
{
    if (value >= 0 && std::isfinite(double(value)))
        TvdxComponent::SetHeight(std::min<long double>(value, kMaxSize));
}

void TvdxTableRowColumnBase::SetParent(TvdxComponent *value)
{
    if (value && !qobject_cast<TvdxTableObject *>(value))
        return;
    TvdxComponent::SetParent(value);
    // Setting the flag to its present value runs the setter again now that the new parent is in
    // place.
    if (value)
        SetParentFont(ParentFont());
}

void TvdxTableRowColumnBase::SetIsSelected(bool value)
{
    TvdxComponent::SetIsSelected(value);
    if (TvdxTableObject *t = ParentTable())
        t->SetTableActive(value);
}

// ---------------------------------------------------------------------------
TvdxTableColumn::TvdxTableColumn(TvdComponent *owner) : TvdxTableRowColumnBase(owner)
{
    auto *table = qobject_cast<TvdxTableObject *>(owner);
    SetWidth(table ? table->DefaultCellWidth() : 75.5906);
}

TvdxTableColumn::~TvdxTableColumn()
{
    TvdxTableObject *table = ParentTable();
    if (!table)
        return;
    // The position has to be read before detaching, because afterwards the list no longer holds
    // this column.
    const int index = table->Objects().IndexOf(this);
    TvdxComponent::SetParent(nullptr);
    // The column is already out of the list here: the last of three has index 2 while two remain,
    // hence <= and not <.
    if (index >= 0 && index <= table->ColumnCount())
        table->CorrectColumnSpans(index, -1);
    table->notifyDesigner();
}

// Limits are written only when they differ from a new column's.
bool TvdxTableColumn::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "MinWidth") == 0)
        return rowDiffers(m_minWidth, 0);
    if (qstrcmp(propName, "MaxWidth") == 0)
        return rowDiffers(m_maxWidth, 75.5906);
    return TvdxTableRowColumnBase::IsPropertyStored(propName);
}

void TvdxTableColumn::SetParent(TvdxComponent *value)
{
    if (value && !qobject_cast<TvdxTableObject *>(value))
        return;
    TvdxTableRowColumnBase::SetParent(value);
    if (!value)
        return;
    // Columns come first: this one goes before the first row.
    TvdxObjectsNotifyList &list = value->Objects();
    const int from = list.IndexOf(this);
    int to = 0;
    // With C0 C1 R0 R1 and a new column at 4, the scan stops at R0 and the column moves from 4 to
    // 2. A column already among the columns stops the scan at itself and stays.
    while (to < list.Count() && qobject_cast<TvdxTableColumn *>(list[to]) && list[to] != this)
        ++to;
    if (from > to)
        list.Move(from, to);
}

void TvdxTableColumn::AssignSettings(const TvdxTableRowColumnBase *source)
{
    TvdxTableRowColumnBase::AssignSettings(source);
    if (auto *c = qobject_cast<const TvdxTableColumn *>(source)) {
        m_minWidth = c->m_minWidth;
        m_maxWidth = c->m_maxWidth;
        SetWidth(c->Width());
    }
}

// ---------------------------------------------------------------------------
TvdxCustomTableRow::TvdxCustomTableRow(TvdComponent *owner) : TvdxTableRowColumnBase(owner)
{
    auto *table = qobject_cast<TvdxTableObject *>(owner);
    SetHeight(table ? table->DefaultCellHeight() : 18.89765);
}

TvdxCustomTableRow::~TvdxCustomTableRow()
{
    TvdxTableObject *table = ParentTable();
    if (!table)
        return;
    // Taken while the row is still in the list; with 3 columns, list position 5 is row 2.
    const int index = table->Objects().IndexOf(this) - table->ColumnCount();
    TvdxComponent::SetParent(nullptr);
    if (index >= 0 && !table->LockCorrectSpans())
        table->CorrectRowSpans(index, -1);
    table->notifyDesigner();
}

TvdxTableCell *TvdxCustomTableRow::GetCell(int index) const
{
    if (index < 0 || index >= Objects().Count())
        return nullptr;
    auto *cell = qobject_cast<TvdxTableCell *>(Objects()[index]);
    // The index is refreshed here only, so after cells are moved or removed a cell's own index is
    // stale until it is fetched again.
    if (cell)
        cell->SetIndex(index);
    return cell;
}

void TvdxCustomTableRow::SetCellCount(int value)
{
    TvdxTableObject *table = ParentTable();
    const bool named = !(table && table->IsDynamicTable());
    // Ends only because each new cell, created with this row as owner, raises CellCount.
    while (CellCount() < value)
        CreateTableCell(CellCount(), named);
}

void TvdxCustomTableRow::CorrectCells(int index, int delta)
{
    if (index < 0)
        return;
    // One call removes or inserts a single cell, whatever the size of delta. An index past the end
    // removes nothing, since deleting null has no effect.
    if (delta <= 0) {
        delete GetCell(index);
        return;
    }
    TvdxTableObject *table = ParentTable();
    TvdxTableCell *cell = CreateTableCell(index, !(table && table->IsDynamicTable()));
    const int from = Objects().IndexOf(cell);
    // The target is limited to the last position: index 9 in a row that had 3 cells puts the new
    // one at 3.
    Objects().Move(from, std::min(index, Objects().Count() - 1));
}

TvdxTableCell *TvdxCustomTableRow::CreateTableCell(int index, bool setUniqueName)
{
    auto *cell = new TvdxTableCell(this);
    cell->SetIndex(index);
    if (setUniqueName)
        cell->CreateUniqueName(Report());
    return cell;
}

void TvdxCustomTableRow::CreateUniqueNames()
{
    TvdxTableRowColumnBase::CreateUniqueNames();
    for (TvdxComponent *c : Objects().List())
        if (c->Name().isEmpty())
            c->CreateUniqueName();
}

bool TvdxCustomTableRow::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "MinHeight") == 0)
        return rowDiffers(m_minHeight, 0);
    if (qstrcmp(propName, "MaxHeight") == 0)
        return rowDiffers(m_maxHeight, 0);
    return TvdxTableRowColumnBase::IsPropertyStored(propName);
}

// A row stays at the table's left edge, whatever position is asked for.
void TvdxCustomTableRow::SetLeft(long double) { TvdxTableRowColumnBase::SetLeft(0); }

void TvdxCustomTableRow::AssignSettings(const TvdxTableRowColumnBase *source)
{
    TvdxTableRowColumnBase::AssignSettings(source);
    if (auto *r = qobject_cast<const TvdxCustomTableRow *>(source)) {
        m_allowSplit = r->m_allowSplit;
        m_minHeight = r->m_minHeight;
        m_maxHeight = r->m_maxHeight;
        SetHeight(r->Height());
    }
}

// Cuts the part of the row that fits: every cell keeps what fits of its
// text and objects, the part takes a copy of that, and the row keeps the rest.
TvdxCustomTableRow *TvdxCustomTableRow::GetSplitPart(double aHeight, bool &isLastPart)
{
    // On this return isLastPart keeps the caller's value.
    if (!m_allowSplit)
        return nullptr;
    TvdxTableObject *table = ParentTable();
    int rowIndex = -1;
    if (table) {
        rowIndex = table->Objects().IndexOf(this) - table->ColumnCount();
        if (table->IsLent(this) || rowIndex < 0)
            rowIndex = -1;
    }
    const double saved = double(Height());
    double H = 0;
    bool anySplit = false, someFits = false;
    const int n = CellCount();
    std::vector<bool> cellSplit(size_t(std::max(n, 0)), false);
    for (int i = 0; i < n; ++i) {
        TvdxTableCell *cell = GetCell(i);
        if (!cell)
            continue;
        if (rowIndex >= 0) {
            // The height is put back after the bounds are set, so the split below starts from the
            // cell's own height.
            const long double h = cell->Height();
            table->SetCellBounds(cell, i, rowIndex);
            cell->SetHeight(h);
        }
        bool split = false;
        const double h = cell->SplitObjects(aHeight, split);
        cellSplit[size_t(i)] = split;
        H = std::max(H, h);
        anySplit |= split;
        // H is the largest height so far, not this cell's own.
        if (H < kRowSplitEps || H > aHeight)
            cell->SetHeight(cell->SaveHeight());
        else
            someFits = true;
    }
    // With nothing cut and H = 80, a row of 150 gives P = 100 for aHeight 100 and P = 150 for
    // aHeight 200. Once a cell was cut, P is H.
    double P;
    if (!anySplit && H < aHeight && aHeight <= saved)
        P = aHeight;
    else if (!anySplit && aHeight > saved && saved > H)
        P = saved;
    else
        P = H;
    if (P > kRowSplitEps)
        m_isSplit = false;

    TvdxCustomTableRow *part = nullptr;
    if (someFits || anySplit || saved - P > kRowSplitEps) {
        part = new TvdxTableRow();
        // The copy must precede the last loop, which resets the heights and split state of this
        // row's cells for the rest.
        part->AssignAllWithOriginals(this);
        part->SetName(QString());
        for (TvdxComponent *c : part->Objects().List())
            c->SetName(QString());
        part->SetOwnReport(Report());
        part->SetHeight(P);
        // Nothing remains of the row, so shorter cells in the part are stretched: with P = 100 a
        // cell of 60 has its anchors applied for 40 more.
        if (saved - P <= kRowSplitEps)
            for (TvdxComponent *c : part->Objects().List())
                if (c->Height() <= P - kRowSplitEps) {
                    c->UnlockAnchorsUpdate();
                    c->ApplyAnchors(0, P - c->Height());
                    c->LockAnchorsUpdate();
                }
    }
    for (int i = 0; i < n; ++i) {
        TvdxTableCell *cell = GetCell(i);
        if (!cell)
            continue;
        cell->SetHeight(P - cell->ContainerPadding()->BottomPading());
        // A saved height of 150 less a part of 100 leaves 50 for the next cut.
        cell->SetSaveHeight(cell->SaveHeight() - P);
        cell->CleanSplit();
        if (cellSplit[size_t(i)])
            m_isSplit = true;
    }
    // Decided by cut cells, not by the height left over. If P was practically zero and no cell was
    // cut, the flag from the previous cut still counts.
    isLastPart = !m_isSplit;
    SetHeight(saved - P);
    return part;
}
