// Fonts with PostScript (CFF) outlines through the tool: the URW fonts of
// every desktop (name-keyed) and a CJK font (CID-keyed), as a memo and as a
// form field, plain and PDF/A-2b. Every font goes in as an embedded subset,
// both readers draw the text from it as Qt draws it with the installed font,
// the text reads back exactly, and the tool succeeds.
#include "PdfExportTestUtil.h"
#include "PdfInk.h"
#include "common/TestSupport.h"
#include "platform/FontMap.h"
#include "platform/TextShaping.h"

#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

struct CffCase {
    const char *family;
    int style; // bit 0 bold, bit 1 italic
    QString text;
};

const QList<CffCase> &cffCases()
{
    static const QList<CffCase> cases = {
        {"Nimbus Sans", 0, QStringLiteral(u"Quick brown fox: 1990–2000 … Größe")},
        {"Nimbus Sans", 3, QStringLiteral(u"Bold oblique Ça va? €12")},
        {"Nimbus Roman", 0, QStringLiteral(u"Œuvre «complète» naïve")},
        {"Nimbus Mono PS", 0, QStringLiteral(u"mono(x) = {1, 2};")},
        {"URW Gothic", 0, QStringLiteral(u"Jump over the lazy dog")},
        {"URW Bookman", 0, QStringLiteral(u"Bookman — Ætna ßø")},
        {"C059", 0, QStringLiteral(u"Century schoolbook §7")},
        {"P052", 2, QStringLiteral(u"Palatino italic ½ ¾")},
        {"Noto Sans CJK JP", 0, QStringLiteral(u"日本語のテキスト 東京 ⽇本")},
    };
    return cases;
}

// The memo and the field (an editable memo) in the face, one above the other.
QByteArray cffTemplate(const CffCase &c)
{
    QString memo = QStringLiteral(R"(<TvdxMemoView Name="%1" Left="10" Top="%2" Width="560" Height="40" %3 Font.Charset="1" )"
                                  R"(Font.Color="0" Font.Height="-16" Font.Name="%4" Font.Style="%5" Text="%6"/>)");
    const QString text = c.text.toHtmlEscaped();
    const QString family = QString::fromLatin1(c.family);
    const QString body = memo.arg(QStringLiteral("Memo"), QStringLiteral("10"), QString(), family).arg(c.style).arg(text)
                         + memo.arg(QStringLiteral("Field"), QStringLiteral("80"), QStringLiteral(R"(Editable="3")"), family)
                               .arg(c.style)
                               .arg(text);
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="1" ReportOptions.Name="CFF">
  <TvdxReportPage Name="Page1" PaperWidth="160" PaperHeight="45" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxReportTitle Name="Title1" Height="160" Left="0" Top="0" Width="600">
      %1
    </TvdxReportTitle>
  </TvdxReportPage>
</TvdxReport>
)")
        .arg(body)
        .toUtf8();
}

// The text as Qt draws it with the installed font at the size the PDF
// writes (11.9 points for 12), at 144 dpi.
Ink qtInk(const CffCase &c, QSize size) { return qtTextInk(QString::fromLatin1(c.family), c.style, c.text, size); }

} // namespace

TEST(PdfPostScriptFonts, EmbeddedAsSubsetsDrawnAndReadBackInBothReaders)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    if (!haveTools() || QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    for (const CffCase &c : cffCases()) {
        const QString family = QString::fromLatin1(c.family);
        const int weight = c.style & 1 ? 700 : 400;
        SCOPED_TRACE(std::string(c.family) + " style " + std::to_string(c.style));
        ASSERT_FALSE(FontFileTable(FontFilePath(family, weight, c.style & 2), "CFF ",
                                   FontFileIndex(family, weight, c.style & 2))
                         .isEmpty())
            << "not a font with PostScript outlines: " << FontFilePath(family, weight, c.style & 2).toStdString();
        vdtest::TempDir tmp;
        const QString vd3 = tmp.file(QStringLiteral("cff.vd3"));
        ASSERT_TRUE(vdtest::writeFile(vd3, cffTemplate(c)));
        for (const bool pdfa : {false, true}) {
            SCOPED_TRACE(pdfa ? "PDF/A-2b" : "form");
            const QString file = tmp.file(pdfa ? QStringLiteral("cff-a.pdf") : QStringLiteral("cff.pdf"));
            // A file from before is replaced by a run that succeeds.
            ASSERT_TRUE(vdtest::writeFile(file, "old"));
            const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), file, QStringLiteral("--set"),
                                                          pdfa ? QStringLiteral("PDFStandard=PDF/A-2b")
                                                               : QStringLiteral("InteractiveForms=True"),
                                                          vd3});
            ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
            EXPECT_FALSE(r.output.contains(QLatin1String("warning")) || r.output.contains(QLatin1String("font")))
                << r.output.toStdString();
            ASSERT_TRUE(vdtest::readFile(file).startsWith("%PDF-"));

            // Every font an embedded subset of CFF outlines.
            const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {file});
            ASSERT_EQ(fonts.exitCode, 0) << fonts.output.toStdString();
            const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
            EXPECT_FALSE(rows.isEmpty()) << fonts.output.toStdString();
            static const QRegularExpression row(
                QStringLiteral("^[A-Z]{6}\\+\\S.*\\s+CID Type 0C\\s+Identity-H\\s+yes\\s+yes\\s+yes\\s"));
            for (const QString &line : rows)
                EXPECT_TRUE(row.match(line).hasMatch()) << line.toStdString() << "\n" << fonts.output.toStdString();

            // The memo, then the field's value, in both readers.
            const QString expected = QStringList(2, c.text.simplified()).join(u'|');
            const QString poppler =
                runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
                    .output;
            EXPECT_EQ(readerLines(poppler).join(u'|').toStdString(), expected.toStdString()) << "poppler";
            const QString text = file + QStringLiteral(".txt");
            ASSERT_EQ(runTool(QStringLiteral("mutool"), {QStringLiteral("convert"), QStringLiteral("-F"),
                                                         QStringLiteral("text"), QStringLiteral("-o"), text, file})
                          .exitCode,
                      0);
            const QString mupdf = QString::fromUtf8(vdtest::readFile(text));
            EXPECT_EQ(readerLines(mupdf).join(u'|').toStdString(), expected.toStdString()) << "mupdf";

            // Both readers draw memo and field from the embedded font, the
            // same ink as Qt with the installed font, saying nothing.
            for (const bool mu : {false, true}) {
                SCOPED_TRACE(mu ? "mupdf" : "poppler");
                QString said;
                const QImage page = drawn(file, mu, said);
                ASSERT_FALSE(page.isNull()) << said.toStdString();
                EXPECT_TRUE(said.trimmed().isEmpty()) << said.toStdString();
                // Report pixels to 144 dpi: 1.5 image pixels each.
                const Ink memo = inkIn(page, 15, 75), field = inkIn(page, 120, 180);
                const Ink qt = qtInk(c, QSize(page.width(), 60));
                ASSERT_GT(qt.dark, 100);
                for (const Ink *drawnInk : {&memo, &field}) {
                    const char *what = drawnInk == &memo ? "memo" : "field";
                    EXPECT_GT(coveredBy(*drawnInk, qt), 0.95) << what;
                    EXPECT_GT(coveredBy(qt, *drawnInk), 0.95) << what;
                    EXPECT_NEAR(drawnInk->box.width(), qt.box.width(), 4) << what;
                }
            }
        }
    }
#endif
}
