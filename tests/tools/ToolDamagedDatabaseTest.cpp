// A damaged database file, cut short at several lengths, with a page
// overwritten with garbage or with a sector of a table's page overwritten,
// fails every tool that reads it with "Database file is damaged" and the
// file's name: no label file, PDF or picture is written and no print job is
// sent, where SQLite alone would have read the missing part of a page, or
// the cells a sector held, as zeros. A sound file with bytes after its last
// page prints as it did without them, and a database that is no file (a
// FIFO, a device) is refused at once. Pages in the wrong place (copied over
// another, swapped) fail the jobs that read them, and no other.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/CupsServer.h"
#include "common/DamagedSqlite.h"
#include "common/PdfPages.h"
#include "common/TestSupport.h"

#include <sys/stat.h>

#include <QFile>
#include <functional>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace toolstest;

class DamagedDatabase : public ::testing::TestWithParam<vdtest::SqliteDamage> {};

TEST_P(DamagedDatabase, EveryToolSaysSoAndMakesNothing)
{
    vdtest::TempDir dir;
    const QString db = dir.file(QStringLiteral("products.sqlite"));
    ASSERT_TRUE(QFile::copy(sampleDatabase(), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(vdtest::damageSqlite(db, GetParam()));
    const QString says = QStringLiteral("Database file is damaged: %1").arg(db);
    const QStringList data = {"--db", db, "--dataset", QString::fromUtf8(kDetails)};
    const QString product = sample(QStringLiteral("product-label.vd3"));
    const struct {
        const char *name;
        const char *tool;
        QStringList args;
        const char *file; // what it would write
    } runs[] = {
        {"labels", "vd-zpl", QStringList{product, "-o", dir.file("out.zpl")} + data, "out.zpl"},
        {"PDF", "vd-export", QStringList{product, "--pdf", dir.file("out.pdf")} + data, "out.pdf"},
        {"values", "vd-prepare", QStringList{product, "--eval", "<vdxDBDataset1.\"Description\">"} + data, nullptr},
        {"designer's preview", "vd-design", QStringList{product, "--preview", "--grab", dir.file("p.png")} + data,
         "p.png"},
    };
    // A file cut short fails every read, also of a table whose pages are all there.
    const QStringList invoices = {
        "--db", db, "--dataset",
        "vdxDBDataset1=SELECT InvoiceID AS DetailID, Company AS Description, 1 AS Quantity, 1 AS Amount, "
        "'4006381333917' AS CertificateCode FROM HeaderTable"};
    const bool cut = bool(GetParam().cutTo);
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        const ToolRun r = runTool(QString::fromLatin1(run.tool), run.args);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
        if (run.file)
            EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(run.file))));
    }
    if (cut) {
        SCOPED_TRACE("the invoices");
        const ToolRun r = runTool(QStringLiteral("vd-zpl"), QStringList{product, "-o", dir.file("out.zpl")} + invoices);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.file("out.zpl")));
    }

    vdtest::CupsServer &server = vdtest::CupsServer::Shared();
    ASSERT_TRUE(server.Ok()) << server.SkipReason().toStdString();
    server.ClearReceived();
    const QList<vdtest::CupsServer::JobInfo> before = server.Jobs();
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server.Server());
    const ToolRun r = runTool(QStringLiteral("vd-zpl"), QStringList{product, "-P", "A-Printer"} + data, env);
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
    EXPECT_EQ(server.Jobs().size(), before.size());
    EXPECT_TRUE(server.Received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDatabase, ::testing::ValuesIn(vdtest::sqliteDamages()),
                         [](const ::testing::TestParamInfo<vdtest::SqliteDamage> &info) {
                             return std::string(info.param.name);
                         });

// A sector of DetailTable's leaf or interior page overwritten, in several
// page sizes: each tool says the file is damaged before it makes anything
// (vd-zpl's labels go to a file and a queue in one run).
class DamageInsideAPage : public ::testing::TestWithParam<vdtest::SqlitePageDamage> {};

TEST_P(DamageInsideAPage, EveryToolSaysSoAndMakesNothing)
{
    vdtest::CupsServer &server = vdtest::CupsServer::Shared();
    ASSERT_TRUE(server.Ok()) << server.SkipReason().toStdString();
    vdtest::TempDir dir;
    const QString db = dir.file(QStringLiteral("products.sqlite"));
    ASSERT_TRUE(vdtest::damageSqlitePage(db, GetParam()));
    const QString says = QStringLiteral("Database file is damaged: %1").arg(db);
    const QStringList data = {"--db", db, "--dataset", QString::fromUtf8(kDetails)};
    const QString product = sample(QStringLiteral("product-label.vd3"));
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server.Server());
    const struct {
        const char *tool;
        QStringList args;
        const char *file; // what it would write
    } runs[] = {
        {"vd-zpl", QStringList{product, "-o", dir.file("out.zpl"), "-P", "A-Printer"} + data, "out.zpl"},
        {"vd-export", QStringList{product, "--pdf", dir.file("out.pdf")} + data, "out.pdf"},
        {"vd-prepare", QStringList{product, "--eval", "<vdxDBDataset1.\"Description\">"} + data, nullptr},
    };
    const qsizetype jobs = server.Jobs().size();
    server.ClearReceived();
    for (const auto &run : runs) {
        SCOPED_TRACE(run.tool);
        const ToolRun r = runTool(QString::fromLatin1(run.tool), run.args, env);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
        if (run.file)
            EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(run.file))));
    }
    EXPECT_EQ(server.Jobs().size(), jobs);
    EXPECT_TRUE(server.Received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sectors, DamageInsideAPage, ::testing::ValuesIn(vdtest::sqlitePageDamages()),
                         [](const ::testing::TestParamInfo<vdtest::SqlitePageDamage> &info) {
                             return std::string(info.param.name);
                         });

// Whole pages out of place in a file of 1 KiB pages (2,000 detail lines
// with an index by their text): a leaf of the table copied over its root,
// two leaves of the table swapped, two leaves and two interior pages of the
// index swapped. Each job of vd-zpl that reads a page out of place (as the
// sqlite3 shell says: it fails the job's query where that page says it is
// none) says the file is damaged and writes nothing: all the lines, twelve
// lines by key, lines by a range of the index. A page copied over a root
// leaves the table's other pages in no tree, which any read of it finds.
// Lines that are elsewhere print their labels.
TEST(PagesOutOfPlace, FailTheJobsThatReadThem)
{
    vdtest::TempDir dir;
    const QString clean = dir.file(QStringLiteral("clean.sqlite"));
    ASSERT_TRUE(QFile::copy(vdtest::detailsOf2000Rows(1024), clean));
    ASSERT_TRUE(vdtest::runSqlite(clean, "CREATE INDEX DetailByText ON DetailTable (Description);\n"));
    const QList<qint64> leaves = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailTable"), "leaf");
    const QList<qint64> textLeaves = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailByText"), "leaf");
    const QList<qint64> textInterior = vdtest::sqlitePagesOf(clean, QStringLiteral("DetailByText"), "internal");
    const qint64 root = vdtest::sqliteRootOf(clean, QStringLiteral("DetailTable"));
    ASSERT_GT(leaves.size(), 100);
    ASSERT_EQ(textInterior.size(), 3);
    const QString columns = QStringLiteral("vdxDBDataset1=SELECT DetailID, Description, Quantity, Amount, "
                                           "REPLACE(CertificateCode, '-', '') AS CertificateCode FROM DetailTable ");
    const QString all = columns + QStringLiteral("ORDER BY DetailID");
    const QString first = columns + QStringLiteral("WHERE DetailID BETWEEN 1 AND 12 ORDER BY DetailID");
    const QString middle = columns + QStringLiteral("WHERE DetailID BETWEEN 1001 AND 1012 ORDER BY DetailID");
    const QString byText = columns + QStringLiteral("WHERE Description BETWEEN 'Item 1500' AND 'Item 1510 of' "
                                                    "ORDER BY Description");
    const qint64 mid = leaves[leaves.size() / 2];
    const struct {
        const char *name;
        std::function<bool(const QString &)> damage;
        QList<qint64> damaged;
        QStringList jobs;
        bool everyReadOfTheTable = false;
    } cases[] = {
        {"a leaf of the table over its root", [&](const QString &f) { return vdtest::copySqlitePage(f, mid, root); },
         {root}, {all, first, middle}, true},
        {"two leaves of the table swapped",
         [&](const QString &f) { return vdtest::swapSqlitePages(f, leaves[1], mid); }, {leaves[1], mid},
         {all, first, middle, byText}},
        {"two leaves of the index swapped",
         [&](const QString &f) {
             return vdtest::swapSqlitePages(f, textLeaves[textLeaves.size() / 2], textLeaves[textLeaves.size() / 2 + 1]);
         },
         {textLeaves[textLeaves.size() / 2], textLeaves[textLeaves.size() / 2 + 1]}, {first, byText}},
        {"two interior pages of the index swapped",
         [&](const QString &f) { return vdtest::swapSqlitePages(f, textInterior[1], textInterior[2]); },
         {textInterior[1], textInterior[2]}, {first, byText}},
    };
    const QString product = sample(QStringLiteral("product-label.vd3"));
    const QString db = dir.file(QStringLiteral("products.sqlite"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(db);
        ASSERT_TRUE(QFile::copy(clean, db));
        ASSERT_TRUE(c.damage(db));
        ASSERT_NE(vdtest::sqliteIntegrity(db), QStringLiteral("ok"));
        for (const QString &job : c.jobs) {
            SCOPED_TRACE(job.toStdString());
            const QString sql = job.mid(job.indexOf(u'=') + 1);
            bool reads = c.everyReadOfTheTable;
            for (const qint64 page : c.damaged)
                reads = reads || vdtest::sqliteReadsPage(clean, page, sql);
            const QString zpl = dir.file(QStringLiteral("out.zpl"));
            QFile::remove(zpl);
            const ToolRun r = runTool(QStringLiteral("vd-zpl"), {product, "-o", zpl, "--db", db, "--dataset", job});
            if (reads) {
                EXPECT_EQ(r.rc, 1) << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QStringLiteral("Database file is damaged: %1").arg(db))) << r.err.toStdString();
                EXPECT_FALSE(QFileInfo::exists(zpl));
            } else {
                EXPECT_EQ(r.rc, 0) << r.err.toStdString();
                EXPECT_EQ(vdtest::readFile(zpl).count("^XZ"),
                          vdtest::sqliteAnswer(clean, QStringLiteral("SELECT count(*) FROM (%1)").arg(sql)).toInt());
            }
        }
    }
}

// Bytes after the last page the header counts (a copy that appended some)
// are no damage: the labels and the PDF are those of the file without them.
TEST(DatabaseWithATail, PrintsAsTheOriginal)
{
    if (const QString missing = vdtest::PdfToolsMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    vdtest::TempDir dir;
    const QString product = sample(QStringLiteral("product-label.vd3"));
    struct Made {
        QByteArray zpl;
        QList<vdtest::PdfPage> pages;
    };
    const auto print = [&](const QString &name, const QByteArray &tail) {
        const QString db = dir.file(name + QStringLiteral(".sqlite"));
        EXPECT_TRUE(vdtest::writeFile(db, vdtest::readFile(sampleDatabase()) + tail));
        const QStringList data = {"--db", db, "--dataset", QString::fromUtf8(kDetails)};
        Made made;
        const QString zpl = dir.file(name + QStringLiteral(".zpl")), pdf = dir.file(name + QStringLiteral(".pdf"));
        ToolRun r = runTool(QStringLiteral("vd-zpl"), QStringList{product, "-o", zpl} + data);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        r = runTool(QStringLiteral("vd-export"), QStringList{product, "--pdf", pdf} + data);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        made.zpl = vdtest::readFile(zpl);
        made.pages = vdtest::readPdfPages(pdf);
        return made;
    };
    const Made original = print(QStringLiteral("original"), QByteArray());
    ASSERT_EQ(original.zpl.count("^XZ"), 12);
    ASSERT_EQ(original.pages.size(), 12);
    for (const QByteArray &tail : {QByteArray("0123456789"), QByteArray(5000, '\0')}) {
        SCOPED_TRACE(tail.size());
        const Made tailed = print(QStringLiteral("tail%1").arg(tail.size()), tail);
        EXPECT_EQ(tailed.zpl, original.zpl);
        ASSERT_EQ(tailed.pages.size(), original.pages.size());
        for (qsizetype i = 0; i < original.pages.size(); ++i) {
            QStringList want, got;
            for (const vdtest::PdfWord &w : original.pages[i].words)
                want << w.text;
            for (const vdtest::PdfWord &w : tailed.pages[i].words)
                got << w.text;
            EXPECT_EQ(got, want) << "page " << i + 1;
        }
    }
}

// A database that is no regular file is named at once, as a folder is: a
// FIFO would have the tool wait for a writer for good, a device give its
// bytes (zeros, nothing) as the file's.
TEST(DatabaseThatIsNoFile, IsRefusedAtOnceByName)
{
    vdtest::TempDir dir;
    const QString fifo = dir.file(QStringLiteral("products.sqlite"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString product = sample(QStringLiteral("product-label.vd3"));
    const struct {
        const char *db;
        const char *kind;
    } cases[] = {{nullptr, "a FIFO"}, {"/dev/zero", "a device"}, {"/dev/null", "a device"}};
    for (const auto &c : cases) {
        const QString db = c.db ? QString::fromLatin1(c.db) : fifo;
        SCOPED_TRACE(db.toStdString());
        const QString says = QStringLiteral("Not an SQLite database: %1 (%2)").arg(db, QLatin1String(c.kind));
        const QStringList data = {"--db", db, "--dataset", QString::fromUtf8(kDetails)};
        for (const auto &[tool, args] : std::initializer_list<std::pair<const char *, QStringList>>{
                 {"vd-zpl", QStringList{product, "-o", dir.file("out.zpl")} + data},
                 {"vd-export", QStringList{product, "--pdf", dir.file("out.pdf")} + data},
                 {"vd-prepare", QStringList{product, "--eval", "1"} + data}}) {
            SCOPED_TRACE(tool);
            const ToolRun r = runTool(QString::fromLatin1(tool), args);
            EXPECT_EQ(r.rc, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(dir.file("out.zpl")));
        EXPECT_FALSE(QFileInfo::exists(dir.file("out.pdf")));
    }
}
