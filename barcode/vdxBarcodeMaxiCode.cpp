#include "barcode/vdxBarcodeMaxiCode.h"

#include "platform/Exception.h"

TvdxBarcodeMaxiCode::TvdxBarcodeMaxiCode()
{
    m_pixelWidth = m_pixelHeight = 1;
}

void TvdxBarcodeMaxiCode::copyRaster()
{
    const QImage &b = m_encoder.Bitmap();
    const int a = std::max(b.width(), b.height());
    m_width = m_height = a;
    const int stride = (a - 1) / 8 + 1;
    m_image.assign(size_t(a) * size_t(stride), 0);
    for (int r = 0; r < b.height(); ++r)
        for (int c = 0; c < b.width(); ++c)
            if (b.pixelIndex(c, r) == 0)
                m_image[size_t(r) * size_t(stride) + size_t(c / 8)] |= std::uint8_t(0x80 >> (c % 8));
}

void TvdxBarcodeMaxiCode::ensureRaster()
{
    if (!m_rasterPending)
        return;
    m_rasterPending = false;
    // The default text encodes in every mode that can be pending.
    m_encoder.Encode(m_text, encoderMode());
    copyRaster();
}

const TMaxicodeEncoder &TvdxBarcodeMaxiCode::Encoder()
{
    ensureRaster();
    return m_encoder;
}

const std::vector<std::uint8_t> &TvdxBarcodeMaxiCode::Image()
{
    ensureRaster();
    return m_image;
}

int TvdxBarcodeMaxiCode::Width()
{
    ensureRaster();
    return TvdxBarcode2DBaseWithOutUnion::Width();
}

int TvdxBarcodeMaxiCode::Height()
{
    ensureRaster();
    return TvdxBarcode2DBaseWithOutUnion::Height();
}

void TvdxBarcodeMaxiCode::Draw2DBarcode(Canvas &g, double scaleX, double scaleY, int x, int y)
{
    ensureRaster();
    TvdxBarcode2DBaseWithOutUnion::Draw2DBarcode(g, scaleX, scaleY, x, y);
}

void TvdxBarcodeMaxiCode::SetText(const QString &value)
{
    TvdxBarcode2DBase::SetText(value);
    m_rasterPending = false;
    SetErrorText(QString());
    try {
        m_encoder.Encode(value, encoderMode());
    } catch (const Exception &e) {
        SetErrorText(e.message());
    }
    // A mode that was refused still stands against this text.
    if (!m_modeError.isEmpty())
        SetErrorText(m_modeError);
    copyRaster();
}

void TvdxBarcodeMaxiCode::SetMode(int value)
{
    if (m_rasterPending && value >= 4 && value <= 6) {
        // The default text encodes in these modes: nothing can fail before
        // the object's own text comes, which is encoded in this mode then.
        m_mode = value;
        m_modeError.clear();
        SetErrorText(QString());
        return;
    }
    // A failing mode keeps the raster there was.
    ensureRaster();
    // The value is kept as written, so that a template saves what it loaded.
    m_mode = value;
    try {
        m_encoder.SetMode(value);
    } catch (const Exception &e) {
        // Out of range: the message stands against every text; modes 2 and 3
        // fail again with every text by themselves.
        m_modeError = value < 2 || value > 6 ? e.message() : QString();
        SetErrorText(e.message());
        copyRaster();
        throw;
    }
    m_modeError.clear();
    SetErrorText(QString());
    copyRaster();
}

void TvdxBarcodeMaxiCode::Assign(const TvdxBarcode2DBase &source)
{
    TvdxBarcode2DBase::Assign(source);
    auto *s = dynamic_cast<const TvdxBarcodeMaxiCode *>(&source);
    if (!s)
        return;
    try {
        SetMode(s->Mode());
    } catch (const Exception &) {
    }
    SetText(m_text);
}
