#include "core/vdxXMLSerializer.h"
#include "core/vdxXMLSerializer_p.h"

#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"
#include "core/vdUtils.h"

#include <QHash>
#include <QMutex>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>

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

namespace {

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
