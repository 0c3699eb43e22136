// The last few keys met and what was found for them, newest first. For
// look-ups that come in runs of a handful of keys (classes met again and
// again, field names asked for every row) and cost more than a glance over a
// few entries; kept per thread by its user (thread_local), so no lock.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

template <class Key, class Value, std::size_t N> class TvdxRecentCache {
    static_assert(N > 0);

public:
    // The value kept for key, or null.
    const Value *find(const Key &key) const
    {
        for (std::size_t i = 0; i < m_used; ++i)
            if (m_entries[i].key == key)
                return &m_entries[i].value;
        return nullptr;
    }

    // Keeps value for key in front; when all places are taken, the oldest
    // entry goes. The reference holds until the next add.
    const Value &add(const Key &key, Value value)
    {
        if (m_used < N)
            ++m_used;
        std::move_backward(m_entries.begin(), m_entries.begin() + (m_used - 1), m_entries.begin() + m_used);
        m_entries[0].key = key;
        m_entries[0].value = std::move(value);
        return m_entries[0].value;
    }

    std::size_t size() const { return m_used; }

private:
    struct Entry {
        Key key{};
        Value value{};
    };
    std::array<Entry, N> m_entries{};
    // Places past this hold no key: a default key (null) never matches them.
    std::size_t m_used = 0;
};
