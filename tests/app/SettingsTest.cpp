/*
 * Checks how the demo's printer settings travel through an INI file: what a load returns for
 * missing, odd, binary or oversized content, what a save writes, and where the file is looked for.
 * The usual path is to put text or bytes into a fresh temporary folder, load them with
 * vdLoadZplSettings and compare the fields, or to save first and read the result back. Two tests
 * change state shared by the whole process, the default locale and an environment variable, and
 * put it back before they end.
 */
#include "app/uDemoSettings.h"
#include "app/uZPLController.h"
#include "common/TestSupport.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Supplies the section header, so "Density=7" becomes "[Settings]", then "Density=7" and a line
// end.
QString iniWith(const QString &lines)
{
    return QStringLiteral("[Settings]\n") + lines + QLatin1Char('\n');
}

// Reuses one file name, so a loop over cases can keep a single folder. The Problem text of the
// load is dropped here; a test that needs it calls vdLoadZplSettings itself.
TZplPrinterSettings loadText(const vdtest::TempDir &dir, const QString &text)
{
    const QString path = dir.file(QStringLiteral("config.ini"));
    EXPECT_TRUE(vdtest::writeFile(path, text.toUtf8()));
    return vdLoadZplSettings(path).Settings;
}

} // namespace

TEST(DemoSettings, MissingFileGivesTheDefaults)
{
    vdtest::TempDir dir;
    const TZplSettingsLoad r = vdLoadZplSettings(dir.file(QStringLiteral("config.ini")));
    EXPECT_TRUE(r.Problem.isEmpty());
    EXPECT_EQ(r.Settings.Density, 1);
    EXPECT_EQ(r.Settings.CodePage, QStringLiteral("^PW464^LS0"));
    EXPECT_EQ(r.Settings.Font, QStringLiteral("U"));
    // One, written with the decimal mark of the locale (the tests run in C).
    EXPECT_EQ(r.Settings.FontScale, QStringLiteral("1.00"));
    EXPECT_TRUE(r.Settings.PrintAB);
    EXPECT_TRUE(r.Settings.PrinterInit.isEmpty());
    EXPECT_TRUE(r.Settings.PrinterFinish.isEmpty());
    EXPECT_TRUE(r.Settings.PageInit.isEmpty());
}

TEST(DemoSettings, DefaultFontScaleReadsAsANumberInTheUsersLocale)
{
    // A default-constructed QLocale takes the default in force now, so it can be put back at the
    // end.
    const QLocale old;
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        const char *text;
    } cases[] = {{QLocale::English, QLocale::UnitedStates, "1.00"},
                 {QLocale::German, QLocale::Germany, "1,00"},
                 {QLocale::Japanese, QLocale::Japan, "1.00"}};
    vdtest::TempDir dir;
    for (const auto &c : cases) {
        // Has to come before the load, since the default text is formed with the locale's decimal
        // mark: "1,00" for German. vdParseFontScale must then turn that same text back into 1.0.
        QLocale::setDefault(QLocale(c.language, c.territory));
        const TZplSettingsLoad r = vdLoadZplSettings(dir.file(QStringLiteral("config.ini")));
        EXPECT_EQ(r.Settings.FontScale, QString::fromLatin1(c.text)) << c.text;
        EXPECT_DOUBLE_EQ(vdParseFontScale(r.Settings.FontScale), 1.0);
    }
    QLocale::setDefault(old);
}

TEST(DemoSettings, SaveWritesTheEightKeysInOrderAndReadsBack)
{
    vdtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("config.ini"));
    TZplPrinterSettings s;
    s.Density = 3;
    s.PrinterInit = QStringLiteral("~JA");
    s.PrinterFinish = QStringLiteral("^XA^IDR:*.*^XZ");
    s.PageInit = QStringLiteral("^LH0,0");
    s.FontScale = QStringLiteral("1,25");
    s.PrintAB = false;
    vdSaveZplSettings(path, s);
    const QStringList lines = QString::fromUtf8(vdtest::readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // CodePage and Font were left alone above and still appear, so keys at their default are
    // written too. The false PrintAB becomes 0.
    const QStringList expected = {
        QStringLiteral("[Settings]"),         QStringLiteral("Density=3"),
        QStringLiteral("PrinterInit=~JA"),    QStringLiteral("CodePage=^PW464^LS0"),
        QStringLiteral("PrinterFinish=^XA^IDR:*.*^XZ"), QStringLiteral("PageInit=^LH0,0"),
        QStringLiteral("FontScale=1,25"),     QStringLiteral("Font=U"),
        QStringLiteral("PrintAB=0")};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(vdLoadZplSettings(path).Settings, s);
}

TEST(DemoSettings, ValuesAsTheyAreRead)
{
    struct Case {
        const char *lines;
        int density;
        bool printAB;
    };
    // A hexadecimal prefix works in either case, a number that cannot be read (abc, 0x, nothing)
    // falls back to 1, and 7 passes unchanged. For PrintAB, zero in either notation is false,
    // while 2 and yes both give true.
    const Case cases[] = {
        {"Density=0x2", 2, true},   {"Density=0X3", 3, true},  {"Density=abc", 1, true},
        {"Density=0x", 1, true},    {"Density=7", 7, true},    {"Density=", 1, true},
        {"PrintAB=0", 1, false},    {"PrintAB=yes", 1, true},  {"PrintAB=2", 1, true},
        {"PrintAB=0x0", 1, false},
    };
    vdtest::TempDir dir;
    for (const Case &c : cases) {
        const TZplPrinterSettings s = loadText(dir, iniWith(QString::fromUtf8(c.lines)));
        EXPECT_EQ(s.Density, c.density) << c.lines;
        EXPECT_EQ(s.PrintAB, c.printAB) << c.lines;
    }
}

TEST(DemoSettings, TextsAreCutAt2047Characters)
{
    vdtest::TempDir dir;
    const QString longText(3000, QLatin1Char('x'));
    const TZplPrinterSettings s = loadText(dir, iniWith(QStringLiteral("PageInit=") + longText));
    EXPECT_EQ(s.PageInit.size(), 2047);
}

TEST(DemoSettings, UnwritablePlaceRaisesUnableToWrite)
{
    vdtest::TempDir dir;
    // A file where a folder should be: no user, not even root, can write below it.
    const QString blocker = dir.file(QStringLiteral("blocker"));
    ASSERT_TRUE(vdtest::writeFile(blocker, "x"));
    const QString path = blocker + QStringLiteral("/config.ini");
    try {
        vdSaveZplSettings(path, TZplPrinterSettings());
        FAIL() << "no exception";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to %1").arg(path));
    }
}

TEST(DemoSettings, BinaryOrHugeFileIsNamedAndKept)
{
    vdtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("config.ini"));
    static const char kBinary[] = "[Settings]\nDensity=2\n\0\x01\x02\xff";
    // The explicit length keeps the zero byte inside the data; the 1 taken off is the terminator
    // the literal adds.
    const QByteArray binary(kBinary, sizeof kBinary - 1);
    QByteArray huge(kMaxSettingsFileSize + 10, 'a');
    // The second round starts with a .bak from the first, so the check below also shows that an
    // older backup is replaced.
    for (const QByteArray &bytes : {binary, huge}) {
        ASSERT_TRUE(vdtest::writeFile(path, bytes));
        const TZplSettingsLoad r = vdLoadZplSettings(path);
        EXPECT_FALSE(r.Problem.isEmpty());
        EXPECT_TRUE(r.Problem.contains(path)) << r.Problem.toStdString();
        // Density=2 stands in the binary file before the zero byte, yet the load gives back plain
        // defaults rather than part of the file.
        EXPECT_EQ(r.Settings, TZplPrinterSettings());
        // The first save keeps the old bytes aside.
        vdSaveZplSettings(path, r.Settings);
        EXPECT_EQ(vdtest::readFile(path + QStringLiteral(".bak")), bytes);
        EXPECT_TRUE(vdLoadZplSettings(path).Problem.isEmpty());
    }
}

TEST(DemoSettings, OtherSectionsAreKeptWhenSaving)
{
    vdtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("config.ini"));
    ASSERT_TRUE(vdtest::writeFile(path, "[Remote]\nServer=db.example\nPassword=s3cret\n"));
    vdSaveZplSettings(path, TZplPrinterSettings());
    const TDemoRemoteSettings remote = vdLoadRemoteSettings(path);
    EXPECT_EQ(remote.Server, QStringLiteral("db.example"));
    EXPECT_EQ(remote.Password, QStringLiteral("s3cret"));
}

TEST(DemoSettings, ConfigFileBesideTheExecutableElseUnderXdgConfigHome)
{
    vdtest::TempDir dir;
    EXPECT_EQ(vdDemoConfigPath(dir.path()), dir.file(QStringLiteral("config.ini")));
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so the restore below can tell whether to unset or to set.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.file(QStringLiteral("xdg")).toUtf8());
    const QString missing = dir.file(QStringLiteral("no-such-folder"));
    const QString path = vdDemoConfigPath(missing);
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
    EXPECT_TRUE(path.startsWith(dir.file(QStringLiteral("xdg/")))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/config.ini")));
}
