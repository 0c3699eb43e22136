// The "Edit Variables" dialog: the report's variables, named expressions in
// categories, edited on a working copy shown as a tree, with the expression
// of the selected variable below it and the data tree beside it. OK writes
// the copy to the report; Cancel leaves the report as it was.
#pragma once
#include "core/vdBaseDialog.h"
#include <memory>

class QPlainTextEdit;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QLabel;
class TCustomIniFile;
class TvdxCustomDesigner;
class TvdxDataTreeForm;
class TvdxReport;
class TvdxVariables;

class TvdxVarEditorForm : public TvdxBaseLoadSavePrefDialog {
    Q_OBJECT
public:
    // The report edited is the designer's.
    explicit TvdxVarEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);
    ~TvdxVarEditorForm() override;

    TvdxVariables *Variables() const { return FVariables.get(); }
    TvdxDataTreeForm *DataTree() const { return FDataTree; }
    void UpdateResouces() override;
    // "Split1Pos" (the expression's height) and "Split2Pos" (the data tree's
    // width) after the placement.
    void LoadFormPreferences(TCustomIniFile *store) override;
    void SaveFormPreferences(TCustomIniFile *store) override;

    // The commands of the toolbar, as the buttons run them.
    void NewCategory();
    void NewVariable();
    void EditCaption();
    void DeleteNode();
    void EditList();
    void LoadFile();
    void SaveFile();

    // Node kinds, kept in each node's data.
    enum NodeKind { nkRoot, nkCategory, nkVariable };
    static NodeKind KindOf(const QTreeWidgetItem *node);
    QTreeWidgetItem *Root() const { return FRoot; }

    QToolButton *NewCategoryB, *NewVarB, *EditB, *DeleteB, *EditListB, *LoadB, *SaveB, *CancelB, *OkB;
    QTreeWidget *VarTree;
    QWidget *Panel;
    QLabel *ExprPanel;
    QPlainTextEdit *ExprMemo;
    QSplitter *Splitter1, *Splitter2;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The tree's pictures follow the image lists to the new density.
    void UpdateFormPPI(int newPPI) override;
    // The data tree opens at the tab and top node it was left at.
    void showEvent(QShowEvent *event) override;

private:
    void rebuildTree(const QString &selectName = QString());
    void updateRootText();
    void selectionChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void storeExpression(QTreeWidgetItem *node);
    void renamed(QTreeWidgetItem *node);
    void updateButtons();
    QString itemName(const QTreeWidgetItem *node) const;
    QString uniqueName(const QString &base) const;
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &name, NodeKind kind);
    // The root and categories show a folder, variables their own picture.
    static QIcon nodeImage(NodeKind kind);
    void updateNodeImages();
    void fitRootCaption();

    TvdxCustomDesigner *FDesigner;
    TvdxReport *FReport = nullptr;
    std::unique_ptr<TvdxVariables> FVariables;
    TvdxDataTreeForm *FDataTree = nullptr;
    QTreeWidgetItem *FRoot = nullptr;
    bool FIsInheritedReport = false;
    bool FUpdating = false;
    bool FExprChanged = false;
};
