// Sends ZPL text to a label printer unchanged: one job in the raw format, so
// the print system renders nothing and the printer receives the commands.
#pragma once
#include "platform/Exception.h"
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

class RawJobSink;

// A raw job that failed. The message is "print error N" of the failing step;
// the cause is the print system's reason beside it: no printer selected, no
// such queue, the print server not reachable, the job refused.
class EZplPrintError : public Exception {
public:
    EZplPrintError(int step, const QString &cause)
        : Exception(QStringLiteral("print error %1").arg(step)), m_step(step), m_cause(cause)
    {
    }
    int Step() const { return m_step; }
    const QString &Cause() const { return m_cause; }
    // "print error N: cause" (the message alone when the cause is unknown).
    QString Describe() const { return m_cause.isEmpty() ? message() : message() + QStringLiteral(": ") + m_cause; }

private:
    int m_step;
    QString m_cause;
};

// Raises EZplPrintError "print error 0" (unknown queue) to "print error 4"
// (finishing the job), after dropping whatever it had opened. A PrinterIndex
// that the printer list does not hold (other than -1) raises before anything
// is sent. The text goes out as UTF-8 in one write; a failed or partial write
// is "print error 3" and nothing is printed. An empty text makes a job with
// one empty document. The sink defaults to the print system's.
void SendZplToPrinter(int PrinterIndex, const QString &PrinterName, const QString &Text,
                      RawJobSink *sink = nullptr);

// A raw job written piece by piece, for jobs too long to hold in memory: the
// bytes reach the print system as they are written, and the printer gets
// nothing until Commit() hands the finished job over. A job that is not
// committed (cancelled, failed, or simply destroyed) is withdrawn whole.
class TvdxZplRawJobStream : public QIODevice {
public:
    // Opens the queue and starts the job's one document; raises "Printer
    // selected is not valid" or "print error 0" to "print error 2" like
    // SendZplToPrinter. The device is then open for writing.
    TvdxZplRawJobStream(int PrinterIndex, const QString &PrinterName, RawJobSink *sink = nullptr);
    ~TvdxZplRawJobStream() override;

    // Hands the job to the spooler. Raises EZplPrintError "print error 3" when
    // a write had failed and "print error 4" when finishing fails; the job is
    // then withdrawn.
    void Commit();
    // Withdraws the job: nothing of it prints.
    void Discard();
    bool Committed() const { return m_committed; }
    qint64 BytesSent() const { return m_sent; }
    // The print system's number for the committed job (0: none known).
    int JobId() const { return m_jobId; }
    const QString &Queue() const { return m_queue; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    // Withdraws the job and raises the step's error with the cause (the
    // sink's last error when none is given).
    [[noreturn]] void fail(int step, QString cause = QString());

    std::unique_ptr<RawJobSink> m_own;
    RawJobSink *m_sink = nullptr;
    bool m_live = false; // created and neither committed nor withdrawn
    bool m_committed = false;
    bool m_writeFailed = false;
    QString m_writeError; // the sink's reason for the failed write
    qint64 m_sent = 0;
    int m_jobId = 0;
    QString m_queue;
};

// One look at a queue after a job was handed to it; never waits.
struct TvdxZplQueueLook {
    // What keeps the job from printing, in a sentence ("queue Q is stopped:
    // job 12 is waiting"); empty when the print system shows nothing that does.
    QString problem;
    // False while the job waits for its device to be tried: a later look may
    // find the device out of reach. True once the print system has said all
    // it will (the job printed or gone, a problem found, or no answer).
    bool settled = true;
    // While unsettled, the job has not left the spool (no device has its
    // data): "queued, not yet printed: " and the queue, or the class's
    // member, that has it, with why. Empty once a device has it.
    QString pending{};
    // pending names the queue or member where the job is on its way.
    bool pendingPlaced = false;
};
// Reports only what the print system shows: a stopped queue, one that takes
// no jobs, a job held or stopped, a device the queue's back end cannot reach,
// a class none of whose members can print (each stopped or out of reach).
// A job that simply has not printed yet is no problem. The job itself is not
// touched: it prints once the queue can.
TvdxZplQueueLook vdxZplLookAtQueue(const QString &queue, int jobId);

// Looks at the queue until it has settled or a problem shows, for at most
// waitMs; the problem, or empty when none showed. A job that has not left
// the spool when the wait ends is no success either: its pending line. Blocks: for tools, not for
// a window. Ends early, with no problem, on Ctrl+C or SIGTERM under the
// tools' handler. Each look is handed to onLook first (what a stop during
// the wait can say of the job).
QString vdxZplQueueProblem(const QString &queue, int jobId, int waitMs,
                           const std::function<void(const TvdxZplQueueLook &)> &onLook = {});
// Where a job handed to a queue stands after a look (nullptr: none yet),
// in the words a stop during the wait uses: never that it will print, which
// nothing knows until it has ("not yet printed", a problem, the pending
// line, "its printer has the job" once its data reached the device).
QString vdxZplJobStanding(const TvdxZplQueueLook *look);
