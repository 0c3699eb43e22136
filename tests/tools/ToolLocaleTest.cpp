// The tools in the user's locale: what they print and write is the same in
// every locale (numbers with a point, as their options read them), and
// report totals are found by their expressions letter for letter, case
// aside, never by a language's collation or upper-casing: SUM over a field
// "Straße" is not the SUM over "Strasse", nor "ねだん" the one over "ネダン".
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/TestLocales.h"
#include "common/TestSupport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace toolstest;

namespace toollocale {

// Locales whose numbers, collation or case mapping differ from C's.
const QStringList kLocales = {"de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8", "ru_RU.UTF-8", "tr_TR.UTF-8"};

// The environment of a run in locale (empty: C.UTF-8); false when the
// locales cannot be had here.
bool environmentIn(const QString &locale, QProcessEnvironment &env)
{
    env = bareEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    if (locale.isEmpty()) {
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return true;
    }
    const QString folder = vdtest::GeneratedLocales(kLocales);
    if (folder.isEmpty())
        return false;
    env.insert(QStringLiteral("LOCPATH"), folder);
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    return true;
}

// What a run gave: its standard output, or the file it wrote.
QByteArray outcome(const QString &tool, const QStringList &args, const QString &file, const QString &locale)
{
    QProcessEnvironment env;
    if (!environmentIn(locale, env)) {
        ADD_FAILURE() << "the locales cannot be generated (localedef and the locales package)";
        return {};
    }
    if (!file.isEmpty())
        QFile::remove(file);
    const ToolRun r = runTool(tool, args, env);
    EXPECT_EQ(r.rc, 0) << tool.toStdString() << " in " << locale.toStdString() << ": " << r.err.toStdString();
    return file.isEmpty() ? r.out : vdtest::readFile(file);
}

} // namespace toollocale

using namespace toollocale;

// Every tool that prints or writes numbers, in C and in each locale.
TEST(ToolsInEveryLocale, PrintAndWriteTheSameNumbers)
{
    vdtest::TempDir dir;
    const QString product = sample(QStringLiteral("product-label.vd3"));
    const QStringList data = {"--db", sampleDatabase(), "--dataset", QString::fromUtf8(kDetails)};
    const struct {
        const char *tool;
        QStringList args;
        QString file; // what it wrote; empty: what it printed
        const char *number; // a number it gives, as C gives it
    } runs[] = {
        {"vd-layout", {"--width", "300", "--size", "10", "Hello world, a text that wraps over lines"}, {}, "height\t"},
        {"vd-export", QStringList{"--trace", product} + data, {}, " 7.56 "},
        {"vd-export", QStringList{product, "--save", dir.file("out.vp3")} + data, dir.file("out.vp3"), "=\"7.55906\""},
        {"vd-prepare", QStringList{product, "--eval", "1.5 * 3", "--eval", "<vdxDBDataset1.\"Amount\">"} + data, {},
         "4.5"},
        {"vd-zpl", QStringList{product, "--vector", "-o", dir.file("out.zpl")} + data, dir.file("out.zpl"), "^FO"},
        {"vd-svgdump", {vdtest::dataPath(QStringLiteral("svg/cascade.svg"))}, {}, "."},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.tool + (" " + run.args.join(u' ').left(60)).toStdString());
        const QByteArray c = outcome(QString::fromLatin1(run.tool), run.args, run.file, QString());
        ASSERT_FALSE(c.isEmpty());
        EXPECT_TRUE(c.contains(run.number)) << c.left(400).toStdString();
        for (const QString &locale : kLocales)
            EXPECT_EQ(outcome(QString::fromLatin1(run.tool), run.args, run.file, locale).toStdString(), c.toStdString())
                << locale.toStdString();
    }
    // vd-layout's own numbers: its height and width read as its options read numbers.
    const QByteArray layout = outcome(QStringLiteral("vd-layout"), runs[0].args, QString(), kLocales[0]);
    EXPECT_TRUE(QString::fromUtf8(layout).contains(QRegularExpression(QStringLiteral("\nheight\t\\d+(\\.\\d+)?\n"))))
        << layout.toStdString();
}

// Totals of fields whose names differ only by ß and SS, or by hiragana and
// katakana, are totals of their own fields in every locale; names that
// differ only in case (STRASSE, Strasse) are one total, as before.
TEST(ToolsInEveryLocale, TotalsOfDifferentFieldsStayApart)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 tool not installed";
    vdtest::TempDir dir;
    const QString db = dir.file(QStringLiteral("totals.sqlite"));
    ASSERT_TRUE(vdtest::runSqlite(db, "CREATE TABLE T (\"Straße\" INTEGER, \"Strasse\" INTEGER, "
                                      "\"ねだん\" INTEGER, \"ネダン\" INTEGER);\n"
                                      "INSERT INTO T VALUES (1, 5000, 1, 100), (2, 5000, 1, 200), (8, 5000, 1, 300);\n"));
    auto memo = [](const char *name, int top, const char *text) {
        return QStringLiteral("<TvdxMemoView Name=\"%1\" Left=\"0\" Top=\"%2\" Width=\"200\" Height=\"18\" Text=\"%3\"/>\n")
            .arg(QLatin1String(name))
            .arg(top)
            .arg(QString::fromUtf8(text).toHtmlEscaped());
    };
    const QString templ =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport>\n<Datasets><item DataSetName=\"T\"/></Datasets>\n"
                       "<TvdxDataPage Name=\"Data\"/>\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\n"
                       "<TvdxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"20\" Width=\"700\" Height=\"20\" DataSetName=\"T\"/>\n"
                       "<TvdxReportSummary Name=\"ReportSummary1\" Left=\"0\" Top=\"100\" Width=\"700\" Height=\"120\">\n") +
        memo("SharpS", 0, "Straße [SUM(<T.\"Straße\">)]") + memo("DoubleS", 20, "Strasse [SUM(<T.\"Strasse\">)]") +
        memo("Upper", 40, "STRASSE [SUM(<T.\"STRASSE\">)]") + memo("Hiragana", 60, "ねだん [SUM(<T.\"ねだん\">)]") +
        memo("Katakana", 80, "ネダン [SUM(<T.\"ネダン\">)]") +
        QStringLiteral("</TvdxReportSummary>\n</TvdxReportPage>\n</TvdxReport>\n");
    const QString path = dir.file(QStringLiteral("totals.vd3"));
    ASSERT_TRUE(vdtest::writeFile(path, templ.toUtf8()));
    const QStringList expected = {"Straße 11", "Strasse 15000", "STRASSE 15000", "ねだん 3", "ネダン 600"};
    for (const QString &locale : QStringList{QString()} + kLocales) {
        SCOPED_TRACE(locale.isEmpty() ? std::string("C") : locale.toStdString());
        const QString trace =
            QString::fromUtf8(outcome(QStringLiteral("vd-export"), {"--trace", path, "--db", db}, QString(), locale));
        QStringList totals;
        static const QRegularExpression line(QStringLiteral("ExportObject TvdxMemoView \\w+ [\\d. ]+ (.+)$"),
                                             QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : line.globalMatch(trace))
            totals << m.captured(1);
        EXPECT_EQ(totals.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString())
            << trace.toStdString();
    }
}
