// The preview's side parts: tabs of several prepared reports, the outline
// tree with its sorting and the panels' visibility.
#include "preview/control/vdxPreview.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "preview/control/vdxPreviewSplitter.h"
#include "preview/control/vdxPreviewTabs.h"
#include "preview/search/vdxSearchForm.h"
#include "preview/vdxToolPanels.h"
#include "preview/workspace/vdxPreviewWorkspace.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>

namespace {

// Bounds the recursion of addOutlineNodes: depths 0 to 256 are read and anything deeper is left
// out of the tree.
constexpr int tabsMaxOutlineDepth = 256;
constexpr int tabsCloseImage = 17;

QIcon tabsCloseIcon()
{
    TvdImageList *images = GetImageResources()->PreviewButtonImages();
    // Index 17 needs at least 18 images; with a shorter list the tab just has no icon, while
    // tabsMouseUp still works from coordinates alone.
    if (!images || images->Count() <= tabsCloseImage)
        return QIcon();
    return images->Icon(tabsCloseImage);
}

// Reorders the children of a node (the top level for none), recursively,
// keeping which nodes were expanded.
void tabsSortOutline(QTreeWidget *tree, QTreeWidgetItem *parent,
                     const std::function<bool(const QString &, const QString &)> &less)
{
    QList<QTreeWidgetItem *> items;
    QList<bool> expanded;
    // The expanded flags are read before the items are taken out, because Qt keeps that state in
    // the view and a detached item reports false.
    if (parent) {
        for (int i = 0; i < parent->childCount(); ++i)
            expanded << parent->child(i)->isExpanded();
        items = parent->takeChildren();
    } else {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            expanded << tree->topLevelItem(i)->isExpanded();
        while (tree->topLevelItemCount() > 0)
            items << tree->takeTopLevelItem(0);
    }
    // Positions are sorted instead of the items, so that each item's flag can be found again.
    // Captions C, A, B give the order 1, 2, 0, and expanded[1] still belongs to A.
    QList<int> order(items.size());
    for (int i = 0; i < items.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return less(items[a]->text(0), items[b]->text(0)); });
    QList<QTreeWidgetItem *> sorted;
    for (int i : order)
        sorted << items[i];
    if (parent)
        parent->addChildren(sorted);
    else
        tree->addTopLevelItems(sorted);
    // Runs only after the items are back in the tree, since a detached item cannot be expanded.
    // The children are sorted first because that takes them out and puts them back under the item.
    for (int k = 0; k < order.size(); ++k) {
        QTreeWidgetItem *item = items[order[k]];
        tabsSortOutline(tree, item, less);
        item->setExpanded(expanded[order[k]]);
    }
}

} // namespace

// ---------------------------------------------------------------------------
void TvdxPreview::addTabCloseImage()
{
    // Every tab but the first carries the close icon.
    for (int i = 0; i < FTabs->count(); ++i)
        FTabs->setTabIcon(i, i == 0 ? QIcon() : tabsCloseIcon());
}

// The strip and FTabItems are parallel lists: the same index means the same tab in both, so they
// must grow and shrink together. The item keeps tabName even when a caption is shown, and HasTab
// and SwitchToTab look for that name.
void TvdxPreview::AddPreviewTab(TvdxReport *aReport, const QString &tabName, const QString &tabCaption,
                                bool freeObjects, TvdxComponent *aDetailPage)
{
    Lock();
    try {
        {
            // The strip's signals stay blocked until both lists have the new tab, so no handler
            // sees them at different lengths. tabsChange is then called by hand, once.
            const QSignalBlocker block(FTabs);
            FTabs->addTab(tabCaption.isEmpty() ? tabName : tabCaption);
            FTabItems->AddTab(aReport, aDetailPage, tabName, freeObjects);
            addTabCloseImage();
            FTabs->setCurrentIndex(FTabs->count() - 1);
        }
        setTabsVisible(FTabs->count() > 1);
        tabsChange();
    } catch (...) {
        // Unlock has to run on both ways out, or the preview would stay locked after an exception.
        Unlock(true);
        throw;
    }
    Unlock(true);
}

void TvdxPreview::AddPreviewTabOrSwitch(TvdxReport *aReport, const QString &tabName, const QString &tabCaption,
                                        bool freeObjects, TvdxComponent *aDetailPage)
{
    if (HasTab(aReport)) {
        SwitchToTab(aReport);
        return;
    }
    // An empty name falls back to the file name without its folder, so "reports/sales.xml" gives
    // "sales.xml", and then to the name in the report's options. Without a report the name stays
    // empty.
    QString name = tabName;
    if (name.isEmpty() && aReport)
        name = QFileInfo(aReport->FileName()).fileName();
    if (name.isEmpty() && aReport)
        name = aReport->ReportOptions()->Name();
    AddPreviewTab(aReport, name, tabCaption, freeObjects, aDetailPage);
}

bool TvdxPreview::HasTab(const QString &tabName)
{
    for (int i = 0; i < FTabItems->Count(); ++i)
        if (FTabItems->GetItems(i)->Name == tabName)
            return true;
    return false;
}

bool TvdxPreview::HasTab(TvdxReport *aReport)
{
    if (!aReport)
        return false;
    for (int i = 0; i < FTabItems->Count(); ++i) {
        TvdxPreviewTabItem *item = FTabItems->GetItems(i);
        // The report alone is not enough: a tab counts only while it holds the pages the report
        // has now. A report that has since been given other pages therefore gets a new tab from
        // AddPreviewTabOrSwitch.
        if (item->Report == aReport && item->PreviewPages == aReport->PreviewPages())
            return true;
    }
    return false;
}

bool TvdxPreview::HasVisibleTabs() { return FTabs->count() > 1; }

// The first tab with exactly this name wins and an unknown name changes nothing. Unlike the
// overload taking a report, this one runs tabsChange even when the tab is already current.
void TvdxPreview::SwitchToTab(const QString &tabName)
{
    for (int i = 0; i < FTabItems->Count(); ++i)
        if (FTabItems->GetItems(i)->Name == tabName) {
            {
                const QSignalBlocker block(FTabs);
                FTabs->setCurrentIndex(i);
            }
            tabsChange();
            return;
        }
}

void TvdxPreview::SwitchToTab(TvdxReport *aReport)
{
    if (!aReport)
        return;
    for (int i = 0; i < FTabItems->Count(); ++i) {
        TvdxPreviewTabItem *item = FTabItems->GetItems(i);
        if (item->Report == aReport && item->PreviewPages == aReport->PreviewPages()) {
            if (FTabs->currentIndex() == i)
                return;
            {
                const QSignalBlocker block(FTabs);
                FTabs->setCurrentIndex(i);
            }
            tabsChange();
            return;
        }
    }
}

void TvdxPreview::tabsChange()
{
    // The mouse-leave goes out before SetCurrentTab, while PreviewPages still answers for the tab
    // being left.
    if (TvdxCustomPreviewPages *pages = PreviewPages())
        pages->FireMouseLeave();
    if (FTabs->currentIndex() < 0)
        return;
    Lock();
    try {
        FTabItems->SetCurrentTab(FTabs->currentIndex());
        // An open search does not carry over to another tab: closing the panel also drops
        // FSearch.Found, whose rectangle belongs to the old pages.
        if (IvdxPreviewHost *host = Host(); host && host->FindDown()) {
            host->SetFindDown(false);
            SetFindFmVisible(false);
        }
    } catch (...) {
        Unlock(true);
        throw;
    }
    Unlock(true);
}

void TvdxPreview::RemoveTab(int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= FTabItems->Count())
        return;
    {
        const QSignalBlocker block(FTabs);
        // A neighbour is selected before the removal: closing tab 2 selects 1, closing tab 0
        // selects 1, which then moves down to 0. With a single tab, index 1 does not exist and
        // QTabBar ignores the call.
        FTabs->setCurrentIndex(tabIndex > 0 ? tabIndex - 1 : 1);
    }
    Lock();
    try {
        {
            const QSignalBlocker block(FTabs);
            FTabs->removeTab(tabIndex);
        }
        FTabItems->DeleteTab(tabIndex);
        addTabCloseImage();
        // Read again after the removal, as the strip has renumbered its tabs. It is -1 once the
        // strip is empty, and then no report is attached.
        const int current = FTabs->currentIndex();
        if (current >= 0 && current < FTabItems->Count()) {
            if (TvdxReport *report = FTabItems->GetItems(current)->Report) {
                const bool old = FCalledFromPreview;
                FCalledFromPreview = true;
                report->SetPreview(this);
                // The old value is put back rather than false, so a caller that had already raised
                // the flag still finds it raised.
                FCalledFromPreview = old;
            }
            FTabItems->SetCurTab(current);
            FTabItems->SetCurrentTab(current);
        }
    } catch (...) {
        Unlock(true);
        throw;
    }
    Unlock(true);
    setTabsVisible(FTabs->count() > 1);
    // With the last tab gone there are no pages to show, so the page lists are emptied and the
    // preview goes back to its uninitialized state before repainting.
    if (FTabItems->Count() == 0) {
        ClearPageLists();
        FInitialized = false;
        RepaintPages();
    }
}

void TvdxPreview::ClearAllTabs()
{
    const bool old = FCalledFromPreview;
    FCalledFromPreview = true;
    if (TvdxReport *report = GetReport())
        if (report->Preview() == this)
            report->SetPreview(nullptr);
    // Several tabs may have left the report with other pages than its first ones, so the first
    // tab's pages are handed back before the items are cleared. The report lets go of the preview
    // only if it still points to this one.
    if (TvdxPreviewTabItem *first = FTabItems->GetItems(0))
        if (TvdxReport *report = first->Report) {
            if (first->PreviewPages)
                report->SetPreviewPages(first->PreviewPages);
            if (report->Preview() == this)
                report->SetPreview(nullptr);
        }
    FTabItems->ClearItems();
    {
        const QSignalBlocker block(FTabs);
        // The strip is cut from its end down to the number of items ClearItems leaves, not to
        // zero, which keeps the two lists the same length.
        while (FTabs->count() > FTabItems->Count())
            FTabs->removeTab(FTabs->count() - 1);
    }
    FCalledFromPreview = old;
    setTabsVisible(FTabs->count() > 1);
}

void TvdxPreview::setTabsVisible(bool visible)
{
    FTabs->setVisible(visible);
    layoutParts();
    // Saving all tabs is offered only while the strip shows and the export button is among the
    // preview's buttons.
    if (IvdxPreviewHost *host = Host())
        host->SetSaveAllTabsVisible(visible && HasButton(TvdxPreviewOptions::pbExport));
}

void TvdxPreview::tabsMouseUp(QMouseEvent *event)
{
    const int current = FTabs->currentIndex();
    // The first tab cannot be closed.
    if (current < 1)
        return;
    const QRect r = FTabs->tabRect(current);
    const QPoint p = event->position().toPoint();
    // The close box lies 8 to 18 pixels from the tab's left edge and 6 to 18 from the top, borders
    // included. For a tab starting at x 100, a release at x from 108 to 118 closes it.
    if (event->button() == Qt::LeftButton && p.x() >= r.left() + 8 && p.x() <= r.left() + 18 && p.y() >= 6
        && p.y() <= 18)
        RemoveTab(current);
}

bool TvdxPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTabs && event->type() == QEvent::MouseButtonRelease) {
        // The strip selected on the press; the close box acts on the release.
        const int count = FTabs->count();
        tabsMouseUp(static_cast<QMouseEvent *>(event));
        // A release that closed a tab is swallowed, as the tab it was meant for is gone. Otherwise
        // the count is unchanged and the strip handles the event as usual.
        return FTabs->count() != count;
    }
    return TvdxCustomPreview::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
TvdxTreeView *TvdxPreview::OutlineTree() const { return FOutline->TreeView(); }

// Rebuilds the tree in the outline's own order, which is also how applyOutlineSort returns to the
// unsorted state. Signals are blocked so that clearing and filling do not look like the user
// picking a node.
void TvdxPreview::UpdateOutline()
{
    TvdxTreeView *tree = OutlineTree();
    const QSignalBlocker block(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (pages && pages->Outline()) {
        // addOutlineNodes reads from whatever level the outline stands at, so the outline is set
        // to its root first. It is left at the root for the next reader.
        pages->Outline()->LevelRoot();
        addOutlineNodes(nullptr, 0);
        pages->Outline()->LevelRoot();
    }
    if (TvdxReport *report = GetReport(); report && report->PreviewOptions()->OutlineExpand())
        tree->expandAll();
    tree->setUpdatesEnabled(true);
    if (tree->topLevelItemCount() > 0)
        tree->scrollToItem(tree->topLevelItem(0), QAbstractItemView::PositionAtTop);
}

// Copies the outline's current level below parent, or to the top level for none, and recurses.
// PreviewPages and its Outline must exist, which UpdateOutline checks beforehand.
void TvdxPreview::addOutlineNodes(QTreeWidgetItem *parent, int depth)
{
    TvdxCustomOutline *outline = PreviewPages()->Outline();
    if (depth > tabsMaxOutlineDepth)
        return;
    const int count = outline->Count();
    for (int i = 0; i < count; ++i) {
        QString text;
        int page = 0, top = 0;
        outline->GetItem(i, text, page, top);
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(OutlineTree());
        node->setText(0, text);
        // The roles carry a position here, not images: the page, turned from 0-based to 1-based,
        // and the offset on it. Index 2 is stored as 3, and OutlineClick reads both back.
        node->setData(0, vdxImageIndexRole, page + 1);
        node->setData(0, vdxSelectedIndexRole, top);
        // Each LevelDown needs its LevelUp, or the next GetItem would read from the wrong level.
        // The depth check returns before moving the outline, so the pair stays balanced there too.
        outline->LevelDown(i);
        addOutlineNodes(node, depth + 1);
        outline->LevelUp();
    }
}

void TvdxPreview::OutlineClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const int page = node->data(0, vdxImageIndexRole).toInt();
    const int top = node->data(0, vdxSelectedIndexRole).toInt();
    SetPosition(page, top);
    // The stored page is held to the existing ones: 12 of 10 pages gives 10, and with no pages the
    // range shrinks to 0. The page is activated here only if SetPosition has not already made it
    // current.
    const int shown = std::clamp(page, PageCount() > 0 ? 1 : 0, PageCount());
    if (shown != FPageNo) {
        ActivatePage(shown);
        DoPageChanged();
    }
    FWorkspace->setFocus();
}

void TvdxPreview::SetOutlineExpanded(bool expanded)
{
    TvdxTreeView *tree = OutlineTree();
    tree->setUpdatesEnabled(false);
    if (expanded)
        tree->expandAll();
    else
        tree->collapseAll();
    tree->setUpdatesEnabled(true);
}

void TvdxPreview::createSortPopup()
{
    FSortPopUp = new QMenu(this);
    // The group is exclusive, so checking one order unchecks the others.
    auto *group = new QActionGroup(FSortPopUp);
    // A tag serves twice: as the image's index in the button list and as the code OutlineToolClick
    // turns into a sort type. The same three numbers appear again in applyOutlineSort and must
    // agree.
    const struct {
        const char *key;
        const char *text;
        int tag;
    } items[] = {{"4330", "No Sort", 33}, {"4328", "Ascending (A-Z)", 31}, {"4329", "Descending (Z-A)", 32}};
    for (const auto &it : items) {
        TvdImageList *images = GetImageResources()->PreviewButtonImages();
        QIcon icon = images && it.tag < images->Count() ? images->Icon(it.tag) : QIcon();
        auto *action = new QAction(icon, ResText(QString::fromLatin1(it.key), QString::fromLatin1(it.text)), FSortPopUp);
        action->setCheckable(true);
        action->setData(it.tag);
        action->setChecked(it.tag == 33);
        group->addAction(action);
        FSortPopUp->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { OutlineToolClick(action); });
    }
}

// Serves two kinds of sender: the sort menu's actions, told apart by their data, and the tool
// panel's buttons, told apart by Tag. Other senders and tags do nothing.
void TvdxPreview::OutlineToolClick(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender)) {
        const int tag = action->data().toInt();
        const TvdxTreeSortType type = tag == 31 ? dtsAscending : tag == 32 ? dtsDescending : dtsUnsorted;
        if (type != FOutlineTreeSortType)
            SetOutlineTreeSortType(type);
        return;
    }
    if (auto *button = qobject_cast<TvdxToolPanelButton *>(sender)) {
        switch (button->Tag) {
        case 0:
            // The menu opens at the button's lower left corner, given in screen coordinates.
            FSortPopUp->popup(button->mapToGlobal(QPoint(0, button->height())));
            break;
        case 13:
            SetOutlineExpanded(false);
            break;
        case 14:
            SetOutlineExpanded(true);
            break;
        default:
            break;
        }
    }
}

void TvdxPreview::SetOutlineTreeSortType(TvdxTreeSortType value)
{
    if (value == FOutlineTreeSortType)
        return;
    FOutlineTreeSortType = value;
    applyOutlineSort();
}

// Brings the button's image, the menu's check marks and the tree in line with
// FOutlineTreeSortType. The marks are set here as well because the order can also be changed from
// code, without a click on the menu.
void TvdxPreview::applyOutlineSort()
{
    if (FSortButton) {
        FSortButton->ImageIndex = FOutlineTreeSortType == dtsAscending    ? 31
                                  : FOutlineTreeSortType == dtsDescending ? 32
                                                                          : 33;
        FSortButton->update();
    }
    for (QAction *a : FSortPopUp->actions())
        a->setChecked(a->data().toInt() == (FOutlineTreeSortType == dtsAscending    ? 31
                                            : FOutlineTreeSortType == dtsDescending ? 32
                                                                                    : 33));
    TvdxTreeView *tree = OutlineTree();
    switch (FOutlineTreeSortType) {
    case dtsAscending:
        // Alphabetical whatever the case; the locale settles ties.
        tabsSortOutline(tree, nullptr, [](const QString &a, const QString &b) {
            // So "apple" comes before "Banana", and only captions that differ in nothing but case
            // reach the locale's comparison.
            const int c = a.compare(b, Qt::CaseInsensitive);
            return (c != 0 ? c : a.localeAwareCompare(b)) < 0;
        });
        break;
    // The captions A, b, a come out as b, a, A, so this is not simply the ascending order turned
    // round.
    case dtsDescending:
        // Ordinal: lower-case letters come after every capital.
        tabsSortOutline(tree, nullptr, [](const QString &a, const QString &b) { return QString::compare(a, b) > 0; });
        break;
    // No earlier order is remembered, so the tree is filled again from the outline, and its
    // expansion starts over from the report's OutlineExpand option.
    case dtsUnsorted:
        UpdateOutline();
        break;
    }
}

// ---------------------------------------------------------------------------
bool TvdxPreview::OutlineVisible() const { return FOutlineShown; }

// The outline and the thumbnails share one place beside the pages, so showing one hides the other.
// Hiding the outline leaves the thumbnails as they are.
void TvdxPreview::SetOutlineVisible(bool value)
{
    const bool changed = value != FOutlineShown;
    FOutlineShown = value;
    if (value) {
        FThumbShown = false;
        FThumbnail->hide();
    }
    FOutline->setVisible(value);
    // The splitter serves both panels and stays as long as either is shown.
    FSplitter->setVisible(value || FThumbShown);
    if (IvdxPreviewHost *host = Host())
        host->SetOutlineDown(value);
    layoutParts();
    if (changed)
        UpdatePages();
}

bool TvdxPreview::ThumbnailVisible() const { return FThumbShown; }

void TvdxPreview::SetThumbnailVisible(bool value)
{
    const bool changed = value != FThumbShown;
    FThumbShown = value;
    if (value) {
        FOutlineShown = false;
        FOutline->hide();
    }
    FThumbnail->setVisible(value);
    FSplitter->setVisible(value || FOutlineShown);
    if (IvdxPreviewHost *host = Host())
        host->SetThumbDown(value);
    layoutParts();
    if (changed)
        UpdatePages();
    // Scrolling comes last, when the list has been laid out and the pages updated.
    if (value)
        FThumbnail->ScrollToPage(FPageNo);
}

int TvdxPreview::OutlineWidth() const { return FOutline->width(); }

// The outline and the thumbnails take the same width, at least 30, while the search panel never
// goes below 183. A value of 100 gives 100 and 183; 250 gives 250 for all three; 10 gives 30 and
// 183.
void TvdxPreview::SetOutlineWidth(int value)
{
    FOutlineWidth = std::max(30, value);
    FOutline->resize(FOutlineWidth, FOutline->height());
    FThumbnail->resize(FOutlineWidth, FThumbnail->height());
    // The search panel keeps room for its options' captions.
    FSearchFrm->resize(std::max(183, FOutlineWidth), FSearchFrm->height());
    layoutParts();
}

void TvdxPreview::SetOutlineColor(TColor value)
{
    FOutlineColor = value;
    // The palette is changed as a copy and set again, with only the background behind the items
    // replaced.
    QPalette pal = FOutline->TreeView()->palette();
    pal.setColor(QPalette::Base, toQColor(value));
    FOutline->TreeView()->setPalette(pal);
}
