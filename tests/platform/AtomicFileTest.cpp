#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/ReadFiles.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bigText()
{
    QByteArray out;
    for (int i = 0; out.size() < 20000; ++i)
        out += "line " + QByteArray::number(i) + " of a file that does not fit\n";
    return out;
}

void saveBytes(const QString &path, const QByteArray &bytes)
{
    const TvdSaveResult r = vdAtomicSave(path, [&](QIODevice &f) { f.write(bytes); });
    if (!r.ok())
        throw std::runtime_error(r.reason.toStdString());
}

TEST(AtomicFile, ShortWriteIsReportedAndFailsTheCommit)
{
    vdtest::TempDir tmp;
    const QString path = tmp.file("a.txt");
    ASSERT_TRUE(vdtest::writeFile(path, "old"));
    TvdWriteFault fault;
    fault.bytesLeft = 3;
    TvdScopedWriteFault scope(fault);
    TvdAtomicFile f(path);
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.write("abcdef"), 3); // the part that fitted
    EXPECT_EQ(f.write("gh"), -1);     // nothing more after a failure
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(f.failureText(), qt_error_string(ENOSPC));
    EXPECT_EQ(vdtest::readFile(path), QByteArray("old"));
    EXPECT_EQ(vdtest::filesIn(tmp.path()), QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, DiscardAndDestructionLeaveTheOldFile)
{
    vdtest::TempDir tmp;
    const QString path = tmp.file("a.txt");
    ASSERT_TRUE(vdtest::writeFile(path, "old"));
    {
        TvdAtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.write("new");
        f.discard();
        EXPECT_FALSE(f.isPending());
    }
    {
        TvdAtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.write("new");
    }
    EXPECT_EQ(vdtest::readFile(path), QByteArray("old"));
    EXPECT_EQ(vdtest::filesIn(tmp.path()), QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, ExceptionFromTheWriterDiscardsAndPassesOn)
{
    vdtest::TempDir tmp;
    const QString path = tmp.file("a.txt");
    ASSERT_TRUE(vdtest::writeFile(path, "old"));
    EXPECT_THROW(vdAtomicSave(path,
                              [](QIODevice &f) {
                                  f.write("half");
                                  throw std::runtime_error("writer failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(vdtest::readFile(path), QByteArray("old"));
    EXPECT_EQ(vdtest::filesIn(tmp.path()), QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, MissingFolderIsNotCreated)
{
    vdtest::TempDir tmp;
    const TvdSaveResult r = vdAtomicSave(tmp.file("no/such/a.txt"), [](QIODevice &f) { f.write("x"); });
    EXPECT_EQ(r.stage, TvdSaveResult::NotCreated);
    EXPECT_FALSE(r.reason.isEmpty());
}

TEST(AtomicFile, EveryFaultKeepsTheOldFile)
{
    const QByteArray text = bigText();
    vdtest::expectFaultsKeepOldFile([&](const QString &p) { saveBytes(p, text); });
    vdtest::expectVanishingFolderFails([&](const QString &p) { saveBytes(p, text); });
}

TEST(AtomicFile, RealFullDisk)
{
    const QByteArray text = bigText();
    vdtest::expectFullDiskKeepsOldFile([&](const QString &p) { saveBytes(p, text); });
}

// A read-only file system refuses the save before a byte is written, and
// the cause named is the file system's, whether the file exists or not.
TEST(AtomicFile, ReadOnlyFileSystemIsNamed)
{
    vdtest::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString existing = disk.file("old.txt");
    ASSERT_TRUE(vdtest::writeFile(existing, "old"));
    ASSERT_TRUE(disk.setReadOnly(true));
    for (const QString &path : {existing, disk.file("new.txt")}) {
        SCOPED_TRACE(path.toStdString());
        const TvdSaveResult r = vdAtomicSaveBytes(path, "new");
        EXPECT_EQ(r.stage, TvdSaveResult::NotCreated);
        EXPECT_EQ(r.reason.toStdString(), qt_error_string(EROFS).toStdString());
    }
    EXPECT_EQ(vdtest::readFile(existing), QByteArray("old"));
    EXPECT_EQ(vdtest::filesIn(disk.path()), QStringList{QStringLiteral("old.txt")});
    ASSERT_TRUE(disk.setReadOnly(false));
}

// The disk that refuses a big save still takes one that fits.
TEST(AtomicFile, NearlyFullDiskTakesAFileThatFits)
{
    vdtest::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_TRUE(disk.leaveFree(8 * 1024));
    saveBytes(disk.file("fits.txt"), "a small file fits");
    EXPECT_EQ(vdtest::readFile(disk.file("fits.txt")), QByteArray("a small file fits"));
}

// ------------------------------------------------------------------ INI files

void saveIni(const QString &path)
{
    TMemIniFile ini(path);
    for (int i = 0; i < 600; ++i)
        ini.WriteString(QStringLiteral("Section"), QStringLiteral("Key%1").arg(i), QStringLiteral("a value of line %1").arg(i));
    ini.UpdateFile();
}

TEST(IniFileSave, FaultsKeepTheOldFileAndNameIt)
{
    vdtest::expectFaultsKeepOldFile(saveIni, QStringLiteral("config.ini"), vdtest::SavedAs::Merged);
    vdtest::expectVanishingFolderFails(saveIni, QStringLiteral("config.ini"));
    vdtest::expectFullDiskKeepsOldFile(saveIni, QStringLiteral("config.ini"));

    vdtest::TempDir tmp;
    TvdWriteFault fault;
    fault.bytesLeft = 10;
    TvdScopedWriteFault scope(fault);
    try {
        saveIni(tmp.file("x.ini"));
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to %1").arg(tmp.file("x.ini")));
    }
}

} // namespace

// A save never takes the name of a file a running job reads, under the name
// it has when the save opens nor under the one it has as it takes it: a
// symbolic link made meanwhile onto the input is refused, naming both, and
// the input and the link stay as they were, with nothing left beside them.
TEST(AtomicFile, ALinkOntoAFileAJobReadsIsRefusedAsTheFileTakesItsName)
{
    vdtest::TempDir tmp;
    const QString input = tmp.file("in.txt"), out = tmp.file("out.txt");
    ASSERT_TRUE(vdtest::writeFile(input, "input"));
    const QString refusal =
        QStringLiteral("refusing to write %1: it is the same file as the template %2").arg(out, input);
    TvdReadFilesScope reading({{QStringLiteral("template"), input}});
    {
        // Made before the save opens.
        ASSERT_TRUE(QFile::link(input, out));
        TvdAtomicFile early(out);
        EXPECT_FALSE(early.open());
        EXPECT_EQ(early.failureText(), refusal);
        ASSERT_TRUE(QFile::remove(out));
    }
    {
        // Made while the save is written, just before it takes its name.
        TvdWriteFault fault;
        fault.beforeCommit = [&] { EXPECT_TRUE(QFile::link(input, out)); };
        TvdScopedWriteFault faults(fault);
        TvdAtomicFile late(out);
        ASSERT_TRUE(late.open());
        EXPECT_EQ(late.write("output"), 6);
        EXPECT_FALSE(late.commit());
        EXPECT_EQ(late.failureText(), refusal);
        // The usual message of a failed save is the refusal alone.
        EXPECT_EQ(vdSaveWriteMessage(out, late.failureText()), refusal);
    }
    EXPECT_EQ(vdtest::readFile(input), QByteArray("input"));
    EXPECT_TRUE(QFileInfo(out).isSymLink());
    EXPECT_EQ(vdtest::filesIn(tmp.path()), (QStringList{QStringLiteral("in.txt"), QStringLiteral("out.txt")}));
    // The refusal is one of the job's, also as a cause of a failure or said
    // to a user; another failure of the job is not.
    EXPECT_TRUE(reading.Refused(refusal));
    EXPECT_TRUE(reading.Refused(QStringLiteral("PDF export failed: ") + refusal));
    EXPECT_TRUE(reading.Refused(vdOutputRefusalSentence(refusal)));
    EXPECT_FALSE(reading.Refused(vdSaveWriteMessage(out, QStringLiteral("No space left on device"))));
    EXPECT_FALSE(reading.Refused(QStringLiteral("the report makes no page")));
}

// A refusal belongs to the jobs open when it was made (an outer one too):
// a later job whose failure says the same words for a cause of its own
// fails as it does, not as refused; and a refusal with no job open is kept
// by none.
TEST(ReadFiles, ARefusalIsTheJobsThatMadeIt)
{
    const QString refusal = QStringLiteral("refusing to write out.pdf: it is the same file as the template in.vd3");
    vdNoteSaveRefused(refusal);
    {
        TvdReadFilesScope outer;
        {
            TvdReadFilesScope inner;
            vdNoteSaveRefused(refusal);
            EXPECT_TRUE(inner.Refused(refusal));
        }
        EXPECT_TRUE(outer.Refused(refusal));
    }
    TvdReadFilesScope later;
    EXPECT_FALSE(later.Refused(QStringLiteral("PDF export failed: ") + refusal));
}

// The files of a job are refused while its scope is open, those of an outer
// job too; a file read by a name made during the run joins every job open,
// so the outer one still refuses it once the inner one has ended.
TEST(ReadFiles, ScopesNestAndTakeTheFilesReadOnTheWay)
{
    vdtest::TempDir tmp;
    const QString a = tmp.file("a.vd3"), b = tmp.file("b.png");
    ASSERT_TRUE(vdtest::writeFile(a, "a"));
    ASSERT_TRUE(vdtest::writeFile(b, "b"));
    vdNoteFileRead({QStringLiteral("linked picture"), b}); // no job: kept nowhere
    EXPECT_TRUE(vdRefusalOverReadFiles(a).isEmpty());
    {
        TvdReadFilesScope outer({{QStringLiteral("template"), a}});
        {
            TvdReadFilesScope inner;
            vdNoteFileRead({QStringLiteral("linked picture"), b});
            EXPECT_EQ(vdRefusalOverReadFiles(b),
                      QStringLiteral("refusing to write %1: it is the same file as the linked picture %1").arg(b));
            EXPECT_EQ(vdRefusalOverReadFiles(a),
                      QStringLiteral("refusing to write %1: it is the same file as the template %1").arg(a));
        }
        EXPECT_FALSE(vdRefusalOverReadFiles(b).isEmpty());
        EXPECT_FALSE(vdRefusalOverReadFiles(a).isEmpty());
    }
    EXPECT_TRUE(vdRefusalOverReadFiles(a).isEmpty());
    EXPECT_TRUE(vdRefusalOverReadFiles(b).isEmpty());
}

// A name that leads nowhere (a link to itself, links in a circle) is refused
// with the system's reason, as `cat >` refuses it; renaming the new file
// over the link would replace the link. Every save goes through here (the
// designer's, the preview's, the demo's).
TEST(AtomicFile, ALinkThatLeadsNowhereIsRefusedAndKept)
{
    vdtest::TempDir tmp;
    const QString self = tmp.file("self.txt"), a = tmp.file("a.txt"), b = tmp.file("b.txt");
    ASSERT_EQ(::symlink("self.txt", QFile::encodeName(self).constData()), 0);
    ASSERT_EQ(::symlink("b.txt", QFile::encodeName(a).constData()), 0);
    ASSERT_EQ(::symlink("a.txt", QFile::encodeName(b).constData()), 0);
    for (const QString &path : {self, a}) {
        SCOPED_TRACE(path.toStdString());
        const TvdSaveResult r = vdAtomicSaveBytes(path, "new");
        EXPECT_EQ(r.stage, TvdSaveResult::NotCreated);
        EXPECT_EQ(r.reason.toStdString(), qt_error_string(ELOOP).toStdString());
        EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
    EXPECT_EQ(QFile::symLinkTarget(self), self);
    EXPECT_EQ(QFile::symLinkTarget(a), b);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("self.txt")}));
}

// The file is written under the bytes of its name, also where they are no
// UTF-8 (Qt's own files would write U+FFFD in their place), in a folder of
// such a name too; a link is followed to the file it names, and the new
// contents keep the old file's permissions.
TEST(AtomicFile, WritesExactlyTheNameGiven)
{
    vdtest::TempDir tmp;
    const QByteArray folder = QFile::encodeName(tmp.path()) + "/d\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray name = folder + "/out\xff.txt";
    const QString path = vdFileNameFromBytes(name);
    ASSERT_TRUE(vdAtomicSaveBytes(path, "first").ok());
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    const QByteArray link = folder + "/link\xff";
    ASSERT_EQ(::symlink("out\xff.txt", link.constData()), 0);
    ASSERT_TRUE(vdAtomicSaveBytes(vdFileNameFromBytes(link), "second").ok());
    QFile f;
    ASSERT_TRUE(vdOpenForReading(f, path).isEmpty());
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::lstat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::lstat(link.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Nothing else beside them: no file of another name, no temporary file.
    EXPECT_EQ(vdtest::namesIn(folder), (QList<QByteArray>{"link\xff", "out\xff.txt"}));
    vdtest::removeFolder(folder);
}
