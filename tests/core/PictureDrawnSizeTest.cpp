// Large PNG and JPEG files drawn small: decoded at about the size drawn,
// with the pixels a whole decode drawn at that size gives, and still
// refused when they are read if their data is damaged.
#include "core/vdJPEGGraphics.h"
#include "core/vdPNGGraphics.h"
#include "platform/QPainterCanvas.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <functional>
#include <memory>

namespace {

constexpr int kWidth = 2000, kHeight = 1500, kBlock = 500;

// Four by three blocks of flat colour; with alpha, every third block is
// transparent and every fifth half transparent.
QImage blocks(bool alpha)
{
    static const QRgb colours[] = {qRgb(0, 0, 0),     qRgb(255, 255, 255), qRgb(200, 30, 30),  qRgb(30, 160, 40),
                                   qRgb(20, 40, 200), qRgb(240, 220, 0),   qRgb(128, 128, 128), qRgb(0, 200, 220),
                                   qRgb(90, 0, 120),  qRgb(255, 128, 0),  qRgb(60, 60, 60),   qRgb(250, 200, 210)};
    QImage img(kWidth, kHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int b = (y / kBlock) * 4 + x / kBlock;
            const int a = !alpha ? 255 : b % 3 == 2 ? 0 : b % 5 == 4 ? 128 : 255;
            row[x] = (colours[b] & 0xffffff) | (uint(a) << 24);
        }
    }
    return img;
}

QByteArray encode(const QImage &img, const char *format, int quality = -1)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&b, format, quality));
    return out;
}

struct Encoded {
    const char *what;
    std::function<QByteArray()> file;
    bool jpeg = false;
};

const Encoded kFiles[] = {
    {"RGB PNG", [] { return encode(blocks(false), "PNG"); }},
    {"palette PNG", [] { return encode(blocks(false).convertToFormat(QImage::Format_Indexed8), "PNG"); }},
    {"grey PNG", [] { return encode(blocks(false).convertToFormat(QImage::Format_Grayscale8), "PNG"); }},
    {"PNG with alpha", [] { return encode(blocks(true), "PNG"); }},
    {"JPEG", [] { return encode(blocks(false), "JPG", 95); }, true},
};

std::unique_ptr<TGraphic> load(const Encoded &e, const QByteArray &bytes)
{
    std::unique_ptr<TGraphic> g;
    if (e.jpeg)
        g = std::make_unique<TJPEGImage>();
    else
        g = std::make_unique<TPngImage>();
    g->LoadFromBytes(bytes);
    return g;
}

// The picture drawn over white into size pixels, as the canvas draws it.
QImage drawn(const TGraphic &g, QSize size, qreal scale = 1)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainterCanvas canvas(img);
    canvas.painter().scale(scale, scale);
    g.Draw(canvas, TRect(0, 0, int(size.width() / scale), int(size.height() / scale)));
    return img;
}

// The same from the file decoded whole by Qt.
QImage reference(const QByteArray &bytes, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(QRect(QPoint(0, 0), size), QImage::fromData(bytes));
    return img;
}

// Largest channel difference inside the blocks, a few pixels from their edges.
int blockDifference(const QImage &a, const QImage &b)
{
    const int bw = a.width() / 4, bh = a.height() / 3;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int ex = x % bw, ey = y % bh;
            if (ex < 3 || ex >= bw - 3 || ey < 3 || ey >= bh - 3)
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(PictureDrawnSize, LargePicturesDrawnSmallKeepTheirPixels)
{
    struct Size {
        QSize pixels;
        qreal scale; // of the canvas: the picture covers pixels either way
    };
    const Size sizes[] = {{{200, 150}, 1}, {{200, 150}, 2}, {{120, 90}, 1}, {{1000, 750}, 1}};
    for (const Encoded &e : kFiles) {
        SCOPED_TRACE(e.what);
        const QByteArray bytes = e.file();
        const std::unique_ptr<TGraphic> g = load(e, bytes);
        EXPECT_EQ(g->Width(), kWidth);
        EXPECT_EQ(g->Height(), kHeight);
        for (const Size &s : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 x %2 at %3").arg(s.pixels.width()).arg(s.pixels.height()).arg(s.scale).toStdString());
            EXPECT_LE(blockDifference(drawn(*g, s.pixels, s.scale), reference(bytes, s.pixels)), e.jpeg ? 12 : 1);
        }
        // The file is kept as it came, and nothing drawn changed it.
        EXPECT_EQ(g->SaveToBytes(), bytes);
        // Asked for the pixels, it decodes whole, as before.
        EXPECT_EQ(g->ToImage().size(), QSize(kWidth, kHeight));
        EXPECT_LE(blockDifference(drawn(*g, {200, 150}), reference(bytes, {200, 150})), e.jpeg ? 12 : 1);
    }
}

TEST(PictureDrawnSize, ReducedNoMoreThanTheDrawingNeeds)
{
    for (const Encoded &e : kFiles) {
        SCOPED_TRACE(e.what);
        const std::unique_ptr<TGraphic> g = load(e, e.file());
        const QSize want(200, 150);
        const QImage small = e.jpeg ? static_cast<TJPEGImage &>(*g).ToImageFor(want)
                                    : static_cast<TPngImage &>(*g).ToImageFor(want);
        // Every drawn pixel has one of its own, and the whole picture was not made.
        EXPECT_GE(small.width(), want.width());
        EXPECT_GE(small.height(), want.height());
        EXPECT_LE(small.width(), 2 * want.width());
        EXPECT_LE(small.height(), 2 * want.height());
        // Drawn at nearly its own size it is decoded whole.
        const QImage big = e.jpeg ? static_cast<TJPEGImage &>(*g).ToImageFor({1500, 1000})
                                  : static_cast<TPngImage &>(*g).ToImageFor({1500, 1000});
        EXPECT_EQ(big.size(), QSize(kWidth, kHeight));
    }
}

TEST(PictureDrawnSize, DamagedDataIsRefusedWhenRead)
{
    QByteArray png = kFiles[0].file();
    // A byte inside the first image data chunk: its checksum no longer holds.
    const qsizetype idat = png.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    png[idat + 40] = char(png[idat + 40] ^ 0x5a);
    const QByteArray jpg = kFiles[4].file();
    const struct {
        const char *what;
        Encoded kind;
        QByteArray bytes;
    } cases[] = {
        {"PNG with a damaged chunk", kFiles[0], png},
        {"PNG cut in its data", kFiles[0], png.left(png.size() / 2)},
        {"JPEG cut in its data", kFiles[4], jpg.left(jpg.size() * 3 / 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(load(c.kind, c.bytes), EInvalidGraphic);
    }
}
