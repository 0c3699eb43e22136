/*
 * Checks the text of ^GFA graphic fields from the smallest piece upward: run counts, one row's
 * text, a whole bitmap's field, then a field made straight from an image. The path is threshold to
 * bits, inversion so that a set bit prints, cleared padding, rows as hex digits, and shortening of
 * runs and repeated rows. Whole fields are held against two other routes, a separate decoder and a
 * plain row by row rebuild, and image fields against the separate steps run in order. The tests
 * share no state, and random bitmaps use fixed seeds, so a failing case comes back on the next
 * run.
 */
#include "GfaDecode.h"
#include "export/zpl/vdxZplGraphic.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace {

// Capital letters G to Y stand for 1 to 19 and small letters g to z for 20 to 400 in steps of 20,
// and the letters of a count add up. So 45 is h (40) and K (5), and 900 is z, z and k (400 + 400 +
// 100). A count of 0 gives no letter.
TEST(ZplRepeatCount, Table)
{
    struct Case {
        int n;
        const char *letters;
    };
    const Case cases[] = {
        {1, "G"}, {2, "H"}, {19, "Y"}, {20, "g"}, {21, "gG"}, {39, "gY"}, {40, "h"},
        {45, "hK"}, {399, "yY"}, {400, "z"}, {401, "zG"}, {900, "zzk"}, {0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vdxZplRepeatCount(c.n), QByteArray(c.letters)) << c.n;
}

// A run becomes its count letters followed by the digit once, so FFFF is J (4) and F. A digit that
// stands alone gets no count, which is why F0F0 and AB come back as they are. The closing comma is
// no digit and passes through after the last run.
TEST(ZplCompressRow, Table)
{
    struct Case {
        const char *row;
        const char *sent;
    };
    const Case cases[] = {
        {"FFFF,", "JF,"},
        {",", ","},
        {"A", "A"},
        {"AB", "AB"},
        {"00000000000000000000", "g0"},  // 20
        {"000000000000000000000", "gG0"}, // 21
        {"0000000003", "O03"},
        {"80,", "80,"},
        {"F0F0", "F0F0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vdxCompressZplRow(c.row), QByteArray(c.sent)) << c.row;
}

// Zero bytes at the end of a row collapse into one comma, and whole bytes only: 8000 gives 80 and
// a comma, where the 0 of the byte 80 stays. Zero bytes before a set one are written out, as in
// 0080, since they hold the later digits in place.
TEST(ZplRowText, TrailingZeroBytes)
{
    struct Case {
        QByteArray bytes;
        const char *text;
    };
    const Case cases[] = {
        {QByteArray::fromHex("FFFF000000"), "FFFF,"},
        {QByteArray::fromHex("0000"), ","},
        {QByteArray::fromHex("8000"), "80,"},
        {QByteArray::fromHex("0080"), "0080"},
        {QByteArray::fromHex("00FF00"), "00FF,"},
        {QByteArray::fromHex("A5"), "A5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vdxZplRowText(reinterpret_cast<const uchar *>(c.bytes.constData()), int(c.bytes.size())),
                  QByteArray(c.text))
            << c.bytes.toHex().constData();
}

QByteArray field(const TvdxMonoBitmap &b, bool breakLines = true)
{
    QByteArray out;
    vdxAppendGraphicField(out, b, breakLines);
    return out;
}

TEST(ZplGraphicField, AllWhite16x10)
{
    TvdxMonoBitmap b(16, 10); // already inverted: nothing printed
    // Sixteen pixels are 2 bytes a row and ten rows make 20, the number sent twice in the header.
    // The first row has none before it to repeat, so it is written as a comma, and the nine after
    // it as colons.
    QByteArray expected = "\r\n^GFA,20,20,2,\r\n,\r\n";
    for (int i = 0; i < 9; ++i)
        expected += ":\r\n";
    expected += "^FS\r\n";
    EXPECT_EQ(field(b), expected);
    // Without line breaks the same characters follow each other.
    QByteArray flat = expected;
    flat.replace("\r\n", "");
    EXPECT_EQ(field(b, false), flat);
}

TEST(ZplGraphicField, OnlyIdenticalRowsRepeat)
{
    // "F0" then "0F0": different rows, both written in full.
    TvdxMonoBitmap b(16, 3);
    b.row(0)[0] = 0xF0;
    b.row(1)[0] = 0xF0;
    b.row(2)[0] = 0x0F;
    b.row(2)[1] = 0x00;
    EXPECT_EQ(field(b), QByteArray("\r\n^GFA,6,6,2,\r\nF0,\r\n:\r\n0F,\r\n^FS\r\n"));
}

TEST(ZplGraphicField, BytesPerRowOfOddWidths)
{
    // Widths round up to whole bytes: 203 pixels are 25 bytes and 3 bits, so 26 are sent. The
    // bitmap keeps its rows at a multiple of 4 bytes, so stride and sent bytes must not be mixed
    // up. With one row, the total in the header equals the bytes per row.
    for (const auto &[width, bpr] : {std::pair{203, 26}, {1, 1}, {8, 1}, {9, 2}, {38, 5}, {812, 102}}) {
        TvdxMonoBitmap b(width, 1);
        EXPECT_EQ(b.sentBytesPerRow(), bpr) << width;
        EXPECT_EQ(b.stride % 4, 0) << width;
        EXPECT_TRUE(field(b).startsWith(QByteArray("\r\n^GFA,") + QByteArray::number(bpr) + ',')) << width;
    }
}

TEST(ZplGraphicField, PaddingBitsCleared)
{
    // An empty 38-px row: white (all ones before inversion), then inverted.
    QImage white(38, 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    TvdxMonoBitmap b = vdxImageToMono(white);
    // The 38 pixels fill 4 bytes and 6 bits of a fifth. Their white bits are 1 and the two spare
    // bits 0, so inversion turns the spare bits on and the last byte reads 03: nine zeros, then a
    // 3.
    vdxInvertBitmap(b);
    // Without clearing, the two bits past the width print: the row is "O03".
    EXPECT_EQ(vdxCompressZplRow(vdxZplRowText(b.row(0), b.sentBytesPerRow())), QByteArray("O03"));
    vdxClearPaddingBits(b);
    EXPECT_EQ(vdxZplRowText(b.row(0), b.sentBytesPerRow()), QByteArray(","));
}

TEST(ZplMonoBitmap, LuminanceThreshold)
{
    struct Case {
        QRgb colour;
        bool black;
    };
    // The weights bring pure red to 76, green to 150 and blue to 29, and the cut lies between 127
    // and 128. Yellow adds red and green to about 226 and is white.
    const Case cases[] = {
        {qRgb(0, 0, 0), true},
        {qRgb(255, 255, 255), false},
        {qRgb(127, 127, 127), true},
        {qRgb(128, 128, 128), false},
        {qRgb(255, 0, 0), true},   // 76
        {qRgb(0, 255, 0), false},  // 150
        {qRgb(0, 0, 255), true},   // 29
        {qRgb(255, 255, 0), false},
    };
    for (const Case &c : cases) {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setPixel(0, 0, c.colour);
        TvdxMonoBitmap b = vdxImageToMono(img);
        // White pixels are set before inversion.
        EXPECT_EQ((b.row(0)[0] & 0x80) == 0, c.black) << std::hex << c.colour;
    }
}

// A bitmap of random runs, written and read back by the independent decoder.
TvdxMonoBitmap randomBitmap(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    TvdxMonoBitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        // Kind 0 repeats the row before, 1 leaves the row empty, 2 gives runs of 1 to 3 pixels,
        // and 3 and 4 give runs of 1 to 900. A 0 on the first row has nothing to copy and falls
        // through to the long runs.
        const int kind = rng.bounded(5);
        if (kind == 0 && y > 0) { // repeat the row before
            std::memcpy(b.row(y), b.row(y - 1), size_t(b.stride));
            continue;
        }
        if (kind == 1) // empty row
            continue;
        int x = 0;
        bool on = rng.bounded(2);
        while (x < w) {
            const int run = kind == 2 ? 1 + rng.bounded(3) : 1 + rng.bounded(900);
            // Testing x against w as well cuts the last run at the edge, so no bit past the width
            // is set. The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
            for (int k = 0; k < run && x < w; ++k, ++x)
                if (on)
                    b.row(y)[x >> 3] |= uchar(0x80u >> (x & 7));
            on = !on;
        }
    }
    return b;
}

TEST(ZplGraphicField, RoundTripsThroughDecoder)
{
    struct Case {
        int w, h;
    };
    // Widths past 400 bytes of hex (runs over 400), odd widths, one pixel.
    const Case cases[] = {{1, 1}, {7, 3}, {13, 17}, {38, 5}, {203, 40}, {1999, 12}, {3201, 9}, {4000, 3}};
    quint32 seed = 1;
    for (const Case &c : cases) {
        TvdxMonoBitmap b = randomBitmap(c.w, c.h, seed++);
        vdxClearPaddingBits(b);
        const QByteArray text = field(b);
        const GfaField f = decodeGfa(text);
        // These are ASSERTs because the loop below indexes the decoded rows: a field that failed
        // to decode or has another height ends the test here.
        ASSERT_TRUE(f.ok) << c.w << "x" << c.h << ": " << f.error.toStdString();
        ASSERT_EQ(f.height(), c.h);
        ASSERT_EQ(f.bytesPerRow, b.sentBytesPerRow());
        for (int y = 0; y < c.h; ++y)
            ASSERT_EQ(f.rows[y], QByteArray(reinterpret_cast<const char *>(b.row(y)), b.sentBytesPerRow()))
                << c.w << "x" << c.h << " row " << y;
    }
}

// The field as the plain steps give it: every row's text, compressed unless
// it repeats the row before.
QByteArray referenceField(const TvdxMonoBitmap &b)
{
    const int bpr = b.sentBytesPerRow();
    QByteArray out = "\r\n^GFA," + QByteArray::number(bpr * b.height) + ',' + QByteArray::number(bpr * b.height)
                     + ',' + QByteArray::number(bpr) + ",\r\n";
    // Holds the row's text before compression. Comparing texts is as good as comparing bytes,
    // since at one width the comma stands for a known number of zero bytes. The test on y keeps
    // the first row from counting as a repeat.
    QByteArray prev;
    for (int y = 0; y < b.height; ++y) {
        const QByteArray text = vdxZplRowText(b.row(y), bpr);
        out += (y > 0 && text == prev) ? QByteArray(":") : vdxCompressZplRow(text);
        out += "\r\n";
        prev = text;
    }
    return out + "^FS\r\n";
}

// Rows whose runs start and end on either digit of a byte, cross byte and
// eight-byte boundaries, and reach the trailing zero bytes.
TEST(ZplGraphicField, RowsMatchTheTextOfTheirBytes)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // 300 zero bytes and 01 make 601 zeros and a 1. The run is 400 + 200 + 1 and can't become a
    // comma, as a set bit follows it.
    const QByteArray long00 = QByteArray(300, '\0') + QByteArray::fromHex("01");
    // The counts meet the largest letter from both sides: 200 bytes of FF are 400 digits and need
    // just z, while one more F from the byte F1 asks for z and G. In A5555B the run of four 5s
    // begins and ends in the middle of a byte.
    const Case cases[] = {
        {"single byte", QByteArray::fromHex("5A")},
        {"run inside a byte", QByteArray::fromHex("55")},
        {"run from a low digit", QByteArray::fromHex("A5555B")},
        {"run to a high digit", QByteArray::fromHex("11111112")},
        {"run across eight bytes", QByteArray::fromHex("0F") + QByteArray(17, char(0xFF)) + QByteArray::fromHex("F0")},
        {"digits 1 over many bytes", QByteArray(40, char(0x11)) + QByteArray::fromHex("1E")},
        {"over 400 digits", QByteArray(250, char(0xFF))},
        {"over 400 digits then zero", long00},
        {"trailing zeros", QByteArray::fromHex("80") + QByteArray(30, '\0')},
        {"low digit then zeros", QByteArray::fromHex("0F") + QByteArray(9, '\0')},
        {"zero bytes only", QByteArray(13, '\0')},
        {"alternating", QByteArray::fromHex("A5A5A5A5A5A5A5A5A5")},
        {"exactly 400 digits", QByteArray(200, char(0xFF)) + QByteArray::fromHex("0E")},
        {"401 digits", QByteArray(200, char(0xFF)) + QByteArray::fromHex("F1")},
        {"runs across sixteen digits", QByteArray::fromHex("00000000000000011111111111111112222222222222222233")},
    };
    for (const Case &c : cases) {
        TvdxMonoBitmap b(int(c.bytes.size()) * 8, 1);
        std::memcpy(b.row(0), c.bytes.constData(), size_t(c.bytes.size()));
        EXPECT_EQ(field(b), referenceField(b)) << c.name;
    }
    // Every byte value beside every other, at both parities of position.
    TvdxMonoBitmap all(8 * 3 * 256, 256);
    // Row y holds the triples y, k, k ^ y for k from 0 to 255, so the first two bytes run through
    // all 65536 pairs over the 256 rows. Row 1 begins 01 00 01, 01 01 00, 01 02 03. Being 3 bytes
    // long, the triples start at even and odd places in turn.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 3 * 256; ++x)
            all.row(y)[x] = uchar(x % 3 == 0 ? y : x % 3 == 1 ? x / 3 : (x / 3) ^ y);
    EXPECT_EQ(field(all), referenceField(all));
    // Widths go from 97 to 776 pixels in steps of 97; all but the last leave spare bits in the
    // last byte.
    for (quint32 seed = 1; seed <= 8; ++seed) {
        TvdxMonoBitmap b = randomBitmap(int(97 * seed), 20, seed);
        EXPECT_EQ(field(b), referenceField(b)) << seed;
    }
}

// The image straight to the field gives what the steps one after the other
// give: threshold, inversion, cleared padding, field.
QByteArray fieldByTheSteps(const QImage &image)
{
    TvdxMonoBitmap b = vdxImageToMono(image);
    // Inversion comes before clearing, because it sets the spare bits of the last byte; cleared
    // first, they would be set again and print.
    vdxInvertBitmap(b);
    vdxClearPaddingBits(b);
    return field(b);
}

QByteArray imageField(const QImage &image)
{
    QByteArray out;
    vdxAppendImageField(out, image, true);
    return out;
}

TEST(ZplImageField, SameAsTheSteps)
{
    struct Case {
        const char *name;
        std::function<QImage()> make;
    };
    auto filled = [](int w, int h, QRgb c, QImage::Format f = QImage::Format_RGB32) {
        QImage img(w, h, f);
        img.fill(c);
        return img;
    };
    auto drawn = [](int w, int h, QImage::Format f) {
        QImage img(w, h, f);
        img.fill(Qt::white);
        QPainter p(&img);
        p.fillRect(3, 2, w / 2, h / 3, Qt::black);
        p.fillRect(w / 3, h / 2, w / 2, 2, QColor(200, 40, 40));
        p.setPen(QColor(100, 150, 120));
        p.drawEllipse(QRect(1, 1, w - 3, h - 3));
        return img;
    };
    const Case cases[] = {
        {"all white, odd width", [&] { return filled(203, 9, 0xFFFFFFFFu); }},
        {"all black, odd width", [&] { return filled(203, 9, 0xFF000000u); }},
        {"all black, whole bytes", [&] { return filled(64, 3, 0xFF000000u); }},
        {"one pixel", [&] { return filled(1, 1, 0xFF000000u); }},
        {"black over 400 digits", [&] { return filled(1700, 2, 0xFF000000u); }},
        {"near the threshold",
         [&] {
             // Grey ramps around luminance 128 and pure colours.
             QImage img(256, 6, QImage::Format_RGB32);
             // Grey crosses the cut at 128 and pure green near 218, while pure red and blue stay
             // below it, with 76 and 29 at most. Row 4 crosses it by mixing, near x = 129.
             for (int x = 0; x < 256; ++x) {
                 img.setPixel(x, 0, qRgb(x, x, x));
                 img.setPixel(x, 1, qRgb(x, 0, 0));
                 img.setPixel(x, 2, qRgb(0, x, 0));
                 img.setPixel(x, 3, qRgb(0, 0, x));
                 img.setPixel(x, 4, qRgb(255 - x, x, 128));
                 img.setPixel(x, 5, x % 2 ? 0x00FFFFFFu : 0x7F000000u); // odd alpha
             }
             return img;
         }},
        {"drawn, RGB32", [&] { return drawn(211, 57, QImage::Format_RGB32); }},
        {"drawn, ARGB32", [&] { return drawn(211, 57, QImage::Format_ARGB32); }},
        {"drawn, premultiplied", [&] { return drawn(100, 40, QImage::Format_ARGB32_Premultiplied); }},
        {"drawn, RGB888", [&] { return drawn(37, 40, QImage::Format_RGB888); }},
        {"drawn, grey", [&] { return drawn(37, 40, QImage::Format_Grayscale8); }},
        {"repeated rows",
         [&] {
             QImage img = filled(99, 30, 0xFFFFFFFFu);
             for (int y = 5; y < 25; ++y)
                 for (int x = 10; x < 60; x += 3)
                     img.setPixel(x, y, qRgb(0, 0, 0));
             return img;
         }},
        {"random noise",
         [&] {
             QRandomGenerator rng(7);
             QImage img(333, 21, QImage::Format_RGB32);
             for (int y = 0; y < img.height(); ++y)
                 for (int x = 0; x < img.width(); ++x)
                     img.setPixel(x, y, rng.bounded(3) ? qRgb(255, 255, 255) : rng.generate());
             return img;
         }},
        {"black, white and grey in runs",
         [&] {
             // Runs of every length: groups of sixteen pixels all white, only
             // black and white, and with a grey pixel on either side of the middle.
             QRandomGenerator rng(11);
             const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(127, 127, 127),
                                     qRgb(128, 128, 128), 0x00000000u, 0x00FFFFFFu};
             // Nine groups of sixteen and 7 pixels left over, so a row doesn't end on a whole
             // group.
             QImage img(16 * 9 + 7, 40, QImage::Format_RGB32);
             for (int y = 0; y < img.height(); ++y)
                 for (int x = 0; x < img.width();) {
                     const QRgb c = colours[rng.bounded(y % 4 == 0 ? 6 : 2)];
                     // Runs of 1 to 20 pixels, cut at the edge: the longer ones can fill a whole
                     // group of sixteen, the others change colour inside one.
                     for (int n = 1 + int(rng.bounded(20)); n > 0 && x < img.width(); --n, ++x)
                         img.setPixel(x, y, c);
                 }
             return img;
         }},
        {"grey but one channel",
         [&] {
             // Sixteen-pixel groups of grey around 128 with one pixel a step
             // off grey: (128, 128, 127) is black though its green is 128.
             QImage img(16 * 6, 4, QImage::Format_RGB32);
             for (int y = 0; y < img.height(); ++y)
                 for (int x = 0; x < img.width(); ++x) {
                     const int v = 126 + (x + y) % 4;
                     img.setPixel(x, y, qRgb(v, v, v));
                 }
             // The four pixels lie in different groups, at places 5, 5, 8 and 15 of each. Their
             // luminances are about 127.9, 127.1, 128.3 and 127.4; rounding the first one up
             // instead of dropping its fraction would make it white.
             img.setPixel(5, 0, qRgb(128, 128, 127));
             img.setPixel(21, 1, qRgb(127, 127, 128));
             img.setPixel(40, 2, qRgb(129, 128, 128));
             img.setPixel(63, 3, qRgb(128, 127, 128));
             return img;
         }},
        {"null image", [] { return QImage(); }},
    };
    for (const Case &c : cases) {
        const QImage image = c.make();
        EXPECT_EQ(imageField(image), fieldByTheSteps(image)) << c.name;
    }
    // Without line breaks too.
    const QImage img = drawn(50, 20, QImage::Format_RGB32);
    QByteArray flat = fieldByTheSteps(img);
    flat.replace("\r\n", "");
    QByteArray out;
    vdxAppendImageField(out, img, false);
    EXPECT_EQ(out, flat);
}

TEST(ZplGraphicField, LongRunsUseSeveralZ)
{
    TvdxMonoBitmap b(8 * 500, 1); // 1000 hex digits
    std::memset(b.row(0), 0xFF, 500);
    const QByteArray text = field(b);
    EXPECT_TRUE(text.contains("\r\nzzpF\r\n")) << text.constData(); // 1000 = 400 + 400 + 200
}

} // namespace

// Given where the drawing lies, only those pixels are read and made white
// again: the field is the one of the whole image, at the edges of the image
// and of its bytes too.
TEST(ZplImageField, DrawnPartGivesTheWholeField)
{
    struct Case {
        const char *name;
        QRect ink;   // what is drawn
        QRect drawn; // what the field is told
    };
    // The image is 67 pixels wide, 8 bytes and 3 bits. The told areas fill whole bytes (x 8 to
    // 23), begin and end inside bytes (9 to 21) or run past the width, and the empty one must
    // still give all the white rows.
    const Case cases[] = {
        {"inside", QRect(9, 4, 13, 5), QRect(8, 3, 16, 7)},
        {"exactly the ink, odd edges", QRect(9, 4, 13, 5), QRect(9, 4, 13, 5)},
        {"touching the right and bottom", QRect(60, 20, 7, 5), QRect(58, 19, 40, 40)},
        {"past every edge", QRect(0, 0, 67, 25), QRect(-5, -5, 100, 100)},
        {"nothing drawn", QRect(), QRect()},
    };
    for (const Case &c : cases) {
        QImage image(67, 25, QImage::Format_RGB32);
        image.fill(Qt::white);
        if (!c.ink.isNull()) {
            QPainter p(&image);
            p.fillRect(c.ink, Qt::black);
            // Grey 150 lies above the cut and does not print, yet it has to be made white again
            // like the black around it.
            p.fillRect(c.ink.adjusted(2, 1, -2, -1), QColor(150, 150, 150));
            p.setPen(Qt::white);
            p.drawLine(c.ink.topLeft(), c.ink.bottomRight());
        }
        // Taken first, because the call for the drawn part whitens the pixels it reads.
        const QByteArray whole = imageField(image);
        QByteArray part;
        vdxTakeImageField(part, image, true, c.drawn);
        EXPECT_EQ(part, whole) << c.name;
        QImage white(67, 25, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(image, white) << c.name;
    }
}

// Drawn areas given object by object: rows crossing several of them, areas
// overlapping, touching in one byte or sharing none, and ones past the image
// give the whole image's field and leave it white.
TEST(ZplImageField, DrawnAreasGiveTheWholeField)
{
    struct Case {
        const char *name;
        std::vector<QRect> inks; // each drawn and told as it is
    };
    // In the one-byte case the areas are x 1 to 4 and x 6 to 10: both use byte 0, so its bits have
    // to be joined from the two. In the stacked case rows 6 to 8 lie in no area, between areas of
    // different widths.
    const Case cases[] = {
        {"apart on the same rows", {QRect(2, 3, 10, 6), QRect(40, 5, 20, 9)}},
        {"overlapping", {QRect(5, 2, 30, 8), QRect(20, 6, 30, 10)}},
        {"in one byte", {QRect(1, 1, 4, 4), QRect(6, 2, 5, 4)}},
        {"one inside the other", {QRect(3, 3, 50, 15), QRect(10, 5, 5, 5)}},
        {"past the edges", {QRect(-4, -2, 10, 8), QRect(60, 20, 30, 30)}},
        {"stacked", {QRect(0, 0, 67, 3), QRect(8, 3, 16, 3), QRect(33, 9, 2, 12)}},
    };
    for (const Case &c : cases) {
        QImage image(67, 25, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            for (const QRect &r : c.inks) {
                p.fillRect(r, Qt::black);
                p.fillRect(r.adjusted(1, 1, -1, -1), QColor(100, 100, 100));
            }
        }
        const QByteArray whole = imageField(image);
        QByteArray part;
        vdxTakeImageField(part, image, true, std::span<const QRect>(c.inks));
        EXPECT_EQ(part, whole) << c.name;
        QImage white(67, 25, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(image, white) << c.name;
    }
}
