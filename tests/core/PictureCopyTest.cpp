// Copies of raster pictures: whatever is written into a copy or into the
// picture it was made from, through any way in, stays on that side.
#include "core/vdPNGGraphics.h"
#include "core/vdPictureGraphics.h"
#include "platform/Canvas.h"
#include <QImage>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Red steps by 40 a column and green by 60 a row, so in a 6 by 4 picture they stop at 200 and 180
// and no two pixels are alike. Pixel (1, 1) becomes (40, 60, 90), which the blue written there by
// the pixel cases is bound to change.
void paintStripes(QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 40) & 255, (y * 60) & 255, 90));
}

std::unique_ptr<TGraphic> stripedBitmap()
{
    QImage img(6, 4, QImage::Format_RGB32);
    paintStripes(img);
    auto b = std::make_unique<TBitmap>();
    b->SetImage(img, pf32bit);
    return b;
}

std::unique_ptr<TGraphic> stripedPng()
{
    auto p = std::make_unique<TPngImage>();
    p->CreateBlank(COLOR_RGB, 8, 6, 4);
    paintStripes(p->MutablePixels());
    return p;
}

// Palette pictures with transparency are converted for drawing once: the
// source has that drawn form when it is copied.
std::unique_ptr<TGraphic> drawnPalettePng()
{
    auto p = std::make_unique<TPngImage>();
    p->CreateBlank(COLOR_PALETTE, 8, 6, 4);
    QImage &pixels = p->MutablePixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            pixels.setPixel(x, y, uint(x + y * 6));
    // One alpha entry for each index the loop wrote, 0 to 5 + 3 * 6 = 23.
    p->SetPaletteAlpha(QByteArray(24, char(200)));
    // Called for its effect, so the result is dropped. It comes last, once pixels and alpha are
    // both set.
    p->ToImage();
    return p;
}

void canvasFill(Canvas &c)
{
    c.brush().color = clRed;
    c.brush().style = BrushStyle::Solid;
    c.pen().style = PenStyle::Null;
    // A plain upright polygon: the canvas writes its pixels straight into
    // the image it paints on.
    const TPoint corners[4] = {TPoint(0, 0), TPoint(6, 0), TPoint(6, 4), TPoint(0, 4)};
    c.Polygon(corners);
}

struct Write {
    const char *what;
    std::function<std::unique_ptr<TGraphic>()> make;
    std::function<void(TGraphic &)> write;
};

// A cast to a reference throws on a mismatch, so a row pairing a maker with the wrong writer fails
// at once.
TBitmap &asBitmap(TGraphic &g) { return dynamic_cast<TBitmap &>(g); }
TPngImage &png(TGraphic &g) { return dynamic_cast<TPngImage &>(g); }

// Each write must alter at least one visible pixel. The palette case writes index 200, which no
// pixel of its source uses.
const Write writes[] = {
    {"bitmap pixel", stripedBitmap, [](TGraphic &g) { asBitmap(g).SetPixel(1, 1, clBlue); }},
    {"bitmap row", stripedBitmap, [](TGraphic &g) { asBitmap(g).ScanLine(2)[0] = 7; }},
    {"bitmap fill", stripedBitmap, [](TGraphic &g) { asBitmap(g).Fill(clLime); }},
    {"bitmap canvas", stripedBitmap,
     [](TGraphic &g) {
         canvasFill(asBitmap(g).GetCanvas());
         asBitmap(g).ReleaseCanvas();
     }},
    {"PNG pixels", stripedPng, [](TGraphic &g) { png(g).MutablePixels().setPixel(1, 1, qRgb(0, 0, 255)); }},
    {"PNG palette index", drawnPalettePng, [](TGraphic &g) { png(g).MutablePixels().setPixel(1, 1, 200); }},
    {"PNG canvas", stripedPng,
     [](TGraphic &g) {
         canvasFill(png(g).GetCanvas());
         png(g).ReleaseCanvas();
     }},
};

} // namespace

TEST(PictureCopy, WritesStayOnTheSideWrittenTo)
{
    for (const Write &w : writes)
        for (const bool intoCopy : {true, false}) {
            // Made afresh for each direction, so the second round never starts from a picture
            // already written to.
            std::unique_ptr<TGraphic> source = w.make();
            std::unique_ptr<TGraphic> copy = source->Clone();
            ASSERT_TRUE(copy) << w.what;
            // The deep copy keeps the expected pixels out of reach of the write, even if ToImage
            // shares its buffer with the source.
            const QImage original = source->ToImage().copy();
            ASSERT_EQ(copy->ToImage(), original) << w.what;
            TGraphic &written = intoCopy ? *copy : *source;
            TGraphic &other = intoCopy ? *source : *copy;
            w.write(written);
            // Without this check a write that did nothing would let the next one pass.
            EXPECT_NE(written.ToImage(), original) << w.what;
            EXPECT_EQ(other.ToImage(), original) << w.what << (intoCopy ? ": source changed" : ": copy changed");
        }
}
