// A template whose ancestor cannot be read (missing, a FIFO, a folder):
// vd-design --grab and vd-export name the ancestor and what it is, exit 1
// and write nothing, at once (nothing waits for a FIFO's writer).
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace toolstest;

namespace {

// What stands at the ancestor's name, and what the tools say of it (empty:
// the ancestor is read).
struct AncestorKind {
    // This becomes the test's suffix unchanged, so it must be unique in the table and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char *name;
    // Gets the ancestor's full path; returning false means it could not be set up, which stops the
    // test before a tool runs.
    std::function<bool(const QString &)> make;
    const char *says;
};

// A test picks its entry by index. Template is the control: it shows that the child itself is
// good, so the other kinds fail because of the ancestor alone. Missing creates nothing and just
// reports success.
const AncestorKind kKinds[] = {
    {"Template", [](const QString &f) { return vdtest::writeFile(f, "<?xml version=\"1.0\"?>\n<TvdxReport/>\n"); }, ""},
    {"Missing", [](const QString &) { return true; }, "Ancestor report \"parent.vd3\" not found"},
    {"Fifo", [](const QString &f) { return ::mkfifo(QFile::encodeName(f).constData(), 0600) == 0; },
     "Ancestor report \"parent.vd3\" is a FIFO, not a template file"},
    {"Folder", [](const QString &f) { return QDir().mkdir(f); },
     "Ancestor report \"parent.vd3\" is a folder, not a template file"},
};

class ToolUnreadAncestor : public ::testing::TestWithParam<int> {};

TEST_P(ToolUnreadAncestor, IsNamedAsWhatItIsAndNothingIsWritten)
{
    const AncestorKind &k = kKinds[GetParam()];
    vdtest::TempDir dir;
    const QString child = dir.file(QStringLiteral("child.vd3"));
    // The child names its ancestor without a folder; the test then puts parent.vd3 beside it in
    // the same temporary folder.
    ASSERT_TRUE(vdtest::writeFile(child, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\">"
                                         "<TvdxReportPage Name=\"Page1\"><TvdxReportTitle Name=\"ReportTitle1\" "
                                         "Height=\"40\" Width=\"200\"><TvdxMemoView Name=\"Own\" Width=\"200\" "
                                         "Height=\"18\" Text=\"Child note\"/></TvdxReportTitle></TvdxReportPage>"
                                         "</TvdxReport>\n"));
    ASSERT_TRUE(k.make(dir.file(QStringLiteral("parent.vd3"))));
    const QString png = dir.file(QStringLiteral("window.png")), pdf = dir.file(QStringLiteral("out.pdf"));
    // out repeats the path given in args, so the checks look at the very file the tool was told to
    // write; the two must stay in step.
    const struct {
        const char *tool;
        QStringList args;
        QString out;
    } runs[] = {
        {"vd-design", {child, "--grab", png}, png},
        {"vd-export", {"--pdf", pdf, child}, pdf},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.tool);
        const ToolRun run = runTool(QString::fromLatin1(r.tool), r.args);
        // The readable ancestor must give output from both tools, and it skips the refusal checks
        // below.
        if (!*k.says) {
            EXPECT_EQ(run.rc, 0) << run.err.toStdString();
            EXPECT_TRUE(QFile::exists(r.out));
            continue;
        }
        EXPECT_EQ(run.rc, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QString::fromLatin1(r.tool) + QStringLiteral(": "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(k.says))) << run.err.toStdString();
        // The temporary folder starts without this file, so finding it would mean that the refused
        // run left output behind.
        EXPECT_FALSE(QFile::exists(r.out));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolUnreadAncestor, ::testing::Range(0, int(std::size(kKinds))),
                         [](const ::testing::TestParamInfo<int> &info) { return std::string(kKinds[info.param].name); });

} // namespace
