// The colour and line-style pickers: sizes, hit tests, picking with the
// mouse, custom colours through the "Other..." button, painted cells, and the
// colour combo box with its names.
#include "common/ShownDialogs.h"
#include "common/TestSupport.h"
#include "designer/controls/vdxColorComboBox.h"
#include "designer/controls/vdxSelectors.h"
#include "preview/vdxPopupForm.h"

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The pickers are driven by events sent straight to the widget, so they need not be shown and no
// real pointer is involved. sendEvent returns only when the widget has handled the event, so a
// test can check the colour, the style and the change count right after a click, even if a dialog
// ran in between.
void selectorMouse(QWidget &w, QEvent::Type type, QPoint pt)
{
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // Qt wants both the button that caused the event and the buttons still held. A release names
    // the left button but holds none, and a move has neither.
    QMouseEvent e(type, QPointF(pt), w.mapToGlobal(QPointF(pt)), b,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void selectorClick(QWidget &w, QPoint pt)
{
    selectorMouse(w, QEvent::MouseMove, pt);
    selectorMouse(w, QEvent::MouseButtonPress, pt);
    selectorMouse(w, QEvent::MouseButtonRelease, pt);
}

class ColorSelectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour table and the dialog hook are shared by all pickers. Custom colours left over
        // from one test would fill slots that the next one expects to be free, so the table is
        // reset both before and after.
        vdxResetColorSelectorTable();
        saved = TvdxColorSelector::ColorDialog();
    }
    void TearDown() override
    {
        vdxResetColorSelectorTable();
        // A test may install a lambda that refers to its own local variables. Putting the saved
        // hook back keeps later pickers from calling it once those variables are gone.
        TvdxColorSelector::ColorDialog() = saved;
    }
    TvdxColorSelector::TvdxColorDialog saved;
};

TEST_F(ColorSelectorFixture, SizeAndHitTest)
{
    TvdxColorSelector s;
    EXPECT_EQ(s.size(), QSize(148, 136));
    // The expected cells fit column (x - 5) / 18 and row (y - 5) / 18, with eight cells to a row.
    // So x = 22 is still column 0 and 23 is column 1, while (23, 23) gives 1 * 8 + 1 = 9. The
    // point (140, 112) also lies in the button's rectangle, yet the cell wins with 5 * 8 + 7 = 47.
    // Below the six rows the button answers -2, and outside the widget it is -1.
    const struct {
        QPoint pt;
        int hit;
    } cases[] = {
        {{5, 5}, 0},          {{22, 5}, 0},   {{23, 5}, 1},    {{5 + 18 * 7 + 3, 5}, 7},
        {{146, 5}, 7},        {{23, 23}, 9},  {{5, 5 + 18 * 5}, 40}, {{140, 5 + 18 * 5 + 17}, 47},
        {{20, 5 + 18 * 6 + 2}, -2}, {{-1, 5}, -1}, {{200, 5}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s.HitTest(c.pt), c.hit) << c.pt.x() << "," << c.pt.y();
    EXPECT_EQ(s.CellRect(9), QRect(22, 22, 14, 14));
    EXPECT_EQ(s.ButtonRect(), QRect(4, 112, 140, 20));
}

TEST_F(ColorSelectorFixture, PickingACellAndPainting)
{
    TvdxColorSelector s;
    int changed = 0;
    s.OnColorChanged = [&](QObject *) { ++changed; };
    selectorClick(s, s.CellRect(11).center());
    EXPECT_EQ(s.Color, clRed);
    EXPECT_EQ(changed, 1);
    selectorClick(s, s.CellRect(0).center());
    EXPECT_EQ(s.Color, clNone) << "the first cell means no colour";

    const QImage img = s.grab().toImage();
    EXPECT_EQ(img.pixelColor(s.CellRect(11).center()), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(s.CellRect(14).center()), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(s.CellRect(0).topLeft() + QPoint(4, 10)), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(s.CellRect(11).topLeft()), toQColor(clGray)) << "cells are framed in grey";
    EXPECT_EQ(img.pixelColor(0, 0), toQColor(clBtnShadow));
    // With VD_GRAB_DIR set the picture is also saved for looking at. The outcome of saving is not
    // checked, so it cannot affect the test.
    if (!qEnvironmentVariableIsEmpty("VD_GRAB_DIR"))
        img.save(qEnvironmentVariable("VD_GRAB_DIR") + QStringLiteral("/colorselector.png"));
}

TEST_F(ColorSelectorFixture, OtherColoursFillTheCustomRow)
{
    TColor answer = clNone;
    bool accept = true;
    int asked = 0;
    // Stands in for the real dialog. It writes the answer even when it reports a cancel, so the
    // picker has to go by the return value and not by the colour.
    TvdxColorSelector::ColorDialog() = [&](QWidget *, TColor &c) {
        ++asked;
        c = answer;
        return accept;
    };
    TvdxColorSelector s;
    int changed = 0;
    s.OnColorChanged = [&](QObject *) { ++changed; };
    const QPoint button = s.ButtonRect().center();

    accept = false;
    selectorClick(s, button);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changed, 0) << "a cancelled dialog changes nothing";

    accept = true;
    answer = clRed;
    selectorClick(s, button);
    EXPECT_EQ(s.Color, clRed);
    // Slots 40 to 47 are the custom row, and slot 40 holds clBtnFace while no custom colour was
    // added. Red already has cell 11, so it is chosen without using up a slot.
    EXPECT_EQ(vdxColorSelectorTable()[40], clBtnFace) << "a colour the table has is not added";

    // Eight new greys, 0x010101 to 0x080808, fill the row from left to right, one slot each.
    for (int i = 0; i < 8; ++i) {
        answer = TColor(0x010101 * (i + 1));
        selectorClick(s, button);
    }
    EXPECT_EQ(vdxColorSelectorTable()[40], TColor(0x010101));
    EXPECT_EQ(vdxColorSelectorTable()[47], TColor(0x080808));
    answer = TColor(0x010101);
    selectorClick(s, button);
    EXPECT_EQ(vdxColorSelectorTable()[40], TColor(0x010101)) << "already there: nothing moves";
    // The row is full now, so it moves one slot to the left: 0x010101 falls out, 0x020202 goes
    // from 41 to 40 and the new colour takes 47.
    answer = TColor(0x123456);
    selectorClick(s, button);
    EXPECT_EQ(vdxColorSelectorTable()[40], TColor(0x020202)) << "a ninth custom colour drops the oldest";
    EXPECT_EQ(vdxColorSelectorTable()[47], TColor(0x123456));
    EXPECT_EQ(s.Color, TColor(0x123456));
    // One for red, eight for the greys, one for the repeated grey and one for the ninth colour
    // make 11. Choosing a colour the table already has still reports a change; the cancelled
    // dialog does not.
    EXPECT_EQ(changed, 11);
}

// The real colour dialog closed with Return, unchanged: a colour stays what
// it was (a system colour is not turned into its plain value) and is taken
// again; no colour, which the dialog shows as white, is no answer at all.
TEST_F(ColorSelectorFixture, OtherClosedUnchangedKeepsTheColour)
{
    vdtest::ShownDialogs shown;
    TvdScopedUiProvider scopedShown(&shown);
    const struct {
        TColor start;
        int changed;
    } cases[] = {{clNone, 0}, {clBtnFace, 1}, {clTeal, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        TvdxColorSelector s;
        s.Color = c.start;
        int changed = 0;
        s.OnColorChanged = [&](QObject *) { ++changed; };
        QStringList started;
        // The click further down does not return while the modal dialog is open, so the answer has
        // to come from a timer that fires inside the dialog's own event loop.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            // Ticks before the dialog is visible are passed over, and once a colour was noted no
            // second Return is sent.
            if (!dialog || !dialog->isVisible() || !started.isEmpty())
                return;
            started << dialog->currentColor().name();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        poll.start();
        selectorClick(s, s.ButtonRect().center());
        ASSERT_EQ(started.size(), 1) << "no colour dialog";
        EXPECT_EQ(started[0], toQColor(c.start).name());
        EXPECT_EQ(s.Color, c.start);
        EXPECT_EQ(changed, c.changed);
    }
    EXPECT_EQ(vdxColorSelectorTable()[40], clBtnFace) << "no custom colour added";
}

TEST(LineSelector, ReleasePicksTheRow)
{
    TvdxLineSelector s;
    EXPECT_EQ(s.size(), QSize(98, 106));
    ASSERT_EQ(s.RowHeight(), 16);
    int changed = 0;
    s.OnStyleChanged = [&](QObject *) { ++changed; };
    const struct {
        int y;
        int style;
    } cases[] = {{6, 0}, {5 + 16 * 2 + 3, 2}, {5 + 16 * 5, 5}, {105, 5}, {300, 5}};
    // Rows are 16 high and start at y = 5, so 40 gives (40 - 5) / 16 = 2. Both 105 and 300 lie
    // past the sixth row and are held at the last style, 5.
    for (const auto &c : cases) {
        selectorClick(s, QPoint(40, c.y));
        EXPECT_EQ(s.Style(), c.style) << c.y;
    }
    // The last three clicks all land on style 5, yet each one counts: the event follows every
    // release, not just a different style.
    EXPECT_EQ(changed, 5);
    const QImage img = s.grab().toImage();
    // The solid sample of row 0 at y = 8 / 2 + 4 = 12.
    EXPECT_LT(qGray(img.pixel(40, 12)), 60);
}

TEST(ColorComboName, NamesAndHexadecimal)
{
    EXPECT_EQ(vdxColorComboName(clRed), QStringLiteral("Red"));
    EXPECT_EQ(vdxColorComboName(clBtnFace), QStringLiteral("BtnFace"));
    // A colour without a name is written in hexadecimal, padded to six digits. The next case shows
    // that it grows to eight when the top byte is used.
    EXPECT_EQ(vdxColorComboName(TColor(0x0080FF)), QStringLiteral("$0080FF"));
    EXPECT_EQ(vdxColorComboName(TColor(0x12345678)), QStringLiteral("$12345678"));
}

} // namespace


namespace {

TEST_F(ColorSelectorFixture, ColorComboBoxOpensThePickerOnce)
{
    quint32 now = 1000;
    // The combo box compares times to recognise a click that has just closed its picker. A clock
    // set by hand makes that exact, without waiting.
    vdxSetTickSource([&] { return now; });
    QWidget host;
    auto *combo = new TvdxColorComboBox(&host);
    combo->SetBounds(10, 10, 140, 60);
    EXPECT_LT(combo->height(), 60) << "the height is the combo box's own";
    combo->SetShowColorName(true);
    host.resize(200, 100);
    host.show();
    int changed = 0;
    combo->OnColorChanged = [&](QObject *) { ++changed; };

    selectorClick(*combo, QPoint(20, 5));
    TvdxColorSelector *s = combo->Selector();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->BtnCaption, QStringLiteral("Other..."));
    ASSERT_TRUE(s->Popup());
    selectorClick(*s, s->CellRect(11).center());
    EXPECT_EQ(combo->Color(), clRed);
    EXPECT_EQ(changed, 1);
    // The picker is deleted later, not at once, and no event loop runs here to do it. The pending
    // deletions are carried out by hand, after which Selector() is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(combo->Selector()) << "the picker closed with its choice";

    selectorClick(*combo, QPoint(20, 5));
    ASSERT_TRUE(combo->Selector());
    // Acts as if the popup had lost activation, which is what a click outside it causes. No colour
    // is picked, so the combo box stays red.
    combo->Selector()->Popup()->FormDeactivate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only 10 ms after the closing, the click counts as the one that closed the picker. After
    // another 100 ms it is a new click and opens the picker again.
    now += 10;
    selectorClick(*combo, QPoint(20, 5));
    EXPECT_FALSE(combo->Selector()) << "the click that closed the picker opens no new one";
    now += 100;
    selectorClick(*combo, QPoint(20, 5));
    EXPECT_TRUE(combo->Selector());
    combo->Selector()->Popup()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The clock refers to the local variable now, so it must be removed before the test returns.
    vdxSetTickSource({});

    const QImage img = combo->grab().toImage();
    const int h = combo->height();
    // The swatch is at the left end, about as wide as the box is high, so half the height serves
    // for both coordinates.
    EXPECT_EQ(img.pixelColor(h / 2, h / 2), QColor(255, 0, 0)) << "the swatch";
    int dark = 0;
    // Dark pixels are counted in a strip 30 wide to the right of the swatch, leaving out three
    // rows at the top and bottom to stay clear of the frame. A low threshold is enough, since the
    // exact shape of the letters depends on the font.
    for (int x = h; x < h + 30; ++x)
        for (int y = 3; y < h - 3; ++y)
            dark += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 5) << "the colour's name beside the swatch";
}

} // namespace
