// Band output of the engine: one band and its child chain, the data-band
// tree with filters, master-detail levels, headers and footers, groups and
// drill-down, multi-column rows, child padding rows, header reprint,
// keep-together blocks and sub-reports at their place.
#include "engine/vdxEngine.h"

#include "engine/vdxAggregate.h"
#include "core/vdVariant.h"
#include "core/vdxCrossCast.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "platform/Rounding.h"

#include <algorithm>
#include <utility>


// The report components placed directly in a container.
const QList<TvdxReportComponent *> &TvdxEngine::childViews(TvdxComponent *c)
{
    // Only one container is remembered, so the returned reference is refilled by the next call for
    // another container. A caller that runs events or data code while walking the views must hold
    // its own QList copy.
    const QList<TvdxComponent *> &objects = c->Objects().List();
    // A list still shared with the one kept compares equal at once.
    if (m_childViews.container == c && m_childViews.objects == objects)
        return m_childViews.views;
    m_childViews.container = c;
    // Keeping a shared copy of the object list makes a later change visible: the container's list
    // then detaches from this one, the comparison above fails and the views are collected again.
    m_childViews.objects = objects;
    m_childViews.views.clear();
    m_childViews.views.reserve(objects.size());
    for (TvdxComponent *child : objects)
        if (auto *rc = vdxCrossCast<TvdxReportComponent>(child))
            m_childViews.views.append(rc);
    return m_childViews.views;
}

// ---------------------------------------------------------------------------
// Filling and restoring objects: the container keeps its bounds, every object
// takes its data for the output and goes back to the template afterwards.
void TvdxEngine::Stretch(TvdxReportComponent *container, bool skipGetData)
{
    // Expects the container in its template state and must be paired with UnStretch, even when the
    // container turns out invisible, because the children have had BeforePrint by then.
    if (!container)
        return;
    auto *band = vdxCrossCast<TvdxBand>(container);
    if (band)
        m_curBand = band;
    PrepareShiftTree(container);
    FReport->SetCurObject(container->Name());
    // The band registered as m_vMasterBand does not get its own BeforePrint and event here; its
    // children are still processed below.
    if (band && band != m_vMasterBand) {
        band->BeforePrint();
        DoBeforePrint(band);
    }
    bool stretched = false, onParent = false;
    // A copy (shared until changed): a child's data may stretch another container.
    const QList<TvdxReportComponent *> children = childViews(container);
    for (TvdxReportComponent *child : children) {
        if (auto *sub = vdxCrossCast<TvdxSubreport>(child); sub && sub->PrintOnParent())
            onParent = true;
        // With skipGetData, and for vertical copies, the objects keep the content they already
        // have and are only measured.
        if (!skipGetData && !isVerticalCopy(container, child)) {
            FReport->SetCurObject(child->Name());
            child->BeforePrint();
            if (container->Visible()) {
                // A handler may output other bands and so change m_curBand; it is put back before
                // the child reads its data.
                TvdxBand *saved = m_curBand;
                DoBeforePrint(child);
                m_curBand = saved;
                auto *view = vdxCrossCast<TvdxView>(child);
                // A view with another ProcessAt gets no data here, since its value belongs to a
                // later moment such as the end of a group or of the data.
                if (child->Visible()
                    && (!view || view->processingRead()->ProcessAt() == TvdxObjectProcessing::paDefault)) {
                    child->GetData();
                    callEvent(child->OnAfterData(), child);
                }
            }
        }
        // The |= form calls measureChild for each child; a short-circuiting || would stop
        // measuring after the first one that stretched.
        stretched |= measureChild(container, child);
    }
    if (!container->Visible())
        return;
    // The bottom is fixed before OnAfterCalcHeight runs, so a height set by that handler does not
    // change the value given to stretchToBottom.
    const long double bottom = fitContainer(container, stretched, onParent);
    FReport->SetCurObject(container->Name());
    if (band)
        callEvent(band->OnAfterCalcHeight(), band);
    stretchToBottom(container, bottom);
}

void TvdxEngine::UnStretch(TvdxReportComponent *container)
{
    // Undoes Stretch in two passes: first the after-print events, while all objects still hold
    // their printed content, then AfterPrint on each child and last on the container itself.
    if (!container)
        return;
    // Shared with the list kept: copied only to leave out vertical copies.
    QList<TvdxReportComponent *> children = childViews(container);
    const auto copy = [&](TvdxReportComponent *c) { return isVerticalCopy(container, c); };
    if (std::any_of(children.cbegin(), children.cend(), copy))
        children.removeIf(copy);
    if (container->Visible()) {
        // An object without a handler to run is named only when a later one
        // would see it: the last one's name is what the objects after see.
        TvdxReportComponent *unnamed = nullptr;
        for (TvdxReportComponent *child : std::as_const(children)) {
            if (!FReport->OnAfterPrint && child->OnAfterPrint().isEmpty()) {
                unnamed = child;
                continue;
            }
            unnamed = nullptr;
            FReport->SetCurObject(child->Name());
            DoAfterPrint(child);
        }
        if (unnamed)
            FReport->SetCurObject(unnamed->Name());
    }
    {
        // Unlocks in the destructor, so an exception from a handler or from AfterPrint cannot
        // leave the container's anchors locked.
        struct Anchors {
            TvdxReportComponent *c;
            ~Anchors() { c->UnlockAnchorsUpdate(); }
        } anchors{container};
        container->LockAnchorsUpdate();
        for (TvdxReportComponent *child : std::as_const(children))
            child->AfterPrint();
        FReport->SetCurObject(container->Name());
        DoAfterPrint(container);
        if (auto *band = vdxCrossCast<TvdxBand>(container)) {
            band->AfterPrint();
            if (FinalPass)
                band->DisposeFillMemo();
        }
    }
    // Vertical copies and added objects go last, after the events of the container have run and no
    // child is being walked any more.
    freeVerticalCopies(container);
    freeAddedObjects(container);
}

void TvdxEngine::BreakAllKeep()
{
    // Drops the running keep whichever band started it, whereas endKeep acts only for the band
    // that owns the keep.
    TvdxCustomEngine::BreakAllKeep();
    m_keepCurY = 0;
    m_keeping = false;
    m_keepBand = nullptr;
    m_aggregates->EndKeep();
    m_keepHeader = false;
}

// ---------------------------------------------------------------------------
TvdxBand *TvdxEngine::ShowBand(TvdxBand *band)
{
    if (!band)
        return nullptr;
    // Stays null unless the band's child has to fill up rows. Then the band itself is returned,
    // and runDataBands hands it to padChildRows once the last row is out.
    TvdxBand *result = nullptr;
    if (band->KeepChild())
        startKeep(band, 0);
    outputBand(band);
    if (TvdxChild *child = band->Child()) {
        if (child->ToNRowsMode() == TvdxChild::rmTillPageEnds || child->ToNRows() > 0) {
            result = band;
        } else if (band->Visible() || band->PrintChildIfInvisible()) {
            // The column moves on only after ShowBand returns, so CurColumn is still that of this
            // row. In a multi-column band the child is therefore shown beside the first column
            // only.
            auto *db = vdxCrossCast<TvdxDataBand>(band);
            if (!db || db->CurColumn() <= 1)
                ShowBand(child);
        }
    }
    if (band->KeepChild())
        endKeep(band);
    // The row is added to the aggregates after it and its child chain are out. A page break raised
    // while placing the row comes earlier, so the row is not yet counted at that point.
    if (vdxCrossCast<TvdxDataBand>(band))
        m_aggregates->AddValue(band, 0);
    return result;
}

void TvdxEngine::ShowBand(const QMetaObject *bandClass)
{
    if (m_page && bandClass)
        ShowBand(pageBand(bandClass));
}

void TvdxEngine::outputBand(TvdxBand *band)
{
    ++m_steps;
    if (!m_showing.isEmpty())
        countSubreportWork();
    if (band->Vertical()) {
        showVerticalBand(band);
        return;
    }
    // A band crossing vertical bands makes its cells first.
    const bool vMaster = band->HasVBands && !m_outputTo && !vdxCrossCast<TvdxPageHeader>(band);
    QList<int> vPages;
    TvdxBand *vBand = nullptr;
    long double vSavedX = CurX;
    if (vMaster)
        startVerticalMaster(band, vPages, vBand, vSavedX);
    auto *db = vdxCrossCast<TvdxDataBand>(band);
    const bool multi = db && db->Columns() > 1;
    const bool isData = db != nullptr;
    auto *gh = vdxCrossCast<TvdxGroupHeader>(band);

    // Data bands and group headers skip the break at LineN 1, so the first row stays where its
    // headers are and the second one opens a page. Other bands break each time. No page is opened
    // while one is being started or while output goes to m_outputTo.
    if (!m_callFromAddPage && band->Visible() && band->StartNewPage() && !m_outputTo
        && ((!isData && !gh) || band->LineN != 1)) {
        m_startNewPageBand = band;
        if (gh && gh->ResetPageNumbers())
            FPreviewPages->ResetLogicalPageNumber();
        NewPage();
        m_startNewPageBand = nullptr;
    }

    m_curBand = band;
    Stretch(band, false);
    // The printed height is kept apart because UnStretch returns the band to its template;
    // showSubreports and addBandOutline need it afterwards to find the band's top.
    band->StretchedHeight = band->Height();
    bool split = false;
    {
        // Restores the band on each way out of this block, including the early return below and an
        // exception. It also means that the band is back in its template state before the
        // aggregates are finished and the sub-reports run.
        struct Restore {
            TvdxEngine *e;
            TvdxBand *b;
            ~Restore() { e->UnStretch(b); }
        } restore{this, band};

        // The tolerance absorbs rounding: a band 40 high with 39.99995 free counts as fitting.
        // Multi-column bands are left out because advanceBandColumn moves their row as a whole.
        if (band->Visible() && !multi && !vdxCrossCast<TvdxOverlay>(band) && !vdxCrossCast<TvdxNullBand>(band)
            && band->Height() - FreeSpace() > 1e-4L) {
            auto *child = vdxCrossCast<TvdxChild>(band);
            // A child that fills the page has reached its end: nothing is output, and the flag
            // stops the loop in padChildRows.
            if (child && child->ToNRowsMode() == TvdxChild::rmTillPageEnds) {
                m_breakShowBandTree = true;
                return;
            }
            // Bands of a page start never break the page they start: a page
            // header taller than the page would otherwise open pages for ever.
            if (!m_outputTo && !m_callFromAddPage) {
                if (splitWanted(band)) {
                    // A band not marked AllowSplit first moves to a fresh column and is handed to
                    // SplitBand there. For the first row (LineThrough 1) this move is skipped.
                    if (!band->AllowSplit() && band->LineThrough > 1 && !band->StartNewPage()) {
                        m_curBand = band;
                        NewColumn();
                    }
                    if (m_keeping)
                        endKeep(band);
                    SplitBand(band);
                    split = true;
                } else {
                    if (!m_keeping)
                        restretchAfterSuppress(band);
                    if (!(child && m_callFromPHeader))
                        NewColumn();
                }
            }
        }

        if (!split && !vdxCrossCast<TvdxNullBand>(band)) {
            // A multi-column band already has its column's offset in Left, so CurX is added: Left
            // 200 and CurX 10 give 210. Other bands take CurX as it is.
            if (multi)
                band->SetLeft(band->Left() + CurX);
            else
                band->SetLeft(CurX);
            band->SetTop(CurY);
        }
        if (split) {
            // SplitBand placed the parts and moved CurY.
        } else if (m_outputTo) {
            // The target container gets a copy of its own, since the band is reused for the next
            // row and is about to go back to its template.
            auto *copy = new TvdxBand(m_outputTo);
            copy->AssignAllWithOriginals(band, true);
            copy->SetName(band->Name());
            if (FinalPass)
                copy->CreateFillMemo();
        } else {
            if (FinalPass)
                band->CreateFillMemo();
            auto *summary = vdxCrossCast<TvdxReportSummary>(band);
            if (summary && summary->PrintAtBottom()) {
                // Moves down so that the summary ends where the free space ends: CurY 300 with 500
                // free and a height of 80 gives 720, and the summary then finishes at 800.
                CurY = CurY + FreeSpace() - band->StretchedHeight;
                band->SetTop(CurY);
            }
            if (vMaster)
                outputVerticalPages(vPages, vBand, vSavedX);
            else if (band->Visible() && !(m_callFromAddPage && FPreviewPages->BandExists(band)))
                FPreviewPages->AddObject(band);
        }
        // Must stay inside the block: Height is still the stretched one here, until the guard
        // restores the band. SplitBand has already moved CurY for its parts.
        if (band->Visible() && !split)
            CurY += band->Height();
    }
    finishBandAggregates(band, TvdxObjectProcessing::paDefault);
    if (band->Visible())
        showSubreports(band);
}

void TvdxEngine::resetSuppressRepeated(TvdxBand *band)
{
    // Repeats are tracked in two places, by band name in the post-processor and in each memo, and
    // both must forget the last value together.
    if (TvdxPostProcessor *pp = FPreviewPages->PostProcessor())
        pp->ResetDuplicates(band->Name());
    for (TvdxComponent *c : band->Objects().List())
        if (auto *memo = vdxCrossCast<TvdxCustomMemoView>(c))
            memo->ResetSuppress();
}

// A value suppressed as a repeat at the bottom of a page prints again at the
// top of the next one: the band is filled once more before it moves.
void TvdxEngine::restretchAfterSuppress(TvdxBand *band)
{
    bool reset = false;
    for (TvdxComponent *c : band->Objects().List())
        if (auto *memo = vdxCrossCast<TvdxCustomMemoView>(c); memo && memo->SuppressRepeated()) {
            memo->ResetSuppress();
            reset = true;
        }
    // Without a suppressing memo the first filling is still right. A band crossed by vertical
    // bands is left alone too, as its cells were already made before this point.
    if (!reset || band->HasVBands)
        return;
    // Stretch starts from the template state, so the first filling is undone before the second,
    // and the line variables are set to this band's row again.
    UnStretch(band);
    CurLine = band->LineN;
    CurLineThrough = band->LineThrough;
    // Holds SecondScriptCall true during the second filling only, and clears it even when a
    // handler throws.
    struct Second {
        bool &flag;
        explicit Second(bool &f) : flag(f) { flag = true; }
        ~Second() { flag = false; }
    } second{SecondScriptCall};
    Stretch(band, false);
}

// ---------------------------------------------------------------------------
bool TvdxEngine::conditionTrue(const QString &expr)
{
    const Variant v = Evaluate(expr);
    return v.toBool();
}

// Looks ahead whether a row is worth printing. A band without sub-bands counts as having data; one
// with sub-bands needs a detail record that itself has something to print. A master whose only
// detail is empty is thus left out, unless PrintIfDetailEmpty sets force. The search moves the
// detail datasets, which runDataBands later rewinds with First().
bool TvdxEngine::hasDataToPrint(TvdxComponent *component, bool force)
{
    if (force)
        return true;
    // Copies shared with the band's list: walked read-only, never detached.
    QList<TvdxBand *> list;
    bool result;
    if (auto *rp = vdxCrossCast<TvdxReportPage>(component)) {
        list = rp->SubBands();
        result = false;
    } else {
        auto *b = static_cast<TvdxBand *>(component);
        list = b->SubBands();
        result = list.isEmpty();
    }
    for (TvdxBand *band : std::as_const(list)) {
        auto *db = vdxCrossCast<TvdxDataBand>(band);
        if (!db || !db->DataSet())
            continue;
        // The handler runs before First(), so whatever it sets up for the detail is in place when
        // the dataset is read.
        callEvent(db->OnMasterDetail(), db);
        db->DataSet()->First();
        while (!db->DataSet()->Eof()) {
            if (hasDataToPrint(db, db->PrintIfDetailEmpty()))
                return true;
            db->DataSet()->Next();
        }
    }
    return result;
}

void TvdxEngine::runDataBands(TvdxComponent *component)
{
    processMessages();
    if (FReport->Terminated())
        return;
    long double rowStartY = CurY;
    QList<TvdxBand *> list;
    if (auto *rp = vdxCrossCast<TvdxReportPage>(component))
        list = rp->SubBands();
    else
        list = static_cast<TvdxBand *>(component)->SubBands();
    TvdxPostProcessor *pp = FPreviewPages->PostProcessor();

    for (TvdxBand *band : std::as_const(list)) {
        auto *b = vdxCrossCast<TvdxDataBand>(band);
        if (!b || !b->DataSet())
            continue;
        TvdxDataSet *ds = b->DataSet();
        noteDataSet(ds);
        auto *group = vdxCrossCast<TvdxGroupHeader>(b->Group);
        ds->First();
        // LineThrough runs on over all groups, while checkGroups sets LineN back to 1. Groups of
        // three and two rows give LineN 1, 2, 3, 1, 2 and LineThrough 1 to 5.
        b->LineN = 1;
        b->LineThrough = 1;
        b->SetCurColumn(1);
        bool firstRow = true, headerKept = false;
        resetSuppressRepeated(b);
        int rowPos = 0, colStartPos = 0, footerPos = 0;
        long double colStartY = 0;
        TvdxBand *padding = nullptr;
        if (pp)
            pp->EnterData();

        for (;;) {
            if (ds->Eof())
                break;
            // With KeepFooter the keep opened for the header outlives the first row and ends here
            // only if another record follows. A single row therefore stays together with both its
            // header and its footer.
            if (headerKept && b->KeepHeader() && b->Header) {
                endKeep(b);
                headerKept = false;
            }
            // A record refused by the filter, or without details to print, advances neither LineN
            // nor LineThrough, so row numbers have no gaps.
            const bool ok = b->Filter().trimmed().isEmpty() || conditionTrue(b->Filter());
            if (ok && hasDataToPrint(b, b->PrintIfDetailEmpty())) {
                ++m_dataRows;
                if (firstRow && b->KeepHeader() && b->Header) {
                    // startKeep refuses to work for the first band. Once a title has been printed
                    // there is something above the header, so the flag is cleared and the header
                    // can be kept.
                    if (m_isFirstBand)
                        m_isFirstBand = !m_titlePrinted;
                    m_keepHeader = !m_isFirstBand;
                    // Marks the place before the header, so that advanceBandColumn can carry the
                    // header along when the first row of columns has to move.
                    if (b->Columns() > 1 && b->CurColumn() == 1) {
                        colStartPos = FPreviewPages->GetCurPosition();
                        colStartY = CurY;
                    }
                    startKeep(b, 0);
                    headerKept = true;
                }
                if (firstRow) {
                    addReprintHeader(b->Header);
                    ShowBand(b->Header);
                    // Without groups, KeepTogether holds one row with its details and ends before
                    // ds->Next(). With groups, the keep opened at the first row lasts until the
                    // group footers are out. A running header keep takes the place of either.
                    if (b->KeepTogether() && !headerKept)
                        startKeep(b, 0);
                } else if (!group && b->KeepTogether() && !headerKept) {
                    startKeep(b, 0);
                }
                if (group) {
                    if (firstRow)
                        startGroups(b, group, true, 0);
                    else
                        checkGroups(b, group, rowStartY, rowPos);
                }
                // Taken before each row, so after the loop it marks the last one: a keep started
                // from it moves that row together with the footer.
                if (b->KeepFooter())
                    footerPos = FPreviewPages->GetCurPosition();
                // Marked at the first column only, after any group headers, so that cutting from
                // here takes the whole row of columns and nothing above it.
                if (b->Columns() > 1 && b->CurColumn() == 1)
                    rowPos = FPreviewPages->GetCurPosition();
                rowStartY = CurY;
                CurLine = b->LineN;
                CurLineThrough = b->LineThrough;
                padding = ShowBand(b);
                m_keepHeader = false;
                notifyObjects(b);
                if (firstRow && (!b->KeepFooter() || !b->Footer) && b->KeepHeader() && b->Header) {
                    endKeep(b);
                    headerKept = false;
                }
                firstRow = false;
                // The path of enclosing rows, from which applyDrillDown builds names for groups in
                // the detail bands. It takes LineThrough before the increment and must be popped
                // after the nested run.
                m_hBandNamesTree.append({b->Name(), b->LineThrough});
                ++b->LineN;
                ++b->LineThrough;
                // Comes before the details, which start at the CurY it leaves: below the deepest
                // column after the last one, otherwise back at the top of the row.
                advanceBandColumn(b, rowPos, colStartPos, rowStartY, colStartY);
                addBandOutline(b);
                runDataBands(b);
                m_hBandNamesTree.removeLast();
                leaveBandOutline(b);
                m_isFirstBand = false;
                if (b->FooterAfterEach()) {
                    if (b->KeepFooter()) {
                        startKeep(b, footerPos);
                        m_keepFooter = true;
                        ShowBand(b->Footer);
                        endKeep(b);
                        m_keepFooter = false;
                    } else {
                        ShowBand(b->Footer);
                    }
                }
            }
            if (!group && b->KeepTogether() && !headerKept)
                endKeep(b);
            ds->Next();
            // LineN already numbers the next row: with RowCount 3 the loop ends when LineN reaches
            // 4. A RowCount of 0 sets no limit.
            if ((b->RowCount() != 0 && b->RowCount() < b->LineN) || FReport->Terminated())
                break;
        }

        // Closes an unfinished row by treating it as full. After two rows in three columns CurY is
        // back at the top of the row; this step takes it below the deepest column.
        b->SetCurColumn(b->Columns());
        advanceBandColumn(b, rowPos, colStartPos, rowStartY, colStartY);
        if (!b->Visible() && b->Columns() > 1 && CurY < b->MaxY)
            CurY = b->MaxY;

        Padding pad;
        pad.parent = padding;
        pad.pages0 = FPreviewPages->Count();
        // Rows that fill up belong between the last row and the footers. In a container they are
        // output at once. On a page the footers come first, and the positions noted here let
        // padChildRows cut them out and paste them lower. Until then the aggregates must not be
        // reset.
        if (padding) {
            if (m_outputTo) {
                padChildRows(pad, false);
            } else {
                pad.padPos = FPreviewPages->GetCurPosition();
                if (TvdxCustomOutline *o = FPreviewPages->Outline())
                    pad.padOutline = o->GetCurPosition();
                pad.padAnchor = FPreviewPages->GetAnchorCurPosition();
                m_lockResetAggregates = true;
            }
        }
        // When firstRow is still set no row was printed, so neither group footers nor the band's
        // footer appear.
        if (!firstRow) {
            if (group)
                endGroups(group, 0, b);
            // While a block is kept, the header leaves the reprint list before the footer is
            // shown, so a page break raised by the footer does not repeat it.
            if (m_keeping)
                removeReprintHeader(b->Header);
            if (!b->FooterAfterEach()) {
                if (b->KeepFooter() && !headerKept)
                    startKeep(b, footerPos);
                m_keepFooter = true;
                ShowBand(b->Footer);
                if (b->KeepFooter())
                    endKeep(b);
                m_keepFooter = false;
            }
            removeReprintHeader(b->Header);
            if (group && b->KeepTogether())
                endKeep(b);
        }
        if (padding && !m_outputTo)
            padChildRows(pad, true);
        m_lockResetAggregates = false;
        if (pp)
            pp->LeaveData();
        if (FReport->Terminated())
            return;
        m_isFirstBand = false;
    }
}

void TvdxEngine::padChildRows(const Padding &pad, bool cut)
{
    m_lockResetAggregates = false;
    TvdxBand *p = pad.parent;
    TvdxChild *c = p ? p->Child() : nullptr;
    // If the footers opened a new page, the count differs and no rows are added; only the
    // aggregates at the end are finished.
    if (c && FPreviewPages->Count() == pad.pages0) {
        if (cut)
            FPreviewPages->CutObjects(pad.padPos);
        // The height taken by what was output after the last row, plus the page footer. With CurY
        // 700, last row ending at 620 and a footer of 50 this is 130.
        m_prevFooterHeight = CurY - FPreviewPages->GetLastY(0) + FooterHeight();
        if (cut)
            CurY = FPreviewPages->GetLastY(0);
        m_breakShowBandTree = false;
        // LineN is already one past the last row. With seven rows and ToNRows 10, n starts at 8
        // and three rows are added; with rmAddToCount it starts at 1 and ten are added.
        int n = p->LineN;
        c->LineN = 1;
        if (c->ToNRowsMode() == TvdxChild::rmAddToCount)
            n = 1;
        // A row that never fits must not pad for ever.
        int guard = 0;
        while ((n <= c->ToNRows() || (!m_breakShowBandTree && c->ToNRowsMode() == TvdxChild::rmTillPageEnds))
               && guard++ < 100000 && !FReport->Terminated()) {
            // A child without height would fit again and again and never set the break flag, so
            // only the guard would end the loop.
            if (c->ToNRowsMode() == TvdxChild::rmTillPageEnds && c->Height() <= 0)
                break;
            CurLine = p->LineN;
            CurLineThrough = p->LineThrough;
            outputBand(c);
            ++n;
            ++p->LineN;
            ++p->LineThrough;
        }
        // The footers go back below the added rows, and the outline items and anchors noted before
        // them are shifted to the same place.
        if (cut) {
            FPreviewPages->PasteObjects(CurX, CurY);
            if (TvdxCustomOutline *o = FPreviewPages->Outline())
                o->ShiftItems(pad.padOutline, RoundInt(CurY));
            FPreviewPages->ShiftAnchors(pad.padAnchor, RoundInt(CurY));
            CurY = FPreviewPages->GetLastY(CurX);
        }
        m_prevFooterHeight = 0;
    }
    if (p)
        finishBandAggregates(p->Footer, TvdxObjectProcessing::paDataFinished);
}

void TvdxEngine::advanceBandColumn(TvdxDataBand *b, int rowPos, int &colStartPos, long double &rowStartY,
                                   long double colStartY)
{
    if (b->Columns() <= 1 || !b->Visible())
        return;
    // MaxY collects the deepest bottom among the columns of the row, because each column starts
    // again at rowStartY.
    b->MaxY = std::max(b->MaxY, CurY);
    if (b->CurColumn() < b->Columns()) {
        CurY = rowStartY;
    } else {
        // The finished row stays if anything is left below it: page height 1000, footer 50 and
        // MaxY 940 leave 10. Otherwise the complete row moves to the next column.
        if (GetPageHeight() - FooterHeight() - b->MaxY > 1e-4L || m_page->EndlessHeight() || m_outputTo) {
            CurY = b->MaxY;
        } else {
            // A kept block taller than the space between page header and footer would not fit on
            // the next page either, so the keep is given up and only the row moves.
            if (m_keeping && CurY - m_keepCurY > GetPageHeight() - FooterHeight() - HeaderHeight(false))
                endKeep(m_keepBand);
            if (m_keeping) {
                NewColumn();
            } else {
                int pos = rowPos;
                // In the first row the header is taken along if both fit on one page. It then
                // leaves the reprint list, otherwise NewColumn would print it again above the
                // pasted one.
                if (colStartPos > 0 && b->MaxY - colStartY < GetPageHeight() - FooterHeight()) {
                    pos = colStartPos;
                    rowStartY = colStartY;
                    if (b->KeepHeader()) {
                        m_headerList.RemoveItem(b->Group);
                        m_headerList.RemoveItem(b->Header);
                    }
                }
                // The row is cut before NewColumn and pasted at the new position. CurY then moves
                // by the row's height: a new top of 100 with maxY 950 and rowStartY 900 gives 150.
                const long double maxY = b->MaxY;
                FPreviewPages->CutObjects(pos);
                NewColumn();
                FPreviewPages->PasteObjects(CurX, CurY);
                CurY = CurY + maxY - rowStartY;
            }
        }
        colStartPos = 0;
    }
    b->SetCurColumn(b->CurColumn() + 1);
}

// ---------------------------------------------------------------------------
void TvdxEngine::startGroups(TvdxDataBand *b, TvdxGroupHeader *g, bool first, int from)
{
    // Levels run from the outermost group inwards. Those before from are still open and keep their
    // numbers and headers.
    const QList<TvdxBand *> levels = g->SubBands();
    TvdxPostProcessor *pp = FPreviewPages->PostProcessor();
    for (int i = from; i < levels.size(); ++i) {
        TvdxBand *level = levels[i];
        if (first) {
            level->LineN = 1;
            level->LineThrough = 1;
            resetSuppressRepeated(level);
        } else {
            ++level->LineN;
            // The next level is set to 0 because the following pass of this loop increments it, so
            // inner groups number from 1 inside a new outer group.
            if (i + 1 < levels.size())
                levels[i + 1]->LineN = 0;
            ++level->LineThrough;
        }
    }
    b->SetCurColumn(1);
    // Must follow the numbering above, as the drill-down name contains LineThrough, and precede
    // the output below, as it decides which bands are visible.
    applyDrillDown(b, g);
    for (int i = from; i < levels.size(); ++i) {
        auto *h = vdxCrossCast<TvdxGroupHeader>(levels[i]);
        if (!h)
            continue;
        CurLine = h->LineN;
        CurLineThrough = h->LineThrough;
        FReport->SetCurObject(h->Name());
        // Remembered as the value that checkGroups compares with each following record.
        h->LastValue = Evaluate(h->Condition());
        if (h->KeepTogether())
            startKeep(h, 0);
        if (pp)
            pp->EnterGroup();
        ShowBand(h);
        addBandOutline(h);
        // The group header joins the reprint list after it was shown, so a page break caused by
        // its own output does not print it twice.
        addReprintHeader(h);
    }
}

void TvdxEngine::checkGroups(TvdxDataBand *b, TvdxGroupHeader *g, long double &rowStartY, int rowPos)
{
    applyDrillDown(b, g);
    const QList<TvdxBand *> levels = g->SubBands();
    int changed = -1;
    for (int i = 0; i < levels.size(); ++i) {
        auto *h = vdxCrossCast<TvdxGroupHeader>(levels[i]);
        if (!h)
            continue;
        FReport->SetCurObject(h->Name());
        const Variant v = Evaluate(h->Condition());
        bool same = false;
        try {
            // Values of different types are compared as text, so a number 5 and a string "5" stay
            // in one group. A comparison that throws counts as a change.
            same = v.varType() == h->LastValue.varType() ? (v == h->LastValue)
                                                          : v.toString() == h->LastValue.toString();
        } catch (const Exception &) {
            same = false;
        }
        if (!same) {
            // The outermost changed level decides: it and all levels inside it are closed and
            // opened again, even if their own values are equal.
            changed = i;
            break;
        }
    }
    if (changed < 0)
        return;
    b->SetCurColumn(b->Columns());
    bool priorOk = true;
    try {
        // Steps back so that the group footers are evaluated on the last record of the group they
        // close. Next() is called only if this worked; otherwise a record would be skipped.
        b->DataSet()->Prior();
    } catch (const Exception &) {
        priorOk = false;
    }
    int colStart = 0;
    advanceBandColumn(b, rowPos, colStart, rowStartY, 0);
    endGroups(g, changed, b);
    if (priorOk)
        b->DataSet()->Next();
    startGroups(b, g, false, changed);
    b->LineN = 1;
    resetSuppressRepeated(b);
}

void TvdxEngine::endGroups(TvdxGroupHeader *g, int from, TvdxDataBand *b)
{
    const QList<TvdxBand *> levels = g->SubBands();
    // Footers close from the innermost level outwards, the reverse of the order in which
    // startGroups opened them.
    for (int i = int(levels.size()) - 1; i >= from; --i) {
        TvdxBand *level = levels[i];
        if (auto *f = vdxCrossCast<TvdxGroupFooter>(level->Footer)) {
            // LineN was incremented after the row, so a group of one record has LineN 2 here. The
            // hidden footer still has its aggregates finished.
            if (f->HideIfSingleDataRecord() && b->LineN <= 2)
                finishBandAggregates(f, TvdxObjectProcessing::paGroupFinished);
            else
                ShowBand(f);
        }
        leaveBandOutline(level);
        removeReprintHeader(level);
        if (auto *h = vdxCrossCast<TvdxGroupHeader>(level); h && h->KeepTogether())
            endKeep(level);
    }
}

void TvdxEngine::applyDrillDown(TvdxDataBand *b, TvdxGroupHeader *g)
{
    const QList<TvdxBand *> levels = g->SubBands();
    for (int i = 0; i < levels.size(); ++i) {
        auto *p = vdxCrossCast<TvdxGroupHeader>(levels[i]);
        if (!p || !p->DrillDown())
            continue;
        QString name;
        // Names one group instance by its path: the third group of Group1 under the second row of
        // Master1 becomes "Master1.2.Group1.3".
        for (const auto &[bandName, line] : m_hBandNamesTree)
            name += bandName + QLatin1Char('.') + QString::number(line) + QLatin1Char('.');
        name += p->Name() + QLatin1Char('.') + QString::number(p->LineThrough);
        p->SetDrillName(name);
        // The state holds the groups that differ from their default: a listed group is open if it
        // starts closed, and closed if ExpandDrillDown has it start open.
        const bool expanded = FReport->DrillState().contains(name) != p->ExpandDrillDown();
        if (p->Child() && !g->ShowChildIfDrillDown())
            p->Child()->SetVisible(expanded);
        for (int j = i + 1; j < levels.size(); ++j) {
            levels[j]->SetVisible(expanded);
            if (levels[j]->Footer)
                levels[j]->Footer->SetVisible(expanded);
        }
        b->SetVisible(expanded);
        if (!p->ShowFooterIfDrillDown() && p->Footer)
            p->Footer->SetVisible(expanded);
        // A closed level hides everything inside it. Going on to an inner level that is open would
        // make its bands visible again.
        if (!expanded)
            return;
    }
}

// ---------------------------------------------------------------------------
void TvdxEngine::startKeep(TvdxBand *band, int position)
{
    // Only one keep runs at a time, so requests made inside it are ignored. The first band gets
    // none, except for a child band.
    if (m_keeping || (m_isFirstBand && !vdxCrossCast<TvdxChild>(band)))
        return;
    m_keepCurY = CurY;
    m_keeping = true;
    m_keepBand = band;
    // Position 0 means from here on; another value, such as footerPos, includes objects already on
    // the page.
    m_keepPosition = position ? position : FPreviewPages->GetCurPosition();
    m_keepOutline = FPreviewPages->Outline() ? FPreviewPages->Outline()->GetCurPosition() : nullptr;
    m_keepAnchor = FPreviewPages->GetAnchorCurPosition();
    m_aggregates->StartKeep();
}

void TvdxEngine::endKeep(TvdxBand *band)
{
    // Since nested requests are ignored in startKeep, their matching calls arrive here as well;
    // only the band that opened the keep may close it.
    if (band != m_keepBand)
        return;
    m_keepCurY = 0;
    m_keeping = false;
    m_keepBand = nullptr;
    m_aggregates->EndKeep();
    m_keepHeader = false;
}

void TvdxEngine::addReprintHeader(TvdxBand *band)
{
    if (!band)
        return;
    const bool reprint = (vdxCrossCast<TvdxHeader>(band) && static_cast<TvdxHeader *>(band)->ReprintOnNewPage())
                         || (vdxCrossCast<TvdxGroupHeader>(band)
                             && static_cast<TvdxGroupHeader *>(band)->ReprintOnNewPage());
    if (band->Vertical()) {
        if (reprint && !m_vHeaderList.contains(band))
            m_vHeaderList.append(band);
        return;
    }
    if (reprint)
        m_headerList.AddItem(band, m_pageCurX, m_keeping && !vdxCrossCast<TvdxHeader>(band));
}

void TvdxEngine::removeReprintHeader(TvdxBand *band)
{
    if (band && band->Vertical())
        m_vHeaderList.removeOne(band);
    else if (band)
        m_headerList.RemoveItem(band);
}

void TvdxEngine::addBandOutline(TvdxBand *band)
{
    if (band->OutlineText().isEmpty())
        return;
    FReport->SetCurObject(band->Name());
    // Called after the band is out, so its top lies one height above CurY: 500 with a stretched
    // height of 120 gives 380.
    const int top = band->Stretched() ? RoundInt(CurY - band->StretchedHeight) : RoundInt(CurY - band->Height());
    if (band->Visible())
        if (TvdxCustomOutline *o = FPreviewPages->Outline())
            o->AddItem(Evaluate(band->OutlineText()).toString(), top);
}

void TvdxEngine::leaveBandOutline(TvdxBand *band)
{
    if (!band->OutlineText().isEmpty())
        if (TvdxCustomOutline *o = FPreviewPages->Outline())
            o->LevelUp();
}

void TvdxEngine::notifyObjects(TvdxBand *band)
{
    // A copy shared until the list changes: walking it must not detach it.
    const QList<QObject *> list = NotifyList();
    for (QObject *o : list)
        if (auto *c = vdxCrossCast<TvdxComponent>(o))
            c->OnNotify(band);
}

void TvdxEngine::showSubreports(TvdxBand *band)
{
    QList<TvdxSubreport *> subs;
    for (TvdxComponent *c : band->Objects().List())
        if (auto *s = vdxCrossCast<TvdxSubreport>(c); s && s->Visible() && !s->PrintOnParent() && s->SubPage())
            subs.append(s);
    if (subs.isEmpty())
        return;
    // All sub-reports of the band start from the same page and column, and y0 is the band's
    // bottom. The values are saved because each run moves them.
    long double y0 = CurY;
    int page0 = FPreviewPages->CurPage;
    const int col0 = CurColumn;
    const long double x0 = CurX, px0 = m_pageCurX;
    int bestPage = page0, bestCol = col0;
    long double bestY = y0;
    TvdxReportPage *savedPage = m_page;
    for (TvdxSubreport *s : subs) {
        m_subSavePageN = -1;
        m_subSaveCurY = -1;
        long double a = 0;
        // If a keep moves the band to another page during the run, the saved position replaces the
        // start for the sub-reports after it. With y0 500 and m_keepCurY 440 the distance is 60,
        // so a saved CurY of 100 gives y0 160.
        if (m_keeping)
            a = y0 - m_keepCurY;
        FPreviewPages->CurPage = page0;
        m_pageCurX = px0 + s->Left();
        CurColumn = col0;
        CurX = x0 + s->Left();
        // Goes from the band's bottom back to its top and then down to the object: y0 500, height
        // 100 and Top 20 give 420.
        CurY = s->Top() + (y0 - band->StretchedHeight);
        runSubreport(s);
        if (m_subSavePageN != -1 && m_subSaveCurY >= 0) {
            y0 = a + m_subSaveCurY;
            page0 = m_subSavePageN;
        }
        const int p = FPreviewPages->CurPage;
        // Output continues after the sub-report that reached furthest, compared by page, then
        // column, then height, since a shorter one may have run last.
        if (p > bestPage || (p == bestPage && CurColumn > bestCol)
            || (p == bestPage && CurColumn == bestCol && CurY > bestY)) {
            bestPage = p;
            bestCol = CurColumn;
            bestY = CurY;
        }
    }
    // The sub-reports ran with their own page and offsets; the band's page and left edge come
    // back, and CurX is worked out anew for the column where output ended.
    m_page = savedPage;
    FPreviewPages->CurPage = bestPage;
    CurColumn = bestCol;
    CurX = px0 + (bestCol > 1 ? columnPosition(bestCol) : 0);
    CurY = bestY;
    m_pageCurX = px0;
}
