// The two-part hint window: header markup, size from the laid-out texts,
// painted header and body, and ownership of the hint data.
#include "common/TestSupport.h"
#include "designer/controls/vdxHintWindow.h"
#include "platform/GraphicsTypes.h"

#include <QCoreApplication>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Checks the hint window's markup, geometry, painted colours and ownership, both on windows made
// directly and through the shared static one. The data subclass bumps a counter in its destructor,
// which shows exactly when a window lets go of an object it was given. The counter is held by
// reference, so it must outlive the window. Painted text is judged by counting pixels near a
// colour, which avoids depending on glyph shapes.
class CountedHintData : public TBaseHintData {
public:
    CountedHintData(int &freed, const QString &prefix, const QString &text)
        : TBaseHintData(prefix, text), FFreed(freed)
    {
    }
    ~CountedHintData() override { ++FFreed; }

private:
    int &FFreed;
};

// Compares red, green and blue separately, limits included: tolerance 24 around 0xC0 (192) accepts
// 168 to 216. QRect's right and bottom are the last pixels inside, hence <=. The area must lie
// within the image.
int hintPixelsNear(const QImage &img, QRect area, QColor c, int tolerance)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance
                && std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST(HintWindow, FullTextMarksThePrefix)
{
    EXPECT_EQ(TBaseHintData(QString(), QStringLiteral("Header")).FullText(), QStringLiteral("Header"));
    // The space before Total comes from the header text itself; FullText adds none.
    EXPECT_EQ(TBaseHintData(QStringLiteral("Memo:"), QStringLiteral(" Total")).FullText(),
              QStringLiteral("<font color=\"#c0dcc0\">Memo:</font> Total"));
}

TEST(HintWindow, SizedToItsTextsAndPainted)
{
    TBaseHintWindow w;
    // Only the rectangle's corner is kept, as the position; its 5 by 5 size gives way to the
    // measured one.
    w.ActivateHintData(QRect(30, 40, 5, 5), QStringLiteral("A body line that is rather longer than the header\nsecond"),
                       new TBaseHintData(QStringLiteral("Memo:"), QStringLiteral(" Total")));
    const int header = w.HeaderWidth(), body = w.BodyWidth();
    // Makes the body the wider text, so the width check covers that case. The plain window below
    // covers the other, with a header wider than "x".
    ASSERT_GT(body, header);
    EXPECT_EQ(w.width(), std::max(header, body) + 22) << "22 pixels wider than the wider text";
    EXPECT_EQ(w.height(), w.BodyHeight() + w.HeaderHeight() + 20);
    EXPECT_GT(w.HeaderHeight(), 10);
    EXPECT_EQ(w.pos(), QPoint(30, 40));

    const QImage img = w.grab().toImage();
    const QColor headerColor = toQColor(TColor(TBaseHintWindow::HeaderColor));
    EXPECT_EQ(headerColor, QColor(0x15, 0x62, 0xA3));
    EXPECT_EQ(img.pixelColor(1, 1), headerColor);
    EXPECT_EQ(img.pixelColor(w.width() - 2, w.height() - 2), QColor(Qt::white));
    const QRect headerArea(0, 0, w.width(), w.HeaderHeight());
    // Prefix and white can't be mistaken for one another here: their red ranges are 168 to 216 and
    // 231 to 255.
    EXPECT_GT(hintPixelsNear(img, headerArea, QColor(0xC0, 0xDC, 0xC0), 24), 5) << "the prefix in its light colour";
    EXPECT_GT(hintPixelsNear(img, headerArea, QColor(Qt::white), 24), 5) << "the header text in white";
    // Starts one row below the header and is shortened by the same row, so it ends on the image's
    // last row.
    const QRect bodyArea(0, w.HeaderHeight() + 1, w.width(), w.height() - w.HeaderHeight() - 1);
    EXPECT_GT(hintPixelsNear(img, bodyArea, QColor(Qt::black), 60), 20) << "the body text";
    if (!qEnvironmentVariableIsEmpty("VD_GRAB_DIR"))
        img.save(qEnvironmentVariable("VD_GRAB_DIR") + QStringLiteral("/hint.png"));

    TBaseHintWindow plain;
    plain.ActivateHintData(QRect(0, 0, 5, 5), QStringLiteral("x"), new TBaseHintData(QString(), QStringLiteral("Header only")));
    const QImage img2 = plain.grab().toImage();
    EXPECT_EQ(hintPixelsNear(img2, QRect(0, 0, plain.width(), plain.HeaderHeight()), QColor(0xC0, 0xDC, 0xC0), 10), 0);
    EXPECT_EQ(plain.width(), plain.HeaderWidth() + 22);
}

TEST(HintWindow, NextHintFreesTheDataBefore)
{
    int freed = 0;
    {
        // The inner scope destroys the window before the final count is read.
        TBaseHintWindow w;
        w.ActivateHintData(QRect(0, 0, 5, 5), QStringLiteral("one"), new CountedHintData(freed, QString(), QStringLiteral("A")));
        EXPECT_EQ(freed, 0);
        w.ActivateHintData(QRect(0, 0, 5, 5), QStringLiteral("two"), new CountedHintData(freed, QString(), QStringLiteral("B")));
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(w.HintData()->HeaderText(), QStringLiteral("B"));
    }
    EXPECT_EQ(freed, 2) << "the window frees the data it holds";
}

TEST(HintWindow, OneSharedWindowServesEveryHint)
{
    int freed = 0;
    TBaseHintWindow *first = TBaseHintWindow::ShowHint(QPoint(5, 6), QStringLiteral("one"),
                                                       new CountedHintData(freed, QString(), QStringLiteral("A")));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), QPoint(5, 6));
    TBaseHintWindow *second = TBaseHintWindow::ShowHint(QPoint(50, 60), QStringLiteral("two"),
                                                        new CountedHintData(freed, QString(), QStringLiteral("B")));
    EXPECT_EQ(first, second) << "the window is reused";
    EXPECT_EQ(freed, 1);
    TBaseHintWindow::HideHint();
    // HideHint only schedules the deletion, and no event loop runs here, so the event is delivered
    // by hand. Both window pointers dangle afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(freed, 2) << "closing frees the window and its data";
}

} // namespace
