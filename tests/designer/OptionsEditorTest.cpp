// The Designer Options dialog on the real designer window offscreen: OK
// writes the values back, Cancel changes nothing, a dialog page keeps the
// unit grid sizes, numbers are all checked before anything is written, and
// "Restore defaults" brings back the defaults.
#include "common/TestSupport.h"
#include "designer/periphery/options/vdxOptionsEditor.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a fresh report, a shown designer form on it and a temporary folder for settings.
// Tests build the dialog on the stack and drive it through click() instead of running it modally,
// then read dlg.result() and the form's getters. Since the dialog takes its starting values from
// the form, a second dialog built on the same form shows what was really stored.
class OptionsEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the report and form are built, so settings they look up under this root
        // stay inside the temporary folder.
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        report->SetDesigner(form);
        // TearDown deletes the form itself, so the form must not also free itself on closing.
        form->FreeOnClose = false;
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The form was given a raw pointer to the report, so it has to go first. The temporary
        // folder outlives both, because dir is destroyed only after TearDown has returned.
        delete form;
        report.reset();
        vdSetSettingsRoot(QString());
    }
    // Holds settings by value so that a test can compare the form before and after an action. The
    // defaulted comparison goes member by member and is exact, also for the grid sizes: an
    // untouched value must come back identical, not merely close.
    struct Snapshot {
        long double g1, g2, g3, g4;
        TvdxDesignerUnits units;
        bool showGrid, align, afterInsert;
        TColor workspace, tools;
        int gap;
        QString memoFont;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot() const
    {
        // Aggregate initialisation goes by position, so this list must keep the order in which
        // Snapshot declares its members.
        return {form->GridSize1(),        form->GridSize2(),        form->GridSize3(),
                form->GridSize4(),        form->Units(),            form->ShowGrid(),
                form->GridAlign(),        form->EditAfterInsert(),  form->WorkspaceColor(),
                form->ToolsColor(),       form->Workspace()->GapBetweenBands(), form->MemoFontName};
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    // Keeps a pointer to ui, so it is declared after it and therefore destroyed before it.
    TvdScopedUiProvider scope{&ui};
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
};

TEST_F(OptionsEditorTest, OkWritesTheValuesBack)
{
    TvdxOptionsEditor dlg(form);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Designer Options"));
    EXPECT_TRUE(dlg.CMRB->isEnabled());
    dlg.InchesRB->setChecked(true);
    // A decimal comma is accepted as well as a point, and the blanks around the next value are
    // ignored. The reopened dialog shows this one as "0.25", with a point.
    dlg.CME->setText(QStringLiteral("0,25"));
    dlg.InchesE->setText(QStringLiteral(" 0.5 "));
    dlg.DialogFormE->setText(QStringLiteral("8"));
    dlg.ShowGridCB->setChecked(false);
    dlg.EditAfterInsCB->setChecked(false);
    dlg.GapE->setText(QStringLiteral("12"));
    dlg.MemoEditorFontCB->setEditText(QStringLiteral("Courier New"));
    dlg.MemoEditorSizeCB->setEditText(QStringLiteral("14"));
    dlg.OkB->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(form->Units(), duInches);
    EXPECT_DOUBLE_EQ(double(form->GridSize1()), 0.25);
    EXPECT_DOUBLE_EQ(double(form->GridSize2()), 0.5);
    EXPECT_DOUBLE_EQ(double(form->GridSize4()), 8);
    EXPECT_FALSE(form->ShowGrid());
    EXPECT_FALSE(form->EditAfterInsert());
    EXPECT_EQ(form->Workspace()->GapBetweenBands(), 12);
    EXPECT_EQ(form->MemoFontName, QStringLiteral("Courier New"));
    EXPECT_EQ(form->MemoFontSize, 14);
    // Reopened, the dialog shows what was written.
    TvdxOptionsEditor again(form);
    EXPECT_TRUE(again.InchesRB->isChecked());
    EXPECT_EQ(again.CME->text(), QStringLiteral("0.25"));
    EXPECT_FALSE(again.ShowGridCB->isChecked());
}

TEST_F(OptionsEditorTest, CancelChangesNothingEvenAfterAColourWasChosen)
{
    const Snapshot before = snapshot();
    TvdxOptionsEditor dlg(form);
    // Stands in for the user in the modal colour dialog: it picks the colour and returns mrOk, so
    // the click below comes back without waiting for input.
    ui.OnShowModal = [](QDialog &d) {
        if (auto *c = qobject_cast<QColorDialog *>(&d))
            c->setCurrentColor(QColor(10, 20, 30));
        return int(mrOk);
    };
    dlg.WorkspaceB->click();
    // The chosen colour is held in the dialog's own field at this point; the form's colour is
    // compared through the snapshot after Cancel.
    EXPECT_EQ(dlg.WorkspaceColor, fromQColor(QColor(10, 20, 30)));
    dlg.CME->setText(QStringLiteral("3"));
    dlg.ShowGridCB->setChecked(!dlg.ShowGridCB->isChecked());
    dlg.CancelB->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(OptionsEditorTest, ADialogPageKeepsTheUnitGridSizes)
{
    auto *dialogPage = new TvdxDialogPage(report.get());
    dialogPage->SetName(QStringLiteral("Dialog1"));
    form->ReloadPages(-2);
    form->SetPage(dialogPage);
    QApplication::processEvents();
    // The remaining checks only mean something on a dialog grid, so the test stops here if the
    // page switch did not take effect.
    ASSERT_EQ(form->Workspace()->GridType(), gtDialog);
    const Snapshot before = snapshot();
    TvdxOptionsEditor dlg(form);
    // The list type is spelled out because radio buttons and line edits have no common pointer
    // type that could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{dlg.CMRB, dlg.InchesRB, dlg.PixelsRB, dlg.CME, dlg.InchesE,
                                                       dlg.PixelsE})
        EXPECT_FALSE(w->isEnabled());
    // Disabling a widget blocks the user but not setText() or setChecked(). These calls do change
    // the widgets, so OK has to leave the unit values alone by itself.
    dlg.CME->setText(QStringLiteral("2"));
    dlg.PixelsRB->setChecked(true);
    dlg.DialogFormE->setText(QStringLiteral("6"));
    dlg.OkB->click();
    EXPECT_DOUBLE_EQ(double(form->GridSize4()), 6);
    EXPECT_EQ(form->GridSize1(), before.g1);
    EXPECT_EQ(form->GridSize2(), before.g2);
    EXPECT_EQ(form->GridSize3(), before.g3);
    EXPECT_EQ(form->Units(), before.units);
}

// Every number is checked before one value is written: a grid size of 0
// would divide by zero, a bad gap would leave half the values written.
TEST_F(OptionsEditorTest, ABadNumberWritesNothing)
{
    const Snapshot before = snapshot();
    struct Case {
        const char *what;
        // A pointer to member, because every case builds a new dialog and the edit to fill exists
        // only inside the loop. The gap case uses "1.5", a number but not a whole one, as the gap
        // is an int.
        QLineEdit *TvdxOptionsEditor::*edit;
        const char *text;
    } cases[] = {
        {"grid 0", &TvdxOptionsEditor::CME, "0"},
        {"negative dialog grid", &TvdxOptionsEditor::DialogFormE, "-4"},
        {"grid text", &TvdxOptionsEditor::PixelsE, "abc"},
        {"gap text", &TvdxOptionsEditor::GapE, "1.5"},
        {"stick accuracy", &TvdxOptionsEditor::EGuidAcc, "x"},
    };
    for (const Case &c : cases) {
        TvdxOptionsEditor dlg(form);
        // Valid changes go in beside the bad number, so a partial write would show up in the
        // snapshot. In the "-4" case the 9 is overwritten, and the flipped check box alone does
        // that job.
        dlg.ShowGridCB->setChecked(!dlg.ShowGridCB->isChecked());
        dlg.DialogFormE->setText(QStringLiteral("9"));
        (dlg.*c.edit)->setText(QString::fromLatin1(c.text));
        // Prompts add up in ui across the loop, so they are cleared for the count below to cover
        // this case alone.
        ui.ClearPrompts();
        dlg.OkB->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.what;
        // Must be an ASSERT, since the next line reads the first prompt and needs it to exist.
        ASSERT_EQ(ui.Prompts().size(), 1) << c.what;
        EXPECT_TRUE(ui.Prompts()[0].text.contains(QString::fromLatin1(c.text))) << c.what;
        EXPECT_TRUE(snapshot() == before) << c.what;
    }
}

TEST_F(OptionsEditorTest, RestoreDefaultsClosesAndReopensOnTheDefaults)
{
    // Moves three settings off their defaults first; otherwise the checks below could pass without
    // anything being restored.
    form->SetShowGrid(false);
    form->SetGridSize(0, 2);
    form->SetWorkspaceColor(0x123456);
    TvdxOptionsEditor dlg(form);
    dlg.RestoreDefaultsB->click();
    // The dialog ends as rejected although the form has changed: the defaults reach the form
    // without going through OK.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(form->ShowGrid());
    EXPECT_DOUBLE_EQ(double(form->GridSize1()), 0.1);
    EXPECT_EQ(form->WorkspaceColor(), TColor(0xFF000005));
    TvdxOptionsEditor again(form);
    EXPECT_TRUE(again.ShowGridCB->isChecked());
    EXPECT_EQ(again.CME->text(), QStringLiteral("0.1"));
    EXPECT_EQ(again.WorkspaceColor, TColor(0xFF000005));
}

TEST_F(OptionsEditorTest, SwatchesScaleWithTheDensity)
{
    EXPECT_EQ(TvdxOptionsEditor::SwatchSize(96), QSize(161, 21));
    // 144 is one and a half times 96, giving 241.5 by 31.5, and both halves round up to 242 by 32.
    EXPECT_EQ(TvdxOptionsEditor::SwatchSize(144), QSize(242, 32));
    TvdxOptionsEditor dlg(form);
    // TColor keeps red in the lowest byte, the reverse of the usual RGB hex notation.
    dlg.IntersectionsColor = 0x0000FF; // red
    // Setting the field does not repaint the swatch; this call draws the pixmap read below. Its
    // centre shows the fill colour and its corner pixel the grey frame.
    dlg.SetSwatchColors();
    const QImage img = dlg.IntersectionsPB->pixmap().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(128, 128, 128));
}

TEST_F(OptionsEditorTest, UncheckingTheCompletionBoxesEmptiesTheList)
{
    TvdxOptionsEditor dlg(form);
    // Disabled boxes mean there is nothing to store the choice in, so the test is skipped instead
    // of failing.
    if (!dlg.ShowScriptVARCB->isEnabled())
        GTEST_SKIP() << "the window's code editor has no completion settings";
    dlg.ShowScriptVARCB->setChecked(false);
    dlg.ShowADDVARCB->setChecked(false);
    dlg.ShowRttiVARCB->setChecked(false);
    dlg.OkB->click();
    TvdxOptionsEditor again(form);
    EXPECT_FALSE(again.ShowScriptVARCB->isChecked());
    EXPECT_FALSE(again.ShowADDVARCB->isChecked());
    EXPECT_FALSE(again.ShowRttiVARCB->isChecked());
}

} // namespace
