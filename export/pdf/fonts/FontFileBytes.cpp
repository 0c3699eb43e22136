#include "export/pdf/fonts/FontFileBytes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

// Beyond this the files kept are dropped before another is kept: a
// process that exports with every font installed holds no more than this.
constexpr qint64 kKeptBytes = qint64(256) << 20;

struct KeptFile {
    qint64 size = -1;
    QDateTime modified;
    QByteArray bytes;
};

struct KeptFiles {
    QMutex lock;
    QHash<QString, KeptFile> files;
    qint64 bytes = 0;
};

KeptFiles &keptFiles()
{
    static KeptFiles kept;
    return kept;
}

} // namespace

QByteArray vdxFontFileBytes(const QString &path, QString &error)
{
    error.clear();
    const QFileInfo info(path);
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    KeptFiles &kept = keptFiles();
    {
        QMutexLocker locker(&kept.lock);
        const auto it = kept.files.constFind(path);
        if (it != kept.files.constEnd() && it->size == size && it->modified == modified && info.exists())
            return it->bytes;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return QByteArray();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return QByteArray();
    }
    // A file that changed while it was read is read again next time.
    if (bytes.isEmpty() || bytes.size() != size)
        return bytes;
    QMutexLocker locker(&kept.lock);
    if (const auto old = kept.files.constFind(path); old != kept.files.constEnd()) {
        kept.bytes -= old->bytes.size();
        kept.files.erase(old);
    }
    if (kept.bytes + bytes.size() > kKeptBytes) {
        kept.files.clear();
        kept.bytes = 0;
    }
    if (bytes.size() <= kKeptBytes) {
        kept.files.insert(path, KeptFile{size, modified, bytes});
        kept.bytes += bytes.size();
    }
    return bytes;
}
