// A memo in a face of every kind the desktop installs: TrueType, OpenType
// with CFF outlines, faces Qt draws from their Type 1 twin (the narrow ones
// only have their Type 1 file as fontconfig's best match), CJK collections,
// the dingbats and the symbol face. The tool succeeds without a word, every
// font of the file is embedded, both readers read the text back and draw it
// as Qt draws it with the installed font. A memo whose font draws nothing
// (its text all from fallback fonts) leaves its font out of the file,
// plain and in PDF/A.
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

// Exports the memos (in the PDF/A level Standard, none when empty) and
// checks what every export owes: exit 0 with nothing said, the file
// written, every font embedded, and both readers' text the memos' texts in
// order. Fonts: the names pdffonts lists.
void exportAndRead(const QList<FaceCase> &memos, const QString &standard, const QString &dir, QString &file,
                   QStringList *fontNames = nullptr)
{
    const QString vd3 = dir + QStringLiteral("/faces.vd3");
    ASSERT_TRUE(vdtest::writeFile(vd3, memoTemplate(memos)));
    file = dir + (standard.isEmpty() ? QStringLiteral("/faces.pdf") : QStringLiteral("/faces-a.pdf"));
    QStringList args{QStringLiteral("--pdf"), file};
    if (!standard.isEmpty())
        args << QStringLiteral("--set") << QStringLiteral("PDFStandard=") + standard;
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
        // The name's column; mupdf keeps 31 characters of a name.
        if (fontNames)
            *fontNames << line.left(36).trimmed().left(31);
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

// The fonts mupdf draws glyphs with, by the names its trace gives (the
// font's base name).
QStringList fontsDrawingGlyphs(const QString &pdf)
{
    const ToolResult trace = runTool(QStringLiteral("mutool"), {QStringLiteral("trace"), pdf});
    static const QRegularExpression span(QStringLiteral("<span font=\"([^\"]+)\"[^>]*>\\s*<g "));
    QStringList fonts;
    for (auto it = span.globalMatch(trace.output); it.hasNext();) {
        const QString name = it.next().captured(1).left(31);
        if (!fonts.contains(name))
            fonts << name;
    }
    fonts.sort();
    return fonts;
}

bool haveFontReaders()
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
    if (!haveFontReaders())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    for (const FaceCase &c : faceCases()) {
        SCOPED_TRACE(std::string(c.family) + " style " + std::to_string(c.style));
        const QString family = QString::fromLatin1(c.family);
        if (MapFontFamily(family) != family)
            GTEST_SKIP() << c.family << " is not installed";
        vdtest::TempDir tmp;
        QString file;
        exportAndRead({c}, QString(), tmp.path(), file);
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
    if (!haveFontReaders())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    // Japanese in a Latin face, Greek in the symbol face (whose cmap holds
    // symbol codes only), beside a memo its own face draws.
    const QList<FaceCase> memos = {
        {"Nimbus Sans", 0, QStringLiteral(u"日本語")},
        {"DejaVu Sans", 0, QStringLiteral(u"日本語")},
        {"Standard Symbols PS", 0, QStringLiteral(u"αβγ")},
        {"C059", 0, QStringLiteral(u"Latin text")},
    };
    // The fonts' PDF names as the writer makes them from the face names.
    const QStringList drawNothing = {QStringLiteral("Nimbus#20Sans"), QStringLiteral("Standard#20Symbols#20PS")};
    for (const char *standard : {"", "PDF/A-1b", "PDF/A-2b", "PDF/A-3b", "PDF/A-2a"}) {
        SCOPED_TRACE(*standard ? standard : "plain");
        vdtest::TempDir tmp;
        QString file;
        QStringList listed;
        exportAndRead(memos, QString::fromLatin1(standard), tmp.path(), file, &listed);
        if (HasFailure())
            return;
        // Every font listed draws glyphs, and every font drawing is listed.
        listed.sort();
        EXPECT_EQ(listed.join(u' ').toStdString(), fontsDrawingGlyphs(file).join(u' ').toStdString());
        const QByteArray bytes = vdtest::readFile(file);
        for (const QString &name : drawNothing)
            EXPECT_FALSE(bytes.contains(name.toLatin1())) << name.toStdString();
    }
#endif
}
