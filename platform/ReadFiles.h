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
#include <QStringList>

class TvdReadFilesScope {
public:
    explicit TvdReadFilesScope(const QList<TvdInputFile> &files = {});
    ~TvdReadFilesScope();
    TvdReadFilesScope(const TvdReadFilesScope &) = delete;
    TvdReadFilesScope &operator=(const TvdReadFilesScope &) = delete;

    // More files of the same job (the ancestors of a template once it is read).
    void Add(const QList<TvdInputFile> &files);
    // Whether a failure is a save of this job refused, or says one among its
    // causes (a run that failed for it): a tool then ends as for a wrong
    // call. A failure that names no refusal of the job stays what it is,
    // whatever another job's saves were refused for.
    bool Refused(const QString &failure) const;

private:
    friend QString vdRefusalOverReadFiles(const QString &output);
    friend void vdNoteFileRead(const TvdInputFile &file);
    friend void vdNoteSaveRefused(const QString &refusal);
    QList<TvdInputFile> m_files;
    QStringList m_refusals; // the words of each save refused, once each
};

// The refusal when writing output would replace a file of an open scope
// ("refusing to write OUT: it is the same file as the template IN"); empty
// when it would not, or when no scope is open.
QString vdRefusalOverReadFiles(const QString &output);

// A file the running job reads by a name made while it runs (a picture
// named by an expression): every open scope takes it. Nothing without one.
void vdNoteFileRead(const TvdInputFile &file);

// A save refused for landing on a file a job reads, with the words of its
// refusal: every job open takes it as its own (a tool's run around the
// export that refused it). Kept nowhere without one.
void vdNoteSaveRefused(const QString &refusal);
