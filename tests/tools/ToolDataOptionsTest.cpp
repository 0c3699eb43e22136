// One set of data options in every tool that prepares a report: --db FILE
// and --dataset NAME=SOURCE, and the older spellings --sqlite FILE and
// --query NAME FILE SQL, give the same result in each tool, and a data
// option given wrongly is refused alike by all of them.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/DamagedSqlite.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QImage>
#include <QRegularExpression>
#include <functional>
#include <span>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

// What a run made: its standard output and the file it wrote.
struct Made {
    int rc = -1;
    QString err;
    QByteArray out, file;
};

// The tools that prepare a report, each run over the product label with the
// data arguments given (last, so that one missing its values takes no other
// word), writing into the folder.
struct PreparingTool {
    const char *name;
    std::function<QStringList(const QStringList &data, const QString &folder)> args;
    const char *file; // what it writes into the folder ("" for nothing)
    // Whether what it made is the sample's own, a label per detail line.
    std::function<bool(const QByteArray &out, const QByteArray &file)> sound;
};

const PreparingTool kPreparingTools[] = {
    {"vd-zpl",
     [](const QStringList &data, const QString &folder) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "-o", folder + "/out.zpl"} + data;
     },
     "out.zpl", [](const QByteArray &, const QByteArray &zpl) { return zpl.count("^XZ") == 12; }},
    {"vd-export",
     [](const QStringList &data, const QString &) {
         return QStringList{"--trace", sample(QStringLiteral("product-label.vd3"))} + data;
     },
     "", [](const QByteArray &out, const QByteArray &) { return out.count("StartPage") == 12; }},
    {"vd-prepare",
     [](const QStringList &data, const QString &) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "--eval", "<vdxDBDataset1.\"Description\">",
                            "--eval", "<vdxDBDataset1.\"Amount\">"} +
                data;
     },
     "", [](const QByteArray &out, const QByteArray &) { return out.startsWith("Copper wire "); }},
    {"vd-design",
     [](const QStringList &data, const QString &folder) {
         return QStringList{sample(QStringLiteral("product-label.vd3")), "--preview", "--grab", folder + "/preview.png"} +
                data;
     },
     "preview.png", [](const QByteArray &out, const QByteArray &) { return out == "12 pages\n"; }},
    // The wizard reports over the data set bound.
    {"vd-design",
     [](const QStringList &data, const QString &folder) {
         return QStringList{"--wizard", "--fields", "Description,Quantity", "-o", folder + "/wizard.vd3"} + data;
     },
     "wizard.vd3",
     [](const QByteArray &, const QByteArray &vd3) {
         return vd3.contains("DataField=\"Quantity\" DataSetName=\"vdxDBDataset1\"");
     }},
};

Made run(const PreparingTool &tool, const QStringList &data)
{
    vdtest::TempDir dir;
    const ToolRun r = runTool(QString::fromLatin1(tool.name), tool.args(data, dir.path()));
    Made m{r.rc, r.err, r.out, {}};
    if (*tool.file) {
        if (QString::fromLatin1(tool.file).endsWith(QLatin1String(".png"))) {
            // The picture, not the encoder's bytes.
            const QImage image(dir.file(QString::fromLatin1(tool.file)));
            m.file = QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        } else
            m.file = vdtest::readFile(dir.file(QString::fromLatin1(tool.file)));
        // A template keeps the moment it was made.
        static const QRegularExpression moments(QStringLiteral(" ReportOptions\\.(CreateDate|LastChange)=\"[^\"]*\""));
        m.file = QString::fromUtf8(m.file).remove(moments).toUtf8();
    }
    return m;
}

} // namespace

// A test case per tool: the first spelling's run is the one the others match.
class ToolDataOptionsEach : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Tools, ToolDataOptionsEach, ::testing::Range(0, int(std::size(kPreparingTools))),
                         [](const ::testing::TestParamInfo<int> &info) {
                             const PreparingTool &tool = kPreparingTools[info.param];
                             const QString name = QString::fromLatin1(tool.name);
                             return vdtest::caseName(*tool.file ? name + u' ' + QLatin1String(tool.file) : name);
                         });

TEST_P(ToolDataOptionsEach, EverySpellingGivesTheSameResult)
{
    const PreparingTool &tool = kPreparingTools[GetParam()];
    const QString db = sampleDatabase();
    const QString query = QString::fromLatin1(kDetails).section(QLatin1Char('='), 1);
    const struct {
        const char *what;
        QStringList data;
    } spellings[] = {
        {"--db and --dataset", {"--db", db, "--dataset", kDetails}},
        {"--sqlite and --dataset", {"--sqlite", db, "--dataset", kDetails}},
        {"--query", {"--query", "vdxDBDataset1", db, query}},
    };
    const Made first = run(tool, spellings[0].data);
    ASSERT_EQ(first.rc, 0) << tool.name << ": " << first.err.toStdString();
    EXPECT_TRUE(tool.sound(first.out, first.file)) << tool.name << " " << tool.file << ": " << first.out.toStdString();
    EXPECT_FALSE(first.file.isEmpty() && *tool.file) << tool.name << " " << tool.file;
    for (const auto &s : std::span(spellings).subspan(1)) {
        const Made m = run(tool, s.data);
        const std::string what = std::string(tool.name) + " " + tool.file + ", " + s.what + ": " + m.err.toStdString();
        EXPECT_EQ(m.rc, 0) << what;
        EXPECT_EQ(m.out, first.out) << what;
        EXPECT_EQ(m.file, first.file) << what;
        EXPECT_FALSE(m.file.isEmpty() && *tool.file) << what;
    }
}

TEST(ToolDataOptions, AnOptionGivenWronglyIsRefusedAlikeByEveryTool)
{
    const QString db = sampleDatabase();
    const struct {
        QStringList data;
        QString says;
        bool byTheWizard; // the wizard takes --dataset NAME: the table it reports over
    } wrong[] = {
        {{"--db", db, "--dataset", "vdxDBDataset1"},
         "--dataset needs NAME=TABLE or NAME=SELECT ..., not \"vdxDBDataset1\"",
         false},
        {{"--dataset", kDetails}, "--dataset needs a database to read from: --db FILE", true},
        {{"--query", "vdxDBDataset1", db}, "--query needs NAME FILE SQL", true},
        {{"--dataset", kDetails, "--db"}, "--db needs a database file", true},
        {{"--dataset", kDetails, "--sqlite"}, "--sqlite needs a database file", true},
    };
    for (const PreparingTool &tool : kPreparingTools)
        for (const auto &c : wrong) {
            if (!c.byTheWizard && QByteArray(tool.file) == "wizard.vd3")
                continue;
            vdtest::TempDir dir;
            const ToolRun r = runTool(QString::fromLatin1(tool.name), tool.args(c.data, dir.path()));
            const std::string what = std::string(tool.name) + " " + c.data.join(' ').toStdString() + ": " + r.err.toStdString();
            EXPECT_EQ(r.rc, 2) << what;
            EXPECT_TRUE(r.err.startsWith(QString::fromLatin1(tool.name) + QStringLiteral(": ") + c.says + u'\n')) << what;
            EXPECT_TRUE(r.err.contains(QStringLiteral("usage: "))) << what;
            EXPECT_TRUE(r.out.isEmpty()) << what;
            EXPECT_TRUE(vdtest::filesIn(dir.path()).isEmpty()) << what;
        }
}

// A table WITHOUT ROWID has no rowid to read its rows by: --db reads it in
// the order it keeps its rows, its primary key's (with the key's directions
// and collations), as the sqlite3 shell's plain SELECT lists them. Once every
// template over such a table failed "no such column: rowid", and vd-prepare
// failed on any file that held one.
TEST(ToolDataOptions, ATableWithoutRowidIsReadInItsKeysOrder)
{
    vdtest::TempDir dir;
    const QString db = dir.file(QStringLiteral("keyed.sqlite"));
    ASSERT_TRUE(vdtest::runSqlite(
        db, "CREATE TABLE Items(Grp INTEGER, Code TEXT COLLATE NOCASE, Name TEXT, PRIMARY KEY (Grp, Code DESC)) "
            "WITHOUT ROWID;"
            "INSERT INTO Items VALUES (2, 'b', 'B2'), (1, 'a', 'A1'), (1, 'C', 'C1'), (2, 'a', 'A2'), (1, 'b', 'B1');"
            "CREATE TABLE Plain(Label TEXT);"
            "INSERT INTO Plain VALUES ('first'), ('second');"));
    const QByteArray stored = vdtest::sqliteAnswer(db, QStringLiteral("SELECT Name FROM Items")).toUtf8() + '\n';
    ASSERT_EQ(stored, QByteArray("C1\nB1\nA1\nB2\nA2\n"));
    const QString templ = dir.file(QStringLiteral("items.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        templ, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport>\n<TvdxReportPage Name=\"Page1\" "
               "PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\">\n<TvdxMasterData Name=\"MasterData1\" "
               "Height=\"30\" Width=\"219\" DataSetName=\"Items\" RowCount=\"0\">\n<TvdxMemoView Name=\"Memo1\" "
               "Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" Text=\"[Items.&#34;Name&#34;]\"/>\n"
               "</TvdxMasterData>\n</TvdxReportPage>\n</TvdxReport>\n"));
    const QString zpl = dir.file(QStringLiteral("items.zpl"));
    ToolRun r = runTool(QStringLiteral("vd-zpl"), {templ, "--db", db, "--vector", "-o", zpl});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    QByteArray printed;
    for (const QByteArray &line : vdtest::readFile(zpl).split('\n'))
        if (line.startsWith("^FD"))
            printed += line.mid(3, line.indexOf("^FS") - 3) + '\n';
    EXPECT_EQ(printed, stored);
    // Every table of the file is a data set, on its first record.
    r = runTool(QStringLiteral("vd-prepare"),
                {templ, "--db", db, "--eval", "<Items.\"Name\">", "--eval", "<Plain.\"Label\">"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("C1\nfirst\n"));
}
