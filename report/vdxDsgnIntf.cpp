/*
 * Holds the registries of a report designer (objects, component editors, property editors, export
 * filters, wizards) and the editors that turn Qt properties into text and back. A lookup in the
 * property registry gives the index of an entry whose factory makes the editor; the editor is then
 * given its objects through Add or AddShared. Values are read from the one object Component()
 * gives, while the setters go through the whole list of edited objects. Overrides of GetValues
 * call the base version first, which empties the list they then fill.
 */
#include "report/vdxDsgnIntf.h"

#include "core/vdFormatSettings.h"
#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "platform/GraphicsTypes.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_engine.h"
#include "report/vdFont.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QMetaEnum>
#include <algorithm>
#include <utility>

// Walks up from meta itself and compares names, so a class can be tested without including its
// header. A null meta gives false.
bool vdxClassInherits(const QMetaObject *meta, const char *className)
{
    for (; meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
void TvdxObjectCollection::RegisterObject1(const QMetaObject *classRef, const QImage &buttonBmp,
                                           const QString &buttonHint, const QString &categoryName, quint16 flags,
                                           int imageIndex, TvdxObjectCategories category)
{
    // The same class may be registered again with other flags; the same pair is ignored. Category
    // entries have no class and are not checked for duplicates.
    if (classRef)
        for (const TvdxObjectItem &item : std::as_const(FItems))
            if (item.ClassRef == classRef && item.Flags == flags)
                return;
    // Classes with an invokable (owner) constructor become known by name.
    if (classRef && !vdFindClass(QString::fromLatin1(classRef->className())) && classRef->constructorCount() > 0
        && vdxClassInherits(classRef, "TvdComponent"))
        TvdClassRegistry::Instance().Register(
            classRef,
            [classRef](TvdComponent *owner) -> TvdPersistent * {
                // Gives null when the class has no constructor that takes this owner, or when what
                // it makes is not a TvdPersistent.
                QObject *obj = classRef->newInstance(Q_ARG(TvdComponent *, owner));
                return qobject_cast<TvdPersistent *>(obj);
            },
            true);
    TvdxObjectItem item;
    item.ClassRef = classRef;
    // QImage keeps only pixels: nothing to release.
    item.ButtonBmp = buttonBmp;
    item.ButtonHint = buttonHint;
    item.CategoryName = categoryName;
    item.Flags = flags;
    item.ButtonImageIndex = imageIndex;
    item.Category = category;
    // A category of 0 asks for one to be worked out from the base classes; a category that was
    // passed in is kept. Entries without a class stay at 0.
    if (classRef && category == 0) {
        if (vdxClassInherits(classRef, "TvdxDataSet") || vdxClassInherits(classRef, "TvdxCustomDatabase"))
            item.Category = vdxCategory(ctData);
        else if (vdxClassInherits(classRef, "TvdxDialogControl")
                 || vdxClassInherits(classRef, "TvdxDialogComponent"))
            item.Category = vdxCategory(ctDialog);
        else
            item.Category = vdxCategory(ctReport);
    }
    FItems.append(item);
}

void TvdxObjectCollection::RegisterObject(const QMetaObject *classRef, const QImage &buttonBmp,
                                          const QString &categoryName)
{
    RegisterObject1(classRef, buttonBmp, QString(), categoryName, 0, -1, 0);
}

// Stored in the same list as the objects, told apart by its null class.
void TvdxObjectCollection::RegisterCategory(const QString &categoryName, const QImage &buttonBmp,
                                            const QString &buttonHint, int imageIndex)
{
    RegisterObject1(nullptr, buttonBmp, buttonHint, categoryName, 0, imageIndex, 0);
}

// Takes out the entries of this class whatever their flags. The name given to TvdClassRegistry on
// registration stays known. A null class would match the category entries.
void TvdxObjectCollection::Unregister(const QMetaObject *classRef)
{
    FItems.removeIf([classRef](const TvdxObjectItem &item) { return item.ClassRef == classRef; });
}

// ---------------------------------------------------------------------------
void TvdxComponentEditorCollection::Register(const QMetaObject *componentClass,
                                             TvdxComponentEditorClass componentEditor)
{
    FItems.append({componentClass, componentEditor});
}

void TvdxComponentEditorCollection::UnRegister(TvdxComponentEditorClass componentEditor)
{
    FItems.removeIf([componentEditor](const TvdxComponentEditorItem &i) { return i.ComponentEditor == componentEditor; });
}

// An entry for exactly this class wins at once. Otherwise the last registered entry for a base
// class is taken, even if an earlier one is closer: with entries for a parent and then a
// grandparent class, the grandparent's editor is made.
TvdxComponentEditor *TvdxComponentEditorCollection::GetComponentEditor(TvdxComponent *component,
                                                                       TvdxCustomDesigner *designer, QMenu *menu)
{
    if (!component)
        return nullptr;
    const QMetaObject *meta = component->metaObject();
    int found = -1;
    for (int i = 0; i < FItems.size(); ++i) {
        const TvdxComponentEditorItem &item = FItems[i];
        if (!item.ComponentClass || !item.ComponentEditor)
            continue;
        // Tested before inherits, which is also true for the class itself and would let a later
        // base entry replace the match.
        if (item.ComponentClass == meta) {
            found = i;
            break;
        }
        if (meta->inherits(item.ComponentClass))
            found = i;
    }
    return found < 0 ? nullptr : FItems[found].ComponentEditor(component, designer, menu);
}

// ---------------------------------------------------------------------------
TvdxPropertyType vdxPropertyTypeOf(const QMetaProperty &prop)
{
    // Typedefs (TColor, TDateTime...) reach Qt as their underlying type; a
    // class declares the name with Q_CLASSINFO("type:Prop", "TColor").
    if (const QMetaObject *meta = prop.enclosingMetaObject()) {
        // The entry is looked up from the class that declares the property, so a class derived
        // from it can't change the type there. With "type:Color" set to "TColor", an int property
        // Color is reported as TColor.
        const int ci = meta->indexOfClassInfo(QByteArray("type:") + prop.name());
        if (ci >= 0)
            return QByteArray(meta->classInfo(ci).value());
    }
    // A component's name is a QString to Qt; its own type name lets it have an editor apart from
    // other strings.
    if (qstrcmp(prop.name(), "Name") == 0 && prop.enclosingMetaObject()
        && vdxClassInherits(prop.enclosingMetaObject(), "TvdComponent"))
        return QByteArrayLiteral("TComponentName");
    QByteArray name = prop.typeName();
    // Object properties are pointers, so "TvdFont*" becomes "TvdFont", the form the editors are
    // registered under.
    name.replace('*', QByteArray());
    return name.trimmed();
}

void TvdxPropertyEditorCollection::Register(const TvdxPropertyType &propertyType, const QMetaObject *componentClass,
                                            const QString &propertyName, TvdxPropertyEditorClass editorClass)
{
    FItems.append({propertyType, componentClass, propertyName, editorClass});
    // Changes with every registration and removal. Removals shift the indexes GetPropertyEditor
    // returns, so an index is good for one generation.
    ++FGeneration;
}

void TvdxPropertyEditorCollection::RegisterEventEditor(TvdxPropertyEditorClass editorClass)
{
    Register(TvdxPropertyType(), nullptr, QString(), editorClass);
    FEventEditorItem = int(FItems.size()) - 1;
}

// Goes backward so that a removal does not shift entries still to be visited. A null editor class
// would match the entries vdxHideProperties adds.
void TvdxPropertyEditorCollection::UnRegister(TvdxPropertyEditorClass editorClass)
{
    ++FGeneration;
    for (int i = int(FItems.size()) - 1; i >= 0; --i) {
        if (FItems[i].EditorClass != editorClass)
            continue;
        FItems.removeAt(i);
        // The event-editor index follows its entry (or goes with it).
        if (FEventEditorItem == i)
            FEventEditorItem = -1;
        else if (FEventEditorItem > i)
            --FEventEditorItem;
    }
}

int TvdxPropertyEditorCollection::GetPropertyEditor(const TvdxPropertyType &propertyType, const QObject *component,
                                                    const QString &propertyName) const
{
    return GetPropertyEditor(propertyType, component ? component->metaObject() : nullptr, propertyName);
}

// Searches from the newest entry down. An entry bound to a property name is returned as soon as it
// matches, so later registrations override earlier ones. An entry for a type alone is just
// remembered and used when no named one is found. The result is -1 when nothing fits, and may be
// an entry without an editor when the property is hidden.
int TvdxPropertyEditorCollection::GetPropertyEditor(const TvdxPropertyType &propertyType,
                                                    const QMetaObject *componentClass,
                                                    const QString &propertyName) const
{
    const QByteArray lower = propertyType.toLower();
    if (lower.startsWith("tvdx")) {
        // Event types are recognised by name: in "TvdxNotifyEvent" the word is found at 10, and 10
        // + 5 is the length. They share one editor, or get -1 if none is registered.
        const int ev = int(lower.indexOf("event"));
        if (ev >= 0 && ev + 5 == lower.size())
            return FEventEditorItem;
    }
    int typeOnly = -1;
    for (int i = int(FItems.size()) - 1; i >= 0; --i) {
        const TvdxPropertyEditorItem &item = FItems[i];
        const bool sameName = !item.PropertyName.isEmpty()
                              && item.PropertyName.compare(propertyName, Qt::CaseInsensitive) == 0;
        if (!item.ComponentClass) {
            if (!item.PropertyName.isEmpty()) {
                if (sameName && item.PropertyType == propertyType)
                    return i;
            } else if (item.PropertyType == propertyType) {
                // The search goes on and may overwrite this, so among entries for the same type
                // the earliest registered one is used.
                typeOnly = i;
            }
        } else if (componentClass && sameName
                   && (componentClass == item.ComponentClass || componentClass->inherits(item.ComponentClass))) {
            return i;
        }
    }
    return typeOnly;
}

// Takes names separated by semicolons, as in "Left; Top", and registers each with no type and no
// editor. Those two empty fields are what vdxIsPropertyHidden looks for.
void vdxHideProperties(const QMetaObject *componentClass, const QString &propertyNames)
{
    for (const QString &name : propertyNames.split(u';', Qt::SkipEmptyParts))
        vdxPropertyEditorRegistry().Register(TvdxPropertyType(), componentClass, name.trimmed(), nullptr);
}

// Compares the class itself and not its bases, so a property hidden on a base class is not
// reported for a derived one. GetPropertyEditor does follow the bases.
bool vdxIsPropertyHidden(const QMetaObject *componentClass, const QString &propertyName)
{
    auto &registry = vdxPropertyEditorRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        const TvdxPropertyEditorItem *item = registry.GetPropertyEditorItem(i);
        if (item->PropertyType.isEmpty() && !item->EditorClass && item->ComponentClass == componentClass
            && item->PropertyName.compare(propertyName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
void TvdxExportFilterCollection::Register(TvdxCustomExportFilter *filter)
{
    // Null and filters already listed are ignored, so a filter has at most one entry and
    // Unregister removes it whole.
    if (!filter)
        return;
    for (const auto &item : std::as_const(FItems))
        if (item.Filter == filter)
            return;
    FItems.append({filter});
}

void TvdxExportFilterCollection::Unregister(TvdxCustomExportFilter *filter)
{
    FItems.removeIf([filter](const TvdxExportFilterItem &i) { return i.Filter == filter; });
}

// ---------------------------------------------------------------------------
int TvdxWizardCollection::indexOf(TvdxWizardClass classRef) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].ClassRef == classRef)
            return i;
    return -1;
}

// A wizard is listed once, and the first registration stands, whether it came from here or from
// Register1. To change its images it has to be unregistered first.
void TvdxWizardCollection::Register(TvdxWizardClass classRef, const QImage &buttonBmp, bool isToolbarWizard,
                                    const QImage &bmp32x32)
{
    if (indexOf(classRef) >= 0)
        return;
    TvdxWizardItem item;
    item.ClassRef = classRef;
    item.ButtonBmp = buttonBmp;
    item.WizardButtonBmp = bmp32x32;
    item.IsToolbarWizard = isToolbarWizard;
    FItems.append(item);
}

// Registers by index into an image list; the two bitmaps and the toolbar flag keep the defaults of
// TvdxWizardItem.
void TvdxWizardCollection::Register1(TvdxWizardClass classRef, int imageIndex)
{
    if (indexOf(classRef) >= 0)
        return;
    TvdxWizardItem item;
    item.ClassRef = classRef;
    item.ButtonImageIndex = imageIndex;
    FItems.append(item);
}

void TvdxWizardCollection::Unregister(TvdxWizardClass classRef)
{
    FItems.removeIf([classRef](const TvdxWizardItem &i) { return i.ClassRef == classRef; });
}

// ---------------------------------------------------------------------------
TvdxObjectCollection &vdxObjectRegistry()
{
    static TvdxObjectCollection registry;
    return registry;
}

TvdxComponentEditorCollection &vdxComponentEditorRegistry()
{
    static TvdxComponentEditorCollection registry;
    return registry;
}

// Fills the collection it is given instead of asking vdxPropertyEditorRegistry() for it, as it
// runs while that function's static is still being initialised and would re-enter it.
static void registerStandardEditors(TvdxPropertyEditorCollection &r)
{
    r.Register("TComponentName", nullptr, QStringLiteral("Name"), &vdxNewPropertyEditor<TvdxNameProperty>);
    r.Register("TColor", nullptr, QString(), &vdxNewPropertyEditor<TvdxColorProperty>);
    r.Register("TModalResult", nullptr, QString(), &vdxNewPropertyEditor<TvdxModalResultProperty>);
    r.Register("TvdFont", nullptr, QString(), &vdxNewPropertyEditor<TvdxFontProperty>);
    // Bound to the font class, so the font name list is offered for TvdFont's Name and not for
    // other string properties.
    r.Register("QString", &TvdFont::staticMetaObject, QStringLiteral("Name"), &vdxNewPropertyEditor<TvdxFontNameProperty>);
    r.Register("int", &TvdFont::staticMetaObject, QStringLiteral("Charset"),
               &vdxNewPropertyEditor<TvdxFontCharsetProperty>);
    r.Register("TShortCut", nullptr, QString(), &vdxNewPropertyEditor<TvdxShortCutProperty>);
    r.Register("TCursor", nullptr, QString(), &vdxNewPropertyEditor<TvdxCursorProperty>);
    r.Register("TDateTime", nullptr, QString(), &vdxNewPropertyEditor<TvdxDateTimeProperty>);
    r.Register("TDate", nullptr, QString(), &vdxNewPropertyEditor<TvdxDateProperty>);
    r.Register("TTime", nullptr, QString(), &vdxNewPropertyEditor<TvdxTimeProperty>);
    r.Register("TvdxStringClassName", nullptr, QString(), &vdxNewPropertyEditor<TvdxClassNameProperty>);
}

TvdxPropertyEditorCollection &vdxPropertyEditorRegistry()
{
    // Created on first use, with the standard editors in place before a caller can add its own. It
    // is not deleted, so it can still be used by destructors that run at exit.
    static TvdxPropertyEditorCollection *registry = [] {
        auto *r = new TvdxPropertyEditorCollection;
        registerStandardEditors(*r);
        return r;
    }();
    return *registry;
}

TvdxExportFilterCollection &vdxExportFilterRegistry()
{
    static TvdxExportFilterCollection registry;
    return registry;
}

TvdxWizardCollection &vdxWizardRegistry()
{
    static TvdxWizardCollection registry;
    return registry;
}

// ---------------------------------------------------------------------------
TvdxPropertyEditor::TvdxPropertyEditor(TvdxCustomDesigner *designer) : FDesigner(designer) {}

TvdxPropertyEditor::~TvdxPropertyEditor() = default;

// Shared lists waiting from earlier calls are taken in first, which keeps the objects in the order
// they were added. The three lists run in parallel and must grow together. The plain pointer in
// FCompIds still identifies an object after its QPointer has become null.
void TvdxPropertyEditor::Add(QObject *component, const QMetaProperty &prop)
{
    takeShared();
    FCompList.append(QPointer<QObject>(component));
    FCompIds.append(component);
    FPropList.append(prop);
}

// Just notes the list; the objects are copied when someone asks for them. A list that is empty is
// dropped unless it has work pending that may yet fill it.
void TvdxPropertyEditor::AddShared(const TvdxSharedObjects &objects, const QMetaProperty &prop)
{
    if (objects && (!objects->Objects.isEmpty() || objects->Pending))
        FShared.emplace_back(objects, prop);
}

void TvdxPropertyEditor::takeShared() const
{
    // Pending work adds records of its own (to this editor too): they are
    // taken in the order they come, as if added before.
    while (!FShared.empty()) {
        // Moved out before the loop, since pending work may append to FShared while it runs. The
        // outer loop picks those additions up.
        const auto shared = std::move(FShared);
        FShared.clear();
        for (const auto &[objects, prop] : shared) {
            // Cleared before it is called, so the work runs once even if it leads back here or the
            // list is shared by several editors.
            if (objects->Pending)
                std::exchange(objects->Pending, nullptr)();
            FCompList.append(objects->Objects);
            FCompIds.append(objects->Ids);
            FPropList.reserve(FPropList.size() + objects->Objects.size());
            for (qsizetype i = 0; i < objects->Objects.size(); ++i)
                FPropList.append(prop);
        }
    }
}

// The objects may be added by this very call, so the lists are read through here and PropList()
// and not through the fields.
const QList<QPointer<QObject>> &TvdxPropertyEditor::CompList() const
{
    takeShared();
    return FCompList;
}

const QList<QMetaProperty> &TvdxPropertyEditor::PropList() const
{
    takeShared();
    return FPropList;
}

// Replaces each object with its counterpart in the map, found by the remembered address because
// the object itself may be gone. It stops at the first one that has none, with the entries before
// it already changed, so after false the lists should not be used further.
bool TvdxPropertyEditor::RebindObjects(QList<QPointer<QObject>> &objects, QList<const QObject *> &ids,
                                       const QHash<const QObject *, QObject *> &to)
{
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const auto it = to.constFind(ids[i]);
        if (it == to.constEnd())
            return false;
        objects[i] = it.value();
        ids[i] = it.value();
    }
    return true;
}

// The property list stays as it is, so the new objects have to be of classes that have the same
// properties.
bool TvdxPropertyEditor::Rebind(const QHash<const QObject *, QObject *> &to)
{
    takeShared();
    if (!RebindObjects(FCompList, FCompIds, to))
        return false;
    // A value list read from the old objects is read again when opened.
    FValues.clear();
    return true;
}

TvdxComponent *TvdxPropertyEditor::vdComponent() const { return qobject_cast<TvdxComponent *>(Component()); }

// Steps to the next value in the list and wraps round: a boolean at True, the last of two, goes to
// False. A current value that is not in the list goes to the first. False means there was nothing
// to choose from.
bool TvdxPropertyEditor::Edit()
{
    GetValues();
    if (FValues.isEmpty())
        return false;
    const int i = int(FValues.indexOf(GetValue()));
    const int next = (i < 0 || i == FValues.size() - 1) ? 0 : i + 1;
    SetValue(FValues[next]);
    return true;
}

// Clears the list, so overrides that call this first can be opened repeatedly without piling up
// entries.
void TvdxPropertyEditor::GetValues()
{
    FValues.clear();
    FSorted = (GetAttributes() & paSortList) != 0;
}

void TvdxPropertyEditor::OnDrawLBItem(Canvas &canvas, int index, const TRect &r)
{
    canvas.FillRect(r);
    // The row is cleared even for an index out of range. The text starts ItemHeight + 4 in, which
    // leaves room at the left for a swatch such as the colour editor's.
    if (index >= 0 && index < FValues.size())
        canvas.TextOut(r.Left + ItemHeight + 4, r.Top + 1, FValues[index]);
    canvas.pen().color = clGray;
}

void TvdxPropertyEditor::OnDrawItem(Canvas &canvas, const TRect &r)
{
    canvas.TextOut(r.Left + ItemHeight - 2, r.Top, GetValue());
    canvas.pen().color = clGray;
}

// Throws, so the setters that call it do not go on to write a value.
void TvdxPropertyEditor::invalidValue() const
{
    throw EPropertyValueError(GetResStrByName(QStringLiteral("prInvProp")));
}

double TvdxPropertyEditor::GetFloatValue() const
{
    QObject *c = Component();
    return c ? PropInfo().read(c).toDouble() : 0;
}

// Brings integers, enumerations, flags and characters to one integer form; a QChar gives its
// character code. Without an object the value is 0.
qint64 TvdxPropertyEditor::GetOrdValue() const
{
    QObject *c = Component();
    if (!c)
        return 0;
    const QVariant v = PropInfo().read(c);
    if (PropInfo().isEnumType() || PropInfo().isFlagType())
        return v.toInt();
    if (v.metaType().id() == QMetaType::QChar)
        return v.value<QChar>().unicode();
    return v.toLongLong();
}

qint64 TvdxPropertyEditor::GetInt64Value() const { return GetOrdValue(); }

QString TvdxPropertyEditor::GetStrValue() const
{
    QObject *c = Component();
    return c ? PropInfo().read(c).toString() : QString();
}

// Objects that have been destroyed and properties that can't be written are passed over, here as
// in the other setters.
void TvdxPropertyEditor::SetFloatValue(double value)
{
    const auto &comps = CompList();
    const auto &props = PropList();
    for (int i = 0; i < comps.size(); ++i)
        if (comps[i] && props[i].isWritable())
            props[i].write(comps[i], value);
}

// Writes one value to all the edited objects. With a designer, inspector updates are held back for
// all but the last, so editing 50 objects does not refresh it 50 times.
void TvdxPropertyEditor::SetOrdValue(qint64 value)
{
    const auto &comps = CompList();
    const auto &props = PropList();
    const bool batch = FDesigner && !comps.isEmpty();
    if (batch)
        FDesigner->DisableInspectorUpdate();
    for (int i = 0; i < comps.size(); ++i) {
        // Has to stand before the skip below: if the last object is gone or read-only, updates
        // must be enabled all the same.
        if (batch && i == comps.size() - 1)
            FDesigner->EnableInspectorUpdate();
        if (!comps[i] || !props[i].isWritable())
            continue;
        const QMetaProperty &p = props[i];
        QVariant v;
        if (p.metaType().id() == QMetaType::QChar) {
            v = QVariant::fromValue(QChar(char16_t(value)));
        } else if (p.isEnumType() || p.isFlagType()) {
            v = QVariant(int(value));
        } else {
            v = QVariant(value);
            // Brings the 64-bit value to the property's own type, such as int or bool, before it
            // is written.
            v.convert(p.metaType());
        }
        p.write(comps[i], v);
    }
}

void TvdxPropertyEditor::SetStrValue(const QString &value)
{
    const auto &comps = CompList();
    const auto &props = PropList();
    for (int i = 0; i < comps.size(); ++i)
        if (comps[i] && props[i].isWritable())
            props[i].write(comps[i], value);
}

// ---------------------------------------------------------------------------
TvdxComponentEditor::TvdxComponentEditor(TvdxComponent *component, TvdxCustomDesigner *designer, QMenu *menu)
    : FComponent(component), FDesigner(designer), FMenu(menu)
{
}

TvdxComponentEditor::~TvdxComponentEditor() = default;

// The tag is stored as the action's data, by which a handler can tell the items apart. An item is
// checkable only if it starts checked. Without a parent or a menu of its own the result is null.
QAction *TvdxComponentEditor::AddMenuItem(const QString &caption, int tag, bool checked, QMenu *parent)
{
    QMenu *target = parent ? parent : FMenu;
    if (!target)
        return nullptr;
    QAction *action = target->addAction(caption);
    action->setData(tag);
    action->setCheckable(checked);
    action->setChecked(checked);
    return action;
}

// ---------------------------------------------------------------------------
QString TvdxIntegerProperty::GetValue() { return QString::number(GetOrdValue()); }

void TvdxIntegerProperty::SetValue(const QString &value) { SetOrdValue(StrToInt(value)); }

QString TvdxInt64Property::GetValue() { return QString::number(GetInt64Value()); }

void TvdxInt64Property::SetValue(const QString &value) { SetOrdValue(StrToInt64(value)); }

QString TvdxFloatProperty::GetValue() { return FloatToStr(GetFloatValue()); }

void TvdxFloatProperty::SetValue(const QString &value)
{
    const QChar sep = DefaultFormatSettings().DecimalSeparator;
    QString text = value;
    // Comma and point both become the decimal separator, so "1,5" and "1.5" read the same under
    // either setting. Thousands separators can't be used for that reason.
    text.replace(u',', sep).replace(u'.', sep);
    SetFloatValue(StrToFloat(text.trimmed()));
}

QString TvdxCharProperty::GetValue()
{
    const qint64 code = GetOrdValue();
    // Codes from 33 to 255 are shown as the character itself, others by number: a space is "#32",
    // a tab "#9".
    if (code >= 33 && code <= 255)
        return QString(QChar(char16_t(code)));
    return QStringLiteral("#%1").arg(code);
}

// Reads back what GetValue shows, and empty text as code 0. A single character is tested before
// the number form, so "#" alone is the character itself while "#13" is code 13.
void TvdxCharProperty::SetValue(const QString &value)
{
    if (value.isEmpty()) {
        SetOrdValue(0);
    } else if (value.size() == 1) {
        SetOrdValue(value[0].unicode());
    } else if (value[0] == u'#') {
        int code = 0;
        if (!TryStrToInt(value.mid(1), code) || code < 0 || code > 0xFFFF)
            invalidValue();
        SetOrdValue(code);
    } else {
        invalidValue();
    }
}

// Booleans are enumerations of False and True; Qt gives them no enumerator.
static bool vdxDsgnIntfIsBool(const QMetaProperty &p) { return p.metaType().id() == QMetaType::Bool; }

QString TvdxEnumProperty::GetValue()
{
    if (vdxDsgnIntfIsBool(PropInfo()))
        return GetOrdValue() ? QStringLiteral("True") : QStringLiteral("False");
    const QMetaEnum e = PropInfo().enumerator();
    const char *key = e.valueToKey(int(GetOrdValue()));
    // A value without a name, such as a combination or a number out of range, is shown as a
    // number.
    return key ? QString::fromLatin1(key) : QString::number(GetOrdValue());
}

void TvdxEnumProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    if (vdxDsgnIntfIsBool(PropInfo())) {
        FValues << QStringLiteral("False") << QStringLiteral("True");
        return;
    }
    const QMetaEnum e = PropInfo().enumerator();
    for (int i = 0; i < e.keyCount(); ++i)
        FValues.append(QString::fromLatin1(e.key(i)));
}

void TvdxEnumProperty::SetValue(const QString &value)
{
    if (vdxDsgnIntfIsBool(PropInfo())) {
        const QString v = value.trimmed();
        if (v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            SetOrdValue(1);
        else if (v.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            SetOrdValue(0);
        else
            invalidValue();
        return;
    }
    const QMetaEnum e = PropInfo().enumerator();
    bool ok = false;
    // Names are matched with their case here, unlike True and False above.
    const int v = e.keyToValue(value.toLatin1().constData(), &ok);
    if (!ok)
        invalidValue();
    SetOrdValue(v);
}

QString TvdxSetProperty::GetValue()
{
    const QMetaEnum e = PropInfo().enumerator();
    const qint64 bits = GetOrdValue();
    QStringList names;
    for (int i = 0; i < e.keyCount(); ++i)
        if (e.value(i) != 0 && (bits & e.value(i)) == e.value(i))
            names.append(QString::fromLatin1(e.key(i)));
    return u'[' + names.join(u',') + u']';
}

// element is the position of a bit and not its mask: element 3 stands for the key with value 8.
TvdxSetElementProperty::TvdxSetElementProperty(TvdxCustomDesigner *designer, int element)
    : TvdxPropertyEditor(designer), FElement(element)
{
}

QString TvdxSetElementProperty::GetName()
{
    const QMetaEnum e = PropInfo().enumerator();
    const char *key = e.valueToKey(1 << FElement);
    return key ? QString::fromLatin1(key) : QString::number(FElement);
}

QString TvdxSetElementProperty::GetValue()
{
    return (GetOrdValue() & (qint64(1) << FElement)) ? QStringLiteral("True") : QStringLiteral("False");
}

void TvdxSetElementProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    FValues << QStringLiteral("False") << QStringLiteral("True");
}

// Changes one bit in the set read from Component() and writes the whole set back. With several
// objects edited they all end up with that same set.
void TvdxSetElementProperty::SetValue(const QString &value)
{
    qint64 bits = GetOrdValue();
    if (value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        bits |= qint64(1) << FElement;
    else if (value.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        bits &= ~(qint64(1) << FElement);
    else
        invalidValue();
    SetOrdValue(bits);
}

// Shows the class name in brackets, as "(TvdFont)"; an object has no text form of its own here.
QString TvdxClassProperty::GetValue()
{
    QByteArray type = PropInfo().typeName();
    type.replace('*', QByteArray());
    return u'(' + QString::fromLatin1(type.trimmed()) + u')';
}

QString TvdxColorProperty::GetValue() { return ColorToString(TColor(GetOrdValue())); }

void TvdxColorProperty::OnDrawLBItem(Canvas &canvas, int index, const TRect &r)
{
    TvdxPropertyEditor::OnDrawLBItem(canvas, index, r);
    TColor color = 0;
    // A name that gives no colour keeps its text and gets no swatch.
    if (index < 0 || index >= FValues.size() || !IdentToColor(FValues[index], color))
        return;
    const CanvasBrush saved = canvas.brush();
    canvas.brush().color = color;
    // A row 16 high gets a swatch 12 wide and high, two pixels in from the edges. The brush is
    // saved and put back, as the base class fills the next row with it.
    const int side = r.Bottom - r.Top - 4;
    canvas.pen().color = clBlack;
    canvas.Rectangle(r.Left + 2, r.Top + 2, r.Left + 2 + side, r.Top + 2 + side);
    canvas.setBrush(saved);
    canvas.pen().color = clGray;
}

void TvdxColorProperty::OnDrawItem(Canvas &canvas, const TRect &r)
{
    TvdxPropertyEditor::OnDrawItem(canvas, r);
    const CanvasBrush saved = canvas.brush();
    canvas.brush().color = TColor(GetOrdValue());
    canvas.pen().color = clBlack;
    // Also a square: in a row 20 high it is 15 wide, and from Top + 1 to Bottom - 4 it is 15 high.
    canvas.Rectangle(r.Left, r.Top + 1, r.Left + r.Bottom - r.Top - 5, r.Bottom - 4);
    canvas.setBrush(saved);
    canvas.pen().color = clGray;
}

void TvdxColorProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    static const char *const names[] = {
        "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver", "clRed",
        "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite", "clMoneyGreen", "clSkyBlue", "clCream",
        "clMedGray", "clActiveBorder", "clActiveCaption", "clAppWorkSpace", "clBackground", "clBtnFace",
        "clBtnHighlight", "clBtnShadow", "clBtnText", "clCaptionText", "clDefault", "clGradientActiveCaption",
        "clGradientInactiveCaption", "clGrayText", "clHighlight", "clHighlightText", "clHotLight",
        "clInactiveBorder", "clInactiveCaption", "clInactiveCaptionText", "clInfoBk", "clInfoText", "clMenu",
        "clMenuBar", "clMenuHighlight", "clMenuText", "clNone", "clScrollBar", "cl3DDkShadow", "cl3DLight",
        "clWindow", "clWindowFrame", "clWindowText"};
    // Only the names this platform knows.
    for (const char *name : names) {
        TColor c = 0;
        if (IdentToColor(QString::fromLatin1(name), c))
            FValues.append(QString::fromLatin1(name));
    }
}

// Names are tried first; other text has to be a number, which allows colours that have no name.
void TvdxColorProperty::SetValue(const QString &value)
{
    TColor color = 0;
    if (IdentToColor(value, color)) {
        SetOrdValue(color);
        return;
    }
    SetOrdValue(StrToInt(value));
}

// The position in the table is the value, so the order must not change. The count of 15 is written
// out in GetValue and SetValue and has to follow when a name is added.
static const char *const kModalResults[] = {"mrNone",  "mrOk",    "mrCancel",   "mrAbort",     "mrRetry",
                                            "mrIgnore", "mrYes",   "mrNo",       "mrClose",     "mrHelp",
                                            "mrTryAgain", "mrContinue", "mrAll", "mrNoToAll", "mrYesToAll"};

QString TvdxModalResultProperty::GetValue()
{
    const qint64 v = GetOrdValue();
    if (v >= 0 && v < 15)
        return QString::fromLatin1(kModalResults[v]);
    return QString::number(v);
}

void TvdxModalResultProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    for (const char *name : kModalResults)
        FValues.append(QString::fromLatin1(name));
}

void TvdxModalResultProperty::SetValue(const QString &value)
{
    for (int i = 0; i < 15; ++i)
        if (value.compare(QString::fromLatin1(kModalResults[i]), Qt::CaseInsensitive) == 0) {
            SetOrdValue(i);
            return;
        }
    // Empty text counts as 0, which is mrNone.
    SetOrdValue(StrToInt(value.isEmpty() ? QStringLiteral("0") : value));
}

// Zero stands for no date and is shown as empty text, which SetValue turns back into 0. The date
// and time editors below do the same.
QString TvdxDateTimeProperty::GetValue()
{
    const double v = GetFloatValue();
    return v == 0 ? QString() : DateTimeToStr(v);
}

void TvdxDateTimeProperty::SetValue(const QString &value)
{
    SetFloatValue(value.isEmpty() ? 0 : StrToDateTime(value));
}

QString TvdxDateProperty::GetValue()
{
    const double v = GetFloatValue();
    return v == 0 ? QString() : DateToStr(v);
}

void TvdxDateProperty::SetValue(const QString &value) { SetFloatValue(value.isEmpty() ? 0 : StrToDate(value)); }

QString TvdxTimeProperty::GetValue()
{
    const double v = GetFloatValue();
    return v == 0 ? QString() : TimeToStr(v);
}

void TvdxTimeProperty::SetValue(const QString &value) { SetFloatValue(value.isEmpty() ? 0 : StrToTime(value)); }

// ---------------------------------------------------------------------------
QString TvdxComponentProperty::GetValue()
{
    QObject *c = Component();
    if (!c)
        return QString();
    // A property that is null or holds something other than a TvdComponent gives empty text.
    auto *ref = qobject_cast<TvdComponent *>(PropInfo().read(c).value<QObject *>());
    return ref ? ref->Name() : QString();
}

// Offers the named components that fit the property's class, from the page the edited object is
// on, or from the object's own children if it has no page. The object itself is left out, so it
// can't be picked as its own reference.
void TvdxComponentProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    QObject *edited = Component();
    if (!edited)
        return;
    const QMetaObject *refClass = PropInfo().metaType().metaObject();
    TvdComponent *scope = qobject_cast<TvdComponent *>(edited);
    if (auto *rc = qobject_cast<TvdxComponent *>(edited))
        if (TvdxPage *page = rc->Page())
            scope = page;
    if (!scope)
        return;
    // A std::function because the lambda calls itself; it goes down through all levels of
    // children.
    std::function<void(TvdComponent *)> walk = [&](TvdComponent *n) {
        for (TvdComponent *child : n->GetChildren()) {
            if (child != edited && !child->Name().isEmpty() && (!refClass || child->metaObject()->inherits(refClass)))
                FValues.append(child->Name());
            walk(child);
        }
    };
    walk(scope);
    FValues.sort(Qt::CaseInsensitive);
}

// Looks the name up in the whole report, so a component on another page can be typed though the
// list does not offer it. Without a report the search starts at the edited object. Empty text
// clears the reference, an unknown name is refused.
void TvdxComponentProperty::SetValue(const QString &value)
{
    QObject *ref = nullptr;
    if (!value.isEmpty()) {
        auto *rc = qobject_cast<TvdxComponent *>(Component());
        TvdxReport *report = rc ? rc->Report() : nullptr;
        TvdComponent *top = report ? static_cast<TvdComponent *>(report) : qobject_cast<TvdComponent *>(Component());
        ref = top ? top->FindObject(value) : nullptr;
        if (!ref)
            invalidValue();
    }
    const auto &comps = CompList();
    const auto &props = PropList();
    for (int i = 0; i < comps.size(); ++i)
        if (comps[i] && props[i].isWritable()) {
            QVariant v = QVariant::fromValue(ref);
            // The pointer is held as a QObject pointer and has to become the property's own
            // pointer type before it is written.
            v.convert(props[i].metaType());
            props[i].write(comps[i], v);
        }
}

void TvdxFontNameProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    FValues = QFontDatabase::families();
}

namespace {
struct IdentValue {
    const char *name;
    int value;
};

const IdentValue kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},     {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},  {"JOHAB_CHARSET", 130},    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},    {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},   {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

const IdentValue kCursors[] = {
    {"crDefault", 0},     {"crArrow", -2},     {"crCross", -3},      {"crIBeam", -4},    {"crSizeNESW", -6},
    {"crSizeNS", -7},     {"crSizeNWSE", -8},  {"crSizeWE", -9},     {"crUpArrow", -10}, {"crHourGlass", -11},
    {"crDrag", -12},      {"crNoDrop", -13},   {"crHSplit", -14},    {"crVSplit", -15},  {"crMultiDrag", -16},
    {"crSQLWait", -17},   {"crNo", -18},       {"crAppStart", -19},  {"crHelp", -20},    {"crHandPoint", -21},
    {"crSizeAll", -22},   {"crNone", -1},
};

template <size_t N>
bool identToValue(const IdentValue (&table)[N], const QString &text, int &value)
{
    for (const auto &e : table)
        if (text.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            value = e.value;
            return true;
        }
    return false;
}

template <size_t N>
const char *valueToIdent(const IdentValue (&table)[N], qint64 value)
{
    // Returns the first name with this value, or null, on which the callers fall back to the
    // number.
    for (const auto &e : table)
        if (e.value == value)
            return e.name;
    return nullptr;
}
} // namespace

QString TvdxFontCharsetProperty::GetValue()
{
    const qint64 v = GetOrdValue();
    const char *name = valueToIdent(kCharsets, v);
    return name ? QString::fromLatin1(name) : QString::number(v);
}

void TvdxFontCharsetProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    for (const auto &e : kCharsets)
        FValues.append(QString::fromLatin1(e.name));
}

void TvdxFontCharsetProperty::SetValue(const QString &value)
{
    int v = 0;
    // A value without a name is shown as a number by GetValue, and numbers are taken here, so it
    // can be edited without loss.
    SetOrdValue(identToValue(kCharsets, value, v) ? v : StrToInt(value));
}

QString TvdxCursorProperty::GetValue()
{
    const qint64 v = GetOrdValue();
    const char *name = valueToIdent(kCursors, v);
    return name ? QString::fromLatin1(name) : QString::number(v);
}

void TvdxCursorProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    for (const auto &e : kCursors)
        FValues.append(QString::fromLatin1(e.name));
}

void TvdxCursorProperty::SetValue(const QString &value)
{
    int v = 0;
    SetOrdValue(identToValue(kCursors, value, v) ? v : StrToInt(value));
}

// ---------------------------------------------------------------------------
namespace {
// Modifier bits, which lie above the low byte that holds the key code.
constexpr int scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// Names the key codes that have a text form, empty for the rest. Letters and digits are their own
// codes, and 112 to 123 become F1 to F12. vdxTextToShortCut searches these same names, so a key
// added here can also be read.
QString keyName(int key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return QString(QChar(key));
    if (key >= 112 && key <= 123)
        return QStringLiteral("F%1").arg(key - 111);
    static const IdentValue names[] = {
        {"BkSp", 8},   {"Tab", 9},    {"Enter", 13}, {"Esc", 27},  {"Space", 32}, {"PgUp", 33}, {"PgDn", 34},
        {"End", 35},   {"Home", 36},  {"Left", 37},  {"Up", 38},   {"Right", 39},  {"Down", 40}, {"Ins", 45},
        {"Del", 46},
    };
    const char *n = valueToIdent(names, key);
    return n ? QString::fromLatin1(n) : QString();
}
} // namespace

// Puts the modifiers before the key in a fixed order: 0x6041 becomes "Shift+Ctrl+A". If the key
// has no name the result is empty, whatever the modifiers.
QString vdxShortCutToText(int shortCut)
{
    const QString key = keyName(shortCut & 0xFF);
    if (key.isEmpty())
        return QString();
    QString text;
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + key;
}

// The reverse of vdxShortCutToText, ignoring case; an unknown key gives 0, which means no
// shortcut.
int vdxTextToShortCut(const QString &text)
{
    QString rest = text.trimmed();
    int mods = 0;
    // Repeats until no prefix is left, so modifiers may come in any order. "Alt+Shift+F4" loses
    // "Alt+" in the first pass and "Shift+" in the second, leaving F4, which gives 0xA073.
    for (bool again = true; again;) {
        again = false;
        for (const auto &[prefix, bit] : {std::pair{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}})
            if (rest.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
                rest = rest.mid(int(qstrlen(prefix)));
                mods |= bit;
                again = true;
            }
    }
    // Tries the codes and compares their names, which saves a second table for reading.
    for (int key = 1; key < 256; ++key) {
        const QString name = keyName(key);
        if (!name.isEmpty() && name.compare(rest, Qt::CaseInsensitive) == 0)
            return key | mods;
    }
    return 0;
}

QString TvdxShortCutProperty::GetValue()
{
    const int v = int(GetOrdValue());
    return v == 0 ? QStringLiteral("(None)") : vdxShortCutToText(v);
}

// Offers a selection of 109 entries and not every possible combination; SetValue also takes others
// that are typed in.
void TvdxShortCutProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    FValues.append(QStringLiteral("(None)"));
    for (int mods : {scCtrl, scCtrl | scAlt})
        for (int k = 'A'; k <= 'Z'; ++k)
            FValues.append(vdxShortCutToText(k | mods));
    for (int mods : {0, scCtrl, scShift, scShift | scCtrl})
        for (int k = 112; k <= 123; ++k)
            FValues.append(vdxShortCutToText(k | mods));
    for (int sc : {45, scShift | 45, scCtrl | 45, 46, scShift | 46, scCtrl | 46, scAlt | 8, scShift | scAlt | 8})
        FValues.append(vdxShortCutToText(sc));
}

void TvdxShortCutProperty::SetValue(const QString &value)
{
    if (value.isEmpty() || value.compare(QStringLiteral("(None)"), Qt::CaseInsensitive) == 0)
        SetOrdValue(0);
    else
        SetOrdValue(vdxTextToShortCut(value));
}

// Holds the function that shows the font dialog, to be set from outside. Until then
// TvdxFontProperty::Edit returns false.
TvdxFontDialogRunner &vdxFontDialogRunner()
{
    static TvdxFontDialogRunner runner;
    return runner;
}

bool TvdxFontProperty::Edit()
{
    auto &run = vdxFontDialogRunner();
    QObject *c = Component();
    auto *font = c ? qobject_cast<TvdPersistent *>(PropInfo().read(c).value<QObject *>()) : nullptr;
    if (!run || !font)
        return false;
    // The dialog works on a copy, so a cancelled one leaves the objects untouched.
    TvdFont edited;
    edited.Assign(font);
    if (!run(&edited))
        return false;
    // The symbol set is what the dialog reports for fonts it cannot classify.
    if (auto *old = qobject_cast<TvdFont *>(font); old && edited.Charset() == 2)
        edited.SetCharset(old->Charset());
    const auto &comps = CompList();
    const auto &props = PropList();
    // The fonts are changed in place through Assign and not written as properties, so a property
    // without a setter works as well. Each object keeps its own font object.
    for (int i = 0; i < comps.size(); ++i)
        if (comps[i])
            if (auto *f = qobject_cast<TvdPersistent *>(props[i].read(comps[i]).value<QObject *>()))
                f->Assign(&edited);
    return true;
}

void TvdxClassNameProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    // The object itself says which classes it takes, through an interface reached by dynamic_cast;
    // one without it, or no object, leaves the list empty.
    auto *container = dynamic_cast<IStringClassNameContainer *>(Component());
    if (!container)
        return;
    const QList<const QMetaObject *> classes = container->GetSupportedClasses();
    for (int i = 0; i < classes.size(); ++i) {
        if (classes[i])
            FValues.append(QString::fromLatin1(classes[i]->className()));
        else if (i == 0)
            FValues.append(QString());
    }
}

void TvdxClassNameProperty::SetValue(const QString &value)
{
    SetStrValue(value);
    // Comes after the write, so the inspector reads the new value.
    if (FDesigner)
        FDesigner->UpdateInspector();
}
