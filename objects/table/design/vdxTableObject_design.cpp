// The table's behaviour on the design surface: hit zones, grid-line and grip
// drags, row and column selection and moves, and the cell overlays.
#include "objects/table/design/vdxTableDesignState.h"
#include "objects/table/vdxTableObject.h"
#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "core/vdxUtils.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"
#include "report/vdxClass_bases.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vdxTableObject_design_cpp {
// Bits of the shift state, tested with &, so other keys and buttons held at the same time do not
// disturb the test.
constexpr TvdxShiftState kAlt = 2;
constexpr TvdxShiftState kCtrl = 4;
// Both ends belong to the range, so neighbouring hit zones can share a border point and the order
// of the tests decides between them.
bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The position of a row (column) in its table; -1 when it is not there.
int indexInTable(const TvdxTableRowColumnBase *obj)
{
    // Null is allowed, so the result of rowColumnAt can be passed on directly: no object under the
    // pointer gives -1.
    TvdxTableObject *t = obj ? obj->ParentTable() : nullptr;
    if (!t)
        return -1;
    if (qobject_cast<const TvdxTableColumn *>(obj)) {
        for (int i = 0; i < t->ColumnCount(); ++i)
            if (t->Columns(i) == obj)
                return i;
        return -1;
    }
    for (int i = 0; i < t->RowCount(); ++i)
        if (t->Rows(i) == obj)
            return i;
    return -1;
}

void drawImage(QPainter &painter, TvdImageList *list, int x, int y, int index)
{
    // A missing list or an index outside it draws nothing, so the callers need no check of their
    // own.
    if (list && index >= 0 && index < list->Count())
        list->Draw(painter, x, y, index);
}
} // namespace vdxTableObject_design_cpp

TvdxTableDesignState &TvdxTableObject::DesignState()
{
    // The state is created on first use and owned by the table. IsTableActive reads m_design
    // directly, as it is const and must cope with a table that has no state yet.
    if (!m_design)
        m_design = std::make_unique<TvdxTableDesignState>();
    return *m_design;
}

bool TvdxTableObject::IsTableActive() const
{
    // The cheap flags come first; the walk over columns, rows and cells runs only when none of
    // them is set. A drag over a cell sets DragDropActive and so activates the table without a
    // selection.
    if (m_tableActive || IsSelected() || (m_design && m_design->DragDropActive))
        return true;
    // The designer's selection list marks what it holds without the parts'
    // setters: a selected column, row or cell activates the table as well.
    for (int i = 0; i < ColumnCount(); ++i)
        if (Columns(i)->IsSelected())
            return true;
    for (int y = 0; y < RowCount(); ++y) {
        const TvdxCustomTableRow *row = Rows(y);
        if (row->IsSelected())
            return true;
        for (int x = 0; x < row->CellCount(); ++x)
            if (const TvdxTableCell *cell = row->Cells(x); cell && cell->IsSelected())
                return true;
    }
    return false;
}

bool TvdxTableObject::IsInColumnSelector(double x, double y) const
{
    using namespace vdxTableObject_design_cpp;
    // The strip reaches from 20 units above the table to 2 units inside it: with the top at 100, y
    // from 80 to 102 counts. Coordinates are unscaled, so mouse positions must be divided by the
    // scale first.
    const double l = double(AbsLeft()), t = double(AbsTop());
    return inRange(x, l, l + double(Width())) && inRange(y, t - 20, t + 2);
}

bool TvdxTableObject::IsInRowSelector(double x, double y) const
{
    using namespace vdxTableObject_design_cpp;
    // The same strip on the left side. Near the top-left corner a point can lie in both strips,
    // and DoMouseDown then treats it as the row strip because it asks for that first.
    const double l = double(AbsLeft()), t = double(AbsTop());
    return inRange(x, l - 20, l + 2) && inRange(y, t, t + double(Height()));
}

bool TvdxTableObject::IsInMoveHandle(double x, double y) const
{
    using namespace vdxTableObject_design_cpp;
    // The handle covers the corner, 16 units wide and from 6 above to 16 inside, and so overlaps
    // both selector strips. DoMouseDown must test it before them, or a press on the handle would
    // be taken as a press on a strip.
    const double l = double(AbsLeft()), t = double(AbsTop());
    return inRange(x, l, l + 16) && inRange(y, t - 6, t + 16);
}

bool TvdxTableObject::IsInResizeGrip(double x, double y) const
{
    using namespace vdxTableObject_design_cpp;
    // The grip lies wholly outside the table, 2 to 24 units past the bottom-right corner. It can
    // be hit only because IsContain widens the table's area while it is active.
    const double r = double(AbsLeft() + Width()), b = double(AbsTop() + Height());
    return inRange(x, r + 2, r + 24) && inRange(y, b + 2, b + 24);
}

bool TvdxTableObject::IsContain(double x, double y) const
{
    // The zones outside the bounds count only while the table is active; an inactive table is hit
    // within its normal area alone, so the strips do not cover objects next to it.
    if (IsTableActive()
        && (IsInColumnSelector(x, y) || IsInRowSelector(x, y) || IsInMoveHandle(x, y) || IsInResizeGrip(x, y)))
        return true;
    return TvdxStretcheable::IsContain(x, y);
}

TvdxComponent *TvdxTableObject::GetContainedComponent(double x, double y, TvdxComponent *isCanContain)
{
    if (!IsContain(x, y))
        return nullptr;
    TvdxComponent *candidate = this;
    // The move handle and the grip belong to the table itself, so its parts are not searched
    // there. They are not searched either when isCanContain is given: then the table is the only
    // possible answer, if it accepts that object and is not the object itself.
    if (!IsInMoveHandle(x, y) && !IsInResizeGrip(x, y) && !isCanContain) {
        for (int i = 0; i < ColumnCount(); ++i)
            if (TvdxComponent *c = Columns(i)->GetContainedComponent(x, y, isCanContain)) {
                candidate = c;
                break;
            }
        // A point in the body lies in a column and in a row at once. Rows are searched last, so
        // their answer replaces the column's; above the table only the column strip matches and
        // the column stays.
        for (int i = 0; i < RowCount(); ++i)
            if (TvdxComponent *c = Rows(i)->GetContainedComponent(x, y, isCanContain)) {
                candidate = c;
                break;
            }
    }
    if (candidate == this)
        return isCanContain != this && IsAcceptControl(isCanContain) ? this : nullptr;
    return candidate;
}

bool TvdxTableRowColumnBase::IsContain(double x, double y) const
{
    // While designing, a column reaches from 20 units above the table down to its bottom, and a
    // row from 20 units left of it to its right edge. This makes the selector strips part of the
    // columns and rows. Otherwise the normal bounds apply.
    TvdxTableObject *t = ParentTable();
    if (!t || !(IsDesigning() || t->IsDesigning()))
        return TvdxComponent::IsContain(x, y);
    const double l = double(t->AbsLeft()), top = double(t->AbsTop());
    if (qobject_cast<const TvdxTableColumn *>(this))
        return x >= double(AbsLeft()) && x <= double(AbsLeft() + Width()) && y >= top - 20
               && y <= top + double(t->Height());
    return x >= l - 20 && x <= l + double(t->Width()) && y >= double(AbsTop()) && y <= double(AbsTop() + Height());
}

bool TvdxTableObject::DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                  TvdxInteractiveEventsParams &eventParams)
{
    const bool inherited = TvdxStretcheable::DoMouseDown(x, y, button, shift, eventParams);
    if (button == mbRight || !IsTableActive())
        return inherited;
    TvdxTableDesignState &d = DesignState();
    // Device pixels, unlike rx and ry below. DoMouseMove measures the drag from here and divides
    // the difference by the scale.
    d.LastMousePos = TPoint(x, y);
    if (eventParams.EventSender == esPreview)
        return inherited;
    const double rx = x / m_scaleX, ry = y / m_scaleY;
    if (IsInResizeGrip(rx, ry)) {
        // Starts a grip drag with no change pending. DoMouseMove works out the two differences and
        // DoMouseUp applies them, so a press without a move changes nothing.
        d.NewColumnDim = d.NewRowDim = 0;
        d.ResizeActive = true;
        eventParams.Refresh = true;
        return true;
    }
    if (IsInMoveHandle(rx, ry))
        return inherited;
    if (IsInRowSelector(rx, ry)) {
        // The point is moved 21 pixels to the right, out of the strip and into the table: at scale
        // 1 with the left edge at 100, a press at 80 is tested at 101. Finding a row only claims
        // the press; nothing is selected here.
        const double shifted = (x + 21) / m_scaleX;
        for (int i = 0; i < RowCount(); ++i)
            if (Rows(i)->IsContain(shifted, ry)) {
                eventParams.Refresh = true;
                return true;
            }
    } else if (IsInColumnSelector(rx, ry)) {
        const double shifted = (y + 21) / m_scaleY;
        for (int i = 0; i < ColumnCount(); ++i)
            if (Columns(i)->IsContain(rx, shifted)) {
                eventParams.Refresh = true;
                return true;
            }
    }
    const double l = double(AbsLeft()), t = double(AbsTop());
    // Looks for a grid line less than 2 units from the press. With the left edge at 10 and widths
    // 50 and 70 the lines are at 60 and 130, so a press at 131 picks column 1. The table's own
    // left and top edges are not lines. At a crossing both a column and a row are picked, and the
    // drag resizes both.
    d.SelectedGridCol = d.SelectedGridRow = -1;
    if (ry >= t && ry <= t + double(Height())) {
        double right = l;
        for (int i = 0; i < ColumnCount(); ++i) {
            right += double(Columns(i)->Width());
            if (std::abs(right - rx) < 2) {
                d.SelectedGridCol = i;
                break;
            }
        }
    }
    if (rx >= l && rx <= l + double(Width())) {
        double bottom = t;
        for (int i = 0; i < RowCount(); ++i) {
            bottom += double(Rows(i)->Height());
            if (std::abs(bottom - ry) < 2) {
                d.SelectedGridRow = i;
                break;
            }
        }
    }
    // Set by DoMouseMove only when a size really changes and read by DoMouseUp, so a click on a
    // line does not mark the report as modified.
    d.Modified = false;
    // True keeps TvdxTableCell::DoMouseDown from starting a cell selection on the same press.
    return d.SelectedGridCol >= 0 || d.SelectedGridRow >= 0 || inherited;
}

void TvdxTableObject::DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams)
{
    using namespace vdxTableObject_design_cpp;
    TvdxStretcheable::DoMouseMove(x, y, shift, eventParams);
    TvdxTableDesignState &d = DesignState();
    // Kept before any early return, because CellOverlayColor and the selector icons need the
    // latest pointer position, in device pixels.
    d.SelectorPoint = TPoint(x, y);
    // A running cell selection takes the whole move: grid lines, strips and the grip are not
    // looked at. This comes before the preview test, so it works there as well.
    if (d.SelectionStart.IsSet()) {
        int cx = 0, cy = 0;
        if (CellAt(x / m_scaleX, y / m_scaleY, cx, cy)) {
            TvdxTableCell *cell = Cells(cx, cy);
            if (cell->IsSelected()) {
                d.SelectionEnd.Reset();
            } else {
                d.SelectionEnd = {cx, cy, cx + cell->ColSpan() - 1, cy + cell->RowSpan() - 1};
                // The rectangle spans both ends whichever way the pointer went, and includes
                // joined cells in full. From cell (1, 1) to cell (3, 0) it gives left 1, top 0,
                // right 3, bottom 1.
                d.CellsSelection = {std::min(d.SelectionStart.Left, d.SelectionEnd.Left),
                                    std::min(d.SelectionStart.Top, d.SelectionEnd.Top),
                                    std::max(d.SelectionStart.Right, d.SelectionEnd.Right),
                                    std::max(d.SelectionStart.Bottom, d.SelectionEnd.Bottom)};
            }
        }
        eventParams.Refresh = true;
        return;
    }
    if (!IsTableActive() || eventParams.EventSender == esPreview)
        return;
    const double rx = x / m_scaleX, ry = y / m_scaleY;
    const double l = double(AbsLeft()), t = double(AbsTop());
    const double r = l + double(Width()), b = t + double(Height());
    // Taken before the splitters are recomputed below, so that a line shown until now is also
    // repainted when the pointer has left it.
    const bool splitterShown = d.HorzSplitter >= 0 || d.VertSplitter >= 0;
    const bool gridDrag = d.SelectedGridCol >= 0 || d.SelectedGridRow >= 0;
    d.ColumnSelection = IsInColumnSelector(rx, ry) && !IsInMoveHandle(rx, ry);
    d.RowSelection = IsInRowSelector(rx, ry);
    eventParams.Refresh = d.ColumnSelection || d.RowSelection || splitterShown || gridDrag;

    // Columns: the split line under the pointer, and the grip's new count.
    d.HorzSplitter = -1;
    // Past the right edge the distance is counted in default widths and rounded: with a default of
    // 50, a pointer 120 units outside gives 2.4 and so 2 new columns.
    if (d.ResizeActive && rx > r + m_defaultCellWidth)
        d.NewColumnDim = RoundInt((rx - r) / m_defaultCellWidth);
    double right = l;
    for (int i = 0; i < ColumnCount(); ++i) {
        const double left = right;
        right += double(Columns(i)->Width());
        // Inside the table the column under the pointer becomes the last one kept. With 5 columns
        // and the pointer in column 2 the result is 2 - 5 + 1 = -2, which leaves 3; in the last
        // column it is 0.
        if (d.ResizeActive && rx >= left && rx < right)
            d.NewColumnDim = i - ColumnCount() + 1;
        if (std::abs(right - rx) < 2 && ry >= t && ry <= b) {
            d.HorzSplitter = i;
            break;
        }
    }
    // Rows likewise.
    d.VertSplitter = -1;
    if (d.ResizeActive && ry > b + m_defaultCellHeight)
        d.NewRowDim = RoundInt((ry - b) / m_defaultCellHeight);
    double bottom = t;
    for (int i = 0; i < RowCount(); ++i) {
        const double top = bottom;
        bottom += double(Rows(i)->Height());
        if (d.ResizeActive && ry >= top && ry < bottom)
            d.NewRowDim = i - RowCount() + 1;
        if (std::abs(bottom - ry) < 2 && rx >= l && rx <= r) {
            d.VertSplitter = i;
            break;
        }
    }
    // The designer shows it where its own handles and guides leave room.
    if (d.HorzSplitter >= 0 || d.VertSplitter >= 0)
        eventParams.Cursor = d.HorzSplitter < 0   ? Qt::SplitVCursor
                             : d.VertSplitter < 0 ? Qt::SplitHCursor
                                                  : Qt::SizeFDiagCursor;
    if (d.HorzSplitter >= 0 || d.VertSplitter >= 0 || d.NewColumnDim != 0 || d.NewRowDim != 0)
        eventParams.Refresh = true;

    if (!gridDrag)
        return;
    const double dx = (x - d.LastMousePos.X) / m_scaleX, dy = (y - d.LastMousePos.Y) / m_scaleY;
    // Alt reverses the grid setting: with alignment on it gives a free drag, with alignment off it
    // turns alignment on for the drag.
    const bool align = eventParams.GridAlign != bool(shift & kAlt);
    // Small steps add up until they make a grid step.
    if (align && std::abs(dx) < double(eventParams.GridX) && std::abs(dy) < double(eventParams.GridY))
        return;
    // Without a change LastMousePos and the sizes stay as they are, and UpdateBounds is spared.
    if (dx == 0 && dy == 0)
        return;
    if (d.SelectedGridCol >= 0) {
        TvdxTableColumn *c = Columns(d.SelectedGridCol);
        // Only the column whose right border is dragged gets a new width; no neighbour is narrowed
        // to make up for it.
        c->SetWidth(c->Width() + dx);
        d.Modified = d.Modified || dx != 0;
    }
    if (d.SelectedGridRow >= 0) {
        TvdxCustomTableRow *row = Rows(d.SelectedGridRow);
        row->SetHeight(row->Height() + dy);
        d.Modified = d.Modified || dy != 0;
    }
    UpdateBounds();
    // Moves the starting point only after a change was applied. The steps skipped above leave it
    // alone, which is what lets them add up.
    d.LastMousePos = TPoint(x, y);
    eventParams.Refresh = true;
}

void TvdxTableObject::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                TvdxInteractiveEventsParams &eventParams)
{
    TvdxStretcheable::DoMouseUp(x, y, button, shift, eventParams);
    TvdxTableDesignState &d = DesignState();
    // Both ends must be set: a plain click has no SelectionEnd, so the selection made by the press
    // stays as it is.
    if (TvdxSelectedObjectsList *list = eventParams.SelectionList;
        list && d.SelectionStart.IsSet() && d.SelectionEnd.IsSet()) {
        list->Clear();
        for (int cx = d.CellsSelection.Left; cx <= d.CellsSelection.Right; ++cx)
            for (int cy = d.CellsSelection.Top; cy <= d.CellsSelection.Bottom; ++cy)
                if (TvdxTableCell *cell = Cells(cx, cy); cell && !cell->IsSelected())
                    list->Add(cell);
        eventParams.Refresh = true;
    }
    // Ends the cell selection in the preview too, before the return for it; otherwise the next
    // move would still extend the rectangle.
    d.SelectionStart.Reset();
    d.SelectionEnd.Reset();
    d.CellsSelection.Reset();
    if (eventParams.EventSender == esPreview)
        return;
    // Reports a grid-line drag and therefore has to come before the two fields are cleared. It
    // overwrites the flag, so the resize below sets it again.
    eventParams.Modified = (d.SelectedGridCol >= 0 || d.SelectedGridRow >= 0) && d.Modified;
    d.SelectedGridCol = d.SelectedGridRow = -1;
    d.Modified = false;
    if (d.ResizeActive && (d.NewRowDim != 0 || d.NewColumnDim != 0)) {
        // Undoes both flags and notifies the designer when the block is left, even by an exception
        // from the calls below. The flags are cleared before the notification.
        struct Restore {
            TvdxTableObject *t;
            ~Restore()
            {
                t->m_copyAppearance = false;
                t->m_lockObjectsUpdate = false;
                t->notifyDesigner();
            }
        } restore{this};
        m_copyAppearance = true;
        m_lockObjectsUpdate = true;
        // The differences are added to the present counts: 4 rows and -1 give 3. Since a shrinking
        // drag keeps the row and column under the pointer, it leaves at least one of each.
        SetRowCount(RowCount() + d.NewRowDim);
        SetColumnCount(ColumnCount() + d.NewColumnDim);
        UpdateBounds();
        eventParams.Modified = true;
    }
    // Cleared after every release outside the preview, so a grip drag that changed nothing does
    // not go on with the next move.
    d.NewColumnDim = d.NewRowDim = 0;
    d.ResizeActive = false;
}

void TvdxTableObject::DoMouseEnter(TvdxComponent *aPreviousObject, TvdxInteractiveEventsParams &eventParams)
{
    TvdxStretcheable::DoMouseEnter(aPreviousObject, eventParams);
    TvdxTableDesignState &d = DesignState();
    d.CellsSelection.Reset();
    if (eventParams.EventSender != esPreview) {
        eventParams.Refresh = true;
        // Leaving the table does not drop a picked grid line, so this does: a line held before the
        // pointer left is not dragged on when it returns.
        d.SelectedGridCol = d.SelectedGridRow = -1;
    }
}

void TvdxTableObject::DoMouseLeave(int x, int y, TvdxComponent *aNextObject, TvdxInteractiveEventsParams &eventParams)
{
    TvdxStretcheable::DoMouseLeave(x, y, aNextObject, eventParams);
    TvdxTableDesignState &d = DesignState();
    // Refresh is worked out before the selection is reset, as it depends on whether there was one
    // to wipe off.
    if (eventParams.EventSender == esPreview)
        eventParams.Refresh = d.SelectionStart.IsSet();
    d.SelectionStart.Reset();
    d.SelectionEnd.Reset();
    d.CellsSelection.Reset();
    if (eventParams.EventSender != esPreview) {
        // The same order in the designer: the old splitters and drop state decide about the
        // repaint, and only then are they cleared.
        eventParams.Refresh = d.HorzSplitter >= 0 || d.VertSplitter >= 0 || d.DragDropActive;
        d.HorzSplitter = d.VertSplitter = -1;
        d.DragDropActive = false;
        // Ends a row or column drag and also removes the drop target set by
        // TvdxDragDropRowColumnEditor, so its highlight goes away.
        d.SelectedRowCol = nullptr;
        d.SelectedRowColCount = 0;
    }
}

// Takes unscaled coordinates. The intervals are open at the far end, so a point on a shared border
// has one owner: with columns from 0 to 50 and 50 to 100, x = 50 is in column 1. On false one of
// the two indexes may still be set, so callers must check the result first.
bool TvdxTableObject::CellAt(double x, double y, int &column, int &row)
{
    column = row = -1;
    for (int i = 0; i < ColumnCount() && column < 0; ++i) {
        TvdxTableColumn *c = Columns(i);
        if (x >= double(c->AbsLeft()) && x < double(c->AbsLeft() + c->Width()))
            column = i;
    }
    for (int i = 0; i < RowCount() && row < 0; ++i) {
        TvdxCustomTableRow *r = Rows(i);
        if (y >= double(r->AbsTop()) && y < double(r->AbsTop() + r->Height()))
            row = i;
    }
    return column >= 0 && row >= 0 && Cells(column, row);
}

TColor TvdxTableObject::CellOverlayColor(int x, int y)
{
    using namespace vdxTableObject_design_cpp;
    TvdxTableDesignState &d = DesignState();
    TvdxTableCell *cell = Cells(x, y);
    TvdxTableColumn *column = Columns(x);
    TvdxCustomTableRow *row = Rows(y);
    if (!cell || !column || !row)
        return clNone;
    // From here the first matching rule decides the colour, and the hover colour goes before the
    // selected one.
    TvdxTableRowColumnBase *start = d.SelectedRowCol.data();
    const bool startIsRow = qobject_cast<TvdxCustomTableRow *>(start) != nullptr;
    const bool startIsColumn = qobject_cast<TvdxTableColumn *>(start) != nullptr;
    // Hover: the row (column) under the pointer while a row (column) is dragged.
    if (!d.SelectionStart.IsSet() && start) {
        const double px = d.SelectorPoint.X / m_scaleX, py = d.SelectorPoint.Y / m_scaleY;
        TvdxTableRowColumnBase *hovered = startIsRow ? static_cast<TvdxTableRowColumnBase *>(row) : column;
        const bool over = startIsRow ? py >= double(row->AbsTop()) && py < double(row->AbsTop() + row->Height())
                                     : px >= double(column->AbsLeft())
                                           && px < double(column->AbsLeft() + column->Width());
        // The dragged row or column shows the hover colour only while it is not selected; once
        // selected it falls through to the selected colour below.
        if ((startIsRow || startIsColumn) && over && (hovered != start || !hovered->IsSelected()))
            return vdxTableHoverColor;
    }
    // Previews the grip on existing cells: those that would remain are coloured. With 5 columns
    // and a difference of -2, columns 0 to 2 qualify.
    if (d.ResizeActive && x < ColumnCount() + d.NewColumnDim && y < RowCount() + d.NewRowDim)
        return vdxTableSelectedColor;
    if (column->IsSelected() || row->IsSelected() || cell->IsSelected())
        return vdxTableSelectedColor;
    if (start && d.SelectedRowColCount != 0) {
        const int i = startIsRow ? y : x;
        // The count is a signed distance from the start. Start 3 with count -2 gives e = 1, so 1
        // and 2 are coloured; the start itself is left to the selection test above.
        const int s = indexInTable(start), e = s + d.SelectedRowColCount;
        if (((startIsRow && row != nullptr) || startIsColumn) && i != s
            && ((i > s && i <= e) || (i < s && i >= e)))
            return vdxTableSelectedColor;
    }
    if (d.SelectionStart.IsSet() && d.CellsSelection.Contains(x, y))
        return vdxTableSelectedColor;
    return clNone;
}

// ---------------------------------------------------------------------------
TvdxTableRowColumnBase *TvdxTableRowColumnBase::rowColumnAt(int x, int y,
                                                            const TvdxInteractiveEventsParams &eventParams) const
{
    TvdxTableObject *t = ParentTable();
    if (!t)
        return nullptr;
    // The scale comes from the event here, not from the table, and a value that is not positive
    // counts as 1.
    const double scale = eventParams.Scale > 0 ? double(eventParams.Scale) : 1.0;
    const double rx = x / scale, ry = y / scale;
    const double l = double(t->AbsLeft()), top = double(t->AbsTop());
    // Looks for the same kind as this object: a column finds columns, a row finds rows. The
    // pointer may be in the selector strip or anywhere over the table; beyond that the result is
    // null.
    if (qobject_cast<const TvdxTableColumn *>(this)) {
        if (ry < top - 20 || ry > top + double(t->Height()))
            return nullptr;
        TvdxTableRowColumnBase *found = nullptr;
        for (int i = 0; i < t->ColumnCount(); ++i) {
            TvdxTableColumn *c = t->Columns(i);
            if (rx >= double(c->AbsLeft()) && rx < double(c->AbsLeft() + c->Width()))
                found = c;
        }
        return found;
    }
    if (rx < l - 20 || rx > l + double(t->Width()))
        return nullptr;
    TvdxTableRowColumnBase *found = nullptr;
    for (int i = 0; i < t->RowCount(); ++i) {
        TvdxCustomTableRow *r = t->Rows(i);
        if (ry >= double(r->AbsTop()) && ry < double(r->AbsTop() + r->Height()))
            found = r;
    }
    return found;
}

bool TvdxTableRowColumnBase::DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                         TvdxInteractiveEventsParams &eventParams)
{
    TvdxComponent::DoMouseDown(x, y, button, shift, eventParams);
    TvdxTableObject *t = ParentTable();
    if (button == mbRight || !t)
        return false;
    TvdxTableDesignState &d = t->DesignState();
    // The start of a drag. A count of 0 means that no range has been marked yet, which the release
    // handlers of rows and columns rely on.
    d.SelectedRowCol = this;
    d.SelectedRowColCount = 0;
    if (TvdxSelectedObjectsList *list = eventParams.SelectionList) {
        // The pressed object becomes the whole selection. The range loop in DoMouseUp leaves out
        // its start because it is already in the list from here.
        list->Clear();
        list->Add(this);
    }
    eventParams.Refresh = true;
    return true;
}

void TvdxTableRowColumnBase::DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams)
{
    using namespace vdxTableObject_design_cpp;
    TvdxComponent::DoMouseMove(x, y, shift, eventParams);
    TvdxTableObject *t = ParentTable();
    if (!t)
        return;
    TvdxTableDesignState &d = t->DesignState();
    // Without Ctrl the drag marks a range: from row 1, a pointer over row 4 gives 3 and over row 0
    // gives -1. With Ctrl the count is left alone, so it stays 0 and the release moves the object
    // instead.
    if (!(shift & kCtrl) && d.SelectedRowCol) {
        TvdxTableRowColumnBase *under = rowColumnAt(x, y, eventParams);
        const bool sameKind = under && under->metaObject()->inherits(
                                           qobject_cast<TvdxTableColumn *>(d.SelectedRowCol.data())
                                               ? &TvdxTableColumn::staticMetaObject
                                               : &TvdxCustomTableRow::staticMetaObject);
        d.SelectedRowColCount = sameKind && under != d.SelectedRowCol ? indexInTable(under) - indexInTable(d.SelectedRowCol)
                                                                      : 0;
    }
    // The table needs the move as well: it keeps the pointer position and the strip flags that the
    // overlays and selector icons are drawn from.
    t->DoMouseMove(x, y, shift, eventParams);
}

void TvdxTableRowColumnBase::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                       TvdxInteractiveEventsParams &eventParams)
{
    using namespace vdxTableObject_design_cpp;
    TvdxComponent::DoMouseUp(x, y, button, shift, eventParams);
    TvdxTableObject *t = ParentTable();
    if (!t)
        return;
    TvdxTableDesignState &d = t->DesignState();
    TvdxTableRowColumnBase *start = d.SelectedRowCol.data();
    if (start && d.SelectedRowColCount != 0 && start->metaObject() == metaObject()) {
        const int s = indexInTable(start);
        // Walks from the far end back towards the start and stops before it: start 1 with count 3
        // visits 4, 3 and 2, while start 3 with count -2 visits 1 and 2.
        const int step = d.SelectedRowColCount > 0 ? -1 : 1;
        const bool columns = qobject_cast<TvdxTableColumn *>(start) != nullptr;
        for (int i = s + d.SelectedRowColCount; i != s; i += step) {
            TvdxTableRowColumnBase *obj = columns ? static_cast<TvdxTableRowColumnBase *>(t->Columns(i)) : t->Rows(i);
            if (obj && eventParams.SelectionList && eventParams.SelectionList->IndexOf(obj) < 0)
                eventParams.SelectionList->Add(obj);
        }
    }
    // The drag ends here, so an override that needs the start or the count has to read them before
    // it calls this method.
    d.SelectedRowCol = nullptr;
    d.SelectedRowColCount = 0;
    eventParams.Refresh = true;
}

void TvdxTableColumn::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                TvdxInteractiveEventsParams &eventParams)
{
    using namespace vdxTableObject_design_cpp;
    TvdxTableObject *t = ParentTable();
    // Read before the base call, which clears both in the design state.
    TvdxTableRowColumnBase *start = t ? t->DesignState().SelectedRowCol.data() : nullptr;
    const int count = t ? t->DesignState().SelectedRowColCount : 0;
    TvdxTableRowColumnBase::DoMouseUp(x, y, button, shift, eventParams);
    // A Ctrl drag exchanges the dragged column with the one under the pointer.
    if (!t || !qobject_cast<TvdxTableColumn *>(start) || count != 0)
        return;
    TvdxTableRowColumnBase *target = rowColumnAt(x, y, eventParams);
    const int from = indexInTable(start), to = indexInTable(target);
    // A release outside the columns finds no target, and one on the dragged column itself has
    // nothing to exchange; both leave the report unmodified.
    if (target && to != from && from >= 0) {
        t->MoveColumn(from, to);
        t->UpdateBounds();
        eventParams.Modified = true;
    }
}

void TvdxCustomTableRow::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                   TvdxInteractiveEventsParams &eventParams)
{
    using namespace vdxTableObject_design_cpp;
    TvdxTableObject *t = ParentTable();
    // Saved ahead of the base call for the same reason as in the column's version.
    TvdxTableRowColumnBase *start = t ? t->DesignState().SelectedRowCol.data() : nullptr;
    const int count = t ? t->DesignState().SelectedRowColCount : 0;
    TvdxTableRowColumnBase::DoMouseUp(x, y, button, shift, eventParams);
    // A Ctrl drag moves the dragged row to the place of the one under the pointer.
    auto *row = qobject_cast<TvdxCustomTableRow *>(start);
    // A count other than 0 means the drag marked a range of rows, which the base call has just
    // added to the selection, so no row is moved.
    if (!t || !row || count != 0)
        return;
    TvdxTableRowColumnBase *target = rowColumnAt(x, y, eventParams);
    const int from = indexInTable(row), to = indexInTable(target);
    if (target && to != from && from >= 0) {
        t->InsertRow(to, row);
        t->UpdateBounds();
        eventParams.Modified = true;
    }
}

// ---------------------------------------------------------------------------
bool TvdxTableCell::DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                TvdxInteractiveEventsParams &eventParams)
{
    const bool inherited = TvdxCustomMemoView::DoMouseDown(x, y, button, shift, eventParams);
    TvdxTableObject *t = ParentTable();
    if (!t)
        return inherited;
    // A press the table took (a grid line, a selector strip, the grip) is
    // handled: the designer must not start a gesture of its own on the cell.
    if (t->DoMouseDown(x, y, button, shift, eventParams))
        return true;
    // Without a selection list, or with another button, no cell selection starts and the base
    // class's answer stands.
    if (!eventParams.SelectionList || button != mbLeft)
        return inherited;
    int cx = 0, cy = 0;
    if (!t->CellAt(x / t->m_scaleX, y / t->m_scaleY, cx, cy) || t->Cells(cx, cy) != this) {
        // The press was on an object inside the cell, or the table is not
        // laid out where the press was: start from this cell all the same.
        cx = Index();
        cy = RowIndex();
    }
    TvdxTableDesignState &d = t->DesignState();
    // The start covers the cell's full span, so a joined cell is taken whole: cell (1, 2) with a
    // ColSpan of 2 and a RowSpan of 1 gives left 1, top 2, right 2, bottom 2.
    d.SelectionStart = {cx, cy, cx + ColSpan() - 1, cy + RowSpan() - 1};
    TvdxComponent *under = GetContainedComponent(x / t->m_scaleX, y / t->m_scaleY);
    // A press on an object inside the cell does not replace the selection with the cell, though
    // the drag start above is set either way.
    if (!under || under == this) {
        eventParams.SelectionList->Clear();
        eventParams.SelectionList->Add(this);
    }
    eventParams.Refresh = true;
    return true;
}

void TvdxTableCell::DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams)
{
    TvdxCustomMemoView::DoMouseMove(x, y, shift, eventParams);
    // The cell receives the mouse events, but the drag state is the table's. Forwarding the move
    // is what extends a selection or drags a grid line begun in the cell's DoMouseDown.
    if (TvdxTableObject *t = ParentTable())
        t->DoMouseMove(x, y, shift, eventParams);
}

bool TvdxTableCell::DoDragOver(QObject *, int, int, int, bool &, TvdxInteractiveEventsParams &)
{
    if (TvdxTableObject *t = ParentTable())
        t->DesignState().DragDropActive = true;
    return false;
}

void TvdxTableCell::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                              TvdxInteractiveEventsParams &eventParams)
{
    TvdxCustomMemoView::DoMouseUp(x, y, button, shift, eventParams);
    if (TvdxTableObject *t = ParentTable())
        t->DoMouseUp(x, y, button, shift, eventParams);
}

// ---------------------------------------------------------------------------
void TvdxTableObject::DrawDesignDecorations(Canvas &canvas)
{
    // The painter is needed for the fills and images, so on any other kind of canvas nothing is
    // drawn.
    auto *qc = dynamic_cast<QPainterCanvas *>(&canvas);
    if (!qc)
        return;
    TvdxTableDesignState &d = DesignState();
    // From table units to device pixels: scale first, then the offset, then rounding. Fixed pixel
    // distances are added afterwards, so they do not grow with the zoom.
    auto devX = [&](double x) { return RoundInt(x * m_scaleX + m_offsetX); };
    auto devY = [&](double y) { return RoundInt(y * m_scaleY + m_offsetY); };
    for (int x = 0; x < ColumnCount(); ++x)
        for (int y = 0; y < RowCount(); ++y) {
            const TColor color = CellOverlayColor(x, y);
            TvdxTableCell *cell = Cells(x, y);
            if (color == clNone || !cell || cell->Hidden())
                continue;
            const double l = double(Columns(x)->AbsLeft()), t = double(Rows(y)->AbsTop());
            // Uses the cell's own width and height, not those of its column and row, and stays one
            // pixel inside so that the border is not painted over.
            const TRect r(devX(l) + 1, devY(t) + 1, devX(l + double(cell->Width())) - 1,
                          devY(t + double(cell->Height())) - 1);
            FillCheckeredRect(qc->painter(), r.toQRect(), color);
        }
    const double l = double(AbsLeft()), t = double(AbsTop());
    CanvasPen pen;
    pen.color = vdxTableSplitterColor;
    pen.width = 0;
    // The caller's pen is put back after the two split lines.
    const CanvasPen saved = canvas.pen();
    canvas.setPen(pen);
    // The index dates from the last mouse move and the table may have lost columns since, so it is
    // checked against the present count before use.
    if (d.HorzSplitter >= 0 && d.HorzSplitter < ColumnCount()) {
        const double x = double(Columns(d.HorzSplitter)->AbsLeft() + Columns(d.HorzSplitter)->Width());
        canvas.MoveTo(devX(x), devY(t));
        canvas.LineTo(devX(x), devY(t + double(Height())));
    }
    if (d.VertSplitter >= 0 && d.VertSplitter < RowCount()) {
        const double y = double(Rows(d.VertSplitter)->AbsTop() + Rows(d.VertSplitter)->Height());
        canvas.MoveTo(devX(l), devY(y));
        canvas.LineTo(devX(l + double(Width())), devY(y));
    }
    canvas.setPen(saved);
    // The grip's preview: every new cell position outside the table; the
    // grip itself past the last one.
    double cx = l, cy = t;
    // Runs even without a grip drag, since its sums also place the grip image. With 3 columns and
    // a difference of 2, columns 3 and 4 take the default width; a negative difference ends the
    // loop early and puts the grip at the smaller table's corner.
    for (int x = 0; x < ColumnCount() + d.NewColumnDim; ++x) {
        const double w = x < ColumnCount() ? double(Columns(x)->Width()) : m_defaultCellWidth;
        // Every column starts again at the top, so after the loops cy holds the bottom edge and cx
        // the right edge.
        cy = t;
        for (int y = 0; y < RowCount() + d.NewRowDim; ++y) {
            const double h = y < RowCount() ? double(Rows(y)->Height()) : m_defaultCellHeight;
            if (d.ResizeActive && (x >= ColumnCount() || y >= RowCount()))
                FillCheckeredRect(qc->painter(),
                                  TRect(devX(cx) + 1, devY(cy) + 1, devX(cx + w) - 1, devY(cy + h) - 1).toQRect(),
                                  vdxTableSelectedColor);
            cy += h;
        }
        cx += w;
    }
    if (ColumnCount() + d.NewColumnDim <= 0)
        cx = l;
    if (RowCount() + d.NewRowDim <= 0)
        cy = t;
    using vdxTableObject_design_cpp::drawImage;
    TvdxImageResources *images = GetImageResources();
    QPainter &painter = qc->painter();
    // The image starts 2 pixels past the corner, which at scale 1 is where IsInResizeGrip begins.
    // Another image is used while the grip is dragged.
    drawImage(painter, images->ObjectImages(), devX(cx) + 2, devY(cy) + 2, d.ResizeActive ? 65 : 67);
    // The selector icons follow the pointer along the strips; the move
    // handle sits on the top-left corner.
    if (d.ColumnSelection)
        drawImage(painter, images->MainButtonImages(), d.SelectorPoint.X, devY(t) - 20, 112);
    if (d.RowSelection)
        drawImage(painter, images->MainButtonImages(), devX(l) - 20, d.SelectorPoint.Y, 111);
    drawImage(painter, images->MainButtonImages(), devX(l), devY(t) - 6, 110);
}
