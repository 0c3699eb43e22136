#include "platform/AtomicFile.h"
#include "platform/Interrupt.h"
#include "platform/ReadFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <csignal>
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
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

TvdAtomicFile::TvdAtomicFile(const QString &fileName) : QSaveFile(fileName) {}

// QSaveFile's own destructor drops an uncommitted temporary file.
TvdAtomicFile::~TvdAtomicFile() { closeDirect(); }

void TvdAtomicFile::closeDirect()
{
    if (!m_direct)
        return;
    m_direct->close();
    // Closes this device without QFileDevice's flush: it has no file engine of its own.
    if (isOpen())
        QIODevice::close();
}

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

// The file a rename onto name replaces, as the save file finds it: the end of
// its chain of symbolic links.
QString renameTarget(const QString &name)
{
    QFileInfo info(name);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}
} // namespace

bool TvdAtomicFile::open(OpenMode mode)
{
    m_failure.clear();
    ignoreFileSizeSignal();
    if (const QString refusal = refusalOver(fileName()); !refusal.isEmpty()) {
        m_failure = refusal;
        return false;
    }
    if (vdIsSpecialFile(fileName())) {
        m_direct = std::make_unique<QFile>(fileName());
        const bool opened = fileName() == QLatin1String("-")
                                ? m_direct->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)
                                : m_direct->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        if (!opened) {
            m_failure = m_direct->errorString();
            m_direct.reset();
            return false;
        }
        return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    m_direct.reset();
    // Unbuffered: every write reaches the system here, where its result is checked.
    if (QSaveFile::open((mode & ~QIODevice::ReadOnly) | QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_target = renameTarget(fileName());
        return true;
    }
    m_failure = errorString();
    // Qt names an existing file that cannot be written "not writable": the
    // system says why (a read-only file system, no permission).
    const QByteArray target = QFile::encodeName(fileName());
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        m_failure = qt_error_string(errno);
    return false;
}

void TvdAtomicFile::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    // Marks the save as failed: commit() now removes the temporary file.
    cancelWriting();
    // Readers of errorString() get the cause, not the cancellation.
    setErrorString(m_failure);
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
        const qint64 n = m_direct ? m_direct->write(data + done, allowed - done)
                                  : QSaveFile::writeData(data + done, allowed - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done < len) {
        const QFileDevice &dev = m_direct ? static_cast<const QFileDevice &>(*m_direct) : *this;
        fail(done < allowed && dev.error() != QFileDevice::NoError ? dev.errorString() : qt_error_string(ENOSPC));
        return done > 0 ? done : -1;
    }
    return done;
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
        if (m_failure.isEmpty() && !m_direct->flush())
            m_failure = m_direct->errorString();
        closeDirect();
        if (!m_failure.isEmpty())
            return false;
        tellInPlace(fileName());
        return true;
    }
    if (!m_failure.isEmpty()) {
        QSaveFile::commit(); // removes the temporary file
        return false;
    }
    {
        // A run stopped by Ctrl+C or SIGTERM replaces nothing: the old file
        // stays and the run ends here. A swap under way is not cut in two.
        TvdInterruptShield shield;
        if (vdInterruptRequested()) {
            discard();
            vdExitStopped();
        }
        // Said inside the hand-over: a stop that came meanwhile names the
        // file as the disk has it.
        if (QSaveFile::commit()) {
            tellInPlace(fileName());
            return true;
        }
    }
    m_failure = errorString();
    return false;
}

QString TvdAtomicFile::refusalAtCommit() const
{
    // Written in place, the bytes are where they go already.
    if (m_direct || !isOpen())
        return QString();
    QString refusal = refusalOver(fileName());
    if (refusal.isEmpty() && m_target != fileName())
        refusal = refusalOver(m_target);
    return refusal;
}

void TvdAtomicFile::discard()
{
    if (!isOpen())
        return;
    if (m_direct) {
        closeDirect();
        return;
    }
    cancelWriting();
    QSaveFile::commit();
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
