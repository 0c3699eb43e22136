// The editors configurator over a registry of its own: the classes and their
// editors with visibility texts, the drop-down check list writing the set
// when it closes, Cancel keeping what was written; and the designer window's
// command rebuilding the workspace's editors from the registry.
#include "common/TestSupport.h"
#include "designer/periphery/regeditors/vdxRegEditorsDialog.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxPopupForm.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Clicks through an editors dialog as a user would and checks both its widgets and the registry
// behind it. The fixture fills a private registry with two view classes, shows the dialog and lets
// events run so that cells have real positions. Tests select a visibility cell, open the
// drop-down, toggle states and close it; closing is the moment the set reaches the registry. The
// command test works on the shared registry and a real designer window instead, so it saves the
// value it changes and puts it back.
const TvdxInPlaceEditorClassInfo regEditorsFirst{"TvdxFirstProbeEditor", nullptr};
const TvdxInPlaceEditorClassInfo regEditorsSecond{"TvdxSecondProbeEditor", nullptr};
const TvdxInPlaceEditorClassInfo regEditorsPicture{"TvdxPictureProbeEditor", nullptr};

class RegEditorsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both places for the first editor, the designer alone for the second.
        registry.Register(&TvdxMemoView::staticMetaObject, {&regEditorsFirst, &regEditorsSecond},
                          {evBoth, vdxEditorVisibility(evDesigner)});
        // No visibility list is passed here; a later test expects such an editor to read as shown
        // in both places.
        registry.Register(&TvdxPictureView::staticMetaObject, {&regEditorsPicture});
        dialog = std::make_unique<TvdxRegEditorsDialog>(nullptr, &registry);
        // The tests click at rectangles taken from the widgets, so the dialog has to be shown and
        // laid out before a test body starts.
        dialog->show();
        QApplication::processEvents();
    }
    TvdxComponentEditorsRegItem *memoItem() { return registry.GetEditors(registry.IndexOf(QStringLiteral("TvdxMemoView"))); }
    QString cell(int row, int col) { return dialog->EditorsVL->item(row, col)->text(); }
    // A click on a row of the drop-down list.
    void clickState(int state)
    {
        // The row number is the ordinal of the state: 0 is evPreview, 1 is evDesigner. Item
        // rectangles are in viewport coordinates, so the click goes to the viewport and not to the
        // list. The drop-down must already be open.
        QListWidget *lb = dialog->PopupLB;
        const QRect r = lb->visualItemRect(lb->item(state));
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, r.center());
    }
    void selectVisibilityCell(int row)
    {
        // Aims four pixels inside the cell's top left corner, which keeps the click away from the
        // drop-down button at the other end of the cell.
        const QRect r = dialog->EditorsVL->visualRect(dialog->EditorsVL->model()->index(row, 1));
        QTest::mouseClick(dialog->EditorsVL->viewport(), Qt::LeftButton, {}, r.topLeft() + QPoint(4, 4));
    }

    // Declared before the dialog, which holds a pointer to it: members are destroyed in reverse
    // order, so the dialog goes first.
    TvdxComponentEditorsClasses registry;
    std::unique_ptr<TvdxRegEditorsDialog> dialog;
};

} // namespace

TEST(RegEditorsDialogText, VisibilitySetsReadAsTheirMembersInOrdinalOrder)
{
    // The set is a bit mask, evPreview being 1 and evDesigner 2, so 3 names both. Names are joined
    // by a comma without a space.
    const struct {
        TvdxComponentEditorVisibility set;
        const char *text;
    } cases[] = {{0, "[]"}, {1, "[evPreview]"}, {2, "[evDesigner]"}, {3, "[evPreview,evDesigner]"}};
    for (const auto &c : cases)
        EXPECT_EQ(TvdxRegEditorsDialog::VisibilityText(c.set), QLatin1String(c.text)) << c.set;
}

TEST_F(RegEditorsDialogTest, ListsClassesInRegistryOrderAndTheFirstClassesEditors)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Editors configurator"));
    // An assertion rather than an expectation, because the item calls below would dereference null
    // if rows were missing.
    ASSERT_EQ(dialog->ComponentsLB->count(), 2);
    EXPECT_EQ(dialog->ComponentsLB->item(0)->text(), QStringLiteral("TvdxMemoView"));
    EXPECT_EQ(dialog->ComponentsLB->item(1)->text(), QStringLiteral("TvdxPictureView"));
    EXPECT_EQ(dialog->ComponentsLB->currentRow(), 0);
    EXPECT_EQ(dialog->EditorsVL->horizontalHeaderItem(0)->text(), QStringLiteral("Editor"));
    EXPECT_EQ(dialog->EditorsVL->horizontalHeaderItem(1)->text(), QStringLiteral("Visibility"));
    EXPECT_EQ(dialog->EditorsVL->columnWidth(0), 150);
    ASSERT_EQ(dialog->EditorsVL->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("TvdxFirstProbeEditor"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("[evPreview,evDesigner]"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("TvdxSecondProbeEditor"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("[evDesigner]"));
    // The first row's visibility cell is selected and the drop-down button sits at its right edge.
    EXPECT_EQ(dialog->EditedRow(), 1);
    // EditedRow counts from 1, so the first editor gives 1, while the table model and the registry
    // item count from 0.
    EXPECT_EQ(dialog->WorkingSet(), evBoth);
    EXPECT_TRUE(dialog->ComboPanel->isVisible());
    const QRect c = dialog->EditorsVL->visualRect(dialog->EditorsVL->model()->index(0, 1));
    // Together the two bounds put the whole button in the right half of the cell without fixing
    // its width.
    EXPECT_LE(dialog->ComboPanel->geometry().right(), c.right());
    EXPECT_GT(dialog->ComboPanel->geometry().left(), c.center().x());
}

TEST_F(RegEditorsDialogTest, UncheckingBothStatesWritesTheEmptySetWhenThePopupClosesAndCancelKeepsIt)
{
    QTest::mouseClick(dialog->ComboBtn, Qt::LeftButton);
    ASSERT_TRUE(dialog->Popup->isVisible());
    EXPECT_FALSE(dialog->ComboPanel->isEnabled()) << "disabled while the list is open";
    EXPECT_EQ(dialog->PopupLB->count(), 2);
    EXPECT_EQ(dialog->PopupLB->item(0)->text(), QStringLiteral("evPreview"));
    // Under the cell, as wide as it, two rows of 16 pixels and a border.
    const QRect c = dialog->EditorsVL->visualRect(dialog->EditorsVL->model()->index(0, 1));
    EXPECT_EQ(dialog->Popup->width(), c.width());
    EXPECT_EQ(dialog->Popup->height(), 2 * 16 + 2);
    // The popup is a window of its own with a global position, so the cell's corner has to be
    // mapped to the screen before comparing.
    EXPECT_EQ(dialog->Popup->geometry().left(), dialog->EditorsVL->viewport()->mapToGlobal(c.bottomLeft()).x());
    // The set starts at 3; the first click clears evPreview and leaves 2, the second clears
    // evDesigner and leaves 0.
    clickState(0);
    clickState(1);
    // Nothing is written while the list is open.
    EXPECT_EQ(memoItem()->GetEditorVisibility(0), evBoth);
    dialog->Popup->close();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->ComboPanel->isEnabled());
    EXPECT_EQ(memoItem()->GetEditorVisibility(0), 0);
    EXPECT_EQ(cell(0, 1), QStringLiteral("[]"));
    EXPECT_EQ(memoItem()->GetEditorVisibility(1), vdxEditorVisibility(evDesigner)) << "other rows untouched";

    // The registry was already changed when the popup closed, so rejecting the dialog has nothing
    // left to hold back.
    QTest::mouseClick(dialog->CancelBTN, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(memoItem()->GetEditorVisibility(0), 0) << "Cancel does not undo a written change";
}

TEST_F(RegEditorsDialogTest, ASecondRowEditedAndShownAgainAfterSwitchingClasses)
{
    selectVisibilityCell(1);
    EXPECT_EQ(dialog->EditedRow(), 2);
    EXPECT_EQ(dialog->WorkingSet(), vdxEditorVisibility(evDesigner));
    QTest::mouseClick(dialog->ComboBtn, Qt::LeftButton);
    // Adds bit 1 to the 2 this editor was registered with, giving 3, which equals evBoth.
    clickState(0); // preview on
    dialog->Popup->close();
    QApplication::processEvents();
    EXPECT_EQ(memoItem()->GetEditorVisibility(1), evBoth);

    // Leaving the class and coming back refills the table, so the text checked at the end has to
    // come from the registry and not from a cell left over from the edit.
    QTest::mouseClick(dialog->ComponentsLB->viewport(), Qt::LeftButton, {},
                      dialog->ComponentsLB->visualItemRect(dialog->ComponentsLB->item(1)).center());
    ASSERT_EQ(dialog->EditorsVL->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("TvdxPictureProbeEditor"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("[evPreview,evDesigner]")) << "registered without a visibility";
    QTest::mouseClick(dialog->ComponentsLB->viewport(), Qt::LeftButton, {},
                      dialog->ComponentsLB->visualItemRect(dialog->ComponentsLB->item(0)).center());
    ASSERT_EQ(dialog->EditorsVL->rowCount(), 2);
    EXPECT_EQ(cell(1, 1), QStringLiteral("[evPreview,evDesigner]"));
}

TEST_F(RegEditorsDialogTest, TheDropDownDrawsTheWorkingSetAsCheckBoxes)
{
    selectVisibilityCell(1); // [evDesigner]
    QTest::mouseClick(dialog->ComboBtn, Qt::LeftButton);
    QApplication::processEvents();
    const QImage shot = dialog->PopupLB->viewport()->grab().toImage();
    // A check mark darkens the box of the checked state only.
    auto darkIn = [&](int row) {
        // Scans 12 rows by 11 columns near the left edge of the item; for an item at top 16 and
        // left 0 that is y 18 to 29 and x 3 to 13. The height test stops the scan at the image's
        // bottom edge.
        const QRect r = dialog->PopupLB->visualItemRect(dialog->PopupLB->item(row));
        int dark = 0;
        for (int y = r.top() + 2; y < r.top() + 14 && y < shot.height(); ++y)
            for (int x = r.left() + 3; x < r.left() + 14; ++x)
                if (qGray(shot.pixel(x, y)) < 100)
                    ++dark;
        return dark;
    };
    // Compares the two counts instead of using a fixed number, since the outline of a box may
    // itself be dark in either row.
    EXPECT_GT(darkIn(1), darkIn(0));
    dialog->Popup->close();
}

// ------------------------------------------------- the designer window's command

TEST(RegEditorsDialogCommand, ADesignerEditorHiddenInTheDialogLeavesTheWorkspace)
{
    TvdxComponentEditorsClasses &registry = vdxInPlaceEditorRegistry();
    ASSERT_GT(registry.Count(), 0) << "the designer registers in-place editors at start-up";
    // Class 0 and editor 0 are what the dialog has selected when it opens, so the hook below needs
    // no selection click.
    TvdxComponentEditorsRegItem *item = registry.GetEditors(0);
    ASSERT_GT(item->Count(), 0);
    const TvdxComponentEditorVisibility saved = item->GetEditorVisibility(0);
    // Clicking toggles, so the start value matters: from 3 two clicks give 0, but from 2 they
    // would give 1 and leave the editor visible in the preview.
    item->SetEditorVisibility(0, evBoth);

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
    auto report = std::make_unique<TvdxReport>();
    report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
    auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
    report->SetDesigner(form);
    form->show();
    QApplication::processEvents();
    // Fetches the list anew on each call, because a rebuild may replace it. No list, or a class
    // that is absent from it, counts as 0 editors.
    auto editorsOf = [&]() {
        TvdxComponentEditorsList *list = form->Workspace()->InPlaceEditorsList();
        const int i = list ? list->IndexOf(item->ComponentClassName()) : -1;
        return i < 0 ? 0 : list->GetEditors(i)->Count();
    };
    const int before = editorsOf();
    ASSERT_GT(before, 0);

    // The UI provider calls this hook in place of a blocking modal loop, so it plays the user. The
    // cast relies on the command showing this one kind of dialog.
    ui.OnShowModal = [](QDialog &d) {
        auto &dialog = static_cast<TvdxRegEditorsDialog &>(d);
        dialog.show();
        QApplication::processEvents();
        QTest::mouseClick(dialog.ComboBtn, Qt::LeftButton);
        for (int state = 0; state < 2; ++state) {
            const QRect r = dialog.PopupLB->visualItemRect(dialog.PopupLB->item(state));
            QTest::mouseClick(dialog.PopupLB->viewport(), Qt::LeftButton, {}, r.center());
        }
        dialog.Popup->close();
        QApplication::processEvents();
        // Leaves through Cancel on purpose: the workspace still has to be rebuilt, as the set was
        // written when the popup closed.
        dialog.reject();
        return int(mrCancel);
    };
    vdxShowRegEditorsDialog(form);
    EXPECT_EQ(item->GetEditorVisibility(0), 0);
    EXPECT_EQ(editorsOf(), before - 1) << "the workspace's editors were rebuilt from the registry";

    // The registry is shared by the whole process, so the old value goes back for tests that run
    // later.
    item->SetEditorVisibility(0, saved);
    // Keeps close() from freeing the window, which is deleted explicitly below, ahead of the
    // report it was created with.
    form->FreeOnClose = false;
    form->SetModified(false);
    form->close();
    delete form;
    report.reset();
    vdSetSettingsRoot(QString());
}

// Reading right to left, the drop-down button sits at the cell's left end.
TEST_F(RegEditorsDialogTest, RightToLeftPutsTheDropDownAtTheCellsLeftEnd)
{
    // Restores the direction in its destructor, so an assertion that returns early can't leave
    // later tests mirrored. Being declared first, it sets the direction before the dialog is built
    // and resets it after the dialog is gone.
    struct Direction {
        Direction() { qApp->setLayoutDirection(Qt::RightToLeft); }
        ~Direction() { qApp->setLayoutDirection(Qt::LeftToRight); }
    } direction;
    TvdxRegEditorsDialog mirrored(nullptr, &registry);
    mirrored.show();
    QApplication::processEvents();
    const QRect c = mirrored.EditorsVL->visualRect(mirrored.EditorsVL->model()->index(0, 1));
    ASSERT_TRUE(mirrored.ComboPanel->isVisible());
    // One pixel in from the cell's left edge; the next check keeps the whole button in the left
    // half.
    EXPECT_EQ(mirrored.ComboPanel->geometry().left(), c.left() + 1);
    EXPECT_LT(mirrored.ComboPanel->geometry().right(), c.center().x());
}
