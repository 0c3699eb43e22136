// The command-line tools as a user runs them: vd-barcode encodes and draws,
// vd-zxdecode reads the picture back.
#include "common/TestSupport.h"
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(VD_BARCODE_TOOL) && defined(VD_ZXDECODE_TOOL)
namespace {

// Starts the two command-line programs as child processes and compares their exit codes, standard
// output and error text with fixed expectations. The tests go through run or its shorthand
// barcode, apart from one loop that handles its own process. For decoding, vd-barcode writes a PNG
// into a temporary directory and vd-zxdecode then reads that file, so encoding and drawing are
// judged by a separate reader. In these tests exit code 0 means success, 1 a text or setting the
// symbology refuses, and 2 a wrong command line. The tests are compiled when the paths of both
// tools are defined.
struct ToolRun {
    // Stays -1 when the program did not start or did not finish in time, which matches none of the
    // codes the tests expect.
    int code = -1;
    QString out, err; // err: the last line of standard error
    QString allErr;
};

// Blocks until the program ends or the deadline passes. On failure it returns the untouched
// ToolRun, with code -1 and empty texts, and the QProcess destructor kills a program that is still
// running.
ToolRun run(const char *tool, const QStringList &args)
{
    QProcess p;
    // The arguments go to the program as a list without a shell, so spaces and brackets in barcode
    // texts need no quoting.
    p.start(QString::fromUtf8(tool), args);
    ToolRun r;
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    // The last line: Qt may warn about its environment first.
    r.allErr = QString::fromUtf8(p.readAllStandardError());
    // Skipping empty parts drops the piece after the final line break; otherwise the last line of
    // "a\nb\n" would be empty instead of b.
    const QStringList lines = r.allErr.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Calling last on an empty list is not allowed, and a successful run may print no errors.
    r.err = lines.isEmpty() ? QString() : lines.last();
    return r;
}

ToolRun barcode(const QStringList &args) { return run(VD_BARCODE_TOOL, args); }

} // namespace

TEST(BarcodeTool, LinearPrintsTokensTextAndModules)
{
    struct Case {
        QStringList args;
        // In AB12345 the letters need set B, 1234 is packed as pairs in set C and the odd 5
        // returns to B. The interleaved check digit for 12345 comes from 3+2+9+4+15 = 33, which
        // needs 7 to reach 40. EAN-13 pads 1 to twelve digits first; its weight of 3 then gives
        // check digit 7. Pharmacode 3 is two narrow bars, the two 5s around one space.
        const char *out;
    } cases[] = {
        {{"linear", "--type", "bcCode128", "--text", "AB12345", "--tokens"}, "&B;AB&C;1234&B;5\n"},
        {{"linear", "--type", "bcCode128", "--text", "123456", "--tokens"}, "&C;123456\n"},
        {{"linear", "--type", "bcCode_2_5_interleaved", "--text", "12345", "--checksum"}, "123457\n"},
        {{"linear", "--type", "bcCodeEAN13", "--text", "590123412345", "--checksum"}, "5901234123457\n"},
        {{"linear", "--type", "bcCodeEAN13", "--text", "1", "--checksum", "--ratio", "1.5"}, "0000000000017\n"},
        {{"linear", "--type", "bcPharmacode", "--text", "3", "--modules"}, "515\n"},
    };
    for (const auto &c : cases) {
        const ToolRun r = barcode(c.args);
        EXPECT_EQ(r.code, 0) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromLatin1(c.out)) << c.args.join(' ').toStdString();
    }
}

TEST(BarcodeTool, BadInputGivesTheMessageAndExitCode)
{
    // 0 lies just below the accepted range. The type is known and the command line well formed, so
    // the exit code is 1 rather than 2.
    const ToolRun bad = barcode({"linear", "--type", "bcPharmacode", "--text", "0"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err.trimmed(), QStringLiteral("vd-barcode: Only integer value from 1 to 131 070 is allowed."));
    EXPECT_EQ(barcode({"linear", "--type", "bcNoSuchType", "--text", "1"}).code, 2);
    // Type and text are fine here; asking for tokens with Code 39 is what gets refused, as a usage
    // error.
    EXPECT_EQ(barcode({"linear", "--type", "bcCode39", "--text", "AB", "--tokens"}).code, 2);
    // A number written with a comma, or no number, is refused by name, never read as 0.
    const struct {
        const char *option, *value, *says;
    } numbers[] = {
        {"--ratio", "2,5", "--ratio takes a number with a point from 1 to 10, not 2,5"},
        {"--rotation", "ninety", "--rotation takes a number with a point from -360 to 360, not ninety"},
        {"--module", "2.5", "--module takes a whole number from 1 to 100, not 2.5"},
        {"--height", "0", "--height takes a whole number from 1 to 10000, not 0"},
    };
    for (const auto &n : numbers) {
        // Type and text are valid, so the number is the one thing to refuse. Writing to /dev/null
        // leaves no picture behind should the tool accept it.
        const ToolRun r = barcode({"linear", "--type", "bcCode39", "--text", "AB", n.option, n.value, "--png",
                                   "/dev/null"});
        EXPECT_EQ(r.code, 2) << n.option;
        // The complaint comes first and further text may follow, so the start of the whole error
        // output is tested instead of the last line. The line break in the comparison makes sure
        // the message ends there.
        EXPECT_TRUE(r.allErr.startsWith(QStringLiteral("vd-barcode: ") + QString::fromUtf8(n.says) + u'\n'))
            << r.allErr.toStdString();
    }
}

TEST(BarcodeTool, TypesByTheNamesUsersKnow)
{
    // The symbology's own name, in any letter case, draws what the template's value name draws.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *command, *type, *text, *decoded;
    } cases[] = {
        {"linear", "EAN13", "400638133391", "4006381333917"}, {"linear", "ean-13", "400638133391", "4006381333917"},
        {"linear", "Code128", "AB12345", "AB12345"},          {"linear", "bcCode128", "AB12345", "AB12345"},
        {"2d", "QR", "by name", "by name"},                    {"2d", "QRCode", "by name", "by name"},
        {"2d", "DataMatrix", "by name", "by name"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A new file name for each case keeps a failed write from being hidden by the picture of
        // an earlier case.
        const QString file = dir.filePath(QStringLiteral("t%1.png").arg(n++));
        QStringList args{c.command, "--type", c.type, "--text", c.text, "--png", file, "--module", "3"};
        // EAN-13 needs this for its thirteenth digit: 400638133391 is read back as 4006381333917.
        // Code 128 reads back as plain AB12345, since its check character is not part of the text.
        if (QByteArray(c.command) == "linear")
            args << "--checksum";
        const ToolRun made = barcode(args);
        ASSERT_EQ(made.code, 0) << c.type << ": " << made.err.toStdString();
        const ToolRun read = run(VD_ZXDECODE_TOOL, {file});
        EXPECT_EQ(read.out, QString::fromUtf8(c.decoded) + QLatin1Char('\n')) << c.type;
    }
    // A bad name lists the names there are; a 2D name given to linear says where it belongs.
    const struct {
        QStringList args;
        const char *message;
    } bad[] = {
        {{"linear", "--type", "EAN14", "--text", "1"}, "vd-barcode: unknown linear type EAN14; one of: Code_2_5_interleaved"},
        {{"linear", "--type", "QR", "--text", "1"}, "vd-barcode: QR is a 2D symbology: vd-barcode 2d --type QR"},
        {{"2d", "--type", "Code128", "--text", "1"}, "vd-barcode: Code128 is a linear symbology"},
        {{"2d", "--type", "QRX", "--text", "1"}, "vd-barcode: unknown 2D type QRX; one of: PDF417, DataMatrix, QR, Aztec"},
    };
    for (const auto &c : bad) {
        QProcess p;
        p.start(QString::fromUtf8(VD_BARCODE_TOOL), c.args);
        ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
        EXPECT_EQ(p.exitCode(), 2) << c.message;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The expected text is just the beginning, because for an unknown type the list of names
        // goes on after it.
        EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.message))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("usage: vd-barcode"))) << err.toStdString();
    }
    EXPECT_TRUE(barcode({"linear", "--type", "EAN14", "--text", "1"}).err.size() > 0);
}

TEST(BarcodeTool, PicturesDecodeThroughTheDecodingTool)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QStringList args;
        // What is read back can differ from what was passed in: the GS1 Data Matrix returns
        // 0198898765432106 without the brackets, while the expanded DataBar cases return them. The
        // Cyrillic text is stored in code page 1251 and must come back as the same Unicode text.
        const char *decoded;
    } cases[] = {
        {{"linear", "--type", "bcCode128", "--text", "AB12345", "--module", "2"}, "AB12345"},
        {{"linear", "--type", "bcCode39", "--text", "CODE39", "--module", "3", "--rotation", "90"}, "CODE39"},
        {{"2d", "--type", "bcCodeQR", "--text", "Vendari 2D", "--module", "3"}, "Vendari 2D"},
        {{"2d", "--type", "bcCodeAztec", "--text", "Aztec 2D", "--module", "2"}, "Aztec 2D"},
        {{"2d", "--type", "bcCodeAztec", "--text", "Turned", "--set", "Rotation=90", "--module", "3"}, "Turned"},
        {{"2d", "--type", "bcCodeMaxiCode", "--text", "MAXICODE 123456789", "--set", "BarProperties.Mode=5", "--module",
          "2"},
         "MAXICODE 123456789"},
        {{"2d", "--type", "bcGS1DatabarE", "--text", "(01)98898765432106(3103)032767", "--module", "2"},
         "(01)98898765432106(3103)032767"},
        {{"2d", "--type", "bcGS1DatabarES", "--text", "(01)98898765432106(3103)032768(10)ABC12", "--set",
          "BarProperties.Columns=1", "--module", "3"},
         "(01)98898765432106(3103)032768(10)ABC12"},
        {{"2d", "--type", "bcCodeQR", "--text", "\u041f\u0440\u0438\u0432\u0435\u0442", "--set",
          "BarProperties.CodePage=1251", "--module", "2"},
         "\u041f\u0440\u0438\u0432\u0435\u0442"},
        {{"2d", "--type", "bcCodePDF417", "--text", "Vendari PDF417 1234567890123", "--module", "2"},
         "Vendari PDF417 1234567890123"},
        {{"2d", "--type", "bcCodeDataMatrix", "--text", "(01)98898765432106", "--set", "BarProperties.GS1Rule=True",
          "--set", "BarProperties.Encoding=Edifact", "--module", "3"},
         "0198898765432106"},
    };
    int n = 0;
    // Taken by value because the output file is appended to the arguments of the case.
    for (auto c : cases) {
        const QString file = dir.filePath(QStringLiteral("s%1.png").arg(n++));
        c.args << QStringLiteral("--png") << file;
        const ToolRun made = barcode(c.args);
        ASSERT_EQ(made.code, 0) << c.args.join(' ').toStdString() << ": " << made.err.toStdString();
        // zxing-cpp 1.4 reads stacked DataBar through ReadBarcode only.
        const ToolRun read = run(VD_ZXDECODE_TOOL, {file, "--single"});
        EXPECT_EQ(read.code, 0) << read.err.toStdString();
        EXPECT_EQ(read.out, QString::fromUtf8(c.decoded) + QLatin1Char('\n')) << c.args.join(' ').toStdString();
    }
}

TEST(BarcodeTool, RasterAndBadSettingsOfTheNewTypes)
{
    const ToolRun maxi = barcode({"2d", "--type", "bcCodeMaxiCode", "--text", "12345678", "--matrix"});
    ASSERT_EQ(maxi.code, 0) << maxi.err.toStdString();
    const QStringList rows = maxi.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // MaxiCode has 33 rows of hexagons, so these 182 lines are rows of a finer raster and not one
    // line per row of modules.
    ASSERT_EQ(rows.size(), 182);
    // A raster of the right height made up of zeros alone would pass the row count, so one set
    // cell is asked for as well.
    EXPECT_TRUE(maxi.out.contains(QLatin1Char('1')));
    // MaxiCode modes end at 6. The setting is well formed but its value cannot be used, hence exit
    // code 1.
    const ToolRun mode = barcode({"2d", "--type", "bcCodeMaxiCode", "--text", "x", "--set", "BarProperties.Mode=7"});
    EXPECT_EQ(mode.code, 1);
    EXPECT_EQ(mode.err, QStringLiteral("vd-barcode: Invalid MaxiCode mode: 7"));
    // The largest Aztec symbol holds under 2000 bytes, so 4000 characters cannot fit in whichever
    // way they are encoded.
    const ToolRun big = barcode({"2d", "--type", "bcCodeAztec", "--text", QString(4000, u'\u00e9')});
    EXPECT_EQ(big.code, 1);
    EXPECT_EQ(big.err, QStringLiteral("vd-barcode: Data too large for an Aztec code"));
    const ToolRun columns = barcode({"2d", "--type", "bcGS1DatabarES", "--text", "(10)A", "--set",
                                     "BarProperties.Columns=0"});
    EXPECT_EQ(columns.code, 1);
    EXPECT_EQ(columns.err, QStringLiteral("vd-barcode: Columns must be from 1 to 10"));
}

TEST(BarcodeTool, QRMatrixPrintsOneRowPerLine)
{
    const ToolRun r = barcode({"2d", "--type", "bcCodeQR", "--text", "12345678", "--matrix"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Eight digits fit the smallest QR version, which is 21 by 21 modules; the exact size also
    // shows that no quiet zone is printed.
    ASSERT_EQ(rows.size(), 21);
    for (const QString &row : rows)
        EXPECT_EQ(row.size(), 21);
}
#endif
