// The rulers of the designer window, offscreen over a real report: they
// measure from the workspace's edge as the page scrolls and zooms, in the
// window's units; guides pulled off them land on the page; clicks on them
// add and delete the page's guides, which a saved template keeps.
#include "DesignerCommandsFixture.h"
#include "designer/controls/vdxRuler.h"
#include "platform/GraphicsTypes.h"

#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace designer_rulers_test {

// The commands' window: Memo3's left edge lies at 100 on the page.
class DesignerRulersTest : public DesignerCommandsFixture {
protected:
    void SetUp() override
    {
        DesignerCommandsFixture::SetUp();
        page = qobject_cast<TvdxReportPage *>(form->Page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(form->ShowGuides());
        ASSERT_FALSE(form->AutoGuides());
    }
    // A mouse event on a ruler at a pixel along it.
    static void rulerMouse(TvdxRuler *r, QEvent::Type type, int along, Qt::MouseButton button = Qt::NoButton,
                           Qt::MouseButtons held = Qt::NoButton)
    {
        const QPointF pos = r->Vertical ? QPointF(10, along) : QPointF(along, 10);
        QMouseEvent e(type, pos, r->mapToGlobal(pos), button, type == QEvent::MouseMove ? held : button,
                      Qt::NoModifier);
        QApplication::sendEvent(r, &e);
    }
    // The ruler pixel of a page position in report units.
    static int rulerPixel(TvdxRuler *r, double position)
    {
        return int(position * r->Scale()) + r->Offset() - r->Start();
    }
    // Paints the workspace now, as the window would (the rulers take its guides then).
    void paintWorkspace() { form->Workspace()->grab(); }

    TvdxReportPage *page = nullptr;
};

TEST_F(DesignerRulersTest, TheRulersMeasureFromTheWorkspaceEdgeAsThePageScrollsAndZooms)
{
    TvdxRuler *top = form->TopRuler(), *left = form->LeftRuler();
    ASSERT_TRUE(top && left);
    EXPECT_FALSE(top->Vertical);
    EXPECT_TRUE(left->Vertical);
    TDesignerWorkspace *ws = form->Workspace();
    QWidget *view = form->ScrollBox()->viewport();
    auto wsOn = [&](TvdxRuler *r) { return ws->mapTo(form, QPoint(0, 0)) - r->mapTo(form, QPoint(0, 0)); };
    auto viewOn = [&](TvdxRuler *r) { return view->mapTo(form, QPoint(0, 0)) - r->mapTo(form, QPoint(0, 0)); };
    // Page coordinate 0 lies on the workspace's edge.
    EXPECT_EQ(top->Offset(), wsOn(top).x());
    EXPECT_EQ(top->Start(), 0);
    EXPECT_EQ(left->Offset(), wsOn(left).y());
    EXPECT_EQ(left->Start(), 0);
    EXPECT_EQ(top->Units(), ruCM);
    // The white body starts there; the guides button sits left of it, over the left ruler.
    QImage img = form->grab().toImage();
    const QPoint zero = top->mapTo(form, QPoint(top->Offset(), top->height() / 2));
    EXPECT_EQ(img.pixelColor(zero + QPoint(2, 0)), toQColor(clWindow));
    EXPECT_EQ(img.pixelColor(zero - QPoint(3, 0)), toQColor(clBtnFace));
    EXPECT_LE(form->GuidesButton()->geometry().right(), top->Offset());
    // A label at every centimetre: dark pixels at 1 cm.
    const QImage ruler = top->grab().toImage();
    bool label = false;
    for (int x = rulerPixel(top, 37.7953) - 4; x <= rulerPixel(top, 37.7953) + 4; ++x)
        for (int y = 4; y < ruler.height() - 5; ++y)
            label = label || qGray(ruler.pixel(x, y)) < 100;
    EXPECT_TRUE(label) << "the ruler shows its scale";

    // Zoomed and scrolled: the part scrolled out of view is the ruler's start.
    form->SetScale(2);
    QApplication::processEvents();
    EXPECT_EQ(top->Scale(), 2.0);
    EXPECT_EQ(left->Scale(), 2.0);
    form->ScrollBox()->horizontalScrollBar()->setValue(300);
    form->ScrollBox()->verticalScrollBar()->setValue(200);
    QApplication::processEvents();
    ASSERT_LT(wsOn(top).x(), viewOn(top).x()) << "the workspace's edge is out of view";
    EXPECT_EQ(top->Offset(), viewOn(top).x());
    EXPECT_EQ(top->Start(), viewOn(top).x() - wsOn(top).x());
    EXPECT_EQ(left->Offset(), viewOn(left).y());
    EXPECT_EQ(left->Start(), viewOn(left).y() - wsOn(left).y());
    // Where a memo's left edge is on screen, the ruler says the same.
    const long double memoLeft = memo(3)->AbsLeft();
    const int memoX = ws->mapTo(form, QPoint(int(memoLeft * 2), 0)).x();
    EXPECT_NEAR(top->mapTo(form, QPoint(rulerPixel(top, double(memoLeft)), 0)).x(), memoX, 1);

    form->SetUnits(duInches);
    EXPECT_EQ(top->Units(), ruInches);
    EXPECT_EQ(left->Units(), ruInches);
    // The status position marks the rulers in the units.
    form->WorkspaceNotifyPosition(vdRectF(96, 192, 10, 10));
    EXPECT_EQ(top->Position(), 1.0);
    EXPECT_EQ(left->Position(), 2.0);
    form->SetShowRulers(false);
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(left->isVisible());
}

TEST_F(DesignerRulersTest, AGuidePulledOffARulerLandsOnThePageAndShowsOnTheOtherRuler)
{
    TvdxRuler *top = form->TopRuler(), *left = form->LeftRuler();
    TDesignerWorkspace *ws = form->Workspace();
    form->SetModified(false);
    // Hovering the top ruler shows where a vertical guide would go.
    ws->grab();
    rulerMouse(top, QEvent::MouseMove, rulerPixel(top, 150));
    const QImage hover = ws->grab().toImage();
    int dark = 0;
    for (int y = 0; y < 600; ++y)
        dark += qGray(hover.pixel(150, y)) < 128;
    EXPECT_GT(dark, 100) << "the dotted line of the guide to be";
    // A move with the button held starts the drag.
    int drags = 0;
    left->OnStartDrag = [&](QObject *) { ++drags; };
    rulerMouse(left, QEvent::MouseMove, 100);
    rulerMouse(left, QEvent::MouseButtonPress, 100, Qt::LeftButton);
    rulerMouse(left, QEvent::MouseMove, 110, Qt::NoButton, Qt::LeftButton);
    rulerMouse(left, QEvent::MouseButtonRelease, 110, Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    // What the drag carries, over the workspace and dropped there.
    QMimeData data;
    data.setData(QString::fromLatin1(TvdxRuler::MimeType), "v");
    EXPECT_TRUE(ws->DragOverAt(left, &data, 150, 80));
    EXPECT_TRUE(ws->DropAt(left, &data, 150, 80));
    // 150 pixels at scale 1, truncated to whole millimetre steps.
    ASSERT_EQ(page->VGuides().size(), 1);
    EXPECT_NEAR(page->VGuides().first().toDouble(), 39 * 3.77953, 1e-6);
    EXPECT_TRUE(form->Modified());
    paintWorkspace();
    ASSERT_TRUE(top->Guides());
    EXPECT_EQ(*top->Guides(), page->VGuides()) << "the top ruler shows the vertical guides";
    ASSERT_TRUE(left->Guides());
    EXPECT_TRUE(left->Guides()->isEmpty());
    // Hidden guides: the rulers show none.
    form->SetShowGuides(false);
    EXPECT_FALSE(top->Guides());
    form->SetShowGuides(true);
    EXPECT_TRUE(top->Guides());
}

TEST_F(DesignerRulersTest, ClicksOnARulerAddAndDeleteThePagesGuidesAndASaveKeepsThem)
{
    TvdxRuler *left = form->LeftRuler();
    form->SetModified(false);
    const int at = rulerPixel(left, 200);
    rulerMouse(left, QEvent::MouseMove, at);
    rulerMouse(left, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    EXPECT_EQ(page->HGuides(), QStringList{QStringLiteral("200")}) << "a double press adds a guide";
    EXPECT_TRUE(form->Modified()) << "an added guide is a change to save";
    const QString saved = dir.path() + QStringLiteral("/guides.vd3");
    report->SaveToFile(saved);
    rulerMouse(left, QEvent::MouseMove, at + 2);
    rulerMouse(left, QEvent::MouseButtonPress, at + 2, Qt::RightButton);
    EXPECT_TRUE(page->HGuides().isEmpty()) << "a right press near it deletes it";
    ui.QueueAnswer(IDNO);
    form->LoadFile(saved);
    TvdxReportPage *loaded = qobject_cast<TvdxReportPage *>(form->Page());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->HGuides(), QStringList{QStringLiteral("200")});
    paintWorkspace();
    ASSERT_TRUE(left->Guides());
    EXPECT_EQ(*left->Guides(), loaded->HGuides());
}

TEST_F(DesignerRulersTest, WithAutomaticGuidesAClickOnAPointerMakesOrDropsAPageGuide)
{
    TvdxRuler *top = form->TopRuler();
    form->SetAutoGuides(true);
    EXPECT_TRUE(top->EditMode);
    EXPECT_TRUE(form->LeftRuler()->EditMode);
    paintWorkspace();
    ASSERT_TRUE(top->Guides());
    ASSERT_TRUE(top->Guides()->contains(QStringLiteral("100"))) << top->Guides()->join(u' ').toStdString();
    // Memo3's left edge: a guide of the objects, not yet one of the page.
    const int at = rulerPixel(top, 100);
    rulerMouse(top, QEvent::MouseMove, at);
    rulerMouse(top, QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_EQ(page->VGuides(), QStringList{QStringLiteral("100")});
    EXPECT_TRUE(form->Modified());
    // Now it lies on a page guide: linked, and the next click takes the page guide away.
    paintWorkspace();
    rulerMouse(top, QEvent::MouseMove, at);
    rulerMouse(top, QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_TRUE(page->VGuides().isEmpty());
    form->SetAutoGuides(false);
    EXPECT_FALSE(top->EditMode);
}

TEST_F(DesignerRulersTest, AGuideKeepsItsColourWhateverIsSelected)
{
    // A vertical guide at 300 crosses the empty page below the band, off the
    // grid's lines; the selection handles are drawn just before the guides.
    TDesignerWorkspace *ws = form->Workspace();
    page->SetVGuides({QStringLiteral("300")});
    const double s = double(ws->Scale());
    const int x = int(std::lround(300 * s)), y = int(std::lround(500 * s));
    const QRgb guide = toQColor(0xFFCC00).rgb();
    const QImage plain = ws->grab().toImage();
    ASSERT_EQ(form->SelectedObjects()->Items(0), page);
    EXPECT_EQ(plain.pixel(x, y) & 0xFFFFFF, guide & 0xFFFFFF) << "with the page selected";
    // Memo3, selected by a click on its middle.
    const QPoint memo3(int(std::lround(double(memo(3)->AbsLeft() + 10) * s)),
                       int(std::lround(double(memo(3)->AbsTop() + 20) * s)));
    QTest::mouseMove(ws, memo3);
    QTest::mouseClick(ws, Qt::LeftButton, {}, memo3);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo(3)) << qPrintable(form->SelectedObjects()->Items(0)->Name());
    ASSERT_LT(memo(3)->AbsTop() + memo(3)->Height(), 400);
    const QImage selected = ws->grab().toImage();
    for (int row : {y, y + 40, y + 80})
        EXPECT_EQ(selected.pixel(x, row) & 0xFFFFFF, guide & 0xFFFFFF) << "with an object selected, at " << row;
    EXPECT_TRUE(selected.copy(0, 400, ws->width(), 200) == plain.copy(0, 400, ws->width(), 200))
        << "below the band the page looks the same either way";
}

TEST_F(DesignerRulersTest, AGuideDroppedWithAnObjectSelectedKeepsItSelectedAndCountsAsAnEdit)
{
    TDesignerWorkspace *ws = form->Workspace();
    form->SetModified(false);
    const double s = double(ws->Scale());
    const QPoint memo1(int(std::lround(double(memo(1)->AbsLeft() + 5) * s)),
                       int(std::lround(double(memo(1)->AbsTop() + 5) * s)));
    QTest::mouseMove(ws, memo1);
    QTest::mouseClick(ws, Qt::LeftButton, {}, memo1);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo(1));
    ASSERT_FALSE(actionEnabled("SaveCmd"));
    const QString undoBefore = actionText("UndoCmd");
    QMimeData data;
    data.setData(QString::fromLatin1(TvdxRuler::MimeType), "h");
    ASSERT_TRUE(ws->DropAt(form->TopRuler(), &data, 150, 400));
    ASSERT_EQ(page->HGuides().size(), 1);
    EXPECT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), memo(1)) << "the drop leaves the selection as it was";
    // The window shows the edit: it can be saved and undone.
    EXPECT_TRUE(actionEnabled("SaveCmd"));
    EXPECT_TRUE(actionEnabled("UndoCmd"));
    EXPECT_NE(actionText("UndoCmd"), undoBefore);
}

} // namespace designer_rulers_test
