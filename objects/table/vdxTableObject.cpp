// The table itself: counts, access by index, growing and shrinking,
// moving, joining and splitting, and the objects it lists without owning.
#include "objects/table/vdxTableObject.h"

#include "core/vdxRes.h"
#include "objects/table/design/vdxTableDesignState.h"
#include "objects/table/vdxStateTableObject.h"
#include "objects/table/vdxTableBuilder.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <algorithm>
#include <limits>

TvdxTableObject::TvdxTableObject(TvdComponent *owner) : TvdxStretcheable(owner)
{
    SetvdComponentStyle(vdComponentStyle() | csObjectsContainer);
}

TvdxTableObject::~TvdxTableObject()
{
    m_lockObjectsUpdate = true;
    m_lockCorrectSpans = true;
    // Parts of a print cut short: what is lent goes back, what the parts
    // own goes with the table.
    DropLentObjects();
    m_brakeToRows.clear();
    if (m_ownBuilder)
        m_ownBuilder->ClearOutTable(this);
    m_ownBuilder.reset();
    m_tableBuilder = nullptr;
    if (m_savedTable)
        m_savedTable->AttachBuilder(nullptr);
    m_savedTable.reset();
    m_brakeTo.reset();
    Clear();
}

TvdxTableObject *TvdxTableObject::DesignCreate(TvdComponent *owner, int flags)
{
    return TvdxComponent::DesignCreate<TvdxTableObject>(owner, flags);
}

void TvdxTableObject::DesignInit(int flags)
{
    Q_UNUSED(flags)
    m_boundsUpdating = true;
    m_lockObjectsUpdate = true;
    SetColumnCount(5);
    SetRowCount(5);
    m_lockObjectsUpdate = false;
    notifyDesigner();
    UpdateBounds();
    // Kept until the table is first drawn.
    m_boundsUpdating = true;
}

TvdxTableObject *TvdxTableObject::HoldingTable() const { return m_brakeTo.get(); }

// Counts follow the child list; names go to the report's index as usual.
void TvdxTableObject::ObjectListNotify(TvdxComponent *item, TvdxObjectsNotifyList::Action action)
{
    if (item && action != TvdxObjectsNotifyList::lnExtracted) {
        const int d = action == TvdxObjectsNotifyList::lnAdded ? 1 : -1;
        if (qobject_cast<TvdxTableColumn *>(item))
            m_columnCount += d;
        else if (qobject_cast<TvdxCustomTableRow *>(item))
            m_rowCount += d;
        else
            m_countsDirty = true;
    }
    TvdxStretcheable::ObjectListNotify(item, action);
}

void TvdxTableObject::recount() const
{
    m_countsDirty = false;
    m_columnCount = m_rowCount = 0;
    for (TvdxComponent *c : Objects().List()) {
        if (qobject_cast<TvdxTableColumn *>(c))
            ++m_columnCount;
        else if (qobject_cast<TvdxCustomTableRow *>(c))
            ++m_rowCount;
    }
}

void TvdxTableObject::notifyDesigner()
{
    if (m_lockObjectsUpdate || !IsDesigning())
        return;
    if (TvdxReport *r = Report())
        if (TvdxCustomDesigner *d = r->Designer())
            d->ReloadObjects(false); // the moved or added parts stay selected
}

void TvdxTableObject::LockObjectsUpdate()
{
    m_lockCorrectSpans = true;
    m_lockObjectsUpdate = true;
}

void TvdxTableObject::UnlockObjectsUpdate()
{
    m_lockCorrectSpans = false;
    m_lockObjectsUpdate = false;
}

// ---------------------------------------------------------------------------
TvdxTableColumn *TvdxTableObject::Columns(int index) const
{
    if (index < 0 || index >= ColumnCount() || index >= Objects().Count())
        return nullptr;
    auto *col = qobject_cast<TvdxTableColumn *>(Objects()[index]);
    if (col)
        col->SetIndex(index);
    return col;
}

TvdxCustomTableRow *TvdxTableObject::Rows(int index) const
{
    const int at = ColumnCount() + index;
    if (index < 0 || index >= RowCount() || at >= Objects().Count())
        return nullptr;
    auto *row = qobject_cast<TvdxCustomTableRow *>(Objects()[at]);
    if (row)
        row->SetIndex(index);
    return row;
}

TvdxTableCell *TvdxTableObject::Cells(int x, int y) const
{
    if (x < 0 || x >= ColumnCount())
        return nullptr;
    TvdxCustomTableRow *row = Rows(y);
    return row ? row->Cells(x) : nullptr;
}

// Made loose: inserting it gives it its place and its cells.
TvdxTableColumn *TvdxTableObject::CreateColumnObject()
{
    auto *col = new TvdxTableColumn();
    col->SetWidth(m_defaultCellWidth);
    return col;
}

TvdxTableColumn *TvdxTableObject::CreateNamedColumn()
{
    TvdxTableColumn *col = CreateColumnObject();
    col->CreateUniqueName(Report());
    return col;
}

TvdxCustomTableRow *TvdxTableObject::CreateTableRow() { return new TvdxTableRow(); }

TvdxCustomTableRow *TvdxTableObject::CreateNamedRow()
{
    TvdxCustomTableRow *row = CreateTableRow();
    row->SetHeight(m_defaultCellHeight);
    row->CreateUniqueName(Report());
    return row;
}

// ---------------------------------------------------------------------------
void TvdxTableObject::AddColumn(TvdxTableColumn *value)
{
    if (!value)
        return;
    if (value->Parent() != this)
        value->TvdxComponent::SetParent(nullptr);
    InsertColumn(ColumnCount(), value);
}

void TvdxTableObject::AddRow(TvdxCustomTableRow *value)
{
    if (!value)
        return;
    if (value->Parent() != this)
        value->TvdxComponent::SetParent(nullptr);
    InsertRow(RowCount(), value);
}

void TvdxTableObject::InsertColumn(int index, TvdxTableColumn *value)
{
    if (!value || index < 0)
        return;
    const int at = value->Parent() == this ? Objects().IndexOf(value) : -1;
    if (at >= 0 && at < ColumnCount()) {
        // Already this table's: it moves, with its cells.
        const int from = at;
        const int to = std::min(index, ColumnCount() - 1);
        if (from == to)
            return;
        Objects().Move(from, to);
        for (int y = 0; y < RowCount(); ++y)
            if (TvdxCustomTableRow *row = Rows(y); row && from < row->Objects().Count())
                row->Objects().Move(from, std::min(to, row->Objects().Count() - 1));
        UpdateSpans();
        notifyDesigner();
        return;
    }
    value->TvdxComponent::SetParent(nullptr);
    index = std::min(index, ColumnCount());
    // Taking a parent appends: the new column is last.
    value->TvdxComponent::SetParent(this);
    Objects().Move(Objects().Count() - 1, index);
    CorrectColumnSpans(index, 1);
    notifyDesigner();
}

void TvdxTableObject::InsertRow(int index, TvdxCustomTableRow *value)
{
    if (!value || index < 0)
        return;
    const int at = value->Parent() == this ? Objects().IndexOf(value) - ColumnCount() : -1;
    if (at >= 0 && at < RowCount()) {
        const int from = at;
        const int to = std::min(index, RowCount() - 1);
        if (from == to)
            return;
        Objects().Move(ColumnCount() + from, ColumnCount() + to);
        UpdateSpans();
        notifyDesigner();
        return;
    }
    value->TvdxComponent::SetParent(nullptr);
    index = std::min(index, RowCount());
    value->TvdxComponent::SetParent(this);
    Objects().Move(Objects().Count() - 1, ColumnCount() + index);
    value->SetCellCount(ColumnCount());
    CorrectRowSpans(index, 1);
    notifyDesigner();
}

TvdxTableColumn *TvdxTableObject::CreateNewColumn(int index)
{
    if (index < 0)
        index = ColumnCount();
    TvdxTableColumn *col = CreateColumnObject();
    InsertColumn(index, col);
    return col;
}

TvdxCustomTableRow *TvdxTableObject::CreateNewRow(int index)
{
    if (index < 0)
        index = RowCount();
    TvdxCustomTableRow *row = CreateTableRow();
    row->SetHeight(m_defaultCellHeight);
    InsertRow(index, row);
    return row;
}

namespace vdxTableObject_cpp {
void deleteThroughDesigner(TvdxComponent *obj, TvdxReport *report)
{
    if (report && report->Designer())
        report->Designer()->DeleteObject(obj);
    else
        delete obj;
}
} // namespace vdxTableObject_cpp

void TvdxTableObject::DeleteColumn(int index)
{
    if (TvdxTableColumn *col = Columns(index))
        vdxTableObject_cpp::deleteThroughDesigner(col, IsDesigning() ? Report() : nullptr);
}

void TvdxTableObject::DeleteRow(int index)
{
    if (TvdxCustomTableRow *row = Rows(index))
        vdxTableObject_cpp::deleteThroughDesigner(row, IsDesigning() ? Report() : nullptr);
}

void TvdxTableObject::MoveColumn(int index1, int index2)
{
    if (index1 < 0 || index2 < 0 || index1 >= ColumnCount() || index2 >= ColumnCount() || index1 == index2)
        return;
    const int a = std::min(index1, index2), b = std::max(index1, index2);
    auto swapAt = [a, b](TvdxObjectsNotifyList &list) {
        if (b >= list.Count())
            return;
        list.Move(b, a);
        list.Move(a + 1, b);
    };
    swapAt(Objects());
    for (int y = 0; y < RowCount(); ++y)
        if (TvdxCustomTableRow *row = Rows(y))
            swapAt(row->Objects());
    UpdateSpans();
    notifyDesigner();
}

void TvdxTableObject::SwapRows(int row1, int row2)
{
    if (row1 < 0 || row2 < 0 || row1 >= RowCount() || row2 >= RowCount() || row1 == row2)
        return;
    const int a = ColumnCount() + std::min(row1, row2), b = ColumnCount() + std::max(row1, row2);
    Objects().Move(b, a);
    Objects().Move(a + 1, b);
    UpdateSpans();
    notifyDesigner();
}

void TvdxTableObject::CorrectColumnSpans(int index, int delta)
{
    index = std::min(index, ColumnCount() + (delta < 0 ? 1 : 0));
    for (int y = 0; y < RowCount(); ++y) {
        TvdxCustomTableRow *row = Rows(y);
        if (!row)
            continue;
        row->CorrectCells(index, delta);
        if (m_lockCorrectSpans)
            continue;
        for (int x = 0; x < std::min(index, row->CellCount()); ++x) {
            TvdxTableCell *cell = row->Cells(x);
            if (!cell)
                continue;
            if (cell->Name().isEmpty() && !IsDynamicTable())
                cell->CreateUniqueName(Report());
            if (x + cell->ColSpan() > index)
                cell->SetColSpan(cell->ColSpan() + delta);
        }
    }
}

void TvdxTableObject::CorrectRowSpans(int index, int delta)
{
    if (m_lockCorrectSpans)
        return;
    index = std::min(index, RowCount() + (delta < 0 ? 1 : 0));
    for (int y = 0; y < std::min(index, RowCount()); ++y)
        for (int x = 0; x < ColumnCount(); ++x)
            if (TvdxTableCell *cell = Cells(x, y); cell && y + cell->RowSpan() > index)
                cell->SetRowSpan(cell->RowSpan() + delta);
}

namespace vdxTableObject_cpp {
// The designer's grip: a new cell looks like its neighbour.
void copyAppearance(TvdxTableCell *from, TvdxTableCell *to)
{
    if (!from || !to)
        return;
    to->SetFont(from->Font());
    to->SetFrame(from->Frame());
    to->SetFillType(from->FillType());
    to->SetFill(from->Fill());
}
} // namespace vdxTableObject_cpp

void TvdxTableObject::SetColumnCount(int value)
{
    // The count follows from the stored columns.
    if (IsLoading())
        return;
    value = std::clamp(value, 0, kMaxColumns);
    const int old = ColumnCount();
    const bool lockedObjects = m_lockObjectsUpdate;
    m_lockObjectsUpdate = true;
    m_lockCorrectSpans = true;
    while (ColumnCount() < value) {
        AddColumn(CreateNamedColumn());
        if (m_copyAppearance && ColumnCount() >= 2)
            for (int y = 0; y < RowCount(); ++y)
                vdxTableObject_cpp::copyAppearance(Cells(ColumnCount() - 2, y), Cells(ColumnCount() - 1, y));
    }
    while (ColumnCount() > value)
        DeleteColumn(ColumnCount() - 1);
    const int d = old - ColumnCount();
    if (d > 0)
        for (int y = 0; y < RowCount(); ++y)
            for (int x = 0; x < ColumnCount(); ++x)
                if (TvdxTableCell *cell = Cells(x, y); cell && x + cell->ColSpan() > ColumnCount())
                    cell->SetColSpan(cell->ColSpan() - d);
    m_lockCorrectSpans = false;
    m_lockObjectsUpdate = lockedObjects;
    notifyDesigner();
}

void TvdxTableObject::SetRowCount(int value)
{
    if (IsLoading())
        return;
    value = std::clamp(value, 0, kMaxRows);
    const int old = RowCount();
    const bool lockedObjects = m_lockObjectsUpdate;
    m_lockObjectsUpdate = true;
    m_lockCorrectSpans = true;
    while (RowCount() < value) {
        AddRow(CreateNamedRow());
        if (m_copyAppearance && RowCount() >= 2)
            for (int x = 0; x < ColumnCount(); ++x)
                vdxTableObject_cpp::copyAppearance(Cells(x, RowCount() - 2), Cells(x, RowCount() - 1));
    }
    while (RowCount() > value)
        DeleteRow(RowCount() - 1);
    m_lockCorrectSpans = false;
    m_lockObjectsUpdate = lockedObjects;
    if (RowCount() < old)
        CorrectRowSpans(RowCount(), RowCount() - old);
    notifyDesigner();
}

void TvdxTableObject::JoinSelection(int topX, int topY, int bottomX, int bottomY)
{
    constexpr int kNone = std::numeric_limits<int>::max();
    if (topX == kNone || topY == kNone || bottomX == -1 || bottomY == -1)
        for (int x = 0; x < ColumnCount(); ++x)
            for (int y = 0; y < RowCount(); ++y)
                if (TvdxTableCell *cell = Cells(x, y); cell && cell->IsSelected()) {
                    topX = std::min(topX, x);
                    topY = std::min(topY, y);
                    bottomX = std::max(bottomX, x);
                    bottomY = std::max(bottomY, y);
                }
    if (topX == kNone || topY == kNone || bottomX < 0 || bottomY < 0)
        return;
    // A block outside the table, or upside down, joins nothing.
    if (topX < 0 || topY < 0 || topX >= ColumnCount() || topY >= RowCount() || bottomX < topX || bottomY < topY)
        return;
    if (TvdxTableCell *cell = Cells(topX, topY)) {
        cell->SetIndex(topX);
        cell->SetColSpan(std::min(bottomX, ColumnCount() - 1) - topX + 1);
        cell->SetRowSpan(std::min(bottomY, RowCount() - 1) - topY + 1);
    }
}

void TvdxTableObject::SplitCell(TvdxTableCell *cell)
{
    if (!cell)
        return;
    cell->SetColSpan(1);
    cell->SetRowSpan(1);
}

void TvdxTableObject::SplitSelected()
{
    for (int x = 0; x < ColumnCount(); ++x)
        for (int y = 0; y < RowCount(); ++y)
            if (TvdxTableCell *cell = Cells(x, y); cell && cell->IsSelected()) {
                SplitCell(cell);
                return;
            }
}

// ---------------------------------------------------------------------------
void TvdxTableObject::LendObject(TvdxComponent *obj)
{
    if (obj)
        Objects().Add(obj);
}

void TvdxTableObject::DropLentObjects()
{
    TvdxObjectsNotifyList &list = Objects();
    for (int i = list.Count() - 1; i >= 0; --i)
        if (IsLent(list[i]))
            list.Delete(i);
}

void TvdxTableObject::MoveObjectsTo(TvdxTableObject *target, bool clear)
{
    DropLentObjects();
    if (target && target != this) {
        const QList<TvdxComponent *> children = Objects().List();
        for (TvdxComponent *c : children)
            c->TvdxComponent::SetParent(target);
    }
    if (clear) {
        const bool locked = m_lockCorrectSpans;
        m_lockCorrectSpans = true;
        TvdxObjectsNotifyList &list = Objects();
        while (list.Count() > 0)
            list.Delete(list.Count() - 1);
        m_lockCorrectSpans = locked;
    }
}

void TvdxTableObject::Clear()
{
    DropLentObjects();
    const bool locked = m_lockCorrectSpans;
    m_lockCorrectSpans = true;
    TvdxStretcheable::Clear();
    m_lockCorrectSpans = locked;
}

// ---------------------------------------------------------------------------
void TvdxTableObject::normalizeLoaded()
{
    // Whatever a file put in a table besides columns and rows goes; columns
    // come first; every row holds one cell per column, and only cells.
    TvdxObjectsNotifyList &list = Objects();
    for (int i = list.Count() - 1; i >= 0; --i)
        if (!qobject_cast<TvdxTableColumn *>(list[i]) && !qobject_cast<TvdxCustomTableRow *>(list[i]))
            delete list[i];
    int columns = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (qobject_cast<TvdxTableColumn *>(list[i]))
            list.Move(i, columns++);
    const bool locked = m_lockCorrectSpans;
    m_lockCorrectSpans = true;
    for (int y = 0; y < RowCount(); ++y) {
        TvdxCustomTableRow *row = Rows(y);
        if (!row)
            continue;
        TvdxObjectsNotifyList &cells = row->Objects();
        for (int i = cells.Count() - 1; i >= 0; --i)
            if (!qobject_cast<TvdxTableCell *>(cells[i]))
                delete cells[i];
        while (cells.Count() > ColumnCount())
            delete cells[cells.Count() - 1];
        row->SetCellCount(ColumnCount());
    }
    m_lockCorrectSpans = locked;
}

void TvdxTableObject::Loaded()
{
    TvdxStretcheable::Loaded();
    normalizeLoaded();
    UpdateBounds();
}

bool TvdxTableObject::IsAcceptAsChild(TvdxComponent *parent) const
{
    return qobject_cast<TvdxBand *>(parent) || qobject_cast<TvdxPage *>(parent);
}

QString TvdxTableObject::GetDescription() const { return GetResStrByName(QStringLiteral("obTable")); }

void TvdxTableObject::ApplyMirrorMode(TvdxMirrorControlModes modes)
{
    if (modes.testFlag(mcmOnlyAllowed) && !IsSelected() && !AllowMirrorMode())
        return;
    TvdxStretcheable::ApplyMirrorMode(modes);
    if (modes.testFlag(mcmRTLObjects))
        for (int i = 0; i < ColumnCount() / 2; ++i)
            MoveColumn(i, ColumnCount() - 1 - i);
}

void TvdxTableObject::AlignChildren(bool ignoreInvisible, TvdxMirrorControlModes modes)
{
    for (int x = 0; x < ColumnCount(); ++x)
        for (int y = 0; y < RowCount(); ++y) {
            TvdxTableCell *cell = Cells(x, y);
            if (!cell)
                continue;
            SetCellBounds(cell, x, y);
            if (cell->Objects().Count() == 0)
                cell->ApplyMirrorMode(modes);
            cell->AlignChildren(ignoreInvisible, modes);
        }
}
