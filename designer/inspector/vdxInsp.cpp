/*
 * Shows the properties, events and favourites of the selected objects as rows of names and values,
 * and writes edited values back through the row's property editor. A selection becomes lists in
 * buildLists; FList points at the list of the current tab, which painting, mouse and key handling
 * walk. A row number counts the visible rows, those of open sublists included, so opening or
 * closing a row renumbers what follows it. While the window is hidden the listing is put off, and
 * takeDue catches up before the lists are read. A typed value is committed by SetItemIndex before
 * the row changes.
 */
#include "designer/inspector/vdxInsp.h"

#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"
#include "preview/vdxFilterEdit.h"
#include "preview/vdxPopupForm.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"

#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <typeinfo>

// The grid surface: paints through the inspector's work bitmap and hands
// the mouse to it.
class TvdxInspectorGrid : public QWidget {
public:
    explicit TvdxInspectorGrid(TvdxObjectInspector *insp, QWidget *parent) : QWidget(parent), m_insp(insp)
    {
        // Without tracking, moves arrive only while a button is down, and the divider cursor, the
        // hover hint and the marking of favourites depend on moves with no button pressed.
        setMouseTracking(true);
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_insp->gridPaint(p);
    }
    void mousePressEvent(QMouseEvent *e) override { m_insp->gridMousePress(e); }
    void mouseMoveEvent(QMouseEvent *e) override { m_insp->gridMouseMove(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_insp->gridMouseRelease(e); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { m_insp->gridDoubleClick(e); }
    void leaveEvent(QEvent *e) override
    {
        m_insp->releaseHint();
        QWidget::leaveEvent(e);
    }
    void wheelEvent(QWheelEvent *e) override
    {
        QScrollBar *bar = m_insp->FBox->verticalScrollBar();
        // Qt reports 120 units for one notch of a usual wheel. A delta of -240 is two notches
        // towards the user and adds two row heights to the bar, which itself keeps the value
        // within its range.
        const int notches = e->angleDelta().y() / 120;
        bar->setValue(bar->value() - notches * m_insp->FRowHeight);
        // Accepting the event keeps the scroll box from scrolling a second time for the same
        // notch.
        e->accept();
    }
    void dragEnterEvent(QDragEnterEvent *e) override { acceptFromDataTree(e); }
    void dragMoveEvent(QDragMoveEvent *e) override { acceptFromDataTree(e); }
    void dropEvent(QDropEvent *e) override
    {
        if (m_insp->DropField(e->position().toPoint(), e->source()))
            e->acceptProposedAction();
    }

private:
    // Serves both drag events, since an enter event is also a move event in Qt. A drag from
    // anything but the designer's data tree is ignored here; whether the row under the mouse takes
    // the field is decided at the drop, by DropField.
    void acceptFromDataTree(QDragMoveEvent *e)
    {
        if (m_insp->FDesigner && m_insp->FDesigner->IsDataTree(e->source()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    TvdxObjectInspector *m_insp;
};

namespace vdxInspImpl {

// Owner-drawn value lists: the row's editor draws each item (a colour's
// swatch, a Boolean's check box) in the list's font and colours.
class TvdxInspValueDelegate : public QStyledItemDelegate {
public:
    // The editor is borrowed from a row of the shown lists, so the delegate must not paint once
    // those rows are gone. That is why buildLists hides the value list before it touches the rows.
    TvdxInspValueDelegate(TvdxPropertyEditor *editor, int itemHeight, QObject *parent)
        : QStyledItemDelegate(parent), m_editor(editor), m_itemHeight(itemHeight)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        {
            // The inner block ends the canvas before the painter is restored, so whatever the
            // canvas does to the painter falls within the saved state.
            QPainterCanvas canvas(*painter, CanvasKind::Screen, 96, 96);
            setCanvasFont(canvas, option.font,
                          option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            canvas.brush().color = fromQColor(option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
            const QRect r = option.rect;
            m_editor->ItemHeight = m_itemHeight;
            // A QRect's right and bottom are its last pixels, while the TRect's are one past them.
            // An item at left 0 that is 100 wide has right() 99 and is passed as 100.
            m_editor->OnDrawLBItem(canvas, index.row(), TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
        }
        painter->restore();
    }
    static void setCanvasFont(Canvas &canvas, const QFont &f, const QColor &color)
    {
        canvas.font().name = f.family();
        // A negative height asks for the character height without the inner leading, as in Windows
        // fonts. Qt gives -1 as the pixel size of a font set in points, which is then converted at
        // 96 to the inch: 9 points become 12 pixels, so the height is -12.
        canvas.font().height = -(f.pixelSize() > 0 ? f.pixelSize() : RoundInt(f.pointSizeF() * 96 / 72));
        canvas.font().weight = f.bold() ? FW_BOLD : FW_NORMAL;
        canvas.SetTextColor(fromQColor(color));
    }

private:
    TvdxPropertyEditor *m_editor;
    int m_itemHeight;
};

// One visible row with its depth. The item is borrowed from its list, so a RowInfo is good only
// until the lists change.
struct RowInfo {
    TvdxPropertyItem *Item = nullptr;
    int Level = 0;
};

// Lists an item before the rows of its open sublist, one level deeper. countRows, findRow and
// rowPath walk in this same order and under the same condition; if one of them differed, a row
// number would mean another property there than on screen. A null list has no rows.
void collectRows(TvdxPropertyList *list, int level, QList<RowInfo> &rows)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        rows.append({item, level});
        if (item->Expanded && item->SubProperty())
            collectRows(item->SubProperty(), level + 1, rows);
    }
}

int countRows(TvdxPropertyList *list)
{
    int n = 0;
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        ++n;
        if (item->Expanded && item->SubProperty())
            n += countRows(item->SubProperty());
    }
    return n;
}

// The row-th row of the list and its open sublists; row counts down the
// rows passed.
TvdxPropertyItem *findRow(TvdxPropertyList *list, int level, int &row, int *levelOut)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        // With A open over A1 and A2 and followed by B, row 3 is B: A lowers the counter to 2, A1
        // to 1, A2 to 0, and B meets it at zero. The counter is shared by reference with the
        // sublists, so their rows are counted too.
        if (row-- == 0) {
            if (levelOut)
                *levelOut = level;
            return item;
        }
        if (item->Expanded && item->SubProperty())
            if (TvdxPropertyItem *found = findRow(item->SubProperty(), level + 1, row, levelOut))
                return found;
    }
    return nullptr;
}

// The names from the top of the lists down to the row-th row, joined by
// dots; row counts down the rows passed.
bool rowPath(TvdxPropertyList *list, int &row, QString &path)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        if (row-- == 0) {
            path = item->Name();
            return true;
        }
        if (item->Expanded && item->SubProperty() && rowPath(item->SubProperty(), row, path)) {
            // The innermost match sets the path to its own name, and each list on the way out puts
            // its item in front: "Size" becomes "Font.Size". When the row is past the end the path
            // is left untouched.
            path.prepend(item->Name() + u'.');
            return true;
        }
    }
    return false;
}

QList<RowInfo> rowsOf(TvdxPropertyList *list)
{
    QList<RowInfo> rows;
    collectRows(list, 0, rows);
    return rows;
}

// A strict, bounded integer from a preference text.
bool prefInt(TCustomIniFile *store, const QString &section, const QString &key, int &value)
{
    if (!store)
        return false;
    bool ok = false;
    const int v = store->ReadString(section, key, QString()).trimmed().toInt(&ok);
    // An empty text, trailing letters as in "12px", a negative number and one above 100000 are
    // refused alike. The caller's value is written only on success, so the result must be checked
    // before it is used.
    if (!ok || v < 0 || v > 100000)
        return false;
    value = v;
    return true;
}

// The description class of an object: our persistent classes keep the
// names the descriptions use (TvdFont is "TFont").
QString descriptionClass(const QObject *o)
{
    QString name = QString::fromLatin1(o->metaObject()->className());
    // The second test keeps the component classes out, as "Tvdx" also begins with "Tvd":
    // TvdxMemoView would otherwise turn into "TxMemoView".
    if (name.startsWith(QLatin1String("Tvd")) && !name.startsWith(QLatin1String("Tvdx")))
        name = u'T' + name.mid(3);
    return name;
}

// A property editor's refusal, in the library's error box.
void showEditorError(const std::exception &e)
{
    const auto *ex = dynamic_cast<const Exception *>(&e);
    ShowErrorMsg(ex ? ex->message() : QString::fromUtf8(e.what()));
}

// Tells DropField whether a row can take an expression as text. A row without an editor, or whose
// editor has no valid property behind it, does not count as a string.
bool isStringProperty(TvdxPropertyItem *item)
{
    if (!item || !item->Editor())
        return false;
    const QMetaProperty p = item->Editor()->PropInfo();
    return p.isValid() && p.metaType().id() == QMetaType::QString;
}

// The grid draws these names of the top level in bold.
bool isBoldPropertyName(const QString &name)
{
    // gridPaint and NameColumnWidth share this test, so the column is measured in the same weight
    // the names are drawn in.
    return name == QLatin1String("Name") || name == QLatin1String("Width") || name == QLatin1String("Height")
           || name == QLatin1String("Left") || name == QLatin1String("Top");
}

} // namespace vdxInspImpl

using namespace vdxInspImpl;

// ---------------------------------------------------------------------------
TvdxObjectInspector::TvdxObjectInspector(QWidget *aOwner) : TvdxDockForm(aOwner)
{
    FDesigner = qobject_cast<TvdxCustomDesigner *>(aOwner);
    // Refused before anything is created, because methods such as SetObjects, showSelection and
    // DropField use the designer without testing it for null.
    if (!FDesigner)
        throw Exception(QStringLiteral("The Owner of the object inspector should be TvdxCustomDesigner"));
    setObjectName(QStringLiteral("vdxObjectInspector"));
    setWindowTitle(GetResStr(2000));
    setWindowFlag(Qt::Tool);
    resize(215, 495);
    FTempList = std::make_unique<TvdxSelectedObjectsList>();
    FColor = palette().color(QPalette::Base);

    FObjectsCB = new QComboBox(this);
    FObjectsCB->setObjectName(QStringLiteral("ObjectsCB"));
    // The combo box signals activated for a user's choice and not for an index set from code, so
    // syncObjectsCB selecting an entry does not come back as a pick.
    connect(FObjectsCB, qOverload<int>(&QComboBox::activated), this, [this](int i) { objectPicked(i); });

    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    // The order of the captions is part of the logic: 0 is properties, 1 events and 2 favourites,
    // and buildLists, tabChanged and layoutControls test these numbers.
    FTabs->addTab(GetResStrByName(QStringLiteral("oiProp")));
    FTabs->addTab(GetResStrByName(QStringLiteral("oiEvent")));
    FTabs->addTab(GetResStrByName(QStringLiteral("oiFavorites")));

    FFilterEdit = new TvdxFilterEdit(this);
    FFilterEdit->OnFilterChanged = [this](QObject *) { SetFilter(FFilterEdit->Text()); };

    FBackPanel = new QWidget(this);
    FSplitter1 = new QSplitter(Qt::Vertical, FBackPanel);
    FSplitter1->setChildrenCollapsible(false);
    FBox = new QScrollArea(FSplitter1);
    FBox->setObjectName(QStringLiteral("Box"));
    FBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll box must not size its panel: layoutControls sets the panel's height from the
    // number of rows, and that height is what gives the scroll bar its range.
    FBox->setWidgetResizable(false);
    FBox->setFrameShape(QFrame::NoFrame);
    FInspPanel = new QWidget;
    FInspPanel->setAttribute(Qt::WA_OpaquePaintEvent);
    FBox->setWidget(FInspPanel);
    // Created before the edit and the button panels, which share its parent: Qt stacks later
    // siblings on top, and these have to lie over the grid in the selected row.
    FPB = new TvdxInspectorGrid(this, FInspPanel);
    FPB->setObjectName(QStringLiteral("PB"));
    FEdit1 = new QLineEdit(FInspPanel);
    FEdit1->setObjectName(QStringLiteral("Edit1"));
    FEdit1->setFrame(false);
    FEdit1->hide();
    FEdit1->installEventFilter(this);
    FEditPanel = new QWidget(FInspPanel);
    FEditBtn = new QToolButton(FEditPanel);
    FEditBtn->setText(QStringLiteral("..."));
    FEditPanel->hide();
    connect(FEditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    FComboPanel = new QWidget(FInspPanel);
    FComboBtn = new QToolButton(FComboPanel);
    FComboBtn->setArrowType(Qt::DownArrow);
    FComboPanel->hide();
    connect(FComboBtn, &QToolButton::clicked, this, [this] { ComboBtnClick(); });

    FHintPanel = new QWidget(FSplitter1);
    auto *hintLayout = new QVBoxLayout(FHintPanel);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(0);
    FPropL = new QLabel(FHintPanel);
    QFont bold = FPropL->font();
    bold.setBold(true);
    FPropL->setFont(bold);
    FPropL->setFixedHeight(16);
    FPropL->setAutoFillBackground(true);
    QPalette tip = FPropL->palette();
    tip.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    FPropL->setPalette(tip);
    FDescrL = new QLabel(FHintPanel);
    FDescrL->setWordWrap(true);
    FDescrL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FDescrL->setAutoFillBackground(true);
    QPalette white = FDescrL->palette();
    white.setColor(QPalette::Window, Qt::white);
    FDescrL->setPalette(white);
    hintLayout->addWidget(FPropL);
    hintLayout->addWidget(FDescrL, 1);
    FSplitter1->addWidget(FBox);
    FSplitter1->addWidget(FHintPanel);
    // The grid takes the extra height when the form grows, while the description panel keeps its
    // own.
    FSplitter1->setStretchFactor(0, 1);

    FInstruction = new QLabel(GetResStrByName(QStringLiteral("oiFavIns")), FBox);
    FInstruction->setWordWrap(true);
    FInstruction->setAlignment(Qt::AlignCenter);
    FInstruction->hide();

    FRowHeight = QFontMetrics(font()).height() + 3;
    layoutControls();
    FSplitterPos = width() / 2;
    // The grid follows the scroll box's visible width.
    FBox->viewport()->installEventFilter(this);
    // Connected after the tabs were added. Adding the first tab makes it current and signals that,
    // which would run tabChanged on a form still being built.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int i) { tabChanged(i); });
    makeClipboardMenu();
    // The focus leaving for the design (the window's own deactivation when
    // the inspector is docked) commits a value typed but not yet entered.
    // Dialogs and lists the inspector opens are windows of their own.
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Only a move from inside the inspector to a widget outside it goes on. A null on either
        // side means that the application itself gained or lost the focus, and that commits
        // nothing here.
        if (!old || !now || (old != this && !isAncestorOf(old)) || now == this || isAncestorOf(now))
            return;
        if (now->window() == window() || now->window() == FDesigner->window())
            FormDeactivate();
    });
}

TvdxObjectInspector::~TvdxObjectInspector()
{
    // The children going away move the focus: no commit from a half-gone form.
    disconnect(FFocusWatch);
    delete FHintWindow;
    if (FPopupForm)
        delete FPopupForm.data();
}

double TvdxObjectInspector::scale() const
{
    // The factor from the 96 per inch in which the sizes and preferences are written to the form's
    // own resolution: 144 gives 1.5. A resolution that is not positive counts as 1.0.
    const int ppi = CurrentFormPPI();
    return ppi > 0 ? ppi / 96.0 : 1.0;
}

QWidget *TvdxObjectInspector::Grid() const { return FPB; }

int TvdxObjectInspector::TabIndex() const { return FTabs->currentIndex(); }

// The list itself is switched by tabChanged through the tab bar's signal. Setting the index that
// is already current signals nothing and leaves the selected row as it is.
void TvdxObjectInspector::SetTabIndex(int index)
{
    takeDue();
    FTabs->setCurrentIndex(index);
}

// Rows are counted and found by walking the open lists: most keys and clicks
// ask for one row, and listing every row for it cost more than the answer.
int TvdxObjectInspector::RowCount() const
{
    takeDue();
    return countRows(FList);
}

// Null for -1, which stands for no selected row, and for a row past the end, so callers can pass
// FItemIndex unchecked. The item belongs to its list and is good until the lists are built anew;
// fetch it again after a call that may change a value.
TvdxPropertyItem *TvdxObjectInspector::RowItem(int row, int *level) const
{
    takeDue();
    if (row < 0)
        return nullptr;
    return findRow(FList, 0, row, level);
}

// ---------------------------------------------------------------------------
// Each click and rubber band in the design changes the selection: an
// inspector nobody sees (closed, or its window not shown yet) listed the
// properties of every one of them only for the next to drop the lists.
void TvdxObjectInspector::ShowDesignerSelection()
{
    if (isVisible()) {
        showSelection();
        return;
    }
    // An open value list belongs to the rows that go.
    if (FPopupForm)
        FPopupForm->hide();
    // Only the pointer to the selection is taken here. What is in it is read when the lists are
    // built, so several changes made while hidden cost one listing, for the last of them.
    FSelectedObjects = FDesigner->SelectedObjects();
    FObjectsDue = true;
    FListsDue = true;
}

void TvdxObjectInspector::ShowDesignerValues()
{
    // The objects the rows were listed for, none gone or added since (their
    // pointers could be another object's then): the rows read the new values.
    if (isVisible() && FList && !FObjectsDue && !FListsDue && FSelectedObjects == FDesigner->SelectedObjects() &&
        FListStamp == vdxOutlineStamp() && FFilter == FListFilter && FFavorites == FListFavorites) {
        const QList<QObject *> objects = FSelectedObjects->InspSelectedObjects();
        if (!objects.isEmpty() &&
            std::equal(objects.cbegin(), objects.cend(), FListSelection.cbegin(), FListSelection.cend())) {
            // The row being edited shows its new value where it is.
            if (TvdxPropertyItem *item = RowItem(FItemIndex); item && item->Editor() && FEdit1->isVisible()) {
                FEdit1->setText(item->Editor()->GetValue());
                FEdit1->setModified(false);
                FEdit1->selectAll();
            }
            FPB->update();
            return;
        }
    }
    // The full way serves whatever the quick one cannot, an empty selection and a hidden window
    // included.
    ShowDesignerSelection();
}

void TvdxObjectInspector::showSelection()
{
    const QList<TvdxComponent *> &objects = FDesigner->Objects();
    // The designer's objects as last listed (its list is made anew after
    // each gesture, mostly with the same objects), none renamed, added or
    // taken since, and no entry added to the object list meanwhile: the
    // entries stand.
    if (!objects.isEmpty() && objects.size() == FShownObjects.size() && FShownStamp == vdxOutlineStamp() &&
        FObjectsCB->count() == FListedEntries &&
        (objects.constData() == FShownObjects.constData() ||
         std::equal(objects.cbegin(), objects.cend(), FShownObjects.cbegin()))) {
        // Taking the list over shares its data with the designer's, so the next call may settle
        // the comparison by one pointer instead of going through the elements.
        FShownObjects = objects;
        FUpdatingObjectsCB = true;
        // No entry is current until syncObjectsCB, reached through SetSelectedObjects below,
        // chooses the one of the new selection. The flag keeps objectPicked idle meanwhile.
        FObjectsCB->setCurrentIndex(-1);
        FUpdatingObjectsCB = false;
    } else {
        SetObjects(QList<QObject *>(objects.begin(), objects.end()));
        // Must follow SetObjects, which clears FShownObjects; set before it, the next call would
        // find nothing to compare with and go the long way.
        FShownObjects = objects;
        FShownStamp = vdxOutlineStamp();
    }
    SetSelectedObjects(FDesigner->SelectedObjects());
}

// Does the listing that ShowDesignerSelection put off. It is const so that readers such as
// RowCount can call it, hence the cast. Calling it often is cheap: with nothing due it returns at
// once.
void TvdxObjectInspector::takeDue() const
{
    if (!FObjectsDue && !FListsDue)
        return;
    auto *self = const_cast<TvdxObjectInspector *>(this);
    // The object list goes first, because buildLists then looks for the entry of the selected
    // object in it and would add one of its own if the object were missing.
    if (FObjectsDue) {
        const QList<TvdxComponent *> &objects = FDesigner->Objects();
        self->SetObjects(QList<QObject *>(objects.begin(), objects.end()));
    }
    if (FListsDue)
        self->buildLists();
}

void TvdxObjectInspector::showEvent(QShowEvent *event)
{
    takeDue();
    TvdxDockForm::showEvent(event);
}

void TvdxObjectInspector::SetSelectedObjects(TvdxSelectedObjectsList *value)
{
    FSelectedObjects = value;
    UpdateProperties();
}

void TvdxObjectInspector::UpdateProperties()
{
    buildLists();
}

// Shows objects that need not be the designer's selection. They are put into a list the inspector
// owns, and FSelectedObjects points at that list until another selection is set.
void TvdxObjectInspector::Inspect(const QList<QObject *> &objects)
{
    FTempList->Clear();
    FTempList->ClearInspectorList();
    for (QObject *o : objects)
        FTempList->Add(o);
    SetObjects(objects);
    SetSelectedObjects(FTempList.get());
}

void TvdxObjectInspector::SetObjects(const QList<QObject *> &objects)
{
    FObjectsDue = false;
    // Told by showSelection again when they are the designer's.
    FShownObjects.clear();
    auto nameOf = [](QObject *o) {
        auto *c = qobject_cast<TvdComponent *>(o);
        return c ? c->Name() : QString();
    };
    // The same objects under the same names as last time (each click and
    // key on a large page gives them all again): the entries stand. An
    // object freed since, even with another at its address, does not match;
    // nor does a list that took an entry of its own meanwhile.
    bool unchanged = objects.size() == FListedObjects.size() && !objects.isEmpty() &&
                     FObjectsCB->count() == FListedEntries;
    // The guarded pointer is tested for null before it is compared: an object that was freed
    // leaves a null there, so a new object at the same address is not taken for the old one.
    for (qsizetype i = 0; unchanged && i < objects.size(); ++i)
        unchanged = FListedObjects[i] && FListedObjects[i].data() == objects[i] && FListedNames[i] == nameOf(objects[i]);
    if (unchanged) {
        FUpdatingObjectsCB = true;
        FObjectsCB->setCurrentIndex(-1);
        FUpdatingObjectsCB = false;
        return;
    }
    FListedObjects.clear();
    FListedNames.clear();
    FListedObjects.reserve(objects.size());
    FListedNames.reserve(objects.size());
    for (QObject *o : objects) {
        FListedObjects.append(QPointer<QObject>(o));
        FListedNames.append(nameOf(o));
    }
    FUpdatingObjectsCB = true;
    QList<QPair<QString, QObject *>> entries;
    auto textOf = [](QObject *o) -> QString {
        if (auto *c = qobject_cast<TvdComponent *>(o))
            return c->Name() + QStringLiteral(": ") + c->ClassName();
        return QString();
    };
    for (QObject *o : objects)
        if (o)
            entries.append({textOf(o), o});
    // The report is offered even when the caller's objects do not hold it, so it can be picked
    // from the list.
    if (FDesigner->Report() && !objects.contains(FDesigner->Report()))
        entries.append({textOf(FDesigner->Report()), FDesigner->Report()});
    // Entries of equal text keep the order in which the objects came. The comparison with the
    // shown texts below goes index by index and relies on a steady order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    // Every selection asks again: the list is filled anew only when the
    // objects or their names differ from what it shows (refilling it and
    // measuring it afresh took a good part of a click).
    // Objects of the same names (the same template opened again, or its
    // objects read anew) only take the entries over.
    bool sameTexts = entries.size() == FObjectsCB->count();
    for (int i = 0; sameTexts && i < entries.size(); ++i)
        sameTexts = FObjectsCB->itemText(i) == entries[i].first;
    if (!sameTexts) {
        FObjectsCB->clear();
        FEntryOf.clear();
        FEntryOf.reserve(entries.size());
        for (const auto &e : entries)
            addObjectEntry(e.first, e.second);
    } else {
        FEntryOf.clear();
        FEntryOf.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            if (FObjectsCB->itemData(i).value<QPointer<QObject>>() != entries[i].second)
                FObjectsCB->setItemData(i, QVariant::fromValue(QPointer<QObject>(entries[i].second)));
            FEntryOf.insert(entries[i].second, i);
        }
    }
    // Filling an empty combo box makes its first entry current, though nothing has been picked.
    // syncObjectsCB sets the entry that belongs to the selection.
    FObjectsCB->setCurrentIndex(-1);
    // Lets a later call notice an entry that syncObjectsCB added on its own: with 12 entries noted
    // here and 13 in the box, neither SetObjects nor showSelection takes the short way.
    FListedEntries = FObjectsCB->count();
    FUpdatingObjectsCB = false;
}

void TvdxObjectInspector::buildLists()
{
    // Cleared before the work: layoutControls below asks RowCount, which calls takeDue, and with
    // the flag still set that would start the building over from inside itself.
    FListsDue = false;
    // An open value list draws through an editor that goes now.
    if (FPopupForm)
        FPopupForm->hide();
    // FList is a borrowed pointer into the lists about to be moved or freed. While it is null,
    // RowCount gives 0 and RowItem null, so a call that comes in between finds an empty grid and
    // no dead rows.
    FList = nullptr;
    const QList<QObject *> objects = FSelectedObjects ? FSelectedObjects->InspSelectedObjects() : QList<QObject *>();
    // After an edit, or the same selection again, the rows are most often
    // the ones listed: those lists stay, folded as new ones come, and show
    // the new values. Another object of the same class lists the same rows
    // too: the lists move to it, and so do the lists of a few selections
    // before (their objects may have gone since: a template opened after
    // another). Past a few objects telling that takes about as long as
    // listing them (objects of one class share one list): they are listed.
    constexpr qsizetype kKeptUpTo = 64;
    // Enough for a round of clicks through a page's classes, the page and
    // a group or two: such a round with fewer kept listed each one anew.
    constexpr size_t kKeptSelections = 16;
    const bool small = objects.size() <= kKeptUpTo;
    TvdxPropertyListShape shape;
    // A larger selection keeps an empty shape. It can then match neither the shown lists nor the
    // kept ones and is listed anew.
    if (small)
        shape = vdxPropertyListShape(objects);
    const bool same = FPropertyList && small && FFilter == FListFilter && FFavorites == FListFavorites
                      && shape == FListShape;
    bool moved = same;
    if (!same) {
        // The shown lists join the kept ones; the first that moves to the
        // selection is shown.
        if (FPropertyList && !FListShape.Keys.empty()) {
            // Swapping with an empty front entry stores the shown set and leaves the members
            // empty. Lists whose shape has no keys are not stored, as nothing could be matched
            // with them later. The newest set is in front, so the cut to kKeptSelections drops the
            // oldest.
            FKeptLists.insert(FKeptLists.begin(), KeptLists());
            swapLists(FKeptLists.front());
        }
        QHash<const QObject *, QObject *> to;
        // The set just stored is tried first, so a click on another object of the same class takes
        // it straight back. The filter and the favourites must match as well, because they decided
        // which rows the set holds.
        for (size_t i = 0; small && i < FKeptLists.size(); ++i) {
            KeptLists &k = FKeptLists[i];
            if (k.Filter != FFilter || k.FavoriteNames != FFavorites || !k.Shape.MapTo(shape, to))
                continue;
            swapLists(k);
            // After the swap this entry holds what the members held before, which is nothing or
            // lists not worth keeping. Erasing it frees those and not the ones now shown.
            FKeptLists.erase(FKeptLists.begin() + qsizetype(i));
            // Lists half moved are listed anew, never shown.
            moved = moveLists(to);
            break;
        }
        if (FKeptLists.size() > kKeptSelections)
            FKeptLists.resize(kKeptSelections);
        // Needed for moved lists too: the shape that came with them describes the objects they
        // were listed for before, and the next comparison must be with the present ones.
        FListShape = std::move(shape);
        if (!moved) {
            FListFilter = FFilter;
            FListFavorites = FFavorites;
            fillLists(objects);
        }
    }
    if (moved)
        for (TvdxPropertyList *list : {FPropertyList.get(), FEventList.get(), FFavoritesList.get(), FFullList.get()})
            foldAll(list);
    switch (FTabs->currentIndex()) {
    case 1:
        FList = FEventList.get();
        break;
    case 2:
        FList = FFavoritesList.get();
        break;
    default:
        FList = FPropertyList.get();
    }
    syncObjectsCB(objects);
    // ShowDesignerValues compares the selection and the stamp with these to decide whether the
    // rows still belong to the designer's objects.
    FListSelection = objects;
    FListStamp = vdxOutlineStamp();
    // With no selected row, the SetItemIndex call in restorePosition has nothing to commit. If the
    // old index stood, a text typed for the previous object could be written into a row of the new
    // one.
    FItemIndex = -1;
    // The grid is sized before a position is restored, since scrolling a row into view works with
    // the panel's height.
    layoutControls();
    restorePosition();
    placeEditor();
    FPB->update();
}

// The lists, the shape they were matched by, and the filter and favourites they were filled under
// change places together. If one stayed behind, the later tests would accept lists made for
// something else.
void TvdxObjectInspector::swapLists(KeptLists &other)
{
    std::swap(FPropertyList, other.Properties);
    std::swap(FEventList, other.Events);
    std::swap(FFullList, other.Full);
    std::swap(FFavoritesList, other.Favorites);
    std::swap(FListShape, other.Shape);
    std::swap(FListFilter, other.Filter);
    std::swap(FListFavorites, other.FavoriteNames);
}

// Points the rows at other objects, using the map from old to new that MapTo filled. A missing
// list is skipped. On the first refusal it stops with the earlier lists already moved, so after
// false the caller has to fill them again.
bool TvdxObjectInspector::moveLists(const QHash<const QObject *, QObject *> &to)
{
    for (TvdxPropertyList *list : {FPropertyList.get(), FEventList.get(), FFavoritesList.get(), FFullList.get()})
        if (list && !list->Rebind(to))
            return false;
    return true;
}

// Goes into closed sublists as well, so that a row opened again later shows its own sublists
// folded.
void TvdxObjectInspector::foldAll(TvdxPropertyList *list)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        item->Expanded = false;
        foldAll(item->SubProperty());
    }
}

void TvdxObjectInspector::fillLists(const QList<QObject *> &objects)
{
    FPropertyList.reset();
    FEventList.reset();
    FFullList.reset();
    FFavoritesList.reset();
    // When no list comes back the others stay null too, and the functions that walk rows take a
    // null list as an empty one.
    FPropertyList = vdxCreatePropertyList(objects, FDesigner, FFilter);
    if (FPropertyList) {
        // The second copy only feeds the favourites: without any, a merge of
        // a large selection is not done twice.
        if (!FFavorites.isEmpty())
            FFullList = vdxCreatePropertyList(objects, FDesigner, FFilter);
        FFavoritesList = std::make_unique<TvdxPropertyList>(FDesigner);
        updateFavorites();
        FEventList = std::make_unique<TvdxPropertyList>(FDesigner);
        // Taking a row out moves the next one to the same index, so the index advances only when
        // the row stays. With property, event, property, the event leaves at index 1 and the last
        // property is then tested at index 1.
        for (int i = 0; i < FPropertyList->Count();) {
            if (vdxIsEventPropertyType(vdxPropertyItemType(FPropertyList->GetPropertyItem(i))))
                FEventList->Append(FPropertyList->Take(i));
            else
                ++i;
        }
        // Events are no favourites either.
        for (int i = 0; FFullList && i < FFullList->Count();) {
            if (vdxIsEventPropertyType(vdxPropertyItemType(FFullList->GetPropertyItem(i))))
                FFullList->Delete(i);
            else
                ++i;
        }
        updateFavorites();
    }
}

void TvdxObjectInspector::updateFavorites()
{
    if (!FFullList || !FFavoritesList)
        return;
    // The favourites first go back to the full list, then the wanted ones are taken out again. A
    // row is thus in one of the two lists at a time, and a name no longer marked simply stays
    // behind.
    while (FFavoritesList->Count() > 0)
        FFullList->Append(FFavoritesList->Take(0));
    // The tab follows the order of FFavorites. Names are looked up among the top rows, and the
    // first match is taken. A name the present objects do not have shows no row but remains marked
    // for others.
    for (const QString &name : std::as_const(FFavorites)) {
        for (int i = 0; i < FFullList->Count(); ++i) {
            if (FFullList->GetPropertyItem(i)->Name() == name) {
                FFavoritesList->Append(FFullList->Take(i));
                break;
            }
        }
    }
}

void TvdxObjectInspector::syncObjectsCB(const QList<QObject *> &objects)
{
    FUpdatingObjectsCB = true;
    if (objects.size() == 1) {
        QObject *o = objects.first();
        // The entry of the object as filled in, when it still holds it;
        // else the last entry that does.
        int index = FEntryOf.value(o, -1);
        // The index is only a hint, since entries may have changed since it was noted. It is used
        // when it lies in range and the entry still holds this very object.
        if (index < 0 || index >= FObjectsCB->count() || FObjectsCB->itemData(index).value<QObject *>() != o) {
            index = -1;
            for (int i = 0; i < FObjectsCB->count(); ++i)
                if (FObjectsCB->itemData(i).value<QObject *>() == o)
                    index = i;
        }
        // A selected object the box does not list gets an entry of its own at the end, which is
        // what the count kept in FListedEntries later reveals.
        if (index < 0) {
            QString text;
            if (auto *c = qobject_cast<TvdxComponent *>(o))
                text = c->Name() + QStringLiteral(": ") + c->ClassName();
            else if (auto *n = qobject_cast<TvdComponent *>(o))
                text = n->Name();
            addObjectEntry(text, o);
            index = FObjectsCB->count() - 1;
        }
        FObjectsCB->setCurrentIndex(index);
    } else {
        // No object, or several, leave the box without a current entry.
        FObjectsCB->setCurrentIndex(-1);
    }
    FUpdatingObjectsCB = false;
}

// A committed value may have been the object's name, so the current entry gets its text again. It
// stays at its place for now; SetObjects finds the changed name next time and sorts the entries
// anew.
void TvdxObjectInspector::refreshObjectEntry()
{
    const QList<QObject *> objects = FSelectedObjects ? FSelectedObjects->InspSelectedObjects() : QList<QObject *>();
    if (objects.size() != 1)
        return;
    auto *c = qobject_cast<TvdComponent *>(objects.first());
    const int i = FObjectsCB->currentIndex();
    if (c && i >= 0 && FObjectsCB->itemData(i).value<QObject *>() == c)
        FObjectsCB->setItemText(i, c->Name() + QStringLiteral(": ") + c->ClassName());
}

void TvdxObjectInspector::addObjectEntry(const QString &text, QObject *o)
{
    // Guarded: an entry outliving its object picks nothing.
    FObjectsCB->addItem(text, QVariant::fromValue(QPointer<QObject>(o)));
    FEntryOf.insert(o, FObjectsCB->count() - 1);
}

void TvdxObjectInspector::objectPicked(int index)
{
    if (FUpdatingObjectsCB || !FSelectedObjects || index < 0)
        return;
    QObject *o = FObjectsCB->itemData(index).value<QObject *>();
    // The selection object is changed in place. When it is the designer's own list, the designer
    // has the new selection at once, and OnSelectionChanged then tells its owner, after the rows
    // have been built.
    FSelectedObjects->Clear();
    FSelectedObjects->ClearInspectorList();
    if (o)
        FSelectedObjects->Add(o);
    SetSelectedObjects(FSelectedObjects);
    if (FEdit1->isVisible())
        FEdit1->setFocus();
    if (OnSelectionChanged)
        OnSelectionChanged();
}

void TvdxObjectInspector::tabChanged(int index)
{
    takeDue();
    if (index == 1 && FDesigner->IsPreviewDesigner) {
        // The preview designer has no use of the events tab. Going back to the first tab signals
        // again, and that nested call sets the list, so nothing is left to do here.
        FTabs->setCurrentIndex(0);
        return;
    }
    FList = index == 1 ? FEventList.get() : index == 2 ? FFavoritesList.get() : FPropertyList.get();
    // The old index counted the rows of the list being left and would name an unrelated property
    // in this one.
    FItemIndex = -1;
    layoutControls();
    placeEditor();
    FPB->update();
}

void TvdxObjectInspector::SetFilter(const QString &value)
{
    if (FFilter == value)
        return;
    FFilter = value;
    // The text is written to the edit only when it differs. Should that report a change, SetFilter
    // is entered again with the value FFilter already has and returns at its first test.
    if (FFilterEdit->Text() != value)
        FFilterEdit->SetText(value);
    UpdateProperties();
}

// Marking is possible on the properties and favourites tabs; the events tab hides the mode without
// ending it.
bool TvdxObjectInspector::FavoritesAcrive() const { return FFavorPress && FTabs->currentIndex() != 1; }

void TvdxObjectInspector::SetFavoritesAcrive(bool value)
{
    if (FFavorPress == value)
        return;
    FFavorPress = value;
    FPB->update();
}

void TvdxObjectInspector::SetSplitterPos(int value)
{
    FSplitterPos = value;
    placeEditor();
    FPB->update();
}

// The panel's real height counts once it has been laid out, as the user may have dragged the
// splitter; before that, the remembered value is given.
int TvdxObjectInspector::Splitter1Pos() const { return FHintPanel->height() > 0 ? FHintPanel->height() : FSplitter1Pos; }

void TvdxObjectInspector::SetSplitter1Pos(int value)
{
    FSplitter1Pos = value;
    layoutControls();
}

void TvdxObjectInspector::SetColor(const QColor &color)
{
    FColor = color;
    FHintPanel->setAutoFillBackground(true);
    // The viewport's Base colour matters most: gridPaint fills its bitmap with it before the rows
    // are drawn.
    for (QWidget *w : {static_cast<QWidget *>(FObjectsCB), static_cast<QWidget *>(FEdit1),
                       static_cast<QWidget *>(FBox->viewport()), FHintPanel}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, color);
        p.setColor(QPalette::Window, color);
        w->setPalette(p);
    }
    // A TColor has red in its lowest byte and blue in the highest of the three. Red 255, green 128
    // and blue 0 make 0x0080FF.
    FFilterEdit->SetFilterColor(TColor(color.red() | (color.green() << 8) | (color.blue() << 16)));
    FPB->update();
}

// ---------------------------------------------------------------------------
void TvdxObjectInspector::resizeEvent(QResizeEvent *event)
{
    TvdxDockForm::resizeEvent(event);
    layoutControls();
}

void TvdxObjectInspector::changeEvent(QEvent *event)
{
    TvdxDockForm::changeEvent(event);
    // Favourites are marked while Ctrl is held here: a window that takes
    // over (the Open dialog of Ctrl+O) also takes the Ctrl key's release.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        SetFavoritesAcrive(false);
    // A row is one line of the form's font high.
    if (event->type() == QEvent::FontChange) {
        FRowHeight = QFontMetrics(font()).height() + 3;
        layoutControls();
        FPB->update();
    }
}

void TvdxObjectInspector::layoutControls()
{
    // Placing the scroll box resizes its viewport, and eventFilter answers that by calling this
    // method. The flag ends the circle.
    if (FLayingOut)
        return;
    FLayingOut = true;
    const double s = scale();
    const int w = width();
    const int cbh = FObjectsCB->sizeHint().height();
    FObjectsCB->setGeometry(0, 0, w, cbh);
    QFont tabFont = FTabs->font();
    tabFont.setPixelSize(std::max(1, RoundInt(11 * s)));
    FTabs->setFont(tabFont);
    // At scale 1 the sum is 19 and the lower limit of 20 holds; at scale 2 it is 22 + 16, so 38.
    const int stripH = std::max(RoundInt(11 * s) + RoundInt(8 * s), 20);
    const int tabTop = cbh + 4;
    FTabs->setGeometry(0, tabTop, FTabs->sizeHint().width(), stripH);
    // The filter takes what the tab captions leave, within its limits.
    const int free = w - (FTabs->sizeHint().width() + 8);
    int fw = FFileterMaxWidth;
    // Suppose the form is 215 wide and the captions take 130: 77 remain, so a maximum of 150 is
    // cut to 77, and the edit is hidden if that is below its minimum.
    if (FFileterMaxWidth >= free) {
        fw = free;
        FFilterEdit->setVisible(fw >= FFileterMinWidth);
    } else if (fw > FFileterMinWidth) {
        FFilterEdit->setVisible(true);
    }
    FFilterEdit->setGeometry(w - fw - 1, tabTop + 1, std::max(fw, 0), stripH - 3);
    const int backTop = tabTop + stripH - 1;
    FBackPanel->setGeometry(0, backTop, w, std::max(0, height() - backTop));
    FSplitter1->setGeometry(0, 0, FBackPanel->width(), FBackPanel->height());
    const int total = FBackPanel->height();
    if (total > 0)
        FSplitter1->setSizes({std::max(0, total - FSplitter1Pos), FSplitter1Pos});
    const int rows = RowCount();
    const int gw = FBox->viewport()->width() > 0 ? FBox->viewport()->width() : w;
    // The grid is as high as its rows together and the scroll box moves it behind the viewport, so
    // a mouse position divided by the row height gives the row without adding a scroll offset. One
    // pixel remains when there are no rows.
    FInspPanel->setFixedSize(gw, std::max(rows * FRowHeight, 1));
    FPB->setGeometry(0, 0, gw, std::max(rows * FRowHeight, 1));
    FBox->verticalScrollBar()->setSingleStep(FRowHeight);
    FInstruction->setGeometry(0, 0, FBox->width(), FBox->height());
    FInstruction->setVisible(FTabs->currentIndex() == 2 && rows == 0);
    FLayingOut = false;
    // The edit comes last, as its width and its place in the view follow from the grid size just
    // set.
    placeEditor();
}

// ---------------------------------------------------------------------------
void TvdxObjectInspector::SetItemIndex(int value)
{
    takeDue();
    FPropL->clear();
    FDescrL->clear();
    const int count = RowCount();
    int n = value;
    // Callers may pass an index past the end, as Page Down does: 50 with 12 rows becomes 11, and
    // with no rows it becomes -1.
    if (n > count - 1)
        n = count - 1;
    if (n < 0)
        n = -1;
    FEdit1->setVisible(count > 0);
    // The text typed for the old row is written before the index changes, while FItemIndex still
    // names its property. Passing the current index therefore just commits, which FormDeactivate
    // uses. The modified mark goes first, so that a call coming back here from the owner's
    // callback does not commit the same text twice.
    if (count > 0 && FItemIndex >= 0 && FEdit1->isModified()) {
        FEdit1->setModified(false);
        commitValue(FItemIndex, FEdit1->text());
    }
    FItemIndex = n;
    if (TvdxPropertyItem *item = RowItem(n)) {
        const QString name = item->Name();
        FPropL->setText(name);
        QString descr;
        TvdxPropertyList *owner = FList;
        // The list that holds the row: its object names the description.
        std::function<TvdxPropertyList *(TvdxPropertyList *)> find = [&](TvdxPropertyList *l) -> TvdxPropertyList * {
            for (int i = 0; l && i < l->Count(); ++i) {
                if (l->GetPropertyItem(i) == item)
                    return l;
                if (TvdxPropertyList *sub = l->GetPropertyItem(i)->SubProperty())
                    if (TvdxPropertyList *r = find(sub))
                        return r;
            }
            return nullptr;
        };
        owner = find(FList);
        if (owner && owner->Component()) {
            // The description for the owning class is preferred to the general one. Size under a
            // font's row belongs to a list whose object is a TvdFont, so "propSize.TFont" is
            // looked up first and "propSize" after it. Without either the text stays empty.
            const QString key = QStringLiteral("prop") + name + u'.' + descriptionClass(owner->Component());
            if (GetResources()->Contains(key))
                descr = GetResStrByName(key);
        }
        if (descr.isEmpty() && GetResources()->Contains(QStringLiteral("prop") + name))
            descr = GetResStrByName(QStringLiteral("prop") + name);
        FDescrL->setText(descr);
    }
    placeEditor();
    // Locked while restorePosition selects a row, so that merely showing an object does not
    // replace the position remembered for its class.
    if (!FSavePosLocked)
        rememberPosition();
}

void TvdxObjectInspector::placeEditor()
{
    if (FDisableUpdate)
        return;
    TvdxPropertyItem *item = RowItem(FItemIndex);
    if (!item || !item->Editor()) {
        FEditPanel->hide();
        FComboPanel->hide();
        FEdit1->hide();
        return;
    }
    const TvdxPropertyAttributes a = item->Editor()->GetAttributes();
    const int gw = FPB->width();
    const int top = FItemIndex * FRowHeight;
    // With a grid 200 wide and the divider at 100, 98 remain for the value; a button takes one row
    // height off that, so rows of 18 leave 80.
    int valueWidth = gw - FSplitterPos - 2;
    FEditPanel->setVisible(a & paDialog);
    FComboPanel->setVisible(a & paValueList);
    FEdit1->setReadOnly(a & paReadOnly);
    for (QWidget *panel : {FEditPanel, FComboPanel}) {
        if (!panel->isVisible())
            continue;
        panel->setGeometry(gw - FRowHeight, top, FRowHeight, FRowHeight - 1);
        panel->findChild<QToolButton *>()->setGeometry(0, 0, FRowHeight, FRowHeight - 1);
    }
    if (FEditPanel->isVisible() || FComboPanel->isVisible())
        valueWidth -= FRowHeight;
    // Both buttons occupy the same square at the right edge. When an editor offers a dialog and a
    // list, the list's button is the one on top.
    FComboPanel->raise();
    // This replaces whatever stands in the edit, so a typed value has to be committed before this
    // method is reached, as SetItemIndex does.
    FEdit1->setText(item->Editor()->GetValue());
    FEdit1->setModified(false);
    FEdit1->setGeometry(FSplitterPos + 2, top + 1, std::max(valueWidth, 1), FRowHeight - 2);
    FEdit1->show();
    FEdit1->selectAll();
    // Aims at the middle of the row with half a row as margin, so the whole row comes into view. A
    // row 18 high at 100 gives the point 110 and the margin 10, that is 100 to 120.
    FBox->ensureVisible(0, top + 1 + FRowHeight / 2, 0, FRowHeight / 2 + 1);
    FPB->update();
}

void TvdxObjectInspector::commitValue(int row, const QString &text)
{
    TvdxPropertyItem *item = RowItem(row);
    if (!item || !item->Editor())
        return;
    try {
        item->Editor()->SetValue(text);
    } catch (const std::exception &e) {
        // The editor refused the text: say why and show the value it kept.
        showEditorError(e);
        // The edit shows the selected row's value. If the refused text was for another row, its
        // contents are not this editor's to replace.
        if (row == FItemIndex) {
            FEdit1->setText(item->Editor()->GetValue());
            FEdit1->setModified(false);
        }
        return;
    }
    afterChange();
}

void TvdxObjectInspector::afterChange()
{
    // Comes before the callback, because the owner may answer OnModify with a new selection or new
    // lists.
    refreshObjectEntry();
    if (OnModify)
        OnModify();
    FPB->update();
}

// ---------------------------------------------------------------------------
QString TvdxObjectInspector::RowPath(int row) const
{
    takeDue();
    QString path;
    if (row >= 0)
        rowPath(FPropertyList.get(), row, path);
    return path;
}

int TvdxObjectInspector::findPath(TvdxPropertyList *list, const QString &path)
{
    if (!list)
        return -1;
    const int dot = int(path.indexOf(u'.'));
    const QString first = dot < 0 ? path : path.left(dot);
    const QString rest = dot < 0 ? QString() : path.mid(dot + 1);
    int index = 0;
    for (int i = 0; i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        // The rows passed are folded so that each of them counts as one row. Otherwise the index
        // would leave out the rows of sublists open before the match.
        item->Expanded = false;
        if (item->Name().compare(first, Qt::CaseInsensitive) == 0) {
            item->Expanded = true;
            if (rest.isEmpty() || !item->SubProperty())
                return index;
            const int sub = findPath(item->SubProperty(), rest);
            // Looking for "Font.Size" in Align, Font with Name and Size below it: Font is at index
            // 1, Size at 1 in the sublist, and 1 + 1 + 1 gives row 3. When the sublist has no such
            // name, sub is -1 and the result is Font's own row.
            return index + 1 + sub;
        }
        ++index;
    }
    return -1;
}

void TvdxObjectInspector::SetActiveProperty(const QString &propName)
{
    takeDue();
    if (!FPropertyList || FPropertyList->Count() == 0)
        return;
    const int row = findPath(FList, propName);
    if (row < 0)
        return;
    // Opening the way to the row changed the number of rows, so the panel is resized before the
    // row is selected and scrolled into view.
    layoutControls();
    SetItemIndex(row);
}

void TvdxObjectInspector::rememberPosition()
{
    const QList<QObject *> objects = FSelectedObjects ? FSelectedObjects->InspSelectedObjects() : QList<QObject *>();
    // Positions are kept for the properties tab alone, the same condition under which
    // restorePosition uses them.
    if (objects.isEmpty() || FItemIndex < 0 || FList != FPropertyList.get())
        return;
    FLastPosition = RowPath(FItemIndex);
    const QString cls = QString::fromLatin1(objects.first()->metaObject()->className());
    // There is one "class=path" entry for a class, named by the first selected object. A known
    // class is updated where it stands, so the entry removed when the list is too long is the one
    // first added, not the one least recently used.
    for (QString &entry : FSavedPositions)
        if (entry.section(u'=', 0, 0) == cls) {
            entry = cls + u'=' + FLastPosition;
            return;
        }
    if (FSavedPositions.size() > FMaxSavedPos)
        FSavedPositions.removeFirst();
    FSavedPositions.append(cls + u'=' + FLastPosition);
}

void TvdxObjectInspector::restorePosition()
{
    const QList<QObject *> objects = FSelectedObjects ? FSelectedObjects->InspSelectedObjects() : QList<QObject *>();
    if (objects.isEmpty() || FList != FPropertyList.get())
        return;
    const QString cls = QString::fromLatin1(objects.first()->metaObject()->className());
    QString saved = FLastPosition;
    for (const QString &entry : std::as_const(FSavedPositions))
        if (entry.section(u'=', 0, 0) == cls)
            saved = entry.section(u'=', 1);
    if (saved.isEmpty())
        return;
    FSavePosLocked = true;
    int row = -1;
    // The row last chosen on whatever object is tried first, so going from object to object stays
    // on the same property. If this object has none of that name, the path saved for its class is
    // used, and if that fails too, the row is -1 and nothing is selected.
    if (FLastPosition != saved)
        row = findPath(FList, FLastPosition);
    if (row < 0)
        row = findPath(FList, saved);
    layoutControls();
    SetItemIndex(row);
    FSavePosLocked = false;
    layoutControls();
}

// ---------------------------------------------------------------------------
void TvdxObjectInspector::toggleFavorite(const QString &name)
{
    if (FFavorites.contains(name))
        FFavorites.removeAll(name);
    else
        FFavorites.append(name);
    // The order matters beyond the look of the tab: buildLists compares the names with those its
    // lists were made for, position by position, and the same names in another order would count
    // as a change.
    FFavorites.sort();
    if (!FFullList) {
        // The first favourite: the copy the favourites come from is made now.
        const int index = FItemIndex;
        buildLists();
        FItemIndex = index;
    } else {
        updateFavorites();
    }
    // The rows of the favourites tab have just changed, and after buildLists the lists themselves
    // may be new ones, so the current list is set and measured again.
    tabChanged(FTabs->currentIndex());
}

void TvdxObjectInspector::gridPaint(QPainter &painter)
{
    // Editors are asked for values and draw while the bitmap is being filled. A paint request
    // arriving meanwhile must not start on the same bitmap.
    if (FUpdatingPB)
        return;
    FUpdatingPB = true;
    const QSize size = FPB->size();
    if (FTempBMP.size() != size)
        FTempBMP = QImage(size, QImage::Format_ARGB32_Premultiplied);
    FTempBMP.fill(FBox->viewport()->palette().color(QPalette::Base));
    const QList<RowInfo> rows = FDisableUpdate ? QList<RowInfo>() : rowsOf(FList);
    const double s = scale();
    const int pw = s > 1 ? RoundInt(s) : 0;
    const int box = RoundInt(9 * s);
    const int step = RoundInt(12 * s);
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Rows their editors draw are only noted in the first pass. Qt allows one active painter on an
    // image, so the canvas for them is opened after the inner block has ended the first painter.
    QList<int> ownerDrawn;
    {
        QPainter p(&FTempBMP);
        p.setFont(font());
        auto drawRow = [&](int r, bool selected) {
            const RowInfo &info = rows[r];
            TvdxPropertyEditor *ed = info.Item->Editor();
            const int y = r * FRowHeight;
            const QRect nameCell(0, y, FSplitterPos, FRowHeight - 1);
            p.setPen(face);
            p.drawLine(0, y + FRowHeight - 1, size.width(), y + FRowHeight - 1);
            const QString name = info.Item->Name();
            const bool boldName = info.Level == 0 && isBoldPropertyName(name);
            // The selected row gets no value text, since FEdit1 lies over that cell and shows it.
            if (selected) {
                p.fillRect(nameCell, face);
            } else {
                p.drawLine(FSplitterPos - 1, y, FSplitterPos - 1, y + FRowHeight);
                QFont f = font();
                f.setBold(boldName);
                p.setFont(f);
                p.setPen(QColor(0, 0, 128));
                if (ed && (ed->GetAttributes() & paOwnerDraw))
                    ownerDrawn.append(r);
                else if (ed)
                    p.drawText(QRect(FSplitterPos + 2, y + 1, size.width() - FSplitterPos - 2, FRowHeight - 2),
                               Qt::AlignLeft | Qt::AlignVCenter, ed->GetValue());
            }
            const bool hasSub = info.Item->SubProperty() != nullptr;
            // Names line up with or without an expander. At scale 1 a row with a sublist starts at
            // 0 and later adds 2 + 9 + 2 for the box, which makes 13, the start of the others.
            // Each level shifts both by 12.
            int x = (hasSub ? RoundInt(s - 1) : RoundInt(13 * s)) + info.Level * step;
            const int boxTop = y + (FRowHeight - box) / 2;
            p.setPen(QPen(QColor(128, 128, 128), pw > 1 ? pw : 1));
            if (FavoritesAcrive()) {
                x = info.Level * step + RoundInt(2 * s) + box + 2;
                if (info.Level == 0) {
                    p.setBrush(Qt::white);
                    p.drawRect(1, boxTop, box, box);
                    // At scale 1 the frame runs from 1 to 10 and the mark fills 3 to 8, which
                    // leaves a white pixel between them on each side.
                    if (FFavorites.contains(name))
                        p.fillRect(1 + 2 * std::max(pw, 1), boxTop + 2 * std::max(pw, 1),
                                   box - 4 * std::max(pw, 1) + 1, box - 4 * std::max(pw, 1) + 1, Qt::black);
                }
            } else if (hasSub) {
                const int bx = x + 1;
                p.setBrush(Qt::white);
                p.drawRect(bx, boxTop, box, box);
                for (int k = 0; k < std::max(pw, 1); ++k) {
                    p.drawLine(bx + 2, boxTop + box / 2 + k, bx + box - 2, boxTop + box / 2 + k);
                    // The horizontal stroke alone is a minus, for an open row; a closed one gets
                    // the vertical stroke too and becomes a plus.
                    if (!info.Item->Expanded)
                        p.drawLine(bx + box / 2 + k, boxTop + 2, bx + box / 2 + k, boxTop + box - 2);
                }
                x += RoundInt(2 * s) + box + 2;
            }
            p.setBrush(Qt::NoBrush);
            QFont f = font();
            f.setBold(boldName);
            p.setFont(f);
            p.setPen(palette().color(QPalette::WindowText));
            // A name longer than its column is cut at the divider and does not run into the value.
            p.setClipRect(nameCell);
            p.drawText(QRect(x, y + 1, FSplitterPos - x, FRowHeight - 2), Qt::AlignLeft | Qt::AlignVCenter, name);
            p.setClipping(false);
            p.setFont(font());
        };
        for (int r = 0; r < rows.size(); ++r)
            if (r != FItemIndex)
                drawRow(r, false);
        // Drawn last: the divider of the row above reaches one pixel into this row, and the filled
        // name cell has to cover it.
        if (FItemIndex >= 0 && FItemIndex < rows.size())
            drawRow(FItemIndex, true);
    }
    if (!ownerDrawn.isEmpty()) {
        QPainterCanvas canvas(FTempBMP);
        TvdxInspValueDelegate::setCanvasFont(canvas, font(), QColor(0, 0, 128));
        for (int r : std::as_const(ownerDrawn)) {
            TvdxPropertyEditor *ed = rows[r].Item->Editor();
            ed->ItemHeight = FRowHeight;
            const int y = r * FRowHeight;
            TRect rect;
            rect.Left = FSplitterPos + 2;
            rect.Top = y + 1;
            rect.Right = size.width();
            rect.Bottom = y + FRowHeight - 1;
            ed->OnDrawItem(canvas, rect);
        }
    }
    painter.drawImage(0, 0, FTempBMP);
    FInstruction->setVisible(FTabs->currentIndex() == 2 && rows.isEmpty());
    FUpdatingPB = false;
}

void TvdxObjectInspector::gridMousePress(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The cursor set by gridMouseMove serves as the sign that the mouse is on the divider. Such a
    // press starts a drag and leaves the selected row alone.
    if (FPB->cursor().shape() == Qt::SplitHCursor) {
        FDown = true;
        return;
    }
    const QList<RowInfo> rows = rowsOf(FList);
    const int r = pos.y() / std::max(FRowHeight, 1);
    if (r < 0 || r >= rows.size())
        return;
    const double s = scale();
    // A Boolean flips with one click at the start of its value, without
    // becoming the selected row.
    TvdxPropertyEditor *ed = rows[r].Item->Editor();
    // The exact type is asked for, so editors derived from the Boolean one are not flipped by this
    // click. With the divider at 107 and scale 1, the box answers from 108 to 121.
    if (event->button() == Qt::LeftButton && ed && typeid(*ed) == typeid(TvdxBooleanProperty)
        && pos.x() > FSplitterPos && pos.x() < FSplitterPos + RoundInt(15 * s)) {
        toggleBoolean(ed);
        return;
    }
    const int level = rows[r].Level;
    const int zoneL = RoundInt(level * 12 * s);
    // The expander's reach for the row's depth. At scale 1 a row of level 1 has the limits 12 and
    // 26, both excluded from the test.
    const int zoneR = zoneL + RoundInt(s + 13);
    // A press without Ctrl is an ordinary one, whatever the mode last was.
    if (!(event->modifiers() & Qt::ControlModifier))
        SetFavoritesAcrive(false);
    if (FavoritesAcrive() && event->button() == Qt::LeftButton) {
        if (level == 0 && pos.x() > zoneL && pos.x() < zoneR) {
            toggleFavorite(rows[r].Item->Name());
            placeEditor();
            FPB->update();
        }
        // While favourites are being marked, a left click beside the box does nothing, so a near
        // miss does not change the row.
        return;
    }
    SetItemIndex(r);
    FEdit1->setFocus();
    // The edit now lies under the mouse, so the second press of a double-click goes to it and not
    // to the grid. eventFilter compares with this time to recognise that press.
    FTickCount = vdxTickCount();
    FDisableDblClick = false;
    // Fetched again and not read from rows: SetItemIndex may have committed a value, and the owner
    // may have rebuilt the lists in answer.
    TvdxPropertyItem *item = RowItem(FItemIndex);
    if (item && item->SubProperty() && pos.x() > zoneL && pos.x() < zoneR) {
        item->Expanded = !item->Expanded;
        layoutControls();
        // The double-click event that follows a quick second click would toggle the row back; the
        // flag makes gridDoubleClick skip it once.
        FDisableDblClick = true;
    }
}

void TvdxObjectInspector::toggleBoolean(TvdxPropertyEditor *editor)
{
    try {
        // The editor's Edit does the flip itself. False means that nothing changed, and then the
        // owner is not told.
        if (!editor->Edit())
            return;
    } catch (const std::exception &e) {
        showEditorError(e);
        FPB->update();
        return;
    }
    // The selected row's edit shows the new value (the owner may rebuild).
    if (TvdxPropertyItem *selected = RowItem(FItemIndex); selected && selected->Editor() == editor) {
        FEdit1->setText(editor->GetValue());
        FEdit1->setModified(false);
    }
    afterChange();
}

void TvdxObjectInspector::gridDoubleClick(QMouseEvent *)
{
    if (FDisableDblClick) {
        FDisableDblClick = false;
        return;
    }
    TvdxPropertyItem *item = RowItem(FItemIndex);
    if (item && item->SubProperty()) {
        item->Expanded = !item->Expanded;
        layoutControls();
    }
}

void TvdxObjectInspector::gridMouseMove(QMouseEvent *event)
{
    const int x = RoundInt(event->position().x());
    FIsFavorZone = x > 0 && x < FSplitterPos;
    // The modifiers of a mouse move are read as well as the key events, so Ctrl pressed while
    // another window had the focus is noticed once the mouse moves over the names.
    SetFavoritesAcrive(FIsFavorZone && (event->modifiers() & Qt::ControlModifier));
    if (FDown) {
        // Both columns keep more than 30 pixels. A move beyond that is passed over, so the divider
        // stays at the last place allowed.
        if (x > 30 && x < FPB->width() - 30) {
            FSplitterPos = x;
            placeEditor();
            FPB->update();
        }
        return;
    }
    // With the divider at 107 the drag zone is 104 to 108.
    if (x > FSplitterPos - 4 && x < FSplitterPos + 2)
        FPB->setCursor(Qt::SplitHCursor);
    else
        FPB->setCursor(Qt::ArrowCursor);
    updateHoverHint(event->position().toPoint());
}

void TvdxObjectInspector::gridMouseRelease(QMouseEvent *) { FDown = false; }

// ---------------------------------------------------------------------------
bool TvdxObjectInspector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FBox->viewport() && event->type() == QEvent::Resize) {
        layoutControls();
        // Only listened to: the viewport must still handle its own resize.
        return false;
    }
    if (watched == FEdit1) {
        // Keys that editKey does not take go on to the edit as ordinary typing.
        if (event->type() == QEvent::KeyPress && editKey(static_cast<QKeyEvent *>(event)))
            return true;
        // The scroll box keeps the edit's key releases from the form.
        if (event->type() == QEvent::KeyRelease) {
            keyReleaseEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick
            || (event->type() == QEvent::MouseButtonPress
                && vdxTickCount() - FTickCount < quint32(QApplication::doubleClickInterval()))) {
            // Every row's editor has its say on a double-click, not only a
            // dialog's: an event makes or finds its handler, a list value
            // steps on. What the editor leaves alone stays the edit's.
            if (RowItem(FItemIndex) && EditBtnClick())
                return true;
        }
    }
    return TvdxDockForm::eventFilter(watched, event);
}

bool TvdxObjectInspector::editKey(QKeyEvent *event)
{
    const int rows = RowCount();
    if (rows == 0)
        return false;
    // A page is the number of whole rows in view and at least one: a viewport of 300 with rows of
    // 18 makes 16.
    const int page = std::max(1, FBox->viewport()->height() / std::max(FRowHeight, 1));
    switch (event->key()) {
    case Qt::Key_Escape:
        if (TvdxPropertyItem *item = RowItem(FItemIndex))
            FEdit1->setText(item->Editor()->GetValue());
        FEdit1->setModified(false);
        return true;
    case Qt::Key_Up:
        SetItemIndex(std::max(0, FItemIndex - 1));
        return true;
    case Qt::Key_Down:
        SetItemIndex(std::min(rows - 1, FItemIndex + 1));
        return true;
    case Qt::Key_PageUp:
        SetItemIndex(std::max(0, FItemIndex - page));
        return true;
    case Qt::Key_PageDown:
        // No upper limit here, because SetItemIndex cuts the index to the last row.
        SetItemIndex(FItemIndex + page);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        TvdxPropertyItem *item = RowItem(FItemIndex);
        // Enter in a row with a dialog opens the dialog, and the typed text is dropped by
        // EditBtnClick. In other rows Enter commits the text if it was changed.
        if (item && item->Editor() && (item->Editor()->GetAttributes() & paDialog)) {
            EditBtnClick();
        } else if (FEdit1->isModified()) {
            FEdit1->setModified(false);
            commitValue(FItemIndex, FEdit1->text());
        }
        FEdit1->selectAll();
        return true;
    }
    default:
        return false;
    }
}

void TvdxObjectInspector::keyPressEvent(QKeyEvent *event)
{
    ctrlState(event);
    forwardKey(event);
}

void TvdxObjectInspector::keyReleaseEvent(QKeyEvent *event)
{
    ctrlState(event);
    forwardKey(event);
}

// Favourites are marked while Ctrl is held over the names. The Ctrl key's
// own events need not carry its flag.
void TvdxObjectInspector::ctrlState(QKeyEvent *event)
{
    const bool ctrlKey = event->key() == Qt::Key_Control;
    // For the Ctrl key itself the kind of event decides: its press counts as held and its release
    // as not, whatever the flag says. For other keys the flag decides, so releasing a letter while
    // Ctrl is down keeps the mode.
    const bool held = event->type() == QEvent::KeyPress ? ctrlKey || (event->modifiers() & Qt::ControlModifier)
                                                         : !ctrlKey && (event->modifiers() & Qt::ControlModifier);
    SetFavoritesAcrive(FIsFavorZone && held);
}

// What the inspector leaves goes to the designer window's own key handling,
// docked or floating, so that its shortcuts work while the inspector has the
// focus.
void TvdxObjectInspector::forwardKey(QKeyEvent *event)
{
    // A copy is sent, so the designer accepting or ignoring it does not touch the original. That
    // one is then accepted, or Qt would offer it to the parent widgets and a docked inspector
    // could deliver the same key twice.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                   event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                   quint16(event->count()));
    QCoreApplication::sendEvent(FDesigner, &copy);
    event->accept();
}

// Lets the designer pass on a key release that went to it, so the marking ends even if Ctrl is let
// go outside the inspector.
void TvdxObjectInspector::DesignerKeyUp(QKeyEvent *event) { ctrlState(event); }

int TvdxObjectInspector::NameColumnWidth() const
{
    // The names of a text object's Properties tab, as the grid draws them.
    TvdxMemoView sample;
    // Declared after the sample and so destroyed before it: the list refers to the object until
    // its own end.
    TvdxPropertyList list(FDesigner);
    list.SetComponent(&sample);
    QFont boldFont = font();
    boldFont.setBold(true);
    const QFontMetrics plain(font()), bold(boldFont);
    int widest = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TvdxPropertyItem *item = list.GetPropertyItem(i);
        if (vdxIsEventPropertyType(vdxPropertyItemType(item)))
            continue;
        const QString name = item->Name();
        const bool isBold = isBoldPropertyName(name);
        widest = std::max(widest, (isBold ? bold : plain).horizontalAdvance(name));
    }
    // Names start after the expander box (or its place) and keep a small gap to the divider.
    const double s = scale();
    // At scale 1 a widest name of 90 gives 13 + 90 + 4, so 107.
    return RoundInt(13 * s) + widest + RoundInt(4 * s);
}

int TvdxObjectInspector::FitDefaultLayout()
{
    const int names = NameColumnWidth();
    // The divider is only moved right. A column already wide enough, by the user's choice or a
    // stored one, is kept.
    if (FSplitterPos < names) {
        FSplitterPos = names;
        placeEditor();
        FPB->update();
    }
    // A value column beside the names, and room for the scroll bar.
    return FSplitterPos + RoundInt(100 * scale()) + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
}

void TvdxObjectInspector::FormDeactivate()
{
    takeDue();
    // Opening the value list takes the focus without ending the edit. ComboBtnClick sets the flag
    // for that time, so nothing is committed then.
    if (FDisableUpdate)
        return;
    SetItemIndex(FItemIndex);
    SetFavoritesAcrive(false);
}

// ---------------------------------------------------------------------------
bool TvdxObjectInspector::EditBtnClick()
{
    takeDue();
    TvdxPropertyItem *item = RowItem(FItemIndex);
    if (!item || !item->Editor())
        return false;
    bool changed = false;
    // The dialog's result is what counts, not text typed before it.
    FEdit1->setModified(false);
    try {
        changed = item->Editor()->Edit();
    } catch (const std::exception &e) {
        showEditorError(e);
        placeEditor();
        return true;
    }
    if (changed) {
        // Selecting the same row again loads the new value and its description. Nothing is
        // committed by it, as the modified mark was cleared above. The item is not used after
        // Edit, which may have led to other lists.
        SetItemIndex(FItemIndex);
        afterChange();
    }
    return changed;
}

void TvdxObjectInspector::ComboBtnClick()
{
    takeDue();
    TvdxPropertyItem *item = RowItem(FItemIndex);
    if (!item || !item->Editor())
        return;
    // The click that closed the list must not open it again.
    if (vdxPopupJustClosed(100)) {
        FEdit1->setFocus();
        return;
    }
    TvdxPropertyEditor *ed = item->Editor();
    try {
        ed->GetValues();
    } catch (const std::exception &e) {
        showEditorError(e);
        return;
    }
    const QStringList values = ed->Values();
    if (values.isEmpty())
        return;
    auto *popup = new TvdxPopupForm(this);
    auto *lb = new QListWidget(popup);
    lb->setFrameShape(QFrame::NoFrame);
    QPalette pal = lb->palette();
    pal.setColor(QPalette::Base, FColor);
    lb->setPalette(pal);
    lb->addItems(values);
    const int ih = QFontMetrics(lb->font()).height() + 3;
    if (ed->GetAttributes() & paOwnerDraw)
        lb->setItemDelegate(new TvdxInspValueDelegate(ed, ih, lb));
    int widest = 0;
    for (const QString &v : values)
        widest = std::max(widest, QFontMetrics(lb->font()).horizontalAdvance(v));
    int w = widest + 8;
    if (ed->GetAttributes() & paOwnerDraw)
        w += ed->GetExtraLBSize();
    int rowsShown = int(values.size());
    // At most eight values are in view. Twelve values with ih at 18 make a list 8 * 20, so 160
    // high, and the width grows by the scroll bar so that it does not cover the texts.
    if (rowsShown > 8) {
        rowsShown = 8;
        w += lb->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        lb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        lb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    for (int i = 0; i < lb->count(); ++i)
        lb->item(i)->setSizeHint(QSize(widest, ih + 2));
    const int h = rowsShown * (ih + 2);
    // A value that is not among the listed ones gives -1, and the list opens with no current row.
    const int cur = int(values.indexOf(ed->GetValue()));
    lb->setCurrentRow(cur);
    const QPoint below = FEdit1->mapToGlobal(QPoint(0, FEdit1->height()));
    const int column = FPB->width() - FSplitterPos;
    // A list narrower than the value column is widened to it. A wider one ends at the grid's right
    // edge and reaches over the names: with a column of 108 and a list of 150 it starts 44 left of
    // the edit.
    QRect r = w < column ? QRect(below.x() - 3, below.y(), column + 1, h)
                         : QRect(below.x() + column - w - 2, below.y(), w, h);
    // A list that crosses x = 0 is moved in. One that lies wholly to the left of it is left alone,
    // since a screen to the left of the main one has negative positions.
    if (r.left() < 0 && -r.left() < r.width())
        r.moveLeft(0);
    if (QScreen *screen = QGuiApplication::screenAt(r.topLeft()) ? QGuiApplication::screenAt(r.topLeft())
                                                                   : QGuiApplication::primaryScreen())
        if (r.bottom() > screen->geometry().bottom())
            r.moveBottom(screen->geometry().bottom());
    popup->setGeometry(r);
    lb->setGeometry(0, 0, r.width(), r.height());
    connect(lb, &QListWidget::itemClicked, this, [this, lb](QListWidgetItem *it) { popupItemClicked(lb->row(it)); });
    FPopupForm = popup;
    FPopupLB = lb;
    // Showing the popup shifts focus and activation. With the flag set, placeEditor and
    // FormDeactivate do nothing, so the text and the row stay as they were when the list was
    // opened.
    FDisableUpdate = true;
    popup->show();
    FDisableUpdate = false;
}

void TvdxObjectInspector::popupItemClicked(int index)
{
    if (!FPopupLB || index < 0 || index >= FPopupLB->count())
        return;
    const QString text = FPopupLB->item(index)->text();
    // The text was copied and the list is hidden before the commit, because committing can rebuild
    // the rows, and an owner-drawn list paints through the editor of one of them.
    if (FPopupForm)
        FPopupForm->hide();
    FEdit1->setText(text);
    commitValue(FItemIndex, text);
    FEdit1->setFocus();
    FEdit1->selectAll();
}

bool TvdxObjectInspector::DropField(const QPoint &gridPos, QObject *source)
{
    takeDue();
    if (!FDesigner->IsDataTree(source))
        return false;
    const int row = gridPos.y() / std::max(FRowHeight, 1);
    if (row < 0 || row >= RowCount())
        return false;
    // The row is selected whether or not it can take the field, and a value typed in the former
    // row is committed on the way. The item is therefore looked up afterwards.
    SetItemIndex(row);
    TvdxPropertyItem *item = RowItem(row);
    if (!isStringProperty(item))
        return false;
    const QString text = FDesigner->GetDataSelectedAsExp();
    FEdit1->setText(text);
    FEdit1->setModified(false);
    commitValue(row, text);
    // Shows what the property made of the expression, which may differ from the text dropped.
    placeEditor();
    return true;
}

// ---------------------------------------------------------------------------
void TvdxObjectInspector::LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    takeDue();
    TvdxDockForm::LoadFormPreferences(store, defaultStore);
    const QString section = PreferencesSection();
    // The default layout stands in for a store that has nothing of the inspector yet.
    if (store && defaultStore && !store->SectionExists(section))
        store = defaultStore;
    const double s = scale();
    int split = 0;
    if (prefInt(store, section, QStringLiteral("SplitPos"), split)) {
        // Positions are stored for 96 to the inch: 120 read at scale 1.5 becomes 180. One that
        // would leave next to no room for either column is replaced by half the width.
        split = RoundInt(split * s);
        if (split > width() - 10 || split <= 30)
            split = width() / 2;
    } else {
        split = width() / 2;
    }
    FSplitterPos = split;
    int split1 = 0;
    if (prefInt(store, section, QStringLiteral("Split1Pos"), split1)) {
        split1 = RoundInt(split1 * s);
        if (split1 < 10)
            split1 = 65;
    } else {
        split1 = 65;
    }
    FSplitter1Pos = split1;
    if (store) {
        FFavorites = store->ReadString(section, QStringLiteral("Favorites"), QString()).split(u'/', Qt::SkipEmptyParts);
        // Sorted as toggleFavorite does, so that the same names compare equal whatever order they
        // were stored in.
        FFavorites.sort();
    }
    updateFavorites();
    layoutControls();
}

void TvdxObjectInspector::SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    TvdxDockForm::SaveFormPreferences(store, defaultStore);
    if (!store)
        return;
    const QString section = PreferencesSection();
    const double s = scale();
    // The reverse of the scaling on loading: 180 at scale 1.5 is written as 120, so a layout saved
    // on one screen fits another of a different resolution.
    store->WriteInteger(section, QStringLiteral("SplitPos"), RoundInt(FSplitterPos / s));
    store->WriteInteger(section, QStringLiteral("Split1Pos"), RoundInt(Splitter1Pos() / s));
    // The slash is the separator LoadFormPreferences splits at; no favourites give an empty text,
    // which is read back as an empty list.
    store->WriteString(section, QStringLiteral("Favorites"), FFavorites.join(u'/'));
}
