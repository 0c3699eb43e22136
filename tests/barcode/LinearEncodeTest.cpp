// Encoding of the linear symbologies: module strings, check characters, text
// rewriting and the messages of bad input.
#include "barcode/vdxBarcode.h"
#include "barcode/vdxBarcodeOneCode.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using LinearEncodeB = TvdxBarcode;

// Module characters back to their width classes (1..4), bars and spaces alike.
QByteArray widthDigits(const QByteArray &modules)
{
    QByteArray out;
    // '5' to '8' are bars and '0' to '3' spaces, each 1 to 4 wide, so "605153" gives "211214".
    // Other characters, such as the letters in Intelligent Mail modules, do not come out as
    // widths.
    for (char c : modules)
        out += char('1' + (c >= '5' ? c - '5' : c - '0'));
    return out;
}

// Outcome of one encode() call. An empty error means success; after a failure modules stays empty.
struct Encoded {
    QByteArray modules;
    // The barcode's Text after encoding, which may differ from the input through padding, an added
    // check digit or formatting.
    QByteArray text;
    QString error;
};

// Runs one text through a fresh barcode, so no state carries over between calls. An Exception from
// MakeModules becomes the error string, which lets tables mix good and bad input.
Encoded encode(LinearEncodeB::TvdxBarcodeType type, const QByteArray &text, bool checksum = false, double ratio = 2.0)
{
    LinearEncodeB bc;
    bc.SetTyp(type);
    bc.Text = text;
    bc.Checksum = checksum;
    bc.Ratio = ratio;
    Encoded e;
    try {
        e.modules = bc.MakeModules();
    } catch (const Exception &ex) {
        e.error = ex.message();
    }
    e.text = bc.Text;
    return e;
}

} // namespace

TEST(LinearCode128, SubsetBValuesCheckAndStop)
{
    const Encoded e = encode(LinearEncodeB::bcCode128B, "AB");
    ASSERT_TRUE(e.error.isEmpty()) << e.error.toStdString();
    // start LinearEncodeB (104), 'A' = 33, 'LinearEncodeB' = 34, check (104 + 33 + 2*34) % 103 = 102, stop.
    EXPECT_EQ(widthDigits(e.modules), QByteArray("211214") + "111323" + "131123" + "411131" + "2331112");
    // Bar 2, space 1, bar 1, space 2, bar 1, space 4.
    EXPECT_EQ(e.modules.left(6), QByteArray("605153"));
}

TEST(LinearCode128, AutomaticSubsets)
{
    // In the output &A;, &B; and &C; select a subset, &S; shifts one character and &1; is FNC1.
    // Some literals are split in two because a \x escape would swallow a following letter that is
    // also a hex digit, such as c or A.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"AB12345", "&B;AB&C;1234&B;5"},
        {"AB1234", "&B;AB1234"},
        {"123456", "&C;123456"},
        {"1234", "&B;1234"},
        {"&1;0112345678901231", "&C;&1;0112345678901231"},
        // A control character between lower-case letters goes by SHIFT; LinearEncodeB stays.
        {"ab\x01" "cd", "&B;ab&S;\x01" "cd"},
        {"\x01\x02" "AB", "&A;\x01\x02" "AB"},
        {"&B;x&C;y", "&B;xy"},
    };
    // Digits move to subset C in pairs: of the five in "AB12345" four go to C and the last returns
    // to B, while four digits at the end or alone stay in B. Subset escapes already in the input
    // are dropped and chosen anew.
    for (const auto &c : cases)
        EXPECT_EQ(LinearEncodeB::AutoSubsets(c.in), QByteArray(c.out)) << c.in;
}

TEST(LinearCode128, ConvertGS1)
{
    // Field (10) has variable length, so FNC1 must end it before (21); another FNC1 opens the
    // whole text.
    EXPECT_EQ(LinearEncodeB::ConvertGS1("(10)ABC(21)X"), QByteArray("&1;10ABC&1;21X"));
    // Field (01) always has 14 digits, so the next field follows without a separator. The six
    // digits of (3103) are fixed in the same way.
    EXPECT_EQ(LinearEncodeB::ConvertGS1("(01)12345678901231(10)ABC"), QByteArray("&1;0112345678901231" "10ABC"));
    EXPECT_EQ(LinearEncodeB::ConvertGS1("(3103)001234"), QByteArray("&1;3103001234"));
    // Bad input gives an empty result, not an exception: too few digits for (01), a missing
    // opening bracket, an empty value, and 21 characters where (10) takes at most 20.
    EXPECT_TRUE(LinearEncodeB::ConvertGS1("(01)123").isEmpty());
    EXPECT_TRUE(LinearEncodeB::ConvertGS1("01)12345678901231").isEmpty());
    EXPECT_TRUE(LinearEncodeB::ConvertGS1("(10)").isEmpty());
    EXPECT_TRUE(LinearEncodeB::ConvertGS1("(10)" + QByteArray(21, 'A')).isEmpty());
    // The same bad text sent through a barcode does raise an error.
    EXPECT_EQ(encode(LinearEncodeB::bcGS1Code128, "(01)123").error, "Invalid Barcode");
    EXPECT_TRUE(encode(LinearEncodeB::bcGS1Code128, "(10)ABC(21)X").error.isEmpty());
}

TEST(LinearCode128, FamilyVariants)
{
    // EAN-128 keeps the brackets as data after the inserted FNC1.
    const Encoded ean = encode(LinearEncodeB::bcCodeEAN128, "(01)12345678901231");
    EXPECT_TRUE(ean.error.isEmpty());
    // Skipping six widths passes over the start character.
    EXPECT_EQ(widthDigits(ean.modules).mid(6, 6), QByteArray("411131")); // FNC1 after start
    // EAN-128 C turns "(" into FNC1 and drops ")".
    const Encoded c = encode(LinearEncodeB::bcCodeEAN128C, "(01)12345678901231");
    EXPECT_TRUE(c.error.isEmpty());
    // 211232 is the start character of subset C, and 411131 is FNC1 as above.
    EXPECT_EQ(widthDigits(c.modules).left(12), QByteArray("211232") + "411131");
    // Subset C packs two digits into each character, so an odd count cannot be encoded.
    EXPECT_EQ(encode(LinearEncodeB::bcCode128C, "123").error, "Invalid Barcode");
    EXPECT_EQ(encode(LinearEncodeB::bcCode128, "\xE9").error, "Invalid Barcode");
    // Subset A has no lower-case letters.
    EXPECT_EQ(encode(LinearEncodeB::bcCode128A, "ab").error, "Invalid Barcode");
    EXPECT_EQ(encode(LinearEncodeB::bcCode128B, "\x7f").error, "Invalid Barcode");
    // The explicit length keeps the leading NUL, which would otherwise end the string. The four
    // bytes are the ends of the two ranges of subset A: 0 to 31 and space to underscore.
    EXPECT_TRUE(encode(LinearEncodeB::bcCode128A, QByteArray("\x00\x1f _", 4)).error.isEmpty());
    // The flag decides whether &1; goes too; subset escapes are removed either way, in lower case
    // as well.
    EXPECT_EQ(LinearEncodeB::StripEscapes("&B;AB&c;12&1;3", false), QByteArray("AB12&1;3"));
    EXPECT_EQ(LinearEncodeB::StripEscapes("&B;AB&c;12&1;3", true), QByteArray("AB123"));
}

TEST(LinearEngine, RatioClampsAndWidthClasses)
{
    LinearEncodeB bc;
    bc.SetTyp(LinearEncodeB::bcCodeEAN13);
    bc.Text = "590123412345";
    bc.Checksum = true;
    bc.Ratio = 1.5;
    bc.MakeModules();
    // MakeModules writes the clamped ratio back to Ratio: 1.5 rises to 2.0 here, and 4.0 falls to
    // 3.0 for the next type.
    EXPECT_DOUBLE_EQ(bc.Ratio, 2.0);
    bc.SetTyp(LinearEncodeB::bcCode_2_5_matrix);
    bc.Text = "123";
    bc.Ratio = 4.0;
    bc.MakeModules();
    EXPECT_DOUBLE_EQ(bc.Ratio, 3.0);
    // The table holds the drawn widths of the four width classes and is read after MakeModules,
    // once the ratio is clamped.
    EXPECT_EQ(bc.modules(), (LinearEncodeB::TModules{1, 3, 4, 6}));
    // Code 128 and Code 93 keep their 1-4 module patterns whatever the ratio.
    for (auto t : {LinearEncodeB::bcCode128, LinearEncodeB::bcCode93}) {
        bc.SetTyp(t);
        bc.Text = "AB";
        bc.Ratio = 3.0;
        bc.MakeModules();
        EXPECT_DOUBLE_EQ(bc.Ratio, 3.0);
        EXPECT_EQ(bc.modules(), (LinearEncodeB::TModules{1, 2, 3, 4}));
    }
    bc.SetTyp(LinearEncodeB::bcCodeUSPSIntelligentMail);
    // SetTyp alone changes Modul. The step back to 1 for Pharmacode matters for the width below,
    // which is counted at one pixel per module.
    EXPECT_EQ(bc.Modul, 3);
    bc.SetTyp(LinearEncodeB::bcPharmacode);
    EXPECT_EQ(bc.Modul, 1);
    bc.Text = "1";
    EXPECT_EQ(bc.Width(), 3); // one narrow bar plus the two margin units
}

TEST(LinearEngine, CheckDigitsAndRewrittenText)
{
    struct Case {
        LinearEncodeB::TvdxBarcodeType type;
        const char *in;
        bool checksum;
        // Text expected after encoding. Interleaved 2 of 5 needs an even count, so "12345" gains a
        // leading zero, but with a check digit it already has six: 5*3 + 4 + 3*3 + 2 + 1*3 = 33,
        // giving 7. With checksum on, a full-length UPC-A has its last digit replaced, so a wrong
        // 9 becomes 2, and "12" is first padded to eleven digits.
        const char *text;
    } cases[] = {
        {LinearEncodeB::bcCode_2_5_interleaved, "12345", false, "012345"},
        {LinearEncodeB::bcCode_2_5_interleaved, "12345", true, "123457"},
        {LinearEncodeB::bcCodeEAN13, "590123412345", true, "5901234123457"},
        {LinearEncodeB::bcCodeEAN13, "5901234123457", true, "5901234123457"},
        {LinearEncodeB::bcCodeEAN13, " 5901234123457 ", false, "5901234123457"},
        {LinearEncodeB::bcCodeUPC_A, "03600029145", true, "036000291452"},
        {LinearEncodeB::bcCodeUPC_A, "036000291459", true, "036000291452"},
        {LinearEncodeB::bcCodeUPC_A, "12", true, "000000000123"},
        {LinearEncodeB::bcCodeUPC_E0, "6543210", true, "6543217"},
        {LinearEncodeB::bcCodeUPC_Supp2, "53", true, "534"},
        {LinearEncodeB::bcCodeUPC_Supp5, "52495", true, "524951"},
        {LinearEncodeB::bcDeutsche_Post_Identcode, "56310243031", true, "56.310 243.031 3"},
        {LinearEncodeB::bcDeutsche_Post_Identcode, "56.310 243.031 3", false, "56.310 243.031 3"},
        {LinearEncodeB::bcDeutsche_Post_Leitcode, "2134807501640", true, "21348. 075. 016. 40 1"},
        {LinearEncodeB::bcCode_ITF_14, "1234567891234", true, "12345678912343"},
    };
    for (const auto &c : cases) {
        const Encoded e = encode(c.type, c.in, c.checksum);
        EXPECT_TRUE(e.error.isEmpty()) << c.in << ": " << e.error.toStdString();
        EXPECT_EQ(e.text, QByteArray(c.text)) << c.in;
    }
}

TEST(LinearEngine, CheckCharactersInTheModuleString)
{
    LinearEncodeB bc;
    // Code 39 "-12": check value (36 + 1 + 2) % 43 = 39, "$".
    const Encoded plain = encode(LinearEncodeB::bcCode39, "-12$");
    const Encoded checked = encode(LinearEncodeB::bcCode39, "-12", true);
    EXPECT_EQ(plain.modules, checked.modules);
    // Code 11 "123-45": C = 5 and no K (six characters).
    EXPECT_EQ(encode(LinearEncodeB::bcCode11, "123-45", true).modules, encode(LinearEncodeB::bcCode11, "123-455").modules);
    // Nine characters get K too; weights wrap at 10 for C and 9 for K.
    const Encoded k = encode(LinearEncodeB::bcCode11, "12345678901", true);
    // C: weights 1..10 then 1 from the right: 1*1+2*0+3*9+...; computed by hand: C = 4? checked via K chain below.
    long long c = 0, kk = 0;
    const QByteArray d = "12345678901";
    // i counts from the right. With eleven digits the leftmost one has i = 10 and gets weight 1
    // again; the sum is 246, so C = 246 % 11 = 4.
    for (int i = 0; i < d.size(); ++i) {
        const int v = d[d.size() - 1 - i] - '0';
        c += (i % 10 + 1) * v;
    }
    c %= 11;
    QByteArray withC = d + char(c == 10 ? '-' : '0' + c);
    // K is taken over the data with C already appended, so C must be finished first. The sum is
    // 252 and 252 % 11 = 10, which is written as "-".
    for (int i = 0; i < withC.size(); ++i) {
        const char ch = withC[withC.size() - 1 - i];
        kk += (i % 9 + 1) * (ch == '-' ? 10 : ch - '0');
    }
    kk %= 11;
    EXPECT_EQ(k.modules, encode(LinearEncodeB::bcCode11, withC + char(kk == 10 ? '-' : '0' + kk)).modules);
    // MSI doubles digits from the right: "1234567" -> 4.
    EXPECT_EQ(encode(LinearEncodeB::bcCodeMSI, "1234567", true).modules, encode(LinearEncodeB::bcCodeMSI, "12345674").modules);
    // Long MSI texts need no 32-bit number.
    EXPECT_TRUE(encode(LinearEncodeB::bcCodeMSI, QByteArray(60, '9'), true).error.isEmpty());
    // PostNet appends its check digit with Checksum: 1+2+3+4+5 = 15 -> 5.
    EXPECT_EQ(encode(LinearEncodeB::bcCodePostNet, "12345", true).modules, encode(LinearEncodeB::bcCodePostNet, "123455").modules);
    // Code 93 always adds C and K: two more characters than the data.
    EXPECT_EQ(encode(LinearEncodeB::bcCode93, "TEST93").modules.size(), 6 + (6 + 2) * 6 + 7);
}

TEST(LinearEngine, AddOnParityAndPharmacode)
{
    // "53": 53 mod 4 = 1 -> "oE": 5 in set A, 3 in set LinearEncodeB.
    EXPECT_EQ(widthDigits(encode(LinearEncodeB::bcCodeUPC_Supp2, "53").modules),
              QByteArray("112") + "1231" + "11" + "1141");
    EXPECT_EQ(encode(LinearEncodeB::bcPharmacode, "1").modules, QByteArray("5"));
    // The largest value gives sixteen wide bars: 2 * (1 + 2 + 4 + ... + 32768) = 131070. In the
    // same way 3 is two narrow bars, 1 + 2.
    EXPECT_EQ(encode(LinearEncodeB::bcPharmacode, "131070").modules, QByteArray("7171717171717171717171717171717"));
    EXPECT_EQ(encode(LinearEncodeB::bcPharmacode, "3").modules, QByteArray("515"));
    // Both values just outside the range are here, along with text, nothing at all and a sign.
    for (const char *bad : {"0", "131071", "abc", "", "-5"})
        EXPECT_EQ(encode(LinearEncodeB::bcPharmacode, bad).error, "Only integer value from 1 to 131 070 is allowed.") << bad;
}

TEST(LinearEngine, CodabarStartAndStop)
{
    const Encoded e = encode(LinearEncodeB::bcCodeCodabar, "&C;1234&D;");
    EXPECT_TRUE(e.error.isEmpty());
    // Each Codabar character has seven elements, so the first seven must match a text made of the
    // start escape alone.
    EXPECT_EQ(widthDigits(e.modules).left(7), widthDigits(encode(LinearEncodeB::bcCodeCodabar, "&C;").modules).left(7));
    EXPECT_EQ(widthDigits(e.modules).right(7), QByteArray("1112221")); // D: n n n w w w n
}

TEST(LinearEngine, BadInputMessages)
{
    struct Case {
        LinearEncodeB::TvdxBarcodeType type;
        QByteArray in;
        bool checksum;
        // Expected error, or nullptr where the input must be accepted: an Identcode of ten or
        // twelve digits passes, while eleven without a checksum is an odd count.
        const char *message;
    } cases[] = {
        {LinearEncodeB::bcCodeEAN13, "(12)", false, "Barcode must be numeric"},
        {LinearEncodeB::bcCodeEAN13, "12A", false, "Barcode must be numeric"},
        {LinearEncodeB::bcCode_2_5_interleaved, "12-4", false, "Barcode must be numeric"},
        {LinearEncodeB::bcCodeEAN13, "0590123412345", false, "Invalid check digit (EAN13)"},
        {LinearEncodeB::bcCodeEAN13, "12345678901234", false, "Invalid Text len (EAN13)"},
        {LinearEncodeB::bcCodeEAN8, "12345678", false, "Invalid check digit (EAN8)"},
        {LinearEncodeB::bcCodeEAN8, "123456789", false, "Invalid Text len (EAN8)"},
        {LinearEncodeB::bcCodeUPC_A, "1234567890123", false, "Invalid Text len (UPC_A)"},
        {LinearEncodeB::bcCodeUPC_A, "036000291453", false, "Invalid check digit (UPC_A)"},
        {LinearEncodeB::bcCodeUPC_Supp2, "123", false, "Invalid Text len (UPC_Supp2)"},
        {LinearEncodeB::bcCodeUPC_Supp5, "123456", false, "Invalid Text len (UPC_Supp5)"},
        {LinearEncodeB::bcCode_ITF_14, "123", false, "The length should be 14"},
        {LinearEncodeB::bcCode_ITF_14, "92345678912343", false, "The first character must be 1-8"},
        {LinearEncodeB::bcCode_ITF_14, "1234567891234A", false, "Only numbers are required"},
        {LinearEncodeB::bcCode_ITF_14, "12345678912345", false, "Invalid check digit (ITF14)"},
        {LinearEncodeB::bcCode39, "ab-12", false, "TvdxBarcode:Code39 bad Data <ab-12>"},
        {LinearEncodeB::bcCode39Extended, "caf\xE9", false, "TvdxBarcode:Code39 bad Data <caf\xC3\xA9>"},
        {LinearEncodeB::bcCode93, "ab", false, "TvdxBarcode:Code93 bad Data <ab>"},
        {LinearEncodeB::bcCode11, "12a", false, "only \"0-9\" and \"-\" characters are possible"},
        {LinearEncodeB::bcCodePlessey, "12ab", false, "Only 0-9 and A-F."},
        {LinearEncodeB::bcDeutsche_Post_Identcode, "563102430313", true, nullptr},
        {LinearEncodeB::bcDeutsche_Post_Identcode, "5631024303", false, nullptr},
        {LinearEncodeB::bcDeutsche_Post_Identcode, "56310243031", false, "The number of digits must be even"},
        {LinearEncodeB::bcCodeCodabar, "12x4", false, "TvdxBarcode:Codabar bad Data <12x4>"},
        {LinearEncodeB::bcCodeUSPSIntelligentMail, "0123456709498765432",  false,
         "Intelligent Mail needs 20, 25, 29 or 31 digits, the second from 0 to 4"},
    };
    for (const auto &c : cases) {
        const Encoded e = encode(c.type, c.in, c.checksum);
        if (c.message)
            EXPECT_EQ(e.error, QString::fromUtf8(c.message)) << c.in.constData();
        else
            EXPECT_TRUE(e.error.isEmpty()) << c.in.constData() << ": " << e.error.toStdString();
    }
    // Extended codes give back the text they were given.
    LinearEncodeB bc;
    // The extended code stands for lower-case letters with pairs of characters; that expansion
    // must not remain in Text.
    bc.SetTyp(LinearEncodeB::bcCode39Extended);
    bc.Text = "ab-1";
    bc.MakeModules();
    EXPECT_EQ(bc.Text, QByteArray("ab-1"));
}

TEST(LinearEngine, EveryTypeSurvivesAwkwardText)
{
    // Explicit length again, so that the NUL and the bytes after it get into the text.
    const QByteArray texts[] = {"", " ", "0", QByteArray(3000, '7'), QByteArray("\x00\x01\xff&;&&C;(", 9),
                                "&S;", "&1;", "(", "12345678901234567890"};
    // The cast relies on the enum values running from 0 to TypeCount - 1 without gaps.
    for (int t = 0; t < LinearEncodeB::TypeCount; ++t) {
        for (const auto &text : texts) {
            for (bool checksum : {false, true}) {
                LinearEncodeB bc;
                bc.SetTyp(LinearEncodeB::TvdxBarcodeType(t));
                bc.Text = text;
                bc.Checksum = checksum;
                try {
                    const int w = bc.Width();
                    // Either outcome is accepted: a width of at least the two margin units, or an
                    // Exception with a message. Any other exception type escapes the catch and
                    // fails the test.
                    EXPECT_GE(w, 2);
                } catch (const Exception &e) {
                    EXPECT_FALSE(e.message().isEmpty());
                }
            }
        }
    }
}

// The check a prepared barcode runs skips the encoding where it cannot fail;
// it must still fail, with Width's message, wherever Width does.
TEST(LinearEngine, CheckTextFailsExactlyWhereWidthFails)
{
    std::vector<QByteArray> texts = {"", " ", "0", "SN00000001", "&", "a&b", "&A;x", "&S;", "&1;", "(", "\x7f",
                                     QByteArray("\x00\x01\x1f", 3), "\x7e~", "\x80", "caf\xe9", "\xff",
                                     QByteArray(3000, '7'), "12345678901234567890"};
    // Puts every byte value between letters and digits, so that a shortcut in CheckText which
    // misjudges a single character shows up for some type.
    for (int c = 0; c < 256; ++c)
        texts.push_back(QByteArray("ab") + char(c) + "12");
    for (int t = 0; t < LinearEncodeB::TypeCount; ++t) {
        for (const auto &text : texts) {
            // Two separate objects, because encoding can rewrite Text and Ratio and the first call
            // would otherwise change the input of the second.
            LinearEncodeB width, check;
            width.SetTyp(LinearEncodeB::TvdxBarcodeType(t));
            check.SetTyp(LinearEncodeB::TvdxBarcodeType(t));
            width.Text = check.Text = text;
            QString widthError, checkError;
            try {
                width.Width();
            } catch (const Exception &e) {
                widthError = e.message();
            }
            try {
                check.CheckText();
            } catch (const Exception &e) {
                checkError = e.message();
            }
            // The text is shown in hex since many of the samples hold NUL or unprintable bytes.
            SCOPED_TRACE("type " + std::to_string(t) + " text " + text.toHex().toStdString());
            // Two empty strings mean that both calls succeeded, so this compares success as well
            // as wording.
            EXPECT_EQ(checkError, widthError);
            // CheckText has to clamp the ratio just as Width does, even where it skips the
            // encoding.
            EXPECT_EQ(check.Ratio, width.Ratio);
        }
    }
}

TEST(LinearIntelligentMail, SpecificationExample)
{
    // One letter for each of the 65 bars: A ascender, D descender, F full height, T tracker only.
    const QByteArray expected = "ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT";
    QByteArray bars;
    TOneCode code;
    code.Bars("01234567094987654321", bars);
    EXPECT_EQ(bars, expected);
    // Dashes, spaces and dots between the digits are ignored.
    code.Bars("01-234-567094-987654321", bars);
    EXPECT_EQ(bars, expected);
    code.Bars("01 234 567094.987654321", bars);
    EXPECT_EQ(bars, expected);
    // In order: 21 digits, 19 digits, a letter in the last place, a second digit above 4, and 30
    // digits.
    for (const char *bad : {"012345670949876543210", "0123456709498765432", "0123456709498765432A",
                            "05234567094987654321", "012345670949876543210123456789"}) {
        code.Bars(bad, bars);
        // Bars reports failure by an empty result and does not throw. The first bad code finds
        // bars still holding the good pattern, so it must be cleared.
        EXPECT_TRUE(bars.isEmpty()) << bad;
    }
    // The remaining valid lengths of 25, 29 and 31 digits, ending with the largest number that the
    // second-digit limit allows.
    for (const char *good : {"0123456709498765432101234", "01234567094987654321012345678",
                             "0123456709498765432101234567891", "9499999999999999999999999999999"}) {
        code.Bars(good, bars);
        EXPECT_EQ(bars.size(), 65) << good;
    }
    const Encoded e = encode(LinearEncodeB::bcCodeUSPSIntelligentMail, "01234567094987654321");
    // One leading space, then a bar and a space for each of the 65 letters. The pattern starts
    // with "AT", so A appears as 'G' and T as 'F'.
    EXPECT_EQ(e.modules.size(), 1 + 65 * 2);
    EXPECT_EQ(e.modules.left(5), QByteArray("0G0F0"));
}
