// The check of the pages a query reads (see vdxSqliteRows.h): the read
// transaction begun with the file's state attached to the connection.
#include "report/vdxSqliteCheckedTables.h"
#include "report/vdxSqliteRows.h"
#include "report/vdxSqliteWholePages.h"

#include <QByteArray>
#include <cstring>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Finalized when it goes.
struct CheckStatement {
    sqlite3_stmt *p = nullptr;
    ~CheckStatement() { sqlite3_finalize(p); }
};

// OPFLAG_P2ISREG of the bytecode: an open's root page is in a register.
constexpr int kRootInRegister = 0x10;

QByteArray quotedName(const char *name) { return '"' + QByteArray(name).replace('"', "\"\"") + '"'; }

// A damaged file's error, with what was found.
QSqlError damaged(const QString &found)
{
    return QSqlError(QString(), found, QSqlError::ConnectionError, QString::number(SQLITE_CORRUPT));
}

// What quick_check found: its first finding (the line naming the database left out).
QSqlError quickCheckDamage(const char *found)
{
    const QList<QByteArray> lines = QByteArray(found).split('\n');
    QByteArray first = lines.value(0);
    for (const QByteArray &line : lines)
        if (!line.startsWith("*** ")) {
            first = line;
            break;
        }
    return damaged(QString::fromUtf8(first.trimmed()));
}

// A database file as TvdxSqliteCheckedTables knows it: its identity (device
// and inode) and its key (size, time of change, header's change counter,
// those of its WAL beside it, the WAL index's header). Empty when there is
// nothing to go by: no file (a temporary database), or a name that no
// longer names the file the connection reads (moved, or another put in its
// place since it was opened).
struct SqliteFileKey {
    QByteArray identity, key;
    bool Known() const { return !identity.isEmpty(); }
    bool operator==(const SqliteFileKey &o) const { return identity == o.identity && key == o.key; }
};

SqliteFileKey checkedFileKey(sqlite3 *db)
{
    const char *path = sqlite3_db_filename(db, "main");
    if (!path || !*path)
        return {};
    const auto stamp = [](const struct stat &st) {
        return ':' + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) +
               '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
    };
    const auto identity = [path, &stamp](SqliteFileKey &k) {
        struct stat st {};
        if (::stat(path, &st) != 0)
            return false;
        k.identity = QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
        k.key = stamp(st);
        if (::stat((QByteArray(path) + "-wal").constData(), &st) == 0)
            k.key += stamp(st);
        return true;
    };
    SqliteFileKey before, after;
    int moved = 1;
    if (!identity(before) || sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved ||
        !identity(after) || !(before == after))
        return {};
    before.key += ':' + vdxSqliteWholePagesChangeMark(db).toHex();
    return before;
}

} // namespace

QSqlError TvdxSqliteRows::beginChecked(TvdxSqliteCheckedTables *checked, bool own)
{
    if (!checked) {
        m_ownChecked = std::make_unique<TvdxSqliteCheckedTables>();
        checked = m_ownChecked.get();
    }
    // The file's key before its snapshot, and again once the snapshot is
    // taken: the same, and the snapshot is the file as the key knows it.
    // Another, and a write came between: what is found is kept nowhere.
    const SqliteFileKey before = own ? checkedFileKey(m_db) : SqliteFileKey();
    const std::shared_ptr<TvdxSqliteFileState> kept =
        before.Known() ? checked->State(before.identity, before.key) : nullptr;
    const std::shared_ptr<TvdxSqliteFileState> scratch = checked->Unkept();
    if (kept)
        scratch->SeedSchemaFrom(*kept);
    // The pages SQLite keeps were checked by the state found now, or are read anew.
    std::shared_ptr<TvdxSqliteFileState> previous;
    m_checking = vdxSqliteWholePagesAttach(m_db, scratch, &previous);
    if (!kept || previous != kept)
        sqlite3_db_release_memory(m_db);
    int res = SQLITE_OK;
    if (own && (res = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return error("Unable to begin transaction", QSqlError::TransactionError, res);
    m_began = own;
    // The snapshot: the first read of the transaction.
    if ((res = sqlite3_exec(m_db, "PRAGMA schema_version", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return error("Unable to fetch row", QSqlError::ConnectionError, res);
    std::shared_ptr<TvdxSqliteFileState> state = scratch;
    if (kept && checkedFileKey(m_db) == before) {
        kept->MergeFrom(*scratch);
        state = kept;
        m_checking = vdxSqliteWholePagesAttach(m_db, state);
    }

    // The b-trees the statement opens (tables and indexes), as its bytecode
    // names them. What cannot be named so is left to SQLite's check of the
    // whole file: a root page the statement finds as it runs, a virtual
    // table (it reads tables of its own), another database than the file's.
    std::set<std::uint32_t> roots;
    std::set<int> whole;
    constexpr int kAllDatabases = -1;
    {
        CheckStatement explain;
        const QByteArray sql = QByteArrayLiteral("EXPLAIN ") + sqlite3_sql(m_stmt);
        res = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &explain.p, nullptr);
        if (res != SQLITE_OK)
            whole.insert(kAllDatabases);
        while (explain.p && (res = sqlite3_step(explain.p)) == SQLITE_ROW) {
            const char *op = reinterpret_cast<const char *>(sqlite3_column_text(explain.p, 1));
            if (!op)
                continue;
            if (!std::strcmp(op, "OpenRead") || !std::strcmp(op, "ReopenIdx")) {
                const int db = sqlite3_column_int(explain.p, 4);
                if (db != 0 || (sqlite3_column_int(explain.p, 6) & kRootInRegister)) {
                    whole.insert(db);
                    continue;
                }
                const auto root = std::uint32_t(sqlite3_column_int64(explain.p, 3));
                const QByteArray p4(reinterpret_cast<const char *>(sqlite3_column_text(explain.p, 5)));
                const bool index = p4.startsWith("k(");
                state->AddTree(root, index, index ? TvdxSqliteKeyOrder::FromExplain(p4) : TvdxSqliteKeyOrder());
                roots.insert(root);
            } else if (!std::strcmp(op, "VOpen")) {
                whole.insert(kAllDatabases);
            }
        }
        if (res != SQLITE_OK && res != SQLITE_DONE)
            return error("Unable to fetch row", QSqlError::ConnectionError, res);
    }
    // Every tree of the file, for the count of its pages.
    if (!state->AllRootsKnown()) {
        CheckStatement all;
        std::vector<std::uint32_t> every;
        res = sqlite3_prepare_v2(m_db, "SELECT rootpage FROM main.sqlite_schema WHERE rootpage > 0", -1, &all.p, nullptr);
        if (res == SQLITE_OK)
            while ((res = sqlite3_step(all.p)) == SQLITE_ROW)
                every.push_back(std::uint32_t(sqlite3_column_int64(all.p, 0)));
        if (res == SQLITE_DONE)
            state->SetAllRoots(every);
        else if ((res & 0xff) == SQLITE_CORRUPT)
            return error("Unable to fetch row", QSqlError::ConnectionError, res);
    }

    // What was found in this file as it is fails the read at once, also
    // where SQLite keeps the pages in its cache.
    for (const std::uint32_t root : roots)
        if (const QString found = state->TreeFinding(root); !found.isEmpty())
            return damaged(found);
    if (const QString found = vdxSqliteWholePagesLookAtLog(m_db); !found.isEmpty())
        return damaged(found);
    if (const QString found = vdxSqliteWholePagesCountDue(m_db); !found.isEmpty())
        return damaged(found);

    // SQLite's check of the whole file; one that cannot run (a collation
    // its writer defined) finds nothing.
    if (!whole.empty() && !state->WholeFileChecked()) {
        for (int db = 0; sqlite3_db_name(m_db, db); ++db) {
            if (!whole.count(kAllDatabases) && !whole.count(db))
                continue;
            const char *path = sqlite3_db_filename(m_db, sqlite3_db_name(m_db, db));
            if (!path || !*path)
                continue;
            CheckStatement run;
            const QByteArray pragma = "PRAGMA " + quotedName(sqlite3_db_name(m_db, db)) + ".quick_check";
            res = sqlite3_prepare_v2(m_db, pragma.constData(), int(pragma.size()), &run.p, nullptr);
            if (res == SQLITE_OK)
                res = sqlite3_step(run.p);
            if (res == SQLITE_ROW) {
                const char *said = reinterpret_cast<const char *>(sqlite3_column_text(run.p, 0));
                if (said && std::strcmp(said, "ok") != 0)
                    return quickCheckDamage(said);
            } else if ((res & 0xff) == SQLITE_INTERRUPT || (res & 0xff) == SQLITE_CORRUPT) {
                return error("Unable to fetch row", QSqlError::ConnectionError, res);
            }
        }
        state->SetWholeFileChecked();
    }
    return QSqlError();
}

void TvdxSqliteRows::endChecked()
{
    if (m_checking)
        vdxSqliteWholePagesAttach(m_db, nullptr);
    m_checking = false;
}
