/*
 * Each helper reports trouble through its return value, if at all: an empty array, false or 0,
 * never an exception of its own. An empty result from readFile can therefore mean an empty file as
 * well as one that would not open. Folder listing and removal call POSIX directly, so names stay
 * raw bytes from readdir to unlink.
 */
#include "TestSupport.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vdtest {

QString dataPath(const QString &relative)
{
    return QDir(QStringLiteral(VD_TEST_DATA_DIR)).filePath(relative);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray withoutSaveTime(const QByteArray &xml)
{
    // The pattern takes the space before the attribute too, so removing it leaves the same text as
    // if the attribute had never been written.
    static const QRegularExpression lastChange(QStringLiteral(" ReportOptions\\.LastChange=\"[^\"]*\""));
    return QString::fromUtf8(xml).remove(lastChange).toUtf8();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

std::string caseName(const QString &words)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
    return QString(words).replace(other, QStringLiteral("_")).toStdString();
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back which one it chose.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/vdtest-XXXXXX")) {}

bool runSqlite(const QString &file, const QByteArray &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file});
    if (!p.waitForStarted(vdtest::kEventDeadlineMs))
        return false;
    p.write(script);
    // End of input makes the shell exit after the script; with the channel open it would wait for
    // more until the deadline.
    p.closeWriteChannel();
    return p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0;
}

QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names << QByteArray(e->d_name);
        ::closedir(d);
    }
    // readdir promises no order, so sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void removeFolder(const QByteArray &folder)
{
    // The names are collected before the first unlink, so the folder does not change while it is
    // being read. A subfolder is not unlinked, and rmdir then leaves the folder in place.
    for (const QByteArray &name : namesIn(folder))
        ::unlink((folder + '/' + name).constData());
    ::rmdir(folder.constData());
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        // One last look after the deadline counts a condition that came true meanwhile. The
        // condition can run several times per round, so it must bear repeating.
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done())
            QThread::msleep(2); // leaves the core to the workers being waited for
    }
    return true;
}

} // namespace vdtest
