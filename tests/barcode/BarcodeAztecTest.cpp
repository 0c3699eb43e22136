/*
 * Checks Aztec encoding at three levels: the bit stream and matrix of the plain encoder, the
 * barcode engine that draws it, and the view and property objects that carry its settings. Encoder
 * cases compare exact bit counts, sizes and error texts. Decoding cases set a text on the engine,
 * paint the symbol onto a white image and hand it to ZxingDecode, so encoding and drawing are
 * judged together by a separate reader. Errors surface differently by level: the encoder throws,
 * while the engine's SetText leaves the message in ErrorText. The last test writes a view to XML
 * and reads it back.
 */
#include "Barcode2DTestUtil.h"
#include "common/ZxingDecode.h"
#include "barcode/vdxAztecProperties.h"
#include "barcode/vdxBarcode2DView.h"
#include "core/vdxXMLSerializer.h"

#include <gtest/gtest.h>

using AztecEncoder = vdxAztec::TEncoder;

namespace {

// The white border comes from making the image larger than the symbol by twice the margin and
// drawing from (margin, margin). The default 40 pixels are ten modules at the engine's default
// module size of 4; callers with another size pass four modules' worth.
QImage render(TvdxBarcode2DBase &e, int margin = 40)
{
    QImage image(e.Width() + 2 * margin, e.Height() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    e.Draw2DBarcode(canvas, 1, 1, margin, margin);
    return image;
}

// A fresh encoder for each call, so no result depends on an earlier one. The 0 for layers leaves
// the symbol size to the encoder; percent is the share of check bits.
AztecEncoder encoded(const QByteArray &data, int percent = 33)
{
    AztecEncoder e;
    e.Encode(data, percent, 0);
    return e;
}

QString latin1Text(const QByteArray &b) { return QString::fromLatin1(b); }

class BarcodeAztecRoot : public TvdComponent {
public:
    BarcodeAztecRoot() = default;
};

} // namespace

TEST(AztecEncoder, StreamLengthsAndSizes)
{
    // A latch or shift costs 5 bits, so the first case is 5 + 8 * 4 = 37 and "A.B" is 5 + (5 + 5)
    // + 5 = 20.
    struct Case {
        QByteArray text;
        int bits;
    } cases[] = {
        {"12345678", 37},               // latch to DIGIT, eight 4-bit digits
        {"ABC", 15},                    // upper mode from the start
        {"ABCdef", 5 * 3 + 5 + 5 * 3},  // one latch to LOWER, no shifts
        {"A. B", 5 + 10 + 5},           // ". " is one Punct code behind a shift
        {"A.B", 5 + 10 + 5},            // a lone full stop is a shift too
    };
    for (const Case &c : cases)
        EXPECT_EQ(encoded(c.text).StreamBits(), c.bits) << c.text.constData();

    // The 12 is 33 percent of 37 bits with the fraction dropped, and the 11 is the reserve that
    // stays even at 0 percent.
    const AztecEncoder e = encoded("12345678");
    EXPECT_TRUE(e.Compact());
    EXPECT_EQ(e.Layers(), 1);
    EXPECT_EQ(e.MatrixSize(), 15); // 37 bits + 12 + 11 = 60 needed
}

TEST(AztecEncoder, BinaryRunHeaders)
{
    // Short header 10 bits per 31 bytes up to 62, then one 21-bit long header.
    for (int n : {1, 31, 32, 62, 63, 100}) {
        const QByteArray run(n, char(0xE9));
        // Two short headers cost 20 bits, one less than the long one, so 32 bytes give 20 + 256 =
        // 276 bits. At 63 bytes a third short header would make 30, and the long one wins: 21 +
        // 504 = 525.
        const int header = n <= 31 ? 10 : n <= 62 ? 20 : 21;
        EXPECT_EQ(encoded(run).StreamBits(), header + 8 * n) << n;
    }
    // A run closes at 2,078 bytes; the next byte opens another.
    EXPECT_EQ(encoded(QByteArray(2078, char(0xE9)), 5).StreamBits(), 21 + 8 * 2078);
    // The 22 bytes left over fit a short header: 21 + 16,624 + 10 + 176 = 16,831 bits. The share
    // is 5 percent here because 33 percent on top would pass the 19,968 bits of the largest Aztec
    // symbol.
    EXPECT_EQ(encoded(QByteArray(2100, char(0xE9)), 5).StreamBits(), 21 + 8 * 2078 + 10 + 8 * 22);
}

// Latin-1 bytes for the encoder: one question mark for each character
// outside it, a surrogate pair or a lone surrogate alike.
TEST(AztecEncoder, Latin1BytesOfAText)
{
    // In the case with the unpaired high surrogate, the z also ends the hex escape. A digit or a
    // letter from a to f in its place would be read as part of the code unit.
    const struct {
        const char16_t *text;
        QByteArray bytes;
    } cases[] = {
        {u"", ""},
        {u"Ab 1", "Ab 1"},
        {u"\u00e9\u00ff\u0100\u20ac", "\xe9\xff??"},
        {u"x\U0001F600y", "x?y"},
        {u"\xd83dz", "?z"},   // high surrogate without its pair
        {u"z\xde00", "z?"},   // low surrogate alone
        {u"\xd83d", "?"},     // high surrogate at the end
    };
    for (const auto &c : cases)
        EXPECT_EQ(TAztecEncoder::ToLatin1(QString::fromUtf16(c.text)), c.bytes) << QString::fromUtf16(c.text).toStdString();
}

TEST(AztecEncoder, SizeErrorsAndEmptyText)
{
    AztecEncoder e;
    try {
        // 4,000 bytes are 32,000 bits before any header, too many for the largest symbol. FAIL
        // ends the test if nothing is thrown.
        e.Encode(QByteArray(4000, char(0xE9)), 33, 0);
        FAIL() << "no error";
    } catch (const Exception &x) {
        EXPECT_EQ(x.message(), QStringLiteral("Data too large for an Aztec code"));
    }
    // A bound before the search: texts far past any symbol fail fast.
    EXPECT_THROW(e.Encode(QByteArray(200000, 'A'), 0, 0), Exception);
    try {
        e.Encode("12345678", 0, -5);
        FAIL() << "no error";
    } catch (const Exception &x) {
        EXPECT_EQ(x.message(), QStringLiteral("Illegal value -5 for layers"));
    }
    // 300 letters take 1,500 bits in upper mode. With the layers fixed, the encoder throws when
    // they don't fit and doesn't move to a larger symbol.
    EXPECT_THROW(e.Encode(QByteArray(300, 'A'), 0, -1), Exception);

    // Negative shares count as 0; 0 still reserves 11 bits.
    EXPECT_EQ(encoded("HELLO WORLD", -50).Matrix(), encoded("HELLO WORLD", 0).Matrix());

    TAztecEncoder f;
    f.SetData(QString());
    // An empty text gives the smallest symbol, not an error.
    EXPECT_EQ(f.MatrixSize(), 15);
}

TEST(BarcodeAztec, EngineDefaultsAndMessages)
{
    TvdxBarcodeAztec a;
    a.SetShowText(false);
    // 15 modules of 4 pixels: the engine's size includes no quiet zone, so render has to add one.
    EXPECT_EQ(a.Width(), 60);
    EXPECT_EQ(a.Height(), 60);
    EXPECT_EQ(a.MinECCPercent(), 33);
    EXPECT_EQ(a.PixelSize(), 4);

    a.SetMinECCPercent(100);
    EXPECT_EQ(a.Encoder().MatrixSize(), 15);
    // A refused share throws out of the setter, and the encoder still holds a 15-module symbol
    // afterwards.
    EXPECT_THROW(a.SetMinECCPercent(100000000), Exception);
    EXPECT_EQ(a.Encoder().MatrixSize(), 15);
    a.SetMinECCPercent(33);

    // Kept to show that a text that is too long sets ErrorText but leaves the picture as it was.
    // The next text that fits clears the message.
    const auto before = a.VectorPrimitives();
    a.SetText(QString(3000, u'\u00e9'));
    EXPECT_EQ(a.ErrorText(), QStringLiteral("Data too large for an Aztec code"));
    EXPECT_EQ(a.VectorPrimitives(), before);
    a.SetText(QStringLiteral("OK"));
    EXPECT_TRUE(a.ErrorText().isEmpty());
}

TEST(BarcodeAztec, DecodesAtEverySizeAndRotation)
{
    // 85 byte values from 1 to 253 in steps of 3, so control characters, ASCII and the upper half
    // of Latin-1 meet in one text.
    QByteArray binary;
    for (int i = 1; i < 256; i += 3)
        binary.append(char(i));
    const QString texts[] = {
        QStringLiteral("12345678901234567890"),
        QStringLiteral("Vendari label printer, Aztec: Mixed CASE text. 42"),
        QString::fromUtf16(u"Gr\u00fc\u00dfe aus K\u00f6ln \u00e0 \u00e9t\u00e9"),
        latin1Text(binary),
        QStringLiteral("(01)09501101530003(17)251231(10)AB-123"),
        QString(200, u'x') + QStringLiteral("1234567890") + QString(150, u'\u00f8'), // full-range
    };
    for (const QString &text : texts)
        for (int module : {2, 3, 4})
            for (int rotation : {0, 90, 180, 270}) {
                TvdxBarcodeAztec a;
                a.SetShowText(false);
                a.SetPixelSize(module);
                a.SetRotation(rotation);
                a.SetText(text);
                ASSERT_TRUE(a.ErrorText().isEmpty()) << a.ErrorText().toStdString();
                const QList<ZxingResult> d = ZxingDecode(render(a, 4 * module));
                // Asserted, not just expected, because first() below needs a list that isn't
                // empty.
                ASSERT_EQ(d.size(), 1) << text.left(20).toStdString() << " module " << module << " rot " << rotation;
                EXPECT_EQ(d.first().format, QStringLiteral("Aztec"));
                EXPECT_EQ(d.first().text, text) << "module " << module << " rotation " << rotation;
            }
}

// A binary run longer than one header can count (2,078 bytes) goes on in a
// second run, and readers join them.
TEST(BarcodeAztec, DecodesABinaryRunPastItsLongestHeader)
{
    QByteArray bytes;
    // 37 and 128 share no factor, so the bytes pass through all 128 values from 0x80 to 0xFF
    // before one repeats (0x80, 0xA5, 0xCA and so on). None has a code in the text modes, so the
    // text stays binary throughout.
    for (int i = 0; i < 2100; ++i)
        bytes.append(char(0x80 + (i * 37) % 128));
    TvdxBarcodeAztec a;
    a.SetShowText(false);
    a.SetPixelSize(2);
    // Needed for the size: these 2,100 bytes take 16,831 bits, which leaves too little room for
    // the default 33 percent.
    a.SetMinECCPercent(5);
    a.SetText(latin1Text(bytes));
    ASSERT_TRUE(a.ErrorText().isEmpty()) << a.ErrorText().toStdString();
    const QList<ZxingResult> d = ZxingDecode(render(a, 8));
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.first().text, latin1Text(bytes));
}

TEST(BarcodeAztec, EmptyTextIsAValidSymbol)
{
    TvdxBarcodeAztec a;
    a.SetShowText(false);
    a.SetText(QString());
    EXPECT_TRUE(a.ErrorText().isEmpty());
    const TAztecEncoder &e = a.Encoder();
    ASSERT_EQ(e.MatrixSize(), 15);
    // One layer, one message word: the 28-bit mode message is all zeros
    // (check words of zeros are zeros), not a word count of 64.
    const int c = 7;
    // The mode message lies five modules from the centre, seven modules to a side: with c = 7 the
    // running coordinate goes from 4 to 10 and the fixed one is 2 or 12. The word count is stored
    // less one in six bits, so a count of 0 would wrap to 63 and darken modules here.
    for (int k = 0; k < 7; ++k) {
        EXPECT_FALSE(e.GetMatrix(c - 3 + k, c - 5)) << k;
        EXPECT_FALSE(e.GetMatrix(c + 5, c - 3 + k)) << k;
        EXPECT_FALSE(e.GetMatrix(c - 3 + k, c + 5)) << k;
        EXPECT_FALSE(e.GetMatrix(c - 5, c - 3 + k)) << k;
    }
    // The same layout with one character reads back.
    a.SetText(QStringLiteral("."));
    const QList<ZxingResult> d = ZxingDecode(render(a));
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.first().text, QStringLiteral("."));
}

TEST(BarcodeAztec, AssignCopiesSettingsAndEncodesTheCopiedText)
{
    TvdxBarcodeAztec src;
    src.SetPixelSize(3);
    src.SetMinECCPercent(80);
    src.SetText(QStringLiteral("Copied text"));
    TvdxBarcodeAztec dst;
    dst.SetShowText(false);
    dst.Assign(src);
    EXPECT_EQ(dst.PixelSize(), 3);
    EXPECT_EQ(dst.MinECCPercent(), 80);
    // Equal matrices show that Assign also encodes, since dst was never given a text of its own.
    EXPECT_EQ(dst.Encoder().Matrix(), src.Encoder().Matrix());
    const QList<ZxingResult> d = ZxingDecode(render(dst, 12));
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.first().text, QStringLiteral("Copied text"));

    // SetWhose ties a property object to an engine, so assigning q to p carries the share from
    // other to dst: 80 becomes 50.
    TvdxAztecProperties p, q;
    TvdxBarcodeAztec other;
    p.SetWhose(&dst);
    q.SetWhose(&other);
    other.SetMinECCPercent(50);
    p.Assign(&q);
    EXPECT_EQ(dst.MinECCPercent(), 50);
}

TEST(BarcodeAztec, TemplateRoundTrip)
{
    BarcodeAztecRoot root;
    TvdxXMLSerializer s;
    auto *v = new TvdxBarcode2DView(&root);
    v->SetBarType(bcCodeAztec);
    // The class of BarProperties goes with the bar type, so the type is set first. qobject_cast
    // gives null for another class, and the assert then stops the test before p is used.
    auto *p = qobject_cast<TvdxAztecProperties *>(v->BarProperties());
    ASSERT_NE(p, nullptr);
    p->SetMinECCPercent(50);
    p->SetPixelSize(3);
    v->SetText(QStringLiteral("Aztec in a template"));
    const QString text = s.WriteComponentStr(v);
    EXPECT_TRUE(text.contains(QStringLiteral("BarProperties.MinECCPercent=\"50\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BarProperties.PixelSize=\"3\""))) << text.toStdString();
    auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, text));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join(u'\n').toStdString();
    auto *q = qobject_cast<TvdxAztecProperties *>(c->BarProperties());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->MinECCPercent(), 50);
    EXPECT_EQ(q->PixelSize(), 3);
    EXPECT_EQ(c->Text(), v->Text());
    // Writing the copy again must give the same string, which also catches a written property that
    // was lost in reading and isn't compared above.
    EXPECT_EQ(s.WriteComponentStr(c), text);
}
