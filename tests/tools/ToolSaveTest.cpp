// Every tool that writes a file, on a disk that fills: under a file-size
// limit (RLIMIT_FSIZE, which any user may set) and, where the tests may
// mount one, on a small tmpfs. The tool exits 1, names the system's cause
// and leaves the old file as it was, with nothing beside it. A device, a FIFO
// or "-" given as the output is written in place. Relative output names land
// where they say.
#include "ToolRun.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace toolstest;

namespace {

QString everyKindTemplate() { return vdtest::dataPath(QStringLiteral("tools/every-kind.vd3")); }
QString productsDatabase() { return QStringLiteral(VD_APP_BUILD_DIR "/products.sqlite"); }

// The inputs the writing tools read, made once.
struct Inputs {
    vdtest::TempDir dir;
    QString rawZpl, prepared, emf, svg;
    Inputs()
    {
        rawZpl = dir.file(QStringLiteral("labels.zpl"));
        QByteArray zpl;
        for (int i = 0; zpl.size() < 100000; ++i)
            zpl += "^XA^FO50,50^A0N,40,40^FDLabel " + QByteArray::number(i) + " ünïcödé^FS^XZ\n";
        vdtest::writeFile(rawZpl, zpl);
        prepared = dir.file(QStringLiteral("every-kind.vp3"));
        runTool(QStringLiteral("vd-export"), {QStringLiteral("--save"), prepared, everyKindTemplate()});
        emf = dir.file(QStringLiteral("every-kind.emf"));
        runTool(QStringLiteral("vd-render"), {everyKindTemplate(), emf});
        svg = dir.file(QStringLiteral("shape.svg"));
        vdtest::writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                               "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"#c03030\"/>"
                               "<text x=\"10\" y=\"55\" font-size=\"12\">noise to make the PNG big</text></svg>");
    }
};

const Inputs &inputs()
{
    static Inputs in;
    return in;
}

struct WriteCase {
    const char *name;
    const char *tool;
    const char *file; // the output's name
    std::function<QStringList(const QString &out)> args;
};

std::vector<WriteCase> writeCases()
{
    return {
        {"vd-zpl --raw", "vd-zpl", "out.zpl", [](const QString &o) { return QStringList{"--raw", inputs().rawZpl, "-o", o}; }},
        {"vd-zpl template", "vd-zpl", "out.zpl", [](const QString &o) { return QStringList{everyKindTemplate(), "-o", o}; }},
        {"vd-barcode linear --png", "vd-barcode", "code.png",
         [](const QString &o) {
             return QStringList{"linear", "--type", "Code128", "--text", "0123456789ABCDEFGHIJ0123456789",
                                "--png", o, "--module", "6", "--height", "300"};
         }},
        {"vd-barcode 2d --png", "vd-barcode", "qr.png",
         [](const QString &o) {
             return QStringList{"2d", "--type", "QR", "--text", QString(400, u'x') + "12345", "--png", o,
                                "--module", "8"};
         }},
        {"vd-barcode preset --png", "vd-barcode", "preset.png",
         [](const QString &o) {
             return QStringList{"preset", "epc", "--set", "BIC=BHBLDEHHXXX", "--set", "Name=Cafe",
                                "--set", "IBAN=DE71110220330123456789", "--png", o, "--module", "20"};
         }},
        {"vd-render png", "vd-render", "page.png",
         [](const QString &o) { return QStringList{everyKindTemplate(), o, "--scale", "2"}; }},
        {"vd-render emf", "vd-render", "page.emf", [](const QString &o) { return QStringList{everyKindTemplate(), o}; }},
        {"vd-export --pdf", "vd-export", "out.pdf", [](const QString &o) { return QStringList{"--pdf", o, everyKindTemplate()}; }},
        {"vd-export --save", "vd-export", "out.vp3", [](const QString &o) { return QStringList{"--save", o, everyKindTemplate()}; }},
        {"vd-design --wizard -o", "vd-design", "w.vd3",
         [](const QString &o) {
             return QStringList{"--wizard", "--sqlite", productsDatabase(), "--dataset", "DetailTable", "-o", o};
         }},
        {"vd-design --grab", "vd-design", "design.png", [](const QString &o) { return QStringList{everyKindTemplate(), "--grab", o}; }},
        {"vd-print --grab", "vd-print", "print.png", [](const QString &o) { return QStringList{"--grab", o}; }},
        {"vd-preview --grab", "vd-preview", "preview.png",
         [](const QString &o) { return QStringList{inputs().prepared, "--grab", o}; }},
        {"vd-svg2png", "vd-svg2png", "shape.png", [](const QString &o) { return QStringList{inputs().svg, o, "600", "600"}; }},
        {"vd-emf2pdf", "vd-emf2pdf", "page.pdf", [](const QString &o) { return QStringList{inputs().emf, o}; }},
    };
}

constexpr qint64 kRoom = 2048; // what the full disk still takes

// One tool on a disk that fills after kRoom bytes: exit 1 with the cause, the
// old file kept, nothing left beside it.
void expectFullDiskFails(const WriteCase &c, const QString &folder, qint64 limit, const QString &cause)
{
    const QString out = folder + u'/' + QString::fromLatin1(c.file);
    const QByteArray old("the old file, which must survive\n");
    ASSERT_TRUE(vdtest::writeFile(out, old));
    const QStringList before = vdtest::filesIn(folder);
    const ToolRun r = runLimited(QString::fromLatin1(c.tool), c.args(out), limit);
    const std::string what = std::string(c.name) + " (" + cause.toStdString() + ")";
    EXPECT_EQ(r.rc, 1) << what << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(cause)) << what << ": " << r.err.toStdString();
    EXPECT_EQ(vdtest::readFile(out), old) << what << ": the old file changed";
    EXPECT_EQ(vdtest::filesIn(folder), before) << what << ": files left behind";
}

// The writers whose output streams where it goes (the PDF export and the
// PDF of a metafile rewrite what they wrote).
std::vector<size_t> streamingWriters()
{
    std::vector<size_t> rows;
    const std::vector<WriteCase> cases = writeCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString name = QString::fromLatin1(cases[i].name);
        if (!name.contains(QLatin1String("--pdf")) && !name.contains(QLatin1String("emf2pdf")))
            rows.push_back(i);
    }
    return rows;
}

std::string writeCaseName(const ::testing::TestParamInfo<size_t> &info)
{
    return vdtest::caseName(QString::fromLatin1(writeCases()[info.param].name));
}

} // namespace

// A test case per writing tool: each runs its tool a few times.
class ToolSaveWriter : public ::testing::TestWithParam<size_t> {
protected:
    const WriteCase c = writeCases()[GetParam()];
};
class ToolSaveInPlace : public ToolSaveWriter {};

INSTANTIATE_TEST_SUITE_P(Writers, ToolSaveWriter, ::testing::Range(size_t(0), writeCases().size()), writeCaseName);
INSTANTIATE_TEST_SUITE_P(Writers, ToolSaveInPlace, ::testing::ValuesIn(streamingWriters()), writeCaseName);

TEST_P(ToolSaveWriter, AFullDiskFailsItWithItsCauseAndKeepsTheOldFile)
{
    vdtest::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("room")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("limited")));
    vdtest::SmallDisk disk(256);
    if (!disk.mounted())
        std::printf("note: the small-disk rows use the file-size limit only: %s\n",
                    qPrintable(disk.skipReason()));
    // With room the tool writes more than the full disk takes.
    const QString roomy = dir.file(QStringLiteral("room/") + QString::fromLatin1(c.file));
    const ToolRun ok = runTool(QString::fromLatin1(c.tool), c.args(roomy));
    ASSERT_EQ(ok.rc, 0) << c.name << ": " << ok.err.toStdString();
    ASSERT_GT(QFileInfo(roomy).size(), 2 * kRoom) << c.name << ": the output fits the full disk; make it bigger";

    // The write past the limit fails with EFBIG (the tool ignores SIGXFSZ).
    expectFullDiskFails(c, dir.file(QStringLiteral("limited")), kRoom, QStringLiteral("File too large"));

    if (disk.mounted()) {
        const QString target = disk.file(QString::fromLatin1(c.file));
        QFile::remove(disk.file(QStringLiteral("ballast")));
        ASSERT_TRUE(vdtest::writeFile(target, "x"));
        ASSERT_TRUE(disk.leaveFree(kRoom));
        expectFullDiskFails(c, disk.path(), 0, QStringLiteral("No space left on device"));
        QFile::remove(target);
    }
}

// A device and a FIFO are written in place: the bytes go there and the
// special file stays what it was.
TEST_P(ToolSaveInPlace, SpecialFilesAreWrittenInPlace)
{
    vdtest::TempDir dir;
    // A null device of our own: the machine's /dev/null is never at risk.
    const bool haveDevice =
        ::mknod(QFile::encodeName(dir.file(QStringLiteral("probe"))).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!haveDevice)
        std::printf("note: no device node (needs root); the FIFO row still runs\n");

    // Named like the output: some tools pick the format by the extension.
    const QString stem = QString::fromLatin1(c.file);
    const QString fifo = dir.file(QStringLiteral("pipe-") + stem);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.file(QStringLiteral("null-") + stem);
    if (haveDevice) {
        ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    const QString name(QString::fromLatin1(c.name));
    const QString regular = dir.file(QStringLiteral("regular-") + QString::fromLatin1(c.file));
    ASSERT_EQ(runTool(QString::fromLatin1(c.tool), c.args(regular)).rc, 0) << c.name;
    const QByteArray expected = vdtest::readFile(regular);
    const bool stable = !name.contains(QLatin1String("vp3")) && !name.contains(QLatin1String("wizard"));

    // A FIFO read by another process.
    QProcess reader;
    const QString received = dir.file(QStringLiteral("received"));
    reader.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat \"$0\" > \"$1\""), fifo, received});
    ASSERT_TRUE(reader.waitForStarted());
    const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args(fifo));
    if (!reader.waitForFinished(60000)) {
        reader.kill();
        reader.waitForFinished();
    }
    EXPECT_EQ(r.rc, 0) << c.name << " into a FIFO: " << r.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name << ": the FIFO was replaced";
    if (stable)
        EXPECT_EQ(vdtest::readFile(received), expected) << c.name << " into a FIFO";
    else
        EXPECT_EQ(vdtest::readFile(received).size() > 0, true) << c.name << " into a FIFO";

    if (haveDevice) {
        const ToolRun d = runTool(QString::fromLatin1(c.tool), c.args(device));
        EXPECT_EQ(d.rc, 0) << c.name << " into a device: " << d.err.toStdString();
        ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << c.name << ": the device was replaced";
    }
}

// "-" is standard output.
TEST(ToolSave, ADashIsStandardOutput)
{
    const ToolRun out = runTool(QStringLiteral("vd-zpl"), {QStringLiteral("--raw"), inputs().rawZpl, "-o", "-"});
    EXPECT_EQ(out.rc, 0) << out.err.toStdString();
    EXPECT_EQ(out.out, vdtest::readFile(inputs().rawZpl));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("-")));
}

// What a tool prints on standard output is its result: an output device
// that takes none of it (/dev/full) fails the tool with the cause.
TEST(ToolSave, StandardOutputThatTakesNothingFailsEveryPrintingTool)
{
    const Inputs &in = inputs();
    const QString code = in.dir.file(QStringLiteral("code.png"));
    ASSERT_EQ(runTool(QStringLiteral("vd-barcode"),
                      {"linear", "--type", "Code128", "--text", "VD-0042", "--png", code, "--module", "3"})
                  .rc,
              0);
    const struct {
        const char *tool;
        QStringList args;
    } cases[] = {
        {"vd-export", {"--trace", everyKindTemplate()}},
        {"vd-svgdump", {in.svg}},
        {"vd-zxdecode", {code}},
        {"vd-zxdecode", {code, "--bytes"}},
        {"vd-barcode", {"linear", "--type", "Code128", "--text", "VD-0042", "--modules"}},
        {"vd-barcode", {"linear", "--type", "Code128", "--text", "VD-0042"}},
        {"vd-barcode", {"2d", "--type", "QR", "--text", "VD-0042"}},
        {"vd-preview", {in.prepared, "--find", "Every kind"}},
    };
    for (const auto &c : cases) {
        const QString what = QString::fromLatin1(c.tool) + u' ' + c.args.join(u' ');
        SCOPED_TRACE(what.toStdString());
        // It does print something.
        const ToolRun ok = runTool(QString::fromLatin1(c.tool), c.args);
        ASSERT_EQ(ok.rc, 0) << ok.err.toStdString();
        ASSERT_FALSE(ok.out.isEmpty());

        QProcess p;
        p.setProcessEnvironment(bareEnvironment());
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        const ToolRun full = runPrepared(p, QString::fromLatin1(c.tool), c.args, 120000);
        EXPECT_EQ(full.rc, 1) << full.err.toStdString();
        EXPECT_TRUE(full.err.contains(QString::fromLatin1(c.tool) +
                                      QStringLiteral(": cannot write to standard output: No space left on device")))
            << full.err.toStdString();
    }
}

// A relative output name is joined to the working folder once: sub/w.vd3
// lands in sub/, not in sub/sub/.
TEST(ToolSave, RelativeOutputNamesLandWhereTheySay)
{
    vdtest::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const struct {
        const char *tool;
        QStringList args;
        const char *file;
    } cases[] = {
        {"vd-design", {"--wizard", "--sqlite", productsDatabase(), "--dataset", "DetailTable", "-o", "sub/w.vd3"}, "sub/w.vd3"},
        {"vd-export", {"--save", "sub/r.vp3", everyKindTemplate()}, "sub/r.vp3"},
        {"vd-export", {"--pdf", "sub/r.pdf", everyKindTemplate()}, "sub/r.pdf"},
        {"vd-zpl", {everyKindTemplate(), "-o", "sub/r.zpl"}, "sub/r.zpl"},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args, bareEnvironment(), dir.path());
        EXPECT_EQ(r.rc, 0) << c.file << ": " << r.err.toStdString();
        EXPECT_GT(QFileInfo(dir.file(QString::fromLatin1(c.file))).size(), 0) << c.file;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("sub/sub"))));
    EXPECT_EQ(vdtest::filesIn(dir.file(QStringLiteral("sub"))),
              (QStringList{"r.pdf", "r.vp3", "r.zpl", "w.vd3"}));
}
