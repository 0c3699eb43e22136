/*
 * Lists the classes of an editor registry, shows the chosen class's editors in a grid and lets a
 * drop-down change where an editor is active. LoadComponent picks the registry item, SelectRow
 * copies one row's visibility bits into m_working, and TogglePopupItem flips bits in that copy.
 * The popup's Hide event then leads to popupClosed, which writes the copy back and refreshes the
 * grid. While code changes the lists itself, m_loading mutes their selection signals. Grid rows
 * count from 0 but m_editedRow from 1, with 0 meaning no row.
 */
#include "designer/periphery/regeditors/vdxRegEditorsDialog.h"

#include "designer/shell/vdxDesgn.h"
#include "platform/UiProvider.h"
#include "preview/vdxPopupForm.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdxRegEditorsDialogImpl {

// An index here is cast to TvdxComponentEditorVisibilityState and stored as popup item data, so
// the order must follow that enum and StateCount must equal the array's length.
const char *const StateNames[] = {"evPreview", "evDesigner"};
constexpr int StateCount = 2;

// Converts a size meant for 96 dpi to the widget's resolution, dropping the fraction: 13 at 120
// dpi is 16.25 and gives 16. Without a widget the value comes back unchanged.
int scaledBy(int value, const QWidget *w)
{
    const double ppi = w ? w->logicalDpiX() : 96;
    return int(value * ppi / 96.0);
}

// A popup row: a check box two pixels inside, the state's name at 20 pixels.
class StateDelegate : public QStyledItemDelegate {
public:
    // The dialog is borrowed and asked for its working set at paint time, so a toggle needs just a
    // repaint and no change to the items.
    StateDelegate(const TvdxRegEditorsDialog *dialog, QObject *parent) : QStyledItemDelegate(parent), m_dialog(dialog) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *w = option.widget;
        p->fillRect(option.rect, option.palette.base());
        const int state = index.data(Qt::UserRole).toInt();
        QStyleOptionButton box;
        // Leaves two pixels above and below the box: a 16-pixel row at 96 dpi gives min(12, 13) =
        // 12.
        const int side = std::min(option.rect.height() - 4, scaledBy(13, w));
        box.rect = QRect(option.rect.left() + 2, option.rect.top() + 2, side, side);
        box.state = QStyle::State_Enabled;
        // Tests the unsaved working set, not the registry, so the tick follows a click before the
        // popup closes.
        box.state |= (m_dialog->WorkingSet() & vdxEditorVisibility(TvdxComponentEditorVisibilityState(state)))
                         ? QStyle::State_On
                         : QStyle::State_Off;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_CheckBox, &box, p, w);
        p->setPen(option.palette.color(QPalette::Text));
        p->drawText(option.rect.adjusted(scaledBy(20, w), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
    }
    // ShowPopup computes the popup's height from the same 16 units per row; change both together,
    // because with the scroll bars off a taller row would be cut off.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(100, scaledBy(16, option.widget));
    }

private:
    const TvdxRegEditorsDialog *m_dialog;
};

// Draws a down arrow on a button-coloured square five pixels smaller than the button. A 17-pixel
// button gives a 12-pixel pixmap with corners at (2.5, 4.5), (9.5, 4.5) and (6, 8). The minimum of
// 4 keeps the pixmap valid for tiny buttons.
QIcon arrowGlyph(QSize buttonSize)
{
    const QSize s(std::max(4, buttonSize.width() - 5), std::max(4, buttonSize.height() - 5));
    QPixmap pm(s);
    pm.fill(QApplication::palette().color(QPalette::Button));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double cx = s.width() / 2.0, cy = s.height() / 2.0;
    const QPointF tri[] = {{cx - 3.5, cy - 1.5}, {cx + 3.5, cy - 1.5}, {cx, cy + 2}};
    p.drawPolygon(tri, 3);
    return QIcon(pm);
}

} // namespace vdxRegEditorsDialogImpl

using namespace vdxRegEditorsDialogImpl;

// The registry is borrowed, so one passed in must outlive the dialog.
TvdxRegEditorsDialog::TvdxRegEditorsDialog(QWidget *owner, TvdxComponentEditorsClasses *registry)
    : TvdxBaseDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_registry(registry ? registry : &vdxInPlaceEditorRegistry())
{
    setObjectName(QStringLiteral("vdxRegEditorsDialog"));
    setWindowTitle(QStringLiteral("Editors configurator"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    ComponentsLB = new QListWidget(this);
    ComponentsLB->setObjectName(QStringLiteral("ComponentsLB"));
    ComponentsLB->setMinimumWidth(160);
    EditorsVL = new QTableWidget(0, 2, this);
    EditorsVL->setObjectName(QStringLiteral("EditorsVL"));
    EditorsVL->setHorizontalHeaderLabels({QStringLiteral("Editor"), QStringLiteral("Visibility")});
    EditorsVL->setColumnWidth(0, 150);
    EditorsVL->setColumnWidth(1, 150);
    EditorsVL->verticalHeader()->hide();
    EditorsVL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EditorsVL->setSelectionMode(QAbstractItemView::SingleSelection);
    EditorsVL->setSelectionBehavior(QAbstractItemView::SelectItems);
    EditorsVL->setMinimumWidth(306);

    // A child of the viewport, because visualRect gives cell positions in viewport coordinates and
    // placeComboPanel uses them directly.
    ComboPanel = new QWidget(EditorsVL->viewport());
    ComboPanel->setObjectName(QStringLiteral("ComboPanel"));
    ComboBtn = new QToolButton(ComboPanel);
    ComboBtn->setObjectName(QStringLiteral("ComboBtn"));
    auto *comboLayout = new QHBoxLayout(ComboPanel);
    comboLayout->setContentsMargins(0, 0, 0, 0);
    comboLayout->addWidget(ComboBtn);
    ComboPanel->resize(17, 17);
    ComboPanel->hide();
    updateComboGlyph();

    OkBTN = new QPushButton(QStringLiteral("Ok"), this);
    OkBTN->setObjectName(QStringLiteral("OkBTN"));
    OkBTN->setDefault(true);
    CancelBTN = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBTN->setObjectName(QStringLiteral("CancelBTN"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(ComponentsLB, 1);
    lists->addWidget(EditorsVL, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBTN);
    buttons->addWidget(CancelBTN);
    auto *main = new QVBoxLayout(this);
    main->addLayout(lists);
    main->addLayout(buttons);
    resize(580, 300);

    Popup = new TvdxPopupForm(this);
    Popup->setObjectName(QStringLiteral("vdxRegEditorsPopup"));
    // Kept for the dialog's lifetime rather than freed on each close.
    Popup->SetModalResult(1);
    PopupLB = new QListWidget(Popup);
    PopupLB->setObjectName(QStringLiteral("PopupLB"));
    // A view does not own its delegate, so the list is made its parent to have it freed.
    PopupLB->setItemDelegate(new StateDelegate(this, PopupLB));
    PopupLB->setFrameShape(QFrame::NoFrame);
    // Sized by its rows alone, not by a list box's usual minimum.
    PopupLB->setMinimumSize(1, 1);
    PopupLB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PopupLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *popupLayout = new QVBoxLayout(Popup);
    // These one-pixel margins are the 2 that ShowPopup adds to the popup's height.
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(PopupLB);
    Popup->installEventFilter(this);

    connect(OkBTN, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
    connect(ComponentsLB, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            LoadComponent(row);
    });
    // Converts to the 1-based row; when the grid loses its current cell, -1 becomes 0 and
    // SelectRow hides the button.
    connect(EditorsVL, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!m_loading)
            SelectRow(row + 1);
    });
    connect(ComboBtn, &QToolButton::clicked, this, &TvdxRegEditorsDialog::ShowPopup);
    connect(PopupLB, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { TogglePopupItem(item->data(Qt::UserRole).toInt()); });
}

TvdxRegEditorsDialog::~TvdxRegEditorsDialog()
{
    // The popup is a child, deleted by the base destructor after this body. Removing the filter
    // first keeps a late Hide event from reaching an object that is already partly destroyed.
    Popup->removeEventFilter(this);
}

// Names come out in StateNames order. Bits outside the known states are skipped.
QString TvdxRegEditorsDialog::VisibilityText(TvdxComponentEditorVisibility visibility)
{
    QStringList names;
    for (int s = 0; s < StateCount; ++s)
        if (visibility & vdxEditorVisibility(TvdxComponentEditorVisibilityState(s)))
            names << QLatin1String(StateNames[s]);
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

void TvdxRegEditorsDialog::showEvent(QShowEvent *event)
{
    TvdxBaseDialog::showEvent(event);
    // Showing the dialog again keeps the current class and row instead of starting over.
    if (!m_filled)
        FillComponents();
}

void TvdxRegEditorsDialog::FillComponents()
{
    m_filled = true;
    m_loading = true;
    ComponentsLB->clear();
    for (int i = 0; i < m_registry->Count(); ++i)
        ComponentsLB->addItem(m_registry->GetEditors(i)->ComponentClassName());
    m_loading = false;
    if (ComponentsLB->count() > 0) {
        // The row is set with signals muted and then loaded explicitly, so the class is loaded
        // once whether or not the row counts as changed.
        m_loading = true;
        ComponentsLB->setCurrentRow(0);
        m_loading = false;
        LoadComponent(0);
    }
}

// Clears the old item and edited row before touching the grid, so nothing refers to the previous
// class. A row outside the list, such as -1, or a name the registry does not know leaves the grid
// and popup empty.
void TvdxRegEditorsDialog::LoadComponent(int index)
{
    m_item = nullptr;
    m_editedRow = 0;
    ComboPanel->hide();
    QListWidgetItem *listItem = ComponentsLB->item(index);
    // The lookup goes by class name, not by row number, so the list's text must stay exactly as
    // the registry gave it.
    const int regIndex = listItem ? m_registry->IndexOf(listItem->text()) : -1;
    m_loading = true;
    EditorsVL->setRowCount(0);
    PopupLB->clear();
    if (regIndex >= 0) {
        m_item = m_registry->GetEditors(regIndex);
        for (int s = 0; s < StateCount; ++s) {
            auto *it = new QListWidgetItem(QLatin1String(StateNames[s]), PopupLB);
            it->setData(Qt::UserRole, s);
        }
        EditorsVL->setRowCount(m_item->Count());
        for (int i = 0; i < m_item->Count(); ++i) {
            EditorsVL->setItem(i, 0, new QTableWidgetItem(QString::fromLatin1(m_item->GetEditorClass(i)->Name)));
            EditorsVL->setItem(i, 1, new QTableWidgetItem(VisibilityText(m_item->GetEditorVisibility(i))));
        }
    }
    m_loading = false;
    if (m_item && m_item->Count() > 0) {
        m_loading = true;
        EditorsVL->setCurrentCell(0, 1);
        m_loading = false;
        SelectRow(1);
    }
}

// Overwrites m_working, so toggles not yet written by popupClosed are lost when another row is
// selected.
void TvdxRegEditorsDialog::SelectRow(int row)
{
    if (!m_item || row < 1 || row > m_item->Count()) {
        m_editedRow = 0;
        ComboPanel->hide();
        return;
    }
    m_editedRow = row;
    m_working = m_item->GetEditorVisibility(row - 1);
    placeComboPanel();
}

void TvdxRegEditorsDialog::placeComboPanel()
{
    if (m_editedRow < 1) {
        ComboPanel->hide();
        return;
    }
    const QRect cell = EditorsVL->visualRect(EditorsVL->model()->index(m_editedRow - 1, 1));
    // A 20-pixel cell gives a 16-pixel button placed 3 pixels down. Below 16 pixels the minimum of
    // 12 no longer fits with that offset, so a 14-pixel cell has its button at the top edge.
    const int side = std::max(12, cell.height() - 4);
    ComboPanel->resize(side, side);
    // At the cell's end: its right edge, or its left one when reading right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? cell.left() + 1 : cell.right() - side;
    ComboPanel->move(x, cell.top() + 3 > cell.bottom() - side ? cell.top() : cell.top() + 3);
    ComboPanel->show();
    ComboPanel->raise();
    updateComboGlyph();
}

void TvdxRegEditorsDialog::updateComboGlyph()
{
    ComboBtn->setIcon(arrowGlyph(ComboPanel->size()));
}

void TvdxRegEditorsDialog::ShowPopup()
{
    if (m_editedRow < 1)
        return;
    const QRect cell = EditorsVL->visualRect(EditorsVL->model()->index(m_editedRow - 1, 1));
    // QRect's bottom is the last row inside the cell, hence the extra pixel; the popup is
    // positioned in screen coordinates.
    const QPoint below = EditorsVL->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    const int rowHeight = scaledBy(16, this);
    // Two states at 96 dpi give 2 * 16 + 2 = 34 pixels.
    Popup->setGeometry(below.x(), below.y(), cell.width(), PopupLB->count() * rowHeight + 2);
    // Stays disabled until popupClosed, so the button cannot open the popup a second time.
    ComboPanel->setEnabled(false);
    Popup->show();
    PopupLB->viewport()->update();
}

void TvdxRegEditorsDialog::TogglePopupItem(int state)
{
    if (state < 0 || state >= StateCount)
        return;
    // XOR flips one state and leaves the other: with both set, toggling evPreview leaves
    // [evDesigner]. The registry is untouched until the popup closes.
    m_working ^= vdxEditorVisibility(TvdxComponentEditorVisibilityState(state));
    PopupLB->viewport()->update();
}

// Closing a visible popup reaches popupClosed through its Hide event. A hidden one sends no such
// event, so the direct call is what saves toggles made without opening it.
void TvdxRegEditorsDialog::ClosePopup()
{
    if (Popup->isVisible())
        Popup->close();
    else
        popupClosed();
}

// Reacting to Hide rather than to a particular button or key saves the working set however the
// popup disappears. The event is still passed on.
bool TvdxRegEditorsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Popup && event->type() == QEvent::Hide)
        popupClosed();
    return TvdxBaseDialog::eventFilter(watched, event);
}

// Enables the button before the range check, so it is usable again even when there is no row to
// write.
void TvdxRegEditorsDialog::popupClosed()
{
    ComboPanel->setEnabled(true);
    if (!m_item || m_editedRow < 1 || m_editedRow > m_item->Count())
        return;
    const int row = m_editedRow;
    m_item->SetEditorVisibility(row - 1, m_working);
    // Muted because setCurrentCell could otherwise run SelectRow in the middle of the refresh. The
    // texts are read back from the registry, so the grid shows what it really holds.
    m_loading = true;
    for (int i = 0; i < m_item->Count(); ++i)
        if (QTableWidgetItem *cell = EditorsVL->item(i, 1))
            cell->setText(VisibilityText(m_item->GetEditorVisibility(i)));
    EditorsVL->setCurrentCell(row - 1, 1);
    m_loading = false;
    placeComboPanel();
    EditorsVL->viewport()->update();
}

void vdxShowRegEditorsDialog(TvdxDesignerForm *designer)
{
    {
        // The inner scope destroys the dialog before the workspace rebuilds its list. Without a
        // designer the dialog still works and the rebuild is skipped.
        TvdxRegEditorsDialog dialog(designer);
        vdUiProvider().ShowModal(dialog);
    }
    // Changes are in the registry already, whatever button closed the dialog.
    if (designer && designer->Workspace())
        designer->Workspace()->CreateInPlaceEditorsList();
}
