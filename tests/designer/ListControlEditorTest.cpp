// The items editor of list and combo boxes: inserted expressions, the
// captions of the editors that open it, confirming and cancelling through a
// headless UI provider, field insertion from the data tree, and a grab.
#include "core/vdResources.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "designer/editors/vdxListControlEditor.h"
#include "designer/trees/vdxDataTree.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "platform/UiProvider.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_options.h"
#include "tests/common/TestSupport.h"
#include "tests/report/ViewSheet.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Stands in for the designer: answers InsertExpression with a set text.
class ExpressionDesignerDouble : public TvdxCustomDesigner {
public:
    using TvdxCustomDesigner::TvdxCustomDesigner;
    // InsertExpression returns this text as it stands at the moment of the call, so a test can
    // change the reply between two button clicks on the same form. Left empty, it gives an empty
    // expression.
    QString Answer;
    QString InsertExpression(const QString &) override { return Answer; }
};

// Searches the form's data tree at any depth for an item whose text matches exactly. The first
// match wins and null means no match, so callers assert on the result before using it. The item
// stays owned by the tree.
QTreeWidgetItem *findTreeItem(TvdxListControlEditorForm &form, const QString &text)
{
    const QList<QTreeWidgetItem *> found =
        form.FDataTree->DataTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

TEST(ListBoxViewEditor, ExpressionTextTakesTheDelimiters)
{
    struct Case {
        const char *expr, *delimiters, *text;
    };
    // The delimiter string is split at its comma, so "<%,%>" turns 1+2 into <%1+2%>. Angle
    // brackets are dropped when they enclose a single name: <Name> becomes [Name], while "<a> +
    // <b>" also starts and ends with them but keeps them. An empty expression stays empty instead
    // of becoming [], and delimiters without a comma give just the opening part, as in {x.
    for (const Case &c : {Case{"<Name>", "[,]", "[Name]"}, Case{"<a> + <b>", "[,]", "[<a> + <b>]"},
                          Case{"1+2", "<%,%>", "<%1+2%>"}, Case{"", "[,]", ""}, Case{"<x>", "{", "{x"}})
        EXPECT_EQ(TvdxListControlEditorForm::ExpressionText(QString::fromUtf8(c.expr), QString::fromUtf8(c.delimiters)),
                  QString::fromUtf8(c.text))
            << c.expr;
}

// Two component editors run the same form class and differ in the caption they pass. The UI
// provider records each modal call as a prompt, which is where the captions are read back.
TEST(ListBoxViewEditor, EditorsOpenTheFormWithTheirCaptions)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    auto *combo = sheet.add<TvdxComboBoxView>(0, 60, 100, 20, QStringLiteral("ComboBox1"));
    list->SetItemsText(QStringLiteral("a\r\nb"));
    ExpressionDesignerDouble designer(nullptr, &sheet.report);
    // The provider is declared before the scope object that takes its address. Destruction runs in
    // reverse order, so the scope ends while the provider still exists.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    QStringList memoTexts;
    // Runs in place of the modal loop, with the form already filled from the view. The cast is
    // unchecked, so this handler may stay set only while the items form is what gets opened.
    // OkBClick stores the memo's lines in the view; the returned code tells the editor how the
    // dialog ended.
    ui.OnShowModal = [&](QDialog &dialog) {
        auto &form = static_cast<TvdxListControlEditorForm &>(dialog);
        memoTexts << form.Memo()->toPlainText();
        form.Memo()->setPlainText(QStringLiteral("x\ny\nz"));
        form.OkBClick();
        return int(mrOk);
    };
    TvdxListBoxEditor listEditor(list, &designer, nullptr);
    EXPECT_TRUE(listEditor.HasEditor());
    EXPECT_TRUE(listEditor.Edit());
    EXPECT_EQ(list->Items(), (QStringList{"x", "y", "z"}));
    TvdxComboBoxEditor comboEditor(combo, &designer, nullptr);
    EXPECT_TRUE(comboEditor.Edit());
    EXPECT_EQ(combo->Items().size(), 3);
    ASSERT_EQ(ui.Prompts().size(), 2);
    EXPECT_EQ(ui.Prompts().at(0).caption, QStringLiteral("ListBox editor"));
    EXPECT_EQ(ui.Prompts().at(1).caption, QStringLiteral("ComboBox editor"));
    // The first entry comes from the list box, the second from the combo box. The items were set
    // with a carriage return and line feed, but the memo gives its text back with a plain line
    // feed.
    EXPECT_EQ(memoTexts.at(0), QStringLiteral("a\nb"));

    // Cancelled: the items stay.
    ui.OnShowModal = [](QDialog &dialog) {
        auto &form = static_cast<TvdxListControlEditorForm &>(dialog);
        // The memo is changed before cancelling; otherwise unchanged items would prove nothing
        // about the cancel.
        form.Memo()->setPlainText(QStringLiteral("lost"));
        form.CancelBClick();
        return int(mrCancel);
    };
    EXPECT_FALSE(listEditor.Edit());
    EXPECT_EQ(list->Items(), (QStringList{"x", "y", "z"}));

    // The Items property editor is registered and captions "Memo".
    const int index = vdxPropertyEditorRegistry().GetPropertyEditor("QStringList", list, QStringLiteral("Items"));
    // The lookup goes by type name, component and property name, and a negative index would mean
    // that no registered editor matched.
    ASSERT_GE(index, 0);
    TvdxItemsProperty prop(&designer);
    // The whole set is compared, so an extra attribute fails the check just as a missing one does.
    EXPECT_EQ(prop.GetAttributes(), TvdxPropertyAttributes(paDialog | paReadOnly));
}

TEST(ListBoxViewEditor, ExpressionAndFieldInsertion)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    // The data set lives on the stack and is registered by address. Being declared after the
    // sheet, it is destroyed before the report, so the test ends by clearing the report's list of
    // data sets.
    TvdxUserDataSet ds;
    ds.SetUserName(QStringLiteral("Cust"));
    ds.SetFields({QStringLiteral("Name"), QStringLiteral("City")});
    sheet.report.DataSets()->Add(&ds);
    ExpressionDesignerDouble designer(nullptr, &sheet.report);
    // The data set is added before the form is built, because the test later looks up its field in
    // the tree without refreshing it.
    TvdxListControlEditorForm form(&designer);
    form.SetListControlView(list);
    designer.Answer = QStringLiteral("<Name>");
    form.ExprBClick();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("[Name]"));
    // An empty reply must leave the memo alone: neither an empty pair of brackets nor a second
    // [Name] may appear.
    designer.Answer.clear();
    form.ExprBClick();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("[Name]"));

    QTreeWidgetItem *city = findTreeItem(form, QStringLiteral("City"));
    ASSERT_NE(city, nullptr);
    // DataTreeDblClick gets no item passed to it, so the field has to be the tree's current item
    // before the call.
    form.FDataTree->DataTree()->setCurrentItem(city);
    form.Memo()->moveCursor(QTextCursor::End);
    form.DataTreeDblClick();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("[Name][Cust.\"City\"]"));
    // Inside an expression the field goes in as the tree gives it.
    form.Memo()->setPlainText(QStringLiteral("[ + 1]"));
    QTextCursor c = form.Memo()->textCursor();
    // Position 1 lies just behind the opening bracket, so the caret is inside an expression. The
    // field then keeps its angle brackets and gets no second pair of square ones. The cursor is a
    // copy and takes effect once it is set back on the memo.
    c.setPosition(1);
    form.Memo()->setTextCursor(c);
    form.DataTreeDblClick();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("[<Cust.\"City\"> + 1]"));
    form.OkBClick();
    EXPECT_EQ(list->Items(), QStringList{QStringLiteral("[<Cust.\"City\"> + 1]")});
    sheet.report.DataSets()->Clear();
}

TEST(ListBoxViewEditor, FormGrab)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    list->SetItemsText(QStringLiteral("Apples\r\nPears\r\n[Total]"));
    // Built without a designer: the form must still load the items and show its default caption.
    TvdxListControlEditorForm form(nullptr);
    form.SetListControlView(list);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Memo"));
    const QImage img = form.grab().toImage();
    ASSERT_FALSE(img.isNull());
    // Lower bounds rather than exact sizes, since a screen scale above 1 gives a grab with more
    // pixels than the form has units.
    EXPECT_GE(img.width(), 520);
    EXPECT_GE(img.height(), 352);
    // The picture is written just when the variable names a folder, so a normal run leaves no file
    // behind.
    if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
        img.save(QDir(qEnvironmentVariable("VD_GRAB_DIR")).filePath(QStringLiteral("items_editor.png")));
}

// The form sits on the editor base with the data tree: the designer's tree on
// the right, a real double click on a field inserts it at the caret, a drop
// inserts it at the point with the view's own delimiters, and the tree side
// is remembered under the form's own preferences section.
TEST(ListBoxViewEditor, DataTreeBesideTheItems)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    list->SetItemsText(QStringLiteral("first\r\nsecond"));
    TvdxUserDataSet ds;
    ds.SetUserName(QStringLiteral("Cust"));
    ds.SetFields({QStringLiteral("Name"), QStringLiteral("City")});
    sheet.report.DataSets()->Add(&ds);
    ExpressionDesignerDouble designer(nullptr, &sheet.report);
    TvdxListControlEditorForm form(&designer);
    // Going through a base pointer makes the compiler check that the form derives from the editor
    // base, and that the tree and panels are reachable there.
    TvdxBaseFormEditorDataTree *base = &form;
    EXPECT_EQ(base->FDataTree->objectName(), QStringLiteral("FDataTreeEditors"));
    EXPECT_EQ(base->FDataTree->Report(), &sheet.report);
    EXPECT_TRUE(base->FClientPanel->isAncestorOf(form.Memo()));
    EXPECT_TRUE(base->FLPanel->isAncestorOf(base->FDataTree));
    EXPECT_EQ(form.PreferencesSection(), QStringLiteral("Form5.TvdxListControlEditorForm"));
    form.SetListControlView(list);
    form.resize(900, 500);
    // The window is really shown because the mouse events and caret rectangles below depend on a
    // finished layout.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, vdtest::kEventDeadlineMs));
    EXPECT_EQ(form.Memo()->textCursor().position(), 0) << "the caret starts at the top";
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TextTS);

    // A double click on "City" with the caret at the end of the first line.
    QTreeWidgetItem *city = findTreeItem(form, QStringLiteral("City"));
    ASSERT_NE(city, nullptr);
    TvdxTreeView *tree = form.FDataTree->DataTree();
    // The item is scrolled into view first, so that the centre of its rectangle is a point a click
    // can hit. That rectangle is in viewport coordinates, hence the clicks go to the viewport and
    // not to the tree itself.
    tree->scrollToItem(city);
    QTextCursor c = form.Memo()->textCursor();
    c.movePosition(QTextCursor::EndOfLine);
    form.Memo()->setTextCursor(c);
    const QPoint onCity = tree->visualItemRect(city).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onCity);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, onCity);
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("first[Cust.\"City\"]\nsecond"));

    // Dropped just before "second" with the view's own delimiters.
    list->SetExpressionDelimiters(QStringLiteral("<%,%>"));
    QTextCursor at(form.Memo()->document());
    // A line break counts as one position in the document as well as in the plain text, so the
    // string index serves as a caret position: 18 characters in the first line plus the break give
    // 19.
    at.setPosition(int(form.Memo()->toPlainText().indexOf(QStringLiteral("second"))));
    // One pixel to the right still lies at the left edge of the "s", so the nearest caret position
    // is the one in front of the word.
    form.ExprMemoDragDrop(form.Memo()->cursorRect(at).center() + QPoint(1, 0));
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("first[Cust.\"City\"]\n<%Cust.\"City\"%>second"));
    form.OkBClick();
    EXPECT_EQ(list->Items(), (QStringList{"first[Cust.\"City\"]", "<%Cust.\"City\"%>second"}));
    sheet.report.DataSets()->Clear();
}

// With the designer's object font the memo shows the view's face and size
// in black; otherwise the designer's memo font.
TEST(ListBoxViewEditor, MemoFontFollowsTheDesigner)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    list->SetParentFont(false);
    list->Font()->SetName(QStringLiteral("DejaVu Serif"));
    // A negative height gives the font size in pixels without the sign, so -20 is expected back as
    // pixelSize 20. The designer's memo size of 14 is in points and is checked with pointSize.
    list->Font()->SetHeight(-20);
    // Red makes the later check for black meaningful: face and size are taken from the view, the
    // colour is not.
    list->Font()->SetColor(clRed);
    ExpressionDesignerDouble designer(nullptr, &sheet.report);
    designer.MemoFontName = QStringLiteral("DejaVu Sans Mono");
    designer.MemoFontSize = 14;
    for (bool objectFont : {true, false}) {
        designer.UseObjectFont = objectFont;
        // Each pass builds a new form, so no font carries over from the previous one. FormShow is
        // called directly, as the font can be checked without a visible window.
        TvdxListControlEditorForm form(&designer);
        form.SetListControlView(list);
        form.FormShow();
        const QFont f = form.Memo()->font();
        if (objectFont) {
            EXPECT_EQ(f.family(), QStringLiteral("DejaVu Serif"));
            EXPECT_EQ(f.pixelSize(), 20);
            EXPECT_EQ(form.Memo()->palette().color(QPalette::Text), QColor(Qt::black));
        } else {
            EXPECT_EQ(f.family(), QStringLiteral("DejaVu Sans Mono"));
            EXPECT_EQ(f.pointSize(), 14);
        }
    }
}

// Ctrl+A in the memo selects all of it; F1 asks for the form's help.
TEST(ListBoxViewEditor, SelectAllAndHelpKeys)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    list->SetItemsText(QStringLiteral("one\r\ntwo"));
    TvdxListControlEditorForm form(nullptr);
    form.SetListControlView(list);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, vdtest::kEventDeadlineMs));
    QTest::keyClick(form.Memo(), Qt::Key_A, Qt::ControlModifier);
    // A text cursor returns a paragraph break as U+2029 and not as a line feed.
    EXPECT_EQ(form.Memo()->textCursor().selectedText(), QStringLiteral("one\u2029two"));
    QString shown;
    // The viewer is set globally and captures a local string by reference, so it is reset right
    // after the key press, before that string goes out of scope.
    TvdStringResources::SetHelpViewer([&](QWidget *, const QString &path) { shown = path; });
    QTest::keyClick(form.Memo(), Qt::Key_F1);
    TvdStringResources::SetHelpViewer({});
    EXPECT_FALSE(shown.isEmpty());
}

// The Items property opens the form captioned "Memo" and keeps what it
// confirms.
TEST(ListBoxViewEditor, ItemsPropertyOpensTheFormCaptionedMemo)
{
    vdtest::ViewSheet sheet;
    auto *combo = sheet.add<TvdxComboBoxView>(0, 0, 100, 20, QStringLiteral("ComboBox1"));
    combo->SetItemsText(QStringLiteral("a"));
    ExpressionDesignerDouble designer(nullptr, &sheet.report);
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    ui.OnShowModal = [](QDialog &dialog) {
        auto &form = static_cast<TvdxListControlEditorForm &>(dialog);
        form.Memo()->setPlainText(QStringLiteral("red\ngreen"));
        form.OkBClick();
        return int(mrOk);
    };
    TvdxItemsProperty prop(&designer);
    // The property editor must be bound to a component and its meta property before Edit has
    // anything to read or write. The property is looked up by name in the meta object.
    prop.Add(combo, combo->metaObject()->property(combo->metaObject()->indexOfProperty("Items")));
    EXPECT_TRUE(prop.Edit());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).caption, QStringLiteral("Memo"));
    EXPECT_EQ(combo->Items(), (QStringList{"red", "green"}));
}

// The buttons carry their hints; Load replaces the memo with a file's lines,
// and a file that cannot be read says so and leaves the memo as it was.
TEST(ListBoxViewEditor, LoadAndTheButtonHints)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    list->SetItemsText(QStringLiteral("kept"));
    TvdxListControlEditorForm form(nullptr);
    form.SetListControlView(list);
    const struct {
        QToolButton *button;
        const char *hint;
    } hints[] = {{form.LoadB, "Load"},
                 {form.CancelB, "Cancel"},
                 {form.OkB, "OK"},
                 {form.ExprB, "Insert Expression"},
                 {form.AggregateB, "Insert Aggregate"}};
    for (const auto &h : hints)
        EXPECT_EQ(h.button->toolTip(), QString::fromLatin1(h.hint)) << h.button->objectName().toStdString();

    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("items.txt"));
    {
        // The inner block closes the file when it ends, so its content is on disk before the form
        // loads it. The bytes c3 a9 are the UTF-8 form of é, which shows how the loader decodes
        // the text.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alpha\nbeta \xc3\xa9\n");
    }
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    // Queued texts answer the coming file prompts. This path does not exist, so one click gives
    // two prompts: the file choice and then the message box.
    ui.QueueText(dir.file(QStringLiteral("missing.txt")));
    form.LoadB->click();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("kept"));
    // Asserted rather than expected, because the lines below index both entries.
    ASSERT_EQ(ui.Prompts().size(), 2);
    EXPECT_TRUE(ui.Prompts().at(0).text.endsWith(QStringLiteral("HTML|*.htm; *.html|Any File|*.*")));
    EXPECT_EQ(ui.Prompts().at(1).kind, QStringLiteral("MessageBox"));
    ui.QueueText(QString()); // cancelled
    form.LoadB->click();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("kept"));
    ui.QueueText(file);
    form.LoadB->click();
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("alpha\nbeta \u00e9\n"));
    form.OkBClick();
    // The final line feed shows in the memo as an empty last line but adds no item: the text ends
    // up as two items, not three.
    EXPECT_EQ(list->Items(), (QStringList{"alpha", QStringLiteral("beta \u00e9")}));
}

// A data set whose field list cannot be read.
class ListEditorBrokenSet : public TvdxUserDataSet {
public:
    // Throws where the tree asks for the fields, so building the form below has to survive the
    // exception.
    void GetFieldList(QStringList &) override { throw Exception(QStringLiteral("connection lost")); }
};

// The aggregate button runs the system text editor in aggregate-only mode;
// its text replaces the memo's selection, a cancel changes nothing. A data
// set that cannot list its fields does not stop the editor.
TEST(ListBoxViewEditor, InsertAggregateReplacesTheSelection)
{
    vdtest::ViewSheet sheet;
    auto *list = sheet.add<TvdxListBoxView>(0, 0, 100, 50, QStringLiteral("ListBox1"));
    list->SetItemsText(QStringLiteral("first\r\nsecond"));
    ListEditorBrokenSet broken;
    broken.SetUserName(QStringLiteral("Broken"));
    sheet.report.DataSets()->Add(&broken);
    ExpressionDesignerDouble designer(nullptr, &sheet.report);
    TvdxListControlEditorForm form(&designer);
    form.SetListControlView(list);
    QTreeWidgetItem *brokenNode = findTreeItem(form, QStringLiteral("Broken"));
    ASSERT_NE(brokenNode, nullptr);
    // The failure costs the fields alone: the data set's node is still in the tree, with no
    // children.
    EXPECT_EQ(brokenNode->childCount(), 0);
    auto *aggregateB = form.findChild<QToolButton *>(QStringLiteral("AggregateB"));
    ASSERT_TRUE(aggregateB);
    EXPECT_TRUE(aggregateB->isEnabled());

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    QString inserted;
    bool aggregateOnly = false;
    ui.OnShowModal = [&](QDialog &dialog) {
        auto *sys = qobject_cast<TvdxSysMemoEditorForm *>(&dialog);
        EXPECT_TRUE(sys);
        // ASSERT macros return void and cannot be used in a lambda that returns int, so a wrong
        // dialog type is reported above and then treated as a cancel.
        if (!sys)
            return int(mrCancel);
        aggregateOnly = sys->AggregateOnly;
        sys->accept();
        // Copied here because the test has no access to the dialog once the handler has returned.
        inserted = sys->Text;
        return int(mrOk);
    };
    QTextCursor c = form.Memo()->textCursor();
    // "first" and the line break take up positions 0 to 5, so the second line starts at 6 and its
    // six letters end at 12. The first call moves anchor and caret together, the second moves the
    // caret alone and so makes the selection.
    c.setPosition(6);
    c.setPosition(12, QTextCursor::KeepAnchor); // "second"
    form.Memo()->setTextCursor(c);
    aggregateB->click();
    EXPECT_TRUE(aggregateOnly);
    // With an empty text the comparison below would also hold if the selection had merely been
    // deleted.
    ASSERT_FALSE(inserted.isEmpty());
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("first\n") + inserted);

    ui.OnShowModal = [](QDialog &dialog) {
        dialog.reject();
        return int(mrCancel);
    };
    // Taken after the first insertion, so the cancelled run is compared with the memo as it stands
    // now and not with the original items.
    const QString before = form.Memo()->toPlainText();
    form.AggregateBClick();
    EXPECT_EQ(form.Memo()->toPlainText(), before);
    sheet.report.DataSets()->Clear();
}

} // namespace
