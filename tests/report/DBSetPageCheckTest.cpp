// What the check of a query's pages costs, and what stops it: a query checks
// the pages it reads, so a few rows by key cost as many checks in a table of
// 200,000 rows as in one of 2,000; what a query (or the data sets of a run)
// found sound is not checked again while its file stays as it was, in the
// next run too, and is checked again once the file changed; the file's key
// is taken before the read's snapshot; damage in a table a query does not
// read does not stop it; a damaged write-ahead log is named; a stop asked for
// while a big table is read and checked ends the read at once, as stopped,
// whatever the check would have found, also where SQLite computes without
// reading. Real SQLite files, made by the sqlite3 shell; checks counted as
// the data sets' records count them.
#include "common/DamagedSqlite.h"
#include "common/TestSupport.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"
#include "report/vdxSqliteCheckedTables.h"

#include <QFile>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using vdtest::runSqlite;

struct Counted {
    int rows = 0;
    QString error;
};

Counted readThrough(TvdxSqlDataSet &q)
{
    Counted r;
    try {
        for (q.Open(); !q.Eof(); q.Next())
            ++r.rows;
    } catch (const EvdxDatabaseError &e) {
        r.error = e.message();
    }
    return r;
}

// The pages a data set's record has checked so far.
std::int64_t checked(const TvdxSqlDataSet &q) { return q.CheckedTables()->PagesChecked(); }

class DBSetPageCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
    }
    vdtest::TempDir dir;
};

const char kAllDetails[] = "SELECT DetailID, Description FROM DetailTable ORDER BY DetailID";

// The statements SQLite runs in this process while one lives, as every
// connection opened meanwhile reports them: after is called once a
// statement has run.
class StatementWatch {
public:
    explicit StatementWatch(std::function<void(sqlite3_stmt *)> after) : m_after(std::move(after))
    {
        s_watch = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach));
    }
    ~StatementWatch()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&attach));
        s_watch = nullptr;
    }
    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

private:
    static int attach(sqlite3 *db, char **, const void *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void *, void *p, void *)
    {
        if (s_watch)
            s_watch->m_after(static_cast<sqlite3_stmt *>(p));
        return 0;
    }
    std::function<void(sqlite3_stmt *)> m_after;
    static inline StatementWatch *s_watch = nullptr;
};

} // namespace

// A run of data sets over queries of one file (the demo's two queries of
// DetailTable, a join, a query of the invoices) and of a copy of it: the
// pages each reads are checked once, however many of the run's data sets
// read them and however often, and not again in the next run; a file
// written between two data sets' reads is checked again, and damage done
// by that write is found.
TEST_F(DBSetPageCheck, WhatARunFoundSoundIsNotCheckedAgainWhileItsFileStays)
{
    const QString file = dir.file(QStringLiteral("rows.sqlite"));
    const QString copy = dir.file(QStringLiteral("copy.sqlite"));
    const QString original = dir.file(QStringLiteral("original.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(4096), original));
    const QString details = QString::fromLatin1(kAllDetails);
    const QString coded = QStringLiteral("SELECT DetailID, 'CERT' AS Seria FROM DetailTable ORDER BY DetailID");
    const QString joined = QStringLiteral("SELECT h.Company, d.Description FROM HeaderTable h JOIN DetailTable d ON "
                                          "d.InvoiceID = h.InvoiceID ORDER BY d.DetailID");
    const QString invoices = QStringLiteral("SELECT Company FROM HeaderTable");
    struct Set {
        QString file, sql;
        int rows;
        bool twice = false; // its rows read a second time in the run
    };
    struct Case {
        const char *name;
        QList<Set> sets;
        // Whether each data set's read checked pages, in the first run and in the next.
        QList<bool> checks, checksNext;
        // Done after the first data set's read in each run.
        std::function<bool()> between;
        const char *failure = nullptr; // of the last data set, in each run
    };
    const Case cases[] = {
        {"two data sets of one table", {{file, details, 2000}, {file, coded, 2000}}, {true, false}, {false, false}, {}},
        {"a data set read twice", {{file, details, 2000, true}}, {true}, {false}, {}},
        {"a join and a data set of each table",
         {{file, joined, 2000}, {file, details, 2000}, {file, invoices, 2}},
         {true, false, false},
         {false, false, false},
         {}},
        {"one table in two files", {{file, details, 2000}, {copy, coded, 2000}}, {true, true}, {false, false}, {}},
        {"the file written between",
         {{file, details, 2000}, {file, coded, 2000}},
         {true, true},
         {true, true},
         [&] { return runSqlite(file, "UPDATE DetailTable SET Quantity = Quantity + 1 WHERE DetailID = 1;\n"); }},
        {"a page overwritten between",
         {{file, details, 2000}, {file, coded, 2000}},
         {true, true},
         {true, true},
         [&] { return vdtest::overwriteSector(file, QStringLiteral("DetailTable"), {"zeros", 4096, false, false}); },
         "Database file is damaged: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &f : {file, copy}) {
            QFile::remove(f);
            ASSERT_TRUE(QFile::copy(original, f));
        }
        TvdxReport report;
        std::vector<std::unique_ptr<TvdxSqlDataSet>> queries;
        QList<TvdxDBDataset *> sets;
        for (const Set &s : c.sets) {
            queries.push_back(std::make_unique<TvdxSqlDataSet>());
            queries.back()->SetDatabaseFile(s.file);
            queries.back()->SetSQL(s.sql);
            auto *ds = new TvdxDBDataset(&report);
            ds->SetName(QStringLiteral("Rows%1").arg(sets.size() + 1));
            ds->SetDataSet(queries.back().get());
            report.DataSets()->Add(ds);
            sets << ds;
        }
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            report.DataSets()->Initialize();
            for (qsizetype i = 0; i < sets.size(); ++i) {
                QString error;
                const std::int64_t before = checked(*queries[size_t(i)]);
                try {
                    std::int64_t afterFirst = 0;
                    for (int pass = 0; pass < (c.sets[i].twice ? 2 : 1); ++pass) {
                        int rows = 0;
                        for (sets[i]->First(); !sets[i]->Eof(); sets[i]->Next())
                            ++rows;
                        EXPECT_EQ(rows, c.sets[i].rows) << "data set " << i + 1;
                        const std::int64_t now = checked(*queries[size_t(i)]);
                        if (pass == 0)
                            EXPECT_EQ(now > before, (run ? c.checksNext : c.checks)[i]) << "data set " << i + 1;
                        else
                            EXPECT_EQ(now, afterFirst) << "a second read checks nothing";
                        afterFirst = now;
                    }
                } catch (const EvdxDatabaseError &e) {
                    error = e.message();
                }
                const bool last = i + 1 == sets.size();
                if (last && c.failure) {
                    EXPECT_TRUE(error.startsWith(QLatin1String(c.failure))) << error.toStdString();
                } else {
                    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                }
                if (i == 0 && c.between)
                    ASSERT_TRUE(c.between());
            }
            report.DataSets()->Finalize();
            if (c.between) {
                QFile::remove(file);
                ASSERT_TRUE(QFile::copy(original, file));
            }
        }
        for (const auto &q : queries)
            q->Close();
    }
}

// A query alone checks what it reads once while its file stays as it was,
// read after read; written meanwhile, the file is checked again.
TEST_F(DBSetPageCheck, AQueryChecksWhatItReadsOnceWhileItsFileStays)
{
    const QString file = dir.file(QStringLiteral("rows.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(4096), file));
    TvdxSqlDataSet q;
    q.SetDatabaseFile(file);
    q.SetSQL(QString::fromLatin1(kAllDetails));
    EXPECT_EQ(readThrough(q).rows, 2000);
    const std::int64_t first = checked(q);
    // The table's pages and the first page.
    EXPECT_GT(first, 30);
    for (int read = 0; read < 2; ++read) {
        q.Close();
        EXPECT_EQ(readThrough(q).rows, 2000);
    }
    q.Refresh();
    EXPECT_EQ(checked(q), first);
    ASSERT_TRUE(runSqlite(file, "UPDATE DetailTable SET Quantity = Quantity + 1 WHERE DetailID = 1;\n"));
    q.Close();
    EXPECT_EQ(readThrough(q).rows, 2000);
    EXPECT_GE(checked(q), 2 * first);
}

// Twelve rows by key check the few pages that lead to them, in a table of
// 200,000 rows as in one of 2,000: at most one page more (a level more).
// The whole table read checks every page and counts the file's pages.
TEST_F(DBSetPageCheck, TwelveRowsByKeyCheckAsManyPagesInABigTableAsInASmallOne)
{
    const QString small = vdtest::detailsOf2000Rows(4096), big = vdtest::detailsOf200000Rows();
    ASSERT_FALSE(big.isEmpty());
    const QString twelve =
        QStringLiteral("SELECT DetailID, Description FROM DetailTable WHERE DetailID BETWEEN 1001 AND 1012");
    std::int64_t checks[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        TvdxSqlDataSet q;
        q.SetDatabaseFile(i ? big : small);
        q.SetSQL(twelve);
        const Counted r = readThrough(q);
        EXPECT_EQ(r.rows, 12) << r.error.toStdString();
        checks[i] = checked(q);
        EXPECT_EQ(q.CheckedTables()->FilesCounted(), 0);
    }
    EXPECT_GT(checks[0], 0);
    EXPECT_LE(checks[1], checks[0] + 1);
    TvdxSqlDataSet whole;
    whole.SetDatabaseFile(big);
    whole.SetSQL(QString::fromLatin1(kAllDetails));
    EXPECT_EQ(readThrough(whole).rows, 200000);
    EXPECT_GT(checked(whole), 100 * checks[1]);
    EXPECT_EQ(whole.CheckedTables()->FilesCounted(), 1);
}

// A file in WAL mode written just after a read took its snapshot: what the
// read found is kept under no key (its key was taken before the snapshot
// and is not the file's after it), and the next read on the same
// connection, of the file as the write left it, checks it afresh and reads
// it whole, though the write split pages the first read had checked.
TEST_F(DBSetPageCheck, TheFileKeyIsTakenBeforeTheSnapshot)
{
    const QString file = dir.file(QStringLiteral("wal.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(1024), file));
    ASSERT_TRUE(runSqlite(file, "PRAGMA journal_mode = WAL;\n"));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    // Rows added as the read's snapshot is taken (its first statement in
    // the transaction run): the table's last pages split.
    bool armed = false;
    int written = SQLITE_ERROR;
    StatementWatch watch([&](sqlite3_stmt *stmt) {
        sqlite3 *db = sqlite3_db_handle(stmt);
        if (!armed || db == writer || sqlite3_get_autocommit(db) || !sqlite3_stmt_readonly(stmt) ||
            QByteArray(sqlite3_sql(stmt)).startsWith("BEGIN"))
            return;
        armed = false;
        written = sqlite3_exec(writer,
                               "WITH RECURSIVE n(i) AS (SELECT 2001 UNION ALL SELECT i + 1 FROM n WHERE i < 2400)\n"
                               "  INSERT INTO DetailTable SELECT i, 1, 1, printf('Item %d of the list', i), 1, 1.25,"
                               "    1.25, '4006381-33391-7' FROM n;\n",
                               nullptr, nullptr, nullptr);
    });
    TvdxSqlDataSet q;
    q.SetDatabaseFile(file);
    q.SetSQL(QString::fromLatin1(kAllDetails));
    // The connection's first read (which opens the log) before, so that the
    // file's key stays between the two reads that follow on it.
    EXPECT_EQ(readThrough(q).rows, 2000);
    const auto readAgain = [&q] {
        Counted r;
        try {
            q.Refresh();
            for (q.First(); !q.Eof(); q.Next())
                ++r.rows;
        } catch (const EvdxDatabaseError &e) {
            r.error = e.message();
        }
        return r;
    };
    armed = true;
    std::int64_t before = checked(q);
    Counted r = readAgain();
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.rows, 2000);
    ASSERT_FALSE(armed);
    ASSERT_EQ(written, SQLITE_OK) << sqlite3_errmsg(writer);
    before = checked(q);
    r = readAgain();
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.rows, 2400);
    EXPECT_GT(checked(q), before + 100);
    q.Close();
    sqlite3_close(writer);
}

// An equality on an index (SQLite opens it to seek one key) reads the
// index and its table's pages: damage in a table it does not read does not
// stop it, where a lookup with >= reads on too.
TEST_F(DBSetPageCheck, DamageInAnotherTableDoesNotStopAnEqualityOnAnIndex)
{
    const QString file = dir.file(QStringLiteral("rows.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(4096), file));
    ASSERT_TRUE(runSqlite(file, "CREATE INDEX DetailByInvoice ON DetailTable (InvoiceID);\n"
                                "CREATE TABLE Notes (id INTEGER PRIMARY KEY, note TEXT);\n"
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
                                "  INSERT INTO Notes SELECT i, printf('Note %d on the lines', i) FROM n;\n"));
    ASSERT_TRUE(vdtest::overwriteSector(file, QStringLiteral("Notes"), {"zeros", 4096, false, false}));
    ASSERT_NE(vdtest::sqliteIntegrity(file), QStringLiteral("ok"));
    for (const char *sql : {"SELECT DetailID FROM DetailTable WHERE InvoiceID = 1",
                            "SELECT DetailID FROM DetailTable WHERE InvoiceID >= 1 AND InvoiceID <= 1"}) {
        SCOPED_TRACE(sql);
        TvdxSqlDataSet q;
        q.SetDatabaseFile(file);
        q.SetSQL(QString::fromLatin1(sql));
        const Counted r = readThrough(q);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.rows, 1000);
    }
    TvdxSqlDataSet notes;
    notes.SetDatabaseFile(file);
    notes.SetSQL(QStringLiteral("SELECT note FROM Notes"));
    EXPECT_TRUE(readThrough(notes).error.startsWith(QStringLiteral("Database file is damaged: %1").arg(file)));
}

// A write-ahead log with a frame damaged (zeroed, or its salt changed)
// before transactions that come after it: SQLite reads the file as it was
// before the damaged frame (the shell gives the older rows), the data set
// names the log damaged. Whole, the same log reads as SQLite reads it.
TEST_F(DBSetPageCheck, ADamagedWriteAheadLogIsNamed)
{
    const QString source = dir.file(QStringLiteral("source.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(1024), source));
    ASSERT_TRUE(runSqlite(source, "PRAGMA journal_mode = WAL;\n"));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA wal_autocheckpoint = 0;\n"
                           "UPDATE DetailTable SET Quantity = 0 WHERE DetailID <= 100;\n"
                           "DELETE FROM DetailTable WHERE DetailID > 1900;\n"
                           "UPDATE DetailTable SET Quantity = 1 WHERE DetailID > 1000;\n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QByteArray wal = vdtest::readFile(source + QStringLiteral("-wal"));
    const QByteArray db = vdtest::readFile(source);
    sqlite3_close(writer);
    // 1 KiB pages: a frame is 24 bytes of header and the page.
    const qsizetype frame = 24 + 1024;
    ASSERT_GT((wal.size() - 32) / frame, 8);
    const struct {
        const char *name;
        std::function<void(QByteArray &)> damage;
        bool damaged;
    } cases[] = {
        {"whole", [](QByteArray &) {}, false},
        {"the third frame's page zeroed",
         [&](QByteArray &w) { w.replace(32 + 2 * frame + 24, 1024, QByteArray(1024, '\0')); }, true},
        {"the third frame's salt changed", [&](QByteArray &w) { w[32 + 2 * frame + 8] = char(w[32 + 2 * frame + 8] ^ 1); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("log%1.sqlite").arg(&c - cases));
        QByteArray log = wal;
        c.damage(log);
        ASSERT_TRUE(vdtest::writeFile(file, db));
        ASSERT_TRUE(vdtest::writeFile(file + QStringLiteral("-wal"), log));
        TvdxSqlDataSet q;
        q.SetDatabaseFile(file);
        q.SetSQL(QStringLiteral("SELECT DetailID FROM DetailTable"));
        const Counted r = readThrough(q);
        if (c.damaged) {
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("Database file is damaged: %1 (frame 3 of its write-ahead log")
                                               .arg(file)))
                << r.error.toStdString();
        } else {
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_EQ(r.rows, 1900);
        }
        q.Close();
        // What SQLite alone reads: the transactions before the damaged frame.
        EXPECT_EQ(vdtest::sqliteAnswer(file, QStringLiteral("SELECT count(*) FROM DetailTable")),
                  QLatin1String(c.damaged ? "2000" : "1900"));
    }
}

// A writer that commits a transaction which wrote a page twice writes its
// last frame before it puts the checksums of the frames before it right: for
// that moment a frame that fails comes before one that ends a transaction,
// as in a damaged log. While a writer holds the log such frames are its own
// (past every reader's snapshot), no damage; with no writer they are.
TEST_F(DBSetPageCheck, FramesAWriterIsWritingAreNoDamage)
{
    const QString file = dir.file(QStringLiteral("busy.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(1024), file));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(runSqlite(file, "PRAGMA journal_mode = WAL;\n"));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &writer), SQLITE_OK);
    const auto write = [writer](const char *sql) { return sqlite3_exec(writer, sql, nullptr, nullptr, nullptr); };
    ASSERT_EQ(write("PRAGMA wal_autocheckpoint = 0;\nUPDATE DetailTable SET Quantity = 0 WHERE DetailID <= 100;"),
              SQLITE_OK);
    // The writer at work: the log's last frame (it ends a transaction)
    // written twice more after it, the first of them failing its checksum.
    ASSERT_EQ(write("BEGIN IMMEDIATE"), SQLITE_OK);
    const QString walFile = file + QStringLiteral("-wal");
    QByteArray log = vdtest::readFile(walFile);
    const qsizetype frame = 24 + 1024;
    ASSERT_EQ((log.size() - 32) % frame, 0);
    ASSERT_GE(log.size(), 32 + frame);
    const QByteArray last = log.right(frame);
    ASSERT_TRUE(vdtest::writeFile(walFile, log + last + last));

    const auto read = [&file] {
        TvdxSqlDataSet q;
        q.SetDatabaseFile(file);
        q.SetSQL(QStringLiteral("SELECT DetailID FROM DetailTable"));
        return readThrough(q);
    };
    const Counted during = read();
    EXPECT_TRUE(during.error.isEmpty()) << during.error.toStdString();
    EXPECT_EQ(during.rows, 2000);

    ASSERT_EQ(write("ROLLBACK"), SQLITE_OK);
    const Counted after = read();
    EXPECT_TRUE(after.error.startsWith(QStringLiteral("Database file is damaged: %1 (frame %2 of its write-ahead log")
                                           .arg(file)
                                           .arg((log.size() - 32) / frame + 1)))
        << after.error.toStdString();
    sqlite3_close(writer);
}

// A stop asked for at a given look (the first, half way through the read,
// its last, or once the rows are under way) ends the read there: it says
// that it stopped, names the file, and asks no more; a damaged file stopped
// before the read got to the damage is stopped, not damaged. A query of no
// rows that reads every row of the table's 200,000 spends all its looks on
// reading and checking its pages.
TEST_F(DBSetPageCheck, AStopEndsTheCheckOfABigTableAtOnce)
{
    const QString big = vdtest::detailsOf200000Rows();
    ASSERT_FALSE(big.isEmpty());
    const QString damaged = dir.file(QStringLiteral("damaged.sqlite"));
    ASSERT_TRUE(QFile::copy(big, damaged));
    ASSERT_TRUE(vdtest::overwriteSector(damaged, QStringLiteral("DetailTable"), {"zeros", 4096, false, false}));
    const QString none = QStringLiteral("SELECT DetailID FROM DetailTable WHERE Quantity < 0");

    // The looks of a read not stopped, and the pages it checked.
    int looks = 0;
    std::int64_t pages = 0;
    {
        TvdxSqlDataSet q;
        q.SetDatabaseFile(big);
        q.SetSQL(none);
        q.StopWaiting = [&] { return ++looks, false; };
        const Counted r = readThrough(q);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        pages = checked(q);
    }
    ASSERT_GT(looks, 20) << "the check asks too seldom whether to stop";
    ASSERT_GT(pages, 1000);

    const struct {
        const char *name;
        const QString &file;
        QString sql;
        int stopAt;
        bool rowsCame;
    } cases[] = {
        {"at the first look", big, none, 1, false},
        {"half way through the check", big, none, looks / 2, false},
        {"at the check's last look", big, none, looks, false},
        {"at the first look, the file damaged", damaged, none, 1, false},
        {"while the rows come", big, QString::fromLatin1(kAllDetails), looks / 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TvdxSqlDataSet q;
        q.SetDatabaseFile(c.file);
        q.SetSQL(c.sql);
        int asked = 0;
        q.StopWaiting = [&] { return ++asked >= c.stopAt; };
        const Counted r = readThrough(q);
        // The read checked its pages up to the stop (a few more at most), not
        // on to the end of the table.
        if (c.stopAt < looks / 2)
            EXPECT_LT(checked(q), pages / 10);
        EXPECT_EQ(r.error, QStringLiteral("Stopped while reading the database file %1").arg(c.file));
        EXPECT_EQ(asked, c.stopAt) << looks;
        EXPECT_FALSE(q.Active());
        if (c.rowsCame)
            EXPECT_GT(r.rows, 0);
        else
            EXPECT_EQ(r.rows, 0);
        EXPECT_LT(r.rows, 200000);
    }
    // Not stopped, the damage is found.
    TvdxSqlDataSet q;
    q.SetDatabaseFile(damaged);
    q.SetSQL(none);
    EXPECT_TRUE(readThrough(q).error.startsWith(QStringLiteral("Database file is damaged: %1").arg(damaged)));
}

// A statement that reads a page or two of the file and then computes (a
// count over three million numbers it makes) is stopped too, a few thousand
// of its steps after the stop is asked for, where no read of the file comes
// to look for it.
TEST_F(DBSetPageCheck, AStopEndsAStatementThatComputesWithoutReadingAtOnce)
{
    TvdxSqlDataSet q;
    q.SetDatabaseFile(vdtest::detailsOf2000Rows(4096));
    q.SetSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) "
                            "SELECT count(*) FROM n WHERE i % 17 = (SELECT Quantity FROM DetailTable WHERE DetailID = 1)"));
    int asked = 0;
    q.StopWaiting = [&] { return ++asked >= 1; };
    const Counted r = readThrough(q);
    EXPECT_EQ(r.error, QStringLiteral("Stopped while reading the database file %1").arg(q.DatabaseFile()));
    EXPECT_EQ(asked, 1);
}
