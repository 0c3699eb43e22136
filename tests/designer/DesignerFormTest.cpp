// The designer window over a real report, offscreen: lifecycle and the close
// question, pages and tabs, zoom and units, the status coordinates, guides,
// file commands (templates saved, reloaded and compared) and preferences in
// a temporary settings folder.
#include "common/TestSupport.h"
#include "designer/DesignerMenuClick.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "core/vdGraphic.h"
#include "core/vdPictureCache.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A store over a test-owned in-memory store whose writes fail once armed,
// and that records erased sections.
class FailingStore : public TCustomIniFile {
public:
    // The store keeps references to all three arguments and owns none of them, so the data, the
    // flag and the list must outlive every store built over them.
    FailingStore(TMemIniFile &data, bool &armed, QStringList &erased)
        : TCustomIniFile(QString()), m_data(data), m_armed(armed), m_erased(erased) {}
    QString ReadString(const QString &s, const QString &k, const QString &d) const override
    {
        return m_data.ReadString(s, k, d);
    }
    void WriteString(const QString &s, const QString &k, const QString &v) override
    {
        // The flag is read at each write through a reference, so arming it also reaches stores
        // that were handed out earlier. The throw comes before the data is touched, so a refused
        // write leaves the old value in place.
        if (m_armed)
            throw EIniFileException(QStringLiteral("Unable to write to the settings file"));
        m_data.WriteString(s, k, v);
    }
    // Reads pass straight through whether or not the store is armed; only WriteString fails.
    QStringList ReadSection(const QString &s) const override { return m_data.ReadSection(s); }
    QStringList ReadSections() const override { return m_data.ReadSections(); }
    QStringList ReadSectionValues(const QString &s) const override { return m_data.ReadSectionValues(s); }
    void EraseSection(const QString &s) override
    {
        // An erase is noted and then carried out even while armed. A caller that clears a section
        // before rewriting it would therefore really lose the section, and the list would show it.
        m_erased << s;
        m_data.EraseSection(s);
    }
    void DeleteKey(const QString &s, const QString &k) override { m_data.DeleteKey(s, k); }
    // Nothing is buffered here: each write has already gone to m_data, so there is nothing to
    // flush.
    void UpdateFile() override {}
    QString IniText() const override { return m_data.IniText(); }
    void SetIniText(const QString &t) override { m_data.SetIniText(t); }
    bool SectionExists(const QString &s) const override { return m_data.SectionExists(s); }

private:
    TMemIniFile &m_data;
    bool &m_armed;
    QStringList &m_erased;
};

// A designer whose user preferences live in its own members instead of a file. A test can plant
// values before the window is shown, make the saving fail later, and read what is left after the
// window has closed.
class FailingStoreDesigner : public TvdxDesignerForm {
public:
    using TvdxDesignerForm::TvdxDesignerForm;
    std::unique_ptr<TCustomIniFile> GetPreferencesStorage(bool aDefault) override
    {
        // The default layout still comes from the base class, so only the user's own store can
        // fail.
        if (aDefault)
            return TvdxDesignerForm::GetPreferencesStorage(true);
        // Each call builds a new store that the caller owns. What is written through one is seen
        // by the next, because all of them share the data member of this form.
        return std::make_unique<FailingStore>(data, armed, erased);
    }
    TMemIniFile data;
    bool armed = false;
    QStringList erased;
};

// The captions from left to right, so an index in the list is also the tab's index.
QStringList tabTexts(QTabBar *tabs)
{
    QStringList list;
    for (int i = 0; i < tabs->count(); ++i)
        list << tabs->tabText(i);
    return list;
}

// Gives each test a temporary settings folder, a UI provider that records prompts and plays back
// queued answers, and an empty report. The window is not made here: a test may first prepare the
// report, then calls open(). The raw form pointer belongs to the fixture, so a test that deletes
// the window itself must set form back to null.
class DesignerFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider goes in before the report exists and is removed after the report is gone,
        // so prompts raised by either the window or the report reach ui.
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        report = std::make_unique<TvdxReport>();
        // Preferences go to a file in the temporary folder, so a test starts without stored
        // values, and a window opened again in the same test finds what the first one saved.
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
    }
    void TearDown() override
    {
        // The window goes before the report because it was built on a raw pointer to it. Deleting
        // a null form does nothing, which covers tests that never opened one.
        delete form;
        form = nullptr;
        report.reset();
        vdSetSettingsRoot(QString());
        provider.reset();
    }
    // A window over the report, shown offscreen (preferences and report loaded).
    TvdxDesignerForm *open(bool preview = false)
    {
        // The order matters: the report is told of its designer before the window is shown, since
        // showing it loads the preferences and the report.
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), preview);
        report->SetDesigner(form);
        form->show();
        // Runs the events queued by show(), so a test sees the window after its start-up work and
        // not halfway through.
        QApplication::processEvents();
        return form;
    }
    // Closes as the window's close button would; true when it closed.
    bool closeForm()
    {
        // Without this the window could free itself on closing, and both the checks after the
        // close and the delete in TearDown would use a dead pointer.
        form->FreeOnClose = false;
        return form->close();
    }
    TvdxReportPage *firstReportPage()
    {
        // Takes the first page in report order that is a report page. The data page at index 0
        // fails the cast and is skipped; with no report page at all the result is null.
        for (int i = 0; i < report->PagesCount(); ++i)
            if (auto *p = qobject_cast<TvdxReportPage *>(report->Pages(i)))
                return p;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the folder outlasts everything that may still
    // write into it, and ui outlasts the provider that points to it.
    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
};

// --------------------------------------------------------------- lifecycle

TEST_F(DesignerFormTest, AReportWithoutPagesGetsADataPageAndPage1AndShowsPage1)
{
    open();
    // The code tab has no page of its own, so tab i shows Pages(i - 1): tab 1 is Pages(0), the
    // data page, and tab 2 is Pages(1), here Page1.
    EXPECT_EQ(tabTexts(form->Tabs()), (QStringList{QStringLiteral("Code"), QStringLiteral("Data"), QStringLiteral("Page1")}));
    EXPECT_EQ(form->Tabs()->currentIndex(), 2);
    ASSERT_TRUE(form->Page());
    EXPECT_EQ(form->Page()->Name(), QStringLiteral("Page1"));
    EXPECT_EQ(form->ReloadCount(), 1) << "loaded once";
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - Untitled.vd3"));
}

TEST_F(DesignerFormTest, DesignReportOpensTheWindowOnceAndClosingHandsTheReportBack)
{
    // Here the report makes its own window, so the fixture's form stays null and the test must
    // delete the window itself at the end.
    report->DesignReport(false, false);
    TvdxCustomDesigner *first = report->Designer();
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<TvdxDesignerForm *>(first));
    report->DesignReport(false, false);
    EXPECT_EQ(report->Designer(), first) << "a second DesignReport does nothing";
    QApplication::processEvents();
    // Keeps the closed window alive, so that the delete at the end of the test frees it exactly
    // once.
    static_cast<TvdxDesignerForm *>(first)->FreeOnClose = false;
    first->SetModified(true);
    // The answer has to be queued before close(), because the question is put and answered inside
    // that call.
    ui.QueueAnswer(IDNO);
    EXPECT_TRUE(first->close());
    EXPECT_EQ(report->Designer(), nullptr);
    EXPECT_TRUE(report->Modified() == false) << "No: the report is handed back unmodified";
    delete first;
}

TEST_F(DesignerFormTest, ClosingAsksOnlyWhenModifiedWithTheFileTitle)
{
    open();
    EXPECT_TRUE(closeForm());
    EXPECT_TRUE(ui.Prompts().isEmpty()) << "unmodified: no question";
    // The window must go before the next assignment, which destroys the report it points to.
    delete form;
    form = nullptr;
    report = std::make_unique<TvdxReport>();
    open();
    form->SetModified(true);
    // Cancel refuses the close and leaves the design modified, so the next closeForm() asks again
    // and takes the second queued answer.
    ui.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(closeForm());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).caption, QStringLiteral("Confirm"));
    // The resource text, one blank, the file title and "?".
    EXPECT_EQ(ui.Prompts().at(0).text, QStringLiteral("Save changes to Untitled.vd3?"));
    // No closes the window without saving, and the report then has no designer any more.
    ui.QueueAnswer(IDNO);
    EXPECT_TRUE(closeForm());
    EXPECT_FALSE(report->Designer());
}

TEST_F(DesignerFormTest, APreviewPageDesignerAsksAboutThePreviewPage)
{
    open(true);
    // The design must be marked modified, or closing would ask nothing and there would be no text
    // to check.
    form->SetModified(true);
    ui.QueueAnswer(IDNO);
    EXPECT_TRUE(closeForm());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).text, QStringLiteral("Save changes to preview page?"));
    EXPECT_FALSE(report->Modified()) << "No clears Modified";
}

TEST_F(DesignerFormTest, YesWithAFailingSaveKeepsTheWindowOpen)
{
    open();
    // The hook takes the place of writing a file: its result alone tells the window whether the
    // save worked. False here plays a save that failed.
    form->OnSaveReport = [](TvdxReport *, bool) { return false; };
    form->SetModified(true);
    ui.QueueAnswer(IDYES);
    EXPECT_FALSE(closeForm());
    // The failed save must not clear the flag; the second close depends on it to ask again.
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(report->Designer(), form);
    // A save that works closes, and the caller learns of the modification.
    form->OnSaveReport = [](TvdxReport *, bool) { return true; };
    // The question comes a second time because the design is still modified, so it needs an answer
    // of its own.
    ui.QueueAnswer(IDYES);
    EXPECT_TRUE(closeForm());
    // The report stays marked as modified after Yes, whereas No hands it back unmodified. That is
    // how the caller tells the two apart.
    EXPECT_TRUE(report->Modified());
}

// --------------------------------------------------------------- state

TEST_F(DesignerFormTest, ScaleIsClampedAndShownAsAPercentage)
{
    open();
    // Zero and negative scales fall back to 1, so 0 and -3 both show 100%. The upper limit is 20,
    // so 25 shows 2000%. The text is a whole percentage: 0.333 gives 33%.
    const struct {
        long double in;
        const char *text;
    } cases[] = {{0, "100%"}, {25, "2000%"}, {-3, "100%"}, {1.5L, "150%"}, {0.333L, "33%"}};
    for (const auto &c : cases) {
        form->SetScale(c.in);
        EXPECT_EQ(form->ZoomText(), QString::fromLatin1(c.text)) << double(c.in);
    }
    // Starts exactly on the wheel's lower limit, so one notch down must change nothing and one
    // notch up must move off it.
    form->SetScale(0.3L);
    // An angle delta of 120 is one notch of a common wheel, negative for down. Control is held,
    // which makes the wheel zoom.
    QWheelEvent down(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->Workspace(), &down);
    EXPECT_EQ(form->ZoomText(), QStringLiteral("30%")) << "never below 30 %";
    QWheelEvent up(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->Workspace(), &up);
    // One notch up adds five points, from 30% to 35%.
    EXPECT_EQ(form->ZoomText(), QStringLiteral("35%"));
}

TEST_F(DesignerFormTest, DoubleClickOnTheUnitsPanelCyclesUnitsExceptOnCharacterPages)
{
    open();
    // The units panel is the first label found in the status bar. value(0) gives null when there
    // is none, so the assertion below fails cleanly instead of the test crashing.
    QLabel *units = form->StatusBar()->findChildren<QLabel *>().value(0);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->text(), QStringLiteral("Centimeters"));
    // Three double clicks make a full circle, so the panel is back on centimeters when the
    // character grids are tried below.
    for (const char *next : {"Inches", "Pixels", "Centimeters"}) {
        QTest::mouseDClick(units, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(units->text(), QString::fromLatin1(next));
    }
    // On both character grids the double click is ignored and the units stay at the centimeters
    // left by the loop above.
    for (TvdxGridType grid : {gtChar, gtDialog}) {
        form->Workspace()->SetGridType(grid);
        QTest::mouseDClick(units, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(form->Units(), duCM) << int(grid);
    }
}

TEST_F(DesignerFormTest, TheCodePageShowsTheCaretPositionAndSetSelectionPutsItThere)
{
    // The script is set before the window opens, so that loading the report brings it into the
    // code editor.
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("  x := 1;"), QStringLiteral("end.")});
    open();
    // A null object with a script position leads to the code page. Both points have y = 2, the
    // line number, and the panel shows the line first and the column after it.
    form->SetSelection(nullptr, QString(), QPoint(3, 2), QPoint(4, 2));
    EXPECT_TRUE(form->CodePageShown());
    EXPECT_EQ(form->Coord1(), QStringLiteral("2; 4"));
    EXPECT_EQ(form->CodeWindow()->Lines(), report->ScriptText());
}

TEST_F(DesignerFormTest, APreviewPageDesignerCannotAddOrDropPages)
{
    open(true);
    // CheckOp is false when the operation is not allowed. A preview page designer refuses all four
    // of these but still allows saving.
    for (TvdxDesignerRestriction r : {drDontDeletePage, drDontCreatePage, drDontCreateReport, drDontLoadReport})
        EXPECT_FALSE(form->CheckOp(r));
    EXPECT_TRUE(form->CheckOp(drDontSaveReport));
    const int tab = form->CurrentTab();
    // Tab 0 would be the code page; the request is ignored and the current tab stays.
    form->SelectTab(0);
    EXPECT_EQ(form->CurrentTab(), tab) << "tabs do not change";
}

TEST_F(DesignerFormTest, ReloadPagesPicksThePageByIndex)
{
    open();
    // The argument is a page index, not a tab index. Two negative values are special: -1 shows the
    // code page and -2 the first report page, if there is one.
    form->ReloadPages(99);
    EXPECT_EQ(form->Page(), report->Pages(0)) << "beyond the last page: page 0";
    form->ReloadPages(-1);
    EXPECT_TRUE(form->CodePageShown());
    form->ReloadPages(-2);
    EXPECT_EQ(form->Page()->Name(), QStringLiteral("Page1"));
    // Only a data page: -2 stays on the code page.
    form->Lock();
    // Pages(1) is Page1, so only the data page is left for the next call to find.
    delete report->Pages(1);
    form->ReloadPages(-2);
    EXPECT_TRUE(form->CodePageShown());
}

TEST_F(DesignerFormTest, PageTabsMoveButNeverOntoOrOffTheCodeAndDataTabs)
{
    open();
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    // The new page gets its tab only through this reload. Index 2 is Page2, after Data at 0 and
    // Page1 at 1.
    form->ReloadPages(2);
    ASSERT_EQ(tabTexts(form->Tabs()), (QStringList{"Code", "Data", "Page1", "Page2"}));
    // Both arguments are tab indexes, from and to. A move is refused when either end is the code
    // tab (0) or the data tab (1), and a refused move leaves the design unmodified.
    EXPECT_FALSE(form->MovePageTab(2, 1)) << "onto the data tab";
    EXPECT_FALSE(form->MovePageTab(1, 3)) << "the data tab itself";
    EXPECT_FALSE(form->MovePageTab(0, 2)) << "the code tab";
    EXPECT_FALSE(form->Modified());
    // Tab 3 goes to the place of tab 2, and the page order follows: Page2 moves from Pages(2) to
    // Pages(1), ahead of Page1.
    EXPECT_TRUE(form->MovePageTab(3, 2));
    EXPECT_EQ(tabTexts(form->Tabs()), (QStringList{"Code", "Data", "Page2", "Page1"}));
    EXPECT_EQ(report->Pages(1), page2);
    EXPECT_TRUE(form->Modified());
}

// Templates opened one after another keep the tab bar's tabs where they can:
// more, fewer and renamed pages each show their own captions, the first
// report page is the current tab, and a click on any tab shows its page.
TEST_F(DesignerFormTest, TabsFollowEachTemplateOpenedAndEachClickShowsItsPage)
{
    open();
    // The order of the cases matters, since each template is opened over the tabs left by the one
    // before. The report pages go from three to one, to four, to the same four, and back to one.
    const struct {
        const char *name;
        QStringList pages;
    } cases[] = {
        {"three pages", {"Page1", "Totals", "Notes"}},
        {"fewer pages", {"Cover"}},
        {"more, renamed", {"Front", "Body", "Back", "Index"}},
        {"same again", {"Front", "Body", "Back", "Index"}},
        {"one page", {"Page1"}},
    };
    for (const auto &c : cases) {
        // A separate report writes the template and is gone at the end of the pass, so what the
        // window shows can only have come from the file.
        TvdxReport source;
        source.SetIniFile(dir.path() + QStringLiteral("/source.ini"));
        (new TvdxDataPage(&source))->SetName(QStringLiteral("Data"));
        for (const QString &name : c.pages)
            (new TvdxReportPage(&source))->SetName(name);
        // Blanks in the case name become underscores: "three pages" is saved as three_pages.vd3.
        const QString file = dir.path() + QStringLiteral("/%1.vd3").arg(QString::fromLatin1(c.name).replace(u' ', u'_'));
        source.SaveToFile(file);
        form->LoadFile(file);
        ASSERT_EQ(report->FileName(), file) << c.name;
        QTabBar *tabs = form->Tabs();
        EXPECT_EQ(tabTexts(tabs), QStringList({QStringLiteral("Code"), QStringLiteral("Data")}) + c.pages) << c.name;
        ASSERT_TRUE(form->Page()) << c.name;
        EXPECT_EQ(form->Page()->Name(), c.pages.first()) << c.name;
        EXPECT_EQ(tabs->currentIndex(), 2) << c.name;
        // The clicks run from the last tab down to tab 0, so each pass ends on the code page. The
        // next template therefore opens from there and must still bring its first report page to
        // the front.
        for (int i = tabs->count() - 1; i >= 0; --i) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            EXPECT_EQ(tabs->currentIndex(), i) << c.name << " tab " << i;
            // Tab 0 has no page to compare, so it is checked by the code page being shown; the
            // other tabs are one ahead of their page index.
            if (i == 0)
                EXPECT_TRUE(form->CodePageShown()) << c.name;
            else
                EXPECT_EQ(form->Page(), report->Pages(i - 1)) << c.name << " tab " << i;
        }
    }
    // Neither loading nor clicking tabs may mark the design modified; if one did, the next
    // LoadFile would have asked about saving.
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

TEST_F(DesignerFormTest, TheScriptRestrictionTurnsTheCodeTabIntoTheDataTab)
{
    open();
    // The restriction is looked up when the tab is selected, so it works on a window that is
    // already open.
    form->Restrictions.insert(drDontEditReportScript);
    form->SelectTab(0);
    // The request for tab 0 ends on Pages(0), the data page, so the script stays out of reach.
    EXPECT_EQ(form->Page(), report->Pages(0));
    form->Restrictions.clear();
    // Goes to Page1 first, so that choosing tab 0 afterwards is a real change of tab.
    form->SelectTab(2);
    form->SelectTab(0);
    EXPECT_TRUE(form->CodePageShown());
}

TEST_F(DesignerFormTest, DraggingShowsTheRectangleInCentimetres)
{
    open();
    form->SetModified(false);
    TvdxReportPage *page = firstReportPage();
    auto *b = new TvdxMasterData(page);
    b->SetName(QStringLiteral("MasterData1"));
    b->SetBounds(0, 100, 0, 100);
    auto *m = new TvdxMemoView(b);
    m->SetName(QStringLiteral("Memo1"));
    // At 3.77953 pixels to the millimetre the memo is at 10 and 5 mm and measures 25 by 5 mm. The
    // panels below show this as 1.00; 0.50 and 2.50; 0.50 cm.
    m->SetBounds(37.7953L, 18.89765L, 94.48825L, 18.89765L);
    form->ReloadObjects(true);
    TDesignerWorkspace *ws = form->Workspace();
    // A point 10 pixels right of and 5 below the memo's corner, well inside it. Workspace
    // positions are absolute, so AbsLeft and AbsTop are used and not the offsets within the band.
    const QPoint p(int(m->AbsLeft()) + 10, int(m->AbsTop()) + 5);
    // The pointer first arrives over the memo with no button held, as it would in real use, before
    // the press begins the drag.
    QMouseEvent mv(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(ws, &mv);
    QTest::mousePress(ws, Qt::LeftButton, {}, p);
    const int before = form->ModifyCount();
    // While the button is down the notice is the object's own rectangle.
    form->WorkspaceNotifyPosition(vdRectF(37.7953, 18.89765, 94.48825, 18.89765));
    EXPECT_EQ(form->Coord1(), QStringLiteral("1.00; 0.50 cm"));
    EXPECT_EQ(form->Coord2(), QStringLiteral("2.50; 0.50 cm"));
    // One grid step right.
    const QPoint q = p + QPoint(4, 0);
    // A move during a drag names no button as its cause but reports the left one as held, which is
    // how Qt describes it. The 4 pixels snap to one grid step of 0.1 cm (3.77953 pixels), so the
    // left edge goes from 1.00 to 1.10 cm and the size stays.
    QMouseEvent drag(QEvent::MouseMove, q, ws->mapToGlobal(q), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(ws, &drag);
    EXPECT_EQ(form->Coord1(), QStringLiteral("1.10; 0.50 cm"));
    EXPECT_EQ(form->Coord2(), QStringLiteral("2.50; 0.50 cm"));
    QTest::mouseRelease(ws, Qt::LeftButton, {}, q);
    EXPECT_EQ(form->ModifyCount(), before + 1) << "one per gesture";
}

TEST_F(DesignerFormTest, AClickWithAnArmedClassPutsTheNewObjectIntoTheBandUnderIt)
{
    open();
    TvdxReportPage *page = firstReportPage();
    auto *b = new TvdxMasterData(page);
    b->SetName(QStringLiteral("MasterData1"));
    b->SetBounds(0, 100, 0, 100);
    form->ReloadObjects(true);
    const int before = form->ModifyCount();
    // The new memo's editor opens at once; cancelled, it changes nothing more.
    QStringList editors;
    // The hook must be set before the click, because the editor is modal and opens while the click
    // is still being handled. It notes the dialog's class and answers Cancel in place of a user.
    ui.OnShowModal = [&editors](QDialog &d) {
        editors << QString::fromLatin1(d.metaObject()->className());
        return int(mrCancel);
    };
    TDesignerWorkspace *ws = form->Workspace();
    // The default size is 94.48825 by 18.89765 pixels, that is 2.5 by 0.5 cm. The new memo must
    // come out with exactly this size.
    const QPointF size = form->GetDefaultObjectSize();
    ws->SetInsertion(&TvdxMemoView::staticMetaObject, size.x(), size.y(), 0);
    // 20 pixels below the band's top is inside its height of 100, so the band and not the page
    // must become the parent.
    const QPoint p(100, int(b->AbsTop()) + 20);
    QMouseEvent mv(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(ws, &mv);
    QTest::mousePress(ws, Qt::LeftButton, {}, p);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, p);
    ASSERT_EQ(b->Objects().Count(), 1);
    auto *m = qobject_cast<TvdxMemoView *>(b->Objects()[0]);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->Name().isEmpty());
    EXPECT_NEAR(double(m->Width()), 94.48825, 1e-9);
    EXPECT_NEAR(double(m->Height()), 18.89765, 1e-9);
    // The memo lies where the insertion rectangle was, which need not be the raw pointer position.
    // The absolute top is compared because the memo's own Top counts from its band.
    EXPECT_NEAR(double(m->AbsTop()), double(ws->Insertion().Top), 1e-6);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), m);
    // Placing the object counts as one change, and the cancelled editor adds none.
    EXPECT_EQ(form->ModifyCount(), before + 1);
    EXPECT_TRUE(form->Objects().contains(m));
    EXPECT_EQ(editors, QStringList{QStringLiteral("TvdxMemoEditorForm")});
}

TEST_F(DesignerFormTest, LoadingPutsEveryPictureIntoTheCache)
{
    // The report is built by hand before the window opens, since the test is about what loading
    // does with a picture that is already there.
    report->Clear();
    new TvdxDataPage(report.get());
    auto *page = new TvdxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto *b = new TvdxMasterData(page);
    b->SetName(QStringLiteral("MasterData1"));
    auto *pic = new TvdxPictureView(b);
    pic->SetName(QStringLiteral("Picture1"));
    TBitmap bmp(4, 3);
    pic->Picture()->SetGraphic(&bmp);
    open();
    // The index is the picture's key in the cache. It must be 0 or more before it is used to fetch
    // the stored bytes in the next line.
    ASSERT_GE(pic->ImageIndex(), 0);
    EXPECT_FALSE(form->PictureCache()->Originals().GetBytes(pic->ImageIndex()).isEmpty());
}

TEST_F(DesignerFormTest, DeleteKeyOnAnInheritedObjectSaysWhyAndKeepsTheDesign)
{
    open();
    TvdxReportPage *page = firstReportPage();
    auto *b = new TvdxMasterData(page);
    b->SetName(QStringLiteral("MasterData1"));
    b->SetBounds(0, 100, 0, 100);
    auto *own = new TvdxMemoView(b);
    own->SetName(QStringLiteral("Memo2"));
    auto *inherited = new TvdxMemoView(b);
    inherited->SetName(QStringLiteral("Memo1"));
    // Marks the memo as coming from an ancestor report, which is what forbids deleting it here.
    inherited->SetAncestor(true);
    form->ReloadObjects(true);
    form->SelectedObjects()->Clear();
    // The memo that may go is put first and the inherited one second. Both must survive, so the
    // whole selection has to be checked before anything is deleted.
    form->SelectedObjects()->Add(own);
    form->SelectedObjects()->Add(inherited);
    const int before = form->ModifyCount();
    QTest::keyClick(form->Workspace(), Qt::Key_Delete);
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).text, QStringLiteral("Could not delete Memo1, it was introduced in the ancestor report"));
    EXPECT_EQ(b->Objects().Count(), 2);
    // One refused object stops the whole command, and since nothing was removed no change is
    // counted.
    EXPECT_EQ(form->ModifyCount(), before);
    // Without the inherited one, the rest goes and the page is selected.
    form->SelectedObjects()->Remove(inherited);
    // The selection now holds only Memo2, so the same key deletes it and counts one change. The
    // page takes over the selection, so no deleted object stays selected.
    QTest::keyClick(form->Workspace(), Qt::Key_Delete);
    EXPECT_EQ(b->Objects().Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), page);
    EXPECT_EQ(form->ModifyCount(), before + 1);
}

TEST_F(DesignerFormTest, EscapeWhileObjectsFollowThePointerDeletesThem)
{
    open();
    TvdxReportPage *page = firstReportPage();
    auto *b = new TvdxMasterData(page);
    b->SetName(QStringLiteral("MasterData1"));
    b->SetBounds(0, 100, 0, 100);
    auto *pasted = new TvdxMemoView(b);
    pasted->SetName(QStringLiteral("Memo1"));
    pasted->SetBounds(10, 10, 50, 20);
    form->ReloadObjects(true);
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(pasted);
    TDesignerWorkspace *ws = form->Workspace();
    // Starts a move that needs no mouse button: the selected objects stick to the pointer until
    // the gesture ends.
    ws->SimulateMove();
    ASSERT_TRUE(ws->IsSimulatingMove());
    EXPECT_EQ(ws->Mode(), dmMove);
    const long double left0 = pasted->Left();
    // The last argument is 0, no button held, and the memo must move all the same. The extra 8
    // pixels hold two whole grid steps of 3.77953, so it moves 7.55906 and the rest is dropped.
    ws->MouseMove(int(pasted->AbsLeft()) + 20 + 8, int(pasted->AbsTop()) + 20, 0);
    EXPECT_NEAR(double(pasted->Left()), double(left0 + 2 * 3.77953L), 1e-9) << "follows the pointer";
    QTest::keyClick(ws, Qt::Key_Escape);
    // Escape both ends the move and removes the objects that were following, so the band is empty
    // again.
    EXPECT_FALSE(ws->IsSimulatingMove());
    EXPECT_EQ(b->Objects().Count(), 0);
}

TEST_F(DesignerFormTest, GuidesButtonCyclesThroughItsFourModes)
{
    open();
    // Sets a known starting mode, so the glyphs below can be listed in a fixed order.
    form->SetAutoGuides(false);
    EXPECT_EQ(form->GuidesButtonGlyph(), 136);
    EXPECT_EQ(form->HorizontalGuidesCaption(), QStringLiteral("Delete Horizontal Guides"));
    EXPECT_EQ(form->VerticalGuidesCaption(), QStringLiteral("Delete Vertical Guides"));
    // The button on the top ruler, clicked.
    QToolButton *button = form->GuidesButton();
    ASSERT_TRUE(button && button->isVisible());
    // Starting from 136, four clicks show 139, 137, 138 and then 136 again, which closes the
    // circle.
    const int glyphs[] = {139, 137, 138, 136};
    for (int g : glyphs) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(form->GuidesButtonGlyph(), g);
        // The first click also turns both menu captions from deleting guides to using them; they
        // are checked in that mode only.
        if (g == 139) {
            EXPECT_EQ(form->HorizontalGuidesCaption(), QStringLiteral("Use Horizontal Guides"));
            EXPECT_EQ(form->VerticalGuidesCaption(), QStringLiteral("Use Vertical Guides"));
        }
    }
}

TEST_F(DesignerFormTest, A4PageAndLargeDesignHeight)
{
    open();
    TvdxReportPage *page = firstReportPage();
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    // The four setters share one signature, so a loop over member pointers gives each margin 10
    // mm.
    for (auto set : {&TvdxReportPage::SetLeftMargin, &TvdxReportPage::SetRightMargin, &TvdxReportPage::SetTopMargin,
                     &TvdxReportPage::SetBottomMargin})
        (page->*set)(10);
    // The setters change only the page; this call carries the new size over to the workspace.
    form->UpdatePageDimensions();
    // At 3.77953 pixels to the millimetre, 210 mm is 793.7 and 297 mm is 1122.5, rounded to 794
    // and 1123.
    EXPECT_EQ(form->Workspace()->MarginsPanel()->geometry(), QRect(10, 10, 794, 1123));
    // The workspace covers the area inside the margins. Its origin is the panel's 10 plus a 10 mm
    // margin (37.8), rounded to 48. The 190 by 277 mm inside give 718.1 and 1046.9, and each side
    // comes out one pixel above the rounded figure.
    EXPECT_EQ(form->Workspace()->geometry(), QRect(48, 48, 719, 1048));
    page->SetLargeDesignHeight(true);
    form->UpdatePageDimensions();
    EXPECT_EQ(form->Workspace()->PageHeight(), 8980);
}

// --------------------------------------------------------------- files

TEST_F(DesignerFormTest, NewReportMakesTitleMasterDataAndFooterWithThePageNumber)
{
    open();
    form->NewReportCmd();
    // The page is looked up after the command, because a page pointer taken before it may no
    // longer be valid.
    TvdxReportPage *page = firstReportPage();
    ASSERT_TRUE(page);
    auto *title = qobject_cast<TvdxBand *>(page->FindObject(QStringLiteral("ReportTitle1")));
    auto *master = qobject_cast<TvdxBand *>(page->FindObject(QStringLiteral("MasterData1")));
    auto *footer = qobject_cast<TvdxBand *>(page->FindObject(QStringLiteral("PageFooter1")));
    auto *memo = qobject_cast<TvdxMemoView *>(page->FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(title && master && footer && memo);
    // Each band is 6 mm high: 6 * 3.77953 = 22.67718.
    for (TvdxBand *b : {title, master, footer})
        EXPECT_NEAR(double(b->Height()), 22.67718, 1e-9);
    // The tops are 5, 27 and 49 mm in pixels, so the bands follow each other every 22 mm.
    EXPECT_NEAR(double(title->Top()), 18.89765, 1e-9);
    EXPECT_NEAR(double(master->Top()), 102.04731, 1e-9);
    EXPECT_NEAR(double(footer->Top()), 185.19697, 1e-9);
    EXPECT_EQ(memo->Memo(), QStringList{QStringLiteral("[Page#]")});
    EXPECT_EQ(memo->HAlign(), TvdxCustomMemoView::haRight);
    EXPECT_NEAR(double(memo->Left()), 170 * 3.77953, 1e-6);
    EXPECT_NEAR(double(memo->Left()), 642.5201, 1e-4);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - Untitled.vd3"));
    // A new design counts as unmodified although it already has bands, so saving is disabled and
    // closing it would not ask.
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->SaveEnabled());
}

TEST_F(DesignerFormTest, SavedTemplateReloadsToTheSameDesign)
{
    open();
    form->NewReportCmd();
    const QString file = dir.path() + QStringLiteral("/new.vd3");
    // The report has no file name yet, so saving has to ask for one; this queued path is the
    // answer to the dialog.
    ui.QueueText(file);
    ASSERT_TRUE(form->SaveFile(false));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - new.vd3"));
    EXPECT_EQ(form->RecentFiles(), QStringList{file});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are kept before the file is loaded again, to be compared with what the reloaded
    // design writes.
    const QByteArray saved = f.readAll();
    f.close();
    form->LoadFile(file);
    EXPECT_TRUE(ui.Prompts().size() == 1) << "only the save dialog";
    const QString again = dir.path() + QStringLiteral("/again.vd3");
    // Saved through the report and not the window, so no dialog opens and the recent files are
    // left alone.
    report->SaveToFile(again);
    QFile g(again);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // Byte for byte equality means that loading and saving lost nothing, added nothing and kept
    // the order.
    EXPECT_EQ(g.readAll(), saved);
    EXPECT_NE(firstReportPage()->FindObject(QStringLiteral("Memo1")), nullptr);
}

TEST_F(DesignerFormTest, AFailedLoadSaysSoAndLeavesNoFileNameToOverwrite)
{
    open();
    const QString broken = dir.path() + QStringLiteral("/broken.vd3");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><nonsense");
    // Closing flushes the text to disk; otherwise LoadFile could find the file still empty.
    f.close();
    form->LoadFile(broken);
    // One box: the file and why.
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().last().text.toStdString(),
              (QStringLiteral("Couldn't load file: ") + broken +
               QStringLiteral("\nInvalid file format: the file is cut short (it ends inside its first tag)"))
                  .toStdString());
    EXPECT_EQ(ui.Prompts().last().caption, QStringLiteral("Error"));
    // With no file name a later plain save has to ask where to write, and cannot land on the
    // broken file.
    EXPECT_TRUE(report->FileName().isEmpty());
    // The window does not stay half loaded: it goes back to the blank design with a data page and
    // Page1.
    EXPECT_EQ(tabTexts(form->Tabs()), (QStringList{QStringLiteral("Code"), QStringLiteral("Data"), QStringLiteral("Page1")}));
    QFile again(broken);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("<?xml version=\"1.0\"?><nonsense")) << "the file is untouched";
}

TEST_F(DesignerFormTest, HostileGeometryLoadsAsAnEmptyTwoPageDesignWithAMessage)
{
    open();
    const QString file = dir.path() + QStringLiteral("/hostile.vd3");
    // Two values are bad at once: a band height of 1e308, a valid number but far out of range, and
    // a memo position that is no number at all.
    const QByteArray xml = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<TvdxReport Version=\"1\"><TvdxDataPage Name=\"Data\" Width=\"1000\" Height=\"1000\"/>"
        "<TvdxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
        "<TvdxMasterData Name=\"MasterData1\" Top=\"10\" Height=\"1e308\">"
        "<TvdxMemoView Name=\"Memo1\" Left=\"NaN\" Top=\"0\" Width=\"10\" Height=\"10\"/>"
        "</TvdxMasterData></TvdxReportPage></TvdxReport>");
    ASSERT_TRUE(vdtest::writeFile(file, xml));
    form->LoadFile(file);
    ASSERT_EQ(ui.Prompts().size(), 1);
    // All the complaints come in one box, one to a line. The memo's value is named before that of
    // the band around it, although the band comes first in the file.
    EXPECT_EQ(ui.Prompts().last().text.toStdString(),
              (QStringLiteral("Couldn't load file: ") + file +
               QStringLiteral("\n'NaN' is not a valid floating point value\nValue 1e308 of Height is out of range\n"
                              "Invalid file format: MasterData1 has a position or size out of range")).toStdString());
    EXPECT_EQ(tabTexts(form->Tabs()), (QStringList{QStringLiteral("Code"), QStringLiteral("Data"), QStringLiteral("Page1")}));
    // Nothing from the file is kept, not even the band: this Page1 is a blank one.
    EXPECT_EQ(firstReportPage()->Objects().Count(), 0);
    EXPECT_TRUE(report->FileName().isEmpty());
}

// What the reader could not take is said, and the template opens without
// it: an object of an unknown class, a child band that would come back to
// itself.
TEST_F(DesignerFormTest, UnknownClassesAndBandCyclesOpenWithoutThemAndSaySo)
{
    open();
    // In the band cycle MasterData1 leads to Child1, Child1 to Child2, and Child2 back to Child1.
    // Only a link of the circle is refused, not a band, so all three bands stay; the object of
    // unknown class is left out, which gives 0.
    const struct {
        const char *name;
        const char *page;
        const char *says; // in the message
        int objects;      // on the page as opened
    } cases[] = {
        {"unknown class", "<TvdxNoSuchView Name=\"Thing1\" Left=\"10\" Top=\"10\" Width=\"10\" Height=\"10\"/>",
         "Cannot find class TvdxNoSuchView", 0},
        {"band cycle",
         "<TvdxMasterData Name=\"MasterData1\" Top=\"10\" Height=\"20\" Child=\"Child1\"/>"
         "<TvdxChild Name=\"Child1\" Top=\"40\" Height=\"20\" Child=\"Child2\"/>"
         "<TvdxChild Name=\"Child2\" Top=\"70\" Height=\"20\" Child=\"Child1\"/>",
         "Circular child reference is not allowed", 3},
    };
    for (const auto &c : cases) {
        const QString file = dir.path() + QStringLiteral("/%1.vd3").arg(QString::fromLatin1(c.name).replace(u' ', u'_'));
        const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TvdxReport Version=\"1\">"
                                                 "<TvdxDataPage Name=\"Data\" Width=\"1000\" Height=\"1000\"/>"
                                                 "<TvdxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">") +
                               QByteArray(c.page) + QByteArrayLiteral("</TvdxReportPage></TvdxReport>");
        ASSERT_TRUE(vdtest::writeFile(file, xml)) << c.name;
        // The prompts of both cases pile up in one list, so the count before the load shows
        // whether this file added one.
        const int prompts = int(ui.Prompts().size());
        form->LoadFile(file);
        ASSERT_GT(ui.Prompts().size(), prompts) << c.name;
        EXPECT_TRUE(ui.Prompts().last().text.contains(QLatin1String(c.says))) << c.name << ": "
                                                                             << ui.Prompts().last().text.toStdString();
        EXPECT_EQ(tabTexts(form->Tabs()), (QStringList{QStringLiteral("Code"), QStringLiteral("Data"), QStringLiteral("Page1")}))
            << c.name;
        ASSERT_TRUE(firstReportPage()) << c.name;
        EXPECT_EQ(firstReportPage()->Objects().Count(), c.objects) << c.name;
        // Unlike a failed load, this one keeps the file name: the template did open, only with
        // something left out.
        EXPECT_EQ(report->FileName(), file) << c.name;
        EXPECT_FALSE(ui.Prompts().last().text.contains(QLatin1String("Couldn't load file"))) << c.name;
        // The design is shown and laid out.
        form->Workspace()->grab();
    }
}

TEST_F(DesignerFormTest, RecentFilesKeepEightNewestFirstAndChangeOnlyAfterASave)
{
    open();
    // Nine names for eight places: file1, the oldest, drops out, and the list runs from file9 down
    // to file2.
    for (int i = 1; i <= 9; ++i)
        form->UpdateRecentFiles(QStringLiteral("/t/file%1.vd3").arg(i));
    const QStringList captions = form->RecentFileMenuCaptions();
    ASSERT_EQ(captions.size(), 8);
    EXPECT_EQ(captions.first(), QStringLiteral("/t/file9.vd3"));
    EXPECT_EQ(captions.last(), QStringLiteral("/t/file2.vd3"));
    // A write that fails: caption and list stay.
    report->SetFileName(dir.path() + QStringLiteral("/no/such/folder/x.vd3"));
    // Read after the file name was set, so the comparison below shows only what the failed save
    // did to the caption.
    const QString title = form->windowTitle();
    EXPECT_FALSE(form->SaveFile(false));
    EXPECT_EQ(form->RecentFiles().size(), 8);
    // A file enters the list only once it has been written, so the path that failed must not
    // appear.
    EXPECT_FALSE(form->RecentFiles().contains(report->FileName()));
    EXPECT_EQ(form->windowTitle(), title);
}

// Past the eighth file the menu's entries take the new names: each one, clicked,
// still opens the file it shows.
TEST_F(DesignerFormTest, RecentEntriesOpenTheFileTheyShowOnceTheMenuIsFull)
{
    open();
    form->NewReportCmd();
    QStringList files;
    for (int i = 1; i <= 10; ++i) {
        files << dir.path() + QStringLiteral("/recent%1.vd3").arg(i);
        // Each file's page carries the number of the file, so the page name later proves which
        // file was really opened.
        firstReportPage()->SetName(QStringLiteral("Page%1").arg(i));
        report->SaveToFile(files.last());
    }
    // Ten loads fill the eight places twice over at the end: files 1 and 2 drop out, leaving 10
    // down to 3.
    for (const QString &file : files)
        form->LoadFile(file);
    ASSERT_EQ(form->RecentFileMenuCaptions().size(), 8);
    // File 3 is the oldest entry still listed and file 8 lies in the middle. Opening 3 moves it to
    // the front and drops nothing, so 8 is still there for the second pass.
    for (int pick : {3, 8}) {
        const QString &file = files.at(pick - 1);
        QAction *entry = nullptr;
        // The entry is looked up again on each pass by the text it shows, since opening a file
        // reorders the list.
        for (QAction *a : form->FileMenu()->actions())
            if (a->text() == file)
                entry = a;
        ASSERT_TRUE(entry) << qPrintable(file);
        // Goes through the menu with a real click, so the entry's own action is tested and not
        // just LoadFile.
        vdxClickMenuPath(form, {form->FileMenu()}, entry);
        EXPECT_EQ(report->FileName(), file);
        ASSERT_TRUE(firstReportPage());
        EXPECT_EQ(firstReportPage()->Name(), QStringLiteral("Page%1").arg(pick));
        EXPECT_EQ(form->RecentFileMenuCaptions().first(), file) << "the file opened comes first";
        EXPECT_EQ(form->RecentFileMenuCaptions().size(), 8);
    }
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

TEST_F(DesignerFormTest, TemplateListComesFromTheExecutablesFolderForDot)
{
    open();
    form->SetTemplatePath(QStringLiteral("."));
    QStringList list;
    form->GetTemplateList(list);
    // The dot stands for the folder of the executable, not the current directory, and the paths in
    // the list are full ones.
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (const QString &f : list)
        EXPECT_TRUE(f.startsWith(folder)) << qPrintable(f);
    // A folder of its own: only *.vd3, sorted.
    QDir().mkpath(dir.path() + QStringLiteral("/tpl"));
    // Created out of order and with a foreign extension, so that both the sorting and the filter
    // have something to do.
    for (const char *n : {"b.vd3", "a.vd3", "c.txt"}) {
        QFile f(dir.path() + QStringLiteral("/tpl/") + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    form->SetTemplatePath(dir.path() + QStringLiteral("/tpl"));
    // The same list is passed again and must hold just the two new files, so the call replaces
    // what was in it.
    form->GetTemplateList(list);
    EXPECT_EQ(list, (QStringList{dir.path() + QStringLiteral("/tpl/a.vd3"), dir.path() + QStringLiteral("/tpl/b.vd3")}));
}

// --------------------------------------------------------------- preferences

TEST_F(DesignerFormTest, AnEmptyStoreGivesTheKeyDefaultsAndTheDefaultLayout)
{
    open();
    EXPECT_EQ(form->Units(), duCM);
    EXPECT_TRUE(form->ShowGrid());
    EXPECT_TRUE(form->GridAlign());
    EXPECT_FALSE(form->AutoGuides());
    // The first grid is in centimeters and the third in pixels, which is why their defaults differ
    // so much.
    EXPECT_EQ(double(form->GridSize1()), 0.1);
    EXPECT_EQ(double(form->GridSize3()), 4.0);
    EXPECT_EQ(form->Workspace()->GapBetweenBands(), 4);
    EXPECT_TRUE(form->isMaximized());
    std::unique_ptr<TCustomIniFile> def = form->GetDefaultPreferences();
    // The fallback of 0 differs from each expected number, so a missing key cannot pass for a
    // default.
    EXPECT_EQ(def->ReadInteger(QStringLiteral("ToolBar5.StandardTB"), QStringLiteral("Left"), 0), 11);
    EXPECT_EQ(def->ReadInteger(QStringLiteral("ToolBar5.StandardTB"), QStringLiteral("Top"), 0), 2);
    EXPECT_EQ(def->ReadInteger(QStringLiteral("ToolBar5.StandardTB"), QStringLiteral("Width"), 0), 491);
    EXPECT_EQ(def->ReadString(QStringLiteral("Form5.TvdxDataTreeForm"), QStringLiteral("Dock5"), QString()),
              QStringLiteral("RightDockSite"));
}

TEST_F(DesignerFormTest, BadStoredValuesTakeTheKeyDefaults)
{
    // A stored grid of 0 counts as missing, like one that is no grid at all.
    for (const char *grid3 : {"-5", "0"}) {
        {
            // The inner block destroys the store before the window opens, so the window reads
            // finished settings and no second store is open on them.
            auto store = report->GetIniFile();
            const QString s = QStringLiteral("Form5.TvdxDesignerForm");
            // Each value is bad in its own way: a number that names no unit, a negative or zero
            // grid, and text where a number belongs. Each must fall back alone to its own default.
            store->WriteString(s, QStringLiteral("Units"), QStringLiteral("99"));
            store->WriteString(s, QStringLiteral("Grid3"), QString::fromLatin1(grid3));
            store->WriteString(s, QStringLiteral("Grid1"), QStringLiteral("0"));
            store->WriteString(s, QStringLiteral("Grid4"), QStringLiteral("0"));
            store->WriteString(s, QStringLiteral("Scale"), QStringLiteral("abc"));
            store->WriteString(s, QStringLiteral("BandsGap"), QStringLiteral("x"));
        }
        open();
        EXPECT_EQ(form->Units(), duCM) << grid3;
        EXPECT_EQ(double(form->GridSize3()), 4.0) << grid3;
        EXPECT_EQ(double(form->GridSize1()), 0.1) << grid3;
        EXPECT_EQ(double(form->GridSize4()), 4.0) << grid3;
        EXPECT_EQ(form->ZoomText(), QStringLiteral("100%")) << grid3;
        EXPECT_EQ(form->Workspace()->GapBetweenBands(), 4) << grid3;
        // The second pass opens its own window and writes all the bad values again, so it does not
        // depend on what the first one left behind.
        delete form;
        form = nullptr;
    }
}

TEST_F(DesignerFormTest, PreferencesRoundTripIncludingARecentFileWithAQuote)
{
    open();
    // The quote and the blank in the path are what could break a recent file entry when it is
    // written and read back.
    const QString odd = QStringLiteral("/tmp/it's here/a b.vd3");
    form->UpdateRecentFiles(odd);
    // Inches are set first because a double click moves one unit on, from inches to pixels.
    form->SetUnits(duInches);
    form->UnitsPanelDblClick(); // the user's choice: pixels
    // The index counts from 0, so 2 is the third grid, the one read back as GridSize3.
    form->SetGridSize(2, 8);
    // Closing is what stores the preferences, so the window must really close before the second
    // one is opened.
    ASSERT_TRUE(closeForm());
    delete form;
    form = nullptr;
    open();
    EXPECT_EQ(form->RecentFiles(), QStringList{odd});
    EXPECT_EQ(form->Units(), duPixels);
    EXPECT_EQ(double(form->GridSize3()), 8.0);
}

TEST_F(DesignerFormTest, AFailedPreferencesSaveErasesNothingAndResetsNoLayout)
{
    // open() would make the plain designer, so its steps are repeated here for the class with the
    // failing store.
    auto *f = vdCreateForm<FailingStoreDesigner>(nullptr, report.get(), false);
    form = f;
    report->SetDesigner(f);
    // Planted before show(), which is when preferences are read. The stored 2 is read as pixels,
    // which proves that the window uses this store.
    f->data.WriteString(QStringLiteral("Form5.TvdxMemoEditorForm"), QStringLiteral("Width"), QStringLiteral("300"));
    f->data.WriteString(QStringLiteral("Form5.TvdxDesignerForm"), QStringLiteral("Units"), QStringLiteral("2"));
    f->show();
    QApplication::processEvents();
    EXPECT_EQ(f->Units(), duPixels);
    // Makes the units differ from the stored ones, so a save that got through would be seen in the
    // data.
    f->SetUnits(duInches);
    // Armed only now, so that loading ran normally and just the save on closing fails.
    f->armed = true;
    // The exception from the store must not keep the window open or escape from close().
    EXPECT_TRUE(closeForm());
    EXPECT_TRUE(f->erased.isEmpty());
    // Both planted values are still the old ones: another form's layout was not reset, and the
    // designer's own section was not half rewritten.
    EXPECT_EQ(f->data.ReadString(QStringLiteral("Form5.TvdxMemoEditorForm"), QStringLiteral("Width"), QString()),
              QStringLiteral("300"));
    EXPECT_EQ(f->data.ReadString(QStringLiteral("Form5.TvdxDesignerForm"), QStringLiteral("Units"), QString()),
              QStringLiteral("2"));
}

TEST_F(DesignerFormTest, NewReportStopsWhenTheSaveAfterYesFails)
{
    open();
    TvdxReportPage *page = firstReportPage();
    auto *b = new TvdxMasterData(page);
    b->SetName(QStringLiteral("Mine"));
    form->SetModified(true);
    // The hook stays in place for the rest of the test, so the save fails for the new report and
    // again for the file opened later.
    form->OnSaveReport = [](TvdxReport *, bool) { return false; };
    ui.QueueAnswer(IDYES);
    form->NewReportCmd();
    // The pointers are compared, so it must be the very same band and not one rebuilt under the
    // same name.
    EXPECT_EQ(firstReportPage()->FindObject(QStringLiteral("Mine")), b) << "the design stays";
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(firstReportPage()->FindObject(QStringLiteral("ReportTitle1")), nullptr);
    // Opening another template stops the same way.
    const QString other = dir.path() + QStringLiteral("/other.vd3");
    {
        // The other template is written by a report of its own that is gone before the load, so
        // the design under test is not touched.
        TvdxReport r;
        new TvdxReportPage(&r);
        r.SaveToFile(other);
    }
    // The design is still modified, so LoadFile asks again and needs its own answer.
    ui.QueueAnswer(IDYES);
    form->LoadFile(other);
    EXPECT_EQ(firstReportPage()->FindObject(QStringLiteral("Mine")), b);
    EXPECT_TRUE(form->Modified());
    // The name of the template that was not opened must not stick to the report, or a later save
    // would write this design over it.
    EXPECT_TRUE(report->FileName().isEmpty());
}

TEST_F(DesignerFormTest, UnitConversions)
{
    open();
    form->SetUnits(duChars);
    EXPECT_EQ(double(form->mmToUnits(10, true)), 4.0);
    // With false one unit is a character row of 17 pixels: 17 / 3.77953 gives the 4.498 mm checked
    // next.
    EXPECT_NEAR(double(form->UnitsTomm(1, false)), 17 / 3.77953, 1e-9);
    EXPECT_NEAR(double(form->UnitsTomm(1, false)), 4.498, 1e-3);
    form->SetUnits(duCM);
    // The same 10 mm are 4 characters across but exactly 1 in centimeters.
    EXPECT_EQ(double(form->mmToUnits(10, true)), 1.0);
    EXPECT_EQ(form->GetDefaultObjectSize(), QPointF(94.48825, 18.89765));
}

} // namespace
