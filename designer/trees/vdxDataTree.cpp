/*
 * Shows a report's data sets with their fields, its variables, and the script's functions and
 * classes in four tabbed trees, and turns the selected node into the text that a double click or a
 * drag inserts. UpdateItems gathers a snapshot of the data and variables, compares it with the one
 * last shown and rebuilds those two trees when they differ; the other two are filled when their
 * tab is first opened. SetReport stores the report without filling anything, so UpdateItems has to
 * follow it. The tab bar and the pages can be moved into another host widget, which is why layout
 * and destruction go by their current parent and not by the form.
 */
#include "designer/trees/vdxDataTree.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"
#include "script/ov_xml.h"

#include <QPointer>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace vdxDataTreeImpl {
// What a node carries lives in the tree view's own data role: the filter
// keeps only that one when it hides a node and shows it again.
constexpr int kDataTreeDataSetRole = vdxNodeDataRole;
constexpr int kDataTreeImageRole = vdxImageIndexRole;
// A function node carries its declaration and description.
constexpr int kDataTreeTextRole = vdxNodeDataRole;

// Maps a field's type to its image index, for example fftNumeric to 104. A type outside the four
// cases gets 54, the same index gatherContent uses when the type cannot be read.
int fieldImage(TvdxDataSet::TvdxFieldType t)
{
    switch (t) {
    case TvdxDataSet::fftNumeric:
        return 104;
    case TvdxDataSet::fftString:
        return 102;
    case TvdxDataSet::fftBoolean:
        return 107;
    case TvdxDataSet::fftDateTime:
        return 106;
    }
    return 54;
}

// A null parent makes a top-level node. The item's constructor attaches it to the tree, which then
// owns it. The image index is stored even when no icon can be set because the list is missing or
// the index is out of range.
QTreeWidgetItem *addNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, int image)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, text);
    node->setData(0, kDataTreeImageRole, image);
    if (TvdImageList *images = GetImageResources()->MainButtonImages())
        if (image >= 0 && image < images->Count())
            node->setIcon(0, images->Icon(image));
    return node;
}

// Answers the last of several selected nodes, or null when nothing is selected. A node that is
// merely current, with the focus but not selected, does not count.
QTreeWidgetItem *selectedNode(QTreeWidget *tree)
{
    const QList<QTreeWidgetItem *> sel = tree->selectedItems();
    if (!sel.isEmpty())
        return sel.last();
    return tree->currentItem() && tree->currentItem()->isSelected() ? tree->currentItem() : nullptr;
}

} // namespace vdxDataTreeImpl

using namespace vdxDataTreeImpl;

// Process-wide memory of the folded data sets: a tree owned by a designer writes it when it is
// destroyed, and the next tree reads it for its first build. The reference lets the destructor
// assign to it.
QStringList &vdxDataTreeCollapsedList()
{
    static QStringList list;
    return list;
}

// Lists the script's own items first, then the shared ones it does not hide. Names compare without
// case, so an own item "Foo" suppresses a shared "FOO". A null script gives an empty list.
QList<std::pair<QString, TovObject *>> vdxScriptItemsSeen(TovScript *script)
{
    QList<std::pair<QString, TovObject *>> items;
    if (!script)
        return items;
    QSet<QString> own;
    for (int i = 0; i < script->Count(); ++i) {
        items.append({script->ItemName(i), script->Items(i)});
        own.insert(script->ItemName(i).toUpper());
    }
    if (TovScript *shared = script->SharedItems(); shared && shared != script)
        for (int i = 0; i < shared->Count(); ++i)
            if (!own.contains(shared->ItemName(i).toUpper()))
                items.append({shared->ItemName(i), shared->Items(i)});
    return items;
}

// Turns a declaration into a call with empty arguments. "Copy(S: String; A, B: Integer): String"
// has one semicolon and one comma, so n is 3 and the result is "Copy(,,)"; a single parameter
// gives "Copy()".
QString vdxFunctionInsertText(const QString &declaration)
{
    const QString t = declaration.trimmed();
    int n = t.contains(u'(') ? 1 : 0;
    if (n > 0)
        n += int(t.count(u',') + t.count(u';'));
    if (n > 0)
        return t.left(t.indexOf(u'(') + 1) + QString(n - 1, u',') + u')';
    // Without parentheses the result type is cut off: "Now: TDateTime" becomes "Now".
    const int colon = int(t.indexOf(u':'));
    return colon < 0 ? t : t.left(colon).trimmed();
}

// ---------------------------------------------------------------------------
TvdxDataTreeForm::TvdxDataTreeForm(QWidget *aOwner) : TvdxDockForm(aOwner)
{
    // Only a tree owned by a designer saves its folded data sets on destruction.
    FOwnedByDesigner = qobject_cast<TvdxCustomDesigner *>(aOwner) != nullptr;
    setObjectName(QStringLiteral("vdxDataTreeForm"));
    setWindowTitle(GetResStr(2100));
    setWindowFlag(Qt::Tool);
    resize(327, 427);
    FTabs = new QTabBar(this);
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    // The order of these tabs fixes the page numbers used throughout: 0 data, 1 variables, 2
    // functions, 3 classes.
    for (int id : {2101, 2102, 2103, 2106})
        FTabs->addTab(GetResStr(id));

    FDataPanel = makePanel(this, FDataTree);
    // Drop targets (table rows and columns) know the field tree by its name.
    FDataTree->setObjectName(QStringLiteral("DataTree"));
    FVariablesPanel = makePanel(this, FVariablesTree);
    // The functions page is a plain widget around a splitter, so this widget is what gets shown
    // and placed, while FFunctionsPanel inside it carries the tree and its tools.
    FFunctionsPn = new QWidget(this);
    auto *fl = new QVBoxLayout(FFunctionsPn);
    fl->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, FFunctionsPn);
    fl->addWidget(split);
    FFunctionsPanel = makePanel(split, FFunctionsTree);
    auto *hint = FHintPanel = new QWidget(split);
    auto *hl = new QVBoxLayout(hint);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    FFunctionNameL = new QLabel(hint);
    QFont bold = FFunctionNameL->font();
    bold.setBold(true);
    FFunctionNameL->setFont(bold);
    FFunctionNameL->setWordWrap(true);
    FFunctionNameL->setMinimumHeight(42);
    FFunctionDescL = new QLabel(hint);
    FFunctionDescL->setWordWrap(true);
    FFunctionDescL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hl->addWidget(FFunctionNameL);
    hl->addWidget(FFunctionDescL, 1);
    // Adding the widgets explicitly fixes their order, tree above and hint below. The stretch
    // factor then gives extra height to the tree.
    split->addWidget(FFunctionsPanel);
    split->addWidget(hint);
    split->setStretchFactor(0, 1);
    FClassesPanel = makePanel(this, FClassesTree);
    FVariablesPanel->SetToolVisible(false);
    connect(FFunctionsTree, &QTreeWidget::itemSelectionChanged, this, [this] { functionSelected(); });

    FNoDataPn = new QScrollArea(FDataPanel);
    FNoDataPn->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area.
    FNoDataL = new QLabel;
    FNoDataL->setAlignment(Qt::AlignCenter);
    FNoDataL->setWordWrap(true);
    FNoDataPn->setWidget(FNoDataL);
    FNoDataPn->setWidgetResizable(true);
    FNoDataPn->hide();
    // QLabel has no double-click signal, so eventFilter picks the event up.
    FNoDataL->installEventFilter(this);
    // Connected after the tabs were added: QTabBar reports a current tab as soon as the first one
    // is inserted, and ShowTab would then have run before the panels existed.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int i) { ShowTab(i); });
    makeTools();
    // The order matters, since the destructor reads entry 1 as the data panel.
    for (QWidget *w : {static_cast<QWidget *>(FTabs), static_cast<QWidget *>(FDataPanel),
                       static_cast<QWidget *>(FVariablesPanel), FFunctionsPn, static_cast<QWidget *>(FClassesPanel)})
        FControls << w;
    ShowTab(0);
}

TvdxDataTreeForm::~TvdxDataTreeForm()
{
    // Controls moved into a host go with the host, or with the tree when the
    // tree goes first (they call back into it).
    const bool treeAlive = FControls.size() > 1 && FControls[1];
    // Before the first UpdateItems the tree is empty, and saving then would wipe the remembered
    // list. The data panel's guarded pointer is checked too, because CollapsedList reads a tree
    // that dies with that panel.
    if (FOwnedByDesigner && !FFirstTime && treeAlive)
        vdxDataTreeCollapsedList() = CollapsedList();
    // Controls still parented to the form are left to Qt's own child cleanup. The guarded pointers
    // read null for those a host has already deleted.
    for (const QPointer<QWidget> &w : std::as_const(FControls))
        if (w && w->parentWidget() != this)
            delete w.data();
}

// The tree belongs to the panel; the reference parameter just stores a pointer to it in the
// caller's field.
TvdxTreePanel *TvdxDataTreeForm::makePanel(QWidget *parent, TvdxTreeView *&tree)
{
    auto *panel = new TvdxTreePanel(parent);
    tree = panel->TreeView();
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragEnabled(true);
    tree->SetDrawExpandButton(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The text is worked out when the drag starts, from the active tab's selection, so the
    // callback can be shared by all four trees.
    tree->OnDragData = [this](QMimeData *data) {
        data->setData(QLatin1String(vdxDataTreeMimeType), GetFieldName().toUtf8());
    };
    // OnDblClick is tested at the moment of the click, so it can be assigned after construction.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (OnDblClick)
            OnDblClick();
    });
    return panel;
}

// The nodes already shown stay until the next UpdateItems; just the tool buttons follow at once.
void TvdxDataTreeForm::SetReport(TvdxReport *value)
{
    FReport = value;
    updateToolButtons();
}

void TvdxDataTreeForm::SetDataTreeSortType(TvdxTreeSortType value)
{
    if (value == FDataTreeSortType)
        return;
    FDataTreeSortType = value;
    updateToolButtons();
    // Sorting concerns data sets and fields, so the variables tree is left alone.
    updateDataTree();
}

// Applies to the data tree; the other three keep the single selection set in makePanel.
void TvdxDataTreeForm::SetMultiSelectAllowed(bool value)
{
    FMultiSelectAllowed = value;
    FDataTree->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TvdxDataTreeForm::UpdateItems()
{
    // A call made while updates are locked is dropped, not remembered.
    if (FUpdateLocked)
        return;
    Content content = gatherContent();
    // Most design changes (a page switched, an object moved) leave the data
    // alone: the nodes stay, with what the user selected and folded.
    if (FFirstTime || !(content == FShown)) {
        // Both trees are filled from the snapshot before it is moved into FShown, after which the
        // local copy must not be read.
        updateDataTree(content);
        updateVariablesTree(content);
        FShown = std::move(content);
    }
    // Cleared last, because updateDataTree reads it to choose between the remembered folding and
    // the tree's own.
    FFirstTime = false;
}

// Folded data sets are recorded by caption. Without data there is no root and the list is empty,
// which means that everything is unfolded.
QStringList TvdxDataTreeForm::CollapsedList() const
{
    QStringList out;
    QTreeWidgetItem *root = FDataTree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (!root->child(i)->isExpanded())
            out << root->child(i)->text(0);
    return out;
}

TvdxDataTreeForm::Content TvdxDataTreeForm::gatherContent() const
{
    Content c;
    // The captions are part of the snapshot so that a change of the interface language also counts
    // as a difference and rebuilds the trees.
    for (const char *key : {"dtData", "dtNoData", "dtNoData1", "dtVar", "dtSysVar"})
        c.Captions << GetResStrByName(QString::fromLatin1(key));
    QList<QPair<QString, TvdxDataSet *>> sets;
    if (FReport)
        FReport->GetDataSetList(sets);
    if (FDataTreeSortType != dtsUnsorted)
        std::stable_sort(sets.begin(), sets.end(),
                         [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    // Descending order is the ascending sort reversed: b, A, c becomes A, b, c and then c, b, A.
    // Unsorted keeps the order the report gives.
    const bool descending = FDataTreeSortType == dtsDescending;
    if (descending)
        std::reverse(sets.begin(), sets.end());
    for (const auto &entry : sets) {
        TvdxDataSet *ds = entry.second;
        if (!ds)
            continue;
        Content::Set set{entry.first, ds, {}, {}};
        try {
            ds->GetFieldList(set.Fields);
        } catch (...) {
            // A data set that cannot list its fields shows without them.
            set.Fields.clear();
        }
        if (FDataTreeSortType != dtsUnsorted)
            std::stable_sort(set.Fields.begin(), set.Fields.end(),
                             [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        if (descending)
            std::reverse(set.Fields.begin(), set.Fields.end());
        // Images runs parallel to Fields, so it is filled after the sort and the reversal. A field
        // whose type cannot be read still gets an entry, which keeps the indexes matched.
        for (const QString &field : std::as_const(set.Fields)) {
            int image = 54;
            try {
                image = fieldImage(ds->GetFieldType(field));
            } catch (...) {
                image = 54;
            }
            set.Images << image;
        }
        c.Sets << set;
    }
    if (FReport && FReport->Variables()) {
        TvdxVariables *vars = FReport->Variables();
        QStringList categories;
        vars->GetCategoriesList(categories);
        // Without categories the variables are asked for under an empty category name, and the
        // flag makes updateVariablesTree hang them directly under the root.
        if (categories.isEmpty()) {
            QStringList names;
            vars->GetVariablesList(QString(), names);
            c.Uncategorised = true;
            c.Variables.append({QString(), names});
        }
        for (const QString &cat : categories) {
            QStringList names;
            vars->GetVariablesList(cat, names);
            c.Variables.append({cat, names});
        }
    }
    return c;
}

void TvdxDataTreeForm::updateDataTree()
{
    Content content = gatherContent();
    updateDataTree(content);
    // The variables part of FShown is left as it was, because that tree was not rebuilt; a change
    // there is still noticed by the next UpdateItems.
    FShown.Captions = content.Captions;
    FShown.Sets = std::move(content.Sets);
}

void TvdxDataTreeForm::updateDataTree(const Content &content)
{
    // Has to be read before the tree is cleared, since CollapsedList looks at the existing nodes.
    const QStringList collapsed = FFirstTime ? vdxDataTreeCollapsedList() : CollapsedList();
    FDataTree->setUpdatesEnabled(false);
    FDataTree->clear();
    if (content.Sets.isEmpty()) {
        // Painting was switched off above, so this early exit has to switch it on again just like
        // the normal end does.
        FDataTree->setUpdatesEnabled(true);
        FNoDataL->setText(GetResStrByName(QStringLiteral("dtNoData")) + QStringLiteral("\r\n\r\n")
                          + GetResStrByName(QStringLiteral("dtNoData1")));
        FNoDataPn->show();
        FNoDataPn->raise();
        UpdateSize();
        return;
    }
    FNoDataPn->hide();
    QTreeWidgetItem *root = addNode(FDataTree, nullptr, GetResStrByName(QStringLiteral("dtData")), 53);
    for (const Content::Set &set : content.Sets) {
        QTreeWidgetItem *dsNode = addNode(FDataTree, root, set.Name, 72);
        // Guarded: a node outliving its data set reads as none.
        dsNode->setData(0, kDataTreeDataSetRole, QVariant::fromValue(set.DataSet));
        for (qsizetype f = 0; f < set.Fields.size(); ++f) {
            QTreeWidgetItem *fn = addNode(FDataTree, dsNode, set.Fields[f], set.Images[f]);
            // Fields carry their data set as well, so GetDataSet answers for a field and for its
            // data set node alike. The root carries none.
            fn->setData(0, kDataTreeDataSetRole, QVariant::fromValue(set.DataSet));
        }
    }
    root->setExpanded(true);
    // Folding is matched by caption, so a data set that was not there before comes up unfolded.
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setExpanded(!collapsed.contains(root->child(i)->text(0)));
    FDataTree->setUpdatesEnabled(true);
    // The nodes are new, so the filter has to be applied to them again.
    FDataTree->UpdateFilter();
}

void TvdxDataTreeForm::updateVariablesTree(const Content &content)
{
    FVariablesTree->clear();
    QTreeWidgetItem *root = addNode(FVariablesTree, nullptr, GetResStrByName(QStringLiteral("dtVar")), 66);
    for (const auto &[category, names] : content.Variables) {
        // Variables without categories go straight under the root; otherwise each category gets a
        // folder of its own, even an empty one.
        QTreeWidgetItem *parent = content.Uncategorised ? root : addNode(FVariablesTree, root, category, 66);
        for (const QString &n : names)
            addNode(FVariablesTree, parent, n, 80);
    }
    QTreeWidgetItem *sys = addNode(FVariablesTree, root, GetResStrByName(QStringLiteral("dtSysVar")), 66);
    // These names are the same for every report. GetFieldName wraps a node's caption in angle
    // brackets, so "Page#" is inserted as <Page#>.
    for (const char *name : {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#",
                             "CopyName#", "TableRow", "TableColumn"})
        addNode(FVariablesTree, sys, QString::fromLatin1(name), 80);
    FVariablesTree->expandAll();
    FVariablesTree->scrollToItem(root);
}

void TvdxDataTreeForm::updateFunctionsTree()
{
    FFunctionsBuilt = true;
    FFunctionsTree->clear();
    QTreeWidgetItem *top = addNode(FFunctionsTree, nullptr, GetResStrByName(QStringLiteral("dtFunc")), 66);
    if (!FReport || !FReport->Script())
        return;
    // Registers the run-time library first, so its functions are among the items listed below.
    FReport->Script()->AddRTTI();
    QMap<QString, QTreeWidgetItem *> categories;
    for (const auto &[name, item] : vdxScriptItemsSeen(FReport->Script())) {
        // Kept are functions with a category that belong to no class; variables, constants and
        // class methods are passed over.
        auto *m = dynamic_cast<TovMethodHelper *>(item);
        if (!m || m->Category.isEmpty() || m->ClassRef)
            continue;
        // The leading keyword is dropped from the caption: in "function Copy(S: String)" the first
        // blank is at 8, so the text from 9 on, "Copy(S: String)", remains.
        QString text = m->Syntax.trimmed();
        const int blank = int(text.indexOf(u' '));
        if (text.startsWith(QLatin1String("function "), Qt::CaseInsensitive)
            || text.startsWith(QLatin1String("procedure "), Qt::CaseInsensitive))
            text = text.mid(blank + 1).trimmed();
        if (text.compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0
            || m->Category.compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0)
            continue;
        // Indexing the map inserts a null entry for a new category, and the reference then stores
        // the folder created below for the functions that follow.
        QTreeWidgetItem *&cat = categories[m->Category];
        if (!cat) {
            const QString caption = GetResStrByName(m->Category);
            cat = addNode(FFunctionsTree, top, caption.isEmpty() ? m->Category : caption, 66);
        }
        QTreeWidgetItem *fn = addNode(FFunctionsTree, cat, text, 52);
        // The pair is the full declaration and the description; functionSelected relies on exactly
        // two strings.
        fn->setData(0, kDataTreeTextRole, QStringList{m->Syntax, GetResStrByName(m->Description)});
        fn->setToolTip(0, GetResStrByName(m->Description));
    }
    FFunctionsTree->expandAll();
    FFunctionsTree->scrollToTop();
}

// Folders, and a node without the two strings, clear both labels, so the hint does not keep the
// text of an earlier function.
void TvdxDataTreeForm::functionSelected()
{
    QTreeWidgetItem *n = selectedNode(FFunctionsTree);
    const QStringList item = n && n->childCount() == 0 ? n->data(0, kDataTreeTextRole).toStringList() : QStringList();
    if (item.size() == 2) {
        FFunctionNameL->setText(item[0]);
        FFunctionDescL->setText(item[1]);
    } else {
        FFunctionNameL->clear();
        FFunctionDescL->clear();
    }
}

// ---------------------------------------------------------------------------
void TvdxDataTreeForm::ShowTab(int index)
{
    if (index < 0 || index >= FTabs->count())
        return;
    // Changing the tab bar's index emits currentChanged, which calls ShowTab again with the
    // indexes equal. Returning here makes the rest run once.
    if (FTabs->currentIndex() != index) {
        FTabs->setCurrentIndex(index); // comes back here
        return;
    }
    FDataPanel->setVisible(index == 0);
    FVariablesPanel->setVisible(index == 1);
    FFunctionsPn->setVisible(index == 2);
    FClassesPanel->setVisible(index == 3);
    SetMultiSelectAllowed(FMultiSelectAllowed);
    // The function and class trees are built on first use, so opening the designer does not pay
    // for walking the whole script library.
    if (index == 2 && !FFunctionsBuilt)
        updateFunctionsTree();
    if (index == 3 && !FClassesBuilt)
        updateClassesTree();
    UpdateSize();
}

int TvdxDataTreeForm::GetActivePage() const { return FTabs->currentIndex(); }

// Covers the data tree alone, either as the widget or as the viewport inside it that receives the
// mouse events.
bool TvdxDataTreeForm::IsDataTree(QObject *aSource) const
{
    return aSource && (aSource == FDataTree || aSource == FDataTree->viewport());
}

QString TvdxDataTreeForm::GetFieldName(int selectionIndex) const
{
    switch (GetActivePage()) {
    case 0: {
        const QList<QTreeWidgetItem *> sel = FDataTree->selectedItems();
        // An index outside the selection, such as a negative one, falls back to the last selected
        // node.
        QTreeWidgetItem *n = selectionIndex >= 0 && selectionIndex < sel.size() ? sel[selectionIndex]
                                                                                 : selectedNode(FDataTree);
        if (!n || n->childCount() > 0 || !n->data(0, kDataTreeDataSetRole).isValid() || !n->parent())
            return QString();
        // The field Name under the data set Customers gives <Customers."Name">.
        return u'<' + n->parent()->text(0) + QStringLiteral(".\"") + n->text(0) + QStringLiteral("\">");
    }
    case 1: {
        QTreeWidgetItem *n = selectedNode(FVariablesTree);
        if (!n || n->childCount() > 0)
            return QString();
        return u'<' + n->text(0) + u'>';
    }
    case 2: {
        QTreeWidgetItem *n = selectedNode(FFunctionsTree);
        if (!n || n->childCount() > 0 || !n->data(0, kDataTreeTextRole).isValid())
            return QString();
        // Works from the caption, from which the leading keyword has already been removed.
        return vdxFunctionInsertText(n->text(0));
    }
    default:
        return QString();
    }
}

TvdxDataSet *TvdxDataTreeForm::GetDataSet(int selectionIndex) const
{
    if (GetActivePage() != 0)
        return nullptr;
    const QList<QTreeWidgetItem *> sel = FDataTree->selectedItems();
    QTreeWidgetItem *n = selectionIndex >= 0 && selectionIndex < sel.size() ? sel[selectionIndex] : selectedNode(FDataTree);
    // The root carries no data set, so the cast gets a null pointer and the answer is null.
    return n ? qobject_cast<TvdxDataSet *>(n->data(0, kDataTreeDataSetRole).value<QObject *>()) : nullptr;
}

int TvdxDataTreeForm::GetSelectionCount() const
{
    if (GetActivePage() == 0)
        return int(FDataTree->selectedItems().size());
    // The array has to follow the tab order. These trees allow a single selected node, so the
    // count is 0 or 1.
    const TvdxTreeView *trees[] = {FDataTree, FVariablesTree, FFunctionsTree, FClassesTree};
    return trees[GetActivePage()]->selectedItems().isEmpty() ? 0 : 1;
}

QString TvdxDataTreeForm::ActiveDS() const
{
    if (GetActivePage() != 0)
        return QString();
    QTreeWidgetItem *n = selectedNode(FDataTree);
    TvdxDataSet *ds = n ? qobject_cast<TvdxDataSet *>(n->data(0, kDataTreeDataSetRole).value<QObject *>()) : nullptr;
    // Accepts a data set node with fields under its own user name. Field nodes are ruled out by
    // having no children, the root by having no data set.
    if (!n || n->childCount() == 0 || !ds || n->text(0) != ds->UserName())
        return QString();
    return n->text(0);
}

void TvdxDataTreeForm::UpdateSelection()
{
    if (GetActivePage() != 0)
        return;
    // Cleared before the checks, so several selected objects, or one that is not a data set, leave
    // the tree without a selection.
    FDataTree->clearSelection();
    auto *designer = FReport ? FReport->Designer() : nullptr;
    if (!designer || designer->SelectedObjects()->Count() != 1)
        return;
    auto *ds = qobject_cast<TvdxDataSet *>(designer->SelectedObjects()->Items(0));
    if (!ds)
        return;
    QTreeWidgetItem *root = FDataTree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kDataTreeDataSetRole).value<QObject *>() == ds) {
            root->child(i)->setSelected(true);
            return;
        }
}

// Encodes the scroll position as the tab (x) and the running number of the topmost visible node
// (y), counted in iterator order. An empty tree gives 0. SetLastPosition counts the same way, so
// the two must change together.
QPoint TvdxDataTreeForm::GetLastPosition() const
{
    const TvdxTreeView *trees[] = {FDataTree, FVariablesTree, FFunctionsTree, FClassesTree};
    const TvdxTreeView *t = trees[std::max(0, GetActivePage())];
    QTreeWidgetItem *top = t->itemAt(QPoint(1, 1));
    int index = 0;
    for (QTreeWidgetItemIterator it(const_cast<TvdxTreeView *>(t)); *it; ++it, ++index)
        if (*it == top)
            return QPoint(GetActivePage(), index);
    return QPoint(GetActivePage(), 0);
}

void TvdxDataTreeForm::SetLastPosition(const QPoint &p)
{
    ShowTab(p.x());
    TvdxTreeView *trees[] = {FDataTree, FVariablesTree, FFunctionsTree, FClassesTree};
    // ShowTab ignores an index out of range, but the array below would be read past its bounds
    // without this test.
    if (p.x() < 0 || p.x() > 3)
        return;
    int index = 0;
    // When the tree has since become shorter than the saved number, the loop ends and the scroll
    // position stays.
    for (QTreeWidgetItemIterator it(trees[p.x()]); *it; ++it, ++index)
        if (index == p.y()) {
            trees[p.x()]->scrollToItem(*it, QAbstractItemView::PositionAtTop);
            return;
        }
}

// ---------------------------------------------------------------------------
void TvdxDataTreeForm::UpdateSize()
{
    // The controls may live in another widget, so the size comes from whatever currently holds the
    // tab bar.
    QWidget *host = FTabs->parentWidget() ? FTabs->parentWidget() : this;
    const int w = host->width(), h = host->height();
    const int tabH = FTabHeight > 0 ? FTabHeight : FTabs->sizeHint().height();
    FTabs->setGeometry(0, 0, w, tabH);
    // The pages begin one pixel inside the tab bar and are one pixel taller to make up for it:
    // with a height of 400 and tabs of 25 they start at 24, are 376 high and still end at 400.
    const QRect page(0, tabH - 1, w, std::max(0, h - tabH + 1));
    for (QWidget *w : {static_cast<QWidget *>(FDataPanel), static_cast<QWidget *>(FVariablesPanel),
                       FFunctionsPn, static_cast<QWidget *>(FClassesPanel)})
        w->setGeometry(page);
    // Placed after the data panel has its new size, because the width leaves 10 pixels on either
    // side of it: 300 gives 280.
    FNoDataPn->setGeometry(10, 20, std::max(0, FDataPanel->width() - 20), 140);
}

// The answer is the widest of the tab bar and the four tool strips. With buttons of 100, a strip
// 24 high and a least filter width of 80, a strip needs 100 + 8 + 80 + 1 = 189.
int TvdxDataTreeForm::FitDefaultLayout() const
{
    int need = FTabs->sizeHint().width();
    for (TvdxTreePanel *panel : {FDataPanel, FVariablesPanel, FFunctionsPanel, FClassesPanel}) {
        // The filter field shows once more than its least width is left
        // beside the buttons and the gap after them.
        const TvdxToolPanel *strip = panel->ToolPanel();
        need = std::max(need, strip->ButtonsWidth() + strip->height() / 3 + panel->FileterMinWidth() + 1);
    }
    return need;
}

void TvdxDataTreeForm::resizeEvent(QResizeEvent *event)
{
    TvdxDockForm::resizeEvent(event);
    UpdateSize();
}

void TvdxDataTreeForm::UpdateFormPPI(int newPPI)
{
    TvdxDockForm::UpdateFormPPI(newPPI);
    if (newPPI <= 0)
        return;
    // The padding grows with the resolution: 8 pixels at 96, 12 at 144. Until this runs,
    // FTabHeight is not set here and UpdateSize can use the tab bar's own size hint.
    FTabHeight = std::abs(QFontMetrics(FTabs->font()).height()) + 8 * newPPI / 96;
    for (TvdxTreePanel *panel : {FDataPanel, FVariablesPanel, FFunctionsPanel, FClassesPanel})
        panel->SetToolImageList(GetImageResources()->MainButtonImages());
    UpdateSize();
}

void TvdxDataTreeForm::SetControlsParent(QWidget *aParent)
{
    if (!aParent || aParent == FTabs->parentWidget())
        return;
    // The filter is removed from the former host, so its resizing no longer reaches this form. The
    // form itself is skipped because it uses resizeEvent.
    if (QWidget *old = FTabs->parentWidget(); old && old != this)
        old->removeEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(FTabs), static_cast<QWidget *>(FDataPanel),
                       static_cast<QWidget *>(FVariablesPanel), FFunctionsPn, static_cast<QWidget *>(FClassesPanel)}) {
        // Qt hides a widget when its parent changes, so the state is read first and put back
        // after. isVisibleTo answers correctly even while the old parent itself is hidden.
        const bool visible = w->isVisibleTo(w->parentWidget());
        w->setParent(aParent);
        w->setVisible(visible);
    }
    // A foreign host does not call this form's resizeEvent; the filter is how its size changes are
    // noticed.
    if (aParent != this)
        aParent->installEventFilter(this);
    UpdateSize();
}

void TvdxDataTreeForm::SetColor_(const QColor &aColor)
{
    for (TvdxTreeView *tree : {FDataTree, FVariablesTree, FFunctionsTree, FClassesTree}) {
        QPalette pal = tree->palette();
        pal.setColor(QPalette::Base, aColor);
        tree->setPalette(pal);
    }
    for (TvdxTreePanel *panel : {FDataPanel, FVariablesPanel, FFunctionsPanel, FClassesPanel})
        panel->SetFilterColor(fromQColor(aColor));
    // A plain widget does not necessarily paint its own background, so filling is switched on for
    // the palette colour to show behind the hint labels.
    FHintPanel->setAutoFillBackground(true);
    QPalette pal = FHintPanel->palette();
    pal.setColor(QPalette::Window, aColor);
    FHintPanel->setPalette(pal);
}

bool TvdxDataTreeForm::eventFilter(QObject *watched, QEvent *event)
{
    // Answering false lets the host handle its own resize as well.
    if (event->type() == QEvent::Resize && watched == FTabs->parentWidget() && watched != this) {
        UpdateSize();
        return false;
    }
    // The label covers the empty tree, so its double click is passed to the same callback a tree
    // node uses.
    if (watched == FNoDataL && event->type() == QEvent::MouseButtonDblClick) {
        if (OnDblClick)
            OnDblClick();
        return true;
    }
    return TvdxDockForm::eventFilter(watched, event);
}

namespace vdxDataTreeImpl {
// A bounded integer preference; anything else leaves the default.
int readBounded(TCustomIniFile *store, const QString &section, const QString &key, int lo, int hi, int def)
{
    // The value is read as text and parsed here, so a missing, non-numeric or out-of-range entry
    // gives the default: with bounds 0 and 3, "2" gives 2 while "7" and "abc" give def.
    bool ok = false;
    const int v = store->ReadString(section, key, QString()).trimmed().toInt(&ok);
    return ok && v >= lo && v <= hi ? v : def;
}
} // namespace vdxDataTreeImpl

void TvdxDataTreeForm::LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    TvdxDockForm::LoadFormPreferences(store, defaultStore);
    if (!store)
        return;
    const QString s = PreferencesSection();
    // The current state serves as the default, so a key missing from the store leaves that panel
    // as it is.
    FDataPanel->SetToolVisible(store->ReadBool(s, QStringLiteral("Data.ToolVisible"), FDataPanel->ToolVisible()));
    FVariablesPanel->SetToolVisible(
        store->ReadBool(s, QStringLiteral("Variables.ToolVisible"), FVariablesPanel->ToolVisible()));
    FFunctionsPanel->SetToolVisible(
        store->ReadBool(s, QStringLiteral("Functions.ToolVisible"), FFunctionsPanel->ToolVisible()));
    FClassesPanel->SetToolVisible(
        store->ReadBool(s, QStringLiteral("Classes.ToolVisible"), FClassesPanel->ToolVisible()));
    SetDataTreeFlags(readBounded(store, s, QStringLiteral("DataTreeFlags"), 0, 3, dtfInsField));
    // Assigned directly and not through SetDataTreeSortType, so loading does not rebuild the tree.
    // The new order appears with the next UpdateItems, and the buttons need the explicit update
    // below.
    FDataTreeSortType =
        TvdxTreeSortType(readBounded(store, s, QStringLiteral("DataTreeSortType"), 0, 2, dtsUnsorted));
    updateToolButtons();
}

void TvdxDataTreeForm::SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    TvdxDockForm::SaveFormPreferences(store, defaultStore);
    if (!store)
        return;
    // Section and key names must stay the same as in LoadFormPreferences, or saved settings are
    // silently replaced by defaults.
    const QString s = PreferencesSection();
    store->WriteBool(s, QStringLiteral("Data.ToolVisible"), FDataPanel->ToolVisible());
    store->WriteBool(s, QStringLiteral("Variables.ToolVisible"), FVariablesPanel->ToolVisible());
    store->WriteBool(s, QStringLiteral("Functions.ToolVisible"), FFunctionsPanel->ToolVisible());
    store->WriteBool(s, QStringLiteral("Classes.ToolVisible"), FClassesPanel->ToolVisible());
    store->WriteInteger(s, QStringLiteral("DataTreeFlags"), FDataTreeFlags);
    // Stored as the enum's number, which loading accepts from 0 to 2; renumbering the sort types
    // would change the meaning of saved preferences.
    store->WriteInteger(s, QStringLiteral("DataTreeSortType"), int(FDataTreeSortType));
}
