/*
 * Reads XML into a tree of items, lets callers change it, and writes it back as UTF-8. An item
 * keeps its attributes as one string in escaped form, searched on each access, while its value is
 * held unescaped. The reader can drop the children of elements marked ld="0" and note their stream
 * offset; the document reads them back from the source stream or from its swap file when asked,
 * and the writer does so while saving. Those streams must therefore live as long as such items are
 * unloaded. A second, simpler reader at the end walks general XML one element at a time.
 */
#include "core/vdXML.h"
#include "core/vdXMLEncoding.h"

#include "core/vdUtils.h"
#include "core/vdVariant.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/FileNames.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr qsizetype kReadBufferSize = 64 * 1024;
constexpr qsizetype kWriteFlushSize = 64 * 1024;
constexpr qsizetype kWriteStartSize = 8 * 1024;
constexpr int kNameCacheSize = 256;

// A document smaller than the read buffer is read through a buffer of its
// own size: most loads are of small templates, snapshots and clipboard
// texts. The same for the whole read, as the size is taken once.
qsizetype readBufferSize(const QIODevice &stream, qint64 size)
{
    // The size of a sequential device is at best what is available now, not the length of the
    // document, and a size of zero or less would give an unusable buffer. Both cases take the full
    // 64 KB.
    if (stream.isSequential() || size <= 0)
        return kReadBufferSize;
    // A stream of 3000 bytes gets a 3000-byte buffer, one of 1 MB gets 65536. The result depends
    // on the two arguments alone, so later calls with the stored size give the same capacity.
    return qsizetype(std::min<qint64>(kReadBufferSize, size));
}

const QString &invalidFormatMessage()
{
    static const QString msg = QStringLiteral("Invalid file format");
    return msg;
}

// A file that ends before its document does: where it ends says what is missing.
[[noreturn]] void raiseCutShort(const QString &where)
{
    throw TvdInvalidXMLException(QStringLiteral("%1: the file is cut short (%2)").arg(invalidFormatMessage(), where));
}

// A "<" before the ">" that ends the tag: a value that should have carried it
// as "&lt;", or a tag left open.
QString lessThanInTag()
{
    return QStringLiteral("a \"<\" inside a tag (a value carries it as &lt;)");
}

// Both markers are compared with sizeof minus one, which leaves out the terminating zero. They
// start after the "<", as the tag bytes do.
const char kCData[] = "![CDATA[";
const char kDocType[] = "!DOCTYPE";

// A "<" inside a tag whose text starts at tag (size bytes of it read): in a
// document type it opens a declaration, which says more than that "<".
QString lessThanInTag(const char *tag, qsizetype size)
{
    // The size is compared first because the tag may have broken off after a few bytes, and memcmp
    // would then read past them.
    if (size >= qsizetype(sizeof kDocType - 1) && std::memcmp(tag, kDocType, sizeof kDocType - 1) == 0)
        return QStringLiteral("a document type with declarations (entities and the like), which these files do not "
                              "hold");
    return lessThanInTag();
}

QString cdataRefused()
{
    return QStringLiteral("a CDATA section, which these files do not hold (texts are attribute values)");
}

// Characters that attribute values and text content carry as references.
inline bool needsEscape(char16_t c)
{
    // Line feed, carriage return, the double quote, "&", "<", ">" and the zero character. A tab
    // and an apostrophe stay as they are, since values are written in double quotes.
    return c == 0 || c == 10 || c == 13 || c == 34 || c == 38 || c == 60 || c == 62;
}

// The reader uses this set to decide whether text between tags has content, and putEscaped uses it
// to spot values the reader would drop. The two must keep sharing it.
inline bool isXmlBlank(uchar c)
{
    return c == 9 || c == 10 || c == 11 || c == 13 || c == 32;
}

void appendDecimal(QString &out, unsigned code)
{
    // Sixteen bytes hold the ten digits of the largest 32-bit number. Code 38 comes out as
    // "&#38;".
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    out += QLatin1String("&#");
    out += QLatin1String(buf, int(r.ptr - buf));
    out += u';';
}

} // namespace

// ---- Shared functions --------------------------------------------------------------------

const FormatSettings &XMLFormatSettings()
{
    // A function-local static is built once, on first use, even when threads race for it. The
    // settings are constant afterwards.
    static const FormatSettings fs = [] {
        FormatSettings f;
        f.DecimalSeparator = u'.';
        f.ThousandSeparator = u' ';
        f.DateSeparator = u'.';
        f.TimeSeparator = u':';
        f.ListSeparator = QChar();
        f.CurrencyString.clear();
        f.ShortDateFormat = QStringLiteral("DD.MM.YYYY");
        f.LongDateFormat = QStringLiteral("DD.MM.YYYY");
        f.ShortTimeFormat = QStringLiteral("hh:mm:ss:zzz");
        f.LongTimeFormat = QStringLiteral("hh:mm:ss:zzz");
        f.TimeAMString.clear();
        f.TimePMString.clear();
        for (auto &s : f.ShortMonthNames) s.clear();
        for (auto &s : f.LongMonthNames) s.clear();
        for (auto &s : f.ShortDayNames) s.clear();
        for (auto &s : f.LongDayNames) s.clear();
        // Used by parseXmlDateTime to place years of one or two digits.
        f.TwoDigitYearCenturyWindow = 50;
        return f;
    }();
    return fs;
}

// Called for its side effect: the static settings are built now rather than at the first access.
void InitXMLFormatSettings()
{
    (void)XMLFormatSettings();
}

namespace {
// A surrogate without its partner cannot be written as UTF-8: it goes as a
// reference too, so that the text still reads back unchanged.
inline bool loneSurrogateAt(const char16_t *p, qsizetype i, qsizetype n)
{
    // Each neighbour is read only after its index is checked, so a high surrogate at the last
    // position and a low one at the first both count as lone. In the pair D83D DE00 neither half
    // does.
    const char16_t c = p[i];
    if (QChar::isHighSurrogate(c))
        return !(i + 1 < n && QChar::isLowSurrogate(p[i + 1]));
    if (QChar::isLowSurrogate(c))
        return !(i > 0 && QChar::isHighSurrogate(p[i - 1]));
    return false;
}
} // namespace

// Writes decimal references for the characters that cannot stand as they are: "a<b" becomes
// "a&#60;b". UnescapeXMLAttr reverses it.
QString EscapeXMLAttr(const QString &s)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Looks for the first character to escape. Most strings have none, and then the argument
    // itself is returned, sharing its data instead of building a copy.
    while (i < n && !needsEscape(p[i]) && !(QChar::isSurrogate(p[i]) && loneSurrogateAt(p, i, n)))
        ++i;
    if (i == n)
        return s;
    QString out;
    out.reserve(n + 16);
    out.append(QStringView(p, i));
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (needsEscape(c) || (QChar::isSurrogate(c) && loneSurrogateAt(p, i, n)))
            appendDecimal(out, c);
        else
            out += QChar(c);
    }
    return out;
}

// Decodes numeric references and the five named ones in one pass from the first "&". What is not a
// complete, known reference stays as written, so "&foo;" and a bare "&" come through unchanged.
QString UnescapeXMLAttr(const QString &s)
{
    qsizetype i = s.indexOf(u'&');
    if (i < 0)
        return s;
    const QStringView v(s);
    const qsizetype n = v.size();
    QString out;
    out.reserve(n);
    out.append(v.left(i));
    while (i < n) {
        const QChar c = v[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && v[i + 1] == u'#') {
            // Decimal "&#39;" as this system writes them, and hexadecimal
            // "&#x27;" as other XML tools do.
            const bool hex = i + 2 < n && (v[i + 2] == u'x' || v[i + 2] == u'X');
            const quint32 base = hex ? 16 : 10;
            qsizetype j = i + (hex ? 3 : 2);
            quint32 code = 0;
            int digits = 0;
            bool tooLarge = false;
            for (; j < n; ++j, ++digits) {
                const char16_t d = v[j].unicode();
                quint32 value = 0;
                if (d >= u'0' && d <= u'9')
                    value = d - u'0';
                else if (hex && d >= u'a' && d <= u'f')
                    value = d - u'a' + 10;
                else if (hex && d >= u'A' && d <= u'F')
                    value = d - u'A' + 10;
                else
                    break;
                // The largest valid code, 0x10FFFF, times 16 plus 15 still fits in 32 bits, so the
                // range check after this step sees the true value and not one that wrapped round.
                code = code * base + value;
                tooLarge = tooLarge || code > 0x10FFFF;
                if (tooLarge)
                    code = 0x110000; // stays out of range, whatever follows
            }
            // A reference needs at least one digit, a code in range and its semicolon. Otherwise
            // the "&" is copied below and the rest is read as plain text.
            if (digits > 0 && !tooLarge && j < n && v[j] == u';') {
                // Codes past 0xFFFF need two UTF-16 units: 0x1F600 becomes D83D DE00.
                if (code >= 0x10000) {
                    out += QChar(QChar::highSurrogate(code));
                    out += QChar(QChar::lowSurrogate(code));
                } else {
                    // Codes of single surrogates pass too. That is how a lone D83D, written by
                    // EscapeXMLAttr as "&#55357;", comes back unchanged.
                    out += QChar(char16_t(code));
                }
                i = j + 1;
                continue;
            }
        } else {
            const QStringView rest = v.mid(i + 1);
            // The names include their semicolon and the lengths count it, so "&amp" without one is
            // not taken for a reference. The comparison is case-sensitive.
            struct Entity {
                const char16_t *name;
                qsizetype len;
                char16_t ch;
            };
            static const Entity entities[] = {
                {u"quot;", 5, u'"'}, {u"amp;", 4, u'&'}, {u"lt;", 3, u'<'}, {u"gt;", 3, u'>'}, {u"apos;", 5, u'\''}};
            bool done = false;
            for (const Entity &e : entities) {
                if (rest.startsWith(QStringView(e.name, e.len))) {
                    out += QChar(e.ch);
                    // The index moves past the whole reference and the decoded character is not
                    // looked at again: "&amp;lt;" gives "&lt;", not "<".
                    i += 1 + e.len;
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Strings come back escaped, ready to stand inside an attribute. A type without a case of its own
// gives a null string unless its by-reference bit is set.
QString VariantToXMLStr(const Variant &v)
{
    switch (v.varType()) {
    case varSmallint:
    case varInteger:
    case varByte:
        return QString::number(v.rawInt());
    case varSingle:
        return FloatToStrPrec(v.rawDouble(), 7);
    case varDouble:
        return FloatToStr(v.rawDouble());
    case varCurrency:
        // The raw currency value is an integer counting ten-thousandths: 12500 stands for 1.25.
        return FloatToStr(double(v.rawInt()) / 10000.0);
    case varDate:
        return DateToStr(v.rawDouble());
    case varOleStr:
    case varString:
    case varUString:
        return EscapeXMLAttr(v.rawString());
    case varBoolean:
        // SetPropAsBoolean writes "-1" for true instead; GetPropAsBoolean accepts both, as it
        // takes any number but zero for true.
        return v.rawBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        if (v.varType() & varByRef)
            return EscapeXMLAttr(v.toString());
        return {};
    }
}

// ---- Items ----------------------------------------------------------------------------------

TvdXMLItem::TvdXMLItem() = default;

// An item may be deleted directly: it first leaves its parent's list, which would otherwise keep a
// dangling pointer. Code that deletes children in a loop must expect the list to shrink.
TvdXMLItem::~TvdXMLItem()
{
    if (m_parent) {
        // Searching from the end finds the item at once when children are deleted last to first,
        // or one just added is removed.
        const qsizetype i = m_parent->m_items.lastIndexOf(this);
        if (i >= 0)
            m_parent->m_items.remove(i);
        m_parent = nullptr;
    }
    freeChildren();
}

// Ownership passes to the caller, who must give the items a new parent or delete them. Loading
// uses this to move children out of a temporary item whose destructor would free them.
void TvdXMLItem::detachChildren(QList<TvdXMLItem *> &out)
{
    for (TvdXMLItem *c : std::as_const(m_items)) {
        c->m_parent = nullptr;
        out.append(c);
    }
    m_items.clear();
}

void TvdXMLItem::freeChildren()
{
    // Without recursion: deep files must not exhaust the stack.
    if (m_items.isEmpty())
        return;
    std::vector<TvdXMLItem *> work;
    work.reserve(64);
    auto take = [&work](TvdXMLItem *it) {
        for (TvdXMLItem *c : std::as_const(it->m_items)) {
            // With no parent set, the destructor run by the delete below does not search a list
            // for itself, which would make freeing a long list of children slow.
            c->m_parent = nullptr;
            work.push_back(c);
        }
        it->m_items.clear();
    };
    take(this);
    while (!work.empty()) {
        TvdXMLItem *it = work.back();
        work.pop_back();
        // The children move to the work list before their parent is deleted, so the parent's
        // destructor finds nothing left to free and the call depth stays the same however deep the
        // tree is.
        if (!it->m_items.isEmpty())
            take(it);
        delete it;
    }
}

TvdXMLItem *TvdXMLItem::Add()
{
    auto *item = new TvdXMLItem();
    AddItem(item);
    return item;
}

TvdXMLItem *TvdXMLItem::Add(const QString &name)
{
    TvdXMLItem *item = Add();
    item->m_name = name;
    return item;
}

// Takes ownership and moves the item out of its old parent first, so it is in one list at a time.
// An item already in this parent goes to the end. The pointer is used at once and must not be
// null.
void TvdXMLItem::AddItem(TvdXMLItem *item)
{
    if (item->m_parent) {
        const qsizetype i = item->m_parent->m_items.lastIndexOf(item);
        if (i >= 0)
            item->m_parent->m_items.remove(i);
    }
    item->m_parent = this;
    m_items.append(item);
}

void TvdXMLItem::InsertItem(int index, TvdXMLItem *item)
{
    AddItem(item);
    // The item has just been appended, so the list has at least one entry and the upper bound is
    // not negative. With three other children, index 99 becomes 3 and index -5 becomes 0.
    const qsizetype to = std::clamp<qsizetype>(index, 0, m_items.size() - 1);
    m_items.move(m_items.size() - 1, to);
}

// Looks at direct children alone, ignoring case. With equal names the first one wins; -1 means
// none.
int TvdXMLItem::Find(const QString &name) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i)->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A missing child is created, so looking up a name can change the tree. Find leaves it as it is.
TvdXMLItem *TvdXMLItem::FindItem(const QString &name)
{
    const int i = Find(name);
    return i >= 0 ? m_items.at(i) : Add(name);
}

TvdXMLItem *TvdXMLItem::Root()
{
    TvdXMLItem *r = this;
    while (r->m_parent)
        r = r->m_parent;
    return r;
}

// Frees the children but keeps name, attributes and value. An unloadable item goes back to not
// loaded, so that LoadItem can read the children again from the stored offset.
void TvdXMLItem::Clear()
{
    freeChildren();
    if (m_unloadable)
        m_loaded = false;
}

// The text must already be in escaped attribute form, as it is written out unchanged. The value is
// plain and gets escaped by the writer.
void TvdXMLItem::SetData(const QString &name, const QString &text, const QString &value)
{
    m_name = name;
    m_text = text;
    m_value = value;
}

// Finds where an attribute starts: the name, ignoring case, at the start of the text or after a
// blank, with =" right behind it. In a="1" bc="2", looking for bc tries position 0, jumps past the
// blank at 5 and matches at 6. Of two equal names the first is found.
qsizetype TvdXMLItem::propIndex(const QString &name) const
{
    const qsizetype nl = name.size();
    const qsizetype tl = m_text.size();
    const QStringView text(m_text);
    qsizetype p = 0;
    // The loop runs while the name and two more characters fit, which keeps the look at the equals
    // sign and the quote within the text.
    while (p + nl + 2 <= tl) {
        if ((p == 0 || text[p - 1] == u' ') && text[p + nl] == u'=' && text[p + nl + 1] == u'"'
            && text.mid(p, nl).compare(name, Qt::CaseInsensitive) == 0)
            return p;
        const qsizetype b = m_text.indexOf(u' ', p);
        if (b < 0)
            break;
        p = b + 1;
    }
    return -1;
}

// A missing attribute gives a null string, which reads like an empty value; PropExists tells them
// apart.
QString TvdXMLItem::GetProp(const QString &name) const
{
    const qsizetype p = propIndex(name);
    if (p < 0)
        return {};
    // Skips the name, the equals sign and the opening quote. If no closing quote follows, the
    // value runs to the end of the text.
    const qsizetype start = p + name.size() + 2;
    qsizetype end = m_text.indexOf(u'"', start);
    if (end < 0)
        end = m_text.size();
    return UnescapeXMLAttr(m_text.mid(start, end - start));
}

void TvdXMLItem::SetProp(const QString &name, const QString &value)
{
    // Escaping turns a quote in the value into a reference, so the next quote found after the
    // opening one is the closing one.
    const QString esc = EscapeXMLAttr(value);
    const qsizetype p = propIndex(name);
    QString attr;
    attr.reserve(name.size() + esc.size() + 3);
    attr += name;
    attr += QLatin1String("=\"");
    attr += esc;
    attr += u'"';
    if (p >= 0) {
        qsizetype end = m_text.indexOf(u'"', p + name.size() + 2);
        // The range covers the closing quote, and the name is replaced along with the value, so
        // the attribute takes on the caller's spelling of the name.
        end = end < 0 ? m_text.size() : end + 1;
        m_text.replace(p, end - p, attr);
        return;
    }
    // propIndex finds a name at the start or after a blank, so an appended attribute needs that
    // blank. Text already ending in one gets no second.
    if (!m_text.isEmpty() && !m_text.endsWith(u' '))
        m_text += u' ';
    m_text += attr;
}

bool TvdXMLItem::PropExists(const QString &name) const
{
    return propIndex(name) >= 0;
}

void TvdXMLItem::DeleteProp(const QString &name)
{
    // Emptying the value first gives the attribute a known length. An absent attribute is briefly
    // added by this and removed again.
    SetProp(name, QString());
    const qsizetype p = propIndex(name);
    // The name, the three characters ="" and the blank behind them. In a="" b="2", removing a
    // takes 5 characters and leaves b="2". For the last attribute there is no blank behind, and
    // the removal stops at the end of the text.
    if (p >= 0)
        m_text.remove(p, name.size() + 4);
}

// A missing attribute and one that is no number both give 0. The other numeric getters and the
// date getter do the same.
int TvdXMLItem::GetPropAsInteger(const QString &name) const
{
    int v = 0;
    return TryStrToInt(GetProp(name), v) ? v : 0;
}

void TvdXMLItem::SetPropAsInteger(const QString &name, int value) { SetPropAsInt64(name, value); }

qint64 TvdXMLItem::GetPropAsInt64(const QString &name) const
{
    qint64 v = 0;
    return TryStrToInt64(GetProp(name), v) ? v : 0;
}

void TvdXMLItem::SetPropAsInt64(const QString &name, qint64 value)
{
    // The longest 64-bit number, with its sign, takes 20 characters.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    const QLatin1StringView digits(buf, r.ptr - buf);
    if (propIndex(name) >= 0) {
        SetProp(name, QString(digits));
        return;
    }
    // A new attribute of digits, which need no escaping: written in place in
    // one step (prepared pages number every page this way).
    const bool space = !m_text.isEmpty() && !m_text.endsWith(u' ');
    const qsizetype at = m_text.size();
    // Makes room in one step for the optional blank, the name, the digits and the three characters
    // =" and ". Adding N with 12 to a="1" grows the text from 5 to 5+1+1+2+3 = 12 characters.
    m_text.resize(at + qsizetype(space) + name.size() + digits.size() + 3);
    // Taken after the resize, which may have moved the text.
    QChar *o = m_text.data() + at;
    if (space)
        *o++ = u' ';
    o = std::copy(name.cbegin(), name.cend(), o);
    *o++ = u'=';
    *o++ = u'"';
    for (const char d : digits)
        *o++ = QLatin1Char(d);
    *o = u'"';
}

double TvdXMLItem::GetPropAsFloat(const QString &name) const
{
    double v = 0;
    return TryParseFloatInvariant(GetProp(name), v) ? v : 0.0;
}

void TvdXMLItem::SetPropAsFloat(const QString &name, double value)
{
    char buf[64];
    // Without a format, to_chars gives the shortest digits that read back as the same double, with
    // a point in any locale: 0.1 is written as "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    SetProp(name, QString::fromLatin1(buf, r.ptr - buf));
}

namespace {

// "D.M.Y" then optionally a blank and "h:m[:s[:z]]" (also "h:m:s.z").
bool parseXmlDateTime(QStringView s, double &result)
{
    // On success the result is a day number with the time as its fraction. On failure it is left
    // untouched, so the caller's default stays.
    s = s.trimmed();
    if (s.isEmpty())
        return false;
    const qsizetype blank = s.indexOf(u' ');
    const QStringView datePart = blank < 0 ? s : s.left(blank);
    const QStringView timePart = blank < 0 ? QStringView() : s.mid(blank + 1).trimmed();
    const auto dp = datePart.split(u'.');
    if (dp.size() != 3)
        return false;
    bool ok1, ok2, ok3;
    const int d = dp[0].toInt(&ok1);
    const int m = dp[1].toInt(&ok2);
    int y = dp[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return false;
    if (dp[2].size() <= 2) {
        // Two-digit years fall within the window around the current year.
        const int window = XMLFormatSettings().TwoDigitYearCenturyWindow;
        const int current = QDate::currentDate().year();
        // With 2025 as the current year the window starts at 1975: year 80 gives 1980, which is
        // inside, while 30 gives 1930, which is before it and moves to 2030.
        int century = current - window;
        int yy = century / 100 * 100 + y;
        if (yy < century)
            yy += 100;
        y = yy;
    }
    double date = 0;
    if (!TryEncodeDate(y, m, d, date))
        return false;
    double time = 0;
    if (!timePart.isEmpty()) {
        int parts[4] = {0, 0, 0, 0};
        int count = 0;
        qsizetype i = 0;
        // The index may equal the length, so that a time ending in a separator, such as "10:",
        // enters once more, finds no digit and is refused.
        while (i <= timePart.size() && count < 4) {
            qsizetype j = i;
            while (j < timePart.size() && timePart[j].isDigit())
                ++j;
            if (j == i)
                return false;
            bool ok;
            parts[count++] = timePart.mid(i, j - i).toInt(&ok);
            if (!ok)
                return false;
            if (j == timePart.size())
                break;
            const QChar sep = timePart[j];
            // A point separates only the milliseconds, after three parts have been read:
            // "10:20:30.500" passes, "10.20" does not.
            if (sep != u':' && !(sep == u'.' && count == 3))
                return false;
            i = j + 1;
        }
        // Hours alone are not a time; minutes must follow.
        if (count < 2)
            return false;
        if (!TryEncodeTime(parts[0], parts[1], parts[2], parts[3], time))
            return false;
    }
    // The fraction counts away from zero in a negative day number, so the time is subtracted
    // there: day -2 at six in the morning is -2.25, not -1.75.
    result = date < 0 ? date - time : date + time;
    return true;
}

} // namespace

double TvdXMLItem::GetPropAsDateTime(const QString &name) const
{
    double v = 0;
    return parseXmlDateTime(GetProp(name), v) ? v : 0.0;
}

void TvdXMLItem::SetPropAsDateTime(const QString &name, double value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    // Padded with zeros to the "DD.MM.YYYY" shape that parseXmlDateTime takes apart at its points.
    QString s = QStringLiteral("%1.%2.%3")
                    .arg(d, 2, 10, QLatin1Char('0'))
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(y, 4, 10, QLatin1Char('0'));
    // A whole day is written without a time, and reading it back gives midnight again.
    if (value - std::trunc(value) != 0) {
        int h, mi, sec, ms;
        DecodeTime(value, h, mi, sec, ms);
        s += QStringLiteral(" %1:%2:%3:%4")
                 .arg(h, 2, 10, QLatin1Char('0'))
                 .arg(mi, 2, 10, QLatin1Char('0'))
                 .arg(sec, 2, 10, QLatin1Char('0'))
                 .arg(ms, 3, 10, QLatin1Char('0'));
    }
    SetProp(name, s);
}

bool TvdXMLItem::GetPropAsBoolean(const QString &name) const
{
    const QString s = GetProp(name);
    int v = 0;
    // Numbers are tried first, so "1" and "-1" are true and "0" is false. After that the word
    // "True" counts in any case; a missing attribute is false.
    if (TryStrToInt(s, v))
        return v != 0;
    return s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void TvdXMLItem::SetPropAsBoolean(const QString &name, bool value)
{
    SetProp(name, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

// ---- Reader -----------------------------------------------------------------------------------

struct TvdXMLReader::Tag {
    // parseTag sets each of these fields on every call, so one Tag can be reused from tag to tag
    // without leftovers.
    QString name;
    QString text;
    bool isEnd = false;
    bool selfClosed = false;
    bool marked = false;
};

namespace {
// What the last reader of the thread left: its read buffer and its name
// cache, taken by the next one (a reader opened inside another makes its
// own). A designer reads a snapshot on every undo and a template on every
// open; making both anew each time cost more than small documents' reading.
template <class Entry>
struct TvdXMLReaderSpare {
    std::unique_ptr<char[]> buf;
    // Meaningful while buf is set: taking the buffer out does not reset it.
    qsizetype cap = 0;
    std::unique_ptr<Entry[]> names;
};
template <class Entry>
TvdXMLReaderSpare<Entry> &readerSpare()
{
    // Memory only: a reader taking it starts with no answer from the last one.
    thread_local TvdXMLReaderSpare<Entry> spare;
    return spare;
}
// Names of plain ASCII bytes are decoded without the code page, so cached ones stay valid when it
// changes.
bool isAsciiName(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
}
} // namespace

TvdXMLReader::TvdXMLReader(QIODevice &stream) : m_stream(&stream)
{
    // Reading starts where the stream stands now, not at its beginning, and offsets stay those of
    // the stream.
    m_bufPos = stream.pos();
    m_size = stream.size();
    const qsizetype need = readBufferSize(stream, m_size);
    auto &spare = readerSpare<NameCacheEntry>();
    // A larger spare buffer will do, since Fill asks for no more than the size worked out from
    // this stream.
    if (spare.buf && spare.cap >= need)
        m_buf = std::move(spare.buf);
    else
        m_buf.reset(new char[size_t(need)]);
    if (spare.names) {
        m_nameCache = std::move(spare.names);
        // Names read through the code page follow it; it may have changed since.
        for (int i = 0; i < kNameCacheSize; ++i)
            if (!isAsciiName(m_nameCache[i].bytes))
                m_nameCache[i] = NameCacheEntry();
    } else {
        m_nameCache.reset(new NameCacheEntry[kNameCacheSize]);
    }
    m_lastTagEnd = m_bufPos;
    // raiseAt counts lines and bytes from here, so a document that starts in the middle of a
    // stream still reports its own line numbers.
    m_start = m_bufPos;
}

TvdXMLReader::~TvdXMLReader()
{
    // The buffer reads ahead of the parsing. Seeking back leaves the stream just behind what was
    // consumed. The stream must therefore still exist when the reader is destroyed.
    if (!m_stream->isSequential())
        m_stream->seek(Position());
    auto &spare = readerSpare<NameCacheEntry>();
    // At least this size: the buffer was made or taken for it.
    const qsizetype cap = readBufferSize(*m_stream, m_size);
    // The larger of the two buffers is kept for the next reader; the other one goes.
    if (!spare.buf || spare.cap < cap) {
        spare.buf = std::move(m_buf);
        spare.cap = cap;
    }
    if (!spare.names)
        spare.names = std::move(m_nameCache);
}

void TvdXMLReader::RaiseException()
{
    throw TvdInvalidXMLException(invalidFormatMessage());
}

// The offset is a position in the stream. The message counts bytes, lines and columns from 1, and
// this does not return.
void TvdXMLReader::raiseAt(qint64 offset, const QString &why)
{
    // Lines are counted only now, reading the document again up to the
    // place: a reader that counted them all along would pay for it in every
    // well-formed file.
    QString where = QStringLiteral("byte %1").arg(offset - m_start + 1);
    // A stream that cannot go back, or refuses to, still gets a message with the byte number.
    if (!m_stream->isSequential() && offset >= m_start && m_stream->seek(m_start)) {
        qint64 line = 1, column = 1, left = offset - m_start;
        char chunk[16384];
        while (left > 0) {
            const qint64 r = m_stream->read(chunk, std::min<qint64>(left, qint64(sizeof chunk)));
            if (r <= 0)
                break;
            for (qint64 i = 0; i < r; ++i) {
                const uchar c = uchar(chunk[i]);
                if (c == '\n') {
                    ++line;
                    column = 1;
                } else if (m_oldFormat || (c & 0xC0) != 0x80) { // a UTF-8 sequence is one character
                    ++column;
                }
            }
            left -= r;
        }
        // If the second reading stopped early the counts would be wrong, and the byte number
        // stays.
        if (left == 0)
            where = QStringLiteral("line %1, column %2").arg(line).arg(column);
    }
    // Passing all three to one arg call fills them in a single pass, so a "%1" in a name from the
    // file is not taken for a placeholder.
    throw TvdInvalidXMLException(QStringLiteral("%1: %2 (%3)").arg(invalidFormatMessage(), why, where));
}

// Accepts pairs of a name and a value in double quotes, with blanks between pairs and allowed
// around the equals sign. The range s to e lies within the tag that starts at tagBytes, and it may
// sit in the read buffer or in the tag buffer. Repeated names pass, and propIndex then finds the
// first.
void TvdXMLReader::checkAttributes(const char *s, const char *e, const char *tagBytes, const QString &name)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The tag's first byte is at m_tagStart in the stream, so the distance from tagBytes turns a
    // pointer into a stream offset. It throws, so the code after a call can rely on the check.
    auto refuse = [&](const char *at, const QString &why) { raiseAt(m_tagStart + (at - tagBytes), why); };
    const char *p = s;
    for (bool first = true;; first = false) {
        const char *gap = p;
        while (p < e && blank(*p))
            ++p;
        if (p == e)
            return;
        const char *n = p;
        while (p < e && !blank(*p) && *p != '=' && *p != '"' && *p != '\'')
            ++p;
        if (p == n)
            refuse(n, QStringLiteral("an attribute of <%1> has no name").arg(name));
        // Names in a message are cut: the text may be anything but a name.
        // Made only for a message: most attributes are right.
        const auto attr = [&, n, p] {
            const QByteArrayView bytes(n, std::min<qsizetype>(p - n, 64));
            return m_oldFormat ? DecodeAnsi(bytes) : QString::fromUtf8(bytes);
        };
        // In a="1"b="2" the second name starts exactly where the first value ended. For the first
        // attribute there is nothing before it to be separated from.
        if (!first && n == gap)
            refuse(n, QStringLiteral("attribute %1 of <%2> follows the one before without a blank").arg(attr(), name));
        while (p < e && blank(*p))
            ++p;
        if (p == e || *p != '=')
            refuse(n, QStringLiteral("attribute %1 of <%2> has no value").arg(attr(), name));
        ++p;
        while (p < e && blank(*p))
            ++p;
        if (p == e || *p != '"')
            refuse(p, QStringLiteral("the value of attribute %1 of <%2> is not in double quotes").arg(attr(), name));
        const char *close = static_cast<const char *>(std::memchr(p + 1, '"', size_t(e - (p + 1))));
        if (!close)
            refuse(p, QStringLiteral("the value of attribute %1 of <%2> has no closing quote").arg(attr(), name));
        p = close + 1;
    }
}

void TvdXMLReader::raiseEndsInTag()
{
    // The flag and the name tell how far the reading had got: in the declaration, before a root
    // was open, or inside that root.
    if (m_inHeader)
        raiseCutShort(QStringLiteral("it ends inside its XML declaration"));
    if (m_openRoot.isEmpty())
        raiseCutShort(QStringLiteral("it ends inside its first tag"));
    raiseCutShort(QStringLiteral("it ends before </%1>").arg(m_openRoot));
}

// The buffered bytes belong to the old place and are dropped, with the text collected so far. The
// end of the last tag moves too, because ReadRootItem takes an item's offset from it.
void TvdXMLReader::SetPosition(qint64 pos)
{
    m_stream->seek(pos);
    m_bufPos = pos;
    m_len = 0;
    m_idx = 0;
    m_lastTagEnd = pos;
    m_textBuf.clear();
    m_textHasContent = false;
}

bool TvdXMLReader::Fill()
{
    // m_bufPos is the stream offset of the buffer's first byte. Adding the old length is right
    // only when all buffered bytes are used up, which the callers check before filling.
    m_bufPos += m_len;
    m_idx = 0;
    m_len = 0;
    const qint64 r = m_stream->read(m_buf.get(), readBufferSize(*m_stream, m_size));
    // The end of the stream and a read error look alike here; the callers report either as the end
    // of the file.
    if (r <= 0)
        return false;
    m_len = qsizetype(r);
    return true;
}

// The hash picks one of 256 slots and a name that lands on a used one replaces it. A hit returns
// the cached string, so equal names share their characters across items.
QString TvdXMLReader::decodeName(const char *s, qsizetype n)
{
    quint32 h = 2166136261u;
    bool ascii = true;
    for (qsizetype i = 0; i < n; ++i) {
        h = (h ^ uchar(s[i])) * 16777619u;
        ascii &= uchar(s[i]) < 0x80;
    }
    NameCacheEntry &e = m_nameCache[h % kNameCacheSize];
    // An unused slot has no bytes and would match an empty name; its null name shows that it is
    // unused. That is why an empty result is stored as a non-null string below.
    if (e.bytes.size() == n && std::memcmp(e.bytes.constData(), s, size_t(n)) == 0 && (n > 0 || !e.name.isNull()))
        return e.name;
    e.bytes = QByteArray(s, n);
    // Names outside ASCII go through the code page whatever the format of the texts. putName
    // writes them the same way.
    e.name = ascii ? QString::fromLatin1(s, n) : DecodeAnsi(QByteArrayView(s, n));
    if (e.name.isNull())
        e.name = QLatin1String("");
    return e.name;
}

// Hands over the text collected since the last call and empties the buffer. Blanks alone, such as
// indentation between tags, give a null string; with other content the blanks around it are kept.
QString TvdXMLReader::takeText()
{
    if (!m_textHasContent) {
        m_textBuf.clear();
        return {};
    }
    QString s = m_oldFormat ? DecodeAnsi(m_textBuf) : QString::fromUtf8(m_textBuf);
    m_textBuf.clear();
    m_textHasContent = false;
    if (s.contains(u'&'))
        s = UnescapeXMLAttr(s);
    return s;
}

// Takes the bytes between "<" and ">". The name ends at the first blank and the rest is the text,
// which stays escaped, as items hold it.
void TvdXMLReader::parseTag(const char *s, const char *e, Tag &tag)
{
    if (e > s && e[-1] == ' ')
        --e;
    const char *sp = static_cast<const char *>(std::memchr(s, ' ', size_t(e - s)));
    const char *nameEnd = sp ? sp : e;
    const char *ts = sp ? sp + 1 : e;
    const char *te = e;
    qsizetype nameLen = nameEnd - s;
    tag.selfClosed = false;
    // The closing slash follows the name in "<a/>" but the attributes in <a b="1"/>, so both ends
    // are checked and the slash is cut off.
    if (nameLen > 0 && s[nameLen - 1] == '/') {
        --nameLen;
        tag.selfClosed = true;
    }
    if (te > ts && te[-1] == '/') {
        --te;
        tag.selfClosed = true;
    }
    tag.isEnd = nameLen > 0 && s[0] == '/';
    tag.name = tag.isEnd ? decodeName(s + 1, nameLen - 1) : decodeName(s, nameLen);
    // The declaration, processing instructions and the like have words of
    // their own; an end tag's text is not read.
    if (!tag.isEnd && nameLen > 0 && s[0] != '?' && s[0] != '!')
        checkAttributes(ts, te, s, tag.name);

    // The partial-loading marker counts only after a blank inside the text.
    tag.marked = false;
    // Found by its "=": a text of words has a blank every few bytes, an
    // equals sign where an attribute begins.
    const char *mark = nullptr;
    // Three bytes must lie before the equals sign and three behind it for the quoted zero; the
    // start, the bound and the search length keep those looks inside the text.
    for (const char *p = ts + 3; te - p >= 4;) {
        const char *q = static_cast<const char *>(std::memchr(p, '=', size_t(te - p - 3)));
        if (!q)
            break;
        // The 0x20 bit makes the ASCII letters lower case, so "LD" counts as well.
        if (q[-3] == ' ' && (q[-2] | 0x20) == 'l' && (q[-1] | 0x20) == 'd' && q[1] == '"' && q[2] == '0' &&
            q[3] == '"') {
            mark = q - 3;
            break;
        }
        p = q + 1;
    }
    if (mark) {
        tag.marked = true;
        QByteArray bytes;
        // The marker with its blank takes 7 bytes. Cutting it out of a="1" ld="0" leaves a="1";
        // the writer adds it again from the item's flag.
        bytes.reserve(te - ts - 7);
        bytes.append(ts, mark - ts);
        bytes.append(mark + 7, te - (mark + 7));
        tag.text = m_oldFormat ? DecodeAnsi(bytes) : QString::fromUtf8(bytes);
    } else if (te > ts) {
        tag.text = m_oldFormat ? DecodeAnsi(QByteArrayView(ts, te - ts)) : QString::fromUtf8(ts, te - ts);
    } else {
        tag.text = QString();
    }
}

// Starts behind the "!--" and returns once the closing "-->" is consumed. In "<!-- a > b -->" the
// first ">" has no hyphens before it and is passed over.
void TvdXMLReader::skipComment()
{
    int hyphens = 0;
    uchar c;
    for (;;) {
        if (!ReadByte(c))
            raiseEndsInTag();
        if (c == '-') {
            hyphens = hyphens == 2 ? 1 : hyphens + 1;
        } else if (c == '>') {
            if (hyphens == 2)
                return;
            hyphens = 0;
        } else {
            hyphens = 0;
        }
    }
}

// Collects a tag that is not wholly in the read buffer into m_tagBuf and parses it there. False
// means that it was a comment, already skipped, and the caller goes on looking for a tag.
bool TvdXMLReader::readTagSlow(Tag &tag)
{
    // Past a buffer's worth, the rest of a tag is read straight into its own
    // room rather than through the buffer (a tag may hold a huge text); what
    // follows the tag goes to the buffer. True when the tag is complete.
    auto readLongTagRest = [this]() -> bool {
        const qsizetype at = m_tagBuf.size();
        const qsizetype chunk = readBufferSize(*m_stream, m_size);
        if (at + chunk > m_tagBuf.capacity())
            m_tagBuf.reserve(std::max(at + chunk, 2 * m_tagBuf.capacity()));
        m_tagBuf.resize(at + chunk);
        const qint64 r = m_stream->read(m_tagBuf.data() + at, chunk);
        // On entry the buffer is used up, so this makes m_bufPos the offset of the first byte just
        // read, on which the positions below rest.
        m_bufPos += m_len;
        m_len = 0;
        m_idx = 0;
        if (r <= 0) {
            // Cuts off the room that was made for bytes that did not come.
            m_tagBuf.resize(at);
            raiseEndsInTag();
        }
        const char *p = m_tagBuf.constData() + at;
        const char *e = p + r;
        const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(e - p)));
        const char *stop = gt ? gt : e;
        if (const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(stop - p)))) {
            m_bufPos += lt - p;
            raiseAt(Position(), lessThanInTag(m_tagBuf.constData(), at));
        }
        if (!gt) {
            m_bufPos += r;
            return false;
        }
        m_len = e - (gt + 1);
        // What was read past the tag always fits, as a chunk is no larger than the read buffer.
        // The next Fill or search then finds it there as if read normally.
        std::memcpy(m_buf.get(), gt + 1, size_t(m_len));
        m_bufPos += gt + 1 - p;
        m_tagBuf.resize(at + (gt - p));
        return true;
    };
    m_tagBuf.clear();
    for (;;) {
        // Above 64 KB of collected tag the detour through the read buffer is left out.
        if (m_idx == m_len && m_tagBuf.size() >= kReadBufferSize) {
            if (readLongTagRest())
                break;
            continue;
        }
        if (m_idx == m_len && !Fill())
            raiseEndsInTag();
        const char *p = m_buf.get() + m_idx;
        const char *e = m_buf.get() + m_len;
        // A comment is known by its first three bytes: those one at a time.
        if (m_tagBuf.size() < 3) {
            const char c = *p;
            ++m_idx;
            if (c == '>')
                break;
            if (c == '<')
                raiseAt(Position() - 1, lessThanInTag());
            m_tagBuf.append(c);
            if (m_tagBuf.size() == 3 && m_tagBuf == "!--") {
                skipComment();
                m_lastTagEnd = Position();
                return false;
            }
            continue;
        }
        // The rest in runs up to its end: a tag may hold a huge text.
        const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(e - p)));
        const char *stop = gt ? gt : e;
        if (const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(stop - p)))) {
            if (m_tagBuf.startsWith(kCData))
                raiseAt(m_tagStart - 1, cdataRefused());
            m_idx = lt - m_buf.get();
            // The part before the "<" is added so that the check for a document type sees the tag
            // from its start.
            m_tagBuf.append(p, lt - p);
            raiseAt(Position(), lessThanInTag(m_tagBuf.constData(), m_tagBuf.size()));
        }
        // Grown in place by doubling its room: appending would move a huge
        // tag to new memory each time it grows.
        const qsizetype need = m_tagBuf.size() + (stop - p);
        if (need > m_tagBuf.capacity())
            m_tagBuf.reserve(std::max(need, 2 * m_tagBuf.capacity()));
        m_tagBuf.append(p, stop - p);
        m_idx = stop - m_buf.get();
        if (gt) {
            ++m_idx;
            break;
        }
    }
    // Set before parsing, as the next item's offset is taken from here.
    m_lastTagEnd = Position();
    if (m_tagBuf.startsWith(kCData))
        raiseAt(m_tagStart - 1, cdataRefused());
    parseTag(m_tagBuf.constData(), m_tagBuf.constData() + m_tagBuf.size(), tag);
    return true;
}

// Collects text up to the next tag, skips comments and parses the tag. Text on both sides of a
// comment joins, as the buffer is kept: "a<!-- x -->b" gives "ab". False means the stream ended
// between tags, and the text collected by then is dropped.
bool TvdXMLReader::readTag(Tag &tag)
{
    for (;;) {
        // Text between tags.
        for (;;) {
            if (m_idx == m_len && !Fill()) {
                m_textBuf.clear();
                m_textHasContent = false;
                return false;
            }
            const char *p = m_buf.get() + m_idx;
            const char *e = m_buf.get() + m_len;
            const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(e - p)));
            const char *stop = lt ? lt : e;
            if (stop > p) {
                // Once something other than a blank has been seen, later pieces need no scan.
                if (!m_textHasContent) {
                    for (const char *q = p; q < stop; ++q)
                        if (!isXmlBlank(uchar(*q))) {
                            m_textHasContent = true;
                            break;
                        }
                }
                m_textBuf.append(p, stop - p);
            }
            m_idx = stop - m_buf.get();
            if (lt) {
                ++m_idx;
                // Just behind the "<"; messages about the whole tag subtract one to point at it.
                m_tagStart = Position();
                break;
            }
        }
        // The tag itself, straight from the buffer when it is all there.
        if (m_len - m_idx >= 3) {
            const char *p = m_buf.get() + m_idx;
            if (p[0] == '!' && p[1] == '-' && p[2] == '-') {
                m_idx += 3;
                skipComment();
                m_lastTagEnd = Position();
                continue;
            }
            const char *e = m_buf.get() + m_len;
            if (e - p >= qsizetype(sizeof kCData - 1) && std::memcmp(p, kCData, sizeof kCData - 1) == 0)
                raiseAt(m_tagStart - 1, cdataRefused());
            const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(e - p)));
            if (gt) {
                if (const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(gt - p)))) {
                    m_idx = lt - m_buf.get();
                    raiseAt(Position(), lessThanInTag(p, lt - p));
                }
                m_idx = gt + 1 - m_buf.get();
                m_lastTagEnd = Position();
                // The pointers into the buffer are still good here, as parsing a tag does not
                // refill it.
                parseTag(p, gt, tag);
                return true;
            }
        }
        // The index still stands at the tag's first byte, so the slow path starts from there.
        if (readTagSlow(tag))
            return true;
    }
}

void TvdXMLReader::ReadHeader()
{
    Tag t;
    const qint64 start = Position();
    m_inHeader = true;
    const bool read = readTag(t);
    m_inHeader = false;
    // No tag and no byte consumed means an empty stream. Text without a tag has moved the position
    // and gets the general message.
    if (!read && Position() == start)
        throw TvdInvalidXMLException(QStringLiteral("%1: the file is empty").arg(invalidFormatMessage()));
    if (!read || !t.name.startsWith(QLatin1String("?xml")))
        RaiseException();
    // Whatever stood before the declaration, a byte order mark for instance, is dropped so that it
    // does not end up in the root's value.
    m_textBuf.clear();
    m_textHasContent = false;
    m_oldFormat = false;
    // Version 1.0 without a standalone attribute marks the old format, whose texts are decoded
    // through the code page. WriteHeader puts standalone="no" in its declaration, so such files
    // are read as UTF-8. The encoding attribute is not consulted.
    const qsizetype v = t.text.indexOf(QLatin1String("version="));
    // Nine characters skip "version=" and its opening quote, so version="1.0" yields the 1.0.
    if (v >= 0 && QStringView(t.text).mid(v + 9, 3) == QLatin1String("1.0")
        && !t.text.contains(QLatin1String("standalone=")))
        m_oldFormat = true;
}

// Called once an element is complete. The offset is the end of the tag before it, so reading from
// there meets this element's own tag again.
void TvdXMLReader::finishItem(TvdXMLItem *item, bool marked, qint64 offset)
{
    if (!marked)
        return;
    switch (m_partial) {
    case NoPartial:
        break;
    case UnloadMarked:
        // The children have been parsed, and thereby checked, and are now given up. Name,
        // attributes and value stay in memory.
        item->Clear();
        item->m_unloadable = true;
        item->m_loaded = false;
        item->m_offset = offset;
        item->m_inOwnSwap = false;
        break;
    case KeepMarked:
        // The children stay, but the flag makes the writer put the marker back.
        item->m_unloadable = true;
        break;
    }
}

// Returns false when the stream ends before an element starts. With readChildren off it stops
// after the root's tag. With it on, open elements are kept on a stack of their own, so depth is
// not limited by the call stack.
bool TvdXMLReader::ReadRootItem(TvdXMLItem *item, bool readChildren)
{
    Tag t;
    qint64 start = m_lastTagEnd;
    // A document type or a processing instruction before the root element
    // says nothing these files need.
    do {
        // Taken again in each round, so that the offset belongs to the element and not to a
        // document type before it.
        start = m_lastTagEnd;
        if (!readTag(t))
            return false;
    } while (!t.isEnd && (t.name.startsWith(u'!') || t.name.startsWith(u'?')));
    if (t.isEnd)
        raiseAt(m_tagStart - 1, QStringLiteral("</%1> closes no element").arg(t.name));
    item->m_name = t.name;
    item->m_text = t.text;
    item->m_value = takeText();
    if (!readChildren)
        return true;
    if (t.selfClosed) {
        finishItem(item, t.marked, start);
        return true;
    }
    m_openRoot = item->m_name;

    struct Frame {
        TvdXMLItem *item;
        qint64 offset;
        bool marked;
    };
    std::vector<Frame> stack;
    stack.push_back({item, start, t.marked});
    while (!stack.empty()) {
        start = m_lastTagEnd;
        if (!readTag(t)) {
            // A file that ends before its root closes was cut short: what it
            // holds is not the document, however well-formed the part read
            // (a cut report loads as an empty or blank one). What was read
            // stays in the tree for a caller that wants to look at it.
            while (!stack.empty()) {
                // The innermost element is finished first, as its parents may drop it.
                finishItem(stack.back().item, stack.back().marked, stack.back().offset);
                stack.pop_back();
            }
            raiseCutShort(QStringLiteral("it ends before </%1>").arg(item->m_name));
        }
        TvdXMLItem *cur = stack.back().item;
        if (t.isEnd) {
            // Letter case may differ between start and end tag; the nesting itself must match.
            if (t.name.compare(cur->m_name, Qt::CaseInsensitive) != 0)
                raiseAt(m_tagStart - 1, QStringLiteral("</%1> does not close <%2>").arg(t.name, cur->m_name));
            cur->m_value = takeText();
            finishItem(cur, stack.back().marked, stack.back().offset);
            stack.pop_back();
            continue;
        }
        auto *child = new TvdXMLItem();
        // The child joins the tree before its own content is read, so an exception later leaves it
        // owned by its parent.
        child->m_parent = cur;
        cur->m_items.append(child);
        child->m_name = t.name;
        child->m_text = t.text;
        // Text before a start tag goes to the item which that tag opens. If the item has an end
        // tag, the text before that replaces it; a self-closed one keeps it.
        child->m_value = takeText();
        if (t.selfClosed)
            finishItem(child, t.marked, start);
        else
            stack.push_back({child, start, t.marked});
    }
    m_openRoot.clear();
    return true;
}

// Reading stops behind the root's end tag; what follows is not looked at.
void TvdXMLReader::ReadDocument(TvdXMLItem *root)
{
    ReadHeader();
    if (!ReadRootItem(root, true))
        raiseCutShort(QStringLiteral("it ends after its XML declaration"));
}

// ---- Writer -----------------------------------------------------------------------------------

namespace {
QStringEncoder &utf8Encoder()
{
    // Stateless: it keeps nothing between calls.
    thread_local QStringEncoder enc(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return enc;
}
} // namespace

namespace {
// The output buffer the last writer of the thread left, taken by the next
// one (a writer opened inside another makes its own): the designer writes a
// snapshot of the report after every edit.
struct TvdXMLWriterSpare {
    std::unique_ptr<char, TvdXMLWriter::FreeBytes> buf;
    qsizetype cap = 0;
};
TvdXMLWriterSpare &writerSpare()
{
    // Memory only: a writer taking it starts with no text of the last one.
    thread_local TvdXMLWriterSpare spare;
    return spare;
}
// A buffer grown for one huge text is not kept.
constexpr qsizetype kWriteKeptSize = 4 * kWriteFlushSize;
} // namespace

// The buffer starts small and grows to the flush size only for documents
// that big.
TvdXMLWriter::TvdXMLWriter(QIODevice &stream) : m_stream(&stream)
{
    TvdXMLWriterSpare &spare = writerSpare();
    if (spare.buf) {
        m_out = std::move(spare.buf);
        m_cap = spare.cap;
    } else {
        // Taken from malloc because reserve enlarges it with realloc; FreeBytes must then use
        // free.
        m_out.reset(static_cast<char *>(std::malloc(size_t(kWriteStartSize))));
        if (!m_out)
            throw std::bad_alloc();
        m_cap = kWriteStartSize;
    }
}

TvdXMLWriter::~TvdXMLWriter()
{
    try {
        // A destructor must not throw, so a write error is lost here. WriteRootItem flushes
        // itself, and its callers do get the error.
        flush();
    } catch (...) {
    }
    TvdXMLWriterSpare &spare = writerSpare();
    // Buffers up to 256 KB are kept, and the larger one wins.
    if (m_cap <= kWriteKeptSize && (!spare.buf || spare.cap < m_cap)) {
        spare.buf = std::move(m_out);
        spare.cap = m_cap;
    }
}

void TvdXMLWriter::FreeBytes::operator()(char *p) const { std::free(p); }

// Doubles the capacity until the new bytes fit: with 8192 bytes of room, 8000 used and 1000 to
// come, it becomes 16384. The buffer may move, so pointers into it must be taken afterwards.
void TvdXMLWriter::reserve(qsizetype extra)
{
    if (m_n + extra <= m_cap)
        return;
    qsizetype cap = m_cap;
    while (cap < m_n + extra)
        cap *= 2;
    char *grown = static_cast<char *>(std::realloc(m_out.get(), size_t(cap)));
    // When realloc fails the old block remains valid and owned. It is released only after success,
    // when realloc has already disposed of it.
    if (!grown)
        throw std::bad_alloc();
    (void)m_out.release();
    m_out.reset(grown);
    m_cap = cap;
}

void TvdXMLWriter::put(const char *s, qsizetype n)
{
    reserve(n);
    std::memcpy(m_out.get() + m_n, s, size_t(n));
    m_n += n;
}

void vdWriteWhole(QIODevice &stream, const char *data, qint64 n)
{
    // A short write counts as a failure, as part of a document is of no use.
    if (stream.write(data, n) == n)
        return;
    const QString why = stream.errorString();
    throw EFWriteError(why.isEmpty() || why == QLatin1String("Unknown error")
                           ? QStringLiteral("Stream write error")
                           : QStringLiteral("Stream write error: %1").arg(why));
}

void TvdXMLWriter::flush()
{
    if (m_n == 0)
        return;
    const qint64 n = m_n;
    // Cleared before the write, so that after a failure the destructor does not try the same bytes
    // again.
    m_n = 0;
    vdWriteWhole(*m_stream, m_out.get(), n);
}

void TvdXMLWriter::line()
{
    // Ends an element's line and is also where the buffer gets flushed, which happens without
    // indentation too. While m_hold is set the text keeps gathering in memory.
    if (m_autoIndent)
        put("\r\n", 2);
    if (m_n > kWriteFlushSize && !m_hold)
        flush();
}

void TvdXMLWriter::putIndent(int depth)
{
    if (!m_autoIndent || depth <= 0)
        return;
    reserve(2 * depth);
    std::memset(m_out.get() + m_n, ' ', size_t(2 * depth));
    m_n += 2 * depth;
}

void TvdXMLWriter::putName(const QString &name)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(name.utf16());
    const qsizetype n = name.size();
    reserve(n);
    // Taken after reserve, which may move the buffer.
    char *d = m_out.get() + m_n;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            // The characters copied so far are not counted in m_n yet, so the encoded name
            // overwrites them from its start.
            const QByteArray b = EncodeAnsi(name);
            put(b.constData(), b.size());
            return;
        }
        d[i] = char(p[i]);
    }
    m_n += n;
}

void TvdXMLWriter::putUtf8(QStringView s)
{
    if (s.isEmpty())
        return;
    QStringEncoder &enc = utf8Encoder();
    // The required space is an upper bound; the end pointer returned by the encoder gives the true
    // length.
    reserve(enc.requiredSpace(s.size()));
    char *end = enc.appendToBuffer(m_out.get() + m_n, s);
    m_n = end - m_out.get();
}

void TvdXMLWriter::putEscaped(const QString &s)
{
    // The value must not be empty, as its first character is read below; writeTree checks that.
    QString esc = EscapeXMLAttr(s);
    // Text made only of blanks would read back as nothing: keep its first one
    // as a reference.
    bool blank = true;
    for (QChar c : std::as_const(esc))
        if (c.unicode() > 32 || !isXmlBlank(uchar(c.unicode()))) {
            blank = false;
            break;
        }
    if (blank) {
        QString first;
        // Two blanks become "&#32;" and one blank. The "&" counts as content for the reader, which
        // then decodes both.
        appendDecimal(first, esc.at(0).unicode());
        esc = first + esc.mid(1);
    }
    putUtf8(esc);
}

void TvdXMLWriter::WriteHeader()
{
    static const char header[] = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
    put(header, sizeof header - 1);
    line();
}

// Brings an unloaded item's children into memory for the time of writing. The item stays marked as
// not loaded, and writeTree clears it afterwards. Without a stream to read from it returns false.
bool TvdXMLWriter::loadBack(TvdXMLItem *item)
{
    QIODevice *src = item->m_inOwnSwap ? m_swapStream : m_tempStream;
    if (!src)
        return false;
    TvdXMLItem tmp;
    {
        TvdXMLReader r(*src);
        // The swap file is written by this writer and so is UTF-8; the source may be in the old
        // format.
        r.SetOldFormat(item->m_inOwnSwap ? false : m_tempOldFormat);
        // Marked elements further down must come with their children here, or they would be
        // missing from the output.
        r.SetPartialLoading(TvdXMLReader::KeepMarked);
        r.SetPosition(item->m_offset);
        r.ReadRootItem(&tmp, true);
    }
    QList<TvdXMLItem *> children;
    tmp.detachChildren(children);
    for (TvdXMLItem *c : std::as_const(children)) {
        c->m_parent = item;
        item->m_items.append(c);
    }
    return true;
}

void TvdXMLWriter::WriteRootItem(TvdXMLItem *root)
{
    writeTree(root, 0);
    // Flushing here rather than in the destructor lets a write error reach the caller.
    flush();
}

// Leaves the tag open: EndEmptyElement or OpenElement must follow, and after the latter an
// EndElement with the same name and depth. The text is written unchanged and must be escaped
// already.
void TvdXMLWriter::StartElement(const QString &name, QStringView text, int depth)
{
    putIndent(depth);
    put('<');
    putName(name);
    if (!text.isEmpty()) {
        if (!text.startsWith(u' '))
            put(' ');
        putUtf8(text);
    }
}

void TvdXMLWriter::EndEmptyElement()
{
    put("/>", 2);
    line();
}

void TvdXMLWriter::OpenElement()
{
    put('>');
    line();
}

void TvdXMLWriter::EndElement(const QString &name, int depth)
{
    putIndent(depth);
    put("</", 2);
    putName(name);
    put('>');
    line();
}

void TvdXMLWriter::WriteItem(TvdXMLItem *item, int depth) { writeTree(item, depth); }

// Walks the tree with its own stack, so deep trees do not exhaust the call stack. The depth of an
// element is the base plus the number of open elements above it.
void TvdXMLWriter::writeTree(TvdXMLItem *root, int base)
{
    struct Frame {
        TvdXMLItem *item;
        int next;
        bool loadedBack;
    };
    std::vector<Frame> stack;

    auto writeStart = [&](TvdXMLItem *item, int depth) {
        bool loadedBack = false;
        // Comes before the tag is written, because whether the element closes at once depends on
        // its children.
        if (item->m_unloadable && !item->m_loaded)
            loadedBack = loadBack(item);
        putIndent(depth);
        put('<');
        putName(item->m_name);
        if (!item->m_text.isEmpty() || item->m_unloadable) {
            // Without attributes the marker still needs a blank before it,
            // or a reader would take it for an ordinary attribute.
            if (item->m_text.isEmpty() || !item->m_text.startsWith(u' '))
                put(' ');
            putUtf8(item->m_text);
            if (item->m_unloadable)
                put(" ld=\"0\"", 7);
        }
        // An element with children is written without its value; the value comes out for those
        // without any.
        if (!item->m_items.isEmpty()) {
            put('>');
            line();
            stack.push_back({item, 0, loadedBack});
            return;
        }
        if (!item->m_value.isEmpty()) {
            put('>');
            putEscaped(item->m_value);
            put("</", 2);
            putName(item->m_name);
            put('>');
        } else {
            put("/>", 2);
        }
        line();
        if (loadedBack)
            item->Clear();
    };

    writeStart(root, base);
    while (!stack.empty()) {
        // Writing a child may push a frame and move the vector, so this reference must not be used
        // after that call.
        Frame &f = stack.back();
        if (f.next < f.item->Count()) {
            TvdXMLItem *c = f.item->m_items.at(f.next++);
            // With the root alone on the stack its children get base + 1, and its end tag goes
            // back to base.
            writeStart(c, base + int(stack.size()));
            continue;
        }
        putIndent(base + int(stack.size()) - 1);
        put("</", 2);
        putName(f.item->m_name);
        put('>');
        line();
        if (f.loadedBack)
            f.item->Clear();
        stack.pop_back();
    }
}

// ---- Document ---------------------------------------------------------------------------------

TvdXMLDocument::TvdXMLDocument() : m_root(new TvdXMLItem()) {}

TvdXMLDocument::~TvdXMLDocument()
{
    ReleaseSwap();
    delete m_root;
}

// Takes ownership of the new root and deletes the old tree with all its items.
void TvdXMLDocument::SetRootItem(TvdXMLItem *root)
{
    if (root == m_root)
        return;
    delete m_root;
    m_root = root;
}

void TvdXMLDocument::ReleaseSwap()
{
    // After this an item that is still unloaded has nowhere to read from, and LoadItem leaves it
    // as it is. The swap file is removed from disk.
    if (m_ownsSource)
        delete m_source;
    m_source = nullptr;
    m_ownsSource = false;
    if (m_swapFile) {
        m_swapFile->close();
        m_swapFile->remove();
        m_swapFile.reset();
    }
}

// The document owns the stream from here on. Passing null just releases what it had.
void TvdXMLDocument::AdoptSwapStream(QIODevice *stream)
{
    ReleaseSwap();
    m_source = stream;
    m_ownsSource = stream != nullptr;
}

void TvdXMLDocument::Clear()
{
    m_root->Clear();
    ReleaseSwap();
}

void TvdXMLDocument::loadFrom(QIODevice *stream, bool partial, bool owned)
{
    // A UTF-16 document is read in its UTF-8 form.
    if (vdXmlIsUtf16(stream->peek(2))) {
        QByteArray utf8;
        try {
            utf8 = vdXmlUtf16ToUtf8(stream->readAll());
        } catch (...) {
            if (owned)
                delete stream;
            throw;
        }
        if (owned)
            delete stream;
        auto *buffer = new QBuffer();
        buffer->setData(utf8);
        buffer->open(QIODevice::ReadOnly);
        stream = buffer;
        // The converted copy belongs to the document, also when the caller's stream did not, and
        // offsets refer to this copy.
        owned = true;
    }
    ReleaseSwap();
    m_root->Clear();
    // Set after Clear, which turns an unloadable root back to not loaded.
    m_root->m_offset = 0;
    m_root->m_loaded = true;
    m_root->m_unloadable = false;
    m_root->m_inOwnSwap = false;
    m_oldVersion = false;
    try {
        // The reader lives inside the try block because its destructor seeks in the stream, which
        // has to happen before the stream is deleted.
        TvdXMLReader r(*stream);
        r.SetPartialLoading(partial ? TvdXMLReader::UnloadMarked : TvdXMLReader::NoPartial);
        r.ReadDocument(m_root);
        m_oldVersion = r.OldFormat();
    } catch (...) {
        if (owned)
            delete stream;
        throw;
    }
    if (partial) {
        // Unloaded items hold offsets into this stream. If the document does not own it, the
        // caller must keep it open for as long as it is the source.
        m_source = stream;
        m_ownsSource = owned;
    } else if (owned) {
        delete stream;
    }
}

void TvdXMLDocument::LoadFromStream(QIODevice &stream, bool allowPartialLoading)
{
    loadFrom(&stream, allowPartialLoading, false);
}

void TvdXMLDocument::SaveToStream(QIODevice &stream)
{
    TvdXMLWriter w(stream);
    w.SetAutoIndent(m_autoIndent);
    // Unloaded subtrees in the old format are decoded when read back, so the output is UTF-8
    // throughout.
    w.SetTempStream(m_source, m_oldVersion);
    w.SetSwapStream(m_swapFile.get());
    w.WriteHeader();
    w.WriteRootItem(m_root);
}

void TvdXMLDocument::LoadFromFile(const QString &fileName)
{
    // By the bytes of its name, and without waiting on a FIFO.
    auto *f = new QFile;
    if (const QString err = vdOpenForReading(*f, fileName); !err.isEmpty()) {
        delete f;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), err));
    }
    // The document owns the file and keeps it open as the source for unloaded items; on failure
    // loadFrom deletes it.
    loadFrom(f, true, true);
}

void TvdXMLDocument::SaveToFile(const QString &fileName)
{
    // The old file stays until the new one is complete; it may also be the
    // source that unloaded subtrees are read back from while writing.
    const TvdSaveResult r = vdAtomicSave(fileName, [this](QIODevice &f) { SaveToStream(f); });
    vdRaiseSaveError<EFCreateError, EFWriteError>(fileName, r);
    // Offsets in the tree refer to the old source, so the saved file is loaded anew. Pointers to
    // items below the root are invalid after this.
    ReleaseSwap();
    LoadFromFile(fileName);
}

void TvdXMLDocument::LoadItem(TvdXMLItem *item)
{
    // Items that were not marked, or have their children already, are left alone, so it may be
    // called before any access.
    if (!item || !item->m_unloadable || item->m_loaded)
        return;
    QIODevice *src = item->m_inOwnSwap ? static_cast<QIODevice *>(m_swapFile.get()) : m_source;
    if (!src)
        return;
    TvdXMLItem tmp;
    {
        // The block ends the reader before its result is used. If reading throws, the temporary
        // item frees what was read and the item stays unloaded.
        TvdXMLReader r(*src);
        r.SetOldFormat(item->m_inOwnSwap ? false : m_oldVersion);
        r.SetPartialLoading(TvdXMLReader::KeepMarked);
        r.SetPosition(item->m_offset);
        r.ReadRootItem(&tmp, true);
    }
    QList<TvdXMLItem *> children;
    tmp.detachChildren(children);
    for (TvdXMLItem *c : std::as_const(children)) {
        c->m_parent = item;
        item->m_items.append(c);
    }
    item->m_loaded = true;
}

void TvdXMLDocument::UnloadItem(TvdXMLItem *item)
{
    // Unloading applies to marked items whose children are in memory. Pointers to anything below
    // the item are invalid afterwards.
    if (!item || !item->m_loaded || !item->m_unloadable)
        return;
    if (!m_swapFile) {
        const QString name = NewTempFileNameIn(m_tempDir, QStringLiteral("vd"));
        auto f = std::make_unique<QFile>(name);
        if (name.isEmpty() || !f->open(QIODevice::ReadWrite))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(name), f->errorString()));
        m_swapFile = std::move(f);
    }
    // Written apart first: the subtree may itself read back from the swap file.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        TvdXMLWriter w(buf);
        w.SetTempStream(m_source, m_oldVersion);
        w.SetSwapStream(m_swapFile.get());
        w.WriteRootItem(item);
    }
    // Subtrees are appended, so offsets handed out earlier stay good. Unloading an item a second
    // time adds a new copy.
    const qint64 pos = m_swapFile->size();
    if (!m_swapFile->seek(pos) || m_swapFile->write(buf.data()) != buf.data().size() || !m_swapFile->flush())
        throw EFWriteError(QStringLiteral("Stream write error: %1").arg(m_swapFile->errorString()));
    // Reached after the write and flush have succeeded; on failure the subtree is still in memory.
    item->Clear();
    item->m_offset = pos;
    item->m_inOwnSwap = true;
    item->m_loaded = false;
}

// ---- Streaming reader of general XML ---------------------------------------------------------

void TvdValuedXMLReader::ReadItem(QString &name, QString &value, QString &text)
{
    // Reads one tag and the text before it. The tag's first word becomes the name and the rest the
    // text, with a closing slash left in: <a b="1"/> gives a and b="1"/, while "<a/>" gives "a/".
    // At the end of the stream all three stay empty.
    name.clear();
    value.clear();
    text.clear();
    QByteArray pre;
    uchar c;
    for (;;) {
        if (!ReadByte(c))
            return;
        if (c == '<')
            break;
        pre.append(char(c));
    }
    value = QString::fromUtf8(pre);
    QByteArray tag;
    bool comment = false;
    bool closed = false;
    while (ReadByte(c)) {
        if (c == '<' && !comment) {
            SkipNestedTag();
            continue;
        }
        if (c == '>' && (!comment || tag.endsWith("--"))) {
            closed = true;
            break;
        }
        tag.append(char(c));
        if (!comment && tag.size() == 3 && tag == "!--") {
            comment = true;
            // The added blank separates the name from a comment text that follows directly:
            // "<!--x-->" is read as the name "!--" and the text "x--".
            tag.append(' ');
        }
    }
    if (!closed) {
        name = QString::fromUtf8(tag);
        return;
    }
    qsizetype sep = tag.indexOf(' ');
    const qsizetype crlf = tag.indexOf("\r\n");
    // The name ends at the first blank or at the first line break, whichever comes earlier.
    if (sep < 0 || (crlf >= 0 && crlf < sep))
        sep = crlf;
    if (sep < 0) {
        name = QString::fromUtf8(tag);
        return;
    }
    name = QString::fromUtf8(tag.constData(), sep);
    const qsizetype skip = tag.at(sep) == '\r' ? 2 : 1;
    text = QString::fromUtf8(tag.constData() + sep + skip, tag.size() - sep - skip);
}

namespace {

QStringView trimControls(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// name='value' becomes name="value" (a double quote inside becomes an apostrophe).
QString doubleQuoteAttributes(const QString &text)
{
    // The attribute functions of an item look for double quotes, so a='x"y' is turned into a="x'y"
    // here.
    if (!text.contains(u'\''))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // Values in double quotes go this way too, so that an =' inside one is copied and not
        // taken for an attribute.
        if (c == u'=' && i + 1 < n && (text.at(i + 1) == u'\'' || text.at(i + 1) == u'"')) {
            const QChar q = text.at(i + 1);
            out += u'=';
            out += u'"';
            i += 2;
            while (i < n && text.at(i) != q) {
                const QChar d = text.at(i++);
                out += (q == u'\'' && d == u'"') ? QChar(u'\'') : d;
            }
            out += u'"';
            if (i < n)
                ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool hasNoChildren(const TvdXMLItem *item)
{
    // ReadItem leaves the slash of a self-closing tag at the end of the text or of the name. Such
    // items have no end tag to wait for.
    const QString &n = item->Name();
    return item->Text().endsWith(u'/') || n.endsWith(u'/') || n.startsWith(u'#') || n == QLatin1String("![CDATA[");
}

} // namespace

// Reads up to the next start or end tag, passing over the declaration, comments and document
// types. Texts around them are trimmed and joined by one blank. False means an end tag or the end
// of the stream; the item's name, which starts with a slash for an end tag, tells which.
bool TvdValuedXMLReader::IsReadValuedXMLRootItem(TvdXMLItem *item)
{
    QString name, value, text, joined;
    for (;;) {
        ReadItem(name, value, text);
        const QStringView t = trimControls(value);
        if (!t.isEmpty()) {
            if (!joined.isEmpty())
                joined += u' ';
            joined += t;
        }
        const bool skipped = name == QLatin1String("?xml") || name == QLatin1String("!--")
                             || name == QLatin1String("!DOCTYPE");
        if ((!name.isEmpty() || !text.isEmpty()) && !skipped)
            break;
        // Without this check an exhausted stream, which gives empty names, would keep the loop
        // running.
        if (AtEnd())
            break;
    }
    item->SetData(name, doubleQuoteAttributes(text), joined);
    return !(name.startsWith(u'/') || (name.isEmpty() && text.isEmpty()));
}

bool TvdValuedXMLReader::IsReadValuedXMLItem(TvdXMLItem *item)
{
    if (!IsReadValuedXMLRootItem(item))
        return false;
    if (hasNoChildren(item))
        return true;
    // Open elements; each joins its parent once complete.
    std::vector<TvdXMLItem *> open{item};
    try {
        while (!open.empty()) {
            TvdXMLItem *cur = open.back();
            std::unique_ptr<TvdXMLItem> child(CreateItem());
            if (IsReadValuedXMLRootItem(child.get())) {
                TvdXMLItem *c = child.release();
                if (hasNoChildren(c))
                    cur->AddItem(c);
                else
                    open.push_back(c);
                continue;
            }
            const bool isEnd = child->Name().startsWith(u'/');
            if (isEnd)
                cur->SetValue(child->Value());
            child.reset();
            open.pop_back();
            if (!open.empty())
                open.back()->AddItem(cur);
            if (!isEnd) {
                // End of the text: close everything still open.
                while (!open.empty()) {
                    TvdXMLItem *o = open.back();
                    open.pop_back();
                    if (!open.empty())
                        open.back()->AddItem(o);
                }
            }
        }
    } catch (...) {
        // Deletes from the top down to index 1. With three open elements it frees 2 and 1 and
        // leaves 0, which is the caller's.
        for (size_t i = open.size(); i-- > 1;)
            delete open[i];
        throw;
    }
    return true;
}

TvdValuedXMLDocument::~TvdValuedXMLDocument()
{
    EndValuedXML();
}

void TvdValuedXMLDocument::InitValuedXMLFile(const QString &fileName)
{
    EndValuedXML();
    ReleaseSwap();
    auto *f = new QFile(fileName);
    if (!f->open(QIODevice::ReadOnly)) {
        const QString err = f->errorString();
        delete f;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), err));
    }
    BeginValuedXML(f, true);
    // Reads the root's tag and no further. The caller then fetches the elements below it one at a
    // time with IsReadItem.
    m_valuedXMLReader->IsReadValuedXMLRootItem(m_root);
}

void TvdValuedXMLDocument::BeginValuedXML(QIODevice *stream, bool owned)
{
    // Ends an earlier reading first, including its stream if owned. With owned set, the new stream
    // is deleted by EndValuedXML.
    EndValuedXML();
    m_valuedXMLStream = stream;
    m_ownsValuedStream = owned;
    m_valuedXMLReader = CreateReader();
    m_root->Clear();
    m_root->SetOffset(0);
    PrepareValuedXML();
}

bool TvdValuedXMLDocument::IsReadItem(TvdXMLItem *item)
{
    return m_valuedXMLReader && m_valuedXMLReader->IsReadValuedXMLItem(item);
}

void TvdValuedXMLDocument::EndValuedXML()
{
    // The reader works on the stream, so it goes first. All members are reset, and a second call
    // finds nothing to do.
    delete m_valuedXMLReader;
    m_valuedXMLReader = nullptr;
    if (m_ownsValuedStream)
        delete m_valuedXMLStream;
    m_valuedXMLStream = nullptr;
    m_ownsValuedStream = false;
}

void TvdValuedXMLDocument::DoneValuedXMLFile()
{
    delete m_valuedXMLReader;
    m_valuedXMLReader = nullptr;
    // An owned stream passes to the document, which keeps it as the source for unloaded items
    // instead of closing it. The members are cleared first so that EndValuedXML does not delete it
    // as well. A stream that is not owned stays with the caller.
    QIODevice *stream = m_valuedXMLStream;
    const bool owned = m_ownsValuedStream;
    m_valuedXMLStream = nullptr;
    m_ownsValuedStream = false;
    if (owned)
        AdoptSwapStream(stream);
}
