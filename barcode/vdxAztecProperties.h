// Settings of the Aztec Code type.
#pragma once
#include "barcode/vdxBarcode2DProperties.h"
#include "barcode/vdxBarcodeAztec.h"

// Forwards the settings to the barcode object behind m_whose, which is cross-cast again on each
// call, and keeps no values itself. When that cast finds no Aztec barcode, the getters answer 33
// and 4 and the setters do nothing.
class TvdxAztecProperties : public TvdxBarcode2DProperties {
    Q_OBJECT
    Q_PROPERTY(int MinECCPercent READ MinECCPercent WRITE SetMinECCPercent)
    Q_PROPERTY(int PixelSize READ PixelSize WRITE SetPixelSize)
    Q_CLASSINFO("default:MinECCPercent", "nodefault")
    Q_CLASSINFO("default:PixelSize", "nodefault")
public:
    Q_INVOKABLE TvdxAztecProperties() = default;

    int MinECCPercent() const { return aztec() ? aztec()->MinECCPercent() : 33; }
    void SetMinECCPercent(int v)
    {
        if (aztec())
            aztec()->SetMinECCPercent(v);
    }
    int PixelSize() const { return aztec() ? aztec()->PixelSize() : 4; }
    void SetPixelSize(int v)
    {
        if (aztec())
            aztec()->SetPixelSize(v);
    }

    void Assign(const TvdPersistent *source) override
    {
        auto *s = qobject_cast<const TvdxAztecProperties *>(source);
        // A source of another class, or this object itself, changes nothing. The value is read
        // through the getter, so a source without a barcode hands over 33.
        if (s && s != this)
            SetMinECCPercent(s->MinECCPercent());
    }

private:
    TvdxBarcodeAztec *aztec() const { return vdxCrossCast<TvdxBarcodeAztec>(m_whose); }
};
