// Drawing prepared pages on a picture and through a recorded metafile.
#include "StoreFixture.h"

#include "platform/EmfPlayer.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/QPainterCanvas.h"

#include <QImage>

namespace {

// A page of 100 by 60 mm without margins, about 378 by 227 pixels at scale 1. The red memo at the
// left edge is the probe: tests read single pixels to see where it landed.
struct DrawPage : StoreFixture {
    DrawPage()
    {
        page->SetPaperSize(256);
        page->SetPaperWidth(100);
        page->SetPaperHeight(60);
        page->SetLeftMargin(0);
        page->SetTopMargin(0);
        page->SetRightMargin(0);
        page->SetBottomMargin(0);
        band->SetBounds(0, 0, 300, 40);
        memo1->SetBounds(0, 0, 40, 40);
        // The lowest byte is red, so the order is blue, green, red.
        memo1->SetColor(0x0000FF); // red
        memo2->SetBounds(100, 0, 60, 20);
        memo2->SetText(QStringLiteral("abc"));
    }
    // The fill is needed because a new QImage holds undefined pixels.
    static QImage blank(int w, int h)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::white);
        return img;
    }
    // Wants the exact colour, so probes stay a few pixels inside the memo's edges.
    static bool red(const QImage &img, int x, int y) { return img.pixel(x, y) == qRgb(255, 0, 0); }
};

TEST_F(DrawPage, MirrorMarginsExchangeOnOddPages)
{
    page->SetLeftMargin(30);
    page->SetMirrorMargins(true);
    addPages(2);
    // 30 mm is 113.4 pixels, cut to 113; adding 5 gives 118, inside the memo's 113 to 153.
    const int at30mm = int(30 * 3.77953) + 5;
    for (int index : {0, 1}) {
        QImage img = blank(400, 240);
        {
            // The inner scope ends the painting before the pixels are read.
            QPainterCanvas canvas(img);
            store().DrawPage(index, canvas, 1, 1, 0, 0);
        }
        // Page 1 has the 30 mm margin on the left, page 2 on the right.
        EXPECT_EQ(red(img, at30mm, 30), index == 0) << index;
        EXPECT_EQ(red(img, 5, 30), index == 1) << index;
        TvdxReportPage *built = store().GetPage(index);
        // The exchange happens only while drawing: the page from the store still has 30 on the
        // left and 0 on the right.
        EXPECT_DOUBLE_EQ(double(built->LeftMargin()), 30) << index;
        EXPECT_DOUBLE_EQ(double(built->RightMargin()), 0) << index;
    }
}

TEST_F(DrawPage, ClipToThePaperAndOffsets)
{
    addPages(1);
    QImage img = blank(600, 400);
    {
        QPainterCanvas canvas(img);
        store().DrawPage(0, canvas, 2, 2, 50, 20);
        EXPECT_FALSE(canvas.HasClip()); // the canvas's clip comes back
    }
    // The memo's 40 pixels from (0, 20) at twice the size, moved by (50, 20).
    EXPECT_TRUE(red(img, 55, 65));
    // The memo covers 50 to 130 across and 60 to 140 down, so (128, 138) is just inside its far
    // corner and 132 in the next check is just outside.
    EXPECT_TRUE(red(img, 50 + 78, 20 + 40 + 78));
    EXPECT_FALSE(red(img, 50 + 82, 65));
    EXPECT_FALSE(red(img, 45, 65));
}

TEST_F(DrawPage, UnclippedMemoDrawnWhenOnlyItsGrownPartShows)
{
    memo2->SetBounds(0, 0, 200, 20);
    memo2->SetText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
    for (bool clipped : {true, false}) {
        memo2->SetClipped(clipped);
        // Pages built in the previous round still carry the other clip setting.
        store().Clear();
        addPages(1);
        TvdxReportPage *built = store().GetPage(0);
        TvdxMemoView *grown = nullptr;
        for (TvdxComponent *c : built->AllObjects())
            if (auto *m = qobject_cast<TvdxMemoView *>(c); m && m->Text().contains(QStringLiteral("11")))
                grown = m;
        ASSERT_NE(grown, nullptr);
        // The text has to reach well past row 80, or the unclipped case would have nothing to show
        // either.
        ASSERT_GT(grown->CalcHeight(), 120.0);
        QImage img = blank(400, 240);
        QPainterCanvas canvas(img);
        // Only rows well below the memo's own height show.
        canvas.IntersectClipRect(TRect(0, 80, 400, 240));
        // The memo's own box ends above the clip, so drawing may skip it when clipped; unclipped,
        // its twelve lines reach into the visible rows.
        store().DrawPage(0, canvas, 1, 1, 0, 0);
        // A drawn view keeps the size it was drawn at.
        EXPECT_EQ(grown->FDX() > 0, !clipped) << clipped;
    }
}

TEST_F(DrawPage, MetafileRecordingPlaysLikeDirectDrawing)
{
    memo2->SetText(QStringLiteral("Vendari 123"));
    memo2->SetBounds(60, 5, 200, 30);
    memo2->SetColor(0xFFFF00);
    addPages(1);
    // The page size in pixels: 100 and 60 mm times 3.77953, rounded.
    const int w = 378, h = 227;
    QImage direct = blank(w, h);
    {
        QPainterCanvas canvas(direct);
        store().DrawPage(0, canvas, 1, 1, 0, 0);
    }
    QByteArray emf;
    {
        EmfRecorderCanvas recorder(w, h, 96);
        store().DrawPage(0, recorder, 1, 1, 0, 0);
        emf = recorder.finish();
    }
    ASSERT_FALSE(emf.isEmpty());
    QImage played = blank(w, h);
    {
        QPainterCanvas canvas(played);
        EmfPlayer::Play(canvas, emf, TRect(0, 0, w, h));
    }
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb a = direct.pixel(x, y), b = played.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 64 || std::abs(qGreen(a) - qGreen(b)) > 64 ||
                std::abs(qBlue(a) - qBlue(b)) > 64)
                ++differ;
        }
    // Text edges may vary: a pixel counts when one channel is off by more than 64, and fewer than
    // 858 of the 85806 pixels may count.
    EXPECT_LT(differ, w * h / 100) << differ << " pixels differ";
    const QRgb inMemo = played.pixel(10, 50); // below its text
    // Two blank images would also agree, so one pixel has to be red.
    EXPECT_TRUE(qRed(inMemo) > 200 && qGreen(inMemo) < 60 && qBlue(inMemo) < 60) << std::hex << inMemo;
}

TEST_F(DrawPage, MissingPageDrawsNothing)
{
    addPages(1);
    QImage img = blank(50, 50);
    QPainterCanvas canvas(img);
    store().DrawPage(5, canvas, 1, 1, 0, 0);
    store().DrawPage(-1, canvas, 1, 1, 0, 0);
    // An index past the end or below zero must leave the store's graphic state as it was.
    EXPECT_EQ(store().CachedGraphicState(), cgOriginal);
}

} // namespace
