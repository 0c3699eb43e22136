// MaxiCode engine of the 2D barcode object: the encoder's raster, one pixel
// per module.
#pragma once
#include "barcode/vdxBarcode2DBase.h"
#include "barcode/vdxMaxicodeEncoder.h"

class TvdxBarcodeMaxiCode : public TvdxBarcode2DBaseWithOutUnion {
public:
    TvdxBarcodeMaxiCode();

    void SetText(const QString &value) override;
    void Assign(const TvdxBarcode2DBase &source) override;
    int Width() override;
    int Height() override;
    void Draw2DBarcode(Canvas &g, double scaleX, double scaleY, int x, int y) override;

    int Mode() const { return m_mode; }
    // Errors reach the caller and stay as the error text until a mode
    // encodes; the previous raster stays and the value is kept.
    void SetMode(int value);
    // The encoder and the raster with the current text and mode.
    const TMaxicodeEncoder &Encoder();
    const std::vector<std::uint8_t> &Image();
    using TvdxBarcode2DBaseWithOutUnion::Image; // as it stands, on a const object

private:
    void copyRaster();
    // The mode the encoder takes: an out-of-range one never reaches it.
    int encoderMode() const { return m_mode >= 2 && m_mode <= 6 ? m_mode : m_encoder.Mode(); }
    // Makes the symbol of the default text when it is first asked for: an
    // object nearly always gets its own text before that.
    void ensureRaster();

    TMaxicodeEncoder m_encoder;
    QString m_modeError;
    int m_mode = 4;
    bool m_rasterPending = true; // no text or failing mode encoded yet
};
