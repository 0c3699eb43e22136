// Reads that another program gets in the way of: a file it holds locked is
// waited for (and the wait ends at once when stopped), and a read that fails
// half way leaves nothing behind that a later job could take for the rows.
// The files are real SQLite files, the lock a real sqlite3 shell's.
#include "common/SqliteLock.h"
#include "common/TestSupport.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

namespace {

using vdtest::runSqlite;

class FailingRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        file = dir.file(QStringLiteral("rows.db"));
        // 2000 rows over some 55 pages of 4 KiB.
        ASSERT_TRUE(runSqlite(file, "PRAGMA page_size=4096; CREATE TABLE t (n INTEGER, s TEXT);\n"
                                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                                    "INSERT INTO t SELECT i, printf('%0100d', i) FROM c;\n"));
        query.SetDatabaseFile(file);
        query.SetSQL(QStringLiteral("SELECT n, s FROM t ORDER BY rowid"));
    }

    // A page in the middle of the table made unreadable: a read gets the
    // rows before it, then fails. Answers the page's bytes, to mend it with.
    QByteArray damage()
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4096 * 30);
        const QByteArray page = f.read(4096);
        f.seek(4096 * 30);
        f.write(QByteArray(4096, '\xff'));
        return page;
    }
    void mend(const QByteArray &page)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4096 * 30);
        ASSERT_EQ(f.write(page), page.size());
    }

    // Reads every row; the rows read and the message it stopped with.
    std::pair<int, QString> readAll(TvdxSqlDataSet &q)
    {
        int rows = 0;
        try {
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                ++rows;
        } catch (const EvdxDatabaseError &e) {
            return {rows, e.message()};
        }
        return {rows, QString()};
    }

    vdtest::TempDir dir;
    QString file;
    TvdxSqlDataSet query;
};

} // namespace

// Held for longer than any short wait would have lasted: the read waits,
// asks whether to stop between its naps (the test lets go of the lock at the
// first of them), and then reads every row.
TEST_F(FailingRead, ALockedFileIsWaitedForUntilTheOtherProgramLetsGo)
{
    vdtest::SqliteLock holder(file);
    ASSERT_TRUE(holder.Holding());
    int asked = 0;
    query.StopWaiting = [&] {
        if (asked++ == 0)
            holder.Release();
        return false;
    };
    const auto [rows, error] = readAll(query);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(rows, 2000);
    EXPECT_GE(asked, 1);
}

// A lock that outlasts the wait, and a stop during it, are named with the
// file and the lock; nothing stays open.
TEST_F(FailingRead, ALockThatOutlastsTheWaitOrAStopIsNamedWithTheFile)
{
    vdtest::SqliteLock holder(file);
    ASSERT_TRUE(holder.Holding());
    query.SetLockWaitMs(300);
    auto [rows, error] = readAll(query);
    EXPECT_EQ(error, QStringLiteral("Database file is locked: %1 (another program held it locked for more than 0.3 s)")
                         .arg(file));
    EXPECT_FALSE(query.Active());

    query.SetLockWaitMs(TvdxSqlDataSet(nullptr).LockWaitMs());
    EXPECT_EQ(query.LockWaitMs(), 30000);
    query.StopWaiting = [] { return true; };
    std::tie(rows, error) = readAll(query);
    EXPECT_EQ(error,
              QStringLiteral("Stopped while waiting for the database file %1, which another program holds locked").arg(file));
    EXPECT_FALSE(query.Active());

    // Once the lock is gone the same data set reads.
    holder.Release();
    query.StopWaiting = nullptr;
    std::tie(rows, error) = readAll(query);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(rows, 2000);
}

// A read that fails half way (on a value the query cannot compute) closes
// the query: the rows read are not the result (no count, no end of rows, no
// row), and the next Open reads from the first row again, failing the same
// way, or giving every row once the value is mended.
TEST_F(FailingRead, AReadThatBreaksOffLeavesNothingAndTheNextOpenReadsAgain)
{
    ASSERT_TRUE(runSqlite(file, "UPDATE t SET n = -9223372036854775808 WHERE n = 1000;\n"));
    query.SetSQL(QStringLiteral("SELECT abs(n) AS n, s FROM t ORDER BY rowid"));
    auto [rows, error] = readAll(query);
    EXPECT_EQ(rows, 999);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Query on %1 failed (integer overflow").arg(file))) << error.toStdString();
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName(QStringLiteral("n"))->RawValue(), QVariant());

    std::tie(rows, error) = readAll(query);
    EXPECT_EQ(rows, 999);
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(runSqlite(file, "UPDATE t SET n = 1000 WHERE rowid = 1000;\n"));
    std::tie(rows, error) = readAll(query);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(rows, 2000);
}

// A damaged page of the table is found before the first row (a read of
// the whole table checks its pages as it starts): no row, nothing kept, the
// same failure at the next Open, every row once the page is mended.
TEST_F(FailingRead, ADamagedPageFailsTheReadBeforeItsFirstRow)
{
    const QByteArray page = damage();
    auto [rows, error] = readAll(query);
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Database file is damaged: %1").arg(file))) << error.toStdString();
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_TRUE(query.Eof());

    std::tie(rows, error) = readAll(query);
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(error.isEmpty());

    mend(page);
    std::tie(rows, error) = readAll(query);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(rows, 2000);
}

// Within a report's run the data set that failed keeps failing with the same
// message: the engine (or a script that catches the error) never sees an end
// of rows, nor rows read again from the start, to make pages of. The next
// run reads again.
TEST_F(FailingRead, AReportDataSetThatFailedFailsForTheRestOfTheRun)
{
    const QByteArray page = damage();
    TvdxReport report;
    TvdxDBDataset *ds = new TvdxDBDataset(&report);
    ds->SetName(QStringLiteral("Rows"));
    ds->SetDataSet(&query);
    TvdxReportDataSets sets(&report);
    sets.Add(ds);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ds->Initialize();
        int rows = 0;
        QString error;
        try {
            for (ds->First(); !ds->Eof(); ds->Next())
                ++rows;
        } catch (const EvdxDatabaseError &e) {
            error = e.message();
        }
        ASSERT_FALSE(error.isEmpty());
        EXPECT_LT(rows, 2000);
        for (const auto &step : std::initializer_list<std::pair<const char *, std::function<void()>>>{
                 {"Eof", [&] { ds->Eof(); }},
                 {"First", [&] { ds->First(); }},
                 {"Next", [&] { ds->Next(); }},
                 {"RecordCount", [&] { ds->RecordCount(); }},
                 {"Open", [&] { ds->Open(); }}}) {
            try {
                step.second();
                ADD_FAILURE() << step.first << " went on";
            } catch (const EvdxDatabaseError &e) {
                EXPECT_EQ(e.message(), error) << step.first;
            }
        }
        ds->Finalize();
    }
    mend(page);
    ds->Initialize();
    EXPECT_EQ(ds->RecordCount(), 2000);
    ds->Finalize();
}

// While a query reads, another program cannot write under it: opening a
// second query of the same file (as a report of two data sets does) keeps
// the first one's read lock, which the process would lose if the file were
// opened and closed beside SQLite's own handles (POSIX locks belong to the
// process), and a writer could then change the pages being read.
TEST_F(FailingRead, ASecondQueryOfTheFileKeepsTheFirstOnesReadLock)
{
    query.Open();
    query.Next();
    ASSERT_FALSE(query.Eof());
    TvdxSqlDataSet second;
    second.SetDatabaseFile(file);
    second.SetSQL(QStringLiteral("SELECT count(*) FROM t"));
    second.Open();
    second.Close();
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {file, QStringLiteral("BEGIN EXCLUSIVE; SELECT 'written'; COMMIT;")});
    ASSERT_TRUE(writer.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_FALSE(writer.readAllStandardOutput().contains("written"));
    EXPECT_TRUE(writer.readAllStandardError().contains("locked"));
    // The first query reads on to its last row.
    int rows = 2;
    for (query.Next(); !query.Eof(); query.Next())
        ++rows;
    EXPECT_EQ(rows, 2000);
}
