// The GIF codec against fixtures written by an independent encoder
// (tests/data/gif/make_fixtures.py) and against Qt's own GIF reader.
#include "core/vdGif1.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>
#include <random>

namespace {

QByteArray fixture(const char *name)
{
    return vdtest::readFile(vdtest::dataPath(QStringLiteral("gif/") + QLatin1String(name)));
}

// The bytes are taken by value because QBuffer needs a modifiable array. Load errors pass straight
// through to the caller.
void loadGif(TGif &gif, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    gif.LoadFromStream(buffer);
}

QByteArray save(const TGif &gif)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    gif.SaveToStream(buffer);
    return bytes;
}

// Frames as Qt's reader decodes them (an independent decoder).
QList<QImage> qtFrames(const QByteArray &bytes)
{
    // QBuffer takes a non-const pointer, hence the copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QList<QImage> frames;
    QImage frame;
    // Reading stops at the end and also on an error, so an undecodable file yields an empty or
    // short list rather than a failure here.
    while (reader.read(&frame))
        frames.append(frame.convertToFormat(QImage::Format_ARGB32));
    return frames;
}

// Coordinates are relative to the image, not the screen, and the pixel list is stored row by row.
// Colours keep red in the low byte, so 0x0000FF is red and 0xFF0000 is blue; they are swapped into
// Qt's order here.
QRgb colorOf(const TGif &gif, int image, int x, int y)
{
    const TGifImageDescriptor &id = gif.GetImageDescriptor(image);
    const quint32 c = gif.GetColorTable(id.rLocalColorTable).rColors[id.rPixelList[size_t(y) * id.rWidth + x]];
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Compares the first frame only. A failing ASSERT leaves this helper but not the calling test,
// which goes on with its next check.
void expectSameAsQt(const TGif &gif, const QByteArray &bytes)
{
    const QList<QImage> frames = qtFrames(bytes);
    ASSERT_FALSE(frames.isEmpty());
    const QImage &first = frames.first();
    const TGifImageDescriptor &id = gif.GetImageDescriptor(0);
    ASSERT_EQ(first.width(), gif.Width());
    // Without transparency the index is -1, which no 8-bit pixel equals, so every pixel is
    // compared. Transparent pixels are skipped because their palette colour is not what a viewer
    // shows.
    const int transparent = gif.GetTransparentIndex(0);
    for (int y = 0; y < id.rHeight; ++y)
        for (int x = 0; x < id.rWidth; ++x)
            if (id.rPixelList[size_t(y) * id.rWidth + x] != transparent) {
                ASSERT_EQ(first.pixel(id.rLeft + x, id.rTop + y), colorOf(gif, 0, x, y)) << x << "," << y;
            }
}

// Returns 0 when the load succeeds, and then leaves the message untouched. The code comes from
// GifLastErrorCode, not from the exception, so it is read before any other GIF call.
int errorCodeOf(const QByteArray &bytes, QString *message = nullptr)
{
    TGif gif;
    try {
        loadGif(gif, bytes);
    } catch (const EInvalidGraphicOperation &e) {
        if (message)
            *message = e.message();
        return GifLastErrorCode();
    }
    return 0;
}

// A GIF of the given indices built through the codec's own structure.
std::unique_ptr<TGif> buildGif(int width, int height, const std::vector<quint8> &pixels, int minSize,
                               bool interlaced)
{
    // The caller must pass width * height pixels in top-down order, also for interlaced pictures,
    // with values below 1 << minSize.
    auto gif = std::make_unique<TGif>();
    TGifColorTable table;
    table.rSize = 1 << minSize;
    // Blue is 255 - i, so no two entries share a colour and a wrong index shows up as a wrong
    // colour. Entry 1 is (37, 91, 254), which the strip test relies on.
    for (int i = 0; i < table.rSize; ++i)
        table.rColors[i] = quint32(i * 37 % 256) | (quint32(i * 91 % 256) << 8) | (quint32(255 - i) << 16);
    TGifScreenDescriptor &sd = gif->ScreenDescriptor();
    sd.rWidth = width;
    sd.rHeight = height;
    sd.rGlobalColorValid = true;
    sd.rColorResolution = 8;
    sd.rGlobalColorSize = std::max(2, table.rSize);
    sd.rGlobalColorTable = gif->AddColorTable(table);
    TGifImageDescriptor &id = gif->AddImage();
    id.rWidth = width;
    id.rHeight = height;
    id.rInterlaced = interlaced;
    // The image refers to its table by index, and here that is the global one.
    id.rLocalColorTable = sd.rGlobalColorTable;
    // GIF allows no LZW code size below 2, so one-bit pictures are raised to it.
    id.rLZWSize = std::max(2, minSize);
    // Widened before multiplying so that large sizes do not overflow an int.
    id.rPixelCount = qint64(width) * height;
    id.rPixelList = pixels;
    return gif;
}

} // namespace

TEST(GifCodec, DecodesLikeQtReader)
{
    // These fixtures hold one image each, so comparing the first frame covers the whole picture.
    for (const char *name : {"still87a.gif", "interlaced.gif", "noise256.gif"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = fixture(name);
        TGif gif;
        loadGif(gif, bytes);
        EXPECT_EQ(gif.ImageCount(), 1);
        expectSameAsQt(gif, bytes);
    }
}

TEST(GifCodec, ReadsScreenAndSignature)
{
    // Before anything is loaded the signature is a row of dashes.
    TGif empty;
    EXPECT_EQ(empty.Signature(), QStringLiteral("------"));
    TGif gif;
    loadGif(gif, fixture("lowercase_notrailer.gif"));
    // A lower-case signature is accepted and reported as it was read.
    EXPECT_EQ(gif.Signature(), QStringLiteral("gif89a"));
    EXPECT_EQ(gif.Width(), 8);
    EXPECT_EQ(gif.Height(), 4);
    EXPECT_EQ(gif.ScreenDescriptor().rGlobalColorSize, 4);
    EXPECT_EQ(gif.ScreenDescriptor().rColorResolution, 8);
    EXPECT_EQ(gif.GetImageDepth(0), 4);
    // -1 means the file gives no loop count, unlike 0, which is a stored value. The transparent
    // index below uses -1 in the same way.
    EXPECT_EQ(gif.LoopCount(), -1);
    EXPECT_FALSE(gif.Transparent());
    EXPECT_EQ(gif.GetTransparentIndex(0), -1);
    EXPECT_EQ(gif.GetImageDelay(0), 1);
    EXPECT_EQ(gif.GetColorTable(0).rColors[0], 0xFFu);
    EXPECT_EQ(gif.GetColorTable(0).rColors[2], 0xFF0000u);
}

TEST(GifCodec, InterlacedRowsLoadAndSaveInPassOrder)
{
    const QByteArray bytes = fixture("interlaced.gif");
    TGif gif;
    loadGif(gif, bytes);
    const TGifImageDescriptor &id = gif.GetImageDescriptor(0);
    ASSERT_TRUE(id.rInterlaced);
    // Each row of this 5-pixel-wide fixture starts with its own row number. The file stores rows
    // 0, 8, 4, 12, 2 and so on, so a decoder that kept file order would find 8 at the start of row
    // 1.
    for (int y = 0; y < 13; ++y)
        EXPECT_EQ(id.rPixelList[size_t(y) * 5], y);

    // The saved file carries the rows in pass order again: the first compressed
    // run must be row 0, then row 8 (the independent reader agrees).
    const QByteArray saved = save(gif);
    TGif again;
    loadGif(again, saved);
    EXPECT_TRUE(again.GetImageDescriptor(0).rInterlaced);
    EXPECT_EQ(again.GetImageDescriptor(0).rPixelList, id.rPixelList);
    // Loading our own output could hide a mistake made the same way in reader and writer; Qt's
    // decoder would expose it.
    expectSameAsQt(again, saved);
}

TEST(GifCodec, AnimatedFramesAndExtensions)
{
    TGif gif;
    loadGif(gif, fixture("animated.gif"));
    ASSERT_EQ(gif.ImageCount(), 3);
    // A loop count of 0 means repeat forever.
    EXPECT_EQ(gif.LoopCount(), 0);
    EXPECT_TRUE(gif.Transparent());
    EXPECT_EQ(gif.GetImageDelay(0), 10);
    EXPECT_EQ(gif.GetImageDelay(2), 1);
    // Disposal 2 clears the frame's rectangle to the background before the next frame is drawn.
    EXPECT_EQ(gif.GetImageDisposal(1), 2);
    EXPECT_EQ(gif.GetTransparentIndex(1), 3);
    EXPECT_EQ(gif.GetImageLeft(2), 2);
    EXPECT_EQ(gif.GetImageTop(2), 2);
    EXPECT_EQ(gif.GetImageWidth(2), 2);
    // The global table has index 0 and the last frame's own table index 1.
    EXPECT_EQ(gif.ColorTableCount(), 2);
    EXPECT_EQ(gif.GetImageDescriptor(2).rLocalColorTable, 1);
    // Application, comment and graphic control preceded the first image.
    const auto &ext = gif.GetImageDescriptor(0).rExtensionList;
    // Extensions belong to the image that follows them in the file. The count is asserted because
    // the lines below index the list.
    ASSERT_EQ(ext.size(), 3);
    EXPECT_EQ(ext[0].eLabel, kGifLabelApplication);
    EXPECT_EQ(ext[0].rIdentifier, QByteArray("NETSCAPE"));
    EXPECT_EQ(ext[1].eLabel, kGifLabelComment);
    EXPECT_EQ(ext[1].rDataBlocks.value(0), QByteArray("hello"));
    EXPECT_EQ(gif.GetImageDescriptor(1).rExtensionList.size(), 1);

    // An index equal to the count is already out of range. The refusal also sets the last error
    // code.
    EXPECT_THROW(gif.GetImageDescriptor(3), EInvalidGraphicOperation);
    EXPECT_EQ(GifLastErrorCode(), 15);
    EXPECT_THROW(gif.GetImageDelay(-1), EInvalidGraphicOperation);
}

TEST(GifCodec, RoundTripKeepsIndicesTablesAndExtensions)
{
    for (const char *name : {"still87a.gif", "interlaced.gif", "animated.gif", "noise256.gif"}) {
        SCOPED_TRACE(name);
        TGif gif;
        loadGif(gif, fixture(name));
        gif.GetBitmap(0); // marks transparent entries in its own copy only
        const QByteArray saved = save(gif);
        TGif again;
        loadGif(again, saved);
        // Both counts are asserted because the loops below index the two objects in parallel.
        ASSERT_EQ(again.ImageCount(), gif.ImageCount());
        ASSERT_EQ(again.ColorTableCount(), gif.ColorTableCount());
        for (int t = 0; t < gif.ColorTableCount(); ++t) {
            EXPECT_EQ(again.GetColorTable(t).rSize, gif.GetColorTable(t).rSize);
            EXPECT_EQ(again.GetColorTable(t).rColors, gif.GetColorTable(t).rColors);
        }
        for (int i = 0; i < gif.ImageCount(); ++i) {
            const auto &a = gif.GetImageDescriptor(i);
            const auto &b = again.GetImageDescriptor(i);
            EXPECT_EQ(b.rPixelList, a.rPixelList);
            EXPECT_EQ(b.rLeft, a.rLeft);
            EXPECT_EQ(b.rTop, a.rTop);
            ASSERT_EQ(b.rExtensionList.size(), a.rExtensionList.size());
            // Graphic control fields are compared one by one in addition to the raw blocks, so
            // timing, disposal and transparency must all survive saving.
            for (int e = 0; e < a.rExtensionList.size(); ++e) {
                EXPECT_EQ(b.rExtensionList[e].eLabel, a.rExtensionList[e].eLabel);
                EXPECT_EQ(b.rExtensionList[e].rDataBlocks, a.rExtensionList[e].rDataBlocks);
                EXPECT_EQ(b.rExtensionList[e].rTransparentIndex, a.rExtensionList[e].rTransparentIndex);
                EXPECT_EQ(b.rExtensionList[e].rDisposal, a.rExtensionList[e].rDisposal);
                EXPECT_EQ(b.rExtensionList[e].rDelayTime, a.rExtensionList[e].rDelayTime);
            }
        }
        EXPECT_EQ(again.LoopCount(), gif.LoopCount());
        // Saving is deterministic: a second generation is byte for byte the first.
        EXPECT_EQ(save(again), saved);
        expectSameAsQt(again, saved);
    }
}

TEST(GifCodec, SignatureFollowsContent)
{
    TGif still;
    loadGif(still, fixture("still87a.gif"));
    EXPECT_TRUE(save(still).startsWith("GIF87a"));

    TGif lower;
    // This file was read as "gif89a" but has nothing that needs that version, so the signature is
    // chosen from the content and not carried over.
    loadGif(lower, fixture("lowercase_notrailer.gif"));
    EXPECT_TRUE(save(lower).startsWith("GIF87a"));

    TGifExtension gce;
    gce.eLabel = kGifLabelGraphicControl;
    gce.rDelayTime = 5;
    // One graphic control block is enough to require the newer version, even for a single image.
    still.GetImageDescriptor(0).rExtensionList.append(gce);
    EXPECT_TRUE(save(still).startsWith("GIF89a"));

    TGif anim;
    loadGif(anim, fixture("animated.gif"));
    EXPECT_TRUE(save(anim).startsWith("GIF89a"));
}

// Random pictures at every code size, plain and interlaced, through our encoder and
// both decoders; long runs and noise exercise table growth and the reset when full.
TEST(GifCodec, EncoderRoundTripsAtEveryCodeSize)
{
    std::mt19937 rng(7);
    struct Case { int w, h, bits; bool interlaced; bool runs; };
    // The smallest cases cover a single pixel and an interlaced picture of three rows, where some
    // passes are empty.
    const Case cases[] = {
        {1, 1, 1, false, false}, {7, 3, 1, true, false}, {7, 9, 1, true, false}, {64, 64, 2, false, true}, {33, 17, 3, true, false},
        {100, 80, 4, false, false}, {57, 91, 5, true, true}, {128, 128, 6, false, false},
        {200, 150, 7, false, false}, {300, 200, 8, true, false}, {256, 256, 8, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 %3 bits").arg(c.w).arg(c.h).arg(c.bits).toStdString());
        std::vector<quint8> pixels(size_t(c.w) * c.h);
        quint8 v = 0;
        // With runs, a new value is drawn about once in 17 pixels and repeated in between, which
        // makes long matches. Without runs each pixel is drawn afresh. The modulus keeps values
        // inside the colour table.
        for (auto &p : pixels) {
            if (!c.runs || rng() % 17 == 0)
                v = quint8(rng() % (1u << c.bits));
            p = v;
        }
        // One-bit pictures are stored with code size 2, as buildGif raises it.
        auto gif = buildGif(c.w, c.h, pixels, c.bits, c.interlaced);
        const QByteArray bytes = save(*gif);
        TGif again;
        loadGif(again, bytes);
        EXPECT_EQ(again.GetImageDescriptor(0).rPixelList, pixels);
        // Qt's reader smears interlaced pictures under four rows high, so it is no oracle there.
        if (!c.interlaced || c.h >= 4)
            expectSameAsQt(again, bytes);
    }
}

TEST(GifCodec, ImageTallerThanScreenIsClipped)
{
    QByteArray bytes = fixture("still87a.gif");
    // Screen height 4 -> 2; the image keeps its 8x4 data but shows two rows.
    bytes[8] = 2;
    TGif gif;
    loadGif(gif, bytes);
    EXPECT_EQ(gif.GetImageHeight(0), 2);
    // The stored list is cut as well: 8 x 2 = 16 entries remain, and entry 8 is the first pixel of
    // row 1.
    EXPECT_EQ(gif.GetImageDescriptor(0).rPixelList.size(), 16u);
    EXPECT_EQ(gif.GetImageDescriptor(0).rPixelList[8], 1); // row 1 starts with (0 + 1) % 4
}

TEST(GifCodec, ErrorsOfBadFiles)
{
    const QByteArray still = fixture("still87a.gif");
    // Offsets in still87a.gif: 13 bytes of screen, 12 of table, image at 25.
    auto patched = [&](int offset, QByteArray replacement) {
        // The replacement overwrites as many bytes as it has, so later offsets stay valid.
        QByteArray b = still;
        b.replace(offset, replacement.size(), replacement);
        return b;
    };
    // Inserts a block in front of the image, between the colour table and the descriptor at 25.
    auto imageAt = [&](const QByteArray &prefix) { return still.left(25) + prefix + still.mid(25); };

    struct Case { const char *what; QByteArray bytes; int code; const char *message; };
    // Byte strings containing zeros need an explicit length, or they would end at the first zero.
    // Image width sits at 25 + 5 = 30 and the code size at 25 + 10 = 35. The case without a colour
    // table clears the table flag in byte 10 and also removes the 12 table bytes. A file shorter
    // than the signature counts as a bad signature, not as an early end. A null message means that
    // only the code is checked.
    const Case cases[] = {
        {"signature", patched(0, "GIF88a"), 1, "TGif: Invalid GIF Signature Code"},
        {"short file", still.left(4), 1, nullptr},
        {"truncated screen", still.left(10), 24, "TGif: Unexpected end of file"},
        {"truncated table", still.left(20), 24, nullptr},
        {"unknown block", patched(25, "\x55"), 4, "TGif: Unknown Graphics Operation Code"},
        {"unknown extension", imageAt(QByteArray("\x21\xAB\x00", 3)), 6, "TGif: unknown extension: 00AB"},
        {"control size", imageAt(QByteArray("\x21\xF9\x05\x00\x00\x00\x00\x00\x00", 9)), 5,
         "TGif: Invalid Extension Block Size"},
        {"control terminator", imageAt(QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x07", 8)), 7,
         "TGif: Invalid Extension Block Terminator"},
        {"plain text size", imageAt(QByteArray("\x21\x01\x0B", 3) + QByteArray(12, '\0')), 5, nullptr},
        {"short sub-block", still.left(25) + QByteArray("\x21\xFE\x09hi", 5), 24, nullptr},
        {"no colour table", still.left(10) + "\x70" + still.mid(11, 2) + still.mid(25), 2, "TGif: No Local or Global Color Table for Image"},
        {"zero width", patched(30, QByteArray("\x00\x00", 2)), 26, "TGif: Zero width or height"},
        {"code size", patched(35, "\x0C"), 12, "TGif: Invalid LZW Code Size"},
        {"truncated image", still.left(30), 24, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString message;
        EXPECT_EQ(errorCodeOf(c.bytes, &message), c.code);
        if (c.message) {
            EXPECT_EQ(message, QString::fromLatin1(c.message));
        }
    }
}

TEST(GifCodec, BrokenImageAfterGoodOneKeepsWhatWasRead)
{
    TGif anim;
    loadGif(anim, fixture("animated.gif"));
    // The damaged files are cut from our own output, so the block layout assumed below is the one
    // our encoder writes.
    const QByteArray good = save(anim);
    // Each image follows its graphic control block (8 bytes).
    QList<int> images;
    // The three bytes are the start of a graphic control block with its size of 4. Compressed data
    // could contain them by chance, so the count and the image separators are asserted afterwards.
    for (int from = 0; (from = int(good.indexOf(QByteArray("\x21\xF9\x04", 3), from))) >= 0; from += 3)
        images.append(from + 8);
    ASSERT_EQ(images.size(), 3);
    for (int at : images)
        ASSERT_EQ(good[at], '\x2C');

    // Codes above the next free slot in the last image: error 13, all three images kept.
    QByteArray bytes = good;
    // The descriptor takes 10 bytes and the local table 4 colours x 3 = 12; the last 2 are the
    // code size and the length of the first data block.
    const int data = images[2] + 10 + 12 + 2; // descriptor, local table, code size, block length
    // The final two bytes, the block terminator and the file trailer, stay intact, so the block
    // structure still parses and just the codes are wrong.
    for (int i = data; i < bytes.size() - 2; ++i)
        bytes[i] = char(0xFF);
    TGif gif;
    // Since good images came before the damage, the load does not throw; the error can be seen
    // only through GifLastErrorCode. The damaged 2 x 2 image keeps its pixels at index 0.
    loadGif(gif, bytes);
    EXPECT_EQ(gif.ImageCount(), 3);
    EXPECT_EQ(GifLastErrorCode(), 13);
    EXPECT_EQ(gif.GetImageDescriptor(2).rPixelList, std::vector<quint8>(4, 0));

    // A file that breaks off inside the second image descriptor keeps the first image.
    TGif partial;
    // Five bytes into the descriptor its sizes are not yet known, so this image is dropped and the
    // end-of-file code remains.
    loadGif(partial, good.left(images[1] + 5));
    EXPECT_EQ(partial.ImageCount(), 1);
    EXPECT_EQ(GifLastErrorCode(), 24);
}

TEST(GifCodec, HugeCanvasAndImagesAreRefusedBeforeAllocating)
{
    // Screen of 65535 x 65535 with a 1x1 image: loads, but no strip is built.
    QByteArray bytes = fixture("still87a.gif");
    // Bytes 6 to 9 hold the screen width and height, low byte first.
    bytes[6] = char(0xFF);
    bytes[7] = char(0xFF);
    bytes[8] = char(0xFF);
    bytes[9] = char(0xFF);
    QByteArray oneByOne = bytes;
    // Bytes 30 to 33 hold the image width and height. The compressed data still describes the
    // larger original picture, and the load must accept the surplus.
    oneByOne[30] = 1;
    oneByOne[31] = 0;
    oneByOne[32] = 1;
    oneByOne[33] = 0;
    TGif gif;
    loadGif(gif, oneByOne);
    EXPECT_THROW(gif.GetStripBitmap(), EInvalidGraphicOperation);
    EXPECT_EQ(GifLastErrorCode(), 25);
    // The stored text lacks the "TGif: " prefix that the exception message carries.
    EXPECT_EQ(GifLastErrorText(), QStringLiteral("Animated GIF too large"));

    // An image declaring 65535 x 65535 pixels is refused as a whole.
    QByteArray huge = bytes;
    // The screen was enlarged as well, so clipping the image to the screen cannot bring it under
    // the limit.
    huge[30] = char(0xFF);
    huge[31] = char(0xFF);
    huge[32] = char(0xFF);
    huge[33] = char(0xFF);
    EXPECT_EQ(errorCodeOf(huge), 25);
}

TEST(GifCodec, StripSizeLimits)
{
    // Only the screen and the frame count matter: frames of 1x1 pixels.
    auto animation = [](int width, int height, int frames) {
        // The one pixel has index 1 and the transparent index is 0, so each frame paints one
        // opaque dot and leaves the rest of its cell clear. Transparency is also what makes the
        // strip carry a mask.
        auto gif = buildGif(1, 1, {1}, 2, false);
        gif->ScreenDescriptor().rWidth = width;
        gif->ScreenDescriptor().rHeight = height;
        TGifExtension gce;
        gce.eLabel = kGifLabelGraphicControl;
        gce.rTransparentFlag = true;
        gce.rTransparentIndex = 0;
        gif->GetImageDescriptor(0).rExtensionList.append(gce);
        for (int i = 1; i < frames; ++i) {
            TGifImageDescriptor &id = gif->AddImage();
            // Copying the descriptor overwrites the new image's index too, so it is set again
            // right after.
            id = gif->GetImageDescriptor(0);
            id.rIndex = i;
        }
        return gif;
    };
    // Frames stand side by side at 3 bytes a pixel: 16 x 1000 x 800 x 3 = 38,400,000, plus 54
    // bytes of header.
    auto fits = animation(1000, 800, 16); // 38,400,054 bytes
    auto strip = fits->GetStripBitmap();
    EXPECT_EQ(strip->Width(), 16000);
    EXPECT_EQ(strip->Height(), 800);
    ASSERT_NE(strip->BitmapMask(), nullptr);
    // Frees the large bitmap before the next one is built.
    strip.reset();

    // 300 frames of 240 pixels exceed a bitmap's 65535-pixel side: the strip keeps
    // the 273 leading frames, the first of them unchanged.
    auto longAnimation = animation(240, 240, 300);
    strip = longAnimation->GetStripBitmap();
    // 65535 / 240 is just over 273, so 273 whole frames fit, 65,520 pixels wide.
    EXPECT_EQ(strip->Width(), 273 * 240);
    // White in the mask means transparent. Pixel (1, 1) lies outside the painted dot and (0, 0) is
    // the dot itself.
    EXPECT_EQ(qGray(strip->BitmapMask()->Image().pixel(1, 1)), 255);
    EXPECT_EQ(qGray(strip->BitmapMask()->Image().pixel(0, 0)), 0);
    EXPECT_EQ(strip->Image().pixel(0, 0), qRgb(37, 91, 254));
    // The last frame kept starts at 272 x 240 = 65,280.
    EXPECT_EQ(strip->Image().pixel(272 * 240, 0), qRgb(37, 91, 254));
    strip.reset();

    // The strip would be 40,000 pixels wide, within the side limit, so it is the byte size that
    // gets it refused. Unlike the long animation it is not shortened but raises an error.
    auto tooLarge = animation(1000, 1000, 40); // 120,000,054 bytes
    try {
        tooLarge->GetStripBitmap();
        FAIL() << "no error";
    } catch (const EInvalidGraphicOperation &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TGif: Animated GIF too large"));
    }
}

TEST(GifCodec, StripComposesFramesWithMask)
{
    TGif gif;
    loadGif(gif, fixture("animated.gif"));
    auto strip = gif.GetStripBitmap();
    // Three frames of 6 pixels each; frame n starts at x = 6n.
    ASSERT_EQ(strip->Width(), 18);
    ASSERT_EQ(strip->Height(), 6);
    const TvdxHtBitmap *mask = strip->BitmapMask();
    ASSERT_NE(mask, nullptr);
    const QImage color = strip->Image();
    const QImage m = mask->Image();
    auto transparentAt = [&](int x, int y) { return qGray(m.pixel(x, y)) > 128; };

    // Frame 0: checkerboard of red (index 0) and transparent (index 3, black).
    EXPECT_EQ(color.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_FALSE(transparentAt(0, 0));
    EXPECT_EQ(color.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(transparentAt(1, 0));
    // Frame 1 paints green over the first nine pixels; the rest stays frame 0's.
    EXPECT_EQ(color.pixel(6 + 1, 0), qRgb(0, 255, 0));
    EXPECT_FALSE(transparentAt(6 + 1, 0));
    // Frame 0 is red where x + y is even, so (1, 5) is red and (0, 5) clear. Seeing that in the
    // second cell proves that frame 1 was drawn over frame 0 and not onto an empty canvas.
    EXPECT_EQ(color.pixel(6 + 1, 5), qRgb(255, 0, 0));
    EXPECT_FALSE(transparentAt(6 + 1, 5));
    EXPECT_TRUE(transparentAt(6 + 0, 5));
    // Frame 1 disposes to background: its whole rectangle is transparent in
    // column 2 except where frame 2 paints (local table at 2,2).
    EXPECT_TRUE(transparentAt(12 + 0, 0));
    EXPECT_EQ(color.pixel(12 + 2, 2), qRgb(70, 80, 90));
    EXPECT_FALSE(transparentAt(12 + 2, 2));
}

TEST(GifCodec, TransparentEntryDoesNotChangeSharedPalette)
{
    TGif gif;
    loadGif(gif, fixture("animated.gif"));
    // Entry 3 is this file's transparent index. GetBitmap shows it in the marker colour, which
    // must not leak into the table that other frames share.
    const quint32 before = gif.GetColorTable(0).rColors[3];
    const QImage first = gif.GetBitmap(0);
    EXPECT_EQ(first.pixel(1, 0), qRgb(0x25, 0x07, 0x17)); // the marker colour
    EXPECT_EQ(gif.GetColorTable(0).rColors[3], before);
    // The same marker colour with red in the low byte: 0x25, 0x07, 0x17 becomes 0x170725.
    EXPECT_EQ(TGif::TransparentColor(), 0x170725u);
}

TEST(GifCodec, CopyIsReencoded)
{
    TGif gif;
    loadGif(gif, fixture("animated.gif"));
    auto copy = TGif::CreateCopy(gif);
    EXPECT_EQ(copy->ImageCount(), 3);
    EXPECT_EQ(copy->GetImageDescriptor(2).rPixelList, gif.GetImageDescriptor(2).rPixelList);
    // The source is emptied before the copy is read again, so a copy that shared its data would
    // fail here.
    gif.FreeImage();
    EXPECT_EQ(gif.ImageCount(), 0);
    EXPECT_EQ(copy->LoopCount(), 0);
}

// Files written by the independent encoder come back byte for byte after the
// signature (a single image without extensions is always saved as "GIF87a").
TEST(GifCodec, ReencodedFilesKeepTheirBytes)
{
    for (const char *name : {"still87a.gif", "interlaced.gif", "animated.gif", "noise256.gif"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = fixture(name);
        TGif gif;
        loadGif(gif, bytes);
        const QByteArray saved = save(gif);
        // Comparing with a std::string compares the characters; two plain pointers would compare
        // addresses.
        EXPECT_EQ(saved.left(6), QByteArray(gif.ImageCount() == 1 && name != std::string("animated.gif") ? "GIF87a" : "GIF89a"));
        // Equality here pins down the encoder's code choices, table resets and block splitting,
        // not just the decoded pixels. Hex text keeps a mismatch readable in the test output.
        EXPECT_EQ(saved.mid(6).toHex().toStdString(), bytes.mid(6).toHex().toStdString());
    }
}
