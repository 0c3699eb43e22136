// The raw ZPL job: every failing step over a fake sink, and byte-exact
// delivery through a real print server.
#include "common/CupsServer.h"
#include "common/FakePrinterBackend.h"
#include "common/TestSupport.h"
#include "ZplReportUtil.h"
#include "export/zpl/vdxZplRawJob.h"
#include "platform/CupsPrinterBackend.h"
#include "platform/Exception.h"
#include "preview/vdxPrinters.h"
#include <QProcess>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <locale.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

const QString kUmlautLabel = QString::fromUtf8("^XA^FD\xC3\xA4^FS^XZ");

QString sendError(FakePrinterBackend &b, const QString &queue, const QString &text, int index = -1)
{
    auto sink = b.CreateRawSink();
    try {
        SendZplToPrinter(index, queue, text, sink.get());
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SendZplToPrinter, SendsTheUtf8BytesInOneFinishedJob)
{
    FakePrinterBackend b;
    b.add("Label");
    EXPECT_EQ(sendError(b, "Label", kUmlautLabel), QString());
    ASSERT_EQ(b.rawJobs.size(), 1);
    EXPECT_EQ(b.rawJobs[0].bytes, QByteArray("^XA^FD\xC3\xA4^FS^XZ"));
    EXPECT_EQ(b.rawJobs[0].bytes.size(), 14);
    EXPECT_EQ(b.rawJobs[0].title, "Spooler Document Name");
    EXPECT_TRUE(b.rawJobs[0].finished);
    EXPECT_EQ(b.sinksClosed, 1);
}

TEST(SendZplToPrinter, TextGoesOutUnchanged)
{
    // Raw means raw: commands and control characters pass as they are.
    const QString texts[] = {"^XZ~JA", QString("a\r\n\x01\tb"), QString(QChar(0xD800)) + "x"};
    for (const QString &t : texts) {
        FakePrinterBackend b;
        b.add("Label");
        EXPECT_EQ(sendError(b, "Label", t), QString());
        ASSERT_EQ(b.rawJobs.size(), 1);
        EXPECT_EQ(b.rawJobs[0].bytes, t.toUtf8());
        EXPECT_TRUE(b.rawJobs[0].finished);
    }
}

TEST(SendZplToPrinter, EmptyTextMakesOneEmptyJob)
{
    FakePrinterBackend b;
    b.add("Label");
    EXPECT_EQ(sendError(b, "Label", QString()), QString());
    ASSERT_EQ(b.rawJobs.size(), 1);
    EXPECT_TRUE(b.rawJobs[0].bytes.isEmpty());
    EXPECT_EQ(b.rawJobs[0].title, "Spooler Document Name");
    EXPECT_TRUE(b.rawJobs[0].finished);
    EXPECT_FALSE(b.rawJobs[0].cancelled);
    EXPECT_EQ(b.sinksClosed, 1);
    EXPECT_EQ(sendError(b, "Nope", QString()), "print error 0");
    EXPECT_EQ(b.rawJobs.size(), 1);
}

TEST(SendZplToPrinter, EachFailingStepHasItsMessageAndLeavesNothing)
{
    struct Case { int step; qint64 partial; const char *message; };
    const Case cases[] = {{0, -1, "print error 0"}, {1, -1, "print error 1"}, {2, -1, "print error 2"},
                          {3, -1, "print error 3"}, {-1, 5, "print error 3"}, {-1, 0, "print error 3"},
                          {4, -1, "print error 4"}};
    for (const Case &c : cases) {
        FakePrinterBackend b;
        b.add("Label");
        b.failRawStep = c.step;
        b.partialWrite = c.partial;
        EXPECT_EQ(sendError(b, "Label", kUmlautLabel), c.message) << c.step << " " << c.partial;
        for (const FakeRawJob &j : b.rawJobs) {
            EXPECT_FALSE(j.finished);
            EXPECT_TRUE(j.cancelled);
        }
        EXPECT_EQ(b.sinksClosed, 1);
    }
}

// A job written piece by piece: the pieces arrive in order, the job prints
// only once committed, and a job dropped, failed or cancelled is withdrawn.
TEST(RawJobStream, PiecesArriveAndOnlyACommittedJobPrints)
{
    FakePrinterBackend b;
    b.add("Label");
    {
        auto sink = b.CreateRawSink();
        TvdxZplRawJobStream job(-1, "Label", sink.get());
        EXPECT_EQ(job.write("^XA^FD\xC3"), 7);
        EXPECT_EQ(job.write("\xA4^FS^XZ"), 7);
        EXPECT_EQ(job.BytesSent(), 14);
        ASSERT_EQ(b.rawJobs.size(), 1);
        EXPECT_FALSE(b.rawJobs[0].finished);
        job.Commit();
        EXPECT_TRUE(job.Committed());
        EXPECT_EQ(job.write("x"), -1);
    }
    EXPECT_EQ(b.rawJobs[0].bytes, QByteArray("^XA^FD\xC3\xA4^FS^XZ"));
    EXPECT_TRUE(b.rawJobs[0].finished);
    EXPECT_FALSE(b.rawJobs[0].cancelled);
    EXPECT_EQ(b.sinksClosed, 1);

    // Dropped before Commit (a cancelled or failed export): withdrawn.
    {
        auto sink = b.CreateRawSink();
        TvdxZplRawJobStream job(-1, "Label", sink.get());
        job.write("^XA^FDhalf");
    }
    ASSERT_EQ(b.rawJobs.size(), 2);
    EXPECT_FALSE(b.rawJobs[1].finished);
    EXPECT_TRUE(b.rawJobs[1].cancelled);
    EXPECT_EQ(b.sinksClosed, 2);

    // A refused piece fails the write with the reason, and Commit then
    // raises instead of printing what went before.
    b.partialWrite = 3;
    {
        auto sink = b.CreateRawSink();
        TvdxZplRawJobStream job(-1, "Label", sink.get());
        EXPECT_EQ(job.write("^XA^FD"), -1);
        EXPECT_TRUE(job.errorString().startsWith("print error 3")) << job.errorString().toStdString();
        try {
            job.Commit();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "print error 3");
        }
    }
    ASSERT_EQ(b.rawJobs.size(), 3);
    EXPECT_FALSE(b.rawJobs[2].finished);
    EXPECT_TRUE(b.rawJobs[2].cancelled);
    EXPECT_EQ(b.sinksClosed, 3);

    // Steps that fail before the first byte raise from the constructor.
    b.partialWrite = -1;
    b.failRawStep = 2;
    auto sink = b.CreateRawSink();
    try {
        TvdxZplRawJobStream job(-1, "Label", sink.get());
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "print error 2");
    }
    EXPECT_EQ(b.sinksClosed, 4);
}

TEST(SendZplToPrinter, UnknownQueueIsErrorZero)
{
    FakePrinterBackend b;
    b.add("Label");
    EXPECT_EQ(sendError(b, "Nope", kUmlautLabel), "print error 0");
    EXPECT_TRUE(b.rawJobs.isEmpty());
}

TEST(SendZplToPrinter, TheCauseStandsBesideTheStep)
{
    // No name: refused before the print system would pick its default queue.
    FakePrinterBackend b;
    b.add("Label");
    b.add("");
    for (const QString &name : {QString(), QStringLiteral("  ")}) {
        try {
            SendZplToPrinter(-1, name, kUmlautLabel, b.CreateRawSink().get());
            ADD_FAILURE() << "no exception";
        } catch (const EZplPrintError &e) {
            EXPECT_EQ(e.Step(), 0);
            EXPECT_EQ(e.Describe(), QStringLiteral("print error 0: no printer selected"));
        }
    }
    EXPECT_TRUE(b.rawJobs.isEmpty());
    // Otherwise the sink's own words.
    b.failRawStep = 2;
    try {
        SendZplToPrinter(-1, QStringLiteral("Label"), kUmlautLabel, b.CreateRawSink().get());
        ADD_FAILURE() << "no exception";
    } catch (const EZplPrintError &e) {
        EXPECT_EQ(e.Describe(), QStringLiteral("print error 2: fake failure"));
    }
}

TEST(SendZplToPrinter, StaleIndexStopsBeforeAnythingIsSent)
{
    FakePrinterBackend b;
    b.add("Label");
    const int count = vdxGlobalPrinters()->Count();
    EXPECT_EQ(sendError(b, "Label", kUmlautLabel, count + 3), "Printer selected is not valid");
    EXPECT_EQ(sendError(b, "Label", kUmlautLabel, -5), "Printer selected is not valid");
    EXPECT_TRUE(b.rawJobs.isEmpty());
    EXPECT_EQ(sendError(b, "Label", kUmlautLabel, 0), QString());
}

TEST(SendZplToPrinter, UnreachablePrintServer)
{
    // A port that was just free: nothing listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
    ::close(fd);
    const int port = ntohs(a.sin_port);
    vdCupsSetServer(QStringLiteral("127.0.0.1:%1").arg(port));
    try {
        SendZplToPrinter(-1, "A-Printer", kUmlautLabel);
        ADD_FAILURE() << "no exception";
    } catch (const EZplPrintError &e) {
        EXPECT_EQ(e.message(), "print error 0");
        EXPECT_EQ(e.Cause(), QStringLiteral("the print server 127.0.0.1:%1 cannot be reached").arg(port))
            << e.Cause().toStdString();
        EXPECT_EQ(e.Describe(), e.message() + QStringLiteral(": ") + e.Cause());
    }
    TvdxPrinters list;
    EXPECT_FALSE(list.HasPhysicalPrinters());
    EXPECT_EQ(list.Printer()->Name(), "Virtual");
    vdCupsSetServer(QString());
}

// What a look at the queue makes of the print system's answer: only what it
// shows is a problem; a job merely not printed yet is none, and the look
// stays unsettled only while the device may still refuse the job.
TEST(QueueLook, NamesOnlyWhatThePrintSystemShows)
{
    using S = PrinterQueueState;
    auto state = [](S::JobState job, bool stopped = false, bool accepting = true, bool unreachable = false,
                    const QString &message = QString()) {
        S st;
        st.known = true;
        st.job = job;
        st.stopped = stopped;
        st.accepting = accepting;
        st.unreachable = unreachable;
        st.message = message;
        return st;
    };
    auto behind = [&](int ahead, const QString &message) {
        S st = state(S::JobWaiting, false, true, true, message);
        st.stuckBehind = ahead;
        return st;
    };
    // A class, healthy itself, and its members.
    auto of = [&](S::JobState job, QList<S::Member> members) {
        S st = state(job);
        st.isClass = true;
        st.members = std::move(members);
        return st;
    };
    const S::Member jammed{"M1", true, false, 0, "paper jam"}, off{"M2", false, true, 11, "Unable to connect."},
        offWithUs{"M2", false, true, 12, QString()}, ready{"M3", false, false, 0, QString()};
    struct Case {
        const char *what;
        S state;
        int jobId;
        QString problem;
        bool settled;
    } cases[] = {
        {"no answer", S{}, 12, QString(), true},
        {"printed", state(S::JobDone), 12, QString(), true},
        {"cancelled", state(S::JobGone, true), 12, QString(), true},
        {"waiting on a healthy queue", state(S::JobWaiting), 12, QString(), false},
        {"on its way", state(S::JobPrinting, false, true, false, "Connecting to printer."), 12, QString(), false},
        {"stopped", state(S::JobWaiting, true, true, false, "paper jam"), 12,
         "queue Q is stopped: job 12 is waiting (paper jam)", true},
        {"not accepting", state(S::JobWaiting, false, false), 12, "queue Q is not accepting jobs: job 12 is waiting",
         true},
        {"held", state(S::JobHeld), 12, "queue Q holds the job: job 12 is held until it is released", true},
        {"job stopped", state(S::JobStopped, false, true, false, "The printer is not responding."), 12,
         "queue Q stopped the job: job 12 is waiting (The printer is not responding.)", true},
        {"unreachable", state(S::JobPrinting, false, true, true, "The printer is in use."), 12,
         "queue Q cannot reach its printer: job 12 is waiting (The printer is in use.)", true},
        {"behind a job that cannot get through", behind(11, "The printer is in use."), 12,
         "queue Q cannot reach its printer: job 12 is waiting behind job 11 (The printer is in use.)", true},
        {"no job number, healthy", state(S::JobUnknown), 0, QString(), true},
        {"no job number, stopped", state(S::JobUnknown, true), 0, "queue Q is stopped: the job is waiting", true},
        {"class, its member stopped", of(S::JobWaiting, {jammed}), 12,
         "class Q cannot print: job 12 is waiting; queue M1 is stopped (paper jam)", true},
        {"class, its member out of reach with a job before ours", of(S::JobWaiting, {off}), 12,
         "class Q cannot print: job 12 is waiting behind job 11; queue M2 cannot reach its printer (Unable to connect.)",
         true},
        {"class, our job on a member out of reach", of(S::JobPrinting, {offWithUs}), 12,
         "class Q cannot print: job 12 is waiting; queue M2 cannot reach its printer", true},
        {"class, no member can print", of(S::JobWaiting, {jammed, off}), 12,
         "class Q cannot print: job 12 is waiting behind job 11; queue M1 is stopped (paper jam); queue M2 cannot "
         "reach its printer (Unable to connect.)",
         true},
        {"class, one member can print", of(S::JobWaiting, {jammed, off, ready}), 12, QString(), false},
        {"class without members", of(S::JobWaiting, {}), 12, "class Q cannot print: job 12 is waiting; it has no queues",
         true},
        {"class, printed", of(S::JobDone, {jammed}), 12, QString(), true},
        {"class, held", of(S::JobHeld, {jammed}), 12, "queue Q holds the job: job 12 is held until it is released", true},
    };
    FakePrinterBackend b;
    PrinterBackend *old = vdSetPrinterBackend(&b);
    for (const Case &c : cases) {
        b.queueStates["Q"] = c.state;
        const TvdxZplQueueLook look = vdxZplLookAtQueue("Q", c.jobId);
        EXPECT_EQ(look.problem.toStdString(), c.problem.toStdString()) << c.what;
        EXPECT_EQ(look.settled, c.settled) << c.what;
        // A settled look ends the wait at once, whatever the wait allows.
        if (c.settled) {
            EXPECT_EQ(vdxZplQueueProblem("Q", c.jobId, 24 * 3600 * 1000).toStdString(), c.problem.toStdString())
                << c.what;
        }
    }
    // Never settled and nothing shown: once the wait ends, a job its device
    // has is no problem; one still in the spool is, named where it waits.
    S reached = state(S::JobPrinting);
    reached.reached = true;
    S::Member readyWithUs = ready;
    readyWithUs.holdsJob = true;
    S tryingMembers = of(S::JobPrinting, {jammed, readyWithUs});
    const struct {
        const char *what;
        S state;
        QString said;
    } ends[] = {
        {"taken by its printer", reached, QString()},
        {"on its way", state(S::JobPrinting), "job 12 sent to Q: queued, not yet printed: Q: its printer has not taken "
                                              "the job yet"},
        {"waiting", state(S::JobWaiting), "job 12 sent to Q: queued, not yet printed: Q: waiting for its turn"},
        {"at a class's member", tryingMembers,
         "job 12 sent to Q: queued, not yet printed: M3: its printer has not taken the job yet"},
    };
    for (const auto &e : ends) {
        b.queueStates["Q"] = e.state;
        EXPECT_EQ(vdxZplQueueProblem("Q", 12, 0).toStdString(), e.said.toStdString()) << e.what;
    }
    // Tried at every member as long as a device that answers needs: out of reach.
    tryingMembers.jobNotReaching = true;
    b.queueStates["Q"] = tryingMembers;
    EXPECT_EQ(vdxZplQueueProblem("Q", 12, 0).toStdString(),
              "job 12 sent to Q: queued, not yet printed: M3: cannot reach its printer");
    vdSetPrinterBackend(old);
}

// ---- real print server ----------------------------------------------------------

namespace {

class CupsRawJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CupsServer::Shared().Ok())
            GTEST_SKIP() << "no test print server: " << CupsServer::Shared().SkipReason().toStdString();
        CupsServer::Shared().ClearReceived();
    }
    static CupsServer &server() { return CupsServer::Shared(); }
};

} // namespace

TEST_F(CupsRawJob, ArrivesByteForByte)
{
    const int before = int(server().JobTitles().size());
    SendZplToPrinter(-1, "A-Printer", kUmlautLabel);
    ASSERT_TRUE(server().WaitForReceived(1));
    const QByteArray got = server().Received().first();
    EXPECT_EQ(got, QByteArray("^XA^FD\xC3\xA4^FS^XZ"));
    EXPECT_EQ(got.size(), 14);
    const QStringList titles = server().JobTitles();
    ASSERT_EQ(titles.size(), before + 1);
    EXPECT_EQ(titles.last(), "Spooler Document Name");
}

TEST_F(CupsRawJob, UnknownQueueSendsNothing)
{
    const int before = int(server().JobTitles().size());
    try {
        SendZplToPrinter(-1, "No-Such-Printer", kUmlautLabel);
        FAIL() << "no exception";
    } catch (const EZplPrintError &e) {
        EXPECT_EQ(e.message(), "print error 0");
        EXPECT_EQ(e.Cause(), QStringLiteral("the print server %1 has no printer queue named \"No-Such-Printer\"")
                                 .arg(server().Server()));
    }
    EXPECT_EQ(server().JobTitles().size(), before);
    EXPECT_FALSE(server().WaitForReceived(1, 1500));
}

#ifdef VD_ZPL_TOOL
using zpltest::runTool;
using zpltest::ToolRun;

TEST_F(CupsRawJob, ToolListsThePrinters)
{
    const ToolRun r = runTool({"--printers"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const int a = r.out.indexOf("  A-Printer\n"), b = r.out.indexOf("* b-Printer (default)\n");
    EXPECT_GE(a, 0) << r.out.toStdString();
    EXPECT_GT(b, a) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("    papers: Custom (256)\n"));
    EXPECT_TRUE(r.out.contains("    bins: Default (7)\n"));
    EXPECT_TRUE(r.out.contains("    dpi: 600 x 600\n"));
    EXPECT_TRUE(r.out.contains("    margins: left 0, top 0, right 0, bottom 0 mm\n")) << r.out.toStdString();
}

// The list that does not arrive, or a print server that cannot be asked, is
// no list: neither passes for one (an empty list once read "no printers
// installed").
TEST_F(CupsRawJob, ToolListsNoPrintersItCouldNotAskFor)
{
    ToolRun r = runTool({"--printers"}, [](QProcess &p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); });
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("vd-zpl: cannot write to standard output: No space left on device")) << r.err.toStdString();

    r = runTool({"--printers"}, [](QProcess &p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", "127.0.0.1:1");
        p.setProcessEnvironment(env);
    });
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("vd-zpl: the print server 127.0.0.1:1 cannot be reached")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("no printers installed")) << r.out.toStdString();
}

TEST_F(CupsRawJob, ToolSendsAFileToAQueueAndAFile)
{
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FD\xC3\xA4^FS^XZ");
    ToolRun r = runTool({"--raw", dir.file("label.zpl"), "-P", "b-Printer", "-o", dir.file("copy.zpl")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A healthy queue is no news, however long the job takes on a busy machine.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), QByteArray("^XA^FD\xC3\xA4^FS^XZ"));
    EXPECT_EQ(readFile(dir.file("copy.zpl")), QByteArray("^XA^FD\xC3\xA4^FS^XZ"));

    r = runTool({"--raw", dir.file("label.zpl"), "-P", "Nope"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Nope: print error 0")) << r.err.toStdString();
    r = runTool({"--raw", dir.file("missing.zpl"), "-P", "A-Printer"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cannot open")) << r.err.toStdString();
}

// A job whose spool file cannot be written (a full disk; here a file-size
// limit) is withdrawn, with the system's cause: nothing reaches the queue.
TEST_F(CupsRawJob, ToolNamesWhyTheSpoolFileCannotBeWritten)
{
    TempDir dir;
    QByteArray labels;
    while (labels.size() < 200000)
        labels += "^XA^FO50,50^A0N,40,40^FDLabel " + QByteArray::number(labels.size()) + "^FS^XZ\n";
    writeFile(dir.file("labels.zpl"), labels);
    const qsizetype before = server().Jobs().size();
    const ToolRun r = runTool({"--raw", dir.file("labels.zpl"), "-P", "A-Printer"}, [](QProcess &p) {
        p.setChildProcessModifier([] {
            const rlimit limit{rlim_t(4096), rlim_t(4096)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    });
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("vd-zpl: print error 3: cannot write the job's spool file: File too large"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Unknown error")) << r.err.toStdString();
    EXPECT_EQ(server().Jobs().size(), before);
}

TEST_F(CupsRawJob, ToolStreamsALongLabelRunByteForByte)
{
    // VD_LONG_JOB_ROWS raises the row count for a manual run (100000 and more).
    const int rows = qEnvironmentVariableIsSet("VD_LONG_JOB_ROWS") ? qEnvironmentVariableIntValue("VD_LONG_JOB_ROWS")
                                                                     : 5000;
    TempDir dir;
    const QString db = dir.file("serials.db");
    ASSERT_EQ(zpltest::makeDatabase(
                  db, {"CREATE TABLE serials (Serial TEXT, Product TEXT, Lot TEXT, Url TEXT)",
                       QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO serials SELECT printf('SN%08d', i), 'Printer \u00e4', "
                                      "printf('L%04d', i / 50), printf('https://example.org/s/SN%08d', i) FROM n")
                           .arg(rows)}),
              QString());
    const ToolRun r = runTool({"--vector", "--db", db, dataPath("zpl/serial-100x50.vd3"), "-P", "A-Printer", "-o",
                               dir.file("labels.zpl")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Not a terminal: no progress line.
    EXPECT_FALSE(r.err.contains("labels/s")) << r.err.toStdString();
    const QByteArray file = readFile(dir.file("labels.zpl"));
    EXPECT_EQ(file.count("^XZ"), rows);
    ASSERT_TRUE(server().WaitForReceived(1, 300000));
    const QByteArray got = server().Received().first();
    EXPECT_EQ(got.size(), file.size());
    EXPECT_TRUE(got == file);
}

namespace {

// cupsdisable, cupsenable, cupsreject, cupsaccept, cancel against the test server.
bool cupsAdmin(const char *program, const QStringList &args)
{
    QProcess p;
    p.start(QString::fromLatin1(program), QStringList{"-h", CupsServer::Shared().Server()} + args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Whether a running tool catches sig: it sets its Ctrl+C handler just
// before the work a signal stops, so the signal goes once this holds.
bool catchesSignal(qint64 pid, int sig)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

int jobIdIn(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1String("job "));
    return at < 0 ? 0 : text.mid(at + 4).section(u' ', 0, 0).toInt();
}

// The environment of a tool run in locale (LANG and LC_ALL); false, with the
// test failed, when the machine lacks it.
bool localeEnvironment(const char *locale, QProcessEnvironment &env)
{
    const locale_t installed = newlocale(LC_ALL_MASK, locale, locale_t(0));
    if (!installed) {
        ADD_FAILURE() << locale << " is not installed (scripts/install-deps.sh generates it)";
        return false;
    }
    freelocale(installed);
    env = QProcessEnvironment::systemEnvironment();
    env.remove("LANGUAGE");
    env.insert("LANG", locale);
    env.insert("LC_ALL", locale);
    return true;
}

// The tool in each language the print server may speak (a test case each:
// every one waits on the server's retries): the locale, and a word of the
// language that the server's words beside a queue's state hold.
struct ServerLanguage {
    const char *locale;
    const char *word;
};

class CupsRawJobLanguage : public CupsRawJob, public ::testing::WithParamInterface<ServerLanguage> {
protected:
    // The tool's environment in the case's language; false (with a failure) where it is not installed.
    bool environment(QProcessEnvironment &env) const { return localeEnvironment(GetParam().locale, env); }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Languages, CupsRawJobLanguage,
                         ::testing::Values(ServerLanguage{"C.UTF-8", "printer"}, ServerLanguage{"de_DE.UTF-8", "Drucker"}),
                         [](const ::testing::TestParamInfo<ServerLanguage> &info) {
                             return QString::fromLatin1(info.param.locale).section(u'.', 0, 0).toStdString();
                         });

// A job spooled to a queue that will not print it now is not lost, and not
// passed over in silence either: the tool names the queue's state and fails.
TEST_F(CupsRawJob, ToolSaysWhyASpooledJobWaits)
{
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FDwaits^FS^XZ");

    // A stopped queue keeps the job and prints it once started again.
    ASSERT_TRUE(cupsAdmin("cupsdisable", {"-r", "paper jam", "A-Printer"}));
    ToolRun r = runTool({"--raw", dir.file("label.zpl"), "-P", "A-Printer"});
    const bool enabled = cupsAdmin("cupsenable", {"A-Printer"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("vd-zpl: queue A-Printer is stopped: job ")) &&
                r.err.contains(QStringLiteral(" is waiting (paper jam)")))
        << r.err.toStdString();
    EXPECT_GT(jobIdIn(r.err), 0) << r.err.toStdString();
    ASSERT_TRUE(enabled);
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), QByteArray("^XA^FDwaits^FS^XZ"));

    // A queue that takes no jobs refuses it before anything is sent.
    ASSERT_TRUE(cupsAdmin("cupsreject", {"-r", "out of labels", "A-Printer"}));
    r = runTool({"--raw", dir.file("label.zpl"), "-P", "A-Printer"});
    EXPECT_TRUE(cupsAdmin("cupsaccept", {"A-Printer"}));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("A-Printer: print error 1: the queue A-Printer is not accepting jobs "
                                              "(out of labels)")))
        << r.err.toStdString();
}

// A printer that cannot be reached: the job waits in the queue, and the tool
// says so and fails, for a job behind one that is still trying as well,
// whatever language the print server speaks to the user (its back
// end's words come in the job's language; a refused socket device retries
// without changing the queue's state).
TEST_P(CupsRawJobLanguage, ToolNamesAnUnreachablePrinter)
{
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FDfar^FS^XZ");
    static const bool added = server().AddUnreachableQueue("Switched-Off");
    ASSERT_TRUE(added) << server().SkipReason().toStdString();
    QProcessEnvironment env;
    ASSERT_TRUE(environment(env));
    const ToolRun r = runTool({"--raw", dir.file("label.zpl"), "-P", "Switched-Off"},
                              [&](QProcess &p) { p.setProcessEnvironment(env); });
    const int job = jobIdIn(r.err);
    // A second job waits behind the first, which is still trying: it
    // did not reach the printer either, and the tool says why.
    const ToolRun second = runTool({"--raw", dir.file("label.zpl"), "-P", "Switched-Off"},
                                   [&](QProcess &p) { p.setProcessEnvironment(env); });
    const int secondJob = jobIdIn(second.err);
    // Out of the way of the next case's jobs.
    for (const int j : {job, secondJob})
        if (j)
            cupsAdmin("cancel", {QStringLiteral("Switched-Off-%1").arg(j)});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("vd-zpl: queue Switched-Off cannot reach its printer: job ")) &&
                r.err.contains(QStringLiteral(" is waiting (")))
        << r.err.toStdString();
    EXPECT_GT(job, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(GetParam().word), Qt::CaseInsensitive)) << r.err.toStdString();
    EXPECT_EQ(second.exitCode, 1) << second.err.toStdString();
    EXPECT_TRUE(second.err.startsWith(QStringLiteral("vd-zpl: queue Switched-Off cannot reach its printer: job %1 "
                                                     "is waiting behind job %2 (")
                                          .arg(secondJob)
                                          .arg(job)))
        << second.err.toStdString();
    EXPECT_GT(secondJob, job) << second.err.toStdString();
}

// A printer that took the job and works on it for longer than a refused one
// is retried is busy, not unreachable: the tool says nothing, and the job
// prints.
TEST_P(CupsRawJobLanguage, ToolSaysNothingOfABusyPrinter)
{
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FDfar^FS^XZ");
    static const bool added = server().AddBusyQueue("Busy-Printer");
    ASSERT_TRUE(added) << server().SkipReason().toStdString();
    QProcessEnvironment env;
    ASSERT_TRUE(environment(env));
    // The busy printer holds the connection and reads nothing for as
    // long as the tool looks (well past the retry time).
    server().SetBusy(true);
    const qsizetype seenBefore = server().ReceivedByBusy().size();
    const ToolRun busy = runTool({"--raw", dir.file("label.zpl"), "-P", "Busy-Printer"},
                                 [&](QProcess &p) { p.setProcessEnvironment(env); });
    server().SetBusy(false);
    EXPECT_EQ(busy.exitCode, 0) << busy.err.toStdString();
    EXPECT_EQ(busy.err.toStdString(), "");
    ASSERT_TRUE(waitUntil([&] { return server().ReceivedByBusy().size() > seenBefore; }));
    EXPECT_EQ(server().ReceivedByBusy().last(), QByteArray("^XA^FDfar^FS^XZ"));
}

// A class prints through its members: a job sent to a class none of whose
// members can print (stopped, or out of reach with a job stuck there before
// ours, sent to the class or to the member itself) waits, and the tool names
// the class and its member and fails, whatever language the server speaks; a
// class with a member that can print prints.
TEST_P(CupsRawJobLanguage, ToolLooksThroughAClassToItsMembers)
{
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FDclass^FS^XZ");
    static const bool added = server().AddRawQueue("Jammed") && server().AddClass("Jammed-Class", {"Jammed"})
                              && server().AddUnreachableQueue("Off-Member") && server().AddClass("Off-Class", {"Off-Member"})
                              && server().AddRawQueue("Ready") && server().AddClass("Ready-Class", {"Jammed", "Ready"});
    ASSERT_TRUE(added) << server().SkipReason().toStdString();
    ASSERT_TRUE(cupsAdmin("cupsdisable", {"-r", "paper jam", "Jammed"}));
    // A job on its way to the member that cannot reach its printer, sent to
    // aheadTo; once this process sees it stuck, the tool's look may too.
    auto stuckAhead = [&](const char *aheadTo) {
        TvdxZplRawJobStream ahead(-1, QString::fromLatin1(aheadTo));
        ahead.write("^XA^FDahead^FS^XZ");
        ahead.Commit();
        const int id = ahead.JobId();
        EXPECT_TRUE(waitUntil([&] { return !vdxZplLookAtQueue("Off-Class", 0).problem.isEmpty(); }, 60000))
            << aheadTo << " job " << id;
        return id;
    };
    const struct {
        const char *what;
        const char *queue;
        const char *aheadTo; // a job stuck before ours, sent there
        int exitCode;
        QString said; // the start of what the tool says
    } cases[] = {
        {"its one member stopped", "Jammed-Class", nullptr, 1,
         "vd-zpl: class Jammed-Class cannot print: job %1 is waiting; queue Jammed is stopped (paper jam)\n"},
        // The member's own words follow where it has said any by then: a
        // back end that gives the class's job back leaves it none for a while.
        {"behind a job of the class", "Off-Class", "Off-Class", 1,
         "vd-zpl: class Off-Class cannot print: job %1 is waiting behind job %2; queue Off-Member cannot reach its "
         "printer"},
        {"behind a job of the member", "Off-Class", "Off-Member", 1,
         "vd-zpl: class Off-Class cannot print: job %1 is waiting behind job %2; queue Off-Member cannot reach its "
         "printer"},
        {"a member that can print", "Ready-Class", nullptr, 0, QString()},
    };
    QProcessEnvironment env;
    ASSERT_TRUE(environment(env));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server().ClearReceived();
        const int ahead = c.aheadTo ? stuckAhead(c.aheadTo) : 0;
        const ToolRun r = runTool({"--raw", dir.file("label.zpl"), "-P", c.queue},
                                  [&](QProcess &p) { p.setProcessEnvironment(env); });
        const int job = jobIdIn(r.err);
        // Out of the way of the next case.
        for (const int j : {ahead, job})
            if (j)
                cupsAdmin("cancel", {QString::number(j)});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err.toStdString(), "");
            ASSERT_TRUE(server().WaitForReceived(1));
            EXPECT_EQ(server().Received().first(), QByteArray("^XA^FDclass^FS^XZ"));
            continue;
        }
        EXPECT_GT(job, 0) << r.err.toStdString();
        const QString said = c.aheadTo ? c.said.arg(job).arg(ahead) : c.said.arg(job);
        EXPECT_TRUE(r.err.startsWith(said)) << r.err.toStdString() << "\nnot: " << said.toStdString();
    }
    EXPECT_TRUE(cupsAdmin("cupsenable", {"Jammed"}));
}

// A class whose members all cannot reach their printers: the job passes from
// member to member, the idle one looking able to print while the other
// tries. When the wait ends the job has not left the spool: the tool says
// where it is and why, in the same words whatever language the server
// speaks, and fails. Where both members have already given up by then (a
// slow machine), the tool says the class cannot print; where no member has
// taken the job yet (a slower one), it says that: each as true, and as
// much a failure.
TEST_P(CupsRawJobLanguage, ToolSaysAJobOfAClassOfDeadMembersIsNotYetPrinted)
{
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FDnobody^FS^XZ");
    static const bool added = server().AddUnreachableQueue("Dead-A") && server().AddUnreachableQueue("Dead-B")
                              && server().AddClass("Dead-Class", {"Dead-A", "Dead-B"});
    ASSERT_TRUE(added) << server().SkipReason().toStdString();
    static const QRegularExpression said(QStringLiteral(
        "^vd-zpl: (?:job (\\d+) sent to Dead-Class: queued, not yet printed: (?:Dead-[AB]: cannot reach its printer"
        "|Dead-[AB]: its printer has not taken the job yet|Dead-Class: no member has taken the job yet)"
        "|class Dead-Class cannot print: job (\\d+) is waiting; queue Dead-A cannot reach its printer[^;\n]*;"
        " queue Dead-B cannot reach its printer[^\n]*)\n$"));
    QProcessEnvironment env;
    ASSERT_TRUE(environment(env));
    const ToolRun r = runTool({"--raw", dir.file("label.zpl"), "-P", "Dead-Class"},
                              [&](QProcess &p) { p.setProcessEnvironment(env); });
    const QRegularExpressionMatch m = said.match(r.err);
    // Out of the way of the next case.
    const int job = jobIdIn(r.err);
    if (job)
        cupsAdmin("cancel", {QString::number(job)});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(m.hasMatch()) << r.err.toStdString();
}

// A print server whose spool takes less than the job answers before it has
// all of it: the tool names that answer (the server's status, and its words
// in the user's language), fails, and nothing prints.
TEST(CupsFullSpool, ToolNamesWhatTheServerAnswered)
{
    CupsServer small("MaxRequestSize 64k\n");
    if (!small.Start())
        GTEST_SKIP() << "no test print server: " << small.SkipReason().toStdString();
    ASSERT_TRUE(small.AddRawQueue("rawq1"));
    TempDir dir;
    QByteArray big;
    while (big.size() < (1 << 20))
        big += "^XA^FO20,20^A0N,30,30^FDa label that fills the spool^FS^XZ\n";
    writeFile(dir.file("big.zpl"), big);
    for (const char *locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        QProcessEnvironment env;
        if (!localeEnvironment(locale, env))
            continue;
        env.insert("CUPS_SERVER", small.Server());
        const ToolRun r = runTool({"--raw", dir.file("big.zpl"), "-P", "rawq1"},
                                  [&](QProcess &p) { p.setProcessEnvironment(env); });
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        // The server's status by its name, then its words. (Which status
        // arrives depends on whether the server's answer outran its closing
        // the connection: too large a request, or a request not finished.)
        static const QRegularExpression said(QStringLiteral(
            "^vd-zpl: rawq1: print error 4: the print server refused the job: (client|server)-error-[a-z-]+ \\(.+\\)\n$"));
        EXPECT_TRUE(said.match(r.err).hasMatch()) << r.err.toStdString();
    }
    EXPECT_TRUE(small.Jobs().isEmpty());
    EXPECT_TRUE(small.Received().isEmpty());
}

// A job held in its queue is named as held, and prints once released.
TEST_F(CupsRawJob, AHeldJobIsNamedAndPrintsOnceReleased)
{
    // Stopped first, so the job is still there to be held.
    ASSERT_TRUE(cupsAdmin("cupsdisable", {"A-Printer"}));
    TvdxZplRawJobStream job(-1, "A-Printer");
    job.write("^XA^FDheld^FS^XZ");
    job.Commit();
    const int id = job.JobId();
    ASSERT_GT(id, 0);
    const QString name = QStringLiteral("A-Printer-%1").arg(id);
    const bool held = cupsAdmin("lp", {"-i", name, "-H", "hold"});
    ASSERT_TRUE(cupsAdmin("cupsenable", {"A-Printer"}));
    ASSERT_TRUE(held);
    const TvdxZplQueueLook look = vdxZplLookAtQueue("A-Printer", id);
    EXPECT_EQ(look.problem.toStdString(),
              QStringLiteral("queue A-Printer holds the job: job %1 is held until it is released").arg(id).toStdString());
    EXPECT_TRUE(look.settled);
    EXPECT_TRUE(server().Received().isEmpty());
    ASSERT_TRUE(cupsAdmin("lp", {"-i", name, "-H", "resume"}));
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), QByteArray("^XA^FDheld^FS^XZ"));
    EXPECT_TRUE(vdtest::waitUntil([&] { return vdxZplLookAtQueue("A-Printer", id).settled; }));
    EXPECT_EQ(vdxZplLookAtQueue("A-Printer", id).problem.toStdString(), "");
}

// Ctrl+C while the tool waits to hear how a spooled job fares ends only the
// wait: the tool says which job is in which queue, where it stands as the
// queue said it, and how to withdraw it, exits 130, and the job prints.
TEST_F(CupsRawJob, CtrlCDuringTheWaitNamesTheJobAndWhereItStands)
{
    static const bool added = server().AddBusyQueue("Busy-Printer");
    ASSERT_TRUE(added) << server().SkipReason().toStdString();
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FDlater^FS^XZ");
    // The printer works on a first job: the tool's job waits behind it with
    // nothing wrong, so the tool keeps looking.
    server().SetBusy(true);
    const qsizetype seenBefore = server().ReceivedByBusy().size();
    SendZplToPrinter(-1, "Busy-Printer", QStringLiteral("^XA^FDfirst^FS^XZ"));
    const qsizetype jobsBefore = server().JobTitles().size();
    QProcess p;
    p.start(QStringLiteral(VD_ZPL_TOOL), {"--raw", dir.file("label.zpl"), "-P", "Busy-Printer"});
    ASSERT_TRUE(p.waitForStarted());
    // Spooled (the server lists the job only once its request is whole), and
    // the tool catches Ctrl+C again: it is waiting.
    const bool waiting = waitUntil([&] {
        return p.state() != QProcess::Running ||
               (server().JobTitles().size() > jobsBefore && catchesSignal(p.processId(), SIGINT));
    }) && p.state() == QProcess::Running;
    if (!waiting)
        server().SetBusy(false);
    ASSERT_TRUE(waiting) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    const bool ended = p.waitForFinished(kEventDeadlineMs);
    const int job = server().Jobs().isEmpty() ? 0 : server().Jobs().last().id;
    // The printer is free again: both jobs print, the tool's after the first.
    server().SetBusy(false);
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
              QStringLiteral("vd-zpl: stopped waiting for news of job %1 in queue Busy-Printer: queued, not yet "
                             "printed: Busy-Printer: waiting for its turn (cancel Busy-Printer-%1 withdraws it)\n")
                  .arg(job)
                  .toStdString());
    ASSERT_TRUE(waitUntil([&] { return server().ReceivedByBusy().size() >= seenBefore + 2; }));
    const QList<QByteArray> got = server().ReceivedByBusy().mid(seenBefore);
    EXPECT_EQ(got, (QList<QByteArray>{"^XA^FDfirst^FS^XZ", "^XA^FDlater^FS^XZ"}));
}

// Ctrl+C while the job waits at a class none of whose members can reach its
// printer (before the queue has given up on them): the tool once said the
// job would print. It says where the job stands, never that it will print,
// in any language the server speaks; the job stays for the user to cancel.
TEST_F(CupsRawJob, CtrlCWhileAClassOfDeadMembersHoldsTheJobSaysItHasNotPrinted)
{
    TempDir dir;
    writeFile(dir.file("label.zpl"), "^XA^FDnobody^FS^XZ");
    static const bool added = server().AddUnreachableQueue("Dead-A") && server().AddUnreachableQueue("Dead-B")
                              && server().AddClass("Dead-Class", {"Dead-A", "Dead-B"});
    ASSERT_TRUE(added) << server().SkipReason().toStdString();
    static const QRegularExpression said(
        QStringLiteral("^vd-zpl: stopped waiting for news of job (\\d+) in queue Dead-Class: "
                       "(?:queued, not yet printed: (?:Dead-Class|Dead-[AB]): [^\n]*|not printed: class Dead-Class "
                       "cannot print: [^\n]*) \\(cancel Dead-Class-\\1 withdraws it\\)\n$"));
    for (const char *locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        QProcessEnvironment env;
        if (!localeEnvironment(locale, env))
            continue;
        env.insert("CUPS_SERVER", server().Server());
        const qsizetype jobsBefore = server().JobTitles().size();
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VD_ZPL_TOOL), {"--raw", dir.file("label.zpl"), "-P", "Dead-Class"});
        ASSERT_TRUE(p.waitForStarted());
        const bool waiting = waitUntil([&] {
            return p.state() != QProcess::Running ||
                   (server().JobTitles().size() > jobsBefore && catchesSignal(p.processId(), SIGINT));
        }) && p.state() == QProcess::Running;
        ASSERT_TRUE(waiting) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), SIGINT);
        ASSERT_TRUE(p.waitForFinished(kEventDeadlineMs));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (const int job = jobIdIn(err))
            cupsAdmin("cancel", {QString::number(job)});
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
        EXPECT_TRUE(said.match(err).hasMatch()) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("will print"))) << err.toStdString();
    }
}

// A run killed while its job streams out leaves no job in the queue, held
// or otherwise: the print server makes the job only from a complete request.
TEST_F(CupsRawJob, AJobKilledMidStreamLeavesNothingInTheQueue)
{
    TempDir dir;
    const QString endless = dir.file("endless.vd3");
    writeFile(endless, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">"
                       "<TvdxReportPage Name=\"Page1\" PaperWidth=\"50\" PaperHeight=\"30\" PaperSize=\"256\">"
                       "<TvdxMasterData Name=\"Rows\" Left=\"0\" Top=\"0\" Width=\"180\" Height=\"20\" "
                       "RowCount=\"2000000000\"><TvdxMemoView Name=\"Row\" Left=\"0\" Top=\"0\" Width=\"180\" "
                       "Height=\"20\" Text=\"row\"/></TvdxMasterData></TvdxReportPage></TvdxReport>\n");
    const qsizetype before = server().Jobs().size();
    QProcess p;
    p.start(QStringLiteral(VD_ZPL_TOOL), {"--vector", endless, "-P", "A-Printer"});
    ASSERT_TRUE(p.waitForStarted());
    // The job is open once the tool is streaming labels: wait for its Ctrl+C
    // handler, set just before the labels start.
    const bool streaming =
        waitUntil([&] { return p.state() != QProcess::Running || catchesSignal(p.processId(), SIGINT); }) &&
        p.state() == QProcess::Running;
    ASSERT_TRUE(streaming) << p.readAllStandardError().toStdString();
    // Labels on their way: the tool has written a few megabytes.
    auto written = [&] {
        QFile f(QStringLiteral("/proc/%1/io").arg(p.processId()));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.startsWith("wchar:"))
                    return line.mid(6).trimmed().toLongLong();
        return 0LL;
    };
    for (int i = 0; i < 6000 && written() < 3 * 1024 * 1024 && p.state() == QProcess::Running; ++i)
        QThread::msleep(20);
    ASSERT_EQ(p.state(), QProcess::Running);
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    // A job that follows prints, and is the only new one.
    SendZplToPrinter(-1, "A-Printer", kUmlautLabel);
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), QByteArray("^XA^FD\xC3\xA4^FS^XZ"));
    EXPECT_EQ(server().Jobs().size(), before + 1);
}

TEST_F(CupsRawJob, ToolExportsATemplateToAQueue)
{
    TempDir dir;
    const ToolRun r = runTool({"--vector", dataPath("zpl/hello.vd3"), "-P", "A-Printer", "-o", dir.file("hello.zpl")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray hello =
        "\r\n^XA^CI28\r\n\r\n^FO21,42^FB211,2,0,L,0\r\n^FWN\r\n^AA,20,10\r\n^FDHello^FS\r\n^XZ\r\n";
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), hello);
    EXPECT_EQ(readFile(dir.file("hello.zpl")), hello);
    EXPECT_EQ(server().JobTitles().last(), "Spooler Document Name");
}
#endif

TEST_F(CupsRawJob, StreamedJobArrivesByteForByteAndADroppedOneNotAtAll)
{
    // Two megabytes in pieces of 64 KiB, the way a long label run goes out.
    QByteArray whole;
    for (int i = 0; whole.size() < 2 * 1024 * 1024; ++i)
        whole += QStringLiteral("^XA^CI28\r\n^FO21,17^FDSN%1 \u00e4^FS\r\n^XZ\r\n").arg(i, 8, 10, QChar(u'0')).toUtf8();
    {
        TvdxZplRawJobStream dropped(-1, "A-Printer");
        dropped.write("^XA^FDnever printed^FS^XZ");
    }
    {
        TvdxZplRawJobStream job(-1, "A-Printer");
        for (qsizetype at = 0; at < whole.size(); at += 65536)
            ASSERT_EQ(job.write(whole.mid(at, 65536)), std::min<qsizetype>(65536, whole.size() - at));
        job.Commit();
    }
    ASSERT_TRUE(server().WaitForReceived(1, 60000));
    const QByteArray got = server().Received().first();
    EXPECT_EQ(got.size(), whole.size());
    EXPECT_TRUE(got == whole);
    EXPECT_FALSE(server().WaitForReceived(2, 1500));
}

TEST_F(CupsRawJob, EmptyTextIsWithdrawnQuietly)
{
    // The server takes no empty document: the job is made, then withdrawn,
    // no error, nothing reaches the printer, and the queue goes on working.
    SendZplToPrinter(-1, "A-Printer", QString());
    SendZplToPrinter(-1, "A-Printer", kUmlautLabel);
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), QByteArray("^XA^FD\xC3\xA4^FS^XZ"));
}

TEST_F(CupsRawJob, PrinterThatHangsUpEarly)
{
    // The print server has taken the whole job before its device hangs up:
    // the job is handed over, nothing blocks, and other queues go on working.
    ASSERT_TRUE(server().AddClosingQueue("Early", 10));
    QString big = "^XA^FD";
    big += QString(200000, QChar(u'x'));
    big += "^FS^XZ";
    SendZplToPrinter(-1, "Early", big);
    SendZplToPrinter(-1, "A-Printer", kUmlautLabel);
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), QByteArray("^XA^FD\xC3\xA4^FS^XZ"));
    vdtest::waitUntil([&] { return !server().ReceivedByClosing().isEmpty(); });
    const QList<QByteArray> cut = server().ReceivedByClosing();
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_TRUE(big.toUtf8().startsWith(cut.first())) << cut.first().toStdString();
}
