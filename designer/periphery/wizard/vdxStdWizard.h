// The designer's four built-in report wizards and the step-by-step form of
// the two real ones: pick a data set, its fields and groups, the page
// orientation and layout and a style set, then Finish builds a banded
// report from them. The design is replaced only by Finish (or by an empty
// report wizard): opening and cancelling the form leave it as it was.
#pragma once
#include "report/vdxClass_bases.h"
#include "report/vdxDsgnIntf.h"

#include "core/vdBaseDialog.h"
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class TvdxDataSet;
class TvdxReport;
class TvdxStyles;
class TvdxStyleScheme;

// The style sheet text the wizard uses when no "wizstyle.xml" lies beside
// the program: sets "Vendari", "Standard", "Soft gray", "Corporate".
QByteArray vdxWizardBuiltInStyleSheet();
// Loads "wizstyle.xml" from folder when it is there and holds at least one
// set, else the built-in sheet (a broken file falls back too).
void vdxLoadWizardStyleSheet(TvdxStyleScheme &scheme, const QString &folder);

// The choices Finish builds from.
struct TvdxStdWizardChoice {
    TvdxDataSet *DataSet = nullptr;
    QStringList Columns; // data columns, in order
    QStringList Groups;  // outermost first
    bool Landscape = false;
    bool Columnar = false;
    bool FitWidth = true;
    bool DotMatrix = false;
    TvdxStyles *Style = nullptr; // none in dot-matrix mode
};

// Replaces the report's content with the report the choices describe (a
// data page "Data" and a report page "Page1").
void vdxBuildWizardReport(TvdxReport *report, const TvdxStdWizardChoice &choice);

class TvdxStdWizardForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    TvdxStdWizardForm(QWidget *owner, TvdxCustomDesigner *designer, TvdxReport *report, bool dotMatrix);
    ~TvdxStdWizardForm() override;

    TvdxCustomDesigner *Designer() const { return FDesigner; }
    TvdxReport *Report() const { return FReport; }
    bool DotMatrix() const { return FDotMatrix; }
    TvdxStyleScheme *StyleSheet() const { return FStyleSheet.get(); }

    // Steps in order; the style step is missing in dot-matrix mode.
    int StepCount() const;
    int CurrentStep() const;
    void SetStep(int index);
    void Next();
    void Back();

    // The data set list (user names); selecting one loads its fields.
    void SelectDataSet(int index);
    // By user name, ignoring case; false when there is none.
    bool SelectDataSet(const QString &userName);
    TvdxDataSet *ChosenDataSet() const;

    void AddField();
    void AddAllFields();
    void RemoveField();
    void RemoveAllFields();
    void FieldUp();
    void FieldDown();
    void AddGroup();
    void RemoveGroup();
    void GroupUp();
    void GroupDown();
    // Selects fields (for headless runs): those of names that the data set has,
    // in that order; false when one is unknown.
    bool ChooseFields(const QStringList &names);
    // Moves those of the available group fields into the groups; false when
    // one is not available.
    bool ChooseGroups(const QStringList &names);
    bool SelectStyle(const QString &name);

    TvdxStdWizardChoice Choice() const;
    // Builds the report, reloads the designer and closes with OK.
    void Finish();
    void UpdateResouces() override;

    QComboBox *DatasetsCB = nullptr;
    QPushButton *NewTableB = nullptr;
    QPushButton *NewQueryB = nullptr;
    QListWidget *FieldsLB = nullptr;
    QListWidget *SelectedFieldsLB = nullptr;
    QPushButton *AddFieldB = nullptr;
    QPushButton *AddAllFieldsB = nullptr;
    QPushButton *RemoveFieldB = nullptr;
    QPushButton *RemoveAllFieldsB = nullptr;
    QPushButton *FieldUpB = nullptr;
    QPushButton *FieldDownB = nullptr;
    QListWidget *AvailableFieldsLB = nullptr;
    QListWidget *GroupsLB = nullptr;
    QPushButton *AddGroupB = nullptr;
    QPushButton *RemoveGroupB = nullptr;
    QPushButton *GroupUpB = nullptr;
    QPushButton *GroupDownB = nullptr;
    QRadioButton *PortraitRB = nullptr;
    QRadioButton *LandscapeRB = nullptr;
    QRadioButton *TabularRB = nullptr;
    QRadioButton *ColumnarRB = nullptr;
    QCheckBox *FitWidthCB = nullptr;
    QLabel *OrientationPB = nullptr; // portrait or landscape picture
    QLabel *LayoutPB = nullptr;      // the layout preview
    QListWidget *StyleLB = nullptr;
    QLabel *StylePB = nullptr; // the style preview
    QPushButton *BackB = nullptr;
    QPushButton *NextB = nullptr;
    QPushButton *FinishB = nullptr;
    QStackedWidget *Pages = nullptr;
    QLabel *StepLabel = nullptr;

protected:
    // The pictures are drawn again for the new density.
    void UpdateFormPPI(int newPPI) override;

private:
    void buildUi();
    void updatePictures();
    void fillDataSets();
    void loadFields();
    void resetGroups();
    void updateNavigation();
    void runDatabaseWizard(const char *className);
    QList<TvdxDataSet *> FDataSets;
    QStringList FStepTexts;
    TvdxCustomDesigner *FDesigner;
    TvdxReport *FReport;
    bool FDotMatrix;
    std::unique_ptr<TvdxStyleScheme> FStyleSheet;
};

// ---------------------------------------------------------------------------
class TvdxStdWizard : public TvdxCustomWizard {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxStdWizard(TvdComponent *owner = nullptr, TvdxCustomDesigner *designer = nullptr);
    QString GetDescription() override;
    bool Execute() override;
};

class TvdxStdEmptyWizard : public TvdxCustomWizard {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxStdEmptyWizard(TvdComponent *owner = nullptr, TvdxCustomDesigner *designer = nullptr);
    QString GetDescription() override;
    bool Execute() override;
};

class TvdxDotMatrixWizard : public TvdxCustomWizard {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxDotMatrixWizard(TvdComponent *owner = nullptr, TvdxCustomDesigner *designer = nullptr);
    QString GetDescription() override;
    bool Execute() override;
};

class TvdxDMPEmptyWizard : public TvdxCustomWizard {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxDMPEmptyWizard(TvdComponent *owner = nullptr, TvdxCustomDesigner *designer = nullptr);
    QString GetDescription() override;
    bool Execute() override;
};

// Makes a wizard of a registered class (owner and designer passed on).
TvdxCustomWizard *vdxCreateWizard(TvdxWizardClass cls, TvdComponent *owner, TvdxCustomDesigner *designer);
// Registers the four wizards once, in their order (images 1, 0, 1, 0).
void vdxRegisterStdWizards();
void vdxUnregisterStdWizards();
