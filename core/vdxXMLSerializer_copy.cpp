#include "core/vdxXMLSerializer.h"
#include "core/vdxXMLSerializer_p.h"

#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace vdxSerializerImpl;

namespace {

// What ObjWriter::write against an ancestor writes, as the values
// applyAttribute then sets: the same decisions property by property.
class TypedCopier {
public:
    using TypedValue = TvdxXMLSerializer::TypedValue;
    TypedCopier(TvdxFixedAncestors *fixed, std::vector<TypedValue> &out) : m_fixedAncestors(fixed), m_out(out) {}
    bool copy(TvdPersistent *obj, TvdPersistent *ancestor, int depth, TvdxFixedAncestors::Values *fixed,
              const std::vector<int> *places = nullptr);
    // As applyAttribute takes the number text of an ordinal value.
    static bool ordinal(const TvdPropInfo &info, qint64 v, qint64 &out);

private:
    TypedValue &add(const TvdPropInfo &info, int depth, TypedValue::Kind kind)
    {
        m_path.path[depth] = &info;
        m_path.depth = depth + 1;
        TypedValue &v = m_out.emplace_back();
        v.property = m_path;
        v.kind = kind;
        return v;
    }
    TvdxFixedAncestors *m_fixedAncestors;
    std::vector<TypedValue> &m_out;
    TvdxXMLSerializer::CopiedProperty m_path;
};

bool TypedCopier::ordinal(const TvdPropInfo &info, qint64 v, qint64 &out)
{
    switch (info.kind) {
    case TvdPropKind::Integer:
    case TvdPropKind::Char: {
        const qint64 lo = info.kind == TvdPropKind::Char ? 0 : INT32_MIN;
        const qint64 hi = info.kind == TvdPropKind::Char ? 0xFFFF : qint64(UINT32_MAX);
        if (v < lo || v > hi)
            return false;
        break;
    }
    case TvdPropKind::Set: {
        const QMetaEnum e = vdPropEnum(info);
        qint64 mask = 0;
        for (int k = 0; k < e.keyCount(); ++k)
            mask |= quint32(e.value(k));
        v &= mask;
        break;
    }
    case TvdPropKind::Boolean:
        if (v != 0 && v != 1)
            return false;
        break;
    case TvdPropKind::Enumeration:
        if (v < INT32_MIN || v > INT32_MAX || !vdPropEnum(info).valueToKey(int(v)))
            return false;
        break;
    case TvdPropKind::Int64:
        break;
    default:
        return false;
    }
    out = v;
    return true;
}

bool TypedCopier::copy(TvdPersistent *obj, TvdPersistent *ancestor, int depth, TvdxFixedAncestors::Values *fixed,
                       const std::vector<int> *places)
{
    if (!obj || depth >= TvdxXMLSerializer::CopiedProperty::kMaxDepth)
        return false;
    IvdxSerializerHooks *hooks = hooksOf(obj);
    IvdxSerializerHooks *ancestorHooks = ancestorHooksOf(obj, hooks, ancestor);
    WritingMark objMark(hooks);
    WritingMark ancMark(ancestorHooks);
    const QMetaObject *meta = obj->metaObject();
    const WriterClass &wc = writerClassOf(meta);
    if (places && !places->empty() && (places->front() < 0 || places->back() >= wc.props->size()))
        places = nullptr;
    const bool walked = walkProperties(obj, ancestor, wc, m_fixedAncestors, fixed, places, [&](const WalkedProperty &p) {
        const TvdPropInfo &info = p.info;
        const TvdPropInfo *ainfo = p.ainfo;
        const bool hasAnc = ainfo != nullptr;
        AncestorSlot *slot = p.slot;
        const bool writable = info.propName ? info.writable : info.prop.isWritable();
        switch (info.kind) {
        case TvdPropKind::Integer:
        case TvdPropKind::Int64:
        case TvdPropKind::Char:
        case TvdPropKind::Set:
        case TvdPropKind::Enumeration:
        case TvdPropKind::Boolean: {
            const qint64 v = vdGetOrdProp(obj, info);
            bool differs;
            if (hasAnc) {
                differs = v != ancestorOrdinal(slot, ancestor, *ainfo);
            } else {
                const std::optional<qint64> &def = info.declaredDefault;
                differs = !def || v != *def;
            }
            if (!differs || !obj->IsPropertyStored(info.name()) || !writable)
                break;
            qint64 value = v;
            if (info.kind == TvdPropKind::Boolean) {
                // Written as True or False.
                value = v ? 1 : 0;
            } else if (info.kind == TvdPropKind::Enumeration) {
                // A name the enumeration has is read back by that name.
                const QMetaEnum e = vdPropEnum(info);
                if (const char *key = e.valueToKey(int(v))) {
                    for (int k = 0; k < e.keyCount(); ++k)
                        if (qstricmp(key, e.key(k)) == 0) {
                            value = e.value(k);
                            break;
                        }
                    add(info, depth, TypedValue::Ordinal).ordinal = value;
                    break;
                }
            }
            if (!ordinal(info, value, value))
                return false;
            add(info, depth, TypedValue::Ordinal).ordinal = value;
            break;
        }
        case TvdPropKind::Float: {
            const double v = readDoubleProp(obj, info);
            const bool differs = !hasAnc || std::fabs(v - ancestorFloat(slot, ancestor, *ainfo)) >= 1e-6;
            if (!differs || !obj->IsPropertyStored(info.name()) || !writable)
                break;
            add(info, depth, TypedValue::Float).number = TvdxXMLSerializer::StoredFloat(v);
            break;
        }
        case TvdPropKind::String: {
            const QString v = vdGetStrProp(obj, info);
            bool differs;
            bool writeEmpty = false;
            if (!hasAnc) {
                const std::optional<QString> &def = wc.extra[size_t(p.index)].textDefault;
                differs = def ? v != *def : !v.isEmpty();
                writeEmpty = v.isEmpty() && def && !def->isEmpty();
            } else {
                differs = v != ancestorString(slot, ancestor, *ainfo);
            }
            if (!differs || (v.isEmpty() && !writeEmpty) || !obj->IsPropertyStored(info.name()))
                break;
            // The name of a memo view's text goes to its text.
            if (hooks && hooks->vdxIsMemoView() && qstrcmp(info.name(), "Text") == 0) {
                add(info, depth, TypedValue::MemoText).text = TvdxXMLSerializer::StoredText(v);
                break;
            }
            if (writable)
                add(info, depth, TypedValue::Text).text = TvdxXMLSerializer::StoredText(v);
            break;
        }
        case TvdPropKind::Variant: {
            const QVariant qv = info.prop.read(obj);
            const Variant *v = variantIn(qv);
            if (!v)
                break;
            if (hasAnc) {
                const QVariant qa = ainfo->prop.read(ancestor);
                const Variant *a = variantIn(qa);
                if (a && variantsEqual(*v, *a))
                    break;
            }
            return false;
        }
        case TvdPropKind::StringList: {
            const QString v = stripFinalCrLf(listText(info.prop.read(obj).toStringList()));
            if (hasAnc && v == stripFinalCrLf(listText(ainfo->prop.read(ancestor).toStringList())))
                break;
            return false;
        }
        case TvdPropKind::Object: {
            TvdPersistent *o = vdGetObjectProp(obj, info);
            TvdxFixedAncestors::Values *nestedFixed = nullptr;
            TvdPersistent *ao = hasAnc ? ancestorObject(slot, ancestor, *ainfo, m_fixedAncestors, &nestedFixed) : nullptr;
            const WriterProp &extra = wc.extra[size_t(p.index)];
            auto *oc = extra.componentClass ? qobject_cast<TvdComponent *>(o) : nullptr;
            const bool isRef = extra.componentClass && !(oc && oc->IsSubComponent());
            if (isRef) {
                auto *ac = qobject_cast<TvdComponent *>(ao);
                const bool same = hasAnc ? (!oc && !ac) ||
                                               (oc && ac && oc->Name().compare(ac->Name(), Qt::CaseInsensitive) == 0)
                                         : !oc;
                if (!same)
                    return false;
            } else if (o) {
                m_path.path[depth] = &info;
                if (!copy(o, ao, depth + 1, nestedFixed))
                    return false;
            }
            break;
        }
        case TvdPropKind::Other:
            break;
        }
        return true;
    });
    if (!walked)
        return false;

    if (hooks && hooks->vdxIsMemoView()) {
        const QString t = stripFinalCrLf(hooks->vdxMemoText());
        const bool same =
            ancestorHooks && ancestorHooks->vdxIsMemoView() && t == stripFinalCrLf(ancestorHooks->vdxMemoText());
        if (!same) {
            TypedValue &v = m_out.emplace_back();
            v.property = m_path;
            v.property.depth = depth;
            v.kind = TypedValue::MemoText;
            v.text = TvdxXMLSerializer::StoredText(t);
        }
    }

    TvdBinaryWriter w;
    obj->WriteBinaryProperties(w);
    if (!w.IsEmpty()) {
        if (!ancestor)
            return false;
        TvdBinaryWriter aw;
        ancestor->WriteBinaryProperties(aw);
        if (crc32Of(aw.Data()) != crc32Of(w.Data()))
            return false;
    }
    return true;
}

} // namespace

double TvdxXMLSerializer::StoredFloat(double v)
{
    // The same few values (bounds, zooms) come back object after object:
    // the last ones keep what their round trip through text gave.
    struct Kept {
        quint64 bits;
        char16_t separator;
        double stored;
    };
    thread_local std::array<Kept, 8> kept{};
    thread_local size_t keptCount = 0;
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const char16_t separator = XMLFormatSettings().DecimalSeparator.unicode();
    for (size_t i = 0; i < std::min(keptCount, kept.size()); ++i)
        if (kept[i].bits == bits && kept[i].separator == separator)
            return kept[i].stored;
    double r = readFloat(floatText(v));
    if (!std::isfinite(r) || std::fabs(r) > kMaxStoredFloat)
        r = std::isnan(r) ? 0.0 : std::clamp(r, -kMaxStoredFloat, kMaxStoredFloat);
    kept[keptCount++ % kept.size()] = {bits, separator, r};
    return r;
}

QString TvdxXMLSerializer::StoredText(const QString &v)
{
    const QString escaped = EscapeXMLAttr(v);
    // Most texts need no escaping and come back as they are.
    if (escaped.constData() == v.constData())
        return v;
    return UnescapeXMLAttr(escaped);
}

bool TvdxXMLSerializer::OrdinalAsRead(const TvdPropInfo &info, qint64 v, qint64 &out)
{
    return TypedCopier::ordinal(info, v, out);
}

bool TvdxXMLSerializer::CopyDifferences(TvdPersistent *obj, TvdPersistent *ancestor, TvdxFixedAncestors *fixed,
                                        std::vector<TypedValue> &out)
{
    TypedCopier c(fixed, out);
    return c.copy(obj, ancestor, 0, nullptr);
}

bool TvdxXMLSerializer::CopyDifferences(TvdPersistent *obj, TvdPersistent *ancestor, TvdxFixedAncestors *fixed,
                                        std::vector<TypedValue> &out, const std::vector<int> &places)
{
    TypedCopier c(fixed, out);
    return c.copy(obj, ancestor, 0, nullptr, &places);
}

void TvdxXMLSerializer::ApplyTyped(TvdPersistent *target, const TypedValue &v)
{
    const int last = v.kind == TypedValue::MemoText && (v.property.depth == 0 ||
                                                        qstrcmp(v.property.path[v.property.depth - 1]->name(), "Text") != 0)
                         ? v.property.depth
                         : v.property.depth - 1;
    for (int i = 0; i < last && target; ++i)
        target = vdGetObjectProp(target, *v.property.path[i]);
    if (!target)
        return;
    switch (v.kind) {
    case TypedValue::Ordinal:
        vdSetOrdProp(target, *v.property.path[last], v.ordinal);
        break;
    case TypedValue::Float:
        writeDoubleProp(target, *v.property.path[last], v.number);
        break;
    case TypedValue::Text:
        writeStringProp(target, *v.property.path[last], v.text);
        break;
    case TypedValue::MemoText:
        if (IvdxSerializerHooks *hooks = hooksOf(target))
            hooks->vdxSetMemoText(v.text);
        break;
    }
}
