/*
 * Edits a flat, ordered list of variables through a two-level tree. The working copy FVariables
 * holds the data, and tree nodes refer to its entries by name, where a leading space marks a
 * category. Text typed for a variable stays in ExprMemo, flagged by FExprChanged, until the
 * selection moves or the list is about to be used; storeExpression then writes it back. FUpdating
 * tells the signal handlers that a change comes from the code rather than the user. Accepting the
 * dialog ends in done, which copies the list to the report.
 */
#include "designer/editors/variables/vdxEditVar.h"

#include "core/vdImageList.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "designer/editors/base/vdxBaseFormEditorDataTree.h"
#include "designer/editors/strings/vdxStringsEditorForm.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "report/vdxReportInputs.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace vdxEditVarImpl {

constexpr int KindRole = Qt::UserRole;
// Holds the full stored name, leading space included, apart from the visible text. While the user
// retypes a caption this still has the old name, which renamed needs to find the entry.
constexpr int NameRole = Qt::UserRole + 1;

QToolButton *varEdButton(QToolBar *bar, const char *name, int glyph)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    vdxSetGlyph(b, glyph);
    bar->addWidget(b);
    return b;
}

QString varEdFilter() { return GetResStr(2909) + QStringLiteral(" (*.vk3)"); }

// Where the data tree was left, for the next opening in this process.
std::optional<QPoint> &varEdTreePlace()
{
    // Empty until a dialog has closed once, so the first opening leaves the data tree at its own
    // position. done writes through the returned reference and showEvent reads it.
    static std::optional<QPoint> place;
    return place;
}

} // namespace vdxEditVarImpl

using namespace vdxEditVarImpl;

// Without a designer there is no report: the dialog then starts from an empty list, and accepting
// it writes nothing back.
TvdxVarEditorForm::TvdxVarEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseLoadSavePrefDialog(parent ? parent : designer), FDesigner(designer), FVariables(std::make_unique<TvdxVariables>())
{
    setObjectName(QStringLiteral("vdxVarEditorForm"));
    FReport = designer ? designer->Report() : nullptr;
    if (FReport) {
        FVariables->Assign(FReport->Variables());
        // A non-blank parent name marks the report as inherited. That blocks LoadFile and
        // EditList, which replace the whole list at once, inherited entries included.
        FIsInheritedReport = !FReport->ParentReport().trimmed().isEmpty();
    }
    auto *bar = new QToolBar(this);
    NewCategoryB = varEdButton(bar, "NewCategoryB", 65);
    NewVarB = varEdButton(bar, "NewVarB", 67);
    EditB = varEdButton(bar, "EditB", 68);
    DeleteB = varEdButton(bar, "DeleteB", 81);
    EditListB = varEdButton(bar, "EditListB", 69);
    bar->addSeparator();
    LoadB = varEdButton(bar, "LoadB", 1);
    SaveB = varEdButton(bar, "SaveB", 2);
    bar->addSeparator();
    CancelB = varEdButton(bar, "CancelB", 55);
    OkB = varEdButton(bar, "OkB", 56);

    VarTree = new QTreeWidget(this);
    VarTree->setObjectName(QStringLiteral("VarTree"));
    VarTree->header()->hide();
    VarTree->setRootIsDecorated(false);
    // Every node except the root is flagged editable, so the triggers are switched off: a caption
    // editor opens through EditCaption, which checks first whether the node may be changed.
    VarTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VarTree->installEventFilter(this);
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    auto *panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    FDataTree = new TvdxDataTreeForm(designer);
    // The data tree is a form of its own; Qt::Widget turns it into a plain child that lies inside
    // Panel instead of a separate window.
    FDataTree->setParent(Panel, Qt::Widget);
    panelLayout->addWidget(FDataTree);
    if (FReport)
        FDataTree->SetReport(FReport);
    FDataTree->UpdateItems();
    // Inserting at the cursor fires textChanged, so a double-clicked field counts as an edit just
    // like typed text.
    FDataTree->OnDblClick = [this] {
        const QString s = FDataTree->GetFieldName();
        if (!s.isEmpty())
            ExprMemo->insertPlainText(s);
    };
    ExprPanel = new QLabel(this);
    ExprPanel->setFixedHeight(17);
    ExprMemo = new QPlainTextEdit(this);
    ExprMemo->setObjectName(QStringLiteral("ExprMemo"));
    ExprMemo->setFont(QFont(QStringLiteral("Courier New"), 10));
    ExprMemo->installEventFilter(this);
    ExprMemo->setAcceptDrops(true);
    // Qt delivers the drag and drop events of a scrolling text box to its viewport, so the filter
    // on ExprMemo alone would miss dropped fields.
    ExprMemo->viewport()->installEventFilter(this);

    Splitter2 = new QSplitter(Qt::Horizontal);
    Splitter2->addWidget(VarTree);
    Splitter2->addWidget(Panel);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({132, 400});
    auto *bottom = new QWidget;
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    bottomLayout->addWidget(ExprPanel);
    bottomLayout->addWidget(ExprMemo);
    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->addWidget(Splitter2);
    Splitter1->addWidget(bottom);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The starting sizes match the window size set below: 455 + 17 + 76 = 548 high, and 132 + 400
    // = 532 wide in the other splitter.
    Splitter1->setSizes({455, ExprPanel->height() + 76});
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(bar);
    main->addWidget(Splitter1, 1);
    resize(532, 548);

    connect(NewCategoryB, &QToolButton::clicked, this, [this] { NewCategory(); });
    connect(NewVarB, &QToolButton::clicked, this, [this] { NewVariable(); });
    connect(EditB, &QToolButton::clicked, this, [this] { EditCaption(); });
    connect(DeleteB, &QToolButton::clicked, this, [this] { DeleteNode(); });
    connect(EditListB, &QToolButton::clicked, this, [this] { EditList(); });
    connect(LoadB, &QToolButton::clicked, this, [this] { LoadFile(); });
    connect(SaveB, &QToolButton::clicked, this, [this] { SaveFile(); });
    connect(OkB, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QToolButton::clicked, this, &QDialog::reject);
    connect(VarTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *cur, QTreeWidgetItem *prev) { selectionChanged(cur, prev); });
    // The signal fires for changes made by code as well. Without the guard, filling in a new node
    // would be taken for a rename.
    connect(VarTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) {
        if (!FUpdating)
            renamed(node);
    });
    connect(ExprMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!FUpdating)
            FExprChanged = true;
    });
    // Runs after all buttons and the tree exist, since it sets their texts and measures the root
    // caption.
    UpdateResouces();
    rebuildTree();
}

TvdxVarEditorForm::~TvdxVarEditorForm() = default;

void TvdxVarEditorForm::UpdateResouces()
{
    TvdxBaseLoadSavePrefDialog::UpdateResouces();
    setWindowTitle(GetResStr(2900));
    NewCategoryB->setToolTip(GetResStr(2901));
    NewVarB->setToolTip(GetResStr(2902));
    EditB->setToolTip(GetResStr(2903));
    DeleteB->setToolTip(GetResStr(2904));
    EditListB->setToolTip(GetResStr(2905));
    LoadB->setToolTip(GetResStr(2906));
    SaveB->setToolTip(GetResStr(2907));
    CancelB->setToolTip(GetResStr(2));
    OkB->setToolTip(GetResStr(1));
    ExprPanel->setText(QStringLiteral(" ") + GetResStr(2908));
    fitRootCaption();
}

// Measures both root captions and takes the wider, so that updateRootText can switch between them
// without a new fit. It has to run again when the language or the picture size changes.
void TvdxVarEditorForm::fitRootCaption()
{
    // The tree never gets narrower than its root's picture and caption,
    // "(no variables defined)" included: the splitter leaves it that much.
    int caption = 0;
    for (const char *key : {"vaVar", "vaNoVar"})
        caption = std::max(caption, VarTree->fontMetrics().horizontalAdvance(GetResStrByName(QLatin1String(key))));
    TvdImageList *images = GetImageResources()->MainButtonImages();
    const int picture = images ? images->Width() + 4 : 0;
    const int margins = 2 * (VarTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, VarTree) + 1) +
                        2 * VarTree->frameWidth() + 4;
    VarTree->setMinimumWidth(caption + picture + margins);
}

// The expression memo's height and the data tree's width, kept at 96 PPI.
void TvdxVarEditorForm::LoadFormPreferences(TCustomIniFile *store)
{
    // The base class goes first, because the splitter sizes read below are shared out anew and
    // must be those of the restored window.
    TvdxBaseLoadSavePrefDialog::LoadFormPreferences(store);
    const QString section = PreferencesSection();
    const int memo = store->ReadInteger(section, QStringLiteral("Split1Pos"), 76);
    const int panel = store->ReadInteger(section, QStringLiteral("Split2Pos"), 400);
    const QList<int> rows = Splitter1->sizes(), columns = Splitter2->sizes();
    const int bottom = ExprPanel->height() + std::max(memo, 0);
    // The total height stays the same and only its division changes. With rows of 455 and 93 and a
    // stored memo height of 100, the bottom becomes 117 and the top 431. The lower limit of 1
    // keeps an oversized stored value from giving the top a negative size.
    Splitter1->setSizes({std::max(rows.value(0) + rows.value(1) - bottom, 1), bottom});
    Splitter2->setSizes({std::max(columns.value(0) + columns.value(1) - panel, 1), std::max(panel, 0)});
}

void TvdxVarEditorForm::SaveFormPreferences(TCustomIniFile *store)
{
    TvdxBaseLoadSavePrefDialog::SaveFormPreferences(store);
    const QString section = PreferencesSection();
    // Sizes are divided by the density before they are stored: a memo 114 pixels high at 144 PPI
    // is written as 114 / 1.5 = 76. An unset density counts as 96.
    const double scale = (CurrentFormPPI() > 0 ? CurrentFormPPI() : 96) / 96.0;
    store->WriteInteger(section, QStringLiteral("Split1Pos"), RoundInt(ExprMemo->height() / scale));
    store->WriteInteger(section, QStringLiteral("Split2Pos"), RoundInt(Panel->width() / scale));
}

// A null node counts as the root. Callers can thus pass a missing current or previous item, and
// the code for variables and categories is skipped.
TvdxVarEditorForm::NodeKind TvdxVarEditorForm::KindOf(const QTreeWidgetItem *node)
{
    return node ? NodeKind(node->data(0, KindRole).toInt()) : nkRoot;
}

QString TvdxVarEditorForm::itemName(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, NameRole).toString() : QString();
}

// Shows a category without its marker, so " Sales" reads "Sales", while NameRole keeps the full
// name. The item belongs to the tree from its construction, so each setter here fires itemChanged;
// callers hold FUpdating meanwhile.
QTreeWidgetItem *TvdxVarEditorForm::addNode(QTreeWidgetItem *parent, const QString &name, NodeKind kind)
{
    auto *node = new QTreeWidgetItem(parent);
    node->setText(0, kind == nkCategory ? name.mid(1) : name);
    node->setData(0, KindRole, int(kind));
    node->setData(0, NameRole, name);
    node->setIcon(0, nodeImage(kind));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

QIcon TvdxVarEditorForm::nodeImage(NodeKind kind)
{
    TvdImageList *images = GetImageResources()->MainButtonImages();
    return images ? images->Icon(kind == nkVariable ? 80 : 66) : QIcon();
}

void TvdxVarEditorForm::updateNodeImages()
{
    if (TvdImageList *images = GetImageResources()->MainButtonImages())
        VarTree->setIconSize(QSize(images->Width(), images->Height()));
    // Setting an icon fires itemChanged too, with FUpdating clear. renamed ends at once for these
    // calls, because the text still equals the stored name.
    for (QTreeWidgetItemIterator it(VarTree); *it; ++it)
        (*it)->setIcon(0, nodeImage(KindOf(*it)));
    fitRootCaption();
}

void TvdxVarEditorForm::UpdateFormPPI(int newPPI)
{
    TvdxBaseLoadSavePrefDialog::UpdateFormPPI(newPPI);
    updateNodeImages();
}

// The caption depends on whether the root has children, so this must follow each addition or
// removal of nodes.
void TvdxVarEditorForm::updateRootText()
{
    FRoot->setText(0, GetResStrByName(FRoot->childCount() > 0 ? QStringLiteral("vaVar") : QStringLiteral("vaNoVar")));
}

// Discards all nodes and builds them again from FVariables in list order, each variable going
// under the last category met before it. Pointers to old nodes, FRoot included, are invalid
// afterwards.
void TvdxVarEditorForm::rebuildTree(const QString &selectName)
{
    FUpdating = true;
    VarTree->clear();
    FRoot = new QTreeWidgetItem(VarTree);
    FRoot->setData(0, KindRole, int(nkRoot));
    FRoot->setIcon(0, nodeImage(nkRoot));
    if (TvdImageList *images = GetImageResources()->MainButtonImages())
        VarTree->setIconSize(QSize(images->Width(), images->Height()));
    QTreeWidgetItem *category = FRoot;
    QTreeWidgetItem *select = FRoot;
    // Variables before the first category sit under the root and are edited
    // like any other.
    for (int i = 0; i < FVariables->Count(); ++i) {
        const QString name = FVariables->Items(i)->Name();
        QTreeWidgetItem *node = nullptr;
        if (FVariables->Items(i)->IsCategory())
            node = category = addNode(FRoot, name, nkCategory);
        else
            node = addNode(category, name, nkVariable);
        if (!selectName.isEmpty() && name == selectName)
            select = node;
    }
    updateRootText();
    VarTree->expandAll();
    FUpdating = false;
    // FUpdating is already clear here, so that selectionChanged runs and loads the memo for the
    // new current node.
    VarTree->setCurrentItem(select);
    VarTree->scrollToItem(FRoot);
    updateButtons();
}

// Tries 1, 2, 3 and so on until a name is free: with "New Variable1" and "New Variable3" taken the
// result is "New Variable2". The caller must add the entry before asking again, or it gets the
// same name.
QString TvdxVarEditorForm::uniqueName(const QString &base) const
{
    for (int i = 1;; ++i) {
        const QString name = base + QString::number(i);
        if (FVariables->IndexOf(name) < 0)
            return name;
    }
}

void TvdxVarEditorForm::NewCategory()
{
    // The leading space makes the entry a category. It is appended to the list, which matches its
    // node's place as the last child of the root.
    const QString name = uniqueName(QStringLiteral(" New Category"));
    FVariables->Add()->SetName(name);
    FUpdating = true;
    QTreeWidgetItem *node = addNode(FRoot, name, nkCategory);
    updateRootText();
    FUpdating = false;
    // Selecting the node after FUpdating is cleared lets selectionChanged store the expression of
    // the node being left.
    VarTree->setCurrentItem(node);
}

// Chooses the category from the selection: a selected category itself, the parent of a selected
// variable, or with the root selected the last category in the tree. It does nothing while the
// tree is empty.
void TvdxVarEditorForm::NewVariable()
{
    if (FRoot->childCount() == 0)
        return;
    QTreeWidgetItem *cur = VarTree->currentItem();
    QTreeWidgetItem *category = nullptr;
    if (KindOf(cur) == nkCategory)
        category = cur;
    else if (KindOf(cur) == nkVariable)
        category = cur->parent();
    else
        for (int i = FRoot->childCount() - 1; i >= 0 && !category; --i)
            if (KindOf(FRoot->child(i)) == nkCategory)
                category = FRoot->child(i);
    const QString name = uniqueName(QStringLiteral("New Variable"));
    if (category && category != FRoot) {
        FVariables->AddVariable(itemName(category).mid(1), name, QString());
    } else {
        // No category: the variable joins those before the first heading.
        int at = 0;
        while (at < FVariables->Count() && !FVariables->Items(at)->IsCategory())
            ++at;
        // Position decides membership in the flat list, so the entry goes just before the first
        // category. For the entries a, " C", b that is index 1, giving a, new, " C", b; at the end
        // it would fall under " C".
        TvdxVariable *v = at >= FVariables->Count() ? FVariables->Add() : FVariables->Insert(at);
        v->SetName(name);
        v->SetValue(QString());
        category = FRoot;
    }
    FUpdating = true;
    QTreeWidgetItem *node = addNode(category, name, nkVariable);
    category->setExpanded(true);
    FUpdating = false;
    VarTree->setCurrentItem(node);
}

void TvdxVarEditorForm::EditCaption()
{
    QTreeWidgetItem *cur = VarTree->currentItem();
    // F2 and Enter reach this without the toolbar, so the button's state serves as the permission
    // check for them too.
    if (cur && cur != FRoot && EditB->isEnabled())
        VarTree->editItem(cur, 0);
}

void TvdxVarEditorForm::DeleteNode()
{
    QTreeWidgetItem *cur = VarTree->currentItem();
    if (!cur || cur == FRoot || !DeleteB->isEnabled())
        return;
    // The list entry goes first, while the node can still supply its name. DeleteCategory takes
    // the name without the marker space.
    if (KindOf(cur) == nkCategory)
        FVariables->DeleteCategory(itemName(cur).mid(1));
    else
        FVariables->DeleteVariable(itemName(cur));
    FUpdating = true;
    // Clearing the flag discards text typed for the deleted variable. It also makes
    // storeExpression return before it touches its node argument, should deleting the node change
    // the selection.
    FExprChanged = false;
    delete cur;
    updateRootText();
    FUpdating = false;
    // Called directly so that the memo and buttons match the new current node even where the
    // signal was ignored because of FUpdating.
    selectionChanged(VarTree->currentItem(), nullptr);
}

// Runs after a caption has changed and either carries the new name into the list or puts the old
// text back. Blank names, inherited entries and names already in use are turned down; the last
// case also shows a message.
void TvdxVarEditorForm::renamed(QTreeWidgetItem *node)
{
    const NodeKind kind = KindOf(node);
    if (kind == nkRoot)
        return;
    const QString oldName = itemName(node);
    const QString shown = kind == nkCategory ? oldName.mid(1) : oldName;
    const QString typed = node->text(0);
    auto restore = [this, node, shown] {
        FUpdating = true;
        node->setText(0, shown);
        FUpdating = false;
    };
    if (typed == shown)
        return;
    const int index = FVariables->IndexOf(oldName);
    if (typed.trimmed().isEmpty() || index < 0 || FVariables->Items(index)->IsInherited()) {
        restore();
        return;
    }
    // The user types a category without its marker, so "Orders" is looked up and stored as "
    // Orders". A variable named "Orders" is therefore a different name and does not clash.
    const QString newName = kind == nkCategory ? QLatin1Char(' ') + typed : typed;
    if (FVariables->IndexOf(newName) >= 0) {
        restore();
        ShowErrorMsg(GetResStrByName(QStringLiteral("vaDupName")));
        return;
    }
    FVariables->Items(index)->SetName(newName);
    FUpdating = true;
    // List entry and node must change together, since the node finds its entry by this name.
    // Setting the data fires itemChanged again, hence the guard.
    node->setData(0, NameRole, newName);
    FUpdating = false;
}

// Writes the memo back if the user changed it and the node is a variable. Values that were not
// edited are left alone, so they are not turned into text merely by being selected.
void TvdxVarEditorForm::storeExpression(QTreeWidgetItem *node)
{
    if (!FExprChanged || KindOf(node) != nkVariable)
        return;
    const int i = FVariables->IndexOf(itemName(node));
    if (i >= 0)
        FVariables->Items(i)->SetValue(ExprMemo->toPlainText());
    FExprChanged = false;
}

// Stores the expression of the node being left before the memo is overwritten; in the other order
// the typed text would be lost.
void TvdxVarEditorForm::selectionChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (FUpdating && !previous)
        return;
    storeExpression(previous);
    FUpdating = true;
    const int i = KindOf(current) == nkVariable ? FVariables->IndexOf(itemName(current)) : -1;
    // The root and categories have no expression and show an empty memo. FUpdating keeps this call
    // from marking the text as edited.
    ExprMemo->setPlainText(i >= 0 ? VarToStr(FVariables->Items(i)->Value()) : QString());
    FExprChanged = false;
    FUpdating = false;
    updateButtons();
}

// Inherited variables can be neither renamed nor deleted. With the root current the two buttons
// keep their last state, which is why EditCaption and DeleteNode test for the root themselves.
void TvdxVarEditorForm::updateButtons()
{
    LoadB->setEnabled(!FIsInheritedReport);
    EditListB->setEnabled(!FIsInheritedReport);
    QTreeWidgetItem *cur = VarTree->currentItem();
    const int i = cur && cur != FRoot ? FVariables->IndexOf(itemName(cur)) : -1;
    if (i >= 0) {
        const bool own = !FVariables->Items(i)->IsInherited();
        EditB->setEnabled(own);
        DeleteB->setEnabled(own);
    }
}

// Edits all names as lines of text, then builds a new list from them. Order and grouping follow
// the lines, so moving a line moves its variable to another category.
void TvdxVarEditorForm::EditList()
{
    if (FIsInheritedReport)
        return;
    // Values are carried over from FVariables below, so text still in the memo has to be stored
    // first.
    storeExpression(VarTree->currentItem());
    TvdxStringsEditorForm dlg(this);
    QStringList lines;
    for (int i = 0; i < FVariables->Count(); ++i) {
        const QString name = FVariables->Items(i)->Name();
        // The list text reverses the marker: categories stand flush left and variables are
        // indented. " Sales" becomes "Sales" and "Total" becomes " Total"; the loop over the
        // dialog's lines turns them back.
        lines << (FVariables->Items(i)->IsCategory() ? name.mid(1) : QLatin1Char(' ') + name);
    }
    dlg.SetLines(lines);
    if (vdUiProvider().ShowModal(dlg) == mrOk) {
        auto fresh = std::make_unique<TvdxVariables>();
        QSet<QString> seen;
        for (const QString &line : dlg.Lines()) {
            if (line.trimmed().isEmpty())
                continue;
            const QString name = line.startsWith(QLatin1Char(' ')) ? line.mid(1) : QLatin1Char(' ') + line;
            // Two items of one name could not be told apart afterwards.
            if (seen.contains(name.toLower())) {
                ShowErrorMsg(GetResStrByName(QStringLiteral("vaDupName")) + QStringLiteral(": ") + name.trimmed());
                rebuildTree();
                return;
            }
            seen.insert(name.toLower());
            TvdxVariable *v = fresh->Add();
            v->SetName(name);
            // Values are matched by name: a variable that was moved keeps its expression, while a
            // new or retyped name starts with an empty one.
            const int old = FVariables->IndexOf(name);
            v->SetValue(old >= 0 ? FVariables->Items(old)->Value() : Variant(QString()));
        }
        FVariables = std::move(fresh);
    }
    rebuildTree();
}

void TvdxVarEditorForm::LoadFile()
{
    if (FIsInheritedReport)
        return;
    const QString file = vdUiProvider().OpenFileName(QString(), QString(), varEdFilter());
    if (file.isEmpty())
        return;
    // A file that is no dictionary leaves the working copy as it was.
    auto scratch = std::make_unique<TvdxVariables>();
    try {
        scratch->LoadFromFile(file);
    } catch (const Exception &e) {
        ShowErrorMsg(e.message());
        return;
    }
    FVariables = std::move(scratch);
    // Text pending in the memo belongs to the replaced list and is dropped rather than stored in
    // the loaded one.
    FExprChanged = false;
    rebuildTree();
}

void TvdxVarEditorForm::SaveFile()
{
    // Moving the selection to the root makes selectionChanged store the pending expression, so the
    // file includes it.
    VarTree->setCurrentItem(FRoot);
    // Never over a file the report reads: refused in the dialog and as the file takes its name.
    const TvdReadFilesScope reading(FReport ? vdxReportInputFiles(*FReport) : QList<TvdInputFile>());
    QString file = vdUiProvider().SaveFileName(QString(), QString(), varEdFilter());
    if (file.isEmpty())
        return;
    // A name typed as "vars" is saved as "vars.vk3", while "vars.txt" is kept as typed.
    if (!file.contains(QLatin1Char('.')))
        file += QStringLiteral(".vk3");
    try {
        FVariables->SaveToFile(file);
    } catch (const Exception &e) {
        ShowErrorMsg(e.message());
    }
}

// Watches the tree, the memo and the memo's viewport. Returning true consumes the event; all
// others go on to the base class.
bool TvdxVarEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // A field from the data tree lands where it is dropped, as it is: an
    // expression needs no delimiters around it.
    if (watched == ExprMemo->viewport() && vdxHandleDataTreeDrop(event, FDataTree, [this](const QPoint &p) {
            TvdxBaseFormEditorDataTree::InsertFieldAtPoint(ExprMemo, FDataTree, p, QString());
        }))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Tested before the plain Enter cases, which would otherwise swallow the key. Ctrl+Enter
        // accepts the dialog from the tree as well as from the memo.
        if (enter && (k->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
        if (watched == ExprMemo && enter)
            return true; // one line: Enter adds none
        // While a caption is edited the keys go to its editor, not the tree.
        if (watched == VarTree) {
            if (enter || k->key() == Qt::Key_F2) {
                EditCaption();
                return true;
            }
            if (k->key() == Qt::Key_Insert) {
                // The first Insert in an empty tree creates a category, because NewVariable does
                // nothing there.
                if (FRoot->childCount() > 0)
                    NewVariable();
                else
                    NewCategory();
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                DeleteNode();
                return true;
            }
        }
    }
    return TvdxBaseLoadSavePrefDialog::eventFilter(watched, event);
}

void TvdxVarEditorForm::showEvent(QShowEvent *event)
{
    TvdxBaseLoadSavePrefDialog::showEvent(event);
    if (varEdTreePlace())
        FDataTree->SetLastPosition(*varEdTreePlace());
}

void TvdxVarEditorForm::done(int result)
{
    // Remembered for OK and Cancel alike, and read before the base class closes the dialog.
    varEdTreePlace() = FDataTree->GetLastPosition();
    if (result == QDialog::Accepted) {
        // Stores the pending expression ahead of Assign; text still in the memo at that point
        // would not reach the report.
        storeExpression(VarTree->currentItem());
        VarTree->setCurrentItem(FRoot);
        if (FReport)
            FReport->Variables()->Assign(FVariables.get());
    }
    TvdxBaseLoadSavePrefDialog::done(result);
}
