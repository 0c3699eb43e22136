// The design surface the designer window uses: the workspace plus guide
// lines (the page's own and automatic ones from object edges) that moved and
// sized edges snap to and that drag the objects stuck to them, thin lines
// between edges that line up, the designer's tools (hand, zoom, text, format
// painter) and what is dropped on it: new guides from the rulers, fields and
// data sets from the data tree.
#pragma once
#include "designer/workspace/vdxDesgnWorkspace.h"

#include <QList>
#include <QPoint>
#include <QStringList>

class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;
class QMimeData;
class TvdxDesignerForm;
class TvdxDataTreeForm;
class TvdxCustomMemoView;

// One alignment line of the current step, in report units.
struct TvdxGuideItem {
    long double Left = 0;
    long double Top = 0;
    long double Right = 0;
    long double Bottom = 0;
};

class TDesignerWorkspace : public TvdxDesignerWorkspace {
    Q_OBJECT
public:
    explicit TDesignerWorkspace(QWidget *parent = nullptr, TvdxDesignerForm *designer = nullptr);
    ~TDesignerWorkspace() override;

    TvdxDesignerForm *Designer() const { return FDesigner; }
    TvdxDesignTool Tool() const { return FTool; }
    void SetTool(TvdxDesignTool v);
    bool ShowGuides() const { return FShowGuides; }
    void SetShowGuides(bool v) { FShowGuides = v; update(); }
    bool AutoGuides() const { return FAutoGuides; }
    // Switching also empties the automatic lists.
    void SetAutoGuides(bool v);
    bool AutoGuidesH() const { return FAutoGuidesH; }
    void SetAutoGuidesH(bool v) { FAutoGuidesH = v; update(); }
    bool AutoGuidesV() const { return FAutoGuidesV; }
    void SetAutoGuidesV(bool v) { FAutoGuidesV = v; update(); }
    bool StickToGuides() const { return FStickToGuides; }
    void SetStickToGuides(bool v) { FStickToGuides = v; }
    bool GuidesAsAnchor() const { return FGuidesAsAnchor; }
    void SetGuidesAsAnchor(bool v) { FGuidesAsAnchor = v; }
    long double StickAccuracy() const { return FStickAccuracy; }
    void SetStickAccuracy(long double v) { FStickAccuracy = v; }

    // --- guides, in report units from the workspace origin
    // Whether the page shown keeps guide lines (report pages do).
    bool SupportsGuides() const;
    // Horizontal guides are lines across at y = value, vertical ones at x = value.
    // With AutoGuides these are the automatic lists, else the page's own.
    QStringList HGuides() const;
    QStringList VGuides() const;
    QStringList PageHGuides() const;
    QStringList PageVGuides() const;
    void SetPageHGuides(const QStringList &list);
    void SetPageVGuides(const QStringList &list);
    // The colour of an automatic guide that lies on a page guide (0 none).
    TColor AutoGuideColor(bool horizontal, int index) const;
    // Rebuilds the automatic lists from the object edges (painting does it too).
    void BuildAutoGuides();
    // The guide under the mouse or being dragged.
    int GuideIndex() const { return FGuide; }
    bool GuideIsHorizontal() const { return FGuideHorizontal; }
    // The guide being pulled out of a ruler, shown while positive.
    void SetVirtualGuids(long double vGuid, long double hGuid);
    const QList<TvdxGuideItem> &VirtualGuides() const { return FVirtualGuides; }

    // --- drops, at workspace pixels. A ruler drop adds a guide: the left
    // ruler a vertical one at x, the top ruler a horizontal one at y.
    bool RulerDragOver(bool leftRuler, int x, int y);
    void RulerDrop(bool leftRuler, int x, int y);
    // Fields, data sets and variables selected in the data tree: over the
    // workspace the new object's frame follows the pointer; the drop makes
    // the text objects (and a data band for a dropped data set).
    bool DataTreeDragOver(TvdxDataTreeForm *tree, int x, int y);
    void DataTreeDrop(TvdxDataTreeForm *tree, int x, int y);
    // The object name a field gives: letters, digits and "_" (no digit first);
    // "Memo" when fewer than two thirds of the characters are left.
    static QString MakeFieldObjectName(const QString &fieldName);
    // Gives a dropped text object the designer's sample format.
    std::function<void(TvdxCustomMemoView *memo)> ApplySample;

    // --- drags over the workspace (the Qt drag events call these with the
    // drag's source): the object under the pointer and its in-place editors
    // are asked first, then rulers and the data tree.
    bool DragOverAt(QObject *source, const QMimeData *data, int x, int y);
    bool DropAt(QObject *source, const QMimeData *data, int x, int y);
    // The object under the mouse (and its editors) took the drag: true when it accepts it.
    bool ObjectDragOver(QObject *source, int x, int y);
    bool ObjectDrop(QObject *source, int x, int y);
    // An in-place editor of the object under the mouse has its popup open.
    bool PopupFormVisible() const { return FPopupFormVisible; }

        void FillEventParams(TvdxInteractiveEventsParams &eventParams) override;
    void DoModify(QObject *sender, bool refresh, bool modified) override;
    // The object under the mouse leaves (its editors take their marks away).
    void ClearLastView() override;
    void SetInsertion(const QMetaObject *aClass, long double aWidth, long double aHeight, quint16 aFlag) override;
    // Moves the selection with the pointer, without a button held, until a
    // left-button release (pasted objects follow the mouse).
    void SimulateMove();
    bool IsSimulatingMove() const { return FSimulateMove; }
    // The objects that follow the pointer come to (x, y) as if the pointer
    // had moved there; where they start is no change of the design (the
    // drop is).
    void SimulatedMoveTo(int x, int y);
    void KeyDown(int key, unsigned shift) override;
    void MouseDown(int x, int y, Qt::MouseButton button, unsigned shift) override;
    void MouseMove(int x, int y, unsigned shift) override;
    void MouseUp(int x, int y, Qt::MouseButton button, unsigned shift) override;

protected:
    void CalcVirtualGuides(long double &dx, long double &dy, bool &skip, bool mouseDown) override;
    void mousePressEvent(QMouseEvent *e) override;
    void DrawObjects(QPainter &painter) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void collectSnapPartners();
    void collectStuckObjects(long double g, bool vertical);
    void moveGuideObjects(long double g, long double g1, bool vertical);
    void dragGuide(int x, int y);
    void releaseGuide();
    void hoverGuides(int x, int y);
    // The object under the mouse first: true when its editors took the press.
    bool EditorsMouseDown(int x, int y, Qt::MouseButton button, unsigned shift);
    void EditorsMouseUp(int x, int y, Qt::MouseButton button, unsigned shift);
    // The object under the mouse when it holds the point (workspace pixels).
    TvdxComponent *objectAt(int x, int y) const;
    bool toolPress(int x, int y, Qt::MouseButton button);
    bool toolMove(int x, int y);
    bool toolRelease(int x, int y, Qt::MouseButton button);
    void zoomRelease(Qt::MouseButton button);
    void textRelease();
    void formatRelease(int x, int y);
    // The data tree a drag comes from: the source's, or, for a drag whose
    // source is not known here, the designer's when the data says so.
    TvdxDataTreeForm *dataTreeOf(QObject *source, const QMimeData *data = nullptr) const;
    void drawGuides(QPainter &p);

    TvdxDesignerForm *FDesigner = nullptr;
    bool FSimulateMove = false;
    TvdxDesignTool FTool = dtSelect;
    bool FShowGuides = false, FAutoGuides = false, FAutoGuidesH = false, FAutoGuidesV = false;
    bool FStickToGuides = false, FGuidesAsAnchor = false;
    long double FStickAccuracy = 1.5L;
    // Automatic guides with their colours (0: none).
    QStringList FAHGuides, FAVGuides;
    QList<TColor> FAHColors, FAVColors;
    int FGuide = -1;
    bool FGuideHorizontal = false;
    QList<TvdxGuideItem> FVirtualGuides;
    QList<TvdxComponent *> FVirtualGuideObjects;
    QList<TvdxComponent *> FGuidesObjects, FGuidesObjectsSize;
    long double FVVirtualGuid = 0, FHVirtualGuid = 0;
    // Tools: the button a zoom or text band was started with, the hand's anchor.
    Qt::MouseButton FToolButton = Qt::NoButton;
    bool FToolGesture = false;
    QPoint FHandAnchor;
    // A ruler drag in progress: the line to show (-1 none).
    int FRulerLineX = -1, FRulerLineY = -1;
    // The insertion was armed by a field dragged from the data tree.
    bool FDragArmed = false;
    bool FPopupFormVisible = false;
};
