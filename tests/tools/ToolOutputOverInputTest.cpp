// A tool told to write its output over a file it reads (the template, the
// prepared report, the database, a --query file, the certificate, the
// metafile, the SVG...) refuses before it reads anything, naming both, with
// exit code 2: the file stays byte for byte, whether the output names it
// directly, through a hard link or through a symbolic link. Outputs that are
// no such file still work: a device or a FIFO written in place, and another
// file, even one with the very same bytes.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace toolstest;

namespace overinput {

bool hardLink(const QString &target, const QString &link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

struct Case {
    const char *tool;
    QString role;   // what the tool calls the input
    QString input;  // the file the output lands on
    std::function<QStringList(const QString &out)> args;
};

// Each case with the output named as the input itself, as a hard link and as
// a symbolic link to it (made in the folder folderOf gives): refused with
// exit code 2, naming both (a refusal after the run may come among the
// run's errors), the input byte for byte as it was and the links as they were.
void expectEveryCaseRefused(const QList<Case> &cases, const std::function<QString(const Case &)> &folderOf,
                            bool afterRun = false)
{
    int n = 0;
    for (const Case &c : cases) {
        const QString folder = folderOf(c);
        const QString hard = QDir(folder).filePath(QStringLiteral("hard-%1.png").arg(++n));
        const QString soft = QDir(folder).filePath(QStringLiteral("soft-%1.png").arg(n));
        ASSERT_TRUE(hardLink(c.input, hard)) << hard.toStdString();
        ASSERT_TRUE(QFile::link(c.input, soft)) << soft.toStdString();
        const QByteArray before = vdtest::readFile(c.input);
        ASSERT_FALSE(before.isEmpty()) << c.input.toStdString();
        for (const auto &[how, out] : {std::pair{"the input itself", c.input}, std::pair{"a hard link to it", hard},
                                       std::pair{"a symbolic link to it", soft}}) {
            const QStringList args = c.args(out);
            SCOPED_TRACE(std::string(c.tool) + " " + args.join(u' ').toStdString() + ": the output is " + how);
            const ToolRun r = runTool(QString::fromLatin1(c.tool), args);
            EXPECT_EQ(r.rc, 2) << r.err.toStdString();
            const QString refusal =
                QStringLiteral("refusing to write %1: it is the same file as the %2 %3").arg(out, c.role, c.input);
            EXPECT_TRUE(r.err.contains(afterRun ? refusal : QLatin1String(c.tool) + QStringLiteral(": ") + refusal))
                << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(vdtest::readFile(c.input) == before) << "the input changed";
        }
        // The links are as they were: nothing was put in their place.
        EXPECT_TRUE(QFileInfo(soft).isSymLink());
        struct stat st;
        EXPECT_TRUE(::stat(QFile::encodeName(hard).constData(), &st) == 0 && st.st_nlink == 2);
        QFile::remove(hard);
        QFile::remove(soft);
    }
}

// A label template that reads more than its command line names: it inherits
// from parent.vd3, which inherits from grand.vd3 (the serial sample), and its
// picture object links logo.png.
struct Inheriting {
    explicit Inheriting(const vdtest::TempDir &dir)
        : grand(dir.file(QStringLiteral("grand.vd3"))), parent(dir.file(QStringLiteral("parent.vd3"))),
          child(dir.file(QStringLiteral("child.vd3"))), logo(dir.file(QStringLiteral("logo.png")))
    {
        EXPECT_TRUE(QFile::copy(sample(QStringLiteral("serial-label.vd3")), grand));
        EXPECT_TRUE(vdtest::writeFile(
            parent, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"grand.vd3\"/>\n"));
        EXPECT_TRUE(QFile::copy(vdtest::dataPath(QStringLiteral("pictures/rgba.png")), logo));
        EXPECT_TRUE(vdtest::writeFile(
            child, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\">\n"
                   "<TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"MasterData1\">\n"
                   "<TvdxPictureView Name=\"Logo\" Left=\"150\" Top=\"90\" Width=\"20\" Height=\"20\" FileLink=\"" +
                       logo.toUtf8() + "\"/>\n</TvdxMasterData></TvdxReportPage>\n</TvdxReport>\n"));
    }
    QString grand, parent, child, logo;
};

QStringList serialData(const QString &db)
{
    return {QStringLiteral("--db"), db, QStringLiteral("--dataset"), QString::fromLatin1(kSerials)};
}

// A copy of the child template whose picture links by the expression given
// (as the attribute's text) instead of by name.
QString linkedByExpression(const Inheriting &t, const QByteArray &expression)
{
    QByteArray xml = vdtest::readFile(t.child);
    const QByteArray link = "FileLink=\"" + t.logo.toUtf8() + "\"";
    EXPECT_TRUE(xml.contains(link));
    xml.replace(link, "FileLink=\"" + expression + "\"");
    const QString named = QFileInfo(t.child).dir().filePath(QStringLiteral("named.vd3"));
    EXPECT_TRUE(vdtest::writeFile(named, xml));
    return named;
}

// The tools that write what a template makes, over a file the child
// template reads (vd-render names it so also where the output's extension
// names no picture format).
QList<Case> reportToolsOver(const Inheriting &t, const QString &role, const QString &input)
{
    const QStringList data = serialData(sampleDatabase());
    const QString child = t.child;
    return {
        {"vd-export", role, input, [=](const QString &o) { return QStringList{"--pdf", o, child} + data; }},
        {"vd-export", role, input, [=](const QString &o) { return QStringList{"--save", o, child} + data; }},
        {"vd-zpl", role, input, [=](const QString &o) { return QStringList{child, "-o", o} + data; }},
        {"vd-render", role, input, [=](const QString &o) { return QStringList{child, o}; }},
    };
}

// The designer's picture of its window, or of its preview, over the same.
QList<Case> designerOver(const Inheriting &t, const QString &role, const QString &input, bool preview)
{
    const QStringList data = serialData(sampleDatabase());
    const QString child = t.child;
    const QStringList road = preview ? QStringList{"--preview"} : QStringList();
    return {{"vd-design", role, input, [=](const QString &o) { return QStringList{child} + road + QStringList{"--grab", o} + data; }}};
}

// Each of the tables over one file the template reads, links made in its folder.
void expectRefusedOver(const std::function<QList<Case>(const Inheriting &)> &table)
{
    vdtest::TempDir dir;
    const Inheriting t(dir);
    expectEveryCaseRefused(table(t), [&](const Case &) { return dir.path(); });
}

} // namespace overinput

TEST(ToolOutputOverInput, EveryToolRefusesToWriteOverAFileItReads)
{
    using overinput::Case;
    vdtest::TempDir dir;
    const auto copied = [&dir](const QString &from, const QString &name) {
        const QString to = dir.file(name);
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
        return to;
    };
    const auto written = [&dir](const QString &name, const QByteArray &bytes) {
        const QString to = dir.file(name);
        EXPECT_TRUE(vdtest::writeFile(to, bytes));
        return to;
    };
    const QString templ = copied(sample(QStringLiteral("serial-label.vd3")), QStringLiteral("label.vd3"));
    const QString db = copied(sampleDatabase(), QStringLiteral("products.sqlite"));
    const QString queryDb = copied(sampleDatabase(), QStringLiteral("query.sqlite"));
    const QString prepared =
        copied(vdtest::dataPath(QStringLiteral("preview/three-pages.vp3")), QStringLiteral("pages.vp3"));
    const QString emf = copied(vdtest::dataPath(QStringLiteral("pdf/emf-shapes.emf")), QStringLiteral("shapes.emf"));
    const QString svg = copied(vdtest::dataPath(QStringLiteral("svg/inherit.svg")), QStringLiteral("picture.svg"));
    const QString png = written(QStringLiteral("picture.png"), vdtest::readFile(vdtest::dataPath(QStringLiteral("pictures/rgba.png"))));
    const QString cert = written(QStringLiteral("signer.p12"), "a certificate file");
    const QString invoice = written(QStringLiteral("invoice.xml"), "<?xml version=\"1.0\"?><Invoice/>");
    const QString zpl = written(QStringLiteral("labels.zpl"), "^XA^FDHello^FS^XZ");
    const QString script = written(QStringLiteral("script.pas"), "begin\nend.\n");
    const QStringList data{QStringLiteral("--db"), db, QStringLiteral("--dataset"), QString::fromLatin1(kSerials)};
    // The demo's database is the one the build puts beside it.
    const QString demoDb = sampleDatabase();

    const QList<Case> cases = {
        {"vd-export", "template", templ, [&](const QString &o) { return QStringList{"--pdf", o, templ} + data; }},
        {"vd-export", "template", templ, [&](const QString &o) { return QStringList{"--save", o, templ} + data; }},
        {"vd-export", "prepared report", prepared, [&](const QString &o) { return QStringList{"--pdf", o, prepared}; }},
        {"vd-export", "database", db, [&](const QString &o) { return QStringList{"--pdf", o, templ} + data; }},
        {"vd-export", "database", queryDb,
         [&](const QString &o) {
             return QStringList{"--pdf", o, "--query", "vdxDBDataset3", queryDb, "SELECT * FROM DetailTable", templ};
         }},
        {"vd-export", "certificate", cert,
         [&](const QString &o) { return QStringList{"--pdf", o, "--signature", "Sign1", cert, "pw", templ} + data; }},
        {"vd-export", "invoice XML file", invoice,
         [&](const QString &o) {
             return QStringList{"--pdf", o, "--set", "PDFStandard=PDF/A-3b", "--attach-xml", invoice, templ} + data;
         }},
        {"vd-zpl", "template", templ, [&](const QString &o) { return QStringList{templ, "-o", o} + data; }},
        {"vd-zpl", "database", db, [&](const QString &o) { return QStringList{templ, "-o", o} + data; }},
        {"vd-zpl", "ZPL file", zpl, [&](const QString &o) { return QStringList{"--raw", zpl, "-o", o}; }},
        {"vd-design", "template", templ, [&](const QString &o) { return QStringList{templ, "--grab", o} + data; }},
        {"vd-design", "database", db,
         [&](const QString &o) { return QStringList{templ, "--preview", "--grab", o} + data; }},
        {"vd-design", "database", db,
         [&](const QString &o) {
             return QStringList{"--wizard", "--db", db, "--dataset", "DetailTable", "--fields", "Description", "-o", o};
         }},
        {"vd-preview", "prepared report", prepared, [&](const QString &o) { return QStringList{prepared, "--grab", o}; }},
        {"vd-render", "template", templ, [&](const QString &o) { return QStringList{templ, o}; }},
        {"vd-emf2pdf", "metafile", emf, [&](const QString &o) { return QStringList{emf, o}; }},
        {"vd-svg2png", "SVG file", svg, [&](const QString &o) { return QStringList{svg, o, "20", "20"}; }},
        {"vd-editors1", "template", templ,
         [&](const QString &o) { return QStringList{"--dialog", "styles", templ, "--grab", o}; }},
        {"vd-editors2", "template", templ,
         [&](const QString &o) { return QStringList{"--dialog", "format", templ, "--grab", o}; }},
        {"vd-periphery", "template", templ,
         [&](const QString &o) { return QStringList{"--dialog", "taborder", templ, "--grab", o}; }},
        {"vd-periphery", "picture", png,
         [&](const QString &o) { return QStringList{"--dialog", "picture", png, "--grab", o}; }},
        {"vd-scriptedit", "script", script, [&](const QString &o) { return QStringList{script, "--grab", o}; }},
        {"vd-demo", "database", demoDb, [&](const QString &o) { return QStringList{"--grab", o}; }},
    };
    // Links beside each input (a hard link cannot leave its file system).
    QTemporaryDir demoLinks(QFileInfo(demoDb).absolutePath() + QStringLiteral("/links-XXXXXX"));
    ASSERT_TRUE(demoLinks.isValid());
    overinput::expectEveryCaseRefused(
        cases, [&](const Case &c) { return c.input == demoDb ? demoLinks.path() : dir.path(); });
}

// The template's ancestors are read as much as the template: an output over
// the parent or the grandparent is refused once the template is read, before
// any output opens or anything runs.
TEST(ToolOutputOverInput, TheReportToolsRefuseAnAncestor)
{
    overinput::expectRefusedOver([](const overinput::Inheriting &t) {
        return overinput::reportToolsOver(t, QStringLiteral("ancestor template"), t.parent);
    });
}

TEST(ToolOutputOverInput, TheReportToolsRefuseAnAncestorTwoLevelsUp)
{
    overinput::expectRefusedOver([](const overinput::Inheriting &t) {
        return overinput::reportToolsOver(t, QStringLiteral("ancestor template"), t.grand);
    });
}

// So is the picture a picture object links: vd-export refuses it like the
// others, as a wrong call before anything runs.
TEST(ToolOutputOverInput, TheReportToolsRefuseALinkedPicture)
{
    overinput::expectRefusedOver([](const overinput::Inheriting &t) {
        return overinput::reportToolsOver(t, QStringLiteral("linked picture"), t.logo);
    });
}

// A picture whose name an expression makes from the rows is known only once
// the run reads it: an output that is that picture is refused as it takes
// its name, after the run, with the same exit code and words; the picture
// stays.
TEST(ToolOutputOverInput, APictureNamedFromTheRowsIsRefusedAsTheOutputTakesItsName)
{
    vdtest::TempDir dir;
    const overinput::Inheriting t(dir);
    const QString named = overinput::linkedByExpression(
        t, "['" + dir.path().toUtf8() + "/logo' + Copy(&lt;vdxDBDataset3.&quot;Seria&quot;&gt;, 1, 0) + '.png']");
    const QStringList data = overinput::serialData(sampleDatabase());
    const QString role = QStringLiteral("linked picture");
    overinput::expectEveryCaseRefused(
        {
            {"vd-export", role, t.logo, [=](const QString &o) { return QStringList{"--pdf", o, named} + data; }},
            {"vd-export", role, t.logo, [=](const QString &o) { return QStringList{"--save", o, named} + data; }},
            {"vd-zpl", role, t.logo, [=](const QString &o) { return QStringList{named, "-o", o} + data; }},
        },
        [&](const overinput::Case &) { return dir.path(); }, true);
}

// A picture whose name an expression makes without the rows (a constant, a
// function of constants) is read by the template as much as one named
// directly: every road refuses an output over it as soon as the template is
// read, before anything is written, with exit code 2, naming both; vd-render
// too, which runs nothing. A case per road, as the designer is slow to
// start under the sanitizers.
class ToolOutputOverNamedPicture : public ::testing::TestWithParam<const char *> {};

TEST_P(ToolOutputOverNamedPicture, EveryRoadRefusesIt)
{
    const QByteArray road(GetParam());
    vdtest::TempDir dir;
    const overinput::Inheriting t(dir);
    const QString named = overinput::linkedByExpression(t, "[IIF(1=1,'" + t.logo.toUtf8() + "','x')]");
    const QStringList data = overinput::serialData(sampleDatabase());
    const QString role = QStringLiteral("linked picture");
    const auto args = [&](const QString &templ, const QString &o) -> QStringList {
        if (road == "vd-render")
            return {templ, o};
        if (road == "vd-export --pdf")
            return QStringList{"--pdf", o, templ} + data;
        if (road == "vd-export --save")
            return QStringList{"--save", o, templ} + data;
        if (road == "vd-zpl")
            return QStringList{templ, "-o", o} + data;
        if (road == "vd-design --preview")
            return QStringList{templ, "--preview", "--grab", o} + data;
        return QStringList{templ, "--grab", o} + data;
    };
    const char *tool = road.startsWith("vd-export") ? "vd-export" : road.startsWith("vd-design") ? "vd-design"
                                                                                                 : road.constData();
    overinput::expectEveryCaseRefused({{tool, role, t.logo, [&](const QString &o) { return args(named, o); }}},
                                      [&](const overinput::Case &) { return dir.path(); });

    // Named by the expression relative to the folder the tool starts in, on
    // a band that never prints: the run would not read it, the template does.
    const QString pic = dir.file(QStringLiteral("pic2.png"));
    ASSERT_TRUE(QFile::copy(t.logo, pic));
    ASSERT_TRUE(vdtest::writeFile(
        dir.file(QStringLiteral("t.vd3")),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport>\n<TvdxReportPage Name=\"Page1\">"
        "<TvdxMasterData Name=\"MasterData1\">\n<TvdxPictureView Name=\"Picture1\" Left=\"10\" Top=\"10\" "
        "Width=\"20\" Height=\"20\" FileLink=\"[IIF(1=1,'pic2.png','x')]\"/>\n</TvdxMasterData></TvdxReportPage>\n"
        "</TvdxReport>\n"));
    const QByteArray before = vdtest::readFile(pic);
    const QStringList filesBefore = vdtest::filesIn(dir.path());
    const ToolRun r = runTool(QString::fromLatin1(tool), args(QStringLiteral("t.vd3"), QStringLiteral("pic2.png")),
                              bareEnvironment(), dir.path());
    EXPECT_EQ(r.rc, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(
        QStringLiteral("%1: refusing to write pic2.png: it is the same file as the linked picture pic2.png\n")
            .arg(QLatin1String(tool))))
        << r.err.toStdString();
    EXPECT_TRUE(vdtest::readFile(pic) == before) << "the picture changed";
    EXPECT_EQ(vdtest::filesIn(dir.path()), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(ToolOutputOverInput, ToolOutputOverNamedPicture,
                         ::testing::Values("vd-render", "vd-export --pdf", "vd-export --save", "vd-zpl", "vd-design",
                                           "vd-design --preview"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             QByteArray name(info.param);
                             name.replace("--", "").replace('-', '_').replace(' ', '_');
                             return name.toStdString();
                         });

// The designer's window and its preview, over each file the template reads
// that its command line does not name; a case each, as the designer is slow
// to start under the sanitizers.
class ToolOutputOverTemplateInput : public ::testing::TestWithParam<std::tuple<const char *, bool>> {};

TEST_P(ToolOutputOverTemplateInput, TheDesignerRefusesIt)
{
    const auto [which, preview] = GetParam();
    overinput::expectRefusedOver([which = QByteArray(which), preview = preview](const overinput::Inheriting &t) {
        const QString &input = which == "parent" ? t.parent : which == "grand" ? t.grand : t.logo;
        const QString role = which == "logo" ? QStringLiteral("linked picture") : QStringLiteral("ancestor template");
        return overinput::designerOver(t, role, input, preview);
    });
}

INSTANTIATE_TEST_SUITE_P(ToolOutputOverInput, ToolOutputOverTemplateInput,
                         ::testing::Combine(::testing::Values("parent", "grand", "logo"), ::testing::Bool()));

TEST(ToolOutputOverInput, DevicesFifosAndOtherFilesAreStillWritten)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("label.vd3"));
    ASSERT_TRUE(QFile::copy(sample(QStringLiteral("serial-label.vd3")), templ));
    const QStringList data{QStringLiteral("--db"), sampleDatabase(), QStringLiteral("--dataset"),
                           QString::fromLatin1(kSerials)};
    const QByteArray before = vdtest::readFile(templ);

    // A device is written in place, though the template is read too.
    const ToolRun toNull = runTool(QStringLiteral("vd-export"), QStringList{"--pdf", "/dev/null", templ} + data);
    EXPECT_EQ(toNull.rc, 0) << toNull.err.toStdString();

    // Another file with the template's very bytes is no input: it is replaced.
    const QString copy = dir.file(QStringLiteral("copy.vd3"));
    ASSERT_TRUE(QFile::copy(templ, copy));
    const ToolRun toCopy = runTool(QStringLiteral("vd-export"), QStringList{"--save", copy, templ} + data);
    EXPECT_EQ(toCopy.rc, 0) << toCopy.err.toStdString();
    EXPECT_TRUE(vdtest::readFile(copy).contains("<preparedreport")) << "the copy was not written";
    EXPECT_TRUE(vdtest::readFile(templ) == before);

    // A FIFO gets the labels as they are made.
    const QString fifo = dir.file(QStringLiteral("labels.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray got;
    QThread *reader = QThread::create([&fifo, &got] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            got = f.readAll();
    });
    reader->start();
    const ToolRun toFifo = runTool(QStringLiteral("vd-zpl"), QStringList{templ, "-o", fifo} + data);
    if (toFifo.rc != 0) {
        // Nobody wrote: the reader still waits for a writer.
        QFile unblock(fifo);
        unblock.open(QIODevice::WriteOnly);
    }
    reader->wait();
    delete reader;
    EXPECT_EQ(toFifo.rc, 0) << toFifo.err.toStdString();
    EXPECT_GT(got.count("^XZ"), 0) << got.left(200).toStdString();
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile()) << "the FIFO was replaced";
    EXPECT_TRUE(vdtest::readFile(templ) == before);
}

// A save the run refuses decides the run's exit code only when it is what
// failed the run: a report script that tries to write over its own
// template and goes on when refused, then fails on its own, ends as a
// failure (1) naming its own cause; the same refusal left to fail the run
// is a wrong call (2), as an output over an input is.
TEST(ToolOutputOverInput, ARefusedSaveDecidesOnlyTheFailureItCauses)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("label.vd3"));
    const QByteArray save = "l := TStringList.Create;&#13;&#10;  l.Add('x');&#13;&#10;  ";
    const QByteArray saveOver = "l.SaveToFile('" + templ.toUtf8() + "');&#13;&#10;";
    const struct {
        const char *what;
        QByteArray body;
        int rc;
        QString says;
    } cases[] = {
        {"refused, then a failure of its own",
         save + "try&#13;&#10;    " + saveOver + "  except&#13;&#10;  end;&#13;&#10;  m := nil;&#13;&#10;  m.Clear;", 1,
         QStringLiteral("Cannot call Clear of a nil object")},
        {"refused", save + saveOver, 2,
         QStringLiteral("refusing to write %1: it is the same file as the template %1").arg(templ)},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = oneMemoTemplate("procedure Memo1OnBeforePrint(Sender: TvdxComponent);&#13;&#10;"
                                                 "var l: TStringList; m: TvdxMemoView;&#13;&#10;begin&#13;&#10;  " +
                                                 c.body + "&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.");
        ASSERT_TRUE(vdtest::writeFile(templ, bytes));
        for (const auto &[tool, args] :
             {std::pair{"vd-export", QStringList{"--pdf", dir.file(QStringLiteral("out.pdf")), templ}},
              std::pair{"vd-zpl", QStringList{templ, "-o", dir.file(QStringLiteral("out.zpl"))}}}) {
            SCOPED_TRACE(std::string(tool) + ", the template's save " + c.what);
            const ToolRun r = runTool(QString::fromLatin1(tool), args);
            EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
            EXPECT_EQ(c.rc == 1, !r.err.contains(QStringLiteral("refusing to write"))) << r.err.toStdString();
            EXPECT_EQ(vdtest::readFile(templ), bytes);
            EXPECT_EQ(vdtest::filesIn(dir.path()), QStringList{QStringLiteral("label.vd3")});
        }
    }
}
