// Vector labels of barcodes the printer has no command for: GS1-128, a UPC
// supplement and GS1 DataBar Expanded go as the words "not supported
// Barcode", Code 11 and Plessey as their data in plain text. The bytes are
// what the label format gives; the silence was the fault. vd-zpl names each
// such barcode once a job (not once a label), its type, and that labels
// printed as a bitmap draw it; the quick road from the rows warns as the
// engine's does, and a bitmap job warns of nothing.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/TestSupport.h"
#include "common/ZplRender.h"
#include "common/ZxingDecode.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace toolstest;

namespace vectorbarcodes {

// Three labels of one band, each with the barcodes given.
QByteArray labelsOf(const QByteArray &barcodes)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">\n"
           "<TvdxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"60\" PaperSize=\"256\" LeftMargin=\"0\" "
           "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">\n"
           "<TvdxMasterData Name=\"Rows\" Left=\"0\" Top=\"0\" Width=\"370\" Height=\"220\" RowCount=\"3\" "
           "StartNewPage=\"True\">\n" +
           barcodes + "</TvdxMasterData>\n</TvdxReportPage>\n</TvdxReport>\n";
}

QString warningOf(const QString &name, const QString &type, bool unsupported)
{
    return QStringLiteral("vd-zpl: warning: %1 (%2) is no barcode the printer draws: its labels show %3 in its place; "
                          "printed as a bitmap, they draw it (leave out --vector)")
        .arg(name, type,
             unsupported ? QStringLiteral("the words \"not supported Barcode\"")
                         : QStringLiteral("its data as plain text"));
}

// The lines of what vd-zpl said that are warnings.
QStringList warnings(const QString &err)
{
    QStringList lines;
    for (const QString &line : err.split(u'\n'))
        if (line.startsWith(QLatin1String("vd-zpl: warning: ")))
            lines << line;
    return lines;
}

} // namespace vectorbarcodes

using namespace vectorbarcodes;

TEST(ToolVectorBarcodes, EachBarcodeThePrinterCannotDrawIsNamedOnce)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("labels.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        templ, labelsOf("<TvdxBarCodeView Name=\"Gs1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"40\" "
                        "BarType=\"bcGS1Code128\" Text=\"(01)09501101530003\"/>\n"
                        "<TvdxBarCodeView Name=\"Supp5\" Left=\"0\" Top=\"45\" Width=\"100\" Height=\"40\" "
                        "BarType=\"bcCodeUPC_Supp5\" Text=\"52495\"/>\n"
                        "<TvdxBarCodeView Name=\"Eleven\" Left=\"0\" Top=\"90\" Width=\"100\" Height=\"40\" "
                        "BarType=\"bcCode11\" Text=\"12345\"/>\n"
                        "<TvdxBarCodeView Name=\"Plessey\" Left=\"0\" Top=\"135\" Width=\"100\" Height=\"40\" "
                        "BarType=\"bcCodePlessey\" Text=\"1234\"/>\n"
                        "<TvdxBarcode2DView Name=\"DataBar\" Left=\"200\" Top=\"90\" Width=\"150\" Height=\"80\" "
                        "BarType=\"bcGS1DatabarE\" Text=\"(01)09501101530003\"/>\n"
                        "<TvdxBarCodeView Name=\"Ean\" Left=\"200\" Top=\"0\" Width=\"105\" Height=\"60\" "
                        "BarType=\"bcCodeEAN13\" Text=\"4006381333917\"/>\n")));
    const QString zpl = dir.file(QStringLiteral("labels.zpl"));
    const ToolRun vector = runTool(QStringLiteral("vd-zpl"), {templ, "--vector", "-o", zpl});
    ASSERT_EQ(vector.rc, 0) << vector.err.toStdString();
    EXPECT_EQ(warnings(vector.err), (QStringList{warningOf("Gs1", "bcGS1Code128", true),
                                                 warningOf("Supp5", "bcCodeUPC_Supp5", true),
                                                 warningOf("Eleven", "bcCode11", false),
                                                 warningOf("Plessey", "bcCodePlessey", false),
                                                 warningOf("DataBar", "bcGS1DatabarE", true)}))
        << vector.err.toStdString();
    // The labels are as the format has them: three stand-ins a label, the
    // data of the others without a barcode command before it.
    const QByteArray labels = vdtest::readFile(zpl);
    EXPECT_EQ(labels.count("^XZ"), 3);
    EXPECT_EQ(labels.count("^FDnot supported Barcode^FS"), 9);
    for (const char *data : {"^FD12345^FS", "^FD1234^FS"}) {
        EXPECT_EQ(labels.count(data), 3) << data;
        const qsizetype at = labels.indexOf(data);
        const QByteArray before = labels.mid(labels.lastIndexOf("^FO", at), at - labels.lastIndexOf("^FO", at));
        EXPECT_FALSE(QRegularExpression(QStringLiteral("\\^B(?!Y)[0-9A-Z]")).match(QString::fromLatin1(before)).hasMatch())
            << before.constData();
    }
    EXPECT_TRUE(labels.contains("^BE,,")) << "the EAN-13 goes as the printer's own barcode";

    // As a bitmap the labels draw them, and nothing is said.
    const ToolRun bitmap = runTool(QStringLiteral("vd-zpl"), {templ, "-o", zpl});
    ASSERT_EQ(bitmap.rc, 0) << bitmap.err.toStdString();
    EXPECT_TRUE(warnings(bitmap.err).isEmpty()) << bitmap.err.toStdString();
    const vdtest::ZplRenderResult rendered = vdtest::RenderZpl(vdtest::readFile(zpl), 100, 60, 8);
    ASSERT_TRUE(rendered.skip.isEmpty()) << rendered.skip.toStdString();
    ASSERT_TRUE(rendered.error.isEmpty()) << rendered.error.toStdString();
    ASSERT_EQ(rendered.labels.size(), 3);
    QStringList read;
    for (const ZxingResult &r : ZxingDecode(rendered.labels.first()))
        read << r.format + u':' + r.symbology + u':' + r.text;
    EXPECT_TRUE(read.contains(QStringLiteral("Code128:]C1:0109501101530003"))) << read.join(u' ').toStdString();
}

// The sample label straight from the rows and the same label through the
// engine (a script keeps it off the quick road) warn alike.
TEST(ToolVectorBarcodes, TheQuickRoadWarnsAsTheEngineDoes)
{
    vdtest::TempDir dir;
    QByteArray sampleXml = vdtest::readFile(sample(QStringLiteral("product-label.vd3")));
    ASSERT_TRUE(sampleXml.contains("BarType=\"bcCode128\""));
    const struct {
        const char *type;
        bool unsupported;
    } types[] = {{"bcCode11", false}, {"bcCodePlessey", false}};
    const QByteArray emptyScript = "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"";
    ASSERT_TRUE(sampleXml.contains(emptyScript));
    for (const auto &t : types) {
        SCOPED_TRACE(t.type);
        QByteArray quick = sampleXml;
        quick.replace("BarType=\"bcCode128\"", "BarType=\"" + QByteArray(t.type) + "\"");
        QByteArray engine = quick;
        engine.replace(emptyScript, "ScriptText.Text=\"begin&#13;&#10;end.\"");
        QStringList said[2];
        for (int road = 0; road < 2; ++road) {
            const QString templ = dir.file(QStringLiteral("label%1.vd3").arg(road));
            ASSERT_TRUE(vdtest::writeFile(templ, road == 0 ? quick : engine));
            const ToolRun r = runTool(QStringLiteral("vd-zpl"), {templ, "--vector", "--db", sampleDatabase(), "--dataset",
                                                                 QString::fromUtf8(kDetails), "-o",
                                                                 dir.file(QStringLiteral("label%1.zpl").arg(road))});
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
            EXPECT_EQ(r.err.contains(QStringLiteral("went through the report engine")), road == 1) << r.err.toStdString();
            said[road] = warnings(r.err);
        }
        EXPECT_EQ(said[0], QStringList{warningOf("Code128", QString::fromLatin1(t.type), t.unsupported)});
        EXPECT_EQ(said[0], said[1]);
        // The same labels both ways.
        EXPECT_EQ(vdtest::readFile(dir.file(QStringLiteral("label0.zpl"))),
                  vdtest::readFile(dir.file(QStringLiteral("label1.zpl"))));
    }
}
