/*
 * QR symbols are checked for size in pixels, for what a reader finds in them and for module by
 * module equality with zint. TvdxBarcodeQR takes settings and text and draws through
 * barcodeQRRender, and its Encoder() exposes the matrix behind the drawing. Marker and logo are
 * tested as additions that change the size or cover the middle. The last two tests guard the reuse
 * of symbols: one object keeps its symbol between draws, and objects with equal text and settings
 * share one already placed, so what a test drew earlier can matter to a later one.
 */
#include "Barcode2DTestUtil.h"
#include "common/ZxingDecode.h"
#include "barcode/vdxBarcodeQR.h"
#include "core/vdGraphic.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>
#include <memory>

namespace {

// Besides the offset on both sides there are 40 spare pixels at the right and bottom, so that
// something drawn past Width() or Height() stays visible to the pixel checks instead of being
// clipped.
QImage barcodeQRRender(TvdxBarcodeQR &qr, int x = 50, int y = 50)
{
    QImage image(qr.Width() + 2 * x + 40, qr.Height() + 2 * y + 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    qr.Draw2DBarcode(canvas, 1, 1, x, y);
    return image;
}

// For tests that expect exactly one symbol. If none is found the failure is recorded and an empty
// result returned, so the caller's comparisons fail too instead of reading from an empty list.
ZxingResult decodeOne(const QImage &image)
{
    const QList<ZxingResult> found = ZxingDecode(image);
    EXPECT_EQ(found.size(), 1);
    return found.isEmpty() ? ZxingResult{} : found.first();
}

} // namespace

TEST(BarcodeQR, DefaultSizes)
{
    TvdxBarcodeQR qr;
    qr.SetShowText(false);
    // The default text fits 21 modules of 4 pixels each: 84. A quiet zone of 4 modules adds 8 to
    // each side length, and 29 * 4 = 116.
    EXPECT_EQ(qr.Width(), 84);
    EXPECT_EQ(qr.Height(), 84);
    EXPECT_TRUE(qr.ErrorText().isEmpty());
    qr.SetQRQuietZone(4);
    EXPECT_EQ(qr.Width(), 116);
    EXPECT_EQ(qr.Height(), 116);
    const QImage image = barcodeQRRender(qr, 0, 0);
    const QRect dark = darkBounds(image);
    // The quiet zone shifts the symbol by 4 * 4 = 16 pixels, and its dark area keeps the full 84.
    EXPECT_EQ(dark.topLeft(), QPoint(16, 16));
    EXPECT_EQ(dark.size(), QSize(84, 84));
}

TEST(BarcodeQR, MarkerLimitsAndSize)
{
    TvdxBarcodeQR qr;
    qr.SetShowText(false);
    TvdxBarcodeGraphicMarker *m = qr.GraphicMarker();
    EXPECT_EQ(m->WidthLine(), 4);
    EXPECT_EQ(m->Distance(), 8);
    // 3 and 7 lie just under the smallest values allowed, and the fields stay at 4 and 8.
    m->SetWidthLine(3);
    m->SetDistance(7);
    EXPECT_EQ(m->WidthLine(), 4);
    EXPECT_EQ(m->Distance(), 8);
    m->SetShowGraphicMarker(true);
    EXPECT_EQ(qr.Width(), 108);
    EXPECT_EQ(qr.Height(), 108);
    // The mark lies beyond the symbol at the bottom-right.
    const QImage image = barcodeQRRender(qr, 0, 0);
    const QRect dark = darkBounds(image);
    // Without the marker the last dark pixel would be 83, as counting starts at 0.
    EXPECT_GT(dark.right(), 84);
    EXPECT_GT(dark.bottom(), 84);
    EXPECT_EQ(decodeOne(image).text, QStringLiteral("12345678"));
}

TEST(BarcodeQR, LogoCoversTheMiddle)
{
    TvdxBarcodeQR qr;
    qr.SetShowText(false);
    // The logo is 32 pixels square and centred: (84 - 32) / 2 = 26, and 26 + 32 = 58.
    const TRect r = qr.Logo()->PlacedRect(TRect(0, 0, 84, 84), 1, 1, 1);
    EXPECT_EQ(r, TRect(26, 26, 58, 58));
    // Red occurs nowhere in a black and white symbol, so the colour of a pixel tells whether the
    // logo covers it.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    TBitmap bmp;
    // The image is saved as a BMP in memory, because the bitmap is loaded from the bytes of an
    // image file.
    bmp.LoadFromBytes([&] {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        red.save(&buf, "BMP");
        return bytes;
    }());
    qr.Logo()->Logo()->SetGraphic(&bmp);
    const QImage image = barcodeQRRender(qr, 0, 0);
    // Right and bottom are exclusive: 57 is the last covered pixel and 58 the first one outside.
    EXPECT_EQ(image.pixelColor(26, 26), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(57, 57), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(58, 58), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(25, 25), QColor(Qt::red));
}

TEST(BarcodeQR, DecodesAtEverySizeRotationAndLevel)
{
    // The order has to match TQRErrorLevels, as the loop index is cast to that type and also picks
    // the name.
    const char *levelNames[] = {"L", "M", "Q", "H"};
    for (int level = 0; level < 4; ++level)
        for (int module : {2, 3, 4})
            for (int rotation : {0, 90, 180, 270}) {
                TvdxBarcodeQR qr;
                qr.SetShowText(false);
                qr.SetPixelSize(module);
                qr.SetRotation(rotation);
                qr.SetErrorLevels(TQRErrorLevels(level));
                qr.SetText(QStringLiteral("https://example.com/label?id=1234"));
                ASSERT_TRUE(qr.ErrorText().isEmpty());
                // The turned symbol is handed over as drawn, since a QR reader finds the
                // orientation by the three finder patterns.
                const QImage image = barcodeQRRender(qr);
                const ZxingResult d = decodeOne(image);
                EXPECT_EQ(d.text, QStringLiteral("https://example.com/label?id=1234"))
                    << "module " << module << " rotation " << rotation << " level " << level;
                // The level is read from the symbol itself, which shows that it was encoded and
                // not only stored.
                EXPECT_EQ(d.ecLevel, QString::fromLatin1(levelNames[level]));
            }
}

TEST(BarcodeQR, DecodesEveryEncoding)
{
    struct Case {
        const char16_t *text;
        TQRCodeEncoding enc;
        int codePage;
        const char16_t *expected;
        bool eci;
    };
    // An ECI is expected only under qrAuto, and there only with a code page or an &ECI marker in
    // the text; a forced encoding writes none. The marker itself is taken out: \"A&ECI26;\" leaves
    // just the A before the Cyrillic letters. The byte order mark of qrUTF8BOM is likewise absent
    // from the decoded text.
    const Case cases[] = {
        {u"0123456789012", qrNumeric, 0, u"0123456789012", false},
        {u"HELLO WORLD $%*+-./:", qrAlphanumeric, 0, u"HELLO WORLD $%*+-./:", false},
        {u"caf\u00e9 cr\u00e8me", qrISO88591, 0, u"caf\u00e9 cr\u00e8me", false},
        {u"\u041f\u0440\u0438\u0432\u0435\u0442 \u4e16\u754c", qrUTF8NoBOM, 0, u"\u041f\u0440\u0438\u0432\u0435\u0442 \u4e16\u754c", false},
        {u"\u041f\u0440\u0438\u0432\u0435\u0442", qrUTF8BOM, 0, u"\u041f\u0440\u0438\u0432\u0435\u0442", false},
        {u"\u65e5\u672c\u8a9e", qrShift_JIS, 0, u"\u65e5\u672c\u8a9e", false},
        {u"\u041f\u0440\u0438\u0432\u0435\u0442", qrAuto, 1251, u"\u041f\u0440\u0438\u0432\u0435\u0442", true},
        {u"A&ECI26;\u0416\u0417", qrAuto, 0, u"A\u0416\u0417", true},
        {u"&ECI25;\u4e16\u754c", qrAuto, 0, u"\u4e16\u754c", true},
        {u"lower case", qrAuto, 0, u"lower case", false},
    };
    for (const Case &c : cases) {
        TvdxBarcodeQR qr;
        qr.SetShowText(false);
        qr.SetEncoding(c.enc);
        qr.SetCodepage(c.codePage);
        qr.SetText(QString::fromUtf16(c.text));
        ASSERT_TRUE(qr.ErrorText().isEmpty()) << qr.ErrorText().toStdString();
        const ZxingResult d = decodeOne(barcodeQRRender(qr));
        EXPECT_EQ(d.text, QString::fromUtf16(c.expected)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(d.hasECI, c.eci) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(BarcodeQR, ErrorsBecomeTheErrorText)
{
    TvdxBarcodeQR qr;
    qr.SetEncoding(qrAlphanumeric);
    qr.SetText(QStringLiteral("lower"));
    // The message names the first character that does not fit, along with its code point; SetText
    // itself does not throw.
    EXPECT_EQ(qr.ErrorText(), QStringLiteral("Character \"l\" (U+006C) is not allowed in alphanumeric mode"));
    qr.SetText(QStringLiteral("UPPER"));
    EXPECT_TRUE(qr.ErrorText().isEmpty());
    // A setting that makes the current text impossible is reported too, and
    // the same text written again keeps the report.
    qr.SetEncoding(qrNumeric);
    EXPECT_FALSE(qr.ErrorText().isEmpty());
    qr.SetText(QStringLiteral("UPPER"));
    EXPECT_FALSE(qr.ErrorText().isEmpty());
    qr.SetErrorLevels(ecH);
    qr.SetEncoding(qrAuto);
    // The largest symbol at level H holds 3057 digits, so 3058 is the first length refused.
    qr.SetText(QString(3058, u'1'));
    EXPECT_EQ(qr.ErrorText(), QStringLiteral("Data too long for a QR Code at error correction level H"));
}

TEST(BarcodeQR, AssignCopiesEverythingAndEncodes)
{
    TvdxBarcodeQR src;
    // The values differ from the defaults, so a setting that Assign skipped would show. The
    // Cyrillic text makes the code page count in the matrix as well.
    src.SetCodepage(1251);
    src.SetErrorLevels(ecQ);
    src.SetText(QString::fromUtf16(u"\u0416\u0416\u0416"));
    src.GraphicMarker()->SetShowGraphicMarker(true);
    src.Logo()->SetWidth(20);
    TvdxBarcodeQR dst;
    dst.Assign(src);
    EXPECT_EQ(dst.Codepage(), 1251);
    EXPECT_EQ(dst.ErrorLevels(), ecQ);
    EXPECT_TRUE(dst.GraphicMarker()->ShowGraphicMarker());
    EXPECT_EQ(dst.Logo()->Width(), 20);
    // dst has had no SetText call: its matrix can only come from Assign.
    EXPECT_EQ(dst.Encoder().Matrix(), src.Encoder().Matrix());
    dst.SetShowText(false);
    const ZxingResult d = decodeOne(barcodeQRRender(dst));
    EXPECT_EQ(d.text, QString::fromUtf16(u"\u0416\u0416\u0416"));
}

TEST(BarcodeQR, MatrixEqualsZint)
{
    struct Case { QString text; TQRErrorLevels level; };
    // Each text suits one mode from end to end (digits, capitals or bytes), so the comparison does
    // not hang on where an encoder would switch modes. 7089 digits is the most a symbol can hold
    // at level L.
    const Case cases[] = {
        {QStringLiteral("12345678"), ecL},
        {QString(500, u'7'), ecH},
        {QStringLiteral("HELLO WORLD"), ecM},
        {QString(300, u'Q'), ecQ},
        {QStringLiteral("lower case bytes only"), ecQ},
        {QString(1200, u'x'), ecM},
        {QString(7089, u'3'), ecL},
    };
    for (const Case &c : cases) {
        TvdxQREncoder f;
        // The rows from zint are compared from the first module on, so the matrix must have no
        // border.
        f.SetQuietZone(0);
        f.SetErrorLevels(c.level);
        f.SetData(c.text);
        // Version and mask are dictated to zint from this encoder's own choice. The test therefore
        // covers data, error correction and placement, not which mask is picked. The level is
        // passed as 1 to 4, one above the enum value.
        const QStringList rows = zintDump({QStringLiteral("-b"), QStringLiteral("QRCODE"),
                                           QStringLiteral("--secure=%1").arg(int(c.level) + 1),
                                           QStringLiteral("--vers=%1").arg(f.Version()),
                                           QStringLiteral("--mask=%1").arg(f.MaskPattern()), QStringLiteral("-d"), c.text});
        if (rows.isEmpty())
            GTEST_SKIP() << "zint is not installed";
        const int size = f.Matrix().Columns();
        ASSERT_EQ(rows.size(), size) << c.text.left(20).toStdString();
        // Differences are counted and reported once per text, since the largest symbol has 177 *
        // 177 = 31329 modules.
        int differ = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differ += f.Matrix().Get(x, y) != (rows[y][x] == u'1');
        EXPECT_EQ(differ, 0) << c.text.left(20).toStdString() << " version " << f.Version();
    }
}

// The symbol is kept from one draw to the next; each setting that shapes it,
// changed after a draw, shows in the next one.
TEST(BarcodeQR, SettingChangedAfterADrawIsDrawn)
{
    const QString hello = QStringLiteral("HELLO-1");
    const QString cyrillic = QString::fromUtf16(u"\u0416\u0416\u0416");
    struct Case {
        const char *name;
        QString text; // before and (but for the text case) after the change
        std::function<void(TvdxBarcodeQR &)> change;
    };
    // Each change leaves the text encodable. The code page case needs Cyrillic letters, whose
    // bytes differ between UTF-8 and 1251.
    const Case cases[] = {
        {"text", hello, [](TvdxBarcodeQR &q) { q.SetText(QStringLiteral("OTHER-2")); }},
        {"error level", hello, [](TvdxBarcodeQR &q) { q.SetErrorLevels(ecH); }},
        {"encoding", hello, [](TvdxBarcodeQR &q) { q.SetEncoding(qrUTF8NoBOM); }},
        {"code page", cyrillic, [](TvdxBarcodeQR &q) { q.SetCodepage(1251); }},
        {"quiet zone", hello, [](TvdxBarcodeQR &q) { q.SetQRQuietZone(4); }},
    };
    for (const Case &c : cases) {
        TvdxBarcodeQR qr;
        qr.SetShowText(false);
        qr.SetText(c.text);
        const QImage first = barcodeQRRender(qr);
        EXPECT_EQ(decodeOne(first).text, c.text) << c.name;
        // A copy, taken before the change, since the encoder's own matrix may be replaced by it.
        const T2DBooleanArray before = qr.Encoder().Matrix();
        const int widthBefore = qr.Width();
        // The same text again keeps the symbol.
        qr.SetText(c.text);
        EXPECT_EQ(barcodeQRRender(qr), first) << c.name;
        c.change(qr);
        const QImage second = barcodeQRRender(qr);
        EXPECT_TRUE(qr.ErrorText().isEmpty()) << c.name;
        // Compared with qr.Text(), not c.text, because the first case changes the text itself.
        EXPECT_EQ(decodeOne(second).text, qr.Text()) << c.name;
        // A changed quiet zone may show in the width alone, so either difference is enough.
        EXPECT_TRUE(qr.Encoder().Matrix() != before || qr.Width() != widthBefore) << c.name;
        EXPECT_NE(second, first) << c.name;
    }
}

// Labels that repeat a text take the symbol drawn for it before, modules
// placed, and draw it as a symbol made anew would be; a text under other
// settings gets its own.
TEST(BarcodeQR, ARepeatedTextTakesTheSymbolPlacedBefore)
{
    // No other test may draw this text at these levels: the placed symbols are shared between
    // objects, and the first check below expects that none exists yet.
    const QString url = QStringLiteral("https://example.org/s/repeated");
    const auto made = [&](TQRErrorLevels level) {
        auto qr = std::make_unique<TvdxBarcodeQR>();
        qr->SetShowText(false);
        qr->SetErrorLevels(level);
        qr->SetText(url);
        return qr;
    };
    const auto first = made(ecL);
    // Setting the text does not place the modules; the draw on the next line does, and makes the
    // symbol available to others.
    EXPECT_FALSE(first->Encoder().Placed());
    const QImage drawn = barcodeQRRender(*first);
    EXPECT_EQ(decodeOne(drawn).text, url);

    const auto again = made(ecL);
    // Already placed before this object has drawn anything, so the symbol came from the first one.
    EXPECT_TRUE(again->Encoder().Placed());
    EXPECT_EQ(barcodeQRRender(*again), drawn);

    const auto other = made(ecH);
    EXPECT_FALSE(other->Encoder().Placed());
    // An encoder used on its own serves as the reference. It gets the same quiet zone and level,
    // so the matrices can differ only if the level H object had been given the symbol of level L.
    TvdxQREncoder fresh;
    fresh.SetQuietZone(other->Encoder().QuietZone());
    fresh.SetErrorLevels(ecH);
    fresh.SetData(url);
    EXPECT_TRUE(other->Encoder().Matrix() == fresh.Matrix());
    EXPECT_NE(barcodeQRRender(*other), drawn);
}
