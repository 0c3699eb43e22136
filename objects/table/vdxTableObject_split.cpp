// A table printed in parts across pages: the template rows wait in a
// holding table and each part lists the rows that fit (the holding table
// keeps them); a row allowed to split is cut, and merged cells crossing the
// top of a part repeat there.
#include "objects/table/vdxTableObject.h"

#include "objects/table/vdxStateTableObject.h"

#include <algorithm>

namespace vdxTableObject_split_cpp {

// A row of this print that the part may change: a copy owned by no one.
TvdxCustomTableRow *detachedCopy(TvdxCustomTableRow *row)
{
    auto *copy = new TvdxTableRow();
    copy->AssignAllWithOriginals(row);
    copy->SetName(QString());
    for (TvdxComponent *c : copy->Objects().List())
        c->SetName(QString());
    copy->SetOwnReport(row->Report());
    return copy;
}

} // namespace vdxTableObject_split_cpp

using namespace vdxTableObject_split_cpp;

TvdxCustomTableRow *TvdxTableObject::SplitRowPart(TvdxCustomTableRow *row, double aHeight, bool &isLastPart)
{
    if (!row)
        return nullptr;
    TvdxCustomTableRow *part = row->GetSplitPart(aHeight, isLastPart);
    if (part)
        part->SetIndex(row->Index());
    return part;
}

void TvdxTableObject::InitPart()
{
    TvdxStretcheable::InitPart();
    m_breakRowIndex = 0;
    m_brakeToRowHeight = 0;
    // A built table is paginated by its builder.
    if (m_tableBuilder)
        return;
    returnBorrowed();
    if (m_brakeTo)
        m_brakeTo->MoveObjectsTo(this, true);
    m_brakeTo = std::make_unique<TvdxStateTableObject>(Report());
    m_brakeTo->AssignOriginals(this);
    m_brakeTo->SetDefaultCellWidth(m_defaultCellWidth);
    m_brakeTo->SetDefaultCellHeight(m_defaultCellHeight);
    m_brakeTo->SetIsPrinting(IsPrinting());
    m_rowHeights.clear();
    for (int y = 0; y < RowCount(); ++y)
        if (TvdxCustomTableRow *row = Rows(y))
            m_rowHeights.append({row, row->Height()});
    MoveObjectsTo(m_brakeTo.get(), true);
}

// The previous part's rows and columns go back; its cut pieces go.
void TvdxTableObject::returnBorrowed()
{
    DropLentObjects();
    const QList<TvdxCustomTableRow *> pieces = m_brakeToRows;
    m_brakeToRows.clear();
    for (TvdxCustomTableRow *p : pieces)
        delete p;
}

double TvdxTableObject::DrawPart()
{
    const double free = double(Height());
    if (!Report() || m_tableBuilder || !m_brakeTo)
        return free;
    returnBorrowed();
    TvdxTableObject *holding = m_brakeTo.get();
    const int rows = holding->RowCount();
    double used = 0;
    int i = m_breakRowIndex;
    TvdxCustomTableRow *continued = nullptr;
    // A continued row with a rest still after this part ends the part: the
    // next one starts with that rest.
    bool unfinished = false;
    bool placed = false;
    while (i < rows) {
        TvdxCustomTableRow *row = holding->Rows(i);
        if (!(free > used + double(row->Height())))
            break;
        if (row->IsSplitPart()) {
            bool last = false;
            TvdxCustomTableRow *part = holding->SplitRowPart(row, free - used, last);
            if (!part) {
                ++m_breakRowIndex;
            } else {
                m_brakeToRows.append(part);
                continued = part;
                SetSaveHeight(SaveHeight() + double(part->Height()) - m_brakeToRowHeight);
                m_brakeToRowHeight = 0;
                used += double(part->Height());
                placed = true;
                if (!row->IsSplitPart()) {
                    ++m_breakRowIndex;
                } else {
                    unfinished = true;
                    ++i;
                    break;
                }
            }
        } else {
            used += double(row->Height());
            placed = true;
        }
        ++i;
    }
    const QList<TvdxSpanRect> spans = holding->CollectSpans();

    TvdxCustomTableRow *pending = nullptr;
    if (!unfinished && i < rows) {
        TvdxCustomTableRow *row = holding->Rows(i);
        m_brakeToRowHeight = double(row->Height());
        bool last = false;
        pending = holding->SplitRowPart(row, free - used, last);
        if (pending) {
            m_brakeToRows.append(pending);
            m_brakeToRowHeight -= double(pending->Height());
        } else if (!placed && double(row->Height()) > free) {
            // Nothing fits here: the table moves on to the next page whole.
            m_brakeToRowHeight = 0;
            return free;
        }
    }

    // The rows of the part, top to bottom.
    QList<TvdxCustomTableRow *> partRows;
    if (continued)
        partRows.append(continued);
    const int end = unfinished ? m_breakRowIndex : i;
    for (int j = m_breakRowIndex; j < end; ++j)
        if (TvdxCustomTableRow *row = holding->Rows(j); row && !row->IsSplitPart())
            partRows.append(row);
    if (pending)
        partRows.append(pending);

    // Merged cells crossing the top of the part show their content again
    // in the part's first row, spanning the rows left.
    const int top = m_breakRowIndex;
    for (const TvdxSpanRect &s : spans) {
        if (!(s.Top < top && top < s.Bottom) || partRows.isEmpty())
            continue;
        TvdxCustomTableRow *first = partRows.first();
        if (!m_brakeToRows.contains(first)) {
            first = detachedCopy(first);
            m_brakeToRows.append(first);
            partRows[0] = first;
        }
        TvdxTableCell *anchor = holding->Cells(s.Left, s.Top);
        TvdxTableCell *cell = first->Cells(s.Left);
        if (!anchor || !cell)
            continue;
        cell->Assign(anchor);
        cell->SetName(QString());
        cell->SetSpansRaw(anchor->ColSpan(), std::min(s.Bottom - top, int(partRows.size())));
    }

    const bool locked = m_lockCorrectSpans;
    m_lockCorrectSpans = true;
    for (int c = 0; c < holding->ColumnCount(); ++c)
        LendObject(holding->Columns(c));
    for (TvdxCustomTableRow *row : partRows) {
        if (m_brakeToRows.contains(row))
            row->TvdxComponent::SetParent(this);
        else
            LendObject(row);
    }
    m_lockCorrectSpans = locked;
    if (pending)
        used += double(pending->Height());

    LockAnchorsUpdate();
    SetHeight(used);
    UnlockAnchorsUpdate();
    m_breakRowIndex = end;
    return 0;
}

bool TvdxTableObject::HasNextDataPart(double freeSpace)
{
    return TvdxStretcheable::HasNextDataPart(freeSpace) && m_brakeTo && m_breakRowIndex < m_brakeTo->RowCount();
}
