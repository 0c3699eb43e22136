/*
 * Holds back the band objects that a page cut cannot reach yet and catches them up later from a
 * log. Take moves them out of `front`; for each part the caller then runs Bring, Moved for each
 * shift, and EndPart. Moved and EndPart only log into m_moves, m_parts and m_risen. An object's
 * Top changes when Bring or BringAll has replay run over the parts it missed.
 */
#include "engine/vdxSplitTail.h"

#include "report/vdxClass_memo.h"
#include "report/vdxClass_view.h"

#include <algorithm>

namespace {

// Objects are brought this far (pixels) before a part could reach them, so
// that rounding of the sums never leaves one waiting that the part touches.
constexpr long double kWaitMargin = 1;

TvdxStretcheable *partPrinted(TvdxComponent *c) { return qobject_cast<TvdxStretcheable *>(c); }

bool waitsWell(TvdxComponent *c)
{
    auto *s = partPrinted(c);
    if (!s)
        return true;
    auto *v = qobject_cast<TvdxView *>(c);
    return (!v || v->Align() != TvdxView::baBottom) && s->StretchMode() != TvdxStretcheable::smMaxHeight
           && s->StretchMode() != TvdxStretcheable::smPartMaxHeight;
}

} // namespace

// Must run before the first Bring: entries start with `synced` at 0 and a queue bound that
// includes no rise. Objects that stay get keys as well, since merge compares both sides.
void TvdxSplitTail::Take(QList<TvdxComponent *> &front)
{
    QList<TvdxComponent *> stay;
    m_entries.reserve(size_t(front.size()));
    for (TvdxComponent *c : front) {
        const quint64 key = m_nextKey++;
        m_key.insert(c, key);
        if (!waitsWell(c)) {
            stay.append(c);
            continue;
        }
        const long double h = c->Height();
        const bool stretch = partPrinted(c) != nullptr;
        // A negative height puts the object's other edge above its Top: Top 300 and height -20
        // give a bound of 280.
        const long double low = std::min<long double>(h, 0);
        m_entries.push_back({c, key, c->Left(), c->Left() + c->Width(), h, low, 0, stretch, true});
        m_queue.emplace(c->Top() + m_entries.back().low, int(m_entries.size() - 1));
        if (!m_entries.back().stretch)
            m_tallest.push_back(int(m_entries.size() - 1));
        ++m_waiting;
    }
    std::stable_sort(m_tallest.begin(), m_tallest.end(),
                     [this](int a, int b) { return m_entries[size_t(a)].height > m_entries[size_t(b)].height; });
    front = stay;
}

// Finished parts are replayed in order, because matching uses the Top left by the part before.
// Each applies at most one move, the first that matches, then subtracts its height. With a part
// 100 high and a move of 10 from 120 down, Top 150 becomes 160, then 60.
long double TvdxSplitTail::replay(Entry &e, bool *movedInOpenPart)
{
    // The moves of the part being cut count only when asked for.
    long double t = e.c->Top();
    const int done = completedParts();
    auto moveOnce = [&](int part) {
        const int end = part + 1 < int(m_parts.size()) ? m_parts[size_t(part) + 1].firstMove : int(m_moves.size());
        for (int i = m_parts[size_t(part)].firstMove; i < end; ++i) {
            const Move &m = m_moves[size_t(i)];
            if (t >= m.bottom && e.left < m.right && e.right > m.left) {
                t = t + m.d;
                return true;
            }
        }
        return false;
    };
    for (int p = e.synced; p < done; ++p) {
        moveOnce(p);
        t = t - m_parts[size_t(p)].height;
    }
    const bool risen = e.synced < done;
    e.synced = done;
    // `synced` does not cover this move, so a second replay would apply it again. BringAll, which
    // asks for it, ends the waiting right after.
    if (m_open && movedInOpenPart)
        *movedInOpenPart = moveOnce(done);
    e.c->SetTop(t);
    if (risen && e.stretch) {
        auto *s = partPrinted(e.c);
        e.c->SetHeight(s->SaveHeight());
    }
    return t;
}

// Entry indices grow with the keys, so sorting them is enough for a two-way merge. `front` must
// already be in key order.
void TvdxSplitTail::merge(QList<TvdxComponent *> &front, std::vector<int> &brought)
{
    if (brought.empty())
        return;
    std::sort(brought.begin(), brought.end());
    QList<TvdxComponent *> merged;
    merged.reserve(front.size() + qsizetype(brought.size()));
    qsizetype i = 0;
    size_t j = 0;
    while (i < front.size() || j < brought.size()) {
        if (j == brought.size()
            || (i < front.size() && m_key.value(front[i]) < m_entries[size_t(brought[j])].key))
            merged.append(front[i++]);
        else
            merged.append(m_entries[size_t(brought[j++])].c);
    }
    front = merged;
    brought.clear();
}

void TvdxSplitTail::Bring(QList<TvdxComponent *> &front, long double aHeight, long double tallest)
{
    // Opened even when nothing waits, because EndPart writes to the last element.
    m_parts.push_back({0, int(m_moves.size())});
    m_open = true;
    if (m_waiting == 0)
        return;
    const long double reach = std::max<long double>(aHeight, 0) + 2 * kWaitMargin;
    const long double risen = m_risen.back();
    std::vector<int> brought;
    auto take = [&](int index) {
        Entry &e = m_entries[size_t(index)];
        e.waiting = false;
        --m_waiting;
        brought.push_back(index);
    };
    // The highest an object can be now is where it was less the rise since.
    while (!m_queue.empty() && m_queue.top().first - risen < reach) {
        const int index = m_queue.top().second;
        m_queue.pop();
        Entry &e = m_entries[size_t(index)];
        // Already taken through m_tallest, which leaves its queue element behind.
        if (!e.waiting)
            continue;
        // Keys hold the place plus the rise at queuing time. Key 500 after a rise of 400 allows
        // 100; if replay finds 300, the object goes back as 700.
        const long double t = replay(e, nullptr);
        if (t + e.low < reach)
            take(index);
        else
            m_queue.emplace(t + e.low + risen, index);
    }
    while (m_nextTallest < m_tallest.size()
           && m_entries[size_t(m_tallest[m_nextTallest])].height > tallest - kWaitMargin) {
        const int index = m_tallest[m_nextTallest++];
        Entry &e = m_entries[size_t(index)];
        if (!e.waiting)
            continue;
        replay(e, nullptr);
        take(index);
    }
    merge(front, brought);
}

void TvdxSplitTail::Moved(long double bottom, long double left, long double right, long double d)
{
    // With nothing waiting, no later replay would read the move.
    if (m_waiting > 0)
        m_moves.push_back({bottom, left, right, d});
}

void TvdxSplitTail::EndPart(long double aHeight)
{
    if (!m_open)
        return;
    m_parts.back().height = aHeight;
    m_open = false;
    // One element more than the finished parts: heights 200 and 150 give 0, 200, 350.
    m_risen.push_back(m_risen.back() + aHeight);
}

void TvdxSplitTail::BringAll(QList<TvdxComponent *> &front, QSet<TvdxComponent *> *moved)
{
    std::vector<int> brought;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        Entry &e = m_entries[size_t(i)];
        if (!e.waiting)
            continue;
        bool m = false;
        replay(e, &m);
        if (m && moved)
            moved->insert(e.c);
        e.waiting = false;
        brought.push_back(i);
    }
    m_waiting = 0;
    m_queue = {};
    merge(front, brought);
}
