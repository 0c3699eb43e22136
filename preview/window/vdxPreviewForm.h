// The standard preview window: a preview control filling the window, a
// toolbar mapping its buttons to the control's commands, a zoom box, a page
// field, a style-sheet selector, a status bar, export and save menus built
// from the registries and a right-click menu that repeats the toolbar.
#pragma once
#include "preview/control/vdxPreview.h"
#include "report/vdxClass_export.h"
#include "report/vdxPreviewServices.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class TvdxComboBox;
class TvdxCustomIOTransport;

class TvdxPreviewForm : public TvdxCustomPreviewForm, public IvdxPreviewHost {
    Q_OBJECT
public:
    explicit TvdxPreviewForm(QWidget *owner = nullptr);
    ~TvdxPreviewForm() override;

    // --- TvdxCustomPreviewForm
    void Init(TvdxReport *report) override;
    TvdxCustomPreview *Preview() const override { return FPreview; }
    // Headless runs do not wait: the window is filled, the hook (when set)
    // looks at it, and mrOk comes back.
    Q_INVOKABLE int ShowModal() override;
    void SetMessageText(const QString &value, bool isHint) override;

    TvdxPreview *PreviewControl() const { return FPreview; }
    TvdxReport *Report() const;
    void SwitchToFullScreen();
    bool FullScreen() const { return FFullScreen; }
    // Runs instead of the modal loop when set (tests, headless hosts).
    static std::function<int(TvdxPreviewForm *)> &ShowModalHook();
    // Shows the window application-modal and returns once it is closed.
    int RunModal();

    // --- IvdxPreviewHost
    void UpdateControls() override;
    void UpdateZoomText() override;
    void SetSaveAllTabsVisible(bool visible) override;
    bool FindDown() const override;
    void SetFindDown(bool down) override;
    void SetOutlineDown(bool down) override;
    void SetThumbDown(bool down) override;
    void SetCloseCaption(const QString &caption) override;
    void SetStatusText(int panel, const QString &text) override;

    // --- handlers
    void PrintBClick();
    void OpenBClick();
    void SaveBClick();
    void FindBClick();
    void ZoomPlusBClick();
    void ZoomMinusBClick();
    // itemIndex: the list item picked, or -1 for typed text.
    void ZoomCBClick(int itemIndex = -1);
    void FullScreenBtnClick() { SwitchToFullScreen(); }
    void OutlineBClick();
    void ThumbBClick();
    void PageSettingsBClick();
    void DesignerBClick();
    void FirstBClick();
    void PriorBClick();
    void NextBClick();
    void LastBClick();
    void NewPageBClick();
    void DelPageBClick();
    void HighlightEditableTBClick();
    void CancelBClick();
    void PageEClick();
    void PdfBClick();
    void EmailBClick();
    void ExportMenuClick(int registryIndex);
    void ExportAllTabsMenuClick(int registryIndex);
    void SaveToTransportClick(int targetIndex);
    void Showtemplate1Click();
    void CopyCmdExecute();
    void PasteCmdExecute();
    void RightMenuPopup();
    void CollapseAllClick();
    void ExpandAllClick();
    void StyleSheetCBChange(int index);
    void PreviewPageChanged(QObject *sender, int pageNo);
    void UpdateStylePanel();
    void BuildExportMenus();

    // --- parts
    QToolBar *ToolBar;
    QAction *PrintB, *OpenB, *SaveB, *SaveAllTabsB, *PdfB, *EmailB, *FindB, *Sep1, *ZoomPlusB, *Sep3, *ZoomMinusB,
        *FullScreenBtn, *Sep2, *OutlineB, *ThumbB, *PageSettingsB, *DesignerB, *Sep5, *FirstB, *PriorB, *Sep4, *NextB,
        *LastB, *HighlightEditableTB, *TBPanel1, *CancelBAction, *SepStyleAction, *StylePanAction;
    TvdxComboBox *ZoomCB;
    QLineEdit *PageE;
    QLabel *OfNL;
    QToolButton *CancelB;
    QWidget *SepStyle;
    QWidget *StylePan;
    QLabel *StyleLabel;
    TvdxComboBox *StyleSheetCB;
    QStatusBar *StatusBar;
    QLabel *StatusPanels[3];
    QMenu *ExportPopup;
    QMenu *ExportAllTabsPopup;
    QMenu *HiddenMenu;
    QAction *Showtemplate1;
    QMenu *RightMenu;
    QAction *CopyCmd, *PasteCmd, *CollapseMI, *ExpandMI, *N1;
    // The save targets: description and IO transport.
    QList<QPair<QString, TvdxCustomIOTransport *>> FilterList() const { return FFilterList; }

protected:
    void UpdateResouces() override;
    void UpdateFormPPI(int newPPI) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void layoutForm();
    void setCaption();
    void buildRightMenu();
    bool hasDrillDownGroups();
    void setDrillDown(bool expanded);
    bool has(TvdxPreviewOptions::TvdxPreviewButton button);
    QAction *addButton(const QString &name, int image, bool check, void (TvdxPreviewForm::*handler)());

    TvdxPreview *FPreview = nullptr;
    QList<QPair<QString, TvdxCustomIOTransport *>> FFilterList;
    Qt::WindowStates FOldState;
    bool FFullScreen = false;
    QPointer<TvdxCustomExportFilter> FPDFExport;
    QPointer<TvdxCustomExportFilter> FEmailExport;
    QList<QAction *> FRightMenuButtons;
};
