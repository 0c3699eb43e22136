// The variables dialog on a real report: categories and variables added with
// the keys and buttons, renamed, deleted, edited as a list and through the
// expression memo, loaded and saved as dictionaries; OK results are saved,
// loaded and compared, and Cancel leaves the template byte for byte.
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "core/vdVariant.h"
#include "core/vdxVariables.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/strings/vdxStringsEditorForm.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_page.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

// Each test gets its own report with one page and a designer over it, then opens the dialog
// itself. The dialog works on its own list, reached through Variables(), and the report sees
// changes only after OK. The members are destroyed in reverse order, so the designer goes before
// the report it points to, and the temporary directory goes last.
class VarEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        designer = std::make_unique<EditingTestDesigner>(&report);
    }

    // The list is flat: a name with a leading space is a category, and the variables after it
    // belong to it until the next such name. So " Cat", "A" puts A into Cat, and the order of the
    // items passed matters.
    void addVars(TvdxVariables *v, const QList<QPair<QString, QString>> &items)
    {
        for (const auto &[name, value] : items) {
            TvdxVariable *item = v->Add();
            item->SetName(name);
            item->SetValue(value);
        }
    }

    // Names come back raw, leading space included, so one comparison checks the order, the names
    // and which entries are categories.
    static QStringList namesOf(const TvdxVariables *v)
    {
        QStringList r;
        for (int i = 0; i < v->Count(); ++i)
            r << v->Items(i)->Name();
        return r;
    }

    // The tree as text: one line per node, indented by depth.
    static QStringList treeLines(QTreeWidget *t)
    {
        QStringList r;
        // The walk calls itself, so it needs a std::function captured by reference; an auto lambda
        // could not name itself here.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *n, int depth) {
            // Depth 0 gives no dash, so the root reads "Variables", a category "-Cat1" and a
            // variable under it "--A".
            r << QString(depth, QLatin1Char('-')) + n->text(0);
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i), depth + 1);
        };
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            walk(t->topLevelItem(i), 0);
        return r;
    }

    // Node texts have no leading space, so a category and a variable of the same name both match.
    // The search goes depth first and the first match wins; without a match the result is null,
    // which callers check where the node is used directly.
    QTreeWidgetItem *nodeNamed(TvdxVarEditorForm &f, const QString &text)
    {
        const auto found = f.VarTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Checks what survives saving and not just what the dialog holds: OK, the template text
    // written, then read into the second report. The result belongs to that fixture member, so it
    // stays valid until the test ends. The function returns a value, so it can only use EXPECT;
    // ASSERT needs a void function.
    TvdxVariables *okAndReload(TvdxVarEditorForm &f)
    {
        QTest::mouseClick(f.OkB, Qt::LeftButton);
        EXPECT_EQ(f.result(), QDialog::Accepted);
        QByteArray bytes = designerTemplateText(&report);
        // The buffer reads from this byte array without owning it, so the array has to live until
        // the load is done.
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return fresh.Variables();
    }

    TempDir dir;
    HeadlessUiProvider ui;
    // It is given the address of ui, so ui has to be declared first and is destroyed after it.
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    TvdxReport fresh;
    std::unique_ptr<EditingTestDesigner> designer;
};

TEST_F(VarEditorTest, EmptyReportShowsNoVariablesAndInsertAddsNumberedCategories)
{
    TvdxVarEditorForm f(designer.get());
    f.show();
    EXPECT_EQ(treeLines(f.VarTree), QStringList{QStringLiteral("(no variables defined)")});
    QTest::mouseClick(f.NewVarB, Qt::LeftButton); // no category: nothing
    EXPECT_EQ(f.Variables()->Count(), 0);
    f.VarTree->setFocus();
    QTest::keyClick(f.VarTree, Qt::Key_Insert);
    // The new category is stored with its leading space, while the tree shows it without; with the
    // first entry the root also changes its text to "Variables".
    EXPECT_EQ(namesOf(f.Variables()), QStringList{QStringLiteral(" New Category1")});
    EXPECT_EQ(treeLines(f.VarTree), (QStringList{QStringLiteral("Variables"), QStringLiteral("-New Category1")}));
    QTest::mouseClick(f.NewCategoryB, Qt::LeftButton);
    EXPECT_EQ(namesOf(f.Variables()), (QStringList{QStringLiteral(" New Category1"), QStringLiteral(" New Category2")}));
    // Insert with a category adds a variable to the selected one.
    f.VarTree->setCurrentItem(nodeNamed(f, QStringLiteral("New Category1")));
    // The variable goes in behind its category and not at the end of the list: index 1, before "
    // New Category2". Appended last, it would belong to the second category.
    QTest::keyClick(f.VarTree, Qt::Key_Insert);
    EXPECT_EQ(namesOf(f.Variables()), (QStringList{QStringLiteral(" New Category1"), QStringLiteral("New Variable1"),
                                                   QStringLiteral(" New Category2")}));
    TvdxVariables *v = okAndReload(f);
    EXPECT_EQ(namesOf(v), (QStringList{QStringLiteral(" New Category1"), QStringLiteral("New Variable1"),
                                       QStringLiteral(" New Category2")}));
}

TEST_F(VarEditorTest, ExpressionIsStoredWhenTheSelectionMoves)
{
    addVars(report.Variables(), {{QStringLiteral(" Cat"), QString()},
                                 {QStringLiteral("Var1"), QStringLiteral("1")},
                                 {QStringLiteral("Var2"), QStringLiteral("2")}});
    TvdxVarEditorForm f(designer.get());
    f.show();
    f.VarTree->setCurrentItem(nodeNamed(f, QStringLiteral("Var1")));
    EXPECT_EQ(f.ExprMemo->toPlainText(), QStringLiteral("1"));
    f.ExprMemo->setFocus();
    // Without selecting the old text first, the typed keys would be added to the "1" already
    // there.
    f.ExprMemo->selectAll();
    QTest::keyClicks(f.ExprMemo, QStringLiteral("<Var2> + 1"));
    QTest::keyClick(f.ExprMemo, Qt::Key_Return); // adds no line
    // Moving to another node is what stores the memo's text, so Var1 is read from the list only
    // after this step.
    f.VarTree->setCurrentItem(nodeNamed(f, QStringLiteral("Var2")));
    EXPECT_EQ(f.ExprMemo->toPlainText(), QStringLiteral("2"));
    EXPECT_EQ(VarToStr(f.Variables()->GetVariable(QStringLiteral("Var1"))), QStringLiteral("<Var2> + 1"));
    // A category shows no expression.
    f.VarTree->setCurrentItem(nodeNamed(f, QStringLiteral("Cat")));
    EXPECT_TRUE(f.ExprMemo->toPlainText().isEmpty());
    // OK is pressed with a category selected and the memo empty; neither variable may lose its
    // expression to that empty text.
    TvdxVariables *v = okAndReload(f);
    EXPECT_EQ(VarToStr(v->GetVariable(QStringLiteral("Var1"))), QStringLiteral("<Var2> + 1"));
    EXPECT_EQ(VarToStr(v->GetVariable(QStringLiteral("Var2"))), QStringLiteral("2"));
}

TEST_F(VarEditorTest, RenamingRefusesDuplicatesButACategoryMayTakeAVariableName)
{
    addVars(report.Variables(), {{QStringLiteral(" Cat1"), QString()},
                                 {QStringLiteral("A"), QStringLiteral("1")},
                                 {QStringLiteral(" Cat2"), QString()}});
    TvdxVarEditorForm f(designer.get());
    f.show();
    QTreeWidgetItem *cat2 = nodeNamed(f, QStringLiteral("Cat2"));
    ASSERT_NE(cat2, nullptr);
    // Setting the node's text stands for the end of an in-place edit. The dialog refuses it and
    // puts the old text back into the node.
    cat2->setText(0, QStringLiteral("Cat1"));
    EXPECT_EQ(cat2->text(0), QStringLiteral("Cat2"));
    // Exactly one message: putting the old text back changes the node again, and that must not
    // raise a second one.
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).text, QStringLiteral("Duplicate name"));
    // The category is stored as " A" and the variable as "A", so the two names differ and both may
    // exist.
    cat2->setText(0, QStringLiteral("A"));
    EXPECT_EQ(namesOf(f.Variables()), (QStringList{QStringLiteral(" Cat1"), QStringLiteral("A"), QStringLiteral(" A")}));
    // Two nodes now read "A". The variable lies under Cat1, which comes before the renamed
    // category, so it is found first; the check of its kind makes sure of that before it is
    // renamed.
    QTreeWidgetItem *a = nodeNamed(f, QStringLiteral("A"));
    ASSERT_EQ(TvdxVarEditorForm::KindOf(a), TvdxVarEditorForm::nkVariable);
    a->setText(0, QStringLiteral("Total"));
    TvdxVariables *v = okAndReload(f);
    EXPECT_EQ(namesOf(v), (QStringList{QStringLiteral(" Cat1"), QStringLiteral("Total"), QStringLiteral(" A")}));
    EXPECT_EQ(VarToStr(v->GetVariable(QStringLiteral("Total"))), QStringLiteral("1"));
}

TEST_F(VarEditorTest, DeletingACategoryDeletesItsVariables)
{
    addVars(report.Variables(), {{QStringLiteral(" Cat1"), QString()},
                                 {QStringLiteral("A"), QStringLiteral("1")},
                                 {QStringLiteral("B"), QStringLiteral("2")},
                                 {QStringLiteral(" Cat2"), QString()},
                                 {QStringLiteral("C"), QStringLiteral("3")}});
    TvdxVarEditorForm f(designer.get());
    f.show();
    f.VarTree->setCurrentItem(nodeNamed(f, QStringLiteral("Cat1")));
    f.VarTree->setFocus();
    QTest::keyClick(f.VarTree, Qt::Key_Delete);
    // Cat1 reaches up to the next category, so A and B go with it and five entries become two.
    EXPECT_EQ(namesOf(f.Variables()), (QStringList{QStringLiteral(" Cat2"), QStringLiteral("C")}));
    f.VarTree->setCurrentItem(f.Root());
    QTest::mouseClick(f.DeleteB, Qt::LeftButton); // the root stays
    EXPECT_EQ(f.Variables()->Count(), 2);
    TvdxVariables *v = okAndReload(f);
    EXPECT_EQ(namesOf(v), (QStringList{QStringLiteral(" Cat2"), QStringLiteral("C")}));
}

TEST_F(VarEditorTest, ListEditingBuildsCategoriesAndKeepsExpressions)
{
    addVars(report.Variables(), {{QStringLiteral(" Old"), QString()}, {QStringLiteral("A"), QStringLiteral("<X> * 2")}});
    TvdxVarEditorForm f(designer.get());
    f.show();
    QStringList offered;
    // The list editor is modal, so this hook plays the user while the click below is still
    // running; it has to be set before the click. It receives whatever dialog is shown, and one of
    // another kind is cancelled.
    ui.OnShowModal = [&offered](QDialog &d) {
        auto *s = qobject_cast<TvdxStringsEditorForm *>(&d);
        if (!s)
            return int(mrCancel);
        offered = s->Lines();
        // In this list the marks are the other way round: a line without a leading space is a
        // category, one with a space a variable. The line of blanks must give neither.
        s->SetLines({QStringLiteral("Cat1"), QStringLiteral(" A"), QStringLiteral(" B"), QStringLiteral("   "),
                     QStringLiteral("Cat2"), QStringLiteral(" C")});
        return int(mrOk);
    };
    QTest::mouseClick(f.EditListB, Qt::LeftButton);
    // The stored " Old" and "A" are offered as "Old" and " A", which shows the marks being turned
    // round on the way out too.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Old"), QStringLiteral(" A")}));
    EXPECT_EQ(treeLines(f.VarTree), (QStringList{QStringLiteral("Variables"), QStringLiteral("-Cat1"), QStringLiteral("--A"),
                                                 QStringLiteral("--B"), QStringLiteral("-Cat2"), QStringLiteral("--C")}));
    EXPECT_EQ(f.VarTree->currentItem(), f.Root());
    TvdxVariables *v = okAndReload(f);
    QStringList cats;
    v->GetCategoriesList(cats);
    EXPECT_EQ(cats, (QStringList{QStringLiteral("Cat1"), QStringLiteral("Cat2")}));
    // The lines carry names only, so A keeps its expression because its name was there before; B
    // is new and starts empty.
    EXPECT_EQ(VarToStr(v->GetVariable(QStringLiteral("A"))), QStringLiteral("<X> * 2"));
    EXPECT_TRUE(VarToStr(v->GetVariable(QStringLiteral("B"))).isEmpty());
}

TEST_F(VarEditorTest, ListEditorRefusesDuplicateNames)
{
    addVars(report.Variables(), {{QStringLiteral(" Cat"), QString()}, {QStringLiteral("A"), QStringLiteral("1")}});
    TvdxVarEditorForm f(designer.get());
    f.show();
    ui.OnShowModal = [](QDialog &d) {
        // " A" and " a" differ only in case and still count as duplicates.
        static_cast<TvdxStringsEditorForm &>(d).SetLines(
            {QStringLiteral("Cat"), QStringLiteral(" A"), QStringLiteral(" a")});
        return int(mrOk);
    };
    QTest::mouseClick(f.EditListB, Qt::LeftButton);
    ASSERT_EQ(ui.Prompts().size(), 2); // the dialog, then the message
    EXPECT_TRUE(ui.Prompts().at(1).text.startsWith(QStringLiteral("Duplicate name")));
    // The refusal drops the whole edited list, not just the second name, so the variables are as
    // they were before.
    EXPECT_EQ(namesOf(f.Variables()), (QStringList{QStringLiteral(" Cat"), QStringLiteral("A")}));
}

TEST_F(VarEditorTest, VariablesBeforeTheFirstCategoryAreEditedLikeTheRest)
{
    addVars(report.Variables(), {{QStringLiteral("Loose"), QStringLiteral("7")}, {QStringLiteral(" Cat"), QString()}});
    TvdxVarEditorForm f(designer.get());
    f.show();
    QTreeWidgetItem *loose = nodeNamed(f, QStringLiteral("Loose"));
    ASSERT_NE(loose, nullptr);
    // With no category before it, the variable hangs directly from the root, on the level of the
    // categories.
    EXPECT_EQ(loose->parent(), f.Root());
    f.VarTree->setCurrentItem(loose);
    EXPECT_EQ(f.ExprMemo->toPlainText(), QStringLiteral("7"));
    f.ExprMemo->setPlainText(QStringLiteral("8"));
    loose->setText(0, QStringLiteral("Free"));
    // The renamed node is still the selected one, so the button deletes the variable under its new
    // name.
    QTest::mouseClick(f.DeleteB, Qt::LeftButton);
    EXPECT_EQ(namesOf(f.Variables()), QStringList{QStringLiteral(" Cat")});
}

TEST_F(VarEditorTest, DictionaryRoundTripAndAForeignFileChangesNothing)
{
    addVars(report.Variables(), {{QStringLiteral(" Cat"), QString()}, {QStringLiteral("A"), QStringLiteral("<B> + 1")}});
    const QString path = dir.file(QStringLiteral("vars"));
    {
        // The first dialog lives in its own block, so it is gone before the second one opens on
        // another report.
        TvdxVarEditorForm f(designer.get());
        // The queued text answers the dialog's question for a file name. It has no extension, and
        // the check below expects ".vk3" to be added.
        ui.QueueText(path);
        QTest::mouseClick(f.SaveB, Qt::LeftButton);
        ASSERT_TRUE(QFile::exists(path + QStringLiteral(".vk3")));
    }
    TvdxReport other;
    new TvdxReportPage(&other);
    EditingTestDesigner otherDesigner(&other);
    TvdxVarEditorForm f(&otherDesigner);
    f.show();
    const QString foreign = dir.file(QStringLiteral("foreign.vk3"));
    {
        QFile bad(foreign);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // Well-formed XML, but not a dictionary, so the refusal has to come from the content and
        // not from a parse error.
        bad.write("<?xml version=\"1.0\"?><report><item/></report>");
    }
    // An entry of the dialog's own makes both outcomes visible: the refused file must leave "
    // Mine" alone, and the good one must replace it, not add to it.
    addVars(f.Variables(), {{QStringLiteral(" Mine"), QString()}});
    ui.QueueText(foreign);
    QTest::mouseClick(f.LoadB, Qt::LeftButton);
    EXPECT_EQ(namesOf(f.Variables()), QStringList{QStringLiteral(" Mine")});
    EXPECT_FALSE(ui.Prompts().isEmpty());
    ui.QueueText(path + QStringLiteral(".vk3"));
    QTest::mouseClick(f.LoadB, Qt::LeftButton);
    EXPECT_EQ(namesOf(f.Variables()), (QStringList{QStringLiteral(" Cat"), QStringLiteral("A")}));
    EXPECT_EQ(VarToStr(f.Variables()->GetVariable(QStringLiteral("A"))), QStringLiteral("<B> + 1"));
    QTest::mouseClick(f.OkB, Qt::LeftButton);
    EXPECT_EQ(namesOf(other.Variables()), (QStringList{QStringLiteral(" Cat"), QStringLiteral("A")}));
}

TEST_F(VarEditorTest, TheDataTreeOpensAgainAtTheTabItWasLeftAt)
{
    {
        TvdxVarEditorForm f(designer.get());
        f.show();
        EXPECT_EQ(f.DataTree()->GetActivePage(), 0);
        // The tab is remembered even though the dialog is left with Cancel, which drops only the
        // changes to variables.
        f.DataTree()->ShowTab(2);
        QTest::mouseClick(f.CancelB, Qt::LeftButton);
    }
    TvdxVarEditorForm again(designer.get());
    again.show();
    EXPECT_EQ(again.DataTree()->GetActivePage(), 2);
    // The tab outlives the dialog, and the check above expects to start at 0, so it is set back
    // for whatever opens the data tree later in the same run.
    again.DataTree()->ShowTab(0);
    QTest::mouseClick(again.OkB, Qt::LeftButton);
}

TEST_F(VarEditorTest, CancelLeavesTheTemplateByteForByte)
{
    addVars(report.Variables(), {{QStringLiteral(" Cat"), QString()}, {QStringLiteral("A"), QStringLiteral("1")}});
    const QByteArray before = designerTemplateText(&report);
    TvdxVarEditorForm f(designer.get());
    f.show();
    QTest::mouseClick(f.NewCategoryB, Qt::LeftButton);
    QTest::mouseClick(f.NewVarB, Qt::LeftButton);
    f.VarTree->setCurrentItem(nodeNamed(f, QStringLiteral("A")));
    f.ExprMemo->setPlainText(QStringLiteral("2"));
    // Leaving the node stores the "2" in the dialog's list first, so Cancel is tried with a stored
    // edit as well as with added entries.
    f.VarTree->setCurrentItem(f.Root());
    QTest::mouseClick(f.CancelB, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(VarEditorTest, InheritedReportDisablesLoadAndListAndProtectsAncestorVariables)
{
    TvdxReport base;
    new TvdxReportPage(&base);
    addVars(base.Variables(), {{QStringLiteral(" Cat"), QString()}, {QStringLiteral("BaseVar"), QStringLiteral("1")}});
    const QString basePath = dir.file(QStringLiteral("base.vd3"));
    // The child names its parent by file path, so the base has to be on disk before
    // SetParentReport.
    base.SaveToFile(basePath);
    TvdxReport child;
    child.SetParentReport(basePath);
    EditingTestDesigner childDesigner(&child);
    TvdxVarEditorForm f(&childDesigner);
    f.show();
    EXPECT_FALSE(f.LoadB->isEnabled());
    EXPECT_FALSE(f.EditListB->isEnabled());
    QTreeWidgetItem *bv = nodeNamed(f, QStringLiteral("BaseVar"));
    ASSERT_NE(bv, nullptr);
    // The edit and delete buttons depend on the selected node, so the inherited variable is
    // selected before they are checked.
    f.VarTree->setCurrentItem(bv);
    EXPECT_FALSE(f.EditB->isEnabled());
    EXPECT_FALSE(f.DeleteB->isEnabled());
    // Setting the text directly goes round the disabled edit button, so the rename itself has to
    // refuse and restore the name.
    bv->setText(0, QStringLiteral("Renamed"));
    EXPECT_EQ(bv->text(0), QStringLiteral("BaseVar"));
    QTest::mouseClick(f.DeleteB, Qt::LeftButton);
    EXPECT_GE(f.Variables()->IndexOf(QStringLiteral("BaseVar")), 0);
}

TEST(VarEditorStrings, CaptionsResolve)
{
    // EXPECT carries on after a failure, so one run names every key that is absent.
    for (const char *key : {"2900", "2901", "2902", "2903", "2904", "2905", "2906", "2907", "2908", "2909", "vaVar",
                            "vaNoVar", "vaDupName"})
        EXPECT_TRUE(GetResources()->Contains(QLatin1String(key))) << key;
    EXPECT_EQ(GetResStr(2900), QStringLiteral("Edit Variables"));
}

} // namespace
