/*
 * Encodes text as a PDF417 symbol and draws it into a module matrix. Changing the text or an
 * encoding property reruns the whole chain in encode: text to bytes, bytes to typed segments,
 * segments to codewords, then symbol size, padding and check words, and last the rows of modules.
 * The steps share m_codewords and the write position m_cwPtr, so their order is fixed. A failure
 * inside the compaction steps is caught in encode and becomes the error text, while sizing and
 * layout still run.
 */
#include "barcode/vdxBarcodePDF417.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vdxPdf417 {
// The first index is the cluster, which is the row number modulo 3, and the second the codeword.
// The coefficients below are indexed by error-correction level and hold 2 << level entries for
// each.
extern const std::uint32_t Pdf417Patterns[3][929];
extern const int *const Pdf417Coefficients[9];
} // namespace vdxPdf417

namespace {

using namespace vdxPdf417;

// Start and stop patterns, first module in the highest bit.
constexpr std::uint32_t patternBits(const char *modules)
{
    std::uint32_t v = 0;
    for (; *modules; ++modules)
        v = (v << 1) | (*modules == '1' ? 1 : 0);
    return v;
}
constexpr std::uint32_t StartPattern = patternBits("11111111010101000"); // 17 modules
constexpr std::uint32_t StopPattern = patternBits("111111101000101001"); // 18 modules
const int MaxBytes = 5420;
// Highest index that put fills. Index 0 is reserved for the length word, so data starts at 1.
const int LastPosition = 926;

// Failures of one encoding; the message becomes the error text.
struct PDF417EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void tooBig() { throw PDF417EncodeError("The text is too big."); }

bool pdfIsDigit(char c) { return c >= '0' && c <= '9'; }

bool isTextByte(unsigned char b) { return (b >= 32 && b <= 126) || b == 9 || b == 10 || b == 13; }

// Text compaction sub-modes and the value of a byte in each (-1: absent).
enum SubMode { Alpha, Lower, Mixed, Punct };

// Values 0 to 28 stand for characters. A sub-mode's unused values serve textCompaction as
// switches, and their meaning depends on the current sub-mode: 27 goes to Lower from Alpha or
// Mixed, but in Lower it shifts a single character to Alpha.
struct TextTable {
    signed char value[4][256];
    TextTable()
    {
        for (auto &m : value)
            std::fill(std::begin(m), std::end(m), -1);
        for (int c = 0; c < 26; ++c) {
            value[Alpha]['A' + c] = char(c);
            value[Lower]['a' + c] = char(c);
        }
        value[Alpha][' '] = value[Lower][' '] = value[Mixed][' '] = 26;
        // The position in the string is the value, so the order of these characters must not
        // change. Characters such as the comma are in both strings.
        const char mixed[] = "0123456789&\r\t,:#-.$/+%*=^";
        for (int i = 0; mixed[i]; ++i)
            value[Mixed][(unsigned char)mixed[i]] = char(i);
        const char punct[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
        for (int i = 0; punct[i]; ++i)
            value[Punct][(unsigned char)punct[i]] = char(i);
    }
    bool in(int mode, unsigned char b) const { return value[mode][b] >= 0; }
};

const TextTable &textTable()
{
    // Built on the first call and shared by all objects afterwards.
    static const TextTable t;
    return t;
}

} // namespace

TvdxBarcodePDF417::TvdxBarcodePDF417()
{
    // The pixel sizes must be set before encode, because the choice of columns uses their ratio.
    m_pixelWidth = 2;
    m_pixelHeight = 8;
    m_quietZone = 0;
    encode();
}

void TvdxBarcodePDF417::SetText(const QString &value)
{
    if (value == m_text)
        return;
    m_text = value;
    encode();
}

void TvdxBarcodePDF417::Assign(const TvdxBarcode2DBase &source)
{
    // The base part is copied for a source of another class too; the PDF417 settings are taken
    // over when the source has them.
    TvdxBarcode2DBase::Assign(source);
    auto *s = dynamic_cast<const TvdxBarcodePDF417 *>(&source);
    if (s && s != this) {
        m_aspectRatio = s->m_aspectRatio;
        m_columns = s->m_columns;
        m_rows = s->m_rows;
        m_codePage = s->m_codePage;
        m_compactionMode = s->m_compactionMode;
        m_errorCorrection = s->m_errorCorrection;
    }
    // The copied text is encoded at once, so that symbol and text agree.
    encode();
}

void TvdxBarcodePDF417::SetAspectRatio(double value)
{
    if (value != m_aspectRatio) {
        m_aspectRatio = value;
        encode();
    }
}

void TvdxBarcodePDF417::SetColumns(int value)
{
    if (value != m_columns) {
        m_columns = value;
        encode();
    }
}

void TvdxBarcodePDF417::SetRows(int value)
{
    if (value != m_rows) {
        m_rows = value;
        encode();
    }
}

void TvdxBarcodePDF417::SetErrorCorrection(PDF417ErrorCorrection value)
{
    if (value != m_errorCorrection) {
        m_errorCorrection = value;
        encode();
    }
}

void TvdxBarcodePDF417::SetCodePage(int value)
{
    if (value != m_codePage) {
        m_codePage = value;
        encode();
    }
}

void TvdxBarcodePDF417::SetCompactionMode(PDF417CompactionMode value)
{
    if (value != m_compactionMode) {
        m_compactionMode = value;
        encode();
    }
}

// Appends one codeword. The compaction methods estimate their need beforehand, but this check is
// what keeps the index within LastPosition.
void TvdxBarcodePDF417::put(int codeword)
{
    if (m_cwPtr >= LastPosition + 1)
        tooBig();
    m_codewords[std::size_t(m_cwPtr++)] = codeword;
}

// Rebuilds the symbol from the text and the settings. Codewords written before a failure stay, and
// the remaining steps run on them, so a matrix exists even when there is an error text.
void TvdxBarcodePDF417::encode()
{
    if (m_codePage == CP_UTF8)
        m_bytes = m_text.toUtf8();
    else {
        bool ok = true;
        m_bytes = m_codePage == 0 ? EncodeAnsi(m_text) : EncodeCodePage(m_text, m_codePage, &ok);
        if (!ok)
            m_bytes = EncodeAnsi(m_text); // a code page unknown here: the ANSI one
    }
    // Sizing overwrites these two, so each run starts again from the requested values and not from
    // the last result.
    m_codeColumns = m_columns;
    m_height = m_rows;
    std::fill(m_codewords.begin(), m_codewords.end(), 0);
    m_cwPtr = 1;
    m_errorText.clear();
    try {
        if (m_bytes.isEmpty())
            throw PDF417EncodeError("Text cannot be null.");
        if (m_bytes.size() > MaxBytes)
            tooBig();
        TSegmentList list;
        const int n = int(m_bytes.size());
        switch (m_compactionMode) {
        case PDF417CompactionMode::AutoCompaction: Segmentate(m_bytes, list); break;
        case PDF417CompactionMode::TextComp: list.Add('T', 0, n); break;
        case PDF417CompactionMode::Numeric:
            if (!std::all_of(m_bytes.begin(), m_bytes.end(), pdfIsDigit))
                throw PDF417EncodeError("Numeric compaction takes digits only.");
            list.Add('N', 0, n);
            break;
        case PDF417CompactionMode::Binary: list.Add('B', 0, n); break;
        }
        assemble(list);
    } catch (const PDF417EncodeError &e) {
        m_errorText = QString::fromUtf8(e.what());
    }
    // m_cwPtr counts the length word as well. Word 0 is set again after padding.
    m_codewords[0] = m_lenCodewords = m_cwPtr;
    chooseSizeAndPad();
    layout();
}

// Cuts the bytes into numeric, text and byte segments, then merges short ones, since each change
// of mode costs a codeword. Runs of 13 or more digits become 'N' and are never merged; shorter
// digit runs count as text. The merging passes depend on their order: what the text passes leave
// over is offered to the byte runs.
void TvdxBarcodePDF417::Segmentate(const QByteArray &bytes, TSegmentList &list)
{
    const int n = int(bytes.size());
    auto isText = [&](int i) { return isTextByte((unsigned char)bytes[i]); };
    auto split = [&](int a, int b) {
        while (a < b) {
            const bool text = isText(a);
            int e = a + 1;
            while (e < b && isText(e) == text)
                ++e;
            list.Add(text ? 'T' : 'B', a, e);
            a = e;
        }
    };
    int start = 0;
    for (int i = 0; i < n;) {
        if (!pdfIsDigit(bytes[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && pdfIsDigit(bytes[j]))
            ++j;
        if (j - i >= 13) {
            split(start, i);
            list.Add('N', i, j);
            start = j;
        }
        i = j;
    }
    split(start, n);

    // The kept segment retains its type and takes over the other's range. The two must be
    // neighbours, or the union would cover bytes of a third segment. Indices after the removed one
    // move down, which is why each pass starts again after a merge.
    auto mergeInto = [&](int keep, int gone) {
        Segment *k = list.Get(keep), *g = list.Get(gone);
        k->_start = std::min(k->_start, g->_start);
        k->_end = std::max(k->_end, g->_end);
        list.Remove(gone);
    };
    // A lone byte between text runs joins them.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 1; i + 1 < list.Size() && !changed; ++i) {
            Segment *p = list.Get(i - 1), *s = list.Get(i), *q = list.Get(i + 1);
            if (s->_type == 'B' && s->Length() == 1 && p->_type == 'T' && q->_type == 'T' &&
                p->Length() + q->Length() >= 3) {
                // The first call removes the byte at i, so the following text run moves to i and
                // the same call takes it in: "ab", one byte and "c" become one text segment of
                // length 4.
                mergeInto(i - 1, i);
                mergeInto(i - 1, i);
                changed = true;
            }
        }
    }
    // Long text runs swallow short neighbours.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < list.Size() && !changed; ++i) {
            Segment *s = list.Get(i);
            if (s->_type != 'T' || s->Length() < 5)
                continue;
            auto absorbable = [](const Segment *o) {
                return o && (o->_type == 'T' || (o->_type == 'B' && o->Length() == 1));
            };
            // The neighbour may be missing at either end of the list; absorbable tests for null
            // for that reason. A single byte inside text is later written with a byte shift.
            if (absorbable(list.Get(i - 1))) {
                mergeInto(i, i - 1);
                changed = true;
            } else if (absorbable(list.Get(i + 1))) {
                mergeInto(i, i + 1);
                changed = true;
            }
        }
    }
    // Byte runs swallow short text and other byte runs.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < list.Size() && !changed; ++i) {
            Segment *s = list.Get(i);
            if (s->_type != 'B')
                continue;
            auto absorbable = [](const Segment *o) {
                return o && (o->_type == 'B' || (o->_type == 'T' && o->Length() < 5));
            };
            // Text of fewer than 5 bytes is cheaper to carry as bytes than to switch modes twice
            // for. The merge can bring the run next to another one, hence the repetition.
            if (absorbable(list.Get(i - 1))) {
                mergeInto(i, i - 1);
                changed = true;
            } else if (absorbable(list.Get(i + 1))) {
                mergeInto(i, i + 1);
                changed = true;
            }
        }
    }
    if (list.Size() == 1) {
        Segment *s = list.Get(0);
        // Digit runs of 8 to 12 arrive here as text. Eight digits take 4 codewords as numbers with
        // the mode word, but 5 as text; with seven digits both need 4.
        if (s->_type == 'T' && s->Length() >= 8 &&
            std::all_of(bytes.begin() + s->_start, bytes.begin() + s->_end, pdfIsDigit))
            s->_type = 'N';
    }
}

// Writes the mode word and the data of each segment in order. A symbol starts in text mode, so 900
// is needed only when text follows another segment. Byte mode has two words: 924 announces a
// length divisible by 6, 901 any other.
void TvdxBarcodePDF417::assemble(const TSegmentList &list)
{
    for (int k = 0; k < list.Size(); ++k) {
        const Segment *s = list.Get(k);
        switch (s->_type) {
        case 'B':
            put(s->Length() % 6 == 0 ? 924 : 901);
            byteCompaction(s->_start, s->_end);
            break;
        case 'N':
            put(902);
            numericCompaction(s->_start, s->_end);
            break;
        default:
            if (k > 0)
                put(900);
            textCompaction(s->_start, s->_end);
            break;
        }
    }
}

// Six bytes become five base-900 codewords, which works because 256^6 is less than 900^5; the 1 to
// 5 bytes left over take one codeword each. Eight bytes thus give 5 + 2 = 7 codewords.
void TvdxBarcodePDF417::byteCompaction(int start, int end)
{
    const int len = end - start;
    if ((len % 6) + (len / 6) * 5 + m_cwPtr > LastPosition)
        tooBig();
    int p = start;
    for (; p + 6 <= end; p += 6) {
        std::uint64_t v = 0;
        for (int i = 0; i < 6; ++i)
            v = (v << 8) | (unsigned char)m_bytes[p + i];
        int cw[5];
        // Remainders come lowest first, so the array is filled from the back to put the highest
        // codeword first.
        for (int i = 4; i >= 0; --i) {
            cw[i] = int(v % 900);
            v /= 900;
        }
        for (int c : cw)
            put(c);
    }
    for (; p < end; ++p)
        put((unsigned char)m_bytes[p]);
}

// Packs up to 44 digits at a time into at most 15 codewords; a shorter last group of n digits
// takes n / 3 + 1. The leading 1 preserves leading zeros: "0012" becomes 10012, which is 11 * 900
// + 112, so the codewords are 11 and 112.
void TvdxBarcodePDF417::numericCompaction(int start, int end)
{
    const int len = end - start;
    const int rest = len % 44;
    if ((len / 44) * 15 + (rest ? rest / 3 + 1 : 0) + m_cwPtr > LastPosition)
        tooBig();
    for (int p = start; p < end; p += 44) {
        const int n = std::min(44, end - p);
        // "1" and the digits, in base 900 by long division.
        std::vector<int> digits;
        digits.push_back(1);
        for (int i = 0; i < n; ++i)
            digits.push_back(m_bytes[p + i] - '0');
        std::vector<int> out;
        // Each round divides the decimal number by 900. The remainder is the next codeword from
        // the low end, and the quotient, without leading zeros, is the next number.
        while (!(digits.size() == 1 && digits[0] == 0)) {
            std::vector<int> q;
            int rem = 0;
            for (int d : digits) {
                rem = rem * 10 + d;
                if (!q.empty() || rem / 900)
                    q.push_back(rem / 900);
                rem %= 900;
            }
            out.push_back(rem);
            digits = q.empty() ? std::vector<int>{0} : q;
        }
        for (auto it = out.rbegin(); it != out.rend(); ++it)
            put(*it);
    }
}

// Collects values below 30, with switches between sub-modes, and packs two into each codeword as
// first * 30 + second. "Ab1" gives 0, 27, 1, 28, 1 and the filler 29, so the codewords are 27, 58
// and 59. Each segment starts in Alpha.
void TvdxBarcodePDF417::textCompaction(int start, int end)
{
    const TextTable &t = textTable();
    std::vector<int> values;
    int shifts = 0;
    int mode = Alpha;
    auto byteAt = [&](int i) { return (unsigned char)m_bytes[i]; };
    auto isIn = [&](int m, int i) { return i < end && t.in(m, byteAt(i)); };
    for (int i = start; i < end;) {
        const unsigned char b = byteAt(i);
        if (t.in(mode, b)) {
            values.push_back(t.value[mode][b]);
            ++i;
            continue;
        }
        if (!t.in(Alpha, b) && !t.in(Lower, b) && !t.in(Mixed, b) && !t.in(Punct, b)) {
            // The byte shift 913 is a whole codeword and must start on an even index, so an odd
            // list is filled up with 29. In Punct that value also switches back to Alpha, and mode
            // has to follow.
            if (values.size() % 2) {
                values.push_back(29);
                if (mode == Punct)
                    mode = Alpha;
            }
            values.push_back(913);
            values.push_back(b);
            ++shifts;
            ++i;
            continue;
        }
        // True when this byte and the next two can all be Punct. Switching from Alpha then costs
        // 28, 25 and three values, five in all, against six for three single shifts.
        const bool punctAhead = isIn(Punct, i + 1) && isIn(Punct, i + 2);
        switch (mode) {
        case Alpha:
            if (t.in(Lower, b)) {
                values.insert(values.end(), {27, t.value[Lower][b]});
                mode = Lower;
            } else if (t.in(Mixed, b)) {
                values.insert(values.end(), {28, t.value[Mixed][b]});
                mode = Mixed;
            } else if (punctAhead) {
                values.insert(values.end(), {28, 25, t.value[Punct][b]});
                mode = Punct;
            } else
                values.insert(values.end(), {29, t.value[Punct][b]});
            ++i;
            break;
        case Lower:
            if (t.in(Alpha, b)) {
                // Three Alpha characters in a row justify the switch through Mixed (28, 28).
                // Otherwise 27 shifts just this one and the sub-mode stays Lower.
                if (isIn(Alpha, i + 1) && isIn(Alpha, i + 2)) {
                    values.insert(values.end(), {28, 28});
                    mode = Alpha;
                } else
                    values.push_back(27);
                values.push_back(t.value[Alpha][b]);
            } else if (t.in(Mixed, b)) {
                values.insert(values.end(), {28, t.value[Mixed][b]});
                mode = Mixed;
            } else if (punctAhead) {
                values.insert(values.end(), {28, 25, t.value[Punct][b]});
                mode = Punct;
            } else
                values.insert(values.end(), {29, t.value[Punct][b]});
            ++i;
            break;
        case Mixed:
            if (t.in(Lower, b)) {
                values.insert(values.end(), {27, t.value[Lower][b]});
                mode = Lower;
            } else if (t.in(Alpha, b)) {
                values.insert(values.end(), {28, t.value[Alpha][b]});
                mode = Alpha;
            } else if (punctAhead) {
                values.insert(values.end(), {25, t.value[Punct][b]});
                mode = Punct;
            } else
                values.insert(values.end(), {29, t.value[Punct][b]});
            ++i;
            break;
        default: // Punct: back to Alpha, the same byte again
            // The byte is not consumed here: i stays, and the next round handles it from Alpha.
            values.push_back(29);
            mode = Alpha;
            break;
        }
    }
    if (values.size() % 2)
        values.push_back(29);
    if (int(values.size() + std::size_t(shifts)) / 2 + m_cwPtr > LastPosition)
        tooBig();
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        // The marker and its byte go out as two codewords as they are. Ordinary values stay below
        // 30, so 913 cannot be mistaken for one.
        if (values[i] == 913) {
            put(913);
            put(values[i + 1]);
        } else
            put(values[i] * 30 + values[i + 1]);
    }
}

// Settles the error-correction level, columns and rows, fills the free cells with pads and appends
// the check words. The total never exceeds 928 codewords, and limiting len to 926 leaves room for
// the two check words of level 0.
void TvdxBarcodePDF417::chooseSizeAndPad()
{
    int len = std::min(m_lenCodewords, LastPosition);
    // Largest level whose 2 << n check words fit into room: with 28 free words it is 3, since 16
    // fit and 32 do not.
    auto fitLevel = [](int room) {
        for (int n = 8; n >= 1; --n)
            if ((2 << n) <= room)
                return n;
        return 0;
    };
    const int maxErr = fitLevel(928 - len);
    int level;
    // The automatic level grows with the data: 100 codewords get level 3, which is 16 check words.
    // A requested level is cut down in the same way when the symbol lacks room.
    if (m_errorCorrection == PDF417ErrorCorrection::AutoCorr)
        level = len <= 40 ? 2 : len <= 160 ? 3 : len <= 320 ? 4 : 5;
    else
        level = int(m_errorCorrection) - int(PDF417ErrorCorrection::Level0);
    level = std::clamp(level, 0, maxErr);
    int lenErr = 2 << level;
    m_codeColumns = std::clamp(m_codeColumns, 1, 30);
    m_height = std::clamp(m_height, 3, 90);
    int tot;
    if (m_columns != 0 && m_rows != 0) {
        tot = m_codeColumns * m_height;
        // A requested size that is too small grows in columns first, then in rows once 30 columns
        // are reached. With 2 columns, 10 rows and 35 codewords it becomes 4 columns, 40 cells.
        if (tot <= 928 && tot < len + lenErr) {
            tot = len + lenErr;
            m_codeColumns = (tot - 1) / m_height + 1;
            if (m_codeColumns > 30) {
                m_codeColumns = 30;
                m_height = (tot - 1) / 30 + 1;
            }
            tot = m_height * m_codeColumns;
        }
    } else {
        // Reached when columns or rows is 0; both are then computed, and a value given for the
        // other is not used. The clamped ratio is written back to the property.
        m_aspectRatio = std::clamp(m_aspectRatio, 0.001, 1000.0);
        const double ratio = m_aspectRatio;
        const double y = m_pixelWidth == 0 ? 3.0 : double(m_pixelHeight) / m_pixelWidth;
        const double b = 73 * ratio - 4;
        // Positive root of 17 * ratio * c^2 + b * c = (len + lenErr) * y, with 0.5 added for
        // rounding. For ratio 1, y = 4 and 120 codewords it gives 4.16, so 4 columns and 30 rows.
        const double c = (std::sqrt(b * b + 68 * ratio * (len + lenErr) * y) - b) / (34 * ratio) + 0.5;
        m_codeColumns = std::isfinite(c) ? int(std::clamp(c, 1.0, 30.0)) : 1;
        tot = len + lenErr;
        m_height = std::max(3, (tot - 1) / m_codeColumns + 1);
        if (m_height > 90) {
            m_height = 90;
            m_codeColumns = (tot - 1) / 90 + 1;
        }
        tot = m_height * m_codeColumns;
    }
    if (tot > 928) {
        // Rounding up to full rows went past the limit. Both replacement shapes hold exactly 928
        // cells, and the one nearer in width is taken.
        if (m_codeColumns < 22) {
            m_codeColumns = 16;
            m_height = 58;
        } else {
            m_codeColumns = 29;
            m_height = 32;
        }
        tot = 928;
    }
    // Free cells first raise the level and then take pads, so the final level can be above the
    // requested one. With 30 data words and 40 cells, 10 are free: level 2 uses 8 and two pads of
    // 900 follow.
    level = fitLevel(tot - len);
    lenErr = 2 << level;
    m_errorLevel = level;
    while (len < tot - lenErr)
        m_codewords[std::size_t(len++)] = 900;
    // The length word counts itself, the data and the pads, but not the check words.
    m_codewords[0] = len;
    m_dataCodewords = len;

    // Reed-Solomon over GF(929) as a shift register. Its sums are reduced
    // only where one is read: each holds at most one product below 929 * 929
    // per check word, which stays below 2^32.
    const int *coeff = Pdf417Coefficients[level];
    std::uint32_t negated[512], buffers[2][512];
    std::uint32_t *reg = buffers[0], *next = buffers[1];
    const int last = lenErr - 1;
    for (int j = 0; j < lenErr; ++j) {
        // Adding the product with the negated coefficient replaces a subtraction, so the unsigned
        // sums cannot drop below zero.
        negated[j] = std::uint32_t((929 - coeff[j]) % 929);
        reg[j] = 0;
    }
    for (int k = 0; k < len; ++k) {
        const std::uint32_t t1 = (std::uint32_t(m_codewords[std::size_t(k)]) + reg[last] % 929) % 929;
        next[0] = t1 * negated[0];
        for (int j = 1; j < lenErr; ++j)
            next[j] = reg[j - 1] + t1 * negated[j];
        std::swap(reg, next);
    }
    for (int j = 0; j < lenErr; ++j) {
        // The check words are the negated remainder, highest place first. Zero is kept as 0, since
        // 929 is no valid codeword.
        const int e = int(reg[last - j] % 929);
        m_codewords[std::size_t(len + j)] = e ? 929 - e : 0;
    }
    m_lenCodewords = tot;
}

// Draws each row as start pattern, left indicator, data, right indicator and stop pattern. The 69
// modules besides the data are 17 + 17 + 17 + 18.
void TvdxBarcodePDF417::layout()
{
    m_width = 17 * m_codeColumns + 69;
    m_arrOB.SetSize(m_width, m_height);
    const std::size_t rows = std::size_t(m_height);
    const int level = m_errorLevel;
    for (int r = 0; r < m_height; ++r) {
        const int cluster = r % 3;
        const int base = 30 * (r / 3);
        const int a = base + (m_height - 1) / 3;
        const int b = base + (m_height - 1) % 3 + 3 * level;
        const int c = base + m_codeColumns - 1;
        // The indicators tell a reader the row count, level and column count, spread over three
        // consecutive rows. With 10 rows, 4 columns and level 2, row 4 is in cluster 1 with base
        // 30, so left is 36 and right is 33.
        const int left = cluster == 0 ? a : cluster == 1 ? b : c;
        const int right = cluster == 0 ? c : cluster == 1 ? a : b;
        // Module x of row r is cell x * rows + r of the column-major matrix.
        std::uint8_t *at = m_arrOB.Data() + r;
        // Each call moves the pointer on by count columns, so the parts of a row must be written
        // from left to right.
        auto modules = [&](std::uint32_t bits, int count) {
            for (int bit = count - 1; bit >= 0; --bit, at += rows)
                *at = std::uint8_t((bits >> bit) & 1);
        };
        auto codeword = [&](int cw) { modules(Pdf417Patterns[cluster][std::clamp(cw, 0, 928)], 17); };
        modules(StartPattern, 17);
        codeword(left);
        for (int k = 0; k < m_codeColumns; ++k)
            codeword(m_codewords[std::size_t(std::min(r * m_codeColumns + k, 927))]);
        codeword(right);
        modules(StopPattern, 18);
    }
    T2DBooleanArrayToVectorPrimitives([this]() -> const T2DBooleanArray & { return m_arrOB; }, m_width, m_height, 0);
}
