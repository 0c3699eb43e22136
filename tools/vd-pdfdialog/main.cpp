// vd-pdfdialog [--standard NAME] [--tab N] [--grab OUT.png]
// vd-pdfdialog --signature-error STATUS [--buttons ok|cancel-ignore] [--grab OUT.png]
// Shows the PDF export's options dialog for a fresh export (its standard set
// to NAME, "PDF/A-2b" for example) and prints the export's settings after OK.
// --grab renders tab N offscreen to a PNG and exits.
// --signature-error shows the window that explains a certificate failing
// with STATUS (1 "Wrong password" ... 8), with a one-line signing log, and
// prints the button chosen ("OK", "Cancel", "Ignore").
#include "ToolCli.h"
#include "export/pdf/dialogs/vdxExportPDFDialog.h"
#include "export/pdf/dialogs/vdxSignatureErrorDialog.h"
#include "export/pdf/crypto/vdxPDFSignature.h"
#include "export/pdf/vdxExportPDF.h"
#include "platform/UiProvider.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QTabWidget>
#include <cstdio>
#include <memory>
#include <tuple>

namespace {

const char kUsage[] = "usage: vd-pdfdialog [--standard NAME] [--tab N] [--grab OUT.png]\n"
                      "       vd-pdfdialog --signature-error STATUS [--buttons ok|cancel-ignore] [--grab OUT.png]\n"
                      "  shows the PDF export's options dialog and prints the settings after OK, or the window\n"
                      "  that explains a certificate failing with STATUS (1 to 8) and prints the button chosen;\n"
                      "  --grab draws it offscreen into a PNG and exits\n";

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-pdfdialog", kUsage, argc, argv); rc >= 0)
        return rc;
    const vdtool::TWindowCommand command = vdtool::ReadWindowCommand(
        argc, argv,
        {QStringLiteral("--standard"), QStringLiteral("--tab"), QStringLiteral("--signature-error"),
         QStringLiteral("--buttons")});
    if (!vdtool::InitWindowTool(command))
        return 1;
    QApplication app(argc, argv);
    if (const int rc = vdtool::WindowCommandExit(command); rc >= 0)
        return rc;
    const QString grabTo = command.grabTo, standard = command.values.value(QStringLiteral("--standard"));
    const QString buttonsText = command.values.value(QStringLiteral("--buttons"), QStringLiteral("cancel-ignore"));
    double tab = 0, signatureStatus = -1;
    QString problem;
    for (const auto &[option, value, max] : {std::tuple(QStringLiteral("--tab"), &tab, 99.0),
                                             std::tuple(QStringLiteral("--signature-error"), &signatureStatus, 8.0)})
        if (command.values.contains(option) &&
            !vdtool::ReadNumber(option, command.values.value(option), 0, max, true, value, &problem))
            return vdtool::Usage(problem);

    if (signatureStatus >= 0) {
        const unsigned buttons = buttonsText == QLatin1String("ok") ? unsigned(mbOK) : unsigned(mbCancel | mbIgnore);
        // No file: the signature fails; the status shown is the one asked for.
        TvdxPDFSignature signature{QString(), QByteArray()};
        signature.SetStatus(TSignatureSatus(int(signatureStatus)));
        signature.DebugLog().append(QStringLiteral("Loading certificate: failed"));
        if (!grabTo.isEmpty()) {
            TvdxSignatureErrorDialog dialog;
            dialog.Setup(signature, buttons);
            dialog.show();
            QApplication::processEvents();
            if (const QString why = vdSaveImageFile(dialog.grab().toImage(), grabTo); !why.isEmpty()) {
                std::fprintf(stderr, "vd-pdfdialog: cannot write %s: %s\n", qPrintable(grabTo), qPrintable(why));
                return 1;
            }
            return 0;
        }
        const int r = ShowSignatureErrorDialog(signature, buttons);
        std::printf("%s\n", r == mrOk ? "OK" : r == mrIgnore ? "Ignore" : "Cancel");
        return 0;
    }

    TvdxPDFExport pdf(nullptr, true);
    try {
        if (!standard.isEmpty())
            pdf.SetPDFStandard(PDFStandardFromStr(standard));
    } catch (const std::exception &) {
        std::fprintf(stderr, "vd-pdfdialog: unknown standard \"%s\"\n", qPrintable(standard));
        return 2;
    }
    if (!grabTo.isEmpty()) {
        std::unique_ptr<TvdxBaseExportDialog> dialog(pdf.ExportDialogClass()(nullptr));
        dialog->InitControlsFromFilter(&pdf);
        dialog->PageControl1->setCurrentIndex(int(tab));
        dialog->show();
        QApplication::processEvents();
        if (const QString why = vdSaveImageFile(dialog->grab().toImage(), grabTo); !why.isEmpty()) {
            std::fprintf(stderr, "vd-pdfdialog: cannot write %s: %s\n", qPrintable(grabTo), qPrintable(why));
            return 1;
        }
        return 0;
    }
    if (pdf.ShowModal() != mrOk)
        return 1;
    std::printf("PDFStandard=%s\nPDFVersion=%s\nEmbeddedFonts=%d\nCompressed=%d\nTitle=%s\n",
                qPrintable(PDFStandardText(pdf.PDFStandard())), qPrintable(PDFVersionText(pdf.PDFVersion())),
                int(pdf.EmbeddedFonts()), int(pdf.Compressed()), qPrintable(pdf.Title()));
    return 0;
}
