// vd-pdfdialog [--standard NAME] [--tab N] [--grab OUT.png]
// Shows the PDF export's options dialog for a fresh export (its standard set
// to NAME, "PDF/A-2b" for example) and prints the export's settings after OK.
// --grab renders tab N offscreen to a PNG and exits.
#include "export/pdf/dialogs/vdxExportPDFDialog.h"
#include "export/pdf/vdxExportPDF.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QTabWidget>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QString grabTo, standard;
    int tab = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--grab")
            grabTo = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--standard")
            standard = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--tab")
            tab = QByteArray(argv[++i]).toInt();
    }
    if (!grabTo.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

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
        dialog->PageControl1->setCurrentIndex(tab);
        dialog->show();
        QApplication::processEvents();
        if (!dialog->grab().save(grabTo)) {
            std::fprintf(stderr, "vd-pdfdialog: cannot write %s\n", qPrintable(grabTo));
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
