/*
 * Keeps a tree of records in step with the items of a tree widget and filters the widget by
 * deleting and recreating items from those records. The model's signals feed the records: rows the
 * program adds or removes change them, while m_updating marks the changes Filter makes itself,
 * which must leave the records in place. Filter walks the records depth first, and walk decides
 * for each one between makeVisible and hide. New items wait in one run per depth so that
 * neighbours enter the view together. The rest turns item lists into selection ranges and paints
 * an expand button over the viewport, whose rectangle must be recomputed after a change of size,
 * DPI or corner.
 */
#include "preview/vdxTreeView.h"
#include "core/vdxUtils.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>

// ----------------------------------------------------------------- records

TvdxDataNode::~TvdxDataNode()
{
    // Children go first, while this node can still be reached as their parent. The item behind
    // FOriginalNode is not deleted here; it belongs to the widget.
    Clear();
    FOriginalNode = nullptr;
    Unlink();
}

void TvdxDataNode::Clear()
{
    // Ends because each child's destructor calls Unlink, which moves FFirstChild on: with children
    // A, B, C, deleting A leaves B first.
    while (FFirstChild)
        delete FFirstChild; // unlinks itself
}

// Takes the node out of its sibling chain with its own children still attached. The neighbours and
// the parent are patched before the node's links are cleared, since the patches read them.
void TvdxDataNode::Unlink()
{
    if (FPrevSibling)
        FPrevSibling->FNextSibling = FNextSibling;
    if (FNextSibling)
        FNextSibling->FPrevSibling = FPrevSibling;
    if (FParent && FParent->FFirstChild == this)
        FParent->FFirstChild = FNextSibling;
    FParent = FPrevSibling = FNextSibling = nullptr;
}

namespace {

// Saves what a node needs to come back: text, icon and three roles of column 0. Anything else set
// on an item, such as a tooltip or a font, is not kept while the node is hidden.
void copyFromItem(TvdxDataNode *rec, const QTreeWidgetItem *item)
{
    rec->FText = item->text(0);
    rec->FData = item->data(0, vdxNodeDataRole);
    const QVariant ii = item->data(0, vdxImageIndexRole), si = item->data(0, vdxSelectedIndexRole);
    // An unset role must become -1 explicitly, as toInt on an invalid QVariant gives 0, which
    // would pass for a real index.
    rec->FImageIndex = ii.isValid() ? ii.toInt() : -1;
    rec->FSelectedIndex = si.isValid() ? si.toInt() : -1;
    rec->FIcon = item->icon(0);
}

void copyToItem(const TvdxDataNode *rec, QTreeWidgetItem *item)
{
    item->setText(0, rec->FText);
    // Unset values are not written, so a recreated item has the same roles unset as before and
    // reads back as -1 the next time.
    if (rec->FData.isValid())
        item->setData(0, vdxNodeDataRole, rec->FData);
    if (rec->FImageIndex != -1)
        item->setData(0, vdxImageIndexRole, rec->FImageIndex);
    if (rec->FSelectedIndex != -1)
        item->setData(0, vdxSelectedIndexRole, rec->FSelectedIndex);
    if (!rec->FIcon.isNull())
        item->setIcon(0, rec->FIcon);
}

} // namespace

// ------------------------------------------------------------------- view

TvdxTreeView::TvdxTreeView(QWidget *owner) : QTreeWidget(owner), m_root(new TvdxDataNode)
{
    setHeaderHidden(true);
    // Without tracking, move events come only while a mouse button is held, and the expand button
    // would not light up under a passing pointer.
    setMouseTracking(true);
    m_ppi = vdScreenPPI();
    // 16 pixels at 96 PPI, so 24 at 144.
    m_buttonWidth = MulDiv(16, m_ppi, 96);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &TvdxTreeView::onRowsInserted);
    // The signal sent before the removal is used because the items must still be reachable by row
    // to find their records.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, &TvdxTreeView::onRowsAboutToBeRemoved);
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, &TvdxTreeView::onAboutToReset);
    updateButtonRect();
}

TvdxTreeView::~TvdxTreeView()
{
    // The base destructor deletes the items after this body has run. The flag and the disconnect
    // keep its signals away from records that are already freed.
    m_updating = true;
    model()->disconnect(this);
    m_records.clear();
    delete m_root;
}

// Counts hidden nodes as well as visible ones, but not the root. It visits the whole tree on each
// call.
int TvdxTreeView::RecordCount() const
{
    int n = 0;
    std::function<void(const TvdxDataNode *)> count = [&](const TvdxDataNode *r) {
        for (const TvdxDataNode *c = r->FFirstChild; c; c = c->FNextSibling) {
            ++n;
            count(c);
        }
    };
    count(m_root);
    return n;
}

TvdxDataNode *TvdxTreeView::addRecord(QTreeWidgetItem *item)
{
    // A known item keeps its record, so a repeated call links nothing twice.
    if (m_records.contains(item))
        return m_records.value(item);
    auto *rec = new TvdxDataNode;
    rec->FOriginalNode = item;
    copyFromItem(rec, item);
    QTreeWidgetItem *parentItem = item->parent();
    TvdxDataNode *parent = parentItem ? m_records.value(parentItem) : m_root;
    if (!parent)
        parent = addRecord(parentItem);
    rec->FParent = parent;
    // Left link: after the record of the previous sibling, else first child.
    const int index = parentItem ? parentItem->indexOfChild(item) : indexOfTopLevelItem(item);
    QTreeWidgetItem *prevItem = index > 0 ? (parentItem ? parentItem->child(index - 1) : topLevelItem(index - 1))
                                          : nullptr;
    // Hidden records may lie between two visible neighbours; the new one goes directly after the
    // visible one on its left. With records A, b (hidden), C and an item inserted between A and C,
    // the order becomes A, new, b, C.
    TvdxDataNode *prev = prevItem ? m_records.value(prevItem) : nullptr;
    if (prev) {
        rec->FPrevSibling = prev;
        rec->FNextSibling = prev->FNextSibling;
        if (prev->FNextSibling)
            prev->FNextSibling->FPrevSibling = rec;
        prev->FNextSibling = rec;
    } else {
        rec->FNextSibling = parent->FFirstChild;
        if (parent->FFirstChild)
            parent->FFirstChild->FPrevSibling = rec;
        parent->FFirstChild = rec;
    }
    // Must come before the children are handled, because addRecord looks up their parent in
    // m_records.
    m_records.insert(item, rec);
    addChildRecords(item, rec);
    return rec;
}

// The children of a node that has just got its record: a subtree built
// apart comes in with one insertion, and its records follow in order.
void TvdxTreeView::addChildRecords(QTreeWidgetItem *item, TvdxDataNode *rec)
{
    const int count = item->childCount();
    // The quick way below appends records in row order without searching for each item's index. It
    // is right only if the record has no children and none of the child items is known yet;
    // otherwise each child goes through addRecord, which finds its place.
    bool fresh = rec->FFirstChild == nullptr;
    for (int i = 0; i < count && fresh; ++i)
        fresh = !m_records.contains(item->child(i));
    if (!fresh) {
        for (int i = 0; i < count; ++i)
            addRecord(item->child(i));
        return;
    }
    TvdxDataNode *prev = nullptr;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *childItem = item->child(i);
        auto *child = new TvdxDataNode;
        child->FOriginalNode = childItem;
        copyFromItem(child, childItem);
        child->FParent = rec;
        if (prev)
            prev->FNextSibling = child;
        else
            rec->FFirstChild = child;
        child->FPrevSibling = prev;
        m_records.insert(childItem, child);
        addChildRecords(childItem, child);
        prev = child;
    }
}

void TvdxTreeView::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Items inserted by Filter were bound to their existing records in makeVisible.
    if (m_updating)
        return;
    QTreeWidgetItem *parentItem = parent.isValid() ? itemFromIndex(parent) : nullptr;
    // Ascending order matters: when a row is handled, the record of the row before it already
    // exists to link to.
    for (int row = first; row <= last; ++row)
        if (QTreeWidgetItem *item = parentItem ? parentItem->child(row) : topLevelItem(row))
            addRecord(item);
}

// Cuts the tie between items and records for a whole subtree but leaves the records in their tree.
// It is needed before items die, or m_records would keep dangling keys and the records dangling
// pointers.
void TvdxTreeView::unbind(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        unbind(item->child(i));
    if (TvdxDataNode *rec = m_records.take(item))
        rec->FOriginalNode = nullptr;
}

void TvdxTreeView::dropRecord(QTreeWidgetItem *item)
{
    // Fetched before unbind, which removes the entry from the map.
    TvdxDataNode *rec = m_records.value(item);
    unbind(item);
    delete rec; // with the records of hidden descendants
}

void TvdxTreeView::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    QTreeWidgetItem *parentItem = parent.isValid() ? itemFromIndex(parent) : nullptr;
    for (int row = first; row <= last; ++row) {
        QTreeWidgetItem *item = parentItem ? parentItem->child(row) : topLevelItem(row);
        if (!item)
            continue;
        // A node the filter hides keeps its record; one the program deletes does not.
        if (m_updating)
            unbind(item);
        else
            dropRecord(item);
    }
}

// Clearing the widget drops hidden nodes too, and the last filter with them, so UpdateFilter does
// nothing until Filter is called again. The root record itself stays for the nodes to come.
void TvdxTreeView::onAboutToReset()
{
    if (m_updating)
        return;
    m_records.clear();
    m_root->Clear();
    m_lastFilter.clear();
}

// Gives the record an item again, creating hidden ancestors first. The result is always a new
// item, so a pointer to the item from before it was hidden must not be used.
QTreeWidgetItem *TvdxTreeView::makeVisible(TvdxDataNode *rec, int depth)
{
    if (rec->FOriginalNode)
        return rec->FOriginalNode;
    // A hidden parent is created during its children's walk, before its own turn. It is not yet
    // counted at its level, so the counter there still gives its right index.
    QTreeWidgetItem *parentItem = rec->FParent == m_root ? nullptr : makeVisible(rec->FParent, depth - 1);
    // Back to its place among its siblings: after those that are visible.
    const int index = m_levelVisible[depth];
    auto *item = new QTreeWidgetItem;
    copyToItem(rec, item);
    rec->FOriginalNode = item;
    m_records.insert(item, rec);
    // Not in a widget yet means the parent sits in a pending run; the child then enters the view
    // along with it.
    if (parentItem && !parentItem->treeWidget()) {
        // A parent that is itself waiting takes its children quietly.
        parentItem->insertChild(index, item);
        return item;
    }
    // Neighbouring new siblings go into the view together.
    PendingRun &run = m_runs[depth];
    // A run holds only consecutive rows under one parent. With a start of 1 and two items, an item
    // for index 3 joins it; one for index 4 means a visible sibling lies between, so the run goes
    // in first.
    if (!run.items.isEmpty() && (run.parent != parentItem || run.start + run.items.size() != index))
        flush(depth);
    if (run.items.isEmpty()) {
        run.parent = parentItem;
        run.start = index;
    }
    run.items.append(item);
    return item;
}

void TvdxTreeView::flush(int depth)
{
    PendingRun &run = m_runs[depth];
    if (run.items.isEmpty())
        return;
    if (run.parent)
        run.parent->insertChildren(run.start, run.items);
    else
        insertTopLevelItems(run.start, run.items);
    run.items.clear();
}

// Called only for items without children, since deleting an item deletes its subtree. The record
// takes the item's present values first, as the program may have changed them since the last copy.
void TvdxTreeView::hide(TvdxDataNode *rec)
{
    QTreeWidgetItem *item = rec->FOriginalNode;
    copyFromItem(rec, item);
    m_records.remove(item);
    rec->FOriginalNode = nullptr;
    delete item;
}

// Filters one level of records after the levels below it. A node stays if it matches or still has
// a child item: with the filter "ab", a node "X" over "Cab" remains as the path to it, while an
// "X" without such a child is hidden.
void TvdxTreeView::walk(TvdxDataNode *parent, int depth, const QString &upper, const QString &filter)
{
    if (int(m_levelVisible.size()) <= depth) {
        m_levelVisible.resize(depth + 1);
        m_runs.resize(depth + 1);
    }
    // Counts the visible siblings passed so far under this parent, which is the row where the next
    // returning node belongs.
    m_levelVisible[depth] = 0;
    for (TvdxDataNode *rec = parent->FFirstChild; rec; rec = rec->FNextSibling) {
        walk(rec, depth + 1, upper, filter);
        // A visible node may have been renamed since its record was made; a hidden one is judged
        // by its saved text.
        if (rec->FOriginalNode)
            rec->FText = rec->FOriginalNode->text(0);
        bool match = false;
        // The handler gets null for a node that is hidden at the moment, and the filter in its
        // original case. It can only add matches: after false, the text is still tested, ignoring
        // case.
        if (OnFilterCompare)
            match = OnFilterCompare(this, rec->FOriginalNode, filter);
        if (!match)
            match = rec->FText.toUpper().contains(upper);
        if (match || upper.isEmpty())
            makeVisible(rec, depth);
        else if (rec->FOriginalNode && rec->FOriginalNode->childCount() == 0)
            hide(rec);
        if (rec->FOriginalNode)
            ++m_levelVisible[depth];
    }
    // Has to happen before returning, because the caller's childCount test must see the children
    // that have just come back.
    flush(depth);
}

void TvdxTreeView::Filter(const QString &filter)
{
    // Keeps a handler called during the walk from starting a second one on the same counters and
    // runs.
    if (m_updating)
        return;
    const QString upper = filter.toUpper();
    // Silences the view's own signals only. The model's still arrive at the slots above, which is
    // why m_updating is needed as well.
    const QSignalBlocker block(this);
    setUpdatesEnabled(false);
    // Every node is expanded afterwards anyway; collapsed, the view need not
    // lay out each node the filter adds or takes.
    if (ExpandLevel < 0)
        collapseAll();
    m_updating = true;
    walk(m_root, 0, upper, filter);
    // Read after the walk, when the items of hidden nodes are gone and the remaining pointers are
    // valid. A node that was hidden while selected comes back unselected.
    const QList<QTreeWidgetItem *> selected = selectedItems();
    clearSelection();
    m_updating = false;
    m_lastFilter = filter;
    // Expansion is not stored in the records: a negative ExpandLevel opens every node, any other
    // value just the first top-level one.
    if (ExpandLevel < 0)
        expandAll();
    else if (topLevelItemCount() > 0)
        topLevelItem(0)->setExpanded(true);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
    setUpdatesEnabled(true);
}

void TvdxTreeView::ResetFilter()
{
    if (!m_lastFilter.isEmpty())
        Filter(QString());
    m_lastFilter.clear();
}

// Nodes added or renamed while a filter is in force are not tested on the spot; this applies the
// filter to them.
void TvdxTreeView::UpdateFilter()
{
    if (!m_lastFilter.isEmpty())
        Filter(m_lastFilter);
}

// ---------------------------------------------------------- expand button

void TvdxTreeView::DPIChanged(int newPPI)
{
    if (newPPI <= 0 || newPPI == m_ppi)
        return;
    // Scaled from 16 each time and not from the previous width, so rounding does not build up over
    // several changes.
    m_buttonWidth = MulDiv(16, newPPI, 96);
    m_ppi = newPPI;
    updateButtonRect();
}

// Both corner points belong to the QRect, so it is one pixel wider and higher than w. In a
// viewport 200 by 100 with w at 16, the top button spans x 180 to 196 and y 2 to 18, the bottom
// one y 82 to 98.
void TvdxTreeView::updateButtonRect()
{
    const int w = m_buttonWidth;
    const QSize c = viewport()->size();
    if (m_expandAlign == ftaTop)
        m_buttonRect = QRect(QPoint(c.width() - w - 4, 2), QPoint(c.width() - 4, w + 2));
    else
        m_buttonRect = QRect(QPoint(c.width() - w - 4, c.height() - w - 2), QPoint(c.width() - 4, c.height() - 2));
}

void TvdxTreeView::invalidateButton()
{
    viewport()->update(m_buttonRect.adjusted(-1, -1, 1, 1));
}

void TvdxTreeView::SetDrawExpandButton(bool value)
{
    m_drawExpand = value;
    invalidateButton();
}

void TvdxTreeView::SetExpandButtonState(bool value)
{
    m_expandState = value;
    invalidateButton();
}

void TvdxTreeView::SetExpandButtonAlign(TvdxToolAlign value)
{
    // Once for the old corner, to wipe the button there, and once more below for the new one.
    invalidateButton();
    m_expandAlign = value;
    updateButtonRect();
    invalidateButton();
}

void TvdxTreeView::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    if (!m_drawExpand)
        return;
    QPainter p(viewport());
    p.fillRect(m_buttonRect, toQColor(clWindow));
    // The bottom button mirrors the top one: the chevrons point up for a true state at the top or
    // a false state at the bottom.
    const bool up = m_expandState == (m_expandAlign == ftaTop);
    DrawChevrons(p, m_buttonRect, m_hot ? clWindowText : clActiveBorder, 2, 3, 2, 3, up, true);
}

void TvdxTreeView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeWidget::mouseMoveEvent(event);
    const bool hot = m_buttonRect.contains(event->position().toPoint());
    if (hot != m_hot) {
        m_hot = hot;
        invalidateButton();
    }
}

QMimeData *TvdxTreeView::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (!OnDragData)
        return QTreeWidget::mimeData(items);
    // The owner's data only: node data such as object pointers cannot be
    // written into a drag's data.
    auto *data = new QMimeData;
    OnDragData(data);
    return data;
}

void TvdxTreeView::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    // Tested anew because a press can come without a move before it.
    m_hot = m_buttonRect.contains(event->position().toPoint());
    if (m_hot && m_drawExpand) {
        // The state flips before the handler runs, so the handler reads the new one.
        SetExpandButtonState(!m_expandState);
        if (OnExpandButtonClick)
            OnExpandButtonClick(this);
    }
}

void TvdxTreeView::resizeEvent(QResizeEvent *event)
{
    invalidateButton();
    QTreeWidget::resizeEvent(event);
    updateButtonRect();
    invalidateButton();
}

// The ranges of rows of items given in the order of their rows under each
// parent (as a selection taken from the design's list is): each row is
// found walking on from the one before. False when an item comes before
// one given earlier under its parent, or is not this view's.
bool TvdxTreeView::rangesInOrder(const QList<QTreeWidgetItem *> &items, QItemSelection &selection)
{
    struct Run {
        QTreeWidgetItem *parent;
        QModelIndex parentIndex;
        int rows, next, start, end; // end < start: no run yet
    };
    std::vector<Run> runs;
    const int lastColumn = std::max(0, columnCount() - 1);
    auto close = [&](Run &r) {
        if (r.end >= r.start)
            selection.append(QItemSelectionRange(model()->index(r.start, 0, r.parentIndex),
                                                 model()->index(r.end, lastColumn, r.parentIndex)));
    };
    // Remembers the run of the previous item, since items next to each other in the list often
    // share a parent; the runs are searched only when the parent changes.
    size_t current = 0;
    for (QTreeWidgetItem *item : items) {
        // Null items and items of another view are passed over and do not make the result false.
        if (!item || item->treeWidget() != this)
            continue;
        QTreeWidgetItem *parent = item->parent();
        if (current >= runs.size() || runs[current].parent != parent) {
            current = 0;
            while (current < runs.size() && runs[current].parent != parent)
                ++current;
            if (current == runs.size())
                runs.push_back({parent, parent ? indexFromItem(parent) : QModelIndex(),
                                parent ? parent->childCount() : topLevelItemCount(), 0, 0, -1});
        }
        // Bound only after the push_back above, which may move the vector's elements.
        Run &r = runs[current];
        int row = r.next;
        while (row < r.rows && (parent ? parent->child(row) : topLevelItem(row)) != item)
            ++row;
        // The walk never turns back, so an item given out of order or twice is not found and the
        // caller needs the other method. Ranges closed before that are already in the selection.
        if (row == r.rows)
            return false;
        // A gap ends the range: rows 2, 3 and 7 give 2 to 3 and 7 to 7, the last one closed by the
        // loop after all items.
        if (r.end >= r.start && row != r.end + 1) {
            close(r);
            r.start = row;
        } else if (r.end < r.start) {
            r.start = row;
        }
        r.end = row;
        r.next = row + 1;
    }
    for (Run &r : runs)
        close(r);
    return true;
}

void TvdxTreeView::SelectOnly(const QList<QTreeWidgetItem *> &items)
{
    QItemSelectionModel *sm = selectionModel();
    QItemSelection selection;
    if (!rangesInOrder(items, selection)) {
        // The failed attempt may have left some ranges behind.
        selection.clear();
        rangesOf(items, selection);
    }
    // Told against an old selection of many ranges the model compares each
    // old range with each new one: emptied first, it has none to compare.
    if (selection.size() > 1)
        sm->clearSelection();
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TvdxTreeView::rangesOf(const QList<QTreeWidgetItem *> &items, QItemSelection &selection)
{
    // Neighbouring siblings go in as one range of whole rows: the selection
    // model compares and merges its ranges pairwise, so thousands of nodes
    // given a range each took it quadratic time. The rows are found by
    // walking each parent's children once (an item's own row is a search
    // among its siblings the first time it is asked).
    QSet<const QTreeWidgetItem *> wanted;
    wanted.reserve(items.size());
    QList<QTreeWidgetItem *> parents;
    QSet<const QTreeWidgetItem *> parentSeen;
    for (QTreeWidgetItem *item : items) {
        if (!item || item->treeWidget() != this)
            continue;
        wanted.insert(item);
        // A null parent stands for the top level and takes its place in the list like any other.
        if (!parentSeen.contains(item->parent())) {
            parentSeen.insert(item->parent());
            parents.append(item->parent());
        }
    }
    const int lastColumn = std::max(0, columnCount() - 1);
    for (QTreeWidgetItem *parent : parents) {
        const QModelIndex parentIndex = parent ? indexFromItem(parent) : QModelIndex();
        const int rows = parent ? parent->childCount() : topLevelItemCount();
        auto wantedAt = [&](int row) { return wanted.contains(parent ? parent->child(row) : topLevelItem(row)); };
        // Steps over whole ranges at a time: with rows 1, 2, 3 and 6 wanted, it appends 1 to 3,
        // goes on at 4 and then appends 6 to 6. The order of the given items and duplicates among
        // them make no difference.
        for (int row = 0; row < rows;) {
            if (!wantedAt(row)) {
                ++row;
                continue;
            }
            int end = row;
            while (end + 1 < rows && wantedAt(end + 1))
                ++end;
            selection.append(QItemSelectionRange(model()->index(row, 0, parentIndex),
                                                 model()->index(end, lastColumn, parentIndex)));
            row = end + 1;
        }
    }
}

void TvdxTreeView::scrollContentsBy(int dx, int dy)
{
    // The scrolled image must not carry the button along.
    QTreeWidget::scrollContentsBy(dx, dy);
    // The whole viewport, because the moved copy of the button lies outside m_buttonRect, shifted
    // by the scroll distance.
    if (m_drawExpand)
        viewport()->update();
}
