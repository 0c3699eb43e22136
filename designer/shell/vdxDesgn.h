// The report designer's main window: it edits one report's object model in
// place and hands it back when it closes. It ties together the design
// workspace in its scroll box, the code page, the page tab set, the tool
// windows' dock sites, the undo buffer, the clipboard and the file commands.
#pragma once
#include "designer/shell/vdxDesignerHooks.h"
#include "designer/workspace/vdxDesgnWorkspace1.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_io.h"

#include <QFont>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

class QKeyEvent;
class QLabel;
class QMenuBar;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTabBar;
class QToolButton;
class QWidget;
class TvdxDockSite;
class TvdxReportPage;
class TCustomIniFile;
class TvdxPictureCache;
class TvdxDialogForm;
class TvdxRuler;
class TvdxScrollBox;

enum TvdxDesignerUnits { duCM, duInches, duPixels, duChars };

class TvdxDesignerForm : public TvdxCustomDesigner {
    Q_OBJECT
public:
    TvdxDesignerForm(QWidget *aOwner, TvdxReport *aReport, bool aPreviewDesigner = false);
    ~TvdxDesignerForm() override;

    // Shown application-modal by the report; returns once it is closed. The
    // hook, when set, runs in the shown window's loop and the window closes
    // after it (tests); headless runs show and close.
    Q_INVOKABLE int ShowModal();
    static std::function<int(TvdxDesignerForm *)> &ShowModalHook();

    // --- the designer interface
    void SetModified(bool value) override;
    void SetPage(TvdxPage *value) override;
    QStringList GetCode() override;
    std::unique_ptr<TCustomIniFile> GetDefaultPreferences() override;
    void DeleteObject(TvdxComponent *vComp) override;
    void AddPictureToCache(TvdxComponent *picView) override;
    bool CheckOp(TvdxDesignerRestriction op) override;
    void ClearLastActiveObject() override;
    QString InsertExpression(const QString &expr) override;
    bool IsChangedExpression(const QString &inExpr, QString &outExpr) override;
    void Lock() override;
    void ReloadPages(int index) override;
    void ReloadReport() override;
    void ReloadObjects(bool resetSelection = true) override;
    void UpdateDataTree() override;
    void UpdatePage() override;
    void UpdateInspector() override;
    void DisableInspectorUpdate() override;
    void EnableInspectorUpdate() override;
    void InternalCopy() override;
    void InternalPaste() override;
    bool InternalIsPasteAvailable() override;
    void ReportDataEdit() override;
    void ReportEditVariable() override;
    bool IsDataTree(QObject *aObject) override;
    void SetSelection(TvdxComponent *aComponent, const QString &propName, QPoint selStart, QPoint selEnd) override;
    QString GetDataSelectedAsExp() override;

    // --- preferences
    void LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;
    void SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore) override;
    void RestoreFormPreferences(TCustomIniFile *store) override;
    TvdxPreferencesTypes DefaultPreferences() const override;
    QString FormClassName() const override { return QStringLiteral("TvdxDesignerForm"); }
    // The embedded default layout as INI text.
    static QString DefaultLayoutText();

    // --- state (page, selection, modification)
    void ObjectModified(QObject *sender);
    void SelectionChanged(QObject *sender);
    void SwitchToCodeWindow() { SetPage(nullptr); }
    // Edit commands of the design page (Ctrl+Z, Ctrl+Y, Ctrl+C, Ctrl+V there).
    // Undo and redo put the whole report back to a snapshot; false when nothing changed.
    bool UndoCmd();
    bool RedoCmd();
    void CopyCmd();
    void PasteCmd();
    void SwitchToPage(TvdxPage *vPage);
    // A dialog page is designed on its own form: the form sits in the scroll
    // box where the page puts it and holds the workspace.
    void AttachDialogForm();
    void DetachDialogForm();
    TvdxDialogForm *DialogForm() const;
    // A key pressed on the dialog page's form: Ctrl with C, V, X, Z, Y, A or S
    // runs that command; then the key goes to the workspace.
    void DialogFormKeyDown(QKeyEvent *e);
    void DialogFormKeyUp(QKeyEvent *e);
    // The font of the tool windows (the window's own design font, "Tahoma" 8).
    static QFont ToolWindowFont();
    // A key let go of anywhere in the window: the inspector takes the Ctrl state.
    void FormKeyUp(QKeyEvent *e);
    // Tab 0 is the code page, tab i the report's page i - 1.
    QTabBar *Tabs() const { return FTabs; }
    int CurrentTab() const;
    // Selecting a tab as a click on it would.
    void SelectTab(int index);
    // Moves the page of tab `from` to tab `to` as dropping its tab there
    // does; the code and data tabs neither move nor take a page. True when moved.
    bool MovePageTab(int from, int to);
    void WorkspaceNotifyPosition(const TvdRectF &r);
    void UpdatePageDimensions();
    void UpdateCaption();
    QString ReportFileTitle() const;
    QString Coord1() const { return FCoord1; }
    QString Coord2() const { return FCoord2; }
    QString Coord3() const { return FCoord3; }
    QString UnitsText() const;
    // The status bar's text of the main selected object.
    QString MainObjectText() const;
    // A double click on the status bar's units panel.
    void UnitsPanelDblClick();
    void GuidesButtonClick();
    // The rulers show the guides the workspace draws (none while guides are
    // hidden or the page keeps none); the workspace calls this as it paints.
    void UpdateRulerGuides();
    int GuidesButtonGlyph() const;
    void UpdateGuidesButton();
    // The captions of the two guide commands of the View menu.
    QString HorizontalGuidesCaption() const;
    QString VerticalGuidesCaption() const;
    // The find panel, in place of a dock site while it shows.
    bool SearchFormVisible() const;
    void SetSearchFormVisible(bool value);
    QWidget *SearchForm() const { return FSearchForm; }
    // A script run from the designer is going on (closing and page changes wait).
    bool ScriptRunning() const { return FScriptRunning; }
    void SetScriptRunning(bool v) { FScriptRunning = v; }
    // Ctrl + wheel zooms; true when the wheel was taken.
    bool ZoomByWheel(int delta, Qt::KeyboardModifiers modifiers);
    QString ZoomText() const { return FZoomText; }

    // --- view settings
    long double Scale() const { return FScale; }
    void SetScale(long double value);
    TvdxDesignerUnits Units() const { return FUnits; }
    void SetUnits(TvdxDesignerUnits value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool v);
    bool GridAlign() const { return FGridAlign; }
    void SetGridAlign(bool v);
    bool ShowRulers() const { return FShowRulers; }
    void SetShowRulers(bool v);
    bool ShowGuides() const { return FShowGuides; }
    void SetShowGuides(bool v);
    bool AutoGuides() const { return FAutoGuides; }
    void SetAutoGuides(bool v);
    bool AutoGuidesH() const { return FAutoGuidesH; }
    void SetAutoGuidesH(bool v);
    bool AutoGuidesV() const { return FAutoGuidesV; }
    void SetAutoGuidesV(bool v);
    bool StickToGuides() const { return FStickToGuides; }
    void SetStickToGuides(bool v);
    bool GuidesAsAnchor() const { return FGuidesAsAnchor; }
    void SetGuidesAsAnchor(bool v);
    long double StickAccuracy() const;
    void SetStickAccuracy(long double v);
    long double GridSize1() const { return FGridSize[0]; }
    long double GridSize2() const { return FGridSize[1]; }
    long double GridSize3() const { return FGridSize[2]; }
    long double GridSize4() const { return FGridSize[3]; }
    // Values of 0 or less are ignored.
    void SetGridSize(int index, long double value);
    TColor WorkspaceColor() const { return FWorkspaceColor; }
    void SetWorkspaceColor(TColor v);
    TColor ToolsColor() const { return FToolsColor; }
    void SetToolsColor(TColor v);
    bool Intersections() const { return FIntersections; }
    void SetIntersections(bool v);
    TColor IntersectionsColor() const { return FIntersectionsColor; }
    void SetIntersectionsColor(TColor v);
    bool EditAfterInsert() const { return FEditAfterInsert; }
    void SetEditAfterInsert(bool v) { FEditAfterInsert = v; }
    bool DropFields() const { return FDropFields; }
    bool ShowStartup() const { return FShowStartup; }
    void SetShowStartup(bool v) { FShowStartup = v; }
    QString ScriptFontName() const { return FScriptFontName; }
    int ScriptFontSize() const { return FScriptFontSize; }
    void SetScriptFont(const QString &name, int size) { FScriptFontName = name; FScriptFontSize = size; }

    // Unit conversions and the default object size.
    long double mmToUnits(long double mm, bool x = true) const;
    long double UnitsTomm(long double value, bool x = true) const;
    QPointF GetDefaultObjectSize() const;

    // --- file commands
    // The answer of the save question (IDYES, IDNO, IDCANCEL).
    int AskSaveChanges();
    void NewReportCmd();
    // Opens a template (no name: the one the open dialog names); true when
    // its design is shown.
    bool LoadFile(const QString &fileName, bool useOnLoadEvent = false);
    // Saves through the plain file transport (a named report) or after
    // asking for a name; false when nothing was written.
    bool SaveFile(bool saveAs, bool useOnSaveEvent = false);
    // Opens through an IO transport (none: a named file only); with a name
    // it loads that file as LoadFile does.
    void LoadFilter(TvdxCustomIOTransport *aFilter, const QString &fileName, bool useOnLoadEvent = false);
    // Saves through the transport; false when nothing was written (cancelled,
    // refused by the host, failed write).
    bool IOTransport(TvdxCustomIOTransport *aFilter, bool saveAs, bool useOnSaveEvent = false);
    // The transports offered for opening and saving, in registry order.
    QStringList FilterDescriptions() const;
    // Open... through a copy of the transport at the index; Save As through one.
    void OpenCmd(int transportIndex = 0);
    bool SaveWithTransport(int transportIndex);
    void SetReportDefaults();
    void GetTemplateList(QStringList &list);
    void UpdateRecentFiles(const QString &fileName);
    const QStringList &RecentFiles() const { return FRecentFiles; }
    // The watch expressions: the watch window's, or the ones kept for it
    // while there is none.
    QStringList WatchList() const;
    void SetWatchList(const QStringList &list);
    QString TemplatePath() const { return FTemplatePath; }
    void SetTemplatePath(const QString &v) { FTemplatePath = v; }
    QString TemplateExt() const { return FTemplateExt; }
    // The File menu's recent-file entries, newest first.
    QStringList RecentFileMenuCaptions() const;
    // The workspace's and the tab set's context menus; the commands fill them.
    QMenu *PagePopup = nullptr;
    QMenu *TabPopup = nullptr;
    // Closing frees the window (hosts that own it turn this off).
    bool FreeOnClose = true;
    // Commands the host program forbids (the settings component's restrictions).
    QSet<TvdxDesignerRestriction> Restrictions;
    // Saving decided by the host program instead of a file (True: saved).
    std::function<bool(TvdxReport *, bool saveAs)> OnSaveReport;

    // --- parts
    TDesignerWorkspace *Workspace() const { return FWorkspace; }
    QScrollArea *ScrollBox() const;
    // The rulers beside the design page: the top one measures across and
    // shows the vertical guides, the left one down and the horizontal guides.
    TvdxRuler *TopRuler() const { return FTopRuler; }
    TvdxRuler *LeftRuler() const { return FLeftRuler; }
    QToolButton *GuidesButton() const { return FGuidesBtn; }
    TvdxDesignerCodeEditor *CodeWindow() const { return FCodeWindow; }
    TvdxDesignerToolWindow *Inspector() const { return FInspector; }
    TvdxDesignerToolWindow *ReportTree() const { return FReportTree; }
    TvdxDesignerToolWindow *DataTree() const { return FDataTree; }
    TvdxDesignerUndo *UndoBuffer() const { return FUndoBuffer.get(); }
    // The pictures of the design, shared with the undo buffer and the clipboard.
    TvdxPictureCache *PictureCache() const { return FPictureCache.get(); }
    TvdxDesignerClipboard *Clipboard() const { return FClipboard.get(); }
    TvdxDockSite *LeftDockSite2() const { return FLeftDockSite2; }
    TvdxDockSite *RightDockSite() const { return FRightDockSite; }
    TvdxDockSite *CodeDockSite() const { return FCodeDockSite; }
    QWidget *DockTop() const { return FDockTop; }
    QMenuBar *MainMenu() const { return FMainMenu; }
    QMenu *FileMenu() const { return FFileMenu; }
    QStatusBar *StatusBar() const { return FStatusBar; }
    bool SaveEnabled() const { return FSaveEnabled; }
    bool CodePageShown() const;
    // How many times the report was loaded into the views (pages, tabs, lists).
    int ReloadCount() const { return FReloadCount; }
    // Modified changes, one per notification (the undo buffer's signal).
    int ModifyCount() const { return FModifyCount; }

signals:
    // One per modification, after the views are refreshed.
    void designModified();
    // One per save that wrote the design (true) or failed to (false, its
    // cause shown); a cancelled dialog writes nothing and says nothing.
    void designSaved(bool written);
    // A template that did not open, with the causes its box shows.
    void designNotLoaded(const QString &fileName, const QStringList &causes);
    void pageChanged();
    void selectionChanged();

protected:
    void FormCreate();
    void InitShow() override;
    void UpdateFormPPI(int newPPI) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A file dragged over the window (its parts take their own drags first).
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

    bool FormCloseQuery();
    void FormClose();
    void BuildTabs();
    void TabChanging(int from);
    void TabChanged(int index);
    void ObjectInserted(QObject *sender);
    void EditSelectedObject(QObject *sender);
    // The rulers follow the workspace's place in the scroll box (scrolling,
    // resizing, zooming): page coordinate 0 lies at the workspace's edge.
    void RulerOffsets();
    void CreateRulers(QWidget *panel);
    // A guide pointer clicked in edit mode: add (or delete) the page's guide there.
    void RulerPointerChanged(TvdxRuler *ruler, bool add, double position);
    // After every press on a ruler: what the ruler did to its guides goes to the page.
    void RulerPointerAdded(TvdxRuler *ruler);
    void WorkspaceMouseEnter();
    bool DialogFormHasKeys() const;
    void ClearToEmptyPages();
    // The one road of every way of opening a template (a file named on the
    // command line, File > Open, a recent file, a dropped file): Read fills
    // the report and its errors are shown. When Read fails or reads nothing
    // the window can show, the design open before stays, with its name, as
    // it was. Started (when given) says whether Read read anything at all (a
    // dialog may be cancelled). A file that does not open is named (by
    // FileName, asked after the read, else the report's) in one box with
    // the cause. True when the new design is shown.
    bool OpenTemplate(const std::function<bool()> &read, const std::function<bool()> &started = {},
                      const std::function<QString()> &fileName = {});
    // The design of the snapshot, read back under FileName.
    void RestoreDesign(const QByteArray &snapshot, const QString &fileName);
    void FillFilterList();
    void UpdateControls();
    void UpdateStatusPanels();
    // On the code page the caret's line and column stand in for the coordinates.
    void ShowCaretPosition();
    bool RestoreSnapshot(bool undo);
    void reselectByName(const QStringList &names);
    // Snapshot false: no undo snapshot is taken (a save adds no undo step).
    void setModified(bool value, bool viewsShown, bool snapshot = true);
    // Before an inherited report is written: derives its inherited objects
    // and the ancestor's copy as the design derives what it shows.
    void deriveWithAncestor();

    TDesignerWorkspace *FWorkspace = nullptr;
    TvdxDesignerCodeEditor *FCodeWindow = nullptr;
    QTabBar *FTabs = nullptr;
    TvdxScrollBox *FScrollBox = nullptr;
    QWidget *FScrollContent = nullptr;
    QWidget *FScrollBoxPanel = nullptr;
    QWidget *FCodePanel = nullptr;
    TvdxRuler *FTopRuler = nullptr;
    TvdxRuler *FLeftRuler = nullptr;
    // What the rulers show (they keep pointers, not copies).
    QStringList FTopGuides, FLeftGuides;
    QToolButton *FGuidesBtn = nullptr;
    QWidget *FDockTop = nullptr;
    QWidget *FDockBottom = nullptr;
    TvdxDockSite *FLeftDockSite1 = nullptr;
    TvdxDockSite *FLeftDockSite2 = nullptr;
    TvdxDockSite *FRightDockSite = nullptr;
    TvdxDockSite *FCodeDockSite = nullptr;
    QMenuBar *FMainMenu = nullptr;
    QMenu *FFileMenu = nullptr;
    QStatusBar *FStatusBar = nullptr;
    QLabel *FUnitsLabel = nullptr;
    QLabel *FCoordLabel = nullptr;
    QLabel *FObjectLabel = nullptr;
    QPointer<TvdxDesignerToolWindow> FInspector, FReportTree, FDataTree;
    QPointer<QWidget> FDialogForm;
    QPointer<QWidget> FSearchForm, FFindSplitter;
    QPointer<TvdxDockSite> FSearchSite;
    std::unique_ptr<TvdxDesignerUndo> FUndoBuffer;
    std::unique_ptr<TvdxDesignerClipboard> FClipboard;
    std::unique_ptr<TvdxPictureCache> FPictureCache;

    QString FCoord1, FCoord2, FCoord3;
    QString FZoomText;
    bool FEditAfterInsert = true;
    bool FDropFields = true;
    long double FGridSize[4] = {0.1L, 0.1L, 4, 4};
    bool FLockSelectionChanged = false;
    // While a page is brought up the selection is told once, at the end.
    int FSelectionBatch = 0;
    bool FSelectionPending = false;
    QObject *FModifiedBy = nullptr;
    TvdxDesignerUnits FOldUnits = duCM;
    TvdxDesignerUnits FUnits = duCM;
    QStringList FPagePositions;
    QStringList FRecentFiles;
    QStringList FWatchList;
    QList<QPair<QString, QPointer<TvdxCustomIOTransport>>> FFilterList;
    long double FScale = 1;
    bool FScriptRunning = false;
    bool FShowGrid = true, FShowGuides = true, FAutoGuides = false, FAutoGuidesH = true, FAutoGuidesV = true;
    bool FShowRulers = true, FShowStartup = true, FStickToGuides = true, FGuidesAsAnchor = true;
    bool FGridAlign = true;
    TColor FToolsColor = TColor(0xFF000005);
    TColor FWorkspaceColor = TColor(0xFF000005);
    bool FIntersections = false;
    TColor FIntersectionsColor = 0x9074E8;
    QString FTemplatePath;
    QString FTemplateExt = QStringLiteral("vd3");
    bool FSaveEnabled = false;
    bool FDestroying = false;
    bool FClosed = false;
    bool FTabsLocked = false;
    int FPrevTab = -1;
    int FReloadCount = 0;
    int FModifyCount = 0;
    // Every view shown afresh with the page's objects and a new selection.
    int FViewsReloaded = 0;
    // Every time the objects of the page were taken afresh.
    int FObjectReloads = 0;
    int FScriptFontSize = 10;
    QString FScriptFontName = QStringLiteral("Courier New");
};
