// Putting a report in front of the user or out of the process: preview,
// designer, printing and export, and the queue of requests that arrive
// while the report is busy.
#include "report/vdxClass_report.h"

#include "report/vdxClass_bases.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_band.h"
#include "report/vdxDelayedCommands.h"
#include "report/vdxPreviewPagesList.h"
#include "report/vdxPreviewServices.h"
#include "script/ov_iinterpreter.h"

#include <QCoreApplication>
#include <algorithm>
#include <QPointer>
#include <QTimer>

bool TvdxReport::IsReportActionRunning() const
{
    return (m_engine && m_engine->Running) || (m_script && m_script->ProgRunning()) || m_preparing;
}

void TvdxReport::RunDelayedCommands() { m_delayedCommands->RunAll(); }

TvdxCustomPreviewPages *TvdxReport::PreviewPages() const
{
    return m_previewPagesList ? m_previewPagesList->Current() : nullptr;
}

TvdxCustomPreviewPages *TvdxReport::MainPreviewPages() const
{
    return m_previewPagesList ? m_previewPagesList->Main() : nullptr;
}

void TvdxReport::SetPreviewPages(TvdxCustomPreviewPages *value) { m_previewPagesList->SetCurrent(value); }

void TvdxReport::SetMainPreviewPages(TvdxCustomPreviewPages *value) { m_previewPagesList->SetMain(value); }

TvdxCustomPreview *TvdxReport::Preview() const { return static_cast<TvdxCustomPreview *>(m_preview.data()); }

QWidget *TvdxReport::PreviewForm() const { return m_previewForm.data(); }

void TvdxReport::SetPreview(TvdxCustomPreview *value)
{
    if (TvdxCustomPreview *old = Preview()) {
        m_preview = nullptr;
        old->UnInit(this);
        m_previewForm = nullptr;
    }
    m_preview = value;
    if (value) {
        value->Init(this, PreviewPages());
        m_previewForm = value->window() != value ? value->window() : nullptr;
    }
}

void TvdxReport::ShowReport(bool clearLastReport)
{
    if (IsReportActionRunning()) {
        m_delayedCommands->AddCommand(new TvdxShowReportCommand(this, clearLastReport));
        return;
    }
    // The main block runs without a running procedure: it counts as well.
    if (m_oldStyleProgress && (m_script->ProgRunning() || m_script->IsRunning()))
        throw Exception(QStringLiteral("Rebuild itself from the script is not allowed!"));
    if (clearLastReport)
        PreviewPages()->Clear();
    if (!m_oldStyleProgress) {
        m_timer->start();
        ShowPreparedReport();
        return;
    }
    if (PrepareReport(false))
        ShowPreparedReport();
}

void TvdxReport::onTimer()
{
    // A running procedure keeps the timer ticking until it ends.
    if (m_script->ProgRunning())
        return;
    m_timer->stop();
    PrepareReport(false);
}

void TvdxReport::ShowPreparedReport()
{
    m_previewForm = nullptr;
    if (TvdxCustomPreview *preview = Preview()) {
        preview->Init(this, PreviewPages());
        return;
    }
    TvdxCustomPreviewForm *form = vdxPreviewFormClass()(m_designer);
    m_previewForm = form;
    SetPreview(form->Preview());
    m_previewForm = form;
    form->Init(this);
    if (OnPreview)
        OnPreview(this);
    if (m_previewOptions->Modal()) {
        vdxShowModal(form);
        // A preview closed before the preparation began takes it along: it
        // would otherwise run later for no window, on whatever the report
        // holds by then.
        m_timer->stop();
        SetPreview(nullptr);
        delete form;
        m_previewForm = nullptr;
        return;
    }
    form->SetFreeOnClose(true);
    form->show();
}

void TvdxReport::RefreshActivePreviewedReport()
{
    if (IsReportActionRunning()) {
        m_delayedCommands->AddCommand(new TvdxRefreshReportCommand(this, true));
        return;
    }
    if (TvdxCustomPreview *preview = Preview())
        preview->RefreshReport();
}

namespace {

// Database data sets of the report, all levels.
QList<TvdxComponent *> dbDataSets(const TvdxReport *report)
{
    QList<TvdxComponent *> list;
    for (TvdxComponent *c : report->GetAllObjects())
        if (c->inherits("TvdxCustomDBDataSet"))
            list.append(c);
    return list;
}

} // namespace

void TvdxReport::DesignReport(bool modal, bool mdiChild)
{
    Q_UNUSED(mdiChild)
    if (m_designer || !vdxDesignerClass())
        return;
    m_script->ClearItems(ovOwnerMark(this));
    m_isScriptObjectsAdded = false;
    for (TvdxComponent *ds : dbDataSets(this)) {
        ds->SetIsDesigning(true);
        ds->BeforeStartReport();
    }
    m_modified = false;
    TvdxCustomDesigner *designer = vdxDesignerClass()(nullptr, this, false);
    m_designer = designer;
    QCoreApplication::postEvent(designer, new QEvent(QEvent::Type(QEvent::User + 1)));
    if (modal) {
        // Closing the window already clears m_designer: free the window
        // through its own guarded pointer, unless it went on its own.
        QPointer<TvdxCustomDesigner> window(designer);
        vdxShowModal(designer);
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_designer = nullptr;
    } else {
        designer->show();
    }
}

void TvdxReport::DesignReportInPanel(QWidget *panel)
{
    if (m_designer || !vdxDesignerClass() || !panel)
        return;
    m_script->ClearItems(ovOwnerMark(this));
    m_isScriptObjectsAdded = false;
    for (TvdxComponent *ds : dbDataSets(this))
        ds->BeforeStartReport();
    m_modified = false;
    TvdxCustomDesigner *designer = vdxDesignerClass()(nullptr, this, false);
    m_designer = designer;
    designer->ParentForm = panel->window();
    QCoreApplication::postEvent(designer, new QEvent(QEvent::Type(QEvent::User + 1)));
    designer->HostControls(panel);
}

void TvdxReport::DesignReport(QObject *iDesigner, QObject *editor)
{
    if (m_designer) {
        m_designer->activateWindow();
        return;
    }
    if (!iDesigner || !editor || qstrcmp(editor->metaObject()->className(), "TvdxReportEditor") != 0
        || !vdxDesignerClass())
        return;
    for (TvdxComponent *ds : dbDataSets(this))
        ds->BeforeStartReport();
    m_designer = vdxDesignerClass()(nullptr, this, false);
    vdxShowModal(m_designer);
}

bool TvdxReport::DesignPreviewPage()
{
    if (m_designer || !vdxDesignerClass())
        return false;
    TvdxCustomDesigner *designer = vdxDesignerClass()(nullptr, this, true);
    m_designer = designer;
    // Closing the window already clears m_designer: free the window (and with
    // it the restrictions it holds for the page) through its own guarded
    // pointer, unless it went on its own.
    QPointer<TvdxCustomDesigner> window(designer);
    vdxShowModal(designer);
    delete window.data();
    m_designer = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_modified;
}

bool TvdxReport::Print() { return PreviewPages()->Print(); }

bool TvdxReport::Export(TvdxCustomExportFilter *filter) { return PreviewPages()->Export(filter); }

bool TvdxReport::CanStreamExport(TvdxCustomExportFilter *filter)
{
    if (!filter || !PreviewPages()->SupportsStreamedExport() || Preview() || m_engineOptions->DoublePass() ||
        filter->CurPage() || !filter->PageNumbers().trimmed().isEmpty() || filter->NeedsWholeReport(this))
        return false;
    // Total pages are known only at the end; scripts may ask for them too.
    const auto totalPages = [](const QString &s) { return s.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive); };
    for (const QString &line : m_scriptText)
        if (totalPages(line))
            return false;
    for (TvdxComponent *c : GetAllObjects()) {
        // Vertical bands run across pages and then go back to the first of them.
        if (auto *band = qobject_cast<TvdxBand *>(c); band && band->Vertical())
            return false;
        // A subreport beside a band may go back to earlier pages; post-processed
        // objects are filled in once later rows are known.
        if (c->inherits("TvdxSubreport"))
            return false;
        if (auto *view = qobject_cast<TvdxView *>(c); view && view->IsPostProcessAllowed())
            return false;
        // Line by line: a name cannot span a line break, and a huge text is not joined.
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(c)) {
            if (!memo->TextIsLines() ? totalPages(memo->Text())
                                     : std::any_of(memo->Lines().cbegin(), memo->Lines().cend(), totalPages))
                return false;
        }
    }
    return true;
}

QString TvdxReport::emptyRunReason(TvdxCustomExportFilter *filter, bool whole)
{
    // A label run straight from the rows answers for its rows itself.
    const QString why = whole ? QString() : filter->WhyNothingToExport(this);
    if (why.isEmpty() && PreviewPages()->Count() == 0)
        return m_engine->NoPageReason();
    return why;
}

bool TvdxReport::PrepareAndExport(TvdxCustomExportFilter *filter)
{
    if (!filter)
        return false;
    // A run that makes nothing to export is an error of the report.
    const auto refuse = [this](const QString &why) {
        AddError(why);
        reportErrors();
        return false;
    };
    if (!CanStreamExport(filter)) {
        if (!PrepareReport(true))
            return false;
        // What a stopped run made is not the report: nothing is written.
        if (Terminated())
            return false;
        if (const QString why = emptyRunReason(filter, false); !why.isEmpty())
            return refuse(why);
        return Export(filter);
    }
    // Label templates simple enough are written straight from the rows.
    const bool whole = !IsReportActionRunning() && filter->TakesWholeJob(this);
    PreviewPages()->Clear();
    ClearErrors();
    if (!PreviewPages()->BeginStreamedExport(filter))
        return false;
    bool prepared = false, refused = false;
    try {
        if (whole) {
            prepared = prepareWholeJob(filter);
            filter->EndWholeJob(this);
        } else {
            prepared = PrepareReport(false);
        }
        if (prepared && !m_terminated && !Terminated())
            if (const QString why = emptyRunReason(filter, whole); !why.isEmpty()) {
                // The pages still held (a blank label) are not written either.
                refused = true;
                prepared = refuse(why);
            }
    } catch (...) {
        filter->Abandon();
        PreviewPages()->EndStreamedExport(refused);
        throw;
    }
    // Preparing failed or was stopped (a cancel, Ctrl+C): the pages written
    // are a cut report, and the file they would replace stays as it was.
    if (!prepared || m_terminated || Terminated())
        filter->Abandon();
    // A stop or a failure of the output ends the run early: the report is then
    // incomplete even where preparing reported no error.
    const bool exported = PreviewPages()->EndStreamedExport(refused);
    return prepared && exported && !m_terminated;
}

void TvdxReport::SelectPrinter()
{
    TvdxPrinterSelection *printers = vdxPrinterSelection();
    const int i = printers->IndexOf(m_printOptions->Printer());
    if (i >= 0)
        printers->SetPrinterIndex(i);
}
