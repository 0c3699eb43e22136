#include "app/uLibraryServices.h"
#include "core/vdxRes.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "report/vdxPreviewServices.h"
#include "report/vdxReportInputs.h"

// The raw job and the printer list join in as soon as their libraries are built.
#if __has_include("export/zpl/vdxZplRawJob.h")
#include "export/zpl/vdxZplRawJob.h"
#define VD_APP_HAVE_RAW_JOB 1
#endif
#if __has_include("preview/vdxPrinters.h")
#include "preview/vdxPrinters.h"
#define VD_APP_HAVE_PRINTERS 1
#endif

#if __has_include("export/zpl/vdxExportZPL.h")
#include "export/zpl/vdxExportZPL.h"
#define VD_APP_HAVE_ZPL_EXPORT 1
#endif

#if __has_include("export/pdf/vdxExportPDF.h")
#include "export/pdf/vdxExportPDF.h"
#define VD_APP_HAVE_PDF_EXPORT 1
#endif

#include <QBuffer>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <concepts>

namespace {

[[noreturn, maybe_unused]] void notInThisBuild(const QString &what)
{
    throw Exception(QStringLiteral("%1 is not available in this build").arg(what));
}

// Until the preview and the designer are part of the build, Show Report and
// Design Report say so with this one text; once a window is installed, the
// command opens it instead.
[[noreturn]] void notAvailableYet(const QString &window)
{
    throw EWindowNotAvailable(QStringLiteral("The %1 is not available yet in this version of Vendari.").arg(window));
}

template <typename P>
QStringList physicalPrinterNames(P *list)
{
    if (!list)
        return {};
    if constexpr (requires { list->HasPhysicalPrinters(); }) {
        // The virtual printer that stands in for a missing queue takes no raw jobs.
        if (!list->HasPhysicalPrinters())
            return {};
    }
    if constexpr (requires { { list->Printers() } -> std::convertible_to<QStringList>; })
        return list->Printers();
    else if constexpr (requires { { list->Printers } -> std::convertible_to<QStringList>; })
        return list->Printers;
    else
        return {};
}

// While a command works, the report's errors come to the command, which
// shows them once (its exception, or its own box) instead of the report
// showing a box of its own first; the report's mode comes back afterwards,
// so nothing of it stays with the report or reaches a saved template. Around
// a load, the mode that comes back is the template's own.
class TReportErrorMode {
public:
    TReportErrorMode(TvdxReport &report, TvdxEngineOptions::TvdxSilentMode mode)
        : m_report(report), m_saved(report.SilentMode())
    {
        report.TakeTemplateEngineOptions();
        report.SetSilentMode(mode);
    }
    ~TReportErrorMode()
    {
        if (const auto read = m_report.TakeTemplateEngineOptions())
            m_report.EngineOptions()->Assign(read.get());
        else
            m_report.SetSilentMode(m_saved);
    }
    TReportErrorMode(const TReportErrorMode &) = delete;
    TReportErrorMode &operator=(const TReportErrorMode &) = delete;

private:
    TvdxReport &m_report;
    int m_saved;
};

// While the window waits for a job, the progress window over it shows the
// whole job: the run (its Cancel or Esc also stops a script that loops) and
// the pages as they go out. The report's own setting comes back afterwards.
class TJobProgress {
public:
    explicit TJobProgress(TvdxReport &report) : m_report(report), m_saved(report.ProgressWhilePreparing())
    {
        report.SetProgressWhilePreparing(true);
    }
    ~TJobProgress() { m_report.SetProgressWhilePreparing(m_saved); }
    TJobProgress(const TJobProgress &) = delete;
    TJobProgress &operator=(const TJobProgress &) = delete;

private:
    TvdxReport &m_report;
    bool m_saved;
};

QString reportErrors(const TvdxReport &report, const QString &fallback)
{
    return report.Errors().isEmpty() ? fallback : report.Errors().join(QLatin1Char('\n'));
}

// A text setting of the filter: a public field, else a setter.
#define VD_APP_SET_TEXT(filter, name, value)                        \
    if constexpr (requires { filter.name = value; })                \
        filter.name = value;                                        \
    else if constexpr (requires { filter.Set##name(value); })       \
        filter.Set##name(value);

template <typename F, typename R>
void exportZpl(F &filter, R &report, const TZplExportRequest &rq, QIODevice &out)
{
    if constexpr (requires { report.PrepareAndExport(&filter); report.Export(&filter); filter.SetStream(nullptr); }) {
        filter.setProperty("ZplDensity", rq.Density);
        VD_APP_SET_TEXT(filter, PrinterInit, rq.PrinterInit)
        VD_APP_SET_TEXT(filter, PrinterFinish, rq.PrinterFinish)
        VD_APP_SET_TEXT(filter, CodePage, rq.CodePage)
        VD_APP_SET_TEXT(filter, PageInit, rq.PageInit)
        filter.setProperty("FontScale", rq.FontScale);
        VD_APP_SET_TEXT(filter, PrinterFont, rq.PrinterFont)
        filter.setProperty("PrintAsBitmap", rq.PrintAsBitmap);
        // With a stream of ours the filter shows neither settings nor save
        // dialog. A template is prepared and exported in one run: its labels
        // reach out as they are made.
        filter.SetStream(&out);
        const TReportErrorMode raised(report, TvdxEngineOptions::simReThrow);
        const TJobProgress progress(report);
        const qint64 before = out.pos();
        bool ok = false;
        // A job of no rows is refused by name: the window says so instead of printing.
        const auto noRows = [&filter] {
            if constexpr (requires { filter.LastJobNoRows(); })
                if (!filter.LastJobNoRows().isEmpty())
                    throw EZplNothingToPrint(filter.LastJobNoRows());
        };
        try {
            ok = rq.Prepared ? report.Export(&filter) : report.PrepareAndExport(&filter);
        } catch (...) {
            filter.SetStream(nullptr);
            noRows();
            throw;
        }
        filter.SetStream(nullptr);
        if (!ok)
            noRows();
        // A stopped job is no output to show or print; the run may say what
        // it was stopped at (a wait for a locked file).
        if (report.Terminated())
            throw EJobStopped(reportErrors(report, QStringLiteral("The ZPL export was stopped")));
        // Nor is a label the filter refused half way (a character set that
        // cannot hold the text).
        if (!ok && !report.Errors().isEmpty())
            throw Exception(report.Errors().join(QLatin1Char('\n')));
        if (!ok && out.pos() == before)
            throw Exception(QStringLiteral("The ZPL export failed"));
    } else {
        notInThisBuild(QStringLiteral("The ZPL export"));
    }
}

// Writes the report's pages (prepared first unless Prepared) to PdfFile with
// the filter's defaults, without dialogs. A template's pages go into the file
// as they are made, as the tools write them, so a report of any length holds
// a few pages. A stopped job leaves no file (an older one stays).
void exportPdf(TvdxReport &report, const QString &pdfFile, bool prepared)
{
#ifdef VD_APP_HAVE_PDF_EXPORT
    const TReportErrorMode raised(report, TvdxEngineOptions::simReThrow);
    const TJobProgress progress(report);
    TvdxPDFExport filter(nullptr);
    filter.SetFileName(pdfFile);
    filter.SetShowProgress(true);
    filter.SetShowDialog(false);
    const bool ok = prepared ? report.Export(&filter) : report.PrepareAndExport(&filter);
    if (report.Terminated())
        throw EJobStopped(reportErrors(report, QStringLiteral("The PDF export was stopped")));
    if (!ok)
        throw Exception(reportErrors(report, QStringLiteral("The PDF export failed: %1")
                                                 .arg(QDir::toNativeSeparators(pdfFile))));
#else
    Q_UNUSED(report) Q_UNUSED(pdfFile) Q_UNUSED(prepared)
    notInThisBuild(QStringLiteral("The PDF export"));
#endif
}

} // namespace

std::unique_ptr<TvdxReport> vdLoadReportFile(const QString &fileName, bool prepared, TvdComponent *owner)
{
    auto report = std::make_unique<TvdxReport>(owner);
    if (!QFileInfo(fileName).isFile())
        throw EReportLoadError(QStringLiteral("Report file not found: %1").arg(QDir::toNativeSeparators(fileName)));
    if (prepared) {
        bool loaded = false;
        try {
            loaded = report->PreviewPages() && report->PreviewPages()->LoadFromFile(fileName, false);
        } catch (const EAbstractError &) {
            // The prepared pages of this build have no file format.
            throw EReportLoadError(QStringLiteral("Cannot load the prepared report %1: prepared reports cannot be read "
                                                  "in this build")
                                       .arg(QDir::toNativeSeparators(fileName)));
        }
        if (!loaded)
            throw EReportLoadError(
                QStringLiteral("Cannot load the prepared report %1").arg(QDir::toNativeSeparators(fileName)));
        // Nothing to show, print or export: said now, as for a broken file.
        if (report->PreviewPages()->Count() == 0)
            throw EReportLoadError(QStringLiteral("Cannot load %1: %2")
                                       .arg(QDir::toNativeSeparators(fileName), report->Engine()->NoPageReason()));
        return report;
    }
    bool loaded = false;
    {
        const TReportErrorMode collected(*report, TvdxEngineOptions::simSilent);
        loaded = report->LoadFromFile(fileName, false);
    }
    if (!loaded) {
        QString text = report->Errors().join(QLatin1Char('\n'));
        if (text.isEmpty())
            text = QStringLiteral("The file is not a report template");
        throw EReportLoadError(QStringLiteral("Cannot load %1: %2").arg(QDir::toNativeSeparators(fileName), text));
    }
    // Ancestors or child bands that come round again: nothing could print it.
    if (!report->TemplateFaults().isEmpty())
        throw EReportLoadError(QStringLiteral("Cannot load %1: %2")
                                   .arg(QDir::toNativeSeparators(fileName), report->TemplateFaults().join(QLatin1Char('\n'))));
    // What the reader skipped is said once; the template is used as read.
    if (!report->Errors().isEmpty())
        ShowErrorMsg(report->ErrorMessage());
    return report;
}

QByteArray TLibraryZplExporter::ExportZpl(const TZplExportRequest &request)
{
    m_engineReason.clear();
    m_warnings.clear();
    const auto report = vdLoadReportFile(request.ReportFile, request.Prepared, m_owner);
#ifdef VD_APP_HAVE_ZPL_EXPORT
    TvdxZPLExport filter(nullptr);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    exportZpl(filter, *report, request, out);
    m_engineReason = filter.LastJobEngineReason();
    m_warnings = filter.Warnings();
    return out.data();
#else
    notInThisBuild(QStringLiteral("The ZPL export"));
#endif
}

void TLibraryZplExporter::ExportZplTo(const TZplExportRequest &request, QIODevice &out)
{
    m_engineReason.clear();
    m_warnings.clear();
    const auto report = vdLoadReportFile(request.ReportFile, request.Prepared, m_owner);
#ifdef VD_APP_HAVE_ZPL_EXPORT
    TvdxZPLExport filter(nullptr);
    exportZpl(filter, *report, request, out);
    m_engineReason = filter.LastJobEngineReason();
    m_warnings = filter.Warnings();
#else
    Q_UNUSED(out)
    notInThisBuild(QStringLiteral("The ZPL export"));
#endif
}

void TLibraryRawZplSink::SendZpl(int printerIndex, const QString &printerName, const QString &text)
{
#ifdef VD_APP_HAVE_RAW_JOB
    m_queueProblem.clear();
    m_unsettled = false;
    try {
        TvdxZplRawJobStream job(printerIndex, printerName);
        // An empty text still makes its job, with one empty document.
        const QByteArray bytes = text.toUtf8();
        if (!bytes.isEmpty())
            job.write(bytes); // a failed write is raised by Commit, with its cause
        job.Commit();
        m_queue = printerName;
        m_jobId = job.JobId();
        lookAtQueue();
    } catch (const EZplPrintError &e) {
        // The step's number alone does not tell the user what to mend.
        throw Exception(e.Describe());
    }
#else
    Q_UNUSED(printerIndex) Q_UNUSED(printerName) Q_UNUSED(text)
    notInThisBuild(QStringLiteral("Raw printing"));
#endif
}

void TLibraryRawZplSink::SendZplFrom(int printerIndex, const QString &printerName, QIODevice &in)
{
#ifdef VD_APP_HAVE_RAW_JOB
    // Withdrawn whole unless every piece went out.
    m_queueProblem.clear();
    m_unsettled = false;
    try {
        TvdxZplRawJobStream job(printerIndex, printerName);
        while (!in.atEnd()) {
            const QByteArray piece = in.read(1 << 20);
            if (piece.isEmpty())
                throw Exception(QStringLiteral("Cannot read the ZPL job: %1").arg(in.errorString()));
            if (job.write(piece) != piece.size())
                break; // Commit raises the write's failure with its cause
        }
        job.Commit();
        m_queue = printerName;
        m_jobId = job.JobId();
        lookAtQueue();
    } catch (const EZplPrintError &e) {
        throw Exception(e.Describe());
    }
#else
    Q_UNUSED(printerIndex) Q_UNUSED(printerName) Q_UNUSED(in)
    notInThisBuild(QStringLiteral("Raw printing"));
#endif
}

void TLibraryRawZplSink::LookAtQueueAgain()
{
    if (m_unsettled)
        lookAtQueue();
}

void TLibraryRawZplSink::lookAtQueue()
{
#ifdef VD_APP_HAVE_RAW_JOB
    // One look, never a wait: the window asks again while it stays unsettled.
    const TvdxZplQueueLook look = vdxZplLookAtQueue(m_queue, m_jobId);
    m_queueProblem = look.problem;
    m_unsettled = look.problem.isEmpty() && !look.settled;
    m_queuePending = m_unsettled ? look.pending : QString();
#endif
}

QStringList TLibraryPrinterNames::PrinterNames()
{
#ifdef VD_APP_HAVE_PRINTERS
    // Already sorted by name; the window's index is the list's index.
    return physicalPrinterNames(vdxGlobalPrinters());
#else
    return {};
#endif
}

void TLibraryReportCommands::ShowReport(const QString &fileName, bool prepared)
{
    if (!vdxHasPreviewWindow())
        notAvailableYet(QStringLiteral("report preview"));
    const auto report = vdLoadReportFile(fileName, prepared, m_owner);
    if (prepared)
        report->ShowPreparedReport();
    else
        report->ShowReport(true);
}

void TLibraryReportCommands::DesignReport(const QString &fileName)
{
    if (!vdxDesignerClass())
        notAvailableYet(QStringLiteral("report designer"));
    const auto report = vdLoadReportFile(fileName, false, m_owner);
    report->DesignReport(true, false);
}

void TLibraryReportCommands::ExportReportFileToPDF(const QString &reportFile, const QString &pdfFile)
{
    // A prepared report is read as one and written as it stands; the
    // template loader would only refuse it.
    const bool prepared = QFileInfo(reportFile).suffix() == QLatin1String("vp3");
    const auto report = vdLoadReportFile(reportFile, prepared, m_owner);
    exportPdf(*report, pdfFile, prepared);
}

void TLibraryReportCommands::ExportOwnReportToPDF(const QString &pdfFile)
{
    if (!m_ownReport)
        throw Exception(QStringLiteral("The window has no report"));
    exportPdf(*m_ownReport, pdfFile, false);
}

QList<TvdInputFile> TLibraryReportCommands::ReportInputs(const QString &reportFile)
{
    // A prepared report holds its pictures; its file is the report itself.
    if (QFileInfo(reportFile).suffix() == QLatin1String("vp3") || !QFileInfo(reportFile).isFile())
        return {};
    TvdxReport report(m_owner);
    // Read to be looked at, not used: as a report reads its own template
    // back, it asks for no password, and it says nothing (the job that uses
    // the report does both).
    report.SetReloading(true);
    QList<TvdInputFile> inputs;
    try {
        const TReportErrorMode quiet(report, TvdxEngineOptions::simSilent);
        report.LoadFromFile(reportFile, false);
        inputs = vdxReportInputFiles(report);
    } catch (const Exception &) {
    }
    inputs.removeIf([](const TvdInputFile &in) {
        return in.role == QLatin1String("template") || in.role == QLatin1String("prepared report");
    });
    return inputs;
}

QString TDesktopShellOpener::OpenUrl(const QUrl &url)
{
    // The desktop opens a file through xdg-open; when that is missing Qt
    // says so only on standard error.
    if (url.isLocalFile() && QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return QStringLiteral("no viewer can be started: xdg-open (xdg-utils) is not installed");
    if (!QDesktopServices::openUrl(url))
        return QStringLiteral("the desktop started no program to open it");
    return QString();
}
