/*
 * Puts a drop-down button on a report object, opens a popup list from it and writes the chosen
 * entry back to the object. A mouse down on the button creates the popup and its list and fills
 * it; a click on an entry applies it and closes the popup, and the popup's destruction, not the
 * click, ends the edit and reports the result. Locked and FDrawDropDown are set from the moment
 * the list shows until then. The data-field editor supplies the fields of the enclosing data band
 * and also takes fields dropped from a tree. Registration runs at load time and its order decides
 * which editor sees an event first.
 */
#include "designer/editors/inplace/vdxInPlaceEditors.h"

#include "designer/editors/inplace/vdxInPlaceClipboards.h"
#include "designer/editors/inplace/vdxInPlaceTextEditors.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "core/vdxUtils.h"
#include "platform/QPainterCanvas.h"
#include "preview/vdxPopupForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Halves go to the even neighbour in the default rounding mode: 1.5 gives 2, 2.5 also gives 2.
int roundInt(double v) { return int(std::nearbyint(v)); }

QPainter *painterOf(Canvas &canvas)
{
    // Null for a canvas that does not draw through QPainter; callers then skip their painting.
    auto *qc = dynamic_cast<QPainterCanvas *>(&canvas);
    return qc ? &qc->painter() : nullptr;
}

void drawMainImage(QPainter &painter, int x, int y, int index)
{
    TvdImageList *images = GetImageResources()->MainButtonImages();
    // An index past the end of the image list draws nothing.
    if (images && index < images->Count())
        images->Draw(painter, x, y, index);
}

// Owner drawing of the popup list through the editor.
class ListItemDelegate : public QStyledItemDelegate {
public:
    // The list owns the delegate as its parent. The editor is held as a plain pointer, which stays
    // valid because the editor's destructor deletes an open popup together with its list.
    ListItemDelegate(TvdxInPlaceBaseListBoxEditor *editor, QListWidget *list)
        : QStyledItemDelegate(list), m_editor(editor), m_list(list)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_editor->DrawListItem(*painter, m_list, index.row(), option.rect, option.state);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the height comes from the editor. The list is set to uniform item sizes, so rows
        // must not differ in height.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_editor->GetItemHeight());
    }

private:
    TvdxInPlaceBaseListBoxEditor *m_editor;
    QListWidget *m_list;
};

} // namespace

// ---------------------------------------------------------------------------
TvdxInPlaceBaseListBoxEditor::TvdxInPlaceBaseListBoxEditor(const QMetaObject *aClassRef, QWidget *aOwner)
    : TvdxInPlaceEditor(aClassRef, aOwner)
{
}

TvdxInPlaceBaseListBoxEditor::~TvdxInPlaceBaseListBoxEditor()
{
    // An open popup outlives no editor: it would report to freed memory.
    if (FPopupForm) {
        // Deleting the popup emits destroyed. The connection is cut first, so that dropDownEnded
        // does not run on an editor already being destroyed.
        QObject::disconnect(FPopupForm, nullptr, nullptr, nullptr);
        delete FPopupForm.data();
    }
}

QRect TvdxInPlaceBaseListBoxEditor::GetActiveRect()
{
    // ShowPopup stores the popup's size with its origin at 0, 0, and closing resets it, so a zero
    // right and bottom mean that no popup is open.
    if (FPopUpRect.Right != 0 || FPopUpRect.Bottom != 0)
        return FPopUpRect.toQRect();
    return QRect();
}

int TvdxInPlaceBaseListBoxEditor::GetButtonSize()
{
    // With FButtonSize 16 at 144 dpi the size is 24; on an object 21 high it is cut to 21 and then
    // made even, giving 20. At 96 dpi it stays 16 even on a lower object, because only an enlarged
    // button is cut.
    int a = roundInt(double(FButtonSize) * FDevicePPI / 96.0);
    if (a > FRect.Height() && a > FButtonSize)
        a = FRect.Height();
    return a - a % 2;
}

TPoint TvdxInPlaceBaseListBoxEditor::GetButtonPos()
{
    return TPoint(FRect.Right - GetButtonSize(), FRect.Top + 2);
}

TRect TvdxInPlaceBaseListBoxEditor::ButtonRect()
{
    // Drawing and the hit test in ShowPopup both use this rectangle, so a class that overrides
    // GetButtonPos moves the two together.
    const TPoint p = GetButtonPos();
    const int size = GetButtonSize();
    return TRect::Bounds(p.X, p.Y, size, size);
}

int TvdxInPlaceBaseListBoxEditor::GlyphScale()
{
    // A whole factor: a button of 24 over a base size of 16 is 1.5 and gives 2, one of 20 gives 1.
    return roundInt(double(GetButtonSize()) / FButtonSize);
}

void TvdxInPlaceBaseListBoxEditor::UpdateEditorRect()
{
    // Called before drawing and hit testing, since the object may have moved or been resized. For
    // a component that is not a view, the last rectangle stays.
    if (auto *view = qobject_cast<TvdxView *>(FComponent))
        FRect = TRect(view->FX(), view->FY(), view->FX1(), view->FY1());
}

QStringList TvdxInPlaceBaseListBoxEditor::GetItems() const
{
    QStringList items;
    // The list exists only while the popup does, so a closed editor answers with no items and
    // index -1.
    if (FListBox)
        for (int i = 0; i < FListBox->count(); ++i)
            items.append(FListBox->item(i)->text());
    return items;
}

int TvdxInPlaceBaseListBoxEditor::GetItemIndex() const { return FListBox ? FListBox->currentRow() : -1; }

void TvdxInPlaceBaseListBoxEditor::SetItemIndex(int index)
{
    if (FListBox)
        FListBox->setCurrentRow(index);
}

void TvdxInPlaceBaseListBoxEditor::DrawButton(Canvas &aCanvas, const TRect &aRect)
{
    QPainter *painter = painterOf(aCanvas);
    if (!painter)
        return;
    QStyleOptionButton opt;
    opt.rect = aRect.toQRect();
    opt.state = QStyle::State_Enabled | QStyle::State_Raised;
    // FOwner may be null; the application's style then draws the button.
    QStyle *style = FOwner ? FOwner->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, painter, FOwner);
    // Right while the list is closed, down while it is open.
    DrawArrowGlyph(*painter, aRect.toQRect(), clBlack, false, FDrawDropDown);
}

void TvdxInPlaceBaseListBoxEditor::DrawCustomEditor(Canvas &aCanvas, const QRect &)
{
    UpdateEditorRect();
    // Set by a drag over the object. The pattern is inset by one pixel on each side, so the
    // object's edge stays visible.
    if (FDrawDragDrop) {
        if (QPainter *painter = painterOf(aCanvas)) {
            drawMainImage(*painter, FRect.Left - 10, FRect.Top + (FRect.Height() - 5) / 2, 111);
            FillCheckeredRect(*painter, TRect(FRect.Left + 1, FRect.Top + 1, FRect.Right - 1, FRect.Bottom - 1).toQRect(),
                              0x808080);
        }
    }
    // Comes last, so the button lies on top of the drag pattern. The flag was taken from HasButton
    // in InitializeUI and is not asked again for each paint.
    if (FDrawButton)
        DrawButton(aCanvas, ButtonRect());
}

void TvdxInPlaceBaseListBoxEditor::InitializeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceEditor::InitializeUI(eventParams);
    FModified = false;
    FDrawButton = HasButton();
    FDrawDragDrop = false;
    UpdateEditorRect();
}

void TvdxInPlaceBaseListBoxEditor::FinalizeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceEditor::FinalizeUI(eventParams);
    // While the list is open the button has to stay, because the popup hangs from it.
    if (!Locked)
        FDrawButton = false;
    FDrawDragDrop = false;
}

bool TvdxInPlaceBaseListBoxEditor::DoMouseDown(int x, int y, TvdxMouseButton, TvdxShiftState,
                                               TvdxInteractiveEventsParams &eventParams)
{
    UpdateEditorRect();
    if (!Locked) {
        // Stored before the popup opens, since the edit ends later, in dropDownEnded, when
        // eventParams is no longer at hand.
        OnFinishInPlace = eventParams.OnFinish;
        // The host keeps its gesture and guides off the object while the list is open.
        if (ShowPopup(qobject_cast<QWidget *>(eventParams.Sender), FRect, x, y))
            eventParams.PopupVisible = true;
    }
    // True when the list has just opened or was open already; a press beside the button gives
    // false.
    return Locked;
}

bool TvdxInPlaceBaseListBoxEditor::DoMouseMove(int, int, TvdxShiftState, TvdxInteractiveEventsParams &)
{
    return false;
}

bool TvdxInPlaceBaseListBoxEditor::ShowPopup(QWidget *aParent, const TRect &, int x, int y)
{
    // x and y are in the same coordinates as FRect. A press outside the button creates nothing.
    if (!ButtonRect().Contains(TPoint(x, y)))
        return false;
    auto *popup = new TvdxPopupForm(aParent);
    // FPopupForm has to be set before CreateListBox, which makes the list its child, and FListBox
    // before FillList, which fills it.
    FPopupForm = popup;
    // The lambda holds this without a context object, so Qt does not cut the connection when the
    // editor goes; the destructor does that.
    QObject::connect(popup, &QObject::destroyed, [this] { dropDownEnded(); });
    FListBox = CreateListBox();
    TPoint pos;
    int width = 0, height = 0;
    GetPopupBounds(pos, width, height);
    FPopUpRect = TRect(0, 0, width, height);
    // The bounds are relative to the parent widget and are mapped to the screen. Without a parent
    // the active window serves, and without that the position is used as it is.
    QPoint global(pos.X, pos.Y);
    if (aParent)
        global = aParent->mapToGlobal(global);
    else if (QWidget *active = QApplication::activeWindow())
        global = active->mapToGlobal(global);
    popup->setGeometry(global.x(), global.y(), width, height);
    if (FillList()) {
        popup->show();
        // Set only once the list really shows. A failed FillList leaves the editor unlocked, and
        // the next press can try again.
        Locked = true;
        FDrawDropDown = true;
        return true;
    }
    // Nothing to offer: the popup goes at once, without ending an edit.
    QObject::disconnect(popup, &QObject::destroyed, nullptr, nullptr);
    FListBox = nullptr;
    FPopUpRect = TRect();
    delete popup;
    return false;
}

void TvdxInPlaceBaseListBoxEditor::dropDownEnded()
{
    // Runs when the popup is destroyed, whether an entry was chosen or not; FModified is still
    // false if none was. Locked is cleared before DoFinishInPlace, so that a FinalizeUI reached
    // from there can hide the button. The finish handler is dropped only after that call.
    FListBox = nullptr;
    Locked = false;
    if (FComponent)
        DoFinishInPlace(FComponent, true, FModified);
    FDrawDropDown = false;
    OnFinishInPlace = nullptr;
    FPopUpRect = TRect();
}

QListWidget *TvdxInPlaceBaseListBoxEditor::CreateListBox()
{
    auto *list = new QListWidget(FPopupForm);
    auto *layout = new QVBoxLayout(FPopupForm);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new ListItemDelegate(this, list));
    // With the list as context the connection ends with the list. The result of ApplySelection is
    // kept in FModified until dropDownEnded reports it, so it has to be stored before the popup
    // closes. The popup is tested again in case it went away in the meantime.
    QObject::connect(list, &QListWidget::itemClicked, list, [this, list] {
        FModified = ApplySelection(list);
        if (FPopupForm)
            FPopupForm->close();
    });
    return list;
}

// ---------------------------------------------------------------------------
void TvdxInPlaceCustomListBoxEditor::GetPopupBounds(TPoint &pos, int &width, int &height)
{
    // The popup hangs 2 below the button with the right edges aligned. At 96 dpi and a button
    // ending at 100, the left edge would be -40, so the popup is shifted to run from 0 to 140 with
    // its width unchanged.
    const TRect r = ButtonRect();
    TRect p;
    p.Top = r.Bottom + 2;
    p.Left = r.Right - roundInt(FDevicePPI * 140 / 96.0);
    p.Bottom = p.Top + roundInt(FDevicePPI * 162 / 96.0);
    p.Right = r.Right;
    if (p.Left < 0) {
        p.Right -= p.Left;
        p.Left = 0;
    }
    pos = TPoint(p.Left, p.Top);
    // Takes the scaling out of the size again: at 144 dpi the 210 by 243 computed above becomes
    // 140 by 162.
    const double ratio = FDevicePPI / 96.0;
    width = roundInt(p.Width() / ratio);
    height = roundInt(p.Height() / ratio);
}

QListWidget *TvdxInPlaceCustomListBoxEditor::CreateListBox()
{
    FItemHeight = 16;
    return TvdxInPlaceBaseListBoxEditor::CreateListBox();
}

// ---------------------------------------------------------------------------
TvdxDataSet *TvdxInPlaceDataFiledEditor::DataSet() const
{
    // Starts at the parent, not at the object itself. The nearest data band decides: if it has no
    // data set the answer is null, even when a band further out has one.
    for (TvdxComponent *p = FComponent ? FComponent->Parent() : nullptr; p; p = p->Parent())
        if (auto *band = qobject_cast<TvdxDataBand *>(p))
            return band->DataSet();
    return nullptr;
}

bool TvdxInPlaceDataFiledEditor::HasButton() { return DataSet() != nullptr; }

bool TvdxInPlaceDataFiledEditor::FillList()
{
    TvdxDataSet *ds = DataSet();
    // False makes ShowPopup delete the popup unseen. A data set without fields still answers true
    // and shows an empty list.
    if (!ds || !FListBox)
        return false;
    QStringList fields;
    ds->GetFieldList(fields);
    FListBox->clear();
    FListBox->addItems(fields);
    auto *view = qobject_cast<TvdxView *>(FComponent);
    // A field that is not in the list gives -1, so nothing is preselected.
    FListBox->setCurrentRow(view ? int(fields.indexOf(view->DataField())) : -1);
    return true;
}

void TvdxInPlaceDataFiledEditor::DrawListItem(QPainter &aCanvas, QListWidget *control, int index, const QRect &aRect,
                                              QStyle::State state)
{
    const QPalette &pal = control->palette();
    const bool selected = state & QStyle::State_Selected;
    // The delegate paints nothing itself, so the background and the selection colour have to be
    // drawn here.
    aCanvas.fillRect(aRect, pal.brush(selected ? QPalette::Highlight : QPalette::Base));
    TvdImageList *images = GetImageResources()->MainButtonImages();
    drawMainImage(aCanvas, aRect.left(), aRect.top(), 54);
    const int imageWidth = images ? images->Width() : 0;
    aCanvas.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect(aRect.left() + imageWidth + 2, aRect.top() + 1, aRect.width(), aRect.height() - 1);
    aCanvas.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, control->item(index)->text());
}

bool TvdxInPlaceDataFiledEditor::ApplySelection(QObject *sender)
{
    auto *list = qobject_cast<QListWidget *>(sender);
    QListWidgetItem *item = list ? list->currentItem() : nullptr;
    auto *view = qobject_cast<TvdxView *>(FComponent);
    // No choice, nothing to write.
    if (!item || !view)
        return false;
    TvdxDataSet *ds = DataSet();
    const QString field = item->text();
    view->SetDataSet(ds);
    view->SetDataField(field);
    // The other objects of the group follow if they are of the edited object's class or derived
    // from it: with a text object edited, a picture in the group stays as it is. They all get the
    // data set of the edited object's band, not one looked up for each.
    if (ComponentsGroup)
        for (int i = 0; i < ComponentsGroup->Count(); ++i) {
            TvdxComponent *c = ComponentsGroup->Items(i);
            auto *other = qobject_cast<TvdxView *>(c);
            if (!other || other == view || !other->metaObject()->inherits(view->metaObject()))
                continue;
            other->SetDataSet(ds);
            other->SetDataField(field);
        }
    return true;
}

bool TvdxInPlaceDataFiledEditor::DoCustomDragOver(QObject *source, int, int, int, bool &accept,
                                                  TvdxInteractiveEventsParams &eventParams)
{
    // Any tree widget is accepted here; what its nodes hold is examined only on the drop.
    if (!qobject_cast<QTreeWidget *>(source) || !qobject_cast<TvdxView *>(FComponent))
        return false;
    accept = true;
    FDrawDragDrop = true;
    eventParams.Refresh = true;
    return true;
}

bool TvdxInPlaceDataFiledEditor::DoCustomDragDrop(QObject *source, int, int, TvdxInteractiveEventsParams &eventParams)
{
    // Cleared before any return, so the drag mark does not outlast a refused drop.
    FDrawDragDrop = false;
    QList<QTreeWidgetItem *> nodes;
    if (auto *tree = qobject_cast<QTreeWidget *>(source)) {
        const QList<QTreeWidgetItem *> selected = tree->selectedItems();
        // A tree as the source gives all its selected nodes, last to first. The event object below
        // names one of them by Index; an index out of range leaves the list empty, and the drop
        // then changes nothing and answers false.
        for (auto it = selected.crbegin(); it != selected.crend(); ++it)
            nodes.append(*it);
    } else if (auto *event = qobject_cast<TvdxEventObject *>(source)) {
        auto *tree = qobject_cast<QTreeWidget *>(event->Sender);
        const QList<QTreeWidgetItem *> selected = tree ? tree->selectedItems() : QList<QTreeWidgetItem *>();
        if (event->Index >= 0 && event->Index < selected.size())
            nodes.append(selected.at(event->Index));
    } else {
        return false;
    }
    auto *view = qobject_cast<TvdxView *>(FComponent);
    if (!view)
        return false;
    auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
    TvdxReport *report = view->Report();
    bool result = false;
    bool first = true;
    int handled = 0;
    for (QTreeWidgetItem *node : std::as_const(nodes)) {
        TvdxDataSet *ds = vdxDataTreeNodeDataSet(node);
        // A data set the report does not hold is nothing to bind to.
        if (ds && report && !vdxReportHoldsDataSet(report, ds))
            continue;
        ++handled;
        eventParams.Refresh = true;
        eventParams.Modified = true;
        QString alias;
        // An empty alias stands for a node without a data set and selects the plain bracket form
        // below.
        if (ds)
            alias = report ? report->GetAlias(ds) : ds->UserName();
        const QString text = node->text(0);
        if (!alias.isEmpty()) {
            result = true;
            // A single data field binds the object itself, and so does the first one dropped on an
            // object without text. Several fields on a text object become expressions in its text
            // instead.
            if (nodes.size() == 1 || (!memo && first)) {
                view->SetDataSet(ds);
                view->SetDataField(text);
                break;
            }
        }
        if (memo) {
            // The first node handled empties the text, so the drop replaces it and later nodes
            // append. The data binding is cleared too, as the expressions now name their data
            // sets.
            if (first)
                memo->SetText(QString());
            memo->SetDataSet(nullptr);
            memo->SetDataField(QString());
            // Nodes Name and City of a data set with the alias Customers give
            // [Customers."Name"][Customers."City"]; a node Page without a data set gives [Page].
            // The two-argument arg fills both places in one pass, so a percent sign in an alias is
            // not taken for a placeholder.
            memo->SetText(memo->Text()
                          + (alias.isEmpty() ? QLatin1Char('[') + text + QLatin1Char(']')
                                             : QStringLiteral("[%1.\"%2\"]").arg(alias, text)));
        }
        first = false;
    }
    // On a text object any handled node counts; other objects need a node with a data set.
    return (memo && handled > 0) || result;
}

TvdxDataSet *vdxDataTreeNodeDataSet(const QTreeWidgetItem *node)
{
    // The role after UserRole is tried first. An object of another class there fails the cast, and
    // the search goes on to UserRole.
    for (int role : {int(Qt::UserRole) + 1, int(Qt::UserRole)})
        if (auto *ds = qobject_cast<TvdxDataSet *>(node->data(0, role).value<QObject *>()))
            return ds;
    return nullptr;
}

bool vdxReportHoldsDataSet(const TvdxReport *report, TvdxDataSet *ds)
{
    return report && ds && report->DataSets()->Find(ds);
}

// ---------------------------------------------------------------------------
void vdxRegisterInPlaceEditors()
{
    // Events go to a class's editors in this order until one takes them.
    const TvdxComponentEditorVisibility designer = vdxEditorVisibility(evDesigner);
    TvdxComponentEditorsClasses &reg = vdxInPlaceEditorRegistry();
    // The visibilities pair with the editors by position, so both lists have to grow together. The
    // data-field editor comes first and only with the designer visibility.
    reg.Register(&TvdxMemoView::staticMetaObject,
                 {vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>(), vdxInPlaceEditorClass<TvdxInPlaceMemoEditor>(),
                  vdxInPlaceEditorClass<TvdxInPlaceDataLinkEditor>()},
                 {designer, evBoth, evBoth});
    reg.Register(&TvdxPictureView::staticMetaObject,
                 {vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>(), vdxInPlaceEditorClass<TvdxInPlaceDataLinkEditor>()},
                 {designer, evBoth});
    reg.Register(&TvdxMasterData::staticMetaObject, {vdxInPlaceEditorClass<TvdxInPlaceBandEditor>()}, {designer});
    // Content copy and paste come after the editors above.
    vdxRegisterInPlaceClipboards();
}

void vdxUnregisterInPlaceEditors()
{
    // Mirrors the registration: each editor added there needs its removal here under the same
    // class.
    for (const QMetaObject *cls : {&TvdxMemoView::staticMetaObject, &TvdxPictureView::staticMetaObject}) {
        vdxUnregisterInPlaceEditor(cls, vdxInPlaceEditorClass<TvdxInPlaceDataFiledEditor>());
        vdxUnregisterInPlaceEditor(cls, vdxInPlaceEditorClass<TvdxInPlaceDataLinkEditor>());
    }
    vdxUnregisterInPlaceEditor(&TvdxMemoView::staticMetaObject, vdxInPlaceEditorClass<TvdxInPlaceMemoEditor>());
    vdxUnregisterInPlaceEditor(&TvdxMasterData::staticMetaObject, vdxInPlaceEditorClass<TvdxInPlaceBandEditor>());
    vdxUnregisterInPlaceClipboards();
}

// Runs while the program or library loads, before main creates an application object, so
// registration must not depend on one. The registry is reached through a function because the
// order in which globals of different files are initialised is not fixed.
Q_CONSTRUCTOR_FUNCTION(vdxRegisterInPlaceEditors)
Q_DESTRUCTOR_FUNCTION(vdxUnregisterInPlaceEditors)
