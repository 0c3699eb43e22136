// The vd-export tool: the orders template over the shop data traces to the
// golden trace, a page list selects pages, and bad input ends with a message
// and an exit code instead of output.
#include "common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef VD_EXPORT_TOOL
namespace {

struct ToolRun {
    // -1 means no result in time: the tool did not start or was killed at the deadline. run() sets
    // -2 for a crash, so neither can pass for the 0, 1 or 2 the tests expect.
    int rc = -1;
    QString out, err;
};

class ExportToolTest : public ::testing::Test {
protected:
    // Builds the shop database anew for each test. A skip or a failed assertion here also keeps
    // the test body from running, so the tests can rely on db and golden being filled.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        db = dir.file(QStringLiteral("shop.db"));
        QProcess p;
        p.setStandardInputFile(vdtest::dataPath(QStringLiteral("engine/shop.sql")));
        p.start(QStringLiteral("sqlite3"), {db});
        // The wait comes first because the exit code has a meaning only once sqlite3 has ended; &&
        // keeps that order.
        ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0);
        golden = QString::fromUtf8(vdtest::readFile(vdtest::dataPath(QStringLiteral("engine/orders.trace"))));
        // An empty golden trace would equal the output of a tool that printed nothing.
        ASSERT_FALSE(golden.isEmpty());
    }
    // Runs the tool to its end and gathers the exit code and both streams. It never fails a test
    // by itself; the caller judges the result.
    static ToolRun run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VD_EXPORT_TOOL), args);
        ToolRun r;
        if (!p.waitForFinished(vdtest::kEventDeadlineMs)) {
            // The second wait lets the killed process end before QProcess is destroyed. Both texts
            // stay empty and rc stays -1.
            p.kill();
            p.waitForFinished();
            return r;
        }
        // exitCode() is valid only after a normal exit, so a crash gets its own value.
        r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QString orders() const { return vdtest::dataPath(QStringLiteral("engine/orders.vd3")); }

    vdtest::TempDir dir;
    QString db, golden;
};

} // namespace

TEST_F(ExportToolTest, OrdersOverTheShopDataGiveTheGoldenTrace)
{
    const ToolRun r = run({QStringLiteral("--trace"), QStringLiteral("--sqlite"), db, orders()});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, golden);
}

TEST_F(ExportToolTest, SavedPreparedReportTracesLikeItsTemplate)
{
    const QString vp3 = dir.file(QStringLiteral("orders.vp3"));
    ToolRun r = run({QStringLiteral("--save"), vp3, QStringLiteral("--sqlite"), db, orders()});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // With --save the result goes to the file and standard output stays empty.
    EXPECT_TRUE(r.out.isEmpty());
    // No --sqlite this time: the pages must come from the saved file alone.
    r = run({QStringLiteral("--trace"), vp3});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, golden);
    // Saved again from the file: the same bytes.
    const QString again = dir.file(QStringLiteral("again.vp3"));
    r = run({QStringLiteral("--save"), again, vp3});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(vdtest::readFile(again), vdtest::readFile(vp3));

    // Stands after the trace and byte comparisons, so those still count where xmllint is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint not installed (libxml2-utils)";
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), vp3});
    ASSERT_TRUE(lint.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    // The golden trace has one "StartPage " line for each page, so the expected number follows the
    // template and is not fixed here.
    const int pages = golden.count(QStringLiteral("StartPage "));
    lint.start(QStringLiteral("xmllint"),
               {QStringLiteral("--xpath"), QStringLiteral("count(/preparedreport/previewpages/*)"), vp3});
    ASSERT_TRUE(lint.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), QString::number(pages));
}

TEST_F(ExportToolTest, PageListSelectsPages)
{
    struct Case {
        const char *pages;
        bool all;
    };
    // A range may run past the end as long as it starts inside: in a report of one page, "1-5"
    // gives page 1.
    for (const Case c : {Case{"1", true}, Case{"1-", true}, Case{"1-5", true}}) {
        const ToolRun r = run({QStringLiteral("--trace"), QStringLiteral("--pages"), QLatin1String(c.pages),
                               QStringLiteral("--sqlite"), db, orders()});
        EXPECT_EQ(r.rc, 0) << c.pages << r.err.toStdString();
        EXPECT_EQ(r.out, c.all ? golden : QStringLiteral("Start\nFinish\n")) << c.pages;
    }
    // A part that selects no page is a mistake, not an empty export.
    for (const char *pages : {"2", "2-5", "1,3"}) {
        // In "1,3" the first part is good, yet the 3 refuses the whole list and page 1 is not
        // written either. "2-5" fails because it starts past the end.
        const ToolRun r = run({QStringLiteral("--trace"), QStringLiteral("--pages"), QLatin1String(pages),
                               QStringLiteral("--sqlite"), db, orders()});
        EXPECT_EQ(r.rc, 1) << pages;
        EXPECT_TRUE(r.err.contains(QStringLiteral("is past the end; the report has 1 page"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << pages;
    }
}

TEST_F(ExportToolTest, BadInputEndsWithAMessage)
{
    QFile junk(dir.file(QStringLiteral("junk.vd3")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Ends inside an open tag, so the XML itself is broken.
    junk.write("<TvdxReport><TvdxReportPage Name=\"P\"><TvdxMasterData Name=\"M\" DataSetName=\"nothing\"");
    junk.close();
    const QString junkVp3 = dir.file(QStringLiteral("junk.vp3"));
    {
        // The inner scope closes the file, which flushes it to disk before the tool reads it.
        QFile f(junkVp3);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport><dictionary><m1 name=\"Page3.X\"/>");
    }
    struct Case {
        const char *what;
        QStringList args;
        int rc;
        const char *message;
    };
    // Exit code 2 goes with a command line that makes no sense and prints the usage; 1 goes with a
    // good command line whose input cannot be loaded or prepared. The last case is the sound
    // template run without its database.
    const Case cases[] = {
        {"neither trace nor save", {orders()}, 2, "usage:"},
        {"save without a file", {orders(), QStringLiteral("--save")}, 2, "usage:"},
        {"broken prepared report", {QStringLiteral("--trace"), junkVp3}, 1, "cannot load"},
        {"no template", {QStringLiteral("--trace")}, 2, "usage:"},
        {"unknown switch", {QStringLiteral("--trace"), QStringLiteral("--pdf"), orders()}, 2, "usage:"},
        {"two templates", {QStringLiteral("--trace"), orders(), orders()}, 2, "usage:"},
        {"missing template", {QStringLiteral("--trace"), dir.file(QStringLiteral("none.vd3"))}, 1, "cannot load"},
        {"missing database",
         {QStringLiteral("--trace"), QStringLiteral("--sqlite"), dir.file(QStringLiteral("none.db")), orders()},
         1,
         "no database"},
        {"broken template", {QStringLiteral("--trace"), junk.fileName()}, 1, "vd-export:"},
        {"data sets missing", {QStringLiteral("--trace"), orders()}, 1, "does not exist"},
    };
    for (const Case &c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.what << ": " << r.err.toStdString();
        // A failure found late must not leave half a trace on standard output.
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
    }
}
#endif
