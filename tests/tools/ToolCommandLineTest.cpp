// Every command-line tool the same way: --help on standard output with exit
// code 0, an unknown option refused with the usage and exit code 2, errors
// that start with the tool's name, and a run without a display or a runtime
// folder that neither aborts nor warns.
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

const char *const kTools[] = {"vd-barcode", "vd-demo",    "vd-export",  "vd-layout", "vd-p12info",
                              "vd-prepare", "vd-render",  "vd-svg2png", "vd-svgdump", "vd-widgets",
                              "vd-zpl",     "vd-zxdecode"};

} // namespace

TEST(ToolCommandLine, HelpExitsZeroAndUnknownOptionsExitTwo)
{
    for (const char *tool : kTools) {
        const QString name = QString::fromLatin1(tool);
        const ToolRun help = runTool(name, {QStringLiteral("--help")});
        EXPECT_EQ(help.rc, 0) << tool << ": " << help.err.toStdString();
        EXPECT_TRUE(help.outText().contains(QStringLiteral("usage"), Qt::CaseInsensitive)) << tool;
        EXPECT_TRUE(help.outText().contains(name)) << tool << ": " << help.outText().toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << tool << ": " << help.err.toStdString();

        const ToolRun bad = runTool(name, {QStringLiteral("--no-such-option")});
        EXPECT_EQ(bad.rc, 2) << tool << ": " << bad.err.toStdString();
        EXPECT_TRUE(bad.err.startsWith(name + QStringLiteral(": "))) << tool << ": " << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains(QStringLiteral("no-such-option"))) << tool << ": " << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains(QStringLiteral("usage"), Qt::CaseInsensitive)) << tool;
        EXPECT_TRUE(bad.out.isEmpty()) << tool;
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
