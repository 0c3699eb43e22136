// The design surface's scroll box hands its keys to what it holds; toolbar
// buttons take their images' size.
#include "common/TestSupport.h"
#include "designer/controls/vdxScrollBox.h"
#include "designer/controls/vdxToolbarButtons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Sends key events straight to a scroll box and reads on the widget inside it which ones came
// through, then checks the side length that toolbar buttons get from the icon size. The recorder
// stores key codes in order of arrival, so a lost, doubled or swapped key shows up as a different
// list. The two tests share no state.
class ScrollBoxKeyRecorder : public QWidget {
public:
    QList<int> Pressed;
    QList<int> Released;

protected:
    void keyPressEvent(QKeyEvent *e) override { Pressed << e->key(); }
    void keyReleaseEvent(QKeyEvent *e) override { Released << e->key(); }
};

TEST(ScrollBox, KeysReachTheDesignSurface)
{
    TvdxScrollBox box;
    box.resize(200, 200);
    auto *surface = new ScrollBoxKeyRecorder;
    // Five times the box in both directions, so the bars have room to move and a value of 0
    // afterwards means something.
    surface->resize(1000, 1000);
    box.setWidget(surface);
    box.show();
    for (int key : {int(Qt::Key_Left), int(Qt::Key_Down), int(Qt::Key_Tab)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Delivered at once to the box itself, whatever has the focus, so the surface sees the key
        // only if the box passes it on.
        QApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&box, &release);
    }
    EXPECT_EQ(surface->Pressed, (QList<int>{Qt::Key_Left, Qt::Key_Down, Qt::Key_Tab}));
    EXPECT_EQ(surface->Released.size(), 3);
    EXPECT_EQ(box.horizontalScrollBar()->value(), 0) << "arrows do not scroll the box";
    EXPECT_EQ(box.verticalScrollBar()->value(), 0);
}

} // namespace


namespace {

TEST(ToolbarButtons, ImageSizePlusSeven)
{
    QToolBar bar;
    bar.setIconSize(QSize(16, 16));
    bar.addAction(QStringLiteral("One"));
    bar.addAction(QStringLiteral("Two"));
    vdxSetToolbarButtonSize(&bar);
    // May also return the bar's own extension button; it has no default action and is skipped
    // below.
    const auto buttons = bar.findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    int sized = 0;
    for (QToolButton *b : buttons)
        if (b->defaultAction()) {
            // 16 + 7 = 23 on both sides.
            EXPECT_EQ(b->size(), QSize(23, 23));
            ++sized;
        }
    EXPECT_EQ(sized, 2);
    bar.setIconSize(QSize(24, 24));
    vdxSetToolbarButtonSize(&bar);
    for (QToolButton *b : buttons)
        if (b->defaultAction()) {
            EXPECT_EQ(b->size(), QSize(31, 31)) << "set again for a new density";
        }
}

} // namespace
