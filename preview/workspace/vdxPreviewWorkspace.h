// The scrolled surface on which the preview shows prepared pages: the page
// view and the thumbnail strip are two of these. It keeps only the page
// rectangles; the prepared pages draw themselves into it and receive its
// mouse events. It pans, draws a rubber band, freezes as a snapshot while
// the preview is locked and shows the current search hit inverted.
#pragma once
#include "platform/GraphicsTypes.h"
#include "preview/vdxScrollWin.h"
#include "preview/workspace/vdxPageList.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_engine.h"

#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <functional>

class TvdxPreview;
class TvdxCustomPreviewPages;

class TvdxPreviewWorkspace : public TvdxScrollWin {
    Q_OBJECT
public:
    explicit TvdxPreviewWorkspace(QWidget *owner = nullptr);
    ~TvdxPreviewWorkspace() override;

    TColor ActiveFrameColor = 0x3CC7FF;
    TColor BackColor = 0x808080;
    TColor FrameColor = 0x606060;
    bool IsThumbnail = false;
    int PageNo = 1;
    TvdxPreview *Preview = nullptr;
    double Zoom = 1.0;
    bool RTLLanguage = false;
    bool HighlightEditable = false;
    std::function<void(QObject *sender)> OnDblClick;

    bool Locked() const { return FLocked; }
    // True takes a snapshot of the view and shows it until unlocked.
    void SetLocked(bool value);
    TvdxCustomPreviewPages *PreviewPages() const;
    TvdxPageList &PageList() { return FPageList; }

    void SetPosition(int pageN, int top);
    int GetTopPosition();
    void AddPage(double aWidth, double aHeight) { FPageList.AddPage(aWidth, aHeight, Zoom); }
    void ClearPageList() { FPageList.Clear(); }
    void CalcPageBounds(int clientWidth) { FPageList.CalcBounds(clientWidth); }
    // The page's rectangle in client coordinates.
    TRect ClientPageBounds(int index) const;
    // FrameOnly repaints the frames around the pages, not their content.
    void DrawPages(bool frameOnly);
    void ScrollToPage(int pageN);
    void UpdateScrollRanges();
    // The page under a client point, -1 without pages.
    int PageAt(int x, int y) const;

    // While set, a page-number change does not scroll this workspace.
    bool FDisableUpdate = false;
    // While set, vertical scrolling does not change the preview's page.
    bool FLockVScroll = false;
    // Search: the page where it continues and where the hit lies, and the
    // cached metafile of one page (-1: none).
    int FLastFoundPage = 0;
    QByteArray FEMFImage;
    int FEMFImagePage = -1;
    // Runs the search from FLastFoundPage on; True when it stopped at a hit.
    bool SearchPages();
    void ScrollToFound();

    // The rubber band (client coordinates) and the cursor outside objects.
    TRect SelectRect() const { return FSelectRect; }
    int DefaultCursor = 150;
    // Mouse handling as the control's events call it (client coordinates).
    void MouseDown(TvdxMouseButton button, TvdxShiftState shift, int x, int y);
    void MouseMove(TvdxShiftState shift, int x, int y);
    void MouseUp(TvdxMouseButton button, TvdxShiftState shift, int x, int y);
    // True when a report object took the wheel.
    bool DoMouseWheel(TvdxShiftState shift, int wheelDelta, QPoint mousePos);
    QPoint Offset() const { return FOffset; }

protected:
    void Paint(QPainter &painter) override;
    void HorzPositionChanged() override;
    void VertPositionChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void dispatchMouseEvent(TvdxMouseIntEvents kind, TvdxMouseButton button, TvdxShiftState shift, int x, int y,
                            TvdxPreviewIntEventParams &params);
    void objectOver(int index, TvdxMouseIntEvents kind, TvdxMouseButton button, TvdxShiftState shift, int x, int y,
                    TvdxPreviewIntEventParams &params);
    void drawOnePage(QPainter &painter, int index, const TRect &r);
    void drawActiveFrame(QPainter &painter);
    void drawRubberBand(QPainter &painter);
    void selectInBand(int index);
    int layoutWidth() const;
    int editMode() const;
    bool selectionAllowed() const;

    bool FDown = false;
    QPoint FLastPoint;
    bool FLocked = false;
    QPoint FOffset;
    quint32 FTimeOffset = 0;
    TvdxPageList FPageList;
    TRect FSelectRect;
    QPixmap FCachedView;
    QRegion FPaintRegion;
    int FFramedPage = -1;
};
