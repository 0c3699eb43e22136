/*
 * Checks the pieces that handle picture strips and image lists, and some helpers beside them: zlib
 * compression, error reports, rectangle overlap and checkered fills. packStrip builds the input
 * GUnzipStream expects, so the tests need no packed files. SplitImageStrip cuts a strip into a
 * list and, if asked, a greyed twin. TvdxImageResources hands out the lists for the current pixel
 * density.
 */
#include "core/vdGZip.h"
#include "core/vdGraphics.h"
#include "core/vdImageList.h"
#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "core/vdxUtils.h"
#include "platform/UiProvider.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray unpack(QByteArray packed)
{
    QBuffer src(&packed);
    src.open(QIODevice::ReadOnly);
    QBuffer dst;
    dst.open(QIODevice::ReadWrite);
    GUnzipStream(src, dst);
    return dst.data();
}

// A strip packed as the loader expects: a gzip member named "1" whose time
// field holds the big-endian Adler-32 of the BMP (zlib's own deflate makes it).
QByteArray packStrip(const QByteArray &bmp)
{
    z_stream z{};
    // Window bits of -15 ask zlib for a bare deflate stream with no header or checksum of its own;
    // the gzip header is written by hand below.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the result can have, so one deflate call with Z_FINISH
    // completes the stream; total_out then cuts the array to what was written.
    QByteArray body(static_cast<int>(deflateBound(&z, static_cast<uLong>(bmp.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bmp.constData()));
    z.avail_in = static_cast<uInt>(bmp.size());
    z.next_out = reinterpret_cast<Bytef *>(body.data());
    z.avail_out = static_cast<uInt>(body.size());
    deflate(&z, Z_FINISH);
    body.resize(static_cast<int>(z.total_out));
    deflateEnd(&z);
    // The inner call, with a null buffer, returns Adler-32's starting value, 1.
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bmp.constData()),
                                static_cast<uInt>(bmp.size()));
    // The gzip magic, method 8 (deflate) and flag 8, which says that a file name follows the
    // ten-byte header.
    QByteArray out("\x1F\x8B\x08\x08", 4);
    // Highest byte first, unlike gzip's own time field, which has the lowest first. The four bytes
    // land at offsets 4 to 7.
    for (int shift : {24, 16, 8, 0})
        out.append(static_cast<char>((adler >> shift) & 0xFF));
    out.append("\x02\x03", 2);
    out.append("1", 2); // the name and its terminating zero
    out.append(body);
    out.append(QByteArray(8, '\0')); // CRC-32 and size: not read
    return out;
}

QByteArray bmpOf(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return buf.data();
}

TEST(PackedStrips, UnpackToTheBmpWhoseChecksumIsTheTimeField)
{
    for (QSize size : {QSize(256, 160), QSize(256, 48), QSize(16, 16)}) {
        const QByteArray bmp = bmpOf(size.width(), size.height());
        const QByteArray unpacked = unpack(packStrip(bmp));
        EXPECT_EQ(unpacked, bmp) << size.width() << "x" << size.height();
        // Qt's own BMP decoder as the second opinion.
        EXPECT_EQ(QImage::fromData(unpacked, "BMP").size(), size);
    }
}

TEST(PackedStrips, DamagedInputFailsAndWritesNothing)
{
    const QByteArray good = packStrip(bmpOf(256, 64));
    QByteArray badBody = good;
    // Changes one byte in the middle of the compressed data, well past the 12 bytes of header and
    // name.
    badBody[good.size() / 2] = static_cast<char>(badBody[good.size() / 2] ^ 0x55);
    QByteArray badSum = good;
    // Offset 5 lies in the stored checksum. The compressed data is whole, so only the checksum
    // comparison can reject this input, and it must do so with nothing left in dst.
    badSum[5] = static_cast<char>(badSum[5] ^ 1);
    const QByteArray notGzip = QByteArray("BM") + good.mid(2);
    const QByteArray tiny("\x1F\x8B\x08\x00", 4);
    for (QByteArray input : {badBody, badSum, notGzip, tiny, QByteArray()}) {
        QBuffer src(&input);
        src.open(QIODevice::ReadOnly);
        QBuffer dst;
        dst.open(QIODevice::ReadWrite);
        EXPECT_THROW(GUnzipStream(src, dst), EZDecompressionError);
        EXPECT_EQ(dst.size(), 0);
    }
}

TEST(ZCompress, RoundTripsThroughZlibAtEveryLevel)
{
    QByteArray data;
    for (int i = 0; i < 200000; ++i)
        data.append(static_cast<char>((i * 7) % 251));
    for (TvdCompressionLevel level : {TvdCompressionLevel::clNone, TvdCompressionLevel::clFastest,
                                      TvdCompressionLevel::clDefault, TvdCompressionLevel::clMax}) {
        QBuffer src(&data);
        src.open(QIODevice::ReadOnly);
        src.seek(1000); // compression starts from the beginning anyway
        QBuffer dst;
        dst.open(QIODevice::ReadWrite);
        ZCompressStream(src, dst, level);
        const QByteArray z = dst.data();
        // The low four bits of a zlib stream's first byte name the method; 8 is deflate.
        EXPECT_EQ(static_cast<uchar>(z[0]) & 0x0F, 8);
        uLongf outLen = static_cast<uLongf>(data.size());
        QByteArray out(data.size(), '\0');
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &outLen,
                             reinterpret_cast<const Bytef *>(z.constData()), static_cast<uLong>(z.size())),
                  Z_OK);
        EXPECT_EQ(out, data);
    }
}

TEST(ImageStrips, CuttingIntoTiles)
{
    struct Case { int width; int height; int expected; };
    // Partial tiles count as whole ones: 168 / 16 = 10.5 gives 11 columns, a height of 20 gives
    // two rows of 10, and a strip 15 wide still gives one tile.
    const Case cases[] = {{160, 16, 10}, {168, 16, 11}, {160, 32, 20}, {160, 20, 20}, {15, 16, 1}};
    for (const Case &c : cases) {
        QImage img(c.width, c.height, QImage::Format_RGB32);
        img.fill(QColor(255, 0, 255));
        TvdBitmap strip;
        strip.SetImage(img, pf24bit);
        TvdImageList list, disabled;
        SplitImageStrip(strip, 16, 16, &disabled, list);
        EXPECT_EQ(list.Count(), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(disabled.Count(), c.expected);
        TvdImageList only;
        SplitImageStrip(strip, 16, 16, nullptr, only);
        EXPECT_EQ(only.Count(), c.expected);
    }
}

TEST(ImageStrips, TilesAreMaskedByTheirBottomLeftPixel)
{
    QImage img(32, 16, QImage::Format_RGB32);
    // Olive fills both tiles, so it is the mask colour of the first, whose bottom-left pixel is
    // (0,15). The second tile starts at x = 16, so its own corner is (16,15).
    img.fill(QColor(128, 128, 0));
    img.setPixel(5, 5, qRgb(0, 0, 0));
    img.setPixel(16, 15, qRgb(255, 255, 255)); // second tile's mask colour is white
    TvdBitmap strip;
    strip.SetImage(img, pf24bit);
    TvdImageList list, disabled;
    SplitImageStrip(strip, 16, 16, &disabled, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
    EXPECT_EQ(list.Image(0).pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(list.Image(1).pixel(0, 15)), 0);
    EXPECT_EQ(qAlpha(list.Image(1).pixel(3, 3)), 255); // olive is ordinary here
    EXPECT_EQ(disabled.Image(0).pixel(5, 5), qRgb(150, 150, 150));
    EXPECT_EQ(qAlpha(disabled.Image(0).pixel(0, 0)), 0);
}

TEST(ImageStrips, MakeDisabledGreys)
{
    struct Case { QRgb in; int grey; };
    // The expected greys fit 150 + average / 3 with fractions dropped: red averages 85, and 85 / 3
    // = 28 gives 178; white gives 150 + 85 = 235. The results therefore stay between 150 and 235.
    const Case cases[] = {{qRgb(0, 0, 0), 150}, {qRgb(255, 255, 255), 235}, {qRgb(255, 0, 0), 178},
                          {qRgb(128, 128, 0), 178}, {qRgb(1, 1, 2), 150}, {qRgb(9, 9, 9), 153}};
    for (const Case &c : cases) {
        TvdBitmap bmp(1, 1);
        QImage img(1, 1, QImage::Format_RGB32);
        img.setPixel(0, 0, c.in);
        bmp.SetImage(img, pf24bit);
        bmp.MakeDisabled();
        EXPECT_EQ(bmp.Image().pixel(0, 0) & 0xFFFFFF, qRgb(c.grey, c.grey, c.grey) & 0xFFFFFF) << std::hex << c.in;
    }
}

TEST(ImageStrips, ScaleBitmapToPPI)
{
    struct Case { int ppi; int side; int expected; };
    // Sizes follow side * ppi / 96: 16 * 144 / 96 = 24. Below 96 nothing shrinks, so 72 keeps 16,
    // and 97 gives 16.17, which rounds back to 16.
    const Case cases[] = {{144, 16, 24}, {96, 16, 16}, {120, 16, 20}, {72, 16, 16}, {97, 16, 16}, {192, 32, 64},
                          {108, 4, 4}}; // 4.5 rounds to even
    for (const Case &c : cases) {
        TvdBitmap bmp(c.side, c.side);
        ScaleBitmapToPPI(bmp, c.ppi);
        EXPECT_EQ(bmp.Width(), c.expected) << c.ppi;
        EXPECT_EQ(bmp.Height(), c.expected) << c.ppi;
    }
}

TEST(ImageResources, ListsPerDensity)
{
    TvdxImageResources res;
    EXPECT_EQ(res.ImagesPPI(), 96);
    TvdImageList *main96 = res.MainButtonImages();
    EXPECT_EQ(main96->Width(), 16);
    EXPECT_EQ(main96->Count(), 160);
    EXPECT_EQ(res.DisabledButtonImages()->Count(), 160);
    EXPECT_EQ(res.ObjectImages()->Count(), 96);
    EXPECT_EQ(res.PreviewButtonImages()->Count(), 48);
    EXPECT_EQ(res.WizardImages()->Width(), 32);
    EXPECT_EQ(res.WizardImages()->Count(), 16);

    // Densities settle on steps: 100 becomes 96, and 150 below becomes 144. As the step has not
    // changed here, the same list must come back.
    res.SetImagesPPI(100);
    EXPECT_EQ(res.ImagesPPI(), 96);
    EXPECT_EQ(res.MainButtonImages(), main96); // nothing rebuilt

    res.SetImagesPPI(150);
    EXPECT_EQ(res.ImagesPPI(), 144);
    // A change of density does not build this list by itself; the one for 144 appears only when it
    // is asked for.
    EXPECT_FALSE(res.HasImageList("MainButton", 144));
    TvdImageList *main144 = res.MainButtonImages();
    EXPECT_TRUE(res.HasImageList("MainButton", 144));
    EXPECT_NE(main144, main96);
    EXPECT_EQ(main144->Width(), 24);
    EXPECT_EQ(main144->Count(), 160);
    EXPECT_EQ(main144->Image(5).size(), QSize(24, 24));
    EXPECT_EQ(res.WizardImages()->Width(), 48);
    EXPECT_EQ(res.DisabledButtonImages()->Count(), 160);

    res.SetImagesPPI(96);
    EXPECT_EQ(res.MainButtonImages(), main96);
    EXPECT_EQ(main96->Count(), 160); // reused, not filled twice
    EXPECT_EQ(res.DisabledButtonImages()->Count(), 160);

    auto glyph = res.SpeedButtonGlyph(3);
    EXPECT_EQ(glyph->Width(), 32);
    EXPECT_EQ(glyph->Height(), 16);
    EXPECT_EQ(glyph->Image().pixel(0, 15) & 0xFFFFFF, qRgb(128, 128, 0) & 0xFFFFFF);

    res.SetButtonColorBar(3, clRed);
    EXPECT_EQ(res.MainButtonImages()->Image(3).pixel(8, 14), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(res.MainButtonImages()->Image(3).pixel(0, 15)), 0);
}

TEST(ReportErrors, SilentModes)
{
    HeadlessUiProvider ui;
    // Puts the headless provider in place for this scope, so message boxes are recorded in Prompts
    // instead of shown.
    TvdScopedUiProvider scope(&ui);
    HandleReportError(simSilent, "quiet");
    EXPECT_TRUE(ui.Prompts().isEmpty());
    HandleReportError(simMessageBoxes, "loud");
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].caption, "Error");
    EXPECT_EQ(ui.Prompts()[0].text, "loud");
    EXPECT_EQ(ui.Prompts()[0].flags, unsigned(MB_OK | MB_ICONERROR));
    try {
        HandleReportError(simReThrow, "thrown");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "thrown");
    }
    // The answer must be queued before the call, which has no user to ask and returns the queued
    // value.
    ui.QueueAnswer(IDNO);
    EXPECT_EQ(ShowConfirmMsg("Save?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(ui.Prompts().last().caption, "Confirm");
    EXPECT_EQ(ui.Prompts().last().flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    ShowInfoMsg("fyi");
    EXPECT_EQ(ui.Prompts().last().caption, "Information");
}

TEST(RectArea, Overlaps)
{
    struct Case { double l1, r1, l2, r2; bool overlaps; double from, to; };
    const Case cases[] = {
        {0, 10, 5, 20, true, 5, 10},
        {0, 10, 10, 20, false, 0, 0},       // touching only
        {0, 10, 9.99995, 20, false, 0, 0},  // within the tolerance
        {0, 10, 2, 3, true, 2, 3},
        {5, 20, 0, 10, true, 5, 10},
    };
    for (const Case &c : cases) {
        // The same interval serves for both axes, so each case tests X and Y alike. For 9.99995
        // the overlap is 0.00005, too small to count.
        const TvdxRectArea a(c.l1, c.l1, c.r1, c.r1);
        const TvdxRectArea b(c.l2, c.l2, c.r2, c.r2);
        EXPECT_EQ(a.InterceptsX(b), c.overlaps);
        EXPECT_EQ(a.InterceptsY(b), c.overlaps);
        auto x = a.InterceptX(b);
        auto y = a.InterceptY(b);
        ASSERT_EQ(x != nullptr, c.overlaps);
        if (x) {
            EXPECT_DOUBLE_EQ(x->Left, c.from);
            EXPECT_DOUBLE_EQ(x->Right, c.to);
            // InterceptX fills in Left and Right only and leaves Top at 0; InterceptY fills in Top
            // and Bottom and leaves Left at 0.
            EXPECT_EQ(x->Top, 0);
            EXPECT_DOUBLE_EQ(y->Top, c.from);
            EXPECT_DOUBLE_EQ(y->Bottom, c.to);
            EXPECT_EQ(y->Left, 0);
        }
    }
}

TEST(DrawingHelpers, CheckerAndImageToBitmap)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    {
        QPainter p(&img);
        // In opaque mode a pattern brush would fill its gaps with the white background; the helper
        // has to prevent that for the red to survive.
        p.setBackgroundMode(Qt::OpaqueMode); // as a canvas leaves it
        p.setBackground(Qt::white);
        FillCheckeredRect(p, QRect(0, 0, 8, 8), clBlue);
    }
    int blue = 0, kept = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            blue += img.pixel(x, y) == qRgb(0, 0, 255);
            kept += img.pixel(x, y) == qRgb(255, 0, 0);
        }
    EXPECT_EQ(blue, 32);
    EXPECT_EQ(kept, 32) << "the other half shows what was below";
    // Together these two rule out stripes: the colour must change along the row and down the
    // column.
    EXPECT_NE(img.pixel(0, 0), img.pixel(1, 0));
    EXPECT_NE(img.pixel(0, 0), img.pixel(0, 1));

    TvdxImageResources res;
    TBitmap bmp;
    ImageListItemToBitmap(*res.ObjectImages(), bmp, 0, clWhite);
    EXPECT_EQ(bmp.Width(), 16);
    EXPECT_EQ(bmp.Image().pixel(0, 15) & 0xFFFFFF, 0xFFFFFFu); // masked corner shows the fill
}

} // namespace
