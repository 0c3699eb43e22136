// The object under the mouse and its in-place editors: presses, releases,
// the wheel and drags reach that object (and through it its editors) before
// the workspace makes a gesture of them.
#include "designer/workspace/vdxDesgnWorkspace1.h"

#include "platform/Exception.h"
#include "report/vdxClass_component.h"

namespace vdxDesgnWorkspace1_inplace_cpp {

TvdxMouseButton editorButton(Qt::MouseButton b)
{
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// An object or editor that fails on an event must not take the workspace
// down with it: false when the call threw.
template <typename Call>
bool ranCleanly(Call call)
{
    try {
        call();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

} // namespace vdxDesgnWorkspace1_inplace_cpp
using namespace vdxDesgnWorkspace1_inplace_cpp;

TvdxComponent *TDesignerWorkspace::objectAt(int x, int y) const
{
    // The last object stays "under the mouse" over bare paper: it counts only where it is.
    TvdxComponent *o = FLastObjectOver.data();
    return o && o->IsContain(double(x / FScale), double(y / FScale)) ? o : nullptr;
}

bool TDesignerWorkspace::EditorsMouseDown(int x, int y, Qt::MouseButton button, unsigned shift)
{
    // Qt may deliver a press where no move was reported yet.
    TrackObjectUnderMouse(x, y, shift);
    FMouseDownObject = FLastObjectOver;
    TvdxComponent *o = objectAt(x, y);
    if (!o || !FSelectedObjects)
        return false;
    TvdxInteractiveEventsParams p;
    FillEventParams(p);
    bool handled = false;
    ranCleanly([&] { handled = o->MouseDown(x, y, editorButton(button), shift, p); });
    FPopupFormVisible = p.PopupVisible;
    // An editor that opened its popup works on this object alone.
    if (FPopupFormVisible && FLastObjectOver == o) {
        FSelectedObjects->Clear();
        FSelectedObjects->Add(o);
        FMode1 = dmNone;
        FMouseDown = false;
    }
    CheckSelectionUpdated();
    if (handled && p.Refresh)
        update();
    return handled;
}

void TDesignerWorkspace::EditorsMouseUp(int x, int y, Qt::MouseButton button, unsigned shift)
{
    if (TvdxComponent *o = FLastObjectOver.data()) {
        TvdxInteractiveEventsParams p;
        FillEventParams(p);
        if (!ranCleanly([&] { o->MouseUp(x, y, editorButton(button), shift, p); }))
            p.Modified = false;
        if (p.Modified)
            FModifyFlag = true;
        if (p.Refresh)
            update();
    }
    if (FMouseDown && FMode1 == dmSize)
        for (int i = 0; i < SelectedCount(); ++i)
            FSelectedObjects->Items(i)->UpdateBounds();
    FMouseDownObject = nullptr;
    CheckSelectionUpdated();
    // Without a gesture of its own the workspace reports the editors' change here.
    if (!FMouseDown)
        NotifyModified();
}

void TDesignerWorkspace::ClearLastView()
{
    if (TvdxComponent *o = FLastObjectOver.data()) {
        TvdxInteractiveEventsParams p;
        FillEventParams(p);
        p.PopupVisible = FPopupFormVisible;
        ranCleanly([&] { o->MouseLeave(-1, -1, nullptr, p); });
        FPopupFormVisible = p.PopupVisible;
        FLastObjectOver = nullptr;
        if (p.Refresh)
            update();
        if (FSelectedObjects)
            CheckSelectionUpdated();
    }
    FMouseDownObject = nullptr;
}

void TDesignerWorkspace::DoModify(QObject *sender, bool refresh, bool modified)
{
    FPopupFormVisible = false;
    TvdxDesignerWorkspace::DoModify(sender, refresh, modified);
}

bool TDesignerWorkspace::ObjectDragOver(QObject *source, int x, int y)
{
    // No mouse moves arrive during a drag: the object is the one the last
    // drag step put under the pointer's frame corner.
    TrackObjectUnderMouse(x - 8, y - 8, 0);
    TvdxComponent *o = objectAt(x - 8, y - 8);
    if (!o)
        return false;
    TvdxInteractiveEventsParams p;
    FillEventParams(p);
    // What counts is whether the object accepts: an editor may accept and
    // still leave the rest of the drag handling to others (a table row).
    bool accept = false;
    if (!ranCleanly([&] { o->DragOver(source, x, y, 0, accept, p); }))
        accept = false;
    if (p.Refresh)
        update();
    if (!accept)
        return false;
    FMode = dmDrag;
    MouseMove(x - 8, y - 8, 0);
    return true;
}

bool TDesignerWorkspace::ObjectDrop(QObject *source, int x, int y)
{
    TvdxComponent *o = objectAt(x - 8, y - 8);
    if (!o || !FSelectedObjects)
        return false;
    TvdxInteractiveEventsParams p;
    FillEventParams(p);
    bool handled = false;
    ranCleanly([&] { handled = o->DragDrop(source, x, y, p); });
    if (!handled)
        return false;
    // A frame armed by the drag goes: the object took what was dropped.
    SetInsertion(nullptr, 0, 0, 0);
    FDragArmed = false;
    FRulerLineX = FRulerLineY = -1;
    FMode = dmSelect;
    FModifyFlag = p.Modified;
    AdjustBands(true);
    CheckSelectionUpdated();
    SelectionChanged();
    NotifyModified();
    update();
    return true;
}
