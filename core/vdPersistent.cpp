/*
 * Runtime support for objects that can be copied, owned, collected, looked up by class name and
 * read or written by property name. Assignment passes between source and destination until one
 * side handles it or an error is thrown. Components form an ownership tree that spreads removal
 * news before a pointer goes stale, and collections own their items and batch change reports. A
 * mutex-guarded registry maps class names to factories. The property functions turn Qt
 * meta-objects into cached lists, then move values through the generated metacall where the type
 * matches exactly and through QVariant otherwise.
 */
#include "core/vdPersistent.h"
#include "core/vdxRecentCache.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>
#include <cstring>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

// ---------------------------------------------------------------------------
TvdPersistent::TvdPersistent() = default;
TvdPersistent::~TvdPersistent() = default;

// Copying is a two-way handshake. A class overrides Assign for the sources it understands; what it
// does not know comes here and the source is asked through AssignTo to fill the destination
// instead. A null source ends in the EConvertError below.
void TvdPersistent::Assign(const TvdPersistent *source)
{
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

void TvdPersistent::AssignTo(TvdPersistent *dest) const
{
    // The source does not know the destination either, so the attempt ends here. Calling
    // dest->Assign instead would bounce between the two without end.
    dest->AssignError(this);
}

// Called on the destination, so ClassName() names the target and source the origin; a null source
// is reported as nil.
void TvdPersistent::AssignError(const TvdPersistent *source) const
{
    const QString from = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(from, ClassName()));
}

// The per-object half of the stored test: vdIsStored also needs the property's own STORED
// attribute. An override returns false for a property that need not be written at present.
bool TvdPersistent::IsPropertyStored(const char *propName) const
{
    Q_UNUSED(propName)
    return true;
}

void TvdPersistent::WriteBinaryProperties(TvdBinaryWriter &writer) const
{
    Q_UNUSED(writer)
}

// False tells the caller that the name was not recognised here. An override should pass names it
// does not know on to its base class.
bool TvdPersistent::ReadBinaryProperty(const QString &name, TvdBinaryReader &reader)
{
    Q_UNUSED(name)
    Q_UNUSED(reader)
    return false;
}

// ---------------------------------------------------------------------------
bool vdIsValidIdent(const QString &name)
{
    if (name.isEmpty())
        return false;
    // Plain ASCII ranges, not QChar::isLetter, so accented letters are refused. Button1 and _x
    // pass; 1Button fails on its first character.
    auto alpha = [](QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(name.at(0)))
        return false;
    for (QChar c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

namespace {
// Nothing when the name holds anything beyond ASCII; the name itself when
// it has no capitals (no copy is made).
std::optional<QString> asciiLower(const QString &name)
{
    // One pass both rejects non-ASCII text and finds the first capital, so the lowering loop can
    // start there. For btnOK it starts at index 3.
    const QChar *p = name.constData();
    const qsizetype n = name.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        if (firstUpper < 0 && c >= u'A' && c <= u'Z')
            firstUpper = i;
    }
    if (firstUpper < 0)
        return name;
    QString out = name;
    // data() detaches out from the string it shares with name, so the caller's string is not
    // altered.
    QChar *d = out.data();
    for (qsizetype i = firstUpper; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c >= u'A' && c <= u'Z')
            d[i] = QChar(char16_t(c + 32));
    }
    return out;
}
} // namespace

// The key for comparing names without regard to case. ASCII names, where folding and lowering
// agree, take the quick path; others get full Unicode folding. Keys put into a table and keys
// looked up in it must both come from this function.
QString vdFoldedName(const QString &name)
{
    if (std::optional<QString> s = asciiLower(name))
        return *std::move(s);
    return name.toCaseFolded();
}

// Lower case for text that is to be used as such. Beyond ASCII it can differ from vdFoldedName, so
// the two must not be mixed as keys of one table.
QString vdLowerName(const QString &name)
{
    if (std::optional<QString> s = asciiLower(name))
        return *std::move(s);
    return name.toLower();
}

TvdComponent::TvdComponent(TvdComponent *owner)
{
    if (owner)
        owner->InsertComponent(this);
}

// The order matters: linked components are told while the owned ones still exist, then the owned
// ones are deleted, and the owner is left last. Virtual calls made from here reach no override of
// a derived class, whose part is already gone.
TvdComponent::~TvdComponent()
{
    m_state |= csDestroying;
    tellFreeNotifies();
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

// The destructor's announcements without deleting the owned components. Called from a derived
// destructor, it lets others hear of the end while the derived part still exists. Afterwards the
// list of links is empty and m_owner is null, so the base destructor does not repeat these steps.
void TvdComponent::AnnounceDestruction()
{
    m_state |= csDestroying;
    tellFreeNotifies();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

void TvdComponent::tellFreeNotifies()
{
    // Everyone that asked to hear of this component's end is told now.
    while (!m_freeNotifies.isEmpty()) {
        TvdComponent *other = m_freeNotifies.takeLast();
        // The back link goes before the other side is told, so neither list keeps a pointer to the
        // dying component. The loop tests the list afresh each round because a handler may drop
        // further links.
        other->m_freeNotifies.removeAll(this);
        other->Notification(this, opRemove);
    }
}

TvdPersistent *TvdComponent::GetOwner() const
{
    return m_owner;
}

// An unnamed component is shown by its class name, so the result need not be unique.
QString TvdComponent::GetNamePath() const
{
    return m_name.isEmpty() ? ClassName() : m_name;
}

void TvdComponent::SetName(const QString &name)
{
    // An exact comparison, so a change of letter case alone still goes through and is stored.
    if (name == m_name)
        return;
    if (!name.isEmpty() && !vdIsValidIdent(name))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
    TvdNameKey key = TvdNameKey::Folded(name);
    // The owner checks the name against its other components. A component without an owner runs
    // its own check with a null component, which skips the duplicate scan. A refusal throws before
    // m_name and m_nameKey change, so the two stay in step.
    if (m_owner)
        m_owner->ValidateRename(this, m_name, name, key);
    else
        ValidateRename(nullptr, m_name, name, key);
    m_name = name;
    m_nameKey = std::move(key);
}

void TvdComponent::ValidateRename(TvdComponent *component, const QString &curName, const QString &newName,
                                  const TvdNameKey &newKey)
{
    // The scan is skipped when only the letter case changes, as from Button1 to BUTTON1: the
    // component would otherwise find itself, because its old key equals the new one. An empty new
    // name is also let through, so several components may be unnamed.
    if (component && curName.compare(newName, Qt::CaseInsensitive) != 0 && component->m_owner == this
        && !newKey.IsEmpty()) {
        for (TvdComponent *c : m_components)
            if (c->m_nameKey == newKey)
                throw EComponentError(QStringLiteral("A component named %1 already exists").arg(newName));
    }
    ValidateRenameAbove(component, curName, newName, newKey);
}

// While designing, the question climbs from owner to owner. Higher up, component->m_owner is no
// longer this, so the base check there does no scan and just passes the question on; overrides on
// the way can still refuse.
void TvdComponent::ValidateRenameAbove(TvdComponent *component, const QString &curName, const QString &newName,
                                       const TvdNameKey &newKey)
{
    if (HasState(csDesigning) && m_owner)
        m_owner->ValidateRename(component, curName, newName, newKey);
}

// The position in the owner's list, found by a linear search; -1 without an owner.
int TvdComponent::ComponentIndex() const
{
    return m_owner ? int(m_owner->m_components.indexOf(const_cast<TvdComponent *>(this))) : -1;
}

// Looks among the directly owned components only, ignoring letter case. Unnamed components cannot
// be found, since an empty name returns null at once. FindObject is the search that goes deeper.
TvdComponent *TvdComponent::FindComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    const TvdNameKey key = TvdNameKey::Folded(name);
    for (TvdComponent *c : m_components)
        if (c->m_nameKey == key)
            return c;
    return nullptr;
}

// Moves a component under this owner. Inserting one that is already here does nothing. The checks
// that can throw come before the old owner lets go, so a refused component stays where it was.
void TvdComponent::InsertComponent(TvdComponent *component)
{
    if (!component || component->m_owner == this)
        return;
    ValidateInsert(component);
    // A name already used here is refused before the component moves.
    if (!component->m_name.isEmpty() && FindComponent(component->m_name))
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(component->m_name));
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    insertInto(component);
    // A component joining a designing owner takes on that state before anyone hears opInsert, so
    // handlers see it as it will stay. Joining an owner that is not designing leaves its state
    // alone.
    if (HasState(csDesigning))
        component->SetDesigning(true);
    Notification(component, opInsert);
}

void TvdComponent::RemoveComponent(TvdComponent *component)
{
    if (!component || component->m_owner != this)
        return;
    // Sent while the component is still listed and m_owner is still set, so handlers can look at
    // its place. Since the list is walked, the component hears of its own removal too.
    Notification(component, opRemove);
    removeFrom(component);
}

void TvdComponent::insertInto(TvdComponent *component)
{
    m_components.append(component);
    component->m_owner = this;
}

void TvdComponent::removeFrom(TvdComponent *component)
{
    // From the end: a tree is destroyed last child first, and the owner of a
    // large template may own more after its objects (a search from the front
    // made clearing 100,000 objects quadratic).
    if (const qsizetype i = m_components.lastIndexOf(component); i >= 0)
        m_components.removeAt(i);
    component->m_owner = nullptr;
}

void TvdComponent::DestroyComponents()
{
    // Last first, so later components go before the ones they may refer to.
    while (!m_components.isEmpty()) {
        TvdComponent *c = m_components.last();
        // Unlinked before the delete, so the child's destructor finds no owner and does not call
        // RemoveComponent. The owner therefore gets no opRemove for it; components linked through
        // FreeNotification are still told. It also makes the list shrink on each round.
        removeFrom(c);
        delete c;
    }
}

void TvdComponent::SetState(ComponentStateFlag flag, bool on)
{
    m_state.setFlag(flag, on);
}

void TvdComponent::SetStyle(ComponentStyleFlag flag, bool on)
{
    m_style.setFlag(flag, on);
}

void TvdComponent::SetDesigning(bool designing, bool setChildren)
{
    m_state.setFlag(csDesigning, designing);
    if (setChildren)
        for (TvdComponent *c : m_components)
            c->SetDesigning(designing, true);
}

// The link is entered on both sides, so whichever component dies first tells the other and is
// dropped from its list. Asking twice adds no second entry.
void TvdComponent::FreeNotification(TvdComponent *component)
{
    if (!component || component == this)
        return;
    if (!m_freeNotifies.contains(component))
        m_freeNotifies.append(component);
    if (!component->m_freeNotifies.contains(this))
        component->m_freeNotifies.append(this);
    m_state |= csFreeNotification;
}

void TvdComponent::RemoveFreeNotification(TvdComponent *component)
{
    if (!component)
        return;
    m_freeNotifies.removeAll(component);
    component->m_freeNotifies.removeAll(this);
}

// On removal any link to the component is cut on both sides first. An override should call this
// version, or the link stays and the owned components hear nothing.
void TvdComponent::Notification(TvdComponent *component, Operation operation)
{
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // Owned components hear of it too, last first; the list may shrink meanwhile.
    qsizetype i = m_components.size() - 1;
    while (i >= 0) {
        m_components.at(i)->Notification(component, operation);
        --i;
        // A handler may have removed several components. With three children and i at 2, if one is
        // left after the call, i drops to 1 and is then set to 0, the last valid index; an empty
        // list gives -1 and ends the loop.
        if (i >= m_components.size())
            i = m_components.size() - 1;
    }
}

// Here the parent is simply the owner; null takes the component out of its owner without deleting
// it.
void TvdComponent::SetParentComponent(TvdComponent *parent)
{
    if (parent)
        parent->InsertComponent(this);
    else if (m_owner)
        m_owner->RemoveComponent(this);
}

// Searches depth first: a child's own name, then everything below that child, then the next child.
// The components owned here come last, which also finds those GetChildren does not list. With
// equal names at different depths, the first in this order wins.
TvdComponent *TvdComponent::FindObject(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TvdComponent *c : GetChildren()) {
        if (c->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
        if (TvdComponent *found = c->FindObject(name))
            return found;
    }
    return FindComponent(name);
}

void TvdComponent::Loaded()
{
    m_state.setFlag(csLoading, false);
}

// ---------------------------------------------------------------------------
TvdBaseCollectionItem::TvdBaseCollectionItem() = default;

// Deleting an item directly is allowed, since it takes itself out of its collection. The
// collection's own deletions rely on this to shrink the list.
TvdBaseCollectionItem::~TvdBaseCollectionItem()
{
    if (m_collection)
        m_collection->removeItem(this);
}

// The old collection lets go first, as an item points to a single collection. Null just detaches
// the item, and the caller then has to delete it.
void TvdBaseCollectionItem::SetCollection(TvdBaseCollection *collection)
{
    if (collection == m_collection)
        return;
    if (m_collection)
        m_collection->removeItem(this);
    if (collection)
        collection->insertItem(this);
}

int TvdBaseCollectionItem::Index() const
{
    return m_collection ? m_collection->IndexOfItem(this) : -1;
}

// An index out of range is ignored, not clamped. Without a collection Index() gives -1, so
// m_collection is not touched when it is null.
void TvdBaseCollectionItem::SetIndex(int index)
{
    const int cur = Index();
    if (cur < 0 || index == cur || index < 0 || index >= m_collection->Count())
        return;
    m_collection->m_items.move(cur, index);
    Changed(true);
}

QString TvdBaseCollectionItem::DisplayName() const
{
    return ClassName();
}

TvdPersistent *TvdBaseCollectionItem::GetOwner() const
{
    return m_collection;
}

// A null argument to Update means that the whole collection may have changed; otherwise the one
// item is named. Nothing is reported inside BeginUpdate and EndUpdate.
void TvdBaseCollectionItem::Changed(bool allItems)
{
    if (m_collection && m_collection->m_updateCount == 0)
        m_collection->Update(allItems ? nullptr : this);
}

TvdBaseCollection::TvdBaseCollection(ItemFactory factory, TvdPersistent *owner)
    : m_factory(std::move(factory)), m_owner(owner)
{
}

TvdBaseCollection::~TvdBaseCollection()
{
    // A count of 1 that is not taken back keeps Update from being called during destruction, and
    // m_clearing keeps removeItem from reporting changes. Each delete shortens m_items through the
    // item's destructor, which ends the loop.
    m_updateCount = 1;
    m_clearing = true;
    while (!m_items.isEmpty())
        delete m_items.last();
}

// The factory must return an item that is in no collection yet, because insertItem appends it
// without checking.
TvdBaseCollectionItem *TvdBaseCollection::Add()
{
    TvdBaseCollectionItem *item = m_factory();
    insertItem(item);
    return item;
}

// The item is added at the end and then moved. In a list of three, Insert(1) adds at 3 and moves
// to 1, while Insert(7) leaves it at 3. Outside an update block a move causes a second Update.
TvdBaseCollectionItem *TvdBaseCollection::Insert(int index)
{
    TvdBaseCollectionItem *item = Add();
    item->SetIndex(index);
    return item;
}

TvdBaseCollectionItem *TvdBaseCollection::AddItem(TvdBaseCollectionItem *item)
{
    if (item)
        item->SetCollection(this);
    return item;
}

void TvdBaseCollection::insertItem(TvdBaseCollectionItem *item)
{
    // Called before the list, the back pointer or the id are touched, so the item still has its
    // former state here.
    item->Joining(this);
    m_items.append(item);
    item->m_collection = this;
    // The id is given on joining and does not follow the position, so it survives SetIndex; an
    // item moved to another collection gets a new one there.
    item->m_id = m_nextId++;
    Notify(item, cnAdded);
    Changed();
}

void TvdBaseCollection::removeItem(TvdBaseCollectionItem *item)
{
    // Sent while the item is still in the list and its back pointer is set. A deletion through
    // Delete or Clear is thus heard as cnDeleting, then cnExtracting.
    Notify(item, cnExtracting);
    // Items go from the end when a collection is cleared or freed.
    if (!m_items.isEmpty() && m_items.last() == item)
        m_items.removeLast();
    else
        m_items.removeOne(item);
    item->m_collection = nullptr;
    if (!m_clearing)
        Changed();
}

void TvdBaseCollection::Delete(int index)
{
    if (index < 0 || index >= m_items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    TvdBaseCollectionItem *item = m_items.at(index);
    Notify(item, cnDeleting);
    delete item;
}

void TvdBaseCollection::Clear()
{
    if (m_items.isEmpty())
        return;
    // The update block joins the removals into a single Update when the outermost block ends.
    BeginUpdate();
    while (!m_items.isEmpty()) {
        TvdBaseCollectionItem *item = m_items.last();
        Notify(item, cnDeleting);
        delete item;
    }
    EndUpdate();
}

TvdBaseCollectionItem *TvdBaseCollection::FindItemID(int id) const
{
    // A linear search by id, not by position; null when no item has it.
    for (TvdBaseCollectionItem *item : m_items)
        if (item->m_id == id)
            return item;
    return nullptr;
}

void TvdBaseCollection::BeginUpdate()
{
    ++m_updateCount;
}

void TvdBaseCollection::EndUpdate()
{
    // Blocks nest, and the outermost end reports once, whether or not anything changed. A surplus
    // EndUpdate is ignored, so the count does not go below zero.
    if (m_updateCount > 0 && --m_updateCount == 0)
        Changed();
}

void TvdBaseCollection::Changed()
{
    if (m_updateCount == 0)
        Update(nullptr);
}

// Replaces the contents with copies made by this collection's own factory, so the item classes may
// differ if their Assign can cope. Any other kind of source goes to the base handshake.
void TvdBaseCollection::Assign(const TvdPersistent *source)
{
    auto *src = qobject_cast<const TvdBaseCollection *>(source);
    if (!src) {
        TvdPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    try {
        Clear();
        for (TvdBaseCollectionItem *item : src->m_items)
            Add()->Assign(item);
    } catch (...) {
        // Without this the count would stay raised and the collection would never report again.
        // The items copied before the failure are kept.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---------------------------------------------------------------------------
TvdClassRegistry &TvdClassRegistry::Instance()
{
    static TvdClassRegistry registry;
    return registry;
}

// A function-local static is made on first use, so classes registering during static
// initialisation find it ready whatever the order of the source files. The mutex is not recursive:
// code that holds it must not call a registry method that locks.
static QMutex &registryMutex()
{
    static QMutex m;
    return m;
}

void TvdClassRegistry::Register(const QMetaObject *meta, TvdClassFactory factory, bool isComponent)
{
    QMutexLocker lock(&registryMutex());
    TvdClassInfo info{QString::fromLatin1(meta->className()), meta, std::move(factory), isComponent};
    // Hundreds of classes register as the program starts: each is entered
    // by itself, not by indexing all again. A name differing only in letter
    // case replaces the class it names.
    const QString key = vdFoldedName(info.name);
    if (const auto it = m_folded.constFind(key); it != m_folded.cend()) {
        TvdClassInfo &c = m_classes[*it];
        // The old spelling leaves the exact index, and the entry is overwritten in place, so the
        // positions held by both indexes stay right. A search for the old spelling still succeeds
        // through the folded index.
        m_exact.remove(c.name);
        m_exact.insert(info.name, *it);
        c = std::move(info);
        return;
    }
    const qsizetype at = m_classes.size();
    m_folded.insert(key, at);
    m_exact.insert(info.name, at);
    m_classes.append(std::move(info));
}

void TvdClassRegistry::Unregister(const QString &name)
{
    QMutexLocker lock(&registryMutex());
    m_classes.removeIf([&](const TvdClassInfo &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    // Removing an entry shifts those after it, so the stored positions are rebuilt.
    reindex();
}

// Must run with the registry mutex held, as Unregister does. The first class of each folded name
// is the one entered.
void TvdClassRegistry::reindex()
{
    m_exact.clear();
    m_folded.clear();
    for (qsizetype i = 0; i < m_classes.size(); ++i) {
        const QString key = vdFoldedName(m_classes.at(i).name);
        if (m_folded.contains(key))
            continue;
        m_folded.insert(key, i);
        m_exact.insert(m_classes.at(i).name, i);
    }
}

const TvdClassInfo *TvdClassRegistry::Find(const QString &name) const
{
    QMutexLocker lock(&registryMutex());
    // Files spell class names as registered: the exact name is tried first.
    auto it = m_exact.constFind(name);
    if (it == m_exact.cend()) {
        it = m_folded.constFind(vdFoldedName(name));
        if (it == m_folded.cend())
            return nullptr;
    }
    return &m_classes.at(*it);
}

const TvdClassInfo &TvdClassRegistry::Get(const QString &name) const
{
    // No lock is taken here, since Find takes it itself and locking twice would deadlock.
    if (const TvdClassInfo *c = Find(name))
        return *c;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
}

QStringList TvdClassRegistry::Names() const
{
    QMutexLocker lock(&registryMutex());
    QStringList names;
    for (const TvdClassInfo &c : m_classes)
        names.append(c.name);
    return names;
}

// ---------------------------------------------------------------------------
static TvdPropKind classify(const QMetaProperty &p)
{
    // Tested before isEnumType, which is also true for flag types; the other way round, sets would
    // be classed as plain enumerations.
    if (p.isFlagType())
        return TvdPropKind::Set;
    if (p.isEnumType())
        return TvdPropKind::Enumeration;
    const QMetaType t = p.metaType();
    switch (t.id()) {
    case QMetaType::Bool:
        return TvdPropKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TvdPropKind::Integer;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TvdPropKind::Int64;
    case QMetaType::QChar:
        return TvdPropKind::Char;
    case QMetaType::Double:
    case QMetaType::Float:
        return TvdPropKind::Float;
    case QMetaType::QString:
        return TvdPropKind::String;
    case QMetaType::QStringList:
        return TvdPropKind::StringList;
    default:
        break;
    }
    // A pointer to a QObject class outside the TvdPersistent family falls through to Other, so a
    // property of kind Object can be cast to TvdPersistent.
    if ((t.flags() & QMetaType::PointerToQObject) && t.metaObject()
        && t.metaObject()->inherits(&TvdPersistent::staticMetaObject))
        return TvdPropKind::Object;
    // Variant is not one of Qt's built-in type ids, so it is recognised by its registered name.
    if (qstrcmp(t.name(), "Variant") == 0)
        return TvdPropKind::Variant;
    return TvdPropKind::Other;
}

const QList<TvdPropInfo> &vdPublishedProperties(const QMetaObject *meta)
{
    // Node-based: the lists stay where they are while others are added.
    static QMutex mutex;
    static std::unordered_map<const QMetaObject *, QList<TvdPropInfo>> cache;
    // A writer walks an object and the objects it holds again and again: the
    // classes met last are kept per thread, out of the lock.
    // Keyed by the class, which never dies, and pointing into a map never erased.
    thread_local TvdxRecentCache<const QMetaObject *, const QList<TvdPropInfo> *, 8> recent;
    if (const QList<TvdPropInfo> *const *list = recent.find(meta))
        return **list;
    QMutexLocker lock(&mutex);
    auto remember = [&](const QList<TvdPropInfo> &list) -> const QList<TvdPropInfo> & {
        return *recent.add(meta, &list);
    };
    auto it = cache.find(meta);
    if (it != cache.end())
        return remember(it->second);
    QList<TvdPropInfo> list;
    // A property a subclass declares again is one property, the subclass's,
    // in the place the ancestor gives it: listed twice, it was written twice
    // and read back into the ancestor's.
    std::vector<int> redeclared;
    // Starts after QObject's own properties, so objectName is not listed. If a property at index 4
    // is declared again at 9, indexOfProperty gives 9 for both: the subclass's entry takes the
    // place of 4, and 9 is skipped when the loop reaches it.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const int own = meta->indexOfProperty(meta->property(i).name());
        if (std::find(redeclared.begin(), redeclared.end(), own) != redeclared.end())
            continue;
        if (own != i)
            redeclared.push_back(own);
        const QMetaProperty p = meta->property(own);
        TvdPropInfo info{p, classify(p), std::nullopt};
        const QMetaType t = p.metaType();
        // These copies spare the fast accessors from asking the meta-object again. A set propName
        // marks them as filled; an info without it is served from prop instead.
        info.typeId = t.id();
        info.typeSize = t.sizeOf();
        info.stored = p.isStored();
        info.readable = p.isReadable();
        info.writable = p.isWritable();
        info.relativeIndex = p.relativePropertyIndex();
        info.enclosing = p.enclosingMetaObject();
        info.propName = p.name();
        // Looked up from the class being listed, not the declaring one, so a subclass can give an
        // inherited property another default. This runs under the lock and must not come back into
        // vdPublishedProperties.
        info.declaredDefault = vdPropertyDefault(meta, info);
        list.append(info);
    }
    return remember(cache.emplace(meta, std::move(list)).first->second);
}

namespace {
// Names of a class's published properties, built once per class. Only the
// first property of each name (ignoring letter case) is entered, as a scan
// of the list in published order would find it.
struct TvdPropLookup {
    QHash<QString, const TvdPropInfo *> exact;
    QHash<QString, const TvdPropInfo *> folded;
};
} // namespace

// Finds a property by name, the exact spelling first and then ignoring letter case; null when
// there is none.
const TvdPropInfo *vdFindProperty(const QMetaObject *meta, const QString &name)
{
    static QMutex mutex;
    static std::unordered_map<const QMetaObject *, TvdPropLookup> cache;
    // Attributes come in runs of one object's class: the class last asked
    // for is kept per thread, so most look-ups skip the lock and the map.
    // Entries are never removed, so the pointer stays good.
    // Keyed by the class, which never dies.
    thread_local const QMetaObject *lastMeta = nullptr;
    thread_local const TvdPropLookup *lastLookup = nullptr;
    const TvdPropLookup *lookup = nullptr;
    if (meta == lastMeta) {
        lookup = lastLookup;
    } else {
        QMutexLocker lock(&mutex);
        auto it = cache.find(meta);
        if (it == cache.end()) {
            TvdPropLookup l;
            // This takes the other function's lock while holding this one. That order has to stay
            // one-way: vdPublishedProperties must not call vdFindProperty. The addresses stored
            // below remain good because the lists are never moved or changed once cached.
            for (const TvdPropInfo &info : vdPublishedProperties(meta)) {
                const QString n = QString::fromLatin1(info.name());
                const QString key = vdFoldedName(n);
                if (l.folded.contains(key))
                    continue;
                l.folded.insert(key, &info);
                l.exact.insert(n, &info);
            }
            it = cache.emplace(meta, std::move(l)).first;
        }
        lookup = &it->second;
        lastMeta = meta;
        lastLookup = lookup;
    }
    if (const TvdPropInfo *info = lookup->exact.value(name))
        return info;
    return lookup->folded.value(vdFoldedName(name));
}

QMetaEnum vdPropEnum(const TvdPropInfo &info)
{
    return info.prop.enumerator();
}

// Reads a default declared as class info under the key default: followed by the property name. No
// entry, or the text nodefault, means there is none. Numbers are tried first for the kinds other
// than String, so a Char may be given as 65 for A; then come true and false, a single character,
// or enumeration keys.
std::optional<qint64> vdPropertyDefault(const QMetaObject *meta, const TvdPropInfo &info)
{
    const QByteArray key = QByteArray("default:") + info.name();
    const int idx = meta->indexOfClassInfo(key.constData());
    if (idx < 0)
        return std::nullopt;
    const QByteArray text = QByteArray(meta->classInfo(idx).value()).trimmed();
    if (text.compare("nodefault", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // A text's declared default is the text itself; the serializer reads it.
    if (info.kind == TvdPropKind::String)
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    switch (info.kind) {
    case TvdPropKind::Boolean:
        if (text.compare("true", Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare("false", Qt::CaseInsensitive) == 0)
            return 0;
        break;
    case TvdPropKind::Char:
        if (QString::fromUtf8(text).size() == 1)
            return QString::fromUtf8(text).at(0).unicode();
        break;
    case TvdPropKind::Enumeration:
    case TvdPropKind::Set: {
        const QMetaEnum e = vdPropEnum(info);
        // A set may name several keys joined by a bar, which keysToValue combines into one value;
        // an enumeration takes a single key.
        const int v = info.kind == TvdPropKind::Set ? e.keysToValue(text.constData(), &ok)
                                                    : e.keyToValue(text.constData(), &ok);
        if (ok)
            return v;
        break;
    }
    default:
        break;
    }
    // Reached when the text fits neither a number nor the kind. The property is then treated as
    // having no default.
    qWarning("Bad declared default %s of %s", text.constData(), key.constData());
    return std::nullopt;
}

// Both must agree: the declared STORED attribute and the object's answer at this moment. The
// attribute is tested first, so the object is not asked about a property that is never stored.
bool vdIsStored(const TvdPersistent *obj, const TvdPropInfo &info)
{
    return (info.propName ? info.stored : info.prop.isStored()) && obj->IsPropertyStored(info.name());
}

// Takes an enumeration's bytes as they lie in the variant, by size. One and two bytes are read
// unsigned, so 0xFF gives 255, not -1, the same as the direct path in vdGetOrdProp.
static qint64 rawToInt(const QVariant &v)
{
    const void *d = v.constData();
    switch (v.metaType().sizeOf()) {
    case 1:
        return *static_cast<const quint8 *>(d);
    case 2:
        return *static_cast<const quint16 *>(d);
    case 4:
        return *static_cast<const qint32 *>(d);
    case 8:
        return *static_cast<const qint64 *>(d);
    default:
        return 0;
    }
}

// Calls the class's generated accessor without making a QVariant. The data must point to a live
// object of exactly the property's type, because the accessor assigns to it unchecked. False means
// nothing was read and the caller must take another way.
bool vdReadPropDirect(const QObject *obj, const QMetaProperty &prop, void *data)
{
    const QMetaObject *m = prop.enclosingMetaObject();
    if (!obj || !m || !m->d.static_metacall || !prop.isReadable())
        return false;
    int status = -1;
    void *argv[] = {data, nullptr, &status};
    // The index counts from the class that declares the property, so it has to be paired with that
    // class's static_metacall, not the one of the object's own class.
    m->d.static_metacall(const_cast<QObject *>(obj), QMetaObject::ReadProperty, prop.relativePropertyIndex(), argv);
    return true;
}

// The writing counterpart, with the same demand on data. True means the setter was called, not
// that it accepted the value.
bool vdWritePropDirect(QObject *obj, const QMetaProperty &prop, void *data)
{
    const QMetaObject *m = prop.enclosingMetaObject();
    if (!obj || !m || !m->d.static_metacall || !prop.isWritable())
        return false;
    int status = -1;
    int flags = 0;
    void *argv[] = {data, nullptr, &status, &flags};
    m->d.static_metacall(obj, QMetaObject::WriteProperty, prop.relativePropertyIndex(), argv);
    return true;
}

bool vdReadInfoDirect(const QObject *obj, const TvdPropInfo &info, void *data)
{
    // An info not filled by vdPublishedProperties has no cached fields, so its QMetaProperty is
    // used.
    if (!info.propName)
        return vdReadPropDirect(obj, info.prop, data);
    const QMetaObject *m = info.enclosing;
    if (!obj || !m || !m->d.static_metacall || !info.readable)
        return false;
    int status = -1;
    void *argv[] = {data, nullptr, &status};
    m->d.static_metacall(const_cast<QObject *>(obj), QMetaObject::ReadProperty, info.relativeIndex, argv);
    return true;
}

bool vdWriteInfoDirect(QObject *obj, const TvdPropInfo &info, void *data)
{
    if (!info.propName)
        return vdWritePropDirect(obj, info.prop, data);
    const QMetaObject *m = info.enclosing;
    if (!obj || !m || !m->d.static_metacall || !info.writable)
        return false;
    int status = -1;
    int flags = 0;
    void *argv[] = {data, nullptr, &status, &flags};
    m->d.static_metacall(obj, QMetaObject::WriteProperty, info.relativeIndex, argv);
    return true;
}

int vdPropTypeId(const TvdPropInfo &info) { return info.propName ? info.typeId : info.prop.metaType().id(); }

QString vdGetStrProp(const QObject *obj, const TvdPropInfo &info)
{
    QString v;
    // The type id is checked because v is a QString: another type written into it by the accessor
    // would corrupt memory.
    if (vdPropTypeId(info) == QMetaType::QString && vdReadInfoDirect(obj, info, &v))
        return v;
    return info.prop.read(obj).toString();
}

// Gives any ordinal property as a 64-bit number. The direct read serves the exact types bool,
// QChar and int, and enumerations by size; the other integer types go through QVariant. Kinds that
// are not ordinal give 0.
qint64 vdGetOrdProp(const QObject *obj, const TvdPropInfo &info)
{
    {
        // Eight aligned bytes hold the largest type read here.
        alignas(8) unsigned char buf[8] = {};
        const int id = vdPropTypeId(info);
        switch (info.kind) {
        case TvdPropKind::Boolean:
            if (id == QMetaType::Bool && vdReadInfoDirect(obj, info, buf))
                return *reinterpret_cast<bool *>(buf) ? 1 : 0;
            break;
        case TvdPropKind::Char:
            if (id == QMetaType::QChar && vdReadInfoDirect(obj, info, buf))
                return reinterpret_cast<QChar *>(buf)->unicode();
            break;
        case TvdPropKind::Integer:
        case TvdPropKind::Int64:
            if (id == QMetaType::Int && vdReadInfoDirect(obj, info, buf))
                return *reinterpret_cast<qint32 *>(buf);
            break;
        case TvdPropKind::Enumeration:
        case TvdPropKind::Set: {
            const qsizetype size = info.propName ? info.typeSize : info.prop.metaType().sizeOf();
            if ((size == 1 || size == 2 || size == 4 || size == 8) && vdReadInfoDirect(obj, info, buf)) {
                if (size == 1)
                    return *reinterpret_cast<quint8 *>(buf);
                if (size == 2)
                    return *reinterpret_cast<quint16 *>(buf);
                if (size == 4)
                    return *reinterpret_cast<qint32 *>(buf);
                return *reinterpret_cast<qint64 *>(buf);
            }
            break;
        }
        default:
            break;
        }
    }
    const QVariant v = info.prop.read(obj);
    switch (info.kind) {
    case TvdPropKind::Boolean:
        return v.toBool() ? 1 : 0;
    case TvdPropKind::Char:
        return v.value<QChar>().unicode();
    case TvdPropKind::Integer:
    case TvdPropKind::Int64:
        return v.toLongLong();
    case TvdPropKind::Enumeration:
    case TvdPropKind::Set:
        return rawToInt(v);
    default:
        return 0;
    }
}

// Mirrors vdGetOrdProp: first a direct write for exact types, then a QVariant. Kinds that are not
// ordinal are left alone.
void vdSetOrdProp(QObject *obj, const TvdPropInfo &info, qint64 value)
{
    const int id = vdPropTypeId(info);
    switch (info.kind) {
    case TvdPropKind::Boolean:
        if (id == QMetaType::Bool) {
            bool b = value != 0;
            if (vdWriteInfoDirect(obj, info, &b))
                return;
        }
        break;
    case TvdPropKind::Char:
        if (id == QMetaType::QChar) {
            QChar c{char16_t(value)};
            if (vdWriteInfoDirect(obj, info, &c))
                return;
        }
        break;
    case TvdPropKind::Integer:
    case TvdPropKind::Int64:
        // A value outside the int range, such as 3000000000, is not cut down here but left to
        // QVariant's conversion below.
        if (id == QMetaType::Int && value >= INT32_MIN && value <= INT32_MAX) {
            qint32 i = qint32(value);
            if (vdWriteInfoDirect(obj, info, &i))
                return;
        }
        break;
    default:
        break;
    }
    const QMetaType t = info.prop.metaType();
    QVariant v;
    switch (info.kind) {
    case TvdPropKind::Boolean:
        v = QVariant(value != 0);
        break;
    case TvdPropKind::Char:
        v = QVariant::fromValue(QChar(char16_t(value)));
        break;
    case TvdPropKind::Integer:
    case TvdPropKind::Int64:
        v = QVariant(value);
        // Converts to the property's own integer type, such as short or quint64, before the write.
        v.convert(t);
        break;
    case TvdPropKind::Enumeration:
    case TvdPropKind::Set: {
        alignas(8) unsigned char buf[8] = {};
        const qsizetype size = t.sizeOf();
        if (size == 1) {
            // The value is narrowed to the width of the enumeration first, so that the right bytes
            // are copied on any byte order. Callers should pass one that fits: 300 in one byte
            // becomes 44.
            const quint8 x = quint8(value);
            memcpy(buf, &x, 1);
        } else if (size == 2) {
            const quint16 x = quint16(value);
            memcpy(buf, &x, 2);
        } else if (size == 4) {
            const qint32 x = qint32(value);
            memcpy(buf, &x, 4);
        } else if (size == 8) {
            memcpy(buf, &value, 8);
        } else {
            // No integer of this size exists, so nothing is written.
            return;
        }
        if (vdWritePropDirect(obj, info.prop, buf))
            return;
        v = QVariant(t, buf);
        break;
    }
    default:
        return;
    }
    info.prop.write(obj, v);
}

const QMetaObject *vdObjectPropClass(const TvdPropInfo &info)
{
    return info.kind == TvdPropKind::Object ? info.prop.metaType().metaObject() : nullptr;
}

TvdPersistent *vdGetObjectProp(const QObject *obj, const TvdPropInfo &info)
{
    if (info.kind != TvdPropKind::Object)
        return nullptr;
    // The kind says the type is a pointer to a QObject class: read as such,
    // as the variant's data would be read below.
    QObject *direct = nullptr;
    // The slot is declared as QObject * although the accessor stores a pointer to the derived
    // class. Both have the same address because moc needs QObject to come first among the base
    // classes.
    if (info.propName && vdReadInfoDirect(obj, info, &direct))
        return qobject_cast<TvdPersistent *>(direct);
    const QVariant v = info.prop.read(obj);
    if (!v.isValid() || !(v.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    QObject *o = *static_cast<QObject *const *>(v.constData());
    return qobject_cast<TvdPersistent *>(o);
}

namespace {
// A handful, made once each and never freed: a short list read without a lock.
constexpr int kMaxDefaultParts = 64;
std::atomic<const TvdPersistent *> g_defaultParts[kMaxDefaultParts];
std::atomic<int> g_defaultPartCount{0};
} // namespace

void vdRegisterDefaultPart(const TvdPersistent *part)
{
    // Each caller reserves its own slot, so two threads never write the same one. Past the 64th
    // the part is not entered, though the count goes on rising.
    const int at = g_defaultPartCount.fetch_add(1);
    if (at < kMaxDefaultParts)
        g_defaultParts[at].store(part, std::memory_order_release);
}

bool vdIsDefaultPart(const TvdPersistent *part)
{
    // The count can exceed the array, so it is capped before the loop. The acquire load of a slot
    // pairs with the release store, so a part found here is seen fully built.
    const int n = std::min(g_defaultPartCount.load(std::memory_order_acquire), kMaxDefaultParts);
    for (int i = 0; i < n; ++i)
        if (g_defaultParts[i].load(std::memory_order_acquire) == part)
            return true;
    return false;
}

TvdPersistent *vdPeekObjectProp(const TvdPersistent *obj, const TvdPropInfo &info)
{
    // The object is asked for the part first, and the property's getter runs only when PeekPart
    // gives null.
    if (info.kind == TvdPropKind::Object)
        if (const TvdPersistent *part = obj->PeekPart(info.name()))
            return const_cast<TvdPersistent *>(part);
    return vdGetObjectProp(obj, info);
}

void vdSetObjectProp(QObject *obj, const TvdPropInfo &info, TvdPersistent *value)
{
    const QMetaObject *cls = vdObjectPropClass(info);
    if (!cls)
        return;
    // A null value is accepted and passed on to the setter. Any other must be of the declared
    // class or derived from it, since the setter receives it as that type without a further check.
    if (value && !value->metaObject()->inherits(cls))
        throw EPropertyError(QStringLiteral("Invalid property value"));
    // The variant is built from the address of a pointer and tagged with the property's exact
    // pointer type, so QMetaProperty::write needs no conversion.
    QObject *p = value;
    info.prop.write(obj, QVariant(info.prop.metaType(), &p));
}
