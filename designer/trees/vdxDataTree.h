// What a report can refer to in expressions: its data sets and fields, the
// report and system variables and the script functions, each offered as the
// text an expression takes (<Customers."Name">, <Var1>, Copy(,,)).
#pragma once
#include "preview/vdxDock.h"
#include "preview/vdxTreeSortType.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TvdxDataSet;
class TvdxReport;
class TovObject;
class TovScript;
class TovXMLDocument;
class TvdxToolPanelButton;
class TvdxTreePanel;
class TvdxTreeView;

enum TvdxDataTreeFlag { dtfInsField = 1, dtfInsCaption = 2 };
// What a drag from the data, variables or functions tree carries besides the
// nodes: the insertion text of the selected item (UTF-8).
inline constexpr char vdxDataTreeMimeType[] = "application/x-vendari-data-tree";
using TvdxDataTreeFlags = int;

class TvdxDataTreeForm : public TvdxDockForm {
    Q_OBJECT
public:
    explicit TvdxDataTreeForm(QWidget *aOwner);
    ~TvdxDataTreeForm() override;

    TvdxReport *Report() const { return FReport; }
    void SetReport(TvdxReport *value);
    void UpdateItems();
    void DisableUpdate() { FUpdateLocked = true; }
    void EnableUpdate() { FUpdateLocked = false; }
    void ShowTab(int index);
    int GetActivePage() const;
    bool IsDataField() const { return GetActivePage() == 0; }
    bool IsDataTree(QObject *aSource) const;
    QString GetFieldName(int selectionIndex = -1) const;
    TvdxDataSet *GetDataSet(int selectionIndex = -1) const;
    int GetSelectionCount() const;
    QString ActiveDS() const;
    void UpdateSelection();
    QPoint GetLastPosition() const;
    void SetLastPosition(const QPoint &p);
    // Moves the tab set and the pages into another widget, so that an editor
    // dialog can show the tree inside itself; they follow its size.
    void SetControlsParent(QWidget *aParent);
    // Lays the tab set and the pages out in their parent.
    void UpdateSize();
    // The width at which every tab shows and every tool strip shows all its
    // buttons and its filter field, from the widgets' own sizes.
    int FitDefaultLayout() const;
    // Background of the trees, their filters and the function hint.
    void SetColor_(const QColor &aColor);

    TvdxDataTreeFlags DataTreeFlags() const { return FDataTreeFlags; }
    void SetDataTreeFlags(TvdxDataTreeFlags value);
    TvdxTreeSortType DataTreeSortType() const { return FDataTreeSortType; }
    void SetDataTreeSortType(TvdxTreeSortType value);
    bool MultiSelectAllowed() const { return FMultiSelectAllowed; }
    void SetMultiSelectAllowed(bool value);
    std::function<void()> OnDblClick;

    TvdxTreeView *DataTree() const { return FDataTree; }
    TvdxTreeView *VariablesTree() const { return FVariablesTree; }
    TvdxTreeView *FunctionsTree() const { return FFunctionsTree; }
    TvdxTreeView *ClassesTree() const { return FClassesTree; }
    QTabBar *Tabs() const { return FTabs; }
    QScrollArea *NoDataPn() const { return FNoDataPn; }
    QLabel *NoDataL() const { return FNoDataL; }
    QLabel *FunctionNameL() const { return FFunctionNameL; }
    QLabel *FunctionDescL() const { return FFunctionDescL; }
    // The names of the data sets collapsed in the tree (whole names: a name
    // may hold a comma, and "Orders" is no part of "MyOrders").
    QStringList CollapsedList() const;

    // The tool strips: tags are the image indexes, the sort button's is 60.
    enum { tagSelectDataSet = 53, tagSort = 60, tagCollapseAll = 117, tagExpandAll = 118,
           tagInsField = 124, tagInsCaption = 123, tagVariables = 52 };
    TvdxTreePanel *DataPanel() const { return FDataPanel; }
    TvdxTreePanel *VariablesPanel() const { return FVariablesPanel; }
    TvdxTreePanel *FunctionsPanel() const { return FFunctionsPanel; }
    TvdxTreePanel *ClassesPanel() const { return FClassesPanel; }
    TvdxToolPanelButton *ToolButton(TvdxTreePanel *panel, int tag) const;
    // The sort choices: "No Sort", "Ascending (A-Z)", "Descending (Z-A)".
    QMenu *SortPopUp() const { return FSortPopUp; }
    // What a tool button does (the strips call it with the button pressed).
    void ToolButtonClick(QObject *sender);
    // The only child of a class whose members are not listed yet.
    static QString MorePlaceholder() { return QStringLiteral("more..."); }

    void LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;
    void SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The tab set grows with the density and the tool strips take the
    // button images of the new size.
    void UpdateFormPPI(int newPPI) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TvdxTreePanel *makePanel(QWidget *parent, TvdxTreeView *&tree);
    // What the data and variables trees list, gathered from the report.
    struct Content {
        struct Set {
            QString Name;
            QPointer<QObject> DataSet;
            QStringList Fields;
            QList<int> Images;
            bool operator==(const Set &o) const
            {
                return Name == o.Name && DataSet == o.DataSet && DataSet && Fields == o.Fields && Images == o.Images;
            }
        };
        QStringList Captions;
        QList<Set> Sets;
        // Without categories the names hang from the root.
        bool Uncategorised = false;
        QList<QPair<QString, QStringList>> Variables; // category, its names
        bool operator==(const Content &) const = default;
    };
    Content gatherContent() const;
    void updateDataTree();
    void updateDataTree(const Content &content);
    void updateVariablesTree(const Content &content);
    void updateFunctionsTree();
    void functionSelected();
    void makeTools();
    void updateToolButtons();
    void updateClassesTree();
    void classExpanded(QTreeWidgetItem *node);
    void filterClasses(const QString &filter);

    TvdxReport *FReport = nullptr;
    TvdxDataTreeFlags FDataTreeFlags = dtfInsField;
    TvdxTreeSortType FDataTreeSortType = dtsUnsorted;
    bool FMultiSelectAllowed = false;
    bool FUpdateLocked = false;
    bool FFirstTime = true;
    bool FFunctionsBuilt = false;
    bool FClassesBuilt = false;
    bool FUpdating = false;
    std::unique_ptr<TovXMLDocument> FContents;
    // What the trees show: a design change that left it alone keeps the
    // nodes, with the user's selection and folds.
    Content FShown;
    QMenu *FSortPopUp = nullptr;
    QActionGroup *FSortGroup = nullptr;
    bool FOwnedByDesigner = false;
    QTabBar *FTabs = nullptr;
    TvdxTreePanel *FDataPanel = nullptr, *FVariablesPanel = nullptr, *FFunctionsPanel = nullptr,
                  *FClassesPanel = nullptr;
    TvdxTreeView *FDataTree = nullptr, *FVariablesTree = nullptr, *FFunctionsTree = nullptr, *FClassesTree = nullptr;
    QWidget *FFunctionsPn = nullptr;
    QLabel *FFunctionNameL = nullptr;
    QLabel *FFunctionDescL = nullptr;
    QWidget *FHintPanel = nullptr;
    int FTabHeight = 0; // 0: the tab set's own height
    // The tab set and the four pages, wherever they live.
    QList<QPointer<QWidget>> FControls;
    QScrollArea *FNoDataPn = nullptr;
    QLabel *FNoDataL = nullptr;
};

// The insertion text of a function declaration: Copy(,,), Pi, Randomize.
QString vdxFunctionInsertText(const QString &declaration);
// The collapsed data sets the next designer starts with.
QStringList &vdxDataTreeCollapsedList();
// The items a report's script sees, each once: its own program's, then those
// of the shared binding modules that no item of its own hides (registering
// the host classes puts the modules into both).
QList<std::pair<QString, TovObject *>> vdxScriptItemsSeen(TovScript *script);
