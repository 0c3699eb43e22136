// vd-demo [--grab OUT.png] [--tab N]: the demo's main window over the samples
// the build puts in build/app/ (its database, its config.ini); --grab draws
// the window offscreen into a PNG, with tab N (0 Reports, 1 ZPL text) in
// front, and exits without saving anything.
#include "ToolCli.h"
#include "app/startup/vdObjectKinds.h"
#include "app/uZPLMain.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

const char kUsage[] = "usage: vd-demo [--grab OUT.png [--tab N]]\n"
                      "  shows the demo's main window over the samples of the build; --grab draws it\n"
                      "  offscreen into a PNG (tab N in front: 0 Reports, 1 ZPL text) and exits\n";

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-demo", kUsage, argc, argv); rc >= 0)
        return rc;
    const vdtool::TWindowCommand command = vdtool::ReadWindowCommand(argc, argv, {QStringLiteral("--tab")});
    if (!vdtool::InitWindowTool(command))
        return 1;
    QApplication app(argc, argv);
    if (const int rc = vdtool::WindowCommandExit(command); rc >= 0)
        return rc;
    bool tabOk = true;
    const int tab = command.values.value(QStringLiteral("--tab"), QStringLiteral("0")).toInt(&tabOk);
    if (!tabOk)
        return vdtool::Usage(QStringLiteral("--tab takes a tab number"));
    const QString grabTo = command.grabTo;
    QApplication::setOrganizationName(QStringLiteral("Quennet"));
    QApplication::setApplicationName(QStringLiteral("Vendari"));
    vdRegisterObjectKinds();

    // The samples beside the demo's executable; a grab reads and writes no
    // settings of the user's.
    const QString samples = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../app")).absolutePath();
    QTemporaryDir scratch;
    TZplSetup setup;
    setup.ExeFolder = samples;
    setup.DatabaseFile = samples + QStringLiteral("/products.sqlite");
    // Nothing is read yet: a picture written over the database would leave neither.
    if (const int rc = vdtool::RefuseOutputOverInput({grabTo}, {{QStringLiteral("database"), setup.DatabaseFile}});
        rc >= 0)
        return rc;
    if (!grabTo.isEmpty())
        setup.ConfigPath = scratch.filePath(QStringLiteral("config.ini"));
    TfrmZPL window(setup);
    window.show();
    if (grabTo.isEmpty())
        return app.exec();
    window.PageControl1->setCurrentIndex(tab);
    app.processEvents();
    if (const QString why = vdSaveImageFile(window.grab().toImage(), grabTo); !why.isEmpty())
        return vdtool::CannotWrite(grabTo, why);
    return 0;
}
