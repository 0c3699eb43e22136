/*
 * Checks how numbers, dates and masked text are turned into strings, mostly through tables of a
 * format, a value and the exact expected result. The fixture takes a process locale from the test
 * parameter, then pins default format settings, and holds both for the whole test body. Calls
 * without a settings argument rely on those defaults, while the German results come from settings
 * passed in the call. The last test has no fixed strings: it compares rounding with the C library
 * over generated doubles, through a helper that lays out the C library's digits.
 */
#include "core/vdFormat.h"
#include "tests/core/ProcessLocale.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Every table runs under two process locales; the results must not move.
class FormatTest : public ::testing::TestWithParam<const char *> {
protected:
    // The locale comes first and the settings second; TearDown releases them in the opposite
    // order. A missing C locale is recorded as a failure but does not stop the test, so the tables
    // still run.
    void SetUp() override
    {
        m_locale = std::make_unique<vdtest::ProcessLocale>(QString::fromLatin1(GetParam()));
        EXPECT_TRUE(m_locale->cLocaleActive()) << "C locale " << GetParam() << " not available";
        // The expected strings hard-code '.', ',', '$' and '/', so the settings are pinned rather
        // than taken from the machine.
        m_settings = std::make_unique<ScopedFormatSettings>(FormatSettings());
    }
    void TearDown() override
    {
        m_settings.reset();
        m_locale.reset();
    }
    // Fields not set here keep their defaults. Currency format 3 puts the symbol after the amount
    // with a space, and negative format 8 adds a leading minus: 5.5 gives "5,50 EUR" and -5.5
    // gives "-5,50 EUR".
    static FormatSettings german()
    {
        FormatSettings fs;
        fs.DecimalSeparator = u',';
        fs.ThousandSeparator = u'.';
        fs.DateSeparator = u'.';
        fs.CurrencyString = QStringLiteral("EUR");
        fs.CurrencyFormat = 3;
        fs.NegCurrFormat = 8;
        return fs;
    }

private:
    std::unique_ptr<vdtest::ProcessLocale> m_locale;
    std::unique_ptr<ScopedFormatSettings> m_settings;
};

TEST_P(FormatTest, FormatTable)
{
    // Exact ties round away from zero (0.25 gives 0.3), but 2.675 is stored slightly below the tie
    // and gives 2.67. A result that rounds to zero loses its sign. An explicit index also moves
    // the running position: after "%0:s" a plain "%s" takes argument 1, hence "b a b". Each '*'
    // consumes an argument before the value does, so 6, 1, 2.25 means width 6, one decimal. The
    // currency value 12345 counts ten-thousandths, so it prints as 1.23.
    const struct {
        const char *fmt;
        QList<Variant> args;
        const char *expected;
    } cases[] = {
        {"%d-%s", {1, "a"}, "1-a"},
        {"%5d|%-5d|%.3d|%d", {42, 42, 7, -12}, "   42|42   |007|-12"},
        {"%x %X %u", {255, 4096, -1}, "FF 1000 4294967295"},
        {"%d", {Variant::fromInt64(9000000000LL)}, "9000000000"},
        {"%.2f|%f|%.0f", {3.14159, 2.0, 2.5}, "3.14|2.00|3"},
        {"%.1f %.2f %.2f", {0.25, 2.675, -0.001}, "0.3 2.67 0.00"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {-999999.5}, "-1,000,000"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.000123456}, "-1.23E-004"},
        {"%g|%g", {0.5, 1e20}, "0.5|1E20"},
        {"%m|%m", {5.5, -5.5}, "$5.50|($5.50)"},
        {"[%s] [%.2s] [%6s] [%-6s]", {"abc", "abc", "abc", "abc"}, "[abc] [ab] [   abc] [abc   ]"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d|%-*.*f", {4, 7, 6, 1, 2.25}, "   7|2.3   "},
        {"100%% of %s", {"it"}, "100% of it"},
        {"%f", {Variant::fromCurrency(12345)}, "1.23"},
        {"%s", {Variant::fromString(QStringLiteral("ole"), varOleStr)}, "ole"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.fmt), c.args), QString::fromUtf8(c.expected)) << c.fmt;

    const FormatSettings de = german();
    EXPECT_EQ(Format(QStringLiteral("%n|%.1f|%e"), {1234567.891, 2.25, 1.0}, de),
              QStringLiteral("1.234.567,89|2,3|1,00000000000000E+000"));
    EXPECT_EQ(Format(QStringLiteral("%m|%m"), {5.5, -5.5}, de), QStringLiteral("5,50 EUR|-5,50 EUR"));
}

// Format strings come from templates: none of them may reach a C formatter,
// ask for huge padding or read past the arguments.
TEST_P(FormatTest, BadFormatStringsGiveClearErrors)
{
    // Two messages are told apart: one for arguments that run out, one for everything else that
    // cannot be formatted. Argument types are strict, so an integer is refused by %f and a double
    // by %d. The message quotes the whole format string, not just the failing part.
    const struct {
        const char *fmt;
        QList<Variant> args;
        const char *message;
    } cases[] = {
        {"%n", {}, "No argument for format '%n'"},
        {"%d %d", {1}, "No argument for format '%d %d'"},
        {"%5:d", {1}, "No argument for format '%5:d'"},
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {7}, "Format '%s' invalid or incompatible with argument"},
        {"%s", {true}, "Format '%s' invalid or incompatible with argument"},
        {"%s", {Variant::null()}, "Format '%s' invalid or incompatible with argument"},
        {"%p", {1}, "Format '%p' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"abc%", {1}, "Format 'abc%' invalid or incompatible with argument"},
        {"%999999999d", {1}, "Format '%999999999d' invalid or incompatible with argument"},
        {"%.99999999f", {1.0}, "Format '%.99999999f' invalid or incompatible with argument"},
        {"%*d", {-3, 1}, "Format '%*d' invalid or incompatible with argument"},
        {"%*d", {"x", 1}, "Format '%*d' invalid or incompatible with argument"},
    };
    for (const auto &c : cases) {
        // The message text matters as well as the exception type, so the exception is caught here
        // instead of using EXPECT_THROW. Reaching ADD_FAILURE means the bad format was accepted.
        try {
            const QString r = Format(QString::fromUtf8(c.fmt), c.args);
            ADD_FAILURE() << c.fmt << " gave " << r.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_P(FormatTest, FormatFloatTable)
{
    // Sections are positive;negative;zero. The section is settled after rounding: 0.01 under "0.0"
    // becomes 0.0 and so selects "zero". An empty negative section falls back to the first one
    // with a minus sign. With an exponent, the integer placeholders fix the mantissa's width:
    // 1234.5 under "00.0E+0" is 12.345 times 100, printed as 12.3E+2. An empty format, or a value
    // as large as 1e25, gives the general float text.
    const struct {
        const char *fmt;
        double value;
        const char *expected;
    } cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999.5, "1,000"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.25, "1.25"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0", -0.4, "0"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -2.675, "-2.67"},
        {"0.0;(0.0);\"zero\"", -3.25, "(3.3)"},
        {"0.0;(0.0);\"zero\"", 0, "zero"},
        {"0.0;(0.0);\"zero\"", 0.01, "zero"},
        {"0.0;;\"zero\"", -1.5, "-1.5"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.0E-0", 0.000123, "1.2E-4"},
        {"0.0E-0", 12000, "1.2E4"},
        {"00.0E+0", 1234.5, "12.3E+2"},
        {"\"$\"#,##0", -1234, "-$1,234"},
        {"'Total: '0.0' kg'", 12.34, "Total: 12.3 kg"},
        {"", 1.5, "1.5"},
        {"0.00", 1e25, "1E25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.fmt), c.value), QString::fromUtf8(c.expected))
            << c.fmt << " " << c.value;

    // In the format, ',' and '.' are placeholders whatever the settings say; the characters
    // printed come from the settings.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.891, german()), QStringLiteral("1.234.567,89"));
}

TEST_P(FormatTest, FormatDateTimeTable)
{
    // Date and time add up because a day counts as 1 and the time is a fraction of it. The 45
    // milliseconds must survive that sum.
    const double v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    const double morning = EncodeDate(2024, 3, 5) + EncodeTime(0, 30, 0, 0);
    // "mm" means minutes after an hour field and months elsewhere. Half past midnight must read
    // 12:30 on the 12-hour clock, not 0:30. "c" leaves the time out when the value has none, and
    // an empty format behaves like "c".
    const struct {
        const char *fmt;
        double value;
        const char *expected;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", v, "2024-03-05 14:07:09.045"},
        {"d/m/yy", v, "5/3/24"},
        {"dddd, mmmm d", v, "Tuesday, March 5"},
        {"ddd mmm", v, "Tue Mar"},
        {"h:mm AM/PM", v, "2:07 PM"},
        {"h:mm am/pm", morning, "12:30 am"},
        {"hh a/p", v, "02 p"},
        {"hh:mm", v, "14:07"},
        {"h:n:s z", v, "14:7:9 45"},
        {"\"Day\" d 'of' m", v, "Day 5 of 3"},
        {"c", v, "05/03/2024 14:07:09"},
        {"c", EncodeDate(2024, 3, 5), "05/03/2024"},
        {"ddddd", v, "05/03/2024"},
        {"t|tt", v, "14:07|14:07:09"},
        {"", v, "05/03/2024 14:07:09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), c.value), QString::fromUtf8(c.expected)) << c.fmt;

    EXPECT_EQ(FormatDateTime(QStringLiteral("d/m/yy"), v, german()), QStringLiteral("5.3.24"));
    EXPECT_EQ(DateToStr(v), QStringLiteral("05/03/2024"));
    // Ten million days reach past the year 27000, which a four-digit year cannot show. This and
    // NaN must raise an error instead of printing nonsense.
    EXPECT_THROW(FormatDateTime(QStringLiteral("yyyy"), 1e7), EConvertError);
    EXPECT_THROW(FormatDateTime(QStringLiteral("yyyy"), std::nan("")), EConvertError);
}

TEST_P(FormatTest, FormatMaskTextTable)
{
    // The field after the first ';' tells whether the value carries the mask's literals: with 0
    // they are inserted, and with 1 both "12/34" and "1234" give "12/34". '>' and '<' switch the
    // case of the letters after them, a backslash makes the next character literal, and missing
    // digits become blanks.
    const struct {
        const char *mask;
        const char *value;
        const char *expected;
    } cases[] = {
        {"(000) 000-0000;0;_", "1234567890", "(123) 456-7890"},
        {">LL-000;0", "ab123", "AB-123"},
        {"<LL>L;0", "ABc", "abC"},
        {"00/00;1", "12/34", "12/34"},
        {"00/00;1", "1234", "12/34"},
        {"000;0", "12", "12 "},
        {"\\A-00;0", "42", "A-42"},
        {"00:00;0", "1230", "12:30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)), QString::fromUtf8(c.expected))
            << c.mask;
}

// The shared float conversions must not follow the C library's locale either.
TEST_P(FormatTest, FloatTextIgnoresCLocale)
{
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(FloatToStr(1e20), QStringLiteral("1E20"));
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1.5"), v));
    EXPECT_EQ(v, 1.5);
}

// Float text at 15 and 7 significant digits: amounts, halves that are not
// exact in binary, the edges of the fixed form, the largest, the smallest
// normal and subnormal values and the special ones.
TEST_P(FormatTest, FloatTextTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Fixed form ends where the integer part needs more digits than the precision: 1e14 fits 15
    // digits but not 7. Below 0.0001 the exponent form takes over. Ties here go to the even digit,
    // unlike in Format: 9999999999999995 lies midway between a last digit 9 and a carry, so it
    // becomes 1E16.
    const struct {
        double value;
        const char *p15;
        const char *p7;
    } cases[] = {
        {0.1, "0.1", "0.1"},
        {-0.1, "-0.1", "-0.1"},
        {12.5, "12.5", "12.5"},
        {1234.5678, "1234.5678", "1234.568"},
        {-1234.5678, "-1234.5678", "-1234.568"},
        {199.99, "199.99", "199.99"},
        {100, "100", "100"},
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {1e14, "100000000000000", "1E14"},
        {1e15, "1E15", "1E15"},
        {-1e15, "-1E15", "-1E15"},
        {999999999999999.0, "999999999999999", "1E15"},
        {9999999999999994.0, "9.99999999999999E15", "1E16"},
        {9999999999999995.0, "1E16", "1E16"},
        {1000000000000005.0, "1E15", "1E15"},  // an exact tie goes to the even digit
        {1000000000000015.0, "1.00000000000002E15", "1E15"},
        {123456789012345678.0, "1.23456789012346E17", "1.234568E17"},
        {1e20, "1E20", "1E20"},
        {-1e20, "-1E20", "-1E20"},
        {1.7976931348623157e308, "1.79769313486232E308", "1.797693E308"},
        {-1.7976931348623157e308, "-1.79769313486232E308", "-1.797693E308"},
        {2.2250738585072014e-308, "2.2250738585072E-308", "2.225074E-308"},
        {4.9406564584124654e-324, "4.94065645841247E-324", "4.940656E-324"},
        {1e-310, "9.99999999999997E-311", "1E-310"},
        {-1.2345e-315, "-1.23450000144329E-315", "-1.2345E-315"},
        {0.001, "0.001", "0.001"},
        {0.0001, "0.0001", "0.0001"},
        {0.00012345, "0.00012345", "0.00012345"},
        {1e-5, "1E-5", "1E-5"},
        {-1.5e-4, "-0.00015", "-0.00015"},
        {0.00099999999999999999, "0.001", "0.001"},
        {0.3333333333333333, "0.333333333333333", "0.3333333"},
        {-0.6666666666666666, "-0.666666666666667", "-0.6666667"},
        {1.005, "1.005", "1.005"},
        {2.675, "2.675", "2.675"},
        {99.995, "99.995", "99.995"},
        {0.30000000000000004, "0.3", "0.3"},
        {0.9999999999999999, "1", "1"},
        {9.999999999999999, "10", "10"},
        {123456789.123456789, "123456789.123457", "1.234568E8"},
        {1.23456789012346e-5, "1.23456789012346E-5", "1.234568E-5"},
        {std::nan(""), "NAN", "NAN"},
        {inf, "INF", "INF"},
        {-inf, "-INF", "-INF"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.p15)) << c.p15;
        EXPECT_EQ(FloatToStrPrec(c.value, 7), QString::fromLatin1(c.p7)) << c.p7;
    }
    EXPECT_EQ(FloatToStr(-1234.5678, german()), QStringLiteral("-1234,5678"));
    EXPECT_EQ(FloatToStr(1.5e-7, german()), QStringLiteral("1,5E-7"));
    // Precision above 15 is honoured and exposes the binary error of 0.1. In the next two lines,
    // 1234.5678 has four integer digits and needs an exponent at precision 3, while 99.96 rounds
    // up to 100 and still fits.
    EXPECT_EQ(FloatToStrPrec(0.1, 18), QStringLiteral("0.100000000000000006"));
    EXPECT_EQ(FloatToStrPrec(1234.5678, 3), QStringLiteral("1.23E3"));
    EXPECT_EQ(FloatToStrPrec(99.96, 3), QStringLiteral("100"));
}

// The C library's rounding of the same digits, laid out as the float text:
// an oracle for values the table does not list.
QString printfFloatText(double v, int precision)
{
    // Negative zero compares equal to 0, so it also returns here without a sign.
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    // "%e" counts digits after the point, hence precision - 1. The sign is removed here and handed
    // to GeneralFloatText separately.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
    QString digits;
    const char *p = buf;
    // The loop leaves p on the 'e', which the exponent parsing below depends on.
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')  // the C locale's decimal point left out
            digits += QLatin1Char(*p);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    // The digits are read as a fraction, so the point position is the exponent plus one: 1234.5
    // prints as 1.2345e+03, giving digits 12345 and position 4. Layout goes through
    // GeneralFloatText, so this oracle vouches for the rounding; the layout is pinned by
    // FloatTextTable.
    return GeneralFloatText(v < 0, digits, std::atoi(p + 1) + 1, precision, FormatSettings());
}

TEST_P(FormatTest, FloatTextRoundsAsTheCLibrary)
{
    // A fixed seed keeps a failure repeatable.
    std::mt19937_64 rng(7);
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i) {
        // Random bit patterns cover the whole exponent range, subnormals included. Patterns that
        // are NaN or infinite are dropped below.
        const quint64 bits = rng();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
        values.push_back(double(qint64(rng() % 2000000) - 1000000) / 100);  // amounts
        // Gives 0 to just under 0.002, straddling the switch to exponent form at 0.0001.
        values.push_back(double(qint64(rng() % 2000000)) / 1000 * 1e-6);
        values.push_back(std::ldexp(double(rng() >> 11), int(rng() % 200) - 100));
    }
    // The neighbour just below a short decimal is all nines in its long expansion, so rounding has
    // to carry through to a new leading digit.
    for (int d = 1; d < 100; ++d)
        for (int e = -12; e <= 18; ++e)
            values.push_back(std::nextafter(d * std::pow(10.0, e), 0.0));
    // ASSERT stops at the first mismatch; a systematic error would otherwise report thousands of
    // values.
    for (const double v : values)
        for (const int precision : {15, 7, 3})
            ASSERT_EQ(FloatToStrPrec(v, precision), printfFloatText(v, precision))
                << QByteArray::number(v, 'g', 17).constData() << " at " << precision;
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatTest, ::testing::ValuesIn(vdtest::kTestLocales));

} // namespace
