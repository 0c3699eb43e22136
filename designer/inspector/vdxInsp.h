// The designer's property grid: the selected objects' properties, events and
// favourites, edited in place, from a value list or through an editor
// dialog. Every committed change is reported once through OnModify.
#pragma once
#include "preview/vdxDock.h"
#include "preview/vdxPopupForm.h"
#include "report/inspector/vdxPropertyList.h"

#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabBar;
class QToolButton;
class TvdxCustomDesigner;
class TvdxFilterEdit;
class TvdxSelectedObjectsList;
class TvdxInspectorGrid;

class TvdxObjectInspector : public TvdxDockForm {
    Q_OBJECT
    friend class TvdxInspectorGrid;

public:
    // Raises unless the owner is a designer.
    explicit TvdxObjectInspector(QWidget *aOwner);
    ~TvdxObjectInspector() override;

    void SetSelectedObjects(TvdxSelectedObjectsList *value);
    void SetObjects(const QList<QObject *> &objects);
    // Lists the designer's objects and its selection. While the inspector is
    // not shown this is only noted: what it lists is made when it is shown
    // or asked for a row, a list or one of its parts.
    void ShowDesignerSelection();
    // Values of the shown objects changed, nothing else: the rows stay when
    // they were listed for this very selection.
    void ShowDesignerValues();
    void UpdateProperties();
    void Inspect(const QList<QObject *> &objects);
    void DisableUpdate() { FDisableUpdate = true; }
    void EnableUpdate() { FDisableUpdate = false; }
    int ItemIndex() const
    {
        takeDue();
        return FItemIndex;
    }
    void SetItemIndex(int value);
    void SetActiveProperty(const QString &propName);
    void SetColor(const QColor &color);
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &value);
    bool FavoritesAcrive() const;
    void SetFavoritesAcrive(bool value);
    int SplitterPos() const { return FSplitterPos; }
    void SetSplitterPos(int value);
    int Splitter1Pos() const;
    void SetSplitter1Pos(int value);
    void FormDeactivate();
    // The designer window's key-up: favourites follow the Ctrl state.
    void DesignerKeyUp(QKeyEvent *event);
    // The name column that shows a text object's property names whole.
    int NameColumnWidth() const;
    // The default layout is applied: the divider moves right to show those
    // names whole; answers the width the window then needs.
    int FitDefaultLayout();
    // The row at the point of the grid takes the data tree's selected item as
    // an expression (string rows only). True when a value was written.
    bool DropField(const QPoint &gridPos, QObject *source);

    std::function<void()> OnModify;
    std::function<void()> OnSelectionChanged;

    // Parts a host and the tests reach.
    TvdxCustomDesigner *Designer() const { return FDesigner; }
    TvdxPropertyList *PropertyList() const { return takeDue(), FPropertyList.get(); }
    TvdxPropertyList *EventList() const { return takeDue(), FEventList.get(); }
    TvdxPropertyList *FavoritesList() const { return takeDue(), FFavoritesList.get(); }
    TvdxPropertyList *ActiveList() const { return takeDue(), FList; }
    int TabIndex() const;
    void SetTabIndex(int index);
    int RowCount() const;
    int RowHeight() const { return FRowHeight; }
    // The row's item and its nesting level; nullptr outside the rows.
    TvdxPropertyItem *RowItem(int row, int *level = nullptr) const;
    QString RowPath(int row) const;
    QStringList Favorites() const { return FFavorites; }
    QWidget *Grid() const;
    QLineEdit *Edit1() const { return takeDue(), FEdit1; }
    QToolButton *ComboBtn() const { return takeDue(), FComboBtn; }
    QToolButton *EditBtn() const { return takeDue(), FEditBtn; }
    QComboBox *ObjectsCB() const { return takeDue(), FObjectsCB; }
    QTabBar *Tabs() const { return FTabs; }
    TvdxFilterEdit *FilterEdit() const { return FFilterEdit; }
    QLabel *Instruction() const { return takeDue(), FInstruction; }
    QLabel *PropL() const { return takeDue(), FPropL; }
    QLabel *DescrL() const { return takeDue(), FDescrL; }
    QListWidget *PopupList() const { return FPopupLB; }
    TvdxPopupForm *Popup() const { return FPopupForm; }
    void ComboBtnClick();
    // Runs the selected row's editor (its dialog, or its double-click
    // action); true when the value changed or the editor failed.
    bool EditBtnClick();
    // The full text of a name or value that does not fit, shown over the
    // grid while the pointer rests on it; nullptr or hidden when none is due.
    QLabel *HintWindow() const { return FHintWindow; }
    // The clipboard commands (never shown as a menu; their shortcuts work
    // on the focused value or filter text).
    QMenu *PopupMenu1() const { return FPopupMenu1; }
    enum TvdxInspClipboardOp { icCut, icCopy, icPaste };
    void ClipboardCommand(TvdxInspClipboardOp op);

    void LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;
    void SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double scale() const;
    // Makes what ShowDesignerSelection left to do while not shown.
    void takeDue() const;
    void showSelection();
    void buildLists();
    void fillLists(const QList<QObject *> &objects);
    static void foldAll(TvdxPropertyList *list);
    void updateFavorites();
    // The object list shows the entry of a single inspected object.
    void syncObjectsCB(const QList<QObject *> &objects);
    void addObjectEntry(const QString &text, QObject *o);
    void objectPicked(int index);
    void tabChanged(int index);
    void layoutControls();
    void placeEditor();
    void commitValue(int row, const QString &text);
    void afterChange();
    void refreshObjectEntry();
    int findPath(TvdxPropertyList *list, const QString &path);
    void rememberPosition();
    void restorePosition();
    void toggleFavorite(const QString &name);
    bool editKey(QKeyEvent *event);
    void forwardKey(QKeyEvent *event);
    void ctrlState(QKeyEvent *event);
    void popupItemClicked(int index);
    void gridPaint(QPainter &painter);
    void gridMousePress(QMouseEvent *event);
    void gridMouseMove(QMouseEvent *event);
    void gridMouseRelease(QMouseEvent *event);
    void gridDoubleClick(QMouseEvent *event);
    void toggleBoolean(TvdxPropertyEditor *editor);
    void makeClipboardMenu();
    void updateHoverHint(const QPoint &pos);
    void releaseHint();

    TvdxCustomDesigner *FDesigner = nullptr;
    TvdxSelectedObjectsList *FSelectedObjects = nullptr;
    std::unique_ptr<TvdxSelectedObjectsList> FTempList;
    std::unique_ptr<TvdxPropertyList> FPropertyList, FEventList, FFullList, FFavoritesList;
    TvdxPropertyList *FList = nullptr;
    // What the lists were built for.
    TvdxPropertyListShape FListShape;
    QString FListFilter;
    QStringList FListFavorites;
    // The selection the lists were last built for, and the outline stamp then.
    QList<QObject *> FListSelection;
    quint64 FListStamp = 0;
    // The lists of the last few other selections, the latest first: a
    // selection listing the same rows as one of them (the page again after
    // a group of objects) takes them over instead of listing anew.
    struct KeptLists {
        std::unique_ptr<TvdxPropertyList> Properties, Events, Full, Favorites;
        TvdxPropertyListShape Shape;
        QString Filter;
        QStringList FavoriteNames;
    };
    std::vector<KeptLists> FKeptLists;
    void swapLists(KeptLists &other);
    bool moveLists(const QHash<const QObject *, QObject *> &to);
    int FItemIndex = -1;
    int FRowHeight = 16;
    int FSplitterPos = 100;
    int FSplitter1Pos = 65;
    QString FFilter;
    int FFileterMinWidth = 60;
    int FFileterMaxWidth = 200;
    QStringList FFavorites;
    bool FFavorPress = false;
    bool FIsFavorZone = false;
    QStringList FSavedPositions; // "Class=path"
    int FMaxSavedPos = 20;
    QString FLastPosition;
    bool FSavePosLocked = false;
    bool FDisableUpdate = false;
    // The designer's objects and selection noted, not yet listed.
    bool FObjectsDue = false;
    bool FListsDue = false;
    // The objects (and their names) the object list was last filled from:
    // every selection change gives them again, mostly unchanged.
    QList<QPointer<QObject>> FListedObjects;
    QStringList FListedNames;
    int FListedEntries = -1;
    // The designer's object list as showSelection last listed it, and the
    // report's outline stamp then (vdxOutlineStamp).
    QList<TvdxComponent *> FShownObjects;
    quint64 FShownStamp = 0;
    // The entry each object was given (checked before use: the list is open
    // to others).
    QHash<const QObject *, int> FEntryOf;
    bool FUpdatingObjectsCB = false;
    bool FUpdatingPB = false;
    bool FDown = false;
    bool FLayingOut = false;
    bool FDisableDblClick = false;
    quint32 FTickCount = 0;
    QPointer<TvdxPopupForm> FPopupForm;
    QPointer<QListWidget> FPopupLB;
    QColor FColor;
    QImage FTempBMP;

    QComboBox *FObjectsCB = nullptr;
    QTabBar *FTabs = nullptr;
    TvdxFilterEdit *FFilterEdit = nullptr;
    QWidget *FBackPanel = nullptr;
    QSplitter *FSplitter1 = nullptr;
    QScrollArea *FBox = nullptr;
    QWidget *FInspPanel = nullptr;
    TvdxInspectorGrid *FPB = nullptr;
    QLineEdit *FEdit1 = nullptr;
    QWidget *FEditPanel = nullptr;
    QToolButton *FEditBtn = nullptr;
    QWidget *FComboPanel = nullptr;
    QToolButton *FComboBtn = nullptr;
    QWidget *FHintPanel = nullptr;
    QLabel *FPropL = nullptr;
    QLabel *FDescrL = nullptr;
    QLabel *FInstruction = nullptr;
    QLabel *FHintWindow = nullptr;
    QMenu *FPopupMenu1 = nullptr;
    QMetaObject::Connection FFocusWatch;
};
