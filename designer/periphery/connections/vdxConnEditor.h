// The designer's "Connections" dialog: the named connection strings of the
// machine ("System") and of the user ("User"), edited as rows and saved to
// their stores when the dialog closes with Close.
#pragma once
#include "designer/periphery/connections/vdxConnStore.h"

#include "core/vdBaseDialog.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TvdxReport;

// "Edit connection": one name, string and kind.
class TvdxConnectionItemEdit : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxConnectionItemEdit(QWidget *owner = nullptr);
    TvdxReport *Report = nullptr;
    QLineEdit *NameE = nullptr;
    QLineEdit *ConnE = nullptr;
    QPushButton *ConnB = nullptr;
    QRadioButton *SystemRB = nullptr;
    QRadioButton *UserRB = nullptr;
    QPushButton *OkB = nullptr;
    QPushButton *CancelB = nullptr;
    // The "..." button: the report's connection editor, when it has one.
    void EditConnection();
};

class TvdxConnEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxConnEditorForm(QWidget *owner = nullptr);
    void UpdateResouces() override;

    TvdxReport *Report = nullptr;
    QTreeWidget *ConnLV = nullptr;
    QPushButton *NewB = nullptr;
    QPushButton *EditB = nullptr;
    QPushButton *DeleteB = nullptr;
    QPushButton *TestB = nullptr;
    QPushButton *OKB = nullptr;

    // Reads both stores into the rows (done on construction).
    void LoadConnections();
    QList<TvdxConnectionEntry> Rows() const;
    void New();
    void Edit();
    void Delete();
    // Saves the rows (stores that changed only) and closes with OK.
    void CloseAndSave();

private:
    // Runs the item dialog; true with the entry when it closed with OK and
    // the entry fits beside the other rows (except = the edited row).
    bool runItem(TvdxConnectionEntry &entry, int except);
    void setRow(int row, const TvdxConnectionEntry &e);
    QList<TvdxConnectionEntry> FLoaded;
};

// The designer's Connections command: the dialog over the designed report,
// shown modally through the UI provider.
void vdxShowConnEditor(TvdxReport *report);
