/*
 * Lets the user reorder the focusable controls of a dialog page or of the first selected object,
 * working on the live child list and not on a copy. The constructor picks that parent, saves its
 * child list and focus chain, and fills the list box, where each row keeps a pointer to its
 * object. A move changes the child list, then the row, then the focus chain, so the three stay in
 * step. Closing with a result other than Accepted goes through RestoreOrder, which needs the two
 * saved orders taken at opening.
 */
#include "designer/periphery/taborder/vdxTabOrderEditor.h"

#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace vdxTabOrderEditorImpl {

TvdxComponent *rowChild(const QListWidget *list, int row)
{
    // fillList stores the pointer as a QObject *, so it must be read back as that type before the
    // cast down; another type in the variant would give null. A row outside the list gives null
    // too.
    const QListWidgetItem *item = list->item(row);
    return item ? static_cast<TvdxComponent *>(item->data(Qt::UserRole).value<QObject *>()) : nullptr;
}

// The widgets in the order their window's focus chain visits them (the chain
// is a cycle: only the order from one widget to the next counts).
QList<QPointer<QWidget>> focusChainOrder(const QList<QWidget *> &widgets)
{
    QList<QPointer<QWidget>> order;
    if (widgets.isEmpty())
        return order;
    const QSet<QWidget *> wanted(widgets.begin(), widgets.end());
    // The walk covers one window, that of the first widget. With the chain window, B, x, A and the
    // widgets A and B, the result is B, A; a widget of another window is not met and is appended
    // at the end.
    QWidget *start = widgets.first()->window();
    QWidget *w = start;
    do {
        if (wanted.contains(w) && !order.contains(w))
            order << w;
        w = w->nextInFocusChain();
    } while (w && w != start && order.size() < widgets.size());
    // Widgets off the chain (none normally) keep their list order after it.
    for (QWidget *x : widgets)
        if (!order.contains(x))
            order << x;
    return order;
}

// Links neighbours from front to back: A, B, C becomes A to B, then B to C. Qt only orders widgets
// of the same window, so a pair that spans two windows is skipped.
void chain(const QList<QWidget *> &widgets)
{
    for (int i = 1; i < widgets.size(); ++i)
        if (widgets[i - 1] && widgets[i] && widgets[i - 1]->window() == widgets[i]->window())
            QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

} // namespace vdxTabOrderEditorImpl

using namespace vdxTabOrderEditorImpl;

TvdxTabOrderEditorForm::TvdxTabOrderEditorForm(TvdxCustomDesigner *designer, QWidget *owner)
    : TvdxBaseDialog(owner ? owner : designer), m_designer(designer)
{
    setObjectName(QStringLiteral("vdxTabOrderEditorForm"));
    setProperty("Tag", 5400);
    Label1 = vdxTag(new QLabel(this), 5401);
    ControlsLB = new QListWidget(this);
    ControlsLB->setObjectName(QStringLiteral("ControlsLB"));
    UpB = vdxTag(new QPushButton(this), 5402);
    UpB->setObjectName(QStringLiteral("UpB"));
    DownB = vdxTag(new QPushButton(this), 5403);
    DownB->setObjectName(QStringLiteral("DownB"));
    OkB = vdxTag(new QPushButton(this), 1);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setDefault(true);
    CancelB = vdxTag(new QPushButton(this), 2);
    CancelB->setObjectName(QStringLiteral("CancelB"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(ControlsLB, 1, 0, 4, 1);
    grid->addWidget(UpB, 1, 1);
    grid->addWidget(DownB, 2, 1);
    grid->setRowStretch(3, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    grid->addLayout(buttons, 4, 1, Qt::AlignBottom);
    resize(320, 280);

    connect(UpB, &QPushButton::clicked, this, &TvdxTabOrderEditorForm::MoveUp);
    connect(DownB, &QPushButton::clicked, this, &TvdxTabOrderEditorForm::MoveDown);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    UpdateResouces();

    if (m_designer) {
        TvdxSelectedObjectsList *sel = m_designer->SelectedObjects();
        // The selected object is itself the parent whose children are listed, not a child to be
        // moved.
        m_parent = sel && sel->Count() > 0 ? sel->Items(0) : m_designer->Page();
    }
    if (m_parent)
        m_oldOrder = m_parent->Objects().List();
    fillList();
    QList<QWidget *> widgets;
    for (TvdxDialogControl *c : Rows())
        widgets << c->Control();
    // Taken from the real chain and not from the rows, because the two may differ before the first
    // move.
    m_oldChain = focusChainOrder(widgets);
}

TvdxTabOrderEditorForm::~TvdxTabOrderEditorForm() = default;

bool TvdxTabOrderEditorForm::IsWindowControl(const TvdxComponent *child)
{
    const auto *control = qobject_cast<const TvdxDialogControl *>(child);
    return control && control->Control() && control->Control()->focusPolicy() != Qt::NoFocus;
}

void TvdxTabOrderEditorForm::fillList()
{
    ControlsLB->clear();
    if (!m_parent)
        return;
    // Children that take no focus get no row, so a row number is not an index into the child list.
    for (TvdxComponent *child : m_parent->Objects().List()) {
        if (!IsWindowControl(child))
            continue;
        auto *item = new QListWidgetItem(child->Name() + QStringLiteral(": ") + child->ClassName(), ControlsLB);
        item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(child));
    }
}

QList<TvdxDialogControl *> TvdxTabOrderEditorForm::Rows() const
{
    QList<TvdxDialogControl *> rows;
    // The cast holds because fillList admits only children that passed the qobject_cast in
    // IsWindowControl.
    for (int i = 0; i < ControlsLB->count(); ++i)
        rows << static_cast<TvdxDialogControl *>(rowChild(ControlsLB, i));
    return rows;
}

void TvdxTabOrderEditorForm::MoveUp()
{
    moveRow(-1);
}

void TvdxTabOrderEditorForm::MoveDown()
{
    moveRow(1);
}

void TvdxTabOrderEditorForm::moveRow(int delta)
{
    // Without a current row this is -1; the test on row is needed because a move down would then
    // give 0 for the other row, which looks valid.
    const int row = ControlsLB->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= ControlsLB->count() || !m_parent)
        return;
    TvdxComponent *a = rowChild(ControlsLB, row);
    TvdxComponent *b = rowChild(ControlsLB, other);
    TvdxObjectsNotifyList &list = m_parent->Objects();
    const int ia = list.IndexOf(a), ib = list.IndexOf(b);
    if (ia < 0 || ib < 0)
        return;
    // Exchange the two; the objects between them stay in place.
    const int lo = std::min(ia, ib), hi = std::max(ia, ib);
    // With the children A, x, B, the first Move gives B, A, x and the second B, x, A. For direct
    // neighbours the second Move has equal positions.
    list.Move(hi, lo);
    list.Move(lo + 1, hi);
    // takeItem hands the item to the caller and insertItem gives it back to the list; the current
    // row has to be set again afterwards.
    QListWidgetItem *taken = ControlsLB->takeItem(row);
    ControlsLB->insertItem(other, taken);
    ControlsLB->setCurrentRow(other);
    renumber();
}

void TvdxTabOrderEditorForm::renumber()
{
    QList<QWidget *> widgets;
    for (TvdxDialogControl *c : Rows())
        widgets << c->Control();
    chain(widgets);
}

void TvdxTabOrderEditorForm::done(int result)
{
    // Accept and reject both end here, so Escape and the window's close button restore the order
    // as well.
    if (result != QDialog::Accepted)
        RestoreOrder();
    TvdxBaseDialog::done(result);
}

void TvdxTabOrderEditorForm::RestoreOrder()
{
    if (m_parent) {
        TvdxObjectsNotifyList &list = m_parent->Objects();
        // Position by position, as the list was when the dialog opened.
        for (int i = 0; i < m_oldOrder.size() && i < list.Count(); ++i) {
            // Positions before i are already final. From C, A, B back to A, B, C: A moves to 0,
            // giving A, C, B, then B moves to 1. An object no longer in the list is skipped.
            const int at = list.IndexOf(m_oldOrder[i]);
            if (at >= 0 && at != i)
                list.Move(at, i);
        }
        QList<QWidget *> widgets;
        for (const QPointer<QWidget> &w : m_oldChain)
            if (w)
                widgets << w.data();
        chain(widgets);
    }
}

bool vdxShowTabOrderEditor(TvdxCustomDesigner *designer)
{
    bool ok = false;
    {
        // The form is destroyed at the end of this block, before the objects are reloaded, since
        // it holds plain pointers to them.
        TvdxTabOrderEditorForm form(designer);
        ok = vdUiProvider().ShowModal(form) == mrOk;
        // A provider may answer without closing the dialog.
        if (!ok)
            form.RestoreOrder();
    }
    if (designer) {
        if (ok)
            designer->SetModified(true);
        designer->ReloadObjects();
    }
    return ok;
}

