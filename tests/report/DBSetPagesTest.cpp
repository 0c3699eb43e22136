// What a query makes of an SQLite file's pages, as the data set reads them:
// a page of a table or an index overwritten in part, copied over another or
// swapped with another fails every query that reads it (through a view, a
// join, a subquery, an index or a count), and no query that reads none of
// the pages damaged; a page that no tree holds any more (a page copied over
// a root) fails a query that reads a whole table; bytes after the last page
// are no damage; a database that is no file is refused at once; and a file
// that may be read only once a program that may write it has recovered it,
// or only beside files its read-only folder cannot take, is named so. The
// files are made by the sqlite3 shell, which also judges them damaged and
// says which pages a query reads.
#include "common/DamagedSqlite.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"
#include "report/vdxDBSet.h"

#include <QFile>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vdtest::runSqlite;

struct Read {
    QStringList rows; // the first column of each
    QString error;
};

Read readAll(const QString &file, const QString &sql)
{
    TvdxSqlDataSet q;
    q.SetDatabaseFile(file);
    q.SetSQL(sql);
    Read r;
    try {
        for (q.Open(); !q.Eof(); q.Next())
            r.rows << q.Fields().value(0)->AsString();
    } catch (const EvdxDatabaseError &e) {
        r.error = e.message();
    }
    return r;
}

class DBSetPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
    }
    vdtest::TempDir dir;
};

// A query read whole fails as damaged where SQLite reads a page damaged to
// answer it (as the shell says, failing the query where that page says it is
// none), and reads on, the rows as before, where it reads none.
void expectDamageFailsTheReadersOfItsPages(const QString &clean, const QString &damaged,
                                           const QList<qint64> &pages, const QStringList &queries,
                                           const std::function<bool(const QString &)> &failsAnyway = {},
                                           const QString &found = QString())
{
    for (const QString &sql : queries) {
        SCOPED_TRACE(sql.toStdString());
        bool reads = failsAnyway && failsAnyway(sql);
        for (const qint64 page : pages)
            reads = reads || vdtest::sqliteReadsPage(clean, page, sql);
        const Read sound = readAll(clean, sql);
        ASSERT_TRUE(sound.error.isEmpty()) << sound.error.toStdString();
        const Read r = readAll(damaged, sql);
        if (reads) {
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("Database file is damaged: %1 (").arg(damaged)))
                << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(found)) << r.error.toStdString();
            EXPECT_LT(r.rows.size(), sound.rows.size());
        } else {
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_EQ(r.rows, sound.rows);
        }
    }
}

} // namespace

// A sector of a page of DetailTable or of one of its indexes overwritten.
// Each damaged file is read by every query, which goes through whatever
// SQLite chose to read it by.
TEST_F(DBSetPages, DamageFailsTheQueriesThatReadItsPageAndNoOther)
{
    const QString clean = dir.file(QStringLiteral("clean.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(4096), clean));
    ASSERT_TRUE(runSqlite(clean, "CREATE INDEX DetailByText ON DetailTable (Description);\n"
                                 "CREATE VIEW Details AS SELECT DetailID, Description FROM DetailTable;\n"));
    const QStringList queries = {
        "SELECT DetailID FROM DetailTable ORDER BY DetailID",
        "SELECT count(*) FROM DetailTable",
        "SELECT DetailID FROM Details WHERE DetailID > 1990",
        "SELECT Description FROM DetailTable WHERE Description >= 'Item 1999'", // the index alone
        "SELECT h.Company FROM HeaderTable h JOIN DetailTable d ON d.InvoiceID = h.InvoiceID WHERE d.DetailID = 7",
        "WITH last AS (SELECT max(DetailID) AS n FROM DetailTable) SELECT n FROM last",
        "SELECT (SELECT count(*) FROM DetailTable) AS n",
        "SELECT DetailID FROM DetailTable WHERE DetailID BETWEEN 1001 AND 1012",
        "SELECT InvoiceID FROM HeaderTable ORDER BY InvoiceID",
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
        "VALUES (1), (2)",
    };
    const struct {
        const char *tree;
        vdtest::SqlitePageDamage damage;
    } damages[] = {
        {"DetailTable", {"zeros in a leaf", 4096, false, false}},
        {"DetailTable", {"random bytes in a leaf", 4096, false, true}},
        {"DetailTable", {"zeros in an interior page", 4096, true, false}},
        {"DetailByText", {"zeros in a leaf of the index", 4096, false, false}},
    };
    const QString file = dir.file(QStringLiteral("damaged.sqlite"));
    for (const auto &d : damages) {
        SCOPED_TRACE(d.damage.name);
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(clean, file));
        qint64 page = 0;
        ASSERT_TRUE(vdtest::overwriteSector(file, QString::fromLatin1(d.tree), d.damage, &page));
        ASSERT_NE(vdtest::sqliteIntegrity(file), QStringLiteral("ok"));
        expectDamageFailsTheReadersOfItsPages(clean, file, {page}, queries);
    }
}

// Whole pages in the wrong place, in a file of 1 KiB pages whose detail
// lines and their index by text have three levels: a page copied over
// another, two pages swapped (leaves of the table, of an index, interior
// pages of an index). A copy over a root leaves the pages below the root
// in no tree: a query that reads a whole table counts the file's pages and
// finds them. (A page of the table's upper level copied over its root is
// found so only: a query of a few rows by key reads what the copy leads to.)
TEST_F(DBSetPages, PagesCopiedOrSwappedFailTheQueriesThatReadThem)
{
    const QString clean = dir.file(QStringLiteral("clean.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(1024), clean));
    ASSERT_TRUE(runSqlite(clean, "CREATE INDEX DetailByText ON DetailTable (Description);\n"
                                 "CREATE INDEX DetailByInvoice ON DetailTable (InvoiceID);\n"));
    const QList<qint64> leaves = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailTable"), "leaf");
    const QList<qint64> interior = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailTable"), "internal");
    const QList<qint64> textLeaves = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailByText"), "leaf");
    const QList<qint64> textInterior = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailByText"), "internal");
    const qint64 root = vdtest::sqliteRootOf(clean, QStringLiteral("DetailTable"));
    const qint64 textRoot = vdtest::sqliteRootOf(clean, QStringLiteral("DetailByText"));
    // The roots are interior pages with two interior pages below them.
    ASSERT_GT(leaves.size(), 100);
    ASSERT_EQ(interior.size(), 3);
    ASSERT_EQ(textInterior.size(), 3);
    ASSERT_EQ(interior[0], root);
    ASSERT_EQ(textInterior[0], textRoot);
    const qint64 middle = leaves[leaves.size() / 2], next = leaves[leaves.size() / 2 + 1];
    const qint64 textMiddle = textLeaves[textLeaves.size() / 2], textNext = textLeaves[textLeaves.size() / 2 + 1];

    // Reads of a whole table (or of a whole index: a count), and reads of
    // rows by key or by a range of an index.
    const QString everyLine = QStringLiteral("SELECT DetailID, Description FROM DetailTable ORDER BY DetailID");
    const QString count = QStringLiteral("SELECT count(*) FROM DetailTable");
    const QString invoices = QStringLiteral("SELECT Company FROM HeaderTable");
    const QStringList whole = {everyLine, count, invoices};
    const QStringList queries = whole + QStringList{
        "SELECT DetailID, Description FROM DetailTable WHERE DetailID BETWEEN 1 AND 12",
        "SELECT DetailID, Description FROM DetailTable WHERE DetailID BETWEEN 1001 AND 1012",
        "SELECT Description FROM DetailTable WHERE Description >= 'Item 1999' ORDER BY Description",
        "SELECT Description FROM DetailTable WHERE Description BETWEEN 'Item 5' AND 'Item 6' ORDER BY Description",
    };
    const struct {
        const char *name;
        std::function<bool(const QString &)> damage;
        QList<qint64> damaged; // the pages whose bytes change
        bool noTreeHolds;      // pages are left in no tree
        bool foundByWholeReadsOnly = false;
    } cases[] = {
        {"a leaf of the table over its root", [&](const QString &f) { return vdtest::copySqlitePage(f, middle, root); },
         {root}, true},
        {"an interior page of the table over its root",
         [&](const QString &f) { return vdtest::copySqlitePage(f, interior[1], root); }, {root}, true, true},
        {"a leaf of the table over the next", [&](const QString &f) { return vdtest::copySqlitePage(f, middle, next); },
         {next}, false},
        {"two leaves of the table swapped", [&](const QString &f) { return vdtest::swapSqlitePages(f, middle, next); },
         {middle, next}, false},
        {"two leaves of an index swapped",
         [&](const QString &f) { return vdtest::swapSqlitePages(f, textMiddle, textNext); }, {textMiddle, textNext},
         false},
        {"two interior pages of an index swapped",
         [&](const QString &f) { return vdtest::swapSqlitePages(f, textInterior[1], textInterior[2]); },
         {textInterior[1], textInterior[2]}, false},
        {"a leaf of an index over its root",
         [&](const QString &f) { return vdtest::copySqlitePage(f, textMiddle, textRoot); }, {textRoot}, true},
        {"a leaf of the table zeroed", [&](const QString &f) { return vdtest::zeroSqlitePage(f, middle); }, {middle},
         false},
    };
    const QString file = dir.file(QStringLiteral("damaged.sqlite"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(clean, file));
        ASSERT_TRUE(c.damage(file));
        ASSERT_NE(vdtest::sqliteIntegrity(file), QStringLiteral("ok"));
        // A page in no tree is named, as a query of it finds it.
        const QString found = c.noTreeHolds ? QStringLiteral(" is never used)") : QString();
        if (c.foundByWholeReadsOnly) {
            expectDamageFailsTheReadersOfItsPages(clean, file, {}, whole, [](const QString &) { return true; }, found);
            continue;
        }
        expectDamageFailsTheReadersOfItsPages(
            clean, file, c.damaged, queries, [&](const QString &sql) { return c.noTreeHolds && whole.contains(sql); },
            found);
    }
}

// Bytes after the last page the header counts (of any length) are no part
// of the database; a file that ends inside one of its pages is cut short.
TEST_F(DBSetPages, BytesAfterTheLastPageAreNoDamage)
{
    const QByteArray sample = vdtest::readFile(vdtest::detailsOf2000Rows(1024));
    ASSERT_FALSE(sample.isEmpty());
    const QString sql = QStringLiteral("SELECT CertificateCode FROM DetailTable ORDER BY DetailID");
    const QString original = dir.file(QStringLiteral("original.sqlite"));
    ASSERT_TRUE(vdtest::writeFile(original, sample));
    const Read whole = readAll(original, sql);
    ASSERT_EQ(whole.rows.size(), 2000) << whole.error.toStdString();
    const struct {
        const char *name;
        QByteArray bytes;
        bool cut;
    } cases[] = {
        {"ten bytes after", sample + "0123456789", false},
        {"a page of zeros after", sample + QByteArray(1024, '\0'), false},
        {"more than a page after", sample + QByteArray(3000, 'x'), false},
        {"ten bytes short", sample.left(sample.size() - 10), true},
        {"a page short", sample.left(sample.size() - 1024), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("variant.sqlite"));
        ASSERT_TRUE(vdtest::writeFile(file, c.bytes));
        // Also a query whose pages are all there: a cut file fails every read.
        for (const QString &query : {sql, QStringLiteral("SELECT Company FROM HeaderTable")}) {
            const Read r = readAll(file, query);
            if (c.cut) {
                EXPECT_TRUE(r.error.startsWith(QStringLiteral("Database file is damaged: %1").arg(file)))
                    << r.error.toStdString();
                EXPECT_TRUE(r.rows.isEmpty());
            } else {
                EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
                EXPECT_EQ(r.rows, query == sql ? whole.rows : readAll(original, query).rows);
            }
        }
    }
}

// A FIFO would have the read wait for a writer for good, a device give what
// it gives as pages: each is refused by what it is, before anything reads it.
TEST_F(DBSetPages, ADatabaseThatIsNoFileIsRefusedAtOnce)
{
    const QString fifo = dir.file(QStringLiteral("rows.sqlite"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.file(QStringLiteral("link.sqlite"));
    ASSERT_TRUE(QFile::link(fifo, link));
    const struct {
        QString file;
        const char *kind;
    } cases[] = {{fifo, "a FIFO"}, {link, "a FIFO"}, {"/dev/zero", "a device"}, {"/dev/null", "a device"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const Read r = readAll(c.file, QStringLiteral("SELECT 1"));
        EXPECT_EQ(r.error.toStdString(),
                  QStringLiteral("Not an SQLite database: %1 (%2)").arg(c.file, QLatin1String(c.kind)).toStdString());
    }
}

// An interrupted write leaves a journal that SQLite must play back before
// anyone reads the file, which a reader that may not write cannot do.
TEST_F(DBSetPages, AFileThatNeedsRecoveryIsNamedSo)
{
    const QString source = dir.file(QStringLiteral("source.sqlite"));
    const QString file = dir.file(QStringLiteral("hot.sqlite"));
    // The journal is written out (and so hot) when the change outgrows a
    // cache of two pages; the copies are taken while the write is under way.
    ASSERT_TRUE(runSqlite(source, QStringLiteral(
                                      "CREATE TABLE t (a INTEGER, b TEXT);\n"
                                      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 500)\n"
                                      "  INSERT INTO t SELECT i, printf('%0200d', i) FROM c;\n"
                                      "PRAGMA cache_size = 2;\nBEGIN;\nUPDATE t SET a = a + 1;\n"
                                      ".shell cp '%1' '%2' && cp '%1-journal' '%2-journal'\nROLLBACK;\n")
                                      .arg(source, file)
                                      .toUtf8()));
    ASSERT_TRUE(QFile::exists(file + QStringLiteral("-journal")));
    const Read r = readAll(file, QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(r.error.toStdString(), QStringLiteral("Database file needs recovery by a program that may write it: %1 "
                                                    "(a write to it was interrupted and left %1-journal)")
                                         .arg(file)
                                         .toStdString());
    EXPECT_TRUE(r.rows.isEmpty());
    // A program that may write it plays the journal back; then it reads.
    ASSERT_TRUE(runSqlite(file, "SELECT count(*) FROM t;\n"));
    EXPECT_EQ(readAll(file, QStringLiteral("SELECT a FROM t")).rows.size(), 500);
}

// A database in WAL mode is read beside its -wal and -shm files: in a
// read-only folder that has none of them yet (a file closed cleanly), or
// only the -wal (a writer still at work when the file was copied), the read
// says that the folder is read-only.
TEST_F(DBSetPages, AWalDatabaseInAReadOnlyFolderIsNamedSo)
{
    vdtest::SmallDisk disk(4096);
    const bool root = ::geteuid() == 0;
    if (root && !disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString folder = root ? disk.path() : dir.file(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString closed = folder + QStringLiteral("/closed.sqlite");
    const QString busy = folder + QStringLiteral("/open.sqlite");
    const QString source = dir.file(QStringLiteral("source.sqlite"));
    const QByteArray rows = "CREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES (1), (2), (3);\n";
    ASSERT_TRUE(runSqlite(closed, "PRAGMA journal_mode = WAL;\n" + rows));
    ASSERT_TRUE(runSqlite(source, "PRAGMA journal_mode = WAL;\nPRAGMA wal_autocheckpoint = 0;\n" + rows +
                                      QStringLiteral(".shell cp '%1' '%2' && cp '%1-wal' '%2-wal'\n")
                                          .arg(source, busy)
                                          .toUtf8()));
    ASSERT_FALSE(QFile::exists(closed + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::exists(busy + QStringLiteral("-wal")));
    ASSERT_FALSE(QFile::exists(busy + QStringLiteral("-shm")));
    ASSERT_TRUE(root ? disk.setReadOnly(true) : QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    for (const QString &file : {closed, busy}) {
        SCOPED_TRACE(file.toStdString());
        const Read r = readAll(file, QStringLiteral("SELECT a FROM t"));
        EXPECT_EQ(r.error.toStdString(), QStringLiteral("Database file cannot be read in its read-only folder: %1 (a "
                                                        "database in WAL mode needs its -wal and -shm files beside it)")
                                             .arg(file)
                                             .toStdString());
    }
    // Where the files can be made, it reads.
    ASSERT_TRUE(root ? disk.setReadOnly(false) : QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                                                  QFile::ExeOwner));
    for (const QString &file : {closed, busy})
        EXPECT_EQ(readAll(file, QStringLiteral("SELECT a FROM t")).rows, (QStringList{"1", "2", "3"}));
}
