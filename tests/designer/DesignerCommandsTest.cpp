// The designer window's editing and arranging commands, offscreen over a
// real report read from a template file: the alignment palette, z-order,
// pages, undo and redo with their captions, paste that follows the mouse,
// pictures through undo, and the settings component's say on closing.
#include "DesignerCommandsFixture.h"
#include "designer/DesignerTestSupport.h"


#include <QClipboard>

namespace DesignerCommandsTest_cpp {

using DesignerCommandsTest = DesignerCommandsFixture;

TEST_F(DesignerCommandsTest, AlignLeftOfASingleObjectDoesNothing)
{
    select({memo(1)});
    // The first selected object is the reference, so with Memo1 alone nothing is left to move. The
    // command reports false and the design stays unmodified.
    EXPECT_FALSE(actions->Align(A::acAlignLefts));
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(memo(1)->Left(), 10);
}

TEST_F(DesignerCommandsTest, AlignmentPaletteMovesAndSizesByTheFirstSelectedObject)
{
    // Memo4 cannot move or size: it stays where it is in every case.
    struct Case {
        A::TvdxAlignCommand command;
        long double left2, top2, width2, height2;
    };
    // Expected bounds of Memo2, which starts at 40,10 30x10. Memo1 is 10,5 50x20, so its right
    // edge is 60, its bottom 25 and its centre 35,15. Aligning rights gives 60 - 30 = 30,
    // horizontal centres 35 - 15 = 20, bottoms 25 - 10 = 15. Vertical centres give 15 - 5 = 10,
    // where Memo2 already stands, and the command still returns true.
    const Case cases[] = {
        {A::acAlignLefts, 10, 10, 30, 10},       {A::acAlignRights, 30, 10, 30, 10},
        {A::acAlignHorzCenters, 20, 10, 30, 10}, {A::acAlignTops, 40, 5, 30, 10},
        {A::acAlignBottoms, 40, 15, 30, 10},     {A::acAlignVertCenters, 40, 10, 30, 10},
        {A::acSameWidth, 40, 10, 50, 10},        {A::acSameHeight, 40, 10, 30, 20},
    };
    for (const Case &c : cases) {
        // Names the command in a failure message, since the cases share the same checks.
        SCOPED_TRACE(QMetaEnum::fromType<A::TvdxAlignCommand>().valueToKey(c.command));
        // Each case starts from the same bounds; otherwise the result of one command would feed
        // the next and the table would not hold.
        memo(2)->SetBounds(40, 10, 30, 10);
        memo(4)->SetBounds(70, 0, 10, 10);
        memo(4)->SetRestrictions(TvdxComponent::TvdxRestrictions(TvdxComponent::rfDontMove | TvdxComponent::rfDontSize));
        // The order matters: Memo1 comes first and so sets the edges and sizes the others take.
        select({memo(1), memo(2), memo(4)});
        EXPECT_TRUE(actions->Align(c.command));
        EXPECT_DOUBLE_EQ(double(memo(2)->Left()), double(c.left2));
        EXPECT_DOUBLE_EQ(double(memo(2)->Top()), double(c.top2));
        EXPECT_DOUBLE_EQ(double(memo(2)->Width()), double(c.width2));
        EXPECT_DOUBLE_EQ(double(memo(2)->Height()), double(c.height2));
        EXPECT_EQ(memo(4)->Left(), 70);
        EXPECT_EQ(memo(4)->Top(), 0);
        EXPECT_EQ(memo(4)->Width(), 10);
        EXPECT_TRUE(form->Modified());
    }
    // What the commands did is what the file keeps.
    auto again = saveAndReread();
    auto *m2 = qobject_cast<TvdxMemoView *>(again->FindObject(QStringLiteral("Memo2")));
    ASSERT_NE(m2, nullptr);
    // The same height case ran last, so Memo2 is saved 20 high, the height of Memo1.
    EXPECT_EQ(m2->Height(), 20);
}

TEST_F(DesignerCommandsTest, SpaceHorizontallyOrdersByPositionAsANumber)
{
    // By position the order is Memo1 at 5, Memo3 at 40, Memo2 at 100, which differs from the order
    // of selection. Sorted as text, 100 would come before 40 and 5.
    memo(1)->SetLeft(5);
    memo(2)->SetLeft(100);
    memo(3)->SetLeft(40);
    select({memo(1), memo(2)});
    EXPECT_FALSE(actions->Align(A::acSpaceHorz)); // two objects: nothing to space
    select({memo(1), memo(2), memo(3)});
    EXPECT_TRUE(actions->Align(A::acSpaceHorz));
    // The outer two stay and the middle one takes an even step between left edges: 5 + (100 - 5) /
    // 2 = 52.5. Widths play no part in this.
    EXPECT_DOUBLE_EQ(double(memo(3)->Left()), 52.5);
    EXPECT_EQ(memo(1)->Left(), 5);
    EXPECT_EQ(memo(2)->Left(), 100);

    // Negative positions: -10 comes before -5 (a text order would not).
    memo(1)->SetLeft(-5);
    // Now Memo3 at -10 and Memo2 at 20 are the outer objects and Memo1 at -5 lies between them, so
    // it moves to -10 + 30 / 2 = 5.
    memo(2)->SetLeft(20);
    memo(3)->SetLeft(-10);
    select({memo(1), memo(2), memo(3)});
    EXPECT_TRUE(actions->Align(A::acSpaceHorz));
    EXPECT_DOUBLE_EQ(double(memo(1)->Left()), 5);
    EXPECT_EQ(memo(3)->Left(), -10);
}

TEST_F(DesignerCommandsTest, FitToGridRoundsToTheGridAndKeepsSizesAboveZero)
{
    form->SetGridSize(2, 10);
    form->SetUnits(duPixels);
    // The roundings below count in steps of 10, so the test stops here if the workspace uses
    // another grid.
    ASSERT_EQ(form->Workspace()->GridX(), 10);
    // Left 14 is 1.4 steps and goes down to 10, height 26 is 2.6 steps and goes up to 30. Width 3
    // would round to zero, so it is held at one step, 10.
    memo(1)->SetBounds(14, 5, 3, 26);
    memo(2)->SetBounds(25, 10, 30, 10);
    memo(3)->SetRestrictions(TvdxComponent::TvdxRestrictions(TvdxComponent::rfDontModify));
    select({memo(1), memo(2), memo(3)});
    EXPECT_TRUE(actions->Align(A::acSetToGrid));
    EXPECT_EQ(memo(1)->Left(), 10);
    EXPECT_EQ(memo(1)->Width(), 10);
    EXPECT_EQ(memo(1)->Height(), 30);
    EXPECT_EQ(memo(2)->Left(), 20); // 2.5 grid steps: halves go to the even step
    EXPECT_EQ(memo(3)->Left(), 100);
}

TEST_F(DesignerCommandsTest, BringToFrontAndSendToBackReorderButSkipFixedObjects)
{
    TvdxComponent *band = memo(1)->Parent();
    // A memo that may not move also keeps its place in the z-order, which is its index in the
    // band's object list.
    memo(2)->SetRestrictions(TvdxComponent::TvdxRestrictions(TvdxComponent::rfDontMove));
    select({memo(2)});
    actions->BringToFront();
    // Memo2 stays second, yet the command still ends by replacing the selection with the page.
    // That is why the next steps select again.
    EXPECT_EQ(band->Objects().IndexOf(memo(2)), 1);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), form->Page());
    select({memo(1)});
    actions->BringToFront();
    // The front is the end of the list: the order is now Memo2, Memo3, Memo4, Memo1.
    EXPECT_EQ(band->Objects().IndexOf(memo(1)), 3);
    select({memo(3)});
    actions->SendToBack();
    // The back is index 0, so the order becomes Memo3, Memo2, Memo4, Memo1. The reread file is
    // checked at both ends of that list.
    EXPECT_EQ(band->Objects().IndexOf(memo(3)), 0);
    auto again = saveAndReread();
    auto *b2 = qobject_cast<TvdxComponent *>(again->FindObject(QStringLiteral("MasterData1")));
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->Objects().Items(0)->Name(), QStringLiteral("Memo3"));
    EXPECT_EQ(b2->Objects().Items(3)->Name(), QStringLiteral("Memo1"));
}

TEST_F(DesignerCommandsTest, SelectAllTakesTheBandsObjectsOrThePagesBands)
{
    select({memo(2)});
    actions->SelectAll();
    // With a memo selected the command takes all the objects of its band, Memo2 and its three
    // siblings.
    EXPECT_EQ(form->SelectedObjects()->Count(), 4);
    // With the page selected it takes the bands and leaves out the memos on them.
    select({form->Page()});
    actions->SelectAll();
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0)->Name(), QStringLiteral("MasterData1"));
    // A band without objects keeps the selection.
    auto *empty = qobject_cast<TvdxBand *>(actions->InsertBand(2));
    ASSERT_NE(empty, nullptr);
    // Nothing on the band can be selected, and the command must not answer that with an empty
    // selection.
    select({empty});
    actions->SelectAll();
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), empty);
}

TEST_F(DesignerCommandsTest, NewDialogAndDeletePage)
{
    // Deleting is offered while a page can be spared, so it is off now, on once the dialog exists,
    // and off again after the dialog is gone.
    EXPECT_FALSE(actionEnabled("DeletePageCmd")); // data page and one report page
    const int tabs = form->Tabs()->count();
    TvdxDialogPage *dialog = actions->NewDialog();
    ASSERT_NE(dialog, nullptr);
    // Position and size a new dialog page starts with.
    EXPECT_EQ(dialog->Left(), 265);
    EXPECT_EQ(dialog->Top(), 150);
    EXPECT_EQ(dialog->Width(), 300);
    EXPECT_EQ(dialog->Height(), 200);
    EXPECT_EQ(form->Page(), dialog);
    EXPECT_EQ(form->Tabs()->count(), tabs + 1);
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(actionEnabled("DeletePageCmd"));
    // The palette offers no drawing tools on a dialog page.
    QToolButton *hand = vdxDesignerButton(form, QStringLiteral("HandToolB"));
    ASSERT_NE(hand, nullptr);
    // The palette is checked after pending events have run, so that a delayed update of the
    // buttons counts too.
    QApplication::processEvents();
    EXPECT_FALSE(hand->isVisible());
    // The name is copied because the dialog pointer must not be used once the page is deleted.
    const QString name = dialog->Name();
    EXPECT_TRUE(actions->DeletePage());
    EXPECT_EQ(report->FindObject(name), nullptr);
    EXPECT_EQ(form->Tabs()->count(), tabs);
    // Back to the data page and one report page, so a second call refuses.
    EXPECT_FALSE(actions->DeletePage());
}

TEST_F(DesignerCommandsTest, UndoAndRedoCaptionsCountTheSteps)
{
    // The loaded design is itself the first entry of the undo buffer. A count of 1 therefore means
    // nothing to undo, and the caption shows the count less one.
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 1);
    EXPECT_FALSE(actionEnabled("UndoCmd"));
    // Whole templates are compared as text, so an undo that missed any saved property would show
    // up here.
    const QString loaded = templateText();
    select({memo(1), memo(2)});
    actions->Align(A::acAlignLefts);
    const QString changed = templateText();
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 2);
    EXPECT_EQ(actionText("UndoCmd"), QStringLiteral("Undo (1)"));
    EXPECT_EQ(actionText("RedoCmd"), QStringLiteral("Redo (0)"));
    EXPECT_TRUE(actionEnabled("UndoCmd"));
    // Ctrl+Z on the page, as a person would press it.
    form->Workspace()->setFocus();
    QTest::keyClick(form->Workspace(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(templateText(), loaded);
    // The undone step moves from one buffer to the other: undo goes from 2 to 1 and redo from 0 to
    // 1.
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 1);
    EXPECT_EQ(form->UndoBuffer()->RedoCount(), 1);
    EXPECT_EQ(actionText("UndoCmd"), QStringLiteral("Undo (0)"));
    EXPECT_EQ(actionText("RedoCmd"), QStringLiteral("Redo (1)"));
    EXPECT_TRUE(actions->Redo());
    EXPECT_EQ(templateText(), changed);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 2);
    // A change after an undo clears redo.
    EXPECT_TRUE(actions->Undo());
    // Memo3 has its top at 30 and Memo4 at 0, so aligning tops is a real change. It follows an
    // undo, so the step waiting in redo is dropped.
    select({memo(3), memo(4)});
    actions->Align(A::acAlignTops);
    EXPECT_EQ(form->UndoBuffer()->RedoCount(), 0);
    // Saving adds no step.
    const int steps = form->UndoBuffer()->UndoCount();
    ASSERT_TRUE(form->SaveFile(false));
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps);
    EXPECT_FALSE(form->Modified());
    // With one alignment since loading, steps is 2 and the caption reads Undo (1), the same as
    // before the save.
    EXPECT_EQ(actionText("UndoCmd"), QStringLiteral("Undo (%1)").arg(steps - 1));
}

TEST_F(DesignerCommandsTest, CodeTypedBeforeAnUndoComesBackWithTheRedo)
{
    select({memo(1), memo(2)});
    // Gives the undo below a step to take back.
    actions->Align(A::acAlignLefts);
    form->SelectTab(0);
    QApplication::processEvents();
    const QStringList typed{QStringLiteral("begin"), QStringLiteral("  ShowMessage('typed');"), QStringLiteral("end.")};
    // The lines arrive after the alignment, so a redo that merely restored the design as the
    // alignment left it would lose them.
    form->CodeWindow()->SetLines(typed);
    form->SelectTab(2);
    QApplication::processEvents();
    ASSERT_TRUE(actions->Undo());
    ASSERT_TRUE(actions->Redo());
    // Both places that hold the code are checked, the editor window and the report's script,
    // because the redo has to bring them back in agreement.
    EXPECT_EQ(form->CodeWindow()->Lines(), typed);
    EXPECT_EQ(report->ScriptText(), typed);
}

TEST_F(DesignerCommandsTest, PastedObjectsFollowTheMouseUntilDropped)
{
    select({memo(1)});
    form->Workspace()->setFocus();
    // Copy and paste go through the keyboard here, while the tests below call the actions
    // directly.
    QTest::keyClick(form->Workspace(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(form->Workspace(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    // The pasted memo already belongs to the report while it follows the mouse; only its final
    // place is open.
    EXPECT_EQ(memoCount(), 5);
    EXPECT_TRUE(form->Workspace()->IsSimulatingMove());
    EXPECT_FALSE(form->Modified()); // the change waits for the drop
    const QPoint drop(300, 260);
    QMouseEvent mv(QEvent::MouseMove, drop, form->Workspace()->mapToGlobal(drop), Qt::NoButton, Qt::NoButton, {});
    // sendEvent delivers the move at once, so the event can live on the stack. No button is held:
    // the objects follow a plain move and the click drops them.
    QApplication::sendEvent(form->Workspace(), &mv);
    QTest::mouseClick(form->Workspace(), Qt::LeftButton, {}, QPoint(300, 260));
    QApplication::processEvents();
    EXPECT_FALSE(form->Workspace()->IsSimulatingMove());
    EXPECT_TRUE(form->Modified());
    // The drop settles the memo that was pasted and adds no second one.
    EXPECT_EQ(memoCount(), 5);
    auto again = saveAndReread();
    int memos = 0;
    for (TvdxComponent *c : again->AllObjects())
        if (qobject_cast<TvdxMemoView *>(c))
            ++memos;
    EXPECT_EQ(memos, 5);
}

TEST_F(DesignerCommandsTest, APasteDroppedWhereItAppearedStillCountsAsAChange)
{
    select({memo(3)});
    actions->Copy();
    actions->Paste();
    ASSERT_TRUE(form->Workspace()->IsSimulatingMove());
    const int steps = form->UndoBuffer()->UndoCount();
    // No mouse move comes before this click, so the memo is dropped where it appeared. The paste
    // must still be recorded, although the drop changed no position.
    QTest::mouseClick(form->Workspace(), Qt::LeftButton, {}, QPoint(300, 200));
    QApplication::processEvents();
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps + 1);
    // Undo takes the pasted memo away again.
    EXPECT_TRUE(actions->Undo());
    EXPECT_EQ(memoCount(), 4);
}

TEST_F(DesignerCommandsTest, EscapeWhilePastedObjectsFollowTheMouseDeletesThem)
{
    int inserted = 0;
    // The settings component is alive only within this test, and the window finds it without being
    // handed a pointer. Its handler captures inserted by reference, so inserted is declared first
    // and outlives it.
    TvdxDesigner settings;
    settings.OnInsertObject = [&](QObject *sender) {
        if (qobject_cast<TvdxMemoView *>(sender))
            ++inserted;
    };
    select({memo(2)});
    actions->Copy();
    actions->Paste();
    // The handler runs at the paste and not at the drop, so an insertion is announced even if
    // Escape then takes it back.
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(memoCount(), 5);
    QTest::keyClick(form->Workspace(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(memoCount(), 4);
    EXPECT_FALSE(form->Workspace()->IsSimulatingMove());
}

TEST_F(DesignerCommandsTest, APictureChangedThenUndoneComesBackFromTheCache)
{
    auto *pic = new TvdxPictureView(memo(1)->Parent());
    pic->SetName(QStringLiteral("Picture1"));
    pic->SetBounds(200, 10, 40, 40);
    TBitmap first(4, 3);
    pic->Picture()->SetGraphic(&first);
    // The picture was added behind the window's back. Reloading makes the design with the 4x3
    // picture the first undo entry, so the undo below has that state to return to.
    form->ReloadReport();
    ASSERT_EQ(form->UndoBuffer()->UndoCount(), 1);
    // Another picture: the change the user makes.
    TBitmap second(7, 5);
    pic->Picture()->SetGraphic(&second);
    // Tells the window of a change made directly on the object, which stores the second undo
    // entry.
    form->ObjectModified(nullptr);
    ASSERT_EQ(form->UndoBuffer()->UndoCount(), 2);
    EXPECT_TRUE(actions->Undo());
    // The undo may have replaced the objects, so the picture is looked up by name again and pic is
    // not used from here on. The same holds after the redo.
    auto *back = qobject_cast<TvdxPictureView *>(report->FindObject(QStringLiteral("Picture1")));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Picture()->Graphic(), nullptr);
    EXPECT_FALSE(back->Picture()->Graphic()->Empty());
    // The sizes tell the pictures apart: 4x3 is the first, 7x5 the second.
    EXPECT_EQ(back->Picture()->Graphic()->Width(), 4);
    EXPECT_EQ(back->Picture()->Graphic()->Height(), 3);
    EXPECT_TRUE(actions->Redo());
    back = qobject_cast<TvdxPictureView *>(report->FindObject(QStringLiteral("Picture1")));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Picture()->Graphic(), nullptr);
    EXPECT_EQ(back->Picture()->Graphic()->Width(), 7);
}

TEST_F(DesignerCommandsTest, APastedPictureKeepsItsPicture)
{
    auto *pic = new TvdxPictureView(memo(1)->Parent());
    pic->SetName(QStringLiteral("Picture1"));
    pic->SetBounds(200, 10, 40, 40);
    TBitmap bmp(6, 2);
    pic->Picture()->SetGraphic(&bmp);
    form->ReloadReport();
    // Fetched again after the reload, so the pointer belongs to the objects the window now shows.
    auto *p = qobject_cast<TvdxPictureView *>(report->FindObject(QStringLiteral("Picture1")));
    ASSERT_NE(p, nullptr);
    select({p});
    actions->Copy();
    actions->Paste();
    TvdxPictureView *copy = nullptr;
    // The copy cannot share the name Picture1, so it is found as the one picture view that is not
    // the original.
    for (TvdxComponent *c : report->AllObjects())
        if (auto *v = qobject_cast<TvdxPictureView *>(c); v && v != p)
            copy = v;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->Picture()->Graphic(), nullptr);
    EXPECT_EQ(copy->Picture()->Graphic()->Width(), 6);
}

TEST_F(DesignerCommandsTest, ClosingUnderDontSaveReportAsksNothing)
{
    TvdxDesigner settings;
    settings.SetRestrictions({drDontSaveReport});
    select({memo(1), memo(2)});
    actions->Align(A::acAlignLefts);
    ASSERT_TRUE(form->Modified());
    // Forgets earlier prompts, so that what is checked below can come from closing alone.
    ui.ClearPrompts();
    // Modified changes would normally call for a question. Here the window closes at once, and
    // since FreeOnClose is off the fixture still deletes it.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

// A template that inherits the fixture's: Memo1 and Memo2 moved, Memo1's
// font changed, and a memo of its own on the band.
TEST_F(DesignerCommandsTest, ResetToParentObjectTakesTheAncestorsValuesBack)
{
    // Not inherited: the commands stay hidden and change nothing.
    select({memo(1)});
    QAction *reset = vdxDesignerAction(form, QStringLiteral("RevertInheritedMI"));
    QAction *resetAll = vdxDesignerAction(form, QStringLiteral("RevertInheritedChildMI"));
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(resetAll, nullptr);
    EXPECT_EQ(reset->text(), QStringLiteral("Reset to Parent object"));
    EXPECT_EQ(resetAll->text(), QStringLiteral("Reset to Parent object with childs"));
    EXPECT_FALSE(reset->isVisible());
    EXPECT_FALSE(actions->RevertInherited(false));
    EXPECT_FALSE(form->Modified());

    const QString child = dir.file(QStringLiteral("child.vd3"));
    // Read from the ancestor now, because this report is gone by the time the reset is checked.
    const int ancestorFontSize = memo(1)->Font()->Size();
    {
        TvdxReport r;
        // The report gets its own file name before the parent is named without a directory; the
        // assertion below confirms that the parent was found and loaded.
        r.SetFileName(child);
        r.SetParentReport(QStringLiteral("commands.vd3"));
        ASSERT_NE(r.ParentReportObject(), nullptr);
        auto *m1 = qobject_cast<TvdxMemoView *>(r.FindObject(QStringLiteral("Memo1")));
        auto *m2 = qobject_cast<TvdxMemoView *>(r.FindObject(QStringLiteral("Memo2")));
        ASSERT_TRUE(m1 && m2);
        m1->SetLeft(300);
        m1->Font()->SetSize(ancestorFontSize + 10);
        m2->SetLeft(200);
        // Created for the child report itself and then placed on the inherited band, so the
        // ancestor has no object to match it.
        auto *own = new TvdxMemoView(&r);
        own->SetParent(m1->Parent());
        own->SetName(QStringLiteral("Own1"));
        own->SetBounds(500, 5, 40, 20);
        r.SaveToFile(child);
    }
    // The window goes before the report it shows, and form is cleared so that TearDown does not
    // delete it twice should open fail.
    delete form;
    form = nullptr;
    report.reset();
    open(child);
    // Proves that the child's own value overrides the ancestor's 10 after loading; without that
    // the resets would have nothing to take back.
    ASSERT_EQ(memo(1)->Left(), 300);
    // The actions belong to the window, so the earlier pointers are stale and are fetched again
    // from the new one.
    reset = vdxDesignerAction(form, QStringLiteral("RevertInheritedMI"));
    resetAll = vdxDesignerAction(form, QStringLiteral("RevertInheritedChildMI"));
    auto *own = qobject_cast<TvdxComponent *>(report->FindObject(QStringLiteral("Own1")));
    ASSERT_NE(own, nullptr);
    select({own});
    // Visibility depends on the report having a parent, enabling on the selected object having a
    // counterpart there.
    EXPECT_TRUE(reset->isVisible());
    EXPECT_FALSE(reset->isEnabled()) << "an object of the inheriting template has no parent object";
    select({memo(1)});
    EXPECT_TRUE(reset->isEnabled());
    const int steps = form->UndoBuffer()->UndoCount();
    reset->trigger();
    // Left goes from 300 to 10 and the font loses its extra 10, both in one undo step.
    EXPECT_EQ(memo(1)->Left(), 10);
    EXPECT_EQ(memo(1)->Font()->Size(), ancestorFontSize);
    EXPECT_EQ(memo(2)->Left(), 200) << "only the selected object";
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps + 1);

    // The band without and with its objects.
    TvdxComponent *band = memo(2)->Parent();
    select({band});
    reset->trigger();
    // Resetting the band alone leaves the memos on it as they are, so Memo2 keeps the 200 of the
    // child template.
    EXPECT_EQ(memo(2)->Left(), 200);
    select({band});
    resetAll->trigger();
    // With childs the reset reaches Memo2, which returns to the ancestor's 40.
    EXPECT_EQ(memo(2)->Left(), 40);
    ASSERT_NE(report->FindObject(QStringLiteral("Own1")), nullptr) << "its own objects stay";
    auto again = saveAndReread();
    auto *m2 = qobject_cast<TvdxMemoView *>(again->FindObject(QStringLiteral("Memo2")));
    auto *m1 = qobject_cast<TvdxMemoView *>(again->FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(m1->Left(), 10);
    EXPECT_EQ(m2->Left(), 40);
    EXPECT_NE(again->FindObject(QStringLiteral("Own1")), nullptr);
    // Undo brings the moved memo back.
    EXPECT_TRUE(actions->Undo());
    // One undo takes back the last reset only, and the save in between does not get in its way.
    EXPECT_EQ(memo(2)->Left(), 200);
}

// One report page with a memo reading "Opened" in a window of its own;
// the memo then reads "Changed", a change the window has taken.
// With a second memo added, the change is more than values of objects that
// stay: an undo reads the snapshot anew.
TvdxDesignerForm *openChangedMemo(TvdxReport &report, bool previewDesigner, bool addMemo = false)
{
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    auto *memo = new TvdxMemoView(page);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 10, 100, 20);
    memo->SetText(QStringLiteral("Opened"));
    auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, &report, previewDesigner);
    // The caller owns the window and must delete it before the report goes out of scope.
    form->FreeOnClose = false;
    form->show();
    QApplication::processEvents();
    // Set after the window has taken its first snapshot, so the undo buffer holds Opened and then
    // Changed.
    memo->SetText(QStringLiteral("Changed"));
    if (addMemo) {
        // Added to the page the window shows, after Memo1, which therefore stays the memo that
        // shownMemoText finds first.
        auto *second = new TvdxMemoView(form->Page());
        second->SetName(QStringLiteral("Memo2"));
        second->SetBounds(10, 40, 100, 20);
    }
    // Records the change as the second undo entry; the tests check for a count of 2.
    form->ObjectModified(nullptr);
    return form;
}

// The text of the shown page's memo.
QString shownMemoText(TvdxDesignerForm *form)
{
    // A window without a page gives an empty list and so the text for none, which lets a failed
    // undo show as a mismatch instead of a crash.
    for (TvdxComponent *c : form->Page() ? form->Page()->GetAllObjects() : QList<TvdxComponent *>())
        if (auto *m = qobject_cast<TvdxMemoView *>(c))
            return m->Text().trimmed();
    return QStringLiteral("<none>");
}

// A window that edits one page in place: undo and redo replace the page, and
// the window's settings (the seven restrictions) go with it.
TEST(DesignerPreviewPage, UndoAndRedoReplaceTheEditedPage)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider provider(&ui);
    TvdxReport report;
    // The window makes a settings component of its own when none is live, so the test must start
    // without one.
    ASSERT_EQ(TvdxDesigner::Live(), nullptr);
    TvdxDesignerForm *form = openChangedMemo(report, true);
    ASSERT_NE(TvdxDesigner::Live(), nullptr);
    // CheckOp answers whether the operation is allowed: creating pages is refused in this mode,
    // inserting objects is not.
    EXPECT_FALSE(TvdxDesigner::CheckOp(drDontCreatePage));
    EXPECT_TRUE(TvdxDesigner::CheckOp(drDontInsertObject));
    ASSERT_NE(form->Page(), nullptr);
    const int pages = report.PagesCount();
    ASSERT_EQ(form->UndoBuffer()->UndoCount(), 2);
    ASSERT_TRUE(form->UndoCmd()) << (ui.Prompts().isEmpty() ? "" : ui.Prompts().last().text.toStdString());
    EXPECT_EQ(shownMemoText(form), QStringLiteral("Opened"));
    // The page is exchanged for the restored one; a larger count would mean the old page had
    // stayed in the report.
    EXPECT_EQ(report.PagesCount(), pages);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 1);
    EXPECT_EQ(form->UndoBuffer()->RedoCount(), 1);
    ASSERT_TRUE(form->RedoCmd());
    EXPECT_EQ(shownMemoText(form), QStringLiteral("Changed"));
    for (TvdxComponent *c : form->Page()->GetAllObjects())
        EXPECT_TRUE(form->Objects().contains(c)) << "the views show the new page";
    delete form;
    EXPECT_EQ(TvdxDesigner::Live(), nullptr) << "no settings component before, none after";
}

TEST_F(DesignerCommandsTest, ClipboardTextThatCannotBePastedChangesNothingAndSaysWhy)
{
    // The state that each refused paste must leave untouched.
    const QString before = templateText();
    const int steps = form->UndoBuffer()->UndoCount();
    // An unfinished tag, an unknown class, a page and a whole report where objects are expected,
    // and a position that is not a number.
    const char *const bodies[] = {"<TvdxMemoView Name=\"A\"", "<TvdxNoSuchView Name=\"B\"/>",
                                  "<TvdxReportPage Name=\"P\"/><TvdxReport Name=\"R\"/>",
                                  "<TvdxMemoView Name=\"N\" Left=\"nan\"/>"};
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // The heading is the same for every body, so the differences lie in what follows it.
        QApplication::clipboard()->setText(QStringLiteral("#VD3 clipboard#\n\r") + QString::fromLatin1(body));
        // Cleared in each round, so the message found below belongs to this body.
        ui.ClearPrompts();
        select({memo(1)});
        form->Workspace()->setFocus();
        QTest::keyClick(form->Workspace(), Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(templateText(), before);
        EXPECT_FALSE(form->Modified());
        EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps);
        EXPECT_FALSE(form->Workspace()->IsSimulatingMove());
        ASSERT_FALSE(ui.Prompts().isEmpty()) << "the window says why";
        EXPECT_FALSE(ui.Prompts().last().text.isEmpty());
    }
    // After all that a good paste still works and follows the mouse.
    select({memo(2)});
    actions->Copy();
    actions->Paste();
    // A refused paste must leave nothing behind that would block the next one.
    EXPECT_TRUE(form->Workspace()->IsSimulatingMove());
    EXPECT_EQ(memoCount(), 5);
}

TEST(DesignerUndoFailure, AFailedUndoPutsTheDesignBackAndSaysSo)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider provider(&ui);
    FaultyUndoReport report;
    // The second memo makes the undo load a snapshot; without it the undo could restore values in
    // place and never meet the failure.
    TvdxDesignerForm *form = openChangedMemo(report, false, true);
    ASSERT_EQ(form->UndoBuffer()->UndoCount(), 2);
    // Set once and not reset by the test, yet the second undo below is expected to succeed.
    report.FailLoad = true;
    ui.ClearPrompts();
    EXPECT_FALSE(form->UndoCmd());
    EXPECT_EQ(shownMemoText(form), QStringLiteral("Changed")) << "the design before the failed undo";
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_TRUE(ui.Prompts().last().text.contains(QStringLiteral("broken snapshot")))
        << ui.Prompts().last().text.toStdString();
    // The failed step stays available: nothing has moved to redo, so the user can try the undo
    // again.
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 2);
    EXPECT_EQ(form->UndoBuffer()->RedoCount(), 0);
    ASSERT_NE(form->Page(), nullptr);
    // Restoring the design may create new objects, and the window must list those and not the ones
    // it held before.
    for (TvdxComponent *c : form->Page()->GetAllObjects())
        EXPECT_TRUE(form->Objects().contains(c)) << "the views show the restored objects";
    // The second attempt shows that the buffer survived the failure and still leads back to the
    // opened design.
    ASSERT_TRUE(form->UndoCmd());
    EXPECT_EQ(shownMemoText(form), QStringLiteral("Opened"));
    delete form;
}
} // namespace DesignerCommandsTest_cpp
