// Saves that replace a file only when every byte of the new contents got
// written. The data goes to a temporary file beside the target; the target is
// swapped in by a rename at commit. A short write (a full disk), a failing
// rename or an abandoned save removes the temporary file and leaves the old
// file as it was.
//
// The file is made and renamed by its name's bytes (FileNames.h), so a name
// that is no UTF-8 is written as given; QSaveFile would write another. It
// also checks every write: one the system cuts short without an error code
// would otherwise pass, and the truncated file take the name.
//
// A name that leads nowhere (a symbolic link to itself, or links in a
// circle) is refused with the system's reason, the link kept: a rename would
// replace the link by a file.
//
// A target that is no regular file (a device, a FIFO, a socket) and the name
// "-" (standard output) are written in place: renaming a temporary file over
// /dev/null would replace the device. Every write is checked all the same.
//
// A save never lands on a file a running job reads (ReadFiles.h), under the
// name it has when the save opens and again when it takes its name: a
// symbolic link made meanwhile is refused, and the file stays as it was.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

class TvdAtomicFile : public QFile {
public:
    explicit TvdAtomicFile(const QString &fileName);
    ~TvdAtomicFile() override;
    TvdAtomicFile(const TvdAtomicFile &) = delete;
    TvdAtomicFile &operator=(const TvdAtomicFile &) = delete;

    // Write-only; false (with FailureText) when the temporary file cannot be
    // made, or the target is a file a running job reads.
    bool open(OpenMode mode = WriteOnly) override;
    // True once the new contents replaced the target. On false the temporary
    // file is gone, the target untouched, and FailureText says why.
    bool commit();
    // The refusal commit would meet now: the name, or the file its rename
    // replaces, leads onto a file a running job reads (a link made since the
    // save opened); empty when the file may take its name. A writer of
    // several files asks for each before it puts any in place.
    QString refusalAtCommit() const;
    // Gives the save up: the temporary file goes.
    void discard();
    // Opened and neither committed nor discarded.
    bool isPending() const { return isOpen(); }
    QString failureText() const { return m_failure; }
    // Written in place (a device, FIFO or standard output) rather than swapped in.
    bool writesInPlace() const { return m_direct; }
    // The name the save was given.
    QString fileName() const override { return m_name; }
    // Only commit puts the file in place: closing gives the save up.
    void close() override { discard(); }

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool openInPlace(const QByteArray &name);
    bool openTemporary();
    bool putInPlace();
    void fail(const QString &reason);
    // Closes the file (its closing checked when asked) and removes a
    // temporary file that has a name.
    bool release(bool checkClose);
    QString m_name;
    QString m_failure;
    QString m_target;     // the name the rename replaces: links followed when the save opened
    QByteArray m_scratch; // the temporary file's name, when it has one
    int m_fd = -1;
    bool m_direct = false;
};

// Runs on the saving thread each time a save has put its file in place,
// while a stop still waits for the hand-over: what a stop then says can name
// the file as written. One observer for the process; an empty one removes it.
void vdOnFileInPlace(std::function<void(const QString &fileName)> observer);

// Whether a save to this name writes in place: "-" or an existing file that
// is neither a regular file nor a folder (links followed).
bool vdIsSpecialFile(const QString &fileName);

// Outcome of a whole-file save.
struct TvdSaveResult {
    enum Stage { Saved, NotCreated, NotWritten };
    Stage stage = Saved;
    QString reason; // the system's words for NotCreated / NotWritten
    bool ok() const { return stage == Saved; }
};

// Writes a whole file atomically: `write` fills the device. An exception from
// `write` discards the save and passes on, unless the file had refused a write
// (then the file's reason comes back); other failures come back in the result.
TvdSaveResult vdAtomicSave(const QString &fileName, const std::function<void(QIODevice &)> &write);
// The same for contents already made.
TvdSaveResult vdAtomicSaveBytes(const QString &fileName, const QByteArray &bytes);

// The usual messages for a failed save.
QString vdSaveCreateMessage(const QString &fileName, const QString &reason); // Cannot create file "…". …
QString vdSaveWriteMessage(const QString &fileName, const QString &reason);  // Cannot write file "…". …

// Raises the caller's own error classes for a failed save.
template <class CreateError, class WriteError>
void vdRaiseSaveError(const QString &fileName, const TvdSaveResult &r)
{
    if (r.stage == TvdSaveResult::NotCreated)
        throw CreateError(vdSaveCreateMessage(fileName, r.reason));
    if (r.stage == TvdSaveResult::NotWritten)
        throw WriteError(vdSaveWriteMessage(fileName, r.reason));
}

// Test hook: atomic saves behave as on a nearly full disk (`bytesLeft` bytes
// can still be written, -1 for no limit), with a rename that fails, or with
// something happening just before the rename. One fault at a time; it ends
// with the scope.
struct TvdWriteFault {
    qint64 bytesLeft = -1;
    bool failCommit = false;
    std::function<void()> beforeCommit; // runs just before the rename (a folder vanishing)
};

class TvdScopedWriteFault {
public:
    explicit TvdScopedWriteFault(const TvdWriteFault &fault);
    ~TvdScopedWriteFault();
    TvdScopedWriteFault(const TvdScopedWriteFault &) = delete;
    TvdScopedWriteFault &operator=(const TvdScopedWriteFault &) = delete;
};
