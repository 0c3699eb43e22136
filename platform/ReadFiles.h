// The files a job reads while it runs (a tool's run, an export, a print, a
// template saved under a new name), so that nothing the job writes lands on
// one of them under whatever name it has by then: every save asks as it
// takes its name (TvdAtomicFile), and a save dialog asks before it offers to
// replace a file. A symbolic link made while the job runs is caught there,
// where a check before the run would have passed it.
//
// Each scope lists the files of one job; scopes nest (a tool's run around
// the report's export), and a save is refused over a file of any scope open.
#pragma once
#include "platform/SameFile.h"

#include <QList>
#include <QString>

class TvdReadFilesScope {
public:
    explicit TvdReadFilesScope(const QList<TvdInputFile> &files = {});
    ~TvdReadFilesScope();
    TvdReadFilesScope(const TvdReadFilesScope &) = delete;
    TvdReadFilesScope &operator=(const TvdReadFilesScope &) = delete;

    // More files of the same job (the ancestors of a template once it is read).
    void Add(const QList<TvdInputFile> &files);

private:
    friend QString vdRefusalOverReadFiles(const QString &output);
    friend void vdNoteFileRead(const TvdInputFile &file);
    QList<TvdInputFile> m_files;
};

// The refusal when writing output would replace a file of an open scope
// ("refusing to write OUT: it is the same file as the template IN"); empty
// when it would not, or when no scope is open.
QString vdRefusalOverReadFiles(const QString &output);

// A file the running job reads by a name made while it runs (a picture
// named by an expression): every open scope takes it. Nothing without one.
void vdNoteFileRead(const TvdInputFile &file);

// A save of this process refused for landing on a file a job reads, with
// the words of its refusal.
void vdNoteSaveRefused(const QString &refusal);
// Whether a failure is such a refusal, or says one among its causes (a run
// that failed for it): a tool then ends as for a wrong call. A failure
// that names no refusal stays what it is, whatever was refused before.
bool vdIsSaveRefusal(const QString &failure);
