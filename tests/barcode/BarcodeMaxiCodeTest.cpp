/*
 * Three layers are exercised here. TMaxiCodeImpl is checked directly for codewords, capacity and
 * grid, TvdxBarcodeMaxiCode for its settings, error texts and drawing, and TvdxBarcode2DView for
 * loading and saving through TvdxXMLSerializer. Drawn symbols go through barcodeMaxiCodeRender
 * into ZxingDecode, while the bare grid is compared with what zint prints. RenderCount tells how
 * often an object has encoded, which is how the tests see needless work. Refusals show up as a
 * thrown Exception, as ErrorText, or as both, depending on the layer and the call.
 */
#include "Barcode2DTestUtil.h"
#include "common/ZxingDecode.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxMaxiCodeImpl.h"
#include "barcode/vdxMaxiCodeProperties.h"
#include "core/vdxXMLSerializer.h"

#include <gtest/gtest.h>

#include <QTransform>

namespace {

// Plain owner handed to the serializer and to the views as their parent component.
class BarcodeMaxiCodeRoot : public TvdComponent {
public:
    BarcodeMaxiCodeRoot() = default;
};

// Draws at scale 1 with the same white margin on all four sides, so the reader gets a quiet zone
// around the symbol. The canvas size comes from Width() and Height(), which therefore have to
// match what is drawn.
QImage barcodeMaxiCodeRender(TvdxBarcode2DBase &e, int margin)
{
    QImage image(e.Width() + 2 * margin, e.Height() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    e.Draw2DBarcode(canvas, 1, 1, margin, margin);
    return image;
}

TMaxiCodeImpl barcodeMaxiCodeEncoded(const QByteArray &text, int mode = 4)
{
    TMaxiCodeImpl m;
    m.Encode(text, mode);
    return m;
}

// Runs f and returns the text of the Exception it throws. A null string means that nothing was
// thrown, so isEmpty() on the result stands for success. Exceptions of other types are not caught
// and fail the test.
QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(MaxiCode, RasterSizeAndRendering)
{
    TvdxBarcodeMaxiCode m;
    m.SetShowText(false);
    EXPECT_EQ(m.Encoder().Width(), 182);
    EXPECT_EQ(m.Encoder().Height(), 182);
    EXPECT_EQ(m.Width(), 182);
    EXPECT_EQ(m.Height(), 182);
    EXPECT_EQ(m.Mode(), 4);
    // The bull's-eye centre is white, its innermost ring black.
    const int cx = int(35.76 * 2.47), cy = int(35.6 * 2.47);
    // cx is int(88.33) = 88 and cy is int(87.93) = 87. GetIsBlack takes the row first, then the
    // column. The ring is probed int(5.85) = 5 pixels further right, at column 93 of the same row.
    EXPECT_FALSE(m.Encoder().GetIsBlack(cy, cx));
    EXPECT_TRUE(m.Encoder().GetIsBlack(cy, cx + int(2.37 * 2.47)));

    const int before = m.Encoder().RenderCount();
    // Writing the text it already has must not encode again; a different text costs exactly one
    // more encoding.
    m.SetText(m.Text());
    EXPECT_EQ(m.Encoder().RenderCount(), before);
    m.SetText(QStringLiteral("OTHER"));
    EXPECT_EQ(m.Encoder().RenderCount(), before + 1);
}

// The default text's symbol is made only when it is asked for: an object
// that gets its mode and text first encodes once, and draws the symbol an
// object that drew the default first draws.
TEST(MaxiCode, EncodesOnlyTheTextItIsGiven)
{
    for (int mode : {4, 5, 6}) {
        TvdxBarcodeMaxiCode m;
        m.SetMode(mode);
        m.SetText(QStringLiteral("OWN TEXT 42"));
        EXPECT_TRUE(m.ErrorText().isEmpty()) << mode;
        // A count of 1 shows that neither the constructor nor SetMode encoded the default text on
        // the way.
        EXPECT_EQ(m.Encoder().RenderCount(), 1) << mode;

        TvdxBarcodeMaxiCode drawnFirst;
        // Asking for the width forces the default symbol into being, so the mode and text below
        // act on an object that has already encoded. Both paths must end in the same image.
        EXPECT_EQ(drawnFirst.Width(), 182);
        drawnFirst.SetMode(mode);
        drawnFirst.SetText(QStringLiteral("OWN TEXT 42"));
        EXPECT_EQ(m.Image(), drawnFirst.Image()) << mode;
        EXPECT_EQ(m.Encoder().Mode(), mode);
    }
    // Asked before any text, the default text is there in the mode set.
    TvdxBarcodeMaxiCode fresh;
    fresh.SetMode(6);
    EXPECT_EQ(fresh.Encoder().Mode(), 6);
    EXPECT_EQ(fresh.Encoder().Data(), fresh.Text());
    EXPECT_EQ(fresh.Encoder().RenderCount(), 1);

    // A template's object: loaded, drawn and read back with one encoding.
    BarcodeMaxiCodeRoot root;
    TvdxXMLSerializer r;
    // The cast gives null if the string built nothing or built another class, hence the ASSERT
    // before v is used.
    auto *v = qobject_cast<TvdxBarcode2DView *>(r.ReadComponentStr(
        &root, QStringLiteral("TvdxBarcode2DView BarType=\"bcCodeMaxiCode\" BarProperties.Mode=\"5\" "
                              "Text=\"LOADED 5\" ShowText=\"False\"")));
    ASSERT_NE(v, nullptr);
    auto *engine = dynamic_cast<TvdxBarcodeMaxiCode *>(v->Engine());
    ASSERT_NE(engine, nullptr);
    const QImage image = barcodeMaxiCodeRender(*engine, 20);
    EXPECT_EQ(engine->Encoder().RenderCount(), 1);
    const QList<ZxingResult> d = ZxingDecode(image);
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.first().text, QStringLiteral("LOADED 5"));
}

TEST(MaxiCode, CodewordsAndLimits)
{
    // Nine digits become NS and five codewords; eight stay characters.
    const TMaxiCodeImpl nine = barcodeMaxiCodeEncoded("123456789");
    // Codeword 0 holds the mode, so data starts at index 1. The processed length of 6 is the NS
    // codeword plus the five that carry the number.
    EXPECT_EQ(nine.Codewords()[1], 31);
    EXPECT_EQ(nine.ProcessedLength(), 6);
    // Nine digits stay below 2^30, so they fit five codewords of six bits, highest bits first:
    // 123456789 gives 7, 22, 60, 52, 21 at indexes 2 to 6.
    const int v = 123456789;
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(nine.Codewords()[size_t(2 + j)], (v >> (6 * (4 - j))) & 63);
    const TMaxiCodeImpl eight = barcodeMaxiCodeEncoded("12345678");
    // 49 is the code of the character '1': with eight digits each one takes a codeword of its own.
    EXPECT_EQ(eight.Codewords()[1], 49);
    EXPECT_EQ(eight.ProcessedLength(), 8);
    EXPECT_EQ(barcodeMaxiCodeEncoded("ABC").Codewords()[0], 4);
    EXPECT_EQ(barcodeMaxiCodeEncoded("ABC", 6).Codewords()[0], 6);

    // In mode 4, 93 letters fit and the 94th is refused, with the same message that 139 letters
    // get. Mode 5 has less room: it already refuses 80.
    EXPECT_EQ(message([] { barcodeMaxiCodeEncoded(QByteArray(139, 'A')); }), QStringLiteral("Input data too long"));
    EXPECT_TRUE(message([] { barcodeMaxiCodeEncoded(QByteArray(93, 'A')); }).isEmpty());
    EXPECT_EQ(message([] { barcodeMaxiCodeEncoded(QByteArray(94, 'A')); }), QStringLiteral("Input data too long"));
    EXPECT_EQ(message([] { barcodeMaxiCodeEncoded(QByteArray(80, 'A'), 5); }), QStringLiteral("Input data too long"));
    EXPECT_EQ(message([] { barcodeMaxiCodeEncoded("ABC", 2); }), QStringLiteral("Invalid Primary String"));
    // The structured append total is checked by its setter, before anything is encoded.
    TMaxiCodeImpl m;
    EXPECT_EQ(message([&] { m.SetStructuredAppendTotal(9); }),
              QStringLiteral("Invalid MaxiCode structured append total: 9"));
}

TEST(MaxiCode, ModeErrors)
{
    TvdxBarcodeMaxiCode m;
    // Taken before the bad mode is set, so that the symbol in hand can be compared after the
    // refusal.
    const std::vector<std::uint8_t> before = m.Image();
    // SetMode throws on a refused mode but still leaves its marks: the value is kept, ErrorText is
    // filled and the last good image stays. SetText, in contrast, reports through ErrorText alone,
    // which is why its calls below are not wrapped in message().
    EXPECT_EQ(message([&] { m.SetMode(7); }), QStringLiteral("Invalid MaxiCode mode: 7"));
    EXPECT_EQ(m.Mode(), 7); // kept for the template
    EXPECT_EQ(m.ErrorText(), QStringLiteral("Invalid MaxiCode mode: 7"));
    EXPECT_EQ(m.Image(), before);
    m.SetText(QStringLiteral("STILL REFUSED"));
    EXPECT_EQ(m.ErrorText(), QStringLiteral("Invalid MaxiCode mode: 7"));
    // A valid mode encodes the current text anew and clears the error without another SetText.
    m.SetMode(5);
    EXPECT_TRUE(m.ErrorText().isEmpty());
    EXPECT_EQ(message([&] { m.SetMode(2); }), QStringLiteral("Invalid Primary String"));
    m.SetText(QStringLiteral("NO PRIMARY"));
    EXPECT_EQ(m.ErrorText(), QStringLiteral("Invalid Primary String"));
    // The same text a second time must keep the error; a shortcut for unchanged text may not
    // report success.
    m.SetText(QStringLiteral("NO PRIMARY"));
    EXPECT_EQ(m.ErrorText(), QStringLiteral("Invalid Primary String"));
    m.SetMode(4);
    EXPECT_TRUE(m.ErrorText().isEmpty());
    m.SetText(QString(139, u'A'));
    EXPECT_EQ(m.ErrorText(), QStringLiteral("Input data too long"));
}

TEST(MaxiCode, GridEqualsZintInMode4)
{
    // The texts mix digit runs on both sides of the nine digit limit: eight digits alone, 21
    // digits (two nines and three over), ten digits between words, and short runs broken by
    // punctuation.
    const char *texts[] = {"12345678", "HELLO WORLD 2024", "123456789012345678901", "ACME 1234567890 X",
                           "PARCEL 12/34 NO. 5"};
    for (const char *t : texts) {
        const QStringList rows =
            zintDump({QStringLiteral("-b"), QStringLiteral("MAXICODE"), QStringLiteral("--mode=4"),
                      QStringLiteral("-d"), QString::fromLatin1(t)});
        if (rows.isEmpty())
            GTEST_SKIP() << "zint is not installed";
        // Checked first because the loop indexes rows directly; the grid is 33 rows of 30 modules.
        ASSERT_EQ(rows.size(), 33);
        const TMaxiCodeImpl m = barcodeMaxiCodeEncoded(t);
        for (int r = 0; r < 33; ++r)
            for (int c = 0; c < 30; ++c)
                EXPECT_EQ(m.Grid(r, c), rows[r][c] == u'1') << t << " row " << r << " col " << c;
    }
}

TEST(MaxiCode, DecodesAtEverySizeAndRotation)
{
    // The set covers a long digit run, mixed case, accented Latin-1 letters, control characters,
    // and a message whose fields are split by the separators 1e and 1d.
    const QString texts[] = {
        QStringLiteral("1234567890123456789"),
        QStringLiteral("Vendari MaxiCode, mixed Case text: 42/7"),
        QString::fromUtf16(u"Gr\u00fc\u00dfe \u00e0 \u00e9t\u00e9 \u00c0\u00c9\u00c8\u00ca and back"),
        QString::fromLatin1("bin\x01\x02\x7f\x1b end"),
        QStringLiteral("[)>\u001e01\u001d96123456789\u001dUPSN\u001e\u0004"),
    };
    for (const QString &text : texts)
        for (int module : {2, 3, 4})
            for (int rotation : {0, 90, 180, 270}) {
                TvdxBarcodeMaxiCode m;
                m.SetShowText(false);
                // Module width and height are kept equal. The margin used for drawing grows with
                // them: 20, 30 and 40 pixels for sizes 2, 3 and 4.
                m.SetPixelWidth(module);
                m.SetPixelHeight(module);
                m.SetRotation(rotation);
                m.SetText(text);
                ASSERT_TRUE(m.ErrorText().isEmpty()) << m.ErrorText().toStdString();
                // zxing-cpp 1.4 reads MaxiCode upright only: the turned
                // drawing (counter-clockwise) is turned back first.
                const QImage image = barcodeMaxiCodeRender(m, 10 * module).transformed(QTransform().rotate(rotation));
                const QList<ZxingResult> d = ZxingDecode(image);
                // EXPECT together with the check below lets the remaining sizes and rotations run
                // when one of them is not read.
                EXPECT_EQ(d.size(), 1) << text.toStdString() << " module " << module << " rotation " << rotation;
                if (d.size() == 1) {
                    EXPECT_EQ(d.first().format, QStringLiteral("MaxiCode"));
                    EXPECT_EQ(d.first().text, text) << "module " << module << " rotation " << rotation;
                }
            }
}

TEST(MaxiCode, TemplateRoundTripAndBadModes)
{
    BarcodeMaxiCodeRoot root;
    TvdxXMLSerializer s;
    auto *v = new TvdxBarcode2DView(&root);
    // The type is set first because the casts of Engine() and BarProperties() below expect the
    // MaxiCode classes.
    v->SetBarType(bcCodeMaxiCode);
    ASSERT_TRUE(dynamic_cast<TvdxBarcodeMaxiCode *>(v->Engine()) != nullptr) << v->ErrorText().toStdString() << " type " << int(v->BarType());
    auto *p = qobject_cast<TvdxMaxiCodeProperties *>(v->BarProperties());
    ASSERT_NE(p, nullptr);
    p->SetMode(5);
    v->SetText(QStringLiteral("MODE FIVE"));
    const QString text = s.WriteComponentStr(v);
    EXPECT_TRUE(text.contains(QStringLiteral("BarProperties.Mode=\"5\""))) << text.toStdString();
    auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, text));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(s.Errors().isEmpty());
    EXPECT_EQ(qobject_cast<TvdxMaxiCodeProperties *>(c->BarProperties())->Mode(), 5);
    // Writing the copy must give the same string, which catches a property lost on loading or
    // written in another form.
    EXPECT_EQ(s.WriteComponentStr(c), text);

    struct Case {
        const char *mode, *error;
    } cases[] = {{"2", "Invalid Primary String"}, {"3", "Invalid Primary String"}, {"7", "Invalid MaxiCode mode: 7"},
                 {"-1", "Invalid MaxiCode mode: -1"}};
    // A refused mode must not stop the load. The component is still returned, Text and Rotation,
    // which follow the mode in the string, are applied, and the bad value itself is kept and
    // written back, so a template does not change by being opened and saved.
    for (const Case &k : cases) {
        TvdxXMLSerializer r;
        auto *b = qobject_cast<TvdxBarcode2DView *>(r.ReadComponentStr(
            &root, QStringLiteral("TvdxBarcode2DView BarType=\"bcCodeMaxiCode\" BarProperties.Mode=\"%1\" "
                                  "Text=\"LOADED\" Rotation=\"90\"")
                       .arg(QLatin1String(k.mode))));
        ASSERT_NE(b, nullptr) << k.mode;
        EXPECT_EQ(b->ErrorText(), QString::fromLatin1(k.error)) << k.mode;
        EXPECT_EQ(b->Text(), QStringLiteral("LOADED"));
        EXPECT_EQ(b->Rotation(), 90);
        EXPECT_EQ(qobject_cast<TvdxMaxiCodeProperties *>(b->BarProperties())->Mode(), QByteArray(k.mode).toInt());
        EXPECT_TRUE(r.WriteComponentStr(b).contains(QStringLiteral("BarProperties.Mode=\"%1\"").arg(k.mode)));
    }
}
