// Show, design, print and export entry points, the prepared-page set list and
// the delayed-command queue of a report.
#include "common/TestSupport.h"
#include "core/vdxVariables.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxDelayedCommands.h"
#include "report/vdxPreviewPagesList.h"
#include "report/vdxServiceDoubles.h"
#include "script/ov_iinterpreter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A command that only records that it ran, under the name of a real one.
class NamedCommand : public TvdxBaseDelayedCommand {
public:
    // The log is held by reference, so a test has to declare it before the manager that keeps the
    // command.
    NamedCommand(const char *name, QStringList &log, const QString &tag = QString())
        : m_name(QLatin1String(name)), m_log(log), m_tag(tag)
    {
    }
    // With an empty tag the bare name is logged. With a tag the two are joined, so the prepare
    // command tagged "new" logs as TvdxPrepareReportCommand:new, which tells two commands of one
    // name apart.
    void Run() override { m_log << (m_tag.isEmpty() ? m_name : m_name + QLatin1Char(':') + m_tag); }
    // The queue tells kinds apart by this name and not by the C++ type: all the commands in the
    // first test are NamedCommand objects, yet six of them stay queued side by side.
    QString GetName() const override { return m_name; }

private:
    QString m_name;
    QStringList &m_log;
    QString m_tag;
};

// Gives each test a fresh report, and makes sure that widgets waiting for a deferred delete are
// gone before the next test counts instances.
class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        report = std::make_unique<TvdxReport>();
        // Set before the test body can start anything on the report. The export tests then read
        // failures from Errors().
        report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    }
    void TearDown() override
    {
        // The report goes first so that deletions posted while it is destroyed are also in the
        // queue that the next line delivers. No event loop runs between tests, so without that
        // call such objects would live on into the next one.
        report.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<TvdxReport> report;
};

// Commands are added with the show command first, so running them in the order of arrival could
// not give the expected list.
TEST(DelayedCommandsTest, RunInClassNameOrderAndTheNewestOfAKindWins)
{
    QStringList log;
    TvdxDelayedCommandManager m;
    m.AddCommand(new NamedCommand("TvdxShowReportCommand", log));
    m.AddCommand(new NamedCommand("TvdxRefreshReportCommand", log));
    m.AddCommand(new NamedCommand("TvdxPrepareReportCommand", log, QStringLiteral("old")));
    m.AddCommand(new NamedCommand("TvdxLoadFromStreamCommand", log));
    m.AddCommand(new NamedCommand("TvdxPrepareReportCommand", log, QStringLiteral("new")));
    m.AddCommand(new NamedCommand("TvdxLoadFromFileCommand", log));
    m.AddCommand(new NamedCommand("TvdxLoadFromCommand", log));
    // Seven were added, but two share the name TvdxPrepareReportCommand and the later one takes
    // the place of the earlier.
    EXPECT_EQ(m.Count(), 6);
    m.RunAll();
    // Plain string order on the names: LoadFromCommand, LoadFromFile and LoadFromStream differ
    // first at C, F and S, and after them come Prepare, Refresh and Show. Loading thus comes
    // before preparing, and preparing before showing.
    EXPECT_EQ(log, (QStringList{QStringLiteral("TvdxLoadFromCommand"), QStringLiteral("TvdxLoadFromFileCommand"),
                                QStringLiteral("TvdxLoadFromStreamCommand"), QStringLiteral("TvdxPrepareReportCommand:new"),
                                QStringLiteral("TvdxRefreshReportCommand"), QStringLiteral("TvdxShowReportCommand")}));
    EXPECT_EQ(m.Count(), 0);
}

// A command that queues another while the queue runs.
class RequeueCommand : public TvdxBaseDelayedCommand {
public:
    RequeueCommand(TvdxDelayedCommandManager &m, QStringList &log) : m_m(m), m_log(log) {}
    void Run() override
    {
        m_log << QStringLiteral("requeue");
        // This adds to the very queue that RunAll is working through.
        m_m.AddCommand(new NamedCommand("TvdxShowReportCommand", m_log));
    }
    // This name sorts before TvdxShowReportCommand, so a round that picked up new arrivals would
    // still reach the added command and the test would notice.
    QString GetName() const override { return QStringLiteral("TvdxPrepareReportCommand"); }

private:
    TvdxDelayedCommandManager &m_m;
    QStringList &m_log;
};

TEST(DelayedCommandsTest, CommandsArrivingWhileTheQueueRunsWaitForTheNextRound)
{
    QStringList log;
    TvdxDelayedCommandManager m;
    m.AddCommand(new RequeueCommand(m, log));
    // The first round logs just "requeue" and leaves the show command in the queue; the second
    // round runs it and empties the queue.
    m.RunAll();
    EXPECT_EQ(log, QStringList{QStringLiteral("requeue")});
    EXPECT_EQ(m.Names(), QStringList{QStringLiteral("TvdxShowReportCommand")});
    m.RunAll();
    EXPECT_EQ(log.last(), QStringLiteral("TvdxShowReportCommand"));
    EXPECT_EQ(m.Count(), 0);
}

// A nested PrepareReport answers false and leaves a command behind. The outer call runs that
// command after its own pass and before it returns, so both passes are over when the expectations
// are checked.
TEST_F(EntryPointsTest, PrepareDuringPreparationRunsOnceMoreWithTheLastCallsOptions)
{
    int begins = 0;
    QList<bool> doublePass;
    report->OnBeginDoc = [&](TvdxReport *r) {
        doublePass << r->EngineOptions()->DoublePass();
        // Lets the second pass through without queueing again; otherwise each pass would ask for
        // another one.
        if (++begins != 1)
            return;
        r->EngineOptions()->SetDoublePass(false);
        EXPECT_FALSE(r->PrepareReport(true)) << "queued";
        // The options are changed between the two calls so that the test can tell which call's
        // values the second pass gets.
        r->EngineOptions()->SetDoublePass(true);
        EXPECT_FALSE(r->PrepareReport(true)) << "replaces the first";
        // Puts the live option back to false. The true seen by the second pass can then come only
        // from what the queued command kept at the time of its call.
        r->EngineOptions()->SetDoublePass(false);
        EXPECT_EQ(r->DelayedCommands()->Count(), 1);
    };
    EXPECT_TRUE(report->PrepareReport(true));
    EXPECT_EQ(begins, 2);
    // The first pass sees the false it started with, the second the true of the last nested call.
    EXPECT_EQ(doublePass, (QList<bool>{false, true}));
    EXPECT_EQ(report->DelayedCommands()->Count(), 0);
}

// Show is requested before load, yet the load runs first because the queue goes by name. The show
// then prepares the loaded template, which gives the second "prepare".
TEST_F(EntryPointsTest, LoadRequestsDuringPreparationAreQueuedAndRunFirst)
{
    // A template to load later, with a variable that marks it.
    TvdxReport other;
    // The variable exists in the saved template alone, so its index in the tested report is -1
    // before the load and 0 or more afterwards.
    other.Variables()->SetVariable(QStringLiteral("Loaded"), Variant(1));
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    other.SaveToStream(saved);
    // Saving leaves the position at the end of the buffer. The queued load reads after the
    // callback has returned, so the buffer must also stay open until PrepareReport is done.
    saved.seek(0);

    QStringList order;
    report->OnBeginDoc = [&](TvdxReport *r) {
        order << QStringLiteral("prepare");
        // The second preparation comes from the queued show and must not queue the two requests
        // again.
        if (order.size() > 1)
            return;
        r->ShowReport(true);
        r->LoadFromStream(saved);
        EXPECT_EQ(r->DelayedCommands()->Names(),
                  (QStringList{QStringLiteral("TvdxLoadFromStreamCommand"), QStringLiteral("TvdxShowReportCommand")}));
        EXPECT_EQ(r->Variables()->IndexOf(QStringLiteral("Loaded")), -1) << "nothing loaded yet";
    };
    report->OnPreview = [&](TvdxReport *r) {
        order << (r->Variables()->IndexOf(QStringLiteral("Loaded")) >= 0 ? QStringLiteral("show loaded")
                                                                          : QStringLiteral("show"));
    };
    report->PreviewOptions()->SetModal(true);
    // With the old style the report is prepared before the preview callback fires, as the expected
    // order shows. The timer test below leaves it off and sees the preview first.
    report->SetOldStyleProgress(true);
    EXPECT_TRUE(report->PrepareReport(true));
    EXPECT_EQ(order, (QStringList{QStringLiteral("prepare"), QStringLiteral("prepare"), QStringLiteral("show loaded")}));
}

// The script calls ShowMe, the handler calls ShowReport, and the refusal travels back through the
// interpreter as an exception out of Execute.
TEST_F(EntryPointsTest, ShowFromARunningScriptIsRefusedWithOldStyleProgress)
{
    report->SetOldStyleProgress(true);
    // Declared before PrepareScript, so that the name is known when the script text that calls it
    // is prepared.
    report->AddFunction(QStringLiteral("procedure ShowMe"));
    report->OnUserFunction = [this](const QString &, Variant &) -> Variant {
        report->ShowReport(true);
        return Variant();
    };
    report->SetScriptText({QStringLiteral("begin ShowMe end.")});
    ASSERT_TRUE(report->PrepareScript());
    try {
        report->Script()->Execute();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Rebuild itself from the script is not allowed!")))
            << e.message().toStdString();
    }
}

TEST_F(EntryPointsTest, PreparedPageSets)
{
    TvdxPreviewPagesList *list = report->PreviewPagesList();
    ASSERT_EQ(list->Count(), 1);
    TvdxCustomPreviewPages *first = list->Main();
    // Deleting the only set is refused, so this pointer stays valid and can be compared with the
    // current set below.
    list->Delete(first);
    EXPECT_EQ(list->Count(), 1) << "the last set stays";

    // Add leaves the current set alone, unlike AddAsCurrent further down.
    TvdxCustomPreviewPages *second = list->Add();
    TvdxCustomPreviewPages *third = list->Add();
    EXPECT_EQ(report->PreviewPages(), first);
    report->SetPreviewPages(second);
    EXPECT_EQ(report->Engine()->PreviewPages(), second) << "the engine follows the current set";
    // The list is first, second, third here and second is current. After the deletion the current
    // set is third, the last one, and not the first.
    list->Delete(second);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(report->PreviewPages(), third) << "the last set becomes current";
    EXPECT_EQ(report->Engine()->PreviewPages(), third);

    // Deleting another set keeps the current one current.
    TvdxCustomPreviewPages *fourth = list->AddAsCurrent();
    EXPECT_EQ(report->PreviewPages(), fourth);
    // Removes a set that is not current, which leaves first and fourth in the list.
    list->Delete(third);
    EXPECT_EQ(report->PreviewPages(), fourth);

    // Main moves a set to the front; Clear keeps only the first.
    report->SetMainPreviewPages(fourth);
    EXPECT_EQ(list->Main(), fourth);
    EXPECT_EQ(report->PreviewPages(), fourth);
    // The move has made the order fourth, first. Clearing therefore drops first, and the current
    // set needs no change.
    list->Clear();
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(report->PreviewPages(), fourth);
}

// The script is prepared before the new set is added, so its variables must be updated by the
// change of the current set and not just filled once at preparation.
TEST_F(EntryPointsTest, CurrentSetIsWhatTheScriptSees)
{
    ASSERT_TRUE(report->PrepareScript());
    TvdxCustomPreviewPages *other = report->PreviewPagesList()->AddAsCurrent();
    EXPECT_EQ(report->Script()->FindLocal(QStringLiteral("PreviewPages"))->GetValue().object(), other);
    EXPECT_EQ(report->Script()->FindLocal(QStringLiteral("Outline"))->GetValue().object(), other->Outline());
}

TEST_F(EntryPointsTest, DesignWithoutADesignerDoesNothing)
{
    // The factory is a global that other tests set. If one of them left it behind, a designer
    // would really open here, so the test stops at once.
    ASSERT_FALSE(vdxDesignerClass());
    report->SetModified(true);
    report->DesignReport(true, false);
    EXPECT_TRUE(report->Modified());
    EXPECT_EQ(report->Designer(), nullptr);
    EXPECT_FALSE(report->DesignPreviewPage());
}

TEST_F(EntryPointsTest, ModalDesignerIsStartedAndFreed)
{
    // The counters are static and run on across tests, so the test compares against their values
    // at the start.
    const int created = TvdxStubDesigner::Created, destroyed = TvdxStubDesigner::Destroyed;
    vdxDesignerClass() = [](QWidget *owner, TvdxReport *r, bool preview) -> TvdxCustomDesigner * {
        return new TvdxStubDesigner(owner, r, preview);
    };
    report->SetModified(true);
    report->DesignReport(true, false);
    // Emptied again before the test ends, because the test above requires that no factory is set.
    vdxDesignerClass() = nullptr;
    EXPECT_EQ(TvdxStubDesigner::Created, created + 1);
    EXPECT_EQ(TvdxStubDesigner::Destroyed, destroyed + 1);
    EXPECT_EQ(TvdxStubDesigner::LastStartMessages, 1) << "the start message reached the designer";
    EXPECT_EQ(report->Designer(), nullptr);
    EXPECT_FALSE(report->Modified());
}

TEST_F(EntryPointsTest, PreviewPanelAndEditorDesigners)
{
    QList<bool> previewFlags;
    vdxDesignerClass() = [&](QWidget *owner, TvdxReport *r, bool preview) -> TvdxCustomDesigner * {
        previewFlags << preview;
        return new TvdxStubDesigner(owner, r, preview);
    };
    // The factory lambda refers to the local list previewFlags. A failed ASSERT leaves the test
    // early, so a destructor has to empty the global; being declared after the list, it runs while
    // the list still exists.
    struct Reset {
        ~Reset() { vdxDesignerClass() = nullptr; }
    } reset;

    // The preview designer answers the report's modified flag as the designer left it.
    report->SetModified(true);
    EXPECT_FALSE(report->DesignPreviewPage());
    EXPECT_EQ(previewFlags, QList<bool>{true});
    EXPECT_EQ(report->Designer(), nullptr);

    // In a panel: the designer stays open, its controls in the panel, its
    // parent form the panel's window.
    QWidget window;
    // A child of the window, which frees it and is also the parent form expected below.
    auto *panel = new QWidget(&window);
    report->DesignReportInPanel(panel);
    ASSERT_NE(report->Designer(), nullptr);
    EXPECT_EQ(report->Designer()->ParentForm, &window);
    EXPECT_EQ(previewFlags.size(), 2);
    // While it is open the other entry points do nothing.
    report->DesignReport(true, false);
    // Answers false at once; the count of 2 shows that the factory was not called for either
    // attempt.
    EXPECT_FALSE(report->DesignPreviewPage());
    EXPECT_EQ(previewFlags.size(), 2);
    // A designer in a panel is not freed by the call that opened it, so the test ends it and then
    // clears the report's pointer. With one still open, the last check would pass merely because
    // the entry points are blocked.
    delete report->Designer();
    report->SetDesigner(nullptr);

    // The editor road opens only for the report editor.
    QObject designerIntf, notTheEditor;
    report->DesignReport(&designerIntf, &notTheEditor);
    EXPECT_EQ(previewFlags.size(), 2);
    EXPECT_EQ(report->Designer(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(EntryPointsTest, ShowReportPreparesFromTheTimerAndTheFormFreesItself)
{
    // Counted as a difference, because forms of other tests may be in the same static list.
    const int before = int(TvdxStubPreviewForm::Instances().size());
    int prepared = 0, previews = 0;
    report->OnEndDoc = [&](TvdxReport *) { ++prepared; };
    report->OnPreview = [&](TvdxReport *) { ++previews; };
    report->PreviewOptions()->SetModal(false);
    report->ShowReport(true);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prepared, 0) << "shown first, prepared from the event loop";
    ASSERT_EQ(int(TvdxStubPreviewForm::Instances().size()), before + 1);
    TvdxStubPreviewForm *form = TvdxStubPreviewForm::Instances().last();
    EXPECT_EQ(report->Preview(), form->Preview());
    EXPECT_TRUE(report->Timer()->isActive());
    // Turns the event loop, which the timer needs in order to tick. The timer is stopped
    // afterwards, so one show means one preparation.
    vdtest::waitUntil([&] { return prepared > 0; });
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(report->Timer()->isActive());

    form->close();
    // Closing only schedules the form's deletion. Delivering the event destroys it, and the
    // report's preview pointer is cleared with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(int(TvdxStubPreviewForm::Instances().size()), before);
    EXPECT_EQ(report->Preview(), nullptr);
}

TEST_F(EntryPointsTest, AModalPreviewClosedBeforeTheTimerTicksTakesTheBuildAlong)
{
    // Closed at once (a headless run, a quick user): nothing is built later
    // for a window that is gone, on whatever the report holds by then.
    int begun = 0;
    report->OnBeginDoc = [&](TvdxReport *) { ++begun; };
    report->PreviewOptions()->SetModal(true);
    report->ShowReport(true);
    // Checked without turning the event loop: the timer has to be stopped already when ShowReport
    // returns.
    EXPECT_FALSE(report->Timer()->isActive());
    EXPECT_EQ(begun, 0);
}

TEST_F(EntryPointsTest, AttachedPreviewGetsThePagesAndRefreshes)
{
    TvdxStubPreview preview;
    report->SetPreview(&preview);
    EXPECT_EQ(preview.Calls, QStringList{QStringLiteral("Init")});
    report->PreviewPagesList()->AddAsCurrent();
    EXPECT_EQ(preview.Calls.last(), QStringLiteral("PreviewPagesChanged"));
    report->RefreshActivePreviewedReport();
    EXPECT_TRUE(preview.Calls.contains(QStringLiteral("RefreshReport")));
    // The stub is a local and dies before the fixture's report, so it has to be detached while it
    // still exists.
    report->SetPreview(nullptr);
    EXPECT_EQ(preview.Calls.last(), QStringLiteral("UnInit"));
}

TEST_F(EntryPointsTest, SelectPrinterByName)
{
    auto *printers = new TvdxPrinterSelection;
    printers->Printers = {QStringLiteral("Office"), QStringLiteral("Label-Printer")};
    vdxSetPrinterSelection(printers);
    // Differs from "Label-Printer" in case, yet it selects index 1.
    report->PrintOptions()->SetPrinter(QStringLiteral("label-printer"));
    report->SelectPrinter();
    EXPECT_EQ(vdxPrinterSelection()->PrinterIndex(), 1);
    report->PrintOptions()->SetPrinter(QStringLiteral("Nowhere"));
    report->SelectPrinter();
    // An unknown name leaves the earlier choice in place, so the index is still 1.
    EXPECT_EQ(vdxPrinterSelection()->PrinterIndex(), 1);
    vdxSetPrinterSelection(nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
#include "report/vdxClass_export.h"
#include "report/vdxClass_shape.h"
#include "report/vdxClass_view.h"

namespace {

// A filter that writes nothing and records the calls of the export loop.
class LoopRecorder : public TvdxCustomExportFilter {
public:
    // Created without an owner and outside the registry. Asking for the settings dialog is enough
    // for the export to call ShowModal.
    LoopRecorder() : TvdxCustomExportFilter(nullptr, true) { SetShowDialogOptions(doShowExportSettings); }
    int ShowModal() override
    {
        Log << QStringLiteral("ShowModal");
        // With this answer the export goes on to Start.
        return 1;
    }
    bool Start() override
    {
        Log << QStringLiteral("Start");
        return true;
    }
    void StartPage(TvdxComponent *page, int index) override
    {
        Log << QStringLiteral("StartPage %1 %2").arg(page ? page->Name() : QString()).arg(index);
    }
    void ExportObject(TvdxComponent *obj) override
    {
        // Logged before the checks below, so the object at which the export ends is still in the
        // log.
        Log << obj->Name();
        if (obj->Name() == ThrowAt)
            throw Exception(QStringLiteral("disk full"));
        if (obj->Name() == StopAt)
            SetTerminated(true);
        if (obj->Name() == AbortAt)
            throw EExportTerminated(QStringLiteral("stopped"));
    }
    void FinishPage(TvdxComponent *, int index) override { Log << QStringLiteral("FinishPage %1").arg(index); }
    void Finish() override { Log << QStringLiteral("Finish"); }
    QStringList Log;
    // Three ways to end an export at a named object: an ordinary error, a flag set on a normal
    // return, and the termination exception.
    QString ThrowAt, StopAt, AbortAt;
};

// Adds two prepared pages to the report. Page P0 has a band B0 holding a visible shape S0 and a
// hidden one H0, and P1 follows the same pattern.
class ExportLoopTest : public EntryPointsTest {
protected:
    void SetUp() override
    {
        // Has to come first, because the loop adds its pages to the report created there.
        EntryPointsTest::SetUp();
        for (int p = 0; p < 2; ++p) {
            auto page = std::make_unique<TvdxReportPage>(nullptr);
            page->SetName(QStringLiteral("P%1").arg(p));
            auto *band = new TvdxBand(page.get());
            band->SetName(QStringLiteral("B%1").arg(p));
            band->SetParent(page.get());
            auto *shape = new TvdxShapeView(page.get());
            shape->SetName(QStringLiteral("S%1").arg(p));
            shape->SetParent(band);
            auto *hidden = new TvdxShapeView(page.get());
            hidden->SetName(QStringLiteral("H%1").arg(p));
            hidden->SetVisible(false);
            hidden->SetParent(band);
            // The page set gets a plain pointer while the fixture keeps ownership. Moving the
            // unique_ptr into the vector does not change the page's address.
            report->PreviewPages()->AddPage(page.get());
            pages.push_back(std::move(page));
        }
        filter.SetFileName(dir.file(QStringLiteral("out.bin")));
    }
    void TearDown() override
    {
        // The report's page set points at the pages, so it must be gone before they are freed. The
        // base then finds an empty pointer and just delivers the deferred deletions.
        report.reset();
        pages.clear();
        EntryPointsTest::TearDown();
    }
    vdtest::TempDir dir;
    std::vector<std::unique_ptr<TvdxReportPage>> pages;
    LoopRecorder filter;
};

TEST_F(ExportLoopTest, FilterSeesPagesBackgroundsAndVisibleViews)
{
    EXPECT_TRUE(report->Export(&filter));
    // The background arrives through ExportObject as an object of its own, ahead of the page's
    // views. Bands and hidden views are not passed on, so B0 and H0 are missing.
    EXPECT_EQ(filter.Log, (QStringList{QStringLiteral("ShowModal"), QStringLiteral("Start"), QStringLiteral("StartPage P0 0"),
                                       QStringLiteral("_pagebackground"), QStringLiteral("S0"), QStringLiteral("FinishPage 0"),
                                       QStringLiteral("StartPage P1 1"), QStringLiteral("_pagebackground"),
                                       QStringLiteral("S1"), QStringLiteral("FinishPage 1"), QStringLiteral("Finish")}));
    EXPECT_EQ(filter.Report(), report.get());
}

TEST_F(ExportLoopTest, PageNumbersLimitThePages)
{
    // Page numbers count from 1 while the index given to StartPage counts from 0, so "2" selects
    // P1 with index 1.
    filter.SetPageNumbers(QStringLiteral("2"));
    EXPECT_TRUE(report->Export(&filter));
    EXPECT_FALSE(filter.Log.contains(QStringLiteral("StartPage P0 0")));
    EXPECT_TRUE(filter.Log.contains(QStringLiteral("StartPage P1 1")));
}

TEST_F(ExportLoopTest, FailureStillFinishesAndBecomesAnErrorLine)
{
    filter.ThrowAt = QStringLiteral("S0");
    EXPECT_FALSE(report->Export(&filter));
    // The last two entries show that the open page and the file are still closed after the error,
    // and that page 1 was not begun.
    EXPECT_EQ(filter.Log.mid(filter.Log.size() - 2), (QStringList{QStringLiteral("FinishPage 0"), QStringLiteral("Finish")}));
    EXPECT_EQ(report->Errors(), QStringList{QStringLiteral("disk full")});
}

TEST_F(ExportLoopTest, TerminatedExportAnswersFalse)
{
    // Here the filter only sets its flag and returns normally; the loop notices it and does not go
    // on to the second page.
    filter.StopAt = QStringLiteral("S0");
    EXPECT_FALSE(report->Export(&filter));
    EXPECT_FALSE(filter.Log.contains(QStringLiteral("StartPage P1 1")));
    EXPECT_EQ(filter.Log.last(), QStringLiteral("Finish"));
    EXPECT_FALSE(filter.Terminated()) << "cleared for the next export";

    filter.Log.clear();
    filter.StopAt.clear();
    // The same filter is used again and gets as far as the second page, which it could not do if
    // the earlier stop still held.
    filter.AbortAt = QStringLiteral("S1");
    EXPECT_FALSE(report->Export(&filter));
    EXPECT_EQ(filter.Log.mid(filter.Log.size() - 2), (QStringList{QStringLiteral("FinishPage 1"), QStringLiteral("Finish")}));
    EXPECT_TRUE(report->Errors().isEmpty()) << "a stop is no error";
}

} // namespace
