/*
 * Puts a GIF image behind the general picture interface. One owned image object does the decoding,
 * drawing, sizing and saving, and the methods here pass calls on to it. Assign, LoadFromStream and
 * ReadData call Changed after the new image is in place, so a failed load announces nothing.
 * ToImage merges the image's bitmap and its mask into one picture with alpha.
 */
#include "core/vdGIFGraphic.h"
#include <QBuffer>
#include <QtEndian>

VD_DEFINE_GRAPHIC_CLASS(TvdxGIFGraphic, TGraphic)

TvdxGIFGraphic::TvdxGIFGraphic() : FGIFImage(std::make_unique<TvdxGIFImage>()) {}

TvdxGIFGraphic::~TvdxGIFGraphic() = default;

void TvdxGIFGraphic::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    if (const auto *gif = dynamic_cast<const TvdxGIFGraphic *>(&source)) {
        FGIFImage = TvdxGIFImage::CreateCopy(*gif->FGIFImage);
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TvdxGIFGraphic::Draw(Canvas &canvas, const TRect &rect) const
{
    FGIFImage->Draw(canvas, rect);
}

QImage TvdxGIFGraphic::ToImage() const
{
    if (Empty() || FGIFImage->Image().isNull())
        return {};
    QImage image = FGIFImage->Image().convertToFormat(QImage::Format_ARGB32);
    // White mask pixels mark transparency. A mask pixel counts when its index is not 0 and its
    // colour is brighter than 127, so white at index 1 clears the picture pixel to 0. Both loops
    // stop at the smaller size if mask and image differ.
    if (const TvdxHtBitmap *mask = FGIFImage->BitmapMask()) {
        const QImage &m = mask->Image();
        for (int y = 0; y < image.height() && y < m.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width() && x < m.width(); ++x)
                if (m.pixelIndex(x, y) != 0 && qGray(m.color(m.pixelIndex(x, y))) > 127)
                    line[x] = 0;
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TvdxGIFGraphic::SetWidth(int value)
{
    if (value != Width())
        FGIFImage->SetSize(value, Height());
}

void TvdxGIFGraphic::SetHeight(int value)
{
    if (value != Height())
        FGIFImage->SetSize(Width(), value);
}

void TvdxGIFGraphic::LoadFromStream(QIODevice &stream)
{
    // The image is replaced only once the whole file is read: a failure
    // leaves it as it was and goes to the caller, which names the picture.
    FGIFImage->LoadFromStream(stream);
    Changed();
}

void TvdxGIFGraphic::SaveToStream(QIODevice &stream) const
{
    FGIFImage->SaveToStream(stream);
}

// The length prefix lets the picture sit inside a larger stream: exactly that many bytes go to the
// loader, so reading stops where this picture's data ends.
void TvdxGIFGraphic::ReadData(QIODevice &stream)
{
    char raw[4];
    if (stream.read(raw, 4) != 4)
        throw EInvalidGraphic(QStringLiteral("TGif: %1").arg(GifErrorText(gifUnexpectedEof)));
    const quint32 length = qFromLittleEndian<quint32>(raw);
    QByteArray bytes = stream.read(qint64(length));
    if (bytes.size() != qint64(length))
        throw EInvalidGraphic(QStringLiteral("TGif: %1").arg(GifErrorText(gifUnexpectedEof)));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FGIFImage->LoadFromStream(buffer);
    Changed();
}

void TvdxGIFGraphic::WriteData(QIODevice &stream) const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        FGIFImage->SaveToStream(buffer);
    }
    // A file of 300 bytes gets the prefix 2C 01 00 00.
    char raw[4];
    qToLittleEndian<quint32>(quint32(bytes.size()), raw);
    stream.write(raw, 4);
    stream.write(bytes);
}
