// Every output a tool is asked for is written. vd-zpl takes -o and -P as
// often as they are given: each file gets the same bytes as a run with that
// file alone, and each queue of the test print server its own job of them.
// An option of one file given twice, two outputs that are one file and a
// queue named twice are wrong calls: exit code 2 before anything runs, and
// nothing is written or printed.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/CupsServer.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace toolstest;

namespace repeated {

QStringList serialData()
{
    return {QStringLiteral("--db"), sampleDatabase(), QStringLiteral("--dataset"), QString::fromLatin1(kSerials)};
}

// The print server's environment and its jobs from now on.
struct Queues {
    Queues() : server(vdtest::CupsServer::Shared())
    {
        if (!server.Ok())
            return;
        server.ClearReceived();
        const QList<vdtest::CupsServer::JobInfo> jobs = server.Jobs();
        lastBefore = jobs.isEmpty() ? 0 : jobs.last().id;
        env.insert(QStringLiteral("CUPS_SERVER"), server.Server());
    }
    // The queues of the jobs made since, in order.
    QStringList jobQueues() const
    {
        QStringList queues;
        for (const vdtest::CupsServer::JobInfo &job : server.Jobs())
            if (job.id > lastBefore)
                queues << job.printer;
        return queues;
    }
    vdtest::CupsServer &server;
    int lastBefore = 0;
    QProcessEnvironment env = bareEnvironment();
};

} // namespace repeated

// The print server, a folder for the outputs and the serial sample with its data.
class ToolRepeatedOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!queues.server.Ok())
            GTEST_SKIP() << "no test print server: " << queues.server.SkipReason().toStdString();
    }
    repeated::Queues queues;
    vdtest::TempDir dir;
    const QString templ = sample(QStringLiteral("serial-label.vd3"));
    const QStringList data = repeated::serialData();
};

TEST_F(ToolRepeatedOutputs, VdZplWritesEveryFileAndSendsEveryQueueItsJob)
{

    // The labels as one file alone gets them.
    const QString alone = dir.file(QStringLiteral("alone.zpl"));
    const ToolRun one = runTool(QStringLiteral("vd-zpl"), QStringList{templ, "-o", alone} + data);
    ASSERT_EQ(one.rc, 0) << one.err.toStdString();
    const QByteArray labels = vdtest::readFile(alone);
    ASSERT_EQ(labels.count("^XZ"), 12);

    // Two files and two queues, in any order on the line.
    const QString a = dir.file(QStringLiteral("a.zpl")), b = dir.file(QStringLiteral("b.zpl"));
    ASSERT_TRUE(vdtest::writeFile(b, "an older file"));
    const ToolRun all = runTool(QStringLiteral("vd-zpl"),
                                QStringList{templ, "-o", a, "-P", "A-Printer"} + data +
                                    QStringList{"-o", b, "-P", "b-Printer"},
                                queues.env);
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    EXPECT_EQ(vdtest::readFile(a), labels);
    EXPECT_EQ(vdtest::readFile(b), labels);
    ASSERT_TRUE(queues.server.WaitForReceived(2));
    const QList<QByteArray> received = queues.server.Received();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], labels);
    EXPECT_EQ(received[1], labels);
    const QStringList jobs = queues.jobQueues();
    EXPECT_EQ(jobs.size(), 2) << jobs.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(jobs.begin(), jobs.end()),
              (QSet<QString>{QStringLiteral("A-Printer"), QStringLiteral("b-Printer")}));

    // A raw job to two queues and two files.
    repeated::Queues rawQueues;
    const QString raw = dir.file(QStringLiteral("in.zpl"));
    const QByteArray text = "^XA^FO20,20^A0N,30,30^FDRaw label^FS^XZ\r\n";
    ASSERT_TRUE(vdtest::writeFile(raw, text));
    const QString c = dir.file(QStringLiteral("c.zpl")), d = dir.file(QStringLiteral("d.zpl"));
    const ToolRun rawAll = runTool(QStringLiteral("vd-zpl"),
                                   {"--raw", raw, "-P", "A-Printer", "-o", c, "-P", "b-Printer", "-o", d}, rawQueues.env);
    ASSERT_EQ(rawAll.rc, 0) << rawAll.err.toStdString();
    EXPECT_EQ(vdtest::readFile(c), text);
    EXPECT_EQ(vdtest::readFile(d), text);
    ASSERT_TRUE(rawQueues.server.WaitForReceived(2));
    ASSERT_EQ(rawQueues.server.Received().size(), 2);
    EXPECT_EQ(rawQueues.server.Received()[0], text);
    EXPECT_EQ(rawQueues.server.Received()[1], text);
    EXPECT_EQ(rawQueues.jobQueues().size(), 2) << rawQueues.jobQueues().join(u' ').toStdString();
}

TEST_F(ToolRepeatedOutputs, OneOutputTwiceIsAWrongCall)
{
    const QString y = dir.file(QStringLiteral("y.pdf")), z = dir.file(QStringLiteral("z.pdf"));
    const QString a = dir.file(QStringLiteral("a.zpl")), sameA = dir.file(QStringLiteral("sub/../a.zpl"));
    const QString old = dir.file(QStringLiteral("old.zpl")), oldHard = dir.file(QStringLiteral("old-hard.zpl"));
    ASSERT_TRUE(vdtest::writeFile(old, "an older file"));
    ASSERT_EQ(::link(QFile::encodeName(old).constData(), QFile::encodeName(oldHard).constData()), 0);
    const QString prepared = vdtest::dataPath(QStringLiteral("preview/three-pages.vp3"));
    const struct {
        const char *tool;
        QStringList args;
        QString says;
    } cases[] = {
        {"vd-export", QStringList{"--pdf", y, "--pdf", z, templ} + data, "--pdf takes one file; it is given twice"},
        {"vd-export", QStringList{"--save", y, templ, "--save", z} + data, "--save takes one file; it is given twice"},
        {"vd-export", QStringList{"--save", y, "--pdf", y, templ} + data,
         QStringLiteral("%1 and %1 are the same file: name each output once").arg(y)},
        {"vd-zpl", QStringList{templ, "-o", a, "-o", sameA} + data,
         QStringLiteral("%1 and %2 are the same file: name each output once").arg(a, sameA)},
        {"vd-zpl", QStringList{templ, "-o", old, "-o", oldHard} + data,
         QStringLiteral("%1 and %2 are the same file: name each output once").arg(old, oldHard)},
        {"vd-zpl", QStringList{templ, "-P", "A-Printer", "-o", a, "-P", "a-printer"} + data,
         "the queue a-printer is named twice"},
        {"vd-design", QStringList{templ, "--grab", y, "--grab", z} + data, "--grab takes one file; it is given twice"},
        {"vd-preview", QStringList{prepared, "--grab", y, "--grab", z}, "--grab takes one file; it is given twice"},
        // An input named twice would be read in place of the first one.
        {"vd-zpl", QStringList{"--raw", old, "--raw", oldHard, "-o", a}, "--raw takes one file; it is given twice"},
        {"vd-zpl", QStringList{templ, "-o", a} + data + QStringList{"--db", old},
         "--db takes one file; it is given twice"},
        {"vd-export", QStringList{"--pdf", y, templ, "--sqlite", old} + data, "--db takes one file; it is given twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args.join(u' ').toStdString());
        const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args, queues.env);
        EXPECT_EQ(r.rc, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QLatin1String(c.tool) + QStringLiteral(": ") + c.says)) << r.err.toStdString();
        for (const QString &file : {y, z, a})
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(vdtest::readFile(old), QByteArray("an older file"));
    }
    EXPECT_TRUE(queues.jobQueues().isEmpty()) << queues.jobQueues().join(u' ').toStdString();
    EXPECT_TRUE(queues.server.Received().isEmpty());
}

// A failure once an output is made says what the run has made, as a stop
// does: the files in place and the queues that have their jobs (and how to
// withdraw each). A second file that cannot take its name (a full disk)
// keeps the queues from their jobs; a second queue that refuses its job
// comes after the first has it.
TEST_F(ToolRepeatedOutputs, AFailureAfterAnOutputIsMadeNamesWhatIsMade)
{
    const QString a = dir.file(QStringLiteral("a.zpl")), b = dir.file(QStringLiteral("b.zpl"));

    QProcessEnvironment full = preloaded(queues.env, QStringLiteral(VD_RENAME_FAILS));
    full.insert(QStringLiteral("VD_TEST_RENAME_FAILS"), QStringLiteral("/b.zpl"));
    const ToolRun second =
        runTool(QStringLiteral("vd-zpl"), QStringList{templ, "-o", a, "-o", b, "-P", "A-Printer"} + data, full);
    EXPECT_EQ(second.rc, 1) << second.err.toStdString();
    EXPECT_TRUE(second.err.startsWith(
        QStringLiteral("vd-zpl: cannot write %1: No space left on device; %2 was written, nothing was printed\n")
            .arg(b, a)))
        << second.err.toStdString();
    EXPECT_EQ(vdtest::readFile(a).count("^XZ"), 12);
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(vdtest::filesIn(dir.path()), QStringList{QStringLiteral("a.zpl")});
    EXPECT_TRUE(queues.jobQueues().isEmpty()) << queues.jobQueues().join(u' ').toStdString();

    // A queue that takes one kilobyte a day, and has had it.
    static const bool quota = [&] {
        if (!queues.server.AddRawQueue(QStringLiteral("Quota-Q")) ||
            !queues.server.SetQueueOptions(QStringLiteral("Quota-Q"), {"job-quota-period=86400", "job-k-limit=1"}))
            return false;
        const QString fill = QDir::temp().filePath(QStringLiteral("vd-quota-%1.zpl").arg(::getpid()));
        const bool written = vdtest::writeFile(fill, QByteArray(4096, 'x'));
        const ToolRun r = runTool(QStringLiteral("vd-zpl"), {"--raw", fill, "-P", "Quota-Q"}, queues.env);
        QFile::remove(fill);
        return written && r.rc == 0;
    }();
    ASSERT_TRUE(quota) << queues.server.SkipReason().toStdString();
    repeated::Queues after;
    const ToolRun refused =
        runTool(QStringLiteral("vd-zpl"), QStringList{templ, "-o", a, "-P", "A-Printer", "-P", "Quota-Q"} + data,
                after.env);
    EXPECT_EQ(refused.rc, 1) << refused.err.toStdString();
    const QStringList jobs = after.jobQueues();
    ASSERT_EQ(jobs, QStringList{QStringLiteral("A-Printer")});
    const int job = after.server.Jobs().last().id;
    EXPECT_TRUE(refused.err.startsWith(QStringLiteral("vd-zpl: Quota-Q: print error 4: ")) &&
                refused.err.contains(
                    QStringLiteral("; %1 was written, queue A-Printer has job %2 (cancel A-Printer-%2 withdraws it), "
                                   "queue Quota-Q got no job\n")
                        .arg(a)
                        .arg(job)))
        << refused.err.toStdString();
    EXPECT_EQ(vdtest::readFile(a).count("^XZ"), 12);
}

// Every option of one file, in every tool that has one, given a second
// value: a wrong call (exit code 2) naming the option, before anything is
// read or written. A case per tool: the window tools start Qt first.
struct GivenTwice {
    const char *tool;
    QStringList args; // with Y and Z for the two files
    const char *option;
};

class ToolOptionGivenTwice : public ::testing::TestWithParam<GivenTwice> {};

TEST_P(ToolOptionGivenTwice, IsAWrongCall)
{
    const GivenTwice &c = GetParam();
    vdtest::TempDir dir;
    const QString y = dir.file(QStringLiteral("y.png")), z = dir.file(QStringLiteral("z.png"));
    const QString templ = sample(QStringLiteral("serial-label.vd3"));
    const QString script = dir.file(QStringLiteral("script.pas"));
    ASSERT_TRUE(vdtest::writeFile(script, "begin\nend.\n"));
    QStringList args;
    for (const QString &a : c.args)
        args << (a == u"Y"    ? y
                 : a == u"Z"  ? z
                 : a == u"T"  ? templ
                 : a == u"DB" ? sampleDatabase()
                 : a == u"S"  ? script
                              : a);
    SCOPED_TRACE(std::string(c.tool) + " " + args.join(u' ').toStdString());
    const ToolRun r = runTool(QString::fromLatin1(c.tool), args);
    EXPECT_EQ(r.rc, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("%1: %2 takes one file; it is given twice\n")
                                     .arg(QLatin1String(c.tool), QLatin1String(c.option))))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(vdtest::filesIn(dir.path()), QStringList{QStringLiteral("script.pas")});
}

INSTANTIATE_TEST_SUITE_P(
    ToolRepeatedOutputs, ToolOptionGivenTwice,
    ::testing::Values(
        GivenTwice{"vd-export", {"--pdf", "Y", "T", "--pdf", "Z"}, "--pdf"},
        GivenTwice{"vd-export", {"--save", "Y", "--save", "Z", "T"}, "--save"},
        GivenTwice{"vd-export", {"--attach-xml", "Y", "--attach-xml", "Z", "--pdf", "Y", "T"}, "--attach-xml"},
        GivenTwice{"vd-design", {"T", "--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-design",
                   {"--wizard", "--db", "DB", "--dataset", "DetailTable", "--fields", "Description", "-o", "Y",
                    "--output", "Z"},
                   "--output"},
        GivenTwice{"vd-preview", {"--grab", "Y", "T", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-periphery", {"--dialog", "about", "--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-itemsedit", {"--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-editors1", {"--dialog", "styles", "--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-editors2", {"--dialog", "format", "T", "--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-scriptedit", {"S", "--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-demo", {"--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-widgets", {"--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-print", {"--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-inspector", {"--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-designer-controls", {"--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-pdfdialog", {"--grab", "Y", "--grab", "Z"}, "--grab"},
        GivenTwice{"vd-barcode", {"linear", "--type", "EAN13", "--text", "5901234123457", "--png", "Y", "--png", "Z"},
                   "--png"},
        GivenTwice{"vd-barcode", {"2d", "--type", "QR", "--text", "x", "--png", "Y", "--png", "Z"}, "--png"},
        GivenTwice{"vd-barcode",
                   {"preset", "epc", "--set", "BIC=BHBLDEHHXXX", "--set", "Name=Cafe", "--set",
                    "IBAN=DE71110220330123456789", "--png", "Y", "--png", "Z"},
                   "--png"}),
    [](const ::testing::TestParamInfo<GivenTwice> &info) {
        return (QString::fromLatin1(info.param.tool).remove(u'-') + QString::number(info.index)).toStdString();
    });
