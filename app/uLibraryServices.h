// The services of uDemoServices.h over the library as far as it is built:
// templates load through TvdxReport, so a broken or missing template gets
// its load message; commands whose subsystem is not in this build say so.
#pragma once
#include "app/uDemoServices.h"
#include <memory>

class TvdComponent;
class TvdxReport;

// Loads a template (or reads a prepared report) into a new report owned by
// owner (the component that owns the window's data sets, so the report finds
// them by name); throws Exception with the report's error text when it does
// not load.
std::unique_ptr<TvdxReport> vdLoadReportFile(const QString &fileName, bool prepared, TvdComponent *owner = nullptr);

class TLibraryZplExporter : public IZplExporter {
public:
    explicit TLibraryZplExporter(TvdComponent *owner = nullptr) : m_owner(owner) {}
    QByteArray ExportZpl(const TZplExportRequest &request) override;
    void ExportZplTo(const TZplExportRequest &request, QIODevice &out) override;
    QString EngineRoadReason() const override { return m_engineReason; }
    QStringList ExportWarnings() const override { return m_warnings; }

private:
    TvdComponent *m_owner;
    QString m_engineReason;
    QStringList m_warnings;
};

class TLibraryRawZplSink : public IRawZplSink {
public:
    void SendZpl(int printerIndex, const QString &printerName, const QString &text) override;
    void SendZplFrom(int printerIndex, const QString &printerName, QIODevice &in) override;
    QString QueueProblem() const override { return m_queueProblem; }
    bool QueueUnsettled() const override { return m_unsettled; }
    QString QueuePending() const override { return m_queuePending; }
    void LookAtQueueAgain() override;

private:
    // The job that went out last, and what its queue showed of it.
    void lookAtQueue();
    QString m_queue;
    int m_jobId = 0;
    QString m_queueProblem;
    QString m_queuePending;
    bool m_unsettled = false;
};

class TLibraryPrinterNames : public IPrinterNames {
public:
    QStringList PrinterNames() override;
};

class TLibraryReportCommands : public IReportCommands {
public:
    // ownReport: the window's report with the embedded template (not owned).
    TLibraryReportCommands(TvdxReport *ownReport, TvdComponent *owner = nullptr)
        : m_ownReport(ownReport), m_owner(owner)
    {
    }
    void ShowReport(const QString &fileName, bool prepared) override;
    void DesignReport(const QString &fileName) override;
    void ExportReportFileToPDF(const QString &reportFile, const QString &pdfFile) override;
    void ExportOwnReportToPDF(const QString &pdfFile) override;
    QList<TvdInputFile> ReportInputs(const QString &reportFile) override;

private:
    TvdxReport *m_ownReport;
    TvdComponent *m_owner;
};

class TDesktopShellOpener : public IShellOpener {
public:
    QString OpenUrl(const QUrl &url) override;
};
