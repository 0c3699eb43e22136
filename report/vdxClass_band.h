// Bands: the horizontal (or vertical) stripes of a report page that hold
// views, printed by the engine at their moment (titles once, headers per page,
// data bands per record...), and the subreport object that prints another
// report page inside a page.
#pragma once
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_view.h"

#include <QHash>
#include <QList>
#include <QPointer>

// Only the name is needed this early: TvdxBand stores a TvdxChild pointer, while TvdxChild itself
// derives from TvdxBand. Until the full class appears further down, inline code here may pass such
// a pointer on, but can neither dereference it nor convert it to a TvdxBand pointer.
class TvdxChild;
class TvdxReportPage;
class TvdxUserDataSet;

// Insets of a band's fill object, in pixels.
class TvdxFillGaps : public TvdPersistent {
    Q_OBJECT
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_CLASSINFO("default:Top", "0")
    Q_CLASSINFO("default:Left", "0")
    Q_CLASSINFO("default:Bottom", "0")
    Q_CLASSINFO("default:Right", "0")
public:
    // Q_INVOKABLE puts the constructor into the meta-object, so that an instance can be made from
    // the class's QMetaObject without naming the type in C++.
    Q_INVOKABLE TvdxFillGaps() = default;
    int Top() const { return m_top; }
    void SetTop(int v) { m_top = v; }
    int Left() const { return m_left; }
    void SetLeft(int v) { m_left = v; }
    int Bottom() const { return m_bottom; }
    void SetBottom(int v) { m_bottom = v; }
    int Right() const { return m_right; }
    void SetRight(int v) { m_right = v; }
    void Assign(const TvdPersistent *source) override;

private:
    // The "default:" class infos above repeat these zeros as strings. Change the two together, or
    // the metadata names a default that a new object does not have.
    int m_top = 0, m_left = 0, m_bottom = 0, m_right = 0;
};

// Common base of the band classes. It stores more settings than it publishes: AllowSplit, Child,
// Stretched, ShiftEngine and others live here as plain accessors, and a descendant makes them
// visible as properties by naming them in its own Q_PROPERTY list. A setting that a class leaves
// out still exists in C++ and keeps its initial value.
class TvdxBand : public TvdxReportComponent {
    Q_OBJECT
public:
    // Q_ENUM records the enumerator names in the meta-object, which lets a ShiftEngine value be
    // read or written as text such as "seTree". Renaming an enumerator therefore changes that text
    // form and also the "default:ShiftEngine" string below.
    enum TvdxShiftEngine { seLinear, seTree, seDontShift };
    Q_ENUM(TvdxShiftEngine)
private:
    // The private section does not hide the properties: Q_PROPERTY is read by moc and declares
    // nothing for the compiler. Height, Left, Top and Width are published as double through the
    // accessors ending in F, although SetLeft, SetTop and SetHeight work in long double.
    Q_PROPERTY(bool AllowMirrorMode READ AllowMirrorMode WRITE SetAllowMirrorMode)
    Q_PROPERTY(TvdxCustomFill::TvdxFillType FillType READ FillType WRITE SetFillType)
    Q_PROPERTY(TvdxCustomFill *Fill READ Fill WRITE SetFill)
    Q_PROPERTY(TvdxFillGaps *FillGap READ FillGap WRITE SetFillGap)
    Q_PROPERTY(TvdxFrame *Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(TvdFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(double Height READ GetHeightF WRITE SetHeightF)
    Q_PROPERTY(double Left READ GetLeftF WRITE SetLeftF)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TvdxComponent::TvdxRestrictions Restrictions READ Restrictions WRITE SetRestrictions)
    Q_PROPERTY(double Top READ GetTopF WRITE SetTopF)
    Q_PROPERTY(bool Vertical READ Vertical WRITE SetVertical)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(double Width READ GetWidthF WRITE SetWidthF)
    Q_PROPERTY(QString OnAfterCalcHeight READ OnAfterCalcHeight WRITE SetOnAfterCalcHeight)
    Q_PROPERTY(QString OnAfterPrint READ OnAfterPrint WRITE SetOnAfterPrint)
    Q_PROPERTY(QString OnBeforePrint READ OnBeforePrint WRITE SetOnBeforePrint)
    Q_CLASSINFO("type:OnAfterCalcHeight", "TvdxNotifyEvent")
    Q_CLASSINFO("type:OnAfterPrint", "TvdxNotifyEvent")
    Q_CLASSINFO("type:OnBeforePrint", "TvdxNotifyEvent")
    Q_CLASSINFO("default:AllowMirrorMode", "False")
    Q_CLASSINFO("default:FillType", "ftBrush")
    Q_CLASSINFO("default:ParentFont", "True")
    Q_CLASSINFO("default:Restrictions", "0")
    Q_CLASSINFO("default:Vertical", "False")
    Q_CLASSINFO("default:Visible", "True")
    // Defaults of the properties that descendants publish.
    Q_CLASSINFO("default:AllowSplit", "False")
    Q_CLASSINFO("default:KeepChild", "False")
    Q_CLASSINFO("default:PrintChildIfInvisible", "False")
    Q_CLASSINFO("default:StartNewPage", "False")
    Q_CLASSINFO("default:Stretched", "False")
    Q_CLASSINFO("default:ShiftEngine", "seTree")
public:
    // Being invokable, the constructor can be called through a QMetaObject, such as an entry of
    // vdxBandClasses. Invokable constructors are not inherited, so a descendant that is to be made
    // this way has to declare its own, as the classes below do.
    Q_INVOKABLE explicit TvdxBand(TvdComponent *owner = nullptr);
    ~TvdxBand() override;

    // Index of the band's class in the band-class table (0 when none).
    int BandNumber() const;
    // The class name without "Tvdx" and "Band" ("MasterData", "Null").
    QString BandName() const;
    QString GetDescription() const override;
    // Designer colour of the title strip.
    virtual TColor GetBandTitleColor() const;
    // What the right end of the caption strip says (a data band's data set,
    // a group's condition); the kind and name on the left give way to it.
    virtual QString DesignCaptionNote() const { return QString(); }

    // The accessors from here to BandDesignHeader exist on any band, published or not: a
    // TvdxPageFooter has StartNewPage in C++, yet its property list does not name it. The inline
    // setters just store the value; they neither redraw the band nor adjust another setting.
    bool AllowSplit() const { return m_allowSplit; }
    void SetAllowSplit(bool v) { m_allowSplit = v; }
    // Null when the band has no child. The child is a band too and may have a child of its own, so
    // code that follows these links walks a chain; vdxChildChainFault tells whether that chain
    // ends.
    TvdxChild *Child() const { return m_child; }
    // Raises "Circular child reference is not allowed" for a chain back to this band.
    void SetChild(TvdxChild *value);
    bool KeepChild() const { return m_keepChild; }
    void SetKeepChild(bool v) { m_keepChild = v; }
    // An event handler is held as text, not as something callable. The "type:" class info next to
    // the property supplies the event type, TvdxNotifyEvent, which the QString type of the
    // property cannot express.
    QString OnAfterCalcHeight() const { return m_onAfterCalcHeight; }
    void SetOnAfterCalcHeight(const QString &v) { m_onAfterCalcHeight = v; }
    // Stored for all bands but published by TvdxDataBand and TvdxGroupHeader alone, so on other
    // bands the text can be set from C++ but not through the property system.
    QString OutlineText() const { return m_outlineText; }
    void SetOutlineText(const QString &v) { m_outlineText = v; }
    // No band class here publishes this flag, so code that goes through the properties of a band
    // neither sees nor copies it.
    bool Overflow() const { return m_overflow; }
    void SetOverflow(bool v) { m_overflow = v; }
    bool StartNewPage() const { return m_startNewPage; }
    void SetStartNewPage(bool v) { m_startNewPage = v; }
    bool Stretched() const { return m_stretched; }
    void SetStretched(bool v) { m_stretched = v; }
    bool PrintChildIfInvisible() const { return m_printChildIfInvisible; }
    void SetPrintChildIfInvisible(bool v) { m_printChildIfInvisible = v; }
    // Published by TvdxBand itself, so every band class has it as a property. Setting it stores
    // the flag and leaves position and size as they are; HasVBands is a separate field that this
    // setter does not update.
    bool Vertical() const { return m_vertical; }
    void SetVertical(bool v) { m_vertical = v; }
    TvdxShiftEngine ShiftEngine() const { return m_shiftEngine; }
    void SetShiftEngine(TvdxShiftEngine v) { m_shiftEngine = v; }
    long double BandDesignHeader() const { return m_bandDesignHeader; }
    void SetBandDesignHeader(long double v) { m_bandDesignHeader = v; }

    // Answers ftBrush for a band whose fill has not been made yet, so asking for the type creates
    // nothing. That answer has to agree with the kind of fill makeFill creates and with
    // "default:FillType"; otherwise the type would seem to change at the first call of Fill().
    TvdxCustomFill::TvdxFillType FillType() const
    {
        return m_fill ? vdxGetFillType(m_fill.get()) : TvdxCustomFill::ftBrush;
    }
    void SetFillType(TvdxCustomFill::TvdxFillType v);
    // Creates the fill on first use, even on a const band, and keeps it in m_fill. The band owns
    // the result, so callers must not delete it. To learn just the kind of fill, call FillType(),
    // which does not create the object.
    TvdxCustomFill *Fill() const { return m_fill ? m_fill.get() : makeFill(); }
    void SetFill(TvdxCustomFill *v);
    TvdxFillGaps *FillGap() const { return m_fillGap ? m_fillGap.get() : makeFillGap(); }
    // Hands v to Assign of the band's own gaps object and does not store the pointer, so v stays
    // the caller's. FillGap() makes the target first if needed, which means that setting gaps
    // equal to the defaults still creates the object.
    void SetFillGap(TvdxFillGaps *v) { FillGap()->Assign(v); }
    TvdxFrame *Frame() const { return m_frame ? m_frame.get() : makeFrame(); }
    // Works like SetFillGap: the band keeps its own frame object, made now if there was none, and
    // v remains the caller's property.
    void SetFrame(TvdxFrame *v) { Frame()->Assign(v); }
    // Unlike Fill() and Frame(), this getter makes nothing: it is null on a new band and callers
    // have to test it. CreateFillMemo is the call that makes the object.
    TvdxView *FillMemo() const { return m_fillMemo; }
    // Makes the object that prints the band's fill and frame (first child).
    void CreateFillMemo();
    void DisposeFillMemo();

    void SetLeft(long double value) override;
    void SetTop(long double value) override;
    void SetHeight(long double value) override;
    bool IsContain(double x, double y) const override;
    TvdxComponent *GetContainedComponent(double x, double y, TvdxComponent *isCanContain = nullptr) override;
    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

    // Engine state.
    QList<TvdxBand *> &SubBands() { return m_subBands; }
    // These links start null, are written directly with no setter in between, and do not own the
    // bands they point to. Like the list that SubBands() returns by reference, they are not
    // properties, so copying a band property by property does not carry them over.
    TvdxBand *Header = nullptr;
    TvdxBand *Footer = nullptr;
    TvdxBand *Group = nullptr;
    int LineN = 0;
    int LineThrough = 0;
    bool HasVBands = false;
    long double StretchedHeight = 0;

protected:
    void Notification(TvdComponent *component, Operation operation) override;
    void ObjectListNotify(TvdxComponent *item, TvdxObjectsNotifyList::Action action) override;
    // On a dot-matrix page: positions snap to character cells.
    bool onDotMatrixPage() const;

private:
    // Fill, gaps and frame are made when first asked for: most bands of a
    // template keep the defaults.
    TvdxCustomFill *makeFill() const;
    TvdxFillGaps *makeFillGap() const;
    TvdxFrame *makeFrame() const;

    // The initial values below repeat the "default:" class infos above, for example false for
    // "False" and seTree for "seTree"; the default "ftBrush" is represented by an empty m_fill.
    // Keep the pairs equal, or the metadata describes a band other than the one the constructor
    // makes.
    bool m_allowSplit = false;
    // A bare pointer that does not own the child. It does not turn null by itself when the child
    // is deleted, as the QPointer in TvdxSubreport does, so whoever removes the child has to see
    // that this link is cleared.
    TvdxChild *m_child = nullptr;
    bool m_keepChild = false;
    QString m_onAfterCalcHeight;
    QString m_outlineText;
    bool m_overflow = false;
    bool m_startNewPage = false;
    bool m_stretched = false;
    bool m_printChildIfInvisible = false;
    bool m_vertical = false;
    // Mutable, like the gaps and frame below, because the const getters fill it on first use
    // through the const make functions. A call of Fill(), FillGap() or Frame() can thus change the
    // band, and has to be treated as a write if threads share one.
    mutable std::unique_ptr<TvdxCustomFill> m_fill;
    // Not a unique_ptr like its neighbours: the view is one of the band's child objects, and this
    // is a shortcut to it. A second owner here would delete it twice.
    TvdxView *m_fillMemo = nullptr;
    mutable std::unique_ptr<TvdxFillGaps> m_fillGap;
    mutable std::unique_ptr<TvdxFrame> m_frame;
    long double m_bandDesignHeader = 0;
    TvdxShiftEngine m_shiftEngine = seTree;
    // Holds plain pointers, so clearing the list or destroying this band does not delete the bands
    // in it.
    QList<TvdxBand *> m_subBands;
};

// The common published set of most bands is spelled out per class: moc reads
// each declaration as written.
class TvdxReportTitle : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool StartNewPage READ StartNewPage WRITE SetStartNewPage)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
public:
    // The class adds no data. AllowSplit, Child and the rest are stored in TvdxBand; what this
    // class contributes is its own meta-object and the choice of properties that it publishes.
    Q_INVOKABLE explicit TvdxReportTitle(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
};

// Publishes the same set as TvdxReportTitle and adds PrintAtBottom, the one setting it stores
// itself.
class TvdxReportSummary : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool StartNewPage READ StartNewPage WRITE SetStartNewPage)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
    Q_PROPERTY(bool PrintAtBottom READ PrintAtBottom WRITE SetPrintAtBottom)
    Q_CLASSINFO("default:PrintAtBottom", "False")
public:
    Q_INVOKABLE explicit TvdxReportSummary(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    bool PrintAtBottom() const { return m_printAtBottom; }
    void SetPrintAtBottom(bool v) { m_printAtBottom = v; }

private:
    bool m_printAtBottom = false;
};

// Leaves AllowSplit, KeepChild and StartNewPage unpublished, unlike the title and summary bands.
// They keep their initial false unless C++ code sets them.
class TvdxPageHeader : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool PrintOnFirstPage READ PrintOnFirstPage WRITE SetPrintOnFirstPage)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
    Q_CLASSINFO("default:PrintOnFirstPage", "True")
public:
    Q_INVOKABLE explicit TvdxPageHeader(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    bool PrintOnFirstPage() const { return m_printOnFirstPage; }
    void SetPrintOnFirstPage(bool v) { m_printOnFirstPage = v; }

private:
    // Starts true, unlike most flags of the bands, and matches "default:PrintOnFirstPage". A
    // header thus prints on the first page unless told otherwise.
    bool m_printOnFirstPage = true;
};

// Publishes no Child, Stretched or ShiftEngine. Its three page flags are independent: setting one
// leaves the others alone, and the class does not combine them. On a report of one page, which is
// both first and last, the code that prints has to decide which flag counts.
class TvdxPageFooter : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool PrintOnFirstPage READ PrintOnFirstPage WRITE SetPrintOnFirstPage)
    Q_PROPERTY(bool PrintOnLastPage READ PrintOnLastPage WRITE SetPrintOnLastPage)
    Q_PROPERTY(bool PrintOnSinglePage READ PrintOnSinglePage WRITE SetPrintOnSinglePage)
    Q_CLASSINFO("default:PrintOnFirstPage", "True")
    Q_CLASSINFO("default:PrintOnLastPage", "True")
    Q_CLASSINFO("default:PrintOnSinglePage", "False")
public:
    Q_INVOKABLE explicit TvdxPageFooter(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    bool PrintOnFirstPage() const { return m_printOnFirstPage; }
    void SetPrintOnFirstPage(bool v) { m_printOnFirstPage = v; }
    bool PrintOnLastPage() const { return m_printOnLastPage; }
    void SetPrintOnLastPage(bool v) { m_printOnLastPage = v; }
    bool PrintOnSinglePage() const { return m_printOnSinglePage; }
    void SetPrintOnSinglePage(bool v) { m_printOnSinglePage = v; }

private:
    bool m_printOnFirstPage = true;
    bool m_printOnLastPage = true;
    // False while the two flags above are true, so a new footer has first and last page switched
    // on and single page switched off.
    bool m_printOnSinglePage = false;
};

// Has the published set of TvdxReportTitle plus ReprintOnNewPage. That flag is not in TvdxBand,
// and TvdxGroupHeader declares one of its own, so code holding a TvdxBand pointer must cast to the
// right class or read the property by name.
class TvdxHeader : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool StartNewPage READ StartNewPage WRITE SetStartNewPage)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
    Q_PROPERTY(bool ReprintOnNewPage READ ReprintOnNewPage WRITE SetReprintOnNewPage)
    Q_CLASSINFO("default:ReprintOnNewPage", "False")
public:
    Q_INVOKABLE explicit TvdxHeader(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    bool ReprintOnNewPage() const { return m_reprintOnNewPage; }
    void SetReprintOnNewPage(bool v) { m_reprintOnNewPage = v; }

private:
    bool m_reprintOnNewPage = false;
};

// Publishes what TvdxHeader does, less StartNewPage and ReprintOnNewPage.
class TvdxFooter : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
public:
    Q_INVOKABLE explicit TvdxFooter(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
};

// Base of the six data-level classes below; it holds all their settings. Records come from the
// data set referred to by m_dataSet, or, for a fixed RowCount, from a data set the band makes and
// owns itself. The column settings divide the band across the page, with CurColumn as the running
// position.
class TvdxDataBand : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(double ColumnWidth READ ColumnWidthF WRITE SetColumnWidthF)
    Q_PROPERTY(double ColumnGap READ ColumnGapF WRITE SetColumnGapF)
    Q_PROPERTY(TvdxDataSet *DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(QString DataSetName READ DataSetName WRITE SetDataSetName)
    Q_PROPERTY(bool FooterAfterEach READ FooterAfterEach WRITE SetFooterAfterEach)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool KeepFooter READ KeepFooter WRITE SetKeepFooter)
    Q_PROPERTY(bool KeepHeader READ KeepHeader WRITE SetKeepHeader)
    Q_PROPERTY(bool KeepTogether READ KeepTogether WRITE SetKeepTogether)
    Q_PROPERTY(QString OutlineText READ OutlineText WRITE SetOutlineText)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool PrintIfDetailEmpty READ PrintIfDetailEmpty WRITE SetPrintIfDetailEmpty)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(bool StartNewPage READ StartNewPage WRITE SetStartNewPage)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
    Q_PROPERTY(QString OnMasterDetail READ OnMasterDetail WRITE SetOnMasterDetail)
    Q_CLASSINFO("type:OnMasterDetail", "TvdxNotifyEvent")
    Q_CLASSINFO("default:Columns", "0")
    Q_CLASSINFO("default:FooterAfterEach", "False")
    Q_CLASSINFO("default:KeepFooter", "False")
    Q_CLASSINFO("default:KeepHeader", "False")
    Q_CLASSINFO("default:KeepTogether", "False")
    Q_CLASSINFO("default:PrintIfDetailEmpty", "False")
public:
    Q_INVOKABLE explicit TvdxDataBand(TvdComponent *owner = nullptr);
    QString GetDescription() const override;
    TColor GetBandTitleColor() const override;
    QString DesignCaptionNote() const override;
    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

    int Columns() const { return m_columns; }
    // Stores v unchecked and does not touch ColumnWidth, ColumnGap or CurColumn. The default is 0,
    // not 1, so code that divides by the column count or loops over it must allow for zero.
    void SetColumns(int v) { m_columns = v; }
    long double ColumnWidth() const { return m_columnWidth; }
    void SetColumnWidth(long double v) { m_columnWidth = v; }
    long double ColumnGap() const { return m_columnGap; }
    void SetColumnGap(long double v) { m_columnGap = v; }
    // This pair and the ColumnGap pair below serve the property system, which publishes the values
    // as double. Where long double is wider than double, a value that passes through the property
    // is rounded, while ColumnWidth() returns exactly what is stored.
    double ColumnWidthF() const { return double(m_columnWidth); }
    void SetColumnWidthF(double v) { m_columnWidth = v; }
    double ColumnGapF() const { return double(m_columnGap); }
    void SetColumnGapF(double v) { m_columnGap = v; }
    // Is 0 until SetCurColumn is called. Real columns count from 1: with Columns at 3, setting 4
    // wraps to 1, so 0 is not the first column.
    int CurColumn() const { return m_curColumn; }
    // Past the last column wraps to 1; moves the band to its column.
    void SetCurColumn(int value);
    // DataSet and DataSetName are two ways into the same m_dataSet reference. The band keeps no
    // name or pointer beside it, so both properties must go through that object to stay in
    // agreement.
    TvdxDataSet *DataSet() const { return m_dataSet.DataSet(); }
    void SetDataSet(TvdxDataSet *value) { m_dataSet.SetDataSet(value); }
    QString DataSetName() const { return m_dataSet.Name(); }
    void SetDataSetName(const QString &value) { m_dataSet.SetName(value); }
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &v) { m_filter = v; }
    bool FooterAfterEach() const { return m_footerAfterEach; }
    void SetFooterAfterEach(bool v) { m_footerAfterEach = v; }
    bool KeepFooter() const { return m_keepFooter; }
    void SetKeepFooter(bool v) { m_keepFooter = v; }
    bool KeepHeader() const { return m_keepHeader; }
    void SetKeepHeader(bool v) { m_keepHeader = v; }
    bool KeepTogether() const { return m_keepTogether; }
    void SetKeepTogether(bool v) { m_keepTogether = v; }
    bool PrintIfDetailEmpty() const { return m_printIfDetailEmpty; }
    void SetPrintIfDetailEmpty(bool v) { m_printIfDetailEmpty = v; }
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int value);
    // Stored as text like the other events of a band; "type:OnMasterDetail" gives its event type.
    QString OnMasterDetail() const { return m_onMasterDetail; }
    void SetOnMasterDetail(const QString &v) { m_onMasterDetail = v; }
    // The data set of a band with a fixed row count (made on first use).
    TvdxUserDataSet *VirtualDataSet();
    long double MaxY = 0;

protected:
    void Notification(TvdComponent *component, Operation operation) override;

private:
    long double m_columnGap = 0;
    long double m_columnWidth = 0;
    int m_columns = 0;
    int m_curColumn = 0;
    // Receives the band while the band is still being built: m_filter and the members after it do
    // not exist yet at that moment. The constructor of TvdxDataSetRef may therefore keep the
    // pointer but must not use the data band through it.
    TvdxDataSetRef m_dataSet{this};
    QString m_filter;
    bool m_footerAfterEach = false;
    bool m_keepFooter = false;
    bool m_keepHeader = false;
    bool m_keepTogether = false;
    bool m_printIfDetailEmpty = false;
    int m_rowCount = 0;
    QString m_onMasterDetail;
    // Empty until VirtualDataSet() is first called, then owned by the band. A pointer obtained
    // from that method must not be used after the band is gone. As the last member it is destroyed
    // first, ahead of m_dataSet.
    std::unique_ptr<TvdxUserDataSet> m_virtualDataSet;
};

// This class and the five after it add neither data nor properties to TvdxDataBand. What tells the
// levels apart is the class itself, so code that needs the level has to look at the meta-object or
// cast, not read a field.
class TvdxMasterData : public TvdxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxMasterData(TvdComponent *owner = nullptr) : TvdxDataBand(owner) {}
};

class TvdxDetailData : public TvdxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxDetailData(TvdComponent *owner = nullptr) : TvdxDataBand(owner) {}
};

class TvdxSubdetailData : public TvdxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxSubdetailData(TvdComponent *owner = nullptr) : TvdxDataBand(owner) {}
};

class TvdxDataBand4 : public TvdxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxDataBand4(TvdComponent *owner = nullptr) : TvdxDataBand(owner) {}
};

class TvdxDataBand5 : public TvdxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxDataBand5(TvdComponent *owner = nullptr) : TvdxDataBand(owner) {}
};

// A further data level would need a class like this one and an entry in the table of
// vdxBandClasses. Band numbers follow the order of that table, so an entry put in the middle
// shifts the numbers of those behind it.
class TvdxDataBand6 : public TvdxDataBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxDataBand6(TvdComponent *owner = nullptr) : TvdxDataBand(owner) {}
};

// Keeps the group condition as text and, in LastValue, the value it last gave, so a new value can
// be compared with the old one to find where a group ends. The drill-down and page settings are
// stored here for the printing code to act on.
class TvdxGroupHeader : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool StartNewPage READ StartNewPage WRITE SetStartNewPage)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
    Q_PROPERTY(QString Condition READ Condition WRITE SetCondition)
    Q_PROPERTY(bool DrillDown READ DrillDown WRITE SetDrillDown)
    Q_PROPERTY(bool ExpandDrillDown READ ExpandDrillDown WRITE SetExpandDrillDown)
    Q_PROPERTY(bool KeepTogether READ KeepTogether WRITE SetKeepTogether)
    Q_PROPERTY(bool ReprintOnNewPage READ ReprintOnNewPage WRITE SetReprintOnNewPage)
    Q_PROPERTY(QString OutlineText READ OutlineText WRITE SetOutlineText)
    Q_PROPERTY(bool ResetPageNumbers READ ResetPageNumbers WRITE SetResetPageNumbers)
    Q_PROPERTY(bool ShowFooterIfDrillDown READ ShowFooterIfDrillDown WRITE SetShowFooterIfDrillDown)
    Q_PROPERTY(bool ShowChildIfDrillDown READ ShowChildIfDrillDown WRITE SetShowChildIfDrillDown)
    Q_PROPERTY(QString DrillName READ DrillName WRITE SetDrillName)
    Q_CLASSINFO("default:DrillDown", "False")
    Q_CLASSINFO("default:ExpandDrillDown", "False")
    Q_CLASSINFO("default:KeepTogether", "False")
    Q_CLASSINFO("default:ReprintOnNewPage", "False")
    Q_CLASSINFO("default:ResetPageNumbers", "False")
    Q_CLASSINFO("default:ShowFooterIfDrillDown", "False")
    Q_CLASSINFO("default:ShowChildIfDrillDown", "False")
public:
    Q_INVOKABLE explicit TvdxGroupHeader(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    QString Diff(TvdxComponent *aComponent) override;
    // Gives the condition exactly as written, without shortening it. An empty condition yields an
    // empty note, the same as the base class gives.
    QString DesignCaptionNote() const override { return m_condition; }

    QString Condition() const { return m_condition; }
    void SetCondition(const QString &v) { m_condition = v; }
    bool DrillDown() const { return m_drillDown; }
    // Stores this one flag. ExpandDrillDown, ShowFooterIfDrillDown and ShowChildIfDrillDown keep
    // their values when drill-down is switched off, so code that reads them has to test DrillDown
    // as well.
    void SetDrillDown(bool v) { m_drillDown = v; }
    bool ExpandDrillDown() const { return m_expandDrillDown; }
    void SetExpandDrillDown(bool v) { m_expandDrillDown = v; }
    // Separate from the KeepTogether of TvdxDataBand: the two classes share the name but no common
    // declaration, so it cannot be reached through a TvdxBand pointer without a cast.
    bool KeepTogether() const { return m_keepTogether; }
    void SetKeepTogether(bool v) { m_keepTogether = v; }
    bool ReprintOnNewPage() const { return m_reprintOnNewPage; }
    void SetReprintOnNewPage(bool v) { m_reprintOnNewPage = v; }
    bool ResetPageNumbers() const { return m_resetPageNumbers; }
    void SetResetPageNumbers(bool v) { m_resetPageNumbers = v; }
    bool ShowFooterIfDrillDown() const { return m_showFooterIfDrillDown; }
    void SetShowFooterIfDrillDown(bool v) { m_showFooterIfDrillDown = v; }
    bool ShowChildIfDrillDown() const { return m_showChildIfDrillDown; }
    void SetShowChildIfDrillDown(bool v) { m_showChildIfDrillDown = v; }
    QString DrillName() const { return m_drillName; }
    void SetDrillName(const QString &v) { m_drillName = v; }

    // Engine state: the last value of the condition.
    Variant LastValue;

private:
    QString m_condition;
    bool m_drillDown = false;
    bool m_expandDrillDown = false;
    bool m_keepTogether = false;
    bool m_reprintOnNewPage = false;
    bool m_resetPageNumbers = false;
    bool m_showFooterIfDrillDown = false;
    bool m_showChildIfDrillDown = false;
    QString m_drillName;
};

// Publishes no StartNewPage, though TvdxGroupHeader does. HideIfSingleDataRecord is stored here
// and nothing more; this class does not count records.
class TvdxGroupFooter : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool HideIfSingleDataRecord READ HideIfSingleDataRecord WRITE SetHideIfSingleDataRecord)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
    Q_CLASSINFO("default:HideIfSingleDataRecord", "False")
public:
    Q_INVOKABLE explicit TvdxGroupFooter(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    bool HideIfSingleDataRecord() const { return m_hideIfSingleDataRecord; }
    void SetHideIfSingleDataRecord(bool v) { m_hideIfSingleDataRecord = v; }

private:
    bool m_hideIfSingleDataRecord = false;
};

// The band that the Child property of other bands points to. It publishes Child as well, so links
// can run A → B → C to some depth, and this is where a cycle could arise; SetChild refuses one.
// From this definition on, a TvdxChild pointer converts to a TvdxBand pointer.
class TvdxChild : public TvdxBand {
    Q_OBJECT
public:
    enum TvdxToNRowsMode { rmCount, rmAddToCount, rmTillPageEnds };
    Q_ENUM(TvdxToNRowsMode)
private:
    Q_PROPERTY(bool AllowSplit READ AllowSplit WRITE SetAllowSplit)
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool KeepChild READ KeepChild WRITE SetKeepChild)
    Q_PROPERTY(bool PrintChildIfInvisible READ PrintChildIfInvisible WRITE SetPrintChildIfInvisible)
    Q_PROPERTY(bool StartNewPage READ StartNewPage WRITE SetStartNewPage)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
    Q_PROPERTY(int ToNRows READ ToNRows WRITE SetToNRows)
    Q_PROPERTY(TvdxToNRowsMode ToNRowsMode READ ToNRowsMode WRITE SetToNRowsMode)
public:
    Q_INVOKABLE explicit TvdxChild(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    int ToNRows() const { return m_toNRows; }
    void SetToNRows(int v) { m_toNRows = v; }
    TvdxToNRowsMode ToNRowsMode() const { return m_toNRowsMode; }
    void SetToNRowsMode(TvdxToNRowsMode v) { m_toNRowsMode = v; }

private:
    // Zero rows in mode rmCount is the starting state. The number and the mode are set separately
    // and neither setter checks its value, so a negative count is stored as given.
    int m_toNRows = 0;
    TvdxToNRowsMode m_toNRowsMode = rmCount;
};

// Publishes just Child, Stretched and ShiftEngine on top of the properties of TvdxBand.
class TvdxColumnHeader : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(TvdxChild *Child READ Child WRITE SetChild)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(TvdxShiftEngine ShiftEngine READ ShiftEngine WRITE SetShiftEngine)
public:
    Q_INVOKABLE explicit TvdxColumnHeader(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
};

// Publishes nothing beyond what TvdxBand does, so Child and Stretched can be reached on it from
// C++ alone.
class TvdxColumnFooter : public TvdxBand {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxColumnFooter(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
};

// Adds PrintOnTop and publishes no other setting of its own; in particular it offers no Child
// property.
class TvdxOverlay : public TvdxBand {
    Q_OBJECT
    Q_PROPERTY(bool PrintOnTop READ PrintOnTop WRITE SetPrintOnTop)
    Q_CLASSINFO("default:PrintOnTop", "False")
public:
    Q_INVOKABLE explicit TvdxOverlay(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
    bool PrintOnTop() const { return m_printOnTop; }
    void SetPrintOnTop(bool v) { m_printOnTop = v; }

private:
    bool m_printOnTop = false;
};

// The band of objects placed directly on a page in prepared reports.
class TvdxNullBand : public TvdxBand {
    Q_OBJECT
public:
    // Adds no data or properties; the class serves to tell this band from the ones that print at a
    // set moment.
    Q_INVOKABLE explicit TvdxNullBand(TvdComponent *owner = nullptr) : TvdxBand(owner) {}
};

// Prints another report page inside this one.
class TvdxSubreport : public TvdxView {
    Q_OBJECT
    Q_PROPERTY(TvdxReportPage *Page READ SubPage WRITE SetSubPage)
    Q_PROPERTY(bool PrintOnParent READ PrintOnParent WRITE SetPrintOnParent)
    Q_CLASSINFO("default:PrintOnParent", "False")
public:
    Q_INVOKABLE explicit TvdxSubreport(TvdComponent *owner = nullptr);
    ~TvdxSubreport() override;
    QString GetDescription() const override;
    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

    // Null when no page was set and also after the page has been deleted, so test the result. It
    // is defined outside the header because turning the guarded QObject into a TvdxReportPage
    // needs the full class, which is just forward-declared here.
    TvdxReportPage *SubPage() const;
    // Links both ways: the page's SubReport becomes this object.
    void SetSubPage(TvdxReportPage *value);
    bool PrintOnParent() const { return m_printOnParent; }
    void SetPrintOnParent(bool v) { m_printOnParent = v; }
    // Called by the page when it goes.
    void PageGone() { m_page.clear(); }

private:
    // Guarded: several subreports may show one page, which names only the
    // last of them, and the page may go first.
    QPointer<TvdxReportPage> m_page;
    // Matches "default:PrintOnParent".
    bool m_printOnParent = false;
};

// Why following the Child links from band, with child taken as its own,
// never ends or goes too far: "Child bands in a cycle: A → B → A", or
// "Child bands chained deeper than 1000 levels below A"; empty when the
// chain ends in time. The one walk the reader, the designer and the
// engine judge chains by.
QString vdxChildChainFault(const TvdxBand *band, const TvdxBand *child, bool *cycle = nullptr);

// vdxChildChainFault of many bands' own links, one band after another:
// a chain found sound is not walked again from a band further down it, so
// every link of a template is followed about once.
class TvdxChildChains {
public:
    // An empty result means the chain ends in time. The answer rests on links seen earlier: with A
    // → B → C already known sound from B as 2 bands, asking for A follows one link and gets 3.
    // There is no way to reset the object, so use one for a single pass, during which no Child
    // link changes and no band is deleted: m_sound is keyed by address.
    QString Fault(const TvdxBand *band, bool *cycle = nullptr);
    // The links followed so far.
    qint64 Links() const { return m_links; }

private:
    // Adds up over all calls of Fault. For a chain of 1000 bands, walking afresh from each would
    // follow 999 + 998 + ... + 1 = 499500 links, while reusing known chains needs about 999. The
    // lengths in m_sound are what keeps the depth limit right when a walk stops early at a known
    // band.
    qint64 m_links = 0;
    // Bands whose chains end in time, with the number of bands of each.
    QHash<const TvdxBand *, qsizetype> m_sound;
};

// The band-class table, in band-number order (18 entries).
const QList<const QMetaObject *> &vdxBandClasses();
// Registers the band classes and the subreport with the class registry.
void vdxRegisterBandClasses();
