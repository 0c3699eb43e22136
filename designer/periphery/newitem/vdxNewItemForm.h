// The designer's "New Item" dialog: the registered report wizards on one
// page, the report templates of the template folder on another. Closed with
// OK it runs the chosen wizard or puts the chosen template in place of the
// design (optionally as a report that inherits from it). A template that
// does not load is reported and leaves the design as it was.
#pragma once
#include "core/vdBaseDialog.h"
#include <QStringList>
#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;
class TvdxCustomDesigner;

class TvdxNewItemForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxNewItemForm(TvdxCustomDesigner *designer, QWidget *owner = nullptr);
    // Does the work of an OK close that Apply has not done yet.
    ~TvdxNewItemForm() override;

    // Where the template paths come from (default: the designer window's
    // template folder). Call LoadItems again after changing it.
    std::function<void(QStringList &list)> OnGetTemplateList;
    void LoadItems();
    void UpdateResouces() override;

    // Runs the choice of an OK close once: the selected wizard, or the
    // selected template. Nothing without a selection on the active page.
    void Apply();

    QTabWidget *Pages = nullptr;
    QWidget *ItemsTab = nullptr;
    QWidget *TemplateTab = nullptr;
    QListWidget *ItemsLV = nullptr;
    QListWidget *TemplateLV = nullptr;
    QCheckBox *InheritCB = nullptr;
    QPushButton *OkB = nullptr;
    QPushButton *CancelB = nullptr;
    const QStringList &Templates() const { return FTemplates; }
    // The role of a list item's image index.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

protected:
    // The list views take their images from the wizard list of the new density.
    void UpdateFormPPI(int newPPI) override;

private:
    void updateImages();
    void applyWizard();
    void applyTemplate();
    TvdxCustomDesigner *FDesigner;
    QStringList FTemplates;
    bool FApplied = false;
};

// The designer's New command: the dialog shown modally through the UI
// provider, its choice carried out on OK.
void vdxShowNewItemDialog(TvdxCustomDesigner *designer);
