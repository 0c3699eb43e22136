// The data tree over a report whose data sets read a real SQLite file: the
// insertion texts of fields, variables and functions, the no-data text,
// sorting, the collapsed data sets kept from one designer to the next, a
// data set that cannot list its fields, and the stored preferences.
#include "InspectorTestDesigner.h"
#include "common/TestSupport.h"
#include "core/vdxVariables.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "preview/vdxTreeView.h"
#include "report/vdxDBSet.h"
#include "report/vdxClass_dataset.h"
#include "script/ov_iinterpreter.h"

#include <QLabel>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

// A data set whose field list cannot be read.
class DataTreeBrokenSet : public TvdxUserDataSet {
public:
    void GetFieldList(QStringList &) override { throw Exception(QStringLiteral("connection lost")); }
};

namespace {

class DataTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString conn = QStringLiteral("datatree-fixture");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(dir.file(QStringLiteral("shop.sqlite")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE customers (Name TEXT, City TEXT, Age INTEGER)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO customers VALUES ('Ann', 'Oslo', 40)")));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE orders (Amount REAL, Item TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        customersQuery.SetDatabaseFile(dir.file(QStringLiteral("shop.sqlite")));
        customersQuery.SetSQL(QStringLiteral("SELECT * FROM customers"));
        customers.SetUserName(QStringLiteral("Customers"));
        customers.SetDataSet(&customersQuery);
        ordersQuery.SetDatabaseFile(dir.file(QStringLiteral("shop.sqlite")));
        ordersQuery.SetSQL(QStringLiteral("SELECT * FROM orders"));
        orders.SetUserName(QStringLiteral("Orders"));
        orders.SetDataSet(&ordersQuery);
        report.DataSets()->Add(&customers);
        report.DataSets()->Add(&orders);
        report.Variables()->SetVariable(QStringLiteral("Var1"), Variant(1));
        designer = std::make_unique<InspectorTestDesigner>(&report);
        vdxDataTreeCollapsedList().clear();
    }
    TvdxDataTreeForm *makeTree()
    {
        auto *tree = new TvdxDataTreeForm(designer.get());
        tree->SetReport(&report);
        tree->resize(300, 400);
        tree->show();
        tree->UpdateItems();
        return tree;
    }
    QTreeWidgetItem *find(QTreeWidget *tree, const QString &text)
    {
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList children(QTreeWidgetItem *node)
    {
        QStringList out;
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }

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
    EXPECT_EQ(tree->GetFieldName(), QString());
    find(tree->DataTree(), QStringLiteral("Name"))->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"Name\">"));
    EXPECT_EQ(tree->GetDataSet(), &customers);
    EXPECT_EQ(tree->GetSelectionCount(), 1);
    EXPECT_TRUE(tree->IsDataTree(tree->DataTree()));
    EXPECT_FALSE(tree->IsDataTree(tree->VariablesTree()));
    tree->DataTree()->clearSelection();
    find(tree->DataTree(), QStringLiteral("Customers"))->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QString());
    EXPECT_EQ(tree->ActiveDS(), QStringLiteral("Customers"));

    tree->ShowTab(1);
    EXPECT_EQ(tree->GetActivePage(), 1);
    EXPECT_EQ(tree->GetDataSet(), nullptr);
    find(tree->VariablesTree(), QStringLiteral("Var1"))->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Var1>"));
    EXPECT_EQ(tree->GetSelectionCount(), 1);
    QTreeWidgetItem *sys = find(tree->VariablesTree(), QStringLiteral("System variables"));
    EXPECT_EQ(children(sys), (QStringList{"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#",
                                          "CopyName#", "TableRow", "TableColumn"}));
    tree->ShowTab(7); // ignored
    EXPECT_EQ(tree->GetActivePage(), 1);
}

TEST_F(DataTreeTest, FunctionInsertionTexts)
{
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
        f->clearSelection();
        n->setSelected(true);
        EXPECT_EQ(tree->GetFieldName(), QString::fromLatin1(c.text)) << c.node;
        EXPECT_FALSE(tree->FunctionNameL()->text().isEmpty());
    }
    EXPECT_EQ(find(f, QStringLiteral("hidden")), nullptr);
    f->clearSelection();
    f->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(tree->GetFieldName(), QString());
    EXPECT_TRUE(tree->FunctionNameL()->text().isEmpty());
}

TEST_F(DataTreeTest, NoDataSetsShowTheNoDataText)
{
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
    QTest::mouseDClick(tree.NoDataL(), Qt::LeftButton);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(tree.GetFieldName(), QString());
}

TEST_F(DataTreeTest, DescendingListsDataSetsAndFieldsZToA)
{
    std::unique_ptr<TvdxDataTreeForm> tree(makeTree());
    tree->SetDataTreeSortType(dtsDescending);
    QTreeWidgetItem *root = tree->DataTree()->topLevelItem(0);
    EXPECT_EQ(children(root), (QStringList{QStringLiteral("Orders"), QStringLiteral("Customers")}));
    EXPECT_EQ(children(find(tree->DataTree(), QStringLiteral("Customers"))),
              (QStringList{QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Age")}));
    tree->SetDataTreeSortType(dtsAscending);
    EXPECT_EQ(children(find(tree->DataTree(), QStringLiteral("Customers"))),
              (QStringList{QStringLiteral("Age"), QStringLiteral("City"), QStringLiteral("Name")}));
}

TEST_F(DataTreeTest, CollapsedDataSetsSurviveTheDesignerAsWholeNames)
{
    TvdxDBDataset myOrders;
    myOrders.SetUserName(QStringLiteral("MyOrders"));
    myOrders.SetDataSet(&ordersQuery);
    report.DataSets()->Add(&myOrders);
    TvdxUserDataSet odd;
    odd.SetUserName(QStringLiteral("A,B"));
    odd.SetFields({QStringLiteral("X")});
    report.DataSets()->Add(&odd);
    {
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
}

TEST_F(DataTreeTest, DataSetWhoseFieldsRaiseShowsWithoutFields)
{
    DataTreeBrokenSet broken;
    broken.SetUserName(QStringLiteral("Broken"));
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
    for (const char *bad : {"-1", "7", "x", "", "99999999999"}) {
        TMemIniFile ini;
        ini.WriteString(s, QStringLiteral("DataTreeFlags"), QString::fromLatin1(bad));
        ini.WriteString(s, QStringLiteral("DataTreeSortType"), QString::fromLatin1(bad));
        tree->LoadFormPreferences(&ini, nullptr);
        EXPECT_EQ(tree->DataTreeFlags(), dtfInsField) << bad;
        EXPECT_EQ(tree->DataTreeSortType(), dtsUnsorted) << bad;
    }
    for (int flags : {1, 2, 3, 0})
        for (int sort : {0, 1, 2}) {
            tree->SetDataTreeFlags(flags);
            tree->SetDataTreeSortType(TvdxDataTreeSortType(sort));
            TMemIniFile ini;
            tree->SaveFormPreferences(&ini, nullptr);
            tree->SetDataTreeFlags(dtfInsField);
            tree->SetDataTreeSortType(dtsUnsorted);
            tree->LoadFormPreferences(&ini, nullptr);
            EXPECT_EQ(tree->DataTreeFlags(), flags);
            EXPECT_EQ(int(tree->DataTreeSortType()), sort);
        }
}

} // namespace
