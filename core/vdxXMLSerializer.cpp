#include "core/vdGraphic.h"
#include "core/vdxXMLSerializer.h"

#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"
#include "core/vdUtils.h"
#include "core/vdVariant.h"
#include "core/vdXML.h"
#include "core/vdxCrossCast.h"
#include "core/vdxRes.h"
#include "platform/CodePage.h"

#include <QHash>

#include <QIODevice>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <memory>
#include <zlib.h>

namespace {

// The declared default of a text property (class info "default:Name"),
// looked up once per class and property; none when the class declares none,
// and then the default is the empty text.
std::optional<QString> declaredTextDefault(const QMetaObject *meta, const TvdPropInfo &info)
{
    static QMutex mutex;
    // The name points into the class's meta data: the same pointer each time.
    static QHash<QPair<const QMetaObject *, const char *>, std::optional<QString>> cache;
    const QPair<const QMetaObject *, const char *> key(meta, info.name());
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    std::optional<QString> def;
    const int idx = meta->indexOfClassInfo((QByteArray("default:") + info.name()).constData());
    if (idx >= 0)
        def = QString::fromUtf8(meta->classInfo(idx).value());
    cache.insert(key, def);
    return def;
}

// Element nesting and sub-object nesting beyond these are not real templates.
constexpr int kMaxTreeDepth = 256;
constexpr int kMaxObjectDepth = 16;

IvdxSerializerHooks *hooksOf(QObject *obj) { return vdxCrossCast<IvdxSerializerHooks>(obj); }

// The hooks of an owner that keeps the references a load could not resolve.
IvdxSerializerHooks *referenceKeeperOf(TvdComponent *owner)
{
    IvdxSerializerHooks *hooks = owner ? hooksOf(owner) : nullptr;
    return hooks && hooks->vdxKeepsReferences() ? hooks : nullptr;
}

// Plain decimal numbers ("-12.5", "3,78") are read here directly; anything
// else goes the general way with its checks and messages.
bool readPlainFloat(QStringView value, double &v)
{
    const qsizetype n = value.size();
    if (n > 0 && n <= 64) {
        char buf[64];
        int digits = 0;
        bool sep = false;
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = value.at(i).unicode();
            if (c >= u'0' && c <= u'9') {
                buf[i] = char(c);
                ++digits;
            } else if ((c == u'.' || c == u',') && !sep) {
                buf[i] = '.';
                sep = true;
            } else if (c == u'-' && i == 0) {
                buf[i] = '-';
            } else {
                plain = false;
            }
        }
        if (plain && digits > 0 && std::from_chars(buf, buf + n, v).ec == std::errc())
            return true;
    }
    return false;
}

double readFloat(QStringView value)
{
    double v = 0;
    if (readPlainFloat(value, v))
        return v;
    return StrToFloatLoose(value.toString());
}

// Stored coordinates and sizes (report pixels, millimetres) and every other
// stored float lie within this: no page or device reaches it, and sums and
// products of a few such values stay finite and convertible to int.
constexpr double kMaxStoredFloat = 1e7;

// A stored float held within the range; what lay outside is the file's error.
double readStoredFloat(TvdxXMLSerializer &ser, const QString &name, QStringView value)
{
    const double v = readFloat(value);
    if (std::isfinite(v) && std::fabs(v) <= kMaxStoredFloat)
        return v;
    ser.AddError(QStringLiteral("Value %1 of %2 is out of range").arg(value.toString(), name));
    return std::isnan(v) ? 0.0 : std::clamp(v, -kMaxStoredFloat, kMaxStoredFloat);
}

// The attribute text unescaped, in storage of its own: attribute values are
// borrowed from the element text while it is read.
QString ownedText(const QString &value)
{
    if (!value.contains(QLatin1Char('&')))
        return QString(value.constData(), value.size());
    return UnescapeXMLAttr(value);
}

QString cantFindClass(const QString &name)
{
    QString text = GetResStrByName(QStringLiteral("xrCantFindClass"));
    if (text.isEmpty() || text == QLatin1String("xrCantFindClass"))
        text = QStringLiteral("Cannot find class");
    return text + QLatin1Char(' ') + name;
}

QString stripFinalCrLf(const QString &s)
{
    return s.endsWith(QLatin1String("\r\n")) ? s.chopped(2) : s;
}

// The text that a text list shows: every line followed by CR LF.
QString listText(const QStringList &list)
{
    QString s;
    for (const QString &line : list) {
        s += line;
        s += QLatin1String("\r\n");
    }
    return s;
}

QStringList textToList(const QString &text)
{
    QStringList list;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            list.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        list.append(text.mid(start));
    return list;
}

// FloatToStr's text (15 significant digits, general form) built in one go:
// the C general form with that precision is the same text wherever it
// writes no exponent. The exponent form and the special values are left to
// FloatToStr itself. Appended to Out: an attribute's text takes it with no
// string of its own in between.
void appendFloatText(QString &out, double v)
{
    constexpr int kPrecision = 15;
    const FormatSettings &fs = XMLFormatSettings();
    char buf[64];
    const auto res = std::isfinite(v) && v != 0
                         ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, kPrecision)
                         : std::to_chars_result{buf, std::errc::invalid_argument};
    if (res.ec != std::errc() || std::memchr(buf, 'e', size_t(res.ptr - buf))) {
        out += FloatToStr(v, fs);
        return;
    }
    const qsizetype n = res.ptr - buf;
    const qsizetype at = out.size();
    out.resize(at + n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data()) + at;
    for (qsizetype i = 0; i < n; ++i)
        d[i] = buf[i] == '.' ? fs.DecimalSeparator.unicode() : char16_t(uchar(buf[i]));
}

QString floatText(double v)
{
    QString out;
    appendFloatText(out, v);
    return out;
}

const Variant *variantIn(const QVariant &qv)
{
    if (!qv.isValid() || qstrcmp(qv.metaType().name(), "Variant") != 0)
        return nullptr;
    return static_cast<const Variant *>(qv.constData());
}

// Float and text properties of the plain types are reached directly.
double readDoubleProp(const QObject *obj, const TvdPropInfo &info)
{
    double v = 0;
    if (vdPropTypeId(info) == QMetaType::Double && vdReadInfoDirect(obj, info, &v))
        return v;
    return info.prop.read(obj).toDouble();
}

void writeDoubleProp(QObject *obj, const TvdPropInfo &info, double v)
{
    if (vdPropTypeId(info) == QMetaType::Double && vdWriteInfoDirect(obj, info, &v))
        return;
    info.prop.write(obj, v);
}

void writeStringProp(QObject *obj, const TvdPropInfo &info, QString v)
{
    if (vdPropTypeId(info) == QMetaType::QString && vdWriteInfoDirect(obj, info, &v))
        return;
    info.prop.write(obj, v);
}

QString variantText(const Variant &v)
{
    QString t = VariantToXMLStr(v);
    if (t.isEmpty()) {
        // Integer kinds the attribute form has no text for would be lost.
        switch (v.varType()) {
        case varShortInt:
        case varWord:
        case varLongWord:
        case varInt64:
            t = VarToStr(v);
            break;
        default:
            break;
        }
    }
    return t;
}

bool variantsEqual(const Variant &a, const Variant &b)
{
    if (a.varType() != b.varType())
        return false;
    try {
        return Variant::equals(a, b);
    } catch (...) {
        return false;
    }
}

// Appends what enumText gives (ordinals as QString::number writes them).
void appendOrdinalText(QString &out, const TvdPropInfo &info, qint64 v)
{
    if (info.kind == TvdPropKind::Boolean) {
        out += v ? QLatin1String("True") : QLatin1String("False");
        return;
    }
    if (info.kind == TvdPropKind::Enumeration)
        if (const char *key = vdPropEnum(info).valueToKey(int(v))) {
            out += QLatin1String(key);
            return;
        }
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out += QLatin1String(buf, res.ptr - buf);
}

// The bytes of hexadecimal text; damagedAt gets the index of the first
// character that breaks the text off (a cut leaves half a byte, a stray
// character is no digit), or -1.
QByteArray hexToBytes(const QString &hex, qsizetype &damagedAt)
{
    damagedAt = -1;
    QByteArray out;
    out.reserve(hex.size() / 2);
    auto nib = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    };
    qsizetype i = 0;
    for (; i + 1 < hex.size(); i += 2) {
        const int hi = nib(hex.at(i)), lo = nib(hex.at(i + 1));
        if (hi < 0 || lo < 0) {
            damagedAt = hi < 0 ? i : i + 1;
            return out;
        }
        out.append(char(hi * 16 + lo));
    }
    if (i < hex.size())
        damagedAt = i;
    return out;
}

// Whose stored data an attribute holds, for messages: the object's name
// (its class when it has none) and the path of a nested object.
QString storedDataOwner(const TvdPersistent *obj, const QString &attribute)
{
    const auto *c = qobject_cast<const TvdComponent *>(obj);
    QString who = c && !c->Name().isEmpty() ? c->Name() : obj->ClassName();
    const qsizetype dot = attribute.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        who += QLatin1Char('.') + attribute.left(dot);
    return who;
}

quint32 crc32Of(const QByteArray &b)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

qint64 xmlParseInteger(const QString &value)
{
    qint64 n = 0;
    if (!TryStrToInt64(value, n))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return n;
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

const WriterClass &writerClassOf(const QMetaObject *meta)
{
    static QMutex mutex;
    // Node-based: entries stay where they are while others are added.
    static std::unordered_map<const QMetaObject *, WriterClass> cache;
    // Kept per thread as well, each class in the slot its address picks.
    struct Recent {
        const QMetaObject *meta;
        const WriterClass *cls;
    };
    thread_local std::array<Recent, 64> recent{};
    Recent &slot = recent[(quintptr(meta) >> 4) % recent.size()];
    if (slot.meta == meta)
        return *slot.cls;
    QMutexLocker lock(&mutex);
    auto it = cache.find(meta);
    if (it == cache.end()) {
        WriterClass c;
        c.props = &vdPublishedProperties(meta);
        c.className = QString::fromLatin1(meta->className());
        c.extra.reserve(size_t(c.props->size()));
        for (const TvdPropInfo &info : *c.props) {
            const QMetaObject *cls = vdObjectPropClass(info);
            c.extra.push_back({QString::fromLatin1(info.name()) + QLatin1Char('.'),
                               cls && cls->inherits(&TvdComponent::staticMetaObject),
                               info.kind == TvdPropKind::String ? declaredTextDefault(meta, info)
                                                                : std::optional<QString>()});
        }
        it = cache.emplace(meta, std::move(c)).first;
    }
    slot = {meta, &it->second};
    return it->second;
}

// An ancestor's value of one property, from the cache of a fixed ancestor
// when there is one.
using AncestorSlot = TvdxFixedAncestors::Slot;

qint64 ancestorOrdinal(AncestorSlot *slot, TvdPersistent *ancestor, const TvdPropInfo &ainfo)
{
    if (!slot)
        return vdGetOrdProp(ancestor, ainfo);
    if (!slot->read) {
        slot->ordinal = vdGetOrdProp(ancestor, ainfo);
        slot->read = true;
    }
    return slot->ordinal;
}

double ancestorFloat(AncestorSlot *slot, TvdPersistent *ancestor, const TvdPropInfo &ainfo)
{
    if (!slot)
        return readDoubleProp(ancestor, ainfo);
    if (!slot->read) {
        slot->number = readDoubleProp(ancestor, ainfo);
        slot->read = true;
    }
    return slot->number;
}

QString ancestorString(AncestorSlot *slot, TvdPersistent *ancestor, const TvdPropInfo &ainfo)
{
    if (!slot)
        return vdGetStrProp(ancestor, ainfo);
    if (!slot->read) {
        slot->text = vdGetStrProp(ancestor, ainfo);
        slot->read = true;
    }
    return slot->text;
}

// Nested: the cached values of the object held, as fixed as its holder.
TvdPersistent *ancestorObject(AncestorSlot *slot, TvdPersistent *ancestor, const TvdPropInfo &ainfo,
                              TvdxFixedAncestors *fixedAncestors, TvdxFixedAncestors::Values **nested)
{
    *nested = nullptr;
    if (!slot)
        return vdGetObjectProp(ancestor, ainfo);
    if (!slot->read) {
        slot->object = vdGetObjectProp(ancestor, ainfo);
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
IvdxSerializerHooks *ancestorHooksOf(TvdPersistent *obj, IvdxSerializerHooks *hooks, TvdPersistent *ancestor)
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
        if (!sink(WalkedProperty{info, propIndex, ainfo, slot}))
            return false;
    }
    return true;
}

class ObjWriter {
public:
    ObjWriter(TvdxXMLSerializer &s, TvdComponent *owner) : m_s(s), m_owner(owner), m_prefix(std::move(spare()))
    {
        m_prefix.truncate(0);
    }
    // The prefix buffer goes to the next writer: a fresh one per component
    // regrew from nothing for every nested object it wrote.
    ~ObjWriter() { spare() = std::move(m_prefix); }
    ObjWriter(const ObjWriter &) = delete;
    ObjWriter &operator=(const ObjWriter &) = delete;
    // Fixed: the cached values of Ancestor when it is one that stays unchanged.
    QString write(TvdPersistent *obj, const QString &add, TvdPersistent *ancestor, int depth,
                  TvdxFixedAncestors::Values *fixed = nullptr)
    {
        QString out;
        writeTo(out, obj, add, ancestor, depth, fixed);
        return out;
    }
    // Appends the attributes of a component, as write gives them, to Out.
    void append(QString &out, TvdPersistent *obj) { writeTo(out, obj, QString(), nullptr, 0, nullptr); }

private:
    // Appends to Out: nested objects write into their holder's text instead
    // of a string of their own that is then copied into it.
    void writeTo(QString &out, TvdPersistent *obj, const QString &add, TvdPersistent *ancestor, int depth,
                 TvdxFixedAncestors::Values *fixed);
    // As append with the value Value() appends to Out, written without a
    // string of its own: numbers are most of what an object writes. Nothing
    // stays when the value is empty or the object does not store it.
    template <class Value>
    void appendInPlace(QString &out, const QString &add, TvdPersistent *obj, const TvdPropInfo &info, Value &&value)
    {
        const qsizetype mark = out.size();
        out += QLatin1Char(' ');
        out += add;
        out += QLatin1String(info.name());
        out += QLatin1String("=\"");
        const qsizetype valueAt = out.size();
        value();
        if (out.size() > valueAt && obj->IsPropertyStored(info.name()))
            out += QLatin1Char('"');
        else
            out.truncate(mark);
    }
    void append(QString &out, const QString &add, const char *name, const QString &value)
    {
        out += QLatin1Char(' ');
        out += add;
        out += QLatin1String(name);
        out += QLatin1String("=\"");
        out += value;
        out += QLatin1Char('"');
    }
    static QString &spare()
    {
        thread_local QString buffer;
        return buffer;
    }
    TvdxXMLSerializer &m_s;
    TvdComponent *m_owner;
    QString m_prefix;
};

void ObjWriter::writeTo(QString &out, TvdPersistent *obj, const QString &add, TvdPersistent *ancestor, int depth,
                        TvdxFixedAncestors::Values *fixed)
{
    if (!obj || depth > kMaxObjectDepth)
        return;
    if (!ancestor && depth == 0 && m_s.OnGetAncestor)
        if (auto *comp = qobject_cast<TvdComponent *>(obj))
            m_s.OnGetAncestor(comp->Name(), ancestor);
    IvdxSerializerHooks *hooks = hooksOf(obj);
    IvdxSerializerHooks *ancestorHooks = ancestorHooksOf(obj, hooks, ancestor);
    WritingMark objMark(hooks);
    WritingMark ancMark(ancestorHooks);
    if (m_s.SaveAncestorOnly && ancestor) {
        obj = ancestor;
        hooks = ancestorHooks;
        ancestor = nullptr;
        ancestorHooks = nullptr;
    }
    const bool all = m_s.SerializeDefaultValues;
    const QMetaObject *meta = obj->metaObject();
    const WriterClass &wc = writerClassOf(meta);
    // A component's attributes, with its nested objects', without regrowing.
    // Asked only when short: reserve() of the capacity a text already has
    // allocates it anew, once per component written.
    if (depth == 0 && out.capacity() < 512)
        out.reserve(512);

    walkProperties(obj, ancestor, wc, m_s.FixedAncestors, fixed, nullptr, [&](const WalkedProperty &p) {
        const TvdPropInfo &info = p.info;
        const TvdPropInfo *ainfo = p.ainfo;
        const bool hasAnc = ainfo != nullptr;
        AncestorSlot *slot = p.slot;
        bool doWrite = all;
        bool writeEmpty = false;
        QString text;

        switch (info.kind) {
        case TvdPropKind::Integer:
        case TvdPropKind::Int64:
        case TvdPropKind::Char:
        case TvdPropKind::Set:
        case TvdPropKind::Enumeration:
        case TvdPropKind::Boolean: {
            const qint64 v = vdGetOrdProp(obj, info);
            if (hasAnc) {
                doWrite = doWrite || v != ancestorOrdinal(slot, ancestor, *ainfo);
            } else {
                const std::optional<qint64> &def = info.declaredDefault;
                doWrite = doWrite || !def || v != *def;
            }
            if (doWrite)
                appendInPlace(out, add, obj, info, [&] { appendOrdinalText(out, info, v); });
            return true;
        }
        case TvdPropKind::Float: {
            const double v = readDoubleProp(obj, info);
            doWrite = doWrite || !hasAnc || std::fabs(v - ancestorFloat(slot, ancestor, *ainfo)) >= 1e-6;
            if (doWrite)
                appendInPlace(out, add, obj, info, [&] { appendFloatText(out, v); });
            return true;
        }
        case TvdPropKind::String: {
            const QString v = vdGetStrProp(obj, info);
            if (!hasAnc) {
                // A text declared with a default of its own is stored even
                // when cleared, so that loading does not bring the default back.
                const std::optional<QString> &def = wc.extra[size_t(p.index)].textDefault;
                doWrite = doWrite || (def ? v != *def : !v.isEmpty());
                writeEmpty = v.isEmpty() && def && !def->isEmpty();
            } else {
                doWrite = doWrite || v != ancestorString(slot, ancestor, *ainfo);
            }
            if (doWrite)
                text = EscapeXMLAttr(v);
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
                doWrite = doWrite || !a || !variantsEqual(*v, *a);
            } else {
                doWrite = true;
            }
            if (doWrite)
                text = variantText(*v);
            break;
        }
        case TvdPropKind::StringList: {
            const QString v = stripFinalCrLf(listText(info.prop.read(obj).toStringList()));
            if (hasAnc && !m_s.SaveAncestorOnly && !all
                && v == stripFinalCrLf(listText(ainfo->prop.read(ancestor).toStringList())))
                break;
            // Written even when empty.
            out += QLatin1Char(' ') + add + QLatin1String(info.name()) + QLatin1String(".Text=\"")
                   + EscapeXMLAttr(v) + QLatin1Char('"');
            break;
        }
        case TvdPropKind::Object: {
            TvdPersistent *o = vdGetObjectProp(obj, info);
            TvdxFixedAncestors::Values *nestedFixed = nullptr;
            TvdPersistent *ao = hasAnc ? ancestorObject(slot, ancestor, *ainfo, m_s.FixedAncestors, &nestedFixed) : nullptr;
            const WriterProp &extra = wc.extra[size_t(p.index)];
            auto *oc = extra.componentClass ? qobject_cast<TvdComponent *>(o) : nullptr;
            const bool isRef = extra.componentClass && !(oc && oc->IsSubComponent());
            if (isRef) {
                auto *ac = qobject_cast<TvdComponent *>(ao);
                if (hasAnc) {
                    if (!oc && ac)
                        text = QStringLiteral("nil");
                    else if (oc && (!ac || oc->Name().compare(ac->Name(), Qt::CaseInsensitive) != 0))
                        text = ComponentReferenceName(m_owner, oc);
                    else if (all && oc)
                        text = ComponentReferenceName(m_owner, oc);
                } else if (oc) {
                    text = ComponentReferenceName(m_owner, oc);
                }
                // A name the load found nothing for goes back as it was read.
                if (IvdxSerializerHooks *keeper = referenceKeeperOf(m_owner))
                    if (const QString kept = keeper->vdxKeptReference(obj, info.name(), oc != nullptr); !kept.isNull())
                        text = kept;
                doWrite = !text.isEmpty();
            } else if (o) {
                // One prefix buffer for the whole tree: most nested objects
                // write nothing, and a new prefix string each was most of
                // what they cost.
                if (&add != &m_prefix && m_prefix != add)
                    m_prefix = add;
                const qsizetype len = m_prefix.size();
                m_prefix += extra.prefix;
                writeTo(out, o, m_prefix, ao, depth + 1, nestedFixed);
                m_prefix.truncate(len);
            }
            break;
        }
        case TvdPropKind::Other:
            break;
        }
        // Objects and lists said whether they are stored before the walk gave them.
        const bool writesInPlace = info.kind == TvdPropKind::Object || info.kind == TvdPropKind::StringList;
        if (doWrite && (!text.isEmpty() || writeEmpty) && (writesInPlace || obj->IsPropertyStored(info.name())))
            append(out, add, info.name(), text);
        return true;
    });

    if (hooks && hooks->vdxIsMemoView()) {
        const QString t = stripFinalCrLf(hooks->vdxMemoText());
        IvdxSerializerHooks *ah = ancestorHooks;
        const bool same = ah && ah->vdxIsMemoView() && !m_s.SaveAncestorOnly && !all
                          && t == stripFinalCrLf(ah->vdxMemoText());
        if (!same)
            out += QLatin1Char(' ') + add + QLatin1String("Text=\"") + EscapeXMLAttr(t) + QLatin1Char('"');
    }

    const bool nested = hooks && m_s.HandleNestedProperties && hooks->vdxHandlesNestedProperties();
    if (!nested) {
        TvdBinaryWriter w;
        obj->WriteBinaryProperties(w);
        if (!w.IsEmpty()) {
            bool skip = false;
            if (ancestor && !m_s.SaveAncestorOnly && !all) {
                TvdBinaryWriter aw;
                ancestor->WriteBinaryProperties(aw);
                skip = crc32Of(aw.Data()) == crc32Of(w.Data());
            }
            if (!skip)
                out += QLatin1Char(' ') + add + QLatin1String("PropData=\"")
                       + QString::fromLatin1(w.Data().toHex().toUpper()) + QLatin1Char('"');
        }
    }
}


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

// ---------------------------------------------------------------------------
// While a tree is read, components are found by name through an index of
// Owner's tree (kept up to date as components get their names), so that a
// large template is not searched once per element. An owner that indexes
// its names itself is asked instead (ownerIndex).
struct TvdxXMLSerializer::LoadState {
    QList<QPointer<TvdComponent>> loaded;
    QSet<const TvdComponent *> loadedSet;
    QHash<TvdNameKey, QPointer<TvdComponent>> names;
    bool indexed = false;
    const IvdxSerializerHooks *ownerIndex = nullptr;

    void addName(TvdComponent *c)
    {
        if (!ownerIndex && c && !c->Name().isEmpty()) {
            QPointer<TvdComponent> &slot = names[c->NameKey()];
            if (!slot)
                slot = c;
        }
    }
    void index(TvdComponent *c, int depth)
    {
        if (!c || depth > kMaxTreeDepth)
            return;
        for (TvdComponent *child : c->GetChildren()) {
            addName(child);
            index(child, depth + 1);
        }
        for (TvdComponent *owned : c->ComponentList())
            addName(owned);
    }
    TvdComponent *find(TvdComponent *owner, const QString &name)
    {
        if (!owner || name.isEmpty())
            return nullptr;
        if (ownerIndex) {
            TvdComponent *c = nullptr;
            ownerIndex->vdxFindByName(name, c);
            return c;
        }
        if (!indexed) {
            index(owner, 0);
            indexed = true;
        }
        TvdComponent *c = names.value(TvdNameKey::Folded(name));
        // Renamed since it was indexed: ask the tree itself.
        if (c && c->Name().compare(name, Qt::CaseInsensitive) != 0)
            c = owner->FindObject(name);
        return c;
    }
};

TvdxXMLSerializer::TvdxXMLSerializer(QIODevice *stream) : m_stream(stream) {}

TvdxXMLSerializer::~TvdxXMLSerializer() = default;

void TvdxXMLSerializer::AddError(const QString &message)
{
    const auto it = std::lower_bound(m_errors.begin(), m_errors.end(), message);
    if (it != m_errors.end() && *it == message)
        return;
    m_errors.insert(it, message);
}

QString TvdxXMLSerializer::ObjToXML(TvdPersistent *obj, const QString &add, TvdPersistent *ancestor)
{
    ObjWriter w(*this, m_owner);
    return w.write(obj, add, ancestor, 0);
}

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

void TvdxXMLSerializer::XMLToObj(const QString &s, TvdPersistent *obj)
{
    if (!obj)
        return;
    QPointer<TvdPersistent> guard(obj);
    // Names and values borrow these characters: the copy keeps them alive
    // even if a setter replaces the text they came from.
    const QString text = s;
    // Looked up once: the cast across the class tree costs more than the rest.
    IvdxSerializerHooks *hooks = hooksOf(obj);
    ForEachAttribute(text, [&](QStringView nameView, QStringView valueView, QStringView) {
        // Name and value are only looked up or parsed, never kept: they
        // borrow the text's characters (text outlives them); whatever keeps
        // a value takes its own copy (ownedText).
        const QString name = QString::fromRawData(nameView.data(), nameView.size());
        const QString value = QString::fromRawData(valueView.data(), valueView.size());
        try {
            applyAttribute(obj, hooks, name, value);
        } catch (const Exception &e) {
            AddError(e.message());
        } catch (const std::exception &e) {
            AddError(QString::fromUtf8(e.what()));
        }
        return !guard.isNull();
    });
}

// One attribute of a prepared text: what applying it parses, done once.
struct TvdxXMLSerializer::PreparedItem {
    QString name;  // as XMLToObj takes it
    QString value; // as written
    QString text;  // unescaped
    double number = 0;
    bool numberPlain = false; // number is the stored float read without a message
    bool dotted = false;
    const TvdPropInfo *info = nullptr; // the property of that name in the class prepared for
};

class TvdxPreparedAttributes {
public:
    QString source;
    const QMetaObject *meta = nullptr;
    std::vector<TvdxXMLSerializer::PreparedItem> items;
};

std::shared_ptr<const TvdxPreparedAttributes> TvdxXMLSerializer::PrepareAttributes(const QString &s,
                                                                                  const QMetaObject *meta)
{
    auto p = std::make_shared<TvdxPreparedAttributes>();
    p->source = s;
    p->meta = meta;
    ForEachAttribute(p->source, [&](QStringView name, QStringView value, QStringView) {
        PreparedItem a;
        a.name = name.toString();
        a.value = value.toString();
        a.text = ownedText(a.value);
        double v = 0;
        a.numberPlain = readPlainFloat(a.value, v) && std::isfinite(v) && std::fabs(v) <= kMaxStoredFloat;
        a.number = v;
        a.dotted = name.contains(QLatin1Char('.'));
        if (!a.dotted && meta)
            a.info = vdFindProperty(meta, a.name);
        p->items.push_back(std::move(a));
        return true;
    });
    return p;
}

void TvdxXMLSerializer::XMLToObj(const TvdxPreparedAttributes &prepared, TvdPersistent *obj)
{
    if (!obj)
        return;
    if (obj->metaObject() != prepared.meta || !prepared.meta) {
        XMLToObj(prepared.source, obj);
        return;
    }
    QPointer<TvdPersistent> guard(obj);
    IvdxSerializerHooks *hooks = hooksOf(obj);
    for (const PreparedItem &a : prepared.items) {
        if (!guard)
            break;
        try {
            applyPrepared(obj, hooks, a);
        } catch (const Exception &e) {
            AddError(e.message());
        } catch (const std::exception &e) {
            AddError(QString::fromUtf8(e.what()));
        }
    }
}

// The ways of applyAttribute, with the parsing already done; whatever is
// not plain goes to applyAttribute itself.
void TvdxXMLSerializer::applyPrepared(TvdPersistent *obj, IvdxSerializerHooks *hooks, const PreparedItem &a)
{
    const QString &rest = a.name;
    if (a.dotted) {
        applyAttribute(obj, hooks, a.name, a.value);
        return;
    }
    if (hooks && rest.size() == 1) {
        const char c = char(rest.at(0).unicode());
        if ((c == 'l' || c == 't' || c == 'w' || c == 'h') && hooks->vdxHasBounds()) {
            hooks->vdxSetBound(c, a.numberPlain ? a.number : readStoredFloat(*this, rest, a.value));
            return;
        }
        if ((c == 'x' || c == 'u') && hooks->vdxIsMemoView()) {
            if (c == 'u' && OldFormat)
                applyAttribute(obj, hooks, a.name, a.value);
            else
                hooks->vdxSetMemoText(a.text);
            return;
        }
    }
    if (rest == QLatin1String("Text") && hooks && hooks->vdxIsMemoView()) {
        if (OldFormat)
            applyAttribute(obj, hooks, a.name, a.value);
        else
            hooks->vdxSetMemoText(a.text);
        return;
    }
    if (rest == QLatin1String("PropData") || rest == QLatin1String("Name")) {
        applyAttribute(obj, hooks, a.name, a.value);
        return;
    }
    const TvdPropInfo *info = a.info;
    if (!info || !info->prop.isWritable())
        return;
    switch (info->kind) {
    case TvdPropKind::Float:
        writeDoubleProp(obj, *info, a.numberPlain ? a.number : readStoredFloat(*this, rest, a.value));
        break;
    case TvdPropKind::String:
        writeStringProp(obj, *info, a.text);
        break;
    default:
        applyAttribute(obj, hooks, a.name, a.value);
        break;
    }
}

void TvdxXMLSerializer::applyAttribute(TvdPersistent *obj, IvdxSerializerHooks *hooks, const QString &name,
                                       const QString &value)
{
    TvdPersistent *cur = obj;
    QString rest = name;
    for (;;) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        const TvdPropInfo *info = vdFindProperty(cur->metaObject(), QString::fromRawData(rest.constData(), dot));
        if (!info)
            return; // the rest still holds a dot: it matches no property
        if (info->kind == TvdPropKind::StringList) {
            if (rest.mid(dot + 1) == QLatin1String("Text") && info->prop.isWritable())
                info->prop.write(cur, textToList(ownedText(value)));
            return;
        }
        if (info->kind != TvdPropKind::Object)
            return;
        TvdPersistent *next = vdGetObjectProp(cur, *info);
        if (!next)
            return;
        cur = next;
        rest = QString::fromRawData(rest.constData() + dot + 1, rest.size() - dot - 1);
    }

    if (cur != obj)
        hooks = hooksOf(cur);
    if (hooks && rest.size() == 1) {
        const char c = char(rest.at(0).unicode());
        if ((c == 'l' || c == 't' || c == 'w' || c == 'h') && hooks->vdxHasBounds()) {
            hooks->vdxSetBound(c, readStoredFloat(*this, rest, value));
            return;
        }
        if ((c == 'x' || c == 'u') && hooks->vdxIsMemoView()) {
            QString text = ownedText(value);
            if (c == 'u' && OldFormat)
                text = QString::fromUtf8(EncodeAnsi(text));
            hooks->vdxSetMemoText(text);
            return;
        }
    }
    if (rest == QLatin1String("Text") && hooks && hooks->vdxIsMemoView()) {
        QString text = ownedText(value);
        if (OldFormat)
            text = QString::fromUtf8(EncodeAnsi(text));
        hooks->vdxSetMemoText(text);
        return;
    }
    if (rest == QLatin1String("PropData")) {
        QString hex = value;
        // A variable stores one value; whatever follows it is not read.
        const bool single = cur->inherits("TvdxVariable");
        // An empty stored value of a variable stands for the word "default".
        if (single && hex == QLatin1String("0556616C75650600"))
            hex = QStringLiteral("0556616C7565060764656661756C74");
        qsizetype damagedAt = -1;
        TvdBinaryReader reader(hexToBytes(hex, damagedAt));
        bool named = false;
        try {
            while (!reader.AtEnd()) {
                const QString prop = reader.ReadPropName();
                try {
                    if (!cur->ReadBinaryProperty(prop, reader))
                        reader.SkipValue();
                } catch (const EInvalidGraphic &e) {
                    // A picture that cannot be taken is named and left
                    // out; the other values go on (none when it was cut).
                    AddError(e.message());
                    named = true;
                }
                if (single)
                    break;
            }
        } catch (const Exception &e) {
            // Damaged binary data keeps what was read so far; the rest is
            // named, never dropped in silence.
            const QString who = storedDataOwner(obj, name);
            AddError(reader.RanOut()
                         ? QStringLiteral("Stored data of %1 ends early; what follows is left out").arg(who)
                         : QStringLiteral("Stored data of %1 is damaged (%2); what follows is left out")
                               .arg(who, e.message()));
            named = true;
        }
        if (damagedAt >= 0 && !named)
            AddError(QStringLiteral("Stored data of %1 breaks off at character %2 of its hexadecimal text")
                         .arg(storedDataOwner(obj, name))
                         .arg(damagedAt + 1));
        return;
    }
    if (rest == QLatin1String("Name") && hooks && hooks->vdxIsReport())
        return;

    const TvdPropInfo *info = vdFindProperty(cur->metaObject(), rest);
    if (!info || !info->prop.isWritable())
        return;
    switch (info->kind) {
    case TvdPropKind::Integer:
    case TvdPropKind::Char: {
        const qint64 v = xmlParseInteger(value);
        const qint64 lo = info->kind == TvdPropKind::Char ? 0 : INT32_MIN;
        const qint64 hi = info->kind == TvdPropKind::Char ? 0xFFFF : qint64(UINT32_MAX);
        if (v < lo || v > hi)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
        vdSetOrdProp(cur, *info, v);
        break;
    }
    case TvdPropKind::Int64:
        vdSetOrdProp(cur, *info, xmlParseInteger(value));
        break;
    case TvdPropKind::Set: {
        const qint64 v = xmlParseInteger(value);
        const QMetaEnum e = vdPropEnum(*info);
        qint64 mask = 0;
        for (int k = 0; k < e.keyCount(); ++k)
            mask |= quint32(e.value(k));
        vdSetOrdProp(cur, *info, v & mask);
        break;
    }
    case TvdPropKind::Enumeration:
    case TvdPropKind::Boolean: {
        const QString t = value.trimmed();
        bool isNumber = false;
        const qint64 v = t.toLongLong(&isNumber);
        if (isNumber) {
            const bool valid = info->kind == TvdPropKind::Boolean
                                   ? (v == 0 || v == 1)
                                   : (v >= INT32_MIN && v <= INT32_MAX && vdPropEnum(*info).valueToKey(int(v)));
            if (!valid)
                throw EPropertyError(QStringLiteral("Invalid value %1 of property %2").arg(t, rest));
            vdSetOrdProp(cur, *info, v);
            break;
        }
        if (info->kind == TvdPropKind::Boolean) {
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                vdSetOrdProp(cur, *info, 1);
            else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                vdSetOrdProp(cur, *info, 0);
            break;
        }
        const QMetaEnum e = vdPropEnum(*info);
        for (int k = 0; k < e.keyCount(); ++k)
            if (t.compare(QLatin1String(e.key(k)), Qt::CaseInsensitive) == 0) {
                vdSetOrdProp(cur, *info, e.value(k));
                break;
            }
        break;
    }
    case TvdPropKind::Float:
        writeDoubleProp(cur, *info, readStoredFloat(*this, rest, value));
        break;
    case TvdPropKind::String:
        writeStringProp(cur, *info, ownedText(value));
        break;
    case TvdPropKind::Variant:
        info->prop.write(cur, QVariant::fromValue(Variant(ownedText(value))));
        break;
    case TvdPropKind::Object:
        m_fixups.append(TvdxFixupItem{cur, QString::fromLatin1(info->name()), QString(value.constData(), value.size())});
        break;
    case TvdPropKind::StringList:
    case TvdPropKind::Other:
        break;
    }
}

void TvdxXMLSerializer::ResolveFixups()
{
    const QList<TvdxFixupItem> fixups = std::move(m_fixups);
    m_fixups.clear();
    for (const TvdxFixupItem &f : fixups) {
        if (!f.Obj)
            continue;
        const QString name = f.Value.trimmed();
        if (name.isEmpty() || name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
            continue;
        TvdComponent *target = nullptr;
        if (m_loadState)
            target = m_loadState->find(m_owner, name);
        else if (m_owner)
            target = m_owner->FindObject(name);
        try {
            if (!target && m_owner)
                target = FindComponentByPath(m_owner, name);
        } catch (const Exception &e) {
            AddError(e.message());
            keepUnresolved(f);
            continue;
        }
        if (!target) {
            AddError(QStringLiteral("Missing ") + name);
            keepUnresolved(f);
            continue;
        }
        // A component that refuses the reference (a cycle) says why.
        try {
            const TvdPropInfo *info = vdFindProperty(f.Obj->metaObject(), f.PropName);
            if (info)
                vdSetObjectProp(f.Obj, *info, target);
        } catch (const Exception &e) {
            AddError(e.message());
        }
    }
}

void TvdxXMLSerializer::keepUnresolved(const TvdxFixupItem &f)
{
    IvdxSerializerHooks *keeper = m_owner ? hooksOf(m_owner) : nullptr;
    if (!keeper)
        return;
    // Only references are written back by name; other objects are nested.
    const TvdPropInfo *info = vdFindProperty(f.Obj->metaObject(), f.PropName);
    const QMetaObject *target = info ? info->prop.metaType().metaObject() : nullptr;
    if (target && target->inherits(&TvdComponent::staticMetaObject))
        keeper->vdxKeepReference(f.Obj, f.PropName, f.Value);
}

void TvdxXMLSerializer::finishLoading(LoadState &state)
{
    for (const QPointer<TvdComponent> &c : state.loaded) {
        if (!c)
            continue;
        c->SetState(TvdComponent::csLoading, false);
        IvdxSerializerHooks *hooks = hooksOf(c);
        if (hooks && hooks->vdxIsReport())
            continue;
        try {
            c->Loaded();
        } catch (const Exception &e) {
            AddError(e.message());
        }
    }
    state.loaded.clear();
    state.loadedSet.clear();
}

bool TvdxXMLSerializer::nameAccepted(const QString &name, const TvdClassInfo **cls)
{
    if (cls)
        *cls = nullptr;
    if (name.compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0)
        return true;
    const TvdClassInfo *info = vdFindClass(name);
    if (info && info->isComponent) {
        if (cls)
            *cls = info;
        return true;
    }
    AddError(cantFindClass(name));
    return false;
}

void TvdxXMLSerializer::readItem(TvdXMLItem *item, TvdComponent *parent, LoadState &state, int depth)
{
    const QString name = item->Name();
    if (name.compare(QLatin1String("VdxCustomData"), Qt::CaseInsensitive) == 0) {
        if (OnGetCustomDataEvent)
            OnGetCustomDataEvent(item);
        return;
    }
    const TvdClassInfo *cls = nullptr;
    if (!nameAccepted(name, &cls))
        return;
    // Deeper trees are no template the designer makes; reading on would drop
    // the objects below silently, so the whole load fails instead.
    if (depth > kMaxTreeDepth)
        throw TvdInvalidXMLException(
            QStringLiteral("Invalid file format: objects nested deeper than %1 levels").arg(kMaxTreeDepth));
    const bool inherited = name.compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0;
    QPointer<TvdComponent> comp;
    try {
        if (!IgnoreName && m_owner) {
            const QString compName = item->GetProp(QStringLiteral("Name"));
            if (!compName.isEmpty())
                comp = state.find(m_owner, compName);
        }
        if (!comp) {
            if (inherited)
                return;
            comp = qobject_cast<TvdComponent *>(cls->create(parent));
            if (!comp)
                return;
        } else if (inherited) {
            // Back to the end of its parent's list: the file's order.
            if (TvdComponent *p = comp->GetParentComponent()) {
                comp->SetParentComponent(nullptr);
                comp->SetParentComponent(p);
            }
        }
        if (!state.loadedSet.contains(comp)) {
            comp->SetState(TvdComponent::csLoading);
            state.loaded.append(comp);
            state.loadedSet.insert(comp);
        }
        XMLToObj(item->Text(), comp);
        state.addName(comp);
    } catch (const Exception &e) {
        AddError(e.message());
    }
    if (comp)
        readChildren(item, comp, state, depth + 1);
}

void TvdxXMLSerializer::readChildren(TvdXMLItem *item, TvdComponent *comp, LoadState &state, int depth)
{
    QPointer<TvdComponent> guard(comp);
    IvdxSerializerHooks *hooks = hooksOf(comp);
    for (int i = 0; i < item->Count() && guard; ++i) {
        TvdXMLItem *child = item->Items(i);
        if (HandleNestedProperties && hooks && hooks->vdxHandlesNestedProperties()) {
            try {
                if (hooks->vdxReadNestedProperty(child))
                    continue;
            } catch (const Exception &e) {
                AddError(e.message());
                continue;
            }
        }
        readItem(child, comp, state, depth);
    }
}

void TvdxXMLSerializer::ReadRootComponent(TvdComponent *root, TvdXMLItem *item)
{
    if (!root)
        return;
    std::unique_ptr<TvdXMLDocument> doc;
    if (!item) {
        if (!m_stream)
            return;
        doc = std::make_unique<TvdXMLDocument>();
        doc->LoadFromStream(*m_stream, false);
        OldFormat = doc->OldVersion();
        item = doc->Root();
    }
    if (!m_owner)
        m_owner = root;
    if (!nameAccepted(item->Name()))
        return;
    LoadState state;
    TvdComponent *probe = nullptr;
    if (const IvdxSerializerHooks *h = hooksOf(m_owner); h && h->vdxFindByName(QString(), probe))
        state.ownerIndex = h;
    try {
        root->SetState(TvdComponent::csLoading);
        state.loaded.append(root);
        state.loadedSet.insert(root);
        m_loadState = &state;
        XMLToObj(item->Text(), root);
        readChildren(item, root, state, 1);
        ResolveFixups();
    } catch (...) {
        m_loadState = nullptr;
        m_fixups.clear();
        finishLoading(state);
        throw;
    }
    m_loadState = nullptr;
    finishLoading(state);
}

QStringView TvdxXMLSerializer::attributesOf(TvdComponent *c, int depth, IvdxSerializerHooks *hooks,
                                           const QString *&cls, TvdPersistent *&ancestor)
{
    static const QString inherited = QStringLiteral("inherited");
    ancestor = nullptr;
    cls = &writerClassOf(c->metaObject()).className;
    if (hooks && hooks->vdxIsAncestor() && OnGetAncestor) {
        OnGetAncestor(c->Name(), ancestor);
        cls = &inherited;
    }
    // The attributes as written, without the blank before the first one,
    // made in one buffer for every component (writing them reaches no other
    // item of any document).
    thread_local QString buffer;
    QString &text = buffer;
    text.truncate(0);
    const bool named = depth > 0 && !IgnoreName;
    if (named) {
        text += QLatin1String("Name=\"");
        text += c->Name();
        text += QLatin1Char('"');
    }
    ObjWriter(*this, m_owner).append(text, c);
    const qsizetype from = !named && text.startsWith(QLatin1Char(' ')) ? 1 : 0;
    return QStringView(text).sliced(from);
}

void TvdxXMLSerializer::writeItem(TvdComponent *c, TvdXMLItem *item, bool saveChildren, int depth)
{
    IvdxSerializerHooks *hooks = hooksOf(c);
    TvdPersistent *ancestor = nullptr;
    const QString *cls = nullptr;
    // Copied at its size.
    item->SetText(attributesOf(c, depth, hooks, cls, ancestor).toString());
    item->SetName(*cls);
    if (HandleNestedProperties && hooks && hooks->vdxHandlesNestedProperties())
        hooks->vdxWriteNestedProperties(item, ancestor);
    if (saveChildren && depth < kMaxTreeDepth)
        for (TvdComponent *child : c->GetChildren())
            writeItem(child, item->Add(), true, depth + 1);
}

void TvdxXMLSerializer::writeElement(TvdComponent *c, TvdXMLWriter &writer, bool saveChildren, int depth,
                                     const QString *rootName)
{
    IvdxSerializerHooks *hooks = hooksOf(c);
    TvdPersistent *ancestor = nullptr;
    const QString *cls = nullptr;
    const QStringView text = attributesOf(c, depth, hooks, cls, ancestor);
    // Put out before anything else is written: the attributes' buffer is
    // shared with every other component.
    if (rootName && !rootName->isEmpty())
        writer.StartElement(*cls,
                            QStringLiteral("Name=\"") + EscapeXMLAttr(*rootName) + QLatin1Char('"')
                                + (text.isEmpty() ? QString() : QLatin1Char(' ') + text.toString()),
                            depth);
    else
        writer.StartElement(*cls, text, depth);
    // Nested properties go into an item of their own, written as the
    // element's first children.
    TvdXMLItem nested;
    if (HandleNestedProperties && hooks && hooks->vdxHandlesNestedProperties())
        hooks->vdxWriteNestedProperties(&nested, ancestor);
    const QList<TvdComponent *> children =
        saveChildren && depth < kMaxTreeDepth ? c->GetChildren() : QList<TvdComponent *>();
    const bool customData = depth == 0 && OnSaveCustomDataEvent;
    if (nested.Count() == 0 && children.isEmpty() && !customData) {
        writer.EndEmptyElement();
        return;
    }
    writer.OpenElement();
    for (int i = 0; i < nested.Count(); ++i)
        writer.WriteItem(nested.Items(i), depth + 1);
    for (TvdComponent *child : children)
        writeElement(child, writer, true, depth + 1, nullptr);
    if (customData) {
        TvdXMLItem data;
        data.SetName(QStringLiteral("VdxCustomData"));
        OnSaveCustomDataEvent(&data);
        writer.WriteItem(&data, depth + 1);
    }
    writer.EndElement(*cls, depth);
}

void TvdxXMLSerializer::WriteRootComponent(TvdComponent *root, bool saveChildren, TvdXMLItem *item)
{
    if (!root)
        return;
    if (!m_owner)
        m_owner = root;
    std::unique_ptr<TvdXMLDocument> doc;
    if (!item) {
        doc = std::make_unique<TvdXMLDocument>();
        doc->SetAutoIndent(true);
        item = doc->Root();
    }
    writeItem(root, item, saveChildren, 0);
    if (OnSaveCustomDataEvent)
        OnSaveCustomDataEvent(item->Add(QStringLiteral("VdxCustomData")));
    if (doc && m_stream)
        doc->SaveToStream(*m_stream);
}

void TvdxXMLSerializer::WriteRootComponent(TvdComponent *root, bool saveChildren, TvdXMLWriter &writer,
                                           const QString &rootName)
{
    if (!root)
        return;
    if (!m_owner)
        m_owner = root;
    writeElement(root, writer, saveChildren, 0, &rootName);
}

QString TvdxXMLSerializer::WriteComponentStr(TvdComponent *c, TvdPersistent *ancestor)
{
    if (!c)
        return QString();
    return c->ClassName() + ObjToXML(c, QString(), ancestor);
}

void TvdxXMLSerializer::WriteComponent(TvdComponent *c, TvdPersistent *ancestor)
{
    if (!m_stream || !c)
        return;
    m_stream->write("<");
    m_stream->write(WriteComponentStr(c, ancestor).toUtf8());
    m_stream->write("/>");
}

TvdComponent *TvdxXMLSerializer::ReadComponentStr(TvdComponent *root, const QString &s, bool dontFixup)
{
    return ReadComponentStr(root, s, QString(), dontFixup);
}

TvdComponent *TvdxXMLSerializer::ReadComponentStr(TvdComponent *root, const QString &s, const QString &moreAttrs,
                                                  bool dontFixup)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return nullptr;
    const qsizetype sp = t.indexOf(QLatin1Char(' '));
    const QString cls = sp < 0 ? t : t.left(sp);
    const QString attrs = sp < 0 ? QString() : t.mid(sp + 1);
    m_owner = root;
    const TvdClassInfo *info = vdFindClass(cls);
    if (!info || !info->isComponent) {
        AddError(cantFindClass(cls));
        return nullptr;
    }
    QPointer<TvdComponent> c = qobject_cast<TvdComponent *>(info->create(root));
    if (!c)
        return nullptr;
    c->SetState(TvdComponent::csLoading);
    try {
        XMLToObj(attrs, c);
        if (!moreAttrs.isEmpty() && c)
            XMLToObj(moreAttrs, c);
        if (dontFixup)
            m_fixups.clear();
        else
            ResolveFixups();
    } catch (...) {
        m_fixups.clear();
        if (c)
            c->SetState(TvdComponent::csLoading, false);
        throw;
    }
    if (!c)
        return nullptr;
    c->SetState(TvdComponent::csLoading, false);
    IvdxSerializerHooks *hooks = hooksOf(c);
    if (!(hooks && hooks->vdxIsReport()))
        c->Loaded();
    return c;
}

TvdComponent *TvdxXMLSerializer::ReadComponent(TvdComponent *root)
{
    if (!m_stream)
        return nullptr;
    TvdXMLItem item;
    {
        TvdXMLReader reader(*m_stream);
        reader.ReadRootItem(&item, false);
    }
    return ReadComponentStr(root, item.Name() + QLatin1Char(' ') + item.Text(), false);
}

void TvdxXMLSerializer::ReadPersistentStr(TvdComponent *root, TvdPersistent *obj, const QString &s)
{
    m_owner = root;
    XMLToObj(s, obj);
    ResolveFixups();
}

void TvdxXMLSerializer::CopyFixupList(QList<TvdxFixupItem> *list) const
{
    if (list)
        list->append(m_fixups);
}

// ---------------------------------------------------------------------------
QString ComponentReferenceName(TvdComponent *root, TvdComponent *obj)
{
    if (!obj)
        return QString();
    TvdComponent *owner = obj->Owner();
    if (!owner || owner == root)
        return obj->Name();
    if (root) {
        IvdxSerializerHooks *hooks = hooksOf(root);
        if (hooks && hooks->vdxIsReport() && owner == root->Owner())
            return obj->Name();
    }
    // Forms and data modules known by name.
    if (!owner->Name().isEmpty() && FindGlobalComponent(owner->Name()) == owner)
        return owner->Name() + QLatin1Char('.') + obj->Name();
    return QString();
}

static TvdComponent *topOwner(TvdComponent *c)
{
    while (c && c->Owner())
        c = c->Owner();
    return c;
}

void SaveCollectionToXMLItem(TvdBaseCollection *collection, const QString &name, TvdXMLItem *item, bool createChild,
                             TvdBaseCollection *ancestor, TvdComponent *component, TvdxXMLSerializer *serializer)
{
    if (!collection || !item)
        return;
    if (createChild)
        item = item->Add(name);
    std::unique_ptr<TvdxXMLSerializer> temp;
    if (!serializer) {
        temp = std::make_unique<TvdxXMLSerializer>();
        temp->SetOwner(topOwner(component));
        serializer = temp.get();
    }
    auto *tc = qobject_cast<TvdCollection *>(collection);
    auto *tanc = qobject_cast<TvdCollection *>(ancestor);
    for (TvdBaseCollectionItem *ci : collection->ItemList()) {
        TvdXMLItem *xi = item->Add(QStringLiteral("item"));
        auto *vci = qobject_cast<TvdCollectionItem *>(ci);
        TvdCollectionItem *aitem = nullptr;
        QString text;
        if (tc && tanc && vci) {
            aitem = tanc->FindByName(vci->InheritedName());
            if (aitem)
                text = QStringLiteral(" InheritedName=\"") + EscapeXMLAttr(vci->InheritedName()) + QLatin1Char('"');
        }
        text += serializer->ObjToXML(ci, QString(), aitem);
        xi->SetText(text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text);
        if (vci) {
            vci->WriteProperties(xi, aitem, component);
            if (tc && vci->IsUniqueNameStored())
                xi->SetProp(QStringLiteral("uin"), QString::number(vci->UniqueIndex()));
        }
    }
}

void LoadCollectionFromXMLItem(TvdBaseCollection *collection, TvdXMLItem *item, TvdComponent *component,
                               TvdBaseCollection *ancestor, TvdxXMLSerializer *serializer)
{
    Q_UNUSED(ancestor)
    if (!collection || !item)
        return;
    std::unique_ptr<TvdxXMLSerializer> temp;
    if (!serializer) {
        temp = std::make_unique<TvdxXMLSerializer>();
        temp->SetOwner(topOwner(component));
        serializer = temp.get();
    }
    IvdxSerializerHooks *hooks = component ? hooksOf(component) : nullptr;
    const bool fromAncestor = hooks && hooks->vdxIsAncestor();
    auto *tc = qobject_cast<TvdCollection *>(collection);
    collection->BeginUpdate();
    try {
        if (fromAncestor && !tc)
            collection->Clear();
        for (int i = 0; i < item->Count(); ++i) {
            TvdXMLItem *child = item->Items(i);
            QString inheritedName;
            try {
                inheritedName = child->GetProp(QStringLiteral("InheritedName"));
            } catch (const Exception &e) {
                serializer->AddError(e.message());
            }
            if (fromAncestor && tc && !inheritedName.isEmpty()) {
                if (TvdCollectionItem *found = tc->FindByName(inheritedName)) {
                    serializer->XMLToObj(child->Text(), found);
                    found->SetIsInherited(true);
                }
                continue;
            }
            TvdBaseCollectionItem *ni = collection->Add();
            serializer->XMLToObj(child->Text(), ni);
            if (auto *vci = qobject_cast<TvdCollectionItem *>(ni)) {
                for (int g = 0; g < child->Count(); ++g)
                    vci->ReadProperties(child->Items(g)->Name(), child->Items(g), nullptr);
                try {
                    const QString uin = child->GetProp(QStringLiteral("uin"));
                    bool ok = false;
                    const int n = uin.toInt(&ok);
                    if (ok && tc && vci->IsUniqueNameStored())
                        vci->SetUniqueIndex(n);
                } catch (const Exception &e) {
                    serializer->AddError(e.message());
                }
            }
        }
        if (temp)
            temp->ResolveFixups();
    } catch (...) {
        collection->EndUpdate();
        throw;
    }
    collection->EndUpdate();
}
