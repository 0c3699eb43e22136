/*
 * Decides whether the bytes of one SQLite page can stand where its parent says they belong. The
 * page check parses the header and cells, accounts for the bytes of the cell content area, then
 * compares keys with each other and with the limits in the given place. From an interior page it
 * derives a narrower place for each child, and from long values the start and length of each
 * overflow list, so that a caller can go on down the tree. Comparison of index keys works on the
 * prefix of a record at hand and reports an order it cannot tell as undecided, which the page
 * check does not count as a finding. No state is kept between calls.
 */
#include "report/vdxSqlitePage.h"

#include "report/vdxSqliteBytes.h"
#include <QList>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using u8 = unsigned char;

// SQLite's variable-length integer at p, not reading at or past end: its
// length (1 to 9), or 0 when it does not end before end.
int pageVarint(const u8 *p, const u8 *end, std::uint64_t &v)
{
    // Bytes before the ninth give seven bits each, the high bit saying that more follow: 0x81 0x00
    // gives 1, then 1 << 7 | 0 = 128, with length 2.
    v = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end)
            return 0;
        v = v << 7 | (p[i] & 0x7f);
        if (!(p[i] & 0x80))
            return i + 1;
    }
    if (p + 8 >= end)
        return 0;
    // A ninth byte has no continuation bit and gives all its eight bits, which fills the 64: 8 * 7
    // + 8.
    v = v << 8 | p[8];
    return 9;
}

TvdxSqlitePageKind kindOf(u8 type)
{
    switch (type) {
    case 2: return TvdxSqlitePageKind::IndexInterior;
    case 5: return TvdxSqlitePageKind::TableInterior;
    case 10: return TvdxSqlitePageKind::IndexLeaf;
    case 13: return TvdxSqlitePageKind::TableLeaf;
    default: return TvdxSqlitePageKind::None;
    }
}

bool isLeaf(TvdxSqlitePageKind k) { return k == TvdxSqlitePageKind::TableLeaf || k == TvdxSqlitePageKind::IndexLeaf; }
bool isIndex(TvdxSqlitePageKind k)
{
    return k == TvdxSqlitePageKind::IndexLeaf || k == TvdxSqlitePageKind::IndexInterior;
}

const char *kindWords(TvdxSqlitePageKind k)
{
    switch (k) {
    case TvdxSqlitePageKind::TableInterior: return "an interior page of a table";
    case TvdxSqlitePageKind::TableLeaf: return "a leaf page of a table";
    case TvdxSqlitePageKind::IndexInterior: return "an interior page of an index";
    case TvdxSqlitePageKind::IndexLeaf: return "a leaf page of an index";
    case TvdxSqlitePageKind::None: break;
    }
    return "no b-tree page";
}

// The part of a payload of size payload that a cell keeps on its page, as
// the file format fixes it.
std::int64_t localPayload(std::int64_t payload, bool tableLeaf, int usable)
{
    // Two limits apply: a payload up to maxLocal stays whole, a longer one keeps between minLocal
    // and maxLocal bytes. With 4096 usable bytes maxLocal is 4061 for a table leaf and 1002 for an
    // index page.
    const std::int64_t maxLocal = tableLeaf ? usable - 35 : (std::int64_t(usable) - 12) * 64 / 255 - 23;
    if (payload <= maxLocal)
        return payload;
    const std::int64_t minLocal = (std::int64_t(usable) - 12) * 32 / 255 - 23;
    // Keeps just so much that the rest fills whole overflow pages of usable - 4 bytes, if that
    // fits. With 4096 usable bytes, minLocal is 489: a table payload of 5000 keeps 489 + 4511 %
    // 4092 = 908, leaving 4092 for one full page. An index payload of 2000 would give 2000, above
    // 1002, so it keeps 489.
    const std::int64_t k = minLocal + (payload - minLocal) % (usable - 4);
    return k <= maxLocal ? k : minLocal;
}

// One field of a record: its serial type and its bytes (complete when the
// record holds all of them).
struct RecordField {
    // The data pointer may lie past the bytes at hand when complete is false, so it must not be
    // read before complete is checked.
    std::uint64_t type = 0;
    const u8 *data = nullptr;
    std::int64_t size = 0;
    bool complete = false;
};

// Types from 12 on carry their length: 24 is a blob and 25 a text, both of (type - 12) / 2 = 6
// bytes. Types 8 and 9 take no bytes, as the type itself is the value 0 or 1.
std::int64_t serialSize(std::uint64_t type)
{
    static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    if (type < 12)
        return fixed[type];
    return std::int64_t((type - 12) / 2);
}

// Reads the fields of a record one after the other, from the bytes at hand
// (a prefix of the record when it overflows its page).
class RecordReader {
public:
    // have is the count of bytes that may be read, payload the record's full length; have is the
    // smaller one when the record overflows. The bytes are not copied and must outlive the reader.
    RecordReader(const u8 *bytes, std::int64_t have, std::int64_t payload)
        : m_bytes(bytes), m_have(have), m_payload(payload)
    {
        std::uint64_t size = 0;
        const int n = pageVarint(bytes, bytes + std::min<std::int64_t>(have, 9), size);
        // The header's size counts its own varint, so a size below n is impossible. When the
        // varint does not end, the record is malformed only if enough bytes were there to end it;
        // otherwise it is merely not at hand.
        if (n == 0 || size < std::uint64_t(n) || size > std::uint64_t(payload)) {
            m_malformed = n != 0 || have >= std::min<std::int64_t>(payload, 9);
            return;
        }
        m_headerEnd = std::int64_t(size);
        m_typeAt = n;
        // Types and values are read by two cursors: one goes through the header, the other starts
        // where the header ends.
        m_dataAt = m_headerEnd;
        m_ok = true;
    }
    // False at the end of the fields, or where the header is not at hand.
    bool Next(RecordField &f)
    {
        if (!m_ok || m_typeAt >= m_headerEnd)
            return false;
        // A header that runs on into an overflow page ends the reading without marking the record
        // malformed, as nothing wrong was seen.
        if (m_headerEnd > m_have) {
            m_ok = false;
            return false;
        }
        const int n = pageVarint(m_bytes + m_typeAt, m_bytes + m_headerEnd, f.type);
        if (n == 0) {
            m_ok = false;
            m_malformed = true;
            return false;
        }
        m_typeAt += n;
        f.size = serialSize(f.type);
        f.data = m_bytes + m_dataAt;
        // Measured against the whole payload, not the bytes at hand: a field that goes on in an
        // overflow page is valid and only comes back incomplete.
        if (m_dataAt + f.size > m_payload) {
            m_ok = false;
            m_malformed = true;
            return false;
        }
        f.complete = m_dataAt + f.size <= m_have;
        m_dataAt += f.size;
        return true;
    }
    // The record cannot be one SQLite wrote: its header or a field goes past its end.
    bool Malformed() const { return m_malformed; }
    // Every field read, and each within the record.
    bool Check()
    {
        // Next returns false both at a normal end and on a failure, so the malformed mark tells
        // them apart. A prefix without its whole header passes.
        RecordField f;
        while (Next(f)) {
        }
        return !m_malformed;
    }

private:
    const u8 *m_bytes;
    std::int64_t m_have, m_payload;
    std::int64_t m_headerEnd = 0, m_typeAt = 0, m_dataAt = 0;
    bool m_ok = false, m_malformed = false;
};

// The numbers follow SQLite's order of types: NULL, numbers, text (odd types), blobs (even types).
// Fields of different classes are therefore ordered without reading their values.
int fieldClass(std::uint64_t type)
{
    if (type == 0)
        return 0;
    if (type <= 9)
        return 1;
    if (type >= 12)
        return type % 2 ? 2 : 3;
    return -1; // reserved
}

// Needs a complete integer field; types other than 8 and 9 must have at least one byte, as the
// first one gives the sign.
std::int64_t intValue(const RecordField &f)
{
    switch (f.type) {
    case 8: return 0;
    case 9: return 1;
    default: break;
    }
    // Starting from all ones extends the sign of a short negative value: the bytes FF 38 give
    // -200, not 65336.
    std::uint64_t v = f.data[0] & 0x80 ? ~std::uint64_t(0) : 0;
    for (std::int64_t i = 0; i < f.size; ++i)
        v = v << 8 | f.data[i];
    return std::int64_t(v);
}

// Builds the bits from the big-endian bytes first, so the result does not depend on the byte order
// of the machine. The field must have all its 8 bytes.
double floatValue(const RecordField &f)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | f.data[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// A number and a real as SQLite orders them (its long double is wide enough).
int intFloatOrder(std::int64_t i, double r)
{
    const long double x = static_cast<long double>(i);
    return x < r ? -1 : x > r ? 1 : 0;
}

// Where one value is the beginning of the other, the shorter one comes first.
int binaryOrder(const u8 *a, std::int64_t na, const u8 *b, std::int64_t nb)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c ? sign(c) : sign(na - nb);
}

u8 foldAscii(u8 c) { return c >= 'A' && c <= 'Z' ? u8(c + 32) : c; }

// NOCASE: SQLite's comparison of the common length, which stops at a zero
// byte of the first text, then the lengths.
int noCaseOrder(const u8 *a, std::int64_t na, const u8 *b, std::int64_t nb)
{
    std::int64_t n = std::min(na, nb);
    // The count drops below zero only when the whole common length matched; the bytes behind the
    // pointers are then not compared, as they may lie past the end. After a mismatch or a zero
    // byte it is still 0 or more, and the bytes there decide: "abc" and "ABD" stop at c against d
    // and give -1.
    while (n-- > 0 && *a != 0 && foldAscii(*a) == foldAscii(*b)) {
        ++a;
        ++b;
    }
    const int r = n < 0 ? 0 : int(foldAscii(*a)) - int(foldAscii(*b));
    return r ? sign(r) : sign(na - nb);
}

// The order of two fields; false in *decided where it cannot be told.
int fieldOrder(const RecordField &a, const RecordField &b, TvdxSqliteCollation collation, int encoding, bool *decided)
{
    // The classes are compared before completeness is asked for, so an incomplete text still sorts
    // after a number and before a blob. Only fields of the same class other than NULL need their
    // bytes.
    const int ca = fieldClass(a.type), cb = fieldClass(b.type);
    if (ca < 0 || cb < 0) {
        *decided = false;
        return 0;
    }
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (!a.complete || !b.complete) {
        *decided = false;
        return 0;
    }
    if (ca == 1) {
        const bool fa = a.type == 7, fb = b.type == 7;
        if (!fa && !fb) {
            const std::int64_t x = intValue(a), y = intValue(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = fa ? floatValue(a) : 0, y = fb ? floatValue(b) : 0;
        // A NaN is unequal to itself and has no place in the order, so the result is left
        // undecided.
        if ((fa && x != x) || (fb && y != y)) {
            *decided = false;
            return 0;
        }
        if (fa && fb)
            return x < y ? -1 : x > y ? 1 : 0;
        // intFloatOrder takes the integer first, so the sign is turned when the real is the left
        // operand.
        return fa ? -intFloatOrder(intValue(b), x) : intFloatOrder(intValue(a), y);
    }
    if (ca == 3)
        return binaryOrder(a.data, a.size, b.data, b.size);
    // Texts: in a file of UTF-16 only BINARY compares the stored bytes; the
    // others compare them turned into UTF-8.
    switch (collation) {
    case TvdxSqliteCollation::Binary: return binaryOrder(a.data, a.size, b.data, b.size);
    case TvdxSqliteCollation::NoCase:
        if (encoding == 1)
            return noCaseOrder(a.data, a.size, b.data, b.size);
        break;
    case TvdxSqliteCollation::RTrim:
        if (encoding == 1) {
            // Only the lengths shrink; the texts stay where they are. "ab  " and "ab" therefore
            // compare as equal.
            std::int64_t na = a.size, nb = b.size;
            while (na && a.data[na - 1] == ' ')
                --na;
            while (nb && b.data[nb - 1] == ' ')
                --nb;
            return binaryOrder(a.data, na, b.data, nb);
        }
        break;
    case TvdxSqliteCollation::Unknown: break;
    }
    *decided = false;
    return 0;
}

// Compares only as many fields as the order has collations, and the first difference decides. A
// result of 0 means equal in those fields only if *decided is true. A record that runs out of
// fields, or whose header is not at hand, leaves it undecided. An empty order gives 0 and decided,
// so callers must check first that the order is known.
int compareRecordBytes(const u8 *a, std::int64_t aHave, std::int64_t aPayload, const u8 *b, std::int64_t bHave,
                       std::int64_t bPayload, const TvdxSqliteKeyOrder &order, int encoding, bool *decided)
{
    *decided = true;
    RecordReader ra(a, aHave, aPayload), rb(b, bHave, bPayload);
    for (size_t i = 0; i < order.collations.size(); ++i) {
        RecordField fa, fb;
        if (!ra.Next(fa) || !rb.Next(fb)) {
            *decided = false;
            return 0;
        }
        const int c = fieldOrder(fa, fb, order.collations[i], encoding, decided);
        if (!*decided)
            return 0;
        if (c)
            return order.descending[i] ? -c : c;
    }
    return 0;
}

// A cell of a page, parsed.
struct Cell {
    // The record pointer refers to the page's own bytes, so a cell is valid only as long as the
    // page buffer. local is how many of the payload's bytes lie on the page; the rest begins on
    // page overflow.
    std::uint32_t at = 0;
    std::uint32_t size = 0; // on the page, at least 4
    std::uint32_t child = 0;
    std::int64_t rowid = 0;
    std::int64_t payload = 0;
    std::int64_t local = 0;
    const u8 *record = nullptr;
    std::uint32_t overflow = 0;
};

QString at(std::uint32_t number) { return QStringLiteral("Page %1: ").arg(number); }

// Parses the cell at offset pc; an empty text when it fits the page.
QString parseCell(const u8 *page, std::uint32_t pc, TvdxSqlitePageKind kind, int usable, std::uint32_t number, Cell &c)
{
    // The layout depends on the kind: interior cells begin with a 4-byte child page, all but table
    // interior cells have a payload length, and table cells have a rowid. The reserved bytes after
    // usable count as outside the page.
    const u8 *end = page + usable;
    const u8 *p = page + pc;
    c.at = pc;
    if (!isLeaf(kind)) {
        if (p + 4 > end)
            return at(number) + QStringLiteral("cell at offset %1 goes past the end of the page").arg(pc);
        c.child = sqliteBe32(p);
        p += 4;
    }
    std::uint64_t v = 0;
    if (kind != TvdxSqlitePageKind::TableInterior) {
        const int n = pageVarint(p, end, v);
        if (!n)
            return at(number) + QStringLiteral("cell at offset %1 goes past the end of the page").arg(pc);
        // The length comes from the file and may be any 64-bit value; the cap keeps it positive as
        // a signed number and leaves room for the sums made with it.
        c.payload = std::int64_t(std::min<std::uint64_t>(v, std::uint64_t(1) << 40));
        p += n;
    }
    if (kind == TvdxSqlitePageKind::TableLeaf || kind == TvdxSqlitePageKind::TableInterior) {
        const int n = pageVarint(p, end, v);
        if (!n)
            return at(number) + QStringLiteral("cell at offset %1 goes past the end of the page").arg(pc);
        c.rowid = std::int64_t(v);
        p += n;
    }
    std::int64_t size = p - (page + pc);
    if (kind != TvdxSqlitePageKind::TableInterior) {
        c.local = localPayload(c.payload, kind == TvdxSqlitePageKind::TableLeaf, usable);
        c.record = p;
        size += c.local;
        if (c.local < c.payload) {
            // The 4-byte number of the first overflow page follows the local bytes, so both must
            // fit before it is read.
            if (p + c.local + 4 > end)
                return at(number) + QStringLiteral("cell at offset %1 goes past the end of the page").arg(pc);
            c.overflow = sqliteBe32(p + c.local);
            size += 4;
        }
    }
    // A cell takes at least 4 bytes, because its space must be able to hold the header of a free
    // block once it is deleted. A table leaf cell with a one-byte length, a one-byte rowid and one
    // byte of payload needs 3 but takes 4.
    c.size = std::uint32_t(std::max<std::int64_t>(size, 4));
    if (std::int64_t(pc) + c.size > usable)
        return at(number) + QStringLiteral("cell at offset %1 goes past the end of the page").arg(pc);
    return QString();
}

bool pageInFile(std::uint32_t page, const TvdxSqliteFileFacts &facts)
{
    // Page 1 holds the file header and the schema's root, so no cell or list may lead to it, and 0
    // is no page. While the page count is unknown (0), there is no upper bound.
    return page >= 2 && (facts.pages == 0 || page <= facts.pages);
}

// An index key and the limit it may not pass; in order when it cannot be told.
int keyOrder(const Cell &c, const TvdxSqliteKeyLimit &limit, const TvdxSqliteKeyOrder &order, int encoding,
             bool *decided)
{
    return compareRecordBytes(c.record, c.local, c.payload, reinterpret_cast<const u8 *>(limit.record.constData()),
                              limit.record.size(), limit.payload, order, encoding, decided);
}

// An index key is copied, so the limit outlives the page buffer. Only the part on the page is
// kept, together with the full payload length, so that a later comparison knows which fields are
// incomplete.
TvdxSqliteKeyLimit limitOf(const Cell &c, bool index)
{
    TvdxSqliteKeyLimit l;
    l.set = true;
    if (index) {
        l.record = QByteArray(reinterpret_cast<const char *>(c.record), qsizetype(c.local));
        l.payload = c.payload;
    } else {
        l.rowid = c.rowid;
    }
    return l;
}

} // namespace

// Reads the key description that EXPLAIN prints: "k(2,B,-NOCASE)" gives Binary ascending, then
// NoCase descending. Text of another form gives an empty order, which callers must take as not
// known.
TvdxSqliteKeyOrder TvdxSqliteKeyOrder::FromExplain(const QByteArray &p4)
{
    TvdxSqliteKeyOrder order;
    if (!p4.startsWith("k(") || !p4.endsWith(')'))
        return order;
    const QList<QByteArray> parts = p4.mid(2, p4.size() - 3).split(',');
    bool ok = false;
    const int fields = parts.value(0).toInt(&ok);
    if (!ok || fields <= 0 || parts.size() < fields + 1)
        return order;
    for (int i = 1; i <= fields; ++i) {
        QByteArray name = parts[i];
        const bool desc = name.startsWith('-');
        if (desc)
            name = name.mid(1);
        // Big NULLs belong to sorting, not to a stored key.
        if (name.startsWith("N."))
            return {};
        // An empty name counts as BINARY. A collation not known here still takes its position, so
        // the fields after it keep theirs; texts under it compare as undecided, while NULLs,
        // numbers and blobs are still ordered.
        const QByteArray upper = name.toUpper();
        order.collations.push_back(upper.isEmpty() || upper == "B" || upper == "BINARY" ? TvdxSqliteCollation::Binary
                                   : upper == "NOCASE"                                 ? TvdxSqliteCollation::NoCase
                                   : upper == "RTRIM"                                  ? TvdxSqliteCollation::RTrim
                                                                                       : TvdxSqliteCollation::Unknown);
        order.descending.push_back(desc);
    }
    return order;
}

// Reads up to byte 95, so h must hold at least the first 96 bytes of the file. Without SQLite's
// signature or a valid page size, the facts keep their defaults.
TvdxSqliteFileFacts TvdxSqliteFileFacts::FromHeader(const unsigned char *h, std::int64_t fileSize)
{
    TvdxSqliteFileFacts f;
    // The 16 bytes include the zero that ends the string.
    if (std::memcmp(h, "SQLite format 3", 16) != 0)
        return f;
    const std::uint32_t stored = sqliteBe16(h + 16);
    // The field has 16 bits and cannot hold 65536, which is stored as 1. The test after it takes
    // only powers of two from 512 up.
    const int size = stored == 1 ? 65536 : int(stored);
    if (size < 512 || (size & (size - 1)))
        return f;
    f.pageSize = size;
    // Byte 20 is the count of bytes reserved at the end of each page; cells and overflow data must
    // stay before them.
    f.usable = size - h[20];
    const std::uint32_t enc = sqliteBe32(h + 56);
    f.textEncoding = enc >= 1 && enc <= 3 ? int(enc) : 1;
    // The count of pages is the file's when the write that stored it stored
    // the change counter beside it.
    const std::uint32_t counted = sqliteBe32(h + 28);
    if (counted != 0 && sqliteBe32(h + 24) == sqliteBe32(h + 92))
        f.pages = counted;
    else if (fileSize > 0)
        f.pages = std::uint32_t(fileSize / size);
    return f;
}

// The arrays may hold just the beginning of their records; the payload arguments give the full
// lengths, from which incomplete fields are known.
int vdxSqliteCompareRecords(const QByteArray &a, std::int64_t aPayload, const QByteArray &b, std::int64_t bPayload,
                            const TvdxSqliteKeyOrder &order, int textEncoding, bool *decided)
{
    return compareRecordBytes(reinterpret_cast<const u8 *>(a.constData()), a.size(), aPayload,
                              reinterpret_cast<const u8 *>(b.constData()), b.size(), bPayload, order, textEncoding,
                              decided);
}

// Stops at the first thing wrong and describes it in finding. The children and overflows may then
// be filled in part, so they are meant for use only when finding is empty. The page buffer must
// hold the whole page, and facts must come from a valid header.
TvdxSqlitePageCheck vdxSqliteCheckPage(const unsigned char *page, std::uint32_t number, const TvdxSqliteFileFacts &facts,
                                       bool index, const TvdxSqliteKeyOrder &order, const TvdxSqlitePlace &place,
                                       TvdxSqlitePageKind levelKind)
{
    TvdxSqlitePageCheck r;
    const int usable = facts.usable;
    // On page 1 the b-tree header comes after the file header of 100 bytes, yet cell offsets still
    // count from the start of the page.
    const std::uint32_t hdr = number == 1 ? 100 : 0;
    const TvdxSqlitePageKind kind = kindOf(page[hdr]);
    r.kind = kind;
    if (kind == TvdxSqlitePageKind::None) {
        r.finding = at(number) + QStringLiteral("no b-tree page (type %1) where %2 belongs")
                                     .arg(page[hdr])
                                     .arg(QLatin1String(index ? "a page of an index" : "a page of a table"));
        return r;
    }
    if (isIndex(kind) != index) {
        r.finding = at(number) + QStringLiteral("%1 where a page of %2 belongs")
                                     .arg(QLatin1String(kindWords(kind)),
                                          QLatin1String(index ? "an index" : "a table"));
        return r;
    }
    // All leaves of a b-tree lie at the same depth, so the pages of one level share one kind. None
    // means that the level's kind is not known yet.
    if (levelKind != TvdxSqlitePageKind::None && levelKind != kind) {
        r.finding = at(number) + QStringLiteral("%1 where the tree has %2 at that depth")
                                     .arg(QLatin1String(kindWords(kind)), QLatin1String(kindWords(levelKind)));
        return r;
    }
    const bool leaf = isLeaf(kind);
    const std::uint32_t headerSize = leaf ? 8 : 12;
    const std::uint32_t cells = sqliteBe16(page + hdr + 3);
    // The field has 16 bits, so 0 stands for 65536, the start of the content area on an empty page
    // of that size without reserved bytes.
    std::uint32_t content = sqliteBe16(page + hdr + 5);
    if (content == 0)
        content = 65536;
    const std::uint32_t pointers = hdr + headerSize;
    const std::uint32_t pointersEnd = pointers + 2 * cells;
    // Settled before the pointers are read: the pointer array must end before the content area
    // begins, and that area must begin within the usable bytes.
    if (pointersEnd > std::uint32_t(usable) || content < pointersEnd || content > std::uint32_t(usable)) {
        r.finding = at(number) + QStringLiteral("%1 cells and cell content from offset %2 do not fit the page")
                                     .arg(cells)
                                     .arg(content);
        return r;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans; // taken bytes: start, end
    spans.reserve(cells + 8);
    std::vector<Cell> parsed(cells);
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t pc = sqliteBe16(page + pointers + 2 * i);
        if (pc < content || pc > std::uint32_t(usable) - 4) {
            r.finding = at(number) + QStringLiteral("cell %1 at offset %2 is outside the cell content area").arg(i).arg(pc);
            return r;
        }
        Cell &c = parsed[i];
        if (QString why = parseCell(page, pc, kind, usable, number, c); !why.isEmpty()) {
            r.finding = why;
            return r;
        }
        spans.emplace_back(pc, pc + c.size);
    }
    // The chain of free blocks, each after the one before it.
    for (std::uint32_t fb = sqliteBe16(page + hdr + 1), count = 0; fb != 0; ++count) {
        // The bound on the count ends the walk in any case, as a page has no room for more blocks
        // of at least 4 bytes.
        if (fb < content || fb > std::uint32_t(usable) - 4 || count > std::uint32_t(usable) / 4) {
            r.finding = at(number) + QStringLiteral("free block at offset %1 is outside the cell content area").arg(fb);
            return r;
        }
        const std::uint32_t next = sqliteBe16(page + fb), size = sqliteBe16(page + fb + 2);
        if (size < 4 || fb + size > std::uint32_t(usable)) {
            r.finding = at(number) + QStringLiteral("free block at offset %1 of %2 bytes does not fit the page")
                                         .arg(fb)
                                         .arg(size);
            return r;
        }
        // Blocks must ascend with at least 4 bytes between them, as SQLite joins blocks that lie
        // closer. After a block at 1000 of 20 bytes, the next may begin at 1024 but not at 1023.
        if (next != 0 && next <= fb + size + 3) {
            r.finding = at(number) + QStringLiteral("free blocks out of order at offset %1").arg(fb);
            return r;
        }
        spans.emplace_back(fb, fb + size);
        fb = next;
    }
    // Every byte of the cell content area is a cell's, a free block's or a
    // fragment the header counts.
    std::sort(spans.begin(), spans.end());
    // Sorted by start, the spans show an overlap as a start before the previous end, and a gap as
    // fragment bytes. With content from 4000, 4096 usable bytes and spans 4000-4040 and 4043-4096,
    // the sum is 3, which the header's count must equal.
    std::uint32_t fragments = 0, prev = content;
    for (const auto &[start, end] : spans) {
        if (start < prev) {
            r.finding = at(number) + QStringLiteral("byte %1 is used twice").arg(start);
            return r;
        }
        fragments += start - prev;
        prev = end;
    }
    fragments += std::uint32_t(usable) - prev;
    if (fragments != page[hdr + 7]) {
        r.finding = at(number) + QStringLiteral("%1 bytes are unaccounted for, the header says %2")
                                     .arg(fragments)
                                     .arg(page[hdr + 7]);
        return r;
    }

    // Keys in order, within the limits of the parent; children and long
    // values in the file. Each key is compared with the one before it, the
    // first and the last with the parent's limits.
    const int enc = facts.textEncoding;
    // Rowids have one fixed order; index keys can be checked only when their collations and
    // directions are known.
    const bool ordered = !index || order.Known();
    const auto outOfOrder = [&](const Cell &c, std::uint32_t i) {
        r.finding = index ? at(number) + QStringLiteral("index key of cell %1 out of order").arg(i)
                          : at(number) + QStringLiteral("rowid %1 out of order").arg(c.rowid);
        return r;
    };
    const Cell *before = nullptr;
    // The separator is the lower limit of the next child. In a table page placed between 5 and 30
    // with cells 10 and 20, the children get 5 to 10, 10 to 20 and, for the right child, 20 to 30.
    TvdxSqliteKeyLimit separator = place.low;
    if (!leaf)
        r.children.reserve(cells + 1);
    for (std::uint32_t i = 0; i < cells; ++i) {
        const Cell &c = parsed[i];
        if (!leaf && !pageInFile(c.child, facts)) {
            r.finding = at(number) + QStringLiteral("child page %1 of cell %2 is not in the file").arg(c.child).arg(i);
            return r;
        }
        if (c.overflow && !pageInFile(c.overflow, facts)) {
            r.finding = at(number) + QStringLiteral("overflow page %1 of cell %2 is not in the file").arg(c.overflow).arg(i);
            return r;
        }
        if (index || kind == TvdxSqlitePageKind::TableLeaf) {
            RecordReader record(c.record, c.local, c.payload);
            // An empty payload is accepted in a table leaf but not in an index, where each cell
            // must hold a key.
            if (c.payload == 0 ? index : !record.Check()) {
                r.finding = at(number) + QStringLiteral("the record of cell %1 is malformed").arg(i);
                return r;
            }
        }
        if (ordered) {
            bool decided = true;
            if (!index) {
                // For rowids the lower limit is exclusive and the upper inclusive, since an
                // interior table cell repeats the largest rowid its left child may hold. With
                // limits 10 and 20, rowid 10 is refused and 20 accepted.
                if (before ? c.rowid <= before->rowid : place.low.set && c.rowid <= place.low.rowid)
                    return outOfOrder(c, i);
                if (i + 1 == cells && place.high.set && c.rowid > place.high.rowid)
                    return outOfOrder(c, i);
            } else {
                // An index key in an interior page is an entry of its own and not repeated below,
                // so both limits are exclusive and equal neighbours are out of order. An undecided
                // comparison passes.
                const int below = before ? compareRecordBytes(c.record, c.local, c.payload, before->record,
                                                              before->local, before->payload, order, enc, &decided)
                                 : place.low.set ? keyOrder(c, place.low, order, enc, &decided)
                                                 : 1;
                if (below <= 0 && decided)
                    return outOfOrder(c, i);
                decided = true;
                // As the keys ascend, the last one alone needs comparing with the upper limit.
                if (i + 1 == cells && place.high.set && keyOrder(c, place.high, order, enc, &decided) >= 0 && decided)
                    return outOfOrder(c, i);
            }
        }
        if (!leaf) {
            // Without a known order the limit stays unset, so the child is not held to a key that
            // could not be compared.
            TvdxSqliteKeyLimit key = ordered ? limitOf(c, index) : TvdxSqliteKeyLimit();
            r.children.push_back({c.child, separator, key});
            separator = std::move(key);
        }
        if (c.overflow)
            r.overflows.push_back({c.overflow, c.payload - c.local});
        before = &c;
    }
    if (!leaf) {
        // The right child has no cell; its number is in the last 4 bytes of the 12-byte interior
        // header. It takes the keys above the last cell, up to this page's own upper limit.
        const std::uint32_t right = sqliteBe32(page + hdr + 8);
        if (!pageInFile(right, facts)) {
            r.finding = at(number) + QStringLiteral("right child page %1 is not in the file").arg(right);
            return r;
        }
        r.children.push_back({right, separator, place.high});
    }
    return r;
}

// rest counts the bytes of the value from this page on. With 4096 usable bytes a page holds 4092:
// a rest of 5000 needs a next page with 908 left, and there the link must be 0.
QString vdxSqliteCheckOverflowPage(const unsigned char *page, std::uint32_t number, const TvdxSqliteFileFacts &facts,
                                   std::int64_t rest, TvdxSqliteOverflowStart &next)
{
    const std::uint32_t link = sqliteBe32(page);
    const std::int64_t here = facts.usable - 4;
    next = {};
    if (rest > here) {
        // Page 0 is never in the file, so a list that ends before its value does is reported here
        // too.
        if (!pageInFile(link, facts))
            return at(number) + QStringLiteral("overflow page %1 after it is not in the file").arg(link);
        next = {link, rest - here};
    } else if (link != 0) {
        return at(number) + QStringLiteral("the overflow list goes on to page %1 past the end of its value").arg(link);
    }
    return QString();
}

// Reads only the structure, without comparing keys or accounting for bytes. Children are added to
// what the vector already holds, and some may have been added before a false return. A leaf gives
// true and adds none.
bool vdxSqliteChildPages(const unsigned char *page, std::uint32_t number, const TvdxSqliteFileFacts &facts,
                         TvdxSqlitePageKind &kind, std::vector<std::uint32_t> &children)
{
    const std::uint32_t hdr = number == 1 ? 100 : 0;
    kind = kindOf(page[hdr]);
    if (kind == TvdxSqlitePageKind::None)
        return false;
    if (isLeaf(kind))
        return true;
    const std::uint32_t cells = sqliteBe16(page + hdr + 3);
    const std::uint32_t pointers = hdr + 12;
    if (pointers + 2 * cells > std::uint32_t(facts.usable))
        return false;
    // Goes one step past the cells: the last round takes the right child from the header.
    for (std::uint32_t i = 0; i <= cells; ++i) {
        std::uint32_t child;
        if (i < cells) {
            const std::uint32_t pc = sqliteBe16(page + pointers + 2 * i);
            // A cell must begin after the pointer array and have room for its 4-byte child number,
            // which is all that is read of it.
            if (pc < pointers + 2 * cells || pc + 4 > std::uint32_t(facts.usable))
                return false;
            child = sqliteBe32(page + pc);
        } else {
            child = sqliteBe32(page + hdr + 8);
        }
        if (!pageInFile(child, facts))
            return false;
        children.push_back(child);
    }
    return true;
}
