// Running and debugging a report script from the code editor: where a run
// stops (breakpoints, conditions, run to cursor, steps), what a stop shows,
// compile errors, the design restored after a run; the watch, evaluate and
// breakpoint windows; breakpoints and dialects in the settings store.
#include "common/TestSupport.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "script/ov_iinterpreter.h"

#include <QBuffer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A one-page report with a text object, the editor and the debugger.
struct DebuggerFixture : ::testing::Test {
    // Builds the design tree from the outside in (page, band, Memo1), then creates the debugger
    // over the editor and the report. Both the report and the editor are given the same script
    // language, so that what is typed in one can be compiled by the other.
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        memoView = new TvdxMemoView(band);
        memoView->SetName(QStringLiteral("Memo1"));
        memoView->SetText(QStringLiteral("original"));
        report.SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
        editor.SetSyntax(QStringLiteral("VevuvaRirivo"));
        debugger = std::make_unique<TvdxScriptDebugger>(&editor, &report);
        // Called at a stop, with the run still in progress. Something must let the script go on:
        // the test's own onPause if it is set, otherwise RunScript(ssmNone). So RunScript both
        // starts a run and, when called from in here, continues it.
        debugger->OnPaused = [this](int line) {
            stops << line;
            // The active line is noted at the moment of the stop, because it is back to -1 once
            // the run is over.
            activeAtStop << editor.ActiveLine();
            if (onPause)
                onPause(line);
            else
                debugger->RunScript(ssmNone);
        };
    }
    // The debugger holds pointers to the report and the editor. Members are destroyed in reverse
    // order, so it has to stay declared after both of them.
    TvdxReport report;
    TvdxMemoView *memoView = nullptr;
    TvdxSyntaxMemo editor;
    std::unique_ptr<TvdxScriptDebugger> debugger;
    QList<int> stops, activeAtStop;
    // Left empty, a stop is recorded and the run continues. A test that sets it takes over the
    // duty to resume.
    std::function<void(int)> onPause;
};

const QStringList kScript = {
    QStringLiteral("var n: Integer;"),         // 1
    QStringLiteral("procedure Twice;"),        // 2
    QStringLiteral("begin"),                   // 3
    QStringLiteral("  n := n * 2;"),           // 4
    QStringLiteral("end;"),                    // 5
    QStringLiteral("procedure Never;"),        // 6
    QStringLiteral("begin"),                   // 7
    QStringLiteral("  n := -1;"),              // 8
    QStringLiteral("end;"),                    // 9
    QString(),                                 // 10
    QStringLiteral("begin"),                   // 11
    QStringLiteral("  n := 1;"),               // 12
    QStringLiteral("  Twice;"),                // 13
    QStringLiteral("  n := n + 1;"),           // 14
    QStringLiteral("  Memo1.Text := 'changed';"), // 15
    QStringLiteral("end."),                    // 16
};

using Debugger = DebuggerFixture;

// The baseline for the other tests: the script runs to its end in one RunScript call, and an
// active line of -1 means that no line is marked.
TEST_F(Debugger, NoBreakpointsNoStop)
{
    editor.SetLines(kScript);
    debugger->RunScript(ssmNone);
    EXPECT_TRUE(stops.isEmpty());
    EXPECT_FALSE(debugger->ScriptRunning());
    EXPECT_EQ(editor.ActiveLine(), -1);
}

TEST_F(Debugger, BreakpointStopShowsTheLineAndExecutableMarks)
{
    editor.SetLines(kScript);
    editor.AddBreakPoint(14);
    // Starts false and is set inside the stop, so the check after the run also fails if the stop
    // never happened.
    bool runningAtStop = false;
    onPause = [&](int) {
        runningAtStop = debugger->ScriptRunning() && debugger->DesignLocked();
        // GetPos gives the column in x and the line in y, both counted from 1; the caret has moved
        // to the line of the stop.
        EXPECT_EQ(editor.GetPos().y(), 14);
        EXPECT_TRUE(editor.GetRunLine(14));
        EXPECT_TRUE(editor.GetRunLine(12));
        EXPECT_FALSE(editor.GetRunLine(10));
        debugger->RunScript(ssmNone);
    };
    debugger->RunScript(ssmNone);
    EXPECT_EQ(stops, QList<int>({14}));
    EXPECT_EQ(activeAtStop, QList<int>({14}));
    EXPECT_TRUE(runningAtStop);
    EXPECT_EQ(editor.ActiveLine(), -1);
    EXPECT_FALSE(debugger->DesignLocked());
}

TEST_F(Debugger, OnlyABooleanTrueConditionStops)
{
    const struct {
        const char *condition;
        bool stops;
    } cases[] = {{"n = 1", true}, {"n = 5", false}, {"n + 1", false}, {"'True'", false}, {"nosuchname", false}};
    for (const auto &c : cases) {
        editor.SetLines(kScript);
        editor.ClearBreakPoints();
        stops.clear();
        editor.AddBreakPoint(13, QString::fromLatin1(c.condition));
        debugger->RunScript(ssmNone);
        EXPECT_EQ(!stops.isEmpty(), c.stops) << c.condition;
    }
}

TEST_F(Debugger, RunToCursorOnADeadLineLeavesNoMark)
{
    editor.SetLines(kScript);
    editor.SetPos(3, 8);
    debugger->RunToCursor();
    EXPECT_TRUE(stops.isEmpty());
    EXPECT_TRUE(editor.BreakPoints().empty());
    // On a live line it stops once and the mark is gone.
    editor.SetPos(3, 14);
    debugger->RunToCursor();
    EXPECT_EQ(stops, QList<int>({14}));
    EXPECT_TRUE(editor.BreakPoints().empty());
}

TEST_F(Debugger, StepOverStaysInTheSameOrAnOuterScript)
{
    editor.SetLines(kScript);
    editor.AddBreakPoint(13);
    int steps = 0;
    // The counter makes the first two stops ask for another step and the third let the script run
    // on: 13 steps to 14, 14 steps to the next statement, then the rest runs freely. Without such
    // a limit the stepping would go on to the end of the script.
    onPause = [&](int) { debugger->RunScript(++steps < 3 ? ssmStepOver : ssmNone); };
    debugger->RunScript(ssmNone);
    ASSERT_GE(stops.size(), 3);
    EXPECT_EQ(stops[0], 13);
    EXPECT_EQ(stops[1], 14);
    EXPECT_FALSE(stops.contains(4));
    // Trace into goes inside.
    stops.clear();
    steps = 0;
    onPause = [&](int) { debugger->RunScript(++steps < 3 ? ssmStepTraceInto : ssmNone); };
    debugger->RunScript(ssmNone);
    ASSERT_GE(stops.size(), 2);
    EXPECT_TRUE(stops.contains(4)) << stops.size();
}

TEST_F(Debugger, PreviewWhilePausedContinues)
{
    editor.SetLines(kScript);
    editor.AddBreakPoint(12);
    onPause = [&](int) { debugger->Preview(); };
    debugger->RunScript(ssmNone);
    EXPECT_EQ(stops, QList<int>({12}));
    EXPECT_FALSE(debugger->ScriptRunning());
}

TEST_F(Debugger, CompileErrorPutsTheCaretAtItsPlace)
{
    editor.SetLines({QStringLiteral("begin"), QStringLiteral("  x := ;"), QStringLiteral("end.")});
    bool codePage = false;
    debugger->OnShowCodePage = [&] { codePage = true; };
    debugger->RunScript(ssmNone);
    EXPECT_TRUE(stops.isEmpty());
    EXPECT_TRUE(codePage);
    // The caret stands where the script says the error is, line and column.
    ASSERT_NE(report.Script(), nullptr);
    // ErrorPos has the form "line:column". The size is asserted before the parts are used, as
    // reading pos[1] from a shorter list would be invalid.
    const QStringList pos = report.Script()->ErrorPos.split(u':');
    ASSERT_EQ(pos.size(), 2) << qPrintable(report.Script()->ErrorPos);
    EXPECT_EQ(pos[0].toInt(), 2);
    EXPECT_GT(pos[1].toInt(), 1);
    EXPECT_EQ(editor.GetPos(), QPoint(pos[1].toInt(), 2));
    EXPECT_EQ(editor.Message(), report.Script()->ErrorMsg);
    EXPECT_FALSE(editor.Message().isEmpty());
}

TEST_F(Debugger, ARunLeavesTheDesignAsItWas)
{
    editor.SetLines(kScript);
    QString textDuringRun;
    // The run changes the design object (as a script or a dialog may) and
    // adds an object.
    debugger->RunReport = [&](TvdxReport *r) {
        r->PrepareReport();
        if (auto *m = qobject_cast<TvdxMemoView *>(r->FindObject(QStringLiteral("Memo1")))) {
            m->SetText(QStringLiteral("changed"));
            textDuringRun = m->Text();
            auto *extra = new TvdxMemoView(m->Parent());
            extra->SetName(QStringLiteral("Extra1"));
        }
    };
    auto saved = [this] {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        report.SaveToStream(buf);
        // The lambda returns a copy of the byte array, so the result stays valid after buf is
        // gone.
        return buf.data();
    };
    // The editor's lines become the report's script before the run; a
    // template read back has its data page, as the run's snapshot has.
    report.SetScriptText(kScript);
    {
        // QBuffer works on the array it is pointed to, so the bytes need a named variable that
        // lives as long as the reading does.
        QByteArray bytes = saved();
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        report.LoadFromStream(in);
    }
    const QByteArray before = saved();
    debugger->RunScript(ssmNone);
    EXPECT_EQ(saved().toStdString(), before.toStdString());
    // Proves that Memo1 was found and really edited during the run. Without this check the equal
    // bytes above could simply mean that nothing had changed.
    EXPECT_TRUE(textDuringRun.startsWith(QStringLiteral("changed")));
    EXPECT_EQ(report.FindObject(QStringLiteral("Extra1")), nullptr);
    // Looked up by name and not through memoView, which was taken before the template was read
    // back.
    auto *m = qobject_cast<TvdxMemoView *>(report.FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->Text().startsWith(QStringLiteral("original")));
}

TEST_F(Debugger, AnExceptionIsShownAfterTheDesignIsRestored)
{
    editor.SetLines(kScript);
    HeadlessUiProvider ui;
    // While this object lives, messages go to ui, which records them as prompts. It is declared
    // after ui so that it is destroyed first.
    TvdScopedUiProvider scoped(&ui);
    QString textWhenShown;
    // Edits Memo1 and then throws, so the debugger has to handle the exception itself, put the old
    // text back and leave the running state. An exception escaping RunScript would fail the test.
    debugger->RunReport = [&](TvdxReport *r) {
        if (auto *m = qobject_cast<TvdxMemoView *>(r->FindObject(QStringLiteral("Memo1"))))
            m->SetText(QStringLiteral("changed"));
        throw Exception(QStringLiteral("boom"));
    };
    debugger->RunScript(ssmNone);
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_TRUE(ui.Prompts().last().text.contains(QStringLiteral("boom")));
    auto *m = qobject_cast<TvdxMemoView *>(report.FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->Text().startsWith(QStringLiteral("original")));
    EXPECT_FALSE(debugger->ScriptRunning());
}

TEST(DebuggerWindows, WatchesOutsideARun)
{
    TvdxWatchForm w;
    w.AddWatch(QStringLiteral("x"));
    w.AddWatch(QStringLiteral("y"));
    // Changing the watch data does not touch the list box by itself; UpdateWatches writes the
    // texts and check marks anew.
    w.Watches()[1].enabled = false;
    w.UpdateWatches();
    ASSERT_EQ(w.WatchLBCB->count(), 2);
    EXPECT_EQ(w.WatchLBCB->item(0)->text(), QStringLiteral("x: not accessible"));
    EXPECT_EQ(w.WatchLBCB->item(1)->text(), QStringLiteral("y: disabled"));
    EXPECT_EQ(w.WatchLBCB->item(1)->checkState(), Qt::Unchecked);
    // While the script is stopped the value shows.
    TovScript script;
    script.SetSyntaxType(QStringLiteral("VevuvaRirivo"));
    // Sets by hand the two things the form reads when a script is stopped: the script to evaluate
    // in and the running flag. With them "1 + 2" shows its value 3 instead of "not accessible".
    w.FScript = &script;
    w.FScriptRunning = true;
    w.Watches()[0].expression = QStringLiteral("1 + 2");
    w.UpdateWatches();
    EXPECT_EQ(w.WatchLBCB->item(0)->text(), QStringLiteral("1 + 2: 3"));
    // Checking the box enables it again.
    w.WatchLBCB->item(1)->setCheckState(Qt::Checked);
    // The link works in this direction too: a change of the check box is written back to the
    // watch's enabled flag without a call to UpdateWatches.
    EXPECT_TRUE(w.Watches()[1].enabled);
    // The local tab: one empty row without a running procedure.
    w.ListTB->setCurrentIndex(1);
    EXPECT_EQ(w.WatchLB->rowCount(), 1);
    EXPECT_FALSE(w.AddB->isEnabled());
}

// A string result is put in quotes, so 'a' + 'b' shows as 'ab' and cannot be mistaken for a name
// or a number. Booleans, Null and numbers are shown bare.
TEST(DebuggerWindows, EvaluateShowsStringsQuoted)
{
    TovScript script;
    script.SetSyntaxType(QStringLiteral("VevuvaRirivo"));
    TvdxEvaluateForm f;
    f.FScript = &script;
    const struct {
        const char *expr, *shown;
    } cases[] = {{"'a' + 'b'", "'ab'"}, {"1 < 2", "True"}, {"Null", "Null"}, {"2 * 3", "6"}};
    for (const auto &c : cases) {
        f.ExpressionE->setText(QString::fromLatin1(c.expr));
        f.Evaluate();
        EXPECT_EQ(f.ResultM->toPlainText(), QString::fromLatin1(c.shown)) << c.expr;
    }
}

TEST(DebuggerWindows, BreakpointListInAddedOrderAndConditionEdit)
{
    TvdxSyntaxMemo memo;
    memo.SetLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                   QStringLiteral("e"), QStringLiteral("f")});
    TvdxBreakPointsForm form;
    form.SetSynMemo(&memo);
    // With no breakpoints the grid still has one row. A row count of 1 can therefore mean either
    // an empty list or a single breakpoint.
    EXPECT_EQ(form.BreakPGR->rowCount(), 1);
    memo.AddBreakPoint(5);
    memo.AddBreakPoint(2, QStringLiteral("x > 1"));
    ASSERT_EQ(form.BreakPGR->rowCount(), 2);
    EXPECT_EQ(form.BreakPGR->item(0, 1)->text(), QStringLiteral("5"));
    EXPECT_EQ(form.BreakPGR->item(1, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(form.BreakPGR->item(1, 2)->text(), QStringLiteral("x > 1"));
    // Column 0 holds the enabled state as "-1" for on and "0" for off, column 1 the line and
    // column 2 the condition.
    EXPECT_EQ(form.BreakPGR->item(0, 0)->text(), QStringLiteral("-1"));

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    form.BreakPGR->setCurrentCell(1, 2);
    // The answer is queued before EditClick, which asks for it during the call. A cancelled prompt
    // must leave the condition "x > 1" as it was.
    ui.QueueText(QString()); // Cancel
    form.EditClick();
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("Edit condition"));
    EXPECT_EQ(memo.GetBreakPointCondition(2), QStringLiteral("x > 1"));
    ui.QueueText(QStringLiteral("x > 2"));
    form.EditClick();
    EXPECT_EQ(memo.GetBreakPointCondition(2), QStringLiteral("x > 2"));

    form.BreakPGR->setCurrentCell(0, 0);
    form.ToggleEnableClick();
    EXPECT_FALSE(memo.IsActiveBreakPoint(5));
    EXPECT_EQ(form.BreakPGR->item(0, 0)->text(), QStringLiteral("0"));
    // The row is selected again, so the delete does not depend on whether the toggle kept the
    // selection.
    form.BreakPGR->setCurrentCell(0, 0);
    form.DeleteClick();
    EXPECT_FALSE(memo.IsBreakPoint(5));
    EXPECT_EQ(form.BreakPGR->rowCount(), 1);
    form.SetSynMemo(nullptr);
    memo.AddBreakPoint(3);
    EXPECT_EQ(form.BreakPGR->rowCount(), 1);
}

TEST(DebuggerStorage, BreakpointsAndDialectsRoundTrip)
{
    QStringList lines;
    for (int i = 1; i <= 50; ++i)
        lines << QStringLiteral("line %1").arg(i);
    TvdxSyntaxMemo memo;
    memo.SetLines(lines);
    memo.AddBreakPoint(40, QStringLiteral("n > 2"));
    memo.AddBreakPoint(3);
    memo.AddBreakPoint(7, QString(), QStringLiteral("F4"));
    memo.GetBreakPoint(3)->Enabled = false;
    memo.SynDialectStyles().Add()->Name = QStringLiteral("Mine");

    QTemporaryDir dir;
    // Points the settings at a temporary folder, so the test neither reads nor changes the user's
    // own.
    vdSetSettingsRoot(dir.path());
    const QString key = QStringLiteral("\\Software\\Vendari\\Test");
    memo.SaveToIni(key, QStringLiteral("Designer"), QStringLiteral("a.vd3"));

    TvdxSyntaxMemo back;
    back.SetLines(lines);
    back.LoadFromIni(key, QStringLiteral("Designer"), QStringLiteral("a.vd3"));
    ASSERT_EQ(back.BreakPoints().size(), 2u);
    EXPECT_EQ(back.BreakPoints()[0]->Line, 40);
    EXPECT_EQ(back.BreakPoints()[0]->Condition, QStringLiteral("n > 2"));
    EXPECT_TRUE(back.BreakPoints()[0]->Enabled);
    EXPECT_FALSE(back.IsActiveBreakPoint(3));
    EXPECT_FALSE(back.IsBreakPoint(7)); // run-to-cursor marks are not stored
    ASSERT_EQ(back.SynDialectStyles().Count(), 1);
    EXPECT_EQ(back.SynDialectStyles().GetItem(0)->Name, QStringLiteral("Mine"));

    // The script shrank to 30 lines: line 40 is skipped.
    TvdxSyntaxMemo shorter;
    shorter.SetLines(lines.mid(0, 30));
    shorter.LoadFromIni(key, QStringLiteral("Designer"), QStringLiteral("a.vd3"));
    EXPECT_EQ(shorter.BreakPoints().size(), 1u);
    EXPECT_FALSE(shorter.IsBreakPoint(40));
    // Another report file has none.
    shorter.LoadFromIni(key, QStringLiteral("Designer"), QStringLiteral("b.vd3"));
    EXPECT_TRUE(shorter.BreakPoints().empty());
    // The temporary folder is deleted when dir goes out of scope, so the settings must not keep
    // pointing at it for later tests.
    vdSetSettingsRoot(QString());
}

TEST(DebuggerStorage, BrokenEntriesAreSkippedAndMissingEnabledLoadsDisabled)
{
    TMemIniFile ini;
    const QString b = QStringLiteral("D\\BreakPoints\\r.vd3");
    ini.WriteString(b, QStringLiteral("Count"), QStringLiteral("999999999"));
    ini.WriteInteger(b + QStringLiteral("\\BP0"), QStringLiteral("Line"), 2);
    ini.WriteString(b + QStringLiteral("\\BP1"), QStringLiteral("Line"), QStringLiteral("x"));
    ini.WriteInteger(b + QStringLiteral("\\BP2"), QStringLiteral("Line"), 2);
    ini.WriteInteger(b + QStringLiteral("\\BP3"), QStringLiteral("Line"), 3);
    ini.WriteBool(b + QStringLiteral("\\BP3"), QStringLiteral("Enabled"), true);
    TvdxSyntaxMemo memo;
    memo.SetLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    memo.LoadFromStore(ini, QStringLiteral("D"), QStringLiteral("r.vd3"));
    ASSERT_EQ(memo.BreakPoints().size(), 2u);
    EXPECT_FALSE(memo.IsActiveBreakPoint(2));
    EXPECT_TRUE(memo.IsActiveBreakPoint(3));
}

} // namespace

namespace {

TEST(DebuggerStorage, SameFileNameInTwoFoldersKeepsItsOwnBreakpoints)
{
    TMemIniFile ini;
    TvdxSyntaxMemo memo;
    memo.SetLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    memo.AddBreakPoint(1);
    memo.SaveToStore(ini, QStringLiteral("D"), QStringLiteral("/one/r.vd3"));
    memo.ClearBreakPoints();
    memo.AddBreakPoint(2);
    // Saved with backslashes but loaded below with forward slashes: both spellings of the path
    // have to lead to the same entry.
    memo.SaveToStore(ini, QStringLiteral("D"), QStringLiteral("\\two\\r.vd3"));
    memo.LoadFromStore(ini, QStringLiteral("D"), QStringLiteral("/one/r.vd3"));
    ASSERT_EQ(memo.BreakPoints().size(), 1u);
    EXPECT_EQ(memo.BreakPoints()[0]->Line, 1);
    memo.LoadFromStore(ini, QStringLiteral("D"), QStringLiteral("/two/r.vd3"));
    ASSERT_EQ(memo.BreakPoints().size(), 1u);
    EXPECT_EQ(memo.BreakPoints()[0]->Line, 2);
}

} // namespace
