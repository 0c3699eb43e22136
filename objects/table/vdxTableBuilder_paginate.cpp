// Pagination of a built table: the first part goes into the table on the
// band; the rest follows on further pages in one of three orders, with
// header rows and columns repeated and footers kept with each part.
#include "objects/table/vdxTableBuilder.h"

#include "objects/table/vdxTableObject.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <algorithm>
#include <memory>

namespace vdxTableBuilder_paginate_cpp {

// Sizes come as long double; the sums and comparisons with the free space below are all done in
// double.
double heightOf(const TvdxComponent *c) { return double(c->Height()); }
double widthOf(const TvdxComponent *c) { return double(c->Width()); }

} // namespace vdxTableBuilder_paginate_cpp

using namespace vdxTableBuilder_paginate_cpp;

// Places the part that starts at column 0, row 0 with the table left where it stands, since
// m_isFirstPart makes PaginateNextPartTo skip positionPart. The table's position, the engine's
// CurY and the report's Terminated flag are kept for DoPaginateTo, so this has to run before it.
void TvdxCustomTableBuilder::PrepareFirstPart(TvdxTableObject *prepareTo)
{
    TvdxReport *report = prepareTo->Report();
    if (!report)
        report = m_report;
    if (report) {
        m_savedTerminated = report->Terminated();
        // The loops that place columns and rows stop on Terminated, so a flag already set would
        // leave the first part empty. DoPaginateTo puts the saved state back.
        report->SetTerminated(false);
    }
    m_isFirstPart = true;
    m_isLastPart = false;
    m_isNewPage = false;
    m_paginateStart = QPoint(0, 0);
    m_currentPrintPart = tpAcrossThenDown;
    m_firstPartY = report ? double(report->Engine()->CurY) : 0;
    m_left = double(prepareTo->Left());
    m_top = double(prepareTo->Top());
    // The full height stands only when there is no report; otherwise the height the first part
    // really used replaces it below.
    m_partHeight = m_resultTable->CalcHeight();
    prepareTo->SetTop(m_top);
    m_outTable = prepareTo;
    double used = m_partHeight;
    if (report)
        PaginateNextPartTo(prepareTo, report, used);
    m_partHeight = used;
    m_isFirstPart = false;
    m_printingRowIndex = 0;
    m_printingColumnIndex = 0;
}

void TvdxCustomTableBuilder::DoPaginateTo(TvdxTableObject *table, TvdxReport *report)
{
    if (!report || !table)
        return;
    TvdxCustomEngine *engine = report->Engine();
    TvdxCustomPreviewPages *pages = report->PreviewPages();
    m_outTable = table;
    // A cancel asked for while the parts are placed stays asked for.
    struct Terminated {
        TvdxReport *report;
        bool saved;
        ~Terminated() { report->SetTerminated(saved || report->Terminated()); }
    } terminated{report, m_savedTerminated};
    ClearOutTable(table);
    auto band = std::make_unique<TvdxNullBand>();
    band->SetStretched(false);
    // Declared after the band, so it runs before the band is destroyed: the band then dies with an
    // empty list and does not take the caller's table with it.
    struct Release {
        TvdxNullBand *band;
        ~Release()
        {
            while (band->Objects().Count() > 0)
                band->Objects().Delete(band->Objects().Count() - 1);
        }
    } release{band.get()};
    band->Objects().Add(table);
    table->SetStretchMode(TvdxStretcheable::smDontStretch);

    const long double savedY = engine->CurY;
    const int savedPage = pages ? pages->CurPage : 0;
    const bool wrapped = m_paginationOrder == tpDownThenAcrossWrapped;
    bool wentDown = false;
    // No page is begun when the first part held everything, or when the wrapped order can go on
    // below a first part that used some height.
    if (!(m_isLastPart || (wrapped && m_partHeight != 0))) {
        engine->NewPage();
        m_onFreshPage = true;
        // Parts beside the first one keep its height on the page. With CurY 100 at the first part,
        // 20 on the new page and m_top 5, positionPart sets the top to 80 + 5 = 85, and a band at
        // 20 puts the table at 105, as on the first page.
        m_firstPartY -= double(engine->CurY);
        wentDown = m_currentPrintPart == tpDownThenAcross;
    }
    double used = 0;
    // Terminated is tested after the call, so a part during which a cancel came is not added. The
    // last part still returns True and is added; the call after it returns False.
    while (PaginateNextPartTo(table, report, used) && !report->Terminated()) {
        band->SetHeight(used + double(table->Top()));
        band->SetTop(engine->CurY);
        band->SetLeft(engine->CurX);
        if (pages)
            pages->AddObject(band.get());
        engine->CurY += band->Height();
        // The wrapped order stays on the page as long as parts use height; a part of height 0
        // means that nothing fitted, and then it needs a new page too.
        if (!((wrapped && used != 0) || m_isLastPart)) {
            engine->NewPage();
            m_onFreshPage = true;
            if (!wentDown && m_currentPrintPart == tpDownThenAcross)
                wentDown = true;
        }
    }
    ClearOutTable(table);
    if (pages) {
        if (wrapped) {
            pages->CurPage = pages->Count() - 1;
        } else if (!wentDown) {
            // The further pages only went sideways, so printing returns to the page and height of
            // the first part and what follows the table continues there. Once a page went down,
            // the engine stays on the last one.
            engine->EndPage();
            pages->CurPage = savedPage;
            engine->CurY = savedY;
        }
        pages->AddPageAction = apAdd;
    }
    m_outTable = nullptr;
}

// Sets only the coordinate that changes with the step; the other keeps its value from the part
// before. Going across at y > 0, for example, the top stays at the 0 that the step down had set.
void TvdxCustomTableBuilder::positionPart(TvdxTableObject *table, bool wrapped)
{
    const int x = m_paginateStart.x(), y = m_paginateStart.y();
    if (m_currentPrintPart == tpDownThenAcross) {
        if (x == 0 && !wrapped)
            table->SetLeft(m_left);
        table->SetTop(0);
    } else {
        if (y == 0 && !wrapped)
            table->SetTop(m_firstPartY + m_top);
        table->SetLeft(wrapped ? m_left : 0);
    }
}

bool TvdxCustomTableBuilder::PaginateNextPartTo(TvdxTableObject *table, TvdxReport *report, double &usedHeight)
{
    usedHeight = 0;
    m_tempList.clear();
    TvdxTableObject *result = m_resultTable.get();
    const int colCount = result->ColumnCount(), rowCount = result->RowCount();
    const int X = m_paginateStart.x(), Y = m_paginateStart.y();
    if (X >= colCount || Y >= rowCount) {
        m_isLastPart = true;
        return false;
    }
    const bool wrapped = m_paginationOrder == tpDownThenAcrossWrapped;
    if (!m_isFirstPart)
        positionPart(table, wrapped);
    TvdxCustomEngine *engine = report->Engine();
    // Measured from the table's own corner, so positionPart must have moved the table before.
    const double availHeight = double(engine->FreeSpace()) - double(table->Top());
    const double availWidth = double(engine->PageWidth) - double(table->Left());
    // A part on a page just begun (or after an attempt that placed
    // nothing) places its first column and row whatever their size: no
    // other page would have more room.
    bool freshPage = m_isNewPage || m_onFreshPage;
    // Columns and rows each use up this permission with the first one they place, so it is held
    // twice.
    bool freshColumns = freshPage;
    m_onFreshPage = false;
    result->SerializeColumns().RangeStart = X;
    result->SerializeRows().RangeStart = Y;
    ClearOutTable(table);
    table->LockObjectsUpdate();

    // Header columns already passed repeat at the left; footer columns are
    // kept for the right while there is room.
    double W = 0, F = 0;
    for (TvdxTableColumn *col : std::as_const(m_fixedColumns)) {
        if (ResultIndex(col) >= X)
            continue;
        if (W + widthOf(col) > availWidth)
            break;
        W += widthOf(col);
        AddFixedColumn(col, table);
    }
    for (TvdxTableColumn *col : std::as_const(m_fixedFooterColumns)) {
        if (W + F + widthOf(col) > availWidth)
            break;
        F += widthOf(col);
        m_tempList.append(col);
    }
    int placedCols = 0;
    for (int i = X; i < colCount && !report->Terminated();) {
        TvdxTableColumn *col = result->Columns(i);
        const double w = widthOf(col);
        if (W + F + w > availWidth) {
            // The kept footers give way before the first column does. With 100 available, W 20, F
            // 15 and a column of 70, the sum 105 is too much; without footers 90 fits on the
            // second try with the same i.
            if (F > 0 && i == X) {
                F = 0;
                m_tempList.clear();
                continue;
            }
            if (!freshColumns)
                break;
            // Even the repeated header columns go, so that a column too wide for the page gets all
            // the width there is.
            W = 0;
            ClearOutTable(table);
            table->LockObjectsUpdate();
        }
        ++placedCols;
        m_isNewPage = false;
        freshColumns = false;
        W += w;
        table->LendObject(col);
        ++i;
        if (col->PageBreak())
            break;
    }
    if (placedCols == 0) {
        // True with nothing placed asks the caller for another page; m_isNewPage makes the next
        // attempt place a column whatever its width, so the loop cannot repeat forever.
        m_isNewPage = true;
        ClearOutTable(table);
        return true;
    }
    result->SerializeColumns().RangeEnd = X + placedCols;
    // A footer column that already stands among the part's own columns is not added a second time.
    for (TvdxComponent *c : std::as_const(m_tempList))
        if (ResultIndex(c) > X + placedCols)
            AddFooterColumn(static_cast<TvdxTableColumn *>(c), table);
    m_tempList.clear();

    // Header rows already passed repeat at the top; footer rows wait for
    // the bottom while there is room.
    double H = 0, G = 0;
    if (Y > 0)
        for (TvdxCustomTableRow *row : std::as_const(m_fixedRows)) {
            if (ResultIndex(row) >= Y)
                continue;
            if (H + heightOf(row) > availHeight)
                break;
            H += heightOf(row);
            AddFixedRow(row, table);
        }
    for (TvdxCustomTableRow *row : std::as_const(m_fixedFooterRows)) {
        if (H + G + heightOf(row) > availHeight)
            break;
        G += heightOf(row);
        m_tempList.append(row);
    }
    int placedRows = 0;
    TvdxCustomTableRow *lastRow = nullptr;
    for (int j = Y; j < rowCount && !report->Terminated();) {
        bool isLastPart = true;
        TvdxCustomTableRow *row = result->Rows(j);
        TvdxCustomTableRow *take = nullptr;
        if (H + G + heightOf(row) <= availHeight) {
            take = row;
        } else {
            take = SplitResultRow(row, availHeight - (H + G), isLastPart);
            if (!take) {
                // Footer rows give way in the same manner as footer columns: only for the part's
                // first row, which is then tried again.
                if (G > 0 && j == Y) {
                    G = 0;
                    m_tempList.clear();
                    continue;
                }
                if (!freshPage)
                    break;
                // A row that cannot be cut goes whole onto a page of its own.
                isLastPart = true;
                take = row;
            }
        }
        if (take == row && j == Y && row->IsSplitPart()) {
            // A row cut on the previous page continues with its next piece.
            if (TvdxCustomTableRow *piece = SplitResultRow(row, availHeight - (H + G), isLastPart))
                take = piece;
        }
        // A row counts as placed only with its last piece. Until then the next start, Y +
        // placedRows, is still this row, and the next part goes on cutting it.
        if (isLastPart)
            ++placedRows;
        m_isNewPage = false;
        freshPage = false;
        // A whole row is lent and stays the result table's; a piece is not in that table's list
        // and is put under the part directly.
        if (take == row)
            table->LendObject(row);
        else
            take->TvdxComponent::SetParent(table);
        H += heightOf(take);
        lastRow = take;
        if (!isLastPart)
            break;
        ++j;
        // The break may have been set below by an earlier part, which is how parts side by side
        // end at the same row.
        if (row->PageBreak())
            break;
    }
    usedHeight = H;
    // A piece of a row sets lastRow without raising placedRows and is progress enough; only a part
    // without either is tried again on a new page.
    if (placedRows == 0 && !lastRow) {
        m_isNewPage = true;
        ClearOutTable(table);
        usedHeight = 0;
        return true;
    }
    for (TvdxComponent *c : std::as_const(m_tempList))
        if (ResultIndex(c) > Y + placedRows) {
            AddFooterRow(static_cast<TvdxCustomTableRow *>(c), table);
            usedHeight += heightOf(c);
        }
    m_tempList.clear();
    result->SerializeRows().RangeEnd = Y + placedRows;
    // Parts beside this one break after the same row.
    if (lastRow && table->IsLent(lastRow) && Y + placedRows - 1 < rowCount - 1 && !wrapped)
        lastRow->SetPageBreak(true);
    PresentPart(table);
    table->UnlockObjectsUpdate();

    if (X + placedCols == colCount && Y + placedRows == rowCount) {
        // A start past both ends makes the next call return False at once, while this one still
        // returns True for the part just filled.
        m_paginateStart = QPoint(X + placedCols, Y + placedRows);
        m_currentPrintPart = tpDownThenAcross;
        m_isLastPart = true;
        return true;
    }
    if (wrapped)
        m_firstPartY = 0;
    // With 10 columns and 50 rows in parts of 4 by 20, going down first starts parts at (0,20),
    // (0,40), (4,0); going across first starts them at (4,0), (8,0), (0,20).
    if (m_paginationOrder == tpDownThenAcross || wrapped) {
        if (Y + placedRows < rowCount) {
            m_paginateStart = QPoint(X, Y + placedRows);
            m_currentPrintPart = tpDownThenAcross;
        } else {
            m_paginateStart = QPoint(X + placedCols, 0);
            m_currentPrintPart = tpAcrossThenDown;
        }
    } else if (X + placedCols < colCount) {
        m_paginateStart = QPoint(X + placedCols, Y);
        m_currentPrintPart = tpAcrossThenDown;
    } else {
        m_paginateStart = QPoint(0, Y + placedRows);
        m_currentPrintPart = tpDownThenAcross;
    }
    return true;
}
