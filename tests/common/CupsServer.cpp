/*
 * Runs a private cupsd for tests, in a temporary folder and on a loopback port, with printers
 * played by threads of this process. Start prepares folders, ports and configuration, launches the
 * server and points this process at it; queues can be added only after that, through the CUPS
 * command line tools. Jobs leave cupsd as socket connections, and the device threads store the
 * bytes of each in lists guarded by one mutex. Stop ends the server, joins the threads and
 * restores the environment.
 */
#include "CupsServer.h"
#include "platform/CupsPrinterBackend.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#ifdef VD_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace vdtest {

namespace {

// Opens a listening socket on loopback. The address asks for port 0, so the kernel picks a free
// one and getsockname reads it back. Returns -1 on failure and leaves port alone. SOCK_CLOEXEC
// keeps cupsd and the tools started later from inheriting the socket and holding its port.
int listenLoopback(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

bool canConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Searches only the listed folders and not PATH, which for an ordinary user often lacks the sbin
// folders. The result is empty if the tool is in none of them.
QString findTool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/usr/local/sbin"});
}

QString cupsConfig(const char *what)
{
    QProcess p;
    p.start(findTool("cups-config"), {QString::fromLatin1(what)});
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace

// State shared by the calling thread and the device threads. The mutex guards the three lists of
// received bytes; stop and busy are atomic because the threads poll them without it. closeAfter is
// a plain value and so has to be set before its thread starts.
struct CupsServer::Impl {
    QTemporaryDir dir;
    QProcess cupsd;
    int listenFd = -1;
    std::thread listener;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    QList<QByteArray> received;
    // The device that hangs up early.
    int closingFd = -1;
    int closeAfter = 0;
    int closingPort = 0;
    std::thread closing;
    QList<QByteArray> closingReceived;
    // A port held without listening: a device that refuses every connection.
    int deadFd = -1;
    int deadPort = 0;
    // The device that holds its jobs while busy.
    int busyFd = -1;
    int busyPort = 0;
    std::atomic<bool> busy{true};
    std::thread busyDevice;
    QList<QByteArray> busyReceived;
    QByteArray oldServerEnv;
    bool hadServerEnv = false;

    // Takes each connection to fd whole, once the device is not held, into received.
    void listen(int fd, QList<QByteArray> &into, const std::atomic<bool> *held = nullptr)
    {
        // Serves one connection at a time. The short poll timeout lets the loop notice stop even
        // if nobody connects, which the join in Stop relies on.
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            // A held device has accepted the connection but reads nothing yet. Checking stop as
            // well lets a device that is still busy shut down.
            while (held && *held && !stop)
                QThread::msleep(20);
            QByteArray bytes;
            char buf[8192];
            for (;;) {
                pollfd q{c, POLLIN, 0};
                const int r = ::poll(&q, 1, 200);
                if (stop)
                    break;
                // A timeout is not the end of a job: the sender may pause, so only the end of the
                // stream, a read error or stop ends the loop.
                if (r <= 0)
                    continue;
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                bytes.append(buf, n);
            }
            ::close(c);
            std::lock_guard<std::mutex> lock(mutex);
            // A connection closed without data adds an empty entry, so the list counts
            // connections.
            into << bytes;
            cv.notify_all();
        }
    }

    // Plays a printer that breaks off: it takes at most closeAfter bytes, resets the connection
    // and records what it had read. With closeAfter 0 it resets at once and records an empty
    // entry.
    void hangUpEarly()
    {
        while (!stop) {
            pollfd p{closingFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int c = ::accept4(closingFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            QByteArray bytes;
            char buf[512];
            while (!stop && bytes.size() < closeAfter) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 200) <= 0)
                    continue;
                // The size is capped so that the total cannot pass closeAfter: for 1000, full
                // reads take 512 and then 488 bytes.
                const ssize_t n = ::read(c, buf, size_t(std::min<qsizetype>(qsizetype(sizeof buf), closeAfter - bytes.size())));
                if (n <= 0)
                    break;
                bytes.append(buf, n);
            }
            // A reset rather than an orderly close, as a printer that fails.
            linger l{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(c);
            std::lock_guard<std::mutex> lock(mutex);
            closingReceived << bytes;
            cv.notify_all();
        }
    }
};

// Gives the tests one common server with two page queues, b-Printer being the default. The set-up
// runs once, on first use, and callers on other threads wait for it. A failed start is not tried
// again; the reason stays in m_skip.
CupsServer &CupsServer::Shared()
{
    static CupsServer server;
    static std::once_flag once;
    std::call_once(once, [] {
        if (server.Start()) {
            // Page printers with a driver (a PPD that passes PDF on unchanged):
            // a queue without one takes raw data only, which no page job is.
            const QString pagePrinter = dataPath(QStringLiteral("preview/page-printer.ppd"));
            if (!server.AddPpdQueue("A-Printer", pagePrinter) || !server.AddPpdQueue("b-Printer", pagePrinter, true)) {
                server.m_skip = "could not add the test queues: " + server.m_skip;
                server.m_ok = false;
            } else {
                // A loaded machine can answer the first listing before the
                // queues show: tests start once both are listed.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
                CupsPrinterBackend cups;
                while (cups.Printers().size() < 2 && std::chrono::steady_clock::now() < deadline)
                    QThread::msleep(100);
            }
        }
    });
    return server;
}

CupsServer::CupsServer(const QByteArray &extraConfig) : d(std::make_unique<Impl>()), m_extraConfig(extraConfig) {}

// Stop has to run before the members go, since destroying a thread that is still joinable ends the
// process.
CupsServer::~CupsServer()
{
    Stop();
}

QString CupsServer::Server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

// The order matters: the folders exist before the configuration names them, the listener runs
// before a job can be sent, and the process is pointed at the server only once that answers. Each
// false return here leaves its reason in m_skip.
bool CupsServer::Start()
{
#ifndef VD_HAVE_CUPS
    m_skip = "built without libcups";
    return false;
#else
    const QString cupsd = findTool("cupsd");
    if (cupsd.isEmpty() || findTool("lpadmin").isEmpty() || findTool("cups-config").isEmpty()) {
        m_skip = "cupsd, lpadmin or cups-config not installed (packages cups, cups-bsd, libcups2-dev)";
        return false;
    }
    if (!d->dir.isValid()) {
        m_skip = "no temporary folder";
        return false;
    }
    const QString root = d->dir.path();
    for (const char *sub : {"spool", "spool/tmp", "cache", "state", "tmp", "log", "home"})
        QDir(root).mkpath(QString::fromLatin1(sub));

    // A free port for the server: taken, then released for cupsd to bind.
    int probe = listenLoopback(m_port);
    if (probe < 0) {
        m_skip = "no loopback port";
        return false;
    }
    ::close(probe);
    d->listenFd = listenLoopback(m_listenPort);
    if (d->listenFd < 0) {
        m_skip = "no loopback port for the listener";
        return false;
    }

    // No operation asks for a login, so the tools can add queues as the user who runs the tests.
    // Finished jobs and their files are kept, because Jobs, JobTitles and JobDocument read them
    // back.
    const QByteArray conf = QStringLiteral(
        "Listen 127.0.0.1:%1\n"
        "WebInterface No\nBrowsing Off\nDefaultAuthType None\nLogLevel warn\n"
        "PreserveJobHistory Yes\nPreserveJobFiles Yes\nMaxJobs 0\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n")
                               .arg(m_port).toUtf8()
                           + m_extraConfig;
    // What the server writes goes below the temporary folder, while its programs and data files
    // come from the installed CUPS, as told by cups-config.
    const QByteArray files = QStringLiteral(
        "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
        "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
        "ServerBin %2\nDataDir %3\nFileDevice Yes\n")
                                .arg(root, cupsConfig("--serverbin"), cupsConfig("--datadir"))
                                .toUtf8();
    QFile c(root + "/cupsd.conf"), f(root + "/cups-files.conf");
    if (!c.open(QIODevice::WriteOnly) || c.write(conf) != conf.size() || !f.open(QIODevice::WriteOnly)
        || f.write(files) != files.size()) {
        m_skip = "cannot write the server configuration";
        return false;
    }
    c.close();
    f.close();

    // cupsd, when started by root, runs its back ends as "lp": the folder
    // must be theirs to write. As an ordinary user everything runs as us.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // The change of owner comes after the folders and both files have been made, so that it covers
    // them. Without an lp account it is skipped.
    if (::geteuid() == 0) {
        if (const passwd *lp = ::getpwnam("lp")) {
            QProcess chown;
            chown.start(QStandardPaths::findExecutable("chown"),
                        {"-R", QStringLiteral("%1:%2").arg(lp->pw_uid).arg(lp->pw_gid), root});
            chown.waitForFinished(vdtest::kEventDeadlineMs);
        }
    }

    // Cleared before the thread starts; after an earlier Stop the listener would otherwise see the
    // flag and leave at once.
    d->stop = false;
    d->listener = std::thread([this] { d->listen(d->listenFd, d->received); });

    d->cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes takes its server with it.
    d->cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    d->cupsd.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    if (!d->cupsd.waitForStarted(vdtest::kEventDeadlineMs)) {
        m_skip = "cupsd did not start";
        Stop();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventDeadlineMs);
    // A started process does not accept connections yet, so the port is tried until it answers. A
    // server that has died ends the wait early, and its output and error log go into the reason.
    while (!canConnect(m_port)) {
        if (d->cupsd.state() != QProcess::Running || std::chrono::steady_clock::now() > deadline) {
            QFile log(root + "/log/error_log");
            log.open(QIODevice::ReadOnly);
            m_skip = "cupsd did not come up: " + QString::fromLocal8Bit(d->cupsd.readAll() + log.readAll());
            Stop();
            return false;
        }
        QThread::msleep(50);
    }

    // Saved for Stop, with a flag that tells an unset variable from an empty one. The variable
    // also reaches the tools run as child processes, which find the server through it.
    d->hadServerEnv = qEnvironmentVariableIsSet("CUPS_SERVER");
    d->oldServerEnv = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", Server().toUtf8());
    vdCupsSetServer(Server());
    m_ok = true;
    return true;
#endif
}

// Can be called twice or after a start that failed halfway, as each step checks what there is to
// undo. The server goes first, so its connections close. The threads are joined before their
// sockets are closed, since a descriptor closed under a polling thread could be reused for
// something else.
void CupsServer::Stop()
{
    if (d->cupsd.state() != QProcess::NotRunning) {
        d->cupsd.terminate();
        if (!d->cupsd.waitForFinished(10000)) {
            d->cupsd.kill();
            d->cupsd.waitForFinished(5000);
        }
    }
    d->stop = true;
    if (d->listener.joinable())
        d->listener.join();
    if (d->closing.joinable())
        d->closing.join();
    if (d->busyDevice.joinable())
        d->busyDevice.join();
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    d->listenFd = -1;
    if (d->closingFd >= 0)
        ::close(d->closingFd);
    d->closingFd = -1;
    if (d->deadFd >= 0)
        ::close(d->deadFd);
    d->deadFd = -1;
    if (d->busyFd >= 0)
        ::close(d->busyFd);
    d->busyFd = -1;
    if (m_ok) {
        if (d->hadServerEnv)
            qputenv("CUPS_SERVER", d->oldServerEnv);
        else
            qunsetenv("CUPS_SERVER");
        vdCupsSetServer(QString());
    }
    m_ok = false;
}

bool CupsServer::AddRawQueue(const QString &name, bool makeDefault)
{
    return addQueue(name, m_listenPort, makeDefault);
}

bool CupsServer::AddClosingQueue(const QString &name, int closeAfter)
{
    if (!m_ok)
        return false;
    // One device serves all closing queues. The first call makes it, and the closeAfter of that
    // call holds for later queues as well.
    if (d->closingFd < 0) {
        int port = 0;
        d->closingFd = listenLoopback(port);
        if (d->closingFd < 0)
            return false;
        d->closeAfter = closeAfter;
        d->closing = std::thread([this] { d->hangUpEarly(); });
        d->closingPort = port;
    }
    return addQueue(name, d->closingPort, false);
}

bool CupsServer::AddUnreachableQueue(const QString &name)
{
    if (!m_ok)
        return false;
    // The socket is bound but never listens, so connections are refused. Keeping it open holds the
    // port, which another program could otherwise take and answer on.
    if (d->deadFd < 0) {
        d->deadFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (d->deadFd < 0 || ::bind(d->deadFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::getsockname(d->deadFd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        d->deadPort = ntohs(a.sin_port);
    }
    return addQueue(name, d->deadPort, false);
}

bool CupsServer::AddBusyQueue(const QString &name)
{
    if (!m_ok)
        return false;
    if (d->busyFd < 0) {
        d->busyFd = listenLoopback(d->busyPort);
        if (d->busyFd < 0)
            return false;
        d->busyDevice = std::thread([this] { d->listen(d->busyFd, d->busyReceived, &d->busy); });
    }
    return addQueue(name, d->busyPort, false);
}

// A held device looks at the flag every 20 ms. Setting it to true again affects the next
// connection, not one whose reading has begun.
void CupsServer::SetBusy(bool busy)
{
    d->busy = busy;
}

QList<QByteArray> CupsServer::ReceivedByBusy() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->busyReceived;
}

// Adding the first member creates the class. A new class neither prints nor accepts jobs by
// itself, hence the two commands after that. The first failing command ends the sequence, and what
// was done before it stays.
bool CupsServer::AddClass(const QString &name, const QStringList &members)
{
    if (!m_ok)
        return false;
    QList<QPair<QString, QStringList>> steps;
    for (const QString &m : members)
        steps.append({"lpadmin", {"-p", m, "-c", name}});
    steps.append({"cupsenable", {name}});
    steps.append({"cupsaccept", {name}});
    for (const auto &[tool, args] : steps) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(findTool(tool), args);
        if (!p.waitForFinished(vdtest::kEventDeadlineMs) || p.exitCode() != 0) {
            m_skip = tool + ": " + QString::fromLocal8Bit(p.readAll());
            return false;
        }
    }
    return true;
}

bool CupsServer::RemoveQueue(const QString &name)
{
    if (!m_ok)
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(findTool("lpadmin"), {"-x", name});
    if (!p.waitForFinished(vdtest::kEventDeadlineMs) || p.exitCode() != 0) {
        m_skip = "lpadmin: " + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// Sets defaults on the server, where they hold for every client, while SetUserOptions sets them
// for one user's home folder.
bool CupsServer::SetQueueOptions(const QString &name, const QStringList &options)
{
    if (!m_ok)
        return false;
    QStringList args{"-p", name};
    for (const QString &o : options)
        args << "-o" << o;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(findTool("lpadmin"), args);
    if (!p.waitForFinished(vdtest::kEventDeadlineMs) || p.exitCode() != 0) {
        m_skip = "lpadmin: " + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

QList<QByteArray> CupsServer::ReceivedByClosing() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->closingReceived;
}

bool CupsServer::AddPpdQueue(const QString &name, const QString &ppdPath, bool makeDefault)
{
    return addQueue(name, m_listenPort, makeDefault, ppdPath);
}

QString CupsServer::ClientHome() const
{
    return d->dir.filePath("home");
}

bool CupsServer::SetUserOptions(const QString &dest, const QStringList &options)
{
    if (!m_ok)
        return false;
    QStringList args{"-p", dest};
    for (const QString &o : options)
        args << "-o" << o;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Only the child gets the other home folder. The rest of the environment is passed on,
    // including CUPS_SERVER, which leads the tool to this server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", ClientHome());
    p.setProcessEnvironment(env);
    p.start(findTool("lpoptions"), args);
    if (!p.waitForFinished(vdtest::kEventDeadlineMs) || p.exitCode() != 0) {
        m_skip = "lpoptions: " + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// Runs f as a client whose home is ClientHome. libcups keeps its client settings per thread, so a
// new thread starts without those of the caller. HOME changes for the whole process until f
// returns, so other threads must not depend on it meanwhile, and an exception leaving f would end
// the process.
void CupsServer::AsUser(const std::function<void()> &f) const
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", ClientHome().toLocal8Bit());
    std::thread t(f);
    t.join();
    qputenv("HOME", home);
}

// The different kinds of queue are all made here and differ in port and driver. -E after -p
// enables the queue and lets it accept jobs; before -p it would ask for encryption instead.
// Without a PPD the queue is raw.
bool CupsServer::addQueue(const QString &name, int port, bool makeDefault, const QString &ppd)
{
    if (!m_ok)
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{"-p", name, "-E", "-v", QStringLiteral("socket://127.0.0.1:%1").arg(port)};
    args << (ppd.isEmpty() ? QStringList{"-m", "raw"} : QStringList{"-P", ppd});
    p.start(findTool("lpadmin"), args);
    if (!p.waitForFinished(vdtest::kEventDeadlineMs) || p.exitCode() != 0) {
        m_skip = "lpadmin: " + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    if (makeDefault) {
        p.start(findTool("lpadmin"), {"-d", name});
        if (!p.waitForFinished(vdtest::kEventDeadlineMs) || p.exitCode() != 0)
            return false;
    }
    return true;
}

QList<QByteArray> CupsServer::Received() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->received;
}

// True once the list holds count connections, at once if it already does, and false after
// timeoutMs. The devices share one condition variable, so the count is checked again on each
// wake-up.
bool CupsServer::WaitForReceived(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d->received.size() >= count; });
}

// A connection still being read is stored after the clear, so call this once the earlier jobs have
// arrived.
void CupsServer::ClearReceived()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->received.clear();
}

QStringList CupsServer::JobTitles() const
{
    QStringList titles;
#ifdef VD_HAVE_CUPS
    cups_job_t *jobs = nullptr;
    // Asks for the jobs of all users, finished ones included. An error gives -1, so the loop does
    // not run and the list stays empty.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i)
        titles << QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(n, jobs);
#endif
    return titles;
}

// Lists the jobs first and then asks for the attributes of each, since the list does not carry the
// print options. If the second request fails, the job still appears with its id, title and state.
QList<CupsServer::JobInfo> CupsServer::Jobs() const
{
    QList<JobInfo> list;
#ifdef VD_HAVE_CUPS
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i) {
        JobInfo info;
        info.id = jobs[i].id;
        info.title = QString::fromUtf8(jobs[i].title);
        info.state = int(jobs[i].state);
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(info.id).toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        static const char *const wanted[] = {"copies", "sides", "media", "media-source", "printer-resolution",
                                             "print-quality", "multiple-document-handling", "job-printer-uri"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                      nullptr, wanted);
        // cupsDoRequest frees the request itself, so only the response is left to delete.
        if (ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
            auto text = [&](const char *name) {
                // IPP_TAG_ZERO accepts any value type, as media may come as a keyword or a name. A
                // missing attribute gives an empty string.
                ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
                return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
            };
            if (ipp_attribute_t *a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
                info.copies = ippGetInteger(a, 0);
            info.sides = text("sides");
            info.media = text("media");
            info.mediaSource = text("media-source");
            info.copiesHandling = text("multiple-document-handling");
            info.printer = text("job-printer-uri").section(QLatin1Char('/'), -1);
            if (ipp_attribute_t *a = ippFindAttribute(response, "printer-resolution", IPP_TAG_RESOLUTION)) {
                int y = 0;
                ipp_res_t units = IPP_RES_PER_INCH;
                const int x = ippGetResolution(a, 0, &y, &units);
                // Equal values are written once: 600 by 600 gives 600dpi, 600 by 1200 gives
                // 600x1200dpi.
                info.resolution = x == y ? QStringLiteral("%1dpi").arg(x) : QStringLiteral("%1x%2dpi").arg(x).arg(y);
            }
            if (ipp_attribute_t *a = ippFindAttribute(response, "print-quality", IPP_TAG_ENUM))
                info.quality = ippGetInteger(a, 0);
            ippDelete(response);
        }
        list << info;
    }
    cupsFreeJobs(n, jobs);
    std::sort(list.begin(), list.end(), [](const JobInfo &a, const JobInfo &b) { return a.id < b.id; });
#endif
    return list;
}

// Reads the first document of a job from the spool folder, where job 7 is d00007-001. This works
// after printing because the configuration keeps job files; a file that cannot be opened gives an
// empty array.
QByteArray CupsServer::JobDocument(int id) const
{
    QFile f(d->dir.filePath(QStringLiteral("spool/d%1-001").arg(id, 5, 10, QLatin1Char('0'))));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vdtest
