/*
 * Drives a run from the loaded template to prepared pages. Run prepares the state, links the bands
 * of the report pages into master, detail, header, footer and group relations, shows the dialogs,
 * and then prints the pages once, or twice when the report needs the page total beforehand. The
 * band links must be in place before printing starts, because the page loops follow them. The
 * steps share the current page, the current band, the vertical position and the prepared-pages
 * store, and guard objects undo temporary state when an exception cuts the run short.
 */
#include "engine/vdxEngine.h"

#include "engine/vdxAggregate.h"
#include "engine/vdxShift.h"

#include "core/vdVariant.h"
#include "core/vdxCrossCast.h"
#include "core/vdxRes.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <algorithm>

namespace {

// Removes the flag again when the scope ends, also on an exception.
struct FlagGuard {
    bool &flag;
    explicit FlagGuard(bool &f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

// Today and now as days since 1899-12-30.
double daysNow(bool withTime)
{
    // The clock is read once for both parts, so midnight cannot fall between the date and the
    // time. For 1900-01-01 at 06:00 the date gives 2, and 21600000 / 86400000 adds 0.25, which
    // makes 2.25.
    const QDateTime now = QDateTime::currentDateTime();
    const double days = double(QDate(1899, 12, 30).daysTo(now.date()));
    if (!withTime)
        return days;
    return days + now.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

// ---------------------------------------------------------------------------
void TvdxHeaderList::RemoveItem(TvdxBand *band)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].Band == band) {
            // Removal shifts the later items down, so the loop must end here. A band listed twice
            // keeps its second entry.
            m_items.removeAt(i);
            return;
        }
}

// ---------------------------------------------------------------------------
TvdxEngine::TvdxEngine(TvdxReport *aReport)
    : TvdxCustomEngine(aReport), m_shiftEngine(std::make_unique<TvdxObjectShifter>()),
      m_aggregates(std::make_unique<TvdxAggregateList>(aReport))
{
    // Building the shift structure of a crowded band is the longest step
    // without progress reports: it asks for a stop itself.
    m_shiftEngine->SetStopCheck([aReport] { return aReport && aReport->Terminated(); });
    // Most bands never grow: their trees are linked when first shifted.
    m_shiftEngine->SetLinkWhenAsked(true);
}

// Defaulted here and not in the header: destroying the unique_ptr members needs the complete
// shifter and aggregate types, which the header merely forward declares.
TvdxEngine::~TvdxEngine() = default;

// Gives null when there is no store or when the store lacks the extra interface, so callers test
// the result before using it.
IvdxEnginePages *TvdxEngine::pagesExtras() const { return dynamic_cast<IvdxEnginePages *>(FPreviewPages); }

void TvdxEngine::callEvent(const QString &proc, QObject *sender, Variant *param)
{
    // Most objects have no handler: no trimmed copy of an empty name.
    if (proc.isEmpty() || proc.trimmed().isEmpty())
        return;
    DoEvent(proc, sender, param);
}

void TvdxEngine::DoEvent(const QString &proc, QObject *sender, Variant *param)
{
    if (!param) {
        FReport->DoNotifyEvent(sender, proc);
        return;
    }
    // The value travels in a one-element array so that the handler can change it, and element 0 is
    // copied back afterwards. runDialogs relies on this: it sends true and reads the handler's
    // answer. If the handler throws, the caller's value stays as it was.
    Variant params = Variant::arrayOf({*param});
    FReport->DoParamEvent(proc, params);
    *param = params.arrayGet(0);
}

void TvdxEngine::DoBeforePrint(TvdxReportComponent *c) { FReport->DoBeforePrint(c); }

void TvdxEngine::DoAfterPrint(TvdxReportComponent *c) { FReport->DoAfterPrint(c); }

void TvdxEngine::processMessages()
{
    // Lets a Stop pressed meanwhile reach Terminated. A few times a second
    // is enough for that; once per data level would cost more than the row.
    if (FReport->EngineOptions()->EnableThreadSafe() || !QCoreApplication::instance())
        return;
    // A timer that was never started is not valid, so the first call passes at once. It restarts
    // after the events are handled, which leaves at least 20 ms between the end of one round and
    // the start of the next.
    if (m_messagesTimer.isValid() && m_messagesTimer.elapsed() < 20)
        return;
    QCoreApplication::processEvents();
    m_messagesTimer.start();
}

void TvdxEngine::addError(const QString &key, const QString &fallback, const QString &name)
{
    // An empty text and the bare key both count as a missing resource. Without a text for
    // enBandPos, a band named Band1 is reported as "Incorrect band position: Band1". An error
    // added while Initialize runs also makes it refuse the run.
    QString text = GetResStrByName(key);
    if (text.isEmpty() || text == key)
        text = fallback;
    FReport->AddError(text + QLatin1Char(' ') + name);
}

Variant TvdxEngine::Evaluate(const QString &expr) { return FReport->Calc(expr); }

TvdxCustomAggregateList *TvdxEngine::GetAggregates() { return m_aggregates.get(); }

Variant TvdxEngine::GetAggregateValue(const QString &name, const QString &expression, TvdxComponent *dataRow,
                                      int flags)
{
    // The result depends on m_curBand and the current vertical column, so whoever evaluates an
    // expression for another band must set m_curBand first, as finishBandAggregates does.
    return m_aggregates->GetValue(m_curBand, CurVColumn, name, expression, dataRow, flags);
}

void TvdxEngine::ProcessObject(TvdxComponent *reportObject)
{
    auto *view = qobject_cast<TvdxView *>(reportObject);
    // This serves views set to paCustom, whose deferred text is filled on request. The modes tied
    // to the end of a group, data run or page are handled by finishBandAggregates.
    if (!view || view->processingRead()->ProcessAt() != TvdxObjectProcessing::paCustom || !FPreviewPages)
        return;
    if (TvdxPostProcessor *pp = FPreviewPages->PostProcessor())
        pp->ProcessObject(FReport, view);
}

void TvdxEngine::finishBandAggregates(TvdxBand *band, int processMode)
{
    // While the lock is set, neither the deferred texts nor the totals are touched, because this
    // return comes before the reset guard exists.
    if (m_lockResetAggregates)
        return;
    // The band's own totals start again once its deferred texts are filled.
    struct ResetAfter {
        TvdxAggregateList *list;
        TvdxBand *band;
        // As a destructor this also covers the early return below, so a band without a finishing
        // mode still has its totals reset. It runs after ProcessExpressions, which needs the old
        // totals. A null band, as pageBody passes, resets nothing.
        ~ResetAfter()
        {
            if (band)
                list->Reset(band);
        }
    } resetAfter{m_aggregates.get(), band};
    using P = TvdxObjectProcessing;
    // An explicit mode is used as given. With paDefault the class of the band decides, so a group
    // footer fills the texts waiting for paGroupFinished. A band of another class stays at
    // paDefault and has no deferred texts to fill.
    int mode = processMode;
    if (mode == P::paDefault) {
        if (vdxCrossCast<TvdxGroupFooter>(band))
            mode = P::paGroupFinished;
        else if (vdxCrossCast<TvdxFooter>(band))
            mode = P::paDataFinished;
        else if (vdxCrossCast<TvdxPageFooter>(band))
            mode = P::paPageFinished;
        else if (vdxCrossCast<TvdxReportSummary>(band))
            mode = P::paReportPageFinished;
    }
    if (mode == P::paDefault || !FPreviewPages)
        return;
    // GetAggregateValue reads m_curBand, so it has to name the finished band while the deferred
    // expressions are worked out. The guard puts the former band back even if one of them throws.
    TvdxBand *saved = m_curBand;
    m_curBand = band;
    struct Restore {
        TvdxBand *&cur;
        TvdxBand *saved;
        ~Restore() { cur = saved; }
    } restore{m_curBand, saved};
    if (TvdxPostProcessor *pp = FPreviewPages->PostProcessor())
        pp->ProcessExpressions(FReport, band, P::TvdxProcessAtMode(mode));
}

// ---------------------------------------------------------------------------
bool TvdxEngine::Run(bool aRunDialogs, bool, TvdxPage *aPage)
{
    bool result = false;
    // Created before Initialize, so a refused run is finalized too. The stop guard further down is
    // created later and therefore destroyed first: OnStopReport runs while the engine is still in
    // its running state, and it is skipped when Initialize fails.
    struct FinalizeGuard {
        TvdxEngine *e;
        ~FinalizeGuard() { e->Finalize(); }
    } finalizeGuard{this};
    if (!Initialize())
        return false;
    struct StopGuard {
        TvdxEngine *e;
        ~StopGuard()
        {
            // An exception leaving a destructor would end the program, so errors of the stop
            // handler are dropped here.
            try {
                e->callEvent(e->FReport->OnStopReport(), e->FReport);
            } catch (...) {
            }
        }
    } stopGuard{this};
    FReport->DataSets()->Initialize();
    callEvent(FReport->OnStartReport(), FReport);
    if (aRunDialogs && !runDialogs())
        return false;
    result = true;

    // The store and the aggregates must know a page before it is printed. Without a report page in
    // aPage, every report page is added, subreport pages included, since they print from inside
    // other pages.
    auto addSource = [this](TvdxReportPage *page) {
        m_page = page;
        FPreviewPages->AddSourcePage(page);
        m_aggregates->AddItems(page);
    };
    if (auto *rp = qobject_cast<TvdxReportPage *>(aPage))
        addSource(rp);
    else
        for (int i = 0; i < FReport->PagesCount(); ++i)
            if (auto *rp = qobject_cast<TvdxReportPage *>(FReport->Pages(i)))
                addSource(rp);

    // A single pass is already the final one. With two passes the first finds the number of pages,
    // and TotalPages stays 0 until it is over.
    FinalPass = !DoublePass();
    TotalPages = 0;
    FPreviewPages->BeginPass();
    // Pages may already be in the store. The column position of the last one is noted before the
    // first pass and handed back once the pages of that pass are cleared, so the trial pass does
    // not alter where printing continues.
    int aColumn = 0;
    long double aColumnPos = 0;
    if (FPreviewPages->Count() > 0 && DoublePass())
        if (IvdxEnginePages *x = pagesExtras())
            x->GetLastColumnPos(aColumn, aColumnPos);
    runReportPages(aPage);
    if (DoublePass()) {
        // The count must be taken before the first-pass pages are cleared. If the store then holds
        // 3 pages, TotalPages becomes 3 and CurPage becomes 2, the index of the last one.
        TotalPages = FPreviewPages->Count();
        FPreviewPages->CurPage = FPreviewPages->Count() - 1;
        FPreviewPages->ClearFirstPassPages();
        if (FPreviewPages->CurPage >= 0)
            if (IvdxEnginePages *x = pagesExtras())
                x->UpdatePageLastColumn(aColumn, aColumnPos, true);
        // Without this, the second pass would add its rows to the totals left by the first.
        m_aggregates->ClearValues();
        FinalPass = true;
        runReportPages(aPage);
    }
    return result;
}

bool TvdxEngine::Initialize()
{
    m_prevFooterHeight = 0;
    FPreviewPages->Initialize();
    FPreviewPages->AddPageAction = apAdd;
    StartDate = daysNow(false);
    StartTime = daysNow(true);
    Running = true;
    m_keeping = false;
    CurVColumn = 0;
    m_outputTo = nullptr;
    m_aggregates->Clear();
    resetReprintFlags();
    m_dataRows = 0;
    m_runDataSets.clear();
    m_runDataSetsSeen.clear();
    m_steps = 0;
    // The store keeps its own counter, so its present value is the mark from which Steps measures
    // this run.
    m_recordsVisitedBefore = pagesExtras() ? pagesExtras()->RecordsVisited() : 0;

    QList<TvdxReportPage *> pages;
    for (int i = 0; i < FReport->PagesCount(); ++i)
        if (auto *rp = qobject_cast<TvdxReportPage *>(FReport->Pages(i)))
            pages.append(rp);
    for (TvdxReportPage *page : pages) {
        m_page = page;
        arrangeBands(page, false);
        arrangeBands(page, true);
    }
    // The loops over report, page and band rows are nested and each moves its data set to the end.
    // If two levels shared one, the inner loop would leave it at Eof and the outer loop would stop
    // after its first row. The check follows arrangeBands because that fills SubBands.
    TvdxDataSet *reportDs = FReport->DataSet();
    for (TvdxReportPage *page : pages) {
        if (reportDs && reportDs == page->DataSet()) {
            FReport->AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Page.DataSet"));
            break;
        }
        for (TvdxBand *b : page->SubBands()) {
            auto *db = qobject_cast<TvdxDataBand *>(b);
            if (!db || !db->DataSet())
                continue;
            if (db->DataSet() == reportDs) {
                FReport->AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Band.DataSet"));
                break;
            }
            if (db->DataSet() == page->DataSet()) {
                FReport->AddError(QStringLiteral("Cannot use the same dataset for Page.DataSet and Band.DataSet"));
                break;
            }
        }
    }
    checkNesting(pages);
    // Any error in the report's list refuses the run, including those added by arrangeBands and
    // checkNesting.
    return FReport->Errors().isEmpty();
}

void TvdxEngine::resetReprintFlags()
{
    // A run stopped by an exception must not leave the next one thinking it
    // is inside a page start or a keep block.
    m_callFromAddPage = m_callFromPHeader = m_callFromEndPage = false;
    // Runs at both ends of a run, so the pointers to bands and pages reset here do not outlive the
    // run that set them.
    m_keeping = m_keepHeader = m_keepFooter = false;
    m_keepBand = nullptr;
    m_keepCurY = 0;
    m_lastBandOnPage = m_startNewPageBand = nullptr;
    m_lockResetAggregates = false;
    m_ownPage = nullptr;
    m_showing.clear();
    m_showingPages.clear();
    m_subreportWork = 0;
    m_vMasterBand = nullptr;
    m_headerList.Clear();
    m_hBandNamesTree.clear();
}

qint64 TvdxEngine::Steps() const
{
    return m_steps + (pagesExtras() ? pagesExtras()->RecordsVisited() - m_recordsVisitedBefore : 0);
}

void TvdxEngine::Finalize()
{
    struct Always {
        TvdxEngine *e;
        ~Always()
        {
            // Counted for tests that check how the work grows with a template.
            if (const QString file = qEnvironmentVariable("VD_ENGINE_STEPS"); !file.isEmpty()) {
                QFile f(file);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    f.write(QByteArray::number(e->Steps()) + '\n');
            }
            // These steps sit in a destructor so that they come last: Running stays true until the
            // moved objects are back in their bands and the data sets are finalized.
            e->Running = false;
            if (e->FPreviewPages)
                e->FPreviewPages->Finish();
            e->m_shiftEngine->Clear();
            e->resetReprintFlags();
        }
    } always{this};
    for (int i = 0; i < FReport->PagesCount(); ++i) {
        auto *rp = qobject_cast<TvdxReportPage *>(FReport->Pages(i));
        if (!rp)
            continue;
        // Every vertical band, headers and footers too: they hold moved objects as well.
        for (TvdxComponent *pc : rp->Objects().List()) {
            auto *vb = qobject_cast<TvdxBand *>(pc);
            if (!vb || !vb->Vertical())
                continue;
            // A copy is walked because SetParent takes objects out of the band's own list.
            const QList<TvdxComponent *> moved = vb->Objects().List();
            for (TvdxComponent *c : moved)
                if (c->OriginalBand()) {
                    // Reverses the move made by arrangeBands. An object at 250 was stored as 50 in
                    // a vertical band at 200, and 50 + 200 gives 250 again, provided the vertical
                    // band still has the same Left. Clearing OriginalBand marks the object as
                    // returned, so another Finalize does not shift it twice.
                    c->SetParent(c->OriginalBand());
                    c->SetLeft(c->Left() + vb->Left());
                    c->SetOriginalBand(nullptr);
                }
        }
    }
    FReport->DataSets()->Finalize();
}

// ---------------------------------------------------------------------------
void TvdxEngine::arrangeBands(TvdxReportPage *page, bool vertical)
{
    // Alignment may move bands, so it comes before their positions are read for sorting.
    page->AlignChildren(false, {});
    (vertical ? page->VSubBands() : page->SubBands()).clear();

    QList<TvdxBand *> verticalBands;
    for (TvdxComponent *c : page->Objects().List())
        if (auto *b = qobject_cast<TvdxBand *>(c); b && b->Vertical())
            verticalBands.append(b);

    for (TvdxComponent *c : page->Objects().List()) {
        auto *band = qobject_cast<TvdxBand *>(c);
        if (!band || band->Vertical() != vertical)
            continue;
        // Done while the band still holds its full set of objects; those under vertical bands
        // leave it further down.
        if (!vertical)
            PrepareShiftTree(band);
        band->SubBands().clear();
        band->Header = band->Footer = band->Group = nullptr;
        band->HasVBands = false;
        // A band with a row count but no data set runs over its virtual one. The master-detail
        // pass links bands that have a data set, so without this step such a band would be left
        // out. With a row count of 0 it is left out on purpose of that same test.
        if (auto *db = qobject_cast<TvdxDataBand *>(band); db && !db->DataSet() && db->RowCount() > 0) {
            db->SetDataSet(db->VirtualDataSet());
            db->DataSet()->Initialize();
        }
        if (!vertical && !qobject_cast<TvdxOverlay *>(band) && !verticalBands.isEmpty()) {
            // An object goes to the first vertical band that spans its whole width, with 1e-4 of
            // tolerance at either edge. With a vertical band at 100 of width 50, an object at 110
            // of width 30 fits, as 150 >= 140, and gets Left 10. OriginalBand remembers where
            // Finalize must return it. The list is copied because SetParent changes it.
            const QList<TvdxComponent *> children = band->Objects().List();
            for (TvdxComponent *s : children)
                for (TvdxBand *r : verticalBands)
                    if (s->Left() >= r->Left() - 1e-4L && r->Left() + r->Width() + 1e-4L >= s->Left() + s->Width()) {
                        band->HasVBands = true;
                        s->SetParent(r);
                        s->SetOriginalBand(band);
                        s->SetLeft(s->Left() - r->Left());
                        break;
                    }
        }
    }

    // Bands 4 to 13 ordered by their position. The key is numeric: text keys
    // put a band at 1000 before one at 200.
    QList<TvdxBand *> list;
    {
        QList<QPair<long double, TvdxBand *>> keyed;
        for (TvdxComponent *c : page->Objects().List()) {
            auto *band = qobject_cast<TvdxBand *>(c);
            if (!band || band->Vertical() != vertical)
                continue;
            const int n = band->BandNumber();
            if (n < 4 || n > 13)
                continue;
            keyed.append({vertical ? band->Left() : band->Top(), band});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        long double lastKey = 0;
        bool haveLast = false;
        for (const auto &[key, band] : keyed) {
            // Two bands at one position cannot be ordered: the second one is named.
            const long double rounded = RoundHalfEven(double(key * 100)) / 100.0L;
            // Positions are compared in hundredths: 200.001 and 200.004 both round to 200.00, so
            // the second band is reported and left out of the list. haveLast keeps a first band at
            // position 0 from matching the initial lastKey.
            if (haveLast && rounded == lastKey) {
                addError(QStringLiteral("enBandPos"), QStringLiteral("Incorrect band position:"), band->Name());
                continue;
            }
            lastKey = rounded;
            haveLast = true;
            list.append(band);
        }
    }

    // Group pass.
    for (int i = 0; i < list.size(); ++i) {
        auto *g = qobject_cast<TvdxGroupHeader *>(list[i]);
        if (!g)
            continue;
        // The first header collects the run of adjacent group headers, itself included, as its
        // SubBands. For GroupHeader A, GroupHeader B and a data band, A holds A and B, the data
        // band's Group is A, and the walk resumes behind the data band.
        int j = i;
        while (j < list.size() && qobject_cast<TvdxGroupHeader *>(list[j])) {
            g->SubBands().append(list[j]);
            ++j;
        }
        while (j < list.size() && !qobject_cast<TvdxDataBand *>(list[j]))
            ++j;
        if (j < list.size())
            list[j]->Group = g;
        else
            addError(QStringLiteral("enUnconnGroup"), QStringLiteral("No data band for the group"), g->Name());
        // The walk goes on after the data band: inner headers belong to g.
        i = j;
    }
    for (int i = 0; i < list.size();) {
        if (qobject_cast<TvdxGroupFooter *>(list[i])) {
            // Footers pair with headers like brackets: each takes the nearest header above it that
            // is still in the list. For A, B, data, F1, F2 the first footer goes to B and the
            // second to A. The footer is removed first because it has the higher index, which
            // keeps h valid, and the scan resumes where the header stood.
            int h = i - 1;
            while (h >= 0 && !qobject_cast<TvdxGroupHeader *>(list[h]))
                --h;
            if (h >= 0) {
                list[h]->Footer = list[i];
                list.removeAt(i);
                list.removeAt(h);
                i = h;
                continue;
            }
        }
        ++i;
    }
    for (int i = 0; i < list.size();) {
        // A group header may lack a footer, so it leaves without an error, while a footer without
        // a header is reported. With the group bands gone, a header or footer separated from its
        // data band by them becomes its direct neighbour, which the next pass relies on.
        if (qobject_cast<TvdxGroupHeader *>(list[i])) {
            list.removeAt(i);
        } else if (qobject_cast<TvdxGroupFooter *>(list[i])) {
            addError(QStringLiteral("enUnconnGFooter"), QStringLiteral("No group header for"), list[i]->Name());
            list.removeAt(i);
        } else {
            ++i;
        }
    }

    // Header and footer pass.
    for (int i = 0; i < list.size(); ++i) {
        TvdxBand *d = list[i];
        if (!qobject_cast<TvdxDataBand *>(d))
            continue;
        // Only direct neighbours are linked. The footer goes first because removing it leaves i
        // unchanged; removing the header moves the data band down one place, hence the decrement.
        if (i + 1 < list.size() && qobject_cast<TvdxFooter *>(list[i + 1])) {
            d->Footer = list[i + 1];
            list.removeAt(i + 1);
        }
        if (i > 0 && qobject_cast<TvdxHeader *>(list[i - 1])) {
            d->Header = list[i - 1];
            list.removeAt(i - 1);
            --i;
        }
    }
    for (int i = 0; i < list.size();) {
        if (qobject_cast<TvdxHeader *>(list[i]) || qobject_cast<TvdxFooter *>(list[i])) {
            addError(QStringLiteral("enUnconnHeader"), QStringLiteral("Unconnected header/footer"), list[i]->Name());
            list.removeAt(i);
        } else {
            ++i;
        }
    }

    // Master-detail pass.
    std::function<void(TvdxBand *, int)> details = [&](TvdxBand *parent, int from) {
        // Takes the bands one level below the parent until a band of the parent's level or higher
        // up appears. For a parent numbered n followed by n+1, n+2, n+1, the recursion hangs n+2
        // under the first n+1 and returns at the second, which joins the parent. A band without a
        // data set is removed but not linked, so its details drop out with it. A band that skips a
        // level stays in the list.
        int i = from;
        while (i < list.size()) {
            TvdxBand *b = list[i];
            const int n = b->BandNumber(), pn = parent->BandNumber();
            if (n <= pn)
                return;
            if (n == pn + 1) {
                auto *db = qobject_cast<TvdxDataBand *>(b);
                if (db && db->DataSet())
                    parent->SubBands().append(b);
                list.removeAt(i);
                if (!qobject_cast<TvdxDataBand6 *>(b))
                    details(b, i);
                continue;
            }
            ++i;
        }
    };
    for (int i = 0; i < list.size();) {
        auto *m = qobject_cast<TvdxMasterData *>(list[i]);
        if (!m) {
            ++i;
            continue;
        }
        // After the removal, index i already points at the band that followed the master, so
        // details starts there and the loop does not advance.
        list.removeAt(i);
        if (m->DataSet())
            (vertical ? page->VSubBands() : page->SubBands()).append(m);
        details(m, i);
    }
    // What remains found no place in the tree, for instance a detail above the first master or one
    // that skips a level.
    for (TvdxBand *b : list)
        addError(QStringLiteral("enBandPos"), QStringLiteral("Incorrect band position:"), b->Name());
}

// ---------------------------------------------------------------------------
bool TvdxEngine::runDialogs()
{
    // A script handler replaces the built-in dialog sequence. It receives true and can set false
    // to cancel the run.
    if (!FReport->OnRunDialogs().trimmed().isEmpty()) {
        Variant param(true);
        callEvent(FReport->OnRunDialogs(), FReport, &param);
        return param.toBool();
    }
    for (int i = 0; i < FReport->PagesCount(); ++i) {
        auto *dp = qobject_cast<TvdxDialogPage *>(FReport->Pages(i));
        if (!dp || !dp->Visible())
            continue;
        if (dp->Objects().Count() == 0)
            continue;
        int result = 0;
        if (OnRunDialog) {
            OnRunDialog(this);
            result = dp->ModalResult();
        } else {
            result = dp->ShowModal();
        }
        // Cancel ends Run with false before any page is printed, while other results lead on to
        // the next dialog. Visible is read when a dialog's turn comes, so an earlier one can still
        // show or hide a later one.
        if (result == TvdxDialogPage::mrCancel)
            return false;
    }
    return true;
}

void TvdxEngine::runReportPages(TvdxPage *aPage)
{
    m_firstReportPage = true;
    // With a report data set the whole sequence of pages repeats for each row: 3 rows and 2
    // printable pages give 6 page runs. Without one the sequence runs once and no row is counted.
    if (TvdxDataSet *ds = FReport->DataSet()) {
        noteDataSet(ds);
        ds->First();
        while (!ds->Eof() && !FReport->Terminated()) {
            ++m_dataRows;
            runReportPagesOnce(aPage);
            ds->Next();
        }
    } else {
        runReportPagesOnce(aPage);
    }
}

void TvdxEngine::runReportPagesOnce(TvdxPage *aPage)
{
    // A page passed in directly runs whether or not it is visible, since the caller chose it.
    if (auto *rp = qobject_cast<TvdxReportPage *>(aPage)) {
        m_page = rp;
        runPage(rp);
        m_firstReportPage = false;
        return;
    }
    for (int i = 0; i < FReport->PagesCount(); ++i) {
        auto *rp = qobject_cast<TvdxReportPage *>(FReport->Pages(i));
        if (!rp)
            continue;
        m_page = rp;
        if (!rp->IsSubReport() && rp->Visible())
            runPage(rp);
        if (FReport->Terminated())
            break;
        m_firstReportPage = false;
    }
}

void TvdxEngine::runPage(TvdxReportPage *page)
{
    // A subreport page prints its bands into the page already in progress, so it starts no page,
    // fires no page events and leaves m_ownPage alone.
    if (page->IsSubReport()) {
        runDataBands(page);
        return;
    }
    m_isFirstBand = true;
    m_ownPage = page;
    callEvent(page->OnBeforePrint(), page);
    if (TvdxDataSet *ds = page->DataSet()) {
        noteDataSet(ds);
        ds->First();
        while (!ds->Eof() && !FReport->Terminated()) {
            ++m_dataRows;
            pageBody();
            ds->Next();
        }
    } else {
        // Without a data set the page is repeated PageCount times, and a stop is noticed between
        // two repeats.
        for (int i = 0; i < page->PageCount() && !FReport->Terminated(); ++i)
            pageBody();
    }
    callEvent(page->OnAfterPrint(), page);
}

void TvdxEngine::pageBody()
{
    // An empty page prints when both its own option and the engine option allow it; otherwise it
    // needs data.
    if (!(m_page->PrintIfEmpty() && FReport->EngineOptions()->PrintIfEmpty()) && !hasDataToPrint(m_page, false))
        return;
    startReportPage();

    // Objects placed on the page outside bands print through a band made for
    // them; they stay the page's children (the band only lists them).
    {
        // ShowBand may move CurY. It is put back below so that the data bands start at the same
        // height as the loose objects and not under them.
        const long double savedY = CurY;
        std::unique_ptr<TvdxNullBand> nullBand(new TvdxNullBand(nullptr));
        struct Release {
            TvdxNullBand *band;
            // Declared after nullBand, so it is destroyed first: the band goes away with an empty
            // list and has no hold on objects that belong to the page.
            ~Release()
            {
                while (band->Objects().Count() > 0)
                    band->Objects().Delete(band->Objects().Count() - 1);
            }
        } release{nullBand.get()};
        // The size is set before AlignChildren, which needs the page area to align the objects to.
        nullBand->SetWidth(PageWidth);
        nullBand->SetHeight(GetPageHeight());
        for (TvdxComponent *c : m_page->Objects().List())
            if (!qobject_cast<TvdxBand *>(c))
                nullBand->Objects().Add(c);
        if (nullBand->Objects().Count() > 0) {
            nullBand->AlignChildren(false, {});
            ShowBand(nullBand.get());
        }
        CurY = savedY;
    }

    if (!m_page->OnManualBuild().trimmed().isEmpty())
        callEvent(m_page->OnManualBuild(), m_page);
    else
        runDataBands(m_page);

    m_isLastPage = true;
    if (m_page->EndlessHeight() || m_page->EndlessWidth())
        if (IvdxEnginePages *x = pagesExtras()) {
            const long double w = m_page->EndlessWidth()
                                      ? m_page->LeftMargin() * vdxMMToPixels + PageWidth
                                            + m_page->RightMargin() * vdxMMToPixels
                                      : m_page->PaperWidth() * vdxMMToPixels;
            long double h;
            if (m_page->EndlessHeight()) {
                // The endless page shrinks or grows to what was used: with CurY at 900 and footers
                // of 50 it becomes 950 high, and the margins are added for the sheet. This happens
                // before EndPage, so the page has its final height when it is closed.
                FPageHeight = FooterHeight() + CurY;
                h = FPageHeight + m_page->TopMargin() * vdxMMToPixels + m_page->BottomMargin() * vdxMMToPixels;
            } else {
                h = m_page->PaperHeight() * vdxMMToPixels;
            }
            x->UpdatePageDimensions(m_page, w, h);
        }
    EndPage();
    m_isLastPage = false;
    // Fills the texts that wait for the end of the report page. With a null band no band totals
    // are reset.
    finishBandAggregates(nullptr, TvdxObjectProcessing::paReportPageFinished);
}

// ---------------------------------------------------------------------------
void vdxRegisterEngine()
{
    // Each call of this factory makes a new engine bound to the given report. The assignment goes
    // through the reference that vdxEngineClass returns, so the last factory assigned is the one
    // in force.
    vdxEngineClass() = [](TvdxReport *report) -> TvdxCustomEngine * { return new TvdxEngine(report); };
    // Scripts name the class of the report's Engine; templates never make one.
    TvdClassRegistry::Instance().Register(
        &TvdxEngine::staticMetaObject, [](TvdComponent *) -> TvdPersistent * { return nullptr; }, false);
}

namespace {
// The engine library installs its engine when it is linked in.
const bool engineRegistered = (vdxRegisterEngine(), true);
} // namespace
