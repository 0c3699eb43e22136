// Pages with no room for anything: margins as tall or as wide as the paper,
// a page of no size, footers that fill the page. Every tool that prepares
// the report stops with an error naming the page and writes nothing; a
// page whose room a header overruns still ends. These once ran for ever
// while memory grew.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

// A label of three rows of a band `bandAttrs`, on a page `pageAttrs`, with
// further bands `more`.
QByteArray labelTemplate(const char *pageAttrs, const char *bandAttrs = "", const char *more = "")
{
    return QByteArray(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="2023.2" ScriptLanguage="VevuvaRirivo">
  <TvdxReportPage Name="Label" PaperSize="256" )")
           + pageAttrs + R"(>
    <TvdxMasterData Name="Rows" Height="30" Left="0" Top="0" Width="219" RowCount="3" )"
           + bandAttrs + R"(>
      <TvdxMemoView Name="Row" Left="0" Top="4" Width="200" Height="18" Font.Height="-13" Font.Name="Arial" Text="Row [Line]"/>
    </TvdxMasterData>
)" + more + R"(
  </TvdxReportPage>
</TvdxReport>
)";
}

struct ToolCall {
    const char *tool;
    QStringList args;
    QString output;
};

// The three ways to prepare a template, each writing into `dir` (vd-prepare
// writes nothing but what it prints).
QList<ToolCall> preparingTools(const vdtest::TempDir &dir, const QString &templ)
{
    const QString pdf = dir.file(QStringLiteral("out.pdf")), zpl = dir.file(QStringLiteral("out.zpl"));
    return {
        {"vd-export", {QStringLiteral("--pdf"), pdf, templ}, pdf},
        {"vd-zpl", {templ, QStringLiteral("-o"), zpl}, zpl},
        {"vd-prepare", {templ}, QString()},
    };
}

// A deadline a hang cannot outlast, far above a run's time.
ToolRun runWithin(const ToolCall &call)
{
    QProcess p;
    p.setProcessEnvironment(bareEnvironment());
    return runPrepared(p, QString::fromLatin1(call.tool), call.args, vdtest::kEventDeadlineMs);
}

} // namespace

TEST(ToolPageRoom, APageWithNoRoomIsAnErrorNamingThePage)
{
    const struct {
        const char *name;
        QByteArray templ;
        const char *message;
    } cases[] = {
        {"58 x 40 mm label, top and bottom margins of 25 mm",
         labelTemplate(R"(PaperWidth="58" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="25" BottomMargin="25")"),
         "Page \"Label\" has no room: its paper is 40 mm high and its top and bottom margins take 50 mm"},
        {"A4, top and bottom margins of 150 mm",
         labelTemplate(R"(PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="150" BottomMargin="150")"),
         "Page \"Label\" has no room: its paper is 297 mm high and its top and bottom margins take 300 mm"},
        {"margins exactly as tall as the paper",
         labelTemplate(R"(PaperWidth="58" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="20" BottomMargin="20")"),
         "Page \"Label\" has no room: its paper is 40 mm high and its top and bottom margins take 40 mm"},
        {"a page of width and height 0",
         labelTemplate(R"(PaperWidth="0" PaperHeight="0" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0")"),
         "Page \"Label\" has no room: its paper is 0 mm high"},
        {"margins wider than the paper",
         labelTemplate(R"(PaperWidth="58" PaperHeight="40" LeftMargin="30" RightMargin="30" TopMargin="0" BottomMargin="0")"),
         "Page \"Label\" has no room: its paper is 58 mm wide and its left and right margins take 60 mm"},
        {"a page footer taller than the page",
         labelTemplate(R"(PaperWidth="58" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0")",
                       "", R"(<TvdxPageFooter Name="Footer" Height="160" Left="0" Top="300" Width="219"/>)"),
         "Page \"Label\" has no room for band \"Rows\": its footers take 42.33 mm of the 40 mm between its margins"},
        {"a page footer that leaves less than a pixel",
         labelTemplate(R"(PaperWidth="58" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0")",
                       "", R"(<TvdxPageFooter Name="Footer" Height="151.18" Left="0" Top="300" Width="219"/>)"),
         "Page \"Label\" has no room for band \"Rows\": its footers take 40 mm of the 40 mm between its margins"},
    };
    for (const auto &c : cases) {
        vdtest::TempDir dir;
        const QString templ = dir.file(QStringLiteral("label.vd3"));
        ASSERT_TRUE(vdtest::writeFile(templ, c.templ));
        for (const ToolCall &call : preparingTools(dir, templ)) {
            const ToolRun r = runWithin(call);
            const std::string what = std::string(c.name) + ", " + call.tool;
            EXPECT_EQ(r.rc, 1) << what << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << what << ": " << r.err.toStdString();
            if (!call.output.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(call.output)) << what;
            }
        }
    }
}

// Where the page has room but a band that splits finds none, its rest is
// printed cut: the run ends with pages, whatever the header overruns.
TEST(ToolPageRoom, ABandThatSplitsWhereAHeaderFillsThePageEnds)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("label.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        templ,
        labelTemplate(R"(PaperWidth="58" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0")",
                      R"(AllowSplit="True")",
                      R"(<TvdxPageHeader Name="Header" Height="160" Left="0" Top="200" Width="219"/>)")));
    for (const ToolCall &call : preparingTools(dir, templ)) {
        const ToolRun r = runWithin(call);
        EXPECT_EQ(r.rc, 0) << call.tool << ": " << r.err.toStdString();
        if (!call.output.isEmpty()) {
            EXPECT_TRUE(QFileInfo(call.output).size() > 0) << call.tool;
        }
    }
}

// A paper of no size (or less) and one far past any printer's are refused
// alike on every road: through the engine (PDF, labels as a bitmap or as
// commands, the designer's preview) and straight from the rows (the sample
// label's quick road), where a negative width once wrote vector labels and
// a width of 0 bitmap ones. The designer refuses the outsized paper as it
// opens the file, by the same bound.
TEST(ToolPageRoom, APaperOfNoSizeOrPastTheLargestIsRefusedOnEveryRoad)
{
    const QByteArray sampleXml = vdtest::readFile(sample(QStringLiteral("product-label.vd3")));
    ASSERT_TRUE(sampleXml.contains("PaperWidth=\"58\""));
    const QStringList data = {"--db", sampleDatabase(), "--dataset", QString::fromUtf8(kDetails)};
    const struct {
        const char *width;
        const char *message;
    } papers[] = {
        {"-50", "Page \"Page1\" has no room: its paper is -50 mm wide and its left and right margins take 0 mm"},
        {"0", "Page \"Page1\" has no room: its paper is 0 mm wide and its left and right margins take 0 mm"},
        {"9999999", "Page \"Page1\" is too large: its paper is 9999999 mm wide, and a page is at most 100000 mm"},
    };
    for (const auto &paper : papers) {
        SCOPED_TRACE(paper.width);
        vdtest::TempDir dir;
        QByteArray xml = sampleXml;
        xml.replace("PaperWidth=\"58\"", "PaperWidth=\"" + QByteArray(paper.width) + "\"");
        const QString templ = dir.file(QStringLiteral("label.vd3"));
        ASSERT_TRUE(vdtest::writeFile(templ, xml));
        const QString pdf = dir.file(QStringLiteral("out.pdf")), zpl = dir.file(QStringLiteral("out.zpl"));
        const QString grab = dir.file(QStringLiteral("out.png"));
        const bool outsized = QByteArray(paper.width) == "9999999";
        const struct {
            const char *tool;
            QStringList args;
            QString output;
            QString says;
        } roads[] = {
            {"vd-export", QStringList{"--pdf", pdf, templ} + data, pdf, QString::fromUtf8(paper.message)},
            {"vd-zpl", QStringList{templ, "-o", zpl} + data, zpl, QString::fromUtf8(paper.message)},
            {"vd-zpl", QStringList{templ, "--vector", "-o", zpl} + data, zpl, QString::fromUtf8(paper.message)},
            {"vd-prepare", QStringList{templ} + data, QString(), QString::fromUtf8(paper.message)},
            {"vd-design", QStringList{templ, "--preview", "--grab", grab} + data, grab,
             outsized ? QStringLiteral("Page1 has a position or size out of range") : QString::fromUtf8(paper.message)},
        };
        for (const auto &road : roads) {
            const ToolRun r = runWithin({road.tool, road.args, road.output});
            const std::string what = std::string(road.tool) + " " + road.args.join(u' ').toStdString();
            EXPECT_EQ(r.rc, 1) << what << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(road.says)) << what << ": " << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("went through the report engine"))) << what;
            if (!road.output.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(road.output)) << what;
            }
        }
    }
}
