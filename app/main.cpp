// The demo application: one main window over the reporting library.
#include "app/startup/vdObjectKinds.h"
#include "app/uZPLMain.h"
#include "platform/Interrupt.h"
#include "platform/QtStartup.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] = "usage: vendari\n"
                      "  the label-printing demo's window: pick a report template (.vd3) or a prepared\n"
                      "  report (.vp3), design it, show it, print it as ZPL to a printer or export it\n"
                      "  to PDF; its settings are kept in config.ini\n";

// --help or -h: the usage on standard output, exit code 0; 1, with the cause
// on standard error, when it did not arrive (a full disk, a closed pipe).
int printUsage()
{
    errno = 0;
    const bool written = std::fputs(kUsage, stdout) >= 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int cause = errno;
    if (written && flushed && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "vendari: cannot write to standard output: %s\n",
                 cause ? std::strerror(cause) : "a write failed");
    return 1;
}

// An argument the program does not take: the cause and the usage on
// standard error, exit code 2, as the tools answer one.
int refuse(const char *argument)
{
    std::fprintf(stderr, "vendari: unknown argument %s\n%s", argument, kUsage);
    std::fflush(stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Ctrl+C or SIGTERM ends the program within a second, from its first
    // moment on, a report script that loops included: the scripts and long
    // runs read the note, and what reads none is ended after a grace.
    vdInstallInterruptHandler();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return printUsage();
    // It opens no file given here and has no other option: a template is
    // picked in its window.
    if (argc > 1)
        return refuse(argv[1]);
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
