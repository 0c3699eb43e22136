// The style editor on a real report: it edits a private copy (Cancel leaves
// the report alone, OK writes it back), keeps inherited styles, names sheets
// with the lowest free number, writes .vs3 files that read back the same, and
// turns away bad names and unreadable files without changing anything.
#include "common/TestSupport.h"
#include "designer/DesignerTestSupport.h"
#include "designer/controls/vdxColorComboBox.h"
#include "designer/controls/vdxSelectors.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/style/vdxStyleEditor.h"
#include "designer/editors/vdxEditorDialogRegistration.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_styles.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Sets up a report with the three styles Header, Data and Footer and opens the style form on it
// through a designer. FormShow copies the report's styles into the form, the tests change that
// copy by method calls, clicks or tree edits, and accepting the form carries the copy back.
// Questions to the user go to a headless provider, which records prompts and answers from texts
// the test queued, or to hooks that stand in for the font and frame dialogs. A change to the
// report's styles must come before the form is shown, or the copy misses it.
class StyleEditorFixture : public ::testing::Test {
protected:
    // The order matters, since the tests address the styles by index: 0 is Header, 1 is Data, 2 is
    // Footer. The font size 14 on Header is the value the save and load test expects back.
    void SetUp() override
    {
        TvdxStyles *s = report.Styles();
        for (const char *name : {"Header", "Data", "Footer"}) {
            TvdxStyleItem *item = s->Add();
            item->SetName(QString::fromLatin1(name));
        }
        s->GetItem(0)->Font()->SetSize(14);
        s->GetItem(1)->Font()->SetColor(0x0000FF);
    }

    // Compares style collections by their saved bytes, so a test needs no list of properties:
    // whatever SaveToStream writes is covered.
    QByteArray stylesXml(TvdxStyles *styles)
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        styles->SaveToStream(b);
        return b.data();
    }

    QStringList names(TvdxStyles *styles)
    {
        QStringList list;
        styles->GetList(list);
        return list;
    }

    // Declaration order counts here: scoped points to ui and designer to report, so each target is
    // built before its user and destroyed after it.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    EditingTestDesigner designer{&report};
};

TEST_F(StyleEditorFixture, CancelLeavesTheReportAloneAndOkWritesTheCopyBack)
{
    const QByteArray before = stylesXml(report.Styles());
    {
        // The inner block destroys the cancelled form before the comparison, so a write made while
        // closing or in the destructor would show up as well.
        TvdxStyleEditorForm form(&designer);
        form.FormShow();
        // One style is added and another deleted, so both a new and a lost entry would be noticed
        // in the report.
        form.AddStyle();
        form.StylesTV->setCurrentItem(form.StylesTV->topLevelItem(0));
        form.DeleteStyle();
        form.reject();
    }
    EXPECT_EQ(stylesXml(report.Styles()), before);

    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    form.AddStyle();
    QTest::mouseClick(form.OkB, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Header to Footer are back because this form took a new copy from the untouched report; the
    // added style gets the name Style1 and stands last.
    EXPECT_EQ(names(report.Styles()), (QStringList{"Header", "Data", "Footer", "Style1"}));
}

TEST_F(StyleEditorFixture, DeletingSelectsTheNewLastAndTheOnlyOneDisablesTheButtons)
{
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    // Starts at the last row, Footer. Once it is gone Data is the last row and must be selected,
    // so the next two calls to DeleteStyle need no click in between.
    form.StylesTV->setCurrentItem(form.StylesTV->topLevelItem(2));
    form.DeleteStyle();
    ASSERT_EQ(form.Styles()->Count(), 2);
    EXPECT_EQ(form.SelectedStyle()->Name(), "Data");
    form.DeleteStyle();
    ASSERT_EQ(form.SelectedStyle()->Name(), "Header");
    form.DeleteStyle();
    EXPECT_EQ(form.Styles()->Count(), 0);
    EXPECT_EQ(form.SelectedStyle(), nullptr);
    // With no style selected there is nothing for these controls to act on. The list type is
    // written out because the widgets are of different classes and a plain braced list would not
    // deduce a common pointer type.
    for (QWidget *w : std::initializer_list<QWidget *>{form.ColorB, form.FontB, form.FrameB, form.ApplyFillCB,
                                                      form.ApplyFontCB, form.ApplyFrameCB, form.DeleteB, form.EditB})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    form.DeleteStyle(); // nothing left: no crash, nothing happens
    form.EditFont();
}

TEST_F(StyleEditorFixture, AnInheritedStyleKeepsItsNameAndCannotBeDeleted)
{
    // Set on the report's own style before the form exists, so this also shows that the copy
    // carries the inherited mark.
    report.Styles()->GetItem(0)->SetIsInherited(true);
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    // No row is clicked first: FormShow selects the first style, and the buttons already follow
    // it.
    EXPECT_FALSE(form.DeleteB->isEnabled());
    EXPECT_FALSE(form.EditB->isEnabled());
    QTreeWidgetItem *item = form.StylesTV->topLevelItem(0);
    // Changing the item's text makes the tree report the change, and the form has to answer by
    // putting the old name back in both the row and the style.
    item->setText(0, QStringLiteral("Renamed")); // what an ended label edit does
    EXPECT_EQ(item->text(0), "Header");
    EXPECT_EQ(form.Styles()->GetItem(0)->Name(), "Header");
    // The direct call goes past the disabled button, so DeleteStyle itself must refuse an
    // inherited style.
    form.DeleteStyle();
    EXPECT_EQ(form.Styles()->Count(), 3);
}

TEST_F(StyleEditorFixture, StyleNamesStayUniqueAndNotEmpty)
{
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    form.StylesTV->setCurrentItem(form.StylesTV->topLevelItem(1));
    QTreeWidgetItem *item = form.StylesTV->topLevelItem(1);
    // Differs from Header in case alone. Names are compared without regard to case, so this is a
    // duplicate and the row returns to Data.
    item->setText(0, QStringLiteral("header"));
    EXPECT_EQ(item->text(0), "Data");
    // Putting the old name back changes the row once more; a count of one shows that this raises
    // no second prompt.
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_TRUE(ui.Prompts()[0].text.contains("Duplicate name")) << ui.Prompts()[0].text.toStdString();
    // A name made of blanks counts as empty and is refused like one.
    item->setText(0, QStringLiteral("   "));
    EXPECT_EQ(item->text(0), "Data");
    item->setText(0, QStringLiteral("Body"));
    EXPECT_EQ(form.Styles()->GetItem(1)->Name(), "Body");
}

TEST_F(StyleEditorFixture, SheetsTakeTheLowestFreeNumber)
{
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    // Sheets can be edited only in a style-book mode, and both modes are off when the form opens.
    EXPECT_FALSE(form.AddSheetTB->isEnabled());
    EXPECT_FALSE(form.DeleteSheetTB->isEnabled());
    form.StyleBookDesignMI->trigger();
    EXPECT_TRUE(form.AddSheetTB->isEnabled());
    // Two clicks with no sheet present give the numbers 1 and 2, and the sheet added last becomes
    // the active one.
    QTest::mouseClick(form.AddSheetTB, Qt::LeftButton);
    QTest::mouseClick(form.AddSheetTB, Qt::LeftButton);
    EXPECT_EQ(form.Styles()->StyleSheetNames(), (QStringList{"StyleSheet1", "StyleSheet2"}));
    EXPECT_EQ(form.StyleSheetCB->currentText(), "StyleSheet2");
    EXPECT_EQ(form.Styles()->ActiveStyleSheet(), "StyleSheet2");
    // Entry 0 stands for no sheet, which puts StyleSheet1 at index 1 and StyleSheet2 at index 2 of
    // the box.
    EXPECT_EQ(form.StyleSheetCB->itemText(0), "Default");

    form.StyleSheetCB->setCurrentIndex(1);
    // The handler is called directly after the index is set, so the test does not depend on the
    // box reporting a change made from code.
    form.SheetChanged(1);
    EXPECT_EQ(form.Styles()->ActiveStyleSheet(), "StyleSheet1");
    QTest::mouseClick(form.DeleteSheetTB, Qt::LeftButton);
    EXPECT_EQ(form.Styles()->StyleSheetNames(), (QStringList{"StyleSheet2"}));
    // Deleting the active sheet falls back to entry 0 and an empty active name, not to the sheet
    // that is left.
    EXPECT_EQ(form.StyleSheetCB->currentIndex(), 0);
    EXPECT_TRUE(form.Styles()->ActiveStyleSheet().isEmpty());
    // StyleSheet2 is the one name in use, so the lowest free number is 1; counting on from the
    // highest would give 3.
    form.AddSheet();
    EXPECT_EQ(form.Styles()->StyleSheetNames(), (QStringList{"StyleSheet1", "StyleSheet2"})); // kept sorted

    // Both style-book modes off: the sheet buttons go and no sheet is active.
    form.StyleBookDesignMI->trigger();
    EXPECT_FALSE(form.AddSheetTB->isEnabled());
    EXPECT_FALSE(form.DeleteSheetTB->isEnabled());
    EXPECT_TRUE(form.Styles()->ActiveStyleSheet().isEmpty());
    EXPECT_EQ(form.StyleSheetCB->currentIndex(), 0);
    // Deleting the "Default" entry does nothing.
    form.DeleteSheet();
    // Still two sheets: leaving the style-book mode cleared the active name but kept the sheets
    // themselves.
    EXPECT_EQ(form.Styles()->StyleSheetNames().size(), 2);
}

TEST(StyleEditorFileName, TheExtensionBecomesVs3)
{
    // The part after the last dot of the file name is replaced. In /tmp/dir.x/a the dot belongs to
    // the folder, so the extension is appended, and in a.b.c only the c goes.
    const struct {
        const char *chosen, *written;
    } cases[] = {
        {"/tmp/a.txt", "/tmp/a.vs3"},
        {"/tmp/a", "/tmp/a.vs3"},
        {"/tmp/a.vs3", "/tmp/a.vs3"},
        {"/tmp/dir.x/a", "/tmp/dir.x/a.vs3"},
        {"/tmp/a.b.c", "/tmp/a.b.vs3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvdxStyleEditorForm::StyleFileName(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.written)) << c.chosen;
}

TEST_F(StyleEditorFixture, SavedStyleFilesReadBackTheSame)
{
    vdtest::TempDir dir;
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    form.StyleBookDesignMI->trigger();
    form.AddSheet();
    // The queued text answers the file name question of the next save. It ends in .txt on purpose:
    // the file must appear as a.vs3 and nothing may be written as a.txt.
    ui.QueueText(dir.file("a.txt"));
    QTest::mouseClick(form.SaveB, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(dir.file("a.vs3")));
    EXPECT_FALSE(QFile::exists(dir.file("a.txt")));

    // The loading form belongs to a second report with no styles of its own, so the three rows and
    // the size 14 seen below can come only from the file.
    TvdxReport other;
    EditingTestDesigner otherDesigner(&other);
    TvdxStyleEditorForm loader(&otherDesigner);
    loader.FormShow();
    ui.QueueText(dir.file("a.vs3"));
    QTest::mouseClick(loader.LoadB, Qt::LeftButton);
    EXPECT_EQ(stylesXml(loader.Styles()), stylesXml(form.Styles()));
    // The tree is checked apart from the collection, since loading has to rebuild the rows too.
    EXPECT_EQ(loader.StylesTV->topLevelItemCount(), 3);
    EXPECT_EQ(loader.Styles()->GetItem(0)->Font()->Size(), 14);
}

TEST_F(StyleEditorFixture, AnUnreadableStyleFileChangesNothing)
{
    vdtest::TempDir dir;
    QFile bad(dir.file("bad.vs3"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The text breaks off inside an attribute, after an item has begun. A loader that filled the
    // styles while reading would leave a trace of x behind.
    bad.write("<?xml version=\"1.0\"?><style><item Name=\"x\" Font.Size=");
    // Closing flushes the buffered bytes, so the form reads the broken text and not an empty file.
    bad.close();
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    const QByteArray before = stylesXml(form.Styles());
    ui.QueueText(dir.file("bad.vs3"));
    form.LoadStyles();
    EXPECT_EQ(stylesXml(form.Styles()), before);
    // A second way to fail: here opening goes wrong, not parsing, and the copy and its rows must
    // stay as they were.
    ui.QueueText(dir.file("missing.vs3"));
    form.LoadStyles();
    EXPECT_EQ(stylesXml(form.Styles()), before);
    EXPECT_EQ(form.StylesTV->topLevelItemCount(), 3);
}

TEST_F(StyleEditorFixture, DefaultCharsetHoldsAfterTheFontDialogAndACancelChangesNothing)
{
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    TvdxStyleItem *style = form.SelectedStyle();
    ASSERT_NE(style, nullptr);
    // The rest relies on this starting state: while the box is checked, a charset chosen in the
    // font dialog is replaced by 1.
    ASSERT_TRUE(form.DefCB->isChecked());
    // Stands in for the font dialog: it changes the font it is given, and true means OK.
    form.Hooks.EditFont = [](QWidget *, TvdFont *f) {
        f->SetCharset(204);
        f->SetName(QStringLiteral("Courier New"));
        f->SetColor(0x00FF00);
        return true;
    };
    QTest::mouseClick(form.FontB, Qt::LeftButton);
    EXPECT_EQ(style->Font()->Name(), "Courier New");
    // The dialog answered 204. Name and colour are taken over, but the charset goes back to 1
    // because the box is checked.
    EXPECT_EQ(style->Font()->Charset(), 1);
    EXPECT_EQ(form.FontColorCB->Color(), TColor(0x00FF00));

    // Off: the dialog's charset is kept; a cancelled dialog changes nothing.
    form.DefCB->click();
    EXPECT_FALSE(form.DefCB->isChecked());
    // The same hook answers again; with the box off its 204 is kept.
    QTest::mouseClick(form.FontB, Qt::LeftButton);
    EXPECT_EQ(style->Font()->Charset(), 204);
    // Checking the box again resets the charset at once, without another font dialog.
    form.DefCB->click();
    EXPECT_EQ(style->Font()->Charset(), 1);
    form.Hooks.EditFont = [](QWidget *, TvdFont *f) {
        f->SetCharset(204);
        f->SetName(QStringLiteral("Times New Roman"));
        // False means Cancel, although the font passed in has already been changed. The form must
        // therefore keep these changes away from the style.
        return false;
    };
    form.EditFont();
    EXPECT_EQ(style->Font()->Name(), "Courier New");
    EXPECT_EQ(style->Font()->Charset(), 1);
}

TEST_F(StyleEditorFixture, ApplyBoxesSwitchTheirButtonsAndEditorsWriteOnlyOnOk)
{
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    TvdxStyleItem *style = form.SelectedStyle();
    // Each apply box governs its own button: switching off the fill disables ColorB and leaves
    // FontB usable.
    form.ApplyFillCB->click();
    EXPECT_FALSE(style->ApplyFill());
    EXPECT_FALSE(form.ColorB->isEnabled());
    EXPECT_TRUE(form.FontB->isEnabled());
    form.ApplyFillCB->click();
    EXPECT_TRUE(form.ColorB->isEnabled());

    // The first hook changes the frame and then cancels, the second makes the same change and
    // accepts, so the answer alone decides whether the width 3 arrives.
    form.Hooks.EditFrame = [](QWidget *, TvdxFrame *f) {
        f->SetWidth(3);
        return false;
    };
    form.EditFrame();
    EXPECT_NE(style->Frame()->Width(), 3);
    form.Hooks.EditFrame = [](QWidget *, TvdxFrame *f) {
        f->SetWidth(3);
        return true;
    };
    form.EditFrame();
    EXPECT_EQ(style->Frame()->Width(), 3);
}

// Without hooks the Fill and Frame buttons open the designer's own dialogs;
// a cancelled one changes nothing, OK keeps the answer, a new fill kind too.
TEST_F(StyleEditorFixture, FillAndFrameOpenTheDesignersDialogs)
{
    // This test sets no hooks, so the dialogs have to be registered before EditFill and EditFrame
    // ask for them.
    vdxRegisterEditorDialogs();
    TvdxStyleEditorForm form(&designer);
    form.FormShow();
    TvdxStyleItem *style = form.SelectedStyle();
    QStringList shown;
    bool ok = false;
    // Runs in place of the modal loop. It notes which dialog was opened, makes a change in it as a
    // user would, and then answers for the user.
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        if (auto *fill = qobject_cast<TvdxFillEditorForm *>(&d))
            fill->Tabs->setCurrentWidget(fill->GradientTS);
        if (auto *frame = qobject_cast<TvdxFrameEditorForm *>(&d))
            frame->LineToggled(TvdxFrame::ftTop, true);
        // The flag is captured by reference, so setting it to true further down turns the same
        // handler from Cancel to OK.
        return ok ? int(mrOk) : int(mrCancel);
    };
    form.EditFill();
    form.EditFrame();
    EXPECT_EQ(shown, (QStringList{"TvdxFillEditorForm", "TvdxFrameEditorForm"}));
    EXPECT_EQ(style->FillType(), TvdxCustomFill::ftBrush);
    EXPECT_FALSE(style->Frame()->Typ().testFlag(TvdxFrame::ftTop));
    ok = true;
    form.EditFill();
    form.EditFrame();
    EXPECT_EQ(style->FillType(), TvdxCustomFill::ftGradient);
    EXPECT_TRUE(style->Frame()->Typ().testFlag(TvdxFrame::ftTop));
    // Until here the new fill kind lives in the form's copy; accepting must carry it to the
    // report, where the style had a brush fill before.
    form.accept();
    EXPECT_EQ(report.Styles()->GetItem(0)->FillType(), TvdxCustomFill::ftGradient);
}

TEST_F(StyleEditorFixture, TheSampleShowsTheStyledText)
{
    report.Styles()->GetItem(0)->Font()->SetColor(0x0000FF); // red in BGR
    TvdxStyleEditorForm form(&designer);
    form.show();
    QImage shot = form.PaintBox->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // Red is counted with wide limits because smoothed letter edges are blends. Asking for
            // more than 20 such pixels keeps the test free of the exact font and glyph shapes.
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_GT(red, 20);
    // The corner must keep its fixed grey, so the styled text does not spill over the whole
    // sample.
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(128, 128, 128));
}

} // namespace
