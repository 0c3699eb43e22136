// The preview control itself: its parts, showing a report, locking, the
// reaction to a running preparation, the relayout with the zoom modes, page
// navigation, keys, the wheel and the message panel.
#include "preview/control/vdxPreview.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "engine/vdxPreviewPages.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/control/vdxPreviewSplitter.h"
#include "preview/control/vdxPreviewTabs.h"
#include "preview/search/vdxSearchForm.h"
#include "preview/vdxToolPanels.h"
#include "preview/workspace/vdxPreviewWorkspace.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "script/ov_iclassesrtti.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabBar>
#include <climits>

namespace {

// The bit MouseWheelScroll tests in its shift argument; with it set the wheel zooms, otherwise it
// scrolls.
constexpr TvdxShiftState pvCtrl = 4;

// The millisecond count is cut to 32 bits and so wraps about every 49.7 days. InternalOnProgress
// subtracts two of these as unsigned numbers, which gives the right span across a wrap.
quint32 previewSteadyTicks() { return quint32(QDateTime::currentMSecsSinceEpoch()); }

QIcon previewButtonIcon(int index)
{
    // A missing image list or an index outside it yields an empty icon, so the menu action still
    // appears, with its text alone.
    TvdImageList *images = GetImageResources()->PreviewButtonImages();
    if (!images || index < 0 || index >= images->Count())
        return QIcon();
    return images->Icon(index);
}

} // namespace

// Returns a reference to a static made on the first call, so a caller can assign another function
// and replace the clock that InternalOnProgress reads.
std::function<quint32()> &vdxPreviewTickCount()
{
    static std::function<quint32()> ticks = previewSteadyTicks;
    return ticks;
}

// One value shared by the whole process, handed out by reference so it can be set. The TvdxPreview
// constructor puts it back to 1.0, so a scale has to be set after the control is built.
double &vdxPreviewScaleFactor()
{
    static double factor = 1.0;
    return factor;
}

// An empty text and a text equal to the key both count as "no such resource"; in either case the
// English fallback is used, so a bare key such as 601 does not reach the screen.
QString TvdxPreview::ResText(const QString &key, const QString &fallback)
{
    const QString text = GetResStrByName(key);
    return text.isEmpty() || text == key ? fallback : text;
}

// ---------------------------------------------------------------------------
TvdxPreview::TvdxPreview(QWidget *owner) : TvdxCustomPreview(owner)
{
    vdxPreviewScaleFactor() = 1.0;
    UseReportHints = true;
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);

    // 1. The outline's context menu, with the sort menu made in between.
    FOutlinePopup = new QMenu(this);
    auto *collapse = new QAction(previewButtonIcon(13), ResText(QStringLiteral("601"), QStringLiteral("Collapse all")),
                                 FOutlinePopup);
    connect(collapse, &QAction::triggered, this, [this] {
        SetOutlineExpanded(false);
        FWorkspace->setFocus();
    });
    createSortPopup();
    FOutlinePopup->addAction(collapse);
    auto *expand = new QAction(previewButtonIcon(14), ResText(QStringLiteral("600"), QStringLiteral("Expand all")),
                               FOutlinePopup);
    connect(expand, &QAction::triggered, this, [this] {
        SetOutlineExpanded(true);
        // Once the tree is expanded the first item may be out of view, so it is scrolled back to
        // the top. An empty tree has no item 0 to scroll to, hence the count check.
        if (TvdxTreeView *tree = OutlineTree(); tree && tree->topLevelItemCount() > 0)
            tree->scrollToItem(tree->topLevelItem(0), QAbstractItemView::PositionAtTop);
        FWorkspace->setFocus();
    });
    FOutlinePopup->addAction(expand);

    // 2. The tab strip.
    FTabs = new QTabBar(this);
    FTabs->hide();
    FTabs->setExpanding(false);
    FTabs->setDrawBase(true);
    FTabs->setFocusPolicy(Qt::NoFocus);
    FTabs->installEventFilter(this);
    connect(FTabs, &QTabBar::currentChanged, this, [this](int) { tabsChange(); });

    // 3. The outline panel.
    FOutline = new TvdxTreePanel(this);
    FOutline->SetToolImageList(GetImageResources()->PreviewButtonImages());
    FOutline->ToolPanel()->OnBtnClick = [this](QObject *sender) { OutlineToolClick(sender); };
    FOutline->TreeView()->setHeaderHidden(true);
    FOutline->TreeView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FOutline->TreeView(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { OutlineClick(item); });
    // A scroll area reports this position in the coordinates of its viewport, so the viewport has
    // to do the mapping to the screen; the tree itself would be off by its frame.
    connect(FOutline->TreeView(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { FOutlinePopup->popup(FOutline->TreeView()->viewport()->mapToGlobal(p)); });
    FOutline->hide();
    FOutline->resize(FOutlineWidth, FOutline->height());

    // 4. The search panel's splitter.
    FFindSplitter = new TvdxPreviewSplitter(this, true);
    FFindSplitter->hide();
    // The order matters: layoutParts gives the page view its new width, and UpdatePages then
    // derives the fitted zoom and the page bounds from it.
    FFindSplitter->OnMoved = [this] {
        layoutParts();
        UpdatePages();
    };

    // 5. The outline's tool buttons.
    FSortButton = FOutline->ToolPanel()->AddButton(33, ResText(QStringLiteral("4117"), QStringLiteral("Sort order")), 0,
                                                   fbsDropDownButton);
    FOutline->ToolPanel()->AddButton(13, ResText(QStringLiteral("601"), QStringLiteral("Collapse all")), 13);
    FOutline->ToolPanel()->AddButton(14, ResText(QStringLiteral("600"), QStringLiteral("Expand all")), 14);

    // 6. The search panel.
    FSearchFrm = new TvdxSearchForm(this);
    FSearchFrm->setMinimumWidth(50);
    FSearchFrm->resize(183, FSearchFrm->height());
    FSearchFrm->hide();
    FFindSplitter->SetControl(FSearchFrm);

    // 7. The thumbnail strip.
    FThumbnail = new TvdxPreviewWorkspace(this);
    FThumbnail->Preview = this;
    FThumbnail->IsThumbnail = true;
    // A starting value; UpdatePages works out the strip's zoom afresh from the scale factor and
    // the page width.
    FThumbnail->Zoom = 0.1;
    FThumbnail->hide();
    FThumbnail->resize(FOutlineWidth, FThumbnail->height());

    // 8. The side panels' splitter.
    FSplitter = new TvdxPreviewSplitter(this, false);
    FSplitter->hide();
    // The outline and the thumbnails take turns in the same place. The hidden one copies the width
    // of the one just dragged, so switching between them keeps the splitter where the user left
    // it.
    FSplitter->OnMoved = [this] {
        if (FThumbnail->isVisibleTo(this))
            FOutline->resize(FThumbnail->width(), FOutline->height());
        else
            FThumbnail->resize(FOutline->width(), FThumbnail->height());
        layoutParts();
        UpdatePages();
    };

    // 9. The page view.
    FWorkspace = new TvdxPreviewWorkspace(this);
    FWorkspace->Preview = this;
    // Focus given to the control itself lands on the page view, the same widget the outline
    // commands return it to.
    setFocusProxy(FWorkspace);

    // 10. The message panel.
    FMessagePanel = new QFrame(this);
    FMessagePanel->setFrameShape(QFrame::Panel);
    FMessagePanel->setFrameShadow(QFrame::Raised);
    FMessagePanel->setAutoFillBackground(true);
    FMessagePanel->hide();
    FMessageLabel = new QLabel(FMessagePanel);
    FMessageLabel->setAlignment(Qt::AlignCenter);
    // The panel has no layout; these positions rely on the 260 by 75 size that ShowMessage gives
    // it. The button, for example, leaves 92 pixels on its left and 260 - 92 - 75 = 93 on its
    // right.
    FMessageLabel->setGeometry(4, 20, 255, 20);
    FCancelButton = new QPushButton(ResText(QStringLiteral("clCancel"), QStringLiteral("Cancel")), FMessagePanel);
    FCancelButton->setGeometry(92, 44, 75, 25);
    FCancelButton->hide();
    // The click raises a flag on the report and does not stop anything by itself. It can arrive
    // during a preparation because InternalOnProgress processes events after a page.
    connect(FCancelButton, &QPushButton::clicked, this, [this] {
        if (TvdxReport *report = GetReport())
            report->SetTerminated(true);
    });

    // 11. Tabs, in-place editors, size.
    FTabItems = std::make_unique<TvdxPreviewTabs>(this);
    FInPlaceEditorsList = vdxInPlaceEditorRegistry().CreateEditorsInstances(evPreview, FWorkspace);
    // Sizing comes after the parts are made: resizeEvent calls layoutParts, which uses the parts
    // without null checks.
    resize(100, 100);
    SavedPageNo = -1;
    FUnion = true;
    FGeneralDialog = true;
}

TvdxPreview::~TvdxPreview()
{
    // Reports still pointing here forget the control; a report the tabs own
    // goes with its last tab, the first one included.
    FCalledFromPreview = true;
    // Counting down keeps the indexes still to be visited valid. With FCalledFromPreview set, an
    // UnInit that comes back while a tab is deleted returns at once and does not remove tabs from
    // the list being walked.
    for (int i = FTabItems->Count() - 1; i >= 0; --i)
        FTabItems->DeleteTab(i);
    // The editors were created for FWorkspace, so they are deleted here, while it still exists; as
    // a child widget it goes later, in the base destructor.
    delete FInPlaceEditorsList;
    FInPlaceEditorsList = nullptr;
}

TvdxReport *TvdxPreview::GetReport()
{
    // The report of the current tab wins. With no tab list yet, no tabs or no current index, the
    // base class answers, so the result can change whenever the user switches tabs.
    if (FTabItems && FTabItems->Count() > 0 && FTabs && FTabs->currentIndex() >= 0)
        if (TvdxPreviewTabItem *item = FTabItems->GetItems(FTabs->currentIndex()))
            return item->Report;
    return TvdxCustomPreview::GetReport();
}

IvdxPreviewHost *TvdxPreview::Host() const
{
    // Climbs from the direct parent and takes the nearest ancestor that implements the interface.
    // The result is null when the control sits in a plain window, so callers test it before each
    // use.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *host = dynamic_cast<IvdxPreviewHost *>(w))
            return host;
    return nullptr;
}

// Without a report the answer is false, which also turns off the keyboard commands that depend on
// a button.
bool TvdxPreview::HasButton(TvdxPreviewOptions::TvdxPreviewButton button)
{
    TvdxReport *report = GetReport();
    return report && report->PreviewOptions()->Buttons().testFlag(button);
}

int TvdxPreview::PageCount()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    return pages ? pages->Count() : 0;
}

int TvdxPreview::ScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

// ---------------------------------------------------------------------------
bool TvdxPreview::Init(TvdxReport *aReport, TvdxCustomPreviewPages *aPrevPages)
{
    // FCalledFromPreview marks calls the control caused itself, such as the SetPreviewPages call
    // in RefreshReport; they must not open or redirect tabs.
    if (FCalledFromPreview || !aReport)
        return false;
    // With one tab per report, a second report goes to its own tab and the result is false; true
    // is returned when the report took over the view here.
    if (FInitialized && EachReportInTab) {
        AddPreviewTabOrSwitch(aReport, QString(), QString(), false, nullptr);
        return false;
    }
    // The last search result refers to pages of the former report, so it is dropped before the new
    // ones come in.
    FSearch.Found = false;
    FWorkspace->FLastFoundPage = 0;
    FSearch.LastFoundRecord = -1;
    FAllowF3 = false;
    if (FInitialized) {
        // A control already in use redirects its current tab to the new report and pages instead
        // of adding a tab. The zoom and side panel setup further down is skipped, so the user's
        // settings stay.
        if (TvdxPreviewTabItem *item = FTabItems->GetItems(FTabItems->CurTab())) {
            item->Report = aReport;
            item->PreviewPages = aPrevPages;
        }
        SwitchToTab(aReport);
        return true;
    }
    // A zoom mode leaves the factor to UpdatePages; zmDefault takes the fixed one from the
    // options. The inner max keeps the upper bound at 0.25 or more, because std::clamp is
    // undefined when its low bound exceeds its high one.
    TvdxPreviewOptions *options = aReport->PreviewOptions();
    if (options->ZoomMode() != TvdxPreviewOptions::zmDefault)
        FZoomMode = options->ZoomMode();
    else
        FZoom = std::clamp(options->Zoom(), 0.25, std::max(0.25, MaxZoom()));
    // The tab is named after the report file without its folder; a report with no file name uses
    // the name from its options.
    QString name = QFileInfo(aReport->FileName()).fileName();
    if (name.isEmpty())
        name = aReport->ReportOptions()->Name();
    AddPreviewTab(aReport, name, name, false, nullptr);
    FInitialized = true;
    SetOutlineWidth(vdxPreviewRound(options->OutlineWidth() * vdxPreviewScaleFactor()));
    SetOutlineVisible(options->OutlineVisible());
    SetThumbnailVisible(options->ThumbnailVisible());
    // The widget's direction is written both to the report's options and to the page view;
    // layoutParts reads it from the widget itself.
    if (layoutDirection() == Qt::RightToLeft) {
        options->SetRTLPreview(true);
        FWorkspace->RTLLanguage = true;
    }
    UpdatePages();
    UpdateOutline();
    First();
    return true;
}

void TvdxPreview::UnInit(TvdxReport *aReport)
{
    if (FCalledFromPreview)
        return;
    // Removing a tab can change the current index, and the signal for that would run tabsChange in
    // the middle of the loop.
    const QSignalBlocker block(FTabs);
    for (int i = 0; i < FTabItems->Count();) {
        // After a removal the next tab slides into index i, so i advances only when a tab is kept.
        // With tabs A, A, B and A leaving, i stays 0 twice and B is then tested at index 0.
        TvdxPreviewTabItem *item = FTabItems->GetItems(i);
        if (item->Report == aReport) {
            // The report leaves on its own account: its owner frees it.
            item->FreeObjects = false;
            RemoveTab(i);
        } else
            ++i;
    }
    // With the last tab gone, the next Init runs the full first-time setup again, zoom and side
    // panels included.
    if (FTabItems->Count() == 0)
        FInitialized = false;
}

// ---------------------------------------------------------------------------
bool TvdxPreview::Lock()
{
    // Locks are counted. The first one freezes both page views and returns true; nested ones only
    // raise the count and return false.
    ++FLocks;
    if (FLocks > 1)
        return false;
    FWorkspace->SetLocked(true);
    FThumbnail->SetLocked(true);
    return true;
}

void TvdxPreview::Unlock(bool doUpdate)
{
    // A surplus Unlock is ignored, so the count cannot fall below zero. Until the last lock goes,
    // nothing is shown or recomputed, whatever doUpdate says.
    if (FLocks <= 0)
        return;
    --FLocks;
    if (FLocks > 0)
        return;
    HideMessage();
    FWorkspace->SetLocked(false);
    FThumbnail->SetLocked(false);
    if (doUpdate) {
        UpdatePages();
        FWorkspace->viewport()->update();
        FThumbnail->viewport()->update();
    }
}

void TvdxPreview::RefreshReport()
{
    TvdxReport *report = GetReport();
    if (!report)
        return;
    // The scroll offsets and the page number are kept, since rebuilding the pages and SetPageNo
    // both move the view.
    const int horz = FWorkspace->HorzPosition(), vert = FWorkspace->VertPosition();
    const int pageNo = FPageNo;
    if (TvdxCustomPreviewPages *pages = PreviewPages())
        pages->FireMouseLeave();
    Lock();
    // While this flag is set, the progress start and stop handlers return at once, so the old
    // pages are not cleared, and UpdatePages works in spite of the lock.
    FRefreshing = true;
    const double zoom = FZoom;
    try {
        // A tab after the first that was built from a detail page is refreshed by preparing just
        // that page into the tab's own pages. In other cases the whole report is prepared again.
        TvdxPreviewTabItem *item = FTabItems->GetItems(FTabs->currentIndex());
        if (FTabItems->Count() > 1 && FTabs->currentIndex() > 0 && item && item->DetailPage && item->PreviewPages) {
            TvdxCustomPreviewPages *pages = item->PreviewPages;
            pages->Clear();
            {
                // SetPreviewPages may call back into Init or UnInit; the flag makes both return.
                // The former value is put back instead of false, so an outer caller that had set
                // the flag keeps it.
                const bool old = FCalledFromPreview;
                FCalledFromPreview = true;
                report->SetPreviewPages(pages);
                FCalledFromPreview = old;
            }
            // The engine and the pages are pointed at each other before PreparePage runs, so the
            // output goes to this tab's pages.
            report->Engine()->SetPreviewPages(pages);
            pages->SetEngine(report->Engine());
            if (auto *page = qobject_cast<TvdxPage *>(item->DetailPage.data()))
                report->PreparePage(page);
        } else {
            // The old pages stay on show until the refresh ends: the
            // progress window tells of the run, and stops it.
            const bool progress = report->ProgressWhilePreparing();
            report->SetProgressWhilePreparing(true);
            // The guard puts the report's own setting back even when PrepareReport throws.
            const auto restore = qScopeGuard([&] { report->SetProgressWhilePreparing(progress); });
            report->PrepareReport(true);
        }
        // Brings back the factor from before the run. It counts for a fixed zoom; in a zoom mode
        // UpdatePages computes the factor anew.
        FZoom = zoom;
        FThumbnail->SetLocked(false);
        // The refreshed report may be shorter: someone on page 12 of a report that now has 8 pages
        // ends on page 8.
        SetPageNo(PageCount() < pageNo ? PageCount() : pageNo);
        UpdatePages();
        UpdateOutline();
    } catch (...) {
        // The lock and the flag must both be undone before the exception travels on; otherwise the
        // views would stay frozen and later preparations would be taken for a refresh.
        Unlock(true);
        FRefreshing = false;
        throw;
    }
    Unlock(true);
    FRefreshing = false;
    // The offsets go back last, because the page change and the relayout inside Unlock come before
    // this and may have moved them.
    FWorkspace->SetHorzPosition(horz);
    FWorkspace->SetVertPosition(vert);
    FWorkspace->SetLocked(false);
    FWorkspace->viewport()->update();
    FThumbnail->viewport()->update();
    if (PageCount() < pageNo)
        SetPageNo(PageCount());
}

// ---------------------------------------------------------------------------
void TvdxPreview::InternalOnProgressStart(QObject *, int, int)
{
    // In a refresh the old pages stay visible, so neither the clearing nor the reset of the drill
    // state may happen.
    if (FRefreshing)
        return;
    Clear();
    if (TvdxReport *report = GetReport())
        report->DrillState().clear();
    // Until the stop handler clears this, UpdatePages adds no thumbnails, and Cancel has a run to
    // stop.
    FRunning = true;
    FIncomplete = false;
    if (IvdxPreviewHost *host = Host())
        host->UpdateControls();
}

void TvdxPreview::InternalOnProgress(QObject *, int, int progress)
{
    if (FRefreshing) {
        DoPageChanged();
        return;
    }
    TvdxReport *report = GetReport();
    const bool finalPass = report && report->Engine() && report->Engine()->FinalPass;
    TvdxCustomPreviewPages *pages = PreviewPages();
    // Only the first 50 pages, numbers 0 to 49, are added one by one during the final pass. Later
    // ones get their place when UpdatePages rebuilds the lists, at the latest when the run stops.
    if (finalPass && pages && progress >= 0 && progress < 50) {
        const QPointF size = pages->GetPageSize(progress);
        FWorkspace->AddPage(size.x(), size.y());
        FWorkspace->CalcPageBounds(FWorkspace->width() - ScrollBarWidth() - 26);
    }
    if (progress == 0) {
        SetPageNo(1);
        if (finalPass)
            UpdatePages();
        if (IvdxPreviewHost *host = Host())
            host->SetCloseCaption(ResText(QStringLiteral("clCancel"), QStringLiteral("Cancel")));
        // FTick serves two purposes: here it holds the time of the first page, and from the second
        // page on the number of pages between updates.
        FTick = vdxPreviewTickCount()();
    } else if (progress == 1) {
        // The time between the first two pages sets how often the view is updated, so fast reports
        // are not slowed by it: 3 ms gives every 50th page, 7 ms every 20th and 12 ms every 5th.
        const quint32 elapsed = vdxPreviewTickCount()() - FTick;
        FTick = elapsed < 5 ? 50 : elapsed < 10 ? 20 : 5;
        SetPageNo(1);
        if (finalPass)
            UpdatePages();
    } else if (FTick > 0 && FTick <= 50 && progress % int(FTick) == 0) {
        // FTick holds the interval only after the second page; before that
        // (or when the first page never came) no update is due.
        DoPageChanged();
        if (finalPass)
            FWorkspace->UpdateScrollRanges();
    }
    // Lets the window repaint and the cancel click through during the run. User actions can
    // therefore re-enter the control at this point, before the report is complete.
    QCoreApplication::processEvents();
}

void TvdxPreview::InternalOnProgressStop(QObject *, int, int)
{
    if (FRefreshing)
        return;
    // Has to come before UpdatePages below, which fills the thumbnail strip only when no run is
    // active.
    FRunning = false;
    // A run that was terminated leaves its pages on show but marks them as incomplete.
    if (TvdxReport *report = GetReport())
        FIncomplete = report->Terminated();
    DoPageChanged();
    FWorkspace->UpdateScrollRanges();
    FThumbnail->UpdateScrollRanges();
    UpdatePages();
    UpdateOutline();
    if (IvdxPreviewHost *host = Host()) {
        host->SetCloseCaption(ResText(QStringLiteral("clClose"), QStringLiteral("Close")));
        host->SetStatusText(1, QString());
        host->UpdateControls();
    }
}

void TvdxPreview::Cancel()
{
    // Asks the report to terminate and returns at once; outside a run or a refresh it does
    // nothing.
    if (FRunning || FRefreshing)
        if (TvdxReport *report = GetReport())
            report->SetTerminated(true);
}

// ---------------------------------------------------------------------------
double TvdxPreview::MaxZoom()
{
    // The whole layout at the zoom, with its gaps, stays well inside int.
    TvdxCustomPreviewPages *pages = PreviewPages();
    // A lower limit for the extent, also used when there are no pages; it caps the zoom at about
    // 473,849.
    long double extent = 1133;
    if (pages) {
        // Pages are stacked with a gap of 10 above, between and below, and 10 on each side. Three
        // pages of 800 by 1100 give a height of 10 + 3 * 1110 = 3340 and a width of 820, so the
        // extent is 3340 and the limit about 160,740.
        long double height = 10, width = 0;
        for (int i = 0, n = pages->Count(); i < n; ++i) {
            const QPointF s = pages->GetPageSize(i);
            height += std::max<qreal>(0, s.y()) + 10;
            width = std::max<long double>(width, s.x() + 20);
        }
        extent = std::max({extent, height, width});
    }
    return double((INT_MAX / 4) / extent);
}

void TvdxPreview::SetZoom(double value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // becomes 0.25.
    if (!(value >= 0.25))
        value = 0.25;
    value = std::min(value, std::max(0.25, MaxZoom()));
    FZoom = value;
    // An explicit factor ends any fitting mode; otherwise UpdatePages would at once replace the
    // factor with a fitted one.
    FZoomMode = TvdxPreviewOptions::zmDefault;
    UpdatePages();
}

void TvdxPreview::SetZoomMode(TvdxZoomMode value)
{
    FZoomMode = value;
    UpdatePages();
}

// Recomputes the zoom from the mode, then rebuilds both page lists, their bounds and the scroll
// ranges. It has to run after anything that changes the pages, the zoom or the size of the parts.
// It returns early under a lock, unless a refresh is going on, and when there are no pages.
void TvdxPreview::UpdatePages()
{
    if ((Locked() && !FRefreshing) || PageCount() == 0)
        return;
    TvdxCustomPreviewPages *pages = PreviewPages();
    FAllowF3 = false;
    FWorkspace->FEMFImagePage = -1;
    // Fitting goes by the current page. FPageNo counts from 1 and may still be 0, hence the clamp
    // to a valid index.
    const QPointF size = pages->GetPageSize(std::clamp(FPageNo - 1, 0, PageCount() - 1));
    if (size.y() == 0)
        return;
    const int sb = ScrollBarWidth();
    switch (FZoomMode) {
    case TvdxPreviewOptions::zmWholePage: {
        // The vertical scroll bar takes room from the page only when there are two or more pages.
        const int bar = PageCount() >= 2 ? sb : 0;
        const double w = std::max(1, FWorkspace->width() - bar - 26);
        const double h = std::max(1, FWorkspace->height() - 26);
        // The side that is tighter decides. A page of 800 by 1100 in a usable area of 1000 by 700
        // has ratios of 0.8 and 1.57, so the height wins and the zoom is 700 / 1100 = 0.64. The
        // height is known not to be zero from the check above.
        if (size.x() > 0)
            FZoom = size.x() / w > size.y() / h ? w / size.x() : h / size.y();
        break;
    }
    case TvdxPreviewOptions::zmPageWidth:
        if (size.x() > 0)
            FZoom = std::max(1, FWorkspace->width() - sb - 26) / size.x();
        break;
    default:
        break;
    }
    // Fitting may go below the 0.25 that SetZoom enforces, because a large page in a small window
    // needs it; only the upper limit applies here.
    if (FZoomMode != TvdxPreviewOptions::zmDefault)
        FZoom = std::min(FZoom, std::max(0.01, MaxZoom()));
    FWorkspace->Zoom = FZoom;
    // A tenth of a label is a speck under its page number: pages that small
    // are shown as wide as the strip is.
    double thumbZoom = vdxPreviewScaleFactor() * 0.1;
    const int thumbRoom = FThumbnail->width() - sb - 26;
    // With a factor of 1 and room for 80, a label 200 wide would be 20 wide; twice that is still
    // below 80, so its zoom becomes 80 / 200 = 0.4. A page 794 wide gives 158.8 and stays at 0.1.
    // The min keeps a tiny label from growing past its scaled size.
    if (size.x() > 0 && size.x() * thumbZoom * 2 < thumbRoom)
        thumbZoom = std::min(thumbRoom / size.x(), vdxPreviewScaleFactor());
    FThumbnail->Zoom = thumbZoom;
    // Both lists are emptied before the loop, so pages that InternalOnProgress added one by one do
    // not appear twice.
    FWorkspace->ClearPageList();
    FThumbnail->ClearPageList();
    for (int i = 0, n = PageCount(); i < n; ++i) {
        const QPointF s = pages->GetPageSize(i);
        FWorkspace->AddPage(s.x(), s.y());
        if (!FRunning)
            FThumbnail->AddPage(s.x(), s.y());
    }
    FWorkspace->CalcPageBounds(FWorkspace->width() - sb - 26);
    if (!FRunning)
        FThumbnail->CalcPageBounds(FThumbnail->width() - sb - 26);
    FWorkspace->UpdateScrollRanges();
    FThumbnail->UpdateScrollRanges();
    FWorkspace->SetHorzPosition(FWorkspace->HorzPosition());
    FWorkspace->SetVertPosition(FWorkspace->VertPosition());
    // In whole page mode the view shows one page at a time, so the current one is lined up with
    // the top again after the relayout.
    if (FZoomMode == TvdxPreviewOptions::zmWholePage)
        SetPosition(FPageNo, 0);
    // During a refresh the repaint is left to Unlock and RefreshReport, which do it once the new
    // pages are in place.
    if (!FRefreshing) {
        FWorkspace->viewport()->update();
        FThumbnail->viewport()->update();
    }
    if (IvdxPreviewHost *host = Host())
        host->UpdateZoomText();
}

// ---------------------------------------------------------------------------
void TvdxPreview::ActivatePage(int pageNo)
{
    // Marks the page in both views and redraws them if it changed. It neither scrolls nor reports
    // the change; SetPageNo adds both.
    const int old = FPageNo;
    FPageNo = pageNo;
    FWorkspace->PageNo = pageNo;
    FThumbnail->PageNo = pageNo;
    if (old != pageNo) {
        FWorkspace->DrawPages(true);
        FThumbnail->DrawPages(true);
    }
}

void TvdxPreview::SetPageNo(int value)
{
    const int count = PageCount();
    // The result lies between 1 and the page count, or is 0 without pages. With 5 pages, 9 becomes
    // 5 and -1 becomes 1, so callers may step past either end.
    if (value > count)
        value = count;
    if (value <= 0)
        value = count > 0 ? 1 : 0;
    // The former lock state is restored instead of simply cleared, so a call made while scrolling
    // is already locked does not release that lock.
    const bool locked = FWorkspace->FLockVScroll;
    FWorkspace->FLockVScroll = true;
    ActivatePage(value);
    FWorkspace->ScrollToPage(value);
    FThumbnail->ScrollToPage(value);
    FWorkspace->FLockVScroll = locked;
    // Listeners are told even if the number stayed the same.
    DoPageChanged();
}

void TvdxPreview::DoPageChanged()
{
    if (OnPageChanged)
        OnPageChanged(this, FPageNo);
}

void TvdxPreview::SetPosition(int pageN, int top)
{
    const int count = PageCount();
    if (pageN > count)
        pageN = count;
    // Comes after the upper limit, so an empty report, where the count turns the number into 0,
    // still passes 1 to the page view.
    if (pageN < 1)
        pageN = 1;
    FWorkspace->SetPosition(pageN, top);
}

int TvdxPreview::GetTopPosition() { return FWorkspace->GetTopPosition(); }

void TvdxPreview::RepaintPages()
{
    FWorkspace->viewport()->update();
    FThumbnail->viewport()->update();
}

void TvdxPreview::PreviewPagesChanged() { RepaintPages(); }

// ---------------------------------------------------------------------------
void TvdxPreview::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 8);
        break;
    case Qt::Key_Down:
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 8);
        break;
    case Qt::Key_Left:
        FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - 8);
        break;
    case Qt::Key_Right:
        FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() + 8);
        break;
    case Qt::Key_PageUp:
        // No check for the first page is needed, as SetPageNo limits the number.
        if (ctrl)
            SetPageNo(FPageNo - 1);
        else
            FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 300);
        break;
    case Qt::Key_PageDown:
        if (ctrl)
            SetPageNo(FPageNo + 1);
        else
            FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 300);
        break;
    case Qt::Key_Home:
        SetPageNo(1);
        break;
    case Qt::Key_End:
        SetPageNo(PageCount());
        break;
    case Qt::Key_F3:
        if (HasButton(TvdxPreviewOptions::pbFind))
            FindNext();
        break;
    case Qt::Key_P:
    case Qt::Key_S:
    case Qt::Key_F:
    case Qt::Key_O:
        // Without Ctrl these letters are not commands and go to the base class, which can pass
        // them on to the parent.
        if (!ctrl) {
            TvdxCustomPreview::keyPressEvent(event);
            return;
        }
        if (event->key() == Qt::Key_P && HasButton(TvdxPreviewOptions::pbPrint))
            Print();
        else if (event->key() == Qt::Key_S && HasButton(TvdxPreviewOptions::pbSave))
            SaveToFile();
        else if (event->key() == Qt::Key_F && HasButton(TvdxPreviewOptions::pbFind))
            Find();
        else if (event->key() == Qt::Key_O && HasButton(TvdxPreviewOptions::pbLoad))
            LoadFromFile();
        break;
    default:
        TvdxCustomPreview::keyPressEvent(event);
        return;
    }
    // Reached by the keys handled above, also when the matching button is disabled, so a shortcut
    // that is switched off does not travel on to the parent widget.
    event->accept();
}

void TvdxPreview::MouseWheelScroll(int delta, TvdxShiftState shift, QPoint mousePos, bool horz)
{
    // The page view gets the first say; if it uses the wheel itself, neither zooming nor scrolling
    // follows.
    if (FWorkspace->DoMouseWheel(shift, delta, mousePos) || delta == 0)
        return;
    const int sign = delta > 0 ? 1 : -1;
    if (shift & pvCtrl) {
        // Just the direction of the wheel counts: one event changes the zoom by 0.1, however large
        // its delta.
        double zoom = FZoom + sign / 10.0;
        // At a zoom of 0.25, one step out gives 0.15, which this raises to 0.3; the limit below
        // then brings it back to 0.25, so the step has no effect instead of enlarging the page.
        if (zoom < 0.3)
            zoom = 0.3;
        // Zooming out never ends larger than it started.
        if (sign < 0)
            zoom = std::min(zoom, FZoom);
        SetZoom(zoom);
    } else if (horz)
        FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - sign * 20);
    else
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() - sign * 20);
}

// ---------------------------------------------------------------------------
void TvdxPreview::ShowMessage(const QString &text)
{
    // Centred across the control and placed a third of the way down the free height; layoutParts
    // repeats the sum when the control is resized.
    FMessagePanel->setGeometry((width() - 260) / 2, (height() - 75) / 3, 260, 75);
    FMessageLabel->setText(text);
    FMessagePanel->show();
    FMessagePanel->raise();
    // Paints at once instead of queuing an update, so the text is visible even if the caller goes
    // straight into long work without returning to the event loop.
    FMessagePanel->repaint();
}

// The button is hidden along with the panel, so the next message starts without it.
void TvdxPreview::HideMessage()
{
    FMessagePanel->hide();
    FCancelButton->hide();
}

void TvdxPreview::DoFinishInPlace(QObject *sender, bool refresh, bool modified)
{
    TvdxCustomPreview::DoFinishInPlace(sender, refresh, modified);
    TvdxReport *report = GetReport();
    auto *view = qobject_cast<TvdxView *>(sender);
    // The script handler named by the view is called after the base class has finished the edit,
    // and only if the view has one.
    if (report && view && !view->OnContentChanged().isEmpty()) {
        TovHostList list;
        // The handler gets the edited view and an empty list, to which it can add other views it
        // changed. The list lives on the stack and is gone when this block ends.
        Variant args = Variant::arrayOf({Variant::fromObject(view), Variant::fromObject(&list), Variant(true)});
        report->DoParamEvent(view->OnContentChanged(), args, true);
        // Each listed view is handed to the pages so that its change is recorded there; entries
        // that are not views are skipped.
        if (TvdxCustomPreviewPages *pages = PreviewPages())
            for (int i = 0; i < list.Count(); ++i)
                if (auto *changed = qobject_cast<TvdxView *>(list.Items(i)))
                    pages->ModifyObject(changed);
    }
    if (refresh)
        RepaintPages();
}

void TvdxPreview::reportFailure(const QString &text)
{
    vdUiProvider().MessageBox(text, ResText(QStringLiteral("mbError"), QStringLiteral("Error")), MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------------------
bool TvdxPreview::HideScrolls() const { return FWorkspace->HideScrolls(); }
void TvdxPreview::SetHideScrolls(bool value) { FWorkspace->SetHideScrolls(value); }
bool TvdxPreview::HighlightEditable() const { return FWorkspace->HighlightEditable; }

void TvdxPreview::SetHighlightEditable(bool value)
{
    if (value == FWorkspace->HighlightEditable)
        return;
    FWorkspace->HighlightEditable = value;
    RepaintPages();
}

TColor TvdxPreview::ActiveFrameColor() const { return FWorkspace->ActiveFrameColor; }
void TvdxPreview::SetActiveFrameColor(TColor value) { FWorkspace->ActiveFrameColor = value; }
TColor TvdxPreview::BackColor() const { return FWorkspace->BackColor; }
void TvdxPreview::SetBackColor(TColor value) { FWorkspace->BackColor = value; }
TColor TvdxPreview::FrameColor() const { return FWorkspace->FrameColor; }
void TvdxPreview::SetFrameColor(TColor value) { FWorkspace->FrameColor = value; }

void TvdxPreview::SetBorderStyle(TvdxScrollBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    update();
}

void TvdxPreview::paintEvent(QPaintEvent *event)
{
    TvdxCustomPreview::paintEvent(event);
    if (FBorderStyle != bsSingle)
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    // A one pixel pen draws the right and bottom edges at x plus width and y plus height, so the
    // rectangle is made one pixel smaller to keep them inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TvdxPreview::resizeEvent(QResizeEvent *event)
{
    TvdxCustomPreview::resizeEvent(event);
    // The parts are placed first, because UpdatePages fits the zoom to the page view's new size.
    layoutParts();
    UpdatePages();
}

void TvdxPreview::layoutParts()
{
    // Each visible part cuts its share from this rectangle and the page view takes the rest, so
    // the order of the blocks decides who sits outside: tabs, search panel, side panel.
    const int border = FBorderStyle == bsSingle ? 1 : 0;
    QRect area = rect().adjusted(border, border, -border, -border);
    // isVisibleTo is used because isVisible stays false until the window itself is shown, and the
    // first layout would then miss the part.
    if (FTabs->isVisibleTo(this)) {
        FTabs->setGeometry(area.left(), area.top(), area.width(), 22);
        area.setTop(area.top() + 22);
    }
    if (FSearchFrm->isVisibleTo(this)) {
        // The panel gets at most half the width but no less than 50, unless it is narrower itself.
        // In an area 600 wide, a panel of 400 shrinks to 300.
        const int w = std::min(FSearchFrm->width(), std::max(50, area.width() / 2));
        // QRect::right() is left plus width minus 1, so 1 is added to reach the true edge before
        // the width is taken off.
        FSearchFrm->setGeometry(area.right() + 1 - w, area.top(), w, area.height());
        area.setRight(area.right() - w);
        if (FFindSplitter->isVisibleTo(this)) {
            FFindSplitter->setGeometry(area.right() + 1 - 4, area.top(), 4, area.height());
            area.setRight(area.right() - 4);
        }
    }
    // Only one side panel is placed; if both are visible the outline wins.
    QWidget *side = FOutline->isVisibleTo(this) ? static_cast<QWidget *>(FOutline)
                    : FThumbnail->isVisibleTo(this) ? static_cast<QWidget *>(FThumbnail)
                                                    : nullptr;
    if (side) {
        const int w = std::min(side->width(), std::max(30, area.width() / 2));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        side->setGeometry(rtl ? area.right() + 1 - w : area.left(), area.top(), w, area.height());
        if (rtl)
            area.setRight(area.right() - w);
        else
            area.setLeft(area.left() + w);
        // The splitter is tied to whichever panel is on show, so dragging it resizes the right
        // one.
        FSplitter->SetControl(side);
        if (FSplitter->isVisibleTo(this)) {
            FSplitter->setGeometry(rtl ? area.right() + 1 - 4 : area.left(), area.top(), 4, area.height());
            if (rtl)
                area.setRight(area.right() - 4);
            else
                area.setLeft(area.left() + 4);
        }
    }
    FWorkspace->setGeometry(area);
    // The message keeps its size and is only moved to stay centred.
    if (FMessagePanel->isVisible())
        FMessagePanel->move((width() - 260) / 2, (height() - 75) / 3);
}

// Empties both views and sets their scroll ranges to zero, so no range is left over from pages
// that are gone.
void TvdxPreview::ClearPageLists()
{
    FWorkspace->ClearPageList();
    FThumbnail->ClearPageList();
    UpdateOutline();
    FWorkspace->SetHorzRange(0);
    FWorkspace->SetVertRange(0);
    FThumbnail->SetHorzRange(0);
    FThumbnail->SetVertRange(0);
}
