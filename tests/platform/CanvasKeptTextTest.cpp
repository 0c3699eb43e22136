// Text drawn again from what the canvas kept of it puts the same pixels as
// text drawn afresh, wherever it goes and at whatever zoom; clipped text
// shows what a clip set on the painter shows.
#include "platform/QPainterCanvas.h"
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char *name;
    QString text;
    std::function<void(Canvas &)> setUp;
    unsigned options = 0;
    bool spaced = false;
};

std::vector<TextCase> textCases()
{
    return {
        {"plain", QStringLiteral("Text 123"), [](Canvas &) {}},
        {"bold italic red", QStringLiteral("Quick fox"),
         [](Canvas &c) {
             c.font().weight = FW_BOLD;
             c.font().italic = true;
             c.SetTextColor(clRed);
         }},
        {"underlined and struck out", QStringLiteral("Lines"),
         [](Canvas &c) {
             c.font().underline = true;
             c.font().strikeOut = true;
         }},
        {"opaque background", QStringLiteral("Back"), [](Canvas &c) { c.SetBkMode(BkMode::Opaque); }},
        {"turned", QStringLiteral("Turned"), [](Canvas &c) { c.font().escapement = 900; }},
        {"narrowed", QStringLiteral("Narrow"), [](Canvas &c) { c.font().width = 4; }},
        {"centred on the baseline", QStringLiteral("Centre"),
         [](Canvas &c) { c.SetTextAlign(TA_CENTER | TA_BASELINE); }},
        {"characters from another font", QStringLiteral("A\u4E2D\u6587B"), [](Canvas &) {}},
        {"shaped right to left", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), [](Canvas &) {}},
        {"given advances", QStringLiteral("Spaced"), [](Canvas &) {}, 0, true},
        {"clipped to a box it overflows", QStringLiteral("Overflowing text"), [](Canvas &) {}, ETO_CLIPPED},
        {"filled box", QStringLiteral("Filled"),
         [](Canvas &c) { c.SetBkColor(clYellow); },
         ETO_OPAQUE | ETO_CLIPPED},
    };
}

// The box the cases clip to: narrower than most texts.
TRect boxAt(int x, int y) { return TRect(x - 2, y - 2, x + 40, y + 12); }

// Draws the case at three places and two zooms, kept or afresh.
QImage drawCase(const TextCase &tc, bool kept)
{
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(Qt::white);
    std::unique_ptr<CanvasKeptText> held;
    const std::vector<int> dx(size_t(tc.text.size()), 9);
    struct Place {
        int x, y;
        double zoom;
    };
    for (const Place &at : {Place{20, 20, 1}, Place{130, 37, 1}, Place{15, 60, 1.5}, Place{70, 45, 2}}) {
        // A new painter and canvas each time, as each repaint makes.
        QPainter p(&img);
        p.scale(at.zoom, at.zoom);
        QPainterCanvas c(p, CanvasKind::Screen, 96, 96);
        c.font().height = -13;
        c.SetBkMode(BkMode::Transparent);
        tc.setUp(c);
        const TRect box = boxAt(at.x, at.y);
        const std::span<const int> spacing = tc.spaced ? std::span<const int>(dx) : std::span<const int>();
        if (kept)
            c.ExtTextOutKept(held, at.x, at.y, tc.options, &box, tc.text, spacing);
        else
            c.ExtTextOut(at.x, at.y, tc.options, &box, tc.text, spacing);
    }
    return img;
}

TEST(CanvasKeptText, DrawnAgainItShowsWhatFreshTextShows)
{
    for (const TextCase &tc : textCases()) {
        SCOPED_TRACE(tc.name);
        const QImage fresh = drawCase(tc, false);
        const QImage again = drawCase(tc, true);
        ASSERT_NE(fresh, QImage(320, 240, QImage::Format_RGB32));
        EXPECT_EQ(again, fresh);
    }
}

// One kept object through a change of text, font, advances or alignment:
// each draw shows the text as it now is, never the one kept before.
TEST(CanvasKeptText, AChangedTextOrFontIsPlacedAgain)
{
    struct Step {
        const char *what;
        QString text;
        int height;
        int weight;
        unsigned align;
        int advance; // 0: the font's own
    };
    const Step steps[] = {
        {"first", QStringLiteral("Kept text"), -13, FW_NORMAL, TA_LEFT | TA_TOP, 0},
        {"same again", QStringLiteral("Kept text"), -13, FW_NORMAL, TA_LEFT | TA_TOP, 0},
        {"text", QStringLiteral("Other text"), -13, FW_NORMAL, TA_LEFT | TA_TOP, 0},
        {"size", QStringLiteral("Other text"), -20, FW_NORMAL, TA_LEFT | TA_TOP, 0},
        {"weight", QStringLiteral("Other text"), -20, FW_BOLD, TA_LEFT | TA_TOP, 0},
        {"alignment", QStringLiteral("Other text"), -20, FW_BOLD, TA_RIGHT | TA_BOTTOM, 0},
        {"advances", QStringLiteral("Other text"), -20, FW_BOLD, TA_RIGHT | TA_BOTTOM, 14},
    };
    std::unique_ptr<CanvasKeptText> held;
    const CanvasKeptText *last = nullptr;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        QImage fresh(240, 80, QImage::Format_RGB32), again(240, 80, QImage::Format_RGB32);
        for (QImage *img : {&fresh, &again}) {
            img->fill(Qt::white);
            QPainterCanvas c(*img);
            c.SetBkMode(BkMode::Transparent);
            c.font().height = s.height;
            c.font().weight = s.weight;
            c.SetTextAlign(s.align);
            const std::vector<int> dx(size_t(s.text.size()), s.advance);
            const std::span<const int> spacing = s.advance ? std::span<const int>(dx) : std::span<const int>();
            if (img == &fresh)
                c.ExtTextOut(120, 40, 0, nullptr, s.text, spacing);
            else
                c.ExtTextOutKept(held, 120, 40, 0, nullptr, s.text, spacing);
        }
        EXPECT_EQ(again, fresh);
        // Nothing changed: what was kept is drawn as it is.
        if (std::string_view(s.what) == "same again") {
            EXPECT_EQ(held.get(), last);
        }
        last = held.get();
    }
}

// Text inside its box is drawn without a clip and text reaching past it
// with one: either way the pixels are those a clip on the painter leaves.
TEST(CanvasKeptText, ClippedTextShowsWhatAPainterClipShows)
{
    struct Fit {
        const char *what;
        QString text;
        int top, bottom; // of the box, from the baseline's top-aligned y
        int right;       // past the text's advance
    };
    const Fit fits[] = {
        {"roomy", QStringLiteral("Text 123"), -4, 20, 6},
        {"tight", QStringLiteral("Text 123"), 0, 15, 0},
        {"shallow", QStringLiteral("Text 123"), 2, 9, 2},
        {"short", QStringLiteral("Text 123"), -2, 18, -8},
        {"descenders", QStringLiteral("gjpqy"), -2, 13, 2},
        {"italic overhang", QStringLiteral("fff"), -2, 17, 0},
    };
    for (const Fit &f : fits)
        for (double zoom : {1.0, 1.5, 2.0, 3.0}) {
            SCOPED_TRACE(std::string(f.what) + " at " + std::to_string(zoom));
            QImage clipped(200, 120, QImage::Format_RGB32), reference(200, 120, QImage::Format_RGB32);
            for (QImage *img : {&clipped, &reference}) {
                img->fill(Qt::white);
                QPainter p(img);
                p.scale(zoom, zoom);
                const int x = 7, y = 9;
                QImage scratch(1, 1, QImage::Format_RGB32);
                QPainterCanvas measure(scratch);
                measure.font().height = -14;
                measure.font().italic = std::string_view(f.what) == "italic overhang";
                const int width = measure.TextWidth(f.text);
                const TRect box(x, y + f.top, x + width + f.right, y + f.bottom);
                if (img == &reference)
                    p.setClipRect(QRectF(box.Left, box.Top, box.Width(), box.Height()));
                QPainterCanvas c(p, CanvasKind::Screen, 96, 96);
                c.font() = measure.font();
                c.SetBkMode(BkMode::Transparent);
                std::unique_ptr<CanvasKeptText> held;
                if (img == &clipped)
                    c.ExtTextOutKept(held, x, y, ETO_CLIPPED, &box, f.text);
                else
                    c.ExtTextOut(x, y, 0, nullptr, f.text);
            }
            EXPECT_EQ(clipped, reference);
        }
}

// Whoever took the painter may have clipped it: clipped text leaves that clip.
TEST(CanvasKeptText, ClippedTextKeepsTheClipOfAPainterHandedOut)
{
    QImage img(100, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainterCanvas c(img);
        c.painter().setClipRect(QRect(0, 0, 50, 60));
        c.font().height = -13;
        c.SetBkMode(BkMode::Transparent);
        const TRect box(5, 5, 30, 12);
        c.ExtTextOut(5, 5, ETO_CLIPPED, &box, QStringLiteral("Overflowing text"));
        c.painter().fillRect(QRect(0, 40, 100, 20), Qt::red);
    }
    EXPECT_EQ(img.pixel(25, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(75, 50) & 0xFFFFFF, 0xFFFFFFu);
}

// A repaint clips the painter to the exposed part and moves it to the view's
// corner: text clipped to its box hands that clip back, neither the box's
// nor none, in a deep or a shallow box, underlined or not.
TEST(CanvasKeptText, ClippedTextHandsBackTheExposedPartsClip)
{
    for (const bool underline : {false, true})
        for (const int bottom : {30, 12}) {
            SCOPED_TRACE(std::to_string(underline) + " " + std::to_string(bottom));
            QImage img(120, 80, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setClipRect(QRect(10, 10, 80, 50));
            p.translate(7, 4);
            QPainterCanvas c(p, CanvasKind::Screen, 96, 96);
            c.font().height = -13;
            c.font().underline = underline;
            c.SetBkMode(BkMode::Transparent);
            std::unique_ptr<CanvasKeptText> held;
            const TRect box(5, 5, 40, bottom);
            for (int i = 0; i < 2; ++i)
                c.ExtTextOutKept(held, 5, 5, ETO_CLIPPED, &box, QStringLiteral("Overflowing text"));
            c.brush() = CanvasBrush{clRed, BrushStyle::Solid};
            c.FillRect(TRect(-20, 40, 200, 200));
            p.end();
            // Red inside the exposed part and past the text's box, nothing outside it.
            EXPECT_EQ(img.pixel(60, 55) & 0xFFFFFF, 0xFF0000u);
            EXPECT_EQ(img.pixel(12, 55) & 0xFFFFFF, 0xFF0000u);
            EXPECT_EQ(img.pixel(95, 55) & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_EQ(img.pixel(60, 65) & 0xFFFFFF, 0xFFFFFFu);
            // No ink of the text past its box (device x 47 and beyond).
            for (int y = 0; y < 44; ++y)
                for (int x = 47; x < 120; ++x)
                    ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
        }
}

} // namespace
