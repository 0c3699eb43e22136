/*
 * Converts numbers, currency, integers, dates and times to text and back, under a settings record
 * that each text-formatting or float- and date-reading call can be given. Date values are doubles:
 * whole days from day 0, with the size of the fraction as the time of day. Reading goes through
 * small scanners or parsers that check syntax, then through the range-checking encoders. The Try
 * functions return false on bad input and leave the result alone, and the plain Str functions wrap
 * them and throw EConvertError. One settings record is shared by the whole process and can be
 * swapped for the length of a scope.
 */
#include "core/vdFormatSettings.h"
#include "platform/Exception.h"
#include "core/vdFormat.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {

constexpr qint64 kMSecsPerDay = 86400000;
// Julian day number of 1899-12-30, day 0 of the date values.
constexpr qint64 kDateDelta = 2415019;

// A function-local static is built on first use, so initialisers of other globals can already call
// it.
FormatSettings &processSettings()
{
    static FormatSettings settings;
    return settings;
}

// The space and all control characters below it count as blank, so tabs and line ends do too. A
// no-break space (U+00A0) does not.
bool isBlank(QChar c) { return c.unicode() <= 32; }

QString trimmedBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Splits a date value into whole days and milliseconds of the day, carrying a
// time that rounds up to 24:00 into the next day.
void splitDateTime(double value, qint64 &days, qint64 &msec)
{
    // Truncation goes towards zero and the time is the size of the fraction, so before day 0 the
    // time still runs forward: -1.25 is day -1 at 06:00 (21600000 ms), not day -2 at 18:00.
    double whole = std::trunc(value);
    days = static_cast<qint64>(whole);
    msec = static_cast<qint64>(std::nearbyint(std::fabs(value - whole) * kMSecsPerDay));
    if (msec >= kMSecsPerDay) {
        msec -= kMSecsPerDay;
        days += value < 0 ? -1 : 1;
    }
}

// Date values from 0001-01-01 to 9999-12-31.
constexpr double kSettingsMinDate = -693593.0;
// Exclusive bound, the day after the last one, so that every time on 9999-12-31 (day 2958465)
// still passes.
constexpr double kSettingsMaxDate = 2958466.0;

// The lower bound is one day further down because a time makes a negative value smaller:
// 0001-01-01 18:00 is -693593.75. Infinities and NaN are refused here, before anything casts the
// value to an integer.
bool dateInRange(double v) { return std::isfinite(v) && v > kSettingsMinDate - 1 && v < kSettingsMaxDate; }

QString formatDateTimePattern(const QString &pattern, double value, const FormatSettings &fs)
{
    return FormatDateTime(pattern, value, fs);
}

// ----- reading dates and times -----

struct Scanner {
    // A reference, not a copy: the text must outlive the scanner. Each reading method skips blanks
    // first and moves past a token only when it matches, so after a failed match pos may have
    // moved, but over blanks alone.
    const QString &s;
    qsizetype pos = 0;

    void skipBlanks()
    {
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;
    }
    bool atEnd()
    {
        skipBlanks();
        return pos >= s.size();
    }
    // The digit count is returned as well because scanDate must tell a year typed as "25" from
    // "0025".
    bool number(int &value, int &digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
            // Nine digits fit an int. From the tenth on the value sticks at the maximum, so the
            // arithmetic cannot overflow and the range checks in the encoders turn the number
            // down.
            if (digits < 9)
                value = value * 10 + (s[pos].unicode() - '0');
            else
                value = std::numeric_limits<int>::max();
            ++digits;
            ++pos;
        }
        return digits > 0;
    }
    bool ch(QChar c)
    {
        skipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool word(const QString &w)
    {
        skipBlanks();
        // An empty designator in the settings must not match, or it would be found at every
        // position. Near the end of the text mid() returns a shorter string, which compares
        // unequal.
        if (!w.isEmpty() && s.mid(pos, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
            pos += w.size();
            return true;
        }
        return false;
    }
};

enum class DateOrder { MDY, DMY, YMD };

// The first y, m or d in the pattern decides alone: "dd.mm.yyyy" gives DMY. A pattern with none of
// these letters counts as MDY.
DateOrder dateOrder(const QString &fmt)
{
    for (QChar c : fmt) {
        QChar l = c.toLower();
        if (l == u'y')
            return DateOrder::YMD;
        if (l == u'm')
            return DateOrder::MDY;
        if (l == u'd')
            return DateOrder::DMY;
    }
    return DateOrder::MDY;
}

// Reads two or three numbers split by the date separator. On failure the scanner stays where it
// stopped, so a caller wanting another attempt must reset pos itself.
bool scanDate(Scanner &sc, double &date, const FormatSettings &fs)
{
    int n1, n2, n3 = 0, d1, d2, d3 = 0;
    if (!sc.number(n1, d1) || !sc.ch(fs.DateSeparator) || !sc.number(n2, d2))
        return false;
    // A second separator with no number behind it is handed back, and the caller then sees it as
    // leftover text.
    const qsizetype save = sc.pos;
    bool three = false;
    if (sc.ch(fs.DateSeparator)) {
        if (sc.number(n3, d3))
            three = true;
        else
            sc.pos = save;
    }
    const int currentYear = QDate::currentDate().year();
    int y, m, d, yDigits = 4;
    DateOrder order = dateOrder(fs.ShortDateFormat);
    // With two numbers the year is the current one, and YMD reads them as month and day, just as
    // MDY does.
    if (!three) {
        y = currentYear;
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    } else {
        switch (order) {
        case DateOrder::MDY: m = n1; d = n2; y = n3; yDigits = d3; break;
        case DateOrder::DMY: d = n1; m = n2; y = n3; yDigits = d3; break;
        default: y = n1; m = n2; d = n3; yDigits = d1; break;
        }
        // Only years typed with one or two digits get a century, so "0025" stays the year 25. The
        // window starts that many years before now: in 2030 with a window of 50 the base is 1980,
        // so 85 becomes 1985, while 25 first becomes 1925 and then moves on to 2025. A window of 0
        // keeps the current century.
        if (y <= 99 && yDigits <= 2) {
            const int centuryBase = currentYear - fs.TwoDigitYearCenturyWindow;
            y += centuryBase / 100 * 100;
            if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
                y += 100;
        }
    }
    return TryEncodeDate(y, m, d, date);
}

// Reads hour[:minute[:second[.millisecond]]] with an am/pm word before or after it. Parts left out
// are zero.
bool scanTime(Scanner &sc, double &time, const FormatSettings &fs)
{
    int amPm = 0;  // 1 am, 2 pm
    auto scanAmPm = [&]() {
        // The words from the settings come first, with plain AM and PM accepted whatever the
        // settings say.
        if (sc.word(fs.TimeAMString) || sc.word(QStringLiteral("AM")))
            amPm = 1;
        else if (sc.word(fs.TimePMString) || sc.word(QStringLiteral("PM")))
            amPm = 2;
    };
    scanAmPm();
    int h, mi = 0, s = 0, ms = 0, dg;
    if (!sc.number(h, dg))
        return false;
    bool haveMinutes = false;
    if (sc.ch(fs.TimeSeparator)) {
        if (!sc.number(mi, dg))
            return false;
        haveMinutes = true;
        if (sc.ch(fs.TimeSeparator)) {
            if (!sc.number(s, dg))
                return false;
            // The digits after the mark are a count of milliseconds, not a decimal fraction: ".5"
            // is 5 ms and ".500" is 500 ms.
            if (sc.ch(fs.DecimalSeparator) || sc.ch(u'.')) {
                if (!sc.number(ms, dg))
                    return false;
            }
        }
    }
    if (amPm == 0)
        scanAmPm();
    // A lone number is too vague to be a time: "10" is refused, "10 am" and "10:00" are accepted.
    if (!haveMinutes && amPm == 0)
        return false;
    // On the twelve-hour clock 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13. "13 pm" is
    // refused.
    if (amPm) {
        if (h > 12)
            return false;
        if (amPm == 1 && h == 12)
            h = 0;
        else if (amPm == 2 && h < 12)
            h += 12;
    }
    return TryEncodeTime(h, mi, s, ms, time);
}

} // namespace

// ----- the record -----

FormatSettings::FormatSettings()
{
    static const char *const shortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const longMonths[12] = {"January", "February", "March", "April", "May", "June",
                                               "July", "August", "September", "October", "November", "December"};
    // Sunday comes first, so the index of a name is the result of DayOfWeek minus one.
    static const char *const shortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const longDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        ShortMonthNames[i] = QLatin1String(shortMonths[i]);
        LongMonthNames[i] = QLatin1String(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        ShortDayNames[i] = QLatin1String(shortDays[i]);
        LongDayNames[i] = QLatin1String(longDays[i]);
    }
}

// Starts from a fresh record, not from the process settings, so changes made to those do not reach
// it.
FormatSettings FormatSettings::invariant()
{
    FormatSettings fs;
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    fs.DateSeparator = u'.';
    fs.TimeSeparator = u':';
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.LongDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

// Hands out the live record: a change made through the reference affects later calls that fall
// back on the default settings.
FormatSettings &DefaultFormatSettings() { return processSettings(); }

// Keeps the settings in force until the destructor puts them back. Nested scopes must end in
// reverse order, or an outer record would be restored too early.
ScopedFormatSettings::ScopedFormatSettings(const FormatSettings &settings) : m_saved(processSettings())
{
    processSettings() = settings;
}

ScopedFormatSettings::~ScopedFormatSettings() { processSettings() = m_saved; }

// ----- numbers -----

namespace {

// Significant digits of |value| without trailing zeros, and the power of ten
// of the first; from to_chars' "d.ddde[+-]x" form.
struct FloatDigits {
    // Not zero-terminated; count gives the length. The longest input is 18 digits, the highest
    // precision FloatToStrPrec asks for.
    char digits[24];
    int count = 0;
    int exp10 = 0;
};

// Turns "1.250e+03" into the digits 125 and the exponent 3. At least one digit is kept.
void readScientific(const char *p, const char *end, FloatDigits &d)
{
    d.count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    int exp = 0;
    // Here p stands on the 'e'. to_chars always writes a sign after it, so the exponent digits
    // start two characters on.
    const bool neg = p + 1 < end && p[1] == '-';
    for (p += 2; p < end; ++p)
        exp = exp * 10 + (*p - '0');
    d.exp10 = neg ? -exp : exp;
}

} // namespace

// Finds the decimal digits by up to three routes, cheapest first, then lays them out as plain or
// exponent text. The precision is clamped to 1 to 18 significant digits.
QString FloatToStrPrec(double value, int precision, const FormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Negative zero compares equal as well, so it loses its sign here. Zero has no leading digit
    // for the steps below to work on.
    if (value == 0)
        return QStringLiteral("0");
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;
    const double mag = std::fabs(value);
    // to_chars ignores the C locale, which a German process would otherwise
    // put into the mantissa ("1,5e+00").
    char buf[64];
    FloatDigits d;
    // A short text that reads back as the value is cheap to find. With no
    // more digits than asked for (up to 15) it is also the value rounded to
    // that many: a normal double lies within 2^-53 of it, less than half a
    // unit of the 15th digit. Subnormals have fewer bits and take the
    // rounding road.
    bool rounded = false;
    if (precision <= 15 && mag >= 1e-4 && mag < 1e15) {
        // Amounts mostly have a few decimals: N / 10^k that divides back to
        // the value exactly is such a text, found without to_chars' search.
        static constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        // Staying below 1e15 keeps n an integer that a double holds exactly. For 12.5, k = 0 gives
        // 12, which does not match; k = 1 gives 125, and 125 / 10 is 12.5 again.
        for (int k = 0; k < int(std::size(kTens)) && mag * kTens[k] < 1e15; ++k) {
            const double n = std::nearbyint(mag * kTens[k]);
            if (n / kTens[k] != mag)
                continue;
            const auto res = std::to_chars(d.digits, d.digits + sizeof d.digits, quint64(n));
            const int len = int(res.ptr - d.digits);
            d.count = len;
            while (d.count > 1 && d.digits[d.count - 1] == '0')
                --d.count;
            // Uses the length before the zeros were cut, since cutting them does not move the
            // first digit: 1200 gives "12" with exponent 4 - 1 - 0 = 3, and 0.05 (5 / 100) gives 1
            // - 1 - 2 = -2.
            d.exp10 = len - 1 - k;
            rounded = d.count <= precision;
            break;
        }
    }
    if (!rounded && precision <= 15 && mag >= std::numeric_limits<double>::min()) {
        const auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
        readScientific(buf, res.ptr, d);
        rounded = d.count <= precision;
    }
    // The short text has too many digits, or was not tried, so to_chars rounds the value itself.
    // At 15 digits 2.0 / 3 needs this: its shortest text has 16. readScientific overwrites
    // whatever digits an earlier route left.
    if (!rounded) {
        const auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, precision - 1);
        readScientific(buf, res.ptr, d);
    }
    // The text laid out as GeneralFloatText lays it out, in one buffer.
    char16_t out[48];
    int n = 0;
    if (value < 0)
        out[n++] = u'-';
    // Number of digits before the decimal point; zero or less means the value is below 0.1 or 1
    // and starts with "0" and the separator.
    const int e = d.exp10 + 1;
    const char16_t sep = fs.DecimalSeparator.unicode();
    // Exponent form begins where plain digits would pass the precision or need more than three
    // zeros after the separator: at precision 15, 1e14 is written out and 1e15 is "1E15"; 0.0001
    // stays plain and 0.00001 is "1E-5".
    if (e > precision || e < -3) {
        out[n++] = char16_t(d.digits[0]);
        if (d.count > 1) {
            out[n++] = sep;
            for (int i = 1; i < d.count; ++i)
                out[n++] = char16_t(d.digits[i]);
        }
        out[n++] = u'E';
        int x = d.exp10;
        if (x < 0) {
            out[n++] = u'-';
            x = -x;
        }
        char num[8];
        const auto r = std::to_chars(num, num + sizeof num, x);
        for (const char *q = num; q < r.ptr; ++q)
            out[n++] = char16_t(*q);
    } else if (e <= 0) {
        out[n++] = u'0';
        out[n++] = sep;
        for (int i = 0; i < -e; ++i)
            out[n++] = u'0';
        for (int i = 0; i < d.count; ++i)
            out[n++] = char16_t(d.digits[i]);
    } else {
        // Runs to the longer of the two lengths: "12" with e = 4 is filled up to "1200", "125"
        // with e = 2 gets the separator before the third digit. A whole number never reaches the
        // separator.
        for (int i = 0; i < d.count || i < e; ++i) {
            if (i == e)
                out[n++] = sep;
            out[n++] = i < d.count ? char16_t(d.digits[i]) : u'0';
        }
    }
    return QString(reinterpret_cast<const QChar *>(out), n);
}

// Same layout rules as the end of FloatToStrPrec, for digits already at hand; a change to one
// belongs in the other. digits must not be empty and should have no trailing zeros, as they are
// copied unchanged. e counts the digits before the decimal point.
QString GeneralFloatText(bool negative, QStringView digits, int e, int precision, const FormatSettings &fs)
{
    QString out;
    if (negative)
        out += u'-';
    if (e > precision || e < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += fs.DecimalSeparator;
            out += QStringView(digits).mid(1);
        }
        out += u'E';
        if (e - 1 < 0)
            out += u'-';
        out += QString::number(std::abs(e - 1));
    } else if (e <= 0) {
        out += u'0';
        out += fs.DecimalSeparator;
        out += QString(-e, u'0');
        out += digits;
    } else if (digits.size() <= e) {
        out += digits;
        out += QString(e - digits.size(), u'0');
    } else {
        out += QStringView(digits).left(e);
        out += fs.DecimalSeparator;
        out += QStringView(digits).mid(e);
    }
    return out;
}

// Fifteen digits hide binary rounding noise: 0.1 + 0.2 reads "0.3".
QString FloatToStr(double value, const FormatSettings &fs) { return FloatToStrPrec(value, 15, fs); }

// The amount is an integer count of ten-thousandths, so no floating point is involved: 12500 gives
// "1.25".
QString CurrToStr(qint64 scaled, const FormatSettings &fs)
{
    const bool neg = scaled < 0;
    // Negating in unsigned arithmetic also works for the lowest qint64, whose positive counterpart
    // does not fit a qint64.
    const quint64 mag = neg ? quint64(0) - quint64(scaled) : quint64(scaled);
    QString out = neg ? QStringLiteral("-") : QString();
    out += QString::number(mag / 10000);
    quint64 frac = mag % 10000;
    if (frac) {
        // Leading zeros must be put back before trailing ones are cut: -50 has the fraction
        // "0050", which becomes "005" and so "-0.005".
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        out += fs.DecimalSeparator;
        out += f;
    }
    return out;
}

// Checks the syntax while copying the text to ASCII with "." as the decimal mark, and lets
// from_chars convert the copy. Words such as "inf", and thousand separators, therefore never get
// through.
bool TryStrToFloat(const QString &text, double &value, const FormatSettings &fs)
{
    const QString s = trimmedBlanks(text);
    QByteArray c;
    c.reserve(s.size());
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        c += char(s[i++].unicode());
    int mantDigits = 0;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
        c += char(s[i++].unicode());
        ++mantDigits;
    }
    if (i < n && s[i] == fs.DecimalSeparator) {
        c += '.';
        ++i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            c += char(s[i++].unicode());
            ++mantDigits;
        }
    }
    // One digit on either side of the separator is enough: ".5" and "5." pass, a separator alone
    // does not.
    if (mantDigits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            c += char(s[i++].unicode());
        int expDigits = 0;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            c += char(s[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // from_chars reads "." whatever the C locale says; it takes no leading '+'.
    const char *first = c.constData();
    const char *last = first + c.size();
    if (first != last && *first == '+')
        ++first;
    double v = 0;
    const std::errc ec = std::from_chars(first, last, v).ec;
    // from_chars reports overflow and underflow with the same code, and the sign of the exponent
    // tells them apart: "1e-400" gives 0, "1e400" is refused.
    if (ec == std::errc::result_out_of_range && c.contains("e-"))
        v = 0;  // underflow reads as zero, as the C library did
    else if (ec != std::errc())
        return false;
    if (std::isinf(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString &text, const FormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

namespace {
// Returns the sign and the magnitude apart, so each caller can apply its own range. Hexadecimal is
// marked by "$" or "0x" after an optional sign, and a prefix without digits is refused.
bool settingsParseInteger(const QString &text, quint64 &mag, bool &neg, bool &hex)
{
    const QString s = trimmedBlanks(text);
    qsizetype i = 0;
    const qsizetype n = s.size();
    neg = false;
    hex = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        neg = s[i++] == u'-';
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    mag = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        const quint64 base = hex ? 16 : 10;
        // Tests for overflow before multiplying, as unsigned arithmetic would wrap silently.
        // 18446744073709551615 just passes; with a final 6 the limit drops by one and the number
        // is refused.
        if (mag > (std::numeric_limits<quint64>::max() - quint64(d)) / base)
            return false;
        mag = mag * base + quint64(d);
    }
    return true;
}
} // namespace

bool TryStrToInt64(const QString &text, qint64 &value)
{
    quint64 mag;
    bool neg, hex;
    if (!settingsParseInteger(text, mag, neg, hex))
        return false;
    // Hexadecimal text is taken as a bit pattern, not as a quantity: sixteen F digits give -1.
    if (hex) {
        qint64 v = qint64(mag);
        value = neg ? qint64(0 - mag) : v;
        return true;
    }
    if (neg) {
        // The negative range reaches one further than the positive one.
        if (mag > quint64(std::numeric_limits<qint64>::max()) + 1)
            return false;
        value = qint64(0 - mag);
    } else {
        if (mag > quint64(std::numeric_limits<qint64>::max()))
            return false;
        value = qint64(mag);
    }
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    quint64 mag;
    bool neg, hex;
    if (!settingsParseInteger(text, mag, neg, hex))
        return false;
    // As in TryStrToInt64 but with 32 bits: "$FFFFFFFF" is -1, although 4294967295 in decimal is
    // refused.
    if (hex) {
        if (mag > 0xFFFFFFFFull)
            return false;
        const qint32 v = qint32(quint32(mag));
        value = neg ? qint32(0u - quint32(mag)) : v;
        return true;
    }
    if (neg ? mag > 2147483648ull : mag > 2147483647ull)
        return false;
    // Negated in 64 bits because 2147483648 does not fit an int.
    value = neg ? int(qint64(0) - qint64(mag)) : int(mag);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

qint64 StrToInt64(const QString &text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

// ----- dates -----

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

// A month outside 1 to 12 has 0 days, so no day number can be valid in it.
int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// The ranges are checked before QDate is asked, so it gets real dates only. 1900-01-01 has Julian
// day 2415021 and becomes 2.
bool TryEncodeDate(int year, int month, int day, double &date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = double(QDate(year, month, day).toJulianDay() - kDateDelta);
    return true;
}

double EncodeDate(int year, int month, int day)
{
    double d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

// The result is a fraction of a day from 0 up to but not including 1: 06:00 is 21600000 / 86400000
// = 0.25. Hour 24 and second 60 are refused.
bool TryEncodeTime(int hour, int min, int sec, int msec, double &time)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    time = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

double EncodeTime(int hour, int min, int sec, int msec)
{
    double t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

// A value out of range gives 0 for all three parts instead of an exception. Going through
// splitDateTime keeps the date in step with DecodeTime: 1.999999999 is day 2 here and 00:00 there.
void DecodeDate(double date, int &year, int &month, int &day)
{
    qint64 days, msec;
    if (!dateInRange(date)) {
        year = month = day = 0;
        return;
    }
    splitDateTime(date, days, msec);
    QDate d = QDate::fromJulianDay(days + kDateDelta);
    d.getDate(&year, &month, &day);
}

void DecodeTime(double date, int &hour, int &min, int &sec, int &msec)
{
    qint64 days, ms;
    if (!dateInRange(date)) {
        hour = min = sec = msec = 0;
        return;
    }
    splitDateTime(date, days, ms);
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

// 1 is Sunday and 7 is Saturday; 0 marks a value out of range.
int DayOfWeek(double date)
{
    qint64 days, ms;
    if (!dateInRange(date))
        return 0;
    splitDateTime(date, days, ms);
    // Day 0 (1899-12-30) was a Saturday.
    qint64 w = (days + 6) % 7;
    // The remainder is negative for days before -6: day -8 gives -2, corrected to 5, which returns
    // 6 for Friday.
    if (w < 0)
        w += 7;
    return int(w) + 1;
}

QString DateToStr(double date, const FormatSettings &fs)
{
    return formatDateTimePattern(fs.ShortDateFormat, date, fs);
}

QString TimeToStr(double date, const FormatSettings &fs)
{
    return formatDateTimePattern(fs.LongTimeFormat, date, fs);
}

QString DateTimeToStr(double date, const FormatSettings &fs)
{
    return formatDateTimePattern(QStringLiteral("c"), date, fs);
}

bool TryStrToDate(const QString &text, double &date, const FormatSettings &fs)
{
    Scanner sc{text};
    // Read into a local first, because a good date followed by other text still fails and must
    // leave the caller's value alone.
    double d;
    if (!scanDate(sc, d, fs) || !sc.atEnd())
        return false;
    date = d;
    return true;
}

bool TryStrToTime(const QString &text, double &time, const FormatSettings &fs)
{
    Scanner sc{text};
    double t;
    if (!scanTime(sc, t, fs) || !sc.atEnd())
        return false;
    time = t;
    return true;
}

// Accepts a date, a date followed by a time, or a time alone, which falls on day 0.
bool TryStrToDateTime(const QString &text, double &date, const FormatSettings &fs)
{
    Scanner sc{text};
    double d = 0, t = 0;
    const qsizetype start = sc.pos;
    if (scanDate(sc, d, fs)) {
        if (!sc.atEnd() && !scanTime(sc, t, fs))
            return false;
    } else {
        // "10:30" also starts like a date, so scanDate has already consumed the 10; the time must
        // be read from the start again.
        sc.pos = start;
        if (!scanTime(sc, t, fs))
            return false;
    }
    if (!sc.atEnd())
        return false;
    // Before day 0 the time is subtracted, since its size is the fraction that splitDateTime reads
    // back: day -1 at 06:00 is -1.25.
    date = d < 0 ? d - t : d + t;
    return true;
}

double StrToDate(const QString &text, const FormatSettings &fs)
{
    double d = 0;
    if (!TryStrToDate(text, d, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

double StrToTime(const QString &text, const FormatSettings &fs)
{
    double t = 0;
    if (!TryStrToTime(text, t, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return t;
}

double StrToDateTime(const QString &text, const FormatSettings &fs)
{
    double d = 0;
    if (!TryStrToDateTime(text, d, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return d;
}
