// Turns component trees into XML items and back through their published
// properties: one element per component named after its class, properties as
// attributes (nested objects by dotted names), owned children as child
// elements, references resolved by name once the whole tree is read.
#pragma once
#include "core/vdCoreClasses.h"
#include "core/vdPersistent.h"
#include "core/vdxFixedAncestors.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TvdXMLItem;
class TvdXMLWriter;
class TvdxPreparedAttributes;

// Texts from this length on are long: writing gives them their room in one
// step, copies of objects keep them aside, and reading hands an object the
// characters it was read into rather than a copy.
inline constexpr qsizetype vdxLongText = 1 << 16;

// What report components add to the element encoding. A class that derives
// from TvdComponent and from this interface gets the compact forms: "l", "t",
// "w", "h" for its bounds, "x"/"u"/"Text" for memo text, nested content, the
// "being written" mark and the ancestor flag of inherited reports.
class IvdxSerializerHooks {
public:
    virtual ~IvdxSerializerHooks() = default;
    // The report itself: its Name attribute is ignored and it gets no Loaded.
    virtual bool vdxIsReport() const { return false; }
    // Accepts the one-letter bound attributes (l, t, w, h).
    virtual bool vdxHasBounds() const { return false; }
    virtual void vdxSetBound(char which, double value) { Q_UNUSED(which) Q_UNUSED(value) }
    // A memo view: its text is written as "Text" and read from "Text", "x", "u".
    virtual bool vdxIsMemoView() const { return false; }
    virtual QString vdxMemoText() const { return {}; }
    // The text as stored: without the line break that ends its last line.
    // A memo of one line gives that line itself, shared rather than joined
    // and cut again (a field may be huge).
    virtual QString vdxStoredMemoText() const
    {
        QString t = vdxMemoText();
        if (t.endsWith(QLatin1String("\r\n")))
            t.chop(2);
        return t;
    }
    virtual void vdxSetMemoText(const QString &text) { Q_UNUSED(text) }
    // The shared new part an object property would make, while the object
    // has made none and making one changes nothing but where its values
    // live: a value read or copied that the new part holds already then
    // makes none. Null where the part is made or its making matters.
    virtual const TvdPersistent *vdxUnmadePart(const char *propName) const
    {
        Q_UNUSED(propName) return nullptr;
    }
    // The component comes from an ancestor report.
    virtual bool vdxIsAncestor() const { return false; }
    // Marked while the serializer writes it.
    virtual void vdxSetWriting(bool writing) { Q_UNUSED(writing) }
    // Components that write and read some content themselves.
    virtual bool vdxHandlesNestedProperties() const { return false; }
    virtual void vdxWriteNestedProperties(TvdXMLItem *item, TvdPersistent *ancestor)
    {
        Q_UNUSED(item) Q_UNUSED(ancestor)
    }
    // True when the child item was taken as nested content.
    virtual bool vdxReadNestedProperty(TvdXMLItem *item) { Q_UNUSED(item) return false; }
    // True when this object, as the owner of a load, keeps the names of its
    // tree and of the components it owns indexed: Found is then the one of
    // that name (never the object itself). Otherwise the loader indexes them.
    virtual bool vdxFindByName(const QString &name, TvdComponent *&found) const
    {
        Q_UNUSED(name) Q_UNUSED(found) return false;
    }
    // As the owner of a load: a reference to a name that neither its tree nor
    // its owner holds, looked for where the object's values came from (a
    // report's hidden ancestor copy finds the application's data sets where
    // the report finds them). Null when nothing has that name there.
    virtual TvdComponent *vdxFindOutside(const QString &name) const
    {
        Q_UNUSED(name) return nullptr;
    }
    // As the owner of a load: a reference of Obj that named nothing found is
    // kept as written, so that writing Obj again while the reference stays
    // empty puts it back instead of dropping it.
    virtual void vdxKeepReference(TvdPersistent *obj, const QString &propName, const QString &value)
    {
        Q_UNUSED(obj) Q_UNUSED(propName) Q_UNUSED(value)
    }
    virtual bool vdxKeepsReferences() const { return false; }
    // The kept text of Obj's reference (null when none); a reference that
    // holds an object now (Set) lets go of what was kept for it.
    virtual QString vdxKeptReference(TvdPersistent *obj, const char *propName, bool set)
    {
        Q_UNUSED(obj) Q_UNUSED(propName) Q_UNUSED(set) return QString();
    }
};

struct TvdxFixupItem {
    QPointer<TvdPersistent> Obj;
    QString PropName;
    QString Value;
};

using TvdxGetAncestorEvent = std::function<void(const QString &name, TvdPersistent *&ancestor)>;
using TvdxGetCustomDataEvent = std::function<void(TvdXMLItem *item)>;
using TvdxSaveCustomDataEvent = std::function<void(TvdXMLItem *item)>;

class TvdxXMLSerializer {
public:
    explicit TvdxXMLSerializer(QIODevice *stream = nullptr);
    ~TvdxXMLSerializer();
    TvdxXMLSerializer(const TvdxXMLSerializer &) = delete;
    TvdxXMLSerializer &operator=(const TvdxXMLSerializer &) = delete;

    QIODevice *Stream() const { return m_stream; }
    TvdComponent *Owner() const { return m_owner; }
    void SetOwner(TvdComponent *owner) { m_owner = owner; }
    // Every failure met while reading, sorted, each message once.
    const QStringList &Errors() const { return m_errors; }
    void AddError(const QString &message);
    const QList<TvdxFixupItem> &Fixups() const { return m_fixups; }

    bool SerializeDefaultValues = false;
    bool OldFormat = false;
    bool HandleNestedProperties = false;
    bool SaveAncestorOnly = false;
    bool IgnoreName = false;
    // The document read from is dropped afterwards: an object may take the
    // characters of an element's long value, leaving the element's text empty.
    bool TakeItemTexts = false;
    // Ancestors written against that stay unchanged meanwhile: their values
    // are read once (not owned).
    TvdxFixedAncestors *FixedAncestors = nullptr;
    TvdxGetAncestorEvent OnGetAncestor;
    TvdxGetCustomDataEvent OnGetCustomDataEvent;
    TvdxSaveCustomDataEvent OnSaveCustomDataEvent;

    // Attribute text of Obj: " name="value"" for each written property.
    QString ObjToXML(TvdPersistent *obj, const QString &add = QString(), TvdPersistent *ancestor = nullptr);
    // Walks the name="value" pairs of an attribute text as XMLToObj reads
    // them: f(name, value, pair) for each, the name trimmed, the value
    // between its quotes (to the end when the closing one is missing), the
    // pair from the name to the closing quote. Stops when f returns false.
    template <class F> static void ForEachAttribute(QStringView text, F f)
    {
        const qsizetype n = text.size();
        // A character's place from From on, or -1: the view's own search
        // looks for a text of one character, a slower road.
        const auto find = [text, n](char16_t c, qsizetype from) -> qsizetype {
            if (from >= n)
                return -1;
            const char16_t *hit = QtPrivate::qustrchr(text.sliced(from), c);
            return hit == text.utf16() + n ? -1 : hit - text.utf16();
        };
        qsizetype i = 0;
        while (i < n) {
            while (i < n && text.at(i) == QLatin1Char(' '))
                ++i;
            const qsizetype eq = find(u'=', i);
            if (eq < 0)
                break;
            const QStringView name = text.sliced(i, eq - i).trimmed();
            if (name.isEmpty())
                break;
            const qsizetype q1 = find(u'"', eq + 1);
            if (q1 < 0)
                break;
            qsizetype q2 = find(u'"', q1 + 1);
            if (q2 < 0)
                q2 = n;
            const QStringView value = text.sliced(q1 + 1, q2 - q1 - 1);
            const QStringView pair = text.sliced(i, std::min(q2 + 1, n) - i);
            i = q2 + 1;
            if (!f(name, value, pair))
                break;
        }
    }
    // The value a float property reads back as once written.
    static double StoredFloat(double v);
    // The text a text property reads back as once written.
    static QString StoredText(const QString &v);
    // A property reached from an object through the objects it holds: the
    // published properties from the object itself down to it.
    struct CopiedProperty {
        static constexpr int kMaxDepth = 4;
        const TvdPropInfo *path[kMaxDepth] = {};
        int depth = 0;
    };
    // One attribute of a record as the value reading it sets.
    struct TypedValue {
        enum Kind : quint8 { Ordinal, Float, Text, MemoText };
        CopiedProperty property; // none for a memo view's own text
        Kind kind = Ordinal;
        qint64 ordinal = 0;
        double number = 0;
        QString text;
    };
    // The attributes writing Obj against Ancestor gives, as the values reading
    // them sets, in the same order, without the text. False when Obj differs
    // in what only the text carries (a reference, a variant, a list, binary data),
    // save references where UnresolvedReferences says the reading side has no
    // owner to resolve them in, so they stay unset there anyway.
    static bool CopyDifferences(TvdPersistent *obj, TvdPersistent *ancestor, TvdxFixedAncestors *fixed,
                                std::vector<TypedValue> &out, bool unresolvedReferences = false);
    // The same looking only at Obj's own properties at Places (in its class's
    // published list, ascending): the caller knows the others equal Ancestor's.
    static bool CopyDifferences(TvdPersistent *obj, TvdPersistent *ancestor, TvdxFixedAncestors *fixed,
                                std::vector<TypedValue> &out, const std::vector<int> &places);
    // The ordinal value reading V written as a number sets; false where
    // reading refuses it.
    static bool OrdinalAsRead(const TvdPropInfo &info, qint64 v, qint64 &out);
    // Sets one such value on Target (an object of the class it was taken from).
    static void ApplyTyped(TvdPersistent *target, const TypedValue &v);
    // Sets Info of To to From's value, read as the walk reads it and set as
    // ApplyTyped sets it: a typed value put back from its source.
    static void CopyTyped(TvdPersistent *to, TvdPersistent *from, const TvdPropInfo &info);
    // Applies attribute text to Obj; failures become lines in Errors.
    void XMLToObj(const QString &s, TvdPersistent *obj);
    // An attribute text set again and again on objects of one class, read
    // once: applying it does what XMLToObj does with the text itself.
    static std::shared_ptr<const TvdxPreparedAttributes> PrepareAttributes(const QString &s,
                                                                           const QMetaObject *meta);
    void XMLToObj(const TvdxPreparedAttributes &prepared, TvdPersistent *obj);

    // Reads a tree into Root from Item, or from Stream when Item is nothing.
    void ReadRootComponent(TvdComponent *root, TvdXMLItem *item = nullptr);
    // Writes Root (and its subtree) into Item, or to Stream when Item is nothing.
    void WriteRootComponent(TvdComponent *root, bool saveChildren = true, TvdXMLItem *item = nullptr);
    // The same as elements written straight to Writer, without the tree:
    // what the tree would write. RootName, when given, comes first among the
    // root's attributes.
    void WriteRootComponent(TvdComponent *root, bool saveChildren, TvdXMLWriter &writer,
                            const QString &rootName = QString());
    // The element of C (with its subtree when SaveChildren) as writing a tree
    // to Writer puts it at Depth below the root: the bytes it has there.
    void WriteElement(TvdComponent *c, TvdXMLWriter &writer, int depth, bool saveChildren = true);
    QString WriteComponentStr(TvdComponent *c, TvdPersistent *ancestor = nullptr);
    void WriteComponent(TvdComponent *c, TvdPersistent *ancestor = nullptr);
    // One component from "ClassName attributes"; nothing for an empty text.
    TvdComponent *ReadComponentStr(TvdComponent *root, const QString &s, bool dontFixup = false);
    // The same with more attributes after those of s, read as if joined to
    // it: a record with a huge text is not copied to be joined and split.
    TvdComponent *ReadComponentStr(TvdComponent *root, const QString &s, const QString &moreAttrs, bool dontFixup);
    TvdComponent *ReadComponent(TvdComponent *root);
    void ReadPersistentStr(TvdComponent *root, TvdPersistent *obj, const QString &s);
    void CopyFixupList(QList<TvdxFixupItem> *list) const;
    // Sets every pending reference that names a known component.
    void ResolveFixups();

private:
    friend class TvdxPreparedAttributes;
    struct LoadState;
    void readItem(TvdXMLItem *item, TvdComponent *parent, LoadState &state, int depth);
    void readChildren(TvdXMLItem *item, TvdComponent *comp, LoadState &state, int depth);
    // XMLToObj on the item's text, taken from the item where the load may.
    void readItemText(TvdXMLItem *item, TvdPersistent *obj, const LoadState &state);
    void writeItem(TvdComponent *c, TvdXMLItem *item, bool saveChildren, int depth);
    void writeElement(TvdComponent *c, TvdXMLWriter &writer, bool saveChildren, int depth, const QString *rootName);
    // The element name and the ancestor of C, and its attributes as an item
    // holds them (valid until the next component's).
    QStringView attributesOf(TvdComponent *c, int depth, IvdxSerializerHooks *hooks, const QString *&cls,
                             TvdPersistent *&ancestor);
    // Hooks are those of Obj (looked up once per attribute text).
    void applyAttribute(TvdPersistent *obj, IvdxSerializerHooks *hooks, const QString &name, const QString &value);
    // XMLToObj on a text of the caller's, which a long value may take.
    void readAttributes(QString &text, TvdPersistent *obj);
    // A value's own copy, unescaped; the long value readAttributes offers
    // takes the text's characters instead.
    QString ownedValue(const QString &value);
    struct PreparedItem;
    void applyPrepared(TvdPersistent *obj, IvdxSerializerHooks *hooks, const PreparedItem &a);
    void finishLoading(LoadState &state);
    // Cls receives the registered class (nothing for "inherited").
    bool nameAccepted(const QString &name, const TvdClassInfo **cls = nullptr);
    // Hands a reference that named nothing found to the owner to keep.
    void keepUnresolved(const TvdxFixupItem &f);

    QIODevice *m_stream = nullptr;
    QPointer<TvdComponent> m_owner;
    QStringList m_errors;
    QList<TvdxFixupItem> m_fixups;
    LoadState *m_loadState = nullptr;
    // The text the value being applied may take, and that value in it.
    QString *m_takeFrom = nullptr;
    QStringView m_takeValue;
    // Room WriteComponentStr writes in, kept from one component to the next:
    // each text it returns is made once, in a string of its size.
    QString m_componentText;
};

// The name a reference to Obj is written with, seen from Root: empty when the
// reference cannot be written.
QString ComponentReferenceName(TvdComponent *root, TvdComponent *obj);

// Collections inside component elements: one "item" child per collection item.
void SaveCollectionToXMLItem(TvdBaseCollection *collection, const QString &name, TvdXMLItem *item,
                             bool createChild, TvdBaseCollection *ancestor, TvdComponent *component,
                             TvdxXMLSerializer *serializer = nullptr);
void LoadCollectionFromXMLItem(TvdBaseCollection *collection, TvdXMLItem *item, TvdComponent *component,
                               TvdBaseCollection *ancestor, TvdxXMLSerializer *serializer = nullptr);
