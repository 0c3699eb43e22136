// Painting only part of the workspace gives, inside that part, exactly the
// pixels a full repaint gives: objects outside the exposed rectangle are
// skipped, never those that reach into it.
#include "WorkspaceTestSupport.h"

#include "platform/QPainterCanvas.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_shape.h"

#include <QImage>
#include <QPainter>

namespace workspace_paint_clip_test {

class WorkspacePaintClipTest : public WorkspaceTest {
protected:
    QImage paint(const QRect &clip)
    {
        QImage img(ws->size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        QPainter p(&img);
        ws->PaintTo(p, clip);
        return img;
    }

    // Views whose corner marks show (no frame, part of a frame), over and
    // under each other, in two bands; text reaching the box's edges.
    void markedPage()
    {
        auto *title = band<TvdxReportTitle>(QStringLiteral("ReportTitle1"), 20, 60);
        auto *b = band<TvdxMasterData>(QStringLiteral("MasterData1"), 120, 300);
        for (int i = 0; i < 48; ++i) {
            TvdxMemoView *m = memo(b, QStringLiteral("Memo%1").arg(i + 1), 10 + (i % 8) * 85, 10 + (i / 8) * 40,
                                   80 + (i % 3) * 6, 30);
            m->SetText(QStringLiteral("Text %1 to the edges").arg(i));
            switch (i % 6) {
            case 1: // a frame line over the marks of one side
                m->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(TvdxFrame::ftBottom));
                m->Frame()->SetColor(clRed);
                break;
            case 2: // a fill over the marks of the object before
                m->SetColor(clYellow);
                m->SetLeft(m->Left() - 14);
                m->SetTop(m->Top() - 6);
                break;
            case 3: // text on the marks
                m->SetGapX(0);
                m->SetGapY(0);
                m->Font()->SetSize(16);
                break;
            case 4:
                m->Frame()->SetDropShadow(true);
                break;
            default:
                break;
            }
        }
        auto *shape = new TvdxShapeView(title);
        shape->SetName(QStringLiteral("Shape1"));
        shape->SetBounds(30, 5, 120, 40);
        TvdxMemoView *over = memo(title, QStringLiteral("Over"), 140, 20, 100, 30);
        over->SetText(QStringLiteral("Over the shape"));
        over->SetColor(clAqua);
        reload();
    }

    // What the views draw themselves, one after another in the list's order,
    // on the page the workspace shows without them.
    QImage eachViewDrawn()
    {
        const QList<TvdxComponent *> all = objects;
        objects.clear();
        objects.append(report.get());
        objects.append(page);
        QImage img = paint(ws->rect());
        objects = all;
        QPainter p(&img);
        p.setClipRect(ws->rect());
        for (TvdxComponent *c : all)
            if (auto *rc = qobject_cast<TvdxReportComponent *>(c))
                if (!rc->vdComponentStyle().testFlag(TvdxComponent::csContained)) {
                    QPainterCanvas canvas(p, CanvasKind::Screen, 96, 96);
                    rc->InteractiveDraw(canvas, double(ws->Scale()), double(ws->Scale()), 0, 0, false, 0);
                }
        return img;
    }
};

TEST_F(WorkspacePaintClipTest, TheCornerMarksLieWhereEachViewDrawsThemAtEveryScale)
{
    markedPage();
    for (long double scale : {1.0L, 1.5L, 2.0L, 0.75L}) {
        SCOPED_TRACE(double(scale));
        ws->SetScale(scale);
        const QImage shown = paint(ws->rect());
        EXPECT_EQ(shown, eachViewDrawn());
    }
}

// Strips along and across the views' edges, as a scroll step or a moved
// object exposes them, at the scales where the views are skipped soonest.
TEST_F(WorkspacePaintClipTest, AStripShowsTheFullPaintsPixelsWithCornerMarksAndCaptions)
{
    markedPage();
    struct Case {
        long double scale;
        QRect clip;
    };
    const Case cases[] = {
        {1, QRect(0, 0, 800, 12)},     {1, QRect(0, 138, 800, 3)},   {1, QRect(0, 170, 800, 1)},
        {1, QRect(94, 0, 2, 600)},     {1, QRect(181, 100, 1, 300)}, {2, QRect(500, 700, 400, 300)},
        {2, QRect(0, 226, 1500, 6)},   {2, QRect(178, 0, 4, 1000)},  {1.5L, QRect(300, 250, 200, 90)},
        {1.5L, QRect(0, 85, 1200, 2)}, {0.75L, QRect(60, 60, 40, 40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << double(c.scale) << " " << c.clip.x() << "," << c.clip.y() << " "
                                        << c.clip.width() << "x" << c.clip.height());
        ws->SetScale(c.scale);
        const QImage full = paint(ws->rect());
        const QImage part = paint(c.clip);
        const QRect r = c.clip.intersected(ws->rect());
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(part.copy(r), full.copy(r));
    }
}

TEST_F(WorkspacePaintClipTest, APartialRepaintMatchesTheFullOneInsideTheExposedRectangle)
{
    auto *b = band<TvdxMasterData>(QStringLiteral("MasterData1"), 20, 400);
    for (int i = 0; i < 60; ++i) {
        TvdxMemoView *m = memo(b, QStringLiteral("Memo%1").arg(i + 1), 10 + (i % 6) * 110, 10 + (i / 6) * 35, 100,
                               30);
        m->SetText(QStringLiteral("Text %1 with some words").arg(i));
        m->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom));
        m->Frame()->SetWidth(3);
    }
    reload();
    ws->SetIntersections(true);
    ws->SetScale(2);
    const QImage full = paint(ws->rect());
    const QRect clips[] = {QRect(0, 0, 60, 60), QRect(215, 95, 30, 30), QRect(300, 300, 250, 120),
                           QRect(ws->width() - 40, 0, 40, ws->height()), QRect(100, 19, 400, 4)};
    for (const QRect &clip : clips) {
        const QImage part = paint(clip);
        const QRect r = clip.intersected(ws->rect());
        EXPECT_EQ(part.copy(r), full.copy(r)) << clip.x() << "," << clip.y();
    }
}

} // namespace workspace_paint_clip_test
