// The data tree's tool strips, its sort menu and the Classes tab, whose
// classes list their members only when first opened.
#include "designer/trees/vdxDataTree.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "preview/vdxFilterEdit.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"
#include "script/ov_itools.h"
#include "script/ov_xml.h"

#include <QActionGroup>
#include <QMenu>
#include <QStyledItemDelegate>

namespace vdxDataTree_tools_cpp {

// Nodes with children in bold; in the classes tree only the root.
class BoldNodesDelegate : public QStyledItemDelegate {
public:
    BoldNodesDelegate(bool rootOnly, QObject *parent) : QStyledItemDelegate(parent), m_rootOnly(rootOnly) {}

protected:
    // Boldness is worked out from the model at each call, so a node that gains or loses children
    // changes its font with no further bookkeeping. The base call comes first because it fills the
    // option, font included, from the item's own data.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_rootOnly ? !index.parent().isValid() : index.model()->hasChildren(index))
            option->font.setBold(true);
    }

private:
    bool m_rootOnly;
};

// A missing image list or an index outside 0..Count()-1 gives an empty icon, which is how the
// placeholder node, with index -1, ends up without a picture.
QIcon treeButtonImage(int index)
{
    TvdImageList *images = GetImageResources()->MainButtonImages();
    return images && index >= 0 && index < images->Count() ? images->Icon(index) : QIcon();
}

// The new node is appended under its parent, so the order of the calls is the order in the tree.
QTreeWidgetItem *classNode(QTreeWidgetItem *parent, const QString &text, int image)
{
    auto *node = new QTreeWidgetItem(parent);
    node->setText(0, text);
    node->setData(0, vdxImageIndexRole, image);
    node->setIcon(0, treeButtonImage(image));
    return node;
}

// A listed member is kept only as text, so its kind is read back from the leading word,
// case-sensitively: a text starting with "property" gets 73, one with "event" 79, and anything
// else falls through to 74.
int memberImage(const QString &text)
{
    if (text.startsWith(QLatin1String("property")))
        return 73;
    if (text.startsWith(QLatin1String("event")))
        return 79;
    return 74;
}

// The host classes a script knows, as the contents catalogue lists them.
void collectClasses(TovScript *script, QList<TovContentsItem> &items)
{
    for (const auto &[name, scriptItem] : vdxScriptItemsSeen(script)) {
        auto *cls = dynamic_cast<TovClassVariable *>(scriptItem);
        if (!cls)
            continue;
        TovContentsItem item;
        item.ItemKind = TovContentsItem::Class;
        item.Name = name;
        item.Ancestor = cls->Ancestor;
        for (int k = 0; k < cls->MembersCount(); ++k) {
            TovCustomHelper *h = cls->Members(k);
            TovContentsMember m;
            // A null helper gets an empty name here and is then dropped: each cast below gives
            // null for it, so it reaches the continue.
            m.Name = h ? h->Name() : QString();
            if (auto *prop = dynamic_cast<TovPropertyHelper *>(h)) {
                m.MemberKind = TovContentsMember::Property;
                m.TypeName = prop->GetFullTypeName();
            } else if (auto *meth = dynamic_cast<TovMethodHelper *>(h)) {
                // Property helpers hand over a type name, method helpers their whole syntax.
                // IndexMethod separates indexed properties from ordinary methods, since both
                // arrive as method helpers.
                m.MemberKind = meth->IndexMethod ? TovContentsMember::IndexProperty : TovContentsMember::Method;
                m.Declaration = meth->Syntax;
            } else if (dynamic_cast<TovEventHelper *>(h)) {
                m.MemberKind = TovContentsMember::Other;
            } else {
                continue;
            }
            item.Members << m;
        }
        // A class is added even when none of its members was taken over.
        items << item;
    }
}

} // namespace vdxDataTree_tools_cpp

using namespace vdxDataTree_tools_cpp;

// The four panels and their trees must exist before this runs. The sort menu and its group must be
// created before the final updateToolButtons, which walks the group's actions.
void TvdxDataTreeForm::makeTools()
{
    TvdImageList *images = GetImageResources()->MainButtonImages();
    for (TvdxTreePanel *panel : {FDataPanel, FVariablesPanel, FFunctionsPanel, FClassesPanel}) {
        panel->SetToolImageList(images);
        panel->SetFilterActiveImageIndex(121);
        panel->SetFilterUnactiveImageIndex(122);
        // One handler serves all four strips; ToolButtonClick tells the buttons apart by tag.
        panel->ToolPanel()->OnBtnClick = [this](QObject *sender) { ToolButtonClick(sender); };
    }
    TvdxToolPanel *data = FDataPanel->ToolPanel();
    data->AddButton(53, GetResStr(3100), tagSelectDataSet);
    // The tag stays 60 while the picture follows the sort order, so the button can still be found
    // after its image changes.
    data->AddButton(127, GetResStr(4117), tagSort, fbsDropDownButton);
    data->AddCustomButton(fbkSeparator);
    data->AddButton(117, GetResStr(601), tagCollapseAll);
    data->AddButton(118, GetResStr(600), tagExpandAll);
    data->AddCustomButton(fbkSeparator);
    data->AddButton(124, GetResStr(2104), tagInsField, fbsCheckButton);
    data->AddButton(123, GetResStr(2105), tagInsCaption, fbsCheckButton);
    TvdxToolPanel *vars = FVariablesPanel->ToolPanel();
    vars->AddButton(52, GetResStr(2425), tagVariables);
    for (TvdxTreePanel *panel : {FVariablesPanel, FFunctionsPanel, FClassesPanel}) {
        panel->ToolPanel()->AddButton(117, GetResStr(601), tagCollapseAll);
        panel->ToolPanel()->AddButton(118, GetResStr(600), tagExpandAll);
    }

    FSortPopUp = new QMenu(this);
    // An action group is exclusive by default, so checking one sort order unchecks the previous
    // one.
    FSortGroup = new QActionGroup(FSortPopUp);
    const struct {
        int res, image;
        TvdxTreeSortType type;
    } sorts[] = {{4330, 127, dtsUnsorted}, {4328, 125, dtsAscending}, {4329, 126, dtsDescending}};
    for (const auto &s : sorts) {
        QAction *a = FSortPopUp->addAction(treeButtonImage(s.image), GetResStr(s.res));
        a->setCheckable(true);
        a->setData(int(s.type));
        FSortGroup->addAction(a);
        // The type is captured by value because the table is gone when the menu is used. The
        // triggered signal is not emitted by setChecked, so updateToolButtons can tick an action
        // without setting the sort order again.
        connect(a, &QAction::triggered, this, [this, type = s.type] { SetDataTreeSortType(type); });
    }

    // A view does not take ownership of its delegate, so each one is parented to its tree.
    FDataTree->setItemDelegate(new BoldNodesDelegate(false, FDataTree));
    FVariablesTree->setItemDelegate(new BoldNodesDelegate(false, FVariablesTree));
    FFunctionsTree->setItemDelegate(new BoldNodesDelegate(false, FFunctionsTree));
    // Every unopened class has a placeholder child, so the has-children rule would turn the whole
    // list bold.
    FClassesTree->setItemDelegate(new BoldNodesDelegate(true, FClassesTree));

    // Classes stay collapsed while filtered; a class not yet opened is kept
    // by its placeholder when one of its members matches.
    FClassesTree->ExpandLevel = 0;
    // Answers true only for a placeholder. With the filter "wid", a class whose stored texts
    // include "property Width" matches through its placeholder, as the search ignores case.
    FClassesTree->OnFilterCompare = [](QObject *, QTreeWidgetItem *node, const QString &filter) {
        if (!node || filter.isEmpty() || !node->parent() || node->text(0) != MorePlaceholder())
            return false;
        const QStringList members = node->parent()->data(0, vdxNodeDataRole).toStringList();
        for (const QString &m : members)
            if (m.contains(filter, Qt::CaseInsensitive))
                return true;
        return false;
    };
    // The tree hands the comparison only the nodes it shows: every node is
    // shown again before a new filter applies.
    FClassesPanel->FilterEdit()->OnFilterChanged = [this](QObject *sender) {
        filterClasses(FClassesPanel->FilterEdit()->Text());
        // The edit's callback is taken over here, so the panel's own listener is called by hand.
        if (FClassesPanel->OnFilterChanged)
            FClassesPanel->OnFilterChanged(sender);
    };
    connect(FClassesTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) { classExpanded(node); });
    updateToolButtons();
}

// The search stays within one strip because tags such as 117 and 118 occur in all four. Buttons of
// other kinds fail the cast, and the result is null when nothing matches.
TvdxToolPanelButton *TvdxDataTreeForm::ToolButton(TvdxTreePanel *panel, int tag) const
{
    if (!panel)
        return nullptr;
    for (TvdxToolPanelCustomButton *b : panel->ToolPanel()->Buttons())
        if (auto *button = qobject_cast<TvdxToolPanelButton *>(b); button && button->Tag == tag)
            return button;
    return nullptr;
}

// Copies the form's state into the widgets, never the other way, so it has to run after each
// change of the sort order or the flags.
void TvdxDataTreeForm::updateToolButtons()
{
    if (TvdxToolPanelButton *b = ToolButton(FDataPanel, tagSort)) {
        b->ImageIndex = FDataTreeSortType == dtsAscending ? 125 : FDataTreeSortType == dtsDescending ? 126 : 127;
        b->update();
    }
    for (QAction *a : FSortGroup->actions())
        a->setChecked(a->data().toInt() == int(FDataTreeSortType));
    if (TvdxToolPanelButton *b = ToolButton(FDataPanel, tagInsField)) {
        b->IsDown = FDataTreeFlags & dtfInsField;
        b->update();
    }
    if (TvdxToolPanelButton *b = ToolButton(FDataPanel, tagInsCaption)) {
        b->IsDown = FDataTreeFlags & dtfInsCaption;
        b->update();
    }
    TvdxCustomDesigner *designer = FReport ? FReport->Designer() : nullptr;
    // Without a report or a designer the button is disabled.
    if (TvdxToolPanelButton *b = ToolButton(FVariablesPanel, tagVariables))
        b->setEnabled(designer && designer->CheckOp(drDontEditVariables));
}

void TvdxDataTreeForm::SetDataTreeFlags(TvdxDataTreeFlags value)
{
    // Only the two known bits are kept: 5 becomes 1. Both may be set together, or neither.
    FDataTreeFlags = value & (dtfInsField | dtfInsCaption);
    updateToolButtons();
}

void TvdxDataTreeForm::ToolButtonClick(QObject *sender)
{
    auto *button = qobject_cast<TvdxToolPanelButton *>(sender);
    if (!button)
        return;
    // The order must match the tab indexes, since the active page picks the entry.
    TvdxTreeView *trees[] = {FDataTree, FVariablesTree, FFunctionsTree, FClassesTree};
    TvdxCustomDesigner *designer = FReport ? FReport->Designer() : nullptr;
    switch (button->Tag) {
    case tagSelectDataSet:
        if (designer)
            designer->ReportDataEdit();
        break;
    case tagVariables:
        // Tested again here because this method is public and can be reached without the button's
        // enabled state.
        if (designer && designer->CheckOp(drDontEditVariables))
            designer->ReportEditVariable();
        break;
    case tagSort:
        // popup returns at once; the choice arrives later through the action's triggered signal.
        FSortPopUp->popup(button->mapToGlobal(QPoint(0, button->height())));
        break;
    case tagCollapseAll:
    case tagExpandAll: {
        // A page index of -1 is clamped to 0, the data tree.
        TvdxTreeView *tree = trees[std::clamp(GetActivePage(), 0, 3)];
        QTreeWidgetItem *root = tree->topLevelItem(0);
        // Only the root's direct children are folded, so the root stays as it is. In the classes
        // tree, expanding a class runs classExpanded, so expanding all lists the members of every
        // class not yet opened.
        for (int i = 0; root && i < root->childCount(); ++i)
            root->child(i)->setExpanded(button->Tag == tagExpandAll);
        break;
    }
    case tagInsField:
    case tagInsCaption: {
        const int flag = button->Tag == tagInsField ? dtfInsField : dtfInsCaption;
        // With flags 1, pressing the caption button down gives 1 | 2 = 3; releasing the field
        // button then gives 3 & ~1 = 2.
        SetDataTreeFlags(button->IsDown ? FDataTreeFlags | flag : FDataTreeFlags & ~flag);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
void TvdxDataTreeForm::updateClassesTree()
{
    FClassesBuilt = true;
    // Keeps classExpanded from acting on nodes that are still being built.
    FUpdating = true;
    FClassesTree->clear();
    auto *root = new QTreeWidgetItem(FClassesTree);
    root->setText(0, GetResStr(2106));
    root->setData(0, vdxImageIndexRole, 66);
    root->setIcon(0, treeButtonImage(66));
    if (FReport && FReport->Script()) {
        // The catalogue is gathered once and reused by later rebuilds for as long as FContents is
        // set. AddRTTI runs before collectClasses so that what it registers is there to be
        // collected.
        if (!FContents) {
            FReport->Script()->AddRTTI();
            QList<TovContentsItem> items;
            collectClasses(FReport->Script(), items);
            FContents = std::make_unique<TovXMLDocument>();
            ovBuildContentsTree(items, FContents->Root(), false);
        }
        // If the catalogue has no such branch, the loop is skipped and the tree shows just its
        // root.
        TovXMLItem *classes = FContents->Root()->FindItem(QStringLiteral("Classes"));
        for (int i = 0; classes && i < classes->Count(); ++i) {
            TovXMLItem *cls = classes->Items(i);
            QTreeWidgetItem *node = classNode(root, cls->Prop(QStringLiteral("text")), 78);
            QStringList members;
            for (int k = 0; k < cls->Count(); ++k)
                members << cls->Items(k)->Prop(QStringLiteral("text"));
            // Members are listed when the class is first opened.
            node->setData(0, vdxNodeDataRole, members);
            // The placeholder gives the class a child, without which the tree would offer nothing
            // to expand.
            classNode(node, MorePlaceholder(), -1);
        }
    }
    root->setExpanded(true);
    FUpdating = false;
    // The nodes are new, so a filter already typed has to be applied to them again.
    FClassesTree->UpdateFilter();
}

void TvdxDataTreeForm::classExpanded(QTreeWidgetItem *node)
{
    // Only nodes directly under the root are classes: the root has no parent, and a member has a
    // grandparent.
    if (FUpdating || !node || !node->parent() || node->parent()->parent())
        return;
    const QVariant members = node->data(0, vdxNodeDataRole);
    if (!members.isValid())
        return;
    FUpdating = true;
    FClassesTree->setUpdatesEnabled(false);
    // Clearing the role marks the class as listed, so opening it again returns at the check above.
    // The local copy still holds the texts for the loop below.
    node->setData(0, vdxNodeDataRole, QVariant());
    // takeChildren hands the detached nodes to the caller, who must delete them. A class without
    // members is left with no children at all.
    qDeleteAll(node->takeChildren());
    for (const QString &m : members.toStringList())
        classNode(node, m, memberImage(m));
    FClassesTree->setUpdatesEnabled(true);
    FUpdating = false;
    FClassesTree->UpdateFilter();
}

void TvdxDataTreeForm::filterClasses(const QString &filter)
{
    // Going from "abc" to "ab" must bring nodes back, and those hidden by the first filter would
    // otherwise not be compared again.
    FClassesTree->ResetFilter();
    FClassesTree->Filter(filter);
}
