/*
 * Looks up, under a lock, the state kept for a file's identity, starting a new one when its key
 * differs.
 */
#include "report/vdxSqliteCheckedTables.h"

#include <QMutexLocker>

std::shared_ptr<TvdxSqliteFileState> TvdxSqliteCheckedTables::State(const QByteArray &identity, const QByteArray &key)
{
    QMutexLocker lock(&m_lock);
    Kept &kept = m_files[identity];
    if (!kept.state || kept.key != key) {
        kept.key = key;
        kept.state = std::make_shared<TvdxSqliteFileState>(m_counts);
    }
    return kept.state;
}
