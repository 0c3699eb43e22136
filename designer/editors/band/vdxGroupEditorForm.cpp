/*
 * Turns the break condition of a group header into either a data set and field pair or a free
 * expression, and back into one string. SetGroupHeader splits the stored condition to decide which
 * radio button and controls to use, and done joins the parts again on OK. Changing the data set
 * reloads the field list, and the radio buttons decide which half of the controls is enabled and
 * which half done reads.
 */
#include "designer/editors/band/vdxGroupEditorForm.h"

#include "core/vdxRes.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Customers."Name" has its dot at 9, so the rest from 11 is Name" and the parts are Customers and
// Name. The alias part is not checked here: 1 + Customers."Name" also splits, with 1 + Customers
// as alias, and it is the caller's data set lookup that has to turn it down. On false both output
// strings are left alone.
bool vdxSplitGroupCondition(const QString &condition, QString &alias, QString &field)
{
    const int dot = condition.indexOf(QLatin1String(".\""));
    // Covers both no match (-1) and an empty alias (0).
    if (dot <= 0)
        return false;
    const QString rest = condition.mid(dot + 2);
    // Only alias."field" as a whole: a quote that closes the field anywhere
    // but at the end means an expression (Customers."Name" + 1).
    if (rest.size() < 2 || !rest.endsWith(QLatin1Char('"')) || rest.left(rest.size() - 1).contains(QLatin1Char('"')))
        return false;
    alias = condition.left(dot);
    field = rest.left(rest.size() - 1);
    return true;
}

TvdxGroupEditorForm::TvdxGroupEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), m_designer(designer)
{
    setObjectName(QStringLiteral("vdxGroupEditorForm"));
    BreakOnL = new QLabel(this);
    OptionsL = new QLabel(this);
    DataFieldRB = new QRadioButton(this);
    DataFieldRB->setObjectName(QStringLiteral("DataFieldRB"));
    ExpressionRB = new QRadioButton(this);
    ExpressionRB->setObjectName(QStringLiteral("ExpressionRB"));
    DataSetCB = new QComboBox(this);
    DataSetCB->setObjectName(QStringLiteral("DataSetCB"));
    DataFieldCB = new QComboBox(this);
    DataFieldCB->setObjectName(QStringLiteral("DataFieldCB"));
    // Editable, so a field name missing from the loaded list can still be shown and typed.
    DataFieldCB->setEditable(true);
    ExpressionE = new QLineEdit(this);
    ExpressionE->setObjectName(QStringLiteral("ExpressionE"));
    ExpressionB = new QToolButton(this);
    ExpressionB->setObjectName(QStringLiteral("ExpressionB"));
    ExpressionB->setText(QStringLiteral("\u2026"));
    KeepGroupTogetherCB = new QCheckBox(this);
    StartNewPageCB = new QCheckBox(this);
    OutlineCB = new QCheckBox(this);
    DrillCB = new QCheckBox(this);
    ResetCB = new QCheckBox(this);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);
    DataFieldRB->setChecked(true);

    auto *grid = new QGridLayout;
    grid->addWidget(BreakOnL, 0, 0, 1, 3);
    grid->addWidget(DataFieldRB, 1, 0, 1, 3);
    grid->addWidget(DataSetCB, 2, 1);
    grid->addWidget(DataFieldCB, 2, 2);
    grid->addWidget(ExpressionRB, 3, 0, 1, 3);
    auto *expr = new QHBoxLayout;
    expr->addWidget(ExpressionE, 1);
    expr->addWidget(ExpressionB);
    grid->addLayout(expr, 4, 1, 1, 2);
    grid->addWidget(OptionsL, 5, 0, 1, 3);
    int row = 6;
    for (QCheckBox *b : {KeepGroupTogetherCB, StartNewPageCB, OutlineCB, DrillCB, ResetCB})
        grid->addWidget(b, row++, 1, 1, 2);
    grid->setColumnMinimumWidth(0, 16);
    // Room for data set and field names side by side.
    for (QComboBox *cb : {DataSetCB, DataFieldCB})
        cb->setMinimumWidth(130);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(buttons);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(DataSetCB, &QComboBox::currentTextChanged, this, [this] { loadFields(); });
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either one toggles this one.
    connect(DataFieldRB, &QRadioButton::toggled, this, [this] { enableControls(); });
    connect(ExpressionB, &QToolButton::clicked, this, [this] {
        if (!m_designer)
            return;
        const QString s = m_designer->InsertExpression(ExpressionE->text());
        if (!s.isEmpty())
            ExpressionE->setText(s);
    });
    // Needs all the labelled controls to exist, so it comes after they are built. The call to
    // enableControls follows because the button was checked before its signal was connected.
    UpdateResouces();
    enableControls();
}

void TvdxGroupEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(3200));
    BreakOnL->setText(GetResStr(3201));
    OptionsL->setText(GetResStr(3202));
    DataFieldRB->setText(GetResStr(3203));
    ExpressionRB->setText(GetResStr(3204));
    KeepGroupTogetherCB->setText(GetResStr(3205));
    StartNewPageCB->setText(GetResStr(3206));
    OutlineCB->setText(GetResStr(3207));
    DrillCB->setText(GetResStrByName(QStringLiteral("bvDrillDown")));
    ResetCB->setText(GetResStrByName(QStringLiteral("bvResetPageNo")));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// Clears first, so a name the report does not know, or no report at all, leaves an empty field
// list instead of the fields of the previous data set.
void TvdxGroupEditorForm::loadFields()
{
    DataFieldCB->clear();
    TvdxDataSet *ds = m_report ? m_report->GetDataset(DataSetCB->currentText()) : nullptr;
    if (!ds)
        return;
    QStringList fields;
    ds->GetFieldList(fields);
    DataFieldCB->addItems(fields);
}

void TvdxGroupEditorForm::enableControls()
{
    const bool field = DataFieldRB->isChecked();
    DataSetCB->setEnabled(field);
    DataFieldCB->setEnabled(field);
    ExpressionE->setEnabled(!field);
    ExpressionB->setEnabled(!field);
}

// Reads the band in three ways: an empty condition offers the first data set, a known alias with a
// field selects that pair, and anything else is shown as an expression.
void TvdxGroupEditorForm::SetGroupHeader(TvdxGroupHeader *band)
{
    m_band = band;
    m_report = band ? band->Report() : nullptr;
    // Keeps each clear and addItem from running loadFields; the branches below that need the
    // fields load them once themselves.
    DataSetCB->blockSignals(true);
    DataSetCB->clear();
    if (m_report) {
        QList<QPair<QString, TvdxDataSet *>> list;
        m_report->GetDataSetList(list);
        for (const auto &entry : list)
            DataSetCB->addItem(entry.first);
    }
    DataSetCB->blockSignals(false);
    if (!band)
        return;
    const QString cond = band->Condition();
    QString alias, field;
    TvdxDataSet *ds = nullptr;
    const bool split = vdxSplitGroupCondition(cond, alias, field);
    if (split && m_report)
        ds = m_report->GetDataset(alias);
    if (cond.isEmpty()) {
        // Index -1 means no selection when the report has no data sets.
        DataSetCB->setCurrentIndex(DataSetCB->count() > 0 ? 0 : -1);
        loadFields();
        DataFieldRB->setChecked(true);
        DataFieldCB->setFocus();
    } else if (ds && !field.isEmpty()) {
        DataSetCB->setCurrentText(m_report->GetAlias(ds));
        // Called explicitly because the wanted data set may already be current after filling, in
        // which case no change signal arrives. The field is set afterwards, since loading rebuilds
        // the list.
        loadFields();
        DataFieldCB->setCurrentText(field);
        DataFieldRB->setChecked(true);
        DataFieldCB->setFocus();
    } else {
        // Also taken when the condition has the alias."field" shape but the alias is unknown to
        // the report, so its text is kept as it stands.
        ExpressionE->setText(cond);
        ExpressionRB->setChecked(true);
        ExpressionE->setFocus();
    }
    KeepGroupTogetherCB->setChecked(band->KeepTogether());
    StartNewPageCB->setChecked(band->StartNewPage());
    // Any outline text that is not blank counts as checked; the text itself is not shown.
    OutlineCB->setChecked(!band->OutlineText().trimmed().isEmpty());
    DrillCB->setChecked(band->DrillDown());
    ResetCB->setChecked(band->ResetPageNumbers());
    // Needed when the radio button already had the right state, as toggled is then not emitted.
    enableControls();
}

void TvdxGroupEditorForm::done(int result)
{
    if (result == QDialog::Accepted && m_band) {
        // Builds the same shape that vdxSplitGroupCondition takes apart: Customers and Name give
        // Customers."Name".
        const QString cond = DataFieldRB->isChecked()
                                 ? DataSetCB->currentText() + QLatin1String(".\"") + DataFieldCB->currentText() +
                                       QLatin1Char('"')
                                 : ExpressionE->text();
        m_band->SetCondition(cond);
        m_band->SetKeepTogether(KeepGroupTogetherCB->isChecked());
        m_band->SetStartNewPage(StartNewPageCB->isChecked());
        // The outline entry uses the break condition itself, and an unchecked box clears it.
        m_band->SetOutlineText(OutlineCB->isChecked() ? cond : QString());
        m_band->SetDrillDown(DrillCB->isChecked());
        m_band->SetResetPageNumbers(ResetCB->isChecked());
    }
    TvdxBaseDialog::done(result);
}
