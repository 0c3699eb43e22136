// The system text editor: a system variable, an aggregate function over a
// data band or data set, or plain text; also builds one aggregate for the
// memo editor (AggregateOnly).
#pragma once
#include "core/vdBaseDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TvdxCustomDesigner;

class TvdxSysMemoEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxSysMemoEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    bool AggregateOnly = false;
    // In: the object's text (ending with a line break); out after OK.
    QString Text;

    // What showing does: lists, working text, chosen option.
    void FormShow();
    // What hiding with OK does.
    void FormHideOk();
    // The aggregate the controls describe, without brackets.
    QString AggregateText() const;

    // The system variables, in list order.
    static QStringList SysVariables();

    void DataBandChanged();
    void DataSetChanged();
    void FieldChanged();
    void ExpressionButton();
    void UpdateSample();
    void UpdateResouces() override;

    QRadioButton *SysVariableRB, *AggregateRB, *TextRB;
    QGroupBox *GroupBox1, *GroupBox2;
    QWidget *AggregatePanel;
    QComboBox *SysVariableCB, *FunctionCB, *DataBandCB, *DataSetCB, *DataFieldCB;
    QLineEdit *ExpressionE;
    QToolButton *ExpressionB;
    QCheckBox *CountInvisibleCB, *RunningTotalCB;
    QLabel *SampleL;
    QLabel *FunctionL, *DataBandL, *DataSetL, *DataFieldL, *ExpressionL;
    QLineEdit *TextE;
    QPushButton *OKB, *CancelB;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    TvdxCustomDesigner *FDesigner;
    bool FShown = false;
};

// The text without one trailing line break (CRLF or LF), the way the system
// text object stores it.
QString vdxStripTrailingLineBreak(const QString &text);
