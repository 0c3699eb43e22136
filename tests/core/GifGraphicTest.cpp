// GIF pictures: first-frame drawing with the mask, streaming, copying and the registry driver.
#include "core/vdGIFGraphics.h"
#include "platform/QPainterCanvas.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QByteArray gifGraphicFixture(const char *name)
{
    return vdtest::readFile(vdtest::dataPath(QStringLiteral("gif/") + QLatin1String(name)));
}

// The bytes are taken by value because QBuffer needs a QByteArray it may modify. Copy and buffer
// are gone when this returns, so a picture that still draws correctly afterwards does not depend
// on them.
void loadInto(TGraphic &g, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    g.LoadFromStream(buffer);
}

// Paints over a known colour so that a pixel the picture leaves alone can be told from one it
// draws. The picture is stretched to w by h, whatever its own size.
QImage drawnOverBackground(const TGraphic &g, int w, int h, QRgb background)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(background);
    {
        // The canvas has a scope of its own so that it is destroyed, and has let go of the image,
        // before the image is returned.
        QPainterCanvas canvas(image);
        g.Draw(canvas, TRect(0, 0, w, h));
    }
    return image;
}

} // namespace

TEST(GifGraphic, AnimatedDrawsFirstFrameWithTransparentPixelsUntouched)
{
    TvdxGIFGraphic gif;
    loadInto(gif, gifGraphicFixture("animated.gif"));
    EXPECT_FALSE(gif.Empty());
    EXPECT_EQ(gif.GIFImage().NumFrames(), 3);
    EXPECT_EQ(gif.Width(), 6);
    EXPECT_EQ(gif.Height(), 6);
    EXPECT_TRUE(gif.IsTransparent());
    EXPECT_EQ(TvdxGIFGraphic::TransparentColor(), TColor(0x170725));

    const QImage out = drawnOverBackground(gif, 6, 6, qRgb(1, 2, 3));
    // The fixture's first frame is a checkerboard: red where x + y is even, transparent where it
    // is odd. So (0,0) comes out red and (1,0) keeps the background 0x010203. The mask 0xFFFFFF
    // drops the alpha byte, which an RGB32 image reports as 0xFF.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out.pixel(x, y) & 0xFFFFFF, (x + y) % 2 ? 0x010203u : 0xFF0000u) << x << "," << y;

    // Twice the size: the first frame stretched.
    const QImage big = drawnOverBackground(gif, 12, 12, qRgb(1, 2, 3));
    // At twice the size each source pixel covers two by two: (1,1) comes from source pixel (0,0),
    // which is red, and (3,1) from (1,0), which is transparent.
    EXPECT_EQ(big.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(big.pixel(3, 1) & 0xFFFFFF, 0x010203u);

    const auto &frames = gif.GIFImage().Frames();
    ASSERT_EQ(frames.Count(), 3);
    // GetFrame counts from 1, so with three frames 3 is the last one and both 0 and 4 raise. The
    // third frame covers only part of the 6 by 6 picture.
    EXPECT_EQ(frames.GetFrame(3).Left, 2);
    EXPECT_EQ(frames.GetFrame(3).Width, 2);
    EXPECT_THROW(frames.GetFrame(0), EListError);
    EXPECT_THROW(frames.GetFrame(4), EListError);

    // ToImage gives the first frame with alpha 0 where it is transparent.
    const QImage image = gif.ToImage();
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
}

// Bad data, a cut file too, raises as it does for the other picture kinds
// (a picture that vanished without a word could not be named), and leaves
// the picture as it was.
TEST(GifGraphic, BadDataKeepsThePicture)
{
    TvdxGIFGraphic gif;
    int changes = 0;
    gif.OnChange = [&] { ++changes; };
    EXPECT_THROW(loadInto(gif, QByteArray("BM this is no gif at all")), EInvalidGraphicOperation);
    EXPECT_TRUE(gif.Empty());
    EXPECT_EQ(changes, 0);

    loadInto(gif, gifGraphicFixture("still87a.gif"));
    ASSERT_FALSE(gif.Empty());
    EXPECT_EQ(changes, 1);
    QByteArray broken = gifGraphicFixture("animated.gif");
    // Only the first letter of the signature is damaged; the rest is still the three-frame file,
    // so a frame count of 1 below shows that nothing of it was taken over.
    broken[0] = 'X';
    EXPECT_THROW(loadInto(gif, broken), EInvalidGraphicOperation);
    EXPECT_EQ(gif.Width(), 8);
    EXPECT_EQ(gif.GIFImage().NumFrames(), 1);
    const QByteArray noise = gifGraphicFixture("noise256.gif");
    try {
        loadInto(gif, noise.left(noise.size() / 2));
        ADD_FAILURE() << "a cut GIF loaded";
    } catch (const EInvalidGraphicOperation &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TGif: Unexpected end of file"));
    }
    EXPECT_EQ(gif.Width(), 8);
    EXPECT_EQ(changes, 1);

    // The image class itself lets the codec error through.
    TvdxGIFImage image;
    QBuffer buffer(&broken);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(image.LoadFromStream(buffer), EInvalidGraphicOperation);
}

TEST(GifGraphic, DataPropertyRoundTrip)
{
    TvdxGIFGraphic gif;
    loadInto(gif, gifGraphicFixture("animated.gif"));
    QByteArray data;
    {
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        gif.WriteData(out);
    }
    ASSERT_GT(data.size(), 4);
    // The value starts with the length of the GIF that follows, in four bytes, lowest first: 34 12
    // 00 00 would mean 0x1234, or 4660 bytes. The quint8 casts keep bytes from 0x80 up from
    // turning negative where char is signed.
    const quint32 length = quint8(data[0]) | quint8(data[1]) << 8 | quint8(data[2]) << 16 | quint32(quint8(data[3])) << 24;
    EXPECT_EQ(qint64(length), data.size() - 4);
    EXPECT_TRUE(data.mid(4).startsWith("GIF89a"));

    TvdxGIFGraphic back;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    back.ReadData(in);
    EXPECT_EQ(back.GIFImage().NumFrames(), 3);
    EXPECT_EQ(back.Width(), 6);
    EXPECT_EQ(back.Height(), 6);
    EXPECT_EQ(drawnOverBackground(back, 6, 6, qRgb(9, 9, 9)), drawnOverBackground(gif, 6, 6, qRgb(9, 9, 9)));

    // A cut "Data" value is an error there (the reader reports it).
    QByteArray cut = data.left(data.size() / 2);
    // The length prefix is kept and still promises the whole picture, while only about half of the
    // data is there.
    QBuffer cutIn(&cut);
    cutIn.open(QIODevice::ReadOnly);
    EXPECT_THROW(back.ReadData(cutIn), Exception);
}

TEST(GifGraphic, AssignCopiesAndOutlivesSource)
{
    // Held by pointer so that the source can be destroyed before the copy is drawn; a copy that
    // relied on frames owned by the source would fail then. The reference drawing is made while
    // the source still exists.
    auto source = std::make_unique<TvdxGIFGraphic>();
    loadInto(*source, gifGraphicFixture("animated.gif"));
    TvdxGIFGraphic copy;
    copy.Assign(*source);
    const QImage before = drawnOverBackground(*source, 6, 6, qRgb(0, 0, 0));
    source.reset();
    EXPECT_EQ(copy.GIFImage().NumFrames(), 3);
    EXPECT_EQ(drawnOverBackground(copy, 6, 6, qRgb(0, 0, 0)), before);
    const QByteArray saved = copy.SaveToBytes();
    EXPECT_TRUE(saved.startsWith("GIF89a"));
    TvdxGIFGraphic again;
    loadInto(again, saved);
    EXPECT_EQ(again.GIFImage().NumFrames(), 3);

    TBitmap bitmap(2, 2);
    EXPECT_THROW(copy.Assign(bitmap), EConvertError);
}

TEST(GifGraphic, SecondLoadReplacesFrames)
{
    TvdxGIFGraphic gif;
    loadInto(gif, gifGraphicFixture("animated.gif"));
    loadInto(gif, gifGraphicFixture("interlaced.gif"));
    // One frame, not four: the second load replaces the three frames of the first instead of
    // adding to them, and the size follows the new file.
    EXPECT_EQ(gif.GIFImage().Frames().Count(), 1);
    EXPECT_EQ(gif.GIFImage().NumFrames(), 1);
    EXPECT_EQ(gif.Width(), 5);
    EXPECT_EQ(gif.Height(), 13);
    EXPECT_FALSE(gif.IsTransparent());
}

TEST(GifGraphic, RegistryDriver)
{
    TvdxGraphicFormats *formats = GetGraphicFormats();
    TvdxCustomGraphicFormatClass driver = formats->FindByExt(QStringLiteral(".GIF"));
    ASSERT_EQ(driver, TvdxGIFGraphicFormat::Class());
    EXPECT_EQ(formats->FindByConst(7), driver);
    EXPECT_EQ(formats->FindByName(QStringLiteral("GIF")), driver);
    EXPECT_EQ(formats->FindByGraphic(&TvdxGIFGraphic::staticClass()), driver);
    EXPECT_EQ(driver->GetGraphicMime(), QStringLiteral("image/gif"));
    EXPECT_EQ(driver->GetFormatCapabilities(), vdBaseFormatCaps);
    EXPECT_EQ(formats->Convert(nullptr, QStringLiteral("GIF"), pf24bit, 100), nullptr);
    // Registered once, after PNG and before ICO.
    int gifAt = -1, pngAt = -1, icoAt = -1, count = 0;
    for (int i = 0; i < formats->Count(); ++i) {
        const QString name = formats->GetItem(i)->GetGraphicName();
        if (name == QLatin1String("GIF")) {
            gifAt = i;
            ++count;
        }
        if (name == QLatin1String("PNG"))
            pngAt = i;
        if (name == QLatin1String("ICO"))
            icoAt = i;
    }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(TPicture::GraphicClassOfExtension(QStringLiteral(".gif")), &TvdxGIFGraphic::staticClass());
    EXPECT_EQ(TPicture::GraphicClassByName(QStringLiteral("TvdxGIFGraphic")), &TvdxGIFGraphic::staticClass());
    EXPECT_GT(gifAt, pngAt);
    if (icoAt >= 0) {
        EXPECT_LT(gifAt, icoAt);
    }

    // Letter case does not count in a signature, but the version must be 87a or 89a. GIF86a and
    // GIF89b have the wrong version and GIF89 is a byte short.
    struct Case { QByteArray bytes; bool gif; };
    const Case cases[] = {
        {"gif89A", true}, {"GIF87a", true}, {"GiF89a", true}, {"GIF86a", false}, {"GIF89", false}, {"GIF89b", false},
    };
    for (const Case &c : cases) {
        // Two foreign bytes in front and a seek past them show that the driver looks from the
        // current position, not from the start, and puts the position back for whoever reads next.
        QByteArray bytes = "xx" + c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(2);
        EXPECT_EQ(driver->IsSupportedFormat(buffer), c.gif) << c.bytes.constData();
        EXPECT_EQ(buffer.pos(), 2);
    }

    QByteArray bytes = gifGraphicFixture("animated.gif");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<TGraphic> loaded = formats->LoadFromStream(buffer);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ClassName(), QStringLiteral("TvdxGIFGraphic"));
    EXPECT_EQ(loaded->Width(), 6);

    // Drawn through the driver, transparent pixels stay as they were, at every quality.
    for (TvdxGraphicQuality quality : {gqDefault, gqFast, gqHiQuality, gqPrint}) {
        QImage out(6, 6, QImage::Format_RGB32);
        out.fill(qRgb(1, 2, 3));
        {
            QPainterCanvas canvas(out);
            driver->Draw(canvas, loaded.get(), TRect(0, 0, 6, 6), quality);
        }
        EXPECT_EQ(out.pixel(1, 0) & 0xFFFFFF, 0x010203u) << int(quality);
        EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << int(quality);
    }

    // A GIF converts to a bitmap holding its first frame.
    auto bitmap = formats->ConvertToBitmap(loaded.get(), pf24bit);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 6);
}

TEST(GifGraphic, LongAnimationStillLoads)
{
    // 300 frames of 240 x 240: a strip wider than a bitmap may be.
    TGif gif;
    TGifColorTable table;
    table.rSize = 4;
    // Colours here hold red in the lowest byte, so 0x0000FF is red, as the last check of this test
    // confirms.
    table.rColors[1] = 0x0000FF;
    TGifScreenDescriptor &sd = gif.ScreenDescriptor();
    sd.rWidth = sd.rHeight = 240;
    sd.rGlobalColorValid = true;
    sd.rGlobalColorSize = 4;
    sd.rGlobalColorTable = gif.AddColorTable(table);
    for (int i = 0; i < 300; ++i) {
        TGifImageDescriptor &id = gif.AddImage();
        id.rWidth = id.rHeight = 240;
        id.rLocalColorTable = 0;
        id.rLZWSize = 2;
        id.rPixelCount = 240 * 240;
        // Only the first frame uses colour index 1, the red entry, so a red pixel shows that the
        // first of the 300 frames is the one drawn. Side by side the frames would take 300 * 240 =
        // 72000 pixels.
        id.rPixelList.assign(240 * 240, quint8(i == 0 ? 1 : 2));
    }
    TvdxGIFGraphic picture;
    loadInto(picture, gif.SaveToBytes());
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture.GIFImage().NumFrames(), 300);
    EXPECT_EQ(picture.Width(), 240);
    EXPECT_EQ(drawnOverBackground(picture, 24, 24, qRgb(0, 0, 0)).pixel(5, 5), qRgb(255, 0, 0));
}
