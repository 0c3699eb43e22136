// Picture-format registry, detection and lookups, and the file round trips of
// the bitmap, PNG, JPEG and icon pictures.
#include "core/vdGraphicUtils.h"
#include "core/vdICOGraphics.h"
#include "core/vdJPEGGraphics.h"
#include "core/vdMetafileGraphics.h"
#include "core/vdPNGGraphics.h"
#include "core/vdPictureGraphics.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/QPainterCanvas.h"
#include "common/TestSupport.h"
#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray pictureFormatsFixture(const char *name)
{
    return vdtest::readFile(vdtest::dataPath(QStringLiteral("pictures/") + QLatin1String(name)));
}

// Runs detection on a stream that starts at byte `at` and gives the name of the driver found, or
// "-" when no driver claims the bytes. It also checks that FindByFormat puts the stream position
// back, because a loader has to read the same bytes again afterwards.
QString detect(const QByteArray &bytes, qint64 at = 0)
{
    // QBuffer needs a pointer to an array it may change, so the const input is copied first.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    b.seek(at);
    auto f = GetGraphicFormats()->FindByFormat(b);
    EXPECT_EQ(b.pos(), at) << "detection moved the stream";
    return f ? f->GetGraphicName() : QStringLiteral("-");
}

// Encodes with Qt's own writer, so that our decoders are tested on files our encoders had no part
// in. A quality of -1 leaves the setting to Qt.
QByteArray qtEncode(const QImage &img, const char *fmt, int quality = -1)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, fmt, quality);
    return out;
}

// The pattern depends only on x and y, so two calls with the same size give equal pictures. The
// channels step at different rates and wrap at 256: pixel (1, 0) is (37, 0, 11), and at x = 7 red
// is 259 & 255 = 3. Swapped rows, columns or channels therefore show up in a comparison.
QImage testImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, ((x + y) * 11) & 255));
    return img;
}

// Gives the bytes of a small metafile holding one filled rectangle. The brush colour has to be set
// before FillRect uses it, and the bytes are taken from finish once the drawing is done.
QByteArray recordEmf(int w, int h)
{
    EmfRecorderCanvas c(w, h);
    c.brush().color = clRed;
    c.FillRect(TRect(0, 0, w, h));
    return c.finish();
}

// Largest difference of any colour channel; 256 when the sizes differ.
int maxChannelDiff(const QImage &a, const QImage &b)
{
    // Two channels can differ by 255 at most, so 256 fails whatever tolerance the caller allows.
    if (a.size() != b.size())
        return 256;
    // Bringing both pictures to RGB32 makes the comparison independent of their storage formats.
    // Alpha is not compared.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(PictureRegistry, DriversInRegistrationOrder)
{
    // The list comes back in registration order. That order matters beyond display, because a
    // lookup by class answers with the first driver that fits.
    const QStringList names = GetGraphicFormats()->BuildFormatsStrings(stName);
    // GIF and SVG come from their own modules when linked in.
    QStringList mine = names;
    // Both optional drivers are taken out of a copy, so the fixed part of the order can be checked
    // whichever modules the test program was linked with.
    mine.removeAll(QStringLiteral("GIF"));
    mine.removeAll(QStringLiteral("SVG"));
    EXPECT_EQ(mine, (QStringList{"WMF", "EMF", "VDEMF", "PNG", "ICO", "JPG", "BMP"}));
    // When GIF is there, its place is directly behind PNG and not at the end, although it
    // registers from a module of its own.
    if (names.contains(QStringLiteral("GIF"))) {
        EXPECT_EQ(names.indexOf(QStringLiteral("GIF")), names.indexOf(QStringLiteral("PNG")) + 1);
    }
}

TEST(PictureRegistry, BuildFormatsString)
{
    const QString ext = GetGraphicFormats()->BuildFormatsString(stExtension, QStringLiteral(";"));
    // "*.emf" stands twice because the EMF and VDEMF drivers share the extension. The registry
    // writes one entry per driver and does not merge equal ones.
    QString expected = QStringLiteral("*.wmf;*.emf;*.emf;*.png;");
    // The optional entries go in at their place in the registry order, GIF before SVG and both
    // between PNG and ICO.
    if (GetGraphicFormats()->FindByName(QStringLiteral("GIF")))
        expected += QStringLiteral("*.gif;");
    if (GetGraphicFormats()->FindByName(QStringLiteral("SVG")))
        expected += QStringLiteral("*.svg;");
    expected += QStringLiteral("*.ico;*.jpg;*.bmp");
    EXPECT_EQ(ext, expected);
    // Lines with a blank are quoted.
    const QString mimes = GetGraphicFormats()->BuildFormatsString(stMime, QStringLiteral(" "), {gcConvert});
    // The three metafile drivers share one MIME type, hence the repetition. Only the start is
    // compared, since the optional drivers may follow PNG.
    EXPECT_TRUE(mimes.startsWith(QStringLiteral("image/metafile image/metafile image/metafile image/png")));
    // The capability set filters the list: JPEG can be saved to and is named, while the icon
    // driver lacks gcSaveTo and drops out.
    const QString classes = GetGraphicFormats()->BuildFormatsString(stClassName, QStringLiteral(","), {gcSaveTo});
    EXPECT_TRUE(classes.contains(QStringLiteral("TvdxJPEGPictureFormat")));
    EXPECT_FALSE(classes.contains(QStringLiteral("TvdxICOGraphicFormat")));
}

TEST(PictureRegistry, Lookups)
{
    TvdxGraphicFormats *r = GetGraphicFormats();
    // The dot belongs to an extension key, so ".PNG" is found and "png" is not. Lookup by name
    // takes the exact case: the driver is called "PNG", and "png" finds nothing.
    EXPECT_EQ(r->FindByExt(QStringLiteral(".PNG")), TvdxPNGGraphicFormat::Class());
    EXPECT_EQ(r->FindByExt(QStringLiteral("png")), nullptr);
    EXPECT_EQ(r->FindByName(QStringLiteral("png")), nullptr);
    EXPECT_EQ(r->FindByName(QStringLiteral("VDEMF")), TvdxVDEMFGraphicFormat::Class());
    EXPECT_EQ(r->FindByConst(vdGraphicEMF), TvdxEMFGraphicFormat::Class());
    EXPECT_EQ(r->FindByConst(vdGraphicBMP), TvdxBitmapGraphicFormat::Class());
    // The icon driver is registered, but the capabilities asked for must fit as well, so the
    // answer is null here.
    EXPECT_EQ(r->FindByConst(vdGraphicICO, {gcSaveTo}), nullptr);
    // A library metafile is found through the first driver of an ancestor class.
    EXPECT_EQ(r->FindByGraphic(&TvdxMetafile::staticClass()), TvdxWMFGraphicFormat::Class());
    EXPECT_EQ(r->FindByGraphic(&TPNGObject::staticClass()), TvdxPNGGraphicFormat::Class());
    EXPECT_EQ(r->GetDefault()->GetGraphicConst(), 2147483647);
    EXPECT_TRUE(TvdxVDEMFGraphicFormat::Class()->InheritsFrom(TvdxEMFGraphicFormat::Class()));
    EXPECT_TRUE(TvdxEMFGraphicFormat::Class()->IsVector());

    TBitmap bmp(4, 4);
    // Convert answers a target it cannot produce with null and does not throw, so callers have to
    // test the result.
    EXPECT_EQ(r->Convert(&bmp, QStringLiteral("GIF"), pf24bit, 100), nullptr);
    auto asBmp = r->Convert(&bmp, QStringLiteral("BMP"), pf24bit, 100);
    ASSERT_NE(asBmp, nullptr);
    EXPECT_TRUE(asBmp->InheritsFrom(TBitmap::staticClass()));
}

TEST(PictureRegistry, AbstractBaseOperationsName)
{
    // The base driver can be created, but its unimplemented operations throw an exception that
    // names the method and the class. A new driver that forgets an override can be recognised by
    // that text.
    const TvdxCustomGraphicFormat base;
    try {
        base.GetGraphicName();
        FAIL();
    } catch (const EAbstractGraphicFormatException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Method GetGraphicName in TvdxCustomGraphicFormat"));
    }
    TBitmap b(1, 1);
    // Building the helper on the base driver must not throw. The error is due only when the canvas
    // is asked for, so the construction stands outside EXPECT_THROW.
    TvdxGraphicCanvasHelper h(&b, &base);
    EXPECT_THROW(h.GetCanvas(), EAbstractGraphicFormatException);
}

// Each magic number is tried at its shortest accepted length and, for WMF, EMF and BMP, one byte
// or more below it. WMF needs 4 + 14 = 18 bytes and fails with 17; BMP needs 2 + 14 = 16 and fails
// with 15; an EMF cut to 107 bytes is not recognised. For icons, six zero bytes and type 1 pass,
// but type 2 does not.
TEST(PictureDetection, MagicBytesInOrder)
{
    const QByteArray emf = recordEmf(10, 10);
    // Literals with zero bytes inside are given an explicit length, because QByteArray would
    // otherwise stop at the first zero.
    struct Case {
        QByteArray bytes;
        const char *name;
    } cases[] = {
        {QByteArray("\xD7\xCD\xC6\x9A") + QByteArray(14, '\0'), "WMF"},
        {QByteArray("\xD7\xCD\xC6\x9A") + QByteArray(13, '\0'), "-"},
        {emf, "EMF"},
        {emf.left(107), "-"},
        {QByteArray("\x89PNG\r\n\x1a\n"), "PNG"},
        {QByteArray(6, '\0'), "ICO"},
        {QByteArray("\0\0\x01\0\x01\0", 6), "ICO"},
        {QByteArray("\0\0\x02\0\x01\0", 6), "-"},
        {QByteArray("\xFF\xD8"), "JPG"},
        {QByteArray("BM") + QByteArray(14, 'x'), "BMP"},
        {QByteArray("BM") + QByteArray(13, 'x'), "-"},
        {QByteArray(""), "-"},
        // A Windows metafile without the placeable header.
        {QByteArray("\x01\x00\x09\x00\x00\x03", 6) + QByteArray(12, '\0'), "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detect(c.bytes), QString::fromLatin1(c.name)) << c.bytes.toHex().left(40).constData();
    // Detection starts at the current position.
    EXPECT_EQ(detect(QByteArray("junk") + QByteArray("\x89PNG\r\n\x1a\n"), 4), QStringLiteral("PNG"));
    // A real cursor file carries type 2 in its header, like the six-byte case in the table, and
    // must not be taken for an icon.
    EXPECT_EQ(detect(pictureFormatsFixture("cursor.cur")), QStringLiteral("-"));
}

TEST(PictureDetection, LoadFromStreamPicksTheDriver)
{
    // Pairs a file with the class its driver has to create. The check uses InheritsFrom, so a
    // driver may return a descendant of the class listed.
    struct Case {
        QByteArray bytes;
        const TGraphicClass *cls;
    } cases[] = {
        {pictureFormatsFixture("rgba.png"), &TPngImage::staticClass()},
        {pictureFormatsFixture("two.ico"), &TIcon::staticClass()},
        {pictureFormatsFixture("pal8.bmp"), &TBitmap::staticClass()},
        {qtEncode(testImage(8, 8), "JPG"), &TJPEGImage::staticClass()},
        {recordEmf(20, 10), &TMetafile::staticClass()},
    };
    for (const Case &c : cases) {
        QByteArray copy = c.bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        auto g = GetGraphicFormats()->LoadFromStream(b);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->InheritsFrom(*c.cls)) << g->ClassName().toStdString();
        // The file bytes come back unchanged.
        EXPECT_EQ(g->SaveToBytes(), c.bytes) << g->ClassName().toStdString();
    }
}

// Loads a good picture and then a broken one into the same TPicture. After the exception the
// picture must hold an empty graphic: neither the old image, which would pass for the new one, nor
// a null pointer.
TEST(PictureDetection, FailedLoadDoesNotKeepThePreviousPicture)
{
    TPicture pic;
    {
        QByteArray good = pictureFormatsFixture("rgba.png");
        QBuffer b(&good);
        b.open(QIODevice::ReadOnly);
        ASSERT_TRUE(GetGraphicFormats()->LoadFromStream(pic, b));
        ASSERT_EQ(pic.Width(), 2);
    }
    // A PNG signature takes 8 bytes and the IHDR chunk 25, so 40 bytes end inside the chunk after
    // them. The signature is whole and detection picks the PNG driver; the failure comes from
    // decoding.
    QByteArray bad = pictureFormatsFixture("rgb_trns.png").left(40);
    QBuffer b(&bad);
    b.open(QIODevice::ReadOnly);
    EXPECT_THROW(GetGraphicFormats()->LoadFromStream(pic, b), EInvalidGraphic);
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(pic.Graphic(), nullptr);
    EXPECT_TRUE(pic.Graphic()->Empty());
}

// Keeping the aspect uses the smaller of the two ratios: 200 x 100 into 100 x 100 gives min(0.5,
// 1) = 0.5, so 100 x 50. Centring then moves it down by (100 - 50) / 2 = 25. The tall picture in
// the area at (10, 10) becomes 50 x 100 and starts at 10 + 25 = 35. A picture of size 0 x 0 must
// not divide by zero; it gives an empty width and the full height.
TEST(PictureDrawExt, FittedRectangles)
{
    struct Case {
        TvdxGraphicDrawProps props;
        int gw, gh;
        TRect area;
        // In the cases without fgdStretch these factors multiply the picture size and the area
        // gives only the position: 30 x 20 with 2 and 0.5 becomes 60 x 10, placed at (10, 10).
        double sx, sy;
        TRect expected;
    } cases[] = {
        {{fgdStretch, fgdKeepAspectRatio}, 200, 100, TRect(0, 0, 100, 100), 1, 1, TRect(0, 0, 100, 50)},
        {{fgdStretch, fgdKeepAspectRatio, fgdCenter}, 200, 100, TRect(0, 0, 100, 100), 1, 1, TRect(0, 25, 100, 75)},
        {{fgdStretch, fgdKeepAspectRatio, fgdCenter}, 100, 200, TRect(10, 10, 110, 110), 1, 1, TRect(35, 10, 85, 110)},
        {{fgdStretch}, 200, 100, TRect(5, 5, 50, 60), 1, 1, TRect(5, 5, 50, 60)},
        {{}, 30, 20, TRect(10, 10, 200, 200), 2, 0.5, TRect(10, 10, 70, 20)},
        {{fgdCenter}, 30, 20, TRect(0, 0, 100, 100), 1, 1, TRect(35, 40, 65, 60)},
        // Round half to even: 2.5 -> 2, 3.5 -> 4.
        {{}, 5, 7, TRect(0, 0, 10, 10), 0.5, 0.5, TRect(0, 0, 2, 4)},
        {{fgdStretch, fgdKeepAspectRatio}, 0, 0, TRect(0, 0, 10, 10), 1, 1, TRect(0, 0, 0, 10)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TvdxCustomGraphicFormat::FitRect(c.props, c.gw, c.gh, c.area, c.sx, c.sy), c.expected)
            << c.gw << "x" << c.gh;
}

TEST(BitmapFormat, RoundTripsAndOracle)
{
    // Bytes made by Qt's writer load into the same pixels as Qt reads them.
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_Indexed8, QImage::Format_Mono}) {
        // An odd width makes the row padding count. BMP rows are filled up to 4 bytes, so 13
        // pixels take 39 + 1 bytes at 24 bits, 13 + 3 at 8 bits and 2 + 2 at 1 bit.
        QImage src = testImage(13, 7);
        if (f != QImage::Format_RGB32)
            src = src.convertToFormat(f);
        const QByteArray bytes = qtEncode(src, "BMP");
        TBitmap b;
        b.LoadFromBytes(bytes);
        // An untouched bitmap hands back the very bytes it was loaded from, without encoding
        // again.
        EXPECT_EQ(b.SaveToBytes(), bytes);
        const QImage oracle = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(b.ToImage().convertToFormat(QImage::Format_RGB32), oracle) << int(f);
        // Re-encoded by us, Qt reads the same pixels back.
        b.ScanLine(0);
        // The ScanLine call just before looks idle but is needed: it makes the bitmap let go of
        // the loaded bytes. Without it SaveToBytes would return Qt's file again and our encoder
        // would go untested.
        const QByteArray ours = b.SaveToBytes();
        EXPECT_EQ(QImage::fromData(ours, "BMP").convertToFormat(QImage::Format_RGB32), oracle) << int(f);
    }
    TBitmap pal;
    pal.LoadFromBytes(pictureFormatsFixture("pal8.bmp"));
    EXPECT_EQ(pal.PixelFormat(), pf8bit);
    // BMP files usually store the bottom row first, so red in the top row and blue below it also
    // show that the rows come out the right way up.
    EXPECT_EQ(pal.Pixel(0, 0), clRed);
    EXPECT_EQ(pal.Pixel(0, 1), clBlue);
    EXPECT_EQ(pal.Pixel(2, 1), clBlue);
}

TEST(BitmapFormat, FileLayoutsDecodeLikeQt)
{
    struct Case {
        const char *name;
        TPixelFormat pf;
    } cases[] = {
        {"rle8.bmp", pf8bit}, {"topdown24.bmp", pf24bit}, {"rgb565.bmp", pf16bit}, {"pal4.bmp", pf4bit},
        {"pal8.bmp", pf8bit},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = pictureFormatsFixture(c.name);
        TBitmap b;
        b.LoadFromBytes(bytes);
        EXPECT_EQ(b.PixelFormat(), c.pf) << c.name;
        EXPECT_EQ(b.SaveToBytes(), bytes) << c.name;
        // The allowance of 7 used below is the widest gap between the two ways of widening. A full
        // 5-bit sample of 31 becomes 31 * 8 = 248 when shifted but 255 when scaled. For 6 bits the
        // gap is smaller: 63 * 4 = 252 against 255.
        const QImage oracle = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(oracle.isNull()) << c.name;
        // Qt widens 5- and 6-bit samples by shifting, we scale to the full range.
        EXPECT_LE(maxChannelDiff(b.ToImage(), oracle), 7) << c.name;
        // Written back in its own pixel format, the pixels stay.
        TBitmap again;
        // EncodeBmp writes the file anew, whereas SaveToBytes was just seen to return the loaded
        // bytes.
        again.LoadFromBytes(b.EncodeBmp());
        EXPECT_EQ(again.PixelFormat(), c.pf) << c.name;
        // No tolerance is needed here, since both sides went through our own decoder.
        EXPECT_EQ(again.ToImage(), b.ToImage()) << c.name;
    }
}

// The second pixel is white with alpha 0. It has to survive saving and loading as it is, so the
// colour may not be multiplied by alpha or cleared on the way. The alpha bitmap then holds just
// the top byte of each pixel: 0x80 and 0.
TEST(BitmapFormat, ThirtyTwoBitKeepsAlphaBytes)
{
    TBitmap b(2, 1, pf32bit);
    auto *p = reinterpret_cast<QRgb *>(b.ScanLine(0));
    p[0] = 0x80102030u;
    p[1] = 0x00ffffffu;
    TBitmap c;
    c.LoadFromBytes(b.SaveToBytes());
    EXPECT_EQ(c.PixelFormat(), pf32bit);
    EXPECT_EQ(reinterpret_cast<const QRgb *>(c.ScanLine(0))[0], 0x80102030u);
    EXPECT_EQ(reinterpret_cast<const QRgb *>(c.ScanLine(0))[1], 0x00ffffffu);
    auto alpha = TvdxBitmapGraphicFormat::Class()->GetAlphaBitmap(&c);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->PixelFormat(), pf8bit);
    EXPECT_EQ(alpha->ScanLine(0)[0], 0x80);
    EXPECT_EQ(alpha->ScanLine(0)[1], 0);
}

TEST(PngFormat, DecodesLikeQt)
{
    for (const char *name : {"rgb_trns.png", "rgba.png", "palette4_trns.png", "gray_trns.png", "rgb16.png"}) {
        const QByteArray bytes = pictureFormatsFixture(name);
        TPngImage png;
        png.LoadFromBytes(bytes);
        EXPECT_EQ(png.SaveToBytes(), bytes) << name;
        // In premultiplied form a pixel with alpha 0 is zero in its colour channels too.
        // Differences in the invisible colour under full transparency therefore do not fail the
        // comparison.
        const QImage oracle = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(oracle.isNull()) << name;
        EXPECT_EQ(png.ToImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), oracle) << name;
        // Our encoding of the same picture decodes to the same pixels in Qt.
        const QImage again = QImage::fromData(png.Encode(), "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(again, oracle) << name;
    }
}

// A PNG may mark one colour as transparent (ptmBit), carry graded alpha (ptmPartial) or have
// neither. The driver's answers must follow that mode: a transparent colour is given only for
// ptmBit, and clNone otherwise.
TEST(PngFormat, TransparencyKinds)
{
    struct Case {
        const char *name;
        TPNGTransparencyMode mode;
        TColor transparent;
        TPixelFormat pf;
    } cases[] = {
        {"rgb_trns.png", ptmBit, clRed, pf24bit},
        {"rgba.png", ptmPartial, clNone, pf32bit},
        {"palette4_trns.png", ptmBit, clWhite, pf8bit},
        {"gray_trns.png", ptmBit, clBlack, pf4bit},
        {"rgb16.png", ptmNone, clNone, pf24bit},
    };
    for (const Case &c : cases) {
        TPngImage png;
        png.LoadFromBytes(pictureFormatsFixture(c.name));
        EXPECT_EQ(png.TransparencyMode(), c.mode) << c.name;
        EXPECT_EQ(TvdxPNGGraphicFormat::Class()->GetTransparentColor(&png), c.transparent) << c.name;
        EXPECT_EQ(TvdxPNGGraphicFormat::Class()->GetGraphicProps(&png).PixelFormat, c.pf) << c.name;
        // Mask colour and alpha channel exclude each other, and for ptmNone both answers are
        // false.
        EXPECT_EQ(TvdxPNGGraphicFormat::Class()->HasAlphaChanel(&png), c.mode == ptmPartial) << c.name;
        EXPECT_EQ(TvdxPNGGraphicFormat::Class()->HasMaskColor(&png), c.mode == ptmBit) << c.name;
    }
}

TEST(PngFormat, PremultipliedBitmap)
{
    TPngImage png;
    png.LoadFromBytes(pictureFormatsFixture("rgba.png"));
    auto bmp = TvdxPNGGraphicFormat::Class()->ConvertToBitmap(&png, pf32bit);
    ASSERT_EQ(bmp->PixelFormat(), pf32bit);
    const uchar *px = bmp->ScanLine(0);
    // The bytes lie in the order blue, green, red, alpha, with the colour multiplied by alpha. The
    // source pixel is (200, 100, 50) with alpha 128, so red is 200 * 128 / 255 = 100, green 50 and
    // blue 25.
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{25, 50, 100, 128}));
    EXPECT_EQ((std::vector<int>{px[4], px[5], px[6], px[7]}), (std::vector<int>{0, 0, 0, 0}));

    // Back into a PNG the colour is divided by its alpha; alpha 0 comes back black.
    auto back = TvdxPNGGraphicFormat::Class()->ConvertFrom(bmp.get(), pf32bit, 100);
    auto *p2 = dynamic_cast<TPngImage *>(back.get());
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->ColorType(), COLOR_RGBALPHA);
    const QRgb c0 = p2->Pixels().pixel(0, 0), c1 = p2->Pixels().pixel(1, 0);
    EXPECT_EQ(qAlpha(c0), 128);
    // The way back is not exact, because the 8-bit product was rounded: 100 * 255 / 128 is about
    // 199, not 200. Hence the tolerance of 2.
    EXPECT_NEAR(qRed(c0), 200, 2);
    EXPECT_NEAR(qGreen(c0), 100, 2);
    EXPECT_NEAR(qBlue(c0), 50, 2);
    EXPECT_EQ(c1, 0u);

    // Composed over black for a bitmap without alpha.
    auto flat = TvdxPNGGraphicFormat::Class()->ConvertToBitmap(&png, pf24bit);
    EXPECT_EQ(flat->Pixel(1, 0), clBlack);
    // Over black the visible red is the premultiplied value again, 200 * 128 / 255 = 100.
    EXPECT_NEAR(GetRValue(flat->Pixel(0, 0)), 100, 2);
}

// MakeRGBAlphaPng turns the single transparent colour into real alpha: pixels of that colour get 0
// and the others 255. GetAlphaBitmap must give the same values for the original PNG, which has no
// alpha channel of its own.
TEST(PngFormat, TransparentColourBecomesAlphaInTheAlphaCopy)
{
    TPngImage png;
    png.LoadFromBytes(pictureFormatsFixture("rgb_trns.png"));
    auto rgba = MakeRGBAlphaPng(&png);
    EXPECT_EQ(qAlpha(rgba->Pixels().pixel(0, 0)), 0);   // red: transparent colour
    EXPECT_EQ(qAlpha(rgba->Pixels().pixel(1, 0)), 255); // blue
    auto mask = TvdxPNGGraphicFormat::Class()->GetAlphaBitmap(&png);
    EXPECT_EQ(mask->ScanLine(0)[0], 0);
    EXPECT_EQ(mask->ScanLine(0)[1], 255);
}

TEST(PngFormat, NewPicturesAndCanvasHelper)
{
    // PNG has no plain 4-bit RGB form, and this driver answers a request for pf4bit with a
    // greyscale picture, which must still report pf4bit.
    auto g = TvdxPNGGraphicFormat::Class()->CreateNew(4, 3, pf4bit, false, 100);
    auto *png = dynamic_cast<TPngImage *>(g.get());
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(png->InheritsFrom(TPNGObject::staticClass()));
    EXPECT_EQ(png->ColorType(), COLOR_GRAYSCALE);
    EXPECT_EQ(TvdxPNGGraphicFormat::Class()->GetGraphicProps(png).PixelFormat, pf4bit);

    // Drawing through the helper of a PNG with alpha keeps the alpha.
    TPngImage rgba;
    rgba.LoadFromBytes(pictureFormatsFixture("rgba.png"));
    {
        // The helper lives in its own block and is destroyed before the pixels are read, so the
        // checks also hold if the drawing reaches the picture only at that point.
        auto h = TvdxPNGGraphicFormat::Class()->CreateCanvasHelper(&rgba);
        Canvas &c = h->GetCanvas();
        EXPECT_NE(h->GetCanvasGraphic(), nullptr);
        c.brush().color = clBlue;
        // Right and bottom edges are exclusive, so this fills the single pixel (1, 0).
        c.FillRect(TRect(1, 0, 2, 1));
    }
    // That pixel was fully transparent and must now be opaque blue, so drawing has to write alpha
    // along with the colour. Its neighbour was not drawn on and keeps its alpha of 128.
    EXPECT_EQ(rgba.Pixels().pixel(1, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(rgba.Pixels().pixel(0, 0)), 128);

    // Scaling keeps the format's alpha.
    auto scaled = GetGraphicFormats()->ScaleGraphicToNew(&rgba, 4, 2);
    // The static_cast further on relies on scaling returning the same class as the source, and on
    // this check for null.
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->Width(), 4);
    EXPECT_EQ(static_cast<TPngImage *>(scaled.get())->ColorType(), COLOR_RGBALPHA);
}

TEST(JpegFormat, QualityAndGreyscale)
{
    const QImage src = testImage(64, 48);
    TBitmap bmp;
    bmp.SetImage(src, pf24bit);
    auto lo = GetGraphicFormats()->Convert(&bmp, QStringLiteral("JPG"), pf24bit, 20);
    auto hi = GetGraphicFormats()->Convert(&bmp, QStringLiteral("JPG"), pf24bit, 95);
    ASSERT_NE(lo, nullptr);
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(TvdxJPEGPictureFormat::Class()->GetGraphicProps(lo.get()).Quality, 20);
    const QByteArray loBytes = lo->SaveToBytes(), hiBytes = hi->SaveToBytes();
    // The same picture at quality 20 must take fewer bytes than at 95, which shows that the
    // setting reaches the encoder and is not merely stored.
    EXPECT_LT(loBytes.size(), hiBytes.size());
    // Qt's decoder reads what we wrote.
    const QImage fromQt = QImage::fromData(hiBytes, "JPG");
    ASSERT_EQ(fromQt.size(), src.size());

    // Asking for pf8bit yields a greyscale JPEG, since the format has no palette. Qt's reader
    // confirms that the file itself is grey.
    auto grey = GetGraphicFormats()->Convert(&bmp, QStringLiteral("JPG"), pf8bit, 50);
    auto *gj = dynamic_cast<TJPEGImage *>(grey.get());
    ASSERT_NE(gj, nullptr);
    EXPECT_EQ(gj->PixelFormat(), jf8Bit);
    EXPECT_EQ(gj->CompressionQuality(), 50);
    EXPECT_EQ(TvdxJPEGPictureFormat::Class()->GetGraphicProps(gj).PixelFormat, pf8bit);
    const QImage g = QImage::fromData(gj->SaveToBytes(), "JPG");
    EXPECT_TRUE(g.isGrayscale());
    // A fresh object knows nothing of the conversion, so jf8Bit must come from the file.
    TJPEGImage reloaded;
    reloaded.LoadFromBytes(gj->SaveToBytes());
    EXPECT_EQ(reloaded.PixelFormat(), jf8Bit);
}

TEST(JpegFormat, DecodesLikeQtAndKeepsBytes)
{
    const QByteArray bytes = qtEncode(testImage(40, 30), "JPG", 85);
    TJPEGImage j;
    j.LoadFromBytes(bytes);
    EXPECT_EQ(j.SaveToBytes(), bytes);
    const QImage ours = j.ToImage().convertToFormat(QImage::Format_RGB32);
    const QImage qt = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    // The sizes must agree before the loop, which reads both pictures at the same coordinates.
    ASSERT_EQ(ours.size(), qt.size());
    int worst = 0;
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    // JPEG decoders may round slightly differently, so a difference of 2 per channel is accepted
    // where the lossless formats are compared exactly.
    EXPECT_LE(worst, 2);
}

TEST(JpegFormat, ConvertFromPngGoesThroughABitmap)
{
    TPngImage png;
    png.LoadFromBytes(pictureFormatsFixture("rgba.png"));
    auto j = GetGraphicFormats()->Convert(&png, QStringLiteral("JPG"), pf32bit, 80);
    auto *jp = dynamic_cast<TJPEGImage *>(j.get());
    ASSERT_NE(jp, nullptr);
    // JPEG stores no alpha, so a request for pf32bit ends as jf24Bit.
    EXPECT_EQ(jp->PixelFormat(), jf24Bit);
    EXPECT_EQ(jp->CompressionQuality(), 80);
    EXPECT_EQ(jp->Width(), 2);

    auto scaled = GetGraphicFormats()->ScaleGraphicToNew(jp, 8, 6);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->Width(), 8);
    // Scaling makes a new JPEG but must carry over the source's quality of 80.
    EXPECT_EQ(static_cast<TJPEGImage *>(scaled.get())->CompressionQuality(), 80);
}

TEST(IcoFormat, LoadsAndConverts)
{
    const QByteArray bytes = pictureFormatsFixture("two.ico");
    TIcon ico;
    ico.LoadFromBytes(bytes);
    EXPECT_EQ(ico.Width(), 2);
    EXPECT_EQ(ico.SaveToBytes(), bytes);
    const QImage img = ico.ToImage().convertToFormat(QImage::Format_ARGB32);
    // The icon's pixels cover three kinds of alpha: opaque, half transparent and fully
    // transparent.
    EXPECT_EQ(img.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(img.pixel(1, 0)), 128);
    EXPECT_EQ(qAlpha(img.pixel(0, 1)), 0);
    // Qt's own reader agrees on the opaque pixels.
    const QImage qt = QImage::fromData(bytes, "ICO").convertToFormat(QImage::Format_ARGB32);
    // Qt reads icons through a plugin that may not be installed. A null image then skips the
    // comparison and does not fail the test.
    if (!qt.isNull()) {
        EXPECT_EQ(qt.pixel(0, 0), img.pixel(0, 0));
        EXPECT_EQ(qt.pixel(1, 1), img.pixel(1, 1));
    }
    auto bmp = TvdxICOGraphicFormat::Class()->ConvertToBitmap(&ico, pf32bit);
    EXPECT_EQ(bmp->Width(), 2);
    EXPECT_EQ(bmp->Pixel(1, 1), clBlue);

    // Our own encoding reads back the same.
    TIcon again;
    again.LoadFromBytes(TIcon::EncodeIcon(img));
    EXPECT_EQ(again.ToImage(), ico.ToImage());
}

// Damaged files must end in an Exception with a message. The cuts fall at telling places: 22 bytes
// of an icon are its 6-byte header and one 16-byte directory entry without any image, and 60 bytes
// of a BMP end 6 bytes into the palette that follows the 54 bytes of headers.
TEST(PictureBadInput, ClearErrorsNoCrash)
{
    const QByteArray png = pictureFormatsFixture("rgb_trns.png");
    const QByteArray jpg = qtEncode(testImage(32, 32), "JPG");
    const QByteArray bmp = pictureFormatsFixture("pal8.bmp");
    const QByteArray ico = pictureFormatsFixture("two.ico");
    const QByteArray emf = recordEmf(10, 10);
    QByteArray hugePng = png;
    // IHDR width 0x7fffffff (the CRC is wrong as well: either error is fine).
    hugePng[16] = 0x7f; hugePng[17] = char(0xff); hugePng[18] = char(0xff); hugePng[19] = char(0xff);
    QByteArray hugeBmp = bmp;
    // Bytes 18 to 21 hold the BMP width, lowest byte first, so this makes it 0x0fffffff, or
    // 268435455 pixels. The loader has to refuse such a size.
    hugeBmp[18] = char(0xff); hugeBmp[19] = char(0xff); hugeBmp[20] = char(0xff); hugeBmp[21] = 0x0f;
    QByteArray badEmfRecord = emf;
    // Bytes 4 to 7 of an EMF give the length of its header record, and so the start of the second
    // record. Four bytes further on lies that record's own length, whose lowest byte is
    // overwritten here.
    badEmfRecord[int(qFromLittleEndian<uint32_t>(emf.constData() + 4)) + 4] = char(0xf0);
    // 4 + 18 = 22 bytes are exactly a placeable header. That is long enough to be detected as WMF,
    // but no metafile follows it.
    QByteArray wmf = QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(18, '\0');

    struct Case {
        const char *what;
        // The loaders capture the byte arrays by reference, so the arrays must be declared before
        // the table and outlive it.
        std::function<void()> load;
    } cases[] = {
        {"png truncated", [&] { TPngImage p; p.LoadFromBytes(png.left(png.size() - 20)); }},
        {"png header only", [&] { TPngImage p; p.LoadFromBytes(png.left(8)); }},
        {"png huge", [&] { TPngImage p; p.LoadFromBytes(hugePng); }},
        {"jpeg truncated", [&] { TJPEGImage j; j.LoadFromBytes(jpg.left(jpg.size() / 2)); }},
        {"jpeg soi only", [&] { TJPEGImage j; j.LoadFromBytes(jpg.left(2)); }},
        {"bmp truncated", [&] { TBitmap b; b.LoadFromBytes(bmp.left(60)); }},
        {"bmp huge", [&] { TBitmap b; b.LoadFromBytes(hugeBmp); }},
        {"ico truncated", [&] { TIcon i; i.LoadFromBytes(ico.left(30)); }},
        {"ico dir only", [&] { TIcon i; i.LoadFromBytes(ico.left(22)); }},
        {"emf truncated", [&] { TMetafile m; m.LoadFromBytes(emf.left(emf.size() - 4)); }},
        {"emf bad record", [&] { TMetafile m; m.LoadFromBytes(badEmfRecord); }},
        {"wmf header only", [&] { TMetafile m; m.LoadFromBytes(wmf); }},
    };
    for (const Case &c : cases) {
        try {
            c.load();
            // ADD_FAILURE does not leave the test, so the remaining cases still run after one has
            // failed.
            ADD_FAILURE() << c.what << " loaded";
        } catch (const Exception &e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
        }
    }
}

namespace {

// A driver of no real format, to place in the registry.
class TestFormat : public TvdxCustomGraphicFormat {
    VD_GRAPHIC_FORMAT(TestFormat)
public:
    TGraphicClassRef GetGraphicClass() const override { return &TBitmap::staticClass(); }
    QString GetGraphicName() const override { return QStringLiteral("TEST"); }
    QString GetGraphicExt() const override { return QStringLiteral(".tst"); }
    QString GetGraphicMime() const override { return QStringLiteral("image/x-test"); }
    int GetGraphicConst() const override { return 99; }
    // Never claims a stream, so detection passes over this driver wherever it stands in the
    // registry.
    bool IsSupportedFormat(QIODevice &) const override { return false; }
};

// A startup function that only registers. Its place in the order comes from the vdStartupSVG
// constant it is added with, not from anything done here.
void registerTestAtSvgPlace()
{
    GetGraphicFormats()->RegisterFormat(TestFormat::Class());
}

} // namespace

TEST(PictureRegistry, LateModulesTakeTheirPlaceAndEmptyRegistryGoes)
{
    // Runs in a child process: it tears the process-wide registry down. The
    // child is a fresh run of this test alone: a plain fork of a process whose
    // earlier tests started threads inherits their half-held state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent sees only the exit code, so the child gathers its checks in ok. TEST must stand
    // after PNG and directly before ICO. The loop compares the registry with r before it uses r,
    // because removing the last driver may end that object. The registry fetched afterwards must
    // be empty: the standard drivers do not register a second time.
    EXPECT_EXIT(
        {
            TvdxGraphicFormats *r = GetGraphicFormats();
            vdAddPictureFormatStartup(vdStartupSVG, &registerTestAtSvgPlace);
            const QStringList names = r->BuildFormatsStrings(stName);
            const int at = int(names.indexOf(QStringLiteral("TEST")));
            bool ok = at > names.indexOf(QStringLiteral("PNG")) && at == names.indexOf(QStringLiteral("ICO")) - 1;
            // A plain registration goes last; a driver registered twice is listed twice.
            r->RegisterFormat(TestFormat::Class());
            ok = ok && r->GetItem(r->Count() - 1) == TestFormat::Class() && r->Count() == names.size() + 1;
            while (GetGraphicFormats() == r && r->Count() > 0)
                r->UnregisterFormat(r->GetItem(0));
            TvdxGraphicFormats *fresh = GetGraphicFormats();
            ok = ok && fresh->Count() == 0 && fresh->FindByName(QStringLiteral("PNG")) == nullptr
              && fresh->FindByConst(vdGraphicBMP) == nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PictureRegistry, PictureClassesByExtensionAndName)
{
    // Unlike the registry's FindByExt, this lookup accepts an extension with or without its dot.
    EXPECT_EQ(TPicture::GraphicClassOfExtension(QStringLiteral(".PNG")), &TPngImage::staticClass());
    EXPECT_EQ(TPicture::GraphicClassOfExtension(QStringLiteral("jpeg")), &TJPEGImage::staticClass());
    EXPECT_EQ(TPicture::GraphicClassByName(QStringLiteral("TPNGObject")), &TPNGObject::staticClass());
    EXPECT_EQ(TPicture::GraphicClassByName(QStringLiteral("TIcon")), &TIcon::staticClass());
    // An unknown class name gives null, not a default class.
    EXPECT_EQ(TPicture::GraphicClassByName(QStringLiteral("TNothing")), nullptr);
}

// Drawn unscaled, the 200 x 100 picture would reach far beyond the 50 x 50 area. The clip must
// hold it there and be gone from the canvas afterwards.
TEST(PictureDrawExt, ClipKeepsThePictureInsideAndIsRestored)
{
    TBitmap b(200, 100, pf24bit);
    b.Fill(clRed);
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainterCanvas c(img);
    TvdxDrawGraphicExt props;
    props.DrawProps = {fgdClip};
    GetGraphicFormats()->DrawExt(props, c, &b, TRect(10, 10, 60, 60), 1, 1);
    EXPECT_FALSE(c.HasClip());
    // The area ends before 60, so 59 is the last painted row and column and 60 is still white.
    EXPECT_EQ(img.pixel(59, 59), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(60, 30), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(30, 60), qRgb(255, 255, 255));
    // Stretched with kept aspect and centred: 200 x 100 into 100 x 100 at (100, 100).
    props.DrawProps = {fgdStretch, fgdKeepAspectRatio, fgdCenter};
    GetGraphicFormats()->DrawExt(props, c, &b, TRect(100, 100, 200, 200), 1, 1);
    // The picture shrinks to 100 x 50 and is centred, so it covers rows 100 + 25 = 125 to 174. The
    // rows just outside, 124 and 175, stay white.
    EXPECT_EQ(img.pixel(150, 124), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(150, 125), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(150, 174), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(150, 175), qRgb(255, 255, 255));
}

// The mask is 0 where the pixel has the mask colour and 255 elsewhere, the same sense as an alpha
// bitmap: 0 means transparent.
TEST(PictureMask, MaskBitmapOfTheMaskColour)
{
    TBitmap b(3, 1, pf24bit);
    b.SetPixel(0, 0, clLime);
    b.SetPixel(1, 0, clBlue);
    b.SetPixel(2, 0, clLime);
    auto mask = TvdxBitmapGraphicFormat::Class()->GetMaskBitmap(&b, clLime);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->PixelFormat(), pf8bit);
    const uchar *m = mask->ScanLine(0);
    EXPECT_EQ((std::vector<int>{m[0], m[1], m[2]}), (std::vector<int>{0, 255, 0}));
}
