/*
 * Lets the user choose which data sets a report uses or, in standalone mode, which connection.
 * FormShow gathers the candidates into m_items, and listEntries builds the visible rows from them
 * after sorting and filtering. Ticks travel back through updateStates into m_items, so they
 * outlast a new sort or filter. The m_updating flag keeps the code's own changes to rows from
 * being taken for the user's. The report is written only in done, and only on acceptance.
 */
#include "designer/editors/report/vdxReportDataForm.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "designer/settings/vdxDesigner.h"
#include "platform/IniFile.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vdxReportDataFormImpl {

// The form's last size, for the life of the process.
QSize &reportDataLastSize()
{
    // A default QSize is invalid, which tells init that no size has been stored yet and makes it
    // use 320 by 380.
    static QSize size;
    return size;
}

// Each row stores the index of its entry in m_items under this role, so m_items must keep its
// order while rows exist.
constexpr int EntryRole = Qt::UserRole;

// The button images by sort type and by selection filter, and the filters' hints.
constexpr int reportDataSortImages[] = {127, 125, 126};
constexpr int reportDataShowImages[] = {128, 129, 113};
// This array and the two above are indexed directly by enum value, so they must follow the order
// of the enums and grow with them.
constexpr int reportDataShowKeys[] = {3104, 3105, 3106};

QIcon reportDataImage(int index)
{
    return GetImageResources()->MainButtonImages()->Icon(index);
}

} // namespace vdxReportDataFormImpl

using namespace vdxReportDataFormImpl;

// Live() can be null when no designer is running; the form then works in report mode.
TvdxReportDataForm::TvdxReportDataForm(TvdxReport *report, QWidget *parent)
    : TvdxReportDataForm(report, TvdxDesigner::Live() && TvdxDesigner::Live()->Standalone(), parent)
{
}

TvdxReportDataForm::TvdxReportDataForm(TvdxReport *report, bool standalone, QWidget *parent)
    : TvdxBaseDialog(parent), m_report(report), m_standalone(standalone)
{
    init();
}

void TvdxReportDataForm::init()
{
    setObjectName(QStringLiteral("vdxReportDataForm"));
    SortB = new QToolButton(this);
    SortB->setObjectName(QStringLiteral("SortB"));
    vdxSetGlyph(SortB, reportDataSortImages[dssUnsorted]);
    ShowB = new QToolButton(this);
    ShowB->setObjectName(QStringLiteral("ShowB"));
    vdxSetGlyph(ShowB, reportDataShowImages[dsssAll]);
    FilterE = new QLineEdit(this);
    FilterE->setObjectName(QStringLiteral("FilterE"));
    FilterE->setClearButtonEnabled(true);
    SortMenu = new QMenu(this);
    ShowMenu = new QMenu(this);
    auto *sortGroup = new QActionGroup(this);
    const std::pair<int, TvdxDataSetsSortType> sorts[] = {{4330, dssUnsorted}, {4328, dssAscending}, {4329, dssDescending}};
    for (const auto &[key, type] : sorts) {
        QAction *a = SortMenu->addAction(reportDataImage(reportDataSortImages[type]), GetResStr(key));
        a->setCheckable(true);
        a->setData(int(type));
        sortGroup->addAction(a);
        // The lambda captures a plain copy, since C++17 does not allow a structured binding to be
        // captured.
        const TvdxDataSetsSortType t = type;
        connect(a, &QAction::triggered, this, [this, t] { SetSortType(t); });
    }
    auto *showGroup = new QActionGroup(this);
    const std::pair<int, TvdxDataSetsSortSelectedType> shows[] = {{3104, dsssAll}, {3105, dsssSelected}, {3106, dsssUnselected}};
    for (const auto &[key, type] : shows) {
        QAction *a = ShowMenu->addAction(reportDataImage(reportDataShowImages[type]), GetResStr(key));
        a->setCheckable(true);
        a->setData(int(type));
        showGroup->addAction(a);
        const TvdxDataSetsSortSelectedType t = type;
        connect(a, &QAction::triggered, this, [this, t] { SetSelectedType(t); });
    }
    // The tables list "unsorted" and "all" first, matching the glyphs set above. setChecked does
    // not emit triggered, so listEntries is not reached here, before DatasetsLB exists.
    SortMenu->actions().first()->setChecked(true);
    ShowMenu->actions().first()->setChecked(true);
    connect(SortB, &QToolButton::clicked, this, [this] { SortMenu->popup(SortB->mapToGlobal(QPoint(0, SortB->height()))); });
    connect(ShowB, &QToolButton::clicked, this, [this] { ShowMenu->popup(ShowB->mapToGlobal(QPoint(0, ShowB->height()))); });
    DatasetsLB = new QListWidget(this);
    DatasetsLB->setObjectName(QStringLiteral("DatasetsLB"));
    SelAllCB = new QCheckBox(this);
    SelAllCB->setObjectName(QStringLiteral("SelAllCB"));
    SelAllCB->setTristate(true);
    OKB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OKB->setDefault(true);

    auto *tools = new QHBoxLayout;
    tools->addWidget(SortB);
    tools->addWidget(ShowB);
    tools->addWidget(FilterE, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SelAllCB);
    buttons->addStretch();
    buttons->addWidget(OKB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(tools);
    main->addWidget(DatasetsLB, 1);
    main->addLayout(buttons);
    resize(reportDataLastSize().isValid() ? reportDataLastSize() : QSize(320, 380));

    connect(OKB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(FilterE, &QLineEdit::textChanged, this, [this] { listEntries(); });
    connect(DatasetsLB, &QListWidget::itemChanged, this, [this](QListWidgetItem *row) { rowChanged(row); });
    connect(SelAllCB, &QCheckBox::clicked, this, [this] {
        // A click that leaves the box grey changes nothing else.
        const Qt::CheckState s = SelAllCB->checkState();
        // A tristate box steps from unchecked to grey on a click. Grey is turned into checked
        // here, so a click on an empty box ticks all listed rows.
        if (s == Qt::PartiallyChecked) {
            SelAllCB->setCheckState(Qt::Checked);
        }
        // Without the flag, each row would run updateStates in mid-loop. With three unticked rows,
        // ticking the first would turn the box grey, and the loop, which reads the box on each
        // pass, would then leave the other two unticked.
        m_updating = true;
        for (int i = 0; i < DatasetsLB->count(); ++i)
            DatasetsLB->item(i)->setCheckState(SelAllCB->checkState() == Qt::Checked ? Qt::Checked : Qt::Unchecked);
        m_updating = false;
        updateStates();
    });
    // Both calls use the widgets made above, so they must stay last.
    UpdateResouces();
    FormShow();
}

void TvdxReportDataForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(m_standalone ? 5800 : 2800));
    SelAllCB->setText(GetResStr(2414));
    SortB->setToolTip(GetResStr(4117));
    ShowB->setToolTip(GetResStr(reportDataShowKeys[m_selected]));
    OKB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// Rebuilds m_items from one of three sources: connection names in the settings, the active data
// sets when the report's enabled list is empty, or else the enabled list alone.
void TvdxReportDataForm::FormShow()
{
    m_items.clear();
    if (!m_report)
        return;
    if (m_standalone) {
        const QString base = QStringLiteral("\\Software\\Quennet");
        for (TvdSettingsScope scope : {TvdSettingsScope::LocalMachine, TvdSettingsScope::CurrentUser}) {
            if (!QFileInfo::exists(vdSettingsFileName(base, scope)))
                continue; // read only: a missing key adds nothing
            const auto store = vdCreateSettingsStore(base, scope);
            for (const QString &name : store->ReadSection(QStringLiteral("Connections"))) {
                TvdxDataSetListItem item;
                item.DataSetName = name;
                item.State = name.compare(m_report->ReportOptions()->ConnectionName(), Qt::CaseInsensitive) == 0
                                 ? disChecked
                                 : disUnchecked;
                m_items << item;
            }
        }
    } else if (m_report->EnabledDataSets()->Count() == 0) {
        QList<QPair<QString, TvdxDataSet *>> active;
        m_report->GetActiveDataSetList(active);
        for (const auto &[name, ds] : active) {
            TvdxDataSetListItem item;
            item.DataSet = ds;
            item.DataSetName = name;
            item.State = !ds ? disMissing : m_report->DataSets()->Find(ds) ? disChecked : disUnchecked;
            m_items << item;
        }
        // Adds the report's entries that have no live data set, so they are shown by name as well.
        for (int i = 0; i < m_report->DataSets()->Count(); ++i) {
            TvdxDataSetItem *ds = m_report->DataSets()->GetItem(i);
            if (ds->DataSet())
                continue;
            TvdxDataSetListItem item;
            item.DataSetName = ds->DataSetName();
            item.State = disMissing;
            m_items << item;
        }
    } else {
        for (int i = 0; i < m_report->EnabledDataSets()->Count(); ++i) {
            TvdxDataSetItem *ds = m_report->EnabledDataSets()->GetItem(i);
            TvdxDataSetListItem item;
            item.DataSet = ds->DataSet();
            item.DataSetName = ds->DataSet() ? ds->DataSet()->UserName() : ds->DataSetName();
            item.State = ds->DataSet() ? disChecked : disMissing;
            m_items << item;
        }
    }
    listEntries();
}

QString TvdxReportDataForm::displayName(const TvdxDataSetListItem &item) const
{
    if (!item.DataSet)
        return item.DataSetName + QLatin1Char('(') + GetResStrByName(QStringLiteral("dtNoData")) + QLatin1Char(')');
    return item.DataSet->UserName();
}

void TvdxReportDataForm::listEntries()
{
    // Only indexes are sorted, by DataSetName without regard to case. For Orders, customers, Items
    // the order 0, 1, 2 becomes 1, 2, 0 ascending and, reversed, 0, 2, 1 descending.
    QList<int> order;
    for (int i = 0; i < m_items.size(); ++i)
        order << i;
    if (m_sort != dssUnsorted) {
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return m_items[a].DataSetName.compare(m_items[b].DataSetName, Qt::CaseInsensitive) < 0;
        });
        if (m_sort == dssDescending)
            std::reverse(order.begin(), order.end());
    }
    // A row belongs to the list from its construction, so setting its flags already emits
    // itemChanged. Without the guard, updateStates would then read the unset EntryRole as 0 and
    // overwrite the state of entry 0.
    m_updating = true;
    DatasetsLB->clear();
    const QString filter = FilterE->text();
    for (int i : order) {
        const TvdxDataSetListItem &item = m_items[i];
        // Data sets of another report are not offered.
        if (item.DataSet && item.DataSet->Report() && item.DataSet->Report() != m_report)
            continue;
        // The test uses the stored state, and a tick does not rebuild the list. A row unticked
        // under "selected" therefore stays in view until the next sort, filter or text change.
        if ((m_selected == dsssSelected && item.State != disChecked) ||
            (m_selected == dsssUnselected && item.State != disUnchecked))
            continue;
        const QString name = displayName(item);
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive))
            continue;
        auto *row = new QListWidgetItem(name, DatasetsLB);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setData(EntryRole, i);
        row->setCheckState(item.State == disChecked ? Qt::Checked : Qt::Unchecked);
    }
    m_updating = false;
    updateStates();
}

// Copies the ticks of the listed rows into m_items; entries filtered out keep their state. The box
// then sums up the rows: on, on, off gives grey, and an empty list gives unchecked.
void TvdxReportDataForm::updateStates()
{
    const int n = DatasetsLB->count();
    for (int r = 0; r < n; ++r) {
        QListWidgetItem *row = DatasetsLB->item(r);
        // A listed entry marked disMissing becomes checked or unchecked here. From then on its
        // null DataSet is what tells it apart.
        m_items[row->data(EntryRole).toInt()].State = row->checkState() == Qt::Checked ? disChecked : disUnchecked;
    }
    Qt::CheckState all = Qt::Unchecked;
    if (n > 0) {
        all = DatasetsLB->item(0)->checkState();
        for (int r = 1; r < n; ++r)
            if (DatasetsLB->item(r)->checkState() != all) {
                all = Qt::PartiallyChecked;
                break;
            }
    }
    SelAllCB->setCheckState(all);
}

void TvdxReportDataForm::rowChanged(QListWidgetItem *row)
{
    if (m_updating)
        return;
    // One connection at a time.
    if (m_standalone && row->checkState() == Qt::Checked) {
        m_updating = true;
        for (int r = 0; r < DatasetsLB->count(); ++r)
            if (DatasetsLB->item(r) != row)
                DatasetsLB->item(r)->setCheckState(Qt::Unchecked);
        m_updating = false;
        // Also clears entries the filter hides. If A is ticked but hidden and the user ticks B,
        // both would otherwise count as chosen in done. B's own state is cleared too, and
        // updateStates restores it from its row.
        for (TvdxDataSetListItem &item : m_items)
            if (item.State == disChecked)
                item.State = disUnchecked;
    }
    updateStates();
}

// Leaves the menu's tick alone; the triggered action has already moved it within its group.
void TvdxReportDataForm::SetSortType(TvdxDataSetsSortType value)
{
    m_sort = value;
    vdxSetGlyph(SortB, reportDataSortImages[value]);
    listEntries();
}

void TvdxReportDataForm::SetSelectedType(TvdxDataSetsSortSelectedType value)
{
    m_selected = value;
    vdxSetGlyph(ShowB, reportDataShowImages[value]);
    ShowB->setToolTip(GetResStr(reportDataShowKeys[value]));
    listEntries();
}

// Accept and reject both end here, so the size is remembered after Cancel too.
void TvdxReportDataForm::done(int result)
{
    reportDataLastSize() = size();
    if (result == QDialog::Accepted && m_report) {
        if (m_standalone)
            m_report->ReportOptions()->SetConnectionName(QString());
        m_report->DataSets()->Clear();
        // Walks m_items and not the rows, so ticked entries hidden by the filter are kept, and the
        // report receives them in gathering order, whatever the sort.
        for (const TvdxDataSetListItem &item : m_items) {
            if (item.State != disChecked)
                continue;
            if (m_standalone)
                m_report->ReportOptions()->SetConnectionName(item.DataSetName);
            else if (item.DataSet) {
                // Keeps a data set that appears twice in m_items from being added twice.
                if (!m_report->DataSets()->Find(item.DataSet))
                    m_report->DataSets()->Add(item.DataSet);
            } else {
                // With no live object to add, the entry is kept by its name.
                m_report->DataSets()->Add(item.DataSetName);
            }
        }
    }
    // Comes last because it closes the dialog: the caller finds the report already updated.
    TvdxBaseDialog::done(result);
}
