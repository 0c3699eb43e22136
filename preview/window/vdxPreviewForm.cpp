/*
 * Builds the report preview window: a toolbar, a status bar and menus laid out by hand around one
 * TvdxPreview, which does the work on the pages. The constructor creates the widgets and then the
 * preview, and Init binds a report and shows the buttons its preview options ask for. After that
 * the click handlers mostly forward to FPreview, while PreviewPageChanged, UpdateControls and
 * UpdateZoomText carry its state back to the labels and buttons. The report is not stored here but
 * asked from FPreview, so option checks answer no until Init has bound one. A running report
 * blocks closing and disables most commands.
 */
#include "preview/window/vdxPreviewForm.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "preview/vdxComboBox.h"
#include "preview/workspace/vdxPreviewWorkspace.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QMouseEvent>
#include <QWheelEvent>
#include <climits>

namespace {

// Gives an empty icon when the image list is missing or the index lies outside it, so a button is
// still created, just without a picture.
QIcon formButtonIcon(int index)
{
    TvdImageList *images = GetImageResources()->PreviewButtonImages();
    if (!images || index < 0 || index >= images->Count())
        return QIcon();
    return images->Icon(index);
}

// "%d" placeholders filled in order.
QString formFormatInts(QString text, std::initializer_list<int> values)
{
    // The search starts at the front each time, which works because the inserted digits can't form
    // a new placeholder. "Page %d of %d" with 3 and 12 becomes "Page 3 of 12". Surplus values are
    // dropped, and surplus placeholders stay in the text as they are.
    for (int v : values) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(v));
    }
    return text;
}

} // namespace

// Hands out a reference to one shared function object, so a caller replaces the modal display for
// the whole process by assigning to it. It starts empty, and ShowModal then goes its normal way.
std::function<int(TvdxPreviewForm *)> &TvdxPreviewForm::ShowModalHook()
{
    static std::function<int(TvdxPreviewForm *)> hook;
    return hook;
}

// Creates the widgets in dependency order: toolbar, status bar and menus first, since the three
// calls at the end work on them.
TvdxPreviewForm::TvdxPreviewForm(QWidget *owner) : TvdxCustomPreviewForm(owner)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(819, 622);
    setMinimumSize(0, 0);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        RightMenuPopup();
        RightMenu->popup(mapToGlobal(p));
    });

    // The toolbar, its buttons in order.
    ToolBar = new QToolBar(this);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ExportPopup = new QMenu(this);
    ExportAllTabsPopup = new QMenu(this);
    // The order of these calls is the order on the toolbar. The number is an index into the
    // preview button images; the name stands in as text until UpdateResouces sets the real
    // captions.
    PrintB = addButton(QStringLiteral("PrintB"), 2, false, &TvdxPreviewForm::PrintBClick);
    OpenB = addButton(QStringLiteral("OpenB"), 0, false, &TvdxPreviewForm::OpenBClick);
    // No click handler: the button opens the menu attached to it, and FormCreate sets the popup
    // mode that makes a plain click do so.
    SaveB = addButton(QStringLiteral("SaveB"), 1, false, nullptr);
    SaveB->setMenu(ExportPopup);
    SaveAllTabsB = addButton(QStringLiteral("SaveAllTabsB"), 34, false, nullptr);
    SaveAllTabsB->setMenu(ExportAllTabsPopup);
    SaveAllTabsB->setVisible(false);
    PdfB = addButton(QStringLiteral("PdfB"), 24, false, &TvdxPreviewForm::PdfBClick);
    EmailB = addButton(QStringLiteral("EmailB"), 23, false, &TvdxPreviewForm::EmailBClick);
    FindB = addButton(QStringLiteral("FindB"), 4, true, &TvdxPreviewForm::FindBClick);
    Sep1 = ToolBar->addSeparator();
    ZoomPlusB = addButton(QStringLiteral("ZoomPlusB"), 15, false, &TvdxPreviewForm::ZoomPlusBClick);
    auto *zoomPanel = new QWidget(ToolBar);
    // Wide enough for "200%" in the platform's font.
    zoomPanel->setFixedWidth(68);
    ZoomCB = new TvdxComboBox(zoomPanel);
    ZoomCB->setEditable(true);
    ZoomCB->setGeometry(4, 0, 61, 21);
    ZoomCB->SetListWidth(100);
    // Typed zoom values are applied but not added to the list, because ZoomCBClick and
    // UpdateResouces address entries by fixed position.
    ZoomCB->setInsertPolicy(QComboBox::NoInsert);
    ZoomCB->setEditText(QStringLiteral("100%"));
    // The filter takes Enter and limits typing to digits; see eventFilter.
    ZoomCB->lineEdit()->installEventFilter(this);
    connect(ZoomCB, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { ZoomCBClick(index); });
    // Sep3 is the action that wraps the zoom panel. A widget placed in a toolbar is shown or
    // hidden through this action, not through the widget itself, so it is kept for Init. Sep4 does
    // the same for the page number panel.
    Sep3 = ToolBar->addWidget(zoomPanel);
    ZoomMinusB = addButton(QStringLiteral("ZoomMinusB"), 16, false, &TvdxPreviewForm::ZoomMinusBClick);
    FullScreenBtn = addButton(QStringLiteral("FullScreenBtn"), 22, false, &TvdxPreviewForm::FullScreenBtnClick);
    Sep2 = ToolBar->addSeparator();
    OutlineB = addButton(QStringLiteral("OutlineB"), 12, true, &TvdxPreviewForm::OutlineBClick);
    ThumbB = addButton(QStringLiteral("ThumbB"), 5, true, &TvdxPreviewForm::ThumbBClick);
    auto *panels = new QActionGroup(this);
    // At most one of the two panel buttons is down, and clicking the one that is down releases it.
    // The button released by the group emits toggled but not triggered, so its click handler does
    // not run.
    panels->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    panels->addAction(OutlineB);
    panels->addAction(ThumbB);
    PageSettingsB = addButton(QStringLiteral("PageSettingsB"), 7, false, &TvdxPreviewForm::PageSettingsBClick);
    DesignerB = addButton(QStringLiteral("DesignerB"), 21, false, &TvdxPreviewForm::DesignerBClick);
    Sep5 = ToolBar->addSeparator();
    FirstB = addButton(QStringLiteral("FirstB"), 8, false, &TvdxPreviewForm::FirstBClick);
    PriorB = addButton(QStringLiteral("PriorB"), 9, false, &TvdxPreviewForm::PriorBClick);
    auto *pagePanel = new QWidget(ToolBar);
    pagePanel->setFixedWidth(73);
    PageE = new QLineEdit(pagePanel);
    PageE->setGeometry(4, 1, 37, 20);
    PageE->setFrame(false);
    // With a validator set, returnPressed comes only for acceptable input, so Enter in an empty
    // box does not reach PageEClick.
    PageE->setValidator(new QIntValidator(0, INT_MAX, PageE));
    PageE->setText(QStringLiteral("1"));
    connect(PageE, &QLineEdit::returnPressed, this, [this] { PageEClick(); });
    OfNL = new QLabel(QStringLiteral("of N"), pagePanel);
    OfNL->move(48, 3);
    Sep4 = ToolBar->addWidget(pagePanel);
    NextB = addButton(QStringLiteral("NextB"), 10, false, &TvdxPreviewForm::NextBClick);
    LastB = addButton(QStringLiteral("LastB"), 11, false, &TvdxPreviewForm::LastBClick);
    HighlightEditableTB =
        addButton(QStringLiteral("HighlightEditableTB"), 25, true, &TvdxPreviewForm::HighlightEditableTBClick);
    auto *spacer = new QWidget(ToolBar);
    spacer->setFixedWidth(35);
    TBPanel1 = ToolBar->addWidget(spacer);
    CancelB = new QToolButton(ToolBar);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    CancelB->setText(QStringLiteral("Close"));
    CancelB->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CancelB->setFixedWidth(68);
    connect(CancelB, &QToolButton::clicked, this, [this] { CancelBClick(); });
    CancelBAction = ToolBar->addWidget(CancelB);
    SepStyle = new QWidget(ToolBar);
    SepStyle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    SepStyleAction = ToolBar->addWidget(SepStyle);
    StylePan = new QWidget(ToolBar);
    StylePan->setFixedWidth(200);
    StyleLabel = new QLabel(QStringLiteral("Report style:"), StylePan);
    StyleLabel->move(0, 3);
    StyleSheetCB = new TvdxComboBox(StylePan);
    StyleSheetCB->setGeometry(73, 0, 125, 21);
    connect(StyleSheetCB, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { StyleSheetCBChange(i); });
    StylePanAction = ToolBar->addWidget(StylePan);
    StylePanAction->setVisible(false);

    // The status bar: page text, progress message, hint.
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Starting widths. The first panel keeps its 200 pixels, while layoutForm stretches the other
    // two over the rest of the bar.
    const int widths[3] = {200, 50, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setFixedWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusBar->addWidget(StatusPanels[i]);
    }

    // Menus.
    HiddenMenu = new QMenu(this);
    Showtemplate1 = HiddenMenu->addAction(QStringLiteral("Show template"));
    connect(Showtemplate1, &QAction::triggered, this, [this] { Showtemplate1Click(); });
    RightMenu = new QMenu(this);
    connect(RightMenu, &QMenu::aboutToShow, this, [this] { RightMenuPopup(); });
    CopyCmd = new QAction(formButtonIcon(26), QStringLiteral("Copy content"), this);
    CopyCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    CopyCmd->setShortcutContext(Qt::WindowShortcut);
    connect(CopyCmd, &QAction::triggered, this, [this] { CopyCmdExecute(); });
    PasteCmd = new QAction(formButtonIcon(27), QStringLiteral("Paste content"), this);
    PasteCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    PasteCmd->setShortcutContext(Qt::WindowShortcut);
    connect(PasteCmd, &QAction::triggered, this, [this] { PasteCmdExecute(); });
    // The actions are added to the form as well as to the menu, so their shortcuts work without
    // the menu having been opened.
    addAction(CopyCmd);
    addAction(PasteCmd);
    RightMenu->addAction(CopyCmd);
    RightMenu->addAction(PasteCmd);
    CollapseMI = RightMenu->addAction(formButtonIcon(13), QStringLiteral("Collapse all"));
    connect(CollapseMI, &QAction::triggered, this, [this] { CollapseAllClick(); });
    ExpandMI = RightMenu->addAction(formButtonIcon(14), QStringLiteral("Expand all"));
    connect(ExpandMI, &QAction::triggered, this, [this] { ExpandAllClick(); });
    N1 = RightMenu->addSeparator();

    // The order counts: FormCreate needs the toolbar buttons, UpdateResouces needs the buttons,
    // labels and menu items, and layoutForm places the preview that FormCreate creates.
    FormCreate();
    UpdateResouces();
    layoutForm();
}

// Child widgets are destroyed by the base class after this body, when the members of this class
// are already gone. Whatever could call back into the form has to be cut off here.
TvdxPreviewForm::~TvdxPreviewForm()
{
    // Closed while active, the window hands its focus on as its widgets go:
    // the zoom box's text then commits, and must not reach this half-gone form.
    if (ZoomCB)
        ZoomCB->disconnect(this);
    if (FPreview)
        FPreview->FindTextClear();
    FFilterList.clear();
}

// Adds one toolbar button as an action owned by the form. A null handler leaves the click
// unconnected, as for the buttons that carry a menu. The image index is also kept as a property on
// the action, and the button widget gets the action's name so that both can be found by it.
QAction *TvdxPreviewForm::addButton(const QString &name, int image, bool check, void (TvdxPreviewForm::*handler)())
{
    auto *action = new QAction(formButtonIcon(image), name, this);
    action->setObjectName(name);
    action->setCheckable(check);
    action->setProperty("vdxImage", image);
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    ToolBar->addAction(action);
    if (auto *button = qobject_cast<QToolButton *>(ToolBar->widgetForAction(action)))
        button->setObjectName(name);
    return action;
}

// Creates the preview and wires its callbacks to the form. It looks up button widgets through the
// toolbar, so it must run after the buttons were added.
void TvdxPreviewForm::FormCreate()
{
    FPreview = new TvdxPreview(this);
    FPreview->SetBorderStyle(bsNone);
    FPreview->OnPageChanged = [this](QObject *sender, int pageNo) { PreviewPageChanged(sender, pageNo); };
    FPreview->OnDblClick = [this](QObject *) {
        // A double click leaves full screen but never enters it.
        if (FFullScreen)
            SwitchToFullScreen();
    };
    if (auto *saveButton = qobject_cast<QToolButton *>(ToolBar->widgetForAction(SaveB)))
        saveButton->setPopupMode(QToolButton::InstantPopup);
    if (auto *allTabs = qobject_cast<QToolButton *>(ToolBar->widgetForAction(SaveAllTabsB)))
        allTabs->setPopupMode(QToolButton::InstantPopup);
    if (auto *designer = qobject_cast<QToolButton *>(ToolBar->widgetForAction(DesignerB)))
        designer->installEventFilter(this);
    FPreview->setFocus();
    FFullScreen = false;
    FPDFExport = nullptr;
    FEmailExport = nullptr;
}

TvdxReport *TvdxPreviewForm::Report() const { return FPreview ? FPreview->GetReport() : nullptr; }

// Tests one flag in the report's set of preview buttons. Without a report the answer is false, so
// a button that depends on it is hidden.
bool TvdxPreviewForm::has(TvdxPreviewOptions::TvdxPreviewButton button)
{
    TvdxReport *report = Report();
    return report && report->PreviewOptions()->Buttons().testFlag(button);
}

// ---------------------------------------------------------------------------
void TvdxPreviewForm::Init(TvdxReport *report)
{
    // A form that was closed before can be initialised again, so the flag set by closeEvent is
    // taken back.
    m_isClosing = false;
    FFilterList.clear();
    vdxFillIOTransportList(FFilterList, fvPreview);
    if (!report)
        return;
    // This must precede the option checks below: has() gets the report from the preview, not from
    // the parameter.
    FPreview->Init(report, report->PreviewPages());
    TvdxPreviewOptions *o = report->PreviewOptions();
    DesignerB->setEnabled(o->AllowEdit());
    PrintB->setVisible(has(TvdxPreviewOptions::pbPrint));
    OpenB->setVisible(has(TvdxPreviewOptions::pbLoad));
    // One button serves both saving and exporting, so either option is enough to show it.
    SaveB->setVisible(has(TvdxPreviewOptions::pbSave) || has(TvdxPreviewOptions::pbExport));
    FindB->setVisible(has(TvdxPreviewOptions::pbFind));
    HighlightEditableTB->setVisible(has(TvdxPreviewOptions::pbInplaceEdit) && o->AllowPreviewEdit());
    PdfB->setVisible(false);
    EmailB->setVisible(false);
    const bool zoom = has(TvdxPreviewOptions::pbZoom);
    ZoomPlusB->setVisible(zoom);
    ZoomMinusB->setVisible(zoom);
    Sep3->setVisible(zoom);
    FullScreenBtn->setVisible(zoom && !has(TvdxPreviewOptions::pbNoFullScreen));
    Sep1->setVisible(zoom);
    OutlineB->setVisible(has(TvdxPreviewOptions::pbOutline));
    ThumbB->setVisible(has(TvdxPreviewOptions::pbOutline));
    PageSettingsB->setVisible(has(TvdxPreviewOptions::pbPageSetup));
    DesignerB->setVisible(has(TvdxPreviewOptions::pbEdit));
    // For an action, isVisible() is its own flag and not whether it is on screen, so this works
    // before the window is shown. The separator goes when neither button beside it is left.
    Sep2->setVisible(PageSettingsB->isVisible() || DesignerB->isVisible());
    const bool navigator = has(TvdxPreviewOptions::pbNavigator);
    for (QAction *a : {FirstB, PriorB, NextB, LastB, Sep4})
        a->setVisible(navigator);
    Sep5->setVisible(navigator);
    CancelBAction->setVisible(!has(TvdxPreviewOptions::pbNoClose));
    if (o->Maximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    // A zoom mode wins over the number; the fixed zoom factor is used only with zmDefault.
    if (o->ZoomMode() != TvdxPreviewOptions::zmDefault)
        FPreview->SetZoomMode(o->ZoomMode());
    else
        FPreview->SetZoom(o->Zoom());
    ToolBar->setToolButtonStyle(o->ShowCaptions() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    {
        const QSignalBlocker block(ZoomCB);
        ZoomCB->clear();
        // The positions are fixed: 0 to 5 are percentages, 6 is page width and 7 is whole page.
        // ZoomCBClick and UpdateResouces rely on them, so a new entry means changing both.
        ZoomCB->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                          QStringLiteral("150%"), QStringLiteral("200%"),
                          TvdxPreview::ResText(QStringLiteral("zmPageWidth"), QStringLiteral("Page width")),
                          TvdxPreview::ResText(QStringLiteral("zmWholePage"), QStringLiteral("Whole page"))});
        // No entry stays selected, since the actual zoom may match none of them; UpdateZoomText
        // then writes the real value into the edit field.
        ZoomCB->setCurrentIndex(-1);
    }
    UpdateZoomText();
    setCaption();
    BuildExportMenus();
    UpdateControls();
    UpdateStylePanel();
    // No page has changed yet, but this fills the status text, the page box and the page count for
    // the newly bound report.
    PreviewPageChanged(FPreview, FPreview->PageNo());
}

// Uses the report's name as the window title, or the general preview title when there is no report
// or its name is empty.
void TvdxPreviewForm::setCaption()
{
    TvdxReport *report = Report();
    const QString name = report ? report->ReportOptions()->Name() : QString();
    setWindowTitle(name.isEmpty() ? TvdxPreview::ResText(QStringLiteral("100"), QStringLiteral("Preview")) : name);
}

// Tries three ways in turn: an installed hook decides the result itself, a headless run returns
// mrOk without showing anything, and otherwise the real modal loop runs.
int TvdxPreviewForm::ShowModal()
{
    if (auto &hook = ShowModalHook())
        return hook(this);
    if (QtUiProvider::IsHeadless())
        return mrOk;
    return RunModal();
}

// The result is mrOk however the window was closed, so callers can't tell from it what the user
// did.
int TvdxPreviewForm::RunModal()
{
    vdRunModal(*this);
    return mrOk;
}

// Writes to the hint panel or the progress panel. Unchanged text is skipped to save the repaint,
// and changed text is painted at once, so it shows even while a run keeps the event loop from
// getting to it.
void TvdxPreviewForm::SetMessageText(const QString &value, bool isHint)
{
    QLabel *panel = StatusPanels[isHint ? 2 : 1];
    if (panel->text() == value || (isHint && value.isEmpty() && panel->text().isEmpty()))
        return;
    panel->setText(value);
    StatusBar->repaint();
}

// ---------------------------------------------------------------------------
void TvdxPreviewForm::UpdateControls()
{
    const bool running = FPreview->Running();
    StyleSheetCB->setEnabled(!running);
    UpdateStylePanel();
    const bool hasPages = FPreview->PageCount() >= 1;
    for (QAction *b : {PrintB, OpenB, SaveB, PdfB, EmailB, FindB, PageSettingsB})
        b->setEnabled(!running && hasPages);
    // Must follow the loop, which also switches this button off when there are no pages. Loading a
    // file needs none, so an idle, empty preview ends with OpenB enabled and PrintB disabled.
    OpenB->setEnabled(!running);
    TvdxReport *report = Report();
    DesignerB->setEnabled(!running && report && report->PreviewOptions()->AllowEdit());
    // The find button shows whether the panel is open; the others are plain buttons.
    FindB->setChecked(FPreview->FindFmVisible());
    // Menu items that mirror a toolbar button carry it in the "vdxButton" property. They copy its
    // state last, when the buttons have their final values.
    for (QAction *item : std::as_const(FRightMenuButtons))
        if (auto *button = item->property("vdxButton").value<QAction *>())
            item->setEnabled(button->isEnabled());
    // The expand and collapse items and their separator show only for a report with drill-down
    // groups, and not during a run.
    const bool drill = !running && hasDrillDownGroups();
    ExpandMI->setVisible(drill);
    CollapseMI->setVisible(drill);
    N1->setVisible(drill);
}

// Refills the style list from the preview pages. The panel needs active styles and at least two
// style sheets, as a single one leaves nothing to choose.
void TvdxPreviewForm::UpdateStylePanel()
{
    TvdxCustomPreviewPages *pages = FPreview->PreviewPages();
    const bool active = pages && pages->IsStylesActive() && pages->Styles();
    StylePanAction->setVisible(active);
    if (!active)
        return;
    QStringList names;
    pages->Styles()->GetStyleSheetList(names);
    const QSignalBlocker block(StyleSheetCB);
    StyleSheetCB->clear();
    StyleSheetCB->addItems(names);
    StylePanAction->setVisible(names.size() > 1);
    const int i = names.indexOf(pages->Styles()->ActiveStyleSheet());
    // An active style that is not in the list gives -1 and falls back to entry 0, the one
    // StyleSheetCBChange treats as no named style.
    StyleSheetCB->setCurrentIndex(i > 0 ? i : 0);
}

void TvdxPreviewForm::StyleSheetCBChange(int index)
{
    TvdxCustomPreviewPages *pages = FPreview->PreviewPages();
    if (index < 0 || !pages)
        return;
    // Entry 0 is passed on as an empty name whatever its text says; later entries go by their
    // text.
    pages->SetActiveStyleSheet(index == 0 ? QString() : StyleSheetCB->itemText(index));
    FPreview->RepaintPages();
}

// Shows the zoom factor as a whole percentage, so 1.25 reads "125%". Signals are blocked so that
// writing the text is not taken for input.
void TvdxPreviewForm::UpdateZoomText()
{
    const QSignalBlocker block(ZoomCB);
    ZoomCB->setEditText(QString::number(vdxPreviewRound(FPreview->Zoom() * 100)) + QLatin1Char('%'));
}

void TvdxPreviewForm::SetSaveAllTabsVisible(bool visible)
{
    SaveAllTabsB->setVisible(visible);
}

bool TvdxPreviewForm::FindDown() const { return FindB->isChecked(); }
void TvdxPreviewForm::SetFindDown(bool down) { FindB->setChecked(down); }
void TvdxPreviewForm::SetOutlineDown(bool down) { OutlineB->setChecked(down); }
void TvdxPreviewForm::SetThumbDown(bool down) { ThumbB->setChecked(down); }
void TvdxPreviewForm::SetCloseCaption(const QString &caption) { CancelB->setText(caption); }

void TvdxPreviewForm::SetStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 3)
        StatusPanels[panel]->setText(text);
}

// Refreshes the status text, the page count label and the page box. In a run before the final pass
// the total is not known yet, so the status shows the number of pages made so far and the count
// label keeps its old text.
void TvdxPreviewForm::PreviewPageChanged(QObject *, int pageNo)
{
    TvdxReport *report = Report();
    const int count = FPreview->PageCount();
    if (FPreview->Running() && report && report->Engine() && !report->Engine()->FinalPass)
        StatusPanels[0]->setText(TvdxPreview::ResText(QStringLiteral("clFirstPass"), QStringLiteral("First pass: page "))
                                 + QLatin1Char(' ') + QString::number(count));
    else {
        QString status =
            formFormatInts(TvdxPreview::ResText(QStringLiteral("clPageOf"), QStringLiteral("Page %d of %d")), {pageNo, count});
        if (FPreview->Incomplete())
            status += TvdxPreview::ResText(QStringLiteral("clIncomplete"), QStringLiteral(" (stopped: the report is incomplete)"));
        StatusPanels[0]->setText(status);
        OfNL->setText(formFormatInts(TvdxPreview::ResText(QStringLiteral("clOf"), QStringLiteral("of %d")), {count}));
        OfNL->adjustSize();
        // The panel grows with its label so that long counts are not cut off: with the label at x
        // 48 and 40 pixels wide, it becomes 92 pixels.
        if (QWidget *panel = OfNL->parentWidget())
            panel->setFixedWidth(OfNL->x() + OfNL->width() + 4);
    }
    PageE->setText(QString::number(pageNo));
}

// ---------------------------------------------------------------------------
void TvdxPreviewForm::PrintBClick()
{
    FPreview->Print();
    setEnabled(true);
}

void TvdxPreviewForm::OpenBClick()
{
    FPreview->LoadFromFile();
    // Loading can replace the report's name and styles, so the title and the style list are read
    // again.
    setCaption();
    UpdateStylePanel();
}

void TvdxPreviewForm::SaveBClick() { FPreview->SaveToFile(); }

void TvdxPreviewForm::FindBClick()
{
    // The button has already flipped when its click arrives, so isChecked() is the wanted new
    // state. The visibility is then read back from the preview, and with the panel closed the
    // keyboard focus returns to the pages.
    FPreview->SetFindFmVisible(FindB->isChecked());
    if (!FPreview->FindFmVisible())
        FPreview->setFocus();
}

void TvdxPreviewForm::OutlineBClick() { FPreview->SetOutlineVisible(OutlineB->isChecked()); }
void TvdxPreviewForm::ThumbBClick() { FPreview->SetThumbnailVisible(ThumbB->isChecked()); }
void TvdxPreviewForm::HighlightEditableTBClick() { FPreview->SetHighlightEditable(HighlightEditableTB->isChecked()); }
void TvdxPreviewForm::PageSettingsBClick() { FPreview->PageSetupDlg(); }
void TvdxPreviewForm::DesignerBClick() { FPreview->Edit(); }
void TvdxPreviewForm::FirstBClick() { FPreview->First(); }
void TvdxPreviewForm::PriorBClick() { FPreview->Prior(); }
void TvdxPreviewForm::NextBClick() { FPreview->Next(); }
void TvdxPreviewForm::LastBClick() { FPreview->Last(); }
void TvdxPreviewForm::NewPageBClick() { FPreview->AddPage(); }
void TvdxPreviewForm::DelPageBClick() { FPreview->DeletePage(); }
void TvdxPreviewForm::Showtemplate1Click() { FPreview->ShowTemplate(); }
void TvdxPreviewForm::CopyCmdExecute() { FPreview->InternalCopy(); }

void TvdxPreviewForm::PasteCmdExecute()
{
    // Checked at the moment of use, because the shortcut can fire without the menu, whose popup is
    // what updates the command's state.
    if (FPreview->InternalIsPasteAvailable())
        FPreview->InternalPaste();
}

void TvdxPreviewForm::PdfBClick()
{
    // FormCreate leaves the export null, and the click then does nothing. EmailBClick works the
    // same way.
    if (FPDFExport)
        FPreview->Export(FPDFExport, false);
}

void TvdxPreviewForm::EmailBClick()
{
    if (FEmailExport)
        FPreview->Export(FEmailExport, false);
}

// Serves the Close button and the Escape key. During a run it stops the run and leaves the window
// open, so closing takes another press once the preview is idle.
void TvdxPreviewForm::CancelBClick()
{
    // A refresh is a run too: it is stopped, not left running without a window.
    if (FPreview->Running() || FPreview->Refreshing())
        FPreview->Cancel();
    else
        close();
}

void TvdxPreviewForm::PageEClick()
{
    bool ok = false;
    const int n = PageE->text().trimmed().toInt(&ok);
    // Text that is not a number sets the current page again, so the view stays where it is.
    FPreview->SetPageNo(ok ? n : FPreview->PageNo());
    FPreview->setFocus();
}

// Applies a zoom choice. Entries 6 and 7 select a mode, other entries are read as percentages, and
// a negative index takes the text in the edit field.
void TvdxPreviewForm::ZoomCBClick(int itemIndex)
{
    FPreview->setFocus();
    // Changing the zoom lays the pages out again, which can move the current page. It is saved
    // here, set again at the end, and -1 then marks that nothing is saved.
    FPreview->SavedPageNo = FPreview->PageNo();
    if (itemIndex == 6)
        FPreview->SetZoomMode(TvdxPreviewOptions::zmPageWidth);
    else if (itemIndex == 7)
        FPreview->SetZoomMode(TvdxPreviewOptions::zmWholePage);
    else {
        QString text = itemIndex >= 0 ? ZoomCB->itemText(itemIndex) : ZoomCB->currentText();
        // Accepts looser text than the key filter lets through, since text can also be pasted.
        // "62,5 %" loses its percent sign and spaces, the comma becomes a point, and 62.5 gives a
        // factor of 0.625.
        const qsizetype percent = text.indexOf(QLatin1Char('%'));
        if (percent >= 0)
            text.replace(percent, 1, QLatin1Char(' '));
        text.remove(QLatin1Char(' '));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Text that can't be read leaves the zoom alone, and the queued update below replaces it
        // with the real value.
        if (!text.isEmpty() && ok)
            FPreview->SetZoom(value / 100);
    }
    // The text follows the zoom once every relayout has run.
    QMetaObject::invokeMethod(this, [this] { UpdateZoomText(); }, Qt::QueuedConnection);
    FPreview->SetPageNo(FPreview->SavedPageNo);
    FPreview->SavedPageNo = -1;
}

void TvdxPreviewForm::ZoomPlusBClick()
{
    // The zoom is a factor, so this is a step of 25 percentage points: 1.0 becomes 1.25.
    FPreview->SetZoom(FPreview->Zoom() + 0.25);
    ZoomCBClick();
}

void TvdxPreviewForm::ZoomMinusBClick()
{
    FPreview->SetZoom(FPreview->Zoom() - 0.25);
    ZoomCBClick();
}

bool TvdxPreviewForm::hasDrillDownGroups()
{
    TvdxReport *report = Report();
    if (!report)
        return false;
    for (TvdxComponent *c : report->GetAllObjects())
        if (auto *header = qobject_cast<TvdxGroupHeader *>(c); header && header->DrillDown())
            return true;
    return false;
}

// Sets every drill-down group header to the same state and refreshes the report once, after the
// last header. A report without such headers is not refreshed.
void TvdxPreviewForm::setDrillDown(bool expanded)
{
    TvdxReport *report = Report();
    if (!report)
        return;
    FPreview->Lock();
    bool any = false;
    // The lock has to be released on a failure too, or the preview would stay locked; the
    // exception then goes on to the caller.
    try {
        for (TvdxComponent *c : report->GetAllObjects())
            if (auto *header = qobject_cast<TvdxGroupHeader *>(c); header && header->DrillDown()) {
                header->SetExpandDrillDown(expanded);
                any = true;
            }
        if (any) {
            // Single groups opened or closed earlier are forgotten before the refresh, so that the
            // common state set above applies.
            report->DrillState().clear();
            FPreview->RefreshReport();
            // Collapsing shortens the report, and the old position may no longer exist, so the
            // view returns to the start.
            if (!expanded)
                FPreview->SetPosition(0, 0);
        }
    } catch (...) {
        FPreview->Unlock(any);
        throw;
    }
    FPreview->Unlock(any);
}

void TvdxPreviewForm::CollapseAllClick() { setDrillDown(false); }
void TvdxPreviewForm::ExpandAllClick() { setDrillDown(true); }

// Brings the copy and paste items up to date just before the menu opens. Both need their own
// button option and permission to edit in the preview.
void TvdxPreviewForm::RightMenuPopup()
{
    TvdxReport *report = Report();
    const bool edit = report && report->PreviewOptions()->AllowPreviewEdit();
    CopyCmd->setVisible(has(TvdxPreviewOptions::pbCopy) && edit);
    PasteCmd->setVisible(has(TvdxPreviewOptions::pbPaste) && edit);
    CopyCmd->setEnabled(FPreview->SelectionList() && FPreview->SelectionList()->Count() > 0);
    // Pasting needs a selection as well as something to paste, hence the test on CopyCmd, which
    // must be set first.
    PasteCmd->setEnabled(CopyCmd->isEnabled() && FPreview->InternalIsPasteAvailable());
    CopyCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    PasteCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
}

// ---------------------------------------------------------------------------
void TvdxPreviewForm::SwitchToFullScreen()
{
    if (!FFullScreen) {
        StatusBar->hide();
        ToolBar->hide();
        // The state is saved before it is overwritten, so a window that was maximized comes back
        // maximized.
        FOldState = windowState();
        setWindowState(Qt::WindowFullScreen);
        FFullScreen = true;
    } else {
        setWindowState(FOldState);
        FFullScreen = false;
        StatusBar->show();
        ToolBar->show();
    }
    // Runs after the bars were hidden or shown, since the layout gives the preview whatever height
    // they leave.
    layoutForm();
}

// Refuses to close during a run, so the run is not left without its window. The closing flag is
// set only past that point, and the report's handler is called before the base class handles the
// event.
void TvdxPreviewForm::closeEvent(QCloseEvent *event)
{
    if (FPreview->Running()) {
        event->ignore();
        return;
    }
    m_isClosing = true;
    if (TvdxReport *report = Report(); report && report->OnClosePreview)
        report->OnClosePreview(this);
    TvdxCustomPreviewForm::closeEvent(event);
}

void TvdxPreviewForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape takes the path of the Close button, so it stops a run before it closes anything.
        CancelBClick();
        return;
    case Qt::Key_F11:
        SwitchToFullScreen();
        return;
    case Qt::Key_F1:
        if (TvdStringResources *res = GetResources())
            res->Help(this);
        return;
    default:
        TvdxCustomPreviewForm::keyPressEvent(event);
    }
}

void TvdxPreviewForm::wheelEvent(QWheelEvent *event)
{
    // The position is relative to the form, not to the preview that lies below the toolbar.
    const QPoint p = event->position().toPoint();
    if (p.x() == 32767 || p.y() == 32767)
        return;
    const int delta = event->angleDelta().y();
    FPreview->MouseWheelScroll(delta, TvdxShiftState(event->modifiers() & Qt::ControlModifier ? 4 : 0), p, false);
    event->accept();
}

// Watches two widgets: the zoom edit field for its keys and the designer button for right clicks.
// Returning true ends the event there; the rest goes to the base class.
bool TvdxPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ZoomCB->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The index -1 asks for the typed text instead of a list entry. The key is consumed,
            // so the box does not act on it as well.
            ZoomCBClick(-1);
            return true;
        }
        // Digits and Backspace only; moving and deleting keys stay usable.
        const QString t = key->text();
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
                             || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
                             || key->key() == Qt::Key_Home || key->key() == Qt::Key_End || t.isEmpty();
        // Keys without text and Ctrl combinations pass, so copying and pasting keep working.
        // Typing 7 goes through, while a letter or a percent sign is swallowed.
        if (!editing && !(t.size() == 1 && t[0].isDigit()) && !(key->modifiers() & Qt::ControlModifier))
            return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto *button = qobject_cast<QToolButton *>(watched);
            button && button == ToolBar->widgetForAction(DesignerB)
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            HiddenMenu->popup(button->mapToGlobal(QPoint(0, 0)));
            return true;
        }
    return TvdxCustomPreviewForm::eventFilter(watched, event);
}

void TvdxPreviewForm::resizeEvent(QResizeEvent *event)
{
    TvdxCustomPreviewForm::resizeEvent(event);
    // A window restored with no client area gets a usable size back.
    if (width() <= 0 || height() <= 0) {
        resize(803, 583);
        // The new size brings a resize event of its own, which does the layout.
        return;
    }
    layoutForm();
}

// Stacks the toolbar, the preview and the status bar without a layout manager. It must be called
// after anything that changes the height or visibility of a bar.
void TvdxPreviewForm::layoutForm()
{
    int top = 0, bottom = height();
    // isVisibleTo asks whether the bar would show together with the form, so the layout is right
    // even from the constructor, when nothing is on screen yet.
    if (ToolBar->isVisibleTo(this)) {
        const int h = ToolBar->sizeHint().height();
        ToolBar->setGeometry(0, 0, width(), h);
        top = h;
    }
    if (StatusBar->isVisibleTo(this)) {
        const int h = StatusBar->sizeHint().height();
        StatusBar->setGeometry(0, height() - h, width(), h);
        bottom = height() - h;
        // The two right panels share what the first one leaves: a width of 819 gives (819 - 200) /
        // 2 = 309 each. Below 200 the result would be negative and is held at 0.
        const int rest = std::max(0, (width() - 200) / 2);
        StatusPanels[1]->setFixedWidth(rest);
        StatusPanels[2]->setFixedWidth(rest);
    }
    // With a 26 pixel toolbar and a 22 pixel status bar, a form 622 high gives the preview 574
    // pixels. A window too low for both bars gives it 0, not a negative height.
    FPreview->setGeometry(0, top, width(), std::max(0, bottom - top));
}

// Adapts the window to a new screen resolution, with 96 as the unscaled base. At 144 the shared
// scale factor becomes 1.5 and the Close button 102 pixels wide. The layout comes last because the
// icon size changes the toolbar's height.
void TvdxPreviewForm::UpdateFormPPI(int newPPI)
{
    TvdxCustomPreviewForm::UpdateFormPPI(newPPI);
    vdxPreviewScaleFactor() = newPPI / 96.0;
    CancelB->setFixedWidth(vdxPreviewRound(newPPI * 68.0 / 96.0));
    if (TvdImageList *images = GetImageResources()->PreviewButtonImages())
        ToolBar->setIconSize(QSize(images->Width(), images->Height()));
    layoutForm();
}

// Sets the captions and tool tips from the string resources, and can be called again to replace
// them. The widgets must exist already, so the constructor calls it near its end.
void TvdxPreviewForm::UpdateResouces()
{
    TvdxCustomPreviewForm::UpdateResouces();
    // Each row holds a resource key and an English text for the caption, then the same for the
    // tool tip. The keys follow no order that could be computed: PdfB uses 154 and then 151.
    const struct {
        QAction *action;
        const char *caption, *captionText, *hint, *hintText;
    } texts[] = {
        {PrintB, "101", "Print", "102", "Print"},
        {OpenB, "103", "Open", "104", "Open"},
        {SaveB, "105", "Save", "106", "Save"},
        {SaveAllTabsB, "320", "Save all tabs", "321", "Save all tabs"},
        {FindB, "109", "Find", "110", "Find"},
        {PageSettingsB, "120", "Page Settings", "121", "Page Settings"},
        {DesignerB, "132", "Edit", "133", "Edit Page"},
        {FirstB, "134", "First", "135", "First Page"},
        {PriorB, "136", "Prior", "137", "Prior Page"},
        {NextB, "138", "Next", "139", "Next Page"},
        {LastB, "140", "Last", "141", "Last Page"},
        {FullScreenBtn, "149", "Full Screen", "150", "Full Screen"},
        {PdfB, "154", "PDF", "151", "Export to PDF"},
        {EmailB, "153", "E-mail", "152", "Send by E-mail"},
        {ZoomPlusB, "124", "Zoom In", "125", "Zoom In"},
        {ZoomMinusB, "126", "Zoom Out", "127", "Zoom Out"},
        {OutlineB, "128", "Outline", "129", "Report outline"},
        {ThumbB, "130", "Thumbnails", "131", "Thumbnails"},
        {HighlightEditableTB, "702", "Highlight", "701", "Highlight editable text"},
    };
    for (const auto &t : texts) {
        t.action->setText(TvdxPreview::ResText(QString::fromLatin1(t.caption), QString::fromLatin1(t.captionText)));
        t.action->setToolTip(TvdxPreview::ResText(QString::fromLatin1(t.hint), QString::fromLatin1(t.hintText)));
    }
    ZoomCB->setToolTip(TvdxPreview::ResText(QStringLiteral("119"), QStringLiteral("Zoom")));
    PageE->setToolTip(TvdxPreview::ResText(QStringLiteral("142"), QStringLiteral("Page Number")));
    CancelB->setText(TvdxPreview::ResText(QStringLiteral("clClose"), QStringLiteral("Close")));
    ExpandMI->setText(TvdxPreview::ResText(QStringLiteral("600"), QStringLiteral("Expand all")));
    CollapseMI->setText(TvdxPreview::ResText(QStringLiteral("601"), QStringLiteral("Collapse all")));
    CopyCmd->setText(TvdxPreview::ResText(QStringLiteral("160"), QStringLiteral("Copy content")));
    PasteCmd->setText(TvdxPreview::ResText(QStringLiteral("161"), QStringLiteral("Paste content")));
    // The string tables have no text of their own for this label.
    StyleLabel->setText(TvdxPreview::ResText(QStringLiteral("164"), QStringLiteral("Report style:")));
    // The list is empty until Init fills it with eight entries, so the constructor's call skips
    // this. Later calls rename the two mode entries in place, which keeps their positions.
    if (ZoomCB->count() > 6) {
        ZoomCB->setItemText(6, TvdxPreview::ResText(QStringLiteral("zmPageWidth"), QStringLiteral("Page width")));
        ZoomCB->setItemText(7, TvdxPreview::ResText(QStringLiteral("zmWholePage"), QStringLiteral("Whole page")));
    }
}
