// The data tree beside the memo editor, over a report whose data set reads a
// real SQLite file: a tree item becomes the text the caret's position calls
// for (enclosed outside an expression, as given inside one), double clicks
// and drops insert it, and the tree side keeps its width between openings.
#include "common/TestSupport.h"
#include "designer/EditorsTestHost.h"
#include "designer/editors/base/vdxBaseFormEditorDataTree.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDBSet.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Only the part of the line left of the caret is read. In "[a] [b" at column 6 the first pair is
// closed but the second "[" is open, so the field is returned as given. In "[a] " at column 4
// nothing is open, so its angle brackets give way to the delimiters.
TEST(EditorDataTreeEnclose, TheCaretsPlaceDecidesTheDelimiters)
{
    const QString field = QStringLiteral("<Customers.\"Name\">");
    const struct {
        // A null field stands for the Customers field above. "Copy(,,)" has no angle brackets to
        // replace, so it comes back unchanged even outside an expression.
        const char *field, *line, *delimiters;
        int column;
        const char *out;
    } cases[] = {
        {nullptr, "", "[,]", 0, "[Customers.\"Name\"]"},
        {nullptr, "[", "[,]", 1, "<Customers.\"Name\">"},
        {nullptr, "[a] ", "[,]", 4, "[Customers.\"Name\"]"},
        {nullptr, "[a] [b", "[,]", 6, "<Customers.\"Name\">"},
        // Only what is left of the caret counts.
        {nullptr, "x [", "[,]", 1, "[Customers.\"Name\"]"},
        {"<Var1>", "", "[,]", 0, "[Var1]"},
        {"Copy(,,)", "", "[,]", 0, "Copy(,,)"},
        {nullptr, "", "", 0, "<Customers.\"Name\">"},
        // Longer delimiters are matched as they read.
        {nullptr, "a <%", "<%,%>", 4, "<Customers.\"Name\">"},
        {nullptr, "<%a%> ", "<%,%>", 6, "<%Customers.\"Name\"%>"},
        {nullptr, "%<", "<%,%>", 2, "<%Customers.\"Name\"%>"},
        // A caret past the line's end reads the whole line.
        {nullptr, "[", "[,]", 50, "<Customers.\"Name\">"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvdxBaseFormEditorDataTree::EncloseFieldInDelimiters(
                      c.field ? QString::fromUtf8(c.field) : field, QString::fromUtf8(c.line),
                      QString::fromUtf8(c.delimiters), c.column),
                  QString::fromUtf8(c.out))
            << c.line << " | " << c.delimiters << " @" << c.column;
}

// Each test gets a new report with one page, one master data band and an empty memo, plus a
// designer on that page. Tests set the memo's text and delimiters before they show a form, because
// the form loads the text when it is shown.
class EditorDataTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data set joins the report before any form is built, so the tree has a Customers node
        // to offer.
        customers.Open(dir, report);
        report.SetIniFile(dir.file(QStringLiteral("designer.ini")));
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 40, 700, 100);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        designer.SetPage(page);
    }
    // Looks for the exact caption at every depth and selects the first match, clearing the old
    // selection so that one item is left. It must return void, as ASSERT_FALSE requires.
    void selectField(TvdxBaseFormEditorDataTree &form, const QString &name)
    {
        const QList<QTreeWidgetItem *> found =
            form.FDataTree->DataTree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        form.FDataTree->DataTree()->clearSelection();
        found.first()->setSelected(true);
    }

    // Declaration order matters: scoped keeps the address of ui and designer that of report, and
    // members are destroyed in reverse, so both pointers stay valid to the end.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    vdtest::TempDir dir;
    EditorsCustomers customers;
    TvdxReport report;
    EditingTestDesigner designer{&report};
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo = nullptr;
};

TEST_F(EditorDataTreeFixture, DoubleClickInsertsTheFieldForTheCaretsLine)
{
    memo->SetText(QStringLiteral("Hello \r\n[a"));
    TvdxMemoEditorForm form(&designer);
    form.MemoView = memo;
    form.show();
    EXPECT_EQ(form.FDataTree->objectName(), "FDataTreeEditors");
    EXPECT_EQ(form.FDataTree->Report(), &report);
    selectField(form, QStringLiteral("Name"));
    EXPECT_TRUE(form.DataTreeDragAccepted());

    // textCursor() returns a copy, so moving it does nothing in the editor until setTextCursor
    // puts it back.
    QTextCursor c = form.Memo->textCursor();
    c.movePosition(QTextCursor::EndOfLine);
    form.Memo->setTextCursor(c);
    form.DataTreeDblClick();
    EXPECT_EQ(form.Memo->toPlainText().section(u'\n', 0, 0), "Hello [Customers.\"Name\"]");

    // Inside the unclosed "[" of the second line the field stays as given.
    c.movePosition(QTextCursor::Down);
    // Wherever Down lands in the second line, this puts the caret behind "[a", with the bracket to
    // its left.
    c.movePosition(QTextCursor::EndOfLine);
    form.Memo->setTextCursor(c);
    form.DataTreeDblClick();
    EXPECT_EQ(form.Memo->toPlainText().section(u'\n', 1, 1), "[a<Customers.\"Name\">");

    // A category node is no field: nothing happens, no drag is accepted.
    selectField(form, QStringLiteral("Customers"));
    EXPECT_FALSE(form.DataTreeDragAccepted());
    const QString before = form.Memo->toPlainText();
    form.DataTreeDblClick();
    EXPECT_EQ(form.Memo->toPlainText(), before);
}

TEST_F(EditorDataTreeFixture, ADropInsertsAtThePointWithTheViewsDelimiters)
{
    memo->SetText(QStringLiteral("ab\r\ncd"));
    memo->SetExpressionDelimiters(QStringLiteral("<%,%>"));
    TvdxMemoEditorForm form(&designer);
    form.MemoView = memo;
    form.resize(900, 400);
    form.show();
    // The drop point is worked out from the editor's geometry, so the window has to be laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, vdtest::kEventDeadlineMs));
    selectField(form, QStringLiteral("City"));
    // The point just right of "c" on the second line.
    QTextCursor at(form.Memo->document());
    // Position 2 ends "ab" and the line break takes one position, so 3 is before "c" and 4 is
    // after it.
    at.setPosition(4);
    const QPoint point = form.Memo->cursorRect(at).center();
    form.InsertFieldAtPoint(form.Memo, form.FDataTree, point, form.Delimiters());
    EXPECT_EQ(form.Memo->toPlainText(), "ab\nc<%Customers.\"City\"%>d\n");
    // Focus can be checked only when the platform gives the application a focus window; without
    // one the test accepts its absence.
    EXPECT_TRUE(form.Memo->hasFocus() || !QApplication::focusWindow());
}

TEST_F(EditorDataTreeFixture, TheTreeSideKeepsItsWidthFromOneOpeningToTheNext)
{
    {
        TvdxMemoEditorForm form(&designer);
        form.MemoView = memo;
        form.resize(900, 400);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, vdtest::kEventDeadlineMs));
        EXPECT_EQ(form.LPanelWidth(), 300);
        EXPECT_EQ(form.FLPanel->width(), 300);
        // The tree side is the second pane: 650 and 250 share the form's 900 pixels.
        form.FSplitter->setSizes({650, 250});
        QTest::keyClick(form.Memo, Qt::Key_Escape);
    }
    {
        // The first form is gone by now. The default of 0 differs from both 300 and 250, so a
        // missing key fails the check too.
        auto store = designer.GetPreferencesStorage(false);
        EXPECT_EQ(store->ReadInteger(QStringLiteral("Form5.TvdxMemoEditorForm"), QStringLiteral("FLPanelWidth"), 0),
                  250);
    }
    // A new form of the same size can get 250 only from the store, since a first opening gives
    // 300.
    TvdxMemoEditorForm again(&designer);
    again.MemoView = memo;
    again.resize(900, 400);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again, vdtest::kEventDeadlineMs));
    EXPECT_EQ(again.FLPanel->width(), 250);
}

TEST_F(EditorDataTreeFixture, AnUnusableStoredWidthFallsBackTo300)
{
    {
        auto store = designer.GetPreferencesStorage(false);
        store->WriteString(QStringLiteral("Form5.TvdxMemoEditorForm"), QStringLiteral("FLPanelWidth"),
                           QStringLiteral("-40"));
        // The value is written out and the store released before the form opens and looks for it.
        store->UpdateFile();
    }
    TvdxMemoEditorForm form(&designer);
    form.MemoView = memo;
    form.resize(900, 400);
    form.show();
    EXPECT_EQ(form.LPanelWidth(), 300);
}

} // namespace
