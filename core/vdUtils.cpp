/*
 * Converts and takes apart text (code pages, line lists, delimited and bracketed text, page
 * ranges, numbers, hex) and adds temporary files, shell opening and component lookup.
 * Charset-based conversions first settle on a code page and then call the platform codec.
 * Fixed-point output runs through FormatFixedTo, which rounds in integers where the scaled value
 * fits 64 bits and otherwise works on the decimal expansion. Two pieces of state are shared, the
 * shell handler and the list of global components, each under its own mutex.
 */
#include "core/vdUtils.h"

#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"
#include "core/vdPersistent.h"
#include "platform/CodePage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QMutex>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <unistd.h>

// ---- Code pages and character sets ------------------------------------------

int CharsetToCodePage(int charset)
{
    // Only DEFAULT_CHARSET asks AnsiCodePage(); the other charsets have fixed results. An unlisted
    // charset throws, so a caller passing on a charset from a document must expect EOSError.
    switch (charset) {
    case DEFAULT_CHARSET: return AnsiCodePage();
    case MAC_CHARSET: return 2;
    case OEM_CHARSET: return 1;
    case ANSI_CHARSET: return 1252;
    case SYMBOL_CHARSET: return 42;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default:
        throw EOSError(QStringLiteral("System Error.  Code: 87.\nThe parameter is incorrect"));
    }
}

// A nonzero codePage wins and the charset is then not looked at, not even for validity. Empty text
// returns before the lookup, so it does not throw for an unknown charset.
QString AnsiToWideStr(const QByteArray &text, int charset, int codePage)
{
    if (text.isEmpty())
        return {};
    const int cp = codePage == 0 ? CharsetToCodePage(charset) : codePage;
    return DecodeCodePage(text, cp);
}

// The reverse of AnsiToWideStr, with the same precedence of codePage over charset.
QByteArray WideToAnsiStr(const QString &text, int charset, int codePage)
{
    if (text.isEmpty())
        return {};
    const int cp = codePage == 0 ? CharsetToCodePage(charset) : codePage;
    return EncodeCodePage(text, cp);
}

// With codePage 0 the DEFAULT_CHARSET argument leads to AnsiCodePage().
QString AnsiToUnicodeByCodePage(const QByteArray &text, int codePage)
{
    return AnsiToWideStr(text, DEFAULT_CHARSET, codePage);
}

// Unlike CharsetToCodePage this does not throw: an unlisted charset gets the identifier of the
// current default locale.
int CharsetToLocaleID(int charset)
{
    switch (charset) {
    case SHIFTJIS_CHARSET: return 1041;
    case HANGEUL_CHARSET: return 1042;
    case JOHAB_CHARSET: return 2066;
    case GB2312_CHARSET: return 2052;
    case CHINESEBIG5_CHARSET: return 3076;
    case GREEK_CHARSET: return 1032;
    case TURKISH_CHARSET: return 1055;
    case VIETNAMESE_CHARSET: return 1066;
    case HEBREW_CHARSET: return 1037;
    case ARABIC_CHARSET: return 13313;
    case BALTIC_CHARSET: return 1061;
    case RUSSIAN_CHARSET: return 1049;
    case THAI_CHARSET: return 1054;
    case EASTEUROPE_CHARSET: return 1029;
    default: return ThreadLocaleID();
    }
}

// QLocale() is the default locale of the program, so the result follows QLocale::setDefault and is
// the same on each thread.
int ThreadLocaleID()
{
    // Primary locale identifiers of the languages the library meets.
    switch (QLocale().language()) {
    case QLocale::German: return 1031;
    case QLocale::French: return 1036;
    case QLocale::Spanish: return 3082;
    case QLocale::Italian: return 1040;
    case QLocale::Dutch: return 1043;
    case QLocale::Polish: return 1045;
    case QLocale::Portuguese: return 2070;
    case QLocale::Swedish: return 1053;
    case QLocale::Danish: return 1030;
    case QLocale::NorwegianBokmal: return 1044;
    case QLocale::Finnish: return 1035;
    case QLocale::Czech: return 1029;
    case QLocale::Hungarian: return 1038;
    case QLocale::Russian: return 1049;
    case QLocale::Ukrainian: return 1058;
    case QLocale::Greek: return 1032;
    case QLocale::Turkish: return 1055;
    case QLocale::Japanese: return 1041;
    case QLocale::Korean: return 1042;
    case QLocale::Chinese: return 2052;
    case QLocale::Hebrew: return 1037;
    case QLocale::Arabic: return 1025;
    case QLocale::Thai: return 1054;
    case QLocale::Vietnamese: return 1066;
    case QLocale::English:
        // English is the one language here whose territory matters: the United Kingdom gets 2057,
        // other territories 1033.
        return QLocale().territory() == QLocale::UnitedKingdom ? 2057 : 1033;
    default: return 1033;
    }
}

// ---- Wide-string list -----------------------------------------------------------

QString TvdWideStrings::Text() const
{
    // The last line gets a line end too, so SetText(Text()) restores the same list, empty lines
    // included, as long as no entry contains a line break itself.
    QString out;
    for (const QString &s : m_list) {
        out += s;
        out += QLatin1String("\r\n");
    }
    return out;
}

// Accepts CR LF, a lone CR and a lone LF as line ends, also mixed. The text "a\r\n\nb" gives "a",
// "" and "b"; a break at the very end adds no empty line.
void TvdWideStrings::SetText(const QString &text)
{
    m_list.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Sized once (one more for a caller that adds a last empty line): growing
    // a list of many lines step by step copies it again and again.
    const char16_t *d = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype breaks = 0;
    // A CR directly before an LF is not counted, because the LF of the pair is: "a\r\nb\r" has 2
    // breaks.
    for (qsizetype k = 0; k < n; ++k)
        if (d[k] == u'\n' || (d[k] == u'\r' && (k + 1 == n || d[k + 1] != u'\n')))
            ++breaks;
    m_list.reserve(breaks + 1);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            m_list.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            // Moves past the break character, or past the LF of a CR LF pair that was stepped onto
            // just above, so the next line starts behind the whole break.
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        m_list.append(text.mid(start));
}

// Puts each unit together from two bytes, low byte first, so the result does not depend on the
// byte order of the machine: 41 00 becomes "A". An odd last byte is ignored.
void TvdWideStrings::LoadFromWStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < units; ++i)
        d[i] = char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8));
    SetText(text);
}

void TvdWideStrings::ReadStrings(const QStringList &items)
{
    m_list = items;
}

void TvdWideStrings::ReadUTF8(const QList<QByteArray> &items)
{
    m_list.clear();
    for (const QByteArray &b : items)
        m_list.append(QString::fromUtf8(b));
}

void TvdWideStrings::ReadUTF8W(const QStringList &items)
{
    m_list = items;
}

// Returns false for an unknown name before reading anything, so the reader is still at the value.
// A known name replaces the whole list.
bool TvdWideStrings::ReadBinaryProperty(const QString &name, TvdBinaryReader &reader)
{
    enum { Strings, Utf8, Utf8W } kind;
    if (name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0)
        kind = Strings;
    else if (name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
        kind = Utf8;
    else if (name.compare(QLatin1String("UTF8W"), Qt::CaseInsensitive) == 0)
        kind = Utf8W;
    else
        return false;
    if (reader.ReadValueType() != TvdValueType::vaList)
        throw EReadError(QStringLiteral("Invalid property value"));
    m_list.clear();
    while (reader.NextValue() != TvdValueType::vaNull) {
        const TvdValueType t = reader.NextValue();
        const bool narrow = t == TvdValueType::vaString || t == TvdValueType::vaLString;
        const QString s = reader.ReadString();
        // toLatin1 turns the characters of a narrow value back into single bytes, which are then
        // decoded as UTF-8 or ANSI depending on the property name. Wide values, and those under
        // UTF8W, go in unchanged.
        if (kind == Utf8 && narrow)
            m_list.append(QString::fromUtf8(s.toLatin1()));
        else if (kind == Strings && narrow)
            m_list.append(DecodeAnsi(s.toLatin1()));
        else
            m_list.append(s);
    }
    // The loop only looked ahead at the closing vaNull; reading it here leaves the reader behind
    // the list.
    reader.ReadValueType();
    return true;
}

// Decides whether the list differs from what it would inherit. With an ancestor list the
// comparison covers an emptied list too: it must be written, or the ancestor's lines would come
// back. Without any ancestor just a non-empty list counts.
bool TvdWideStrings::NeedsUTF8W(const TvdWideStrings *ancestor, bool hasOtherAncestor) const
{
    if (hasOtherAncestor)
        return true;
    if (ancestor)
        return ancestor->m_list != m_list;
    return !m_list.isEmpty();
}

// ---- Temporary files and the shell ---------------------------------------------------

QString GetTempDir()
{
    QString dir = QDir::tempPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

// Creates an empty file and returns its name, so the file exists afterwards and the caller has to
// remove it. A missing or empty dir falls back to the system's temporary folder; on failure the
// result is empty.
QString NewTempFileNameIn(const QString &dir, const QString &prefix)
{
    QString folder = (!dir.isEmpty() && QDir(dir).exists()) ? dir : QDir::tempPath();
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    // Three characters of the prefix are kept: "report" leads to a name like "repXXXXXX.tmp" with
    // the six X replaced.
    const QString pattern = folder + prefix.left(3) + QLatin1String("XXXXXX.tmp");
    QByteArray path = QFile::encodeName(pattern);
    // The 4 is the length of ".tmp", which must stay behind the replaced part. mkstemps picks the
    // name and creates the file in one step, so two processes cannot get the same one.
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return QFile::decodeName(path);
}

QString NewTempFileName()
{
    return NewTempFileNameIn(GetTempDir(), QStringLiteral("qm"));
}

QString NewTempFileInDir(const QString &dir)
{
    QString folder = dir;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return NewTempFileNameIn(folder, QStringLiteral("vd"));
}

namespace {
QMutex g_shellMutex;
ShellOpenHandler g_shellHandler;

// Results follow the rule ShellOpen tests, where values above 32 mean success: 42 for an opened
// URL, 31 or 2 for a failure.
int defaultShellOpen(const QString &fileName, int)
{
    // AssumeLocalFile makes a plain name such as "a.txt" a file in the current folder instead of a
    // web host.
    QUrl url = QUrl::fromUserInput(fileName, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (!url.isValid())
        return 2; // file not found
    return QDesktopServices::openUrl(url) ? 42 : 31;
}
} // namespace

void SetShellOpenHandler(ShellOpenHandler handler)
{
    QMutexLocker lock(&g_shellMutex);
    g_shellHandler = std::move(handler);
}

bool ShellOpen(const QString &fileName, int showCmd)
{
    // The handler is copied under the lock and called after its release, so a handler may itself
    // call SetShellOpenHandler without a deadlock, and a slow one does not block other threads.
    ShellOpenHandler handler;
    {
        QMutexLocker lock(&g_shellMutex);
        handler = g_shellHandler;
    }
    const int result = handler ? handler(fileName, showCmd) : defaultShellOpen(fileName, showCmd);
    return result > 32;
}

// ---- Splitting and tokenizing ------------------------------------------------------------

QStringList SplitTrimmed(const QString &text, QChar delimiter)
{
    // Delimited-text rules of the platform's string lists: a NUL ends the text,
    // control characters and blanks separate, a double quote starts a quoted
    // entry in which a doubled quote stands for one.
    QStringList list;
    // Cutting at the NUL up front lets the loops below test positions against n alone.
    const qsizetype nul = text.indexOf(QChar(0));
    const QStringView s = nul < 0 ? QStringView(text) : QStringView(text).left(nul);
    const qsizetype n = s.size();
    auto isSpace = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    qsizetype p = 0;
    while (p < n && isSpace(s[p]))
        ++p;
    while (p < n) {
        QString item;
        if (s[p] == u'"') {
            ++p;
            // Runs to the closing quote, or to the end of the text if there is none. Delimiters
            // and blanks inside belong to the entry.
            while (p < n) {
                if (s[p] == u'"') {
                    if (p + 1 < n && s[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += s[p++];
            }
        } else {
            const qsizetype start = p;
            // A blank ends an unquoted entry just as the delimiter does: "a b,c" gives three
            // entries.
            while (p < n && s[p].unicode() > 32 && s[p] != delimiter)
                ++p;
            item = s.mid(start, p - start).toString();
        }
        list.append(item);
        while (p < n && isSpace(s[p]))
            ++p;
        if (p < n && s[p] == delimiter) {
            if (p + 1 == n)
                list.append(QString());
            do
                ++p;
            while (p < n && isSpace(s[p]));
        }
    }
    // Trims quoted entries as well and drops the empty ones, so the text a b,," c " ends as "a",
    // "b" and "c". Going backwards keeps the remaining indexes valid after a removal.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        list[i] = list[i].trimmed();
        if (list[i].isEmpty())
            list.removeAt(i);
    }
    return list;
}

// Collects parts only once a separator has been found: "a,b" gives "a" and "b", but "a" alone
// gives an empty list, which callers must tell apart from a single entry.
void SplitBySeparator(QStringList &list, const QString &text, QChar separator)
{
    list.clear();
    const qsizetype n = text.size();
    if (n == 0 || (n == 1 && text.at(0) == separator))
        return;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i == n - 1) {
            if (!list.isEmpty())
                list.append(text.mid(start));
            break;
        }
        if (text.at(i) == separator && i > start) {
            list.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
}

// Keeps empty parts except one at the end: ",a," gives "" and "a". Unlike SplitBySeparator, a text
// without a separator becomes one entry.
void SplitToList(const QString &text, QStringList &list, QChar separator)
{
    list.clear();
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    for (;;) {
        const qsizetype i = text.indexOf(separator, start);
        if (i < 0) {
            if (start < text.size())
                list.append(text.mid(start));
            break;
        }
        list.append(text.mid(start, i - start));
        start = i + 1;
    }
}

// Puts a blank before each sign so that a run of numbers can be split: "1+2-3" becomes "1 +2 -3".
// A sign right after e or E belongs to an exponent and stays attached, with the letter made lower
// case: "2E-5" becomes "2e-5".
QString SeparateSigns(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'+' || c == u'-') {
            if (!out.isEmpty() && (out.back() == u'e' || out.back() == u'E'))
                out.back() = u'e';
            else
                out += u' ';
        }
        out += c;
    }
    return out;
}

// The open token must stand exactly at pos; otherwise the result is empty and endPos keeps its
// value. For "[a[b]]c" with pos 0 the count goes 1, 2, 1, 0, the result is "a[b]" and endPos is 5,
// the last character of the closing token. Tokens inside single or double quotes do not count.
QString GetBracketedText(const QString &text, const QString &openToken, const QString &closeToken,
                         int &pos, int &endPos)
{
    if (openToken.isEmpty() || closeToken.isEmpty() || pos < 0 || pos >= text.size()
        || !QStringView(text).mid(pos).startsWith(openToken))
        return {};
    const qsizetype n = text.size();
    bool inDouble = false;
    bool inSingle = false;
    int count = 0;
    qsizetype i = pos;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'"' && !inSingle) {
            inDouble = !inDouble;
        } else if (c == u'\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (!inDouble && !inSingle) {
            // The first character rules out most positions before a full compare.
            if (c == openToken.front() && QStringView(text).mid(i).startsWith(openToken)) {
                ++count;
                i += openToken.size();
                continue;
            }
            if (c == closeToken.front() && QStringView(text).mid(i).startsWith(closeToken)) {
                --count;
                if (count == 0) {
                    endPos = int(i + closeToken.size() - 1);
                    const qsizetype from = pos + openToken.size();
                    return text.mid(from, i - from);
                }
                i += closeToken.size();
                continue;
            }
        }
        ++i;
    }
    // Unbalanced: everything after the opening token except the last character.
    const qsizetype from = pos + openToken.size();
    // For "[abc" this gives endPos 3 and the text "ab".
    endPos = int(n - 1);
    return from < n - 1 ? text.mid(from, n - 1 - from) : QString();
}

// Strips one pair of outer brackets, or returns the text as it came, untrimmed, when there is no
// such pair: "[a]" becomes "a". Only the outermost pair goes, so "[[a]]" becomes "[a]".
QString UnbracketExpression(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 3 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return text;
    // The first bracket must close at the last character: "[a] + [b]" stays.
    bool inDouble = false, inSingle = false;
    int depth = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'"' && !inSingle)
            inDouble = !inDouble;
        else if (c == u'\'' && !inDouble)
            inSingle = !inSingle;
        else if (!inDouble && !inSingle && c == u'[')
            ++depth;
        else if (!inDouble && !inSingle && c == u']' && --depth == 0 && i != t.size() - 1)
            return text;
    }
    const QString inner = t.mid(1, t.size() - 2).trimmed();
    // The depth stays above 0 when a quote hides the last bracket, as in ["a], and the text is
    // then returned unchanged. An empty inside such as "[ ]" is left alone as well.
    return depth == 0 && !inner.isEmpty() ? inner : text;
}

QString AngleReferenceName(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 3 || !t.startsWith(u'<') || !t.endsWith(u'>'))
        return QString();
    // Nesting counts both kinds of brackets outside quotes; the first "<"
    // must close at the last character: "<a> + <b>" is no one reference.
    bool inDouble = false, inSingle = false;
    // Starts at 1 for the opening "<", which the loop skips. In "<a[1]>" the depth goes 2, 1, 0
    // and the name is "a[1]".
    int depth = 1;
    for (qsizetype i = 1; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!inDouble && !inSingle) {
            if (c == u'<' || c == u'[')
                ++depth;
            else if (c == u'>' || c == u']')
                --depth;
            if (depth == 0) {
                if (i != t.size() - 1)
                    return QString();
                // The script hands the name on as a quoted text: a quote
                // inside would end it early.
                const QString name = t.mid(1, i - 1);
                return name.contains(u'\'') ? QString() : name;
            }
        }
        if (c == u'"' && !inSingle)
            inDouble = !inDouble;
        else if (c == u'\'' && !inDouble)
            inSingle = !inSingle;
    }
    // Reached when the brackets do not close outside quotes, for example "<a[b>", where the depth
    // ends at 1.
    return QString();
}

namespace {
int strictInt(const QString &s)
{
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}
} // namespace

// Expands a page list into single numbers: "1, 3-5" becomes 1, 3, 4, 5. Characters other than
// digits, commas and dashes are dropped first. Order and duplicates are kept as typed, and a
// number that does not convert raises EConvertError.
void ParsePageNumbers(const QString &text, QStringList &list, int lastPage)
{
    list.clear();
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u',' || c == u'-')
            s += c;
    if (s.isEmpty())
        return;
    // An open end gets the last page: "7-" with lastPage 9 becomes "7-9".
    if (s.endsWith(u'-'))
        s += QString::number(lastPage);
    const QStringList parts = s.split(u',');
    for (const QString &part : parts) {
        const qsizetype dash = part.indexOf(u'-');
        if (dash < 0) {
            list.append(QString::number(strictInt(part)));
            continue;
        }
        const int from = strictInt(part.left(dash));
        // An open or huge range ends at the last page instead of listing
        // billions of numbers.
        const int to = std::min(strictInt(part.mid(dash + 1)), lastPage);
        // The counter is wider than int, because with to at the largest int an int counter would
        // overflow before the loop could end. A range with from above to adds nothing.
        for (qint64 p = from; p <= to; ++p)
            list.append(QString::number(p));
    }
}

// ---- Numbers and text -------------------------------------------------------------------

bool TryParseFloatInvariant(QStringView text, double &value)
{
    QStringView s = text.trimmed();
    // At most 400 characters are taken, which keeps the copy below within the 408 bytes of buf.
    if (s.isEmpty() || s.size() > 400)
        return false;
    char buf[408];
    qsizetype n = 0;
    qsizetype i = 0;
    bool neg = false;
    // The sign is taken off here because std::from_chars does not accept a leading plus.
    if (s[0] == u'+' || s[0] == u'-') {
        neg = s[0] == u'-';
        ++i;
    }
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Leaves out letters other than e, so words such as "inf" and "nan", which std::from_chars
        // would accept, are refused.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            return false;
        buf[n++] = char(c);
    }
    // Refuses a lone sign and a second one, as in "+-5".
    if (n == 0 || buf[0] == '+' || buf[0] == '-')
        return false;
    double v = 0;
    const auto res = std::from_chars(buf, buf + n, v, std::chars_format::general);
    // The whole text must be used up: "1.2.3" stops at the second point and is refused. The output
    // argument is written only on success.
    if (res.ec != std::errc() || res.ptr != buf + n)
        return false;
    if (!std::isfinite(v))
        return false;
    value = neg ? -v : v;
    return true;
}

// Accepts both point and comma as the decimal separator by turning either into the current one,
// and ignores blanks: "1 234,5" reads as 1234.5. The error message shows the text after this
// change.
double StrToFloatLoose(const QString &text)
{
    const QChar sep = DefaultFormatSettings().DecimalSeparator;
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ')
            continue;
        s += (c == u'.' || c == u',') ? sep : c;
    }
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

namespace {

// Indexed by the number of decimals, so decimals must lie in 0 to 18; FormatFixedTo clamps it
// before use.
constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull};

// The digits of Value × 10^Decimals rounded half away from zero, from the
// exact binary value: a double is M × 2^E with a 53-bit M, and M × 10^D fits
// 128 bits. False for values whose result would not fit 64 bits.
bool scaledRounded(double magnitude, int decimals, uint64_t &result)
{
    // Written as a negated "less than" so that NaN is turned away too. With 2 decimals the limit
    // is 1e16, which keeps the scaled result below 1e18.
    if (!(magnitude < 1e18 / double(kPow10[decimals])))
        return false;
    // Most values: the product in doubles is off by at most half a unit in
    // its last place, which moves no rounding unless the product is that
    // close to a half; those few take the exact road below.
    const double t = magnitude * double(kPow10[decimals]);
    if (t < 0x1p52) { // below 2^52 the fraction is exact
        const double whole = std::floor(t);
        const double fraction = t - whole;
        // For 2.675 and 2 decimals the double product is exactly 267.5, so the value goes on to
        // the exact part. The stored binary value lies slightly below 2.675, and the result there
        // is 267, not 268.
        if (std::fabs(fraction - 0.5) > t * 0x1p-52) {
            result = uint64_t(whole) + (fraction > 0.5 ? 1 : 0);
            return true;
        }
    }
    if (magnitude == 0) {
        result = 0;
        return true;
    }
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    // frexp gives a fraction from 0.5 up to 1, so scaling by 2^53 yields an integer without loss
    // for a normal double.
    const auto mantissa = uint64_t(std::ldexp(fraction, 53));
    const int shift = 53 - exponent; // Magnitude = Mantissa / 2^shift
    const unsigned __int128 n = (unsigned __int128)mantissa * kPow10[decimals];
    if (shift <= 0) {
        // The value is a whole number here, so nothing has to be rounded; the limit at the top
        // keeps the shifted product within 64 bits.
        result = uint64_t(n << -shift);
        return true;
    }
    if (shift >= 127) {
        result = 0; // below 2^-74: far from any half
        return true;
    }
    const unsigned __int128 one = 1;
    const uint64_t whole = uint64_t(n >> shift);
    const unsigned __int128 rest = n & ((one << shift) - 1);
    // The remainder is compared with half of 2^shift, and an exact half rounds up: 1.25 with 1
    // decimal gives 12 plus a half, so 13.
    result = whole + (rest >= (one << (shift - 1)) ? 1 : 0);
    return true;
}

// The general road: the decimal expansion decides ties, which go away from
// zero.
std::string formatFixedExpanded(double value, int decimals)
{
    char buf[512];
    // The longest result has 309 whole digits, a point and 18 + 30 decimals, 358 characters in
    // all, which fits the buffer. The 30 extra digits also make sure that a digit follows the last
    // one kept.
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::fixed, decimals + 30);
    if (r.ec != std::errc())
        return QString::number(value, 'f', decimals).toStdString();
    *r.ptr = 0;
    std::string digits(buf, r.ptr);
    const size_t dot = digits.find('.');
    std::string intPart = digits.substr(0, dot);
    std::string frac = digits.substr(dot + 1);
    std::string keep = intPart + frac.substr(0, size_t(decimals));
    const char next = frac[size_t(decimals)];
    const bool roundUp = next >= '5'; // ties go away from zero
    if (roundUp) {
        // Carries from right to left: kept digits "99" turn to "00" and, as the carry runs out on
        // the left, to "100".
        int k = int(keep.size()) - 1;
        while (k >= 0) {
            if (keep[size_t(k)] == '9') {
                keep[size_t(k)] = '0';
                --k;
            } else {
                ++keep[size_t(k)];
                break;
            }
        }
        if (k < 0)
            keep.insert(keep.begin(), '1');
    }
    // Taken after the carry, so an added digit falls to the whole part: "100" with 1 decimal
    // splits into "10" and "0".
    const size_t intLen = keep.size() - size_t(decimals);
    std::string out = keep.substr(0, intLen);
    if (decimals > 0)
        out += '.' + keep.substr(intLen);
    bool zero = true;
    for (char c : keep)
        if (c != '0')
            zero = false;
    if (value < 0 && !zero)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace

// Writes no terminating NUL and returns the number of characters; out must have room for
// kFormatFixedMax. Values that are not finite come out as NAN, INF or -INF.
qsizetype FormatFixedTo(char *out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        const char *text = std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return qsizetype(n);
    }
    // Keeps the index into kPow10 in range; a request for more than 18 decimals gets 18.
    decimals = std::clamp(decimals, 0, 18);
    uint64_t scaled = 0;
    if (!scaledRounded(std::fabs(value), decimals, scaled)) {
        const std::string text = formatFixedExpanded(value, decimals);
        const size_t n = std::min(text.size(), size_t(kFormatFixedMax));
        std::memcpy(out, text.data(), n);
        return qsizetype(n);
    }
    // No sign on a result of zero.
    const bool negative = value < 0 && scaled != 0;
    // Digits from the right: the decimals, the point, the whole part.
    char digits[48];
    char *p = digits + sizeof digits;
    for (int i = 0; i < decimals; ++i) {
        *--p = char('0' + scaled % 10);
        scaled /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    // Runs at least once, so a value below 1 gets its zero: 0.05 with 2 decimals has scaled 5,
    // writes "5", "0" and the point, and then "0" in front.
    do {
        *--p = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    char *o = out;
    if (negative)
        *o++ = '-';
    const size_t n = size_t(digits + sizeof digits - p);
    std::memcpy(o, p, n);
    return qsizetype(o - out) + qsizetype(n);
}

QString FormatFixed(double value, int decimals)
{
    char buf[kFormatFixedMax];
    return QString::fromLatin1(buf, FormatFixedTo(buf, value, decimals));
}

QString FloatToShortStr(double value)
{
    // The bound keeps the cast within qint64. Whole values print without decimals, so 12 gives
    // "12", while 12.5 gets two: "12.50" with a point as separator.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18)
        return QString::number(qint64(value));
    return FloatToFixedStr(value, 2, DefaultFormatSettings().DecimalSeparator);
}

QString FloatToFixedStr(double value, int decimals, QChar decimalSeparator)
{
    QString s = FormatFixed(value, decimals);
    // FormatFixed writes at most one point, so the replacement touches nothing but the decimal
    // separator.
    if (decimalSeparator != u'.')
        s.replace(u'.', decimalSeparator);
    return s;
}

bool FloatsDiffer(double a, double b)
{
    // The tolerance is absolute, not relative to the size of the values: 1.00005 and 1 count as
    // equal.
    return std::fabs(a - b) > 1e-4;
}

// With min above max the result is min, where std::clamp would be undefined.
float ClampSingle(float value, float min, float max)
{
    return std::max(min, std::min(max, value));
}

int ClampInt(int value, int min, int max)
{
    return std::max(min, std::min(max, value));
}

QString ColorToHexRGB(TColor color)
{
    // Red comes first and each part is padded to two digits: red 255, green 128 and blue 0 give
    // "FF8000".
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Prints whole bytes without leading zero bytes: 5 gives "00000101" and 256 gives 16 digits. Zero
// is set apart and gives 32 digits.
QString IntToBinStr(quint32 value)
{
    int bytes = 4;
    while (bytes > 1 && (value >> ((bytes - 1) * 8)) == 0)
        --bytes;
    if (value == 0)
        bytes = 4;
    QString out(bytes * 8, u'0');
    for (int i = 0; i < bytes * 8; ++i)
        if (value & (1u << (bytes * 8 - 1 - i)))
            out[i] = u'1';
    return out;
}

namespace {
const char kHex[] = "0123456789ABCDEF";

int utilsHexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Bytes of a hex text, stopping at the first pair that is not hex.
QByteArray hexBytes(const QString &hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    // Takes digits in pairs; an odd last digit is ignored.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = utilsHexValue(hex.at(i).unicode());
        const int lo = utilsHexValue(hex.at(i + 1).unicode());
        if (hi < 0 || lo < 0)
            break;
        out.append(char(hi * 16 + lo));
    }
    return out;
}
} // namespace

// Writes four digits per UTF-16 unit with the low byte first, so "A" (0041) becomes "4100".
// HexToWideStr reads the same order.
QString WideStrToHex(const QString &text)
{
    QString out(text.size() * 4, Qt::Uninitialized);
    QChar *d = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        *d++ = QLatin1Char(kHex[(u >> 4) & 0xF]);
        *d++ = QLatin1Char(kHex[u & 0xF]);
        *d++ = QLatin1Char(kHex[(u >> 12) & 0xF]);
        *d++ = QLatin1Char(kHex[(u >> 8) & 0xF]);
    }
    return out;
}

QString HexToWideStr(const QString &hex)
{
    const QByteArray b = hexBytes(hex);
    // Two bytes make one character; a single byte left over is dropped.
    QString out(b.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(uchar(b[2 * i]) | (uchar(b[2 * i + 1]) << 8)));
    return out;
}

QString StreamToHex(QIODevice &stream)
{
    // Reads from the start wherever the stream stands, and leaves it at its end.
    stream.seek(0);
    const QByteArray b = stream.readAll();
    QString out(b.size() * 2, Qt::Uninitialized);
    QChar *d = out.data();
    for (char ch : b) {
        const uchar c = uchar(ch);
        *d++ = QLatin1Char(kHex[c >> 4]);
        *d++ = QLatin1Char(kHex[c & 0xF]);
    }
    return out;
}

void HexToStream(const QString &hex, QIODevice &stream)
{
    const QByteArray b = hexBytes(hex);
    stream.seek(0);
    stream.write(b);
}

QString SlashesToBackslashes(const QString &text)
{
    QString s = text;
    s.replace(u'/', u'\\');
    return s;
}

// ---- Component lookup ----------------------------------------------------------------------

namespace {
QMutex g_globalMutex;
// Holds plain pointers and does not own the components, so each one must be unregistered before it
// is destroyed. The mutex covers the list, not the life of a component that a lookup has returned.
QList<TvdComponent *> g_globals;
} // namespace

void RegisterGlobalComponent(TvdComponent *component)
{
    QMutexLocker lock(&g_globalMutex);
    if (component && !g_globals.contains(component))
        g_globals.append(component);
}

void UnregisterGlobalComponent(TvdComponent *component)
{
    QMutexLocker lock(&g_globalMutex);
    g_globals.removeAll(component);
}

// Ignores case; among equal names the one registered first is returned.
TvdComponent *FindGlobalComponent(const QString &name)
{
    QMutexLocker lock(&g_globalMutex);
    for (TvdComponent *c : std::as_const(g_globals))
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// A plain name is looked up in root and then in its owner. A dotted name of two or three parts
// starts at a global component instead, and root plays no part: in "Form1.Panel.Edit" the first
// part is global and each next one is searched in the component before it.
TvdComponent *FindComponentByPath(TvdComponent *root, const QString &name)
{
    try {
        const QStringList parts = name.split(u'.');
        if (parts.size() == 1) {
            if (!root)
                return nullptr;
            TvdComponent *c = root->FindComponent(name);
            if (!c && root->Owner())
                c = root->Owner()->FindComponent(name);
            return c;
        }
        if (parts.size() > 3)
            return nullptr;
        TvdComponent *c = FindGlobalComponent(parts.at(0));
        // Stops at the first part that is not found, which makes the result nullptr.
        for (qsizetype i = 1; c && i < parts.size(); ++i)
            c = c->FindComponent(parts.at(i).left(255));
        return c;
    } catch (const std::exception &) {
        // A name that is not found returns nullptr; this is for exceptions raised during the
        // lookup, which are replaced by one that names the full path.
        throw EClassNotFound(QStringLiteral("Missing ") + name);
    }
}
