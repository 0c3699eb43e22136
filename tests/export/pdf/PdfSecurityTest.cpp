// The standard security handler: RC4 against openssl, the permission value,
// the owner and user entries, and encrypted files opened by qpdf and poppler.
#include "PdfExportTestUtil.h"
#include "QpdfJson.h"
#include "common/TestSupport.h"
#include "export/pdf/security/vdxPDFSecurity.h"
#include "export/pdf/security/vdxRC4.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_shape.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

// Checks password protection of exported PDFs at three levels: the RC4 cipher alone, the security
// handler's keys, permission value and dictionary entries, and whole files as outside programs see
// them. Cipher and handler tests compare with fixed bytes or with openssl. File tests describe a
// document in ExportSettings, let exportProtected write it, and pass the path to qpdf or
// pdftotext. Handler tests call MakeEncryptionKeys before they read an entry or encrypt, because
// both rest on the keys it derives. Several tests skip when an outside tool is not installed.
QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    TvdxRC4 c;
    c.Start(reinterpret_cast<const uint8_t *>(key.constData()), int(key.size()));
    // RC4 is a stream cipher, so the output has exactly as many bytes as the input and needs no
    // room for padding.
    QByteArray out(data.size(), '\0');
    c.Crypt(reinterpret_cast<const uint8_t *>(data.constData()), reinterpret_cast<uint8_t *>(out.data()), data.size());
    return out;
}

// The body of a literal string read back: escapes resolved, everything else
// taken as it stands.
QByteArray unescapeLiteral(const QByteArray &body)
{
    QByteArray out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        char c = body[i];
        // A backslash as the very last byte has nothing to escape and falls through to be kept as
        // it is.
        if (c == '\\' && i + 1 < body.size()) {
            // Stepping over the escaped byte keeps it from being read again: two backslashes
            // followed by n give one backslash and a plain n, not a line feed.
            c = body[++i];
            // Only \n and \r change their letter; an escaped parenthesis or backslash stands for
            // itself. Octal escapes are not resolved, so \050 would come back as the three digits
            // 050.
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += c;
        }
    }
    return out;
}

// Input of exportProtected. Passwords left alone are empty, and the default flags grant all four
// permissions, so a test names just what it wants to differ.
struct ExportSettings {
    QString user, owner;
    TvdxPDFEncBits flags = TvdxPDFEncBits(vdxPDF::ePrint | vdxPDF::eModify | vdxPDF::eCopy | vdxPDF::eAnnot);
    bool pdfa = false;
    QString url; // a web link on the page
};

// One page with a line of text (and a web link when asked), exported with
// the settings; the file's bytes.
QByteArray exportProtected(const QString &file, const ExportSettings &s, TvdxPDFExport *reuse = nullptr)
{
    TvdxPDFExport own(nullptr, true);
    // A caller that wants to look at the export object afterwards, for instance at its passwords,
    // passes its own; otherwise a local one serves for this single run.
    TvdxPDFExport &f = reuse ? *reuse : own;
    f.SetShowDialog(false);
    f.SetUserPassword(s.user);
    f.SetOwnerPassword(s.owner);
    f.SetProtectionFlags(s.flags);
    f.SetPdfA(s.pdfa);
    f.SetTitle(QStringLiteral("Secret report"));
    f.SetFileName(file);
    TvdxReportPage page;
    page.SetBounds(0, 0, 500, 400);
    TvdxMemoView memo;
    memo.SetBounds(20, 20, 300, 40);
    memo.SetText(QStringLiteral("Secret words"));
    memo.Font()->SetName(QStringLiteral("Arial"));
    memo.Font()->SetSize(12);
    memo.Frame()->SetColor(clNone);
    TvdxShapeView link;
    link.SetBounds(20, 100, 200, 40);
    link.SetURL(s.url);
    // The calls must come in this order: start, open the page, export objects, finish the page,
    // finish the document. EXPECT is used because a gtest ASSERT returns without a value, which
    // does not compile in a function that returns bytes.
    EXPECT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    f.ExportObject(&memo);
    // Without an address the link shape stays off the page, so the document has no annotation
    // unless a test asks for one.
    if (!s.url.isEmpty())
        f.ExportObject(&link);
    f.FinishPage(&page, 0);
    f.DoFinish();
    // The file is read only after DoFinish, when the document has been completed.
    return vdtest::readFile(file);
}

} // namespace

// Encrypts the same bytes with TvdxRC4 and with the openssl command line, for two 16-byte keys and
// one 5-byte key, and expects equal output.
TEST(TvdxRC4, EqualsOpensslRc4)
{
    vdtest::TempDir tmp;
    QByteArray data(1000, '\0');
    // Since 7 is odd, the values run through all 256 bytes before they repeat: 3, 10, 17 and so
    // on, with i = 36 giving 255 and i = 37 wrapping to 6.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + 3);
    const QString in = tmp.file("in.bin"), out = tmp.file("out.bin");
    ASSERT_TRUE(vdtest::writeFile(in, data));
    struct Case {
        const char *cipher;
        QByteArray key;
    } cases[] = {
        {"rc4", QByteArray::fromHex("000102030405060708090A0B0C0D0E0F")},
        {"rc4", QByteArray::fromHex("FFEEDDCCBBAA99887766554433221100")},
        {"rc4-40", QByteArray::fromHex("0102030405")},
    };
    for (const Case &c : cases) {
        // OpenSSL 3 keeps RC4 in its legacy provider. Naming one provider stops the automatic
        // loading of the default one, so both are named. With -K the key is used as given, with no
        // derivation from a passphrase and so no salt.
        const ToolResult r = runTool("openssl", {"enc", QString::fromLatin1("-") + c.cipher, "-provider", "legacy",
                                                 "-provider", "default", "-nosalt", "-K",
                                                 QString::fromLatin1(c.key.toHex()), "-in", in, "-out", out});
        if (!r.ran)
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_EQ(rc4(c.key, data), vdtest::readFile(out)) << c.cipher << " " << c.key.toHex().toStdString();
    }
    // Encrypting twice gives the data back; the key survives a call.
    const QByteArray key = QByteArray::fromHex("0123456789ABCDEF0123456789ABCDEF");
    // RC4 XORs the data with a key stream, so the same key applied a second time cancels the
    // first.
    EXPECT_EQ(rc4(key, rc4(key, data)), data);
}

// The keys and encrypted bytes of the standard handler, revision 3, for fixed
// passwords and file identifier, as an independent implementation of the
// algorithm computes them (and as the files written so far have them).
TEST(TvdxPDFSecurityHandler, KeysAndEncryptedBytesOfFixedInput)
{
    TvdxPDFSecurityHandler h;
    // The expected values below depend on all four arguments: the two passwords, the flags and the
    // file identifier. Changing any of them calls for newly computed values.
    h.MakeEncryptionKeys("user", "owner", TvdxPDFEncBits(vdxPDF::ePrint | vdxPDF::eModify | vdxPDF::eCopy | vdxPDF::eAnnot),
                         "00112233445566778899aabbccddeeff");
    EXPECT_EQ(h.FOPass().toHex().toUpper(), "0BA3835F88F90388E74E54584125CE142BE0DE24C6B0D37746E075B891756671");
    EXPECT_EQ(h.FEncKey().toHex().toUpper(), "2E76247E4B9D5C6AA46D224A2E740D27");
    EXPECT_EQ(h.FUPass().toHex().toUpper(), "D798239DD347DC3AFE3DD10515BB584300000000000000000000000000000000");
    // Ten characters give ten encrypted bytes, written as twenty hex digits. The object number 7
    // goes into the key, so the same text under another number gives other digits.
    EXPECT_EQ(h.CryptHexString("Hello, PDF", 7), "C76316A843CD125C4378");
    QByteArray block;
    for (int i = 0; i < 1024; ++i)
        block += char(i & 0xFF);
    QBuffer source, target;
    source.setData(block);
    source.open(QIODevice::ReadOnly);
    target.open(QIODevice::WriteOnly);
    // Object number 70000 is 0x011170, so all three of the low bytes that enter the object key are
    // nonzero here, unlike with the small numbers used elsewhere.
    EncryptStream(source, target, h.FEncKey(), 70000);
    // The first 32 bytes show at once whether the key stream starts correctly; the hash below
    // covers all 1024 bytes without listing them.
    EXPECT_EQ(target.data().left(32).toHex().toUpper(), "E345FC5B6D04B3EC6DCED2E10F54B798E03ED4957BFFCAC920066C10C6502B74");
    EXPECT_EQ(QCryptographicHash::hash(target.data(), QCryptographicHash::Sha256).toHex(),
              "3e1f9632011be6c0334fedfb798fa806c6f5ed874797ff17082deb0a1b74cc63");
}

// A Start with a length of 0 or 257 must be ignored, leaving the cipher as the last accepted key
// set it up.
TEST(TvdxRC4, KeyLengthOutsideOneTo256KeepsThePermutation)
{
    const QByteArray key = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    const QByteArray data("plain text");
    TvdxRC4 c;
    c.Start(reinterpret_cast<const uint8_t *>(key.constData()), 16);
    QByteArray a(data.size(), '\0'), b(data.size(), '\0');
    c.Crypt(reinterpret_cast<const uint8_t *>(data.constData()), reinterpret_cast<uint8_t *>(a.data()), data.size());
    const QByteArray big(257, 'x');
    c.Start(reinterpret_cast<const uint8_t *>(big.constData()), 257);
    c.Start(reinterpret_cast<const uint8_t *>(big.constData()), 0);
    // The second result can equal the first only if both refused Starts left the permutation alone
    // and the first Crypt did not use it up: each Crypt begins its key stream anew.
    c.Crypt(reinterpret_cast<const uint8_t *>(data.constData()), reinterpret_cast<uint8_t *>(b.data()), data.size());
    EXPECT_EQ(a, b);
}

TEST(TvdxPDFSecurityHandler, PermissionValueFollowsTheFlags)
{
    using namespace vdxPDF;
    struct Case {
        TvdxPDFEncBits flags;
        int32_t p;
    } cases[] = {
        // Each flag sets its bit of 3 to 6 and its bit of 9 to 12.
        {TvdxPDFEncBits(ePrint | eModify | eCopy | eAnnot), -4}, {TvdxPDFEncBits(), -3904},
        {TvdxPDFEncBits(ePrint), -1852},  {TvdxPDFEncBits(eCopy), -3376},
        {TvdxPDFEncBits(eModify | eAnnot), -2584},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TvdxPDFSecurityHandler::PermissionValue(c.flags), c.p) << c.flags.toInt();
    TvdxPDFExport f(nullptr, true);
    // An export whose flags were never set grants all four permissions.
    EXPECT_EQ(TvdxPDFSecurityHandler::PermissionValue(f.ProtectionFlags()), -4);
}

// A short password is filled up from the start of the padding string and a long one is cut, so the
// result has 32 bytes either way: "abc" takes 29 bytes of padding, and an empty password is the
// padding itself.
TEST(TvdxPDFSecurityHandler, PasswordsArePaddedToThirtyTwoBytes)
{
    const QByteArray pad = TvdxPDFSecurityHandler::PaddingString();
    ASSERT_EQ(pad.size(), 32);
    EXPECT_TRUE(pad.startsWith(QByteArray::fromHex("28BF4E5E")));
    EXPECT_EQ(TvdxPDFSecurityHandler::PadPassword(""), pad);
    EXPECT_EQ(TvdxPDFSecurityHandler::PadPassword("abc"), "abc" + pad.left(29));
    const QByteArray longer = QString::fromUtf8("\xC3\xA4").repeated(20).toUtf8(); // 40 bytes
    EXPECT_EQ(TvdxPDFSecurityHandler::PadPassword(longer), longer.left(32));
}

TEST(TvdxPDFSecurityHandler, OwnerAndUserEntriesEscapeOnlyWhatALiteralCannotHold)
{
    // Passwords are tried until O and U have held each awkward byte.
    QSet<char> seen;
    const QByteArray awkward("\n\r()\\", 5);
    const QByteArray fileId = "0123456789abcdef0123456789abcdef";
    // Ends early once all six bytes have been seen: the five in awkward and NUL. The bound of 3000
    // keeps the loop finite if one never turns up, which the last check then reports.
    for (int i = 0; i < 3000 && (seen.size() < 6); ++i) {
        TvdxPDFSecurityHandler h;
        // The changing user password alters both entries in each round: O holds that password
        // encrypted, and U comes from a key derived from it.
        h.MakeEncryptionKeys("user" + QByteArray::number(i), "owner", TvdxPDFEncBits(), fileId);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        h.WriteEncryptDictionary(out, 9);
        const QByteArray d = out.data();
        // The offsets step over the search text to the first byte of each body. The patterns
        // cannot match inside a body, where line ends and parentheses are escaped.
        const qsizetype o = d.indexOf("\r\n/O (") + 6, u = d.indexOf(")\r\n/U (") + 7;
        // When the text is not found, indexOf gives -1 and the offsets become 5 and 6, which these
        // two checks catch before anything is cut out.
        ASSERT_GT(o, 6);
        ASSERT_GT(u, 7);
        // u - 7 is the position of the parenthesis closing O, so u - 7 - o is the length of the O
        // body with its escapes.
        const QByteArray oBody = d.mid(o, u - 7 - o), uBody = d.mid(u, d.indexOf(")\r\n>>\r\nendobj") - u);
        EXPECT_EQ(unescapeLiteral(oBody), h.FOPass()) << i;
        EXPECT_EQ(unescapeLiteral(uBody), h.FUPass()) << i;
        // Only the first 16 bytes of U count here; the zeros after them would mark NUL as seen in
        // every round.
        for (const QByteArray &entry : {h.FOPass(), h.FUPass().left(16)})
            for (char c : entry)
                if (awkward.contains(c) || c == '\0')
                    seen.insert(c);
        // Raw in the dictionary: NUL and every byte but the escaped five.
        EXPECT_EQ(oBody.count('\0'), h.FOPass().count('\0'));
        // A PDF reader turns a raw carriage return inside a literal string into a line feed, which
        // would change the entry, so line ends must be written as escapes.
        EXPECT_FALSE(oBody.contains('\n'));
        EXPECT_FALSE(oBody.contains('\r'));
        EXPECT_TRUE(d.startsWith("9 0 obj\r\n<<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n/P -3904\r\n"));
        EXPECT_EQ(h.FUPass().size(), 32);
        EXPECT_EQ(h.FUPass().mid(16), QByteArray(16, '\0'));
    }
    EXPECT_EQ(seen.size(), 6) << "not every awkward byte came up";
}

// 5 + (1 << 24) differs from 5 only in the fourth byte, which does not enter the key, so both
// numbers share one; 5 and 6 differ in the lowest byte and must not.
TEST(TvdxPDFSecurityHandler, ObjectKeysUseTheLowThreeBytesOfTheNumber)
{
    TvdxPDFSecurityHandler h;
    h.MakeEncryptionKeys("u", "o", TvdxPDFEncBits(), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(h.ObjectKey(5), h.ObjectKey(5 + (1 << 24)));
    EXPECT_NE(h.ObjectKey(5), h.ObjectKey(6));
    EXPECT_EQ(h.CryptString("abc", 5, false).size(), 3);
    EXPECT_EQ(h.CryptHexString("abc", 5), h.CryptString("abc", 5, false).toHex().toUpper());
}

TEST(PdfSecurity, QpdfAndPopplerOpenTheEncryptedFile)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString file = tmp.file("user.pdf");
    ExportSettings s;
    s.user = QStringLiteral("user pass");
    s.owner = QStringLiteral("owner pass");
    s.flags = TvdxPDFEncBits(vdxPDF::ePrint);
    // Parentheses and a backslash have a meaning of their own in a literal string, so the address
    // comes back whole only if encryption and escaping fit together.
    s.url = QStringLiteral("https://example.com/a(b)c\\d?x=1");
    const QByteArray pdf = exportProtected(file, s);
    EXPECT_TRUE(pdf.contains("/Encrypt "));
    EXPECT_FALSE(pdf.contains("Secret report")); // the title is encrypted too

    // A user password is set, so the file must not open without one.
    const ToolResult noPassword = runTool("qpdf", {"--check", file});
    ASSERT_TRUE(noPassword.ran) << "qpdf is not installed";
    EXPECT_NE(noPassword.exitCode, 0) << noPassword.output.toStdString();
    const ToolResult check = runTool("qpdf", {"--check", "--password=user pass", file});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains("No syntax or stream encoding errors found")) << check.output.toStdString();

    const ToolResult enc = runTool("qpdf", {"--show-encryption", "--password=user pass", file});
    EXPECT_TRUE(enc.output.contains("R = 3")) << enc.output.toStdString();
    // The value for ePrint alone, as in PermissionValueFollowsTheFlags.
    EXPECT_TRUE(enc.output.contains("P = -1852")) << enc.output.toStdString();
    const ToolResult owner = runTool("qpdf", {"--show-encryption", "--password=owner pass", file});
    EXPECT_TRUE(owner.output.contains("Supplied password is owner password")) << owner.output.toStdString();

    const QpdfJson j = qpdfJson(file, "user pass");
    ASSERT_TRUE(j.ok) << j.error.toStdString();
    const QJsonObject params = j.root.value("encrypt").toObject().value("parameters").toObject();
    EXPECT_EQ(params.value("bits").toInt(), 128);
    EXPECT_EQ(params.value("method").toString(), "RC4");
    EXPECT_EQ(params.value("R").toInt(), 3);
    EXPECT_EQ(params.value("P").toInt(), -1852);
    // The address comes back from the encrypted annotation.
    const QJsonArray annots = j.object(j.pages().value(0)).value("/Annots").toArray();
    ASSERT_EQ(annots.size(), 1);
    const QJsonObject action = j.object(annots.at(0).toString()).value("/A").toObject();
    EXPECT_EQ(jsonText(action.value("/URI")), s.url);
    EXPECT_EQ(jsonText(j.object(j.trailer().value("/Info").toString()).value("/Title")), "Secret report");

    const ToolResult text = runTool("pdftotext", {"-upw", "user pass", file, "-"});
    EXPECT_EQ(text.exitCode, 0) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains("Secret words")) << text.output.toStdString();
    const ToolResult refused = runTool("pdftotext", {file, "-"});
    EXPECT_NE(refused.exitCode, 0);
}

// With no user password, readers open the file with the empty one, so the tools here are given
// none; the permission value must still deny everything.
TEST(PdfSecurity, OwnerPasswordAloneOpensWithoutAPasswordAndKeepsTheRestrictions)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("owner.pdf");
    ExportSettings s;
    s.owner = QStringLiteral("boss");
    s.flags = TvdxPDFEncBits();
    exportProtected(file, s);
    const ToolResult check = runTool("qpdf", {"--check", file});
    if (!check.ran)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const ToolResult enc = runTool("qpdf", {"--show-encryption", file});
    EXPECT_TRUE(enc.output.contains("P = -3904")) << enc.output.toStdString();
    // Every permission qpdf knows is denied, form filling and page assembly too.
    int denied = 0;
    for (const QString &line : enc.output.split(u'\n')) {
        // Both "allowed" and "not allowed" end in this word, so the filter keeps every permission
        // line and the next check tells the two apart.
        if (!line.trimmed().endsWith(QLatin1String("allowed")))
            continue;
        EXPECT_TRUE(line.trimmed().endsWith(QLatin1String(": not allowed"))) << line.toStdString();
        ++denied;
    }
    // Without a minimum count, output that has no permission lines would pass the loop unchecked.
    EXPECT_GE(denied, 8) << enc.output.toStdString();
    const ToolResult text = runTool("pdftotext", {file, "-"});
    EXPECT_EQ(text.exitCode, 0) << text.output.toStdString();
}

TEST(PdfSecurity, AnEmptyOwnerPasswordIsDerivedNotStored)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("derived.pdf");
    TvdxPDFExport f(nullptr, true);
    ExportSettings s;
    s.user = QStringLiteral("only");
    // The export object is passed in so its passwords can be read after the run: the owner
    // password must still be empty there, although the file has an owner entry.
    exportProtected(file, s, &f);
    EXPECT_EQ(f.OwnerPassword(), QString());
    EXPECT_EQ(f.UserPassword(), "only");
    const ToolResult enc = runTool("qpdf", {"--show-encryption", "--password=only", file});
    if (!enc.ran)
        GTEST_SKIP() << "qpdf is not installed";
    // The user password is the owner password too.
    EXPECT_TRUE(enc.output.contains("Supplied password is owner password")) << enc.output.toStdString();
}

// PDF/A allows no encryption: a password with it is refused with the reason,
// never dropped into a plain file that looks protected to whoever asked.
TEST(PdfSecurity, PdfAWithAPasswordIsRefusedWithoutItLinksArePlain)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("pdfa.pdf");
    const struct {
        const char *user, *owner;
    } refused[] = {{"secret", "secret"}, {"user1", ""}, {"", "owner1"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.owner);
        // A new report for each case keeps the error count at exactly one. It is declared before
        // the export that points to it, so it is destroyed after it.
        TvdxReport report;
        TvdxPDFExport f(nullptr, true);
        f.SetReport(&report);
        f.SetShowDialog(false);
        f.SetPDFStandard(TPDFStandard::psPDFA_2b);
        f.SetUserPassword(QString::fromLatin1(c.user));
        f.SetOwnerPassword(QString::fromLatin1(c.owner));
        f.SetFileName(file);
        EXPECT_FALSE(f.DoStart());
        ASSERT_EQ(report.Errors().size(), 1);
        EXPECT_TRUE(report.Errors()[0].startsWith(QStringLiteral("PDF/A-2b documents cannot be encrypted")))
            << report.Errors()[0].toStdString();
        // The cases share one file name, so the refusal has to come before anything is created on
        // disk.
        EXPECT_FALSE(QFile::exists(file));
    }
    ExportSettings s;
    s.pdfa = true;
    s.url = QStringLiteral("https://example.com/");
    const QByteArray pdf = exportProtected(file, s);
    EXPECT_FALSE(pdf.contains("/Encrypt"));
    // Flag value 4 marks the annotation as printable, which PDF/A requires of links.
    EXPECT_TRUE(pdf.contains("/Subtype /Link\r\n/F 4\r\n"));
    EXPECT_TRUE(pdf.contains("/URI (https://example.com/)"));
    const ToolResult enc = runTool("qpdf", {"--show-encryption", file});
    if (enc.ran) {
        EXPECT_TRUE(enc.output.contains("File is not encrypted")) << enc.output.toStdString();
    }
#ifdef VD_EXPORT_TOOL
    // The tool says why and fails; the same password without PDF/A encrypts.
    const QString out = tmp.file("tool.pdf");
    const QString report = vdtest::dataPath(QStringLiteral("pdf/text.vd3"));
    const ToolResult a2 = runTool(VD_EXPORT_TOOL, {"--pdf", out, "--set", "PDFStandard=PDF/A-2b", "--set",
                                                   "UserPassword=user1", report});
    EXPECT_EQ(a2.exitCode, 1) << a2.output.toStdString();
    EXPECT_TRUE(a2.output.contains("PDF/A-2b documents cannot be encrypted")) << a2.output.toStdString();
    // Has to be checked before the next run, which writes to the same path.
    EXPECT_FALSE(QFile::exists(out));
    const ToolResult plain = runTool(VD_EXPORT_TOOL, {"--pdf", out, "--set", "UserPassword=user1", report});
    ASSERT_EQ(plain.exitCode, 0) << plain.output.toStdString();
    const ToolResult shown = runTool("qpdf", {"--show-encryption", "--password=user1", out});
    if (shown.ran) {
        EXPECT_TRUE(shown.output.contains("R = 3")) << shown.output.toStdString();
    }
#endif
}

TEST(PdfSecurity, PasswordsOfAnyCharactersGiveValidFiles)
{
    // Covers bytes that need escaping, characters of two and three UTF-8 bytes, and passwords
    // longer than the 32 bytes PadPassword keeps.
    const QString passwords[] = {
        QStringLiteral("()\\\r\n"),
        QString::fromUtf8("\xC3\xA4\xC3\xB6\xC3\xBC \xE4\xB8\xAD\xE6\x96\x87"),
        QStringLiteral("0123456789012345678901234567890123456789"),
        QString::fromUtf8("\xC3\xA4").repeated(17), // 34 bytes: the cut falls inside a character
    };
    vdtest::TempDir tmp;
    int n = 0;
    for (const QString &pw : passwords) {
        const QString file = tmp.file(QStringLiteral("pw%1.pdf").arg(n++));
        ExportSettings s;
        s.user = pw;
        // For the two long passwords the added "!" lies beyond byte 32, so user and owner password
        // are the same after the cut; the file must open in that case too.
        s.owner = pw + QStringLiteral("!");
        exportProtected(file, s);
        // qpdf takes the password's bytes as given.
        const QByteArray utf8 = pw.toUtf8();
        const ToolResult check = runTool("qpdf", {"--check",
                                                  QStringLiteral("--password=") + QString::fromUtf8(utf8), file});
        if (!check.ran)
            GTEST_SKIP() << "qpdf is not installed";
        EXPECT_EQ(check.exitCode, 0) << n << " " << check.output.toStdString();
    }
}
