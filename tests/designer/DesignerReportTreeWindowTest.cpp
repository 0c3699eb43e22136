// The report tree of the real designer window: its menu, its nodes and
// folds kept across edits and undo, the selection of every gesture shown,
// a page's selection told once on a tab click, and a click on a node
// bringing up the object's page.
#include "designer/WiredWindowFixture.h"

#include <QComboBox>
#include <QMenu>
#include <functional>

namespace {

bool vdxHasAction(const QMenu *menu, const char *name)
{
    for (const QAction *a : menu->actions())
        if (a->objectName() == QLatin1String(name))
            return true;
    return false;
}

// A right click in the report tree shows the design page's menu, except
// over the report's own node.
TEST_F(WiredWindow, TheReportTreeHasTheDesignPagesMenu)
{
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    QTreeWidgetItem *memoNode = tree->NodeOf(memo1);
    clickNode(tree->Tree(), memoNode);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
    clickNode(tree->Tree(), memoNode, {}, Qt::RightButton);
    ASSERT_TRUE(vdtest::waitUntil([this] { return form->PagePopup->isVisible(); }));
    saveGrab(form->PagePopup->grab().toImage(), QStringLiteral("report-tree-menu.png"));
    EXPECT_TRUE(vdxHasAction(form->PagePopup, "DeleteCmd"));
    // Delete from that menu deletes the object.
    QAction *del = form->findChild<QAction *>(QStringLiteral("DeleteCmd"));
    ASSERT_TRUE(del && del->isEnabled());
    QTest::mouseClick(form->PagePopup, Qt::LeftButton, {}, form->PagePopup->actionGeometry(del).center());
    QApplication::processEvents();
    EXPECT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    memo1 = nullptr;
    if (form->PagePopup->isVisible())
        form->PagePopup->close();

    clickNode(tree->Tree(), tree->NodeOf(report.get()));
    clickNode(tree->Tree(), tree->NodeOf(report.get()), {}, Qt::RightButton);
    QApplication::processEvents();
    EXPECT_FALSE(form->PagePopup->isVisible());
}

// Memo1 dragged on the page, a change of one of its properties: the report
// tree keeps its nodes and what the user folded. What comes next is a case
// of its own (each in a fresh window, as each changes the design).
class ReportTreeAfterADrag;
struct ReportTreeNextEdit {
    const char *name;
    void (ReportTreeAfterADrag::*then)();
};

class ReportTreeAfterADrag : public WiredWindow, public ::testing::WithParamInterface<ReportTreeNextEdit> {
public:
    // A change of the outline (the dragged object deleted) builds the nodes anew.
    void deleteTheDraggedObject()
    {
        // Memo1 is selected after the drag: Delete takes it out of the tree.
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
        ws->setFocus();
        QTest::keyClick(ws, Qt::Key_Delete);
        QApplication::processEvents();
        ASSERT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
        memo1 = nullptr;
        EXPECT_EQ(tree->NodeOf(title)->childCount(), 0);
        ASSERT_TRUE(tree->NodeOf(memo2));
        EXPECT_EQ(TvdxReportTreeForm::ComponentOf(tree->NodeOf(memo2)), memo2);
        EXPECT_EQ(tree->NodeOf(memo2)->parent(), tree->NodeOf(band));
    }
    // An undo reads the whole design anew: the same outline under new
    // objects. The tree keeps its nodes and folds, each node then standing
    // for the object read anew, so a click on it selects that one.
    void undoTheDrag()
    {
        ws->setFocus();
        QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        auto find = [&](const char *name) {
            return qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
        };
        TvdxComponent *memoAgain = find("Memo1");
        ASSERT_TRUE(memoAgain);
        ASSERT_EQ(memoAgain->Left(), left) << "the drag is undone";
        ASSERT_EQ(tree->NodeOf(find("MasterData1")), bandNode);
        ASSERT_EQ(tree->NodeOf(memoAgain), memoNode);
        ASSERT_EQ(tree->NodeOf(find("Memo2")), memo2Node);
        EXPECT_FALSE(bandNode->isExpanded());
        EXPECT_EQ(TvdxReportTreeForm::ComponentOf(memoNode), memoAgain);
        EXPECT_EQ(TvdxReportTreeForm::ComponentOf(bandNode), find("MasterData1"));
        bandNode->setExpanded(true);
        QApplication::processEvents();
        clickNode(tree->Tree(), memo2Node);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), find("Memo2"));
    }

protected:
    TvdxReportTreeForm *tree = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo2 = nullptr;
    QTreeWidgetItem *bandNode = nullptr, *memoNode = nullptr, *memo2Node = nullptr;
    long double left = 0;
};

TEST_P(ReportTreeAfterADrag, ThenTheNextEdit)
{
    tree = reportTree();
    ASSERT_TRUE(tree);
    band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 200, 700, 60);
    memo2 = new TvdxMemoView(band);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(400, 10, 100, 30);
    form->ReloadReport();
    bandNode = tree->NodeOf(band);
    memoNode = tree->NodeOf(memo1);
    memo2Node = tree->NodeOf(memo2);
    ASSERT_TRUE(bandNode && memoNode && memo2Node);
    ASSERT_TRUE(bandNode->isExpanded());
    // What the user folded (the fold is the view's own business).
    bandNode->setExpanded(false);

    left = memo1->Left();
    ws->activateWindow();
    const double x = double(memo1->AbsLeft()) + 40, y = double(memo1->AbsTop()) + 15;
    drag(at(x, y), at(x + 40, y));
    QApplication::processEvents();
    ASSERT_NE(memo1->Left(), left);
    ASSERT_TRUE(form->Modified());
    // The same nodes: those taken before are still the tree's.
    ASSERT_EQ(tree->NodeOf(band), bandNode);
    ASSERT_EQ(tree->NodeOf(memo1), memoNode);
    EXPECT_FALSE(bandNode->isExpanded());
    EXPECT_TRUE(memoNode->isSelected());

    (this->*GetParam().then)();
}

INSTANTIATE_TEST_SUITE_P(
    WiredWindow, ReportTreeAfterADrag,
    ::testing::Values(ReportTreeNextEdit{"KeepsItsFoldsUntilTheOutlineChanges", &ReportTreeAfterADrag::deleteTheDraggedObject},
                      ReportTreeNextEdit{"KeepsItsNodesWhenTheDesignIsReadAnew", &ReportTreeAfterADrag::undoTheDrag}),
    [](const ::testing::TestParamInfo<ReportTreeNextEdit> &info) { return std::string(info.param.name); });

// The report tree shows the designer's selection after every gesture and
// edit: exactly the objects selected, in their order, the last one current.
TEST_F(WiredWindow, TheReportTreeShowsTheSelectionOfEachGestureAndEdit)
{
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    auto *memo2 = new TvdxMemoView(title);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(400, 10, 100, 30);
    form->ReloadReport();
    // By name: an undo loads the design anew, its objects with it.
    auto find = [&](const char *name) {
        return qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
    };
    auto click = [&](const char *name, Qt::KeyboardModifiers mods = {}) {
        TvdxComponent *c = find(name);
        ASSERT_TRUE(c) << name;
        clickObject(c, mods);
    };
    auto key = [&](Qt::Key k) {
        ws->setFocus();
        QTest::keyClick(ws, k, Qt::ControlModifier);
    };
    const QString pageName = page->Name();
    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList shown;
    } steps[] = {
        {"a node clicked", [&] { clickNode(tree->Tree(), tree->NodeOf(find("Memo2"))); }, {"Memo2"}},
        {"another object clicked", [&] { click("Memo1"); }, {"Memo1"}},
        {"a second one added", [&] { click("Memo2", Qt::ShiftModifier); }, {"Memo1", "Memo2"}},
        {"both stepped with a key", [&] { key(Qt::Key_Right); }, {"Memo1", "Memo2"}},
        {"the step undone", [&] { key(Qt::Key_Z); }, {"Memo1", "Memo2"}},
        {"the page below the band clicked",
         [&] {
             TvdxComponent *band = find("ReportTitle1");
             const QPoint p = at(double(band->AbsLeft()) + 300, double(band->AbsTop()) + 300);
             move(p);
             QTest::mouseClick(ws, Qt::LeftButton, {}, p);
         },
         {pageName}},
        {"one clicked alone again", [&] { click("Memo2"); }, {"Memo2"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        QApplication::processEvents();
        QStringList selected;
        for (TvdxComponent *c : *form->SelectedObjects()->ItemsList())
            selected << c->Name();
        ASSERT_EQ(selected, step.shown);
        QList<QTreeWidgetItem *> nodes;
        for (const QString &name : step.shown)
            nodes << tree->NodeOf(find(qPrintable(name)));
        EXPECT_EQ(tree->Tree()->selectedItems(), nodes);
        EXPECT_EQ(tree->Tree()->currentItem(), nodes.last());
    }
}

// A page brought up by its tab tells of its selection once: the inspector,
// the trees and the commands follow the page, never the objects of the page
// left, and are not rebuilt for each step of the switch.
TEST_F(WiredWindow, ATabClickTellsThePagesSelectionOnce)
{
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    page2->SetDefaults();
    form->ReloadReport();
    const int tab1 = report->Objects().IndexOf(page) + 1, tab2 = report->Objects().IndexOf(page2) + 1;
    clickTab(tab1);
    clickNode(reportTree()->Tree(), reportTree()->NodeOf(memo1));
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
    QList<QList<TvdxComponent *>> told;
    QObject::connect(form, &TvdxDesignerForm::selectionChanged, form,
                     [&] { told << *form->SelectedObjects()->ItemsList(); });
    struct Case {
        int tab;
        TvdxPage *shown;
    } cases[] = {{tab2, page2}, {tab1, page}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        told.clear();
        clickTab(c.tab);
        ASSERT_EQ(form->Page(), c.shown);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], QList<TvdxComponent *>{c.shown});
        EXPECT_TRUE(inspector()->ObjectsCB()->currentText().startsWith(c.shown->Name() + QStringLiteral(": ")))
            << qPrintable(inspector()->ObjectsCB()->currentText());
        EXPECT_TRUE(reportTree()->NodeOf(c.shown)->isSelected());
    }
}

// A click on an object in the report tree while the code page or another
// page is shown brings up the object's page with the object selected, in
// the workspace and in the inspector.
TEST_F(WiredWindow, AReportTreeClickShowsTheObjectsPageWithTheObjectSelected)
{
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    page2->SetDefaults();
    auto *other = new TvdxMemoView(page2);
    other->SetName(QStringLiteral("Other"));
    other->SetBounds(10, 10, 100, 20);
    form->ReloadReport();
    reactivate();
    const int tab1 = report->Objects().IndexOf(page) + 1;
    struct Case {
        const char *what;
        int fromTab;
        TvdxComponent *clicked;
        TvdxPage *shown;
    } cases[] = {
        {"code page to an object", 0, memo1, page},
        {"code page to a band", 0, title, page},
        {"one page to another's object", tab1, other, page2},
        {"code page to a page", 0, page2, page2},
    };
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clickTab(c.fromTab);
        ASSERT_EQ(form->CodePageShown(), c.fromTab == 0);
        clickNode(tree->Tree(), tree->NodeOf(c.clicked));
        EXPECT_EQ(form->Page(), c.shown);
        EXPECT_EQ(form->CurrentTab(), report->Objects().IndexOf(c.shown) + 1);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), c.clicked);
        EXPECT_TRUE(tree->NodeOf(c.clicked)->isSelected());
        EXPECT_EQ(tree->Tree()->selectedItems().size(), 1);
        TvdxObjectInspector *insp = inspector();
        EXPECT_TRUE(insp->ObjectsCB()->currentText().startsWith(c.clicked->Name() + QStringLiteral(": ")))
            << qPrintable(insp->ObjectsCB()->currentText());
        ASSERT_TRUE(insp->PropertyList());
        EXPECT_EQ(insp->PropertyList()->Component(), c.clicked);
        if (c.clicked == memo1)
            grabWindow("report-tree-from-code-page.png");
    }
}

} // namespace
