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
    // Each job around the one reading reads it too: a tool's run outlasts
    // the export inside it, and writes its file after.
    for (TvdReadFilesScope *scope : g_readFileScopes) {
        QList<TvdInputFile> &files = scope->m_files;
        if (std::none_of(files.cbegin(), files.cend(), [&](const TvdInputFile &known) { return known.file == file.file; }))
            files.append(file);
    }
}

bool vdSaveWasRefused()
{
    return g_saveRefused.load();
}

void vdNoteSaveRefused()
{
    g_saveRefused.store(true);
}
