/*
 * Checks windows that keep their bounds in an ini store and follow the monitor density, and the
 * progress window shown during long runs. PrefForm stands between the tests and the form code: its
 * overrides count or record a call and mostly pass it on to the base class, so a test can see what
 * ran and in which order. Forms are made through vdCreateForm, then driven by hand or by showing
 * and closing them, and the ini file is read back to compare. Density comes from a process-wide
 * provider that PPIScope swaps, so a scope has to be in place before the form is created.
 */
#include "core/vdBaseForm.h"
#include "core/vdxProgress.h"
#include "core/vdxRes.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Fixes the monitor density for the forms of one test.
class PPIScope {
public:
    // The provider answers the same density for whichever widget asks, so results do not depend on
    // the real screen.
    explicit PPIScope(int ppi)
    {
        vdSetWindowPPIProvider([ppi](const QWidget *) { return ppi; });
    }
    // Both settings outlive the test: the provider is global, and forms created under the scope
    // move the shared image density too. Left alone, they would change the sizes later tests see.
    ~PPIScope()
    {
        vdSetWindowPPIProvider(nullptr);
        SetImagesPPI(96);
    }
};

// Keeps the densities it was told, in order, so tests can check how often a form notifies its
// controls as well as the last value.
class AwareChild : public QWidget, public IvdxDPIAwareControl {
public:
    using QWidget::QWidget;
    void DPIChanged(int newPPI) override { told << newPPI; }
    QList<int> told;
};

// The counters go up before the base method runs, so they tell that a step was reached, not that
// it succeeded.
class PrefForm : public TvdxBaseLoadSavePrefForm {
public:
    explicit PrefForm(const QString &iniPath, QWidget *owner = nullptr)
        : TvdxBaseLoadSavePrefForm(owner), m_ini(iniPath)
    {
        // Made after the base constructor has ended, so a density notice sent from inside that
        // constructor could not reach this child.
        child = new AwareChild(this);
    }
    std::unique_ptr<TCustomIniFile> GetPreferencesStorage(bool aDefault) override
    {
        // The default store is built afresh from defaultText at each request, so a test may set
        // the text after creating the form. An empty text means there is no default store.
        if (aDefault)
            return defaultText.isEmpty() ? nullptr : [&] {
                auto mem = std::make_unique<TMemIniFile>();
                mem->SetIniText(defaultText);
                return mem;
            }();
        // An empty path leaves the choice to the base class, which is how the tests reach the
        // owner's store or get none.
        if (m_ini.isEmpty())
            return TvdxBaseLoadSavePrefForm::GetPreferencesStorage(false);
        return std::make_unique<TIniFile>(m_ini);
    }
    void LoadFormPreferences(TCustomIniFile *s, TCustomIniFile *d) override
    {
        ++loads;
        TvdxBaseLoadSavePrefForm::LoadFormPreferences(s, d);
    }
    void SaveFormPreferences(TCustomIniFile *s, TCustomIniFile *d) override
    {
        ++saves;
        TvdxBaseLoadSavePrefForm::SaveFormPreferences(s, d);
    }
    void RestoreFormPreferences(TCustomIniFile *) override { ++restores; }
    QString FormClassName() const override { return QStringLiteral("TPrefForm"); }
    void UpdateFormPPI(int ppi) override
    {
        updates << ppi;
        // Simulates a second density change arriving while the first is being handled. The field
        // is cleared before the nested call; otherwise the update for the second density would
        // start another change, without end. The base update for the first density has not run yet
        // at this point.
        if (reenterWith) {
            const int next = reenterWith;
            reenterWith = 0;
            HandleDPIChanged(next, frameGeometry());
        }
        TvdxBaseLoadSavePrefForm::UpdateFormPPI(ppi);
    }
    // Called here rather than left to a base destructor: virtual calls still reach this class's
    // overrides, and the counters and path still exist. Once this destructor has finished, they
    // would go to the base versions.
    ~PrefForm() override { BeforeDestruction(); }

    AwareChild *child;
    QString defaultText;
    int loads = 0, saves = 0, restores = 0;
    QList<int> updates;
    int reenterWith = 0;

private:
    QString m_ini;
};

// Sizes are stored as if at 96 PPI, positions as they are. At 144, a width of 600 becomes 600 * 96
// / 144 = 400 and a height of 400 becomes 266.67, stored as 267. Loading gives 267 * 1.5 = 400.5,
// which must come back as 400, so that a save and a load do not make the window grow.
TEST(FormPreferences, RoundTripAt96And144)
{
    struct Case { int ppi; int storedWidth; int storedHeight; };
    const Case cases[] = {{96, 600, 400}, {144, 400, 267}};
    for (const Case &c : cases) {
        PPIScope scope(c.ppi);
        vdtest::TempDir dir;
        const QString ini = dir.file("prefs.ini");
        {
            // The inner block destroys this form before the file is read, so the check also covers
            // what destruction does to the store.
            std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(ini));
            EXPECT_EQ(form->CurrentFormPPI(), c.ppi);
            EXPECT_EQ(form->Preferences(), 67u);
            form->move(30, 40);
            form->resize(600, 400);
            form->ProcessPreferences(vdPaSave);
            EXPECT_EQ(form->saves, 1);
        }
        TIniFile store(ini);
        EXPECT_EQ(store.ReadInteger("Form5.TPrefForm", "Width", 0), c.storedWidth) << c.ppi;
        EXPECT_EQ(store.ReadInteger("Form5.TPrefForm", "Height", 0), c.storedHeight) << c.ppi;
        EXPECT_EQ(store.ReadInteger("Form5.TPrefForm", "Left", 0), 30);
        EXPECT_EQ(store.ReadString("Form5.TPrefForm", "Maximized", ""), "0");
        EXPECT_EQ(store.ReadSection("Form5.TPrefForm"),
                  QStringList({"Left", "Top", "Maximized", "Visible", "Dock5", "Width", "Height"}));
        std::unique_ptr<PrefForm> again(vdCreateForm<PrefForm>(ini));
        // A size unlike the stored one, so the 600 x 400 below can only come from loading.
        again->resize(100, 100);
        again->ProcessPreferences(vdPaLoad);
        EXPECT_EQ(again->size(), QSize(600, 400)) << c.ppi;
        EXPECT_EQ(again->pos(), QPoint(30, 40)) << c.ppi;
    }
}

// Stored bounds that no monitor shows are dropped whole: the size is not taken either, though 300
// x 200 would fit. The load still counts as done.
TEST(FormPreferences, BoundsOffEveryMonitorAreIgnored)
{
    vdtest::TempDir dir;
    const QString ini = dir.file("prefs.ini");
    vdtest::writeFile(ini, "[Form5.TPrefForm]\nLeft=5000\nTop=5000\nWidth=300\nHeight=200\n");
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(ini));
    form->move(10, 10);
    form->resize(100, 80);
    form->ProcessPreferences(vdPaLoad);
    EXPECT_EQ(form->pos(), QPoint(10, 10));
    EXPECT_EQ(form->size(), QSize(100, 80));
    EXPECT_TRUE(form->PreferencesLoaded());
}

TEST(FormPreferences, MaximizedAndDefaultStore)
{
    vdtest::TempDir dir;
    const QString ini = dir.file("prefs.ini");
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(ini));
    form->defaultText = "[Form5.TPrefForm]\nLeft=50\nTop=60\nWidth=320\nHeight=240\n";
    form->ProcessPreferences(vdPaLoad); // no section in the store: the default store is read
    EXPECT_EQ(form->pos(), QPoint(50, 60));
    EXPECT_EQ(form->size(), QSize(320, 240));
    // The store now has the form's section, but with Left alone and no other bounds. The maximized
    // state is applied, while the normal position stays at 50, 60 instead of moving to 70.
    vdtest::writeFile(ini, "[Form5.TPrefForm]\nMaximized=1\nLeft=70\n");
    form->ProcessPreferences(vdPaLoad);
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->pos(), QPoint(50, 60));
}

// Each event comes twice while the counters stay at one. A second load would throw away what the
// user did to the window since the first show.
TEST(FormPreferences, AtShowOnceLoadsAtFirstShowAndSavesAtFirstClose)
{
    vdtest::TempDir dir;
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(dir.file("prefs.ini")));
    EXPECT_EQ(form->PreferencesLoadEvent(), peAtShowOnce);
    EXPECT_EQ(form->loads, 0);
    form->show();
    form->close();
    form->show();
    form->close();
    EXPECT_EQ(form->loads, 1);
    EXPECT_EQ(form->saves, 1);
    form.reset(); // saved already: nothing more
    TIniFile store(dir.file("prefs.ini"));
    EXPECT_TRUE(store.SectionExists("Form5.TPrefForm"));
}

TEST(FormPreferences, FailedSaveIsReplacedByRestore)
{
    vdtest::TempDir dir;
    // A plain file stands where the path needs a folder, so the ini file cannot be created and the
    // save has to fail.
    vdtest::writeFile(dir.file("file"), "x");
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(dir.file("file/prefs.ini")));
    // The failure must stay inside ProcessPreferences: it shows as one call of
    // RestoreFormPreferences and an unset saved flag, not as an exception.
    EXPECT_NO_THROW(form->ProcessPreferences(vdPaSave));
    EXPECT_EQ(form->restores, 1);
    EXPECT_FALSE(form->PreferencesSaved());
    // Without any store nothing is loaded or saved.
    std::unique_ptr<PrefForm> top(vdCreateForm<PrefForm>(QString()));
    // With neither a path nor an owner there is no store, so SaveFormPreferences is not even
    // reached.
    top->ProcessPreferences(vdPaSave);
    EXPECT_EQ(top->saves, 0);
}

TEST(FormPreferences, SaveOnAFullDiskKeepsTheOldStore)
{
    vdtest::TempDir dir;
    const QString path = dir.file("prefs.ini");
    // A section the form does not own: if the failed save cut or rewrote the file, its loss would
    // show in the comparison below.
    const QByteArray old("[Other]\nKey=kept\n");
    ASSERT_TRUE(vdtest::writeFile(path, old));
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(path));
    {
        TvdWriteFault fault;
        fault.bytesLeft = 4;
        // The fault lasts only for this block, so the checks after it work on an undisturbed disk.
        TvdScopedWriteFault scope(fault);
        EXPECT_NO_THROW(form->ProcessPreferences(vdPaSave));
    }
    EXPECT_FALSE(form->PreferencesSaved());
    EXPECT_EQ(form->restores, 1);
    EXPECT_EQ(vdtest::readFile(path), old);
    // The store is the only file in the folder: the failed save leaves no partial copy beside it.
    EXPECT_EQ(vdtest::filesIn(dir.path()), QStringList{QStringLiteral("prefs.ini")});
}

TEST(FormPreferences, OwnedFormsUseTheOwnersStore)
{
    vdtest::TempDir dir;
    std::unique_ptr<PrefForm> owner(vdCreateForm<PrefForm>(dir.file("prefs.ini")));
    // The empty path sends the child to the base class's choice of store. Owner and child use the
    // same section name, but the owner has saved nothing yet, so the width of 200 found in its
    // file is the child's.
    auto *child = vdCreateForm<PrefForm>(QString(), owner.get());
    child->resize(200, 100);
    child->ProcessPreferences(vdPaSave);
    EXPECT_EQ(child->saves, 1);
    TIniFile store(dir.file("prefs.ini"));
    EXPECT_EQ(store.ReadInteger("Form5.TPrefForm", "Width", 0), 200);
}

TEST(FormDensity, FormTakesTheMonitorDensityAtConstruction)
{
    PPIScope scope(144);
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(QString()));
    EXPECT_EQ(form->CurrentFormPPI(), 144);
    EXPECT_EQ(form->child->told, QList<int>({144}));
    EXPECT_EQ(GetImageResources()->ImagesPPI(), 144);
    form->AfterConstruction(); // runs once
    EXPECT_EQ(form->child->told, QList<int>({144}));
}

// A change that arrives before the window was ever shown is held back: the form keeps its density
// and the child has heard only the one from construction. Showing applies it, with one more
// notice. Reporting 192 again afterwards changes nothing, so the child's list stays at two.
TEST(FormDensity, ChangeBeforeFirstShowIsAppliedAtShow)
{
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(QString()));
    form->resize(200, 100);
    const int start = form->CurrentFormPPI();
    form->HandleDPIChanged(192, QRect(0, 0, 400, 200));
    EXPECT_EQ(form->CurrentFormPPI(), start);
    EXPECT_EQ(form->child->told.size(), 1);
    form->show();
    EXPECT_EQ(form->CurrentFormPPI(), 192);
    EXPECT_EQ(form->child->told.last(), 192);
    EXPECT_EQ(form->child->told.size(), 2);
    form->HandleDPIChanged(192, QRect());
    EXPECT_EQ(form->child->told.size(), 2);
}

TEST(FormDensity, SecondChangeDuringHandlingRunsAfterTheFirst)
{
    std::unique_ptr<PrefForm> form(vdCreateForm<PrefForm>(QString()));
    form->show();
    // Drops the updates made by construction and the first show, so the list holds only those of
    // the call below.
    form->updates.clear();
    form->reenterWith = 192;
    form->HandleDPIChanged(144, QRect());
    EXPECT_EQ(form->updates, QList<int>({144, 192}));
    // This tells a deferred change from a nested one. Had 192 been applied inside the update to
    // 144, the rest of that update would have run last and could have set the form back to 144.
    EXPECT_EQ(form->CurrentFormPPI(), 192);
    EXPECT_FALSE(form->IsPPIChanging());
    // No PPIScope guards this test, so the shared image density is put back by hand.
    SetImagesPPI(96);
}

TEST(BaseForm, LocalizeControlsByTag)
{
    QWidget root;
    auto *button = new QPushButton("x", &root);
    button->setProperty("Tag", 2);
    auto *label = new QLabel("keep", &root);
    label->setProperty("Tag", 0);
    // A control's Tag picks the text it gets: 2 gives "Cancel", while 0 leaves the control's own
    // text.
    TvdBaseForm::LocalizeControls(&root);
    EXPECT_EQ(button->text(), "Cancel");
    EXPECT_EQ(label->text(), "keep");
}

TEST(ProgressWindow, Geometry)
{
    struct Case { int ppi; QSize size; QRect label; QRect labelHidden; QRect bar; QRect cancel; };
    // The second row is the first times 1.5 with halves cut off: the width 271 becomes 406.5 and
    // so 406, the label's top 15 becomes 22.5 and so 22. Rounding up anywhere in the layout breaks
    // these values.
    const Case cases[] = {
        {96, QSize(271, 101), QRect(16, 15, 237, 20), QRect(16, 35, 237, 20), QRect(16, 37, 237, 17),
         QRect(100, 64, 75, 25)},
        {144, QSize(406, 151), QRect(24, 22, 355, 30), QRect(24, 52, 355, 30), QRect(24, 55, 355, 25),
         QRect(150, 96, 112, 37)},
    };
    for (const Case &c : cases) {
        PPIScope scope(c.ppi);
        std::unique_ptr<TvdxProgress> p(vdCreateForm<TvdxProgress>());
        p->Execute(3, "Working", true, true);
        EXPECT_EQ(p->size(), c.size) << c.ppi;
        EXPECT_EQ(p->LMessage()->geometry(), c.label) << c.ppi;
        EXPECT_EQ(p->Bar()->geometry(), c.bar) << c.ppi;
        EXPECT_EQ(p->CancelB()->geometry(), c.cancel) << c.ppi;
        EXPECT_TRUE(p->CancelB()->isVisible());
        EXPECT_EQ(p->CancelB()->text(), "Cancel");
        // Centred on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(p->pos(), QPoint(screen.left() + (screen.width() - c.size.width()) / 2,
                                   screen.top() + (screen.height() - c.size.height()) / 2));
        // The same window is run again without bar and button; the message then moves down, from
        // 15 to 35 at 96 PPI, and has to be laid out anew.
        p->Execute(3, "Again", false, false);
        EXPECT_FALSE(p->Bar()->isVisible());
        EXPECT_FALSE(p->CancelB()->isVisible());
        EXPECT_EQ(p->LMessage()->geometry(), c.labelHidden) << c.ppi;
        EXPECT_EQ(p->Message(), "Again");
    }
}

TEST(ProgressWindow, TicksCancelAndTheBlockedWindow)
{
    QWidget main;
    main.show();
    QApplication::setActiveWindow(&main);
    // The progress window blocks whichever window is active when it is created, so without this
    // the checks of main would prove nothing.
    ASSERT_EQ(QApplication::activeWindow(), &main);
    std::unique_ptr<TvdxProgress> p(vdCreateForm<TvdxProgress>());
    EXPECT_FALSE(main.isEnabled()); // the window in front is blocked meanwhile
    p->Execute(2, "m", true, true);
    p->Tick();
    p->Tick();
    // One tick more than the maximum of 2: the position stops there instead of running over.
    p->Tick();
    EXPECT_EQ(p->Position(), 2);
    p->Reset();
    EXPECT_EQ(p->Position(), 0);
    EXPECT_FALSE(p->Terminated());
    p->CancelB()->click();
    EXPECT_TRUE(p->Terminated());
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(main.isEnabled());
}

// A run started from an application-modal window: the progress window is
// that window's own (its child, kept above it) and, though the window is
// blocked meanwhile, takes the keyboard and clicks sent through the window
// system, which a window without an owner does not get.
TEST(ProgressWindow, OwnedByTheModalWindowItRunsFrom)
{
    QWidget other;
    other.show();
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    modal.activateWindow();
    // Activation goes through the window system and takes effect later, so the test waits for it
    // before asking for the owner.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modal, vdtest::kEventDeadlineMs));
    EXPECT_EQ(TvdxProgress::OwnerOfRun(), &modal);
    // A window the modal one shuts out is never the owner, active or not.
    other.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(TvdxProgress::OwnerOfRun(), &modal);
    modal.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modal, vdtest::kEventDeadlineMs));

    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel clicked");
        std::unique_ptr<TvdxProgress> p(vdCreateForm<TvdxProgress>(TvdxProgress::OwnerOfRun()));
        EXPECT_EQ(p->parentWidget(), &modal);
        p->Execute(0, "m", true, false);
        // The window handles are compared as well as the widgets: the transient parent is what the
        // window system uses to keep one window above another.
        EXPECT_EQ(p->windowHandle()->transientParent(), modal.windowHandle());
        EXPECT_FALSE(modal.isEnabled());
        EXPECT_TRUE(p->isEnabled());
        if (byKey) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(p.get(), vdtest::kEventDeadlineMs));
            // The key goes to whichever window has the focus, not to the progress window directly,
            // so the test fails if the focus stayed with the modal one.
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        } else {
            // Clicking the window handle instead of the button sends the click through Qt's check
            // for modal windows. The button's centre is therefore mapped to window coordinates.
            QTest::mouseClick(p->windowHandle(), Qt::LeftButton, {},
                              p->CancelB()->mapTo(p.get(), p->CancelB()->rect().center()));
        }
        EXPECT_TRUE(p->Terminated());
        EXPECT_FALSE(p->isVisible());
        EXPECT_TRUE(modal.isEnabled());
    }
    // A window of nobody's stays deaf to the click while the modal one shows.
    std::unique_ptr<TvdxProgress> loose(vdCreateForm<TvdxProgress>());
    loose->Execute(0, "m", true, false);
    QTest::mouseClick(loose->windowHandle(), Qt::LeftButton, {},
                      loose->CancelB()->mapTo(loose.get(), loose->CancelB()->rect().center()));
    EXPECT_FALSE(loose->Terminated());
}

TEST(ProgressWindow, MessagesPaintedAtMostOncePerInterval)
{
    std::unique_ptr<TvdxProgress> p(vdCreateForm<TvdxProgress>());
    p->Execute(0, "Start", true, false);
    EXPECT_EQ(p->LMessage()->text(), "Start") << "the first message shows at once";
    vdtest::PaintCounter counter;
    // Declared after the progress window, the counter is destroyed first, and Qt drops an event
    // filter that no longer exists.
    p->LMessage()->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    // As an export sets it: one message per page, messages processed after each.
    const int pages = 2000;
    for (int i = 1; i <= pages; ++i) {
        p->SetMessage(QStringLiteral("Exporting page %1").arg(i));
        // Message() answers with the new text at once, while the label may still show an older
        // one.
        EXPECT_EQ(p->Message(), QStringLiteral("Exporting page %1").arg(i));
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = clock.elapsed();
    // The limit grows with the measured time, so a slow machine does not fail: a loop lasting ten
    // intervals may paint up to 12 times, against 2000 messages.
    EXPECT_LE(counter.paints, elapsed / TvdxProgress::kMessageInterval + 2) << elapsed << " ms";

    // The last message shows once its interval is over, and cancel still works.
    vdtest::waitUntil([&] { return p->LMessage()->text() == p->Message(); });
    EXPECT_EQ(p->LMessage()->text(), QStringLiteral("Exporting page %1").arg(pages));
    // Set just after the label was updated, so this text may still be waiting when cancel is
    // clicked. The click must work all the same, and the message must not be lost.
    p->SetMessage("Exporting page 1");
    p->CancelB()->click();
    EXPECT_TRUE(p->Terminated());
    EXPECT_EQ(p->Message(), "Exporting page 1");
}

} // namespace
