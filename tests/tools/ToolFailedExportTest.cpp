// A PDF export that fails, at whatever stage (a picture that cannot be
// drawn, a font that cannot be read, a signature that cannot be made, a
// write the disk refuses), names its cause, exits 1 and leaves the PDF an
// earlier run wrote as it was, byte for byte, with nothing beside it. A
// failed picture once came after the pages were written, and the loop
// finished the file over the old one all the same. A PDF that is written
// is a success: exit 0, its warnings said. The tools that draw
// a metafile picture (vd-render) or replay one (vd-emf2pdf) refuse the same
// damage by name instead of aborting or passing it over.
#include "StoredPicture.h"
#include "ToolRun.h"
#include "common/EmfBuilder.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <functional>

using namespace toolstest;

// Named: the tests of this folder are compiled together.
namespace failedexport {

QString templateFile() { return vdtest::dataPath(QStringLiteral("tools/every-kind.vd3")); }

// A metafile with one polyline; `count` points claimed where the record holds two.
QByteArray polylineMetafile(qint32 count)
{
    EmfBuilder b(100, 100);
    b.add(emf::EMR_POLYLINE16, {0, 0, 40, 40, count, 0x00050005, 0x00280028});
    return b.bytes();
}

// The every-kind template with a metafile in place of its PNG picture.
QByteArray templateWithMetafile(const QByteArray &emf)
{
    const StoredPicture picture(templateFile(), "Picture1");
    return picture.found() ? picture.with(StoredPicture::kind("TMetafile"), emf) : QByteArray();
}

// The every-kind template with its picture drawn as a raster in the PDF
// rather than replayed as vectors.
QByteArray drawnAsRaster(QByteArray templ)
{
    return templ.replace("<TvdxPictureView Name=\"Picture1\"",
                         "<TvdxPictureView Name=\"Picture1\" AllowVectorExport=\"False\"");
}

// A small JPEG as Qt's own writer makes it.
QByteArray jpegFile()
{
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return b.data();
}

// The prepared report with the hexadecimal picture bytes of its picture
// cache replaced by Damage of them.
QByteArray withCachedPicture(QByteArray prepared, const std::function<QByteArray(QByteArray)> &damage)
{
    const QByteArray mark = "<picturecache><item stream=\"";
    const qsizetype from = prepared.indexOf(mark) + mark.size();
    const qsizetype to = prepared.indexOf('"', from);
    if (from < mark.size() || to < 0)
        return {};
    const QByteArray bytes = damage(QByteArray::fromHex(prepared.mid(from, to - from)));
    return prepared.replace(from, to - from, bytes.toHex().toUpper());
}

// Runs a program of the system (a PDF checker); rc -1 when it is missing.
ToolRun runProgram(const QString &program, const QStringList &args)
{
    ToolRun r;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return r;
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return r;
    r.rc = p.exitCode();
    r.out = p.readAllStandardOutput() + p.readAllStandardError();
    return r;
}

// An environment whose fontconfig knows the family "Vendari Broken", whose
// file is empty by the time a tool reads it: the cache made while the file
// was whole still lists it. Empty when fontconfig's tools are missing.
QProcessEnvironment brokenFontEnvironment(const vdtest::TempDir &dir)
{
    const QString fcCache = QStandardPaths::findExecutable(QStringLiteral("fc-cache"));
    const QString fcMatch = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    if (fcCache.isEmpty() || fcMatch.isEmpty())
        return {};
    QProcess match;
    match.start(fcMatch, {"-f", "%{file}", "DejaVu Sans:style=Book"});
    match.waitForFinished();
    const QString fonts = dir.file(QStringLiteral("fonts")), font = fonts + QStringLiteral("/Broken.ttf");
    if (!QDir().mkpath(fonts) || !QFile::copy(QString::fromLocal8Bit(match.readAllStandardOutput()), font))
        return {};
    const QString config = dir.file(QStringLiteral("fonts.conf"));
    vdtest::writeFile(config, QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                             "  <cachedir>%1</cachedir>\n  <dir>%2</dir>\n"
                                             "  <match target=\"scan\"><test name=\"file\"><string>%3</string></test>"
                                             "<edit name=\"family\" mode=\"assign_replace\"><string>Vendari Broken</string>"
                                             "</edit></match>\n"
                                             "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n")
                                  .arg(dir.file(QStringLiteral("font-cache")), fonts, font)
                                  .toUtf8());
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    QProcess cache;
    cache.setProcessEnvironment(env);
    cache.start(fcCache, {fonts});
    if (!cache.waitForFinished(60000) || cache.exitCode() != 0)
        return {};
    QFile(font).resize(0);
    return env;
}

// A PKCS#12 file (password "pw") of a self-signed certificate that openssl
// makes with these key and extension arguments; empty when openssl is missing.
QString opensslCertificate(const vdtest::TempDir &dir, const QString &name, const QStringList &keyArgs)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    const QString key = dir.file(name + QStringLiteral(".key")), cert = dir.file(name + QStringLiteral(".crt"));
    const QString p12 = dir.file(name + QStringLiteral(".p12"));
    for (const QStringList &args :
         {QStringList{"req", "-x509", "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=Vendari", "-days", "2"} +
              keyArgs,
          QStringList{"pkcs12", "-export", "-in", cert, "-inkey", key, "-out", p12, "-passout", "pass:pw"}}) {
        QProcess p;
        p.start(openssl, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
    }
    return p12;
}

// One whose key is no RSA key (P-256): it cannot sign.
QString ecCertificate(const vdtest::TempDir &dir)
{
    return opensslCertificate(dir, QStringLiteral("ec"), {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"});
}

// One whose key usage does not allow signing: it signs, yet readers distrust it.
QString enciphermentCertificate(const vdtest::TempDir &dir)
{
    return opensslCertificate(dir, QStringLiteral("ku"),
                              {"-newkey", "rsa:2048", "-addext", "keyUsage=keyEncipherment"});
}

} // namespace failedexport

TEST(ToolFailedExport, EveryStageKeepsTheOldPdf)
{
    vdtest::TempDir dir;
    const QString out = dir.file(QStringLiteral("out/keep.pdf"));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("out"))));

    // A metafile picture whose point count runs past its record, in a
    // template (pages written as they are made) and in a prepared report
    // (pages written from the store).
    const QString brokenPicture = dir.file(QStringLiteral("broken-picture.vd3"));
    ASSERT_TRUE(vdtest::writeFile(brokenPicture, failedexport::templateWithMetafile(failedexport::polylineMetafile(1000))));
    const QString brokenPrepared = dir.file(QStringLiteral("broken-picture.vp3"));
    const ToolRun saved = runTool(QStringLiteral("vd-export"), {"--save", brokenPrepared, brokenPicture});
    ASSERT_EQ(saved.rc, 0) << saved.err.toStdString();
    // The same picture drawn as a raster: the view's drawing fails, not the replay.
    const QString brokenRaster = dir.file(QStringLiteral("broken-raster.vd3"));
    ASSERT_TRUE(vdtest::writeFile(brokenRaster, failedexport::drawnAsRaster(vdtest::readFile(brokenPicture))));
    // Pictures whose bytes are damaged in the template: a PNG and a JPEG cut
    // short, a metafile cut in a record.
    const StoredPicture stored(failedexport::templateFile(), "Picture1");
    ASSERT_TRUE(stored.found());
    const QByteArray jpeg = failedexport::jpegFile();
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    // Without its end record and the last point of its polyline.
    const QByteArray emf = failedexport::polylineMetafile(2), cutEmf = emf.left(emf.size() - 24);
    const QList<QPair<QString, QByteArray>> damagedPictures = {
        {QStringLiteral("cut-png.vd3"), stored.with(StoredPicture::png(), stored.pngFile().left(60))},
        {QStringLiteral("cut-jpeg.vd3"), stored.with(StoredPicture::kind("TJPEGImage"), jpeg.left(jpeg.size() / 2))},
        {QStringLiteral("cut-emf.vd3"), stored.with(StoredPicture::kind("TMetafile"), cutEmf)},
    };
    for (const auto &d : damagedPictures)
        ASSERT_TRUE(vdtest::writeFile(dir.file(d.first), d.second));
    // A prepared report whose stored PNG no longer reads, and one whose page
    // holds a value that cannot be read: found only while its pages are made.
    const QString goodPrepared = dir.file(QStringLiteral("good.vp3"));
    const ToolRun savedGood =
        runTool(QStringLiteral("vd-export"), {"--save", goodPrepared, failedexport::templateFile()});
    ASSERT_EQ(savedGood.rc, 0) << savedGood.err.toStdString();
    const QString damagedPng = dir.file(QStringLiteral("damaged-png.vp3"));
    const QByteArray withBadPng = failedexport::withCachedPicture(vdtest::readFile(goodPrepared), [](QByteArray png) {
        const qsizetype idat = png.indexOf("IDAT");
        if (idat > 0)
            png[idat + 6] = char(png[idat + 6] ^ 0x5a);
        return png;
    });
    ASSERT_FALSE(withBadPng.isEmpty());
    ASSERT_TRUE(vdtest::writeFile(damagedPng, withBadPng));
    const QString damagedValue = dir.file(QStringLiteral("damaged-value.vp3"));
    QByteArray withBadValue = vdtest::readFile(goodPrepared);
    ASSERT_TRUE(withBadValue.contains("<m1 "));
    ASSERT_TRUE(vdtest::writeFile(damagedValue, withBadValue.replace("<m1 ", "<m1 Left=\"1e999\" ")));
    // An invoice to attach.
    const QString xml = dir.file(QStringLiteral("invoice.xml"));
    ASSERT_TRUE(vdtest::writeFile(xml, "<?xml version=\"1.0\"?><Invoice/>"));

    // A text in a font whose file cannot be read.
    const QProcessEnvironment brokenFont = failedexport::brokenFontEnvironment(dir);
    ASSERT_FALSE(brokenFont.isEmpty()) << "fontconfig's fc-cache and fc-match are needed";
    const QString fontTemplate = dir.file(QStringLiteral("font.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        fontTemplate, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">"
                      "<TvdxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"50\" PaperSize=\"256\">"
                      "<TvdxReportTitle Name=\"Title1\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"60\">"
                      "<TvdxMemoView Name=\"Memo1\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"30\" "
                      "Font.Name=\"Vendari Broken\" Text=\"Hello\"/></TvdxReportTitle></TvdxReportPage></TvdxReport>\n"));
    // A signature whose certificate cannot sign.
    const QString ec = failedexport::ecCertificate(dir);
    ASSERT_FALSE(ec.isEmpty()) << "openssl is needed";
    const QString signatures = vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"));

    struct Stage {
        const char *what;
        QStringList args; // before the output's name is put in
        QStringList causes;
        QProcessEnvironment env = bareEnvironment();
        qint64 fileSizeLimit = 0;
    };
    const QString corrupt = QStringLiteral("Picture1 cannot be drawn: Metafile record 2 (type 87) at offset ");
    const QString notWritten = QStringLiteral("The PDF is not written: the errors listed came up while it was made");
    const QString leftOut = QStringLiteral(": Picture of Picture1 cannot be read and is left out: ");
    std::vector<Stage> stages = {
        {"a metafile picture with a corrupt record, streamed", {"--pdf", "OUT", brokenPicture}, {corrupt}},
        {"a metafile picture with a corrupt record, from a prepared report", {"--pdf", "OUT", brokenPrepared},
         {corrupt}},
        {"a metafile picture with a corrupt record, saved too",
         {"--save", dir.file(QStringLiteral("also.vp3")), "--pdf", "OUT", brokenPicture}, {corrupt}},
        {"a picture drawn as a raster that fails, streamed", {"--pdf", "OUT", brokenRaster}, {corrupt, notWritten}},
        {"a picture drawn as a raster that fails, pages chosen", {"--pdf", "OUT", "--pages", "1", brokenRaster},
         {corrupt, notWritten}},
        {"a picture drawn as a raster that fails, saved too",
         {"--save", dir.file(QStringLiteral("raster.vp3")), "--pdf", "OUT", brokenRaster}, {corrupt, notWritten}},
        {"a PNG cut short", {"--pdf", "OUT", dir.file(QStringLiteral("cut-png.vd3"))},
         {leftOut + "The PNG image is not valid"}},
        {"a JPEG cut short", {"--pdf", "OUT", dir.file(QStringLiteral("cut-jpeg.vd3"))},
         {leftOut + "JPEG error: JPEG data is truncated"}},
        {"a metafile cut in a record", {"--pdf", "OUT", dir.file(QStringLiteral("cut-emf.vd3"))},
         {leftOut + "Metafile is not valid: Metafile record 2 at offset "}},
        {"a prepared report whose stored PNG is damaged", {"--pdf", "OUT", damagedPng},
         {"Picture of Picture1 cannot be read: The PNG image is not valid"}},
        {"a prepared report whose page holds a value that cannot be read", {"--pdf", "OUT", damagedValue},
         {"'1e999' is not a valid floating point value", notWritten}},
        {"a font whose file cannot be read", {"--pdf", "OUT", fontTemplate},
         {"Cannot read the font file \"" + dir.file(QStringLiteral("fonts/Broken.ttf")) +
          "\" of the font \"Vendari Broken\": the file is empty"},
         brokenFont},
        {"a signature that cannot be made", {"--pdf", "OUT", "--signature", "DigitalSignature1", ec, "pw", signatures},
         {"its private key is not an RSA key"}},
        {"an attachment PDF/A-2b cannot carry",
         {"--pdf", "OUT", "--set", "PDFStandard=PDF/A-2b", "--attach-xml", xml, failedexport::templateFile()},
         {"PDF/A-2b documents cannot carry attached files such as \"invoice.xml\""}},
        {"a password PDF/A-2b cannot carry",
         {"--pdf", "OUT", "--set", "PDFStandard=PDF/A-2b", "--set", "UserPassword=secret",
          failedexport::templateFile()},
         {"PDF/A-2b documents cannot be encrypted"}},
        {"a write the disk refuses", {"--pdf", "OUT", failedexport::templateFile()}, {"File too large"},
         bareEnvironment(), 4096},
    };
    // What an earlier run wrote, and what is beside it.
    const ToolRun good = runTool(QStringLiteral("vd-export"), {"--pdf", out, failedexport::templateFile()});
    ASSERT_EQ(good.rc, 0) << good.err.toStdString();
    const QByteArray old = vdtest::readFile(out);
    ASSERT_TRUE(old.startsWith("%PDF-"));
    const QStringList before = vdtest::filesIn(QFileInfo(out).path());
    for (const Stage &s : stages) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(vdtest::writeFile(out, old));

        QStringList args = s.args;
        args.replace(args.indexOf(QStringLiteral("OUT")), out);
        const ToolRun r = runLimited(QStringLiteral("vd-export"), args, s.fileSizeLimit, QString(), s.env);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        for (const QString &cause : s.causes)
            EXPECT_TRUE(r.err.contains(cause)) << cause.toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("warning:"))) << r.err.toStdString();
        EXPECT_TRUE(vdtest::readFile(out) == old) << "the old PDF changed";
        EXPECT_EQ(vdtest::filesIn(QFileInfo(out).path()), before) << "files left beside it";
    }
}

// What the export did as asked but readers may object to (form fields that
// PDF/A keeps as page content, a signature whose certificate readers will
// not trust) is said as a warning of a file that is written: exit 0, the
// old PDF replaced by one that qpdf and poppler accept. Such a run once
// exited 1 over the file it had just written.
TEST(ToolFailedExport, AWrittenPdfIsASuccessWithItsWarnings)
{
    vdtest::TempDir dir;
    const QString out = dir.file(QStringLiteral("out/written.pdf"));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("out"))));
    const QString distrusted = failedexport::enciphermentCertificate(dir);
    ASSERT_FALSE(distrusted.isEmpty()) << "openssl is needed";
    const struct {
        const char *what;
        QStringList args; // before the output's name is put in
        QString warning;
    } cases[] = {
        {"form fields under PDF/A, streamed",
         {"--pdf", "OUT", "--set", "InteractiveForms=True", "--set", "PDFStandard=PDF/A-2b",
          vdtest::dataPath(QStringLiteral("pdf/forms.vd3"))},
         "PDF/A-2b documents hold no interactive form fields"},
        {"form fields under PDF/A, pages chosen",
         {"--pdf", "OUT", "--pages", "1-", "--set", "InteractiveForms=True", "--set", "PDFStandard=PDF/A-2b",
          vdtest::dataPath(QStringLiteral("pdf/forms.vd3"))},
         "PDF/A-2b documents hold no interactive form fields"},
        {"a signature readers will not trust",
         {"--pdf", "OUT", "--signature", "DigitalSignature1", distrusted, "pw",
          vdtest::dataPath(QStringLiteral("pdf/signatures.vd3"))},
         "The signature \"DigitalSignature1\" is made with the certificate \"Vendari\" (" + distrusted +
             "), but the certificate's key usage does not allow signing"},
    };
    const QByteArray old = "%PDF-1.4\nnot the file this run writes\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(vdtest::writeFile(out, old));
        QStringList args = c.args;
        args.replace(args.indexOf(QStringLiteral("OUT")), out);
        const ToolRun r = runTool(QStringLiteral("vd-export"), args);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("vd-export: warning: ") + c.warning)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("failed"))) << r.err.toStdString();
        ASSERT_NE(vdtest::readFile(out), old) << "the old PDF stayed";
        const ToolRun check = failedexport::runProgram(QStringLiteral("qpdf"), {"--check", out});
        EXPECT_EQ(check.rc, 0) << "qpdf --check: " << check.outText().toStdString();
        const ToolRun info = failedexport::runProgram(QStringLiteral("pdfinfo"), {out});
        EXPECT_EQ(info.rc, 0) << "pdfinfo: " << info.outText().toStdString();
        EXPECT_TRUE(info.outText().contains(QRegularExpression(QStringLiteral("Pages:\\s+[1-9]"))))
            << info.outText().toStdString();
    }
}

// The same metafile drawn by vd-render and replayed by vd-emf2pdf: named,
// exit 1, the old output kept. vd-render aborted on it, vd-emf2pdf wrote a
// PDF without a word.
TEST(ToolFailedExport, ADamagedMetafileIsRefusedByTheToolsThatDrawIt)
{
    vdtest::TempDir dir;
    const QString brokenTemplate = dir.file(QStringLiteral("broken.vd3"));
    ASSERT_TRUE(vdtest::writeFile(brokenTemplate, failedexport::templateWithMetafile(failedexport::polylineMetafile(1000))));
    const QString goodTemplate = dir.file(QStringLiteral("good.vd3"));
    ASSERT_TRUE(vdtest::writeFile(goodTemplate, failedexport::templateWithMetafile(failedexport::polylineMetafile(2))));
    const QString brokenEmf = dir.file(QStringLiteral("broken.emf"));
    ASSERT_TRUE(vdtest::writeFile(brokenEmf, failedexport::polylineMetafile(1000)));
    const QString goodEmf = dir.file(QStringLiteral("good.emf"));
    ASSERT_TRUE(vdtest::writeFile(goodEmf, failedexport::polylineMetafile(2)));

    const QString corrupt = QStringLiteral("Metafile record 2 (type 87) at offset ");
    const struct {
        const char *tool;
        QString good, broken;
        const char *out;
        QString cause;
    } cases[] = {
        {"vd-render", goodTemplate, brokenTemplate, "page.png", QStringLiteral("Picture1 cannot be drawn: ") + corrupt},
        {"vd-render", goodTemplate, brokenTemplate, "page.emf", QStringLiteral("Picture1 cannot be drawn: ") + corrupt},
        {"vd-emf2pdf", goodEmf, brokenEmf, "page.pdf", brokenEmf + QStringLiteral(": ") + corrupt},
    };
    for (const auto &c : cases) {
        const QString out = dir.file(QString::fromLatin1(c.out));
        SCOPED_TRACE(std::string(c.tool) + " " + c.out);
        // The sound picture draws: what an earlier run wrote.
        const ToolRun good = runTool(QString::fromLatin1(c.tool), {c.good, out});
        ASSERT_EQ(good.rc, 0) << good.err.toStdString();
        const QByteArray old = vdtest::readFile(out);
        ASSERT_FALSE(old.isEmpty());

        const ToolRun r = runTool(QString::fromLatin1(c.tool), {c.broken, out});
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.cause)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(out + QStringLiteral(" was not written"))) << r.err.toStdString();
        EXPECT_TRUE(vdtest::readFile(out) == old) << "the old output changed";
    }
}

// A picture the template stores that cannot be read fails every road that
// runs the template, the designer's File > Preview included: what the run
// made would lack it. The cause is named, the exit code is 1 and nothing is
// written.
TEST(ToolFailedExport, AnUnreadablePictureFailsEveryRoadThatRunsTheTemplate)
{
    vdtest::TempDir dir;
    const StoredPicture stored(failedexport::templateFile(), "Picture1");
    ASSERT_TRUE(stored.found());
    const QString cut = dir.file(QStringLiteral("cut-png.vd3"));
    ASSERT_TRUE(vdtest::writeFile(cut, stored.with(StoredPicture::png(), stored.pngFile().left(60))));
    const QString out = dir.file(QStringLiteral("out.bin"));
    const struct {
        const char *tool;
        QStringList args;
    } roads[] = {
        {"vd-export", {"--pdf", out, cut}},
        {"vd-zpl", {cut, "-o", out}},
        {"vd-design", {cut, "--preview", "--grab", out}},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.tool);
        ASSERT_TRUE(vdtest::writeFile(out, "the earlier run's output"));
        const ToolRun r = runTool(QString::fromLatin1(road.tool), road.args);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(cut + QStringLiteral(": Picture of Picture1 cannot be read and is left out: "
                                                        "The PNG image is not valid")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1: cannot load %2: what it stores cannot be read whole")
                                       .arg(QLatin1String(road.tool), cut)))
            << r.err.toStdString();
        EXPECT_EQ(vdtest::readFile(out), QByteArray("the earlier run's output"));
    }
}
