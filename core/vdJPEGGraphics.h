// JPEG pictures (libjpeg-turbo) and their picture-format driver.
#pragma once
#include "core/vdLazyPicture.h"
#include "core/vdPictureGraphics.h"

enum TJPEGPixelFormat { jf24Bit, jf8Bit };

// Keeps the compressed bytes; a loaded file is checked whole when read but
// decoded only when drawn, at the size drawn (the library reduces by 2, 4 or
// 8), or whole once its pixels are asked for. A picture assigned from a
// bitmap is compressed (with CompressionQuality) when it is saved.
class TJPEGImage : public TGraphic {
    VD_GRAPHIC_CLASS(TJPEGImage)
public:
    TJPEGImage();
    ~TJPEGImage() override;
    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    int CompressionQuality() const { return m_quality; }
    void SetCompressionQuality(int q) { m_quality = std::clamp(q, 1, 100); }
    // jf8Bit pictures are greyscale.
    TJPEGPixelFormat PixelFormat() const { return m_pixelFormat; }
    void SetPixelFormat(TJPEGPixelFormat pf);
    bool Grayscale() const { return m_pixelFormat == jf8Bit; }
    // The decoded picture.
    const TBitmap &Bitmap() const;
    // Re-compresses now with the current quality and pixel format.
    void Compress();

    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    void Assign(const TGraphic &source) override;
    QImage ToImage() const override;
    // At least `drawn` pixels (when the picture has them), reduced from the
    // file if it was not decoded whole; the last reduction is kept.
    QImage ToImageFor(const QSize &drawn) const;
    void Draw(Canvas &canvas, const TRect &rect) const override;

    static QByteArray EncodeImage(const QImage &image, int quality, bool grey);
    static QImage DecodeBytes(const QByteArray &bytes, bool &grey);
    // At 1/scaleDenom of the size (1, 2, 4 or 8); keep false reads every row
    // and keeps none (a null image). fullSize gets the file's own size.
    static QImage DecodeBytes(const QByteArray &bytes, bool &grey, int scaleDenom, bool keep,
                              QSize *fullSize = nullptr);

private:
    void decodeWhole() const;

    mutable TBitmap m_bitmap;
    // The file; the only copy of the pixels until they are decoded whole.
    mutable TLazyPictureFile m_file;
    int m_quality = 90;
    TJPEGPixelFormat m_pixelFormat = jf24Bit;
};

class TvdxJPEGPictureFormat : public TvdxCustomGraphicFormat {
    VD_GRAPHIC_FORMAT(TvdxJPEGPictureFormat)
public:
    TvdxGraphicCanvasHelperClass GetCanvasHelperClass() const override;
    TvdxGraphicFormatCaps GetFormatCapabilities() const override;
    std::unique_ptr<TGraphic> CreateNew(int Width, int Height, TPixelFormat PixelFormat, bool Transparent,
                                        int Quality) const override;
    std::unique_ptr<TGraphic> ConvertFrom(const TGraphic *Graphic, TPixelFormat DestPixelFormat,
                                          int DestQuality) const override;
    TvdxGraphicProps GetGraphicProps(const TGraphic *Graphic) const override;
    TGraphicClassRef GetGraphicClass() const override { return &TJPEGImage::staticClass(); }
    QString GetGraphicMime() const override { return QStringLiteral("image/jpeg"); }
    QString GetGraphicName() const override { return QStringLiteral("JPG"); }
    QString GetGraphicExt() const override { return QStringLiteral(".jpg"); }
    int GetGraphicConst() const override { return vdGraphicJPG; }
    bool IsSupportedFormat(QIODevice &Stream) const override;
};

class TvdxJPEGCanvasHelper : public TvdxGraphicCanvasHelper {
public:
    using TvdxGraphicCanvasHelper::TvdxGraphicCanvasHelper;
    ~TvdxJPEGCanvasHelper() override;
    QString ClassName() const override { return QStringLiteral("TvdxJPEGCanvasHelper"); }
    Canvas &GetCanvas() override;
    void ReleaseCanvas() override;
private:
    std::unique_ptr<TBitmap> FBitmap;
};
