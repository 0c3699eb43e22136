// Every command-line tool the same way: --help on standard output with exit
// code 0 before anything of Qt starts, an unknown option refused with the
// usage and exit code 2, errors that start with the tool's name, and a run
// without a display or a runtime folder that neither aborts nor warns.
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

// Every tool of tools/, by its folder: one added is in every test here.
QStringList allTools()
{
    QStringList tools;
    const QDir dir(QStringLiteral(VD_SOURCE_DIR "/tools"));
    for (const QString &name : dir.entryList({QStringLiteral("vd-*")}, QDir::Dirs, QDir::Name))
        if (QFileInfo::exists(dir.filePath(name + QStringLiteral("/CMakeLists.txt"))))
            tools << name;
    return tools;
}

} // namespace

// --help is answered before the tool makes its application object: under a
// Qt platform that does not exist (Qt aborts when it is asked to start one)
// the usage still arrives, and a window tool opens no window. A help text
// that cannot be written is a failure that names its cause.
TEST(ToolCommandLine, HelpIsAnsweredBeforeQtStartsAndAFailedWriteIsAnError)
{
    const QStringList tools = allTools();
    ASSERT_GE(tools.size(), 24);
    QProcessEnvironment noQt = bareEnvironment();
    noQt.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    const bool full = QFileInfo::exists(QStringLiteral("/dev/full"));
    for (const QString &name : tools) {
        const std::string tool = name.toStdString();
        for (const QStringList &args : {QStringList{"--help"}, QStringList{"-h"}}) {
            const ToolRun help = runTool(name, args, noQt);
            EXPECT_EQ(help.rc, 0) << tool << ": " << help.err.toStdString();
            EXPECT_TRUE(help.outText().startsWith(QStringLiteral("usage: ") + name + u' ')) << tool << ": "
                                                                                             << help.outText().toStdString();
            EXPECT_TRUE(help.err.isEmpty()) << tool << ": " << help.err.toStdString();
        }
        if (!full)
            continue;
        QProcess p;
        p.setProcessEnvironment(noQt);
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        const ToolRun lost = runPrepared(p, name, {QStringLiteral("--help")}, 120000);
        EXPECT_EQ(lost.rc, 1) << tool << ": " << lost.err.toStdString();
        EXPECT_EQ(lost.err, name + QStringLiteral(": cannot write to standard output: No space left on device\n")) << tool;
    }
    if (!full)
        GTEST_SKIP() << "no /dev/full to check a help text that cannot be written";
}

// --help alone is answered by the tool's small program from the text kept
// when it was built: Qt and the libraries the tool needs are not even mapped
// (the dynamic loader names each library it looks for). Asked for more, the
// tool itself answers, with the same text.
TEST(ToolCommandLine, HelpAloneMapsNoQt)
{
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    for (const QString &name : allTools()) {
        const std::string tool = name.toStdString();
        const ToolRun help = runTool(name, {QStringLiteral("--help")}, env);
        EXPECT_EQ(help.rc, 0) << tool;
        EXPECT_FALSE(help.err.contains(QLatin1String("library=libQt6Core"))) << tool;
        const ToolRun asked = runTool(name, {QStringLiteral("--help"), QStringLiteral("--help")}, env);
        EXPECT_EQ(asked.rc, 0) << tool;
        EXPECT_TRUE(asked.err.contains(QLatin1String("library=libQt6Core"))) << tool;
        EXPECT_EQ(asked.out, help.out) << tool;
    }
}

TEST(ToolCommandLine, UnknownOptionsExitTwo)
{
    for (const QString &name : allTools()) {
        const std::string tool = name.toStdString();
        const ToolRun bad = runTool(name, {QStringLiteral("--no-such-option")});
        EXPECT_EQ(bad.rc, 2) << tool << ": " << bad.err.toStdString();
        EXPECT_TRUE(bad.err.startsWith(name + QStringLiteral(": "))) << tool << ": " << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains(QStringLiteral("no-such-option"))) << tool << ": " << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains(QStringLiteral("usage"), Qt::CaseInsensitive)) << tool;
        EXPECT_TRUE(bad.out.isEmpty()) << tool;
    }
}

// A number written with a comma (as a German user would) or no number at all
// is refused by name in every locale, never read as 0 or left out.
TEST(ToolCommandLine, NumberOptionsThatAreNoNumbersAreRefusedByName)
{
    vdtest::TempDir dir;
    const QString script = dir.file(QStringLiteral("s.pas"));
    ASSERT_TRUE(vdtest::writeFile(script, "begin\nend.\n"));
    const QString png = dir.file(QStringLiteral("out.png"));
    const struct {
        const char *tool;
        QStringList args;
        const char *says;
    } cases[] = {
        {"vd-barcode", {"linear", "--type", "Code128", "--text", "A", "--ratio", "2,5"},
         "--ratio takes a number with a point from 1 to 10, not 2,5"},
        {"vd-inspector", {"--window", "datatree", "--tab", "one", "--grab", png},
         "--tab takes a whole number from 0 to 3, not one"},
        {"vd-pdfdialog", {"--tab", "1,0", "--grab", png}, "--tab takes a whole number from 0 to 99, not 1,0"},
        {"vd-pdfdialog", {"--signature-error", "12", "--grab", png},
         "--signature-error takes a whole number from 0 to 8, not 12"},
        {"vd-scriptedit", {script, "--breakpoint", "x", "--grab", png},
         "--breakpoint takes a whole number from 1 to 1000000000, not x"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.tool);
        for (const char *locale : {"C.UTF-8", "de_DE.UTF-8"}) {
            QProcessEnvironment env = bareEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
            const ToolRun r = runTool(name, c.args, env);
            EXPECT_EQ(r.rc, 2) << c.tool << " " << locale << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.startsWith(name + QStringLiteral(": ") + QString::fromUtf8(c.says) + u'\n'))
                << c.tool << " " << locale << ": " << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(png)) << c.tool;
        }
    }
}

TEST(ToolCommandLine, RunsWithoutADisplayOrRuntimeFolderAndSaysNothingOfIt)
{
    vdtest::TempDir dir;
    const QString qr = dir.file(QStringLiteral("qr.png"));
    const ToolRun made = runTool(QStringLiteral("vd-barcode"),
                                 {"2d", "--type", "QR", "--text", "no display", "--png", qr, "--module", "3"});
    ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    EXPECT_TRUE(made.err.isEmpty()) << made.err.toStdString();

    // The two that aborted with "could not connect to display" before.
    const ToolRun read = runTool(QStringLiteral("vd-zxdecode"), {qr});
    EXPECT_EQ(read.rc, 0) << read.err.toStdString();
    EXPECT_EQ(read.outText(), QStringLiteral("no display\n"));
    EXPECT_TRUE(read.err.isEmpty()) << read.err.toStdString();
    const QString png = dir.file(QStringLiteral("page.png"));
    const ToolRun render =
        runTool(QStringLiteral("vd-render"), {vdtest::dataPath(QStringLiteral("tools/every-kind.vd3")), png});
    EXPECT_EQ(render.rc, 0) << render.err.toStdString();
    EXPECT_TRUE(render.err.isEmpty()) << render.err.toStdString();
    EXPECT_FALSE(QImage(png).isNull());

    const ToolRun svg = runTool(QStringLiteral("vd-svgdump"), {vdtest::dataPath(QStringLiteral("svg/cascade.svg"))});
    EXPECT_EQ(svg.rc, 0) << svg.err.toStdString();
    EXPECT_TRUE(svg.err.isEmpty()) << svg.err.toStdString();

    // A window with nowhere to show it is refused with the reason, not a
    // core dump; grabbed, it is drawn offscreen.
    for (const char *tool : {"vd-widgets", "vd-demo"}) {
        const QString name = QString::fromLatin1(tool);
        const ToolRun shown = runTool(name, {});
        EXPECT_EQ(shown.rc, 1) << tool << ": " << shown.err.toStdString();
        EXPECT_TRUE(shown.err.startsWith(name + QStringLiteral(": no display"))) << shown.err.toStdString();
        const QString png = dir.file(name + QStringLiteral(".png"));
        const ToolRun grabbed = runTool(name, {"--grab", png});
        EXPECT_EQ(grabbed.rc, 0) << tool << ": " << grabbed.err.toStdString();
        EXPECT_FALSE(grabbed.err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << tool << ": " << grabbed.err.toStdString();
        EXPECT_FALSE(QImage(png).isNull()) << tool;
    }
}

// libcups, and the libraries it brings, are opened only when the print
// system is asked: a tool that draws, exports or writes labels to a file does
// not load it (the dynamic loader names each library it looks for), one that
// lists the queues does, and says why the server cannot be asked.
TEST(ToolCommandLine, OnlyAToolThatAsksThePrintSystemLoadsLibcups)
{
    vdtest::TempDir dir;
    const QString svg = dir.file(QStringLiteral("box.svg"));
    ASSERT_TRUE(vdtest::writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                                       "<rect width=\"20\" height=\"10\" fill=\"red\"/></svg>"));
    const QString labels = vdtest::dataPath(QStringLiteral("tools/code128-and-qr.vd3"));
    const QString page = vdtest::dataPath(QStringLiteral("tools/every-kind.vd3"));
    const struct {
        const char *tool;
        QStringList args;
        bool loadsLibcups;
    } cases[] = {
        {"vd-svg2png", {svg, dir.file(QStringLiteral("box.png")), "20", "10"}, false},
        {"vd-export", {"--pdf", dir.file(QStringLiteral("page.pdf")), page}, false},
        {"vd-render", {page, dir.file(QStringLiteral("page.png"))}, false},
        {"vd-zpl", {labels, "-o", dir.file(QStringLiteral("labels.zpl"))}, false},
        {"vd-zpl", {"--printers"}, true},
    };
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    // A port nobody listens on: the print server is asked and does not answer.
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:1"));
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.tool);
        const std::string row = c.tool + (' ' + c.args.first().toStdString());
        const ToolRun run = runTool(name, c.args, env);
        const bool loaded = run.err.contains(QLatin1String("library=libcups.so"));
        EXPECT_EQ(loaded, c.loadsLibcups) << row;
        if (c.loadsLibcups) {
            EXPECT_EQ(run.rc, 1) << row;
            EXPECT_TRUE(run.err.contains(QLatin1String("vd-zpl: the print server 127.0.0.1:1 cannot be reached"))) << row;
        } else {
            EXPECT_EQ(run.rc, 0) << row << ": " << run.err.right(2000).toStdString();
        }
    }
}
