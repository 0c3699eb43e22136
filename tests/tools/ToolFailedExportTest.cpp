// A PDF export that fails, at whatever stage (a picture that cannot be
// drawn, a font that cannot be read, a signature that cannot be made, a
// write the disk refuses), names its cause, exits 1 and leaves the PDF an
// earlier run wrote as it was, byte for byte, with nothing beside it. A
// failed picture once came after the pages were written, and the loop
// finished the file over the old one all the same. The tools that draw
// a metafile picture (vd-render) or replay one (vd-emf2pdf) refuse the same
// damage by name instead of aborting or passing it over.
#include "StoredPicture.h"
#include "ToolRun.h"
#include "common/EmfBuilder.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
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

// A PKCS#12 file whose key is no RSA key (P-256), made by openssl; empty
// when openssl is missing.
QString ecCertificate(const vdtest::TempDir &dir)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    const QString key = dir.file(QStringLiteral("ec.key")), cert = dir.file(QStringLiteral("ec.crt"));
    const QString p12 = dir.file(QStringLiteral("ec.p12"));
    for (const QStringList &args :
         {QStringList{"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
                      "-out", cert, "-subj", "/CN=Vendari", "-days", "2"},
          QStringList{"pkcs12", "-export", "-in", cert, "-inkey", key, "-out", p12, "-passout", "pass:pw"}}) {
        QProcess p;
        p.start(openssl, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
    }
    return p12;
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
        QString cause;
        QProcessEnvironment env = bareEnvironment();
        qint64 fileSizeLimit = 0;
    };
    std::vector<Stage> stages = {
        {"a metafile picture with a corrupt record, streamed", {"--pdf", "OUT", brokenPicture},
         "Metafile record 2 (type 87)"},
        {"a metafile picture with a corrupt record, from a prepared report", {"--pdf", "OUT", brokenPrepared},
         "Metafile record 2 (type 87)"},
        {"a metafile picture with a corrupt record, saved too",
         {"--save", dir.file(QStringLiteral("also.vp3")), "--pdf", "OUT", brokenPicture}, "Metafile record 2 (type 87)"},
        {"a font whose file cannot be read", {"--pdf", "OUT", fontTemplate},
         "Cannot read the font file \"" + dir.file(QStringLiteral("fonts/Broken.ttf")) +
             "\" of the font \"Vendari Broken\": the file is empty",
         brokenFont},
        {"a signature that cannot be made", {"--pdf", "OUT", "--signature", "DigitalSignature1", ec, "pw", signatures},
         "its private key is not an RSA key"},
        {"a write the disk refuses", {"--pdf", "OUT", failedexport::templateFile()}, "File too large", bareEnvironment(), 4096},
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
        EXPECT_TRUE(r.err.contains(s.cause)) << r.err.toStdString();
        EXPECT_TRUE(vdtest::readFile(out) == old) << "the old PDF changed";
        EXPECT_EQ(vdtest::filesIn(QFileInfo(out).path()), before) << "files left beside it";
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
