// Picking and dropping a selection in the designer window with the mouse: a
// rubber band over a few hundred objects, then a click on the bare page. The
// click only drops the selection: nothing moves, the design saves the same
// and Undo gets no step. A drag after it is still an edit that lays the
// bands out. The Delete key takes such a selection away in one undo step.
#include "DesignerWindowFixture.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QBuffer>

namespace {

class DesignerSelectionClickTest : public DesignerWindowFixture {
protected:
    QByteArray design() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        report->SaveToStream(buffer, true, false, false);
        return buffer.data();
    }
    // Pressed and released in one place, as a user clicks.
    void click(const QPoint &p, Qt::KeyboardModifiers mods = {})
    {
        move(p, Qt::NoButton, mods);
        QTest::mousePress(ws, Qt::LeftButton, mods, p);
        QTest::mouseRelease(ws, Qt::LeftButton, mods, p);
        QApplication::processEvents();
    }
    // A new master data band with count text objects in rows of 20.
    QList<TvdxMemoView *> addBandOfMemos(int count)
    {
        data = new TvdxMasterData(page);
        data->SetName(QStringLiteral("MasterData1"));
        data->SetHeight(200);
        QList<TvdxMemoView *> memos;
        for (int i = 0; i < count; ++i) {
            auto *m = new TvdxMemoView(data);
            m->SetName(QStringLiteral("Memo%1").arg(i + 1));
            m->SetBounds(10 + (i % 20) * 34, 4 + (i / 20) * 10, 30, 8);
            m->SetText(QStringLiteral("Text %1").arg(i));
            memos.append(m);
        }
        return memos;
    }
    // The page alone selected: what the designer shows as no selection.
    bool nothingSelected() const
    {
        return ws->SelectedCount() == 0 && form->SelectedObjects()->Count() == 1 &&
               form->SelectedObjects()->Items(0) == page;
    }

    TvdxMasterData *data = nullptr;
};

TEST_F(DesignerSelectionClickTest, AClickOnTheMarginDropsABandedSelectionAndAfterItADragStillLaysOut)
{
    // 300 text objects in rows of 20 on a master data band, a page footer
    // under it, the lower part of the page bare.
    constexpr int count = 300;
    const QList<TvdxMemoView *> memos = addBandOfMemos(count);
    auto *footer = new TvdxPageFooter(page);
    footer->SetName(QStringLiteral("PageFooter1"));
    footer->SetHeight(80);
    reload();
    const long double dataTop = data->Top(), footerTop = footer->Top();
    ASSERT_LT(double(footer->AbsTop() + footer->Height()), double(page->Height()) - 40) << "no bare page below";
    ASSERT_FALSE(form->Modified());
    const int undoBefore = form->UndoBuffer()->UndoCount();
    const QByteArray before = design();

    // Ctrl starts a rubber band over the band; it takes every text object.
    const double top = double(data->AbsTop());
    drag(at(5, top + 1), at(715, top + 160), Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), count);
    for (TvdxMemoView *m : memos)
        ASSERT_GE(form->SelectedObjects()->IndexOf(m), 0) << qPrintable(m->Name());

    // The margin under the bands.
    click(at(20, double(page->Height()) - 10));
    EXPECT_TRUE(nothingSelected()) << form->SelectedObjects()->Count();
    for (TvdxMemoView *m : memos)
        EXPECT_FALSE(m->IsSelected()) << qPrintable(m->Name());
    EXPECT_EQ(design(), before) << "a click that picks moves nothing";
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore);
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(data->Top(), dataTop);
    EXPECT_EQ(footer->Top(), footerTop);

    // One text object dragged into the footer: the layout at the release
    // puts it on the footer, where it lies.
    TvdxMemoView *dragged = memos.at(21);
    const QPoint grip = at(double(dragged->AbsLeft()) + 5, double(dragged->AbsTop()) + 4);
    const long double footerY = footer->AbsTop() + 20;
    drag(grip, grip + QPoint(0, int(std::lround(double((footerY - dragged->AbsTop()) * ws->Scale())))));
    QApplication::processEvents();
    EXPECT_EQ(dragged->Parent(), footer);
    EXPECT_GE(double(dragged->Top()), 0);
    EXPECT_LT(double(dragged->Top()), double(footer->Height()));
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore + 1);
    EXPECT_TRUE(form->Modified());

    // The band dragged down by its bare lower part: the release stacks it
    // back in its place, its objects with it.
    TvdxMemoView *last = memos.last();
    const long double lastTop = last->AbsTop();
    const QPoint bare = at(700, double(data->AbsTop()) + 190);
    drag(bare, bare + QPoint(0, int(std::lround(double(40 * ws->Scale())))));
    QApplication::processEvents();
    EXPECT_EQ(data->Top(), dataTop);
    EXPECT_EQ(footer->Top(), footerTop);
    EXPECT_EQ(last->AbsTop(), lastTop);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore + 2);
    EXPECT_NE(design(), before);
}

TEST_F(DesignerSelectionClickTest, ARubberBandedSelectionGoesWithTheDeleteKeyAndOneUndoBringsItBack)
{
    // 300 text objects on a master data band, one of them not to be
    // deleted, and a footer whose text object the band leaves alone.
    constexpr int count = 300;
    addBandOfMemos(count);
    TvdxComponent *kept = data->Objects()[137];
    kept->SetRestrictions(TvdxComponent::rfDontDelete);
    auto *footer = new TvdxPageFooter(page);
    footer->SetName(QStringLiteral("PageFooter1"));
    footer->SetHeight(40);
    auto *note = new TvdxMemoView(footer);
    note->SetName(QStringLiteral("Note"));
    note->SetBounds(10, 4, 60, 8);
    reload();
    // What was built is the state Undo comes back to.
    form->SetModified(false);
    const QByteArray before = design();
    const int undoBefore = form->UndoBuffer()->UndoCount();
    const int objectsBefore = form->Objects().size();

    const double top = double(data->AbsTop());
    drag(at(5, top + 1), at(715, top + 160), Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), count);

    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(data->Objects().Count(), 1);
    EXPECT_EQ(data->Objects()[0], kept);
    EXPECT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_EQ(report->FindObject(QStringLiteral("Memo300")), nullptr);
    EXPECT_EQ(note->Parent(), footer);
    // The one that may not go stays selected; the list shows what is left.
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), kept);
    EXPECT_TRUE(kept->IsSelected());
    EXPECT_EQ(form->Objects().size(), objectsBefore - (count - 1));
    EXPECT_TRUE(form->Objects().contains(kept));
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore + 1);
    EXPECT_TRUE(form->Modified());
    // The mouse goes over where the objects were, then to the margin.
    move(at(40, top + 20));
    click(at(20, double(page->Height()) - 10));
    EXPECT_TRUE(nothingSelected()) << form->SelectedObjects()->Count();

    QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore);
    EXPECT_EQ(design(), before);
}

TEST_F(DesignerSelectionClickTest, TheScaleHandleOfASelectionFollowsItsObjectsWhenTheyMove)
{
    const QList<TvdxMemoView *> memos = addBandOfMemos(100);
    reload();
    const double top = double(data->AbsTop());
    drag(at(5, top + 1), at(715, top + 20), Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), 40);
    // The handle sits on the corner furthest right, then lowest.
    auto corner = [&] {
        TvdxComponent *best = nullptr;
        long double r = 0, b = 0;
        for (int i = 0; i < form->SelectedObjects()->Count(); ++i) {
            TvdxComponent *c = form->SelectedObjects()->Items(i);
            const long double cr = c->AbsLeft() + c->Width(), cb = c->AbsTop() + c->Height();
            if (cr > r || (cr == r && cb >= b))
                best = c, r = cr, b = cb;
        }
        return best ? at(double(r) + 1, double(b) + 1) : QPoint();
    };
    const QPoint first = corner();
    move(first);
    EXPECT_EQ(shown(), Qt::SizeFDiagCursor);

    // Dragged right by the mouse: the handle goes with the objects.
    const QPoint grip = at(double(memos.at(0)->AbsLeft()) + 5, double(memos.at(0)->AbsTop()) + 4);
    drag(grip, grip + QPoint(int(std::lround(double(24 * ws->Scale()))), 0));
    QApplication::processEvents();
    const QPoint moved = corner();
    ASSERT_GT(moved.x(), first.x());
    move(first);
    EXPECT_NE(shown(), Qt::SizeFDiagCursor);
    move(moved);
    EXPECT_EQ(shown(), Qt::SizeFDiagCursor);

    // Moved from outside the surface (as the inspector does): the same.
    memos.at(39)->SetLeft(memos.at(39)->Left() - 200);
    const QPoint after = corner();
    ASSERT_NE(after, moved);
    move(moved);
    EXPECT_NE(shown(), Qt::SizeFDiagCursor);
    move(after);
    EXPECT_EQ(shown(), Qt::SizeFDiagCursor);
}

} // namespace
