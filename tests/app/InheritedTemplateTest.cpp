// A template that inherits, through a parent, from the serial sample whose
// bands read the window's data set: every job of the window makes the pages
// the sample makes, with the child's own text on each, and says nothing,
// however often it runs; also when it begins while another job's load waits
// in a dialog.
#include "DemoRoads.h"
#include "common/InheritedChain.h"
#include "common/NestedPasswordUi.h"

#include <optional>
#include <vector>

namespace {

// The password the parent asks for.
const char *kPassword = "secret";

class InheritedTemplate : public DemoJobTest {
protected:
    void SetUp() override
    {
        if (const QString missing = jobToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        DemoJobTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(configureCopyScript());
        reportFile = vdtest::writeInheritedChain(dir, QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"));
        ASSERT_FALSE(reportFile.isEmpty());
    }
    void TearDown() override
    {
        // A provider a test put in front of the fixture's is gone by now.
        vdSetUiProvider(&ui);
        DemoJobTest::TearDown();
    }

    // Pages and words of the sample with the child's text: what every job of
    // the template makes (the window's own report for Export - Print).
    static void expectTheChildsPages(const DemoMade &made, DemoJob job)
    {
        EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
        if (job == DemoJob::ExportPrint) {
            EXPECT_EQ(made.units, 24);
            return;
        }
        EXPECT_EQ(made.units, 12);
        EXPECT_EQ(made.text.count(QStringLiteral("Child note")), 12) << made.text.toStdString();
        EXPECT_TRUE(made.text.contains(QStringLiteral("CERT"))) << made.text.toStdString();
    }
};

// A job over the chain of the fixture, or over a chain whose scripts and
// memos name what its templates inherit.
struct InheritedJob {
    DemoJob job;
    std::optional<vdtest::InheritedScriptCase> scripted = {};

    friend void PrintTo(const InheritedJob &j, std::ostream *os)
    {
        *os << demoJobName(j.job);
        if (j.scripted)
            *os << ' ' << vdtest::inheritedScriptCaseName(*j.scripted);
    }
};

class InheritedTemplateJob : public InheritedTemplate, public ::testing::WithParamInterface<InheritedJob> {};

TEST_P(InheritedTemplateJob, MakesTheSamplesPagesWithTheChildsTextAndSaysNothingTwice)
{
    const InheritedJob &p = GetParam();
    const DemoJob job = p.job;
    if (p.scripted) {
        reportFile = vdtest::writeInheritedScriptChain(dir, QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"), *p.scripted);
        ASSERT_FALSE(reportFile.isEmpty());
    }
    TfrmZPL &w = openForJobs();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    if (job != DemoJob::SelectReportPdf)
        ASSERT_NO_FATAL_FAILURE(choose(w));
    for (const char *time : {"the first time", "again"}) {
        SCOPED_TRACE(time);
        const DemoMade made = run(w, job);
        if (!p.scripted) {
            expectTheChildsPages(made, job);
            continue;
        }
        // What the scripts and memos made, on every label.
        EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
        EXPECT_EQ(made.units, 12) << made.text.toStdString();
        EXPECT_EQ(made.text.count(QStringLiteral("CERT")), 12) << made.text.toStdString();
        for (const QString &text : p.scripted->shows)
            EXPECT_EQ(made.text.count(text), 12) << text.toStdString() << " in:\n" << made.text.toStdString();
    }
}

std::vector<InheritedJob> inheritedJobs()
{
    std::vector<InheritedJob> jobs;
    for (DemoJob job : {DemoJob::SelectReportPdf, DemoJob::ShowReport, DemoJob::DesignReport, DemoJob::Print,
                        DemoJob::ExportPrint})
        jobs.push_back({job});
    for (const vdtest::InheritedScriptCase &c : vdtest::inheritedScriptCases())
        jobs.push_back({DemoJob::SelectReportPdf, c});
    return jobs;
}

INSTANTIATE_TEST_SUITE_P(Jobs, InheritedTemplateJob, ::testing::ValuesIn(inheritedJobs()),
                         [](const ::testing::TestParamInfo<InheritedJob> &info) {
                             std::string name = demoJobName(info.param.job);
                             if (info.param.scripted)
                                 name += "_" + vdtest::inheritedScriptCaseName(*info.param.scripted);
                             return name;
                         });

// The parent asks for a password; while one job's load waits for it,
// another job of the same template begins (from the dialog's event loop).
// Each job makes its pages, each load asks once, and nothing else is said.
struct NestedJobs {
    DemoJob waiting, begun;
};

class InheritedTemplateNested : public InheritedTemplate, public ::testing::WithParamInterface<NestedJobs> {};

TEST_P(InheritedTemplateNested, AJobBegunWhileAnotherJobsLoadWaitsInADialogMakesItsPages)
{
    const NestedJobs c = GetParam();
    ASSERT_TRUE(vdtest::writeInheritedParent(dir, QString::fromLatin1(kPassword)));
    vdtest::NestedPasswordUi nesting(ui, QString::fromLatin1(kPassword));
    vdSetUiProvider(&nesting);
    TfrmZPL &w = openForJobs();
    ASSERT_NO_FATAL_FAILURE(choose(w));
    DemoMade begun;
    bool ran = false;
    nesting.whileAsking = [&] {
        begun = run(w, c.begun);
        ran = true;
    };
    nesting.asked = 0;
    const DemoMade waited = run(w, c.waiting);
    ASSERT_TRUE(ran);
    {
        SCOPED_TRACE("the job begun meanwhile");
        expectTheChildsPages(begun, c.begun);
    }
    {
        SCOPED_TRACE("the job that waited");
        expectTheChildsPages(waited, c.waiting);
    }
    EXPECT_EQ(nesting.asked, 2) << "once for each job";
}

INSTANTIATE_TEST_SUITE_P(Jobs, InheritedTemplateNested,
                         ::testing::Values(NestedJobs{DemoJob::ShowReport, DemoJob::SelectReportPdf},
                                           NestedJobs{DemoJob::SelectReportPdf, DemoJob::DesignReport},
                                           NestedJobs{DemoJob::DesignReport, DemoJob::ShowReport}),
                         [](const ::testing::TestParamInfo<NestedJobs> &info) {
                             return std::string(demoJobName(info.param.begun)) + "WhileLoadOf" +
                                    demoJobName(info.param.waiting) + "Waits";
                         });

} // namespace
