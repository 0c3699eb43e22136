// A report script that never ends, run from the demo's windows, is stopped
// from its progress window with Esc or a click on Cancel: Design Report opens
// the designer as the demo does (application-modal), and the progress window
// of a run started there is the designer's own, above it and taking its
// keys and clicks; the designer keeps its unsaved edits, which save as they
// would have without the run. Show Report's preview is stopped from its own
// Cancel, and a refresh started in the preview (Page Settings for all pages)
// from the progress window over the preview; so is Select Report's PDF.
#include "DemoFakes.h"
#include "app/uZPLController.h"
#include "designer/RunStopSupport.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/vdxDesgn.h"
#include "preview/control/vdxPreview.h"
#include "preview/vdxPageSettingsForm.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>

namespace {

QByteArray xmlText(const QStringList &lines)
{
    QString s = lines.join(QStringLiteral("\r\n")).toHtmlEscaped();
    s.replace(QStringLiteral("\r"), QStringLiteral("&#13;")).replace(QStringLiteral("\n"), QStringLiteral("&#10;"));
    return s.toUtf8();
}

QList<TvdxLoopHandler> handlers()
{
    return vdtestLoopHandlers(QStringLiteral("SeriaLabel"));
}

class RunStop : public DemoWindowTest {
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        library.exporter = true;
        library.reports = true;
    }
    void TearDown() override
    {
        TvdxDesignerForm::ShowModalHook() = {};
        TvdxPreviewForm::ShowModalHook() = nullptr;
        ui.OnShowModal = nullptr;
        DemoWindowTest::TearDown();
    }

    // The demo's label template under name, its first text bound to the
    // handler of the script given.
    QString writeTemplate(const QString &name, const QString &language, const QStringList &script)
    {
        QByteArray templ = vdtest::readFile(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"));
        const QByteArray script0 = "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"";
        const QByteArray memo = "<TvdxMemoView Name=\"SeriaLabel\"";
        EXPECT_TRUE(templ.contains(script0) && templ.contains(memo));
        templ.replace(script0, "ScriptLanguage=\"" + language.toUtf8() + "\" ScriptText.Text=\"" + xmlText(script) + '"');
        templ.replace(memo, memo + " OnBeforePrint=\"SeriaLabelOnBeforePrint\"");
        const QString path = dir.file(name);
        EXPECT_TRUE(vdtest::writeFile(path, templ));
        return path;
    }
    // The demo's window with that template chosen through Select Report.
    TfrmZPL &chosen(const QString &path)
    {
        window.reset();
        TfrmZPL &w = open();
        w.show();
        QApplication::processEvents();
        QFile::remove(vdChangeFileExt(path, QStringLiteral(".pdf")));
        ui.QueueText(path);
        click(w.SelectR);
        ui.ClearPrompts();
        return w;
    }
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    // Design Report; Act works in the designer while it is shown as the demo
    // shows it, application-modal, and it is closed after.
    void inDesigner(TfrmZPL &w, const std::function<void(TvdxDesignerForm *)> &act)
    {
        bool opened = false;
        TvdxDesignerForm::ShowModalHook() = [&](TvdxDesignerForm *form) {
            opened = true;
            EXPECT_EQ(QApplication::activeModalWidget(), form) << "the demo's designer is modal";
            // As a window manager does with a window that shows.
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
            act(form);
            return int(mrOk);
        };
        click(w.DesignR);
        TvdxDesignerForm::ShowModalHook() = {};
        EXPECT_TRUE(opened);
    }
};

// Demo > Design Report, a handler that loops typed in, Preview by its key:
// the progress window is the designer's (above it, the designer blocked),
// Esc or a click on its Cancel ends the run, and the designer stays open
// with the typed handler, which Ctrl+S saves byte for byte as a session
// without the run saves it.
TEST_F(RunStop, ALoopInTheDemosDesignerIsStoppedFromTheProgressWindow)
{
    for (const TvdxLoopHandler &c : handlers()) {
        SCOPED_TRACE(c.language.toStdString());
        // What the edit saves as without a run.
        const QString unrun = writeTemplate(QStringLiteral("unrun.vd3"), c.language, c.script);
        inDesigner(chosen(unrun), [&](TvdxDesignerForm *form) {
            vdtestTypeLoop(form, c);
            vdtestPress(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form->Modified());
        });
        const std::string expected = vdtestWithoutMoments(vdtest::readFile(unrun));
        ASSERT_NE(expected.find(xmlText({c.loop}).toStdString()), std::string::npos) << expected;

        for (const auto how : {TvdxRunStopper::How::Esc, TvdxRunStopper::How::CancelClick}) {
            const bool byKey = how == TvdxRunStopper::How::Esc;
            SCOPED_TRACE(byKey ? "Esc" : "Cancel clicked");
            const QString path = writeTemplate(QStringLiteral("run.vd3"), c.language, c.script);
            inDesigner(chosen(path), [&](TvdxDesignerForm *form) {
                vdtestStopALoopInTheDesigner(form, c, how, ui,
                                             byKey ? QString() : QStringLiteral("demo-designer-run-%1.png").arg(c.language));
            });
            EXPECT_EQ(vdtestWithoutMoments(vdtest::readFile(path)), expected);
        }
    }
}

// Show Report with a handler that loops: the preview's own Esc, or a click
// on its Close button (Cancel while the report is made), stops the run; the
// preview then shows what was made and closes on the same key.
TEST_F(RunStop, ALoopInTheShownReportIsStoppedFromThePreview)
{
    const TvdxLoopHandler c = handlers().first();
    QStringList script = c.script;
    script.insert(c.openingLine, c.loop);
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel clicked");
        // Chosen while its handler was empty; Show Report reads the file again.
        TfrmZPL &w = chosen(writeTemplate(QStringLiteral("shown.vd3"), c.language, c.script));
        writeTemplate(QStringLiteral("shown.vd3"), c.language, script);
        bool opened = false, sent = false, ended = false, stoppedByIt = false, forced = false;
        TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
            opened = true;
            form->activateWindow();
            // The report is made inside the window's loop: the steps go
            // between its events.
            QTimer poll;
            poll.setInterval(10);
            QElapsedTimer waited;
            waited.start();
            QObject::connect(&poll, &QTimer::timeout, form, [&, form] {
                TvdxPreview *preview = form->PreviewControl();
                if (waited.elapsed() > vdtest::kEventDeadlineMs) {
                    // Never started, or not stopped: ended here, the test fails.
                    if (forced) {
                        poll.stop();
                        form->hide();
                        return;
                    }
                    forced = sent = true;
                    waited.restart();
                    form->Report()->SetTerminated(true);
                    return;
                }
                if (!sent) {
                    if (!preview->Running() || QApplication::activeWindow() != form)
                        return;
                    sent = true;
                    waited.restart();
                    if (byKey)
                        vdtestPress(Qt::Key_Escape);
                    else
                        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                                          form->CancelB->mapTo(form, form->CancelB->rect().center()));
                    return;
                }
                if (preview->Running())
                    return;
                poll.stop();
                ended = true;
                stoppedByIt = form->Report()->Terminated();
                EXPECT_TRUE(form->isVisible());
                // Not running any more, the same key closes the window.
                vdtestPress(Qt::Key_Escape);
            });
            poll.start();
            return form->RunModal();
        };
        click(w.ShowR);
        TvdxPreviewForm::ShowModalHook() = nullptr;
        EXPECT_TRUE(opened);
        EXPECT_TRUE(sent) << "the run never started in the preview";
        EXPECT_TRUE(ended);
        EXPECT_TRUE(stoppedByIt) << "the run ended by the stop";
        EXPECT_FALSE(forced);
    }
}

// Page Settings in the preview, applied to every page, makes the report
// again; its handler loops then. The progress window is the preview's, and
// Esc or a click on its Cancel ends the refresh; the preview stays open.
TEST_F(RunStop, ARefreshThatLoopsIsStoppedFromTheProgressWindowOverThePreview)
{
    const TvdxLoopHandler c = handlers().first();
    QStringList script = c.script;
    script.insert(c.openingLine, QStringLiteral("if Page1.LeftMargin > 0 then %1").arg(c.loop));
    const QString path = writeTemplate(QStringLiteral("refreshed.vd3"), c.language, script);
    for (const auto how : {TvdxRunStopper::How::Esc, TvdxRunStopper::How::CancelClick}) {
        const bool byKey = how == TvdxRunStopper::How::Esc;
        SCOPED_TRACE(byKey ? "Esc" : "Cancel clicked");
        TfrmZPL &w = chosen(path);
        bool opened = false, refreshed = false;
        TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
            opened = true;
            QTimer::singleShot(0, form, [&, form] {
                const auto closed = qScopeGuard([form] { form->close(); });
                TvdxReport *report = form->Report();
                TvdxPreview *preview = form->PreviewControl();
                if (!vdtest::waitUntil([&] { return preview->PageCount() > 0 && !preview->Running(); })) {
                    ADD_FAILURE() << "the preview never made its pages";
                    return;
                }
                ASSERT_FALSE(report->Terminated());
                // The dialog: a left margin, for every page.
                ui.OnShowModal = [&](QDialog &dialog) {
                    auto *settings = qobject_cast<TvdxPageSettingsForm *>(&dialog);
                    EXPECT_TRUE(settings);
                    if (!settings)
                        return int(mrCancel);
                    dialog.show();
                    QApplication::processEvents();
                    settings->MarginLeftE->selectAll();
                    QTest::keyClicks(settings->MarginLeftE, QStringLiteral("1"));
                    QTest::mouseClick(settings->ApplyToAllRB, Qt::LeftButton);
                    EXPECT_TRUE(settings->NeedRebuild());
                    dialog.hide();
                    return int(mrOk);
                };
                TvdxRunStopper stopper(how, [report] { report->SetTerminated(true); });
                stopper.OnShown = [&](TvdxProgress *progress) {
                    vdtestExpectProgressOf(progress, form);
                    if (!byKey)
                        vdtestSaveGrab(vdtestStackedWindows({form, progress}), QStringLiteral("preview-refresh-run.png"));
                };
                QWidget *button = form->ToolBar->widgetForAction(form->PageSettingsB);
                ASSERT_TRUE(button);
                QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                                  button->mapTo(form, button->rect().center()));
                ui.OnShowModal = nullptr;
                refreshed = true;
                EXPECT_TRUE(stopper.Shown()) << "no progress window";
                EXPECT_FALSE(stopper.Forced()) << "the stop did not end the run";
                if (byKey) {
                    EXPECT_TRUE(stopper.HadKeys());
                }
                EXPECT_TRUE(report->Terminated()) << "the run ended by the stop";
                EXPECT_FALSE(preview->Refreshing());
                EXPECT_TRUE(form->isVisible());
                EXPECT_TRUE(form->isEnabled());
                for (QWidget *top : QApplication::topLevelWidgets())
                    EXPECT_FALSE(qobject_cast<TvdxProgress *>(top) && top->isVisible());
            });
            return form->RunModal();
        };
        click(w.ShowR);
        TvdxPreviewForm::ShowModalHook() = nullptr;
        EXPECT_TRUE(opened);
        EXPECT_TRUE(refreshed);
    }
}

// Select Report writes the chosen template's PDF, which makes the report: a
// handler that loops is stopped from the progress window over the demo's
// window, which says the export was stopped and goes on.
TEST_F(RunStop, ALoopInSelectReportsPdfIsStoppedFromTheProgressWindow)
{
    const TvdxLoopHandler c = handlers().last();
    QStringList script = c.script;
    script.insert(c.openingLine, c.loop);
    const QString path = writeTemplate(QStringLiteral("selected.vd3"), c.language, script);
    for (const auto how : {TvdxRunStopper::How::Esc, TvdxRunStopper::How::CancelClick}) {
        const bool byKey = how == TvdxRunStopper::How::Esc;
        SCOPED_TRACE(byKey ? "Esc" : "Cancel clicked");
        window.reset();
        TfrmZPL &w = open();
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, vdtest::kEventDeadlineMs));
        QFile::remove(vdChangeFileExt(path, QStringLiteral(".pdf")));
        ui.ClearPrompts();
        TvdxRunStopper stopper(how, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TvdxProgress *>(top); p && p->isVisible())
                    p->CancelB()->click();
        });
        stopper.OnShown = [&](TvdxProgress *progress) {
            vdtestExpectProgressOf(progress, &w);
            if (!byKey)
                vdtestSaveGrab(vdtestStackedWindows({&w, progress}), QStringLiteral("demo-select-run.png"));
        };
        ui.QueueText(path);
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.SelectR->mapTo(&w, w.SelectR->rect().center()));

        EXPECT_TRUE(stopper.Shown()) << "no progress window";
        EXPECT_FALSE(stopper.Forced()) << "the stop did not end the run";
        if (byKey) {
            EXPECT_TRUE(stopper.HadKeys());
        }
        EXPECT_EQ(messages(), QStringList{QStringLiteral("The PDF export was stopped")});
        EXPECT_FALSE(QFileInfo::exists(vdChangeFileExt(path, QStringLiteral(".pdf"))));
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(w.Controller()->ReportFileName(), path);
        EXPECT_TRUE(w.DesignR->isEnabled());
    }
}

} // namespace
