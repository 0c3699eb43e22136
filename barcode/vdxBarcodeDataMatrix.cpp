/*
 * Turns a text into a Data Matrix symbol: bytes, codewords, padding, check codewords, module
 * placement and finally a boolean matrix. The setters that change an input end in encode(), which
 * runs the whole chain, so symbol and options stay in step. encodeBest tries schemes through
 * encodeScheme and returns, beside the codewords, two facts about their end that the size choice
 * and the padding need. A text that does not fit leaves a message, yet the later steps still run
 * and draw a symbol of padding. The field tables and placements are built once and shared by all
 * instances.
 */
#include "barcode/vdxBarcodeDataMatrix.h"

#include "barcode/vdxBarcode.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>

namespace {

// Modules and codewords of one symbol size. Symbol sides are multiples of the region sides plus 2,
// because each region carries its own finder edges; 32x32 holds four regions of 14x14.
struct SizeInfo {
    int rows, cols;         // symbol
    int regionRows, regionCols; // one data region, without its finder edges
    int data;               // data codewords
    int dataPerBlock, eccPerBlock;
};

// Indexed by DatamatrixSymbolSize - 1; in order of capacity.
const SizeInfo Sizes[30] = {
    {10, 10, 8, 8, 3, 3, 5},          {12, 12, 10, 10, 5, 5, 7},      {8, 18, 6, 16, 5, 5, 7},
    {14, 14, 12, 12, 8, 8, 10},       {8, 32, 6, 14, 10, 10, 11},     {16, 16, 14, 14, 12, 12, 12},
    {12, 26, 10, 24, 16, 16, 14},     {18, 18, 16, 16, 18, 18, 14},   {20, 20, 18, 18, 22, 22, 18},
    {12, 36, 10, 16, 22, 22, 18},     {22, 22, 20, 20, 30, 30, 20},   {16, 36, 14, 16, 32, 32, 24},
    {24, 24, 22, 22, 36, 36, 24},     {26, 26, 24, 24, 44, 44, 28},   {16, 48, 14, 22, 49, 49, 28},
    {32, 32, 14, 14, 62, 62, 36},     {36, 36, 16, 16, 86, 86, 42},   {40, 40, 18, 18, 114, 114, 48},
    {44, 44, 20, 20, 144, 144, 56},   {48, 48, 22, 22, 174, 174, 68}, {52, 52, 24, 24, 204, 102, 42},
    {64, 64, 14, 14, 280, 140, 56},   {72, 72, 16, 16, 368, 92, 36},  {80, 80, 18, 18, 456, 114, 48},
    {88, 88, 20, 20, 576, 144, 56},   {96, 96, 22, 22, 696, 174, 68}, {104, 104, 24, 24, 816, 136, 56},
    {120, 120, 18, 18, 1050, 175, 68}, {132, 132, 20, 20, 1304, 163, 62}, {144, 144, 22, 22, 1558, 156, 62},
};
// Must equal the data count of the last entry in Sizes: encode() uses it as the capacity for its
// first attempt.
const int MaxData = 1558;

// Needs a concrete size from 1 to 30; AutoSize has no entry, so encode() settles on a size before
// the table is read.
const SizeInfo &sizeOf(DatamatrixSymbolSize s) { return Sizes[int(s) - 1]; }

// Stays inside encode(), which catches it and turns it into the error text.
struct DataMatrixEncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// GF(256) over x^8+x^5+x^3+x^2+1 and the generator polynomials of the
// block sizes in use.
struct Field {
    // Sums of two logs need no modulo; from ZeroLog on, zeros: the log
    // given to a zero coefficient.
    static constexpr int ZeroLog = 512;
    // Two logs add up to at most 508, within the filled part. ZeroLog plus a log reaches at most
    // 766, within the zeros, so a product with a zero coefficient comes out as 0 without a test.
    int exp[1024] = {};
    int log[256];
    std::array<std::vector<int>, 69> gen;
    // Logs of gen[n] after its leading 1.
    std::array<std::vector<int>, 69> genLog;
    Field()
    {
        // Walks through the powers of 2 in the field. A value that overflows eight bits is reduced
        // at once: 128 doubles to 256, and 256 ^ 0x12D gives 45.
        int v = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = v;
            log[v] = i;
            v <<= 1;
            if (v & 0x100)
                v ^= 0x12D;
        }
        exp[510] = exp[0];
        exp[511] = exp[1];
        // Zero has no logarithm; the entry is just defined, and users of log test for zero first.
        log[0] = 0;
        // Has to contain every eccPerBlock value of Sizes. For a count that is absent here genLog
        // stays empty, and encode() would read past it.
        for (int n : {5, 7, 10, 11, 12, 14, 18, 20, 24, 28, 36, 42, 48, 56, 62, 68}) {
            std::vector<int> g{1}; // leading coefficient first
            // Multiplies g by (x + 2^i) in each round. After i = 1 it is {1, 2}, after i = 2 it is
            // {1, 6, 8}: 4 ^ 2 = 6 and 2 * 4 = 8.
            for (int i = 1; i <= n; ++i) {
                std::vector<int> next(g.size() + 1, 0);
                for (std::size_t k = 0; k < g.size(); ++k) {
                    next[k] ^= g[k];
                    next[k + 1] ^= mul(g[k], exp[i]);
                }
                g = next;
            }
            gen[std::size_t(n)] = g;
            for (std::size_t k = 1; k < g.size(); ++k)
                genLog[std::size_t(n)].push_back(g[k] ? log[g[k]] : ZeroLog);
        }
    }
    int mul(int a, int b) const { return a && b ? exp[log[a] + log[b]] : 0; }
};

// Built on first use; the initialisation of a local static is thread-safe, and the object is
// read-only afterwards.
const Field &field()
{
    static const Field f;
    return f;
}

bool dmIsDigit(int b) { return b >= '0' && b <= '9'; }

// One byte as ASCII codewords, no digit pairs.
void asciiSingle(std::vector<std::uint8_t> &out, int b)
{
    // Bytes from 128 on take two codewords, the upper shift 235 and then the lower seven bits plus
    // 1. 'A' (65) gives 66, while 200 gives 235 and 73.
    if (b >= 128) {
        out.push_back(235);
        b -= 128;
    }
    out.push_back(std::uint8_t(b + 1));
}

// Encodes the half-open range from..to. Two digits share one codeword, 130 plus their number, so
// "123" becomes 142 for "12" and 52 for the single "3".
void asciiRun(const QByteArray &bytes, int from, int to, std::vector<std::uint8_t> &out)
{
    for (int i = from; i < to;) {
        const int b = (unsigned char)bytes[i];
        if (i + 1 < to && dmIsDigit(b) && dmIsDigit((unsigned char)bytes[i + 1])) {
            out.push_back(std::uint8_t(130 + (b - '0') * 10 + (bytes[i + 1] - '0')));
            i += 2;
        } else {
            asciiSingle(out, b);
            ++i;
        }
    }
}

// C40 and Text values of one byte.
void c40Values(int b, bool text, std::vector<int> &v)
{
    // The pair 1, 30 is the upper shift, followed by the values of the byte less 128. One byte
    // therefore yields one to four values, which is why triples need not end at a byte boundary.
    if (b >= 128) {
        v.insert(v.end(), {1, 30});
        b -= 128;
    }
    auto lower = [](int c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](int c) { return c >= 'A' && c <= 'Z'; };
    // A single value belongs to the basic set. In a pair the first value, 0 to 2, selects a shift
    // set: 'a' gives 14 in Text but 2, 1 in C40. The final branch is left with 123 to 127, which
    // map to 27 to 31.
    if (b == ' ')
        v.push_back(3);
    else if (dmIsDigit(b))
        v.push_back(b - '0' + 4);
    else if (!text && upper(b))
        v.push_back(b - 'A' + 14);
    else if (text && lower(b))
        v.push_back(b - 'a' + 14);
    else if (b < 32)
        v.insert(v.end(), {0, b});
    else if (b <= 47)
        v.insert(v.end(), {1, b - 33});
    else if (b <= 64)
        v.insert(v.end(), {1, b - 58 + 15});
    else if (b >= 91 && b <= 95)
        v.insert(v.end(), {1, b - 91 + 22});
    else if (b == 96)
        v.insert(v.end(), {2, 0});
    else if (text && upper(b))
        v.insert(v.end(), {2, b - 'A' + 1});
    else if (!text && lower(b))
        v.insert(v.end(), {2, b - 'a' + 1});
    else
        v.insert(v.end(), {2, b - 123 + 27});
}

// Packs three values of 0 to 39 into two codewords. 14, 15, 16 ("ABC" in C40) make 22400 + 600 +
// 16 + 1 = 23017, stored as 89 and 233. The largest sum is 64000, so the high byte never exceeds
// 250. One or two values left over are ignored; callers have to deal with them.
void packTriples(const std::vector<int> &v, std::size_t count, std::vector<std::uint8_t> &out)
{
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const int x = 1600 * v[i] + 40 * v[i + 1] + v[i + 2] + 1;
        out.push_back(std::uint8_t(x / 256));
        out.push_back(std::uint8_t(x % 256));
    }
}

// -1 marks a byte outside the X12 set; encodeScheme uses it to find where a run ends.
int x12Value(int b)
{
    if (b == 13)
        return 0;
    if (b == '*')
        return 1;
    if (b == '>')
        return 2;
    if (b == ' ')
        return 3;
    if (dmIsDigit(b))
        return b - '0' + 4;
    if (b >= 'A' && b <= 'Z')
        return b - 'A' + 14;
    return -1;
}

} // namespace

// Encodes right away so that the used size, the placement pointer and the matrix are set before
// anyone asks for them.
TvdxBarcodeDataMatrix::TvdxBarcodeDataMatrix()
{
    m_pixelWidth = m_pixelHeight = 4;
    m_quietZone = 0;
    encode();
}

// Goes by the size the last encode() settled on, not by the size requested.
int TvdxBarcodeDataMatrix::DataCodewords() const { return sizeOf(m_usedSize).data; }

void TvdxBarcodeDataMatrix::SetText(const QString &value)
{
    if (value == m_text)
        return;
    m_text = value;
    encode();
}

void TvdxBarcodeDataMatrix::Assign(const TvdxBarcode2DBase &source)
{
    TvdxBarcode2DBase::Assign(source);
    // A source of another barcode kind leaves these four options as they are.
    if (auto *s = dynamic_cast<const TvdxBarcodeDataMatrix *>(&source); s && s != this) {
        m_symbolSize = s->m_symbolSize;
        m_encoding = s->m_encoding;
        m_codePage = s->m_codePage;
        m_gs1Rule = s->m_gs1Rule;
    }
    // The copied text is encoded at once, so that symbol and text agree.
    encode();
}

void TvdxBarcodeDataMatrix::SetSymbolSize(DatamatrixSymbolSize value)
{
    m_symbolSize = value;
    encode();
}

void TvdxBarcodeDataMatrix::SetEncoding(DatamatrixEncoding value)
{
    m_encoding = value;
    encode();
}

void TvdxBarcodeDataMatrix::SetCodePage(int value)
{
    m_codePage = value;
    encode();
}

void TvdxBarcodeDataMatrix::SetGS1Rule(bool value)
{
    if (value != m_gs1Rule) {
        m_gs1Rule = value;
        encode();
    }
}

// The order matters: the GS1 conversion works on encoded bytes, and the "&1;" marks are replaced
// last so that marks in the converted text are covered too.
QByteArray TvdxBarcodeDataMatrix::PreparedBytes(bool *gs1Failed) const
{
    QByteArray b;
    if (m_codePage == CP_UTF8)
        b = m_text.toUtf8();
    else {
        bool ok = true;
        b = m_codePage == 0 ? EncodeAnsi(m_text) : EncodeCodePage(m_text, m_codePage, &ok);
        if (!ok)
            b = EncodeAnsi(m_text); // a code page unknown here: the ANSI one
    }
    if (gs1Failed)
        *gs1Failed = false;
    // An empty result from a non-empty text counts as failure. The empty bytes are still returned,
    // so encode() goes on to draw a symbol of padding beside its message.
    if (m_gs1Rule) {
        const QByteArray g = TvdxBarcode::ConvertGS1(b);
        if (g.isEmpty() && !b.isEmpty() && gs1Failed)
            *gs1Failed = true;
        b = g;
    }
    // A leading mark becomes 232, which encode() looks for in the first byte and emits as a
    // codeword of its own. Marks further on become the separator 0x1D and are encoded like other
    // data.
    if (b.startsWith("&1;"))
        b = char(232) + b.mid(3);
    b.replace("&1;", "\x1d");
    return b;
}

// Encodes the bytes from "from" to the end, latches included. endsAscii tells whether the reader
// is back in ASCII afterwards, and edifactTail is the index in out of a closing EDIFACT group, or
// -1. On false, out may hold a partial result and must not be used.
bool TvdxBarcodeDataMatrix::encodeScheme(DatamatrixEncoding scheme, const QByteArray &bytes, int from, int capacity,
                                         std::vector<std::uint8_t> &out, bool &endsAscii, int &edifactTail) const
{
    out.clear();
    edifactTail = -1;
    const int n = int(bytes.size());
    auto byteAt = [&](int i) { return int((unsigned char)bytes[i]); };
    switch (scheme) {
    case DatamatrixEncoding::Auto:
    case DatamatrixEncoding::Ascii:
        asciiRun(bytes, from, n, out);
        endsAscii = true;
        break;
    case DatamatrixEncoding::C40:
    case DatamatrixEncoding::Txt: {
        const bool text = scheme == DatamatrixEncoding::Txt;
        out.push_back(text ? 239 : 230);
        std::vector<int> v;
        // Only triples that end on a byte boundary count, since the remainder has to restart in
        // ASCII with a whole byte. "ABCD" in C40 packs "ABC" and gives 230, 89, 233, 254, 69.
        std::size_t whole = 0; // values up to the last complete triple
        int wholeEnd = from;   // input consumed by them
        for (int i = from; i < n; ++i) {
            c40Values(byteAt(i), text, v);
            if (v.size() % 3 == 0) {
                whole = v.size();
                wholeEnd = i + 1;
            }
        }
        // Leaves early when latch and triples alone are too long; the unlatch and the ASCII rest
        // are covered by the check at the end.
        if (int(whole / 3) * 2 > capacity - 1)
            return false;
        packTriples(v, whole, out);
        // 254 returns to ASCII for the remaining bytes. Without a remainder no unlatch is written,
        // and encode() adds one only if padding follows.
        if (wholeEnd < n) {
            out.push_back(254);
            asciiRun(bytes, wholeEnd, n, out);
            endsAscii = true;
        } else
            endsAscii = false;
        break;
    }
    case DatamatrixEncoding::Base256: {
        const int len = n - from;
        // Besides the data there is the latch and one length codeword, or two from 250 bytes on.
        if (len + (len < 250 ? 2 : 3) > capacity)
            return false;
        out.push_back(231);
        // "from" is also the number of codewords before the latch, because the sole byte ever
        // skipped is the FNC1 mark, itself one codeword. The position must be right, as the
        // masking below depends on it.
        const int first = from > 0 ? from + 1 : 1; // 1-based position of the latch
        std::vector<int> raw;
        if (len < 250)
            raw.push_back(len);
        else
            raw.insert(raw.end(), {len / 250 + 249, len % 250});
        for (int i = from; i < n; ++i)
            raw.push_back(byteAt(i));
        // Masks length and data by their 1-based position in the symbol. A length of 3 at position
        // 2 becomes 3 + 298 % 255 + 1 = 47.
        for (std::size_t k = 0; k < raw.size(); ++k) {
            const int p = first + 1 + int(k);
            out.push_back(std::uint8_t((raw[k] + ((149 * p) % 255) + 1) % 256));
        }
        // The length ends the scheme: the reader is back in ASCII.
        endsAscii = true;
        break;
    }
    case DatamatrixEncoding::X12: {
        for (int i = from; i < n;) {
            if (x12Value(byteAt(i)) < 0) {
                asciiSingle(out, byteAt(i++));
                continue;
            }
            int j = i;
            while (j < n && x12Value(byteAt(j)) >= 0)
                ++j;
            const int run = j - i;
            // Six characters break even: latch, four codewords and unlatch equal six ASCII
            // codewords. Shorter runs stay ASCII, and a run of 8 packs 6 and leaves 2.
            const int packed = run < 6 ? 0 : run - run % 3;
            if (packed) {
                out.push_back(238);
                std::vector<int> v;
                for (int k = i; k < i + packed; ++k)
                    v.push_back(x12Value(byteAt(k)));
                packTriples(v, v.size(), out);
                out.push_back(254);
            }
            for (int k = i + packed; k < j; ++k)
                asciiSingle(out, byteAt(k));
            i = j;
        }
        endsAscii = true;
        break;
    }
    case DatamatrixEncoding::Edifact: {
        auto isEdifact = [](int b) { return b >= 32 && b <= 94; };
        for (int i = from; i < n;) {
            if (!isEdifact(byteAt(i))) {
                asciiSingle(out, byteAt(i++));
                // ASCII codewords now follow the last group, so its distance to the end of the
                // symbol no longer matters.
                edifactTail = -1;
                continue;
            }
            out.push_back(240);
            std::vector<int> v;
            // Keeps the low six bits: 'A' becomes 1, '^' becomes 30. The accepted range stops at
            // 94 so that 31 stays free for the unlatch.
            while (i < n && isEdifact(byteAt(i)))
                v.push_back(byteAt(i++) % 64);
            v.push_back(31); // unlatch
            // Four 6-bit values fill three codewords: 1, 2, 3, 31 become 4, 32, 223. A short last
            // group writes just the codewords its bits reach, one for a single value, two for two.
            for (std::size_t g = 0; g < v.size(); g += 4) {
                edifactTail = int(out.size());
                const std::size_t k = std::min<std::size_t>(4, v.size() - g);
                std::uint32_t bits = 0;
                for (std::size_t q = 0; q < 4; ++q)
                    bits = (bits << 6) | std::uint32_t(q < k ? v[g + q] : 0);
                const std::size_t bytesOut = (6 * k + 7) / 8;
                for (std::size_t q = 0; q < bytesOut; ++q)
                    out.push_back(std::uint8_t(bits >> (16 - 8 * q)));
            }
        }
        // The unlatch ends the scheme: the reader is back in ASCII.
        endsAscii = true;
        break;
    }
    }
    // Final check for all schemes; the earlier ones merely save work.
    return int(out.size()) <= capacity;
}

bool TvdxBarcodeDataMatrix::encodeBest(const QByteArray &bytes, int from, int capacity, std::vector<std::uint8_t> &out,
                                       bool &endsAscii, int &edifactTail) const
{
    if (m_encoding != DatamatrixEncoding::Auto)
        return encodeScheme(m_encoding, bytes, from, capacity, out, endsAscii, edifactTail);
    using E = DatamatrixEncoding;
    bool found = false;
    std::vector<std::uint8_t> trial;
    // The comparison is strict, so on equal length the earlier scheme stays and ASCII wins ties.
    // The swap leaves old data in trial, which encodeScheme clears on its next call.
    for (E e : {E::Ascii, E::Txt, E::C40, E::Base256, E::X12, E::Edifact}) {
        bool ascii = true;
        int tail = -1;
        if (encodeScheme(e, bytes, from, capacity, trial, ascii, tail) && (!found || trial.size() < out.size())) {
            std::swap(out, trial);
            endsAscii = ascii;
            edifactTail = tail;
            found = true;
        }
    }
    return found;
}

// Rebuilds everything from the current text and options. The steps depend on each other: the size
// fixes the padding, the check codewords cover the padding, and draw() needs the placement pointer
// from place().
void TvdxBarcodeDataMatrix::encode()
{
    // Reset first, because the steps after the catch read the used size and the codewords even
    // when encoding failed.
    m_errorText.clear();
    m_codewords.clear();
    m_usedSize = DatamatrixSymbolSize::Size10x10;
    try {
        bool gs1Failed = false;
        const QByteArray bytes = PreparedBytes(&gs1Failed);
        if (gs1Failed)
            m_errorText = QStringLiteral("The text is not a valid GS1 element string.");
        // A leading FNC1 takes one codeword ahead of the body, hence the start index and the
        // reduced capacities below.
        const int fnc1 = !bytes.isEmpty() && (unsigned char)bytes[0] == 232 ? 1 : 0;
        std::vector<std::uint8_t> body;
        bool endsAscii = true;
        int tail = -1;
        // Readers take an EDIFACT group that starts two or fewer codewords
        // before the end of the symbol as ASCII: such a last group needs room.
        auto fits = [&](const SizeInfo &z) {
            // Forced EDIFACT turns "AAAA" into five codewords with the last group at index 4. Both
            // sizes with 5 data codewords leave it only one, so the automatic choice moves on to
            // 14x14 with 8.
            return z.data >= int(body.size()) + fnc1 && (tail < 0 || z.data - (tail + fnc1) > 2);
        };
        if (!encodeBest(bytes, fnc1, MaxData - fnc1, body, endsAscii, tail))
            throw DataMatrixEncodeError("The text is too big.");
        if (m_symbolSize == DatamatrixSymbolSize::AutoSize) {
            int s = 1;
            // The table rises in capacity, so the first fit is the smallest. Where capacities are
            // equal the square size stands first and is taken.
            while (s <= 30 && !fits(Sizes[s - 1]))
                ++s;
            if (s > 30)
                throw DataMatrixEncodeError("The text is too big.");
            m_usedSize = DatamatrixSymbolSize(s);
        } else {
            m_usedSize = m_symbolSize;
            // Encodes again against the requested size: the first pass only proved that the text
            // fits the largest symbol.
            if (!encodeBest(bytes, fnc1, sizeOf(m_usedSize).data - fnc1, body, endsAscii, tail) ||
                !fits(sizeOf(m_usedSize)))
                throw DataMatrixEncodeError(" The text is too big.");
        }
        m_isLastEncodingAscii = endsAscii;
        if (fnc1)
            m_codewords.push_back(232);
        m_codewords.insert(m_codewords.end(), body.begin(), body.end());
    } catch (const DataMatrixEncodeError &e) {
        m_errorText = QString::fromUtf8(e.what());
        m_codewords.clear();
    }
    // From here on failed texts take the same path; their empty codeword list is filled up with
    // padding.
    const SizeInfo &z = sizeOf(m_usedSize);
    m_height = z.rows;
    m_width = z.cols;
    // Padding: an unlatch back to ASCII, then the randomized pad sequence.
    if (int(m_codewords.size()) < z.data && !m_isLastEncodingAscii && !m_codewords.empty() &&
        m_codewords.back() != 254)
        m_codewords.push_back(254);
    m_isLastEncodingAscii = true;
    // The first pad is a plain 129; the later ones vary with their 1-based position. An empty
    // 10x10 symbol holds 129, then 129 + 45 + 1 = 175, then 324 - 254 = 70.
    for (bool first = true; int(m_codewords.size()) < z.data; first = false) {
        if (first)
            m_codewords.push_back(129);
        else {
            const int p = int(m_codewords.size()) + 1;
            int v = 129 + ((149 * p) % 253) + 1;
            if (v > 254)
                v -= 254;
            m_codewords.push_back(std::uint8_t(v));
        }
    }
    // Reed-Solomon, blocks interleaved.
    const Field &f = field();
    // The + 2 matters for 144x144 alone: 1560 / 156 = 10 blocks, of which the last two carry 155
    // data codewords instead of 156. For the other sizes the division drops it.
    const int blocks = (z.data + 2) / z.dataPerBlock;
    m_codewords.resize(std::size_t(z.data + blocks * z.eccPerBlock), 0);
    const int *gl = f.genLog[std::size_t(z.eccPerBlock)].data();
    const int n = z.eccPerBlock;
    // Has room for 68, the largest eccPerBlock in Sizes; a bigger count there needs a bigger
    // array.
    int ecc[68];
    for (int k = 0; k < blocks; ++k) {
        std::fill(ecc, ecc + n, 0);
        // Block k owns every blocks-th codeword from k on, so neighbouring codewords fall into
        // different blocks when there are several.
        for (int d = k; d < z.data; d += blocks) {
            // Polynomial division as a shift register: ecc holds the running remainder, and m is
            // the factor by which the generator is added.
            const int m = m_codewords[std::size_t(d)] ^ ecc[0];
            // A zero factor only shifts the register; it has no logarithm to offset the table by.
            if (m == 0) {
                std::copy(ecc + 1, ecc + n, ecc);
                ecc[n - 1] = 0;
                continue;
            }
            // With the pointer moved by log m, e[gl[j]] is m times a generator coefficient, in one
            // lookup.
            const int *e = f.exp + f.log[m];
            for (int j = 0; j + 1 < n; ++j)
                ecc[j] = ecc[j + 1] ^ e[gl[j]];
            ecc[n - 1] = e[gl[n - 1]];
        }
        // Readers expect the check codewords of 144x144 turned by two blocks.
        const int slot = z.rows == 144 ? (k + 2) % blocks : k;
        for (int j = 0; j < z.eccPerBlock; ++j)
            m_codewords[std::size_t(z.data + slot + j * blocks)] = std::uint8_t(ecc[j]);
    }
    // The placement runs over the data regions joined without their finder edges: 32x32 gives 2 by
    // 2 regions and a 28x28 area.
    const int vRegions = z.rows / (z.regionRows + 2), hRegions = z.cols / (z.regionCols + 2);
    place(vRegions * z.regionRows, hRegions * z.regionCols);
    draw();
}

namespace {

// Bit positions of the data region: 8 * codeword + bit - 1, 1 for a fixed
// dark module, 0 for a fixed light one.
TInts dataMatrixPlacement(int nrow, int ncol)
{
    // 0 doubles as "not yet placed". Codewords count from 1, so their smallest entry is 8 and
    // cannot be mistaken for 0 or the fixed 1.
    TInts placement(std::size_t(nrow) * std::size_t(ncol), 0);
    auto at = [&](int r, int c) -> int & { return placement[std::size_t(r) * std::size_t(ncol) + std::size_t(c)]; };
    // Positions above or left of the area re-enter at the opposite side, shifted along the other
    // axis. With 10 rows the column moves by 4 - 14 % 8 = -2, with 8 rows by 0.
    auto module = [&](int r, int c, int chr, int bit) {
        if (r < 0) {
            r += nrow;
            c += 4 - ((nrow + 4) % 8);
        }
        if (c < 0) {
            c += ncol;
            r += 4 - ((ncol + 4) % 8);
        }
        at(r, c) = 8 * chr + bit - 1;
    };
    // The usual codeword shape, named by its lower right module, which takes bit 8, the least
    // significant.
    auto utah = [&](int r, int c, int chr) {
        module(r - 2, c - 2, chr, 1);
        module(r - 2, c - 1, chr, 2);
        module(r - 1, c - 2, chr, 3);
        module(r - 1, c - 1, chr, 4);
        module(r - 1, c, chr, 5);
        module(r, c - 2, chr, 6);
        module(r, c - 1, chr, 7);
        module(r, c, chr, 8);
    };
    using Cell = std::array<int, 2>;
    auto corner = [&](const std::array<Cell, 8> &cells, int chr) {
        for (int i = 0; i < 8; ++i)
            module(cells[std::size_t(i)][0], cells[std::size_t(i)][1], chr, i + 1);
    };
    const int R = nrow, C = ncol;
    int chr = 1, row = 4, col = 0;
    do {
        // The corner shapes replace the usual one where the sweep meets certain borders. They must
        // be tested before the sweep, because each takes the next codeword number.
        if (row == R && col == 0)
            corner({Cell{R - 1, 0}, {R - 1, 1}, {R - 1, 2}, {0, C - 2}, {0, C - 1}, {1, C - 1}, {2, C - 1}, {3, C - 1}},
                   chr++);
        if (row == R - 2 && col == 0 && C % 4)
            corner({Cell{R - 3, 0}, {R - 2, 0}, {R - 1, 0}, {0, C - 4}, {0, C - 3}, {0, C - 2}, {0, C - 1}, {1, C - 1}},
                   chr++);
        if (row == R - 2 && col == 0 && C % 8 == 4)
            corner({Cell{R - 3, 0}, {R - 2, 0}, {R - 1, 0}, {0, C - 2}, {0, C - 1}, {1, C - 1}, {2, C - 1}, {3, C - 1}},
                   chr++);
        if (row == R + 4 && col == 2 && C % 8 == 0)
            corner({Cell{R - 1, 0}, {R - 1, C - 1}, {0, C - 3}, {0, C - 2}, {0, C - 1}, {1, C - 3}, {1, C - 2}, {1, C - 1}},
                   chr++);
        // Sweeps up to the right, then down to the left. Modules already taken, by a corner shape
        // for instance, are skipped.
        do {
            if (row < R && col >= 0 && !at(row, col))
                utah(row, col, chr++);
            row -= 2;
            col += 2;
        } while (row >= 0 && col < C);
        row += 1;
        col += 3;
        do {
            if (row >= 0 && col < C && !at(row, col))
                utah(row, col, chr++);
            row += 2;
            col -= 2;
        } while (row < R && col >= 0);
        row += 3;
        col += 1;
    } while (row < R || col < C);
    // Some areas leave four modules over, such as 10x10 with 100 modules for 12 codewords. Two on
    // the diagonal become dark, the other two keep 0 and stay light.
    if (!at(R - 1, C - 1))
        at(R - 1, C - 1) = at(R - 2, C - 2) = 1;
    return placement;
}

} // namespace

void TvdxBarcodeDataMatrix::place(int nrow, int ncol)
{
    // The placement depends on the size alone: made once per size.
    static std::once_flag made[30];
    static TInts placements[30];
    const int s = int(m_usedSize) - 1;
    // Instances on several threads may ask for the same size at once; one builds the table and the
    // others wait. Later calls ignore nrow and ncol, so both must follow from the used size.
    std::call_once(made[s], [&] { placements[s] = dataMatrixPlacement(nrow, ncol); });
    m_place = &placements[s];
}

void TvdxBarcodeDataMatrix::draw()
{
    const SizeInfo &z = sizeOf(m_usedSize);
    m_arrOB.SetSize(z.cols, z.rows);
    const int rh = z.regionRows + 2, cw = z.regionCols + 2;
    for (int y0 = 0; y0 < z.rows; y0 += rh)
        for (int x0 = 0; x0 < z.cols; x0 += cw) {
            // Each region gets solid left and bottom edges and alternating top and right ones. The
            // region sides are even, so the shared corners receive the same value from both loops.
            for (int y = 0; y < rh; ++y) {
                m_arrOB.Set(x0, y0 + y, true);
                m_arrOB.Set(x0 + cw - 1, y0 + y, y % 2 == 1);
            }
            for (int x = 0; x < cw; ++x) {
                m_arrOB.Set(x0 + x, y0 + rh - 1, true);
                m_arrOB.Set(x0 + x, y0, x % 2 == 0);
            }
        }
    const int nrow = (z.rows / rh) * z.regionRows, ncol = (z.cols / cw) * z.regionCols;
    const std::size_t codewords = m_codewords.size();
    const int *place = m_place->data();
    // Symbol row and column of data row r and column c: past the finder
    // edges of the regions before them.
    for (int r = 0, y = 1; r < nrow; ++r, ++y) {
        // Skips the bottom edge of one region and the top edge of the next. In 32x32, data row 14
        // lands in symbol row 1 + 14 + 2 = 17.
        if (r && r % z.regionRows == 0)
            y += 2;
        const int *row = place + std::size_t(r) * std::size_t(ncol);
        for (int c = 0, x = 1; c < ncol; ++c, ++x) {
            if (c && c % z.regionCols == 0)
                x += 2;
            const unsigned v = unsigned(row[c]);
            bool dark = v == 1;
            // Undoes the placement formula: 19 is codeword 2, bit 4, thus index 1 shifted right by
            // 4.
            if (v >= 8) {
                const std::size_t index = std::size_t(v / 8 - 1);
                dark = index < codewords && (m_codewords[index] >> (7 - v % 8)) & 1;
            }
            // Light modules are not written here and keep what SetSize left.
            if (dark)
                m_arrOB.Set(x, y, true);
        }
    }
    T2DBooleanArrayToVectorPrimitives([this]() -> const T2DBooleanArray & { return m_arrOB; }, m_width, m_height, 0);
}
