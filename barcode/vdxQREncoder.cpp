/*
 * Turns a text into a QR Code module matrix in two halves. TEncoder::Codewords chooses a mode,
 * builds the segments, finds the smallest version that holds them and writes the padded bit
 * stream. TEncoder::Place splits that stream into blocks, adds check bytes, interleaves and builds
 * the masked matrix. TvdxQREncoder first runs Codewords for the size alone and keeps a copy of the
 * inputs; both halves run in full when a module or the mask is first read. The size-only branches
 * must therefore raise the same input errors and count the same bits as the full ones.
 */
#include "barcode/vdxQREncoder.h"

#include "platform/CodePage.h"

#include <array>

namespace {

// The position of a character is its code value, so the order is fixed: "A" is 10 and ":" is 44.
const char kAlphanumeric[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

int alphanumericCode(char16_t c)
{
    static const std::array<signed char, 128> table = [] {
        std::array<signed char, 128> t{};
        t.fill(-1);
        for (int i = 0; i < 45; ++i)
            t[size_t(uchar(kAlphanumeric[i]))] = static_cast<signed char>(i);
        return t;
    }();
    // The bound is tested before indexing, because the table covers 128 characters only; -1 marks
    // a character outside the set.
    return c < 128 ? table[c] : -1;
}

QString describe(QStringView text, qsizetype i)
{
    // A surrogate pair is reported as one character. Control characters are left out of the quotes
    // but keep their number: a tab gives Character "" (U+0009).
    const char32_t cp = QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size()
                                && QChar::isLowSurrogate(text[i + 1].unicode())
                            ? QChar::surrogateToUcs4(text[i], text[i + 1])
                            : text[i].unicode();
    const QString shown = cp >= 0x20 && cp != 0x7F ? QString::fromUcs4(&cp, 1) : QString();
    return QStringLiteral("Character \"%1\" (U+%2)").arg(shown, QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0'));
}

[[noreturn]] void fail(const QString &message) { throw EQREncoderError(message); }

const TGenericGF &qrField()
{
    static const std::unique_ptr<TGenericGF> field = [] {
        auto f = TGenericGF::CreateQRCodeField256();
        f->Exp(0); // tables built before any concurrent use
        return f;
    }();
    return *field;
}

// Bytes of text in a code page; a character the page lacks is an error,
// not a silent replacement.
QByteArray toCodePage(QStringView text, int codePage)
{
    if (codePage == 1201 || codePage == 1200) {
        // Big-endian UTF-16, as ECI 25 denotes.
        QByteArray out;
        out.reserve(text.size() * 2);
        for (QChar c : text) {
            out.append(char(c.unicode() >> 8));
            out.append(char(c.unicode() & 0xFF));
        }
        return out;
    }
    if (codePage == CP_UTF8)
        return text.toUtf8();
    bool ok = true;
    const QByteArray bytes = codePage == 0 ? EncodeAnsi(text) : EncodeCodePage(text, codePage, &ok);
    if (!ok)
        fail(QStringLiteral("Code page %1 is not supported").arg(codePage));
    // A replaced character shows up as an extra "?" in the bytes, so equal counts on both sides
    // mean that nothing was replaced. Question marks of the text itself do not count as errors.
    const qsizetype qIn = text.count(u'?');
    if (bytes.count('?') == qIn)
        return bytes;
    // Find the character that became a replacement.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as a whole, since half of it has no meaning in a code
        // page. The step at the end of the loop body skips the second half.
        const qsizetype len = QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size() ? 2 : 1;
        const QStringView one = text.mid(i, len);
        if (one != u"?") {
            const QByteArray b = codePage == 0 ? EncodeAnsi(one) : EncodeCodePage(one, codePage);
            if (b.contains('?'))
                fail(QStringLiteral("%1 cannot be represented in code page %2")
                         .arg(describe(text, i))
                         .arg(codePage == 0 ? AnsiCodePage() : codePage));
        }
        i += len - 1;
    }
    return bytes;
}

// A run of text in one mode. The count is in the unit of that mode's count field: digits,
// characters, bytes or two-byte Kanji. The version search reads count and bits, not data.
struct Segment {
    TMode mode = TMode::qmByte;
    int eci = -1; // an ECI designator written before the segment
    int count = 0;
    TBitArray data;
    int bits = 0; // of the data, whether or not built
};

// Three digits take 10 bits, a remaining pair 7 and a single digit 4. "12345" becomes 123 in 10
// bits and 45 in 7, so 17 bits. The caller has already checked that the text holds digits only.
void appendNumeric(QStringView text, TBitArray &bits)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const int d1 = text[i].unicode() - u'0';
        if (i + 2 < n) {
            bits.AppendBits(uint32_t(d1 * 100 + (text[i + 1].unicode() - u'0') * 10 + (text[i + 2].unicode() - u'0')), 10);
            i += 3;
        } else if (i + 1 < n) {
            bits.AppendBits(uint32_t(d1 * 10 + (text[i + 1].unicode() - u'0')), 7);
            i += 2;
        } else {
            bits.AppendBits(uint32_t(d1), 4);
            ++i;
        }
    }
}

// A pair is packed as first * 45 + second in 11 bits, and a last single character takes 6. "AB1"
// gives 10 * 45 + 11 = 461, then 1, so 17 bits. The largest pair, 44 * 45 + 44 = 2024, still fits
// in 11 bits.
void appendAlphanumeric(QStringView text, TBitArray &bits)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const int c1 = alphanumericCode(text[i].unicode());
        if (i + 1 < n) {
            bits.AppendBits(uint32_t(c1 * 45 + alphanumericCode(text[i + 1].unicode())), 11);
            i += 2;
        } else {
            bits.AppendBits(uint32_t(c1), 6);
            ++i;
        }
    }
}

void appendBytes(const QByteArray &bytes, TBitArray &bits)
{
    for (char b : bytes)
        bits.AppendBits(uchar(b), 8);
}

// Tests the lead byte of each pair only; appendKanji rejects pairs that fall outside its two
// ranges. One failing pair or an odd length sends the whole text to byte mode, while empty input
// passes.
bool isKanjiBytes(const QByteArray &bytes)
{
    if (bytes.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const int b = uchar(bytes[i]);
        if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEB)))
            return false;
    }
    return true;
}

void appendKanji(QStringView text, const QByteArray &bytes, TBitArray &bits)
{
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // The two ranges are shifted so that the second continues after the first, then packed
        // with 0xC0 values per high byte. 0x88A0 becomes 0x0760, and 7 * 192 + 96 = 1440. The top
        // value, 0xEBBF, gives 8191, the largest number that 13 bits hold.
        const int c = (uchar(bytes[i]) << 8) | uchar(bytes[i + 1]);
        int sub;
        if (c >= 0x8140 && c <= 0x9FFC)
            sub = c - 0x8140;
        else if (c >= 0xE040 && c <= 0xEBBF)
            sub = c - 0xC140;
        else
            fail(QStringLiteral("%1 cannot be encoded in Kanji mode").arg(describe(text, std::min(i / 2, text.size() - 1))));
        bits.AppendBits(uint32_t((sub >> 8) * 0xC0 + (sub & 0xFF)), 13);
    }
}

// The marker "&ECInn;" starting at or after from; -1 when none.
qsizetype findMarker(QStringView text, qsizetype from)
{
    // A marker is seven characters long, with the semicolon at offset 6. The two characters before
    // it are not checked here; QRSplitECI deals with those that are not digits.
    for (qsizetype m = text.indexOf(u'&', from); m >= 0; m = text.indexOf(u'&', m + 1))
        if (m + 6 < text.size() && text[m + 6] == u';' && text.mid(m, 4) == u"&ECI")
            return m;
    return -1;
}

std::vector<Segment> eciSegments(QStringView text, int codePage)
{
    std::vector<Segment> segments;
    // The bytes are built even when only the size is wanted, because their number depends on the
    // code page and the conversion is what finds characters the page lacks.
    for (const auto &[eci, bytes] : QRSplitECI(text.toString(), codePage)) {
        Segment s;
        s.mode = TMode::qmByte;
        s.eci = eci;
        s.count = int(bytes.size());
        appendBytes(bytes, s.data);
        s.bits = s.data.GetSize();
        segments.push_back(std::move(s));
    }
    return segments;
}

int segmentBits(const std::vector<Segment> &segments, int version)
{
    int bits = 0;
    for (const Segment &s : segments) {
        if (s.eci >= 0)
            bits += 4 + 8;
        // The width of the count field depends on the version, so the total has to be worked out
        // again for each candidate. 300 bytes do not fit the 8-bit field of version 9 and give -1,
        // but they fit the 16-bit field of version 10.
        const int ccBits = CharacterCountBits(s.mode, version);
        if (s.count >= (1 << ccBits))
            return -1;
        bits += 4 + ccBits + s.bits;
    }
    return bits;
}

const char *levelName(const TErrorCorrectionLevel &level)
{
    static const char *names[4] = {"L", "M", "Q", "H"};
    return names[level.Ordinal & 3];
}

} // namespace

std::vector<std::pair<int, QByteArray>> QRSplitECI(const QString &text, int codePage)
{
    std::vector<std::pair<int, QByteArray>> segments;
    int eci = ECIForCodePage(codePage);
    auto add = [&](QStringView part) {
        // The page is derived from the ECI number and not from codePage, so the bytes agree with
        // the number written before them. Code page 0 gives ECI 3 and therefore bytes in 28591. A
        // number without a page uses the ANSI page.
        const int cp = CodePageForECI(eci);
        segments.emplace_back(eci, toCodePage(part, cp == 0 ? CP_ACP : cp));
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype m = findMarker(text, pos);
        if (m < 0) {
            add(QStringView(text).mid(pos));
            break;
        }
        // A marker at the current position only switches the number; otherwise the text before it
        // is added first and the marker is met on the next pass. With code page 0, "A&ECI26;B"
        // gives (3, "A") and (26, "B"). Adjacent markers add no empty segment, and the last one
        // applies.
        if (m == pos) {
            const QStringView d = QStringView(text).mid(pos + 4, 2);
            const bool number = d[0] >= u'0' && d[0] <= u'9' && d[1] >= u'0' && d[1] <= u'9';
            eci = number ? (d[0].unicode() - u'0') * 10 + (d[1].unicode() - u'0') : 3;
            pos += 7;
        } else {
            add(QStringView(text).mid(pos, m - pos));
            pos = m;
        }
    }
    return segments;
}

int ModeIndicator(TMode mode)
{
    switch (mode) {
    case TMode::qmNumeric: return 0x1;
    case TMode::qmAlphanumeric: return 0x2;
    case TMode::qmStructuredAppend: return 0x3;
    case TMode::qmByte: return 0x4;
    case TMode::qmECI: return 0x7;
    case TMode::qmKanji: return 0x8;
    case TMode::qmFNC1FirstPosition: return 0x5;
    case TMode::qmFNC1SecondPosition: return 0x9;
    case TMode::qmHanzi: return 0xD;
    case TMode::qmTerminator: break;
    }
    return 0;
}

int CharacterCountBits(TMode mode, int version)
{
    const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    switch (mode) {
    case TMode::qmNumeric: return std::array{10, 12, 14}[size_t(range)];
    case TMode::qmAlphanumeric: return std::array{9, 11, 13}[size_t(range)];
    case TMode::qmByte: return std::array{8, 16, 16}[size_t(range)];
    case TMode::qmKanji:
    case TMode::qmHanzi: return std::array{8, 10, 12}[size_t(range)];
    default: return 0;
    }
}

namespace {
// Pairs of ECI number and code page, searched from either side. Each number and each page occurs
// once, which keeps both lookups unambiguous; a second entry for either would be hidden by the
// first.
const int kECITable[][2] = {{3, 28591},  {4, 28592},  {5, 28593},  {6, 28594},  {7, 28595},  {8, 28596},
                            {9, 28597},  {10, 28598}, {11, 28599}, {12, 28600}, {13, 874},   {15, 28603},
                            {16, 28604}, {17, 28605}, {18, 28606}, {20, 932},   {21, 1250},  {22, 1251},
                            {23, 1252},  {24, 1256},  {25, 1200},  {26, 65001}, {27, 20127}, {28, 950},
                            {29, 936},   {30, 949}};
}

int ECIForCodePage(int codePage)
{
    for (const auto &e : kECITable)
        if (e[1] == codePage)
            return e[0];
    return 3;
}

int CodePageForECI(int eci)
{
    for (const auto &e : kECITable)
        if (e[0] == eci)
            return e[1];
    return 0;
}

void TEncoder::Encode(const QString &content, TQRCodeEncoding encoding, const TErrorCorrectionLevel &level,
                      TQRCode &qrCode)
{
    TQRCodewords codewords;
    Codewords(content, encoding, level, codewords);
    Place(codewords, qrCode);
}

void TEncoder::Codewords(const QString &content, TQRCodeEncoding encoding, const TErrorCorrectionLevel &level,
                         TQRCodewords &out)
{
    // 1. Mode choice and the data of each segment.
    std::vector<Segment> segments;
    TMode mode = TMode::qmByte;
    QByteArray bytes;
    bool autoLatin1 = false;
    // The order of these tests decides the mode. ECI is considered for the automatic encoding
    // only, so under a fixed encoding a marker is ordinary text. It also comes before the digit
    // test: with a code page set, even "123" is written as an ECI byte segment.
    if (encoding == qrShift_JIS) {
        bytes = toCodePage(content, 932);
        mode = isKanjiBytes(bytes) ? TMode::qmKanji : TMode::qmByte;
    } else if (encoding == qrAuto && (Codepage != 0 || findMarker(content, 0) >= 0)) {
        mode = TMode::qmECI;
    } else if (encoding == qrNumeric) {
        mode = TMode::qmNumeric;
    } else if (encoding == qrAlphanumeric) {
        mode = TMode::qmAlphanumeric;
    } else if (encoding == qrAuto) {
        // The narrowest set that holds the whole text wins: "123" is numeric, "AB1" alphanumeric,
        // "ab" Latin-1 and anything else UTF-8. An empty text is neither digits nor alphanumeric
        // and ends as Latin-1 with a count of 0. For byte mode, encoding is replaced by the
        // concrete choice, which the switch below relies on.
        bool digits = !content.isEmpty(), alnum = !content.isEmpty(), latin1 = true;
        for (QChar c : content) {
            const char16_t u = c.unicode();
            digits = digits && u >= u'0' && u <= u'9';
            alnum = alnum && alphanumericCode(u) >= 0;
            latin1 = latin1 && u < 0x100;
            if (!alnum && !latin1)
                break;
        }
        if (digits)
            mode = TMode::qmNumeric;
        else if (alnum)
            mode = TMode::qmAlphanumeric;
        else
            encoding = latin1 ? qrISO88591 : qrUTF8NoBOM;
        autoLatin1 = !digits && !alnum && latin1;
    }

    Segment seg;
    seg.mode = mode;
    switch (mode) {
    case TMode::qmECI:
        segments = eciSegments(content, Codepage);
        break;
    case TMode::qmNumeric:
        for (qsizetype i = 0; i < content.size(); ++i)
            if (content[i] < u'0' || content[i] > u'9')
                fail(QStringLiteral("%1 is not allowed in numeric mode").arg(describe(content, i)));
        seg.count = int(content.size());
        if (SizeOnly) {
            const int n = seg.count;
            // Must agree with appendNumeric: 5 digits give 10 + 7 = 17 bits. A difference would
            // make the announced size disagree with the symbol placed later.
            seg.bits = 10 * (n / 3) + (n % 3 == 2 ? 7 : n % 3 == 1 ? 4 : 0);
        } else {
            appendNumeric(content, seg.data);
            seg.bits = seg.data.GetSize();
        }
        break;
    case TMode::qmAlphanumeric:
        for (qsizetype i = 0; i < content.size(); ++i)
            if (alphanumericCode(content[i].unicode()) < 0)
                fail(QStringLiteral("%1 is not allowed in alphanumeric mode").arg(describe(content, i)));
        seg.count = int(content.size());
        if (SizeOnly) {
            seg.bits = 11 * (seg.count / 2) + 6 * (seg.count % 2);
        } else {
            appendAlphanumeric(content, seg.data);
            seg.bits = seg.data.GetSize();
        }
        break;
    case TMode::qmKanji:
        seg.count = int(bytes.size() / 2);
        // Runs for the size too, because this call raises the error for a pair outside the Kanji
        // ranges.
        appendKanji(content, bytes, seg.data);
        seg.bits = seg.data.GetSize();
        break;
    default:
        switch (encoding) {
        case qrISO88591:
            // The size needs only the count: no bytes are made for it, nor
            // checked again when the automatic choice found them all Latin-1.
            if (SizeOnly && autoLatin1)
                break;
            if (!SizeOnly)
                bytes.resize(content.size());
            for (qsizetype i = 0; i < content.size(); ++i) {
                if (content[i].unicode() >= 0x100)
                    fail(QStringLiteral("%1 is not in ISO-8859-1").arg(describe(content, i)));
                if (!SizeOnly)
                    bytes[i] = char(content[i].unicode());
            }
            break;
        case qrUTF8BOM: bytes = QByteArray("\xEF\xBB\xBF") + content.toUtf8(); break;
        case qrShift_JIS: break; // converted above
        default: bytes = content.toUtf8(); break;
        }
        // In size-only mode no Latin-1 bytes exist, so the count comes from the text, one byte per
        // character. The other encodings have their bytes by now, including the three of a byte
        // order mark.
        seg.count = int(SizeOnly && encoding == qrISO88591 ? content.size() : bytes.size());
        if (SizeOnly) {
            seg.bits = 8 * seg.count;
        } else {
            appendBytes(bytes, seg.data);
            seg.bits = seg.data.GetSize();
        }
        break;
    }
    // In ECI mode the segments are complete already and seg is only an empty shell.
    if (mode != TMode::qmECI)
        segments.push_back(std::move(seg));

    // 2. The smallest version whose data codewords hold the bits.
    const TVersion *version = nullptr;
    int totalBits = 0;
    for (int v = 1; v <= 40 && !version; ++v) {
        const TVersion *candidate = TVersion::GetVersionForNumber(v);
        const TECBlocks &ec = candidate->GetECBlocksForLevel(level);
        const int bits = segmentBits(segments, v);
        // Bits are rounded up to whole codewords, so 41 bits need 6. The terminator is not
        // counted, since it may be cut short when the symbol is full. A result of -1 moves the
        // search on to a version with a wider count field.
        if (bits >= 0 && (bits + 7) / 8 <= ec.GetDataCodewords()) {
            version = candidate;
            totalBits = bits;
        }
    }
    if (!version)
        fail(QStringLiteral("Data too long for a QR Code at error correction level %1").arg(QLatin1String(levelName(level))));
    const int v = version->VersionNumber();
    if (mode == TMode::qmECI)
        CodeVersion = v;

    // 3. Header and data, terminator and pad bytes.
    const TECBlocks &ecBlocks = version->GetECBlocksForLevel(level);
    const int numDataBytes = ecBlocks.GetDataCodewords();
    // Everything that can reject the input has run by this point, so the size-only pass reports
    // the same input errors as the full one.
    if (SizeOnly) {
        out.Mode = mode;
        out.ECLevel = level;
        out.Version = version;
        out.NumDataBytes = numDataBytes;
        out.DataBits = totalBits;
        return;
    }
    const int capacity = numDataBytes * 8;
    TBitArray bits;
    for (const Segment &s : segments) {
        if (s.eci >= 0) {
            bits.AppendBits(uint32_t(ModeIndicator(TMode::qmECI)), 4);
            bits.AppendBits(uint32_t(s.eci & 0xFF), 8);
        }
        bits.AppendBits(uint32_t(ModeIndicator(s.mode)), 4);
        bits.AppendBits(uint32_t(s.count), CharacterCountBits(s.mode, v));
        bits.AppendBitArray(s.data);
    }
    // Compares the header widths counted by segmentBits with those just written; the two must
    // change together.
    if (bits.GetSize() != totalBits)
        fail(QStringLiteral("QR Code data stream has an unexpected length"));
    // Up to four zero bits end the data, fewer when space runs out: after 150 of 152 bits only two
    // are added. The next loop fills the byte and cannot pass the capacity, which is a multiple of
    // 8.
    for (int i = 0; i < 4 && bits.GetSize() < capacity; ++i)
        bits.AppendBit(false);
    while (bits.GetSize() % 8 != 0)
        bits.AppendBit(false);
    // The two pad bytes alternate, starting with 0xEC, and need the byte boundary reached above.
    for (int i = 0; bits.GetSize() < capacity; ++i)
        bits.AppendBits(i % 2 == 0 ? 0xEC : 0x11, 8);
    if (bits.GetSize() != capacity)
        fail(QStringLiteral("QR Code data stream has an unexpected length"));

    out.Mode = mode;
    out.ECLevel = level;
    out.Version = version;
    out.NumDataBytes = numDataBytes;
    out.DataBits = totalBits;
    out.Bits = std::move(bits);
}

// Needs the result of a full Codewords run: after a size-only run Version is set but Bits is
// empty, and the data bytes are read from Bits.
void TEncoder::Place(const TQRCodewords &codewords, TQRCode &qrCode)
{
    const TVersion &version = *codewords.Version;
    const TECBlocks &ecBlocks = version.GetECBlocksForLevel(codewords.ECLevel);
    const int v = version.VersionNumber();

    // 4. Blocks, check bytes and interleaving.
    const int numTotalBytes = version.TotalCodewords();
    const int numBlocks = ecBlocks.GetNumBlocks();
    // Blocks differ by one data byte at most, and the longer ones come last. With 134 codewords,
    // 62 of them data, in 4 blocks, the data sizes are 15, 15, 16 and 16, and each block gets 33 -
    // 15 = 18 check bytes. The division may drop its remainder, because that is the extra byte of
    // the long blocks.
    const int shortData = codewords.NumDataBytes / numBlocks;
    const int numLongBlocks = codewords.NumDataBytes % numBlocks;
    const int ecPerBlock = numTotalBytes / numBlocks - shortData;
    std::vector<std::uint8_t> data(static_cast<size_t>(codewords.NumDataBytes));
    codewords.Bits.ToBytes(0, data.data(), 0, codewords.NumDataBytes);
    TReedSolomonEncoder rs(&qrField());
    std::vector<std::vector<int>> blocks(static_cast<size_t>(numBlocks));
    int offset = 0;
    for (int b = 0; b < numBlocks; ++b) {
        const int dataSize = shortData + (b >= numBlocks - numLongBlocks ? 1 : 0);
        std::vector<int> &block = blocks[size_t(b)];
        // The tail of the block is room for the check bytes, which are read back from there when
        // interleaving.
        block.resize(size_t(dataSize + ecPerBlock));
        for (int i = 0; i < dataSize; ++i)
            block[size_t(i)] = data[size_t(offset + i)];
        rs.Encode(block, ecPerBlock);
        offset += dataSize;
    }
    // Confirms that the sizes derived by division match the version's own table before anything is
    // interleaved.
    if (offset != codewords.NumDataBytes || ecPerBlock * numBlocks != ecBlocks.GetTotalECCodewords())
        fail(QStringLiteral("QR Code block layout does not match version %1").arg(v));
    TBitArray final;
    // Takes one byte from each block in turn. The bound is inclusive for the sake of the long
    // blocks: with sizes 15, 15, 16 and 16 the last round writes from the last two only.
    for (int i = 0; i <= shortData; ++i)
        for (int b = 0; b < numBlocks; ++b) {
            const auto &block = blocks[size_t(b)];
            const int dataSize = int(block.size()) - ecPerBlock;
            if (i < dataSize)
                final.AppendBits(uint32_t(block[size_t(i)]), 8);
        }
    // Every block has the same number of check bytes, so no length test is needed here.
    for (int i = 0; i < ecPerBlock; ++i)
        for (int b = 0; b < numBlocks; ++b) {
            const auto &block = blocks[size_t(b)];
            final.AppendBits(uint32_t(block[block.size() - size_t(ecPerBlock) + size_t(i)]), 8);
        }
    if (final.GetSizeInBytes() != numTotalBytes)
        fail(QStringLiteral("QR Code block layout does not match version %1").arg(v));

    // 5. Matrix and mask.
    const int dimension = version.GetDimension();
    TByteMatrix matrix(dimension, dimension);
    TMatrixUtil util;
    const int mask = util.ChooseMaskAndBuild(final, codewords.ECLevel, version, matrix);
    if (util.MatrixUtilError)
        fail(QStringLiteral("QR Code matrix construction failed for version %1").arg(version.VersionNumber()));
    qrCode.Mode = codewords.Mode;
    qrCode.ECLevel = codewords.ECLevel;
    qrCode.Version = version.VersionNumber();
    qrCode.MatrixWidth = dimension;
    qrCode.MaskPattern = mask;
    qrCode.NumTotalBytes = numTotalBytes;
    qrCode.NumDataBytes = codewords.NumDataBytes;
    qrCode.NumECBytes = numTotalBytes - codewords.NumDataBytes;
    qrCode.NumRSBlocks = numBlocks;
    qrCode.Matrix = std::move(matrix);
}

void TvdxQREncoder::SetData(const QString &value)
{
    if (value == m_data)
        return;
    // The new setting is stored before encoding and stays if Encode raises, while the size and
    // modules remain those of the previous symbol.
    m_data = value;
    Encode();
}

void TvdxQREncoder::SetEncoding(TQRCodeEncoding value)
{
    if (value == m_encoding)
        return;
    m_encoding = value;
    Encode();
}

void TvdxQREncoder::SetErrorLevels(TQRErrorLevels value)
{
    // Unlike the other setters, this one encodes even when the value has not changed.
    m_errorLevels = value;
    Encode();
}

void TvdxQREncoder::SetQuietZone(int value)
{
    if (value == m_quietZone || value < 0 || value > 100)
        return;
    m_quietZone = value;
    // The quiet zone does not change the symbol, only the grid around it.
    if (m_dimension > 0) {
        // A symbol of 21 modules with a quiet zone of 4 gives 29 rows. Before the first encoding
        // the size stays 0, and Encode applies the zone later.
        m_rows = m_dimension + 2 * m_quietZone;
        m_columns = m_dimension + 2 * m_quietZone;
    }
}

void TvdxQREncoder::SetCodePage(int value)
{
    if (value == m_codePage)
        return;
    m_codePage = value;
    Encode();
}

bool TvdxQREncoder::IsBlack(int row, int column) const
{
    place();
    // Row 4, column 4 is module (0, 0) when the quiet zone is 4. Cells in the zone itself reach
    // Get with coordinates outside the symbol.
    return m_matrix.Get(column - m_quietZone, row - m_quietZone);
}

void TvdxQREncoder::Encode()
{
    m_level = TErrorCorrectionLevel::From(m_errorLevels);
    // The size needs the version only: the data bits are made when the
    // modules are first read.
    TEncoder encoder;
    encoder.Codepage = m_codePage;
    encoder.SizeOnly = true;
    TQRCodewords codewords;
    try {
        // Members that describe the symbol are assigned only after this call succeeds, so a
        // failure leaves the size, the version and any pending inputs of the previous symbol
        // consistent.
        encoder.Codewords(m_data, m_encoding, m_level, codewords);
    } catch (const Exception &e) {
        m_lastError = e.message();
        throw;
    }
    m_lastError.clear();
    const int dimension = codewords.Version->GetDimension();
    m_dimension = dimension;
    m_version = codewords.Version->VersionNumber();
    m_rows = m_dimension + 2 * m_quietZone;
    m_columns = m_dimension + 2 * m_quietZone;
    // A copy is kept because a setter may store a new value whose encoding fails; the modules must
    // still be placed from the inputs that gave the current size.
    m_unplaced = Unplaced{m_data, m_encoding, m_level, m_codePage};
}

void TvdxQREncoder::place() const
{
    if (!m_unplaced)
        return;
    const Unplaced unplaced = std::move(*m_unplaced);
    // Cleared before the work starts, so a failed placement is not repeated on every read.
    m_unplaced.reset();
    TEncoder encoder;
    encoder.Codepage = unplaced.codePage;
    TQRCodewords codewords;
    TQRCode code;
    try {
        encoder.Codewords(unplaced.data, unplaced.encoding, unplaced.level, codewords);
        encoder.Place(codewords, code);
    } catch (const Exception &e) {
        // Placing fails only on an inner fault: the previous modules stay.
        m_lastError = e.message();
        return;
    }
    const TByteMatrix &m = *code.Matrix;
    T2DBooleanArray result(m.Width(), m.Height());
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x)
            result.Set(x, y, m.Raw(x, y) == 1);
    m_matrix = std::move(result);
    m_mask = code.MaskPattern;
}
