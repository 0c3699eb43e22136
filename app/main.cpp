// The demo application: one main window over the reporting library.
#include "app/startup/vdObjectKinds.h"
#include "app/uZPLMain.h"
#include "platform/Interrupt.h"
#include "platform/QtStartup.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (!vdPrepareQtStartup(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(vdNoDisplayMessage(QStringLiteral("vendari"))));
        return 1;
    }
    QApplication app(argc, argv);
    // Ctrl+C or SIGTERM ends the program within a second, a report script
    // that loops included: the scripts and long runs read the note, and
    // what reads none is ended after a grace.
    vdInstallInterruptHandler();
    QApplication::setOrganizationName(QStringLiteral("Quennet"));
    QApplication::setApplicationName(QStringLiteral("Vendari"));
    vdRegisterObjectKinds();
    TfrmZPL window;
    window.show();
    return app.exec();
}
