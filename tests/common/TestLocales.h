// C library locales for tests, whatever the machine has installed: missing
// ones are generated once with localedef into a folder in the temporary
// folder, shared by every test process (localedef is slow).
#pragma once
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace vdtest {

// The folder (for LOCPATH) that holds every locale named ("de_DE.UTF-8"...),
// generated when missing; empty when they cannot be made (no localedef, no
// locale sources). LOCPATH replaces the system's folder: the folder holds
// each locale a run needs.
inline QString GeneratedLocales(const QStringList &names)
{
    if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty())
        return QString();
    const QString shared =
        QDir::temp().filePath(QStringLiteral("vdtest-locales-1-") + QStringList(names).join(u'-').remove(u'.'));
    auto complete = [&](const QString &root) {
        for (const QString &n : names)
            if (!QFile::exists(root + u'/' + n + QStringLiteral("/LC_CTYPE")))
                return false;
        return true;
    };
    if (complete(shared))
        return shared;
    QTemporaryDir dir(shared + QStringLiteral("-XXXXXX"));
    if (!dir.isValid())
        return QString();
    // Side by side: each localedef takes seconds on its own.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString &n : names) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QStringLiteral("localedef"), {QStringLiteral("-i"), n.section(u'.', 0, 0), QStringLiteral("-f"),
                                                         n.section(u'.', 1), dir.filePath(n)});
    }
    for (auto &p : runs)
        p->waitForFinished(kEventDeadlineMs);
    if (!complete(dir.path()))
        return QString();
    // Another process may have won the race; either copy will do.
    if (QDir().rename(dir.path(), shared))
        dir.setAutoRemove(false);
    return complete(shared) ? shared : QString();
}

} // namespace vdtest
