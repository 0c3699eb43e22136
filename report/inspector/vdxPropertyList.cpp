#include "report/inspector/vdxPropertyList.h"

#include "core/vdPersistent.h"
#include "core/vdxRes.h"
#include "report/vdxClass_preset.h"

#include <QHash>
#include <QMetaEnum>
#include <algorithm>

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
    QMetaType Type() const { return Ext ? Ext->PropType : Prop.metaType(); }
    QByteArray TypeName() const
    {
        if (Ext) {
            QByteArray n = Ext->PropType.name();
            n.replace('*', QByteArray());
            return n.trimmed();
        }
        return vdxPropertyTypeOf(Prop);
    }
    bool Readable() const { return Ext ? Ext->GetProc != nullptr : Prop.isReadable(); }
    QVariant Read(const QObject *o) const { return Ext ? Ext->GetProc(o) : Prop.read(o); }
};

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

// While a selection is merged every object of a class asks the registry the
// same questions: the answers are kept for the length of one merge (the
// registry does not change meanwhile).
struct RegistryAnswerKey {
    const QMetaObject *Meta;
    int Index;
    bool operator==(const RegistryAnswerKey &o) const { return Meta == o.Meta && Index == o.Index; }
};
size_t qHash(const RegistryAnswerKey &k, size_t seed = 0) { return qHashMulti(seed, k.Meta, k.Index); }
QHash<RegistryAnswerKey, int> *registryAnswers = nullptr;

int registryIndex(const Record &r, QObject *o)
{
    if (registryAnswers && !r.Ext) {
        const RegistryAnswerKey key{o->metaObject(), r.Prop.propertyIndex()};
        const auto it = registryAnswers->constFind(key);
        if (it != registryAnswers->constEnd())
            return it.value();
        const int i = vdxPropertyEditorRegistry().GetPropertyEditor(r.TypeName(), o, r.Name);
        registryAnswers->insert(key, i);
        return i;
    }
    return vdxPropertyEditorRegistry().GetPropertyEditor(r.TypeName(), o, r.Name);
}

// The registry's choice: found is False with no entry; an entry without an
// editor class yields found True and no editor (a hidden property).
std::unique_ptr<TvdxPropertyEditor> registryEditor(const Record &r, QObject *o, TvdxCustomDesigner *designer,
                                                   bool &found)
{
    auto &registry = vdxPropertyEditorRegistry();
    const int i = registryIndex(r, o);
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

std::unique_ptr<TvdxPropertyEditor> makeEditor(const Record &r, QObject *o, TvdxCustomDesigner *designer,
                                               std::unique_ptr<TvdxPropertyEditor> fallback)
{
    bool found = false;
    auto editor = r.Ext ? nullptr : registryEditor(r, o, designer, found);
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
    if (!component)
        return;
    path.append(component);

    std::vector<Record> records;
    const QMetaObject *meta = component->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        Record r;
        r.Prop = meta->property(i);
        r.Name = QString::fromLatin1(r.Prop.name());
        records.push_back(r);
    }
    std::stable_sort(records.begin(), records.end(), [](const Record &a, const Record &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    if (auto *inspected = qobject_cast<IInspectedProperties *>(component)) {
        if (TvdxExtPropList *ext = inspected->GetExtProperties()) {
            for (int i = 0; i < ext->Count(); ++i) {
                if (const TvdxExtPropInfo *info = ext->GetTypInfo(i)) {
                    Record r;
                    r.Ext = info;
                    r.Name = info->Name.isEmpty() ? ext->GetName(i) : info->Name;
                    records.push_back(r);
                }
            }
        }
    }

    for (const Record &r : records) {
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
                editor = makeEditor(r, component, FDesigner, std::make_unique<TvdxClassProperty>(FDesigner));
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
                editor = makeEditor(r, component, FDesigner, std::make_unique<TvdxComponentProperty>(FDesigner));
            }
        } else {
            editor = makeEditor(r, component, FDesigner, defaultEditor(r, FDesigner));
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
        k.TypeName = vdxPropertyTypeOf(p);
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
    to->Add(from->Component(), from->PropInfo());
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

} // namespace vdxPropertyListImpl

std::unique_ptr<TvdxPropertyList> vdxCreatePropertyList(const QList<QObject *> &components,
                                                        TvdxCustomDesigner *designer, const QString &filter)
{
    using namespace vdxPropertyListImpl;
    if (components.isEmpty())
        return nullptr;
    QHash<RegistryAnswerKey, int> answers;
    struct AnswersScope {
        explicit AnswersScope(QHash<RegistryAnswerKey, int> *a) : outer(registryAnswers) { registryAnswers = a; }
        ~AnswersScope() { registryAnswers = outer; }
        QHash<RegistryAnswerKey, int> *outer;
    } scope(&answers);
    std::vector<std::unique_ptr<TvdxPropertyList>> lists;
    for (QObject *c : components) {
        auto list = std::make_unique<TvdxPropertyList>(designer);
        list->SetFilter(filter);
        list->SetComponent(c);
        lists.push_back(std::move(list));
    }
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
    FExtList.append(info);
    FCompList.append(QPointer<QObject>(component));
    FPropList.append(QMetaProperty());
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

void TvdxExtPropertyEditor::SetValue(const QString &value)
{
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
