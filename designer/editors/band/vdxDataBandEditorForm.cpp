/*
 * Fills a small dialog from a data band and copies the choices back when it is accepted. The
 * constructor builds and wires the controls, SetDataBand loads them from the band, and done is the
 * single place that writes to it. Row 0 of the list stands for no data set, so the data sets start
 * at row 1 and both the loading and the saving code count on that offset.
 */
#include "designer/editors/band/vdxDataBandEditorForm.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TvdxDataBandEditorForm::TvdxDataBandEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), m_designer(designer)
{
    setObjectName(QStringLiteral("vdxDataBandEditorForm"));
    DatasetGB = new QGroupBox(this);
    DatasetsLB = new QListWidget(DatasetGB);
    DatasetsLB->setObjectName(QStringLiteral("DatasetsLB"));
    RecordsL = new QLabel(DatasetGB);
    RecordsE = new QSpinBox(DatasetGB);
    RecordsE->setObjectName(QStringLiteral("RecordsE"));
    RecordsE->setRange(0, 32767);
    FilterGB = new QGroupBox(this);
    FilterE = new QLineEdit(FilterGB);
    FilterE->setObjectName(QStringLiteral("FilterE"));
    FilterB = new QToolButton(FilterGB);
    FilterB->setObjectName(QStringLiteral("FilterB"));
    FilterB->setText(QStringLiteral("\u2026"));
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);

    auto *records = new QHBoxLayout;
    records->addWidget(RecordsL);
    records->addWidget(RecordsE);
    records->addStretch();
    auto *dsLayout = new QVBoxLayout(DatasetGB);
    dsLayout->addWidget(DatasetsLB, 1);
    dsLayout->addLayout(records);
    auto *filterLayout = new QHBoxLayout(FilterGB);
    filterLayout->addWidget(FilterE, 1);
    filterLayout->addWidget(FilterB);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addWidget(DatasetGB, 1);
    main->addWidget(FilterGB);
    main->addLayout(buttons);
    resize(300, 340);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // itemClicked comes from the mouse and not from setCurrentRow, so the count loaded by
    // SetDataBand survives. Picking a real data set sets the fixed count to 0, while a click on
    // row 0 keeps it.
    connect(DatasetsLB, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (DatasetsLB->row(item) > 0)
            RecordsE->setValue(0);
    });
    connect(DatasetsLB, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(FilterB, &QToolButton::clicked, this, [this] {
        if (!m_designer)
            return;
        const QString s = m_designer->InsertExpression(FilterE->text());
        // An empty result leaves the typed filter as it was.
        if (!s.isEmpty())
            FilterE->setText(s);
    });
    UpdateResouces();
}

void TvdxDataBandEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(3100));
    RecordsL->setText(GetResStr(3101));
    DatasetGB->setTitle(GetResStr(3102));
    FilterGB->setTitle(GetResStr(3103));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// With a null band the list holds just the unassigned row, the other controls keep their values,
// and done has nothing to write to.
void TvdxDataBandEditorForm::SetDataBand(TvdxDataBand *band)
{
    m_band = band;
    DatasetsLB->clear();
    DatasetsLB->addItem(GetResStrByName(QStringLiteral("dbNotAssigned")));
    if (!band)
        return;
    QList<QPair<QString, TvdxDataSet *>> list;
    if (TvdxReport *r = band->Report())
        r->GetDataSetList(list);
    // The order is case-sensitive, so "Zoo" comes before "apple"; equal names stay in the order
    // the report gave them.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    int select = 0;
    const QIcon dataSetIcon = GetImageResources()->MainButtonImages()->Icon(53);
    for (const auto &[name, ds] : list) {
        // Passing the list as parent appends the item, so count() - 1 below is its own row: the
        // first data set gives 2 - 1 = 1.
        auto *item = new QListWidgetItem(dataSetIcon, name, DatasetsLB);
        // Stored as a plain QObject pointer, which done must read back as the same type before
        // casting it.
        item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(ds));
        if (ds == band->DataSet())
            select = DatasetsLB->count() - 1;
    }
    DatasetsLB->setCurrentRow(select);
    RecordsE->setValue(band->RowCount());
    FilterE->setText(band->Filter());
}

// Both accept and reject end here. The band is written before the base call, so it is up to date
// when the dialog reports its result.
void TvdxDataBandEditorForm::done(int result)
{
    if (result == QDialog::Accepted && m_band) {
        const int row = DatasetsLB->currentRow();
        // Row 0 and -1, no current row, both clear the band's data set.
        QListWidgetItem *item = row > 0 ? DatasetsLB->item(row) : nullptr;
        m_band->SetDataSet(item ? qobject_cast<TvdxDataSet *>(item->data(Qt::UserRole).value<QObject *>()) : nullptr);
        m_band->SetRowCount(RecordsE->value());
        m_band->SetFilter(FilterE->text());
    }
    TvdxBaseDialog::done(result);
}
