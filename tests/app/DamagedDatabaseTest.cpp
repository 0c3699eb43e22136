// The demo's database file damaged while the window is open (cut short at
// several lengths, a page overwritten with garbage): every job after that
// fails with "Database file is damaged" and the file's name, and makes
// nothing: no label job, no ZPL text, no PDF, no pages in the preview.
#include "DemoRoads.h"
#include "common/DamagedSqlite.h"

#include <QStandardPaths>

class DamagedDemoDatabase : public DemoJobTest, public ::testing::WithParamInterface<vdtest::SqliteDamage> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            GTEST_SKIP() << "python3 is not installed";
        if (const QString missing = vdtest::PdfToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        DemoJobTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(copySampleDatabase());
        ASSERT_NO_FATAL_FAILURE(configureCopyScript());
    }
};

TEST_P(DamagedDemoDatabase, EveryJobSaysSoAndMakesNothing)
{
    TfrmZPL &w = openForJobs();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    reportFile = dir.file(QStringLiteral("product-label.vd3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/product-label.vd3"), reportFile));
    ASSERT_NO_FATAL_FAILURE(choose(w));
    const DemoMade before = run(w, DemoJob::Print);
    ASSERT_EQ(before.units, 12) << before.said.join('\n').toStdString();

    ASSERT_TRUE(vdtest::damageSqlite(databaseFile, GetParam()));
    const QString says = QStringLiteral("Database file is damaged: %1").arg(databaseFile);
    for (const DemoJob job :
         {DemoJob::Print, DemoJob::ShowZpl, DemoJob::SelectReportPdf, DemoJob::ShowReport, DemoJob::ExportPrint}) {
        SCOPED_TRACE(demoJobName(job));
        const DemoMade made = run(w, job);
        EXPECT_EQ(made.units, 0);
        ASSERT_EQ(made.said.size(), 1) << made.said.join('\n').toStdString();
        EXPECT_TRUE(made.said[0].contains(says)) << made.said[0].toStdString();
    }
    EXPECT_EQ(sink.jobs.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDemoDatabase, ::testing::ValuesIn(vdtest::sqliteDamages()),
                         [](const ::testing::TestParamInfo<vdtest::SqliteDamage> &info) {
                             return std::string(info.param.name);
                         });
