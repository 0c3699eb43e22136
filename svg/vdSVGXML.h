// SVG text cut into a small XML item tree before any element exists: text
// nodes, comments, CDATA and entities handled leniently.
#pragma once
#include "core/vdXML.h"
#include "svg/vdSVGVocabulary.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class TvdxSVGXMLItem;

struct TvdxSVGNameValue {
    QString NodeName;
    QString NodeValue;
};

// The parsed attributes of one item, in source order; names ignore case.
class TvdxSVGAttributeNodes {
public:
    explicit TvdxSVGAttributeNodes(const QString &text);
    ~TvdxSVGAttributeNodes();
    TvdxSVGAttributeNodes(const TvdxSVGAttributeNodes &) = delete;
    TvdxSVGAttributeNodes &operator=(const TvdxSVGAttributeNodes &) = delete;

    int Count() const { return int(m_names.size()); }
    // The name as the name table holds it.
    const TSVGName &Name(int i) const { return m_names.at(i); }
    const QString &Value(int i) const { return m_values.at(i); }
    TvdxSVGNameValue GetNameValue(int i) const { return {m_names.at(i).Text, m_values.at(i)}; }
    QString GetValueByName(const QString &name) const;
    int IndexOfName(const QString &name) const;
    bool IsHasAttribute(const QString &name) const { return IndexOfName(name) >= 0; }
    // An item whose value is the attribute's, made on the first request.
    TvdxSVGXMLItem *FindNode(const QString &name);

private:
    QList<TSVGName> m_names;
    QStringList m_values;
    std::vector<std::unique_ptr<TvdxSVGXMLItem>> m_nodes;
};

// Read-only view of an item's children.
class TvdxSVGIXMLChildNodes {
public:
    explicit TvdxSVGIXMLChildNodes(const TvdXMLItem *item) : m_item(item) {}
    int Count() const { return m_item ? m_item->Count() : 0; }
    TvdxSVGXMLItem *GetItems(int index) const;

private:
    const TvdXMLItem *m_item;
};

class TvdxSVGXMLItem : public TvdXMLItem {
public:
    TvdxSVGXMLItem() = default;
    ~TvdxSVGXMLItem() override;

    const QString &NodeName() const { return m_name; }
    const QString &NodeValue() const { return m_value; }
    TvdxSVGIXMLChildNodes ChildNodes() const { return TvdxSVGIXMLChildNodes(this); }
    // "href", or "xlink:href" when that is absent or empty.
    QString HRef() const;
    QString GetAttributes(const QString &name) const;
    bool HasAttribute(const QString &name) const;
    TvdxSVGAttributeNodes *AttributeNodes() const { return m_attributeNodes.get(); }

    void AddItem(TvdXMLItem *item) override;
    void SetData(const QString &name, const QString &text, const QString &value) override;

    // White space stood in the source before the item (for character data:
    // before its first character), and after the last character of data.
    bool SpaceBefore() const { return m_spaceBefore; }
    bool SpaceAfter() const { return m_spaceAfter; }

private:
    friend class TvdxSVGXMLReader;
    std::unique_ptr<TvdxSVGAttributeNodes> m_attributeNodes;
    bool m_spaceBefore = false;
    bool m_spaceAfter = false;
};

class TvdxSVGXMLReader : public TvdValuedXMLReader {
public:
    // Elements nest at most this deep below the root: a deeper document is
    // refused, not cut to what the element tree takes.
    static constexpr int MaxNesting = 128;

    explicit TvdxSVGXMLReader(QIODevice &stream) : TvdValuedXMLReader(stream) {}

protected:
    void ReadItem(QString &name, QString &value, QString &text) override;
    void SkipNestedTag() override;
    TvdXMLItem *CreateItem() override { return m_created = new TvdxSVGXMLItem(); }

private:
    static constexpr size_t MaxInternedNames = 32;
    void readOne(QString &name, QString &value, QString &text);
    QString internedName(const char *bytes, size_t n);
    // Follows the elements the item loop opens and closes: a text that ends
    // while one is open, or one nested too deep, is refused by name.
    void track(const QString &name, const QString &text);

    // A byte buffer kept from one item to the next, appended to inline.
    class Bytes {
    public:
        void clear() { m_size = 0; }
        void push_back(char c)
        {
            if (m_size == m_data.size())
                m_data.resize(std::max<size_t>(256, m_data.size() * 2));
            m_data[m_size++] = c;
        }
        void append(const char *s, size_t n)
        {
            if (n == 0)
                return;
            if (m_size + n > m_data.size())
                m_data.resize(std::max<size_t>(256, std::max(m_data.size() * 2, m_size + n)));
            std::memcpy(m_data.data() + m_size, s, n);
            m_size += n;
        }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const char *data() const { return m_data.data(); }
        char operator[](size_t i) const { return m_data[i]; }
        bool is(const char *s, size_t n) const { return m_size == n && std::memcmp(m_data.data(), s, n) == 0; }

    private:
        std::vector<char> m_data;
        size_t m_size = 0;
    };

    bool m_lastText = false;
    // The item being read (it takes the white space before it).
    TvdxSVGXMLItem *m_created = nullptr;
    Bytes m_pre;
    Bytes m_tag;
    std::vector<std::pair<std::string, QString>> m_names;
    std::vector<QString> m_open;
};

class TvdxSVGXMLDocument : public TvdValuedXMLDocument {
public:
    TvdxSVGXMLDocument();
    ~TvdxSVGXMLDocument() override;

    TvdxSVGXMLItem *SVGRoot() const { return static_cast<TvdxSVGXMLItem *>(m_root); }
    // Raises TvdInvalidXMLException for a "<" nested in a tag that never
    // closes, a text that ends inside a tag or before its root element
    // does, elements nested deeper than the reader's MaxNesting, and
    // entities that would expand the text far past its own size.
    void LoadFromXML(const QString &xml);

protected:
    void PrepareValuedXML() override { m_oldVersion = false; }
    TvdValuedXMLReader *CreateReader() override;
};

// The predefined entities (any case) and numeric character references.
QString UnescapeText(const QString &s);
