/*
 * Passes each reported write to every watch alive at that moment, with one mutex guarding both the
 * list of watches and the marks they hold. A watch joins when constructed and leaves when
 * destroyed, so it sees no earlier writes. Marks are handed over once per object, while the two
 * flags stay set for the life of the watch.
 */
#include "core/vdxWriteWatch.h"

#include "core/vdPersistent.h"

#include <QList>
#include <QMutex>

#include <algorithm>
#include <atomic>

namespace {

QMutex &watchMutex()
{
    // Created on first use, so a watch built during static initialization finds it ready.
    static QMutex mutex;
    return mutex;
}

QList<TvdxWriteWatch *> &watches()
{
    static QList<TvdxWriteWatch *> list;
    return list;
}

// Read without the lock: a script writing while no store listens pays one load.
std::atomic<int> watchCount{0};

} // namespace

TvdxWriteWatch::TvdxWriteWatch()
{
    QMutexLocker lock(&watchMutex());
    watches().append(this);
    watchCount.store(int(watches().size()));
}

TvdxWriteWatch::~TvdxWriteWatch()
{
    QMutexLocker lock(&watchMutex());
    watches().removeOne(this);
    watchCount.store(int(watches().size()));
}

void TvdxWriteWatch::Note(QObject *obj, const TvdPropInfo *info)
{
    if (!obj || watchCount.load() == 0)
        return;
    const bool component = qobject_cast<TvdComponent *>(obj) != nullptr;
    QMutexLocker lock(&watchMutex());
    for (TvdxWriteWatch *w : watches())
        w->note(obj, info, component);
}

void TvdxWriteWatch::NoteAnything()
{
    if (watchCount.load() == 0)
        return;
    QMutexLocker lock(&watchMutex());
    for (TvdxWriteWatch *w : watches())
        w->m_anythingWritten = true;
}

void TvdxWriteWatch::note(QObject *obj, const TvdPropInfo *info, bool component)
{
    if (!component) {
        m_heldObjectWritten = true;
        return;
    }
    Marks &m = m_marks[obj];
    // Once any is set it covers every property, so single ones are no longer added; repeated
    // writes of one property are kept once.
    if (!info)
        m.any = true;
    else if (!m.any && std::find(m.props.begin(), m.props.end(), info) == m.props.end())
        m.props.push_back(info);
}

bool TvdxWriteWatch::Take(const QObject *obj, Marks &out)
{
    QMutexLocker lock(&watchMutex());
    auto it = m_marks.find(obj);
    if (it == m_marks.end())
        return false;
    out = std::move(*it);
    // Erased so that the next Take reports only later writes.
    m_marks.erase(it);
    return true;
}

bool TvdxWriteWatch::HeldObjectWritten() const
{
    QMutexLocker lock(&watchMutex());
    return m_heldObjectWritten;
}

bool TvdxWriteWatch::AnythingWritten() const
{
    QMutexLocker lock(&watchMutex());
    return m_anythingWritten;
}
