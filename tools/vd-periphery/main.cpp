// vd-periphery --dialog NAME [FILE.vd3] [--grab OUT.png]
// Opens one of the designer's small standalone dialogs. NAME: about, hyperlink,
// picture, signature, taborder, regeditors, find, options, newitem, wizard,
// dmpwizard, connections.
// --grab renders it offscreen to a PNG and exits.
#include "ToolCli.h"
#include "DesignerDialogs.h"
#include "designer/periphery/about/vdxAboutForm.h"
#include "designer/periphery/samples/vdxEditorDialogSamples.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <memory>

namespace {

const char kUsage[] =
    "usage: vd-periphery --dialog NAME [FILE.vd3] [--grab OUT.png]\n"
    "  opens one of the designer's small dialogs; NAME: about, hyperlink, picture, signature, taborder,\n"
    "  regeditors, find, options, newitem, wizard, dmpwizard, connections; --grab draws it offscreen\n"
    "  into a PNG and exits\n";

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-periphery", kUsage, argc, argv); rc >= 0)
        return rc;
    QString grabTo, dialog, file;
    // The dialog name is put in lower case, so About opens about. A --grab or --dialog in last
    // place has no value, fails its own test and ends as an unknown option.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (QString twice; a == "--grab" && i + 1 < argc) {
            if (!vdtool::TakeOneFile(QStringLiteral("--grab"), vdtool::Argument(argv[++i]), grabTo, twice))
                return vdtool::Usage(twice);
        } else if (a == "--dialog" && i + 1 < argc)
            dialog = vdtool::Argument(argv[++i]).toLower();
        else if (!a.startsWith("--"))
            file = vdtool::Argument(a);
        else
            return vdtool::Usage(QStringLiteral("unknown option ") + vdtool::Argument(a));
    }
    if (dialog.isEmpty())
        return vdtool::Usage(QStringLiteral("name a dialog with --dialog NAME"));
    // Nothing is read yet: a picture written over the file the dialog shows would leave neither.
    const QString role = dialog == QLatin1String("picture") ? QStringLiteral("picture") : QStringLiteral("template");
    // Has to come before the dialogs are created below, since creating one may already read the
    // file. A result below zero lets the run go on.
    if (const int rc = vdtool::RefuseOutputOverInput({grabTo}, {{role, file}}); rc >= 0)
        return rc;
    if (!grabTo.isEmpty())
        vdtool::StopOnSignalKeeping(grabTo);
    // The argument is true when the dialog is shown to the user and false when it is only grabbed.
    if (!vdtool::Init(grabTo.isEmpty()))
        return 1;
    QApplication app(argc, argv);

    // Declared after the application object, so the dialog is destroyed first; widgets must not
    // outlive QApplication.
    std::unique_ptr<QDialog> window;
    // The sources are tried in turn, and one that returns null passes the name on to the next. The
    // designer's dialogs come last because that call builds a report and a whole designer window
    // before it looks at the name.
    if (dialog == QLatin1String("about"))
        window = std::make_unique<TvdxAboutForm>();
    else if (auto sample = vdxCreateEditorDialogSample(dialog, file))
        window = std::move(sample);
    else if (auto d = vdPeripheryDesignerDialog(dialog, file))
        window = std::move(d);
    else {
        std::fprintf(stderr, "vd-periphery: unknown dialog \"%s\" (about)\n", qPrintable(dialog));
        // Exit code 2 keeps an unknown name apart from a dialog that was closed without being
        // accepted, which gives 1.
        return 2;
    }
    // Without --grab the dialog runs modally and its result becomes the exit code: 0 when
    // accepted, 1 otherwise.
    if (grabTo.isEmpty())
        return window->exec() == QDialog::Accepted ? 0 : 1;
    window->show();
    // Lets the pending layout and paint events run, since no event loop is started on this path.
    QApplication::processEvents();
    if (const QString why = vdSaveImageFile(window->grab().toImage(), grabTo); !why.isEmpty()) {
        // An empty text from vdSaveImageFile means success; otherwise it is the reason, and
        // CannotWrite supplies the exit code.
        return vdtool::CannotWrite(grabTo, why);
    }
    return 0;
}
