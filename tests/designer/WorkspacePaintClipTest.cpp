// Painting only part of the workspace gives, inside that part, exactly the
// pixels a full repaint gives: objects outside the exposed rectangle are
// skipped, never those that reach into it.
#include "WorkspaceTestSupport.h"

#include "report/vdxClass_frame.h"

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
};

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
