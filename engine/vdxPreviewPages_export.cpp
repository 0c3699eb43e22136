// The export loop: every export format is driven over the prepared pages in
// one fixed order of calls.
#include "engine/vdxPreviewPages.h"
#include "engine/vdxPreviewPages_p.h"
#include "engine/vdxPagesGoStraight.h"

#include "core/vdGraphic.h"
#include "core/vdUtils.h"
#include "core/vdxCrossCast.h"
#include "core/vdxRes.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>
#include <algorithm>

namespace {

double nowDays()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return double(epoch.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
}

bool threadSafe(TvdxReport *report) { return report && report->EngineOptions()->EnableThreadSafe(); }

// Lets a Stop pressed meanwhile reach Terminated.
void processMessages(TvdxReport *report)
{
    if (threadSafe(report))
        return;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Between pages: events at most every few milliseconds, often enough for a
// Stop to land at once, rarely enough that thousands of small labels do not
// spend their time polling for events.
void processMessagesBetweenPages(TvdxReport *report, QElapsedTimer &last)
{
    constexpr qint64 kIntervalMs = 15;
    if (last.isValid() && last.elapsed() < kIntervalMs)
        return;
    processMessages(report);
    last.start();
}

// Export progress: the report's progress window when the filter asks for it,
// otherwise only the report's events.
void progressStart(TvdxReport *report, TvdxCustomExportFilter *filter)
{
    if (!report)
        return;
    if (filter->ShowProgress()) {
        report->InternalOnProgressStart(TvdxReport::ptExporting);
    } else if (!threadSafe(report)) {
        if (report->OnProgressStart)
            report->OnProgressStart(report, TvdxReport::ptExporting, 0);
        processMessages(report);
    }
}

void progress(TvdxReport *report, TvdxCustomExportFilter *filter, int page, QElapsedTimer &lastEvents)
{
    if (!report)
        return;
    if (filter->ShowProgress()) {
        report->InternalOnProgress(TvdxReport::ptExporting, page);
    } else if (!threadSafe(report)) {
        if (report->OnProgress)
            report->OnProgress(report, TvdxReport::ptExporting, page);
        processMessagesBetweenPages(report, lastEvents);
    }
}

// The message joins the report's errors, which then go out as its silent
// mode says (shown, dropped or raised).
void sayErrors(TvdxReport *report)
{
    HandleReportError(report->EngineOptions()->ReportErrorMode(),
                      GetResources()->Get(QStringLiteral("clErrors")) + QStringLiteral("\r\n") +
                          report->Errors().join(QStringLiteral("\r\n")));
}

void reportError(TvdxReport *report, const QString &message)
{
    report->AddError(message);
    sayErrors(report);
}

void progressStop(TvdxReport *report, TvdxCustomExportFilter *filter)
{
    if (!report)
        return;
    if (filter->ShowProgress()) {
        report->InternalOnProgressStop(TvdxReport::ptExporting);
    } else if (!threadSafe(report)) {
        if (report->OnProgressStop)
            report->OnProgressStop(report, TvdxReport::ptExporting, 0);
        processMessages(report);
    }
}

// Pages of the page class itself read their settings through the accessors
// their properties use; a name look-up walks the whole property list, and
// thousands of small labels did little else between them.
bool plainReportPage(const TvdxReportPage *page)
{
    return page->metaObject() == &TvdxReportPage::staticMetaObject;
}

long double exportMarginPx(const TvdxReportPage *page, const char *name)
{
    return page->property(name).toDouble() * vdxMMFactor;
}

struct PageMarginsPx {
    long double left, right, top, bottom;
};

PageMarginsPx exportMarginsPx(const TvdxReportPage *page)
{
    if (plainReportPage(page))
        return {double(page->LeftMargin()) * vdxMMFactor, double(page->RightMargin()) * vdxMMFactor,
                double(page->TopMargin()) * vdxMMFactor, double(page->BottomMargin()) * vdxMMFactor};
    return {exportMarginPx(page, "LeftMargin"), exportMarginPx(page, "RightMargin"),
            exportMarginPx(page, "TopMargin"), exportMarginPx(page, "BottomMargin")};
}

// The page's margins as its position, so absolute positions include them.
void setMarginOffset(TvdxReportPage *page, int index)
{
    const PageMarginsPx m = exportMarginsPx(page);
    const bool mirrorMargins =
        plainReportPage(page) ? page->MirrorMargins() : page->property("MirrorMargins").toBool();
    const bool mirror = mirrorMargins && index % 2 == 1;
    page->SetLeft(mirror ? m.right : m.left);
    page->SetTop(m.top);
}

void clearMarginOffset(TvdxReportPage *page)
{
    page->SetLeft(0);
    page->SetTop(0);
}

// The page's colour, frame and background picture as the first object.
std::unique_ptr<TvdxPictureView> makeBackground(TvdxReportPage *page)
{
    auto pic = std::make_unique<TvdxPictureView>();
    pic->SetName(QStringLiteral("_pagebackground"));
    const bool plain = plainReportPage(page);
    if (plain) {
        pic->SetColor(page->Color());
        if (TvdxFrame *frame = page->Frame())
            pic->SetFrame(frame);
    } else {
        const QVariant color = page->property("Color");
        if (color.isValid())
            pic->SetColor(color.toInt());
        if (auto *frame = page->property("Frame").value<TvdxFrame *>())
            pic->SetFrame(frame);
    }
    // The page class declares no such property: only one set on the object carries it.
    if (!plain || !page->dynamicPropertyNames().isEmpty())
        if (auto *back = page->property("BackPicture").value<TPicture *>())
            pic->Picture()->SetGraphic(back->Graphic());
    pic->SetStretched(true);
    pic->SetKeepAspectRatio(false);
    const PageMarginsPx m = exportMarginsPx(page);
    pic->SetBounds(page->Left(), page->Top(), page->Width() - m.left - m.right, page->Height() - m.top - m.bottom);
    return pic;
}

} // namespace

// ---------------------------------------------------------------------------
void TvdxPreviewPages::exportObject(TvdxCustomExportFilter *filter, TvdxComponent *obj, bool placed)
{
    // The engine's own object: it holds its graphic and keeps its text (the
    // filter fills the markers in once the page count is known). Placing
    // leaves out no band.
    if (placed) {
        const QMetaObject *meta = obj->metaObject();
        const bool isView = vdxPerClass<bool>(meta, [meta] { return meta->inherits(&TvdxView::staticMetaObject); });
        if (isView && !static_cast<TvdxView *>(obj)->Visibility().testFlag(TvdxView::vsExport))
            return;
        if (!obj->ExportInternal(filter))
            filter->ExportObject(obj);
        return;
    }
    if (filter->DataOnly() && !(obj->Parent() && obj->Parent()->inherits("TvdxDataBand")))
        return;
    auto *view = vdxCrossCast<TvdxView>(obj);
    if (view && !view->Visibility().testFlag(TvdxView::vsExport))
        return;
    if (auto *cached = vdxCachedView(obj); cached && cached->IsGraphicReloadNeeded(FCachedGraphicState))
        cached->LoadGraphicFromCache(FPictureCache.get(), FCachedGraphicState);
    if (auto *memo = vdxCrossCast<TvdxCustomMemoView>(obj)) {
        memo->SetTotalPages(Count());
        memo->SetCopyNo(1);
        memo->ExtractMacros();
        if (memo->AutoWidth()) {
            // Drawing once lets the memo compute its width.
            QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
            QPainterCanvas canvas(scratch);
            canvas.ShapeFrom(&FExportShaping);
            memo->Draw(canvas, 1, 1, 0, 0);
        }
    }
    if (!obj->ExportInternal(filter))
        filter->ExportObject(obj);
    if ((FReport && FReport->Terminated()) || filter->Terminated())
        throw EExportTerminated(QStringLiteral("Export terminated"));
}

void TvdxPreviewPages::exportPage(TvdxCustomExportFilter *filter, int index, const QSet<int> &pageNumbers)
{
    if (!pageNumbers.isEmpty() && !pageNumbers.contains(index + 1))
        return;
    FCachedGraphicState = cgOriginal;
    TvdxReportPage *page = GetPage(index);
    if (!page)
        return;
    LockPage();
    progress(FReport, filter, index + 1, FLastExportEvents);
    filter->StartPage(page, index);
    try {
        setMarginOffset(page, index);
        if (filter->ExportsPageBackground()) {
            auto background = makeBackground(page);
            exportObject(filter, background.get());
        } else if ((FReport && FReport->Terminated()) || filter->Terminated()) {
            throw EExportTerminated(QStringLiteral("Export terminated"));
        }
        const int count = Count();
        // Copies (shared until changed): a writer may hang a helper object
        // below a parent for a moment, which must not move the lists walked here.
        const QList<TvdxComponent *> tops = page->Objects().List();
        for (TvdxComponent *top : tops) {
            if (filter->SuppressPageHeadersFooters() &&
                ((top->inherits("TvdxPageHeader") && index > 0) ||
                 (top->inherits("TvdxPageFooter") && index + 1 < count)))
                continue;
            exportObject(filter, top);
            // Direct children only: containers export deeper objects themselves.
            const QList<TvdxComponent *> children = top->Objects().List();
            for (TvdxComponent *child : children)
                exportObject(filter, child);
        }
    } catch (...) {
        filter->FinishPage(page, index);
        UnlockPage();
        clearMarginOffset(page);
        throw;
    }
    filter->FinishPage(page, index);
    UnlockPage();
    // Without a preview nobody shows the page again.
    if (FReport && FReport->Preview())
        clearMarginOffset(page);
    else {
        keepSparePage(page);
        ClearCache();
    }
}

void TvdxPreviewPages::runPages(TvdxCustomExportFilter *filter, QSet<int> &pageNumbers, bool &stopped)
{
    if (filter->OnBeginExport)
        filter->OnBeginExport(filter);
    if (!filter->DoStart()) {
        FLastExportEnd = eeFailed;
        return;
    }
    TvdxCustomPreview *preview = FReport ? FReport->Preview() : nullptr;
    if (preview) {
        preview->Lock();
        preview->update();
    }
    // However the pages end: the preview unlocked, the progress ended, the
    // filter finished.
    // Source pages stay as they are while the pages are exported.
    FKeepSourcePageStreams = true;
    FLastBuilt.reset();
    auto end = [&] {
        FKeepSourcePageStreams = false;
        FSourcePageStreams.clear();
        FExportShaping.Clear();
        dropSparePage();
        FLastBuilt.reset();
        FStoredAttributes.clear();
        if (preview)
            preview->Unlock(true);
        progressStop(FReport, filter);
        filter->DoFinish();
    };
    FLastExportEvents.invalidate();
    // Stopped by the report (the user's Cancel, Ctrl+C), not by the filter
    // for a reason of its own, which its finish then gives.
    bool reportStopped = false;
    try {
        progressStart(FReport, filter);
        for (int i = 0; i < Count(); ++i) {
            exportPage(filter, i, pageNumbers);
            processMessagesBetweenPages(FReport, FLastExportEvents);
        }
    } catch (const EExportTerminated &) {
        reportStopped = FReport && FReport->Terminated();
        filter->SetTerminated(false);
        stopped = true;
    } catch (...) {
        // The pages written are a cut report: the filter finishes without
        // putting it in place of the file it would replace.
        filter->Abandon();
        try {
            end();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    // Stopped half way: a cut report too. After the user's stop, that is
    // all there is to say (a filter may refuse to finish what it dropped).
    if (stopped)
        filter->Abandon();
    if (reportStopped) {
        try {
            end();
        } catch (const Exception &) {
        }
        return;
    }
    end();
}

// What every export does to its filter before the settings dialog.
void TvdxPreviewPages::filterBeforeExport(TvdxCustomExportFilter *filter)
{
    PrintCopyNo = 0;
    filter->SetCreationTime(nowDays());
    filter->SetReport(FReport);
    filter->SetDefaultIOTransport(nullptr);
    if (filter->OnBeforeExport)
        filter->OnBeforeExport(filter);
}

// The filter's transport (its default one unless it has its own), set up for it.
TvdxCustomIOTransport *TvdxPreviewPages::filterTransport(TvdxCustomExportFilter *filter)
{
    if (!filter->IOTransport())
        filter->SetIOTransport(filter->DefaultIOTransport());
    TvdxCustomIOTransport *transport = filter->IOTransport();
    transport->InitFromExport(filter);
    return transport;
}

// Closes the transport; a default one is not left with the filter.
void TvdxPreviewPages::releaseTransport(TvdxCustomExportFilter *filter, TvdxCustomIOTransport *transport)
{
    transport->CloseFilter();
    if (transport == filter->DefaultIOTransport())
        filter->SetIOTransport(nullptr);
}

bool TvdxPreviewPages::Export(TvdxCustomExportFilter *filter)
{
    FLastExportEnd = eeNone;
    if (!filter)
        return false;
    // No page is no output: a file no reader takes, or an empty job. The
    // output is not opened, so a file of an earlier run stays.
    if (Count() == 0) {
        FLastExportEnd = eeFailed;
        filter->ClearResources();
        if (FReport)
            reportError(FReport, FReport->Engine()->NoPageReason());
        return false;
    }
    filterBeforeExport(filter);
    // The file goes nowhere the report reads: refused in the save dialog,
    // before the first page and as the file takes its name.
    std::optional<TvdxReportReadFiles> reading;
    if (FReport)
        reading.emplace(*FReport);

    bool result = false;
    // Said once the filter and its transport are let go: a rethrowing error
    // mode leaves nothing open.
    bool failureToReport = false;
    if (!(filter->ShowDialogOptions() & doShowExportSettings) || filter->ShowModal() == mrOk) {
        TvdxCustomIOTransport *transport = filterTransport(filter);
        if (transport->OpenFilter()) {
            filter->SetFileName(transport->FileName);
            if (filter->CurPage())
                filter->SetPageNumbers(QString::number(CurPreviewPage + 1));
            result = true;
            if (FReport)
                FReport->SetTerminated(false);
            QSet<int> pageNumbers;
            bool stopped = false;
            try {
                QStringList list;
                ParsePageNumbers(filter->PageNumbers(), list, Count());
                for (const QString &n : list)
                    pageNumbers.insert(n.toInt());
                // A selection that names no page of this report selects none,
                // not every page as an empty text does.
                const QString selection = filter->PageNumbers();
                if (pageNumbers.isEmpty() &&
                    std::any_of(selection.begin(), selection.end(), [](QChar c) { return c.isDigit(); }))
                    pageNumbers.insert(0);
                const QStringList errorsBefore = FReport ? FReport->Errors() : QStringList();
                runPages(filter, pageNumbers, stopped);
                if (FLastExportEnd == eeFailed) {
                    result = false;
                    // A filter that refused to start (a PDF/A document with a
                    // password) said why in the errors: said like a failure.
                    failureToReport = FReport && FReport->Errors() != errorsBefore;
                } else if (stopped) {
                    // A stop is no error, yet the output is incomplete.
                    FLastExportEnd = eeStopped;
                    result = false;
                } else
                    FLastExportEnd = eeFinished;
            } catch (const Exception &e) {
                result = false;
                FLastExportEnd = eeFailed;
                if (FReport) {
                    FReport->AddError(e.message());
                    failureToReport = true;
                }
            }
        }
        releaseTransport(filter, transport);
    }
    filter->ClearResources();
    if (failureToReport)
        sayErrors(FReport);
    return result;
}

TvdxPreviewPages::PlacedPages::PlacedPages() = default;

// ---------------------------------------------------------------------------
bool TvdxPreviewPages::BeginStreamedExport(TvdxCustomExportFilter *filter)
{
    FLastExportEnd = eeNone;
    FStream.reset();
    if (!filter)
        return false;
    filterBeforeExport(filter);
    if ((filter->ShowDialogOptions() & doShowExportSettings) && filter->ShowModal() != mrOk) {
        filter->ClearResources();
        return false;
    }
    if (FReport)
        FStreamReading.emplace(*FReport);
    TvdxCustomIOTransport *transport = filterTransport(filter);
    auto close = [&] {
        releaseTransport(filter, transport);
        filter->ClearResources();
        FStreamReading.reset();
    };
    if (!transport->OpenFilter()) {
        close();
        return false;
    }
    filter->SetFileName(transport->FileName);
    if (filter->OnBeginExport)
        filter->OnBeginExport(filter);
    bool started = false;
    try {
        started = filter->DoStart();
    } catch (const Exception &e) {
        if (FReport)
            FReport->AddError(e.message());
    }
    if (!started) {
        FLastExportEnd = eeFailed;
        close();
        return false;
    }
    FKeepSourcePageStreams = true;
    FLastBuilt.reset();
    FLastExportEvents.invalidate();
    progressStart(FReport, filter);
    FStream = ExportStream{filter, transport, eeNone};
    FTypedRecords = !useFileCache();
    FPlaced.reset();
    if (FTypedRecords && vdxPagesGoStraight(FReport, filter)) {
        FPlaced.emplace();
        filter->SetPlacingPages(true);
    }
    if (FTypedRecords) {
        FWatched.clear();
        FWriteWatch = std::make_unique<TvdxWriteWatch>();
    }
    return true;
}

void TvdxPreviewPages::streamPages(int end)
{
    if (!FStream || FStream->end != eeNone)
        return;
    TvdxCustomExportFilter *filter = FStream->filter;
    const QSet<int> all;
    streamStep([&] {
        while (FStreamedPages < end && PagesItem()->Count() > 0) {
            const int index = FStreamedPages;
            const int cur = CurPage;
            exportPage(filter, index, all);
            CurPage = cur;
            // Written: the page and its number entry leave the prepared
            // report (the built page stays as the spare for the next one).
            ClearCache();
            TvdXMLItem *written = PagesItem()->Items(0);
            spareRecordItems(written, 0);
            delete written;
            if (NumbersItem()->Count() > 0)
                delete NumbersItem()->Items(0);
            ++FStreamedPages;
        }
    });
}

template <class Step> bool TvdxPreviewPages::runStreamStep(Step &&step)
{
    TvdxCustomExportFilter *filter = FStream->filter;
    try {
        step();
    } catch (const EExportTerminated &) {
        FStream->reportStopped = FReport && FReport->Terminated();
        filter->SetTerminated(false);
        FStream->end = eeStopped;
    } catch (const Exception &e) {
        FStream->end = eeFailed;
        if (FReport)
            FReport->AddError(e.message());
    }
    // The run stops with the stream: its pages would go nowhere.
    if (FStream->end != eeNone && FReport)
        FReport->SetTerminated(true);
    return FStream->end == eeNone;
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::openPlacedPage(TvdxReportPage *page, int index)
{
    if (!FStream || FStream->end != eeNone)
        return;
    if (!page) {
        placedPageChanged(QStringLiteral("a page of no report page"));
        return;
    }
    TvdxCustomExportFilter *filter = FStream->filter;
    runStreamStep([&] {
        FPlaced->page = page;
        FPlaced->index = index;
        FPlaced->objects = 0;
        filter->StartPage(page, index);
        // The page's place while its objects are exported, as on a page built.
        const long double left = page->Left(), top = page->Top();
        setMarginOffset(page, index);
        FPlaced->left = page->Left();
        FPlaced->top = page->Top();
        page->SetLeft(left);
        page->SetTop(top);
    });
}

void TvdxPreviewPages::closePlacedPage()
{
    if (!FStream || FStream->end != eeNone || FPlaced->index < 0)
        return;
    TvdxCustomExportFilter *filter = FStream->filter;
    runStreamStep([&] {
        const int index = FPlaced->index;
        FPlaced->index = -1;
        filter->FinishPage(FPlaced->page.data(), index);
    });
}

void TvdxPreviewPages::placeObject(TvdxComponent *obj)
{
    // As writeObject takes objects in.
    if (!obj || !vdxShownInPages(obj))
        return;
    if (!FStream || FStream->end != eeNone)
        return;
    if (CurPage != FPlaced->index || !FPlaced->page) {
        placedPageChanged(QStringLiteral("an object placed on a page placed before"));
        return;
    }
    ++FPlaced->objects;
    // After a failure nothing more is written: the run ends at its page.
    if (FPlaced->failure)
        return;
    TvdxReportPage *page = FPlaced->page;
    TvdxCustomExportFilter *filter = FStream->filter;
    // Positions with the page's margins, as on a page built for export.
    const long double left = page->Left(), top = page->Top();
    page->SetLeft(FPlaced->left);
    page->SetTop(FPlaced->top);
    try {
        exportObject(filter, obj, true);
        for (TvdxComponent *child : obj->Objects().List())
            if (vdxShownInPages(child))
                exportObject(filter, child, true);
    } catch (...) {
        FPlaced->failure = std::current_exception();
        FPlaced->failedPage = CurPage;
    }
    page->SetLeft(left);
    page->SetTop(top);
}

void TvdxPreviewPages::releasePlacedPages(int end)
{
    if (!FStream || FStream->end != eeNone)
        return;
    TvdxCustomExportFilter *filter = FStream->filter;
    // As streamPages writes built pages: progress, a stop at the page's
    // start, then the page; a failure of its placing ends it there.
    runStreamStep([&] {
        while (FStreamedPages < end && PagesItem()->Count() > 0 && FStreamedPages != FPlaced->index) {
            const int index = FStreamedPages;
            progress(FReport, filter, index + 1, FLastExportEvents);
            const bool stopped = (FReport && FReport->Terminated()) || filter->Terminated();
            filter->ReleasePlacedPage(index, Count(), stopped);
            if (stopped)
                throw EExportTerminated(QStringLiteral("Export terminated"));
            if (FPlaced->failure && FPlaced->failedPage == index)
                std::rethrow_exception(FPlaced->failure);
            // Written: the page and its number entry leave the prepared
            // report, kept for the next pages' (nothing else is in them).
            recordsTaken();
            FPlaced->pageItems->AddItem(PagesItem()->Items(0));
            if (NumbersItem()->Count() > 0)
                FPlaced->numberItems->AddItem(NumbersItem()->Items(0));
            ++FStreamedPages;
        }
    });
}

TvdXMLItem *TvdxPreviewPages::addPlacedItem(TvdXMLItem *parent, const QString &name, bool number)
{
    TvdXMLItem *spares = !FPlaced ? nullptr : number ? FPlaced->numberItems.get() : FPlaced->pageItems.get();
    if (!spares || spares->Count() == 0)
        return parent->Add(name);
    TvdXMLItem *item = spares->Items(spares->Count() - 1);
    if (item->Count() > 0 || !item->Value().isEmpty()) {
        delete item;
        return parent->Add(name);
    }
    parent->AddItem(item);
    // Pages of one source page share their name.
    if (!item->Name().isSharedWith(name))
        item->SetName(name);
    // Emptied in its own room: the page number written next needs no new one.
    if (!item->Text().isEmpty()) {
        QString text = item->Text();
        item->SetText(QString());
        text.resize(0);
        item->SetText(text);
    }
    return item;
}

void TvdxPreviewPages::placedPageChanged(const QString &what)
{
    if (!FStream || FStream->end != eeNone)
        return;
    runStreamStep([&] {
        throw Exception(QStringLiteral("The labels were written as the report placed them, yet the report "
                                          "changed a page already written (%1)")
                               .arg(what));
    });
}

bool TvdxPreviewPages::streamStep(const std::function<void()> &step) { return runStreamStep(step); }

bool TvdxPreviewPages::StreamPageDirect(int index, const std::function<void(bool stopped)> &write)
{
    if (!FStream || FStream->end != eeNone)
        return false;
    TvdxCustomExportFilter *filter = FStream->filter;
    // As exportPage and streamPages do it for a built page.
    return streamStep([&] {
        progress(FReport, filter, index + 1, FLastExportEvents);
        const bool stopped = (FReport && FReport->Terminated()) || filter->Terminated();
        write(stopped);
        if (stopped)
            throw EExportTerminated(QStringLiteral("Export terminated"));
        ++FStreamedPages;
    });
}

bool TvdxPreviewPages::EndStreamedExport(bool refused)
{
    if (!FStream)
        return false;
    // A run refused as a whole writes no page it still holds.
    if (refused && FStream->end == eeNone)
        FStream->end = eeFailed;
    if (FPlaced) {
        closePlacedPage();
        releasePlacedPages(GetCount());
    } else {
        streamPages(GetCount());
    }
    ExportStream stream = *FStream;
    FStream.reset();
    TvdxCustomExportFilter *filter = stream.filter;
    FPlaced.reset();
    filter->SetPlacingPages(false);
    FKeepSourcePageStreams = false;
    FSourcePageStreams.clear();
    dropSparePage();
    dropTyped();
    FLastBuilt.reset();
    FStoredAttributes.clear();
    TvdxExportEnd end = stream.end;
    // A failed or stopped output (the export stopped, or the run that feeds
    // it) is a cut report, whether preparing went on or not. After the
    // report's stop (the user's), a filter's refusal to finish what it
    // dropped is the stop itself; after a stop of the filter's own, that
    // refusal says why.
    const bool reportStopped =
        (end == eeStopped && stream.reportStopped) || (end == eeNone && FReport && FReport->Terminated());
    if (end == eeFailed || end == eeStopped || reportStopped)
        filter->Abandon();
    try {
        progressStop(FReport, filter);
        filter->DoFinish();
    } catch (const Exception &e) {
        if (reportStopped) {
            end = eeStopped;
        } else if (end != eeFailed) {
            end = eeFailed;
            if (FReport)
                FReport->AddError(e.message());
        }
    }
    // Reset on every way out: the file has its name or is gone.
    const auto endReading = qScopeGuard([this] { FStreamReading.reset(); });
    releaseTransport(filter, stream.transport);
    filter->ClearResources();
    FLastExportEnd = end == eeNone ? eeFinished : end;
    return FLastExportEnd == eeFinished;
}
