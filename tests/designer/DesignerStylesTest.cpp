// The designer's Styles toolbar on a real report: the style box styles the
// selection (and "No style" clears it), style editing mode decides whether a
// font change detaches a view or changes its style, the sheet box refuses to
// rename its "Default" entry or to take a used name, and the style-book mode
// switches the sheet controls.
#include "designer/DesignerTestSupport.h"
#include "designer/editors/style/vdxDesignerStyles.h"
#include "designer/editors/style/vdxStyleEditor.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_styles.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A report with one band, three memos and the styles Title (font size 16) and Body. The style box
// puts "No style" at entry 0, so the style at index i is entry i + 1: Title is 1 and Body is 2.
class DesignerStylesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 40, 700, 100);
        for (int i = 0; i < 3; ++i) {
            memos[i] = new TvdxMemoView(band);
            memos[i]->SetName(QStringLiteral("Memo%1").arg(i + 1));
            memos[i]->SetBounds(10 + 120 * i, 10, 100, 20);
        }
        TvdxStyles *s = report.Styles();
        s->Add()->SetName(QStringLiteral("Title"));
        s->Add()->SetName(QStringLiteral("Body"));
        s->GetItem(0)->Font()->SetSize(16);
        designer.SetPage(page);
        // Built last, once the styles exist and the designer has its page; the tests expect the
        // style box to be filled without any refresh call.
        bar = std::make_unique<TvdxStylesToolBar>(&designer);
    }

    // Replaces the selection list directly and calls nothing on the toolbar; a test that wants it
    // told calls SelectionModified itself.
    void select(std::initializer_list<int> which)
    {
        designer.SelectedObjects()->Clear();
        for (int i : which)
            designer.SelectedObjects()->Add(memos[i]);
    }

    // The report as saved and loaded again.
    std::unique_ptr<TvdxReport> reloaded()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        report.SaveToStream(out);
        QByteArray bytes = out.data();
        // QBuffer works on the array it is pointed at, without a copy, so bytes has to be a named
        // local declared before it.
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        auto r = std::make_unique<TvdxReport>();
        r->LoadFromStream(in);
        return r;
    }

    // Members are destroyed in reverse order, and that order is needed: the toolbar goes before
    // the designer it points to, the designer before the report, and the scoped provider before
    // ui.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    EditingTestDesigner designer{&report};
    TvdxMemoView *memos[3] = {};
    std::unique_ptr<TvdxStylesToolBar> bar;
};

TEST_F(DesignerStylesFixture, TheStyleBoxStylesTheSelectionAndNoStyleClearsIt)
{
    EXPECT_EQ(bar->StyleCB->itemText(0), "No style");
    ASSERT_EQ(bar->StyleCB->count(), 3);
    // The protected memo stays in the selection, so a single call meets both kinds and must skip
    // this one without stopping for the others.
    memos[2]->SetRestrictions(TvdxComponent::rfDontModify);
    select({0, 1, 2});
    bar->ApplyStyleEntry(bar->StyleCB->findText("Title"));
    EXPECT_EQ(memos[0]->Style(), "Title");
    EXPECT_EQ(memos[1]->Style(), "Title");
    EXPECT_EQ(memos[2]->Style(), ""); // may not be modified
    // A style brings its formatting along with its name: 16 is the size SetUp gave to Title.
    EXPECT_EQ(memos[0]->Font()->Size(), 16);
    EXPECT_TRUE(designer.Modified());
    {
        auto r = reloaded();
        EXPECT_EQ(qobject_cast<TvdxView *>(r->FindObject("Memo1"))->Style(), "Title");
    }
    select({1});
    // Entry 0 clears the style, but only on the selection, so Memo1 keeps Title while Memo2 loses
    // it.
    bar->ApplyStyleEntry(0);
    EXPECT_EQ(memos[0]->Style(), "Title");
    EXPECT_EQ(memos[1]->Style(), "");
    auto r = reloaded();
    EXPECT_EQ(qobject_cast<TvdxView *>(r->FindObject("Memo2"))->Style(), "");
}

TEST_F(DesignerStylesFixture, AFontChangeDetachesOutsideEditModeAndChangesTheStyleInside)
{
    select({0, 1});
    bar->ApplyStyleEntry(1);
    select({0});
    // The font is changed first and the toolbar told afterwards through FormatApplied. Outside
    // editing mode this cuts Memo1 loose from Title, which stays at 16, and Memo2 with it.
    memos[0]->Font()->SetSize(20);
    bar->FormatApplied({memos[0]});
    EXPECT_EQ(memos[0]->Style(), "");
    EXPECT_EQ(bar->StyleCB->currentIndex(), 0);
    EXPECT_EQ(memos[1]->Font()->Size(), 16);
    EXPECT_EQ(report.Styles()->Find("Title")->Font()->Size(), 16);

    QTest::mouseClick(bar->StyleModeTB, Qt::LeftButton);
    ASSERT_TRUE(bar->EditStyles());
    select({1});
    memos[1]->Font()->SetSize(24);
    // In editing mode the same call works the other way round: the 24 goes from the memo into
    // Title, and the memo keeps its style.
    bar->FormatApplied({memos[1]});
    bar->SelectionModified();
    EXPECT_EQ(memos[1]->Style(), "Title");
    EXPECT_EQ(report.Styles()->Find("Title")->Font()->Size(), 24);
}

TEST_F(DesignerStylesFixture, StylesAreAddedAndDeletedOnlyInEditMode)
{
    EXPECT_FALSE(bar->StyleAddTB->isEnabled());
    // Called directly because a disabled button takes no click: the command itself has to refuse
    // outside editing mode.
    bar->StyleAddNewCmd();
    EXPECT_EQ(report.Styles()->Count(), 2);
    bar->StyleEditModeCmd(true);
    EXPECT_TRUE(bar->StyleAddTB->isEnabled());
    // Set before the style is added, since the new style takes its formatting from the selected
    // memo and then becomes that memo's style.
    memos[0]->Font()->SetSize(30);
    select({0});
    QTest::mouseClick(bar->StyleAddTB, Qt::LeftButton);
    ASSERT_EQ(report.Styles()->Count(), 3);
    EXPECT_EQ(report.Styles()->GetItem(2)->Name(), "Style1");
    EXPECT_EQ(report.Styles()->GetItem(2)->Font()->Size(), 30);
    EXPECT_EQ(memos[0]->Style(), "Style1");
    EXPECT_EQ(bar->StyleCB->currentText(), "Style1");

    bar->StyleCB->setCurrentIndex(0);
    bar->StyleDeleteCmd(); // "No style" shown: nothing
    EXPECT_EQ(report.Styles()->Count(), 3);
    // Entry 3 is the new style at index 2. Deleting it also clears the name from the memo that
    // used it.
    bar->StyleCB->setCurrentIndex(3);
    QTest::mouseClick(bar->StyleDeleteTB, Qt::LeftButton);
    EXPECT_EQ(report.Styles()->Count(), 2);
    EXPECT_EQ(memos[0]->Style(), "");
    EXPECT_EQ(bar->StyleCB->count(), 3);
}

TEST_F(DesignerStylesFixture, SheetsAreRenamedInPlaceButNotTheDefaultEntryOrToAUsedName)
{
    EXPECT_FALSE(bar->StyleSheetCB->isEnabled());
    bar->StyleBookDesignMI->trigger();
    EXPECT_TRUE(bar->StyleSheetCB->isEnabled());
    // Adding a sheet needs both modes, the style book and style editing, while the sheet box needs
    // only the first.
    EXPECT_FALSE(bar->StyleSheetAddTB->isEnabled()); // needs style editing mode
    bar->StyleEditModeCmd(true);
    EXPECT_TRUE(bar->StyleSheetAddTB->isEnabled());
    // Two calls give the entries Default, StyleSheet1 and StyleSheet2, and the sheet added last
    // becomes the active one.
    bar->StyleSheetAddCmd();
    bar->StyleSheetAddCmd();
    ASSERT_EQ(bar->StyleSheetCB->count(), 3);
    EXPECT_EQ(report.Styles()->ActiveStyleSheet(), "StyleSheet2");

    EXPECT_FALSE(bar->RenameSheetEntry(0, "Plain"));
    EXPECT_EQ(bar->StyleSheetCB->itemText(0), "Default");
    // The name differs from StyleSheet2 only in case and is still refused, so names are compared
    // without regard to case. The message lands in the prompts of the headless provider.
    EXPECT_FALSE(bar->RenameSheetEntry(1, "stylesheet2"));
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_TRUE(ui.Prompts().last().text.contains("Duplicate name"));
    EXPECT_EQ(bar->StyleSheetCB->itemText(1), "StyleSheet1");

    // The same rename as a user does it: the entry is chosen first, then Return in the edit field
    // commits the typed text.
    bar->StyleSheetCB->setCurrentIndex(1);
    bar->StyleSheetCB->lineEdit()->setText("Print");
    QTest::keyClick(bar->StyleSheetCB->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(bar->StyleSheetCB->itemText(1), "Print");
    EXPECT_TRUE(report.Styles()->StyleSheetNames().contains("Print"));

    bar->StyleSheetChosen(1);
    EXPECT_EQ(report.Styles()->ActiveStyleSheet(), "Print");
    // Deleting the active sheet falls back to the Default entry, for which the active sheet name
    // is empty.
    bar->StyleSheetDeleteCmd();
    EXPECT_EQ(bar->StyleSheetCB->currentIndex(), 0);
    EXPECT_TRUE(report.Styles()->ActiveStyleSheet().isEmpty());
    EXPECT_FALSE(report.Styles()->StyleSheetNames().contains("Print"));

    // Both style-book modes off: the sheet box and its buttons go.
    bar->StyleBookDesignMI->trigger();
    // Style editing mode has been on since before the sheets were added, so it is the style-book
    // mode alone that disables these controls.
    EXPECT_FALSE(bar->StyleSheetCB->isEnabled());
    EXPECT_FALSE(bar->StyleSheetAddTB->isEnabled());
    EXPECT_FALSE(bar->StyleSheetDeleteTB->isEnabled());
    EXPECT_FALSE(bar->StyleBookDesignMI->isChecked());
    auto r = reloaded();
    EXPECT_FALSE(bool(r->Styles()->StyleBookMode()));
}

TEST_F(DesignerStylesFixture, TheStylesDialogWritesBackOnlyWhenConfirmed)
{
    select({0});
    bar->ApplyStyleEntry(2); // Body
    // RunDialog stands in for showing the dialog: the lambda acts as the user and its result says
    // whether the dialog was confirmed. The cast relies on ReportStylesCmd passing a
    // TvdxStyleEditorForm.
    bar->RunDialog = [](QDialog &d) {
        auto &form = static_cast<TvdxStyleEditorForm &>(d);
        // The tree has no "No style" entry, so item 1 is Body, the style Memo1 uses.
        form.StylesTV->setCurrentItem(form.StylesTV->topLevelItem(1));
        form.DeleteStyle();
        return false;
    };
    EXPECT_FALSE(bar->ReportStylesCmd());
    EXPECT_EQ(report.Styles()->Count(), 2);
    EXPECT_EQ(memos[0]->Style(), "Body");

    bar->RunDialog = [](QDialog &d) {
        auto &form = static_cast<TvdxStyleEditorForm &>(d);
        form.StylesTV->setCurrentItem(form.StylesTV->topLevelItem(1));
        form.DeleteStyle();
        form.AddStyle();
        return true;
    };
    EXPECT_TRUE(bar->ReportStylesCmd());
    // One style deleted and one added leaves two again, so the count alone proves nothing; the
    // name Style1 at entry 2 shows that the changes were written back.
    EXPECT_EQ(report.Styles()->Count(), 2);
    EXPECT_EQ(bar->StyleCB->count(), 3);
    EXPECT_EQ(bar->StyleCB->itemText(2), "Style1");
    EXPECT_EQ(memos[0]->Style(), ""); // its style went away
}

} // namespace
