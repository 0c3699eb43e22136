/*
 * Keeps a table of which in-place editors serve which report object class, and turns it into live
 * editors that receive a host window's events. Register fills the table, LoadFromIni adjusts where
 * each editor may appear, and CreateEditorsInstances builds a list with one manager per registered
 * class. vdxFindComponentEditors picks the manager for an object, which then passes events,
 * drawing, copy and paste to its editors. The list deletes both managers and editors, while a
 * manager only points at its editors. Visibility is read when a list is built, so later changes to
 * the table do not reach existing lists.
 */
#include "report/vdxClass_inplace.h"

#include "platform/IniFile.h"
#include "report/vdxClass_component.h"

#include <cmath>

// ---------------------------------------------------------------------------
void TvdxComponentEditorsRegItem::AddEditor(TvdxInPlaceEditorClass aClass, TvdxComponentEditorVisibility visibility)
{
    // The two lists are parallel: one index names an editor class and its visibility, so both must
    // grow and shrink together. Duplicates are not filtered, and an editor added twice yields two
    // instances.
    FEditorsClasses.append(aClass);
    FEditorsVisibility.append(visibility);
}

void TvdxComponentEditorsRegItem::RemoveEditor(TvdxInPlaceEditorClass aClass)
{
    const int i = int(FEditorsClasses.indexOf(aClass));
    // An unknown class is ignored, which lets UnRegisterEditor call this on every item without
    // checking first.
    if (i < 0)
        return;
    FEditorsClasses.removeAt(i);
    FEditorsVisibility.removeAt(i);
}

// ---------------------------------------------------------------------------
TvdxComponentEditorsClasses::~TvdxComponentEditorsClasses() { qDeleteAll(FItems); }

int TvdxComponentEditorsClasses::IndexOf(const QString &className) const
{
    for (int i = 0; i < FList.size(); ++i)
        if (FList.at(i).compare(className, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Takes ownership of the value and deletes the item it replaces; passing the item already stored
// leaves it alive. The name in FList is not updated, so the new item must be for the same class.
void TvdxComponentEditorsClasses::PutEditors(int index, TvdxComponentEditorsRegItem *value)
{
    if (FItems.at(index) != value)
        delete FItems.at(index);
    FItems[index] = value;
}

void TvdxComponentEditorsClasses::Register(const QMetaObject *componentClass,
                                           const QList<TvdxInPlaceEditorClass> &componentEditors,
                                           const QList<TvdxComponentEditorVisibility> &editorsVisibility)
{
    // Leaving early keeps a class without editors from getting an item of its own.
    if (componentEditors.isEmpty() || !componentClass)
        return;
    const QString name = QString::fromLatin1(componentClass->className());
    // A class registered before keeps its item and the new editors are added behind the old ones,
    // so repeated calls accumulate.
    int i = IndexOf(name);
    if (i < 0) {
        FList.append(name);
        FItems.append(new TvdxComponentEditorsRegItem(componentClass));
        i = int(FList.size()) - 1;
    }
    TvdxComponentEditorsRegItem *item = FItems.at(i);
    // Visibilities are matched by position. With two editors and the list {1}, the first shows in
    // the preview only and the second gets 3, both places.
    for (int e = 0; e < componentEditors.size(); ++e)
        item->AddEditor(componentEditors.at(e), e < editorsVisibility.size() ? editorsVisibility.at(e) : evBoth);
}

void TvdxComponentEditorsClasses::UnRegister(const QMetaObject *componentClass)
{
    const int i = componentClass ? IndexOf(QString::fromLatin1(componentClass->className())) : -1;
    if (i < 0)
        return;
    // FItems and FList share their indexes, so the entry leaves both; otherwise IndexOf would lead
    // to the wrong item.
    delete FItems.takeAt(i);
    FList.removeAt(i);
}

void TvdxComponentEditorsClasses::UnRegister(const QMetaObject *componentClass, TvdxInPlaceEditorClass editorClass)
{
    const int i = componentClass ? IndexOf(QString::fromLatin1(componentClass->className())) : -1;
    if (i < 0)
        return;
    FItems.at(i)->RemoveEditor(editorClass);
    // This also drops an item that UnRegisterEditor had already emptied, even if editorClass was
    // not in it.
    if (FItems.at(i)->Count() == 0) {
        delete FItems.takeAt(i);
        FList.removeAt(i);
    }
}

void TvdxComponentEditorsClasses::UnRegisterEditor(TvdxInPlaceEditorClass editorClass)
{
    for (TvdxComponentEditorsRegItem *item : std::as_const(FItems))
        item->RemoveEditor(editorClass);
}

void TvdxComponentEditorsClasses::SaveToIni(TCustomIniFile &iniFile) const
{
    // The component class name is the section and the editor class name is the key, so LoadFromIni
    // finds a value again only while both names stay the same.
    for (const TvdxComponentEditorsRegItem *item : FItems)
        for (int e = 0; e < item->Count(); ++e)
            iniFile.WriteInteger(item->ComponentClassName(), QString::fromLatin1(item->GetEditorClass(e)->Name),
                                 item->GetEditorVisibility(e));
}

void TvdxComponentEditorsClasses::LoadFromIni(const TCustomIniFile &iniFile)
{
    for (TvdxComponentEditorsRegItem *item : std::as_const(FItems))
        for (int e = 0; e < item->Count(); ++e) {
            // The current visibility is the default, so a missing key changes nothing. A stored 2
            // means designer only, 0 passes the mask and hides the editor in both places, and 5
            // has a bit outside 3 and is rejected.
            const int v = iniFile.ReadInteger(item->ComponentClassName(),
                                              QString::fromLatin1(item->GetEditorClass(e)->Name),
                                              item->GetEditorVisibility(e));
            // Only the two known places; anything else keeps the current choice.
            item->SetEditorVisibility(e, (v & ~evBoth) == 0 ? v : item->GetEditorVisibility(e));
        }
}

TvdxComponentEditorsList *
TvdxComponentEditorsClasses::CreateEditorsInstances(TvdxComponentEditorVisibilityState aVisibility,
                                                    QWidget *aOwner) const
{
    auto *list = new TvdxComponentEditorsList;
    for (TvdxComponentEditorsRegItem *item : FItems)
        list->CreateInstanceFromItem(item, aOwner, aVisibility);
    return list;
}

// ---------------------------------------------------------------------------
TvdxComponentEditorsList::~TvdxComponentEditorsList()
{
    // Managers go first because they hold plain pointers to the editors deleted below.
    qDeleteAll(FManagers);
    FManagers.clear();
    // Editors detach from their objects as they go, while the list still answers.
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsInstances))
        e->Editors = nullptr;
    qDeleteAll(FEditorsInstances);
}

void TvdxComponentEditorsList::CreateInstanceFromItem(TvdxComponentEditorsRegItem *aItem, QWidget *aOwner,
                                                      TvdxComponentEditorVisibilityState aVisibility)
{
    if (!aItem)
        return;
    // The manager is created even if the visibility test then skips every editor;
    // vdxFindComponentEditors treats such an empty manager as none.
    auto *manager = new TvdxComponentEditorsManager(aItem->ComponentClass());
    for (int e = 0; e < aItem->Count(); ++e) {
        // The host state becomes one bit: evDesigner gives 2, so an editor with visibility 1 is
        // skipped (1 & 2 = 0) and one with 3 is created (3 & 2 = 2).
        if (!(aItem->GetEditorVisibility(e) & vdxEditorVisibility(aVisibility)))
            continue;
        TvdxInPlaceEditor *editor = aItem->GetEditorClass(e)->Create(aItem->ComponentClass(), aOwner);
        editor->Editors = this;
        // This list is the one that deletes the editor; the manager gets the same pointer without
        // owning it.
        FEditorsInstances.append(editor);
        manager->AddEditor(editor);
    }
    // Name and manager are appended together, since IndexOf searches the names and its result is
    // used as an index into the managers.
    FNames.append(aItem->ComponentClassName());
    FManagers.append(manager);
}

int TvdxComponentEditorsList::IndexOf(const QString &className) const
{
    for (int i = 0; i < FNames.size(); ++i)
        if (FNames.at(i).compare(className, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TvdxComponentEditorsList::PutEditors(int index, TvdxComponentEditorsManager *value)
{
    // The editors of a replaced manager are not deleted with it; they stay in FEditorsInstances
    // until the list itself is destroyed.
    if (FManagers.at(index) != value)
        delete FManagers.at(index);
    FManagers[index] = value;
}

// ---------------------------------------------------------------------------
namespace {
// An event goes to one editor after another until one handles it.
template <class F>
bool offerUntilHandled(const QList<TvdxInPlaceEditor *> &editors, F handles)
{
    // Editors are asked in the order they were added. The first that returns true ends the loop,
    // so later ones never see that event; an empty list gives false.
    for (TvdxInPlaceEditor *e : editors)
        if (handles(e))
            return true;
    return false;
}
} // namespace

TvdxInPlaceEditor *TvdxComponentEditorsManager::prepared(TvdxInPlaceEditor *editor)
{
    // SetOffset on the manager only stores the values. They reach an editor here, just before it
    // is called, so a change of scroll or zoom needs no separate pass over the editors.
    editor->SetOffset(FOffsetX, FOffsetY, FScale);
    return editor;
}

void TvdxComponentEditorsManager::SetOffset(long double aOffsetX, long double aOffsetY, long double aScale)
{
    FOffsetX = aOffsetX;
    FOffsetY = aOffsetY;
    FScale = aScale;
}

bool TvdxComponentEditorsManager::DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                              TvdxInteractiveEventsParams &eventParams)
{
    return offerUntilHandled(FEditorsGlasses,
                             [&](TvdxInPlaceEditor *e) { return prepared(e)->DoMouseDown(x, y, button, shift, eventParams); });
}

bool TvdxComponentEditorsManager::DoMouseMove(int x, int y, TvdxShiftState shift,
                                              TvdxInteractiveEventsParams &eventParams)
{
    return offerUntilHandled(FEditorsGlasses,
                             [&](TvdxInPlaceEditor *e) { return prepared(e)->DoMouseMove(x, y, shift, eventParams); });
}

bool TvdxComponentEditorsManager::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                            TvdxInteractiveEventsParams &eventParams)
{
    return offerUntilHandled(FEditorsGlasses,
                             [&](TvdxInPlaceEditor *e) { return prepared(e)->DoMouseUp(x, y, button, shift, eventParams); });
}

bool TvdxComponentEditorsManager::DoMouseWheel(TvdxShiftState shift, int wheelDelta, QPoint mousePos,
                                               TvdxInteractiveEventsParams &eventParams)
{
    return offerUntilHandled(FEditorsGlasses,
                             [&](TvdxInPlaceEditor *e) { return prepared(e)->DoMouseWheel(shift, wheelDelta, mousePos, eventParams); });
}

bool TvdxComponentEditorsManager::DoCustomDragOver(QObject *source, int x, int y, int state, bool &accept,
                                                   TvdxInteractiveEventsParams &eventParams)
{
    return offerUntilHandled(FEditorsGlasses,
                             [&](TvdxInPlaceEditor *e) { return prepared(e)->DoCustomDragOver(source, x, y, state, accept, eventParams); });
}

bool TvdxComponentEditorsManager::DoCustomDragDrop(QObject *source, int x, int y,
                                                   TvdxInteractiveEventsParams &eventParams)
{
    return offerUntilHandled(FEditorsGlasses,
                             [&](TvdxInPlaceEditor *e) { return prepared(e)->DoCustomDragDrop(source, x, y, eventParams); });
}

void TvdxComponentEditorsManager::DrawCustomEditor(Canvas &aCanvas, const QRect &aRect)
{
    // Drawing has no handled result: every editor paints, and a later one can cover what an
    // earlier one drew.
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses))
        prepared(e)->DrawCustomEditor(aCanvas, aRect);
}

void TvdxComponentEditorsManager::InitializeUI(TvdxInteractiveEventsParams &eventParams)
{
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses)) {
        prepared(e)->InitializeUI(eventParams);
        // The selection is read after InitializeUI returns, so a list the editor puts into
        // eventParams is the one stored.
        e->ComponentsGroup = eventParams.SelectionList;
    }
}

void TvdxComponentEditorsManager::FinalizeUI(TvdxInteractiveEventsParams &eventParams)
{
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses))
        prepared(e)->FinalizeUI(eventParams);
}

namespace {

int selectionCount(const TvdxInteractiveEventsParams &p)
{
    // No selection list counts as zero, which sends copy and paste down the single-object path.
    return p.SelectionList ? p.SelectionList->Count() : 0;
}

bool copyStops(TvdxComponent *copyFrom, const TvdxInteractiveEventsParams &p)
{
    if (!copyFrom)
        return false;
    // In the preview, copying is refused only if the object lacks ferAllowInPreview and also
    // carries rfDontEditInPreview. EditRestricted refuses it whoever the sender is.
    return (p.EventSender == esPreview && !copyFrom->Editable().testFlag(TvdxComponent::ferAllowInPreview)
            && copyFrom->Restrictions().testFlag(TvdxComponent::rfDontEditInPreview))
        || p.EditRestricted;
}

bool pasteStops(TvdxComponent *pasteTo, const TvdxInteractiveEventsParams &p)
{
    if (!pasteTo)
        return false;
    // Stricter than copying: in the preview, lacking ferAllowInPreview is enough. An object with
    // neither flag can be copied there but not pasted into.
    return (p.EventSender == esPreview && !pasteTo->Editable().testFlag(TvdxComponent::ferAllowInPreview))
        || p.EditRestricted;
}

// A group of the preview's selection is handled only when the preview may
// edit every object of it.
bool inplaceGroupStops(const TvdxInteractiveEventsParams &p, bool (*stops)(TvdxComponent *, const TvdxInteractiveEventsParams &))
{
    if (p.EventSender != esPreview)
        return false;
    if (p.EditRestricted)
        return true;
    // One refused object stops the whole group: if the second of three fails the test, none of
    // them is copied or pasted.
    for (int i = 0; i < selectionCount(p); ++i)
        if (stops(p.SelectionList->Items(i), p))
            return true;
    return false;
}

} // namespace

void TvdxComponentEditorsManager::CopyContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &eventParams,
                                              QIODevice *buffer, TvdxCopyPasteType copyAs)
{
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses)) {
        prepared(e);
        // Two or more selected objects use the group call; one or none uses copyFrom alone.
        if (selectionCount(eventParams) > 1) {
            if (inplaceGroupStops(eventParams, copyStops))
                return;
            e->CopyGoupContent(copyFrom, eventParams, buffer, copyAs);
            continue;
        }
        if (copyStops(copyFrom, eventParams))
            return;
        // cptDefault leaves the choice of format to the editor, and it is resolved only on this
        // single-object path; the group call above receives copyAs as it stands.
        if (copyAs == cptDefault)
            copyAs = e->DefaultContentType();
        e->CopyContent(copyFrom, eventParams, buffer, copyAs);
    }
}

void TvdxComponentEditorsManager::PasteContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                                               QIODevice *buffer, TvdxCopyPasteType pasteAs)
{
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses)) {
        prepared(e);
        // Same split as in CopyContent, but with the stricter pasteStops, and pasteAs is handed on
        // unresolved, even when it is cptDefault.
        if (selectionCount(eventParams) > 1) {
            if (inplaceGroupStops(eventParams, pasteStops))
                return;
            e->PasteGoupContent(pasteTo, eventParams, buffer, pasteAs);
            continue;
        }
        if (pasteStops(pasteTo, eventParams))
            return;
        e->PasteContent(pasteTo, eventParams, buffer, pasteAs);
    }
}

bool TvdxComponentEditorsManager::IsPasteAvailable(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                                                   TvdxCopyPasteType pasteAs)
{
    if (pasteStops(pasteTo, eventParams))
        return false;
    // One willing editor is enough for a yes. PasteContent does not repeat this question and calls
    // each editor in turn.
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses))
        if (prepared(e)->IsPasteAvailable(pasteTo, eventParams, pasteAs))
            return true;
    return false;
}

bool TvdxComponentEditorsManager::IsContain(const QRect &objectRect, long double x, long double y)
{
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses)) {
        const QRect r = prepared(e)->GetActiveRect();
        if (r.width() == 0 || r.height() == 0)
            continue;
        // Both edges belong to the rectangle.
        const long double l = r.left() + objectRect.left(), t = r.top() + objectRect.top();
        // QRect::right() is left + width - 1, so the far edge is computed from the width instead.
        // With an active rectangle at left 10, width 20, and an object at 100, x from 110 to 130
        // is inside, 130 included.
        const long double rr = l + r.width(), b = t + r.height();
        if (x >= l && x <= rr && y >= t && y <= b)
            return true;
    }
    return false;
}

QList<QRect> TvdxComponentEditorsManager::EditorsActiveRects(TvdxComponent *aComponent)
{
    QList<QRect> rects;
    // Positions are rounded to whole units, halves away from zero, so 10.5 becomes 11. Without a
    // component the rectangles stay relative to the object's corner.
    const int dx = aComponent ? int(std::lround(double(aComponent->AbsLeft()))) : 0;
    const int dy = aComponent ? int(std::lround(double(aComponent->AbsTop()))) : 0;
    // Empty rectangles are kept, so entry i belongs to Editor(i).
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses))
        rects.append(prepared(e)->GetActiveRect().translated(dx, dy));
    return rects;
}

void TvdxComponentEditorsManager::SetClipboardObject(TvdPersistent *aObject)
{
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses))
        e->ClipboardObject = aObject;
}

TvdxComponent *TvdxComponentEditorsManager::Component() const
{
    // SetComponent gives all editors the same object, so the first answers for the group. A
    // manager without editors has nowhere to keep one and returns null even after SetComponent.
    return FEditorsGlasses.isEmpty() ? nullptr : FEditorsGlasses.first()->Component();
}

void TvdxComponentEditorsManager::SetComponent(TvdxComponent *value)
{
    for (TvdxInPlaceEditor *e : std::as_const(FEditorsGlasses))
        e->SetComponent(value);
}

// ---------------------------------------------------------------------------
namespace {

TvdxComponentEditorsClasses *g_registry = nullptr;

} // namespace

TvdxComponentEditorsClasses &vdxInPlaceEditorRegistry()
{
    // Never freed: module finalisers may still unregister during shutdown.
    if (!g_registry)
        g_registry = new TvdxComponentEditorsClasses;
    return *g_registry;
}

void vdxUnregisterInPlaceEditor(const QMetaObject *componentClass, TvdxInPlaceEditorClass editorClass)
{
    // Tests the pointer instead of calling vdxInPlaceEditorRegistry, so that unregistering does
    // not create a registry just to find it empty.
    if (g_registry)
        g_registry->UnRegister(componentClass, editorClass);
}

TvdxComponentEditorsManager *vdxFindComponentEditors(TvdxComponentEditorsList *editorsList, TvdxComponent *component)
{
    if (!editorsList || !component)
        return nullptr;
    // metaObject() gives the object's actual class, and base classes are not tried: a derived
    // class without its own registration gets null even if its base has editors.
    const int i = editorsList->IndexOf(QString::fromLatin1(component->metaObject()->className()));
    if (i < 0)
        return nullptr;
    TvdxComponentEditorsManager *manager = editorsList->GetEditors(i);
    // A non-null result has at least one editor. It still belongs to the list and must not be used
    // after the list is deleted or PutEditors replaces it.
    return manager && manager->Count() > 0 ? manager : nullptr;
}
