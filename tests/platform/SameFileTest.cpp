// An output is refused only when writing it would replace a file the run
// reads: the same file under any name (a link, another spelling of the
// path), never a device or FIFO written in place, never another file that
// merely has the same bytes.
#include "common/TestSupport.h"
#include "platform/SameFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(SameFile, OnlyTheSameFileUnderAnyNameIsRefused)
{
    vdtest::TempDir dir;
    const QString input = dir.file(QStringLiteral("in.vd3"));
    ASSERT_TRUE(vdtest::writeFile(input, "<TvdxReport/>"));
    const QString copy = dir.file(QStringLiteral("copy.vd3"));
    ASSERT_TRUE(vdtest::writeFile(copy, "<TvdxReport/>"));
    const QString hard = dir.file(QStringLiteral("hard.pdf"));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(hard).constData()), 0);
    const QString soft = dir.file(QStringLiteral("soft.pdf"));
    ASSERT_TRUE(QFile::link(input, soft));
    // A link to the folder: the same file by a path through it.
    const QString folderLink = dir.file(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(dir.path(), folderLink));
    const QString fifo = dir.file(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A dangling link names the file it would create.
    const QString missing = dir.file(QStringLiteral("missing.vd3"));
    const QString dangling = dir.file(QStringLiteral("dangling.pdf"));
    ASSERT_TRUE(QFile::link(missing, dangling));
    const QString relative = QDir::current().relativeFilePath(input);

    const struct {
        const char *what;
        QString output;
        QStringList inputs;
        int expected;
    } cases[] = {
        {"the same name", input, {input}, 0},
        {"another spelling of the name", dir.file(QStringLiteral("sub/../in.vd3")), {input}, 0},
        {"a name relative to the working folder", relative, {input}, 0},
        {"a hard link", hard, {input}, 0},
        {"a symbolic link", soft, {input}, 0},
        {"a path through a linked folder", folderLink + QStringLiteral("/in.vd3"), {input}, 0},
        {"the second input", input, {copy, input}, 1},
        {"a file of the same bytes", copy, {input}, -1},
        {"a file that is not there yet", dir.file(QStringLiteral("new.pdf")), {input}, -1},
        {"two spellings of a name that is not there", dir.file(QStringLiteral("./missing.vd3")), {missing}, 0},
        {"a dangling link to an input that is not there", dangling, {missing}, 0},
        {"a device", QStringLiteral("/dev/null"), {QStringLiteral("/dev/null")}, -1},
        {"a FIFO", fifo, {fifo}, -1},
        {"standard output", QStringLiteral("-"), {QStringLiteral("-")}, -1},
        {"no output", QString(), {input}, -1},
        {"no input", input, {QString()}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vdOutputOverInput(c.output, c.inputs), c.expected) << c.what;
    EXPECT_EQ(vdOutputOverInputRefusal(soft, {{QStringLiteral("database"), copy}, {QStringLiteral("template"), input}}),
              QStringLiteral("refusing to write %1: it is the same file as the template %2").arg(soft, input));
    EXPECT_EQ(vdOutputOverInputRefusal(copy, {{QStringLiteral("template"), input}}), QString());
}
