// Files that are no regular file, in every place a tool takes a file: as the
// template, an ancestor of it, a picture it links, the database and the
// output. Each is named with what it is, at once, exit 1, and nothing is
// written: a FIFO as the template once had every tool wait for a writer
// until it was killed, and an output that is a link to itself was replaced
// by a file. A device or FIFO as output is still written in place
// (ToolSaveTest).
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <span>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace toolstest;

namespace oddfiles {

// A tool that waits on a FIFO is killed after the usual wait for an event,
// and the case fails on its exit code without trying the rows after it.
constexpr int kWatchdogMs = vdtest::kEventDeadlineMs;

QByteArray templateWith(const QByteArray &attributes, const QByteArray &objects)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport" + attributes +
           ">\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\">\n"
           "<TvdxReportTitle Name=\"ReportTitle1\" Height=\"100\" Width=\"219\">\n"
           "<TvdxMemoView Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" Text=\"Hello\"/>\n" +
           objects + "</TvdxReportTitle>\n</TvdxReportPage>\n</TvdxReport>\n";
}

QByteArray pictureLinking(const QString &file)
{
    return "<TvdxPictureView Name=\"Logo\" Left=\"7\" Top=\"30\" Width=\"20\" Height=\"20\" FileLink=\"" +
           file.toUtf8() + "\"/>\n";
}

// Makes an odd file of one kind at path; false when it could not be made.
struct Kind {
    const char *name;
    std::function<bool(const QString &path)> make;
};

bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

const Kind kFifo{"a FIFO", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }};
const Kind kDevice{"a device", [](const QString &p) { return QFile::link(QStringLiteral("/dev/zero"), p); }};
const Kind kSocket{"a socket", makeSocket};
const Kind kFolder{"a folder", [](const QString &p) { return QDir().mkdir(p); }};
const Kind kDangling{"a dangling link", [](const QString &p) {
                         return QFile::link(QFileInfo(p).dir().filePath(QStringLiteral("nowhere")), p);
                     }};
const Kind kSelfLink{"a link to itself", [](const QString &p) {
                         return ::symlink(QFile::encodeName(QFileInfo(p).fileName()).constData(),
                                          QFile::encodeName(p).constData()) == 0;
                     }};
const Kind kLinkLoop{"two links in a circle", [](const QString &p) {
                         const QString other = p + QStringLiteral(".other");
                         return QFile::link(p, other) && QFile::link(other, p);
                     }};
const Kind kEmpty{"an empty file", [](const QString &p) { return vdtest::writeFile(p, QByteArray()); }};

// One row: the odd file given in a role to one tool, and what the tool says.
struct Row {
    const Kind &kind;
    const char *tool;
    const char *says; // after "TOOL: ", with %1 the odd file (and %2 the template)
};

// Everything in a folder, FIFOs, sockets and links included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What a name is: its kind, and where it leads when it is a link.
QByteArray shapeOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return "nothing";
    QByteArray shape = QByteArray::number(st.st_mode & S_IFMT, 8);
    if (S_ISLNK(st.st_mode)) {
        char to[4096];
        const ssize_t n = ::readlink(name.constData(), to, sizeof to);
        shape += " -> " + QByteArray(to, n > 0 ? int(n) : 0);
    }
    return shape;
}

// Runs the tool with the arguments made for the odd file and its output;
// expects the refusal, exit 1, and no output, with the odd file untouched.
void expectRefused(const Row &row, const std::function<QStringList(const QString &odd, const QString &out)> &args,
                   const QString &templ = QString(), const QString &oddName = QStringLiteral("odd.file"))
{
    SCOPED_TRACE(std::string(row.kind.name) + ", " + row.tool);
    vdtest::TempDir dir;
    const QString odd = dir.file(oddName);
    ASSERT_TRUE(row.kind.make(odd));
    QString out = dir.file(QString::fromLatin1(row.tool) + QStringLiteral(".out"));
    if (QLatin1String(row.tool) == QLatin1String("vd-render"))
        out += QStringLiteral(".png");
    const QStringList before = entriesOf(dir.path());
    const QByteArray shape = shapeOf(odd);
    QProcess p;
    p.setProcessEnvironment(bareEnvironment());
    const ToolRun r = runPrepared(p, QString::fromLatin1(row.tool), args(odd, out), kWatchdogMs);
    ASSERT_NE(r.rc, -1) << "still running after " << kWatchdogMs / 1000 << " s: it waits on " << row.kind.name;
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    const QString says =
        QString::fromLatin1(row.tool) + QStringLiteral(": ") +
        QString::fromLatin1(row.says).replace(QLatin1String("%1"), odd).replace(QLatin1String("%2"), templ);
    EXPECT_TRUE(r.err.startsWith(says)) << "expected: " << says.toStdString() << "\ngot: " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(odd)) << "the odd file is not named: " << r.err.toStdString();
    EXPECT_EQ(entriesOf(dir.path()), before) << "something was written";
    EXPECT_EQ(shapeOf(odd), shape) << "the odd file changed";
}

QStringList toolArgs(const char *tool, const QString &templ, const QString &out, const QStringList &more = {});

// Each row's odd file read through a template that names it (made by
// templateFor), which the message names too.
void expectRefusedThroughTemplate(std::span<const Row> rows,
                                  const std::function<QByteArray(const QString &odd)> &templateFor)
{
    vdtest::TempDir dir;
    for (const Row &row : rows) {
        const QString templ = dir.file(QStringLiteral("t-%1.vd3").arg(QLatin1String(row.tool)));
        expectRefused(
            row,
            [&](const QString &odd, const QString &out) {
                EXPECT_TRUE(vdtest::writeFile(templ, templateFor(odd)));
                return toolArgs(row.tool, templ, out);
            },
            templ);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// The arguments of each tool for a template and an output.
QStringList toolArgs(const char *tool, const QString &templ, const QString &out, const QStringList &more)
{
    const QString t = QString::fromLatin1(tool);
    if (t == QLatin1String("vd-zpl"))
        return QStringList{templ, "--vector", "-o", out} + more;
    if (t == QLatin1String("vd-export"))
        return QStringList{"--pdf", out, templ} + more;
    if (t == QLatin1String("vd-render"))
        return QStringList{templ, out} + more;
    return QStringList{templ, "--eval", "1"} + more;
}

TEST(OddFileAsTemplate, IsNamedAtOnce)
{
    const Row rows[] = {
        {kFifo, "vd-zpl", "cannot load %1: is a FIFO"},
        {kFifo, "vd-export", "cannot load %1: is a FIFO"},
        {kFifo, "vd-render", "cannot load %1: is a FIFO"},
        {kFifo, "vd-prepare", "cannot load %1: is a FIFO"},
        {kDevice, "vd-zpl", "cannot load %1: is a device"},
        {kSocket, "vd-export", "cannot load %1: is a socket"},
        {kFolder, "vd-render", "cannot load %1: is a folder"},
        {kDangling, "vd-prepare", "cannot load %1: No such file or directory"},
        {kSelfLink, "vd-zpl", "cannot load %1: Too many levels of symbolic links"},
    };
    for (const Row &row : rows) {
        expectRefused(row, [&](const QString &odd, const QString &out) { return toolArgs(row.tool, odd, out); });
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// The template's loader looks at an ancestor before it reads it: an odd
// one is named (the loader's words), never waited on.
TEST(OddFileAsAncestor, IsNamedAndNotWaitedOn)
{
    const Row rows[] = {
        {kFifo, "vd-zpl", "cannot load %2: Ancestor report \"%1\" is a FIFO, not a template file"},
        {kDevice, "vd-export", "cannot load %2: Ancestor report \"%1\" is a device, not a template file"},
        {kSocket, "vd-render", "cannot load %2: Ancestor report \"%1\" is a socket, not a template file"},
        {kFolder, "vd-prepare", "cannot load %2: Ancestor report \"%1\" is a folder, not a template file"},
    };
    expectRefusedThroughTemplate(
        rows, [](const QString &odd) { return templateWith(" ParentReport=\"" + odd.toUtf8() + "\"", {}); });
}

// A picture the template links is looked at with the rest of what it reads,
// before the run would open it.
TEST(OddFileAsLinkedPicture, IsNamedBeforeTheRun)
{
    const Row rows[] = {
        {kFifo, "vd-zpl", "cannot load %2: its linked picture %1 is a FIFO"},
        {kFifo, "vd-prepare", "cannot load %2: its linked picture %1 is a FIFO"},
        {kDevice, "vd-export", "cannot load %2: its linked picture %1 is a device"},
        {kSocket, "vd-render", "cannot load %2: its linked picture %1 is a socket"},
        {kFolder, "vd-zpl", "cannot load %2: its linked picture %1 is a folder"},
    };
    expectRefusedThroughTemplate(rows, [](const QString &odd) { return templateWith({}, pictureLinking(odd)); });
}

// A FIFO and a device as the database: DatabaseThatIsNoFile.
TEST(OddFileAsDatabase, IsNamedAtOnce)
{
    const Row rows[] = {
        {kSocket, "vd-zpl", "Not an SQLite database: %1 (a socket)"},
        {kFolder, "vd-export", "Not an SQLite database: %1 (a folder)"},
        {kDangling, "vd-prepare", "no database %1: No such file or directory"},
        {kSelfLink, "vd-zpl", "no database %1: Too many levels of symbolic links"},
        // SQLite would read it as a database without tables, and the
        // template's data set would be missing one.
        {kEmpty, "vd-prepare", "Database file is empty: %1"},
    };
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("t.vd3"));
    ASSERT_TRUE(vdtest::writeFile(templ, templateWith({}, {})));
    for (const Row &row : rows) {
        expectRefused(row, [&](const QString &odd, const QString &out) {
            return toolArgs(row.tool, templ, out, {"--db", odd});
        });
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// As `cat >` does: a link that leads nowhere is refused with the system's
// reason and stays a link; a folder and a socket take no bytes.
TEST(OddFileAsOutput, IsRefusedAndKept)
{
    const Row rows[] = {
        {kSelfLink, "vd-zpl", "cannot write %1: Too many levels of symbolic links"},
        {kSelfLink, "vd-export",
         "PDF export failed: The following error(s) have occured:\r\nCannot create file \"%1\". Too many levels of "
         "symbolic links"},
        {kSelfLink, "vd-render", "cannot write %1: Too many levels of symbolic links"},
        {kLinkLoop, "vd-zpl", "cannot write %1: Too many levels of symbolic links"},
        {kFolder, "vd-zpl", "cannot write %1: Is a directory"},
        {kSocket, "vd-zpl", "cannot write %1: No such device or address"},
    };
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("t.vd3"));
    ASSERT_TRUE(vdtest::writeFile(templ, templateWith({}, {})));
    for (const Row &row : rows)
        expectRefused(
            row, [&](const QString &odd, const QString &) { return toolArgs(row.tool, templ, odd); }, QString(),
            QStringLiteral("odd.png"));
}

// A dangling link as output names the file it makes, as `cat >` does: the
// labels go there and the link stays.
TEST(OddFileAsOutput, ADanglingLinkMakesItsTarget)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("t.vd3")), out = dir.file(QStringLiteral("out.zpl"));
    ASSERT_TRUE(vdtest::writeFile(templ, templateWith({}, {})));
    ASSERT_TRUE(kDangling.make(out));
    const ToolRun r = runTool(QStringLiteral("vd-zpl"), toolArgs("vd-zpl", templ, out));
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(out).isSymLink());
    EXPECT_TRUE(vdtest::readFile(dir.file(QStringLiteral("nowhere"))).contains("^XZ"));
}

} // namespace oddfiles
