// A report script that doubles a text in a loop, in each script language:
// the tools stop at the text's bound with a script error that names the
// statement, exit 1 and leave the old output as it was.
#include "ToolRun.h"
#include "common/SaveFaults.h"
#include "common/ScriptNilCases.h"
#include "common/TestSupport.h"
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

// Memo1OnBeforePrint doubles a text for ever; the doubling is on line 5, column 3.
QStringList doublingScript(const QString &language)
{
    if (language == QLatin1String("VevuvaRirivo"))
        return {"procedure Memo1OnBeforePrint(Sender: TvdxComponent);", "var s: String;", "begin",
                "  s := 'ab'; while True do", "  s := s + s;", "end;", "begin", "end."};
    if (language == QLatin1String("D++Edirud"))
        return {"String s;", "void Memo1OnBeforePrint(TvdxComponent Sender)", "{", "  s = \"ab\"; while (true)",
                "  s = s + s;", "}", "{", "}"};
    if (language == QLatin1String("DadavOvurid"))
        return {"Dim s", "Sub Memo1OnBeforePrint(Sender)", "  s = \"ab\"", "  While True", "  s = s + s", "  Wend",
                "End Sub"};
    // Any other language name ends up here, so a language added to the list needs its own branch
    // unless it can run this text.
    return {"var s;", "function Memo1OnBeforePrint(Sender)", "{", "  s = \"ab\"; while (true)", "  s = s + s;", "}"};
}

QByteArray doublingTemplate(const QString &language)
{
    // An XML parser turns a raw line break inside an attribute into a space. Written as character
    // references the breaks survive, and with them the line number the test expects.
    QByteArray script = doublingScript(language).join(QStringLiteral("&#13;&#10;")).toUtf8();
    // A bare quote would end the ScriptText.Text attribute. The scripts hold no "&" or "<", so
    // nothing else needs escaping.
    script.replace("\"", "&quot;");
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ScriptLanguage=\"" + language.toUtf8() +
           "\" ScriptText.Text=\"" + script +
           "\">\n<TvdxDataPage Name=\"Data\"/>\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
           "PaperSize=\"256\">\n<TvdxReportTitle Name=\"ReportTitle1\" Height=\"40\" Width=\"219\">\n<TvdxMemoView "
           "Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" OnBeforePrint=\"Memo1OnBeforePrint\" "
           "Text=\"Hello\"/>\n</TvdxReportTitle>\n</TvdxReportPage>\n</TvdxReport>\n";
}

} // namespace

// A test case per script language.
class ToolScriptMemory : public ::testing::TestWithParam<const char *> {};

INSTANTIATE_TEST_SUITE_P(Languages, ToolScriptMemory, ::testing::ValuesIn(vdtest::kScriptLanguages),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // gtest allows only letters, digits and underscores in a parameter
                             // name, which a language such as "D++Edirud" breaks.
                             return vdtest::caseName(QString::fromLatin1(info.param));
                         });

TEST_P(ToolScriptMemory, ATextDoubledForEverIsAScriptErrorAndTheOldOutputStays)
{
    const char *language = GetParam();
    vdtest::TempDir dir;
    const QString zpl = dir.file(QStringLiteral("out.zpl")), pdf = dir.file(QStringLiteral("out.pdf"));
    // Known old contents let the end of the test tell an untouched file from one emptied, replaced
    // or removed.
    ASSERT_TRUE(vdtest::writeFile(zpl, "old labels"));
    ASSERT_TRUE(vdtest::writeFile(pdf, "old pages"));
    const QString path = dir.file(QStringLiteral("grow.vd3"));
    ASSERT_TRUE(vdtest::writeFile(path, doublingTemplate(QString::fromLatin1(language))));
    const struct {
        const char *tool;
        QStringList args;
    } runs[] = {{"vd-zpl", {path, "-o", zpl}}, {"vd-export", {"--pdf", pdf, path}}};
    for (const auto &r : runs) {
        const ToolRun run = runTool(QString::fromLatin1(r.tool), r.args);
        const std::string what = std::string(r.tool) + ": " + run.err.toStdString();
        EXPECT_EQ(run.rc, 1) << what;
        // The place is the same for every language because each script keeps the doubling at 5:3.
        EXPECT_TRUE(run.err.contains(QStringLiteral("Text too long: ")) &&
                    run.err.contains(QStringLiteral(" 5:3 in Memo1OnBeforePrint")))
            << what;
    }
    EXPECT_EQ(vdtest::readFile(zpl), QByteArray("old labels"));
    EXPECT_EQ(vdtest::readFile(pdf), QByteArray("old pages"));
    // The full listing also catches a partial or temporary file left beside the outputs.
    EXPECT_EQ(vdtest::filesIn(dir.path()), (QStringList{"grow.vd3", "out.pdf", "out.zpl"}));
}
