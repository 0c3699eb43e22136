#include "TestSupport.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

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

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/vdtest-XXXXXX")) {}

bool runSqlite(const QString &file, const QByteArray &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file});
    if (!p.waitForStarted(vdtest::kEventDeadlineMs))
        return false;
    p.write(script);
    p.closeWriteChannel();
    return p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done())
            QThread::msleep(2); // leaves the core to the workers being waited for
    }
    return true;
}

} // namespace vdtest
