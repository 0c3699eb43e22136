// Property lists (declarations) and style-sheet rules of SVG documents.
#pragma once
#include "svg/vdSVGNameIndex.h"
#include "svg/vdSVGVocabulary.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QIODevice;

class TvdxCSSStyle {
public:
    TvdxCSSStyle() = default;
    TvdxCSSStyle(const TvdxCSSStyle &) = default;
    TvdxCSSStyle &operator=(const TvdxCSSStyle &) = default;

    void Clear();
    int Count() const { return int(m_keys.size()); }
    TvdxCSSStyle *This() { return this; }
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    const QString &Key(int i) const { return m_keys.at(i); }
    const QString &Value(int i) const { return m_values.at(i); }

    // The first declaration of that name, ignoring case; empty when none.
    QString GetStyle(const QString &key) const;
    // The value of the first declaration naming the attribute ("href" also
    // as "xlink:href" when there is no "href"); null when none.
    const QString *AttributeValue(TSVGAttribute a) const
    {
        const Index &index = attributeIndex();
        if (!index.set.test(a))
            return nullptr;
        for (const auto &[attribute, at] : index.at)
            if (attribute == a)
                return &m_values.at(at);
        return nullptr;
    }
    // The attributes its declarations name.
    const TSVGAttributeSet &Attributes() const { return attributeIndex().set; }
    bool IsHasKey(const QString &key) const;
    // Appends; an earlier declaration of the same name keeps winning.
    void SetStyle(const QString &key, const QString &value);
    // The same for a key from the name table.
    void SetStyle(const TSVGName &key, const QString &value);
    void Reserve(int count)
    {
        m_keys.reserve(count);
        m_values.reserve(count);
        m_codes.reserve(count);
    }
    void SetPrefixStyle(const QString &index, const QString &value);
    void SetValuesFromText(const QString &text);
    QString Text(bool formatted) const;
    // Takes the name and appends every declaration (the target is not cleared).
    void AssignTo(TvdxCSSStyle &dest) const;

private:
    // Attribute names looked up once per list, not once per question.
    struct Index {
        bool valid = false;
        TSVGAttributeSet set;
        QVarLengthArray<std::pair<TSVGAttribute, int>, 8> at;
    };
    int indexOf(const QString &key) const;
    const Index &attributeIndex() const
    {
        if (!m_index.valid)
            buildIndex();
        return m_index;
    }
    void buildIndex() const;

    QStringList m_keys;
    QStringList m_values;
    // What each key names: an attribute, -2 for xlink:href, -1 nothing.
    QVarLengthArray<int16_t, 8> m_codes;
    QString m_name;
    mutable Index m_index;
};

class TvdxCSSList {
public:
    TvdxCSSList() = default;
    TvdxCSSList(const TvdxCSSList &) = delete;
    TvdxCSSList &operator=(const TvdxCSSList &) = delete;

    void Clear();
    int Count() const { return int(m_styles.size()); }
    TvdxCSSStyle *GetStyle(int index) const;
    // First rule of exactly that selector; nullptr when none.
    TvdxCSSStyle *GetStyleByName(const QString &name) const;
    // The same for the selectors "#id" and ".name", found without making
    // the selector text.
    TvdxCSSStyle *GetStyleById(const QString &id) const { return find(m_byId, id); }
    TvdxCSSStyle *GetStyleByClass(const QString &name) const { return find(m_byClass, name); }
    // The rules of an element kind's name and of "*".
    TvdxCSSStyle *GetStyleByElement(TSVGElement kind) const { return m_byElement[kind]; }
    TvdxCSSStyle *Universal() const { return m_universal; }
    // Whether some selector names an element kind with this id ("rect#id").
    bool HasElementIdSelector(const QString &id) const { return m_elementIds.count(id) > 0; }
    // One rule per block of the sheet; always -1.
    int AddText(const QString &sheet);
    TvdxCSSStyle *AddName(const QString &name, const QString &values);
    // Adds under a generated class name "s<index>", merging equal lists; the
    // list takes the style.
    QString AddStyle(std::unique_ptr<TvdxCSSStyle> style);
    // A copy of every rule with its selector.
    void Assign(const TvdxCSSList &source);
    void Save(QIODevice &stream, bool formatted) const;

private:
    TvdxCSSStyle *append(std::unique_ptr<TvdxCSSStyle> style);

    std::vector<std::unique_ptr<TvdxCSSStyle>> m_styles;
    using Map = std::unordered_map<QString, TvdxCSSStyle *, TSVGStringHash>;
    static TvdxCSSStyle *find(const Map &m, const QString &key)
    {
        const auto it = m.find(key);
        return it == m.end() ? nullptr : it->second;
    }

    Map m_byName;  // first rule of each selector
    Map m_byId;    // "#id" rules by id
    Map m_byClass; // ".name" rules by name
    std::unordered_set<QString, TSVGStringHash> m_elementIds; // ids of "kind#id" selectors
    std::array<TvdxCSSStyle *, SVGElementCount> m_byElement{};
    TvdxCSSStyle *m_universal = nullptr;
};
