// Previewing from the designer window and going on editing: every way of
// starting a run (Ctrl+P, File > Preview, Ctrl+P on the code page, Run with a
// breakpoint) shows the report in the preview, puts the design back as it
// was, and leaves the inspector, the report tree and undo working on the
// objects the window now shows. A run stopped by Esc says in the preview
// that its report is incomplete.
#include "DesignerWindowFixture.h"
#include "common/ScriptNilCases.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/trees/vdxReportTree.h"
#include "engine/vdxPreviewPages.h"
#include "preview/vdxTreeView.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "preview/control/vdxPreview.h"

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

const QStringList kChangingScript = {QStringLiteral("begin"), QStringLiteral("  Memo1.Text := 'changed by the run';"),
                             QStringLiteral("end.")};

class DesignerPreviewTest : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetHeight(60);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        memo->SetText(QStringLiteral("Hello"));
        report->SetScriptText(kChangingScript);
        form->ReloadPages(report->Objects().IndexOf(page));
        form->ObjectModified(form);
        QApplication::processEvents();
        // The preview stays up until the report has been built in it, as a
        // user looking at it would.
        TvdxPreviewForm::ShowModalHook() = [this](TvdxPreviewForm *preview) {
            ++previews;
            TvdxCustomPreviewPages *pages =
                preview->PreviewControl() ? preview->PreviewControl()->PreviewPages() : nullptr;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return pages && pages->Count() > 0 && !report->IsReportActionRunning(); },
                vdtest::kEventDeadlineMs))
                << "the preview never held the built pages";
            pagesShown = pages ? pages->Count() : -1;
            textShown = textDuringRun();
            return int(mrOk);
        };
    }
    void TearDown() override
    {
        TvdxPreviewForm::ShowModalHook() = nullptr;
        DesignerWindowFixture::TearDown();
    }
    TvdxMemoView *memo() const { return qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1"))); }
    QString textDuringRun() const { return memo() ? memo()->Text().trimmed() : QString(); }
    TvdxObjectInspector *inspector() const
    {
        return form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
    }
    TvdxReportTreeForm *tree() const
    {
        return form->ReportTree() ? qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget()) : nullptr;
    }
    TvdxScriptDebugger *debugger() const { return form->findChild<TvdxScriptDebugger *>(); }
    // Each node of the report tree clicked in turn (a click may rebuild the tree).
    void clickEveryTreeNode()
    {
        TvdxTreeView *view = tree()->Tree();
        int count = 0;
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            ++count;
        ASSERT_GE(count, 5);
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItemIterator it(view);
            for (int k = 0; k < i && *it; ++k)
                ++it;
            ASSERT_TRUE(*it);
            view->scrollToItem(*it);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(*it).center());
            QApplication::processEvents();
        }
    }
    void selectInTree(const QString &name)
    {
        TvdxTreeView *view = tree()->Tree();
        auto *c = qobject_cast<TvdxComponent *>(report->FindObject(name));
        ASSERT_NE(c, nullptr) << qPrintable(name);
        QTreeWidgetItem *node = tree()->NodeOf(c);
        ASSERT_NE(node, nullptr) << qPrintable(name);
        view->scrollToItem(node);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(node).center());
        QApplication::processEvents();
    }
    void typeIntoInspector(const QString &path, const QString &text)
    {
        TvdxObjectInspector *insp = inspector();
        int row = -1;
        for (int r = 0; r < insp->RowCount() && row < 0; ++r)
            if (insp->RowPath(r) == path)
                row = r;
        ASSERT_GE(row, 0) << qPrintable(path);
        QTest::mouseClick(insp->Grid(), Qt::LeftButton, {},
                          QPoint(20, row * insp->RowHeight() + insp->RowHeight() / 2));
        insp->Edit1()->selectAll();
        QTest::keyClicks(insp->Edit1(), text);
        QTest::keyClick(insp->Edit1(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // A run that failed showed one message, in the words of a preparation
    // that failed and holding says, and nothing reached the preview.
    void expectFailureShown(const QString &says)
    {
        QStringList shown;
        for (const auto &p : ui.Prompts())
            shown << p.text;
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The following error(s) have occured:")))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(says)) << shown[0].toStdString();
        EXPECT_EQ(previews, 0) << "nothing to show";
    }
    int previews = 0;
    int pagesShown = 0;
    QString textShown;
};

TEST_F(DesignerPreviewTest, EveryRoadPreviewsThenEditingGoesOnWithTheRestoredDesign)
{
    struct Road {
        const char *name;
        std::function<void()> run;
        bool endsOnCodePage;
    };
    int pauses = 0;
    const Road roads[] = {
        {"Ctrl+P on the page", [&] { QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier); }, false},
        {"File > Preview", [&] { clickMenu(QStringLiteral("FileMenu"), QStringLiteral("PreviewCmd")); }, false},
        {"Ctrl+P on the code page",
         [&] {
             clickTab(0);
             QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
         },
         true},
        {"Run with a breakpoint, paused, then Ctrl+P",
         [&] {
             clickTab(0);
             auto *memo = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
             ASSERT_NE(memo, nullptr);
             memo->SetPos(3, 2);
             QTest::keyClick(form, Qt::Key_F5);
             ASSERT_EQ(memo->BreakPoints().size(), 1u);
             debugger()->OnPaused = [&](int line) {
                 ++pauses;
                 EXPECT_EQ(line, 2);
                 // Paused: the tools are locked, clicks on them change nothing.
                 QTest::mouseClick(tree()->Tree()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
                 QApplication::processEvents();
                 QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
             };
             QTest::keyClick(form, Qt::Key_F9);
             debugger()->OnPaused = nullptr;
             memo->ToggleBreakPoint(2);
         },
         true},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        // Undo read the report anew: its page is another object now.
        page = qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1")));
        ASSERT_NE(page, nullptr);
        clickTab(report->Objects().IndexOf(page) + 1);
        ASSERT_FALSE(form->CodePageShown());
        previews = 0;
        pagesShown = 0;
        textShown.clear();
        road.run();
        // Back in the window once the preview has gone.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        ASSERT_EQ(previews, 1);
        EXPECT_GE(pagesShown, 1);
        EXPECT_EQ(textShown, QStringLiteral("changed by the run"));
        // The design as before the run, on the page it was shown from.
        ASSERT_NE(memo(), nullptr);
        EXPECT_EQ(textDuringRun(), QStringLiteral("Hello"));
        EXPECT_EQ(form->CodePageShown(), road.endsOnCodePage);
        EXPECT_FALSE(debugger()->ScriptRunning());
        page = qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1")));
        ASSERT_NE(page, nullptr);
        clickTab(report->Objects().IndexOf(page) + 1);

        // Going on: the tree, the inspector and undo work on the new objects.
        clickEveryTreeNode();
        selectInTree(QStringLiteral("Memo1"));
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), memo());
        typeIntoInspector(QStringLiteral("Name"), QStringLiteral("Memo9"));
        ASSERT_NE(report->FindObject(QStringLiteral("Memo9")), nullptr);
        QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(report->FindObject(QStringLiteral("Memo9")), nullptr);
        ASSERT_NE(memo(), nullptr);
        selectInTree(QStringLiteral("Memo1"));
        EXPECT_EQ(form->SelectedObjects()->Items(0), memo());
    }
    EXPECT_EQ(pauses, 1);
}

// A run that fails says why, in the words of a preparation that failed, with
// the place in the script where it knows it; the design comes back.
TEST_F(DesignerPreviewTest, AFailingRunEndsWithItsMessage)
{
    const struct {
        const char *name;
        QStringList script;
        const char *memoText;
        const char *says;
    } cases[] = {
        {"bad expression", {QStringLiteral("begin"), QStringLiteral("end.")}, "[1 +]",
         "Memo1: Error in expression '1 +'"},
        {"nil object in an event",
         {QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvdxComponent);"),
          QStringLiteral("var m: TvdxMemoView;"), QStringLiteral("begin"), QStringLiteral("  m := nil;"),
          QStringLiteral("  m.Clear;"), QStringLiteral("end;"), QStringLiteral("begin"), QStringLiteral("end.")},
         "Hello",
         "Cannot call Clear of a nil object 5:5 in Memo1OnBeforePrint"},
        {"nil object in the main block",
         {QStringLiteral("var m: TvdxMemoView;"), QStringLiteral("begin"), QStringLiteral("  m := nil;"),
          QStringLiteral("  m.Clear;"), QStringLiteral("end.")},
         "Hello",
         "Cannot call Clear of a nil object 4:5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        memo()->SetText(QString::fromLatin1(c.memoText));
        // The event names its handler where the script has one: a missing
        // handler ends the run before it starts.
        const bool handled = c.script.join(u'\n').contains(QLatin1String("Memo1OnBeforePrint"));
        memo()->SetOnBeforePrint(handled ? QStringLiteral("Memo1OnBeforePrint") : QString());
        form->CodeWindow()->SetLines(c.script);
        form->ObjectModified(form);
        ui.ClearPrompts();
        QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(expectFailureShown(QString::fromLatin1(c.says)));
        ASSERT_NE(memo(), nullptr);
        EXPECT_EQ(textDuringRun(), QString::fromLatin1(c.memoText));
    }
}

// Subreports that show a page inside itself once took the designer down
// with the stack: the run is refused before it starts, by the subreports'
// names, on every road to the preview, and the window goes on with the design
// it had.
TEST_F(DesignerPreviewTest, ASubreportCycleIsRefusedAndTheDesignStays)
{
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    auto *rows = new TvdxMasterData(page2);
    rows->SetName(QStringLiteral("MasterData2"));
    rows->SetBounds(0, 50, 300, 30);
    rows->SetRowCount(1);
    auto *back = new TvdxSubreport(rows);
    back->SetName(QStringLiteral("Sub2"));
    back->SetBounds(10, 2, 60, 20);
    back->SetSubPage(page2);
    auto *shows = new TvdxSubreport(report->FindObject(QStringLiteral("ReportTitle1")));
    shows->SetName(QStringLiteral("Sub1"));
    shows->SetBounds(250, 2, 60, 20);
    shows->SetSubPage(page2);
    form->ReloadPages(report->Objects().IndexOf(page));
    form->ObjectModified(form);
    QApplication::processEvents();
    const auto saved = [this] {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        report->SaveToStream(out);
        return out.data();
    };
    const QByteArray before = saved();
    ASSERT_TRUE(before.contains("Sub2"));
    const int tabs = form->Tabs()->count();
    const QImage shownBefore = grab();

    const struct {
        const char *name;
        std::function<void()> run;
    } roads[] = {
        {"Ctrl+P", [&] { QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier); }},
        {"File > Preview", [&] { clickMenu(QStringLiteral("FileMenu"), QStringLiteral("PreviewCmd")); }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        ui.ClearPrompts();
        previews = 0;
        road.run();
        ASSERT_NO_FATAL_FAILURE(
            expectFailureShown(QStringLiteral("Subreports show a page inside itself: Sub1 (Page2) → Sub2 (Page2)")));
        // The window is there with the design it had.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Tabs()->count(), tabs);
        EXPECT_EQ(saved(), before);
        const QImage shownAfter = grab();
        saveGrab(shownAfter, QStringLiteral("subreport-cycle-after-preview.png"));
        EXPECT_EQ(changedPixels(shownBefore, shownAfter), 0);
        ASSERT_NE(report->FindObject(QStringLiteral("Sub1")), nullptr);
        ASSERT_NE(report->FindObject(QStringLiteral("Sub2")), nullptr);
    }
    // Editing goes on: the subreport in the tree is selected and renamed.
    selectInTree(QStringLiteral("Sub2"));
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    typeIntoInspector(QStringLiteral("Name"), QStringLiteral("Sub9"));
    EXPECT_NE(report->FindObject(QStringLiteral("Sub9")), nullptr);
}

// A member of a nil object, read or written in an event handler, ends the
// preview with the run-time error naming the member, its line and column and
// the handler: in every binding module and every script language, where a
// read once gave 0 and a write was dropped while the labels printed.
TEST_F(DesignerPreviewTest, NilObjectMembersEndTheRunWithTheirPlace)
{
    memo()->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
    for (const vdtest::NilMemberCase &c : vdtest::nilMemberCases()) {
        SCOPED_TRACE(vdtest::describe(c));
        report->SetScriptLanguage(c.language);
        form->CodeWindow()->SetLines(vdtest::nilMemberScript(c));
        form->ObjectModified(form);
        ui.ClearPrompts();
        previews = 0;
        QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(expectFailureShown(vdtest::nilMemberError(c)));
    }
}

} // namespace

namespace DesignerPreviewTest_stop {

// A run stopped with Esc in its preview says, beside the page count, that
// the report is incomplete; a run to its end does not.
TEST(DesignerPreviewStop, APreviewStoppedByEscSaysTheReportIsIncomplete)
{
    const struct {
        const char *name;
        int escAtRow; // none: 0
        bool incomplete;
    } cases[] = {{"run to its end", 0, false}, {"stopped by Esc", 60, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUiProvider ui;
        TvdScopedUiProvider scoped(&ui);
        TvdxReport report;
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 0, 700, 20);
        band->SetRowCount(300);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(0, 0, 200, 20);
        memo->SetText(QStringLiteral("[Row]"));
        int rows = 0;
        QPointer<TvdxPreviewForm> shown;
        report.OnGetValue = [&](const QString &name, Variant &value) {
            if (name != QLatin1String("Row"))
                return;
            value = Variant(++rows);
            if (rows == c.escAtRow && shown)
                QTest::keyClick(shown.data(), Qt::Key_Escape);
        };
        QString status;
        int pages = 0;
        // The report is made while its window is up.
        TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
            shown = form;
            form->show();
            TvdxPreview *preview = form->PreviewControl();
            EXPECT_TRUE(vdtest::waitUntil([&] { return preview->PageCount() > 0 && !preview->Running(); }));
            status = form->StatusPanels[0]->text();
            pages = preview->PageCount();
            return int(mrOk);
        };
        report.ShowReport();
        TvdxPreviewForm::ShowModalHook() = nullptr;
        EXPECT_EQ(rows < 300, c.incomplete) << rows;
        EXPECT_TRUE(status.startsWith(QStringLiteral("Page 1 of %1").arg(pages))) << status.toStdString();
        EXPECT_EQ(status.contains(QStringLiteral("incomplete")), c.incomplete) << status.toStdString();
    }
}

} // namespace DesignerPreviewTest_stop
