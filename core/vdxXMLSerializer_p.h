// The walk that saving and copying share: how an object's properties are
// visited against an ancestor, with the helpers both sides read values by.
// Private to the serializer's files.
#pragma once
#include "core/vdxXMLSerializer.h"

#include "core/vdFiler.h"
#include "core/vdXML.h"
#include "core/vdxCrossCast.h"
#include "core/vdVariant.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <cmath>
#include <optional>
#include <typeinfo>
#include <vector>
#include <zlib.h>

namespace vdxSerializerImpl {

// Element nesting and sub-object nesting beyond these are not real templates.
constexpr int kMaxTreeDepth = 256;
constexpr int kMaxObjectDepth = 16;

// Stored coordinates and sizes (report pixels, millimetres) and every other
// stored float lie within this: no page or device reaches it, and sums and
// products of a few such values stay finite and convertible to int.
constexpr double kMaxStoredFloat = 1e7;

inline IvdxSerializerHooks *hooksOf(QObject *obj) { return vdxCrossCast<IvdxSerializerHooks>(obj); }

// A stored number's text read back; plain decimals without the general way.
double readFloat(QStringView value);

// A float's stored text (FloatToStr's), appended to Out or as a string.
void appendFloatText(QString &out, double v);
QString floatText(double v);

inline QString stripFinalCrLf(const QString &s)
{
    return s.endsWith(QLatin1String("\r\n")) ? s.chopped(2) : s;
}

// The text that a text list shows: every line followed by CR LF.
inline QString listText(const QStringList &list)
{
    QString s;
    for (const QString &line : list) {
        s += line;
        s += QLatin1String("\r\n");
    }
    return s;
}

inline const Variant *variantIn(const QVariant &qv)
{
    if (!qv.isValid() || qstrcmp(qv.metaType().name(), "Variant") != 0)
        return nullptr;
    return static_cast<const Variant *>(qv.constData());
}

// Reads a property through the accessor of the class that declares it, as
// vdReadInfoDirect does, without the calls around it: a save reads every
// property of every object. False where the list did not take what that needs.
inline bool readInfoInline(const QObject *obj, const TvdPropInfo &info, void *data)
{
    const QMetaObject *m = info.enclosing;
    if (!info.propName || !info.readable || !m || !m->d.static_metacall)
        return false;
    int status = -1;
    void *argv[] = {data, nullptr, &status};
    m->d.static_metacall(const_cast<QObject *>(obj), QMetaObject::ReadProperty, info.relativeIndex, argv);
    return true;
}

// vdGetOrdProp's value, its direct reads done here.
inline qint64 readOrdinalProp(const QObject *obj, const TvdPropInfo &info)
{
    if (info.propName) {
        alignas(8) unsigned char buf[8] = {};
        switch (info.kind) {
        case TvdPropKind::Boolean:
            if (info.typeId == QMetaType::Bool && readInfoInline(obj, info, buf))
                return *reinterpret_cast<bool *>(buf) ? 1 : 0;
            break;
        case TvdPropKind::Char:
            if (info.typeId == QMetaType::QChar && readInfoInline(obj, info, buf))
                return reinterpret_cast<QChar *>(buf)->unicode();
            break;
        case TvdPropKind::Integer:
        case TvdPropKind::Int64:
            if (info.typeId == QMetaType::Int && readInfoInline(obj, info, buf))
                return *reinterpret_cast<qint32 *>(buf);
            break;
        case TvdPropKind::Enumeration:
        case TvdPropKind::Set:
            switch (info.typeSize) {
            case 1:
                if (readInfoInline(obj, info, buf))
                    return *reinterpret_cast<quint8 *>(buf);
                break;
            case 2:
                if (readInfoInline(obj, info, buf))
                    return *reinterpret_cast<quint16 *>(buf);
                break;
            case 4:
                if (readInfoInline(obj, info, buf))
                    return *reinterpret_cast<qint32 *>(buf);
                break;
            case 8:
                if (readInfoInline(obj, info, buf))
                    return *reinterpret_cast<qint64 *>(buf);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return vdGetOrdProp(obj, info);
}

// vdGetStrProp's value, its direct read done here.
inline QString readStringProp(const QObject *obj, const TvdPropInfo &info)
{
    if (info.propName && info.typeId == QMetaType::QString) {
        QString v;
        if (readInfoInline(obj, info, &v))
            return v;
    }
    return vdGetStrProp(obj, info);
}

// Float and text properties of the plain types are reached directly.
inline double readDoubleProp(const QObject *obj, const TvdPropInfo &info)
{
    double v = 0;
    if (info.propName ? info.typeId == QMetaType::Double && readInfoInline(obj, info, &v)
                      : vdPropTypeId(info) == QMetaType::Double && vdReadInfoDirect(obj, info, &v))
        return v;
    return info.prop.read(obj).toDouble();
}

inline void writeDoubleProp(QObject *obj, const TvdPropInfo &info, double v)
{
    if (vdPropTypeId(info) == QMetaType::Double && vdWriteInfoDirect(obj, info, &v))
        return;
    info.prop.write(obj, v);
}

inline void writeStringProp(QObject *obj, const TvdPropInfo &info, QString v)
{
    if (vdPropTypeId(info) == QMetaType::QString && vdWriteInfoDirect(obj, info, &v))
        return;
    info.prop.write(obj, v);
}

inline bool variantsEqual(const Variant &a, const Variant &b)
{
    if (a.varType() != b.varType())
        return false;
    try {
        return Variant::equals(a, b);
    } catch (...) {
        return false;
    }
}

inline quint32 crc32Of(const QByteArray &b)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

// Marks objects as being written for the lifetime of the guard.
class WritingMark {
public:
    explicit WritingMark(IvdxSerializerHooks *hooks) : m_hooks(hooks)
    {
        if (m_hooks)
            m_hooks->vdxSetWriting(true);
    }
    ~WritingMark()
    {
        if (m_hooks)
            m_hooks->vdxSetWriting(false);
    }
    WritingMark(const WritingMark &) = delete;
    WritingMark &operator=(const WritingMark &) = delete;

private:
    IvdxSerializerHooks *m_hooks;
};

// What the writer needs of a class's properties beside the list itself,
// made once per class: the names as text (nested objects' prefixes) and
// whether an object property holds a component (written as a reference).
struct WriterProp {
    QString prefix; // name and dot, before the attributes of the object it holds
    QString nameEq; // name, equals sign and opening quote: how its attribute starts
    bool componentClass = false;
    // A text property's declared default, taken once with the class: every
    // object written asked the shared table (a lock and a hash) for it.
    std::optional<QString> textDefault;
};
struct WriterClass {
    const QList<TvdPropInfo> *props = nullptr;
    std::vector<WriterProp> extra;
    QString className; // the element name, shared by every item written
};

const WriterClass &writerClassOf(const QMetaObject *meta);

// An ancestor's value of one property, from the cache of a fixed ancestor
// when there is one.
using AncestorSlot = TvdxFixedAncestors::Slot;

// Read is how the value is read (Ancestor, Info); Field where the slot keeps it.
template <class T, class Read>
T ancestorValue(AncestorSlot *slot, TvdPersistent *ancestor, const TvdPropInfo &ainfo, T AncestorSlot::*field,
                Read read)
{
    if (!slot)
        return read(ancestor, ainfo);
    if (!slot->read) {
        slot->*field = read(ancestor, ainfo);
        slot->read = true;
    }
    return slot->*field;
}

// Nested: the cached values of the object held, as fixed as its holder.
inline TvdPersistent *ancestorObject(AncestorSlot *slot, TvdPersistent *ancestor, const TvdPropInfo &ainfo,
                              TvdxFixedAncestors *fixedAncestors, TvdxFixedAncestors::Values **nested)
{
    *nested = nullptr;
    if (!slot)
        return vdPeekObjectProp(ancestor, ainfo);
    if (!slot->read) {
        slot->object = vdPeekObjectProp(ancestor, ainfo);
        slot->read = true;
    }
    if (slot->object && !slot->nested && fixedAncestors)
        slot->nested = fixedAncestors->Of(slot->object);
    *nested = slot->nested;
    return slot->object;
}

// The hooks of an ancestor of Obj. They sit at the same place in objects of
// one type: an ancestor of the object's own type (the usual case) is not
// looked up again.
inline IvdxSerializerHooks *ancestorHooksOf(TvdPersistent *obj, IvdxSerializerHooks *hooks, TvdPersistent *ancestor)
{
    if (!ancestor)
        return nullptr;
    if (typeid(*ancestor) != typeid(*obj))
        return hooksOf(ancestor);
    return hooks ? reinterpret_cast<IvdxSerializerHooks *>(reinterpret_cast<char *>(ancestor) +
                                                           (reinterpret_cast<char *>(hooks) -
                                                            reinterpret_cast<char *>(obj)))
                 : nullptr;
}

// One property as writing an object against an ancestor visits it.
struct WalkedProperty {
    const TvdPropInfo &info;
    qsizetype index;           // in the class's list (WriterClass::extra)
    const WriterProp &extra;   // its entry there
    const TvdPropInfo *ainfo;  // the ancestor's of that name and kind, or none
    AncestorSlot *slot;        // its value cached when the ancestor stays unchanged
};

// The properties writing Obj against Ancestor looks at, in their order: the
// readable, stored ones, an object or a list only when Obj stores it. Fixed
// becomes the cached values of Ancestor when it is one that stays unchanged.
// Sink(const WalkedProperty &) answers false to stop; so does the walk.
// Places, when given, holds the places in the list of the properties to look
// at, in order: the walk skips the others without looking at them.
template <class Sink>
bool walkProperties(TvdPersistent *obj, TvdPersistent *ancestor, const WriterClass &wc,
                    TvdxFixedAncestors *fixedAncestors, TvdxFixedAncestors::Values *&fixed,
                    const std::vector<int> *places, Sink &&sink)
{
    if (!ancestor)
        fixed = nullptr;
    else if (!fixed && fixedAncestors)
        fixed = fixedAncestors->Of(ancestor);
    // An ancestor of the same class (the usual case) has the same property
    // list: no look-up by name per property.
    const bool sameClass = ancestor && ancestor->metaObject() == obj->metaObject();
    const TvdPropInfo *ancestorBase = !fixed      ? nullptr
                                      : sameClass ? wc.props->constData()
                                                  : vdPublishedProperties(ancestor->metaObject()).constData();
    const qsizetype propCount = places ? qsizetype(places->size()) : wc.props->size();
    for (qsizetype step = 0; step < propCount; ++step) {
        const qsizetype propIndex = places ? (*places)[size_t(step)] : step;
        const TvdPropInfo &info = (*wc.props)[propIndex];
        if (!(info.propName ? info.readable : info.prop.isReadable()) || !(info.propName ? info.stored : info.prop.isStored()))
            continue;
        // The object's own say on storing is asked before an object or a list
        // is written, and of a plain value only once it differs: most do not.
        const bool writesInPlace = info.kind == TvdPropKind::Object || info.kind == TvdPropKind::StringList;
        if (writesInPlace && !obj->IsPropertyStored(info.name()))
            continue;
        const TvdPropInfo *ainfo = !ancestor ? nullptr
                                   : sameClass ? &info
                                               : vdFindProperty(ancestor->metaObject(), QLatin1String(info.name()));
        if (ainfo && ainfo->kind != info.kind)
            ainfo = nullptr;
        AncestorSlot *slot = ainfo && fixed ? &fixed->props[size_t(ainfo - ancestorBase)] : nullptr;
        if (!sink(WalkedProperty{info, propIndex, wc.extra[size_t(propIndex)], ainfo, slot}))
            return false;
    }
    return true;
}

// One walk for writing an object's attributes against an ancestor and for
// copying the values they would set: what differs, and so is given on, is
// decided here once; the sink only says what becomes of it. A sink gives
//   all(), ancestorOnly(): every value, even a default / Ancestor in Obj's place;
//   fixedAncestors(), handlesNested(hooks): no binary data of its own then;
//   ordinal(p, v, depth), number(p, v, depth), text(p, v, hooks, depth):
//     a value that differs and that Obj stores;
//   variant(p, v), list(p, text), memoText(text, depth), binary(data):
//     a value that differs;
//   reference(p, obj, held, differs): every reference to a component;
//   nested(p, extra, held, ancestorHeld, fixed, depth): every object held.
// Each answers false to stop the walk, which then answers false.
template <class Sink>
bool walkObject(Sink &sink, TvdPersistent *obj, TvdPersistent *ancestor, int depth, TvdxFixedAncestors::Values *fixed,
                const std::vector<int> *places = nullptr)
{
    IvdxSerializerHooks *hooks = hooksOf(obj);
    IvdxSerializerHooks *ancestorHooks = ancestorHooksOf(obj, hooks, ancestor);
    WritingMark objMark(hooks);
    WritingMark ancMark(ancestorHooks);
    const bool ancestorOnly = sink.ancestorOnly();
    if (ancestorOnly && ancestor) {
        obj = ancestor;
        hooks = ancestorHooks;
        ancestor = nullptr;
        ancestorHooks = nullptr;
    }
    const bool all = sink.all();
    const WriterClass &wc = writerClassOf(obj->metaObject());
    if (places && !places->empty() && (places->front() < 0 || places->back() >= wc.props->size()))
        places = nullptr;
    TvdxFixedAncestors *fixedAncestors = sink.fixedAncestors();
    const bool walked = walkProperties(obj, ancestor, wc, fixedAncestors, fixed, places, [&](const WalkedProperty &p) {
        const TvdPropInfo &info = p.info;
        const TvdPropInfo *ainfo = p.ainfo;
        const bool hasAnc = ainfo != nullptr;
        AncestorSlot *slot = p.slot;
        switch (info.kind) {
        case TvdPropKind::Integer:
        case TvdPropKind::Int64:
        case TvdPropKind::Char:
        case TvdPropKind::Set:
        case TvdPropKind::Enumeration:
        case TvdPropKind::Boolean: {
            const qint64 v = readOrdinalProp(obj, info);
            bool differs = all;
            if (hasAnc) {
                differs = differs || v != ancestorValue(slot, ancestor, *ainfo, &AncestorSlot::ordinal, vdGetOrdProp);
            } else {
                const std::optional<qint64> &def = info.declaredDefault;
                differs = differs || !def || v != *def;
            }
            // The object's say on storing is asked only once a value differs.
            return !differs || !obj->IsPropertyStored(info.name()) || sink.ordinal(p, v, depth);
        }
        case TvdPropKind::Float: {
            const double v = readDoubleProp(obj, info);
            const bool differs =
                all || !hasAnc
                || std::fabs(v - ancestorValue(slot, ancestor, *ainfo, &AncestorSlot::number, readDoubleProp)) >= 1e-6;
            return !differs || !obj->IsPropertyStored(info.name()) || sink.number(p, v, depth);
        }
        case TvdPropKind::String: {
            const QString v = readStringProp(obj, info);
            bool differs = all;
            bool writeEmpty = false;
            if (!hasAnc) {
                // A text declared with a default of its own is stored even
                // when cleared, so that loading does not bring the default back.
                const std::optional<QString> &def = wc.extra[size_t(p.index)].textDefault;
                differs = differs || (def ? v != *def : !v.isEmpty());
                writeEmpty = v.isEmpty() && def && !def->isEmpty();
            } else {
                differs = differs || v != ancestorValue(slot, ancestor, *ainfo, &AncestorSlot::text, vdGetStrProp);
            }
            return !differs || (v.isEmpty() && !writeEmpty) || !obj->IsPropertyStored(info.name())
                   || sink.text(p, v, hooks, depth);
        }
        case TvdPropKind::Variant: {
            const QVariant qv = info.prop.read(obj);
            const Variant *v = variantIn(qv);
            if (!v)
                return true;
            bool differs = all || !hasAnc;
            if (hasAnc) {
                const QVariant qa = ainfo->prop.read(ancestor);
                const Variant *a = variantIn(qa);
                differs = differs || !a || !variantsEqual(*v, *a);
            }
            return !differs || sink.variant(p, *v);
        }
        case TvdPropKind::StringList: {
            const QString v = stripFinalCrLf(listText(info.prop.read(obj).toStringList()));
            // Written even when empty.
            const bool same = hasAnc && !ancestorOnly && !all
                              && v == stripFinalCrLf(listText(ainfo->prop.read(ancestor).toStringList()));
            return same || sink.list(p, v);
        }
        case TvdPropKind::Object: {
            // Parts the object never made are read from a shared stand-in.
            TvdPersistent *o = vdPeekObjectProp(obj, info);
            TvdxFixedAncestors::Values *nestedFixed = nullptr;
            TvdPersistent *ao = hasAnc ? ancestorObject(slot, ancestor, *ainfo, fixedAncestors, &nestedFixed) : nullptr;
            const WriterProp &extra = wc.extra[size_t(p.index)];
            auto *oc = extra.componentClass ? qobject_cast<TvdComponent *>(o) : nullptr;
            if (extra.componentClass && !(oc && oc->IsSubComponent())) {
                // A reference differs when it names another component or none.
                auto *ac = qobject_cast<TvdComponent *>(ao);
                const bool same = hasAnc ? (!oc && !ac)
                                               || (oc && ac && oc->Name().compare(ac->Name(), Qt::CaseInsensitive) == 0)
                                         : !oc;
                return sink.reference(p, obj, oc, !same);
            }
            return !o || sink.nested(p, extra, o, ao, nestedFixed, depth);
        }
        case TvdPropKind::Other:
            break;
        }
        return true;
    });
    if (!walked)
        return false;

    if (hooks && hooks->vdxIsMemoView()) {
        const QString t = hooks->vdxStoredMemoText();
        const bool same = ancestorHooks && ancestorHooks->vdxIsMemoView() && !ancestorOnly && !all
                          && t == ancestorHooks->vdxStoredMemoText();
        if (!same && !sink.memoText(t, depth))
            return false;
    }

    if (!sink.handlesNested(hooks)) {
        TvdBinaryWriter w;
        obj->WriteBinaryProperties(w);
        if (!w.IsEmpty()) {
            bool same = false;
            if (ancestor && !ancestorOnly && !all) {
                TvdBinaryWriter aw;
                ancestor->WriteBinaryProperties(aw);
                same = crc32Of(aw.Data()) == crc32Of(w.Data());
            }
            if (!same && !sink.binary(w.Data()))
                return false;
        }
    }
    return true;
}

} // namespace vdxSerializerImpl
