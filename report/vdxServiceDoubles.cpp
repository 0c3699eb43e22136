/*
 * Plain implementations of the engine, prepared pages, outline, preview, preview form and designer
 * that do little work but count or log what is asked of them. An engine run opens and closes the
 * data sets without laying anything out, and the forms answer 1 at once instead of waiting for a
 * user. The process-wide printer list and preview form factory live here too, each starting with a
 * plain default that can be replaced. Export is the fullest part: it takes a filter through
 * settings, transport, pages and clean-up.
 */
#include "report/vdxServiceDoubles.h"

#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_view.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QDateTime>

// Days since 30 December 1899, the time of day as the fraction: noon on 1 January 1900 is 2.5.
static double doublesToDays(const QDateTime &t)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return double(epoch.msecsTo(t)) / 86400000.0;
}

// The page is added as a null entry: it counts as a page but has no objects, which Export allows
// for.
void TvdxStubEngine::NewPage()
{
    CurY = 0;
    if (FPreviewPages)
        FPreviewPages->AddPage(nullptr);
}

Variant TvdxStubEngine::GetAggregateValue(const QString &, const QString &, TvdxComponent *, int)
{
    return Variant::null();
}

bool TvdxStubEngine::Run(bool, bool, TvdxPage *)
{
    const QDateTime now = QDateTime::currentDateTime();
    const double days = doublesToDays(now);
    // The whole days are the date and the rest is the time: 45000.75 splits into 45000 and 0.75.
    StartDate = double(qint64(days));
    StartTime = days - StartDate;
    Running = true;
    // Clears Running on every way out, a throw from a data set included.
    struct Stop {
        TvdxStubEngine *e;
        ~Stop() { e->Running = false; }
    } stop{this};
    ++RunCount;
    FinalPass = true;
    if (TvdxReportDataSets *sets = FReport ? FReport->DataSets() : nullptr) {
        // Preparation meets the data sets as a real run would: a database
        // that cannot be opened fails here.
        sets->Initialize();
        // First may throw. Finalize must follow a successful Initialize either way, so the handler
        // calls it before passing the error on.
        try {
            for (int i = 0; i < sets->Count(); ++i)
                if (TvdxDataSet *ds = sets->GetItem(i)->DataSet())
                    ds->First();
        } catch (...) {
            sets->Finalize();
            throw;
        }
        sets->Finalize();
    }
    // The run adds no page itself, so this counts what the page set already holds.
    TotalPages = FPreviewPages ? FPreviewPages->Count() : 0;
    return true;
}

void TvdxStubPreviewPages::Clear()
{
    Pages.clear();
    Anchors.clear();
    PageCount = 0;
    // -1 stands for no page; the next AddPage makes it 0.
    CurPage = -1;
    ClearStyles();
}

void TvdxStubPreviewPages::AddPage(TvdxReportPage *page)
{
    Pages.append(page);
    ++PageCount;
    CurPage = PageCount - 1;
}

// PageCount is kept apart from the list and may be larger, hence the second check before removing
// an entry. An index out of range changes nothing.
void TvdxStubPreviewPages::DeletePage(int index)
{
    if (index >= 0 && index < PageCount) {
        if (index < Pages.size())
            Pages.removeAt(index);
        --PageCount;
    }
}

// The entry points at the page current at the time of the call, or at 0 when there is no page set.
void TvdxStubOutline::AddItem(const QString &text, int top)
{
    FItems.append({text, FPreviewPages ? FPreviewPages->CurPage : 0, top});
}

// An index out of range leaves the three outputs as they were, so the caller must set them
// beforehand.
void TvdxStubOutline::GetItem(int index, QString &text, int &page, int &top)
{
    if (index < 0 || index >= FItems.size())
        return;
    text = FItems[index].text;
    page = FItems[index].page;
    top = FItems[index].top;
}

// ---------------------------------------------------------------------------
#include "report/vdxClass_report.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

bool TvdxStubPreview::Init(TvdxReport *aReport, TvdxCustomPreviewPages *aPrevPages)
{
    FReport = aReport;
    FPages = aPrevPages;
    Calls << QStringLiteral("Init");
    return true;
}

// Lets go only of the report it was initialised with; a call for another one is logged but keeps
// the current binding.
void TvdxStubPreview::UnInit(TvdxReport *aReport)
{
    if (aReport == FReport) {
        FReport = nullptr;
        FPages = nullptr;
    }
    Calls << QStringLiteral("UnInit");
}

void TvdxStubPreview::RefreshReport()
{
    Calls << QStringLiteral("RefreshReport");
    if (FReport)
        FReport->PrepareReport(true);
}

QList<TvdxStubPreviewForm *> &TvdxStubPreviewForm::Instances()
{
    static QList<TvdxStubPreviewForm *> list;
    return list;
}

TvdxStubPreviewForm::TvdxStubPreviewForm(QWidget *owner)
    : TvdxCustomPreviewForm(owner), FPreview(new TvdxStubPreview(this))
{
    Instances().append(this);
}

// The report may still point at this form's preview, so that pointer is cleared here; a preview
// set by someone else is left in place.
TvdxStubPreviewForm::~TvdxStubPreviewForm()
{
    Instances().removeAll(this);
    if (FReport && FReport->Preview() == FPreview)
        FReport->SetPreview(nullptr);
}

void TvdxStubPreviewForm::Init(TvdxReport *report)
{
    FReport = report;
    if (report)
        FPreview->Init(report, report->PreviewPages());
}

int TvdxStubPreviewForm::ShowModal()
{
    ++ShowModalCount;
    return 1;
}

void TvdxStubPreviewForm::SetMessageText(const QString &value, bool isHint)
{
    (isHint ? Hint : Message) = value;
}

void TvdxStubPreviewForm::closeEvent(QCloseEvent *event)
{
    // Set before the handler runs, so that the handler sees IsClosing() as true.
    m_isClosing = true;
    if (FReport && FReport->OnClosePreview)
        FReport->OnClosePreview(this);
    TvdxCustomPreviewForm::closeEvent(event);
}

int TvdxStubDesigner::Created = 0;
int TvdxStubDesigner::Destroyed = 0;
int TvdxStubDesigner::LastStartMessages = 0;

TvdxStubDesigner::TvdxStubDesigner(QWidget *owner, TvdxReport *report, bool previewDesigner)
    : TvdxCustomDesigner(owner, report, previewDesigner)
{
    ++Created;
}

TvdxStubDesigner::~TvdxStubDesigner()
{
    ++Destroyed;
    // Kept in a static because the designer frees itself after ShowModal; the count can then still
    // be read.
    LastStartMessages = StartMessages;
}

QStringList TvdxStubDesigner::GetCode() { return FReport ? FReport->ScriptText() : QStringList(); }

// The event User + 1 is counted and consumed here; the base class does not see it.
bool TvdxStubDesigner::event(QEvent *e)
{
    if (e->type() == QEvent::Type(QEvent::User + 1)) {
        ++StartMessages;
        return true;
    }
    return TvdxCustomDesigner::event(e);
}

int TvdxStubDesigner::ShowModal()
{
    // Delivers the events already queued for this designer, so that they are counted although no
    // event loop runs here.
    QCoreApplication::sendPostedEvents(this);
    // Closing as the designer does: the report learns the modified flag and
    // lets go of the designer, which frees itself.
    if (FReport) {
        FReport->SetModified(Modified());
        FReport->SetDesigner(nullptr);
    }
    // Deferred because this method is still running on the object; it is freed once control is
    // back in an event loop.
    deleteLater();
    return 1;
}

// ---------------------------------------------------------------------------
int TvdxPrinterSelection::IndexOf(const QString &name) const
{
    for (int i = 0; i < Printers.size(); ++i)
        if (Printers[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
std::unique_ptr<TvdxPrinterSelection> &globalPrinters()
{
    static std::unique_ptr<TvdxPrinterSelection> printers;
    return printers;
}
} // namespace

// The plain list is made on first use, and again on the next call after a null list was installed.
TvdxPrinterSelection *vdxPrinterSelection()
{
    if (!globalPrinters())
        globalPrinters() = std::make_unique<TvdxPrinterSelection>();
    return globalPrinters().get();
}

// Takes ownership and frees the list held before, so a pointer got earlier from
// vdxPrinterSelection must not be used after this.
void vdxSetPrinterSelection(TvdxPrinterSelection *printers) { globalPrinters().reset(printers); }

namespace {
TvdxCustomPreviewForm *serviceDoublesStubPreviewForm(QWidget *owner)
{
    return new TvdxStubPreviewForm(owner);
}
} // namespace

TvdxPreviewFormClass &vdxPreviewFormClass()
{
    static TvdxPreviewFormClass cls = &serviceDoublesStubPreviewForm;
    return cls;
}

// Compares the stored function pointer with the default factory. An empty factory answers false; a
// lambda has no such pointer as its target and so counts as installed.
bool vdxHasPreviewWindow()
{
    const TvdxPreviewFormClass &cls = vdxPreviewFormClass();
    const auto *fn = cls.target<TvdxCustomPreviewForm *(*)(QWidget *)>();
    return cls && !(fn && *fn == &serviceDoublesStubPreviewForm);
}

int vdxShowModal(QWidget *form)
{
    if (!form)
        return 0;
    int result = 0;
    // The lookup comes first so that a form without the method goes on to the loop below. The
    // direct connection makes the call finish, and fill result, before this returns.
    if (form->metaObject()->indexOfMethod("ShowModal()") >= 0
        && QMetaObject::invokeMethod(form, "ShowModal", Qt::DirectConnection, Q_RETURN_ARG(int, result)))
        return result;
    // The form may delete itself on closing; the guard then turns null and ends the loop.
    QPointer<QWidget> guard(form);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    QEventLoop loop;
    while (guard && guard->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return result;
}

// ---------------------------------------------------------------------------
namespace {

// Page numbers "1,3-5" (1-based) as a set of 0-based indexes; empty: all.
QList<int> pageIndexes(const QString &numbers, int count)
{
    // With 4 pages, "1,3-5" gives 0, 2, 3. A part that is not a number is skipped, so "x" alone
    // gives no page at all, unlike an empty text, which gives all of them.
    QList<int> out;
    const QString text = numbers.trimmed();
    if (text.isEmpty()) {
        for (int i = 0; i < count; ++i)
            out << i;
        return out;
    }
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        int from = ends.value(0).trimmed().toInt(&ok1);
        int to = ends.size() > 1 ? ends.value(1).trimmed().toInt(&ok2) : from;
        // An open end runs to the last page: "3-" of 5 pages gives 2, 3, 4.
        if (ends.size() > 1 && ends.value(1).trimmed().isEmpty()) {
            to = count;
            ok2 = true;
        }
        if (!ok1 || (ends.size() > 1 && !ok2))
            continue;
        // Clamped to the existing pages, and overlapping parts such as "2,1-3" add each page once.
        for (int p = qMax(1, from); p <= qMin(to, count); ++p)
            if (!out.contains(p - 1))
                out << p - 1;
    }
    // Pages go out in document order, however the ranges were written.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Answers true only when the pages went through without an error or a stop. A refusal by the
// settings dialog or the transport returns before anything is started.
bool TvdxStubPreviewPages::Export(TvdxCustomExportFilter *filter)
{
    if (!filter)
        return false;
    filter->SetCreationTime(doublesToDays(QDateTime::currentDateTime()));
    filter->SetReport(FReport);
    filter->SetDefaultIOTransport(nullptr);
    // Runs before the dialog options and the transport are read, so the handler can still change
    // them.
    if (filter->OnBeforeExport)
        filter->OnBeforeExport(filter);
    if ((filter->ShowDialogOptions() & doShowExportSettings) && filter->ShowModal() != mrOk)
        return false;
    TvdxCustomIOTransport *transport = filter->IOTransport() ? filter->IOTransport() : filter->DefaultIOTransport();
    if (!transport)
        return false;
    transport->InitFromExport(filter);
    if (!transport->OpenFilter())
        return false;
    // Taken after OpenFilter, where a dialog transport lets the user choose the file.
    filter->SetFileName(transport->FileName);
    // Replaces any page range by the page in view: CurPreviewPage 2 becomes "3", which pageIndexes
    // turns back into index 2.
    if (filter->CurPage())
        filter->SetPageNumbers(QString::number(CurPreviewPage + 1));

    bool ok = true;
    bool stopped = false;
    auto stopRequested = [&] { return (FReport && FReport->Terminated()) || filter->Terminated(); };
    try {
        if (filter->DoStart()) {
            // Once DoStart has answered true, DoFinish follows on success, stop or exception;
            // after a false it is not called.
            try {
                for (int index : pageIndexes(filter->PageNumbers(), Count())) {
                    TvdxReportPage *page = GetPage(index);
                    filter->StartPage(page, index);
                    try {
                        if (page) {
                            // A picture view of the page's size stands for the background. It goes
                            // first so that the objects come after it.
                            TvdxPictureView background(nullptr);
                            background.SetName(QStringLiteral("_pagebackground"));
                            background.SetWidth(page->Width());
                            background.SetHeight(page->Height());
                            if (!background.ExportInternal(filter))
                                filter->ExportObject(&background);
                            for (TvdxComponent *c : page->GetAllObjects()) {
                                auto *view = qobject_cast<TvdxView *>(c);
                                if (!view || !view->Visible())
                                    continue;
                                // A view that exports itself answers true; otherwise the filter
                                // gets it as an ordinary object.
                                if (!view->ExportInternal(filter))
                                    filter->ExportObject(view);
                            }
                        }
                    } catch (...) {
                        // Each page started is also finished, even when one of its objects throws.
                        filter->FinishPage(page, index);
                        throw;
                    }
                    filter->FinishPage(page, index);
                    // Asked between pages, so the page in hand is completed before the loop ends.
                    if (stopRequested()) {
                        stopped = true;
                        break;
                    }
                }
            } catch (...) {
                filter->DoFinish();
                throw;
            }
            filter->DoFinish();
        } else {
            ok = false;
        }
    } catch (const EExportTerminated &) {
        // The flag is cleared so that the same filter can be used for another export.
        filter->SetTerminated(false);
        stopped = true;
    } catch (const Exception &e) {
        ok = false;
        if (FReport) {
            FReport->AddError(e.message());
            HandleReportError(FReport->EngineOptions()->ReportErrorMode(), FReport->ErrorMessage());
        }
    }
    // Catches a stop that set the flag without throwing, for example during the last page or
    // DoFinish.
    if (filter->Terminated()) {
        filter->SetTerminated(false);
        stopped = true;
    }
    // Closed after DoFinish, when the filter has had its chance to write the end of its output.
    transport->CloseFilter();
    filter->ClearResources();
    // A stopped export did not export the pages.
    return ok && !stopped;
}
