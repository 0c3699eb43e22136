// "vd-barcode preset" as a user runs it: the payload on standard output and
// the drawn symbol, whose content bytes vd-zxdecode --bytes gives back.
#include "common/TestSupport.h"
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(VD_BARCODE_TOOL) && defined(VD_ZXDECODE_TOOL)
namespace {

// A code of -1 stands for a tool that did not finish, which no test here accepts.
struct ToolResult {
    int code = -1;
    QByteArray out;
    QString err;
};

// Standard output is kept as raw bytes for exact comparison. Of standard error only the last line
// that is not empty is kept, since that is where the message is expected, whatever was printed
// before it.
ToolResult runTool(const char *tool, const QStringList &args)
{
    QProcess p;
    p.start(QString::fromUtf8(tool), args);
    ToolResult r;
    // Also false when the tool could not be started; the caller then gets the untouched defaults,
    // code -1 and no output.
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    r.err = lines.isEmpty() ? QString() : lines.last();
    return r;
}

} // namespace

TEST(PresetTool, PayloadsPrintedExactlyAndDecodedBackByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same layout as in the library's payload test: country, seven blank lines, amount and
    // currency, seven blank lines, then reference type and trailer.
    const QString swissTail = QStringLiteral("CH\n") + QString(7, u'\n') + QStringLiteral("50.00\nCHF\n")
                              + QString(7, u'\n') + QStringLiteral("QRR\n\n\nEPD\n");
    struct Case {
        QStringList args;
        QByteArray payload;
    } cases[] = {
        {{"swiss", "--set", "CreditorInformation.IBAN=CH4431999123000889012", "--set", "Creditor.Name=Max Muster",
          "--set", "Creditor.PostalCode=8000", "--set", QString::fromUtf8("Creditor.Town=Zürich"), "--set",
          "Creditor.Country=CH", "--set", "PaymentAmountInfo.Amount=50.00", "--set", "PaymentAmountInfo.Currency=CHF"},
         (QStringLiteral("SPC\n0200\n1\nCH4431999123000889012\nS\nMax Muster\n\n\n8000\n") + QString::fromUtf8("Zürich\n")
          + swissTail)
             .toUtf8()},
        {{"ru", "--set", "RequiredBankingDetails.Payee.Name=OOO", "--set", "RequiredBankingDetails.Payee.PersonalAcc=123"},
         "ST00011|&ECI22;Name=&ECI22;OOO|&ECI22;PersonalAcc=&ECI22;123|"},
        {{"epc", "--set", "BIC=BHBLDEHHXXX", "--set", QString::fromUtf8("Name=Café 'Rot'"), "--set",
          "IBAN=DE71110220330123456789", "--set", "Money.Amount=12,5"},
         QString::fromUtf8("BCD\n001\n1\nSCT\nBHBLDEHHXXX\nCafé 'Rot'\nDE71110220330123456789\nEUR12.5").toUtf8()},
    };
    int n = 0;
    // Every case runs three times: the payload is printed, then drawn to an image with the same
    // arguments, and the image is read back. Values are plain text, not expressions, so the quotes
    // in 'Rot' must arrive unchanged.
    for (const Case &c : cases) {
        const ToolResult printed = runTool(VD_BARCODE_TOOL, QStringList{"preset"} + c.args);
        EXPECT_EQ(printed.code, 0) << printed.err.toStdString();
        EXPECT_EQ(printed.out, c.payload) << c.args.first().toStdString();
        const QString png = dir.filePath(QStringLiteral("p%1.png").arg(n++));
        const ToolResult drawn = runTool(VD_BARCODE_TOOL, QStringList{"preset"} + c.args + QStringList{"--png", png, "--module", "3"});
        // Without the image there is nothing to decode, so a failure here ends the test.
        ASSERT_EQ(drawn.code, 0) << drawn.err.toStdString();
        const ToolResult decoded = runTool(VD_ZXDECODE_TOOL, {png, "--bytes"});
        EXPECT_EQ(decoded.code, 0);
        QByteArray expected = c.payload;
        // Only the Russian payload contains this marker; the other two pass through unchanged.
        expected.replace("&ECI22;", ""); // markers become ECI designators, not content
        EXPECT_EQ(decoded.out, expected) << c.args.first().toStdString();
    }
}

// The exit code separates the two kinds of failure: 1 for data that the preset refuses, 2 for a
// command line that cannot be carried out.
TEST(PresetTool, ChecksAndUsageErrors)
{
    const ToolResult missing = runTool(VD_BARCODE_TOOL, {"preset", "epc", "--set", "Name=N", "--set", "IBAN=DE71"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, QStringLiteral("vd-barcode: Mandatory property BIC is empty"));
    // Version 2 accepts the missing BIC, so the run gets as far as the amount, which is just above
    // 999999999.99.
    const ToolResult amount =
        runTool(VD_BARCODE_TOOL, {"preset", "epc", "--set", "Version=V2", "--set", "Name=N", "--set", "IBAN=DE71", "--set",
                              "Money.Amount=1000000000"});
    EXPECT_EQ(amount.code, 1);
    EXPECT_EQ(amount.err, QStringLiteral("vd-barcode: Amount must be 0.01 or more and 999999999.99 or less"));
    // A Swiss bill without the fields its reader needs is refused the same way.
    const QStringList swiss = {"preset", "swiss", "--set", "CreditorInformation.IBAN=CH4431999123000889012",
                               "--set", "Creditor.Name=Max Muster", "--set", "Creditor.PostalCode=8000",
                               "--set", "Creditor.Town=Bern", "--set", "Creditor.Country=CH",
                               "--set", "PaymentAmountInfo.Currency=CHF"};
    // The full set has to pass first; only then does a failure below point to the one field taken
    // out. It has no amount, so an amount is not required.
    EXPECT_EQ(runTool(VD_BARCODE_TOOL, swiss).code, 0);
    const struct {
        const char *dropped; // the --set value taken out
        const char *message;
    } swissCases[] = {
        {"CreditorInformation.IBAN=CH4431999123000889012", "Mandatory property CreditorInformation.IBAN is empty"},
        {"Creditor.Name=Max Muster", "Mandatory property Creditor.Name is empty"},
        {"Creditor.Town=Bern", "Mandatory property Creditor.Town is empty"},
        {"Creditor.Country=CH", "Mandatory property Creditor.Country is empty"},
        {"PaymentAmountInfo.Currency=CHF", "Mandatory property PaymentAmountInfo.Currency is empty"},
    };
    for (const auto &c : swissCases) {
        QStringList args = swiss;
        const qsizetype at = args.indexOf(QString::fromUtf8(c.dropped));
        // Above 0, not just found: the element before the value is its --set, and both are removed
        // as a pair.
        ASSERT_GT(at, 0);
        args.remove(at - 1, 2);
        const ToolResult r = runTool(VD_BARCODE_TOOL, args);
        EXPECT_EQ(r.code, 1) << c.dropped;
        EXPECT_EQ(r.err, QStringLiteral("vd-barcode: ") + QString::fromUtf8(c.message));
        // A refused payload must not be printed even in part, since a caller may pipe the output
        // onward.
        EXPECT_TRUE(r.out.isEmpty()) << c.dropped;
    }
    // Combined addresses (K) need the second address line instead of postal code and town.
    const ToolResult combined = runTool(VD_BARCODE_TOOL, {"preset", "swiss", "--set", "CreditorInformation.IBAN=CH44",
                                                          "--set", "Creditor.AddressType=vdAddT_K", "--set",
                                                          "Creditor.Name=N", "--set", "Creditor.Country=CH", "--set",
                                                          "PaymentAmountInfo.Currency=CHF"});
    // Postal code and town are missing as well, but with K the message names the second address
    // line.
    EXPECT_EQ(combined.code, 1);
    EXPECT_EQ(combined.err, QStringLiteral("vd-barcode: Mandatory property Creditor.AddressLine2 is empty"));
    // Three usage errors: an unknown preset, a property path that does not exist, and no preset
    // name at all.
    EXPECT_EQ(runTool(VD_BARCODE_TOOL, {"preset", "nope"}).code, 2);
    EXPECT_EQ(runTool(VD_BARCODE_TOOL, {"preset", "swiss", "--set", "No.Such=1"}).code, 2);
    EXPECT_EQ(runTool(VD_BARCODE_TOOL, {"preset"}).code, 2);
}
#endif
