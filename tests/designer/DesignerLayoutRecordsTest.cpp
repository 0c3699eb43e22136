// The designer window's toolbar and dock-site records in a real settings
// file: written when the window closes, read back by the next window, and
// the dock layout left out once a tool window has been renamed.
#include "common/TestSupport.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxDock.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace designer_layout_records_test {

// Runs a real designer window against a settings file in a temporary directory and checks what
// closing it leaves there. Each test opens a window on the fixture's report, changes a toolbar, a
// tool window or the find panel, and then looks either at the sections in the file or at the
// window itself. The report outlives the windows, so a second window opened on it reads the same
// file the first one wrote. The designer hooks are shared by the whole program, so they are saved
// before a test and put back after it.
class DesignerLayoutRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        // A copy, taken before BuildCommands is replaced below; TearDown assigns it back, which
        // also undoes hooks a test sets itself.
        savedHooks = vdxDesignerHooks();
        // Toolbars with a command each, as the window's commands fill them.
        vdxDesignerHooks().BuildCommands = [](TvdxDesignerForm *f) {
            for (QToolBar *tb : f->findChildren<QToolBar *>())
                if (tb->objectName().endsWith(QLatin1String("TB")))
                    tb->addAction(tb->objectName());
        };
    }
    void TearDown() override
    {
        // The window goes before the report it was created on. After closeAndForget the pointer is
        // null and the delete does nothing.
        delete form;
        form = nullptr;
        vdxDesignerHooks() = savedHooks;
        report.reset();
        vdSetSettingsRoot(QString());
        provider.reset();
    }
    void open()
    {
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        // The window has to survive close(), because closeAndForget and TearDown delete it
        // themselves.
        form->FreeOnClose = false;
        report->SetDesigner(form);
        form->show();
        QApplication::processEvents();
    }
    void closeAndForget()
    {
        // A failed assertion leaves only this helper, not the test; form then stays set and
        // TearDown deletes it.
        ASSERT_TRUE(form->close());
        delete form;
        form = nullptr;
    }
    QToolBar *toolbar(const QString &name) const { return form->findChild<QToolBar *>(name); }

    // Declared ahead of provider and report, so the directory and ui are destroyed after them.
    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
    TvdxDesignerHooks savedHooks;
};

TEST_F(DesignerLayoutRecordsTest, ToolbarsAndDockSitesAreWrittenAtCloseAndReadByTheNextWindow)
{
    open();
    ASSERT_NE(toolbar(QStringLiteral("StandardTB")), nullptr);
    EXPECT_TRUE(toolbar(QStringLiteral("StandardTB"))->isVisibleTo(form)) << "the default layout shows it";
    EXPECT_FALSE(toolbar(QStringLiteral("ExtraToolsTB"))->isVisibleTo(form)) << "the default layout hides it";
    toolbar(QStringLiteral("TextTB"))->hide();
    closeAndForget();
    {
        // The inner block lets go of this store before the second window opens.
        std::unique_ptr<TCustomIniFile> store = report->GetIniFile();
        for (const char *name : {"StandardTB", "AlignTB", "StylesDockTB", "TextTB", "FrameTB", "ExtraToolsTB"})
            EXPECT_TRUE(store->SectionExists(QStringLiteral("ToolBar5.") + QString::fromLatin1(name))) << name;
        // Each default is the opposite of the expected value, so a missing key fails the check
        // instead of passing by accident.
        EXPECT_TRUE(store->ReadBool(QStringLiteral("ToolBar5.StandardTB"), QStringLiteral("Visible"), false));
        EXPECT_FALSE(store->ReadBool(QStringLiteral("ToolBar5.TextTB"), QStringLiteral("Visible"), true));
        EXPECT_FALSE(store->ReadBool(QStringLiteral("ToolBar5.StandardTB"), QStringLiteral("Float"), true));
        for (const char *site : {"LeftDockSite1", "LeftDockSite2", "RightDockSite", "CodeDockSite"}) {
            const QString sec = QStringLiteral("Dock5.") + QString::fromLatin1(site);
            EXPECT_TRUE(store->SectionExists(sec)) << site;
            EXPECT_FALSE(store->ReadString(sec, QStringLiteral("Width"), QString()).isEmpty()) << site;
        }
        EXPECT_FALSE(store->ReadString(QStringLiteral("Dock5.LeftDockSite2"), QStringLiteral("Data2005"), QString())
                         .isEmpty())
            << "the inspector and report tree are docked there";
    }
    // The next window hides what was hidden.
    open();
    ASSERT_NE(toolbar(QStringLiteral("TextTB")), nullptr);
    EXPECT_FALSE(toolbar(QStringLiteral("TextTB"))->isVisibleTo(form));
    EXPECT_TRUE(toolbar(QStringLiteral("StandardTB"))->isVisibleTo(form));
}

TEST_F(DesignerLayoutRecordsTest, ARenamedToolWindowKeepsTheDockLayoutFromBeingSaved)
{
    open();
    ASSERT_NE(form->Inspector(), nullptr);
    QWidget *inspector = form->Inspector()->parentWidget();
    ASSERT_NE(inspector, nullptr);
    // The name is changed on the widget around the inspector, not on the inspector itself.
    inspector->setObjectName(QStringLiteral("MyInspector"));
    closeAndForget();
    std::unique_ptr<TCustomIniFile> store = report->GetIniFile();
    // The directory is new for each test, so a missing section means this close did not write it;
    // the toolbar and form sections below show that the rest was still saved.
    EXPECT_FALSE(store->SectionExists(QStringLiteral("Dock5.LeftDockSite2")));
    EXPECT_TRUE(store->SectionExists(QStringLiteral("ToolBar5.StandardTB")));
    EXPECT_TRUE(store->SectionExists(QStringLiteral("Form5.TvdxDesignerForm")));
}

} // namespace designer_layout_records_test

namespace designer_layout_records_test {

TEST_F(DesignerLayoutRecordsTest, TheFindPanelTakesTheRightDockSitesPlaceWhileItShows)
{
    // Set before open() so the hook is in place when the window is created.
    vdxDesignerHooks().CreateFindPanel = [](TvdxDesignerForm *, QWidget *parent) { return new QWidget(parent); };
    open();
    TvdxDockSite *right = form->RightDockSite();
    ASSERT_TRUE(right->isVisibleTo(form));
    // Measured while the site still shows, since the panel's expected width depends on it.
    const int siteWidth = right->width();
    form->SetSearchFormVisible(true);
    ASSERT_NE(form->SearchForm(), nullptr);
    EXPECT_TRUE(form->SearchFormVisible());
    EXPECT_FALSE(right->isVisibleTo(form));
    // A site 240 wide gives a panel of 240; one of 150 is under the limit of 200 and gives 300.
    EXPECT_EQ(form->SearchForm()->width(), siteWidth >= 200 ? siteWidth : 300);
    form->SetSearchFormVisible(false);
    EXPECT_FALSE(form->SearchFormVisible());
    EXPECT_TRUE(right->isVisibleTo(form));
}

} // namespace designer_layout_records_test
