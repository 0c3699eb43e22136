#include "barcode/vdxAztecEncoder.h"

#include "platform/Exception.h"

#include <QList>
#include <algorithm>
#include <cstring>

namespace vdxAztec {

namespace {

struct TTables {
    int charMap[5][256] = {};
    // The modes in which each byte has a code, in mode order.
    struct TCodes {
        int count = 0;
        int mode[5] = {};
    } codes[256] = {};
    // Latch value in the low 16 bits, its bit length above.
    int latch[5][5] = {};
    int shift[5][5] = {};

    constexpr TTables()
    {
        charMap[UPPER][' '] = 1;
        for (int c = 'A'; c <= 'Z'; ++c)
            charMap[UPPER][c] = c - 'A' + 2;
        charMap[LOWER][' '] = 1;
        for (int c = 'a'; c <= 'z'; ++c)
            charMap[LOWER][c] = c - 'a' + 2;
        charMap[DIGIT][' '] = 1;
        for (int c = '0'; c <= '9'; ++c)
            charMap[DIGIT][c] = c - '0' + 2;
        charMap[DIGIT][','] = 12;
        charMap[DIGIT]['.'] = 13;
        const int mixed[] = {0,  ' ', 1,  2,  3,  4,  5,   6,   7,   8,   9,   10,  11, 12,
                                    13, 27,  28, 29, 30, 31, '@', '\\', '^', '_', '`', '|', '~', 127};
        for (int i = 0; i < int(std::size(mixed)); ++i)
            charMap[MIXED][mixed[i]] = i;
        const int punct[] = {0,   '\r', 0,   0,   0,   0,   '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*',
                                    '+', ',',  '-', '.', '/', ':', ';', '<', '=', '>', '?', '[', ']',  '{', '}'};
        for (int i = 0; i < int(std::size(punct)); ++i)
            if (punct[i] > 0)
                charMap[PUNCT][punct[i]] = i;

        auto L = [](int bits, int value) { return (bits << 16) + value; };
        const int table[5][5] = {
            {0, L(5, 28), L(5, 30), L(5, 29), L(10, (29 << 5) + 30)},
            {L(9, (30 << 4) + 14), 0, L(5, 30), L(5, 29), L(10, (29 << 5) + 30)},
            {L(4, 14), L(9, (14 << 5) + 28), 0, L(9, (14 << 5) + 29), L(14, (14 << 10) + (29 << 5) + 30)},
            {L(5, 29), L(5, 28), L(10, (29 << 5) + 30), 0, L(5, 30)},
            {L(5, 31), L(10, (31 << 5) + 28), L(10, (31 << 5) + 30), L(10, (31 << 5) + 29), 0},
        };
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                latch[i][j] = table[i][j];
                shift[i][j] = -1;
            }
        shift[UPPER][PUNCT] = 0;
        shift[LOWER][PUNCT] = 0;
        shift[LOWER][UPPER] = 28;
        shift[MIXED][PUNCT] = 0;
        shift[DIGIT][PUNCT] = 0;
        shift[DIGIT][UPPER] = 15;
        for (int c = 0; c < 256; ++c)
            for (int m = UPPER; m <= PUNCT; ++m)
                if (charMap[m][c] > 0)
                    codes[c].mode[codes[c].count++] = m;
    }
};

// The eight bits of each byte as eight bytes of 0 or 1, highest bit first.
struct TBitBytes {
    std::uint64_t of[256] = {};
    constexpr TBitBytes()
    {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                of[b] |= std::uint64_t((b >> (7 - i)) & 1) << (8 * i);
    }
    const std::uint64_t &operator[](std::uint32_t b) const { return of[b]; }
};
constexpr TBitBytes kBitBytes{};

// Made by the compiler: the hot paths read them without a guard.
constexpr TTables kAztecTables{};

const TTables &tables() { return kAztecTables; }

const char *const kModeNames[] = {"UPPER", "LOWER", "DIGIT", "MIXED", "PUNCT"};

// Codeword size by layer count.
int wordSize(int layers)
{
    if (layers <= 2)
        return 6;
    if (layers <= 8)
        return 8;
    if (layers <= 22)
        return 10;
    return 12;
}

int totalBitsInLayer(int layers, bool compact) { return ((compact ? 88 : 112) + 16 * layers) * layers; }

// GF(2^w) of the Aztec word sizes (4 for the mode message), tables made
// once; generator polynomials in log form, kept per thread by degree.
struct TAztecField {
    int size = 0;
    // Twice the order long, so that sums of logs need no modulo, then zeros
    // reached from ZeroLog, the log given to a zero coefficient.
    std::vector<int> exp;
    std::vector<int> log;
    int zeroLog() const { return 2 * size; }

    TAztecField(int primitive, int fieldSize) : size(fieldSize), exp(size_t(4 * fieldSize), 0), log(size_t(fieldSize))
    {
        int x = 1;
        for (int i = 0; i < size - 1; ++i) {
            exp[size_t(i)] = exp[size_t(i + size - 1)] = x;
            log[size_t(x)] = i;
            x <<= 1;
            if (x >= size)
                x = (x ^ primitive) & (size - 1);
        }
    }
    int mul(int a, int b) const { return a && b ? exp[size_t(log[size_t(a)] + log[size_t(b)])] : 0; }
};

int aztecFieldIndex(int w)
{
    switch (w) {
    case 4: return 0;
    case 6: return 1;
    case 8: return 2;
    case 10: return 3;
    case 12: return 4;
    }
    throw Exception(QStringLiteral("Unsupported word size %1").arg(w));
}

const TAztecField &aztecField(int index)
{
    static const TAztecField fields[5] = {{0x13, 16}, {0x43, 64}, {0x12D, 256}, {0x409, 1024}, {0x1069, 4096}};
    return fields[index];
}

// Logs of the coefficients after the leading 1 of the product of
// (x - alpha^i) for i from 1 to degree; zeroLog() for a zero coefficient.
const std::vector<int> &aztecGeneratorLogs(int fieldIndex, int degree)
{
    // A fixed table by field and degree, filled as asked.
    thread_local std::vector<std::vector<int>> cache[5];
    std::vector<std::vector<int>> &byDegree = cache[fieldIndex];
    if (int(byDegree.size()) <= degree)
        byDegree.resize(size_t(degree) + 1);
    std::vector<int> &logs = byDegree[size_t(degree)];
    if (logs.empty() && degree > 0) {
        const TAztecField &f = aztecField(fieldIndex);
        std::vector<int> g{1}; // leading coefficient first
        for (int i = 1; i <= degree; ++i) {
            const int root = f.exp[size_t(i % (f.size - 1))];
            std::vector<int> next(g.size() + 1, 0);
            for (size_t k = 0; k < g.size(); ++k) {
                next[k] ^= g[k];
                next[k + 1] ^= f.mul(g[k], root);
            }
            g = std::move(next);
        }
        logs.resize(size_t(degree));
        for (int j = 0; j < degree; ++j)
            logs[size_t(j)] = g[size_t(j) + 1] ? f.log[size_t(g[size_t(j) + 1])] : f.zeroLog();
    }
    return logs;
}

// Appends to the message words of w bits the check words that fill them up
// to totalWords.
void generateCheckWords(std::vector<int> &words, int totalWords, int w)
{
    const int messageWords = int(words.size());
    const int ecWords = totalWords - messageWords;
    words.resize(size_t(std::max(totalWords, messageWords)), 0);
    const int fi = aztecFieldIndex(w);
    if (ecWords > 0 && messageWords > 0) {
        // Division by the monic generator as a shift register.
        const TAztecField &f = aztecField(fi);
        const std::vector<int> &g = aztecGeneratorLogs(fi, ecWords);
        int *reg = words.data() + messageWords;
        const int *exp = f.exp.data();
        const int *gl = g.data();
        for (int i = 0; i < messageWords; ++i) {
            const int factor = words[size_t(i)] ^ reg[0];
            if (factor == 0) {
                std::copy(reg + 1, reg + ecWords, reg);
                reg[ecWords - 1] = 0;
                continue;
            }
            const int *e = exp + f.log[size_t(factor)];
            for (int j = 0; j + 1 < ecWords; ++j)
                reg[j] = reg[j + 1] ^ e[gl[j]];
            reg[ecWords - 1] = e[gl[ecWords - 1]];
        }
    }
}

// The stream cut into w-bit words by the stuffing rule.
std::vector<int> stuffedWords(const TBitArray &bits, int w)
{
    std::vector<int> out;
    const int n = bits.GetSize();
    out.reserve(size_t(n / (w - 1) + 2));
    const int mask = (1 << w) - 2;
    for (int i = 0; i < n; i += w) {
        // Bits past the end count as ones.
        int word;
        if (i + w <= n)
            word = bits.GetBits(i, w);
        else {
            word = bits.GetBits(i, n - i) << (w - (n - i));
            word |= (1 << (w - (n - i))) - 1;
        }
        if ((word & mask) == mask) {
            out.push_back(word & mask);
            --i;
        } else if ((word & mask) == 0) {
            out.push_back(word | 1);
            --i;
        } else {
            out.push_back(word);
        }
    }
    // An empty text still needs one message word: a padding word of ones,
    // which a reader takes for a shift without data.
    if (out.empty())
        out.push_back(mask);
    return out;
}

} // namespace

void TSimpleToken::AppendTo(TBitArray &bits, const QByteArray &) const
{
    if (m_bitCount > 0)
        bits.AppendBits(std::uint32_t(m_value), m_bitCount);
}

void TBinaryShiftToken::AppendTo(TBitArray &bits, const QByteArray &text) const
{
    for (int i = 0; i < m_byteCount; ++i) {
        if (i == 0 || (i == 31 && m_byteCount <= 62)) {
            bits.AppendBits(31, 5); // binary shift
            if (m_byteCount > 62)
                bits.AppendBits(std::uint32_t(m_byteCount - 31), 16);
            else if (i == 0)
                bits.AppendBits(std::uint32_t(std::min(m_byteCount, 31)), 5);
            else
                bits.AppendBits(std::uint32_t(m_byteCount - 31), 5);
        }
        bits.AppendBits(quint8(text.at(m_start + i)), 8);
    }
}

const TToken *TGarbage::Add(const TToken *previous, int value, int bitCount)
{
    return &m_simple.emplace_back(previous, value, bitCount);
}

const TToken *TGarbage::AddBinaryShift(const TToken *previous, int start, int byteCount)
{
    return &m_binary.emplace_back(previous, start, byteCount);
}

namespace {

// The state operations work in place: the search applies them to its
// candidates without copies or calls.
[[gnu::always_inline]] inline void settle(TState &s, TGarbage &g)
{
    if (s.PendingRunBytes) {
        s.Token = g.AddBinaryShift(s.Token, s.PendingRunStart, s.PendingRunBytes);
        s.PendingRunBytes = 0;
    }
    if (s.PendingBits) {
        s.Token = g.Add(s.Token, int(s.PendingValue), s.PendingBits);
        s.PendingBits = 0;
        s.PendingValue = 0;
    }
}

[[gnu::always_inline]] inline void appendValue(TState &s, TGarbage &g, std::uint32_t value, int bits)
{
    // Values in a row are written as one: the same bits.
    if (s.PendingBits + bits > 32)
        settle(s, g);
    s.PendingValue = (s.PendingValue << bits) | value;
    s.PendingBits += bits;
}

[[gnu::always_inline]] inline void endBinaryShift(TState &s, TGarbage &g, int index)
{
    if (s.BinaryShiftByteCount == 0)
        return;
    // The run follows what is pending already.
    if (s.PendingRunBytes || s.PendingBits)
        settle(s, g);
    s.PendingRunStart = index - s.BinaryShiftByteCount;
    s.PendingRunBytes = s.BinaryShiftByteCount;
    s.BinaryShiftByteCount = 0;
}

[[gnu::always_inline]] inline void latchAndAppend(TState &s, TGarbage &g, int newMode, int value)
{
    // The latch's bits, then the value's (at most 19 bits together).
    const int width = newMode == DIGIT ? 4 : 5;
    int bits = value & ((1 << width) - 1), count = width;
    if (newMode != s.Mode) {
        const int l = tables().latch[s.Mode][newMode];
        bits |= (l & 0xFFFF) << width;
        count += l >> 16;
    }
    appendValue(s, g, std::uint32_t(bits), count);
    s.BitCount += count;
    s.Mode = newMode;
    s.BinaryShiftByteCount = 0;
}

[[gnu::always_inline]] inline void shiftAndAppend(TState &s, TGarbage &g, int newMode, int value)
{
    const int width = s.Mode == DIGIT ? 4 : 5;
    const int shift = tables().shift[s.Mode][newMode] & ((1 << width) - 1);
    appendValue(s, g, std::uint32_t((shift << 5) | (value & 31)), width + 5);
    s.BitCount += width + 5;
    s.BinaryShiftByteCount = 0;
}

[[gnu::always_inline]] inline void addBinaryShiftChar(TState &s, TGarbage &g, int index)
{
    if (s.Mode == PUNCT || s.Mode == DIGIT) {
        const int l = tables().latch[s.Mode][UPPER];
        appendValue(s, g, std::uint32_t(l & 0xFFFF), l >> 16);
        s.BitCount += l >> 16;
        s.Mode = UPPER;
    }
    const int n = s.BinaryShiftByteCount;
    s.BitCount += (n == 0 || n == 31) ? 18 : n == 62 ? 9 : 8;
    s.BinaryShiftByteCount = n + 1;
    if (s.BinaryShiftByteCount == 2047 + 31)
        endBinaryShift(s, g, index + 1);
}

} // namespace

void TState::Settle(TGarbage &g) { settle(*this, g); }

TState TState::LatchAndAppend(TGarbage &g, int newMode, int value) const
{
    TState r = *this;
    latchAndAppend(r, g, newMode, value);
    return r;
}

TState TState::ShiftAndAppend(TGarbage &g, int newMode, int value) const
{
    TState r = *this;
    shiftAndAppend(r, g, newMode, value);
    return r;
}

TState TState::AddBinaryShiftChar(TGarbage &g, int index) const
{
    TState r = *this;
    addBinaryShiftChar(r, g, index);
    return r;
}

TState TState::EndBinaryShift(TGarbage &g, int index) const
{
    TState r = *this;
    endBinaryShift(r, g, index);
    return r;
}

namespace {

// The comparison the search makes for every pair of its states: inlined.
[[gnu::always_inline]] inline bool aztecStateBetterOrEqual(const TState &a, const TState &other)
{
    int cost = a.BitCount + (kAztecTables.latch[a.Mode][other.Mode] >> 16);
    if (other.BinaryShiftByteCount > 0 &&
        (a.BinaryShiftByteCount == 0 || a.BinaryShiftByteCount > other.BinaryShiftByteCount))
        cost += 10;
    return cost <= other.BitCount;
}

} // namespace

bool TState::IsBetterThanOrEqualTo(const TState &other) const { return aztecStateBetterOrEqual(*this, other); }

TBitArray TState::ToBitArray(TGarbage &g, const QByteArray &text) const
{
    TState last = EndBinaryShift(g, int(text.size()));
    last.Settle(g);
    std::vector<const TToken *> chain;
    for (const TToken *t = last.Token; t; t = t->Previous())
        chain.push_back(t);
    TBitArray bits;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->AppendTo(bits, text);
    return bits;
}

QString TState::ToString() const
{
    return QStringLiteral("%1 bits=%2 bytes=%3")
        .arg(QLatin1String(kModeNames[Mode]))
        .arg(BitCount)
        .arg(BinaryShiftByteCount);
}

namespace {

// The states kept after one character: every successor is offered as it is
// made. The buffer holds all successors of the states before, so that a
// state is written once, straight from the registers it was made in.
struct TKept {
    TState *at;
    int count = 0;

    // Appends s unless a kept state beats it, and removes the kept states s
    // beats: the kept states stay in the order they were made.
    [[gnu::always_inline]] void offer(const TState &s)
    {
        for (int i = 0; i < count;) {
            if (aztecStateBetterOrEqual(at[i], s))
                return;
            if (aztecStateBetterOrEqual(s, at[i])) {
                std::copy(at + i + 1, at + count, at + i);
                --count;
            } else
                ++i;
        }
        at[count++] = s;
    }
};

// Most successors of one state (a latch and a shift to four modes and a
// binary shift).
constexpr int MaxSuccessors = 9;

// The successors of s for the byte ch at index.
[[gnu::always_inline]] inline void updateStateForChar(const TState &s, int ch, int index, TGarbage &g, TKept &kept)
{
    const auto &map = tables().charMap;
    const TTables::TCodes &codes = tables().codes[ch];
    const bool inCurrent = map[s.Mode][ch] > 0;
    TState noBinary, t;
    if (codes.count) {
        noBinary = s;
        endBinaryShift(noBinary, g, index);
    }
    for (int k = 0; k < codes.count; ++k) {
        const int m = codes.mode[k], v = map[m][ch];
        if (!inCurrent || m == s.Mode || m == DIGIT) {
            t = noBinary;
            latchAndAppend(t, g, m, v);
            kept.offer(t);
        }
        if (!inCurrent && tables().shift[s.Mode][m] >= 0) {
            t = noBinary;
            shiftAndAppend(t, g, m, v);
            kept.offer(t);
        }
    }
    if (s.BinaryShiftByteCount > 0 || !inCurrent) {
        t = s;
        addBinaryShiftChar(t, g, index);
        kept.offer(t);
    }
}

// The same for the pair of bytes at index with its Punct code.
void updateStateForPair(const TState &s, int index, int pairCode, TGarbage &g, TKept &kept)
{
    TState noBinary = s, t;
    endBinaryShift(noBinary, g, index);
    t = noBinary;
    latchAndAppend(t, g, PUNCT, pairCode);
    kept.offer(t);
    if (s.Mode != PUNCT) {
        t = noBinary;
        shiftAndAppend(t, g, PUNCT, pairCode);
        kept.offer(t);
    }
    if (pairCode == 3 || pairCode == 4) {
        t = noBinary;
        latchAndAppend(t, g, DIGIT, 16 - pairCode);
        latchAndAppend(t, g, DIGIT, 1);
        kept.offer(t);
    }
    if (s.BinaryShiftByteCount > 0) {
        t = s;
        addBinaryShiftChar(t, g, index);
        addBinaryShiftChar(t, g, index + 1);
        kept.offer(t);
    }
}

} // namespace

TBitArray THighLevelEncoder::Encode()
{
    std::vector<TState> states(1, TState{m_garbage.Add(nullptr, 0, 0), UPPER, 0, 0}), next;
    int count = 1;
    const int n = int(m_text.size());
    const char *text = m_text.constData();
    for (int i = 0; i < n; ++i) {
        const int ch = quint8(text[i]);
        const int next1 = i + 1 < n ? quint8(text[i + 1]) : 0;
        int pair = 0;
        switch (ch) {
        case '\r': pair = next1 == '\n' ? 2 : 0; break;
        case '.': pair = next1 == ' ' ? 3 : 0; break;
        case ',': pair = next1 == ' ' ? 4 : 0; break;
        case ':': pair = next1 == ' ' ? 5 : 0; break;
        default: break;
        }
        if (next.size() < size_t(count) * MaxSuccessors)
            next.resize(size_t(count) * MaxSuccessors);
        // The successors of every state, in order; each is kept only while
        // no other beats it.
        TKept kept{next.data()};
        if (pair > 0) {
            for (int k = 0; k < count; ++k)
                updateStateForPair(states[size_t(k)], i, pair, m_garbage, kept);
            ++i;
        } else
            for (int k = 0; k < count; ++k)
                updateStateForChar(states[size_t(k)], ch, i, m_garbage, kept);
        for (int k = 0; k < kept.count; ++k)
            settle(next[size_t(k)], m_garbage);
        std::swap(states, next);
        count = kept.count;
    }
    const TState *best = &states.front();
    for (int k = 0; k < count; ++k)
        if (states[size_t(k)].BitCount < best->BitCount)
            best = &states[size_t(k)];
    return best->ToBitArray(m_garbage, m_text);
}

TBitArray TEncoder::StuffBits(const TBitArray &bits, int w)
{
    TBitArray out;
    for (int word : stuffedWords(bits, w))
        out.AppendBits(std::uint32_t(word), w);
    return out;
}

void TEncoder::Encode(const QByteArray &data, int minECCPercent, int userSpecifiedLayers)
{
    constexpr int kMaxCapacity = (112 + 16 * 32) * 32;
    // Every character costs at least two bits (pairs cost 5 for 2), so a
    // longer text cannot fit and is refused before the search.
    if (qint64(data.size()) * 2 > kMaxCapacity)
        throw Exception(QStringLiteral("Data too large for an Aztec code"));
    const TBitArray bits = THighLevelEncoder(data).Encode();
    const int percent = std::max(0, minECCPercent);
    const qint64 eccBits64 = qint64(bits.GetSize()) * percent / 100 + 11;
    if (eccBits64 > kMaxCapacity)
        throw Exception(QStringLiteral("Data too large for an Aztec code"));
    const int eccBits = int(eccBits64);
    const int totalSizeBits = bits.GetSize() + eccBits;
    bool compact = false;
    int layers = 0, totalBits = 0, w = 0;
    std::vector<int> stuffed;
    if (userSpecifiedLayers != 0) {
        compact = userSpecifiedLayers < 0;
        layers = std::abs(userSpecifiedLayers);
        if (layers > (compact ? 4 : 32))
            throw Exception(QStringLiteral("Illegal value %1 for layers").arg(userSpecifiedLayers));
        totalBits = totalBitsInLayer(layers, compact);
        w = wordSize(layers);
        const int usable = totalBits - totalBits % w;
        stuffed = stuffedWords(bits, w);
        const int stuffedBits = int(stuffed.size()) * w;
        if (stuffedBits + eccBits > usable || (compact && stuffedBits > w * 64))
            throw Exception(QStringLiteral("Data to large for user specified layer"));
    } else {
        bool found = false;
        for (int i = 0; i <= 32 && !found; ++i) {
            compact = i <= 3;
            layers = compact ? i + 1 : i;
            totalBits = totalBitsInLayer(layers, compact);
            if (totalSizeBits > totalBits)
                continue;
            if (w != wordSize(layers)) {
                w = wordSize(layers);
                stuffed = stuffedWords(bits, w);
            }
            const int usable = totalBits - totalBits % w;
            const int stuffedBits = int(stuffed.size()) * w;
            if (compact && stuffedBits > w * 64)
                continue;
            found = stuffedBits + eccBits <= usable;
        }
        if (!found)
            throw Exception(QStringLiteral("Data too large for an Aztec code"));
    }
    const int messageWords = int(stuffed.size());
    generateCheckWords(stuffed, totalBits / w, w);
    // The layers' bits: totalBits mod w zero bits, then every word, a byte
    // each (16 bytes at a time, so room for 16 past the end).
    std::vector<std::uint8_t> messageBits(size_t(totalBits) + 16, 0);
    std::uint8_t *at = messageBits.data() + totalBits % w;
    for (const int word : stuffed) {
        const std::uint32_t top = std::uint32_t(word) << (32 - w);
        std::memcpy(at, &kBitBytes[top >> 24], 8);
        std::memcpy(at + 8, &kBitBytes[(top >> 16) & 0xFF], 8);
        at += w;
    }
    // The mode message in 4-bit words with its check words.
    std::vector<int> mode;
    if (compact) {
        const int v = ((layers - 1) & 3) << 6 | ((messageWords - 1) & 63);
        mode = {v >> 4, v & 15};
        generateCheckWords(mode, 7, 4);
    } else {
        const int v = ((layers - 1) & 31) << 11 | ((messageWords - 1) & 2047);
        mode = {v >> 12, (v >> 8) & 15, (v >> 4) & 15, v & 15};
        generateCheckWords(mode, 10, 4);
    }
    auto modeBit = [&](int k) { return (mode[size_t(k / 4)] >> (3 - k % 4)) & 1; };

    const int base = (compact ? 11 : 14) + layers * 4;
    std::vector<int> map(size_t(base), 0);
    int size;
    if (compact) {
        size = base;
        for (int k = 0; k < base; ++k)
            map[size_t(k)] = k;
    } else {
        size = base + 1 + 2 * ((base / 2 - 1) / 15);
        const int h = base / 2, c = size / 2;
        for (int k = 0; k < h; ++k) {
            const int off = k + k / 15;
            map[size_t(h - k - 1)] = c - off - 1;
            map[size_t(h + k)] = c + off + 1;
        }
    }
    T2DBooleanArray m(size, size);
    auto M = [&](int k) { return map[size_t(k)]; };
    for (int i = 0, o = 0; i < layers; ++i) {
        const int r = (layers - i) * 4 + (compact ? 9 : 12);
        for (int j = 0; j < r; ++j)
            for (int k = 0; k < 2; ++k) {
                // Every data module is placed once: written without a test.
                m.Set(M(2 * i + k), M(2 * i + j), messageBits[size_t(o + 2 * j + k)]);
                m.Set(M(2 * i + j), M(base - 1 - 2 * i - k), messageBits[size_t(o + 2 * r + 2 * j + k)]);
                m.Set(M(base - 1 - 2 * i - k), M(base - 1 - 2 * i - j), messageBits[size_t(o + 4 * r + 2 * j + k)]);
                m.Set(M(base - 1 - 2 * i - j), M(2 * i + k), messageBits[size_t(o + 6 * r + 2 * j + k)]);
            }
        o += 8 * r;
    }

    const int c = size / 2;
    if (compact) {
        for (int k = 0; k < 7; ++k) {
            const int t = c - 3 + k;
            if (modeBit(k))
                m.Set(t, c - 5, true);
            if (modeBit(k + 7))
                m.Set(c + 5, t, true);
            if (modeBit(20 - k))
                m.Set(t, c + 5, true);
            if (modeBit(27 - k))
                m.Set(c - 5, t, true);
        }
    } else {
        for (int k = 0; k < 10; ++k) {
            const int t = c - 5 + k + k / 5;
            if (modeBit(k))
                m.Set(t, c - 7, true);
            if (modeBit(k + 10))
                m.Set(c + 7, t, true);
            if (modeBit(29 - k))
                m.Set(t, c + 7, true);
            if (modeBit(39 - k))
                m.Set(c - 7, t, true);
        }
    }

    const int s = compact ? 5 : 7;
    for (int i = 0; i < s; i += 2)
        for (int j = c - i; j <= c + i; ++j) {
            m.Set(j, c - i, true);
            m.Set(j, c + i, true);
            m.Set(c - i, j, true);
            m.Set(c + i, j, true);
        }
    m.Set(c - s, c - s, true);
    m.Set(c - s + 1, c - s, true);
    m.Set(c - s, c - s + 1, true);
    m.Set(c + s, c - s, true);
    m.Set(c + s, c - s + 1, true);
    m.Set(c + s, c + s - 1, true);

    if (!compact)
        for (int g = 0, d = 0; g < base / 2 - 1; g += 15, d += 16)
            for (int k = c & 1; k < size; k += 2) {
                m.Set(c - d, k, true);
                m.Set(c + d, k, true);
                m.Set(k, c - d, true);
                m.Set(k, c + d, true);
            }

    m_matrixSize = size;
    m_compact = compact;
    m_layers = layers;
    m_codeWords = messageWords;
    m_streamBits = bits.GetSize();
    m_matrix = std::move(m);
}

} // namespace vdxAztec

QByteArray TAztecEncoder::ToLatin1(const QString &text)
{
    // One byte per character: a surrogate pair is one character too.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *at = out.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        *at++ = c < 256 ? char(c) : '?';
    }
    out.truncate(at - out.data());
    return out;
}

void TAztecEncoder::SetData(const QString &value)
{
    if (value == m_data && m_matrixSize != 0)
        return;
    m_data = value;
    encode();
}

void TAztecEncoder::SetMinECCPercent(int value)
{
    if (value == m_minECCPercent)
        return;
    m_minECCPercent = value;
    encode();
}

void TAztecEncoder::encode()
{
    vdxAztec::TEncoder e;
    e.Encode(ToLatin1(m_data), m_minECCPercent, 0);
    m_matrixSize = e.MatrixSize();
    m_matrix = e.TakeMatrix();
}
