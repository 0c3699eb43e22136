// The interactive protocol through which the designer and the preview hand
// mouse and drag events to report objects.
#include "report/vdxClass_bases.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_inplace.h"

#include <QPoint>

namespace {

// In the preview an object without edit rights ignores the mouse.
bool refused(const TvdxComponent *c, const TvdxInteractiveEventsParams &p)
{
    // Outside the preview nothing is refused, whatever the flags say. In the preview
    // EditRestricted outweighs the object's own flag: with ferAllowInPreview set and
    // EditRestricted true, the event is still refused.
    return p.EventSender == esPreview
           && (!c->Editable().testFlag(TvdxComponent::ferAllowInPreview) || p.EditRestricted);
}

// A caller that left the scale unset means 1:1, not a division by zero.
double scaleOf(const TvdxInteractiveEventsParams &p) { return p.Scale > 0 ? double(p.Scale) : 1.0; }

// The parent that should get the event as well (FireParentEvent asked for it).
TvdxComponent *bubbleTarget(const TvdxComponent *c, double x, double y, const TvdxInteractiveEventsParams &p)
{
    // An object without a parent ends the climb here even when the flag is still set.
    if (!p.FireParentEvent || !c->Parent())
        return nullptr;
    // The point goes to the parent unchanged, so a parent that does not contain it is skipped even
    // though FireParentEvent asked for it.
    return c->Parent()->IsContain(x, y, scaleOf(p)) ? c->Parent() : nullptr;
}

// The caller's in-place editors of the object's class (none without a
// list), told which object the event is about and where it is shown.
TvdxComponentEditorsManager *editorsOf(TvdxComponent *c, const TvdxInteractiveEventsParams &p)
{
    TvdxComponentEditorsManager *m = vdxFindComponentEditors(p.EditorsList, c);
    if (!m)
        return nullptr;
    // The manager comes from the caller's list and may have served another object before, so
    // component and offset are set anew for each event, before any of its handlers runs.
    m->SetComponent(c);
    m->SetOffset(p.OffsetX, p.OffsetY, p.Scale);
    return m;
}

} // namespace

// Offers the event in a fixed order: refusal, in-place editors, the object's own handler, then the
// parent. Returning true from an editor skips the last two.
bool TvdxComponent::MouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                              TvdxInteractiveEventsParams &eventParams)
{
    if (refused(this, eventParams))
        return false;
    // The editors first: one that takes the event ends it.
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams); m && m->DoMouseDown(x, y, button, shift, eventParams))
        return true;
    // Runs before bubbleTarget looks at the parameters. They are passed by reference, so a handler
    // can still set or clear FireParentEvent for this very event.
    const bool result = DoMouseDown(x, y, button, shift, eventParams);
    if (TvdxComponent *parent = bubbleTarget(this, x, y, eventParams)) {
        // The parent goes through its whole MouseDown, with its own refusal and editors. Its
        // answer replaces this object's: true here and false from the parent gives false.
        const bool answer = parent->MouseDown(x, y, button, shift, eventParams);
        // Cleared only after the parent's call. The parent reads the same flag to pass the event
        // on to its own parent, so clearing it earlier would end the climb one level up.
        eventParams.FireParentEvent = false;
        return answer;
    }
    return result;
}

void TvdxComponent::MouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                            TvdxInteractiveEventsParams &eventParams)
{
    if (refused(this, eventParams))
        return;
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams); m && m->DoMouseUp(x, y, button, shift, eventParams))
        return;
    DoMouseUp(x, y, button, shift, eventParams);
    if (TvdxComponent *parent = bubbleTarget(this, x, y, eventParams)) {
        parent->MouseUp(x, y, button, shift, eventParams);
        // Reached only when a parent got the event; otherwise the flag stays as the handlers left
        // it.
        eventParams.FireParentEvent = false;
    }
}

void TvdxComponent::MouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams)
{
    if (refused(this, eventParams))
        return;
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams); m && m->DoMouseMove(x, y, shift, eventParams))
        return;
    DoMouseMove(x, y, shift, eventParams);
    if (TvdxComponent *parent = bubbleTarget(this, x, y, eventParams)) {
        parent->MouseMove(x, y, shift, eventParams);
        eventParams.FireParentEvent = false;
    }
}

bool TvdxComponent::MouseWheel(TvdxShiftState shift, int wheelDelta, const QPoint &mousePos,
                               TvdxInteractiveEventsParams &eventParams)
{
    if (refused(this, eventParams))
        return false;
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams);
        m && m->DoMouseWheel(shift, wheelDelta, mousePos, eventParams))
        return true;
    const bool result = DoMouseWheel(shift, wheelDelta, mousePos, eventParams);
    // The wheel has no separate coordinates, so mousePos decides whether the parent lies under the
    // pointer.
    if (TvdxComponent *parent = bubbleTarget(this, mousePos.x(), mousePos.y(), eventParams)) {
        const bool answer = parent->MouseWheel(shift, wheelDelta, mousePos, eventParams);
        eventParams.FireParentEvent = false;
        return answer;
    }
    return result;
}

// A click carries no position, so there is nothing to test a parent against; it goes to neither
// the editors nor the parent.
void TvdxComponent::MouseClick(bool isDouble, TvdxInteractiveEventsParams &eventParams)
{
    if (refused(this, eventParams))
        return;
    DoMouseClick(isDouble, eventParams);
}

void TvdxComponent::MouseEnter(TvdxComponent *aPreviousObject, TvdxInteractiveEventsParams &eventParams)
{
    // Set before the refusal check, so the mark follows the pointer even for objects that ignore
    // the mouse. MouseLeave relies on it.
    m_mouseInView = true;
    // Parents take part in entering even where the object itself refuses.
    if (m_parent && !m_parent->m_mouseInView)
        m_parent->MouseEnter(aPreviousObject, eventParams);
    if (refused(this, eventParams))
        return;
    // Ancestors not yet marked have been entered by now, so handlers run from the outside in: for
    // a memo in a band on a page, the page first, then the band, then the memo.
    DoMouseEnter(aPreviousObject, eventParams);
    // The editors show what they draw over the object.
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams))
        m->InitializeUI(eventParams);
}

void TvdxComponent::MouseLeave(int x, int y, TvdxComponent *aNextObject, TvdxInteractiveEventsParams &eventParams)
{
    m_mouseInView = false;
    // The parent is left only when the pointer is outside it as well. Moving between two objects
    // in one band keeps the band marked, and MouseEnter of the second object does not enter it
    // again.
    if (m_parent && m_parent->m_mouseInView && !m_parent->IsContain(x, y, scaleOf(eventParams)))
        m_parent->MouseLeave(x, y, aNextObject, eventParams);
    if (refused(this, eventParams))
        return;
    // The object's handler runs before the editors take down what InitializeUI put up.
    DoMouseLeave(x, y, aNextObject, eventParams);
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams))
        m->FinalizeUI(eventParams);
}

// Drag events go to the editors first and then to the object. They do not pass through refused and
// do not climb to the parent.
bool TvdxComponent::DragOver(QObject *source, int x, int y, int state, bool &accept,
                             TvdxInteractiveEventsParams &eventParams)
{
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams);
        m && m->DoCustomDragOver(source, x, y, state, accept, eventParams))
        return true;
    return DoDragOver(source, x, y, state, accept, eventParams);
}

bool TvdxComponent::DragDrop(QObject *source, int x, int y, TvdxInteractiveEventsParams &eventParams)
{
    if (TvdxComponentEditorsManager *m = editorsOf(this, eventParams); m && m->DoCustomDragDrop(source, x, y, eventParams))
        return true;
    return DoDragDrop(source, x, y, eventParams);
}

// The base handlers do nothing, so the public methods can call them unconditionally. False reports
// the event as not handled.
bool TvdxComponent::DoMouseDown(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &)
{
    return false;
}
void TvdxComponent::DoMouseUp(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &) {}
void TvdxComponent::DoMouseMove(int, int, TvdxShiftState, TvdxInteractiveEventsParams &) {}
void TvdxComponent::DoMouseEnter(TvdxComponent *, TvdxInteractiveEventsParams &) {}
void TvdxComponent::DoMouseLeave(int, int, TvdxComponent *, TvdxInteractiveEventsParams &) {}
void TvdxComponent::DoMouseClick(bool, TvdxInteractiveEventsParams &) {}
bool TvdxComponent::DoMouseWheel(TvdxShiftState, int, const QPoint &, TvdxInteractiveEventsParams &)
{
    return false;
}
// Leaves accept as the caller set it.
bool TvdxComponent::DoDragOver(QObject *, int, int, int, bool &, TvdxInteractiveEventsParams &) { return false; }
bool TvdxComponent::DoDragDrop(QObject *, int, int, TvdxInteractiveEventsParams &) { return false; }
