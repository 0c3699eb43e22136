// The designer's outline of the report: one node per component from the
// report down to the objects, the designer's selection mirrored both ways,
// and drag and drop that moves objects into another band or onto a page.
#pragma once
#include "preview/vdxDock.h"

#include <QHash>
#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <functional>

class QTreeWidgetItem;
class TvdxComponent;
class TvdxCustomDesigner;
class TvdxReport;
class TvdxTreePanel;
class TvdxTreeView;

class TvdxReportTreeForm : public TvdxDockForm {
    Q_OBJECT
public:
    explicit TvdxReportTreeForm(QWidget *aOwner);
    ~TvdxReportTreeForm() override;

    // Builds the nodes anew, all expanded.
    void UpdateItems();
    // After a change of the design: the nodes are built anew only when the
    // outline (classes, names, order and nesting) changed, so a change of a
    // property, or a design read anew with the same outline, keeps the nodes
    // and what the user folded. True when the nodes were built anew or
    // pointed at new objects (their selection then is the designer's already).
    bool DesignChanged();
    // Times the design's outline was taken to compare with the tree's.
    quint64 OutlineWalks() const { return FOutlineWalks; }
    void UpdateSelection();
    // The designer's selection changed, and with design its objects too.
    // While the tree is not shown this is only noted: the nodes follow when
    // it is shown or asked for them.
    void DesignerChanged(bool design);
    void SetColor(const QColor &color);
    void SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }
    std::function<void()> OnSelectionChanged;

    TvdxTreeView *Tree() const
    {
        takeDue();
        return FTree;
    }
    TvdxTreePanel *TreePanel() const
    {
        takeDue();
        return FTreePanel;
    }
    // The node of a component; nullptr when it has none.
    QTreeWidgetItem *NodeOf(const TvdxComponent *c) const;
    static TvdxComponent *ComponentOf(const QTreeWidgetItem *node);
    static int ImageOf(const QTreeWidgetItem *node);
    // Whether a drag from the tree may drop on the node, and the drop itself.
    bool CanDropOn(const QTreeWidgetItem *target) const;
    void DropOn(QTreeWidgetItem *target);
    // The context menu at a point of the tree (when one is due).
    void ContextMenuAt(const QPoint &pos);
    void DeleteSelected();

    void LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;
    void SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ClassKind {
        int Image = -1;
        bool DataPage = false;
        QIcon Icon;
    };
    ClassKind kindOf(const QMetaObject *meta);
    // One node of the outline: the object, its name and its depth.
    struct OutlineEntry {
        const TvdxComponent *Component;
        const QMetaObject *Class;
        QString Name;
        int Depth;
        bool operator==(const OutlineEntry &) const = default;
    };
    void addComponent(TvdxComponent *c, QTreeWidgetItem *parent);
    void outlineOf(TvdxComponent *c, int depth, QList<OutlineEntry> &out);
    // Points the nodes at the objects of Now when only the objects differ
    // from the outline shown (same classes, names and places); false otherwise.
    bool repoint(QList<OutlineEntry> &now);
    // FOutline is the design's as of now.
    void noteOutline();
    void treeSelectionChanged();
    // Makes what DesignerChanged left to do while not shown.
    void takeDue() const;

    TvdxTreePanel *FTreePanel = nullptr;
    TvdxTreeView *FTree = nullptr;
    QList<TvdxComponent *> FComponents;
    QList<OutlineEntry> FOutline;
    QList<QTreeWidgetItem *> FNodes;
    QHash<const TvdxComponent *, QTreeWidgetItem *> FNodeOf;
    QHash<int, QIcon> FIcons;
    QHash<const QMetaObject *, ClassKind> FKinds;
    TvdxCustomDesigner *FDesigner = nullptr;
    TvdxReport *FReport = nullptr;
    bool FUpdating = false;
    // Changes of the designer noted while not shown.
    bool FDesignDue = false;
    bool FSelectionDue = false;
    QList<QTreeWidgetItem *> FSelectedNodeList;
    // The nodes UpdateSelection selected last, and the ranges the view's
    // selection then held.
    QList<QTreeWidgetItem *> FShownNodes;
    // When FOutline was taken (vdxOutlineStamp), of which report, with the
    // data page shown or not.
    bool FOutlineTaken = false;
    quint64 FOutlineStamp = 0;
    const TvdxReport *FOutlineReport = nullptr;
    bool FOutlineDataShown = true;
    quint64 FOutlineWalks = 0;
    QItemSelection FShownRanges;
    QPointer<QMenu> FPopupMenu;
};
