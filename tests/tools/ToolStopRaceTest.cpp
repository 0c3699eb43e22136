// A stop that comes just as a tool puts its output in place: what the tool
// says matches what is on disk and the exit code. A helper preloaded into
// the tool raises the signal in the saving thread just before or just after
// the file takes its name, or as the tool's module is opened, on every run at
// the same point.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

const QByteArray kEarlierOutput = "the earlier run's output";

// The tool's environment with the helper armed for the file whose path ends
// in `file`, at the moment named.
QProcessEnvironment armed(const QString &file, const char *moment, int sig)
{
    QProcessEnvironment env = preloaded(bareEnvironment(), QStringLiteral(VD_SIGNAL_AT_RENAME));
    env.insert(QStringLiteral("VD_TEST_SIGNAL_FILE"), file);
    env.insert(QStringLiteral("VD_TEST_SIGNAL_WHEN"), QLatin1String(moment));
    env.insert(QStringLiteral("VD_TEST_SIGNAL"), QString::number(sig));
    return env;
}

} // namespace

TEST(ToolStopRace, AStopAsTheOutputTakesItsNameSaysWhatIsOnDisk)
{
    vdtest::TempDir dir;
    const QString zpl = dir.file(QStringLiteral("labels.zpl")), pdf = dir.file(QStringLiteral("labels.pdf")),
                  vp3 = dir.file(QStringLiteral("labels.vp3"));
    const QString templ = sample(QStringLiteral("serial-label.vd3"));
    const QStringList data{QStringLiteral("--db"), sampleDatabase(), QStringLiteral("--dataset"),
                           QString::fromLatin1(kSerials)};
    const struct {
        const char *what;
        const char *tool;
        QStringList args;
        QString at;          // the file the signal comes with
        QString line;        // what the tool says, after its name
        QStringList written; // the new output in place; the other outputs keep the old
    } cases[] = {
        {"labels to a file", "vd-zpl", QStringList{templ} + data + QStringList{QStringLiteral("-o"), zpl}, zpl,
         QStringLiteral("stopped; %1 was written").arg(zpl), {zpl}},
        {"a PDF made as the pages come", "vd-export", data + QStringList{QStringLiteral("--pdf"), pdf, templ}, pdf,
         QStringLiteral("stopped; %1 was written").arg(pdf), {pdf}},
        {"a prepared report before its PDF", "vd-export",
         data + QStringList{QStringLiteral("--save"), vp3, QStringLiteral("--pdf"), pdf, templ}, vp3,
         QStringLiteral("stopped; %1 was written, %2 was not written").arg(vp3, pdf), {vp3}},
        {"the PDF after the prepared report", "vd-export",
         data + QStringList{QStringLiteral("--save"), vp3, QStringLiteral("--pdf"), pdf, templ}, pdf,
         QStringLiteral("stopped; %1 and %2 were written").arg(vp3, pdf), {vp3, pdf}},
    };
    for (const auto &c : cases)
        for (const char *moment : {"before", "after"})
            for (const int sig : {SIGINT, SIGTERM}) {
                SCOPED_TRACE(std::string(c.what) + ", " + moment + " the name is taken, " +
                             (sig == SIGINT ? "SIGINT" : "SIGTERM"));
                for (const QString &file : {zpl, pdf, vp3})
                    ASSERT_TRUE(vdtest::writeFile(file, kEarlierOutput));
                const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args,
                                          armed(QLatin1Char('/') + QFileInfo(c.at).fileName(), moment, sig));
                EXPECT_EQ(r.rc, 130) << r.err.toStdString();
                EXPECT_EQ(r.err.toStdString(), (QLatin1String(c.tool) + QStringLiteral(": ") + c.line + u'\n').toStdString());
                for (const QString &file : {zpl, pdf, vp3})
                    EXPECT_EQ(vdtest::readFile(file) != kEarlierOutput, c.written.contains(file)) << file.toStdString();
            }
}

// Ctrl+C or SIGTERM at the very start of a tool, as the program a user
// starts opens the tool's module (Qt and the rest load then, long before the
// tool's own handlers are set), ends it with its stop line and exit code
// 130, never by the signal, and what an earlier run wrote stays. The signal
// comes at the same point on every run, nothing holding it back but what the
// program itself does.
TEST(ToolStopRace, ASignalAtTheStartEndsTheToolWithItsStopLine)
{
    vdtest::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("out.pdf")), zpl = dir.file(QStringLiteral("out.zpl")),
                  png = dir.file(QStringLiteral("out.png"));
    const QString templ = sample(QStringLiteral("serial-label.vd3"));
    const QString prepared = vdtest::dataPath(QStringLiteral("preview/three-pages.vp3"));
    const QStringList data{QStringLiteral("--db"), sampleDatabase(), QStringLiteral("--dataset"),
                           QString::fromLatin1(kSerials)};
    const QString notWritten = QStringLiteral("stopped; %1 was not written");
    const struct {
        const char *tool;
        QStringList args;
        QString line; // after the tool's name
    } cases[] = {
        {"vd-export", QStringList{"--pdf", pdf, templ} + data, notWritten.arg(pdf)},
        {"vd-zpl", QStringList{templ, "-o", zpl} + data, QStringLiteral("stopped; nothing was written or printed")},
        {"vd-render", {templ, png}, notWritten.arg(png)},
        {"vd-design", QStringList{templ, "--preview", "--grab", png} + data, notWritten.arg(png)},
        {"vd-preview", {prepared, "--grab", png}, notWritten.arg(png)},
        {"vd-demo", {"--grab", png}, notWritten.arg(png)},
        {"vd-prepare", QStringList{templ} + data, QStringLiteral("stopped")},
        {"vd-layout", {"--width", "200", "a few words"}, QStringLiteral("stopped")},
    };
    for (const auto &c : cases)
        for (const int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(c.tool) + " " + c.args.join(u' ').toStdString() +
                         (sig == SIGINT ? " (SIGINT)" : " (SIGTERM)"));
            for (const QString &file : {pdf, zpl, png})
                ASSERT_TRUE(vdtest::writeFile(file, kEarlierOutput));
            const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args,
                                      armed(QStringLiteral("/lib/%1.so").arg(QLatin1String(c.tool)), "opening", sig));
            EXPECT_NE(r.rc, -2) << "ended by the signal";
            EXPECT_EQ(r.rc, 130) << r.err.toStdString();
            EXPECT_EQ(r.err.toStdString(), (QLatin1String(c.tool) + QStringLiteral(": ") + c.line + u'\n').toStdString());
            for (const QString &file : {pdf, zpl, png})
                EXPECT_EQ(vdtest::readFile(file), kEarlierOutput) << file.toStdString();
        }
}
