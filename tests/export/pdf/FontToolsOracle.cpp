/*
 * Lets tests question a font through a separate Python process: an interpreter able to import
 * fontTools is looked for, an inline script is run with it, and the JSON it prints comes back as
 * an object. The interpreter is probed once and then reused for every run. runFontTools starts it
 * without testing for an empty path, so callers check fontToolsPython first.
 */
#include "FontToolsOracle.h"
#include "platform/FontMap.h"
#include "common/TestSupport.h"
#include <QJsonDocument>
#include <QProcess>

namespace ttftest {

QString fontToolsPython()
{
    // A function-local static: the probing processes run on the first call and the result, even an
    // empty one, holds for the rest of the process.
    static const QString found = [] {
        // The system interpreter first: a user's own Python may lack the
        // Debian package.
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import fontTools.ttLib")});
            if (p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

QJsonObject runFontTools(const QString &script, const QStringList &args, QString *error)
{
    QProcess p;
    // With -c the script sees args from sys.argv[1] on.
    p.start(fontToolsPython(), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &pe);
    // On success error is left untouched, so a caller passes an empty string and tests whether it
    // is still empty.
    if (error && pe.error != QJsonParseError::NoError)
        *error = pe.errorString();
    return doc.object();
}

QString installedFontFile(const QString &family)
{
    return FontFilePath(family, 400, false);
}

} // namespace ttftest
