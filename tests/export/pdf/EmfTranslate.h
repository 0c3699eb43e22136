// Runs the PDF translator over hand-built metafile bytes into a content
// stream and a document stream of its own (images, masks, patterns), with
// the document's fonts at hand for text records.
#pragma once
#include "export/pdf/emf/vdxEMFtoPDFExport.h"
#include "export/pdf/emf/vdxPDFImages.h"
#include "export/pdf/vdxExportPDFFonts.h"
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QBuffer>
#include <functional>
#include <memory>

namespace emftest {

struct Translated {
    QString content;
    int balance = 0;
    QString stopReason;
    QByteArray pdf;
    TvdxPDFXObjectArray table;
    TReferenceArray images, patterns, fonts;
    TPDFGLobalFonts documentFonts;
};

// Setup adjusts the translator (options) before it plays.
inline std::unique_ptr<Translated> translateWith(const QByteArray &bytes,
                                                 const std::function<void(TEMFtoPDFExport &)> &setup = {},
                                                 const TPdfRect &rect = TPdfRect{0, 100, 100, 0})
{
    auto t = std::make_unique<Translated>();
    QByteArray copy = bytes;
    QBuffer in(&copy), out, pdf(&t->pdf);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    pdf.open(QIODevice::WriteOnly);
    TPDFObjectsHelper poh;
    poh.FpdfStream = &pdf;
    poh.FXObjects = &t->table;
    poh.FQuality = 90;
    poh.FPageXObjects = &t->images;
    poh.FPatterns = &t->patterns;
    poh.FPageFonts = &t->fonts;
    TEMFtoPDFExport x(in, out, rect, poh);
    x.Fonts = &t->documentFonts;
    if (setup)
        setup(x);
    x.PlayMetaFile();
    t->content = QString::fromLatin1(out.data());
    t->balance = x.qQBalance();
    t->stopReason = x.StopReason();
    return t;
}

inline std::unique_ptr<Translated> translate(const QByteArray &bytes, bool clipped = true)
{
    return translateWith(bytes, [clipped](TEMFtoPDFExport &x) { x.Clipped = clipped; });
}

} // namespace emftest
