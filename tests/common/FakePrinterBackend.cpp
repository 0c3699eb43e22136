/*
 * Plays the print system for tests and keeps what it is given in the back end's public lists.
 * Files go through SubmitFile and CancelJob. Raw jobs go through a sink that works on the back end
 * by reference, so the back end must outlive it. The sink's steps are Open, CreateJob,
 * StartDocument, Write and FinishDocument, and failRawStep picks the one that fails, from 0 to 4.
 */
#include "FakePrinterBackend.h"
#include <QFile>

namespace vdtest {

namespace {

class FakeSink : public RawJobSink {
public:
    explicit FakeSink(FakePrinterBackend &b) : m_b(b) {}
    bool Open(const QString &printer) override
    {
        m_printer = printer;
        return m_b.failRawStep != 0 && m_b.queues.contains(printer);
    }
    bool CreateJob(const QString &title) override
    {
        if (m_b.failRawStep == 1)
            return false;
        m_b.rawJobs << FakeRawJob{m_printer, title, {}, false, false};
        // An index, not a pointer, since the list may move its elements when another sink adds a
        // job.
        m_job = int(m_b.rawJobs.size()) - 1;
        return true;
    }
    bool StartDocument() override { return m_b.failRawStep != 2; }
    qint64 Write(const QByteArray &bytes) override
    {
        if (m_b.failRawStep == 3)
            return -1;
        // A negative partialWrite takes everything; otherwise each call takes at most that many
        // bytes, so 10 bytes with a partialWrite of 4 store and return 4.
        const qint64 n = m_b.partialWrite >= 0 ? qMin<qint64>(m_b.partialWrite, bytes.size()) : bytes.size();
        m_b.rawJobs[m_job].bytes += bytes.left(n);
        return n;
    }
    bool FinishDocument() override
    {
        if (m_b.failRawStep == 4)
            return false;
        m_b.rawJobs[m_job].finished = true;
        return true;
    }
    void Cancel() override
    {
        // Before CreateJob there is no job to mark, and a finished job stays finished.
        if (m_job >= 0 && !m_b.rawJobs[m_job].finished)
            m_b.rawJobs[m_job].cancelled = true;
    }
    void Close() override { ++m_b.sinksClosed; }
    QString LastError() const override { return QStringLiteral("fake failure"); }

private:
    FakePrinterBackend &m_b;
    QString m_printer;
    int m_job = -1;
};

} // namespace

bool FakePrinterBackend::Defaults(const QString &p, PrinterDefaults &out)
{
    auto it = queues.find(p);
    if (it == queues.end() || !it->readable)
        return false;
    out = it->defaults;
    return true;
}

int FakePrinterBackend::SubmitFile(const QString &printer, const QString &title, const QString &path,
                                   const QString &mimeType, const QMap<QString, QString> &options, QString *error)
{
    // Refused calls count too: failSubmitNumber 2 refuses the second call, whatever became of the
    // first.
    ++submitCount;
    if (failSubmit || submitCount == failSubmitNumber || !queues.contains(printer)) {
        if (error)
            *error = QStringLiteral("fake refusal");
        return 0;
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    submitted << FakeSubmission{printer, title, mimeType, f.readAll(), options};
    // The id is the position counted from 1, which keeps 0 for a refusal and lets CancelJob check
    // ids against the list's size.
    return int(submitted.size());
}

bool FakePrinterBackend::CancelJob(const QString &printer, int job)
{
    if (!queues.contains(printer) || job <= 0 || job > submitted.size())
        return false;
    cancelledJobs << job;
    return true;
}

std::unique_ptr<RawJobSink> FakePrinterBackend::CreateRawSink()
{
    return std::make_unique<FakeSink>(*this);
}

PrinterMedia FakeMedia(const QString &id, int width, int length, int margin)
{
    PrinterMedia m;
    m.id = id;
    m.displayName = id;
    m.width = width;
    m.length = length;
    m.left = m.top = m.right = m.bottom = margin;
    return m;
}

} // namespace vdtest
