// Dock sites, their splitter and caption bars, and the layout store.
#include "WidgetTestSupport.h"
#include "platform/IniFile.h"
#include "preview/vdxDock.h"
#include "preview/vdxDockState.h"

#include <QRegularExpression>
#include <QTest>

// Checks how toolbars, tool windows and dock sites are written to an in-memory ini store and read
// back, and how a site reacts to drops, clicks and drags. The storage tests arrange widgets, save
// them or write keys by hand, restore onto fresh or changed widgets, then compare geometry,
// parents and dock order. Stored layouts refer to widgets by object name, so names are set before
// a save or restore. Sizes are stored for 96 PPI and scaled on reading, and vdSetScreenPPI sets
// the screen density where a test depends on it.
class ToolForm : public TvdxDockForm {
    Q_OBJECT
public:
    using TvdxDockForm::TvdxDockForm;
};

namespace {

// A window with a left dock site and two tool windows owned by it.
struct DockFixture {
    // The host owns the other widgets through Qt parenting, so the raw pointers below need no
    // delete. They stay valid as long as the fixture lives, also after a window has been docked
    // and become a child of the site.
    QWidget host;
    TvdxDockSite *site;
    ToolForm *inspector;
    ToolForm *tree;

    DockFixture()
    {
        host.setObjectName("Designer");
        host.resize(500, 300);
        site = new TvdxDockSite(&host, daLeft);
        site->setObjectName("LeftDock");
        // The width of 120 is the baseline for later checks: rejected widths leave it as it is,
        // and the splitter sits at x = 120.
        site->setGeometry(0, 0, 120, 300);
        site->TopParentWin = &host;
        inspector = new ToolForm(&host);
        inspector->setObjectName("Inspector");
        inspector->setWindowTitle("Inspector");
        inspector->resize(100, 150);
        tree = new ToolForm(&host);
        tree->setObjectName("ReportTree");
        tree->setWindowTitle("Report tree");
        tree->resize(100, 150);
    }
};

} // namespace

using DockTest = WidgetTest;

TEST_F(DockTest, ToolbarSizesAreStoredAt96PPI)
{
    TMemIniFile store;
    QWidget owner;
    auto *bar = new TvdxTBPanel(&owner);
    bar->setObjectName("TopBar");
    auto *toolbar = new TvdxDockToolBar(&owner);
    toolbar->setObjectName("Standard");
    toolbar->setParent(bar);
    toolbar->setGeometry(30, 6, 300, 36);
    // Saving takes a scale factor and divides by it: 300 / 1.5 = 200, 36 / 1.5 = 24 and 30 / 1.5 =
    // 20.
    vdxSaveToolbarState(&store, toolbar, 1.5);
    const QString section = "ToolBar5.Standard";
    EXPECT_EQ(store.ReadString(section, "Width", ""), "200");
    EXPECT_EQ(store.ReadString(section, "Height", ""), "24");
    EXPECT_EQ(store.ReadString(section, "Left", ""), "20");
    EXPECT_EQ(store.ReadString(section, "Float", ""), "0");
    EXPECT_EQ(store.ReadString(section, "Dock5", ""), "TopBar");
    // The list comparison also fixes the order in which the keys are written, so adding or moving
    // a key fails here.
    EXPECT_EQ(store.ReadSection(section),
              (QStringList{"Float", "Visible", "Left", "Top", "Width", "Height", "Dock5"}));

    // At 96 PPI the stored sizes come back as they are; above it, the same
    // section is read and scaled to the density.
    struct Case {
        int ppi, width, left;
    };
    // Restoring takes the density in PPI, unlike saving, which takes a factor. At 144 the stored
    // width 200 becomes 200 * 144 / 96 = 300, and the stored left 20 becomes 30.
    for (const Case &c : {Case{96, 200, 20}, Case{144, 300, 30}}) {
        // Starts each pass from a geometry that neither case expects, so a restore that did
        // nothing could not pass.
        toolbar->setGeometry(0, 0, 50, 50);
        vdxRestoreToolbarState(&store, toolbar, c.ppi);
        EXPECT_EQ(toolbar->width(), c.width) << c.ppi;
        EXPECT_EQ(toolbar->x(), c.left) << c.ppi;
        EXPECT_EQ(toolbar->parentWidget(), bar);
        EXPECT_FALSE(toolbar->isHidden());
    }
}

TEST_F(DockTest, ToolbarGoesToTheNamedControlBarOnly)
{
    TMemIniFile store;
    QWidget owner;
    auto *first = new TvdxTBPanel(&owner);
    first->setObjectName("Bar");
    auto *second = new TvdxTBPanel(&owner);
    // "Bar" is a prefix of this name, so a lookup by prefix or substring could stop at the first
    // bar instead of this one.
    second->setObjectName("BarBottom");
    auto *toolbar = new TvdxDockToolBar(&owner);
    toolbar->setObjectName("Text");
    toolbar->setParent(first);
    const QString section = "ToolBar5.Text";
    store.WriteString(section, "Width", "120");
    store.WriteString(section, "Dock5", "BarBottom");
    vdxRestoreToolbarState(&store, toolbar, 96);
    EXPECT_EQ(toolbar->parentWidget(), second);
    // A name no control bar has, or one only containing it, leaves it there.
    for (const char *name : {"Nowhere", "Bottom", "Ba"}) {
        store.WriteString(section, "Dock5", name);
        // The width changes from 120 to 140 to show that the rest of the section is still applied
        // when the bar name is not found.
        store.WriteString(section, "Width", "140");
        vdxRestoreToolbarState(&store, toolbar, 96);
        EXPECT_EQ(toolbar->parentWidget(), second) << name;
        EXPECT_EQ(toolbar->width(), 140);
    }
    store.WriteString(section, "Visible", "0");
    vdxRestoreToolbarState(&store, toolbar, 96);
    EXPECT_TRUE(toolbar->isHidden());
}

TEST_F(DockTest, BadToolbarValuesKeepTheCurrentOnes)
{
    QWidget owner;
    auto *toolbar = new TvdxDockToolBar(&owner);
    toolbar->setObjectName("Std");
    // The values cover empty text, text that is no plain integer, a negative number and a number
    // too large for a toolbar.
    const char *bad[] = {"", "abc", "-5", "99999999", "1e9", "0x"};
    for (const char *value : bad) {
        // Each value gets its own store, so keys written for one value cannot influence the next.
        TMemIniFile store;
        toolbar->setGeometry(10, 12, 90, 26);
        // "-5" is written only for Width and Height. It must be refused as a size, while nothing
        // is claimed here about a negative position.
        for (const char *key : {"Left", "Top", "Width", "Height"})
            if (QByteArray(value) != "-5" || QByteArray(key).startsWith("W") || QByteArray(key).startsWith("H"))
                store.WriteString("ToolBar5.Std", key, value);
        vdxRestoreToolbarState(&store, toolbar, 96);
        EXPECT_EQ(toolbar->geometry(), QRect(10, 12, 90, 26)) << value;
    }
    // A floating toolbar stored far off every screen keeps a place on one.
    TMemIniFile store;
    store.WriteString("ToolBar5.Std", "Float", "1");
    store.WriteString("ToolBar5.Std", "Left", "30000");
    store.WriteString("ToolBar5.Std", "Top", "30000");
    toolbar->move(5, 5);
    vdxRestoreToolbarState(&store, toolbar, 96);
    EXPECT_TRUE(toolbar->isWindow());
    // Only an upper bound is checked, because the place chosen depends on the screens of the
    // machine running the test.
    EXPECT_LT(toolbar->x(), 30000);
}

TEST_F(DockTest, DockLayoutIsHexAndReadsBack)
{
    TMemIniFile store;
    QString saved;
    {
        // The first fixture lives only in this block. Everything the second one gets back must
        // therefore come from the store, not from widgets still alive.
        DockFixture f;
        // The tree is docked first although the fixture creates the inspector first. A restore
        // that followed creation order instead of the stored order would fail the Controls() check
        // below.
        ASSERT_TRUE(f.site->DockDrop(f.tree));
        ASSERT_TRUE(f.site->DockDrop(f.inspector));
        // 77 differs from 100, the default used when no size is stored, so reading it back proves
        // that the value was saved.
        f.site->SavedSize = 77;
        vdxSaveDockSiteState(&store, f.site, 1.0);
        saved = store.ReadString("Dock5.LeftDock", "Data2005", "");
        // The pattern asks for one or more whole bytes, each as two uppercase hex digits. An empty
        // string, an odd number of digits or lowercase letters would fail.
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2})+$").match(saved).hasMatch()) << saved.toStdString();
        EXPECT_EQ(store.ReadSection("Dock5.LeftDock"), (QStringList{"Data2005", "Width", "Height", "Size"}));
    }
    DockFixture g;
    EXPECT_EQ(g.site->DockManager()->DockClientCount(), 0);
    vdxRestoreDockSiteState(&store, g.site);
    EXPECT_EQ(g.site->DockManager()->Controls(), (QList<QWidget *>{g.tree, g.inspector}));
    EXPECT_EQ(g.tree->parentWidget(), g.site);
    EXPECT_EQ(g.site->SavedSize, 77);
    TMemIniFile again;
    // Saving the restored site must give the same data again, which also covers layout details
    // that the checks above do not look at.
    vdxSaveDockSiteState(&again, g.site, 1.0);
    EXPECT_EQ(again.ReadString("Dock5.LeftDock", "Data2005", ""), saved);
}

TEST_F(DockTest, EmptyOrBrokenLayoutKeepsTheDockedWindows)
{
    // These are an empty string, an odd number of digits, characters that are not hex, and
    // well-formed hex that still is no layout to restore.
    const char *layouts[] = {"", "ABC", "ZZ", "0011", "56445431000000FF", "not hex at all!"};
    for (const char *hex : layouts) {
        DockFixture f;
        // Docked before the restore, so the test can tell a refused layout from one that clears
        // the site first and then fails.
        f.site->DockDrop(f.inspector);
        TMemIniFile store;
        store.WriteString("Dock5.LeftDock", "Data2005", hex);
        // The width has its own key beside the layout data, so it is applied even when that data
        // is refused.
        store.WriteString("Dock5.LeftDock", "Width", "150");
        vdxRestoreDockSiteState(&store, f.site);
        EXPECT_EQ(f.site->DockManager()->Controls(), (QList<QWidget *>{f.inspector})) << hex;
        EXPECT_EQ(f.site->width(), 150) << hex;
        EXPECT_EQ(f.site->SavedSize, 100) << hex; // "Size" defaults to 100
    }
}

TEST_F(DockTest, SiteSizesScaleWithTheScreen)
{
    DockFixture f;
    TMemIniFile store;
    const char *bad[] = {"-3", "junk", "4000000"};
    for (const char *value : bad) {
        store.WriteString("Dock5.LeftDock", "Width", value);
        store.WriteString("Dock5.LeftDock", "Size", value);
        vdxRestoreDockSiteState(&store, f.site);
        // A refused "Width" leaves the fixture's current 120, while a refused "Size" gives 100.
        EXPECT_EQ(f.site->width(), 120) << value;
        EXPECT_EQ(f.site->SavedSize, 100) << value;
    }
    // The restore call takes no scale, so the density has to be set beforehand. The stored width
    // 100 then becomes 100 * 144 / 96 = 150.
    vdSetScreenPPI(144);
    DockFixture g;
    store.WriteString("Dock5.LeftDock", "Width", "100");
    vdxRestoreDockSiteState(&store, g.site);
    EXPECT_EQ(g.site->width(), 150);
}

TEST_F(DockTest, LayoutNamesTheWindowExactly)
{
    TMemIniFile store;
    {
        QWidget host;
        auto *site = new TvdxDockSite(&host);
        site->setObjectName("LeftDock");
        site->TopParentWin = &host;
        auto *w = new QWidget(&host);
        w->setObjectName("Tree");
        site->DockDrop(w);
        vdxSaveDockSiteState(&store, site, 1.0);
    }
    QWidget host;
    auto *site = new TvdxDockSite(&host);
    site->setObjectName("LeftDock");
    site->TopParentWin = &host;
    auto *other = new QWidget(&host);
    // The stored layout asks for "Tree", which this name merely ends with. A lookup by suffix or
    // substring would dock the wrong window.
    other->setObjectName("DataTree");
    vdxRestoreDockSiteState(&store, site);
    EXPECT_EQ(site->DockManager()->DockClientCount(), 0);
    EXPECT_EQ(other->parentWidget(), &host);
    // The lookup returns null for a name that no window has in full, so callers have to allow for
    // a missing window.
    EXPECT_EQ(site->ReloadDockedControl("Tree"), nullptr);
    EXPECT_EQ(site->ReloadDockedControl("DataTree"), other);
}

TEST_F(DockTest, FormSectionsAreThoseOfTheBaseForm)
{
    TMemIniFile store;
    ToolForm form;
    form.resize(300, 200);
    form.move(20, 30);
    form.SaveFormPreferences(&store, nullptr);
    const QString section = "Form5." + form.FormClassName();
    EXPECT_EQ(section, "Form5.ToolForm");
    for (const char *key : {"Maximized", "Left", "Top", "Width", "Height", "Dock5", "Visible"})
        EXPECT_TRUE(store.ValueExists(section, key)) << key;

    // The saved form was never shown, so the flag is written by hand to make the restore show the
    // other form.
    store.WriteString(section, "Visible", "1");
    ToolForm other;
    other.resize(50, 50);
    // Only the size is scaled: 300 x 200 at 1.5 gives 450 x 300, while the position stays at (20,
    // 30). Toolbars differ here, as their stored left is scaled too.
    vdxRestoreFormState(&store, &other, 1.5);
    EXPECT_EQ(other.size(), QSize(450, 300));
    EXPECT_EQ(other.pos(), QPoint(20, 30));
    EXPECT_FALSE(other.isHidden());

    // Bad values keep the current size and a place on the screen.
    store.WriteString(section, "Width", "-40");
    store.WriteString(section, "Height", "huge");
    store.WriteString(section, "Left", "-90000");
    // The flag is valid and still takes effect, although the values beside it are refused.
    store.WriteString(section, "Visible", "0");
    vdxRestoreFormState(&store, &other, 1.0);
    EXPECT_EQ(other.size(), QSize(450, 300));
    EXPECT_EQ(other.pos(), QPoint(20, 30));
    EXPECT_TRUE(other.isHidden());
}

TEST_F(DockTest, FormDocksIntoTheNamedSite)
{
    DockFixture f;
    TMemIniFile store;
    // The section is named after the form's class, so the inspector and the tree share it. Only
    // the form handed to the restore is docked.
    store.WriteString("Form5.ToolForm", "Dock5", "LeftDock");
    vdxRestoreFormState(&store, f.tree, 1.0);
    EXPECT_EQ(f.tree->parentWidget(), f.site);
    EXPECT_EQ(f.site->DockManager()->Controls(), (QList<QWidget *>{f.tree}));
}

// A tool window made with the site as its parent is a window of its own
// until it docks: docking (directly or from a stored layout) makes it a
// child drawn inside the site, never a window at the screen's corner.
TEST_F(DockTest, AToolWindowMadeInsideTheSiteDocksAsAChild)
{
    // Filled by the drop pass and read by the layout pass, so false has to come before true in the
    // loop. The second pass builds new widgets with the same names for the layout to find.
    QByteArray layout;
    for (bool fromLayout : {false, true}) {
        QWidget host;
        host.setObjectName("Designer");
        host.resize(400, 300);
        auto *site = new TvdxDockSite(&host, daBottom);
        site->setObjectName("CodeDock");
        site->setGeometry(0, 150, 400, 150);
        site->TopParentWin = &host;
        // Qt::Tool makes this a top-level window in spite of its parent, which is the state that
        // docking has to undo.
        auto *watches = new QWidget(site, Qt::Tool);
        watches->setObjectName("Watches");
        watches->resize(200, 120);
        auto *breaks = new QWidget(site, Qt::Tool);
        breaks->setObjectName("BreakPoints");
        breaks->resize(200, 120);
        ASSERT_TRUE(watches->isWindow());
        // Showing the host does not show the tool windows, since they are still windows of their
        // own. If they are visible later, docking has shown them.
        host.show();
        if (fromLayout) {
            ASSERT_TRUE(site->DockManager()->LoadFromStream(layout));
        } else {
            ASSERT_TRUE(site->DockDrop(watches));
            ASSERT_TRUE(site->DockDrop(breaks));
            layout = site->DockManager()->SaveToStream();
        }
        for (QWidget *w : {watches, breaks}) {
            SCOPED_TRACE(qPrintable(w->objectName() + (fromLayout ? " from the layout" : " dropped")));
            EXPECT_FALSE(w->isWindow());
            EXPECT_EQ(w->window(), &host);
            EXPECT_TRUE(w->isVisible());
            // A child's geometry is relative to its parent, so this holds only if the window was
            // placed in the site's coordinates and not the screen's.
            EXPECT_TRUE(site->rect().contains(w->geometry()));
        }
        EXPECT_EQ(site->DockManager()->DockClientCount(), 2);
    }
}

TEST_F(DockTest, SplitterCollapsesAndRestoresTheSite)
{
    // The density is set before the site is built. The splitter is 6 wide at 96 PPI, so it is 6 *
    // 1.5 = 9 here.
    vdSetScreenPPI(144);
    {
        QWidget host;
        TvdxDockSite site(&host);
        EXPECT_EQ(site.Splitter()->width(), 9);
    }
    vdSetScreenPPI(96);
    DockFixture f;
    TDockSplitter *splitter = f.site->Splitter();
    EXPECT_TRUE(splitter->isHidden());
    f.site->DockDrop(f.inspector);
    f.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.host, vdtest::kEventDeadlineMs));
    EXPECT_FALSE(splitter->isHidden());
    EXPECT_EQ(splitter->geometry(), QRect(120, 0, 6, 300));
    // The grip lies around the middle of the 300 high splitter. At y = 150 a click collapses the
    // site, while at y = 10 the pointer is off the grip and drags.
    EXPECT_EQ(splitter->CursorAt(QPoint(3, 150)), Qt::PointingHandCursor);
    EXPECT_EQ(splitter->CursorAt(QPoint(3, 10)), Qt::SplitHCursor);

    // Collapsing keeps the old width in SavedSize, and the second click takes it from there. The
    // splitter moves to x = 0 with the site's edge, so it stays within reach for that click.
    QTest::mouseClick(splitter, Qt::LeftButton, {}, QPoint(3, 150));
    EXPECT_EQ(f.site->width(), 0);
    EXPECT_EQ(f.site->SavedSize, 120);
    EXPECT_EQ(splitter->x(), 0);
    QTest::mouseClick(splitter, Qt::LeftButton, {}, QPoint(3, 150));
    EXPECT_EQ(f.site->width(), 120);
    EXPECT_EQ(splitter->x(), 120);

    // Dragging away from the grip resizes.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(3, 10));
    QTest::mouseMove(splitter, QPoint(33, 10));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(33, 10));
    // The result is the splitter's left edge plus the pointer's place in it, 120 + 33 = 153. The
    // press offset of 3 is not taken off, so it is not 120 + 30.
    EXPECT_EQ(f.site->width(), 153);

    // Undocking the last window hides the splitter.
    f.site->DockDrop(f.tree);
    // With no new site given, the window becomes top-level again. The splitter has to stay as long
    // as another window is docked.
    EXPECT_TRUE(f.site->DoUnDock(nullptr, f.inspector));
    EXPECT_FALSE(splitter->isHidden());
    EXPECT_TRUE(f.site->DoUnDock(nullptr, f.tree));
    EXPECT_TRUE(splitter->isHidden());
    EXPECT_TRUE(f.tree->isWindow());
}

TEST_F(DockTest, CaptionBarsAndCloseMark)
{
    DockFixture f;
    f.site->DockDrop(f.inspector);
    TvdxDockTree *tree = f.site->DockManager();
    EXPECT_EQ(tree->HeadSize, 20);
    // The docked window gets what the caption bar leaves: it starts at y = 20 and is 300 - 20 =
    // 280 high.
    EXPECT_EQ(f.inspector->geometry(), QRect(0, 20, 120, 280));
    const QImage img = f.site->grab().toImage();
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(img.pixel(3, 3) & 0xFFFFFF, rgbOf(206, 220, 236));
    // Close mark from (W - 14, 6) to (W - 6, 14): its diagonals cross at (W - 10, 10).
    EXPECT_EQ(tree->CloseRect(), QRect(106, 6, 8, 8));
    EXPECT_EQ(img.pixel(110, 10) & 0xFFFFFF, rgbOf(96, 96, 96));

    int hit = -1;
    EXPECT_EQ(tree->ZoneCaptionHitTest(QPoint(110, 10), hit), f.inspector);
    EXPECT_EQ(hit, vdxHitClose);
    EXPECT_EQ(tree->ZoneCaptionHitTest(QPoint(30, 10), hit), f.inspector);
    EXPECT_EQ(hit, vdxHitCaption);
    // y = 40 lies below the 20 pixel caption, inside the docked window, so no caption is hit and
    // the result is null.
    EXPECT_EQ(tree->ZoneCaptionHitTest(QPoint(30, 40), hit), nullptr);

    // A click on the mark closes the window.
    f.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.host, vdtest::kEventDeadlineMs));
    QTest::mouseClick(f.site, Qt::LeftButton, {}, QPoint(110, 10));
    EXPECT_TRUE(f.inspector->isHidden());

    // Sizes follow the density; top sites put the bar at the left.
    tree->DPIChanged(144);
    // The caption height grows with the density: 20 * 144 / 96 = 30.
    EXPECT_EQ(tree->HeadSize, 30);
    EXPECT_EQ(tree->ClosePadding, 9);
    TvdxDockSite top(&f.host, daTop);
    EXPECT_TRUE(top.DockManager()->VerticalCaptions());
}

TEST_F(DockTest, DropRectangleAndOwnerTest)
{
    DockFixture f;
    TvdxDragDockObject drag(f.inspector);
    TBlueForm *form = drag.Form();
    // 140 of 255 is about 0.549. The tolerance leaves room for rounding when the opacity is
    // stored.
    EXPECT_NEAR(form->windowOpacity(), 140 / 255.0, 1e-3);
    EXPECT_EQ(form->AlphaBlendValue, 140);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isHidden());
    // A rectangle without width would be invisible, so it is widened to 20 around its x: from 50 -
    // 10 = 40 to 60. Its top and height stay as given.
    drag.DrawDragDockImage(QRect(50, 40, 0, 100));
    EXPECT_EQ(form->geometry(), QRect(40, 40, 20, 100));
    EXPECT_TRUE(form->isVisible());

    // A tool window of another designer window is refused.
    QWidget otherDesigner;
    otherDesigner.setObjectName("Designer2");
    ToolForm foreign(&otherDesigner);
    EXPECT_FALSE(f.site->DockDrop(&foreign));
    EXPECT_EQ(f.site->DockManager()->DockClientCount(), 0);
    // Its own are taken, and the site grows to the window's width.
    f.inspector->resize(180, 100);
    EXPECT_TRUE(f.site->DockDrop(f.inspector));
    EXPECT_EQ(f.site->width(), 180);
}

TEST_F(DockTest, ToolbarHolderAlignsAcrossTheSite)
{
    QWidget host;
    // Sites and panels are declared after their parents, so they are destroyed first and detach
    // themselves. In another order a parent would try to delete objects that live on the stack.
    TvdxDockSite left(&host, daLeft), top(&host, daTop);
    TvdxTBPanel a(&left), b(&top);
    EXPECT_EQ(a.Align(), daTop);
    EXPECT_EQ(b.Align(), daLeft);
    // The alignment has to follow the current parent, not the one given at construction, so moving
    // the panel to the left site turns daLeft into daTop.
    b.setParent(&left);
    EXPECT_EQ(b.Align(), daTop);
}

#include "DockTest.moc"
