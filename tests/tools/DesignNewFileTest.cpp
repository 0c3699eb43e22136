// vd-design as a user meets it, its window typed into through Qt's VNC
// platform, as keys reach it from a display. For a file not there yet
// (NEW.vd3 --db FILE), Ctrl+S writes NEW.vd3 into the folder the designer
// started in, a template listing the database's tables and the data set
// bound as its data sets, and File > Exit (Alt+F, X) then ends the session
// with 0. A file that is no template is named with its cause, in a box and
// on standard error, and closing the box ends the program with 1.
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
bool typeUntil(VncKeyboard &keys, const std::function<void(VncKeyboard &)> &type, const std::function<bool()> &done,
               int deadlineMs = 4 * vdtest::kEventDeadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    while (!deadline.hasExpired()) {
        type(keys);
        if (vdtest::waitUntil(done, 1000))
            return true;
    }
    return false;
}

// vd-design started in dir with args on the VNC platform, and its keyboard
// connected; false with why when it did not come up.
bool startOnVnc(QProcess &p, VncKeyboard &keys, const vdtest::TempDir &dir, const QStringList &args, QString &why)
{
    const QString runtime = dir.file(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const quint16 port = quint16(vdtest::freeLoopbackPort());
    if (port == 0) {
        why = QStringLiteral("no free port");
        return false;
    }
    QProcessEnvironment env = bareEnvironment();
    useVncPlatform(env, port, dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(toolPath(QStringLiteral("vd-design")), args);
    if (!p.waitForStarted()) {
        why = p.errorString();
        return false;
    }
    if (!keys.Connect(port, why)) {
        why += QStringLiteral("; ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

TEST(DesignNewFile, CtrlSWritesTheNewFileWithTheDatabaseTablesAndExitEndsWith0)
{
    vdtest::TempDir dir;
    QProcess p;
    VncKeyboard keys;
    QString why;
    ASSERT_TRUE(startOnVnc(p, keys, dir,
                           {QStringLiteral("NEW.vd3"), QStringLiteral("--db"), sampleDatabase(), QStringLiteral("--dataset"),
                            QString::fromLatin1(kDetails)},
                           why))
        << why.toStdString();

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

// The box over the window holds the program until it is closed; the cause
// is on standard error while it shows. Closed with Return, the program ends
// with 1 instead of leaving an empty "Untitled.vd3" open. So with --preview
// too, which would otherwise preview the empty design.
TEST(DesignNewFile, AFileThatIsNoTemplateIsNamedAndEndsWith1)
{
    vdtest::TempDir dir;
    const QString notes = dir.file(QStringLiteral("notes.vd3"));
    ASSERT_TRUE(vdtest::writeFile(notes, "shopping list: milk, bread\n"));
    for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--preview")}}) {
        SCOPED_TRACE(extra.join(u' ').toStdString());
        QProcess p;
        VncKeyboard keys;
        QString why;
        ASSERT_TRUE(startOnVnc(p, keys, dir, QStringList{notes} + extra, why)) << why.toStdString();

        QByteArray err;
        const QByteArray cause = "vd-design: cannot load " + notes.toUtf8() + ": ";
        const bool named = vdtest::waitUntil([&] {
            err += p.readAllStandardError();
            return err.contains(cause) || p.state() != QProcess::Running;
        });
        // Each wait ends the test when it fails, so a fault ends it well
        // before the runner's stop (the process is killed with p).
        ASSERT_TRUE(named && p.state() == QProcess::Running)
            << "the cause is not said while the box holds the program: " << err.toStdString();
        const bool ended = typeUntil(
            keys, [](VncKeyboard &k) { k.Type(0xff0d); }, [&] { return p.state() != QProcess::Running; },
            vdtest::kEventDeadlineMs);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        err += p.readAllStandardError();
        ASSERT_TRUE(ended) << "the window stayed open after its box was closed: " << err.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        // Once, with the reader's cause.
        EXPECT_EQ(err.count(cause), 1) << err.toStdString();
        EXPECT_FALSE(err.contains("not a readable template")) << err.toStdString();
    }
}
