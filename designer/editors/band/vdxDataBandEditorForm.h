// The "Select DataSet" dialog: the data set, fixed record count and filter of
// a data band, written to the band only on OK.
#pragma once
#include "core/vdBaseDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class TvdxCustomDesigner;
class TvdxDataBand;

class TvdxDataBandEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxDataBandEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    TvdxDataBand *DataBand() const { return m_band; }
    // Sets the band and fills the controls from it.
    void SetDataBand(TvdxDataBand *band);
    void UpdateResouces() override;

    QGroupBox *DatasetGB, *FilterGB;
    QListWidget *DatasetsLB;
    QLabel *RecordsL;
    QSpinBox *RecordsE;
    QLineEdit *FilterE;
    QToolButton *FilterB;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

private:
    TvdxCustomDesigner *m_designer;
    TvdxDataBand *m_band = nullptr;
};
