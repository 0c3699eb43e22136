// The report tree over a report with a data page, two report pages and a
// dialog page: its nodes and images, the restriction that hides the data
// page, the selection both ways, the context menu, drag and drop between
// bands and pages, and deleting.
#include "InspectorTestDesigner.h"
#include "designer/trees/vdxReportTree.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"

#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Builds a small report, a designer opened on page1 and a tree over them, anew for each test.
// SetUp shows the tree and fills it with UpdateItems, so that NodeOf has nodes to find and a mouse
// click has a real row to hit. The tests act on the tree or on the designer's selection and read
// the result from the other side: SelectedObjects, Parent, Objects or the texts of the nodes.
// selectInTree chooses what is dropped, deleted or given a menu, so it runs before DropOn,
// ContextMenuAt or the Delete key.
class ReportTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The constructor argument places each object under its parent, and the order of creation
        // is the order the node checks expect: Data, Page1, Page2, DialogPage1.
        dataPage = new TvdxDataPage(&report);
        dataPage->SetName(QStringLiteral("Data"));
        dataSet = new TvdxUserDataSet(dataPage);
        dataSet->SetName(QStringLiteral("Customers"));
        page1 = new TvdxReportPage(&report);
        page1->SetName(QStringLiteral("Page1"));
        header = new TvdxPageHeader(page1);
        header->SetName(QStringLiteral("PageHeader1"));
        title1 = new TvdxMemoView(header);
        title1->SetName(QStringLiteral("Title1"));
        title1->SetLeft(15);
        title2 = new TvdxMemoView(header);
        title2->SetName(QStringLiteral("Title2"));
        band = new TvdxMasterData(page1);
        band->SetName(QStringLiteral("MasterData1"));
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        page2 = new TvdxReportPage(&report);
        page2->SetName(QStringLiteral("Page2"));
        other = new TvdxMemoView(page2);
        other->SetName(QStringLiteral("Other"));
        dialog = new TvdxDialogPage(&report);
        dialog->SetName(QStringLiteral("DialogPage1"));
        designer = std::make_unique<InspectorTestDesigner>(&report);
        // The selection test relies on Page1 being the current page: it clicks an object of Page2
        // and expects this page to stay.
        designer->SetPage(page1);
        tree = new TvdxReportTreeForm(designer.get());
        tree->resize(220, 400);
        tree->show();
        tree->UpdateItems();
        // Lets the show and layout events run, so that item rectangles are valid before a test
        // clicks in them.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The tree was given a bare pointer to the designer, so it goes first; the report, a
        // member, outlives both.
        delete tree;
        designer.reset();
    }
    QStringList childTexts(QTreeWidgetItem *node)
    {
        QStringList out;
        // A null node gives an empty list, so a missing node fails the comparison instead of
        // crashing the test.
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }
    // Replaces the tree's selection with these objects. Each must have a node: NodeOf answers null
    // for a hidden object, and the result is used unchecked.
    void selectInTree(const QList<TvdxComponent *> &cs)
    {
        tree->Tree()->clearSelection();
        for (TvdxComponent *c : cs)
            tree->NodeOf(c)->setSelected(true);
    }

    // Declared before the designer, which holds its address, so that it is destroyed after it.
    TvdxReport report;
    TvdxDataPage *dataPage = nullptr;
    TvdxUserDataSet *dataSet = nullptr;
    TvdxReportPage *page1 = nullptr, *page2 = nullptr;
    TvdxPageHeader *header = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *title1 = nullptr, *title2 = nullptr, *memo = nullptr, *other = nullptr;
    TvdxDialogPage *dialog = nullptr;
    std::unique_ptr<InspectorTestDesigner> designer;
    TvdxReportTreeForm *tree = nullptr;
};

TEST_F(ReportTreeTest, NodesNamesAndImages)
{
    EXPECT_EQ(tree->windowTitle(), QStringLiteral("Report Tree"));
    QTreeWidget *t = tree->Tree();
    ASSERT_EQ(t->topLevelItemCount(), 1);
    QTreeWidgetItem *root = t->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Report"));
    EXPECT_EQ(childTexts(root), (QStringList{QStringLiteral("Data"), QStringLiteral("Page1"), QStringLiteral("Page2"),
                                             QStringLiteral("DialogPage1")}));
    EXPECT_EQ(childTexts(tree->NodeOf(page1)), (QStringList{QStringLiteral("PageHeader1"), QStringLiteral("MasterData1")}));
    EXPECT_EQ(childTexts(tree->NodeOf(dataPage)), QStringList{QStringLiteral("Customers")});
    // The report and the three kinds of page have an image each, while the two bands share 40
    // although their classes differ.
    struct Case {
        TvdxComponent *c;
        int image;
    } cases[] = {{&report, 34}, {page1, 35}, {dialog, 36}, {dataPage, 37}, {band, 40}, {header, 40}};
    for (const Case &c : cases)
        EXPECT_EQ(TvdxReportTreeForm::ImageOf(tree->NodeOf(c.c)), c.image) << qPrintable(c.c->Name());
    // The memo's parent is the band's node, which has to be open after a plain UpdateItems, with
    // no user expanding it.
    EXPECT_TRUE(tree->NodeOf(memo)->parent()->isExpanded());
}

TEST_F(ReportTreeTest, RestrictionHidesTheDataPageAndItsContents)
{
    // The tree was already filled with the data page in SetUp, so the rebuild has to drop nodes
    // that existed, not just avoid making them.
    designer->restrictions << drDontEditInternalDatasets;
    tree->UpdateItems();
    EXPECT_EQ(tree->NodeOf(dataPage), nullptr);
    EXPECT_EQ(tree->NodeOf(dataSet), nullptr);
    EXPECT_FALSE(childTexts(tree->Tree()->topLevelItem(0)).contains(QStringLiteral("Data")));
    EXPECT_NE(tree->NodeOf(memo), nullptr);
    // Selected in the designer, a hidden object selects no node.
    designer->SelectedObjects()->Clear();
    // The only selected object has no node here, so UpdateSelection must cope with a null from
    // NodeOf and leave the tree unselected.
    designer->SelectedObjects()->Add(dataSet);
    tree->UpdateSelection();
    EXPECT_TRUE(tree->Tree()->selectedItems().isEmpty());
}

TEST_F(ReportTreeTest, SelectionBothWaysAndPageSwitch)
{
    int changes = 0;
    tree->OnSelectionChanged = [&] { ++changes; };
    // From the tree: the designer's selection follows. Bringing up the
    // object's page is the designer's part, in its handler: a switch made
    // here would leave the page selected instead of the object.
    QTreeWidget *t = tree->Tree();
    // visualItemRect answers in viewport coordinates, which is why the click is sent to the
    // viewport and not to the tree widget.
    const QRect r = t->visualItemRect(tree->NodeOf(other));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(designer->SelectedObjects()->Count(), 1);
    EXPECT_EQ(designer->SelectedObjects()->Items(0), other);
    EXPECT_EQ(designer->Page(), page1);
    // From the designer: a rebuild selects the same objects, the last at the top.
    designer->SelectedObjects()->Clear();
    designer->SelectedObjects()->Add(memo);
    designer->SelectedObjects()->Add(title1);
    // At this height the rows do not all fit. Report, Data, Page1 and PageHeader1 stand above
    // Title1, so it can reach the top only if the rebuild scrolls to it.
    tree->resize(220, 90);
    QCoreApplication::processEvents();
    tree->UpdateItems();
    EXPECT_EQ(changes, 1); // the tree's own selecting is no user change
    EXPECT_TRUE(tree->NodeOf(title1)->isSelected());
    EXPECT_TRUE(tree->NodeOf(memo)->isSelected());
    EXPECT_FALSE(tree->NodeOf(other)->isSelected());
    // Pending layout and scrolling must settle before the top row is read by its position.
    QCoreApplication::processEvents();
    // The point lies in the first visible row. On failure the message tells which node is there
    // and how far the view could scroll.
    EXPECT_EQ(t->itemAt(QPoint(5, 2)), tree->NodeOf(title1))
        << qPrintable(t->itemAt(QPoint(5, 2)) ? t->itemAt(QPoint(5, 2))->text(0) : QString()) << " viewport "
        << t->viewport()->height() << " scroll " << t->verticalScrollBar()->value() << "/"
        << t->verticalScrollBar()->maximum();
}

// In the designer window, with the page's own menu: WiredWindow's
// TheReportTreeHasTheDesignPagesMenu.
TEST_F(ReportTreeTest, NoContextMenuOnTheReportNode)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Delete"));
    tree->SetPopupMenu(&menu);
    selectInTree({&report});
    // Both calls use the same point, so the different outcome comes from the selected node and not
    // from the place clicked.
    tree->ContextMenuAt(QPoint(5, 5));
    EXPECT_FALSE(menu.isVisible());
    selectInTree({memo});
    tree->ContextMenuAt(QPoint(5, 5));
    EXPECT_TRUE(menu.isVisible());
    // ContextMenuAt returns while the menu is still open, so the test has to close it.
    menu.hide();
}

TEST_F(ReportTreeTest, BandOnBandMovesItsObjectsAndStays)
{
    int modified = 0;
    designer->OnModified = [&] { ++modified; };
    selectInTree({header});
    ASSERT_TRUE(tree->CanDropOn(tree->NodeOf(band)));
    tree->DropOn(tree->NodeOf(band));
    EXPECT_EQ(title1->Parent(), band);
    EXPECT_EQ(title2->Parent(), band);
    // Only the contents change parent: the dragged band stays on its page, empty.
    EXPECT_EQ(header->Parent(), page1);
    EXPECT_EQ(header->Objects().Count(), 0);
    EXPECT_DOUBLE_EQ(title1->Left(), 15); // relative coordinates kept
    // Two objects moved, but the drop counts as one modification.
    EXPECT_EQ(modified, 1);
    // The moved objects come after the band's own Memo1 and keep their order. The test does not
    // call UpdateItems, so DropOn itself has to refresh the nodes.
    EXPECT_EQ(childTexts(tree->NodeOf(band)),
              (QStringList{QStringLiteral("Memo1"), QStringLiteral("Title1"), QStringLiteral("Title2")}));
}

TEST_F(ReportTreeTest, ObjectsDroppedOnAPageJoinItAndMemosRefuse)
{
    int modified = 0;
    designer->OnModified = [&] { ++modified; };
    EXPECT_FALSE(tree->CanDropOn(tree->NodeOf(memo)));
    EXPECT_FALSE(tree->CanDropOn(tree->NodeOf(&report)));
    EXPECT_FALSE(tree->CanDropOn(tree->NodeOf(dialog)));
    selectInTree({title1});
    // DropOn is called without asking CanDropOn first, and must itself refuse a memo as target: no
    // new parent and no modification.
    tree->DropOn(tree->NodeOf(memo));
    EXPECT_EQ(title1->Parent(), header);
    EXPECT_EQ(modified, 0);
    // The two objects come from different bands, the header and the master data band, and still
    // move in one drop with one modification.
    selectInTree({title1, memo});
    tree->DropOn(tree->NodeOf(page2));
    EXPECT_EQ(title1->Parent(), page2);
    EXPECT_EQ(memo->Parent(), page2);
    EXPECT_EQ(modified, 1);
    // A page dragged onto a page stays where it is.
    selectInTree({page1});
    tree->DropOn(tree->NodeOf(page2));
    EXPECT_EQ(page1->Parent(), &report);
    // Still the 1 from the drop before: a refused page reports no change.
    EXPECT_EQ(modified, 1);
}

TEST_F(ReportTreeTest, DeleteKeyDeletesTheSelectedObjects)
{
    // A QPointer turns null when its object is destroyed, so this tells a real deletion from a
    // mere removal from the tree.
    QPointer<TvdxMemoView> gone(title2);
    selectInTree({title2});
    tree->Tree()->setFocus();
    QTest::keyClick(tree->Tree(), Qt::Key_Delete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(tree->NodeOf(title1)->parent(), tree->NodeOf(header));
    // The header began with two memos; only the selected one may go.
    EXPECT_EQ(header->Objects().Count(), 1);
    // Pages and the report are not deleted from here.
    selectInTree({page2, &report});
    QTest::keyClick(tree->Tree(), Qt::Key_Delete);
    // IndexOf gives a negative number for an object not in the list, so 0 or more means the page
    // is still in the report.
    EXPECT_EQ(report.Objects().IndexOf(page2) >= 0, true);
}

} // namespace
