/*
 * Pins down the helper functions for parsing text, formatting numbers, converting between
 * character sets, making temporary files, reading string lists and finding components. Most tests
 * walk a table of inputs and expected results and print the input on a mismatch. FormatFixed is
 * also compared with exactFixed, a slow reference that works on the exact decimal digits. Format
 * settings, the shell handler and the global component list are shared by the whole program, so a
 * test that changes one of them restores it before it ends.
 */
#include "core/vdUtils.h"
#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"
#include "core/vdPersistent.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

TEST(Utils, StrToFloatLooseUnderAnyDecimalSeparator)
{
    for (QChar sep : {QChar(u'.'), QChar(u',')}) {
        FormatSettings fs;
        fs.DecimalSeparator = sep;
        // The other character becomes the thousands separator, so in the second pass "1.234,5" is
        // well formed by the settings and must still be refused. The parser takes either decimal
        // sign but not both in one text.
        fs.ThousandSeparator = sep == u'.' ? u',' : u'.';
        ScopedFormatSettings scope(fs);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("1 234,5")), 1234.5);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("1234.5")), 1234.5);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("-0,25")), -0.25);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("1e3")), 1000.0);
        EXPECT_THROW(StrToFloatLoose(QStringLiteral("1.234,5")), EConvertError);
        EXPECT_THROW(StrToFloatLoose(QStringLiteral("abc")), EConvertError);
        EXPECT_THROW(StrToFloatLoose(QString()), EConvertError);
    }
}

TEST(Utils, SeparateSigns)
{
    // A sign directly after the exponent letter belongs to the number; another sign inside the
    // text gets a space in front. In "1e-5-2" only the second minus is separated. The exponent
    // letter comes out in lower case.
    EXPECT_EQ(SeparateSigns(QStringLiteral("1e-5-2")), QStringLiteral("1e-5 -2"));
    EXPECT_EQ(SeparateSigns(QStringLiteral("2E+3")), QStringLiteral("2e+3"));
    EXPECT_EQ(SeparateSigns(QStringLiteral("1-2+3e-4")), QStringLiteral("1 -2 +3e-4"));
}

TEST(Utils, ParsePageNumbers)
{
    // Letters and dots are ignored and repeated pages are kept, so "p.2,2,x7" gives 2, 2, 7. An
    // open range runs to the last page: "8-" with 10 pages gives 8, 9, 10. A reversed range gives
    // nothing. Only ranges are cut at the last page; the single number 12 passes although there
    // are 10.
    const struct {
        QString text;
        int last;
        QStringList pages;
    } cases[] = {
        {QStringLiteral("1,3-5,8-"), 10, {"1", "3", "4", "5", "8", "9", "10"}},
        {QStringLiteral("p.2,2,x7"), 10, {"2", "2", "7"}},
        {QStringLiteral(""), 10, {}},
        {QStringLiteral("5-3"), 10, {}},
        {QStringLiteral("12"), 10, {"12"}},
        // Ranges end at the last page.
        {QStringLiteral("1-2000000000"), 3, {"1", "2", "3"}},
        {QStringLiteral("9-"), 3, {}},
    };
    for (const auto &c : cases) {
        // The old entry proves that the function empties the list before filling it.
        QStringList list{QStringLiteral("stale")};
        ParsePageNumbers(c.text, list, c.last);
        EXPECT_EQ(list, c.pages) << c.text.toStdString();
    }
    QStringList list;
    // An empty piece between commas, a range without a start and a number too large for an int are
    // errors, although a wholly empty text is not.
    EXPECT_THROW(ParsePageNumbers(QStringLiteral("1,,2"), list, 5), EConvertError);
    EXPECT_THROW(ParsePageNumbers(QStringLiteral("-3"), list, 5), EConvertError);
    EXPECT_THROW(ParsePageNumbers(QStringLiteral("99999999999"), list, 5), EConvertError);
}

TEST(Utils, IntToBinStr)
{
    // The width grows in whole bytes: 5 takes 8 digits, 256 takes 16 and 0x10000 takes 24. Zero is
    // the exception and fills all 32.
    EXPECT_EQ(IntToBinStr(5), QStringLiteral("00000101"));
    EXPECT_EQ(IntToBinStr(256), QStringLiteral("0000000100000000"));
    EXPECT_EQ(IntToBinStr(0), QString(32, u'0'));
    EXPECT_EQ(IntToBinStr(0x80000000u), QStringLiteral("1") + QString(31, u'0'));
    EXPECT_EQ(IntToBinStr(0x10000), QStringLiteral("000000010000000000000000"));
}

TEST(Utils, SplitBySeparator)
{
    // A text in which no separator divides two pieces gives an empty list, not a list with the
    // text itself. A separator right after another, or at the very end, stays in its piece: "a;;b"
    // gives "a" and ";b", and "a;b;" gives "a" and "b;".
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QStringLiteral("a;b"), {"a", "b"}},
        {QStringLiteral("a;;b"), {"a", ";b"}},
        {QStringLiteral("a;b;"), {"a", "b;"}},
        {QStringLiteral("a"), {}},
        {QStringLiteral(";"), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("ab;cd;ef"), {"ab", "cd", "ef"}},
    };
    for (const auto &c : cases) {
        QStringList list{QStringLiteral("stale")};
        SplitBySeparator(list, c.text, u';');
        EXPECT_EQ(list, c.pieces) << c.text.toStdString();
    }
}

TEST(Utils, SplitToListKeepsEmptyPieces)
{
    QStringList list;
    // Unlike SplitBySeparator, empty pieces at the start or in the middle are kept, but a closing
    // separator adds no empty piece after it.
    SplitToList(QStringLiteral("a;;b;"), list, u';');
    EXPECT_EQ(list, (QStringList{"a", "", "b"}));
    SplitToList(QStringLiteral(""), list, u';');
    EXPECT_TRUE(list.isEmpty());
    SplitToList(QStringLiteral(";x"), list, u';');
    EXPECT_EQ(list, (QStringList{"", "x"}));
}

TEST(Utils, SplitTrimmed)
{
    // Spaces divide pieces just as the separator does, and empty pieces are dropped. Double quotes
    // protect a space, and a doubled quote inside them stands for one.
    EXPECT_EQ(SplitTrimmed(QStringLiteral("a, ,b"), u','), (QStringList{"a", "b"}));
    EXPECT_EQ(SplitTrimmed(QStringLiteral("en-US de fr"), u','), (QStringList{"en-US", "de", "fr"}));
    EXPECT_EQ(SplitTrimmed(QStringLiteral("\"a b\",c,"), u','), (QStringList{"a b", "c"}));
    EXPECT_EQ(SplitTrimmed(QStringLiteral("\"x\"\"y\""), u','), (QStringList{"x\"y"}));
    EXPECT_TRUE(SplitTrimmed(QStringLiteral("  "), u',').isEmpty());
}

TEST(Utils, GetBracketedText)
{
    // Position 3 is the opening bracket and 15 its partner. The pair around b is counted as
    // nested, while the closing brackets at 9 and 12 stand in quotes and are not counted.
    int pos = 3, end = -1;
    const QString s = QStringLiteral("f  (a(b)')'\")\"c) tail");
    EXPECT_EQ(GetBracketedText(s, QStringLiteral("("), QStringLiteral(")"), pos, end), QStringLiteral("a(b)')'\")\"c"));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(end, 15);

    // Position 0 holds no opening bracket, so the result is empty and the end position keeps its
    // old value.
    pos = 0;
    end = -1;
    EXPECT_EQ(GetBracketedText(s, QStringLiteral("("), QStringLiteral(")"), pos, end), QString());
    EXPECT_EQ(end, -1);

    // The outer bracket is never closed, so the text runs up to the only closing bracket there is.
    pos = 0;
    EXPECT_EQ(GetBracketedText(QStringLiteral("[[a]"), QStringLiteral("["), QStringLiteral("]"), pos, end),
              QStringLiteral("[a"));
    pos = 0;
    EXPECT_EQ(GetBracketedText(QStringLiteral("<%a%>x"), QStringLiteral("<%"), QStringLiteral("%>"), pos, end),
              QStringLiteral("a"));
    // With a bracket of two characters the end is the index of its last character, here the ">" at
    // 4.
    EXPECT_EQ(end, 4);
}

TEST(Utils, UnbracketExpression)
{
    // One pair is removed only if the first bracket is closed by the last one. In "[a] + [b]" it
    // closes at index 2, so the text stays as it is, and so do unbalanced or empty brackets.
    // Brackets in quotes are not counted, and spaces just inside the removed pair go too.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"[Items.\"Code\"]", "Items.\"Code\""},
        {"  [ 40 + 2 ] ", "40 + 2"},
        {"[a[1]]", "a[1]"},
        {"['a]b']", "'a]b'"},
        {"[\"x]\" + y]", "\"x]\" + y"},
        {"Items.\"Code\"", "Items.\"Code\""},
        {"[a] + [b]", "[a] + [b]"},
        {"[a]]", "[a]]"},
        {"[[a]", "[[a]"},
        {"[a", "[a"},
        {"[]", "[]"},
        {"[ ]", "[ ]"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnbracketExpression(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The reference in angle brackets read as the script's parser reads it:
// nesting counts both kinds of brackets outside quotes.
TEST(Utils, AngleReferenceName)
{
    // An empty result means that the text as a whole is not one reference. "<a> > <b>" starts and
    // ends with the right signs, but its first bracket closes early. Spaces inside the brackets
    // are kept, unlike in UnbracketExpression. A text in single quotes is refused, while one in
    // double quotes is accepted.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"<Items.\"Code\">", "Items.\"Code\""},
        {"  <Items.\"Code\"> ", "Items.\"Code\""},
        {"< Items.\"Code\" >", " Items.\"Code\" "},
        {"<a[1]>", "a[1]"},
        {"<a<b>>", "a<b>"},
        {"<\"x>\">", "\"x>\""},
        {"<Page#>", "Page#"},
        {"<a> + <b>", ""},
        {"<a> > <b>", ""},
        {"<a]>", ""},
        {"<a>>", ""},
        {"<'x'>", ""},
        {"[<a>]", ""},
        {"<a", ""},
        {"<>", ""},
        {"a", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AngleReferenceName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Utils, HexTexts)
{
    // Each UTF-16 unit is written low byte first: U+0041 becomes 4100 and U+20AC becomes AC20.
    EXPECT_EQ(WideStrToHex(QStringLiteral("A€")), QStringLiteral("4100AC20"));
    EXPECT_EQ(HexToWideStr(QStringLiteral("4100AC20")), QStringLiteral("A€"));
    EXPECT_EQ(HexToWideStr(QStringLiteral("4100ac20")), QStringLiteral("A€"));
    // Decoding stops at the first pair that is not hexadecimal and keeps what came before.
    EXPECT_EQ(HexToWideStr(QStringLiteral("4100XX20")), QStringLiteral("A"));

    QBuffer b;
    b.setData(QByteArray("\x00\x01\xAB\xFF", 4));
    b.open(QIODevice::ReadWrite);
    // Moved off the start to show that StreamToHex converts the whole stream, not just the rest.
    b.seek(3);
    EXPECT_EQ(StreamToHex(b), QStringLiteral("0001ABFF"));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // HexToStream writes from the start of the stream, not after these six bytes, and does not
    // shorten it. "41424z" yields two bytes before the bad pair, so four of the old ones remain.
    out.write("zzzzzz");
    HexToStream(QStringLiteral("41424z"), out);
    EXPECT_EQ(out.data(), QByteArray("ABzzzz"));
}

namespace {

// Fixed-point text from the double's exact decimal expansion (every double
// ends within 1074 decimals), rounded half away from zero.
std::string exactFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point; with the point and 1100 decimals that
    // makes 1410 characters, which fit in 1500.
    static char buf[1500];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 1100);
    std::string digits(buf, r.ptr);
    const size_t dot = digits.find('.');
    std::string keep = digits.substr(0, dot) + digits.substr(dot + 1, size_t(decimals));
    // The digits are exact, so the first dropped one decides alone: 1.005 is stored as 1.00499...,
    // and the 4 rounds it down. Working without the sign makes halves round away from zero.
    if (digits[dot + 1 + size_t(decimals)] >= '5') {
        int k = int(keep.size()) - 1;
        // Carries over trailing nines. For 999.9996 with 3 decimals the kept digits 999999 turn
        // into zeros, k reaches -1 and a 1 goes in front; 1000000 is then split into 1000.000.
        for (; k >= 0 && keep[size_t(k)] == '9'; --k)
            keep[size_t(k)] = '0';
        if (k < 0)
            keep.insert(keep.begin(), '1');
        else
            ++keep[size_t(k)];
    }
    std::string out = keep.substr(0, keep.size() - size_t(decimals));
    if (decimals > 0)
        out += '.' + keep.substr(keep.size() - size_t(decimals));
    // The sign returns only if a digit other than zero is left, so -0.001 with 2 decimals is
    // "0.00".
    if (value < 0 && keep.find_first_not_of('0') != std::string::npos)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace

// Page coordinates, widths and colours go out in this form millions of
// times: every road through it agrees with the exact expansion.
TEST(Utils, FormatFixedRoundsTheExactValueHalfAwayFromZero)
{
    // The stored value counts, not the literal: 0.125 is an exact half and rounds up, but 9.995 is
    // stored slightly lower and gives 9.99. From 2^52 on doubles have no fraction, so
    // 4503599627370497.5 is already a whole number before formatting.
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {0.125, 2, "0.13"},         {-0.125, 2, "-0.13"},     {1.005, 2, "1.00"},
        {2.5, 0, "3"},              {-2.5, 0, "-3"},          {0.5, 0, "1"},
        {-0.001, 2, "0.00"},        {-0.0, 3, "0.000"},       {9.995, 2, "9.99"},
        {999.9996, 3, "1000.000"},  {0.0005, 3, "0.001"},     {123456789012.5, 0, "123456789013"},
        {1e17, 1, "100000000000000000.0"}, {1e22, 0, "10000000000000000000000"},
        {5e-324, 18, "0.000000000000000000"}, {0.1, 18, "0.100000000000000006"},
        {4503599627370497.5, 0, "4503599627370498"}, {9007199254740993.0, 2, "9007199254740992.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals).toStdString(), c.text) << c.value << " " << c.decimals;
        // Holds the reference to the same literals, since the random comparison below relies on
        // it.
        EXPECT_EQ(exactFixed(c.value, c.decimals), c.text) << "the test's own expansion";
    }
    EXPECT_EQ(FormatFixed(std::nan(""), 2), QStringLiteral("NAN"));
    EXPECT_EQ(FormatFixed(-INFINITY, 2), QStringLiteral("-INF"));
    EXPECT_EQ(FormatFixed(1.5, 40), QStringLiteral("1.500000000000000000")); // at most 18 decimals

    // Ties of every kind (multiples of 2^-12), page-sized values, tiny and
    // huge ones, both signs, 0 to 6 decimals.
    std::mt19937_64 random(20240611);
    // The seed is fixed, so a failure comes back on the next run.
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = int(random() % 7);
        double v = 0;
        switch (i % 4) {
        case 0: v = double(random() % 100000000) / 4096; break;
        case 1: v = unit(random) * 2000; break;
        case 2: v = std::ldexp(unit(random), int(random() % 120) - 60); break;
        // Short decimal values, such as 1005 divided by 1000, mostly have no exact binary form and
        // land just beside a half, where rounding the decimal text instead of the stored value
        // would go wrong.
        default: v = double(random() % 2000000) / std::pow(10.0, double(random() % 8)); break;
        }
        if (random() % 2)
            v = -v;
        ASSERT_EQ(FormatFixed(v, decimals).toStdString(), exactFixed(v, decimals)) << std::hexfloat << v << " " << decimals;
    }
}

TEST(Utils, NumbersToText)
{
    // Sets default separators, because the texts expected below contain a decimal point.
    ScopedFormatSettings scope(FormatSettings{});
    EXPECT_EQ(FloatToShortStr(3.0), QStringLiteral("3"));
    EXPECT_EQ(FloatToShortStr(-12.0), QStringLiteral("-12"));
    EXPECT_EQ(FloatToShortStr(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(FloatToShortStr(0.125), QStringLiteral("0.13"));
    EXPECT_EQ(FloatToShortStr(1.005), QStringLiteral("1.00")); // 1.00499999999999989...
    EXPECT_EQ(FloatToFixedStr(-0.001, 2, u','), QStringLiteral("0,00"));
    EXPECT_EQ(FloatToFixedStr(9.995, 2, u','), QStringLiteral("9,99"));
    EXPECT_EQ(FloatToFixedStr(99.5, 0, u'.'), QStringLiteral("100"));
    EXPECT_EQ(FloatToFixedStr(-2.5, 0, u'.'), QStringLiteral("-3"));
    // The two checks bracket the tolerance, which lies between 0.00009 and 0.00011.
    EXPECT_TRUE(FloatsDiffer(1.0, 1.00011));
    EXPECT_FALSE(FloatsDiffer(1.0, 1.00009));
    EXPECT_EQ(ClampInt(5, 0, 3), 3);
    EXPECT_EQ(ClampInt(-5, 0, 3), 0);
    EXPECT_EQ(ClampSingle(1.5f, 0, 3), 1.5f);
    EXPECT_EQ(IfThenStr(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(IfThenColor(false, clRed, clBlue), clBlue);
    EXPECT_EQ(ColorToHexRGB(RGBColor(0x12, 0xAB, 0xEF)), QStringLiteral("12ABEF"));
    EXPECT_EQ(ColorToHexRGB(clNone), QStringLiteral("FFFFFF"));
    EXPECT_EQ(SlashesToBackslashes(QStringLiteral("a/b/c")), QStringLiteral("a\\b\\c"));
}

TEST(Utils, CharsetTables)
{
    const struct {
        int charset;
        int lcid;
        int codePage;
    } cases[] = {
        {SHIFTJIS_CHARSET, 1041, 932}, {HANGEUL_CHARSET, 1042, 949}, {JOHAB_CHARSET, 2066, 1361},
        {GB2312_CHARSET, 2052, 936}, {CHINESEBIG5_CHARSET, 3076, 950}, {GREEK_CHARSET, 1032, 1253},
        {TURKISH_CHARSET, 1055, 1254}, {VIETNAMESE_CHARSET, 1066, 1258}, {HEBREW_CHARSET, 1037, 1255},
        {ARABIC_CHARSET, 13313, 1256}, {BALTIC_CHARSET, 1061, 1257}, {RUSSIAN_CHARSET, 1049, 1251},
        {THAI_CHARSET, 1054, 874}, {EASTEUROPE_CHARSET, 1029, 1250},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CharsetToLocaleID(c.charset), c.lcid) << c.charset;
        EXPECT_EQ(CharsetToCodePage(c.charset), c.codePage) << c.charset;
    }
    EXPECT_EQ(CharsetToLocaleID(ANSI_CHARSET), ThreadLocaleID());
    EXPECT_EQ(CharsetToCodePage(DEFAULT_CHARSET), 1252);
    // These two answers are the Windows placeholders for the system's Macintosh and OEM code
    // pages, not numbers of real pages.
    EXPECT_EQ(CharsetToCodePage(MAC_CHARSET), 2);
    EXPECT_EQ(CharsetToCodePage(OEM_CHARSET), 1);
    EXPECT_THROW(CharsetToCodePage(99), EOSError);
}

TEST(Utils, AnsiConversionsThroughCharsets)
{
    // Expected bytes from an independent codec table (Python's codecs).
    const struct {
        int charset;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {RUSSIAN_CHARSET, QStringLiteral("Привет"), QByteArray::fromHex("CFF0E8E2E5F2")},
        {SHIFTJIS_CHARSET, QStringLiteral("日本語"), QByteArray::fromHex("93FA967B8CEA")},
        {ANSI_CHARSET, QStringLiteral("€Šœ"), QByteArray::fromHex("808A9C")},
        {GREEK_CHARSET, QStringLiteral("Ελλάδα"), QByteArray::fromHex("C5EBEBDCE4E1")},
        {EASTEUROPE_CHARSET, QStringLiteral("ąčę"), QByteArray::fromHex("B9E8EA")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WideToAnsiStr(c.text, c.charset), c.bytes) << c.charset;
        EXPECT_EQ(AnsiToWideStr(c.bytes, c.charset), c.text) << c.charset;
    }
    EXPECT_EQ(AnsiToUnicodeByCodePage(QByteArray::fromHex("CFF0"), 1251), QStringLiteral("Пр"));
    // Code page 0 reads 0x80 as the euro sign, as 1252 does. The unknown page 12345 below gives an
    // empty string and no exception, and characters the target page lacks become question marks.
    EXPECT_EQ(AnsiToUnicodeByCodePage(QByteArray::fromHex("80"), 0), QStringLiteral("€"));
    EXPECT_EQ(AnsiToWideStr(QByteArray("abc"), DEFAULT_CHARSET, 12345), QString());
    EXPECT_EQ(WideToAnsiStr(QStringLiteral("Пр"), ANSI_CHARSET), QByteArray("??"));
}

TEST(Utils, TempFiles)
{
    vdtest::TempDir tmp;
    const QString a = NewTempFileNameIn(tmp.path(), QStringLiteral("vdx"));
    const QString b = NewTempFileNameIn(tmp.path(), QStringLiteral("vdx"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("vdx")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".tmp")));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    EXPECT_EQ(QFileInfo(NewTempFileInDir(tmp.path())).absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
    // A missing folder is no error: the file is made in the general temporary folder instead. That
    // lies outside tmp, so it is deleted by hand.
    const QString fallback = NewTempFileNameIn(tmp.file(QStringLiteral("missing")), QStringLiteral("qm"));
    EXPECT_TRUE(fallback.startsWith(GetTempDir()));
    QFile::remove(fallback);
    EXPECT_TRUE(GetTempDir().endsWith(u'/'));
}

TEST(Utils, ShellOpenSucceedsAbove32)
{
    int result = 0;
    QString seen;
    // The handler refers to local variables and must be removed before the test returns.
    SetShellOpenHandler([&](const QString &f, int) {
        seen = f;
        return result;
    });
    result = 32;
    EXPECT_FALSE(ShellOpen(QStringLiteral("a.pdf")));
    result = 33;
    EXPECT_TRUE(ShellOpen(QStringLiteral("b.pdf")));
    EXPECT_EQ(seen, QStringLiteral("b.pdf"));
    SetShellOpenHandler({});
}

TEST(Utils, WideStringsFromUtf16Stream)
{
    QBuffer b;
    const QString text = QStringLiteral("eins\r\nzwei €\nдрей");
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    // Reading has to start at the current position, past "XX", and the single byte left at the end
    // must not become a character.
    b.setData("XX" + bytes + "Z");
    b.open(QIODevice::ReadOnly);
    b.seek(2);
    TvdWideStrings w;
    w.LoadFromWStream(b);
    EXPECT_EQ(w.Strings(), (QStringList{"eins", "zwei €", "дрей"}));
    w.ReadUTF8({QByteArray("\xC3\xA4")});
    EXPECT_EQ(w.Strings(), QStringList{QStringLiteral("ä")});
    TvdWideStrings other;
    // Without an ancestor a list that has entries needs writing and an empty one does not. With an
    // ancestor the contents are compared, so a list equal to it needs nothing. The third argument
    // forces a yes even for an empty list.
    EXPECT_TRUE(w.NeedsUTF8W(nullptr));
    EXPECT_FALSE(other.NeedsUTF8W(nullptr));
    EXPECT_TRUE(w.NeedsUTF8W(&other));
    EXPECT_FALSE(w.NeedsUTF8W(&w));
    EXPECT_TRUE(other.NeedsUTF8W(nullptr, true));
}

TEST(Utils, WideStringsFromBinaryProperties)
{
    // A list of one 8-bit and one wide string, then the end marker.
    const QByteArray list = QByteArray("\x01\x06\x02\xC3\xA4\x12\x01\x00\x00\x00\xAC\x20\x00", 13);
    // The same bytes are read twice, each time through a new reader because reading moves the
    // position. The bytes C3 A4 give ä as "UTF8" and two characters as "Strings"; the wide string
    // is the same both times.
    TvdWideStrings w;
    TvdBinaryReader utf8(list);
    ASSERT_TRUE(w.ReadBinaryProperty(QStringLiteral("UTF8"), utf8));
    EXPECT_TRUE(utf8.AtEnd());
    EXPECT_EQ(w.Strings(), (QStringList{QStringLiteral("ä"), QStringLiteral("€")}));
    TvdBinaryReader ansi(list);
    ASSERT_TRUE(w.ReadBinaryProperty(QStringLiteral("Strings"), ansi));
    EXPECT_EQ(w.Strings(), (QStringList{QStringLiteral("Ã¤"), QStringLiteral("€")}));
    TvdBinaryReader other(list);
    // An unknown property name must leave the reader where it was, so that another handler can
    // still read the value.
    EXPECT_FALSE(w.ReadBinaryProperty(QStringLiteral("Lines"), other));
    EXPECT_EQ(other.Position(), 0);
}

TEST(Utils, FindComponentByPath)
{
    TvdComponent form;
    form.SetName(QStringLiteral("Form1"));
    auto *query = new TvdComponent(&form);
    query->SetName(QStringLiteral("Query1"));
    auto *inner = new TvdComponent(query);
    inner->SetName(QStringLiteral("Field1"));
    auto *sibling = new TvdComponent(&form);
    sibling->SetName(QStringLiteral("Report1"));

    // One part: from the root, then from the root's owner.
    EXPECT_EQ(FindComponentByPath(query, QStringLiteral("field1")), inner);
    EXPECT_EQ(FindComponentByPath(query, QStringLiteral("Report1")), sibling);
    EXPECT_EQ(FindComponentByPath(query, QStringLiteral("Nothing")), nullptr);
    // Dotted names start from a global component.
    EXPECT_EQ(FindComponentByPath(sibling, QStringLiteral("Form1.Query1")), nullptr);
    // From here on the first part of a dotted path can be found, without regard to case and even
    // with no root component.
    RegisterGlobalComponent(&form);
    EXPECT_EQ(LookupComponent(sibling, QStringLiteral("Form1.Query1")), query);
    EXPECT_EQ(FindComponentByPath(nullptr, QStringLiteral("form1.Query1.Field1")), inner);
    EXPECT_EQ(FindComponentByPath(nullptr, QStringLiteral("Form1.Missing")), nullptr);
    EXPECT_EQ(FindComponentByPath(nullptr, QStringLiteral("Form2.Query1")), nullptr);
    // The form is a local object, so it must leave the global list before it is destroyed.
    UnregisterGlobalComponent(&form);
    EXPECT_EQ(FindComponentByPath(nullptr, QStringLiteral("Form1.Query1")), nullptr);
}
