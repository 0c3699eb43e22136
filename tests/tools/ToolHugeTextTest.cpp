// A label whose text object holds far more text than its box shows, in
// every alignment and rotation: the PDF writes the lines the box shows (its
// start from the top, its middle centred, its end from the bottom) and the
// ZPL field block gets those lines, no more than a printer takes of a
// field. Read back by poppler's pdftotext.
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iterator>

using namespace toolstest;

namespace {

// About 440 KB of words: START first, MIDDLE halfway, THEEND last.
QString hugeText()
{
    QStringList words{QStringLiteral("START")};
    for (int i = 0; i < 20000; ++i)
        words << (i == 10000 ? QStringLiteral("MIDDLE") : QStringLiteral("label%1 printer ribbon").arg(i % 97));
    words << QStringLiteral("THEEND");
    return words.join(u' ');
}

QByteArray hugeTextTemplate(const QString &text, const char *vAlign, int rotation)
{
    return QByteArray(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="2023.2" ScriptLanguage="VevuvaRirivo">
  <TvdxReportPage Name="Label" PaperWidth="58" PaperHeight="40" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxMasterData Name="Row" Height="140" Left="0" Top="0" Width="219" RowCount="1">
      <TvdxMemoView Name="Body" Left="7" Top="4" Width="204" Height="100" Font.Height="-13" Font.Name="Arial" VAlign=")")
           + vAlign + R"(" Rotation=")" + QByteArray::number(rotation) + R"(" Text=")" + text.toUtf8()
           + R"("/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>
)";
}

// Each vertical alignment, what the box shows of the text and what it hides.
struct HugeTextAlign {
    const char *vAlign;
    const char *shows;
    QStringList hides;
};

const HugeTextAlign kAligns[] = {
    {"vaTop", "START", {"MIDDLE", "THEEND"}},
    {"vaCenter", "MIDDLE", {"START", "THEEND"}},
    {"vaBottom", "THEEND", {"START", "MIDDLE"}},
};

} // namespace

// A test case per alignment, in every rotation.
class ToolHugeText : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Aligns, ToolHugeText, ::testing::Range(0, int(std::size(kAligns))),
                         [](const ::testing::TestParamInfo<int> &info) { return std::string(kAligns[info.param].vAlign); });

TEST_P(ToolHugeText, TheBoxShowsItsLinesInEveryRotation)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString text = hugeText();
    const HugeTextAlign &a = kAligns[GetParam()];
    const QRegularExpression field(QStringLiteral("\\^FD(.*)\\^FS"));
    for (int rotation : {0, 90, 180, 270}) {
        const std::string what = std::string(a.vAlign) + ", rotation " + std::to_string(rotation);
        vdtest::TempDir dir;
        const QString templ = dir.file(QStringLiteral("label.vd3"));
        ASSERT_TRUE(vdtest::writeFile(templ, hugeTextTemplate(text, a.vAlign, rotation)));
        const QString pdf = dir.file(QStringLiteral("label.pdf")), zpl = dir.file(QStringLiteral("label.zpl"));

        const ToolRun exported = runTool(QStringLiteral("vd-export"), {QStringLiteral("--pdf"), pdf, templ});
        ASSERT_EQ(exported.rc, 0) << what << ": " << exported.err.toStdString();
        QProcess p;
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
        const QString shown = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(shown.contains(QLatin1String(a.shows))) << what << ": " << shown.left(400).toStdString();
        for (const QString &hidden : a.hides)
            EXPECT_FALSE(shown.contains(hidden)) << what << ": " << hidden.toStdString();
        EXPECT_LT(shown.size(), 2000) << what << ": only the lines the box shows";

        const ToolRun printed = runTool(QStringLiteral("vd-zpl"), {templ, QStringLiteral("--vector"),
                                                                   QStringLiteral("-o"), zpl});
        ASSERT_EQ(printed.rc, 0) << what << ": " << printed.err.toStdString();
        const QRegularExpressionMatch m = field.match(QString::fromUtf8(vdtest::readFile(zpl)));
        ASSERT_TRUE(m.hasMatch()) << what;
        const QString data = m.captured(1);
        EXPECT_LE(data.toUtf8().size(), 3072) << what;
        EXPECT_TRUE(data.contains(QLatin1String(a.shows))) << what << ": " << data.toStdString();
        EXPECT_TRUE(data.contains(QLatin1String("\\&"))) << what << ": its lines as the field block's";
    }
}
