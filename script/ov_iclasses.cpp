/*
 * Lets scripts work with host objects: helpers read and write Qt properties, run host callbacks,
 * hook up events and index arrays or strings. A class variable owns the helpers of one class and
 * finds them by name, going on to the ancestor named at registration. A helper is used in steps:
 * SetHelperContext gives it the parent variable, parent value and program, its parameters are
 * filled, and then GetValue or SetValue works on that state. Properties, methods and events turn
 * the parent value into an object through ovValueToObject. Property writes and host calls are
 * reported to TvdxWriteWatch before they happen. Assigning an event puts an adapter into a
 * program, and the adapter runs the script procedure when the host calls it.
 */
#include "script/ov_iclasses.h"

#include "core/vdPersistent.h"
#include "core/vdxWriteWatch.h"
#include "script/ov_iclassesrtti.h"
#include "script/ov_iconst.h"

#include <algorithm>

namespace {

// QString::arg looks for marks like %1 and would leave %s alone, so these patterns are filled by
// plain replacement. Each %s in the pattern gets the same argument.
QString fmtS(const QString &pattern, const QString &arg)
{
    QString s = pattern;
    return s.replace(QLatin1String("%s"), arg);
}

// A member reached through nil fails like a method called on nil: quietly
// reading 0 or dropping the value would let a wrong report pass for a good one.
[[noreturn]] void nilRead(const QString &member)
{
    throw EovNilObjectError(QStringLiteral("Cannot read %1 of a nil object").arg(member));
}

[[noreturn]] void nilAssign(const QString &member)
{
    throw EovNilObjectError(QStringLiteral("Cannot assign %1 of a nil object").arg(member));
}

// Picks the script type for a property kind. typeName is cleared first and filled for
// enumerations, sets and objects, so a name left over from an earlier property cannot stay. A kind
// without its own case counts as an integer.
TovVarType propVarType(const TvdPropInfo &info, QString &typeName)
{
    typeName.clear();
    switch (info.kind) {
    case TvdPropKind::Char:
        return fvtChar;
    case TvdPropKind::Boolean:
        return fvtBool;
    case TvdPropKind::Enumeration:
    case TvdPropKind::Set: {
        // A set goes by its own name (TFontStyles), not its element's (TFontStyle):
        // that is the name its constants carry.
        const QMetaEnum e = vdPropEnum(info);
        // Without a valid QMetaEnum the property's declared type name is the one name left to use.
        if (!e.isValid())
            typeName = QString::fromLatin1(info.prop.typeName());
        else
            typeName = QString::fromLatin1(info.kind == TvdPropKind::Set ? e.name() : e.enumName());
        // An enumeration named like a boolean becomes fvtBool. That type later makes
        // TovPropertyHelper::GetValue return a real boolean and writePublished take its boolean
        // branch.
        if (typeName.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0
            || typeName.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0)
            return fvtBool;
        return fvtEnum;
    }
    case TvdPropKind::Float:
        return fvtFloat;
    case TvdPropKind::String:
    case TvdPropKind::StringList:
        return fvtString;
    case TvdPropKind::Object: {
        typeName = ovClassScriptName(vdObjectPropClass(info));
        return fvtClass;
    }
    case TvdPropKind::Variant:
        return fvtVariant;
    case TvdPropKind::Int64:
        return fvtInt64;
    default:
        return fvtInt;
    }
}

// Ordinal kinds all leave as a plain int, so a set reads as its bit mask and a boolean as a number
// that TovPropertyHelper::GetValue still has to convert.
Variant readPublished(QObject *obj, const TvdPropInfo &info)
{
    switch (info.kind) {
    case TvdPropKind::Integer:
    case TvdPropKind::Enumeration:
    case TvdPropKind::Boolean:
    case TvdPropKind::Set:
        return Variant(int(vdGetOrdProp(obj, info)));
    case TvdPropKind::Object: {
        TvdPersistent *o = vdGetObjectProp(obj, info);
        // A nil object reads as integer 0, which ovValueToObject accepts as nil when the value
        // comes back.
        return o ? Variant::fromObject(o) : Variant(0);
    }
    case TvdPropKind::Char:
        // The stored code becomes a one-character string: 65 reads as "A". Code 0 reads as a
        // string holding one null character, not as an empty string.
        return Variant(QString(QChar(char16_t(vdGetOrdProp(obj, info)))));
    case TvdPropKind::Float:
        return Variant(info.prop.read(obj).toDouble());
    case TvdPropKind::String:
        return Variant(info.prop.read(obj).toString());
    case TvdPropKind::StringList:
        // A string list travels as one text with CR LF between the entries; writePublished splits
        // it again.
        return Variant(info.prop.read(obj).toStringList().join(QLatin1String("\r\n")));
    case TvdPropKind::Variant:
        return info.prop.read(obj).value<Variant>();
    case TvdPropKind::Int64:
        return Variant::fromInt64(info.prop.read(obj).toLongLong());
    // Other kinds read as an integer when QVariant can convert them, otherwise as text.
    default: {
        const QVariant v = info.prop.read(obj);
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok ? Variant(i) : Variant(v.toString());
    }
    }
}

// memberType is the type the helper was registered with. It can be fvtBool while the property
// itself is of an enumeration kind, so it is tested apart from info.kind.
void writePublished(QObject *obj, const TvdPropInfo &info, TovVarType memberType, const Variant &value)
{
    switch (info.kind) {
    case TvdPropKind::Integer:
    case TvdPropKind::Enumeration:
    case TvdPropKind::Boolean:
    case TvdPropKind::Set: {
        qint64 v;
        // For a boolean member, just a boolean true stores 1; a value of another type stores 0. A
        // 64-bit value keeps its low 32 bits, read as signed: 4294967297 stores 1 and 4294967295
        // stores -1.
        if (memberType == fvtBool)
            v = (value.isBool() && value.rawBool()) ? 1 : 0;
        else if (value.varType() == varInt64)
            v = qint32(quint32(quint64(value.rawInt())));
        else if (info.kind == TvdPropKind::Set && value.isArray()) {
            // A set constructor arrives as the array of its members, whose
            // constants already carry their bits.
            quint32 bits = 0;
            // The array's own bounds are used, so it need not start at 0. Members 1 and 4 combine
            // to 5, null members are skipped, and an empty array leaves 0, which clears the set.
            for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
                const Variant member = value.arrayGet(i);
                if (!member.isNull())
                    bits |= quint32(member.toInt());
            }
            v = qint32(bits);
        } else
            v = value.toInt();
        vdSetOrdProp(obj, info, v);
        break;
    }
    case TvdPropKind::Object:
        // A value that is neither an object nor nil throws in ovValueToObject, before the property
        // is touched.
        vdSetObjectProp(obj, info, qobject_cast<TvdPersistent *>(ovValueToObject(value)));
        break;
    case TvdPropKind::Char: {
        const QString s = value.toString();
        // The first UTF-16 unit counts and the rest of the text is dropped; an empty text stores
        // code 0.
        vdSetOrdProp(obj, info, s.isEmpty() ? 0 : s.at(0).unicode());
        break;
    }
    case TvdPropKind::Float:
        info.prop.write(obj, QVariant(value.toDouble()));
        break;
    case TvdPropKind::String:
        info.prop.write(obj, QVariant(value.toString()));
        break;
    case TvdPropKind::StringList: {
        QString s = value.toString();
        // Folding CR LF into LF lets texts with either line ending split alike: "a", CR LF, "b"
        // gives two entries without a stray CR.
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // Splitting an empty text would give a list with one empty entry, so it is turned into an
        // empty list here.
        info.prop.write(obj, QVariant(s.isEmpty() ? QStringList() : s.split(QLatin1Char('\n'))));
        break;
    }
    case TvdPropKind::Variant:
        info.prop.write(obj, QVariant::fromValue(value));
        break;
    case TvdPropKind::Int64:
        info.prop.write(obj, QVariant(value.toInt64()));
        break;
    default:
        info.prop.write(obj, QVariant(value.toInt()));
        break;
    }
}

} // namespace

// The name a class goes by in scripts: its ScriptName class info if it declares one, otherwise its
// C++ name. A null meta object gives an empty name.
QString ovClassScriptName(const QMetaObject *meta)
{
    if (!meta)
        return QString();
    // Only the class's own entry: a descendant without one keeps its own name.
    const int i = meta->indexOfClassInfo("ScriptName");
    // indexOfClassInfo also finds inherited entries, and those lie below classInfoOffset. With an
    // offset of 2, an entry found at 1 belongs to a base class and is passed over; -1 for no entry
    // fails the same test.
    if (i >= meta->classInfoOffset())
        return QString::fromLatin1(meta->classInfo(i).value());
    return QString::fromLatin1(meta->className());
}

// Goes from the given class towards its bases, so the nearest registered class wins. The result is
// null when no class in the chain is registered, or when there is no program.
TovClassVariable *ovFindClassOf(TovScript *prog, const QMetaObject *meta)
{
    for (const QMetaObject *m = meta; m && prog; m = m->superClass()) {
        // The lookup by name is the short way. Its result counts only if ClassRef is the same meta
        // object, since another class may be registered under that name.
        if (TovClassVariable *c = prog->FindClass(ovClassScriptName(m)))
            if (c->ClassRef == m)
                return c;
        // The slower way compares ClassRef alone, through the program, its parents and their
        // shared items. It is needed because a class variable is created under the C++ class name,
        // while the lookup above asks for the ScriptName.
        for (TovScript *p = prog; p; p = p->Parent())
            for (TovScript *q : {p, p->SharedItems()})
                for (int i = 0; q && i < q->Count(); ++i)
                    if (auto *c = dynamic_cast<TovClassVariable *>(q->Items(i)); c && c->ClassRef == m)
                        return c;
    }
    return nullptr;
}

// The one place that decides what counts as an object reference. Empty, null and ordinal 0 are
// nil, an object comes back through checkedObject, and anything else throws: integer 5 is an
// error, not an address.
QObject *ovValueToObject(const Variant &value)
{
    if (value.isEmptyOrNull())
        return nullptr;
    if (value.isObject())
        return value.checkedObject();
    if (value.isOrdinal() && value.toInt64() == 0)
        return nullptr;
    // Numbers are never turned into object references.
    throw EovClassError(QStringLiteral("Invalid object reference: %1").arg(VarTypeAsText(value.varType())));
}

// An object can be owned in three ways: by a QObject parent, by a component's Owner, or, for an
// XML wrapper, through the wrapped item sitting under a parent item. obj must not be null.
bool ovHasOwner(const QObject *obj)
{
    if (obj->parent())
        return true;
    if (auto *c = qobject_cast<const TvdComponent *>(obj); c && c->Owner())
        return true;
    if (auto *x = qobject_cast<const TovHostXMLItem *>(obj); x && x->Item() && x->Item()->Parent())
        return true;
    return false;
}

// Freeing nil does nothing. An owned object is refused with an error, because its owner would be
// left to delete it a second time.
void ovFreeObject(const Variant &value)
{
    QObject *obj = ovValueToObject(value);
    if (!obj)
        return;
    // Owner is tested before the QObject parent, so a component is reported by its own name, or by
    // its class name if it has none.
    if (auto *c = qobject_cast<TvdComponent *>(obj); c && c->Owner())
        throw EovClassError(QStringLiteral("Cannot free %1: it is owned by %2")
                                .arg(c->Name().isEmpty() ? c->ClassName() : c->Name(), c->Owner()->ClassName()));
    if (obj->parent())
        throw EovClassError(QStringLiteral("Cannot free %1: it is owned by %2")
                                .arg(QString::fromLatin1(obj->metaObject()->className()),
                                     QString::fromLatin1(obj->parent()->metaObject()->className())));
    delete obj;
}

// ---------------------------------------------------------------------------
void TovCustomHelper::SetHelperContext(TovCustomVariable *parentRef, const Variant &parentValue, TovScript *prog)
{
    // Find hands out the same helper object for each use of a member, so this context has to be
    // set again before every access. GetValue and SetValue work on whatever was set last.
    ParentRef = parentRef;
    ParentValue = parentValue;
    Prog = prog;
}

// ---------------------------------------------------------------------------
TovPropertyHelper::TovPropertyHelper(const QString &name, TovVarType typ, const QString &typeName,
                                     const QMetaObject *classRef, bool isPublished)
    : TovCustomHelper(name, typ, typeName), ClassRef(classRef), IsPublished(isPublished)
{
}

// Looks the name up in the object's actual class, not in ClassRef, so a descendant's own property
// is the one found. A failed lookup is remembered too, because the class is stored either way.
const TvdPropInfo *TovPropertyHelper::published(const QObject *obj)
{
    // Property lists live as long as the process: the last lookup stays valid.
    const QMetaObject *meta = obj->metaObject();
    if (meta != m_cacheMeta) {
        m_cacheInfo = vdFindProperty(meta, Name());
        m_cacheMeta = meta;
    }
    return m_cacheInfo;
}

// A published member goes through the Qt property system; otherwise the first callback that is set
// answers. With no property found and no callback, the result starts from null.
Variant TovPropertyHelper::GetValue()
{
    Variant result = Variant::null();
    QObject *obj = ovValueToObject(ParentValue);
    if (!obj)
        nilRead(Name());
    if (IsPublished) {
        if (const TvdPropInfo *info = published(obj))
            result = readPublished(obj, *info);
    } else if (OnGetValue) {
        result = OnGetValue(obj, ClassRef, UpperName());
    } else if (OnGetValueNew) {
        result = OnGetValueNew(obj, ClassRef, UpperName(), this);
    }
    // Published booleans arrive as int and callbacks may return numbers. Comparing with 0 makes
    // them real booleans: 2 becomes True and 0 becomes False.
    if (Typ == fvtBool && !result.isBool())
        result = Variant(!Variant::equals(result, Variant(0)));
    return result;
}

// The nil test comes before the read-only test: assigning through nil throws even for a read-only
// member, while on a live object such an assignment is quietly ignored.
void TovPropertyHelper::SetValue(const Variant &value)
{
    QObject *obj = ovValueToObject(ParentValue);
    if (!obj)
        nilAssign(Name());
    if (IsReadOnly)
        return;
    // Told before the write: a setter that throws may have changed part of it.
    const TvdPropInfo *info = IsPublished ? published(obj) : nullptr;
    // A callback property has no property info, so null is passed and the report covers the whole
    // object, as noteCalled does for methods.
    TvdxWriteWatch::Note(obj, info);
    if (IsPublished) {
        if (info)
            writePublished(obj, *info, Typ, value);
    } else if (OnSetValue) {
        OnSetValue(obj, ClassRef, UpperName(), value);
    } else if (OnSetValueNew) {
        OnSetValueNew(obj, ClassRef, UpperName(), value, this);
    }
}

// ---------------------------------------------------------------------------
TovMethodHelper::TovMethodHelper(const QString &syntax, TovScript *script)
    : TovCustomHelper(QString(), fvtVariant, QString()), Syntax(syntax)
{
    // The name is known only after the declaration is parsed, so the base class starts with an
    // empty one and both spellings are set here. Callbacks receive the upper-case one.
    const TovMethodDecl decl = ovParseMethodSyntax(syntax, script);
    m_name = decl.Name;
    m_upperName = decl.Name.toUpper();
    IsMacro = decl.IsMacro;
    // A procedure has no result type and keeps the fvtVariant given to the base class.
    if (decl.IsFunc) {
        Typ = decl.Typ;
        TypeName = decl.TypeName;
    }
    for (const TovParamDecl &p : decl.Params) {
        auto *param = new TovParamItem(p.Name, p.Typ, p.TypeName, p.IsOptional, p.IsVarParam);
        param->DefValue = p.DefValue;
        Add(param);
    }
}

// Finds the object and the class to pass to the callback. A null result with a class set means a
// constructor is to make a new object, and adoptConstructed relies on that same sign.
QObject *TovMethodHelper::instance(const QMetaObject **classType) const
{
    *classType = ClassRef;
    // A constructor after a class name: the host creates an object of that very class.
    if (Typ == fvtConstructor && ParentRef && ParentRef->AsClass()) {
        *classType = ParentRef->HostClass();
        // A class variable yields null unless it was used as a typecast. With a cast value
        // present, the constructor runs on that existing object instead of making a new one.
        if (ParentValue.isEmptyOrNull())
            return nullptr;
    }
    return ovValueToObject(ParentValue);
}

// Runs the callback for a method call or for reading an indexed property. Both property directions
// share one callback, told apart by the name: CELLS.GET for reading and CELLS.SET for writing.
Variant TovMethodHelper::GetValue()
{
    const QMetaObject *cls = nullptr;
    QObject *obj = instance(&cls);
    // Only an indexed property of a class insists on an object here. Other methods pass a null
    // object on to their callback, as a constructor on a class needs.
    if (IndexMethod && ClassRef && !obj)
        nilRead(Name());
    const QString name = IndexMethod ? UpperName() + QLatin1String(".GET") : UpperName();
    noteCalled(obj);
    if (OnCall) {
        const int n = ParamCount();
        // The bounds run from 0 to n - 1: two parameters give 0 to 1, and none gives 0 to -1, an
        // array without elements.
        Variant args = Variant::createArray({0, n - 1}, varVariant);
        for (int i = 0; i < n; ++i)
            args.arraySet(i, GetParam(i)->Value());
        const Variant result = OnCall(obj, cls, name, args);
        // Hands changed arguments back to the var parameters. The callback may have replaced or
        // shortened args, so its type and upper bound are tested for each element.
        for (int i = 0; i < n; ++i)
            if (GetParam(i)->IsVarParam && args.isArray() && i <= args.arrayHighBound(1))
                GetParam(i)->SetValue(args.arrayGet(i));
        adoptConstructed(obj, result);
        return result;
    }
    if (OnCallNew) {
        // This kind of callback gets the helper itself and reaches the parameters through
        // GetVParam and SetVParam, so there is nothing to copy back.
        const Variant result = OnCallNew(obj, cls, name, const_cast<TovMethodHelper *>(this));
        adoptConstructed(obj, result);
        return result;
    }
    // A method without a callback answers 0 and raises no error.
    return Variant(0);
}

// Called before the callback, so a call that throws halfway has still been reported.
void TovMethodHelper::noteCalled(QObject *obj) const
{
    // A host program's own function or method (added with no owner mark)
    // may change whatever it can reach; the library's change only their
    // object or what is handed to them.
    if (AddedBy == 0) {
        TvdxWriteWatch::NoteAnything();
        return;
    }
    // A method may change anything of its object, and a function anything
    // of the objects handed to it.
    if (obj) {
        TvdxWriteWatch::Note(obj, nullptr);
        return;
    }
    for (int i = 0; i < ParamCount(); ++i) {
        const Variant v = GetParam(i)->Value();
        if (v.isObject())
            TvdxWriteWatch::Note(v.object(), nullptr);
    }
}

// Passes a newly made object to the program. A constructor called on an instance is left out,
// since that object existed before the call.
void TovMethodHelper::adoptConstructed(const QObject *instance, const Variant &result) const
{
    // A constructor run on a class (not on an instance) made a new object.
    if (Typ == fvtConstructor && !instance && Prog && result.isObject())
        if (QObject *made = result.object())
            Prog->AdoptCreated(made);
}

// Assigning works for indexed properties only; for an ordinary method the value is ignored.
void TovMethodHelper::SetValue(const Variant &value)
{
    if (!IndexMethod)
        return;
    const QMetaObject *cls = nullptr;
    QObject *obj = instance(&cls);
    if (ClassRef && !obj)
        nilAssign(Name());
    if (IsReadOnly)
        return;
    const QString name = UpperName() + QLatin1String(".SET");
    noteCalled(obj);
    if (OnCall) {
        const int n = ParamCount();
        // The array has one slot more than there are parameters, and the assigned value goes last:
        // Cells[2, 3] := 7 passes 2, 3, 7.
        Variant args = Variant::createArray({0, n}, varVariant);
        for (int i = 0; i < n; ++i)
            args.arraySet(i, GetParam(i)->Value());
        args.arraySet(n, value);
        OnCall(obj, cls, name, args);
    } else if (OnCallNew) {
        // The value waits in m_pending while the callback runs, and the callback fetches it as the
        // parameter after the last one. It is cleared on both ways out, so a later call cannot
        // pick up an old value.
        m_pending = value;
        try {
            OnCallNew(obj, cls, name, this);
        } catch (...) {
            m_pending = Variant::null();
            throw;
        }
        m_pending = Variant::null();
    }
}

// With two parameters, indexes 0 and 1 are the parameters, 2 is the value being assigned, and 3 or
// a negative index throws.
Variant TovMethodHelper::GetVParam(int index) const
{
    if (index == ParamCount())
        return m_pending;
    if (index < 0 || index > ParamCount())
        throw EovRunError(QStringLiteral("Parameter index out of range: %1").arg(index));
    return GetParam(index)->Value();
}

// Unlike GetVParam, this refuses the index just past the parameters: the assigned value can be
// read but not replaced.
void TovMethodHelper::SetVParam(int index, const Variant &value)
{
    if (index < 0 || index >= ParamCount())
        throw EovRunError(QStringLiteral("Parameter index out of range: %1").arg(index));
    GetParam(index)->SetValue(value);
}

// ---------------------------------------------------------------------------
TovComponentHelper::TovComponentHelper(const QString &name, const QString &className)
    : TovCustomHelper(name, fvtClass, className)
{
}

// The component is looked up by name on each read and no pointer is kept, so a component that has
// gone gives an error instead of a dangling reference. A nil parent, or one that is not a
// component, ends in the same error.
Variant TovComponentHelper::GetValue()
{
    if (auto *owner = qobject_cast<TvdComponent *>(ovValueToObject(ParentValue)))
        if (TvdComponent *c = owner->FindComponent(Name()))
            return Variant::fromObject(c);
    throw EovClassError(fmtS(SComponentNotFound, Name()));
}

// The field stands for whichever component bears the name, so there is nothing to assign to.
void TovComponentHelper::SetValue(const Variant &)
{
    throw EovClassError(fmtS(SCantAssignComponentField, Name()));
}

// ---------------------------------------------------------------------------
TovCustomEvent::TovCustomEvent(QObject *instance, TovProcVariable *handler)
    : m_instance(instance), m_handler(handler), m_self(std::make_shared<TovCustomEvent *>(this))
{
}

// m_self is emptied first: a callable the host still holds then finds no adapter and does nothing.
// Disconnecting keeps the destroyed handler from running with a dead this pointer.
TovCustomEvent::~TovCustomEvent()
{
    *m_self = nullptr;
    QObject::disconnect(m_destroyed);
    // The host must not keep calling into a freed adapter.
    if (auto *host = dynamic_cast<IovEventHost *>(m_instance.data()); host && !m_eventName.isEmpty())
        host->SetScriptEvent(m_eventName, TovEventMethod());
}

// Ties the adapter to the program that holds it and to its event. Until this has run the event
// name is empty, and the destructor leaves the host's handler alone.
void TovCustomEvent::attach(TovScript *owner, const QString &eventName)
{
    m_owner = owner;
    m_eventName = eventName;
    if (m_instance) {
        // The control went away: the adapter has nothing left to serve.
        m_destroyed = QObject::connect(m_instance.data(), &QObject::destroyed, [this] {
            // destroyed is emitted from the QObject destructor, when the control's derived parts
            // are already gone. With the pointer cleared, the adapter's destructor does not try to
            // reach the IovEventHost side.
            m_instance.clear();
            if (m_owner)
                m_owner->Remove(this);
            // Comes last, after the program has let go of the adapter, because no member may be
            // used once it has run.
            delete this;
        });
    }
}

// The host may keep or copy the callable longer than the adapter lives, so it holds a weak pointer
// to the shared m_self cell and not the adapter itself. A call after the adapter is gone does
// nothing.
TovEventMethod TovCustomEvent::GetMethod()
{
    std::weak_ptr<TovCustomEvent *> self = m_self;
    return [self](QList<Variant> &args) {
        if (auto p = self.lock(); p && *p)
            (*p)->InvokeHandler(args);
    };
}

// Compares pointers without looking into m_handler, so it gives a valid answer even if the
// procedure has been deleted. Without an owner there is no list to search, and a non-null pointer
// is enough.
bool TovCustomEvent::handlerAlive() const
{
    if (!m_owner)
        return m_handler != nullptr;
    for (int i = 0; i < m_owner->Count(); ++i)
        if (m_owner->Items(i) == m_handler)
            return true;
    return false;
}

namespace {
// What a handler parameter the event does not pass holds on every call.
Variant emptyParamValue(TovVarType typ)
{
    // Gives the natural zero of the type: 0, 0.0, False or an empty text. Types without a case,
    // such as a variant, get null.
    switch (typ) {
    case fvtInt:
    case fvtEnum:
    case fvtClass:  // nil
        return Variant(0);
    case fvtInt64:
        return Variant::fromInt64(0);
    case fvtFloat:
        return Variant(0.0);
    case fvtBool:
        return Variant(false);
    case fvtChar:
    case fvtString:
        return Variant(QString());
    default:
        return Variant::null();
    }
}
} // namespace

// Runs the script procedure for an event: the arguments go into its parameters, the procedure
// runs, and the answers go back into args for the host to read.
void TovCustomEvent::InvokeHandler(QList<Variant> &args)
{
    TovProcVariable *h = m_handler;
    // The procedure was removed from its program: nothing is left to call.
    if (!h || !handlerAlive()) {
        // The adapter also unhooks itself from the host, so the event does not keep calling for a
        // procedure that no longer exists.
        m_handler = nullptr;
        if (auto *host = dynamic_cast<IovEventHost *>(m_instance.data()); host && !m_eventName.isEmpty())
            host->SetScriptEvent(m_eventName, TovEventMethod());
        return;
    }
    // An event can fire again while its own handler is still running. The running call's variables
    // are saved then and put back afterwards, so the outer call goes on with its own values; -1
    // means nothing was saved.
    const int snapshot = h->Executing() ? h->SaveLocalVariables() : -1;
    try {
        for (int i = 0; i < h->ParamCount(); ++i) {
            TovParamItem *p = h->GetParam(i);
            // Parameters beyond the event's own start afresh (their default, else
            // empty), never with the last call's values.
            if (i < args.size())
                p->SetValue(args[i]);
            else
                p->SetValue(p->IsOptional ? p->DefValue : emptyParamValue(p->Typ));
        }
        h->GetValue();
        // A handler that forgot "var" still answers through the parameter.
        for (int i = 0; i < h->ParamCount() && i < args.size(); ++i)
            if (h->GetParam(i)->IsVarParam || TakesBack(i))
                args[i] = h->GetParam(i)->Value();
    } catch (...) {
        // A failing handler must not leave the outer call with the inner call's values, so they
        // are put back before the exception goes on.
        h->RestoreLocalVariables(snapshot, true, nullptr);
        throw;
    }
    // Must follow the copying into args: restoring first would hand the host the outer call's
    // parameter values.
    h->RestoreLocalVariables(snapshot, true, nullptr);
}

// ---------------------------------------------------------------------------
TovEventHelper::TovEventHelper(const QString &name, const QMetaObject *classRef, TovEventClass eventClass)
    : TovCustomHelper(name, fvtString, QString()), ClassRef(classRef), EventClass(std::move(eventClass))
{
}

// A handler can be set but not read back, so an event reads as an empty text.
Variant TovEventHelper::GetValue()
{
    return Variant(QString());
}

// The value is the name of a script procedure, and nil or 0 takes the handler away. The previous
// handler goes before the new name is looked up, so an unknown name throws and leaves the event
// without the old one.
void TovEventHelper::SetValue(const Variant &value)
{
    QObject *obj = ovValueToObject(ParentValue);
    if (!obj)
        nilAssign(Name());
    // IovEventHost is an interface beside QObject, so it takes a dynamic_cast to reach it.
    auto *host = dynamic_cast<IovEventHost *>(obj);
    if (!host)
        throw EovClassError(QStringLiteral("Object has no event %1").arg(Name()));
    const QString text = value.isEmptyOrNull() ? QStringLiteral("0") : value.toString();

    // One adapter per object and event: the previous one goes (and detaches).
    TovScript *owner = Prog;
    // Parent programs are searched too, because an adapter lives where its procedure is declared.
    // Counting down keeps the index valid when an item is removed.
    for (TovScript *p = Prog; p; p = p->Parent())
        for (int i = p->Count() - 1; i >= 0; --i)
            if (auto *old = dynamic_cast<TovCustomEvent *>(p->Items(i));
                old && old->Instance() == obj && old->EventName() == UpperName()) {
                p->Remove(old);
                delete old;  // clears the host's handler
            }

    if (text == QLatin1String("0")) {
        // Also clears a handler for which the loop above found no adapter.
        host->SetScriptEvent(UpperName(), TovEventMethod());
        return;
    }
    // A missing name, a name that is not a procedure and a missing program all end as null here
    // and give the same error.
    auto *proc = dynamic_cast<TovProcVariable *>(Prog ? Prog->Find(text) : nullptr);
    if (!proc)
        throw EovClassError(SEventError);
    // The adapter lives in the program that holds the procedure, so the two go together.
    for (TovScript *p = Prog; p; p = p->Parent())
        if (p->FindLocal(text) == proc) {
            owner = p;
            break;
        }
    // An event type may bring its own adapter class through the factory; without one the plain
    // adapter is used.
    TovCustomEvent *adapter = EventClass ? EventClass(obj, proc) : new TovCustomEvent(obj, proc);
    owner->Add(QString(), adapter);
    // Comes before the host gets the callable, so an event fired straight away finds the owner and
    // handlerAlive can search it.
    adapter->attach(owner, UpperName());
    if (!host->SetScriptEvent(UpperName(), adapter->GetMethod())) {
        delete adapter;
        throw EovClassError(QStringLiteral("Object has no event %1").arg(Name()));
    }
}

// ---------------------------------------------------------------------------
TovArrayHelper::TovArrayHelper(const QString &name, int dimCount, TovVarType typ, const QString &typeName)
    : TovCustomHelper(name, typ, typeName)
{
    // -1 stands for an unknown number of dimensions: one index is required and two are optional,
    // so a[i], a[i, j] and a[i, j, k] are all accepted. Otherwise exactly dimCount indexes are
    // required.
    if (dimCount == -1) {
        Add(new TovParamItem(QString(), fvtInt, QString(), false, false));
        Add(new TovParamItem(QString(), fvtInt, QString(), true, false));
        Add(new TovParamItem(QString(), fvtInt, QString(), true, false));
    } else {
        for (int i = 0; i < dimCount; ++i)
            Add(new TovParamItem(QString(), fvtInt, QString(), false, false));
    }
}

// Returns how many indexes were read, and callers compare that with the dimensions. A helper with
// one parameter on a two-dimensional array reads min(1, 3, 2) = 1, which is not 2, so the access
// throws. out needs room for three.
int TovArrayHelper::indexes(int *out, int dims) const
{
    // Only as many indexes as the value has dimensions: optional ones stay unread.
    const int n = std::min({ParamCount(), 3, dims});
    for (int i = 0; i < n; ++i)
        out[i] = GetParam(i)->Value().toInt();
    return n;
}

Variant TovArrayHelper::GetValue()
{
    // An array passed as the parent value is used directly; otherwise the parent variable's own
    // value is tried. If neither is an array the read gives null.
    const Variant arr = ParentValue.isArray() ? ParentValue : ParentRef ? *ParentRef->PValue() : Variant::null();
    if (!arr.isArray())
        return Variant::null();
    const int dims = arr.arrayDimCount();
    if (dims < 1 || dims > 3)
        return Variant::null();
    int idx[3];
    if (indexes(idx, dims) != dims)
        throw EovRunError(QStringLiteral("Wrong number of array indexes"));
    return arr.arrayGet(std::span<const int>(idx, size_t(dims)));
}

// Writes through PValue into the variable itself, since changing the helper's ParentValue would
// not reach it. Without a parent variable, or when it holds no array, the assignment is dropped.
void TovArrayHelper::SetValue(const Variant &value)
{
    if (!ParentRef)
        return;
    Variant *arr = ParentRef->PValue();
    if (!arr->isArray())
        return;
    const int dims = arr->arrayDimCount();
    if (dims < 1 || dims > 3)
        return;
    int idx[3];
    if (indexes(idx, dims) != dims)
        throw EovRunError(QStringLiteral("Wrong number of array indexes"));
    arr->arraySet(std::span<const int>(idx, size_t(dims)), value);
}

// ---------------------------------------------------------------------------
TovStringHelper::TovStringHelper() : TovCustomHelper(QStringLiteral("__StringHelper"), fvtChar, QString())
{
    Add(new TovParamItem(QString(), fvtInt, QString(), false, false));
}

namespace {
// Script strings count from 1: in "abc" index 1 gives 0 and 3 gives 2, while 0 and 4 throw. In an
// empty string no index is valid. Reading 64 bits keeps 4294967297 from being cut down to 1.
qsizetype checkedCharIndex(const QString &s, const Variant &index)
{
    const qint64 i = index.toInt64();
    if (i < 1 || i > s.size())
        throw EovRunError(QStringLiteral("String index out of range: %1").arg(i));
    return qsizetype(i - 1);
}
} // namespace

Variant TovStringHelper::GetValue()
{
    const QString s = ParentValue.toString();
    return Variant(QString(s.at(checkedCharIndex(s, GetParam(0)->Value()))));
}

// Changes one character in a local copy and assigns the whole string back, so the parent sees an
// ordinary assignment. Without a parent variable the change goes nowhere.
void TovStringHelper::SetValue(const Variant &value)
{
    QString s = ParentValue.toString();
    const qsizetype i = checkedCharIndex(s, GetParam(0)->Value());
    const QString v = value.toString();
    // Only the first character is used: putting "xy" at index 2 of "abc" gives "axc". An empty
    // value leaves the text as it was, but the index has been checked by then.
    if (!v.isEmpty())
        s[i] = v.at(0);
    if (ParentRef)
        ParentRef->SetValue(Variant(s));
}

// ---------------------------------------------------------------------------
TovClassVariable::TovClassVariable(const QMetaObject *aClass, const QString &ancestor, TovScript *program)
    : TovCustomVariable(QString::fromLatin1(aClass->className()), fvtClass, QString::fromLatin1(aClass->className())),
      Ancestor(ancestor), ClassRef(aClass), m_program(program)
{
    // Published properties go in first. Find returns the first match, so within this class they
    // win over a member added later under the same name.
    addPublished();
    // The optional parameter takes the operand of a typecast such as TFont(x); GetValue reads it.
    Add(new TovParamItem(QString(), fvtVariant, QString(), true, false));
}

// The class variable owns its helpers, so the pointers returned by the Add methods and by Find, as
// well as DefProperty, are good only as long as it lives.
TovClassVariable::~TovClassVariable()
{
    for (TovCustomHelper *m : m_members)
        delete m;
}

void TovClassVariable::addPublished()
{
    QList<const TvdPropInfo *> props;
    for (const TvdPropInfo &info : vdPublishedProperties(ClassRef))
        props.append(&info);
    // Sorts by name ignoring case, the way Find compares. The stable sort keeps names that differ
    // only in case in their given order.
    std::stable_sort(props.begin(), props.end(), [](const TvdPropInfo *a, const TvdPropInfo *b) {
        return QLatin1String(a->name()).compare(QLatin1String(b->name()), Qt::CaseInsensitive) < 0;
    });
    for (const TvdPropInfo *info : props) {
        QString typeName;
        const TovVarType typ = propVarType(*info, typeName);
        auto *p = new TovPropertyHelper(QString::fromLatin1(info->name()), typ, typeName, ClassRef, true);
        // A Qt property without a setter becomes read-only, and SetValue then ignores assignments
        // to it.
        p->IsReadOnly = !info->prop.isWritable();
        m_members.push_back(p);
    }
}

// Evaluates a class name in an expression: with an operand it is a typecast, without one it yields
// null and leaves the work to a constructor member.
Variant TovClassVariable::GetValue()
{
    TovParamItem *cast = GetParam(0);
    const Variant v = cast->Value();
    // Cleared as soon as it is read. Otherwise the next bare use of the class name would be taken
    // for a cast of the old operand.
    cast->SetValue(Variant::null());
    if (!v.isNull()) {
        // A typecast passes objects unchanged; numbers cannot become objects.
        QObject *obj = ovValueToObject(v);
        // Casting nil, for example integer 0, gives null; a value that cannot be an object has
        // thrown on the line before.
        return obj ? v : Variant::null();
    }
    // Not constructed yet: the constructor member of the next step makes the object.
    return Variant::null();
}

// ClassRef marks the helper as a member of a class: the nil tests for indexed properties depend on
// it, and callbacks receive it as their class.
TovMethodHelper *TovClassVariable::addMethod(const QString &syntax)
{
    auto *m = new TovMethodHelper(syntax, m_program);
    m->ClassRef = ClassRef;
    m_members.push_back(m);
    return m;
}

// The callback's type decides how arguments travel: this form gets them as an array, the other
// overload gets the helper itself.
TovMethodHelper *TovClassVariable::AddMethod(const QString &syntax, TovCallMethodEvent callEvent)
{
    TovMethodHelper *m = addMethod(syntax);
    m->OnCall = std::move(callEvent);
    return m;
}

TovMethodHelper *TovClassVariable::AddMethod(const QString &syntax, TovCallMethodNewEvent callEvent)
{
    TovMethodHelper *m = addMethod(syntax);
    m->OnCallNew = std::move(callEvent);
    return m;
}

namespace {
// Rewrites the declaration as a function so that the ordinary parser can read it: "constructor
// Create(A: Integer)" becomes "function Create(A: Integer): Constructor". The first word is cut
// off whatever it is.
QString constructorSyntax(const QString &syntax)
{
    const QString s = syntax.trimmed();
    qsizetype i = 0;
    while (i < s.size() && !s.at(i).isSpace())
        ++i;
    return QStringLiteral("function") + s.mid(i) + QStringLiteral(": Constructor");
}
} // namespace

TovMethodHelper *TovClassVariable::AddConstructor(const QString &syntax, TovCallMethodEvent callEvent)
{
    TovMethodHelper *m = AddMethod(constructorSyntax(syntax), std::move(callEvent));
    // Set directly, so it does not depend on how the parser reads the result type. instance and
    // adoptConstructed recognise a constructor by this value.
    m->Typ = fvtConstructor;
    return m;
}

TovMethodHelper *TovClassVariable::AddConstructor(const QString &syntax, TovCallMethodNewEvent callEvent)
{
    TovMethodHelper *m = AddMethod(constructorSyntax(syntax), std::move(callEvent));
    m->Typ = fvtConstructor;
    return m;
}

TovPropertyHelper *TovClassVariable::AddProperty(const QString &name, const QString &typ, TovGetValueEvent getEvent,
                                                 TovSetValueEvent setEvent)
{
    auto *p = new TovPropertyHelper(name, ovStrToVarType(typ, m_program), typ, ClassRef, false);
    // Has to come before the move below: a moved-from callback may be empty, and a writable
    // property would then be taken for a read-only one.
    p->IsReadOnly = !setEvent;
    p->OnGetValue = std::move(getEvent);
    p->OnSetValue = std::move(setEvent);
    m_members.push_back(p);
    return p;
}

TovPropertyHelper *TovClassVariable::AddPropertyEx(const QString &name, const QString &typ,
                                                   TovGetValueNewEvent getEvent, TovSetValueNewEvent setEvent)
{
    auto *p = new TovPropertyHelper(name, ovStrToVarType(typ, m_program), typ, ClassRef, false);
    // Tested before setEvent is moved away, as in AddProperty.
    p->IsReadOnly = !setEvent;
    p->OnGetValueNew = std::move(getEvent);
    p->OnSetValueNew = std::move(setEvent);
    m_members.push_back(p);
    return p;
}

// Builds a function declaration from a bare list of types: Cells with "Integer, Integer" and
// String becomes "function Cells(p0: Integer; p1: Integer): String".
TovMethodHelper *TovClassVariable::addIndex(const QString &name, const QString &params, const QString &typ,
                                            bool readOnly)
{
    QStringList parts;
    const QStringList types = params.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < types.size(); ++i)
        parts.append(QStringLiteral("p%1: %2").arg(i).arg(types.at(i).trimmed()));
    TovMethodHelper *m =
        addMethod(QStringLiteral("function ") + name + QLatin1Char('(') + parts.join(QLatin1String("; ")) + QStringLiteral("): ") + typ);
    // This flag turns the method into a property: it adds the .GET and .SET suffixes and lets
    // SetValue work.
    m->IndexMethod = true;
    m->IsReadOnly = readOnly;
    return m;
}

TovMethodHelper *TovClassVariable::AddIndexProperty(const QString &name, const QString &params, const QString &typ,
                                                    TovCallMethodEvent callEvent, bool readOnly)
{
    TovMethodHelper *m = addIndex(name, params, typ, readOnly);
    m->OnCall = std::move(callEvent);
    return m;
}

TovMethodHelper *TovClassVariable::AddIndexProperty(const QString &name, const QString &params, const QString &typ,
                                                    TovCallMethodNewEvent callEvent, bool readOnly)
{
    TovMethodHelper *m = addIndex(name, params, typ, readOnly);
    m->OnCallNew = std::move(callEvent);
    return m;
}

// DefProperty points to a helper that the member list already owns. A second call moves the
// pointer, and the earlier property stays as an ordinary indexed one.
TovMethodHelper *TovClassVariable::AddDefaultProperty(const QString &name, const QString &params, const QString &typ,
                                                      TovCallMethodEvent callEvent, bool readOnly)
{
    DefProperty = AddIndexProperty(name, params, typ, std::move(callEvent), readOnly);
    return DefProperty;
}

TovMethodHelper *TovClassVariable::AddDefaultProperty(const QString &name, const QString &params, const QString &typ,
                                                      TovCallMethodNewEvent callEvent, bool readOnly)
{
    DefProperty = AddIndexProperty(name, params, typ, std::move(callEvent), readOnly);
    return DefProperty;
}

TovEventHelper *TovClassVariable::AddEvent(const QString &name, TovEventClass eventClass)
{
    auto *e = new TovEventHelper(name, ClassRef, std::move(eventClass));
    m_members.push_back(e);
    return e;
}

// Repeated calls for one name return the same helper. If a property, method or event of this class
// has the name already, nothing is added and the result is null.
TovComponentHelper *TovClassVariable::AddComponent(TvdComponent *component)
{
    const QString name = component->Name();
    for (TovCustomHelper *m : m_members)
        if (m->Name().compare(name, Qt::CaseInsensitive) == 0)
            return dynamic_cast<TovComponentHelper *>(m);
    auto *c = new TovComponentHelper(name, component->ClassName());
    m_members.push_back(c);
    return c;
}

// Searches this class before its ancestors, so a member hides an inherited one of the same name,
// ignoring case.
TovCustomHelper *TovClassVariable::Find(const QString &name, bool includeComponentHelper) const
{
    const TovClassVariable *cls = this;
    // The ancestor chain is finite unless a registration loops; stop then.
    for (int depth = 0; cls && depth < 256; ++depth) {
        for (TovCustomHelper *m : cls->m_members)
            if (m->Name().compare(name, Qt::CaseInsensitive) == 0) {
                // A component match ends the search with null: an ancestor's member of that name
                // is not offered in its place.
                if (!includeComponentHelper && dynamic_cast<TovComponentHelper *>(m))
                    return nullptr;
                return m;
            }
        if (cls->Ancestor.isEmpty() || !cls->m_program)
            break;
        // The ancestor is resolved by name on each search, so it may be registered after its
        // descendant. An unknown ancestor ends the loop.
        cls = cls->m_program->FindClass(cls->Ancestor);
    }
    return nullptr;
}
