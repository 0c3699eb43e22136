// PDF/A documents: attached files, XMP metadata, output intent and structure
// tree, read back by qpdf, poppler, xmllint and Qt's colour profile reader;
// and fonts a PDF/A file cannot embed.
#include "FontToolsOracle.h"
#include "PdfExportTestUtil.h"
#include "QpdfJson.h"
#include "common/TestSupport.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "platform/FontMap.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

// The buffer keeps its own QByteArray, so the caller's bytes may be temporary. It is handed over
// unopened, and ownership goes with the pointer.
std::unique_ptr<QIODevice> bytesStream(const QByteArray &bytes)
{
    auto b = std::make_unique<QBuffer>();
    b->setData(bytes);
    return b;
}

// The entity and the final line break would show up in a byte comparison if the attachment were
// re-encoded or trimmed on its way.
const QByteArray kInvoice = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice id=\"4711\">A &amp; B</Invoice>\n";

// One page with one memo; the filter is set up by the caller first.
bool exportOnePage(TvdxPDFExport &f, const QString &file, const QString &face = QStringLiteral("Arial"))
{
    TvdxReportPage page;
    page.SetBounds(0, 0, 600, 600);
    f.SetShowDialog(false);
    f.SetFileName(file);
    // A refused start ends the export here: no page is opened and Finish is not called. Tests that
    // expect a refusal rely on this false result.
    if (!f.DoStart())
        return false;
    // Objects are exported between StartPage and FinishPage of the same page, and Finish comes
    // after the last page.
    f.StartPage(&page, 0);
    TvdxMemoView m;
    m.SetBounds(20, 20, 300, 40);
    m.SetText(QStringLiteral("Archived text"));
    m.Font()->SetName(face);
    m.Font()->SetSize(12);
    f.ExportObject(&m);
    f.FinishPage(&page, 0);
    f.Finish();
    return true;
}

// Evaluates an XPath expression with xmllint. The output is trimmed because the tool ends it with
// a line break; string() of a node that does not exist gives an empty text rather than an error.
QString xpath(const QString &xmlFile, const QString &expression)
{
    return runTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, xmlFile}).output.trimmed();
}

} // namespace

TEST(PdfA, InvoiceXmlAndWhatAReaderChecks)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("a3b.pdf");
    TvdxPDFExport f(nullptr, true);
    // Standard, document fields and attachments are all set before exportOnePage, because DoStart
    // runs inside it.
    f.SetPDFStandard(TPDFStandard::psPDFA_3b);
    // Uncompressed, so that the dictionaries and streams can be matched as plain text in the
    // file's bytes.
    f.SetCompressed(false);
    // Angle brackets, ampersand and quotes need escaping in XML. The title is compared again after
    // it has gone through the XMP packet and the information dictionary.
    f.SetTitle(QStringLiteral("Invoice <7> & \"more\""));
    f.SetAuthor(QStringLiteral("Jane Roe"));
    f.SetCreator(QStringLiteral("Billing"));
    f.SetKeywords(QStringLiteral("invoice, 2026"));
    f.SetProducer(QStringLiteral("Vendari"));
    f.AddEmbeddedXML(QStringLiteral("invoice(1).xml"), QStringLiteral("The invoice"),
                     QDateTime(QDate(2026, 1, 31), QTime(12, 30, 5)), bytesStream(kInvoice));
    ASSERT_TRUE(exportOnePage(f, file));
    const QByteArray pdf = vdtest::readFile(file);

    EXPECT_TRUE(pdf.contains("<< /AFRelationship /Alternative\r\n")) << "relationship";
    // A slash inside a PDF name has to be written as #2f, since a bare one would start a new name.
    EXPECT_TRUE(pdf.contains("/Subtype /text#2fxml\r\n/Type /EmbeddedFile\r\n"));
    // Parentheses delimit PDF strings, so those in the file name carry a backslash.
    EXPECT_TRUE(pdf.contains("/F (invoice\\(1\\).xml)\r\n")) << "file name escaped";
    EXPECT_TRUE(pdf.contains("/Params << /ModDate <443A3230323630313331313233303035> /Size "
                             + QByteArray::number(kInvoice.size()) + " >>"));
    EXPECT_FALSE(pdf.contains("/Encrypt"));
    for (const char *entry : {"/Metadata ", "/OutputIntents [ ", "/StructTreeRoot ", " /Names << /EmbeddedFiles "})
        EXPECT_TRUE(pdf.contains(entry)) << entry;
    EXPECT_TRUE(pdf.contains("/Type /StructTreeRoot\r\n/RoleMap "));
    EXPECT_TRUE(pdf.contains("/S /GTS_PDFA1\r\n/OutputCondition (sRGB IEC61966-2.1)"));

    // The profile the output intent names loads as an RGB colour space.
    const qsizetype n3 = pdf.indexOf("<<\r\n/N 3\r\n");
    // The profile stream is found by its /N 3 entry, the number of colour components. Its length
    // and data are then searched from that point on, so entries of earlier objects cannot match.
    ASSERT_GT(n3, 0);
    const qsizetype lengthAt = pdf.indexOf("/Length ", n3) + 8;
    const int length = pdf.mid(lengthAt, pdf.indexOf(">>", lengthAt) - lengthAt).toInt();
    // Both search texts, "/Length " and "stream" with CR LF, are 8 characters long; adding 8 lands
    // on the first character after them.
    const qsizetype data = pdf.indexOf("stream\r\n", n3) + 8;
    // The data is cut by the declared /Length, so a length that is too short would also make the
    // profile fail to load.
    const QColorSpace profile = QColorSpace::fromIccProfile(pdf.mid(data, length));
    EXPECT_TRUE(profile.isValid());
    EXPECT_EQ(profile.primaries(), QColorSpace::Primaries::SRgb);

    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    // Skipping leaves the whole test: the attachment, font and metadata checks further down run
    // only where qpdf is installed.
    if (!check.ran)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_FALSE(check.output.contains(QStringLiteral("WARNING"))) << check.output.toStdString();

    // The attached file comes back byte for byte.
    const QString saved = tmp.file("back.xml");
    const ToolResult detach = runTool(QStringLiteral("pdfdetach"),
                                      {QStringLiteral("-save"), QStringLiteral("1"), QStringLiteral("-o"), saved, file});
    ASSERT_TRUE(detach.ran);
    EXPECT_EQ(detach.exitCode, 0) << detach.output.toStdString();
    EXPECT_EQ(vdtest::readFile(saved), kInvoice);

    // Every font embedded.
    const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {file});
    // The first two rows of pdffonts are the column headings and the ruler below them; what
    // remains is one row per font.
    const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 1) << fonts.output.toStdString();
    // Font names and types may contain blanks, so columns are counted from the end: embedded,
    // subset, unicode, object number and generation are the last five, which puts "embedded" at
    // size - 5.
    EXPECT_EQ(rows[0].split(u' ', Qt::SkipEmptyParts).value(rows[0].split(u' ', Qt::SkipEmptyParts).size() - 5),
              QStringLiteral("yes"));

    // The XMP packet parses and agrees with the information dictionary.
    const ToolResult meta = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file});
    ASSERT_EQ(meta.exitCode, 0);
    const QString xmp = tmp.file("meta.xml");
    // The packet is saved to a file of its own because xmllint reads files, both for this check
    // and for the XPath queries below.
    ASSERT_TRUE(vdtest::writeFile(xmp, meta.output.toUtf8()));
    const ToolResult lint = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xmp});
    if (!lint.ran)
        GTEST_SKIP() << "xmllint is not installed";
    ASSERT_EQ(lint.exitCode, 0) << lint.output.toStdString() << meta.output.toStdString();
    // Matching by local-name() finds an element under any prefix, so no namespaces have to be
    // registered with xmllint.
    auto value = [&](const char *name) {
        return xpath(xmp, QStringLiteral("string(//*[local-name()='%1'])").arg(QLatin1String(name)));
    };
    EXPECT_EQ(value("part"), QStringLiteral("3"));
    EXPECT_EQ(value("conformance"), QStringLiteral("B"));
    EXPECT_TRUE(xpath(xmp, QStringLiteral("string(//@*[local-name()='xmptk'])")).contains(QStringLiteral("Vendari")));
    EXPECT_EQ(value("title"), f.Title());
    EXPECT_EQ(value("creator"), f.Author()); // as the information dictionary's /Author
    EXPECT_EQ(value("CreatorTool"), f.Creator());
    // The subject is not set above, so this compares the packet with the filter's default value.
    EXPECT_EQ(value("description"), f.Subject());
    EXPECT_EQ(value("Keywords"), f.Keywords());
    EXPECT_EQ(value("Producer"), f.Producer());
    EXPECT_EQ(value("PDFVersion"), QStringLiteral("1.7"));
    EXPECT_EQ(xpath(xmp, QStringLiteral("string(//@*[local-name()='DocumentFileName'])")),
              QStringLiteral("invoice(1).xml"));
    EXPECT_EQ(xpath(xmp, QStringLiteral("string(//@*[local-name()='ConformanceLevel'])")), QStringLiteral("BASIC"));
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), file});
    for (const QString &line : info.output.split(u'\n')) {
        // The offsets in these branches are the lengths of the labels with their colon: 6 for
        // "Title:", 7 for "Author:", 13 for "CreationDate:".
        if (line.startsWith(QStringLiteral("Title:"))) {
            EXPECT_EQ(line.mid(6).trimmed(), f.Title());
        }
        if (line.startsWith(QStringLiteral("Author:"))) {
            EXPECT_EQ(line.mid(7).trimmed(), f.Author());
        }
        if (line.startsWith(QStringLiteral("CreationDate:"))) {
            // The same instant: poppler writes the time in UTC.
            const QDateTime infoDate = QDateTime::fromString(line.mid(13).trimmed(), Qt::ISODate);
            const QDateTime xmpDate = QDateTime::fromString(value("CreateDate"), Qt::ISODate);
            // Validity is checked apart from equality, since two texts that both failed to parse
            // could compare equal.
            EXPECT_TRUE(infoDate.isValid() && xmpDate.isValid()) << line.toStdString();
            EXPECT_EQ(infoDate.toUTC(), xmpDate.toUTC());
        }
    }
}

TEST(PdfA, LevelsNameTheirPartAndConformance)
{
    // Part 1 goes with PDF 1.4 and the later parts with 1.7. Level 3b is missing here because the
    // invoice test covers it.
    const struct {
        TPDFStandard standard;
        const char *part, *conformance, *version;
    } cases[] = {
        {TPDFStandard::psPDFA_1a, "1", "A", "1.4"}, {TPDFStandard::psPDFA_1b, "1", "B", "1.4"},
        {TPDFStandard::psPDFA_2a, "2", "A", "1.7"}, {TPDFStandard::psPDFA_2b, "2", "B", "1.7"},
        {TPDFStandard::psPDFA_3a, "3", "A", "1.7"},
    };
    for (const auto &c : cases) {
        // The std::string turns the plus into a concatenation; two char pointers cannot be added.
        SCOPED_TRACE(c.part + std::string(c.conformance));
        vdtest::TempDir tmp;
        const QString file = tmp.file("a.pdf");
        TvdxPDFExport f(nullptr, true);
        f.SetPDFStandard(c.standard);
        f.SetAuthor(QStringLiteral("Author Name"));
        f.SetCreator(QStringLiteral("Creator Name"));
        ASSERT_TRUE(exportOnePage(f, file));
        const QByteArray pdf = vdtest::readFile(file);
        // Compressed: the packet is one line, and never deflated.
        const qsizetype start = pdf.indexOf("<?xpacket begin=");
        const qsizetype end = pdf.indexOf("<?xpacket end='w'?>");
        ASSERT_GT(start, 0);
        ASSERT_GT(end, start);
        // The cut ends just before the closing marker, so the checks below look at the packet's
        // content and cannot match text elsewhere in the document.
        const QByteArray packet = pdf.mid(start, end - start);
        EXPECT_FALSE(packet.contains('\n'));
        EXPECT_TRUE(packet.contains("<pdfaid:part>" + QByteArray(c.part) + "</pdfaid:part>"));
        EXPECT_TRUE(packet.contains("<pdfaid:conformance>" + QByteArray(c.conformance) + "</pdfaid:conformance>"));
        EXPECT_TRUE(packet.contains("<pdf:PDFVersion>" + QByteArray(c.version) + "</pdf:PDFVersion>"));
        EXPECT_TRUE(packet.contains("<rdf:li>Author Name</rdf:li>")) << "dc:creator is the author at every level";
        EXPECT_TRUE(packet.contains("<xmp:CreatorTool>Creator Name</xmp:CreatorTool>"));
        EXPECT_FALSE(packet.contains("zf:DocumentFileName")) << "no invoice, no invoice element";
        // PDF/A-1 lists the glyphs of each embedded subset.
        EXPECT_EQ(pdf.contains("/CIDSet "), c.part == std::string("1"));
        const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        // A missing tool leaves out its own check and not the remaining levels, so there is no
        // skip inside the loop.
        if (check.ran) {
            EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        }
        if (haveTools()) {
            EXPECT_FALSE(renderPage(file).isNull());
        }
    }
}

TEST(PdfA, AttachmentsOutsidePdfAAreNotWritten)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("plain.pdf");
    TvdxPDFExport f(nullptr, true);
    // Uncompressed, so that a key missing from the bytes is really missing and not hidden inside a
    // deflated stream.
    f.SetCompressed(false);
    f.AddEmbeddedFile(QStringLiteral("data.bin"), QString(), QDateTime::currentDateTime(),
                      TEmbeddedRelation::erData, QStringLiteral("application/octet-stream"), bytesStream("x"));
    ASSERT_TRUE(exportOnePage(f, file));
    const QByteArray pdf = vdtest::readFile(file);
    // The blank after /AF keeps the search from matching longer names such as /AFRelationship.
    for (const char *absent : {"/EmbeddedFile", "/AF ", "/Names", "/Metadata", "/OutputIntents", "/StructTreeRoot"})
        EXPECT_FALSE(pdf.contains(absent)) << absent;
    // Kept, unwritten, until the export is freed.
    EXPECT_EQ(f.PDFA().EmbeddedFileCount(), 1);
}

// PDF/A-1 allows no attached files and PDF/A-2 only PDF/A ones: the export
// refuses with a message naming the file and writes nothing; PDF/A-3 takes it.
TEST(PdfA, AttachmentsOnlyWherePdfAAllowsThem)
{
    const struct {
        TPDFStandard standard;
        const char *refusal; // empty: written
    } cases[] = {
        {TPDFStandard::psPDFA_1b, "PDF/A-1b documents cannot carry attached files such as \"invoice.xml\""},
        {TPDFStandard::psPDFA_2b, "PDF/A-2b documents cannot carry attached files such as \"invoice.xml\""},
        {TPDFStandard::psPDFA_2a, "PDF/A-2a documents cannot carry attached files"},
        {TPDFStandard::psPDFA_3b, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(PDFStandardText(c.standard).toStdString());
        vdtest::TempDir tmp;
        const QString file = tmp.file("attached.pdf");
        TvdxReport report;
        TvdxPDFExport f(nullptr, true);
        // The refusal is read back from the report's error list, so the filter needs a report
        // here, unlike in the tests above.
        f.SetReport(&report);
        f.SetPDFStandard(c.standard);
        f.AddEmbeddedXML(QStringLiteral("invoice.xml"), QString(), QDateTime::currentDateTime(), bytesStream(kInvoice));
        const bool started = exportOnePage(f, file);
        if (*c.refusal) {
            EXPECT_FALSE(started);
            ASSERT_EQ(report.Errors().size(), 1);
            // The beginning alone is compared, because the message goes on with advice; the next
            // check looks for the level that advice names.
            EXPECT_TRUE(report.Errors()[0].startsWith(QString::fromUtf8(c.refusal))) << report.Errors()[0].toStdString();
            EXPECT_TRUE(report.Errors()[0].contains(QStringLiteral("PDF/A-3b"))) << "what to do";
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        ASSERT_TRUE(started);
        EXPECT_TRUE(report.Errors().isEmpty());
        // qpdf finds the file through the catalog's associated files.
        const QpdfJson j = qpdfJson(file);
        ASSERT_TRUE(j.ok) << j.error.toStdString();
        // The catalog holds a reference, not the array itself. qpdf's JSON files each object under
        // "obj:" followed by that reference, and the array is its "value".
        const QString afRef = j.catalog().value("/AF").toString();
        const QJsonArray af = j.objects.value(QStringLiteral("obj:") + afRef).toObject().value("value").toArray();
        ASSERT_EQ(af.size(), 1) << afRef.toStdString();
        // The array's single entry is again a reference, this time to the file specification that
        // carries the relationship.
        EXPECT_EQ(j.object(af[0].toString()).value("/AFRelationship").toString(), QStringLiteral("/Alternative"));
        const ToolResult shown = runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-attachment=invoice.xml"), file});
        EXPECT_EQ(shown.output.toUtf8(), kInvoice);
    }
#ifdef VD_EXPORT_TOOL
    // The tool: outside PDF/A the file would go nowhere, at PDF/A-2b the export refuses.
    vdtest::TempDir tmp;
    const QString xml = tmp.file("invoice.xml"), out = tmp.file("tool.pdf");
    ASSERT_TRUE(vdtest::writeFile(xml, kInvoice));
    // The two runs end with different codes: 2 when the tool turns down the combination of
    // options, 1 when the export itself refuses.
    const ToolResult plain = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), out, QStringLiteral("--attach-xml"), xml,
                                                      vdtest::dataPath(QStringLiteral("pdf/text.vd3"))});
    EXPECT_EQ(plain.exitCode, 2) << plain.output.toStdString();
    EXPECT_TRUE(plain.output.contains(QStringLiteral("PDFStandard=PDF/A-3b"))) << plain.output.toStdString();
    const ToolResult a2 = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), out, QStringLiteral("--set"),
                                                   QStringLiteral("PDFStandard=PDF/A-2b"), QStringLiteral("--attach-xml"),
                                                   xml, vdtest::dataPath(QStringLiteral("pdf/text.vd3"))});
    EXPECT_EQ(a2.exitCode, 1) << a2.output.toStdString();
    EXPECT_TRUE(a2.output.contains(QStringLiteral("cannot carry attached files"))) << a2.output.toStdString();
    // Both runs name the same output path, so one check shows that neither left a file behind.
    EXPECT_FALSE(QFile::exists(out));
#endif
}

// The CIDSet of a PDF/A-1 subset names every glyph the embedded font file
// holds, as fontTools reads the file that pypdf takes out of the document.
TEST(PdfA, PdfA1CIDSetsNameTheGlyphsOfTheEmbeddedFile)
{
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    vdtest::TempDir tmp;
    const QString file = tmp.file("a1b.pdf");
    TvdxPDFExport f(nullptr, true);
    f.SetPDFStandard(TPDFStandard::psPDFA_1b);
    ASSERT_TRUE(exportOnePage(f, file));
    // "present" holds glyph 0 and each glyph whose contour count is not 0; composite glyphs count
    // as -1 and so are included. "marked" reads the CIDSet with the highest bit first: CID 10 is
    // byte 1, mask 0x80 >> 2 = 0x20. "blank" is the glyph that the character map gives for code
    // 32.
    const QString script = QStringLiteral(R"(
import io, json, sys
from pypdf import PdfReader
from fontTools.ttLib import TTFont
fonts = []
for page in PdfReader(sys.argv[1]).pages:
    for ref in page['/Resources']['/Font'].values():
        d = ref.get_object()['/DescendantFonts'][0].get_object()['/FontDescriptor'].get_object()
        ttf = TTFont(io.BytesIO(d['/FontFile2'].get_object().get_data()))
        order = ttf.getGlyphOrder()
        present = [i for i, g in enumerate(order) if i == 0 or ttf['glyf'][g].numberOfContours != 0]
        bits = d['/CIDSet'].get_object().get_data() if '/CIDSet' in d else b''
        marked = [i for i in range(len(bits) * 8) if bits[i // 8] & (0x80 >> (i % 8))]
        fonts.append({'present': present, 'marked': marked, 'glyphs': len(order),
                      'blank': order.index(ttf.getBestCmap()[32])})
print(json.dumps({'fonts': fonts}))
)");
    QString error;
    const QJsonObject o = ttftest::runFontTools(script, {file}, &error);
    // A failed script reports through error, which covers a Python that has fontTools but not
    // pypdf.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonArray fonts = o.value("fonts").toArray();
    // One memo in one face gives one embedded font; a second entry would mean that the text was
    // split between fonts.
    ASSERT_EQ(fonts.size(), 1);
    const QJsonObject font = fonts[0].toObject();
    QSet<int> present, marked;
    for (const QJsonValue &v : font.value("present").toArray())
        present.insert(v.toInt());
    for (const QJsonValue &v : font.value("marked").toArray())
        marked.insert(v.toInt());
    EXPECT_GT(present.size(), 5) << "the glyphs of \"Archived text\"";
    // Every glyph with an outline, and besides those only the blank the text uses.
    EXPECT_TRUE(marked.contains(present)) << "a glyph of the file is missing from its CIDSet";
    // The blank has no contours, so "present" misses it although the text uses it. It must be the
    // one glyph that is marked without being present.
    EXPECT_EQ(marked - present, QSet<int>{font.value("blank").toInt()});
    // The bit string is filled up to whole bytes, so bits set in the padding would name glyphs
    // beyond the end of the font.
    for (int g : marked)
        EXPECT_LT(g, font.value("glyphs").toInt());
}

// The name tree a reader searches is in byte order of the names (capitals
// first); /AF keeps the order the files were added.
TEST(PdfA, AttachmentsAreFoundByNameAndKeepTheirRelations)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("three.pdf");
    TvdxPDFExport f(nullptr, true);
    f.SetPDFStandard(TPDFStandard::psPDFA_3b);
    f.SetCompressed(false);
    // Added as b.csv, a.txt, Z(1).xml. In byte order Z (0x5A) comes before a (0x61), so the name
    // tree has to read Z(1).xml, a.txt, b.csv, and the two orders cannot be confused.
    const struct {
        const char *name, *bytes;
    } files[] = {{"b.csv", "a,b\n"}, {"a.txt", "hello"}, {"Z(1).xml", "<z/>"}};
    f.AddEmbeddedFile(QString::fromLatin1(files[0].name), QStringLiteral("Rows"), QDateTime::currentDateTime(),
                      TEmbeddedRelation::erUnspecified, QStringLiteral("text/csv"), bytesStream(files[0].bytes));
    f.AddEmbeddedFile(QString::fromLatin1(files[1].name), QString(), QDateTime::currentDateTime(),
                      TEmbeddedRelation::erSource, QStringLiteral("text/plain"), bytesStream(files[1].bytes));
    f.AddEmbeddedFile(QString::fromLatin1(files[2].name), QString(), QDateTime::currentDateTime(),
                      TEmbeddedRelation::erData, QStringLiteral("text/xml"), bytesStream(files[2].bytes));
    ASSERT_TRUE(exportOnePage(f, file));
    const QByteArray pdf = vdtest::readFile(file);
    EXPECT_TRUE(pdf.contains("<< /AFRelationship /Unspecified\r\n"));
    EXPECT_TRUE(pdf.contains("<< /AFRelationship /Source\r\n"));
    EXPECT_TRUE(pdf.contains("<< /AFRelationship /Data\r\n"));
    // The opening of the array is part of the search text, so a match already proves that Z(1).xml
    // is the first name.
    const qsizetype names = pdf.indexOf("<< /Names [ (Z\\(1\\).xml) ");
    ASSERT_GT(names, 0) << pdf.mid(pdf.indexOf("/Names ["), 120).toStdString();
    // Searching from the name tree on keeps the same names in earlier file specifications from
    // matching.
    EXPECT_LT(pdf.indexOf("(a.txt)", names), pdf.indexOf("(b.csv)", names));
    // /AF: the file specifications in the order added, so in ascending object numbers.
    const QRegularExpressionMatch afRef = QRegularExpression(QStringLiteral("/AF (\\d+) 0 R")).match(QString::fromLatin1(pdf));
    ASSERT_TRUE(afRef.hasMatch());
    // The line break in front stops object 2 from matching the end of "12 0 obj".
    const qsizetype af = pdf.indexOf("\n" + afRef.captured(1).toLatin1() + " 0 obj");
    ASSERT_GT(af, 0);
    const qsizetype open = pdf.indexOf('[', af), close = pdf.indexOf(']', af);
    // A reference "n 0 R" splits into three words, so three references give nine, with the object
    // numbers at 0, 3 and 6.
    const QList<QByteArray> refs = pdf.mid(open + 1, close - open - 1).simplified().split(' ');
    ASSERT_EQ(refs.size(), 9);
    EXPECT_LT(refs[0].toInt(), refs[3].toInt());
    EXPECT_LT(refs[3].toInt(), refs[6].toInt());

    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    // The attachment lookups below use qpdf too, so without it the rest of the test cannot run.
    if (!check.ran)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    // qpdf searches the name tree: a file out of order is not found.
    for (const auto &fl : files) {
        const ToolResult shown = runTool(QStringLiteral("qpdf"),
                                         {QStringLiteral("--show-attachment=") + QString::fromLatin1(fl.name), file});
        EXPECT_EQ(shown.exitCode, 0) << fl.name << ": " << shown.output.toStdString();
        EXPECT_EQ(shown.output, QString::fromLatin1(fl.bytes)) << fl.name;
    }
    const ToolResult list = runTool(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), file});
    ASSERT_TRUE(list.ran) << "poppler-utils not installed";
    EXPECT_TRUE(list.output.contains(QStringLiteral("3 embedded files"))) << list.output.toStdString();
}

// A face whose file has PostScript outlines goes into every PDF/A level as
// an embedded CIDFont subset of its CFF outlines (PDF/A-1 with the CIDSet
// of its CIDs): the export finishes without errors or warnings.
TEST(PdfA, FontWithPostScriptOutlinesIsEmbedded)
{
    const QString face = QStringLiteral("Nimbus Roman");
    // The face has to resolve to an .otf file; a substitute with TrueType outlines would take
    // another way through the font writer and the checks below would not apply.
    ASSERT_TRUE(FontFilePath(face, 400, false).endsWith(QLatin1String(".otf"))) << "fonts-urw-base35 not installed";
    // Plain PDF is included to show that embedding does not depend on a PDF/A level; the CIDSet
    // check further down separates PDF/A-1b from the other two.
    for (const TPDFStandard standard : {TPDFStandard::psNone, TPDFStandard::psPDFA_1b, TPDFStandard::psPDFA_2b}) {
        SCOPED_TRACE(int(standard));
        vdtest::TempDir tmp;
        const QString file = tmp.file("cff.pdf");
        TvdxReport report;
        TvdxPDFExport f(nullptr, true);
        f.SetReport(&report);
        f.SetPDFStandard(standard);
        f.SetCompressed(false);
        ASSERT_TRUE(exportOnePage(f, file, face));
        EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'\n').toStdString();
        EXPECT_TRUE(f.Warnings().isEmpty()) << f.Warnings().join(u'\n').toStdString();
        const QByteArray pdf = vdtest::readFile(file);
        EXPECT_TRUE(pdf.contains("/Subtype /CIDFontType0\r\n"));
        EXPECT_TRUE(pdf.contains("<</Subtype/CIDFontType0C"));
        EXPECT_TRUE(pdf.contains("/FontFile3 "));
        EXPECT_EQ(pdf.contains("/CIDSet "), standard == TPDFStandard::psPDFA_1b);
        if (haveTools()) {
            const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {file});
            // The escaped plus is the one between the subset prefix and the font name. The three
            // "yes" columns are embedded, subset and unicode.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\+Nimbus Roman\\s+CID Type 0C\\s+Identity-H\\s+yes\\s+yes\\s+yes"))
                            .match(fonts.output)
                            .hasMatch())
                << fonts.output.toStdString();
            // Text extraction works through the character mapping, so it shows that the subset's
            // glyphs still lead back to the original characters.
            EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).output.contains(QStringLiteral("Archived text")));
        }
    }
}

// The accessible levels tag their content: poppler reads the structure with
// its text, pypdf the elements, the figure's alternate text and the parent
// tree, and every painting operator of the page lies in a marked-content
// sequence (an element's content or an artifact). The "b" levels keep an
// empty root and untagged content.
TEST(PdfA, AccessibleLevelsTagTheirContent)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    // The script needs pypdf, but the probe covers fontTools alone; a missing pypdf shows up later
    // as a script error.
    if (!haveTools() || ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "poppler-utils or pypdf not installed";
    // "kids" lists the structure types in tree order, indented two blanks per level. The page
    // content is read line by line with the last word as the operator: BDC and BMC open a
    // sequence, EMC closes it, and a painting operator at depth 0 is collected as unmarked. "bdc"
    // counts BDC alone, so sequences opened by BMC do not enter the comparison with the parent
    // tree.
    const QString script = QStringLiteral(R"(
import json, sys
from pypdf import PdfReader
r = PdfReader(sys.argv[1])
root = r.trailer['/Root']['/StructTreeRoot'].get_object()
out = {'kids': [], 'alt': [], 'unmarked': [], 'bdc': 0}
def walk(e, depth):
    e = e.get_object()
    out['kids'].append('  ' * depth + str(e['/S'])[1:])
    if '/Alt' in e:
        out['alt'].append(str(e['/Alt']))
    k = e.get('/K')
    for kid in (k if isinstance(k, list) else [k] if k is not None else []):
        if hasattr(kid, 'get_object') and isinstance(kid.get_object(), dict):
            walk(kid, depth + 1)
if '/K' in root:
    walk(root['/K'], 0)
page = r.pages[0]
out['structParents'] = page.get('/StructParents', -1)
nums = root['/ParentTree'].get_object()['/Nums'] if '/ParentTree' in root else []
out['parentTreeKeys'] = [nums[i] for i in range(0, len(nums), 2)]
out['parentTreeSize'] = len(nums[1]) if len(nums) > 1 else 0
depth = 0
painting = {'Tj', 'TJ', "'", '"', 'Do', 'f', 'f*', 'F', 'S', 's', 'B', 'B*', 'b', 'b*', 'sh'}
for line in page.get_contents().get_data().decode('latin-1').splitlines():
    t = line.split()
    if not t:
        continue
    if t[-1] in ('BDC', 'BMC'):
        depth += 1
        out['bdc'] += t[-1] == 'BDC'
    elif t[-1] == 'EMC':
        depth -= 1
    elif t[-1] in painting and depth <= 0:
        out['unmarked'].append(line)
print(json.dumps(out))
)");
    for (const char *level : {"PDF/A-1a", "PDF/A-3a", "PDF/A-2b", "PDF/A-1b"}) {
        SCOPED_TRACE(level);
        // The last letter of the level decides which set of expectations applies.
        const bool tagged = QByteArray(level).endsWith('a');
        vdtest::TempDir tmp;
        const QString file = tmp.file("tagged.pdf");
        const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), file, QStringLiteral("--set"),
                                                      QStringLiteral("PDFStandard=") + QLatin1String(level),
                                                      vdtest::dataPath(QStringLiteral("pdf/tagged.vd3"))});
        // Stops here on failure, since the checks below all read the exported file.
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        // Only a file with structure elements says it is tagged.
        const ToolResult info = runTool(QStringLiteral("pdfinfo"), {file});
        EXPECT_TRUE(info.output.contains(QRegularExpression(tagged ? "Tagged:\\s+yes\\n" : "Tagged:\\s+no\\n")))
            << info.output.toStdString();
        QString error;
        const QJsonObject o = ttftest::runFontTools(script, {file}, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList kids;
        for (const QJsonValue &v : o.value("kids").toArray())
            kids << v.toString();
        if (!tagged) {
            EXPECT_TRUE(kids.isEmpty()) << kids.join(u'|').toStdString();
            EXPECT_EQ(o.value("bdc").toInt(), 0);
            // -1 is what the script reports when the page has no /StructParents entry.
            EXPECT_EQ(o.value("structParents").toInt(), -1);
            continue;
        }
        // A paragraph per text object, the picture a figure, the table by
        // rows and cells; the line, frames and fills are artifacts.
        EXPECT_EQ(kids, (QStringList{"Document", "  P", "  Figure", "  Table", "    TR", "      TD", "      TD", "    TR",
                                     "      TD", "      TD", "  P"}))
            << kids.join(u'|').toStdString();
        EXPECT_EQ(o.value("alt").toArray(), QJsonArray{QStringLiteral("Company logo")});
        EXPECT_TRUE(o.value("unmarked").toArray().isEmpty())
            << QJsonDocument(o.value("unmarked").toArray()).toJson().toStdString();
        // Key 0 connects the page with the parent tree: the page carries it as /StructParents, and
        // the tree has to hold that key and no other, as this document has no tagged annotations.
        EXPECT_EQ(o.value("structParents").toInt(), 0);
        EXPECT_EQ(o.value("parentTreeKeys").toArray(), QJsonArray{0});
        EXPECT_EQ(o.value("parentTreeSize").toInt(), o.value("bdc").toInt()) << "one parent per marked sequence";
        // Poppler finds each element's text through the marked content.
        const ToolResult structure = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-struct-text"), file});
        const QString s = structure.output;
        // The quotes are part of the search, so each text has to come out as one whole piece and
        // not split over several.
        for (const char *text : {"\"Quarterly figures\"", "\"Region\"", "\"Sales\"", "\"North\"", "\"1200\"",
                                 "\"End of report\""})
            EXPECT_TRUE(s.contains(QLatin1String(text))) << text << "\n" << s.toStdString();
        EXPECT_LT(s.indexOf(QStringLiteral("\"Region\"")), s.indexOf(QStringLiteral("\"Sales\""))) << "cells in reading order";
        EXPECT_LT(s.indexOf(QStringLiteral("\"Sales\"")), s.indexOf(QStringLiteral("\"North\"")));
        // Readers that ignore the tags see the same text as before.
        EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).output.contains(
            QStringLiteral("Quarterly figures")));
    }
#endif
}

// In the accessible levels every link annotation belongs to the structure:
// its /StructParent leads through the parent tree to a Link element whose
// content is the annotation (an object reference), below the element of
// the view that holds the link; qpdf and poppler read the tree. The "b"
// levels leave annotations out of the (empty) tree.
TEST(PdfA, AccessibleLevelsTagTheirLinks)
{
    if (!haveTools() || ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "poppler-utils or pypdf not installed";
    // /Nums alternates keys and values, which the script turns into a dictionary. Each
    // annotation's /StructParent is looked up there to reach its element, whose type, parent type
    // and object references are reported. raw_get keeps the reference unresolved, so that its
    // object number can be compared with the annotation's own.
    const QString script = QStringLiteral(R"(
import json, sys
from pypdf import PdfReader
r = PdfReader(sys.argv[1])
root = r.trailer['/Root']['/StructTreeRoot'].get_object()
tree = root.get('/ParentTree')
nums = tree.get_object()['/Nums'] if tree else []
keys = {nums[i]: nums[i + 1] for i in range(0, len(nums), 2)}
out = {'links': [], 'nextKey': root.get('/ParentTreeNextKey', -1)}
for a in r.pages[0]['/Annots']:
    annot = a.get_object()
    entry = {'structParent': annot.get('/StructParent', -1)}
    e = keys.get(entry['structParent'])
    if e is not None:
        e = e.get_object()
        entry['type'] = str(e['/S'])
        entry['parent'] = str(e['/P'].get_object()['/S'])
        k = e['/K']
        kids = k if isinstance(k, list) else [k]
        entry['objr'] = [kid.get_object().raw_get('/Obj').idnum for kid in kids
                         if hasattr(kid, 'get_object') and kid.get_object().get('/Type') == '/OBJR']
        entry['annot'] = a.idnum
    out['links'].append(entry)
print(json.dumps(out))
)");
    // All three accessible parts are tested; PDF/A-2b stands for the levels without tags.
    for (const TPDFStandard level :
         {TPDFStandard::psPDFA_1a, TPDFStandard::psPDFA_2a, TPDFStandard::psPDFA_3a, TPDFStandard::psPDFA_2b}) {
        const bool tagged = level != TPDFStandard::psPDFA_2b;
        SCOPED_TRACE(int(level));
        vdtest::TempDir tmp;
        const QString file = tmp.file("links.pdf");
        TvdxReportPage page;
        page.SetBounds(0, 0, 600, 600);
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetFileName(file);
        f.SetPDFStandard(level);
        ASSERT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        // One link leads to a web address and one to page 1 of the document itself; both kinds
        // have to be tagged in the same way.
        TvdxMemoView web, jump;
        web.SetBounds(20, 20, 300, 30);
        web.SetText(QStringLiteral("Our web site"));
        web.SetURL(QStringLiteral("https://example.com/"));
        jump.SetBounds(20, 80, 300, 30);
        jump.SetText(QStringLiteral("To the first page"));
        jump.SetURL(QStringLiteral("@1"));
        // Both memos are exported on the one open page, so their annotations end up in the same
        // /Annots array.
        for (TvdxMemoView *m : {&web, &jump}) {
            m->Font()->SetName(QStringLiteral("Arial"));
            f.ExportObject(m);
        }
        f.FinishPage(&page, 0);
        f.DoFinish();
        const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        QString error;
        const QJsonObject o = ttftest::runFontTools(script, {file}, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QJsonArray links = o.value("links").toArray();
        // The two annotations are expected at every level: an untagged file still has its links,
        // just without the structure behind them.
        ASSERT_EQ(links.size(), 2);
        QSet<int> keys;
        for (const QJsonValue &v : links) {
            const QJsonObject link = v.toObject();
            if (!tagged) {
                // -1 stands for an annotation without /StructParent.
                EXPECT_EQ(link.value("structParent").toInt(), -1);
                continue;
            }
            const int key = link.value("structParent").toInt();
            EXPECT_GE(key, 1) << "page 0 has key 0";
            keys.insert(key);
            // /ParentTreeNextKey has to lie above each key in use, so that a program adding to the
            // document can take it without a clash.
            EXPECT_LT(key, o.value("nextKey").toInt());
            EXPECT_EQ(link.value("type").toString(), QStringLiteral("/Link"));
            EXPECT_EQ(link.value("parent").toString(), QStringLiteral("/P"));
            // The element must refer to exactly one object, and that object has to be the
            // annotation the lookup started from; this closes the circle between the two.
            EXPECT_EQ(link.value("objr").toArray(), QJsonArray{link.value("annot").toInt()});
        }
        if (!tagged)
            continue;
        // A set drops duplicates, so two entries mean that the annotations do not share a key.
        EXPECT_EQ(keys.size(), 2);
        const QString s = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-struct"), file}).output;
        // Poppler prints the structure without its text here, so each occurrence comes from an
        // element and two links give two.
        EXPECT_EQ(s.count(QStringLiteral("Link")), 2) << s.toStdString();
    }
}
