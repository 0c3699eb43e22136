// A template that inherits, through a parent, from the serial sample whose
// bands read the window's data set: every job of the window makes the pages
// the sample makes, with the child's own text on each, and says nothing,
// however often it runs; also when it begins while another job's load waits
// in a dialog.
#include "DemoRoads.h"

#include <QStandardPaths>
#include <QTimer>
#include <utility>

namespace {

// The password the parent asks for.
const char *kPassword = "secret";

// The fixture's prompts, but for the password: it is given, and while it
// is asked for an event loop runs (as it does under a dialog), in which what
// was put in whileAsking runs once.
class NestingUi : public UiProvider {
public:
    explicit NestingUi(HeadlessUiProvider &inner) : m_inner(inner) {}
    std::function<void()> whileAsking;
    int asked = 0;

    int MessageBox(const QString &text, const QString &caption, unsigned flags) override
    {
        return m_inner.MessageBox(text, caption, flags);
    }
    int MessageDlg(const QString &text, TvdMsgDlgType type, unsigned buttons) override
    {
        return m_inner.MessageDlg(text, type, buttons);
    }
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        return m_inner.InputQuery(caption, prompt, value);
    }
    bool PasswordQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        if (auto nested = std::exchange(whileAsking, nullptr)) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                nested();
                loop.quit();
            });
            loop.exec();
        }
        Q_UNUSED(caption) Q_UNUSED(prompt)
        ++asked;
        value = QString::fromLatin1(kPassword);
        return true;
    }
    QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) override
    {
        return m_inner.OpenFileName(caption, folder, filter);
    }
    QString SaveFileName(const QString &caption, const QString &folder, const QString &filter) override
    {
        return m_inner.SaveFileName(caption, folder, filter);
    }
    int ShowModal(QDialog &dialog) override { return m_inner.ShowModal(dialog); }

private:
    HeadlessUiProvider &m_inner;
};

class InheritedTemplate : public DemoJobTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            GTEST_SKIP() << "python3 is not installed";
        if (const QString missing = vdtest::PdfToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        DemoJobTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(configureCopyScript());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"),
                                dir.file(QStringLiteral("serial-label.vd3"))));
        ASSERT_NO_FATAL_FAILURE(writeParent(false));
        reportFile = dir.file(QStringLiteral("child.vd3"));
        ASSERT_TRUE(vdtest::writeFile(
            reportFile, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\">\n"
                        "<TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"MasterData1\">\n"
                        "<TvdxMemoView Name=\"Own\" Left=\"4\" Top=\"90\" Width=\"150\" Height=\"16\" "
                        "Font.Height=\"-11\" Font.Name=\"Arial\" Text=\"Child note\"/>\n"
                        "</TvdxMasterData></TvdxReportPage>\n</TvdxReport>\n"));
    }
    void TearDown() override
    {
        vdSetUiProvider(&ui);
        DemoJobTest::TearDown();
    }

    void writeParent(bool withPassword)
    {
        const QByteArray password =
            withPassword ? " ReportOptions.Password=\"" +
                               TvdxReport::EncodePassword(QString::fromLatin1(kPassword)).toHtmlEscaped().toUtf8() + '"'
                         : QByteArray();
        ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("parent.vd3")),
                                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport "
                                      "ParentReport=\"serial-label.vd3\"" + password + "/>\n"));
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

class InheritedTemplateJob : public InheritedTemplate, public ::testing::WithParamInterface<DemoJob> {};

TEST_P(InheritedTemplateJob, MakesTheSamplesPagesWithTheChildsTextAndSaysNothingTwice)
{
    const DemoJob job = GetParam();
    TfrmZPL &w = openForJobs();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    if (job != DemoJob::SelectReportPdf)
        ASSERT_NO_FATAL_FAILURE(choose(w));
    for (const char *time : {"the first time", "again"}) {
        SCOPED_TRACE(time);
        expectTheChildsPages(run(w, job), job);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, InheritedTemplateJob,
                         ::testing::Values(DemoJob::SelectReportPdf, DemoJob::ShowReport, DemoJob::DesignReport,
                                           DemoJob::Print, DemoJob::ExportPrint),
                         [](const ::testing::TestParamInfo<DemoJob> &info) { return demoJobName(info.param); });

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
    ASSERT_NO_FATAL_FAILURE(writeParent(true));
    NestingUi nesting(ui);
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
