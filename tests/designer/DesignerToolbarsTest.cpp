// The designer window's toolbars, palette and insertion, offscreen with real
// clicks and keys: the zoom box, the frame and font buttons, new bands, the
// palette's order and tools, drawn objects and the format they start with.
#include "DesignerCommandsFixture.h"

#include "report/vdFont.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"

#include "report/vdxDsgnIntf.h"

#include "designer/controls/vdxSelectors.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/commands/vdxCodeToolbar.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "report/vdxDMPClass.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_styles.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/trees/vdxDataTree.h"
#include "preview/vdxDock.h"
#include "preview/vdxTreeView.h"

#include <QFontDialog>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>

namespace DesignerToolbarsTest_cpp {

// A toolbar wizard that adds a page header to the shown page.
class TvdxHeaderTestWizard : public TvdxCustomWizard {
    Q_OBJECT
public:
    // Q_INVOKABLE puts the constructor into the meta-object. Register() in the wizard test hands
    // over only the meta-object, and QMetaObject::newInstance finds no constructor without this
    // mark.
    Q_INVOKABLE TvdxHeaderTestWizard(TvdComponent *owner = nullptr, TvdxCustomDesigner *designer = nullptr)
        : TvdxCustomWizard(owner, designer)
    {
    }
    // The wizard test finds the button by this text, which it expects as the button's tool tip.
    QString GetDescription() override { return QStringLiteral("Header wizard"); }
    // Works on the page the designer shows at the moment of the click. The test expects the window
    // to count as modified afterwards, though nothing here marks it so.
    bool Execute() override
    {
        // The page is the header's parent, so the header belongs to the page and is not deleted
        // here. Its name is made unique over the whole report, not just the page.
        auto *h = new TvdxPageHeader(Designer()->Page());
        h->CreateUniqueName(Report());
        return true;
    }
};

using DesignerToolbarsTest = DesignerCommandsFixture;

// Gives null when the window has no combo box of that object name, so the result needs a check
// before it is used.
QComboBox *toolbarBox(TvdxDesignerForm *form, const char *name)
{
    return form->findChild<QComboBox *>(QString::fromLatin1(name));
}

// Chooses a box's entry with one arrow key from the neighbouring entry.
void chooseEntry(QComboBox *box, int at)
{
    {
        // The step to the neighbour is silent: with signals on, the window would act on the
        // neighbour's entry too. For at = 2 the box is set to 1 and Down leads to 2; for at = 0 it
        // is set to 1 and Up leads to 0, so the box then needs a second entry.
        const QSignalBlocker block(box);
        box->setCurrentIndex(at > 0 ? at - 1 : at + 1);
    }
    // The key press makes the change as a user would, so the signals of a user's choice are sent,
    // which setCurrentIndex alone would not do in full.
    QTest::keyClick(box, at > 0 ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();
}

// Reads the texts in their order, so that a comparison checks order, number and wording at once.
QStringList boxItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The cases share one window and build on each other: a text that is no number must leave the
// scale of the case before it.
TEST_F(DesignerToolbarsTest, ZoomBoxTakesTypedPercentages)
{
    QComboBox *zoom = toolbarBox(form, "ScaleCB");
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->lineEdit(), nullptr);
    // "abc" and the empty text therefore expect the 0.75 that "75" set. "12,5%" has a decimal
    // comma: 12.5 / 100 = 0.125. The shown text is rewritten in one form, so "150 %" loses its
    // blank and "75" gains its sign.
    const struct {
        const char *typed;
        double scale;
        const char *shown;
    } cases[] = {{"150 %", 1.5, "150%"}, {"75", 0.75, "75%"}, {"abc", 0.75, "75%"}, {"", 0.75, "75%"}, {"12,5%", 0.125, "12,5%"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The old text is removed first, as keys would otherwise be added to it. For the empty
        // case this is the whole input, and Return is then pressed on an empty box.
        zoom->lineEdit()->selectAll();
        zoom->lineEdit()->del();
        QTest::keyClicks(zoom->lineEdit(), QString::fromLatin1(c.typed));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(double(form->Scale()), c.scale);
        EXPECT_EQ(zoom->currentText(), QString::fromLatin1(c.shown));
    }
}

TEST_F(DesignerToolbarsTest, FrameAllSkipsObjectsThatMayNotChange)
{
    // The second memo may be selected but not modified. With both selected the button must stay
    // enabled for the sake of the first.
    memo(2)->SetRestrictions(TvdxComponent::TvdxRestrictions(TvdxComponent::rfDontModify));
    select({memo(1), memo(2)});
    QToolButton *all = vdxDesignerButton(form, QStringLiteral("FrameAllB"));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(all->isEnabled());
    QTest::mouseClick(all, Qt::LeftButton);
    QApplication::processEvents();
    // All four sides are set by one click. The flags are compared as int, so that a failing check
    // prints numbers.
    EXPECT_EQ(int(memo(1)->Frame()->Typ()), int(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom));
    EXPECT_EQ(int(memo(2)->Frame()->Typ()), 0);
    EXPECT_TRUE(form->Modified());
    // The opposite button clears the sides again, which also shows that the first memo is still
    // selected after the click before.
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FrameNoB")), Qt::LeftButton);
    EXPECT_EQ(int(memo(1)->Frame()->Typ()), 0);
}

// Refused texts go in through setEditText and a direct ToolButtonClick call, whose result tells
// whether the text was taken. Accepted ones are typed and confirmed with Return, the way a user
// enters them.
TEST_F(DesignerToolbarsTest, FrameWidthAndFontSizeRefuseTextsThatAreNoFittingNumber)
{
    select({memo(1)});
    QComboBox *width = toolbarBox(form, "FrameWidthCB");
    QComboBox *size = toolbarBox(form, "FontSizeCB");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(size, nullptr);
    const double before = memo(1)->Frame()->Width();
    for (const char *text : {"abc", "0", "-2", "nan", "inf"}) {
        width->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(actions->ToolButtonClick(29)) << text;
    }
    // Compared exactly, not nearly: after five refusals the width must be the very value read
    // before them.
    EXPECT_EQ(memo(1)->Frame()->Width(), before);
    width->lineEdit()->selectAll();
    // The comma counts as the decimal sign, so "2,5" gives a width of 2.5.
    QTest::keyClicks(width->lineEdit(), QStringLiteral("2,5"));
    QTest::keyClick(width->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(memo(1)->Frame()->Width(), 2.5);

    const int fontSize = memo(1)->Font()->Size();
    // The last text does not fit into a 32-bit int, so it must be refused while it is being read
    // and not cut down to some other number.
    for (const char *text : {"x", "0", "1639", "99999999999"}) {
        size->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(actions->ToolButtonClick(1)) << text;
    }
    // One check after the loop is enough, since a size taken from one of these texts would still
    // be there.
    EXPECT_EQ(memo(1)->Font()->Size(), fontSize);
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("14"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(memo(1)->Font()->Size(), 14);
}

// The format travels through the window, not by copying the memo: the button changes the selected
// memo, the window keeps the format, and the next memo drawn takes it over.
TEST_F(DesignerToolbarsTest, AMemoMadeBoldMakesTheNextMemoBold)
{
    select({memo(1)});
    QToolButton *bold = vdxDesignerButton(form, QStringLiteral("BoldB"));
    ASSERT_NE(bold, nullptr);
    ASSERT_TRUE(bold->isEnabled());
    QTest::mouseClick(bold, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(memo(1)->Font()->Style().testFlag(TvdFont::fsBold));
    // A memo drawn on the band starts with the last format applied.
    TDesignerWorkspace *ws = form->Workspace();
    // The size is the one the window would give a new object, so a click without a drag is enough
    // to place the memo.
    const QPointF size = form->GetDefaultObjectSize();
    ws->SetInsertion(&TvdxMemoView::staticMetaObject, size.x(), size.y(), 0);
    TvdxComponent *band = memo(1)->Parent();
    // The workspace's y counts from its own top, so the band's AbsTop is added; 80 further down
    // the point lies inside the band and the memo becomes the band's object.
    const QPoint p(300, int(band->AbsTop()) + 80);
    // The move is sent as an event of its own, with no button held, so the workspace knows where
    // the pointer is before the press. QTest::mousePress alone sends no move.
    QMouseEvent mv(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(ws, &mv);
    QTest::mousePress(ws, Qt::LeftButton, {}, p);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, p);
    QApplication::processEvents();
    // The new memo must be the band's fifth object, which puts it at index 4. Any other count
    // would make the next line look at the wrong object.
    ASSERT_EQ(band->Objects().Count(), 5);
    auto *made = qobject_cast<TvdxMemoView *>(band->Objects().Items(4));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Font()->Style().testFlag(TvdFont::fsBold));
    // A memo goes back to the select tool.
    EXPECT_NE(ws->CoarseMode(), dmInsert);
    // Both states are checked: the mode says what a press on the workspace does, the tool says
    // which palette button is in force.
    EXPECT_EQ(ws->Tool(), dtSelect);
    // The file is written and read into a second report, so the bold style must be in the saved
    // text and not just in the object in memory.
    auto again = saveAndReread();
    auto *m = qobject_cast<TvdxMemoView *>(again->FindObject(made->Name()));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->Font()->Style().testFlag(TvdFont::fsBold));
}

// The buttons an update sets are kept between updates: one renamed is let go
// of, and the control now bearing the name follows the selection instead.
TEST_F(DesignerToolbarsTest, ARenamedButtonIsLetGoAndTheOneNowNamedSoFollowsTheSelection)
{
    // The first selection makes the window look up its buttons, so that the renaming below meets
    // one it already holds.
    select({memo(1)});
    QToolButton *left = vdxDesignerButton(form, QStringLiteral("TextAlignLeftB"));
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(left->isEnabled());
    left->setObjectName(QStringLiteral("FormerTextAlignLeftB"));
    // Made after the renaming, so at no time do two buttons bear the name. The toolbar is its
    // parent and deletes it.
    auto *successor = new QToolButton(left->parentWidget());
    successor->setObjectName(QStringLiteral("TextAlignLeftB"));
    // Without this the check for isChecked below could not succeed, as Qt ignores setChecked on a
    // button that is not checkable.
    successor->setCheckable(true);
    // The page alone selected: no text to align.
    select({form->Page()});
    // The two checks belong together: the new button is switched off, and the old one keeps the
    // enabled state it had when it was renamed, as updates no longer reach it.
    EXPECT_FALSE(successor->isEnabled());
    EXPECT_TRUE(left->isEnabled());
    select({memo(1)});
    EXPECT_TRUE(successor->isEnabled());
    EXPECT_TRUE(successor->isChecked()) << "the memo's text runs from the left";
    select({form->Page()});
    EXPECT_FALSE(successor->isEnabled());
    EXPECT_TRUE(left->isEnabled());
}

// Unlike a memo, a line leaves its tool in force, so that several lines can be drawn one after
// another.
TEST_F(DesignerToolbarsTest, TheLineToolStaysArmed)
{
    TDesignerWorkspace *ws = form->Workspace();
    // The size is zero because the drag gives the line its length.
    ws->SetInsertion(&TvdxLineView::staticMetaObject, 0, 0, 0);
    TvdxComponent *band = memo(1)->Parent();
    // Both points have the same y, so the drag runs level for 100 pixels, all of it inside the
    // band.
    const QPoint a(300, int(band->AbsTop()) + 60), b(400, int(band->AbsTop()) + 60);
    QMouseEvent mv(QEvent::MouseMove, a, ws->mapToGlobal(a), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(ws, &mv);
    QTest::mousePress(ws, Qt::LeftButton, {}, a);
    // The event names the left button as held. With no button in it, the move would look like
    // plain hovering and not like a drag.
    QMouseEvent drag(QEvent::MouseMove, b, ws->mapToGlobal(b), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(ws, &drag);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, b);
    QApplication::processEvents();
    bool line = false;
    for (TvdxComponent *c : report->AllObjects())
        line = line || qobject_cast<TvdxLineView *>(c);
    EXPECT_TRUE(line);
    EXPECT_EQ(ws->CoarseMode(), dmInsert);
    // The insertion must also still name the line class: insert mode without a class would have
    // nothing to draw.
    EXPECT_EQ(ws->Insertion().ComponentClass, &TvdxLineView::staticMetaObject);
}

// NewBandTop is checked alone with plain numbers, then InsertBand on a real page, where it also
// has to select the band and mark the window as modified.
TEST_F(DesignerToolbarsTest, NewBandsGoBelowTheLowestOrToTheLayout)
{
    // With false as first argument the top is 10000, whatever 100 and 20 would lead to; only the
    // true case works it out from them and the grid step.
    EXPECT_EQ(A::NewBandTop(false, 100, 20, 3.77953L), 10000);
    // (100 + 20 + 4) / 3.77953 is 32.8 grid steps: 33 steps.
    EXPECT_NEAR(double(A::NewBandTop(true, 100, 20, 3.77953L)), 124.72449, 1e-9);
    // The band kinds are chosen by number. Here 2 gives a page header, as the class check below
    // shows.
    TvdxBand *header = actions->InsertBand(2);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->inherits("TvdxPageHeader"));
    // A new page header is six grid steps high: 6 * 3.77953 = 22.67718. The tolerance takes up
    // rounding between the number types.
    EXPECT_NEAR(double(header->Height()), 3.77953 * 6, 1e-9);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), header);
    EXPECT_TRUE(form->Modified());
    // One page header per page: the band menu offers no second.
    EXPECT_FALSE(actions->BandAllowed(2));
    // Another kind of band stays on offer, so the refusal above belongs to the page header and
    // does not close the whole menu.
    EXPECT_TRUE(actions->BandAllowed(6));
    // Number 106 gives a band whose Vertical() is true, which the same InsertBand call has to
    // handle.
    TvdxBand *vertical = actions->InsertBand(106);
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->Vertical());
    auto again = saveAndReread();
    EXPECT_NE(again->FindObject(header->Name()), nullptr);
}

// AddChildBand works on the selected band. A child that is there already is not lost but moves
// down: band, then the second child, then the first.
TEST_F(DesignerToolbarsTest, AddChildBandChainsTheNewBandBetweenBandAndChild)
{
    auto *band = qobject_cast<TvdxBand *>(memo(1)->Parent());
    select({band});
    TvdxBand *first = actions->AddChildBand();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(band->Child(), first);
    // Selected afresh, so that the second child is hung on the same band and not on the child just
    // made.
    select({band});
    TvdxBand *second = actions->AddChildBand();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(band->Child(), second);
    // The link to the first child now sits in the second. Without it the first child would belong
    // to no band's chain.
    EXPECT_EQ(qobject_cast<TvdxChild *>(second)->Child(), first);
}

TEST_F(DesignerToolbarsTest, ThePaletteReadsSelectHandZoomTextFormatBandThenObjects)
{
    auto *palette = form->findChild<QToolBar *>(QStringLiteral("ObjectsTB1"));
    ASSERT_NE(palette, nullptr);
    QStringList names;
    // A toolbar gives its actions in the order it shows them, so this list holds the palette from
    // its first button to its last.
    for (QAction *a : palette->actions())
        if (QWidget *w = palette->widgetForAction(a))
            names << w->objectName();
    // Checked first so that a short palette stops here with its size, before the first six names
    // are compared.
    ASSERT_GE(names.size(), 6);
    EXPECT_EQ(names.mid(0, 6), (QStringList{QStringLiteral("ObjectSelectB"), QStringLiteral("HandToolB"),
                                            QStringLiteral("ZoomToolB"), QStringLiteral("TextToolB"),
                                            QStringLiteral("FormatToolB"), QStringLiteral("ObjectBandB")}));
    // No category button without a class in it.
    TvdxObjectCollection &objects = vdxObjectRegistry();
    // The registry holds categories and classes in one list; an item without ClassRef is a
    // category. A second pass looks for a class with the same category name.
    for (int i = 0; i < objects.Count(); ++i) {
        TvdxObjectItem *item = objects.GetObjectItem(i);
        if (item->ClassRef)
            continue;
        bool used = false;
        for (int j = 0; j < objects.Count(); ++j)
            used = used || (objects.GetObjectItem(j)->ClassRef && objects.GetObjectItem(j)->CategoryName == item->CategoryName);
        // The comparison works both ways: a category in use must have its button, and one without
        // a class must have none. The button's name carries the item's index in the registry, so
        // the order of registration shows in it.
        EXPECT_EQ(names.contains(QStringLiteral("ObjectItem%1").arg(i)), used) << qPrintable(item->CategoryName);
    }
    // Having the button in the toolbar's list does not mean it is shown, so one is checked for
    // that as well.
    EXPECT_TRUE(vdxDesignerButton(form, QStringLiteral("HandToolB"))->isVisible());
    // A button without a hint of its own says what its objects call themselves.
    for (int i = 0; i < objects.Count(); ++i) {
        TvdxObjectItem *item = objects.GetObjectItem(i);
        // A memo item with a hint of its own is passed over, as its button is then free to say
        // something else.
        if (item->ClassRef == &TvdxMemoView::staticMetaObject && item->ButtonHint.isEmpty()) {
            QToolButton *b = vdxDesignerButton(form, QStringLiteral("ObjectItem%1").arg(i));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->toolTip(), GetResStrByName(QStringLiteral("obText")));
        }
    }
}

TEST_F(DesignerToolbarsTest, TheFontDialogsChoiceReachesTheSelection)
{
    QFont chosen;
    // The handler plays the user: it is called with the dialog that would have been shown, and
    // what it returns counts as the button pressed. Any dialog but the font dialog is cancelled.
    ui.OnShowModal = [&chosen](QDialog &dialog) {
        auto *fd = qobject_cast<QFontDialog *>(&dialog);
        if (!fd)
            return int(mrCancel);
        QFont f(QStringLiteral("DejaVu Sans"), 14);
        f.setBold(true);
        fd->setCurrentFont(f);
        // The font is read back from the dialog because a machine without DejaVu Sans ends up with
        // another family. The checks below then compare with what the dialog really held.
        chosen = fd->currentFont();
        return int(mrOk);
    };
    // Two memos are selected, so that a choice reaching only the first of them is noticed.
    select({memo(1), memo(2)});
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FontB")), Qt::LeftButton);
    QApplication::processEvents();
    for (int i : {1, 2}) {
        EXPECT_EQ(memo(i)->Font()->Size(), 14);
        EXPECT_EQ(memo(i)->Font()->Name(), chosen.family());
        EXPECT_EQ(memo(i)->Font()->Style().testFlag(TvdFont::fsBold), chosen.bold());
    }
    // Cancel changes nothing.
    ui.OnShowModal = [](QDialog &) { return int(mrCancel); };
    select({memo(3)});
    // The third memo was not in the first selection, so its size is still its own and differs from
    // a choice carried over by mistake if that size is not 14.
    const int size = memo(3)->Font()->Size();
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FontB")), Qt::LeftButton);
    EXPECT_EQ(memo(3)->Font()->Size(), size);
}

TEST_F(DesignerToolbarsTest, AColourPickedIsAppliedAndRememberedForTheButton)
{
    select({memo(1)});
    auto *picker = form->findChild<TvdxColorSelector *>(QStringLiteral("FontColorBPicker"));
    ASSERT_NE(picker, nullptr);
    // The picker is not opened here, so no layout gives it a size. It takes its size hint, or 148
    // by 136 if it has none, so that the cell clicked lies inside it.
    picker->resize(picker->sizeHint().isValid() ? picker->sizeHint() : QSize(148, 136));
    const int cell = 9;
    // The place comes from the picker's own cell geometry, so the test does not depend on the size
    // or spacing of the cells.
    const QPoint at = picker->CellRect(cell).center();
    // The pointer is moved onto the cell before the click, as it is with a real mouse, so a picker
    // that follows the pointer knows its cell.
    QMouseEvent mv(QEvent::MouseMove, at, picker->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(picker, &mv);
    QTest::mouseClick(picker, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    // The same index is used for the cell and for the colour table, so the two must keep one
    // order.
    const int chosen = int(vdxColorSelectorTable()[cell]);
    EXPECT_EQ(memo(1)->Font()->Color(), chosen);
    // The bar under the button's image shows the colour it applies next.
    const QImage icon = vdxDesignerButton(form, QStringLiteral("FontColorB"))->icon().pixmap(16, 16).toImage();
    // Colours are kept with red in the lowest byte, then green, then blue, which is the reverse of
    // QRgb: 0x0000FF is red. Pixel (8, 14) is in the middle of the 16-pixel icon, close to its
    // lower edge.
    EXPECT_EQ(icon.pixelColor(8, 14), QColor(chosen & 0xFF, (chosen >> 8) & 0xFF, (chosen >> 16) & 0xFF));
    // A click on the button itself applies the colour last picked.
    select({memo(2)});
    // The point (4, 8) is near the left edge, away from the right side where Qt draws the arrow of
    // a button with a menu.
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FontColorB")), Qt::LeftButton, {}, QPoint(4, 8));
    EXPECT_EQ(memo(2)->Font()->Color(), chosen);
}

TEST_F(DesignerToolbarsTest, DotMatrixStylesToggleFromTheFontButtonsMenu)
{
    // Switched on before the page is made, so NewPage already works on a dot matrix report.
    report->SetDotMatrixReport(true);
    TvdxPage *page = actions->NewPage();
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("DMPBand"));
    band->SetBounds(0, 34, 600, 68);
    auto *m = new TvdxDMPMemoView(band);
    m->SetName(QStringLiteral("DMPMemo1"));
    m->SetBounds(0, 0, 96, 17);
    // The band and memo were made in code without the window's knowledge. It has to take up the
    // report's objects again before one of them can be selected.
    form->ReloadObjects(false);
    select({m});
    QToolButton *fontB = vdxDesignerButton(form, QStringLiteral("FontB"));
    ASSERT_NE(fontB->menu(), nullptr);
    // With a dot matrix object selected the font button carries this menu of printer styles.
    EXPECT_EQ(fontB->menu()->objectName(), QStringLiteral("DMPPopup"));
    QAction *condensed = vdxDesignerAction(form, QStringLiteral("CondensedMI"));
    ASSERT_NE(condensed, nullptr);
    EXPECT_FALSE(condensed->isChecked());
    condensed->trigger();
    EXPECT_TRUE(m->FontStyle().testFlag(TvdxDMP::fsxCondensed));
    // The mark in the menu follows the selection, so the window is told to look at it again. Then
    // the mark comes from the memo's style and not just from the click.
    form->SelectionChanged(nullptr);
    EXPECT_TRUE(condensed->isChecked());
    // The same entry takes the style off again, since the memo has it now.
    condensed->trigger();
    EXPECT_FALSE(m->FontStyle().testFlag(TvdxDMP::fsxCondensed));
}

// This test builds its own window instead of using the fixture: the wizard must be registered
// before the window is made, and the fixture's window is already open when a test body starts.
TEST(DesignerToolbarsWizards, AToolbarWizardGetsAButtonThatRunsIt)
{
    HeadlessUiProvider ui;
    // Takes the place of the normal dialogs until the end of the scope. It is declared after ui
    // and so goes first, never pointing to a provider that is gone.
    TvdScopedUiProvider provider(&ui);
    vdxWizardRegistry().Register(&TvdxHeaderTestWizard::staticMetaObject, QImage(), true);
    // The registry is shared by the whole program. A destructor takes the wizard out even when an
    // ASSERT leaves the test early; otherwise windows of later tests would find it there too.
    struct Unregister {
        ~Unregister() { vdxWizardRegistry().Unregister(&TvdxHeaderTestWizard::staticMetaObject); }
    } unregister;
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
    // The test deletes the window itself at the end, so closing must not delete it as well.
    form->FreeOnClose = false;
    form->show();
    QApplication::processEvents();
    auto *extra = form->findChild<QToolBar *>(QStringLiteral("ExtraToolsTB"));
    ASSERT_NE(extra, nullptr);
    // The View menu offers the toolbar once it has buttons (the layout decides whether it shows).
    QAction *item = vdxDesignerAction(form, QStringLiteral("ExtraTBCmd"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    QToolButton *button = nullptr;
    // The button's object name is not known here, so it is found by the wizard's description.
    for (QToolButton *b : extra->findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("Header wizard"))
            button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();
    // The wizard's work is looked for in the report itself, so a button that merely reacts to the
    // click does not pass.
    bool header = false;
    for (TvdxComponent *c : report.AllObjects())
        header = header || qobject_cast<TvdxPageHeader *>(c);
    EXPECT_TRUE(header);
    EXPECT_TRUE(form->Modified());
    // The window works on the report, which lives on the stack. It has to go here, while the
    // report still exists.
    delete form;
}

TEST_F(DesignerToolbarsTest, TheCodeToolbarRunsToABreakpointAndTheWindowWaitsMeanwhile)
{
    report->SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    // The code page is tab 0; its toolbar and editor are what the rest of the test works with.
    form->SelectTab(0);
    QApplication::processEvents();
    auto *code = form->findChild<QToolBar *>(QStringLiteral("CodeTB"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
    QToolButton *run = vdxDesignerButton(form, QStringLiteral("RunScriptB"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->toolTip(), QStringLiteral("Run Script"));
    EXPECT_EQ(vdxDesignerButton(form, QStringLiteral("StepOverScriptB"))->toolTip(), QStringLiteral("Step Over"));
    auto *memoEditor = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_NE(memoEditor, nullptr);
    memoEditor->SetSyntax(QStringLiteral("VevuvaRirivo"));
    memoEditor->SetLines({QStringLiteral("var n: Integer;"), QStringLiteral("begin"), QStringLiteral("  n := 1;"),
                          QStringLiteral("  n := n + 1;"), QStringLiteral("end.")});
    // Lines count from 1, so this is "n := n + 1;", the second assignment.
    memoEditor->AddBreakPoint(4);
    TvdxScriptDebugger *debugger = vdxDesignerDebugger(form);
    ASSERT_NE(debugger, nullptr);
    QList<int> stops;
    // Both values start as the opposite of what is expected, so a handler that is never called
    // makes the test fail.
    bool closedWhilePaused = true;
    int tabWhilePaused = -1;
    // Called in the middle of the run, while the script waits at the breakpoint. It tries what a
    // user could try then: closing the window and going to another page.
    debugger->OnPaused = [&](int line) {
        stops << line;
        closedWhilePaused = form->close();
        form->SelectTab(2);
        tabWhilePaused = form->CurrentTab();
        // Lets the script go on to its end. Without this the run would stay paused and
        // ScriptRunning() below could not be false.
        debugger->RunScript(ssmNone);
    };
    QTest::mouseClick(run, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(stops, QList<int>({4}));
    EXPECT_FALSE(closedWhilePaused);
    // Still the code page: the change to tab 2 was refused while the run was paused.
    EXPECT_EQ(tabWhilePaused, 0);
    EXPECT_FALSE(form->ScriptRunning());
    EXPECT_TRUE(form->isVisible());
}

// The run's end puts the design back from a snapshot: while it goes on, and
// while it is paused, nothing in the window may change the design.
TEST_F(DesignerToolbarsTest, ARunLocksTheDesignUntilItEnds)
{
    report->SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    form->SelectTab(0);
    QApplication::processEvents();
    auto *memoEditor = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_NE(memoEditor, nullptr);
    memoEditor->SetSyntax(QStringLiteral("VevuvaRirivo"));
    memoEditor->SetLines({QStringLiteral("var n: Integer;"), QStringLiteral("begin"), QStringLiteral("  n := 1;"),
                          QStringLiteral("end.")});
    // The breakpoint on "n := 1;" gives the test a moment inside the run in which to look at the
    // commands.
    memoEditor->AddBreakPoint(3);
    // Marks the design as changed so that Save is enabled before the run. Otherwise finding it
    // disabled during the run would prove nothing.
    form->ObjectModified(nullptr);
    TvdxScriptDebugger *debugger = vdxDesignerDebugger(form);
    ASSERT_NE(debugger, nullptr);
    // The inspector's parent is the tool window around it, and it is this whole window that the
    // run has to disable.
    QWidget *inspector = form->Inspector() ? form->Inspector()->parentWidget() : nullptr;
    ASSERT_NE(inspector, nullptr);
    auto *standard = form->findChild<QToolBar *>(QStringLiteral("StandardTB"));
    ASSERT_NE(standard, nullptr);
    const QStringList locked = {"UndoCmd",      "DeleteCmd",     "NewPageCmd",      "SaveCmd",
                                "SaveAsCmd",    "OpenCmd",       "ReportOptionsCmd", "VariablesCmd"};
    // The commands that change nothing in the design: steering the run and copying text.
    const QStringList kept = {"RunScriptCmd", "StopScriptCmd", "StepOverScriptCmd", "CopyCmd"};
    ASSERT_TRUE(vdxDesignerAction(form, QStringLiteral("NewPageCmd"))->isEnabled());
    ASSERT_TRUE(vdxDesignerAction(form, QStringLiteral("SaveCmd"))->isEnabled());
    // Missing names are gathered and checked later. An ASSERT inside the handler would return from
    // it before RunScript, and the script would stay paused.
    QStringList enabledWhilePaused, missing;
    bool toolsEnabled = true;
    debugger->OnPaused = [&](int) {
        // A refresh of the command states meanwhile keeps the lock.
        vdxUpdateDesignerControls(form);
        for (const QString &name : locked + kept) {
            QAction *a = vdxDesignerAction(form, name);
            if (!a)
                missing << name;
            else if (a->isEnabled())
                enabledWhilePaused << name;
        }
        // One of the two being enabled is already a failure, so they are joined with "or" and
        // expected to be false.
        toolsEnabled = inspector->isEnabled() || standard->isEnabled();
        debugger->RunScript(ssmNone);
    };
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("RunScriptB")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u',').toStdString();
    // The loop goes through the locked names first and the kept ones after them in their order.
    // The lists are equal only if no locked command and every kept one was enabled.
    EXPECT_EQ(enabledWhilePaused, kept);
    EXPECT_FALSE(toolsEnabled);
    // All of it comes back when the run ends.
    EXPECT_FALSE(form->ScriptRunning());
    for (const QString &name : {QStringLiteral("NewPageCmd"), QStringLiteral("SaveCmd"), QStringLiteral("OpenCmd")})
        EXPECT_TRUE(vdxDesignerAction(form, name)->isEnabled()) << qPrintable(name);
    EXPECT_TRUE(inspector->isEnabled());
    EXPECT_TRUE(standard->isEnabled());
}

TEST_F(DesignerToolbarsTest, ChangingTheScriptLanguageAsksFirst)
{
    // There is code in the report, so there is something the change would clear.
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("end.")});
    // The answer is queued beforehand because the question is asked and answered inside the call
    // that follows.
    ui.QueueAnswer(IDNO);
    EXPECT_FALSE(actions->ChangeScriptLanguage(QStringLiteral("JScript")));
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts().last().text, QStringLiteral("This will clear all code. Do you want to continue?"));
    // No leaves the language alone; the return value above reports the same to the caller.
    EXPECT_NE(report->ScriptLanguage(), QStringLiteral("JScript"));
    ui.QueueAnswer(IDYES);
    EXPECT_TRUE(actions->ChangeScriptLanguage(QStringLiteral("JScript")));
    EXPECT_EQ(report->ScriptLanguage(), QStringLiteral("JScript"));
    EXPECT_TRUE(form->Modified());
}

// The language box on the code page: yes gives the chosen language's empty
// program, in the editor and in the saved file; no shows the old language again.
TEST_F(DesignerToolbarsTest, TheLanguageBoxGivesTheChosenLanguagesEmptyProgram)
{
    form->SelectTab(0);
    QApplication::processEvents();
    QComboBox *lang = toolbarBox(form, "LangCB");
    ASSERT_NE(lang, nullptr);
    ASSERT_GE(lang->count(), 2);
    auto choose = [lang](int at) { chooseEntry(lang, at); };
    // The three languages are gone through in one window, so each starts from the one before and
    // the last, JScript, is what gets saved.
    const struct {
        const char *language;
        QStringList program;
    } cases[] = {
        {"D++Edirud", {QStringLiteral("{"), QString(), QStringLiteral("}")}},
        {"VevuvaRirivo", {QStringLiteral("begin"), QString(), QStringLiteral("end.")}},
        {"JScript", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // MatchFixedString ignores case, so the box may write the name differently. The report's
        // language is compared exactly further down.
        const int at = lang->findText(QString::fromLatin1(c.language), Qt::MatchFixedString);
        ASSERT_GE(at, 0);
        // Each round starts with some code, so a program left over from the round before cannot
        // pass for the new one.
        form->CodeWindow()->SetLines({QStringLiteral("some code")});
        ui.QueueAnswer(IDYES);
        choose(at);
        EXPECT_EQ(report->ScriptLanguage(), QString::fromLatin1(c.language));
        // Joined with line breaks, the empty JScript program equals both no lines and one empty
        // line. The first case gives "{", an empty line and "}".
        EXPECT_EQ(form->CodeWindow()->Lines().join(QLatin1Char('\n')), c.program.join(QLatin1Char('\n')));
        // The report is compared as well as the editor: the new program must not wait there for a
        // later save.
        EXPECT_EQ(report->ScriptText().join(QLatin1Char('\n')), c.program.join(QLatin1Char('\n')));
    }
    auto again = saveAndReread();
    EXPECT_EQ(again->ScriptLanguage(), QStringLiteral("JScript"));
    // No: the code stays and the box shows the report's language again.
    form->CodeWindow()->SetLines({QStringLiteral("kept")});
    ui.QueueAnswer(IDNO);
    const int pascal = lang->findText(QStringLiteral("VevuvaRirivo"), Qt::MatchFixedString);
    choose(pascal);
    // Compared as a list this time, since the one line must have been left exactly as it was.
    EXPECT_EQ(form->CodeWindow()->Lines(), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(lang->currentText(), QStringLiteral("JScript"));
    // Yes after the other languages: the code is coloured as in an editor
    // that never had another language.
    ui.QueueAnswer(IDYES);
    choose(pascal);
    // One line with both kinds of quotes, a hexadecimal number and three kinds of comments, so
    // that rules left behind by D++Edirud or JScript would colour some part of it differently.
    const QStringList code = {QStringLiteral("x := 'a' + \"b\" + $1F; { c } (* d *) // e")};
    auto *memo = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_NE(memo, nullptr);
    memo->SetLines(code);
    memo->EnsureSyntax(0);
    TvdxSyntaxMemo fresh;
    fresh.SetSyntax(QStringLiteral("VevuvaRirivo"));
    fresh.SetLines(code);
    fresh.EnsureSyntax(0);
    // The colours are compared character by character with the untouched editor's, so the test
    // need not name a colour for each part.
    EXPECT_EQ(memo->SynAttributes().GetLine(0), fresh.SynAttributes().GetLine(0));
}

TEST_F(DesignerToolbarsTest, F11HidesAndShowsTheInspectorAndItsSiteKeepsItsWidth)
{
    ASSERT_NE(form->Inspector(), nullptr);
    QWidget *inspector = form->Inspector()->parentWidget();
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->isVisible());
    // The inspector sits in a dock site, which keeps the width. The site is what has to remember
    // it while the inspector is hidden.
    auto *site = qobject_cast<TvdxDockSite *>(inspector->parentWidget());
    ASSERT_NE(site, nullptr);
    const int width = site->SiteSize();
    form->Workspace()->setFocus();
    QTest::keyClick(form->Workspace(), Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_FALSE(inspector->isVisible());
    // Pressed in the inspector itself it works the same.
    QTest::keyClick(form->Workspace(), Qt::Key_F11);
    QApplication::processEvents();
    ASSERT_TRUE(inspector->isVisible());
    // The width is compared after hiding and showing, since a site that is empty for a while could
    // come back with another one.
    EXPECT_EQ(site->SiteSize(), width);
    // Keys go to the control inside the inspector that last had the focus, or to the inspector
    // itself if none had it.
    QWidget *inInspector = inspector->focusWidget() ? inspector->focusWidget() : inspector;
    inInspector->setFocus();
    QTest::keyClick(inInspector, Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_FALSE(inspector->isVisible());
    // The View menu's switches show the tool windows' state.
    auto *switches = form->findChild<QMenu *>(QStringLiteral("ToolbarsCmd"));
    ASSERT_NE(switches, nullptr);
    // The signal is sent by hand because the menu is not opened here. It makes the switches take
    // over the state of the tool windows before they are read.
    emit switches->aboutToShow();
    QAction *inspectorSwitch = vdxDesignerAction(form, QStringLiteral("InspectorTBCmd"));
    ASSERT_NE(inspectorSwitch, nullptr);
    EXPECT_EQ(inspectorSwitch->text(), QStringLiteral("Object Inspector"));
    // Not checked, because the last F11 left the inspector hidden.
    EXPECT_FALSE(inspectorSwitch->isChecked());
    QAction *dataTree = vdxDesignerAction(form, QStringLiteral("DataTreeTBCmd"));
    ASSERT_NE(dataTree, nullptr);
    EXPECT_TRUE(dataTree->isChecked());
    dataTree->trigger();
    EXPECT_FALSE(form->DataTree()->parentWidget()->isVisible());
    // The switch shows a window as well as hiding it, and it works on one that F11 has hidden.
    inspectorSwitch->trigger();
    EXPECT_TRUE(inspector->isVisible());
}

TEST_F(DesignerToolbarsTest, TheStyleBoxStylesTheSelectionAndAFormatDetachesIt)
{
    TvdxStyles *styles = report->Styles();
    styles->Add()->SetName(QStringLiteral("Title"));
    styles->Add()->SetName(QStringLiteral("Body"));
    styles->Find(QStringLiteral("Title"))->Font()->SetSize(16);
    // The styles were added in code after the window opened. Selecting brings the box up to date,
    // so this comes before its entries are read.
    select({memo(1), memo(2)});
    auto *bar = form->findChild<QToolBar *>(QStringLiteral("StylesDockTB"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->parentWidget(), form->DockTop());
    QComboBox *box = toolbarBox(form, "StyleCB");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toolTip(), QStringLiteral("Style"));
    // Entry 0 stands for no style; the styles follow in the order they were added, so Title is
    // entry 1.
    EXPECT_EQ(boxItems(box), (QStringList{QStringLiteral("No style"), QStringLiteral("Title"), QStringLiteral("Body")}));
    ASSERT_TRUE(box->isEnabled());
    // The count before the change is kept, as setting up may already have left steps in the
    // buffer.
    const int steps = form->UndoBuffer()->UndoCount();
    chooseEntry(box, 1);
    EXPECT_EQ(memo(1)->Style(), QStringLiteral("Title"));
    EXPECT_EQ(memo(2)->Style(), QStringLiteral("Title"));
    EXPECT_EQ(memo(1)->Font()->Size(), 16);
    EXPECT_TRUE(form->Modified());
    // Two memos changed, but it is one step: a single Undo has to take the style from both.
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps + 1);
    select({memo(1)});
    EXPECT_EQ(box->currentText(), QStringLiteral("Title"));

    // Bold set by hand: the memo leaves its style.
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("BoldB")), Qt::LeftButton);
    EXPECT_TRUE(memo(1)->Style().isEmpty());
    // The box follows at once, without a new selection, and goes back to "No style".
    EXPECT_EQ(box->currentIndex(), 0);
    // The other memo was not selected when bold was set, so its style stays.
    EXPECT_EQ(memo(2)->Style(), QStringLiteral("Title"));

    // In style editing mode the format goes into the style instead.
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("StyleModeTB")), Qt::LeftButton);
    // The first memo has left the style, so the second is the one through which the style is now
    // edited.
    select({memo(2)});
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("ItalicB")), Qt::LeftButton);
    EXPECT_EQ(memo(2)->Style(), QStringLiteral("Title"));
    // The italic has to be in the style itself. The memo keeps the name, so others with that style
    // would get it too.
    EXPECT_TRUE(styles->Find(QStringLiteral("Title"))->Font()->Style().testFlag(TvdFont::fsItalic));
    // Switched off again, so that choosing a style below acts on the selection in the usual mode.
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("StyleModeTB")), Qt::LeftButton);

    auto again = saveAndReread();
    auto *m2 = qobject_cast<TvdxMemoView *>(again->FindObject(QStringLiteral("Memo2")));
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->Style(), QStringLiteral("Title"));
    // The style itself is saved too, not just its name in the memo, which would otherwise point to
    // nothing.
    ASSERT_NE(again->Styles()->Find(QStringLiteral("Title")), nullptr);

    // "No style" clears it.
    chooseEntry(box, 0);
    EXPECT_TRUE(memo(2)->Style().isEmpty());
    // The Report menu's Styles... opens the style editor.
    QAction *stylesCmd = vdxDesignerAction(form, QStringLiteral("ReportStylesCmd"));
    ASSERT_NE(stylesCmd, nullptr);
    EXPECT_EQ(stylesCmd->text(), QStringLiteral("Styles..."));
    auto *reportMenu = form->findChild<QMenu *>(QStringLiteral("ReportMenu"));
    ASSERT_NE(reportMenu, nullptr);
    EXPECT_TRUE(reportMenu->actions().contains(stylesCmd));
    // Earlier prompts are dropped, so the last one can come only from the command triggered below.
    ui.ClearPrompts();
    ui.OnShowModal = [](QDialog &) { return int(mrCancel); };
    stylesCmd->trigger();
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts().last().kind, QStringLiteral("ShowModal"));
}

TEST_F(DesignerToolbarsTest, UndoRefillsTheStyleBox)
{
    select({memo(1)});
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("StyleModeTB")), Qt::LeftButton);
    QToolButton *add = vdxDesignerButton(form, QStringLiteral("StyleAddTB"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QComboBox *box = toolbarBox(form, "StyleCB");
    // "No style" and the style just added. Its name is not known here and is read from the box.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(memo(1)->Style(), box->itemText(1));
    // A count of 1 means the buffer is back at the state it began with, so the loop ends there.
    // The ASSERT ends the test if a step fails, which would otherwise leave the loop running for
    // ever.
    while (form->UndoBuffer()->UndoCount() > 1)
        ASSERT_TRUE(actions->Undo());
    EXPECT_EQ(report->Styles()->Count(), 0);
    // Undo puts back the report's list of styles behind the box, which must then drop the entry of
    // the style that is gone.
    EXPECT_EQ(boxItems(box), QStringList{QStringLiteral("No style")});
}

TEST_F(DesignerToolbarsTest, AFieldDroppedFromTheDataTreeStartsWithTheLastFormat)
{
    // A data set with two fields made in code, so that the tree has something to offer. The tree
    // needs it added to the report's data sets.
    auto *set = new TvdxUserDataSet(report.get());
    set->SetName(QStringLiteral("CustomersSet"));
    set->SetUserName(QStringLiteral("Customers"));
    set->SetFields({QStringLiteral("Name"), QStringLiteral("City")});
    report->DataSets()->Add(set);
    select({memo(1)});
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("BoldB")), Qt::LeftButton);
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("TextAlignRightB")), Qt::LeftButton);
    // Asserted here because a format that never reached the first memo could not pass on to the
    // dropped one.
    ASSERT_EQ(memo(1)->HAlign(), TvdxCustomMemoView::haRight);

    // A tree of the test's own, apart from the window's, filled by hand with UpdateItems once it
    // has the report.
    TvdxDataTreeForm tree(nullptr);
    tree.SetReport(report.get());
    tree.resize(300, 400);
    tree.show();
    tree.UpdateItems();
    // The field lies below its data set in the tree, so the search has to go through all levels.
    const QList<QTreeWidgetItem *> found = tree.DataTree()->findItems(QStringLiteral("City"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    tree.DataTree()->setCurrentItem(found.first());
    TDesignerWorkspace *ws = form->Workspace();
    // A drop comes after a drag over the same point. If the workspace refuses that point, dropping
    // there means nothing, so the test stops.
    ASSERT_TRUE(ws->DataTreeDragOver(&tree, 300, 500));
    ws->DataTreeDrop(&tree, 300, 500);
    TvdxMemoView *dropped = nullptr;
    // The name of the new memo is chosen by the drop, so it is found by its data field.
    for (TvdxComponent *c : report->AllObjects())
        if (auto *m = qobject_cast<TvdxMemoView *>(c); m && m->DataField() == QLatin1String("City"))
            dropped = m;
    ASSERT_NE(dropped, nullptr);
    // Both marks of the format are checked: the font's bold and the memo's own alignment are kept
    // in different places.
    EXPECT_TRUE(dropped->Font()->Style().testFlag(TvdFont::fsBold));
    EXPECT_EQ(dropped->HAlign(), TvdxCustomMemoView::haRight);
    auto again = saveAndReread();
    auto *kept = qobject_cast<TvdxMemoView *>(again->FindObject(dropped->Name()));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->Font()->Style().testFlag(TvdFont::fsBold));
}

TEST_F(DesignerToolbarsTest, OnTheCodePageCtrlF7EvaluatesAndCtrlF5WatchesTheSelectedText)
{
    report->SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    form->SelectTab(0);
    QApplication::processEvents();
    auto *code = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_NE(code, nullptr);
    code->SetLines({QStringLiteral("begin"), QStringLiteral("  x := 1 + 2;"), QStringLiteral("end.")});
    code->SetPos(8, 2);
    // Points here are column and line, both from 1, and the end is the column after the last
    // character. In "  x := 1 + 2;" the 1 stands in column 8 and the semicolon in 13, which leaves
    // "1 + 2".
    code->SetSelStart(QPoint(8, 2));
    code->SetSelEnd(QPoint(13, 2));
    ASSERT_EQ(code->SelText(), QStringLiteral("1 + 2"));
    QString expression;
    TovScript *script = nullptr;
    int evaluations = 0;
    // The evaluation dialog is read while it is open, as it may be gone once the call returns, and
    // is then cancelled. Counting tells one opening from two or none.
    ui.OnShowModal = [&](QDialog &dialog) {
        if (auto *e = qobject_cast<TvdxEvaluateForm *>(&dialog)) {
            ++evaluations;
            expression = e->ExpressionE->text();
            script = e->FScript;
        }
        return int(mrCancel);
    };
    code->setFocus();
    QTest::keyClick(code, Qt::Key_F7, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(expression, QStringLiteral("1 + 2"));
    // The dialog must evaluate in the report's own script, where the code's variables are.
    EXPECT_EQ(script, report->Script());
    QToolButton *evaluate = vdxDesignerButton(form, QStringLiteral("EvaluateB"));
    ASSERT_NE(evaluate, nullptr);
    EXPECT_EQ(evaluate->toolTip(), QStringLiteral("Evaluate"));
    QTest::mouseClick(evaluate, Qt::LeftButton);
    EXPECT_EQ(evaluations, 2);

    QTest::keyClick(code, Qt::Key_F5, Qt::ControlModifier);
    auto *watches = form->findChild<TvdxWatchForm *>();
    ASSERT_NE(watches, nullptr);
    // One key press makes one watch, with the selected text taken over as it stands and switched
    // on.
    ASSERT_EQ(watches->Watches().size(), 1);
    EXPECT_EQ(watches->Watches()[0].expression, QStringLiteral("1 + 2"));
    EXPECT_TRUE(watches->Watches()[0].enabled);
    EXPECT_FALSE(code->IsBreakPoint(2)) << "Ctrl+F5 is not F5";
    // Elsewhere Ctrl+F7 does nothing.
    form->SelectTab(2);
    QApplication::processEvents();
    form->Workspace()->setFocus();
    // The count stays at 2: on the design page the key must not open the dialog, even though text
    // is still selected in the editor.
    QTest::keyClick(form->Workspace(), Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(evaluations, 2);
}

TEST_F(DesignerToolbarsTest, ASubreportIsNotInsertedWhilePagesMayNotBeMade)
{
    TDesignerWorkspace *ws = form->Workspace();
    TvdxComponent *band = memo(1)->Parent();
    // Draws a subreport with a click, the same way both times, so that the permission is the one
    // thing that differs.
    auto draw = [&] {
        ws->SetInsertion(&TvdxSubreport::staticMetaObject, 100, 30, 0);
        const QPoint p(300, int(band->AbsTop()) + 120);
        QMouseEvent mv(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(ws, &mv);
        QTest::mousePress(ws, Qt::LeftButton, {}, p);
        QTest::mouseRelease(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
    };
    // Collected anew at each call, so the list always shows the report as it is at that moment.
    auto subreports = [&] {
        QList<TvdxSubreport *> list;
        for (TvdxComponent *c : report->AllObjects())
            if (auto *s = qobject_cast<TvdxSubreport *>(c))
                list << s;
        return list;
    };
    const int pages = report->PagesCount();
    {
        // The restriction holds as long as this object exists. The block ends its life, which
        // allows new pages again for the second half.
        TvdxDesigner settings;
        settings.SetRestrictions({drDontCreatePage});
        draw();
        EXPECT_TRUE(subreports().isEmpty());
        EXPECT_EQ(report->PagesCount(), pages);
        // The refused insertion also puts the tool back, so the workspace is not left waiting to
        // insert what it may not.
        EXPECT_EQ(ws->Tool(), dtSelect);
        EXPECT_NE(ws->CoarseMode(), dmInsert);
        // Nothing was made, so the window must not ask to save anything.
        EXPECT_FALSE(form->Modified());
    }
    // Allowed, it gets a page of its own.
    form->SwitchToPage(qobject_cast<TvdxPage *>(report->FindObject(QStringLiteral("Page1"))));
    draw();
    ASSERT_EQ(subreports().size(), 1);
    // The subreport brings exactly one page, and that page is a different one from the page it
    // stands on.
    EXPECT_EQ(report->PagesCount(), pages + 1);
    ASSERT_NE(subreports().first()->SubPage(), nullptr);
    EXPECT_NE(subreports().first()->SubPage(), subreports().first()->Page());
}

// The Standard toolbar's buttons in their order, and toolbars that make
// room for every button: a narrow window wraps them onto further rows.
TEST_F(DesignerToolbarsTest, TheToolbarsWrapRatherThanHideTheirButtons)
{
    auto *standard = form->findChild<QToolBar *>(QStringLiteral("StandardTB"));
    ASSERT_NE(standard, nullptr);
    QStringList names;
    // Separators have no name worth reading and become a bar, so the groups are compared along
    // with the order.
    for (QAction *a : standard->actions())
        names << (a->isSeparator() ? QStringLiteral("|") : standard->widgetForAction(a)->objectName());
    EXPECT_EQ(names.join(QLatin1Char(' ')),
              QStringLiteral("NewB OpenB SaveB PreviewB | NewPageB NewDialogB DeletePageB PageSettingsB FindB | CutB "
                             "CopyB PasteB | UndoB RedoB | GroupB UngroupB | IntersectionsSelectionB | ScaleCB"));
    EXPECT_EQ(vdxDesignerButton(form, QStringLiteral("PreviewB"))->toolTip(), QStringLiteral("Preview"));

    // The order matters below: index 0 is the Standard toolbar and index 3 the Styles toolbar.
    const char *const order[] = {"StandardTB", "AlignTB", "FrameTB", "StylesDockTB", "TextTB"};
    // From wide to narrow in one window, so the toolbars have to find new rows each time and not
    // just when it opens.
    for (int width : {1361, 1024, 700}) {
        SCOPED_TRACE(width);
        form->resize(width, 768);
        QApplication::processEvents();
        QList<QToolBar *> bars;
        for (const char *name : order) {
            auto *tb = form->findChild<QToolBar *>(QString::fromLatin1(name));
            ASSERT_NE(tb, nullptr) << name;
            EXPECT_TRUE(tb->isVisible()) << name;
            // A QToolBar narrower than its size hint moves buttons behind an arrow, so this width
            // is what keeps them all in view.
            EXPECT_GE(tb->width(), tb->sizeHint().width()) << name << ": no buttons behind an extension arrow";
            EXPECT_LE(tb->geometry().right(), form->DockTop()->width()) << name;
            // Each toolbar is compared with those before it, which covers every pair once.
            for (QToolBar *other : bars)
                EXPECT_FALSE(tb->geometry().intersects(other->geometry())) << name;
            bars << tb;
        }
        EXPECT_GT(bars[3]->y(), bars[0]->y()) << "the Styles toolbar begins a row";
        EXPECT_EQ(bars[3]->x(), 0);
        // The dock has to grow with its rows, or the lowest toolbar would be cut off.
        EXPECT_GE(form->DockTop()->height(), bars.last()->geometry().bottom());
    }
    // Wide enough, the first three share a row.
    form->resize(1361, 768);
    QApplication::processEvents();
    // FrameTB is the third in the list. At this width it must go back up beside the first, so the
    // wrapping is undone when there is room.
    EXPECT_EQ(form->findChild<QToolBar *>(QStringLiteral("FrameTB"))->y(), standard->y());
}

TEST_F(DesignerToolbarsTest, TheSettingsComponentsGradientFillsTheToolbars)
{
    // The fixture's window was opened without these settings. It is deleted before the report it
    // works on, and a new one is opened once the settings exist.
    delete form;
    form = nullptr;
    report.reset();
    TvdxDesigner settings;
    settings.SetGradient(true);
    settings.SetGradientStart(0x0000FF); // red
    settings.SetGradientEnd(0xFF0000);   // blue
    open();
    for (const char *name : {"AlignTB", "ObjectsTB1"}) {
        auto *tb = form->findChild<QToolBar *>(QString::fromLatin1(name));
        ASSERT_NE(tb, nullptr) << name;
        const QImage img = tb->grab().toImage();
        // The last column is sampled, clear of the buttons, one pixel in from the upper and the
        // lower edge.
        const QColor top = img.pixelColor(img.width() - 1, 1);
        const QColor bottom = img.pixelColor(img.width() - 1, img.height() - 2);
        // A clear margin is asked for instead of exact colours, since one pixel in from the edge
        // the gradient has already begun to change.
        EXPECT_GT(top.red(), top.blue() + 100) << name;
        EXPECT_GT(bottom.blue(), bottom.red() + 100) << name;
    }
}

// The script's own file: the dialogs offer the report language's files first
// and a name without extension takes the language's.
TEST_F(DesignerToolbarsTest, TheScriptFileDialogsFollowTheLanguage)
{
    report->SetScriptLanguage(QStringLiteral("D++Edirud"));
    form->SelectTab(0);
    QApplication::processEvents();
    form->CodeWindow()->SetLines({QStringLiteral("{"), QStringLiteral("  x = 1;"), QStringLiteral("}")});
    ui.ClearPrompts();
    // The file dialog is answered with a name without extension; the file opened below shows that
    // ".cpp" was added.
    ui.QueueText(dir.file(QStringLiteral("script")));
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("SaveScriptB")), Qt::LeftButton);
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts().last().kind, QStringLiteral("SaveFileName"));
    // The C++ files must stand before the Pascal files in the filter, because the report's
    // language decides which comes first.
    EXPECT_TRUE(ui.Prompts().last().text.contains(QStringLiteral("|C++ files (*.cpp)|*.cpp|Pascal files (*.pas)|*.pas|")))
        << ui.Prompts().last().text.toStdString();
    QFile saved(dir.file(QStringLiteral("script.cpp")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The lines are joined with single line breaks and none follows the last, so loading the file
    // gives back three lines and not four.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("{\n  x = 1;\n}"));
    saved.close();

    // A write that cannot happen says so.
    ui.ClearPrompts();
    // The folder does not exist, so the name is accepted by the dialog but the file cannot be
    // written.
    ui.QueueText(dir.file(QStringLiteral("no/such/folder/script.cpp")));
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("SaveScriptB")), Qt::LeftButton);
    // Exactly two prompts: the file dialog, then the message. That is why the list was cleared
    // before the click.
    ASSERT_EQ(ui.Prompts().size(), 2);
    EXPECT_EQ(ui.Prompts().last().kind, QStringLiteral("MessageBox"));

    // Opening it brings the text back into the editor.
    form->CodeWindow()->SetLines({QStringLiteral("other")});
    ui.QueueText(dir.file(QStringLiteral("script.cpp")));
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("OpenScriptB")), Qt::LeftButton);
    EXPECT_EQ(form->CodeWindow()->Lines().join(QLatin1Char('\n')), QStringLiteral("{\n  x = 1;\n}"));
    // Loading a script replaces the report's code, so it counts as a change to be saved.
    EXPECT_TRUE(form->Modified());
}

} // namespace DesignerToolbarsTest_cpp

#include "DesignerToolbarsTest.moc"
