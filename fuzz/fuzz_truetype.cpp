// TrueType fonts and collections on arbitrary bytes: read every font, pick
// one by name, and subset it the way the PDF export embeds fonts; then
// subset every face of a collection on its own.
#include "export/pdf/fonts/TrueTypeCollection.h"
#include "platform/Exception.h"
#include "fuzz/FuzzApplication.h"
#include <QByteArray>
#include <cstddef>
#include <cstdint>

VD_FUZZ_INITIALIZE()

namespace {

const QList<quint16> kFuzzTrueTypeGlyphs{0, 1, 3, 36, 37, 0xFFFF};

// Subsets face `index`; false once there is no such face. The subset is
// written into the block, so each face gets its own copy of the bytes.
bool fuzzTrueTypeSubsetFace(const QByteArray &bytes, size_t index)
{
    QByteArray block = bytes;
    TrueTypeCollection fonts;
    try {
        fonts.Initialize(reinterpret_cast<quint8 *>(block.data()), block.size());
    } catch (const Exception &) {
        return false;
    }
    if (index >= fonts.FontCollection().size())
        return false;
    try {
        TrueTypeFont *font = fonts.FontCollection()[index];
        font->PrepareFont({});
        fonts.PackFont(font, kFuzzTrueTypeGlyphs);
    } catch (const Exception &) {
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray block = bytes;
    try {
        TrueTypeCollection fonts;
        fonts.Initialize(reinterpret_cast<quint8 *>(block.data()), block.size());
        if (TrueTypeFont *font = fonts.LoadFont(QStringLiteral("DejaVu Sans"), false, false))
            fonts.PackFont(font, kFuzzTrueTypeGlyphs);
    } catch (const Exception &) {
    }
    // A lying face count costs no more than a few faces.
    for (size_t i = 0; i < 8 && fuzzTrueTypeSubsetFace(bytes, i); ++i) {
    }
    return 0;
}
