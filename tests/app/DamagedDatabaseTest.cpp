// The demo's database file damaged while the window is open (cut short at
// several lengths, a page overwritten with garbage, a sector of a table's
// page overwritten): every job after that fails with "Database file is
// damaged" and the file's name, and makes nothing: no label job, no ZPL text,
// no PDF, no pages in the preview. A sound file with bytes after its last
// page prints as it did, and a database that is no file is named at start.
// And the file is checked once while it stays as it was: a job after
// another reads what the window found sound before.
#include "DemoRoads.h"
#include "common/DamagedSqlite.h"
#include "report/vdxSqliteCheckedTables.h"

#include <functional>

#include <sys/stat.h>

namespace {
const DemoJob kEveryJob[] = {DemoJob::Print, DemoJob::ShowZpl, DemoJob::SelectReportPdf, DemoJob::ShowReport,
                             DemoJob::ExportPrint};
}

class DemoDatabaseFile : public DemoJobTest {
protected:
    void SetUp() override
    {
        if (const QString missing = jobToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        DemoJobTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(copySampleDatabase());
        ASSERT_NO_FATAL_FAILURE(configureCopyScript());
    }

    void chooseProductLabel(TfrmZPL &w)
    {
        reportFile = dir.file(QStringLiteral("product-label.vd3"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/product-label.vd3"), reportFile));
        ASSERT_NO_FATAL_FAILURE(choose(w));
    }

    // Every job says it (one message) and makes nothing.
    void expectEveryJobSays(TfrmZPL &w, const QString &says)
    {
        for (const DemoJob job : kEveryJob) {
            SCOPED_TRACE(demoJobName(job));
            const DemoMade made = run(w, job);
            EXPECT_EQ(made.units, 0);
            ASSERT_EQ(made.said.size(), 1) << made.said.join('\n').toStdString();
            EXPECT_TRUE(made.said[0].contains(says)) << made.said[0].toStdString();
        }
    }
};

class DamagedDemoDatabase : public DemoDatabaseFile, public ::testing::WithParamInterface<vdtest::SqliteDamage> {};

TEST_P(DamagedDemoDatabase, EveryJobSaysSoAndMakesNothing)
{
    TfrmZPL &w = openForJobs();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseProductLabel(w));
    const DemoMade before = run(w, DemoJob::Print);
    ASSERT_EQ(before.units, 12) << before.said.join('\n').toStdString();

    ASSERT_TRUE(vdtest::damageSqlite(databaseFile, GetParam()));
    expectEveryJobSays(w, QStringLiteral("Database file is damaged: %1").arg(databaseFile));
    EXPECT_EQ(sink.jobs.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDemoDatabase, ::testing::ValuesIn(vdtest::sqliteDamages()),
                         [](const ::testing::TestParamInfo<vdtest::SqliteDamage> &info) {
                             return std::string(info.param.name);
                         });

// A sector of DetailTable's leaf or interior page overwritten, in several page
// sizes, one after the other under the same window (the database file holds
// the sample's tables with 2,000 detail lines).
TEST_F(DemoDatabaseFile, DamageInsideAPageFailsEveryJob)
{
    TfrmZPL &w = openForJobs();
    ASSERT_NO_FATAL_FAILURE(chooseProductLabel(w));
    for (const vdtest::SqlitePageDamage &damage : vdtest::sqlitePageDamages()) {
        SCOPED_TRACE(damage.name);
        ASSERT_TRUE(vdtest::damageSqlitePage(databaseFile, damage));
        expectEveryJobSays(w, QStringLiteral("Database file is damaged: %1").arg(databaseFile));
    }
    EXPECT_TRUE(sink.jobs.isEmpty());
}

// Whole pages of DetailTable out of place, in a file of 1 KiB pages, one
// after the other under the same window: a leaf copied over the table's
// root (the other pages in no tree: SQLite alone reads the leaf's lines as
// the table), two leaves swapped, a leaf copied over another.
TEST_F(DemoDatabaseFile, PagesOutOfPlaceFailEveryJob)
{
    TfrmZPL &w = openForJobs();
    ASSERT_NO_FATAL_FAILURE(chooseProductLabel(w));
    const QString clean = vdtest::detailsOf2000Rows(1024);
    const QList<qint64> leaves = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailTable"), "leaf");
    const qint64 root = vdtest::sqliteRootOf(clean, QStringLiteral("DetailTable"));
    ASSERT_GT(leaves.size(), 100);
    const struct {
        const char *name;
        std::function<bool()> damage;
    } cases[] = {
        {"a leaf over the root", [&] { return vdtest::copySqlitePage(databaseFile, leaves[60], root); }},
        {"two leaves swapped", [&] { return vdtest::swapSqlitePages(databaseFile, leaves[2], leaves[3]); }},
        {"a leaf over another", [&] { return vdtest::copySqlitePage(databaseFile, leaves[2], leaves[3]); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Written over the file in place: the window holds it open.
        QFile f(databaseFile);
        const QByteArray content = vdtest::readFile(clean);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size());
        f.close();
        ASSERT_TRUE(c.damage());
        ASSERT_NE(vdtest::sqliteIntegrity(databaseFile), QStringLiteral("ok"));
        expectEveryJobSays(w, QStringLiteral("Database file is damaged: %1").arg(databaseFile));
    }
    EXPECT_TRUE(sink.jobs.isEmpty());
}

// The window reads the file through when it starts, checking its pages;
// the jobs after (Print twice, Show ZPL, the PDF of Select Report) check
// nothing again while the file stays as it was. Written by another program,
// the file is checked again by the next job.
TEST_F(DemoDatabaseFile, AJobOverAnUnchangedFileChecksNothingAgain)
{
    const std::int64_t beforeStart = TvdxSqliteCheckedTables::PagesCheckedInProcess();
    TfrmZPL &w = openForJobs();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseProductLabel(w));
    const std::int64_t started = TvdxSqliteCheckedTables::PagesCheckedInProcess();
    const int counted = TvdxSqliteCheckedTables::FilesCountedInProcess();
    ASSERT_GT(started, beforeStart);
    for (const DemoJob job : {DemoJob::Print, DemoJob::Print, DemoJob::ShowZpl, DemoJob::SelectReportPdf}) {
        SCOPED_TRACE(demoJobName(job));
        const DemoMade made = run(w, job);
        EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
        EXPECT_EQ(made.units, 12);
        EXPECT_EQ(TvdxSqliteCheckedTables::PagesCheckedInProcess(), started);
        EXPECT_EQ(TvdxSqliteCheckedTables::FilesCountedInProcess(), counted);
    }
    ASSERT_TRUE(vdtest::runSqlite(databaseFile, "UPDATE DetailTable SET Quantity = Quantity + 1 WHERE DetailID = 1;\n"));
    const DemoMade made = run(w, DemoJob::Print);
    EXPECT_EQ(made.units, 12);
    EXPECT_GT(TvdxSqliteCheckedTables::PagesCheckedInProcess(), started);
    EXPECT_EQ(sink.jobs.size(), 3);
}

// The sample with bytes after its last page: every job makes what it makes
// of the sample itself.
TEST_F(DemoDatabaseFile, ATailAfterTheLastPagePrintsAsTheOriginal)
{
    TfrmZPL &w = openForJobs();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseProductLabel(w));
    QList<DemoMade> original;
    for (const DemoJob job : kEveryJob)
        original << run(w, job);
    QFile f(databaseFile);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write("0123456789"), 10);
    f.close();
    for (qsizetype i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(demoJobName(kEveryJob[i]));
        const DemoMade made = run(w, kEveryJob[i]);
        EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
        EXPECT_GT(made.units, 0);
        EXPECT_EQ(made.units, original[i].units);
        EXPECT_EQ(made.text, original[i].text);
    }
}

// The window's database a FIFO: the window starts and says so (where
// reading it would wait for a writer for good), and so does every job.
TEST_F(DemoDatabaseFile, AFifoAsTheDatabaseIsNamedAndTheWindowStarts)
{
    ASSERT_TRUE(QFile::remove(databaseFile));
    ASSERT_EQ(::mkfifo(QFile::encodeName(databaseFile).constData(), 0600), 0);
    const QString says = QStringLiteral("Not an SQLite database: %1 (a FIFO)").arg(databaseFile);
    // Made at all: reading the FIFO, its making would wait for good.
    TfrmZPL &w = openForJobs();
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages()[0].contains(says)) << messages().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseProductLabel(w));
    expectEveryJobSays(w, says);
    EXPECT_TRUE(sink.jobs.isEmpty());
}
