#include "report/inspector/vdxPropertyList.h"

#include "core/vdPersistent.h"
#include "core/vdxRes.h"
#include "report/vdxClass_preset.h"

#include <QHash>
#include <QMetaEnum>
#include <algorithm>
#include <typeinfo>

TvdxPropertyItem::~TvdxPropertyItem() = default;

void TvdxPropertyItem::SetSubProperty(std::unique_ptr<TvdxPropertyList> list) { FSubProperty = std::move(list); }

QString TvdxPropertyItem::Name() const { return FEditor ? FEditor->GetName() : QString(); }

// ---------------------------------------------------------------------------
TvdxPropertyList::TvdxPropertyList(TvdxCustomDesigner *designer) : FDesigner(designer) {}

TvdxPropertyList::~TvdxPropertyList() = default;

TvdxPropertyItem *TvdxPropertyList::Add()
{
    FItems.push_back(std::make_unique<TvdxPropertyItem>());
    return FItems.back().get();
}

void TvdxPropertyList::Append(std::unique_ptr<TvdxPropertyItem> item)
{
    if (!item)
        return;
    if (TvdxPropertyList *sub = item->SubProperty())
        sub->SetParent(this);
    FItems.push_back(std::move(item));
}

std::unique_ptr<TvdxPropertyItem> TvdxPropertyList::Take(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    auto item = std::move(FItems[size_t(index)]);
    FItems.erase(FItems.begin() + index);
    return item;
}

void TvdxPropertyList::Delete(int index) { Take(index); }

void TvdxPropertyList::Clear() { FItems.clear(); }

int TvdxPropertyList::IndexOf(const TvdxPropertyItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == item)
            return i;
    return -1;
}

TvdxPropertyItem *TvdxPropertyList::FindSame(const TvdxPropertyItem *toFind) const
{
    if (!toFind || !toFind->Editor())
        return nullptr;
    const QString name = toFind->Name();
    for (const auto &item : FItems)
        if (item->Editor() && item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

bool TvdxPropertyList::Rebind(const QHash<const QObject *, QObject *> &to)
{
    if (FComponentId) {
        const auto it = to.constFind(FComponentId);
        if (it == to.constEnd())
            return false;
        FComponent = it.value();
        FComponentId = it.value();
    }
    for (const auto &item : FItems) {
        if (item->Editor() && !item->Editor()->Rebind(to))
            return false;
        if (item->SubProperty() && !item->SubProperty()->Rebind(to))
            return false;
    }
    return true;
}

void TvdxPropertyList::SetComponent(QObject *component)
{
    QList<const QObject *> path;
    build(component, path);
}

bool vdxIsEventPropertyType(const QByteArray &typeName)
{
    const QByteArray lower = typeName.toLower();
    return lower.size() > 9 && lower.startsWith("tvdx") && lower.endsWith("event");
}

// ---------------------------------------------------------------------------
namespace vdxPropertyListImpl {

// One property to list: a published one or an extra one.
struct Record {
    QString Name;
    QMetaProperty Prop;                        // published
    const TvdxExtPropInfo *Ext = nullptr;      // extra
    QByteArray PublishedType;                  // the registry's type name of a published one
    QMetaType Type() const { return Ext ? Ext->PropType : Prop.metaType(); }
    QByteArray TypeName() const
    {
        if (Ext) {
            QByteArray n = Ext->PropType.name();
            n.replace('*', QByteArray());
            return n.trimmed();
        }
        return PublishedType;
    }
    bool Readable() const { return Ext ? Ext->GetProc != nullptr : Prop.isReadable(); }
    QVariant Read(const QObject *o) const { return Ext ? Ext->GetProc(o) : Prop.read(o); }
};

// What every object of a class lists alike: its published properties in
// name order, and the registry's answer for each (asked once per class
// until the registry changes). Classes are never unloaded: the plans stay.
struct ClassPlan {
    std::vector<Record> Records;
    // The readable object-valued ones (their places in Records), and whether
    // the class's objects have extra properties.
    std::vector<int> ObjectValued;
    std::vector<bool> ComponentClass;
    int Inspected = -1; // has IInspectedProperties: unknown until its first object
    std::vector<int> Answers; // kNotAsked until asked
    const TvdxPropertyEditorCollection *Registry = nullptr;
    quint64 Generation = 0;
};
constexpr int kNotAsked = -2;

ClassPlan &planOf(const QMetaObject *meta)
{
    // The inspector lives in the GUI thread; another thread keeps its own.
    // Keyed by the class, which never dies.
    thread_local QHash<const QMetaObject *, std::shared_ptr<ClassPlan>> plans;
    auto it = plans.constFind(meta);
    if (it == plans.constEnd()) {
        auto plan = std::make_shared<ClassPlan>();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            // A property a subclass declares again is listed once, as the subclass has it.
            if (meta->indexOfProperty(meta->property(i).name()) != i)
                continue;
            Record r;
            r.Prop = meta->property(i);
            r.Name = QString::fromLatin1(r.Prop.name());
            r.PublishedType = vdxPropertyTypeOf(r.Prop);
            plan->Records.push_back(r);
        }
        std::stable_sort(plan->Records.begin(), plan->Records.end(), [](const Record &a, const Record &b) {
            return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
        });
        for (size_t n = 0; n < plan->Records.size(); ++n) {
            const QMetaType type = plan->Records[n].Type();
            if (plan->Records[n].Readable() && type.flags().testFlag(QMetaType::PointerToQObject)) {
                plan->ObjectValued.push_back(int(n));
                const QMetaObject *cls = type.metaObject();
                bool component = false;
                for (; cls && !component; cls = cls->superClass())
                    component = cls == &TvdComponent::staticMetaObject;
                plan->ComponentClass.push_back(component);
            }
        }
        it = plans.insert(meta, plan);
    }
    ClassPlan &plan = *it.value();
    const TvdxPropertyEditorCollection &registry = vdxPropertyEditorRegistry();
    if (plan.Registry != &registry || plan.Generation != registry.Generation() || plan.Answers.empty()) {
        plan.Registry = &registry;
        plan.Generation = registry.Generation();
        plan.Answers.assign(plan.Records.size() + 1, kNotAsked);
    }
    return plan;
}

// The registry type name of a published property, kept per property.
QByteArray publishedTypeOf(const QMetaProperty &prop)
{
    const QMetaObject *meta = prop.enclosingMetaObject();
    if (!meta || !prop.isValid())
        return vdxPropertyTypeOf(prop);
    // Keyed by the class and a property of it, which never die.
    thread_local QHash<QPair<const QMetaObject *, int>, QByteArray> types;
    const QPair<const QMetaObject *, int> key(meta, prop.relativePropertyIndex());
    auto it = types.constFind(key);
    if (it == types.constEnd())
        it = types.insert(key, vdxPropertyTypeOf(prop));
    return it.value();
}

bool inheritsClass(const QMetaObject *meta, const QMetaObject *base)
{
    for (; meta; meta = meta->superClass())
        if (meta == base)
            return true;
    return false;
}

std::unique_ptr<TvdxPropertyEditor> defaultEditor(const Record &r, TvdxCustomDesigner *designer)
{
    if (!r.Ext) {
        if (r.Prop.isFlagType())
            return std::make_unique<TvdxSetProperty>(designer);
        if (r.Prop.isEnumType())
            return std::make_unique<TvdxEnumProperty>(designer);
    }
    switch (r.Type().id()) {
    case QMetaType::Bool:
        return std::make_unique<TvdxEnumProperty>(designer);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return std::make_unique<TvdxIntegerProperty>(designer);
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return std::make_unique<TvdxInt64Property>(designer);
    case QMetaType::Char:
    case QMetaType::QChar:
    case QMetaType::Char16:
        return std::make_unique<TvdxCharProperty>(designer);
    case QMetaType::Double:
    case QMetaType::Float:
        return std::make_unique<TvdxFloatProperty>(designer);
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return std::make_unique<TvdxStringProperty>(designer);
    case QMetaType::QStringList:
        // A string list is an object-valued property without sub-properties.
        return std::make_unique<TvdxClassProperty>(designer);
    default:
        return nullptr;
    }
}

// The registry's entry for a property of the object's class; a published
// property's answer is the class plan's (planIndex its place there).
int registryIndex(const Record &r, QObject *o, int planIndex)
{
    if (r.Ext || planIndex < 0)
        return vdxPropertyEditorRegistry().GetPropertyEditor(r.TypeName(), o, r.Name);
    ClassPlan &plan = planOf(o->metaObject());
    int &answer = plan.Answers[size_t(planIndex)];
    if (answer == kNotAsked)
        answer = vdxPropertyEditorRegistry().GetPropertyEditor(r.TypeName(), o, r.Name);
    return answer;
}

// The registry's choice: found is False with no entry; an entry without an
// editor class yields found True and no editor (a hidden property).
std::unique_ptr<TvdxPropertyEditor> registryEditor(const Record &r, QObject *o, int planIndex,
                                                   TvdxCustomDesigner *designer, bool &found)
{
    auto &registry = vdxPropertyEditorRegistry();
    const int i = registryIndex(r, o, planIndex);
    found = i >= 0;
    if (!found)
        return nullptr;
    TvdxPropertyEditorClass cls = registry.GetPropertyEditorItem(i)->EditorClass;
    return cls ? std::unique_ptr<TvdxPropertyEditor>(cls(designer)) : nullptr;
}

void attach(TvdxPropertyEditor *editor, QObject *o, const Record &r)
{
    if (r.Ext) {
        if (auto *ext = dynamic_cast<TvdxExtPropertyEditor *>(editor))
            ext->AddExt(o, r.Ext);
    } else {
        editor->Add(o, r.Prop);
    }
}

std::unique_ptr<TvdxPropertyEditor> makeEditor(const Record &r, QObject *o, int planIndex,
                                               TvdxCustomDesigner *designer,
                                               std::unique_ptr<TvdxPropertyEditor> fallback)
{
    bool found = false;
    auto editor = r.Ext ? nullptr : registryEditor(r, o, planIndex, designer, found);
    if (!found)
        editor = std::move(fallback);
    if (r.Ext && editor && !dynamic_cast<TvdxExtPropertyEditor *>(editor.get()))
        editor = std::make_unique<TvdxExtPropertyEditor>(designer);
    if (editor)
        attach(editor.get(), o, r);
    return editor;
}

} // namespace vdxPropertyListImpl

void TvdxPropertyList::build(QObject *component, QList<const QObject *> &path)
{
    using namespace vdxPropertyListImpl;
    FItems.clear();
    FComponent = component;
    FComponentId = component;
    if (!component)
        return;
    path.append(component);

    // The class's published properties, then the object's extra ones.
    const ClassPlan &plan = planOf(component->metaObject());
    const std::vector<Record> *published = &plan.Records;
    std::vector<Record> withExtra;
    if (auto *inspected = qobject_cast<IInspectedProperties *>(component)) {
        if (TvdxExtPropList *ext = inspected->GetExtProperties()) {
            withExtra = plan.Records;
            for (int i = 0; i < ext->Count(); ++i) {
                if (const TvdxExtPropInfo *info = ext->GetTypInfo(i)) {
                    Record r;
                    r.Ext = info;
                    r.Name = info->Name.isEmpty() ? ext->GetName(i) : info->Name;
                    withExtra.push_back(r);
                }
            }
            published = &withExtra;
        }
    }
    const std::vector<Record> &records = *published;
    const int publishedCount = int(plan.Records.size());

    for (size_t n = 0; n < records.size(); ++n) {
        const Record &r = records[n];
        const int planIndex = int(n) < publishedCount ? int(n) : -1;
        const bool filteredOut = !FFilter.isEmpty() && !r.Name.toUpper().contains(FFilter);
        const QMetaType type = r.Type();
        const bool objectValued = type.flags().testFlag(QMetaType::PointerToQObject);
        if (!r.Readable() || (filteredOut && !objectValued))
            continue;

        std::unique_ptr<TvdxPropertyEditor> editor;
        std::unique_ptr<TvdxPropertyList> sub;
        if (objectValued) {
            const QMetaObject *cls = type.metaObject();
            QObject *value = r.Read(component).value<QObject *>();
            auto *valueComp = qobject_cast<TvdComponent *>(value);
            const bool isComponentClass = inheritsClass(cls, &TvdComponent::staticMetaObject);
            if (!isComponentClass || (valueComp && valueComp->IsSubComponent())) {
                editor = makeEditor(r, component, planIndex, FDesigner, std::make_unique<TvdxClassProperty>(FDesigner));
                // Never descend into an object already on the path: a cycle
                // of references would not end.
                if (editor && value && !path.contains(value)) {
                    sub = std::make_unique<TvdxPropertyList>(FDesigner);
                    sub->SetParent(this);
                    if (filteredOut)
                        sub->FFilter = FFilter;
                    sub->build(value, path);
                }
                if (!sub || sub->Count() == 0) {
                    sub.reset();
                    if (filteredOut)
                        editor.reset();
                }
            } else if (!filteredOut) {
                editor = makeEditor(r, component, planIndex, FDesigner, std::make_unique<TvdxComponentProperty>(FDesigner));
            }
        } else {
            editor = makeEditor(r, component, planIndex, FDesigner, defaultEditor(r, FDesigner));
            if (editor && !r.Ext && r.Prop.isFlagType() && dynamic_cast<TvdxSetProperty *>(editor.get())) {
                sub = std::make_unique<TvdxPropertyList>(FDesigner);
                sub->SetParent(this);
                const QMetaEnum e = r.Prop.enumerator();
                for (int k = 0; k < e.keyCount(); ++k) {
                    const int v = e.value(k);
                    if (v <= 0 || (v & (v - 1)) != 0)
                        continue; // combinations and "none" are no elements
                    int element = 0;
                    while ((1 << element) != v)
                        ++element;
                    auto el = std::make_unique<TvdxSetElementProperty>(FDesigner, element);
                    el->Add(component, r.Prop);
                    sub->Add()->SetEditor(std::move(el));
                }
            }
        }
        if (!editor)
            continue;
        TvdxPropertyItem *item = Add();
        item->SetEditor(std::move(editor));
        item->SetSubProperty(std::move(sub));
    }
    path.removeLast();
}

// ---------------------------------------------------------------------------
namespace vdxPropertyListImpl {

struct PropKey {
    int TypeId = 0;
    QByteArray TypeName;
    QString Name;
};

PropKey keyOf(TvdxPropertyEditor *editor)
{
    PropKey k;
    if (!editor)
        return k;
    if (auto *ext = dynamic_cast<TvdxExtPropertyEditor *>(editor)) {
        if (const TvdxExtPropInfo *info = ext->ExtInfo()) {
            k.TypeId = info->PropType.id();
            k.TypeName = info->PropType.name();
        }
    } else {
        const QMetaProperty p = editor->PropInfo();
        k.TypeId = p.metaType().id();
        k.TypeName = publishedTypeOf(p);
    }
    k.Name = editor->GetName();
    return k;
}

struct KeyedItem {
    const TvdxPropertyItem *Item = nullptr;
    PropKey Key;
};

bool sameProperty(const KeyedItem &a, const KeyedItem &b)
{
    if (a.Key.TypeId != b.Key.TypeId || a.Key.TypeName != b.Key.TypeName)
        return false;
    const TvdxPropertyList *sa = a.Item->SubProperty();
    const TvdxPropertyList *sb = b.Item->SubProperty();
    if (sa && sb && sa->Component() && sb->Component()
        && sa->Component()->metaObject() != sb->Component()->metaObject())
        return false;
    return true;
}

// The items of a list by their case-folded names (the first of a name).
QHash<QString, KeyedItem> keyedByName(const TvdxPropertyList *list)
{
    QHash<QString, KeyedItem> out;
    out.reserve(list->Count());
    for (int j = 0; j < list->Count(); ++j) {
        const TvdxPropertyItem *item = list->GetPropertyItem(j);
        KeyedItem k{item, keyOf(item->Editor())};
        const QString name = k.Key.Name.toCaseFolded();
        if (!out.contains(name))
            out.insert(name, k);
    }
    return out;
}

// Keeps the items of list that allow several objects and have a match in
// other (the same name, type and, for nested objects, class).
void reduce(TvdxPropertyList *list, const QHash<QString, KeyedItem> &other)
{
    for (int i = list->Count() - 1; i >= 0; --i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        bool keep = item->Editor() && (item->Editor()->GetAttributes() & paMultiSelect);
        if (keep) {
            const KeyedItem mine{item, keyOf(item->Editor())};
            const auto it = other.constFind(mine.Key.Name.toCaseFolded());
            keep = it != other.constEnd() && sameProperty(mine, it.value());
        }
        if (!keep)
            list->Delete(i);
    }
}

void addRecords(TvdxPropertyEditor *to, TvdxPropertyEditor *from)
{
    if (auto *extTo = dynamic_cast<TvdxExtPropertyEditor *>(to)) {
        if (auto *extFrom = dynamic_cast<TvdxExtPropertyEditor *>(from))
            for (int i = 0; i < extFrom->ExtCount(); ++i)
                extTo->AddExt(extFrom->ExtComponent(i), extFrom->ExtInfo());
        return;
    }
    // A class's list carries the records of all its objects.
    const auto &comps = from->CompList();
    const auto &props = from->PropList();
    for (int i = 0; i < comps.size(); ++i)
        to->Add(comps[i], props[i]);
}

// Pairs the first list's items with the other's: by position only where
// the names agree, else by name, so a value never lands in another property.
void join(TvdxPropertyList *first, TvdxPropertyList *other)
{
    const bool sameLength = first->Count() == other->Count();
    for (int i = 0; i < first->Count(); ++i) {
        TvdxPropertyItem *item = first->GetPropertyItem(i);
        TvdxPropertyItem *pair = nullptr;
        if (sameLength) {
            TvdxPropertyItem *candidate = other->GetPropertyItem(i);
            if (candidate->Name().compare(item->Name(), Qt::CaseInsensitive) == 0)
                pair = candidate;
        }
        if (!pair)
            pair = other->FindSame(item);
        if (!pair || !item->Editor() || !pair->Editor())
            continue;
        addRecords(item->Editor(), pair->Editor());
        if (item->SubProperty() && pair->SubProperty())
            join(item->SubProperty(), pair->SubProperty());
    }
}

// Reduces the first list against each other one, then joins them into it.
std::unique_ptr<TvdxPropertyList> mergeLists(std::vector<std::unique_ptr<TvdxPropertyList>> lists)
{
    std::unique_ptr<TvdxPropertyList> first = std::move(lists.front());
    for (size_t i = 1; i < lists.size(); ++i)
        reduce(first.get(), keyedByName(lists[i].get()));
    const QHash<QString, KeyedItem> firstKeys = keyedByName(first.get());
    for (size_t i = 1; i < lists.size(); ++i) {
        reduce(lists[i].get(), firstKeys);
        join(first.get(), lists[i].get());
        lists[i].reset();
    }
    return first;
}

} // namespace vdxPropertyListImpl

// ---------------------------------------------------------------------------
// A large selection is mostly many objects of few classes. Each class's list
// is built once, from its first object; the class's other objects join it
// without lists of their own: what only the values decide (object-valued
// properties) is checked per object, the rest is the class's, and the
// editors take the objects as shared records.
namespace vdxPropertyListImpl {

bool hasExtraProperties(const QObject *o) { return o && qobject_cast<const IInspectedProperties *>(o); }

// An object joining a list, with the objects above it (for the path check).
struct Joining {
    QObject *Obj = nullptr;
    const Joining *Up = nullptr;
    bool OnPath(const QObject *o) const
    {
        for (const Joining *j = this; j; j = j->Up)
            if (j->Obj == o)
                return true;
        return false;
    }
    QList<const QObject *> Path() const
    {
        QList<const QObject *> path;
        for (const Joining *j = this; j; j = j->Up)
            path.prepend(j->Obj);
        return path;
    }
};

// What a list's item is, as far as pairing needs it.
struct ItemShape {
    QMetaProperty Prop;
    bool ObjectValued = false;
    bool ComponentClass = false;
    bool FilteredOut = false;
    // The class of the item's nested list (and its object's own type), and
    // whether any object of that class gets a nested list too (it lists a
    // property that is no object, which every object of the class has).
    const QMetaObject *NestedClass = nullptr;
    const std::type_info *NestedType = nullptr;
    bool NestedForAll = false;
};

ItemShape shapeOf(const TvdxPropertyItem *item, const QString &filter)
{
    ItemShape s;
    s.Prop = item->Editor()->PropInfo();
    const QMetaType type = s.Prop.metaType();
    s.ObjectValued = type.flags().testFlag(QMetaType::PointerToQObject);
    if (!s.ObjectValued)
        return s;
    s.ComponentClass = inheritsClass(type.metaObject(), &TvdComponent::staticMetaObject);
    s.FilteredOut = !filter.isEmpty() && !QString::fromLatin1(s.Prop.name()).toUpper().contains(filter);
    const TvdxPropertyList *nested = item->SubProperty();
    if (nested && nested->Component() && !hasExtraProperties(nested->Component())) {
        s.NestedClass = nested->Component()->metaObject();
        s.NestedType = &typeid(*nested->Component());
        for (int i = 0; i < nested->Count() && !s.NestedForAll; ++i) {
            const TvdxPropertyEditor *ed = nested->GetPropertyItem(i)->Editor();
            s.NestedForAll = ed && !dynamic_cast<const TvdxExtPropertyEditor *>(ed)
                             && !ed->PropInfo().metaType().flags().testFlag(QMetaType::PointerToQObject);
        }
    }
    return s;
}

// An object-valued property's value, read by the class's own property code:
// the general path climbs every base class's dispatcher and asks the
// conversion registry for the QObject *. The slot takes the pointer as the
// property's class, whose QObject base comes first (a moc rule).
QObject *readObject(const QMetaProperty &prop, QObject *o)
{
    const QMetaObject *meta = prop.enclosingMetaObject();
    if (meta && meta->d.static_metacall) {
        QObject *value = nullptr;
        void *argv[] = {&value, nullptr, nullptr};
        meta->d.static_metacall(o, QMetaObject::ReadProperty, prop.relativePropertyIndex(), argv);
        return value;
    }
    const QVariant v = prop.read(o);
    return v.metaType().flags().testFlag(QMetaType::PointerToQObject) ? *static_cast<QObject *const *>(v.constData())
                                                                        : nullptr;
}

// A part's value where only what it is matters (which rows it lists): a part
// the object has not made yet reads as the made one would, and is not made
// for that. The object is a persistent one. peeked tells whether the object
// answered so (else the property's getter did).
QObject *peekObject(const QMetaProperty &prop, QObject *o, bool &peeked)
{
    const TvdPersistent *part = static_cast<const TvdPersistent *>(o)->PeekPart(prop.name());
    peeked = part != nullptr;
    return part ? const_cast<TvdPersistent *>(part) : readObject(prop, o);
}

// Of the class of the item's nested list: the object's own type tells at
// once (the class's meta-object lies a step further from the object).
bool ofNestedClass(const ItemShape &s, const QObject *value)
{
    return (s.NestedType && typeid(*value) == *s.NestedType) || value->metaObject() == s.NestedClass;
}

// The item an object of the list's class would have for the property: does
// it exist, and the object its nested list is for (nullptr without one),
// known to be of the item's nested class or not.
struct PairShape {
    bool Exists = true;
    QObject *Sub = nullptr;
    bool OfNestedClass = false;
    // Looked at through PeekPart (with peek).
    bool Peeked = false;
};

// With peek (objects that are persistent ones), parts are looked at rather
// than read: Sub may then be a part that reads as the object's, never to be
// written.
PairShape pairShape(const ItemShape &s, const Joining &at, const QString &filter, TvdxCustomDesigner *designer,
                    bool peek = false)
{
    PairShape pair;
    if (!s.ObjectValued)
        return pair;
    QObject *value = peek && !s.ComponentClass ? peekObject(s.Prop, at.Obj, pair.Peeked) : readObject(s.Prop, at.Obj);
    if (s.ComponentClass
        && !(value && value->metaObject()->inherits(&TvdComponent::staticMetaObject)
             && static_cast<TvdComponent *>(value)->IsSubComponent())) {
        pair.Exists = !s.FilteredOut;
        return pair;
    }
    bool subListed = false;
    if (value && !at.OnPath(value)) {
        subListed = pair.OfNestedClass = s.NestedForAll && ofNestedClass(s, value);
        // Another class lists its own rows: the object's own part tells.
        if (!subListed && peek)
            value = readObject(s.Prop, at.Obj);
        if (!subListed && value && !at.OnPath(value)) {
            TvdxPropertyList probe(designer);
            if (s.FilteredOut)
                probe.SetFilter(filter);
            QList<const QObject *> path = at.Path();
            probe.SetComponent(value, path);
            subListed = probe.Count() > 0;
        }
    }
    pair.Sub = subListed ? value : nullptr;
    pair.Exists = subListed || !s.FilteredOut;
    return pair;
}

using SharedObjects = TvdxPropertyEditor::TvdxSharedObjects;

SharedObjects shareOf(const std::vector<Joining> &objects)
{
    auto list = std::make_shared<TvdxPropertyEditor::TvdxSharedObjectList>();
    list->Objects.reserve(qsizetype(objects.size()));
    list->Ids.reserve(qsizetype(objects.size()));
    for (const Joining &j : objects) {
        list->Objects.append(QPointer<QObject>(j.Obj));
        list->Ids.append(j.Obj);
    }
    return list;
}

void joinObjects(TvdxPropertyList *list, const std::vector<Joining> &objects);

// The items of a set's list edit the set's own objects.
void shareWithElements(TvdxPropertyItem *item, const SharedObjects &shared)
{
    TvdxPropertyList *sub = item->SubProperty();
    if (!sub || sub->Component())
        return;
    for (int k = 0; k < sub->Count(); ++k)
        if (TvdxPropertyEditor *el = sub->GetPropertyItem(k)->Editor())
            el->AddShared(shared, el->PropInfo());
}

// An object-valued item: the objects whose own item pairs with it take it,
// and their nested objects join its nested list.
void joinObjectItem(TvdxPropertyItem *item, const ItemShape &shape, const std::vector<Joining> &objects,
                    const SharedObjects &all, const QString &filter, TvdxCustomDesigner *designer)
{
    std::vector<Joining> paired, nested;
    paired.reserve(objects.size());
    nested.reserve(objects.size());
    for (const Joining &j : objects) {
        const PairShape pair = pairShape(shape, j, filter, designer);
        if (!pair.Exists)
            continue;
        paired.push_back(j);
        if (item->SubProperty() && pair.Sub)
            nested.push_back({pair.Sub, &j});
    }
    item->Editor()->AddShared(paired.size() == objects.size() ? all : shareOf(paired), shape.Prop);
    if (item->SubProperty() && !nested.empty())
        joinObjects(item->SubProperty(), nested);
}

// Joins objects into a list built for another object, as the merge joins
// their own lists (no item is removed): objects of the list's class share
// its shape, others are paired through their own lists.
void joinObjects(TvdxPropertyList *list, const std::vector<Joining> &objects)
{
    const QObject *own = list->Component();
    const bool shaped = own && !hasExtraProperties(own);
    std::vector<Joining> same;
    same.reserve(objects.size());
    for (const Joining &j : objects) {
        // Extra properties come with the class: the list's own object has none.
        if (shaped && j.Obj->metaObject() == own->metaObject()) {
            same.push_back(j);
            continue;
        }
        TvdxPropertyList other(list->Designer());
        other.SetFilter(list->Filter());
        QList<const QObject *> path = j.Up ? j.Up->Path() : QList<const QObject *>();
        other.SetComponent(j.Obj, path);
        join(list, &other);
    }
    if (same.empty())
        return;
    const SharedObjects all = shareOf(same);
    for (int i = 0; i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        if (!item->Editor())
            continue;
        const ItemShape shape = shapeOf(item, list->Filter());
        if (shape.ObjectValued) {
            joinObjectItem(item, shape, same, all, list->Filter(), list->Designer());
        } else {
            item->Editor()->AddShared(all, shape.Prop);
            shareWithElements(item, all);
        }
    }
}

// Every editor of the list and of the lists under it takes its further
// records from pending first.
void waitFor(TvdxPropertyList *list, const SharedObjects &pending)
{
    for (int i = 0; i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        if (TvdxPropertyEditor *ed = item->Editor())
            ed->AddShared(pending, ed->PropInfo());
        if (item->SubProperty())
            waitFor(item->SubProperty(), pending);
    }
}

// The parts of the owners (the objects beside the list's own) join a nested
// list when an editor in it first needs its records, as joinObjects would
// join them now: until then its rows show the first object's part, as they
// would anyway. Listing a large selection thus reads no part beyond looking
// at what it is, and makes none.
void joinLater(TvdxPropertyList *sub, const ItemShape &shape, const SharedObjects &owners, const QString &filter,
               TvdxCustomDesigner *designer)
{
    auto pending = std::make_shared<TvdxPropertyEditor::TvdxSharedObjectList>();
    // The list goes with the editors that hold this: it is there when run.
    pending->Pending = [sub, shape, owners, filter, designer] {
        std::vector<Joining> up;
        up.reserve(size_t(owners->Objects.size()));
        for (const QPointer<QObject> &o : owners->Objects)
            if (o)
                up.push_back({o.data(), nullptr});
        std::vector<Joining> nested;
        nested.reserve(up.size());
        for (const Joining &j : up)
            if (QObject *part = pairShape(shape, j, filter, designer).Sub)
                nested.push_back({part, &j});
        if (!nested.empty())
            joinObjects(sub, nested);
    };
    waitFor(sub, pending);
}

// The other objects of the first one's class join its list, which keeps
// only the items every one of them has too (and, with several objects,
// that allow several). mixedNested reports an object-valued item with a
// nested list on one side only: the classes' lists then cannot stand for
// their objects against another class's list.
void joinClass(TvdxPropertyList *list, const QList<QObject *> &objects, bool multiSelectOnly, bool &mixedNested)
{
    for (int i = list->Count() - 1; i >= 0 && multiSelectOnly; --i) {
        TvdxPropertyEditor *ed = list->GetPropertyItem(i)->Editor();
        if (!ed || !(ed->GetAttributes() & paMultiSelect))
            list->Delete(i);
    }
    if (objects.size() < 2)
        return;
    std::vector<Joining> others;
    others.reserve(size_t(objects.size() - 1));
    for (qsizetype k = 1; k < objects.size(); ++k)
        others.push_back({objects[k], nullptr});
    const SharedObjects all = shareOf(others);
    const QString filter = list->Filter();
    // A few objects' lists may be kept for another selection of the same
    // rows and moved to its objects (the inspector keeps up to 64), which
    // takes every record made while the objects are there: they join now.
    // More objects' nested records wait until needed, their parts looked at
    // rather than read to list them.
    constexpr qsizetype kJoinLaterFrom = 64;
    const bool later = qsizetype(others.size()) >= kJoinLaterFrom;
    const bool peek = later && inheritsClass(objects.first()->metaObject(), &TvdPersistent::staticMetaObject);
    for (int i = list->Count() - 1; i >= 0; --i)
        if (!list->GetPropertyItem(i)->Editor())
            list->Delete(i);
    // The object-valued items, last first: each pairs with every object's
    // own value, until one does not.
    struct Valued {
        int Index;
        ItemShape Shape;
        TvdxPropertyList *Sub;
        const QMetaObject *SubClass;
        bool Keep, AnyNested;
        // A property its objects do not answer for (one they always hold)
        // is read from the next on.
        bool Peek;
        // The objects' parts that join Sub now (not later).
        std::vector<Joining> Nested;
    };
    std::vector<Valued> valued;
    for (int i = list->Count() - 1; i >= 0; --i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        const ItemShape shape = shapeOf(item, filter);
        if (!shape.ObjectValued) {
            item->Editor()->AddShared(all, shape.Prop);
            shareWithElements(item, all);
            continue;
        }
        TvdxPropertyList *sub = item->SubProperty();
        valued.push_back({i, shape, sub, sub && sub->Component() ? sub->Component()->metaObject() : nullptr, true,
                          false, peek && !shape.ComponentClass, {}});
    }
    // Object by object: the values of one are read together.
    for (const Joining &j : others)
        for (Valued &v : valued) {
            if (!v.Keep)
                continue;
            const PairShape pair = pairShape(v.Shape, j, filter, list->Designer(), v.Peek);
            v.Peek = v.Peek && pair.Peeked;
            if (!pair.Exists ||
                (v.SubClass && pair.Sub && !pair.OfNestedClass && pair.Sub->metaObject() != v.SubClass)) {
                // Against another class only each object's own list tells.
                mixedNested = mixedNested || pair.Exists;
                v.Keep = false;
                continue;
            }
            if (bool(v.Sub) != bool(pair.Sub))
                mixedNested = true;
            v.AnyNested = v.AnyNested || pair.Sub;
            if (!later && v.Sub && pair.Sub)
                v.Nested.push_back({pair.Sub, &j});
        }
    // Last first: the places of the others stand.
    for (const Valued &v : valued) {
        if (!v.Keep) {
            list->Delete(v.Index);
            continue;
        }
        list->GetPropertyItem(v.Index)->Editor()->AddShared(all, v.Shape.Prop);
        if (v.Sub && !v.Nested.empty())
            joinObjects(v.Sub, v.Nested);
        else if (v.Sub && v.AnyNested && later)
            joinLater(v.Sub, v.Shape, all, filter, list->Designer());
    }
}

// Every object's own list, reduced and joined in turn.
std::unique_ptr<TvdxPropertyList> mergeEach(const QList<QObject *> &components, TvdxCustomDesigner *designer,
                                            const QString &filter)
{
    std::vector<std::unique_ptr<TvdxPropertyList>> lists;
    for (QObject *c : components) {
        auto list = std::make_unique<TvdxPropertyList>(designer);
        list->SetFilter(filter);
        list->SetComponent(c);
        lists.push_back(std::move(list));
    }
    return mergeLists(std::move(lists));
}

} // namespace vdxPropertyListImpl

std::unique_ptr<TvdxPropertyList> vdxCreatePropertyList(const QList<QObject *> &components,
                                                        TvdxCustomDesigner *designer, const QString &filter)
{
    using namespace vdxPropertyListImpl;
    if (components.isEmpty())
        return nullptr;
    // The objects by class, in the order the classes first come; an object
    // with extra properties of its own stands alone.
    QList<QList<QObject *>> classes;
    QHash<const QMetaObject *, qsizetype> classIndex;
    QHash<const QMetaObject *, bool> extraByClass;
    for (QObject *c : components) {
        bool extra = !c;
        if (c) {
            auto known = extraByClass.constFind(c->metaObject());
            if (known == extraByClass.constEnd())
                known = extraByClass.insert(c->metaObject(), hasExtraProperties(c));
            extra = known.value();
        }
        if (extra) {
            classes.append({c});
            continue;
        }
        const auto it = classIndex.constFind(c->metaObject());
        if (it != classIndex.constEnd()) {
            classes[it.value()].append(c);
        } else {
            classIndex.insert(c->metaObject(), classes.size());
            classes.append({c});
        }
    }
    // The first class's list is the first object's own, which the merge
    // keeps rows of: its objects pair with it exactly, mixed nested lists or
    // not. Only the lists standing for another class's objects can mislead.
    bool mixedNested = false;
    std::vector<std::unique_ptr<TvdxPropertyList>> lists;
    for (qsizetype k = 0; k < classes.size(); ++k) {
        auto list = std::make_unique<TvdxPropertyList>(designer);
        list->SetFilter(filter);
        list->SetComponent(classes[k].first());
        bool firstClassMixed = false;
        joinClass(list.get(), classes[k], k == 0 && components.size() > 1, k == 0 ? firstClassMixed : mixedNested);
        lists.push_back(std::move(list));
    }
    if (mixedNested && lists.size() > 1)
        return mergeEach(components, designer, filter);
    return mergeLists(std::move(lists));
}

// ---------------------------------------------------------------------------
namespace vdxPropertyListImpl {

// Keys of an object-valued property's value, far below any class's address.
constexpr quintptr kNoValue = 1, kReference = 2, kListed = 3, kOnPath = 16;

// Walks what build() reads to decide its rows: every object-valued
// property's value, and the objects build() descends into.
void addShape(TvdxPropertyListShape &shape, QObject *o, QList<const QObject *> &path)
{
    shape.Objects.append(QPointer<QObject>(o));
    shape.Ids.append(o);
    shape.Keys.push_back(quintptr(o->metaObject()));
    path.append(o);
    ClassPlan &plan = planOf(o->metaObject());
    // Which object a value is matters only for the objects listed under it
    // (they join Objects); a reference to another report object is one
    // row whatever it names.
    auto visit = [&](QObject *value, bool componentClass) {
        if (!value) {
            shape.Keys.push_back(kNoValue);
            return;
        }
        if (const qsizetype above = path.indexOf(value); above >= 0) {
            shape.Keys.push_back(kOnPath + quintptr(above));
            return;
        }
        if (componentClass) {
            auto *valueComp = qobject_cast<TvdComponent *>(value);
            if (!valueComp || !valueComp->IsSubComponent()) {
                shape.Keys.push_back(kReference);
                return;
            }
        }
        shape.Keys.push_back(kListed);
        addShape(shape, value, path);
    };
    for (size_t k = 0; k < plan.ObjectValued.size(); ++k)
        visit(readObject(plan.Records[size_t(plan.ObjectValued[k])].Prop, o), plan.ComponentClass[k]);
    // The interface is the class's: asked of its first object only.
    if (plan.Inspected < 0)
        plan.Inspected = qobject_cast<IInspectedProperties *>(o) ? 1 : 0;
    if (plan.Inspected) {
        TvdxExtPropList *ext = qobject_cast<IInspectedProperties *>(o)->GetExtProperties();
        shape.Keys.push_back(quintptr(ext));
        for (int i = 0; ext && i < ext->Count(); ++i) {
            const TvdxExtPropInfo *info = ext->GetTypInfo(i);
            shape.Keys.push_back(quintptr(info));
            if (!info)
                continue;
            const QString name = info->Name.isEmpty() ? ext->GetName(i) : info->Name;
            shape.Keys.push_back(quintptr(qHash(name)));
            shape.Keys.push_back(quintptr(info->PropType.id()));
            shape.Keys.push_back(quintptr(info->GetProc) ^ (quintptr(info->SetProc) << 1));
            if (info->GetProc && info->PropType.flags().testFlag(QMetaType::PointerToQObject))
                visit(info->GetProc(o).value<QObject *>(),
                      inheritsClass(info->PropType.metaObject(), &TvdComponent::staticMetaObject));
        }
    }
    // The end of the object's part: nested parts cannot run into the next.
    shape.Keys.push_back(~quintptr(0));
    path.removeLast();
}

} // namespace vdxPropertyListImpl

TvdxPropertyListShape vdxPropertyListShape(const QList<QObject *> &components)
{
    TvdxPropertyListShape shape;
    shape.Objects.reserve(components.size());
    shape.Ids.reserve(components.size());
    shape.Keys.reserve(size_t(components.size()) * 8 + 2);
    const TvdxPropertyEditorCollection &registry = vdxPropertyEditorRegistry();
    shape.Keys.push_back(quintptr(&registry));
    shape.Keys.push_back(quintptr(registry.Generation()));
    for (QObject *c : components) {
        if (!c) {
            shape.Keys.push_back(0);
            continue;
        }
        QList<const QObject *> path;
        vdxPropertyListImpl::addShape(shape, c, path);
    }
    return shape;
}

bool TvdxPropertyListShape::operator==(const TvdxPropertyListShape &other) const
{
    if (Keys != other.Keys || Objects.size() != other.Objects.size())
        return false;
    for (qsizetype i = 0; i < Objects.size(); ++i)
        if (!Objects[i] || Objects[i] != other.Objects[i])
            return false;
    return true;
}

bool TvdxPropertyListShape::MapTo(const TvdxPropertyListShape &other, QHash<const QObject *, QObject *> &map) const
{
    map.clear();
    if (Keys != other.Keys || Objects.size() != other.Objects.size())
        return false;
    map.reserve(Objects.size());
    if (Ids.size() != Objects.size())
        return false;
    for (qsizetype i = 0; i < Objects.size(); ++i) {
        const QObject *from = Ids[i];
        QObject *to = other.Objects[i].data();
        if (!from || !to)
            return false;
        // An object met twice (two properties holding it) must have one
        // counterpart: its rows are moved once for both places.
        const auto it = map.constFind(from);
        if (it == map.constEnd())
            map.insert(from, to);
        else if (it.value() != to)
            return false;
    }
    return true;
}

QByteArray vdxPropertyItemType(const TvdxPropertyItem *item)
{
    if (!item || !item->Editor())
        return {};
    return vdxPropertyListImpl::keyOf(item->Editor()).TypeName;
}

// ---------------------------------------------------------------------------
void TvdxExtPropertyEditor::AddExt(QObject *component, const TvdxExtPropInfo *info)
{
    FExtComps.append(QPointer<QObject>(component));
    FExtIds.append(component);
    FExtList.append(info);
    Add(component, QMetaProperty());
}

QString TvdxExtPropertyEditor::GetName()
{
    const TvdxExtPropInfo *info = ExtInfo();
    return info ? info->Name : QString();
}

TvdxPropertyAttributes TvdxExtPropertyEditor::GetAttributes()
{
    const TvdxExtPropInfo *info = ExtInfo();
    TvdxPropertyAttributes a = paMultiSelect;
    if (info && info->PropType.flags().testFlag(QMetaType::PointerToQObject))
        a |= paSubProperties | paReadOnly;
    else if (!info || !info->SetProc)
        a |= paReadOnly;
    return a;
}

QString TvdxExtPropertyEditor::GetValue()
{
    const TvdxExtPropInfo *info = ExtInfo();
    QObject *c = ExtComponent(0);
    if (!info || !c || !info->GetProc)
        return QString();
    if (info->PropType.flags().testFlag(QMetaType::PointerToQObject)) {
        QByteArray type = info->PropType.name();
        type.replace('*', QByteArray());
        return u'(' + QString::fromLatin1(type.trimmed()) + u')';
    }
    return info->GetProc(c).toString();
}

bool TvdxExtPropertyEditor::Rebind(const QHash<const QObject *, QObject *> &to)
{
    return TvdxPropertyEditor::Rebind(to) && RebindObjects(FExtComps, FExtIds, to);
}

void TvdxExtPropertyEditor::SetValue(const QString &value)
{
    // Records still pending (a nested list of a large selection) come first.
    CompList();
    const TvdxExtPropInfo *info = ExtInfo();
    if (!info || !info->SetProc || info->PropType.flags().testFlag(QMetaType::PointerToQObject))
        return;
    QVariant v(value);
    if (!v.convert(info->PropType))
        invalidValue();
    for (int i = 0; i < FExtList.size(); ++i)
        if (FExtComps[i] && FExtList[i]->SetProc)
            FExtList[i]->SetProc(FExtComps[i], v);
}
