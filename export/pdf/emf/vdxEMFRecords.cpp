/*
 * Reads the variable parts of text, pattern brush and header records straight from the record's
 * bytes at fixed offsets. Text counts and brush lengths are bounded before use, so a damaged field
 * shortens the result. The text view derives advances and characters on each call; the brush view
 * works out its bit length once in the constructor, and its bit readers rely on it. Glyph indices
 * go through a per-face table that is built on first use and kept behind a mutex.
 */
#include "export/pdf/emf/vdxEMFRecords.h"

#include "export/pdf/vdxExportPDFHelpers.h"
#include "platform/EmfPlayer.h"
#include "platform/FontMap.h"

#include <QHash>
#include <QRect>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <mutex>

namespace vdxEMFRecords {

// Upper bound of the units a text record is read for (its size bounds it anyway).
constexpr int64_t kMaxChars = 1 << 20;

// Glyph index to the first character the face maps to it, per face.
const QHash<quint32, QChar> &glyphToChar(const QString &fontName)
{
    static std::mutex lock;
    static QHash<QString, QHash<quint32, QChar>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(fontName);
    if (it != cache.end())
        return *it;
    QHash<quint32, QChar> map;
    const QRawFont raw = RawFontFor(fontName, 400, false, 100);
    if (raw.isValid()) {
        QString all;
        // Ascending order makes the lowest character win when several share a glyph. Surrogates
        // are left out because half a pair is no character; each remaining one is a single unit,
        // so glyph i belongs to character i.
        for (uint c = 0x20; c < 0xFFFF; ++c)
            if (!(c >= 0xD800 && c < 0xE000) && raw.supportsCharacter(QChar(c)))
                all.append(QChar(c));
        const QList<quint32> glyphs = raw.glyphIndexesForString(all);
        for (qsizetype i = 0; i < glyphs.size() && i < all.size(); ++i)
            if (glyphs[i] != 0 && !map.contains(glyphs[i]))
                map.insert(glyphs[i], all[i]);
    }
    // A face without a valid font is cached too, as an empty table; OutputString then turns each
    // of its glyphs into a question mark.
    return *cache.insert(fontName, map);
}

} // namespace vdxEMFRecords

QByteArray DibAsBmpFile(const TEnhMetaObj &r, uint32_t offBmi, uint32_t offBits)
{
    const qint64 size = r.Length();
    // The first 8 bytes are the record's type and size, so no bitmap can start there. With offBmi
    // 80, offBits 120 and nSize 1000 the file size becomes 934 and the bits start at 54.
    if (offBmi < 8 || offBmi >= size || offBits < offBmi || offBits > size)
        return QByteArray();
    QByteArray b(14, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(quint32(r.nSize() - offBmi + 14), b.data() + 2);
    qToLittleEndian<quint32>(quint32(14 + (offBits - offBmi)), b.data() + 10);
    return b + r.Bytes(offBmi, size - offBmi);
}

// ---- text ------------------------------------------------------------------------------

QRect TEMRExtTextOutWObj::rcl() const
{
    return QRect(QPoint(FR.I32(56), FR.I32(60)), QPoint(FR.I32(64), FR.I32(68)));
}

QList<int32_t> TEMRExtTextOutWObj::OutputDx() const
{
    // With 0x2000 the advances come as pairs of 8 bytes, otherwise singly in 4. For offDx 100 and
    // three paired characters this reads 100, 108 and 116, and OutputDy reads 104, 112 and 120.
    // The list ends early where the record does, so it can be shorter than nChars.
    const bool pdy = IsOption(0x2000);
    const int64_t n = std::min<int64_t>(nChars(), vdxEMFRecords::kMaxChars);
    QList<int32_t> dx;
    const qint64 step = pdy ? 8 : 4;
    for (int64_t i = 0; i < n && FR.Has(qint64(offDx()) + step * i, 4); ++i)
        dx.append(FR.I32(qint64(offDx()) + step * i));
    return dx;
}

QList<int32_t> TEMRExtTextOutWObj::OutputDy() const
{
    QList<int32_t> dy;
    if (!IsOption(0x2000))
        return dy;
    const int64_t n = std::min<int64_t>(nChars(), vdxEMFRecords::kMaxChars);
    for (int64_t i = 0; i < n && FR.Has(qint64(offDx()) + 8 * i + 4, 4); ++i)
        dy.append(FR.I32(qint64(offDx()) + 8 * i + 4));
    return dy;
}

int64_t TEMRExtTextOutWObj::TextLength() const
{
    int64_t sum = 0;
    for (int32_t v : OutputDx())
        if (v > 0)
            sum += v;
    return sum;
}

QString TEMRExtTextOutWObj::OutputString(const QString &fontName, bool isRTL, bool glyphIndexes) const
{
    const int64_t n = std::min<int64_t>(nChars(), vdxEMFRecords::kMaxChars);
    QString s = FR.WideString(offString(), n);
    if (glyphIndexes && !s.isEmpty()) {
        const QHash<quint32, QChar> &map = vdxEMFRecords::glyphToChar(fontName);
        for (QChar &c : s)
            c = map.value(c.unicode(), QChar(u'?'));
    }
    if (isRTL)
        std::reverse(s.begin(), s.end());
    return s;
}

// ---- brushes ---------------------------------------------------------------------------

TEMRCreateBrushObj::TEMRCreateBrushObj(const TEnhMetaObj &r) : FR(r)
{
    // A header size of 12 marks the core header with its 16-bit fields. Row lengths are computed
    // only for compression 0 and 3; other kinds take the image size stored in the header.
    const qint64 h = offBmi();
    if (FR.U32(h) != 12) {
        const uint32_t compression = FR.U32(h + 16);
        if (compression != 0 && compression != 3) {
            FLen = FR.U32(h + 20);
            return;
        }
    }
    const int64_t width = std::abs(int64_t(Width())), planes = FR.U32(h) == 12 ? FR.U16(h + 8) : FR.U16(h + 12);
    // A damaged header can name more bits than any record holds: the size
    // stops at a bound (a multiple of 4) instead of overflowing, and only
    // what the record holds is read.
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max() / 8 * 4;
    const auto times = [](int64_t a, int64_t b) { return b != 0 && a > kMost / b ? kMost : a * b; };
    // Rows are padded to whole 32-bit units: 10 pixels of 1 bit give (10 + 31) / 32 * 4 = 4 bytes,
    // and 8 such rows give 32.
    const int64_t bits = times(times(width, planes), BitCount());
    const int64_t stride = bits >= kMost ? kMost : (bits + 31) / 32 * 4;
    FLen = times(std::abs(int64_t(Height())), stride);
}

int TEMRCreateBrushObj::BitCount() const
{
    const qint64 h = offBmi();
    return FR.U32(h) == 12 ? FR.U16(h + 10) : FR.U16(h + 14);
}

int TEMRCreateBrushObj::Width() const
{
    const qint64 h = offBmi();
    return FR.U32(h) == 12 ? FR.I16(h + 4) : FR.I32(h + 4);
}

int TEMRCreateBrushObj::Height() const
{
    const qint64 h = offBmi();
    return FR.U32(h) == 12 ? FR.I16(h + 6) : FR.I32(h + 8);
}

QByteArray TEMRCreateBrushObj::Bits() const { return FR.Bytes(offBits(), std::min<int64_t>(FLen, FR.Length())); }

void TEMRCreateBrushObj::CheckLength() const
{
    if (FLen % 4 != 0)
        throw EPDFExportError(QStringLiteral("EMR_CreateMonoBrush, wrong array length: %1").arg(FLen));
}

TMonoColors TEMRCreateBrushObj::CountMonoColors() const
{
    CheckLength();
    const QByteArray bits = Bits();
    bool zero = false, one = false;
    // Looks at the first byte of each 4-byte group, the leftmost eight pixels of a row when a row
    // takes 4 bytes. The first value other than 0 and 0xFF settles it as mixed; without bits the
    // answer is mcAllOne.
    for (qsizetype i = 0; i + 3 < bits.size(); i += 4) {
        const uint8_t b = uint8_t(bits[i]);
        if (b == 0)
            zero = true;
        else if (b == 0xFF)
            one = true;
        else
            return TMonoColors::mcBoth;
    }
    if (zero && one)
        return TMonoColors::mcBoth;
    return zero ? TMonoColors::mcAllZero : TMonoColors::mcAllOne;
}

QImage TEMRCreateBrushObj::GetBitmap24OutOf1(uint32_t back, uint32_t fore) const
{
    CheckLength();
    const int w = std::clamp(std::abs(Width()), 1, 256), h = std::clamp(std::abs(Height()), 1, 256);
    const qsizetype stride = (qsizetype(std::abs(Width())) + 31) / 32 * 4;
    const QByteArray bits = Bits();
    auto rgb = [](uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    QImage img(w, h, QImage::Format_RGB32);
    const bool bottomUp = Height() > 0;
    for (int y = 0; y < h; ++y) {
        const qsizetype row = qsizetype(bottomUp ? h - 1 - y : y) * stride;
        for (int x = 0; x < w; ++x) {
            const qsizetype at = row + x / 8;
            // The leftmost pixel is the highest bit: x 10 is byte 1, mask 0x20. Pixels beyond the
            // stored bits count as 0 and get the fore colour.
            const bool set = at < bits.size() && (uint8_t(bits[at]) & (0x80 >> (x % 8)));
            img.setPixel(x, y, rgb(set ? back : fore));
        }
    }
    return img;
}

QImage TEMRCreateBrushObj::GetBitmap() const
{
    const QByteArray bmi = FR.Bytes(offBmi(), FR.U32(20));
    const QByteArray bits = Bits();
    if (bmi.isEmpty() || bits.isEmpty())
        return QImage();
    return DecodeMetafileDib(bmi, bits, iUsage(), false);
}

// ---- header ----------------------------------------------------------------------------

QString HeaderDescription(const TEnhMetaObj &header)
{
    QString s = header.WideString(header.U32(64), std::min<uint32_t>(header.U32(60), 1 << 16));
    const qsizetype zero = s.indexOf(QChar(0));
    return zero >= 0 ? s.left(zero) : s;
}

int HeaderExtension(const TEnhMetaObj &header)
{
    // What follows the fixed part, the description or the record's end, tells how long the header
    // is: 108 gives 2, 100 gives 1, 88 gives 0.
    const uint32_t off = header.U32(60) > 0 ? header.U32(64) : header.nSize();
    if (off > 107)
        return 2;
    if (off >= 100)
        return 1;
    if (off >= 88)
        return 0;
    return -1;
}
