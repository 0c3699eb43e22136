// Bars kept as bits beside the page image give the field the image alone
// gives, whatever is drawn over, under or between them.
#include "export/zpl/vdxZplGraphic.h"
#include "platform/InkPlane.h"
#include "platform/QPainterCanvas.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Draw = std::function<void(QPainterCanvas &)>;

void bar(QPainterCanvas &c, int x, int y, int w, int h, TColor color)
{
    c.pen().style = PenStyle::Null;
    c.brush().style = BrushStyle::Solid;
    c.brush().color = color;
    c.Polygon({TPoint(x, y), TPoint(x + w, y), TPoint(x + w, y + h), TPoint(x, y + h)});
}

void bars(QPainterCanvas &c, int x, int y)
{
    // Black and white in turn, one to nine pixels wide, as a linear barcode.
    for (int i = 0; i < 12; ++i) {
        const int w = 1 + (i * 5) % 9;
        bar(c, x, y, w, 30, i % 2 ? clWhite : clBlack);
        x += w;
    }
}

void text(QPainterCanvas &c, int x, int y, const QString &s)
{
    CanvasFont f;
    f.name = QStringLiteral("DejaVu Sans");
    f.height = -20;
    c.setFont(f);
    c.SetBkMode(BkMode::Transparent);
    c.SetTextColor(clBlack);
    c.TextOut(x, y, s);
}

QImage whiteImage()
{
    QImage image(150, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QByteArray plainField(const std::vector<Draw> &objects)
{
    QImage image = whiteImage();
    for (const Draw &d : objects) {
        QPainterCanvas canvas(image);
        d(canvas);
    }
    QByteArray out;
    vdxAppendImageField(out, image, true);
    return out;
}

// Each object on a canvas of its own, as the label export draws them;
// inked tells whether any bits were kept.
QByteArray inkField(QImage &image, InkPlane &ink, const std::vector<Draw> &objects, bool &inked)
{
    for (const Draw &d : objects) {
        QPainterCanvas canvas(image);
        canvas.setInkPlane(&ink);
        d(canvas);
        ink.addPainted(canvas.touchedRect());
    }
    inked = std::any_of(ink.bits.begin(), ink.bits.end(), [](std::uint8_t b) { return b != 0; });
    QByteArray out;
    vdxTakeImageField(out, image, true, ink);
    return out;
}

} // namespace

TEST(ZplInkPlane, FieldAsFromTheImageAlone)
{
    struct Case {
        const char *name;
        std::vector<Draw> objects;
    };
    const Case cases[] = {
        {"bars", {[](QPainterCanvas &c) { bars(c, 7, 5); }}},
        {"scaled bars", {[](QPainterCanvas &c) {
             c.SetWorldTransform(QTransform(2.11458, 0, 0, 2.11458, 0.5, 0));
             bars(c, 3, 2);
         }}},
        {"clipped bars", {[](QPainterCanvas &c) {
             c.IntersectClipRect(TRect(10, 8, 40, 30));
             bars(c, 7, 5);
         }}},
        {"text over the bars", {[](QPainterCanvas &c) { bars(c, 7, 5); }, [](QPainterCanvas &c) {
             text(c, 2, 10, QStringLiteral("Over bars"));
         }}},
        {"bars over text", {[](QPainterCanvas &c) { text(c, 2, 10, QStringLiteral("Under bars")); },
                            [](QPainterCanvas &c) { bars(c, 7, 5); }}},
        {"text then bars on one canvas", {[](QPainterCanvas &c) {
             text(c, 2, 10, QStringLiteral("Caption"));
             bars(c, 20, 12);
         }}},
        {"white bar clears black ones", {[](QPainterCanvas &c) {
             bars(c, 7, 5);
             bar(c, 9, 10, 30, 6, clWhite);
         }}},
        {"grey bar over black ones", {[](QPainterCanvas &c) {
             bars(c, 7, 5);
             bar(c, 12, 20, 40, 8, clGray);
             bar(c, 30, 0, 4, 50, clBlack);
         }}},
        {"outline over bars", {[](QPainterCanvas &c) { bars(c, 7, 5); }, [](QPainterCanvas &c) {
             c.pen().style = PenStyle::Solid;
             c.pen().width = 3;
             c.pen().color = clSilver;
             c.MoveTo(0, 0);
             c.LineTo(60, 40);
         }}},
        {"painter used directly", {[](QPainterCanvas &c) {
             bars(c, 7, 5);
             c.painter().fillRect(QRect(15, 15, 20, 5), QColor(120, 120, 120));
         }}},
        {"bars past the edges", {[](QPainterCanvas &c) {
             bar(c, -5, 60, 20, 30, clBlack);
             bar(c, 140, -3, 20, 8, clBlack);
             bars(c, 130, 50);
         }}},
        {"many apart", {[](QPainterCanvas &c) {
             for (int i = 0; i < 20; ++i)
                 bar(c, 7 * i, (i * 13) % 60, 3, 5, clBlack);
         }}},
    };
    // One image and plane for all cases: each field leaves both white for the next.
    QImage image = whiteImage();
    InkPlane ink;
    ink.reset(image.width(), image.height());
    int inked = 0;
    for (const Case &c : cases) {
        bool kept = false;
        EXPECT_EQ(inkField(image, ink, c.objects, kept), plainField(c.objects)) << c.name;
        inked += kept;
        EXPECT_EQ(image, whiteImage()) << c.name;
        EXPECT_TRUE(std::all_of(ink.bits.begin(), ink.bits.end(), [](std::uint8_t b) { return b == 0; })) << c.name;
    }
    // Most cases keep bars as bits at the end; some have them all painted over.
    EXPECT_GE(inked, 8);
}
