// The program as started from a shell: without a display it says so and
// ends, instead of aborting in Qt; Qt's runtime-folder warning never shows.
#include "common/TestSupport.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

TEST(ProgramEntry, WithoutADisplaySaysSoAndEnds)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VD_APP_BUILD_DIR "/vendari"));
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.startsWith(QStringLiteral("vendari: no display to show windows on"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << err.toStdString();
}

// --help (or -h) prints the usage and ends, with or without a display; a
// usage that could not be written (a full disk) is no success; an option it
// does not know or a file it would not open is refused with the cause.
TEST(ProgramEntry, HelpPrintsTheUsageAndEnds)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    const struct {
        const char *argument;
        const char *output; // standard output: null for the pipe
        int code;
        const char *says;   // standard output, or standard error when written elsewhere
    } cases[] = {
        {"--help", nullptr, 0, "usage: vendari\n"},
        {"-h", nullptr, 0, "usage: vendari\n"},
        {"--help", "/dev/full", 1, "vendari: cannot write to standard output: No space left on device\n"},
        {"--verbose", "/dev/null", 2, "vendari: unknown argument --verbose\nusage: vendari\n"},
        {"label.vd3", "/dev/null", 2, "vendari: unknown argument label.vd3\nusage: vendari\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.argument) + (c.output ? std::string(" > ") + c.output : std::string()));
        QProcess p;
        p.setProcessEnvironment(env);
        if (c.output)
            p.setStandardOutputFile(QString::fromLatin1(c.output));
        p.start(QStringLiteral(VD_APP_BUILD_DIR "/vendari"), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (c.output && c.code == 2) {
            // The cause, then the usage.
            EXPECT_TRUE(err.startsWith(QString::fromLatin1(c.says))) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral(".vd3"))) << err.toStdString();
        } else if (c.output) {
            EXPECT_EQ(err, QString::fromLatin1(c.says));
        } else {
            EXPECT_TRUE(out.startsWith(QString::fromLatin1(c.says))) << out.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral(".vd3"))) << out.toStdString();
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        }
    }
}
