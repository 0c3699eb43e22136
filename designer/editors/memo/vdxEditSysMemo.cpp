/*
 * Builds the text of a system memo from one of three choices: a system variable, an aggregate or
 * free text. FormShow fills the lists and picks the choice that matches Text, and FormHideOk turns
 * the checked choice back into Text when the dialog is accepted. Within the aggregate part a band
 * selects its data set, a data set its fields, and each step ends in UpdateSample, which previews
 * what AggregateText composes. With AggregateOnly set before FormShow, the aggregate part is all
 * that is left to see.
 */
#include "designer/editors/memo/vdxEditSysMemo.h"

#include "designer/editors/style/vdxStyleText.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

QString vdxStripTrailingLineBreak(const QString &text)
{
    // The two-character break is tested first, as the second test would leave the "\r" behind. One
    // break goes at most: "[DATE]\r\n" becomes "[DATE]", and "a\n\n" becomes "a\n".
    if (text.endsWith(QLatin1String("\r\n")))
        return text.left(text.size() - 2);
    if (text.endsWith(QLatin1Char('\n')))
        return text.left(text.size() - 1);
    return text;
}

QStringList TvdxSysMemoEditorForm::SysVariables()
{
    static const char *const fallback[] = {"[DATE]", "[TIME]", "[PAGE#]", "[TOTALPAGES#]", "[PAGE#] of [TOTALPAGES#]",
                                           "[LINE#]", "[PAGE]", "[TOTALPAGES]", "[PAGE] of [TOTALPAGES]", "[LINE]",
                                           "[COPYNAME#]", "[TABLEROW]", "[TABLECOLUMN]"};
    QStringList list;
    // The resource keys count from 1 and the array from 0, so vt1 falls back to [DATE] and vt13 to
    // [TABLECOLUMN]. The limit must match the array's length.
    for (int i = 0; i < 13; ++i)
        list << vdxStyleResText(QStringLiteral("vt%1").arg(i + 1).toLatin1().constData(), fallback[i]);
    return list;
}

TvdxSysMemoEditorForm::TvdxSysMemoEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), FDesigner(designer)
{
    auto *root = new QVBoxLayout(this);
    // The three radio buttons share the dialog as parent, which makes them exclude each other
    // although panels lie between them.
    SysVariableRB = new QRadioButton(this);
    SysVariableRB->setChecked(true);
    root->addWidget(SysVariableRB);
    GroupBox1 = new QGroupBox(this);
    auto *g1 = new QVBoxLayout(GroupBox1);
    SysVariableCB = new QComboBox(GroupBox1);
    g1->addWidget(SysVariableCB);
    root->addWidget(GroupBox1);

    AggregateRB = new QRadioButton(this);
    root->addWidget(AggregateRB);
    AggregatePanel = new QWidget(this);
    auto *form = new QFormLayout(AggregatePanel);
    FunctionCB = new QComboBox(AggregatePanel);
    // These names go into the expression as they stand, so they are not taken from the text
    // resources.
    FunctionCB->addItems({"SUM", "MIN", "MAX", "AVG", "COUNT"});
    FunctionL = new QLabel(AggregatePanel);
    form->addRow(FunctionL, FunctionCB);
    DataBandCB = new QComboBox(AggregatePanel);
    DataBandL = new QLabel(AggregatePanel);
    form->addRow(DataBandL, DataBandCB);
    DataSetCB = new QComboBox(AggregatePanel);
    DataSetL = new QLabel(AggregatePanel);
    form->addRow(DataSetL, DataSetCB);
    DataFieldCB = new QComboBox(AggregatePanel);
    DataFieldL = new QLabel(AggregatePanel);
    form->addRow(DataFieldL, DataFieldCB);
    auto *exprRow = new QHBoxLayout;
    ExpressionE = new QLineEdit(AggregatePanel);
    ExpressionB = new QToolButton(AggregatePanel);
    ExpressionB->setText(QStringLiteral("..."));
    exprRow->addWidget(ExpressionE, 1);
    exprRow->addWidget(ExpressionB);
    ExpressionL = new QLabel(AggregatePanel);
    form->addRow(ExpressionL, exprRow);
    CountInvisibleCB = new QCheckBox(AggregatePanel);
    form->addRow(CountInvisibleCB);
    RunningTotalCB = new QCheckBox(AggregatePanel);
    form->addRow(RunningTotalCB);
    SampleL = new QLabel(AggregatePanel);
    // A label paints no background by default, so without this the colour set below would not
    // show.
    SampleL->setAutoFillBackground(true);
    QPalette pal = SampleL->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    SampleL->setPalette(pal);
    SampleL->setMinimumHeight(20);
    form->addRow(SampleL);
    root->addWidget(AggregatePanel);

    TextRB = new QRadioButton(this);
    root->addWidget(TextRB);
    GroupBox2 = new QGroupBox(this);
    auto *g2 = new QVBoxLayout(GroupBox2);
    TextE = new QLineEdit(GroupBox2);
    g2->addWidget(TextE);
    root->addWidget(GroupBox2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKB = new QPushButton(this);
    OKB->setDefault(true);
    CancelB = new QPushButton(this);
    buttons->addWidget(OKB);
    buttons->addWidget(CancelB);
    root->addLayout(buttons);

    connect(OKB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires on the user's choice and not on setCurrentIndex. FormShow can thus reset the
    // boxes quietly, while code that changes a box must call the matching handler itself.
    connect(DataBandCB, qOverload<int>(&QComboBox::activated), this, [this] { DataBandChanged(); });
    connect(DataSetCB, qOverload<int>(&QComboBox::activated), this, [this] { DataSetChanged(); });
    connect(DataFieldCB, qOverload<int>(&QComboBox::activated), this, [this] { FieldChanged(); });
    connect(FunctionCB, qOverload<int>(&QComboBox::activated), this, [this] { UpdateSample(); });
    connect(CountInvisibleCB, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(RunningTotalCB, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(AggregateRB, &QRadioButton::toggled, this, [this] { UpdateSample(); });
    // textEdited likewise stays silent for setText and clear, so the methods that use those call
    // UpdateSample themselves.
    connect(ExpressionE, &QLineEdit::textEdited, this, [this] { UpdateSample(); });
    connect(ExpressionB, &QToolButton::clicked, this, [this] { ExpressionButton(); });
    UpdateResouces();
}

void TvdxSysMemoEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    // The constructor runs this before a caller can set AggregateOnly, which is why FormShow calls
    // it again in that mode.
    setWindowTitle(AggregateOnly ? vdxStyleResText("agAggregate", "Insert Aggregate")
                                 : vdxStyleResText("3300", "System Memo"));
    SysVariableRB->setText(vdxStyleResText("3307", "System variable"));
    AggregateRB->setText(vdxStyleResText("3306", "Aggregate value"));
    TextRB->setText(vdxStyleResText("3309", "Text"));
    FunctionL->setText(vdxStyleResText("3304", "Function"));
    DataBandL->setText(vdxStyleResText("3301", "Data band"));
    DataSetL->setText(vdxStyleResText("3302", "DataSet"));
    DataFieldL->setText(vdxStyleResText("3303", "DataField"));
    ExpressionL->setText(vdxStyleResText("3305", "Expression"));
    CountInvisibleCB->setText(vdxStyleResText("3308", "Count invisible bands"));
    RunningTotalCB->setText(vdxStyleResText("3310", "Running total"));
    OKB->setText(vdxStyleResText("1", "OK"));
    CancelB->setText(vdxStyleResText("2", "Cancel"));
    // The variables are texts too: the same entry stays chosen.
    const int chosen = SysVariableCB->currentIndex();
    SysVariableCB->clear();
    SysVariableCB->addItems(SysVariables());
    // On the first call nothing is chosen yet, so the index is -1 and the first variable is taken.
    SysVariableCB->setCurrentIndex(std::max(chosen, 0));
}

void TvdxSysMemoEditorForm::showEvent(QShowEvent *event)
{
    if (!FShown)
        FormShow();
    QDialog::showEvent(event);
}

void TvdxSysMemoEditorForm::done(int result)
{
    // Text is stored before the dialog ends, so it is ready when the modal call returns.
    if (result == QDialog::Accepted)
        FormHideOk();
    QDialog::done(result);
}

void TvdxSysMemoEditorForm::FormShow()
{
    FShown = true;
    DataBandCB->clear();
    DataSetCB->clear();
    TvdxReport *report = FDesigner ? FDesigner->Report() : nullptr;
    if (FDesigner && FDesigner->Page())
        for (TvdxComponent *c : FDesigner->Page()->AllObjects())
            if (qobject_cast<TvdxDataBand *>(c))
                DataBandCB->addItem(c->Name());
    if (report) {
        QList<QPair<QString, TvdxDataSet *>> sets;
        report->GetDataSetList(sets);
        for (const auto &s : sets)
            DataSetCB->addItem(s.first);
    }
    // Adding the first item to an empty box makes it current. Setting -1 undoes that, so the user
    // starts with no band and no data set, and AggregateText leaves the band out.
    DataBandCB->setCurrentIndex(-1);
    DataSetCB->setCurrentIndex(-1);
    // A trailing line break would keep a stored variable from matching its list entry.
    const QString text = vdxStripTrailingLineBreak(Text);
    if (AggregateOnly) {
        UpdateResouces();
        // The button is checked and then hidden, and it still counts: UpdateSample and FormHideOk
        // both ask it.
        AggregateRB->setChecked(true);
        for (QWidget *w : std::initializer_list<QWidget *>{SysVariableRB, AggregateRB, TextRB, GroupBox1, GroupBox2})
            w->hide();
        // The aggregate part alone: the dialog shrinks to it.
        layout()->activate();
        resize(width(), minimumSizeHint().height());
    } else if (!text.isEmpty() && !SysVariables().contains(text)) {
        // Whatever is not exactly a listed variable is edited as free text, including an aggregate
        // such as [SUM(...)], which is not split back into its boxes.
        TextRB->setChecked(true);
        TextE->setText(text);
        TextE->setFocus();
    } else {
        SysVariableRB->setChecked(true);
        // With the fallback texts "[PAGE#]" selects index 2. An empty Text leaves the box as it
        // was.
        if (!text.isEmpty())
            SysVariableCB->setCurrentIndex(SysVariables().indexOf(text));
    }
    UpdateSample();
}

void TvdxSysMemoEditorForm::FormHideOk()
{
    // The square brackets are added here and not in AggregateText, so the sample shows the bare
    // call while Text holds, for example, [COUNT(Band1)].
    if (SysVariableRB->isChecked() && !AggregateOnly)
        Text = SysVariableCB->currentText();
    else if (AggregateRB->isChecked())
        Text = QLatin1Char('[') + AggregateText() + QLatin1Char(']');
    else
        Text = TextE->text();
}

void TvdxSysMemoEditorForm::DataBandChanged()
{
    TvdxReport *report = FDesigner ? FDesigner->Report() : nullptr;
    auto *band = report ? qobject_cast<TvdxDataBand *>(report->FindObject(DataBandCB->currentText())) : nullptr;
    // The data set follows the band unless the band has none or has a TvdxUserDataSet; then the
    // boxes keep their values and only the sample is renewed. If the name is not in the list,
    // findText gives -1 and DataSetChanged empties the fields.
    if (band && band->DataSet() && !qobject_cast<TvdxUserDataSet *>(band->DataSet())) {
        DataSetCB->setCurrentIndex(DataSetCB->findText(band->DataSet()->UserName()));
        DataSetChanged();
        return;
    }
    UpdateSample();
}

void TvdxSysMemoEditorForm::DataSetChanged()
{
    // The old fields belong to the previous data set, so they go first, even when no match is
    // found below.
    DataFieldCB->clear();
    TvdxReport *report = FDesigner ? FDesigner->Report() : nullptr;
    if (report) {
        QList<QPair<QString, TvdxDataSet *>> sets;
        report->GetDataSetList(sets);
        for (const auto &s : sets)
            if (s.first == DataSetCB->currentText() && s.second) {
                QStringList fields;
                s.second->GetFieldList(fields);
                DataFieldCB->addItems(fields);
            }
    }
    // Adding the fields made the first one current, so the choice is cleared again. The expression
    // is emptied as well, since it would win over a field of the new data set.
    DataFieldCB->setCurrentIndex(-1);
    ExpressionE->clear();
    UpdateSample();
}

void TvdxSysMemoEditorForm::FieldChanged()
{
    // AggregateText prefers a typed expression, so the chosen field takes effect only once that is
    // empty.
    ExpressionE->clear();
    UpdateSample();
}

void TvdxSysMemoEditorForm::ExpressionButton()
{
    if (!FDesigner)
        return;
    // The editor opens with the present expression. An empty answer changes nothing, so an
    // expression cannot be cleared this way, only in the line itself.
    const QString s = FDesigner->InsertExpression(ExpressionE->text());
    if (!s.isEmpty()) {
        ExpressionE->setText(s);
        UpdateSample();
    }
}

QString TvdxSysMemoEditorForm::AggregateText() const
{
    const QString function = FunctionCB->currentText();
    const QString band = DataBandCB->currentText();
    // The options add up as bits: 1 for invisible bands, 2 for a running total, 3 for both, and 0
    // is left out of the call.
    const int options = (CountInvisibleCB->isChecked() ? 1 : 0) + (RunningTotalCB->isChecked() ? 2 : 0);
    QString arg;
    QString opts;
    // COUNT takes the band in place of a value and ignores field and expression. Band1 with both
    // options checked gives COUNT(Band1,3).
    if (function == QLatin1String("COUNT")) {
        arg = band;
        if (options)
            opts = QLatin1Char(',') + QString::number(options);
    } else {
        // Field Total of Orders with Band1 and a running total gives
        // SUM(<Orders."Total">,Band1,2). A typed expression replaces the part in angle brackets.
        arg = !ExpressionE->text().isEmpty()
                  ? ExpressionE->text()
                  : QStringLiteral("<%1.\"%2\">").arg(DataSetCB->currentText(), DataFieldCB->currentText());
        // Options follow the band by position. Without a band they are dropped, as the number
        // would otherwise land in the band's place.
        if (!band.isEmpty()) {
            arg += QLatin1Char(',') + band;
            if (options)
                opts = QLatin1Char(',') + QString::number(options);
        }
    }
    return function + QLatin1Char('(') + arg + opts + QLatin1Char(')');
}

void TvdxSysMemoEditorForm::UpdateSample()
{
    // The sample is empty while another choice is checked.
    SampleL->setText(AggregateRB->isChecked() ? AggregateText() : QString());
}
