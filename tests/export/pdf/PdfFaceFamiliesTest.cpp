// A memo in a face of every kind the desktop installs: TrueType, OpenType
// with CFF outlines, faces Qt draws from their Type 1 twin (the narrow ones
// only have their Type 1 file as fontconfig's best match), CJK collections,
// the dingbats and the symbol face. The tool succeeds without a word, every
// font of the file is embedded, both readers read the text back and draw it
// as Qt draws it with the installed font. A memo whose font draws nothing
// (its text all from fallback fonts) leaves no font unembedded, in PDF/A
// either.
#include "PdfExportTestUtil.h"
#include "PdfInk.h"
#include "common/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

struct FaceCase {
    const char *family;
    int style; // bit 0 bold, bit 1 italic
    QString text;
    // Whether Qt draws the text in the face itself: otherwise the fallback
    // fonts draw it, and only the readers' text and embedding are compared.
    bool drawnByFace = true;
    // Whether the readers' text is compared: the dingbats' cmap holds
    // symbol codes, which give no text of their own.
    bool readsBack = true;
};

const QList<FaceCase> &faceCases()
{
    static const QList<FaceCase> cases = {
        {"DejaVu Sans", 0, QStringLiteral(u"TrueType Größe 1990–2000 €")},
        {"Liberation Serif", 3, QStringLiteral(u"Bold italic ½ Ça va?")},
        {"C059", 1, QStringLiteral(u"Century bold §7 Ætna")},
        {"Nimbus Sans", 0, QStringLiteral(u"Twin of Type 1: Quick fox €12")},
        {"Nimbus Mono PS", 2, QStringLiteral(u"mono(x) = {1, 2};")},
        {"Nimbus Sans Narrow", 0, QStringLiteral(u"Narrow regular Größe 1234")},
        {"Nimbus Sans Narrow", 1, QStringLiteral(u"Narrow bold Œuvre 5678")},
        {"Nimbus Sans Narrow", 2, QStringLiteral(u"Narrow oblique naïve")},
        {"Nimbus Sans Narrow", 3, QStringLiteral(u"Narrow bold oblique ß")},
        {"Noto Sans CJK JP", 0, QStringLiteral(u"日本語のテキスト 東京")},
        {"Noto Serif CJK SC", 0, QStringLiteral(u"中文文本 北京")},
        {"D050000L", 0, QStringLiteral(u"✈✉☎★✓"), true, false},
        {"Standard Symbols PS", 0, QStringLiteral(u"αβγ∑≤"), false},
    };
    return cases;
}

QByteArray memoTemplate(const QList<FaceCase> &memos)
{
    QString body;
    for (qsizetype i = 0; i < memos.size(); ++i)
        body += QStringLiteral(R"(<TvdxMemoView Name="Memo%1" Left="10" Top="%2" Width="560" Height="40" )"
                               R"(Font.Charset="1" Font.Color="0" Font.Height="-16" Font.Name="%3" Font.Style="%4" Text="%5"/>)")
                    .arg(i + 1)
                    .arg(10 + 70 * i)
                    .arg(QString::fromLatin1(memos[i].family))
                    .arg(memos[i].style)
                    .arg(memos[i].text.toHtmlEscaped());
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="1" ReportOptions.Name="Faces">
  <TvdxReportPage Name="Page1" PaperWidth="160" PaperHeight="%1" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxReportTitle Name="Title1" Height="%2" Left="0" Top="0" Width="600">
      %3
    </TvdxReportTitle>
  </TvdxReportPage>
</TvdxReport>
)")
        .arg(20 * memos.size() + 5)
        .arg(70 * memos.size() + 20)
        .arg(body)
        .toUtf8();
}

// Exports the memos (PDF/A-2b or not) and checks what every export owes:
// exit 0 with nothing said, the file written, every font embedded, and both
// readers' text the memos' texts in order.
void exportAndRead(const QList<FaceCase> &memos, bool pdfa, const QString &dir, QString &file)
{
    const QString vd3 = dir + QStringLiteral("/faces.vd3");
    ASSERT_TRUE(vdtest::writeFile(vd3, memoTemplate(memos)));
    file = dir + (pdfa ? QStringLiteral("/faces-a.pdf") : QStringLiteral("/faces.pdf"));
    QStringList args{QStringLiteral("--pdf"), file};
    if (pdfa)
        args << QStringLiteral("--set") << QStringLiteral("PDFStandard=PDF/A-2b");
    const ToolResult r = runTool(VD_EXPORT_TOOL, args << vd3);
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();
    ASSERT_TRUE(vdtest::readFile(file).startsWith("%PDF-"));

    const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {file});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.output.toStdString();
    const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(rows.isEmpty()) << fonts.output.toStdString();
    // name type encoding emb sub uni object ID: the three flags before the
    // object number.
    static const QRegularExpression flags(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    for (const QString &line : rows) {
        const QRegularExpressionMatch m = flags.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(1).toStdString(), "yes") << "not embedded: " << line.toStdString();
    }

    QStringList texts;
    for (const FaceCase &c : memos) {
        if (!c.readsBack)
            return;
        texts << c.text.simplified();
    }
    const QString expected = texts.join(u'|');
    const QString poppler =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
            .output;
    EXPECT_EQ(readerLines(poppler).join(u'|').toStdString(), expected.toStdString()) << "poppler";
    const QString text = file + QStringLiteral(".txt");
    ASSERT_EQ(runTool(QStringLiteral("mutool"),
                      {QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("text"), QStringLiteral("-o"), text, file})
                  .exitCode,
              0);
    EXPECT_EQ(readerLines(QString::fromUtf8(vdtest::readFile(text))).join(u'|').toStdString(), expected.toStdString())
        << "mupdf";
}

bool haveReaders()
{
    return haveTools() && !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty();
}

} // namespace

TEST(PdfFaceFamilies, EveryInstalledKindOfFaceExportsEmbeddedReadsBackAndDrawsAsQt)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    if (!haveReaders())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    for (const FaceCase &c : faceCases()) {
        SCOPED_TRACE(std::string(c.family) + " style " + std::to_string(c.style));
        const QString family = QString::fromLatin1(c.family);
        if (MapFontFamily(family) != family)
            GTEST_SKIP() << c.family << " is not installed";
        vdtest::TempDir tmp;
        QString file;
        exportAndRead({c}, false, tmp.path(), file);
        if (HasFailure() || !c.drawnByFace)
            continue;
        for (const bool mu : {false, true}) {
            SCOPED_TRACE(mu ? "mupdf" : "poppler");
            QString said;
            const QImage page = drawn(file, mu, said);
            ASSERT_FALSE(page.isNull()) << said.toStdString();
            EXPECT_TRUE(said.trimmed().isEmpty()) << said.toStdString();
            // Report pixels to 144 dpi: 1.5 image pixels each.
            const Ink memo = inkIn(page, 15, 75);
            const Ink qt = qtTextInk(family, c.style, c.text, QSize(page.width(), 60));
            ASSERT_GT(qt.dark, 100);
            EXPECT_GT(coveredBy(memo, qt), 0.95);
            EXPECT_GT(coveredBy(qt, memo), 0.95);
            EXPECT_NEAR(memo.box.width(), qt.box.width(), 4);
        }
    }
#endif
}

TEST(PdfFaceFamilies, FontsThatDrawNothingOfTheirTextLeaveNoFontUnembedded)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    if (!haveReaders())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    // Japanese in a Latin face, Greek in the symbol face (whose cmap holds
    // symbol codes only), beside a memo its own face draws.
    const QList<FaceCase> memos = {
        {"Nimbus Sans", 0, QStringLiteral(u"日本語")},
        {"DejaVu Sans", 0, QStringLiteral(u"日本語")},
        {"Standard Symbols PS", 0, QStringLiteral(u"αβγ")},
        {"C059", 0, QStringLiteral(u"Latin text")},
    };
    for (const bool pdfa : {false, true}) {
        SCOPED_TRACE(pdfa ? "PDF/A-2b" : "plain");
        vdtest::TempDir tmp;
        QString file;
        exportAndRead(memos, pdfa, tmp.path(), file);
    }
#endif
}
