// The tools that read templates: every object kind the demo knows is drawn
// and exported, the bundled samples run from the command line with their data
// sets bound to the sample database, and bad input says what is wrong.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/SaveFaults.h"
#include "common/ScriptNilCases.h"
#include "common/TestSupport.h"
#include "common/ZplRender.h"
#include "common/ZxingDecode.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

QString everyKind()
{
    return vdtest::dataPath(QStringLiteral("tools/every-kind.vd3"));
}

// Pixels darker than mid-grey inside a rectangle given in report pixels.
int darkPixels(const QImage &image, const QRect &area, double scale)
{
    const QRect r(QPoint(int(area.left() * scale), int(area.top() * scale)),
                  QPoint(int(area.right() * scale), int(area.bottom() * scale)));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
    return n;
}

// What a tool said on standard error, without the notices of Qt's offscreen
// platform about window features it lacks.
QString toolMessages(const QString &err)
{
    QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("This plugin does not support")); });
    return lines.join(u'\n');
}

QStringList decoded(const QImage &image)
{
    QStringList texts;
    for (const ZxingResult &r : ZxingDecode(image))
        texts << r.format + QLatin1Char(' ') + r.text;
    texts.sort();
    return texts;
}

} // namespace

TEST(ToolTemplates, EveryObjectKindIsDrawnAndExported)
{
    vdtest::TempDir dir;
    const QString png = dir.file(QStringLiteral("page.png"));
    const ToolRun r = runTool(QStringLiteral("vd-render"), {everyKind(), png, QStringLiteral("--scale"), QStringLiteral("2")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Nothing of the template was skipped on reading.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QImage page(png);
    ASSERT_FALSE(page.isNull());
    // zxing-cpp reads both barcodes off the drawn page.
    EXPECT_EQ(decoded(page), (QStringList{"EAN-13 4006381333917", "QRCode Every kind"}));
    // The table's frame lines, the check box's cross, the red shape.
    EXPECT_GT(darkPixels(page, QRect(12, 189, 150, 4), 2), 200) << "table top line";
    EXPECT_GT(darkPixels(page, QRect(12, 212, 150, 4), 2), 200) << "table middle line";
    EXPECT_GT(darkPixels(page, QRect(224, 194, 16, 16), 2), 60) << "check box cross";
    EXPECT_EQ(page.pixel(250 * 2, 30 * 2), qRgb(255, 0, 0));

    const ToolRun trace = runTool(QStringLiteral("vd-export"), {QStringLiteral("--trace"), everyKind()});
    ASSERT_EQ(trace.rc, 0) << trace.err.toStdString();
    EXPECT_TRUE(trace.err.isEmpty()) << trace.err.toStdString();
    for (const char *kind : {"TvdxMemoView Text1", "TvdxShapeView Shape1", "TvdxLineView Line1",
                             "TvdxPictureView Picture1", "TvdxBarCodeView Ean13", "TvdxBarcode2DView QR",
                             "TvdxCheckBoxView CheckBox1", "Cell4"})
        EXPECT_TRUE(trace.outText().contains(QString::fromLatin1(kind))) << kind << "\n" << trace.outText().toStdString();
}

TEST(ToolTemplates, SamplesRunWithTheirDataSetsBoundToTheSampleDatabase)
{
    vdtest::TempDir dir;
    const QString zpl = dir.file(QStringLiteral("p.zpl"));
    const ToolRun r = runTool(QStringLiteral("vd-zpl"), {sample(QStringLiteral("product-label.vd3")), "--db",
                                                         sampleDatabase(), "--dataset", kDetails, "-o", zpl});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QByteArray labels = vdtest::readFile(zpl);
    EXPECT_EQ(labels.count("^XZ"), 12) << "one label per detail line";
    // zpl-renderer-js draws the first label; zxing-cpp reads its barcodes.
    const vdtest::ZplRenderResult drawn = vdtest::RenderZpl(labels.left(labels.indexOf("^XZ") + 3), 58, 40, 8);
    ASSERT_TRUE(drawn.skip.isEmpty()) << drawn.skip.toStdString();
    ASSERT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
    ASSERT_EQ(drawn.labels.size(), 1);
    const QStringList texts = decoded(drawn.labels.first());
    EXPECT_TRUE(texts.contains(QStringLiteral("EAN-13 4006381333917"))) << texts.join(" | ").toStdString();

    const ToolRun serial = runTool(QStringLiteral("vd-export"), {"--trace", "--sqlite", sampleDatabase(), "--dataset",
                                                                kSerials, sample(QStringLiteral("serial-label.vd3"))});
    ASSERT_EQ(serial.rc, 0) << serial.err.toStdString();
    EXPECT_EQ(serial.outText().count(QStringLiteral("StartPage")), 12);
    EXPECT_TRUE(serial.outText().contains(QStringLiteral("CERT"))) << serial.outText().toStdString();

    // Without the binding the template names a data set the file lacks: the
    // message starts with that and says how to bind it. That the labels
    // would have gone the slower way is no news on a run that failed.
    const struct {
        const char *tool;
        QStringList args;
        const char *first; // the first line's start, after the tool's name
    } unboundRuns[] = {
        {"vd-zpl", {sample(QStringLiteral("product-label.vd3")), "--db", sampleDatabase(), "-o", zpl}, "export failed: "},
        {"vd-export", {"--db", sampleDatabase(), "--pdf", dir.file(QStringLiteral("p.pdf")), sample(QStringLiteral("product-label.vd3"))},
         "PDF export failed: "},
        {"vd-export", {"--db", sampleDatabase(), "--trace", sample(QStringLiteral("product-label.vd3"))}, "preparing failed: "},
    };
    for (const auto &u : unboundRuns) {
        const QString tool = QString::fromLatin1(u.tool);
        SCOPED_TRACE(tool.toStdString() + ' ' + u.args.join(u' ').toStdString());
        const ToolRun unbound = runTool(tool, u.args);
        EXPECT_EQ(unbound.rc, 1);
        EXPECT_TRUE(unbound.err.startsWith(tool + QStringLiteral(": ") + QString::fromLatin1(u.first)))
            << unbound.err.toStdString();
        EXPECT_TRUE(unbound.err.contains(QStringLiteral("Dataset \"vdxDBDataset1\" does not exist"))) << unbound.err.toStdString();
        EXPECT_TRUE(unbound.err.contains(QStringLiteral("--dataset vdxDBDataset1="))) << unbound.err.toStdString();
        EXPECT_FALSE(unbound.err.contains(QStringLiteral("slower"))) << unbound.err.toStdString();
    }

    const struct {
        QString binding;
        int rc;
        const char *message;
    } bad[] = {
        {QStringLiteral("vdxDBDataset1"), 2, "--dataset needs NAME=TABLE or NAME=SELECT"},
        {QStringLiteral("vdxDBDataset1=NoSuchTable"), 1, "has no table \"NoSuchTable\" (tables: DetailTable, HeaderTable)"},
        {QStringLiteral("vdxDBDataset1=SELECT NoSuchColumn FROM DetailTable"), 1, "--dataset vdxDBDataset1: Query on"},
    };
    for (const auto &c : bad) {
        const ToolRun b = runTool(QStringLiteral("vd-zpl"), {sample(QStringLiteral("product-label.vd3")), "--db",
                                                             sampleDatabase(), "--dataset", c.binding, "-o", zpl});
        EXPECT_EQ(b.rc, c.rc) << c.binding.toStdString() << ": " << b.err.toStdString();
        EXPECT_TRUE(b.err.startsWith(QStringLiteral("vd-zpl: ")) && b.err.contains(QString::fromUtf8(c.message)))
            << c.binding.toStdString() << ": " << b.err.toStdString();
    }
}

// The designer gets the same data options: its preview shows a label per
// detail line, and a template that names a data set nothing supplies says
// how to bind it.
TEST(ToolTemplates, TheDesignerPreviewsTheSamplesOverTheSampleDatabase)
{
    vdtest::TempDir dir;
    const QString png = dir.file(QStringLiteral("preview.png"));
    const ToolRun r = runTool(QStringLiteral("vd-design"), {sample(QStringLiteral("product-label.vd3")), "--db",
                                                            sampleDatabase(), "--dataset", kDetails, "--preview",
                                                            "--grab", png});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(toolMessages(r.err).isEmpty()) << r.err.toStdString();
    EXPECT_EQ(r.outText(), QStringLiteral("12 pages\n"));
    const QImage preview(png);
    ASSERT_FALSE(preview.isNull());
    // The first label as the preview window shows it, read by zxing-cpp.
    EXPECT_TRUE(decoded(preview).contains(QStringLiteral("EAN-13 4006381333917"))) << decoded(preview).join(" | ").toStdString();

    // Data options given wrongly are a wrong call (exit code 2), as in every tool.
    const struct {
        const char *name;
        QStringList args;
        int rc;
        QStringList says;
    } refused[] = {
        {"no binding", {"--db", sampleDatabase()}, 1, {"Dataset \"vdxDBDataset1\" does not exist", "--dataset vdxDBDataset1="}},
        {"a binding without its database", {"--dataset", kDetails}, 2, {"--dataset needs a database"}},
        {"a binding that is no binding", {"--db", sampleDatabase(), "--dataset", "vdxDBDataset1"}, 2,
         {"--dataset needs NAME=TABLE or NAME=SELECT"}},
        {"a missing database", {"--db", dir.file(QStringLiteral("none.sqlite"))}, 1, {"no database", "No such file"}},
    };
    for (const auto &c : refused) {
        QStringList args{sample(QStringLiteral("product-label.vd3"))};
        args << c.args << QStringList{"--preview", "--grab", dir.file(QStringLiteral("refused.png"))};
        const ToolRun b = runTool(QStringLiteral("vd-design"), args);
        EXPECT_EQ(b.rc, c.rc) << c.name << ": " << b.err.toStdString();
        EXPECT_TRUE(toolMessages(b.err).startsWith(QStringLiteral("vd-design: "))) << c.name << ": " << b.err.toStdString();
        for (const QString &text : c.says)
            EXPECT_TRUE(b.err.contains(text)) << c.name << ": " << b.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("refused.png")))) << c.name;
    }
}

TEST(ToolTemplates, BadInputSaysWhy)
{
    vdtest::TempDir dir;
    const QString missing = dir.file(QStringLiteral("missing.vd3"));
    const QString notADatabase = dir.file(QStringLiteral("notadb"));
    ASSERT_TRUE(vdtest::writeFile(notADatabase, "just some text, no database\n"));
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("broken.svg")), "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"10\""));
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("page.html")), "<?xml version=\"1.0\"?><html><body/></html>"));
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("words.svg")), "hello world"));
    const QString noFile = QStringLiteral("cannot load %1: No such file or directory").arg(missing);
    const QString out = dir.file(QStringLiteral("out.png"));
    const QString threePages = vdtest::dataPath(QStringLiteral("preview/three-pages.vp3"));
    const struct {
        const char *tool;
        QStringList args;
        int rc;
        QString message;
    } cases[] = {
        {"vd-zpl", {missing, "-o", dir.file("x.zpl")}, 1, noFile},
        {"vd-export", {"--trace", missing}, 1, noFile},
        {"vd-render", {missing, out}, 1, noFile},
        {"vd-prepare", {missing}, 1, noFile},
        {"vd-export", {"--trace", "--sqlite", notADatabase, everyKind()}, 1, "Not an SQLite database"},
        {"vd-export", {"--trace", "--pages", "abc", everyKind()}, 2, "--pages takes page numbers"},
        {"vd-export", {"--trace", "--pages", "1,99", everyKind()}, 1, "page 99 is past the end; the report has 1 page"},
        {"vd-render", {everyKind(), dir.file("out.xyz")}, 2, "cannot write " + dir.file("out.xyz")},
        {"vd-svgdump", {dir.file("broken.svg")}, 1, "is not well-formed XML: line 1"},
        {"vd-svgdump", {dir.file("page.html")}, 1, "is not an SVG document: its root element is \"html\""},
        {"vd-svgdump", {dir.file("words.svg")}, 1, "is not well-formed XML"},
        // A page past the end once grabbed the last page.
        {"vd-preview", {threePages, "--grab", out, "--page", "999999"}, 1,
         "there is no page 999999: " + threePages + " has 3 pages"},
        {"vd-preview", {threePages, "--grab", out, "--page", "0"}, 2, "--page takes a page number from 1 on, not \"0\""},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args);
        const QString what = QString::fromLatin1(c.tool) + u' ' + c.args.join(u' ');
        EXPECT_EQ(r.rc, c.rc) << what.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QString::fromLatin1(c.tool) + QStringLiteral(": ")) && r.err.contains(c.message))
            << what.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << what.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("out.xyz"))));
    EXPECT_FALSE(QFile::exists(out));
}

TEST(ToolTemplates, RenderWritesTheFormatItsExtensionNames)
{
    vdtest::TempDir dir;
    for (const char *name : {"page.png", "page.jpg", "page.jpeg", "page.bmp"}) {
        const QString file = dir.file(QString::fromLatin1(name));
        const ToolRun r = runTool(QStringLiteral("vd-render"), {everyKind(), file});
        ASSERT_EQ(r.rc, 0) << name << ": " << r.err.toStdString();
        const QByteArray bytes = vdtest::readFile(file);
        const QByteArray magic = QByteArray(name).endsWith(".png")   ? QByteArray("\x89PNG")
                                 : QByteArray(name).endsWith(".bmp") ? QByteArray("BM")
                                                                     : QByteArray("\xFF\xD8\xFF");
        EXPECT_TRUE(bytes.startsWith(magic)) << name;
        EXPECT_EQ(QImage(file).size(), QImage(dir.file(QStringLiteral("page.png"))).size()) << name;
    }
}

namespace {

// A one-memo template whose script fails at run time: in the event handler
// of the memo (line 5) or in the main block (line 4).
QByteArray failingTemplate(bool inEvent)
{
    const QByteArray script = inEvent ? "procedure Memo1OnBeforePrint(Sender: TvdxComponent);&#13;&#10;"
                                        "var m: TvdxMemoView;&#13;&#10;begin&#13;&#10;  m := nil;&#13;&#10;"
                                        "  m.Clear;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end."
                                      : "var m: TvdxMemoView;&#13;&#10;begin&#13;&#10;  m := nil;&#13;&#10;"
                                        "  m.Clear;&#13;&#10;end.";
    return oneMemoTemplate(script);
}

} // namespace

// A script that fails while the report is built ends every tool with the
// message of a failed preparation, with the line and column (and the event
// handler) where it failed; the template is left as it was.
TEST(ToolTemplates, RunTimeScriptErrorsSayWhereInEveryTool)
{
    vdtest::TempDir dir;
    const struct {
        const char *file;
        bool inEvent;
        const char *where;
    } templates[] = {{"event.vd3", true, "Cannot call Clear of a nil object 5:5 in Memo1OnBeforePrint"},
                     {"main.vd3", false, "Cannot call Clear of a nil object 4:5"}};
    for (const auto &t : templates) {
        const QString path = dir.file(QString::fromLatin1(t.file));
        const QByteArray bytes = failingTemplate(t.inEvent);
        ASSERT_TRUE(vdtest::writeFile(path, bytes));
        const struct {
            const char *tool;
            QStringList args;
        } runs[] = {{"vd-zpl", {path, "-o", dir.file("out.zpl")}},
                    {"vd-export", {"--trace", path}},
                    {"vd-prepare", {path}}};
        for (const auto &r : runs) {
            const ToolRun run = runTool(QString::fromLatin1(r.tool), r.args);
            const std::string what = std::string(r.tool) + " " + t.file + ": " + run.err.toStdString();
            EXPECT_EQ(run.rc, 1) << what;
            EXPECT_TRUE(run.err.contains(QStringLiteral("The following error(s) have occured:"))) << what;
            EXPECT_TRUE(run.err.contains(QString::fromLatin1(t.where))) << what;
        }
        EXPECT_EQ(vdtest::readFile(path), bytes);
    }
}

// A member of a nil object read or written in an event handler fails the run
// in the tools as in the designer: the error names the member, its place and
// the handler, the exit code is 1 and no file is written. One case of each
// binding module, the languages taking turns.
TEST(ToolTemplates, NilObjectMembersFailTheRunWithTheirPlace)
{
    vdtest::TempDir dir;
    const std::vector<vdtest::NilMemberCase> all = vdtest::nilMemberCases();
    const size_t languages = std::size(vdtest::kScriptLanguages);
    for (size_t k = 0; k * languages < all.size(); ++k) {
        const vdtest::NilMemberCase &c = all[k * languages + k % languages];
        const QByteArray script =
            vdtest::nilMemberScript(c).join(QStringLiteral("&#13;&#10;")).toUtf8();
        const QString path = dir.file(QStringLiteral("nil.vd3"));
        ASSERT_TRUE(vdtest::writeFile(
            path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ScriptLanguage=\"" + c.language.toUtf8() +
                      "\" ScriptText.Text=\"" + script +
                      "\">\n<TvdxDataPage Name=\"Data\"/>\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" "
                      "PaperHeight=\"40\" PaperSize=\"256\">\n<TvdxReportTitle Name=\"ReportTitle1\" Height=\"40\" "
                      "Width=\"219\">\n<TvdxMemoView Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" "
                      "OnBeforePrint=\"Memo1OnBeforePrint\" Text=\"Hello\"/>\n</TvdxReportTitle>\n</TvdxReportPage>\n"
                      "</TvdxReport>\n"));
        const struct {
            const char *tool;
            QStringList args;
        } runs[] = {{"vd-zpl", {path, "-o", dir.file("out.zpl")}}, {"vd-export", {"--pdf", dir.file("out.pdf"), path}}};
        for (const auto &r : runs) {
            const ToolRun run = runTool(QString::fromLatin1(r.tool), r.args);
            const std::string what = std::string(r.tool) + ", " + vdtest::describe(c) + ": " + run.err.toStdString();
            EXPECT_EQ(run.rc, 1) << what;
            EXPECT_TRUE(run.err.contains(vdtest::nilMemberError(c))) << what;
        }
        EXPECT_EQ(vdtest::filesIn(dir.path()), QStringList{QStringLiteral("nil.vd3")}) << vdtest::describe(c);
    }
}

// A template that names its data set as a component (DataSet="NAME", as a
// designer hosted by an application writes it) finds the data set the command
// line binds while it loads: nothing is reported missing.
TEST(ToolTemplates, DataSetReferencesFindTheBoundDataSetsWhileLoading)
{
    vdtest::TempDir dir;
    QByteArray bytes = vdtest::readFile(sample(QStringLiteral("product-label.vd3")));
    ASSERT_TRUE(bytes.contains("DataSetName=\"vdxDBDataset1\" RowCount"));
    bytes.replace("DataSetName=\"vdxDBDataset1\" RowCount", "DataSet=\"vdxDBDataset1\" DataSetName=\"vdxDBDataset1\" RowCount");
    const QString path = dir.file(QStringLiteral("label.vd3"));
    ASSERT_TRUE(vdtest::writeFile(path, bytes));
    const QString query = QString::fromLatin1(kDetails).mid(QStringLiteral("vdxDBDataset1=").size());
    const struct {
        const char *tool;
        QStringList args;
        const char *says;
    } runs[] = {
        {"vd-zpl", {path, "--db", sampleDatabase(), "--dataset", kDetails, "-o", dir.file("out.zpl")}, ""},
        {"vd-export", {"--trace", "--sqlite", sampleDatabase(), "--dataset", kDetails, path}, "StartPage"},
        {"vd-prepare",
         {path, "--query", "vdxDBDataset1", sampleDatabase(), query, "--eval", "<vdxDBDataset1.\"Description\">"},
         "Copper wire"},
        {"vd-design",
         {path, "--db", sampleDatabase(), "--dataset", kDetails, "--preview", "--grab", dir.file("preview.png")},
         "12 pages"},
    };
    for (const auto &r : runs) {
        const ToolRun run = runTool(QString::fromLatin1(r.tool), r.args);
        EXPECT_EQ(run.rc, 0) << r.tool << ": " << run.err.toStdString();
        EXPECT_TRUE(toolMessages(run.err).isEmpty()) << r.tool << ": " << run.err.toStdString();
        EXPECT_TRUE(run.outText().contains(QString::fromLatin1(r.says))) << r.tool << ": " << run.outText().toStdString();
    }
    EXPECT_EQ(vdtest::readFile(dir.file(QStringLiteral("out.zpl"))).count("^XZ"), 12);
}

// A template written by another XML tool: hexadecimal character references
// and the apostrophe entity read as the characters they stand for, under the
// header other tools write and under this system's own.
TEST(ToolTemplates, CharacterReferencesOfOtherXmlToolsAreRead)
{
    vdtest::TempDir dir;
    const struct {
        const char *header, *text, *shown;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "It&#x27;s &#X41;&apos;s", "It's A's"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>", "It&#x27;s &#X41;&apos;s &#x20AC;",
         "It's A's \xE2\x82\xAC"},
    };
    for (const auto &c : cases) {
        const QString path = dir.file(QStringLiteral("hex.vd3"));
        ASSERT_TRUE(vdtest::writeFile(
            path, QByteArray(c.header) +
                      "\n<TvdxReport ScriptLanguage=\"VevuvaRirivo\"><TvdxDataPage Name=\"Data\"/>"
                      "<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\">"
                      "<TvdxReportTitle Name=\"ReportTitle1\" Height=\"40\" Width=\"219\">"
                      "<TvdxMemoView Name=\"Memo1\" Width=\"200\" Height=\"18\" Text=\"" +
                      c.text + "\"/></TvdxReportTitle></TvdxReportPage></TvdxReport>\n"));
        const ToolRun r = runTool(QStringLiteral("vd-export"), {"--trace", path});
        ASSERT_EQ(r.rc, 0) << c.header << ": " << r.err.toStdString();
        EXPECT_TRUE(r.outText().contains(QStringLiteral("TvdxMemoView Memo1 0.00 0.00 200.00 18.00 ") +
                                         QString::fromUtf8(c.shown) + QLatin1Char('\n')))
            << c.header << ": " << r.outText().toStdString();
    }
}
