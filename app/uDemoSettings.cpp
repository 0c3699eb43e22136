/*
 * Reads and writes the demo's config.ini. Each load takes the same path: rejectReason checks the
 * file and collects its bytes, decode turns them into text, and loadIni fills an ini held in
 * memory, which stays empty for a rejected file so that the defaults apply. Saving runs the same
 * check first and moves a rejected file aside before it writes the keys. The remote and script
 * sections are only read.
 */
#include "app/uDemoSettings.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

namespace {

const QString kSection = QStringLiteral("Settings");

// Why a file cannot be a settings file, or empty.
QString rejectReason(const QString &path, QByteArray *bytes)
{
    QFile f(path);
    // A missing file is no problem: the answer is empty and bytes stays untouched, so the caller
    // goes on with an empty text.
    if (!f.exists())
        return QString();
    if (QFileInfo(path).isDir())
        return QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(path));
    if (f.size() > kMaxSettingsFileSize)
        return QStringLiteral("%1 is too large for a settings file (%2 bytes)")
            .arg(QDir::toNativeSeparators(path)).arg(f.size());
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    // Read up to one byte past the limit, in pieces the size of the file:
    // asking for the whole limit at once takes that much memory for a file
    // of a few lines. A file that grows or a device without a size still
    // ends at the limit.
    QByteArray all;
    // A file of 300 bytes gives pieces of 4096, one of 10000 bytes pieces of 10001; the upper
    // bound is 1048577, one byte past the limit, which is how the check after the loop tells a
    // file that is too long from one that just fits.
    const qint64 piece = std::clamp<qint64>(f.size() + 1, 4096, kMaxSettingsFileSize + 1);
    while (all.size() <= kMaxSettingsFileSize) {
        const QByteArray part = f.read(std::min<qint64>(piece, kMaxSettingsFileSize + 1 - all.size()));
        if (part.isEmpty())
            break;
        all += part;
    }
    if (all.size() > kMaxSettingsFileSize)
        return QStringLiteral("%1 is too large for a settings file").arg(QDir::toNativeSeparators(path));
    // UTF-16 text with plain Latin letters holds zero bytes too, so it is refused here as well.
    if (all.contains('\0'))
        return QStringLiteral("%1 is not a text file").arg(QDir::toNativeSeparators(path));
    if (bytes)
        *bytes = all;
    return QString();
}

QString decode(QByteArray bytes)
{
    // Removed here so that the Latin-1 fallback does not turn the mark into three characters
    // before the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // One invalid sequence switches the whole text to Latin-1, which has a character for every
    // byte: a lone FC, invalid in UTF-8, becomes ü.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

QString readText(const TMemIniFile &ini, const QString &key, const QString &def)
{
    // A longer value is cut to its first 2047 characters, not refused.
    return ini.ReadString(kSection, key, def).left(kMaxSettingText);
}

std::unique_ptr<TMemIniFile> loadIni(const QString &path, QString *problem)
{
    auto ini = std::make_unique<TMemIniFile>();
    QByteArray bytes;
    const QString why = rejectReason(path, &bytes);
    if (problem)
        *problem = why;
    if (why.isEmpty())
        ini->SetIniText(decode(bytes));
    return ini;
}

QString exeFolder()
{
    // Qt answers an empty path while no application object exists; the current folder then stands
    // in.
    const QString dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

} // namespace

QStringList vdZplDensityItems()
{
    // The position in this list is the number kept under Density, so a new order would change what
    // saved files mean; the default 1 is the 8 dpmm entry.
    return {QStringLiteral("6 dpmm (152 dpi)"), QStringLiteral("8 dpmm (203 dpi)"),
            QStringLiteral("12 dpmm (300 dpi)"), QStringLiteral("24 dpmm (600 dpi)")};
}

QString vdDefaultFontScaleText()
{
    return QStringLiteral("1") + QLocale().decimalPoint() + QStringLiteral("00");
}

QString vdDemoConfigPath(const QString &folder)
{
    const QString exe = folder.isEmpty() ? exeFolder() : folder;
    const QString beside = exe + QStringLiteral("/config.ini");
    const QFileInfo file(beside);
    const QFileInfo exeDir(exe);
    // An existing file is judged by its own write permission, a missing one by that of its folder.
    // A read-only config.ini beside the executable is therefore passed over, for reading too,
    // since callers get a single path.
    if (file.exists() ? file.isWritable() : exeDir.isDir() && exeDir.isWritable())
        return beside;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/vendari");
    return dir + QStringLiteral("/config.ini");
}

TZplSettingsLoad vdLoadZplSettings(const QString &path)
{
    TZplSettingsLoad r;
    const auto holder = loadIni(path, &r.Problem);
    const TMemIniFile &ini = *holder;
    TZplPrinterSettings &s = r.Settings;
    const TZplPrinterSettings def;
    s.Density = ini.ReadInteger(kSection, QStringLiteral("Density"), def.Density);
    s.PrinterInit = readText(ini, QStringLiteral("PrinterInit"), def.PrinterInit);
    s.CodePage = readText(ini, QStringLiteral("CodePage"), def.CodePage);
    s.PrinterFinish = readText(ini, QStringLiteral("PrinterFinish"), def.PrinterFinish);
    s.PageInit = readText(ini, QStringLiteral("PageInit"), def.PageInit);
    s.FontScale = readText(ini, QStringLiteral("FontScale"), def.FontScale);
    s.Font = readText(ini, QStringLiteral("Font"), def.Font);
    // A missing key counts as 1, matching the default in TZplPrinterSettings.
    s.PrintAB = ini.ReadInteger(kSection, QStringLiteral("PrintAB"), 1) != 0;
    return r;
}

void vdSaveZplSettings(const QString &path, const TZplPrinterSettings &s)
{
    // A folder of that name stays where it is; only a file is moved aside, including one that
    // exists but cannot be opened for reading.
    if (!rejectReason(path, nullptr).isEmpty() && !QFileInfo(path).isDir()) {
        // Keep what the user had before the file is rewritten as settings.
        const QString backup = path + QStringLiteral(".bak");
        // QFile::rename does not replace an existing file, so the older backup has to go first;
        // only the latest one is kept.
        QFile::remove(backup);
        if (!QFile::rename(path, backup))
            throw EIniFileException(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
    }
    TIniFile ini(path);
    ini.WriteInteger(kSection, QStringLiteral("Density"), s.Density);
    ini.WriteString(kSection, QStringLiteral("PrinterInit"), s.PrinterInit);
    ini.WriteString(kSection, QStringLiteral("CodePage"), s.CodePage);
    ini.WriteString(kSection, QStringLiteral("PrinterFinish"), s.PrinterFinish);
    ini.WriteString(kSection, QStringLiteral("PageInit"), s.PageInit);
    ini.WriteString(kSection, QStringLiteral("FontScale"), s.FontScale);
    ini.WriteString(kSection, QStringLiteral("Font"), s.Font);
    ini.WriteString(kSection, QStringLiteral("PrintAB"), s.PrintAB ? QStringLiteral("1") : QStringLiteral("0"));
}

TDemoRemoteSettings vdLoadRemoteSettings(const QString &path)
{
    // The reason for a rejected file is dropped here: Server and Table stay empty, and
    // Configured() then answers false.
    const auto holder = loadIni(path, nullptr);
    const TMemIniFile &ini = *holder;
    const QString sec = QStringLiteral("Remote");
    TDemoRemoteSettings r;
    r.Server = ini.ReadString(sec, QStringLiteral("Server"), QString());
    // The member's own initial value serves as the default, so a file without Port gives 5432.
    r.Port = ini.ReadInteger(sec, QStringLiteral("Port"), r.Port);
    r.Database = ini.ReadString(sec, QStringLiteral("Database"), QString());
    r.User = ini.ReadString(sec, QStringLiteral("User"), QString());
    r.Password = ini.ReadString(sec, QStringLiteral("Password"), QString());
    r.Table = ini.ReadString(sec, QStringLiteral("Table"), QString());
    return r;
}

TDemoScriptSettings vdLoadScriptSettings(const QString &path)
{
    const auto holder = loadIni(path, nullptr);
    const TMemIniFile &ini = *holder;
    const QString sec = QStringLiteral("Scripts");
    const QString folder = exeFolder();
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    TDemoScriptSettings r;
    r.Interpreter = ini.ReadString(sec, QStringLiteral("Interpreter"), r.Interpreter);
    // The default scripts are sought beside the executable even when config.ini itself lies in the
    // user's configuration folder.
    r.FirstScript = ini.ReadString(sec, QStringLiteral("FirstScript"), folder + QStringLiteral("/FileCheck.py"));
    r.SecondScript = ini.ReadString(sec, QStringLiteral("SecondScript"), folder + QStringLiteral("/FileCheck2.py"));
    r.ReportPDF = ini.ReadString(sec, QStringLiteral("ReportPDF"), docs + QStringLiteral("/Report.pdf"));
    // A negative limit becomes 0, which means no limit: -5 gives 0, 90 stays 90, and a missing key
    // gives 120.
    r.TimeLimitSeconds = qMax(0, ini.ReadInteger(sec, QStringLiteral("TimeLimit"), r.TimeLimitSeconds));
    return r;
}
