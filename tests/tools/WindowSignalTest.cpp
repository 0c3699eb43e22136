// The programs that show windows end on Ctrl+C or SIGTERM as the tools do:
// the designer (idle, or while a run from it is in a report script that
// never ends), the demo program and the demo tool say in one line that they
// stopped and exit with 130.
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>

using namespace toolstest;

namespace {

// A one-memo template whose OnBeforePrint handler writes the marker file
// and then never ends.
QByteArray loopingTemplate(const QString &marker)
{
    const QByteArray script = "procedure Memo1OnBeforePrint(Sender: TvdxComponent);&#13;&#10;"
                              "var l: TStringList;&#13;&#10;begin&#13;&#10;  l := TStringList.Create;&#13;&#10;"
                              "  l.Add('looping');&#13;&#10;  l.SaveToFile('" +
                              marker.toUtf8() +
                              "');&#13;&#10;  while True do begin end;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.";
    return oneMemoTemplate(script);
}

} // namespace

TEST(WindowSignals, OneSignalEndsTheDesignerAndTheDemo)
{
    vdtest::TempDir dir;
    const QString marker = dir.file(QStringLiteral("looping.txt"));
    const QString looping = dir.file(QStringLiteral("looping.vd3"));
    ASSERT_TRUE(vdtest::writeFile(looping, loopingTemplate(marker)));
    const QString plain = vdtest::dataPath(QStringLiteral("report/sample.vd3"));
    ASSERT_TRUE(QFile::exists(plain)) << plain.toStdString();
    // Windows offscreen; settings and runtime files in the test's folder.
    const QString runtime = dir.file(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));

    const struct {
        const char *what;
        QString program;
        QStringList args;
        bool waitsForTheLoop; // the signal comes once the run's script loops
        int sig;
    } cases[] = {
        {"vd-design, idle", toolPath(QStringLiteral("vd-design")), {plain}, false, SIGINT},
        {"vd-design, a run's script looping", toolPath(QStringLiteral("vd-design")), {looping, "--preview"}, true, SIGTERM},
        {"vd-design, a run's script looping", toolPath(QStringLiteral("vd-design")), {looping, "--preview"}, true, SIGINT},
        {"vendari", QStringLiteral(VD_APP_BUILD_DIR "/vendari"), {}, false, SIGTERM},
        {"vd-demo", toolPath(QStringLiteral("vd-demo")), {}, false, SIGTERM},
    };
    for (const auto &c : cases) {
        const int sig = c.sig;
        const std::string what = std::string(c.what) + (sig == SIGINT ? " (SIGINT)" : " (SIGTERM)");
        QFile::remove(marker);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(c.program, c.args);
        ASSERT_TRUE(p.waitForStarted()) << what;
        const bool ready = vdtest::waitUntil([&] {
            return p.state() != QProcess::Running ||
                   (catchesSignal(p.processId(), sig) && (!c.waitsForTheLoop || QFile::exists(marker)));
        });
        ASSERT_TRUE(ready && p.state() == QProcess::Running)
            << what << ": not ready for the signal: " << p.readAllStandardError().toStdString();
        ASSERT_TRUE(endsOnSignal(p, sig)) << what << ": went on after one signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(p.exitCode(), 130) << what;
        const QString name = QFileInfo(c.program).fileName();
        const QString said = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(said.split(u'\n').contains(name + QStringLiteral(": stopped"))) << what << ": " << said.toStdString();
    }
}
