/*
 * Binds a record to its cell view, deleting the view on release only when the record owns it.
 */
#include "objects/table/vdxCellData.h"

#include "objects/table/vdxTableCell.h"

TvdxCellData::~TvdxCellData() { releaseCell(); }

void TvdxCellData::releaseCell()
{
    if (!m_cell)
        return;
    TvdxTableCell *cell = m_cell;
    // Cleared first, so code reached from the cell's destructor or reset finds the record already
    // unbound.
    m_cell = nullptr;
    if (m_isOwnCell)
        delete cell;
    else if (cell->CellData() == this)
        cell->ResetCellData();
    m_isOwnCell = false;
}

void TvdxCellData::SetCell(TvdxTableCell *cell)
{
    m_cell = cell;
    m_isOwnCell = cell && !cell->Parent();
}
