#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/Interrupt.h"
#include "platform/ReadFiles.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_faultLock;
TvdWriteFault g_fault;
bool g_faultActive = false;

// How much of `len` the injected fault lets through (all of it when none).
qint64 allowedByFault(qint64 len)
{
    QMutexLocker lock(&g_faultLock);
    if (!g_faultActive || g_fault.bytesLeft < 0)
        return len;
    const qint64 n = qMin(len, g_fault.bytesLeft);
    g_fault.bytesLeft -= n;
    return n;
}

bool commitFailsByFault()
{
    std::function<void()> before;
    {
        QMutexLocker lock(&g_faultLock);
        if (!g_faultActive)
            return false;
        if (g_fault.failCommit)
            return true;
        before = g_fault.beforeCommit;
    }
    if (before)
        before();
    return false;
}

QMutex g_observerLock;
std::function<void(const QString &)> g_inPlace;

void tellInPlace(const QString &fileName)
{
    std::function<void(const QString &)> observer;
    {
        QMutexLocker lock(&g_observerLock);
        observer = g_inPlace;
    }
    if (observer)
        observer(fileName);
}

} // namespace

void vdOnFileInPlace(std::function<void(const QString &fileName)> observer)
{
    QMutexLocker lock(&g_observerLock);
    g_inPlace = std::move(observer);
}

bool vdIsSpecialFile(const QString &fileName)
{
    if (fileName == QLatin1String("-"))
        return true;
    struct stat st {};
    if (::stat(vdFileNameBytes(fileName).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

TvdAtomicFile::TvdAtomicFile(const QString &fileName) : m_name(fileName) {}

// An uncommitted save leaves nothing.
TvdAtomicFile::~TvdAtomicFile() { discard(); }

namespace {
// Past a file size limit the system kills the process with SIGXFSZ unless it
// is ignored; ignored, the write fails with EFBIG, which the save reports like
// a full disk. A handler the program set itself stays.
void ignoreFileSizeSignal()
{
    static const bool once = [] {
        struct sigaction now {};
        if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)once;
}

// Why a save to name must not take place (it is a file a running job reads).
QString refusalOver(const QString &name)
{
    const QString refusal = vdRefusalOverReadFiles(name);
    vdNoteSaveRefused(refusal);
    return refusal;
}

// The file a rename onto name replaces: the end of its chain of symbolic
// links (a dangling one names the file it makes).
QString renameTarget(const QString &name)
{
    QString path = name;
    for (int depth = 0; depth < 40; ++depth) {
        const QByteArray bytes = vdFileNameBytes(path);
        struct stat st {};
        if (::lstat(bytes.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(bytes.constData(), to.data(), size_t(to.size()));
        if (n <= 0)
            break;
        to.truncate(n);
        QString next = vdFileNameFromBytes(to);
        // A relative link is read from its own folder.
        if (!next.startsWith(QLatin1Char('/')))
            next = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + next;
        path = next;
    }
    return path;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A name beside path that is not taken yet (most likely).
QByteArray scratchName(const QByteArray &path)
{
    return path + '.' + QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36);
}
} // namespace

bool TvdAtomicFile::open(OpenMode)
{
    m_failure.clear();
    ignoreFileSizeSignal();
    if (isOpen()) {
        m_failure = QStringLiteral("File already open");
        return false;
    }
    if (const QString refusal = refusalOver(m_name); !refusal.isEmpty()) {
        m_failure = refusal;
        return false;
    }
    if (m_name == QLatin1String("-"))
        return openInPlace(QByteArray());
    const QByteArray name = vdFileNameBytes(m_name);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // A link to itself, or links in a circle: there is no file to
        // write, and renaming one over the link would replace it.
        if (errno == ELOOP) {
            m_failure = qt_error_string(ELOOP);
            return false;
        }
    } else if (S_ISDIR(st.st_mode)) {
        m_failure = qt_error_string(EISDIR);
        return false;
    } else if (!S_ISREG(st.st_mode)) {
        return openInPlace(name);
    }
    m_target = renameTarget(m_name);
    return openTemporary();
}

bool TvdAtomicFile::openInPlace(const QByteArray &name)
{
    m_direct = true;
    m_fd = name.isEmpty() ? STDOUT_FILENO : ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0 || !QFile::open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        m_failure = m_fd < 0 ? qt_error_string(errno) : errorString();
        release(false);
        return false;
    }
    return true;
}

bool TvdAtomicFile::openTemporary()
{
    m_direct = false;
    const QByteArray target = vdFileNameBytes(m_target);
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    // The system says why an existing file cannot be written (a read-only
    // file system, no permission), before anything is made.
    if (exists && ::access(target.constData(), W_OK) != 0) {
        m_failure = qt_error_string(errno);
        return false;
    }
    // Unnamed until it is put in place: a run that ends meanwhile, however
    // it ends, leaves nothing beside the target.
    m_fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a name of its own beside the target.
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_scratch = scratchName(target);
            m_fd = ::open(m_scratch.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_scratch.clear();
    }
    if (m_fd < 0) {
        m_failure = qt_error_string(errno);
        return false;
    }
    // The new contents keep the old file's permissions.
    if (exists && ::fchmod(m_fd, st.st_mode & 07777) != 0) {
        m_failure = qt_error_string(errno);
        release(false);
        return false;
    }
    if (!QFile::open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        m_failure = errorString();
        release(false);
        return false;
    }
    return true;
}

void TvdAtomicFile::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    // Readers of errorString() get the cause.
    setErrorString(m_failure);
}

bool TvdAtomicFile::release(bool checkClose)
{
    if (isOpen())
        QFile::close();
    bool closed = true;
    if (m_fd >= 0 && m_fd != STDOUT_FILENO) {
        closed = ::close(m_fd) == 0;
        if (!closed && checkClose)
            fail(qt_error_string(errno));
    }
    m_fd = -1;
    if (!m_scratch.isEmpty()) {
        ::unlink(m_scratch.constData());
        m_scratch.clear();
    }
    return closed;
}

qint64 TvdAtomicFile::writeData(const char *data, qint64 len)
{
    if (!m_failure.isEmpty())
        return -1;
    const qint64 allowed = allowedByFault(len);
    qint64 done = 0;
    // A short count is not an error by itself; the next attempt gets the
    // system's reason (ENOSPC) or writes the rest.
    while (done < allowed) {
        const qint64 n = QFile::writeData(data + done, allowed - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done < len) {
        fail(done < allowed && error() != QFileDevice::NoError ? errorString() : qt_error_string(ENOSPC));
        return done > 0 ? done : -1;
    }
    return done;
}

bool TvdAtomicFile::putInPlace()
{
    const QByteArray target = vdFileNameBytes(m_target);
    // On the disk before it takes the name: a crash then leaves the old
    // contents or the new, never a name on an empty file.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL) {
        fail(qt_error_string(errno));
        release(false);
        return false;
    }
    if (m_scratch.isEmpty()) {
        // The unnamed file gets a name beside the target, then the target's.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 16 && m_scratch.isEmpty(); ++attempt) {
            const QByteArray name = scratchName(target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                m_scratch = name;
            else if (errno != EEXIST)
                break;
        }
        if (m_scratch.isEmpty()) {
            fail(qt_error_string(errno));
            release(false);
            return false;
        }
    }
    // Closing can still report a loss (a file system that writes late).
    const QByteArray scratch = m_scratch;
    m_scratch.clear();
    if (!release(true)) {
        ::unlink(scratch.constData());
        return false;
    }
    if (::rename(scratch.constData(), target.constData()) != 0) {
        fail(qt_error_string(errno));
        ::unlink(scratch.constData());
        return false;
    }
    return true;
}

bool TvdAtomicFile::commit()
{
    if (!isOpen()) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("File not open");
        return false;
    }
    if (m_failure.isEmpty() && commitFailsByFault())
        fail(qt_error_string(EIO));
    // Asked again as the file takes its name: a link made since the save
    // opened (or since a check before the run) may lead onto a file read.
    if (m_failure.isEmpty())
        if (const QString refusal = refusalAtCommit(); !refusal.isEmpty())
            fail(refusal);
    if (m_direct) {
        // In place: the bytes are where they go; closing can still report a loss.
        release(m_failure.isEmpty());
        if (!m_failure.isEmpty())
            return false;
        tellInPlace(m_name);
        return true;
    }
    if (!m_failure.isEmpty()) {
        release(false);
        return false;
    }
    // A run stopped by Ctrl+C or SIGTERM replaces nothing: the old file
    // stays and the run ends here. A swap under way is not cut in two.
    TvdInterruptShield shield;
    if (vdInterruptRequested()) {
        discard();
        vdExitStopped();
    }
    if (!putInPlace())
        return false;
    // Said inside the hand-over: a stop that came meanwhile names the file
    // as the disk has it.
    tellInPlace(m_name);
    return true;
}

QString TvdAtomicFile::refusalAtCommit() const
{
    // Written in place, the bytes are where they go already.
    if (m_direct || !isOpen())
        return QString();
    QString refusal = refusalOver(m_name);
    if (refusal.isEmpty() && m_target != m_name)
        refusal = refusalOver(m_target);
    return refusal;
}

void TvdAtomicFile::discard()
{
    if (isOpen() || m_fd >= 0)
        release(false);
}

TvdSaveResult vdAtomicSave(const QString &fileName, const std::function<void(QIODevice &)> &write)
{
    TvdAtomicFile f(fileName);
    if (!f.open())
        return {TvdSaveResult::NotCreated, f.failureText()};
    try {
        write(f);
    } catch (...) {
        // A writer that gave up because the file refused its bytes: the
        // file's own reason (a full disk) says more than the writer's.
        const bool fileFailed = !f.failureText().isEmpty();
        f.discard();
        if (fileFailed)
            return {TvdSaveResult::NotWritten, f.failureText()};
        throw;
    }
    if (!f.commit())
        return {TvdSaveResult::NotWritten, f.failureText()};
    return {};
}

TvdSaveResult vdAtomicSaveBytes(const QString &fileName, const QByteArray &bytes)
{
    return vdAtomicSave(fileName, [&](QIODevice &f) {
        if (f.write(bytes) != bytes.size())
            throw std::runtime_error("short write");
    });
}

QString vdSaveCreateMessage(const QString &fileName, const QString &reason)
{
    // A refusal names the file already.
    if (vdIsOutputRefusal(reason))
        return reason;
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason);
}

QString vdSaveWriteMessage(const QString &fileName, const QString &reason)
{
    if (vdIsOutputRefusal(reason))
        return reason;
    return QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason);
}

TvdScopedWriteFault::TvdScopedWriteFault(const TvdWriteFault &fault)
{
    QMutexLocker lock(&g_faultLock);
    g_fault = fault;
    g_faultActive = true;
}

TvdScopedWriteFault::~TvdScopedWriteFault()
{
    QMutexLocker lock(&g_faultLock);
    g_fault = TvdWriteFault();
    g_faultActive = false;
}
