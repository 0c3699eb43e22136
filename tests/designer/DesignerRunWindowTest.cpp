// Runs from the designer window that go wrong: a report script that loops is
// stopped from the progress window (its Stop button or Esc) and the window
// goes on with its design; a run whose events name handlers the script lacks
// says which; and a double-click on such an event's value makes the handler
// under that name in the report's language.
#include "common/ShownDialogs.h"
#include "designer/DesignerWindowFixture.h"
#include "designer/InspectorClicks.h"
#include "designer/RunStopSupport.h"
#include "core/vdxProgress.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "engine/vdxPreviewPages.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// A report title on the page with the memo Memo1 saying "Hello".
TvdxMemoView *addTitleWithMemo(TvdxReportPage *page)
{
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 0, 700, 60);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(20, 10, 300, 30);
    memo->SetText(QStringLiteral("Hello"));
    return memo;
}

class DesignerRun : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        form->resize(1200, 800);
        addTitleWithMemo(page);
        form->ReloadReport();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        // The preview, when a run gets that far, shows what the script printed.
        TvdxPreviewForm::ShowModalHook() = [this](TvdxPreviewForm *preview) {
            ++previews;
            TvdxCustomPreviewPages *pages = preview->PreviewControl() ? preview->PreviewControl()->PreviewPages() : nullptr;
            EXPECT_TRUE(vdtest::waitUntil([&] { return pages && pages->Count() > 0 && !report->IsReportActionRunning(); }));
            if (TvdxReportPage *shown = pages && pages->Count() > 0 ? pages->GetPage(0) : nullptr)
                for (TvdxComponent *c : shown->GetAllObjects())
                    if (auto *m = qobject_cast<TvdxCustomMemoView *>(c))
                        printed << m->Text().trimmed();
            return int(mrOk);
        };
    }
    void TearDown() override
    {
        TvdxPreviewForm::ShowModalHook() = nullptr;
        DesignerWindowFixture::TearDown();
    }
    TvdxMemoView *memo() const { return qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1"))); }
    TvdxSyntaxMemo *codeEditor() const { return form->CodeWindow()->findChild<TvdxSyntaxMemo *>(); }
    TvdxObjectInspector *inspector() const
    {
        return form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
    }
    // The report page shown and the memo picked on it with the mouse, the
    // inspector on its events tab.
    void pickMemoEvents()
    {
        page = qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1")));
        ASSERT_TRUE(page);
        if (form->CodePageShown())
            clickTab(report->Objects().IndexOf(page) + 1);
        ASSERT_FALSE(form->CodePageShown());
        const QPoint p = at(double(memo()->AbsLeft() + 5), double(memo()->AbsTop() + 5));
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), memo());
        TvdxObjectInspector *insp = inspector();
        QTest::mouseClick(insp->Tabs(), Qt::LeftButton, {}, insp->Tabs()->tabRect(1).center());
        ASSERT_EQ(insp->TabIndex(), 1);
    }
    // The script put in the code editor and the report given its language.
    void useScript(const QString &language, const QStringList &lines)
    {
        report->SetScriptLanguage(language);
        codeEditor()->SetSyntax(language);
        form->CodeWindow()->SetLines(lines);
    }
    QStringList promptTexts() const
    {
        QStringList texts;
        for (const auto &p : ui.Prompts())
            texts << p.text;
        return texts;
    }
    int previews = 0;
    QStringList printed;
};

// An OnBeforePrint handler that never ends, in each language, and a main
// block that never ends.
struct LoopCase {
    const char *name;
    const char *language;
    QStringList script;
    bool inEvent;
};

QList<LoopCase> loopCases()
{
    return {
        {"VevuvaRirivo handler", "VevuvaRirivo",
         {"procedure Memo1OnBeforePrint(Sender: TvdxComponent);", "begin", "  while True do begin end;", "end;", "",
          "begin", "end."},
         true},
        {"D++Edirud handler", "D++Edirud",
         {"void Memo1OnBeforePrint(TvdxComponent Sender)", "{", "  while (true) {}", "}", "", "{", "}"}, true},
        {"DadavOvurid handler", "DadavOvurid",
         {"sub Memo1OnBeforePrint(Sender)", "  while true", "  wend", "end sub"}, true},
        {"JScript handler", "JScript", {"function Memo1OnBeforePrint(Sender)", "{", "  while (true) {}", "}"}, true},
        {"VevuvaRirivo main block", "VevuvaRirivo", {"begin", "  while True do begin end;", "end."}, false},
    };
}

// File > Preview with a script that never ends: the progress window comes up
// over the blocked window (which still paints), and its Stop button, clicked,
// or Esc, pressed, ends the run; the window is then free again, says the run
// was stopped, shows no preview and has its design as before the run.
TEST_F(DesignerRun, AScriptThatLoopsIsStoppedFromTheProgressWindow)
{
    TvdxScriptDebugger *debugger = form->findChild<TvdxScriptDebugger *>();
    ASSERT_TRUE(debugger);
    for (const LoopCase &c : loopCases())
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byKey ? ", Esc" : ", Stop clicked"));
            useScript(QString::fromLatin1(c.language), c.script);
            memo()->SetOnBeforePrint(c.inEvent ? QStringLiteral("Memo1OnBeforePrint") : QString());
            form->ObjectModified(form);
            page = qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1")));
            ASSERT_TRUE(page);
            clickTab(report->Objects().IndexOf(page) + 1);
            const bool modifiedBefore = form->Modified();
            ui.ClearPrompts();
            previews = 0;

            // What the user sees while the script loops, and the stop.
            bool progressShown = false, windowBlocked = false, progressActive = false, progressOwned = false,
                 gaveUp = false;
            QElapsedTimer waited;
            waited.start();
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                TvdxProgress *progress = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *p = qobject_cast<TvdxProgress *>(w); p && p->isVisible())
                        progress = p;
                if (!progress) {
                    // A run that never shows the window is ended here; the test fails.
                    if (waited.elapsed() > vdtest::kEventDeadlineMs) {
                        gaveUp = true;
                        poll.stop();
                        debugger->Stop();
                    }
                    return;
                }
                if (byKey && QApplication::activeWindow() != progress && waited.elapsed() <= vdtest::kEventDeadlineMs)
                    return;
                poll.stop();
                progressShown = true;
                windowBlocked = !form->isEnabled();
                progressActive = QApplication::activeWindow() == progress;
                // The window's own, so kept above it.
                progressOwned = progress->parentWidget() == form &&
                                progress->windowHandle()->transientParent() == form->windowHandle();
                if (!byKey && c.inEvent && std::string(c.language) == "VevuvaRirivo")
                    saveGrab(vdtestStackedWindows({form, progress}), QStringLiteral("run-progress.png"));
                if (byKey) {
                    QTest::keyClick(progress->windowHandle(), Qt::Key_Escape);
                } else {
                    QPushButton *stop = progress->CancelB();
                    const QPoint at = stop->mapTo(progress, stop->rect().center());
                    QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {}, at);
                }
            });
            poll.start();
            clickMenu(QStringLiteral("FileMenu"), QStringLiteral("PreviewCmd"));
            poll.stop();

            EXPECT_TRUE(progressShown);
            EXPECT_FALSE(gaveUp);
            EXPECT_TRUE(windowBlocked);
            EXPECT_TRUE(progressOwned);
            if (byKey) {
                EXPECT_TRUE(progressActive) << "the progress window takes the keys";
            }
            EXPECT_EQ(previews, 0);
            EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("The run was stopped; the design is as it was before it.")});
            // The window goes on with its design as it was.
            EXPECT_FALSE(debugger->ScriptRunning());
            EXPECT_FALSE(form->ScriptRunning());
            EXPECT_TRUE(form->isEnabled());
            EXPECT_EQ(form->Modified(), modifiedBefore);
            ASSERT_TRUE(memo());
            EXPECT_EQ(memo()->Text().trimmed(), QStringLiteral("Hello"));
            EXPECT_EQ(form->CodeWindow()->Lines(), c.script);
            EXPECT_EQ(report->ScriptLanguage(), QString::fromLatin1(c.language));
            for (QWidget *w : QApplication::topLevelWidgets())
                EXPECT_FALSE(qobject_cast<TvdxProgress *>(w) && w->isVisible());
            // And answers: a click on the code page's tab shows it.
            clickTab(0);
            EXPECT_TRUE(form->CodePageShown());
            if (!byKey && !c.inEvent)
                saveGrab(form->grab().toImage(), QStringLiteral("run-stopped.png"));
        }
}

// Esc on the progress window at each of its first event passes, from the
// moment it shows: whether it comes before the handler starts, while it
// loops or after the run last looked, the run ends as stopped. A stop also
// leaves nothing behind: the next run's handlers run (the main blocks here
// are empty, so nothing else clears it).
TEST_F(DesignerRun, AStopWheneverItComesEndsTheRunAndOnlyIt)
{
    for (const LoopCase &c : loopCases()) {
        if (!c.inEvent)
            continue;
        for (int passes = 0; passes < 6; ++passes) {
            SCOPED_TRACE(std::string(c.name) + ", Esc after " + std::to_string(passes) + " passes");
            useScript(QString::fromLatin1(c.language), c.script);
            memo()->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
            form->ObjectModified(form);
            ui.ClearPrompts();
            previews = 0;
            int seen = 0;
            bool sent = false;
            QTimer poll;
            poll.setInterval(0);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *p = qobject_cast<TvdxProgress *>(w); p && p->isVisible() && seen++ == passes) {
                        poll.stop();
                        sent = true;
                        QTest::keyClick(p->windowHandle(), Qt::Key_Escape);
                        return;
                    }
            });
            poll.start();
            clickMenu(QStringLiteral("FileMenu"), QStringLiteral("PreviewCmd"));
            poll.stop();
            ASSERT_TRUE(sent);
            EXPECT_EQ(previews, 0);
            EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("The run was stopped; the design is as it was before it.")});
        }
    }
    // The run after the stops: its handler runs and the preview shows it.
    useScript(QStringLiteral("D++Edirud"), {"void Memo1OnBeforePrint(TvdxComponent Sender)", "{",
                                            "  Memo1.Text = \"from the handler\";", "}", "{", "}"});
    memo()->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
    form->ObjectModified(form);
    ui.ClearPrompts();
    previews = 0;
    printed.clear();
    clickMenu(QStringLiteral("FileMenu"), QStringLiteral("PreviewCmd"));
    EXPECT_EQ(promptTexts(), QStringList());
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(printed.contains(QStringLiteral("from the handler"))) << qPrintable(printed.join(u'|'));
}

// A run whose events name handlers the script does not have (the code was
// cleared, the handler renamed) ends with a message naming each object,
// event and handler, and shows no preview; the handlers that exist run.
TEST_F(DesignerRun, EventsNamingMissingHandlersAreNamed)
{
    auto *band = qobject_cast<TvdxReportTitle *>(report->FindObject(QStringLiteral("ReportTitle1")));
    ASSERT_TRUE(band);
    const struct {
        const char *name;
        const char *language;
        QStringList script;
        const char *memoEvent, *bandEvent; // the handlers the events name
        QStringList said;                  // the message's lines, in any order; none: a preview
    } cases[] = {
        {"code cleared", "VevuvaRirivo", {"begin", "end."}, "Memo1OnBeforePrint", "",
         {"Memo1.OnBeforePrint names the handler Memo1OnBeforePrint, which the script does not have"}},
        {"two missing", "JScript", {"function Other(Sender)", "{", "}"}, "Memo1OnBeforePrint", "Title1OnAfterPrint",
         {"Memo1.OnBeforePrint names the handler Memo1OnBeforePrint, which the script does not have",
          "ReportTitle1.OnAfterPrint names the handler Title1OnAfterPrint, which the script does not have"}},
        {"one of two missing", "DadavOvurid",
         {"sub Memo1OnBeforePrint(Sender)", "  Memo1.Text = \"from the handler\"", "end sub"}, "Memo1OnBeforePrint",
         "BandGone", {"ReportTitle1.OnAfterPrint names the handler BandGone, which the script does not have"}},
        {"all there", "D++Edirud",
         {"void Memo1OnBeforePrint(TvdxComponent Sender)", "{", "  Memo1.Text = \"from the handler\";", "}", "{", "}"},
         "Memo1OnBeforePrint", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useScript(QString::fromLatin1(c.language), c.script);
        memo()->SetOnBeforePrint(QString::fromLatin1(c.memoEvent));
        band->SetOnAfterPrint(QString::fromLatin1(c.bandEvent));
        form->ObjectModified(form);
        ui.ClearPrompts();
        previews = 0;
        printed.clear();
        clickMenu(QStringLiteral("FileMenu"), QStringLiteral("PreviewCmd"));
        band = qobject_cast<TvdxReportTitle *>(report->FindObject(QStringLiteral("ReportTitle1")));
        ASSERT_TRUE(band);
        if (c.said.isEmpty()) {
            EXPECT_EQ(promptTexts(), QStringList());
            EXPECT_EQ(previews, 1);
            EXPECT_TRUE(printed.contains(QStringLiteral("from the handler"))) << qPrintable(printed.join(u'|'));
            continue;
        }
        ASSERT_EQ(ui.Prompts().size(), 1) << qPrintable(promptTexts().join(u'\n'));
        QStringList lines;
        for (const QString &line : ui.Prompts()[0].text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.trimmed();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeFirst(), QStringLiteral("The following error(s) have occured:"));
        QStringList said = c.said;
        said.sort();
        lines.sort();
        EXPECT_EQ(lines.join(u'\n').toStdString(), said.join(u'\n').toStdString());
        EXPECT_EQ(previews, 0);
        // The events still name their handlers.
        EXPECT_EQ(memo()->OnBeforePrint(), QString::fromLatin1(c.memoEvent));
        EXPECT_EQ(band->OnAfterPrint(), QString::fromLatin1(c.bandEvent));
    }
}

// After a change of language clears the code, the objects still name the
// old handlers: a double-click on such a value makes the handler under that
// name, with the parameters of the event's type in the new language, and
// puts the caret in it on the code page; typed into, it runs in the preview.
TEST_F(DesignerRun, ADoubleClickOnAHandlerTheScriptLacksMakesIt)
{
    const struct {
        const char *from, *to;
        const char *heading; // the handler's first line in the new language
        const char *body;
    } cases[] = {
        {"JScript", "VevuvaRirivo", "procedure Memo1OnBeforePrint(Sender: TvdxComponent);",
         "Memo1.Text := 'from VevuvaRirivo';"},
        {"VevuvaRirivo", "D++Edirud", "void Memo1OnBeforePrint(TvdxComponent Sender)", "Memo1.Text = \"from D++Edirud\";"},
        {"D++Edirud", "DadavOvurid", "sub Memo1OnBeforePrint(Sender)", "Memo1.Text = \"from DadavOvurid\""},
        {"DadavOvurid", "JScript", "function Memo1OnBeforePrint(Sender)", "Memo1.Text = \"from JScript\";"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const QString to = QString::fromLatin1(c.to);
        report->SetScriptLanguage(QString::fromLatin1(c.from));
        memo()->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
        // "This will clear all code": yes.
        ASSERT_NO_FATAL_FAILURE(vdxPickScriptLanguage(form, to));
        ASSERT_EQ(memo()->OnBeforePrint(), QStringLiteral("Memo1OnBeforePrint"));

        ASSERT_NO_FATAL_FAILURE(pickMemoEvents());
        ASSERT_NO_FATAL_FAILURE(vdxDoubleClickInspectorValue(form, inspector(), QStringLiteral("OnBeforePrint")));
        ASSERT_TRUE(form->CodePageShown());
        EXPECT_EQ(memo()->OnBeforePrint(), QStringLiteral("Memo1OnBeforePrint"));
        TvdxSyntaxMemo *code = codeEditor();
        const QStringList lines = code->Lines();
        const int heading = int(lines.indexOf(QString::fromLatin1(c.heading)));
        ASSERT_GE(heading, 0) << qPrintable(lines.join(u'\n'));
        EXPECT_EQ(lines.count(QString::fromLatin1(c.heading)), 1);
        // The caret waits in the handler's body, indented.
        EXPECT_EQ(code->GetPos(), QPoint(3, heading + 3));
        EXPECT_TRUE(code->hasFocus());
        if (to == QLatin1String("D++Edirud"))
            saveGrab(form->grab().toImage(), QStringLiteral("stale-handler-made.png"));
        QTest::keyClicks(code, QString::fromLatin1(c.body));

        // The handler runs.
        ui.ClearPrompts();
        previews = 0;
        printed.clear();
        QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(promptTexts(), QStringList());
        EXPECT_EQ(previews, 1);
        EXPECT_TRUE(printed.contains(QStringLiteral("from ") + to)) << qPrintable(printed.join(u'|'));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
    }
}

// The stand-alone designer over a template file, as vd-design opens it: a
// handler that loops typed in, Preview by its key, the run stopped from the
// progress window with Esc or a click on Cancel; the window goes on with the
// typed handler, and Ctrl+S saves it byte for byte as a session without the
// run does.
class StandAloneDesignerRun : public ::testing::Test {
protected:
    void SetUp() override { vdSetSettingsRoot(dir.path() + QStringLiteral("/config")); }
    void TearDown() override { vdSetSettingsRoot(QString()); }

    // A report title with a memo whose OnBeforePrint names the handler.
    QString writeTemplate(const QString &name, const TvdxLoopHandler &h)
    {
        TvdxReport r;
        auto *page = new TvdxReportPage(&r);
        page->SetName(QStringLiteral("Page1"));
        addTitleWithMemo(page)->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
        r.SetScriptLanguage(h.language);
        r.SetScriptText(h.script);
        const QString path = dir.file(name);
        r.SaveToFile(path);
        return path;
    }
    // The window on the file; Act works in it.
    void session(const QString &path, const std::function<void(TvdxDesignerForm *)> &act)
    {
        TvdxReport r;
        r.SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, &r, false);
        r.SetDesigner(form);
        form->FreeOnClose = false;
        form->show();
        const bool loaded = form->LoadFile(path);
        EXPECT_TRUE(loaded);
        form->resize(1200, 800);
        form->activateWindow();
        if (loaded && QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs))
            act(form);
        delete form;
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
};

TEST_F(StandAloneDesignerRun, ALoopIsStoppedFromTheProgressWindowAndTheTypedHandlerKept)
{
    for (const TvdxLoopHandler &h : vdtestLoopHandlers(QStringLiteral("Memo1"))) {
        SCOPED_TRACE(h.language.toStdString());
        const QString unrun = writeTemplate(QStringLiteral("unrun.vd3"), h);
        session(unrun, [&](TvdxDesignerForm *form) {
            vdtestTypeLoop(form, h);
            vdtestPress(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form->Modified());
        });
        const std::string expected = vdtestWithoutMoments(vdtest::readFile(unrun));
        ASSERT_NE(expected.find(h.loop.toHtmlEscaped().toStdString()), std::string::npos) << expected;

        for (const auto how : {TvdxRunStopper::How::Esc, TvdxRunStopper::How::CancelClick}) {
            const bool byKey = how == TvdxRunStopper::How::Esc;
            SCOPED_TRACE(byKey ? "Esc" : "Cancel clicked");
            const QString path = writeTemplate(QStringLiteral("run.vd3"), h);
            session(path, [&](TvdxDesignerForm *form) {
                vdtestStopALoopInTheDesigner(form, h, how, ui,
                                             byKey ? QString() : QStringLiteral("designer-run-%1.png").arg(h.language));
            });
            EXPECT_EQ(vdtestWithoutMoments(vdtest::readFile(path)), expected);
        }
    }
}

TvdxProgress *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TvdxProgress *>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// A message the script shows while its run's progress window shows: the
// box is the progress window's own (a window manager keeps it above it),
// the progress window the designer's, and the box lies clear of the
// progress window on the screen, so that both show whole and Cancel takes
// a click; the designer is blocked meanwhile. Pictured under name.
void expectBoxAboveProgress(QMessageBox *box, TvdxDesignerForm *form, const QString &grabName)
{
    TvdxProgress *progress = shownProgress();
    ASSERT_TRUE(progress) << "no progress window beside the box";
    ASSERT_TRUE(box->windowHandle() && progress->windowHandle());
    EXPECT_EQ(box->windowHandle()->transientParent(), progress->windowHandle()) << "the box is not above the progress window";
    EXPECT_EQ(progress->windowHandle()->transientParent(), form->windowHandle()) << "the progress window left the designer";
    EXPECT_EQ(progress->windowType(), Qt::Dialog) << "a window manager would let the designer cover the progress window";
    EXPECT_EQ(box->windowType(), Qt::Dialog);
    EXPECT_FALSE(box->frameGeometry().intersects(progress->frameGeometry()))
        << "the box and the progress window overlap";
    if (const QScreen *screen = progress->screen()) {
        EXPECT_TRUE(screen->availableGeometry().contains(box->frameGeometry())) << "the box is off the screen";
    }
    EXPECT_TRUE(progress->CancelB()->isVisible());
    EXPECT_FALSE(form->isEnabled()) << "the designer takes input during the run";
    vdtestSaveGrab(vdtestStackedWindows({form, progress, box}), grabName);
}

// A main block that shows a message, run by F9 from the code page: the box
// shows above the progress window and clear of it; Return closes it and the
// run goes on to its end, after which the designer has the keys again.
TEST_F(StandAloneDesignerRun, AScriptsMessageShowsAboveTheProgressWindowClearOfIt)
{
    const QString hello = QStringLiteral("Hello from the script, please read me");
    TvdxReport r;
    auto *page = new TvdxReportPage(&r);
    page->SetName(QStringLiteral("Page1"));
    addTitleWithMemo(page);
    r.SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    r.SetScriptText({QStringLiteral("begin"), QStringLiteral("  ShowMessage('%1');").arg(hello), QStringLiteral("end.")});
    const QString path = dir.file(QStringLiteral("hello.vd3"));
    r.SaveToFile(path);
    int previews = 0;
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *) {
        ++previews;
        return int(mrOk);
    };
    session(path, [&](TvdxDesignerForm *form) {
        QTabBar *tabs = form->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        ASSERT_TRUE(form->CodePageShown());
        vdtest::ShownDialogs shown;
        TvdScopedUiProvider scopedShown(&shown);
        QStringList said;
        QPointer<QMessageBox> handled;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeWindow());
            if (!box || !box->isVisible() || box == handled || QGuiApplication::focusWindow() != box->windowHandle())
                return;
            handled = box;
            said << box->text();
            if (box->text() == hello)
                expectBoxAboveProgress(box, form, QStringLiteral("designer-run-message.png"));
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        poll.start();
        vdtestPress(Qt::Key_F9);
        poll.stop();
        EXPECT_EQ(said, QStringList{hello});
        EXPECT_EQ(previews, 1) << "the run did not go on after the message";
        EXPECT_EQ(shownProgress(), nullptr);
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(QApplication::activeWindow(), form) << "the designer has not the keys again";
    });
    TvdxPreviewForm::ShowModalHook() = nullptr;
}

// A handler that shows a message on each pass of a loop, run by F9 or by
// Preview's key: the boxes come one after the other (Return closes each, and
// the next shows), each above the progress window and clear of it, and
// while one shows the user stops the run with a click on the progress
// window's Cancel, with Ctrl+F2 or with Esc. The box closes at once, no
// other shows, the run ends said to be stopped, and the designer, with the
// keys again, saves the typed handler byte for byte as a session without
// the run does.
TEST_F(StandAloneDesignerRun, ALoopThatShowsAMessageEachPassIsStopped)
{
    const QHash<QString, QString> loops = {{QStringLiteral("VevuvaRirivo"), QStringLiteral("while True do ShowMessage('again');")},
                                           {QStringLiteral("D++Edirud"), QStringLiteral("while (true) ShowMessage(\"again\");")}};
    enum class Stop { CancelClick, CtrlF2, Esc };
    const struct {
        Stop stop;
        const char *name;
    } stops[] = {{Stop::CancelClick, "Cancel clicked"}, {Stop::CtrlF2, "Ctrl+F2"}, {Stop::Esc, "Esc in the box"}};
    const struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
    } runs[] = {{"F9", Qt::Key_F9, Qt::NoModifier}, {"Preview", Qt::Key_P, Qt::ControlModifier}};
    for (TvdxLoopHandler h : vdtestLoopHandlers(QStringLiteral("Memo1"))) {
        SCOPED_TRACE(h.language.toStdString());
        h.loop = loops.value(h.language);
        const QString unrun = writeTemplate(QStringLiteral("unrun.vd3"), h);
        session(unrun, [&](TvdxDesignerForm *form) {
            vdtestTypeLoop(form, h);
            vdtestPress(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form->Modified());
        });
        const std::string expected = vdtestWithoutMoments(vdtest::readFile(unrun));
        for (const auto &run : runs)
            for (const auto &stop : stops) {
                SCOPED_TRACE(run.name);
                SCOPED_TRACE(stop.name);
                const QString path = writeTemplate(QStringLiteral("run.vd3"), h);
                session(path, [&](TvdxDesignerForm *form) {
                    vdtestTypeLoop(form, h);
                    vdtest::ShownDialogs shown;
                    TvdScopedUiProvider scopedShown(&shown);
                    int boxes = 0, boxesAfterStop = 0;
                    bool stopSent = false, forced = false;
                    QStringList said;
                    QPointer<QMessageBox> handled;
                    QElapsedTimer sinceStop;
                    QTimer poll;
                    poll.setInterval(10);
                    QObject::connect(&poll, &QTimer::timeout, [&] {
                        // The boxes take no window's input away: the active one is the box.
                        auto *box = qobject_cast<QMessageBox *>(QApplication::activeWindow());
                        if (stopSent && !forced && sinceStop.elapsed() > vdtest::kEventDeadlineMs) {
                            // The stop did not end the run: ended here, the test fails.
                            forced = true;
                            form->Report()->SetTerminated(true);
                        }
                        if (!box || !box->isVisible() || box == handled || QGuiApplication::focusWindow() != box->windowHandle())
                            return;
                        handled = box;
                        if (box->text() != QLatin1String("again")) {
                            said << box->text();
                            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                            return;
                        }
                        if (forced) {
                            box->reject();
                            return;
                        }
                        if (stopSent) {
                            ++boxesAfterStop;
                            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                            return;
                        }
                        expectBoxAboveProgress(box, form, QString());
                        if (++boxes < 3) {
                            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                            return;
                        }
                        stopSent = true;
                        sinceStop.start();
                        switch (stop.stop) {
                        case Stop::CtrlF2: QTest::keyClick(box->windowHandle(), Qt::Key_F2, Qt::ControlModifier); break;
                        case Stop::Esc: QTest::keyClick(box->windowHandle(), Qt::Key_Escape); break;
                        case Stop::CancelClick:
                            if (TvdxProgress *progress = shownProgress())
                                QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {},
                                                  progress->CancelB()->mapTo(progress, progress->CancelB()->rect().center()));
                            break;
                        }
                    });
                    poll.start();
                    vdtestPress(run.key, run.mods);
                    poll.stop();
                    EXPECT_EQ(boxes, 3) << "the loop's boxes did not come one after the other";
                    EXPECT_TRUE(stopSent);
                    EXPECT_FALSE(forced) << "the stop did not end the run";
                    EXPECT_EQ(boxesAfterStop, 0) << "a box showed after the stop";
                    EXPECT_EQ(said, QStringList{QStringLiteral("The run was stopped; the design is as it was before it.")});
                    EXPECT_EQ(shownProgress(), nullptr);
                    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                    EXPECT_EQ(QApplication::activeWindow(), form) << "the designer has not the keys again";
                    EXPECT_TRUE(form->Modified());
                    vdtestPress(Qt::Key_S, Qt::ControlModifier);
                    EXPECT_FALSE(form->Modified());
                });
                EXPECT_EQ(vdtestWithoutMoments(vdtest::readFile(path)), expected);
            }
    }
}

} // namespace
