/*
 * Names the kind of a path from its stat mode, testing for a regular file first.
 */
#include "report/vdxFileKind.h"

#include <QFile>
#include <sys/stat.h>

QString vdxNotRegularFileKind(const QString &path)
{
    struct stat st {};
    // Any stat failure answers empty too, so an empty result does not prove that a file exists.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}
