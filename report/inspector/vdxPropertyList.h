// The rows of the object inspector: the published properties of an object
// (and the extra ones it offers), each with the property editor the registry
// chooses, nested for sets and object-valued properties, and the merge of
// several objects' lists into one that writes to all of them.
#pragma once
#include "report/vdxDsgnIntf.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class TvdxPropertyList;
struct TvdxExtPropInfo;

class TvdxPropertyItem {
public:
    TvdxPropertyItem() = default;
    ~TvdxPropertyItem();
    TvdxPropertyItem(const TvdxPropertyItem &) = delete;
    TvdxPropertyItem &operator=(const TvdxPropertyItem &) = delete;

    TvdxPropertyEditor *Editor() const { return FEditor.get(); }
    void SetEditor(std::unique_ptr<TvdxPropertyEditor> editor) { FEditor = std::move(editor); }
    TvdxPropertyList *SubProperty() const { return FSubProperty.get(); }
    void SetSubProperty(std::unique_ptr<TvdxPropertyList> list);
    // The editor's name, empty without one.
    QString Name() const;
    bool Expanded = false;

private:
    std::unique_ptr<TvdxPropertyEditor> FEditor;
    std::unique_ptr<TvdxPropertyList> FSubProperty;
};

class TvdxPropertyList {
public:
    explicit TvdxPropertyList(TvdxCustomDesigner *designer);
    ~TvdxPropertyList();
    TvdxPropertyList(const TvdxPropertyList &) = delete;
    TvdxPropertyList &operator=(const TvdxPropertyList &) = delete;

    TvdxPropertyItem *Add();
    // Appends an item taken from another list.
    void Append(std::unique_ptr<TvdxPropertyItem> item);
    std::unique_ptr<TvdxPropertyItem> Take(int index);
    void Delete(int index);
    void Clear();
    TvdxPropertyItem *GetPropertyItem(int index) const { return FItems[size_t(index)].get(); }
    TvdxPropertyItem *operator[](int index) const { return GetPropertyItem(index); }
    int Count() const { return int(FItems.size()); }

    QObject *Component() const { return FComponent.data(); }
    // Clears the list and builds it for the object; nullptr leaves it empty.
    void SetComponent(QObject *component);
    // The same for an object reached through the objects on path: the list
    // never descends into one of them.
    void SetComponent(QObject *component, QList<const QObject *> &path) { build(component, path); }
    TvdxCustomDesigner *Designer() const { return FDesigner; }
    TvdxPropertyList *Parent() const { return FParent; }
    void SetParent(TvdxPropertyList *parent) { FParent = parent; }
    QString Filter() const { return FFilter; }
    // Stored upper-cased; applies at the next build.
    void SetFilter(const QString &filter) { FFilter = filter.toUpper(); }

    // The first item whose editor has the same name, case aside; nullptr
    // when toFind has no editor or nothing matches.
    TvdxPropertyItem *FindSame(const TvdxPropertyItem *toFind) const;
    int IndexOf(const TvdxPropertyItem *item) const;
    // The list and its nested ones move to the objects the map gives for
    // theirs (TvdxPropertyListShape::MapTo); false leaves them to be built
    // afresh.
    bool Rebind(const QHash<const QObject *, QObject *> &to);

private:
    friend class TvdxPropertyListBuilder;
    void build(QObject *component, QList<const QObject *> &path);

    QPointer<QObject> FComponent;
    const QObject *FComponentId = nullptr; // FComponent as set, even once freed
    TvdxCustomDesigner *FDesigner = nullptr;
    TvdxPropertyList *FParent = nullptr;
    QString FFilter;
    std::vector<std::unique_ptr<TvdxPropertyItem>> FItems;
};

// The merged list of a selection: the properties all objects share whose
// editors allow several objects; the editors read the first object and
// write to all. nullptr for an empty selection.
std::unique_ptr<TvdxPropertyList> vdxCreatePropertyList(const QList<QObject *> &components,
                                                        TvdxCustomDesigner *designer, const QString &filter);

// What decides the rows a selection lists, apart from their values: the
// objects lists are built for (the selected ones and those nested lists
// show), their classes, extra properties, which object-valued properties
// hold an object to list, and the registry's generation. Equal shapes list
// the same rows, so lists built for one show the other's values.
struct TvdxPropertyListShape {
    // In the order they are met; Keys tell everything but which they are.
    // Ids are their addresses when met: lists made for objects freed since
    // still move to others.
    QList<QPointer<QObject>> Objects;
    QList<const QObject *> Ids;
    std::vector<quintptr> Keys;
    // False when an object of either has gone.
    bool operator==(const TvdxPropertyListShape &other) const;
    bool operator!=(const TvdxPropertyListShape &other) const { return !(*this == other); }
    // Other objects of the same classes, holding alike: the same rows, for
    // other objects. Fills map with this shape's objects' counterparts (by
    // their Ids; this shape's objects may have gone); false when the rows
    // differ or an object has no single counterpart.
    bool MapTo(const TvdxPropertyListShape &other, QHash<const QObject *, QObject *> &map) const;
};
TvdxPropertyListShape vdxPropertyListShape(const QList<QObject *> &components);

// Event properties are string properties of a type named "Tvdx...Event".
bool vdxIsEventPropertyType(const QByteArray &typeName);
// The registry type name of the item's property (of its first record).
QByteArray vdxPropertyItemType(const TvdxPropertyItem *item);

// An extra property (IInspectedProperties) under edit: reads and writes
// through the record's accessors.
class TvdxExtPropertyEditor : public TvdxPropertyEditor {
public:
    using TvdxPropertyEditor::TvdxPropertyEditor;
    void AddExt(QObject *component, const TvdxExtPropInfo *info);
    const TvdxExtPropInfo *ExtInfo() const { return FExtList.isEmpty() ? nullptr : FExtList.first(); }
    QObject *ExtComponent(int index) const { return FExtComps.value(index).data(); }
    int ExtCount() const { return int(FExtList.size()); }
    QString GetName() override;
    TvdxPropertyAttributes GetAttributes() override;
    QString GetValue() override;
    void SetValue(const QString &value) override;
    bool Rebind(const QHash<const QObject *, QObject *> &to) override;

private:
    QList<QPointer<QObject>> FExtComps;
    QList<const QObject *> FExtIds; // FExtComps as added
    QList<const TvdxExtPropInfo *> FExtList;
};
