// One cell of a built table as a record: the evaluated text and value, the
// spans and the cell view that draws it (shared with the template cell, or
// a private copy when the template cell holds objects of its own).
#pragma once
#include "core/vdVariant.h"

#include <QObject>
#include <QString>

class TvdxCustomTableRow;
class TvdxReport;
class TvdxTableCell;

class TvdxCellData : public QObject {
    Q_OBJECT
public:
    TvdxCellData() = default;
    // Frees an own cell; a shared one is only unbound.
    ~TvdxCellData() override;
    TvdxCellData(const TvdxCellData &) = delete;
    TvdxCellData &operator=(const TvdxCellData &) = delete;

    TvdxReport *Report() const { return m_report; }
    void SetReport(TvdxReport *v) { m_report = v; }
    int ColSpan() const { return m_colSpan; }
    // Below 1 becomes 1; the table clamps to its size where it uses them.
    void SetColSpan(int v) { m_colSpan = v < 1 ? 1 : v; }
    int RowSpan() const { return m_rowSpan; }
    void SetRowSpan(int v) { m_rowSpan = v < 1 ? 1 : v; }
    int Index() const { return m_index; }
    void SetIndex(int v) { m_index = v; }
    TvdxTableCell *Cell() const { return m_cell; }
    // A cell without a parent becomes the record's own. The previous cell
    // is not freed: whoever replaces an own cell keeps or frees it.
    void SetCell(TvdxTableCell *cell);
    // Puts a cell back as it was held before.
    void RestoreCell(TvdxTableCell *cell, bool own)
    {
        m_cell = cell;
        m_isOwnCell = own;
    }
    bool IsOwnCell() const { return m_isOwnCell; }
    // The template cell when the record's cell is a private copy.
    TvdxTableCell *OriginalCell() const { return m_originalCell ? m_originalCell : m_cell; }
    void SetOriginalCell(TvdxTableCell *v) { m_originalCell = v; }
    Variant Value() const { return m_value; }
    void SetValue(const Variant &v) { m_value = v; }
    TvdxCustomTableRow *Parent() const { return m_parent; }
    void SetParent(TvdxCustomTableRow *v) { m_parent = v; }
    QString Text() const { return m_text; }
    void SetText(const QString &v) { m_text = v; }
    // An aggregate footer value, evaluated again for every part.
    bool NeedUpdate() const { return m_needUpdate; }
    void SetNeedUpdate(bool v) { m_needUpdate = v; }

private:
    void releaseCell();

    bool m_isOwnCell = false;
    TvdxReport *m_report = nullptr;
    int m_colSpan = 1;
    int m_rowSpan = 1;
    int m_index = 0;
    TvdxTableCell *m_cell = nullptr;
    TvdxTableCell *m_originalCell = nullptr;
    Variant m_value = Variant::null();
    TvdxCustomTableRow *m_parent = nullptr;
    QString m_text;
    bool m_needUpdate = false;
};
