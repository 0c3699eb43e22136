// Mouse and keyboard editing on the design surface, driven by real Qt events
// on the widget: grid snapping and its carry, Alt, handles, rubber band,
// insertion, arrow keys; one OnModify per gesture.
#include "WorkspaceTestSupport.h"

#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "objects/table/vdxTableCell.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxDMPClass.h"

#include <QTest>
#include <cmath>

namespace {

class WorkspaceEditingTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // The header is 30 grid steps high (30 * 3.77953 = 113.3859) and Memo1 is 25 steps wide
        // and 5 high, so a change by whole steps is easy to tell from one that ignores the grid.
        header = band<TvdxPageHeader>(QStringLiteral("PageHeader1"), 0, 113.3859L);
        m1 = memo(header, QStringLiteral("Memo1"), 37.7953L, 37.7953L, 94.48825L, 18.89765L);
        reload();
        ws->show();
    }
    // Absolute workspace pixel of a point in report units (scale 1).
    static QPoint px(long double x, long double y) { return QPoint(int(std::lround(x)), int(std::lround(y))); }
    void press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(ws, Qt::LeftButton, m, p); }
    // Builds the move event by hand so that its held buttons agree with the workspace: the left
    // button counts as down between press() and release(), and as up while hovering.
    void move(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QMouseEvent e(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton,
                      ws->IsMouseDown() ? Qt::LeftButton : Qt::NoButton, m);
        QApplication::sendEvent(ws, &e);
    }
    void release(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(ws, Qt::LeftButton, m, p); }

    TvdxPageHeader *header = nullptr;
    TvdxMemoView *m1 = nullptr;
};

// Distance is counted from the press in whole grid steps, and what falls short of a step is kept
// for the next move, so a slow drag gets as far as a quick one.
TEST_F(WorkspaceEditingTest, GridStepsCountOnlyWhenReachedAndTheRestCarries)
{
    const long double left0 = m1->Left();
    // 20 right of and 5 below the corner is inside Memo1 but off its edges, so the press moves the
    // object and does not size it.
    const QPoint start = px(m1->AbsLeft() + 20, m1->AbsTop() + 5);
    move(start);
    press(start);
    ASSERT_EQ(ws->Mode(), dmMove);
    move(start + QPoint(3, 0));
    EXPECT_DOUBLE_EQ(double(m1->Left()), double(left0)) << "3 px is less than a 1 mm step";
    // This is one pixel beyond the last move. It completes a step only together with the 3 px
    // before it: 3 + 1 = 4 is just over 3.77953.
    move(start + QPoint(4, 0));
    EXPECT_NEAR(double(m1->Left()), double(left0 + 3.77953L), 1e-9);
    // 0.22047 carried: 7.6 px is two steps only because the remainder was kept.
    move(start + QPoint(8, 0));
    EXPECT_NEAR(double(m1->Left()), double(left0 + 2 * 3.77953L), 1e-9);
    release(start + QPoint(8, 0));
    // Memo1 shifted on two of the moves, yet the whole gesture counts as one change.
    EXPECT_EQ(modifies, 1);
    EXPECT_EQ(ws->Mode(), dmNone);
}

// The grid is on, and the same 3 px that give no step in the test before move Memo1 by exactly 3
// units while Alt is held.
TEST_F(WorkspaceEditingTest, AltInvertsGridAlignmentForTheStep)
{
    const long double left0 = m1->Left();
    const QPoint start = px(m1->AbsLeft() + 20, m1->AbsTop() + 5);
    move(start);
    press(start);
    move(start + QPoint(3, 0), Qt::AltModifier);
    release(start + QPoint(3, 0), Qt::AltModifier);
    EXPECT_NEAR(double(m1->Left()), double(left0 + 3), 1e-9);
    EXPECT_EQ(modifies, 1);
}

// Shift takes the clicked object out of the selection. With nothing else selected the page takes
// its place, and the drag that follows has no object to move, so no change is reported either.
TEST_F(WorkspaceEditingTest, ShiftClickOnTheOnlySelectedObjectLeavesThePageAndShiftDragMovesNothing)
{
    select({m1});
    const long double left0 = m1->Left();
    const QPoint p = px(m1->AbsLeft() + 20, m1->AbsTop() + 5);
    move(p);
    press(p, Qt::ShiftModifier);
    move(p + QPoint(20, 0), Qt::ShiftModifier);
    release(p + QPoint(20, 0), Qt::ShiftModifier);
    ASSERT_EQ(selection.Count(), 1);
    EXPECT_EQ(selection.Items(0), page);
    EXPECT_EQ(m1->Left(), left0);
    EXPECT_EQ(modifies, 0);
}

// Pulling one edge past the opposite one must not give a negative width: the edges change roles,
// and the cursor type goes from ct6 for the left handle to ct5 for the right one.
TEST_F(WorkspaceEditingTest, LeftHandleDraggedPastTheRightEdgeFlipsToTheRightHandle)
{
    ws->SetGridAlign(false);
    select({m1});
    const QPoint handle = px(m1->AbsLeft(), m1->AbsTop() + m1->Height() / 2);
    move(handle);
    ASSERT_EQ(ws->Mode(), dmSize);
    ASSERT_EQ(ws->CursorType(), ct6);
    const long double right0 = m1->AbsLeft() + m1->Width();
    press(handle);
    // Memo1 is 94.48825 wide, so 120 px takes the left edge about 25.5 beyond the right one and
    // forces the flip while the button is still down.
    move(handle + QPoint(120, 0));
    EXPECT_EQ(ws->CursorType(), ct5);
    EXPECT_GT(m1->Width(), 0);
    EXPECT_NEAR(double(m1->AbsLeft()), double(right0), 1e-6) << "the old right edge is the new left edge";
    release(handle + QPoint(120, 0));
    EXPECT_EQ(modifies, 1);
}

// Objects with an area are taken when the band overlaps their box, even in part. A diagonal line
// is tested by the line itself, since its box is mostly empty.
TEST_F(WorkspaceEditingTest, RubberBandSelectsWhatItTouchesAndADiagonalLineOnlyWhenCrossed)
{
    auto *m2 = memo(header, QStringLiteral("Memo2"), 200, 37.7953L, 50, 18.89765L);
    auto *line = new TvdxLineView(header);
    line->SetName(QStringLiteral("Line1"));
    line->SetDiagonal(true);
    // The box is 100 by 100, so the diagonal runs from its upper left to its lower right corner
    // and lies as far below the box's top as it is right of its left side.
    line->SetBounds(400, 10, 100, 100);
    reload();
    // A band over Memo1 and Memo2 only.
    const QPoint a = px(30, header->Top() + 40), b = px(210, header->Top() + 50);
    move(a, Qt::ControlModifier);
    // Ctrl is held for the press, which starts a band although the pointer is over the header. The
    // move and release come without it and the band still works, so the key matters at the start.
    press(a, Qt::ControlModifier);
    move(b);
    release(b);
    // The band ends at x = 210 and so covers 10 of Memo2's 50 units, which is enough to select it.
    ASSERT_EQ(selection.Count(), 2);
    EXPECT_GE(selection.IndexOf(m1), 0);
    EXPECT_GE(selection.IndexOf(m2), 0);
    // The line's box but not the line: the corner area above the diagonal.
    const long double lt = line->AbsTop();
    // At x = 480 the diagonal is 80 below the box's top, while this band spans 2 to 10 below it. A
    // test against the box alone would wrongly select the line.
    const QPoint c = px(480, lt + 2), d = px(495, lt + 10);
    move(c, Qt::ControlModifier);
    press(c, Qt::ControlModifier);
    move(d);
    release(d);
    ASSERT_EQ(selection.Count(), 1);
    EXPECT_EQ(selection.Items(0), page) << "the band does not cross the line";
    // At x = 440 the diagonal is 40 below the top, within the band's 30 to 60, so here the two
    // cross.
    const QPoint e = px(440, lt + 30), f = px(470, lt + 60);
    move(e, Qt::ControlModifier);
    press(e, Qt::ControlModifier);
    move(f);
    release(f);
    ASSERT_EQ(selection.Count(), 1);
    EXPECT_EQ(selection.Items(0), line);
    EXPECT_EQ(modifies, 0) << "selecting changes nothing";
}

// A container whose parts it draws and handles itself (as a table's cells).
class TestContainerView : public TvdxView {
public:
    explicit TestContainerView(TvdComponent *owner) : TvdxView(owner)
    {
        // The flag is added to the style bits already set, so that those from the base class stay
        // in force.
        SetvdComponentStyle(vdComponentStyle() | csContainer);
    }
};

// The band overlaps the container's box as well as the first cell. The container has to stay out
// of the selection, or the user could not reach its parts with a band.
TEST_F(WorkspaceEditingTest, RubberBandSelectsTheTouchedPartsOfAContainerNeverTheContainer)
{
    auto *box = new TestContainerView(header);
    box->SetName(QStringLiteral("Box1"));
    box->SetBounds(300, 10, 200, 50);
    TvdxMemoView *parts[2];
    for (int i = 0; i < 2; ++i) {
        // The cells lie side by side, at 300 to 400 and 400 to 500 on the page, and together cover
        // the container. A band from 280 to 350 therefore reaches the first and not the second.
        parts[i] = memo(box, QStringLiteral("Cell%1").arg(i + 1), i * 100, 0, 100, 50);
        parts[i]->SetvdComponentStyle(parts[i]->vdComponentStyle() | TvdxComponent::csContained);
    }
    reload();
    const long double top = box->AbsTop();
    const QPoint a = px(280, top + 10), b = px(350, top + 20); // over the first cell only
    move(a, Qt::ControlModifier);
    press(a, Qt::ControlModifier);
    move(b);
    release(b);
    ASSERT_EQ(selection.Count(), 1);
    EXPECT_EQ(selection.Items(0), parts[0]);
}

// A click without a drag takes the size passed to SetInsertion, and the position comes from the
// grid and not from the pixel clicked.
TEST_F(WorkspaceEditingTest, AClickWithAnArmedClassInsertsAtTheDefaultSizeRoundedTo8Decimals)
{
    ws->SetInsertion(&TvdxMemoView::staticMetaObject, 94.48825L, 18.89765L, 0);
    const QPoint p(101, 300);
    move(p);
    press(p);
    release(p);
    ASSERT_EQ(inserts, 1);
    const TvdxInsertion &ins = ws->Insertion();
    // The preview starts 1000 steps off the page and moves in whole steps.
    const long double start = -1000 * 3.77953L;
    // With x = 101 the quotient is 1026.7, so 1026 whole steps count and the left edge is
    // 98.26778. With y = 300 it is 1079 steps and 298.58287.
    const long double left = start + std::trunc((101 - start) / 3.77953L) * 3.77953L;
    const long double top = start + std::trunc((300 - start) / 3.77953L) * 3.77953L;
    // Compared exactly and not within a tolerance, so the rounding to 8 decimals is itself under
    // test.
    EXPECT_EQ(double(ins.Left), double(std::nearbyint(left * 1e8L) / 1e8L));
    EXPECT_EQ(double(ins.Top), double(std::nearbyint(top * 1e8L) / 1e8L));
    EXPECT_EQ(double(ins.Width), 94.48825);
    EXPECT_EQ(double(ins.Height), 18.89765);
    EXPECT_EQ(ws->Mode(), dmInsertObject) << "the class stays armed";
}

// Dragging from x = 300 back to 200 must give Left 200 and Width 100, not a start at 300 with a
// width of -100.
TEST_F(WorkspaceEditingTest, StraightLineDraggedRightToLeftStartsAtItsLeftEnd)
{
    ws->SetGridAlign(false);
    ws->SetInsertion(&TvdxLineView::staticMetaObject, 0, 0, 0);
    const QPoint a(300, 200), b(200, 200);
    move(a);
    press(a);
    move(b);
    release(b);
    ASSERT_EQ(inserts, 1);
    EXPECT_NEAR(double(ws->Insertion().Left), 200, 1e-9);
    EXPECT_NEAR(double(ws->Insertion().Width), 100, 1e-9);
}

// One key combination with the Right arrow and the change it should make to an object's left edge
// and width.
struct ArrowCase {
    const char *name;
    Qt::KeyboardModifiers mods;
    long double dLeft, dWidth;
};

TEST_F(WorkspaceEditingTest, ArrowKeysMoveSizeAndSelectByModifier)
{
    const ArrowCase cases[] = {
        {"Ctrl+Right moves one unit", Qt::ControlModifier, 1, 0},
        {"Ctrl+Shift+Right moves one grid step", Qt::ControlModifier | Qt::ShiftModifier, 3.77953L, 0},
        {"Shift+Right widens one grid step", Qt::ShiftModifier, 0, 3.77953L},
    };
    for (const ArrowCase &c : cases) {
        SCOPED_TRACE(c.name);
        select({m1});
        // Start values are read afresh for each case because Memo1 keeps the shifts and growth
        // from the cases before.
        const long double l0 = m1->Left(), w0 = m1->Width();
        modifies = 0;
        QTest::keyPress(ws, Qt::Key_Right, c.mods);
        QTest::keyRelease(ws, Qt::Key_Right, c.mods);
        EXPECT_NEAR(double(m1->Left() - l0), double(c.dLeft), 1e-9);
        EXPECT_NEAR(double(m1->Width() - w0), double(c.dWidth), 1e-9);
        EXPECT_EQ(modifies, 1);
    }
    // Narrower than one step: Shift+Left leaves the width.
    m1->SetWidth(2);
    select({m1});
    // A width of 2 less a step of 3.77953 would be negative, so the key press has to be ignored as
    // a whole and not cut down to zero.
    QTest::keyClick(ws, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(double(m1->Width()), 2.0);
}

// Auto-repeat sends many presses for one held key. They count as a single gesture, so a user gets
// one change and not one for each repeat.
TEST_F(WorkspaceEditingTest, AHeldArrowGivesOneModifyWhenReleased)
{
    select({m1});
    const long double l0 = m1->Left();
    for (int i = 0; i < 5; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, QString(), i > 0);
        QApplication::sendEvent(ws, &down);
        if (i < 4) {
            // A release marked as auto-repeat is part of the key being held and must not end the
            // gesture. The fifth press has none after it, as the true release follows.
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier, QString(), true);
            QApplication::sendEvent(ws, &up);
        }
    }
    EXPECT_EQ(modifies, 0);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(ws, &up);
    EXPECT_EQ(modifies, 1);
    // Each of the five presses moved Memo1 one unit at once; the release adds the notice and no
    // further movement.
    EXPECT_NEAR(double(m1->Left() - l0), 5, 1e-9);
}

// Both candidates share Memo1's top and lie to its right, at 300 and 600, so distance alone
// decides. The arrow changes the selection and leaves the objects untouched.
TEST_F(WorkspaceEditingTest, PlainArrowSelectsTheNearestObjectInThatDirection)
{
    auto *right = memo(header, QStringLiteral("Right"), 300, 37.7953L, 40, 18.89765L);
    memo(header, QStringLiteral("Far"), 600, 37.7953L, 40, 18.89765L);
    reload();
    select({m1});
    QTest::keyClick(ws, Qt::Key_Right);
    ASSERT_EQ(selection.Count(), 1);
    EXPECT_EQ(selection.Items(0), right);
    EXPECT_EQ(modifies, 0);
}

// Alt with an arrow moves the object until its edge meets the neighbour's. Memo1's right edge goes
// to 300, which puts its left edge at 205.51175.
TEST_F(WorkspaceEditingTest, AltArrowAbutsTheNearestObjectKeepingACellForAFrameLineOnDotMatrixText)
{
    auto *right = memo(header, QStringLiteral("Right"), 300, 37.7953L, 40, 18.89765L);
    reload();
    select({m1});
    QTest::keyClick(ws, Qt::Key_Right, Qt::AltModifier);
    EXPECT_NEAR(double(m1->Left() + m1->Width()), double(right->Left()), 1e-9);
    EXPECT_EQ(modifies, 1);
    // Dot-matrix text with a frame line between: one character cell apart.
    auto *a = new TvdxDMPMemoView(header);
    a->SetName(QStringLiteral("DMP1"));
    // DMP1 and DMP2 share the column from 0 to 96. Memo1 started in that column too, but the step
    // above has moved it clear to the right.
    a->SetBounds(0, 80, 96, 17);
    auto *b = new TvdxDMPMemoView(header);
    b->SetName(QStringLiteral("DMP2"));
    b->SetBounds(0, 17, 96, 17);
    b->Frame()->SetTyp(TvdxFrame::ftBottom);
    reload();
    select({a});
    QTest::keyClick(ws, Qt::Key_Up, Qt::AltModifier);
    // DMP2 ends at 17 + 17 = 34, and its bottom frame line keeps one further cell of 17 free, so
    // the top comes to 51.
    EXPECT_NEAR(double(a->Top()), 17 + 17 + 17, 1e-9);
    b->Frame()->SetTyp({});
    // Without the line the same key closes the gap left by the last press, from 51 to 34.
    QTest::keyClick(ws, Qt::Key_Up, Qt::AltModifier);
    EXPECT_NEAR(double(a->Top()), 17 + 17, 1e-9) << "no frame line: no gap";
}

// Sizing a band follows the same grid rule as moving an object, and the bands below must make room
// for the new height.
TEST_F(WorkspaceEditingTest, DraggingABandEdgeGrowsTheBandAndRestacks)
{
    auto *master = band<TvdxMasterData>(QStringLiteral("MasterData1"), 300, 37.7953L);
    reload();
    const long double h0 = header->Height();
    const QPoint edge = px(100, header->Top() + header->Height());
    move(edge);
    ASSERT_EQ(ws->Mode(), dmSizeBand);
    press(edge);
    // 8 px hold two whole steps, 7.55906 units; the remaining 0.44 does not add to the height.
    move(edge + QPoint(0, 8));
    release(edge + QPoint(0, 8));
    EXPECT_NEAR(double(header->Height()), double(h0 + 2 * 3.77953L), 1e-6);
    EXPECT_GT(master->Top(), header->Top() + header->Height());
    EXPECT_EQ(modifies, 1);
}

// Scaling divides the group's new extent by the old one on each axis. An axis with no extent has
// nothing to divide by, so it keeps factor 1 whatever the mouse does there.
TEST_F(WorkspaceEditingTest, GroupScalingKeepsAnAxisWithoutExtentAndPlacesObjectsInTheirBand)
{
    ws->SetGridAlign(false);
    // Two vertical lines one above the other: nothing to scale from across.
    auto *l1 = new TvdxLineView(header);
    l1->SetName(QStringLiteral("Line1"));
    l1->SetBounds(200, 10, 0, 20);
    auto *l2 = new TvdxLineView(header);
    l2->SetName(QStringLiteral("Line2"));
    l2->SetBounds(200, 40, 0, 20);
    reload();
    select({l1, l2});
    const QPoint handle = px(l2->AbsLeft(), l2->AbsTop() + l2->Height());
    move(handle);
    ASSERT_EQ(ws->Mode(), dmScale);
    press(handle);
    // The 10 px across would show as a shift or a width if that axis were scaled; the 25 px down
    // make the factor 75 / 50 = 1.5.
    move(handle + QPoint(10, 25));
    release(handle + QPoint(10, 25));
    for (TvdxLineView *l : {l1, l2}) {
        EXPECT_DOUBLE_EQ(double(l->Left()), 200.0) << "factor 1 across, no division by zero";
        EXPECT_DOUBLE_EQ(double(l->Width()), 0.0);
        EXPECT_EQ(l->Parent(), header);
    }
    // Down: 50 units become 75, measured from the group's top, kept relative to
    // the band (the group's bounds are single precision).
    EXPECT_NEAR(double(l1->Top()), 10.0, 1e-4);
    EXPECT_NEAR(double(l1->Height()), 30.0, 1e-4);
    // Line2 began 30 below the group's top at 10. That distance becomes 45, so its top is 55.
    EXPECT_NEAR(double(l2->Top()), 55.0, 1e-4);
    EXPECT_NEAR(double(l2->Height()), 30.0, 1e-4);
    EXPECT_EQ(modifies, 1);
}

// The scaling works in page positions, but an object's Left and Top are relative to its parent, so
// the parent's own offset has to be taken off again when the result is stored.
TEST_F(WorkspaceEditingTest, GroupScalingPlacesObjectsInsideAParentThatIsNotAtThePageEdge)
{
    ws->SetGridAlign(false);
    // Two text objects in a table's cell: their parent lies right of and below the band's corner.
    auto *table = new TvdxTableObject(header);
    table->SetName(QStringLiteral("Table1"));
    table->SetColumnCount(1);
    table->SetRowCount(1);
    table->SetBounds(300, 10, 100, 80);
    table->UpdateBounds();
    TvdxTableCell *cell = table->Cells(0, 0);
    ASSERT_NE(cell, nullptr);
    TvdxMemoView *a = memo(cell, QStringLiteral("A"), 5, 5, 10, 10);
    TvdxMemoView *b = memo(cell, QStringLiteral("B"), 20, 20, 10, 10);
    reload();
    // With the cell at the page's corner, page and parent positions would be equal and a mix-up of
    // the two would go unnoticed, so the offset is checked first.
    ASSERT_GT(cell->AbsLeft(), 0);
    ASSERT_GT(cell->AbsTop(), 0);
    const long double al = a->AbsLeft(), at = a->AbsTop(), bl = b->AbsLeft(), bt = b->AbsTop();
    select({a, b});
    const QPoint handle = px(bl + b->Width(), bt + b->Height());
    move(handle);
    ASSERT_EQ(ws->Mode(), dmScale);
    press(handle);
    move(handle + QPoint(10, 10));
    release(handle + QPoint(10, 10));
    // 25 units become 35 both ways, measured from the group's corner on the page.
    EXPECT_NEAR(double(a->AbsLeft()), double(al), 1e-4);
    EXPECT_NEAR(double(a->AbsTop()), double(at), 1e-4);
    // B began 15 right of A. The factor is 35 / 25 = 1.4, so it ends 21 right of A, and its width
    // of 10 becomes 14.
    EXPECT_NEAR(double(b->AbsLeft()), double(al + (bl - al) * 1.4L), 1e-4);
    EXPECT_NEAR(double(b->AbsTop()), double(at + (bt - at) * 1.4L), 1e-4);
    EXPECT_NEAR(double(b->Width()), 14.0, 1e-4);
    EXPECT_EQ(modifies, 1);
}

} // namespace
