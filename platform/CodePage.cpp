/*
 * Converts between 8-bit text and UTF-16. Code page numbers first pass through resolve, which
 * replaces the aliases; Windows-1252, UTF-8 and the symbol page are then handled directly, and the
 * rest go by iconvName to iconv, with the open conversions cached per thread. DecodeAnsi and
 * EncodeAnsi use the process-wide page set by SetAnsiCodePage and take a short cut when it is
 * 1252.
 */
#include "platform/CodePage.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 controls
// of the same code, as the system's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Read and set from any thread. Relaxed order is enough, as no other data is published along with
// the number. It holds a real code page, not one of the aliases 0 to 3.
std::atomic<int> g_ansiCodePage{1252};

QString decode1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        // One byte gives one UTF-16 unit. Outside 0x80 to 0x9F the code is the same in both: 0x80
        // becomes U+20AC, 0xE9 stays U+00E9.
        d[i] = (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
    }
    return out;
}

char encode1252Char(char16_t u)
{
    // U+0080 to U+009F are left to the table search: U+0081 is in it and gives 0x81, U+0080 is not
    // and gives '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u)
            return char(0x80 + i);
    return '?';
}

QByteArray encode1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *d = out.data();
    const char16_t *s = text.utf16();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = s[i];
        // The high half is not in the table, so encode1252Char turns it into the '?' that stands
        // for the whole pair.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(s[i + 1]))
            ++i; // one character, one replacement
        d[n++] = encode1252Char(u);
    }
    // Pairs shrink to one byte, so the result may be shorter than the text.
    out.truncate(n);
    return out;
}

// Null for a number without an iconv name. 1252, UTF-8 and the symbol page are not listed, so
// callers must deal with them before asking.
const char *iconvName(int cp)
{
    switch (cp) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 866: return "CP866";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28600: return "ISO-8859-10";
    case 28603: return "ISO-8859-13";
    case 28604: return "ISO-8859-14";
    case 28605: return "ISO-8859-15";
    case 28606: return "ISO-8859-16";
    default: return nullptr;
    }
}

int resolve(int cp)
{
    // Other numbers pass unchanged, supported or not; the callers find out which.
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return g_ansiCodePage.load(std::memory_order_relaxed);
    case CP_OEMCP: return 437;
    case CP_MACCP: return 10000;
    default: return cp;
    }
}

// Opening a conversion looks its modules up each time, which costs more than
// converting a label's text: each thread keeps the conversions it used and
// resets one to its initial state before each use.
class TIconvCache {
public:
    // The cache is thread_local, so this runs when its thread ends.
    ~TIconvCache()
    {
        for (const Entry &e : m_open)
            iconv_close(e.cd);
    }
    // iconv_t(-1) when the conversion is unknown.
    iconv_t get(const char *to, const char *from)
    {
        // The returned conversion stays owned by the cache. Use it before the next get on this
        // thread, which may close it.
        for (const Entry &e : m_open)
            if (!strcmp(e.to, to) && !strcmp(e.from, from)) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        const iconv_t cd = iconv_open(to, from);
        // A failed opening is not remembered: an unknown name is tried again at each call.
        if (cd != iconv_t(-1)) {
            // At sixteen the one opened first is closed, even if it was used a moment ago.
            if (m_open.size() == 16) {
                iconv_close(m_open.front().cd);
                m_open.erase(m_open.begin());
            }
            m_open.push_back({to, from, cd});
        }
        return cd;
    }

private:
    struct Entry {
        const char *to, *from; // string literals
        iconv_t cd;
    };
    std::vector<Entry> m_open;
};

iconv_t openIconv(const char *to, const char *from)
{
    // Per thread: a conversion is not safe to share, and its key is a pair of literals.
    thread_local TIconvCache cache;
    return cache.get(to, from);
}

QString iconvDecode(QByteArrayView bytes, const char *name, bool *ok)
{
    // With the byte order in the name, iconv writes no byte order mark, and the units can go
    // straight into the QString's memory.
    iconv_t cd = openIconv("UTF-16LE", name);
    if (cd == iconv_t(-1)) {
        *ok = false;
        return {};
    }
    QString out;
    out.resize(bytes.size() * 2 + 4);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *dst = reinterpret_cast<char *>(out.data());
    // Counted in bytes, two to a unit.
    size_t outLeft = size_t(out.size()) * 2;
    while (inLeft > 0) {
        // On failure iconv has already converted what precedes the bad sequence and left in and
        // dst at that place, so the loop can go on from there.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: two units per byte is enough
        // Invalid or truncated sequence: one replacement per bad byte.
        if (outLeft < 2)
            break;
        const char16_t rep = 0xFFFD;
        memcpy(dst, &rep, 2);
        dst += 2;
        outLeft -= 2;
        // Skips a single byte, since the next may begin a good character. A lone CP932 lead byte
        // at the end of the text gives one U+FFFD.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate((dst - reinterpret_cast<char *>(out.data())) / 2);
    return out;
}

QByteArray iconvEncode(QStringView text, const char *name, bool *ok)
{
    iconv_t cd = openIconv(name, "UTF-16LE");
    // ok tells whether the conversion exists; a character replaced by '?' does not clear it.
    if (cd == iconv_t(-1)) {
        *ok = false;
        return {};
    }
    QByteArray out;
    out.resize(text.size() * 4 + 16);
    char *in = reinterpret_cast<char *>(const_cast<char16_t *>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < 1)
            break;
        // Unmappable character (or a broken surrogate): one '?'.
        *dst++ = '?';
        --outLeft;
        char16_t u;
        // Copied out because in is a byte pointer.
        memcpy(&u, in, 2);
        size_t skip = 2;
        if (QChar::isHighSurrogate(u) && inLeft >= 4) {
            // Skips both halves of a valid pair, so such a character gives one '?' and not two.
            char16_t lo;
            memcpy(&lo, in + 2, 2);
            if (QChar::isLowSurrogate(lo))
                skip = 4;
        }
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Close any shift state of stateful encodings.
    iconv(cd, nullptr, nullptr, &dst, &outLeft);
    // Cut after the shift state is closed, so that the bytes this adds are kept.
    out.truncate(dst - out.data());
    return out;
}

} // namespace

QString DecodeAnsi(QByteArrayView bytes)
{
    // Read once, so the test and the conversion use the same page even if another thread changes
    // it in between.
    const int cp = g_ansiCodePage.load(std::memory_order_relaxed);
    if (cp == 1252)
        return decode1252(bytes);
    return DecodeCodePage(bytes, cp);
}

QByteArray EncodeAnsi(QStringView text)
{
    const int cp = g_ansiCodePage.load(std::memory_order_relaxed);
    if (cp == 1252)
        return encode1252(text);
    return EncodeCodePage(text, cp);
}

bool SetAnsiCodePage(int codePage)
{
    // Numbers below 4 are the aliases. Storing CP_ACP would make resolve answer with an alias in
    // place of a page.
    if (codePage < 4 || !IsCodePageSupported(codePage))
        return false;
    g_ansiCodePage.store(codePage, std::memory_order_relaxed);
    return true;
}

int AnsiCodePage()
{
    return g_ansiCodePage.load(std::memory_order_relaxed);
}

bool IsCodePageSupported(int codePage)
{
    const int cp = resolve(codePage);
    if (cp == 1252 || cp == CP_UTF8 || cp == CP_SYMBOL)
        return true;
    const char *name = iconvName(cp);
    if (!name)
        return false;
    // A name in the table is not enough, as the system's iconv may lack the conversion. A
    // successful test leaves it open in this thread's cache for the decoding that follows.
    return openIconv("UTF-16LE", name) != iconv_t(-1);
}

QString DecodeCodePage(QByteArrayView bytes, int codePage, bool *ok)
{
    bool dummy;
    // Lets the code below write *ok without asking whether the caller wants it.
    if (!ok)
        ok = &dummy;
    *ok = true;
    const int cp = resolve(codePage);
    if (cp == 1252)
        return decode1252(bytes);
    if (cp == CP_UTF8)
        return QString::fromUtf8(bytes);
    if (cp == CP_SYMBOL) {
        QString out(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar c = uchar(bytes[i]);
            // Symbol fonts have their glyphs in the private use area from U+F000: 0x41 becomes
            // U+F041, while control codes below 0x20 stay.
            out[i] = QChar(c < 0x20 ? char16_t(c) : char16_t(0xF000 + c));
        }
        return out;
    }
    const char *name = iconvName(cp);
    if (!name) {
        *ok = false;
        return {};
    }
    return iconvDecode(bytes, name, ok);
}

QByteArray EncodeCodePage(QStringView text, int codePage, bool *ok)
{
    bool dummy;
    if (!ok)
        ok = &dummy;
    *ok = true;
    const int cp = resolve(codePage);
    if (cp == 1252)
        return encode1252(text);
    if (cp == CP_UTF8)
        return text.toUtf8();
    if (cp == CP_SYMBOL) {
        QByteArray out;
        out.reserve(text.size());
        for (QChar c : text) {
            // The reverse of decoding: U+F041 gives 0x41, but a plain U+0041 gives '?'. Units are
            // taken singly, so a surrogate pair gives two '?'.
            const char16_t u = c.unicode();
            if (u < 0x20)
                out.append(char(u));
            else if (u >= 0xF020 && u <= 0xF0FF)
                out.append(char(u - 0xF000));
            else
                out.append('?');
        }
        return out;
    }
    const char *name = iconvName(cp);
    if (!name) {
        *ok = false;
        return {};
    }
    return iconvEncode(text, name, ok);
}
