// The preview control: shows the prepared pages of a report (or of several,
// one per tab) with navigation, zoom modes, an outline, thumbnails, text
// search and the document commands. A report reaches it only through
// TvdxCustomPreview; the prepared pages follow hyperlinks through
// IvdxPreviewNavigation.
#pragma once
#include "engine/vdxPreviewInteraction.h"
#include "platform/GraphicsTypes.h"
#include "preview/vdxScrollWin.h"
#include "preview/vdxTreeSortType.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_options.h"

#include <QPointer>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTreeWidgetItem;
class TvdxCustomExportFilter;
class TvdxPrinters;
class TvdxPreviewSplitter;
class TvdxPreviewTabs;
class TvdxPreviewWorkspace;
class TvdxSearchForm;
class TvdxToolPanelButton;
class TvdxTreePanel;
class TvdxTreeView;

using TvdxZoomMode = TvdxPreviewOptions::TvdxZoomMode;
enum TvdxPreviewTool { ptHand, ptZoom };
using TvdxPageChangedEvent = std::function<void(QObject *sender, int pageNo)>;

// What a window hosting a preview control shows of it (the standard preview
// window implements it; a control on another form does without).
class IvdxPreviewHost {
public:
    virtual ~IvdxPreviewHost() = default;
    // Buttons after a change of the running state or of the pages.
    virtual void UpdateControls() = 0;
    virtual void UpdateZoomText() = 0;
    virtual void SetSaveAllTabsVisible(bool visible) = 0;
    virtual bool FindDown() const = 0;
    virtual void SetFindDown(bool down) = 0;
    virtual void SetOutlineDown(bool down) = 0;
    virtual void SetThumbDown(bool down) = 0;
    virtual void SetCloseCaption(const QString &caption) = 0;
    virtual void SetStatusText(int panel, const QString &text) = 0;
};

// One preview's text search: what is searched, how, and the current hit.
struct TvdxSearchState {
    QString Text;
    bool CaseSensitive = false;
    bool FindAll = false;
    bool FromBeginning = false;
    bool Found = false;
    // Bounding rectangle of the hit's text record, page pixels at scale 1.
    TRect FoundRect;
    // Record being examined, counted from 0 per page.
    int RecordCounter = 0;
    // Record of the current hit on its page; -1 starts at the first record.
    int LastFoundRecord = -1;
};

// Page metafile of one page as the search records it; the pages draw into
// the recorder at scale 1. Replaceable for tests.
using TvdxPageRecorder = std::function<QByteArray(TvdxCustomPreviewPages *pages, int index)>;
TvdxPageRecorder &vdxPreviewPageRecorder();

// Milliseconds of a steady clock (wrapping); replaceable for tests.
std::function<quint32()> &vdxPreviewTickCount();
// The preview's scale against 96 PPI; 1 after a control is made, PPI / 96
// after the preview window changes density.
double &vdxPreviewScaleFactor();

class TvdxPreview : public TvdxCustomPreview, public IvdxPreviewNavigation {
    Q_OBJECT
public:
    explicit TvdxPreview(QWidget *owner = nullptr);
    ~TvdxPreview() override;

    // --- TvdxCustomPreview
    TvdxReport *GetReport() override;
    void DoFinishInPlace(QObject *sender, bool refresh, bool modified) override;
    bool Init(TvdxReport *aReport, TvdxCustomPreviewPages *aPrevPages) override;
    void UnInit(TvdxReport *aReport) override;
    // True when this call took the first lock (and the snapshots).
    bool Lock() override;
    void Unlock(bool doUpdate = true) override;
    void RefreshReport() override;
    void InternalOnProgressStart(QObject *sender, int progressType, int progress) override;
    void InternalOnProgress(QObject *sender, int progressType, int progress) override;
    void InternalOnProgressStop(QObject *sender, int progressType, int progress) override;
    void AddPreviewTab(TvdxReport *aReport, const QString &tabName, const QString &tabCaption, bool freeObjects,
                       TvdxComponent *aDetailPage) override;
    void AddPreviewTabOrSwitch(TvdxReport *aReport, const QString &tabName, const QString &tabCaption,
                               bool freeObjects, TvdxComponent *aDetailPage) override;
    void RemoveTab(int tabIndex) override;
    bool HasTab(const QString &tabName) override;
    bool HasTab(TvdxReport *aReport) override;
    bool HasVisibleTabs() override;
    void PreviewPagesChanged() override;
    void SwitchToTab(const QString &tabName) override;
    void SwitchToTab(TvdxReport *aReport) override;
    void ClearAllTabs();

    // --- IvdxPreviewNavigation
    int PageNo() const override { return FPageNo; }
    void SetPageNo(int value) override;
    // Scrolls to a page (clamped) and a position in page pixels below its
    // top margin; 0 is the page top.
    void SetPosition(int pageN, int top) override;
    void RepaintPages() override;

    // --- navigation and zoom
    void First() { SetPageNo(1); }
    void Next() { SetPageNo(FPageNo + 1); }
    void Prior() { SetPageNo(FPageNo - 1); }
    void Last() { SetPageNo(PageCount()); }
    int PageCount();
    int GetTopPosition();
    double Zoom() const { return FZoom; }
    // At least 0.25, at most MaxZoom; switches to zmDefault and relayouts.
    void SetZoom(double value);
    // The largest zoom whose page layout stays within int pixels.
    double MaxZoom();
    TvdxZoomMode ZoomMode() const { return FZoomMode; }
    void SetZoomMode(TvdxZoomMode value);
    TvdxPreviewTool Tool = ptHand;
    bool Locked() const { return FLocks > 0; }
    // The relayout after any change of zoom, size, pages or panels.
    void UpdatePages();
    void MouseWheelScroll(int delta, TvdxShiftState shift, QPoint mousePos, bool horz);
    // Stops a running preparation.
    void Cancel();
    void ShowMessage(const QString &text);
    void HideMessage();

    // --- parts and look
    TvdxPreviewWorkspace *Workspace() const { return FWorkspace; }
    TvdxPreviewWorkspace *Thumbnail() const { return FThumbnail; }
    TvdxTreePanel *Outline() const { return FOutline; }
    TvdxTreeView *OutlineTree() const;
    TvdxPreviewSplitter *Splitter() const { return FSplitter; }
    TvdxPreviewSplitter *FindSplitter() const { return FFindSplitter; }
    TvdxSearchForm *SearchFrm() const { return FSearchFrm; }
    TvdxPreviewTabs *TabItems() const { return FTabItems.get(); }
    QTabBar *Tabs() const { return FTabs; }
    QFrame *MessagePanel() const { return FMessagePanel; }
    QLabel *MessageLabel() const { return FMessageLabel; }
    QMenu *OutlinePopup() const { return FOutlinePopup; }
    QMenu *SortPopup() const { return FSortPopUp; }
    TvdxToolPanelButton *SortButton() const { return FSortButton; }
    bool HighlightEditable() const;
    void SetHighlightEditable(bool value);
    TColor ActiveFrameColor() const;
    void SetActiveFrameColor(TColor value);
    TColor BackColor() const;
    void SetBackColor(TColor value);
    TColor FrameColor() const;
    void SetFrameColor(TColor value);
    TvdxScrollBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TvdxScrollBorderStyle value);
    TColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TColor value);
    bool OutlineVisible() const;
    void SetOutlineVisible(bool value);
    bool ThumbnailVisible() const;
    void SetThumbnailVisible(bool value);
    int OutlineWidth() const;
    void SetOutlineWidth(int value);
    TvdxTreeSortType OutlineTreeSortType() const { return FOutlineTreeSortType; }
    void SetOutlineTreeSortType(TvdxTreeSortType value);
    bool FindFmVisible() const;
    void SetFindFmVisible(bool value);
    bool EachReportInTab = false;
    bool HideScrolls() const;
    void SetHideScrolls(bool value);

    // --- outline
    void UpdateOutline();
    void OutlineClick(QTreeWidgetItem *node);
    // Tool buttons (tags 0, 13, 14) and sort menu items (tags 31, 32, 33).
    void OutlineToolClick(QObject *sender);
    void SetOutlineExpanded(bool expanded);

    // --- search
    bool FindText(const QString &searchString, bool fromTop, bool isCaseSensitive);
    bool FindTextFound() const { return FSearch.Found; }
    void FindTextClear();
    // Ctrl+F: toggles the search panel.
    void Find();
    // F3: the next hit after the current one.
    void FindNext();
    // Scrolls to the current hit's page without jumping to its top.
    void ShowFoundPage();
    // The search panel's Find button (and Enter in its text box).
    void FindButtonClick();
    // A node picked in the panel's result tree.
    void FindResultChange(QTreeWidgetItem *node);
    TvdxSearchState &SearchState() { return FSearch; }
    bool AllowF3() const { return FAllowF3; }
    void SetAllowF3(bool value) { FAllowF3 = value; }

    // --- document commands
    void Print();
    // Answers whether the export ran to its end.
    bool Export(TvdxCustomExportFilter *filter, bool exportsAllTabs = false);
    bool CompositeExport(TvdxCustomExportFilter *filter);
    void LoadFromFile();
    void LoadFromFile(const QString &fileName);
    void SaveToFile();
    void SaveToFile(const QString &fileName);
    void PageSetupDlg();
    void PageSetupDialog() { PageSetupDlg(); }
    void Edit();
    void AddPage();
    void DeletePage();
    void Clear();
    void ShowTemplate();

    // --- state the parts and the window read
    bool Running() const { return FRunning; }
    bool Refreshing() const { return FRefreshing; }
    // The last run was stopped before its end: its pages are not the whole report.
    bool Incomplete() const { return FIncomplete; }
    bool Initialized() const { return FInitialized; }
    // Page held current while the zoom changes; -1 when none.
    int SavedPageNo = -1;
    // The printer list the page settings offer papers from; the
    // process-wide one when none.
    TvdxPrinters *Printers = nullptr;
    // The report's preview buttons include the named one ("pbSave").
    bool HasButton(TvdxPreviewOptions::TvdxPreviewButton button);
    IvdxPreviewHost *Host() const;
    // Empties both page lists, the outline and the scroll ranges.
    void ClearPageLists();
    // The current page becomes PageNo without scrolling any view.
    void ActivatePage(int pageNo);
    void DoPageChanged();
    // The text of a string resource, or Fallback when it has none.
    static QString ResText(const QString &key, const QString &fallback);

    // Events (Sender is the control, or the workspace for OnMouseDown).
    TvdxPageChangedEvent OnPageChanged;
    std::function<void(QObject *sender)> OnClick;
    std::function<void(QObject *sender)> OnDblClick;
    std::function<void(QObject *sender, TvdxMouseButton button, TvdxShiftState shift, int x, int y)> OnMouseDown;

    // Pages between status updates while a report prepares (after its
    // second page).
    quint32 ProgressInterval() const { return FTick; }
    // Width of a vertical scroll bar at the control's density.
    int ScrollBarWidth() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TvdxPreviewTabs;
    void layoutParts();
    void createSortPopup();
    void applyOutlineSort();
    void addOutlineNodes(QTreeWidgetItem *parent, int depth);
    void tabsChange();
    void tabsMouseUp(QMouseEvent *event);
    void setTabsVisible(bool visible);
    void addTabCloseImage();
    bool guarded(const char *command);
    void reportFailure(const QString &text);

    bool DesignerFSearchFrmVisible = false;
    bool FAllowF3 = false;
    TvdxScrollBorderStyle FBorderStyle = bsSingle;
    QPushButton *FCancelButton = nullptr;
    TvdxToolPanelButton *FSortButton = nullptr;
    QMenu *FSortPopUp = nullptr;
    int FLocks = 0;
    QLabel *FMessageLabel = nullptr;
    QFrame *FMessagePanel = nullptr;
    TvdxTreePanel *FOutline = nullptr;
    TvdxSearchForm *FSearchFrm = nullptr;
    TvdxPreviewSplitter *FFindSplitter = nullptr;
    TColor FOutlineColor = clWindow;
    QMenu *FOutlinePopup = nullptr;
    int FPageNo = 1;
    bool FRefreshing = false;
    bool FRunning = false;
    bool FIncomplete = false;
    TvdxPreviewSplitter *FSplitter = nullptr;
    TvdxPreviewWorkspace *FThumbnail = nullptr;
    quint32 FTick = 0;
    TvdxPreviewWorkspace *FWorkspace = nullptr;
    double FZoom = 1.0;
    TvdxZoomMode FZoomMode = TvdxPreviewOptions::zmDefault;
    QTabBar *FTabs = nullptr;
    bool FInitialized = false;
    bool FCalledFromPreview = false;
    std::unique_ptr<TvdxPreviewTabs> FTabItems;
    int FTabImages = 0;
    TvdxTreeSortType FOutlineTreeSortType = dtsUnsorted;
    bool FUnion = true;
    bool FGeneralDialog = true;
    TvdxSearchState FSearch;
    int FOutlineWidth = 120;
    bool FOutlineShown = false;
    bool FThumbShown = false;
    bool FFindShown = false;
};
