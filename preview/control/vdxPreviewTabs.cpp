/*
 * Keeps one item per tab and swaps the preview's state when another becomes current. AddTab only
 * appends an item; nothing is shown until SetCurrentTab copies the view into the old item and
 * applies the new item's report, page number, zoom and scroll place. DeleteTab detaches the report
 * and frees either it or its page set. FCalledFromPreview is set while reports are attached or
 * detached here.
 */
#include "preview/control/vdxPreviewTabs.h"

#include "preview/control/vdxPreview.h"
#include "preview/workspace/vdxPreviewWorkspace.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "report/vdxPreviewPagesList.h"

namespace {

// Sets a flag for the lifetime of the guard and restores its old value.
struct TabsFlagGuard {
    bool &flag;
    bool old;
    explicit TabsFlagGuard(bool &f) : flag(f), old(f) { flag = true; }
    // Puts back the earlier value, not false, so an inner guard leaves the flag set until the
    // outer one ends.
    ~TabsFlagGuard() { flag = old; }
};

} // namespace

TvdxPreviewTabs::TvdxPreviewTabs(TvdxPreview *preview) : FPreview(preview) {}

TvdxPreviewTabs::~TvdxPreviewTabs() = default;

TvdxPreviewTabItem *TvdxPreviewTabs::GetItems(int index) const
{
    // Out of range gives null, which covers an empty list and a FCurTab of -1.
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

TvdxPreviewTabItem *TvdxPreviewTabs::AddTab(TvdxReport *aReport, TvdxComponent *aDetailPage, const QString &tabName,
                                            bool aFreeObjects)
{
    auto item = std::make_unique<TvdxPreviewTabItem>();
    item->Name = tabName;
    if (FPreview->ZoomMode() != TvdxPreviewOptions::zmDefault)
        item->ZoomMode = FPreview->ZoomMode();
    else
        item->Zoom = FPreview->Zoom();
    item->Report = aReport;
    item->PreviewPages = aReport ? aReport->PreviewPages() : nullptr;
    item->PageNo = 1;
    item->FreeObjects = aFreeObjects;
    // A detail page of a report belongs to whoever owns the current tab's report.
    if (aDetailPage)
        if (TvdxPreviewTabItem *current = GetItems(FCurTab))
            item->FreeObjects = current->FreeObjects;
    item->DetailPage = aDetailPage;
    FItems.push_back(std::move(item));
    // The item lives on the heap, so the pointer stays valid when the vector grows, until the tab
    // is deleted.
    return FItems.back().get();
}

void TvdxPreviewTabs::DeleteTab(int index)
{
    TvdxPreviewTabItem *item = GetItems(index);
    if (!item)
        return;
    TabsFlagGuard guard(FPreview->FCalledFromPreview);
    if (TvdxReport *report = item->Report) {
        if (report->Preview() == FPreview)
            report->SetPreview(nullptr);
        bool shownElsewhere = false;
        for (int i = 0; i < Count(); ++i)
            if (i != index && FItems[size_t(i)]->Report == report)
                shownElsewhere = true;
        if (item->FreeObjects && !shownElsewhere) {
            // Cleared first, so the item no longer refers to the report while it is being
            // destroyed.
            item->Report = nullptr;
            delete report;
        } else if (item->PreviewPages && report->PreviewPagesList()
                   && report->PreviewPagesList()->IndexOf(item->PreviewPages) >= 0)
            report->PreviewPagesList()->Delete(item->PreviewPages);
    }
    FItems.erase(FItems.begin() + index);
    // Deleting index 2 gives 1; deleting index 0 gives -1, for which SetCurrentTab finds no old
    // item to save into.
    FCurTab = index - 1;
}

void TvdxPreviewTabs::ClearItems()
{
    // Later items move down after each deletion, so index 1 is the next one to go.
    while (Count() > 1)
        DeleteTab(1);
    FCurTab = 0;
}

void TvdxPreviewTabs::SetCurrentTab(int index)
{
    if (Count() == 0 || index < 0 || index >= Count())
        return;
    TvdxPreviewWorkspace *ws = FPreview->Workspace();
    // Choosing the current tab again saves nothing and applies the view stored in its item.
    if (index != FCurTab)
        if (TvdxPreviewTabItem *old = GetItems(FCurTab)) {
            if (FPreview->ZoomMode() != TvdxPreviewOptions::zmDefault)
                old->ZoomMode = FPreview->ZoomMode();
            else {
                old->ZoomMode = TvdxPreviewOptions::zmDefault;
                old->Zoom = FPreview->Zoom();
            }
            old->Left = ws->HorzPosition();
            old->Top = ws->VertPosition();
            old->PageNo = FPreview->PageNo();
        }
    FCurTab = index;
    TvdxPreviewTabItem *item = FItems[size_t(index)].get();
    if (TvdxReport *report = item->Report) {
        TabsFlagGuard guard(FPreview->FCalledFromPreview);
        if (item->PreviewPages && report->PreviewPages() != item->PreviewPages)
            report->SetPreviewPages(item->PreviewPages);
        if (report->Preview() != FPreview)
            report->SetPreview(FPreview);
    }
    // Set directly, because the scroll place is restored separately below.
    FPreview->FPageNo = item->PageNo;
    if (FPreview->FPageNo == 0 && item->PreviewPages && item->PreviewPages->Count() > 0)
        FPreview->FPageNo = 1;
    ws->PageNo = FPreview->FPageNo;
    FPreview->Thumbnail()->PageNo = FPreview->FPageNo;
    if (item->ZoomMode != TvdxPreviewOptions::zmDefault)
        FPreview->SetZoomMode(item->ZoomMode);
    else
        FPreview->SetZoom(item->Zoom);
    // The saved place comes back without moving the page number it had.
    ws->UpdateScrollRanges();
    // A saved place beyond the reachable end widens the range: with range 1000, page 400 and Top
    // 700, the end is 600, so the range becomes 1100 and 700 can be reached.
    if (item->Top > ws->VertRange() - ws->VertPage())
        ws->SetVertRange(ws->VertPage() + item->Top);
    if (item->Left > ws->HorzRange() - ws->HorzPage())
        ws->SetHorzRange(ws->HorzPage() + item->Left);
    const bool locked = ws->FLockVScroll;
    ws->FLockVScroll = true;
    ws->SetHorzPosition(item->Left);
    ws->SetVertPosition(item->Top);
    ws->FLockVScroll = locked;
    FPreview->UpdateOutline();
}
