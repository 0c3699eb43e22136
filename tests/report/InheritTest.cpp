// Template inheritance: ancestors loaded through ParentReport, children that
// save only their differences, turning a report into an inheriting one, and
// the conflict dialog.
#include "core/vdXML.h"
#include "core/vdxVariables.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxInheritError.h"
#include "script/ov_iinterpreter.h"
#include "tests/common/NestedPasswordUi.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using vdtest::TempDir;

// Builds the page with the report as both owner and parent. The caller gets a bare pointer to use
// while the report lives and must not delete it.
TvdxReportPage *addPage(TvdxReport &r, const QString &name)
{
    auto *p = new TvdxReportPage(&r);
    p->SetParent(&r);
    p->SetName(name);
    return p;
}

// Top, width and height are the same for each shape, so Left is the mark the tests know a shape
// by: 10 and 100 come from the template, 400 and 500 from ownReport. Keep these values distinct,
// since some tests search by Left when the name may have changed.
TvdxShapeView *addShape(TvdxReport &r, TvdxComponent *parent, const QString &name, double left)
{
    auto *v = new TvdxShapeView(&r);
    v->SetParent(parent);
    v->SetName(name);
    v->SetBounds(left, 10, 50, 20);
    return v;
}

// base.vd3: one page with Shape1 and Shape2, a variable and a Pascal script.
void writeBase(const QString &path)
{
    TvdxReport base;
    TvdxReportPage *page = addPage(base, QStringLiteral("Page1"));
    addShape(base, page, QStringLiteral("Shape1"), 10);
    addShape(base, page, QStringLiteral("Shape2"), 100);
    TvdxVariable *v = base.Variables()->Add();
    v->SetName(QStringLiteral("Shared"));
    // The inner quotes belong to the value: it is an expression, stored as 'base' with its quotes,
    // and Calc evaluates it to the bare word base. Tests further down check both forms.
    v->SetValue(Variant(QStringLiteral("'base'")));
    // The closing brace in the second line matters. It would end a Pascal block comment early, and
    // ParentScriptCommentPerLanguage relies on it to bring out the line-by-line form.
    base.SetScriptText({QStringLiteral("begin"), QStringLiteral("  { base } Set('x', 1);"), QStringLiteral("end.")});
    base.SaveToFile(path);
}

QByteArray fileText(const QString &path) { return vdtest::readFile(path); }

// Installs a headless provider for the length of a test. The order of the members is part of the
// contract: scope takes the address of ui, so ui has to be built first and destroyed last. Tests
// that inspect prompts or answer dialogs create their own provider instead, because they need to
// reach it by name.
struct Silent {
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope{&ui};
};

// Follows one child through its whole life: attach an ancestor, change one inherited property, add
// an object, save, read back and finally detach. The saved text is checked as well as the reloaded
// objects, since a file holding full copies of everything would reload just as well.
TEST(InheritTest, ChildLoadsAncestorAndSavesOnlyItsDifferences)
{
    Silent silent;
    TempDir dir;
    writeBase(dir.file(QStringLiteral("base.vd3")));

    TvdxReport child;
    // The file name has to be set before ParentReport, because the relative name base.vd3 is
    // looked for in the folder of the report's own file.
    child.SetFileName(dir.file(QStringLiteral("child.vd3")));
    child.SetParentReport(QStringLiteral("base.vd3"));
    ASSERT_TRUE(child.ParentReportObject());
    auto *shape1 = qobject_cast<TvdxShapeView *>(child.FindObject(QStringLiteral("Shape1")));
    ASSERT_TRUE(shape1);
    EXPECT_TRUE(shape1->IsAncestor());
    EXPECT_TRUE(child.IsAncestor());
    ASSERT_EQ(child.Variables()->Count(), 1);
    EXPECT_TRUE(child.Variables()->Items(0)->IsInherited());

    // Moves Shape1 from the template's 10 to 33. This is the single difference on an inherited
    // object, so Left is the attribute expected in the saved element.
    shape1->SetLeft(33);
    // Own is placed on the inherited page, so the save has to write a new object inside an element
    // that otherwise holds only differences.
    addShape(child, shape1->Parent(), QStringLiteral("Own"), 200);
    child.SaveToFile(dir.file(QStringLiteral("child.vd3")));

    const QString saved = QString::fromUtf8(fileText(dir.file(QStringLiteral("child.vd3"))));
    EXPECT_TRUE(saved.contains(QLatin1String("ParentReport=\"base.vd3\""))) << saved.toStdString();
    // The expected text stops after Left without the closing of the tag, so this check does not
    // rule out further attributes. The Shape2 check includes the closing and therefore does.
    EXPECT_TRUE(saved.contains(QLatin1String("<inherited Name=\"Shape1\" Left=\"33\""))) << saved.toStdString();
    // Shape2 is untouched: named, nothing else.
    EXPECT_TRUE(saved.contains(QLatin1String("<inherited Name=\"Shape2\"/>"))) << saved.toStdString();
    // An object the child adds itself is written under its class name, not as an inherited
    // element, because there is no ancestor object to take its class from.
    EXPECT_TRUE(saved.contains(QLatin1String("<TvdxShapeView Name=\"Own\""))) << saved.toStdString();

    // Reading it back brings the ancestor, the change and the child's own object.
    TvdxReport again;
    ASSERT_TRUE(again.LoadFromFile(dir.file(QStringLiteral("child.vd3"))));
    auto *s1 = qobject_cast<TvdxComponent *>(again.FindObject(QStringLiteral("Shape1")));
    auto *s2 = qobject_cast<TvdxComponent *>(again.FindObject(QStringLiteral("Shape2")));
    auto *own = qobject_cast<TvdxComponent *>(again.FindObject(QStringLiteral("Own")));
    ASSERT_TRUE(s1 && s2 && own);
    EXPECT_DOUBLE_EQ(double(s1->Left()), 33);
    EXPECT_DOUBLE_EQ(double(s2->Left()), 100);
    EXPECT_TRUE(s2->IsAncestor());
    // The flag follows where an object came from, not where it sits: Own lies on an inherited page
    // and still is not an ancestor object.
    EXPECT_FALSE(own->IsAncestor());
    EXPECT_EQ(again.FileName(), dir.file(QStringLiteral("child.vd3")));
    ASSERT_TRUE(again.ParentReportObject());
    // The hidden ancestor is a separate report with its own objects. Its Shape1 stays at 10 while
    // the child's is at 33, and that gap is what a later save can find the difference from.
    EXPECT_DOUBLE_EQ(double(qobject_cast<TvdxComponent *>(again.ParentReportObject()->FindObject(QStringLiteral("Shape1")))->Left()), 10);

    // Emptying ParentReport clears every ancestor flag.
    again.SetParentReport(QString());
    EXPECT_FALSE(again.ParentReportObject());
    for (TvdxComponent *c : again.GetAllObjects())
        EXPECT_FALSE(c->IsAncestor()) << c->Name().toStdString();
    EXPECT_FALSE(again.IsAncestor());
}

// Checks a chain of three files, child to middle to base, and then that the ancestor's name is
// rewritten when the child is saved into another folder.
TEST(InheritTest, ChainOfAncestorsAndSavingElsewhereKeepsThePath)
{
    Silent silent;
    TempDir dir;
    writeBase(dir.file(QStringLiteral("base.vd3")));
    {
        TvdxReport middle;
        middle.SetFileName(dir.file(QStringLiteral("middle.vd3")));
        middle.SetParentReport(QStringLiteral("base.vd3"));
        // Takes the last page instead of assuming that index 0 is Page1, since a report that has
        // read a template also carries a data page.
        addShape(middle, middle.Pages(middle.PagesCount() - 1), QStringLiteral("Middle"), 300);
        middle.SaveToFile(dir.file(QStringLiteral("middle.vd3")));
    }
    TvdxReport child;
    child.SetFileName(dir.file(QStringLiteral("child.vd3")));
    child.SetParentReport(QStringLiteral("middle.vd3"));
    ASSERT_TRUE(child.ParentReportObject());
    EXPECT_TRUE(child.FindObject(QStringLiteral("Shape1")));
    EXPECT_TRUE(child.FindObject(QStringLiteral("Middle")));
    // Both levels must exist as objects: the child's ancestor is middle.vd3, and that one has
    // base.vd3 as its own ancestor.
    ASSERT_TRUE(child.ParentReportObject()->ParentReportObject());
    EXPECT_EQ(child.ParentReportObject()->ParentReport(), QStringLiteral("base.vd3"));

    // Saved into a sub-folder, the ancestor is named from there.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // Seen from the folder sub, middle.vd3 lies one level up, so the name changes from middle.vd3
    // to ../middle.vd3. Left as it was, it would point to sub/middle.vd3, which does not exist.
    child.SaveToFile(dir.file(QStringLiteral("sub/child.vd3")));
    EXPECT_EQ(child.ParentReport(), QStringLiteral("../middle.vd3"));
    TvdxReport again;
    // Loading from the new place shows that the rewritten name really leads to the ancestor, and
    // is not merely the expected text.
    ASSERT_TRUE(again.LoadFromFile(dir.file(QStringLiteral("sub/child.vd3"))));
    EXPECT_TRUE(again.FindObject(QStringLiteral("Middle")));
}

// A data set the application owns (as the demo's window and the tools'
// --dataset do) is what the bands of every level read: the hidden copies of
// the ancestors find it where the report finds it, and none of them has
// anything to say about it.
TEST(InheritTest, AnApplicationDataSetIsFoundByEveryAncestor)
{
    Silent silent;
    TempDir dir;
    TvdComponent application;
    // Declared ahead of the report that names it as owner, so it is destroyed after the report.
    // The data set belongs to it too and stays valid for the comparisons below.
    auto *rows = new TvdxUserDataSet(&application);
    rows->SetName(QStringLiteral("Rows"));
    rows->SetUserName(QStringLiteral("Rows"));
    vdtest::writeFile(dir.file(QStringLiteral("base.vd3")),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport>\n"
                      "<Datasets><item DataSetName=\"Rows\"/></Datasets>\n"
                      "<TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"Band\" Height=\"40\" "
                      "DataSetName=\"Rows\"/></TvdxReportPage>\n</TvdxReport>\n");
    // The middle level adds nothing of its own. It is there so that the data set has to be found
    // two levels above the opened report.
    vdtest::writeFile(dir.file(QStringLiteral("parent.vd3")),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"base.vd3\"/>\n");
    // The child repeats Page1 and Band by class and name but gives the band no DataSetName. The
    // link to Rows can therefore come only from base.vd3.
    const QByteArray childText = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\">"
                                 "<TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"Band\">"
                                 "<TvdxMemoView Name=\"Own\" Width=\"90\" Height=\"16\" Text=\"child\"/>"
                                 "</TvdxMasterData></TvdxReportPage></TvdxReport>\n";
    const QString child = dir.file(QStringLiteral("child.vd3"));
    vdtest::writeFile(child, childText);

    // The test does not register the data set with the report. Giving the report the application
    // as its owner is the one connection between the two.
    TvdxReport report(&application);
    ASSERT_TRUE(report.LoadFromFile(child));
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(QLatin1Char('\n')).toStdString();
    int levels = 0;
    // Starts at the opened report itself and climbs: level 0 is child.vd3, 1 is parent.vd3 and 2
    // is base.vd3. The counter advances together with the pointer and stands at 3 when the chain
    // ends.
    for (TvdxReport *r = &report; r; r = r->ParentReportObject(), ++levels) {
        SCOPED_TRACE(levels);
        auto *band = qobject_cast<TvdxMasterData *>(r->FindObject(QStringLiteral("Band")));
        ASSERT_TRUE(band);
        // Compares pointers, so a level that made its own data set of the same name would fail.
        EXPECT_EQ(band->DataSet(), rows);
        EXPECT_TRUE(r->Errors().isEmpty()) << r->Errors().join(QLatin1Char('\n')).toStdString();
    }
    // Without this count a chain cut short would pass, because the loop would simply check fewer
    // levels.
    EXPECT_EQ(levels, 3);
}

// child.vd3 → parent.vd3 (with a password) → base.vd3: a load that waits for
// the parent's password while another load of the child begins from the
// dialog's event loop. Each load sees only its own ancestors: neither is a
// circle, and each asks for the password once (the hidden copy of the
// parent does not ask again).
TEST(InheritTest, ALoadBegunWhileAnotherWaitsInADialogSeesOnlyItsOwnAncestors)
{
    // The headless provider sits behind the password one. What ends up in its prompt list is a
    // question the test did not expect.
    HeadlessUiProvider headless;
    vdtest::NestedPasswordUi ui(headless, QStringLiteral("secret"));
    TvdScopedUiProvider scope(&ui);
    TempDir dir;
    writeBase(dir.file(QStringLiteral("base.vd3")));
    // The password is stored encoded in the template, so the test encodes it with the report's own
    // function. The user interface above is given the plain word.
    vdtest::writeFile(dir.file(QStringLiteral("parent.vd3")),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"base.vd3\" "
                      "ReportOptions.Password=\"" + TvdxReport::EncodePassword(QStringLiteral("secret")).toUtf8() +
                          "\"/>\n");
    const QString child = dir.file(QStringLiteral("child.vd3"));
    vdtest::writeFile(child, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\"/>\n");

    TvdxReport first, second;
    first.SetSilentMode(TvdxEngineOptions::simSilent);
    second.SetSilentMode(TvdxEngineOptions::simSilent);
    bool secondLoaded = false;
    // Runs while the first load waits for its password, which places the whole load of second
    // inside that of first. Any state about the chain shared between loads would then show
    // child.vd3 as already open and be taken for a circle.
    ui.whileAsking = [&] { secondLoaded = second.LoadFromFile(child); };
    // By the time this returns the nested load has ended as well, so secondLoaded can be checked
    // straight after it.
    ASSERT_TRUE(first.LoadFromFile(child));
    ASSERT_TRUE(secondLoaded);
    for (TvdxReport *r : {&first, &second}) {
        SCOPED_TRACE(r == &first ? "the load that waited" : "the load begun meanwhile");
        EXPECT_TRUE(r->TemplateFaults().isEmpty()) << r->TemplateFaults().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r->Errors().isEmpty()) << r->Errors().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r->FindObject(QStringLiteral("Shape2")));
        ASSERT_TRUE(r->ParentReportObject());
        EXPECT_TRUE(r->ParentReportObject()->ParentReportObject());
    }
    // One question for each of the two loads. Asking again for the hidden copy of parent.vd3 would
    // raise the count.
    EXPECT_EQ(ui.asked, 2);
    // Reading the first prompt in the message is fine although the list is expected to be empty:
    // the streamed part is evaluated only when the check fails, and then there is a prompt.
    EXPECT_TRUE(headless.Prompts().isEmpty()) << headless.Prompts().first().text.toStdString();
}

// A name with a backslash is joined to the folder of the report first and to the application
// folder second. Each half of the test leaves a file in just one of the two places.
TEST(InheritTest, BackslashNameJoinsReportFolderThenApplicationFolder)
{
    Silent silent;
    TempDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("child"));
    writeBase(dir.file(QStringLiteral("base.vd3")));
    TvdxReport child;
    child.SetFileName(dir.file(QStringLiteral("child/child.vd3")));
    // From the folder child the two dots lead back to the temporary folder, where base.vd3 was
    // written. The backslash has to be treated as a folder separator even on a system where it is
    // a legal character in file names.
    child.SetParentReport(QStringLiteral("..\\base.vd3"));
    EXPECT_TRUE(child.FindObject(QStringLiteral("Shape1")));
    EXPECT_TRUE(child.Errors().isEmpty()) << child.Errors().join(QLatin1Char('\n')).toStdString();

    // Not beside the report: the application folder is tried.
    const QString name = QStringLiteral("vd_inherit_app_%1.vd3").arg(QCoreApplication::applicationPid());
    // The name given to the report starts with two dots, so the file goes one level above the
    // application folder. The process id in it keeps test runs going on at the same time from
    // using each other's file.
    const QString inApp = QDir(child.GetApplicationFolder()).filePath(QStringLiteral("../") + name);
    writeBase(inApp);
    TvdxReport other;
    // Beside this report the name would lead into the temporary folder, which holds no such file.
    // That miss is what forces the second place to be tried.
    other.SetFileName(dir.file(QStringLiteral("child/other.vd3")));
    other.SetParentReport(QStringLiteral("..\\") + name);
    // Removed before the check, so the file does not stay behind when the check fails. The
    // ancestor has been read by then, as Shape2 must still be found.
    QFile::remove(inApp);
    EXPECT_TRUE(other.FindObject(QStringLiteral("Shape2")));
}

// Covers an ancestor that does not exist, two files that name each other and a file that names
// itself. Each must end with a line in Errors; endless loading would show as a hang or a crash.
TEST(InheritTest, MissingAncestorAndCyclesEndWithAnErrorLine)
{
    Silent silent;
    TempDir dir;
    TvdxReport missing;
    missing.SetFileName(dir.file(QStringLiteral("child.vd3")));
    missing.SetParentReport(QStringLiteral("nowhere.vd3"));
    EXPECT_TRUE(missing.Errors().contains(QStringLiteral("Ancestor report \"nowhere.vd3\" not found")))
        << missing.Errors().join(QLatin1Char('\n')).toStdString();
    // The name is kept although nothing was found under it, so a later save can still write it and
    // the link is not lost.
    EXPECT_EQ(missing.ParentReport(), QStringLiteral("nowhere.vd3"));

    // a.vd3 names b.vd3, which names a.vd3; self.vd3 names itself.
    auto writeNaming = [&](const char *file, const char *parent) {
        // The page is named after the first letter of the file: a.vd3 gets Pa, b.vd3 gets Pb and
        // self.vd3 gets Ps. The pages in the circle thus do not clash by name, and the circle is
        // the one thing wrong.
        vdtest::writeFile(dir.file(QString::fromLatin1(file)),
                          QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"") + parent
                              + "\"><TvdxReportPage Name=\"P" + QByteArray(file).left(1) + "\"/></TvdxReport>");
    };
    writeNaming("a.vd3", "b.vd3");
    writeNaming("b.vd3", "a.vd3");
    writeNaming("self.vd3", "self.vd3");
    for (const char *file : {"a.vd3", "self.vd3"}) {
        TvdxReport r;
        r.SetSilentMode(1);
        // The result is left unused on purpose: what this test fixes is the error line, not the
        // answer of the load.
        r.LoadFromFile(dir.file(QString::fromLatin1(file)));
        bool cycle = false;
        for (const QString &e : r.Errors())
            cycle = cycle || e.startsWith(QLatin1String("Circular inheritance"));
        EXPECT_TRUE(cycle) << file << ": " << r.Errors().join(QLatin1Char('\n')).toStdString();
    }
}

// An ancestor that is there but no file to read is named as what it is,
// and nothing waits for a FIFO's writer; a missing one is not found. The
// hidden ancestor is named by the place it was looked for.
TEST(InheritTest, AnAncestorThatIsNoFileIsNamedAsWhatItIs)
{
    Silent silent;
    TempDir dir;
    // Nobody opens this FIFO for writing. A plain blocking open for reading would wait for a
    // writer without end, so the kind of file has to be found out before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("fifo.vd3"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.vd3")));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Zeroing the structure also supplies the end mark of the path, since the copy below takes
    // only the characters themselves.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.file(QStringLiteral("socket.vd3")));
    // The path field has a small fixed size, and a long temporary folder name could overrun it.
    // The strict comparison leaves at least one zero byte after the path.
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // Binding is what creates the socket file in the folder. Nothing needs to listen on it,
    // because the test is about the kind of file alone.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    const struct {
        QString name;
        const char *says;
    } cases[] = {
        {QStringLiteral("fifo.vd3"), "is a FIFO, not a template file"},
        {QStringLiteral("folder.vd3"), "is a folder, not a template file"},
        {QStringLiteral("socket.vd3"), "is a socket, not a template file"},
        {QStringLiteral("/dev/null"), "is a device, not a template file"},
        {QStringLiteral("nowhere.vd3"), "not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Builds the full expected line, for instance: Ancestor report "folder.vd3" is a folder,
        // not a template file. Both places are filled in one call, so a percent sign in a name
        // would not be taken for a place of its own.
        const QString line = QStringLiteral("Ancestor report \"%1\" %2").arg(c.name, QString::fromLatin1(c.says));
        TvdxReport child;
        child.SetFileName(dir.file(QStringLiteral("child.vd3")));
        child.SetParentReport(c.name);
        EXPECT_TRUE(child.Errors().contains(line)) << child.Errors().join(QLatin1Char('\n')).toStdString();
        // The same line must appear both among the errors and as a template fault, and exactly
        // once in the latter.
        ASSERT_EQ(child.TemplateFaults().size(), 1);
        EXPECT_TRUE(child.IsTemplateFault(line)) << child.TemplateFaults().first().toStdString();
        EXPECT_EQ(child.ParentReport(), c.name);
        ASSERT_TRUE(child.ParentReportObject());
        // A name that starts with a slash is used as it stands, so /dev/null remains /dev/null.
        // The others are completed with the folder of the child, so fifo.vd3 becomes the full path
        // inside the temporary folder.
        EXPECT_EQ(child.ParentReportObject()->FileName().toStdString(),
                  (c.name.startsWith(u'/') ? c.name : dir.file(c.name)).toStdString());

        TvdxReport other;
        other.SetFileName(dir.file(QStringLiteral("other.vd3")));
        // The same kinds of file must be refused when a report is turned into an inheriting one.
        // The mode is passed so that the result does not depend on a dialog.
        EXPECT_FALSE(other.InheritFromTemplate(c.name, TvdxReport::imDelete));
        EXPECT_TRUE(other.Errors().contains(line)) << other.Errors().join(QLatin1Char('\n')).toStdString();
    }
    ::close(sock);
}

// What an ancestor's file holds wrong is said with the way to that file: a
// line and column of the ancestor read as the opened template's send the
// user to the wrong file.
TEST(InheritTest, AFaultInAnAncestorsFileNamesTheWayToIt)
{
    Silent silent;
    TempDir dir;
    // The checks inside leave only this helper when they fail, not the test. Closing the file is
    // left to the end of the scope, so the text is on disk before the next file is used.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    };
    const auto inherits = [](const char *parent) {
        return QByteArray("<?xml version=\"1.0\"?>\n<TvdxReport ParentReport=\"") + parent + "\"/>\n";
    };
    // The two attributes stand without a space between them, which is not well-formed XML, so this
    // file fails as a whole.
    write(QStringLiteral("broken.vd3"), "<?xml version=\"1.0\"?>\n<TvdxReport Name=\"a\"Name2=\"b\"/>\n");
    // This one is well-formed but names a class that does not exist. It covers a fault found while
    // objects are created, after the text itself was read.
    write(QStringLiteral("odd.vd3"), "<?xml version=\"1.0\"?>\n<TvdxReport><TvdxNoSuchView Name=\"X\"/></TvdxReport>\n");
    write(QStringLiteral("mid.vd3"), inherits("broken.vd3"));
    write(QStringLiteral("oddmid.vd3"), inherits("odd.vd3"));
    write(QStringLiteral("child1.vd3"), inherits("broken.vd3"));
    write(QStringLiteral("child2.vd3"), inherits("mid.vd3"));
    write(QStringLiteral("child3.vd3"), inherits("oddmid.vd3"));
    // The way runs from the opened template up to the faulty file. For child2.vd3 that is
    // child2.vd3, mid.vd3, broken.vd3, so the file to repair stands last.
    const struct {
        const char *child;
        const char *says; // the start of a line
        const char *way;
    } cases[] = {
        {"child1.vd3", "Invalid file format", " (child1.vd3 \u2192 broken.vd3)"},
        {"child2.vd3", "Invalid file format", " (child2.vd3 \u2192 mid.vd3 \u2192 broken.vd3)"},
        {"child3.vd3", "", " (child3.vd3 \u2192 oddmid.vd3 \u2192 odd.vd3)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.child);
        TvdxReport child;
        child.LoadFromFile(dir.file(QString::fromLatin1(c.child)));
        const QStringList errors = child.Errors();
        ASSERT_FALSE(errors.isEmpty());
        // One line only: the levels between must pass the fault on without each adding a line of
        // its own.
        EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors.first().startsWith(QString::fromLatin1(c.says))) << errors.first().toStdString();
        // The arrow lies outside Latin-1, so this text is decoded as UTF-8, unlike the other
        // literals of the table.
        EXPECT_TRUE(errors.first().endsWith(QString::fromUtf8(c.way))) << errors.first().toStdString();
    }
}

// A child read while an ancestor of its chain cannot be read saves what its
// file holds (its changes to the ancestor's objects, what it adds inside
// them, its ParentReport), with what was changed since, over its own file;
// once the ancestor is back it reads as before with the changes, none of
// the ancestor's values pinned down by the save.
TEST(InheritTest, AChildWhoseAncestorCannotBeReadSavesWhatItsFileHolds)
{
    Silent silent;
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    // Kept as text and not yet written to disk. It becomes a file only after the child has been
    // loaded and saved without it.
    const QByteArray base =
        head + "<TvdxReport><TvdxReportPage Name=\"Page1\" PaperWidth=\"50\" PaperHeight=\"30\" PaperSize=\"256\">"
               "<TvdxMasterData Name=\"MasterData1\" Height=\"113\" Width=\"188\">"
               "<TvdxMemoView Name=\"Label\" Left=\"4\" Top=\"4\" Width=\"40\" Height=\"15\" Text=\"Seria:\"/>"
               "</TvdxMasterData></TvdxReportPage></TvdxReport>\n";
    // Own fits into its band: it starts at 90 and is 16 high, so it ends at 106, inside the band's
    // height of 113.
    const QByteArray own = "<TvdxMemoView Name=\"Own\" Left=\"4\" Top=\"90\" Width=\"150\" Height=\"16\" Text=\"Child note\"/>";
    // The first case has no change to Label, so the template's Seria: must come through. The other
    // two override it with Series:, which must survive a save made while the object it changes
    // could not be read.
    const struct {
        const char *name;
        QByteArray child;
        bool twoLevels; // child → parent.vd3 → base.vd3, base missing
        const char *label;
    } cases[] = {
        {"objects named by class",
         head + "<TvdxReport ParentReport=\"base.vd3\"><TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"MasterData1\">" +
             own + "</TvdxMasterData></TvdxReportPage></TvdxReport>\n",
         false, "Seria:"},
        {"inherited elements as the designer writes them",
         head + "<inherited ParentReport=\"base.vd3\"><inherited Name=\"Page1\"><inherited Name=\"MasterData1\">"
                "<inherited Name=\"Label\" Text=\"Series:\"/>" + own + "</inherited></inherited></inherited>\n",
         false, "Series:"},
        {"two levels up",
         head + "<inherited ParentReport=\"parent.vd3\"><inherited Name=\"Page1\"><inherited Name=\"MasterData1\">"
                "<inherited Name=\"Label\" Text=\"Series:\"/>" + own + "</inherited></inherited></inherited>\n",
         true, "Series:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case. With a shared one, the base.vd3 written at the end of one
        // case would already be there when the next one needs it missing.
        TempDir dir;
        const QString child = dir.file(QStringLiteral("child.vd3"));
        ASSERT_TRUE(vdtest::writeFile(child, c.child));
        if (c.twoLevels)
            ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("parent.vd3")),
                                          head + "<TvdxReport ParentReport=\"base.vd3\"/>\n"));
        {
            TvdxReport r;
            r.SetSilentMode(TvdxEngineOptions::simSilent);
            // A missing ancestor does not fail the load. The report opens with the fault in
            // Errors, and this is the state from which the save must not lose anything.
            ASSERT_TRUE(r.LoadFromFile(child));
            EXPECT_TRUE(r.Errors().contains(QStringLiteral("Ancestor report \"base.vd3\" not found")))
                << r.Errors().join(QLatin1Char('\n')).toStdString();
            // Changed meanwhile: the script, a page with a memo added.
            r.SetScriptText({QStringLiteral("begin"), QStringLiteral("  Set('x', 1);"), QStringLiteral("end.")});
            // This page belongs to the child alone, so it tests that changes made in memory are
            // joined to what the file already held.
            TvdxReportPage *extra = addPage(r, QStringLiteral("Extra"));
            auto *added = new TvdxMemoView(&r);
            added->SetParent(extra);
            added->SetName(QStringLiteral("Added"));
            added->SetText(QStringLiteral("Added note"));
            EXPECT_NO_THROW(r.SaveToFile(child));
            // A write that does not take the whole text is no save.
            QBuffer refusing;
            // Open for reading only, so each write to it is refused. This stands in for a disk
            // that does not take the text.
            refusing.open(QIODevice::ReadOnly);
            // The failure has to come out as an exception, since a caller that got no sign of it
            // would believe the template was saved.
            EXPECT_THROW(r.SaveToStream(refusing, true, false, false), Exception);
        }
        const QByteArray saved = fileText(child);
        // The file must go on naming its direct parent. With two levels that is parent.vd3,
        // although base.vd3 is the one that could not be found.
        EXPECT_TRUE(saved.contains(c.twoLevels ? "ParentReport=\"parent.vd3\"" : "ParentReport=\"base.vd3\""))
            << saved.toStdString();

        // The ancestor returns under the name the child looks for. From here the saved child is
        // read as if it had never been missing.
        ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("base.vd3")), base));
        TvdxReport again;
        again.SetSilentMode(TvdxEngineOptions::simSilent);
        ASSERT_TRUE(again.LoadFromFile(child));
        EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(QLatin1Char('\n')).toStdString() << "\n"
                                              << saved.toStdString();
        auto *page = qobject_cast<TvdxReportPage *>(again.FindObject(QStringLiteral("Page1")));
        auto *band = qobject_cast<TvdxComponent *>(again.FindObject(QStringLiteral("MasterData1")));
        auto *label = qobject_cast<TvdxMemoView *>(again.FindObject(QStringLiteral("Label")));
        auto *ownMemo = qobject_cast<TvdxMemoView *>(again.FindObject(QStringLiteral("Own")));
        auto *addedMemo = qobject_cast<TvdxMemoView *>(again.FindObject(QStringLiteral("Added")));
        ASSERT_TRUE(page && band && label && ownMemo && addedMemo) << saved.toStdString();
        // The width of 50 and the band height of 113 stand in base.vd3 and not in the child's
        // original text. Had the save written the values of the moment for them, those would now
        // hide the ancestor's.
        EXPECT_DOUBLE_EQ(double(page->PaperWidth()), 50) << saved.toStdString();
        EXPECT_DOUBLE_EQ(double(band->Height()), 113) << saved.toStdString();
        EXPECT_EQ(label->Text().trimmed(), QString::fromLatin1(c.label));
        EXPECT_EQ(ownMemo->Text().trimmed(), QStringLiteral("Child note"));
        // Own has to come back inside the inherited band, not beside it, although the band had no
        // ancestor to come from when the child was saved.
        EXPECT_EQ(ownMemo->Parent(), band);
        EXPECT_EQ(addedMemo->Text().trimmed(), QStringLiteral("Added note"));
        EXPECT_EQ(again.ScriptText().join(u'|'), QStringLiteral("begin|  Set('x', 1);|end."));
    }
}

// A report cannot become its own ancestor. The refusal has to leave it as it was, so the number of
// objects, the ancestor flags and ParentReport are compared as well as the answer.
TEST(InheritTest, InheritingFromItsOwnFileAnswersFalse)
{
    Silent silent;
    TempDir dir;
    const QString path = dir.file(QStringLiteral("base.vd3"));
    writeBase(path);
    TvdxReport r;
    ASSERT_TRUE(r.LoadFromFile(path));
    const int before = r.GetAllObjects().size();
    EXPECT_FALSE(r.InheritFromTemplate(path));
    // The same file spelled with an extra dot folder. Comparing the names as plain text would miss
    // it and let the report inherit from itself.
    EXPECT_FALSE(r.InheritFromTemplate(dir.path() + QStringLiteral("/./base.vd3")));
    EXPECT_TRUE(r.ParentReport().isEmpty());
    EXPECT_EQ(r.GetAllObjects().size(), before);
    // A template that is not there changes nothing either.
    EXPECT_FALSE(r.InheritFromTemplate(dir.file(QStringLiteral("gone.vd3"))));
    EXPECT_TRUE(r.Errors().contains(QStringLiteral("Ancestor report \"%1\" not found").arg(dir.file(QStringLiteral("gone.vd3")))));
    EXPECT_TRUE(r.ParentReport().isEmpty());
    // The call for a missing template must not leave a half-merged report behind, so the count is
    // still the one taken right after loading.
    EXPECT_EQ(r.GetAllObjects().size(), before);
    for (TvdxComponent *c : r.GetAllObjects())
        EXPECT_FALSE(c->IsAncestor());
}

// A report of its own: Page1 with Shape1 (a duplicate) and Mine, a variable
// named like the template's, another of its own.
std::unique_ptr<TvdxReport> ownReport(const QString &fileName, const QString &language)
{
    // Nothing is read from a file here: fileName only settles the folder that names are made
    // relative to. Both duplicates, Shape1 and the variable Shared, clash with writeBase by name
    // but differ in value, so a test can tell which one survived.
    auto r = std::make_unique<TvdxReport>();
    r->SetFileName(fileName);
    TvdxReportPage *page = addPage(*r, QStringLiteral("Page1"));
    addShape(*r, page, QStringLiteral("Shape1"), 400);
    addShape(*r, page, QStringLiteral("Mine"), 500);
    TvdxVariable *v = r->Variables()->Add();
    v->SetName(QStringLiteral("Shared"));
    v->SetValue(Variant(QStringLiteral("'own'")));
    r->Variables()->Add()->SetName(QStringLiteral("OwnVar"));
    r->SetScriptLanguage(language);
    // Not a script that would compile. The tests using this report compare the text alone;
    // MergedScriptsStillCompile has scripts of its own.
    r->SetScriptText({QStringLiteral("own script")});
    return r;
}

// Runs the same clash through both modes. Renaming keeps both objects and gives the report's own
// one a new name; deleting drops the report's own one. In both, the template's object keeps the
// name.
TEST(InheritTest, RenameAndDeleteModes)
{
    Silent silent;
    TempDir dir;
    writeBase(dir.file(QStringLiteral("base.vd3")));

    auto renamed = ownReport(dir.file(QStringLiteral("mine.vd3")), QStringLiteral("VevuvaRirivo"));
    ASSERT_TRUE(renamed->InheritFromTemplate(dir.file(QStringLiteral("base.vd3")), TvdxReport::imRename));
    // The call was given a full path, but both files share a folder, so the stored name is the
    // short one.
    EXPECT_EQ(renamed->ParentReport(), QStringLiteral("base.vd3"));
    auto *base1 = qobject_cast<TvdxComponent *>(renamed->FindObject(QStringLiteral("Shape1")));
    ASSERT_TRUE(base1);
    EXPECT_DOUBLE_EQ(double(base1->Left()), 10);
    EXPECT_TRUE(base1->IsAncestor());
    // The report's own Shape1 lives on under a new name, on the merged page.
    int at400 = 0;
    // The new name of the shape is not fixed by this test, so it is found by its position. Exactly
    // one must be at 400: none would mean it was dropped, two that it was copied.
    for (TvdxComponent *c : renamed->GetAllObjects())
        if (qobject_cast<TvdxShapeView *>(c) && c->Left() == 400) {
            ++at400;
            EXPECT_NE(c->Name(), QStringLiteral("Shape1"));
            EXPECT_EQ(c->Parent()->Name(), QStringLiteral("Page1"));
            EXPECT_FALSE(c->IsAncestor());
        }
    EXPECT_EQ(at400, 1);
    EXPECT_TRUE(renamed->FindObject(QStringLiteral("Mine")));
    EXPECT_EQ(renamed->PagesCount(), 1 + 1) << "Page1 merged, plus the data page";
    EXPECT_GE(renamed->Variables()->IndexOf(QStringLiteral("Shared")), 0);
    EXPECT_GE(renamed->Variables()->IndexOf(QStringLiteral("Shared_renamed")), 0);
    EXPECT_GE(renamed->Variables()->IndexOf(QStringLiteral("OwnVar")), 0);
    // The report's own script stays first, and what comes from the template follows it.
    EXPECT_EQ(renamed->ScriptText().first(), QStringLiteral("own script"));

    auto deleted = ownReport(dir.file(QStringLiteral("mine.vd3")), QStringLiteral("VevuvaRirivo"));
    ASSERT_TRUE(deleted->InheritFromTemplate(dir.file(QStringLiteral("base.vd3")), TvdxReport::imDelete));
    for (TvdxComponent *c : deleted->GetAllObjects())
        EXPECT_NE(c->Left(), 400) << c->Name().toStdString();
    EXPECT_TRUE(deleted->FindObject(QStringLiteral("Mine")));
    // Of the two variables named Shared the template's must remain, which its value tells: 'base',
    // not 'own'.
    const int shared = deleted->Variables()->IndexOf(QStringLiteral("Shared"));
    ASSERT_GE(shared, 0);
    EXPECT_EQ(VarToStr(deleted->Variables()->Items(shared)->Value()), QStringLiteral("'base'"));
    EXPECT_LT(deleted->Variables()->IndexOf(QStringLiteral("Shared_renamed")), 0);

    // The inherited report saves and loads back with its own objects.
    deleted->SaveToFile(dir.file(QStringLiteral("mine.vd3")));
    TvdxReport again;
    ASSERT_TRUE(again.LoadFromFile(dir.file(QStringLiteral("mine.vd3"))));
    EXPECT_TRUE(again.FindObject(QStringLiteral("Mine")));
    EXPECT_TRUE(again.FindObject(QStringLiteral("Shape2")));
}

// The template's script is appended to the report's own as a comment, so the marks must be those
// of the report's language. If the script contains a mark that would end such a block, each of its
// lines is commented instead.
TEST(InheritTest, ParentScriptCommentPerLanguage)
{
    Silent silent;
    TempDir dir;
    writeBase(dir.file(QStringLiteral("base.vd3")));
    // The marks expected as separate lines around the template's script. For one language the
    // opening and the closing mark are the same.
    struct Case {
        const char *language, *open, *close;
    };
    for (const Case &c : {Case{"D++Edirud", "/*", "*/"}, Case{"JScript", "/*", "*/"}, Case{"DadavOvurid", "/\\", "/\\"},
                          Case{"VevuvaRirivo", "{", "}"}}) {
        auto r = ownReport(dir.file(QStringLiteral("mine.vd3")), QString::fromLatin1(c.language));
        ASSERT_TRUE(r->InheritFromTemplate(dir.file(QStringLiteral("base.vd3")), TvdxReport::imRename)) << c.language;
        const QStringList s = r->ScriptText();
        // Guards the fixed positions read below: 0 is the report's own line, 1 the opening mark
        // and 2 the banner.
        ASSERT_GE(s.size(), 3) << c.language;
        // The template holds { base }, whose brace would end a Pascal block there and leave the
        // rest of the line as live code. The same text is harmless inside the other languages'
        // marks.
        if (QLatin1String(c.language) == QLatin1String("VevuvaRirivo")) {
            // The template's script holds "}": each line is commented instead.
            EXPECT_FALSE(s.contains(QStringLiteral("{")));
            EXPECT_TRUE(s.contains(QStringLiteral("//**********Script from parent report**********")));
            EXPECT_TRUE(s.contains(QStringLiteral("//  { base } Set('x', 1);")));
            continue;
        }
        EXPECT_EQ(s.at(1), QString::fromLatin1(c.open)) << c.language;
        EXPECT_EQ(s.at(2), QStringLiteral("**********Script from parent report**********"));
        EXPECT_EQ(s.last(), QString::fromLatin1(c.close)) << c.language;
        // The report keeps its own language. Taking over the template's would make its own script
        // unreadable.
        EXPECT_EQ(r->ScriptLanguage(), QString::fromLatin1(c.language));
    }

    // "*/" in a template's script would end a C++ block comment early.
    {
        TvdxReport base;
        base.SetScriptLanguage(QStringLiteral("D++Edirud"));
        base.SetScriptText({QStringLiteral("int x = 1; /* one */"), QStringLiteral("{}")});
        base.SaveToFile(dir.file(QStringLiteral("cbase.vd3")));
    }
    auto r = ownReport(dir.file(QStringLiteral("mine.vd3")), QStringLiteral("D++Edirud"));
    ASSERT_TRUE(r->InheritFromTemplate(dir.file(QStringLiteral("cbase.vd3")), TvdxReport::imRename));
    // Compares the whole list: one line of its own, the banner and the two template lines, four in
    // all. A stray opening or closing mark would make it longer.
    EXPECT_EQ(r->ScriptText(), (QStringList{QStringLiteral("own script"),
                                            QStringLiteral("//**********Script from parent report**********"),
                                            QStringLiteral("//int x = 1; /* one */"), QStringLiteral("//{}")}));
}

TEST(InheritTest, ConflictDialogOpensOnDeleteAndCancelRestores)
{
    // Created directly and not through Silent, because the test answers the dialog through this
    // object and reads its prompts afterwards.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    TempDir dir;
    writeBase(dir.file(QStringLiteral("base.vd3")));

    // Proves that the dialog was really opened. A refusal without any question would also answer
    // false and leave the report as it was.
    bool seen = false;
    // Called in place of showing the dialog, and its answer is taken as the dialog's result. The
    // form can therefore be examined exactly as the user would first see it.
    ui.OnShowModal = [&](QDialog &d) {
        seen = true;
        auto *form = qobject_cast<TvdxInheritErrorForm *>(&d);
        EXPECT_TRUE(form);
        // A fatal check cannot be used in a function that returns a value, so a wrong form is
        // reported above and left here before it is used.
        if (!form)
            return int(mrCancel);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Inherit error"));
        EXPECT_TRUE(form->DeleteRB->isChecked());
        EXPECT_FALSE(form->RenameRB->isChecked());
        EXPECT_EQ(form->DeleteRB->text(), QStringLiteral("Delete duplicates"));
        EXPECT_EQ(form->RenameRB->text(), QStringLiteral("Rename duplicates"));
        EXPECT_EQ(form->MessageL->text(),
                  QStringLiteral("Base and inherited reports have duplicate objects. What should we do?"));
        EXPECT_TRUE(form->OkB->isDefault());
        EXPECT_EQ(form->size(), QSize(256, 152));
        // Escape rejects the dialog.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The event is delivered before the call returns, so the dialog's result can be read on
        // the next line.
        QCoreApplication::sendEvent(form, &esc);
        EXPECT_EQ(form->result(), int(QDialog::Rejected));
        return int(mrCancel);
    };
    auto r = ownReport(dir.file(QStringLiteral("mine.vd3")), QStringLiteral("VevuvaRirivo"));
    // Restored by reading back, which adds the data page every loaded report has.
    const auto viewCount = [](TvdxReport &rep) {
        int n = 0;
        for (TvdxComponent *c : rep.GetAllObjects())
            n += qobject_cast<TvdxView *>(c) ? 1 : 0;
        return n;
    };
    const int before = viewCount(*r);
    // No mode is given, and it is this that makes the duplicates a question for the user. The
    // modes passed in the other tests settle it beforehand.
    EXPECT_FALSE(r->InheritFromTemplate(dir.file(QStringLiteral("base.vd3"))));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(r->ParentReport().isEmpty());
    EXPECT_FALSE(r->ParentReportObject());
    EXPECT_EQ(viewCount(*r), before);
    // The report's own Shape1 is back at 400. At 10 it would be the template's, left over from a
    // merge that was not undone.
    EXPECT_DOUBLE_EQ(double(qobject_cast<TvdxComponent *>(r->FindObject(QStringLiteral("Shape1")))->Left()), 400);
    EXPECT_FALSE(r->FindObject(QStringLiteral("Shape2")));

    // OK with "Rename duplicates" chosen renames.
    ui.OnShowModal = [](QDialog &d) {
        qobject_cast<TvdxInheritErrorForm *>(&d)->RenameRB->setChecked(true);
        return int(mrOk);
    };
    // Uses the same report after the cancelled attempt, so it also shows that the restored report
    // can still be merged.
    ASSERT_TRUE(r->InheritFromTemplate(dir.file(QStringLiteral("base.vd3"))));
    EXPECT_GE(r->Variables()->IndexOf(QStringLiteral("Shared_renamed")), 0);
    // One prompt for the cancelled attempt and one for this one; the user is not asked once for
    // each duplicate.
    ASSERT_EQ(ui.Prompts().size(), 2);
    EXPECT_EQ(ui.Prompts().at(0).kind, QStringLiteral("ShowModal"));
    EXPECT_EQ(ui.Prompts().at(0).caption, QStringLiteral("Inherit error"));
}

// The page of a subreport is reached both as a page of the report and through the subreport's
// link. A merge that followed each way separately would copy it twice or leave the link on the old
// page.
TEST(InheritTest, SubreportBringsItsPage)
{
    Silent silent;
    TempDir dir;
    writeBase(dir.file(QStringLiteral("base.vd3")));
    auto r = ownReport(dir.file(QStringLiteral("mine.vd3")), QStringLiteral("VevuvaRirivo"));
    auto *subPage = addPage(*r, QStringLiteral("Page2"));
    addShape(*r, subPage, QStringLiteral("Inner"), 7);
    auto *sub = new TvdxSubreport(r.get());
    // Index 0 is Page1 here, since this report was built in code and has not read a template yet.
    sub->SetParent(r->Pages(0));
    sub->SetName(QStringLiteral("Subreport1"));
    sub->SetSubPage(subPage);

    ASSERT_TRUE(r->InheritFromTemplate(dir.file(QStringLiteral("base.vd3")), TvdxReport::imRename));
    auto *merged = qobject_cast<TvdxSubreport *>(r->FindObject(QStringLiteral("Subreport1")));
    ASSERT_TRUE(merged);
    ASSERT_TRUE(merged->SubPage());
    auto *inner = qobject_cast<TvdxComponent *>(r->FindObject(QStringLiteral("Inner")));
    ASSERT_TRUE(inner);
    // Inner must lie on the very page the merged subreport points to, which shows that link and
    // contents stayed together.
    EXPECT_EQ(inner->Parent(), merged->SubPage());
    int pages = 0;
    // Counts pages of this class at the top level only, which leaves out the data page. Page1 and
    // Page2 make 2; a doubled subreport page would make 3.
    for (TvdxComponent *c : r->Objects().List())
        pages += qobject_cast<TvdxReportPage *>(c) ? 1 : 0;
    EXPECT_EQ(pages, 2) << "Page1 merged with the template's, the subreport's page once";
}

// An application can supply ancestors from elsewhere through a handler. The name here is no file
// name, so the ancestor can be found only if the handler is asked.
TEST(InheritTest, OnLoadTemplateLoadsTheAncestor)
{
    Silent silent;
    TempDir dir;
    writeBase(dir.file(QStringLiteral("stored.vd3")));
    TvdxReport r;
    QStringList asked;
    // The handler fills the report it is handed. It answers nothing: what that report holds
    // afterwards is the ancestor.
    r.OnLoadTemplate = [&](TvdxReport *report, const QString &name) {
        asked << name;
        report->LoadFromFile(dir.file(QStringLiteral("stored.vd3")));
    };
    r.SetParentReport(QStringLiteral("db:base"));
    // Asked once, and with the name exactly as it was set, without a folder put in front of it.
    EXPECT_EQ(asked, QStringList{QStringLiteral("db:base")});
    EXPECT_TRUE(r.FindObject(QStringLiteral("Shape1")));
    ASSERT_TRUE(r.ParentReportObject());
    EXPECT_TRUE(r.ParentReportObject()->FindObject(QStringLiteral("Shape2")));
}

// The merged script keeps the template's script as a comment that the
// language reads past, whatever comment marks the template's script holds.
TEST(InheritTest, MergedScriptsStillCompile)
{
    Silent silent;
    TempDir dir;
    // Each language appears twice: with a template script that fits into a block comment, and with
    // one that holds the mark that would end it. The flag says which form is expected.
    const struct {
        const char *language, *own, *base;
        bool blockComment;
    } cases[] = {
        {"VevuvaRirivo", "begin Set('own', 1) end.", "begin Set('x', 1) end.", true},
        {"VevuvaRirivo", "begin Set('own', 1) end.", "begin { closes } Set('x', 1) end.", false},
        {"D++Edirud", "{ Set(\"own\", 1); }", "{ Set(\"x\", 1); }", true},
        {"D++Edirud", "{ Set(\"own\", 1); }", "{ Set(\"x\", 1); /* closes */ }", false},
        {"JScript", "Set(\"own\", 1);", "Set(\"x\", 1);", true},
        {"JScript", "Set(\"own\", 1);", "Set(\"x\", 1); /* closes */", false},
        {"DadavOvurid", "Dim b\nb = 2", "Dim a\na = 1", true},
        {"DadavOvurid", "Dim b\nb = 2", "Dim a\na = 1 ' closes /\\", false},
    };
    for (const auto &c : cases) {
        const QString base = dir.file(QStringLiteral("base.vd3"));
        {
            TvdxReport b;
            addPage(b, QStringLiteral("Page1"));
            b.SetScriptLanguage(QLatin1String(c.language));
            b.SetScriptText(QString::fromLatin1(c.base).split(QLatin1Char('\n')));
            b.SaveToFile(base);
        }
        TvdxReport r;
        r.SetFileName(dir.file(QStringLiteral("mine.vd3")));
        addPage(r, QStringLiteral("Page1"));
        r.SetScriptLanguage(QLatin1String(c.language));
        r.SetScriptText(QString::fromLatin1(c.own).split(QLatin1Char('\n')));
        ASSERT_TRUE(r.InheritFromTemplate(base, TvdxReport::imDelete)) << c.language;
        const QStringList script = r.ScriptText();
        // The list is searched for a whole line equal to the banner. In the line-by-line form the
        // banner has a comment mark in front of it, so it does not match.
        EXPECT_EQ(script.contains(QStringLiteral("**********Script from parent report**********")), c.blockComment)
            << c.language << ": " << script.join(QLatin1Char('|')).toStdString();
        r.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        // The real test: whichever form was chosen, the merged text must compile. A block that
        // ended early would leave part of the template's script as code.
        EXPECT_TRUE(r.PrepareScript()) << c.language << " " << c.base << ": "
                                       << r.Errors().join(QLatin1Char('\n')).toStdString() << "\n"
                                       << script.join(QLatin1Char('\n')).toStdString();
    }
}

// The ancestor's script runs as the parent of the report's own: it sees the
// functions the report adds, and its compile errors name the ancestor.
TEST(InheritTest, AncestorScriptSeesUserFunctionsAndReportsItsErrors)
{
    Silent silent;
    TempDir dir;
    const auto writeBaseScript = [&](const QString &text) {
        TvdxReport b;
        addPage(b, QStringLiteral("Page1"));
        b.SetScriptText(text.split(QLatin1Char('\n')));
        b.SaveToFile(dir.file(QStringLiteral("base.vd3")));
    };
    // Use calls Twice, which base.vd3 does not define. It can compile only if functions added to
    // the child are also known to its ancestor's script.
    writeBaseScript(QStringLiteral("function Use: Integer; begin Result := Twice(21) end;\nbegin end."));
    TvdxReport child;
    child.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    child.EngineOptions()->SetDestroyForms(false);
    child.SetFileName(dir.file(QStringLiteral("child.vd3")));
    child.AddFunction(QStringLiteral("function Twice(X: Integer): Integer"));
    // The name arrives in capitals whatever the spelling in the declaration, so it is compared
    // with TWICE. The arguments come as an array, with X at index 0.
    child.OnUserFunction = [](const QString &name, Variant &params) -> Variant {
        return name == QLatin1String("TWICE") ? Variant(params.arrayGet(0).toInt() * 2) : Variant();
    };
    child.SetParentReport(QStringLiteral("base.vd3"));
    // The call goes up and down the chain: the child's script calls Use from the ancestor, which
    // calls Twice from the child. Twice(21) gives 42, stored in the variable t.
    child.SetScriptText({QStringLiteral("begin Set('t', Use) end.")});
    ASSERT_TRUE(child.PrepareReport(true)) << child.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(child.Variables()->GetVariable(QStringLiteral("t")).toInt(), 42);

    // Named as the template whose script failed, and where, also two levels up.
    writeBaseScript(QStringLiteral("begin\n  x := ;\nend."));
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("parent.vd3")),
                                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"base.vd3\"/>\n"));
    // Through parent.vd3 the message must still name base.vd3, the file whose script is wrong, and
    // not the level between.
    for (const char *parent : {"base.vd3", "parent.vd3"}) {
        SCOPED_TRACE(parent);
        TvdxReport broken;
        broken.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        broken.SetFileName(dir.file(QStringLiteral("child.vd3")));
        broken.SetParentReport(QString::fromLatin1(parent));
        EXPECT_FALSE(broken.PrepareReport(true));
        ASSERT_EQ(broken.Errors().size(), 1) << broken.Errors().join(QLatin1Char('\n')).toStdString();
        // The faulty assignment is the second line of the template's script, so the line number
        // counts within that script and not within a merged one.
        EXPECT_TRUE(broken.Errors().first().startsWith(QStringLiteral("Script error at Parent report: base.vd3 Line: 2:")))
            << broken.Errors().first().toStdString();
    }
}

} // namespace

// Read again after a run (a template opened anew, the design put back after
// a run), a child of a chain runs under the ancestors it has then, or under
// none: the script of the former ones, freed, is not the parent of its own
// any more, nor is it climbed into when a name is looked up.
TEST(InheritTest, ATemplateReadAgainRunsUnderItsNewAncestors)
{
    Silent silent;
    TempDir dir;
    const QString base = dir.file(QStringLiteral("base.vd3"));
    writeBase(base);
    vdtest::writeFile(dir.file(QStringLiteral("parent.vd3")),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"base.vd3\"/>\n");
    const QString child = dir.file(QStringLiteral("child.vd3"));
    vdtest::writeFile(child, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\"/>\n");
    // The first case gets new ancestors in place of the old ones, the second loses them
    // altogether. In both, the script objects of the first chain are gone after reading.
    const struct {
        const char *what;
        QString readBack;
    } cases[] = {
        {"the same chain", child},
        {"a template without an ancestor", base},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TvdxReport r;
        r.SetSilentMode(TvdxEngineOptions::simSilent);
        ASSERT_TRUE(r.LoadFromFile(child));
        ASSERT_TRUE(r.PrepareScript()) << r.Errors().join(QLatin1Char('\n')).toStdString();
        // The starting point: after a first run the report's script is tied to that of its
        // ancestor. Without this tie there would be nothing that could go stale.
        ASSERT_EQ(r.Script()->Parent(), r.ParentReportObject()->Script());
        // The second round starts from a report that has already been read again and run, so the
        // link has to be renewed each time, not just after the first load.
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            ASSERT_TRUE(r.LoadFromFile(c.readBack));
            // Fetched anew after each load, because an ancestor pointer from before it may point
            // to a freed report.
            TvdxReport *ancestor = r.ParentReportObject();
            TovScript *up = ancestor ? ancestor->Script() : nullptr;
            // Before the next run: the parent it had before, never a freed one.
            EXPECT_TRUE(r.Script()->Parent() == nullptr || r.Script()->Parent() == up);
            ASSERT_TRUE(r.PrepareScript()) << r.Errors().join(QLatin1Char('\n')).toStdString();
            // After the run the link must be exact: the present ancestor's script, or null for
            // base.vd3, which has no ancestor.
            EXPECT_EQ(r.Script()->Parent(), up);
            // A name the report's script lacks is looked for up the chain.
            EXPECT_EQ(r.Calc(QStringLiteral("Shared")).toString(), QStringLiteral("base"));
            // A name that nobody knows makes the search go through the whole chain to its end,
            // where it must fail with an exception. This is the path that would touch a freed
            // script.
            EXPECT_ANY_THROW(r.Calc(QStringLiteral("NoSuchName")));
        }
    }
}
