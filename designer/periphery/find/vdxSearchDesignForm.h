// The designer's find-and-replace panel: searches object names, the other
// string properties (nested persistent ones included), multi-line contents
// and the report script; steps from hit to hit or collects every hit in a
// result tree, and replaces, asking per hit unless told "All".
#pragma once
#include "preview/search/vdxSearchForm.h"

#include <QPointer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCustomIniFile;
class TvdComponent;
class TvdxCustomDesigner;

// What a result node stands for.
class TvdxBaseNodeData {
public:
    virtual ~TvdxBaseNodeData() = default;
    bool Enabled = true;
};
class TvdxBaseComponentNodeData : public TvdxBaseNodeData {
public:
    QPointer<TvdComponent> Component;
};
class TvdxComponentNodeData : public TvdxBaseComponentNodeData {};
class TvdxPropertyNodeData : public TvdxBaseComponentNodeData {
public:
    QString PropName; // path of the property ("Frame.Typ")
};
class TvdxContentNodeData : public TvdxBaseComponentNodeData {
public:
    QString PropName;
};
class TvdxScriptNodeData : public TvdxBaseNodeData {
public:
    int Line = 0;     // 0-based
    int StartPos = 0; // 1-based
    int Length = 0;
};

// A result node that owns its data.
class TvdxSearchNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    std::unique_ptr<TvdxBaseNodeData> Data;
};

// The result tree (the preview's, which keeps the wheel to itself): the
// selection follows the mouse only, keyboard moves are refused.
class TvdxSearchResultTree : public TTView {
    Q_OBJECT
public:
    using TTView::TTView;
    bool AllowKeyboardSelection = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

using TvdxOnFindUpdate = std::function<void(QObject *sender, bool findNext)>;

class TvdxSearchDesignForm : public QWidget {
    Q_OBJECT
public:
    explicit TvdxSearchDesignForm(QWidget *parent = nullptr);
    ~TvdxSearchDesignForm() override;

    TvdxCustomDesigner *Designer = nullptr;
    TvdxOnFindUpdate OnFindUpdate;
    // Sets Designer; with the designer window, a change of the design while
    // the panel is visible clears the results (they may point at nothing).
    void SetDesigner(TvdxCustomDesigner *designer);

    void Find();
    void FindNext();
    void Replace();
    void ClearFindTree();
    void NormalizeForm();
    void UpdateResouces();
    void LoadFormPreferences(TCustomIniFile *store);
    void SaveFormPreferences(TCustomIniFile *store);
    // Runs the selection of a node as a click on it would.
    void SelectNode(QTreeWidgetItem *node);

    QLabel *lblFind = nullptr;
    QLineEdit *edtFind = nullptr;
    QGroupBox *gbSearch = nullptr;
    QCheckBox *chkName = nullptr, *chkStrings = nullptr, *chkContent = nullptr, *chkScript = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *chkCase = nullptr, *FindAllCB = nullptr, *chkReplace = nullptr;
    QLineEdit *ReplaceText = nullptr;
    QPushButton *btnFind = nullptr;
    TvdxSearchResultTree *FindTree = nullptr;

    // Replacements of the last run: names, string properties, contents, script lines.
    int Counters[4] = {0, 0, 0, 0};
    int ObjectPosition() const { return FObjectPos; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // F1 opens the panel's help topic.
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum Counter { cName, cStrings, cContent, cScript };
    bool searchObject(TvdComponent *c);
    bool searchProperties(TvdComponent *owner, QObject *obj, const QString &prefix);
    void searchScript();
    bool confirm();
    bool replacing() const;
    Qt::CaseSensitivity cs() const;
    QTreeWidgetItem *componentNode(TvdComponent *c);
    void addHit(TvdComponent *c, TvdxBaseComponentNodeData *data, const QString &text);
    void reset();
    bool askFromBeginning();
    void fireUpdate(bool value);
    void collect();
    bool findNextObject();
    QStringList scriptLines() const;
    void setScriptLines(const QStringList &lines);
    QString found(const QString &value, int at) const;

    void markModified();
    bool FOwnChange = false;
    int FCodePos = 1;
    int FObjectPos = 0;
    bool FReplaceAll = false;
    bool FBreak = false;
    bool FCollecting = false;
    QTreeWidgetItem *FScriptNode = nullptr;
};
