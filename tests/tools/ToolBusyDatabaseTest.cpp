// A database file another program writes to, beside every tool that reads
// one: a writer that commits in a loop fails no run; a lock held for long
// (until the test lets go) is waited for; Ctrl+C during the wait ends the
// tool at once, naming the file and the lock; and a read that fails, at
// once or half way (a damaged page), makes no file and no print job from
// the rows that came.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/CupsServer.h"
#include "common/PdfPages.h"
#include "common/SqliteLock.h"
#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <sys/syscall.h>

using namespace toolstest;

namespace busydb {

// A tool run over the product label and the database file, and whether
// what it made is whole (a label or page per detail line).
struct Reader {
    const char *name;
    const char *tool;
    std::function<QStringList(const QString &db, const QString &folder)> args;
    std::function<bool(const ToolRun &run, const QString &folder)> whole;
    bool stopsOnSignal; // Ctrl+C says what it leaves (a tool that only prints just ends)
};

QStringList details(const QString &db)
{
    return {"--db", db, "--dataset", QString::fromUtf8(kDetails)};
}

const Reader kReaders[] = {
    {"vd-zpl, label road", "vd-zpl",
     [](const QString &db, const QString &folder) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "-o", folder + "/out.zpl"} + details(db);
     },
     [](const ToolRun &, const QString &folder) { return vdtest::readFile(folder + "/out.zpl").count("^XZ") == 12; },
     true},
    {"vd-export, PDF", "vd-export",
     [](const QString &db, const QString &folder) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "--pdf", folder + "/out.pdf"} + details(db);
     },
     [](const ToolRun &, const QString &folder) { return vdtest::readPdfPages(folder + "/out.pdf").size() == 12; },
     true},
    {"vd-export, older --query", "vd-export",
     [](const QString &db, const QString &) {
         return QStringList{"--trace", sample(QStringLiteral("product-label.vd3")), "--query", "vdxDBDataset1", db,
                            QString::fromUtf8(kDetails).section(u'=', 1)};
     },
     [](const ToolRun &r, const QString &) { return r.out.count("StartPage") == 12; }, true},
    {"vd-prepare", "vd-prepare",
     [](const QString &db, const QString &) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "--eval", "<vdxDBDataset1.\"Description\">"} +
                details(db);
     },
     [](const ToolRun &r, const QString &) { return r.out.startsWith("Copper wire "); }, false},
    {"designer's preview", "vd-design",
     [](const QString &db, const QString &folder) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "--preview", "--grab", folder + "/p.png"} +
                details(db);
     },
     [](const ToolRun &r, const QString &) { return r.out == "12 pages\n"; }, true},
    {"designer's data tree", "vd-design",
     [](const QString &db, const QString &folder) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "--grab", folder + "/d.png"} + details(db);
     },
     [](const ToolRun &r, const QString &folder) { return r.rc == 0 && QFileInfo(folder + "/d.png").size() > 0; },
     true},
    {"wizard", "vd-design",
     [](const QString &db, const QString &folder) {
         return QStringList{"--wizard", "--fields", "Description,Quantity", "-o", folder + "/w.vd3"} + details(db);
     },
     [](const ToolRun &, const QString &folder) {
         return vdtest::readFile(folder + "/w.vd3").contains("DataField=\"Quantity\"");
     },
     true},
};

// A copy of the sample database to write to.
QString copyOfSamples(const QString &folder)
{
    const QString db = folder + QStringLiteral("/busy.sqlite");
    QFile::remove(db);
    EXPECT_TRUE(QFile::copy(sampleDatabase(), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    return db;
}

// Whether the process waits for the locked file: it has the file open and
// its main thread naps (the wait's; nothing else of a tool sleeps with a
// database open). Where the kernel does not show the thread's call, the
// open file alone.
bool waitsForLock(qint64 pid, const QString &file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    bool open = false;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::AllEntries | QDir::System))
        open = open || fd.symLinkTarget() == target;
    if (!open)
        return false;
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!call.open(QIODevice::ReadOnly))
        return true;
    const QByteArray what = call.readAll();
    if (what.isEmpty())
        return true;
    const int nr = what.split(' ').value(0).toInt();
    return nr == SYS_nanosleep || nr == SYS_clock_nanosleep;
}

// Starts a tool and waits until it waits for the lock; false when it ended first.
bool startWaiting(QProcess &p, const Reader &r, const QString &db, const QString &folder,
                  const QProcessEnvironment &env = bareEnvironment())
{
    p.setProcessEnvironment(env);
    p.start(toolPath(QString::fromLatin1(r.tool)), r.args(db, folder));
    if (!p.waitForStarted(vdtest::kEventDeadlineMs))
        return false;
    const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
    while (p.state() == QProcess::Running && !deadline.hasExpired()) {
        if (waitsForLock(p.processId(), db))
            return true;
        p.waitForFinished(10);
    }
    return false;
}

// The microseconds of naps a tool run with the nap log has taken so far.
qint64 nappedUs(const QString &log)
{
    qint64 us = 0;
    for (const QByteArray &line : vdtest::readFile(log).split('\n'))
        us += line.toLongLong();
    return us;
}

ToolRun finish(QProcess &p)
{
    ToolRun r;
    if (!p.waitForFinished(vdtest::kEventDeadlineMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool haveShells()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

} // namespace busydb

using namespace busydb;

// A test case per reader.
class BusyDatabaseReader : public ::testing::TestWithParam<int> {
protected:
    const Reader &r = kReaders[GetParam()];
};

INSTANTIATE_TEST_SUITE_P(Readers, BusyDatabaseReader, ::testing::Range(0, int(std::size(kReaders))),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(QString::fromLatin1(kReaders[info.param].name));
                         });

// A program committing every couple of milliseconds (rollback journal, as
// SQLite writes by default) beside label jobs and report exports, and every
// other reader once: every run completes, whole.
TEST_P(BusyDatabaseReader, AWriterCommittingInALoopFailsNoRun)
{
    if (!haveShells())
        GTEST_SKIP() << "sqlite3 or python3 not installed";
    vdtest::TempDir dir;
    const QString db = copyOfSamples(dir.path());
    QProcess writer;
    writer.start(QStringLiteral("python3"),
                 {"-c",
                  "import sqlite3, sys, time\n"
                  "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=60)\n"
                  "c.execute('CREATE TABLE Log (n INTEGER)')\n"
                  "print('writing', flush=True)\n"
                  "i = 0\n"
                  "while True:\n"
                  "    c.execute('BEGIN IMMEDIATE')\n"
                  "    c.execute('INSERT INTO Log VALUES (?)', (i,))\n"
                  "    c.execute('COMMIT')\n"
                  "    i += 1\n"
                  "    time.sleep(0.002)\n",
                  db});
    ASSERT_TRUE(writer.waitForReadyRead(vdtest::kEventDeadlineMs)) << writer.readAllStandardError().toStdString();
    ASSERT_TRUE(writer.readAllStandardOutput().contains("writing"));
    const int runs = QByteArray(r.tool) == "vd-zpl" || QByteArray(r.name) == "vd-export, PDF" ? 4 : 1;
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        vdtest::TempDir out;
        const ToolRun run = runTool(QString::fromLatin1(r.tool), r.args(db, out.path()));
        EXPECT_EQ(run.rc, 0) << run.err.toStdString();
        EXPECT_TRUE(r.whole(run, out.path())) << run.outText().toStdString() << run.err.toStdString();
    }
    // The writer was at it all along.
    EXPECT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
    writer.kill();
    writer.waitForFinished();
}

// A lock held until the tool, seen waiting for it, has napped for a second
// more (four times the quarter second readers once gave up after; told by
// the naps the tool asks for, not timed): every reader waits it out, then
// completes whole.
TEST_P(BusyDatabaseReader, ALockHeldForLongIsWaitedFor)
{
    if (!haveShells())
        GTEST_SKIP() << "sqlite3 or python3 not installed";
    constexpr qint64 kHeldUs = 1000000;
    vdtest::TempDir dir;
    const QString db = copyOfSamples(dir.path());
    vdtest::TempDir out;
    vdtest::SqliteLock lock(db);
    ASSERT_TRUE(lock.Holding());
    const QString naps = out.file(QStringLiteral("naps"));
    QProcessEnvironment env = preloaded(bareEnvironment(), QStringLiteral(VD_NAP_LOG));
    env.insert(QStringLiteral("VD_TEST_NAP_LOG"), naps);
    QProcess p;
    ASSERT_TRUE(startWaiting(p, r, db, out.path(), env))
        << "ended without waiting: " << p.readAllStandardError().toStdString();
    const qint64 seen = nappedUs(naps);
    const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
    while (p.state() == QProcess::Running && nappedUs(naps) - seen < kHeldUs && !deadline.hasExpired())
        p.waitForFinished(10);
    const qint64 waited = nappedUs(naps) - seen;
    EXPECT_EQ(p.state(), QProcess::Running)
        << "gave up after " << waited / 1000 << " ms of naps: " << p.readAllStandardError().toStdString();
    EXPECT_GE(waited, kHeldUs);
    lock.Release();
    const ToolRun run = finish(p);
    EXPECT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_TRUE(r.whole(run, out.path())) << run.outText().toStdString() << run.err.toStdString();
}

// Ctrl+C or SIGTERM while a tool waits for the lock ends it at once (the
// lock still held), with a line naming the file and the lock; nothing is
// written, and an older file stays.
TEST(BusyDatabase, AStopDuringTheWaitNamesTheFileAndTheLock)
{
    if (!haveShells())
        GTEST_SKIP() << "sqlite3 or python3 not installed";
    vdtest::TempDir dir;
    const QString db = copyOfSamples(dir.path());
    vdtest::SqliteLock lock(db);
    ASSERT_TRUE(lock.Holding());
    for (const Reader &r : kReaders) {
        if (!r.stopsOnSignal)
            continue;
        for (const int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(r.name) + (sig == SIGINT ? ", SIGINT" : ", SIGTERM"));
            vdtest::TempDir out;
            for (const char *name : {"out.zpl", "out.pdf"})
                ASSERT_TRUE(vdtest::writeFile(out.file(QString::fromLatin1(name)), "older\n"));
            QProcess p;
            ASSERT_TRUE(startWaiting(p, r, db, out.path())) << p.readAllStandardError().toStdString();
            ASSERT_TRUE(endsOnSignal(p, sig));
            EXPECT_EQ(p.exitCode(), 130);
            const QString err = QString::fromUtf8(p.readAllStandardError());
            EXPECT_TRUE(err.contains(QStringLiteral("stopped while waiting for the database file %1, which another "
                                                    "program holds locked")
                                         .arg(db)))
                << err.toStdString();
            for (const char *name : {"out.zpl", "out.pdf"})
                EXPECT_EQ(vdtest::readFile(out.file(QString::fromLatin1(name))), "older\n") << name;
            EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        }
    }
}

// A read that fails, half way (a table whose read breaks off at a damaged
// page) or at once (a data set whose file is not there): no label file, no
// PDF or prepared report (the older files stay), no pages in the designer's
// preview, and no print job, the labels sent so far withdrawn; each names
// the cause.
TEST(BusyDatabase, AReadThatFailsMakesNoFileAndNoJob)
{
    if (!haveShells())
        GTEST_SKIP() << "sqlite3 or python3 not installed";
    vdtest::TempDir dir;
    const QString db = dir.file(QStringLiteral("damaged.sqlite"));
    // 300 rows, four to a page of 4 KiB; page 40 is in the middle.
    ASSERT_TRUE(vdtest::runSqlite(db, "PRAGMA page_size=4096; CREATE TABLE t (n INTEGER, pad TEXT);\n"
                                      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300) "
                                      "INSERT INTO t SELECT i, printf('%01000d', i) FROM c;\n"));
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4096 * 40);
        ASSERT_EQ(f.write(QByteArray(4096, '\xff')), 4096);
    }
    const QString rows = QStringLiteral("SELECT n AS DetailID, 'Row ' || n AS Description, 1 AS Quantity, 1 AS Amount, "
                                        "'4006381333917' AS CertificateCode FROM t ORDER BY rowid");
    const QString missing = dir.file(QStringLiteral("missing.sqlite"));
    const struct {
        const char *why;
        QStringList data;
        QString says;
    } failures[] = {
        {"a damaged page half way", {"--db", db, "--dataset", "vdxDBDataset1=" + rows},
         QStringLiteral("Database file is damaged: %1").arg(db)},
        {"a file that is not there", {"--query", "vdxDBDataset1", missing, rows},
         QStringLiteral("Database file not found: %1").arg(missing)},
    };
    const QString product = sample(QStringLiteral("product-label.vd3"));
    const QByteArray older = "older\n";
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.why);
        const QStringList &data = failure.data;
        const struct {
            const char *name;
            const char *tool;
            QStringList args;
            const char *file; // an older file that must stay
        } runs[] = {
            {"labels", "vd-zpl", QStringList{product, "-o", dir.file("out.zpl")} + data, "out.zpl"},
            {"labels, vector", "vd-zpl", QStringList{product, "--vector", "-o", dir.file("out.zpl")} + data, "out.zpl"},
            {"PDF", "vd-export", QStringList{product, "--pdf", dir.file("out.pdf")} + data, "out.pdf"},
            {"prepared report", "vd-export", QStringList{product, "--save", dir.file("out.vp3")} + data, "out.vp3"},
            {"preview", "vd-design", QStringList{product, "--preview", "--grab", dir.file("p.png")} + data, "p.png"},
        };
        for (const auto &run : runs) {
            SCOPED_TRACE(run.name);
            ASSERT_TRUE(vdtest::writeFile(dir.file(QString::fromLatin1(run.file)), older));
            const ToolRun r = runTool(QString::fromLatin1(run.tool), run.args);
            EXPECT_EQ(r.rc, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(failure.says)) << r.err.toStdString();
            EXPECT_EQ(vdtest::readFile(dir.file(QString::fromLatin1(run.file))), older);
        }

        vdtest::CupsServer &server = vdtest::CupsServer::Shared();
        ASSERT_TRUE(server.Ok()) << server.SkipReason().toStdString();
        server.ClearReceived();
        const QList<vdtest::CupsServer::JobInfo> before = server.Jobs();
        const int lastBefore = before.isEmpty() ? 0 : before.last().id;
        QProcessEnvironment env = bareEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), server.Server());
        const ToolRun r = runTool(QStringLiteral("vd-zpl"), QStringList{product, "-P", "A-Printer"} + data, env);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(failure.says)) << r.err.toStdString();
        constexpr int kCancelled = 7; // job-state "canceled"
        for (const vdtest::CupsServer::JobInfo &job : server.Jobs())
            if (job.id > lastBefore)
                EXPECT_EQ(job.state, kCancelled) << "job " << job.id;
        EXPECT_TRUE(server.Received().isEmpty());
    }
}
