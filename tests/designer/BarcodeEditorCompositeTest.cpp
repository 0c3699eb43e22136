// The composite barcode's context-menu editors and swap buttons on real
// composite objects: presets, adding and retyping barcodes in place, clearing
// every selected composite, swap buttons at any zoom; results saved, loaded
// and compared.
#include "barcode/vdxBarCodeCompositeView.h"
#include "barcode/vdxBarCodeInternalView.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "common/TestSupport.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/barcode/vdxBarcodeCompositeEditors.h"
#include "designer/editors/inplace/vdxBarcodeInPlaceEditors.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_inplace.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"

#include <QListWidget>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// The window forgets its last active object when a barcode is replaced.
class CompositeTestDesigner : public EditingTestDesigner {
public:
    using EditingTestDesigner::EditingTestDesigner;
    // Counts the calls, so a test can tell that replacing a barcode notified the designer exactly
    // once.
    void ClearLastActiveObject() override { ++Cleared; }
    int Cleared = 0;
};

// SetUp makes just the page and the band; each test adds the composites it needs by name. The
// designer points to report and is declared after it, so it is destroyed first.
class BarcodeEditorCompositeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 300);
        designer = std::make_unique<CompositeTestDesigner>(&report);
    }

    // Clear() comes before the adding, so the composite holds exactly the requested number of
    // EAN13 barcodes whatever a new one starts with. UpdatePos() follows once all are in, because
    // the swap button and mouse tests depend on where the barcodes lie. Every composite gets the
    // same bounds, so two of them on the band overlap.
    TvdxBarCodeCompositeView *composite(const QString &name, int bars)
    {
        auto *c = new TvdxBarCodeCompositeView(band);
        c->SetName(name);
        c->SetBounds(10, 10, 300, 100);
        c->Clear();
        for (int i = 0; i < bars; ++i)
            c->AddLinearBarcode(TvdxBarcode::bcCodeEAN13);
        c->UpdatePos();
        return c;
    }

    // Gives the runtime class of each barcode in order. Objects loaded from a template have other
    // addresses, so this list is how a saved composite is compared with its original.
    static QStringList classesOf(TvdxBarCodeCompositeView *c)
    {
        QStringList r;
        for (TvdxView *v : c->Bars())
            r << QString::fromLatin1(v->metaObject()->className());
        return r;
    }

    // The composite returned belongs to fresh, not to report, and is null when the name or the
    // class does not match.
    TvdxBarCodeCompositeView *reloaded(const QString &name)
    {
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return qobject_cast<TvdxBarCodeCompositeView *>(fresh.FindObject(name));
    }

    // Looks one level deep and compares the whole title. An ordinary item with the same text is
    // passed over, and the result is null when there is no such submenu.
    static QMenu *subMenu(QMenu *m, const QString &title)
    {
        for (QAction *a : m->actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return nullptr;
    }

    // Submenu titles and separators are left out because an action without data would add a 0 to
    // the list. Items inside submenus are not collected either.
    static QList<int> tagsOf(QMenu *m)
    {
        QList<int> r;
        for (QAction *a : m->actions())
            if (!a->menu() && !a->isSeparator())
                r << a->data().toInt();
        return r;
    }

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    TvdxReport fresh;
    TvdxBand *band = nullptr;
    std::unique_ptr<CompositeTestDesigner> designer;
};

TEST_F(BarcodeEditorCompositeTest, MenuOffersPresetsTypesAndClear)
{
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite1"), 1);
    QMenu menu;
    TvdxBarCodeCompositeEditor editor(c, designer.get(), &menu);
    editor.GetMenuItems();
    QMenu *presets = subMenu(&menu, QStringLiteral("Barcode preset"));
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(tagsOf(presets), (QList<int>{301, 302, 303, 304}));
    QMenu *add = subMenu(&menu, QStringLiteral("Add"));
    ASSERT_NE(add, nullptr);
    QMenu *linear = subMenu(add, QStringLiteral("Linear"));
    QMenu *twoD = subMenu(add, QStringLiteral("2D code"));
    ASSERT_NE(linear, nullptr);
    ASSERT_NE(twoD, nullptr);
    ASSERT_EQ(linear->actions().size(), 33);
    EXPECT_EQ(linear->actions().at(15)->text(), QStringLiteral("Codabar")) << "the palette's captions";
    // A tag carries the kind and the type in one number: 100 plus the type for a linear barcode,
    // 200 plus the type for a 2D code. The QR code, type 2, therefore has tag 202.
    EXPECT_EQ(linear->actions().at(17)->data().toInt(), 100 + int(TvdxBarcode::bcCodeEAN13));
    ASSERT_EQ(twoD->actions().size(), 8);
    EXPECT_EQ(twoD->actions().at(2)->data().toInt(), 202);
    // Clear, a separator, then the items of every view.
    EXPECT_EQ(tagsOf(&menu), (QList<int>{49, 51, 52, 53, 54}));
    // Eight entries: the two submenus and Clear at 0 to 2, the separator at 3 and the four view
    // items at 4 to 7.
    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_TRUE(items.at(3)->isSeparator());
    // Commands act on the designer's selection, so the composite has to be selected as well as
    // handed to the editor.
    designer->SelectedObjects()->Add(c);
    EXPECT_TRUE(editor.Execute(54, false));
    EXPECT_FALSE(c->Printable());
    EXPECT_EQ(c->BarCount(), 1) << "a view command leaves the barcodes alone";
}

TEST_F(BarcodeEditorCompositeTest, AnInternalBarcodesMenuEndsWithTheViewItems)
{
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite1"), 2);
    TvdxView *first = c->Bars().at(0);
    QMenu menu;
    TvdxBarCodeInternalEditor editor(first, designer.get(), &menu);
    editor.GetMenuItems();
    const QList<QAction *> items = menu.actions();
    // The type submenu, a separator and the four view items make six. Tag 53 is the Visible item,
    // and it must hide the selected inner barcode without retyping it or its neighbour.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Type of Bar"));
    EXPECT_TRUE(items.at(1)->isSeparator());
    EXPECT_EQ(tagsOf(&menu), (QList<int>{51, 52, 53, 54}));
    designer->SelectedObjects()->Add(first);
    EXPECT_TRUE(editor.Execute(53, false));
    EXPECT_FALSE(first->Visible());
    EXPECT_EQ(classesOf(c), (QStringList{"TvdxBarCodeInternalView", "TvdxBarCodeInternalView"}));
}

TEST_F(BarcodeEditorCompositeTest, PresetsAndAddingAreSaved)
{
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite1"), 0);
    designer->SelectedObjects()->Add(c);
    // Execute() works without a menu, since the tag alone picks the command. Tag 303 puts two
    // barcodes into the empty composite, 202 appends a third behind them, and the unknown tag 0
    // returns false.
    TvdxBarCodeCompositeEditor editor(c, designer.get(), nullptr);
    EXPECT_TRUE(editor.Execute(303, false)); // EAN13 + UPC_Supp2
    ASSERT_EQ(c->BarCount(), 2);
    EXPECT_TRUE(editor.Execute(202, false)); // a QR code
    EXPECT_FALSE(editor.Execute(0, false));
    TvdxBarCodeCompositeView *r = reloaded(QStringLiteral("Composite1"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(classesOf(r), (QStringList{"TvdxBarCodeInternalView", "TvdxBarCodeInternalView", "TvdxBarCodeInternal2DView"}));
    // The class names do not tell one linear type from another, so the stored types are checked as
    // well. The casts go to the plain barcode classes that carry BarType().
    EXPECT_EQ(qobject_cast<TvdxBarCodeView *>(r->Bars().at(1))->BarType(), TvdxBarcode::bcCodeUPC_Supp2);
    EXPECT_EQ(qobject_cast<TvdxBarcode2DView *>(r->Bars().at(2))->BarType(), vdx2D::bcCodeQR);
}

TEST_F(BarcodeEditorCompositeTest, ClearEmptiesEverySelectedComposite)
{
    TvdxBarCodeCompositeView *a = composite(QStringLiteral("Composite1"), 2);
    TvdxBarCodeCompositeView *b = composite(QStringLiteral("Composite2"), 3);
    designer->SelectedObjects()->Add(a);
    designer->SelectedObjects()->Add(b);
    // The editor is made for the first composite alone, yet Clear has to empty the second one too
    // because it is also selected. The saved copy of the second is the one checked.
    TvdxBarCodeCompositeEditor editor(a, designer.get(), nullptr);
    EXPECT_TRUE(editor.Execute(49, false));
    EXPECT_EQ(a->BarCount(), 0);
    EXPECT_EQ(b->BarCount(), 0);
    EXPECT_EQ(reloaded(QStringLiteral("Composite2"))->BarCount(), 0);
}

TEST_F(BarcodeEditorCompositeTest, RetypingTheSecondOfThreeKeepsItSecond)
{
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite1"), 3);
    // With three barcodes the middle place is distinct from both ends, so a replacement put first
    // or appended last would show in the class list. After Execute() the test no longer uses this
    // pointer and reads the new barcode from Bars().
    TvdxView *second = c->Bars().at(1);
    designer->SelectedObjects()->Add(second);
    TvdxBarCodeInternalEditor editor(second, designer.get(), nullptr);
    EXPECT_TRUE(editor.Execute(201, false)); // DataMatrix
    ASSERT_EQ(c->BarCount(), 3);
    EXPECT_EQ(classesOf(c), (QStringList{"TvdxBarCodeInternalView", "TvdxBarCodeInternal2DView", "TvdxBarCodeInternalView"}));
    EXPECT_EQ(editor.Component(), c->Bars().at(1)) << "the editor follows its new barcode";
    EXPECT_EQ(designer->Cleared, 1);
    TvdxBarCodeCompositeView *r = reloaded(QStringLiteral("Composite1"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(classesOf(r), classesOf(c));
    EXPECT_EQ(qobject_cast<TvdxBarcode2DView *>(r->Bars().at(1))->BarType(), vdx2D::bcCodeDataMatrix);
}

TEST_F(BarcodeEditorCompositeTest, OnlyBarcodeClassesCanBeMade)
{
    // A palette class stands for a free barcode object; inside a composite its internal
    // counterpart is made instead. Any class outside the two barcode families raises an exception.
    EXPECT_EQ(TvdxBarcodeConstructionStruct::FromPaletteClass(&TvdxBarCodeView::staticMetaObject, 3).FClassRef,
              &TvdxBarCodeInternalView::staticMetaObject);
    EXPECT_EQ(TvdxBarcodeConstructionStruct::FromPaletteClass(&TvdxBarcode2DView::staticMetaObject, 2).FClassRef,
              &TvdxBarCodeInternal2DView::staticMetaObject);
    try {
        TvdxBarcodeConstructionStruct::FromPaletteClass(&TvdxReportTitle::staticMetaObject, 0);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Barcode class."));
    }
    // A replacement that cannot be made leaves the old barcode in place.
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite1"), 2);
    TvdxView *first = c->Bars().at(0);
    // Filled in by hand to get round the check in FromPaletteClass(), so that the replacing
    // function itself meets a class it cannot use. It must return null and leave both the barcode
    // and the count as they were.
    TvdxBarcodeConstructionStruct bad;
    bad.FClassRef = &TvdxReportTitle::staticMetaObject;
    EXPECT_EQ(vdxReplaceInternalBarcode(c, first, bad), nullptr);
    EXPECT_EQ(c->Bars().at(0), first);
    EXPECT_EQ(c->BarCount(), 2);
}

TEST_F(BarcodeEditorCompositeTest, SwapButtonsSitBetweenNeighboursAtAnyZoom)
{
    TvdxBarCodeCompositeView *one = composite(QStringLiteral("Composite1"), 1);
    // Buttons belong to pairs of neighbours: one barcode gives none and three give two. The
    // arguments after the composite are the scale and the x and y offsets.
    EXPECT_TRUE(vdxCompositeSwapAreas(one, 1, 0, 0).isEmpty());
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite2"), 3);
    const QList<TvdxSwitchPosArea> areas = vdxCompositeSwapAreas(c, 1, 0, 0);
    ASSERT_EQ(areas.size(), 2);
    EXPECT_EQ(areas[0].Rect.size(), QSize(16, 16));
    EXPECT_LT(areas[0].Rect.right(), areas[1].Rect.left()) << "one button between each pair";
    const QList<TvdxSwitchPosArea> half = vdxCompositeSwapAreas(c, 0.5, 20, 30);
    ASSERT_EQ(half.size(), 2);
    EXPECT_EQ(half[0].Rect.size(), QSize(8, 8));
    // The offset is taken off first and the rest compared with half the centre at full size, which
    // shows that the offset is added after scaling and is not scaled itself.
    EXPECT_EQ(half[0].Rect.center().x() - 20, areas[0].Rect.center().x() / 2) << "report units x scale + offset";
    // 16 units at a scale of 0.01 are 0.16 pixels. The size is held at 1 pixel at least, so the
    // button does not vanish.
    const QList<TvdxSwitchPosArea> tiny = vdxCompositeSwapAreas(c, 0.01, 0, 0);
    EXPECT_EQ(tiny[0].Rect.size(), QSize(1, 1));
    EXPECT_TRUE(areas[1].IsInRect(areas[1].Rect.topLeft()));
    // A QRect 16 wide ends at left + 15, so this point lies one pixel past right() and bottom()
    // and still counts as a hit.
    EXPECT_TRUE(areas[1].IsInRect(areas[1].Rect.topLeft() + QPoint(16, 16))) << "edges count";
    // Swapping the last pair exchanges the last two barcodes.
    const QList<TvdxView *> before = c->Bars();
    // An area's View is the first barcode of its pair. For areas[1] that is the barcode at index
    // 1, which changes places with index 2. The last barcode has no next one, so the final call
    // returns false.
    ASSERT_TRUE(vdxSwapWithNextBarcode(c, areas[1].View));
    EXPECT_EQ(c->Bars(), (QList<TvdxView *>{before[0], before[2], before[1]}));
    EXPECT_FALSE(vdxSwapWithNextBarcode(c, c->Bars().last()));
}

TEST_F(BarcodeEditorCompositeTest, InPlaceSwapButtonSwapsAndSelectsTheCompositeAlone)
{
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite1"), 3);
    const QList<TvdxView *> before = c->Bars();
    TvdxInPlaceBarcodeCompEditor ed(&TvdxBarCodeCompositeView::staticMetaObject, nullptr);
    ed.SetComponent(c);
    ed.SetOffset(5, 7, 0.5);
    TvdxSelectedObjectsList selection;
    // Two inner barcodes are selected at the start, so the single entry found after the click
    // shows that the selection was replaced and not extended.
    selection.Add(before[0]);
    selection.Add(before[2]);
    TvdxInteractiveEventsParams params;
    params.SelectionList = &selection;
    ed.InitializeUI(params);
    QImage img(800, 600, QImage::Format_RGB32);
    {
        // The canvas has a block of its own, so painting on the image has ended before the areas
        // are read and clicked.
        QPainterCanvas canvas(img);
        ed.DrawCustomEditor(canvas, QRect(0, 0, 800, 600));
    }
    ASSERT_EQ(ed.SwapAreas().size(), 2);
    EXPECT_EQ(ed.SwapAreas()[1].Rect.size(), QSize(8, 8)) << "16 at 50 % is 8, not 0";
    const QPoint at = ed.SwapAreas()[1].Rect.center();
    // The click is given in window pixels. The areas already include the offset of 5, 7 and the
    // scale of 0.5, so their centre can be passed on unchanged.
    EXPECT_TRUE(ed.DoMouseUp(at.x(), at.y(), mbLeft, {}, params));
    EXPECT_EQ(c->Bars(), (QList<TvdxView *>{before[0], before[2], before[1]}));
    ASSERT_EQ(selection.Count(), 1);
    EXPECT_EQ(selection.Items(0), c);
    EXPECT_TRUE(params.Modified);
    // Nowhere near a button: nothing happens.
    EXPECT_FALSE(ed.DoMouseUp(0, 0, mbLeft, {}, params));
    ed.FinalizeUI(params);
    EXPECT_TRUE(ed.SwapAreas().isEmpty());
}

TEST_F(BarcodeEditorCompositeTest, InPlaceTypeAndAddListsOfferEveryBarcodeKind)
{
    TvdxBarCodeCompositeView *c = composite(QStringLiteral("Composite1"), 2);
    TvdxInPlaceBarcodeCompositeAddEditor add(&TvdxBarCodeCompositeView::staticMetaObject, nullptr);
    add.SetComponent(c);
    ASSERT_TRUE(add.FillList());
    // 33 linear types followed by 8 two-dimensional ones. A row number is an index into this list,
    // so the QR code is row 33 + 2.
    ASSERT_EQ(add.Kinds().size(), 41);
    EXPECT_EQ(add.Kinds().last().FClassRef, &TvdxBarCodeInternal2DView::staticMetaObject);
    QListWidget list;
    // The captions are dummies because the current row decides the choice. The same list serves
    // all three editors in this test.
    list.addItems(QStringList(41, QStringLiteral("x")));
    list.setCurrentRow(33 + 2); // QR code
    EXPECT_TRUE(add.ApplySelection(&list));
    ASSERT_EQ(c->BarCount(), 3);
    EXPECT_EQ(qobject_cast<TvdxBarcode2DView *>(c->Bars().at(2))->BarType(), vdx2D::bcCodeQR);

    // The type editor retypes the barcode under the mouse, in place.
    TvdxInPlaceBarcodeCompEditor type(&TvdxBarCodeCompositeView::staticMetaObject, nullptr);
    type.SetComponent(c);
    type.SetOffset(0, 0, 1);
    TvdxInteractiveEventsParams params;
    type.InitializeUI(params);
    TvdxView *first = c->Bars().at(0);
    // The centre of the first barcode. With no offset and a scale of 1, report units and mouse
    // pixels are the same.
    const QPoint over(int(first->AbsLeft() + first->Width() / 2), int(first->AbsTop() + first->Height() / 2));
    // The mouse move has to come first: it sets LastComponent(), the barcode that the later choice
    // from the list retypes.
    type.DoMouseMove(over.x(), over.y(), {}, params);
    EXPECT_TRUE(type.HasButton());
    EXPECT_EQ(type.LastComponent(), first);
    ASSERT_TRUE(type.FillList());
    // The linear types come first in the list, so here the row equals the type value.
    list.setCurrentRow(int(TvdxBarcode::bcCode128));
    EXPECT_TRUE(type.ApplySelection(&list));
    ASSERT_EQ(c->BarCount(), 3);
    EXPECT_EQ(qobject_cast<TvdxBarCodeView *>(c->Bars().at(0))->BarType(), TvdxBarcode::bcCode128);
    TvdxBarCodeCompositeView *r = reloaded(QStringLiteral("Composite1"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(classesOf(r), classesOf(c));

    TvdxInPlaceBarcodeCompositePresetEditor presets(&TvdxBarCodeCompositeView::staticMetaObject, nullptr);
    presets.SetComponent(c);
    EXPECT_TRUE(presets.HasButton());
    // A preset replaces the contents: the three barcodes give way to the two of the pair.
    list.setCurrentRow(0); // EAN8 + UPC_Supp2
    EXPECT_TRUE(presets.ApplySelection(&list));
    EXPECT_EQ(c->BarCount(), 2);
}

TEST(BarcodeEditorCompositeStartUp, ThreeDesignerEditorsRegisterAndAllLeaveAtShutdown)
{
    TvdxComponentEditorsClasses &reg = vdxInPlaceEditorRegistry();
    // Lists the editors registered for the composite class in order, and checks on every call that
    // each is visible in the designer. The list is empty when the class is not registered at all.
    auto names = [&reg] {
        QStringList r;
        const int i = reg.IndexOf(QStringLiteral("TvdxBarCodeCompositeView"));
        if (i < 0)
            return r;
        TvdxComponentEditorsRegItem *item = reg.GetEditors(i);
        for (int k = 0; k < item->Count(); ++k) {
            r << QString::fromLatin1(item->GetEditorClass(k)->Name);
            EXPECT_EQ(item->GetEditorVisibility(k), vdxEditorVisibility(evDesigner));
        }
        return r;
    };
    EXPECT_EQ(names(), (QStringList{"TvdxInPlaceBarcodeCompEditor", "TvdxInPlaceBarcodeCompositeAddEditor",
                                    "TvdxInPlaceBarcodeCompositePresetEditor"}));
    vdxUnregisterBarcodeInPlaceEditors();
    EXPECT_TRUE(names().isEmpty());
    // The registry is shared by the whole process, so the editors are put back for the tests that
    // follow. A count of 3 also shows that registering again leaves no duplicates.
    vdxRegisterBarcodeInPlaceEditors();
    EXPECT_EQ(names().size(), 3);
}

} // namespace
