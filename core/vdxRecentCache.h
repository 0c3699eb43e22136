// The last few keys met and what was found for them. For look-ups that come
// in runs of a handful of keys (classes met again and again, field names
// asked for every row) and cost more than a glance over a few entries; kept
// per thread (thread_local) or per object by its user, so it has no lock.
#pragma once
#include <array>
#include <cstddef>
#include <utility>

template <class Key, class Value, std::size_t N> class TvdxRecentCache {
    static_assert(N > 0);

public:
    // The value kept for key, or null.
    const Value *find(const Key &key) const
    {
        const Entry *const end = m_entries.data() + m_used;
        for (const Entry *e = m_entries.data(); e != end; ++e)
            if (e->key == key)
                return &e->value;
        return nullptr;
    }

    // Keeps value for key; when all places are taken, it takes the place of
    // the oldest entry. The places keep their order: the keys met first, most
    // often the ones asked for most, stay first to be compared. The
    // reference holds until the next add.
    const Value &add(const Key &key, Value value)
    {
        Entry &e = m_entries[m_next];
        e.key = key;
        e.value = std::move(value);
        m_next = (m_next + 1) % N;
        if (m_used < N)
            ++m_used;
        return e.value;
    }

    std::size_t size() const { return m_used; }

private:
    struct Entry {
        Key key{};
        Value value{};
    };
    std::array<Entry, N> m_entries{};
    // Places from m_used on hold no key: a default key (null) never matches them.
    std::size_t m_used = 0;
    std::size_t m_next = 0;
};
