// The vd-prepare tool over a real SQLite file: values of expressions with the
// data sets on their first record, and the messages of failures.
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef VD_PREPARE_TOOL
namespace {

// An rc of -1 means that no exit code was read, so a run that times out matches neither the 0 nor
// the 1 the tests expect.
struct PrepareToolToolRun {
    int rc = -1;
    QString out, err;
};

class PrepareToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = QStringLiteral(VD_PREPARE_TOOL);
        // The skip returns from SetUp and keeps the test body from running, so it has to come
        // before the first use of sqlite3.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        db = dir.file(QStringLiteral("t.db"));
        QProcess p;
        // The arguments go as a list, without a shell, and the adjacent literals join into one SQL
        // argument. The row with 21 is inserted first, and the value test below relies on it being
        // the first record.
        p.start(QStringLiteral("sqlite3"), {db, QStringLiteral("create table t(n integer, s text);"
                                                               "insert into t values (21, 'first');"
                                                               "insert into t values (5, 'second');")});
        // The exit code is read only once the process has ended, which the order of the &&
        // guarantees. A failed ASSERT here also stops the test body, so no test runs against a
        // half-made database.
        ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0);
    }
    PrepareToolToolRun run(const QStringList &args)
    {
        QProcess p;
        // The report path is the first argument of each run; the caller's options follow it.
        p.start(tool, QStringList{vdtest::dataPath(QStringLiteral("report/calc.vd3"))} + args);
        PrepareToolToolRun r;
        // On a timeout the caller gets the untouched defaults, rc -1 and empty texts. The QProcess
        // destructor then ends a tool that is still running.
        if (!p.waitForFinished(vdtest::kEventDeadlineMs))
            return r;
        r.rc = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    vdtest::TempDir dir;
    QString tool, db;
};

TEST_F(PrepareToolTest, PrintsEachValueOnALine)
{
    // The expressions come out in the order given: 21 * 2 is 42, then the text of the same record.
    const PrepareToolToolRun r = run({QStringLiteral("--query"), QStringLiteral("T"), db, QStringLiteral("select n, s from t"),
                       QStringLiteral("--eval"), QStringLiteral("<T.\"n\"> * 2"), QStringLiteral("--eval"),
                       QStringLiteral("<T.\"s\">"), QStringLiteral("--eval"), QStringLiteral("Page#")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // One empty page prepared: its number.
    EXPECT_EQ(r.out, QStringLiteral("42\nfirst\n1\n"));
}

TEST_F(PrepareToolTest, FailuresPrintTheirMessageAndExitOne)
{
    PrepareToolToolRun r = run({QStringLiteral("--eval"), QStringLiteral("1 +")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Error in expression '1 +'"))) << r.err.toStdString();

    // The database file is never created, and the query needs no table. The expression 1 could be
    // evaluated without data, yet nothing is printed, because the query fails first.
    r = run({QStringLiteral("--query"), QStringLiteral("T"), dir.file(QStringLiteral("none.db")),
             QStringLiteral("select 1"), QStringLiteral("--eval"), QStringLiteral("1")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("The following error(s) have occured:\r\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    // Here the database exists and the table does not; the message opens with the same line as for
    // the missing file.
    r = run({QStringLiteral("--query"), QStringLiteral("T"), db, QStringLiteral("select nothing from nowhere")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("The following error(s) have occured:\r\n"))) << r.err.toStdString();
}

// A value that cannot be worked out (an object where a value goes) is
// named by its expression, after the values before it.
TEST_F(PrepareToolTest, AnExpressionThatFailsIsNamed)
{
    // The middle expression fails: 1 + 1 has already printed 2, and the 3 after it is never
    // printed, so the whole output is one line.
    const PrepareToolToolRun r = run({QStringLiteral("--eval"), QStringLiteral("1 + 1"), QStringLiteral("--eval"),
                                      QStringLiteral("Page1"), QStringLiteral("--eval"), QStringLiteral("3")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out.toStdString(), "2\n");
    EXPECT_EQ(r.err.toStdString(), "vd-prepare: cannot evaluate Page1: Invalid variant type conversion\n");
}

} // namespace
#endif
