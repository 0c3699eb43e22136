// Every job of the window reads the detail lines as the file holds them when
// the job starts, a small table and a large one alike: a line another
// program added between two jobs is in the next one, a line it deleted is
// not; and between jobs the window holds no lock on the file, also after a
// job that read only part of a table.
#include "DemoRoads.h"
#include "common/SqliteLock.h"

#include <QStandardPaths>

namespace {

struct RowsCase {
    DemoJob job;
    int lines;  // detail lines at the start
    int perLine; // labels or pages a line makes
};

std::string rowsCaseName(const ::testing::TestParamInfo<RowsCase> &info)
{
    return std::string(demoJobName(info.param.job)) + "Of" + std::to_string(info.param.lines) + "Lines";
}

void PrintTo(const RowsCase &c, std::ostream *os) { *os << demoJobName(c.job) << " of " << c.lines << " lines"; }

// One label with the first detail line's description, in a title: the job
// reads that line only.
QByteArray firstLineTemplate()
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<TvdxReport ScriptLanguage="VevuvaRirivo" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <Datasets><item DataSetName="vdxDBDataset1"/></Datasets>
  <TvdxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TvdxReportPage Name="Page1" PaperWidth="58" PaperHeight="40" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxReportTitle Name="ReportTitle1" Height="40" Left="0" Top="0" Width="219">
      <TvdxMemoView Name="First" Left="4" Top="4" Width="210" Height="30" Font.Height="-11" Font.Name="Arial" Text="[vdxDBDataset1.&#34;Description&#34;]"/>
    </TvdxReportTitle>
  </TvdxReportPage>
</TvdxReport>
)";
}

} // namespace

class CurrentRows : public DemoJobTest {
protected:
    void SetUp() override
    {
        for (const char *tool : {"sqlite3", "python3"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        if (const QString missing = vdtest::PdfToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        DemoJobTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(copySampleDatabase());
        ASSERT_NO_FATAL_FAILURE(configureCopyScript());
    }

    bool sql(const QByteArray &statements) { return vdtest::runSqlite(databaseFile, statements); }

    // Another program can take the file for itself.
    void expectNoLock(const char *after)
    {
        vdtest::SqliteLock lock(databaseFile);
        EXPECT_TRUE(lock.Holding()) << "the window holds a lock on the file after " << after;
    }

    QString copyTemplate(const QString &name)
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/") + name, path));
        return path;
    }
};

class CurrentRowsOfEachJob : public CurrentRows, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(CurrentRowsOfEachJob, ALineAddedAndALineDeletedBetweenJobsAreWhatTheNextJobMakes)
{
    const RowsCase c = GetParam();
    if (c.lines > 12)
        ASSERT_TRUE(growTo(c.lines));
    TfrmZPL &w = openForJobs();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    reportFile = copyTemplate(QStringLiteral("product-label.vd3"));
    if (c.job != DemoJob::SelectReportPdf)
        ASSERT_NO_FATAL_FAILURE(choose(w));
    const QString added = QStringLiteral("Fresh line"), deleted = QStringLiteral("Ceiling rose");
    const struct {
        const char *step;
        QByteArray sql;
        int lines;
        bool hasAdded, hasDeleted;
    } steps[] = {
        {"the first job", {}, c.lines, false, true},
        {"a line added", "INSERT INTO DetailTable SELECT 1000, InvoiceID, 6, 'Fresh line', 3, Price, Amount, "
                         "CertificateCode FROM DetailTable WHERE DetailID = 12;\n",
         c.lines + 1, true, true},
        {"a line deleted", "DELETE FROM DetailTable WHERE Description = 'Ceiling rose';\n", c.lines, true, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (!step.sql.isEmpty())
            ASSERT_TRUE(sql(step.sql));
        const DemoMade made = run(w, c.job);
        EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
        EXPECT_EQ(made.units, step.lines * c.perLine);
        EXPECT_EQ(made.text.contains(added), step.hasAdded);
        EXPECT_EQ(made.text.contains(deleted), step.hasDeleted);
        expectNoLock(step.step);
    }
}

// Every job over the small sample table; the label jobs over a table far
// longer than the rows a query holds at a time as well.
INSTANTIATE_TEST_SUITE_P(Jobs, CurrentRowsOfEachJob,
                         ::testing::Values(RowsCase{DemoJob::Print, 12, 1}, RowsCase{DemoJob::ShowZpl, 12, 1},
                                           RowsCase{DemoJob::SelectReportPdf, 12, 1},
                                           RowsCase{DemoJob::ShowReport, 12, 1}, RowsCase{DemoJob::ExportPrint, 12, 2},
                                           RowsCase{DemoJob::Print, 600, 1}, RowsCase{DemoJob::ShowZpl, 600, 1}),
                         rowsCaseName);

// A job that reads only the first line shows that line as it is now, and
// leaves the file free, however long the table.
TEST_F(CurrentRows, AJobThatReadsOnlyTheFirstLineLeavesTheFileFree)
{
    for (const int lines : {12, 600}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        window.reset();
        ASSERT_NO_FATAL_FAILURE(copySampleDatabase());
        if (lines > 12)
            ASSERT_TRUE(growTo(lines));
        TfrmZPL &w = openForJobs();
        reportFile = dir.file(QStringLiteral("first-line.vd3"));
        ASSERT_TRUE(vdtest::writeFile(reportFile, firstLineTemplate()));
        ASSERT_NO_FATAL_FAILURE(choose(w));
        for (const char *name : {"Copper wire 2.5 mm²", "Copper wire 4 mm²"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(sql(QStringLiteral("UPDATE DetailTable SET Description = '%1' WHERE DetailID = 1;\n")
                                .arg(QString::fromUtf8(name))
                                .toUtf8()));
            const DemoMade made = run(w, DemoJob::ShowZpl);
            EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
            EXPECT_EQ(made.units, 1);
            EXPECT_TRUE(made.text.contains(QString::fromUtf8(name))) << made.text.toStdString();
            expectNoLock("a job that read the first line");
        }
    }
}
