// The "Page Options" dialog: paper, orientation, margins, trays, columns and
// page flags of the designer's current report page, in the designer's unit.
// Every number is checked before anything is written; OK applies the result
// to the page and to the pages of its subreports.
#pragma once
#include "core/vdBaseDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TvdxCustomPrinter;
class TvdxDesignerForm;
class TvdxPrinters;
class TvdxReportPage;

class TvdxPageEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    // printers: the list whose current printer gives papers and trays (the
    // global one when none is given).
    explicit TvdxPageEditorForm(TvdxDesignerForm *designer, TvdxPrinters *printers = nullptr);

    TvdxReportPage *Page() const { return m_page; }
    void UpdateResouces() override;
    // Fills the controls from the page (done when the dialog is made).
    void FormShow();

    QTabWidget *Tabs;
    QComboBox *SizeCB, *Tray1CB, *Tray2CB, *DuplexCB;
    QLineEdit *WidthE, *HeightE, *MarginLeftE, *MarginRightE, *MarginTopE, *MarginBottomE, *ColumnsNumberE,
        *ColumnWidthE;
    QRadioButton *PortraitRB, *LandscapeRB;
    QLabel *PortraitImg, *LandscapeImg;
    QSpinBox *UpDown1;
    QPlainTextEdit *ColumnPositionsM;
    QCheckBox *PrintOnPrevCB, *MirrorMarginsCB, *EndlessWidthCB, *EndlessHeightCB, *LargeHeightCB;
    QList<QLabel *> Labels, UnitLabels;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void orientationClicked();
    void sizeChanged();
    void columnsChanged();
    double toUnits(double mm, bool x) const;
    double toMM(double units, bool x) const;
    QString unitsText(double mm, bool x) const;
    bool commit();

    TvdxDesignerForm *m_designer;
    TvdxPrinters *m_printers;
    TvdxReportPage *m_page = nullptr;
    bool m_updating = false;
    bool m_landscapeShown = false;
};
