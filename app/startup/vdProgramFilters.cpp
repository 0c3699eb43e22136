/*
 * Makes the PDF export filter, names it and applies the program's settings by property name before
 * the caller gets it.
 */
#include "app/startup/vdProgramFilters.h"

#include "export/pdf/vdxExportPDF.h"

#include <QVariant>
#include <utility>

std::unique_ptr<TvdxCustomExportFilter> vdCreateProgramPdfExport(TvdComponent *owner)
{
    auto pdf = std::make_unique<TvdxPDFExport>(owner);
    pdf->SetName(QStringLiteral("vdxPDFExport1"));
    // The settings the program's filter carries; the rest are the filter's defaults.
    const std::pair<const char *, QVariant> settings[] = {
        {"UseFileCache", true},
        {"ShowProgress", true},
        {"OverwritePrompt", false},
        {"DataOnly", false},
        {"EmbedFontsIfProtected", false},
        {"InteractiveFormsFontSubset", QStringLiteral("A-Z,a-z,0-9,#43-#47 ")},
        {"OpenAfterExport", false},
        {"PrintOptimized", false},
        {"Outline", false},
        {"Background", false},
        {"HTMLTags", true},
        {"Quality", 95},
        {"Author", QStringLiteral("Vendari")},
        {"Subject", QStringLiteral("Vendari PDF export")},
        {"Creator", QStringLiteral("Vendari")},
        {"HideToolbar", false},
        {"HideMenubar", false},
        {"HideWindowUI", false},
        {"FitWindow", false},
        {"CenterWindow", false},
        {"PrintScaling", false},
        {"PdfA", false},
    };
    // The names are looked up at run time, so the compiler does not notice one that differs from
    // the filter's property.
    for (const auto &[name, value] : settings)
        pdf->setProperty(name, value);
    // The caller takes ownership through a base class pointer, while owner is what the filter was
    // constructed with; the returned pointer must therefore be kept for as long as the filter is
    // needed.
    return pdf;
}
