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

int main(int argc, char **argv)
{
    QString grabTo, dialog, file;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--grab" && i + 1 < argc)
            grabTo = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--dialog" && i + 1 < argc)
            dialog = QString::fromLocal8Bit(argv[++i]).toLower();
        else if (!a.startsWith("--"))
            file = QString::fromLocal8Bit(a);
        else {
            std::fprintf(stderr, "vd-periphery: unknown option %s\n", a.constData());
            return 2;
        }
    }
    if (dialog.isEmpty()) {
        std::fprintf(stderr, "usage: vd-periphery --dialog about [FILE.vd3] [--grab OUT.png]\n");
        return 2;
    }
    if (!grabTo.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!grabTo.isEmpty())
        vdtool::StopOnSignalKeeping(grabTo);

    std::unique_ptr<QDialog> window;
    if (dialog == QLatin1String("about"))
        window = std::make_unique<TvdxAboutForm>();
    else if (auto sample = vdxCreateEditorDialogSample(dialog, file))
        window = std::move(sample);
    else if (auto d = vdPeripheryDesignerDialog(dialog, file))
        window = std::move(d);
    else {
        std::fprintf(stderr, "vd-periphery: unknown dialog \"%s\" (about)\n", qPrintable(dialog));
        return 2;
    }
    if (grabTo.isEmpty())
        return window->exec() == QDialog::Accepted ? 0 : 1;
    window->show();
    QApplication::processEvents();
    if (const QString why = vdSaveImageFile(window->grab().toImage(), grabTo); !why.isEmpty()) {
        std::fprintf(stderr, "vd-periphery: cannot write %s: %s\n", qPrintable(grabTo), qPrintable(why));
        return 1;
    }
    return 0;
}
