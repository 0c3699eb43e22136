// The frame sample's clickable edges and the line-style list of the frame
// and style editors.
#include "common/TestSupport.h"
#include "designer/controls/vdxFrameControls.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// The held buttons follow the event type: left for a press, none for anything else, so one helper
// serves both the press and the release tests.
void frameControlMouse(QWidget &w, QEvent::Type type, QPoint pt)
{
    QMouseEvent e(type, QPointF(pt), w.mapToGlobal(QPointF(pt)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

TEST(FrameSample, EdgesToggleTheFrameLines)
{
    TvdxFrameSampleControl c;
    c.resize(120, 80);
    // In a control of 120 by 80 the lines run 10 pixels inside each border: y 10 and 70, x 10 and
    // 110. Points near a corner, such as 12,10, belong to no line, and neither do points 5 or 8
    // pixels off the top one.
    const struct {
        QPoint pt;
        int line;
    } cases[] = {
        {{60, 10}, TvdxFrame::ftTop},   {{60, 70}, TvdxFrame::ftBottom}, {{10, 40}, TvdxFrame::ftLeft},
        {{110, 40}, TvdxFrame::ftRight}, {{60, 40}, 0},                  {{12, 10}, 0},
        {{8, 8}, 0},                    {{60, 5}, 0},                    {{60, 18}, 0},
    };
    for (const auto &k : cases)
        EXPECT_EQ(c.LineAt(k.pt), k.line) << k.pt.x() << "," << k.pt.y();

    TvdxFrame frame;
    frame.SetTyp(TvdxFrame::ftTop);
    c.Frame = &frame;
    QList<QPair<int, bool>> clicks;
    c.OnFrameLineClicked = [&](TvdxFrame::TvdxFrameType line, bool state) { clicks << qMakePair(int(line), state); };
    frameControlMouse(c, QEvent::MouseButtonPress, {60, 10});
    frameControlMouse(c, QEvent::MouseButtonPress, {10, 40});
    frameControlMouse(c, QEvent::MouseButtonPress, {60, 40});
    ASSERT_EQ(clicks.size(), 2) << "the middle is no edge";
    EXPECT_EQ(clicks[0], qMakePair(int(TvdxFrame::ftTop), false)) << "a line the frame has is switched off";
    EXPECT_EQ(clicks[1], qMakePair(int(TvdxFrame::ftLeft), true));

    // The handler only records, and the top line is still drawn after its click: the control
    // reports the wanted state and leaves changing the frame to its owner.
    const QImage img = c.grab().toImage();
    EXPECT_LT(qGray(img.pixel(60, 10)), 80) << "the top line is drawn";
    EXPECT_GT(qGray(img.pixel(10, 40)), 200) << "no left line";
}

TEST(LineStyleControl, ReleasePicksAStyle)
{
    TvdxLineStyleControl c;
    c.resize(100, 110);
    ASSERT_EQ(c.RowHeight(), 16);
    int changed = 0;
    c.OnStyleChanged = [&](QObject *) { ++changed; };
    // Rows begin 5 pixels down, so y 54 lies in row 3. Positions outside the rows go to the
    // nearest one: 109 would be row 6 and gives 5, while 2 gives 0.
    const struct {
        int y;
        int style;
    } cases[] = {{6, 0}, {5 + 16 * 3 + 1, 3}, {109, 5}, {2, 0}};
    for (const auto &k : cases) {
        frameControlMouse(c, QEvent::MouseButtonRelease, {50, k.y});
        EXPECT_EQ(c.Style(), k.style) << k.y;
    }
    EXPECT_EQ(changed, 4);
    c.SetStyle(2);
    const QImage img = c.grab().toImage();
    // Row 2 covers y 37 to 52, so y 40 falls inside it.
    EXPECT_EQ(img.pixelColor(90, 16 * 2 + 8), toQColor(clHighlight)) << "the current row is highlighted";
    EXPECT_LT(qGray(img.pixel(30, 12)), 60) << "the solid sample of the first row";
}

} // namespace
