#include "platform/QtStartup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder that is ours alone: made when missing, its mode tightened when it is
// ours; anything else (another user's, a link, a file) is left to Qt.
bool privateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

bool vdPrepareQtStartup(bool showsWindows)
{
    bool usable = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!showsWindows)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else
            usable = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray folder =
            QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::geteuid()));
        if (privateFolder(folder))
            qputenv("XDG_RUNTIME_DIR", folder);
    }
    return usable;
}

QString vdNoDisplayMessage(const QString &program)
{
    return QStringLiteral("%1: no display to show windows on (DISPLAY is not set); "
                          "set QT_QPA_PLATFORM=offscreen to run without one")
        .arg(program);
}
