// What the check of a query's pages costs a run, and what stops it: each
// table a run reads is checked once in the run, whichever of its data sets
// read it first and however often they read it again, and checked again in
// the next run, or when its file changed meanwhile; a stop asked for while
// a big table is checked (or its rows read) ends the read at once, as
// stopped, whatever the check would have found. Real SQLite files, made by
// the sqlite3 shell; the checks counted as SQLite's connections report them.
#include "common/DamagedSqlite.h"
#include "common/TestSupport.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using vdtest::runSqlite;

// The checks SQLite runs in this process while one lives, by the table they
// check ("" for a whole file), and the pages each read from its file, as
// every connection opened meanwhile reports its statements.
class CheckLog {
public:
    CheckLog()
    {
        s_log = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach));
    }
    ~CheckLog()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&attach));
        s_log = nullptr;
    }
    CheckLog(const CheckLog &) = delete;
    CheckLog &operator=(const CheckLog &) = delete;

    QStringList tables;
    QList<int> pagesRead;

private:
    static int attach(sqlite3 *db, char **, const void *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned what, void *, void *p, void *)
    {
        static const QRegularExpression check(QStringLiteral("quick_check(?:\\(\"([^\"]*)\"\\))?"));
        auto *stmt = static_cast<sqlite3_stmt *>(p);
        const QRegularExpressionMatch m = check.match(QString::fromUtf8(sqlite3_sql(stmt)));
        if (!s_log || !m.hasMatch())
            return 0;
        // The connection's count of pages read, from the check's start.
        int read = 0, highest = 0;
        sqlite3_db_status(sqlite3_db_handle(stmt), SQLITE_DBSTATUS_CACHE_MISS, &read, &highest,
                          what == SQLITE_TRACE_STMT);
        if (what == SQLITE_TRACE_STMT)
            s_log->tables << m.captured(1);
        else
            s_log->pagesRead << read;
        return 0;
    }
    static inline CheckLog *s_log = nullptr;
};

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

} // namespace

// A run of data sets over queries of one file (the demo's two queries of
// DetailTable, a join, a query of the invoices) and of a copy of it: each
// table of each file is checked once per run, also where a data set reads
// its rows again in the run; a second run checks again; a file written
// between two data sets' reads is checked again, and damage done by that
// write is found.
TEST_F(DBSetPageCheck, EachTableIsCheckedOncePerRunOfItsFile)
{
    const QString file = dir.file(QStringLiteral("rows.sqlite"));
    const QString copy = dir.file(QStringLiteral("copy.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(4096), file));
    ASSERT_TRUE(QFile::copy(file, copy));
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
        QStringList checked; // per run, in order
        // Done after the first data set's read in each run.
        std::function<bool()> between;
        const char *failure = nullptr; // of the last data set, in each run
    };
    const Case cases[] = {
        {"two data sets of one table", {{file, details, 2000}, {file, coded, 2000}}, {"DetailTable"}, {}},
        {"a data set read twice", {{file, details, 2000, true}}, {"DetailTable"}, {}},
        {"a join and a data set of each table",
         {{file, joined, 2000}, {file, details, 2000}, {file, invoices, 2}},
         {"DetailTable", "HeaderTable"},
         {}},
        {"one table in two files", {{file, details, 2000}, {copy, coded, 2000}}, {"DetailTable", "DetailTable"}, {}},
        {"the file written between",
         {{file, details, 2000}, {file, coded, 2000}},
         {"DetailTable", "DetailTable"},
         [&] { return runSqlite(file, "UPDATE DetailTable SET Quantity = Quantity + 1 WHERE DetailID = 1;\n"); }},
        {"a page overwritten between",
         {{file, details, 2000}, {file, coded, 2000}},
         {"DetailTable", "DetailTable"},
         [&] { return vdtest::overwriteSector(file, QStringLiteral("DetailTable"), {"zeros", 4096, false, false}); },
         "Database file is damaged: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(file) && QFile::copy(copy, file));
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
            CheckLog log;
            report.DataSets()->Initialize();
            for (qsizetype i = 0; i < sets.size(); ++i) {
                QString error;
                try {
                    for (int pass = 0; pass < (c.sets[i].twice ? 2 : 1); ++pass) {
                        int rows = 0;
                        for (sets[i]->First(); !sets[i]->Eof(); sets[i]->Next())
                            ++rows;
                        EXPECT_EQ(rows, c.sets[i].rows) << "data set " << i + 1;
                    }
                } catch (const EvdxDatabaseError &e) {
                    error = e.message();
                }
                const bool last = i + 1 == sets.size();
                if (last && c.failure)
                    EXPECT_TRUE(error.startsWith(QLatin1String(c.failure))) << error.toStdString();
                else
                    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                if (i == 0 && c.between)
                    ASSERT_TRUE(c.between());
            }
            report.DataSets()->Finalize();
            EXPECT_EQ(log.tables, c.checked);
            if (c.between)
                ASSERT_TRUE(QFile::remove(file) && QFile::copy(copy, file));
        }
        for (const auto &q : queries)
            q->Close();
    }
}

// Outside a run a query checks what it reads at every read.
TEST_F(DBSetPageCheck, AQueryOutsideARunChecksAtEveryRead)
{
    TvdxSqlDataSet q;
    q.SetDatabaseFile(vdtest::detailsOf2000Rows(4096));
    q.SetSQL(QString::fromLatin1(kAllDetails));
    CheckLog log;
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(readThrough(q).rows, 2000);
        q.Close();
    }
    q.Open();
    q.Refresh();
    EXPECT_EQ(log.tables, QStringList(4, QStringLiteral("DetailTable")));
}

// A stop asked for at a given look (the first, half way through the check,
// its last, or once the rows are under way) ends the read there: it says
// that it stopped, names the file, and asks no more; a damaged file stopped
// before the check got to the damage is stopped, not damaged. A query of no
// rows spends all its looks on the check of the table's 200,000 rows.
TEST_F(DBSetPageCheck, AStopEndsTheCheckOfABigTableAtOnce)
{
    const QString big = vdtest::detailsOf200000Rows();
    ASSERT_FALSE(big.isEmpty());
    const QString damaged = dir.file(QStringLiteral("damaged.sqlite"));
    ASSERT_TRUE(QFile::copy(big, damaged));
    ASSERT_TRUE(vdtest::overwriteSector(damaged, QStringLiteral("DetailTable"), {"zeros", 4096, false, false}));
    const QString none = QStringLiteral("SELECT DetailID FROM DetailTable WHERE DetailID < 0");

    // The looks of a read not stopped, and the pages its check read.
    int looks = 0, pages = 0;
    {
        CheckLog log;
        TvdxSqlDataSet q;
        q.SetDatabaseFile(big);
        q.SetSQL(none);
        q.StopWaiting = [&] { return ++looks, false; };
        const Counted r = readThrough(q);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        ASSERT_EQ(log.pagesRead.size(), 1);
        pages = log.pagesRead[0];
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
        {"while the rows come", big, QString::fromLatin1(kAllDetails), looks + 20, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TvdxSqlDataSet q;
        q.SetDatabaseFile(c.file);
        q.SetSQL(c.sql);
        int asked = 0;
        q.StopWaiting = [&] { return ++asked >= c.stopAt; };
        CheckLog log;
        const Counted r = readThrough(q);
        // The check read its pages up to the stop (a few more at most), not on
        // to the end of the table.
        ASSERT_EQ(log.pagesRead.size(), 1);
        if (c.stopAt < looks / 2)
            EXPECT_LT(log.pagesRead[0], pages / 10);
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
