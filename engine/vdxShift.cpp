/*
 * Moves the objects of a container when others in it grow or shrink. PrepareShiftTree records who
 * lies where and hangs the result on the container as its shift object, either a tree whose items
 * hold those they push or a list sorted by Top. InitShiftAmount then stores how much an object's
 * height changed and resets its item, and ShiftObjects turns those amounts into new Top values. A
 * structure whose container is destroyed goes into a queue, which is emptied at the next prepare
 * or shift.
 */
#include "engine/vdxShift.h"

#include "engine/vdxShiftLinks.h"

#include "core/vdxCrossCast.h"
#include "core/vdxUtils.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr long double kShiftEps = 1e-4L;

// Only views carry a shift mode; other components are moved unconditionally.
TvdxView::TvdxShiftMode shiftModeOf(TvdxReportComponent *c)
{
    if (auto *v = qobject_cast<TvdxView *>(c))
        return v->ShiftMode();
    return TvdxView::smAlways;
}

TvdxRectArea absRect(TvdxReportComponent *c)
{
    return TvdxRectArea::FromBounds(double(c->AbsLeft()), double(c->AbsTop()), double(c->Width()),
                                    double(c->Height()));
}

bool isZero(long double v) { return std::fabs(double(v)) < 1e-12; }

} // namespace

// ---------------------------------------------------------------------------
TvdxShiftItem::TvdxShiftItem(TvdxShiftItem *aParent) : FRefCount(aParent ? 1 : 0) {}

TvdxShiftItem::TvdxShiftItem(TvdxShiftItem *aParent, TvdxReportComponent *aReportObject) : TvdxShiftItem(aParent)
{
    FReportObject = aReportObject;
    if (aReportObject)
        aReportObject->SetShiftObject(this);
}

TvdxShiftItem::~TvdxShiftItem()
{
    // The object may have been given another shift object since, and that link must survive.
    if (FReportObject && FReportObject->ShiftObject() == this)
        FReportObject->SetShiftObject(nullptr);
    FReportObject = nullptr;
    // FRefCount counts the parents holding a child. A child under two parents drops from 2 to 1
    // when the first goes and is deleted with the second.
    for (TvdxShiftItem *c : FShiftChildren) {
        if (c->FRefCount < 2)
            delete c;
        else
            --c->FRefCount;
    }
}

TvdxShiftItem *TvdxShiftItem::Add(TvdxReportComponent *aReportObject)
{
    auto *item = new TvdxShiftItem(this, aReportObject);
    FShiftChildren.append(item);
    return item;
}

void TvdxShiftItem::AddExist(TvdxShiftItem *item)
{
    FShiftChildren.append(item);
    ++item->FRefCount;
}

// Releases one hold only: the item is deleted when this was its last parent, otherwise it lives on
// under the others.
void TvdxShiftItem::DeleteClildren(TvdxShiftItem *item)
{
    if (FShiftChildren.removeOne(item)) {
        if (item->FRefCount < 2)
            delete item;
        else
            --item->FRefCount;
    }
}

void TvdxShiftItem::ComponentDestroyed(TvdxReportComponent *component)
{
    if (component == FReportObject)
        FReportObject = nullptr;
}

TvdxShiftRootItem::TvdxShiftRootItem(TvdxObjectShifter *aShiftEngine, TvdxReportComponent *aReportObject)
    : TvdxShiftItem(nullptr, aReportObject), FShiftEngine(aShiftEngine)
{
}

TvdxShiftRootItem::~TvdxShiftRootItem()
{
    // Items waiting for their links belong to no parent yet.
    if (FPending)
        for (size_t i = 1; i < FPending->items.size(); ++i)
            delete FPending->items[i];
}

void TvdxShiftRootItem::ComponentDestroyed(TvdxReportComponent *component)
{
    // Must be read before the base call, which clears FReportObject.
    const bool own = component == FReportObject;
    TvdxShiftItem::ComponentDestroyed(component);
    // The root is still running its own method here, so it is queued and not deleted.
    if (own && FShiftEngine)
        FShiftEngine->ContainerToDestroyQueue(this);
}

// ---------------------------------------------------------------------------
TvdxShiftedObjectList::~TvdxShiftedObjectList()
{
    if (FParentContainer && FParentContainer->ShiftObject() == this)
        FParentContainer->SetShiftObject(nullptr);
    // buildTree deletes its list with this off, because the items have passed to the root by then.
    if (FFreeObjects)
        for (auto &entry : FItems)
            delete entry.second;
}

void TvdxShiftedObjectList::InsertObject(int index, long double key, TvdxShiftItem *item)
{
    FItems.insert(FItems.begin() + index, {key, item});
}

// Tops of 10.00 and 10.004 both give 1000 and count as equal; the stable sort then keeps them in
// the container's own order.
qint64 TvdxShiftedObjectList::KeyOf(long double top) { return qint64(std::nearbyint(double(top * 100))); }

void TvdxShiftedObjectList::SortList()
{
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const auto &a, const auto &b) { return KeyOf(a.first) < KeyOf(b.first); });
}

void TvdxShiftedObjectList::ComponentDestroyed(TvdxReportComponent *component)
{
    if (component != FParentContainer)
        return;
    FParentContainer = nullptr;
    if (FShiftEngine)
        FShiftEngine->ContainerToDestroyQueue(this);
}

// ---------------------------------------------------------------------------
TvdxObjectShifter::~TvdxObjectShifter()
{
    ClearDestroyQueue();
    Clear();
}

int TvdxObjectShifter::ContainerCount() const
{
    // Queued structures leave a null slot behind, which is not counted.
    return int(std::count_if(FContainers.begin(), FContainers.end(), [](QObject *o) { return o != nullptr; }));
}

void TvdxObjectShifter::ContainerToDestroyQueue(QObject *structure)
{
    const int i = int(FContainers.indexOf(structure));
    if (i < 0)
        return;
    // Clearing the slot keeps Clear from deleting the structure a second time, and a repeated call
    // no longer finds it.
    FContainers[i] = nullptr;
    FDestroyQueue.append(structure);
}

void TvdxObjectShifter::ClearDestroyQueue()
{
    // The member is emptied before anything is deleted, so a call arriving from a destructor meets
    // an empty queue.
    const QList<QObject *> queue = std::exchange(FDestroyQueue, {});
    qDeleteAll(queue);
}

void TvdxObjectShifter::Clear()
{
    const QList<QObject *> all = std::exchange(FContainers, {});
    qDeleteAll(all);
    ClearDestroyQueue();
}

void TvdxObjectShifter::removeStructure(TvdxReportComponent *container)
{
    QObject *s = container->ShiftObject();
    if (!s)
        return;
    // Only a structure in the live list is deleted. An object that is merely an item in another
    // container's tree has its item owned there.
    const int i = int(FContainers.indexOf(s));
    if (i < 0)
        return;
    FContainers.removeAt(i);
    delete s;
    container->SetShiftObject(nullptr);
}

void TvdxObjectShifter::ClearContainer(TvdxReportComponent *container)
{
    if (!container)
        return;
    removeStructure(container);
    container->SetShiftObject(nullptr);
}

void TvdxObjectShifter::PrepareShiftTree(TvdxReportComponent *container)
{
    ClearDestroyQueue();
    // An existing structure is kept as it is; ClearContainer must come first to have it built
    // anew.
    if (!container || linkedShiftObject(container))
        return;
    auto *band = qobject_cast<TvdxBand *>(container);
    if (band && band->ShiftEngine() == TvdxBand::seDontShift)
        return;

    auto *list = new TvdxShiftedObjectList(this);
    const long double cw = container->Width();
    for (TvdxComponent *child : container->Objects().List()) {
        auto *obj = qobject_cast<TvdxReportComponent *>(child);
        // An object that already has a shift object is left to it. Waiting links are resolved
        // first, since the search may drop the object and free it for this container.
        if (!obj || linkedShiftObject(obj))
            continue;
        // An object counts when its left or right edge lies within the width. With a width of 100,
        // one from -10 to 20 is taken and one from 120 to 150 is not.
        const long double l = obj->Left(), r = obj->Left() + obj->Width();
        if (cw > 0 && ((l >= 0 && l <= cw) || (r >= 0 && r <= cw)))
            list->AppendObject(obj->Top(), new TvdxShiftItem(nullptr, obj));
    }
    list->SortList();

    if (band && band->ShiftEngine() == TvdxBand::seLinear) {
        list->SetFreeObjects(true);
        list->FParentContainer = container;
        container->SetShiftObject(list);
        FContainers.append(list);
        return;
    }
    buildTree(container, list);
}

void TvdxObjectShifter::buildTree(TvdxReportComponent *container, TvdxShiftedObjectList *list)
{
    // A one-pixel strip just above the container stands for it. Lying above
    // the container's own top, it never overlaps an object placed at Top 0:
    // such an object would otherwise be left out and never move what is under it.
    TvdxReportComponent top(nullptr);
    top.SetBounds(container->AbsLeft(), container->AbsTop() - 1, container->Width() + 1, 1);
    auto *root = new TvdxShiftRootItem(this, &top);
    // Inserted after sorting, so the root is at index 0 whatever the keys; link and the root's
    // destructor rely on that.
    list->InsertObject(0, 0, root);

    const int n = list->Count();
    std::vector<TvdxShiftBox> boxes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TvdxShiftItem *item = list->Item(i);
        TvdxShiftBox &b = boxes[size_t(i)];
        b.rect = absRect(item->FReportObject);
        b.relTop = double(item->Top());
        b.key = TvdxShiftedObjectList::KeyOf(list->Key(i));
        b.positiveHeight = item->Height() > 0;
    }
    auto pending = std::make_unique<TvdxShiftRootItem::Pending>();
    pending->items.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        pending->items.push_back(list->Item(i));
    pending->boxes = std::move(boxes);
    root->FPending = std::move(pending);

    removeStructure(container);
    // The strip is a local, so the root has to be moved over to the real container before this
    // function returns.
    root->FReportObject = container;
    top.SetShiftObject(nullptr);
    container->SetShiftObject(root);
    FContainers.append(root);
    list->SetFreeObjects(false);
    delete list;
    // The items point to the root that waits, while the root itself is known by its FPending.
    if (FLinkWhenAsked)
        for (int i = 1; i < n; ++i)
            root->FPending->items[size_t(i)]->FPendingIn = root;
    else
        link(root);
}

void TvdxObjectShifter::link(TvdxShiftRootItem *root)
{
    // Taking the pending data out makes a second call return at once, and stops the root's
    // destructor from deleting items the tree now owns.
    const std::unique_ptr<TvdxShiftRootItem::Pending> pending = std::move(root->FPending);
    if (!pending)
        return;
    const std::vector<TvdxShiftItem *> &items = pending->items;
    for (TvdxShiftItem *item : items)
        item->FPendingIn = nullptr;
    const TvdxShiftLinks links = vdxShiftLinks(pending->boxes, FStopCheck);
    const size_t n = items.size();
    // Items start with no parents, so each AddExist leaves FRefCount equal to the number of items
    // that push it.
    for (size_t i = 0; i < n; ++i)
        for (int j : links.children[i])
            items[i]->AddExist(items[size_t(j)]);
    // Boxes no kept box took leave the tree (their objects do not shift).
    for (size_t i = 1; i < n; ++i)
        if (!links.kept[i])
            delete items[i]; // clears its object's ShiftObject
}

QObject *TvdxObjectShifter::linkedShiftObject(TvdxReportComponent *obj)
{
    QObject *s = obj->ShiftObject();
    if (auto *item = vdxCrossCast<TvdxShiftItem>(s); item && item->FPendingIn) {
        // The search may delete this very item, so the shift object is read again; null then means
        // the object left the tree.
        link(item->FPendingIn);
        s = obj->ShiftObject();
    }
    return s;
}

void TvdxObjectShifter::InitShiftAmount(TvdxReportComponent *aObject, long double shiftAmount)
{
    auto *item = aObject ? vdxCrossCast<TvdxShiftItem>(aObject->ShiftObject()) : nullptr;
    // Unlocking the anchors of an object the tree drops would be wrong:
    // the tree must say first. Amounts of a dropped item are never read.
    if (item && item->FPendingIn && aObject->AnchorsUpdating())
        item = vdxCrossCast<TvdxShiftItem>(linkedShiftObject(aObject));
    if (!item)
        return;
    // Clears what the last pass left, so this has to run before ShiftObjects.
    item->FShiftAmount = shiftAmount;
    item->FShiftedTo = 0;
    item->FMinDist = 0;
    item->FShifted = false;
    aObject->UnlockAnchorsUpdate();
}

void TvdxObjectShifter::ShiftObjects(TvdxReportComponent *container)
{
    ClearDestroyQueue();
    if (!container)
        return;
    QObject *s = linkedShiftObject(container);
    // A root has no FPendingIn, so linkedShiftObject does not link it and it is done here.
    if (auto *root = vdxCrossCast<TvdxShiftRootItem>(s))
        link(root);
    if (auto *item = vdxCrossCast<TvdxShiftItem>(s))
        shiftTree(container, item, 0);
    else if (auto *list = vdxCrossCast<TvdxShiftedObjectList>(s))
        shiftLinear(list);
}

// Here x is how far the bottom of p moved: its own shift plus its change in height. If A grew by
// 20 without moving, x is 20, and a child in smAlways mode goes from Top 40 to 60 and passes 20
// plus its own amount on.
void TvdxObjectShifter::shiftTree(TvdxReportComponent *p, TvdxShiftItem *pItem, long double x)
{
    pItem->FShifted = true;
    pItem->FShiftedTo = x;
    if (!isZero(x))
        p->LockAnchorsUpdate();
    // False for the root, which has no parent; bottoms are compared only between objects.
    const bool r = pItem->FRefCount > 0;
    const bool pIsBand = qobject_cast<TvdxBand *>(p) != nullptr;
    for (TvdxShiftItem *c : pItem->FShiftChildren) {
        TvdxReportComponent *obj = c->FReportObject;
        if (!obj)
            continue;
        const long double b = p->Top() + p->Height();
        long double s = c->FShiftedTo;
        // With several parents the lowest bottom wins. If one ending at 70 has already pushed this
        // child, one ending at 50 is skipped.
        if (r && c->FMinDist > 0 && (c->FMinDist > b || std::fabs(double(c->FMinDist - b)) < double(kShiftEps)))
            continue;
        // A lower parent replaces the earlier push instead of adding to it. Moved from 80 to 100
        // by a push of 20, with an amount of 5, the child has s = 25; it goes back to 80 before
        // the new x is added.
        if (r && c->FMinDist > 0 && c->FMinDist < b && s > 0)
            obj->SetTop(obj->Top() - (s - c->FShiftAmount));
        else if (!isZero(c->FShiftedTo) && !isZero(x))
            obj->SetTop(obj->Top() - s);

        const TvdxView::TvdxShiftMode mode = shiftModeOf(obj);
        // Upward moves apply in every mode.
        if (mode == TvdxView::smAlways || x < 0) {
            obj->SetTop(obj->Top() + x);
            s = x + c->FShiftAmount;
        } else if (mode == TvdxView::smDontShift) {
            // The object stays, but its own growth still pushes what is under it.
            s = c->FShiftAmount;
        } else if (!pIsBand && b > obj->Top()) {
            // Moved just clear of p: with b at 50 and Top at 40 it goes down 10, not by the whole
            // x. A band is excepted because it encloses its objects.
            const long double oldTop = obj->Top();
            obj->SetTop(b);
            s = b - oldTop + c->FShiftAmount;
        }
        if (r)
            c->FMinDist = std::max(b, c->FMinDist);
        // Goes down again only on the first visit or when the distance changed, so a shared branch
        // is not repeated for nothing.
        if (!c->FShifted || std::fabs(double(c->FShiftedTo - s)) >= double(kShiftEps))
            shiftTree(obj, c, s);
    }
}

// Tops stay untouched until the last loop, so comparisons use the old positions. As the list is
// sorted and an item affects only later ones, its FShiftedTo is final when its turn as p comes.
void TvdxObjectShifter::shiftLinear(TvdxShiftedObjectList *list)
{
    const int n = list->Count();
    for (int i = 0; i < n; ++i) {
        TvdxShiftItem *p = list->Item(i);
        TvdxReportComponent *q = p ? p->FReportObject : nullptr;
        if (!q)
            continue;
        const long double b = p->FShiftAmount, c = p->FShiftedTo;
        const long double qb = q->Top() + q->Height() + c;
        for (int j = i + 1; j < n; ++j) {
            TvdxShiftItem *r = list->Item(j);
            TvdxReportComponent *s = r ? r->FReportObject : nullptr;
            if (!s)
                continue;
            const TvdxView::TvdxShiftMode mode = shiftModeOf(s);
            // Height already includes the change b, so subtracting b gives the old bottom. With
            // Top 10, Height 50 and b 20 that is 40: an object at 35 is skipped, one at 40 goes
            // on.
            if (mode == TvdxView::smDontShift || s->Top() < q->Top() + q->Height() - b - kShiftEps)
                continue;
            // In this mode the two must also share some width; touching edges do not count.
            if (mode == TvdxView::smWhenOverlapped
                && (s->Left() > q->Left() + q->Width() - kShiftEps || q->Left() > s->Left() + s->Width() - kShiftEps))
                continue;
            const long double l = r->FShiftedTo;
            // Growth takes the largest push and shrinking the smallest, unless the object would
            // then end up above the new bottom of q. With l = 10, b = 20 and c = 5, m is 25.
            const long double m = (b > 0 || (r->FShifted && s->Top() + l < qb)) ? std::max(l, b + c) : std::min(l, b + c);
            // The move would lift the object above a bottom that already pushed it, for instance
            // Top 60 and m 10 against 80. That ends the scan for this q.
            if (r->FShifted && r->FMinDist > s->Top() + m)
                break;
            r->FMinDist = std::max(qb, r->FMinDist);
            r->FShiftedTo = m;
            r->FShifted = true;
        }
    }
    // FShiftedTo is kept afterwards, so another pass without InitShiftAmount would add it again.
    for (int i = 0; i < n; ++i)
        if (TvdxShiftItem *p = list->Item(i); p && p->FReportObject)
            p->FReportObject->SetTop(p->FReportObject->Top() + p->FShiftedTo);
}
