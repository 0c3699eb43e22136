// The engine inside a real report: the report makes the engine and the store
// through its factories, its script receives the events of the run, text
// objects are filled from data, and a raising script ends the preparation
// with an error line instead of a crash or a half-built run.
#include "common/TestSupport.h"
#include "engine/vdxEngine.h"
#include "engine/vdxPreviewPages.h"
#include "engine/vdxTraceExport.h"
#include "core/vdxVariables.h"
#include "report/vdxClass.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"
#include "script/ov_iinterpreter.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a one-page report with a master band over a three-row database table, runs it with script
// handlers attached, and checks what the run leaves behind. Each test names its handlers on the
// report, page, band or text objects and sets the script text before calling PrepareReport.
// Results come back afterwards by three routes: report variables written by the script's Set, the
// script's own Log variable, and the text lines of a trace export of the prepared pages. The tests
// share the fixture's objects, rebuilt for each test, and the expected values follow from three
// rows of 20 pixels.
class EngineScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and keeps the test body from running, so no test meets the
        // null report, page and row.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        vdxRegisterReportClasses();
        const QString db = dir.file(QStringLiteral("m.db"));
        QProcess p;
        // The arguments go to the tool as a list without a shell, so the quotes in the SQL arrive
        // unchanged.
        p.start(QStringLiteral("sqlite3"), {db, QStringLiteral("create table m(id integer, name text);"
                                                               "insert into m values (1, 'one'), (2, 'two'), "
                                                               "(3, 'three');")});
        // The wait is tested first: the exit code only means something once the tool has started
        // and ended within the deadline.
        ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0);
        query.SetDatabaseFile(db);
        query.SetSQL(QStringLiteral("select * from m"));
        dataSet.SetName(QStringLiteral("MDS"));
        // Expressions and scripts in these tests address the data by this user name, as in
        // <M."id">, not by the name MDS.
        dataSet.SetUserName(QStringLiteral("M"));
        dataSet.SetDataSet(&query);
        report = std::make_unique<TvdxReport>();
        report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        report->EngineOptions()->SetDestroyForms(false);
        report->DataSets()->Add(&dataSet);
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        row = new TvdxMasterData(page);
        row->SetName(QStringLiteral("Row"));
        // The top of 40 does not add to the space used on the page: three rows take 3 x 20 = 60
        // pixels, which the free space check relies on.
        row->SetBounds(0, 40, 300, 20);
        row->SetDataSet(&dataSet);
        // For the first record this text becomes "1: one".
        addMemo(row, "Name", 0, 200, QStringLiteral("[M.\"id\"]: [M.\"name\"]"));
    }
    // A memo 20 pixels high at the top of its band.
    static TvdxMemoView *addMemo(TvdxComponent *band, const char *name, int left, int width, const QString &text)
    {
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QLatin1String(name));
        memo->SetBounds(left, 0, width, 20);
        memo->SetText(text);
        return memo;
    }
    // The marker text for a missing variable keeps "the script has no Log" apart from "Log stayed
    // empty" in a failed comparison.
    QString scriptLog() const
    {
        TovCustomVariable *log = report->Script()->FindLocal(QStringLiteral("Log"));
        return log ? log->GetValue().toString() : QStringLiteral("<no Log>");
    }
    void setScript(const QString &text) { report->SetScriptText(text.split(QLatin1Char('\n'))); }
    // Reads what a handler stored with Set; a handler that runs once per row overwrites its value,
    // so the last row's remains.
    Variant variable(const char *name) const { return report->Variables()->GetVariable(QLatin1String(name)); }
    // Gives the text of the prepared memos in the order they are exported, so it needs a finished
    // run.
    QStringList memoLines()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TvdxTraceExport filter;
        filter.SetStream(&out);
        // EXPECT is used because ASSERT returns without a value, which a function returning a list
        // does not allow.
        EXPECT_TRUE(report->PreviewPages()->Export(&filter));
        QStringList texts;
        for (const QString &l : filter.Lines())
            if (l.startsWith(QLatin1String("ExportObject TvdxMemoView")))
                texts << l.section(QLatin1Char(' '), 7);
        return texts;
    }

    vdtest::TempDir dir;
    // Members are destroyed in reverse order, so the report goes before the data set it points to,
    // then the query, and last the directory holding the database file. Keep this order when
    // adding members.
    TvdxSqlDataSet query;
    TvdxDBDataset dataSet{nullptr};
    std::unique_ptr<TvdxReport> report;
    // The page and the row are created under the report and are not deleted by the fixture.
    TvdxReportPage *page = nullptr;
    TvdxMasterData *row = nullptr;
};

} // namespace

TEST_F(EngineScriptTest, ReportMakesTheEngineAndTheStore)
{
    EXPECT_NE(dynamic_cast<TvdxEngine *>(report->Engine()), nullptr);
    EXPECT_NE(dynamic_cast<TvdxPreviewPages *>(report->PreviewPages()), nullptr);
    // The store must refer to the very engine the report holds, not to a second one.
    EXPECT_EQ(report->PreviewPages()->Engine(), report->Engine());
}

TEST_F(EngineScriptTest, ScriptEventsOfTheRunAndDataInTextObjects)
{
    report->SetOnStartReport(QStringLiteral("Started"));
    report->SetOnStopReport(QStringLiteral("Stopped"));
    page->SetOnBeforePrint(QStringLiteral("PageBefore"));
    row->SetOnBeforePrint(QStringLiteral("RowBefore"));
    row->SetOnAfterPrint(QStringLiteral("RowAfter"));
    // The handlers are found by the names set above, so the main block can stay empty. RowAfter
    // reads the free space once its row is out, which makes the final value the one after row
    // three.
    setScript(QStringLiteral("procedure Started(Sender: Variant); begin Set('Started', 1) end;\n"
                             "procedure PageBefore(Sender: Variant); begin Set('Page', 1) end;\n"
                             "procedure RowBefore(Sender: Variant); begin Set('LastRow', <M.\"id\">) end;\n"
                             "procedure RowAfter(Sender: Variant); begin Set('Free', Engine.FreeSpace) end;\n"
                             "procedure Stopped(Sender: Variant); begin Set('Stopped', 1) end;\n"
                             "begin end."));
    ASSERT_TRUE(report->PrepareReport(true)) << report->ErrorMessage().toStdString();
    EXPECT_EQ(variable("Started").toInt(), 1);
    EXPECT_EQ(variable("Page").toInt(), 1);
    // Ids 1, 2 and 3 are stored in turn under one name, leaving 3.
    EXPECT_EQ(variable("LastRow").toInt(), 3);
    // The last row ends 60 pixels down the printable height.
    EXPECT_NEAR(variable("Free").toDouble(), double(report->Engine()->PageHeight() - 60), 1e-6);
    EXPECT_EQ(variable("Stopped").toInt(), 1);
    EXPECT_EQ(memoLines(), (QStringList{"1: one", "2: two", "3: three"}));
}

// Each object is Self at each step of its output: a before-print handler
// that names another object as Self does not change what the object's own
// expressions and after-data handler see.
TEST_F(EngineScriptTest, SelfIsTheObjectAtEachStepOfItsOutput)
{
    // The text prints the name of whatever Self is when the expression is evaluated, so it would
    // come out as "Plain" if the handler's assignment lasted.
    TvdxMemoView *mark = addMemo(row, "Mark", 200, 50, QStringLiteral("[Self.Name]"));
    mark->SetOnBeforePrint(QStringLiteral("MarkBefore"));
    mark->SetOnAfterData(QStringLiteral("AfterData"));
    TvdxMemoView *plain = addMemo(row, "Plain", 250, 50, QStringLiteral("p"));
    plain->SetOnAfterData(QStringLiteral("AfterData"));
    // MarkBefore logs Self first and only then points it at Plain.
    setScript(QStringLiteral("var Log: String;\n"
                             "procedure MarkBefore(Sender: Variant);\n"
                             "begin Log := Log + 'B' + Self.Name + ' '; Self := Plain end;\n"
                             "procedure AfterData(Sender: Variant);\n"
                             "begin Log := Log + 'D' + Self.Name + ' ' end;\n"
                             "begin end."));
    ASSERT_TRUE(report->PrepareReport(true)) << report->ErrorMessage().toStdString();
    // Each row adds three entries; a Self left over from MarkBefore would turn DMark into DPlain.
    // The first memo has no handlers and logs nothing.
    EXPECT_EQ(scriptLog(), QStringLiteral("BMark DMark DPlain ").repeated(3));
    EXPECT_EQ(memoLines(), (QStringList{"1: one", "Mark", "p", "2: two", "Mark", "p", "3: three", "Mark", "p"}));
}

// What the engine puts out is Self for whatever runs next: a script that
// shows another band meanwhile sees that band's last object, a host hook
// sees the object it is called for, and after the run the host reads the
// last object put out.
TEST_F(EngineScriptTest, SelfIsTheLastObjectPutOutWhenAScriptOrHookRuns)
{
    // This band is put out only when the script calls ShowBand.
    auto *extra = new TvdxChild(page);
    extra->SetName(QStringLiteral("Extra"));
    extra->SetBounds(0, 200, 300, 20);
    addMemo(extra, "Inner", 0, 50, QStringLiteral("x"));
    row->SetOnBeforePrint(QStringLiteral("RowBefore"));
    // Self is read after ShowBand returns, when Inner is the last object put out and the row's own
    // memo is still to come.
    setScript(QStringLiteral("var Log: String;\n"
                             "procedure RowBefore(Sender: Variant);\n"
                             "begin Engine.ShowBand(Extra); Log := Log + Self.Name + ' ' end;\n"
                             "begin end."));
    QStringList hooked;
    // Gives "-" when the variable is missing or holds no component, so a wrong Self shows up as a
    // mismatch instead of a null access.
    auto selfName = [this] {
        TovCustomVariable *v = report->Script()->FindLocal(QStringLiteral("Self"));
        auto *o = qobject_cast<TvdxComponent *>(v ? v->GetValue().object() : nullptr);
        return o ? o->Name() : QStringLiteral("-");
    };
    // The filter drops calls for other kinds of component. The hook refers to locals of this test,
    // so the report must not run again once they are gone.
    report->OnAfterPrint = [&](TvdxReportComponent *c) {
        if (qobject_cast<TvdxMemoView *>(c))
            hooked << c->Name() + QLatin1Char('=') + selfName();
    };
    ASSERT_TRUE(report->PrepareReport(true)) << report->ErrorMessage().toStdString();
    EXPECT_EQ(scriptLog(), QStringLiteral("Inner ").repeated(3));
    QStringList expected;
    // Extra is shown from the row's before-print handler, so Inner precedes Name in each of the
    // three rows.
    for (int i = 0; i < 3; ++i)
        expected << QStringLiteral("Inner=Inner") << QStringLiteral("Name=Name");
    EXPECT_EQ(hooked, expected);
    EXPECT_EQ(selfName(), QStringLiteral("Name"));
}

TEST_F(EngineScriptTest, RaisingScriptsEndWithAnErrorLine)
{
    // Pairs a label for failure messages with the step that attaches Boom to one event.
    struct Case {
        const char *what;
        std::function<void()> wire;
    };
    const Case cases[] = {
        {"start of the report", [&] { report->SetOnStartReport(QStringLiteral("Boom")); }},
        {"band before print", [&] { row->SetOnBeforePrint(QStringLiteral("Boom")); }},
        {"page before print", [&] { page->SetOnBeforePrint(QStringLiteral("Boom")); }},
    };
    for (const Case &c : cases) {
        // All three events are cleared first, so only the one wired by this case can raise.
        report->SetOnStartReport(QString());
        row->SetOnBeforePrint(QString());
        page->SetOnBeforePrint(QString());
        c.wire();
        setScript(QStringLiteral("procedure Boom(Sender: Variant); begin RaiseException('boom') end;\nbegin end."));
        EXPECT_FALSE(report->PrepareReport(true)) << c.what;
        EXPECT_TRUE(report->ErrorMessage().contains(QLatin1String("boom"))) << c.what << ": "
                                                                             << report->ErrorMessage().toStdString();
        EXPECT_FALSE(report->Engine()->Running) << c.what;
        // One page is allowed because the error may come after a page has been started; more would
        // mean the run went on.
        EXPECT_LE(report->PreviewPages()->Count(), 1) << c.what;
    }
    // The same report prepares again once its script is mended.
    setScript(QStringLiteral("procedure Boom(Sender: Variant); begin end;\nbegin end."));
    // The page event is still wired to Boom from the last case, which is why the script keeps that
    // procedure with an empty body.
    ASSERT_TRUE(report->PrepareReport(true)) << report->ErrorMessage().toStdString();
    // One line per row shows that the failed runs left no memos behind.
    EXPECT_EQ(memoLines().size(), 3);
}
