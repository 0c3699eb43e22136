// The data tree over a report whose data sets read a real SQLite file: the
// insertion texts of fields, variables and functions, the no-data text,
// sorting, the collapsed data sets kept from one designer to the next, a
// data set that cannot list its fields, and the stored preferences.
#include "InspectorTestDesigner.h"
#include "common/TestSupport.h"
#include "core/vdxVariables.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "preview/vdxFilterEdit.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"
#include "report/vdxDBSet.h"
#include "report/vdxClass_dataset.h"
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

// A data set whose field list cannot be read.
class DataTreeBrokenSet : public TvdxUserDataSet {
public:
    // Only the listing of fields fails, so the tree can still show the data set by its user name.
    void GetFieldList(QStringList &) override { throw Exception(QStringLiteral("connection lost")); }
};

namespace {

// Gives each test a report with two data sets over one SQLite file, one variable and a designer.
// Tests build their trees with makeTree and look nodes up by text, so the names set here are the
// ones they expect.
class DataTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString conn = QStringLiteral("datatree-fixture");
        {
            // The inner block ends the life of db and q before removeDatabase is called; Qt
            // requires that no database or query object still uses a connection being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(dir.file(QStringLiteral("shop.sqlite")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE customers (Name TEXT, City TEXT, Age INTEGER)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO customers VALUES ('Ann', 'Oslo', 40)")));
            // This table gets no rows. The tests look only at data set and field names, not at
            // stored values.
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE orders (Amount REAL, Item TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        customersQuery.SetDatabaseFile(dir.file(QStringLiteral("shop.sqlite")));
        customersQuery.SetSQL(QStringLiteral("SELECT * FROM customers"));
        // The user name is the text of the node and the first part of the inserted expression, as
        // in <Customers."Name">.
        customers.SetUserName(QStringLiteral("Customers"));
        customers.SetDataSet(&customersQuery);
        ordersQuery.SetDatabaseFile(dir.file(QStringLiteral("shop.sqlite")));
        ordersQuery.SetSQL(QStringLiteral("SELECT * FROM orders"));
        orders.SetUserName(QStringLiteral("Orders"));
        orders.SetDataSet(&ordersQuery);
        // The order of these two calls is the unsorted order of the tree: Customers, then Orders.
        report.DataSets()->Add(&customers);
        report.DataSets()->Add(&orders);
        report.Variables()->SetVariable(QStringLiteral("Var1"), Variant(1));
        designer = std::make_unique<InspectorTestDesigner>(&report);
        // This list outlives any single tree or designer, so it is emptied here to keep one test's
        // collapsed nodes from reaching the next.
        vdxDataTreeCollapsedList().clear();
    }
    // The caller owns the returned form, and the tests wrap it in a unique_ptr or reset it to end
    // its life at a chosen moment. The form is shown because some tests click its buttons or check
    // what is visible.
    TvdxDataTreeForm *makeTree()
    {
        auto *tree = new TvdxDataTreeForm(designer.get());
        tree->SetReport(&report);
        tree->resize(300, 400);
        tree->show();
        tree->UpdateItems();
        return tree;
    }
    // Searches all levels for the whole text of the first column, so "Orders" does not find
    // "MyOrders". Gives the first match, or null when there is none.
    QTreeWidgetItem *find(QTreeWidget *tree, const QString &text)
    {
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A null node gives an empty list, so a failed find shows up as a failed comparison and not as
    // a crash.
    QStringList children(QTreeWidgetItem *node)
    {
        QStringList out;
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }

    // Members are destroyed in reverse order: the designer goes first, then the data sets, their
    // queries and the report. The folder goes last, when nothing here uses the database file any
    // more.
    vdtest::TempDir dir;
    TvdxReport report;
    TvdxSqlDataSet customersQuery, ordersQuery;
    TvdxDBDataset customers, orders;
    std::unique_ptr<InspectorTestDesigner> designer;
};

TEST_F(DataTreeTest, FieldsAndVariablesGiveTheirExpressions)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    EXPECT_EQ(tree->windowTitle(), QStringLiteral("Data Tree"));
    QTreeWidgetItem *root = tree->DataTree()->topLevelItem(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(children(root), (QStringList{QStringLiteral("Customers"), QStringLiteral("Orders")}));
    EXPECT_EQ(children(find(tree->DataTree(), QStringLiteral("Customers"))),
              (QStringList{QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Age")}));
    EXPECT_TRUE(tree->IsDataField());
    // Nothing is selected yet, and that gives an empty text and not an error.
    EXPECT_EQ(tree->GetFieldName(), QString());
    find(tree->DataTree(), QStringLiteral("Name"))->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"Name\">"));
    EXPECT_EQ(tree->GetDataSet(), &customers);
    EXPECT_EQ(tree->GetSelectionCount(), 1);
    EXPECT_TRUE(tree->IsDataTree(tree->DataTree()));
    EXPECT_FALSE(tree->IsDataTree(tree->VariablesTree()));
    // Cleared so that the data set node is the only one selected. Such a node gives no text to
    // insert, yet still names the active data set.
    tree->DataTree()->clearSelection();
    find(tree->DataTree(), QStringLiteral("Customers"))->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QString());
    EXPECT_EQ(tree->ActiveDS(), QStringLiteral("Customers"));

    tree->ShowTab(1);
    EXPECT_EQ(tree->GetActivePage(), 1);
    // With the variables page in front there is no data set to report, whatever was selected on
    // the data page.
    EXPECT_EQ(tree->GetDataSet(), nullptr);
    find(tree->VariablesTree(), QStringLiteral("Var1"))->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Var1>"));
    EXPECT_EQ(tree->GetSelectionCount(), 1);
    QTreeWidgetItem *sys = find(tree->VariablesTree(), QStringLiteral("System variables"));
    // The list is compared in order, so adding or moving a system variable means changing this
    // line as well.
    EXPECT_EQ(children(sys), (QStringList{"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#",
                                          "CopyName#", "TableRow", "TableColumn"}));
    tree->ShowTab(7); // ignored
    EXPECT_EQ(tree->GetActivePage(), 1);
}

TEST_F(DataTreeTest, FunctionInsertionTexts)
{
    // The text keeps the name and one comma fewer than there are parameters. Copy has three, since
    // "from, count" declares two in one group, and gives "Copy(,,)". Without brackets only the
    // name is left, while empty brackets are kept, as in "Now()". The result type is dropped in
    // every case.
    struct Case {
        const char *declaration;
        const char *text;
    } cases[] = {
        {"Copy(s: String; from, count: Integer): String", "Copy(,,)"},
        {"Format(Fmt: String; Args: array): String", "Format(,)"},
        {"Pi: Extended", "Pi"},
        {"Randomize", "Randomize"},
        {"Now(): TDateTime", "Now()"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vdxFunctionInsertText(QString::fromLatin1(c.declaration)), QString::fromLatin1(c.text)) << c.declaration;
}

TEST_F(DataTreeTest, FunctionsTabListsTheScriptFunctionsButHidden)
{
    // Added before the tree is built, so the method is already in the script when the functions
    // are listed. The check below looks for the node text without the word "procedure".
    report.Script()->AddMethod(QStringLiteral("procedure hidden"),
                               TovCallMethodEvent([](QObject *, const QMetaObject *, const QString &, Variant &) {
                                   return Variant();
                               }),
                               QStringLiteral("ctOther"));
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    tree->ShowTab(2);
    QTreeWidget *f = tree->FunctionsTree();
    EXPECT_EQ(f->topLevelItem(0)->text(0), QStringLiteral("Functions"));
    struct Case {
        const char *node;
        const char *text;
    } cases[] = {
        {"Copy(s: String; from, count: Integer): String", "Copy(,,)"},
        {"Pi: Extended", "Pi"},
        {"Randomize", "Randomize"},
    };
    for (const Case &c : cases) {
        QTreeWidgetItem *n = find(f, QString::fromLatin1(c.node));
        ASSERT_TRUE(n) << c.node;
        // Each case starts from an empty selection, so the text can come only from the node under
        // test.
        f->clearSelection();
        n->setSelected(true);
        EXPECT_EQ(tree->GetFieldName(), QString::fromLatin1(c.text)) << c.node;
        EXPECT_FALSE(tree->FunctionNameL()->text().isEmpty());
    }
    EXPECT_EQ(find(f, QStringLiteral("hidden")), nullptr);
    f->clearSelection();
    // The root is a heading: it inserts nothing, and selecting it also empties the label that the
    // previous function filled.
    f->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QString());
    EXPECT_TRUE(tree->FunctionNameL()->text().isEmpty());
}

TEST_F(DataTreeTest, NoDataSetsShowTheNoDataText)
{
    // Uses its own report without data sets in place of the fixture's. It is declared before the
    // tree and so outlives it.
    TvdxReport empty;
    TvdxDataTreeForm tree(designer.get());
    tree.SetReport(&empty);
    tree.resize(300, 400);
    tree.show();
    int dbl = 0;
    tree.OnDblClick = [&] { ++dbl; };
    tree.UpdateItems();
    EXPECT_TRUE(tree.NoDataPn()->isVisible());
    EXPECT_TRUE(tree.NoDataL()->text().startsWith(QStringLiteral("No data available.\r\n\r\n")));
    EXPECT_EQ(tree.DataTree()->topLevelItemCount(), 0);
    // The message covers the place of the tree, so a double click on it must still reach
    // OnDblClick.
    QTest::mouseDClick(tree.NoDataL(), Qt::LeftButton);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(tree.GetFieldName(), QString());
}

TEST_F(DataTreeTest, DescendingListsDataSetsAndFieldsZToA)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    // The setter rebuilds the list by itself; no UpdateItems call is needed after it.
    tree->SetDataTreeSortType(dtsDescending);
    QTreeWidgetItem *root = tree->DataTree()->topLevelItem(0);
    EXPECT_EQ(children(root), (QStringList{QStringLiteral("Orders"), QStringLiteral("Customers")}));
    EXPECT_EQ(children(find(tree->DataTree(), QStringLiteral("Customers"))),
              (QStringList{QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Age")}));
    // Name, City, Age is both the table's order and Z to A. Ascending gives Age, City, Name, which
    // shows that the fields are sorted along with the data sets.
    tree->SetDataTreeSortType(dtsAscending);
    EXPECT_EQ(children(find(tree->DataTree(), QStringLiteral("Customers"))),
              (QStringList{QStringLiteral("Age"), QStringLiteral("City"), QStringLiteral("Name")}));
}

TEST_F(DataTreeTest, CollapsedDataSetsSurviveTheDesignerAsWholeNames)
{
    TvdxDBDataset myOrders;
    // The two extra names test how collapsed sets are remembered. "MyOrders" contains "Orders", so
    // a substring search would collapse both, and "A,B" would fall apart in a comma-separated
    // list.
    myOrders.SetUserName(QStringLiteral("MyOrders"));
    myOrders.SetDataSet(&ordersQuery);
    report.DataSets()->Add(&myOrders);
    TvdxUserDataSet odd;
    odd.SetUserName(QStringLiteral("A,B"));
    odd.SetFields({QStringLiteral("X")});
    report.DataSets()->Add(&odd);
    {
        // The block destroys this tree before the next one is built, as closing one designer and
        // opening another would.
        std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
        find(tree->DataTree(), QStringLiteral("MyOrders"))->setExpanded(false);
        find(tree->DataTree(), QStringLiteral("A,B"))->setExpanded(false);
    }
    std::unique_ptr<TvdxDataTreeForm> next(makeTree());
    EXPECT_FALSE(find(next->DataTree(), QStringLiteral("MyOrders"))->isExpanded());
    EXPECT_TRUE(find(next->DataTree(), QStringLiteral("Orders"))->isExpanded());
    EXPECT_TRUE(find(next->DataTree(), QStringLiteral("Customers"))->isExpanded());
    EXPECT_FALSE(find(next->DataTree(), QStringLiteral("A,B"))->isExpanded());
    // A rebuild keeps what the user collapsed.
    find(next->DataTree(), QStringLiteral("Customers"))->setExpanded(false);
    next->UpdateItems();
    EXPECT_FALSE(find(next->DataTree(), QStringLiteral("Customers"))->isExpanded());
    // "Orders" collapsed in this designer is collapsed in the next one.
    find(next->DataTree(), QStringLiteral("Orders"))->setExpanded(false);
    // Expanding has to be remembered too: MyOrders was collapsed in the first tree and must come
    // back open in the third.
    find(next->DataTree(), QStringLiteral("MyOrders"))->setExpanded(true);
    // The old tree must be gone before the third is made, so that the third starts from the
    // remembered state.
    next.reset();
    std::unique_ptr<TvdxDataTreeForm> third(makeTree());
    EXPECT_FALSE(find(third->DataTree(), QStringLiteral("Orders"))->isExpanded());
    EXPECT_TRUE(find(third->DataTree(), QStringLiteral("MyOrders"))->isExpanded());
}

TEST_F(DataTreeTest, DataSetWhoseFieldsRaiseShowsWithoutFields)
{
    DataTreeBrokenSet broken;
    broken.SetUserName(QStringLiteral("Broken"));
    // Added beside the two working sets, so the test also shows that the exception ends the
    // listing of this one set only. Customers still gets its three fields.
    report.DataSets()->Add(&broken);
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    QTreeWidgetItem *node = find(tree->DataTree(), QStringLiteral("Broken"));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(find(tree->DataTree(), QStringLiteral("Customers"))->childCount(), 3);
}

TEST_F(DataTreeTest, PreferencesRoundTripAndBadValuesTakeDefaults)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    const QString s = tree->PreferencesSection();
    // Below the range, above it, not a number, empty, and too large for a 32-bit integer. Each
    // must give the default for both settings.
    for (const char *bad : {"-1", "7", "x", "", "99999999999"}) {
        TMemIniFile ini;
        ini.WriteString(s, QStringLiteral("DataTreeFlags"), QString::fromLatin1(bad));
        ini.WriteString(s, QStringLiteral("DataTreeSortType"), QString::fromLatin1(bad));
        tree->LoadFormPreferences(&ini, nullptr);
        EXPECT_EQ(tree->DataTreeFlags(), dtfInsField) << bad;
        EXPECT_EQ(tree->DataTreeSortType(), dtsUnsorted) << bad;
    }
    // All twelve pairs are valid, and flags 0 must come back as 0 and not be taken for a missing
    // value.
    for (int flags : {1, 2, 3, 0})
        for (int sort : {0, 1, 2}) {
            tree->SetDataTreeFlags(flags);
            tree->SetDataTreeSortType(TvdxTreeSortType(sort));
            TMemIniFile ini;
            tree->SaveFormPreferences(&ini, nullptr);
            // Both settings go back to their defaults between saving and loading, so a matching
            // result can come only from the stored values.
            tree->SetDataTreeFlags(dtfInsField);
            tree->SetDataTreeSortType(dtsUnsorted);
            tree->LoadFormPreferences(&ini, nullptr);
            EXPECT_EQ(tree->DataTreeFlags(), flags);
            EXPECT_EQ(int(tree->DataTreeSortType()), sort);
        }
}

// A designer that counts the dialogs the tool buttons open.
class DataTreeToolsDesigner : public InspectorTestDesigner {
public:
    using InspectorTestDesigner::InspectorTestDesigner;
    // These replace the dialogs altogether, so a click returns at once and leaves only a count to
    // check.
    void ReportDataEdit() override { ++dataEdits; }
    void ReportEditVariable() override { ++variableEdits; }
    int dataEdits = 0, variableEdits = 0;
};

// Turns a strip into pairs of image index and hint, in order. Whatever is not a
// TvdxToolPanelButton, such as a separator, becomes the pair -1 and "-", so its position is
// compared as well.
QList<QPair<int, QString>> toolButtons(TvdxTreePanel *panel)
{
    QList<QPair<int, QString>> out;
    for (TvdxToolPanelCustomButton *b : panel->ToolPanel()->Buttons())
        if (auto *button = qobject_cast<TvdxToolPanelButton *>(b))
            out << qMakePair(button->ImageIndex, button->toolTip());
        else
            out << qMakePair(-1, QStringLiteral("-"));
    return out;
}

TEST_F(DataTreeTest, ToolStripsCarryTheirButtons)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    using B = QList<QPair<int, QString>>;
    EXPECT_EQ(toolButtons(tree->DataPanel()), (B{{53, "Select DataSet"}, {127, "Sort order"}, {-1, "-"},
                                                 {117, "Collapse all"}, {118, "Expand all"}, {-1, "-"},
                                                 {124, "Create field"}, {123, "Create caption"}}));
    EXPECT_EQ(toolButtons(tree->VariablesPanel()), (B{{52, "Variables..."}, {117, "Collapse all"}, {118, "Expand all"}}));
    EXPECT_FALSE(tree->VariablesPanel()->ToolVisible()) << "hidden at first";
    EXPECT_EQ(toolButtons(tree->FunctionsPanel()), (B{{117, "Collapse all"}, {118, "Expand all"}}));
    EXPECT_EQ(toolButtons(tree->ClassesPanel()), (B{{117, "Collapse all"}, {118, "Expand all"}}));
    // The styles matter to the tests below: a drop-down button opens the sort menu, and a check
    // button stays down while its flag is set.
    EXPECT_EQ(tree->ToolButton(tree->DataPanel(), TvdxDataTreeForm::tagSort)->ButtonStyle(), fbsDropDownButton);
    EXPECT_EQ(tree->ToolButton(tree->DataPanel(), TvdxDataTreeForm::tagInsField)->ButtonStyle(), fbsCheckButton);
}

TEST_F(DataTreeTest, SortMenuRebuildsTheTreeAndTheButtonShowsTheOrder)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    QStringList texts;
    for (QAction *a : tree->SortPopUp()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"No Sort", "Ascending (A-Z)", "Descending (Z-A)"}));
    // The pointer is kept through the re-sorting below, so sorting must change this button and not
    // put a new one in its place.
    TvdxToolPanelButton *sortB = tree->ToolButton(tree->DataPanel(), TvdxDataTreeForm::tagSort);
    ASSERT_TRUE(sortB);
    EXPECT_EQ(sortB->ImageIndex, 127);
    EXPECT_TRUE(tree->SortPopUp()->actions().at(0)->isChecked());
    // The button drops the menu down under itself.
    QTest::mouseClick(sortB, Qt::LeftButton);
    EXPECT_TRUE(tree->SortPopUp()->isVisible());
    // Triggering an action from code does not close the menu, so it is hidden by hand afterwards.
    tree->SortPopUp()->actions().at(2)->trigger();
    tree->SortPopUp()->hide();
    EXPECT_EQ(tree->DataTreeSortType(), dtsDescending);
    EXPECT_EQ(children(tree->DataTree()->topLevelItem(0)), (QStringList{"Orders", "Customers"}));
    // The image follows the order in force: 127 for unsorted, 126 for descending, 125 for
    // ascending.
    EXPECT_EQ(sortB->ImageIndex, 126);
    EXPECT_TRUE(tree->SortPopUp()->actions().at(2)->isChecked());
    EXPECT_FALSE(tree->SortPopUp()->actions().at(0)->isChecked());
    // Setting the order from code must move the check mark and change the image just as the menu
    // does.
    tree->SetDataTreeSortType(dtsAscending);
    EXPECT_EQ(sortB->ImageIndex, 125);
    EXPECT_TRUE(tree->SortPopUp()->actions().at(1)->isChecked());
}

// The same buttons in the designer window: WiredWindow's
// TheDataTreeButtonsOpenTheReportMenusDialogs,
// WithTheCaptionButtonDownADroppedFieldGetsItsNameAboveIt and
// ARestrictionOnVariablesGreysTheirButtonAndCommand.
TEST_F(DataTreeTest, ToolButtonsActOnTheTreeFlagsAndDesigner)
{
    DataTreeToolsDesigner tools(&report);
    // Puts the previous designer back when the test ends, including when an ASSERT leaves it
    // early. It is declared after tools and so runs before tools is destroyed, which keeps the
    // report from pointing at a dead designer.
    struct Restore {
        TvdxReport &report;
        TvdxCustomDesigner *designer;
        ~Restore() { report.SetDesigner(designer); }
    } restore{report, report.Designer()};
    report.SetDesigner(&tools);
    TvdxDataTreeForm tree(&tools);
    tree.SetReport(&report);
    tree.resize(300, 400);
    tree.show();
    tree.UpdateItems();
    // A failed ASSERT here leaves only the lambda: the failure is recorded, and the test goes on
    // with the next step.
    auto click = [&](TvdxTreePanel *panel, int tag) {
        TvdxToolPanelButton *b = tree.ToolButton(panel, tag);
        ASSERT_TRUE(b) << tag;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // The check buttons mirror the flags both ways.
    TvdxToolPanelButton *fieldB = tree.ToolButton(tree.DataPanel(), TvdxDataTreeForm::tagInsField);
    TvdxToolPanelButton *captionB = tree.ToolButton(tree.DataPanel(), TvdxDataTreeForm::tagInsCaption);
    EXPECT_TRUE(fieldB->IsDown);
    EXPECT_FALSE(captionB->IsDown);
    // Each click toggles one flag and leaves the other alone. From the field flag, the first click
    // gives both flags and the second leaves the caption flag only.
    click(tree.DataPanel(), TvdxDataTreeForm::tagInsCaption);
    EXPECT_EQ(tree.DataTreeFlags(), dtfInsField | dtfInsCaption);
    click(tree.DataPanel(), TvdxDataTreeForm::tagInsField);
    EXPECT_EQ(tree.DataTreeFlags(), dtfInsCaption);
    // The other direction: flags set from code must press and release the buttons.
    tree.SetDataTreeFlags(dtfInsField);
    EXPECT_TRUE(fieldB->IsDown);
    EXPECT_FALSE(captionB->IsDown);

    click(tree.DataPanel(), TvdxDataTreeForm::tagCollapseAll);
    EXPECT_FALSE(find(tree.DataTree(), QStringLiteral("Customers"))->isExpanded());
    EXPECT_FALSE(find(tree.DataTree(), QStringLiteral("Orders"))->isExpanded());
    EXPECT_TRUE(tree.DataTree()->topLevelItem(0)->isExpanded()) << "the root stays open";
    click(tree.DataPanel(), TvdxDataTreeForm::tagExpandAll);
    EXPECT_TRUE(find(tree.DataTree(), QStringLiteral("Orders"))->isExpanded());

    click(tree.DataPanel(), TvdxDataTreeForm::tagSelectDataSet);
    EXPECT_EQ(tools.dataEdits, 1);
    tree.ShowTab(1);
    // This strip is hidden at first, so it is shown before its button is clicked.
    tree.VariablesPanel()->SetToolVisible(true);
    click(tree.VariablesPanel(), TvdxDataTreeForm::tagVariables);
    EXPECT_EQ(tools.variableEdits, 1);
    tools.restrictions << drDontEditVariables;
    // Setting the same report again makes the tree apply the restriction that was just added.
    tree.SetReport(&report);
    EXPECT_FALSE(tree.ToolButton(tree.VariablesPanel(), TvdxDataTreeForm::tagVariables)->isEnabled());
    // Calls the handler directly, past the greyed button. The handler has to check the restriction
    // itself, so the count stays at 1.
    tree.ToolButtonClick(tree.ToolButton(tree.VariablesPanel(), TvdxDataTreeForm::tagVariables));
    EXPECT_EQ(tools.variableEdits, 1) << "restricted";
}

// Filtering hides nodes and shows them again as new items: what a node
// carries must come back with it.
TEST_F(DataTreeTest, FilteredNodesKeepTheirDataSetAndFunctionText)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    // This text matches nothing and takes every field away; the next filter then has to bring Name
    // back from what was put aside.
    tree->DataTree()->Filter(QStringLiteral("zzz"));
    tree->DataTree()->Filter(QStringLiteral("Nam"));
    // Looked up only after filtering, because a pointer taken earlier could belong to an item that
    // is gone.
    QTreeWidgetItem *name = find(tree->DataTree(), QStringLiteral("Name"));
    ASSERT_TRUE(name);
    name->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"Name\">"));
    EXPECT_EQ(tree->GetDataSet(), &customers);

    tree->ShowTab(2);
    tree->FunctionsTree()->Filter(QStringLiteral("zzz"));
    // The inserted text and the label both depend on the declaration kept with the node, so both
    // are checked on the restored item.
    tree->FunctionsTree()->Filter(QStringLiteral("Copy"));
    QTreeWidgetItem *copy = find(tree->FunctionsTree(), QStringLiteral("Copy(s: String; from, count: Integer): String"));
    ASSERT_TRUE(copy);
    copy->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QStringLiteral("Copy(,,)"));
    EXPECT_FALSE(tree->FunctionNameL()->text().isEmpty());
}

TEST_F(DataTreeTest, ClassesListTheirMembersWhenFirstOpened)
{
    TovClassVariable *cls = report.Script()->AddClass(&QTimer::staticMetaObject, QStringLiteral("TObject"));
    ASSERT_TRUE(cls);
    // The odd property name is there so that a filter on it can match this one class and no other.
    // It must be registered before the tree is built.
    cls->AddProperty(QStringLiteral("ZqxOnly"), QStringLiteral("Integer"),
                     [](QObject *, const QMetaObject *, const QString &) { return Variant(1); });
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    tree->ShowTab(3);
    QTreeWidget *c = tree->ClassesTree();
    QTreeWidgetItem *root = c->topLevelItem(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(0), QStringLiteral("Classes"));
    EXPECT_TRUE(root->isExpanded());
    QTreeWidgetItem *timer = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0).startsWith(QLatin1String("QTimer = class(")))
            timer = root->child(i);
    ASSERT_TRUE(timer);
    EXPECT_GT(root->childCount(), 1) << "the report classes too";
    // Until it is opened, a class holds a single placeholder child. That lets the node be expanded
    // while its members are not yet listed.
    EXPECT_EQ(children(timer), QStringList{TvdxDataTreeForm::MorePlaceholder()});
    EXPECT_FALSE(timer->isExpanded());
    EXPECT_EQ(tree->GetFieldName(), QString());

    // A class whose member matches stays while collapsed; the filter can
    // drop it and bring it back.
    auto filter = [&](const QString &text) { tree->ClassesPanel()->FilterEdit()->SetText(text); };
    // Gives the first word of each class node, so "QTimer = class(" and the rest becomes "QTimer".
    // The root is fetched anew each time, since filtering can replace it or remove it; without a
    // root the list is empty.
    auto visibleClasses = [&] {
        QStringList out;
        for (int i = 0; c->topLevelItem(0) && i < c->topLevelItem(0)->childCount(); ++i)
            out << c->topLevelItem(0)->child(i)->text(0).section(QLatin1Char(' '), 0, 0);
        return out;
    };
    // The filter ignores letter case and finds a member that has no node yet, since QTimer still
    // shows only its placeholder.
    filter(QStringLiteral("zqxonly"));
    EXPECT_EQ(visibleClasses(), QStringList{QStringLiteral("QTimer")});
    filter(QStringLiteral("nothing-like-this"));
    EXPECT_TRUE(visibleClasses().isEmpty());
    filter(QStringLiteral("ZQXONLY"));
    EXPECT_EQ(visibleClasses(), QStringList{QStringLiteral("QTimer")});
    // An empty filter brings the other classes back.
    filter(QString());
    EXPECT_GT(visibleClasses().size(), 1);

    // Opening the class lists its members once, with their images.
    timer = nullptr;
    // The class is searched for again because the filtering above may have replaced the node found
    // earlier.
    for (int i = 0; i < c->topLevelItem(0)->childCount(); ++i)
        if (c->topLevelItem(0)->child(i)->text(0).startsWith(QLatin1String("QTimer = class(")))
            timer = c->topLevelItem(0)->child(i);
    ASSERT_TRUE(timer);
    // Expanding from code sets off the listing just as a click would, and the members take the
    // placeholder's place.
    timer->setExpanded(true);
    const QStringList members = children(timer);
    EXPECT_FALSE(members.contains(TvdxDataTreeForm::MorePlaceholder()));
    EXPECT_TRUE(members.contains(QStringLiteral("property ZqxOnly: Integer"))) << members.join(u'|').toStdString();
    QTreeWidgetItem *member = find(c, QStringLiteral("property ZqxOnly: Integer"));
    ASSERT_TRUE(member);
    // The image is stored as item data under vdxImageIndexRole, and 73 is the one expected for
    // this property.
    EXPECT_EQ(member->data(0, vdxImageIndexRole).toInt(), 73);
    // Opening the class a second time must not add the members again.
    timer->setExpanded(false);
    timer->setExpanded(true);
    EXPECT_EQ(children(timer), members) << "listed once";
}

// An editor dialog shows the tree inside itself: the tab set and the pages
// move over and follow the host's size.
TEST_F(DataTreeTest, ControlsMoveIntoAHostAndFollowItsSize)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    // Declared after the tree, so at the end of the test the host is destroyed first, with the
    // tree's controls still inside it.
    QWidget host;
    host.resize(320, 240);
    host.show();
    tree->SetControlsParent(&host);
    EXPECT_EQ(tree->Tabs()->parentWidget(), &host);
    EXPECT_TRUE(host.isAncestorOf(tree->DataTree()));
    EXPECT_TRUE(host.isAncestorOf(tree->ClassesTree()));
    EXPECT_TRUE(tree->DataTree()->isVisible());
    host.resize(500, 300);
    // Delivers any events still waiting after the resize, so the new layout is in place before it
    // is measured.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tree->Tabs()->width(), 500);
    // QRect counts bottom as top + height - 1, so a page that reaches the lower edge of a host 300
    // high ends at 299.
    EXPECT_EQ(tree->DataPanel()->geometry().bottom(), 299);
    tree->ShowTab(3);
    EXPECT_TRUE(tree->ClassesTree()->isVisible());
    EXPECT_FALSE(tree->DataTree()->isVisible());

    // One call has to colour the trees on every page, so the first and the last are checked, one
    // visible and one hidden.
    tree->SetColor_(QColor(250, 240, 200));
    EXPECT_EQ(tree->DataTree()->palette().color(QPalette::Base), QColor(250, 240, 200));
    EXPECT_EQ(tree->ClassesTree()->palette().color(QPalette::Base), QColor(250, 240, 200));

    // The tree going first takes its controls out of the host; the host
    // going first leaves the tree nothing to free twice.
    QWidget other;
    {
        // Here the tree goes first, at the end of the block, while the host lives on. The tab bar
        // must leave the host with it.
        std::unique_ptr<TvdxDataTreeForm> second(makeTree());
        second->SetControlsParent(&other);
        EXPECT_FALSE(other.findChildren<QTabBar *>().isEmpty());
    }
    EXPECT_TRUE(other.findChildren<QTabBar *>().isEmpty());
}

// Exposes the density change a monitor move would bring.
class DataTreeAtPPI : public TvdxDataTreeForm {
public:
    using TvdxDataTreeForm::TvdxDataTreeForm;
    using TvdxDataTreeForm::UpdateFormPPI;
};

TEST_F(DataTreeTest, TabSetGrowsWithTheDensity)
{
    DataTreeAtPPI tree(designer.get());
    tree.SetReport(&report);
    tree.resize(300, 400);
    tree.show();
    tree.UpdateItems();
    // Measured once, before the density changes. The expected heights take the font height as
    // fixed and let only the margin grow: 8 pixels at 96, 16 at 192. A font 15 high would give
    // tabs of 23 and 31.
    const int fontH = QFontMetrics(tree.Tabs()->font()).height();
    tree.UpdateFormPPI(192);
    EXPECT_EQ(tree.Tabs()->height(), fontH + 16);
    EXPECT_EQ(tree.DataPanel()->geometry().top(), fontH + 15) << "the pages start one pixel above the tabs' bottom";
    // Going back must give the first margin again, so the scaling may not build on the previous
    // result.
    tree.UpdateFormPPI(96);
    EXPECT_EQ(tree.Tabs()->height(), fontH + 8);
}

} // namespace
