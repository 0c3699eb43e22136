// Bars kept as bits beside the page image give the field the image alone
// gives, whatever is drawn over, under or between them.
#include "core/vdGraphic.h"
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

// Fills a rectangle through Polygon with the outline switched off. Pen and brush are set for each
// bar and not put back, so later calls in the same object can't count on the defaults.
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
        // The widths are 1, 6, 2, 7, 3, 8, 4, 9, 5, 1, 6, 2, which makes 54 pixels in all. Drawn
        // at 7, 5 the bars cover x 7 to 60 and y 5 to 34, the area many cases below draw over.
        const int w = 1 + (i * 5) % 9;
        bar(c, x, y, w, 30, i % 2 ? clWhite : clBlack);
        x += w;
    }
}

// Sets font, transparent background and black on each call. Some cases pass an empty string just
// for that, and a colour or background mode of their own has to be set after it.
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

// A small picture with grey, black and half transparent pixels.
QImage picture()
{
    QImage p(7, 5, QImage::Format_ARGB32);
    // Where x + y is a multiple of 3 the alpha is 100. Such a pixel mixes with what lies under it,
    // so its result depends on bars below it being taken into account, not just covered.
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            p.setPixel(x, y, qRgba(30 * x, 40 * y, 0, (x + y) % 3 ? 255 : 100));
    return p;
}

QImage whiteImage()
{
    // 150 pixels are 18 bytes and 6 bits, so the last byte of a row has two spare bits.
    QImage image(150, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The reference: no plane is set, so everything is painted into a fresh white image. Each object
// has its own canvas, so no font, clip or transform passes from one to the next.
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
        // Has to come after the drawing and while the canvas exists: touchedRect() tells what this
        // object painted, and the field call below gets no areas but those the plane holds.
        ink.addPainted(canvas.touchedRect());
    }
    // Looked at before the field is taken, since taking it clears the bits.
    inked = std::any_of(ink.bits.begin(), ink.bits.end(), [](std::uint8_t b) { return b != 0; });
    QByteArray out;
    vdxTakeImageField(out, image, true, ink);
    return out;
}

// The same with one canvas for all objects, started afresh for each, as
// the label export draws a label.
QByteArray inkFieldOneCanvas(QImage &image, InkPlane &ink, const std::vector<Draw> &objects)
{
    {
        QPainterCanvas canvas(image);
        canvas.setInkPlane(&ink);
        for (size_t i = 0; i < objects.size(); ++i) {
            // The first object finds the canvas new, so only later ones need the restart. It must
            // drop all state of the object before, as the result is held against plainField, where
            // each has a canvas of its own.
            if (i > 0)
                canvas.restart();
            objects[i](canvas);
            ink.addPainted(canvas.touchedRect());
        }
    }
    QByteArray out;
    vdxTakeImageField(out, image, true, ink);
    return out;
}

} // namespace

// Each case is drawn three ways: into the image alone, with a plane and one canvas per object, and
// with a plane and one shared canvas. The three fields must agree. The cases put bars and text
// before, after and under other drawing, since what came last has to win whether it is held as
// bits or as pixels.
TEST(ZplInkPlane, FieldAsFromTheImageAlone)
{
    struct Case {
        const char *name;
        std::vector<Draw> objects;
    };
    const Case cases[] = {
        {"bars", {[](QPainterCanvas &c) { bars(c, 7, 5); }}},
        {"scaled bars", {[](QPainterCanvas &c) {
             // The scale puts edges between pixels: a bar at x = 3 begins at 3 * 2.11458 + 0.5 =
             // 6.84.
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
             // The white bar has to clear bits already kept from x 9 to 38 and y 10 to 15; left
             // set, they would print through it.
             bar(c, 9, 10, 30, 6, clWhite);
         }}},
        {"grey bar over black ones", {[](QPainterCanvas &c) {
             bars(c, 7, 5);
             // Grey covers part of the bars, then a black bar from y 0 to 49 crosses the grey, so
             // drawing order has to hold over two changes.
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
             // Painting that goes round the canvas's own calls must still cover the bits below it.
             // Grey 120 lies under the cut of 128, so the patch prints black over the white gaps
             // too.
             c.painter().fillRect(QRect(15, 15, 20, 5), QColor(120, 120, 120));
         }}},
        {"bars past the edges", {[](QPainterCanvas &c) {
             // On the page of 150 by 70 this bar leaves at the left and bottom, the next at the
             // right and top, and the last set at the right and bottom.
             bar(c, -5, 60, 20, 30, clBlack);
             bar(c, 140, -3, 20, 8, clBlack);
             bars(c, 130, 50);
         }}},
        {"many apart", {[](QPainterCanvas &c) {
             for (int i = 0; i < 20; ++i)
                 bar(c, 7 * i, (i * 13) % 60, 3, 5, clBlack);
         }}},
        {"text alone", {[](QPainterCanvas &c) { text(c, 3, 4, QStringLiteral("Lot L0012-07")); }}},
        {"text over text", {[](QPainterCanvas &c) { text(c, 3, 4, QStringLiteral("WWWW")); },
                            [](QPainterCanvas &c) { text(c, 9, 8, QStringLiteral("IIII")); }}},
        {"text over a grey box", {[](QPainterCanvas &c) { bar(c, 10, 5, 30, 20, clGray); },
                                  [](QPainterCanvas &c) { text(c, 3, 4, QStringLiteral("Grey")); }}},
        {"white box over text", {[](QPainterCanvas &c) { text(c, 3, 4, QStringLiteral("Hidden")); },
                                 [](QPainterCanvas &c) {
                                     c.brush().style = BrushStyle::Solid;
                                     c.brush().color = clWhite;
                                     c.FillRect(TRect(12, 6, 40, 20));
                                 }}},
        {"text clipped to its box", {[](QPainterCanvas &c) {
             // Empty text draws nothing but sets the font and colours that ExtTextOut then uses.
             text(c, 0, 0, QString());
             const TRect box(10, 8, 60, 22);
             c.ExtTextOut(4, 2, ETO_CLIPPED, &box, QStringLiteral("Clipped text"));
         }}},
        {"text in a clip region", {[](QPainterCanvas &c) {
             c.IntersectClipRect(TRect(0, 0, 30, 70));
             // The hole lies inside the clip, so what is left is no single rectangle.
             c.ExcludeClipRect(TRect(12, 10, 18, 20));
             text(c, 2, 6, QStringLiteral("Region"));
         }}},
        {"text past the edges", {[](QPainterCanvas &c) {
             text(c, -6, -8, QStringLiteral("Edge"));
             text(c, 120, 55, QStringLiteral("Edge"));
         }}},
        {"scaled caption", {[](QPainterCanvas &c) {
             c.SetWorldTransform(QTransform(2.11458, 0, 0, 1.7, 0.25, 0));
             CanvasFont f;
             f.name = QStringLiteral("DejaVu Sans");
             f.height = -9;
             c.setFont(f);
             c.SetBkMode(BkMode::Transparent);
             c.brush().style = BrushStyle::Solid;
             c.brush().color = clWhite;
             c.FillRect(TRect(2, 20, 60, 32));
             c.TextOut(4, 21, QStringLiteral("SN00000042"));
         }}},
        {"scaled caption over bars", {[](QPainterCanvas &c) { bars(c, 20, 30); }, [](QPainterCanvas &c) {
             c.SetWorldTransform(QTransform(3.16667, 0, 0, 3.16667, 0, 0));
             CanvasFont f;
             f.name = QStringLiteral("DejaVu Sans");
             f.height = -8;
             c.setFont(f);
             c.SetBkMode(BkMode::Transparent);
             c.TextOut(2, 8, QStringLiteral("SN42"));
         }}},
        {"scaled caption in a clip region", {[](QPainterCanvas &c) {
             // The clip is set before the scale, so its rectangles are in page pixels while the
             // text is scaled.
             c.IntersectClipRect(TRect(0, 0, 80, 70));
             c.ExcludeClipRect(TRect(20, 10, 31, 60));
             c.SetWorldTransform(QTransform(2.5, 0, 0, 2.25, 0, 0));
             text(c, 0, 0, QString());
             CanvasFont f;
             f.name = QStringLiteral("DejaVu Serif");
             f.height = -10;
             c.setFont(f);
             c.TextOut(1, 3, QStringLiteral("Clip 1234"));
         }}},
        {"large scaled glyphs past the edges", {[](QPainterCanvas &c) {
             // Height 12 times 6.38596 is about 77 pixels, more than the 70 of the page, and the
             // text starts left of the page and above it.
             c.SetWorldTransform(QTransform(6.38596, 0, 0, 6.38596, 0, 0));
             CanvasFont f;
             f.name = QStringLiteral("DejaVu Sans");
             f.height = -12;
             c.setFont(f);
             c.SetBkMode(BkMode::Transparent);
             c.TextOut(-2, -1, QStringLiteral("SN07"));
         }}},
        {"antialiased scaled caption", {[](QPainterCanvas &c) {
             c.setAntialiasing(true);
             c.SetWorldTransform(QTransform(4.26316, 0, 0, 4.26316, 0, 0));
             CanvasFont f;
             f.name = QStringLiteral("DejaVu Sans");
             f.height = -12;
             c.setFont(f);
             c.SetBkMode(BkMode::Transparent);
             c.TextOut(0, 1, QStringLiteral("SN1W"));
         }}},
        {"captions at many places", {[](QPainterCanvas &c) {
             // Each glyph at a place of its own: past a trial they are drawn.
             CanvasFont f;
             f.name = QStringLiteral("DejaVu Sans");
             f.height = -5;
             c.setFont(f);
             c.SetBkMode(BkMode::Transparent);
             for (int i = 0; i < 70; ++i) {
                 c.SetWorldTransform(QTransform(2 + i / 97.0, 0, 0, 2, (i % 7) * 20, 0));
                 c.TextOut(0, (i / 7) * 3, QStringLiteral("0123456789"));
             }
         }}},
        {"grey text", {[](QPainterCanvas &c) {
             c.SetTextColor(clGray);
             text(c, 3, 4, QString());
             // text() has just set black, so the grey has to be set again for the text that is
             // drawn.
             c.SetTextColor(clGray);
             c.TextOut(3, 4, QStringLiteral("Grey text"));
         }}},
        {"opaque text", {[](QPainterCanvas &c) {
             bars(c, 7, 5);
             text(c, 0, 0, QString());
             c.SetBkMode(BkMode::Opaque);
             c.TextOut(3, 10, QStringLiteral("Opaque"));
         }}},
        {"large text", {[](QPainterCanvas &c) {
             CanvasFont f;
             f.name = QStringLiteral("DejaVu Sans");
             f.height = -90;
             c.setFont(f);
             c.SetBkMode(BkMode::Transparent);
             c.TextOut(3, -10, QStringLiteral("Big"));
         }}},
        {"antialiased text", {[](QPainterCanvas &c) {
             c.setAntialiasing(true);
             text(c, 3, 4, QStringLiteral("Smooth"));
         }}},
        {"state left for the next object", {[](QPainterCanvas &c) {
             // Saved and not restored: clip, scale, grey, opaque background and antialiasing are
             // still set when the object ends.
             c.SaveDC();
             c.IntersectClipRect(TRect(0, 0, 40, 25));
             c.SetWorldTransform(QTransform(2, 0, 0, 1.5, 3, 0));
             bars(c, 1, 1);
             text(c, 2, 2, QStringLiteral("Left"));
             c.SetTextColor(clGray);
             c.SetBkMode(BkMode::Opaque);
             c.setAntialiasing(true);
         }, [](QPainterCanvas &c) {
             // These bars lie outside the clip of the object before and would vanish if it still
             // held.
             bars(c, 60, 20);
             c.SetBkMode(BkMode::Transparent);
             // No font is set here, so one carried over from the object before would show.
             c.TextOut(45, 40, QStringLiteral("After"));
         }}},
        {"picture over bars", {[](QPainterCanvas &c) { bars(c, 7, 5); }, [](QPainterCanvas &c) {
             vdDrawImage(c, TRect(15, 10, 50, 30), picture());
         }}},
        {"scaled picture, then bars on one canvas", {[](QPainterCanvas &c) {
             c.SetWorldTransform(QTransform(2.11458, 0, 0, 2.11458, 0.5, 0));
             vdDrawImage(c, TRect(3, 2, 24, 19), picture());
             bars(c, 20, 4);
         }}},
        {"painter used, then bars", {[](QPainterCanvas &c) {
             // The opacity is set on the painter itself, not through the canvas. If it were
             // carried over, the black bars of the next object would come out grey.
             c.painter().setOpacity(0.5);
             c.painter().fillRect(QRect(5, 5, 30, 10), Qt::black);
         }, [](QPainterCanvas &c) { bars(c, 50, 20); }}},
    };
    // One image and plane for all cases: each field leaves both white for the next.
    QImage image = whiteImage();
    InkPlane ink;
    ink.reset(image.width(), image.height());
    int inked = 0;
    for (const Case &c : cases) {
        bool kept = false;
        // The same image and plane go on to the next call without a reset, so the checks that both
        // are white again also guard the run on one canvas and the next case.
        EXPECT_EQ(inkField(image, ink, c.objects, kept), plainField(c.objects)) << c.name;
        inked += kept;
        EXPECT_EQ(image, whiteImage()) << c.name;
        EXPECT_TRUE(std::all_of(ink.bits.begin(), ink.bits.end(), [](std::uint8_t b) { return b == 0; })) << c.name;
        EXPECT_EQ(inkFieldOneCanvas(image, ink, c.objects), plainField(c.objects)) << "one canvas: " << c.name;
        EXPECT_EQ(image, whiteImage()) << "one canvas: " << c.name;
    }
    // Most cases keep bars or glyphs as bits at the end; some have them all painted over.
    EXPECT_GE(inked, 16);

    // A page image is not filled before the first label: pixels of a fresh
    // plane's image count as white whatever the memory held, and a second
    // label on the same image still reads as drawn.
    for (const Case &c : cases) {
        QImage unset(image.size(), QImage::Format_RGB32);
        // A dark colour, luminance about 45, that would print wherever the old memory was read as
        // drawn.
        unset.fill(QColor(0x12, 0x34, 0x56));
        InkPlane fresh;
        fresh.reset(unset.width(), unset.height());
        bool kept = false;
        EXPECT_EQ(inkField(unset, fresh, c.objects, kept), plainField(c.objects)) << "unset image: " << c.name;
        EXPECT_EQ(inkFieldOneCanvas(unset, fresh, c.objects), plainField(c.objects)) << "unset image, again: " << c.name;
        // The second field ran on what the first left behind; the third starts over through
        // clear() on an image already used.
        fresh.clear();
        EXPECT_EQ(inkFieldOneCanvas(unset, fresh, c.objects), plainField(c.objects)) << "cleared plane: " << c.name;
    }
}

// Plain black text is kept as bits: the image stays white, and the field
// is the one drawing it gives, whatever the font, size, scale and place of
// the glyphs within a pixel; large glyphs through a scale are filled as
// outlines. A scale far from square is drawn, as before.
TEST(ZplInkPlane, TextAsBitsAsDrawn)
{
    struct Font {
        const char *name;
        int height;
        int weight;
    };
    const Font fonts[] = {{"DejaVu Sans", -12, 400}, {"Arial", -14, 700}, {"DejaVu Serif", -9, 400},
                          {"Liberation Mono", -27, 400}};
    struct Place {
        QTransform t;
        bool kept;
    };
    // Only 9 by 1.5, where one axis is scaled six times as much as the other, is expected to be
    // painted. Shifts and equal scales up to 6.38596 must leave all the text as bits.
    const Place places[] = {{QTransform(), true},
                            {QTransform::fromTranslate(3, 1), true},
                            {QTransform::fromTranslate(-4, 7), true},
                            {QTransform(2.11458, 0, 0, 2.11458, 0, 0), true},
                            {QTransform(3.16667, 0, 0, 3.16667, 0.5, 0.25), true},
                            {QTransform(6.38596, 0, 0, 6.38596, -3, 1.5), true},
                            {QTransform(9, 0, 0, 1.5, 0, 0), false}};
    QImage image = whiteImage();
    InkPlane ink;
    ink.reset(image.width(), image.height());
    for (const Font &font : fonts)
        for (const Place &place : places)
            for (int x = 0; x < 4; ++x) {
                const Draw draw = [&](QPainterCanvas &c) {
                    c.SetWorldTransform(place.t);
                    CanvasFont f;
                    f.name = QString::fromLatin1(font.name);
                    // Scaled text starts from half the height, cut toward zero: -27 becomes -13. A
                    // shift alone doesn't count as scaling and keeps the full height.
                    f.height = place.t.isScaling() ? font.height / 2 : font.height;
                    f.weight = font.weight;
                    c.setFont(f);
                    c.SetBkMode(BkMode::Transparent);
                    c.SetTextColor(clBlack);
                    const QString s = QStringLiteral("S/N SN%1 Lot").arg(x * 7919 + 10007);
                    if (!place.t.isScaling()) {
                        c.TextOut(x, 2 + x, s);
                        return;
                    }
                    // Scaled glyphs with grey edges that meet are drawn: set
                    // apart, they are all kept.
                    const std::vector<int> apart(size_t(s.size()), 2 - f.height);
                    c.ExtTextOut(x, 2 + x, 0, nullptr, s, apart);
                };
                const QString name = QStringLiteral("%1 %2 x%3 at %4")
                                         .arg(QLatin1String(font.name))
                                         .arg(font.height)
                                         .arg(place.t.m11())
                                         .arg(x);
                QImage drawn = whiteImage();
                InkPlane kept;
                kept.reset(drawn.width(), drawn.height());
                {
                    QPainterCanvas canvas(drawn);
                    canvas.setInkPlane(&kept);
                    draw(canvas);
                }
                // No field is taken from this image, so it shows what was painted: still white
                // means that the text went into the plane.
                EXPECT_EQ(drawn == whiteImage(), place.kept) << qPrintable(name) << ": kept as bits";
                bool inked = false;
                EXPECT_EQ(inkField(image, ink, {draw}, inked), plainField({draw})) << qPrintable(name);
                // Where the scale is not kept there must be no bit at all, so a few glyphs in the
                // plane and the rest painted would fail.
                EXPECT_EQ(inked, place.kept) << qPrintable(name);
            }
}

// Lines of small text are many glyphs with grey edges kept as bits; fills
// and later text over some of them, and a grey fill that takes some into
// the image, leave the field drawing them gives.
TEST(ZplInkPlane, ManyGlyphsUnderLaterFills)
{
    const auto line = [](int y, const char *s) {
        // y and s are copied, as the drawing runs after this call has returned; s points to a
        // literal, which lasts the whole program.
        return Draw([y, s](QPainterCanvas &c) {
            CanvasFont f;
            f.name = QStringLiteral("DejaVu Sans");
            f.height = -9;
            c.setFont(f);
            c.SetBkMode(BkMode::Transparent);
            c.SetTextColor(clBlack);
            c.TextOut(1, y, QString::fromLatin1(s));
        });
    };
    const auto fill = [](int x, int y, int w, int h, TColor color) {
        return Draw([=](QPainterCanvas &c) { bar(c, x, y, w, h, color); });
    };
    const Draw first = line(2, "Lot L0042-07 serial SN00012345 made 2026-12-16 by line 4");
    const Draw second = line(14, "Thermal label printer model 5, 203 dpi, 100 x 50 mm");
    const Draw third = line(40, "gross 1.25 kg net 1.10 kg keep dry keep upright");
    struct Case {
        const char *what;
        std::vector<Draw> objects;
    };
    // A fill must change only the glyphs it covers. The grey one spans x 40 to 59 and y 0 to 25
    // and so crosses the first two lines; the bars and the third line drawn after it must still
    // land on top.
    const Case cases[] = {
        {"text only", {first, second, third}},
        {"black bar over a late glyph", {first, second, fill(120, 15, 3, 6, clBlack)}},
        {"white bar over an early glyph", {first, second, fill(6, 3, 4, 5, clWhite)}},
        {"grey fill takes glyphs, bars after it",
         {first, second, fill(40, 0, 20, 26, clGray), fill(100, 14, 2, 8, clBlack), fill(3, 2, 2, 8, clWhite),
          third, fill(70, 42, 30, 2, clBlack)}},
        {"bars between the lines", {first, fill(0, 12, 150, 1, clBlack), second, fill(0, 26, 150, 2, clBlack)}},
    };
    for (const Case &c : cases) {
        const QByteArray plain = plainField(c.objects);
        // Each run here has a fresh image and plane, so no result rests on what the one before
        // left behind.
        QImage image = whiteImage();
        InkPlane ink;
        ink.reset(image.width(), image.height());
        bool inked = false;
        EXPECT_EQ(inkField(image, ink, c.objects, inked), plain) << c.what;
        // Bits must remain even after the grey fill, so the glyphs it does not touch may not all
        // move into the image with those it covers.
        EXPECT_TRUE(inked) << c.what;
        QImage again = whiteImage();
        InkPlane ink2;
        ink2.reset(again.width(), again.height());
        EXPECT_EQ(inkFieldOneCanvas(again, ink2, c.objects), plain) << c.what << ", one canvas";
    }
}
