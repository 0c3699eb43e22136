// The data tree of the real designer window: fields dragged onto the page
// (several as a bound data band, one with its caption, one the keys act on
// next), its buttons and a double click opening the Report menu's dialogs,
// a restriction greying them, and what it keeps across page switches.
#include "designer/WiredWindowFixture.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/settings/vdxDesigner.h"
#include "report/vdxClass_options.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QLabel>
#include <QStyle>

namespace {

// Three fields of a data set dragged together with the data set from the
// data tree onto the empty page make a master data band bound to the data
// set holding three text objects bound to the fields; the template saved
// and read back holds the same.
TEST_F(WiredWindow, SeveralFieldsDroppedFromTheDataTreeMakeABoundDataBand)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxTreeView *view = tree->DataTree();
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The data set, then its fields with Ctrl held.
    clickNode(view, dataNode(QStringLiteral("Customers")));
    for (const char *field : {"Name", "City", "Zip"})
        clickNode(view, dataNode(QStringLiteral("Customers"), QString::fromLatin1(field)), Qt::ControlModifier);
    ASSERT_EQ(tree->GetSelectionCount(), 4);

    // Below the title band, on the empty part of the page.
    const QPoint from = at(100, 300), to = at(40, 200);
    ASSERT_TRUE(dragSelection(view, ws, {from, (from + to) / 2, to}));
    saveGrab(grab(), QStringLiteral("fields-dropped.png"));

    TvdxMasterData *band = nullptr;
    for (TvdxComponent *c : page->GetAllObjects())
        if (auto *b = qobject_cast<TvdxMasterData *>(c))
            band = b;
    ASSERT_TRUE(band);
    EXPECT_EQ(band->DataSet(), customers);
    QStringList fields, names;
    QList<int> tags;
    for (TvdxComponent *c : band->Objects().List())
        if (auto *m = qobject_cast<TvdxMemoView *>(c)) {
            EXPECT_EQ(m->DataSet(), customers);
            fields << m->DataField();
            names << m->Name();
            tags << m->IndexTag();
        }
    EXPECT_EQ(fields, (QStringList{"Name", "City", "Zip"}));
    EXPECT_EQ(names, (QStringList{"Name", "City", "Zip"}));
    EXPECT_EQ(tags, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(form->Modified());
    // Selected: the three new text objects.
    EXPECT_EQ(form->SelectedObjects()->Count(), 3);

    const QString file = dir.file(QStringLiteral("dropped.vd3"));
    report->SaveToFile(file);
    TvdxReport again;
    ASSERT_TRUE(again.LoadFromFile(file));
    again.SetIniFile(report->IniFile());
    QBuffer first, second;
    first.open(QIODevice::WriteOnly);
    second.open(QIODevice::WriteOnly);
    report->SaveToStream(first);
    again.SaveToStream(second);
    EXPECT_EQ(first.data(), second.data());
    auto *band2 = qobject_cast<TvdxMasterData *>(again.FindObject(band->Name()));
    ASSERT_TRUE(band2);
    ASSERT_TRUE(band2->DataSet());
    EXPECT_EQ(band2->DataSet()->UserName(), QStringLiteral("Customers"));
    auto *city = qobject_cast<TvdxMemoView *>(again.FindObject(QStringLiteral("City")));
    ASSERT_TRUE(city);
    EXPECT_EQ(city->Parent(), band2);
    EXPECT_EQ(city->DataField(), QStringLiteral("City"));
}

// The data tree's caption button: pressed, a field dropped on the page comes
// with a text object holding the field's name above it.
TEST_F(WiredWindow, WithTheCaptionButtonDownADroppedFieldGetsItsNameAboveIt)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxToolPanelButton *caption = tree->ToolButton(tree->DataPanel(), TvdxDataTreeForm::tagInsCaption);
    ASSERT_TRUE(caption && caption->isVisible());
    ASSERT_FALSE(caption->IsDown);
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    EXPECT_TRUE(caption->IsDown);
    EXPECT_EQ(tree->DataTreeFlags(), dtfInsField | dtfInsCaption);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("City")));
    const QPoint from = at(100, 300), to = at(100, 250);
    ASSERT_TRUE(dragSelection(tree->DataTree(), ws, {from, to}));
    TvdxMemoView *field = nullptr, *name = nullptr;
    for (TvdxComponent *c : page->GetAllObjects())
        if (auto *m = qobject_cast<TvdxMemoView *>(c); m && m != memo1)
            (m->DataField().isEmpty() ? name : field) = m;
    ASSERT_TRUE(field && name);
    EXPECT_EQ(field->DataField(), QStringLiteral("City"));
    EXPECT_EQ(name->Text().trimmed(), QStringLiteral("City"));
    EXPECT_NEAR(double(field->AbsTop() - name->AbsTop()), double(name->Height()), 1e-6);
    EXPECT_NEAR(double(field->AbsLeft()), double(name->AbsLeft()), 1e-6);
    // Released, the next field comes alone.
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    EXPECT_EQ(tree->DataTreeFlags(), dtfInsField);
}

// A field dropped from the data tree is what the keys act on next: Delete
// takes it away at once, without a click on the page first.
TEST_F(WiredWindow, ADroppedFieldTakesTheKeysSoDeleteRemovesIt)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("Zip")));
    ASSERT_TRUE(tree->DataTree()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == tree->DataTree());
    const QPoint from = at(100, 300), to = at(100, 250);
    ASSERT_TRUE(dragSelection(tree->DataTree(), ws, {from, to}));
    auto *zip = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Zip")));
    ASSERT_TRUE(zip);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), zip);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(report->FindObject(QStringLiteral("Zip")), nullptr);
}

// The data tree's "Select DataSet" and "Variables..." buttons open what the
// Report menu's Data... and Variables... open.
TEST_F(WiredWindow, TheDataTreeButtonsOpenTheReportMenusDialogs)
{
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        saveGrab(d.grab().toImage(), QStringLiteral("dialog-%1.png").arg(QString::fromLatin1(d.metaObject()->className())));
        // The variables tree shows its caption whole: "(no variables defined)".
        if (auto *vars = qobject_cast<TvdxVarEditorForm *>(&d)) {
            QTreeWidgetItem *root = vars->VarTree->topLevelItem(0);
            EXPECT_TRUE(root);
            if (root) {
                // Its picture first.
                const int margin = 2 * (vars->VarTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) +
                                   (root->icon(0).isNull() ? 0 : vars->VarTree->iconSize().width() + 4);
                EXPECT_LE(vars->VarTree->fontMetrics().horizontalAdvance(root->text(0)) + margin,
                          vars->VarTree->columnWidth(0))
                    << qPrintable(root->text(0));
            }
        }
        return int(QDialog::Rejected);
    };
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxToolPanelButton *select = tree->ToolButton(tree->DataPanel(), TvdxDataTreeForm::tagSelectDataSet);
    ASSERT_TRUE(select && select->isVisible());
    QTest::mouseClick(select, Qt::LeftButton, {}, select->rect().center());
    clickMenu({"ReportMenu"}, "ReportDataCmd");
    EXPECT_EQ(shown, (QStringList{"TvdxReportDataForm", "TvdxReportDataForm"}));

    shown.clear();
    TvdxToolPanelButton *variables = nullptr;
    ASSERT_NO_FATAL_FAILURE(openVariablesStrip(tree, variables));
    ASSERT_TRUE(variables->isEnabled());
    QTest::mouseClick(variables, Qt::LeftButton, {}, variables->rect().center());
    clickMenu({"ReportMenu"}, "VariablesCmd");
    EXPECT_EQ(shown, (QStringList{"TvdxVarEditorForm", "TvdxVarEditorForm"}));
}

// A report without data sets: a double click on the data tree's text opens
// the report data dialog while a page is shown.
TEST_F(WiredWindow, ADoubleClickOnAnEmptyDataTreeOpensTheReportDataDialog)
{
    report->DataSets()->Clear();
    form->UpdateDataTree();
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree->NoDataL()->isVisible());
    QTest::mouseDClick(tree->NoDataL(), Qt::LeftButton, {}, tree->NoDataL()->rect().center());
    EXPECT_EQ(shown, QStringList{"TvdxReportDataForm"});
}

// The settings component's restriction on variables greys the data tree's
// variables button and the Report menu's command: neither opens the editor.
TEST_F(WiredWindow, ARestrictionOnVariablesGreysTheirButtonAndCommand)
{
    delete form;
    form = nullptr;
    TvdxDesigner settings;
    settings.SetRestrictions({drDontEditVariables});
    form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
    report->SetDesigner(form);
    form->resize(1200, 800);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
    ws = form->Workspace();
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxToolPanelButton *variables = nullptr;
    ASSERT_NO_FATAL_FAILURE(openVariablesStrip(tree, variables));
    EXPECT_FALSE(variables->isEnabled());
    QTest::mouseClick(variables, Qt::LeftButton, {}, variables->rect().center());
    QAction *command = form->findChild<QAction *>(QStringLiteral("VariablesCmd"));
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->isEnabled());
    EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join(QLatin1Char(' ')));
}

// A page switch leaves the data alone: the data tree keeps its nodes, the
// field the user picked and the data set folded. Data that changed shows
// at the next switch.
TEST_F(WiredWindow, TheDataTreeKeepsThePickedFieldAcrossPageSwitches)
{
    auto *orders = new TvdxUserDataSet(dataPage);
    orders->SetName(QStringLiteral("OrdersDS"));
    orders->SetUserName(QStringLiteral("Orders"));
    orders->SetFields({QStringLiteral("Number")});
    report->DataSets()->Add(orders);
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    page2->SetDefaults();
    form->ReloadReport();
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    const int tab1 = report->Objects().IndexOf(page) + 1, tab2 = report->Objects().IndexOf(page2) + 1;
    clickTab(tab1);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("City")));
    QTreeWidgetItem *city = dataNode(QStringLiteral("Customers"), QStringLiteral("City"));
    QTreeWidgetItem *ordersNode = dataNode(QStringLiteral("Orders"));
    ASSERT_TRUE(city && city->isSelected());
    ASSERT_TRUE(ordersNode && ordersNode->isExpanded());
    // The fold is the view's own business, as the user clicks it.
    ordersNode->setExpanded(false);
    ASSERT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"City\">"));

    for (int tab : {tab2, tab1, tab2}) {
        SCOPED_TRACE(tab);
        clickTab(tab);
        ASSERT_EQ(dataNode(QStringLiteral("Customers"), QStringLiteral("City")), city);
        EXPECT_TRUE(city->isSelected());
        EXPECT_FALSE(ordersNode->isExpanded());
        EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"City\">"));
    }

    customers->SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Zip"),
                          QStringLiteral("Phone")});
    clickTab(tab1);
    ASSERT_TRUE(dataNode(QStringLiteral("Customers"), QStringLiteral("Phone")));
    EXPECT_FALSE(dataNode(QStringLiteral("Orders"))->isExpanded());
    // A data set taken away goes from the tree, and one of the same name
    // made in its place is the one its nodes give.
    report->DataSets()->Delete(QStringLiteral("Orders"));
    delete orders;
    clickTab(tab2);
    EXPECT_FALSE(dataNode(QStringLiteral("Orders")));
    auto *again = new TvdxUserDataSet(dataPage);
    again->SetName(QStringLiteral("OrdersDS"));
    again->SetUserName(QStringLiteral("Orders"));
    again->SetFields({QStringLiteral("Number")});
    report->DataSets()->Add(again);
    clickTab(tab1);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Orders"), QStringLiteral("Number")));
    EXPECT_EQ(tree->GetDataSet(), again);
}

// The Functions and Classes tabs, clicked open, list each function and each
// class once: the report's script sees the shared modules too, and the data
// tree registers the host classes into the script itself.
TEST_F(WiredWindow, TheFunctionsAndClassesTabsListEachItemOnce)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    struct Tab {
        int index;
        QTreeWidget *view;
        int level; // of the items listed: functions under their category, classes under the root
        const char *known;
    } tabs[] = {
        {2, tree->FunctionsTree(), 2, "Copy(s: String; from, count: Integer): String"},
        {3, tree->ClassesTree(), 1, "TvdxMemoView"},
    };
    for (const Tab &t : tabs) {
        SCOPED_TRACE(t.index);
        QTest::mouseClick(tree->Tabs(), Qt::LeftButton, {}, tree->Tabs()->tabRect(t.index).center());
        QApplication::processEvents();
        ASSERT_EQ(tree->GetActivePage(), t.index);
        saveGrab(tree->grab().toImage(), QStringLiteral("data-tree-tab%1.png").arg(t.index));
        QStringList items;
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *n, int level) {
            if (level == t.level)
                items << n->parent()->text(0) + QLatin1Char('\n') + n->text(0);
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i), level + 1);
        };
        for (int i = 0; i < t.view->topLevelItemCount(); ++i)
            walk(t.view->topLevelItem(i), 0);
        ASSERT_GT(items.size(), 10);
        QStringList twice;
        for (const QString &item : std::as_const(items))
            if (items.count(item) > 1 && !twice.contains(item))
                twice << item;
        EXPECT_TRUE(twice.isEmpty()) << twice.join(QStringLiteral(", ")).toStdString();
        const QString known = QString::fromLatin1(t.known);
        int seen = 0;
        for (const QString &item : std::as_const(items)) {
            const QString text = item.mid(item.indexOf(QLatin1Char('\n')) + 1);
            seen += text == known || text.startsWith(known + QStringLiteral(" ="));
        }
        EXPECT_EQ(seen, 1) << t.known;
    }
    // The functions' categories by their names, not their resource keys.
    QStringList categories;
    QTreeWidgetItem *functions = tree->FunctionsTree()->topLevelItem(0);
    for (int i = 0; functions && i < functions->childCount(); ++i)
        categories << functions->child(i)->text(0);
    for (const char *name : {"String", "Date and time", "Conversion", "Formatting", "Mathematical", "Other"})
        EXPECT_TRUE(categories.contains(QString::fromLatin1(name))) << name << ": " << categories.join(u',').toStdString();
}

} // namespace
