/*
 * Implements the tree of report objects: ownership, parent links, the name index, geometry, fonts,
 * and the drawing frame around them. A parent's object list reports every add and delete to the
 * parent, which passes the names on to the one index kept by the top object of the tree. Size
 * changes flow down to children through anchors, and a separate alignment pass places views by
 * their align mode. Per-thread stamps rise whenever geometry or structure changes, so that results
 * worked out earlier can be told to be stale. Drawing wraps the subclass's own Draw with
 * highlight, editor marks and state that is restored afterwards.
 */
#include "report/vdxClass_component.h"
#include "core/vdThreading.h"
#include "core/vdUtils.h"
#include "core/vdVariant.h"
#include "core/vdxRecentCache.h"
#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "platform/Rounding.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxShiftObject.h"

#include <QMap>
#include <QPointer>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace {
// Nesting limit for the walks in fillAll, buildIndex and Report: a parent chain that loops ends
// there instead of running on without end.
constexpr int kMaxDepth = 512;

// Whether objects of a class are dialog pages. Every position lookup asks
// it of each parent up the chain: the classes met last are kept per thread.
bool componentIsDialogPageClass(const QMetaObject *meta)
{
    // Keyed by the class, which never dies.
    thread_local TvdxRecentCache<const QMetaObject *, bool, 8> recent;
    if (const bool *dialog = recent.find(meta))
        return *dialog;
    return recent.add(meta, meta->inherits(&TvdxDialogPage::staticMetaObject));
}

// Whether objects of a class are views: the designer aligns a page's
// objects on every repaint.
bool componentIsViewClass(const QMetaObject *meta)
{
    // Keyed by the class, which never dies.
    thread_local TvdxRecentCache<const QMetaObject *, bool, 8> recent;
    if (const bool *view = recent.find(meta))
        return *view;
    return recent.add(meta, meta->inherits(&TvdxView::staticMetaObject));
}

// The fallback is used both when the look-up gives nothing and when it gives back the key itself,
// so a raw key does not reach the user as message text.
QString componentRes(const char *key, const char *fallback)
{
    const QString k = QString::fromLatin1(key);
    const QString t = GetResStrByName(k);
    return (t.isEmpty() || t == k) ? QString::fromLatin1(fallback) : t;
}
} // namespace

// ---------------------------------------------------------------------------
int TvdxObjectsNotifyList::IndexOf(const TvdxComponent *item) const
{
    // The direction changes only the speed and which duplicate is met first. Clear and the
    // destructor take objects off the end, where a search from the end finds them at once. An
    // absent item gives -1 either way.
    if (m_fromEnd)
        return int(m_items.lastIndexOf(const_cast<TvdxComponent *>(item)));
    return int(m_items.indexOf(const_cast<TvdxComponent *>(item)));
}

namespace {
// vdxOutlineStamp's count.
thread_local quint64 t_outlineStamp = 0;
}

// Called after the list has changed, so the owner sees an added item already in the list and a
// deleted one already gone.
void TvdxObjectsNotifyList::notify(TvdxComponent *item, Action action)
{
    ++t_outlineStamp;
    if (m_owner)
        m_owner->ObjectListNotify(item, action);
}

void TvdxObjectsNotifyList::Add(TvdxComponent *item)
{
    m_items.append(item);
    notify(item, lnAdded);
}

// An index out of range is clamped: in a list of 3, index 10 appends and index -1 puts the item
// first.
void TvdxObjectsNotifyList::Insert(int index, TvdxComponent *item)
{
    m_items.insert(std::clamp(index, 0, Count()), item);
    notify(item, lnAdded);
}

// Takes the item off the list without destroying it and returns the place it had, or -1 when it
// was not there, in which case nobody is notified.
int TvdxObjectsNotifyList::Remove(TvdxComponent *item)
{
    const int i = IndexOf(item);
    if (i >= 0)
        Delete(i);
    return i;
}

// The index must be valid, as takeAt does not check it in a release build. The item leaves the
// list but stays alive; whoever called decides what becomes of it.
void TvdxObjectsNotifyList::Delete(int index)
{
    TvdxComponent *item = m_items.takeAt(index);
    notify(item, lnDeleted);
}

// The set of objects stays the same, so the owner is not notified and the name index stands; only
// the outline stamp rises. A bad source index is ignored, while the target is clamped: in a list
// of 4, moving 1 to 9 puts the item at 3.
void TvdxObjectsNotifyList::Move(int from, int to)
{
    if (from < 0 || from >= Count())
        return;
    m_items.move(from, std::clamp(to, 0, Count() - 1));
    ++t_outlineStamp;
}

// ---------------------------------------------------------------------------
TvdxComponent *TvdxNameIndex::FindKey(const TvdNameKey &key) const
{
    // Null has two meanings here: the name is unknown, or it is held by an entry without an
    // object, as CreateUniqueName makes for a while.
    const auto it = m_map.constFind(key);
    return it == m_map.cend() ? nullptr : it->obj;
}

// The first object to enter a name keeps it; a later one with the same key leaves the entry as it
// is.
void TvdxNameIndex::AddKey(const QString &name, const TvdNameKey &key, TvdxComponent *obj)
{
    if (name.isEmpty())
        return;
    // Entries never hold an empty name: an empty one was made just now.
    Entry &e = m_map[key];
    if (e.name.isEmpty())
        e = Entry{name, obj};
}

void TvdxNameIndex::Remove(const QString &name) { m_map.remove(TvdNameKey::Lowered(name)); }

// The entry goes only when it belongs to this object. A duplicate that was never entered would
// otherwise free a name that another object still holds.
void TvdxNameIndex::Remove(const QString &name, const TvdxComponent *obj)
{
    if (name.isEmpty())
        return; // never entered
    const auto it = m_map.find(TvdNameKey::Lowered(name));
    if (it != m_map.end() && it->obj == obj)
        m_map.erase(it);
}

int TvdxNameIndex::CountBetween(const QString &lo, const QString &hi) const
{
    // Keys after lo and before hi. A range given the wrong way round counts
    // as the sorted walk from lo's end did: nothing when no key lies between
    // them, else every key after lo.
    const TvdNameKey klo = TvdNameKey::Lowered(lo), khi = TvdNameKey::Lowered(hi);
    const bool bounded = klo < khi;
    if (!bounded) {
        bool between = false;
        // A key equal to either end counts as lying between them here. With keys b, c, d, e and
        // the range from d to b, the key c lies between, so the count below runs over everything
        // after d and gives 1, for e.
        for (auto it = m_map.cbegin(); it != m_map.cend() && !between; ++it)
            between = !(it.key() < khi) && !(klo < it.key());
        if (!between)
            return 0;
    }
    int n = 0;
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        if (klo < it.key() && (!bounded || it.key() < khi))
            ++n;
    return n;
}

// The result is ordered by key, not by the order of entry, and gives each name in the spelling it
// was entered with.
QStringList TvdxNameIndex::Names() const
{
    QList<QPair<TvdNameKey, QString>> sorted;
    sorted.reserve(m_map.size());
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        sorted.append({it.key(), it->name});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    out.reserve(sorted.size());
    for (const auto &p : sorted)
        out.append(p.second);
    return out;
}

// ---------------------------------------------------------------------------
namespace {
// These counters are per thread, so a change made in one thread does not show in the stamp another
// thread reads. Only a difference between two readings means something, not the value itself.
thread_local quint64 t_geometryStamp = 0;
thread_local quint64 t_containedVisits = 0;
}

quint64 vdxGeometryStamp() { return t_geometryStamp; }

quint64 vdxOutlineStamp() { return t_outlineStamp; }

quint64 vdxContainedSearchVisits() { return t_containedVisits; }

void vdxGeometryChanged() { ++t_geometryStamp; }

// A component handed in as owner serves only as parent: the framework owner becomes its report.
// When no report is found the framework owner is null, and the object then lives and dies with its
// parent, whose destructor deletes its children.
static TvdComponent *frameworkOwner(TvdComponent *owner)
{
    if (auto *c = qobject_cast<TvdxComponent *>(owner))
        {
        TvdxReport *r = c->Report();
        return r;
    }
    return owner;
}

// Cuts out the first occurrence of each of the two parts, wherever it stands: TvdxMemoView becomes
// Memo, the stem to which CreateUniqueName adds a number.
QString TvdxComponent::baseNameOf(const QString &className)
{
    QString s = className;
    qsizetype i = s.indexOf(QLatin1String("Tvdx"));
    if (i >= 0)
        s.remove(i, 4);
    i = s.indexOf(QLatin1String("View"));
    if (i >= 0)
        s.remove(i, 4);
    return s;
}

TvdxComponent::TvdxComponent(TvdComponent *owner) : TvdCustomComponent(frameworkOwner(owner))
{
    m_vdStyle = csPreviewVisible;
    m_visible = true;
    m_parentFont = true;
    // m_parentFont has to be set by now, because SetParent hands it to SetParentFont; while it is
    // true no font object is made for the newcomer. The object has no name yet either, so joining
    // the list leaves the name index alone until SetName.
    if (auto *p = qobject_cast<TvdxComponent *>(owner))
        SetParent(p);
    m_anchors = TvdxAnchors(vdaLeft | vdaTop);
}

// Makes an object from its class at run time. The class needs an invokable constructor taking a
// TvdComponent pointer; a null class, a failed creation or an object of another kind gives null,
// and the unwanted object is deleted. The designing flag is set before DesignInit so that the
// latter already finds it.
TvdxComponent *TvdxComponent::DesignCreate(const QMetaObject *componentClass, TvdComponent *owner, int flags)
{
    QObject *made = componentClass ? componentClass->newInstance(Q_ARG(TvdComponent *, owner)) : nullptr;
    auto *obj = qobject_cast<TvdxComponent *>(made);
    if (!obj) {
        delete made;
        return nullptr;
    }
    obj->SetIsDesigning(true);
    obj->DesignInit(flags);
    return obj;
}

// The order matters. The object's own index is emptied first, so that removing children looks up
// no names in it. Detaching comes before Clear, because the names of the whole subtree can be
// taken out of the top object's index only while the children still hang here. No font is kept for
// an object about to go.
TvdxComponent::~TvdxComponent()
{
    m_componentEditors = nullptr;
    if (m_sortedObjects)
        m_sortedObjects->Clear();
    detachFromParent(false);
    Clear();
    // Ancestor objects that Clear keeps go with their parent.
    m_objects.SetSearchFromEnd(true);
    // Each child's destructor takes the child off this list through detachFromParent; that is what
    // lets the loop come to an end.
    while (m_objects.Count() > 0)
        delete m_objects.Items(m_objects.Count() - 1);
    // The handler holds a bare pointer to this object, so it is taken off before the members are
    // destroyed.
    if (m_font)
        m_font->OnChange = nullptr;
    // The selection list belongs to the designer or preview and outlives this object, so no
    // pointer to it may stay there.
    if (m_selectList)
        m_selectList->removeAll(this);
}

// The base name needs the final class: the constructor of the base cannot see it.
QString TvdxComponent::BaseName() const
{
    return m_baseName.isEmpty() ? baseNameOf(ClassName()) : m_baseName;
}

// Returns a buffer kept in the object and refilled on each call: a second call while a caller
// still walks the first result changes the list under it. GetAllObjects returns a list of its own
// instead.
const QList<TvdxComponent *> &TvdxComponent::AllObjects()
{
    if (!m_allObjects)
        m_allObjects = std::make_unique<QList<TvdxComponent *>>();
    m_allObjects->clear();
    fillAll(*m_allObjects, 0);
    return *m_allObjects;
}

QList<TvdxComponent *> TvdxComponent::GetAllObjects() const
{
    QList<TvdxComponent *> list;
    fillAll(list, 0);
    return list;
}

// Lists a parent before its children and each child's whole subtree before the next sibling. The
// object it is called on is not in the list.
void TvdxComponent::fillAll(QList<TvdxComponent *> &list, int depth) const
{
    if (depth > kMaxDepth)
        return;
    for (TvdxComponent *c : m_objects.List()) {
        list.append(c);
        c->fillAll(list, depth + 1);
    }
}

// Moves the object with its whole subtree. Nothing happens for the parent it already has, nor for
// a parent that is this object or lies below it, since that would make a loop that walks without a
// depth limit, such as TopParent, would never leave.
void TvdxComponent::SetParent(TvdxComponent *value)
{
    if (value == m_parent)
        return;
    // A component cannot hang below itself.
    for (TvdxComponent *p = value; p; p = p->m_parent)
        if (p == this)
            return;
    if (!value) {
        detachFromParent(true);
        return;
    }
    // Leaving the old list takes the subtree's names out of the old tree's index, and joining the
    // new one enters them there. In this order it also works for a move within one tree, where
    // both are the same index.
    if (m_parent)
        m_parent->m_objects.Remove(this);
    value->m_objects.Add(this);
    m_parent = value;
    vdxGeometryChanged();
    // Kept as a flag because AbsLeft and AbsTop need it at every step up the chain.
    m_parentIsDialogPage = componentIsDialogPageClass(value->metaObject());
    // Setting the flag to its own value is not idle: an object that follows its parent's font and
    // already has a font object takes over the font of the new parent here.
    SetParentFont(m_parentFont);
}

void TvdxComponent::detachFromParent(bool keepFont)
{
    if (!m_parent)
        return;
    // A font still taken from the parent is kept as it was when the parent goes.
    if (keepFont && m_parentFont)
        Font();
    m_parent->m_objects.Remove(this);
    m_parent = nullptr;
    m_parentIsDialogPage = false;
    vdxGeometryChanged();
}

void TvdxComponent::SetParentComponent(TvdComponent *parent) { SetParent(qobject_cast<TvdxComponent *>(parent)); }

QList<TvdComponent *> TvdxComponent::GetChildren() const
{
    QList<TvdComponent *> out;
    out.reserve(m_objects.Count());
    for (TvdxComponent *c : m_objects.List())
        out.append(c);
    return out;
}

// The search begins with the object itself, so a page answers with itself; Report begins with the
// parent instead.
TvdxPage *TvdxComponent::Page() const
{
    for (const TvdxComponent *c = this; c; c = c->m_parent)
        if (auto *p = qobject_cast<TvdxPage *>(const_cast<TvdxComponent *>(c)))
            return p;
    return nullptr;
}

TvdxReport *TvdxComponent::Report() const
{
    int depth = 0;
    const TvdxComponent *top = nullptr;
    for (const TvdxComponent *c = m_parent; c && depth < kMaxDepth; c = c->m_parent, ++depth) {
        // Asked of every parent, several times per printed object: the
        // report answers itself, no class search.
        if (c->vdxIsReport())
            return static_cast<TvdxReport *>(const_cast<TvdxComponent *>(c));
        top = c;
    }
    // A tree kept outside the report (a table's template rows while it
    // prints) answers through its top object; a chain cut at the depth
    // limit (a cycle) answers nothing.
    return top && !top->m_parent ? top->Report() : nullptr;
}

// Null means the object has no parent and is itself the top of its tree. GetSortedObjects and
// ObjectListNotify rest on this to find the one place where the index is kept.
TvdxComponent *TvdxComponent::TopParent() const
{
    TvdxComponent *top = m_parent;
    while (top && top->m_parent)
        top = top->m_parent;
    return top;
}

// Objects outside a report's tree can still reach one through the nearest report page above them
// that knows its report. Such a page is looked for from the parent up, so a page itself is not
// asked about its own.
TvdxReport *TvdxComponent::GetGlobalReport() const
{
    if (TvdxReport *r = Report())
        return r;
    for (const TvdxComponent *c = m_parent; c; c = c->m_parent)
        if (auto *p = qobject_cast<const TvdxReportPage *>(c))
            if (p->PageReport())
                return p->PageReport();
    return nullptr;
}

// Deletes the children but keeps those that come from an ancestor report, which are only emptied
// in turn. If this is the top object its index is emptied first, and ObjectListNotify then skips
// the name removal for each child.
void TvdxComponent::Clear()
{
    if (m_sortedObjects)
        m_sortedObjects->Clear();
    m_objects.SetSearchFromEnd(true);
    for (int i = m_objects.Count() - 1; i >= 0; --i) {
        // Deleting one child may take others off the list with it, so the index is checked against
        // the present count before use.
        if (i >= m_objects.Count())
            continue;
        TvdxComponent *c = m_objects.Items(i);
        if (c->HasState(csAncestor))
            c->Clear();
        else
            delete c;
    }
    m_objects.SetSearchFromEnd(false);
}

// Walks the tree rather than the index, so it also works where no index was made. Case is ignored,
// the first match from the top down wins, and the object itself is not among those searched.
TvdComponent *TvdxComponent::FindObject(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    QList<TvdxComponent *> all;
    fillAll(all, 0);
    for (TvdxComponent *c : all)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------
void TvdxComponent::addNames(TvdxComponent *obj, TvdxNameIndex &index)
{
    index.Add(obj->Name(), obj);
    QList<TvdxComponent *> all;
    obj->fillAll(all, 0);
    for (TvdxComponent *c : all)
        index.Add(c->Name(), c);
}

// Passes the object along with each name, so that an entry held by another object of the same name
// stays.
void TvdxComponent::removeNames(TvdxComponent *obj, TvdxNameIndex &index)
{
    index.Remove(obj->Name(), obj);
    QList<TvdxComponent *> all;
    obj->fillAll(all, 0);
    for (TvdxComponent *c : all)
        index.Remove(c->Name(), c);
}

// Enters parents before children, so of two objects with the same name the one met first in this
// walk holds the entry.
void TvdxComponent::buildIndex(TvdxComponent *obj, TvdxNameIndex &index, int depth) const
{
    if (depth > kMaxDepth)
        return;
    index.Add(obj->Name(), obj);
    for (TvdxComponent *c : obj->m_objects.List())
        buildIndex(c, index, depth + 1);
}

// Any object of a tree may be asked; the call goes up to the top object, which alone holds the
// index. It is built on the first request and then kept up to date by ObjectListNotify and
// SetName.
TvdxNameIndex *TvdxComponent::GetSortedObjects()
{
    if (TvdxComponent *top = TopParent())
        return top->GetSortedObjects();
    if (!m_sortedObjects) {
        m_sortedObjects = std::make_unique<TvdxNameIndex>();
        // An object being destroyed gets an empty index, so that no child about to go is entered.
        if (!HasState(csDestroying))
            buildIndex(this, *m_sortedObjects, 0);
    }
    return m_sortedObjects.get();
}

void TvdxComponent::ObjectListNotify(TvdxComponent *item, TvdxObjectsNotifyList::Action action)
{
    // An unnamed object may still hold named ones.
    if (!item || (item->Name().isEmpty() && item->m_objects.Count() == 0))
        return;
    // Runs on the object whose list changed. A removal never makes an index: where none exists, or
    // it is empty, there is nothing to take out.
    if (action == TvdxObjectsNotifyList::lnDeleted) {
        TvdxNameIndex *index = nullptr;
        if (m_parent)
            index = TopParent()->m_sortedObjects.get();
        else
            index = m_sortedObjects.get();
        if (index && index->Count() > 0)
            removeNames(item, *index);
    } else if (action == TvdxObjectsNotifyList::lnAdded) {
        // An index not made yet is made whole when first asked for: a tree
        // put together and taken apart again without a look-up (a page of
        // labels) keeps none.
        TvdxComponent *top = m_parent ? TopParent() : this;
        if (top->m_sortedObjects)
            addNames(item, *top->m_sortedObjects);
        // The item is no longer the top of a tree, so an index it kept until now would only go
        // stale.
        item->m_sortedObjects.reset();
    }
}

// Every check comes before the change, so a refused name leaves the object and the index as they
// were. Names that differ only in case count as the same, and the call then does nothing: Memo1
// stays Memo1 when memo1 is asked for. An empty name skips the checks and gives up the old name.
void TvdxComponent::SetName(const QString &value)
{
    if (value.compare(Name(), Qt::CaseInsensitive) == 0)
        return;
    TvdxReport *report = Report();
    if (!report)
        report = qobject_cast<TvdxReport *>(this);
    // Duplicates and ancestor objects are checked only within a report; a tree without one takes
    // any valid identifier.
    if (!value.isEmpty() && report) {
        TvdxComponent *other = GetSortedObjects()->Find(value);
        if (other && other != this)
            throw EDuplicateName(componentRes("prDupl", "Duplicate name"));
        if (IsAncestor())
            throw Exception(
                componentRes("clCantRen", "Could not rename %s, it was introduced in the ancestor report")
                    .replace(QLatin1String("%s"), Name()));
    }
    if (!value.isEmpty() && !vdIsValidIdent(value))
        throw EComponentError(QStringLiteral("''%1'' is not a valid component name").arg(value));
    const QString old = Name();
    TvdCustomComponent::SetName(value);
    ++t_outlineStamp;
    if (report) {
        TvdxNameIndex *index = GetSortedObjects();
        // A name given up is free for others again.
        index->Remove(old, this);
        index->AddKey(value, NameKey(), this);
    }
}

// Finds a free number behind the base name and takes the name. With a default report the name must
// be free both in that report and in the object's own tree, which may still be apart.
void TvdxComponent::CreateUniqueName(TvdxReport *defaultReport)
{
    TvdxNameIndex *own = GetSortedObjects();
    TvdxNameIndex *index = defaultReport ? defaultReport->GetSortedObjects() : own;
    QStringList added;
    if (index != own)
        for (const QString &n : own->Names())
            if (!index->Contains(n)) {
                // Lends the names of the own tree to the report's index without an object, so that
                // one look-up covers both. The null object is also what lets the removal below hit
                // just these entries.
                index->Add(n, nullptr);
                added.append(n);
            }
    const QString base = BaseName();
    auto taken = [&](int n) { return index->Contains(base + QString::number(n)); };
    int n = 1;
    // In a larger index the search starts near the count of names with this base followed by a
    // digit, then steps down to a taken number and up to a free one. With Memo1, Memo5, Memo6 and
    // Page1 the count is 3; 3 and 2 are free, 1 is taken, and the step up ends at 2.
    if (index->Count() >= 4) {
        n = index->CountBetween(base + QLatin1Char('0'), base + QLatin1Char('A'));
        while (n > 0 && !taken(n))
            --n;
        n = std::max(n, 1);
    }
    while (taken(n))
        ++n;
    // The lent names go before SetName, which may throw; the report's index is then already as it
    // was.
    for (const QString &a : added)
        index->Remove(a, nullptr);
    const QString name = base + QString::number(n);
    SetName(name);
    // SetName enters the name only when it finds a report, so a tree without one gets it here.
    // Where the entry exists already, adding it again changes nothing.
    if (!defaultReport || index == own)
        index->Add(name, this);
    else
        own->Add(name, this);
}

// ---------------------------------------------------------------------------
void TvdxComponent::SetIsDesigning(bool value)
{
    m_vdState.setFlag(csVdxDesigning, value);
}

void TvdxComponent::SetIsWriting(bool value) { m_vdState.setFlag(csVdxWriting, value); }

// Selecting only picks the list the object belongs to, while deselecting really takes it off that
// list. With neither designer nor preview at hand, the list picked before stays.
void TvdxComponent::SetIsSelected(bool value)
{
    if (!value) {
        if (m_selectList) {
            m_selectList->removeAll(this);
            m_selectList = nullptr;
        }
        return;
    }
    // The selection of the report's designer, else of its preview; the
    // caller adds the object to it.
    TvdxReport *report = GetGlobalReport();
    TvdxSelectedObjectsList *list = nullptr;
    if (report && report->Designer())
        list = report->Designer()->SelectedObjects();
    else if (report && report->Preview())
        list = report->Preview()->SelectionList();
    if (list)
        m_selectList = list->ItemsList();
}

// In the designer a locked object ignores the call without an error. Setting the same value leaves
// the geometry stamp alone, so results worked out earlier remain good.
void TvdxComponent::SetLeft(long double value)
{
    if (IsDesigning() && Restrictions().testFlag(rfDontMove))
        return;
    if (m_left == value)
        return;
    m_left = value;
    vdxGeometryChanged();
}

void TvdxComponent::SetTop(long double value)
{
    if (IsDesigning() && Restrictions().testFlag(rfDontMove))
        return;
    if (m_top == value)
        return;
    m_top = value;
    vdxGeometryChanged();
}

void TvdxComponent::SetWidth(long double value)
{
    if (IsDesigning() && Restrictions().testFlag(rfDontSize))
        return;
    // The same value again (a page takes its paper's size on every align)
    // leaves what was worked out from the geometry standing.
    if (m_width == value)
        return;
    // The children get the difference, so this has to run while the old width still stands. Going
    // from 100 to 150 passes 50; a change of 0.01 or less, as from rounding, does not move them.
    if (m_objects.Count() > 0 && std::fabs(double(value - m_width)) > 0.01)
        ApplyAnchors(value - m_width, 0);
    m_width = value;
    vdxGeometryChanged();
}

void TvdxComponent::SetHeight(long double value)
{
    if (IsDesigning() && Restrictions().testFlag(rfDontSize))
        return;
    // The same value again (a page takes its paper's size on every align)
    // leaves what was worked out from the geometry standing.
    if (m_height == value)
        return;
    if (m_objects.Count() > 0 && std::fabs(double(value - m_height)) > 0.01)
        ApplyAnchors(0, value - m_height);
    m_height = value;
    vdxGeometryChanged();
}

// Each of the four setters applies its own lock, so in the designer an object that may not move
// can still be resized. Children follow only through the two size changes.
void TvdxComponent::SetBounds(long double aLeft, long double aTop, long double aWidth, long double aHeight)
{
    SetLeft(aLeft);
    SetTop(aTop);
    SetWidth(aWidth);
    SetHeight(aHeight);
}

// The letter picks the side: l, t, w or h. Any other letter is ignored.
void TvdxComponent::vdxSetBound(char which, double value)
{
    switch (which) {
    case 'l': SetLeft(value); break;
    case 't': SetTop(value); break;
    case 'w': SetWidth(value); break;
    case 'h': SetHeight(value); break;
    default: break;
    }
}

// Adds up the offsets of all parents: an object at 15 in a band at 20 on a page at 0 gives 35. The
// sum stops below a dialog page, whose children count from the page's own corner, wherever the
// page stands.
long double TvdxComponent::AbsLeft() const
{
    if (!m_parent || m_parentIsDialogPage)
        return m_left;
    return m_left + m_parent->AbsLeft();
}

long double TvdxComponent::AbsTop() const
{
    if (!m_parent || m_parentIsDialogPage)
        return m_top;
    return m_top + m_parent->AbsTop();
}

void TvdxComponent::SetAnchors(TvdxAnchors value) { m_anchors = value; }

// Treats each axis by itself. An object held on both sides stretches by the difference, one held
// only at the far side moves by it, and one held only at the near side, which is the default,
// stays.
void TvdxComponent::ApplyAnchors(long double deltaX, long double deltaY)
{
    if (m_anchorsUpdating)
        return;
    // Resizing a child runs the same method on the child's own children; the flag keeps an object
    // already at work from being entered again. It has to be cleared on an exception too, or the
    // object would ignore its anchors from then on.
    m_anchorsUpdating = true;
    try {
        const QList<TvdxComponent *> children = m_objects.List();
        for (TvdxComponent *c : children) {
            if (c->m_anchorsUpdating)
                continue;
            const TvdxAnchors a = c->Anchors();
            if (a.testFlag(vdaRight)) {
                if (a.testFlag(vdaLeft))
                    c->SetWidth(c->Width() + deltaX);
                else
                    c->SetLeft(c->Left() + deltaX);
            } else if (!a.testFlag(vdaLeft)) {
                // Held on neither side, the child moves by a part of the difference rounded to a
                // whole number: 59 / 1.18 gives a shift of 50.
                c->SetLeft(c->Left() + std::nearbyint(double(deltaX / 1.18L)));
            }
            if (a.testFlag(vdaBottom)) {
                if (a.testFlag(vdaTop))
                    c->SetHeight(c->Height() + deltaY);
                else
                    c->SetTop(c->Top() + deltaY);
            } else if (!a.testFlag(vdaTop)) {
                c->SetTop(c->Top() + std::nearbyint(double(deltaY / 1.18L)));
            }
        }
    } catch (...) {
        m_anchorsUpdating = false;
        throw;
    }
    m_anchorsUpdating = false;
}

// Mirrors the content first, then the position, which needs a parent. Only childless objects and
// bands change place; another container stays where it is, whatever the flags.
void TvdxComponent::ApplyMirrorMode(TvdxMirrorControlModes modes)
{
    if (modes.testFlag(mcmOnlyAllowed) && !IsSelected() && !m_allowMirrorMode)
        return;
    MirrorContent(modes);
    if (!m_parent)
        return;
    const bool childless = m_objects.Count() == 0;
    const bool band = qobject_cast<TvdxBand *>(this) != nullptr;
    // In a parent 200 wide, an object at 30 with a width of 50 goes to 120; mirrored again it
    // comes back to 30. One condition covers both flags, so a childless band is not mirrored twice
    // and thereby left in place.
    if ((modes.testFlag(mcmRTLObjects) && childless) || (modes.testFlag(mcmRTLBands) && band))
        SetLeft(m_parent->Width() - Left() - Width());
    if ((modes.testFlag(mcmBTTObjects) && childless) || (modes.testFlag(mcmBTTBands) && band))
        SetTop(m_parent->Height() - Top() - Height());
}

// Places the views among the children by their align mode, then does the same inside each of them.
// Side alignment takes two passes, from the left and then from the right, because a view that
// fills the width needs its left edge before its width can be worked out.
void TvdxComponent::AlignChildren(bool ignoreInvisible, TvdxMirrorControlModes modes)
{
    if (m_objects.Count() == 0)
        return;
    // On the stack: a page of labels is aligned once per label.
    QVarLengthArray<TvdxView *, 32> parts;
    // Only views aligned to a side look at their neighbours in left-to-right
    // order; most pages have none, and then no order is needed.
    bool sideAligned = false;
    // Without modes mirroring leaves every object as it is: the designer
    // aligns a page on each repaint.
    const bool mirror = modes.toInt() != 0;
    parts.reserve(m_objects.Count());
    for (TvdxComponent *c : m_objects.List()) {
        auto *v = c && componentIsViewClass(c->metaObject()) ? static_cast<TvdxView *>(c) : nullptr;
        if (!v || v->Align() == TvdxView::baHidden || (ignoreInvisible && !v->Visible()))
            continue;
        if (mirror)
            v->ApplyMirrorMode(modes);
        parts.append(v);
        const auto align = v->Align();
        sideAligned = sideAligned || align == TvdxView::baLeft || align == TvdxView::baRight ||
                      align == TvdxView::baWidth;
    }
    QList<TvdxView *> list;
    if (sideAligned) {
        QMultiMap<QString, TvdxView *> sorted;
        for (TvdxView *v : parts) {
            const double l = double(v->Left());
            // The text is padded to a fixed width so that it sorts like the number: 12.5 becomes 1
            // followed by four blanks and 12.50. The leading digit puts views left of zero before
            // all others.
            const QString key = l >= 0 ? QStringLiteral("1") + QString::asprintf("%9.2f", l)
                                       : QStringLiteral("0") + QString::asprintf("%9.2f", -l);
            sorted.insert(key, v);
        }
        // Equal keys keep their insertion order.
        for (auto it = sorted.keyBegin(); it != sorted.keyEnd(); ++it) {
            QList<TvdxView *> same = sorted.values(*it);
            std::reverse(same.begin(), same.end());
            list.append(same);
        }
    }
    const TvdRectF area = GetClientArea();
    auto overlaps = [](TvdxView *a, TvdxView *b) {
        const long double at = a->AbsTop(), bt = b->AbsTop();
        // Only views sharing some height are neighbours. The small margin keeps views that merely
        // touch apart: one from 0 to 20 and one starting at 20 do not overlap.
        return at < bt + b->Height() - 0.0001L && bt < at + a->Height() - 0.0001L;
    };
    // Goes from left to right, so a neighbour has its final place before the next view leans on
    // it. With an area starting at 0, two overlapping left-aligned views 30 and 40 wide end up at
    // 0 and 30.
    for (int i = 0; i < list.size(); ++i) {
        TvdxView *v = list[i];
        if (v->Align() != TvdxView::baLeft && v->Align() != TvdxView::baWidth)
            continue;
        TvdxView *nb = nullptr;
        for (int j = i - 1; j >= 0; --j) {
            TvdxView *c = list[j];
            // A view that fills the width ignores, on its left side, anything that now begins to
            // the right of it.
            if (v->Align() == TvdxView::baWidth && c->Left() > v->Left())
                continue;
            if (overlaps(v, c)) {
                nb = c;
                break;
            }
        }
        v->SetLeft(nb ? nb->Left() + nb->Width() : (long double)area.Left);
    }
    // Goes back from right to left, against the neighbour's left edge or the area's right one. A
    // view put at 50 by the first pass, with a neighbour at 150, gets a width of 100.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        TvdxView *v = list[i];
        if (v->Align() != TvdxView::baRight && v->Align() != TvdxView::baWidth)
            continue;
        TvdxView *nb = nullptr;
        for (int j = i + 1; j < list.size(); ++j) {
            TvdxView *c = list[j];
            if (v->Align() == TvdxView::baWidth && c->Left() + c->Width() < v->Left() + v->Width())
                continue;
            if (overlaps(v, c)) {
                nb = c;
                break;
            }
        }
        const long double edge = nb ? nb->Left() : (long double)area.Right;
        if (v->Align() == TvdxView::baRight)
            v->SetLeft(edge - v->Width());
        else
            v->SetWidth(edge - v->Left());
    }
    for (TvdxView *v : parts) {
        // Centring and filling use the area's right and bottom as its width and height, which fits
        // an area that starts at 0, as the one from TvdxComponent::GetClientArea does. A view 50
        // wide in an area of 200 is centred at 75.
        switch (v->Align()) {
        case TvdxView::baCenter: v->SetLeft((area.Right - v->Width()) / 2); break;
        case TvdxView::baBottom: v->SetTop(area.Bottom - v->Height()); break;
        case TvdxView::baClient: v->SetBounds(area.Left, area.Top, area.Right, area.Bottom); break;
        default: break;
        }
        // Comes last, so that the view's own children are aligned against its final size.
        v->AlignChildren(ignoreInvisible, modes);
    }
}

TvdRectF TvdxComponent::GetClientArea() const { return vdRectF(0, 0, double(m_width), double(m_height)); }

bool TvdxComponent::IsContain(double x, double y) const
{
    // An object without width would be nearly impossible to hit, so it gets 4 units on each side:
    // a vertical line at 50 is hit from 46 to 54. The height gets the same only if there is a
    // width. The edges themselves count as inside.
    const double dx = m_width == 0 ? 4 : 0;
    const double dy = (m_height == 0 && m_width != 0) ? 4 : 0;
    const double l = double(AbsLeft()), t = double(AbsTop());
    return l - dx <= x && x <= l + double(m_width) + dx && t - dy <= y && y <= t + double(m_height) + dy;
}

// A mere touch counts: an object that ends just where the rectangle begins is in it.
bool TvdxComponent::IsInRect(const TvdRectF &r) const
{
    const double l = double(AbsLeft()), t = double(AbsTop());
    const double rr = l + double(m_width), b = t + double(m_height);
    return !(l > r.Right || rr < r.Left || t > r.Bottom || b < r.Top);
}

// Finds the deepest object at a point, or, when isCanContain is given, the deepest hit if it would
// take that object as a child. A null isCanContain makes it a plain hit test, since
// IsAcceptControl agrees to null.
TvdxComponent *TvdxComponent::GetContainedComponent(double x, double y, TvdxComponent *isCanContain)
{
    ++t_containedVisits;
    const bool inside = IsContain(x, y);
    if (!inside && m_objects.Count() == 0)
        return nullptr;
    TvdxComponent *result = (m_objects.Count() == 0 || inside) ? this : nullptr;
    // Searched from the end, so the later of two overlapping children wins. Children are asked
    // even when the point lies outside this object, because they may reach beyond its edges. A hit
    // on a null band is passed over and the search goes on.
    for (int i = m_objects.Count() - 1; i >= 0; --i) {
        TvdxComponent *c = m_objects.Items(i)->GetContainedComponent(x, y, isCanContain);
        if (c && !qobject_cast<TvdxNullBand *>(c)) {
            result = c;
            break;
        }
    }
    if (result == this && (isCanContain == this || !IsAcceptControl(isCanContain)))
        result = nullptr;
    return result;
}

void TvdxComponent::GetContainedComponents(const TvdRectF &rect, const QMetaObject *inheriteFrom,
                                           QList<TvdxComponent *> *components, bool selectContainers)
{
    if (!components)
        return;
    const bool inRect = IsInRect(rect);
    if (!inRect && m_objects.Count() == 0)
        return;
    // The list may come in with entries already, and none is added twice. The flag for containers
    // holds for the starting object alone: the children are called with false, so nested
    // containers are left out while their contents are still searched.
    if (!components->contains(this) && (selectContainers || !m_vdStyle.testFlag(csObjectsContainer))
        && (m_objects.Count() == 0 || inRect) && (!inheriteFrom || metaObject()->inherits(inheriteFrom)))
        components->append(this);
    for (TvdxComponent *c : m_objects.List())
        c->GetContainedComponents(rect, inheriteFrom, components, false);
}

// Both sides have to agree: this object must take children at all, and the control must accept
// this object as its parent. A control whose style says it is contained is refused.
bool TvdxComponent::IsAcceptControl(TvdxComponent *control) const
{
    if (!control)
        return true;
    return IsAcceptControls() && control != this && control->IsAcceptAsChild(const_cast<TvdxComponent *>(this))
           && !control->vdComponentStyle().testFlag(csContained);
}

// ---------------------------------------------------------------------------
const TvdFont *TvdxComponent::inheritedFont() const
{
    // That of the nearest parent with a font of its own; none means the
    // default font.
    const TvdxComponent *from = m_parent;
    // A parent without a font object that also does not follow its own parent ends the climb, and
    // the result is then null, as for the default font.
    while (from && !from->m_font && from->m_parentFont)
        from = from->m_parent;
    return from ? from->m_font.get() : nullptr;
}

// Makes the font object only when it is first needed, as a copy of the inherited one if the object
// follows its parent. The handler is attached after the copy, or the copying itself could run
// FontChanged and cut the tie to the parent's font.
TvdFont *TvdxComponent::makeFont() const
{
    auto font = std::make_unique<TvdFont>();
    font->SetPixelsPerInch(96);
    if (m_parentFont)
        if (const TvdFont *from = inheritedFont())
            font->Assign(from);
    auto *self = const_cast<TvdxComponent *>(this);
    font->OnChange = [self] { self->FontChanged(); };
    m_font = std::move(font);
    return m_font.get();
}

// The values are copied, so the caller keeps its font. Setting a font ends the following of the
// parent's; a null value does only that.
void TvdxComponent::SetFont(TvdFont *value)
{
    if (value)
        Font()->Assign(value);
    SetParentFont(false);
}

void TvdxComponent::SetParentFont(bool value)
{
    if (value && m_parent) {
        // Without a font of its own it takes the parent's when first asked.
        if (m_font) {
            if (const TvdFont *from = inheritedFont()) {
                SetFont(const_cast<TvdFont *>(from));
            } else {
                TvdFont plain;
                plain.SetPixelsPerInch(96);
                SetFont(&plain);
            }
        }
    } else if (!value) {
        // Run while m_parentFont still has its old value, so an object that followed its parent
        // gets a copy of that font and looks the same after the tie is cut.
        Font();
    }
    // Set last, because SetFont above leaves the flag false on its way.
    m_parentFont = value;
}

void TvdxComponent::SetVisible(bool value) { m_visible = value; }

// A font changed by hand stops following the parent. Children that follow this one and have a font
// object copy the new font; those without one do nothing here, as they look it up when first
// asked.
void TvdxComponent::FontChanged()
{
    m_parentFont = false;
    const QList<TvdxComponent *> children = m_objects.List();
    for (TvdxComponent *c : children)
        if (c->ParentFont())
            c->SetParentFont(true);
}

bool TvdxComponent::IsPropertyStored(const char *propName) const
{
    // Asked for every property of every object written: the first letter
    // picks the one name worth comparing.
    switch (propName ? propName[0] : '\0') {
    case 'F':
        if (qstrcmp(propName, "Font") == 0)
            return !m_parentFont;
        break;
    case 'I':
        if (qstrcmp(propName, "IndexTag") == 0)
            return m_indexTag > 0;
        break;
    case 'L':
        if (qstrcmp(propName, "Left") == 0)
            return IsLeftStored();
        break;
    case 'T':
        if (qstrcmp(propName, "Top") == 0)
            return IsTopStored();
        break;
    case 'W':
        if (qstrcmp(propName, "Width") == 0)
            return IsWidthStored();
        break;
    case 'H':
        if (qstrcmp(propName, "Height") == 0)
            return IsHeightStored();
        break;
    default:
        break;
    }
    // Names that only share a first letter with one above, and a null name, are left to the base
    // class.
    return TvdCustomComponent::IsPropertyStored(propName);
}

TvdxDataSet *TvdxComponent::FindDataSet(TvdxDataSet *dataSet, const QString &dsName)
{
    TvdxReport *report = qobject_cast<TvdxReport *>(this);
    if (!report)
        report = Report();
    return TvdxReport::FindDataSetOf(report, dataSet, dsName);
}

// The call goes through the main thread when the report says so or when there is no report to ask;
// otherwise it runs right here. The lambda refers to the method and the sender by reference, so
// both must last until the call has been made.
void TvdxComponent::RunInMainThread(const std::function<void(TvdxComponent *)> &method, TvdxComponent *sender)
{
    TvdxReport *report = Report();
    if (!report)
        if (TvdxPage *p = Page())
            if (auto *rp = qobject_cast<TvdxReportPage *>(p))
                report = rp->PageReport();
    if (!report || report->IsThreadSafe())
        SynchronizeMethod([&] { method(sender); });
    else
        method(sender);
}

// ---------------------------------------------------------------------------
TvdxReportComponent::TvdxReportComponent(TvdComponent *owner) : TvdxComponent(owner) { m_originalObjectsCount = -1; }

// Tells the shift object that this component is going. The cast of a null pointer gives null, so a
// component without one needs no check of its own.
TvdxReportComponent::~TvdxReportComponent()
{
    if (auto *shift = dynamic_cast<IvdxShiftObject *>(m_shiftObject))
        shift->ComponentDestroyed(this);
    m_shiftObject = nullptr;
}

// Has no drawing to offer at this level: a class whose objects get drawn must override it, or the
// call throws.
void TvdxReportComponent::Draw(Canvas &, double, double, double, double)
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

// Wraps Draw for the screen: it sets the highlight for the time of the call and puts the old state
// back even when Draw throws. The highlight itself comes last, over the finished picture, for a
// highlighted object or for a selected one outside the designer.
void TvdxReportComponent::InteractiveDraw(Canvas &canvas, double scaleX, double scaleY, double offsetX,
                                          double offsetY, bool highlighted, TColor hlColor)
{
    const bool old = Highlighted();
    SetHighlighted(highlighted);
    // A view draws the marks with its frame; anything else gets them here, over its box.
    m_editorsOverlayDue = ComponentEditors() != nullptr;
    m_interactiveDrawing = true;
    try {
        Draw(canvas, scaleX, scaleY, offsetX, offsetY);
        m_interactiveDrawing = false;
        // Still set only if Draw did not put the marks on itself through DrawEditorsOverlay. The
        // box is in canvas pixels: with scale 2 and offset 10 a left edge of 15 lands at 40.
        if (m_editorsOverlayDue) {
            const long double l = AbsLeft(), t = AbsTop();
            const QRect box(QPoint(RoundInt(offsetX + scaleX * double(l)), RoundInt(offsetY + scaleY * double(t))),
                            QPoint(RoundInt(offsetX + scaleX * double(l + Width())),
                                   RoundInt(offsetY + scaleY * double(t + Height()))));
            DrawEditorsOverlay(canvas, box, scaleX, offsetX, offsetY);
        }
    } catch (...) {
        m_editorsOverlayDue = false;
        m_interactiveDrawing = false;
        SetHighlighted(old);
        throw;
    }
    m_editorsOverlayDue = false;
    SetHighlighted(old);
    if (highlighted || (!IsDesigning() && IsSelected()))
        DrawHighlight(canvas, scaleX, scaleY, offsetX, offsetY, hlColor);
}

void TvdxReportComponent::DrawPartEditorsOverlay(TvdxReportComponent *part, Canvas &canvas, const QRect &aRect,
                                                 double scale, double offsetX, double offsetY)
{
    if (!part || !m_interactiveDrawing || !part->ComponentEditors())
        return;
    // The part does not pass through its own InteractiveDraw, so its flag is set by hand;
    // DrawEditorsOverlay would otherwise return at once.
    part->m_editorsOverlayDue = true;
    part->DrawEditorsOverlay(canvas, aRect, scale, offsetX, offsetY);
}

void TvdxReportComponent::DrawEditorsOverlay(Canvas &canvas, const QRect &aRect, double scale, double offsetX,
                                             double offsetY)
{
    if (!m_editorsOverlayDue)
        return;
    // Cleared before drawing, so the marks appear at most once per drawing, whether the view or
    // InteractiveDraw gets here first.
    m_editorsOverlayDue = false;
    auto *manager = qobject_cast<TvdxComponentEditorsManager *>(ComponentEditors());
    if (!manager || manager->Component() != this)
        return;
    // The editors place their marks from the host's offsets and scale of this drawing.
    manager->SetOffset(offsetX, offsetY, scale);
    // The editors may change the canvas as they like; its state is put back afterwards.
    const int saved = canvas.SaveDC();
    manager->DrawCustomEditor(canvas, aRect);
    canvas.RestoreDC(saved);
}

void TvdxReportComponent::DrawChilds(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY,
                                     bool highlighted, bool isDesigning)
{
    // A copy: drawing may not change the list, but a child must not be
    // visited twice if it does.
    const QList<TvdxComponent *> children = Objects().List();
    for (TvdxComponent *c : children) {
        auto *rc = qobject_cast<TvdxReportComponent *>(c);
        if (!rc)
            continue;
        // This stays set on the child after drawing, so the mode of the last drawing is the one
        // the child remains in.
        rc->SetIsDesigning(isDesigning);
        if (!rc->IsOwnerDraw())
            rc->InteractiveDraw(canvas, scaleX, scaleY, offsetX, offsetY, highlighted, clNone);
    }
}

void TvdxReportComponent::DrawWithChilds(Canvas &canvas, double scaleX, double scaleY, double offsetX,
                                         double offsetY, bool highlighted, bool isDesigning)
{
    InteractiveDraw(canvas, scaleX, scaleY, offsetX, offsetY, highlighted, clNone);
    DrawChilds(canvas, scaleX, scaleY, offsetX, offsetY, highlighted, isDesigning);
}

// Draws the small squares around a selected object in the designer, or around any object when
// forced. It takes no offset: positions are the absolute ones times the scale, and pen and brush
// are put back at the end.
void TvdxReportComponent::DrawSelectionHandles(Canvas &canvas, bool force, double scale)
{
    if (!force && !(IsSelected() && IsDesigning()))
        return;
    const CanvasPen oldPen = canvas.pen();
    const CanvasBrush oldBrush = canvas.brush();
    CanvasPen pen;
    pen.color = clWhite;
    pen.width = 1;
    pen.style = PenStyle::Solid;
    pen.mode = PenMode::Xor;
    canvas.setPen(pen);
    canvas.setBrush(CanvasBrush(clWhite, BrushStyle::Solid));
    // The handle follows the zoom in three steps: 3 pixels below 0.7, 7 above 1.7, else 5. Odd
    // sizes have a middle pixel, so a handle of 5 at 100 covers 98 to 102.
    const int size = scale > 1.7 ? 7 : scale < 0.7 ? 3 : 5;
    // A square of size rows of size pixels, inverted: one fill rather than a
    // stroke per row (a page of selected objects shows thousands).
    auto handle = [&](long double x, long double y) {
        const int cx = int(std::nearbyint(double(x * scale))), cy = int(std::nearbyint(double(y * scale)));
        const int left = cx - size / 2, top = cy - size / 2;
        canvas.FillRect(TRect(left, top, left + size, top + size));
    };
    const long double l = AbsLeft(), t = AbsTop(), r = l + Width(), b = t + Height();
    // A line has just its two ends to take hold of, so it gets neither the other corners nor the
    // side handles.
    const bool line = inherits("TvdxCustomLineView");
    handle(l, t);
    if (!line) {
        handle(r, t);
        handle(l, b);
    }
    handle(r, b);
    // Side handles are shown for a single selected object only; several selected objects show
    // corners alone.
    const bool alone = SelectList() && SelectList()->size() == 1;
    if ((force || alone) && !line) {
        handle((l + r) / 2, t);
        handle((l + r) / 2, b);
        handle(l, (t + b) / 2);
        handle(r, (t + b) / 2);
    }
    canvas.setPen(oldPen);
    canvas.setBrush(oldBrush);
}

// Saves the bounds that AfterPrint puts back. There is room for one set, so a second call before
// AfterPrint overwrites the first.
void TvdxReportComponent::BeforePrint()
{
    m_originalRect = {Left(), Top(), Width(), Height()};
}

void TvdxReportComponent::AfterPrint()
{
    // Goes through the normal setters, so a restored size moves anchored children as well.
    SetBounds(m_originalRect[0], m_originalRect[1], m_originalRect[2], m_originalRect[3]);
}

TvdRectF TvdxReportComponent::GetRealBounds()
{
    const double l = double(AbsLeft()), t = double(AbsTop());
    return vdRectF(l, t, l + double(Width()), t + double(Height()));
}

std::unique_ptr<TvdWideStrings> vdxWideStringsFromText(const QString &text)
{
    auto list = std::make_unique<TvdWideStrings>();
    list->SetText(text);
    return list;
}
