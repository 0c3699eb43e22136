// Sound SQLite files of every kind the check meets are read as the sqlite3
// shell reads them, never called damaged: pages of 512 bytes to 64 KiB,
// auto_vacuum (its pointer map), tables without rowid, long values on pages
// of their own (in rows and in index keys), big blobs, long free lists, texts
// in UTF-16, bytes reserved at the end of each page, a header that does not
// count the file's pages, index keys of every type and order (NOCASE, RTRIM,
// DESC), and a database in WAL mode
// with transactions in its log that no checkpoint has copied yet, written
// while the reads go on. Each file is read whole (its pages counted too)
// and by key, by index and by count. The shell makes the files and says
// that they are sound.
#include "common/DamagedSqlite.h"
#include "common/TestSupport.h"
#include "report/vdxDBSet.h"
#include "report/vdxSqliteCheckedTables.h"

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using vdtest::runSqlite;

struct ReadRows {
    QStringList rows; // the columns of each, joined by '|'
    QString error;
};

// The rows as the data set reads them, written as the shell writes them.
ReadRows readRows(TvdxSqlDataSet &q, const QString &sql)
{
    q.SetSQL(sql);
    ReadRows r;
    try {
        for (q.Open(); !q.Eof(); q.Next()) {
            QStringList columns;
            for (const TvdxSqlField *f : q.Fields())
                columns << (f->IsNull() ? QString() : f->RawValue().toString());
            r.rows << columns.join(u'|');
        }
    } catch (const EvdxDatabaseError &e) {
        r.error = e.message();
    }
    q.Close();
    return r;
}

// The rows of the query as the shell counts them.
qsizetype shellCount(const QString &file, const QString &sql)
{
    return vdtest::sqliteAnswer(file, QStringLiteral("SELECT count(*) FROM (%1)").arg(sql)).toLongLong();
}

// Rows of a few thousand, with a text, a number of either kind and a value
// of any type, and indexes over each in every order.
const char kTable[] =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b REAL, c);\n"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
    "  INSERT INTO t SELECT i, CASE i % 3 WHEN 0 THEN 'Item ' WHEN 1 THEN 'item ' ELSE 'ITEM ' END || i || "
    "    substr('   ', 1, i % 4),\n"
    "    i * 0.5,\n"
    "    CASE i % 6 WHEN 0 THEN i WHEN 1 THEN i * 1.0 WHEN 2 THEN i + 0.5 WHEN 3 THEN 'v' || i WHEN 4 THEN "
    "      x'00ff' || cast(i AS blob) ELSE NULL END\n"
    "  FROM n;\n"
    "CREATE INDEX ta ON t (a);\n"
    "CREATE INDEX tanocase ON t (a COLLATE NOCASE, b DESC);\n"
    "CREATE INDEX tartrim ON t (a COLLATE RTRIM);\n"
    "CREATE INDEX tc ON t (c);\n"
    "CREATE UNIQUE INDEX tbid ON t (b, id);\n";

struct Kind {
    const char *name;
    QByteArray script; // made by the shell; empty: made by make
    std::function<bool(const QString &file)> make;
};

// The reads of every table, each whole, by key, by an index and by count.
QStringList readsOf(const QString &file)
{
    QStringList reads;
    const QStringList tables = vdtest::sqliteAnswer(file, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = "
                                                                         "'table' AND name NOT LIKE 'sqlite_%' "
                                                                         "ORDER BY name"))
                                   .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &t : tables) {
        reads << QStringLiteral("SELECT * FROM \"%1\"").arg(t) << QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t);
        const QStringList indexes =
            vdtest::sqliteAnswer(file, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                                                      "tbl_name = '%1' AND sql IS NOT NULL ORDER BY name")
                                           .arg(t))
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString &i : indexes) {
            const QString first = vdtest::sqliteAnswer(file, QStringLiteral("SELECT name FROM pragma_index_info('%1') "
                                                                            "WHERE seqno = 0")
                                                                 .arg(i));
            reads << QStringLiteral("SELECT \"%1\" FROM \"%2\" INDEXED BY \"%3\" WHERE \"%1\" IS NOT NULL ORDER BY \"%1\"")
                         .arg(first, t, i);
        }
    }
    if (tables.contains(QLatin1String("t")))
        reads << QStringLiteral("SELECT id, a FROM t WHERE id BETWEEN 1001 AND 1012")
              << QStringLiteral("SELECT id FROM t WHERE a >= 'item 2' ORDER BY a LIMIT 40");
    return reads;
}

class DBSetSoundFiles : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
    }
    vdtest::TempDir dir;
};

void PrintTo(const Kind &k, std::ostream *os) { *os << k.name; }

// The first page's header says no count of pages the reader may trust (as a
// file written by an SQLite before 3.7.0 says).
bool withoutCountedPages(const QString &file)
{
    if (!runSqlite(file, kTable))
        return false;
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && f.seek(92) && f.write("\x7f\x7f\x7f\x7f", 4) == 4;
}

} // namespace

TEST_P(DBSetSoundFiles, AreReadAsTheShellReadsThem)
{
    const Kind &kind = GetParam();
    const QString file = dir.file(QStringLiteral("sound.sqlite"));
    ASSERT_TRUE(kind.make ? kind.make(file) : runSqlite(file, kind.script));
    ASSERT_EQ(vdtest::sqliteIntegrity(file), QStringLiteral("ok"));
    TvdxSqlDataSet q;
    q.SetDatabaseFile(file);
    const QStringList reads = readsOf(file);
    ASSERT_GE(reads.size(), 2);
    for (const QString &sql : reads) {
        SCOPED_TRACE(sql.toStdString());
        const ReadRows r = readRows(q, sql);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.rows.size(), shellCount(file, sql));
    }
    // The pages were checked, and a whole read counted them.
    EXPECT_GT(q.CheckedTables()->PagesChecked(), 0);
    EXPECT_GE(q.CheckedTables()->FilesCounted(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DBSetSoundFiles,
    ::testing::Values(
        Kind{"Pages512", "PRAGMA page_size = 512;\n" + QByteArray(kTable), {}},
        Kind{"Pages1024", "PRAGMA page_size = 1024;\n" + QByteArray(kTable), {}},
        Kind{"Pages8192", "PRAGMA page_size = 8192;\n" + QByteArray(kTable), {}},
        Kind{"Pages65536", "PRAGMA page_size = 65536;\n" + QByteArray(kTable), {}},
        Kind{"AutoVacuum",
             "PRAGMA page_size = 1024;\nPRAGMA auto_vacuum = FULL;\n" + QByteArray(kTable) +
                 "DELETE FROM t WHERE id % 3 = 0;\n",
             {}},
        Kind{"IncrementalVacuumWithFreePages",
             "PRAGMA page_size = 1024;\nPRAGMA auto_vacuum = INCREMENTAL;\n" + QByteArray(kTable) +
                 "DELETE FROM t WHERE id > 500;\nPRAGMA incremental_vacuum(20);\n",
             {}},
        Kind{"LongFreeList",
             "PRAGMA page_size = 512;\n" + QByteArray(kTable) +
                 "CREATE TABLE gone (x);\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)\n"
                 "  INSERT INTO gone SELECT randomblob(200) FROM n;\nDROP TABLE gone;\n",
             {}},
        Kind{"WithoutRowid",
             "PRAGMA page_size = 1024;\n"
             "CREATE TABLE w (k TEXT PRIMARY KEY, n INTEGER, v TEXT) WITHOUT ROWID;\n"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
             "  INSERT INTO w SELECT 'key ' || i, i, printf('%.*c', i % 300, 'v') FROM n;\n"
             "CREATE INDEX wn ON w (n DESC);\n",
             {}},
        Kind{"LongValuesAndKeys",
             "PRAGMA page_size = 1024;\n"
             "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, c BLOB);\n"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)\n"
             "  INSERT INTO t SELECT i, printf('%05d', i) || printf('%.*c', 300 + i * 7, 'x'), randomblob(i * 13) FROM n;\n"
             "CREATE INDEX ta ON t (a);\nCREATE INDEX tc ON t (c);\n",
             {}},
        Kind{"BigBlobs",
             "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, c BLOB);\n"
             "INSERT INTO t VALUES (1, 'one', randomblob(2000000)), (2, 'two', zeroblob(3000000)), (3, 'three', "
             "randomblob(10));\n",
             {}},
        Kind{"Utf16le", "PRAGMA encoding = 'UTF-16le';\nPRAGMA page_size = 1024;\n" + QByteArray(kTable), {}},
        Kind{"Utf16be", "PRAGMA encoding = 'UTF-16be';\nPRAGMA page_size = 1024;\n" + QByteArray(kTable), {}},
        Kind{"ReservedBytes", ".filectrl reserve_bytes 40\nPRAGMA page_size = 1024;\n" + QByteArray(kTable), {}},
        Kind{"PagesNotCounted", {}, withoutCountedPages}),
    [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });

// A database in WAL mode that a program writes while the reads go on: its
// log holds transactions no checkpoint has copied (the table grown past the
// file's own pages), and each read sees the file as the log has it then.
TEST_F(DBSetSoundFiles, AWalWrittenMeanwhileIsReadAsItStands)
{
    const QString file = dir.file(QStringLiteral("wal.sqlite"));
    ASSERT_TRUE(runSqlite(file, "PRAGMA page_size = 1024;\nPRAGMA journal_mode = WAL;\n" + QByteArray(kTable)));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &writer), SQLITE_OK);
    const auto write = [writer](const char *sql) { return sqlite3_exec(writer, sql, nullptr, nullptr, nullptr); };
    ASSERT_EQ(write("PRAGMA wal_autocheckpoint = 0"), SQLITE_OK);
    TvdxSqlDataSet q;
    q.SetDatabaseFile(file);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(write("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700)\n"
                        "  INSERT INTO t (a, b, c) SELECT 'more ' || i, i, randomblob(i % 50) FROM n;\n"
                        "DELETE FROM t WHERE id % 11 = 0 AND id > 3000;\n"),
                  SQLITE_OK);
        ASSERT_EQ(vdtest::sqliteIntegrity(file), QStringLiteral("ok"));
        for (const QString &sql : readsOf(file)) {
            SCOPED_TRACE(sql.toStdString());
            const ReadRows r = readRows(q, sql);
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_EQ(r.rows.size(), shellCount(file, sql));
        }
    }
    EXPECT_GE(q.CheckedTables()->FilesCounted(), 4);
    sqlite3_close(writer);
}

// An index under a collation that the program which wrote the file defined
// (its keys in an order only that program can tell): the check judges the
// rest of its pages, and the file reads as the writer reads it, where
// SQLite's own check of the table stops ("no such collation sequence").
TEST_F(DBSetSoundFiles, AnIndexUnderACollationItsWriterDefinedIsRead)
{
    const QString file = dir.file(QStringLiteral("names.sqlite"));
    sqlite3 *writer = vdtest::openWithOwnCollation(file);
    ASSERT_NE(writer, nullptr);
    const auto answer = [writer](const char *sql) {
        QStringList rows;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(writer, sql, -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return rows;
    };
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA page_size = 1024;\n"
                           "CREATE TABLE names (id INTEGER PRIMARY KEY, name TEXT COLLATE appnocase);\n"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
                           "  INSERT INTO names SELECT i, CASE i % 2 WHEN 0 THEN 'Zed ' ELSE 'apple ' END || i FROM n;\n"
                           "CREATE INDEX byname ON names (name);\n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(answer("PRAGMA integrity_check"), QStringList{"ok"});
    // The index's keys are not in the order of the bytes ("Zed" after "apple").
    const QStringList ordered = answer("SELECT name FROM names INDEXED BY byname ORDER BY name");
    ASSERT_EQ(ordered.size(), 3000);
    QStringList bytewise = ordered;
    std::sort(bytewise.begin(), bytewise.end());
    ASSERT_NE(ordered, bytewise);
    EXPECT_TRUE(vdtest::sqliteFails(file, QStringLiteral("PRAGMA quick_check(names)")));

    TvdxSqlDataSet q;
    q.SetDatabaseFile(file);
    const struct {
        const char *sql;
        qsizetype rows;
    } reads[] = {
        {"SELECT id, name FROM names ORDER BY id", 3000},
        {"SELECT id, name FROM names WHERE id BETWEEN 1001 AND 1012", 12},
        {"SELECT name FROM names WHERE id > 2990", 10},
        // A table-valued function: its reads cannot be named, and SQLite's
        // check of the whole file, which cannot run, finds nothing.
        {"SELECT name FROM pragma_table_info('names')", 2},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(read.sql);
        const ReadRows r = readRows(q, QString::fromLatin1(read.sql));
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.rows.size(), read.rows);
    }
    sqlite3_close(writer);
}
