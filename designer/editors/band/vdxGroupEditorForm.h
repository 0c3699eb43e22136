// The "Group" dialog: the break condition of a group header, a data field or
// an expression, and its options, written to the band only on OK.
#pragma once
#include "core/vdBaseDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TvdxCustomDesigner;
class TvdxGroupHeader;
class TvdxReport;

// A condition that is exactly alias."field" split into its parts; false for
// anything else (an expression).
bool vdxSplitGroupCondition(const QString &condition, QString &alias, QString &field);

class TvdxGroupEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxGroupEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    TvdxGroupHeader *GroupHeader() const { return m_band; }
    void SetGroupHeader(TvdxGroupHeader *band);
    void UpdateResouces() override;

    QLabel *BreakOnL, *OptionsL;
    QRadioButton *DataFieldRB, *ExpressionRB;
    QComboBox *DataSetCB, *DataFieldCB;
    QLineEdit *ExpressionE;
    QToolButton *ExpressionB;
    QCheckBox *KeepGroupTogetherCB, *StartNewPageCB, *OutlineCB, *DrillCB, *ResetCB;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

private:
    void loadFields();
    void enableControls();

    TvdxCustomDesigner *m_designer;
    TvdxGroupHeader *m_band = nullptr;
    TvdxReport *m_report = nullptr;
};
