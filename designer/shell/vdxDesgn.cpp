// The designer window: composition, lifecycle and the designer interface.
#include "designer/shell/vdxDesgn.h"

#include "core/vdPictureCache.h"
#include "designer/controls/vdxRuler.h"
#include "designer/controls/vdxScrollBox.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "core/vdResources.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/vdxDock.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

TvdxDesignerHooks &vdxDesignerHooks()
{
    static TvdxDesignerHooks hooks = vdxDefaultDesignerHooks();
    return hooks;
}

namespace vdxDesgn_cpp {

// The code page until the script editor plugs in its own.
class TvdxPlainCodeEditor : public TvdxDesignerCodeEditor {
public:
    explicit TvdxPlainCodeEditor(QWidget *parent) : TvdxDesignerCodeEditor(parent)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        m_edit = new QPlainTextEdit(this);
        m_edit->setObjectName(QStringLiteral("CodeWindow"));
        m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_edit->setFont(QFont(QStringLiteral("Courier New"), 10));
        l->addWidget(m_edit);
        setFocusProxy(m_edit);
        connect(m_edit, &QPlainTextEdit::cursorPositionChanged, this, &TvdxDesignerCodeEditor::caretMoved);
    }
    QStringList Lines() const override
    {
        QStringList lines = m_edit->toPlainText().split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    void SetLines(const QStringList &lines) override
    {
        m_edit->setPlainText(lines.join(QLatin1Char('\n')));
        m_edit->document()->setModified(false);
    }
    bool IsModified() const override { return m_edit->document()->isModified(); }
    void SetModified(bool value) override { m_edit->document()->setModified(value); }
    QPoint CaretPos() const override
    {
        const QTextCursor c = m_edit->textCursor();
        return QPoint(c.positionInBlock() + 1, c.blockNumber() + 1);
    }
    void InsertText(const QString &text) override
    {
        m_edit->insertPlainText(text);
        m_edit->setFocus();
    }
    void SetSelection(QPoint selStart, QPoint selEnd) override
    {
        auto pos = [&](QPoint p) {
            const QTextBlock b = m_edit->document()->findBlockByNumber(std::max(p.y() - 1, 0));
            return b.position() + std::clamp(p.x() - 1, 0, std::max(b.length() - 1, 0));
        };
        QTextCursor c = m_edit->textCursor();
        c.setPosition(pos(selStart));
        c.setPosition(pos(selEnd), QTextCursor::KeepAnchor);
        m_edit->setTextCursor(c);
    }

private:
    QPlainTextEdit *m_edit;
};

// What the scroll box holds: the paper and the workspace. The keys the box
// passes on while it has the focus go to the workspace; keys the workspace
// or the dialog page's form around it were given themselves and left come
// up here too, and stop.
class TvdxScrollContent : public QWidget {
public:
    QPointer<QWidget> Box;
    QPointer<QWidget> Target;

protected:
    void keyPressEvent(QKeyEvent *e) override { passOn(e); }
    void keyReleaseEvent(QKeyEvent *e) override { passOn(e); }

private:
    void passOn(QKeyEvent *e)
    {
        if (Target && Box && Box->hasFocus() && !m_passing) {
            m_passing = true;
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
            QCoreApplication::sendEvent(Target, &copy);
            m_passing = false;
        }
        e->accept();
    }
    bool m_passing = false;
};

// The window previews every key let go of in it (in its docked or floating
// tool windows, on the design, in the code editor), whoever takes it.
class TvdxKeyUpPreview : public QObject {
public:
    explicit TvdxKeyUpPreview(TvdxDesignerForm *form) : QObject(form), m_form(form) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
            return false;
        for (auto *w = static_cast<QWidget *>(watched); w; w = w->parentWidget())
            if (w == m_form) {
                m_form->FormKeyUp(static_cast<QKeyEvent *>(event));
                break;
            }
        return false;
    }

private:
    TvdxDesignerForm *m_form;
};

const bool designerInstalled = [] {
    vdxDesignerClass() = [](QWidget *owner, TvdxReport *report, bool previewDesigner) -> TvdxCustomDesigner * {
        return vdCreateForm<TvdxDesignerForm>(owner, report, previewDesigner);
    };
    return true;
}();

} // namespace vdxDesgn_cpp
using namespace vdxDesgn_cpp;

// ---------------------------------------------------------------------------
TvdxDesignerForm::TvdxDesignerForm(QWidget *aOwner, TvdxReport *aReport, bool aPreviewDesigner)
    : TvdxCustomDesigner(aOwner, aReport, aPreviewDesigner)
{
    Q_UNUSED(designerInstalled)
    setObjectName(QStringLiteral("vdxDesignerForm"));
    setWindowTitle(QStringLiteral("Designer"));
    resize(1361, 799);
    // The memo editor's font until the preferences say otherwise (a window
    // whose preferences are never loaded keeps it).
    MemoFontName = QStringLiteral("Arial");
    MemoFontSize = 10;
    // A preview page is edited in place: no pages come or go, nothing is loaded or saved.
    if (aPreviewDesigner)
        Restrictions = {drDontDeletePage,   drDontCreatePage,     drDontCreateReport,       drDontLoadReport,
                        drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions};
    FormCreate();
}

TvdxDesignerForm::~TvdxDesignerForm()
{
    FDestroying = true;
    // A toolbar box left with typed text applies it when it loses the focus,
    // which the window's teardown takes after this object is gone.
    for (QComboBox *box : findChildren<QComboBox *>())
        box->blockSignals(true);
    BeforeDestruction();
    if (FReport && FReport->Designer() == this)
        FReport->SetDesigner(nullptr);
    // The dialog page's form is the page's: it must not go with the window.
    DetachDialogForm();
    FObjects->clear();
    FSelectedObjects->Clear();
    // The workspace goes before the lists it points into.
    delete FWorkspace;
    FWorkspace = nullptr;
}

void TvdxDesignerForm::FormCreate()
{
    PagePopup = new QMenu(this);
    PagePopup->setObjectName(QStringLiteral("PagePopup"));
    // A template file dropped anywhere on the window opens as File > Open does.
    setAcceptDrops(true);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    FMainMenu = new QMenuBar(this);
    FMainMenu->setObjectName(QStringLiteral("MainMenu"));
    FMainMenu->setNativeMenuBar(false);
    FFileMenu = FMainMenu->addMenu(QStringLiteral("&File"));
    FFileMenu->setObjectName(QStringLiteral("FileMenu"));
    root->setMenuBar(FMainMenu);

    FDockTop = new QWidget(this);
    FDockTop->setObjectName(QStringLiteral("DockTop"));
    auto *topRows = new QVBoxLayout(FDockTop);
    topRows->setContentsMargins(0, 0, 0, 0);
    topRows->setSpacing(0);
    for (const char *name : {"StandardTB", "TextTB", "FrameTB", "AlignTB", "StylesDockTB", "ExtraToolsTB"}) {
        auto *tb = new QToolBar(FDockTop);
        tb->setObjectName(QString::fromLatin1(name));
        tb->hide();
    }
    root->addWidget(FDockTop);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    FLeftDockSite1 = new TvdxDockSite(this, daLeft);
    FLeftDockSite1->setObjectName(QStringLiteral("LeftDockSite1"));
    FLeftDockSite1->TopParentWin = this;
    middle->addWidget(FLeftDockSite1);
    auto *palette = new QToolBar(this);
    palette->setObjectName(QStringLiteral("ObjectsTB1"));
    palette->setOrientation(Qt::Vertical);
    middle->addWidget(palette);

    auto *backPanel = new QWidget(this);
    backPanel->setObjectName(QStringLiteral("BackPanel"));
    auto *back = new QVBoxLayout(backPanel);
    back->setContentsMargins(0, 0, 0, 0);
    back->setSpacing(0);
    FTabs = new QTabBar(backPanel);
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    back->addWidget(FTabs);
    auto *work = new QHBoxLayout;
    work->setSpacing(0);
    FLeftDockSite2 = new TvdxDockSite(backPanel, daLeft);
    FLeftDockSite2->setObjectName(QStringLiteral("LeftDockSite2"));
    FLeftDockSite2->TopParentWin = this;
    work->addWidget(FLeftDockSite2);

    FScrollBoxPanel = new QWidget(backPanel);
    FScrollBoxPanel->setObjectName(QStringLiteral("ScrollBoxPanel"));
    auto *grid = new QGridLayout(FScrollBoxPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    FScrollBox = new TvdxScrollBox(FScrollBoxPanel);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setWidgetResizable(false);
    FScrollContent = new TvdxScrollContent;
    FScrollContent->setObjectName(QStringLiteral("ScrollBoxContent"));
    FScrollContent->setAutoFillBackground(true);
    QPalette pal = FScrollContent->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    FScrollContent->setPalette(pal);
    FScrollBox->setWidget(FScrollContent);
    // Grey all over, not only behind the paper.
    FScrollBox->viewport()->setPalette(pal);
    FScrollBox->viewport()->setBackgroundRole(QPalette::Window);
    FScrollBox->viewport()->setAutoFillBackground(true);
    CreateRulers(FScrollBoxPanel);
    // The top ruler runs over the left one's column, where the guides button sits.
    grid->addWidget(FTopRuler, 0, 0, 1, 2);
    grid->addWidget(FLeftRuler, 1, 0);
    grid->addWidget(FScrollBox, 1, 1);
    work->addWidget(FScrollBoxPanel, 1);

    FCodePanel = new QWidget(backPanel);
    FCodePanel->setObjectName(QStringLiteral("CodePanel"));
    auto *code = new QVBoxLayout(FCodePanel);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(0);
    if (vdxDesignerHooks().CreateCodeEditor)
        FCodeWindow = vdxDesignerHooks().CreateCodeEditor(this, FCodePanel);
    if (!FCodeWindow)
        FCodeWindow = new TvdxPlainCodeEditor(FCodePanel);
    code->addWidget(FCodeWindow, 1);
    connect(FCodeWindow, &TvdxDesignerCodeEditor::caretMoved, this, [this] {
        if (!Page())
            ShowCaretPosition();
    });
    // Typing marks the report modified at once, without an undo snapshot of
    // the report per key: Save and the editor's own Undo are there.
    connect(FCodeWindow, &TvdxDesignerCodeEditor::textEdited, this, [this] {
        if (Page() || FDestroying)
            return;
        FModified = true;
        FSaveEnabled = CheckOp(drDontSaveReport);
        if (QAction *save = findChild<QAction *>(QStringLiteral("SaveCmd")))
            save->setEnabled(FSaveEnabled);
        if (QAction *undo = findChild<QAction *>(QStringLiteral("UndoCmd")))
            undo->setEnabled(true);
    });
    FCodeDockSite = new TvdxDockSite(FCodePanel, daBottom);
    FCodeDockSite->setObjectName(QStringLiteral("CodeDockSite"));
    FCodeDockSite->TopParentWin = this;
    FCodeDockSite->setMaximumHeight(268);
    code->addWidget(FCodeDockSite);
    FCodePanel->hide();
    work->addWidget(FCodePanel, 1);

    FRightDockSite = new TvdxDockSite(backPanel, daRight);
    FRightDockSite->setObjectName(QStringLiteral("RightDockSite"));
    FRightDockSite->TopParentWin = this;
    work->addWidget(FRightDockSite);
    back->addLayout(work, 1);
    middle->addWidget(backPanel, 1);
    root->addLayout(middle, 1);

    FDockBottom = new QWidget(this);
    FDockBottom->setObjectName(QStringLiteral("DockBottom"));
    root->addWidget(FDockBottom);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->setSizeGripEnabled(false);
    FUnitsLabel = new QLabel(FStatusBar);
    FUnitsLabel->setFixedWidth(75);
    FUnitsLabel->installEventFilter(this);
    FCoordLabel = new QLabel(FStatusBar);
    FCoordLabel->setFixedWidth(230);
    FObjectLabel = new QLabel(FStatusBar);
    FStatusBar->addWidget(FUnitsLabel);
    FStatusBar->addWidget(FCoordLabel);
    FStatusBar->addWidget(FObjectLabel, 1);
    root->addWidget(FStatusBar);

    // The workspace shares the window's lists and reports back through its events.
    FWorkspace = new TDesignerWorkspace(FScrollContent, this);
    FWorkspace->SetObjectsList(FObjects.get());
    FWorkspace->SetSelectedObjects(FSelectedObjects.get());
    FWorkspace->SetOrigin(QPoint(10, 10));
    FWorkspace->OnModify = [this](QObject *s) { ObjectModified(s); };
    FWorkspace->OnSelectionChanged = [this](QObject *s) { SelectionChanged(s); };
    FWorkspace->OnInsert = [this](QObject *s) { ObjectInserted(s); };
    FWorkspace->OnEdit = [this](QObject *s) { EditSelectedObject(s); };
    FWorkspace->OnNotifyPosition = [this](const TvdRectF &r) { WorkspaceNotifyPosition(r); };
    FWorkspace->OnTopLeftChanged = [this](QObject *) { RulerOffsets(); };
    FWorkspace->OnMouseEnter = [this](QObject *) { WorkspaceMouseEnter(); };
    static_cast<TvdxScrollContent *>(FScrollContent)->Target = FWorkspace;
    static_cast<TvdxScrollContent *>(FScrollContent)->Box = FScrollBox;
    FWorkspace->OnError = [](const QString &message) {
        vdUiProvider().MessageBox(message, GetStringResources()->Get(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
    };
    FWorkspace->OnPopup = [this](const QPoint &globalPos) {
        if (PagePopup)
            PagePopup->popup(globalPos);
    };
    FScrollBox->viewport()->installEventFilter(this);
    for (QScrollBar *bar : {FScrollBox->horizontalScrollBar(), FScrollBox->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { RulerOffsets(); });
    // On the design page only: the code page and the tool windows keep their own keys.
    // The command set, when plugged in, carries these keys itself.
    for (auto [key, cmd] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Z), std::function<void()>([this] { UndoCmd(); })},
                            std::pair{QKeySequence(Qt::CTRL | Qt::Key_Y), std::function<void()>([this] { RedoCmd(); })},
                            std::pair{QKeySequence(Qt::CTRL | Qt::Key_C), std::function<void()>([this] { CopyCmd(); })},
                            std::pair{QKeySequence(Qt::CTRL | Qt::Key_V), std::function<void()>([this] { PasteCmd(); })}}) {
        if (vdxDesignerHooks().BuildCommands)
            break;
        auto *sc = new QShortcut(key, FScrollBoxPanel);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, cmd);
    }
    FWorkspace->installEventFilter(this);

    connect(FTabs, &QTabBar::currentChanged, this, [this](int i) {
        if (!FTabsLocked)
            TabChanged(i);
    });
    FTabs->setMovable(true);
    connect(FTabs, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (FTabsLocked)
            return;
        // The tab bar moved the tab already: put it back, then move the page (or not).
        const bool locked = FTabsLocked;
        FTabsLocked = true;
        FTabs->moveTab(to, from);
        FTabsLocked = locked;
        MovePageTab(from, to);
    });
    TabPopup = new QMenu(this);
    TabPopup->setObjectName(QStringLiteral("TabPopup"));
    FTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTabs, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (!TabPopup->actions().isEmpty())
            TabPopup->popup(FTabs->mapToGlobal(p));
    });

    // Services.
    const TvdxDesignerHooks &hooks = vdxDesignerHooks();
    if (hooks.CreateInspector)
        FInspector = hooks.CreateInspector(this);
    if (hooks.CreateDataTree)
        FDataTree = hooks.CreateDataTree(this);
    if (hooks.CreateReportTree)
        FReportTree = hooks.CreateReportTree(this);
    // The default layout: inspector and report tree left, data tree right.
    for (auto [w, site] : {std::pair{FInspector.data(), FLeftDockSite2}, std::pair{FReportTree.data(), FLeftDockSite2},
                           std::pair{FDataTree.data(), FRightDockSite}})
        if (w && !w->parentWidget())
            site->DockManager()->InsertControl(w);
    // The tool windows keep the window's small design font, whatever the application's.
    for (TvdxDesignerToolWindow *tool : {FInspector.data(), FReportTree.data(), FDataTree.data()})
        if (tool)
            (qobject_cast<TvdBaseForm *>(tool->parentWidget()) ? tool->parentWidget() : tool)->setFont(ToolWindowFont());
    // Hashed, so that a picture stored again (each snapshot refreshes the
    // indexes) keeps its index.
    FPictureCache = std::make_unique<TvdxPictureCache>();
    FPictureCache->PictureCacheOptions()->SetCalculateHash(true);
    if (hooks.CreateUndoBuffer)
        FUndoBuffer = hooks.CreateUndoBuffer(this);
    if (!FUndoBuffer)
        FUndoBuffer = std::make_unique<TvdxDesignerUndo>();
    if (hooks.CreateClipboard)
        FClipboard = hooks.CreateClipboard(this);
    if (!FClipboard)
        FClipboard = std::make_unique<TvdxDesignerClipboard>();
    // Objects copied in another window or program can be pasted at once:
    // the paste command follows what the clipboard holds.
    if (QClipboard *cb = QGuiApplication::clipboard())
        connect(cb, &QClipboard::dataChanged, this, [this] { UpdateControls(); });
    for (int i = 0; i < 256; ++i)
        FPagePositions.append(QString());
    FillFilterList();
    FFileMenu->addSeparator()->setObjectName(QStringLiteral("SepMI4"));
    QAction *exit = FFileMenu->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    exit->setObjectName(QStringLiteral("ExitCmd"));
    // Alt+F4 too: without a window manager nothing else closes the window on it.
    exit->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::ALT | Qt::Key_F4)});
    if (hooks.BuildCommands)
        hooks.BuildCommands(this);
    new TvdxKeyUpPreview(this);
    UpdateGuidesButton();
    SetUnits(duCM);
    SetScale(1);
}

std::function<int(TvdxDesignerForm *)> &TvdxDesignerForm::ShowModalHook()
{
    static std::function<int(TvdxDesignerForm *)> hook;
    return hook;
}

int TvdxDesignerForm::ShowModal()
{
    // The report deletes the window after this returns.
    FreeOnClose = false;
    QPointer<TvdxDesignerForm> guard(this);
    if (auto &hook = ShowModalHook()) {
        // Shown as for a user, who then does what the hook does.
        int result = mrOk;
        vdRunModal(*this, [&] {
            // What showing brings (the keys among it) comes first.
            QApplication::processEvents();
            result = hook(this);
            if (guard && isVisible())
                close();
        });
        return result;
    }
    if (QtUiProvider::IsHeadless()) {
        show();
        QApplication::processEvents();
        if (guard)
            close();
        return mrOk;
    }
    vdRunModal(*this);
    return mrOk;
}

TvdxPreferencesTypes TvdxDesignerForm::DefaultPreferences() const
{
    return vdPtFormPos | vdPtFormSize | vdPtFormDockInfo | vdPtFormDockPos | vdPtFormDockSize | vdPtFormCustom;
}

void TvdxDesignerForm::InitShow()
{
    TvdxCustomDesigner::InitShow();
}

bool TvdxDesignerForm::event(QEvent *e)
{
    // Posted by the report right after creating the window: the start-up screen's moment.
    if (e->type() == QEvent::Type(QEvent::User + 1)) {
        if (FShowStartup && vdxDesignerHooks().ShowStartupScreen)
            vdxDesignerHooks().ShowStartupScreen(this);
        return true;
    }
    if (e->type() == QEvent::Show && FReloadCount == 0 && FReport)
        ReloadReport();
    return TvdxCustomDesigner::event(e);
}

bool TvdxDesignerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FUnitsLabel && event->type() == QEvent::MouseButtonDblClick) {
        UnitsPanelDblClick();
        return true;
    }
    if (watched == FDialogForm && event->type() == QEvent::KeyRelease)
        DialogFormKeyUp(static_cast<QKeyEvent *>(event));
    if (watched == FScrollBox->viewport() && event->type() == QEvent::Resize)
        RulerOffsets();
    if ((watched == FScrollBox->viewport() || watched == FWorkspace) && event->type() == QEvent::Wheel) {
        auto *we = static_cast<QWheelEvent *>(event);
        if (ZoomByWheel(we->angleDelta().y(), we->modifiers()))
            return true;
        if (watched == FWorkspace) {
            const QPoint p = we->position().toPoint();
            unsigned shift = 0;
            if (we->modifiers() & Qt::ShiftModifier)
                shift |= vdssShift;
            if (FWorkspace->WheelOverObject(we->angleDelta().y(), shift, p))
                return true;
        }
    }
    return TvdxCustomDesigner::eventFilter(watched, event);
}

QFont TvdxDesignerForm::ToolWindowFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    return f;
}

void TvdxDesignerForm::FormKeyUp(QKeyEvent *e)
{
    if (FInspector)
        FInspector->KeyUp(e);
}

void TvdxDesignerForm::keyPressEvent(QKeyEvent *e)
{
    // Keys that the tool windows pass on reach the design only on dialog and
    // data pages, and never while a text is being edited.
    QWidget *focus = QApplication::focusWidget();
    bool fromTool = false;
    for (TvdxDesignerToolWindow *tool : {FInspector.data(), FReportTree.data(), FDataTree.data()})
        if (tool && tool->parentWidget() && tool->parentWidget()->isAncestorOf(focus))
            fromTool = true;
    // A box of the toolbars leaves the keys it does not take (Enter in an
    // uneditable one) to its window, never to the design.
    const bool editing = qobject_cast<QLineEdit *>(focus) != nullptr || qobject_cast<QComboBox *>(focus) != nullptr;
    const bool formPage = qobject_cast<TvdxDialogPage *>(Page()) || qobject_cast<TvdxDataPage *>(Page());
    if (Page() && FWorkspace && !FWorkspace->hasFocus() && !FCodeWindow->isVisible() && !editing
        && (!fromTool || formPage)) {
        FWorkspace->KeyDown(e->key(), 0);
        return;
    }
    TvdxCustomDesigner::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
int TvdxDesignerForm::AskSaveChanges()
{
    TvdStringResources *res = GetStringResources();
    QString text;
    if (IsPreviewDesigner)
        text = res->Get(QStringLiteral("dsSavePreviewChanges"));
    else
        // The string may end in a space already: one space before the name.
        text = res->Get(QStringLiteral("dsSaveChangesTo")).trimmed() + QLatin1Char(' ') + ReportFileTitle() + QLatin1Char('?');
    return vdUiProvider().MessageBox(text, res->Get(QStringLiteral("mbConfirm")),
                                           MB_YESNOCANCEL | MB_ICONQUESTION);
}

bool TvdxDesignerForm::FormCloseQuery()
{
    if (FInspector)
        FInspector->CommitEdit();
    if (FScriptRunning)
        return false;
    if (FReport)
        FReport->SetScriptText(FCodeWindow->Lines());
    if (!Modified() || !CheckOp(drDontSaveReport) || !FReport)
        return true;
    const int answer = AskSaveChanges();
    if (IsPreviewDesigner) {
        if (answer == IDNO)
            FModified = false;
        return answer != IDCANCEL;
    }
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES && !SaveFile(false, true))
        return false;
    FModified = answer != IDNO;
    return true;
}

void TvdxDesignerForm::FormClose()
{
    DetachDialogForm();
    FObjects->clear();
    FSelectedObjects->Clear();
    if (FWorkspace) {
        FWorkspace->SetPage(nullptr);
        FWorkspace->ClearLastView();
    }
    if (FReport) {
        FReport->SetModified(Modified());
        if (FReport->Designer() == this)
            FReport->SetDesigner(nullptr);
    }
    FClosed = true;
}

void TvdxDesignerForm::closeEvent(QCloseEvent *event)
{
    if (FClosed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    TvdxCustomDesigner::closeEvent(event);
    if (!event->isAccepted())
        return;
    FormClose();
    // The close action frees the window; a modal caller deletes it itself,
    // which drops the pending deletion.
    if (FreeOnClose)
        deleteLater();
}

// ---------------------------------------------------------------------------
QStringList TvdxDesignerForm::GetCode() { return FCodeWindow->Lines(); }

void TvdxDesignerForm::DeleteObject(TvdxComponent *vComp)
{
    FWorkspace->ClearLastView();
    FWorkspace->RemoveObjectsFromLits(vComp->Objects().List());
    TvdxCustomDesigner::DeleteObject(vComp);
}

void TvdxDesignerForm::AddPictureToCache(TvdxComponent *picView)
{
    TvdxCustomDesigner::AddPictureToCache(picView);
    auto *view = qobject_cast<TvdxPictureView *>(picView);
    if (!view || !FPictureCache)
        return;
    const TGraphic *g = view->Picture() ? view->Picture()->Graphic() : nullptr;
    // A cleared picture must not bring its old picture back from a snapshot.
    if (!g || g->Empty()) {
        view->SetImageIndex(0);
        return;
    }
    try {
        view->SetImageIndex(FPictureCache->AddPicture(g));
    } catch (const Exception &) {
        // A picture that cannot be stored stays in its view.
    }
}

bool TvdxDesignerForm::CheckOp(TvdxDesignerRestriction op)
{
    return !Restrictions.contains(op) && TvdxDesigner::CheckOp(op);
}

void TvdxDesignerForm::ClearLastActiveObject() { FWorkspace->ClearLastView(); }

QString TvdxDesignerForm::InsertExpression(const QString &expr)
{
    QString text = expr;
    if (vdxDesignerHooks().EditExpression && vdxDesignerHooks().EditExpression(this, text))
        return text;
    return QString();
}

bool TvdxDesignerForm::IsChangedExpression(const QString &inExpr, QString &outExpr)
{
    outExpr.clear();
    QString text = inExpr;
    if (vdxDesignerHooks().EditExpression && vdxDesignerHooks().EditExpression(this, text) && text != inExpr) {
        outExpr = text;
        return true;
    }
    return false;
}

void TvdxDesignerForm::UpdateDataTree()
{
    if (FDataTree)
        FDataTree->DesignChanged();
}

void TvdxDesignerForm::UpdatePage() { FWorkspace->update(); }

void TvdxDesignerForm::UpdateFormPPI(int newPPI)
{
    TvdxCustomDesigner::UpdateFormPPI(newPPI);
    // The image lists are at the new density now: the toolbars follow.
    vdxUpdateToolbarImages(this);
}

void TvdxDesignerForm::UpdateInspector()
{
    if (FInspector && FInspectorLock == 0)
        FInspector->DesignChanged();
}

void TvdxDesignerForm::DisableInspectorUpdate() { ++FInspectorLock; }

void TvdxDesignerForm::EnableInspectorUpdate() { FInspectorLock = 0; }

void TvdxDesignerForm::InternalCopy() { FWorkspace->InternalCopy(); }

void TvdxDesignerForm::InternalPaste() { FWorkspace->InternalPaste(); }

bool TvdxDesignerForm::InternalIsPasteAvailable()
{
    QWidget *f = QApplication::focusWidget();
    if (f && (f->inherits("QLineEdit") || f->inherits("QComboBox")))
        return true;
    return FWorkspace->InternalIsPasteAvailable();
}

// The tools (the data tree's buttons) reach the Report menu's own commands.
void TvdxDesignerForm::ReportDataEdit()
{
    if (QAction *a = findChild<QAction *>(QStringLiteral("ReportDataCmd")); a && a->isEnabled())
        a->trigger();
}

void TvdxDesignerForm::ReportEditVariable()
{
    if (QAction *a = findChild<QAction *>(QStringLiteral("VariablesCmd")); a && a->isEnabled())
        a->trigger();
}

bool TvdxDesignerForm::IsDataTree(QObject *aObject) { return FDataTree && FDataTree->IsDataTree(aObject); }

QString TvdxDesignerForm::GetDataSelectedAsExp() { return FDataTree ? FDataTree->DataSelectedAsExp() : QString(); }

void TvdxDesignerForm::ObjectInserted(QObject *)
{
    TvdxDesignerActions *actions = TvdxDesignerActions::Of(this);
    if (!actions)
        actions = new TvdxDesignerActions(this);
    actions->ObjectInserted();
}

void TvdxDesignerForm::EditSelectedObject(QObject *)
{
    if (FSelectedObjects->Count() == 1 && vdxDesignerHooks().EditObject)
        vdxDesignerHooks().EditObject(this, FSelectedObjects->Items(0));
}

QScrollArea *TvdxDesignerForm::ScrollBox() const { return FScrollBox; }
