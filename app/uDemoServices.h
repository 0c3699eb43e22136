// What the main window asks of the rest of the system, behind small
// interfaces so the window's commands run against fakes in tests.
#pragma once
#include "platform/Exception.h"
#include "platform/SameFile.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QUrl>

// A window of the library that this build does not have yet (the preview,
// the designer): the command says so in a message box instead.
VD_DECLARE_EXCEPTION(EWindowNotAvailable, Exception)
// A report file that cannot be read: missing, broken, or no report at all.
VD_DECLARE_EXCEPTION(EReportLoadError, Exception)
// A label job that would print nothing (its data sets gave no row): no
// job goes out, and the window says why in its status line.
VD_DECLARE_EXCEPTION(EZplNothingToPrint, Exception)
// A job the user stopped (Cancel or Esc in its progress window): nothing was
// written or printed, an older file stays, and the status line says so.
VD_DECLARE_EXCEPTION(EJobStopped, Exception)

// The filter settings the window copies into the ZPL export.
struct TZplExportRequest {
    QString ReportFile;
    bool Prepared = false;     // a prepared report (.vp3) rather than a template
    int Density = 1;           // row of the density table, 0..3
    QString PrinterInit;
    QString PrinterFinish;
    QString CodePage;
    QString PageInit;
    double FontScale = 1.0;
    QString PrinterFont;
    bool PrintAsBitmap = true;
};

// Loads (and for a template prepares) the report and exports it through the
// ZPL filter into memory. Throws Exception with a clear message on failure.
class IZplExporter {
public:
    virtual ~IZplExporter() = default;
    virtual QByteArray ExportZpl(const TZplExportRequest &request) = 0;
    // The same ZPL written to out as it is made, for jobs too long to hold.
    virtual void ExportZplTo(const TZplExportRequest &request, QIODevice &out)
    {
        const QByteArray zpl = ExportZpl(request);
        if (out.write(zpl) != zpl.size())
            throw Exception(QStringLiteral("Cannot write the ZPL output: %1").arg(out.errorString()));
    }
    // Why the last export went through the report engine, which is much
    // slower than labels written straight from the rows; empty when it did not.
    virtual QString EngineRoadReason() const { return QString(); }
    // What the last export's labels lack (a barcode the printer has no
    // command for), one line each; the job itself is as it should be.
    virtual QStringList ExportWarnings() const { return {}; }
};

// One raw job to a printer queue; throws ("print error 0".."4", with the
// print system's reason after a colon) on failure.
class IRawZplSink {
public:
    virtual ~IRawZplSink() = default;
    virtual void SendZpl(int printerIndex, const QString &printerName, const QString &text) = 0;
    // The job read from in (UTF-8 ZPL) as it goes, for jobs too long to hold.
    virtual void SendZplFrom(int printerIndex, const QString &printerName, QIODevice &in)
    {
        SendZpl(printerIndex, printerName, QString::fromUtf8(in.readAll()));
    }
    // After a job went out: what keeps the queue from printing it ("queue Q
    // is stopped: job 12 is waiting"), empty when nothing does.
    virtual QString QueueProblem() const { return QString(); }
    // True while the queue has yet to try the job's device, so that a later
    // look may still find a problem; LookAtQueueAgain() looks, without waiting.
    virtual bool QueueUnsettled() const { return false; }
    // While unsettled, why the job has not left the spool ("queued, not yet
    // printed: …"); empty once a device has it.
    virtual QString QueuePending() const { return QString(); }
    virtual void LookAtQueueAgain() {}
};

// Printer names, sorted.
class IPrinterNames {
public:
    virtual ~IPrinterNames() = default;
    virtual QStringList PrinterNames() = 0;
};

// Report commands that need the preview, designer and PDF export. Each throws
// EReportLoadError when the report cannot be loaded, EWindowNotAvailable when
// the preview or designer is not there yet, and Exception with a clear
// message for other failures.
class IReportCommands {
public:
    virtual ~IReportCommands() = default;
    virtual void ShowReport(const QString &fileName, bool prepared) = 0;
    virtual void DesignReport(const QString &fileName) = 0;
    virtual void ExportReportFileToPDF(const QString &reportFile, const QString &pdfFile) = 0;
    // The window's own report (the embedded template).
    virtual void ExportOwnReportToPDF(const QString &pdfFile) = 0;
    // The files the report reads besides itself (its ancestor templates at
    // any depth, the pictures it links, the databases of its data sets),
    // found without a word or a question; none when it cannot be read.
    virtual QList<TvdInputFile> ReportInputs(const QString &reportFile)
    {
        Q_UNUSED(reportFile) return {};
    }
};

// The shell's "open" verb.
class IShellOpener {
public:
    virtual ~IShellOpener() = default;
    // Empty when a program was started for it, else why none was.
    virtual QString OpenUrl(const QUrl &url) = 0;
};
