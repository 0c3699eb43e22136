// The "Select Report Datasets" dialog: which data sets the report uses, in a
// check list with sorting, a selection filter and a text filter; in the
// standalone designer it picks the report's one database connection instead.
#pragma once
#include "core/vdBaseDialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolButton;
class TvdxDataSet;
class TvdxReport;

enum TvdxDataSetItemState { disUnchecked, disChecked, disMissing };
enum TvdxDataSetsSortType { dssUnsorted, dssAscending, dssDescending };
enum TvdxDataSetsSortSelectedType { dsssAll, dsssSelected, dsssUnselected };

// One data set (or connection) the dialog offers.
struct TvdxDataSetListItem {
    TvdxDataSet *DataSet = nullptr;
    QString DataSetName;
    TvdxDataSetItemState State = disUnchecked;
};

class TvdxReportDataForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    // standalone: list the saved connections (the settings component's
    // Standalone when there is one).
    explicit TvdxReportDataForm(TvdxReport *report, QWidget *parent = nullptr);
    TvdxReportDataForm(TvdxReport *report, bool standalone, QWidget *parent = nullptr);

    TvdxReport *Report() const { return m_report; }
    bool Standalone() const { return m_standalone; }
    const QList<TvdxDataSetListItem> &Items() const { return m_items; }
    TvdxDataSetsSortType SortType() const { return m_sort; }
    void SetSortType(TvdxDataSetsSortType value);
    TvdxDataSetsSortSelectedType SelectedType() const { return m_selected; }
    void SetSelectedType(TvdxDataSetsSortSelectedType value);
    void UpdateResouces() override;
    // Fills the entries from the report and lists them (done when made).
    void FormShow();

    QLineEdit *FilterE;
    QToolButton *SortB, *ShowB;
    QMenu *SortMenu, *ShowMenu;
    QListWidget *DatasetsLB;
    QCheckBox *SelAllCB;
    QPushButton *OKB, *CancelB;

    void done(int result) override;

private:
    void init();
    void listEntries();
    void updateStates();
    void rowChanged(QListWidgetItem *row);
    QString displayName(const TvdxDataSetListItem &item) const;

    TvdxReport *m_report;
    bool m_standalone;
    QList<TvdxDataSetListItem> m_items;
    TvdxDataSetsSortType m_sort = dssUnsorted;
    TvdxDataSetsSortSelectedType m_selected = dsssAll;
    bool m_updating = false;
};
