/*
 * Turns a device-independent bitmap, given as separate header and pixel bytes, into a QImage, or
 * into a null image when it cannot. decodeDib first settles size, depth, compression, channel
 * masks and palette from the header, then takes one of three routes: an embedded JPEG or PNG goes
 * to a registered decoder, run-length data is replayed pixel by pixel, and plain rows are
 * converted directly. The registered decoders are the only state kept between calls that can
 * change, and they must be set before an embedded picture arrives. DecodeMetafileDib wraps the
 * same decoder for callers that hold byte arrays.
 */
#include "platform/EmfPlayer_p.h"
#include <atomic>

namespace emfplay {
namespace {

// Both pointers stay null until SetEmbeddedImageDecoder stores one. They are atomic so that a
// store on one thread can meet a decode on another.
std::atomic<EmbeddedImageDecoder> g_jpegDecoder{nullptr};
std::atomic<EmbeddedImageDecoder> g_pngDecoder{nullptr};

// The 20 reserved colours of the default palette, as a device context starts.
const QList<QRgb> &defaultPalette()
{
    static const QList<QRgb> pal{
        qRgb(0, 0, 0),       qRgb(0x80, 0, 0),    qRgb(0, 0x80, 0),       qRgb(0x80, 0x80, 0),
        qRgb(0, 0, 0x80),    qRgb(0x80, 0, 0x80), qRgb(0, 0x80, 0x80),    qRgb(0xC0, 0xC0, 0xC0),
        qRgb(0xC0, 0xDC, 0xC0), qRgb(0xA6, 0xCA, 0xF0), qRgb(0xFF, 0xFB, 0xF0), qRgb(0xA0, 0xA0, 0xA4),
        qRgb(0x80, 0x80, 0x80), qRgb(0xFF, 0, 0), qRgb(0, 0xFF, 0),       qRgb(0xFF, 0xFF, 0),
        qRgb(0, 0, 0xFF),    qRgb(0xFF, 0, 0xFF), qRgb(0, 0xFF, 0xFF),    qRgb(0xFF, 0xFF, 0xFF)};
    return pal;
}

// A JPEG or PNG file carried as a bitmap's bits, at the size its header gives.
QImage decodeEmbedded(quint32 compression, const View &bits, qint64 w, qint64 h)
{
    // The pointer is loaded once into a local, so the test and the call below use the same decoder
    // even if another thread replaces it in between.
    const EmbeddedImageDecoder decode = compression == emf::BI_JPEG ? g_jpegDecoder.load() : g_pngDecoder.load();
    if (!decode || bits.n <= 0)
        return QImage();
    // fromRawData does not copy: the array borrows the metafile's bytes, so a decoder must not
    // keep it after returning.
    QImage img = decode(QByteArray::fromRawData(reinterpret_cast<const char *>(bits.p), bits.n));
    if (img.isNull())
        return QImage();
    // The limit is tested again on the decoded size, because the file inside has its own
    // dimensions, whatever the bitmap header says.
    if (qint64(img.width()) * img.height() > EmfPlayer::MaxBitmapPixels)
        return QImage();
    img = img.convertToFormat(QImage::Format_RGB32);
    // The header's size is the bitmap's; a file of another size is fitted to it.
    if (w > 0 && h > 0 && w * h <= EmfPlayer::MaxBitmapPixels && (img.width() != w || img.height() != h))
        img = img.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return img;
}

} // namespace

// Decodes a DIB; a null image when the format is not supported. Sizes are
// checked against the available bytes and the pixel limit. Colour indexes
// (DIB_PAL_COLORS) go through the selected logical palette.
QImage decodeDib(const View &bmi, const View &bits, quint32 usage, bool alpha, bool *topDown,
                 const QList<QRgb> *logPalette)
{
    // Twelve bytes is the smallest header accepted below, and also covers its last field, the
    // depth at offset 10.
    if (bmi.n < 12)
        return QImage();
    const quint32 hs = bmi.u32(0);
    qint64 w = 0, h = 0;
    int bpp = 0;
    quint32 compression = emf::BI_RGB;
    quint32 clrUsed = 0;
    qsizetype palOff = 0;
    int palEntry = 4;
    // The 12-byte header has 16-bit sizes and three-byte palette entries. The larger ones have
    // 32-bit sizes, four-byte entries and a palette that begins after hs bytes.
    if (hs == 12) {
        w = bmi.u16(4);
        h = bmi.i16(6);
        bpp = bmi.u16(10);
        palOff = 12;
        palEntry = 3;
    } else if (hs >= 40 && hs <= 1024 && qsizetype(hs) <= bmi.n) {
        w = bmi.i32(4);
        h = bmi.i32(8);
        bpp = bmi.u16(14);
        compression = bmi.u32(16);
        clrUsed = bmi.u32(32);
        palOff = qsizetype(hs);
    } else {
        return QImage();
    }
    // A negative height marks rows stored from the top. A height of -20 gives down = true and h =
    // 20; a height of 20 means the first stored row is the lowest.
    const bool down = h < 0;
    if (topDown)
        *topDown = down;
    h = std::abs(h);
    // Embedded pictures branch off before the general size check, so a zero width or height is
    // still accepted here; decodeEmbedded then keeps the file's own size.
    if (compression == emf::BI_JPEG || compression == emf::BI_PNG) {
        if (w > 65535 || h > 65535)
            return QImage();
        QImage img = decodeEmbedded(compression, bits, w, h);
        return alpha && !img.isNull() ? img.convertToFormat(QImage::Format_ARGB32_Premultiplied) : img;
    }
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > EmfPlayer::MaxBitmapPixels)
        return QImage();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return QImage();
    quint32 masks[3] = {0, 0, 0};
    if (compression == emf::BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32)
            return QImage();
        qsizetype mOff = hs == 40 ? 40 : 40;
        for (int i = 0; i < 3; ++i)
            masks[i] = bmi.u32(mOff + 4 * i);
        // With a 40-byte header the three masks follow it and push the palette back by 12 bytes.
        // In a larger header, offset 40 lies inside the header itself, so palOff already lies past
        // them.
        if (hs == 40)
            palOff += 12;
    } else if ((compression == emf::BI_RLE8 && bpp == 8) || (compression == emf::BI_RLE4 && bpp == 4)) {
        // handled below
    } else if (compression != emf::BI_RGB) {
        return QImage();
    } else if (bpp == 16) {
        // Uncompressed 16-bit pixels hold five bits per channel, with the top bit unused.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    QList<QRgb> palette;
    if (bpp <= 8) {
        // Zero used colours means a full table: 16 entries for 4 bits. The count is then cut to
        // what the header bytes can really hold.
        qint64 count = clrUsed ? std::min<qint64>(clrUsed, 256) : (1 << bpp);
        const int entry = usage == emf::DIB_PAL_COLORS ? 2 : palEntry;
        count = std::min<qint64>(count, std::max<qsizetype>(0, bmi.n - palOff) / entry);
        const QList<QRgb> &logical = logPalette && !logPalette->isEmpty() ? *logPalette : defaultPalette();
        for (qint64 i = 0; i < count; ++i) {
            const qsizetype o = palOff + qsizetype(i) * entry;
            if (usage == emf::DIB_PAL_COLORS) {
                // An index past the palette's end takes its first entry.
                const quint16 index = bmi.u16(o);
                palette.append(index < logical.size() ? logical[index] : logical[0]);
            } else {
                palette.append(qRgb(bmi.u8(o + 2), bmi.u8(o + 1), bmi.u8(o)));
            }
        }
        // A short table is filled up so that every index a pixel can hold is valid. An empty 1-bit
        // table becomes black and white; further missing entries are black.
        while (palette.size() < (1 << bpp))
            palette.append(palette.isEmpty() ? qRgb(0, 0, 0) : (palette.size() == 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
    }
    if (compression == emf::BI_RLE8 || compression == emf::BI_RLE4) {
        // Run-length rows from the bottom; runs that leave the picture are dropped.
        QImage img(int(w), int(h), QImage::Format_RGB32);
        if (img.isNull())
            return QImage();
        // Pixels that the runs skip, or never reach, keep the first palette colour.
        img.fill(palette.isEmpty() ? qRgb(0, 0, 0) : palette[0]);
        const bool four = compression == emf::BI_RLE4;
        // Here y counts stored rows, so put flips it for bottom-up pictures: with h = 10, y = 0
        // lands on image row 9.
        auto put = [&](qint64 x, qint64 y, int index) {
            if (x >= 0 && x < w && y >= 0 && y < h)
                img.setPixel(int(x), int(down ? y : h - 1 - y), palette[index & (four ? 0xF : 0xFF)]);
        };
        qint64 x = 0, y = 0;
        qsizetype i = 0;
        while (i + 1 < bits.n && y < h) {
            const int count = bits.p[i], value = bits.p[i + 1];
            i += 2;
            if (count > 0) {
                // A 4-bit run alternates the two halves of its byte, high half first: count 5 with
                // value 0x12 gives the indexes 1, 2, 1, 2, 1.
                for (int k = 0; k < count && x < w; ++k, ++x)
                    put(x, y, four ? ((k & 1) ? value & 0xF : value >> 4) : value);
            } else if (value == 0) {
                x = 0, ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                // A jump needs two more bytes, the steps in x and y. If they are missing, decoding
                // ends and the picture so far is kept.
                if (i + 1 >= bits.n)
                    break;
                x += bits.p[i], y += bits.p[i + 1];
                i += 2;
            } else {
                // Literal pixels are padded to an even number of bytes. Five 4-bit pixels take 3
                // bytes, and i then advances by 4.
                const qsizetype bytes = four ? (value + 1) / 2 : value;
                if (bytes > bits.n - i)
                    break;
                for (int k = 0; k < value; ++k, ++x)
                    put(x, y, four ? ((k & 1) ? bits.p[i + k / 2] & 0xF : bits.p[i + k / 2] >> 4) : bits.p[i + k]);
                i += bytes + (bytes & 1);
            }
        }
        return alpha ? img.convertToFormat(QImage::Format_ARGB32_Premultiplied) : img;
    }
    // Rows are padded to four bytes. Ten pixels of 24 bits need 30 bytes, and (240 + 31) / 32 * 4
    // gives 32.
    const qint64 stride = ((w * bpp + 31) / 32) * 4;
    if (stride * h > bits.n)
        return QImage();
    QImage img(int(w), int(h), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (img.isNull())
        return QImage();
    // Shifts a masked channel down and scales it to 0..255 with rounding. The value 16 in a
    // five-bit channel gives (16 * 255 + 15) / 31 = 132. The zero-mask exit also keeps the shift
    // loop from running without end.
    auto channel = [](quint32 v, quint32 mask) -> int {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        quint32 m = mask >> shift;
        quint32 c = (v >> shift) & m;
        return m ? int((c * 255 + m / 2) / m) : 0;
    };
    for (qint64 y = 0; y < h; ++y) {
        const uchar *row = bits.p + (down ? y : h - 1 - y) * stride;
        QRgb *out = reinterpret_cast<QRgb *>(img.scanLine(int(y)));
        for (qint64 x = 0; x < w; ++x) {
            QRgb px = 0;
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit of its byte.
                px = palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                px = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case 8:
                px = palette[row[x]];
                break;
            case 16: {
                quint32 v = qFromLittleEndian<quint16>(row + 2 * x);
                px = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
                break;
            }
            case 24:
                px = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case 32: {
                quint32 v = qFromLittleEndian<quint32>(row + 4 * x);
                if (compression == emf::BI_RGB) {
                    px = alpha ? qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3])
                               : qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                    if (alpha) {
                        // Premultiplied data must not exceed its alpha.
                        int a = qAlpha(px);
                        // With alpha 128, a red of 200 is lowered to 128.
                        px = qRgba(std::min(qRed(px), a), std::min(qGreen(px), a), std::min(qBlue(px), a), a);
                    }
                } else {
                    px = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
                }
                break;
            }
            }
            // Only uncompressed 32-bit pixels decoded with alpha keep their own alpha; all others
            // are forced opaque.
            if (bpp != 32 || !alpha || compression != emf::BI_RGB)
                px |= 0xFF000000u;
            out[x] = px;
        }
    }
    return img;
}

} // namespace emfplay

// Storing null switches that kind off again: its bitmaps then decode to a null image.
void SetEmbeddedImageDecoder(EmbeddedImageKind kind, EmbeddedImageDecoder decoder)
{
    (kind == EmbeddedImageKind::Jpeg ? emfplay::g_jpegDecoder : emfplay::g_pngDecoder).store(decoder);
}

QImage DecodeMetafileDib(const QByteArray &bmi, const QByteArray &bits, quint32 usage, bool alpha)
{
    // A read past either array ends here as a null image. During playback the same exception is
    // left to travel up to EmfPlay::run.
    try {
        const emfplay::View b{reinterpret_cast<const uchar *>(bmi.constData()), bmi.size()};
        const emfplay::View p{reinterpret_cast<const uchar *>(bits.constData()), bits.size()};
        return emfplay::decodeDib(b, p, usage, alpha);
    } catch (const emfplay::View::Overrun &) {
        return QImage();
    }
}
