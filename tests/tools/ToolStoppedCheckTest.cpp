// Ctrl+C or SIGTERM while a tool checks the pages of a big table it reads
// whole (before its first row): the check ends there, and with it the read,
// which never runs, and the tool ends as stopped, with its stop line and
// exit code 130, having written nothing. A helper preloaded into the tool
// raises the signal as the check looks at the read's plan, on every run at
// the same point, and notes how the statements that name the table ended.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/DamagedSqlite.h"
#include "common/TestSupport.h"

#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>

using namespace toolstest;

TEST(ToolStoppedCheck, ASignalEndsTheCheckOfABigTable)
{
    const QString db = vdtest::detailsOf200000Rows();
    ASSERT_FALSE(db.isEmpty());
    vdtest::TempDir dir;
    const QString product = sample(QStringLiteral("product-label.vd3"));
    const QStringList data = {"--db", db, "--dataset", QString::fromUtf8(kDetails)};
    const QString pdf = dir.file(QStringLiteral("out.pdf")), zpl = dir.file(QStringLiteral("out.zpl"));
    const struct {
        const char *tool;
        QStringList args;
        QString line; // after the tool's name
    } runs[] = {
        {"vd-export", QStringList{product, "--pdf", pdf} + data, QStringLiteral("stopped; %1 was not written").arg(pdf)},
        {"vd-zpl", QStringList{product, "-o", zpl} + data, QStringLiteral("stopped; nothing was written or printed")},
    };
    for (const auto &run : runs)
        for (const int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(run.tool) + (sig == SIGINT ? " (SIGINT)" : " (SIGTERM)"));
            const QString log = dir.file(QStringLiteral("check-%1-%2.log").arg(QLatin1String(run.tool)).arg(sig));
            QProcessEnvironment env = preloaded(bareEnvironment(), QStringLiteral(VD_SIGNAL_AT_CHECK));
            env.insert(QStringLiteral("VD_TEST_SIGNAL"), QString::number(sig));
            env.insert(QStringLiteral("VD_TEST_CHECK_OF"), QStringLiteral("FROM DetailTable"));
            env.insert(QStringLiteral("VD_TEST_CHECK_LOG"), log);
            const ToolRun r = runTool(QString::fromLatin1(run.tool), run.args, env);
            EXPECT_EQ(r.rc, 130) << r.err.toStdString();
            EXPECT_EQ(r.err.toStdString(),
                      (QLatin1String(run.tool) + QStringLiteral(": ") + run.line + u'\n').toStdString());
            // The look at the plan ended (SQLITE_DONE); the read itself never ran.
            QList<QByteArray> details;
            for (const QByteArray &line : vdtest::readFile(log).split('\n'))
                if (!line.isEmpty())
                    details << line;
            EXPECT_EQ(details, QList<QByteArray>{"101 EXPLAIN " + QByteArray(kDetails).mid(qstrlen("vdxDBDataset1="))});
            EXPECT_FALSE(QFileInfo::exists(pdf));
            EXPECT_FALSE(QFileInfo::exists(zpl));
        }
}
