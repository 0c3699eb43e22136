// The file structure: header, page objects, page tree, information
// dictionary, catalog, cross-reference table and trailer; checked byte for
// byte and by qpdf and poppler.
#include "PdfTools.h"
#include "common/TestSupport.h"
#include "core/vdGZip.h"
#include "export/pdf/vdxExportPDFDocument.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

// A fixed instant with a fixed offset, so every expected date is the same on any machine.
// QTimeZone takes seconds east of UTC, so 3600 is the +01'00' seen in the results.
const QDateTime kNoon(QDate(2026, 3, 4), QTime(12, 5, 6), QTimeZone(3600));

// Runs one complete Start, pages, Finish cycle into memory and returns the bytes. Options have to
// be set on doc before the call; identity, dates and page count can be read from doc afterwards.
// With pages at 0 the loop is skipped and a document without pages results.
QByteArray writeDocument(TvdxPDFDocument &doc, int pages, const QDateTime &now = kNoon)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.Start(&out, now);
    for (int i = 0; i < pages; ++i) {
        doc.StartPage(794, 1123); // A4 at 96 dpi
        doc.FinishPage();
    }
    doc.Finish();
    return out.data();
}

using pdftest::runTool;
using pdftest::ToolResult;

// Where the object with this number starts in the file.
qsizetype objectStart(const QByteArray &pdf, int no)
{
    // The leading line break anchors the number: without it, a search for object 1 would also
    // match inside "11 0 obj". Adding 2 steps over that break to the first digit. A missing object
    // gives -1 + 2 = 1, so callers can tell failure by a result of 1.
    return pdf.indexOf("\r\n" + QByteArray::number(no) + " 0 obj\r\n") + 2;
}

} // namespace

TEST(TimeZoneSuffix, SignHoursAndMinutes)
{
    // The bias is in minutes and counts the opposite way to the printed offset: 300 gives -05, -60
    // gives +01. The sign belongs to the whole value and is not rounded into the hours: 210 is 3 *
    // 60 + 30 and prints as -03'30'.
    struct Case {
        int bias;
        const char *sep, *expected;
    } cases[] = {
        {-60, "'", "+01'00'"}, {300, "'", "-05'00'"}, {300, ":", "-05:00"}, {0, "'", "+00'00'"},
        {-345, ":", "+05:45"}, {210, "'", "-03'30'"}, {-840, "'", "+14'00'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimeZoneSuffix(QString::fromLatin1(c.sep), c.bias), QString::fromLatin1(c.expected)) << c.bias;
    // The overload taking a date counts seconds east of UTC, so -5 * 3600 must print the same text
    // as a bias of 300.
    EXPECT_EQ(TimeZoneSuffix("'", QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone(-5 * 3600))), "-05'00'");
    // An invalid date has no offset to read and must still give a well-formed zero suffix.
    EXPECT_EQ(TimeZoneSuffix(":", QDateTime()), "+00:00");
}

TEST(TvdxPDFDocument, DatesAndIdentity)
{
    TvdxPDFDocument doc;
    writeDocument(doc, 0);
    EXPECT_EQ(doc.CreationDateTime(), "20260304120506+01'00'");
    EXPECT_EQ(doc.CreationDateTimeMeta(), "2026-03-04T12:05:06+01:00");
    // 36 characters of hex digits and hyphens plus the two braces make 38.
    EXPECT_EQ(doc.ID().size(), 38);
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F-]{36}\\}$").match(doc.ID()).hasMatch()) << doc.ID().toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(doc.FileID()).hasMatch());

    const QString firstId = doc.FileID();
    // The same object is started a second time after Finish, so this also checks that a document
    // can be reused.
    const QByteArray again = writeDocument(doc, 0);
    EXPECT_NE(doc.FileID(), firstId); // a new identity at every start
    const QByteArray id = doc.FileID().toLatin1();
    EXPECT_TRUE(again.contains("/ID [<" + id + "><" + id + ">]\r\n"));
}

TEST(TvdxPDFDocument, EmptyDocumentIsByteExactApartFromItsId)
{
    TvdxPDFDocument doc;
    doc.Options().Compressed = false;
    QByteArray pdf = writeDocument(doc, 0);
    // The file identifier is new on each run, so it is swapped for a fixed word before comparing.
    // It stands in the trailer, behind everything the offsets point at, so the shorter text does
    // not shift them.
    pdf.replace(doc.FileID().toLatin1(), "ID");
    const QByteArray date = "<443A32303236303330343132303530362B303127303027>"; // D:20260304120506+01'00'
    const QByteArray expected =
        "%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n"
        "1 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [ ]\r\n/Count 0\r\n>>\r\nendobj\r\n"
        "2 0 obj\r\n<<\r\n/Title <FEFF>\r\n/Author <FEFF00560065006E0064006100720069>\r\n"
        "/Subject <FEFF00560065006E006400610072006900200050004400460020006500780070006F00720074>\r\n"
        "/Keywords <FEFF>\r\n/Creator <FEFF00560065006E0064006100720069>\r\n/Producer <FEFF>\r\n"
        "/CreationDate " + date + "\r\n/ModDate " + date + "\r\n>>\r\nendobj\r\n"
        "3 0 obj\r\n<<\r\n/Type /Catalog\r\n/Version /1.7\r\n/Pages 1 0 R\r\n"
        "/PageMode /UseNone\r\n/ViewerPreferences <<\r\n/PrintScaling /None\r\n>>\r\n>>\r\nendobj\r\n";
    // This has to be fatal: the tail below is cut at the length of the expected text and would
    // mean nothing if the start differed.
    ASSERT_TRUE(pdf.startsWith(expected)) << pdf.toStdString();
    const QByteArray tail = pdf.mid(expected.size());
    // Each entry is 20 bytes including its line break, as the PDF format demands, which is why
    // offsets are padded to ten digits. "0 4" covers the free entry 0 and objects 1 to 3, and
    // /Size is the highest number plus one. startxref equals the length of the expected text
    // because the table follows the catalog directly.
    const QByteArray xref = "xref\r\n0 4\r\n0000000000 65535 f\r\n"
                            + QByteArray::number(objectStart(pdf, 1)).rightJustified(10, '0') + " 00000 n\r\n"
                            + QByteArray::number(objectStart(pdf, 2)).rightJustified(10, '0') + " 00000 n\r\n"
                            + QByteArray::number(objectStart(pdf, 3)).rightJustified(10, '0') + " 00000 n\r\n"
                            + "trailer\r\n<<\r\n/Size 4\r\n/Root 3 0 R\r\n/Info 2 0 R\r\n/ID [<ID><ID>]\r\n>>\r\n"
                            + "startxref\r\n" + QByteArray::number(expected.size()) + "\r\n%%EOF\r\n";
    EXPECT_EQ(tail, xref);
}

TEST(TvdxPDFDocument, PagesNameTheTreeAsParentAndAreListedInOrder)
{
    TvdxPDFDocument doc;
    doc.Options().Compressed = false;
    doc.Options().Transparency = false;
    const QByteArray pdf = writeDocument(doc, 2);
    // 1 tree, 2 page, 3 content, 4 page, 5 content.
    EXPECT_TRUE(pdf.contains("1 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [2 0 R 4 0 R]\r\n/Count 2\r\n>>\r\n"));
    // Sizes go in as pixels at 96 dpi and come out as points: 794 * 72 / 96 = 595.50 and 1123 * 72
    // / 96 = 842.25.
    const QByteArray page = "<<\r\n/Type /Page\r\n/MediaBox [0 0 595.50 842.25 ]\r\n/Parent 1 0 R\r\n"
                            "/Resources << \r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents ";
    EXPECT_TRUE(pdf.contains("2 0 obj\r\n" + page + "3 0 R\r\n>>\r\nendobj\r\n"));
    EXPECT_TRUE(pdf.contains("4 0 obj\r\n" + page + "5 0 R\r\n>>\r\nendobj\r\n"));
    // The line feed before endstream is a separator and is not counted, so an empty page has a
    // length of 0.
    EXPECT_TRUE(pdf.contains("3 0 obj\r\n<</Length 0>>\r\nstream\r\n\nendstream\r\nendobj\r\n"));
    // Transparency was switched off above; the next test leaves the option alone and expects the
    // group.
    EXPECT_FALSE(pdf.contains("/Group"));
    EXPECT_FALSE(pdf.contains("/Annots"));
}

TEST(TvdxPDFDocument, TransparencyGroupAndAnnotations)
{
    TvdxPDFDocument doc;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.Start(&out, kNoon);
    doc.StartPage(100, 100);
    doc.PageAnnots()->Add(17);
    // Adding the same number twice must leave a single reference in /Annots. The 17 is only a
    // number to refer to; the test creates no object for it.
    doc.PageAnnots()->Add(17);
    doc.FinishPage();
    doc.Finish();
    EXPECT_TRUE(out.data().contains("/Parent 1 0 R\r\n/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>\r\n"));
    EXPECT_TRUE(out.data().contains("/Contents 3 0 R\r\n/Annots [17 0 R]\r\n>>\r\n"));
}

TEST(TvdxPDFDocument, CatalogFollowsTheOptions)
{
    // Each expected text is a fragment of the catalog. Where it runs to the closing brackets, it
    // also proves that no further entry follows, such as /PrintScaling once print scaling is
    // allowed.
    struct Case {
        std::function<void(TvdxPDFDocumentOptions &)> set;
        QByteArray expected;
    } cases[] = {
        {[](TvdxPDFDocumentOptions &o) { o.Title = "T"; o.PrintScaling = true; },
         "/PageMode /UseNone\r\n/ViewerPreferences <<\r\n/DisplayDocTitle true\r\n>>\r\n>>"},
        {[](TvdxPDFDocumentOptions &o) {
             // PrintScaling is left at its default here, so /PrintScaling /None must still appear
             // after the five entries that are switched on.
             o.HideToolbar = o.HideMenubar = o.HideWindowUI = o.FitWindow = o.CenterWindow = true;
         },
         "/ViewerPreferences <<\r\n/HideToolbar true\r\n/HideMenubar true\r\n/HideWindowUI true\r\n"
         "/FitWindow true\r\n/CenterWindow true\r\n/PrintScaling /None\r\n>>\r\n>>"},
        {[](TvdxPDFDocumentOptions &o) { o.Outline = true; },
         // No item, no outline: no /Outlines entry at all (object 0 is no object).
         "/Pages 1 0 R\r\n/PageMode /UseOutlines\r\n/ViewerPreferences <<"},
        {[](TvdxPDFDocumentOptions &o) { o.PDFVersion = TPDFVersion::pv14; },
         "/Type /Catalog\r\n/Version /1.4\r\n"},
    };
    for (const Case &c : cases) {
        // A fresh document for each case keeps one case's options from leaking into the next.
        TvdxPDFDocument doc;
        c.set(doc.Options());
        const QByteArray pdf = writeDocument(doc, 1);
        EXPECT_TRUE(pdf.contains(c.expected)) << c.expected.toStdString() << "\n---\n" << pdf.toStdString();
    }
    TvdxPDFDocument doc;
    doc.Options().PDFVersion = TPDFVersion::pv15;
    // The version option has to reach the file header as well as the catalog entry checked above.
    EXPECT_TRUE(writeDocument(doc, 0).startsWith("%PDF-1.5\r\n"));
}

TEST(TvdxPDFDocument, MisuseIsReportedNotACrash)
{
    TvdxPDFDocument doc;
    EXPECT_THROW(doc.Start(nullptr), EPDFExportError);
    // The failed Start must leave the document not started, so the three calls that need a running
    // document throw too.
    EXPECT_THROW(doc.StartPage(10, 10), EPDFExportError);
    EXPECT_THROW(doc.FinishPage(), EPDFExportError);
    EXPECT_THROW(doc.Finish(), EPDFExportError);
    QBuffer readOnly;
    // The device is open but cannot be written to, and Start has to refuse it up front.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(doc.Start(&readOnly), EPDFExportError);
}

TEST(TvdxPDFDocument, APageLeftOpenIsClosedAtFinish)
{
    TvdxPDFDocument doc;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.Start(&out, kNoon);
    doc.StartPage(100, 100);
    // Finish is called without FinishPage, yet the page must be counted and listed in the page
    // tree.
    doc.Finish();
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_TRUE(out.data().contains("/Kids [2 0 R]"));
}

// Pages whose content shrinks from one to the next (the content buffer and
// the deflated bytes are kept from page to page): each content stream holds
// its own page's bytes and nothing of the longer page before it, plain and
// deflated.
TEST(TvdxPDFDocument, EachPageContentHoldsOnlyItsOwnBytes)
{
    // The sizes are 5600, 4, 520 and 0 bytes, so leftovers of a longer page would show up in a
    // shorter one, and the last page must come out empty.
    const QList<QByteArray> contents = {QByteArray("0 0 m 1 1 l S\n").repeated(400), "q Q\n",
                                        QByteArray("0 0 1 1 re f\n").repeated(40), ""};
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "deflated" : "plain");
        TvdxPDFDocument doc;
        doc.Options().Compressed = compressed;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        doc.Start(&out, kNoon);
        for (const QByteArray &c : contents) {
            doc.StartPage(100, 100);
            doc.Content() += c;
            doc.FinishPage();
        }
        doc.Finish();
        const QByteArray pdf = out.data();
        // Page objects are numbered 2, 4, ... and their contents 3, 5, ...
        for (qsizetype i = 0; i < contents.size(); ++i) {
            SCOPED_TRACE(i);
            const qsizetype at = objectStart(pdf, 3 + 2 * int(i));
            // A result of 1 means the object was not found; stopping here avoids reading from an
            // unrelated place.
            ASSERT_GT(at, 1);
            const qsizetype length = pdf.indexOf("/Length ", at) + 8;
            qsizetype end = length;
            while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9')
                ++end;
            // The stream is cut by its declared length, not by searching for endstream, since
            // deflated bytes can hold any sequence.
            const qsizetype size = pdf.mid(length, end - length).toLongLong();
            const qsizetype data = pdf.indexOf("stream\r\n", at) + 8;
            // The declared length must end exactly at the separator. A length that is off by one
            // fails here, before the content is compared.
            ASSERT_EQ(pdf.mid(data + size, 10), QByteArray("\nendstream"));
            const QByteArray bytes = pdf.mid(data, size);
            EXPECT_EQ(compressed ? ZDecompress(bytes) : bytes, contents[i]);
        }
    }
}

namespace {

struct OracleCase {
    const char *name;
    bool compressed;
    int pages;
};

// Adds no state of its own; it exists so that TEST_P can receive an OracleCase.
class PdfOracle : public ::testing::TestWithParam<OracleCase> {};

} // namespace

TEST_P(PdfOracle, QpdfAndPdfinfoAcceptTheFile)
{
    const OracleCase c = GetParam();
    TvdxPDFDocument doc;
    doc.Options().Compressed = c.compressed;
    doc.Options().Title = QString::fromUtf8("Bericht \xC3\xBC (1) \xE4\xB8\xAD"); // umlaut, CJK
    // A backslash and an unbalanced bracket are special in PDF literal strings, so they show
    // whether text survives being written and read back.
    doc.Options().Keywords = "a\\b)";
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.Start(&out, kNoon);
    for (int i = 0; i < c.pages; ++i) {
        doc.StartPage(794, 1123);
        // Only the first page gets drawing, so the two-page case also covers a page with empty
        // content.
        if (i == 0)
            WriteLine(doc.OutStream(), "0 0 1 rg 10 10 100 50 re f");
        doc.FinishPage();
    }
    doc.Finish();
    TempDir dir;
    const QString file = dir.file("out.pdf");
    ASSERT_TRUE(writeFile(file, out.data()));

    const ToolResult check = runTool("qpdf", {"--check", file});
    if (!check.ran)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains("No syntax or stream encoding errors found")) << check.output.toStdString();
    EXPECT_FALSE(check.output.contains("WARNING")) << check.output.toStdString();

    // Poppler refuses a file without pages outright; qpdf above accepts it.
    if (c.pages == 0)
        return;
    const ToolResult info = runTool("pdfinfo", {file});
    if (!info.ran)
        GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
    // The line break at the end of the pattern keeps an expected 1 from matching a count such as
    // 12.
    EXPECT_TRUE(info.output.contains(QRegularExpression("Pages:\\s+" + QString::number(c.pages) + "\\n")))
        << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QRegularExpression(QString::fromUtf8("Title:\\s+Bericht \xC3\xBC \\(1\\) \xE4\xB8\xAD"))))
        << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QRegularExpression("Author:\\s+Vendari\\n")));
    // After C++ unescaping, the pattern matches a\b) literally, the same text that was set as
    // keywords.
    EXPECT_TRUE(info.output.contains(QRegularExpression("Keywords:\\s+a\\\\b\\)\\n"))) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QRegularExpression("PDF version:\\s+1.7")));
    EXPECT_TRUE(info.output.contains("595.5 x 842.25 pts")) << info.output.toStdString();
    // Only the year is compared, because pdfinfo prints the date in its own format and in local
    // time.
    EXPECT_TRUE(info.output.contains(QRegularExpression("CreationDate:\\s+\\S.*2026")))
        << info.output.toStdString();
}

// The name function makes the case names part of the test names, so they must be unique and free
// of spaces. The page-less case runs only plain.
INSTANTIATE_TEST_SUITE_P(Documents, PdfOracle,
                         ::testing::Values(OracleCase{"Compressed", true, 1}, OracleCase{"Plain", false, 1},
                                           OracleCase{"TwoPages", true, 2}, OracleCase{"NoPage", false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });
