// An output name that becomes a symbolic link to a file the tool reads only
// while the tool runs (after every check made before it read anything) is
// refused all the same, as the file takes its name: exit code 2, naming
// both, the input byte for byte as it was and the link left as it is. A
// helper preloaded into the tool makes the link the moment the tool opens a
// given file for reading, at the same point on every run.
#include "ToolRun.h"
#include "ToolSamples.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace toolstest;

namespace latelink {

struct Case {
    const char *tool;
    std::function<QStringList(const QString &out)> args;
    QString output;  // a name nothing has yet
    QString readAt;  // the file whose reading makes the link; none: the output's save opening
    QString role;    // what the tool calls the input
    QString input;   // where the link leads
};

// The tool's environment with the helper armed.
QProcessEnvironment armed(const Case &c)
{
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VD_LINK_AT_READ));
    if (c.readAt.isEmpty())
        env.insert(QStringLiteral("VD_TEST_LINK_AS_SAVE_OPENS"), QStringLiteral("1"));
    else
        env.insert(QStringLiteral("VD_TEST_LINK_WHEN_READ"), QLatin1Char('/') + QFileInfo(c.readAt).fileName());
    env.insert(QStringLiteral("VD_TEST_LINK"), c.output);
    env.insert(QStringLiteral("VD_TEST_LINK_TO"), c.input);
    // A sanitizer's runtime wants to be loaded first; the helper comes before it.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    return env;
}

void expectRefused(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        const QStringList args = c.args(c.output);
        SCOPED_TRACE(std::string(c.tool) + " " + args.join(u' ').toStdString() + ", the link made as " +
                     (c.readAt.isEmpty() ? std::string("the output's save opens")
                                         : QFileInfo(c.readAt).fileName().toStdString() + " is read"));
        ASSERT_FALSE(QFileInfo(c.output).exists() || QFileInfo(c.output).isSymLink());
        const QByteArray before = vdtest::readFile(c.input);
        ASSERT_FALSE(before.isEmpty()) << c.input.toStdString();
        const QStringList filesBefore = QDir(QFileInfo(c.output).path()).entryList(QDir::Files | QDir::Hidden);
        const ToolRun r = runTool(QString::fromLatin1(c.tool), args, armed(c));
        EXPECT_EQ(r.rc, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1: refusing to write %2: it is the same file as the %3 %4")
                                       .arg(QLatin1String(c.tool), c.output, c.role, c.input)))
            << r.err.toStdString();
        EXPECT_TRUE(vdtest::readFile(c.input) == before) << "the input changed";
        // The link was made, and nothing was put in its place or left beside it.
        EXPECT_EQ(QFileInfo(c.output).symLinkTarget(), QFileInfo(c.input).absoluteFilePath());
        QStringList filesAfter = QDir(QFileInfo(c.output).path()).entryList(QDir::Files | QDir::Hidden);
        filesAfter.removeAll(QFileInfo(c.output).fileName());
        EXPECT_EQ(filesAfter.join(u' ').toStdString(), filesBefore.join(u' ').toStdString());
        QFile::remove(c.output);
        // A lost input is put back: the next case reads it.
        if (vdtest::readFile(c.input) != before) {
            QFile::remove(c.input);
            EXPECT_TRUE(vdtest::writeFile(c.input, before));
        }
    }
}

// A template that inherits from parent.vd3, which inherits from grand.vd3
// (the serial sample), and whose picture object links logo.png; with a copy
// of the sample database.
struct Files {
    Files()
        : grand(dir.file(QStringLiteral("grand.vd3"))), parent(dir.file(QStringLiteral("parent.vd3"))),
          child(dir.file(QStringLiteral("child.vd3"))), logo(dir.file(QStringLiteral("logo.png"))),
          db(dir.file(QStringLiteral("products.sqlite")))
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
        EXPECT_TRUE(QFile::copy(sampleDatabase(), db));
    }
    QString out(const QString &name) const { return dir.file(name); }
    QStringList data() const
    {
        return {QStringLiteral("--db"), db, QStringLiteral("--dataset"), QString::fromLatin1(kSerials)};
    }
    vdtest::TempDir dir;
    QString grand, parent, child, logo, db;
};

} // namespace latelink

// The tools that prepare or draw a template, the link leading onto each kind
// of file the run reads: an ancestor, the template, a linked picture read
// while the labels are made, the database.
TEST(ToolOutputLateLink, TheReportToolsRefuseALinkMadeWhileTheyRun)
{
    using latelink::Case;
    latelink::Files f;
    const QString child = f.child, first = f.out("first.zpl");
    const QStringList data = f.data();
    const QList<Case> cases = {
        {"vd-export", [=](const QString &o) { return QStringList{"--pdf", o, child} + data; }, f.out("out.pdf"),
         f.grand, "ancestor template", f.grand},
        {"vd-export", [=](const QString &o) { return QStringList{"--save", o, child} + data; }, f.out("out.vp3"),
         f.child, "template", f.child},
        // With another file before it: neither is written.
        {"vd-zpl", [=](const QString &o) { return QStringList{child, "-o", first, "-o", o} + data; }, f.out("out.zpl"),
         f.logo, "linked picture", f.logo},
        {"vd-render", [=](const QString &o) { return QStringList{child, o}; }, f.out("render.png"), f.parent,
         "ancestor template", f.parent},
    };
    latelink::expectRefused(cases);
}

// The designer's windows and dialogs, and its wizard.
TEST(ToolOutputLateLink, TheDesignerToolsRefuseALinkMadeWhileTheyRun)
{
    using latelink::Case;
    latelink::Files f;
    const QString child = f.child, db = f.db;
    const QStringList data = f.data();
    const QList<Case> cases = {
        {"vd-design", [=](const QString &o) { return QStringList{child, "--grab", o} + data; }, f.out("design.png"),
         f.db, "database", f.db},
        {"vd-design", [=](const QString &o) { return QStringList{child, "--preview", "--grab", o} + data; },
         f.out("preview.png"), f.grand, "ancestor template", f.grand},
        {"vd-design",
         [=](const QString &o) {
             return QStringList{"--wizard", "--db", db, "--dataset", "DetailTable", "--fields", "Description", "-o", o};
         },
         f.out("wizard.vd3"), f.db, "database", f.db},
        {"vd-editors1", [=](const QString &o) { return QStringList{"--dialog", "styles", child, "--grab", o}; },
         f.out("styles.png"), f.child, "template", f.child},
        {"vd-editors2", [=](const QString &o) { return QStringList{"--dialog", "format", child, "--grab", o}; },
         f.out("format.png"), f.parent, "ancestor template", f.parent},
    };
    latelink::expectRefused(cases);
}

// The tools of one file each.
TEST(ToolOutputLateLink, TheOtherWritingToolsRefuseALinkMadeWhileTheyRun)
{
    using latelink::Case;
    latelink::Files f;
    const auto copied = [&f](const QString &from, const QString &name) {
        const QString to = f.out(name);
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
        return to;
    };
    const QString zpl = f.out("in.zpl");
    ASSERT_TRUE(vdtest::writeFile(zpl, "^XA^FDHello^FS^XZ"));
    const QString script = f.out("script.pas");
    ASSERT_TRUE(vdtest::writeFile(script, "begin\nend.\n"));
    const QString prepared = copied(vdtest::dataPath(QStringLiteral("preview/three-pages.vp3")), "pages.vp3");
    const QString svg = copied(vdtest::dataPath(QStringLiteral("svg/inherit.svg")), "picture.svg");
    const QString emf = copied(vdtest::dataPath(QStringLiteral("pdf/emf-shapes.emf")), "shapes.emf");
    const QString logo = f.logo;
    const QList<Case> cases = {
        {"vd-zpl", [=](const QString &o) { return QStringList{"--raw", zpl, "-o", o}; }, f.out("raw.zpl"), zpl,
         "ZPL file", zpl},
        {"vd-preview", [=](const QString &o) { return QStringList{prepared, "--grab", o}; }, f.out("pages.png"),
         prepared, "prepared report", prepared},
        {"vd-svg2png", [=](const QString &o) { return QStringList{svg, o, "20", "20"}; }, f.out("svg.png"), svg,
         "SVG file", svg},
        {"vd-emf2pdf", [=](const QString &o) { return QStringList{emf, o}; }, f.out("shapes.pdf"), emf, "metafile",
         emf},
        {"vd-periphery", [=](const QString &o) { return QStringList{"--dialog", "picture", logo, "--grab", o}; },
         f.out("picture.png"), logo, "picture", logo},
        {"vd-scriptedit", [=](const QString &o) { return QStringList{script, "--grab", o}; }, f.out("script.png"),
         script, "script", script},
    };
    latelink::expectRefused(cases);
}

// The link made after the output opened (every check made then has passed)
// and before it takes its name: only the check as the file takes its name
// stands between the output and the file read. The report tools.
TEST(ToolOutputLateLink, TheReportToolsRefuseALinkMadeAfterTheOutputOpens)
{
    using latelink::Case;
    latelink::Files f;
    const QString child = f.child;
    // The other file in a folder of its own: its save opening makes no link.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("other")));
    const QString first = f.out("other/first.zpl");
    const QStringList data = f.data();
    const QList<Case> cases = {
        {"vd-render", [=](const QString &o) { return QStringList{child, o}; }, f.out("render.png"), {},
         "ancestor template", f.parent},
        {"vd-export", [=](const QString &o) { return QStringList{"--pdf", o, child} + data; }, f.out("out.pdf"), {},
         "database", f.db},
        {"vd-export", [=](const QString &o) { return QStringList{"--save", o, child} + data; }, f.out("out.vp3"), {},
         "template", f.child},
        {"vd-zpl", [=](const QString &o) { return QStringList{child, "-o", first, "-o", o} + data; }, f.out("out.zpl"),
         {}, "linked picture", f.logo},
    };
    latelink::expectRefused(cases);
    EXPECT_FALSE(QFileInfo::exists(first));
}

// The same for the tools that picture a window or draw one file.
TEST(ToolOutputLateLink, TheWindowAndFileToolsRefuseALinkMadeAfterTheOutputOpens)
{
    using latelink::Case;
    latelink::Files f;
    const QString child = f.child;
    const QString svg = f.out("picture.svg");
    ASSERT_TRUE(QFile::copy(vdtest::dataPath(QStringLiteral("svg/inherit.svg")), svg));
    const QString prepared = f.out("pages.vp3");
    ASSERT_TRUE(QFile::copy(vdtest::dataPath(QStringLiteral("preview/three-pages.vp3")), prepared));
    const QStringList data = f.data();
    const QList<Case> cases = {
        {"vd-design", [=](const QString &o) { return QStringList{child, "--grab", o} + data; }, f.out("design.png"),
         {}, "database", f.db},
        {"vd-design", [=](const QString &o) { return QStringList{child, "--preview", "--grab", o} + data; },
         f.out("preview.png"), {}, "ancestor template", f.grand},
        {"vd-preview", [=](const QString &o) { return QStringList{prepared, "--grab", o}; }, f.out("pages.png"), {},
         "prepared report", prepared},
        {"vd-svg2png", [=](const QString &o) { return QStringList{svg, o, "20", "20"}; }, f.out("svg.png"), {},
         "SVG file", svg},
    };
    latelink::expectRefused(cases);
}

// The demo reads the database beside it (put back should the refusal fail,
// so that other tests still find it).
TEST(ToolOutputLateLink, TheDemoRefusesALinkMadeWhileItRuns)
{
    latelink::Files f;
    const QString demoDb = sampleDatabase();
    latelink::expectRefused({{"vd-demo", [](const QString &o) { return QStringList{"--grab", o}; },
                              f.out("demo.png"), demoDb, "database", demoDb}});
}
