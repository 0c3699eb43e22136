/*
 * Runs a private PostgreSQL server for tests in a temporary folder that holds its password file,
 * data, log and socket. Start finds the binaries, creates the data with initdb and starts the
 * server; Stop shuts it down but leaves the folder, so Restart can bring the same data up on the
 * same port. The tools go through run, which switches user when the caller is root. When Start
 * fails, m_skip holds the reason.
 */
#include "common/PostgresServer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace {

// Changes the owner of the folder itself, then of its entries, hidden ones included, and gives up
// at the first failure. Links to directories are not descended into, so the walk cannot loop
// through them.
bool chownTree(const QString &path, uid_t uid, gid_t gid)
{
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &e : entries) {
        if (e.isDir() && !e.isSymLink()) {
            if (!chownTree(e.filePath(), uid, gid))
                return false;
        } else if (::chown(QFile::encodeName(e.filePath()).constData(), uid, gid) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

PostgresServer::~PostgresServer()
{
    // The server must be down before the members are destroyed, because m_dir removes the data
    // folder with it.
    Stop();
}

QString PostgresServer::LogText() const
{
    if (!m_dir)
        return QString();
    QFile f(m_dir->filePath(QStringLiteral("log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Succeeds only when the tool exits normally with code 0 within the time limit. m_bin and m_dir
// must be set before the call. The output merges both channels, so error messages end up in it
// too.
bool PostgresServer::run(const QString &tool, const QStringList &args, int timeoutMs, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir->path());
    const QString program = m_bin + QLatin1Char('/') + tool;
    // PostgreSQL refuses to run its server as root, so root starts the tools as the postgres user.
    if (::geteuid() == 0) {
        p.setProgram(QStringLiteral("runuser"));
        p.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
    } else {
        p.setProgram(program);
        p.setArguments(args);
    }
    p.start();
    const bool done = p.waitForFinished(timeoutMs);
    if (!done)
        p.kill(), p.waitForFinished(2000);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PostgresServer::Start()
{
    if (m_running)
        return true;
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (!config.waitForFinished(vdtest::kEventDeadlineMs) || config.exitCode() != 0) {
        m_skip = QStringLiteral("PostgreSQL is not installed (pg_config not found)");
        return false;
    }
    m_bin = QString::fromUtf8(config.readAllStandardOutput()).trimmed();
    for (const char *tool : {"initdb", "pg_ctl", "postgres"})
        if (!QFileInfo(m_bin + QLatin1Char('/') + QLatin1String(tool)).isExecutable()) {
            m_skip = QStringLiteral("PostgreSQL server binaries not found in %1").arg(m_bin);
            return false;
        }
    if (::geteuid() == 0 && (!::getpwnam("postgres") || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())) {
        m_skip = QStringLiteral("running as root without a postgres user or runuser");
        return false;
    }
    // When called after Stop, this replaces the old folder and its data, which Restart would have
    // kept.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vd-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        m_skip = QStringLiteral("no temporary folder");
        return false;
    }
    const QString pw = m_dir->filePath(QStringLiteral("pw"));
    {
        // The block closes the file, so the password is written out before initdb reads it.
        QFile f(pw);
        if (!f.open(QIODevice::WriteOnly) || f.write(Password().toUtf8() + '\n') < 0) {
            m_skip = QStringLiteral("cannot write the password file");
            return false;
        }
    }
    // The folder and password file were made by root, but initdb runs as the postgres user and
    // must read the one and write in the other.
    if (::geteuid() == 0) {
        const passwd *pg = ::getpwnam("postgres");
        if (!chownTree(m_dir->path(), pg->pw_uid, pg->pw_gid)) {
            m_skip = QStringLiteral("cannot hand the temporary folder to the postgres user");
            return false;
        }
    }
    QString out;
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-A"),
              QStringLiteral("scram-sha-256"), QStringLiteral("-U"), User(), QStringLiteral("--pwfile=") + pw,
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             120000, &out)) {
        m_skip = QStringLiteral("initdb failed: ") + out.right(500);
        return false;
    }
    // A port found free can be taken by another process before the server binds it, so each
    // attempt asks for a new one.
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
        m_port = vdtest::freeLoopbackPort();
        m_running = startServer(out);
    }
    if (!m_running)
        m_skip = QStringLiteral("pg_ctl start failed: ") + out.right(300) + LogText().right(500);
    return m_running;
}

bool PostgresServer::startServer(QString &out)
{
    // The socket goes into the temporary folder, as the default place may not be writable. With
    // fsync off a crash could damage the data, which is acceptable for a throwaway server.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                .arg(m_port)
                                .arg(m_dir->path());
    // pg_ctl itself waits up to 60 seconds, so the limit of 90 lets it report a failure before run
    // would kill it.
    return run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-l"),
                m_dir->filePath(QStringLiteral("log")), QStringLiteral("-o"), options, QStringLiteral("-w"),
                QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
               90000, &out);
}

bool PostgresServer::Restart()
{
    if (m_running)
        return true;
    // Without a folder and a port from an earlier Start there is no server to bring back.
    if (!m_dir || m_port == 0)
        return false;
    QString out;
    m_running = startServer(out);
    if (!m_running)
        m_skip = QStringLiteral("pg_ctl start failed: ") + out.right(300) + LogText().right(500);
    return m_running;
}

void PostgresServer::Stop()
{
    if (!m_running)
        return;
    // Fast mode disconnects the clients still there instead of waiting for them to leave.
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        60000);
    m_running = false;
}
