// Columns and rows of a table. A column carries a width, a row a height and
// one cell per column. Both keep their index only as of the last fetch by
// index from the table (or row).
#pragma once
#include "objects/table/vdxTableTypes.h"
#include "report/vdxClass_component.h"

class TvdxTableObject;
class TvdxTableCell;

// Common base of rows and columns.
class TvdxTableRowColumnBase : public TvdxComponent {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_CLASSINFO("default:AutoSize", "False")
public:
    explicit TvdxTableRowColumnBase(TvdComponent *owner = nullptr);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v) { m_autoSize = v; }
    // The next part of a built table ends after this row (column).
    bool PageBreak() const { return m_pageBreak; }
    void SetPageBreak(bool v) { m_pageBreak = v; }
    TvdxTableBandType BandType() const { return m_bandType; }
    void SetBandType(TvdxTableBandType v) { m_bandType = v; }
    // Valid after the object was fetched by index from its table.
    int Index() const { return m_index; }
    void SetIndex(int v) { m_index = v; }
    TvdxTableObject *ParentTable() const;
    // Gives the object and its cells names unique in the report.
    virtual void CreateUniqueNames();
    // The published settings of another row (column) of the same kind,
    // without its name or cells.
    virtual void AssignSettings(const TvdxTableRowColumnBase *source);

    // The largest width (height) a column (row) takes, in pixels.
    static constexpr double kMaxSize = 1e6;
    bool IsLeftStored() const override { return false; }
    bool IsTopStored() const override { return false; }
    // Negative sizes are ignored; larger ones than kMaxSize are cut.
    void SetWidth(long double value) override;
    void SetHeight(long double value) override;
    // Only a table (or nothing).
    void SetParent(TvdxComponent *value) override;
    // Selecting a row or column makes its table active in the designer.
    void SetIsSelected(bool value) override;
    // A row copy that belongs to no table still prints for a report.
    void SetOwnReport(TvdxReport *report) { m_ownReport = report; }
    TvdxReport *Report() const override;
    // While designing a column reaches up into the column selector strip
    // and a row left into the row selector strip.
    bool IsContain(double x, double y) const override;

protected:
    // Selecting rows (columns) by dragging over them; with Ctrl the drag
    // moves the row (column) instead.
    bool DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                     TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;
    // The row (column) of the table under the pointer, by the event's scale.
    TvdxTableRowColumnBase *rowColumnAt(int x, int y, const TvdxInteractiveEventsParams &eventParams) const;

private:
    TvdxReport *m_ownReport = nullptr;
    bool m_autoSize = false;
    bool m_pageBreak = false;
    TvdxTableBandType m_bandType = tbData;
    int m_index = 0;
};

class TvdxTableColumn : public TvdxTableRowColumnBase {
    Q_OBJECT
    Q_PROPERTY(double Width READ GetWidthF WRITE SetWidthF)
    Q_PROPERTY(double MinWidth READ MinWidth WRITE SetMinWidth)
    Q_PROPERTY(double MaxWidth READ MaxWidth WRITE SetMaxWidth)
public:
    Q_INVOKABLE explicit TvdxTableColumn(TvdComponent *owner = nullptr);
    // Takes its cells out of the rows before it goes.
    ~TvdxTableColumn() override;
    double MinWidth() const { return m_minWidth; }
    void SetMinWidth(double v) { m_minWidth = v; }
    double MaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(double v) { m_maxWidth = v; }
    bool IsHeightStored() const override { return false; }
    bool IsPropertyStored(const char *propName) const override;
    // A column goes before the table's rows.
    void SetParent(TvdxComponent *value) override;
    void AssignSettings(const TvdxTableRowColumnBase *source) override;
    // Ends a Ctrl drag by moving this row (column) onto the one under the pointer.
    void DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;

private:
    double m_minWidth = 0;
    double m_maxWidth = 75.5906;
};

class TvdxCustomTableRow : public TvdxTableRowColumnBase {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(double MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(double MaxHeight READ MaxHeight WRITE SetMaxHeight)
    Q_PROPERTY(double Height READ GetHeightF WRITE SetHeightF)
    Q_CLASSINFO("default:AllowSplit", "False")
public:
    explicit TvdxCustomTableRow(TvdComponent *owner = nullptr);
    ~TvdxCustomTableRow() override;
    bool AllowSplit() const { return m_allowSplit; }
    void SetAllowSplit(bool v) { m_allowSplit = v; }
    double MinHeight() const { return m_minHeight; }
    void SetMinHeight(double v) { m_minHeight = v; }
    double MaxHeight() const { return m_maxHeight; }
    void SetMaxHeight(double v) { m_maxHeight = v; }
    // Cut across a page, its rest still to print.
    bool IsSplitPart() const { return m_isSplit; }
    void SetIsSplit(bool v) { m_isSplit = v; }

    // The cell of a column; nil outside 0..CellCount-1.
    TvdxTableCell *Cells(int index) const { return GetCell(index); }
    virtual TvdxTableCell *GetCell(int index) const;
    virtual int CellCount() const { return Objects().Count(); }
    // Creates cells until the row holds value cells; never removes any.
    virtual void SetCellCount(int value);
    // Frees the cell at index (delta <= 0) or inserts a new one there.
    virtual void CorrectCells(int index, int delta);
    virtual TvdxTableCell *CreateTableCell(int index, bool setUniqueName);
    void CreateUniqueNames() override;
    // The part of the row that fits into aHeight as a new row owned by no
    // one, its cells cut with their contents; nil when the row cannot be cut.
    // The row keeps the rest.
    virtual TvdxCustomTableRow *GetSplitPart(double aHeight, bool &isLastPart);

    bool IsWidthStored() const override { return false; }
    bool IsPropertyStored(const char *propName) const override;
    void SetLeft(long double value) override;
    void AssignSettings(const TvdxTableRowColumnBase *source) override;
    // Ends a Ctrl drag by moving this row (column) onto the one under the pointer.
    void DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;
    void AfterPrint() { m_isSplit = false; }

private:
    bool m_allowSplit = false;
    double m_minHeight = 0;
    double m_maxHeight = 0;
    bool m_isSplit = false;
};

// The row class that tables create and templates store; also the class of
// the pieces a row is cut into.
class TvdxTableRow : public TvdxCustomTableRow {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxTableRow(TvdComponent *owner = nullptr) : TvdxCustomTableRow(owner) {}
};
