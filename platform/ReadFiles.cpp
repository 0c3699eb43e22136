#include "platform/ReadFiles.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

QMutex g_readFilesLock;
std::vector<TvdReadFilesScope *> g_readFileScopes; // outermost first

} // namespace

TvdReadFilesScope::TvdReadFilesScope(const QList<TvdInputFile> &files) : m_files(files)
{
    QMutexLocker lock(&g_readFilesLock);
    g_readFileScopes.push_back(this);
}

TvdReadFilesScope::~TvdReadFilesScope()
{
    QMutexLocker lock(&g_readFilesLock);
    g_readFileScopes.erase(std::remove(g_readFileScopes.begin(), g_readFileScopes.end(), this), g_readFileScopes.end());
}

void TvdReadFilesScope::Add(const QList<TvdInputFile> &files)
{
    QMutexLocker lock(&g_readFilesLock);
    m_files += files;
}

QString vdRefusalOverReadFiles(const QString &output)
{
    QList<TvdInputFile> files;
    {
        QMutexLocker lock(&g_readFilesLock);
        for (const TvdReadFilesScope *scope : g_readFileScopes)
            files += scope->m_files;
    }
    // The files are looked at outside the lock: a slow disk holds up no other save.
    return files.isEmpty() ? QString() : vdOutputOverInputRefusal(output, files);
}

void vdNoteFileRead(const TvdInputFile &file)
{
    QMutexLocker lock(&g_readFilesLock);
    // Each job around the one reading reads it too: a tool's run outlasts
    // the export inside it, and writes its file after.
    for (TvdReadFilesScope *scope : g_readFileScopes) {
        QList<TvdInputFile> &files = scope->m_files;
        if (std::none_of(files.cbegin(), files.cend(), [&](const TvdInputFile &known) { return known.file == file.file; }))
            files.append(file);
    }
}

void vdNoteSaveRefused(const QString &refusal)
{
    if (refusal.isEmpty())
        return;
    QMutexLocker lock(&g_readFilesLock);
    for (TvdReadFilesScope *scope : g_readFileScopes)
        if (!scope->m_refusals.contains(refusal))
            scope->m_refusals.append(refusal);
}

bool TvdReadFilesScope::Refused(const QString &failure) const
{
    QMutexLocker lock(&g_readFilesLock);
    // A sentence for a user starts with a capital.
    return std::any_of(m_refusals.cbegin(), m_refusals.cend(),
                       [&](const QString &refusal) { return failure.contains(refusal, Qt::CaseInsensitive); });
}
