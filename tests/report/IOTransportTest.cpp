/*
 * Checks the layer that carries reports to and from disk: path cleaning, the file, compressed and
 * dialog transports, the registry and temporary folders. Tests that drive a transport themselves
 * set FilterAccess, ask GetStream for a device, use it, and release it with FreeStream or
 * CloseFilter before reading the file back. The transport keeps its open files in a tree of nodes
 * that follows the folders, and closing empties it. Some state is shared by the whole process: the
 * registry, which a transport built without arguments joins for its lifetime, the dialog runner
 * and the current folder. Tests that change these compare relative counts or put the old value
 * back.
 */
#include "core/vdXML.h"
#include "report/vdxClass_io.h"
#include "report/vdxIOTransportDialog.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "platform/UiProvider.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

struct NormCase {
    const char *in;
    const char *out;
};

TEST(PathNormalisation, Table)
{
    // A ".." takes away the folder before it: in C:\a\b\c\..\..\d first c goes, then b, leaving
    // C:\a\d. At the root there is nothing left to take, so further ".." parts simply vanish.
    const NormCase cases[] = {
        {R"(C:\a\b\..\c\.\d.vd3)", R"(C:\a\c\d.vd3)"},
        {R"(C:\..\x)", R"(C:\x)"},
        {R"(C:\a\..\..\x)", R"(C:\x)"},
        {R"(C:\a\b\c\..\..\d)", R"(C:\a\d)"},
        {R"(C:\a\.\.\b)", R"(C:\a\b)"},
        {R"(C:\a\b\..)", R"(C:\a\b\..)"}, // not followed by a separator
        {R"(C:\a\..b\c)", R"(C:\a\..b\c)"},
        {R"(\\srv\share\..\x)", R"(\\srv\share\..\x)"}, // no drive: unchanged
        {"/a/b/../c/./d.vd3", "/a/c/d.vd3"},
        {"/../x", "/x"},
        {"/a/../../x", "/x"},
        {R"(a\..\b)", R"(a\..\b)"}, // relative: unchanged
        {"../x", "../x"},
        {"", ""},
        {"ab", "ab"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vdxNormalizePath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

class FileTransport : public ::testing::Test {
protected:
    vdtest::TempDir tmp;
};

TEST_F(FileTransport, SameStreamForSameAccessAndNewStreamForOther)
{
    const QString path = tmp.file("one.txt");
    ASSERT_TRUE(vdtest::writeFile(path, "abc"));
    // With true as second argument the transport stays out of the registry, so it is not offered
    // to other code while the test runs.
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faRead;
    QIODevice *s1 = t.GetStream(path);
    ASSERT_NE(s1, nullptr);
    // The same name with the same access answers the device already open instead of opening the
    // file twice.
    EXPECT_EQ(t.GetStream(path), s1);
    EXPECT_EQ(s1->readAll(), QByteArray("abc"));

    // The device opened above is for reading only, so after a change of access the same name has
    // to give one that can be written. The pointer s1 is not used again after this.
    t.FilterAccess = faWrite;
    QIODevice *s2 = t.GetStream(path);
    ASSERT_NE(s2, nullptr);
    s2->write("xyz!");
    // The contents are checked only after closing, because until the stream is released the bytes
    // need not be in the file.
    t.CloseFilter();
    EXPECT_EQ(vdtest::readFile(path), QByteArray("xyz!"));
}

TEST_F(FileTransport, EmptyNameUsesFileNameAndNodesFollowThePath)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    t.BasePath = tmp.path();
    // Neither sub nor deeper exists yet; GetStream has to create both on the way to the file.
    t.FileName = tmp.file("sub/deeper/out.bin");
    QIODevice *s = t.GetStream();
    ASSERT_NE(s, nullptr);
    s->write("data");
    EXPECT_TRUE(QFileInfo(tmp.file("sub/deeper")).isDir());
    // The tree mirrors the path below BasePath: sub, then deeper, then out.bin.
    TvdxNode *sub = t.RootNode()->Find(QStringLiteral("SUB"));
    ASSERT_NE(sub, nullptr); // names ignore letter case
    // The file lies two levels down, so the root counts files through its subfolders.
    EXPECT_EQ(t.RootNode()->FilesCount(), 1);
    TvdxNode *file = t.GetFileNode();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Name(), QStringLiteral("out.bin"));
    // The node holds the very device that GetStream returned, which is how a stream and its name
    // are linked.
    EXPECT_EQ(file->ObjectData(), s);
    t.CloseFilter();
    EXPECT_EQ(t.RootNode()->Count(), 0);
    EXPECT_EQ(vdtest::readFile(tmp.file("sub/deeper/out.bin")), QByteArray("data"));
}

TEST_F(FileTransport, BasePathIsAPrefixOnlyAtASeparator)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    // The path of folder ab begins with the text of the base path. A plain text comparison would
    // cut it off and leave "b/y.txt", and a node called b would appear; the separator after the
    // prefix has to be checked too.
    t.BasePath = tmp.file("a");
    ASSERT_TRUE(QDir().mkdir(tmp.file("a")));
    ASSERT_TRUE(QDir().mkdir(tmp.file("ab")));
    t.GetStream(tmp.file("a/x.txt"));
    t.GetStream(tmp.file("ab/y.txt"));
    EXPECT_NE(t.RootNode()->Find(QStringLiteral("x.txt")), nullptr);
    EXPECT_EQ(t.RootNode()->Find(QStringLiteral("b")), nullptr);
    // The file outside the base path is still counted in the tree and, as checked below, written.
    EXPECT_EQ(t.RootNode()->FilesCount(), 2);
    t.CloseFilter();
    EXPECT_TRUE(QFileInfo::exists(tmp.file("ab/y.txt")));
}

TEST_F(FileTransport, MissingFileRaisesOpenError)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faRead;
    // Reading never creates a file. The failure arrives as an exception, not as a null stream.
    EXPECT_THROW(t.GetStream(tmp.file("nope.vd3")), EFOpenError);
}

TEST_F(FileTransport, FreeStreamReleasesOnlyThatStream)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    QIODevice *a = t.GetStream(tmp.file("a.txt"));
    QIODevice *b = t.GetStream(tmp.file("b.txt"));
    ASSERT_NE(a, b);
    t.FreeStream(a);
    // The tree can be searched by device as well as by name, which shows here that a is gone and b
    // is not.
    EXPECT_EQ(t.RootNode()->Find(a, true), nullptr);
    EXPECT_NE(t.RootNode()->Find(b, true), nullptr);
    t.FreeStream(a); // unknown now: nothing happens
    QList<QPair<QString, QIODevice *>> names;
    t.CopyStreamsNames(names);
    // Names outlast their streams: a.txt is still listed after its stream was released, together
    // with b.txt, which is open.
    ASSERT_EQ(names.size(), 2);
}

TEST_F(FileTransport, ContainersAndCurrentContainer)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    t.BasePath = tmp.path();
    // The flag makes the new container the current one as well, and the folder is created on disk
    // at once.
    t.CreateContainer(QStringLiteral("images"), true);
    EXPECT_EQ(t.CurrentContainer(), QStringLiteral("images"));
    EXPECT_TRUE(QFileInfo(tmp.file("images")).isDir());
    // Choosing a container that does not exist leaves the current one in place. An empty name is
    // not an error but leads back out of the containers.
    t.SetCurrentContainer(QStringLiteral("missing"));
    EXPECT_EQ(t.CurrentContainer(), QStringLiteral("images"));
    t.SetCurrentContainer(QString());
    EXPECT_EQ(t.CurrentContainer(), QString());
    t.DeleteContainer(QStringLiteral("images"));
    EXPECT_EQ(t.RootNode()->Count(), 0);
}

TEST(CompressedTransport, RoundTrip)
{
    vdtest::TempDir tmp;
    QByteArray payload;
    auto *rng = QRandomGenerator::global();
    // Random bytes hardly compress, and 70,000 of them are more than 65,536, so a payload of this
    // size also crosses a 64 KiB buffer.
    for (int i = 0; i < 70000; ++i)
        payload.append(char(rng->bounded(256)));
    const QString path = tmp.file("report.vd3");
    {
        TvdxSaveToCompressedFilter out(nullptr, true);
        out.FilterAccess = faWrite;
        out.BasePath = tmp.path();
        ASSERT_TRUE(out.OpenFilter());
        QIODevice *s = out.GetStream(path);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->write(payload), payload.size());
        // The processing step answers false here, and the save carries on regardless: the payload
        // must still come back byte for byte.
        EXPECT_FALSE(out.DoFilterProcessStream(s, nullptr));
        out.FreeStream(s, path);
        out.CloseFilter();
    }
    // A second transport reads the file, so the payload has to come from disk and not from a
    // stream the first one kept open.
    TvdxSaveToCompressedFilter in(nullptr, true);
    in.FilterAccess = faRead;
    ASSERT_TRUE(in.OpenFilter());
    QIODevice *s = in.GetStream(path);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->readAll(), payload);
    in.CloseFilter();
}

TEST(CompressedTransport, ReportRoundTrip)
{
    vdtest::TempDir tmp;
    const QString path = tmp.file("compressed.vd3");
    {
        TvdxReport report;
        auto *page = new TvdxReportPage(&report);
        page->SetParent(&report);
        page->SetName(QStringLiteral("FirstPage"));
        TvdxSaveToCompressedFilter out(nullptr, true);
        // The test neither sets FilterAccess nor opens or closes the filter, for the save as for
        // the load below; SaveToFilter and LoadFromFilter see to that.
        out.BasePath = tmp.path();
        // The option must be off beforehand, or its being on after the save would prove nothing.
        ASSERT_FALSE(report.ReportOptions()->Compressed());
        EXPECT_TRUE(report.SaveToFilter(&out, path));
        // No compressor is installed: the template stays plain, marked compressed.
        EXPECT_TRUE(report.ReportOptions()->Compressed());
    }
    // The page name can be read in the raw file, which shows that the template was not compressed.
    EXPECT_TRUE(vdtest::readFile(path).contains("FirstPage"));
    TvdxReport back;
    TvdxSaveToCompressedFilter in(nullptr, true);
    EXPECT_TRUE(back.LoadFromFilter(&in, path));
    EXPECT_NE(back.FindObject(QStringLiteral("FirstPage")), nullptr);
    EXPECT_EQ(in.RootNode()->Count(), 0); // closed after use
}

TEST(CompressedTransport, FilterStringsFollowThePlace)
{
    TvdxSaveToCompressedFilter t(nullptr, true);
    EXPECT_EQ(t.DefaultExt, QStringLiteral(".vp3"));
    EXPECT_EQ(t.GetDescription(), QStringLiteral("Compressed report (*.vd3)|*.vd3"));
    // FilterString also sets DefaultExt, which was .vp3 until now and is .vd3 afterwards. Code
    // that wants the extension for the current CreatedFrom has to call FilterString first.
    EXPECT_EQ(t.FilterString(), QStringLiteral("Compressed report (*.vd3)|*.vd3"));
    EXPECT_EQ(t.DefaultExt, QStringLiteral(".vd3"));
    t.CreatedFrom = fvPreview;
    EXPECT_EQ(t.FilterString(), QStringLiteral("Compressed prepared report (*.vp3)|*.vp3"));
    EXPECT_EQ(t.DefaultExt, QStringLiteral(".vp3"));
    // Visibility is a set of bits and does not follow CreatedFrom: the filter offers itself in the
    // file dialogs of both designer and preview.
    EXPECT_EQ(t.Visibility(), unsigned(fvDesignerFileFilter | fvPreviewFileFilter));
}

TEST(TransportRegistry, UnregisteredTransportsAreNeverListed)
{
    TvdxSaveToCompressedFilter registered;
    TvdxSaveToCompressedFilter unregistered(nullptr, true);
    QList<QPair<QString, TvdxCustomIOTransport *>> list;
    vdxFillIOTransportList(list, fvDesignerFileFilter);
    // Other transports may be registered in the same process, so the test looks for its own two by
    // address instead of expecting a certain length. One hit also means that nothing is listed
    // twice.
    int hits = 0;
    for (const auto &e : list) {
        EXPECT_NE(e.second, &unregistered);
        hits += e.second == &registered;
    }
    EXPECT_EQ(hits, 1);
    // The plain file transport is never offered.
    TvdxIOTransportFile file;
    // A transport without a visibility bit matches no request, even though it is registered.
    EXPECT_EQ(file.Visibility(), 0u);
    vdxFillIOTransportList(list, fvExport);
    for (const auto &e : list)
        EXPECT_NE(e.second, &file);
}

TEST(TransportRegistry, DestroyedTransportLeavesTheRegistry)
{
    // The registry is shared by the process and need not be empty here, so the counts are compared
    // with this starting value.
    const int before = vdxIOTransportRegistry().Count();
    {
        TvdxSaveToCompressedFilter t;
        EXPECT_EQ(vdxIOTransportRegistry().Count(), before + 1);
        vdxIOTransportRegistry().Register(&t); // a repeat is ignored
        EXPECT_EQ(vdxIOTransportRegistry().Count(), before + 1);
    }
    // Leaving the block destroys the transport, which must take itself out of the registry;
    // otherwise a dangling pointer would stay in the list.
    EXPECT_EQ(vdxIOTransportRegistry().Count(), before);
}

TEST(NodeTree, EventsAndFileCounts)
{
    TvdxNode root;
    QStringList log;
    root.OnAddItem = [&](const QString &n, bool use, QObject *) { log << QStringLiteral("+%1/%2").arg(n).arg(use); };
    root.OnRemoveItem = [&](const QString &n, bool use, QObject *) { log << QStringLiteral("-%1/%2").arg(n).arg(use); };
    TvdxNode *dir = root.Add(QStringLiteral("b"));
    // Having an object is what makes a node count as a file: of the three nodes added, the folders
    // b and A carry none, so the count is 1.
    TvdxNode *file = dir->Add(QStringLiteral("x"), new QObject);
    root.Add(QStringLiteral("A"));
    EXPECT_EQ(root.FilesCount(), 1);
    EXPECT_EQ(dir->FilesCount(), 1);
    EXPECT_EQ(root.GetNode(0)->Name(), QStringLiteral("A")); // name order, case ignored
    file->SetName(QStringLiteral("y"));
    // Renaming is reported as removing the old name and adding the new one, so a listener that
    // handles those two events needs nothing special for renames.
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"-x/0", "+y/0"}));
    // RemoveNode takes the node out of the tree without destroying it. The test owns it from here
    // and deletes it below. The file inside leaves with it, which brings the root's count to 0.
    root.RemoveNode(dir);
    EXPECT_EQ(root.FilesCount(), 0);
    EXPECT_EQ(root.Count(), 1);
    delete dir;
}

// ---------------------------------------------------------------------------
// Temporary folders.

TEST(TempContainer, CreatedPrivatelyAndRemovedWithItsFiles)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    t.CreateTempContainer();
    const QString folder = t.TempFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QFileInfo info(folder);
    ASSERT_TRUE(info.isDir());
    // Creating the container also moves BasePath into it, so files made from now on are filed in
    // the tree relative to that folder.
    EXPECT_EQ(t.BasePath, folder);
    // Only the owner may enter it.
    EXPECT_FALSE(info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
    // This stream is still open when the container is freed, and its subfolder was made on demand.
    // Both must be dealt with for the folder to disappear.
    QIODevice *s = t.GetStream(folder + QStringLiteral("/sub/page1.xml"));
    s->write("x");
    t.FreeTempContainer();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(TempContainer, TwoTransportsNeverShareAFolder)
{
    TvdxIOTransportFile a(nullptr, true), b(nullptr, true);
    // Both transports live in one process at the same time, so a folder name made from the process
    // alone would be the same for both.
    a.FilterAccess = b.FilterAccess = faWrite;
    a.CreateTempContainer();
    b.CreateTempContainer();
    EXPECT_NE(a.TempFolder(), b.TempFolder());
}

TEST(TempContainer, CleanupStaysInsideItsFolder)
{
    vdtest::TempDir outside;
    const QString victim = outside.file("keep.txt");
    const QString victimDir = outside.file("keepdir");
    ASSERT_TRUE(vdtest::writeFile(victim, "precious"));
    ASSERT_TRUE(QDir().mkdir(victimDir));
    ASSERT_TRUE(vdtest::writeFile(victimDir + QStringLiteral("/inner.txt"), "precious"));

    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    t.CreateTempContainer();
    const QString folder = t.TempFolder();
    // A link to a folder outside, a ".." name and a base path changed later.
    ASSERT_TRUE(QFile::link(victimDir, folder + QStringLiteral("/link")));
    // Two links lead out of the folder, one to a directory and one to a file. The cleanup has to
    // remove the links themselves and leave their targets alone.
    ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/filelink")));
    // This name begins with the temporary folder's own path but leads to the file outside, so
    // comparing the start of the text is not enough to tell where it lies.
    const QString dotdot = folder + QStringLiteral("/../") + QDir(QFileInfo(folder).path()).relativeFilePath(victim);
    ASSERT_TRUE(QFileInfo::exists(dotdot));
    // The two nodes claim files that lie outside the folder. A cleanup that deleted whatever the
    // nodes name would delete the victim.
    t.RootNode()->Add(QStringLiteral("escape"))->SetOriginalName(dotdot);
    t.RootNode()->Add(QStringLiteral("outside"))->SetOriginalName(victim);
    // BasePath no longer points at the temporary folder, so the cleanup must remember which folder
    // it created instead of deleting the current base path.
    t.BasePath = outside.path();
    t.FreeTempContainer();

    // Being careful must not mean giving up: the temporary folder itself still has to go, links
    // included.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(vdtest::readFile(victim), QByteArray("precious"));
    EXPECT_EQ(vdtest::readFile(victimDir + QStringLiteral("/inner.txt")), QByteArray("precious"));
}

TEST(TempContainer, TempFilterIsFreedWithItsFolderOnClose)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    // TempFilter makes a second transport with a temporary folder of its own. It belongs to t, so
    // the test does not delete it.
    TvdxCustomIOTransport *temp = t.TempFilter();
    ASSERT_NE(temp, nullptr);
    // The name is copied now, because the temporary transport is gone after CloseFilter and could
    // not be asked.
    const QString folder = static_cast<TvdxIOTransportFile *>(temp)->TempFolder();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    t.CloseFilter();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(DeleteFolder, RemovesLinksWithoutFollowingThem)
{
    vdtest::TempDir a, b;
    ASSERT_TRUE(vdtest::writeFile(b.file("t.txt"), "keep"));
    const QString root = a.file("root");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/x/y")));
    ASSERT_TRUE(vdtest::writeFile(root + QStringLiteral("/x/y/f"), "1"));
    // The link stands for a directory, so a walk that descends into whatever looks like a folder
    // would empty b before removing root.
    ASSERT_TRUE(QFile::link(b.path(), root + QStringLiteral("/x/lnk")));
    vdxDeleteFolder(root);
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(vdtest::readFile(b.file("t.txt")), QByteArray("keep"));
    vdxDeleteFolder(a.file("missing")); // nothing to do, no error
}

// ---------------------------------------------------------------------------
class DialogTransport : public ::testing::Test {
protected:
    // The runner is one function for the whole process. The tests replace it with lambdas that
    // capture their local variables by reference, so the old one must be back before another test
    // could call it.
    void SetUp() override { saved = vdxFileDialogRunner(); }
    void TearDown() override { vdxFileDialogRunner() = saved; }
    TvdxFileDialogRunner saved;
};

TEST_F(DialogTransport, CancelAnswersFalse)
{
    TvdxFileDialogRequest seen;
    vdxFileDialogRunner() = [&](const TvdxFileDialogRequest &r) {
        seen = r;
        // An answer left at its default values is not accepted, which is how a cancelled dialog
        // looks.
        return TvdxFileDialogAnswer{};
    };
    TvdxIOTransportFileDialog t(nullptr, true);
    t.FilterAccess = faWrite;
    t.OverwritePrompt = true;
    t.DefaultExt = QStringLiteral(".pdf");
    t.FileName = QStringLiteral("/some/dir/report.v1.pdf");
    t.SetFilterString(QStringLiteral("PDF (*.pdf)|*.pdf"));
    EXPECT_FALSE(t.OpenFilter());
    EXPECT_TRUE(seen.save);
    EXPECT_TRUE(seen.overwritePrompt);
    // Only the last extension is cut, so "report.v1.pdf" is proposed as "report.v1", and the
    // folder goes separately into initialDir.
    EXPECT_EQ(seen.fileName, QStringLiteral("report.v1"));
    EXPECT_EQ(seen.initialDir, QStringLiteral("/some/dir"));
    // Only the beginning is compared, because the dialog transport adds the filters of registered
    // transports after its own.
    EXPECT_TRUE(seen.filter.startsWith(QStringLiteral("PDF (*.pdf)|*.pdf")));
}

TEST_F(DialogTransport, ChosenFilterRoutesToTheClone)
{
    vdtest::TempDir tmp;
    TvdxSaveToCompressedFilter offered; // registered, offered in the designer's file filters
    TvdxIOTransportFileDialog t(nullptr, true);
    t.CreatedFrom = fvDesigner;
    t.FilterAccess = faWrite;
    t.SetFilterString(QStringLiteral("Report (*.vd3)|*.vd3"));
    int cloneIndex = -1;
    vdxFileDialogRunner() = [&](const TvdxFileDialogRequest &r) {
        const QStringList parts = r.filter.split(u'|');
        // The filter string alternates descriptions and patterns, so i moves by 2, and starting at
        // 2 skips the dialog's own pair. Filter numbers start at 1: the pair at i = 2 is number 2
        // / 2 + 1 = 2.
        for (int i = 2; i + 1 < parts.size(); i += 2)
            if (parts[i] == QStringLiteral("Compressed report (*.vd3)"))
                cloneIndex = i / 2 + 1;
        TvdxFileDialogAnswer a;
        a.accepted = true;
        a.fileName = tmp.file("out.xyz");
        a.filterIndex = cloneIndex;
        return a;
    };
    ASSERT_TRUE(t.OpenFilter());
    // If the compressed filter was never offered, the index is still -1 and the test stops here.
    ASSERT_GE(cloneIndex, 2);
    ASSERT_NE(t.ChosenFilter(), nullptr);
    // The typed extension .xyz gives way to that of the chosen filter.
    EXPECT_EQ(t.FileName, tmp.file("out.vd3"));
    QIODevice *s = t.GetStream(t.FileName);
    ASSERT_NE(s, nullptr);
    s->write("zz");
    t.CloseFilter();
    // The chosen filter lasts as long as the filter is open; closing lets go of it and finishes
    // the file it was writing.
    EXPECT_EQ(t.ChosenFilter(), nullptr);
    EXPECT_EQ(vdtest::readFile(tmp.file("out.vd3")), QByteArray("zz"));
}

// A dialog that hands back a name as typed: the save adds the chosen
// filter's extension and asks before that file is replaced; an open keeps
// the name as it is.
TEST_F(DialogTransport, ABareNameTakesTheChosenFiltersExtension)
{
    vdtest::TempDir tmp;
    HeadlessUiProvider ui;
    // Declared after ui, so it is destroyed first and the provider is never in place once it no
    // longer exists.
    TvdScopedUiProvider scope(&ui);
    const struct {
        const char *what;
        TvdxFilterAccess access;
        const char *typed;
        int filterIndex;
        bool existing;
        // 0 stands for no queued answer, for cases in which no question is expected.
        int answer;
        const char *opened; // nullptr: not opened
    } cases[] = {
        {"a bare name", faWrite, "label", 1, false, 0, "label.vd3"},
        {"the second filter", faWrite, "label", 2, false, 0, "label.txt"},
        {"a name with its extension", faWrite, "label.vd3", 1, false, 0, "label.vd3"},
        {"another extension", faWrite, "label.old", 1, false, 0, "label.old"},
        {"a bare name over a file, No", faWrite, "kept", 1, true, IDNO, nullptr},
        {"a bare name over a file, Yes", faWrite, "kept", 1, true, IDYES, "kept.vd3"},
        {"opening", faRead, "label", 1, false, 0, "label"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The typed name is "kept", and no file of that name exists; only kept.vd3 does. A dialog
        // that checked the typed name would not have asked, so the question has to come after the
        // extension is added.
        if (c.existing) {
            ASSERT_TRUE(vdtest::writeFile(tmp.file("kept.vd3"), "old"));
        }
        TvdxIOTransportFileDialog t(nullptr, true);
        t.FilterAccess = c.access;
        t.DefaultExt = QStringLiteral(".vd3");
        t.SetFilterString(QStringLiteral("Report (*.vd3)|*.vd3|Text (*.txt)|*.txt"));
        vdxFileDialogRunner() = [&](const TvdxFileDialogRequest &) {
            TvdxFileDialogAnswer a;
            a.accepted = true;
            a.fileName = tmp.file(QString::fromLatin1(c.typed));
            a.filterIndex = c.filterIndex;
            return a;
        };
        // One provider serves the whole table, so prompts from the round before must not be
        // counted in this one.
        ui.ClearPrompts();
        if (c.answer)
            ui.QueueAnswer(c.answer);
        const bool opened = t.OpenFilter();
        // Answering No to the question ends like a cancelled dialog: OpenFilter is false.
        EXPECT_EQ(opened, c.opened != nullptr);
        if (c.opened) {
            EXPECT_EQ(t.FileName, tmp.file(QString::fromLatin1(c.opened)));
        }
        ASSERT_EQ(ui.Prompts().size(), c.existing ? 1 : 0);
        if (c.existing) {
            EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("kept.vd3 already exists.\nDo you want to replace it?"));
        }
        t.CloseFilter();
    }
}

TEST(DialogTransportDefaultDialog, ThroughTheUiProviderWithTheFilterOfTheChosenFile)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    // The headless provider answers the next file question with this text instead of showing a
    // dialog.
    ui.QueueText(QStringLiteral("/out/report.VP3"));
    TvdxFileDialogRequest r;
    r.save = true;
    r.fileName = QStringLiteral("report");
    r.defaultExt = QStringLiteral(".vd3");
    r.initialDir = QStringLiteral("/out");
    r.filter = QStringLiteral("Report (*.vd3)|*.vd3|Compressed prepared report (*.vp3)|*.vp3");
    const TvdxFileDialogAnswer a = vdxFileDialogRunner()(r);
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.fileName, QStringLiteral("/out/report.VP3"));
    // The number is worked out from the name that came back: .VP3 matches the second pattern with
    // letter case ignored, although the default extension belongs to the first.
    EXPECT_EQ(a.filterIndex, 2);
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("SaveFileName"));

    // Nothing queued: the headless provider cancels.
    EXPECT_FALSE(vdxFileDialogRunner()(r).accepted);

    // A bare name takes the extension of the filter the dialog starts with
    // (the one the proposed name matches), as Qt's dialog does.
    ui.ClearPrompts();
    ui.QueueText(QStringLiteral("/out/label"));
    // The default extension now matches the second filter, so the dialog starts with that one: the
    // bare name gets .vp3 and the number is again 2.
    r.defaultExt = QStringLiteral(".vp3");
    const TvdxFileDialogAnswer bare = vdxFileDialogRunner()(r);
    EXPECT_EQ(bare.fileName, QStringLiteral("/out/label.vp3"));
    EXPECT_EQ(bare.filterIndex, 2);
}

TEST(DialogTransportStartUp, ListsOneInstance)
{
    // The count is taken after this first call, so it makes no difference whether the dialog
    // transport was already registered when the test began.
    vdxInitDialogIOTransport();
    const int count = vdxIOTransportRegistry().Count();
    vdxInitDialogIOTransport();
    EXPECT_EQ(vdxIOTransportRegistry().Count(), count);
    EXPECT_NE(vdxDialogIOTransportClass(), nullptr);
    vdxDoneDialogIOTransport();
    // Two calls to initialise are undone by a single call here, so the calls are not counted
    // against each other.
    EXPECT_EQ(vdxIOTransportRegistry().Count(), count - 1);
}

} // namespace

namespace {
// Saves through the transport the way the report does: the stream is released
// on the way out, also when the save fails.
void saveThrough(const QString &path, const QByteArray &bytes, bool fail)
{
    TvdxIOTransportFile t(nullptr, true);
    t.FilterAccess = faWrite;
    QIODevice *s = t.GetStream(path);
    struct Free {
        TvdxIOTransportFile &t;
        QIODevice *s;
        // The guard is declared after t and therefore destroyed before it, so the transport still
        // exists here. The same FreeStream call runs for a good save and a failed one; what
        // differs is that in the failed one an exception is on its way.
        ~Free() { t.FreeStream(s); }
    } free{t, s};
    s->write(bytes);
    if (fail)
        throw Exception(QStringLiteral("save failed"));
}
} // namespace

TEST_F(FileTransport, FailedSaveKeepsTheOldFile)
{
    const QString path = tmp.file("report.vd3");
    ASSERT_TRUE(vdtest::writeFile(path, "old contents"));
    EXPECT_THROW(saveThrough(path, "half", true), Exception);
    // The four bytes were written without an error, but they must not have reached the file under
    // its real name. The old contents are replaced only when a save runs to its end.
    EXPECT_EQ(vdtest::readFile(path), QByteArray("old contents"));

    saveThrough(path, "new contents", false);
    EXPECT_EQ(vdtest::readFile(path), QByteArray("new contents"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.vd3")});
}

// A file name as an export filter hands it over: relative with a folder,
// bare, absolute, or bare under a default path; the file lands where the
// name says, relative names under the current folder.
TEST_F(FileTransport, ExportFileNamesLandWhereTheyPoint)
{
    struct Case {
        QString fileName, defaultPath, expected; // expected relative to the temporary folder
    } cases[] = {
        {"out/x.pdf", "", "out/x.pdf"},
        {"x.pdf", "", "x.pdf"},
        {"a/b/x.pdf", "", "a/b/x.pdf"},
        {"./dot/x.pdf", "", "dot/x.pdf"},
        {tmp.file("abs/x.pdf"), "", "abs/x.pdf"},
        {"x.pdf", "dp", "dp/x.pdf"},
        {"out\\y.pdf", "", "out/y.pdf"},
    };
    for (const char *folder : {"out", "a", "a/b", "dot", "abs", "dp"})
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QString::fromLatin1(folder)));
    const QString before = QDir::currentPath();
    // Relative names depend on the current folder, so the process moves into the temporary one.
    // The folder belongs to the whole process and is put back at the end.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    for (const Case &c : cases) {
        // A plain QObject can stand for an export filter, because InitFromExport gets the name and
        // the default path as properties looked up by name.
        QObject exportFilter;
        exportFilter.setProperty("FileName", c.fileName);
        exportFilter.setProperty("DefaultPath", c.defaultPath);
        TvdxIOTransportFile t(nullptr, true);
        t.InitFromExport(&exportFilter);
        // The exception is turned into a failure that names the file, and the loop goes on with
        // the other cases instead of ending the test at the first one.
        try {
            QIODevice *s = t.GetStream(t.FileName);
            ASSERT_NE(s, nullptr) << c.fileName.toStdString();
            s->write("pdf");
            t.CloseFilter();
        } catch (const Exception &e) {
            ADD_FAILURE() << c.fileName.toStdString() << ": " << e.message().toStdString();
        }
        EXPECT_EQ(vdtest::readFile(tmp.file(c.expected)), QByteArray("pdf")) << c.fileName.toStdString();
    }
    // This folder would exist if the "out" of "out/x.pdf" had been applied twice, once as the base
    // path and once more as part of the name.
    EXPECT_FALSE(QFileInfo::exists(tmp.file("out/out")));
    QDir::setCurrent(before);
}
