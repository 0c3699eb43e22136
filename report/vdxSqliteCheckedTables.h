// What an object that reads SQLite files (a data set, a job's data sets) found
// sound in them, for as long as it lives: per file, while the file stays as
// it was (its device, inode, size and time of change, its header's change
// counter, its WAL's size and time of change and the WAL index's header), the
// pages checked and where each sits (TvdxSqliteFileState). A file written or
// put in place meanwhile has a new key, and is checked afresh; its older
// state is let go.
#pragma once
#include "report/vdxSqliteFileState.h"

#include <QByteArray>
#include <QMutex>
#include <map>
#include <memory>

class TvdxSqliteCheckedTables {
public:
    TvdxSqliteCheckedTables() : m_counts(std::make_shared<TvdxSqliteCheckCounts>()) {}
    TvdxSqliteCheckedTables(const TvdxSqliteCheckedTables &) = delete;
    TvdxSqliteCheckedTables &operator=(const TvdxSqliteCheckedTables &) = delete;

    // The state of the file known by identity (its device and inode) as key
    // names it: the one kept when the key is the same, else a new one in its
    // place.
    std::shared_ptr<TvdxSqliteFileState> State(const QByteArray &identity, const QByteArray &key);
    // A state that is kept nowhere (a read of a file whose key could not be
    // told), counted with the others.
    std::shared_ptr<TvdxSqliteFileState> Unkept() const
    {
        return std::make_shared<TvdxSqliteFileState>(m_counts);
    }

    // The pages whose check ran, and the times a file's pages were counted:
    // through this record, and in the whole process.
    std::int64_t PagesChecked() const { return m_counts->pagesChecked; }
    int FilesCounted() const { return m_counts->filesCounted; }
    static std::int64_t PagesCheckedInProcess() { return TvdxSqliteCheckCounts::Process().pagesChecked; }
    static int FilesCountedInProcess() { return TvdxSqliteCheckCounts::Process().filesCounted; }

private:
    struct Kept {
        QByteArray key;
        std::shared_ptr<TvdxSqliteFileState> state;
    };
    QMutex m_lock;
    std::map<QByteArray, Kept> m_files;
    std::shared_ptr<TvdxSqliteCheckCounts> m_counts;
};
