/*
 * Edits named connection entries in a tree widget whose rows are the working copy.
 * LoadConnections() fills the rows and keeps the entries as read in FLoaded, while New(), Edit()
 * and Delete() change the rows alone. New and edited entries pass through runItem(), which shows
 * the item dialog and checks the result. CloseAndSave() turns the rows back into entries and hands
 * them over together with FLoaded, so that the store code can tell which kind changed. Until then
 * nothing is written.
 */
#include "designer/periphery/connections/vdxConnEditor.h"

#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vdxConnEditor {

// Shown in the third column and also used as a marker: Rows() and Edit() pass over a row with
// another text there.
const char *const kDatabase = "ADO Database";
// The connection string has no column of its own. It travels as data under this role on column 0.
constexpr int kValueRole = Qt::UserRole + 1;

// Rows() and Edit() compare the column text with "System" to get the kind back. Changing or
// translating the word here alone would turn System rows into User ones.
QString kindText(bool system) { return system ? QStringLiteral("System") : QStringLiteral("User"); }

} // namespace vdxConnEditor

TvdxConnectionItemEdit::TvdxConnectionItemEdit(QWidget *owner) : TvdxBaseDialog(owner)
{
    setObjectName(QStringLiteral("TvdxConnectionItemEdit"));
    setWindowTitle(QStringLiteral("Edit connection"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *grid = new QGridLayout(this);
    NameE = new QLineEdit(this);
    ConnE = new QLineEdit(this);
    ConnB = new QPushButton(QStringLiteral("..."), this);
    ConnB->setFixedWidth(28);
    // Keeps the button from becoming the default when it gets the focus, so Enter still means OK.
    ConnB->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("Connection name "), this), 0, 0);
    grid->addWidget(NameE, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Connection string"), this), 1, 0);
    grid->addWidget(ConnE, 1, 1);
    grid->addWidget(ConnB, 1, 2);
    auto *kind = new QGroupBox(QStringLiteral("Connection type"), this);
    auto *kl = new QVBoxLayout(kind);
    // Both radio buttons have the group box as parent, which is what makes them exclude each
    // other.
    SystemRB = new QRadioButton(QStringLiteral("System connection"), kind);
    SystemRB->setToolTip(QStringLiteral("Shared by all users of this computer"));
    SystemRB->setChecked(true);
    UserRB = new QRadioButton(QStringLiteral("User connection"), kind);
    UserRB->setToolTip(QStringLiteral("Generic applications"));
    kl->addWidget(SystemRB);
    kl->addWidget(UserRB);
    grid->addWidget(kind, 2, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    OkB = new QPushButton(QStringLiteral("OK"), this);
    OkB->setDefault(true);
    CancelB = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch(1);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    grid->addLayout(buttons, 3, 0, 1, 3);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(ConnB, &QPushButton::clicked, this, &TvdxConnectionItemEdit::EditConnection);
    resize(420, 170);
}

// Does nothing without a report or a handler. The handler's result replaces the text whatever it
// is, so a handler that is cancelled has to return the string it was given.
void TvdxConnectionItemEdit::EditConnection()
{
    if (!Report || !Report->OnEditConnection)
        return;
    ConnE->setText(Report->OnEditConnection(ConnE->text()));
}

// ---------------------------------------------------------------------------
TvdxConnEditorForm::TvdxConnEditorForm(QWidget *owner) : TvdxBaseDialog(owner)
{
    setObjectName(QStringLiteral("TvdxConnEditorForm"));
    setProperty("Tag", 5800);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *row = new QHBoxLayout(this);
    ConnLV = new QTreeWidget(this);
    ConnLV->setRootIsDecorated(false);
    ConnLV->setColumnCount(3);
    ConnLV->setColumnWidth(0, 300);
    ConnLV->setColumnWidth(1, 80);
    ConnLV->setColumnWidth(2, 150);
    ConnLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    ConnLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    row->addWidget(ConnLV, 1);
    auto *buttons = new QVBoxLayout;
    NewB = vdxTag(new QPushButton(this), 5801);
    EditB = vdxTag(new QPushButton(this), 132);
    DeleteB = vdxTag(new QPushButton(this), 5802);
    TestB = new QPushButton(QStringLiteral("Test"), this);
    OKB = new QPushButton(this);
    OKB->setDefault(true);
    for (QPushButton *b : {NewB, EditB, DeleteB, TestB})
        b->setAutoDefault(false);
    buttons->addWidget(NewB);
    buttons->addWidget(EditB);
    buttons->addWidget(DeleteB);
    buttons->addWidget(TestB);
    buttons->addStretch(1);
    buttons->addWidget(OKB);
    row->addLayout(buttons);
    connect(NewB, &QPushButton::clicked, this, &TvdxConnEditorForm::New);
    connect(EditB, &QPushButton::clicked, this, &TvdxConnEditorForm::Edit);
    connect(DeleteB, &QPushButton::clicked, this, &TvdxConnEditorForm::Delete);
    connect(OKB, &QPushButton::clicked, this, &TvdxConnEditorForm::CloseAndSave);
    connect(ConnLV, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    resize(680, 300);
    // Needs the tree and the Close button, so it runs after the controls exist. During
    // construction the call reaches this class's own version.
    UpdateResouces();
    LoadConnections();
}

void TvdxConnEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    // These texts are not set through tags, so they are assigned again on each update, after the
    // base class has done its part.
    ConnLV->setHeaderLabels({GetResStrByName(QStringLiteral("cpName")), QStringLiteral("Type"),
                             QStringLiteral("Database")});
    OKB->setText(GetResStrByName(QStringLiteral("clClose")));
}

// Overwrites an existing row or appends a new one. With three rows, row 2 changes the last and row
// 3 adds a fourth. The tree owns the new item.
void TvdxConnEditorForm::setRow(int row, const TvdxConnectionEntry &e)
{
    QTreeWidgetItem *item = row < ConnLV->topLevelItemCount() ? ConnLV->topLevelItem(row) : new QTreeWidgetItem(ConnLV);
    item->setText(0, e.Name);
    item->setText(1, vdxConnEditor::kindText(e.System));
    item->setText(2, QString::fromLatin1(vdxConnEditor::kDatabase));
    item->setData(0, vdxConnEditor::kValueRole, e.Value);
}

// Starts again from the stores and discards unsaved rows. FLoaded must hold what was read, since
// saving compares against it.
void TvdxConnEditorForm::LoadConnections()
{
    ConnLV->clear();
    QStringList skipped;
    FLoaded = vdxReadConnections(&skipped);
    for (int i = 0; i < FLoaded.size(); ++i)
        setRow(i, FLoaded[i]);
}

// Rebuilds the entries from the cells in display order, with the string taken from the hidden
// data. Both the duplicate check and saving work on this list.
QList<TvdxConnectionEntry> TvdxConnEditorForm::Rows() const
{
    QList<TvdxConnectionEntry> out;
    for (int i = 0; i < ConnLV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ConnLV->topLevelItem(i);
        if (item->text(2) != QLatin1String(vdxConnEditor::kDatabase))
            continue;
        out.append({item->text(0), item->text(1) == QLatin1String("System"),
                    item->data(0, vdxConnEditor::kValueRole).toString()});
    }
    return out;
}

// The entry supplies the starting values and is replaced only on success. After a cancel or a
// rejected input the caller's copy is unchanged.
bool TvdxConnEditorForm::runItem(TvdxConnectionEntry &entry, int except)
{
    TvdxConnectionItemEdit item(this);
    // Passed on so that the "..." button can reach the report's handler.
    item.Report = Report;
    item.NameE->setText(entry.Name);
    item.ConnE->setText(entry.Value);
    item.SystemRB->setChecked(entry.System);
    item.UserRB->setChecked(!entry.System);
    if (vdUiProvider().ShowModal(item) != mrOk)
        return false;
    // Trimming comes before the check, which refuses outer blanks, so " Sales " is accepted as
    // "Sales". The connection string is kept as typed.
    TvdxConnectionEntry e{item.NameE->text().trimmed(), item.SystemRB->isChecked(), item.ConnE->text()};
    QString problem = vdxConnectionNameProblem(e.Name, e.System, Rows(), except);
    // The string is stored as the value of one INI key, which has to fit on one line.
    if (problem.isEmpty() && (e.Value.contains(QLatin1Char('\n')) || e.Value.contains(QLatin1Char('\r'))))
        problem = QStringLiteral("The connection string may not contain line breaks.");
    if (!problem.isEmpty()) {
        vdUiProvider().MessageBox(problem, windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    entry = e;
    return true;
}

void TvdxConnEditorForm::New()
{
    TvdxConnectionEntry e;
    // No row has index -1, so a new entry is compared with all the existing ones.
    if (!runItem(e, -1))
        return;
    // The count is taken before the insertion, so it is the index of the row that setRow()
    // appends.
    const int row = ConnLV->topLevelItemCount();
    setRow(row, e);
    ConnLV->setCurrentItem(ConnLV->topLevelItem(row));
}

void TvdxConnEditorForm::Edit()
{
    QTreeWidgetItem *item = ConnLV->currentItem();
    // An item can stay current after its selection was cleared, so both are tested.
    if (!item || !item->isSelected() || item->text(2) != QLatin1String(vdxConnEditor::kDatabase))
        return;
    const int row = ConnLV->indexOfTopLevelItem(item);
    TvdxConnectionEntry e{item->text(0), item->text(1) == QLatin1String("System"),
                          item->data(0, vdxConnEditor::kValueRole).toString()};
    // Rows() lists only database rows; the edited one is found there by position.
    int except = -1;
    // Counts the database rows before the edited one. For the rows database, other, database and
    // row 2, k is 1 when i reaches 2, so except becomes 1, the entry's index in Rows().
    for (int i = 0, k = 0; i <= row; ++i)
        if (ConnLV->topLevelItem(i)->text(2) == QLatin1String(vdxConnEditor::kDatabase)) {
            if (i == row)
                except = k;
            ++k;
        }
    if (!runItem(e, except))
        return;
    setRow(row, e);
    ConnLV->setCurrentItem(item);
}

void TvdxConnEditorForm::Delete()
{
    QTreeWidgetItem *item = ConnLV->currentItem();
    if (!item || !item->isSelected())
        return;
    if (vdUiProvider().MessageBox(QStringLiteral("Delete connection ") + item->text(0) + QLatin1Char('?'),
                                  windowTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Destroying the item also takes it out of the tree. The stored entry goes only when the
    // dialog saves.
    delete item;
}

void TvdxConnEditorForm::CloseAndSave()
{
    ConnLV->clearSelection();
    QString error;
    const QList<TvdxConnectionEntry> rows = Rows();
    // The message can have two lines, one for each kind that could not be saved.
    if (!vdxWriteConnections(FLoaded, rows, error))
        vdUiProvider().MessageBox(error, windowTitle(), MB_OK | MB_ICONERROR);
    // What the stores now hold is the new starting point.
    FLoaded = vdxReadConnections();
    accept();
}

void vdxShowConnEditor(TvdxReport *report)
{
    TvdxConnEditorForm dlg;
    // Set before the dialog is shown, because the item dialogs opened from it take over this
    // pointer.
    dlg.Report = report;
    vdUiProvider().ShowModal(dlg);
}
