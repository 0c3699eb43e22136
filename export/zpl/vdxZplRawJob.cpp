#include "export/zpl/vdxZplRawJob.h"
#include "platform/Exception.h"
#include "platform/Interrupt.h"
#include "platform/PrinterBackend.h"
#include "preview/vdxPrinters.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <algorithm>

TvdxZplRawJobStream::TvdxZplRawJobStream(int PrinterIndex, const QString &PrinterName, RawJobSink *sink)
{
    // The index only names the same printer in the list; a stale one is the
    // caller's error and stops the job before anything reaches the spooler.
    if (PrinterIndex != -1) {
        TvdxPrinters *list = vdxGlobalPrinters();
        if (PrinterIndex < 0 || PrinterIndex >= list->Count())
            throw Exception(QStringLiteral("Printer selected is not valid"));
    }
    if (!sink) {
        m_own = vdPrinterBackend().CreateRawSink();
        sink = m_own.get();
    }
    m_sink = sink;
    m_queue = PrinterName;
    // The print system would take an empty name for its default queue.
    if (PrinterName.trimmed().isEmpty())
        throw EZplPrintError(0, QStringLiteral("no printer selected"));
    m_live = true;
    if (!m_sink->Open(PrinterName))
        fail(0);
    if (!m_sink->CreateJob(QStringLiteral("Spooler Document Name")))
        fail(1);
    if (!m_sink->StartDocument())
        fail(2);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TvdxZplRawJobStream::~TvdxZplRawJobStream() { Discard(); }

void TvdxZplRawJobStream::fail(int step, QString cause)
{
    if (cause.isEmpty())
        cause = m_sink->LastError();
    Discard();
    throw EZplPrintError(step, cause);
}

qint64 TvdxZplRawJobStream::writeData(const char *data, qint64 len)
{
    if (!m_live || m_writeFailed) {
        setErrorString(QStringLiteral("print error 3"));
        return -1;
    }
    if (len <= 0)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(data, qsizetype(len));
    const qint64 taken = m_sink->Write(bytes);
    if (taken != len) {
        // What went part-way is withdrawn with the job; the caller hears of it now.
        m_writeFailed = true;
        m_writeError = m_sink->LastError();
        if (m_writeError.isEmpty())
            m_writeError = QStringLiteral("the printer took only part of the label");
        setErrorString(QStringLiteral("print error 3: %1").arg(m_writeError));
        return -1;
    }
    m_sent += len;
    return len;
}

void TvdxZplRawJobStream::Commit()
{
    if (!m_live)
        throw EZplPrintError(4, QStringLiteral("the job was withdrawn"));
    if (m_writeFailed)
        fail(3, m_writeError);
    if (!m_sink->FinishDocument())
        fail(4);
    m_live = false;
    m_committed = true;
    m_jobId = m_sink->JobId();
    m_sink->Close();
    close();
}

void TvdxZplRawJobStream::Discard()
{
    if (m_live) {
        m_live = false;
        m_sink->Cancel();
        m_sink->Close();
    }
    if (isOpen())
        close();
}

void SendZplToPrinter(int PrinterIndex, const QString &PrinterName, const QString &Text, RawJobSink *sink)
{
    TvdxZplRawJobStream job(PrinterIndex, PrinterName, sink);
    // An empty text still makes its job, with one empty document.
    const QByteArray bytes = Text.toUtf8();
    if (!bytes.isEmpty())
        job.write(bytes); // a failed write is raised by Commit, with its cause
    job.Commit();
}

namespace {

// Why a job that is waiting or on its way has not reached a device, from
// the states the print system keeps (its sentences are in the user's
// language and say less).
QString pendingLine(const QString &queue, const PrinterQueueState &st, bool &placed)
{
    using S = PrinterQueueState;
    QString where = queue, why;
    placed = true;
    if (st.isClass) {
        const auto holder = std::find_if(st.members.cbegin(), st.members.cend(), [](const S::Member &m) { return m.holdsJob; });
        if (holder != st.members.cend()) {
            where = holder->name;
            why = st.jobNotReaching || holder->unreachable ? QStringLiteral("cannot reach its printer")
                                                          : QStringLiteral("its printer has not taken the job yet");
        } else {
            placed = false;
            why = st.members.isEmpty() ? QStringLiteral("it has no queues")
                                       : QStringLiteral("no member has taken the job yet");
        }
    } else if (st.stuckBehind > 0) {
        why = QStringLiteral("waiting behind job %1").arg(st.stuckBehind);
    } else if (st.unreachable) {
        why = QStringLiteral("cannot reach its printer");
    } else if (st.job == S::JobWaiting) {
        why = QStringLiteral("waiting for its turn");
    } else {
        why = QStringLiteral("its printer has not taken the job yet");
    }
    return QStringLiteral("queued, not yet printed: %1: %2").arg(where, why);
}

} // namespace

TvdxZplQueueLook vdxZplLookAtQueue(const QString &queue, int jobId)
{
    using S = PrinterQueueState;
    const S st = vdPrinterBackend().QueueState(queue, jobId);
    if (!st.known)
        return {};
    if (jobId > 0 && (st.job == S::JobDone || st.job == S::JobGone))
        return {}; // printed, or taken out of the queue by someone
    const QString job = jobId > 0 ? QStringLiteral("job %1").arg(jobId) : QStringLiteral("the job");
    const QString why = st.message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(st.message);
    if (st.stopped)
        return {QStringLiteral("queue %1 is stopped: %2 is waiting%3").arg(queue, job, why)};
    if (!st.accepting)
        return {QStringLiteral("queue %1 is not accepting jobs: %2 is waiting%3").arg(queue, job, why)};
    if (st.job == S::JobHeld)
        return {QStringLiteral("queue %1 holds the job: %2 is held until it is released").arg(queue, job)};
    if (st.job == S::JobStopped)
        return {QStringLiteral("queue %1 stopped the job: %2 is waiting%3").arg(queue, job, why)};
    if (st.unreachable) {
        const QString behind = st.stuckBehind > 0 ? QStringLiteral(" behind job %1").arg(st.stuckBehind) : QString();
        return {QStringLiteral("queue %1 cannot reach its printer: %2 is waiting%3%4").arg(queue, job, behind, why)};
    }
    // A class prints through any member that can: with none, the job waits.
    if (st.isClass && (jobId <= 0 || st.job == S::JobWaiting || st.job == S::JobPrinting)
        && std::none_of(st.members.cbegin(), st.members.cend(), [](const S::Member &m) { return !m.stopped && !m.unreachable; })) {
        QStringList troubles;
        int behind = 0;
        for (const S::Member &m : st.members) {
            troubles << (m.stopped ? QStringLiteral("queue %1 is stopped") : QStringLiteral("queue %1 cannot reach its printer"))
                               .arg(m.name)
                            + (m.message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m.message));
            if (!behind && m.stuckJob > 0 && m.stuckJob != jobId)
                behind = m.stuckJob;
        }
        if (troubles.isEmpty())
            troubles << QStringLiteral("it has no queues");
        return {QStringLiteral("class %1 cannot print: %2 is waiting%3; %4")
                    .arg(queue, job, behind ? QStringLiteral(" behind job %1").arg(behind) : QString(),
                         troubles.join(QStringLiteral("; ")))};
    }
    // Waiting or on its way to the device, which has not refused it (yet).
    TvdxZplQueueLook look;
    look.settled = jobId <= 0 || (st.job != S::JobWaiting && st.job != S::JobPrinting);
    if (!look.settled && !st.reached)
        look.pending = pendingLine(queue, st, look.pendingPlaced);
    return look;
}

QString vdxZplJobStanding(const TvdxZplQueueLook *look)
{
    if (!look)
        return QStringLiteral("not yet printed");
    if (!look->problem.isEmpty())
        return QStringLiteral("not printed: ") + look->problem;
    if (!look->pending.isEmpty())
        return look->pending;
    if (!look->settled)
        return QStringLiteral("its printer has the job");
    return QStringLiteral("the queue says nothing more of it");
}

QString vdxZplQueueProblem(const QString &queue, int jobId, int waitMs,
                           const std::function<void(const TvdxZplQueueLook &)> &onLook)
{
    const QDeadlineTimer deadline(waitMs);
    // A class's job passes from member to member: between two, the last
    // member seen with it says more.
    QString pending;
    for (;;) {
        TvdxZplQueueLook look = vdxZplLookAtQueue(queue, jobId);
        if (look.pendingPlaced || pending.isEmpty() || look.pending.isEmpty())
            pending = look.pending;
        if (onLook) {
            TvdxZplQueueLook said = look;
            if (!said.settled && said.problem.isEmpty())
                said.pending = pending;
            onLook(said);
        }
        // No problem shown in time is no problem: a busy machine or a slow
        // printer is not reported as a fault.
        if (look.settled || !look.problem.isEmpty())
            return look.problem;
        if (deadline.hasExpired())
            return pending.isEmpty() ? QString() : QStringLiteral("job %1 sent to %2: %3").arg(jobId).arg(queue, pending);
        // Ctrl+C ends the wait, not the job: the caller says so.
        for (int i = 0; i < 10; ++i) {
            if (vdInterruptRequested())
                return QString();
            QThread::msleep(10);
        }
    }
}
