// The table object: a grid of text cells laid out by columns (widths) and
// rows (heights). The table's child list holds its columns, then its rows;
// each row owns one cell per column; a cell may span several columns and
// rows, covering (hiding) the cells of its block.
//
// While a table prints in parts its list may also hold objects it does not
// own: rows and columns lent by the table that keeps them (their parent
// stays that table). Such entries are only listed, never freed here.
#pragma once
#include "objects/table/vdxTableCell.h"
#include "objects/table/vdxTableRowColumn.h"
#include "objects/table/vdxTableTypes.h"

#include <QList>
#include <memory>

class TvdxCustomTableBuilder;
class TvdxStateTableObject;
struct TvdxTableDesignState;

class TvdxTableObject : public TvdxStretcheable {
    Q_OBJECT
    Q_PROPERTY(int ColumnCount READ ColumnCount WRITE SetColumnCount STORED false)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount STORED false)
    Q_PROPERTY(QString OnManualBuild READ OnManualBuild WRITE SetOnManualBuild)
    Q_CLASSINFO("type:OnManualBuild", "TvdxNotifyEvent")
    Q_PROPERTY(TvdxCustomFill::TBrushStyle BrushStyle READ BrushStyle WRITE SetBrushStyle STORED false)
    Q_PROPERTY(int Color READ Color WRITE SetColor STORED false)
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(TvdxCustomFill *Fill READ Fill WRITE SetFill)
    Q_PROPERTY(TvdxCustomFill::TvdxFillType FillType READ FillType WRITE SetFillType)
    Q_PROPERTY(TvdxFrame *Frame READ Frame WRITE SetFrame)
    Q_CLASSINFO("default:FillType", "ftBrush")
public:
    // Counts a template or a script may ask for at most.
    static constexpr int kMaxColumns = 1000;
    static constexpr int kMaxRows = 100000;

    Q_INVOKABLE explicit TvdxTableObject(TvdComponent *owner = nullptr);
    ~TvdxTableObject() override;
    // A table dropped in the designer: 5 x 5 named columns, rows and cells.
    static TvdxTableObject *DesignCreate(TvdComponent *owner, int flags = 0);
    void DesignInit(int flags) override;

    int ColumnCount() const
    {
        if (m_countsDirty)
            recount();
        return m_columnCount;
    }
    int RowCount() const
    {
        if (m_countsDirty)
            recount();
        return m_rowCount;
    }
    // Grow by named columns (rows) or shrink from the end.
    void SetColumnCount(int value);
    void SetRowCount(int value);
    QString OnManualBuild() const { return m_onManualBuild; }
    void SetOnManualBuild(const QString &v) { m_onManualBuild = v; }
    double DefaultCellWidth() const { return m_defaultCellWidth; }
    void SetDefaultCellWidth(double v) { m_defaultCellWidth = v; }
    double DefaultCellHeight() const { return m_defaultCellHeight; }
    void SetDefaultCellHeight(double v) { m_defaultCellHeight = v; }

    // Nil outside the range; fetching stores the index in the object.
    TvdxTableColumn *Columns(int index) const;
    TvdxCustomTableRow *Rows(int index) const;
    TvdxTableCell *Cells(int x, int y) const;

    // The table takes ownership; nil is ignored. A column or row of this
    // table is moved to the index.
    void AddColumn(TvdxTableColumn *value);
    void AddRow(TvdxCustomTableRow *value);
    void InsertColumn(int index, TvdxTableColumn *value);
    void InsertRow(int index, TvdxCustomTableRow *value);
    // Owned by the table; unnamed.
    TvdxTableColumn *CreateNewColumn(int index);
    TvdxCustomTableRow *CreateNewRow(int index);
    void DeleteColumn(int index);
    void DeleteRow(int index);
    // Exchanges two columns with their cells; indices out of range do nothing.
    void MoveColumn(int index1, int index2);
    // Exchanges two rows with their cells; indices out of range do nothing.
    void SwapRows(int row1, int row2);
    // The block's top-left cell spans it; covered cells keep their text.
    // The largest integer (top) or -1 (bottom) take the block from the
    // selected cells.
    void JoinSelection(int topX, int topY, int bottomX, int bottomY);
    void SplitCell(TvdxTableCell *cell);
    // Splits the first selected cell, column by column.
    void SplitSelected();

    // The table's size; setting spreads the difference over the columns (rows).
    double TableWidth() const { return double(Width()); }
    void SetTableWidth(double value);
    double TableHeight() const { return double(Height()); }
    void SetTableHeight(double value);

    // --- manual build
    // True while a table builder is attached.
    bool IsDynamicTable() const { return m_tableBuilder != nullptr; }
    // The builder; made on first use, and only inside the manual-build
    // event (raises otherwise).
    TvdxCustomTableBuilder *TableBuilder();
    TvdxCustomTableBuilder *CurrentBuilder() const { return m_tableBuilder; }
    void AttachBuilder(TvdxCustomTableBuilder *builder) { m_tableBuilder = builder; }
    bool IsManualBuild() const { return m_isManualBuild; }
    // The template rows and columns while a builder works on the table.
    TvdxStateTableObject *SavedTable() const { return m_savedTable.get(); }
    // Frees the builder and takes the template rows and columns back.
    void RestoreFromSavedTable();
    // Every child goes to target (parent and list); with clear this
    // table's list is emptied.
    void MoveObjectsTo(TvdxTableObject *target, bool clear);
    // Ranges of the result rows and columns in the part being placed.
    TvdxRange &SerializeColumns() { return m_serializeColumns; }
    TvdxRange &SerializeRows() { return m_serializeRows; }

    // --- locks and spans
    bool LockCorrectSpans() const { return m_lockCorrectSpans; }
    void SetLockCorrectSpans(bool v) { m_lockCorrectSpans = v; }
    void LockObjectsUpdate();
    void UnlockObjectsUpdate();
    bool ObjectsUpdateLocked() const { return m_lockObjectsUpdate; }
    bool BoundsUpdating() const { return m_boundsUpdating; }
    // New cells of the designer's grip copy their neighbour's look.
    void SetCopyAppearance(bool v) { m_copyAppearance = v; }
    // The next span update writes its span blocks there.
    void SetSpanFillList(QList<TvdxSpanRect> *list) { m_spanList = list; }
    // Re-clamps every span and marks the cells each block covers.
    virtual void UpdateSpans();
    // The span blocks after a span update, column by column.
    QList<TvdxSpanRect> CollectSpans();
    // Width and height of a cell from the columns and rows it spans.
    void SetCellBounds(TvdxTableCell *cell, int x, int y);
    // Positions and sizes of columns, rows and cells from widths and heights.
    void UpdateBounds() override;
    void Loaded() override;
    // Span corrections after a column (row) was inserted (+1) or removed (-1).
    void CorrectColumnSpans(int index, int delta);
    void CorrectRowSpans(int index, int delta);
    // Whether a row, column or cell of the table is selected (designer).
    bool TableActive() const { return m_tableActive; }
    void SetTableActive(bool v) { m_tableActive = v; }

    // --- design surface (report units relative to the table's position)
    TvdxTableDesignState &DesignState();
    // A row, column or cell selected, the table itself, or a drag over it.
    bool IsTableActive() const;
    bool IsInColumnSelector(double x, double y) const;
    bool IsInRowSelector(double x, double y) const;
    bool IsInMoveHandle(double x, double y) const;
    bool IsInResizeGrip(double x, double y) const;
    // The overlay of a cell in the designer; clNone for none.
    TColor CellOverlayColor(int x, int y);
    // The column and row of the cell under a point in report units; false
    // outside the cells.
    bool CellAt(double x, double y, int &column, int &row);
    // Overlays, the grid line under the pointer and the grip's new size,
    // over the drawn table of the design surface.
    void DrawDesignDecorations(Canvas &canvas);
    bool IsContain(double x, double y) const override;
    // Rows and cells win over columns, columns over the table; the grip and
    // the move handle keep the table.
    TvdxComponent *GetContainedComponent(double x, double y, TvdxComponent *isCanContain = nullptr) override;

    // --- lending: entries listed here whose parent is another table
    // Lists a row or column of another table as this table's, without
    // taking it (or making it the parent).
    void LendObject(TvdxComponent *obj);
    // Takes every lent entry out of the list again.
    void DropLentObjects();
    bool IsLent(const TvdxComponent *obj) const { return obj && obj->Parent() != this; }

    void SetWidth(long double value) override;
    void SetHeight(long double value) override;
    bool IsWidthStored() const override { return false; }
    bool IsHeightStored() const override { return false; }
    bool IsAcceptAsChild(TvdxComponent *parent) const override;
    QString GetDescription() const override;
    void ApplyMirrorMode(TvdxMirrorControlModes modes) override;
    void AlignChildren(bool ignoreInvisible = false, TvdxMirrorControlModes modes = {}) override;
    void Clear() override;

    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
    // Every visible cell goes to the filter on its own, clipped contents after it.
    bool ExportInternal(TvdPersistent *filter) override;
    void BeforePrint() override;
    void GetData() override;
    void AfterPrint() override;
    double CalcHeight() override;

    // --- printing in parts across pages
    void InitPart() override;
    double DrawPart() override;
    bool HasNextDataPart(double freeSpace) override;
    // The rows lent by the holding table while the table prints in parts.
    TvdxTableObject *HoldingTable() const;
    int BreakRowIndex() const { return m_breakRowIndex; }
    // The part of a row that fits into aHeight, with the row's index.
    virtual TvdxCustomTableRow *SplitRowPart(TvdxCustomTableRow *row, double aHeight, bool &isLastPart);
    virtual TvdxCustomTableRow *CreateTableRow();
    virtual TvdxTableColumn *CreateColumnObject();
    TvdxTableColumn *CreateNamedColumn();
    TvdxCustomTableRow *CreateNamedRow();

protected:
    bool DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                     TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseEnter(TvdxComponent *aPreviousObject, TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseLeave(int x, int y, TvdxComponent *aNextObject, TvdxInteractiveEventsParams &eventParams) override;
    void ObjectListNotify(TvdxComponent *item, TvdxObjectsNotifyList::Action action) override;
    // Sizes automatic columns and rows from their cells (the builder's
    // result table sizes from its records instead).
    virtual void AutoSizeColumns();
    virtual void AutoSizeRows();
    // Asks an open designer to reload its object list.
    void notifyDesigner();
    void setBoundsQuiet(double width, double height);
    // The span output list asked for, handed over once.
    QList<TvdxSpanRect> *takeSpanFillList()
    {
        QList<TvdxSpanRect> *list = m_spanList;
        m_spanList = nullptr;
        return list;
    }
    TvdxCustomTableBuilder *m_tableBuilder = nullptr;

private:
    friend class TvdxTableColumn;
    friend class TvdxCustomTableRow;
    friend class TvdxTableRowColumnBase;
    friend class TvdxTableCell;
    void giveCellPageValues(TvdxCustomMemoView *memo, TvdxReport *report);
    void spreadWidth(double delta);
    void spreadHeight(double delta);
    void normalizeLoaded();
    void returnBorrowed();
    void runManualBuild();
    void repeatSpanAtTop(const QList<TvdxSpanRect> &spans);

    // Kept by the child list's notification; an object still being built
    // (its class not known yet) makes them counted again when next asked.
    void recount() const;
    mutable int m_columnCount = 0;
    mutable int m_rowCount = 0;
    mutable bool m_countsDirty = false;
    bool m_lockCorrectSpans = false;
    bool m_lockObjectsUpdate = false;
    bool m_boundsUpdating = false;
    bool m_copyAppearance = false;
    bool m_tableActive = false;
    QList<TvdxSpanRect> *m_spanList = nullptr;
    double m_defaultCellHeight = 18.89765;
    double m_defaultCellWidth = 75.5906;
    QString m_onManualBuild;
    // Manual build.
    std::unique_ptr<TvdxCustomTableBuilder> m_ownBuilder;
    bool m_isManualBuild = false;
    std::unique_ptr<TvdxStateTableObject> m_savedTable;
    TvdxRange m_serializeColumns, m_serializeRows;
    // Printing in parts: the holding table owns the template rows and
    // columns; cut row pieces of the current part are owned here.
    std::unique_ptr<TvdxStateTableObject> m_brakeTo;
    QList<TvdxCustomTableRow *> m_brakeToRows;
    int m_breakRowIndex = 0;
    double m_brakeToRowHeight = 0;
    // Template row heights before cutting: given back when the print ends.
    QList<QPair<TvdxCustomTableRow *, long double>> m_rowHeights;
    std::unique_ptr<TvdxTableDesignState> m_design;
};
