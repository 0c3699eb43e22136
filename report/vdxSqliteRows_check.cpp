// The check of the pages a query reads (see vdxSqliteRows.h): the read
// transaction begun with the file's state attached to the connection.
#include "report/vdxSqliteCheckedTables.h"
#include "report/vdxSqliteRows.h"
#include "report/vdxSqliteWholePages.h"

#include <QByteArray>
#include <cstring>
#include <initializer_list>
#include <map>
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

// A step of a statement's bytecode, as EXPLAIN gives it.
struct PlanStep {
    QByteArray op;
    int p1;
    qint64 p2;
    int p3;
    QByteArray p4;
    int p5;
};

bool oneOf(const QByteArray &op, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (op == name)
            return true;
    return false;
}

// The roots of the trees the statement reads every row of, as its plan
// says: a count, or a loop from the first row (or the last) to the end that
// nothing leaves early (no limit, no seek, no jump out of it).
std::set<std::uint32_t> treesReadWhole(const std::vector<PlanStep> &plan)
{
    std::set<std::uint32_t> roots;
    for (const PlanStep &s : plan)
        if (oneOf(s.op, {"DecrJumpZero", "OffsetLimit", "IfNotZero"}))
            return roots;
    std::map<int, std::uint32_t> cursors;
    for (const PlanStep &s : plan)
        if (oneOf(s.op, {"OpenRead", "ReopenIdx"}) && s.p3 == 0 && !(s.p5 & kRootInRegister))
            cursors[s.p1] = std::uint32_t(s.p2);
    for (const auto &[cursor, root] : cursors) {
        int start = -1, loop = -1;
        bool seeks = false, counted = false;
        for (int at = 0; at < int(plan.size()); ++at) {
            const PlanStep &s = plan[size_t(at)];
            if (s.p1 != cursor)
                continue;
            if (s.op == "Count")
                counted = true;
            else if (oneOf(s.op, {"Rewind", "Last"}) && start < 0)
                start = at;
            else if (oneOf(s.op, {"Next", "Prev"}) && s.p2 <= at)
                loop = at;
            else if (oneOf(s.op, {"SeekGE", "SeekGT", "SeekLE", "SeekLT", "SeekRowid", "NotExists", "DeferredSeek",
                                  "SeekEnd", "SeekScan", "IdxGE", "IdxGT", "IdxLE", "IdxLT", "Found", "NotFound",
                                  "NoConflict"}))
                seeks = true;
        }
        if (counted && !seeks) {
            roots.insert(root);
            continue;
        }
        if (seeks || start < 0 || loop <= start)
            continue;
        // Leaves after one row (a min or max), or jumps out of the loop.
        bool leaves = plan[size_t(loop - 1)].op == "Goto" && plan[size_t(loop - 1)].p2 > loop;
        for (int at = start + 1; at < loop && !leaves; ++at) {
            const PlanStep &s = plan[size_t(at)];
            leaves = oneOf(s.op, {"Goto", "If", "IfNot", "IsNull", "NotNull", "Eq", "Ne", "Lt", "Le", "Gt", "Ge",
                                  "IfPos", "ElseEq", "MustBeInt", "IfNullRow", "Halt"}) &&
                     (s.op == "Halt" || s.p2 > loop);
        }
        if (!leaves)
            roots.insert(root);
    }
    return roots;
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
    std::vector<PlanStep> plan;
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
            PlanStep step{op ? QByteArray(op) : QByteArray(), sqlite3_column_int(explain.p, 2),
                          sqlite3_column_int64(explain.p, 3), sqlite3_column_int(explain.p, 4),
                          QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(explain.p, 5))),
                          sqlite3_column_int(explain.p, 6)};
            if (step.op == "OpenRead" || step.op == "ReopenIdx") {
                if (step.p3 != 0 || (step.p5 & kRootInRegister)) {
                    whole.insert(step.p3);
                } else {
                    const bool index = step.p4.startsWith("k(");
                    state->AddTree(std::uint32_t(step.p2), index,
                                   index ? TvdxSqliteKeyOrder::FromExplain(step.p4) : TvdxSqliteKeyOrder());
                    roots.insert(std::uint32_t(step.p2));
                }
            } else if (step.op == "VOpen") {
                whole.insert(kAllDatabases);
            }
            plan.push_back(std::move(step));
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
        else if ((res & 0xff) == SQLITE_CORRUPT || (res & 0xff) == SQLITE_INTERRUPT)
            return error("Unable to fetch row", QSqlError::ConnectionError, res);
    }

    // What was found in this file as it is fails the read at once, also
    // where SQLite keeps the pages in its cache. A stop in a look of ours
    // ends the read as stopped.
    const auto found = [this](const QString &finding) {
        if (vdxSqliteWholePagesStopped(m_db))
            return error("Unable to fetch row", QSqlError::ConnectionError, SQLITE_INTERRUPT);
        return finding.isEmpty() ? QSqlError() : damaged(finding);
    };
    for (const std::uint32_t root : roots)
        if (const QString finding = state->TreeFinding(root); !finding.isEmpty())
            return damaged(finding);
    if (QSqlError e = found(vdxSqliteWholePagesLookAtLog(m_db)); e.isValid())
        return e;
    if (QSqlError e = found(vdxSqliteWholePagesCountDue(m_db)); e.isValid())
        return e;
    // A tree the statement reads whole is checked before its first row: a
    // job over a damaged table fails at once, not when it reaches the damage.
    for (const std::uint32_t root : treesReadWhole(plan))
        if (QSqlError e = found(vdxSqliteWholePagesCheckTree(m_db, root)); e.isValid())
            return e;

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
