// vd-design NEW.vd3 --db FILE as a user meets it, for a file not there yet:
// its window typed into through Qt's VNC platform, as keys reach it from a
// display. Ctrl+S writes NEW.vd3 into the folder the designer started in, a
// template listing the database's tables and the data set bound as its data
// sets, and File > Exit (Alt+F, X) then ends the session with 0.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "VncKeyboard.h"
#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

// Types the keys again and again (the window may not show yet, a menu may
// not be open yet) until done says so; false when the deadline came first.
bool typeUntil(VncKeyboard &keys, const std::function<void(VncKeyboard &)> &type, const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(4 * vdtest::kEventDeadlineMs);
    while (!deadline.hasExpired()) {
        type(keys);
        if (vdtest::waitUntil(done, 1000))
            return true;
    }
    return false;
}

} // namespace

TEST(DesignNewFile, CtrlSWritesTheNewFileWithTheDatabaseTablesAndExitEndsWith0)
{
    vdtest::TempDir dir;
    const QString runtime = dir.file(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const quint16 port = quint16(vdtest::freeLoopbackPort());
    ASSERT_NE(port, 0);
    QProcessEnvironment env = bareEnvironment();
    useVncPlatform(env, port, dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(toolPath(QStringLiteral("vd-design")), {QStringLiteral("NEW.vd3"), QStringLiteral("--db"), sampleDatabase(),
                                                        QStringLiteral("--dataset"), QString::fromLatin1(kDetails)});
    ASSERT_TRUE(p.waitForStarted());
    VncKeyboard keys;
    QString why;
    ASSERT_TRUE(keys.Connect(port, why)) << why.toStdString() << "; " << p.readAllStandardError().toStdString();

    const QString file = dir.file(QStringLiteral("NEW.vd3"));
    const bool saved = typeUntil(
        keys, [](VncKeyboard &k) { k.Type('s', {keysym::Control}); },
        [&] { return QFile::exists(file) || p.state() != QProcess::Running; });
    const bool ended = saved && typeUntil(
                                    keys,
                                    [](VncKeyboard &k) {
                                        k.Type('f', {keysym::Alt});
                                        QThread::msleep(200);
                                        k.Type('x');
                                    },
                                    [&] { return p.state() != QProcess::Running; });
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_TRUE(saved) << "Ctrl+S wrote nothing: " << err.toStdString();
    ASSERT_TRUE(ended) << "File > Exit did not end the window: " << err.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // Nothing said but the platform's own line, under the tool's name.
    QStringList said = err.split(u'\n', Qt::SkipEmptyParts);
    said.removeIf(
        [](const QString &l) { return l.startsWith(QLatin1String("vd-design: QVncServer created on port")); });
    EXPECT_TRUE(said.isEmpty()) << err.toStdString();

    const QByteArray written = vdtest::readFile(file);
    EXPECT_TRUE(written.startsWith("<?xml")) << written.left(200).toStdString();
    EXPECT_TRUE(written.contains("<TvdxReportPage Name=\"Page1\"")) << written.toStdString();
    for (const char *table : {"HeaderTable", "DetailTable", "vdxDBDataset1"})
        EXPECT_TRUE(written.contains(QByteArray("DataSetName=\"") + table + '"'))
            << table << ": " << written.toStdString();
}
