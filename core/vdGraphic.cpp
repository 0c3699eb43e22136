/*
 * Holds pictures in memory and moves them between file bytes, stored pixels and a canvas. Loading
 * a bitmap keeps the raw bytes beside the decoded image; saving writes them back while they are
 * still held and encodes the pixels otherwise, so code that changes pixels drops them. Drawing
 * turns the storage into a drawable image by its format and alpha setting, then one shared routine
 * picks the canvas call. A bitmap's canvas paints into its image, perhaps in another format than
 * the storage one, so it is released before the image is resized, converted or replaced. Class
 * records with factories serve cloning, and a mutex-guarded list finds them by extension or name.
 */
#include "core/vdGraphic.h"
#include "platform/Canvas.h"
#include "platform/QPainterCanvas.h"
#include "core/vdXML.h"
#include "platform/AtomicFile.h"
#include <QBuffer>
#include <cmath>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstring>

void vdCheckGraphicSize(int64_t width, int64_t height, const char *what)
{
    // The side tests run first, so the product is formed only from sides up to 65535 and cannot
    // overflow. 65535 x 4096 gives 268431360 and passes; 65535 x 4097 exceeds 268435456 and
    // throws. Zero sides pass.
    if (width < 0 || height < 0 || width > vdMaxGraphicSide || height > vdMaxGraphicSide
        || width * height > vdMaxGraphicPixels)
        throw EOutOfResources(QStringLiteral("%1: picture too large (%2 x %3)")
                                  .arg(QLatin1String(what)).arg(width).arg(height));
}

void vdCheckDecodedSize(int64_t width, int64_t height, const char *what)
{
    vdCheckGraphicSize(width, height, what);
    // 8192 x 8192 is exactly the limit of 67108864 and still decodes; one more column is refused
    // here, though the first check accepts it.
    if (width * height > vdMaxDecodedPixels)
        throw EOutOfResources(QStringLiteral("%1: picture too large to decode (%2 x %3 pixels; the limit is %4)")
                                  .arg(QLatin1String(what))
                                  .arg(width)
                                  .arg(height)
                                  .arg(vdMaxDecodedPixels));
}

bool TGraphicClass::inheritsFrom(const TGraphicClass *ancestor) const
{
    // Records are compared by address, which works because a class hands out one static record. A
    // class counts as its own ancestor, and a null ancestor gives false.
    for (const TGraphicClass *c = this; c; c = c->parent)
        if (c == ancestor)
            return true;
    return false;
}

void vdDrawImage(Canvas &canvas, const TRect &rect, const QImage &img)
{
    if (img.isNull() || rect.IsEmpty())
        return;
    // On a painter canvas the image goes straight to the painter, which
    // blends any pixel format without an intermediate copy.
    if (auto *pc = dynamic_cast<QPainterCanvas *>(&canvas)) {
        pc->drawImage(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()), img);
        return;
    }
    // Other canvases take two routes: an image with an alpha channel is blended from its whole
    // area, an opaque one is just stretched.
    if (img.hasAlphaChannel())
        canvas.AlphaBlend(rect, img, TRect(0, 0, img.width(), img.height()), 255, true);
    else
        canvas.StretchDraw(rect, img);
}

QSize vdDrawnPixels(Canvas &canvas, const TRect &rect)
{
    auto *pc = dynamic_cast<QPainterCanvas *>(&canvas);
    if (!pc || canvas.isMetafile() || rect.IsEmpty())
        return {};
    const QSizeF s = pc->deviceSize(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()));
    // Written as a negated "all in range" test so that a NaN size also fails, and the upper bound
    // keeps the int casts valid. A size of 99.2 x 50 becomes 100 x 50.
    if (!(s.width() >= 1 && s.height() >= 1 && s.width() < 1e6 && s.height() < 1e6))
        return {};
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

// ---------------------------------------------------------------- TGraphic

const TGraphicClass &TGraphic::staticClass()
{
    // The null factory marks a class that cannot be created, which Clone() answers with nullptr.
    static const TGraphicClass c{"TGraphic", nullptr, nullptr};
    return c;
}

TGraphic::~TGraphic() = default;

void TGraphic::SetTransparent(bool value)
{
    if (m_transparent != value) {
        m_transparent = value;
        Changed();
    }
}

void TGraphic::LoadFromBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const array. The copy shares its data with the caller's array and is
    // only read, so no bytes are duplicated.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    LoadFromStream(buf);
}

QByteArray TGraphic::SaveToBytes() const
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    SaveToStream(buf);
    return out;
}

void TGraphic::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    // A file that cannot be opened raises the same exception type as bad content, with the
    // system's error text added.
    if (!f.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(f);
}

void TGraphic::SaveToFile(const QString &fileName) const
{
    const TvdSaveResult r = vdAtomicSave(fileName, [this](QIODevice &f) { SaveToStream(f); });
    vdRaiseSaveError<EFCreateError, EFWriteError>(fileName, r);
}

void TGraphic::Assign(const TGraphic &source)
{
    // Overrides end up here for a source they cannot take; the message names the run-time classes
    // of both sides.
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(source.ClassName(), ClassName()));
}

std::unique_ptr<TGraphic> TGraphic::Clone() const
{
    // The virtual class record gives the copy the same run-time class as this object. The content
    // then comes over through that class's own Assign, so an exception from there leaves no
    // half-made copy behind.
    const TGraphicClass &c = graphicClass();
    if (!c.create)
        return nullptr;
    auto g = c.create();
    g->Assign(*this);
    return g;
}

void TGraphic::Draw(Canvas &canvas, const TRect &rect) const
{
    // A class without pixels returns a null image, which vdDrawImage skips.
    vdDrawImage(canvas, rect, ToImage());
}

// ---------------------------------------------------------------- TBitmap

VD_DEFINE_GRAPHIC_CLASS(TBitmap, TGraphic)

QImage::Format TBitmap::StorageFormat(TPixelFormat pf)
{
    // pf4bit and pf8bit share one storage format, so the image format alone cannot tell them
    // apart; m_pixelFormat has to be asked.
    switch (pf) {
    case pf1bit: return QImage::Format_Mono;
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf32bit: return QImage::Format_ARGB32;
    default: return QImage::Format_RGB32;
    }
}

static QList<QRgb> defaultColorTable(TPixelFormat pf)
{
    // Direct-colour formats get an empty table. In the palettes index 0 is black, so filling an
    // image with index 0 gives a black picture.
    QList<QRgb> t;
    if (pf == pf1bit) {
        t << qRgb(0, 0, 0) << qRgb(255, 255, 255);
    } else if (pf == pf4bit) {
        static const QRgb vga[16] = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                                     0xff008080, 0xff808080, 0xffc0c0c0, 0xffff0000, 0xff00ff00, 0xffffff00,
                                     0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
        for (QRgb c : vga)
            t << c;
    } else if (pf == pf8bit) {
        for (int i = 0; i < 256; ++i)
            t << qRgb(i, i, i);
    }
    return t;
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat pf)
{
    // Must be set before SetSize, which chooses storage, palette and initial fill from it.
    m_pixelFormat = pf;
    SetSize(width, height);
}

TBitmap::~TBitmap() = default;

void TBitmap::Modified()
{
    // With the bytes gone, SaveToStream encodes the current pixels. Without this call a save would
    // write the file as it was before the edit.
    m_fileBytes.clear();
}

void TBitmap::SetSize(int w, int h)
{
    // An unchanged size keeps the canvas and the file bytes. The null test lets an empty bitmap
    // asked for 0 x 0 go on to the clearing branch.
    if (w == Width() && h == Height() && !m_image.isNull())
        return;
    // The canvas paints into the image about to be replaced. Releasing it also brings the image
    // back to its storage format, which the format comparison below relies on to keep the old
    // content.
    ReleaseCanvas();
    Modified();
    if (w <= 0 || h <= 0) {
        m_image = QImage();
        Changed();
        return;
    }
    vdCheckGraphicSize(w, h, "TBitmap");
    QImage old = m_image;
    QImage img(w, h, StorageFormat(m_pixelFormat));
    if (img.isNull())
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    // A resized palette image keeps its own colours, so the index bytes copied below still mean
    // the same; only a new one gets the default table.
    if (img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Mono) {
        img.setColorTable(old.isNull() || old.format() != img.format() ? defaultColorTable(m_pixelFormat)
                                                                      : old.colorTable());
        img.fill(0);
    } else if (m_pixelFormat == pf32bit) {
        img.fill(0);
    } else {
        // Opaque black, whereas the 32-bit case above starts with a zero alpha byte.
        img.fill(0xff000000);
    }
    // Keep the old content in the top-left corner, as a bitmap resize does.
    if (!old.isNull() && old.format() == img.format()) {
        const int rows = std::min(old.height(), h);
        // Copying stops at the shorter row. Going from 10 to 20 pixels in RGB32 copies 40 of 80
        // bytes per row and leaves the rest at the fill value.
        const qsizetype bytes = std::min<qsizetype>(old.bytesPerLine(), img.bytesPerLine());
        for (int y = 0; y < rows; ++y)
            std::memcpy(img.scanLine(y), old.constScanLine(y), size_t(bytes));
    }
    m_image = img;
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat pf)
{
    if (pf == m_pixelFormat)
        return;
    ReleaseCanvas();
    Modified();
    const TPixelFormat old = m_pixelFormat;
    m_pixelFormat = pf;
    // Without pixels the format is just remembered for the next SetSize, and no change is
    // signalled.
    if (m_image.isNull())
        return;
    const QImage::Format target = StorageFormat(pf);
    if (target == QImage::Format_ARGB32 && old != pf32bit) {
        // A new alpha byte starts at 0 (nothing defined yet), like a fresh DIB.
        QImage img = m_image.convertToFormat(QImage::Format_RGB32);
        // Both formats use four bytes per pixel, so this only relabels them. The loop then turns
        // 0xff336699 into 0x00336699.
        img.reinterpretAsFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                p[x] &= 0x00ffffff;
        }
        m_image = img;
    } else if (target == QImage::Format_Indexed8 || target == QImage::Format_Mono) {
        // A stored alpha byte must not affect the palette match, so 32-bit pixels go through RGB32
        // first. The flags ask for plain thresholds and near colours instead of dither patterns.
        QImage src = m_image.format() == QImage::Format_ARGB32 ? m_image.convertToFormat(QImage::Format_RGB32)
                                                                 : m_image;
        m_image = src.convertToFormat(target, defaultColorTable(pf), Qt::ThresholdDither | Qt::AvoidDither);
    } else if (m_image.format() == QImage::Format_ARGB32) {
        // Dropping the alpha byte keeps the stored colour bytes.
        QImage img = m_image.copy();
        img.reinterpretAsFormat(QImage::Format_RGB32);
        m_image = img.convertToFormat(target);
    } else {
        m_image = m_image.convertToFormat(target);
    }
    Changed();
}

TColor TBitmap::TransparentColor() const
{
    if (m_transparentColor != clNone || m_image.isNull())
        return m_transparentColor;
    // Read anew on every call, so the colour follows later edits of that pixel.
    return Pixel(0, Height() - 1) & 0xffffff;
}

bool TBitmap::SupportsPartialTransparency() const
{
    // When this is true, Draw ignores the transparent colour and relies on the alpha bytes.
    return m_pixelFormat == pf32bit && m_alphaFormat != afIgnored;
}

uchar *TBitmap::ScanLine(int y)
{
    // The bytes are dropped when the pointer is handed out, because writes through it cannot be
    // noticed. Replacing the image makes the pointer stale.
    Modified();
    return m_image.scanLine(y);
}

TColor TBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return TColor(-1);
    const QRgb c = m_image.pixel(x, y);
    // TColor has red in the low byte while QRgb has blue there, so the channels swap ends:
    // 0xff336699 becomes 0x996633.
    return TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

void TBitmap::SetPixel(int x, int y, TColor c)
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    // Changed() is not called here, nor in Fill or ScanLine; a caller that wants listeners told
    // calls it after its edits.
    Modified();
    const QRgb rgb = qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    if (m_image.format() == QImage::Format_ARGB32) {
        // Only the colour bytes are replaced; the pixel keeps its alpha.
        QRgb *p = reinterpret_cast<QRgb *>(m_image.scanLine(y)) + x;
        *p = (*p & 0xff000000) | (rgb & 0xffffff);
    } else if (m_image.format() == QImage::Format_Indexed8 || m_image.format() == QImage::Format_Mono) {
        const QList<QRgb> t = m_image.colorTable();
        // Finds the entry with the smallest sum of channel differences; on a tie the lower index
        // wins. In a black and white bitmap, grey 128 is 384 from black and 381 from white, so it
        // becomes white.
        int best = 0, bestD = INT32_MAX;
        for (int i = 0; i < t.size(); ++i) {
            const int d = std::abs(qRed(t[i]) - qRed(rgb)) + std::abs(qGreen(t[i]) - qGreen(rgb))
                        + std::abs(qBlue(t[i]) - qBlue(rgb));
            if (d < bestD) { bestD = d; best = i; }
        }
        m_image.setPixel(x, y, uint(best));
    } else {
        m_image.setPixel(x, y, rgb);
    }
}

void TBitmap::Fill(TColor c)
{
    if (m_image.isNull())
        return;
    Modified();
    const QRgb rgb = qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    if (m_image.format() == QImage::Format_ARGB32)
        m_image.fill(rgb & 0xffffff);
    else if (m_image.format() == QImage::Format_Indexed8 || m_image.format() == QImage::Format_Mono) {
        // Writing one pixel reuses the nearest-colour search; its index is then read back and
        // spread over the whole image.
        SetPixel(0, 0, c);
        m_image.fill(m_image.pixelIndex(0, 0));
    } else
        m_image.fill(QColor(rgb));
}

Canvas &TBitmap::GetCanvas()
{
    // Runs on every call, not just the first, since later painting on the canvas is not reported
    // to the bitmap.
    Modified();
    if (!m_canvas) {
        // An empty bitmap has nothing to paint on, so it becomes a single pixel.
        if (m_image.isNull())
            SetSize(1, 1);
        // Painting needs a direct-colour surface; palette bitmaps are widened.
        if (m_image.format() == QImage::Format_Indexed8 || m_image.format() == QImage::Format_Mono)
            m_image = m_image.convertToFormat(QImage::Format_RGB32);
        // Premultiplied bytes are painted as such, so blending stays right.
        if (m_image.format() == QImage::Format_ARGB32 && m_alphaFormat == afPremultiplied)
            m_image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        // Created last, because the conversions above replace the image it has to paint into.
        m_canvas = std::make_unique<QPainterCanvas>(m_image);
    }
    return *m_canvas;
}

void TBitmap::ReleaseCanvas()
{
    if (!m_canvas)
        return;
    // The canvas goes first: the image must not be relabelled or converted while it is still being
    // painted on.
    m_canvas.reset();
    if (m_image.format() == QImage::Format_ARGB32_Premultiplied)
        m_image.reinterpretAsFormat(QImage::Format_ARGB32);
    // Brings a palette bitmap widened for painting back to its storage format, with colours
    // matched to the default table.
    if (StorageFormat(m_pixelFormat) != m_image.format())
        m_image = m_image.convertToFormat(StorageFormat(m_pixelFormat), defaultColorTable(m_pixelFormat),
                                          Qt::ThresholdDither | Qt::AvoidDither);
}

void TBitmap::SetImage(const QImage &image, TPixelFormat pf)
{
    ReleaseCanvas();
    Modified();
    if (image.isNull()) {
        m_image = QImage();
        Changed();
        return;
    }
    vdCheckGraphicSize(image.width(), image.height(), "TBitmap");
    // pfCustom asks for the format to be derived from the image. An indexed image with 16 colours
    // becomes pf4bit, one with 17 pf8bit.
    if (pf == pfCustom) {
        switch (image.format()) {
        case QImage::Format_Mono: pf = pf1bit; break;
        case QImage::Format_Indexed8: pf = image.colorCount() <= 16 ? pf4bit : pf8bit; break;
        case QImage::Format_Grayscale8: pf = pf8bit; break;
        case QImage::Format_RGB555: pf = pf15bit; break;
        case QImage::Format_RGB16: pf = pf16bit; break;
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBA8888: pf = pf32bit; break;
        default: pf = pf24bit; break;
        }
    }
    m_pixelFormat = pf;
    const QImage::Format target = StorageFormat(pf);
    // Shares the pixels with the caller's image; the first write on either side makes the copy.
    if (image.format() == target)
        m_image = image;
    else if (image.format() == QImage::Format_Grayscale8 && target == QImage::Format_Indexed8) {
        QImage img = image;
        // Grey bytes can serve directly as indices, because entry i of the default 8-bit table is
        // grey level i.
        img.reinterpretAsFormat(QImage::Format_Indexed8);
        img.setColorTable(defaultColorTable(pf8bit));
        m_image = img;
    } else if (image.format() == QImage::Format_ARGB32_Premultiplied && target == QImage::Format_ARGB32) {
        // Keep the bytes as they are; the alpha format says how to read them.
        QImage img = image.copy();
        img.reinterpretAsFormat(QImage::Format_ARGB32);
        m_image = img;
        // A plain ARGB32 image leaves the alpha format as it was, so the caller sets it where it
        // matters, as Assign does.
        m_alphaFormat = afPremultiplied;
    } else if (target == QImage::Format_Indexed8 || target == QImage::Format_Mono)
        m_image = image.convertToFormat(target, defaultColorTable(pf), Qt::ThresholdDither | Qt::AvoidDither);
    else
        m_image = image.convertToFormat(target);
    Changed();
}

QImage TBitmap::ToImage() const
{
    if (m_image.isNull())
        return {};
    // While a canvas paints into the pixels, hand out a copy: a shared image
    // would see later painting, or stop seeing it once either side detaches.
    if (m_canvas)
        return TBitmap::ToImageOf(m_image.copy(), m_alphaFormat);
    return ToImageOf(m_image, m_alphaFormat);
}

QImage TBitmap::ToImageOf(QImage storage, TAlphaFormat alphaFormat)
{
    if (storage.isNull())
        return {};
    // Result by alpha format: afPremultiplied relabels the same bytes, afDefined multiplies the
    // colours (0x80ff0000 becomes 0x80800000), and afIgnored gives an opaque image.
    if (storage.format() == QImage::Format_ARGB32) {
        if (alphaFormat == afPremultiplied) {
            QImage img = storage;
            img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            return img;
        }
        if (alphaFormat == afDefined)
            return storage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Alpha not defined: the fourth byte is ignored.
        QImage img = storage;
        img.reinterpretAsFormat(QImage::Format_RGB32);
        return img;
    }
    // An image being painted on can arrive in either of these formats, and both are ready to draw.
    if (storage.format() == QImage::Format_RGB32 || storage.format() == QImage::Format_ARGB32_Premultiplied)
        return storage;
    return storage.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    if (const auto *b = dynamic_cast<const TBitmap *>(&source)) {
        ReleaseCanvas();
        // Shared until either side writes (every write detaches); an image a
        // canvas still paints on is copied by the image itself.
        m_image = b->m_image;
        m_pixelFormat = b->m_pixelFormat;
        m_alphaFormat = b->m_alphaFormat;
        m_transparent = b->m_transparent;
        m_transparentColor = b->m_transparentColor;
        // The file bytes come along, so a clone of an unmodified bitmap saves the identical file.
        // OnChange is not copied; listeners stay with their own object.
        m_fileBytes = b->m_fileBytes;
        Changed();
        return;
    }
    // Any other picture is rendered onto a bitmap of its size.
    ReleaseCanvas();
    Modified();
    const int w = source.Width(), h = source.Height();
    if (w <= 0 || h <= 0) {
        m_image = QImage();
        Changed();
        return;
    }
    const QImage img = source.ToImage();
    // A 32-bit target takes the source pixels with their alpha instead of painting them on white.
    // That needs an image of exactly the reported size; otherwise the source is drawn.
    if (!img.isNull() && img.width() == w && img.height() == h && m_pixelFormat == pf32bit) {
        SetImage(img.convertToFormat(QImage::Format_ARGB32), pf32bit);
        m_alphaFormat = afDefined;
        return;
    }
    // Cleared so that SetSize neither returns early for an equal size nor copies old pixels into
    // the new picture.
    m_image = QImage();
    SetSize(w, h);
    // Gives transparent parts of the source a white ground.
    Fill(clWhite);
    source.Draw(GetCanvas(), TRect{0, 0, w, h});
    ReleaseCanvas();
    m_transparent = source.Transparent();
    Changed();
}

void TBitmap::Draw(Canvas &canvas, const TRect &rect) const
{
    if (m_image.isNull())
        return;
    if (m_transparent && !SupportsPartialTransparency()) {
        // Transparent by colour: pixels of the transparent colour are left out.
        QImage img = m_image.convertToFormat(QImage::Format_ARGB32);
        const TColor tc = TransparentColor();
        const QRgb key = qRgb(tc & 0xff, (tc >> 8) & 0xff, (tc >> 16) & 0xff) & 0xffffff;
        // Pixels of the key colour become 0, fully transparent, and the rest get alpha 255: with
        // key 0xff00ff, 0xffff00ff turns into 0 and 0x00336699 into 0xff336699. Writing detaches
        // img, so the stored pixels stay as they are.
        for (int y = 0; y < img.height(); ++y) {
            QRgb *p = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                p[x] = (p[x] & 0xffffff) == key ? 0 : (p[x] | 0xff000000);
        }
        vdDrawImage(canvas, rect, img);
        return;
    }
    TGraphic::Draw(canvas, rect);
}

void TBitmap::LoadFromStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    QImage img;
    TPixelFormat pf = pf24bit;
    // Decodes into locals, so an exception leaves the present picture untouched.
    DecodeBmp(bytes, img, pf);
    ReleaseCanvas();
    m_image = img;
    m_pixelFormat = pf;
    // A loaded file starts with its fourth byte ignored; a caller that knows it holds alpha sets
    // the format afterwards.
    m_alphaFormat = afIgnored;
    m_fileBytes = bytes;
    Changed();
}

void TBitmap::SaveToStream(QIODevice &stream) const
{
    const QByteArray bytes = m_fileBytes.isEmpty() ? EncodeBmp() : m_fileBytes;
    // A partial write counts as a failure too.
    if (stream.write(bytes) != bytes.size())
        throw EInvalidGraphic(QStringLiteral("Stream write error"));
}

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic *graphic)
{
    if (!graphic) {
        m_graphic.reset();
        return;
    }
    // Setting the graphic already held is a no-op, which spares a needless clone.
    if (graphic == m_graphic.get())
        return;
    // The clone is complete before the old graphic is freed, so a failed copy keeps the old one. A
    // class without a factory leaves the picture empty.
    m_graphic = graphic->Clone();
}

void TPicture::SetGraphicOwned(std::unique_ptr<TGraphic> graphic)
{
    m_graphic = std::move(graphic);
}

class TvdxGraphicFormats;
TvdxGraphicFormats *GetGraphicFormats();

namespace {

// The picture modules register their classes in their start-up steps.
void ensurePictureModules()
{
    // Has to run before the list is locked: registering takes the same non-recursive mutex, so a
    // module registering under the lock would deadlock.
    GetGraphicFormats();
}

QMutex &fileFormatsLock()
{
    static QMutex m;
    return m;
}

QList<TPicture::FileFormat> &fileFormats()
{
    // Built on first use, so registration also works during static initialisation. The bitmap
    // entry is in place before any other.
    static QList<TPicture::FileFormat> list = [] {
        // The platform's own picture classes.
        QList<TPicture::FileFormat> l;
        l.append({QStringLiteral("bmp"), QStringLiteral("Bitmaps"), &TBitmap::staticClass()});
        return l;
    }();
    return list;
}

} // namespace

void TPicture::RegisterFileFormat(const QString &extension, const QString &description, TGraphicClassRef graphicClass)
{
    QMutexLocker lock(&fileFormatsLock());
    // Duplicates are accepted. Lookups return the first match, so the earlier registration of an
    // extension wins.
    fileFormats().append({extension, description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClassRef graphicClass)
{
    QMutexLocker lock(&fileFormatsLock());
    // Removes every extension registered for the class, not just one.
    fileFormats().removeIf([graphicClass](const FileFormat &f) { return f.GraphicClass == graphicClass; });
}

QList<TPicture::FileFormat> TPicture::FileFormats()
{
    ensurePictureModules();
    QMutexLocker lock(&fileFormatsLock());
    // Returns a copy made under the lock, so callers can walk it while other threads register.
    return fileFormats();
}

TGraphicClassRef TPicture::GraphicClassOfExtension(const QString &extension)
{
    QString e = extension;
    // Drops one leading dot, so ".BMP" is looked up as "BMP" and matches "bmp".
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    ensurePictureModules();
    QMutexLocker lock(&fileFormatsLock());
    for (const FileFormat &f : fileFormats())
        if (f.Extension.compare(e, Qt::CaseInsensitive) == 0)
            return f.GraphicClass;
    return nullptr;
}

TGraphicClassRef TPicture::GraphicClassByName(const QString &className)
{
    ensurePictureModules();
    QMutexLocker lock(&fileFormatsLock());
    // Unlike extensions, class names must match in case. An unknown name gives nullptr.
    for (const FileFormat &f : fileFormats())
        if (QLatin1String(f.GraphicClass->name) == className)
            return f.GraphicClass;
    return nullptr;
}
