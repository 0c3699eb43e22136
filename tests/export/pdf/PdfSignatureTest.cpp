// Signed PDFs: signature placeholders of a prepared report become signature
// fields; the first is signed in the file, the second in an incremental
// update. Checked byte by byte and by pdfsig, qpdf and `openssl cms`.
#include "FontToolsOracle.h"
#include "PdfTools.h"
#include "common/TestSupport.h"
#include "crypto/CertFiles.h"
#include "engine/vdxPreviewPages.h"
#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/dialogs/vdxExportPDFDialog.h"
#include "export/pdf/signature/vdxPDFSignatureError.h"
#include "export/pdf/vdxExportPDF.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxServiceDoubles.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <gtest/gtest.h>

using pdftest::runTool;
using pdftest::ToolResult;

namespace {

// The outcome of one run of exportPdf, copied out before the filter is destroyed. The errors come
// from the report and the warnings from the filter, because an export can succeed and still warn
// that a signature was left out. pdf holds the bytes read back from file and is empty when the
// export left none.
struct SignedExport {
    bool ok = false;
    QByteArray pdf;
    QString file;
    QStringList errors;
    QStringList warnings;
};

// The byte ranges of each signature dictionary and its signature DER.
struct SignatureSpan {
    // The numbers of a ByteRange in file order: offset and length of the first range, then offset
    // and length of the second. The first range starts at 0, so b is also the offset of the "<"
    // that opens the hex string, and c is the offset just past its ">".
    qint64 a = 0, b = 0, c = 0, d = 0;
    QByteArray der;
};

// Finds the signatures by pattern instead of parsing the PDF, so the spans come in file order:
// with two signatures, index 0 is the one in the first file and index 1 the one in the update. A
// document without signatures gives an empty list.
QList<SignatureSpan> signatureSpans(const QByteArray &pdf)
{
    QList<SignatureSpan> spans;
    // The pattern accepts a range that starts at 0 and nothing else, so SignatureSpan::a can keep
    // its initial 0. The closing bracket comes right after the last number; the padding blanks
    // follow it and are not matched.
    static const QRegularExpression re(QStringLiteral("/ByteRange \\[0 (\\d+) (\\d+) (\\d+)\\]"));
    // Latin-1 maps each byte to one character, so binary streams in the PDF pass through without
    // decoding errors and text between them is still found.
    auto it = re.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        SignatureSpan s;
        s.b = m.captured(1).toLongLong();
        s.c = m.captured(2).toLongLong();
        s.d = m.captured(3).toLongLong();
        // Takes the hex digits between the angle brackets: b + 1 skips "<", and the length loses
        // two for both brackets. With b = 100 and c = 16486 that is 16384 digits, or 8192 bytes.
        // Most of that may be zero padding, so firstDerElement cuts the blob to the length its DER
        // header states.
        s.der = pdftest::firstDerElement(QByteArray::fromHex(pdf.mid(s.b + 1, s.c - s.b - 2)));
        spans << s;
    }
    return spans;
}

// Fixture with a prepared report holding two placeholders, DigitalSignature1 (visible) and
// DigitalSignature2 (invisible), and certificates made by openssl. The tests configure a filter,
// export the prepared pages and inspect the bytes. Prompts go to a headless UI provider, so no
// window waits for a user.
class PdfSignatures : public ::testing::Test {
protected:
    // Runs once for the whole suite, since making keys is slow; the tests share the files through
    // certtest::path. Without openssl it returns quietly and SetUp skips each test. The passwords
    // "secret" and "pw2" have to match those in twoEntries.
    static void SetUpTestSuite()
    {
        if (!certtest::haveOpenssl())
            return;
        certtest::selfSigned(QStringLiteral("signer"), QStringLiteral("/CN=Signer/O=Firm/C=DE"));
        certtest::p12(QStringLiteral("signer"), QStringLiteral("signer"), {QStringLiteral("signer")},
                      QStringLiteral("secret"));
        certtest::selfSigned(QStringLiteral("second"), QStringLiteral("/CN=Second Signer/O=Firm"));
        certtest::p12(QStringLiteral("second"), QStringLiteral("second"), {QStringLiteral("second")},
                      QStringLiteral("pw2"));
    }
    // A skip or a failed ASSERT in here keeps the test body from running, so the tests can rely on
    // a loaded and prepared report.
    void SetUp() override
    {
        if (!certtest::haveOpenssl())
            GTEST_SKIP() << "openssl not installed";
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        ASSERT_TRUE(report.LoadFromFile(vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))))
            << report.ErrorMessage().toStdString();
        if (qobject_cast<TvdxStubEngine *>(report.Engine()))
            GTEST_SKIP() << "no engine linked";
        ASSERT_TRUE(report.PrepareReport(true)) << report.ErrorMessage().toStdString();
        // One Cancel is waiting for the first prompt that a test raises.
        // CertificateFailuresByTheirHandling uses it up in its error window and has to queue
        // another for the message box that follows.
        ui.QueueAnswer(mrCancel);
    }

    static TSignatureData entry(const QString &name, const QString &p12, const QByteArray &password)
    {
        TSignatureData d;
        d.Name = name;
        d.CertificatePath = certtest::path(p12);
        d.CertificatePassword = password;
        d.Reason = QStringLiteral("Approved");
        d.Location = QStringLiteral("Berlin");
        return d;
    }
    // Both placeholders with a certificate of their own.
    static void twoEntries(TvdxPDFExport &f)
    {
        // Init comes first because the list keeps a default entry at index 0. The two entries
        // added here therefore have the indices 1 and 2, which CertificateFailuresByTheirHandling
        // relies on when it changes the second.
        f.SignatureInfoList()->Init();
        f.SignatureInfoList()->AddData(entry(QStringLiteral("DigitalSignature1"), QStringLiteral("signer.p12"), "secret"));
        f.SignatureInfoList()->AddData(entry(QStringLiteral("DigitalSignature2"), QStringLiteral("second.p12"), "pw2"));
    }

    // Exports the prepared report into a file through the file transport.
    template <class Configure>
    SignedExport exportPdf(Configure configure)
    {
        // Each call uses a new filter and a new file name (signed1.pdf, signed2.pdf and so on). A
        // test that exports several times can therefore ask whether this very export left a file,
        // without being misled by an earlier one.
        SignedExport r;
        r.file = dir.file(QStringLiteral("signed%1.pdf").arg(++count));
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetFileName(r.file);
        // The caller's settings are applied last, so they can override the defaults set above, and
        // the entries are in place before the export starts.
        configure(f);
        // Errors gather in the report, which outlives the filter; clearing them first makes
        // r.errors the errors of this export alone.
        report.ClearErrors();
        r.ok = report.PreviewPages()->Export(&f);
        r.errors = report.Errors();
        r.warnings = f.Warnings();
        r.pdf = vdtest::readFile(r.file);
        return r;
    }

    // Returns an empty string when the tool could not be run, which the callers read as "not
    // installed". It passes no password, so the test of encrypted documents calls the tool itself.
    static QString pdfsig(const QString &file)
    {
        const ToolResult r = runTool(QStringLiteral("pdfsig"), {file});
        return r.ran ? r.output : QString();
    }

    TvdxReport report;
    vdtest::TempDir dir;
    int count = 0;
    // Has to be declared before scopedUi: members are destroyed in reverse order, so the scope
    // that holds a pointer to this provider ends while the provider still exists.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scopedUi{&ui};
};

} // namespace

// The signature in a zero-padded placeholder is read by its DER length, so
// one whose last byte is zero keeps it.
TEST(SignatureBlob, ReadByTheLengthInItsHeader)
{
    // The length 010a is 266 bytes: 264 bytes of ab and the two zero bytes at the end. Those zeros
    // belong to the signature, so a reader that strips trailing zeros would return two bytes too
    // few.
    const QByteArray longForm = "3082010a" + QByteArray("ab").repeated(264) + "0000";
    // Input and expected result as hex. The malformed inputs expect an empty result instead of a
    // partial one: "30820200" announces 512 bytes where one follows, "3080" states no length at
    // all, and "3084" promises four length bytes that are not there.
    const struct {
        const char *name;
        QByteArray hex, want;
    } cases[] = {
        {"short form ending in 00, padded", "3003020100" "000000", "3003020100"},
        {"short form, no padding", "3003020100", "3003020100"},
        {"long form ending in 0000, padded", longForm + "00000000", longForm},
        {"empty content", "3000" "00", "3000"},
        {"cut short", "30820200" "00", ""},
        {"indefinite length", "3080" "0000", ""},
        {"length of length past the end", "3084", ""},
        {"nothing", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdftest::firstDerElement(QByteArray::fromHex(c.hex)).toHex(), c.want.toLower()) << c.name;
}

// Works from the outside in: counts of the structures, the exact layout of the first signature
// dictionary, the coverage of the byte ranges, then the signatures themselves by openssl, pdfsig
// and qpdf.
TEST_F(PdfSignatures, TwoPlaceholdersGiveTheFileAndOneSignedUpdate)
{
    const SignedExport r = exportPdf(twoEntries);
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('\n')).toStdString();
    const QByteArray &pdf = r.pdf;
    EXPECT_EQ(pdf.count("/Type /Sig"), 2);
    EXPECT_EQ(pdf.count("/F 132"), 2);
    EXPECT_EQ(pdf.count("/SigFlags 3"), 2); // the form dictionary and its copy in the update
    // One end marker for the file and one for the update. The update's trailer has the single
    // /Prev, which links back to the earlier cross-reference section.
    EXPECT_EQ(pdf.count("%%EOF"), 2);
    EXPECT_EQ(pdf.count("/Prev "), 1);
    EXPECT_TRUE(pdf.contains("/T " + HexAnsiString("Signature0", 0))) << "first widget";
    EXPECT_TRUE(pdf.contains("/T " + HexAnsiString("Signature1", 0))) << "second widget";
    EXPECT_TRUE(pdf.contains("/Rect [0 0 0 0]")); // the invisible one
    EXPECT_TRUE(pdf.contains("/SubFilter /adbe.pkcs7.detached"));

    // Each dictionary: the byte range over the blanks, the signature over the zeros.
    const qsizetype br = pdf.indexOf("/ByteRange [");
    ASSERT_GT(br, 0);
    // The text "/ByteRange [" is 12 characters long, so this reads what follows the bracket: 81
    // characters for numbers, closing bracket and blanks, then CR LF. The room is fixed because
    // the numbers are known only when the file's length is, and filling them in must not move any
    // byte.
    const QByteArray rangeLine = pdf.mid(br + 12, 83);
    EXPECT_TRUE(rangeLine.endsWith("\r\n"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0 \\d+ \\d+ \\d+\\] *\r\n$")).match(QString::fromLatin1(rangeLine)).hasMatch())
        << rangeLine.constData();
    const qsizetype contents = pdf.indexOf("/Contents<", br);
    EXPECT_EQ(contents, br + 12 + 83);
    // After the 10 characters of "/Contents<" come 16384 hex digits, room for 8192 bytes of DER.
    // The first ">" closes the hex string and the other two close the dictionary.
    EXPECT_EQ(pdf.mid(contents + 10 + 16384, 5), ">>>\r\n");
    // 30 is the tag of a DER SEQUENCE and 82 says that two length bytes follow, so the signature
    // is between 256 and 65535 bytes long.
    EXPECT_TRUE(pdf.mid(contents + 10, 4) == "3082");
    EXPECT_TRUE(pdf.mid(contents + 10 + 16384 - 100, 100).count('0') == 100); // zeros after the signature stay

    const QList<SignatureSpan> spans = signatureSpans(pdf);
    ASSERT_EQ(spans.size(), 2);
    // The first signs the first file, the second everything up to the end.
    EXPECT_EQ(spans[0].c + spans[0].d, pdf.indexOf("%%EOF") + 7);
    EXPECT_EQ(spans[1].c + spans[1].d, pdf.size());
    for (const SignatureSpan &s : spans) {
        vdtest::writeFile(certtest::path(QStringLiteral("span.der")), s.der);
        // The signed content is everything but the hex string with its brackets: the bytes before
        // b joined to the d bytes from c on. The signature is detached, so openssl needs this
        // content as a file of its own. Both files are overwritten for each signature.
        vdtest::writeFile(certtest::path(QStringLiteral("span.bin")), pdf.left(s.b) + pdf.mid(s.c, s.d));
        // -binary keeps openssl from translating line ends, which would change the digest.
        // -noverify skips the check of the certificate chain, since the certificates are
        // self-signed; the signature over the content is still checked.
        const auto v = certtest::openssl({QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-inform"),
                                          QStringLiteral("DER"), QStringLiteral("-in"), certtest::path(QStringLiteral("span.der")),
                                          QStringLiteral("-binary"), QStringLiteral("-noverify"), QStringLiteral("-content"),
                                          certtest::path(QStringLiteral("span.bin")), QStringLiteral("-out"),
                                          QStringLiteral("/dev/null")});
        EXPECT_TRUE(v.ok()) << v.err.constData();
    }

    const QString sig = pdfsig(r.file);
    if (sig.isEmpty())
        GTEST_SKIP() << "pdfsig not installed";
    EXPECT_EQ(sig.count(QStringLiteral("Signature is Valid.")), 2) << sig.toStdString();
    // The label is part of the search text on purpose: "Signer" alone would also be found in
    // "Second Signer", and the check would pass without the first certificate.
    EXPECT_TRUE(sig.contains(QStringLiteral("Signer Certificate Common Name: Signer"))) << sig.toStdString();
    EXPECT_TRUE(sig.contains(QStringLiteral("Signer Certificate Common Name: Second Signer"))) << sig.toStdString();
    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), r.file});
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        EXPECT_TRUE(check.output.contains(QStringLiteral("No syntax or stream encoding errors found")))
            << check.output.toStdString();
    }
}

// The signed update writes the form dictionary again: its resources keep
// the fonts the fields are drawn with, so a reader asked to draw the
// fields anew still finds them (the check box's ZapfDingbats among them).
TEST_F(PdfSignatures, TheSignedUpdateKeepsTheFormsFonts)
{
    if (pdftest::runTool(QStringLiteral("pdftocairo"), {QStringLiteral("-v")}).output.isEmpty()
        || ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "poppler-utils or pypdf not installed";
    // Replaces the report that SetUp loaded, so it has to be prepared again before the export; the
    // pages prepared in SetUp belong to the other report.
    ASSERT_TRUE(report.LoadFromFile(vdtest::dataPath(QStringLiteral("pdf/signed-form.vd3"))))
        << report.ErrorMessage().toStdString();
    ASSERT_TRUE(report.PrepareReport(true)) << report.ErrorMessage().toStdString();
    const SignedExport r = exportPdf([](TvdxPDFExport &f) {
        twoEntries(f);
        f.SetInteractiveForms(true);
    });
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(r.pdf.count("%%EOF"), 2);
    const QString filled = dir.file(QStringLiteral("filled.pdf")), drawn = dir.file(QStringLiteral("drawn.pdf"));
    // The script gets the signed file and the output path. It collects the font names in the
    // form's resources and the font each field asks for in its /DA, where "/ZaDb 0 Tf" would yield
    // "/ZaDb". Annotations without a /DA are passed over. Then it types a new value into the field
    // Name1 and saves the result as a new file.
    const QString script = QStringLiteral(R"(
import json, re, sys
from pypdf import PdfReader, PdfWriter
r = PdfReader(sys.argv[1])
fonts = list(r.trailer['/Root']['/AcroForm']['/DR']['/Font'].keys())
das = [re.search(r'(/\S+)\s+[\d.]+\s+Tf', w.get_object()['/DA']).group(1)
       for w in r.pages[0]['/Annots'] if '/DA' in w.get_object()]
w = PdfWriter()
w.clone_document_from_reader(r)
w.update_page_form_field_values(w.pages[0], {'Name1': 'Typed anew'})
with open(sys.argv[2], 'wb') as out:
    w.write(out)
print(json.dumps({'fonts': fonts, 'das': das}))
)");
    QString error;
    const QJsonObject o = ttftest::runFontTools(script, {r.file, filled}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonArray das = o.value(QStringLiteral("das")).toArray();
    // The exact count guards the loop below, which would pass without checking anything if the
    // script found no field.
    EXPECT_EQ(das.size(), 2);
    for (const QJsonValue &da : das)
        EXPECT_TRUE(o.value(QStringLiteral("fonts")).toArray().contains(da)) << da.toString().toStdString();
    EXPECT_TRUE(das.contains(QStringLiteral("/ZaDb")));
    // Drawing the filled file anew makes poppler use the form's fonts. A message about a "DA
    // string" counts as a font it could not resolve, and the extracted text shows that the new
    // value really reached the page.
    const ToolResult cairo = runTool(QStringLiteral("pdftocairo"), {QStringLiteral("-pdf"), filled, drawn});
    ASSERT_EQ(cairo.exitCode, 0) << cairo.output.toStdString();
    EXPECT_FALSE(cairo.output.contains(QStringLiteral("DA string"))) << cairo.output.toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"), {drawn, QStringLiteral("-")}).output;
    EXPECT_TRUE(text.contains(QStringLiteral("Typed anew"))) << text.toStdString();
}

// A stream opened for writing alone cannot be read back, yet signing needs the bytes already
// written. Both modes have to give a complete file with both signatures, the second covering it to
// its last byte.
TEST_F(PdfSignatures, SignsIntoACallersStreamReadOrNot)
{
    for (QIODevice::OpenMode mode : {QIODevice::ReadWrite, QIODevice::WriteOnly}) {
        QBuffer out;
        out.open(mode);
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetStream(&out);
        twoEntries(f);
        report.ClearErrors();
        ASSERT_TRUE(report.PreviewPages()->Export(&f)) << report.Errors().join(QLatin1Char('\n')).toStdString();
        // data() returns the buffer's bytes whatever mode it was opened in, so the test can
        // inspect the write-only case as well.
        const QByteArray pdf = out.data();
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        const QList<SignatureSpan> spans = signatureSpans(pdf);
        ASSERT_EQ(spans.size(), 2);
        EXPECT_EQ(spans[1].c + spans[1].d, pdf.size());
        EXPECT_TRUE(spans[1].der.startsWith(QByteArray::fromHex("3082")));
    }
}

// The passwords encrypt the strings of the document, while the signatures must remain readable and
// valid for a reader that opens it with the user password.
TEST_F(PdfSignatures, EncryptedDocumentsAreSignedWithTheirStringsEncrypted)
{
    const SignedExport r = exportPdf([](TvdxPDFExport &f) {
        twoEntries(f);
        f.SetUserPassword(QStringLiteral("u"));
        f.SetOwnerPassword(QStringLiteral("o"));
    });
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.pdf.count("/Encrypt "), 2); // the file's trailer and the update's
    // Searches for the form the reason has without encryption. EntryZeroSignsOnePlaceholderOnly
    // expects exactly this kind of text in an unencrypted file, so its absence here shows that the
    // string was encrypted.
    EXPECT_FALSE(r.pdf.contains("/Reason " + HexUnicodeString(QStringLiteral("Approved"), 0)));
    const ToolResult sig = runTool(QStringLiteral("pdfsig"), {QStringLiteral("-upw"), QStringLiteral("u"), r.file});
    if (!sig.ran)
        GTEST_SKIP() << "pdfsig not installed";
    EXPECT_EQ(sig.output.count(QStringLiteral("Signature is Valid.")), 2) << sig.output.toStdString();
    const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=u"), r.file});
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }
}

// The entries are set once, before the loop, so the second run shows that an export neither uses
// up the signature list nor leaves state behind that stops the next one.
TEST_F(PdfSignatures, TheSameFilterSignsAgainOnItsNextExport)
{
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    twoEntries(f);
    for (int run = 0; run < 2; ++run) {
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        // Set anew in each run, because the buffer of the previous run has been destroyed by then
        // and the filter still refers to it.
        f.SetStream(&out);
        ASSERT_TRUE(report.PreviewPages()->Export(&f));
        EXPECT_EQ(out.data().count("/Type /Sig"), 2) << "run " << run;
    }
}

// Under PDF/A the visible placeholder gets an empty rectangle too, hence the count of 2. The
// spacing tells the two cases apart: "[ 0 0 0 0 ]" is written here, "[0 0 0 0]" for the invisible
// signature of an ordinary export.
TEST_F(PdfSignatures, PdfAWidgetsHaveAnEmptyRectangle)
{
    const SignedExport r = exportPdf([](TvdxPDFExport &f) {
        twoEntries(f);
        f.SetPDFStandard(TPDFStandard::psPDFA_2b);
    });
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pdf.count("/Rect [ 0 0 0 0 ]"), 2);
    EXPECT_FALSE(r.pdf.contains("/Rect [0 0 0 0]"));
}

// The direct setters fill entry 0 of the list, the one without a name. With no named entry, it
// signs one of the two placeholders and the export ends there: a single end marker, so no update
// was appended.
TEST_F(PdfSignatures, EntryZeroSignsOnePlaceholderOnly)
{
    const SignedExport r = exportPdf([](TvdxPDFExport &f) {
        f.SetDigitalSignCertificatePath(certtest::path(QStringLiteral("signer.p12")));
        f.SetDigitalSignCertificatePassword("secret");
        f.SetDigitalSignReason(QStringLiteral("Default reason"));
    });
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.pdf.count("/Type /Sig"), 1);
    EXPECT_EQ(r.pdf.count("%%EOF"), 1);
    EXPECT_TRUE(r.pdf.contains("/Reason " + HexUnicodeString(QStringLiteral("Default reason"), 0)));
    const QString sig = pdfsig(r.file);
    if (!sig.isEmpty()) {
        EXPECT_EQ(sig.count(QStringLiteral("Signature is Valid.")), 1) << sig.toStdString();
    }
}

TEST_F(PdfSignatures, DefaultEntrySignsAPlaceholderInAnUpdate)
{
    // The first placeholder has an entry of its own, the second takes entry 0
    // and is signed in the update.
    const SignedExport r = exportPdf([](TvdxPDFExport &f) {
        f.SignatureInfoList()->Init();
        f.SignatureInfoList()->AddData(entry(QStringLiteral("DigitalSignature1"), QStringLiteral("signer.p12"), "secret"));
        f.SetDigitalSignCertificatePath(certtest::path(QStringLiteral("second.p12")));
        f.SetDigitalSignCertificatePassword("pw2");
    });
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.pdf.count("/Type /Sig"), 2);
    const QString sig = pdfsig(r.file);
    if (!sig.isEmpty()) {
        EXPECT_EQ(sig.count(QStringLiteral("Signature is Valid.")), 2) << sig.toStdString();
        EXPECT_TRUE(sig.contains(QStringLiteral("Common Name: Second Signer"))) << sig.toStdString();
    }
}

// The second certificate gets a wrong password, so the failure comes when the first signature is
// already possible. Each block then takes one way of handling it: ignore, cancel, the error
// window, the message box, and a prompt installed by the test.
TEST_F(PdfSignatures, CertificateFailuresByTheirHandling)
{
    auto wrongSecond = [](TvdxPDFExport &f) {
        twoEntries(f);
        // Index 2 is DigitalSignature2, as index 0 is the default entry. d is a copy, so the
        // change has no effect until SetData stores it.
        TSignatureData d = f.SignatureInfoList()->GetData(2);
        d.CertificatePassword = "wrong";
        f.SignatureInfoList()->SetData(2, d);
    };
    {
        // Ignored: the file carries the other signature only.
        const SignedExport r = exportPdf([&](TvdxPDFExport &f) {
            wrongSecond(f);
            f.SetSignErrorHandling(seIgnoreCertificate);
        });
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.pdf.count("/Type /Sig"), 1);
        const QString sig = pdfsig(r.file);
        if (!sig.isEmpty()) {
            EXPECT_EQ(sig.count(QStringLiteral("Signature is Valid.")), 1) << sig.toStdString();
        }
        // Written without it, and said so: the file is no silent half of what was asked.
        EXPECT_EQ(r.warnings, QStringList{QStringLiteral("The signature \"DigitalSignature2\" is left out: Wrong "
                                                         "password for the certificate file \"%1\"; give the "
                                                         "password the file was exported with")
                                              .arg(certtest::path(QStringLiteral("second.p12")))});
    }
    {
        // Cancelled: the export stops.
        const SignedExport r = exportPdf([&](TvdxPDFExport &f) {
            wrongSecond(f);
            f.SetSignErrorHandling(seCancelExport);
        });
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.errors.join(QLatin1Char('\n')).contains(QStringLiteral("Wrong password")))
            << r.errors.join(QLatin1Char('\n')).toStdString();
        // The second signature is stopped after the first was made: no file at all.
        EXPECT_FALSE(QFile::exists(r.file));
    }
    {
        // The signature error window, through the UI provider; the queued
        // answer Cancel stops the export.
        ui.ClearPrompts();
        // No handling is set, which leaves the filter at its default of asking the user. The
        // prompt is recorded by kind and caption, and the Cancel queued in SetUp answers it.
        const SignedExport r = exportPdf(wrongSecond);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(ui.Prompts().size(), 1);
        EXPECT_EQ(ui.Prompts()[0].kind, "ShowModal");
        EXPECT_EQ(ui.Prompts()[0].caption, "Signature Error");
    }
    {
        // Without a window of its own the prompt is the UI provider's message box.
        const auto window = vdxSetSignatureErrorPrompt({});
        ui.ClearPrompts();
        ui.QueueAnswer(mrCancel);
        const SignedExport r = exportPdf(wrongSecond);
        vdxSetSignatureErrorPrompt(window);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(ui.Prompts().size(), 1);
        EXPECT_EQ(ui.Prompts()[0].kind, "MessageDlg");
        EXPECT_EQ(ui.Prompts()[0].text, "Wrong password");
        EXPECT_EQ(ui.Prompts()[0].flags, unsigned(mbCancel | mbIgnore));
    }
    {
        // The prompt offers Cancel and Ignore; Ignore writes no signature for it.
        unsigned offered = 0;
        int calls = 0;
        // The prompt captures locals of this block by reference, so it has to be replaced by the
        // previous one before the block ends. It is called once, because the first certificate
        // opens without trouble.
        const auto previous = vdxSetSignatureErrorPrompt([&](TvdxPDFSignature &s, unsigned buttons) {
            offered = buttons;
            ++calls;
            EXPECT_EQ(s.Status(), ssWrongPassword);
            return int(mrIgnore);
        });
        const SignedExport r = exportPdf(wrongSecond);
        vdxSetSignatureErrorPrompt(previous);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(offered, unsigned(mbCancel | mbIgnore));
        EXPECT_EQ(r.pdf.count("/Type /Sig"), 1);
        ASSERT_EQ(r.warnings.size(), 1);
        EXPECT_TRUE(r.warnings[0].startsWith(QStringLiteral("The signature \"DigitalSignature2\" is left out: Wrong "
                                                             "password")))
            << r.warnings[0].toStdString();
    }
}

// Without any certificate, a placeholder of the empty kind still becomes a form field that can be
// signed later, whereas the other placeholder gives no field at all: one /FT /Sig for two
// placeholders.
TEST_F(PdfSignatures, EmptyPlaceholderIsAFieldWithoutSignature)
{
    auto *view = qobject_cast<TvdxDigitalSignatureView *>(report.FindObject(QStringLiteral("DigitalSignature2")));
    ASSERT_TRUE(view);
    view->SetKind(TvdxDigitalSignatureView::skEmpty);
    // The kind was changed on the report's object, not on the pages that SetUp had prepared, so
    // the report has to be prepared again for the export to see it.
    ASSERT_TRUE(report.PrepareReport(true));
    const SignedExport r = exportPdf([](TvdxPDFExport &f) { f.SignatureInfoList()->Init(); });
    ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.pdf.count("/Type /Sig"), 0);
    EXPECT_EQ(r.pdf.count("/FT /Sig"), 1);
    // A signature field points to its signature with /V. Without one, the flags that announce
    // signatures are missing too, while the form dictionary stays because the field needs it.
    EXPECT_FALSE(r.pdf.contains("/V "));
    EXPECT_FALSE(r.pdf.contains("/SigFlags"));
    EXPECT_TRUE(r.pdf.contains("/AcroForm "));
}

TEST_F(PdfSignatures, FailedSigningIsAReportError)
{
    // A certificate too large for the placeholder: the file is written, the
    // signature is not, and the export says so whatever the handling.
    const QByteArray der = certtest::certDer(QStringLiteral("signer"));
    // A certificate is a SEQUENCE of the part to be signed, the algorithm and the signature value.
    // The code rebuilds it with a larger first part. The containers own their items, so each is
    // copied out of cert instead of being shared, and c points into cert, which must live on until
    // the copying is done.
    auto cert = ReadASN1Object(der);
    auto *c = AsContainer(cert.get());
    auto fat = TvdxASN1Container::CreateSEQUENCE();
    // AddNew hands the new sequence to fat and returns a plain pointer to it, so items can still
    // be added to tbs although fat already owns it.
    auto *tbs = fat->AddNew(TvdxASN1Container::CreateSEQUENCE());
    for (int i = 0; i < AsContainer(c->GetItems(0))->Count(); ++i)
        tbs->Add(AsContainer(c->GetItems(0))->GetItems(i)->CreateCopy());
    // The padding alone decides the test: 9000 bytes exceed the 8192 bytes that 16384 hex digits
    // can hold, and the certificate is embedded in the signature. The password and the key are
    // right, so the file opens and the failure comes later, on writing the signature.
    tbs->Add(std::make_unique<TvdxASN1Data>(3, ASN1_CLASS_CONTEXT, QByteArray(9000, 'x')));
    for (int i = 1; i < c->Count(); ++i)
        fat->Add(c->GetItems(i)->CreateCopy());
    vdtest::writeFile(certtest::path(QStringLiteral("fat.p12")),
                      certtest::buildPfx({certtest::safeContents(
                                             {certtest::certBag(fat->ToAnsi()),
                                              certtest::keyBag(certtest::keyPkcs8Der(QStringLiteral("signer")))})},
                                         "pw"));
    // The handling decides whether the user is told by a prompt, not the result. The prompt offers
    // OK alone, as there is nothing left to ignore or cancel, unlike the Cancel and Ignore offered
    // for a certificate that cannot be opened.
    for (TSignatureErrorHandling handling : {seShowDialog, seCancelExport, seIgnoreCertificate}) {
        int prompts = 0;
        const auto previous = vdxSetSignatureErrorPrompt([&](TvdxPDFSignature &, unsigned buttons) {
            ++prompts;
            EXPECT_EQ(buttons, unsigned(mbOK));
            return int(mrOk);
        });
        const SignedExport r = exportPdf([&](TvdxPDFExport &f) {
            f.SignatureInfoList()->Init();
            f.SignatureInfoList()->AddData(entry(QStringLiteral("DigitalSignature1"), QStringLiteral("fat.p12"), "pw"));
            f.SetSignErrorHandling(handling);
        });
        vdxSetSignatureErrorPrompt(previous);
        EXPECT_FALSE(r.ok) << int(handling);
        EXPECT_EQ(r.errors.size(), 1) << int(handling);
        // value(0) gives an empty string for an empty list, so a missing error fails the check
        // instead of reading past the end.
        EXPECT_TRUE(r.errors.value(0).contains(QStringLiteral("Prepare signature error"))) << r.errors.value(0).toStdString();
        EXPECT_EQ(prompts, handling == seShowDialog ? 1 : 0);
        // The unsigned file is not left behind.
        EXPECT_FALSE(QFile::exists(r.file)) << int(handling);
        EXPECT_TRUE(r.pdf.isEmpty());
    }
}

TEST_F(PdfSignatures, ListingPlaceholders)
{
    TvdxPDFExport f(nullptr, true);
    // No export runs here to connect the filter with the report, so the test does it; the
    // placeholders are looked up through it.
    f.SetReport(&report);
    f.SetDigitalSignReason(QStringLiteral("r"));
    // A list separate from the filter's own. Filling it puts the default entry first, with the
    // reason set on the filter, and then one entry per placeholder in the order of the report,
    // each with its kind.
    TSignatureInfoList sil(&f);
    f.FillSignatureInfoList(sil);
    ASSERT_EQ(sil.Count(), 3);
    EXPECT_EQ(sil.GetData(0).Name, "");
    EXPECT_EQ(sil.GetData(0).Reason, "r");
    EXPECT_EQ(sil.GetData(1).Name, "DigitalSignature1");
    EXPECT_EQ(sil.GetData(1).Kind, TvdxDigitalSignatureView::skVisible);
    EXPECT_EQ(sil.GetData(2).Name, "DigitalSignature2");
    EXPECT_EQ(sil.GetData(2).Kind, TvdxDigitalSignatureView::skInvisible);
}

TEST(PdfSignatureByteRange, LongerThanItsPlaceholderRaises)
{
    // The arguments are the end of the first range, the start of the second and the total length.
    // The last number is a length, not an offset: 20000 - 16486 = 3514.
    EXPECT_EQ(SignatureByteRangeText(100, 16486, 20000), "0 100 16486 3514]");
    // 64-bit offsets always fit the 81 blanks; a smaller room shows the check.
    const int64_t big = 1000000000000000000;
    // Counts 62 as follows: "0 " takes 2 characters, each of the two offsets 19 digits and a
    // blank, and the remaining length of 8 * 10^18 again 19 digits and the bracket, so 2 + 20 + 20
    // + 20. The product big * 9 still fits into a signed 64-bit number.
    EXPECT_EQ(SignatureByteRangeText(big, big, big * 9).size(), 62);
    EXPECT_EQ(SignatureByteRangeText(100, 16486, 20000, 17), "0 100 16486 3514]");
    try {
        // The text "0 100 16486 3514]" has 17 characters. A room of 17 was just enough above, and
        // 16 is one too few. The message names one less than the room, 15.
        SignatureByteRangeText(100, 16486, 20000, 16);
        FAIL() << "no exception";
    } catch (const EPDFExportError &e) {
        EXPECT_EQ(e.message(), "ByteRange was bigger than 15 bytes");
    }
}

// Runs the same path from the command line. Each --signature takes three values, the placeholder's
// name, the certificate file and its password, and may be repeated; the report file comes last.
TEST_F(PdfSignatures, TheToolSignsNamedPlaceholders)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    const QString file = dir.file(QStringLiteral("tool.pdf"));
    const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), file, QStringLiteral("--signature"),
                                                  QStringLiteral("DigitalSignature1"), certtest::path(QStringLiteral("signer.p12")),
                                                  QStringLiteral("secret"), QStringLiteral("--signature"),
                                                  QStringLiteral("DigitalSignature2"), certtest::path(QStringLiteral("second.p12")),
                                                  QStringLiteral("pw2"), vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))});
    ASSERT_TRUE(r.ran);
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(vdtest::readFile(file).count("/Type /Sig"), 2);
    const QString sig = pdfsig(file);
    if (!sig.isEmpty()) {
        EXPECT_EQ(sig.count(QStringLiteral("Signature is Valid.")), 2) << sig.toStdString();
    }
    // A signature that cannot be made is an error of the tool.
    const ToolResult bad = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), dir.file(QStringLiteral("bad.pdf")),
                                                    QStringLiteral("--signature"), QStringLiteral("DigitalSignature1"),
                                                    certtest::path(QStringLiteral("signer.p12")), QStringLiteral("wrong"),
                                                    vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))});
    EXPECT_NE(bad.exitCode, 0) << bad.output.toStdString();
    // A signature is asked for but no output format is given. Exit code 2 marks wrong usage and
    // differs from the 1 with which the tool reports a certificate that cannot sign.
    const ToolResult usage = runTool(VD_EXPORT_TOOL, {QStringLiteral("--signature"), QStringLiteral("X"),
                                                      QStringLiteral("f.p12"), QStringLiteral("pw"),
                                                      vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))});
    EXPECT_EQ(usage.exitCode, 2);
#endif
}

// Each certificate that cannot sign stops the tool with its cause and what
// to do, and leaves no file; today's openssl files sign and pdfsig checks them.
TEST_F(PdfSignatures, TheToolNamesWhyACertificateCannotSign)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    using certtest::path;
    // The empty option list leaves the choice of encryption and MAC to openssl itself. The file
    // serves twice: with a wrong password among the failures, and with the right one for the
    // successful export at the end.
    certtest::p12(QStringLiteral("today"), QStringLiteral("signer"), {QStringLiteral("signer")}, QStringLiteral("pw"), {});
    vdtest::writeFile(path(QStringLiteral("garbage.p12")), "this is no certificate\n");
    certtest::openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), path(QStringLiteral("ec.key")), QStringLiteral("-out"),
                       path(QStringLiteral("ec.crt")), QStringLiteral("-subj"), QStringLiteral("/CN=Curve"),
                       QStringLiteral("-days"), QStringLiteral("30")});
    certtest::p12(QStringLiteral("ec"), QStringLiteral("ec"), {QStringLiteral("ec")}, QStringLiteral("pw"), {});
    // -nokeys leaves the private key out, so the file opens with its password and holds a
    // certificate, yet nothing to sign with.
    certtest::openssl({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-nokeys"), QStringLiteral("-in"),
                       path(QStringLiteral("signer.crt")), QStringLiteral("-passout"), QStringLiteral("pass:pw"),
                       QStringLiteral("-out"), path(QStringLiteral("nokey.p12"))});
    // An RSA-PSS key has an algorithm identifier of its own, which restricts it to that padding.
    // It therefore needs a cause different from that of the elliptic curve key, which is no RSA
    // key at all.
    certtest::openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA-PSS"),
                       QStringLiteral("-out"), path(QStringLiteral("rsapss.key"))});
    certtest::openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-key"),
                       path(QStringLiteral("rsapss.key")), QStringLiteral("-subj"), QStringLiteral("/CN=PSS"),
                       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-out"), path(QStringLiteral("rsapss.crt"))});
    certtest::p12(QStringLiteral("rsapss"), QStringLiteral("rsapss"), {QStringLiteral("rsapss")}, QStringLiteral("pw"), {});
    const struct {
        const char *file, *password, *cause;
    } cases[] = {
        {"today.p12", "wrong", "Wrong password for the certificate file"},
        {"missing.p12", "pw", "Certificate file not found"},
        {"garbage.p12", "pw", "Invalid certificate file"},
        {"ec.p12", "pw", "its private key is not an RSA key"},
        {"rsapss.p12", "pw", "its key is an RSA-PSS key, and RSA-PSS is not supported for signing"},
        {"nokey.p12", "pw", "Private key not found"},
        {"", "pw", "Cannot open file"}, // the certificate folder itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The cases share one output name. That works because each of them must leave no file; a
        // PDF left by any case makes its own check fail.
        const QString out = dir.file(QStringLiteral("failed.pdf"));
        // The empty file name in the table stands for the folder, a path that exists but cannot be
        // read as a file. This separates "Cannot open file" from "Certificate file not found".
        const QString cert = *c.file ? path(QString::fromLatin1(c.file)) : certtest::certDir();
        const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), out, QStringLiteral("--signature"),
                                                      QStringLiteral("DigitalSignature1"), cert,
                                                      QString::fromLatin1(c.password),
                                                      vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))});
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QLatin1String(c.cause))) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("DigitalSignature1"))) << r.output.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << "an unsigned PDF was left";
    }
    // The format hints name what to do.
    const ToolResult garbage = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), dir.file(QStringLiteral("g.pdf")),
                                                        QStringLiteral("--signature"), QStringLiteral("DigitalSignature1"),
                                                        path(QStringLiteral("garbage.p12")), QStringLiteral("pw"),
                                                        vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))});
    EXPECT_TRUE(garbage.output.contains(QStringLiteral("openssl pkcs12 -export"))) << garbage.output.toStdString();

    // PBES2 with AES-256 and a SHA-256 MAC, as openssl writes by default.
    const QString good = dir.file(QStringLiteral("today.pdf"));
    const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), good, QStringLiteral("--signature"),
                                                  QStringLiteral("DigitalSignature1"), path(QStringLiteral("today.p12")),
                                                  QStringLiteral("pw"), vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QString sig = pdfsig(good);
    // An ASSERT and not a skip: the tool has already claimed success, and this check of its result
    // by another program is not optional here.
    ASSERT_FALSE(sig.isEmpty()) << "pdfsig is not installed";
    EXPECT_EQ(sig.count(QStringLiteral("Signature is Valid.")), 1) << sig.toStdString();
    EXPECT_TRUE(sig.contains(QStringLiteral("Common Name: Signer"))) << sig.toStdString();
#endif
}

// Certificate files as openssl makes them on request (longer MACs, an MD5
// MAC, Camellia and ARIA keys) sign. Certificates
// that readers will not trust (expired, not yet valid, not for signing) sign
// as asked, and the tool says what the reader will say.
TEST_F(PdfSignatures, TheToolSignsWithEveryKindOfFileAndWarnsOfDistrustedCertificates)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    using certtest::path;
    const QString signer = QStringLiteral("signer");
    certtest::p12(QStringLiteral("sha384"), signer, {signer}, QStringLiteral("pw"), {"-macalg", "sha384"});
    certtest::p12(QStringLiteral("sha512"), signer, {signer}, QStringLiteral("pw"), {"-macalg", "sha512"});
    certtest::p12(QStringLiteral("md5"), signer, {signer}, QStringLiteral("pw"), {"-macalg", "md5"});
    certtest::p12(QStringLiteral("camellia"), signer, {signer}, QStringLiteral("pw"),
                  {"-keypbe", "CAMELLIA-256-CBC", "-certpbe", "CAMELLIA-128-CBC"});
    certtest::p12(QStringLiteral("aria"), signer, {signer}, QStringLiteral("pw"), {"-keypbe", "ARIA-256-CBC"});
    // Name, start and end of validity, and key usage. The first certificate ended in 2002 and the
    // second starts in 2090. The third is valid from 2001 to 2099, so its usage, which allows
    // signing certificates and no more, is the one thing to warn about.
    for (const auto &[name, from, to, usage] :
         {std::tuple{"expired", "20010101000000Z", "20020101000000Z", ""},
          std::tuple{"future", "20900101000000Z", "20910101000000Z", ""},
          std::tuple{"usage", "20010101000000Z", "20991231000000Z", "keyCertSign"}}) {
        ASSERT_FALSE(certtest::datedSelfSigned(QString::fromLatin1(name), QStringLiteral("Dated"), from, to, usage).isEmpty());
        certtest::p12(QString::fromLatin1(name), QString::fromLatin1(name), {QString::fromLatin1(name)},
                      QStringLiteral("pw"), {});
    }
    // The tool's warning and the reader's verdict are checked apart, since they need not agree:
    // pdfsig is expected to object to the expired certificate, but to report a plain valid
    // signature for the future one and the one with the wrong usage.
    const struct {
        const char *file;
        int exitCode;
        const char *said;   // in the tool's output
        const char *reader; // in pdfsig's
    } cases[] = {
        {"sha384.p12", 0, "", "Signature is Valid."},
        {"sha512.p12", 0, "", "Signature is Valid."},
        {"md5.p12", 0, "", "Signature is Valid."},
        {"camellia.p12", 0, "", "Signature is Valid."},
        {"aria.p12", 0, "", "Signature is Valid."},
        {"expired.p12", 0, "but the certificate expired on 2002-01-01", "Certificate has Expired"},
        {"future.p12", 0, "but the certificate is not valid before 2090-01-01", "Signature is Valid."},
        {"usage.p12", 0, "key usage does not allow signing", "Signature is Valid."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString out = dir.file(QStringLiteral("kinds.pdf"));
        // The cases share one file name and this time they succeed, so the old file is removed
        // first; otherwise the PDF of the previous case could pass for the result of this one.
        QFile::remove(out);
        const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), out, QStringLiteral("--signature"),
                                                      QStringLiteral("DigitalSignature1"), path(QString::fromLatin1(c.file)),
                                                      QStringLiteral("pw"),
                                                      vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output.toStdString();
        // An empty text is contained in any output, so for the cases without a message this line
        // checks nothing. The comparison on "warning:" further down covers them by requiring that
        // no warning appears.
        EXPECT_TRUE(r.output.contains(QLatin1String(c.said))) << r.output.toStdString();
        if (c.exitCode != 0) {
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        // A warning only where a reader objects.
        EXPECT_EQ(r.output.contains(QStringLiteral("warning:")), *c.said != 0) << r.output.toStdString();
        const QByteArray pdf = vdtest::readFile(out);
        const QList<SignatureSpan> spans = signatureSpans(pdf);
        ASSERT_EQ(spans.size(), 1);
        vdtest::writeFile(path(QStringLiteral("kinds.der")), spans[0].der);
        // Rebuilds the signed content as in TwoPlaceholdersGiveTheFileAndOneSignedUpdate, here for
        // the single signature, so openssl judges the signature itself apart from what pdfsig
        // thinks of the certificate.
        vdtest::writeFile(path(QStringLiteral("kinds.bin")), pdf.left(spans[0].b) + pdf.mid(spans[0].c, spans[0].d));
        const auto v = certtest::openssl({"cms", "-verify", "-inform", "DER", "-in", path(QStringLiteral("kinds.der")),
                                          "-binary", "-noverify", "-content", path(QStringLiteral("kinds.bin")), "-out",
                                          "/dev/null"});
        EXPECT_TRUE(v.ok()) << v.err.constData();
        const QString sig = pdfsig(out);
        ASSERT_FALSE(sig.isEmpty()) << "pdfsig is not installed";
        EXPECT_TRUE(sig.contains(QStringLiteral("Signature is Valid."))) << sig.toStdString();
        EXPECT_TRUE(sig.contains(QLatin1String(c.reader))) << sig.toStdString();
    }
#endif
}

// "Auto fill" in the options dialog lists the placeholders of the prepared
// report with their kinds, after the default entry.
TEST_F(PdfSignatures, OptionsDialogFillsTheListFromThePlaceholders)
{
    TvdxPDFExport f(nullptr, true);
    f.SetReport(&report);
    // ExportDialogClass returns a factory, which is called without a parent, so the unique_ptr is
    // the sole owner. The cast below gives access to the controls of the PDF dialog and proves
    // that the filter names the right class.
    std::unique_ptr<TvdxBaseExportDialog> base(f.ExportDialogClass()(nullptr));
    auto *d = dynamic_cast<TvdxPDFExportDialog *>(base.get());
    ASSERT_TRUE(d);
    d->InitControlsFromFilter(&f);
    d->show();
    // The button sits on the signature page, so the dialog is shown and that page brought to the
    // front before the click; the mouse event is then sent to a visible button.
    d->PageControl1->setCurrentWidget(d->SignaturePage);
    QTest::mouseClick(d->AutoFillButton, Qt::LeftButton, {}, QPoint(4, d->AutoFillButton->height() / 2));
    QStringList rows;
    for (int i = 0; i < d->DescriptionListBox->count(); ++i)
        rows << d->DescriptionListBox->item(i)->text();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Default (Unknown)"), QStringLiteral("DigitalSignature1 (Visible)"),
                                 QStringLiteral("DigitalSignature2 (Invisible)")}));
    EXPECT_EQ(d->DescriptionListBox->currentRow(), 0);
}
