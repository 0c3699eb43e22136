// A table cell: a text object that may span several columns and rows and
// may hold further report objects. While a built table prints, a cell can
// be bound to a cell record (TvdxCellData): its spans, text, value, report
// and row are then the record's.
#pragma once
#include "report/vdxClass_aggregate.h"
#include "report/vdxClass_memo.h"

class TvdxCellData;
class TvdxCustomTableRow;
class TvdxTableObject;

// Four inner paddings of a cell, in report pixels.
class TvdxContainerPadding : public TvdPersistent {
    Q_OBJECT
    Q_PROPERTY(double LeftPading READ LeftPading WRITE SetLeftPading)
    Q_PROPERTY(double TopPading READ TopPading WRITE SetTopPading)
    Q_PROPERTY(double RightPading READ RightPading WRITE SetRightPading)
    Q_PROPERTY(double BottomPading READ BottomPading WRITE SetBottomPading)
public:
    Q_INVOKABLE TvdxContainerPadding() = default;
    double LeftPading() const { return m_left; }
    void SetLeftPading(double v) { m_left = v; }
    double TopPading() const { return m_top; }
    void SetTopPading(double v) { m_top = v; }
    double RightPading() const { return m_right; }
    void SetRightPading(double v) { m_right = v; }
    double BottomPading() const { return m_bottom; }
    void SetBottomPading(double v) { m_bottom = v; }
    bool IsZero() const { return m_left == 0 && m_top == 0 && m_right == 0 && m_bottom == 0; }
    // Copies the four values from another padding; other sources are ignored.
    void Assign(const TvdPersistent *source) override;

private:
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

class TvdxTableCell : public TvdxCustomMemoView, public IvdxAggregateObject {
    Q_OBJECT
    Q_PROPERTY(int ColSpan READ ColSpan WRITE SetColSpan)
    Q_PROPERTY(int RowSpan READ RowSpan WRITE SetRowSpan)
    Q_PROPERTY(TvdxContainerPadding *ContainerPadding READ ContainerPadding WRITE SetContainerPadding)
    Q_PROPERTY(bool AllowExpressions READ AllowExpressions WRITE SetAllowExpressions)
    Q_PROPERTY(bool AllowHTMLTags READ AllowHTMLTags WRITE SetAllowHTMLTags)
    Q_PROPERTY(TvdxCustomFill::TBrushStyle BrushStyle READ BrushStyle WRITE SetBrushStyle STORED false)
    Q_PROPERTY(double CharSpacing READ CharSpacing WRITE SetCharSpacing)
    Q_PROPERTY(bool Clipped READ Clipped WRITE SetClipped)
    Q_PROPERTY(int Color READ Color WRITE SetColor STORED false)
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    // For the inspector: templates keep the link in DataSetName alone.
    Q_PROPERTY(TvdxDataSet *DataSet READ DataSet WRITE SetDataSet STORED false)
    Q_PROPERTY(QString DataSetName READ DataSetName WRITE SetDataSetName)
    Q_PROPERTY(TvdxFormat *DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(QString ExpressionDelimiters READ ExpressionDelimiters WRITE SetExpressionDelimiters)
    Q_PROPERTY(TvdxFrame *Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(TvdxCustomFill::TvdxFillType FillType READ FillType WRITE SetFillType)
    Q_PROPERTY(TvdxCustomFill *Fill READ Fill WRITE SetFill)
    Q_PROPERTY(TvdxCustomMemoView *FlowTo READ FlowTo WRITE SetFlowTo)
    Q_PROPERTY(double GapX READ GapX WRITE SetGapX)
    Q_PROPERTY(double GapY READ GapY WRITE SetGapY)
    Q_PROPERTY(TvdxCustomMemoView::TvdxHAlign HAlign READ HAlign WRITE SetHAlign)
    Q_PROPERTY(bool HideZeros READ HideZeros WRITE SetHideZeros)
    Q_PROPERTY(TvdxHighlight *Highlight READ Highlight WRITE SetHighlight)
    Q_PROPERTY(double LineSpacing READ LineSpacing WRITE SetLineSpacing)
    Q_PROPERTY(QStringList Memo READ Memo WRITE SetMemo STORED false)
    Q_PROPERTY(double ParagraphGap READ ParagraphGap WRITE SetParagraphGap)
    Q_PROPERTY(int Rotation READ Rotation WRITE SetRotation)
    Q_PROPERTY(bool RTLReading READ RTLReading WRITE SetRTLReading)
    Q_PROPERTY(QString Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool SuppressRepeated READ SuppressRepeated WRITE SetSuppressRepeated)
    Q_PROPERTY(bool Underlines READ Underlines WRITE SetUnderlines STORED false)
    Q_PROPERTY(bool UseDefaultCharset READ UseDefaultCharset WRITE SetUseDefaultCharset)
    Q_PROPERTY(bool WordBreak READ WordBreak WRITE SetWordBreak)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Wysiwyg READ Wysiwyg WRITE SetWysiwyg)
    Q_PROPERTY(TvdxCustomMemoView::TvdxVAlign VAlign READ VAlign WRITE SetVAlign)
    Q_CLASSINFO("default:FillType", "ftBrush")
    Q_CLASSINFO("default:ColSpan", "1")
    Q_CLASSINFO("default:RowSpan", "1")
    Q_CLASSINFO("default:AllowExpressions", "True")
    Q_CLASSINFO("default:AllowHTMLTags", "False")
    Q_CLASSINFO("default:Clipped", "True")
    Q_CLASSINFO("default:HAlign", "haLeft")
    Q_CLASSINFO("default:HideZeros", "False")
    Q_CLASSINFO("default:Rotation", "0")
    Q_CLASSINFO("default:RTLReading", "False")
    Q_CLASSINFO("default:SuppressRepeated", "False")
    Q_CLASSINFO("default:UseDefaultCharset", "False")
    Q_CLASSINFO("default:WordBreak", "False")
    Q_CLASSINFO("default:WordWrap", "True")
    Q_CLASSINFO("default:Wysiwyg", "True")
    Q_CLASSINFO("default:VAlign", "vaTop")
public:
    Q_INVOKABLE explicit TvdxTableCell(TvdComponent *owner = nullptr);
    ~TvdxTableCell() override;

    int ColSpan() const;
    // Below 1 becomes 1; a bound cell writes its record; otherwise clamped
    // to the table unless loading.
    void SetColSpan(int value);
    int RowSpan() const;
    void SetRowSpan(int value);
    // The spans clamped for a cell known to sit at (x, y) of a table of that size.
    void ClampSpans(int x, int y, int columns, int rows);
    // Restores spans as saved, without clamping.
    void SetSpansRaw(int colSpan, int rowSpan);
    bool Hidden() const { return m_hidden; }
    void SetHidden(bool v) { m_hidden = v; }
    // Owned by the cell; setting copies the four values.
    TvdxContainerPadding *ContainerPadding() const { return m_padding.get(); }
    void SetContainerPadding(TvdxContainerPadding *v) { m_padding->Assign(v); }
    // The column index, valid after fetching the cell through its row.
    int Index() const { return m_index; }
    void SetIndex(int v) { m_index = v; }
    // The row's index in its table (a search: tables that know the row
    // index pass it on instead).
    int RowIndex() const;
    // The parent, or the bound record's row.
    TvdxCustomTableRow *ParentRow() const;
    TvdxTableObject *ParentTable() const;

    // --- binding to a cell record
    TvdxCellData *CellData() const { return m_cellData; }
    // From now on the cell's spans, text, value, report and row are the
    // record's (its own stay untouched); with Fill the cell is printed for
    // the record first (its value and text go to the record).
    void BindCellData(TvdxCellData *data, bool fill);
    void ResetCellData();
    QString Text() const override;
    void SetText(const QString &text) override;
    bool TextIsLines() const override;
    Variant Value() const override;
    TvdxReport *Report() const override;

    TvdxRestrictions Restrictions() const override { return TvdxComponent::Restrictions() | rfDontDelete; }
    TvdxRestrictions OwnRestrictions() const { return TvdxComponent::Restrictions(); }
    bool IsLeftStored() const override { return false; }
    bool IsTopStored() const override { return false; }
    bool IsWidthStored() const override { return false; }
    bool IsHeightStored() const override { return false; }
    bool IsPropertyStored(const char *propName) const override;
    // A change from zero, and every change after it, leaves the cell's
    // objects where they are: only the table's bounds update lets them
    // follow (it releases the anchors first).
    void SetWidth(long double value) override;
    void SetHeight(long double value) override;
    // A cell is always visible.
    void SetVisible(bool value) override;
    // Only a row (or nothing).
    void SetParent(TvdxComponent *value) override;
    void SetIsSelected(bool value) override;
    TvdRectF GetClientArea() const override;
    bool IsOwnerDraw() const override { return true; }
    bool IsAcceptControl(TvdxComponent *control) const override;
    // Selecting a block of cells by dragging from this one (design surface).
    bool DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                     TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams) override;
    // Something dragged over a cell makes its table active (its drop
    // targets show); the drag itself goes on.
    bool DoDragOver(QObject *source, int x, int y, int state, bool &accept,
                    TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;

    // Text only, and only while recorded or drawn as a picture: the table
    // paints fills, frames and the text of its cells itself.
    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
    // Fill and frame at the cell's device rectangle.
    void DrawBackground(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY);
    // The cell's text at its device rectangle.
    void DrawContent(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY);
    void SetObjAsMetafile(bool v) { m_objAsMetafile = v; }

    // --- sizing and printing
    double CalcWidth() override;
    double CalcHeight() override;
    void BeforePrint() override;
    void GetData() override;
    void AfterPrint() override;
    QString Diff(TvdxComponent *aComponent) override;
    QString DiffText(TvdxComponent *aComponent) override;

    // --- content cut across pages
    // Keeps in the cell what fits into aHeight (its text lines and the part
    // of its objects) and answers the height kept; IsSplit tells whether
    // some content is left for later.
    double SplitObjects(double aHeight, bool &isSplit);
    // Moves the objects left for later up by the cell's new height.
    void CleanSplit();
    bool IsContentSplit() const { return m_splitActive; }

    // --- aggregate functions in the cell's expressions
    TvdxComponent *GetContainer() override;
    TvdxReport *GetReport() override { return Report(); }
    QString GetText() override { return Text(); }
    QString GetExpressionDelimiters() override { return ExpressionDelimiters(); }
    TvdxComponent *GetComponent() override { return this; }
    // The data rows values accumulate under: the cell's row, then its column.
    QList<TvdxComponent *> AggregateDataRows() const;

private:
    void restoreSplitObjects();
    QString recordText() const;

    int m_colSpan = 1;
    int m_rowSpan = 1;
    bool m_hidden = false;
    std::unique_ptr<TvdxContainerPadding> m_padding;
    // Objects of the cell while its content prints in parts.
    QList<TvdxComponent *> m_savedObjects;
    QList<TvdxComponent *> m_splitObjects;
    bool m_splitActive = false;
    int m_savedColSpan = 1;
    int m_savedRowSpan = 1;
    bool m_printing = false;
    bool m_savedFirstParaBreak = false;
    bool m_savedLastParaBreak = false;
    // Evaluating for a record: the text and value are the cell's own.
    bool m_filling = false;
    int m_index = 0;
    TvdxCellData *m_cellData = nullptr;
};
