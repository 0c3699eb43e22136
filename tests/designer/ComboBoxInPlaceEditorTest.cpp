// The combo box's drop-down editor: button size, popup rows and colour,
// filling and applying the list, and the registration for both hosts.
#include "designer/editors/vdxComboBoxInPlaceEditor.h"
#include "objects/controls/vdxComboBox.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_inplace.h"
#include "tests/report/ViewSheet.h"

#include <QListWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Builds a drawn combo box view with its editor attached, ready for clicks. The constructor gives
// the view its items before SetComponent, and draws it before InitializeUI. `host` is declared
// ahead of `editor` because the editor's initializer takes its address, and so it is also
// destroyed after the editor.
struct ComboEditorFixture {
    vdtest::ViewSheet sheet;
    TvdxComboBoxView *view;
    QWidget host;
    TvdxComboBoxInPlaceEditor editor{&TvdxComboBoxView::staticMetaObject, &host};
    explicit ComboEditorFixture(int items = 3)
    {
        view = sheet.add<TvdxComboBoxView>(10, 10, 150, 24, QStringLiteral("ComboBox1"));
        QStringList list;
        for (int i = 0; i < items; ++i)
            list << QStringLiteral("Item %1").arg(i);
        view->SetItems(list);
        editor.SetComponent(view);
        // At scale 1 with no offset, sheet units equal pixels. The view ends at x 160 and y 34, so
        // a 200 by 60 image holds all of it.
        QImage img = vdtest::whiteImage(200, 60);
        QPainterCanvas canvas(img);
        view->Draw(canvas, 1, 1, 0, 0);
        TvdxInteractiveEventsParams p;
        p.Scale = 1;
        p.DevicePPI = 96;
        p.EventSender = esPreview;
        editor.InitializeUI(p);
    }
};

TEST(ComboBoxViewEditor, ButtonSizeIsTheHeightLessOneMadeEven)
{
    ComboEditorFixture f;
    // The height less one is rounded down to an even number: 20 gives 19 and then 18, while 21
    // gives 20 and stays. A height of 2 gives 1 and so no button at all.
    for (auto [height, size] : {std::pair{20, 18}, {21, 20}, {2, 0}, {3, 2}}) {
        f.editor.SetEditorRect(TRect(0, 0, 100, height));
        EXPECT_EQ(f.editor.GetButtonSize(), size) << height;
    }
}

TEST(ComboBoxViewEditor, PopupRowsFollowDropDownCount)
{
    struct Case {
        int items, dropDown, rows;
    };
    // The popup shows the smaller of the item count and the drop-down count, with two exceptions
    // at the low end: an empty list still gets one row, and a drop-down count of 1 over ten items
    // gives two rows.
    for (const Case &c : {Case{10, 6, 6}, Case{2, 6, 2}, Case{0, 6, 1}, Case{10, 1, 2}}) {
        ComboEditorFixture f(c.items);
        f.view->SetDropDownCount(c.dropDown);
        f.editor.SetEditorRect(TRect(5, 7, 105, 31));
        TPoint pos;
        int w = 0, h = 0;
        f.editor.GetPopupBounds(pos, w, h);
        // The popup starts at the editor's left edge, one pixel below its bottom (31 + 1 = 32),
        // and takes its width from the rectangle (105 - 5 = 100). The height adds 3 pixels to the
        // rows.
        EXPECT_EQ(pos, TPoint(5, 32));
        EXPECT_EQ(w, 100);
        EXPECT_EQ(h, f.editor.GetItemHeight() * c.rows + 3) << c.items << " items, " << c.dropDown;
    }
}

TEST(ComboBoxViewEditor, ListTakesTheViewsColourOrWhite)
{
    // TColor keeps red in the low byte, so 0x00FFFF has red and green full and no blue, which is
    // the yellow QColor(255, 255, 0) expected below.
    for (TColor color : {TColor(clNone), TColor(0x00FFFF)}) {
        ComboEditorFixture f;
        f.view->SetColor(color);
        TvdxInteractiveEventsParams p;
        p.Scale = 1;
        p.DevicePPI = 96;
        p.Sender = &f.host;
        ASSERT_TRUE(f.editor.DoMouseDown(150, 20, mbLeft, 0, p));
        QListWidget *list = f.editor.ListBox();
        ASSERT_NE(list, nullptr);
        const QColor base = list->palette().color(QPalette::Base);
        EXPECT_EQ(base, color == clNone ? QColor(255, 255, 255) : QColor(255, 255, 0)) << color;
        // Item height from the measured line at scale 1.
        EXPECT_EQ(f.editor.GetItemHeight(), int(std::ceil(double(f.view->ContentHeight() + 3))));
        // The popup form is removed here, while the editor and its host still exist, so each
        // colour starts with a new fixture and no popup left open.
        delete f.editor.PopupForm();
    }
}

TEST(ComboBoxViewEditor, ButtonOpensTheItemsAndAChoiceSetsIndexAndText)
{
    ComboEditorFixture f;
    f.view->SetItemIndex(0);
    TvdxInteractiveEventsParams p;
    p.Scale = 1;
    p.DevicePPI = 96;
    p.EventSender = esPreview;
    p.Sender = &f.host;
    // Object at (10,10)-(160,34): a 22-pixel button at the right.
    EXPECT_FALSE(f.editor.DoMouseDown(20, 20, mbLeft, 0, p)) << "left of the button";
    EXPECT_EQ(f.editor.ListBox(), nullptr);
    // The view is 24 high, so the button is 22 wide and begins at x 138. A click at 150 hits it,
    // and the one at 20 missed it and left the list unbuilt.
    EXPECT_TRUE(f.editor.DoMouseDown(150, 20, mbLeft, 0, p));
    QListWidget *list = f.editor.ListBox();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);
    // ApplySelection reports whether the view changed. The list opened on row 0, the view's own
    // index, so applying it at once is no change.
    EXPECT_FALSE(f.editor.ApplySelection(list)) << "same item";
    list->setCurrentRow(2);
    EXPECT_TRUE(f.editor.ApplySelection(list));
    EXPECT_EQ(f.view->ItemIndex(), 2);
    EXPECT_EQ(f.view->Text(), QStringLiteral("Item 2"));
    ASSERT_NE(f.editor.PopupForm(), nullptr);
    delete f.editor.PopupForm();
    // Once the form is gone the editor must report no list, otherwise it would hand out a pointer
    // to a deleted widget.
    EXPECT_EQ(f.editor.ListBox(), nullptr);

    TvdxInteractiveEventsParams q;
    // The flag is cleared first, so that the redraw request checked below can only come from
    // FinalizeUI.
    f.view->SetNeedReDraw(false);
    f.editor.FinalizeUI(q);
    EXPECT_TRUE(f.view->NeedReDraw());
    EXPECT_TRUE(q.Refresh);
    EXPECT_TRUE(q.Modified);
}

TEST(ComboBoxViewEditor, RegisteredForPreviewAndDesigner)
{
    auto &reg = vdxInPlaceEditorRegistry();
    bool found = false;
    const int i = reg.IndexOf(QStringLiteral("TvdxComboBoxView"));
    ASSERT_GE(i, 0);
    if (const TvdxComponentEditorsRegItem *item = reg.GetEditors(i)) {
        // One component class can have several editors registered, so the loop looks for this one
        // by its class and does not depend on registration order.
        for (int k = 0; k < item->Count(); ++k)
            if (item->GetEditorClass(k) == vdxInPlaceEditorClass<TvdxComboBoxInPlaceEditor>()) {
                found = true;
                EXPECT_EQ(item->GetEditorVisibility(k), evBoth);
            }
    }
    EXPECT_TRUE(found);
}

TEST(TableDesignerEditors, CellsTakeTheDataFieldEditorInTheDesigner)
{
    auto &reg = vdxInPlaceEditorRegistry();
    const int i = reg.IndexOf(QStringLiteral("TvdxTableCell"));
    ASSERT_GE(i, 0);
    const TvdxComponentEditorsRegItem *item = reg.GetEditors(i);
    bool found = false;
    for (int k = 0; k < item->Count(); ++k)
        if (item->GetEditorClass(k) == vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>()) {
            found = true;
            // The comparison is exact: an entry that was also visible in the preview would fail
            // here.
            EXPECT_EQ(item->GetEditorVisibility(k), vdxEditorVisibility(evDesigner));
        }
    EXPECT_TRUE(found);
}

} // namespace
