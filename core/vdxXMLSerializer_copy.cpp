/*
 * Copies what differs between an object and its ancestor as typed values, without building the XML
 * text, yet with the values that reading such text would give. CopyDifferences runs walkObject
 * with a TypedCopier as its sink, which appends each value with the property path leading to it.
 * ApplyTyped later follows that path from a target object and sets the value. StoredFloat,
 * StoredText and the ordinal checks imitate the trip through text, so a value that would change on
 * the way is changed here too. A false answer from the copy means that typed values cannot express
 * the difference.
 */
#include "core/vdxXMLSerializer.h"
#include "core/vdxXMLSerializer_p.h"

#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace vdxSerializerImpl;

namespace {

// The kinds read and set as one whole number (vdGetOrdProp, vdSetOrdProp).
constexpr bool isOrdinalKind(TvdPropKind k)
{
    return k == TvdPropKind::Integer || k == TvdPropKind::Int64 || k == TvdPropKind::Char || k == TvdPropKind::Set
           || k == TvdPropKind::Enumeration || k == TvdPropKind::Boolean;
}

// What writing Obj against an ancestor writes, as the values applyAttribute
// then sets: walkObject's values that differ, typed. A value only the text
// can carry (a reference, a variant, a list, binary data) stops the copy.
class TypedCopier {
public:
    using TypedValue = TvdxXMLSerializer::TypedValue;
    TypedCopier(TvdxFixedAncestors *fixed, std::vector<TypedValue> &out, bool unresolvedReferences = false)
        : m_fixedAncestors(fixed), m_out(out), m_unresolvedReferences(unresolvedReferences)
    {
    }
    // Values are appended to out as the walk goes, and a false answer leaves there what came
    // before the stop, so they count only after true.
    bool copy(TvdPersistent *obj, TvdPersistent *ancestor, int depth, TvdxFixedAncestors::Values *fixed,
              const std::vector<int> *places = nullptr)
    {
        // The path is indexed by depth, so the limit has to be checked before anything is entered
        // at this level.
        if (!obj || depth >= TvdxXMLSerializer::CopiedProperty::kMaxDepth)
            return false;
        return walkObject(*this, obj, ancestor, depth, fixed, places);
    }
    // As applyAttribute takes the number text of an ordinal value.
    static bool ordinal(const TvdPropInfo &info, qint64 v, qint64 &out);

    // The sink walkObject copies through.
    static bool all() { return false; }
    static bool ancestorOnly() { return false; }
    TvdxFixedAncestors *fixedAncestors() const { return m_fixedAncestors; }
    // Answering false makes walkObject gather binary properties as well, so that differing ones
    // reach binary() and stop the copy.
    static bool handlesNested(IvdxSerializerHooks *) { return false; }
    bool ordinal(const WalkedProperty &p, qint64 v, int depth);
    bool number(const WalkedProperty &p, double v, int depth)
    {
        // A property that cannot be written is passed over, and the copy goes on.
        if (writable(p.info))
            add(p.info, depth, TypedValue::Float).number = TvdxXMLSerializer::StoredFloat(v);
        return true;
    }
    // Memo text recorded here has a path ending in the Text property, while memoText() records one
    // ending at the memo itself; ApplyTyped tells the two apart.
    bool text(const WalkedProperty &p, const QString &v, IvdxSerializerHooks *hooks, int depth)
    {
        // The name of a memo view's text goes to its text.
        if (hooks && hooks->vdxIsMemoView() && qstrcmp(p.info.name(), "Text") == 0)
            add(p.info, depth, TypedValue::MemoText).text = TvdxXMLSerializer::StoredText(v);
        else if (writable(p.info))
            add(p.info, depth, TypedValue::Text).text = TvdxXMLSerializer::StoredText(v);
        return true;
    }
    static bool variant(const WalkedProperty &, const Variant &) { return false; }
    static bool list(const WalkedProperty &, const QString &) { return false; }
    bool reference(const WalkedProperty &, TvdPersistent *, TvdComponent *, bool differs) const
    {
        // With m_unresolvedReferences set, a differing reference is left out without a record and
        // the copy continues; otherwise it stops the copy.
        return !differs || m_unresolvedReferences;
    }
    bool nested(const WalkedProperty &p, const WriterProp &, TvdPersistent *held, TvdPersistent *ancestorHeld,
                TvdxFixedAncestors::Values *fixed, int depth)
    {
        // Sets the step into the held object before its own properties are visited; their paths
        // all start with the steps entered so far.
        m_path.path[depth] = &p.info;
        return copy(held, ancestorHeld, depth + 1, fixed);
    }
    bool memoText(const QString &t, int depth)
    {
        TypedValue &v = m_out.emplace_back();
        v.property = m_path;
        // Only the steps to the memo count, so the depth is 0 when the memo is the copied object
        // itself.
        v.property.depth = depth;
        v.kind = TypedValue::MemoText;
        v.text = TvdxXMLSerializer::StoredText(t);
        return true;
    }
    static bool binary(const QByteArray &) { return false; }

private:
    static bool writable(const TvdPropInfo &info) { return info.propName ? info.writable : info.prop.isWritable(); }
    // The path is copied into the value, and entries at or past its depth may be left from earlier
    // branches. The returned reference holds only until the next value is appended.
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
    bool m_unresolvedReferences;
    TvdxXMLSerializer::CopiedProperty m_path;
};

// Answers false for a value outside what its kind can take, leaving out untouched.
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
        // Bits that no enumerator covers are dropped: with enumerators 1, 2 and 4 the mask is 7,
        // and a value of 9 becomes 1.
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

bool TypedCopier::ordinal(const WalkedProperty &p, qint64 v, int depth)
{
    const TvdPropInfo &info = p.info;
    if (!writable(info))
        return true;
    qint64 value = v;
    if (info.kind == TvdPropKind::Boolean) {
        // Written as True or False.
        value = v ? 1 : 0;
    } else if (info.kind == TvdPropKind::Enumeration) {
        // A name the enumeration has is read back by that name.
        const QMetaEnum e = vdPropEnum(info);
        // Keys are compared without case and the first match wins: if "a" is 1 and a later "A" is
        // 2, the value 2 is recorded as 1. A value with no key falls through to the check below,
        // which refuses it.
        if (const char *key = e.valueToKey(int(v))) {
            for (int k = 0; k < e.keyCount(); ++k)
                if (qstricmp(key, e.key(k)) == 0) {
                    value = e.value(k);
                    break;
                }
            add(info, depth, TypedValue::Ordinal).ordinal = value;
            return true;
        }
    }
    if (!ordinal(info, value, value))
        return false;
    add(info, depth, TypedValue::Ordinal).ordinal = value;
    return true;
}

} // namespace

double TvdxXMLSerializer::StoredFloat(double v)
{
    // The same few values (bounds, zooms) come back object after object:
    // the last ones keep what their round trip through text gave. Keyed by
    // the value's bits and the separator: nothing freed can match.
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
    // keptCount goes on growing past the array's size, so the search is capped at the eight slots.
    for (size_t i = 0; i < std::min(keptCount, kept.size()); ++i)
        if (kept[i].bits == bits && kept[i].separator == separator)
            return kept[i].stored;
    double r = readFloat(floatText(v));
    // NaN becomes 0, and infinities or larger numbers go to the nearest bound: 3e7 is kept as 1e7.
    if (!std::isfinite(r) || std::fabs(r) > kMaxStoredFloat)
        r = std::isnan(r) ? 0.0 : std::clamp(r, -kMaxStoredFloat, kMaxStoredFloat);
    // The modulo makes the array a ring: the ninth value overwrites the first.
    kept[keptCount++ % kept.size()] = {bits, separator, r};
    return r;
}

QString TvdxXMLSerializer::StoredText(const QString &v)
{
    // Equal data pointers mean that the escaped string still shares the buffer of v, which shows
    // that nothing was replaced without comparing characters.
    const QString escaped = EscapeXMLAttr(v);
    // Most texts need no escaping and come back as they are.
    if (escaped.constData() == v.constData())
        return v;
    return UnescapeXMLAttr(escaped);
}

// Applies the range and mask checks alone: a Boolean of 2 is refused here, whereas the copy turns
// it into 1 first.
bool TvdxXMLSerializer::OrdinalAsRead(const TvdPropInfo &info, qint64 v, qint64 &out)
{
    return TypedCopier::ordinal(info, v, out);
}

bool TvdxXMLSerializer::CopyDifferences(TvdPersistent *obj, TvdPersistent *ancestor, TvdxFixedAncestors *fixed,
                                        std::vector<TypedValue> &out, bool unresolvedReferences)
{
    TypedCopier c(fixed, out, unresolvedReferences);
    return c.copy(obj, ancestor, 0, nullptr);
}

// The places limit the outermost object only; objects it holds are walked in full. They must be
// ascending, since walkObject checks just the first and last, and one out of range makes it visit
// every property. An empty list visits no property, but memo text and binary data are still
// compared.
bool TvdxXMLSerializer::CopyDifferences(TvdPersistent *obj, TvdPersistent *ancestor, TvdxFixedAncestors *fixed,
                                        std::vector<TypedValue> &out, const std::vector<int> &places)
{
    TypedCopier c(fixed, out);
    return c.copy(obj, ancestor, 0, nullptr, &places);
}

void TvdxXMLSerializer::ApplyTyped(TvdPersistent *target, const TypedValue &v)
{
    // Counts the steps to the object that takes the value. An ordinal with a path of two has one
    // step and then its property; memo text takes all its steps, unless the last is Text, which is
    // set through the hooks.
    const int last = v.kind == TypedValue::MemoText && (v.property.depth == 0 ||
                                                        qstrcmp(v.property.path[v.property.depth - 1]->name(), "Text") != 0)
                         ? v.property.depth
                         : v.property.depth - 1;
    for (int i = 0; i < last && target; ++i) {
        // A value a part not made yet holds anyway makes none.
        if (i == last - 1 && v.kind != TypedValue::MemoText)
            if (IvdxSerializerHooks *h = hooksOf(target))
                if (const TvdPersistent *fresh = h->vdxUnmadePart(v.property.path[i]->name())) {
                    // The part is compared before vdGetObjectProp is asked for it; equal ordinals
                    // and floats end here, while text always goes on.
                    const TvdPropInfo &info = *v.property.path[last];
                    if ((v.kind == TypedValue::Ordinal && isOrdinalKind(info.kind)
                         && vdGetOrdProp(fresh, info) == v.ordinal)
                        || (v.kind == TypedValue::Float && info.kind == TvdPropKind::Float
                            && readDoubleProp(fresh, info) == v.number))
                        return;
                }
        target = vdGetObjectProp(target, *v.property.path[i]);
    }
    // A holder missing along the path drops the value.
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

// Passes the current value straight across, without the rounding or clamping of the stored form.
// One info serves both objects, so both must have the property it describes.
void TvdxXMLSerializer::CopyTyped(TvdPersistent *to, TvdPersistent *from, const TvdPropInfo &info)
{
    if (isOrdinalKind(info.kind))
        vdSetOrdProp(to, info, vdGetOrdProp(from, info));
    else if (info.kind == TvdPropKind::Float)
        writeDoubleProp(to, info, readDoubleProp(from, info));
    else if (info.kind == TvdPropKind::String)
        writeStringProp(to, info, vdGetStrProp(from, info));
    else // kinds no typed value carries
        info.prop.write(to, info.prop.read(from));
}
