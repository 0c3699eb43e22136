// The page view on screen: what a grab shows (background, sheets, frames, the
// search hit), and how mouse presses and releases reach the prepared pages.
#include "PreviewTestSupport.h"

#include "engine/vdxPreviewPages.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"

#include "preview/workspace/vdxWorkspacePainting.h"

#include <QPainter>
#include <QPicture>
#include <QTest>

namespace {

// Drops the alpha byte, so a pixel compares equal to a plain colour value whatever the image's
// format puts there.
QRgb at(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// The clock the workspace reads for double clicks.
struct FakeTicks {
    // vdxPreviewTickCount hands out the clock function itself by reference, so it can be exchanged
    // here. The lambda reads this very object, which therefore must stay in place until the
    // destructor puts the old function back.
    FakeTicks()
    {
        old = vdxPreviewTickCount();
        vdxPreviewTickCount() = [this] { return now; };
    }
    ~FakeTicks() { vdxPreviewTickCount() = old; }
    // Time stands still until a test adds to this, so the gap between two clicks does not depend
    // on how fast the machine runs.
    quint32 now = 100000;
    std::function<quint32()> old;
};

} // namespace

class PreviewWorkspaceTest : public WidgetTest {};

TEST_F(PreviewWorkspaceTest, SheetsAreFramedOnTheBackgroundAndTheCurrentOneStandsOut)
{
    // Two sheets of 300 by 200 leave room in a window of 700 by 500, so one grab can show both
    // together with background beside them.
    PreviewOnDouble v({QPointF(300, 200), QPointF(300, 200)}, QSize(700, 500));
    v.preview->SetZoom(1);
    QApplication::processEvents();
    const QImage img = v.ws()->viewport()->grab().toImage();
    const TRect first = v.ws()->ClientPageBounds(0), second = v.ws()->ClientPageBounds(1);
    // Background, the grey one-pixel frame of each sheet, a white sheet.
    EXPECT_EQ(at(img, 2, 2), rgbOf(0x80, 0x80, 0x80));
    // The grey frame lies on the sheet's own first column, while the current page's frame lies
    // outside the sheet, at Left - 1 and at Right. That is why Right is read here without
    // subtracting one.
    EXPECT_EQ(at(img, second.Left, second.Top + 100), rgbOf(0x60, 0x60, 0x60));
    EXPECT_EQ(at(img, second.Left + 5, second.Top + 150), rgbOf(255, 255, 255));
    // The current page's frame: $3CC7FF is blue-green-red, so RGB 255, 199, 60.
    EXPECT_EQ(at(img, first.Left - 1, first.Top + 100), rgbOf(255, 199, 60));
    EXPECT_EQ(at(img, first.Right, first.Top + 100), rgbOf(255, 199, 60));
    // The same column beside the second sheet is plain background, so the coloured frame belongs
    // to the current page alone.
    EXPECT_EQ(at(img, second.Left - 1, second.Top + 100), rgbOf(0x80, 0x80, 0x80));
    // The pages drew themselves at their sheets.
    EXPECT_EQ(at(img, first.Left + 25, first.Top + 25), rgbOf(0, 0, 0));
    // The recorded draws are read with last(), which needs a list that is not empty. The scale
    // shows that the zoom reached the pages.
    ASSERT_FALSE(v.pages->Draws.isEmpty());
    EXPECT_EQ(v.pages->Draws.last().scale, 1.0);

    // Page 2 current: the frame moves.
    v.preview->SetPageNo(2);
    QApplication::processEvents();
    const QImage moved = v.ws()->viewport()->grab().toImage();
    // The bounds are asked again because a page change may scroll the view. Page number 2 is index
    // 1 here.
    const TRect s2 = v.ws()->ClientPageBounds(1), s1 = v.ws()->ClientPageBounds(0);
    EXPECT_EQ(at(moved, s2.Left - 1, s2.Top + 100), rgbOf(255, 199, 60));
    EXPECT_EQ(at(moved, s1.Left - 1, s1.Top + 100), rgbOf(0x80, 0x80, 0x80));
}

TEST_F(PreviewWorkspaceTest, TheSearchHitIsShownInvertedOneMorePixelEachSide)
{
    PreviewOnDouble v({QPointF(300, 200)}, QSize(500, 400));
    // Without its mark the page stays blank paper, so the black pixels found below can come from
    // the inverted hit and nothing else.
    v.pages->PaintMark = false;
    v.preview->SetZoom(1);
    // The hit is set up by hand instead of by a search: a found flag, a rectangle relative to the
    // sheet, and the index of the page it is on. Writing these fields does not repaint anything,
    // hence the update afterwards.
    v.preview->SearchState().Found = true;
    v.preview->SearchState().FoundRect = TRect(40, 50, 60, 54);
    v.ws()->FLastFoundPage = 0;
    v.ws()->viewport()->update();
    QApplication::processEvents();
    const QImage img = v.ws()->viewport()->grab().toImage();
    const TRect r = v.ws()->ClientPageBounds(0);
    // White paper inverted to black, rows 50..54, columns 39..60.
    EXPECT_EQ(at(img, r.Left + 39, r.Top + 50), rgbOf(0, 0, 0));
    EXPECT_EQ(at(img, r.Left + 60, r.Top + 54), rgbOf(0, 0, 0));
    // Columns 38 and 61 and row 55 are the nearest pixels beyond the hit and must keep the paper's
    // colour. So a rectangle from 40 to 60 becomes the columns 39 to 60, 22 pixels wide.
    EXPECT_EQ(at(img, r.Left + 38, r.Top + 52), rgbOf(255, 255, 255));
    EXPECT_EQ(at(img, r.Left + 61, r.Top + 52), rgbOf(255, 255, 255));
    EXPECT_EQ(at(img, r.Left + 45, r.Top + 55), rgbOf(255, 255, 255));
}

// Both ways must give the same colour, as 255 minus a value equals the value with its eight bits
// flipped. For the fill used here 0x20 becomes 0xDF, 0x80 becomes 0x7F and 0xF0 becomes 0x0F.
TEST(PreviewInverting, RasterDevicesXorAndOthersTakeTheDifferenceWithWhite)
{
    QImage direct(20, 20, QImage::Format_RGB32);
    direct.fill(QColor(0x20, 0x80, 0xF0));
    {
        QPainter p(&direct);
        vdxInvertRect(p, QRect(5, 5, 10, 10));
    }
    EXPECT_EQ(direct.pixel(8, 8) & 0xFFFFFF, 0xDF7F0Fu);
    // A pixel outside the rectangle keeps the fill, so the inversion stays within its bounds.
    EXPECT_EQ(direct.pixel(2, 2) & 0xFFFFFF, 0x2080F0u);
    // A picture has no raster operations: the difference with white, played back.
    QPicture picture;
    {
        // The painter must end before the picture is played, which the inner scope takes care of.
        QPainter p(&picture);
        vdxInvertRect(p, QRect(5, 5, 10, 10));
    }
    QImage played(20, 20, QImage::Format_RGB32);
    played.fill(QColor(0x20, 0x80, 0xF0));
    {
        QPainter p(&played);
        picture.play(&p);
    }
    EXPECT_EQ(played.pixel(8, 8) & 0xFFFFFF, 0xDF7F0Fu);
}

TEST_F(PreviewWorkspaceTest, LockedViewShowsItsSnapshot)
{
    PreviewOnDouble v({QPointF(300, 200)}, QSize(500, 400));
    QApplication::processEvents();
    // Locks are counted. The first call returns true, the second returns false but still adds a
    // hold, so it takes two unlocks to free the view.
    ASSERT_TRUE(v.preview->Lock());
    EXPECT_FALSE(v.preview->Lock());
    // repaint() paints before it returns, so a page drawn by it would already show in the count
    // compared below.
    const int draws = int(v.pages->Draws.size());
    v.ws()->viewport()->repaint();
    // The snapshot, not the pages.
    EXPECT_EQ(v.pages->Draws.size(), draws);
    // One of the two holds is given back here, and the view stays locked by the other.
    v.preview->Unlock(true);
    EXPECT_TRUE(v.preview->Locked());
    v.preview->Unlock(true);
    EXPECT_FALSE(v.preview->Locked());
    v.preview->Unlock(true); // nothing held: nothing happens
    EXPECT_FALSE(v.preview->Locked());
}

TEST_F(PreviewWorkspaceTest, AReleaseClicksAndASecondQuickOneDoubleClicks)
{
    // Declared before the preview, so the replaced clock outlives it and the old one comes back
    // last.
    FakeTicks ticks;
    PreviewOnDouble v({QPointF(300, 200)}, QSize(500, 400));
    QApplication::processEvents();
    const TRect r = v.ws()->ClientPageBounds(0);
    const QPoint p(r.Left + 50, r.Top + 50);
    QTest::mouseClick(v.ws()->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(v.pages->Kinds(), (QStringList{"down", "up", "click"}));
    // The record is emptied before each further click, so the lists compared below hold the events
    // of one click.
    v.pages->Overs.clear();
    ticks.now += 100; // within the double-click time
    QTest::mouseClick(v.ws()->viewport(), Qt::LeftButton, {}, p);
    // The second release reports a double click in place of the click, not in addition to it.
    EXPECT_EQ(v.pages->Kinds(), (QStringList{"down", "up", "dbclick"}));
    v.pages->Overs.clear();
    // A third quick release counts as a single click again.
    ticks.now += 100;
    QTest::mouseClick(v.ws()->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(v.pages->Kinds(), (QStringList{"down", "up", "click"}));
    // The page was drawn at the left and top the events name.
    EXPECT_EQ(v.pages->Overs.last().offsetX, r.Left);
    EXPECT_EQ(v.pages->Overs.last().offsetY, r.Top);
    // The right button reaches no object on release.
    v.pages->Overs.clear();
    // The wait puts this click far beyond the earlier ones, so an empty record is due to the
    // button and not to a pending double click.
    ticks.now += 5000;
    QTest::mouseClick(v.ws()->viewport(), Qt::RightButton, {}, p);
    EXPECT_TRUE(v.pages->Kinds().isEmpty());
}

TEST_F(PreviewWorkspaceTest, DraggingPansAndAnObjectThatTookThePressStopsIt)
{
    // Three A4 pages are much taller than the window, which gives the drag something to scroll.
    PreviewOnDouble v(a4Pages(3), QSize(500, 400));
    v.preview->SetZoom(1);
    QApplication::processEvents();
    QWidget *vp = v.ws()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseMove(vp, QPoint(200, 200));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, 200));
    // The mouse went from row 300 up to row 200, and the view follows by those 100 pixels.
    EXPECT_EQ(v.ws()->VertPosition(), 100);
    // From here on the page takes the press for itself. The same drag would otherwise bring the
    // position to 200, so an unchanged 100 shows that no panning began.
    v.pages->ConsumeMouseDown = true;
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseMove(vp, QPoint(200, 200));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(v.ws()->VertPosition(), 100);
}

// ---------------------------------------------------------------------------
// A real prepared page with two memos, for the rubber band.
class PreviewBandSelectTest : public WidgetTest {
protected:
    // Builds the source page, turns it into one prepared page by hand and then attaches a visible
    // preview. The preview comes last, so it finds the page ready when it is attached.
    void SetUp() override
    {
        WidgetTest::SetUp();
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        // No report run takes place in this fixture, so the engine's flag is set directly before
        // the pages are filled.
        report.Engine()->FinalPass = true;
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        // With no margins and the band at 0,0 the memos' coordinates are also their coordinates on
        // the sheet.
        page->SetLeftMargin(0);
        page->SetTopMargin(0);
        auto *band = new TvdxBand(page);
        band->SetName(QStringLiteral("Band1"));
        band->SetBounds(0, 0, 700, 100);
        for (int i = 0; i < 2; ++i) {
            auto *memo = new TvdxMemoView(band);
            memo->SetName(QStringLiteral("Memo%1").arg(i + 1));
            // Memo1 covers columns 20 to 120 and Memo2 columns 220 to 320, both in rows 20 to 50.
            // The bands in the tests are chosen to fit these numbers.
            memo->SetBounds(20 + 200 * i, 20, 100, 30);
            memo->SetText(QStringLiteral("m%1").arg(i + 1));
        }
        TvdxCustomPreviewPages *pages = report.PreviewPages();
        // The source page is registered before a prepared page is made from it, and the band goes
        // onto that prepared page. Finish closes the filling.
        pages->AddSourcePage(page);
        pages->AddPage(page);
        pages->AddObject(band);
        pages->Finish();
        preview = std::make_unique<TvdxPreview>();
        preview->resize(900, 700);
        preview->show();
        report.SetPreview(preview.get());
        preview->SetZoom(1);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The report is detached first, so it holds no pointer to the preview when that is
        // destroyed.
        report.SetPreview(nullptr);
        preview.reset();
        WidgetTest::TearDown();
    }
    // Drags a rubber band between two viewport points with Shift held from the press to the
    // release.
    void band(QPoint from, QPoint to)
    {
        QWidget *vp = preview->Workspace()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(vp, to);
        // Moves carry no modifiers in QTest: the band grows with Shift held.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        // sendEvent delivers at once, so the event can live on the stack and has been handled
        // before the release follows.
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, to);
    }
    // Changes one flag in a copy of the button set and writes the set back, so the other buttons
    // stay as they were.
    void setSelectionButton(bool on)
    {
        auto buttons = report.PreviewOptions()->Buttons();
        buttons.setFlag(TvdxPreviewOptions::pbSelection, on);
        report.PreviewOptions()->SetButtons(buttons);
    }

    TvdxReport report;
    TvdxReportPage *page = nullptr;
    // Created in SetUp and given up in TearDown, while the report above still exists.
    std::unique_ptr<TvdxPreview> preview;
};

// The band runs from 5,5 to 150,80 on the sheet. Memo1 ends at column 120 and lies inside, Memo2
// begins at 220 and lies outside. The same band is drawn twice, so the button is the one
// difference between none and one selected.
TEST_F(PreviewBandSelectTest, AShiftBandSelectsTheViewsInsideItOnlyWithTheSelectionButton)
{
    const TRect r = preview->Workspace()->ClientPageBounds(0);
    setSelectionButton(false);
    band(QPoint(r.Left + 5, r.Top + 5), QPoint(r.Left + 150, r.Top + 80));
    EXPECT_EQ(preview->SelectionList()->Count(), 0);

    setSelectionButton(true);
    band(QPoint(r.Left + 5, r.Top + 5), QPoint(r.Left + 150, r.Top + 80));
    ASSERT_EQ(preview->SelectionList()->Count(), 1);
    EXPECT_EQ(preview->SelectionList()->Items(0)->Name(), QStringLiteral("Memo1"));
    EXPECT_TRUE(preview->SelectionList()->Items(0)->IsSelected());
}

// Where the mouse is let go decides, not what the band has crossed: both bands cover the two
// memos, and the one that ends 20 pixels beyond the sheet selects nothing.
TEST_F(PreviewBandSelectTest, ABandReleasedBesideEveryPageSelectsNothing)
{
    setSelectionButton(true);
    const TRect r = preview->Workspace()->ClientPageBounds(0);
    // Across both memos, but let go on the grey right of the sheet.
    band(QPoint(r.Left + 5, r.Top + 5), QPoint(r.Right + 20, r.Top + 80));
    EXPECT_EQ(preview->SelectionList()->Count(), 0);
    // The same band let go on the sheet takes both.
    band(QPoint(r.Left + 5, r.Top + 5), QPoint(r.Right - 5, r.Top + 80));
    EXPECT_EQ(preview->SelectionList()->Count(), 2);
}
