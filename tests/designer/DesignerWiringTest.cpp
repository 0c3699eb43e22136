// The designer window with its own tools plugged in, offscreen over a real
// report read from a template file: the inspector follows the selection and
// its commits reach the saved template, Ctrl+Z on the design page brings the
// template back, and the code page is the script editor over the report's
// script.
#include "common/TestSupport.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxDataTree.h"
#include "designer/trees/vdxReportTree.h"
#include "platform/IniFile.h"
#include "preview/vdxTreeView.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DesignerWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        // The template on disk, then read back as a user's file would be.
        {
            TvdxReport src;
            auto *page = new TvdxReportPage(&src);
            page->SetName(QStringLiteral("Page1"));
            page->SetDefaults();
            auto *band = new TvdxMasterData(page);
            band->SetName(QStringLiteral("MasterData1"));
            band->SetBounds(0, 100, 0, 100);
            auto *memo = new TvdxMemoView(band);
            memo->SetName(QStringLiteral("Memo1"));
            memo->SetMemo({QStringLiteral("Hello")});
            memo->SetBounds(37.7953L, 18.89765L, 151.1812L, 37.7953L);
            src.SetScriptText({QStringLiteral("begin"), QStringLiteral("end.")});
            src.SaveToFile(file());
            ASSERT_TRUE(QFile::exists(file()));
        }
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        ASSERT_TRUE(report->LoadFromFile(file()));
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        report->SetDesigner(form);
        form->FreeOnClose = false;
        form->resize(1024, 768);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete form;
        form = nullptr;
        report.reset();
        vdSetSettingsRoot(QString());
        provider.reset();
    }
    QString file() const { return dir.file(QStringLiteral("wiring.vd3")); }
    QString savedTemplate() const
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        report->SaveToStream(buf);
        return QString::fromUtf8(buf.data());
    }
    // The saved file read into a fresh report.
    std::unique_ptr<TvdxReport> reread() const
    {
        auto r = std::make_unique<TvdxReport>();
        EXPECT_TRUE(r->LoadFromFile(file()));
        return r;
    }
    TvdxObjectInspector *inspector() const
    {
        return form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
    }
    TvdxMemoView *memo() const { return qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1"))); }
    // A click on the object in the design page, as a person would.
    void clickOn(TvdxComponent *c)
    {
        TDesignerWorkspace *ws = form->Workspace();
        const QPoint p(int(c->AbsLeft()) + 20, int(c->AbsTop()) + 10);
        QMouseEvent mv(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(ws, &mv);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }
    void typeInto(TvdxObjectInspector *insp, const QString &path, const QString &text)
    {
        int row = -1;
        for (int r = 0; r < insp->RowCount(); ++r)
            if (insp->RowPath(r) == path)
                row = r;
        ASSERT_GE(row, 0) << qPrintable(path);
        QTest::mouseClick(insp->Grid(), Qt::LeftButton, {},
                          QPoint(20, row * insp->RowHeight() + insp->RowHeight() / 2));
        ASSERT_EQ(insp->ItemIndex(), row);
        insp->Edit1()->selectAll();
        QTest::keyClicks(insp->Edit1(), text);
        QTest::keyClick(insp->Edit1(), Qt::Key_Return);
        QApplication::processEvents();
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
};

TEST_F(DesignerWiringTest, TheToolWindowsAreDockedBesideTheDesignPage)
{
    ASSERT_NE(inspector(), nullptr);
    ASSERT_NE(form->ReportTree(), nullptr);
    ASSERT_NE(form->DataTree(), nullptr);
    auto *tree = qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget());
    auto *data = qobject_cast<TvdxDataTreeForm *>(form->DataTree()->parentWidget());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(data, nullptr);
    // Inspector and report tree on the left of the page, the data tree on its right.
    const int pageLeft = form->ScrollBox()->mapTo(form, QPoint(0, 0)).x();
    const int pageRight = pageLeft + form->ScrollBox()->width();
    for (QWidget *w : {static_cast<QWidget *>(inspector()), static_cast<QWidget *>(tree), static_cast<QWidget *>(data)}) {
        ASSERT_TRUE(form->isAncestorOf(w)) << qPrintable(w->objectName());
        EXPECT_TRUE(w->isVisible()) << qPrintable(w->objectName());
        EXPECT_GT(w->width(), 50) << qPrintable(w->objectName());
    }
    EXPECT_LT(inspector()->mapTo(form, QPoint(0, 0)).x(), pageLeft);
    EXPECT_LT(tree->mapTo(form, QPoint(0, 0)).x(), pageLeft);
    EXPECT_GE(data->mapTo(form, QPoint(0, 0)).x(), pageRight);
    // The data tree lists the report's variables and functions.
    EXPECT_EQ(data->Report(), report.get());
}

TEST_F(DesignerWiringTest, TheInspectorFollowsTheSelectionAndItsCommitsReachTheTemplateUntilCtrlZ)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_NE(insp, nullptr);
    const QString original = savedTemplate();
    clickOn(memo());
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), memo());
    EXPECT_TRUE(insp->ObjectsCB()->currentText().startsWith(QStringLiteral("Memo1")))
        << qPrintable(insp->ObjectsCB()->currentText());
    auto *tree = qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget());
    ASSERT_NE(tree->NodeOf(memo()), nullptr);
    EXPECT_TRUE(tree->NodeOf(memo())->isSelected());

    typeInto(insp, QStringLiteral("Name"), QStringLiteral("Total"));
    EXPECT_TRUE(form->Modified());
    ASSERT_TRUE(form->SaveFile(false));
    EXPECT_EQ(reread()->FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_NE(reread()->FindObject(QStringLiteral("Total")), nullptr);

    // Back on the design page, Ctrl+Z puts the template back as it was.
    form->Workspace()->setFocus();
    QTest::keyClick(form->Workspace(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_NE(memo(), nullptr);
    EXPECT_EQ(report->FindObject(QStringLiteral("Total")), nullptr);
    EXPECT_EQ(savedTemplate(), original);
    EXPECT_TRUE(form->Modified());
    // The views show the restored objects, not the freed ones.
    EXPECT_TRUE(form->Objects().contains(memo()));
    EXPECT_NE(tree->NodeOf(memo()), nullptr);
    // Ctrl+Y does it again.
    QTest::keyClick(form->Workspace(), Qt::Key_Y, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_NE(report->FindObject(QStringLiteral("Total")), nullptr);
    ASSERT_TRUE(form->SaveFile(false));
    EXPECT_NE(reread()->FindObject(QStringLiteral("Total")), nullptr);
}

// Closed, the inspector and the report tree follow the window once they are
// opened again or asked: they show what the window has selected then, never
// an object deleted meanwhile.
TEST_F(DesignerWiringTest, ClosedToolWindowsShowWhatIsSelectedWhenOpenedOrAsked)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_NE(insp, nullptr);
    auto *tree = qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget());
    ASSERT_NE(tree, nullptr);
    QAction *treeSwitch = vdxDesignerAction(form, QStringLiteral("ReportTreeTBCmd"));
    ASSERT_NE(treeSwitch, nullptr);
    auto nameRow = [insp] {
        for (int r = 0; r < insp->RowCount(); ++r)
            if (insp->RowPath(r) == QLatin1String("Name"))
                return insp->RowItem(r)->Editor()->GetValue();
        return QString();
    };
    auto selectedNodes = [tree] {
        QStringList names;
        for (QTreeWidgetItem *node : tree->Tree()->selectedItems())
            names << node->text(0);
        return names;
    };
    // F11 for the inspector, the View menu's switch for the tree.
    auto switchBoth = [this, treeSwitch] {
        form->Workspace()->setFocus();
        QTest::keyClick(form->Workspace(), Qt::Key_F11);
        treeSwitch->trigger();
        QApplication::processEvents();
    };
    switchBoth();
    ASSERT_FALSE(insp->isVisible());
    ASSERT_FALSE(tree->isVisible());
    clickOn(memo());
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(nameRow(), QStringLiteral("Memo1"));
    EXPECT_EQ(selectedNodes(), QStringList{QStringLiteral("Memo1")});
    switchBoth();
    ASSERT_TRUE(insp->isVisible());
    ASSERT_TRUE(tree->isVisible());
    EXPECT_EQ(nameRow(), QStringLiteral("Memo1"));
    EXPECT_TRUE(insp->ObjectsCB()->currentText().startsWith(QStringLiteral("Memo1")))
        << qPrintable(insp->ObjectsCB()->currentText());
    EXPECT_EQ(selectedNodes(), QStringList{QStringLiteral("Memo1")});

    // Deleted while both are closed: opened again, they show what the window
    // selected instead, and neither names the memo any more.
    switchBoth();
    ASSERT_FALSE(insp->isVisible());
    QTest::keyClick(form->Workspace(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(memo(), nullptr);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    const QString selected = form->SelectedObjects()->Items(0)->Name();
    switchBoth();
    ASSERT_TRUE(insp->isVisible());
    ASSERT_TRUE(tree->isVisible());
    EXPECT_EQ(nameRow(), selected);
    EXPECT_EQ(selectedNodes(), QStringList{selected});
    for (int i = 0; i < insp->ObjectsCB()->count(); ++i)
        EXPECT_FALSE(insp->ObjectsCB()->itemText(i).startsWith(QStringLiteral("Memo1")))
            << qPrintable(insp->ObjectsCB()->itemText(i));
    EXPECT_TRUE(tree->Tree()->findItems(QStringLiteral("Memo1"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

// A field picked in the data tree is the window's data expression; dropped on
// a string row of the inspector it becomes the value, saved with the template.
TEST_F(DesignerWiringTest, TheDataTreeSelectionIsTheExpressionTheInspectorTakes)
{
    const QString db = dir.file(QStringLiteral("shop.sqlite"));
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wiring-shop"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE customers (Name TEXT, City TEXT)")));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wiring-shop"));
    TvdxSqlDataSet query;
    query.SetDatabaseFile(db);
    query.SetSQL(QStringLiteral("SELECT * FROM customers"));
    TvdxDBDataset customers;
    customers.SetUserName(QStringLiteral("Customers"));
    customers.SetDataSet(&query);
    report->DataSets()->Add(&customers);
    form->UpdateDataTree();
    auto *data = qobject_cast<TvdxDataTreeForm *>(form->DataTree()->parentWidget());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(form->GetDataSelectedAsExp(), QString());
    for (QTreeWidget *t : {data->DataTree(), data->VariablesTree(), data->FunctionsTree()})
        EXPECT_TRUE(form->IsDataTree(t));
    EXPECT_FALSE(form->IsDataTree(data->ClassesTree()));
    EXPECT_FALSE(form->IsDataTree(form->Workspace()));
    EXPECT_FALSE(form->IsDataTree(nullptr));
    const QList<QTreeWidgetItem *> found =
        data->DataTree()->findItems(QStringLiteral("City"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    found.first()->setSelected(true);
    EXPECT_EQ(form->GetDataSelectedAsExp(), QStringLiteral("<Customers.\"City\">"));

    clickOn(memo());
    TvdxObjectInspector *insp = inspector();
    int row = -1;
    for (int r = 0; r < insp->RowCount(); ++r)
        if (insp->RowPath(r) == QLatin1String("Hint"))
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_TRUE(insp->DropField(QPoint(40, row * insp->RowHeight() + 2), data->DataTree()));
    EXPECT_EQ(memo()->Hint(), QStringLiteral("<Customers.\"City\">"));
    EXPECT_TRUE(form->Modified());
    ASSERT_TRUE(form->SaveFile(false));
    const std::unique_ptr<TvdxReport> back = reread();
    auto *saved = qobject_cast<TvdxMemoView *>(back->FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Hint(), QStringLiteral("<Customers.\"City\">"));
    report->DataSets()->Delete(QStringLiteral("Customers"));
}

// Keys the inspector leaves go to the window, but on a report page they never
// reach the design: Delete in the object list, on the tabs or in a read-only
// row keeps the selected object.
TEST_F(DesignerWiringTest, KeysInTheInspectorNeverDeleteTheSelectedObject)
{
    clickOn(memo());
    TvdxObjectInspector *insp = inspector();
    ASSERT_NE(insp, nullptr);
    insp->SetActiveProperty(QStringLiteral("Font"));
    ASSERT_TRUE(insp->Edit1()->isReadOnly());
    for (QWidget *w : {static_cast<QWidget *>(insp->Edit1()), static_cast<QWidget *>(insp->Tabs()),
                       static_cast<QWidget *>(insp->ObjectsCB())}) {
        w->setFocus();
        QApplication::processEvents();
        QTest::keyClick(w, Qt::Key_Delete);
        QApplication::processEvents();
        ASSERT_NE(memo(), nullptr) << qPrintable(w->objectName());
    }
    EXPECT_FALSE(form->Modified());
    // On the design page itself Delete still deletes.
    clickOn(memo());
    form->Workspace()->setFocus();
    QTest::keyClick(form->Workspace(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(memo(), nullptr);
}

// A value typed into the inspector and left without Enter is not lost when
// the user goes on to the design page: it is committed as one change.
TEST_F(DesignerWiringTest, AValueTypedInTheInspectorIsCommittedWhenTheFocusMovesOn)
{
    clickOn(memo());
    TvdxObjectInspector *insp = inspector();
    ASSERT_NE(insp, nullptr);
    int row = -1;
    for (int r = 0; r < insp->RowCount(); ++r)
        if (insp->RowPath(r) == QLatin1String("Hint"))
            row = r;
    ASSERT_GE(row, 0);
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, QPoint(20, row * insp->RowHeight() + insp->RowHeight() / 2));
    ASSERT_TRUE(insp->Edit1()->hasFocus());
    insp->Edit1()->selectAll();
    QTest::keyClicks(insp->Edit1(), QStringLiteral("typed, not entered"));
    EXPECT_FALSE(form->Modified());
    form->Workspace()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(memo()->Hint(), QStringLiteral("typed, not entered"));
    EXPECT_TRUE(form->Modified());
    ASSERT_TRUE(form->SaveFile(false));
    const std::unique_ptr<TvdxReport> back = reread();
    auto *saved = qobject_cast<TvdxMemoView *>(back->FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Hint(), QStringLiteral("typed, not entered"));
}

TEST_F(DesignerWiringTest, CtrlCCtrlVOnTheDesignPageCopiesTheSelectedMemo)
{
    clickOn(memo());
    form->Workspace()->setFocus();
    QTest::keyClick(form->Workspace(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(form->Workspace(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    // The pasted copy follows the pointer until a click puts it down.
    QTest::mouseClick(form->Workspace(), Qt::LeftButton, {}, QPoint(300, 200));
    QApplication::processEvents();
    int memos = 0;
    for (TvdxComponent *c : report->AllObjects())
        if (qobject_cast<TvdxMemoView *>(c))
            ++memos;
    EXPECT_EQ(memos, 2);
    EXPECT_TRUE(form->Modified());
}

TEST_F(DesignerWiringTest, TheCodePageIsTheScriptEditorAndItsEditsReachTheTemplate)
{
    form->SelectTab(0);
    QApplication::processEvents();
    ASSERT_TRUE(form->CodePageShown());
    auto *memoEdit = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_NE(memoEdit, nullptr);
    EXPECT_TRUE(memoEdit->isVisible());
    EXPECT_EQ(memoEdit->Lines(), report->ScriptText());

    // Typed at the start of the second line.
    QTest::mouseClick(memoEdit, Qt::LeftButton, {}, QPoint(memoEdit->width() / 2, memoEdit->height() - 5));
    memoEdit->SetPos(1, 2);
    QTest::keyClicks(memoEdit, QStringLiteral("x := 1;"));
    QTest::keyClick(memoEdit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(memoEdit->Lines().value(1), QStringLiteral("x := 1;"));
    EXPECT_EQ(form->Coord1(), QStringLiteral("3; 1"));

    form->SelectTab(1);
    QApplication::processEvents();
    EXPECT_TRUE(form->Modified());
    ASSERT_TRUE(form->SaveFile(false));
    EXPECT_EQ(reread()->ScriptText(), (QStringList{QStringLiteral("begin"), QStringLiteral("x := 1;"), QStringLiteral("end.")}));
}

} // namespace
