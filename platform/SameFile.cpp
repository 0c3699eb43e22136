#include "platform/SameFile.h"
#include "platform/FileNames.h"

#include <QDir>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name as the system finds it: the file behind it (links followed), and
// the path it stands for.
struct TvdFileIdentity {
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    QString path;
};

// Absolute and clean, with the folder's links resolved: "./a", "dir/../a"
// and a link to the folder name the same place. A dangling link names the
// file it would create.
QString placeOf(const QString &name)
{
    QString path = name;
    const QByteArray bytes = vdFileNameBytes(name);
    struct stat st {};
    if (::lstat(bytes.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        QByteArray to(PATH_MAX, '\0');
        if (const ssize_t n = ::readlink(bytes.constData(), to.data(), size_t(to.size())); n > 0) {
            to.truncate(n);
            const QString target = vdFileNameFromBytes(to);
            path = target.startsWith(QLatin1Char('/'))
                       ? target
                       : name.left(name.lastIndexOf(QLatin1Char('/')) + 1) + target;
        }
    }
    path = QDir::cleanPath(vdAbsoluteFileName(path));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = vdCanonicalFileName(slash <= 0 ? QStringLiteral("/") : path.left(slash));
    return folder.isEmpty() ? path : QDir(folder).filePath(path.mid(slash + 1));
}

TvdFileIdentity identityOf(const QString &name)
{
    TvdFileIdentity id;
    struct stat st;
    if (::stat(vdFileNameBytes(name).constData(), &st) == 0) {
        id.exists = true;
        id.regular = S_ISREG(st.st_mode);
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.path = vdCanonicalFileName(name);
    } else
        id.path = placeOf(name);
    return id;
}

} // namespace

int vdOutputOverInput(const QString &output, const QStringList &inputs)
{
    if (output.isEmpty() || output == QLatin1String("-"))
        return -1;
    const TvdFileIdentity out = identityOf(output);
    // Written in place: a device or FIFO keeps no file to lose.
    if (out.exists && !out.regular)
        return -1;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (inputs[i].isEmpty() || inputs[i] == QLatin1String("-"))
            continue;
        const TvdFileIdentity in = identityOf(inputs[i]);
        // An output not there yet is compared by where it would go: a path
        // through a folder that is not there either ("sub/../a.vd3") still
        // names the input to whatever cleans it.
        if (out.exists ? in.exists && out.device == in.device && out.inode == in.inode : out.path == in.path)
            return int(i);
    }
    return -1;
}

namespace {
const char kRefusing[] = "refusing to write ";
}

QString vdOutputOverInputRefusal(const QString &output, const QList<TvdInputFile> &inputs)
{
    QStringList files;
    files.reserve(inputs.size());
    for (const TvdInputFile &in : inputs)
        files << in.file;
    const int i = vdOutputOverInput(output, files);
    return i < 0 ? QString()
                 : QLatin1String(kRefusing) + QStringLiteral("%1: it is the same file as the %2 %3")
                                                   .arg(output, inputs[i].role, inputs[i].file);
}

bool vdIsOutputRefusal(const QString &text)
{
    return text.startsWith(QLatin1String(kRefusing));
}

QString vdOutputRefusalSentence(QString refusal)
{
    if (!refusal.isEmpty())
        refusal[0] = refusal[0].toUpper();
    return refusal + QStringLiteral(". Nothing was written; choose another name.");
}

bool vdSameOutputFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    if (a == QLatin1String("-") || b == QLatin1String("-"))
        return false;
    const TvdFileIdentity x = identityOf(a), y = identityOf(b);
    return x.exists && y.exists ? x.device == y.device && x.inode == y.inode : x.path == y.path;
}
