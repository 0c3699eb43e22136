#include "platform/ReadFiles.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <vector>

namespace {

QMutex g_readFilesLock;
std::vector<TvdReadFilesScope *> g_readFileScopes; // outermost first
std::atomic<bool> g_saveRefused{false};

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
    if (g_readFileScopes.empty())
        return;
    QList<TvdInputFile> &files = g_readFileScopes.back()->m_files;
    for (const TvdInputFile &known : std::as_const(files))
        if (known.file == file.file)
            return;
    files.append(file);
}

bool vdSaveWasRefused()
{
    return g_saveRefused.load();
}

void vdNoteSaveRefused()
{
    g_saveRefused.store(true);
}
