// Name lookups of the renderer: short names looked up once per element and
// property, hashed without the seeded hash of Qt's tables.
#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

inline char16_t SVGFoldAscii(char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u; }

inline size_t SVGNameHash(QStringView s, bool foldCase = false)
{
    uint64_t h = 1469598103934665603ull;
    for (QChar c : s)
        h = (h ^ (foldCase ? SVGFoldAscii(c.unicode()) : c.unicode())) * 1099511628211ull;
    return size_t(h ^ (h >> 29));
}

struct TSVGStringHash {
    size_t operator()(const QString &s) const { return SVGNameHash(s); }
};

// A table of names filled once and then only read: open addressing, the
// first value given for a name kept. With foldCase, names are found in any
// letter case of A to Z.
template <typename V>
class TSVGNameIndex {
public:
    TSVGNameIndex(size_t names, bool foldCase) : m_fold(foldCase)
    {
        size_t count = 16;
        while (count < names * 2)
            count *= 2;
        m_slots.resize(count);
    }

    void Insert(const QString &name, V value)
    {
        size_t i = SVGNameHash(name, m_fold) & (m_slots.size() - 1);
        while (!m_slots[i].first.isNull()) {
            if (same(m_slots[i].first, name))
                return;
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = {name, value};
    }

    bool Find(QStringView name, V &value) const
    {
        size_t i = SVGNameHash(name, m_fold) & (m_slots.size() - 1);
        while (!m_slots[i].first.isNull()) {
            if (same(m_slots[i].first, name)) {
                value = m_slots[i].second;
                return true;
            }
            i = (i + 1) & (m_slots.size() - 1);
        }
        return false;
    }

private:
    bool same(QStringView a, QStringView b) const
    {
        if (a.size() != b.size())
            return false;
        if (!m_fold)
            return a == b;
        for (qsizetype k = 0; k < a.size(); ++k)
            if (SVGFoldAscii(a[k].unicode()) != SVGFoldAscii(b[k].unicode()))
                return false;
        return true;
    }

    bool m_fold;
    std::vector<std::pair<QString, V>> m_slots;
};
