// The tool strip, the strip with a filter, the tree panel and the filtered tree view.
#include "WidgetTestSupport.h"
#include "core/vdImageList.h"
#include "preview/vdxFilterEdit.h"
#include "preview/vdxMixColors.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Checks the tool strip, its filter box and the tree view that filters by taking nodes out and
// putting them back. Typed text travels from the filter edit to the tree's filter, which matches
// against records kept apart from the visible items, so a later filter can bring back nodes an
// earlier one removed. The helpers build small trees and turn the visible nodes into string lists,
// which lets a test compare content and order at once. Since filtering changes which items are in
// the view, the tests fetch nodes from the tree again after each filter.
TvdImageList *images16()
{
    // Built once, on the first call, so the pointer handed to the strips stays valid from test to
    // test.
    static TvdImageList list = [] {
        TvdImageList l(16, 16);
        for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            QImage img(16, 16, QImage::Format_ARGB32);
            img.fill(c);
            l.Add(img);
        }
        return l;
    }();
    return &list;
}

// Lists direct children in view order and does not descend; deeper levels need a call of their
// own.
QStringList texts(QTreeWidgetItem *parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << parent->child(i)->text(0);
    return out;
}

QStringList topTexts(QTreeWidget &tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out << tree.topLevelItem(i)->text(0);
    return out;
}

// The item's constructor appends it to the parent. A data value of 0 or a negative image leaves
// those roles unset; otherwise the selected image is the next index, so image 7 stores 8.
QTreeWidgetItem *node(QTreeWidgetItem *parent, const QString &text, int data = 0, int image = -1)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    if (data)
        item->setData(0, vdxNodeDataRole, data);
    if (image >= 0) {
        item->setData(0, vdxImageIndexRole, image);
        item->setData(0, vdxSelectedIndexRole, image + 1);
        QPixmap pm(8, 8);
        pm.fill(Qt::red);
        item->setIcon(0, QIcon(pm));
    }
    return item;
}

// Data{Invoice, Customer}, Report{Page}
struct TreeFixture {
    TvdxTreeView tree;
    // The tree owns these items. The tests use the pointers before the first filter runs and not
    // after it.
    QTreeWidgetItem *data, *invoice, *customer, *report;
    TreeFixture()
    {
        // One root is added by call and the other by its constructor, so both ways of inserting
        // must create records. With the three children that makes 5.
        data = new QTreeWidgetItem(QStringList{"Data"});
        tree.addTopLevelItem(data);
        invoice = node(data, "Invoice", 41, 3);
        customer = node(data, "Customer", 42, 7);
        report = new QTreeWidgetItem(&tree, QStringList{"Report"});
        node(report, "Page");
    }
};

} // namespace

using ToolPanelTest = WidgetTest;
using TreeViewTest = WidgetTest;

TEST_F(ToolPanelTest, StripAndButtonSizes)
{
    TvdxToolPanel strip;
    strip.SetImageList(images16());
    // The height is the 16-pixel image plus 8. A drop-down button is 16 wider than a plain one, so
    // the widths 24, 40 and 8 put the separator at 64 and add up to 72.
    EXPECT_EQ(strip.height(), 24);
    auto *plain = strip.AddButton(0, "Plain");
    auto *drop = strip.AddButton(1, "More", 0, fbsDropDownButton);
    auto *sep = strip.AddCustomButton(fbkSeparator);
    EXPECT_EQ(plain->size(), QSize(24, 24));
    EXPECT_EQ(drop->size(), QSize(40, 24));
    EXPECT_EQ(sep->width(), 8);
    EXPECT_EQ(drop->x(), 24);
    EXPECT_EQ(sep->x(), 64);
    EXPECT_EQ(strip.ButtonsWidth(), 72);
    EXPECT_EQ(strip.GetArrowWidth(), 12);
    EXPECT_EQ(plain->toolTip(), "Plain");
    strip.SetBounds(0, 0, 300, 80); // the height stays that of the images
    EXPECT_EQ(strip.height(), 24);
}

TEST_F(ToolPanelTest, RadioButtonsReleaseOnlyTheirGroup)
{
    TvdxToolPanel strip;
    strip.SetImageList(images16());
    strip.resize(300, 24);
    // The third argument becomes the Tag that the click handler collects, and the last one is the
    // radio group.
    TvdxToolPanelButton *a1 = strip.AddButton(0, "", 1, fbsRadioButton, 1);
    TvdxToolPanelButton *a2 = strip.AddButton(0, "", 2, fbsRadioButton, 1);
    TvdxToolPanelButton *b1 = strip.AddButton(0, "", 3, fbsRadioButton, 2);
    TvdxToolPanelButton *n1 = strip.AddButton(0, "", 4, fbsRadioButton, -1);
    TvdxToolPanelButton *n2 = strip.AddButton(0, "", 5, fbsRadioButton, -1);
    TvdxToolPanelButton *check = strip.AddButton(0, "", 6, fbsCheckButton);
    TvdxToolPanelButton *push = strip.AddButton(0, "", 7);
    QList<int> clicked;
    strip.OnBtnClick = [&](QObject *sender) { clicked << static_cast<TvdxToolPanelButton *>(sender)->Tag; };
    // The click on a2 comes after a1 and b1, so it has to release a1 in group 1 and leave b1 in
    // group 2 down. With group -1, n1 and n2 do not release each other.
    for (auto *b : {a1, b1, a2, n1, n2, check, push})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(a1->IsDown);
    EXPECT_TRUE(a2->IsDown);
    EXPECT_TRUE(b1->IsDown);
    EXPECT_TRUE(n1->IsDown);
    EXPECT_TRUE(n2->IsDown);
    EXPECT_TRUE(check->IsDown);
    EXPECT_FALSE(push->IsDown);
    EXPECT_EQ(clicked, (QList<int>{1, 3, 2, 4, 5, 6, 7}));
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(check->IsDown);

    // Pressed buttons are filled with the mixed highlight.
    const QImage img = a2->grab().toImage();
    // Samples near the lower left corner of the 24-pixel button; the mask drops alpha so that the
    // colours alone are compared.
    EXPECT_EQ(img.pixel(3, 20) & 0xFFFFFF, toQColor(MixColors(clWindow, clHighlight, 355)).rgb() & 0xFFFFFF);
}

TEST_F(ToolPanelTest, FilterHidesWhenTheStripIsFull)
{
    TvdxToolWithFilterPanel panel;
    panel.SetToolImageList(images16());
    for (int i = 0; i < 3; ++i)
        panel.ToolPanel()->AddButton(i, "");
    panel.SetFilterActiveImageIndex(1);
    panel.show();
    EXPECT_FALSE(panel.FilterEdit()->BitmapActive.isNull());
    // The active index must not fill the bitmap for the inactive state.
    EXPECT_TRUE(panel.FilterEdit()->BitmapUnactive.isNull());
    // Free space is the width less 72 for the buttons and 8 for a third of the height.
    struct Case {
        int width;
        bool shown;
        int holderWidth;
    };
    // The box needs at least 40 and takes at most 200. Width 119 leaves 39 and hides it, 121
    // leaves 41 and shows it, and 400 leaves 320, which is cut to 200. The last case checks that a
    // box already shown is hidden again.
    const Case cases[] = {{110, false, 0}, {119, false, 0}, {121, true, 41}, {200, true, 120}, {400, true, 200},
                          {100, false, 0}};
    for (const Case &c : cases) {
        panel.resize(c.width, 100);
        // Asks isHidden, which reports the box's own hidden flag and does not depend on whether
        // its parents are on screen.
        EXPECT_EQ(!panel.FilterHolder()->isHidden(), c.shown) << c.width;
        if (c.shown) {
            EXPECT_EQ(panel.FilterHolder()->width(), c.holderWidth) << c.width;
            // The box stays against the right edge at whatever width it gets.
            EXPECT_EQ(panel.FilterHolder()->x() + panel.FilterHolder()->width(), c.width);
        }
    }
    panel.SetFilterAlign(vdaWidth);
    panel.resize(400, 100);
    // With this alignment neither the 200 limit nor the 72 for the buttons applies: 400 - 8 = 392.
    EXPECT_EQ(panel.FilterHolder()->width(), 392);
    // Limits follow the density.
    panel.DPIChanged(144);
    // Both limits grow by 144 / 96: 40 becomes 60 and 200 becomes 300.
    EXPECT_EQ(panel.FileterMinWidth(), 60);
    EXPECT_EQ(panel.FileterMaxWidth(), 300);
}

TEST_F(ToolPanelTest, TreePanelFiltersAtEveryKeystroke)
{
    TvdxTreePanel panel;
    panel.resize(300, 200);
    panel.SetToolImageList(images16());
    panel.ToolPanel()->AddButton(0, "");
    auto *data = new QTreeWidgetItem(panel.TreeView(), QStringList{"Data"});
    node(data, "Invoice");
    node(data, "Inventory");
    node(data, "Customer");
    panel.show();
    QLineEdit *edit = panel.FilterEdit()->EditControl();
    const QList<QPair<QString, QStringList>> steps = {
        {"i", {"Invoice", "Inventory"}}, {"in", {"Invoice", "Inventory"}}, {"inv", {"Invoice", "Inventory"}},
        {"invo", {"Invoice"}}};
    for (const auto &step : steps) {
        // Types just the last letter of the step, because the edit already holds the earlier ones.
        QTest::keyClick(edit, step.first.back().toLatin1());
        EXPECT_EQ(panel.TreeView()->LastFilter(), step.first);
        // An assert, since the next line would read through a null item if the tree were empty.
        ASSERT_EQ(panel.TreeView()->topLevelItemCount(), 1);
        EXPECT_EQ(texts(panel.TreeView()->topLevelItem(0)), step.second) << step.first.toStdString();
    }
    // Backspace turns "invo" into "inv", so Inventory, removed by the last letter, has to come
    // back.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(texts(panel.TreeView()->topLevelItem(0)), (QStringList{"Invoice", "Inventory"}));

    // The tree's expand button hides and shows the strip.
    TvdxTreeView *tree = panel.TreeView();
    tree->SetDrawExpandButton(true);
    EXPECT_TRUE(tree->ExpandButtonState());
    const QPoint at = tree->ExpandButtonRect().center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(panel.ToolVisible());
    // The rectangle is asked for again because hiding the strip can change the tree's size.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->ExpandButtonRect().center());
    EXPECT_TRUE(panel.ToolVisible());
}

TEST_F(TreeViewTest, FilterKeepsParentsOfMatches)
{
    TreeFixture f;
    EXPECT_EQ(f.tree.RecordCount(), 5);
    f.tree.Filter("inv");
    // "Data" does not contain "inv" itself; it stays because its child does, while Report goes
    // with Page.
    EXPECT_EQ(topTexts(f.tree), QStringList{"Data"});
    EXPECT_EQ(texts(f.tree.topLevelItem(0)), QStringList{"Invoice"});
    EXPECT_EQ(f.tree.RecordCount(), 5); // hidden nodes keep their records

    f.tree.Filter("");
    EXPECT_EQ(topTexts(f.tree), (QStringList{"Data", "Report"}));
    QTreeWidgetItem *data = f.tree.topLevelItem(0);
    ASSERT_EQ(texts(data), (QStringList{"Invoice", "Customer"}));
    QTreeWidgetItem *customer = data->child(1);
    // Customer was out of the view, so its data, both image indexes and its icon must all come
    // back with it.
    EXPECT_EQ(customer->data(0, vdxNodeDataRole).toInt(), 42);
    EXPECT_EQ(customer->data(0, vdxImageIndexRole).toInt(), 7);
    EXPECT_EQ(customer->data(0, vdxSelectedIndexRole).toInt(), 8);
    EXPECT_FALSE(customer->icon(0).isNull());
    EXPECT_EQ(texts(f.tree.topLevelItem(1)), QStringList{"Page"});
    EXPECT_TRUE(f.tree.topLevelItem(1)->isExpanded());
}

TEST_F(TreeViewTest, NodesComeBackInTheirPlace)
{
    TvdxTreeView tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList{"Root"});
    for (const char *name : {"Alpha", "Beta", "Gamma", "Delta"})
        node(root, name);
    tree.Filter("gam");
    EXPECT_EQ(texts(tree.topLevelItem(0)), QStringList{"Gamma"});
    // Goes straight from one filter to the next: Beta and Delta are not in the view at this moment
    // and can be found through their records alone.
    tree.Filter("ta");
    EXPECT_EQ(texts(tree.topLevelItem(0)), (QStringList{"Beta", "Delta"}));
    tree.Filter("");
    EXPECT_EQ(texts(tree.topLevelItem(0)), (QStringList{"Alpha", "Beta", "Gamma", "Delta"}));
    // A deep match brings its whole chain back.
    auto *deep = node(node(tree.topLevelItem(0)->child(2), "Sub"), "Needle");
    Q_UNUSED(deep);
    tree.Filter("needle");
    ASSERT_EQ(topTexts(tree), QStringList{"Root"});
    EXPECT_EQ(texts(tree.topLevelItem(0)), QStringList{"Gamma"});
    EXPECT_EQ(texts(tree.topLevelItem(0)->child(0)), QStringList{"Sub"});
    // Brings the nodes back as an empty filter does and also leaves the last filter empty.
    tree.ResetFilter();
    EXPECT_EQ(texts(tree.topLevelItem(0)), (QStringList{"Alpha", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(tree.LastFilter(), "");
}

TEST_F(TreeViewTest, SubtreeBuiltApartComesInWithItsRecordsInOrder)
{
    // A tree filled away from the view and inserted at once filters and
    // comes back like one inserted node by node.
    TvdxTreeView tree;
    // Has no tree yet, so the nodes below are added without the view taking part; the single
    // insertion has to record the whole subtree.
    auto *root = new QTreeWidgetItem(QStringList{"Root"});
    for (const char *band : {"Band1", "Band2"}) {
        QTreeWidgetItem *b = node(root, band);
        for (const char *memo : {"Memo", "Picture", "Line"})
            node(b, (QByteArray(band) + memo).constData())->setData(0, vdxNodeDataRole, 5);
    }
    tree.addTopLevelItem(root);
    // One root, two bands and three nodes in each band: 1 + 2 + 6 = 9.
    EXPECT_EQ(tree.RecordCount(), 9);
    // Matches Band2Picture alone, as the band's own name is shorter than the filter; Band2 and
    // Root stay as its parents.
    tree.Filter("band2p");
    ASSERT_EQ(topTexts(tree), QStringList{"Root"});
    EXPECT_EQ(texts(tree.topLevelItem(0)), QStringList{"Band2"});
    EXPECT_EQ(texts(tree.topLevelItem(0)->child(0)), QStringList{"Band2Picture"});
    tree.Filter("");
    ASSERT_EQ(texts(tree.topLevelItem(0)), (QStringList{"Band1", "Band2"}));
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem *b = tree.topLevelItem(0)->child(i);
        const QString band = b->text(0);
        EXPECT_EQ(texts(b), (QStringList{band + "Memo", band + "Picture", band + "Line"}));
        EXPECT_EQ(b->child(2)->data(0, vdxNodeDataRole).toInt(), 5);
    }
    EXPECT_EQ(tree.RecordCount(), 9);
}

TEST_F(TreeViewTest, CompareHandlerDecidesFirst)
{
    TreeFixture f;
    f.tree.OnFilterCompare = [](QObject *, QTreeWidgetItem *, const QString &) { return false; };
    f.tree.Filter("inv");
    EXPECT_EQ(texts(f.tree.topLevelItem(0)), QStringList{"Invoice"}); // False never hides a match
    // Brings Customer back before the second handler is set, so that run starts from the full
    // tree.
    f.tree.Filter("");
    f.tree.OnFilterCompare = [&f](QObject *sender, QTreeWidgetItem *item, const QString &filter) {
        EXPECT_EQ(sender, &f.tree);
        EXPECT_EQ(filter, "iNv");
        // True adds Customer although its text has no "inv", while Invoice, for which this returns
        // false, still shows by its text. The filter reaches the handler in the case it was given.
        return item && item->text(0) == "Customer";
    };
    f.tree.Filter("iNv");
    EXPECT_EQ(texts(f.tree.topLevelItem(0)), (QStringList{"Invoice", "Customer"}));
}

TEST_F(TreeViewTest, DeletedNodesStayGone)
{
    TreeFixture f;
    delete f.customer;
    EXPECT_EQ(f.tree.RecordCount(), 4);
    // No node contains "x", so the view empties and is then rebuilt from the records; a record
    // left over for the deleted node would show up here.
    f.tree.Filter("x");
    f.tree.Filter("");
    EXPECT_EQ(texts(f.tree.topLevelItem(0)), QStringList{"Invoice"});
    // Nodes added while a filter runs join the records and survive it.
    f.tree.Filter("inv");
    // Added straight to the filtered view; UpdateFilter then applies "inv" again, which Invalid
    // matches. The 4 records left after the deletion become 5.
    node(f.tree.topLevelItem(0), "Invalid");
    f.tree.UpdateFilter();
    EXPECT_EQ(texts(f.tree.topLevelItem(0)), (QStringList{"Invoice", "Invalid"}));
    f.tree.Filter("");
    EXPECT_EQ(f.tree.RecordCount(), 5);
    // Clearing the view drops every record.
    f.tree.clear();
    EXPECT_EQ(f.tree.RecordCount(), 0);
    // Nothing may come back from the records once the view was cleared.
    f.tree.Filter("");
    EXPECT_EQ(f.tree.topLevelItemCount(), 0);
}

TEST_F(TreeViewTest, SurvivingSelectionIsRestored)
{
    TreeFixture f;
    // Lets two nodes be selected at once, so one can survive the filter and the other not.
    f.tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    int ownerNotes = 0;
    QObject::connect(&f.tree, &QTreeWidget::itemSelectionChanged, [&] { ++ownerNotes; });
    f.invoice->setSelected(true);
    f.customer->setSelected(true);
    // Selecting the nodes above already raised the signal, so the count starts again here and
    // covers the filters alone.
    ownerNotes = 0;
    f.tree.Filter("inv");
    ASSERT_EQ(f.tree.selectedItems().size(), 1);
    EXPECT_EQ(f.tree.selectedItems().first()->text(0), "Invoice");
    f.tree.Filter("");
    // Customer returns to the view but not to the selection: once filtered out, it loses its
    // selected state.
    EXPECT_EQ(f.tree.selectedItems().size(), 1);
    EXPECT_EQ(f.tree.selectedItems().first()->text(0), "Invoice");
    // Filtering takes items out and puts them back, yet the owner must not hear of it as a
    // selection change.
    EXPECT_EQ(ownerNotes, 0);
}

TEST_F(TreeViewTest, ExpandLevelZeroExpandsTheFirstNodeOnly)
{
    TreeFixture f;
    f.tree.ExpandLevel = 0;
    // Starts with both roots closed, so an open one afterwards is the work of the filter call.
    f.tree.collapseAll();
    f.tree.Filter("");
    EXPECT_TRUE(f.tree.topLevelItem(0)->isExpanded());
    EXPECT_FALSE(f.tree.topLevelItem(1)->isExpanded());
}

TEST_F(TreeViewTest, ExpandButtonFollowsTheDensity)
{
    TvdxTreeView tree;
    tree.resize(200, 150);
    tree.show();
    tree.SetDrawExpandButton(true);
    const int w = tree.viewport()->width();
    // The two corner points are inclusive, so the button is 17 wide at 96 PPI. At 144 the 16
    // between them becomes 24, which gives the 25 below.
    EXPECT_EQ(tree.ExpandButtonRect(), QRect(QPoint(w - 20, 2), QPoint(w - 4, 18)));
    tree.DPIChanged(144);
    EXPECT_EQ(tree.ExpandButtonRect().width(), 25);
    tree.SetExpandButtonAlign(ftaBottom);
    EXPECT_EQ(tree.ExpandButtonRect().bottom(), tree.viewport()->height() - 2);
    int clicks = 0;
    tree.OnExpandButtonClick = [&](QObject *) { ++clicks; };
    // The click goes to the viewport, in whose coordinates the rectangle is given, and after the
    // move to the bottom it must hit the new place.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.ExpandButtonRect().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(tree.ExpandButtonState());
}
