// The demo application: one main window over the reporting library.
#include "app/startup/vdObjectKinds.h"
#include "app/uZPLMain.h"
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
    QApplication::setOrganizationName(QStringLiteral("Quennet"));
    QApplication::setApplicationName(QStringLiteral("Vendari"));
    vdRegisterObjectKinds();
    TfrmZPL window;
    window.show();
    return app.exec();
}
