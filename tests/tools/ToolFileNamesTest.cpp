// File names that are no UTF-8 (made under another encoding: a Latin-1 "ÿ"
// is the byte 0xFF) as template, prepared report, database and output, in
// a folder of such a name, in the C and a UTF-8 locale: each tool reads and
// writes exactly the name given and names it in its own bytes. Once vd-zpl wrote
// "out\xEF\xBF\xBD.zpl" for "out\xFF.zpl", exit 0, and such a template or
// database was "No such file or directory".
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace toolstest;

namespace filenames {

const QByteArray kTemplate = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport>\n"
                             "<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\">\n"
                             "<TvdxReportTitle Name=\"ReportTitle1\" Height=\"100\" Width=\"219\">\n"
                             "<TvdxMemoView Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" "
                             "Text=\"Hello\"/>\n</TvdxReportTitle>\n</TvdxReportPage>\n</TvdxReport>\n";

QByteArray readBytes(const QByteArray &path)
{
    QByteArray bytes;
    if (FILE *f = std::fopen(path.constData(), "rb")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, qsizetype(n));
        std::fclose(f);
    }
    return bytes;
}

// A folder "d\xFE" holding the template "t\xFF.vd3" and the database
// "w\xFF.sqlite" (made by the sqlite3 shell under a plain name).
struct Folder {
    Folder()
    {
        folder = QFile::encodeName(dir.path()) + "/d\xfe";
        templ = folder + "/t\xff.vd3";
        db = folder + "/w\xff.sqlite";
        EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
        EXPECT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("t.vd3")), kTemplate));
        EXPECT_EQ(::rename(QFile::encodeName(dir.file(QStringLiteral("t.vd3"))).constData(), templ.constData()), 0);
        const QString plain = dir.file(QStringLiteral("w.sqlite"));
        EXPECT_TRUE(vdtest::runSqlite(plain, "CREATE TABLE Items(Id INTEGER PRIMARY KEY, Name TEXT);"
                                             "INSERT INTO Items VALUES (2, 'second'), (1, 'first');"));
        EXPECT_EQ(::rename(QFile::encodeName(plain).constData(), db.constData()), 0);
    }
    // Qt could not remove them by their names.
    ~Folder() { vdtest::removeFolder(folder); }
    vdtest::TempDir dir;
    QByteArray folder, templ, db;
};

QProcessEnvironment inLocale(const char *locale)
{
    QProcessEnvironment env = bareEnvironment();
    env.remove(QStringLiteral("LANG"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    return env;
}

TEST(NamesThatAreNoUtf8, AreReadAndWrittenAsGiven)
{
    Folder f;
    const QList<QByteArray> inputs = vdtest::namesIn(f.folder);
    ASSERT_EQ(inputs, (QList<QByteArray>{"t\xff.vd3", "w\xff.sqlite"}));
    for (const char *locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const QProcessEnvironment env = inLocale(locale);
        const QByteArray zpl = f.folder + "/out\xff.zpl", pdf = f.folder + "/out\xff.pdf",
                         png = f.folder + "/out\xff.png", vp3 = f.folder + "/out\xff.vp3";
        ToolRun r = runToolBytes(QStringLiteral("vd-zpl"), {f.templ, "--vector", "-o", zpl}, env);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(readBytes(zpl).contains("^FDHello^FS"));
        r = runToolBytes(QStringLiteral("vd-export"), {"--pdf", pdf, f.templ}, env);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(readBytes(pdf).startsWith("%PDF-"));
        // A prepared report written, then read back.
        r = runToolBytes(QStringLiteral("vd-export"), {"--save", vp3, f.templ}, env);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        r = runToolBytes(QStringLiteral("vd-export"), {"--trace", vp3}, env);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count("StartPage"), 1) << r.out.toStdString();
        r = runToolBytes(QStringLiteral("vd-render"), {f.templ, png}, env);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(readBytes(png).startsWith("\x89PNG"));
        r = runToolBytes(QStringLiteral("vd-prepare"), {f.templ, "--db", f.db, "--eval", "<Items.\"Name\">"}, env);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray("first\n"));
        // Named from inside the folder: the names as given, the folder the
        // one the tool starts in.
        r = runToolBytes(QStringLiteral("vd-prepare"),
                         {"t\xff.vd3", "--db", "w\xff.sqlite", "--eval", "<Items.\"Name\">"}, env, f.folder);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray("first\n"));
        // Each output under its own name, and nothing of another name.
        EXPECT_EQ(vdtest::namesIn(f.folder), (QList<QByteArray>{"out\xff.pdf", "out\xff.png", "out\xff.vp3",
                                                               "out\xff.zpl", "t\xff.vd3", "w\xff.sqlite"}));
        for (const QByteArray &out : {zpl, pdf, png, vp3})
            ::unlink(out.constData());
    }
}

// What the tools say names such a file as the user wrote it.
TEST(NamesThatAreNoUtf8, AreNamedInTheirBytes)
{
    Folder f;
    const QByteArray missing = f.folder + "/missing\xff.vd3";
    ToolRun r = runToolBytes(QStringLiteral("vd-zpl"), {missing, "-o", f.folder + "/out.zpl"});
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    EXPECT_EQ(r.errBytes, "vd-zpl: cannot load " + missing + ": No such file or directory\n");
    // The output over the template, spelt another way, is the same file.
    const QByteArray other = f.folder + "/../d\xfe/t\xff.vd3";
    r = runToolBytes(QStringLiteral("vd-zpl"), {f.templ, "-o", other});
    EXPECT_EQ(r.rc, 2) << r.err.toStdString();
    EXPECT_TRUE(r.errBytes.startsWith("vd-zpl: refusing to write " + other + ": it is the same file as the template " +
                                      f.templ + "\n"))
        << r.errBytes.toStdString();
    EXPECT_EQ(readBytes(f.templ), kTemplate);
    EXPECT_EQ(vdtest::namesIn(f.folder), (QList<QByteArray>{"t\xff.vd3", "w\xff.sqlite"}));
}

} // namespace filenames
