// The design surface's rulers: tick layout by units and zoom, the hover
// label, guides added and removed with the mouse, and what a grab shows.
#include "common/TestSupport.h"
#include "designer/controls/vdxRuler.h"
#include "platform/GraphicsTypes.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Drives a ruler on its own, with no design surface around it, and checks it from three sides: the
// computed ticks, the callbacks and guide list after mouse events, and the pixels of a grab.
// rulerCount condenses Ticks() into the counts and texts the layout tests compare. rulerMouse
// feeds the ruler one event at a time, and a move comes before the presses because it sets the
// position. rulerDarkInColumn finds drawn ticks and digits in an image.
struct RulerTickCount {
    int labels = 0;
    int medium = 0;
    int small = 0;
    QStringList texts;
};

// A tick with a label counts as a label whatever its Kind; only unlabelled ones are sorted into
// medium (4) and small (2), and other kinds are left out. The texts keep the order of Ticks().
RulerTickCount rulerCount(const TvdxRuler &r)
{
    RulerTickCount c;
    for (const TvdxRulerTick &t : r.Ticks()) {
        if (!t.Label.isEmpty()) {
            ++c.labels;
            c.texts << t.Label;
        } else if (t.Kind == 4) {
            ++c.medium;
        } else if (t.Kind == 2) {
            ++c.small;
        }
    }
    return c;
}

// The height is fixed at 10, inside the 24 pixel high rulers used here. A move is sent with no
// button held, so a drag needs an event built by hand.
void rulerMouse(TvdxRuler &r, QEvent::Type type, int x, Qt::MouseButton button = Qt::NoButton)
{
    const QPointF pos(x, 10);
    QMouseEvent e(type, pos, r.mapToGlobal(pos), button, type == QEvent::MouseMove ? Qt::NoButton : button,
                  Qt::NoModifier);
    QApplication::sendEvent(&r, &e);
}

// Both ends of the range count, and a grey value below 100 of 255 is dark. The column and rows
// must lie inside the image.
bool rulerDarkInColumn(const QImage &img, int x, int fromY, int toY)
{
    for (int y = fromY; y <= toY; ++y)
        if (qGray(img.pixel(x, y)) < 100)
            return true;
    return false;
}

TEST(Ruler, CentimetreTicksFollowTheZoom)
{
    TvdxRuler r;
    r.resize(600, 24);
    r.SetUnits(ruCM);
    struct Case {
        double scale;
        bool small;
        bool medium;
    };
    // Ten ticks must span 41 pixels for millimetres and 21 for half centimetres.
    const Case cases[] = {{1, false, true}, {2, true, true}, {1.1, true, true}, {1.08, false, true},
                          {0.56, false, true}, {0.55, false, false}, {0.3, false, false}};
    // A centimetre is 37.7953 pixels at scale 1. Ten millimetre ticks span 41.6 pixels at 1.1 but
    // 40.8 at 1.08, and the second limit falls between 0.56 (21.2) and 0.55 (20.8).
    for (const Case &c : cases) {
        r.SetScale(c.scale);
        const RulerTickCount n = rulerCount(r);
        EXPECT_EQ(n.small > 0, c.small) << c.scale;
        EXPECT_EQ(n.medium > 0, c.medium) << c.scale;
        EXPECT_GT(n.labels, 0) << c.scale;
    }
    // Brings back a known scale for the counts below and for the refused values, which must leave
    // it at 1.
    r.SetScale(1);
    const RulerTickCount n = rulerCount(r);
    ASSERT_GE(n.texts.size(), 3);
    EXPECT_EQ(n.texts.mid(0, 3), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}))
        << "a label every centimetre";
    EXPECT_EQ(n.labels, 15) << "600 pixels hold 15 whole centimetres";
    // Half centimetres lie at 18.9 pixels and then every 37.8. The sixteenth, at 15.5 cm, is at
    // 585.8 and still fits, so there is one more than the labels.
    EXPECT_EQ(n.medium, 16);
    r.SetScale(0);
    EXPECT_EQ(r.Scale(), 1) << "a zoom not above 0 is refused";
    // NaN compares false with everything, so a plain test for 0 or less would let it through.
    r.SetScale(std::nan(""));
    EXPECT_EQ(r.Scale(), 1);
}

TEST(Ruler, PixelLabelsWidenWhenTheNumbersDoNotFit)
{
    TvdxRuler r;
    r.resize(600, 24);
    r.SetUnits(ruPixels);
    RulerTickCount n = rulerCount(r);
    EXPECT_EQ(n.small, 0) << "pixels have no small ticks";
    ASSERT_GE(n.texts.size(), 2);
    EXPECT_EQ(n.texts.at(0), QStringLiteral("100"));
    EXPECT_EQ(n.texts.at(1), QStringLiteral("200"));
    // Labels 100 page pixels apart would now be only 10 screen pixels apart, too close for three
    // digits.
    r.SetScale(0.1);
    n = rulerCount(r);
    ASSERT_GE(n.texts.size(), 2);
    EXPECT_EQ(n.texts.at(0).toInt() % 200, 0) << n.texts.join(QLatin1Char(' ')).toStdString();
    // toInt gives 0 for a text that is no number, and 0 would pass the multiple of 200 above; this
    // check rules that out.
    EXPECT_GT(n.texts.at(0).toInt(), 100);
}

TEST(Ruler, HoverTextInEachUnit)
{
    // The value is in page pixels, 96 to the inch: 75.5906 / 37.7953 is 2 cm, and 144 / 96 is 1.5
    // in.
    EXPECT_EQ(TvdxRuler::HoverText(ruCM, 75.5906, false), QStringLiteral(" 2.00 cm "));
    EXPECT_EQ(TvdxRuler::HoverText(ruInches, 144, false), QStringLiteral(" 1.50 in "));
    EXPECT_EQ(TvdxRuler::HoverText(ruPixels, 12, false), QStringLiteral(" 12.00 pt "));
    // The last argument chooses the size of a character: 17 pixels when true, 9.6 when false, so
    // 19.2 gives 2.
    EXPECT_EQ(TvdxRuler::HoverText(ruChars, 17, true), QStringLiteral(" 1.00 ch "));
    EXPECT_EQ(TvdxRuler::HoverText(ruChars, 19.2, false), QStringLiteral(" 2.00 ch "));
    // Whole positions are written without decimals, others with two. Reading back accepts a comma
    // as the decimal sign and gives 0 for text that is no number.
    EXPECT_EQ(TvdxRuler::GuideText(40), QStringLiteral("40"));
    EXPECT_EQ(TvdxRuler::GuideText(37.9), QStringLiteral("37.90"));
    EXPECT_EQ(TvdxRuler::GuideValue(QStringLiteral("37,5")), 37.5);
    EXPECT_EQ(TvdxRuler::GuideValue(QStringLiteral("abc")), 0);
}

TEST(Ruler, GuidesAddedAndRemovedWithTheMouse)
{
    TvdxRuler r;
    r.resize(400, 24);
    QStringList guides;
    // The ruler edits this list in place, so the test sees guides come and go without asking the
    // ruler.
    r.SetGuides(&guides);
    int added = 0;
    r.OnPointerAdded = [&](QObject *) { ++added; };

    rulerMouse(r, QEvent::MouseMove, 50);
    EXPECT_EQ(r.Position(), 50);
    rulerMouse(r, QEvent::MouseButtonDblClick, 50, Qt::LeftButton);
    EXPECT_EQ(guides, QStringList{QStringLiteral("50")}) << "a left double press adds a guide";
    EXPECT_EQ(added, 1);

    rulerMouse(r, QEvent::MouseMove, 200);
    rulerMouse(r, QEvent::MouseButtonPress, 200, Qt::RightButton);
    EXPECT_EQ(guides.size(), 1) << "a right press away from every guide changes nothing";
    EXPECT_EQ(added, 2) << "but is still reported";

    r.SetScale(2);
    // Within 5 / scale = 2.5 page pixels of the guide.
    rulerMouse(r, QEvent::MouseMove, 106);
    // The mouse position is divided by the scale: 106 / 2 = 53 is 3 away from the guide at 50,
    // while 104 / 2 = 52 is only 2 away and within reach.
    EXPECT_EQ(r.Position(), 53);
    rulerMouse(r, QEvent::MouseButtonPress, 106, Qt::RightButton);
    EXPECT_EQ(guides.size(), 1) << "3 page pixels is too far at scale 2";
    rulerMouse(r, QEvent::MouseMove, 104);
    rulerMouse(r, QEvent::MouseButtonPress, 104, Qt::RightButton);
    EXPECT_TRUE(guides.isEmpty()) << "a right press near the guide deletes it";

    // In edit mode the owner decides: linked guides ask for removal.
    guides << QStringLiteral("80");
    // The numbers are indexes into the guide list; 0 is the guide at 80 just added.
    r.LinkedGuides = {0};
    r.EditMode = true;
    QList<TvdxRulerPointerAction> actions;
    r.OnPointerChanged = [&](QObject *, TvdxRulerPointerAction a, double pos) {
        actions << a;
        EXPECT_EQ(pos, 80);
    };
    rulerMouse(r, QEvent::MouseMove, 160);
    rulerMouse(r, QEvent::MouseButtonPress, 160, Qt::LeftButton);
    EXPECT_EQ(actions, QList<TvdxRulerPointerAction>{rpDelete});
    // The ruler only reports rpDelete here and leaves the guide in the list for the owner to
    // remove.
    EXPECT_EQ(guides.size(), 1);
}

TEST(Ruler, HeldButtonDragsAGuideOffOnce)
{
    TvdxRuler r;
    r.resize(400, 24);
    int drags = 0;
    r.OnStartDrag = [&](QObject *) { ++drags; };
    rulerMouse(r, QEvent::MouseMove, 40);
    EXPECT_EQ(drags, 0);
    rulerMouse(r, QEvent::MouseButtonPress, 40, Qt::LeftButton);
    const QPointF at(45, 10);
    // Built by hand because this move has to carry the held left button, which rulerMouse leaves
    // out.
    QMouseEvent held(QEvent::MouseMove, at, r.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&r, &held);
    QApplication::sendEvent(&r, &held);
    EXPECT_EQ(drags, 1) << "one drag per press";
    rulerMouse(r, QEvent::MouseButtonRelease, 45, Qt::LeftButton);
    // The event still claims a held button, so the ruler has to go by the press and release it saw
    // itself.
    QApplication::sendEvent(&r, &held);
    EXPECT_EQ(drags, 1) << "no drag after the release";
}

TEST(Ruler, GrabShowsTicksLabelsAndTheHoverLabel)
{
    TvdxRuler r;
    r.resize(400, 24);
    r.SetUnits(ruCM);
    double hovered = -1;
    r.OnUpdateVirtualLines = [&](QObject *, double pos) { hovered = pos; };
    QImage img = r.grab().toImage();
    // Half a centimetre: 5 ticks of 3.77953 pixels.
    EXPECT_TRUE(rulerDarkInColumn(img, 18, 8, 14)) << "a half-centimetre tick";
    // Millimetre ticks would fall at 3.78 and 7.56 pixels, so columns 3 and 7 would be dark if
    // they were drawn.
    EXPECT_FALSE(rulerDarkInColumn(img, 3, 4, 18)) << "no millimetre tick at scale 1";
    EXPECT_FALSE(rulerDarkInColumn(img, 7, 4, 18));
    bool label = false;
    // The first centimetre is at 37.8, but where the digit's strokes fall depends on the font, so
    // a few columns on both sides are searched.
    for (int x = 33; x <= 42; ++x)
        label = label || rulerDarkInColumn(img, x, 4, 18);
    EXPECT_TRUE(label) << "the label 1 at the first centimetre";
    // Column 200 lies between the ticks at 189.0 and 207.9, so plain background shows there: the
    // face colour in the top rows, the window colour further down.
    EXPECT_EQ(img.pixelColor(200, 1), toQColor(clBtnFace));
    EXPECT_EQ(img.pixelColor(201, 5), toQColor(clWindow)) << "the body";

    rulerMouse(r, QEvent::MouseMove, 75);
    EXPECT_EQ(hovered, 75);
    img = r.grab().toImage();
    int cream = 0;
    for (int x = 80; x < 140; ++x)
        for (int y = 0; y < 24; ++y)
            cream += img.pixelColor(x, y) == toQColor(clCream) ? 1 : 0;
    EXPECT_GT(cream, 50) << "the hover label's box beside the pointer";
    if (!qEnvironmentVariableIsEmpty("VD_GRAB_DIR"))
        img.save(qEnvironmentVariable("VD_GRAB_DIR") + QStringLiteral("/ruler.png"));
    r.MouseLeave();
    // It was 75 before, so the 0 shows that leaving calls the callback too, besides resetting the
    // ruler's own position.
    EXPECT_EQ(hovered, 0);
    EXPECT_EQ(r.HoverPosition(), 0);
}

} // namespace
