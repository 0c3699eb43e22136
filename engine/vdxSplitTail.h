// The objects of a band cut over pages that lie below the part being cut.
// Cutting a part moves each of them: down with the first object above it
// that goes on to the next page, then up by the part's height. A band of
// tens of thousands of objects over hundreds of pages would so move every
// object at every page. Here they wait, ordered by the highest place they
// can have risen to, and replay the moves of the parts cut meanwhile only
// when their page may have come: each object is touched a few times, and
// ends where moving it at every page would have put it.
#pragma once
#include <QHash>
#include <QList>
#include <QSet>

#include <queue>
#include <vector>

class TvdxComponent;

class TvdxSplitTail {
public:
    // Takes from `front`, the band's objects in order, those that can wait:
    // all but texts that stretch to the bottom or sit at it, as those change
    // with every part's height.
    void Take(QList<TvdxComponent *> &front);
    bool IsEmpty() const { return m_waiting == 0; }
    // Before a part `aHeight` high is cut: brings into `front`, in their
    // order, the objects the part may place or move one by one, and those
    // higher than `tallest` (they are printed cut wherever they are).
    void Bring(QList<TvdxComponent *> &front, long double aHeight, long double tallest);
    // What lies at or below `bottom` and across `left`..`right` moves by `d`
    // (never upward), each object once a part.
    void Moved(long double bottom, long double left, long double right, long double d);
    // The part is cut: what lies below rises by `aHeight`.
    void EndPart(long double aHeight);
    // Brings every waiting object into `front`, in order, where it is now;
    // `moved` gets those moved in the part being cut.
    void BringAll(QList<TvdxComponent *> &front, QSet<TvdxComponent *> *moved);
    // An object of `front` put at its end.
    void Appended(TvdxComponent *c) { m_key.insert(c, m_nextKey++); }

private:
    struct Entry {
        TvdxComponent *c;
        quint64 key; // place in the band's list
        long double left, right, height, low;
        int synced; // parts replayed
        bool stretch, waiting;
    };
    struct Move {
        long double bottom, left, right, d;
    };
    struct Part {
        long double height;
        int firstMove;
    };
    int completedParts() const { return int(m_parts.size()) - (m_open ? 1 : 0); }
    // Where the entry is now, its moves and rises since it was last looked at replayed.
    long double replay(Entry &e, bool *movedInOpenPart);
    void merge(QList<TvdxComponent *> &front, std::vector<int> &brought);

    std::vector<Entry> m_entries; // by first place in the band
    QHash<TvdxComponent *, quint64> m_key;
    quint64 m_nextKey = 0;
    std::vector<Part> m_parts;
    std::vector<Move> m_moves;
    std::vector<long double> m_risen{0}; // rise of the first n parts
    bool m_open = false;
    int m_waiting = 0;
    using Bound = std::pair<long double, int>;
    std::priority_queue<Bound, std::vector<Bound>, std::greater<Bound>> m_queue;
    std::vector<int> m_tallest; // waiting objects that never stretch, highest first
    size_t m_nextTallest = 0;
};
