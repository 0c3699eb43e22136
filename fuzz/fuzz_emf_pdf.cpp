// Arbitrary bytes replayed as an enhanced metafile into PDF page content,
// with record descriptions on, images and patterns going into a document
// stream of their own. Broken records end the replay; nothing may crash,
// hang or leave the page's q/Q nesting unbalanced.
#include "core/vdPictureGraphics.h"
#include "export/pdf/emf/vdxEMFtoPDFExport.h"
#include "export/pdf/emf/vdxPDFImages.h"
#include "export/pdf/vdxExportPDFFonts.h"
#include "export/pdf/vdxExportPDFHelpers.h"
#include "fuzz/FuzzApplication.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    static TvdxGraphicFormats *formats = GetGraphicFormats();
    (void)formats;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray pdfBytes;
    QBuffer in(&bytes), out, pdf(&pdfBytes);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    pdf.open(QIODevice::WriteOnly);
    TPDFObjectsHelper poh;
    TvdxPDFXObjectArray table;
    TReferenceArray images, patterns, fonts;
    poh.FpdfStream = &pdf;
    poh.FXObjects = &table;
    poh.FPageXObjects = &images;
    poh.FPatterns = &patterns;
    poh.FPageFonts = &fonts;
    poh.FQuality = 50;
    TPDFGLobalFonts documentFonts;
    TEMFtoPDFExport x(in, out, TPdfRect{0, 100, 100, 0}, poh);
    x.ShowComments = true;
    x.Fonts = &documentFonts;
    try {
        x.PlayMetaFile();
    } catch (const Exception &) {
        return 0; // a refused record ends the replay with a message
    }
    if (x.qQBalance() != 0)
        std::abort();
    // Comments never span lines: every line is an operator or a "%" comment.
    for (const QByteArray &line : out.data().split('\n'))
        if (line.startsWith("%--") && line.contains('\r') && !line.endsWith('\r'))
            std::abort();
    return 0;
}
