// A template every check accepts, whose subreports nest level below level,
// each level's band leading through a long chain of child bands of 1 px:
// once its page start looked through every band already on the page for
// each band it showed, and the chain check walked each chain once from every
// band of it, so 16 levels took minutes. The work of a run (the engine's
// count of bands shown, child links followed and records looked through)
// now grows with the bands shown; seconds are no measure on a busy machine.
#include "ToolRun.h"
#include "common/PdfPages.h"
#include "common/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace toolstest;

namespace chaingrowth {

// Page1's title shows Page2 through Sub1, Page2's band shows Page3 and so on
// down `levels` subreports; each page's band has `children` child bands of
// 1 px below it. The paper is tall enough for all of it on one page.
QByteArray chainTemplate(int levels, int children)
{
    const int paper = int((levels + 1) * (children + 30) / 3.77953) + 20;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">\n";
    for (int n = 1; n <= levels + 1; ++n) {
        const QByteArray num = QByteArray::number(n);
        const QByteArray sub = n <= levels ? "<TvdxSubreport Name=\"Sub" + num +
                                                 "\" Left=\"10\" Top=\"0\" Width=\"60\" Height=\"1\" Page=\"Page" +
                                                 QByteArray::number(n + 1) + "\"/>\n"
                                           : QByteArray();
        xml += "<TvdxReportPage Name=\"Page" + num + "\" PaperWidth=\"100\" PaperHeight=\"" +
               QByteArray::number(paper) + "\" PaperSize=\"256\">\n";
        const QByteArray band = n == 1 ? "TvdxReportTitle" : "TvdxMasterData";
        xml += "<" + band + " Name=\"Band" + num + "\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"1\"" +
               (n == 1 ? QByteArray() : QByteArray(" RowCount=\"1\"")) + " Child=\"C" + num + "_1\">\n" + sub + "</" +
               band + ">\n";
        for (int i = 1; i <= children; ++i)
            xml += "<TvdxChild Name=\"C" + num + "_" + QByteArray::number(i) + "\" Left=\"0\" Top=\"" +
                   QByteArray::number(10 + 2 * i) + "\" Width=\"300\" Height=\"1\"" +
                   (i < children ? " Child=\"C" + num + "_" + QByteArray::number(i + 1) + "\"" : QByteArray()) + "/>\n";
        xml += "</TvdxReportPage>\n";
    }
    return xml + "</TvdxReport>\n";
}

// The engine's work for a PDF of the chain, which must come out as one page;
// -1 when it did not.
qint64 workOf(const vdtest::TempDir &dir, int levels, int children)
{
    const QString name = QStringLiteral("chain-%1-%2").arg(levels).arg(children);
    const QString templ = dir.file(name + QStringLiteral(".vd3"));
    const QString pdf = dir.file(name + QStringLiteral(".pdf"));
    const QString steps = dir.file(name + QStringLiteral(".steps"));
    EXPECT_TRUE(vdtest::writeFile(templ, chainTemplate(levels, children)));
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("VD_ENGINE_STEPS"), steps);
    const ToolRun r = runTool(QStringLiteral("vd-export"), {"--pdf", pdf, templ}, env);
    EXPECT_EQ(r.rc, 0) << name.toStdString() << ": " << r.err.toStdString();
    if (r.rc != 0)
        return -1;
    const QList<vdtest::PdfPage> pages = vdtest::readPdfPages(pdf);
    EXPECT_EQ(pages.size(), 1) << name.toStdString();
    bool ok = false;
    const qint64 work = vdtest::readFile(steps).trimmed().toLongLong(&ok);
    EXPECT_TRUE(ok) << name.toStdString() << ": no count of the work";
    return ok ? work : -1;
}

} // namespace chaingrowth

using namespace chaingrowth;

// Levels: 8 and 16 levels of 1000 bands each (one more page, too), a test
// case each: about three steps a band (shown, its link checked, its record
// looked at once), where a page start that looked through the page for each
// band took some 70 million at 16 levels (17 million at 8).
class ToolChainGrowthLevels : public ::testing::TestWithParam<int> {};

TEST_P(ToolChainGrowthLevels, NestedSubreportsWithLongChildChainsTakeAFewStepsABand)
{
    ASSERT_TRUE(vdtest::PdfToolsMissing().isEmpty()) << vdtest::PdfToolsMissing().toStdString();
    vdtest::TempDir dir;
    const int levels = GetParam();
    const qint64 work = workOf(dir, levels, 999);
    ASSERT_GT(work, 0);
    EXPECT_LT(work, (levels + 1) * 1000 * 4);
}

INSTANTIATE_TEST_SUITE_P(Levels, ToolChainGrowthLevels, ::testing::Values(8, 16));

// Chains: two levels of 500 and of 1000 child bands.
TEST(ToolChainGrowth, LongerChildChainsGrowWithTheBandsShown)
{
    ASSERT_TRUE(vdtest::PdfToolsMissing().isEmpty()) << vdtest::PdfToolsMissing().toStdString();
    vdtest::TempDir dir;
    const qint64 shortChains = workOf(dir, 2, 500), longChains = workOf(dir, 2, 1000);
    ASSERT_GT(shortChains, 0);
    ASSERT_GT(longChains, 0);
    EXPECT_LE(double(longChains) / double(shortChains), 2.5) << shortChains << " -> " << longChains;
}
