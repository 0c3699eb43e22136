/*
 * Reads, edits, draws and writes PNG pictures with libpng and drives them as a picture format.
 * Loading reads the whole file once without keeping pixels, so errors surface then; the bytes wait
 * until drawing asks for a reduction or something needs all the pixels. Edits call Modified before
 * they touch the pixels: it decodes what is still only in the file, then drops the bytes and the
 * draw cache, after which saving encodes anew. Painting goes through a canvas that has to be
 * released before the picture is used. The driver picks plain drawing, a mask colour or alpha
 * blending by TransparencyMode.
 */
#include "core/vdPNGGraphics.h"
#include "core/vdWinGraphicUtils.h"
#include "platform/Canvas.h"
#include "platform/EmfPlayer.h"
#include "platform/QPainterCanvas.h"
#include <QBuffer>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <png.h>

void vdPNGGraphicsStartup()
{
    TPicture::RegisterFileFormat(QStringLiteral("png"), QStringLiteral("Portable Network Graphics"),
                                 &TPngImage::staticClass());
    TPicture::RegisterFileFormat(QStringLiteral("PNG_OLD"), QStringLiteral("Portable Network Graphics"),
                                 &TPNGObject::staticClass());
    GetGraphicFormats()->RegisterFormat(TvdxPNGGraphicFormat::Class());
    // Metafile bitmaps that carry a whole PNG file.
    SetEmbeddedImageDecoder(EmbeddedImageKind::Png, [](const QByteArray &bytes) -> QImage {
        try {
            TPngImage png;
            // QBuffer wants a non-const array, hence the copy, which shares the bytes.
            QByteArray copy = bytes;
            QBuffer b(&copy);
            b.open(QIODevice::ReadOnly);
            png.LoadFromStream(b);
            return png.ToImage();
        } catch (...) {
            // Whatever loading or decoding throws ends here as a null image.
            return QImage();
        }
    });
}

namespace {

// Both decodePng and IsSupportedFormat hold the first eight bytes against this.
const uchar kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// What the libpng callbacks share: the read position over the bytes, with pos never above size,
// and the text of the last error. Encode uses only the message.
struct PngIo {
    const uchar *data;
    size_t size;
    size_t pos;
    char message[256];
};

// libpng must not get control back from an error handler. The text is copied into PngIo, cut to
// 255 characters if longer, and the jump lands at the setjmp of the function at work, which turns
// it into an exception.
void pngError(png_structp png, png_const_charp msg)
{
    auto *io = static_cast<PngIo *>(png_get_error_ptr(png));
    if (io)
        std::snprintf(io->message, sizeof io->message, "%s", msg);
    png_longjmp(png, 1);
}

// Without a handler libpng would print its warnings to stderr.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto *io = static_cast<PngIo *>(png_get_io_ptr(png));
    // png_error does not return, so the copy below cannot run past the end of the data.
    if (io->pos + n > io->size)
        png_error(png, "PNG data is truncated");
    std::memcpy(out, io->data + io->pos, n);
    io->pos += n;
}

// Frees the read structures on every way out, exceptions included. It is declared ahead of setjmp,
// so it still stands when an error jumps back, and it copes with a creation that stopped halfway,
// with png or info still null.
struct ReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Counterpart of ReadGuard for Encode.
struct WriteGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void pngWrite(png_structp png, png_bytep data, png_size_t n)
{
    auto *out = static_cast<QByteArray *>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char *>(data), qsizetype(n));
}

// There is nothing to flush in memory, but with a null callback libpng would treat the array as a
// FILE.
void pngFlush(png_structp) {}

// Brings a tRNS sample to the 8 bits the pixels are decoded to, by the same reckoning as libpng,
// or the transparent colour would match no pixel. A 16-bit 0x1234 becomes 0x12, as
// png_set_strip_16 makes it; a 4-bit 9 becomes 9 * 255 / 15 = 153.
inline uchar scaleSample(int v, int bitDepth)
{
    if (bitDepth == 16)
        return uchar(v >> 8);
    if (bitDepth >= 8)
        return uchar(v);
    const int maxv = (1 << bitDepth) - 1;
    return uchar(v * 255 / maxv);
}

inline QRgb toRgb(TColor c)
{
    c = ColorToRGB(c);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline TColor fromRgb(QRgb c) { return RGBColor(qRed(c), qGreen(c), qBlue(c)); }

// The decoded pixels of one PNG file.
struct Decoded {
    // Indexed8, RGB32 or ARGB32 (not premultiplied), depending on the colour type.
    QImage pixels;
    int colorType = 0;
    // As in the file; the pixels above are held at one byte a sample whatever it says.
    int bitDepth = 8;
    bool interlaced = false;
    QList<QRgb> palette;
    // One alpha for each palette entry from the first on. There may be fewer than the palette has;
    // the entries left over are opaque.
    QByteArray trnsAlpha;
    bool hasTrns = false;
    // Counts only for grey and RGB files with hasTrns set.
    QRgb trnsColor = 0;
    QSize size;
};

// The read structures over io.
void openPngRead(ReadGuard &g, PngIo &io)
{
    // io is passed as the error pointer here and as the read pointer in readPngHeader.
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, pngError, pngWarning);
    if (!g.png)
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    g.info = png_create_info_struct(g.png);
    if (!g.info)
        throw EOutOfResources(QStringLiteral("Out of system resources"));
}

// The header, its size checked; called under the caller's setjmp, where a
// libpng error lands.
void readPngHeader(ReadGuard &g, PngIo &io, png_uint_32 &w, png_uint_32 &h, int &bitDepth, int &colorType,
                   int &interlace)
{
    png_set_read_fn(g.png, &io, pngRead);
    // A wrong checksum in a critical chunk is an error; in an ancillary chunk the data is used all
    // the same.
    png_set_crc_action(g.png, PNG_CRC_DEFAULT, PNG_CRC_WARN_USE);
    png_read_info(g.png, g.info);
    png_get_IHDR(g.png, g.info, &w, &h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Checked before any row buffer or image is allocated from these numbers.
    vdCheckDecodedSize(int64_t(w), int64_t(h), "PNG");
}

// With keep false every row is read and checked, none is kept (out.pixels
// stays null).
void decodePng(const QByteArray &bytes, Decoded &out, bool keep = true)
{
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kPngSignature, 8) != 0)
        throw EInvalidGraphic(QStringLiteral("The PNG image is not valid: no PNG signature"));
    PngIo io{reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), 0, {0}};
    ReadGuard g;
    openPngRead(g, io);
    // Row pointers live outside the jump so the error path can still free them.
    std::vector<png_bytep> rows;
    std::vector<uchar> scratch;
    QImage img;
    if (setjmp(png_jmpbuf(g.png)))
        throw EInvalidGraphic(QStringLiteral("The PNG image is not valid: %1").arg(QString::fromLatin1(io.message)));
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    readPngHeader(g, io, w, h, bitDepth, colorType, interlace);
    if (w == 0 || h == 0)
        throw EInvalidGraphic(QStringLiteral("The PNG image is not valid: zero width or height"));
    out.size = QSize(int(w), int(h));
    out.colorType = colorType;
    out.bitDepth = bitDepth;
    out.interlaced = interlace != PNG_INTERLACE_NONE;

    QImage::Format fmt;
    if (bitDepth == 16)
        png_set_strip_16(g.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Indices of 1, 2 or 4 bits come out one to a byte, as Indexed8 holds them.
        png_set_packing(g.png);
        png_colorp pal = nullptr;
        int n = 0;
        if (png_get_PLTE(g.png, g.info, &pal, &n))
            for (int i = 0; i < n; ++i)
                out.palette << qRgb(pal[i].red, pal[i].green, pal[i].blue);
        if (out.palette.isEmpty())
            throw EInvalidGraphic(QStringLiteral("The PNG image is not valid: palette missing"));
        png_bytep alpha = nullptr;
        int nt = 0;
        png_color_16p tc = nullptr;
        if (png_get_tRNS(g.png, g.info, &alpha, &nt, &tc) && alpha && nt > 0) {
            out.hasTrns = true;
            // Alpha entries beyond the palette are cut off, so trnsAlpha never outgrows palette.
            out.trnsAlpha = QByteArray(reinterpret_cast<const char *>(alpha), std::min(nt, int(out.palette.size())));
        }
        fmt = QImage::Format_Indexed8;
    } else {
        png_bytep alpha = nullptr;
        int nt = 0;
        png_color_16p tc = nullptr;
        if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB)
            && png_get_tRNS(g.png, g.info, &alpha, &nt, &tc) && tc) {
            out.hasTrns = true;
            if (colorType == PNG_COLOR_TYPE_GRAY) {
                const uchar v = scaleSample(tc->gray, bitDepth);
                out.trnsColor = qRgb(v, v, v);
            } else {
                out.trnsColor = qRgb(scaleSample(tc->red, bitDepth), scaleSample(tc->green, bitDepth),
                                     scaleSample(tc->blue, bitDepth));
            }
        }
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(g.png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(g.png);
        // Blue first and a fourth byte last is how a QRgb lies in memory on a little-endian
        // machine, so libpng can write straight into the image.
        png_set_bgr(g.png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB) {
            png_set_filler(g.png, 0xff, PNG_FILLER_AFTER);
            fmt = QImage::Format_RGB32;
        } else {
            fmt = QImage::Format_ARGB32;
        }
    }
    // Seven passes for an interlaced file, one otherwise; each pass has to go through all the
    // rows.
    const int passes = png_set_interlace_handling(g.png);
    // Puts the conversions requested above into effect; only after this does png_get_rowbytes give
    // the size of a row as it is delivered.
    png_read_update_info(g.png, g.info);
    const size_t rowBytes = png_get_rowbytes(g.png, g.info);
    if (!keep) {
        // One row buffer serves all rows, so checking a large file takes little memory.
        scratch.resize(rowBytes);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y)
                png_read_row(g.png, scratch.data(), nullptr);
        png_read_end(g.png, nullptr);
        return;
    }
    img = QImage(int(w), int(h), fmt);
    if (img.isNull())
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    // libpng fills a scan line without knowing its length. QImage pads its lines, so a shorter row
    // is normal and only a longer one would write past the end.
    if (rowBytes > size_t(img.bytesPerLine()))
        throw EInvalidGraphic(QStringLiteral("The PNG image is not valid: unexpected row size"));
    if (fmt == QImage::Format_Indexed8)
        img.setColorTable(out.palette);
    // These pointers lead into img, which must not be shared while libpng writes through them;
    // that is why it goes to out only at the end.
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = img.scanLine(int(y));
    png_read_image(g.png, rows.data());
    png_read_end(g.png, nullptr);
    if (fmt == QImage::Format_Indexed8) {
        // Indices beyond the palette show as its first colour.
        const int n = int(out.palette.size());
        for (png_uint_32 y = 0; y < h; ++y) {
            uchar *r = img.scanLine(int(y));
            for (png_uint_32 x = 0; x < w; ++x)
                if (r[x] >= n)
                    r[x] = 0;
        }
    }
    out.pixels = img;
}

// The picture as drawn (RGB32, or premultiplied ARGB32 when it has alpha or
// a transparent colour), 1/reduce of its size, each block of pixels averaged
// into one as the rows come: the whole picture is never held. Null for an
// interlaced file, whose rows do not come in order.
QImage decodePngReduced(const QByteArray &bytes, int reduce)
{
    // The signature is not compared again: the bytes come from m_file, and decodePng has read them
    // through at loading.
    PngIo io{reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), 0, {0}};
    ReadGuard g;
    openPngRead(g, io);
    std::vector<uchar> row;
    std::vector<quint64> sums;
    std::vector<int> columnOf;
    QImage out;
    if (setjmp(png_jmpbuf(g.png)))
        throw EInvalidGraphic(QStringLiteral("The PNG image is not valid: %1").arg(QString::fromLatin1(io.message)));
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    readPngHeader(g, io, w, h, bitDepth, colorType, interlace);
    if (w == 0 || h == 0 || interlace != PNG_INTERLACE_NONE || reduce < 2)
        return {};
    // Settled before the conversions: png_set_expand adds an alpha byte for a tRNS chunk, and only
    // a picture without alpha needs the filler to reach four bytes a pixel.
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(g.png, g.info, PNG_INFO_tRNS);
    // Palette entries, small grey samples and the transparent colour become
    // 8-bit blue, green, red and alpha (or a filler).
    png_set_expand(g.png);
    png_set_strip_16(g.png);
    png_set_gray_to_rgb(g.png);
    png_set_bgr(g.png);
    if (!alpha)
        png_set_filler(g.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(g.png, g.info);
    if (png_get_rowbytes(g.png, g.info) != size_t(w) * 4)
        throw EInvalidGraphic(QStringLiteral("The PNG image is not valid: unexpected row size"));
    // Rounded up, so a side shorter than reduce still gives one pixel. A width of 10 reduced by 4
    // gives (10 + 3) / 4 = 3 columns, which spanStart begins at 0, 3 and 6, the last one ending at
    // 10.
    const int ow = int((w + png_uint_32(reduce) - 1) / png_uint_32(reduce));
    const int oh = int((h + png_uint_32(reduce) - 1) / png_uint_32(reduce));
    out = QImage(ow, oh, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    // Spans of equal width (within a pixel) across the whole picture, so that
    // edges stay where they are when the reduction is drawn stretched.
    const auto spanStart = [](quint64 i, quint64 whole, quint64 parts) { return int(i * whole / parts); };
    // Worked out once, so that each pixel finds its output column by a lookup.
    columnOf.resize(size_t(w));
    for (int ox = 0; ox < ow; ++ox)
        for (int x = spanStart(quint64(ox), w, quint64(ow)); x < spanStart(quint64(ox) + 1, w, quint64(ow)); ++x)
            columnOf[size_t(x)] = ox;
    row.resize(size_t(w) * 4);
    // Five sums for each output column: blue, green and red times alpha, then alpha, then the
    // number of pixels.
    sums.assign(size_t(ow) * 5, 0);
    int oy = 0, nextRow = spanStart(1, h, quint64(oh));
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(g.png, row.data(), nullptr);
        const uchar *p = row.data();
        for (png_uint_32 x = 0; x < w; ++x, p += 4) {
            quint64 *acc = &sums[size_t(columnOf[x]) * 5];
            // Colours weigh by their alpha: a transparent pixel adds no colour.
            const quint64 a = alpha ? p[3] : 255;
            acc[0] += p[0] * a;
            acc[1] += p[1] * a;
            acc[2] += p[2] * a;
            acc[3] += a;
            ++acc[4];
        }
        // Summing goes on to the last row of the span. The last span ends exactly at h, so no row
        // is left over when the loop ends.
        if (int(y) + 1 < nextRow)
            continue;
        QRgb *d = reinterpret_cast<QRgb *>(out.scanLine(oy));
        for (int ox = 0; ox < ow; ++ox) {
            quint64 *acc = &sums[size_t(ox) * 5];
            const quint64 n = acc[4];
            // A rounded mean. Dividing the colour sums by 255 as well leaves the colour
            // premultiplied: an opaque red of 200 beside a wholly transparent pixel sums to 51000,
            // giving (51000 + 255) / 510 = 100, with alpha (255 + 1) / 2 = 128.
            const auto mean = [n](quint64 v, quint64 scale) { return int((v + n * scale / 2) / (n * scale)); };
            d[ox] = qRgba(mean(acc[2], 255), mean(acc[1], 255), mean(acc[0], 255), mean(acc[3], 1));
            std::fill(acc, acc + 5, 0);
        }
        ++oy;
        nextRow = spanStart(quint64(oy) + 1, h, quint64(oh));
    }
    png_read_end(g.png, nullptr);
    return out;
}

} // namespace

// ---------------------------------------------------------------- TPngImage

VD_DEFINE_GRAPHIC_CLASS(TPngImage, TGraphic)
VD_DEFINE_GRAPHIC_CLASS(TPNGObject, TPngImage)

TPngImage::TPngImage() = default;
TPngImage::~TPngImage() = default;

// To be called before pixels, palette or transparency change. It leaves m_pixels as the only copy,
// so SaveToStream encodes instead of writing the old file and ToImage builds its result again. It
// does not raise Changed.
void TPngImage::Modified()
{
    // The file is the only copy of the pixels until they are decoded.
    decodeWhole();
    m_file.Clear();
    m_drawCache = QImage();
}

// Const because readers need the pixels too. The lazy state ends only after decoding has
// succeeded, so an exception leaves the picture as it was. Palette and transparency were taken
// over at loading and are not set again, and the bytes stay, so that an unedited picture is saved
// as it came.
void TPngImage::decodeWhole() const
{
    if (!m_file.Lazy())
        return;
    Decoded d;
    decodePng(m_file.Bytes(), d);
    m_pixels = d.pixels;
    m_file.Decoded();
}

// While the file is undecoded its header answers for the size, so layout code can ask without
// decoding anything.
int TPngImage::Width() const { return m_file.Lazy() ? m_file.Size().width() : m_pixels.width(); }

int TPngImage::Height() const { return m_file.Lazy() ? m_file.Size().height() : m_pixels.height(); }

bool TPngImage::Empty() const { return m_file.Lazy() ? m_file.Size().isEmpty() : m_pixels.isNull(); }

const QImage &TPngImage::Pixels() const
{
    // The first call on a loaded picture decodes it whole, which also ends drawing from
    // reductions.
    decodeWhole();
    return m_pixels;
}

QImage TPngImage::ToImageFor(const QSize &drawn) const
{
    if (!m_file.Lazy() || drawn.isEmpty())
        return ToImage();
    const QSize size = m_file.Size();
    // The smaller of the two whole ratios, so that neither side falls short: 4000 x 3000 drawn at
    // 900 x 700 gives min(4, 4) = 4 and a reduction of 1000 x 750.
    const int by = std::min(size.width() / drawn.width(), size.height() / drawn.height());
    if (by < 2)
        return ToImage();
    // A file the reader does not reduce (an interlaced one) is decoded whole.
    QImage reduced = m_file.Reduced(by, decodePngReduced);
    // ToImage ends the lazy state, so a file that cannot be reduced is not tried again at the next
    // drawing.
    return reduced.isNull() ? ToImage() : reduced;
}

void TPngImage::Draw(Canvas &canvas, const TRect &rect) const
{
    vdDrawImage(canvas, rect, ToImageFor(vdDrawnPixels(canvas, rect)));
}

// Starts the picture afresh: opaque black, or wholly transparent for a type with alpha. A width or
// height of zero or less gives an empty picture, not an error.
void TPngImage::CreateBlank(int ColorType, int BitDepth, int w, int h)
{
    // An open canvas paints on m_pixels and has to close before they are replaced.
    ReleaseCanvas();
    // Replaced whole: nothing to decode first.
    m_file.Clear();
    Modified();
    vdCheckGraphicSize(w, h, "PNG");
    m_colorType = ColorType;
    m_bitDepth = BitDepth;
    m_interlaced = false;
    m_palette.clear();
    m_trnsAlpha.clear();
    m_hasTrns = false;
    QImage::Format fmt = ColorType == COLOR_PALETTE ? QImage::Format_Indexed8
                       : HasAlphaRow()               ? QImage::Format_ARGB32
                                                     : QImage::Format_RGB32;
    if (w <= 0 || h <= 0) {
        m_pixels = QImage();
        return;
    }
    m_pixels = QImage(w, h, fmt);
    if (m_pixels.isNull())
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    if (fmt == QImage::Format_Indexed8) {
        // A ramp in which index and grey value are the same, so filling with index 0 means black.
        for (int i = 0; i < 256; ++i)
            m_palette << qRgb(i, i, i);
        m_pixels.setColorTable(m_palette);
        m_pixels.fill(0);
    } else {
        m_pixels.fill(fmt == QImage::Format_RGB32 ? 0xff000000u : 0u);
    }
}

// Tells whether one mask colour is enough to draw the picture (ptmBit) or real alpha is needed
// (ptmPartial). A palette is judged by its alpha entries: 255, 0, 255 has a single transparent
// entry and gives ptmBit; 0, 0, 255 has two and gives ptmPartial, as does any value between 0 and
// 255; all 255 gives ptmNone.
TPNGTransparencyMode TPngImage::TransparencyMode() const
{
    if (HasAlphaRow())
        return ptmPartial;
    if (!m_hasTrns)
        return ptmNone;
    if (m_colorType != COLOR_PALETTE)
        return ptmBit;
    int zeros = 0;
    for (char c : m_trnsAlpha) {
        const uchar a = uchar(c);
        if (a == 0)
            ++zeros;
        else if (a != 255)
            return ptmPartial;
    }
    return zeros == 1 ? ptmBit : (zeros == 0 ? ptmNone : ptmPartial);
}

TColor TPngImage::TransparentColor() const
{
    if (!m_hasTrns)
        return clNone;
    if (m_colorType != COLOR_PALETTE)
        return fromRgb(m_trnsColor);
    // The first wholly transparent entry decides; the scan stops at the end of the shorter table.
    for (int i = 0; i < m_trnsAlpha.size() && i < m_palette.size(); ++i)
        if (uchar(m_trnsAlpha[i]) == 0)
            return fromRgb(m_palette[i]);
    return clNone;
}

void TPngImage::SetTransparentColor(TColor c)
{
    // PNG allows no tRNS colour beside an alpha channel, so the channel goes first.
    if (HasAlphaRow())
        RemoveTransparency();
    Modified();
    if (c == clNone) {
        m_hasTrns = false;
        m_trnsAlpha.clear();
        Changed();
        return;
    }
    const QRgb rgb = toRgb(c);
    if (m_colorType == COLOR_PALETTE) {
        // Only an exact match counts, and the first one if the palette repeats a colour. A colour
        // that is not in the palette leaves the picture opaque.
        int best = -1;
        for (int i = 0; i < m_palette.size(); ++i)
            if ((m_palette[i] & 0xffffff) == (rgb & 0xffffff)) { best = i; break; }
        m_trnsAlpha = QByteArray(m_palette.size(), char(255));
        if (best >= 0)
            m_trnsAlpha[best] = 0;
        m_hasTrns = best >= 0;
    } else {
        m_hasTrns = true;
        m_trnsColor = rgb;
    }
    Changed();
}

void TPngImage::RemoveTransparency()
{
    Modified();
    if (m_colorType == COLOR_RGBALPHA || m_colorType == COLOR_GRAYSCALEALPHA) {
        QImage img = m_pixels.copy();
        // Only the format label changes: the colours stay as they are stored, also under
        // transparent pixels, and are not blended with anything.
        img.reinterpretAsFormat(QImage::Format_RGB32);
        m_pixels = img.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < m_pixels.height(); ++y) {
            QRgb *p = reinterpret_cast<QRgb *>(m_pixels.scanLine(y));
            for (int x = 0; x < m_pixels.width(); ++x)
                p[x] |= 0xff000000u;
        }
        m_colorType = m_colorType == COLOR_RGBALPHA ? COLOR_RGB : COLOR_GRAYSCALE;
    }
    m_hasTrns = false;
    m_trnsAlpha.clear();
    Changed();
}

void TPngImage::CreateAlpha()
{
    // m_pixels is null while the file is undecoded, so the test for an empty picture needs this
    // first. Modified waits until after that test, so a picture that needs no change keeps its
    // file bytes.
    decodeWhole();
    if (HasAlphaRow() || m_pixels.isNull())
        return;
    Modified();
    if (m_colorType == COLOR_PALETTE) {
        // Palette pictures keep their indices; the palette alpha becomes opaque.
        m_trnsAlpha = QByteArray(m_palette.size(), char(255));
        m_hasTrns = true;
        Changed();
        return;
    }
    QImage img = m_pixels.convertToFormat(QImage::Format_RGB32);
    img.reinterpretAsFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            p[x] |= 0xff000000u;
    }
    m_pixels = img;
    m_colorType = m_colorType == COLOR_GRAYSCALE ? COLOR_GRAYSCALEALPHA : COLOR_RGBALPHA;
    // A tRNS colour is given up here and its pixels stay opaque; MakeRGBAlphaPng is what turns
    // such a colour into alpha.
    m_hasTrns = false;
    Changed();
}

void TPngImage::SetPalette(const QList<QRgb> &p)
{
    Modified();
    // The indices stay, so the same pixels take on the new colours.
    m_palette = p;
    if (m_pixels.format() == QImage::Format_Indexed8)
        m_pixels.setColorTable(p);
}

void TPngImage::SetPaletteAlpha(const QByteArray &a)
{
    Modified();
    // Byte i is the alpha of palette entry i; an empty array switches transparency off.
    m_trnsAlpha = a;
    m_hasTrns = !a.isEmpty();
}

// Finish writing through the reference before the picture is drawn again: ToImage can fill the
// draw cache that Modified has just emptied, and later writes would not empty it. Changed is left
// to the caller, as in StoreBitmapInPng.
QImage &TPngImage::MutablePixels()
{
    Modified();
    return m_pixels;
}

// x and y are not checked against the size. Palette alpha and a tRNS colour are not looked at;
// pictures with those give 255.
uchar TPngImage::Alpha(int x, int y) const
{
    decodeWhole();
    if (HasAlphaRow())
        return uchar(qAlpha(reinterpret_cast<const QRgb *>(m_pixels.constScanLine(y))[x]));
    return 255;
}

Canvas &TPngImage::GetCanvas()
{
    Modified();
    if (!m_canvas) {
        // There has to be something to paint on, so an empty picture becomes a single black pixel.
        if (m_pixels.isNull())
            CreateBlank(COLOR_RGB, 8, 1, 1);
        // QPainter cannot paint on indexed pixels, and a grey picture may receive colours, so both
        // become RGB. Palette alpha belongs to indices that are gone and is switched off; the
        // transparent colour of a grey picture is compared by colour and still holds.
        if (m_colorType == COLOR_PALETTE || m_colorType == COLOR_GRAYSCALE) {
            m_pixels = m_pixels.convertToFormat(QImage::Format_RGB32);
            if (m_colorType == COLOR_PALETTE)
                m_hasTrns = false;
            m_colorType = COLOR_RGB;
        }
        // The canvas works on m_pixels itself, so CreateBlank, LoadFromStream and Assign release
        // it before they put other pixels there.
        m_canvas = std::make_unique<QPainterCanvas>(m_pixels);
    }
    return *m_canvas;
}

// The canvas is gone before Changed is raised, so whoever is told finds the painting finished.
// Without an open canvas nothing is raised.
void TPngImage::ReleaseCanvas()
{
    if (m_canvas) {
        m_canvas.reset();
        Changed();
    }
}

void TPngImage::LoadFromStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    Decoded d;
    // Read through once keeping nothing, so a damaged file is refused now;
    // the pixels are decoded when drawn, at the size they are drawn.
    decodePng(bytes, d, false);
    // A file that decodePng refused has thrown before this point and left the old picture
    // untouched; from here on it is replaced.
    ReleaseCanvas();
    m_pixels = QImage();
    m_file.Load(bytes, d.size);
    m_colorType = d.colorType;
    m_bitDepth = d.bitDepth;
    m_interlaced = d.interlaced;
    m_palette = d.palette;
    m_trnsAlpha = d.trnsAlpha;
    m_hasTrns = d.hasTrns;
    m_trnsColor = d.trnsColor;
    m_drawCache = QImage();
    Changed();
}

void TPngImage::SaveToStream(QIODevice &stream) const
{
    // An unedited picture still has its bytes and leaves byte for byte as it was loaded; Modified
    // has emptied them for an edited one, which is compressed now.
    const QByteArray bytes = m_file.Bytes().isEmpty() ? Encode() : m_file.Bytes();
    if (stream.write(bytes) != bytes.size())
        throw EInvalidGraphic(QStringLiteral("Stream write error"));
}

// Writes the decoded pixels at 8 bits a sample and without interlacing, whatever the loaded file
// had. The colour type, palette and transparency are carried over. An empty picture is an error,
// since a PNG file cannot have zero size.
QByteArray TPngImage::Encode(int compressionLevel) const
{
    decodeWhole();
    if (m_pixels.isNull())
        throw EInvalidGraphic(QStringLiteral("Cannot save an empty PNG image"));
    // Closes a canvas still open, so that its painting is in the pixels about to be written.
    const_cast<TPngImage *>(this)->ReleaseCanvas();
    QByteArray out;
    // Serves only to bring back the error text; the output goes to out through pngWrite.
    PngIo io{nullptr, 0, 0, {0}};
    WriteGuard g;
    g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, pngError, pngWarning);
    if (!g.png)
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    g.info = png_create_info_struct(g.png);
    if (!g.info)
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    const int w = m_pixels.width(), h = m_pixels.height();
    std::vector<QByteArray> packed; // rows converted for greyscale pictures
    std::vector<png_bytep> rows(size_t(h), nullptr);
    std::vector<png_color> pal;
    if (setjmp(png_jmpbuf(g.png)))
        throw EInvalidGraphic(QStringLiteral("Cannot write the PNG image: %1").arg(QString::fromLatin1(io.message)));
    png_set_write_fn(g.png, &out, pngWrite, pngFlush);
    png_set_compression_level(g.png, compressionLevel);
    png_set_IHDR(g.png, g.info, png_uint_32(w), png_uint_32(h), 8, m_colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (m_colorType == COLOR_PALETTE) {
        for (QRgb c : m_palette)
            pal.push_back(png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        // A palette picture must have a PLTE chunk, if only with one black entry.
        if (pal.empty())
            pal.push_back(png_color{0, 0, 0});
        png_set_PLTE(g.png, g.info, pal.data(), int(std::min<size_t>(pal.size(), 256)));
        // There may not be more alpha entries than palette entries, hence the smaller count.
        if (m_hasTrns && !m_trnsAlpha.isEmpty())
            png_set_tRNS(g.png, g.info, reinterpret_cast<png_bytep>(const_cast<char *>(m_trnsAlpha.constData())),
                         int(std::min<qsizetype>(m_trnsAlpha.size(), qsizetype(pal.size()))), nullptr);
    } else if (m_hasTrns && !HasAlphaRow()) {
        png_color_16 tc{};
        tc.red = png_uint_16(qRed(m_trnsColor));
        tc.green = png_uint_16(qGreen(m_trnsColor));
        tc.blue = png_uint_16(qBlue(m_trnsColor));
        tc.gray = png_uint_16(qBlue(m_trnsColor));
        png_set_tRNS(g.png, g.info, nullptr, 0, &tc);
    }
    png_write_info(g.png, g.info);
    // These conversions concern the rows and are set between the header and the first of them. On
    // writing, png_set_filler drops the fourth byte of each RGB32 pixel.
    if (m_colorType == COLOR_RGB || m_colorType == COLOR_RGBALPHA) {
        png_set_bgr(g.png);
        if (m_colorType == COLOR_RGB)
            png_set_filler(g.png, 0, PNG_FILLER_AFTER);
    }
    const bool grey = m_colorType == COLOR_GRAYSCALE || m_colorType == COLOR_GRAYSCALEALPHA;
    // Sized once, before pointers to the row data are collected, and kept alive until libpng has
    // written them.
    if (grey)
        packed.resize(size_t(h));
    for (int y = 0; y < h; ++y) {
        if (!grey) {
            rows[size_t(y)] = const_cast<png_bytep>(m_pixels.constScanLine(y));
            continue;
        }
        // Grey pixels are held as 32-bit pixels with equal channels, so green alone gives the
        // sample. With alpha, three pixels become the six bytes g a g a g a.
        const int step = m_colorType == COLOR_GRAYSCALE ? 1 : 2;
        QByteArray &row = packed[size_t(y)];
        row.resize(qsizetype(w) * step);
        const QRgb *s = reinterpret_cast<const QRgb *>(m_pixels.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[x * step] = char(qGreen(s[x]));
            if (step == 2)
                row[x * step + 1] = char(qAlpha(s[x]));
        }
        rows[size_t(y)] = reinterpret_cast<png_bytep>(row.data());
    }
    png_write_image(g.png, rows.data());
    png_write_end(g.png, nullptr);
    return out;
}

void TPngImage::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    // Pixels, file and description go over together: a source not yet decoded gives a copy not yet
    // decoded, and either one saves the loaded bytes.
    if (const auto *p = dynamic_cast<const TPngImage *>(&source)) {
        ReleaseCanvas();
        // Shared until either side writes, as a bitmap's.
        m_pixels = p->m_pixels;
        m_file = p->m_file;
        m_colorType = p->m_colorType;
        m_bitDepth = p->m_bitDepth;
        m_interlaced = p->m_interlaced;
        m_palette = p->m_palette;
        m_trnsAlpha = p->m_trnsAlpha;
        m_hasTrns = p->m_hasTrns;
        m_trnsColor = p->m_trnsColor;
        m_transparent = p->m_transparent;
        // Made from the same pixels: the copy draws without converting again.
        m_drawCache = p->m_drawCache;
        Changed();
        return;
    }
    if (const auto *b = dynamic_cast<const TBitmap *>(&source)) {
        ReleaseCanvas();
        // Cleared before Modified, which would otherwise decode a picture that is about to be
        // replaced.
        m_file.Clear();
        Modified();
        m_bitDepth = 8;
        m_interlaced = false;
        m_hasTrns = false;
        m_trnsAlpha.clear();
        if (b->Empty()) {
            m_pixels = QImage();
            Changed();
            return;
        }
        const QImage &img = b->Image();
        if (img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Mono) {
            // Mono is widened to one index a byte, the form in which palette pixels are read and
            // encoded here.
            m_pixels = img.convertToFormat(QImage::Format_Indexed8);
            m_palette = m_pixels.colorTable();
            m_colorType = COLOR_PALETTE;
        } else {
            // The alpha byte of a 32-bit bitmap does not come along.
            QImage c = img.copy();
            if (c.format() == QImage::Format_ARGB32)
                c.reinterpretAsFormat(QImage::Format_RGB32);
            m_pixels = c.convertToFormat(QImage::Format_RGB32);
            m_palette.clear();
            m_colorType = COLOR_RGB;
        }
        // Comes after pixels, palette and colour type are set, because for a palette picture the
        // colour is looked up in m_palette.
        if (b->Transparent())
            SetTransparentColor(b->TransparentColor());
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

// Palette pictures and those with a tRNS colour are converted once and cached until the next
// Modified. The others are returned as m_pixels, shared and without any conversion.
QImage TPngImage::ToImage() const
{
    decodeWhole();
    if (m_pixels.isNull())
        return {};
    if (!m_drawCache.isNull())
        return m_drawCache;
    QImage out;
    if (m_colorType == COLOR_PALETTE) {
        QList<QRgb> table = m_palette;
        if (m_hasTrns)
            for (int i = 0; i < table.size(); ++i) {
                // An entry without an alpha byte of its own is opaque.
                const int a = i < m_trnsAlpha.size() ? uchar(m_trnsAlpha[i]) : 255;
                table[i] = qRgba(qRed(table[i]), qGreen(table[i]), qBlue(table[i]), a);
            }
        // Setting the table detaches idx, so m_pixels keeps its opaque colours.
        QImage idx = m_pixels;
        idx.setColorTable(table);
        out = idx.convertToFormat(m_hasTrns ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    } else if (HasAlphaRow()) {
        // Non-premultiplied ARGB draws as it is.
        return m_pixels;
    } else if (m_hasTrns) {
        out = QImage(m_pixels.size(), QImage::Format_ARGB32_Premultiplied);
        const QRgb key = m_trnsColor & 0xffffff;
        for (int y = 0; y < out.height(); ++y) {
            const QRgb *s = reinterpret_cast<const QRgb *>(m_pixels.constScanLine(y));
            QRgb *d = reinterpret_cast<QRgb *>(out.scanLine(y));
            // A matching pixel becomes 0, which in premultiplied form is wholly transparent.
            for (int x = 0; x < out.width(); ++x)
                d[x] = (s[x] & 0xffffff) == key ? 0u : (s[x] | 0xff000000u);
        }
    } else {
        return m_pixels;
    }
    m_drawCache = out;
    return out;
}

// ---------------------------------------------------------------- routines

std::unique_ptr<TPngImage> MakeRGBAlphaPng(const TPngImage *Graphic)
{
    // Brings the picture to COLOR_RGBALPHA, so that callers can read alpha from the pixels alone.
    // The source keeps its type, though reading its pixels decodes it whole. The result is never
    // null; without a source, or with an empty one, it is an empty picture.
    auto out = std::make_unique<TPNGObject>();
    if (!Graphic || Graphic->Empty())
        return out;
    const int w = Graphic->Width(), h = Graphic->Height();
    switch (Graphic->ColorType()) {
    case COLOR_GRAYSCALE:
    case COLOR_RGB: {
        out->CreateBlank(COLOR_RGBALPHA, 8, w, h);
        QImage &d = out->MutablePixels();
        const QImage &s = Graphic->Pixels();
        // A tRNS colour becomes real transparency, so it survives drawing
        // paths that only know alpha (metafiles, printers).
        const bool key = Graphic->HasTrns();
        const TColor tc = Graphic->TransparentColor();
        const QRgb keyRgb = key ? (toRgb(tc) & 0xffffff) : 0;
        for (int y = 0; y < h; ++y) {
            const QRgb *sp = reinterpret_cast<const QRgb *>(s.constScanLine(y));
            QRgb *dp = reinterpret_cast<QRgb *>(d.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb c = sp[x] & 0xffffff;
                // A pixel of the transparent colour keeps that colour under alpha 0.
                dp[x] = (key && c == keyRgb) ? c : (c | 0xff000000u);
            }
        }
        break;
    }
    case COLOR_PALETTE: {
        const int bd = Graphic->BitDepth();
        if (bd != 1 && bd != 2 && bd != 4 && bd != 8)
            throw Exception(QStringLiteral("Unknown PNG BitDepth"));
        out->CreateBlank(COLOR_RGBALPHA, 8, w, h);
        QImage &d = out->MutablePixels();
        const QImage &s = Graphic->Pixels();
        const QList<QRgb> &pal = Graphic->Palette();
        const QByteArray &ta = Graphic->PaletteAlpha();
        const bool trns = Graphic->HasTrns();
        for (int y = 0; y < h; ++y) {
            const uchar *sp = s.constScanLine(y);
            QRgb *dp = reinterpret_cast<QRgb *>(d.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int i = sp[x];
                // An index without a palette entry shows black, and one without an alpha entry is
                // opaque.
                const QRgb c = i < pal.size() ? pal[i] : 0;
                const int a = (trns && i < ta.size()) ? uchar(ta[i]) : 255;
                dp[x] = (c & 0xffffff) | (uint32_t(a) << 24);
            }
        }
        break;
    }
    case COLOR_GRAYSCALEALPHA: {
        out->CreateBlank(COLOR_RGBALPHA, 8, w, h);
        // Grey with alpha is held as ARGB32 already, so the pixels need only copying.
        out->MutablePixels() = Graphic->Pixels().copy();
        break;
    }
    default:
        out->Assign(*Graphic);
        break;
    }
    return out;
}

// Graphic must not be null, and its pixels must be 32 bits each: palette indices would be misread
// as colours. PrepareAlphaBitmap therefore sends other colour types through MakeRGBAlphaPng first.
// An empty picture gives the new bitmap back unfilled.
std::unique_ptr<TBitmap> PngToPremultipliedBitmap(const TPngImage *Graphic)
{
    auto b = std::make_unique<TBitmap>(Graphic->Width(), Graphic->Height(), pf32bit);
    b->SetAlphaFormat(afPremultiplied);
    if (Graphic->Empty())
        return b;
    const QImage &s = Graphic->Pixels();
    const bool alpha = Graphic->HasAlphaRow();
    for (int y = 0; y < Graphic->Height(); ++y) {
        const QRgb *sp = reinterpret_cast<const QRgb *>(s.constScanLine(y));
        QRgb *dp = reinterpret_cast<QRgb *>(b->ScanLine(y));
        for (int x = 0; x < Graphic->Width(); ++x) {
            const uint32_t a = alpha ? qAlpha(sp[x]) : 255;
            // MulDiv: rounded, halves away from zero.
            const uint32_t r = (uint32_t(qRed(sp[x])) * a + 127) / 255;
            // Adding 127 before the division rounds to the nearest value: 201 at alpha 128 is
            // (25728 + 127) / 255 = 101, where plain division would give 100.
            const uint32_t gr = (uint32_t(qGreen(sp[x])) * a + 127) / 255;
            const uint32_t bl = (uint32_t(qBlue(sp[x])) * a + 127) / 255;
            dp[x] = (a << 24) | (r << 16) | (gr << 8) | bl;
        }
    }
    return b;
}

// Returns false and leaves Bitmap alone when there is no picture or nothing in it is transparent,
// so the caller can draw it as opaque. Otherwise Bitmap receives a new premultiplied copy.
bool PrepareAlphaBitmap(const TPngImage *Graphic, std::unique_ptr<TBitmap> &Bitmap)
{
    if (!Graphic)
        return false;
    const TPNGTransparencyMode m = Graphic->TransparencyMode();
    if (m != ptmBit && m != ptmPartial)
        return false;
    if (Graphic->ColorType() == COLOR_RGBALPHA) {
        Bitmap = PngToPremultipliedBitmap(Graphic);
    } else {
        auto tmp = MakeRGBAlphaPng(Graphic);
        Bitmap = PngToPremultipliedBitmap(tmp.get());
    }
    return true;
}

// The way back from PngToPremultipliedBitmap: Bitmap must hold 32-bit premultiplied pixels. Only
// the area common to both is written, from the top left corner; the rest of the PNG stays. With no
// picture, no bitmap or an empty one nothing happens.
void StoreBitmapInPng(TPngImage *Png, const TBitmap *Bitmap)
{
    if (!Png || !Bitmap || Bitmap->Empty())
        return;
    const bool alphaRow = Png->HasAlphaRow();
    QImage &d = Png->MutablePixels();
    if (d.format() == QImage::Format_Indexed8)
        d = d.convertToFormat(QImage::Format_RGB32);
    const int h = std::min(Bitmap->Height(), d.height());
    const int w = std::min(Bitmap->Width(), d.width());
    const QImage &s = Bitmap->Image();
    for (int y = 0; y < h; ++y) {
        const QRgb *sp = reinterpret_cast<const QRgb *>(s.constScanLine(y));
        QRgb *dp = reinterpret_cast<QRgb *>(d.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(sp[x]);
            // Undoes the premultiplying: 100 at alpha 128 gives 100 * 255 / 128 = 199. Colour
            // under alpha 0 cannot be recovered and becomes black.
            auto un = [a](int c) -> uint32_t {
                if (a == 0)
                    return 0;
                // Colour above its alpha cannot be premultiplied: clamp.
                return uint32_t(std::min(255, int(std::nearbyint(c * 255.0 / a))));
            };
            const uint32_t rgb = (un(qRed(sp[x])) << 16) | (un(qGreen(sp[x])) << 8) | un(qBlue(sp[x]));
            // A picture without an alpha channel takes only the colours and stays opaque.
            dp[x] = rgb | (alphaRow ? uint32_t(a) << 24 : 0xff000000u);
        }
    }
    Png->Changed();
}

// ---------------------------------------------------------------- canvas helper

TvdxPNGCanvasHelper::~TvdxPNGCanvasHelper()
{
    // Painting on the bitmap copy reaches the PNG only on release, so a helper that is dropped
    // still stores it. The graphic has to outlive the helper.
    TvdxPNGCanvasHelper::ReleaseCanvas();
}

Canvas &TvdxPNGCanvasHelper::GetCanvas()
{
    auto *png = dynamic_cast<TPngImage *>(FGraphic);
    if (!png)
        return TvdxGraphicCanvasHelper::GetCanvas();
    // Without partial transparency the PNG's own canvas is lent, and FDirect remembers to release
    // it.
    if (!FFormatClass->HasAlphaChanel(png)) {
        FDirect = true;
        return png->GetCanvas();
    }
    // With partial transparency painting goes to a 32-bit bitmap, made once and used again by
    // later calls; the PNG shows nothing of it until ReleaseCanvas.
    if (!FBitmap) {
        auto b = FFormatClass->ConvertToBitmap(png, pf32bit);
        FBitmap = std::move(b);
    }
    return FBitmap->GetCanvas();
}

void TvdxPNGCanvasHelper::ReleaseCanvas()
{
    auto *png = dynamic_cast<TPngImage *>(FGraphic);
    if (FBitmap) {
        // The painting has to be finished before StoreBitmapInPng reads the bitmap's pixels.
        FBitmap->ReleaseCanvas();
        if (png)
            StoreBitmapInPng(png, FBitmap.get());
        FBitmap.reset();
    }
    if (FDirect && png) {
        png->ReleaseCanvas();
        FDirect = false;
    }
}

// ---------------------------------------------------------------- driver

TvdxGraphicCanvasHelperClass TvdxPNGGraphicFormat::GetCanvasHelperClass() const
{
    return &TvdxGraphicCanvasHelper::Make<TvdxPNGCanvasHelper>;
}

// The bitmap formats are mapped to PNG colour types, and the picture is made with 8 bits a sample
// in each case: pf1bit and pf4bit become greyscale, and a format not listed becomes RGB. Quality
// has no meaning for a lossless format and is ignored.
std::unique_ptr<TGraphic> TvdxPNGGraphicFormat::CreateNew(int Width, int Height, TPixelFormat PixelFormat,
                                                          bool Transparent, int) const
{
    int ct;
    switch (PixelFormat) {
    case pf1bit:
    case pf4bit: ct = COLOR_GRAYSCALE; break;
    case pf8bit: ct = COLOR_PALETTE; break;
    case pf32bit: ct = COLOR_RGBALPHA; break;
    default: ct = COLOR_RGB; break;
    }
    auto p = std::make_unique<TPNGObject>();
    p->CreateBlank(ct, 8, Width, Height);
    if (PixelFormat == pf32bit && Transparent)
        p->CreateAlpha();
    return p;
}

std::unique_ptr<TGraphic> TvdxPNGGraphicFormat::CreateFromStream(QIODevice &Stream) const
{
    auto g = TvdxFullAbilitiesGraphicFormat::CreateFromStream(Stream);
    // Raised on the finished object, and only if the base made one.
    if (g)
        g->Changed();
    return g;
}

bool TvdxPNGGraphicFormat::LoadFromStream(TPicture &aPictire, QIODevice &Stream) const
{
    const bool ok = TvdxFullAbilitiesGraphicFormat::LoadFromStream(aPictire, Stream);
    if (ok && aPictire.Graphic())
        aPictire.Graphic()->Changed();
    return ok;
}

TvdxGraphicProps TvdxPNGGraphicFormat::GetGraphicProps(const TGraphic *Graphic) const
{
    TvdxGraphicProps p;
    const auto *png = dynamic_cast<const TPngImage *>(Graphic);
    p.HasAlpha = HasAlphaChanel(Graphic);
    p.Transparent = Graphic && Graphic->Transparent();
    p.TransparentColor = png ? png->TransparentColor() : clNone;
    p.Quality = 100;
    // Roughly CreateNew's mapping in reverse, with greyscale reported as pf4bit. A graphic that is
    // not a PNG enters as -1 and, like greyscale with alpha, gets pf24bit.
    switch (png ? png->ColorType() : -1) {
    case COLOR_GRAYSCALE: p.PixelFormat = pf4bit; break;
    case COLOR_RGB: p.PixelFormat = pf24bit; break;
    case COLOR_PALETTE: p.PixelFormat = pf8bit; break;
    case COLOR_RGBALPHA: p.PixelFormat = pf32bit; break;
    default: p.PixelFormat = pf24bit; break;
    }
    return p;
}

// True only when a mask colour is not enough. Together with HasMaskColor it splits the pictures in
// three, since both go by TransparencyMode: alpha, mask colour, or neither. A palette with one
// wholly transparent entry has a mask colour, one with two such entries has alpha.
bool TvdxPNGGraphicFormat::HasAlphaChanel(const TGraphic *Graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(Graphic);
    return png && png->TransparencyMode() == ptmPartial;
}

bool TvdxPNGGraphicFormat::HasMaskColor(const TGraphic *Graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(Graphic);
    return png && png->TransparencyMode() == ptmBit;
}

TColor TvdxPNGGraphicFormat::GetTransparentColor(const TGraphic *Graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(Graphic);
    // clNone unless a single colour describes the transparency completely.
    if (!png || png->HasAlphaRow() || png->TransparencyMode() != ptmBit)
        return clNone;
    return png->TransparentColor();
}

void TvdxPNGGraphicFormat::SetTransparent(TGraphic *Graphic, bool Transparent) const
{
    if (Graphic)
        Graphic->SetTransparent(Transparent);
}

void TvdxPNGGraphicFormat::SetTransparentColor(TGraphic *Graphic, TColor Color) const
{
    if (auto *png = dynamic_cast<TPngImage *>(Graphic))
        png->SetTransparentColor(Color);
}

std::unique_ptr<TBitmap> TvdxPNGGraphicFormat::GetAlphaBitmap(const TGraphic *Graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(Graphic);
    if (!png)
        return nullptr;
    // Going through RGBA lets palette alpha, a tRNS colour and an alpha channel be read in the
    // same way; each byte of the 8-bit result is the alpha of one pixel.
    auto rgba = MakeRGBAlphaPng(png);
    auto b = std::make_unique<TBitmap>(png->Width(), png->Height(), pf8bit);
    for (int y = 0; y < rgba->Height(); ++y) {
        const QRgb *s = reinterpret_cast<const QRgb *>(rgba->Pixels().constScanLine(y));
        uchar *d = b->ScanLine(y);
        for (int x = 0; x < rgba->Width(); ++x)
            d[x] = uchar(qAlpha(s[x]));
    }
    return b;
}

// There are three ways: partial transparency for a target without alpha is drawn over black, an
// RGBA picture becomes a premultiplied bitmap, and what is left is copied as plain colours.
std::unique_ptr<TBitmap> TvdxPNGGraphicFormat::ConvertToBitmap(const TGraphic *Graphic,
                                                               TPixelFormat DestPixelFormat) const
{
    const auto *png = dynamic_cast<const TPngImage *>(Graphic);
    if (!png)
        return TvdxFullAbilitiesGraphicFormat::ConvertToBitmap(Graphic, DestPixelFormat);
    const TPNGTransparencyMode m = png->TransparencyMode();
    if (HasAlphaChanel(png) && DestPixelFormat != pf32bit) {
        // The alpha is composed over black.
        auto b = std::make_unique<TBitmap>(png->Width(), png->Height(), DestPixelFormat);
        // Filled before drawing, because the transparent parts let the background show.
        b->Fill(clBlack);
        png->Draw(b->GetCanvas(), TRect(0, 0, png->Width(), png->Height()));
        b->ReleaseCanvas();
        return b;
    }
    if ((m == ptmBit || m == ptmPartial) && png->ColorType() == COLOR_RGBALPHA)
        return PngToPremultipliedBitmap(png);
    auto b = std::make_unique<TBitmap>();
    QImage img = png->Pixels();
    if (png->ColorType() == COLOR_PALETTE)
        img = img.convertToFormat(QImage::Format_RGB32);
    else if (img.format() == QImage::Format_ARGB32) {
        img = img.copy();
        img.reinterpretAsFormat(QImage::Format_RGB32);
    }
    b->SetImage(img, pf24bit);
    // pfDevice asks for no particular format, so the 24-bit bitmap stays.
    if (DestPixelFormat != pf24bit && DestPixelFormat != pfDevice)
        b->SetPixelFormat(DestPixelFormat);
    if (DestPixelFormat == pf32bit) {
        // An opaque picture: every alpha byte 255.
        for (int y = 0; y < b->Height(); ++y) {
            QRgb *p = reinterpret_cast<QRgb *>(b->ScanLine(y));
            for (int x = 0; x < b->Width(); ++x)
                p[x] |= 0xff000000u;
        }
    }
    return b;
}

std::unique_ptr<TGraphic> TvdxPNGGraphicFormat::ConvertFrom(const TGraphic *Graphic, TPixelFormat DestPixelFormat,
                                                            int DestQuality) const
{
    if (!Graphic)
        return nullptr;
    if (const auto *png = dynamic_cast<const TPngImage *>(Graphic)) {
        auto r = CreateNew(png->Width(), png->Height(), DestPixelFormat, DestPixelFormat == pf32bit, DestQuality);
        // Assign replaces the blank altogether: the copy has the source's colour type, palette and
        // file bytes, not those CreateNew chose.
        r->Assign(*png);
        return r;
    }
    std::unique_ptr<TBitmap> owned;
    // bmp either borrows the source or points into owned, which has to live until the end of the
    // function.
    const TBitmap *bmp = dynamic_cast<const TBitmap *>(Graphic);
    if (!bmp) {
        owned = GetGraphicFormats()->ConvertToBitmap(Graphic, DestPixelFormat);
        bmp = owned.get();
        if (!bmp)
            return nullptr;
    }
    // Alpha is carried over only when both sides have 32 bits. StoreBitmapInPng then writes into a
    // blank of the same size and undoes the premultiplying; otherwise Assign takes the colours
    // without the alpha byte.
    const bool withAlpha = DestPixelFormat == pf32bit && bmp->PixelFormat() == pf32bit;
    auto r = CreateNew(bmp->Width(), bmp->Height(), DestPixelFormat, withAlpha, DestQuality);
    if (withAlpha)
        StoreBitmapInPng(static_cast<TPngImage *>(r.get()), bmp);
    else
        r->Assign(*bmp);
    return r;
}

// High quality and print draw a single mask colour through the base class. Fast drawing on an
// ordinary canvas is left to the base altogether. What remains, high quality or a metafile as the
// target, goes to DrawTransparent if anything is transparent.
void TvdxPNGGraphicFormat::Draw(Canvas &canvas, const TGraphic *AGraphic, const TRect &Area,
                                TvdxGraphicQuality Quality) const
{
    const auto *png = dynamic_cast<const TPngImage *>(AGraphic);
    if (!png) {
        TvdxFullAbilitiesGraphicFormat::Draw(canvas, AGraphic, Area, Quality);
        return;
    }
    const bool hq = Quality == gqHiQuality || Quality == gqPrint;
    if (hq && png->TransparencyMode() == ptmBit) {
        TvdxFullAbilitiesGraphicFormat::DrawTransparent(canvas, AGraphic, Area, png->TransparentColor(), Quality);
        return;
    }
    if (!hq && !vdIsMetafileCanvas(canvas)) {
        TvdxFullAbilitiesGraphicFormat::Draw(canvas, AGraphic, Area, Quality);
        return;
    }
    if (HasAlphaChanel(png) || HasMaskColor(png))
        DrawTransparent(canvas, AGraphic, Area, clNone, Quality);
    else
        TvdxFullAbilitiesGraphicFormat::Draw(canvas, AGraphic, Area, Quality);
}

void TvdxPNGGraphicFormat::DrawTransparent(Canvas &canvas, const TGraphic *AGraphic, const TRect &Area,
                                           TColor MaskColor, TvdxGraphicQuality Quality) const
{
    const auto *png = dynamic_cast<const TPngImage *>(AGraphic);
    // Draw and DrawTransparent call each other. This does not go round in circles, because Draw
    // hands a fast drawing on an ordinary canvas straight to the base class.
    if (Quality == gqFast && !vdIsMetafileCanvas(canvas) && MaskColor == clNone) {
        Draw(canvas, AGraphic, Area, Quality);
        return;
    }
    std::unique_ptr<TBitmap> bmp;
    // The picture's own transparency is used only when no mask colour was given; a given colour
    // goes to the base class below, as does a picture that is opaque.
    if (MaskColor == clNone && png && PrepareAlphaBitmap(png, bmp)) {
        if (CanAlphaBlend(canvas)) {
            AlphaBlendBitmap(canvas, Area, *bmp);
            return;
        }
        // For a canvas that cannot blend, the bitmap is marked transparent and left to the bitmap
        // driver; clNone passes on no mask colour.
        bmp->SetTransparent(true);
        if (auto bf = GetGraphicFormats()->FindByGraphic(&TBitmap::staticClass()))
            bf->DrawTransparent(canvas, bmp.get(), Area, clNone, Quality);
        else
            TvdxFullAbilitiesGraphicFormat::DrawTransparent(canvas, AGraphic, Area, clNone, Quality);
        return;
    }
    TvdxFullAbilitiesGraphicFormat::DrawTransparent(canvas, AGraphic, Area, MaskColor, Quality);
}

void TvdxPNGGraphicFormat::DrawByProps(const TvdxDrawGraphicExt &GProps, Canvas &canvas, const TGraphic *AGraphic,
                                       const TRect &Area, double ScaleX, double ScaleY) const
{
    // High quality without any wish for transparency calls the base Draw by name, past this
    // class's Draw, which would bring in the mask colour or alpha.
    if (GProps.DrawProps.contains(fgdHiQuality) && !GProps.DrawProps.contains(fgdTransparent)
        && !GProps.DrawProps.contains(fgdDefaultMaskColor)) {
        TvdxFullAbilitiesGraphicFormat::Draw(canvas, AGraphic, Area, GProps.Quality);
        return;
    }
    TvdxFullAbilitiesGraphicFormat::DrawByProps(GProps, canvas, AGraphic, Area, ScaleX, ScaleY);
}

// Only the signature is compared, so a damaged file can pass here and be refused later by
// LoadFromStream.
bool TvdxPNGGraphicFormat::IsSupportedFormat(QIODevice &Stream) const
{
    QByteArray b;
    return PeekBytes(Stream, 8, b) && std::memcmp(b.constData(), kPngSignature, 8) == 0;
}

// Draw and DrawTransparent ask this because a metafile canvas does not take the short way of fast
// drawing.
bool vdIsMetafileCanvas(const Canvas &canvas)
{
    return canvas.isMetafile();
}
