// Templates whose run cannot end or makes nothing: subreports that show a
// page inside itself (once a stack overflow in every tool), a template
// without a page that prints (once a PDF no reader opens and an empty ZPL
// file, exit 0), and a label job over a query of no rows (once one blank
// label, printed). Each is an error that names its cause, exit 1, and the
// file an earlier run wrote stays as it was.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/CupsServer.h"
#include "common/PdfPages.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <vector>

using namespace toolstest;

// Named: the tests of this folder are compiled together.
namespace emptyruns {

const QByteArray kOldOutput = "bytes of an earlier run\n";

QByteArray reportOf(const QByteArray &pages)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">\n" + pages + "</TvdxReport>\n";
}

QByteArray page(const QByteArray &name, const QByteArray &bands, const QByteArray &attributes = {})
{
    return "<TvdxReportPage Name=\"" + name + "\" PaperWidth=\"100\" PaperHeight=\"100\" PaperSize=\"256\"" +
           attributes + ">\n" + bands + "</TvdxReportPage>\n";
}

QByteArray subreport(const QByteArray &name, const QByteArray &page, const QByteArray &attributes = {})
{
    return "<TvdxSubreport Name=\"" + name + "\" Left=\"10\" Top=\"2\" Width=\"60\" Height=\"20\" Page=\"" + page +
           "\"" + attributes + "/>\n";
}

QByteArray memo(const QByteArray &name)
{
    return "<TvdxMemoView Name=\"" + name + "\" Left=\"80\" Top=\"2\" Width=\"100\" Height=\"20\" Text=\"" + name +
           "\"/>\n";
}

// A title on the first page, a one-row master data band on the others.
QByteArray title(const QByteArray &objects)
{
    return "<TvdxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"40\">\n" + objects +
           "</TvdxReportTitle>\n";
}

QByteArray rowBand(const QByteArray &name, const QByteArray &objects)
{
    return "<TvdxMasterData Name=\"" + name + "\" Left=\"0\" Top=\"50\" Width=\"300\" Height=\"30\" RowCount=\"1\">\n" +
           objects + "</TvdxMasterData>\n";
}

// Page1 shows Page2 through Sub1; every later page N shows Page N+1 through
// SubN, up to `levels` subreports.
QByteArray chainOf(int levels)
{
    QByteArray pages = page("Page1", title(subreport("Sub1", "Page2")));
    for (int n = 2; n <= levels + 1; ++n) {
        const QByteArray num = QByteArray::number(n);
        const QByteArray inner = n <= levels ? subreport("Sub" + num, "Page" + QByteArray::number(n + 1)) : memo("Leaf");
        pages += page("Page" + num, rowBand("MasterData" + num, inner));
    }
    return reportOf(pages);
}

// Bands of a chain of child bands, each the next one's parent.
QByteArray childChain(int children)
{
    QByteArray bands = "<TvdxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"10\" "
                       "Child=\"Child1\"/>\n";
    for (int i = 1; i <= children; ++i) {
        bands += "<TvdxChild Name=\"Child" + QByteArray::number(i) + "\" Left=\"0\" Top=\"" +
                 QByteArray::number(20 + i * 20) + "\" Width=\"300\" Height=\"10\"";
        if (i < children)
            bands += " Child=\"Child" + QByteArray::number(i + 1) + "\"";
        bands += "/>\n";
    }
    return reportOf(page("Page1", bands));
}

QString writeTemplate(const vdtest::TempDir &dir, const char *name, const QByteArray &xml)
{
    const QString path = dir.file(QString::fromLatin1(name) + QStringLiteral(".vd3"));
    EXPECT_TRUE(vdtest::writeFile(path, xml));
    return path;
}

struct Outputs {
    QString pdf, zpl, vp3, png;
};

// Output files that hold what an earlier run left.
Outputs oldOutputs(const vdtest::TempDir &dir)
{
    Outputs o{dir.file(QStringLiteral("old.pdf")), dir.file(QStringLiteral("old.zpl")),
              dir.file(QStringLiteral("old.vp3")), dir.file(QStringLiteral("old.png"))};
    for (const QString &f : {o.pdf, o.zpl, o.vp3, o.png})
        vdtest::writeFile(f, kOldOutput);
    return o;
}

struct Case {
    const char *name;
    QString tool;
    QStringList args;
    QString says;
    QString kept; // an output file that must stay as it was
};

ToolRun expectRefused(const Case &c, const QProcessEnvironment &env = bareEnvironment())
{
    SCOPED_TRACE(c.name);
    const ToolRun r = runTool(c.tool, c.args, env);
    const std::string what = c.tool.toStdString() + " " + c.args.join(u' ').toStdString();
    EXPECT_EQ(r.rc, 1) << what << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << what << "\nsaid: " << r.err.toStdString() << "\nnot: " << c.says.toStdString();
    if (!c.kept.isEmpty()) {
        EXPECT_EQ(vdtest::readFile(c.kept), kOldOutput) << what;
    }
    return r;
}

} // namespace emptyruns

using namespace emptyruns;

TEST(ToolEmptyRuns, SubreportsThatComeRoundAgainAreRefusedByName)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const auto templ = [&](const char *name, const QByteArray &xml) { return writeTemplate(dir, name, xml); };
    // Page2 shows itself from its data band.
    const QString itself = templ("itself", reportOf(page("Page1", title(subreport("Sub1", "Page2"))) +
                                                    page("Page2", rowBand("MasterData2", subreport("Sub2", "Page2")))));
    const QString selfSays = QStringLiteral("Subreports show a page inside itself: Sub1 (Page2) → Sub2 (Page2)");
    // Page2 and Page3 show each other.
    const QString twoPages =
        templ("two-pages", reportOf(page("Page1", title(subreport("Sub1", "Page2"))) +
                                    page("Page2", rowBand("MasterData2", subreport("Sub2", "Page3"))) +
                                    page("Page3", rowBand("MasterData3", subreport("Sub3", "Page2")))));
    // The way back printed on its parent, from a cell of a table.
    const QString inTable = templ(
        "in-table",
        reportOf(page("Page1", title(subreport("Sub1", "Page2"))) +
                 page("Page2", rowBand("MasterData2",
                                       "<TvdxTableObject Name=\"Table1\" Left=\"0\" Top=\"0\">\n"
                                       "<TvdxTableColumn Name=\"Column1\" Width=\"120\"/>\n"
                                       "<TvdxTableRow Name=\"Row1\" Height=\"24\">\n<TvdxTableCell Name=\"Cell1\">\n" +
                                           subreport("Sub2", "Page2", " PrintOnParent=\"True\"") +
                                           "</TvdxTableCell>\n</TvdxTableRow>\n</TvdxTableObject>\n"))));
    // The only page shows itself: no page would print on its own either.
    const QString onlyPage = templ("only-page", reportOf(page("Page1", title(subreport("Sub1", "Page1")))));
    // No cycle, but deeper than a run may go; one level less prints.
    const QString deep = templ("deep", chainOf(33));
    const QString deepest = templ("deepest", chainOf(32));
    // Child bands chained past what a run follows.
    const QString children = templ("children", childChain(1001));

    const Case cases[] = {
        {"vd-export, a page inside itself", "vd-export", {"--pdf", out.pdf, itself}, selfSays, out.pdf},
        {"vd-export --save", "vd-export", {"--save", out.vp3, itself}, selfSays, out.vp3},
        {"vd-zpl", "vd-zpl", {itself, "-o", out.zpl}, selfSays, out.zpl},
        {"vd-zpl --vector", "vd-zpl", {itself, "--vector", "-o", out.zpl}, selfSays, out.zpl},
        {"vd-prepare", "vd-prepare", {itself}, selfSays, {}},
        {"vd-design --preview", "vd-design", {itself, "--preview", "--grab", dir.file(QStringLiteral("grab.png"))},
         selfSays, {}},
        {"two pages", "vd-zpl", {twoPages, "-o", out.zpl},
         QStringLiteral("Subreports show a page inside itself: Sub1 (Page2) → Sub2 (Page3) → Sub3 (Page2)"), out.zpl},
        {"two pages, PDF", "vd-export", {"--pdf", out.pdf, twoPages},
         QStringLiteral("Sub1 (Page2) → Sub2 (Page3) → Sub3 (Page2)"), out.pdf},
        {"in a table cell", "vd-export", {"--pdf", out.pdf, inTable},
         QStringLiteral("Subreports show a page inside itself: Sub1 (Page2) → Sub2 (Page2)"), out.pdf},
        {"the only page", "vd-export", {"--pdf", out.pdf, onlyPage},
         QStringLiteral("Subreports show a page inside itself: Sub1 (Page1)"), out.pdf},
        {"too deep", "vd-export", {"--pdf", out.pdf, deep},
         QStringLiteral("Subreports nest deeper than 32 levels: Sub1 (Page2) → Sub2 (Page3) → "), out.pdf},
        {"too deep, ZPL", "vd-zpl", {deep, "-o", out.zpl},
         QStringLiteral("→ Sub33 (Page34)"), out.zpl},
        {"child bands", "vd-export", {"--pdf", out.pdf, children},
         QStringLiteral("Child bands chained deeper than 1000 levels below ReportTitle1"), out.pdf},
    };
    for (const Case &c : cases)
        expectRefused(c);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("grab.png"))));

    // Nesting within the limit prints its pages.
    const QString pdf = dir.file(QStringLiteral("deepest.pdf"));
    const ToolRun ok = runTool(QStringLiteral("vd-export"), {"--pdf", pdf, deepest});
    EXPECT_EQ(ok.rc, 0) << ok.err.toStdString();
    EXPECT_TRUE(vdtest::readFile(pdf).startsWith("%PDF-"));
}

TEST(ToolEmptyRuns, AReportThatMakesNoPageIsAnError)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const auto templ = [&](const char *name, const QByteArray &xml) { return writeTemplate(dir, name, xml); };
    const QString noPage = templ("no-page", reportOf("<TvdxDataPage Name=\"Data\" Width=\"1000\" Height=\"1000\"/>\n"));
    const QString hidden = templ("hidden", reportOf(page("Page1", title(memo("Memo1")), " Visible=\"False\"")));
    // Its only page is shown by a subreport that no report page holds.
    const QString shownOnly =
        templ("shown-only", reportOf("<TvdxDataPage Name=\"Data\" Width=\"1000\" Height=\"1000\">\n" +
                                     subreport("Sub1", "Page1") + "</TvdxDataPage>\n" +
                                     page("Page1", title(memo("Memo1")))));
    const QString noPageSays = QStringLiteral("The report makes no page: the template has no report page");
    const QString shownOnlySays =
        QStringLiteral("The report makes no page: every report page prints only inside a subreport (Page1)");
    const QString hiddenSays = QStringLiteral("The report makes no page: every report page is hidden (Page1)");
    // A prepared report of no pages, as another program may write one.
    const QString noPages = dir.file(QStringLiteral("no-pages.vp3"));
    ASSERT_TRUE(vdtest::writeFile(noPages, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                           "<preparedreport/>\n"));
    const Case cases[] = {
        {"PDF", "vd-export", {"--pdf", out.pdf, noPage}, noPageSays, out.pdf},
        {"prepared report", "vd-export", {"--save", out.vp3, noPage}, noPageSays, out.vp3},
        {"PDF and trace", "vd-export", {"--trace", "--pdf", out.pdf, noPage}, noPageSays, out.pdf},
        {"ZPL", "vd-zpl", {noPage, "-o", out.zpl}, noPageSays, out.zpl},
        {"ZPL vector", "vd-zpl", {noPage, "--vector", "-o", out.zpl}, noPageSays, out.zpl},
        {"hidden, PDF", "vd-export", {"--pdf", out.pdf, hidden}, hiddenSays, out.pdf},
        {"hidden, ZPL", "vd-zpl", {hidden, "-o", out.zpl}, hiddenSays, out.zpl},
        {"subreport pages only, PDF", "vd-export", {"--pdf", out.pdf, shownOnly}, shownOnlySays, out.pdf},
        {"subreport pages only, ZPL", "vd-zpl", {shownOnly, "--vector", "-o", out.zpl}, shownOnlySays, out.zpl},
        {"a picture of no pages", "vd-preview", {noPages, "--grab", out.png},
         QStringLiteral("vd-preview: %1: The prepared report holds no page; no picture written").arg(noPages), out.png},
    };
    for (const Case &c : cases)
        expectRefused(c);
}

// A prepared report counts the pages it holds, not the elements where its
// pages go: one whose only such elements are no pages (an element of another
// name, the list of pages inside itself) once made a PDF of no page that no
// reader opens, and a blank picture. Like a report of no elements there, it
// is refused by name and the old output stays; a page beside such an element
// still exports as the one page.
TEST(ToolEmptyRuns, APreparedReportWhosePagesAreNoPagesHoldsNoPage)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";
    const auto prepared = [&](const char *name, const QByteArray &xml) {
        const QString path = dir.file(QString::fromLatin1(name) + QStringLiteral(".vp3"));
        EXPECT_TRUE(vdtest::writeFile(path, head + xml));
        return path;
    };
    const QString says = QStringLiteral("The prepared report holds no page");
    for (const QString &vp3 :
         {prepared("foreign", "<preparedreport><previewpages><foo/></previewpages></preparedreport>\n"),
          prepared("nested", "<preparedreport><previewpages><previewpages/></previewpages></preparedreport>\n"),
          prepared("no-source", "<preparedreport><previewpages><page3/></previewpages></preparedreport>\n")}) {
        SCOPED_TRACE(vp3.toStdString());
        const Case cases[] = {
            {"PDF", "vd-export", {"--pdf", out.pdf, vp3}, says, out.pdf},
            {"saved again", "vd-export", {"--save", out.vp3, vp3}, says, out.vp3},
            {"traced", "vd-export", {"--trace", vp3}, says, {}},
            {"a picture", "vd-preview", {vp3, "--grab", out.png}, says, out.png},
        };
        for (const Case &c : cases) {
            const ToolRun r = expectRefused(c);
            EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.constData();
        }
    }

    // One page and an element beside it that is none: the page alone.
    const QString templ = writeTemplate(dir, "one-page", reportOf(page("Page1", title(memo("Memo1")))));
    const QString saved = dir.file(QStringLiteral("one-page.vp3"));
    const ToolRun save = runTool(QStringLiteral("vd-export"), {"--save", saved, templ});
    ASSERT_EQ(save.rc, 0) << save.err.toStdString();
    QByteArray xml = vdtest::readFile(saved);
    ASSERT_TRUE(xml.contains("<previewpages><page0>")) << xml.left(300).constData();
    xml.replace("<previewpages><page0>", "<previewpages><foo/><previewpages/><page0>");
    const QString mixed = prepared("mixed", xml);
    const QString pdf = dir.file(QStringLiteral("mixed.pdf"));
    const ToolRun r = runTool(QStringLiteral("vd-export"), {"--pdf", pdf, mixed});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    ASSERT_TRUE(vdtest::PdfToolsMissing().isEmpty()) << vdtest::PdfToolsMissing().toStdString();
    const QList<vdtest::PdfPage> pages = vdtest::readPdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].markers().contains(QStringLiteral("Memo1"))) << pages[0].markers().join(u' ').toStdString();
    const ToolRun grab = runTool(QStringLiteral("vd-preview"), {mixed, "--grab", dir.file(QStringLiteral("mixed.png"))});
    EXPECT_EQ(grab.rc, 0) << grab.err.toStdString();
}

TEST(ToolEmptyRuns, ALabelJobOfNoRowsPrintsNothing)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const QString product = sample(QStringLiteral("product-label.vd3"));
    // The same labels through the engine: a script keeps them off the quick road.
    QByteArray scripted = vdtest::readFile(product);
    const QByteArray emptyScript = "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"";
    ASSERT_TRUE(scripted.contains(emptyScript));
    scripted.replace(emptyScript, "ScriptText.Text=\"begin&#13;&#10;end.\"");
    const QString engineRoad = dir.file(QStringLiteral("scripted-label.vd3"));
    ASSERT_TRUE(vdtest::writeFile(engineRoad, scripted));
    const QString noRows = QString::fromUtf8(kDetails).replace(QStringLiteral("ORDER BY"), QStringLiteral("WHERE 0 ORDER BY"));
    const QStringList data = {"--db", sampleDatabase(), "--dataset", noRows};
    const QString says = QStringLiteral("no rows: nothing printed (data set \"vdxDBDataset1\")");

    const Case cases[] = {
        {"bitmap", "vd-zpl", QStringList{product} + data + QStringList{"-o", out.zpl}, says, out.zpl},
        {"vector", "vd-zpl", QStringList{product, "--vector"} + data + QStringList{"-o", out.zpl}, says, out.zpl},
        {"engine, bitmap", "vd-zpl", QStringList{engineRoad} + data + QStringList{"-o", out.zpl}, says, out.zpl},
        {"engine, vector", "vd-zpl", QStringList{engineRoad, "--vector"} + data + QStringList{"-o", out.zpl}, says,
         out.zpl},
    };
    for (const Case &c : cases)
        expectRefused(c);

    // The printer gets nothing either.
    vdtest::CupsServer &server = vdtest::CupsServer::Shared();
    ASSERT_TRUE(server.Ok()) << server.SkipReason().toStdString();
    server.ClearReceived();
    const QList<vdtest::CupsServer::JobInfo> before = server.Jobs();
    const int lastBefore = before.isEmpty() ? 0 : before.last().id;
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server.Server());
    for (const QString &templ : {product, engineRoad})
        expectRefused({"printer", "vd-zpl", QStringList{templ} + data + QStringList{"-P", "A-Printer"}, says, {}}, env);
    // The tool has ended, so the server knows every job it made: each must be
    // withdrawn (a cancelled job never reaches the device), none waiting,
    // printing or printed.
    constexpr int kCancelled = 7; // job-state "canceled"
    for (const vdtest::CupsServer::JobInfo &job : server.Jobs())
        if (job.id > lastBefore)
            EXPECT_EQ(job.state, kCancelled) << "job " << job.id << " of " << job.printer.toStdString();
    EXPECT_TRUE(server.Received().isEmpty());

    // With its rows the job prints.
    const ToolRun rows = runTool(QStringLiteral("vd-zpl"), {product, "--db", sampleDatabase(), "--dataset",
                                                            QString::fromUtf8(kDetails), "-o", out.zpl});
    EXPECT_EQ(rows.rc, 0) << rows.err.toStdString();
    EXPECT_EQ(vdtest::readFile(out.zpl).count("^XZ"), 12);
}

namespace emptyruns {

// Script text of ReportTitle1OnBeforePrint, which points Sub2 (on Page2's
// data band) at Page2: the page would show itself once the title prints.
QByteArray pointingScript(const char *language)
{
    const QByteArray lang(language);
    QList<QByteArray> lines;
    if (lang == "VevuvaRirivo")
        lines = {"procedure ReportTitle1OnBeforePrint(Sender: TvdxComponent);", "begin", "  Sub2.Page := Page2;",
                 "end;", "begin", "end."};
    else if (lang == "D++Edirud")
        lines = {"void ReportTitle1OnBeforePrint(TvdxComponent Sender)", "{", "  Sub2.Page = Page2;", "}", "{", "}"};
    else if (lang == "DadavOvurid")
        lines = {"Sub ReportTitle1OnBeforePrint(Sender)", "  Sub2.Page = Page2", "End Sub"};
    else
        lines = {"function ReportTitle1OnBeforePrint(Sender)", "{", "  Sub2.Page = Page2;", "}"};
    QByteArray script = lines.join("&#13;&#10;");
    return script.replace("\"", "&quot;");
}

// Page1's title shows Page2, whose data band shows Page3; the script in
// the language given turns that into Page2 inside Page2.
QByteArray scriptedCycle(const char *language)
{
    QByteArray xml = reportOf(
        page("Page1", "<TvdxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"40\" "
                      "OnBeforePrint=\"ReportTitle1OnBeforePrint\">\n" +
                          subreport("Sub1", "Page2") + "</TvdxReportTitle>\n") +
        page("Page2", rowBand("MasterData2", subreport("Sub2", "Page3"))) +
        page("Page3", rowBand("MasterData3", memo("Leaf"))));
    return xml.replace("<TvdxReport Version=\"2023.2\">",
                       "<TvdxReport Version=\"2023.2\" ScriptLanguage=\"" + QByteArray(language) +
                           "\" ScriptText.Text=\"" + pointingScript(language) + "\">");
}

// `levels` pages below Page1, each showing the next one through two
// subreports side by side: no page inside itself, but twice the work on
// every level.
QByteArray fanOf(int levels)
{
    QByteArray pages = page("Page1", title(subreport("Sub1a", "Page2") + subreport("Sub1b", "Page2")));
    for (int n = 2; n <= levels + 1; ++n) {
        const QByteArray num = QByteArray::number(n), next = "Page" + QByteArray::number(n + 1);
        const QByteArray inner = n <= levels ? subreport("Sub" + num + "a", next) + subreport("Sub" + num + "b", next)
                                             : memo("Leaf");
        pages += page("Page" + num, rowBand("MasterData" + num, inner));
    }
    return reportOf(pages);
}

} // namespace emptyruns

TEST(ToolEmptyRuns, ASubreportPointedAtItsOwnPageByTheScriptStopsTheRun)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const QString says = QStringLiteral("Subreports show a page inside itself: Sub1 (Page2) → Sub2 (Page2)");
    std::vector<Case> cases;
    for (const char *language : {"VevuvaRirivo", "D++Edirud"}) {
        const QString path = writeTemplate(dir, language, scriptedCycle(language));
        const QString grab = dir.file(QStringLiteral("grab.png"));
        for (auto [tool, args, kept] : std::initializer_list<std::tuple<const char *, QStringList, QString>>{
                 {"vd-export", {"--pdf", out.pdf, path}, out.pdf},
                 {"vd-export", {"--save", out.vp3, path}, out.vp3},
                 {"vd-zpl", {path, "-o", out.zpl}, out.zpl},
                 {"vd-zpl", {path, "--vector", "-o", out.zpl}, out.zpl},
                 {"vd-prepare", {path}, {}},
                 {"vd-design", {path, "--preview", "--grab", grab}, {}}})
            cases.push_back({language, QString::fromLatin1(tool), args, says, kept});
    }
    for (const Case &c : cases)
        expectRefused(c);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("grab.png"))));

    // Without the script the same pages print.
    QByteArray unscripted = scriptedCycle("VevuvaRirivo");
    unscripted.replace("Sub2.Page := Page2;", "");
    const QString plain = writeTemplate(dir, "plain", unscripted);
    const QString pdf = dir.file(QStringLiteral("plain.pdf"));
    const ToolRun ok = runTool(QStringLiteral("vd-export"), {"--pdf", pdf, plain});
    EXPECT_EQ(ok.rc, 0) << ok.err.toStdString();
    EXPECT_TRUE(vdtest::readFile(pdf).startsWith("%PDF-"));
}

TEST(ToolEmptyRuns, SubreportsThatMultiplyOnEveryLevelStopAtABound)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    // 2 + 4 + ... + 2^17 runs below the title: past the bound of 100000.
    const QString wide = writeTemplate(dir, "wide", fanOf(17));
    expectRefused({"fan-out", "vd-zpl", {wide, "-o", out.zpl},
                   QStringLiteral("Subreports show more than 100000 bands inside one band of Page1: Sub1"),
                   out.zpl});
    // Below the bound the pages print.
    const QString narrow = writeTemplate(dir, "narrow", fanOf(8));
    const QString pdf = dir.file(QStringLiteral("narrow.pdf"));
    const ToolRun ok = runTool(QStringLiteral("vd-export"), {"--pdf", pdf, narrow});
    EXPECT_EQ(ok.rc, 0) << ok.err.toStdString();
    EXPECT_TRUE(vdtest::readFile(pdf).startsWith("%PDF-"));
}

// Few runs below each row of Page1 (401), but 400 x 400 rows shown by them:
// 64 million bands in all. The run stops once one row's subreports have
// shown 100000, its work (counted by the engine) far below what the whole
// would take. A test case for the PDF and one for labels.
class ToolEmptyRunsRows : public ::testing::TestWithParam<bool> {};

TEST_P(ToolEmptyRunsRows, SubreportsOfEveryRowStopAtABound)
{
    const bool labels = GetParam();
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    QByteArray rows;
    for (int n = 1; n <= 3; ++n)
        rows += page("Page" + QByteArray::number(n),
                     "<TvdxMasterData Name=\"Rows" + QByteArray::number(n) +
                         "\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"10\" RowCount=\"400\">\n" +
                         (n < 3 ? subreport("Sub" + QByteArray::number(n), "Page" + QByteArray::number(n + 1))
                                : memo("Leaf")) +
                         "</TvdxMasterData>\n");
    const QString deep = writeTemplate(dir, "rows", reportOf(rows));
    const QString steps = dir.file(QStringLiteral("steps"));
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("VD_ENGINE_STEPS"), steps);
    const QString says = QStringLiteral("Subreports show more than 100000 bands inside one band of Page1: Sub1 (Page2) "
                                        "→ Sub2 (Page3)");
    const Case c = labels ? Case{"rows, ZPL", "vd-zpl", {deep, "--vector", "-o", out.zpl}, says, out.zpl}
                          : Case{"rows, PDF", "vd-export", {"--pdf", out.pdf, deep}, says, out.pdf};
    expectRefused(c, env);
    const qint64 work = vdtest::readFile(steps).trimmed().toLongLong();
    EXPECT_GT(work, 50000) << c.name;
    EXPECT_LT(work, 1000000) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Roads, ToolEmptyRunsRows, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Labels" : "Pdf"; });

namespace emptyruns {

// A report over the data set Rows: the master band on Page1 reads its rows
// after the bands given.
QByteArray rowsReport(const QByteArray &attributes, const QByteArray &bands)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\"" + attributes +
           ">\n<Datasets>\n<item DataSetName=\"Rows\"/>\n</Datasets>\n" +
           page("Page1", bands + "<TvdxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"200\" Width=\"300\" "
                                 "Height=\"30\" DataSetName=\"Rows\">\n" +
                             memo("Row") + "</TvdxMasterData>\n") +
           "</TvdxReport>\n";
}

// ReportTitle1 names Child1 as its child; Child i names Child next[i-1]
// (none for 0).
QByteArray childLinks(const QList<int> &next)
{
    QByteArray bands = "<TvdxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"10\" "
                       "Child=\"Child1\"/>\n";
    for (int i = 1; i <= next.size(); ++i)
        bands += "<TvdxChild Name=\"Child" + QByteArray::number(i) + "\" Left=\"0\" Top=\"" +
                 QByteArray::number(20 + i * 20) + "\" Width=\"300\" Height=\"10\"" +
                 (next[i - 1] ? " Child=\"Child" + QByteArray::number(next[i - 1]) + "\"" : QByteArray()) + "/>\n";
    return bands;
}

} // namespace emptyruns

namespace emptyruns {

// Templates whose ancestors or child bands loop, a test case each: every
// tool refuses each before it reads a row.
struct LoopCase {
    const char *name;
    const char *templ; // the template run
    const char *says;
};

const LoopCase kLoops[] = {
    {"inheritance in a circle", "e1", "Circular inheritance: e1.vd3 → e2.vd3 → e3.vd3 → e2.vd3"},
    {"inheritance 33 deep", "k0", "Ancestor reports nested deeper than 32 levels: k33.vd3 (k0.vd3 → k1.vd3 → k2.vd3 → "},
    {"a missing ancestor", "m1", "Ancestor report \"gone.vd3\" not found (m1.vd3 → m2.vd3 → gone.vd3)"},
    {"a child band of its own", "self", "Child bands in a cycle: ReportTitle1 → Child1 → Child1"},
    {"two child bands of each other", "pair", "Child bands in a cycle: ReportTitle1 → Child1 → Child2 → Child1"},
    {"a chain that comes back to its middle", "tail",
     "Child bands in a cycle: ReportTitle1 → Child1 → Child2 → Child3 → Child2"},
};

// Rows that would say so if the run read them.
QStringList unreadableRows()
{
    return {"--query", "Rows", sampleDatabase(), "SELECT * FROM no_such_table"};
}

} // namespace emptyruns

class ToolEmptyRunsLoops : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Loops, ToolEmptyRunsLoops, ::testing::Range(0, int(std::size(kLoops))),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(QString::fromLatin1(kLoops[info.param].name));
                         });

TEST_P(ToolEmptyRunsLoops, AreRefusedBeforeAnyRowIsRead)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const auto templ = [&](const QString &name, const QByteArray &xml) {
        return writeTemplate(dir, name.toLatin1().constData(), xml);
    };
    const auto inheriting = [&](const QString &name, const QString &ancestor) {
        return templ(name, rowsReport(" ParentReport=\"" + ancestor.toUtf8() + ".vd3\"", title(memo("Memo1"))));
    };
    // e1 inherits from e2, which inherits from e3, which inherits from e2.
    inheriting(QStringLiteral("e1"), QStringLiteral("e2"));
    inheriting(QStringLiteral("e2"), QStringLiteral("e3"));
    inheriting(QStringLiteral("e3"), QStringLiteral("e2"));
    // k0 inherits from k1 and so on: k33 is the 33rd ancestor.
    for (int k = 0; k <= 32; ++k)
        inheriting(QStringLiteral("k%1").arg(k), QStringLiteral("k%1").arg(k + 1));
    templ(QStringLiteral("k33"), rowsReport({}, title(memo("Memo1"))));
    // m1 inherits from m2, which names a template that is not there.
    inheriting(QStringLiteral("m1"), QStringLiteral("m2"));
    inheriting(QStringLiteral("m2"), QStringLiteral("gone"));
    templ(QStringLiteral("self"), rowsReport({}, childLinks({1})));
    templ(QStringLiteral("pair"), rowsReport({}, childLinks({2, 1})));
    templ(QStringLiteral("tail"), rowsReport({}, childLinks({2, 3, 2})));

    const LoopCase &loop = kLoops[GetParam()];
    const QString path = dir.file(QLatin1String(loop.templ) + QStringLiteral(".vd3"));
    const QString loopSays = QString::fromUtf8(loop.says);
    const QString grab = dir.file(QStringLiteral("grab.png"));
    for (auto [tool, args, kept] : std::initializer_list<std::tuple<const char *, QStringList, QString>>{
             {"vd-export", QStringList{"--pdf", out.pdf, path}, out.pdf},
             {"vd-zpl", QStringList{path, "-o", out.zpl}, out.zpl},
             {"vd-zpl", QStringList{path, "--vector", "-o", out.zpl}, out.zpl},
             {"vd-prepare", QStringList{path}, QString()},
             {"vd-design", QStringList{path, "--preview", "--grab", grab}, QString()}}) {
        const ToolRun r =
            expectRefused({loop.name, QString::fromLatin1(tool), args + unreadableRows(), loopSays, kept});
        EXPECT_FALSE(r.err.contains(QStringLiteral("no_such_table"))) << loop.name << ", " << tool << ": "
                                                                      << r.err.toStdString();
        // Said once, by every tool: the designer's preview once said an
        // ancestor nested too deep again for every level of the chain.
        qsizetype end = loopSays.indexOf(u':');
        if (const qsizetype chain = loopSays.indexOf(QStringLiteral(" (")); chain >= 0 && (end < 0 || chain < end))
            end = chain;
        EXPECT_EQ(r.err.count(loopSays.left(end)), 1) << loop.name << ", " << tool << ": " << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(grab));
}

// Without a loop the run reads the rows, and says they cannot be had.
TEST(ToolEmptyRuns, ChildBandsWithoutALoopReadTheRows)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const QString grab = dir.file(QStringLiteral("grab.png"));
    const QString plain = writeTemplate(dir, "plain", rowsReport({}, childLinks({2, 3, 0})));
    const QString says = QStringLiteral("no_such_table");
    expectRefused({"no loop", "vd-export", QStringList{"--pdf", out.pdf, plain} + unreadableRows(), says, out.pdf});
    expectRefused(
        {"no loop, designer", "vd-design", QStringList{plain, "--preview", "--grab", grab} + unreadableRows(), says, {}});
}

TEST(ToolEmptyRuns, ASubreportOfAPageThatIsNotThereIsRefusedEverywhere)
{
    vdtest::TempDir dir;
    const Outputs out = oldOutputs(dir);
    const QString path = writeTemplate(dir, "no-page", reportOf(page("Page1", title(subreport("Sub1", "Page9") + memo("Memo1")))));
    const QString says = QStringLiteral("Missing Page9");
    const QString grab = dir.file(QStringLiteral("grab.png"));
    const Case cases[] = {
        {"PDF", "vd-export", {"--pdf", out.pdf, path}, says, out.pdf},
        {"ZPL", "vd-zpl", {path, "-o", out.zpl}, says, out.zpl},
        {"prepared", "vd-prepare", {path}, says, {}},
        {"designer's preview", "vd-design", {path, "--preview", "--grab", grab}, says, {}},
    };
    for (const Case &c : cases)
        expectRefused(c);
    EXPECT_FALSE(QFileInfo::exists(grab));
}
