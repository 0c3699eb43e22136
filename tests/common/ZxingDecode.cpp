#include "common/ZxingDecode.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace {

ZxingResult toResult(const ZXing::Result &r)
{
    return {QString::fromLatin1(ZXing::ToString(r.format())), QString::fromStdString(r.text()),
            QString::fromStdString(r.symbologyIdentifier()), QString::fromStdString(r.ecLevel()), r.hasECI(),
            QByteArray(reinterpret_cast<const char *>(r.bytes().data()), qsizetype(r.bytes().size()))};
}

} // namespace

// The library's own pyramid of smaller copies compares what each copy found
// with the earlier ones, and 1.4 asserts (aborting the process) when a linear
// symbol read on several lines meets itself again: a page at 300 dpi with a
// Code 128 and a QR code does it. The copies are made and merged here
// instead, each decoded on its own, a symbol already found (the same kind
// and text) not added twice.
QList<ZxingResult> ZxingDecode(const QImage &image, const ZxingOptions &options)
{
    QList<ZxingResult> out;
    if (image.isNull())
        return out;
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(options.tryHarder);
    hints.setTryRotate(options.tryHarder);
    hints.setTryCode39ExtendedMode(options.code39Extended);
    hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
    hints.setReturnCodabarStartEnd(true);
    hints.setTryDownscale(false);
    const int threshold = hints.downscaleThreshold(), factor = std::max(2, int(hints.downscaleFactor()));
    const int wanted = options.single ? 1 : options.maxSymbols;
    for (;;) {
        if (wanted > 0)
            hints.setMaxNumberOfSymbols(uint8_t(std::min(wanted - int(out.size()), 255)));
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                    int(gray.bytesPerLine()));
        const auto results = options.single ? ZXing::Results{ZXing::ReadBarcode(view, hints)}
                                            : ZXing::ReadBarcodes(view, hints);
        for (const auto &r : results) {
            if (!r.isValid())
                continue;
            ZxingResult z = toResult(r);
            const bool known = std::any_of(out.begin(), out.end(), [&](const ZxingResult &o) {
                return o.format == z.format && o.text == z.text;
            });
            if (!known)
                out.append(std::move(z));
        }
        if ((wanted > 0 && out.size() >= wanted) || threshold <= 0
            || std::min(gray.width(), gray.height()) <= threshold)
            break;
        gray = gray.scaled(gray.width() / factor, gray.height() / factor, Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }
    return out;
}
