// The demo's database file damaged while the window is open (cut short at
// several lengths, a page overwritten with garbage, a sector of a table's
// page overwritten): every job after that fails with "Database file is
// damaged" and the file's name, and makes nothing: no label job, no ZPL text,
// no PDF, no pages in the preview. A sound file with bytes after its last
// page prints as it did, and a database that is no file is named at start.
#include "DemoRoads.h"
#include "common/DamagedSqlite.h"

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
