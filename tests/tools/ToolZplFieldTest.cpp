// Field data past what a printer keeps of one ZPL field, on both roads of
// vd-zpl (straight from the rows, and through the report engine): a text
// goes as what its box shows, within the field; a barcode whose data does not
// fit the field, or its symbology, is refused by name and the old output
// stays. Both roads write the same bytes.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/TestSupport.h"
#include "common/ZplRender.h"
#include "common/ZxingDecode.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

// Put in the output file before each run of the two comparing tests. A refused run must leave
// exactly these bytes, so an output emptied, removed or half written before the refusal shows as a
// difference.
const QByteArray kEarlierLabels = "^XA^FDthe labels of an earlier run^FS^XZ";

// The serial sample and its twin that the engine takes (a script that does
// nothing keeps a template off the quick road).
QByteArray engineTwin(QByteArray templ)
{
    const QByteArray script = "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"";
    // replace() changes nothing when the text is absent. The twin would then equal the quick
    // template, and comparing the roads would compare one road with itself.
    EXPECT_TRUE(templ.contains(script));
    // Two spaces on the blank line are the whole change: the script still does nothing, but its
    // text is no longer the sample's.
    return templ.replace(script, "ScriptText.Text=\"begin&#13;&#10;  &#13;&#10;end.\"");
}

// n copies of one character, as SQLite makes them.
QString repeated(int n, char c)
{
    // hex() writes two '0' digits for each zero byte, so n / 2 bytes give the even part and an odd
    // n gets one more character. For 3073, zeroblob(1536) gives 3072 zeros, each replaced, and the
    // last character is joined on. The character stands inside SQL quotes, so c must not be a
    // single quote.
    return QStringLiteral("replace(hex(zeroblob(%1)), '0', '%2')").arg(n / 2).arg(QLatin1Char(c))
           + (n % 2 ? QStringLiteral(" || '%1'").arg(QLatin1Char(c)) : QString());
}

// The one row of the serial sample's data set.
QString serialRow(const QString &seria, const QString &nr, const QString &description)
{
    // The arguments are SQL expressions, not plain values, so a literal must bring its own quotes.
    // One arg() call fills all three places at once, in the order description, seria, nr, so a
    // percent sign in one value is not taken for a place to fill.
    return QStringLiteral("vdxDBDataset3=SELECT 1 AS DetailID, %1 AS Description, 1 AS Quantity, %2 AS Seria, "
                          "%3 AS Nr")
        .arg(description, seria, nr);
}

QList<QByteArray> fieldData(const QByteArray &zpl)
{
    QList<QByteArray> fields;
    // The match is lazy, so each field ends at its own ^FS, and the dot also matches line breaks
    // that stand in the data.
    static const QRegularExpression field(QStringLiteral("\\^FD(.*?)\\^FS"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 maps each byte to one character and back, so the size of a captured field is its
    // count of bytes in the file, with escapes counted as written.
    for (auto it = field.globalMatch(QString::fromLatin1(zpl)); it.hasNext();)
        fields << it.next().captured(1).toLatin1();
    return fields;
}

} // namespace

TEST(ToolZplField, BothRoadsKeepToOneFieldAndRefuseBarcodesByName)
{
    vdtest::TempDir dir;
    const QString quick = dir.file(QStringLiteral("serial.vd3")), engine = dir.file(QStringLiteral("engine.vd3"));
    const QByteArray templ = vdtest::readFile(sample(QStringLiteral("serial-label.vd3")));
    ASSERT_TRUE(vdtest::writeFile(quick, templ));
    ASSERT_TRUE(vdtest::writeFile(engine, engineTwin(templ)));
    const QString plain = QStringLiteral("'Ceiling rose'");
    // The digit cases stand on both sides of the limit: 3072 bytes pass and 3073 are refused. The
    // 200,000 digits are refused even when drawn as a bitmap. The QR case has 3000 characters,
    // fewer than the field's limit, so there it is the symbology that refuses. Messages are
    // matched as part of the error text, so the QR one can stop before the level.
    const struct {
        const char *what;
        QString seria, nr, description;
        bool bitmap;
        int rc;
        QString message; // the refusal, on both roads
    } cases[] = {
        {"a 10,000-character series", repeated(10000, 'X'), QStringLiteral("'007'"), plain, false, 0, QString()},
        {"a Code 128 of 3,072 digits", QStringLiteral("'CERT'"), repeated(3072, '1'), plain, false, 0, QString()},
        {"a Code 128 of 3,073 digits", QStringLiteral("'CERT'"), repeated(3073, '1'), plain, false, 1,
         QStringLiteral("Code128: its barcode data of 3073 bytes does not fit one ZPL field (3072 bytes at most)")},
        {"a Code 128 of 5,000 digits", QStringLiteral("'CERT'"), repeated(5000, '1'), plain, false, 1,
         QStringLiteral("Code128: its barcode data of 5000 bytes does not fit one ZPL field (3072 bytes at most)")},
        {"a Code 128 of 200,000 digits drawn", QStringLiteral("'CERT'"), repeated(200000, '1'), plain, true, 1,
         QStringLiteral("Code128: its barcode data of 200000 bytes does not fit one ZPL field (3072 bytes at most)")},
        {"a QR code its symbology cannot hold", QStringLiteral("'CERT'"), QStringLiteral("'007'"),
         repeated(3000, 'x'), false, 1, QStringLiteral("QR: Data too long for a QR Code at error correction level")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args{QStringLiteral("--db"), sampleDatabase(), QStringLiteral("--dataset"),
                         serialRow(c.seria, c.nr, c.description)};
        // Without --vector the labels are printed as a bitmap; the data limit is expected to hold
        // there too.
        if (!c.bitmap)
            args << QStringLiteral("--vector");
        QByteArray written[2];
        for (const bool direct : {true, false}) {
            SCOPED_TRACE(direct ? "quick road" : "engine road");
            const QString out = dir.file(direct ? QStringLiteral("quick.zpl") : QStringLiteral("engine.zpl"));
            ASSERT_TRUE(vdtest::writeFile(out, kEarlierLabels));
            const ToolRun r = runTool(QStringLiteral("vd-zpl"),
                                      QStringList{direct ? quick : engine} + args + QStringList{QStringLiteral("-o"), out});
            EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
            // The road is said of labels written; a refusal says only its cause.
            EXPECT_EQ(r.err.contains(QLatin1String("labels went through the report engine")), c.rc == 0 && !direct)
                << r.err.toStdString();
            // Slot 0 is the quick road and slot 1 the engine road, whatever order the loop runs
            // them in.
            written[direct ? 0 : 1] = vdtest::readFile(out);
            if (c.rc != 0) {
                EXPECT_TRUE(r.err.startsWith(QStringLiteral("vd-zpl: export failed: ")) && r.err.contains(c.message))
                    << r.err.toStdString();
                EXPECT_EQ(written[direct ? 0 : 1], kEarlierLabels);
                // After a refusal the file still holds the earlier labels, so there are no new
                // fields to measure.
                continue;
            }
            for (const QByteArray &field : fieldData(written[direct ? 0 : 1]))
                EXPECT_LE(field.size(), 3072) << field.left(40).toStdString();
        }
        // Compared only after both roads have run. In a refused case both slots hold the earlier
        // labels, already checked above.
        if (c.rc == 0) {
            EXPECT_EQ(written[0], written[1]);
        }
    }
}

// A template of the serial sample's with other symbologies in the places of
// its Code 128 and its QR code.
QByteArray withSymbologies(QByteArray templ, const char *linear, const char *twoD)
{
    // Only the BarType values change; the barcodes keep their object names. That is why a refused
    // EAN-13 is still reported as Code128, and a refused Data Matrix or PDF417 as QR.
    return templ.replace("BarType=\"bcCode128\"", QByteArray("BarType=\"") + linear + '"')
        .replace("BarType=\"bcCodeQR\"", QByteArray("BarType=\"") + twoD + '"');
}

// n copies of SQLite's char(code), for characters a quoted literal cannot hold.
QString repeatedCode(int n, int code)
{
    // Each zero byte becomes the pair '00', and each pair becomes one character, so n needs no
    // halving here: 3000 bytes give 6000 zeros and then 3000 characters.
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', char(%2))").arg(n).arg(code);
}

namespace {

struct FieldCapCase {
    const char *what;
    const char *linear, *twoD; // the symbologies of the sample's two barcodes
    QString seria, nr, description;
    // False for the PDF417 case: its template goes through the engine even without the changed
    // script.
    bool quick;       // the template takes the quick road
    // When true, the case runs with --vector alone. The linear barcode cases have false and must
    // be refused in both modes.
    bool vectorOnly;  // a text or a 2D symbol: drawn into the bitmap otherwise
    int rc;
    QString message;  // the refusal, on both roads
    // Set just where the series fits whole, to prove that nothing was cut; otherwise the test
    // expects a field shortened to the box.
    QByteArray seriaField; // when not empty: the series' whole field as written
};

// The table is built on the first call, so it is ready whether the suite's registration, its
// naming or a test asks first. The references handed out stay valid, as the vector is never
// changed afterwards.
const std::vector<FieldCapCase> &fieldCapCases()
{
    static const std::vector<FieldCapCase> cases = [] {
        const QString plain = QStringLiteral("'Ceiling rose'");
        const QString carets1024 = repeated(1024, '^');
        // A caret is written as the three bytes _5E, so 1024 carets fill the field exactly (3072)
        // and 1025 come to 3075. A text past that is shortened and still printed, while a barcode
        // is refused, since cutting would change its data. The QR message counts 3078, three bytes
        // more than the escaped carets alone. The empty cases check that a barcode without data is
        // refused by name as well.
        return std::vector<FieldCapCase>{
            {"1,024 carets: 3,072 bytes once escaped, whole", "bcCode128", "bcCodeQR", carets1024, "'007'", plain, true,
             true, 0, QString(), QByteArray("_5E").repeated(1024)},
            {"1,025 carets: past the field once escaped, cut to the box", "bcCode128", "bcCodeQR", repeated(1025, '^'),
             "'007'", plain, true, true, 0, QString(), QByteArray()},
            {"3,000 carets", "bcCode128", "bcCodeQR", repeated(3000, '^'), "'007'", plain, true, true, 0, QString(),
             QByteArray()},
            {"3,000 tildes", "bcCode128", "bcCodeQR", repeated(3000, '~'), "'007'", plain, true, true, 0, QString(),
             QByteArray()},
            {"3,000 backslashes", "bcCode128", "bcCodeQR", repeated(3000, '\\'), "'007'", plain, true, true, 0,
             QString(), QByteArray()},
            {"3,000 control characters", "bcCode128", "bcCodeQR", repeatedCode(3000, 1), "'007'", plain, true, true, 0,
             QString(), QByteArray()},
            {"a Code 128 of 1,025 carets", "bcCode128", "bcCodeQR", "'CERT'", repeated(1025, '^'), plain, true, false,
             1,
             QStringLiteral("Code128: its barcode data of 3075 bytes does not fit one ZPL field (3072 bytes at most)"),
             QByteArray()},
            {"a QR code of 1,025 carets", "bcCode128", "bcCodeQR", "'CERT'", "'007'", repeated(1025, '^'), true, true,
             1,
             QStringLiteral("QR: its barcode data of 3078 bytes does not fit one ZPL field (3072 bytes at most)"),
             QByteArray()},
            {"a Data Matrix of 1,025 carets", "bcCode128", "bcCodeDataMatrix", "'CERT'", "'007'", repeated(1025, '^'),
             true, true, 1,
             QStringLiteral("QR: its barcode data of 3075 bytes does not fit one ZPL field (3072 bytes at most)"),
             QByteArray()},
            {"a PDF417 of 1,025 carets", "bcCode128", "bcCodePDF417", "'CERT'", "'007'", repeated(1025, '^'), false,
             true, 1,
             QStringLiteral("QR: its barcode data of 3075 bytes does not fit one ZPL field (3072 bytes at most)"),
             QByteArray()},
            {"an empty EAN-13", "bcCodeEAN13", "bcCodeQR", "'CERT'", "''", plain, true, false, 1,
             QStringLiteral("Code128: its barcode data is empty"), QByteArray()},
            {"an empty Code 39", "bcCode39", "bcCodeQR", "'CERT'", "''", plain, true, false, 1,
             QStringLiteral("Code128: its barcode data is empty"), QByteArray()},
            {"an empty QR code", "bcCode128", "bcCodeQR", "'CERT'", "'007'", "''", true, true, 1,
             QStringLiteral("QR: its barcode data is empty"), QByteArray()},
            {"an empty Data Matrix", "bcCode128", "bcCodeDataMatrix", "'CERT'", "'007'", "''", true, true, 1,
             QStringLiteral("QR: its barcode data is empty"), QByteArray()},
        };
    }();
    return cases;
}

} // namespace

// The written field the printer reads: escaped bytes count as written. A
// test case per field.
class ToolZplFieldCap : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Fields, ToolZplFieldCap, ::testing::Range(0, int(fieldCapCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // The descriptions hold spaces and commas, which GoogleTest does not
                             // accept in a test name, so they go through caseName first.
                             return vdtest::caseName(QString::fromLatin1(fieldCapCases()[size_t(info.param)].what));
                         });

TEST_P(ToolZplFieldCap, TheFieldCapCountsTheBytesAsWritten)
{
    vdtest::TempDir dir;
    const QByteArray serial = vdtest::readFile(sample(QStringLiteral("serial-label.vd3")));
    const FieldCapCase &c = fieldCapCases()[size_t(GetParam())];
    const QString quick = dir.file(QStringLiteral("quick.vd3")), engine = dir.file(QStringLiteral("engine.vd3"));
    // The symbologies are replaced before the twin is made, so the quick and engine templates
    // differ in nothing but the script.
    const QByteArray templ = withSymbologies(serial, c.linear, c.twoD);
    ASSERT_TRUE(vdtest::writeFile(quick, templ));
    ASSERT_TRUE(vdtest::writeFile(engine, engineTwin(templ)));
    for (const bool vector : {true, false}) {
        if (!vector && c.vectorOnly)
            continue;
        SCOPED_TRACE(vector ? "commands" : "bitmap");
        QStringList args{QStringLiteral("--db"), sampleDatabase(), QStringLiteral("--dataset"),
                         serialRow(c.seria, c.nr, c.description)};
        if (vector)
            args << QStringLiteral("--vector");
        QByteArray written[2];
        for (const bool direct : {true, false}) {
            SCOPED_TRACE(direct ? "quick road" : "engine road");
            const QString out = dir.file(direct ? QStringLiteral("quick.zpl") : QStringLiteral("engine.zpl"));
            ASSERT_TRUE(vdtest::writeFile(out, kEarlierLabels));
            const ToolRun r = runTool(QStringLiteral("vd-zpl"), QStringList{direct ? quick : engine} + args
                                                                     + QStringList{QStringLiteral("-o"), out});
            EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
            // The engine notice is expected only with written labels, and then for the twin or for
            // a template that cannot take the quick road. A refusal must not carry it on either
            // road.
            EXPECT_EQ(r.err.contains(QLatin1String("labels went through the report engine")),
                      c.rc == 0 && !(direct && c.quick))
                << r.err.toStdString();
            QByteArray &zpl = written[direct ? 0 : 1];
            zpl = vdtest::readFile(out);
            if (c.rc != 0) {
                EXPECT_TRUE(r.err.startsWith(QStringLiteral("vd-zpl: export failed: ")) && r.err.contains(c.message))
                    << r.err.toStdString();
                // Byte for byte the earlier labels: the refusal must come before the output file
                // is touched.
                EXPECT_EQ(zpl, kEarlierLabels);
                continue;
            }
            qsizetype largest = 0;
            for (const QByteArray &field : fieldData(zpl))
                largest = std::max(largest, field.size());
            // Checked for all fields of the label, not just the series, and on the escaped bytes:
            // 1024 carets reach exactly 3072.
            EXPECT_LE(largest, 3072);
            const QList<QByteArray> fields = fieldData(zpl);
            // The series is read as the second field below, so a label with fewer fields must stop
            // the test here.
            ASSERT_GE(fields.size(), 2);
            // With 1024 carets the field must be 1024 times _5E. With 1025 the cut goes down to
            // what the box shows, far below the limit, and not merely to the last 3072 bytes that
            // would fit.
            if (!c.seriaField.isEmpty())
                EXPECT_EQ(fields[1], c.seriaField);
            else
                EXPECT_LT(fields[1].size(), 100) << "the series, cut to its box";
        }
        // Each mode is compared on its own, since written is made anew for commands and for
        // bitmap.
        if (c.rc == 0)
            EXPECT_EQ(written[0], written[1]);
    }
}

// The cut label is one a printer reads: its series is what the box shows, and
// zpl-renderer-js draws barcodes that zxing-cpp reads back.
TEST(ToolZplField, ALongSeriesPrintsAsItsBoxShowsIt)
{
    vdtest::TempDir dir;
    const QString out = dir.file(QStringLiteral("serial.zpl"));
    const ToolRun r = runTool(QStringLiteral("vd-zpl"),
                              {sample(QStringLiteral("serial-label.vd3")), QStringLiteral("--db"), sampleDatabase(),
                               QStringLiteral("--dataset"),
                               serialRow(repeated(10000, 'X'), QStringLiteral("'007'"), QStringLiteral("'Ceiling rose'")),
                               QStringLiteral("--vector"), QStringLiteral("-o"), out});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QByteArray zpl = vdtest::readFile(out);
    const QList<QByteArray> fields = fieldData(zpl);
    // The exact count guards the index below and shows that the long series was neither split into
    // more fields nor dropped.
    ASSERT_EQ(fields.size(), 7) << zpl.toStdString();
    // Seria's box holds one line of a few letters.
    const QByteArray seria = fields[1];
    EXPECT_FALSE(seria.isEmpty());
    // The bound is loose on purpose of the check: how many letters fit depends on the box and
    // font, but 20 or more of the 10,000 would mean the text was not cut to the box.
    EXPECT_LT(seria.size(), 20) << seria.toStdString();
    // What is left must be a plain run of the series' own letter, with no mark or foreign byte
    // added by the cut.
    EXPECT_EQ(seria, QByteArray(seria.size(), 'X'));
    const vdtest::ZplRenderResult drawn = vdtest::RenderZpl(zpl, 50, 30, 8);
    // A skipped rendering fails the test here as an error does, so the barcodes are never passed
    // over unread.
    ASSERT_TRUE(drawn.skip.isEmpty()) << drawn.skip.toStdString();
    ASSERT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
    ASSERT_EQ(drawn.labels.size(), 1);
    QStringList read;
    for (const ZxingResult &z : ZxingDecode(drawn.labels.first()))
        read << z.format + QLatin1Char(' ') + z.text;
    // Sorting makes the comparison independent of the order in which the decoder finds the
    // symbols.
    read.sort();
    // The Code 128 carries Nr with its leading zeros, and the QR code carries Description; both
    // must survive beside the shortened series.
    EXPECT_EQ(read, (QStringList{"Code128 007", "QRCode Ceiling rose"}));
}
