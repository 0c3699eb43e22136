// A report debugged in the designer window from a breakpoint to its
// preview, with the keys a user presses: the run stops on the line, the
// watch docked under the editor shows the value there, a step goes on to
// the next line, and the preview shows what the script printed.
#include "designer/TitleWindowFixture.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/commands/vdxCodeToolbar.h"
#include "engine/vdxPreviewPages.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QToolButton>

namespace {

class DebugWindow : public TitleWindowFixture {
protected:
    void SetUp() override
    {
        TitleWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        buildTitle({});
        memo1->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
        showActive();
    }
    void TearDown() override
    {
        TvdxPreviewForm::ShowModalHook() = nullptr;
        TitleWindowFixture::TearDown();
    }
};

// A report debugged from the window: F5 on a line of an OnBeforePrint
// handler sets a breakpoint, F9 runs the report into its preview and the
// run stops on that line; the watch docked under the editor shows the
// variable's value then; F8 steps to the next line, where the value has
// changed; F9 goes on and the preview shows what the handler printed. The
// window takes the keys while the run is paused although the preview is
// modal, and after the run the design is as it was.
TEST_F(DebugWindow, FromABreakpointInAHandlerToThePreview)
{
    report->SetScriptText({QStringLiteral("var n: Integer;"),                                   // 1
                           QString(),                                                            // 2
                           QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvdxComponent);"), // 3
                           QStringLiteral("begin"),                                              // 4
                           QStringLiteral("  n := n + 41;"),                                     // 5
                           QStringLiteral("  Memo1.Text := 'n = ' + IntToStr(n + 1);"),          // 6
                           QStringLiteral("end;"),                                               // 7
                           QString(),                                                            // 8
                           QStringLiteral("begin"),                                              // 9
                           QStringLiteral("  n := 0;"),                                          // 10
                           QStringLiteral("end.")});                                             // 11
    form->ReloadReport();
    QTest::mouseClick(form->Tabs(), Qt::LeftButton, {}, form->Tabs()->tabRect(0).center());
    ASSERT_TRUE(form->CodePageShown());
    TvdxSyntaxMemo *code = codeEditor();
    auto *watches = form->findChild<TvdxWatchForm *>();
    TvdxScriptDebugger *debugger = vdxDesignerDebugger(form);
    ASSERT_TRUE(code && watches && debugger);

    // The watch, typed into the window the watch list's Add button opens.
    ui.OnShowModal = [](QDialog &d) {
        auto *evaluate = qobject_cast<TvdxEvaluateForm *>(&d);
        if (!evaluate || !evaluate->IsWatch())
            return int(QDialog::Rejected);
        QTest::keyClicks(evaluate->ExpressionE, QStringLiteral("n"));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(watches->AddB, Qt::LeftButton, {}, watches->AddB->rect().center());
    ASSERT_EQ(watches->WatchLBCB->count(), 1);
    EXPECT_EQ(watches->WatchLBCB->item(0)->text(), QStringLiteral("n: not accessible"));

    // F5 on the handler's first line.
    code->setFocus();
    code->SetPos(3, 5);
    QTest::keyClick(code, Qt::Key_F5);
    ASSERT_TRUE(code->IsBreakPoint(5));

    // The preview is up, modal, until the report is built in it.
    QStringList printed;
    int previews = 0;
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *preview) {
        ++previews;
        preview->setWindowModality(Qt::ApplicationModal);
        preview->show();
        TvdxCustomPreviewPages *pages = preview->PreviewControl() ? preview->PreviewControl()->PreviewPages() : nullptr;
        EXPECT_TRUE(vdtest::waitUntil([&] { return pages && pages->Count() > 0 && !report->IsReportActionRunning(); }));
        if (TvdxReportPage *shown = pages && pages->Count() > 0 ? pages->GetPage(0) : nullptr)
            for (TvdxComponent *c : shown->GetAllObjects())
                if (auto *m = qobject_cast<TvdxCustomMemoView *>(c))
                    printed << m->Text().trimmed();
        saveGrab(preview->grab().toImage(), QStringLiteral("debug-preview.png"));
        preview->hide();
        return int(mrOk);
    };
    // Where the run stops, what the watch says, and the next key a user presses.
    QList<int> stops;
    QStringList watched;
    bool windowTookKeys = true;
    debugger->OnPaused = [&](int line) {
        stops << line;
        windowTookKeys = windowTookKeys && vdtest::waitUntil([this] { return QApplication::activeWindow() == form; });
        watched << watches->WatchLBCB->item(0)->text();
        if (stops.size() == 1)
            saveGrab(form->grab().toImage(), QStringLiteral("debug-stopped.png"));
        // Through the window system, as a keyboard does: a window under a
        // modal one would not get it.
        QTest::keyClick(form->windowHandle(), stops.size() == 1 ? Qt::Key_F8 : Qt::Key_F9);
        // A key that went nowhere would leave the run paused for good: it
        // ends here instead, and the test fails.
        if (debugger->ScriptStopped()) {
            windowTookKeys = false;
            debugger->Stop();
        }
    };
    QTest::keyClick(code, Qt::Key_F9);
    TvdxPreviewForm::ShowModalHook() = nullptr;
    saveGrab(form->grab().toImage(), QStringLiteral("debug-after.png"));

    EXPECT_EQ(previews, 1);
    EXPECT_EQ(stops, (QList<int>{5, 6}));
    EXPECT_EQ(watched, (QStringList{QStringLiteral("n: 0"), QStringLiteral("n: 41")}));
    EXPECT_TRUE(windowTookKeys);
    EXPECT_TRUE(printed.contains(QStringLiteral("n = 42"))) << qPrintable(printed.join(QLatin1String(" | ")));
    // The run is over: no active line, the design as before it.
    EXPECT_FALSE(form->ScriptRunning());
    EXPECT_EQ(code->ActiveLine(), -1);
    auto *memo = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("original"));
    EXPECT_TRUE(code->IsBreakPoint(5));
    EXPECT_EQ(watches->WatchLBCB->item(0)->text(), QStringLiteral("n: not accessible"));
}

} // namespace
