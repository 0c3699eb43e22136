/*
 * Shows the pages as a scrollable sheet layout and turns mouse input into scrolling, band
 * selection or events for the objects on a page. FPageList holds rectangles in layout coordinates,
 * and FOffset, which follows the scroll bars, converts between them and the viewport. A press, the
 * moves and the release share FDown, FLastPoint and FSelectRect. FDisableUpdate breaks the loop in
 * which scrolling changes the page number and a new page number scrolls the view. While FLocked is
 * set, painting shows a snapshot and the pages get no mouse events.
 */
#include "preview/workspace/vdxPreviewWorkspace.h"

#include "core/vdBaseGraphicsTypes.h"
#include "engine/vdxPreviewInteraction.h"
#include "engine/vdxPreviewPages.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "preview/control/vdxPreview.h"
#include "preview/workspace/vdxWorkspacePainting.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_view.h"
#include "script/ov_iformsrtti_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr TvdxShiftState wsShift = 1;
constexpr TvdxShiftState wsAlt = 2;

// Any button other than right and middle counts as the left one.
TvdxMouseButton wsButtonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

} // namespace

TvdxPreviewWorkspace::TvdxPreviewWorkspace(QWidget *owner) : TvdxScrollWin(owner)
{
    LargeChange = 300;
    SmallChange = 8;
    SetBorderStyle(bsNone);
    // Without tracking Qt reports moves only while a button is held, and the hover cursor set in
    // MouseMove would not work.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(vdxQtCursorShape(DefaultCursor));
}

TvdxPreviewWorkspace::~TvdxPreviewWorkspace() = default;

TvdxCustomPreviewPages *TvdxPreviewWorkspace::PreviewPages() const
{
    return Preview ? Preview->PreviewPages() : nullptr;
}

void TvdxPreviewWorkspace::SetLocked(bool value)
{
    // The snapshot is taken on the change from unlocked to locked, while FLocked is still false,
    // because grab renders the viewport and a locked Paint would not draw the pages. Locking again
    // keeps the first snapshot; unlocking drops it.
    if (!value)
        FCachedView = QPixmap();
    else if (!FLocked && viewport()->width() > 0 && viewport()->height() > 0)
        FCachedView = viewport()->grab();
    FLocked = value;
}

int TvdxPreviewWorkspace::layoutWidth() const { return viewport()->width(); }

TRect TvdxPreviewWorkspace::ClientPageBounds(int index) const
{
    // A page with its top at 1200 in the layout appears at 200 when the view is scrolled down by
    // 1000.
    return FPageList.GetPageBounds(index, layoutWidth(), Zoom, RTLLanguage).Offset(-FOffset.x(), -FOffset.y());
}

int TvdxPreviewWorkspace::PageAt(int x, int y) const
{
    return FPageList.FindPage(y + FOffset.y(), x + FOffset.x());
}

// ---------------------------------------------------------------------------
void TvdxPreviewWorkspace::paintEvent(QPaintEvent *event)
{
    // Kept for Paint, which receives just the painter and uses the region to skip untouched pages.
    FPaintRegion = event->region();
    TvdxScrollWin::paintEvent(event);
}

void TvdxPreviewWorkspace::Paint(QPainter &painter)
{
    const QColor back = toQColor(BackColor);
    const QRect client = viewport()->rect();
    if (FPaintRegion.isEmpty())
        FPaintRegion = client;
    TvdxCustomPreviewPages *pages = PreviewPages();
    // The snapshot is drawn only while there are pages; otherwise the viewport is plain
    // background.
    if (FLocked || FPageList.Count() == 0 || !pages) {
        if (!FCachedView.isNull() && FPageList.Count() > 0)
            painter.drawPixmap(0, 0, FCachedView);
        else
            painter.fillRect(client, back);
        return;
    }
    // Limits the work per paint in long reports: with first at 500, pages 440 to 840 are looked
    // at. Some must lie before first because FindPage gives the last page of a row. Each page is
    // still tested against the viewport below.
    const int first = FPageList.FindPage(FOffset.y(), 0);
    const int from = std::max(0, first - 60), to = std::min(FPageList.Count() - 1, first + 340);
    // The background goes around the pages, never over them.
    QRegion background = FPaintRegion;
    for (int i = from; i <= to; ++i) {
        const TRect r = ClientPageBounds(i);
        if (r.Top <= client.height() && r.Bottom >= 0)
            background -= QRect(r.Left, r.Top, r.Width(), r.Height());
    }
    painter.save();
    painter.setClipRegion(background);
    painter.fillRect(client, back);
    painter.restore();
    // Comes after the background, which would otherwise cover the frame, since only the sheets
    // themselves are cut out of it.
    drawActiveFrame(painter);
    for (int i = from; i <= to; ++i) {
        const TRect r = ClientPageBounds(i);
        const QRect shown(r.Left, r.Top, r.Width(), r.Height() + 1);
        if (r.Top <= client.height() && r.Bottom >= 0 && FPaintRegion.intersects(shown))
            drawOnePage(painter, i, r);
    }
    // Drawn last because it inverts what is already on the screen.
    drawRubberBand(painter);
    // An empty region makes the next Paint cover the whole viewport unless paintEvent supplies a
    // new one.
    FPaintRegion = QRegion();
}

void TvdxPreviewWorkspace::drawActiveFrame(QPainter &painter)
{
    const int current = PageNo - 1;
    // Remembered even when there is no such page, so that DrawPages can later repaint the place of
    // the old frame.
    FFramedPage = current;
    if (current < 0 || current >= FPageList.Count())
        return;
    const TRect r = ClientPageBounds(current);
    const QColor c = toQColor(ActiveFrameColor);
    // A two-pixel line around the sheet, one pixel off its edges.
    painter.fillRect(QRect(r.Left - 2, r.Top - 2, r.Width() + 4, 2), c);
    painter.fillRect(QRect(r.Left - 2, r.Bottom, r.Width() + 4, 2), c);
    painter.fillRect(QRect(r.Left - 2, r.Top - 2, 2, r.Height() + 4), c);
    painter.fillRect(QRect(r.Right, r.Top - 2, 2, r.Height() + 4), c);
}

void TvdxPreviewWorkspace::drawOnePage(QPainter &painter, int index, const TRect &r)
{
    painter.save();
    painter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::white);
    painter.setPen(QPen(toQColor(FrameColor), 0));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn by drawRect covers one pixel more than the rectangle's size, so one is
    // taken off to keep it within the sheet.
    painter.drawRect(QRect(r.Left, r.Top, std::max(0, r.Width() - 1), std::max(0, r.Height() - 1)));
    painter.restore();
    if (TvdxCustomPreviewPages *pages = PreviewPages()) {
        painter.save();
        try {
            // In device pixels: on a high-density screen objects and glyphs
            // go where the page puts them at that resolution, not to whole
            // logical pixels doubled.
            const double dpr = PainterDeviceScale(painter);
            // The painter shrinks by the factor by which zoom and origin grow. At a ratio of 2, a
            // sheet at 105 is drawn at 210 with double zoom and lands at 105 again.
            if (dpr != 1)
                painter.scale(1 / dpr, 1 / dpr);
            QPainterCanvas canvas(painter, CanvasKind::Screen, 96, 96);
            pages->DrawPage(index, canvas, Zoom * dpr, Zoom * dpr, r.Left * dpr, r.Top * dpr, HighlightEditable);
        } catch (const Exception &) {
            // A page that cannot be drawn stays a blank sheet.
        } catch (const std::exception &) {
        }
        painter.restore();
    }
    // Thumbnails carry their page number, counted from 1, on a patch of background colour in the
    // top left corner.
    if (IsThumbnail) {
        painter.save();
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(8);
        painter.setFont(f);
        painter.setPen(Qt::white);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(toQColor(BackColor));
        const QString text = QStringLiteral(" %1 ").arg(index + 1);
        const QFontMetrics fm(f);
        const QRect box(r.Left + 1, r.Top + 1, fm.horizontalAdvance(text), fm.height());
        painter.fillRect(box, toQColor(BackColor));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        painter.restore();
    }
    // FoundRect is in unzoomed page pixels, so it is scaled here: a left edge of 40 at zoom 1.5 is
    // 60 pixels from the sheet's edge. Only the page of the last hit is marked.
    if (Preview && Preview->SearchState().Found && index == FLastFoundPage) {
        const TRect &f = Preview->SearchState().FoundRect;
        const int hl = vdxPreviewRound(f.Left * Zoom), ht = vdxPreviewRound(f.Top * Zoom);
        const int hr = vdxPreviewRound(f.Right * Zoom), hb = vdxPreviewRound(f.Bottom * Zoom);
        // Rows ht..hb, each from one pixel left of the hit to one right of it.
        vdxInvertRect(painter, QRect(r.Left + hl - 1, r.Top + ht, hr - hl + 2, hb - ht + 1));
    }
}

void TvdxPreviewWorkspace::drawRubberBand(QPainter &painter)
{
    if (!PreviewPages() || !selectionAllowed() || !FDown)
        return;
    const TRect b = FSelectRect;
    // A band without width or height has no area and is not drawn.
    if (b.Right == b.Left || b.Bottom == b.Top)
        return;
    // The band can be dragged in any direction, so the corners are sorted first. QRect includes
    // its second corner, hence the - 1: a drag from 10 to 50 covers pixels 10 to 49.
    vdxXorFrame(painter, QRect(QPoint(std::min(b.Left, b.Right), std::min(b.Top, b.Bottom)),
                               QPoint(std::max(b.Left, b.Right) - 1, std::max(b.Top, b.Bottom) - 1)),
                QColor(0xC0, 0xC0, 0xC0));
}

void TvdxPreviewWorkspace::DrawPages(bool frameOnly)
{
    if (!isVisible())
        return;
    if (!frameOnly) {
        viewport()->update();
        return;
    }
    // Only the strips around the old and the new current page.
    QRegion strips;
    // FFramedPage still names the page framed by the last paint, and PageNo the one to be framed
    // next; both need repainting, one to lose the frame and one to get it.
    for (int index : {FFramedPage, PageNo - 1}) {
        if (index < 0 || index >= FPageList.Count())
            continue;
        const TRect r = ClientPageBounds(index);
        const QRect outer(r.Left - 2, r.Top - 2, r.Width() + 4, r.Height() + 4);
        strips += QRegion(outer).subtracted(QRect(r.Left, r.Top, r.Width(), r.Height()));
    }
    viewport()->update(strips);
}

// ---------------------------------------------------------------------------
void TvdxPreviewWorkspace::HorzPositionChanged() { FOffset.setX(HorzPosition()); }

void TvdxPreviewWorkspace::VertPositionChanged()
{
    FOffset.setY(VertPosition());
    // A thumbnail strip or a locked scroll position moves without changing the current page.
    if (FLockVScroll || IsThumbnail || !Preview)
        return;
    // SetPageNo may lead back to ScrollToPage, which would pull the view to the top of the page
    // while the user is scrolling; the flag makes that call return at once.
    FDisableUpdate = true;
    // A SavedPageNo other than -1 takes precedence over the page found at the scroll position.
    // FindPage counts from 0, page numbers from 1.
    Preview->SetPageNo(Preview->SavedPageNo != -1 ? Preview->SavedPageNo : FPageList.FindPage(FOffset.y(), 0) + 1);
    FDisableUpdate = false;
}

void TvdxPreviewWorkspace::resizeEvent(QResizeEvent *event)
{
    TvdxScrollWin::resizeEvent(event);
    // The scroll bars' page size follows the viewport; the rows themselves are not laid out again
    // here.
    SetHorzPage(viewport()->width());
    SetVertPage(viewport()->height());
}

void TvdxPreviewWorkspace::ScrollToPage(int pageN)
{
    if (FDisableUpdate)
        return;
    const TRect r = FPageList.GetPageBounds(pageN - 1, layoutWidth(), Zoom, RTLLanguage);
    // Leaves the 10-pixel gap above the sheet visible: a page top at 1200 scrolls to 1190.
    SetVertPosition(r.Top - 10);
}

void TvdxPreviewWorkspace::SetPosition(int pageN, int top)
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    TvdxReportPage *page = pages ? pages->GetPage(pageN - 1) : nullptr;
    if (!page)
        return;
    // A nonzero top is measured in unzoomed pixels from below the top margin, while 0 means the
    // upper edge of the sheet, margin included.
    const int a = top == 0 ? 0 : vdxPreviewRound(double((page->TopMargin() * vdxMMFactor + top) * Zoom));
    const TRect r = FPageList.GetPageBounds(pageN - 1, layoutWidth(), Zoom, RTLLanguage);
    SetVertPosition(SaturatedInt((long long)r.Top + a - 10));
}

int TvdxPreviewWorkspace::GetTopPosition()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    const int pageNo = Preview ? Preview->PageNo() : PageNo;
    TvdxReportPage *page = pages ? pages->GetPage(pageNo - 1) : nullptr;
    if (!page || Zoom <= 0)
        return 0;
    const TRect r = FPageList.GetPageBounds(pageNo - 1, layoutWidth(), Zoom, RTLLanguage);
    // Reverses the calculation in SetPosition. With the sheet's upper edge in view the result is
    // minus the top margin and not 0; passed back to SetPosition, it leads to the same place.
    return vdxPreviewRound(double((VertPosition() - r.Top + 10) / Zoom - page->TopMargin() * vdxMMFactor));
}

void TvdxPreviewWorkspace::UpdateScrollRanges()
{
    const QPoint max = FPageList.GetMaxBounds();
    // The ranges come from the stored layout, so CalcBounds has to run first. The sums are made in
    // 64 bits and saturated, as page offsets can already be at the int limit.
    SetHorzRange(SaturatedInt((long long)max.x() + 5));
    SetVertRange(SaturatedInt((long long)max.y() + 10));
}

// ---------------------------------------------------------------------------
int TvdxPreviewWorkspace::editMode() const { return HighlightEditable ? dtEditor : dtHand; }

bool TvdxPreviewWorkspace::selectionAllowed() const
{
    return Preview && Preview->HasButton(TvdxPreviewOptions::pbSelection);
}

void TvdxPreviewWorkspace::objectOver(int index, TvdxMouseIntEvents kind, TvdxMouseButton button,
                                      TvdxShiftState shift, int x, int y, TvdxPreviewIntEventParams &params)
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (!pages)
        return;
    params.MouseEventType = kind;
    // The pointer stays in viewport coordinates, so the page's origin is converted to them as
    // well. The outcome comes back through params.
    const TRect bounds = FPageList.GetPageBounds(index, layoutWidth(), Zoom, RTLLanguage);
    pages->ObjectOver(index, x, y, button, shift, Zoom, bounds.Left - FOffset.x(), bounds.Top - FOffset.y(), params);
}

void TvdxPreviewWorkspace::dispatchMouseEvent(TvdxMouseIntEvents kind, TvdxMouseButton button, TvdxShiftState shift,
                                              int x, int y, TvdxPreviewIntEventParams &params)
{
    // Back to the default cursor before the object under the pointer has its say.
    viewport()->setCursor(vdxQtCursorShape(DefaultCursor));
    const int index = FPageList.FindPage(y + FOffset.y(), x + FOffset.x());
    objectOver(index, kind, button, shift, x, y, params);
}

void TvdxPreviewWorkspace::MouseDown(TvdxMouseButton button, TvdxShiftState shift, int x, int y)
{
    // The control's handler is told of the press even when there are no pages or the view is
    // locked.
    if (Preview && Preview->OnMouseDown)
        Preview->OnMouseDown(this, button, shift, x, y);
    if (FPageList.Count() == 0 || FLocked)
        return;
    TvdxPreviewIntEventParams params;
    params.Cursor = DefaultCursor;
    params.EditMode = editMode();
    params.RetResult = false;
    if (!IsThumbnail && button != mbRight)
        dispatchMouseEvent(meMouseDown, button, shift, x, y, params);
    // RetResult set by an object means that it used the press, and then no drag begins.
    if (button == mbLeft && !params.RetResult) {
        FDown = true;
        FLastPoint = QPoint(x, y);
        // With Shift the band starts as a point at the pointer; without it the rectangle stays
        // empty and the drag scrolls.
        FSelectRect = (shift & wsShift) ? TRect(x, y, x, y) : TRect();
    }
}

void TvdxPreviewWorkspace::MouseMove(TvdxShiftState shift, int x, int y)
{
    if (FPageList.Count() == 0 || FLocked || IsThumbnail)
        return;
    if (FDown) {
        // Shift is looked at on every move, so the same drag can change between stretching the
        // band and scrolling.
        if (shift & wsShift) {
            FSelectRect.Right = x;
            FSelectRect.Bottom = y;
            viewport()->update();
        } else {
            // The page follows the pointer: moving it from 200 to 190 raises the scroll position
            // by 10.
            SetHorzPosition(HorzPosition() + FLastPoint.x() - x);
            SetVertPosition(VertPosition() + FLastPoint.y() - y);
        }
        FLastPoint = QPoint(x, y);
        // Objects get no hover events during a drag.
        return;
    }
    TvdxPreviewIntEventParams params;
    params.Cursor = DefaultCursor;
    params.EditMode = editMode();
    dispatchMouseEvent(meMouseMove, mbLeft, shift, x, y, params);
    // Set after the dispatch, which has put the default cursor in place; params.Cursor now holds
    // the object's choice, if it made one.
    viewport()->setCursor(vdxQtCursorShape(params.Cursor));
}

void TvdxPreviewWorkspace::selectInBand(int index)
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    // A band released beside every page selects nothing.
    TvdxReportPage *page = pages && index >= 0 && index < FPageList.Count() ? pages->GetPage(index) : nullptr;
    if (!page || !Preview || !Preview->SelectionList() || Zoom <= 0)
        return;
    const TRect bounds = FPageList.GetPageBounds(index, layoutWidth(), Zoom, RTLLanguage);
    // With mirrored margins, every second page (odd index, counted from 0) has its right margin on
    // the left side.
    const long double m = page->MirrorMargins() && index % 2 == 1 ? page->RightMargin() : page->LeftMargin();
    const double ox = bounds.Left - FOffset.x() + double(Zoom * vdxMMFactor * m);
    const double oy = bounds.Top - FOffset.y() + double(Zoom * vdxMMFactor * page->TopMargin());
    // Viewport pixels become page units inside the margins: with the origin at 100 and zoom 2, a
    // band edge at 300 gives 100.
    const float x1 = float((FSelectRect.Left - ox) / Zoom), x2 = float((FSelectRect.Right - ox) / Zoom);
    const float y1 = float((FSelectRect.Top - oy) / Zoom), y2 = float((FSelectRect.Bottom - oy) / Zoom);
    QList<TvdxComponent *> found;
    page->GetContainedComponents(vdRectF(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)),
                                 &TvdxView::staticMetaObject, &found, false);
    // Found views are added to the existing selection, and those already in it are not entered
    // twice.
    for (TvdxComponent *c : std::as_const(found))
        if (Preview->SelectionList()->IndexOf(c) < 0)
            Preview->SelectionList()->Add(c);
}

void TvdxPreviewWorkspace::MouseUp(TvdxMouseButton button, TvdxShiftState shift, int x, int y)
{
    // Fires for any mouse button, and before the test for pages and the lock.
    if (!IsThumbnail && Preview && Preview->OnClick)
        Preview->OnClick(Preview);
    if (FPageList.Count() == 0 || FLocked)
        return;
    FDown = false;
    int lx = x + FOffset.x();
    // The stored offsets are not mirrored, so in a right-to-left layout the point is mirrored
    // instead: 600 in a width of 1000 becomes 400.
    if (RTLLanguage)
        lx = layoutWidth() - lx;
    const int index = FPageList.FindPage(y + FOffset.y(), lx);
    if (Preview) {
        // The clicked view stays where it is; the other views follow.
        FDisableUpdate = true;
        Preview->SetPageNo(index + 1);
        FDisableUpdate = false;
    }
    if (IsThumbnail || button == mbRight)
        return;
    TvdxPreviewIntEventParams params;
    params.Cursor = DefaultCursor;
    params.EditMode = editMode();
    // In edit mode the page's objects see the release and the click as if Alt were held.
    if (HighlightEditable)
        shift |= wsAlt;
    // The band is taken out of the member at once, so that it is gone however the release ends. It
    // is put back only for selectInBand, which reads the member.
    const TRect band = FSelectRect;
    FSelectRect = TRect();
    if (band.Right != band.Left && band.Bottom != band.Top) {
        // Only a band let go on a page selects on it.
        const TRect onPage = FPageList.GetPageBounds(index, layoutWidth(), Zoom, false);
        if (selectionAllowed() && index >= 0 && onPage.Contains(TPoint(lx, y + FOffset.y()))) {
            FSelectRect = band;
            selectInBand(index);
            FSelectRect = TRect();
        }
        // FDown is false by now, so this repaint removes the band.
        viewport()->update();
    }
    objectOver(index, meMouseUp, button, shift, x, y, params);
    const quint32 tick = vdxPreviewTickCount()();
    params.Cursor = DefaultCursor;
    params.RetResult = false;
    // Unsigned subtraction stays correct when the tick counter wraps: from 4294967290 to 10 is 16.
    // A release within the double-click interval of the last single click counts as a double
    // click.
    if (quint32(tick - FTimeOffset) > quint32(QApplication::doubleClickInterval())) {
        FTimeOffset = tick;
        objectOver(index, meClick, button, shift, x, y, params);
    } else {
        // Cleared so that a third quick release is not measured against this pair and starts again
        // as a single click.
        FTimeOffset = 0;
        objectOver(index, meDbClick, button, shift, x, y, params);
    }
}

bool TvdxPreviewWorkspace::DoMouseWheel(TvdxShiftState shift, int wheelDelta, QPoint mousePos)
{
    // Without a page to ask, the result is true; otherwise it is the RetResult left by the object.
    if (IsThumbnail || !PreviewPages() || FLocked || FPageList.Count() == 0)
        return true;
    TvdxPreviewIntEventParams params;
    params.Cursor = DefaultCursor;
    params.WheelDelta = wheelDelta;
    params.MousePos = mousePos;
    params.RetResult = false;
    params.EditMode = editMode();
    // The page is looked up at the viewport's top left corner; the real pointer position travels
    // in params.MousePos.
    dispatchMouseEvent(meMouseWheel, mbLeft, shift, 0, 0, params);
    return params.RetResult;
}

// ---------------------------------------------------------------------------
void TvdxPreviewWorkspace::mousePressEvent(QMouseEvent *event)
{
    // Clicking the view gives it the keyboard focus.
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    MouseDown(wsButtonOf(event->button()), TvdxShiftState(ovShiftState(event->modifiers(), event->buttons())), p.x(),
              p.y());
}

void TvdxPreviewWorkspace::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseMove(TvdxShiftState(ovShiftState(event->modifiers(), event->buttons())), p.x(), p.y());
}

void TvdxPreviewWorkspace::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseUp(wsButtonOf(event->button()), TvdxShiftState(ovShiftState(event->modifiers(), event->buttons())), p.x(),
            p.y());
}

void TvdxPreviewWorkspace::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this event in place of the second press, so the press is replayed to let the
    // following release find the usual state.
    mousePressEvent(event);
    if (!IsThumbnail) {
        if (OnDblClick)
            OnDblClick(this);
        if (Preview && Preview->OnDblClick)
            Preview->OnDblClick(Preview);
    }
}

void TvdxPreviewWorkspace::wheelEvent(QWheelEvent *event)
{
    // The vertical wheel is preferred; the horizontal one counts only when there is no vertical
    // movement.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    const bool horz = event->angleDelta().y() == 0 && event->angleDelta().x() != 0;
    const TvdxShiftState shift = TvdxShiftState(ovShiftState(event->modifiers(), event->buttons()));
    event->accept();
    // Each wheel event moves the strip by a fixed 20 pixels whatever the size of delta, upwards
    // for a positive one.
    if (IsThumbnail) {
        // The strip scrolls itself; the page stays.
        if (delta != 0)
            SetVertPosition(VertPosition() - (delta > 0 ? 20 : -20));
        return;
    }
    if (Preview)
        Preview->MouseWheelScroll(delta, shift, event->position().toPoint(), horz);
}

void TvdxPreviewWorkspace::keyPressEvent(QKeyEvent *event)
{
    // The control owns the keys (navigation, search, commands).
    if (Preview && !IsThumbnail) {
        // Qt passes an ignored key event on to the parent widget.
        event->ignore();
        return;
    }
    TvdxScrollWin::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
void TvdxPreviewWorkspace::ScrollToFound()
{
    if (!Preview)
        return;
    const TRect b = FPageList.GetPageBounds(FLastFoundPage, layoutWidth(), Zoom, RTLLanguage);
    const TRect &f = Preview->SearchState().FoundRect;
    const int hl = vdxPreviewRound(f.Left * Zoom), ht = vdxPreviewRound(f.Top * Zoom);
    const int hr = vdxPreviewRound(f.Right * Zoom), hb = vdxPreviewRound(f.Bottom * Zoom);
    const int ch = viewport()->height(), cw = viewport()->width();
    // The view moves only if part of the hit is outside it, and then places its lower edge 20
    // pixels above the bottom. With the sheet at 1000, hb 300 and a height of 600, the position
    // becomes 720 and the hit ends at 580.
    if (b.Top + ht < FOffset.y() || ch + FOffset.y() < b.Top + hb)
        SetVertPosition(b.Top + hb - ch + 20);
    if (b.Left + hl < FOffset.x() || cw + FOffset.x() < b.Left + hr)
        SetHorzPosition(b.Left + hr - cw + 20);
    // Needed even without scrolling, because the inverted mark has to appear on a hit that was
    // already in view.
    viewport()->update();
}
