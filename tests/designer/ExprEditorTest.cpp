// The expression editor: the given expression shown, a field inserted at the
// selection (also from the report's data tree), Enter taken as OK rather than
// a line break, and Cancel giving an empty text to the caller.
#include "common/TestSupport.h"
#include "designer/EditorsTestHost.h"
#include "designer/editors/memo/vdxEditExpr.h"
#include "designer/trees/vdxDataTree.h"
#include "preview/vdxTreeView.h"
#include "platform/UiProvider.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST(ExprEditor, FieldsGoInAtTheSelectionAndEnterConfirms)
{
    TvdxExprEditorForm form(nullptr);
    form.SetExpression(QStringLiteral("1 + "));
    form.show();
    form.ExprMemo->moveCursor(QTextCursor::End);
    form.InsertField(QStringLiteral("<Orders.\"Amount\">"));
    EXPECT_EQ(form.Expression(), "1 + <Orders.\"Amount\">");
    QTest::keyClick(form.ExprMemo, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Expression(), "1 + <Orders.\"Amount\">");
    EXPECT_EQ(form.ExprMemo->font().family(), "Courier New");
}

TEST(ExprEditor, TheCallerGetsTheTextOnOkAndNothingOnCancel)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    ui.OnShowModal = [](QDialog &d) {
        auto &f = static_cast<TvdxExprEditorForm &>(d);
        f.InsertField(QStringLiteral(" * 2"));
        return int(mrOk);
    };
    EXPECT_EQ(vdxRunExprEditor(nullptr, QStringLiteral("<A>")), "<A> * 2");
    ui.OnShowModal = [](QDialog &d) {
        static_cast<TvdxExprEditorForm &>(d).InsertField(QStringLiteral("x"));
        return int(mrCancel);
    };
    EXPECT_EQ(vdxRunExprEditor(nullptr, QStringLiteral("<A>")), "");
}

// The data tree of the designer's report below the expression: a double
// click inserts the field as the tree gives it, and the next editor opens
// the tree on the tab the last one was left on.
namespace {

class ExprEditorTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        customers.Open(dir, report);
        report.SetIniFile(dir.file(QStringLiteral("designer.ini")));
    }
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    vdtest::TempDir dir;
    EditorsCustomers customers;
    TvdxReport report;
    EditingTestDesigner designer{&report};
};

TEST_F(ExprEditorTreeFixture, TheReportsTreeInsertsFieldsAsTheyAre)
{
    TvdxExprEditorForm form(&designer);
    form.SetExpression(QStringLiteral("1 + "));
    form.show();
    ASSERT_EQ(form.FDataTree->Report(), &report);
    EXPECT_TRUE(form.Panel->isAncestorOf(form.FDataTree));
    const QList<QTreeWidgetItem *> found =
        form.FDataTree->DataTree()->findItems(QStringLiteral("Name"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    found.first()->setSelected(true);
    form.FDataTree->OnDblClick();
    EXPECT_EQ(form.Expression(), "1 + <Customers.\"Name\">");

    form.FDataTree->ShowTab(2);
    form.reject();
    TvdxExprEditorForm next(&designer);
    next.show();
    EXPECT_EQ(next.FDataTree->GetActivePage(), 2);
    next.reject();
    TvdxExprEditorForm::LastDataTreePosition() = QPoint();
}

} // namespace
