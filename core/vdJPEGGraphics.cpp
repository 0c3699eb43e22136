/*
 * Reads, writes and edits JPEG pictures through a libjpeg opened at run time. Loading checks the
 * file with a throwaway decode and keeps its bytes; the pixels are decoded into m_bitmap when
 * needed in full, or at a reduced size for drawing. m_file and m_bitmap are two forms of one
 * picture: code that changes the pixels must drop or replace the bytes, and decode first if it
 * still needs the old pixels. The canvas helper edits a bitmap copy and compresses it back on
 * release; the driver creates and converts pictures with the same class.
 */
#include "core/vdJPEGGraphics.h"
#include "platform/Canvas.h"
#include "platform/EmfPlayer.h"
#include <QIODevice>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg is loaded the first time a JPEG is read or written: most runs of a
// short tool (an SVG icon drawn to PNG) never meet one, and mapping a library
// is a good part of such a run. The soname is the ABI of the header compiled
// against.
struct JpegLibrary {
    // decltype takes the type from the header without using the function, so these lines need no
    // link to the library. A new entry here also needs its bind call in loadJpegLibrary.
    decltype(&jpeg_std_error) std_error = nullptr;
    decltype(&jpeg_CreateDecompress) CreateDecompress = nullptr;
    decltype(&jpeg_CreateCompress) CreateCompress = nullptr;
    decltype(&jpeg_destroy_decompress) destroy_decompress = nullptr;
    decltype(&jpeg_destroy_compress) destroy_compress = nullptr;
    decltype(&jpeg_mem_src) mem_src = nullptr;
    decltype(&jpeg_mem_dest) mem_dest = nullptr;
    decltype(&jpeg_read_header) read_header = nullptr;
    decltype(&jpeg_start_decompress) start_decompress = nullptr;
    decltype(&jpeg_read_scanlines) read_scanlines = nullptr;
    decltype(&jpeg_finish_decompress) finish_decompress = nullptr;
    decltype(&jpeg_set_defaults) set_defaults = nullptr;
    decltype(&jpeg_set_quality) set_quality = nullptr;
    decltype(&jpeg_start_compress) start_compress = nullptr;
    decltype(&jpeg_write_scanlines) write_scanlines = nullptr;
    decltype(&jpeg_finish_compress) finish_compress = nullptr;
    QString error;
};

// Looks up one function and gives it the type of the member it fills. Just the first missing name
// is kept in error; later ones do not overwrite it.
template <typename F>
void bind(void *handle, F &f, const char *name, QString &error)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f && error.isEmpty())
        error = QStringLiteral("lacks %1").arg(QLatin1String(name));
}

JpegLibrary loadJpegLibrary()
{
    JpegLibrary lib;
    // A header version of 62 gives "libjpeg.so.62".
    const std::string soname = "libjpeg.so." + std::to_string(JPEG_LIB_VERSION);
    // RTLD_LOCAL keeps the library's symbols from serving other libraries. The handle is not
    // closed, so the function pointers stay valid for the whole run.
    void *handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        lib.error = QString::fromLocal8Bit(dlerror());
        return lib;
    }
    bind(handle, lib.std_error, "jpeg_std_error", lib.error);
    bind(handle, lib.CreateDecompress, "jpeg_CreateDecompress", lib.error);
    bind(handle, lib.CreateCompress, "jpeg_CreateCompress", lib.error);
    bind(handle, lib.destroy_decompress, "jpeg_destroy_decompress", lib.error);
    bind(handle, lib.destroy_compress, "jpeg_destroy_compress", lib.error);
    bind(handle, lib.mem_src, "jpeg_mem_src", lib.error);
    bind(handle, lib.mem_dest, "jpeg_mem_dest", lib.error);
    bind(handle, lib.read_header, "jpeg_read_header", lib.error);
    bind(handle, lib.start_decompress, "jpeg_start_decompress", lib.error);
    bind(handle, lib.read_scanlines, "jpeg_read_scanlines", lib.error);
    bind(handle, lib.finish_decompress, "jpeg_finish_decompress", lib.error);
    bind(handle, lib.set_defaults, "jpeg_set_defaults", lib.error);
    bind(handle, lib.set_quality, "jpeg_set_quality", lib.error);
    bind(handle, lib.start_compress, "jpeg_start_compress", lib.error);
    bind(handle, lib.write_scanlines, "jpeg_write_scanlines", lib.error);
    bind(handle, lib.finish_compress, "jpeg_finish_compress", lib.error);
    // Completes the message from bind, for example "libjpeg.so.62 lacks jpeg_mem_src".
    if (!lib.error.isEmpty())
        lib.error = QString::fromStdString(soname) + QLatin1Char(' ') + lib.error;
    return lib;
}

// The library, or an error naming why it cannot be had.
const JpegLibrary &jpeg()
{
    // Loaded once, with threads waiting for the first to finish. A failure is remembered as well:
    // later calls throw the same error without trying again.
    static const JpegLibrary lib = loadJpegLibrary();
    if (!lib.error.isEmpty())
        throw EInvalidGraphic(QStringLiteral("JPEG pictures cannot be read or written: %1").arg(lib.error));
    return lib;
}

} // namespace

void vdJPEGGraphicsStartup()
{
    TPicture::RegisterFileFormat(QStringLiteral("jpeg"), QStringLiteral("JPEG Image File"), &TJPEGImage::staticClass());
    TPicture::RegisterFileFormat(QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), &TJPEGImage::staticClass());
    GetGraphicFormats()->RegisterFormat(TvdxJPEGPictureFormat::Class());
    // Metafile bitmaps that carry a whole JPEG file.
    SetEmbeddedImageDecoder(EmbeddedImageKind::Jpeg, [](const QByteArray &bytes) -> QImage {
        // Exceptions stop here: the metafile player gets a null image for a picture that cannot be
        // decoded, whatever the reason.
        try {
            bool grey = false;
            return TJPEGImage::DecodeBytes(bytes, grey);
        } catch (...) {
            return QImage();
        }
    });
}

namespace {

// mgr must stay the first member: the library hands back a pointer to it, and the callbacks cast
// that pointer to the whole struct.
struct JpegErr {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library expects this callback not to return. The text is formatted before the jump, while
// the library's state is still that of the error.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto *e = reinterpret_cast<JpegErr *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

// Replaces the library's own handler, which would print warnings to stderr. Negative levels are
// warnings; those other than the end of data, and trace messages, are dropped and decoding goes
// on.
void jpegEmit(j_common_ptr cinfo, int level)
{
    // Running out of data is an error: a cut file must not load as grey rows.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        auto *e = reinterpret_cast<JpegErr *>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "JPEG data is truncated");
        longjmp(e->jump, 1);
    }
}

// Frees the library's memory on a normal return and on an exception alike.
struct DecompressGuard {
    const JpegLibrary &lib;
    jpeg_decompress_struct *c;
    ~DecompressGuard() { lib.destroy_decompress(c); }
};

// Holds the address of the buffer pointer, since the library sets the pointer after this guard is
// made. The buffer comes from the library's malloc, hence free and not delete.
struct CompressGuard {
    const JpegLibrary &lib;
    jpeg_compress_struct *c;
    unsigned char **buf;
    ~CompressGuard()
    {
        lib.destroy_compress(c);
        std::free(*buf);
    }
};

} // namespace

// ---------------------------------------------------------------- codec

QImage TJPEGImage::DecodeBytes(const QByteArray &bytes, bool &grey)
{
    return DecodeBytes(bytes, grey, 1, true);
}

// Decodes at 1/scaleDenom of the size. With keep false the rows are read and thrown away and the
// result is a null image, which still proves that the data can be read to its end. grey and
// fullSize are set from the header, fullSize being the size before scaling.
QImage TJPEGImage::DecodeBytes(const QByteArray &bytes, bool &grey, int scaleDenom, bool keep, QSize *fullSize)
{
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8)
        throw EInvalidGraphic(QStringLiteral("JPEG error #%1: not a JPEG file").arg(JERR_NO_SOI));
    const JpegLibrary &lib = jpeg();
    jpeg_decompress_struct cinfo;
    JpegErr err;
    // The error handler must be in place before the decompressor is created, because creation can
    // already report errors through it.
    cinfo.err = lib.std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegEmit;
    err.message[0] = 0;
    lib.CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    // Progressive files keep all coefficients in memory: bound what a small
    // file declaring a huge picture can make us allocate.
    cinfo.mem->max_memory_to_use = 1024L * 1024L * 1024L;
    DecompressGuard guard{lib, &cinfo};
    QImage img;
    std::vector<uchar> cmykRow;
    // Outside the jump, so the error path still frees it.
    std::vector<uchar> scratch;
    // Library errors after this point return here with a nonzero value. The exception is thus
    // thrown from this function and does not have to pass through the library's C frames.
    if (setjmp(err.jump))
        throw EInvalidGraphic(QStringLiteral("JPEG error: %1").arg(QString::fromLatin1(err.message)));
    // The library reads straight from bytes without copying, so they must outlive the decoding.
    lib.mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    lib.read_header(&cinfo, TRUE);
    // Checked as soon as the header gives the size, before memory for the pixels is taken.
    vdCheckDecodedSize(cinfo.image_width, cinfo.image_height, "JPEG");
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (fullSize)
        *fullSize = QSize(int(cinfo.image_width), int(cinfo.image_height));
    // The library does not turn CMYK into RGB, so those files are asked for as CMYK and converted
    // below. For the rest, BGRX is the byte order of Format_RGB32 on a little-endian machine, and
    // rows can go straight into the image.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.dct_method = JDCT_ISLOW;
    // The library scales while it transforms the blocks: a picture drawn at
    // an eighth of its size is never held at full size.
    cinfo.scale_num = 1;
    // A picture of 4000 by 3000 with a denominator of 8 comes out as 500 by 375. output_width and
    // output_height hold the scaled size once start_decompress has run.
    cinfo.scale_denom = unsigned(std::clamp(scaleDenom, 1, 8));
    lib.start_decompress(&cinfo);
    if (keep) {
        img = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
        // QImage reports a failed allocation by being null.
        if (img.isNull())
            throw EOutOfResources(QStringLiteral("Out of system resources"));
    } else {
        // Both output formats take four bytes a pixel, so one row of this size serves either.
        scratch.resize(size_t(cinfo.output_width) * 4);
    }
    if (cmyk)
        cmykRow.resize(size_t(cinfo.output_width) * 4);
    // Adobe writes CMYK inverted; the marker tells.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, which moves output_scanline on by one.
        const int y = int(cinfo.output_scanline);
        // The loop runs to the last row even when nothing is kept: finish_decompress treats unread
        // rows as an error, and truncated data shows up only when it is reached.
        if (!cmyk || !keep) {
            JSAMPROW row = keep ? img.scanLine(y) : scratch.data();
            lib.read_scanlines(&cinfo, &row, 1);
            continue;
        }
        JSAMPROW row = cmykRow.data();
        lib.read_scanlines(&cinfo, &row, 1);
        QRgb *d = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            int c = row[4 * x], m = row[4 * x + 1], ye = row[4 * x + 2], k = row[4 * x + 3];
            // From here 255 means no ink, so a colour is the product of its ink and black. Plain
            // values of c 0 and k 0 become 255 and 255 and give a red of 255; c 255 becomes 0 and
            // gives 0.
            if (!inverted) { c = 255 - c; m = 255 - m; ye = 255 - ye; k = 255 - k; }
            d[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
        }
    }
    lib.finish_decompress(&cinfo);
    return img;
}

// Compresses at a quality brought into 1 to 100, as one grey channel or in colour. Alpha is not
// written, so translucent pixels must be flattened beforehand, as Assign does.
QByteArray TJPEGImage::EncodeImage(const QImage &source, int quality, bool grey)
{
    if (source.isNull())
        throw EInvalidGraphic(QStringLiteral("Cannot save an empty JPEG image"));
    const QImage img = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const JpegLibrary &lib = jpeg();
    jpeg_compress_struct cinfo;
    JpegErr err;
    cinfo.err = lib.std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.message[0] = 0;
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    lib.CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    CompressGuard guard{lib, &cinfo, &buf};
    std::vector<uchar> greyRow;
    if (setjmp(err.jump))
        throw EInvalidGraphic(QStringLiteral("JPEG error: %1").arg(QString::fromLatin1(err.message)));
    // With buf null the library allocates the output itself and enlarges it as needed.
    lib.mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    cinfo.input_components = grey ? 1 : 4;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    // The defaults depend on in_color_space, which must be set first; set_quality comes after
    // because the defaults include quantisation tables of their own.
    lib.set_defaults(&cinfo);
    lib.set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    lib.start_compress(&cinfo, TRUE);
    if (grey)
        greyRow.resize(size_t(img.width()));
    while (cinfo.next_scanline < cinfo.image_height) {
        const QRgb *s = reinterpret_cast<const QRgb *>(img.constScanLine(int(cinfo.next_scanline)));
        JSAMPROW row;
        if (grey) {
            for (int x = 0; x < img.width(); ++x)
                greyRow[size_t(x)] = uchar(qGray(s[x]));
            row = greyRow.data();
        } else {
            // The library's row type is not const, but it does not write to its input, so the
            // image's own row can be passed without a copy.
            row = const_cast<JSAMPROW>(reinterpret_cast<const uchar *>(s));
        }
        lib.write_scanlines(&cinfo, &row, 1);
    }
    // Must come before the result is copied: it flushes the last data and stores the final size.
    lib.finish_compress(&cinfo);
    return QByteArray(reinterpret_cast<const char *>(buf), qsizetype(size));
}

// ---------------------------------------------------------------- TJPEGImage

VD_DEFINE_GRAPHIC_CLASS(TJPEGImage, TGraphic)

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

// While the file is undecoded the size comes from its header, so asking for it does not decode the
// picture.
int TJPEGImage::Width() const { return m_file.Lazy() ? m_file.Size().width() : m_bitmap.Width(); }

int TJPEGImage::Height() const { return m_file.Lazy() ? m_file.Size().height() : m_bitmap.Height(); }

bool TJPEGImage::Empty() const { return m_file.Lazy() ? m_file.Size().isEmpty() : m_bitmap.Empty(); }

const TBitmap &TJPEGImage::Bitmap() const
{
    decodeWhole();
    return m_bitmap;
}

// Fills m_bitmap from the file at full size, once; later calls return at once. It is const because
// the picture stays the same and merely changes its form, which is why m_bitmap and m_file can
// change here.
void TJPEGImage::decodeWhole() const
{
    if (!m_file.Lazy())
        return;
    bool grey = false;
    m_bitmap.SetImage(DecodeBytes(m_file.Bytes(), grey), pf24bit);
    m_file.Decoded();
}

QImage TJPEGImage::ToImage() const
{
    decodeWhole();
    return m_bitmap.ToImage();
}

// Gives an image for drawing at the given size, possibly smaller than the picture, so callers that
// need exact pixels use ToImage. Once the picture is decoded in full, that image is used whatever
// the size.
QImage TJPEGImage::ToImageFor(const QSize &drawn) const
{
    if (!m_file.Lazy() || drawn.isEmpty())
        return ToImage();
    // The largest reduction the library makes that still has a pixel for
    // every pixel drawn.
    const QSize size = m_file.Size();
    // The divisions round up. A picture of 1000 by 800 drawn at 200 by 160 passes at 2 (500 by
    // 400) and at 4 (250 by 200) but not at 8, where 125 is below 200, so denom ends at 4.
    int denom = 1;
    while (denom < 8 && (size.width() + 2 * denom - 1) / (2 * denom) >= drawn.width()
           && (size.height() + 2 * denom - 1) / (2 * denom) >= drawn.height())
        denom *= 2;
    if (denom == 1)
        return ToImage();
    QImage reduced = m_file.Reduced(denom, [](const QByteArray &bytes, int by) {
        bool grey = false;
        return DecodeBytes(bytes, grey, by, true);
    });
    // A null reduced image falls back to the full decode.
    return reduced.isNull() ? ToImage() : reduced;
}

void TJPEGImage::Draw(Canvas &canvas, const TRect &rect) const
{
    vdDrawImage(canvas, rect, ToImageFor(vdDrawnPixels(canvas, rect)));
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat pf)
{
    if (pf == m_pixelFormat)
        return;
    // The file bytes go: the pixels must be at hand to compress again.
    decodeWhole();
    m_pixelFormat = pf;
    m_file.Clear();
    Changed();
}

// Decodes its own output again, so that m_bitmap shows the losses of the compression as a saved
// file would. The old pixels are decoded first, because SetBytes replaces the bytes they come
// from.
void TJPEGImage::Compress()
{
    decodeWhole();
    m_file.SetBytes(EncodeImage(m_bitmap.ToImage(), m_quality, m_pixelFormat == jf8Bit));
    bool grey = false;
    m_bitmap.SetImage(DecodeBytes(m_file.Bytes(), grey), pf24bit);
}

void TJPEGImage::LoadFromStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    bool grey = false;
    QSize size;
    // Read through once, at an eighth of the size and keeping nothing, so a
    // damaged file is refused now; the pixels are decoded when drawn, at the
    // size they are drawn.
    DecodeBytes(bytes, grey, 8, false, &size);
    // The old pixels go only after the new file has passed the check, so a refused file leaves the
    // present picture untouched.
    m_bitmap.SetImage(QImage(), pf24bit);
    m_file.Load(bytes, size);
    m_pixelFormat = grey ? jf8Bit : jf24Bit;
    Changed();
}

void TJPEGImage::SaveToStream(QIODevice &stream) const
{
    // A picture with file bytes is written as those bytes, with no second loss of quality.
    // Otherwise it is compressed now and the result kept, so a second save writes the same bytes.
    if (m_file.Bytes().isEmpty())
        m_file.SetBytes(EncodeImage(m_bitmap.ToImage(), m_quality, m_pixelFormat == jf8Bit));
    // A short write counts as a failure too.
    if (stream.write(m_file.Bytes()) != m_file.Bytes().size())
        throw EInvalidGraphic(QStringLiteral("Stream write error"));
}

// A JPEG source is copied with its file and settings. A bitmap replaces the pixels while quality
// and pixel format stay those of this object. Other types raise EConvertError, which ConvertFrom
// relies on to take the way through a bitmap.
void TJPEGImage::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    if (const auto *j = dynamic_cast<const TJPEGImage *>(&source)) {
        m_bitmap.Assign(j->m_bitmap);
        m_file = j->m_file;
        m_quality = j->m_quality;
        m_pixelFormat = j->m_pixelFormat;
        m_transparent = j->m_transparent;
        Changed();
        return;
    }
    if (const auto *b = dynamic_cast<const TBitmap *>(&source)) {
        QImage img = b->ToImage();
        if (img.hasAlphaChannel()) {
            // Without alpha in the file, translucent pixels go over white.
            QImage flat(img.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            for (int y = 0; y < img.height(); ++y) {
                const QRgb *s = reinterpret_cast<const QRgb *>(img.constScanLine(y));
                QRgb *d = reinterpret_cast<QRgb *>(flat.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    const int a = qAlpha(s[x]);
                    // For premultiplied pixels adding 255 - a is the blend over white: red 128 at
                    // alpha 128 gives 255, and its green and blue of 0 give 127.
                    d[x] = qRgb(qRed(s[x]) + (255 - a), qGreen(s[x]) + (255 - a), qBlue(s[x]) + (255 - a));
                }
            }
            img = flat;
        }
        m_bitmap.SetImage(img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32), pf24bit);
        // The bytes still describe the former picture and would otherwise be what SaveToStream
        // writes.
        m_file.Clear();
        Changed();
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a TJPEGImage").arg(source.ClassName()));
}

// ---------------------------------------------------------------- canvas helper

TvdxJPEGCanvasHelper::~TvdxJPEGCanvasHelper()
{
    // Drawing not yet released is written back here. The call names the class because virtual
    // calls in a destructor do not reach further-derived classes.
    TvdxJPEGCanvasHelper::ReleaseCanvas();
}

// The drawing goes to a bitmap copy, made on the first call and shared by later ones; the JPEG
// itself does not change until ReleaseCanvas.
Canvas &TvdxJPEGCanvasHelper::GetCanvas()
{
    auto *j = dynamic_cast<TJPEGImage *>(FGraphic);
    if (!j)
        return TvdxGraphicCanvasHelper::GetCanvas();
    if (!FBitmap) {
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->Assign(j->Bitmap());
        // An empty picture gets one pixel to draw on, and so becomes a 1 by 1 picture on release.
        if (j->Empty())
            FBitmap->SetSize(1, 1);
    }
    return FBitmap->GetCanvas();
}

void TvdxJPEGCanvasHelper::ReleaseCanvas()
{
    // Nothing to write back, as when the destructor follows an explicit release.
    if (!FBitmap)
        return;
    FBitmap->ReleaseCanvas();
    if (auto *j = dynamic_cast<TJPEGImage *>(FGraphic)) {
        const TJPEGPixelFormat pf = j->PixelFormat();
        const int q = j->CompressionQuality();
        j->Assign(*FBitmap);
        j->SetPixelFormat(pf);
        j->SetCompressionQuality(q);
        // Last, because it compresses with the quality and pixel format set just above.
        j->Compress();
    }
    FBitmap.reset();
}

// ---------------------------------------------------------------- driver

TvdxGraphicCanvasHelperClass TvdxJPEGPictureFormat::GetCanvasHelperClass() const
{
    return &TvdxGraphicCanvasHelper::Make<TvdxJPEGCanvasHelper>;
}

TvdxGraphicFormatCaps TvdxJPEGPictureFormat::GetFormatCapabilities() const
{
    return vdBaseFormatCaps + TvdxGraphicFormatCaps{gcSaveTo, gcGetCanvas, gcConvert};
}

// Formats of up to 8 bits become grey JPEGs, the rest colour. A zero width or height gives an
// empty picture that just carries the settings, as ConvertFrom uses it; otherwise the picture is
// white and already compressed.
std::unique_ptr<TGraphic> TvdxJPEGPictureFormat::CreateNew(int Width, int Height, TPixelFormat PixelFormat, bool,
                                                           int Quality) const
{
    auto j = std::make_unique<TJPEGImage>();
    j->SetPixelFormat((PixelFormat == pf1bit || PixelFormat == pf4bit || PixelFormat == pf8bit) ? jf8Bit : jf24Bit);
    j->SetCompressionQuality(Quality);
    if (Width != 0 && Height != 0) {
        TBitmap blank(Width, Height, pf24bit);
        blank.Fill(clWhite);
        j->Assign(blank);
        j->Compress();
    }
    return j;
}

std::unique_ptr<TGraphic> TvdxJPEGPictureFormat::ConvertFrom(const TGraphic *Graphic, TPixelFormat DestPixelFormat,
                                                             int DestQuality) const
{
    if (!Graphic)
        return nullptr;
    auto j = CreateNew(0, 0, DestPixelFormat, false, DestQuality);
    auto *jp = static_cast<TJPEGImage *>(j.get());
    const TJPEGPixelFormat pf = jp->PixelFormat();
    try {
        jp->Assign(*Graphic);
    } catch (const EConvertError &) {
        // JPEG has no alpha, so a 32-bit request is made as 24-bit.
        auto bmp = GetGraphicFormats()->ConvertToBitmap(Graphic, DestPixelFormat == pf32bit ? pf24bit : DestPixelFormat);
        // Passes on the original EConvertError when there is no bitmap form either.
        if (!bmp)
            throw;
        jp->Assign(*bmp);
    }
    // Assigning another JPEG brought its settings along, so the requested ones are put back. If
    // the format differs, SetPixelFormat decodes the picture and drops the file bytes; if it is
    // the same, it leaves them.
    jp->SetPixelFormat(pf);
    jp->SetCompressionQuality(DestQuality);
    return j;
}

TvdxGraphicProps TvdxJPEGPictureFormat::GetGraphicProps(const TGraphic *Graphic) const
{
    TvdxGraphicProps p;
    // Null for another graphic type or a null pointer; the result then reads as quality 100 and
    // 24-bit.
    const auto *j = dynamic_cast<const TJPEGImage *>(Graphic);
    p.HasAlpha = false;
    p.Transparent = Graphic && Graphic->Transparent();
    p.TransparentColor = clNone;
    p.Quality = j ? j->CompressionQuality() : 100;
    p.PixelFormat = (j && j->PixelFormat() == jf8Bit) ? pf8bit : pf24bit;
    return p;
}

bool TvdxJPEGPictureFormat::IsSupportedFormat(QIODevice &Stream) const
{
    QByteArray b;
    // The bytes are looked at only if PeekBytes succeeds. It is the same FF D8 start that
    // DecodeBytes demands, so a match does not yet mean that the file can be decoded.
    return PeekBytes(Stream, 2, b) && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8;
}
