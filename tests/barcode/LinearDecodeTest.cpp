// What DrawBarcode paints is read back by independent decoders: zxing-cpp at
// several module sizes and turns, and zint's own module dump bar for bar.
#include "LinearRender.h"
#include "common/ZxingDecode.h"
#include "barcode/vdxBarcode.h"
#include "platform/EmfPlayer.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/QPainterCanvas.h"
#include "common/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using LinearDecodeB = TvdxBarcode;

// One symbol and what the reader should make of it. Where checksum is set, text comes without its
// check digit and expected includes it: 1234567 becomes 12345670.
struct DecodeCase {
    LinearDecodeB::TvdxBarcodeType type;
    const char *text;
    bool checksum;
    const char *format;   // zxing's format name
    const char *expected; // decoded text
    bool extended39 = false;
};

// The control character is written as two adjoining literals, because \x would otherwise swallow
// the digits 12 as well. For UPC-E, only 654321 of the seven digits shows in the result, between
// the number system 0 and the check digit 7. Codabar takes its start and stop letters from the &C;
// form, or uses A and B when the text has none.
const DecodeCase decodeCases[] = {
    {LinearDecodeB::bcCode128, "AB12345", false, "Code128", "AB12345"},
    {LinearDecodeB::bcCode128A, "AB\x01" "12", false, "Code128", "AB\x01" "12"},
    {LinearDecodeB::bcCode128B, "Hello, World", false, "Code128", "Hello, World"},
    {LinearDecodeB::bcCode128C, "12345678", false, "Code128", "12345678"},
    {LinearDecodeB::bcCodeEAN128, "ABC123456", false, "Code128", "ABC123456"},
    {LinearDecodeB::bcCodeEAN8, "1234567", true, "EAN-8", "12345670"},
    {LinearDecodeB::bcCodeEAN13, "590123412345", true, "EAN-13", "5901234123457"},
    {LinearDecodeB::bcCodeUPC_A, "03600029145", true, "UPC-A", "036000291452"},
    {LinearDecodeB::bcCodeUPC_E0, "6543210", true, "UPC-E", "06543217"},
    {LinearDecodeB::bcCode39, "CODE-39 $/+%", false, "Code39", "CODE-39 $/+%"},
    {LinearDecodeB::bcCode39Extended, "Ab-1.x!", false, "Code39", "Ab-1.x!", true},
    {LinearDecodeB::bcCode93, "TEST93", false, "Code93", "TEST93"},
    {LinearDecodeB::bcCode93Extended, "Ab+c%", false, "Code93", "Ab+c%"},
    {LinearDecodeB::bcCodeCodabar, "&C;1234&D;", false, "Codabar", "C1234D"},
    {LinearDecodeB::bcCodeCodabar, "40156", false, "Codabar", "A40156B"},
    {LinearDecodeB::bcCode_2_5_interleaved, "12345", true, "ITF", "123457"},
    {LinearDecodeB::bcCode_ITF_14, "1234567891234", true, "ITF", "12345678912343"},
    {LinearDecodeB::bcDeutsche_Post_Identcode, "56310243031", true, "ITF", "563102430313"},
    {LinearDecodeB::bcDeutsche_Post_Leitcode, "2134807501640", true, "ITF", "21348075016401"},
};

// Gives the text of the first result in the expected format. If there is none, it returns a list
// of everything that was read, so the failed comparison shows at once whether the reader saw
// nothing or another symbology.
QString linearDecodeDecodeOne(const QImage &image, const DecodeCase &c)
{
    ZxingOptions o;
    // A Code 39 symbol does not tell whether it uses the extended pairs, so the reader has to be
    // told.
    o.code39Extended = c.extended39;
    const auto results = ZxingDecode(image, o);
    QStringList found;
    for (const auto &r : results) {
        if (r.format == QLatin1String(c.format))
            return r.text;
        found << r.format + QLatin1Char(':') + r.text;
    }
    return QStringLiteral("<none: %1>").arg(found.join(QLatin1Char(',')));
}

} // namespace

// Draws each case at 3 module sizes and 4 turns, 12 images per case. Small modules bring out
// rounding errors in the bar widths, turns bring out errors in the rotated drawing.
TEST(LinearDecode, EveryDecodableTypeAtModuleSizesAndTurns)
{
    for (const auto &c : decodeCases) {
        for (int module : {2, 3, 5}) {
            for (int angle : {0, 90, 180, 270}) {
                // A new object for each image keeps settings of the previous case from leaking in.
                LinearDecodeB bc;
                bc.SetTyp(c.type);
                bc.Text = c.text;
                bc.Checksum = c.checksum;
                bc.Angle = angle;
                LinearRenderOptions o;
                o.module = module;
                const QImage image = RenderLinear(bc, o);
                EXPECT_EQ(linearDecodeDecodeOne(image, c), QString::fromLatin1(c.expected))
                    << LinearDecodeB::TypeName(c.type) << " " << c.text << " module " << module << " angle " << angle;
            }
        }
    }
}

// The same bars without the leading FNC1 would read as plain Code 128, so the text alone is not
// enough and the symbology identifier is checked too.
TEST(LinearDecode, GS1ElementStringsCarryTheGS1Identifier)
{
    for (auto type : {LinearDecodeB::bcGS1Code128, LinearDecodeB::bcCodeEAN128C}) {
        LinearDecodeB bc;
        bc.SetTyp(type);
        bc.Text = type == LinearDecodeB::bcGS1Code128 ? "(01)12345678901231(10)ABC" : "(01)12345678901231";
        const auto results = ZxingDecode(RenderLinear(bc, {}));
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].symbology, "]C1");
        // The reader may give the AIs with or without brackets, and both are accepted. Only the
        // start is compared because one of the two types carries a lot number behind the (01)
        // field.
        EXPECT_TRUE(results[0].text.startsWith("0112345678901231") || results[0].text.startsWith("(01)12345678901231"))
            << results[0].text.toStdString();
    }
}

// Draws a main symbol and its add-on as two separate barcodes in one picture. The reader joins
// them only if the space between them is within its range, so the geometry here is part of the
// test.
TEST(LinearDecode, AddOnBesideItsSymbol)
{
    struct Case {
        LinearDecodeB::TvdxBarcodeType main;
        const char *mainText;
        LinearDecodeB::TvdxBarcodeType addOn;
        const char *addOnText;
        const char *expected;
    } cases[] = {
        {LinearDecodeB::bcCodeUPC_A, "03600029145", LinearDecodeB::bcCodeUPC_Supp2, "53", "036000291452 53"},
        {LinearDecodeB::bcCodeUPC_E0, "6543210", LinearDecodeB::bcCodeUPC_Supp5, "52495", "06543217 52495"},
        {LinearDecodeB::bcCodeEAN13, "590123412345", LinearDecodeB::bcCodeUPC_Supp5, "00299", "5901234123457 00299"},
    };
    for (const auto &c : cases) {
        const int module = 3;
        LinearDecodeB main, addOn;
        main.SetTyp(c.main);
        main.Text = c.mainText;
        main.Checksum = true;
        addOn.SetTyp(c.addOn);
        addOn.Text = c.addOnText;
        // The width follows from type and text, so it can be asked for only after both are set. It
        // is multiplied by the module size below.
        const int w1 = main.Width(), w2 = addOn.Width();
        // With 3 pixels per module this is a margin of 60, a gap of 24 and a height of 180 pixels.
        // The gap of 8 modules keeps the add-on apart from the main symbol and still near enough
        // to be taken as part of it.
        const int m = 20 * module, gap = 8 * module, h = 60 * module;
        QImage image(w1 * module + w2 * module + gap + 2 * m, h + 2 * m, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainterCanvas canvas(image);
        main.DrawBarcode(canvas, TRect(m, m, m + w1 * module, m + h), false);
        const int x2 = m + w1 * module + gap;
        // The add-on starts 10 modules lower than the main symbol and ends at the same bottom
        // line.
        addOn.DrawBarcode(canvas, TRect(x2, m + 10 * module, x2 + w2 * module, m + h), false);
        // Scan lines above the shorter add-on read the main symbol alone.
        QStringList texts;
        for (const auto &r : ZxingDecode(image))
            texts << r.text;
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.expected))) << texts.join(',').toStdString();
    }
}

// Sends the bars through a metafile: recorded on one canvas, played on another and then read. It
// fails if the recorder or the player shifts or rounds the edges of the bars too far.
TEST(LinearDecode, RecordedMetafileReplayedStillDecodes)
{
    LinearDecodeB bc;
    bc.SetTyp(LinearDecodeB::bcCode128);
    bc.Text = "META-128";
    const int W = bc.Width();
    EmfRecorderCanvas rec(W * 3, 180);
    bc.DrawBarcode(rec, TRect(0, 0, W * 3, 180), true);
    // Ends the recording and gives the bytes of the metafile, so all drawing has to be done by
    // then.
    const QByteArray emf = rec.finish();
    QImage image(W * 3 + 80, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    // The target has the size of the recording, W * 3 by 180, so it is played at full size with 40
    // blank pixels on all sides.
    EmfPlayer::Play(canvas, emf, TRect(40, 40, 40 + W * 3, 220));
    const auto results = ZxingDecode(image);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].text, "META-128");
}

// ---------------------------------------------------------------------------
namespace {

// zint --dump: one line of hexadecimal bits per row.
QStringList zintDump(const QString &zint, const QStringList &args)
{
    // Runs zint and turns its hexadecimal output into one string of 0 and 1 per row.
    QProcess p;
    p.start(zint, QStringList{QStringLiteral("--dump")} + args);
    // A zint that does not start or does not end in time gives an empty list, which the caller
    // notices by the wrong number of rows.
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return {};
    QStringList rows;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QString bits;
        for (const QByteArray &hex : line.trimmed().split(' ')) {
            bool ok = false;
            const int v = hex.toInt(&ok, 16);
            // Works from the highest bit down and takes the bit count from the number of digits,
            // so leading zeros inside a group are kept: 0A gives 00001010.
            for (int b = int(hex.size()) * 4 - 1; b >= 0; --b)
                bits += (v >> b) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        }
        // Light modules and filling bits at the end look alike, so both go. Zeros at the start are
        // left for the caller to remove.
        while (bits.endsWith(QLatin1Char('0')))
            bits.chop(1);
        rows << bits;
    }
    return rows;
}

// Our module string as rows of bits at one unit per narrow module: a single
// row for two-state symbols, or top / all / bottom rows for height-modulated
// ones (as zint dumps them).
QStringList ourRows(LinearDecodeB &bc, int rowCount)
{
    const QByteArray s = bc.MakeModules();
    QString rows[3];
    for (char ch : s) {
        int w = 0, kind = 0;
        bc.DecodeModule(ch, w, kind);
        // zint's dump has one column for each bar and each space of this code, so the real widths
        // are dropped.
        if (bc.Typ() == LinearDecodeB::bcCodeUSPSIntelligentMail)
            w = 1;
        const bool any = kind != LinearDecodeB::mkSpace;
        // A full bar appears in all three rows, an ascender in the top and middle ones, a
        // descender or short bar in the middle and bottom ones. The middle row thus has every bar.
        const bool top = kind == LinearDecodeB::mkBar || kind == LinearDecodeB::mkAscender;
        const bool bottom = kind == LinearDecodeB::mkBar || kind == LinearDecodeB::mkDescender || kind == LinearDecodeB::mkShort;
        for (int i = 0; i < w; ++i) {
            rows[0] += top ? '1' : '0';
            rows[1] += any ? '1' : '0';
            rows[2] += bottom ? '1' : '0';
        }
    }
    QStringList out;
    // The middle row alone describes a code whose bars are equally high. With two rows, as for
    // PostNet, a tall bar is set in both and a short one only in the second.
    if (rowCount == 1)
        out << rows[1];
    else if (rowCount == 2)
        out << rows[0] << rows[1];
    else
        out << rows[0] << rows[1] << rows[2];
    // Drops the light modules around the symbol, each row on its own. As zint's rows are trimmed
    // in the same way, the comparison runs from the first bar to the last; a row without bars
    // becomes empty.
    for (QString &r : out) {
        while (r.startsWith(QLatin1Char('0')))
            r.remove(0, 1);
        while (r.endsWith(QLatin1Char('0')))
            r.chop(1);
    }
    return out;
}

// Lengths of the stretches of equal characters, in order: 1101 gives 2, 1, 1. In a row trimmed to
// start with a bar, even indexes are bars and odd ones spaces.
QList<int> runs(const QString &bits)
{
    QList<int> out;
    for (int i = 0; i < bits.size();) {
        int j = i;
        while (j < bits.size() && bits[j] == bits[i])
            ++j;
        out << j - i;
        i = j;
    }
    return out;
}

// Bars and spaces as the rank of their width among the widths of their kind:
// the same symbol at another wide-to-narrow ratio gives the same string.
QString ranked(const QString &bits)
{
    // For 111010001 the runs are 3, 1, 1, 3, 1. Bars have the widths 1 and 3, ranked A and B, and
    // spaces likewise a and b, so the result is BaAbA. The row must start with a bar, or the two
    // kinds change places.
    const QList<int> r = runs(bits);
    QList<int> widths[2];
    for (int i = 0; i < r.size(); ++i)
        if (!widths[i % 2].contains(r[i]))
            widths[i % 2] << r[i];
    // Sorting makes the letter stand for the size. In order of first appearance, a symbol with
    // wide and narrow swapped would give the same string.
    std::sort(widths[0].begin(), widths[0].end());
    std::sort(widths[1].begin(), widths[1].end());
    QString out;
    for (int i = 0; i < r.size(); ++i)
        out += QChar((i % 2 ? 'a' : 'A') + int(widths[i % 2].indexOf(r[i])));
    return out;
}

// How strictly a row must match: bit for bit, by width ranks, as the end of a longer zint row, or
// only by the bits that Plessey bars encode.
enum class Compare { Exact, Ranked, Suffix, PlesseyBits };

} // namespace

// Compares our module strings with zint's dump, without drawing. This also covers codes that the
// decoding tests above leave out, such as MSI, Plessey, PostNet and Pharmacode.
TEST(LinearZint, BarForBarAsZintDumpsThem)
{
    const QString zint = QStandardPaths::findExecutable(QStringLiteral("zint"));
    if (zint.isEmpty())
        GTEST_SKIP() << "zint is not installed (scripts/install-deps.sh installs it)";
    // The text for zint can differ from ours where the two take the same data in another form:
    // UPC-E1 gets its number system as a leading 1, and the longer USPS code has a hyphen after
    // the first 20 digits. Add-ons are passed behind an EAN-8 number, which is why they use
    // Suffix.
    struct Case {
        LinearDecodeB::TvdxBarcodeType type;
        const char *text;
        bool checksum;
        QStringList zintArgs;
        int rows;
        Compare compare = Compare::Ranked;
    } cases[] = {
        {LinearDecodeB::bcCode_2_5_industrial, "1234567890", false, {"-b", "C25IND", "-d", "1234567890"}, 1},
        {LinearDecodeB::bcCode_2_5_matrix, "1234567890", false, {"-b", "C25MATRIX", "-d", "1234567890"}, 1},
        {LinearDecodeB::bcCode11, "123-45", true, {"-b", "CODE11", "--vers=1", "-d", "123-45"}, 1},
        {LinearDecodeB::bcCode11, "0123456789-12", true, {"-b", "CODE11", "-d", "0123456789-12"}, 1},
        {LinearDecodeB::bcCodeMSI, "1234567", true, {"-b", "MSI_PLESSEY", "--vers=1", "-d", "1234567"}, 1},
        {LinearDecodeB::bcCodeMSI, "80523", false, {"-b", "MSI_PLESSEY", "-d", "80523"}, 1},
        {LinearDecodeB::bcCodePlessey, "0123456789ABCDEF", true, {"-b", "PLESSEY", "-d", "0123456789ABCDEF"}, 1, Compare::PlesseyBits},
        {LinearDecodeB::bcCodePlessey, "1F", true, {"-b", "PLESSEY", "-d", "1F"}, 1, Compare::PlesseyBits},
        {LinearDecodeB::bcCodePostNet, "12345", true, {"-b", "POSTNET", "-d", "12345"}, 2, Compare::Exact},
        {LinearDecodeB::bcCodePostNet, "555551237", true, {"-b", "POSTNET", "-d", "555551237"}, 2, Compare::Exact},
        {LinearDecodeB::bcPharmacode, "123456", false, {"-b", "PHARMA", "-d", "123456"}, 1},
        {LinearDecodeB::bcPharmacode, "131070", false, {"-b", "PHARMA", "-d", "131070"}, 1},
        {LinearDecodeB::bcCodeUSPSIntelligentMail, "01234567094987654321", false,
         {"-b", "USPS_IMAIL", "-d", "01234567094987654321"}, 3, Compare::Exact},
        {LinearDecodeB::bcCodeUSPSIntelligentMail, "0123456709498765432101234567891", false,
         {"-b", "USPS_IMAIL", "-d", "01234567094987654321-01234567891"}, 3, Compare::Exact},
        {LinearDecodeB::bcCode128B, "AB", false, {"-b", "CODE128B", "-d", "AB"}, 1},
        {LinearDecodeB::bcCodeEAN13, "590123412345", true, {"-b", "EANX", "-d", "590123412345"}, 1},
        {LinearDecodeB::bcCodeEAN8, "1234567", true, {"-b", "EANX", "-d", "1234567"}, 1},
        {LinearDecodeB::bcCodeUPC_A, "03600029145", true, {"-b", "UPCA", "-d", "03600029145"}, 1},
        {LinearDecodeB::bcCodeUPC_E0, "6543210", true, {"-b", "UPCE", "-d", "654321"}, 1},
        {LinearDecodeB::bcCodeUPC_E1, "6543210", true, {"-b", "UPCE", "-d", "1654321"}, 1},
        {LinearDecodeB::bcCodeUPC_Supp2, "53", false, {"-b", "EANX", "-d", "12345670+53"}, 1, Compare::Suffix},
        {LinearDecodeB::bcCodeUPC_Supp5, "52495", false, {"-b", "EANX", "-d", "12345670+52495"}, 1, Compare::Suffix},
    };
    for (const auto &c : cases) {
        LinearDecodeB bc;
        bc.SetTyp(c.type);
        bc.Text = c.text;
        bc.Checksum = c.checksum;
        if (c.type == LinearDecodeB::bcCodePostNet)
            bc.Ratio = 1.0; // zint spaces PostNet bars one module apart
        const QStringList ours = ourRows(bc, c.rows);
        const QStringList theirs = zintDump(zint, c.zintArgs);
        // Ends the whole test on a mismatch, because the loop below indexes both lists up to
        // c.rows.
        ASSERT_EQ(theirs.size(), c.rows) << c.text;
        for (int r = 0; r < c.rows; ++r) {
            QString t = theirs[r];
            // zintDump has already trimmed the end of the row. With the start trimmed too, it
            // lines up with ours and begins with a bar, as ranked and the Plessey comparison need.
            while (t.startsWith(QLatin1Char('0')))
                t.remove(0, 1);
            const std::string what = std::string(LinearDecodeB::TypeName(c.type)) + " " + c.text + "\n ours " +
                                     ours[r].toStdString() + "\n zint " + t.toStdString();
            switch (c.compare) {
            case Compare::Exact:
                EXPECT_EQ(ours[r], t) << what;
                break;
            case Compare::Ranked:
                EXPECT_EQ(ranked(ours[r]), ranked(t)) << what;
                break;
            case Compare::Suffix:
                // zint's row holds the main symbol first, so only its end can match the add-on
                // drawn alone.
                EXPECT_TRUE(t.endsWith(ours[r])) << what;
                break;
            case Compare::PlesseyBits: {
                // Start, data and check bits: a wide bar is 1, a narrow one 0.
                auto bits = [](const QString &row, int count) {
                    // Each bar is judged against the space behind it: wider gives 1, otherwise 0.
                    // The step of 2 goes from bar to bar, and a last bar with no space behind it
                    // is not counted.
                    const QList<int> rl = runs(row);
                    QString out;
                    for (int i = 0; i + 1 < rl.size() && out.size() < count; i += 2)
                        out += rl[i] > rl[i + 1] ? '1' : '0';
                    return out;
                };
                // 4 start bits, 4 for each hexadecimal digit and 8 check bits: 4 + 8 + 8 = 20 for
                // 1F. What follows, the end of the symbol, is not compared.
                const int count = 4 + 4 * int(qstrlen(c.text)) + 8;
                EXPECT_EQ(bits(ours[r], count), bits(t, count)) << what;
                break;
            }
            }
        }
    }
}
