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
