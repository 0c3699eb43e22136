// Templates that inherit, with scripts and memos that name what they
// inherit: vd-export prints every label of the serial sample with what the
// scripts and memos made of it, and says nothing; vd-prepare knows the
// inherited names after the run.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/InheritedChain.h"
#include "common/PdfPages.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

// Each page's words, one text a page.
QStringList pageTexts(const QList<vdtest::PdfPage> &pages)
{
    QStringList texts;
    for (const vdtest::PdfPage &page : pages) {
        QStringList words;
        for (const vdtest::PdfWord &w : page.words)
            words << w.text;
        texts << words.join(u' ');
    }
    return texts;
}

class ToolInheritedScripts : public ::testing::TestWithParam<vdtest::InheritedScriptCase> {};

TEST_P(ToolInheritedScripts, VdExportPrintsEveryLabelWithWhatTheScriptsMade)
{
    if (const QString missing = vdtest::PdfToolsMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const vdtest::InheritedScriptCase &c = GetParam();
    vdtest::TempDir dir;
    const QString child = vdtest::writeInheritedScriptChain(dir, sample(QStringLiteral("serial-label.vd3")), c);
    ASSERT_FALSE(child.isEmpty());
    const QString pdf = dir.file(QStringLiteral("labels.pdf"));
    const ToolRun r = runTool(QStringLiteral("vd-export"),
                              {"--pdf", pdf, "--db", sampleDatabase(), "--dataset", kSerials, child});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList pages = pageTexts(vdtest::readPdfPages(pdf));
    ASSERT_EQ(pages.size(), 12) << pages.join(u'\n').toStdString();
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("CERT"))) << page.toStdString();
        for (const QString &text : c.shows)
            EXPECT_TRUE(page.contains(text)) << text.toStdString() << " on: " << page.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, ToolInheritedScripts, ::testing::ValuesIn(vdtest::inheritedScriptCases()),
                         [](const ::testing::TestParamInfo<vdtest::InheritedScriptCase> &info) {
                             return vdtest::inheritedScriptCaseName(info.param);
                         });

// After the run, as before it: the objects, bands and pages a template
// inherits through two levels, and the base script's own function.
TEST(ToolInheritedScripts, VdPrepareEvaluatesInheritedNames)
{
    vdtest::TempDir dir;
    const QList<vdtest::InheritedScriptCase> cases = vdtest::inheritedScriptCases();
    const auto it = std::find_if(cases.cbegin(), cases.cend(), [](const vdtest::InheritedScriptCase &c) {
        return c.twoLevels && qstrcmp(c.name, "ChildInheritedHandlerOfAnInheritedObject") == 0;
    });
    ASSERT_NE(it, cases.cend());
    const vdtest::InheritedScriptCase &c = *it;
    const QString child = vdtest::writeInheritedScriptChain(dir, sample(QStringLiteral("serial-label.vd3")), c);
    ASSERT_FALSE(child.isEmpty());
    const ToolRun r = runTool(QStringLiteral("vd-prepare"),
                              {child, "--db", sampleDatabase(), "--dataset", kSerials, "--eval", "MasterData1.Name",
                               "--eval", "Code128.Name", "--eval", "Page1.Name", "--eval", "Own.Name", "--eval",
                               "BaseWord + ' word'"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(r.outText(), QStringLiteral("MasterData1\nCode128\nPage1\nOwn\nBase word\n"));
}

} // namespace
