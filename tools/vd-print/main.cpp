// vd-print [--dialog print|properties] [--printer NAME] [--grab OUT.png]
// Shows the print dialog over the print system's printers, or the properties
// dialog of the current printer, and prints the settings chosen. --grab renders the dialog offscreen into a PNG and exits.
#include "ToolCli.h"
#include "core/vdxRes.h"
#include "platform/ImageFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrintDialog.h"
#include "preview/vdxPrinterPropertiesDlg.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <memory>

namespace {

// Serves both dialogs when --grab is given. The dialog is shown without exec, so nobody has to
// close it, and the return value is the exit code that main passes on.
int grab(QDialog &dialog, const QString &file)
{
    dialog.show();
    // No event loop runs here, so the pending show and layout events are delivered by hand before
    // the picture is taken.
    QApplication::processEvents();
    if (const QString why = vdSaveImageFile(dialog.grab().toImage(), file); !why.isEmpty())
        return vdtool::Fail(QStringLiteral("cannot write %1: %2").arg(file, why));
    return 0;
}

// Each setting goes out as one key=value line on standard output.
void say(const QString &line) { std::printf("%s\n", qPrintable(line)); }

} // namespace

int main(int argc, char **argv)
{
    static const char usage[] =
        "usage: vd-print [--dialog print|properties] [--printer NAME] [--grab OUT.png]\n"
        "  shows the print dialog (or the current printer's properties) over the print system's printers and\n"
        "  prints the settings chosen; --grab draws the dialog offscreen into a PNG and exits\n";
    // A result of 0 or more is an exit code to leave with; a negative one means carry on.
    if (const int rc = vdtool::Begin("vd-print", usage, argc, argv); rc >= 0)
        return rc;
    const vdtool::TWindowCommand command =
        vdtool::ReadWindowCommand(argc, argv, {QStringLiteral("--dialog"), QStringLiteral("--printer")});
    if (!vdtool::InitWindowTool(command))
        return 1;
    QApplication app(argc, argv);
    if (const int rc = vdtool::WindowCommandExit(command); rc >= 0)
        return rc;
    const QString which = command.values.value(QStringLiteral("--dialog"), QStringLiteral("print"));
    if (which != QLatin1String("print") && which != QLatin1String("properties"))
        return vdtool::Usage(QStringLiteral("unknown dialog ") + which);

    TvdxPrinters *printers = vdxGlobalPrinters();
    // The choice is made on the shared printer list before either dialog is built, so --printer
    // works for both of them.
    if (command.values.contains(QStringLiteral("--printer"))) {
        const QString name = command.values.value(QStringLiteral("--printer"));
        const int i = printers->IndexOf(name);
        if (i < 0)
            return vdtool::Fail(QStringLiteral("no printer named \"%1\"").arg(name));
        printers->SetPrinterIndex(i);
    }
    // Null when there is no current printer or it is of another class. Only the properties branch
    // needs it, and that branch checks for null first.
    auto *printer = dynamic_cast<TvdxPrinter *>(printers->Printer());

    if (which == QLatin1String("properties")) {
        if (!printer || !printer->Initialized())
            return vdtool::Fail(GetResStrByName(QStringLiteral("clNoPrinters")));
        const TvdxPrinterSettings shown = printer->Settings();
        TvdxPrinterPropertiesDialog dialog(printer->Name(), shown);
        if (!command.grabTo.isEmpty())
            return grab(dialog, command.grabTo);
        // Cancelling prints nothing and exits with 1, so a caller can tell it from accepted
        // settings.
        if (dialog.exec() != QDialog::Accepted)
            return 1;
        const TvdxPrinterSettings s = dialog.Settings();
        say(QStringLiteral("paper=%1").arg(s.paper));
        say(QStringLiteral("bin=%1").arg(s.bin));
        say(QStringLiteral("duplex=%1").arg(s.duplex));
        say(QStringLiteral("quality=%1").arg(s.quality));
        say(QStringLiteral("resolution=%1x%2").arg(s.resolution.x()).arg(s.resolution.y()));
        return vdtool::FinishOutput();
    }

    // An empty report that holds the print options. It is declared before the dialog that points
    // to it, so it is destroyed after it.
    TvdxReport report;
    TvdxPrintDialog dialog(nullptr, printers);
    dialog.AReport = &report;
    // Called by hand once AReport is set, and before both the grab and exec, so the two paths
    // start from the same state.
    dialog.FormShow();
    if (!command.grabTo.isEmpty())
        return grab(dialog, command.grabTo);
    // FormHide has the last word: the answer of exec is passed through it, and any result but mrOk
    // ends without printing settings.
    if (dialog.FormHide(dialog.exec() == QDialog::Accepted ? mrOk : mrCancel) != mrOk)
        return 1;
    TvdxPrintOptions *o = report.PrintOptions();
    // Asked for again, because the dialog works on this same list and the current printer may have
    // changed. With no printer, the two lines below are still printed, with empty values.
    TvdxCustomPrinter *chosen = printers->Printer();
    say(QStringLiteral("printer=%1").arg(chosen ? chosen->Name() : QString()));
    say(QStringLiteral("file=%1").arg(chosen ? chosen->FileName() : QString()));
    say(QStringLiteral("copies=%1").arg(o->Copies()));
    say(QStringLiteral("collate=%1").arg(o->Collate() ? 1 : 0));
    say(QStringLiteral("pages=%1").arg(o->PageNumbers()));
    say(QStringLiteral("duplex=%1").arg(int(dialog.ADuplexMode)));
    return vdtool::FinishOutput();
}
