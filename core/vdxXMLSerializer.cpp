#include "core/vdGraphic.h"
#include "core/vdxXMLSerializer.h"
#include "core/vdxXMLSerializer_p.h"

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
#include <utility>
#include <zlib.h>

using namespace vdxSerializerImpl;

namespace {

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

} // namespace

double vdxSerializerImpl::readFloat(QStringView value)
{
    double v = 0;
    if (readPlainFloat(value, v))
        return v;
    return StrToFloatLoose(value.toString());
}

namespace {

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

// Memo text of an old-style file: its bytes were UTF-8, read as ANSI
// characters with the rest of the tag. They are made UTF-8 again before the
// references are resolved: a reference names its character itself (&#233;
// is an e with an acute accent, in any file), and would otherwise be taken
// for one byte of a UTF-8 sequence.
QString oldFormatMemoText(const QString &value)
{
    return ownedText(QString::fromUtf8(EncodeAnsi(value)));
}

QString cantFindClass(const QString &name)
{
    QString text = GetResStrByName(QStringLiteral("xrCantFindClass"));
    if (text.isEmpty() || text == QLatin1String("xrCantFindClass"))
        text = QStringLiteral("Cannot find class");
    return text + QLatin1Char(' ') + name;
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

// The bytes of hexadecimal text; damagedAt gets the index of the first
// character that breaks the text off (a cut leaves half a byte, a stray
// character is no digit), or -1.
QByteArray hexToBytes(const QString &hex, qsizetype &damagedAt)
{
    damagedAt = -1;
    // Written in place: a picture's text is millions of digits, and an
    // append per byte cost more than the rest of reading it.
    QByteArray out(hex.size() / 2, Qt::Uninitialized);
    char *to = out.data();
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
            out.truncate(i / 2);
            return out;
        }
        to[i / 2] = char(hi * 16 + lo);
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

qint64 xmlParseInteger(const QString &value)
{
    qint64 n = 0;
    if (!TryStrToInt64(value, n))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return n;
}

// Whether the property Name of Part reads as the stored Value already, so
// that setting it would change nothing. Only plain numbers, names and sets
// are compared; anything else, or a value that does not parse, answers no
// and goes the general way with its checks and messages.
bool partHolds(const TvdPersistent *part, const QString &name, const QString &value)
{
    const TvdPropInfo *info = vdFindProperty(part->metaObject(), name);
    if (!info)
        return false;
    qint64 current = 0;
    switch (info->kind) {
    case TvdPropKind::Integer:
    case TvdPropKind::Char:
    case TvdPropKind::Int64:
    case TvdPropKind::Set:
    case TvdPropKind::Enumeration:
    case TvdPropKind::Boolean:
        current = vdGetOrdProp(part, *info);
        break;
    case TvdPropKind::Float: {
        double v = 0;
        return readPlainFloat(value, v) && v == readDoubleProp(part, *info);
    }
    default:
        return false;
    }
    const QString t = value.trimmed();
    bool isNumber = false;
    const qint64 v = t.toLongLong(&isNumber);
    if (isNumber)
        return info->kind == TvdPropKind::Set ? v >= 0 && v == current : v == current;
    if (info->kind == TvdPropKind::Boolean)
        return t.compare(QLatin1String(current ? "True" : "False"), Qt::CaseInsensitive) == 0;
    if (info->kind == TvdPropKind::Enumeration) {
        const char *key = vdPropEnum(*info).valueToKey(int(current));
        return key && t.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
    }
    return false;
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
    // The items are dropped after reading: their texts may be taken.
    bool takeTexts = false;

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

void TvdxXMLSerializer::XMLToObj(const QString &s, TvdPersistent *obj)
{
    if (!obj)
        return;
    // Names and values borrow these characters: the copy keeps them alive
    // even if a setter replaces the text they came from.
    QString text = s;
    readAttributes(text, obj);
}

void TvdxXMLSerializer::readAttributes(QString &text, TvdPersistent *obj)
{
    if (!obj)
        return;
    QPointer<TvdPersistent> guard(obj);
    // Looked up once: the cast across the class tree costs more than the rest.
    IvdxSerializerHooks *hooks = hooksOf(obj);
    // What follows a long value that may take the text's characters, in
    // characters of its own.
    QString rest;
    bool restApart = false;
    ForEachAttribute(text, [&](QStringView nameView, QStringView valueView, QStringView pair) {
        // Name and value are only looked up or parsed, never kept: they
        // borrow the text's characters (text outlives them); whatever keeps
        // a value takes its own copy (ownedValue).
        const QString name = QString::fromRawData(nameView.data(), nameView.size());
        const QString value = QString::fromRawData(valueView.data(), valueView.size());
        // A text no one else holds gives its characters to a long value
        // rather than have them copied: a memo's text may be huge.
        if (valueView.size() >= vdxLongText && text.isDetached()) {
            rest = text.sliced(pair.data() + pair.size() - text.constData());
            restApart = true;
            m_takeFrom = &text;
            m_takeValue = valueView;
        }
        try {
            applyAttribute(obj, hooks, name, value);
        } catch (const Exception &e) {
            AddError(e.message());
        } catch (const std::exception &e) {
            AddError(QString::fromUtf8(e.what()));
        }
        m_takeFrom = nullptr;
        return !restApart && !guard.isNull();
    });
    if (restApart && guard)
        readAttributes(rest, obj);
}

QString TvdxXMLSerializer::ownedValue(const QString &value)
{
    QString *from = std::exchange(m_takeFrom, nullptr);
    if (!from || value.constData() != m_takeValue.data() || value.size() != m_takeValue.size() ||
        value.contains(QLatin1Char('&')))
        return ownedText(value);
    // Cut to the value where it lies: dropping the front only moves the
    // start, so no character is copied.
    QString s = std::move(*from);
    const qsizetype at = value.constData() - s.constData();
    s.truncate(at + value.size());
    s.remove(0, at);
    return s;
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
                info->prop.write(cur, textToList(ownedValue(value)));
            return;
        }
        if (info->kind != TvdPropKind::Object)
            return;
        // A value a part not made yet holds anyway makes none.
        if (IvdxSerializerHooks *h = hooksOf(cur))
            if (const TvdPersistent *fresh = h->vdxUnmadePart(info->name())) {
                const QString last = QString::fromRawData(rest.constData() + dot + 1, rest.size() - dot - 1);
                if (!last.contains(QLatin1Char('.')) && partHolds(fresh, last, value))
                    return;
            }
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
            hooks->vdxSetMemoText(c == 'u' && OldFormat ? oldFormatMemoText(value) : ownedValue(value));
            return;
        }
    }
    if (rest == QLatin1String("Text") && hooks && hooks->vdxIsMemoView()) {
        hooks->vdxSetMemoText(OldFormat ? oldFormatMemoText(value) : ownedValue(value));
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
        writeStringProp(cur, *info, ownedValue(value));
        break;
    case TvdPropKind::Variant:
        info->prop.write(cur, QVariant::fromValue(Variant(ownedValue(value))));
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
            if (!target)
                if (const IvdxSerializerHooks *h = hooksOf(m_owner))
                    target = h->vdxFindOutside(name);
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
        readItemText(item, comp, state);
        state.addName(comp);
    } catch (const Exception &e) {
        AddError(e.message());
    }
    if (comp)
        readChildren(item, comp, state, depth + 1);
}

void TvdxXMLSerializer::readItemText(TvdXMLItem *item, TvdPersistent *obj, const LoadState &state)
{
    if (!state.takeTexts) {
        XMLToObj(item->Text(), obj);
        return;
    }
    QString text = item->Text();
    item->SetText(QString());
    readAttributes(text, obj);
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
        state.takeTexts = TakeItemTexts || doc;
        readItemText(item, root, state);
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
