// Sends ZPL text to a label printer unchanged: one job in the raw format, so
// the print system renders nothing and the printer receives the commands.
#pragma once
#include <QIODevice>
#include <QString>
#include <memory>

class RawJobSink;

// Raises Exception "print error 0" (unknown queue) to "print error 4"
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

    // Hands the job to the spooler. Raises "print error 3" when a write had
    // failed and "print error 4" when finishing fails; the job is then withdrawn.
    void Commit();
    // Withdraws the job: nothing of it prints.
    void Discard();
    bool Committed() const { return m_committed; }
    qint64 BytesSent() const { return m_sent; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    [[noreturn]] void fail(int step);

    std::unique_ptr<RawJobSink> m_own;
    RawJobSink *m_sink = nullptr;
    bool m_live = false; // created and neither committed nor withdrawn
    bool m_committed = false;
    bool m_writeFailed = false;
    qint64 m_sent = 0;
};
