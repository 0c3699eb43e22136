// Windows bitmap files: decoding with every size and offset checked, and
// encoding by the bitmap's pixel format.
#include "core/vdGraphic.h"
#include <QtEndian>
#include <cstring>

namespace {

[[noreturn]] void bmpError(const char *why)
{
    throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid: %1").arg(QLatin1String(why)));
}

// Bounds-checked little-endian reads over the file bytes. Both readers throw when the field would
// run past n, so the header code can ask for optional fields without testing the length first.
struct Reader {
    const uchar *d;
    qsizetype n;
    uint32_t u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > n)
            bmpError("truncated header");
        return qFromLittleEndian<uint32_t>(d + at);
    }
    uint16_t u16(qsizetype at) const
    {
        if (at < 0 || at + 2 > n)
            bmpError("truncated header");
        return qFromLittleEndian<uint16_t>(d + at);
    }
};

// Position of the lowest set bit: 0x03e0 gives 5. A zero mask has to return early, because the
// loop would never find a set bit.
int maskShift(uint32_t mask)
{
    int s = 0;
    if (!mask)
        return 0;
    while (!(mask & 1)) { mask >>= 1; ++s; }
    return s;
}

// Width of the run of ones that starts at the lowest set bit: 0x07e0 gives 6, and a zero mask
// gives 0. Counting stops at the first gap, so a mask with holes reports its lowest run.
int maskBits(uint32_t mask)
{
    mask >>= maskShift(mask);
    int b = 0;
    while (mask & 1) { mask >>= 1; ++b; }
    return b;
}

// Brings one masked channel to 0..255. Channels of 8 bits or more keep their top 8 bits; narrower
// ones are scaled with rounding, so a full channel reaches 255. For 5 bits the value 16 becomes
// (16 * 255 + 15) / 31 = 132. An absent channel yields 0.
inline int scaleMasked(uint32_t v, uint32_t mask, int shift, int bits)
{
    if (!mask || bits == 0)
        return 0;
    uint32_t c = (v & mask) >> shift;
    if (bits >= 8)
        return int(c >> (bits - 8));
    const uint32_t maxv = (1u << bits) - 1;
    return int((c * 255 + maxv / 2) / maxv);
}

// Expands run-length data into an 8-bit indexed image for both the 8-bit and the 4-bit scheme. The
// data is read as byte pairs: a non-zero first byte is a run length, a zero one introduces an
// escape. It stops at the end marker, when the rows are used up or when fewer than two bytes
// remain; pixels not reached keep what the caller filled in.
void decodeRle(const uchar *src, qsizetype len, int bpp, QImage &img, bool bottomUp)
{
    const int w = img.width(), h = img.height();
    int x = 0, y = 0;
    qsizetype i = 0;
    // Pixels beyond the right edge are dropped but still advance x, so an overlong run neither
    // writes outside the row nor wraps into the next one.
    auto put = [&](int idx) {
        if (x < w && y < h)
            img.scanLine(bottomUp ? h - 1 - y : y)[x] = uchar(idx);
        ++x;
    };
    while (i + 1 < len && y < h) {
        const int count = src[i], value = src[i + 1];
        i += 2;
        if (count > 0) {
            // A 4-bit run alternates two colours, high nibble first: count 3 with value 0x12
            // writes 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(bpp == 8 ? value : ((k & 1) ? (value & 0x0f) : (value >> 4)));
        } else if (value == 0) {
            x = 0; ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (i + 1 >= len)
                bmpError("truncated RLE data");
            // A delta moves right and down from the current position. It may leave the image; the
            // loop condition and the test in put then keep the writes inside.
            x += src[i]; y += src[i + 1];
            i += 2;
        } else {
            // Absolute run: n literal pixels follow, two per byte in the 4-bit scheme.
            const int n = value;
            const qsizetype bytes = bpp == 8 ? n : (n + 1) / 2;
            if (i + bytes > len)
                bmpError("truncated RLE data");
            for (int k = 0; k < n; ++k)
                put(bpp == 8 ? src[i + k] : ((k & 1) ? (src[i + k / 2] & 0x0f) : (src[i + k / 2] >> 4)));
            // Literal runs are padded to an even byte count. Five 4-bit pixels use 3 bytes and
            // advance i by 4; without the padding step the next pair would be read out of phase.
            i += (bytes + 1) & ~qsizetype(1);
        }
    }
}

} // namespace

// Reads the header, then the colour table, then the pixels, each stage relying on limits the
// earlier one has checked. image and pf are assigned after the last check that can throw, so a
// refused file leaves the caller's values untouched.
void TBitmap::DecodeBmp(const QByteArray &bytes, QImage &image, TPixelFormat &pf)
{
    Reader r{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()};
    // 18 bytes are the 14-byte file header plus the size field of the info header, which decides
    // how the rest is laid out.
    if (r.n < 18 || r.d[0] != 'B' || r.d[1] != 'M')
        bmpError("no bitmap file header");
    const uint32_t offBits = r.u32(10);
    const uint32_t hdrSize = r.u32(14);
    int64_t width, height;
    int bpp, compression = 0;
    uint32_t clrUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    int palEntry = 4;
    // The 12-byte core header has 16-bit dimensions, no compression field and colour table entries
    // of three bytes instead of four.
    if (hdrSize == 12) {
        width = r.u16(18);
        height = int16_t(r.u16(20));
        bpp = r.u16(24);
        palEntry = 3;
    } else if (hdrSize >= 40 && hdrSize <= 256) {
        width = int32_t(r.u32(18));
        height = int32_t(r.u32(22));
        bpp = r.u16(28);
        compression = int(r.u32(30));
        clrUsed = r.u32(46);
        if (hdrSize >= 52) {
            masks[0] = r.u32(54); masks[1] = r.u32(58); masks[2] = r.u32(62);
            if (hdrSize >= 56)
                masks[3] = r.u32(66);
        } else if (compression == 3 || compression == 6) {
            masks[0] = r.u32(54); masks[1] = r.u32(58); masks[2] = r.u32(62);
            if (compression == 6)
                masks[3] = r.u32(66);
        }
    } else {
        bmpError("unknown header size");
    }
    // A positive height means the last row is stored first. The sign is taken before the height is
    // made positive, and the 64-bit type lets even the smallest 32-bit value be negated.
    const bool bottomUp = height > 0;
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0)
        bmpError("zero width or height");
    // Has to come before the narrowing to int and the stride arithmetic below.
    vdCheckDecodedSize(width, height, "Bitmap");
    if (compression != 0 && compression != 1 && compression != 2 && compression != 3 && compression != 6)
        bmpError("unsupported compression");
    if ((compression == 1 && bpp != 8) || (compression == 2 && bpp != 4))
        bmpError("compression does not fit the bit count");
    if ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32)
        bmpError("bit fields need 16 or 32 bits per pixel");

    const int w = int(width), h = int(height);
    QList<QRgb> palette;
    if (bpp <= 8) {
        if (bpp != 1 && bpp != 4 && bpp != 8)
            bmpError("unsupported bit count");
        // A zero count stands for the full table, for example 16 entries at 4 bits.
        uint32_t n = clrUsed ? clrUsed : (1u << bpp);
        if (n > 256)
            bmpError("colour table too large");
        qsizetype palAt = 14 + qsizetype(hdrSize) + ((hdrSize == 40 && compression == 3) ? 12 : 0);
        for (uint32_t i = 0; i < n; ++i) {
            const qsizetype at = palAt + qsizetype(i) * palEntry;
            if (at + 3 > r.n)
                bmpError("truncated colour table");
            palette << qRgb(r.d[at + 2], r.d[at + 1], r.d[at]);
        }
        // A short table is filled up with black so that each index the pixels can hold has a
        // colour.
        while (palette.size() < (1 << bpp))
            palette << qRgb(0, 0, 0);
    } else if (bpp != 16 && bpp != 24 && bpp != 32) {
        bmpError("unsupported bit count");
    }
    if (offBits >= uint32_t(r.n))
        bmpError("pixel data missing");
    const uchar *bits = r.d + offBits;
    const qsizetype avail = r.n - qsizetype(offBits);
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // 16 bytes.
    const qsizetype stride = ((int64_t(w) * bpp + 31) / 32) * 4;

    if (compression == 1 || compression == 2) {
        QImage img(w, h, QImage::Format_Indexed8);
        if (img.isNull())
            throw EOutOfResources(QStringLiteral("Out of system resources"));
        img.setColorTable(palette);
        // Run-length data may skip pixels or end early; those pixels show colour 0.
        img.fill(0);
        decodeRle(bits, avail, bpp, img, bottomUp);
        image = img;
        pf = bpp == 8 ? pf8bit : pf4bit;
        return;
    }
    // Applies to uncompressed rows, whose total size is known in advance. Run-length data has
    // returned by now and checks its own length while decoding.
    if (stride * h > avail)
        bmpError("truncated pixel data");

    // Maps an image row counted from the top to its place in the file: with 10 bottom-up rows, row
    // 0 is read from stored row 9.
    auto srcRow = [&](int y) { return bits + stride * (bottomUp ? h - 1 - y : y); };
    QImage img;
    if (bpp == 1) {
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull())
            throw EOutOfResources(QStringLiteral("Out of system resources"));
        // The file may declare more than two colours, but a one-bit image uses just the first two.
        img.setColorTable(palette.mid(0, 2));
        const qsizetype n = std::min<qsizetype>(stride, img.bytesPerLine());
        for (int y = 0; y < h; ++y)
            std::memcpy(img.scanLine(y), srcRow(y), size_t(n));
        pf = pf1bit;
    } else if (bpp == 4 || bpp == 8) {
        img = QImage(w, h, QImage::Format_Indexed8);
        if (img.isNull())
            throw EOutOfResources(QStringLiteral("Out of system resources"));
        img.setColorTable(palette);
        for (int y = 0; y < h; ++y) {
            const uchar *s = srcRow(y);
            uchar *d = img.scanLine(y);
            // Eight-bit indexes are copied as they are; 4-bit ones are unpacked to a byte each,
            // the high nibble being the left pixel.
            if (bpp == 8)
                std::memcpy(d, s, size_t(w));
            else
                for (int x = 0; x < w; ++x)
                    d[x] = (x & 1) ? (s[x / 2] & 0x0f) : (s[x / 2] >> 4);
        }
        pf = bpp == 8 ? pf8bit : pf4bit;
    } else if (bpp == 24) {
        img = QImage(w, h, QImage::Format_RGB32);
        if (img.isNull())
            throw EOutOfResources(QStringLiteral("Out of system resources"));
        for (int y = 0; y < h; ++y) {
            const uchar *s = srcRow(y);
            QRgb *d = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < w; ++x, s += 3)
                d[x] = 0xff000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
        }
        pf = pf24bit;
    } else {
        const bool fields = compression == 3 || compression == 6;
        // Without bit fields the masks are fixed: 5-5-5 for 16 bits, and 8-8-8 with alpha in the
        // top byte for 32 bits. This also overwrites masks read from a longer header.
        if (!fields) {
            if (bpp == 16) { masks[0] = 0x7c00; masks[1] = 0x03e0; masks[2] = 0x001f; masks[3] = 0; }
            else { masks[0] = 0xff0000; masks[1] = 0xff00; masks[2] = 0xff; masks[3] = 0xff000000u; }
        }
        const bool keepAlpha = bpp == 32;
        img = QImage(w, h, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (img.isNull())
            throw EOutOfResources(QStringLiteral("Out of system resources"));
        int sh[4], bt[4];
        for (int k = 0; k < 4; ++k) { sh[k] = maskShift(masks[k]); bt[k] = maskBits(masks[k]); }
        for (int y = 0; y < h; ++y) {
            const uchar *s = srcRow(y);
            QRgb *d = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const uint32_t v = bpp == 16 ? qFromLittleEndian<uint16_t>(s + 2 * x)
                                             : qFromLittleEndian<uint32_t>(s + 4 * x);
                // 16-bit pixels are opaque. 32-bit pixels take the alpha mask's channel, or alpha
                // 0 if the file names no alpha mask.
                const int a = keepAlpha ? (masks[3] ? scaleMasked(v, masks[3], sh[3], bt[3]) : 0) : 255;
                d[x] = qRgba(scaleMasked(v, masks[0], sh[0], bt[0]), scaleMasked(v, masks[1], sh[1], bt[1]),
                             scaleMasked(v, masks[2], sh[2], bt[2]), a);
            }
        }
        // A six-bit green mask of 0x07e0 marks 5-6-5; other 16-bit layouts are kept as 15-bit.
        if (bpp == 16)
            pf = (fields && masks[1] == 0x07e0) ? pf16bit : pf15bit;
        else
            pf = pf32bit;
        // Channels were widened to 8 bits above, so 16-bit pictures go back to the storage format
        // of their pixel format, whose rows EncodeBmp copies unconverted.
        if (bpp == 16)
            img = img.convertToFormat(StorageFormat(pf));
    }
    image = img;
}

// Writes an uncompressed bottom-up file with a 40-byte info header; a null image gives an empty
// array. The bit count follows m_pixelFormat, with 24 bits for formats not listed, and the row
// code below depends on m_image being stored to match.
QByteArray TBitmap::EncodeBmp() const
{
    if (m_image.isNull())
        return {};
    // Done before the pixels are read; the cast is there because encoding is a const operation.
    const_cast<TBitmap *>(this)->ReleaseCanvas();
    int bpp;
    switch (m_pixelFormat) {
    case pf1bit: bpp = 1; break;
    case pf4bit: bpp = 4; break;
    case pf8bit: bpp = 8; break;
    case pf15bit:
    case pf16bit: bpp = 16; break;
    case pf32bit: bpp = 32; break;
    default: bpp = 24; break;
    }
    const int w = Width(), h = Height();
    const bool fields = m_pixelFormat == pf16bit;
    QList<QRgb> palette;
    if (bpp <= 8) {
        palette = m_image.colorTable();
        // Trimmed to what the bit count can address, since a 4-bit picture is held as 8-bit
        // indexes and may carry a longer table.
        palette.resize(std::min<qsizetype>(palette.size(), qsizetype(1) << bpp));
    }
    const qsizetype stride = ((int64_t(w) * bpp + 31) / 32) * 4;
    // Also the offset of the pixels: an 8-bit picture with 256 colours has 54 + 1024 = 1078 bytes
    // before them.
    const qsizetype headers = 14 + 40 + (fields ? 12 : 0) + palette.size() * 4;
    const qsizetype total = headers + stride * h;
    // The zero fill matters: header fields not written below, the row padding and the 4-bit rows,
    // which are built with |=, all start from it.
    QByteArray out(total, '\0');
    uchar *d = reinterpret_cast<uchar *>(out.data());
    d[0] = 'B'; d[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(total), d + 2);
    qToLittleEndian<uint32_t>(uint32_t(headers), d + 10);
    qToLittleEndian<uint32_t>(40, d + 14);
    qToLittleEndian<int32_t>(w, d + 18);
    qToLittleEndian<int32_t>(h, d + 22);
    qToLittleEndian<uint16_t>(1, d + 26);
    qToLittleEndian<uint16_t>(uint16_t(bpp), d + 28);
    // Only 5-6-5 needs bit fields (3) and the three masks after the header; 5-5-5 is what a reader
    // assumes for plain 16-bit data.
    qToLittleEndian<uint32_t>(fields ? 3 : 0, d + 30);
    qToLittleEndian<uint32_t>(uint32_t(stride * h), d + 34);
    qToLittleEndian<uint32_t>(uint32_t(palette.size()), d + 46);
    uchar *p = d + 54;
    if (fields) {
        qToLittleEndian<uint32_t>(0xf800, p);
        qToLittleEndian<uint32_t>(0x07e0, p + 4);
        qToLittleEndian<uint32_t>(0x001f, p + 8);
        p += 12;
    }
    for (QRgb c : palette) {
        p[0] = uchar(qBlue(c)); p[1] = uchar(qGreen(c)); p[2] = uchar(qRed(c)); p[3] = 0;
        p += 4;
    }
    for (int y = 0; y < h; ++y) {
        // The positive height in the header promises bottom-up rows, so image row 0 goes last.
        uchar *row = d + headers + stride * (h - 1 - y);
        const uchar *s = m_image.constScanLine(y);
        switch (bpp) {
        case 1:
            std::memcpy(row, s, size_t((w + 7) / 8));
            break;
        case 4:
            // Packs two indexes per byte, left pixel in the high nibble: 1 and 2 become 0x12.
            for (int x = 0; x < w; ++x)
                row[x / 2] |= (x & 1) ? (s[x] & 0x0f) : uchar(s[x] << 4);
            break;
        case 8:
            std::memcpy(row, s, size_t(w));
            break;
        case 16:
            std::memcpy(row, s, size_t(w) * 2);
            break;
        case 24: {
            const QRgb *px = reinterpret_cast<const QRgb *>(s);
            for (int x = 0; x < w; ++x) {
                row[3 * x] = uchar(qBlue(px[x]));
                row[3 * x + 1] = uchar(qGreen(px[x]));
                row[3 * x + 2] = uchar(qRed(px[x]));
            }
            break;
        }
        default:
            std::memcpy(row, s, size_t(w) * 4);
            break;
        }
    }
    return out;
}
