// The check of the pages a query is about to read (see vdxSqliteRows.h).
#include "report/vdxSqliteRows.h"

#include <QByteArray>
#include <cstring>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Finalized when it goes.
struct Statement {
    sqlite3_stmt *p = nullptr;
    ~Statement() { sqlite3_finalize(p); }
};

// OPFLAG_P2ISREG of the bytecode: the root page is in a register.
constexpr int kRootInRegister = 0x02;
// Every database of the connection.
constexpr int kAllDatabases = -1;

QByteArray quotedName(const char *name) { return '"' + QByteArray(name).replace('"', "\"\"") + '"'; }

// What quick_check found, as a damaged file's error: its first finding (the
// line naming the database left out).
QSqlError damaged(const char *found)
{
    const QList<QByteArray> lines = QByteArray(found).split('\n');
    QByteArray first = lines.value(0);
    for (const QByteArray &line : lines)
        if (!line.startsWith("*** ")) {
            first = line;
            break;
        }
    return QSqlError(QString(), QString::fromUtf8(first.trimmed()), QSqlError::ConnectionError,
                     QString::number(SQLITE_CORRUPT));
}

// A database file as TvdxSqliteCheckedTables knows it: its device, inode,
// size and time of change, and those of its WAL beside it. Empty when there
// is nothing to go by: no file (a temporary database), or a name that no
// longer names the file the connection reads (moved, or another put in its
// place since it was opened).
QByteArray checkedFileKey(sqlite3 *db, const char *schema)
{
    const char *path = sqlite3_db_filename(db, schema);
    if (!path || !*path)
        return {};
    const auto stamp = [](const struct stat &st) {
        return ':' + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) +
               '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
    };
    const auto identity = [path, &stamp](QByteArray &key) {
        struct stat st {};
        if (::stat(path, &st) != 0)
            return false;
        key = QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + stamp(st);
        if (::stat((QByteArray(path) + "-wal").constData(), &st) == 0)
            key += stamp(st);
        return true;
    };
    QByteArray before, after;
    int moved = 1;
    if (!identity(before) ||
        sqlite3_file_control(db, schema, SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved ||
        !identity(after) || before != after)
        return {};
    return before;
}

} // namespace

QSqlError TvdxSqliteRows::checkPages(TvdxSqliteCheckedTables *checked) const
{
    // The b-trees the statement opens (tables and indexes), by database, as
    // its bytecode names them. What cannot be named so is checked whole: a
    // root page the statement finds as it runs, or a virtual table (it
    // reads tables of its own).
    std::map<int, std::set<int>> roots;
    std::set<int> whole;
    {
        Statement explain;
        const QByteArray sql = QByteArrayLiteral("EXPLAIN ") + sqlite3_sql(m_stmt);
        int res = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &explain.p, nullptr);
        if (res != SQLITE_OK)
            whole.insert(kAllDatabases);
        while (explain.p && (res = sqlite3_step(explain.p)) == SQLITE_ROW) {
            const char *op = reinterpret_cast<const char *>(sqlite3_column_text(explain.p, 1));
            if (!op)
                continue;
            if (!std::strcmp(op, "OpenRead") || !std::strcmp(op, "ReopenIdx")) {
                const int db = sqlite3_column_int(explain.p, 4);
                if (sqlite3_column_int(explain.p, 6) & kRootInRegister)
                    whole.insert(db);
                else
                    roots[db].insert(sqlite3_column_int(explain.p, 3));
            } else if (!std::strcmp(op, "VOpen")) {
                whole.insert(kAllDatabases);
            }
        }
        if (res != SQLITE_OK && res != SQLITE_DONE)
            return error("Unable to fetch row", QSqlError::ConnectionError, res);
    }

    // quick_check takes a table by name, and checks its indexes with it.
    std::map<int, std::set<QByteArray>> tables;
    for (const auto &[db, pages] : roots) {
        const char *schema = sqlite3_db_name(m_db, db);
        if (!schema) {
            whole.insert(kAllDatabases);
            continue;
        }
        Statement lookup;
        const QByteArray sql = "SELECT tbl_name FROM " + quotedName(schema) + ".sqlite_schema WHERE rootpage = ?1";
        if (const int res = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &lookup.p, nullptr);
            res != SQLITE_OK)
            return error("Unable to execute statement", QSqlError::StatementError, res);
        for (const int root : pages) {
            if (root == 1) {
                // The schema's own table, which it does not list.
                tables[db].insert("sqlite_schema");
                continue;
            }
            sqlite3_bind_int(lookup.p, 1, root);
            const int res = sqlite3_step(lookup.p);
            if (res == SQLITE_ROW)
                tables[db].insert(reinterpret_cast<const char *>(sqlite3_column_text(lookup.p, 0)));
            else if (res == SQLITE_DONE)
                whole.insert(db);
            else
                return error("Unable to fetch row", QSqlError::ConnectionError, res);
            sqlite3_reset(lookup.p);
        }
    }

    // Runs one check; false in *known for a table the pragma does not take.
    const auto check = [this](const QByteArray &pragma, bool *known = nullptr) -> QSqlError {
        Statement run;
        int res = sqlite3_prepare_v2(m_db, pragma.constData(), int(pragma.size()), &run.p, nullptr);
        if (res != SQLITE_OK && known && (res & 0xff) == SQLITE_ERROR) {
            *known = false;
            return {};
        }
        if (res == SQLITE_OK)
            res = sqlite3_step(run.p);
        if (res == SQLITE_ROW) {
            const char *said = reinterpret_cast<const char *>(sqlite3_column_text(run.p, 0));
            return said && std::strcmp(said, "ok") != 0 ? damaged(said) : QSqlError();
        }
        return res == SQLITE_DONE ? QSqlError() : error("Unable to fetch row", QSqlError::ConnectionError, res);
    };
    // What this job found sound already is not checked again. A file's key
    // is taken once, before its checks: what they find is the file as it
    // was then.
    std::map<int, QByteArray> keys;
    const auto keyOf = [this, &keys](int db) -> const QByteArray & {
        const auto [at, added] = keys.try_emplace(db);
        if (added)
            at->second = checkedFileKey(m_db, sqlite3_db_name(m_db, db));
        return at->second;
    };
    const auto known = [checked, &keyOf](int db, const QByteArray &table) {
        if (!checked)
            return false;
        const QByteArray &file = keyOf(db);
        return !file.isEmpty() && checked->Has(file, table);
    };
    const auto found = [checked, &keyOf](int db, const QByteArray &table) {
        if (!checked)
            return;
        if (const QByteArray &file = keyOf(db); !file.isEmpty())
            checked->Add(file, table);
    };
    if (whole.count(kAllDatabases)) {
        bool all = true;
        for (int db = 0; all && sqlite3_db_name(m_db, db); ++db) {
            const char *path = sqlite3_db_filename(m_db, sqlite3_db_name(m_db, db));
            all = !path || !*path || known(db, "*");
        }
        if (all && checked)
            return {};
        if (QSqlError e = check("PRAGMA quick_check"); e.isValid())
            return e;
        for (int db = 0; sqlite3_db_name(m_db, db); ++db)
            found(db, "*");
        return {};
    }
    for (const auto &[db, names] : tables) {
        if (whole.count(db))
            continue;
        const QByteArray schema = quotedName(sqlite3_db_name(m_db, db));
        for (const QByteArray &name : names) {
            if (known(db, name))
                continue;
            bool taken = true;
            if (QSqlError e = check("PRAGMA " + schema + ".quick_check(" + quotedName(name.constData()) + ')', &taken);
                e.isValid())
                return e;
            if (taken)
                found(db, name);
            else
                whole.insert(db);
        }
    }
    for (const int db : whole) {
        if (known(db, "*"))
            continue;
        const char *schema = sqlite3_db_name(m_db, db);
        if (QSqlError e = check(schema ? "PRAGMA " + quotedName(schema) + ".quick_check" : "PRAGMA quick_check");
            e.isValid())
            return e;
        found(db, "*");
    }
    return {};
}
