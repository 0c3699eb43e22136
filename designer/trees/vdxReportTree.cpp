#include "designer/trees/vdxReportTree.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_report.h"
#include "report/vdxDsgnIntf.h"

#include <QPointer>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

namespace vdxReportTreeImpl {
constexpr int kReportTreeComponentRole = Qt::UserRole + 1;
constexpr int kReportTreeImageRole = Qt::UserRole + 2;
} // namespace vdxReportTreeImpl

using namespace vdxReportTreeImpl;

TvdxReportTreeForm::TvdxReportTreeForm(QWidget *aOwner) : TvdxDockForm(aOwner)
{
    FDesigner = qobject_cast<TvdxCustomDesigner *>(aOwner);
    FReport = FDesigner ? FDesigner->Report() : nullptr;
    setObjectName(QStringLiteral("vdxReportTreeForm"));
    setWindowTitle(GetResStr(2200));
    setWindowFlag(Qt::Tool);
    resize(179, 323);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTreePanel = new TvdxTreePanel(this);
    layout->addWidget(FTreePanel);
    FTreePanel->SetToolVisible(false);
    FTree = FTreePanel->TreeView();
    FTree->SetDrawExpandButton(true);
    FTree->setHeaderHidden(true);
    FTree->setRootIsDecorated(false);
    // Every node is one line with a class icon: rows of one height spare
    // the view laying out each row's text again on every scroll and expand.
    FTree->setUniformRowHeights(true);
    FTree->setFrameShape(QFrame::NoFrame);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTree->setDragEnabled(true);
    FTree->setAcceptDrops(true);
    FTree->setDragDropMode(QAbstractItemView::DragDrop);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FTree->viewport()->installEventFilter(this);
    FTree->installEventFilter(this);
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { treeSelectionChanged(); });
    connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { ContextMenuAt(p); });
}

TvdxReportTreeForm::~TvdxReportTreeForm() = default;

TvdxComponent *TvdxReportTreeForm::ComponentOf(const QTreeWidgetItem *node)
{
    return node ? qobject_cast<TvdxComponent *>(node->data(0, kReportTreeComponentRole).value<QObject *>()) : nullptr;
}

int TvdxReportTreeForm::ImageOf(const QTreeWidgetItem *node) { return node ? node->data(0, kReportTreeImageRole).toInt() : -1; }

QTreeWidgetItem *TvdxReportTreeForm::NodeOf(const TvdxComponent *c) const
{
    takeDue();
    return FNodeOf.value(c, nullptr);
}

// Each edit and page shown told a tree nobody sees (closed, or its window not
// shown yet) to compare its outline with the design and select anew.
void TvdxReportTreeForm::DesignerChanged(bool design)
{
    if (!isVisible()) {
        FDesignDue = FDesignDue || design;
        FSelectionDue = true;
        return;
    }
    if (!design || !DesignChanged())
        UpdateSelection();
}

void TvdxReportTreeForm::takeDue() const
{
    if (!FDesignDue && !FSelectionDue)
        return;
    auto *self = const_cast<TvdxReportTreeForm *>(this);
    const bool design = FDesignDue;
    self->FDesignDue = false;
    self->FSelectionDue = false;
    if (!design || !self->DesignChanged())
        self->UpdateSelection();
}

void TvdxReportTreeForm::showEvent(QShowEvent *event)
{
    takeDue();
    TvdxDockForm::showEvent(event);
}

void TvdxReportTreeForm::UpdateItems()
{
    FDesignDue = false;
    FSelectionDue = false;
    FUpdating = true;
    FTree->setUpdatesEnabled(false);
    FTree->clear();
    FComponents.clear();
    FNodes.clear();
    FNodeOf.clear();
    FIcons.clear();
    FSelectedNodeList.clear();
    FShownNodes.clear();
    FShownRanges.clear();
    FKinds.clear();
    FOutline.clear();
    if (FReport) {
        addComponent(FReport, nullptr);
        outlineOf(FReport, 0, FOutline);
    }
    noteOutline();
    // Built apart, the nodes go into the view at once: one insertion for the
    // view's records instead of one per node and per text.
    if (!FNodes.isEmpty())
        FTree->addTopLevelItem(FNodes.first());
    FTree->expandAll();
    FTree->setUpdatesEnabled(true);
    FUpdating = false;
    // The filter first: re-applying it would scroll away from the selection.
    FTree->UpdateFilter();
    UpdateSelection();
}

bool TvdxReportTreeForm::DesignChanged()
{
    FDesignDue = false;
    // No object has gained, lost or reordered children or been renamed
    // since the outline was taken: it holds (most edits move or restyle).
    const bool dataShown = !FDesigner || FDesigner->CheckOp(drDontEditInternalDatasets);
    if (FOutlineTaken && FOutlineStamp == vdxOutlineStamp() && FOutlineReport == FReport &&
        FOutlineDataShown == dataShown)
        return false;
    QList<OutlineEntry> now;
    now.reserve(FOutline.size());
    ++FOutlineWalks;
    if (FReport)
        outlineOf(FReport, 0, now);
    bool same = now == FOutline && FNodes.size() == FComponents.size();
    // A node whose object went (another one may live at its address now).
    for (int i = 0; same && i < FNodes.size(); ++i)
        same = ComponentOf(FNodes[i]) == FComponents[i];
    if (same) {
        noteOutline();
        return false;
    }
    // A template read anew (opened again, an undo) mostly has the objects it
    // had under new addresses: the nodes and folds stay, pointed at them.
    if (repoint(now))
        UpdateSelection();
    else
        UpdateItems();
    return true;
}

bool TvdxReportTreeForm::repoint(QList<OutlineEntry> &now)
{
    if (now.size() != FOutline.size() || FNodes.size() != now.size() || FComponents.size() != now.size())
        return false;
    for (qsizetype i = 0; i < now.size(); ++i) {
        const OutlineEntry &a = now[i], &b = FOutline[i];
        if (a.Class != b.Class || a.Depth != b.Depth || a.Name != b.Name)
            return false;
    }
    FUpdating = true;
    FNodeOf.clear();
    FSelectedNodeList.clear();
    for (qsizetype i = 0; i < now.size(); ++i) {
        auto *c = const_cast<TvdxComponent *>(now[i].Component);
        if (FComponents[i] != c || ComponentOf(FNodes[i]) != c)
            FNodes[i]->setData(0, kReportTreeComponentRole, QVariant::fromValue(QPointer<QObject>(c)));
        FComponents[i] = c;
        FNodeOf.insert(c, FNodes[i]);
    }
    FOutline = std::move(now);
    noteOutline();
    FUpdating = false;
    return true;
}

void TvdxReportTreeForm::noteOutline()
{
    FOutlineTaken = true;
    FOutlineStamp = vdxOutlineStamp();
    FOutlineReport = FReport;
    FOutlineDataShown = !FDesigner || FDesigner->CheckOp(drDontEditInternalDatasets);
}

// The objects the nodes stand for, in the order addComponent makes them.
void TvdxReportTreeForm::outlineOf(TvdxComponent *c, int depth, QList<OutlineEntry> &out)
{
    const ClassKind kind = kindOf(c->metaObject());
    if (kind.DataPage && FDesigner && !FDesigner->CheckOp(drDontEditInternalDatasets))
        return;
    out.append({c, c->metaObject(), c->Name(), depth});
    for (TvdxComponent *child : c->Objects().List())
        if (!kind.DataPage || qobject_cast<TvdxDialogComponent *>(child))
            outlineOf(child, depth + 1, out);
}

// What a node of a class looks like, worked out once per class and rebuild
// (the registry may change between rebuilds).
TvdxReportTreeForm::ClassKind TvdxReportTreeForm::kindOf(const QMetaObject *meta)
{
    const auto it = FKinds.constFind(meta);
    if (it != FKinds.constEnd())
        return it.value();
    ClassKind kind;
    kind.DataPage = meta->inherits(&TvdxDataPage::staticMetaObject);
    if (meta->inherits(&TvdxReport::staticMetaObject))
        kind.Image = 34;
    else if (meta->inherits(&TvdxReportPage::staticMetaObject))
        kind.Image = 35;
    else if (meta->inherits(&TvdxDialogPage::staticMetaObject))
        kind.Image = 36;
    else if (kind.DataPage)
        kind.Image = 37;
    else if (meta->inherits(&TvdxBand::staticMetaObject))
        kind.Image = 40;
    else {
        TvdxObjectCollection &objects = vdxObjectRegistry();
        for (int i = 0; i < objects.Count(); ++i)
            if (objects.GetObjectItem(i)->ClassRef == meta) {
                kind.Image = objects.GetObjectItem(i)->ButtonImageIndex;
                break;
            }
    }
    if (kind.Image >= 0) {
        // One icon per image, not one picture conversion per node.
        auto icon = FIcons.constFind(kind.Image);
        if (icon == FIcons.constEnd()) {
            QIcon made;
            if (TvdImageList *images = GetImageResources()->ObjectImages())
                if (kind.Image < images->Count())
                    made = images->Icon(kind.Image);
            icon = FIcons.insert(kind.Image, made);
        }
        kind.Icon = icon.value();
    }
    FKinds.insert(meta, kind);
    return kind;
}

void TvdxReportTreeForm::addComponent(TvdxComponent *c, QTreeWidgetItem *parent)
{
    const ClassKind kind = kindOf(c->metaObject());
    if (kind.DataPage && FDesigner && !FDesigner->CheckOp(drDontEditInternalDatasets))
        return;
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    node->setText(0, kind.Image == 34 ? QStringLiteral("Report") : c->Name());
    // Guarded: a node outliving its object reads as no object.
    node->setData(0, kReportTreeComponentRole, QVariant::fromValue(QPointer<QObject>(c)));
    FComponents.append(c);
    FNodes.append(node);
    FNodeOf.insert(c, node);
    node->setData(0, kReportTreeImageRole, kind.Image);
    if (!kind.Icon.isNull())
        node->setIcon(0, kind.Icon);
    const bool dataPage = kind.DataPage;
    for (TvdxComponent *child : c->Objects().List())
        if (!dataPage || qobject_cast<TvdxDialogComponent *>(child))
            addComponent(child, node);
}

void TvdxReportTreeForm::UpdateSelection()
{
    takeDue();
    FSelectionDue = false;
    if (!FDesigner || FDesigner->SelectedObjects()->Count() == 0)
        return;
    TvdxSelectedObjectsList *sel = FDesigner->SelectedObjects();
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(sel->Count());
    for (int i = 0; i < sel->Count(); ++i)
        if (QTreeWidgetItem *node = NodeOf(sel->Items(i)))
            nodes.append(node);
    QTreeWidgetItem *last = nodes.isEmpty() ? nullptr : nodes.last();
    FUpdating = true;
    // After each edit and each page shown the selection is mostly the one
    // the tree shows already: the nodes it was given last, while its model
    // holds the ranges it took for them then (a click in the tree, a
    // rebuild or a filter changes those). Selecting it anew would only
    // clear and set every node again; asking the view for its selected
    // nodes to compare took as long.
    // Compared item by item: Qt's list comparison hands the null data of an
    // empty list to memcmp (no node shown for a selected object, as for a
    // hidden data page's).
    QItemSelectionModel *model = FTree->selectionModel();
    if (!std::equal(FShownNodes.begin(), FShownNodes.end(), nodes.begin(), nodes.end()) ||
        model->selection() != FShownRanges) {
        FTree->SelectOnly(nodes);
        FShownNodes = nodes;
        FShownRanges = model->selection();
    }
    if (last) {
        FTree->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
        FTree->scrollToItem(last, QAbstractItemView::PositionAtTop);
    }
    FUpdating = false;
}

void TvdxReportTreeForm::treeSelectionChanged()
{
    if (FUpdating || !FDesigner)
        return;
    TvdxSelectedObjectsList *sel = FDesigner->SelectedObjects();
    sel->Clear();
    sel->ClearInspectorList();
    FSelectedNodeList.clear();
    for (QTreeWidgetItem *node : FTree->selectedItems()) {
        if (TvdxComponent *c = ComponentOf(node)) {
            sel->Add(c);
            FSelectedNodeList.append(node);
        }
    }
    // The designer brings up the page of an object on another page and keeps
    // the object selected; switching here would leave the page selected.
    if (OnSelectionChanged)
        OnSelectionChanged();
}

bool TvdxReportTreeForm::CanDropOn(const QTreeWidgetItem *target) const
{
    takeDue();
    TvdxComponent *c = ComponentOf(target);
    return qobject_cast<TvdxBand *>(c) || qobject_cast<TvdxReportPage *>(c);
}

void TvdxReportTreeForm::DropOn(QTreeWidgetItem *target)
{
    takeDue();
    if (!CanDropOn(target))
        return;
    TvdxComponent *t = ComponentOf(target);
    bool moved = false;
    const QList<QTreeWidgetItem *> nodes = FSelectedNodeList;
    for (QTreeWidgetItem *n : nodes) {
        if (n == target)
            continue;
        TvdxComponent *c = ComponentOf(n);
        // Pages and the report keep their place.
        if (!c || qobject_cast<TvdxPage *>(c) || qobject_cast<TvdxReport *>(c))
            continue;
        if (qobject_cast<TvdxBand *>(c)) {
            for (int i = 0; i < n->childCount();) {
                QTreeWidgetItem *child = n->child(i);
                TvdxComponent *cc = ComponentOf(child);
                if (qobject_cast<TvdxReportComponent *>(cc) && !qobject_cast<TvdxDialogComponent *>(cc)) {
                    cc->SetParent(t);
                    target->addChild(n->takeChild(i));
                    moved = true;
                } else {
                    ++i;
                }
            }
        } else if (qobject_cast<TvdxReportComponent *>(c) && !qobject_cast<TvdxDialogComponent *>(c)
                   && !c->vdComponentStyle().testFlag(TvdxComponent::csContained)) {
            // Never under itself or its own children.
            bool inside = false;
            for (QTreeWidgetItem *p = target; p; p = p->parent())
                inside = inside || p == n;
            if (inside)
                continue;
            if (QTreeWidgetItem *old = n->parent())
                old->removeChild(n);
            target->addChild(n);
            if (c != t)
                c->SetParent(t);
            moved = true;
        }
    }
    FUpdating = true;
    FTree->clearSelection();
    for (QTreeWidgetItem *n : nodes)
        n->setSelected(true);
    FUpdating = false;
    if (OnSelectionChanged)
        OnSelectionChanged();
    if (moved && FDesigner)
        FDesigner->SetModified(true);
}

void TvdxReportTreeForm::ContextMenuAt(const QPoint &pos)
{
    takeDue();
    if (!FPopupMenu)
        return;
    for (QTreeWidgetItem *node : FTree->selectedItems())
        if (qobject_cast<TvdxReport *>(ComponentOf(node)))
            return;
    FPopupMenu->popup(FTree->viewport()->mapToGlobal(pos));
}

void TvdxReportTreeForm::DeleteSelected()
{
    takeDue();
    if (!FDesigner)
        return;
    QList<TvdxComponent *> doomed;
    for (QTreeWidgetItem *node : FTree->selectedItems()) {
        TvdxComponent *c = ComponentOf(node);
        if (c && !qobject_cast<TvdxReport *>(c) && !qobject_cast<TvdxPage *>(c))
            doomed.append(c);
    }
    if (doomed.isEmpty())
        return;
    // Children go with their parents: delete only the topmost.
    QList<TvdxComponent *> top;
    for (TvdxComponent *c : doomed) {
        bool under = false;
        for (TvdxComponent *p = c->Parent(); p && !under; p = p->Parent())
            under = doomed.contains(p);
        if (!under)
            top.append(c);
    }
    for (TvdxComponent *c : top)
        FDesigner->DeleteObject(c);
    FDesigner->SetModified(true);
    UpdateItems();
}

bool TvdxReportTreeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTree->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDropEvent *>(event);
            QTreeWidgetItem *target = FTree->itemAt(e->position().toPoint());
            if (e->source() == FTree && CanDropOn(target))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            QTreeWidgetItem *target = FTree->itemAt(e->position().toPoint());
            if (e->source() == FTree && CanDropOn(target)) {
                DropOn(target);
                e->setDropAction(Qt::IgnoreAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        default:
            break;
        }
    } else if (watched == FTree && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    return TvdxDockForm::eventFilter(watched, event);
}

void TvdxReportTreeForm::SetColor(const QColor &color)
{
    QPalette p = FTree->palette();
    p.setColor(QPalette::Base, color);
    FTree->setPalette(p);
    FTreePanel->SetFilterColor(TColor(color.red() | (color.green() << 8) | (color.blue() << 16)));
    UpdateItems();
}

void TvdxReportTreeForm::LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    TvdxDockForm::LoadFormPreferences(store, defaultStore);
    if (store)
        FTreePanel->SetToolVisible(
            store->ReadBool(PreferencesSection(), QStringLiteral("ToolVisible"), FTreePanel->ToolVisible()));
}

void TvdxReportTreeForm::SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    TvdxDockForm::SaveFormPreferences(store, defaultStore);
    if (store)
        store->WriteBool(PreferencesSection(), QStringLiteral("ToolVisible"), FTreePanel->ToolVisible());
}
