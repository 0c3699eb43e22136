/*
 * Drives the ZPL exporter with small pages and compares the bytes it writes, or the errors it
 * raises, with fixed expectations. A job runs in a set order: a target is given with SetStream or
 * a file name, DoStart must return true, each label is StartPage, ExportObject per object and
 * FinishPage, and DoFinish ends the job. Most checks go through the exportPages and body helpers;
 * what body returns holds the objects' commands without the label's start and end. The exporter
 * starts in bitmap mode, so tests of single commands call vectorMode first. Unless a case sets
 * another density, expected coordinates are pixels times 2.11458, rounded.
 */
#include "ZplTestUtil.h"

#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "core/vdGraphic.h"
#include "core/vdxRes.h"
#include "report/vdxDsgnIntf.h"
#include "report/vdFont.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <new>

using namespace zpltest;

namespace {

// The "Hello" memo: 10, 20, 100 x 30 pixels, font height -13, no frame.
void makeHello(TvdxMemoView &m)
{
    // These numbers recur in the expected strings below: 10 x 2.11458 gives 21, 20 gives 42, 100
    // gives 211 and 30 gives 63. Changing one of them here changes the expectations of nearly
    // every vector test.
    m.SetBounds(10, 20, 100, 30);
    m.SetParentFont(false);
    m.Font()->SetHeight(-13);
    m.SetText(QStringLiteral("Hello"));
}

// Gives each test a fresh exporter in vector mode and a 400 x 300 page. Tests that loop over
// settings declare a local exporter that hides this one, so that a setting of one case cannot
// reach the next.
class ZplVector : public ::testing::Test {
protected:
    void SetUp() override
    {
        vectorMode(f);
        setPage(page, 400, 300);
    }
    // The second argument keeps the exporter out of the global filter registry, as the last test
    // shows, so these tests leave the registry's count alone.
    TvdxZPLExport f{nullptr, true};
    TvdxReportPage page;
};

// Fixes the state that the other tests build on. A changed default shows up here by name instead
// of as a puzzling difference in label bytes.
TEST(ZplExport, DefaultsAfterConstruction)
{
    TvdxZPLExport f(nullptr, true);
    EXPECT_TRUE(f.PrintAsBitmap());
    EXPECT_FALSE(f.BMillimeters());
    EXPECT_TRUE(f.BreakLines());
    EXPECT_DOUBLE_EQ(f.FontScale(), 1.4);
    EXPECT_EQ(f.ZplDensity(), TvdxZPLExport::d8_dpmm_203_dpi);
    EXPECT_EQ(f.ScaleIndex(), 1);
    EXPECT_FALSE(f.HexText());
    EXPECT_EQ(f.CodePage, QStringLiteral("^CI28"));
    EXPECT_EQ(f.PrinterFont, QStringLiteral("A"));
    EXPECT_TRUE(f.PrinterInit.isEmpty() && f.PrinterFinish.isEmpty() && f.PageInit.isEmpty());
    EXPECT_EQ(f.DefaultExt(), QStringLiteral(".zpl"));
    EXPECT_EQ(f.FilterDesc(), QStringLiteral("ZPL file (*.zpl)|*.zpl"));
    EXPECT_EQ(f.GetDescription(), QStringLiteral("ZPL file..."));
}

// The enumeration's ordinal is also the row index of the scale table, so reordering either one
// alone would pair a density with the wrong factors. The rows are checked in both directions: the
// setter must give the ordinal, and the ordinal must give the row's numbers.
TEST(ZplExport, DensityTableAndSetter)
{
    struct Row {
        TvdxZPLExport::TZplDensity d;
        double dpp, m1;
        int m2;
    };
    const Row rows[] = {
        {TvdxZPLExport::d6_dpmm_152_dpi, 1.5833, 2.0, 7},
        {TvdxZPLExport::d8_dpmm_203_dpi, 2.11458, 2.5, 8},
        {TvdxZPLExport::d12_dpmm_300_dpi, 3.16667, 4.0, 10},
        {TvdxZPLExport::d24_dpmm_600_dpi, 6.34375, 8.0, 10},
        {TvdxZPLExport::test1to1, 1.0, 1.0, 1},
    };
    TvdxZPLExport f(nullptr, true);
    for (const Row &r : rows) {
        f.SetFZplDensity(r.d);
        EXPECT_EQ(f.ScaleIndex(), int(r.d));
        const TZplScale &s = TvdxZPLExport::DensityRow(f.ScaleIndex());
        EXPECT_DOUBLE_EQ(s.dpp, r.dpp);
        EXPECT_DOUBLE_EQ(s.module1D, r.m1);
        EXPECT_EQ(s.module2D, r.m2);
        EXPECT_EQ(s.reserved, 0);
    }
    // Stored by name, as templates and forms keep enumerations.
    f.setProperty("ZplDensity", QStringLiteral("d12_dpmm_300_dpi"));
    // The name set as a string property must arrive at ordinal 2, the third row. The index is
    // still 2 after the refused ordinal 7, which shows that the setter neither clamps nor resets.
    EXPECT_EQ(f.ScaleIndex(), 2);
    // An ordinal outside the table changes nothing.
    f.SetFZplDensity(TvdxZPLExport::TZplDensity(7));
    EXPECT_EQ(f.ScaleIndex(), 2);
}

TEST_F(ZplVector, HelloLabel)
{
    TvdxMemoView m;
    makeHello(m);
    // The blank lines are the empty printer texts: the first line break ends PrinterInit, the one
    // after the "^XA^CI28" line ends PageInit, and the last one, after "^XZ", ends PrinterFinish.
    // "^XZ" itself has no line break of its own.
    EXPECT_EQ(exportPages(f, page, {{&m}}),
              QByteArray("\r\n^XA^CI28\r\n\r\n^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n^XZ\r\n"));
}

TEST_F(ZplVector, WithoutLineBreaksTheLabelIsOneLine)
{
    TvdxMemoView m;
    makeHello(m);
    f.SetBreakLines(false);
    // With breaks off, the empty printer texts leave no trace at all, and the commands follow each
    // other in the same order as in the label with breaks.
    EXPECT_EQ(exportPages(f, page, {{&m}}), QByteArray("^XA^CI28^FO21,42^FB211,2,0,L,0^FWN^AA,20,10^FDHello^FS^XZ"));
}

// Shows which texts belong to the job and which to the label: PrinterInit and PrinterFinish appear
// once around everything, while the code page and PageInit are repeated in both labels. Since
// "^XZ" brings no line break, the second "^XA" and the PrinterFinish text follow it directly.
TEST_F(ZplVector, PrinterTextsAndTwoLabels)
{
    TvdxMemoView m;
    makeHello(m);
    f.PrinterInit = QStringLiteral("~JA");
    f.PrinterFinish = QStringLiteral("^XA^IDR:*.*^XZ");
    f.PageInit = QStringLiteral("^LH0,0");
    f.CodePage = QStringLiteral("^CI27");
    f.PrinterFont = QStringLiteral("0");
    const QByteArray label = "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^A0,20,10\r\n^FDHello^FS\r\n";
    EXPECT_EQ(exportPages(f, page, {{&m}, {&m}}),
              "~JA\r\n^XA^CI27\r\n^LH0,0\r\n" + label + "^XZ^XA^CI27\r\n^LH0,0\r\n" + label + "^XZ^XA^IDR:*.*^XZ\r\n");
}

// One variation of the "Hello" memo. The setup gets the exporter as well as the memo, because some
// cases change density, font scale or printer font and others only the object.
struct MemoCase {
    const char *name;
    std::function<void(TvdxZPLExport &, TvdxMemoView &)> setup;
    const char *expected;
};

TEST_F(ZplVector, TextObjects)
{
    using M = TvdxCustomMemoView;
    // Font height is pixels x density / font scale: 13 x 2.11458 / 1.4 = 19.6, written as 20. The
    // character width is half of that rounded height, with halves going to the even number: 21
    // gives 10, 9 gives 4, 59 gives 30 and 27 gives 14. A negative and a positive font height give
    // the same size, and a font scale of 0 or below counts as 1, so 13 x 2.11458 = 27.5 becomes
    // 27.
    const MemoCase cases[] = {
        {"hello", [](auto &, auto &) {}, "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"height -14", [](auto &, auto &m) { m.Font()->SetHeight(-14); },
         "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,21,10\r\n^FDHello^FS\r\n"},
        {"positive height", [](auto &, auto &m) { m.Font()->SetHeight(14); },
         "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,21,10\r\n^FDHello^FS\r\n"},
        {"bottom", [](auto &, auto &m) { m.SetVAlign(M::vaBottom); },
         "^FO21,65^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"centre", [](auto &, auto &m) { m.SetVAlign(M::vaCenter); },
         "^FO21,54^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"right", [](auto &, auto &m) { m.SetHAlign(M::haRight); },
         "^FO21,42^FB211,2,0,R,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"centred", [](auto &, auto &m) { m.SetHAlign(M::haCenter); },
         "^FO21,42^FB211,2,0,C,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"block", [](auto &, auto &m) { m.SetHAlign(M::haBlock); },
         "^FO21,42^FB211,2,0,J,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"rotation 90", [](auto &, auto &m) { m.SetRotation(90); },
         "^FO21,42^FB63,2,0,L,0\r\n^FWR\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"rotation 180", [](auto &, auto &m) { m.SetRotation(180); },
         "^FO21,42^FB211,2,0,L,0\r\n^FWI\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"rotation 270", [](auto &, auto &m) { m.SetRotation(270); },
         "^FO21,42^FB63,2,0,L,0\r\n^FWB\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"rotation 45", [](auto &, auto &m) { m.SetRotation(45); },
         "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n"},
        {"test1to1", [](auto &f, auto &) { f.SetFZplDensity(TvdxZPLExport::test1to1); },
         "^FO10,20^FB100,2,0,L,0\r\n^FWN\r\n^AA,9,4\r\n^FDHello^FS\r\n"},
        {"d24", [](auto &f, auto &) { f.SetFZplDensity(TvdxZPLExport::d24_dpmm_600_dpi); },
         "^FO63,127^FB634,2,0,L,0\r\n^FWN\r\n^AA,59,30\r\n^FDHello^FS\r\n"},
        {"font height 0", [](auto &, auto &m) { m.Font()->SetHeight(0); },
         "^FO21,42^FB211,1,0,L,0\r\n^FWN\r\n^AA,0,0\r\n^FDHello^FS\r\n"},
        {"font scale 0", [](auto &f, auto &) { f.SetFontScale(0); },
         "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,27,14\r\n^FDHello^FS\r\n"},
        {"font scale -2", [](auto &f, auto &) { f.SetFontScale(-2); },
         "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,27,14\r\n^FDHello^FS\r\n"},
        {"printer font", [](auto &f, auto &) { f.PrinterFont = QStringLiteral("0"); },
         "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^A0,20,10\r\n^FDHello^FS\r\n"},
        {"not exported", [](auto &, auto &m) { m.SetVisibility(TvdxView::vsPreview | TvdxView::vsPrint); }, ""},
    };
    // The vertical alignments move only the origin: with two lines of 20 dots in a box of 63, the
    // bottom case starts at 42 + 63 - 40 = 65 and the centred one at half that shift, 53.5,
    // written as 54. At 90 and 270 degrees the block width is the object's height, 63 instead of
    // 211, while the line count stays 2. An angle of 45 is written like 0.
    for (const MemoCase &c : cases) {
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        TvdxMemoView m;
        makeHello(m);
        c.setup(f, m);
        // A memo whose visibility lacks the export flag must give an empty body, not an empty
        // field, which is why the last case expects no bytes at all.
        EXPECT_EQ(body(f, page, {&m}), QByteArray(c.expected)) << c.name;
    }
}

// One text and the exact field it must become, from the optional "^FH" up to "^FS". The text is a
// QString so that cases can hold characters beyond ASCII.
struct FieldCase {
    const char *name;
    QString text;
    bool hex;
    const char *field;
};

// Two layers of escaping meet here. Backslashes and line breaks belong to the field block: a line
// break becomes "\&" and a final one is dropped. "^", "~" and control characters become "_" with
// two hex digits, which needs "^FH" before the field; from then on "_" itself must be escaped too,
// so "a_b" stays as it is but "a^b_c" gives "a_5Eb_5Fc".
TEST_F(ZplVector, FieldData)
{
    // Text reaches the printer as written: "$" and lone backslashes as they
    // are; a backslash that would start a field-block command is doubled.
    const FieldCase cases[] = {
        {"dollar", QStringLiteral("a$b"), false, "^FDa$b^FS"},
        {"price", QStringLiteral("Price $5"), false, "^FDPrice $5^FS"},
        {"lone backslash", QStringLiteral("C:\\temp\\x"), false, "^FDC:\\temp\\x^FS"},
        {"backslash r backslash n", QStringLiteral("x\\r\\ny"), false, "^FDx\\r\\ny^FS"},
        {"backslash ampersand", QStringLiteral("a\\&b"), false, "^FDa\\\\&b^FS"},
        {"backslash parenthesis", QStringLiteral("a\\(b"), false, "^FDa\\\\(b^FS"},
        {"two backslashes", QStringLiteral("a\\\\b"), false, "^FDa\\\\\\b^FS"},
        {"backslash before a line break", QStringLiteral("a\\\r\nb"), false, "^FDa\\\\\\&b^FS"},
        {"caret and tilde", QStringLiteral("^XZ~JA"), false, "^FH^FD_5EXZ_7EJA^FS"},
        {"underscore alone", QStringLiteral("a_b"), false, "^FDa_b^FS"},
        {"underscore with caret", QStringLiteral("a^b_c"), false, "^FH^FDa_5Eb_5Fc^FS"},
        {"control characters", QStringLiteral("a\tb\x01"), false, "^FH^FDa_09b_01^FS"},
        {"two lines", QStringLiteral("a\r\nb\r\n"), false, "^FDa\\&b^FS"},
        {"line feed and tab", QStringLiteral("a\nb\tc"), false, "^FH^FDa\\&b_09c^FS"},
        {"utf-8", QStringLiteral(u"\u00e4\u20ac"), false, "^FD\xc3\xa4\xe2\x82\xac^FS"},
        {"empty", QString(), false, "^FD^FS"},
        {"hex", QStringLiteral("Ab"), true, "^FH^FD_41_62^FS"},
        {"hex utf-8", QStringLiteral(u"\u00e4"), true, "^FH^FD_C3_A4^FS"},
        {"hex empty", QString(), true, "^FH^FD^FS"},
        {"hex dollar", QStringLiteral("$"), true, "^FH^FD_24^FS"},
    };
    for (const FieldCase &c : cases) {
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        f.SetHexText(c.hex);
        TvdxMemoView m;
        makeHello(m);
        m.SetText(c.text);
        const QByteArray b = body(f, page, {&m});
        // Only the end of the body is compared, since the position, block and font commands before
        // it are the same in all cases and are checked elsewhere.
        EXPECT_TRUE(b.endsWith(QByteArray(c.field) + "\r\n")) << c.name << ": " << b.constData();
    }
}

// Barcode data has no field block: every character goes as it is, but for
// the "^FH" escapes of "^", "~" and "_".
TEST_F(ZplVector, BarcodeDataIsSentAsWritten)
{
    struct Case {
        QString text;
        const char *field;
    };
    // The second text holds two backslashes before "&", which a memo would have to double; here
    // both must go out unchanged.
    const Case cases[] = {
        {QStringLiteral("A$B\\C"), "^FDA$B\\C^FS"},
        {QStringLiteral("a\\\\&b"), "^FDa\\\\&b^FS"},
        {QStringLiteral("x^y~z_"), "^FH^FDx_5Ey_7Ez_5F^FS"},
    };
    for (const Case &c : cases) {
        TvdxBarCodeView code;
        code.SetBarTypeValue(TvdxBarcode::bcCode128);
        code.SetText(c.text);
        code.SetBounds(10, 10, 200, 50);
        TvdxBarcode2DView qr;
        qr.SetBarType(vdx2D::bcCodeQR);
        qr.SetText(c.text);
        qr.SetBounds(10, 80, 100, 100);
        // Both codes go into one label. The barcode check cannot be met by the QR code's field,
        // because that one has "MA," between "^FD" and the data.
        const QByteArray b = body(f, page, {&code, &qr});
        const QByteArray field(c.field);
        EXPECT_TRUE(b.contains(field + "\r\n")) << c.field << ": " << b.constData();
        QByteArray qrField = field;
        // Putting the prefix behind "^FD" also fits the escaped form: "^FH^FDx_5Ey" becomes
        // "^FH^FDMA,x_5Ey", so the prefix itself is not escaped.
        qrField.replace("^FD", "^FDMA,");
        EXPECT_TRUE(b.contains(qrField + "\r\n")) << c.field << ": " << b.constData();
    }
}

// Field data is looked over several characters at a time: a character to
// escape, or one that is not ASCII, is found at any place of a text up to
// 40 characters long, in a text, a barcode and a QR code alike.
TEST_F(ZplVector, FieldDataOfEveryLengthAndPlace)
{
    // The values sit at the borders of the classes to tell apart: 0x1F and space around the end of
    // the control characters, "}", "~" and 0x7F at the top of ASCII, 0xFF and 0x100 around the end
    // of Latin-1. The last two take three bytes each in UTF-8.
    const char16_t specials[] = {u'^', u'~', 0x01, 0x1F, 0x7F, u'\\', u' ', u'}', 0xE9, 0xFF, 0x100, 0x20AC, 0x8C61};
    // What the field holds for a text: "^", "~" and control characters as
    // "^FH" escapes, everything else as UTF-8.
    const auto field = [](const QString &text, const char *prefix) {
        QByteArray data;
        bool escaped = false;
        for (const char c : text.toUtf8()) {
            // The byte must be unsigned here: with a signed char the UTF-8 bytes from 0x80 up
            // would be negative and would pass as control characters.
            const uchar b = uchar(c);
            if (c == '^' || c == '~' || b < 0x20 || b == 0x7F) {
                data += QByteArray("_") + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
                escaped = true;
            } else {
                data += c;
            }
        }
        return QByteArray(escaped ? "^FH^FD" : "^FD") + prefix + data + "^FS\r\n";
    };
    TvdxMemoView memo;
    makeHello(memo);
    memo.SetBounds(10, 20, 300, 30);
    TvdxBarCodeView code;
    code.SetBarTypeValue(TvdxBarcode::bcCode128);
    code.SetBounds(10, 60, 200, 50);
    TvdxBarcode2DView qr;
    qr.SetBarType(vdx2D::bcCodeQR);
    qr.SetBounds(10, 120, 100, 100);
    for (const char16_t special : specials) {
        // One job of a label per text, the special character in place.
        std::vector<QString> texts;
        for (int length = 1; length <= 40; ++length)
            for (int at = 0; at < length; ++at) {
                QString text;
                // The filler runs through the lower-case letters, so a shifted or lost character
                // shows in the comparison. It also never contains "Z", which the split into labels
                // further down depends on.
                for (int i = 0; i < length; ++i)
                    text += QChar(i == at ? special : char16_t(u'a' + i % 26));
                texts.push_back(text);
            }
        // For each special character there are 1 + 2 + ... + 40 = 820 texts. Writing them as
        // labels of one job, with the same three objects given new texts, also checks that nothing
        // kept from the previous label's text is written again.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        f.SetStream(&buffer);
        ASSERT_TRUE(f.DoStart());
        for (size_t i = 0; i < texts.size(); ++i) {
            memo.SetText(texts[i]);
            code.SetText(texts[i]);
            qr.SetText(texts[i]);
            f.StartPage(&page, int(i));
            for (TvdxComponent *o : {static_cast<TvdxComponent *>(&memo), static_cast<TvdxComponent *>(&code),
                                     static_cast<TvdxComponent *>(&qr)})
                f.ExportObject(o);
            f.FinishPage(&page, int(i));
        }
        f.DoFinish();
        f.SetStream(nullptr);
        // "Z" occurs once per label, in its closing "^XZ", so piece i is label i. What follows the
        // last "Z" becomes an extra piece, hence at least as many pieces as texts and not exactly
        // as many.
        const QList<QByteArray> labels = buffer.data().split('Z');
        ASSERT_GE(labels.size(), qsizetype(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            const QByteArray &label = labels[qsizetype(i)];
            const QByteArray plain = field(texts[i], ""), qrField = field(texts[i], "MA,");
            // The two hits are the memo and the barcode. The QR code's field does not count, since
            // its "MA," prefix separates "^FD" from the data.
            EXPECT_EQ(label.count(plain), 2) << texts[i].toStdString() << ": " << label.constData();
            EXPECT_TRUE(label.contains(qrField)) << texts[i].toStdString() << ": " << label.constData();
        }
    }
}

// "^CI28" starts every label whose commands choose no character set; with
// another set the text is converted to it, its upper half as "^FH" escapes,
// or refused when the set cannot hold it.
TEST(ZplExport, CharacterSets)
{
    struct Case {
        const char *codePage, *pageInit;
        QString text;
        const char *start; // the label's first line
        const char *field; // empty: the export is refused
    };
    const QString mm2 = QStringLiteral(u"mm\u00b2 \u00e4");
    // The same text shows each set's own codes: the superscript two is B2 under "^CI27" but FD
    // under "^CI0", and the umlaut is E4 or 84. The euro sign is 80 under "^CI27" and has no place
    // in "^CI0", so it is refused there. "^CI6" takes plain letters but refuses "$". "^CI29", and
    // "^CI27" with further parameters, are refused even for plain ASCII.
    const Case cases[] = {
        {"^CI28", "", mm2, "^XA^CI28", "^FDmm\xc2\xb2 \xc3\xa4^FS"},
        {"^PW464^LS0", "", mm2, "^XA^CI28^PW464^LS0", "^FDmm\xc2\xb2 \xc3\xa4^FS"},
        {"", "", mm2, "^XA^CI28", "^FDmm\xc2\xb2 \xc3\xa4^FS"},
        {"^PW600^ci28", "", mm2, "^XA^PW600^ci28", "^FDmm\xc2\xb2 \xc3\xa4^FS"},
        {"^CI27", "", mm2, "^XA^CI27", "^FH^FDmm_B2 _E4^FS"},
        {"^CI27", "", QStringLiteral(u"\u20ac a_b"), "^XA^CI27", "^FH^FD_80 a_5Fb^FS"},
        {"^CI0", "", mm2, "^XA^CI0", "^FH^FDmm_FD _84^FS"},
        {"^CI13", "", QStringLiteral("plain"), "^XA^CI13", "^FDplain^FS"},
        // The page commands come after the label's first line and win.
        {"", "^CI27", mm2, "^XA^CI28", "^FH^FDmm_B2 _E4^FS"},
        {"^CI27", "", QStringLiteral(u"\u0416"), "^XA^CI27", ""},
        {"^CI0", "", QStringLiteral(u"\u20ac"), "^XA^CI0", ""},
        {"^CI6", "", QStringLiteral("a$b"), "^XA^CI6", ""},
        {"^CI6", "", QStringLiteral("plain"), "^XA^CI6", "^FDplain^FS"},
        {"^CI29", "", QStringLiteral("plain"), "^XA^CI29", ""},
        {"^CI27,36,21", "", QStringLiteral("plain"), "^XA^CI27,36,21", ""},
    };
    for (const Case &c : cases) {
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        f.CodePage = QString::fromUtf8(c.codePage);
        f.PageInit = QString::fromUtf8(c.pageInit);
        // Checked before anything is exported, so the first line is fixed even for the cases whose
        // text is then refused.
        EXPECT_EQ(f.LabelStart(), QString::fromUtf8(c.start)) << c.codePage;
        TvdxReportPage page;
        setPage(page, 400, 300);
        TvdxMemoView m;
        makeHello(m);
        m.SetText(c.text);
        // An empty expectation means that the export must raise. Reaching the line after body is
        // itself the failure, and the message must name "^CI" so that the user can tell which
        // setting to change.
        if (!*c.field) {
            try {
                body(f, page, {&m});
                ADD_FAILURE() << c.codePage << ": not refused";
            } catch (const EZPLExportError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("^CI"))) << e.message().toStdString();
            }
            continue;
        }
        const QByteArray b = body(f, page, {&m});
        EXPECT_TRUE(b.endsWith(QByteArray(c.field) + "\r\n")) << c.codePage << ": " << b.constData();
    }
}

// A printer keeps 3,072 bytes of a field as it reads them: what the label's
// character set and "^FH" escapes make of the data counts, its prefix too.
TEST(ZplExport, TheFieldCapCountsTheWrittenBytes)
{
    // The same 1024 letters fit as UTF-8, at two bytes each 2048 + 3 = 2051, but not under
    // "^CI27", where each is a single byte written as "_E9": 3072 + 3 = 3075.
    const QString e1024 = QString(1024, u'\u00e9');
    const struct {
        const char *what, *codePage;
        bool hex;
        QString data;  // of a QR code, whose field starts "MA,"
        qsizetype bytes; // refused with this count; 0: written
    } cases[] = {
        {"UTF-8 letters", "^CI28", false, e1024, 0},
        {"Windows-1252 letters escaped", "^CI27", false, e1024, 3075},
        {"Windows-1252 letters, a byte short", "^CI27", false, QString(1023, u'\u00e9'), 0},
        {"hex text", "^CI28", true, QString(1023, u'a'), 0},
        {"hex text, a byte past", "^CI28", true, QString(1023, u'a') + u'b', 3075},
        {"underscores escaped once anything is", "^CI28", false, QString(1023, u'_') + u'^', 3075},
        {"underscores alone", "^CI28", false, QString(3069, u'_'), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        f.CodePage = QString::fromUtf8(c.codePage);
        f.SetHexText(c.hex);
        TvdxReportPage page;
        setPage(page, 400, 300);
        TvdxBarcode2DView qr;
        // The object's name is part of the message compared below, so the two must be changed
        // together.
        qr.SetName(QStringLiteral("Link"));
        qr.SetBarType(vdx2D::bcCodeQR);
        qr.SetBounds(10, 20, 100, 100);
        qr.SetText(c.data);
        try {
            const QByteArray b = body(f, page, {&qr});
            EXPECT_EQ(c.bytes, 0) << "written: " << b.size();
            // Measures the data between "^FD" and "^FS", the prefix included, which is the same
            // amount the exporter has to count.
            const qsizetype from = b.indexOf("^FD") + 3;
            EXPECT_LE(b.indexOf("^FS", from) - from, 3072);
        } catch (const EZPLExportError &e) {
            // This also catches a case that should have been written: its expected count is 0,
            // which a message about a field that is too long cannot contain.
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Link: its barcode data of %1 bytes does not fit one ZPL field (3072 bytes at most)")
                          .arg(c.bytes)
                          .toStdString());
        }
    }
}

// Half a surrogate pair stands directly before "^XZ". An encoder that takes the next character as
// the missing half would swallow or pass on the caret, and the text could then end the label. The
// body has no "^XZ" of its own, so finding one would mean that the text's caret went out
// unescaped.
TEST(ZplExport, LoneSurrogateDoesNotBreakTheField)
{
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    TvdxReportPage page;
    setPage(page, 400, 300);
    TvdxMemoView m;
    makeHello(m);
    m.SetText(QString(QChar(0xD800)) + QStringLiteral("^XZ"));
    const QByteArray b = body(f, page, {&m});
    EXPECT_TRUE(b.contains("^FH^FD")) << b.constData();
    EXPECT_FALSE(b.contains("^XZ")) << b.constData();
}

TEST(ZplExport, OrientationLetters)
{
    // Each quarter turn covers the angles up to the next one, so 89 is still "N" and 179 still
    // "R". Angles outside 0 to 359 are not wrapped round: 450 and -90 both give "N", not "R" and
    // "B".
    const std::pair<int, const char *> cases[] = {{0, "N"},   {89, "N"},  {90, "R"},  {179, "R"},
                                                  {180, "I"}, {269, "I"}, {270, "B"}, {359, "B"},
                                                  {360, "N"}, {450, "N"}, {-90, "N"}, {-1, "N"}};
    for (const auto &[r, letter] : cases)
        EXPECT_EQ(TvdxZPLExport::OrientationLetter(r), QString::fromLatin1(letter)) << r;
}

// Looks at the backslash rule alone. Only a backslash before "&", "(", another backslash or a line
// break is doubled; one at the end of the text stays single. The line break itself passes through
// here unchanged, and the "\&" seen in the field tests is made in a later step.
TEST(ZplExport, EscapeZplText)
{
    const std::pair<const char *, const char *> cases[] = {
        {"plain", "plain"},
        {"a$b$", "a$b$"},
        {"\\", "\\"},
        {"\\\\", "\\\\\\"},
        {"\\r\\n", "\\r\\n"},
        {"\\&", "\\\\&"},
        {"\\(", "\\\\("},
        {"a\\", "a\\"},
        {"\\\r\n", "\\\\\r\n"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TvdxZPLExport::EscapeZplText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

struct FrameCase {
    const char *name;
    std::function<void(TvdxFrame *)> setup;
    const char *frame;
};

// All four sides together give one box; any smaller set gives a separate line per side. The far
// sides start where the box ends: the bottom at 42 + 63 = 105 and the right at 21 + 211 = 232.
// Thickness is scaled as well, so a width of 3 gives 6.34, written as 6.
TEST_F(ZplVector, FramesOfTextObjects)
{
    using F = TvdxFrame;
    const FrameCase cases[] = {
        {"all sides", [](F *fr) { fr->SetTyp(F::ftLeft | F::ftRight | F::ftTop | F::ftBottom); },
         "^FO21,42^GB211,63,2^FS\r\n"},
        {"top", [](F *fr) { fr->SetTyp(F::ftTop); }, "^FO21,42^GB211,0,2^FS\r\n"},
        {"left", [](F *fr) { fr->SetTyp(F::ftLeft); }, "^FO21,42^GB0,63,2^FS\r\n"},
        {"bottom", [](F *fr) { fr->SetTyp(F::ftBottom); }, "^FO21,105^GB211,0,2^FS\r\n"},
        {"right", [](F *fr) { fr->SetTyp(F::ftRight); }, "^FO232,42^GB0,63,2^FS\r\n"},
        {"three sides in order",
         [](F *fr) {
             fr->SetTyp(F::ftRight | F::ftBottom | F::ftTop);
             fr->BottomLine()->SetWidth(3);
         },
         "^FO21,42^GB211,0,2^FS\r\n^FO21,105^GB211,0,6^FS\r\n^FO232,42^GB0,63,2^FS\r\n"},
        {"right side takes the top line's width",
         [](F *fr) {
             fr->SetTyp(F::ftRight);
             fr->TopLine()->SetWidth(3);
             fr->RightLine()->SetWidth(1);
         },
         "^FO232,42^GB0,63,6^FS\r\n"},
        {"width 0", [](F *fr) {
             fr->SetTyp(F::ftLeft | F::ftRight | F::ftTop | F::ftBottom);
             fr->SetWidth(0);
         }, ""},
        {"no sides", [](F *) {}, ""},
    };
    const QByteArray text = "^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n";
    for (const FrameCase &c : cases) {
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        TvdxMemoView m;
        makeHello(m);
        c.setup(m.Frame());
        // Kept for the comparison after the export. The right side is drawn with the top line's
        // width, and this must not be done by changing the object's own right line.
        const double rightBefore = m.Frame()->RightLine()->Width();
        // The frame commands follow the text, so the unchanged text commands come first even where
        // the frame adds nothing.
        EXPECT_EQ(body(f, page, {&m}), text + c.frame) << c.name;
        // The exported object is only read.
        EXPECT_EQ(m.Frame()->RightLine()->Width(), rightBefore) << c.name;
    }
}

struct GeometryCase {
    const char *name;
    double l, t, w, h;
    int kind; // shape kind, or -1 for a line
    const char *expected;
};

// The letter at the end of "^GD" is the lean of the diagonal: "L" runs down to the right, "R" up
// to the right. Horizontal and vertical lines are written as "R" with a zero side, and a line
// without any extent becomes a "^GB" dot. Of the shapes only the ellipse has a command of its own;
// all others are written as the box around them.
TEST_F(ZplVector, LinesAndShapes)
{
    const GeometryCase cases[] = {
        {"horizontal line", 10, 20, 100, 0, -1, "^FO21,42^GD211,0,2,,R^FS\r\n"},
        {"vertical line", 10, 20, 0, 30, -1, "^FO21,42^GD0,63,2,,R^FS\r\n"},
        {"diagonal down", 10, 20, 100, 30, -1, "^FO21,42^GD211,63,2,,L^FS\r\n"},
        {"zero line", 10, 20, 0, 0, -1, "^FO21,42^GB0,0,2^FS\r\n"},
        {"rectangle", 10, 20, 100, 30, TvdxShapeView::skRectangle, "^FO21,42^GB211,63,2^FS\r\n"},
        {"round rectangle", 10, 20, 100, 30, TvdxShapeView::skRoundRectangle, "^FO21,42^GB211,63,2^FS\r\n"},
        {"ellipse", 10, 20, 100, 30, TvdxShapeView::skEllipse, "^FO21,42^GE211,63,2^FS\r\n"},
        {"triangle", 10, 20, 100, 30, TvdxShapeView::skTriangle, "^FO21,42^GB211,63,2^FS\r\n"},
        {"diamond", 10, 20, 100, 30, TvdxShapeView::skDiamond, "^FO21,42^GB211,63,2^FS\r\n"},
        {"diagonal 1", 10, 20, 100, 30, TvdxShapeView::skDiagonal1, "^FO21,42^GB211,63,2^FS\r\n"},
        {"diagonal 2", 10, 20, 100, 30, TvdxShapeView::skDiagonal2, "^FO21,42^GB211,63,2^FS\r\n"},
    };
    for (const GeometryCase &c : cases) {
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        std::unique_ptr<TvdxView> v;
        // Lines are a class of their own and not a shape kind, so the value -1 selects which
        // object is made. The bounds are set afterwards through the common base class.
        if (c.kind < 0) {
            v = std::make_unique<TvdxLineView>();
        } else {
            auto s = std::make_unique<TvdxShapeView>();
            s->SetShape(TvdxShapeView::TvdxShapeKind(c.kind));
            v = std::move(s);
        }
        v->SetBounds(c.l, c.t, c.w, c.h);
        EXPECT_EQ(body(f, page, {v.get()}), QByteArray(c.expected)) << c.name;
    }
}

// A negative size moves the origin to the smaller corner and the sizes are written as positive: 10
// - 100 = -90 pixels gives -190, and 20 - 30 = -10 gives -21. The lean depends on the signs
// together: equal signs give "L", different signs give "R".
TEST_F(ZplVector, LinesWithNegativeSizes)
{
    struct Case {
        double w, h;
        const char *expected;
    };
    const Case cases[] = {
        {100, -30, "^FO21,-21^GD211,63,2,,R^FS\r\n"},
        {-100, -30, "^FO-190,-21^GD211,63,2,,L^FS\r\n"},
        {-100, 30, "^FO-190,42^GD211,63,2,,R^FS\r\n"},
    };
    for (const Case &c : cases) {
        TvdxLineView line;
        line.SetBounds(10, 20, c.w, c.h);
        // The expectations make sense only if the view hands back the negative sizes it was given.
        // If it does not, the whole test is skipped instead of failing for a reason outside the
        // exporter.
        if (double(line.Width()) != c.w || double(line.Height()) != c.h)
            GTEST_SKIP() << "lines keep no negative sizes";
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        EXPECT_EQ(body(f, page, {&line}), QByteArray(c.expected)) << c.w << "," << c.h;
    }
}

TEST_F(ZplVector, LineThicknessFromFrameWidth)
{
    TvdxLineView line;
    line.SetBounds(10, 20, 0, 0);
    line.Frame()->SetWidth(3);
    // 3 x 2.11458 = 6.34 gives 6; a line without extent shows the thickness with no other number
    // in the way.
    EXPECT_EQ(body(f, page, {&line}), QByteArray("^FO21,42^GB0,0,6^FS\r\n"));
}

TEST_F(ZplVector, MarginsMoveEveryObject)
{
    struct Case {
        double left, top;
        bool mm;
        const char *origin;
    };
    // In the last case the margin of 10 becomes 37.8 pixels, so the left edge is (10 + 37.8) x
    // 2.11458 = 101.08, and the top is (20 + 18.9) x 2.11458 = 82.26.
    const Case cases[] = {
        {0, 0, false, "^FO21,42"},
        {10, 5, false, "^FO42,53"},          // 10 x 2.11458 and 5 x 2.11458 added
        {10, 5, true, "^FO101,82"},          // x 3.78 first
    };
    for (const Case &c : cases) {
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        f.SetBMillimeters(c.mm);
        setPage(page, 400, 300, c.left, c.top);
        TvdxMemoView m;
        makeHello(m);
        EXPECT_TRUE(body(f, page, {&m}).startsWith(c.origin)) << c.left << "/" << c.top << " mm " << c.mm;
    }
}

// Two different reasons lead to the same empty body: the picture is left out because of its name,
// the band because it is a kind of object the exporter writes nothing for.
TEST_F(ZplVector, PageBackgroundAndUnknownObjectsGiveNothing)
{
    TvdxPictureView background;
    background.SetName(QStringLiteral("_pagebackground"));
    background.SetBounds(0, 0, 400, 300);
    TvdxBand band;
    band.SetBounds(0, 0, 400, 40);
    EXPECT_EQ(body(f, page, {&background, &band}), QByteArray());
}

TEST_F(ZplVector, TinyPictureLeavesDanglingOrigin)
{
    // The first entry names std::pair so that the list's element type can be deduced; the plain
    // braces after it are converted to that type.
    for (const auto &[w, h] : {std::pair{0.5, 10.0}, {10.0, 0.9}, {0.0, 0.0}}) {
        TvdxPictureView p;
        p.SetBounds(10, 20, w, h);
        EXPECT_EQ(body(f, page, {&p}), QByteArray("^FO21,42")) << w << "x" << h;
    }
}

// An object's head is written again for the next object at its address
// with the same numbers: a barcode freed with its page, and a memo made in
// its place whose numbers read the same, must not get the barcode's head.
TEST_F(ZplVector, ObjectAtAFreedObjectsAddressGetsItsOwnHead)
{
    // Storage for either object, large enough and aligned for both, so that the memo is certain to
    // get the barcode's address. With ordinary allocation that would be left to chance.
    alignas(std::max_align_t) unsigned char place[std::max(sizeof(TvdxBarCodeView), sizeof(TvdxMemoView))];
    auto *code = new (place) TvdxBarCodeView;
    code->SetBarTypeValue(TvdxBarcode::bcCode_2_5_matrix);
    code->SetText(QStringLiteral("1234"));
    code->SetBounds(40, 10, 120, 60);
    // The memo's numbers in the order a barcode's head is keyed by:
    // font height, width, height, top, left, rotation and the alignments.
    const double width = code->Width(), height = code->Height(), left = code->AbsLeft(), top = code->AbsTop();
    const int rotation = code->Rotation(), zoom = int(code->Zoom());
    const auto vAlign = TvdxCustomMemoView::TvdxVAlign(code->BarType());
    const auto hAlign = TvdxCustomMemoView::TvdxHAlign(code->ShowText());
    // The memo takes the barcode's width as its font height and the zoom as its rotation, both
    // whole numbers. A fraction would be cut off, the two sets of numbers would differ, and the
    // test would pass without checking anything.
    ASSERT_EQ(width, std::round(width));
    ASSERT_EQ(zoom, code->Zoom());
    auto makeMemo = [&](TvdxMemoView &m) {
        // The arguments are crossed over on purpose. Read as font height, width, height, top,
        // left, rotation and alignments, the memo yields the barcode's width, height, left, top,
        // rotation, zoom, bar type and text flag, in that order.
        m.SetBounds(rotation, top, height, left);
        m.SetParentFont(false);
        m.Font()->SetHeight(-int(width));
        m.SetRotation(zoom);
        m.SetVAlign(vAlign);
        m.SetHAlign(hAlign);
        m.SetText(QStringLiteral("memo"));
    };
    TvdxMemoView alone;
    makeMemo(alone);
    // The right answer comes from a memo with the same numbers at another address, where no
    // barcode has been.
    const QByteArray expected = body(f, page, {&alone});

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    f.SetStream(&buffer);
    ASSERT_TRUE(f.DoStart());
    // Both labels belong to one job with no DoStart between them, so the test does not depend on
    // whatever a new job may reset.
    f.StartPage(&page, 0);
    f.ExportObject(code);
    f.FinishPage(&page, 0);
    // Ends the barcode's life but keeps its storage, after its page is finished and before the
    // memo is built in the same place.
    code->~TvdxBarCodeView();
    code = nullptr;
    auto *memo = new (place) TvdxMemoView;
    makeMemo(*memo);
    f.StartPage(&page, 1);
    f.ExportObject(memo);
    f.FinishPage(&page, 1);
    f.DoFinish();
    f.SetStream(nullptr);
    memo->~TvdxMemoView();
    // The output also holds the barcode's label, so the memo's commands are looked for inside it
    // instead of comparing the whole.
    EXPECT_TRUE(buffer.data().contains(expected)) << buffer.data().constData();
}

TEST(ZplExport, ZeroAndHugeSizes)
{
    // Every object either gives finite numbers or a clear error; nothing
    // allocates a giant bitmap.
    struct Case {
        const char *name;
        bool bitmap;
        // A function and not an object, so each view is made only when its case runs and belongs
        // to that turn of the loop.
        std::function<std::unique_ptr<TvdxView>()> make;
        const char *error; // start of the message, or nullptr for output
    };
    auto memo = [](double w, double h, int font) {
        auto m = std::make_unique<TvdxMemoView>();
        // Even the zero-sized memo sits at these far positions, so coordinates are put to the test
        // along with sizes.
        m->SetBounds(1e12, -1e12, w, h);
        m->SetParentFont(false);
        m->Font()->SetHeight(font);
        m->SetText(QStringLiteral("x"));
        m->Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
        return std::unique_ptr<TvdxView>(std::move(m));
    };
    auto picture = [](double w, double h) {
        auto p = std::make_unique<TvdxPictureView>();
        p->SetBounds(0, 0, w, h);
        return std::unique_ptr<TvdxView>(std::move(p));
    };
    auto line = [](double w, double h) {
        auto l = std::make_unique<TvdxLineView>();
        l->SetBounds(0, 0, w, h);
        // The line width is made huge too, because the thickness is scaled like any other length.
        l->Frame()->SetWidth(1e9);
        return std::unique_ptr<TvdxView>(std::move(l));
    };
    // The long thin picture would be about 211,458 x 2 dots, not many in all, so a single long
    // side is enough for a refusal. With bitmap mode on, the same huge picture is accepted, and
    // the page there is only 100 x 50 pixels.
    const Case cases[] = {
        {"huge memo", false, [&] { return memo(1e15, 1e15, -2000000000); }, nullptr},
        {"zero memo", false, [&] { return memo(0, 0, 0); }, nullptr},
        {"huge line", false, [&] { return line(1e300, -1e300); }, nullptr},
        {"huge picture", false, [&] { return picture(1e6, 1e6); }, "Picture too large for a ZPL bitmap"},
        {"long thin picture", false, [&] { return picture(1e5, 1); }, "Picture too large for a ZPL bitmap"},
        {"huge memo drawn", true, [&] { return memo(1e15, 1e15, -2000000000); }, nullptr},
        {"huge picture drawn", true, [&] { return picture(1e6, 1e6); }, nullptr},
    };
    for (const Case &c : cases) {
        TvdxZPLExport f(nullptr, true);
        f.SetPrintAsBitmap(c.bitmap);
        TvdxReportPage page;
        setPage(page, 100, 50);
        std::unique_ptr<TvdxView> v = c.make();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        f.SetStream(&buffer);
        ASSERT_TRUE(f.DoStart()) << c.name;
        QString error;
        try {
            f.StartPage(&page, 0);
            f.ExportObject(v.get());
            f.FinishPage(&page, 0);
        } catch (const EZPLExportError &e) {
            error = e.message();
        }
        // Called after an error as well, so that the job is closed while the buffer it writes to
        // still exists.
        f.DoFinish();
        if (c.error) {
            EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error))) << c.name << ": " << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
            // Lower case catches every spelling of "nan" and "inf" in one search; this is also why
            // the label's end is looked for as "^xz".
            const QByteArray out = buffer.data().toLower();
            EXPECT_FALSE(out.contains("nan") || out.contains("inf")) << c.name << ": " << out.left(200).constData();
            EXPECT_TRUE(out.contains("^xz")) << c.name;
        }
    }
}

// Neither a stream nor a file name is set, so DoStart has to answer false. DoFinish is called all
// the same, since a caller may do so after a failed start.
TEST(ZplExport, StartWithoutTargetWritesNothing)
{
    TvdxZPLExport f(nullptr, true);
    EXPECT_FALSE(f.DoStart());
    f.DoFinish();
}

// The same bytes as in the "Hello" label test must arrive when the exporter opens the file itself.
// The folder and the bare file name are joined during DoStart, so FileName gives the full path
// afterwards.
TEST(ZplExport, ExportsToFileThroughTransport)
{
    vdtest::TempDir tmp;
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    // Without this the export could wait for a dialog that nobody answers in a test run.
    f.SetShowDialog(false);
    f.SetDefaultPath(tmp.path());
    f.SetFileName(QStringLiteral("out.zpl"));
    TvdxReportPage page;
    setPage(page, 400, 300);
    TvdxMemoView m;
    makeHello(m);
    ASSERT_TRUE(f.DoStart());
    EXPECT_EQ(f.FileName(), tmp.path() + QStringLiteral("/out.zpl"));
    f.StartPage(&page, 0);
    f.ExportObject(&m);
    f.FinishPage(&page, 0);
    f.DoFinish();
    EXPECT_EQ(vdtest::readFile(tmp.file("out.zpl")),
              QByteArray("\r\n^XA^CI28\r\n\r\n^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n^XZ\r\n"));
}

// A file that cannot be opened is told in two ways, by the false result and by an entry in the
// report's error list, and not by an exception. The report must therefore be attached before
// DoStart.
TEST(ZplExport, StartThatCannotOpenItsFileFails)
{
    vdtest::TempDir tmp;
    ASSERT_TRUE(vdtest::writeFile(tmp.file("plain"), "x"));
    TvdxReport report;
    TvdxZPLExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetReport(&report);
    // A folder where a file is: nothing can be created below it.
    f.SetFileName(tmp.file("plain/sub/out.zpl"));
    EXPECT_FALSE(f.DoStart());
    EXPECT_FALSE(report.Errors().isEmpty());
    f.DoFinish();
}

// A device whose writes fail after some bytes.
class FailingDevice : public QIODevice {
public:
    // Opens itself, because QIODevice refuses writes on a closed device before writeData is ever
    // asked.
    explicit FailingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        // The write that uses up the room is cut short and returns fewer bytes than it was given;
        // only the next one returns -1. A caller has to treat both as a failure.
        if (m_room <= 0) {
            setErrorString(QStringLiteral("disk full"));
            return -1;
        }
        const qint64 n = std::min(len, m_room);
        m_room -= n;
        return n;
    }
private:
    qint64 m_room;
};

// The amounts of room end the output at different places: before anything is written, inside the
// "^XA^CI28" line after the first line break, and inside the memo's commands, which start after 14
// bytes.
TEST(ZplExport, FailedWriteRaises)
{
    for (qint64 room : {0, 5, 30}) {
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        FailingDevice dev(room);
        f.SetStream(&dev);
        TvdxReportPage page;
        setPage(page, 400, 300);
        TvdxMemoView m;
        makeHello(m);
        bool raised = false;
        try {
            // A start that fails may report it by its result instead of raising, and both count.
            // What must not happen is a job that runs to its end as if all had been written.
            if (!f.DoStart()) {
                raised = true; // failing at the first line already
            } else {
                f.StartPage(&page, 0);
                f.ExportObject(&m);
                f.FinishPage(&page, 0);
                f.DoFinish();
            }
        } catch (const EZPLExportError &e) {
            raised = true;
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write the ZPL output: "))) << e.message().toStdString();
            // Closing the job after the failure must not raise a second time; such an exception
            // would leave this handler and fail the test.
            f.DoFinish();
        }
        EXPECT_TRUE(raised) << room;
    }
}

TEST(ZplExport, RegisteredUnlessMadeUnregistered)
{
    auto &r = vdxExportFilterRegistry();
    const int before = r.Count();
    {
        TvdxZPLExport f;
        EXPECT_EQ(r.Count(), before + 1);
        EXPECT_EQ(r.GetExportFilterItem(r.Count() - 1)->Filter, &f);
    }
    EXPECT_EQ(r.Count(), before);
}

} // namespace
