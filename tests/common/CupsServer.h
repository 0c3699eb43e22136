// A throwaway print server for tests: its own cupsd on a free loopback port,
// configured in a temporary folder, with queues that deliver to a listener
// owned by the test. Clients of this process (and child processes,
// through CUPS_SERVER) are pointed at it while it runs.
#pragma once
#include "TestSupport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vdtest {

class CupsServer {
public:
    // The server shared by one test executable, started on first use with the
    // page printers "A-Printer" and "b-Printer" (b-Printer the default; each
    // passes PDF and raw jobs to the listener unchanged); stopped at exit.
    // Check Ok() and skip with SkipReason() when it could not start.
    static CupsServer &Shared();

    // extraConfig: lines added to the server's cupsd.conf (say, a small
    // MaxRequestSize for a spool that takes only so much).
    explicit CupsServer(const QByteArray &extraConfig = {});
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    // Starts cupsd and the listener; false with SkipReason() set on failure.
    bool Start();
    void Stop();
    bool Ok() const { return m_ok; }
    const QString &SkipReason() const { return m_skip; }
    // "127.0.0.1:PORT"
    QString Server() const;
    int Port() const { return m_port; }
    int ListenerPort() const { return m_listenPort; }

    // A raw queue whose device is the listener; optionally the default queue.
    bool AddRawQueue(const QString &name, bool makeDefault = false);
    // A queue described by a PPD file (media, trays, sides, resolutions) whose
    // device is the listener; the PPD passes PDF documents on unchanged.
    bool AddPpdQueue(const QString &name, const QString &ppdPath, bool makeDefault = false);
    // Options of the user's own for a queue or "Queue/instance" (an instance
    // is made by naming it), as lpoptions keeps them under ClientHome().
    bool SetUserOptions(const QString &dest, const QStringList &options);
    // Runs f on a thread of its own whose print-system client reads the
    // user's options of SetUserOptions (libcups reads them from under HOME,
    // once per thread); waits for it.
    void AsUser(const std::function<void()> &f) const;
    QString ClientHome() const;
    // A raw queue whose device reads at most closeAfter bytes of a job and
    // then drops the connection (a printer that hangs up mid-label).
    bool AddClosingQueue(const QString &name, int closeAfter);
    // A raw queue whose device refuses every connection (a printer switched off).
    bool AddUnreachableQueue(const QString &name);
    // A raw queue whose device, while busy, takes a connection but reads
    // nothing and keeps it open: its job goes on printing and the queue's next
    // jobs wait behind it, as with a printer working through a long run. The
    // device starts busy; SetBusy(false) lets it take what was sent and what follows.
    bool AddBusyQueue(const QString &name);
    void SetBusy(bool busy);
    // What the busy device took, one entry per connection.
    QList<QByteArray> ReceivedByBusy() const;
    // Deletes a queue (lpadmin -x), as an administrator may while a program
    // still lists it.
    bool RemoveQueue(const QString &name);
    // Sets options of a queue as an administrator does (lpadmin -p NAME -o
    // OPTION...): a quota, say.
    bool SetQueueOptions(const QString &name, const QStringList &options);
    // A class of existing queues (lpadmin -c), enabled and taking jobs.
    bool AddClass(const QString &name, const QStringList &members);
    // Bytes the closing device took, one entry per connection.
    QList<QByteArray> ReceivedByClosing() const;

    // What the listener received, one entry per connection, in arrival order.
    QList<QByteArray> Received() const;
    // Waits until at least count connections have been received and closed;
    // false on timeout.
    bool WaitForReceived(int count, int timeoutMs = kEventDeadlineMs) const;
    void ClearReceived();
    // Titles of all jobs the server knows (completed ones included), oldest first.
    QStringList JobTitles() const;
    // A job as the server keeps it, read back over IPP.
    struct JobInfo {
        int id = 0;
        QString title;
        QString printer;     // the queue's name
        int copies = 1;      // 1 when the job names none
        QString sides;       // empty when the job names none, as are the following
        QString media;
        QString mediaSource;
        QString resolution;  // "300dpi", "300x600dpi"
        int quality = 0;     // 3 draft, 4 normal, 5 high
        QString copiesHandling; // multiple-document-handling
        int state = 0;          // job-state: 3 pending ... 7 cancelled, 8 aborted, 9 completed
    };
    // All jobs the server knows (completed ones included), oldest first.
    QList<JobInfo> Jobs() const;
    // The document of a job as the server received and keeps it.
    QByteArray JobDocument(int id) const;

private:
    bool addQueue(const QString &name, int port, bool makeDefault, const QString &ppd = QString());
    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_ok = false;
    QString m_skip;
    int m_port = 0;
    int m_listenPort = 0;
    QByteArray m_extraConfig;
};

} // namespace vdtest
