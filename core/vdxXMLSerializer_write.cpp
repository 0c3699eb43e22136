#include "core/vdxXMLSerializer.h"
#include "core/vdxXMLSerializer_p.h"
#include "core/vdxNamedRoot.h"

#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"
#include "core/vdUtils.h"

#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

using namespace vdxSerializerImpl;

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

// The hooks of an owner that keeps the references a load could not resolve.
IvdxSerializerHooks *referenceKeeperOf(TvdComponent *owner)
{
    IvdxSerializerHooks *hooks = owner ? hooksOf(owner) : nullptr;
    return hooks && hooks->vdxKeepsReferences() ? hooks : nullptr;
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

} // namespace

// FloatToStr's text (15 significant digits, general form) built in one go:
// the C general form with that precision is the same text wherever it
// writes no exponent. The exponent form and the special values are left to
// FloatToStr itself. Appended to Out: an attribute's text takes it with no
// string of its own in between.
void vdxSerializerImpl::appendFloatText(QString &out, double v)
{
    constexpr int kPrecision = 15;
    const FormatSettings &fs = XMLFormatSettings();
    // Stored places and sizes are mostly whole or have a few decimals: a
    // number N / 10^k that divides back to the value exactly has at most 15
    // digits, so it is the value rounded to 15 digits, the general form's
    // text, found without to_chars' rounding search (most of a save).
    if (const double mag = std::fabs(v); mag >= 1e-4 && mag < 1e15) {
        static constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        for (int k = 0; k < int(std::size(kTens)) && mag * kTens[k] < 1e15; ++k) {
            const double n = std::nearbyint(mag * kTens[k]);
            if (n / kTens[k] != mag)
                continue;
            // The digits with at least one before the point.
            char digits[32];
            std::memset(digits, '0', 16);
            char *const at = digits + 16;
            const int len = int(std::to_chars(at, digits + sizeof digits, quint64(n)).ptr - at);
            const char *first = len > k ? at : at + len - (k + 1);
            const char *point = at + len - k;
            const char *last = at + len;
            while (last > point && last[-1] == '0')
                --last;
            const qsizetype start = out.size();
            out.resize(start + (v < 0) + (last - first) + (last > point));
            char16_t *d = reinterpret_cast<char16_t *>(out.data()) + start;
            if (v < 0)
                *d++ = u'-';
            for (const char *c = first; c < point; ++c)
                *d++ = char16_t(uchar(*c));
            if (last > point) {
                *d++ = fs.DecimalSeparator.unicode();
                for (const char *c = point; c < last; ++c)
                    *d++ = char16_t(uchar(*c));
            }
            return;
        }
    }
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

QString vdxSerializerImpl::floatText(double v)
{
    QString out;
    appendFloatText(out, v);
    return out;
}

const WriterClass &vdxSerializerImpl::writerClassOf(const QMetaObject *meta)
{
    static QMutex mutex;
    // Node-based: entries stay where they are while others are added.
    static std::unordered_map<const QMetaObject *, WriterClass> cache;
    // Kept per thread as well, each class in the slot its address picks;
    // keyed by a class, which never dies.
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
                               QString::fromLatin1(info.name()) + QLatin1String("=\""),
                               cls && cls->inherits(&TvdComponent::staticMetaObject),
                               info.kind == TvdPropKind::String ? declaredTextDefault(meta, info)
                                                                : std::optional<QString>()});
        }
        it = cache.emplace(meta, std::move(c)).first;
    }
    slot = {meta, &it->second};
    return it->second;
}

namespace {

// Whether a shared stand-in part (vdIsDefaultPart) writes anything against
// no ancestor: it never changes, so each is written once to find out, and a
// part that writes nothing is not walked again (a view holds several).
class DefaultPartsWritten {
public:
    enum State { Unknown, Nothing, Something };
    State state(const TvdPersistent *part) const
    {
        const int n = std::min(m_count.load(std::memory_order_acquire), kMax);
        for (int i = 0; i < n; ++i)
            if (m_entries[i].part.load(std::memory_order_acquire) == part)
                return State(m_entries[i].state.load(std::memory_order_acquire));
        return Unknown;
    }
    void set(const TvdPersistent *part, State s)
    {
        QMutexLocker lock(&m_mutex);
        const int n = std::min(m_count.load(std::memory_order_relaxed), kMax);
        for (int i = 0; i < n; ++i)
            if (m_entries[i].part.load(std::memory_order_relaxed) == part)
                return;
        if (n == kMax)
            return;
        m_entries[n].state.store(s, std::memory_order_relaxed);
        m_entries[n].part.store(part, std::memory_order_relaxed);
        m_count.store(n + 1, std::memory_order_release);
    }

private:
    static constexpr int kMax = 64;
    struct Entry {
        std::atomic<const TvdPersistent *> part{nullptr};
        std::atomic<int> state{Unknown};
    };
    Entry m_entries[kMax];
    std::atomic<int> m_count{0};
    QMutex m_mutex;
};

DefaultPartsWritten &defaultPartsWritten()
{
    static DefaultPartsWritten parts;
    return parts;
}

// Writes an object's attributes as walkObject gives the values that differ.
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
    void append(QString &out, TvdPersistent *obj, TvdPersistent *ancestor = nullptr)
    {
        writeTo(out, obj, QString(), ancestor, 0, nullptr);
    }

    // The sink walkObject writes through.
    bool all() const { return m_s.SerializeDefaultValues; }
    bool ancestorOnly() const { return m_s.SaveAncestorOnly; }
    TvdxFixedAncestors *fixedAncestors() const { return m_s.FixedAncestors; }
    bool handlesNested(IvdxSerializerHooks *hooks) const
    {
        return hooks && m_s.HandleNestedProperties && hooks->vdxHandlesNestedProperties();
    }
    bool ordinal(const WalkedProperty &p, qint64 v, int)
    {
        appendInPlace(p, [&] { appendOrdinalText(*m_out, p.info, v); });
        return true;
    }
    bool number(const WalkedProperty &p, double v, int)
    {
        appendInPlace(p, [&] { appendFloatText(*m_out, v); });
        return true;
    }
    bool text(const WalkedProperty &p, const QString &v, IvdxSerializerHooks *, int)
    {
        append(p.extra.nameEq, EscapeXMLAttr(v));
        return true;
    }
    bool variant(const WalkedProperty &p, const Variant &v)
    {
        const QString text = variantText(v);
        if (!text.isEmpty() && m_obj->IsPropertyStored(p.info.name()))
            append(p.extra.nameEq, text);
        return true;
    }
    bool list(const WalkedProperty &p, const QString &v)
    {
        *m_out += QLatin1Char(' ') + *m_add + QLatin1String(p.info.name()) + QLatin1String(".Text=\"")
                  + EscapeXMLAttr(v) + QLatin1Char('"');
        return true;
    }
    bool reference(const WalkedProperty &p, TvdPersistent *obj, TvdComponent *held, bool differs)
    {
        QString text;
        if (differs)
            text = held ? ComponentReferenceName(m_owner, held) : QStringLiteral("nil");
        else if (all() && held)
            text = ComponentReferenceName(m_owner, held);
        // A name the load found nothing for goes back as it was read.
        if (IvdxSerializerHooks *keeper = referenceKeeperOf(m_owner))
            if (const QString kept = keeper->vdxKeptReference(obj, p.info.name(), held != nullptr); !kept.isNull())
                text = kept;
        if (!text.isEmpty())
            append(p.extra.nameEq, text);
        return true;
    }
    bool nested(const WalkedProperty &, const WriterProp &extra, TvdPersistent *held, TvdPersistent *ancestorHeld,
                TvdxFixedAncestors::Values *fixed, int depth)
    {
        // One prefix buffer for the whole tree: most nested objects write
        // nothing, and a new prefix string each was most of what they cost.
        // Shallow enough that the depth limit cuts nothing off what it writes.
        const bool standIn =
            !ancestorHeld && !all() && !ancestorOnly() && depth + 8 < kMaxObjectDepth && vdIsDefaultPart(held);
        DefaultPartsWritten::State known = DefaultPartsWritten::Unknown;
        if (standIn) {
            known = defaultPartsWritten().state(held);
            if (known == DefaultPartsWritten::Nothing)
                return true;
        }
        if (m_add != &m_prefix && m_prefix != *m_add)
            m_prefix = *m_add;
        const qsizetype len = m_prefix.size();
        m_prefix += extra.prefix;
        const qsizetype before = m_out->size();
        writeTo(*m_out, held, m_prefix, ancestorHeld, depth + 1, fixed);
        m_prefix.truncate(len);
        if (standIn && known == DefaultPartsWritten::Unknown)
            defaultPartsWritten().set(held, m_out->size() == before ? DefaultPartsWritten::Nothing
                                                                     : DefaultPartsWritten::Something);
        return true;
    }
    bool memoText(const QString &t, int)
    {
        // Room for a long text and what follows it, the size it needs:
        // a huge text is not moved again by the few attributes after it.
        const QString escaped = EscapeXMLAttr(t);
        if (escaped.size() >= vdxLongText)
            m_out->reserve(m_out->size() + m_add->size() + escaped.size() + 256);
        static const QString textEq = QStringLiteral("Text=\"");
        append(textEq, escaped);
        return true;
    }
    bool binary(const QByteArray &data)
    {
        // Digits straight into the text: a picture is millions of them, and
        // a lower-case copy, its upper-case copy and their widening cost more.
        static const char digits[] = "0123456789ABCDEF";
        *m_out += QLatin1Char(' ') + *m_add + QLatin1String("PropData=\"");
        const qsizetype at = m_out->size();
        m_out->resize(at + 2 * data.size());
        QChar *to = m_out->data() + at;
        for (const char c : data) {
            *to++ = QLatin1Char(digits[uchar(c) >> 4]);
            *to++ = QLatin1Char(digits[uchar(c) & 15]);
        }
        *m_out += QLatin1Char('"');
        return true;
    }

private:
    // Appends to Out: nested objects write into their holder's text instead
    // of a string of their own that is then copied into it.
    void writeTo(QString &out, TvdPersistent *obj, const QString &add, TvdPersistent *ancestor, int depth,
                 TvdxFixedAncestors::Values *fixed);
    // As append with the value Value() appends, written without a string of
    // its own: numbers are most of what an object writes. Nothing stays when
    // the value is empty.
    template <class Value>
    void appendInPlace(const WalkedProperty &p, Value &&value)
    {
        QString &out = *m_out;
        const qsizetype mark = out.size();
        putHead(out, p.extra.nameEq);
        const qsizetype valueAt = out.size();
        value();
        if (out.size() > valueAt)
            out += QLatin1Char('"');
        else
            out.truncate(mark);
    }
    // NameEq is the name with its equals sign and opening quote.
    void append(const QString &nameEq, const QString &value)
    {
        QString &out = *m_out;
        putHead(out, nameEq);
        out += value;
        out += QLatin1Char('"');
    }
    // The blank, the nested objects' prefix and NameEq in one step: three
    // appends each did what one does.
    void putHead(QString &out, const QString &nameEq)
    {
        const qsizetype at = out.size();
        const qsizetype addLen = m_add->size();
        out.resize(at + 1 + addLen + nameEq.size());
        QChar *d = out.data() + at;
        *d++ = QLatin1Char(' ');
        std::memcpy(d, m_add->constData(), size_t(addLen) * sizeof(QChar));
        std::memcpy(d + addLen, nameEq.constData(), size_t(nameEq.size()) * sizeof(QChar));
    }
    static QString &spare()
    {
        // Room only: emptied before each use, it answers nothing.
        thread_local QString buffer;
        return buffer;
    }
    TvdxXMLSerializer &m_s;
    TvdComponent *m_owner;
    QString m_prefix;
    // What writeTo writes now: the text, the attributes' prefix, the object
    // (after SaveAncestorOnly put the ancestor in its place).
    QString *m_out = nullptr;
    const QString *m_add = nullptr;
    TvdPersistent *m_obj = nullptr;
};

void ObjWriter::writeTo(QString &out, TvdPersistent *obj, const QString &add, TvdPersistent *ancestor, int depth,
                        TvdxFixedAncestors::Values *fixed)
{
    if (!obj || depth > kMaxObjectDepth)
        return;
    if (!ancestor && depth == 0 && m_s.OnGetAncestor)
        if (auto *comp = qobject_cast<TvdComponent *>(obj))
            m_s.OnGetAncestor(comp->Name(), ancestor);
    // A component's attributes, with its nested objects', without regrowing.
    // Asked only when short: reserve() of the capacity a text already has
    // allocates it anew, once per component written.
    if (depth == 0 && out.capacity() < 512)
        out.reserve(512);
    QString *const outerOut = m_out;
    const QString *const outerAdd = m_add;
    TvdPersistent *const outerObj = m_obj;
    m_out = &out;
    m_add = &add;
    m_obj = m_s.SaveAncestorOnly && ancestor ? ancestor : obj;
    walkObject(*this, obj, ancestor, depth, fixed);
    m_out = outerOut;
    m_add = outerAdd;
    m_obj = outerObj;
}

} // namespace

QString TvdxXMLSerializer::ObjToXML(TvdPersistent *obj, const QString &add, TvdPersistent *ancestor)
{
    ObjWriter w(*this, m_owner);
    return w.write(obj, add, ancestor, 0);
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
    // Room a huge text took is not kept for the rest of the run.
    if (text.capacity() >= vdxLongText)
        text = QString();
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

namespace {

// A component's element as an item of a document tree.
class ItemElement {
public:
    explicit ItemElement(TvdXMLItem *item) : m_item(item) {}
    // Copied at its size.
    void start(const QString &cls, QStringView attributes)
    {
        m_item->SetText(attributes.toString());
        m_item->SetName(cls);
    }
    TvdXMLItem *nestedItem() { return m_item; }
    bool open(bool) { return true; }
    ItemElement child() { return ItemElement(m_item->Add()); }
    void customData(const TvdxSaveCustomDataEvent &event) { event(m_item->Add(QStringLiteral("VdxCustomData"))); }
    void end() {}

private:
    TvdXMLItem *m_item;
};

// A component's element written straight to a stream, as the tree would
// write it.
class StreamElement {
public:
    StreamElement(TvdXMLWriter &writer, int depth) : m_writer(writer), m_depth(depth) {}
    void start(const QString &cls, QStringView attributes)
    {
        m_cls = &cls;
        m_writer.StartElement(cls, attributes, m_depth);
    }
    // Nested properties go into an item of their own, written as the
    // element's first children.
    TvdXMLItem *nestedItem() { return &m_nested; }
    // False when the element is empty and so already ended.
    bool open(bool more)
    {
        if (m_nested.Count() == 0 && !more) {
            m_writer.EndEmptyElement();
            return false;
        }
        m_writer.OpenElement();
        for (int i = 0; i < m_nested.Count(); ++i)
            m_writer.WriteItem(m_nested.Items(i), m_depth + 1);
        return true;
    }
    StreamElement child() { return StreamElement(m_writer, m_depth + 1); }
    void customData(const TvdxSaveCustomDataEvent &event)
    {
        TvdXMLItem data;
        data.SetName(QStringLiteral("VdxCustomData"));
        event(&data);
        m_writer.WriteItem(&data, m_depth + 1);
    }
    void end() { m_writer.EndElement(*m_cls, m_depth); }

private:
    TvdXMLWriter &m_writer;
    int m_depth;
    const QString *m_cls = nullptr;
    TvdXMLItem m_nested;
};

// Writes C and its subtree into Element: an item of a tree, or elements
// written straight to a stream, the one walk for both. Attributes(c, depth,
// hooks, cls, ancestor) gives what TvdxXMLSerializer::attributesOf gives.
template <class Element, class Attributes>
void writeComponentTree(TvdxXMLSerializer &s, const Attributes &attributes, TvdComponent *c, Element &element,
               bool saveChildren, int depth, const QString *rootName)
{
    IvdxSerializerHooks *hooks = hooksOf(c);
    TvdPersistent *ancestor = nullptr;
    const QString *cls = nullptr;
    const QStringView text = attributes(c, depth, hooks, cls, ancestor);
    // Put out before anything else is written: the attributes' buffer is
    // shared with every other component.
    if (rootName && !rootName->isEmpty())
        element.start(*cls, NamedRootAttributes(*rootName, text));
    else
        element.start(*cls, text);
    if (s.HandleNestedProperties && hooks && hooks->vdxHandlesNestedProperties())
        hooks->vdxWriteNestedProperties(element.nestedItem(), ancestor);
    const QList<TvdComponent *> children =
        saveChildren && depth < kMaxTreeDepth ? c->GetChildren() : QList<TvdComponent *>();
    const bool customData = depth == 0 && s.OnSaveCustomDataEvent;
    if (!element.open(!children.isEmpty() || customData))
        return;
    for (TvdComponent *child : children) {
        Element e = element.child();
        writeComponentTree(s, attributes, child, e, true, depth + 1, nullptr);
    }
    if (customData)
        element.customData(s.OnSaveCustomDataEvent);
    element.end();
}

} // namespace

void TvdxXMLSerializer::writeItem(TvdComponent *c, TvdXMLItem *item, bool saveChildren, int depth)
{
    ItemElement element(item);
    writeComponentTree(*this, [this](auto &&...a) { return attributesOf(a...); }, c, element, saveChildren, depth, nullptr);
}

void TvdxXMLSerializer::writeElement(TvdComponent *c, TvdXMLWriter &writer, bool saveChildren, int depth,
                                     const QString *rootName)
{
    StreamElement element(writer, depth);
    writeComponentTree(*this, [this](auto &&...a) { return attributesOf(a...); }, c, element, saveChildren, depth, rootName);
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

void TvdxXMLSerializer::WriteElement(TvdComponent *c, TvdXMLWriter &writer, int depth, bool saveChildren)
{
    if (c)
        writeElement(c, writer, saveChildren, depth, nullptr);
}

QString TvdxXMLSerializer::WriteComponentStr(TvdComponent *c, TvdPersistent *ancestor)
{
    if (!c)
        return QString();
    // One string from the class name on: a huge memo text is not copied
    // once more to be put behind it.
    QString &out = m_componentText;
    out.resize(0);
    out += c->ClassName();
    ObjWriter(*this, m_owner).append(out, c, ancestor);
    // Callers keep the text (a source-page object its own): without the room
    // writing took, not the few hundred characters more for each object.
    if (out.size() < vdxLongText || out.capacity() > 2 * out.size())
        return QString(out.constData(), out.size());
    return std::exchange(out, QString());
}

void TvdxXMLSerializer::WriteComponent(TvdComponent *c, TvdPersistent *ancestor)
{
    if (!m_stream || !c)
        return;
    m_stream->write("<");
    m_stream->write(WriteComponentStr(c, ancestor).toUtf8());
    m_stream->write("/>");
}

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

QString NamedRootAttributes(const QString &name, QStringView attributes)
{
    // Made in one string of its size: the attributes may hold a huge text.
    const QString escaped = EscapeXMLAttr(name);
    QString text;
    text.reserve(escaped.size() + attributes.size() + 8);
    text += QLatin1String("Name=\"");
    text += escaped;
    text += QLatin1Char('"');
    if (!attributes.isEmpty()) {
        text += QLatin1Char(' ');
        text += attributes;
    }
    return text;
}
