// Sends ZPL text to a label printer unchanged: one job in the raw format, so
// the print system renders nothing and the printer receives the commands.
#pragma once
#include "platform/Exception.h"
#include <QString>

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
