// The design surface: one page of the report being edited, drawn as it will
// print (paper, margins, grid, bands with their caption strips, objects,
// selection handles, overlaps), and the one place where mouse and keyboard
// gestures edit that page. It never talks to the undo buffer or the
// clipboard: it raises events that the designer window handles.
#pragma once
#include "report/vdxClass_bases.h"
#include "report/vdxClass_component.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <array>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class TvdxPage;
class TvdxBand;
class TvdxComponentEditorsList;
class TvdxDesignerWorkspace;
class TvdxCornerMarkPainter;
class TvdxDesgnPaintIndex;

enum TvdxCursorType { ct0, ct1, ct2, ct3, ct4, ct5, ct6, ct7, ct8, ct9, ct10 };
enum TvdxDesignMode { dmSelect, dmInsert, dmDrag };
enum TvdxDesignMode1 {
    dmNone,
    dmMove,
    dmSize,
    dmSizeBand,
    dmScale,
    dmInplaceEdit,
    dmSelectionRect,
    dmInsertObject,
    dmInsertLine,
    dmMoveGuide,
    dmContainer
};

// The object about to be inserted, in report units.
struct TvdxInsertion {
    const QMetaObject *ComponentClass = nullptr;
    long double Left = 0;
    long double Top = 0;
    long double Width = 0;
    long double Height = 0;
    long double OriginalWidth = 0;
    long double OriginalHeight = 0;
    quint16 Flags = 0;
};

// Shift-state bits as the report objects take them.
enum : unsigned { vdssShift = 1, vdssAlt = 2, vdssCtrl = 4, vdssLeft = 8, vdssRight = 16, vdssMiddle = 32 };
// The Shift, Alt and Ctrl bits of a Qt event's modifiers.
unsigned vdxShiftStateOf(Qt::KeyboardModifiers m);

// Round(v × 10^8) / 10^8, halves to even.
long double vdxRoundTo8Decimals(long double value);

// The paper behind the workspace: frame, shadow edge and the dotted margin line.
class TMarginsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMarginsPanel(TvdxDesignerWorkspace *workspace, QWidget *parent = nullptr);
    TvdxDesignerWorkspace *Workspace() const { return FWorkspace; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint toWorkspace(const QPoint &p) const;
    TvdxDesignerWorkspace *FWorkspace;
};

class TvdxDesignerWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit TvdxDesignerWorkspace(QWidget *parent = nullptr);
    ~TvdxDesignerWorkspace() override;

    // --- what is shown
    TvdxPage *Page() const { return FPage; }
    void SetPage(TvdxPage *value);
    QList<TvdxComponent *> &Objects() { return *FObjects; }
    // The designer shares its lists; without that the workspace keeps its own.
    void SetObjectsList(QList<TvdxComponent *> *list) { FObjects = list ? list : &FOwnObjects; }
    TvdxSelectedObjectsList *SelectedObjects() const { return FSelectedObjects; }
    void SetSelectedObjects(TvdxSelectedObjectsList *list) { FSelectedObjects = list; }
    TMarginsPanel *MarginsPanel() const { return FMarginsPanel; }

    // --- view settings
    long double Scale() const { return FScale; }
    void SetScale(long double value);
    // Paper size and margins in report units; re-applies the scale and lays the bands out.
    void SetPageDimensions(int aWidth, int aHeight, const QRect &aMargins);
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    // Left, top, right and bottom margins.
    QRect Margins() const { return FMargins; }
    QPoint Origin() const;
    void SetOrigin(const QPoint &p);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TvdxGridType GridType() const { return FGridType; }
    void SetGridType(TvdxGridType value);
    long double GridX() const { return FGridX; }
    void SetGridX(long double v) { FGridX = v; update(); }
    long double GridY() const { return FGridY; }
    void SetGridY(long double v) { FGridY = v; update(); }
    bool GridAlign() const { return FGridAlign; }
    void SetGridAlign(bool v) { FGridAlign = v; }
    bool GridLCD() const { return FGridLCD; }
    void SetGridLCD(bool v) { FGridLCD = v; update(); }
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool v) { FShowGrid = v; update(); }
    bool ShowBandCaptions() const { return FShowBandCaptions; }
    void SetShowBandCaptions(bool v);
    long double BandHeader() const { return FBandHeader; }
    void SetBandHeader(long double v) { FBandHeader = v; }
    bool FreeBandsPlacement() const { return FFreeBandsPlacement; }
    void SetFreeBandsPlacement(bool v) { FFreeBandsPlacement = v; }
    int GapBetweenBands() const { return FGapBetweenBands; }
    void SetGapBetweenBands(int v) { FGapBetweenBands = v; }
    bool Intersections() const { return FIntersections; }
    void SetIntersections(bool v) { FIntersections = v; update(); }
    TColor IntersectionsColor() const { return FIntersectionsColor; }
    void SetIntersectionsColor(TColor v) { FIntersectionsColor = v; update(); }
    bool EnableHint() const { return FEnableHint; }
    void SetEnableHint(bool v) { FEnableHint = v; }
    long double OffsetX() const { return FOffsetX; }
    long double OffsetY() const { return FOffsetY; }
    const TvdxInsertion &Insertion() const { return FInsertion; }
    TvdxDesignMode1 Mode() const { return FMode1; }
    TvdxDesignMode CoarseMode() const { return FMode; }
    TvdxCursorType CursorType() const { return FCT; }
    bool IsMouseDown() const { return FMouseDown; }
    // While OnModify runs: the change only moved or sized the selection by key.
    bool ModifyingGeometryOnly() const { return FModifyingGeometry; }
    bool UpdateDisabled() const { return FDisableUpdate; }
    // Within the selection change of a mouse release whose change of the
    // design is told right after it.
    bool ModifyFollows() const { return FModifyFollows; }
    // The object last reported under the mouse.
    TvdxComponent *LastObjectOver() const { return FLastObjectOver.data(); }

    // --- operations
    void DisableUpdate();
    void EnableUpdate()
    {
        FDisableUpdate = false;
        FKeptView = QPixmap();
    }
    // Keeps a picture of what the surface shows now, shown in its place
    // until updates are enabled again: the design let go of while a file is
    // opened or a run goes on does not leave the surface blank meanwhile.
    void KeepView();
    void UpdateView();
    virtual void EditObject();
    virtual void DeleteObjects();
    virtual void RemoveObjectsFromLits(const QList<TvdxComponent *> &aObjectsList);
    void GroupObjects();
    void UngroupObjects();
    virtual void SetInsertion(const QMetaObject *aClass, long double aWidth, long double aHeight, quint16 aFlag);
    virtual void HideInsertion();
    virtual void ClearLastView();
    virtual void InternalCopy();
    virtual void InternalPaste();
    virtual bool InternalIsPasteAvailable();
    void SetClipboardObject(TvdPersistent *clipboard);
    virtual void FillEventParams(TvdxInteractiveEventsParams &eventParams);
    virtual void DoModify(QObject *sender, bool refresh, bool modified);
    void NotifyModified();
    void CheckSelectionUpdated();
    void SelectionChanged();
    // Selected objects, except that the page or the report alone counts as none.
    int SelectedCount() const;
    TvdRectF GetSelectionBounds() const;
    TvdxComponent *GetBottomRightObject() const;
    static bool SameSelection(const QList<TvdxComponent *> &a, const TvdxSelectedObjectsList *b);
    void CreateInPlaceEditorsList();
    TvdxComponentEditorsList *InPlaceEditorsList() const { return FInPlaceEditorsList.get(); }

    // Band layout: stacks the bands, re-parents the selected objects to the
    // band or container under their top-left corner and rebuilds Objects.
    // The page aligns its children first, as the next paint does; from
    // outside a change is taken to have come with it (a property set, a
    // page read anew), so they align whatever moved.
    void AdjustBands(bool attachObjects = true);
    // Grows a band to hold its objects (never shrinks it).
    void FitBandToObjects(TvdxBand *band);
    // The sort key of a band as the layout uses it (a number; vertical bands take none).
    long double BandSortKey(TvdxBand *band) const;
    // Lays out any page as the band layout lays out the one shown: a report
    // page aligns its children and its bands are stacked. Nothing is
    // re-parented; the page shown goes through AdjustBands.
    void LayOutPage(TvdxPage *page);

    // --- input, in workspace pixels (the Qt handlers call these)
    virtual void MouseDown(int x, int y, Qt::MouseButton button, unsigned shift);
    virtual void MouseMove(int x, int y, unsigned shift);
    virtual void MouseUp(int x, int y, Qt::MouseButton button, unsigned shift);
    virtual void KeyDown(int key, unsigned shift);
    void KeyUp();
    void DblClick();
    // Errors of a key command (a refused deletion) go to the host.
    std::function<void(const QString &message)> OnError;
    // Ctrl + wheel is the designer's; otherwise the object under the mouse may take it.
    bool WheelOverObject(int delta, unsigned shift, const QPoint &pos);

    // Shows the whole text of an overfull text object under the mouse as a
    // hint at the position; hides the hint otherwise. True when shown.
    bool ShowMemoHint(const QPoint &globalPos);

    // Draws the background, page and objects of the rectangle into a painter
    // whose origin is the workspace's top-left corner.
    void PaintTo(QPainter &painter, const QRect &clip);
    // Selected objects whose sizing handles the last paint drew: those
    // within reach of the rectangle painted.
    int LastPaintHandleCount() const { return FPaintHandles; }
    // Objects the last paint drew or passed over: those that lie near the
    // rectangle painted, when it is a part of the page.
    int LastPaintObjectCount() const { return FPaintObjects; }

    // Events.
    std::function<void(QObject *sender)> OnModify, OnEdit, OnInsert, OnMouseEnter, OnSelectionChanged,
        OnTopLeftChanged;
    std::function<void(const TvdRectF &rect)> OnNotifyPosition;
    // The context menu at a global position (the designer's page popup).
    std::function<void(const QPoint &globalPos)> OnPopup;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // Tab selects the next object instead of moving the focus.
    bool focusNextPrevChild(bool next) override;

    virtual void DrawObjects(QPainter &painter);
    virtual void CalcVirtualGuides(long double &dx, long double &dy, bool &skip, bool mouseDown);
    void DrawBackground(QPainter &painter, const QRect &clip);
    // A line along an axis, one pixel wide, from end to end inclusive: the
    // pixels a plain pen draws there.
    static void DrawAxisLine(QPainter &painter, int x1, int y1, int x2, int y2, const QColor &color);
    // Rubber band, insertion frame and line cross of the gesture under way.
    void DrawFeedback(QPainter &painter);
    void DrawObject(QPainter &painter, TvdxComponent *component);
    void DrawIntersections(QPainter &painter);
    void UpdateBandHeader();
    void TrackObjectUnderMouse(int x, int y, unsigned shift);

    // Gesture helpers.
    bool SnapStep(long double &dx, long double &dy, unsigned shift);
    void HoverDetect(int x, int y, unsigned shift);
    // AdjustBands after a gesture of the workspace's own: what it changed
    // moved objects, which tells the alignment to run again.
    void adjustBands(bool attachObjects);
    // The layout's sorting, chaining, grouping and stacking of the bands of
    // Page among Objects.
    void stackBands(TvdxPage *page, const QList<TvdxComponent *> &objects);
    static long double bandSortKey(const TvdxPage *page, TvdxBand *band);
    // Lets a report page align its children, unless nothing has moved or
    // changed since it last did.
    void alignPage();
    void AutoScroll(int x, int y);
    void SelectNextObject();
    void SelectNearest(int dx, int dy);
    void AbutNearest(int dx, int dy);
    void MoveSelectionBy(long double dx, long double dy);
    void SizeSelectionBy(int dx, int dy);
    void Notify(const TvdRectF &r);
    void setCursorFor(TvdxCursorType ct);

    TvdxPage *FPage = nullptr;
    QList<TvdxComponent *> FOwnObjects;
    QList<TvdxComponent *> *FObjects = &FOwnObjects;
    TvdxSelectedObjectsList *FSelectedObjects = nullptr;
    std::unique_ptr<TvdxSelectedObjectsList> FOwnSelection;
    QPointer<TMarginsPanel> FMarginsPanel;

    long double FBandHeader = 0;
    TColor FColor = 0xFFFFFF;
    bool FIntersections = false;
    TColor FIntersectionsColor = 0x9074E8;
    TvdxCursorType FCT = ct0;
    bool FDblClicked = false;
    bool FDisableUpdate = false;
    QPixmap FKeptView;
    QPoint FKeptAt;
    bool FFreeBandsPlacement = false;
    int FGapBetweenBands = 4;
    bool FGridAlign = true;
    bool FGridLCD = false;
    TvdxGridType FGridType = gt1cm;
    long double FGridX = 3.77953L;
    long double FGridY = 3.77953L;
    TvdxInsertion FInsertion;
    long double FLastMousePointX = 0;
    long double FLastMousePointY = 0;
    QRect FMargins;
    int FPageHeight = 0;
    int FPageWidth = 0;
    TvdxDesignMode FMode = dmSelect;
    TvdxDesignMode1 FMode1 = dmNone;
    // The cursor the object under the mouse asked for at the last move.
    Qt::CursorShape FObjectCursor = Qt::ArrowCursor;
    // A change waiting for NotifyModified, and whether it only moved or
    // sized the selection by key (any other change clears that).
    struct PendingModify {
        bool any = false;
        bool geometryOnly = false;
        PendingModify &operator=(bool v)
        {
            any = v;
            geometryOnly = false;
            return *this;
        }
        operator bool() const { return any; }
        void geometry()
        {
            geometryOnly = !any || geometryOnly;
            any = true;
        }
    };
    PendingModify FModifyFlag;
    bool FModifyingGeometry = false;
    bool FModifyFollows = false;
    bool FMouseDown = false;
    long double FOffsetX = 0;
    long double FOffsetY = 0;
    long double FScale = 1;
    TvdRectF FScaleRect;
    TvdRectF FScaleRect1;
    QList<int> FSavedAlign;
    TvdRectF FSelectionRect;
    bool FShowBandCaptions = true;
    bool FShowGrid = true;
    TvdxBand *FSizedBand = nullptr;
    std::unique_ptr<TvdxComponentEditorsList> FInPlaceEditorsList;
    // Guarded: an object freed under the mouse is never sent its leave.
    QPointer<TvdxComponent> FLastObjectOver;
    QPointer<TvdxComponent> FMouseDownObject;
    // Where FLastObjectOver was last looked up, while nothing has changed
    // since: a press there need not search the page again.
    std::optional<QPoint> FTrackedAt;
    bool FPopUpActive = false;
    bool FEnableHint = true;
    // Pixel rectangles of the views as last drawn (for the overlap highlight).
    QHash<TvdxComponent *, QRect> FDrawnRects;
    // The rectangle being painted (objects wholly outside it are skipped).
    QRect FPaintClip;
    // The corner-mark painter of the paint under way (a WorkspaceCornerMarks).
    TvdxCornerMarkPainter *FPaintMarks = nullptr;
    // The place of the last parent asked during a paint: its children share it.
    const TvdxComponent *FPaintParent = nullptr;
    double FPaintParentLeft = 0, FPaintParentTop = 0;
    int FPaintHandles = 0;
    // The page last aligned and the geometry it left; a change that moves
    // nothing by itself (a property, another page) sets FAlignDue.
    const TvdxPage *FAlignedPage = nullptr;
    quint64 FAlignedStamp = 0;
    bool FAlignDue = true;
    int FPaintObjects = 0;
    // Where the objects lie, for painting a part of the page.
    std::unique_ptr<TvdxDesgnPaintIndex> FPaintIndex;
    // Bounds (AbsLeft, AbsTop, Width, Height) of the selected objects when a scale gesture began.
    QHash<TvdxComponent *, std::array<long double, 4>> FOriginals;
};
