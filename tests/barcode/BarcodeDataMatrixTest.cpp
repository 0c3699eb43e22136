/*
 * Checks Data Matrix encoding from codewords to drawn symbol. Some tests compare data codewords,
 * chosen sizes and messages with known values; others draw the symbol and have it read back by
 * ZxingDecode or by the external dmtxread program, or compare its modules with a zint dump. The
 * engine encodes again when a setting or the text changes, so tests read the result straight after
 * a setter. Since the engine draws no margin, images for the readers go through one helper that
 * adds it.
 */
#include "Barcode2DTestUtil.h"
#include "barcode/vdxBarcodeDataMatrix.h"
#include "common/ZxingDecode.h"
#include "common/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using E = DatamatrixEncoding;

// The symbol with a light margin of five modules: the engine draws none.
QImage barcodeDataMatrixRender(TvdxBarcodeDataMatrix &e, double scale = 1.0)
{
    const int margin = 5 * e.PixelSize();
    // Sized to the symbol: the reader looks for it from the middle.
    const bool turned = e.Rotation() == 90 || e.Rotation() == 270;
    // A quarter turn swaps the sides, so the drawn width is then the engine's height. The margin
    // isn't scaled: at scale 0.5 its five modules become ten of the smaller ones.
    const int w = int((turned ? e.Height() : e.Width()) * scale), h = int((turned ? e.Width() : e.Height()) * scale);
    QImage image(w + 2 * margin, h + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    e.Draw2DBarcode(canvas, scale, scale, margin, margin);
    return image;
}

// Codewords holds the data first and the check words after it, so the front DataCodewords entries
// are the encoded text with its pads. The result is a copy and survives the next SetText.
Bytes data(const TvdxBarcodeDataMatrix &e)
{
    return {e.Codewords().begin(), e.Codewords().begin() + e.DataCodewords()};
}

// dmtxread's text for the engine drawn with a margin, or a null string when
// dmtxread is missing.
QString dmtxRead(TvdxBarcodeDataMatrix &e)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("dmtxread"));
    if (tool.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dm.png"));
    barcodeDataMatrixRender(e).save(file);
    QProcess p;
    // The -n option ends the output with a newline, and -m stops the search after 2,000
    // milliseconds.
    p.start(tool, {QStringLiteral("-n"), QStringLiteral("-m"), QStringLiteral("2000"), file});
    p.waitForFinished(vdtest::kEventDeadlineMs);
    QString out = QString::fromLatin1(p.readAllStandardOutput());
    // Takes off the one newline that -n added; a newline belonging to the text itself would stay.
    if (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

} // namespace

TEST(BarcodeDataMatrix, CodewordExamples)
{
    TvdxBarcodeDataMatrix e;
    EXPECT_TRUE(e.ErrorText().isEmpty());
    // A digit pair is stored as its value plus 130, so the default text gives 12 + 130 = 142, then
    // 164, 186 and 208. The 129 is the pad that fills the fifth place of a 12x12 symbol.
    EXPECT_EQ(data(e), (Bytes{142, 164, 186, 208, 129}));
    EXPECT_EQ(e.UsedSize(), DatamatrixSymbolSize::Size12x12);
    EXPECT_EQ(e.SymbolRows(), 12);
    EXPECT_EQ(e.PixelSize(), 4);

    e.SetText(QString());
    EXPECT_EQ(e.UsedSize(), DatamatrixSymbolSize::Size10x10);
    // Three pads. The first is a plain 129 and later ones are scrambled by position: at 2, 149 * 2
    // mod 253 + 1 = 46 and 129 + 46 = 175; at 3 the sum is 129 + 195 = 324, less 254 is 70.
    EXPECT_EQ(data(e), (Bytes{129, 175, 70}));

    // The same &1; has two meanings by place: at the front it becomes 232 (FNC1), later the
    // separator, character 29 stored as 30.
    e.SetText(QStringLiteral("&1;01&1;2"));
    EXPECT_EQ(data(e)[0], 232);
    EXPECT_EQ(data(e)[1], 131); // "01"
    EXPECT_EQ(data(e)[2], 30);  // group separator
    EXPECT_EQ(data(e)[3], '2' + 1);

    e.SetEncoding(E::X12);
    e.SetText(QStringLiteral("AB*12"));
    // Each value is the character code plus one: no latch to X12 (238), and 1 and 2 stay single
    // instead of pairing to 142.
    EXPECT_EQ(data(e), (Bytes{66, 67, 43, 50, 51}));
}

TEST(BarcodeDataMatrix, Messages)
{
    TvdxBarcodeDataMatrix e;
    // 10x10 holds three data codewords and seven digits need four. Going back to AutoSize encodes
    // the same text again and clears the message. The texts are compared exactly, including the
    // leading space that the fixed-size message has.
    e.SetSymbolSize(DatamatrixSymbolSize::Size10x10);
    e.SetText(QStringLiteral("1234567"));
    EXPECT_EQ(e.ErrorText(), QStringLiteral(" The text is too big."));
    e.SetSymbolSize(DatamatrixSymbolSize::AutoSize);
    EXPECT_TRUE(e.ErrorText().isEmpty());
    // 3,000 digits pack into 1,500 codewords, within the 1,558 of 144x144. The 3,200 letters below
    // need over 2,100 even at three letters to two codewords.
    e.SetText(QString(3000, u'7'));
    EXPECT_TRUE(e.ErrorText().isEmpty());
    EXPECT_EQ(e.UsedSize(), DatamatrixSymbolSize::Size144x144);
    e.SetText(QString(3200, u'x'));
    EXPECT_EQ(e.ErrorText(), QStringLiteral("The text is too big."));
    // A text that is no element string is refused, not drawn empty.
    e.SetGS1Rule(true);
    e.SetText(QStringLiteral("no brackets"));
    EXPECT_EQ(e.ErrorText(), QStringLiteral("The text is not a valid GS1 element string."));
    e.SetText(QStringLiteral("(01)98898765432106(10)AB12"));
    EXPECT_TRUE(e.ErrorText().isEmpty());
    EXPECT_EQ(data(e)[0], 232);
}

TEST(BarcodeDataMatrix, C40FillingTheSymbolNeedsNoUnlatch)
{
    TvdxBarcodeDataMatrix e;
    e.SetEncoding(E::C40);
    e.SetText(QStringLiteral("ABC")); // latch and one triple fill 10x10
    EXPECT_EQ(e.UsedSize(), DatamatrixSymbolSize::Size10x10);
    EXPECT_EQ(data(e)[0], 230);
    // The third place holds the second half of the triple: 14 * 1600 + 15 * 40 + 16 + 1 = 23017,
    // which splits into 89 and 233.
    EXPECT_NE(data(e)[2], 254);
    e.SetText(QStringLiteral("ABCDEFGHI")); // 7 codewords in 14x14: the unlatch takes the last place
    EXPECT_EQ(e.UsedSize(), DatamatrixSymbolSize::Size14x14);
    EXPECT_EQ(data(e)[7], 254);
    // The latch and six triples take 13 places, one more than 16x16 offers, so the 16 of 12x26 are
    // used. The pad after the unlatch is the first one and therefore a plain 129.
    e.SetText(QStringLiteral("ABCDEFGHIJKLMNOPQR")); // 13 in 12x26: unlatch, then pads
    EXPECT_EQ(e.UsedSize(), DatamatrixSymbolSize::Size12x26);
    EXPECT_EQ(data(e)[13], 254);
    EXPECT_EQ(data(e)[14], 129);
}

TEST(BarcodeDataMatrix, AutoPicksTheShortestScheme)
{
    // The first codeword tells the scheme: 230 is the latch to C40, 239 to Text, 238 to X12 and
    // 240 to EDIFACT. Digits stay in ASCII without a latch, so 142 is already the pair 12.
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("12345678"), 142},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"), 230},
        {QStringLiteral("abcdefghijklmnopqrstuvwx"), 239},
        {QStringLiteral("ABC*DEF>GHI JKL*MNO>PQR\rSTU"), 238},
        {QStringLiteral("ABC.DEF:GHI;JKL=MNO?PQR@STU"), 240},
    };
    for (const auto &[text, first] : cases) {
        TvdxBarcodeDataMatrix e;
        e.SetText(text);
        EXPECT_EQ(data(e)[0], first) << text.toStdString();
    }
}

TEST(BarcodeDataMatrix, ZxingDecodesEveryTextSizeAndRotation)
{
    struct Case { QString text; int codePage; bool gs1; QString expected; };
    QString bytes;
    for (int i = 1; i < 256; i += 2)
        bytes += QChar(i);
    // Code page 28591 is Latin-1, which the texts with characters above 0x7F need to come back
    // unchanged.
    const Case cases[] = {
        {QStringLiteral("1234567890123456789012345"), 437, false, {}},
        {QStringLiteral("Data Matrix label: Hello, World! lower UPPER 42"), 437, false, {}},
        {QStringLiteral("Grüße aus Köln, Ærø, ça va? ÿ"), 28591, false, {}},
        {bytes, 28591, false, {}},
        {QStringLiteral("(01)98898765432106(10)ABC123(17)251231"), 437, true, {}},
    };
    for (const Case &c : cases)
        for (int module : {2, 3, 4})
            for (int rotation : {0, 90, 180, 270}) {
                TvdxBarcodeDataMatrix e;
                e.SetShowText(false);
                e.SetPixelSize(module);
                e.SetRotation(rotation);
                e.SetCodePage(c.codePage);
                e.SetGS1Rule(c.gs1);
                e.SetText(c.text);
                ASSERT_TRUE(e.ErrorText().isEmpty()) << e.ErrorText().toStdString();
                const QList<ZxingResult> found = ZxingDecode(barcodeDataMatrixRender(e));
                ASSERT_EQ(found.size(), 1) << c.text.left(20).toStdString() << " module " << module << " rotation "
                                           << rotation;
                EXPECT_EQ(found[0].format, QStringLiteral("DataMatrix"));
                if (c.gs1) {
                    // The symbology identifier ]d2 marks a Data Matrix with a leading FNC1, that
                    // is, a GS1 symbol.
                    EXPECT_EQ(found[0].symbology, QStringLiteral("]d2"));
                    // The brackets aren't encoded. Field 10 has no fixed length, so character 0x1D
                    // ends it before field 17, while the fixed-length 01 needs no separator. The
                    // literal is split after \x1d because the digits that follow would otherwise
                    // join the hex escape.
                    EXPECT_EQ(found[0].text, QStringLiteral("0198898765432106" "10ABC123\x1d" "17251231"));
                } else
                    EXPECT_EQ(found[0].text, c.text) << " module " << module << " rotation " << rotation;
            }
}

TEST(BarcodeDataMatrix, EverySchemeAndSizeDecodes)
{
    // Each scheme alone, with pads after it and filling the symbol.
    const QString texts[] = {QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("abc def 123"),
                             QStringLiteral("ABC*DEF>GHI 12X"), QStringLiteral("EDIFACT:TEXT?1"),
                             QStringLiteral("Byte\x01\x02\xe9 mixed 1234")};
    for (E scheme : {E::Ascii, E::C40, E::Txt, E::Base256, E::X12, E::Edifact})
        for (const QString &text : texts) {
            TvdxBarcodeDataMatrix e;
            e.SetShowText(false);
            // dmtxRead takes the tool's output as Latin-1, so the engine must use the same code
            // page for \xe9 to compare equal.
            e.SetCodePage(28591);
            e.SetEncoding(scheme);
            e.SetText(text);
            ASSERT_TRUE(e.ErrorText().isEmpty());
            const QList<ZxingResult> found = ZxingDecode(barcodeDataMatrixRender(e));
            ASSERT_EQ(found.size(), 1) << int(scheme) << " " << text.toStdString();
            EXPECT_EQ(found[0].text, text) << int(scheme);
            // A second opinion from another reader; where dmtxread isn't installed, the ZXing
            // result stands alone.
            const QString read = dmtxRead(e);
            if (!read.isNull()) {
                EXPECT_EQ(read, text) << "dmtxread, scheme " << int(scheme) << " " << text.toStdString();
            }
        }
    // Forces the 30 fixed sizes in turn; a single character fits the smallest, so the rest of each
    // symbol is padding.
    for (int s = 1; s <= 30; ++s) {
        TvdxBarcodeDataMatrix e;
        e.SetShowText(false);
        e.SetSymbolSize(DatamatrixSymbolSize(s));
        e.SetText(QStringLiteral("1"));
        ASSERT_TRUE(e.ErrorText().isEmpty());
        // Sizes above 20 are drawn at half scale, which makes two pixels a module from the default
        // 4.
        const QList<ZxingResult> found = ZxingDecode(barcodeDataMatrixRender(e, s > 20 ? 0.5 : 1.0));
        ASSERT_EQ(found.size(), 1) << "size " << s;
        EXPECT_EQ(found[0].text, QStringLiteral("1")) << "size " << s;
    }
}

TEST(BarcodeDataMatrix, DmtxreadReadsEveryScheme)
{
    // A missing tool fails this test, where the scheme test above just leaves out its dmtxread
    // check.
    if (QStandardPaths::findExecutable(QStringLiteral("dmtxread")).isEmpty())
        GTEST_FAIL() << "dmtxread is missing (dmtx-utils)";
    const std::pair<E, QString> cases[] = {
        {E::Ascii, QStringLiteral("Ascii 1234567890")}, {E::C40, QStringLiteral("C40 ENCODED TEXT 123")},
        {E::Txt, QStringLiteral("text encoded words 12")}, {E::Base256, QStringLiteral("Base 256 \x01\x7f bytes")},
        {E::X12, QStringLiteral("X12*ENCODED>TEXT 1234")}, {E::Edifact, QStringLiteral("EDIFACT ENCODED: TEXT?")},
    };
    for (const auto &[scheme, text] : cases) {
        TvdxBarcodeDataMatrix e;
        e.SetShowText(false);
        e.SetEncoding(scheme);
        e.SetText(text);
        ASSERT_TRUE(e.ErrorText().isEmpty());
        EXPECT_EQ(dmtxRead(e), text) << int(scheme);
    }
}

TEST(BarcodeDataMatrix, MatrixEqualsZintForDigits)
{
    // The lengths are even, so digits pack into pairs with none left over: 10 digits are 5
    // codewords. The digits repeat as 1470369258.
    for (int n : {2, 8, 10, 24, 60, 200, 1000}) {
        QString digits;
        for (int i = 0; i < n; ++i)
            digits += QChar(u'0' + (i * 3 + 1) % 10);
        TvdxBarcodeDataMatrix e;
        e.SetText(digits);
        ASSERT_TRUE(e.ErrorText().isEmpty());
        // --square keeps zint from choosing a rectangle, so the matrices can match only where the
        // engine picks a square as well.
        const QStringList rows =
            zintDump({QStringLiteral("-b"), QStringLiteral("DATAMATRIX"), QStringLiteral("--square"),
                      QStringLiteral("-d"), digits});
        if (rows.isEmpty())
            GTEST_SKIP() << "zint is not installed";
        ASSERT_EQ(rows.size(), e.SymbolRows()) << n;
        // Differences are counted over the whole symbol, so a mismatch gives one failure with a
        // total and not one for each module.
        int differ = 0;
        for (int y = 0; y < e.SymbolRows(); ++y)
            for (int x = 0; x < e.SymbolColumns(); ++x)
                differ += e.Matrix().Get(x, y) != (rows[y][x] == u'1');
        EXPECT_EQ(differ, 0) << n << " digits";
    }
}

TEST(BarcodeDataMatrix, AssignCopiesSettingsAndEncodes)
{
    TvdxBarcodeDataMatrix src;
    src.SetGS1Rule(true);
    src.SetEncoding(E::C40);
    src.SetSymbolSize(DatamatrixSymbolSize::Size22x22);
    src.SetCodePage(1252);
    src.SetText(QStringLiteral("(01)98898765432106"));
    TvdxBarcodeDataMatrix dst;
    dst.Assign(src);
    EXPECT_TRUE(dst.GS1Rule());
    EXPECT_EQ(dst.Encoding(), E::C40);
    EXPECT_EQ(dst.SymbolSize(), DatamatrixSymbolSize::Size22x22);
    EXPECT_EQ(dst.CodePage(), 1252);
    // dst got no text of its own, so equal codewords and modules show that Assign takes the text
    // over and encodes it under the copied settings.
    EXPECT_EQ(dst.Codewords(), src.Codewords());
    EXPECT_EQ(dst.Matrix(), src.Matrix());
}
