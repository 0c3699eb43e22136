// Mouse and keyboard editing of the design surface: one state machine driven
// by press, move and release, and by the key handler. Every change sets the
// modified flag; NotifyModified turns it into one OnModify per gesture.
#include "designer/workspace/vdxDesgnWorkspace.h"

#include "designer/controls/vdxHintWindow.h"
#include "platform/Exception.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxDMPClass.h"
#include "report/vdxDsgnIntf.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <cmath>

namespace vdxDesgnWorkspace_mouse_cpp {

TvdxMouseButton toButton(Qt::MouseButton b)
{
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

bool isLine(const TvdxComponent *c) { return qobject_cast<const TvdxCustomLineView *>(c) != nullptr; }

// The cast doubles as the null and type test, so a null pointer or an object that is no line gives
// false. Sizing and rubber-band selection treat these lines separately, because their signed
// extents carry the direction they slope in.
bool isDiagonalLine(const TvdxComponent *c)
{
    auto *l = qobject_cast<const TvdxCustomLineView *>(c);
    return l && l->Diagonal();
}

bool isBand(const TvdxComponent *c) { return qobject_cast<const TvdxBand *>(c) != nullptr; }

// Casts, not class names: these run once per object of the page.
bool isPageOrReport(const TvdxComponent *c)
{
    return qobject_cast<const TvdxPage *>(c) || qobject_cast<const TvdxReport *>(c);
}

// The name is wider than the test: bands, pages and reports are ruled out separately by the
// callers that want plain objects, which combine this with isBand and isPageOrReport.
bool isPlacedObject(const TvdxComponent *c) { return qobject_cast<const TvdxReportComponent *>(c) != nullptr; }

// Edges, not left, top, width and height, so that overlap tests need no additions. Right and
// bottom may lie before left and top until the rectangle has gone through ordered.
struct RectL {
    long double l, t, r, b;
};

RectL absRect(const TvdxComponent *c)
{
    const long double l = c->AbsLeft(), t = c->AbsTop();
    return {l, t, l + c->Width(), t + c->Height()};
}

// A line drawn leftwards or a rubber band dragged upwards has its far edge before its near one.
// Both meets and the range tests in HoverDetect expect l <= r and t <= b, so a rectangle from 50
// to 20 becomes 20 to 50 here first.
RectL ordered(RectL r)
{
    if (r.l > r.r)
        std::swap(r.l, r.r);
    if (r.t > r.b)
        std::swap(r.t, r.b);
    return r;
}

// Touching counts.
bool meets(const RectL &a, const RectL &b) { return a.l <= b.r && b.l <= a.r && a.t <= b.b && b.t <= a.b; }

} // namespace vdxDesgnWorkspace_mouse_cpp
using namespace vdxDesgnWorkspace_mouse_cpp;

// ---------------------------------------------------------------------------
void TvdxDesignerWorkspace::mousePressEvent(QMouseEvent *e)
{
    // Arrow keys, Tab and Delete reach keyPressEvent only while this widget has the keyboard
    // focus, so a press on the surface takes it before anything is selected.
    setFocus(Qt::MouseFocusReason);
    const QPoint p = e->position().toPoint();
    MouseDown(p.x(), p.y(), e->button(), vdxShiftStateOf(e->modifiers()));
}

// The position stays in whole widget pixels down to MouseMove and the objects' own handlers; the
// division by FScale that gives page units happens where geometry is compared.
void TvdxDesignerWorkspace::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    MouseMove(p.x(), p.y(), vdxShiftStateOf(e->modifiers()));
}

void TvdxDesignerWorkspace::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    MouseUp(p.x(), p.y(), e->button(), vdxShiftStateOf(e->modifiers()));
}

void TvdxDesignerWorkspace::mouseDoubleClickEvent(QMouseEvent *e)
{
    Q_UNUSED(e)
    DblClick();
}

void TvdxDesignerWorkspace::DblClick()
{
    // The flag is raised after EditObject has returned, so an exception from the editor leaves it
    // unset. The next MouseDown that gets as far as testing it clears it and ends there, without
    // selecting or starting a gesture.
    EditObject();
    FDblClicked = true;
}

void TvdxDesignerWorkspace::keyPressEvent(QKeyEvent *e)
{
    // A key may change what lies under the mouse.
    FTrackedAt.reset();
    const int k = e->key();
    if (k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Delete || k == Qt::Key_Left ||
        k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down) {
        // Qt does not support exceptions passing through its event loop, so a failing key command
        // ends here and its message goes to OnError when a handler is set.
        try {
            KeyDown(k, vdxShiftStateOf(e->modifiers()));
        } catch (const Exception &ex) {
            if (OnError)
                OnError(ex.message());
        }
        // Accepted even when the command failed or did nothing, which keeps these keys from
        // travelling on to a parent widget that might act on them too. Other keys take the base
        // class route and can still propagate.
        e->accept();
    } else
        QWidget::keyPressEvent(e);
}

void TvdxDesignerWorkspace::keyReleaseEvent(QKeyEvent *e)
{
    // A held key repeats releases too: the change is reported once, when it is let go.
    if (e->isAutoRepeat())
        return;
    KeyUp();
}

// QWidget asks this before it delivers a Tab press. The answer false means that focus did not
// move, so Tab arrives in keyPressEvent and steps through objects instead of leaving the surface.
bool TvdxDesignerWorkspace::focusNextPrevChild(bool next)
{
    Q_UNUSED(next)
    return false;
}

void TvdxDesignerWorkspace::enterEvent(QEnterEvent *)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TvdxDesignerWorkspace::leaveEvent(QEvent *)
{
    // The object last under the mouse is told it was left before the insertion preview is put
    // away. HideInsertion does nothing while a button is held, so a drag that crosses the widget's
    // edge keeps its rectangle.
    FPopUpActive = false;
    ClearLastView();
    HideInsertion();
}

void TvdxDesignerWorkspace::moveEvent(QMoveEvent *)
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

// Handles that face each other share a cursor: ct1 and ct2 are top left and bottom right, ct3 and
// ct4 top right and bottom left, ct5 and ct6 right and left, ct7 and ct8 top and bottom. The two
// ends of a diagonal line are ct9 and ct10. ct0 means no handle and falls to the default, which
// clears the cursor.
void TvdxDesignerWorkspace::setCursorFor(TvdxCursorType ct)
{
    switch (ct) {
    case ct1:
    case ct2:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case ct3:
    case ct4:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case ct5:
    case ct6:
        setCursor(Qt::SizeHorCursor);
        break;
    case ct7:
    case ct8:
        setCursor(Qt::SizeVerCursor);
        break;
    case ct9:
    case ct10:
        setCursor(Qt::CrossCursor);
        break;
    default:
        unsetCursor();
    }
}

// ---------------------------------------------------------------------------
bool TvdxDesignerWorkspace::SnapStep(long double &dx, long double &dy, unsigned shift)
{
    // Alt inverts the grid setting for as long as it is held: it frees the step when alignment is
    // on and snaps it when alignment is off.
    const bool align = FGridAlign != bool(shift & vdssAlt);
    bool skip = false;
    if (align) {
        // One axis reaching a whole cell is enough to take the step. With a grid of 4, a step of
        // (10, 1) becomes (8, 0), while (3, 1) is skipped and leaves the caller's reference point
        // alone, so the distance keeps growing until it fills a cell.
        if (dx >= FGridX || dx <= -FGridX || dy >= FGridY || dy <= -FGridY) {
            // Truncation towards zero makes both directions behave alike: -10 gives -8 just as 10
            // gives 8. A grid of 0 is not divided by; that axis passes its step through unchanged.
            dx = FGridX > 0 ? std::trunc(dx / FGridX) * FGridX : dx;
            dy = FGridY > 0 ? std::trunc(dy / FGridY) * FGridY : dy;
        } else
            skip = true;
    }
    if (!skip && dx == 0 && dy == 0)
        skip = true;
    // Called for skipped steps as well. Step and skip flag go by reference, so the value returned
    // is whatever this call leaves in the flag, not necessarily what the grid decided above.
    CalcVirtualGuides(dx, dy, skip, FMouseDown);
    return skip;
}

void TvdxDesignerWorkspace::CalcVirtualGuides(long double &, long double &, bool &, bool) {}

void TvdxDesignerWorkspace::SetInsertion(const QMetaObject *aClass, long double aWidth, long double aHeight,
                                         quint16 aFlag)
{
    // A null class ends insertion: both mode fields and the cursor return to plain selection.
    // FInsertion keeps its old values, which no longer matter once the mode is dmSelect.
    if (!aClass) {
        FMode = dmSelect;
        FMode1 = dmNone;
        unsetCursor();
        return;
    }
    FInsertion.ComponentClass = aClass;
    // Width and Height change while the user drags. The Original pair keeps the preset size, which
    // MouseUp falls back on when the drag was too small to mean a size.
    FInsertion.Width = FInsertion.OriginalWidth = aWidth;
    FInsertion.Height = FInsertion.OriginalHeight = aHeight;
    FInsertion.Flags = aFlag;
    FMode = dmInsert;
    if (vdxClassInherits(aClass, "TvdxCustomLineView")) {
        setCursor(Qt::CrossCursor);
        FMode1 = dmInsertLine;
        // MouseMove advances this start position by whole grid steps, so its offset decides where
        // lines can land. On a character grid it is half a cell: with cells of 10 the start is -5,
        // a pointer at 12 is 17 away, the step is 10 and the line sits at 5, the middle of a cell.
        const long double k = FGridType == gtChar ? 0.5L : 1;
        FInsertion.Left = -FGridX * k;
        FInsertion.Top = -FGridY * k;
    } else {
        setCursor(Qt::CrossCursor);
        FMode1 = dmInsertObject;
        // Far outside the page, so no preview shows until the mouse moves. The distance is a
        // multiple of the grid, so positions reached from it fall on grid lines: with a grid of 4
        // the start is -4000, and a pointer at 10 gives a step of 4008 and a Left of 8.
        FInsertion.Left = -1000 * FGridX;
        FInsertion.Top = -1000 * FGridY;
    }
}

void TvdxDesignerWorkspace::HideInsertion()
{
    // With the button down, Left and Top are the anchor of the rectangle being drawn; parking them
    // outside the page would lose it.
    if (FMouseDown)
        return;
    if (FMode1 == dmInsertObject) {
        FInsertion.Left = -1000 * FGridX;
        FInsertion.Top = -1000 * FGridY;
        update();
    } else if (FMode1 == dmInsertLine) {
        const long double k = FGridType == gtChar ? 0.5L : 1;
        FInsertion.Left = -FGridX * k;
        FInsertion.Top = -FGridY * k;
    }
    // A mode of dmDrag belongs to something dragged over the surface, so when it is gone the whole
    // insertion is cancelled. A plain dmInsert stays armed and is picked up again by the next
    // move.
    if (FMode == dmDrag)
        SetInsertion(nullptr, 0, 0, 0);
}

// ---------------------------------------------------------------------------
void TvdxDesignerWorkspace::TrackObjectUnderMouse(int x, int y, unsigned shift)
{
    // Cursor and tracked point are cleared before any early return. An empty FTrackedAt makes the
    // next MouseDown look the object up again, so a lookup that was skipped or failed cannot be
    // mistaken for a current one.
    FObjectCursor = Qt::ArrowCursor;
    FTrackedAt.reset();
    if (!FPage)
        return;
    // During a move, sizing, scaling or rubber band the object under the mouse is left as it was
    // when the gesture began, and objects get no enter, leave or move calls.
    if (!(FMode1 == dmNone || FMode1 == dmInplaceEdit || FMode1 == dmInsertObject || FMode1 == dmInsertLine))
        return;
    TvdxComponent *next = nullptr;
    bool lookedUp = false;
    // While the button is held, the pressed object goes on receiving the moves even when the
    // pointer has left its bounds, so an editor can finish its own drag. No lookup is made, and
    // FTrackedAt then stays empty.
    if (FMouseDown && FMouseDownObject)
        next = FMouseDownObject;
    else
        try {
            next = FPage->GetContainedComponent(double(x / FScale), double(y / FScale));
            lookedUp = true;
        } catch (const Exception &) {
            next = nullptr;
        }
    TvdxInteractiveEventsParams p;
    FillEventParams(p);
    try {
        if (next) {
            next->MouseMove(x, y, shift, p);
            FObjectCursor = p.Cursor;
        }
        if (next != FLastObjectOver) {
            // A hint shown for one text object goes when the mouse leaves it.
            TBaseHintWindow::HideHint();
            if (FLastObjectOver)
                FLastObjectOver->MouseLeave(x, y, next, p);
            if (next) {
                // Moving from an object onto bare page does not enter the page: the object hears
                // MouseLeave but stays in FLastObjectOver. Code that uses that field must
                // therefore test IsContain itself, as MouseDown does. The page is entered only
                // when nothing was remembered before.
                if (!(next == FPage && FLastObjectOver)) {
                    next->MouseEnter(FLastObjectOver, p);
                    FLastObjectOver = next;
                }
            } else
                FLastObjectOver = nullptr;
            update();
        }
    } catch (const Exception &) {
        lookedUp = false;
    }
    CheckSelectionUpdated();
    // Stored only after a clean lookup whose object became the current one. Over bare page, where
    // FLastObjectOver may still name another object, the point is not stored and a press there
    // looks the object up again.
    if (lookedUp && !FMouseDown && FLastObjectOver == next)
        FTrackedAt = QPoint(x, y);
}

void TvdxDesignerWorkspace::HoverDetect(int x, int y, unsigned shift)
{
    // Decides, before any press, what a press here would start: MouseDown takes FMode1, FCT and
    // FSizedBand as this pass left them. Selection handles come first, then band edges, and Alt
    // overrides both.
    const long double px = x / FScale, py = y / FScale;
    // The catch area is in page units and slightly lopsided: a handle at 100 is hit from 98 to
    // 103.
    auto hit = [&](long double hx, long double hy) {
        return hx - 2 <= px && px <= hx + 3 && hy - 2 <= py && py <= hy + 3;
    };
    if (FMode == dmSelect) {
        FMode1 = dmNone;
        FCT = ct0;
        const int n = SelectedCount();
        if (n == 1 && !FSelectedObjects->Items(0)->vdComponentStyle().testFlag(TvdxComponent::csContained)) {
            TvdxComponent *c = FSelectedObjects->Items(0);
            const long double l = c->AbsLeft(), t = c->AbsTop(), r = l + c->Width(), b = t + c->Height();
            const struct {
                TvdxCursorType ct;
                long double hx, hy;
            } handles[] = {{ct1, l, t},
                           {ct2, r, b},
                           {ct3, r, t},
                           {ct4, l, b},
                           {ct5, r, t + c->Height() / 2},
                           {ct6, l, t + c->Height() / 2},
                           {ct7, l + c->Width() / 2, t},
                           {ct8, l + c->Width() / 2, b}};
            // The first match wins and the corners are listed before the side middles, so on an
            // object too small to keep its handles apart a corner is taken.
            for (const auto &h : handles)
                if (hit(h.hx, h.hy)) {
                    FCT = h.ct;
                    break;
                }
            // A line offers just its two ends. On a horizontal one, with height 0, the top and
            // bottom corners coincide, so a hit on ct1 or ct4 becomes the left handle ct6 and ct2
            // or ct3 the right handle ct5. A vertical one maps to ct7 and ct8 in the same way. The
            // middle handles fall back to ct0.
            if (isLine(c) && FCT != ct0) {
                const TvdxCursorType ct = FCT;
                FCT = ct0;
                if (isDiagonalLine(c))
                    FCT = ct == ct1 ? ct9 : ct == ct2 ? ct10 : ct0;
                else if (c->Width() == 0)
                    FCT = (ct == ct1 || ct == ct3) ? ct7 : (ct == ct2 || ct == ct4) ? ct8 : ct0;
                else if (c->Height() == 0)
                    FCT = (ct == ct1 || ct == ct4) ? ct6 : (ct == ct2 || ct == ct3) ? ct5 : ct0;
            }
            FMode1 = FCT == ct0 ? dmNone : dmSize;
            setCursorFor(FCT);
        } else if (n >= 2) {
            // Several objects share one handle, the bottom right corner of the object that
            // GetBottomRightObject picks. Away from it the mode drops back to dmNone so that the
            // band edges below are still tried.
            FMode1 = dmScale;
            TvdxComponent *br = GetBottomRightObject();
            if (br && hit(br->AbsLeft() + br->Width(), br->AbsTop() + br->Height()))
                setCursor(Qt::SizeFDiagCursor);
            else {
                unsetCursor();
                FMode1 = dmNone;
            }
        } else
            unsetCursor();
        if (FMode1 != dmSize && FMode1 != dmScale) {
            unsetCursor();
            FMode1 = dmNone;
            for (TvdxComponent *c : *FObjects) {
                // Near neither edge: no band's, whatever it is (its kind costs more to ask).
                if (std::fabs(px - (c->Left() + c->Width())) > 2 && std::fabs(py - (c->Top() + c->Height())) > 2)
                    continue;
                if (auto *b = qobject_cast<TvdxBand *>(c)) {
                    if (b->Vertical()) {
                        if (std::fabs(px - (b->Left() + b->Width())) <= 2) {
                            setCursor(Qt::SplitHCursor);
                            FMode1 = dmSizeBand;
                            // MouseMove resizes this band and does not search again, since the
                            // edge moves away from the place where it was found.
                            FSizedBand = b;
                            break;
                        }
                    } else if (std::fabs(py - (b->Top() + b->Height())) <= 2) {
                        setCursor(Qt::SplitVCursor);
                        FMode1 = dmSizeBand;
                        FSizedBand = b;
                        break;
                    }
                }
            }
        }
    }
    // Comes last so that Alt discards the handle or band edge found above; only text objects count
    // then. The first one in the list that holds the point wins.
    if (shift & vdssAlt) {
        unsetCursor();
        FMode1 = dmNone;
        for (TvdxComponent *c : *FObjects)
            if (qobject_cast<const TvdxCustomMemoView *>(c)) {
                RectL r = ordered(absRect(c));
                // The thin direction gets a margin of 4 so that a flat object can still be hit: a
                // text at top 20 with height 15 answers from 16 to 39. An object of zero width is
                // widened sideways instead.
                if (c->Width() == 0) {
                    r.l -= 4;
                    r.r += 4;
                } else {
                    r.t -= 4;
                    r.b += 4;
                }
                if (r.l <= px && px <= r.r && r.t <= py && py <= r.b) {
                    setCursor(Qt::IBeamCursor);
                    FMode1 = dmInplaceEdit;
                    break;
                }
            }
    }
}

void TvdxDesignerWorkspace::AutoScroll(int x, int y)
{
    // The surface may sit several parents deep, so the nearest scroll area above it is searched
    // for. Without one there is nothing to scroll.
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if ((area = qobject_cast<QAbstractScrollArea *>(w)))
            break;
    if (!area)
        return;
    const QPoint content = pos() + QPoint(x, y);
    QScrollBar *h = area->horizontalScrollBar(), *v = area->verticalScrollBar();
    const int cw = area->viewport()->width(), ch = area->viewport()->height();
    if (content.x() > h->value() + cw)
        h->setValue(h->value() + content.x() - h->value() - cw);
    else if (content.x() < h->value())
        h->setValue(content.x());
    if (content.y() > v->value() + ch)
        v->setValue(v->value() + content.y() - v->value() - ch);
    else if (content.y() < v->value())
        v->setValue(content.y());
}

// ---------------------------------------------------------------------------
void TvdxDesignerWorkspace::MouseDown(int x, int y, Qt::MouseButton button, unsigned shift)
{
    FPopUpActive = false;
    // A second button pressed during a gesture is ignored: FMouseDown is already set, and
    // restarting would overwrite the reference point and the saved alignments of the running
    // gesture.
    if (FDisableUpdate || FMouseDown || !FSelectedObjects)
        return;
    if (FDblClicked) {
        FDblClicked = false;
        return;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    // Pressing where the mouse has not been reported yet: take the object under it now.
    if (FTrackedAt != QPoint(x, y))
        TrackObjectUnderMouse(x, y, shift);
    else
        CheckSelectionUpdated();
    FTrackedAt.reset();
    // A copy, because the selection object itself is changed below; it decides at the end whether
    // SelectionChanged has to run or a repaint is enough.
    const QList<TvdxComponent *> remembered = *FSelectedObjects->ItemsList();
    FMouseDown = true;
    FMouseDownObject = FLastObjectOver;
    // The reference point is kept in page units. MouseMove advances it by the steps it applied, so
    // it may trail behind the pointer.
    FLastMousePointX = x / FScale;
    FLastMousePointY = y / FScale;
    bool selectionStep = false;
    // The page stands in as the selection while the band is drawn. The rectangle is held in widget
    // pixels, unlike other geometry here, and MouseUp divides it by FScale.
    auto startRubberBand = [&] {
        FSelectedObjects->Clear();
        if (FPage)
            FSelectedObjects->Add(FPage);
        FMode1 = dmSelectionRect;
        FSelectionRect = vdRectF(x, y, x, y);
    };
    // Ctrl starts a rubber band even on top of an object. FMode1 is no longer dmNone afterwards,
    // so the block that picks a target is passed over.
    if (FMode1 == dmNone && (shift & vdssCtrl)) {
        startRubberBand();
        selectionStep = true;
    }
    if (FMode1 == dmNone) {
        selectionStep = true;
        const double px = double(x / FScale), py = double(y / FScale);
        TvdxComponent *target = nullptr;
        // FLastObjectOver may be a remembered object that the pointer has already left; without
        // the test, a press on bare page would select it.
        if (FLastObjectOver && FLastObjectOver->IsContain(px, py))
            target = FLastObjectOver;
        // A press on a container selects the part under the pointer, searched from the end so that
        // the last of several overlapping parts wins. The container itself is the target only
        // where no visible part holds the point.
        if (target && target->vdComponentStyle().testFlag(TvdxComponent::csContainer)) {
            const QList<TvdxComponent *> parts = target->ContainerObjects();
            for (int i = parts.size() - 1; i >= 0; --i)
                if (parts.at(i)->Visible() && parts.at(i)->IsContain(px, py)) {
                    target = parts.at(i);
                    break;
                }
        }
        if (!target || qobject_cast<TvdxPage *>(target))
            startRubberBand();
        else {
            bool toggledOut = false;
            // Shift toggles the object in the selection. The flag is set for adding too, but it
            // matters only when the selection ends up empty, and that takes a removal.
            if (shift & vdssShift) {
                if (FSelectedObjects->IndexOf(target) >= 0)
                    FSelectedObjects->Remove(target);
                else
                    FSelectedObjects->Add(target);
                toggledOut = true;
            } else if (FSelectedObjects->IndexOf(target) < 0) {
                // Only an object outside the selection replaces it. Pressing one that is already
                // selected keeps the group together, so that the whole group can be dragged.
                FSelectedObjects->Clear();
                FSelectedObjects->Add(target);
            }
            // Page and objects are not selected together: the page leaves as soon as an object was
            // picked and returns below when Shift removed the last one.
            if (FPage)
                FSelectedObjects->Remove(FPage);
            if (FSelectedObjects->Count() > 0)
                FMode1 = dmMove;
            else if (toggledOut && FPage) {
                FSelectedObjects->Add(FPage);
                FMode1 = dmNone;
            }
        }
    }
    if (FMode1 == dmMove && FSelectedObjects->Count() == 1 && isBand(FSelectedObjects->Items(0)) && (shift & vdssAlt))
        adjustBands(false);
    if (FMode1 == dmScale) {
        // GetSelectionBounds reports width and height in Right and Bottom, so bounds of left 20
        // and width 30 become the edges 20 and 50. FScaleRect follows the mouse while FScaleRect1
        // keeps the starting frame.
        const TvdRectF b = GetSelectionBounds();
        FScaleRect = vdRectF(b.Left, b.Top, b.Left + b.Right, b.Top + b.Bottom);
        FScaleRect1 = FScaleRect;
        // Scaling works from these starting values at every step. Applying a factor to already
        // scaled objects would compound the factors and let rounding pile up.
        FOriginals.clear();
        for (int i = 0; i < SelectedCount(); ++i) {
            TvdxComponent *c = FSelectedObjects->Items(i);
            FOriginals.insert(c, {c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()});
        }
    }
    if (FMode1 == dmInsertLine) {
        // The position reached by the preview becomes the line's first end, and MouseMove grows
        // the extent from zero.
        FInsertion.Width = 0;
        FInsertion.Height = 0;
    }
    if (selectionStep) {
        if (SameSelection(remembered, FSelectedObjects))
            update();
        else
            SelectionChanged();
    }
    if (button == Qt::RightButton) {
        // The right button selects like the left one, so the menu applies to the object under the
        // mouse, but it starts no gesture. The state is cleared before OnPopup because a menu may
        // run its own event loop, and MouseUp ignores this button.
        FMode1 = dmNone;
        FMouseDown = false;
        update();
        if (OnPopup) {
            FPopUpActive = true;
            OnPopup(mapToGlobal(QPoint(x, y)));
        }
        return;
    }
    if (FMode1 == dmMove) {
        // An aligned view is set free for the move. Only views add an entry, so the list runs
        // parallel to the views in the selection, not to the selection itself, and MouseUp has to
        // count in the same way.
        FSavedAlign.clear();
        for (int i = 0; i < FSelectedObjects->Count(); ++i)
            if (auto *v = qobject_cast<TvdxView *>(FSelectedObjects->Items(i))) {
                FSavedAlign.append(int(v->Align()));
                v->SetAlign(TvdxView::baNone);
            }
    }
}

// Without a button this tracks, looks for handles and moves an insertion preview. With one, the
// distance from a reference point is snapped to a step and the step is applied according to
// FMode1. A mode that returns early leaves the reference point where it was.
void TvdxDesignerWorkspace::MouseMove(int x, int y, unsigned shift)
{
    if (FDisableUpdate)
        return;
    TrackObjectUnderMouse(x, y, shift);
    // The point unless something is selected; the selection's bounds take a
    // pass over it, so they are worked out only where they are reported.
    TvdRectF notice = vdRectF(double(x / FScale), double(y / FScale), 0, 0);
    bool notify = SelectedCount() == 0;
    if (!FMouseDown) {
        // Runs after TrackObjectUnderMouse, whose FObjectCursor may then replace the cursor, but
        // only where no handle was found and FMode1 stayed dmNone.
        HoverDetect(x, y, shift);
        // Where the surface has no handle of its own, the object's cursor shows
        // (a table's grid lines).
        if (FMode == dmSelect && FMode1 == dmNone && FObjectCursor != Qt::ArrowCursor)
            setCursor(FObjectCursor);
        if (FMode == dmInsert && FMode1 == dmInsertObject) {
            long double dx = x / FScale - FInsertion.Left, dy = y / FScale - FInsertion.Top;
            if (!SnapStep(dx, dy, shift)) {
                FInsertion.Left += dx;
                FInsertion.Top += dy;
                update();
            }
            notice = vdRectF(double(FInsertion.Left), double(FInsertion.Top), double(FInsertion.Width),
                             double(FInsertion.Height));
            notify = true;
        } else if (FMode == dmInsert && FMode1 == dmInsertLine) {
            long double dx = x / FScale - FInsertion.Left, dy = y / FScale - FInsertion.Top;
            if (!SnapStep(dx, dy, shift)) {
                FInsertion.Left += dx;
                FInsertion.Top += dy;
                update();
            }
            notice = vdRectF(double(FInsertion.Left), double(FInsertion.Top), 0, 0);
            notify = true;
        }
        if (notify)
            Notify(notice);
        return;
    }
    long double dx = 0, dy = 0;
    const bool insertion = FMode1 == dmInsertObject || FMode1 == dmInsertLine;
    // A rubber band follows the pointer pixel by pixel; it leaves before the grid is consulted and
    // reports no position.
    if (FMode1 == dmSelectionRect) {
        FSelectionRect.Right = float(x);
        FSelectionRect.Bottom = float(y);
        update();
        return;
    }
    // An object measures from its anchor and a line from its current end, which is why the first
    // assigns its width below and the second adds to it. With an anchor at 20, the pointer at 50
    // and a grid of 4, an object gets 30 snapped to 28; a line already 24 wide has 6 to go, adds 4
    // and is also 28.
    if (FMode1 == dmInsertObject) {
        dx = x / FScale - FInsertion.Left;
        dy = y / FScale - FInsertion.Top;
    } else if (FMode1 == dmInsertLine) {
        dx = x / FScale - (FInsertion.Left + FInsertion.Width);
        dy = y / FScale - (FInsertion.Top + FInsertion.Height);
    } else {
        dx = x / FScale - FLastMousePointX;
        dy = y / FScale - FLastMousePointY;
    }
    if (FMode1 == dmNone || FMode1 == dmInplaceEdit)
        return;
    if (SnapStep(dx, dy, shift))
        return;
    switch (FMode1) {
    case dmSizeBand:
        if (FSizedBand) {
            FModifyFlag = true;
            if (FSizedBand->Vertical())
                FSizedBand->SetWidth(FSizedBand->Width() + dx);
            else
                FSizedBand->SetHeight(FSizedBand->Height() + dy);
            // Enlarges the band again when its objects no longer fit, so its height cannot be
            // dragged below their extent. An empty band pulled past its own top ends at height 0,
            // as 0 is more than the negative height just set. The layout must come after this,
            // since it stacks by the final heights.
            FitBandToObjects(FSizedBand);
            adjustBands(true);
            notice = vdRectF(double(FSizedBand->Left()), double(FSizedBand->Top()), double(FSizedBand->Width()),
                             double(FSizedBand->Height()));
        } else if (SelectedCount())
            notice = GetSelectionBounds();
        break;
    case dmInsertObject:
        FInsertion.Width = dx;
        FInsertion.Height = dy;
        notice = vdRectF(double(FInsertion.Left), double(FInsertion.Top), double(FInsertion.Width),
                         double(FInsertion.Height));
        break;
    case dmInsertLine:
        FInsertion.Width += dx;
        FInsertion.Height += dy;
        notice = vdRectF(double(FInsertion.Left), double(FInsertion.Top), double(FInsertion.Width),
                         double(FInsertion.Height));
        break;
    case dmMove: {
        // With Shift down the objects stay put and the reference point is not advanced, so letting
        // go of Shift applies the whole distance in one step.
        if (shift & vdssShift)
            return;
        // On the first step of dragging a single vertical band, the views lying fully between its
        // edges join the selection and travel with it. FModifyFlag still being unset marks that
        // first step, so this has to run before the flag is raised below. The tolerance absorbs
        // rounding at the edges.
        if (!FModifyFlag && FSelectedObjects->Count() == 1) {
            auto *b = qobject_cast<TvdxBand *>(FSelectedObjects->Items(0));
            if (b && b->Vertical())
                for (TvdxComponent *c : *FObjects)
                    if (qobject_cast<TvdxView *>(c) && c->Left() >= b->Left() - 0.0001L &&
                        c->Left() + c->Width() <= b->Left() + b->Width() + 0.0001L && FSelectedObjects->IndexOf(c) < 0)
                        FSelectedObjects->Add(c);
        }
        if (auto *b = qobject_cast<TvdxBand *>(FSelectedObjects->Count() ? FSelectedObjects->Items(0) : nullptr))
            if (b->Vertical())
                dy = 0;
        FModifyFlag = true;
        for (int i = 0; i < SelectedCount(); ++i) {
            TvdxComponent *c = FSelectedObjects->Items(i);
            c->SetLeft(c->Left() + dx);
            // Top counts from the parent, so a selected parent already carries the object down;
            // adding dy here would move it twice.
            if (c->Parent() && FSelectedObjects->IndexOf(c->Parent()) >= 0)
                continue;
            // Such a view may not leave its parent vertically: in a parent 50 high, a top of 48
            // with a step of 4 would be 52, so this object skips the vertical step.
            if (c->IsAncestor() && qobject_cast<TvdxView *>(c)) {
                const long double nt = c->Top() + dy;
                if (!(nt >= -0.0001L && c->Parent() && nt <= c->Parent()->Height()))
                    continue;
            }
            c->SetTop(c->Top() + dy);
        }
        notice = GetSelectionBounds();
        break;
    }
    case dmSize: {
        if (SelectedCount() != 1)
            return;
        TvdxComponent *c = FSelectedObjects->Items(0);
        FModifyFlag = true;
        // Kept whole so that a result that is not allowed can be undone for all four values at
        // once.
        const long double ol = c->Left(), ot = c->Top(), ow = c->Width(), oh = c->Height();
        long double l = ol, t = ot, w = ow, h = oh;
        switch (FCT) {
        case ct1:
        case ct9:
            // Dragging a left or top side moves that side and takes the same amount off the
            // extent, so the opposite side stays still: left 10 and width 30 with a step of 5 give
            // 15 and 25, and the right edge remains at 40.
            l += dx, w -= dx, t += dy, h -= dy;
            break;
        case ct2:
        case ct10:
            w += dx, h += dy;
            break;
        case ct3:
            t += dy, w += dx, h -= dy;
            break;
        case ct4:
            l += dx, w -= dx, h += dy;
            break;
        case ct5:
            w += dx;
            break;
        case ct6:
            l += dx, w -= dx;
            break;
        case ct7:
            t += dy, h -= dy;
            break;
        case ct8:
            h += dy;
            break;
        default:
            break;
        }
        // A side dragged past its opposite one turns the object over, and the drag goes on with
        // the mirrored handle. From left 10 and width 30, ct6 moved by 35 gives 45 and -5, which
        // becomes left 40, width 5 and handle ct5. Diagonal lines keep negative extents, since the
        // sign holds their slope.
        if (!isDiagonalLine(c)) {
            const TvdxCursorType ct = FCT;
            if (w < 0 && h < 0)
                FCT = ct == ct1 ? ct2 : ct == ct2 ? ct1 : ct == ct3 ? ct4 : ct == ct4 ? ct3 : ct0;
            else if (w < 0)
                FCT = ct == ct1   ? ct3
                      : ct == ct2 ? ct4
                      : ct == ct3 ? ct1
                      : ct == ct4 ? ct2
                      : ct == ct5 ? ct6
                      : ct == ct6 ? ct5
                                  : ct0;
            else if (h < 0)
                FCT = ct == ct1   ? ct4
                      : ct == ct2 ? ct3
                      : ct == ct3 ? ct2
                      : ct == ct4 ? ct1
                      : ct == ct7 ? ct8
                      : ct == ct8 ? ct7
                                  : ct0;
            if (w < 0) {
                l += w;
                w = -w;
            }
            if (h < 0) {
                t += h;
                h = -h;
            }
            setCursorFor(FCT);
        }
        if (l < 0)
            l = 0;
        c->SetLeft(l);
        c->SetTop(t);
        c->SetWidth(w);
        c->SetHeight(h);
        if (c->IsAncestor() && qobject_cast<TvdxView *>(c) && c->Parent() &&
            (c->Top() < -0.0001L || c->Top() > c->Parent()->Height()))
            c->SetBounds(ol, ot, ow, oh);
        // When the top edge moves, the children shift the opposite way to stay where they were on
        // the page: a band going from 100 to 110 takes a child from 20 to 10, still at 120.
        // FitBandToObjects then deals with children pushed above the band before the bands are
        // stacked again.
        if (auto *band = qobject_cast<TvdxBand *>(c)) {
            if (FCT == ct1 || FCT == ct3 || FCT == ct7)
                for (TvdxComponent *ch : band->Objects().List())
                    ch->SetTop(ch->Top() - dy);
            FitBandToObjects(band);
            adjustBands(true);
        }
        notice = vdRectF(double(c->Left()), double(c->Top()), double(c->Width()), double(c->Height()));
        break;
    }
    case dmScale: {
        FModifyFlag = true;
        const float nr = FScaleRect.Right + float(dx), nb = FScaleRect.Bottom + float(dy);
        // The frame may shrink to nothing but not turn over. A step that would cross either edge
        // is dropped for both axes.
        if (FScaleRect.Left <= nr && FScaleRect.Top <= nb) {
            FScaleRect.Right = nr;
            FScaleRect.Bottom = nb;
        }
        const long double w1 = FScaleRect1.Right - FScaleRect1.Left, h1 = FScaleRect1.Bottom - FScaleRect1.Top;
        // A zero start extent cannot be scaled from: that axis keeps its factor 1.
        const long double kx = w1 != 0 ? (FScaleRect.Right - FScaleRect.Left) / w1 : 1;
        const long double ky = h1 != 0 ? (FScaleRect.Bottom - FScaleRect.Top) / h1 : 1;
        for (int i = 0; i < SelectedCount(); ++i) {
            TvdxComponent *c = FSelectedObjects->Items(i);
            const auto o = FOriginals.value(c, {c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()});
            // The distance from the frame's fixed corner is scaled, not the position itself. With
            // the frame at 100 growing from 50 to 75 wide, the factor is 1.5, and an object at 120
            // with width 20 goes to 130 with width 30.
            long double nl = FScaleRect1.Left + (o[0] - FScaleRect1.Left) * kx;
            long double nt = FScaleRect1.Top + (o[1] - FScaleRect1.Top) * ky;
            // The stored originals are absolute, while SetLeft and SetTop count from the parent.
            if (TvdxComponent *p = c->Parent()) {
                nl -= p->AbsLeft();
                nt -= p->AbsTop();
            }
            c->SetLeft(nl);
            c->SetTop(nt);
            c->SetWidth(o[2] * kx);
            c->SetHeight(o[3] * ky);
        }
        // This notice differs from the others: it carries the frame's width and height, then the
        // two factors, in place of a position and size.
        notice = vdRectF(FScaleRect.Right - FScaleRect.Left, FScaleRect.Bottom - FScaleRect.Top, double(kx),
                         double(ky));
        break;
    }
    default:
        return;
    }
    if (!insertion) {
        // Advanced by the snapped step and not to the pointer, so the part the grid cut off is
        // carried into the next move. Insertions need no such point because they measure from
        // FInsertion.
        FLastMousePointX += dx;
        FLastMousePointY += dy;
    }
    update();
    if (cursor().shape() != Qt::OpenHandCursor)
        AutoScroll(x, y);
    Notify(notice);
}

void TvdxDesignerWorkspace::MouseUp(int x, int y, Qt::MouseButton button, unsigned shift)
{
    Q_UNUSED(shift)
    if (button != Qt::LeftButton || FDisableUpdate || !FSelectedObjects)
        return;
    FPopUpActive = false;
    // A release can arrive without a gesture of its own, for instance after a double click, where
    // no press was taken.
    if (!FMouseDown)
        return;
    const QList<TvdxComponent *> remembered = *FSelectedObjects->ItemsList();
    // The gesture counts as finished before any handler runs, so an OnInsert or SelectionChanged
    // that comes back into this class does not find a button held.
    FMouseDown = false;
    FMouseDownObject = nullptr;
    FTrackedAt.reset();
    if (FMode == dmInsert && (FMode1 == dmInsertObject || FMode1 == dmInsertLine)) {
        TvdxInsertion &ins = FInsertion;
        RectL r{ins.Left, ins.Top, ins.Left + ins.Width, ins.Top + ins.Height};
        const bool lineClass = ins.ComponentClass && vdxClassInherits(ins.ComponentClass, "TvdxCustomLineView");
        const bool diagonal = lineClass && ins.Flags != 0;
        // For a straight line the longer direction follows the drag and the shorter one is
        // mirrored, so the start stays its left or top. From Left 100 with Width -40 and Height 0
        // the line runs from 60 to 100; with Width -10 and Height 80 it spans 100 to 110.
        if (lineClass && ins.Flags == 0) {
            if (ins.Width < 0)
                r.r = ins.Left - ins.Width;
            if (ins.Height < 0)
                r.b = ins.Top - ins.Height;
            if (ins.Width < 0 && std::fabs(ins.Height) < std::fabs(ins.Width)) {
                r.l = ins.Left + ins.Width;
                r.r = ins.Left;
            }
            if (ins.Height < 0 && std::fabs(ins.Width) < std::fabs(ins.Height)) {
                r.t = ins.Top + ins.Height;
                r.b = ins.Top;
            }
        }
        if (!diagonal) {
            // Too small a drag means a plain click, and the preset size is used from the anchor:
            // at 40 with a preset width of 100 the object spans 40 to 140. One small side is
            // enough. Negative extents are not caught here; ordered turns them round.
            if ((ins.Width >= 0 && ins.Width < 4) || (ins.Height > 0 && ins.Height < 4))
                r = {ins.Left, ins.Top, ins.Left + ins.OriginalWidth, ins.Top + ins.OriginalHeight};
            r = ordered(r);
        }
        // FInsertion now holds the final, rounded rectangle, and it must be complete before
        // OnInsert is called, since the handler is passed nothing but the workspace.
        ins.Left = vdxRoundTo8Decimals(r.l);
        ins.Top = vdxRoundTo8Decimals(r.t);
        ins.Width = vdxRoundTo8Decimals(r.r - r.l);
        ins.Height = vdxRoundTo8Decimals(r.b - r.t);
        if (OnInsert)
            OnInsert(this);
    } else if (FMode1 == dmSelectionRect) {
        RectL band = ordered({FSelectionRect.Left / FScale, FSelectionRect.Top / FScale, FSelectionRect.Right / FScale,
                              FSelectionRect.Bottom / FScale});
        FSelectedObjects->Clear();
        auto hits = [&](TvdxComponent *c) {
            if (!meets(ordered(absRect(c)), band))
                return false;
            // The frame of a diagonal line can overlap the band although the line misses it, so
            // the band's corners are checked against the line. For a line from (0, 0) to (100,
            // 100) and a band of 60 to 90 by 10 to 30, the values are 50, 80, 30 and 60: all on
            // one side, no hit. Corners on both sides, or one exactly on the line, count as a hit.
            // Nonzero extents keep the division defined.
            if (isDiagonalLine(c) && c->Width() != 0 && c->Height() != 0) {
                const long double k = c->Height() / c->Width(), al = c->AbsLeft(), at = c->AbsTop();
                int sides = 0;
                for (const auto &pt : {std::pair{band.l, band.t}, std::pair{band.r, band.t}, std::pair{band.l, band.b},
                                       std::pair{band.r, band.b}}) {
                    const long double v = k * (pt.first - al) - (pt.second - at);
                    sides |= v > 0 ? 1 : v < 0 ? 2 : 3;
                }
                return sides == 3;
            }
            return true;
        };
        // Where the band lies first: most objects of a large page are outside
        // it, and their kind is then not asked.
        for (TvdxComponent *c : *FObjects) {
            // Contained objects are not taken from the page list. The visible parts of a container
            // are tested one by one below, and the container itself is not selected.
            if (c->vdComponentStyle().testFlag(TvdxComponent::csContained))
                continue;
            if (!hits(c))
                continue;
            if (!isPlacedObject(c) || isBand(c) || isPageOrReport(c))
                continue;
            if (!c->vdComponentStyle().testFlag(TvdxComponent::csContainer)) {
                FSelectedObjects->Add(c);
                continue;
            }
            for (TvdxComponent *part : c->ContainerObjects())
                if (part->Visible() && hits(part))
                    FSelectedObjects->Add(part);
        }
        // A band around nothing leaves the page selected, so the selection is not empty after a
        // gesture.
        if (FSelectedObjects->Count() == 0 && FPage)
            FSelectedObjects->Add(FPage);
    }
    // A gesture that only picked objects (a click, a rubber band) moved and
    // sized nothing: the bands stay as they were laid out.
    const bool picking = FMode1 == dmSelectionRect || FMode1 == dmNone || FMode1 == dmInplaceEdit;
    if (FMode1 == dmInplaceEdit)
        FMode1 = dmNone;
    if (FMode1 == dmMove || FMode1 == dmSize) {
        // Counts views only, matching the way MouseDown filled FSavedAlign. The size check covers
        // a selection that gained views during the drag, as a vertical band's does.
        int ai = 0;
        for (int i = 0; i < SelectedCount(); ++i) {
            TvdxComponent *c = FSelectedObjects->Items(i);
            if (FMode1 == dmMove)
                if (auto *v = qobject_cast<TvdxView *>(c))
                    if (ai < FSavedAlign.size())
                        v->SetAlign(TvdxView::TvdxAlign(FSavedAlign.at(ai++)));
            // Many small steps leave noise in the last digits; rounding once at the end keeps it
            // out of the stored geometry without disturbing the drag.
            c->SetLeft(vdxRoundTo8Decimals(c->Left()));
            c->SetTop(vdxRoundTo8Decimals(c->Top()));
            c->SetWidth(vdxRoundTo8Decimals(c->Width()));
            c->SetHeight(vdxRoundTo8Decimals(c->Height()));
        }
        FSavedAlign.clear();
    }
    if (FMode1 == dmSizeBand && FSizedBand)
        FSizedBand->SetHeight(vdxRoundTo8Decimals(FSizedBand->Height()));
    if (!picking || FModifyFlag)
        adjustBands(true);
    if (SameSelection(remembered, FSelectedObjects)) {
        update();
    } else {
        // Raised only while SelectionChanged runs, and only when a change is pending and has a
        // handler, which tells code called from there that NotifyModified is still to come. The
        // guard restores the old value even if SelectionChanged throws.
        const QScopedValueRollback<bool> follows(FModifyFollows, FModifyFlag && OnModify);
        SelectionChanged();
    }
    NotifyModified();
    FCT = ct0;
    // An insertion that the handler did not end stays armed, so the next press can place another
    // object.
    if (!(FMode == dmInsert && (FMode1 == dmInsertObject || FMode1 == dmInsertLine)))
        FMode1 = dmNone;
    Notify(SelectedCount() ? GetSelectionBounds() : vdRectF(double(x / FScale), double(y / FScale), 0, 0));
}

// ---------------------------------------------------------------------------
void TvdxDesignerWorkspace::KeyDown(int key, unsigned shift)
{
    FTrackedAt.reset();
    if (FDisableUpdate)
        return;
    if (key == Qt::Key_Tab) {
        SelectNextObject();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EditObject();
        return;
    }
    if (key == Qt::Key_Delete) {
        DeleteObjects();
        return;
    }
    // The arrow becomes a unit direction and the modifiers choose its use: Ctrl moves, Shift
    // sizes, Alt pushes the object against its neighbour, and none selects the nearest object.
    // Keys without a direction, Escape among them, leave through the default.
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return;
    }
    bool changed = true;
    if (shift & vdssCtrl) {
        // Ctrl alone nudges by one unit, and with Shift by a grid cell. A character grid has no
        // position finer than a cell, so there Ctrl uses the cell as well.
        if ((shift & vdssShift) || FGridType == gtChar)
            MoveSelectionBy(dx * FGridX, dy * FGridY);
        else
            MoveSelectionBy(dx, dy);
        // With no object selected (the page alone) nothing moved: no step
        // to undo, and no snapshot of the same design again.
        changed = SelectedCount() > 0;
    } else if (shift & vdssShift) {
        SizeSelectionBy(dx, dy);
        changed = SelectedCount() > 0;
    } else if (shift & vdssAlt)
        AbutNearest(dx, dy);
    else {
        SelectNearest(dx, dy);
        changed = false;
    }
    if (changed) {
        FModifyFlag.geometry();
        Notify(SelectedCount() ? GetSelectionBounds() : TvdRectF{});
        update();
    }
    adjustBands(true);
}

void TvdxDesignerWorkspace::KeyUp()
{
    if (!FDisableUpdate)
        NotifyModified();
}

void TvdxDesignerWorkspace::MoveSelectionBy(long double dx, long double dy)
{
    for (int i = 0; i < SelectedCount(); ++i) {
        TvdxComponent *c = FSelectedObjects->Items(i);
        c->SetLeft(c->Left() + dx);
        c->SetTop(c->Top() + dy);
    }
}

void TvdxDesignerWorkspace::SizeSelectionBy(int dx, int dy)
{
    for (int i = 0; i < SelectedCount(); ++i) {
        TvdxComponent *c = FSelectedObjects->Items(i);
        // A side that would turn negative keeps its size while the other may still change: with a
        // grid of 4, a width of 3 stays 3 and a width of 4 goes down to 0.
        const long double w = c->Width() + dx * FGridX, h = c->Height() + dy * FGridY;
        if (w >= 0)
            c->SetWidth(w);
        if (h >= 0)
            c->SetHeight(h);
    }
}

void TvdxDesignerWorkspace::SelectNextObject()
{
    if (FSelectedObjects->Count() != 1)
        return;
    TvdxComponent *c = FSelectedObjects->Items(0);
    TvdxComponent *next = nullptr;
    // From a band this steps into its first object, from a view to the next sibling, wrapping at
    // the end: after index 2 of 3 comes 0. An empty band leads nowhere and the selection stays.
    if (isBand(c) && c->Objects().Count() > 0)
        next = c->Objects()[0];
    else if (qobject_cast<TvdxView *>(c) && c->Parent()) {
        const auto &list = c->Parent()->Objects();
        const int i = list.IndexOf(c);
        next = list[(i + 1) % list.Count()];
    }
    if (!next)
        return;
    FSelectedObjects->Clear();
    FSelectedObjects->Add(next);
    Notify(GetSelectionBounds());
    SelectionChanged();
}

namespace vdxDesgnWorkspace_mouse_cpp {

// The strip of the direction and the strip score of s against p (lower is
// nearer); -1 when s is not in the strip.
long double stripScore(const RectL &p, const RectL &s, int dx, int dy)
{
    // The strip is as wide as p, starts at p's own far side and reaches practically without end in
    // the direction.
    RectL strip;
    if (dx > 0)
        strip = {p.l, p.t, 1e10L, p.b};
    else if (dx < 0)
        strip = {-1e10L, p.t, p.r, p.b};
    else if (dy > 0)
        strip = {p.l, p.t, p.r, 1e10L};
    else
        strip = {p.l, -1e10L, p.r, p.b};
    if (!meets(s, strip))
        return -1;
    // Like edges are compared: with p at 10 and s at 50 the score is 40. An object that overlaps
    // the strip but begins before p gives a negative score, which callers read the same way as not
    // being in the strip.
    if (dx > 0)
        return s.l - p.l;
    if (dx < 0)
        return p.r - s.r;
    if (dy > 0)
        return s.t - p.t;
    return p.b - s.b;
}

} // namespace vdxDesgnWorkspace_mouse_cpp

void TvdxDesignerWorkspace::SelectNearest(int dx, int dy)
{
    // The first count includes the page and the second does not, so together they require exactly
    // one real object.
    if (FSelectedObjects->Count() != 1 || SelectedCount() != 1)
        return;
    TvdxComponent *pc = FSelectedObjects->Items(0);
    const RectL p = absRect(pc);
    TvdxComponent *best = nullptr;
    long double bestScore = 0;
    for (TvdxComponent *sc : *FObjects) {
        if (sc == pc || !isPlacedObject(sc) || isBand(sc) || isPageOrReport(sc))
            continue;
        const RectL s = absRect(sc);
        long double score = stripScore(p, s, dx, dy);
        // Objects outside the strip get a second chance: q is the horizontal gap and r the
        // vertical one, and the gap along the arrow must be at least as large as the one across
        // it. Objects that merely touch at a corner are left out.
        if (score < 0) {
            RectL half;
            long double q, r;
            if (dx > 0) {
                half = {p.l, 0, 1e10L, 1e10L};
                q = s.l - p.r;
                r = s.t > p.t ? s.t - p.b : p.t - s.b;
            } else if (dx < 0) {
                half = {0, 0, p.r, 1e10L};
                q = p.l - s.r;
                r = s.t > p.t ? s.t - p.b : p.t - s.b;
            } else if (dy > 0) {
                half = {0, p.t, 1e10L, 1e10L};
                r = s.t - p.b;
                q = s.l > p.l ? s.l - p.r : p.l - s.r;
            } else {
                half = {0, 0, 1e10L, p.b};
                r = p.t - s.b;
                q = s.l > p.l ? s.l - p.r : p.l - s.r;
            }
            if (!meets(s, half))
                continue;
            if (dx != 0 ? (q < r || (q == 0 && r == 0)) : (r < q || (q == 0 && r == 0)))
                continue;
            // The factor ranks slanted neighbours behind those straight ahead. With gaps of 40 and
            // 30 the distance is 50; on a surface of 800 by 600 that scores 70000, so an object
            // 500 away in the strip still wins.
            score = std::sqrt(q * q + r * r) * (width() + height());
        }
        // The strict comparison keeps the first of equally near objects, so the order of FObjects
        // settles ties.
        if (!best || score < bestScore) {
            best = sc;
            bestScore = score;
        }
    }
    if (!best)
        return;
    FSelectedObjects->Clear();
    FSelectedObjects->Add(best);
    Notify(GetSelectionBounds());
    SelectionChanged();
}

void TvdxDesignerWorkspace::AbutNearest(int dx, int dy)
{
    if (FSelectedObjects->Count() != 1 || SelectedCount() != 1)
        return;
    TvdxComponent *pc = FSelectedObjects->Items(0);
    const RectL p = absRect(pc);
    TvdxComponent *n = nullptr;
    long double bestScore = 0;
    for (TvdxComponent *sc : *FObjects) {
        if (sc == pc || !isPlacedObject(sc) || isBand(sc) || isPageOrReport(sc))
            continue;
        // Unlike SelectNearest there is no second chance for slanted neighbours: an object can
        // only be pushed against something that lies in its own strip.
        const long double score = stripScore(p, absRect(sc), dx, dy);
        if (score >= 0 && (!n || score < bestScore)) {
            n = sc;
            bestScore = score;
        }
    }
    if (!n)
        return;
    // Dot-matrix text objects keep one character cell between them when a
    // frame line lies there.
    long double g = 0;
    auto *pm = qobject_cast<TvdxDMPMemoView *>(pc);
    auto *nm = qobject_cast<TvdxDMPMemoView *>(n);
    if (pm && nm) {
        auto has = [](TvdxDMPMemoView *m, TvdxFrame::TvdxFrameType t) { return m->Frame()->Typ().testFlag(t); };
        bool line = false;
        // The two sides that will face each other are asked, so a frame line on either of them is
        // enough to need the gap.
        if (dx > 0)
            line = has(pm, TvdxFrame::ftRight) || has(nm, TvdxFrame::ftLeft);
        else if (dx < 0)
            line = has(pm, TvdxFrame::ftLeft) || has(nm, TvdxFrame::ftRight);
        else if (dy > 0)
            line = has(pm, TvdxFrame::ftBottom) || has(nm, TvdxFrame::ftTop);
        else
            line = has(pm, TvdxFrame::ftTop) || has(nm, TvdxFrame::ftBottom);
        if (line)
            g = dx != 0 ? 9.6L : 17;
    }
    // The object is set edge to edge with its neighbour: moving right towards one at 200 with a
    // width of 50 puts it at 150, or at 140.4 when the gap of 9.6 applies.
    if (dx > 0)
        pc->SetLeft(n->Left() - pc->Width() - g);
    else if (dx < 0)
        pc->SetLeft(n->Left() + n->Width() + g);
    else if (dy > 0)
        pc->SetTop(n->Top() - pc->Height() - g);
    else
        pc->SetTop(n->Top() + n->Height() + g);
}

bool TvdxDesignerWorkspace::WheelOverObject(int delta, unsigned shift, const QPoint &pos)
{
    // Turning the wheel may scroll or change what lies under a still pointer, so the tracked point
    // no longer holds.
    FTrackedAt.reset();
    if (!FLastObjectOver || FDisableUpdate)
        return false;
    TvdxInteractiveEventsParams p;
    FillEventParams(p);
    bool handled = false;
    try {
        handled = FLastObjectOver->MouseWheel(shift, delta, pos, p);
    } catch (const Exception &) {
        handled = false;
    }
    // There is no gesture whose release would report the change, so flag, selection check and
    // notification all happen here. The result tells the caller whether the object used the wheel;
    // a handler that throws counts as not having done so.
    FModifyFlag = p.Modified;
    CheckSelectionUpdated();
    NotifyModified();
    if (p.Refresh)
        update();
    return handled;
}
