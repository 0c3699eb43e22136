#include "designer/shell/commands/vdxCodeToolbar.h"

#include "core/vdResources.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/AtomicFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxDock.h"
#include "report/vdxClass_report.h"
#include "report/vdxReportInputs.h"
#include "script/ov_iparser.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>

namespace vdxCodeToolbar_cpp {

struct TvdxCodeButton {
    const char *name;
    int image;
    int hint;
};

// The window sees its own keys before the code editor, which otherwise
// keeps every Ctrl key for itself: Ctrl with a function key (Ctrl+F5, the
// editor's Add Watch, aside), Ctrl+E, Ctrl+S, Ctrl+O and Ctrl+P reach the
// window's commands.
class TvdxWindowKeyPreview : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto *k = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (mods != Qt::ControlModifier)
            return false;
        const int key = k->key();
        const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F12 && key != Qt::Key_F5;
        const bool command = key == Qt::Key_E || key == Qt::Key_S || key == Qt::Key_O || key == Qt::Key_P;
        // Not accepted and not passed on: the window's shortcut takes the key.
        return functionKey || command;
    }
};

// The script dialogs' filter with the entry of the report's language first
// (any other language: "All files"), and that language's file extension.
QString scriptDialogFilter(const QString &filter, const QString &language, QString *extension)
{
    static const std::pair<const char *, const char *> languages[] = {
        {"VevuvaRirivo", "pas"}, {"D++Edirud", "cpp"}, {"JScript", "js"}, {"DadavOvurid", "vb"}};
    int entry = 4;
    extension->clear();
    for (int i = 0; i < 4; ++i)
        if (language.compare(QLatin1String(languages[i].first), Qt::CaseInsensitive) == 0) {
            entry = i;
            *extension = QString::fromLatin1(languages[i].second);
        }
    QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() % 2 != 0 || 2 * entry + 1 >= parts.size())
        return filter;
    const QString name = parts.takeAt(2 * entry), pattern = parts.takeAt(2 * entry);
    parts.prepend(pattern);
    parts.prepend(name);
    return parts.join(QLatin1Char('|'));
}

// A run from the window builds the report, shows it in a modal preview, then
// reads the design back from its copy: the window lets go of every object
// before that and shows the new ones after it, on the page it showed.
void vdxConnectDesignerRun(TvdxDesignerForm *form, TvdxScriptDebugger *debugger)
{
    // Built before the preview opens: a stop at a breakpoint then finds the
    // window free for the user, not behind a modal preview.
    debugger->RunReport = [](TvdxReport *report) {
        if (report->PrepareReport(true) && !report->Terminated())
            report->ShowPreparedReport();
    };
    debugger->OnRunStarting = [form] {
        if (form->Inspector())
            form->Inspector()->CommitEdit();
        // A dialog page's form shows itself when the run reaches the page.
        form->DetachDialogForm();
        TvdxReport *report = form->Report();
        return form->Page() && report ? int(report->Objects().IndexOf(form->Page())) : -1;
    };
    debugger->OnDesignReplacing = [form] {
        form->Workspace()->ClearLastView();
        form->Lock();
    };
    debugger->OnDesignBack = [form](int place) {
        form->ReloadPages(place < 0 ? -2 : place);
        if (place < 0)
            form->SetPage(nullptr);
    };
}

} // namespace vdxCodeToolbar_cpp
using namespace vdxCodeToolbar_cpp;

TvdxScriptDebugger *vdxDesignerDebugger(const TvdxDesignerForm *form)
{
    return form ? form->findChild<TvdxScriptDebugger *>(QStringLiteral("ScriptDebugger")) : nullptr;
}

void vdxLockDesignForRun(TvdxDesignerForm *form, bool running)
{
    static const char *const kLocked = "vdxRunLocked";
    static const QSet<QString> kKept = {
        QStringLiteral("RunScriptCmd"),    QStringLiteral("StopScriptCmd"),    QStringLiteral("StepScriptCmd"),
        QStringLiteral("StepOverScriptCmd"), QStringLiteral("StepReturnScriptCmd"), QStringLiteral("RunToCursorCmd"),
        QStringLiteral("BreakPointCmd"),   QStringLiteral("EvaluateCmd"),      QStringLiteral("PreviewCmd"),
        QStringLiteral("ShowCodeCmd"),     QStringLiteral("CopyCmd"),          QStringLiteral("CopyInsCmd"),
        QStringLiteral("CopyContentCmd"),  QStringLiteral("SelectAllCmd"),     QStringLiteral("FindCmd"),
        QStringLiteral("FindNextCmd"),     QStringLiteral("ExitCmd"),          QStringLiteral("ToolbarsCmd")};
    QList<QObject *> parts;
    if (running) {
        for (QAction *a : form->findChildren<QAction *>()) {
            const QString n = a->objectName();
            if ((n.endsWith(QLatin1String("Cmd")) || n.endsWith(QLatin1String("MI"))) && !kKept.contains(n)
                && !n.endsWith(QLatin1String("TBCmd")))
                parts << a;
        }
        QWidget *codePage = form->CodeWindow() ? form->CodeWindow()->parentWidget() : nullptr;
        for (QToolBar *tb : form->findChildren<QToolBar *>())
            if (!codePage || !codePage->isAncestorOf(tb))
                parts << tb;
        for (TvdxDesignerToolWindow *tool : {form->Inspector(), form->ReportTree(), form->DataTree()})
            if (tool && tool->parentWidget())
                parts << tool->parentWidget();
        if (form->ScrollBox())
            parts << form->ScrollBox();
    } else {
        for (QObject *o : form->findChildren<QObject *>())
            if (o->property(kLocked).toBool())
                parts << o;
        for (TvdxDesignerToolWindow *tool : {form->Inspector(), form->ReportTree(), form->DataTree()})
            if (tool && tool->parentWidget() && tool->parentWidget()->property(kLocked).toBool())
                parts << tool->parentWidget();
    }
    for (QObject *o : std::as_const(parts)) {
        if (running) {
            // What was off already is not the lock's to give back.
            if (!o->property(kLocked).toBool()) {
                if (!o->property("enabled").toBool())
                    continue;
                o->setProperty(kLocked, true);
            }
            o->setProperty("enabled", false);
        } else {
            o->setProperty(kLocked, QVariant());
            o->setProperty("enabled", true);
        }
    }
}

void vdxBuildCodeToolbar(TvdxDesignerForm *form)
{
    TvdxDesignerCodeEditor *code = form->CodeWindow();
    QWidget *panel = code ? code->parentWidget() : nullptr;
    auto *layout = panel ? qobject_cast<QBoxLayout *>(panel->layout()) : nullptr;
    auto *memo = code ? code->findChild<TvdxSyntaxMemo *>() : nullptr;
    if (!layout || form->findChild<QToolBar *>(QStringLiteral("CodeTB")))
        return;
    TvdStringResources *res = GetStringResources();
    auto *tb = new QToolBar(panel);
    tb->setObjectName(QStringLiteral("CodeTB"));
    tb->setIconSize(vdxButtonImageSize());
    layout->insertWidget(0, tb);

    TvdxScriptDebugger *debugger = nullptr;
    if (memo && form->Report()) {
        debugger = new TvdxScriptDebugger(memo, form->Report(), form);
        debugger->setObjectName(QStringLiteral("ScriptDebugger"));
        // While a run goes on (and while it is paused) the window keeps its page and stays open.
        debugger->OnRunStateChanged = [form](bool running) {
            form->SetScriptRunning(running);
            vdxLockDesignForRun(form, running);
            if (!running)
                vdxUpdateDesignerControls(form);
        };
        debugger->OnShowCodePage = [form] {
            if (form->Page())
                form->SelectTab(0);
        };
        vdxConnectDesignerRun(form, debugger);
    }

    auto addButton = [&](const TvdxCodeButton &b, std::function<void()> run) {
        auto *btn = new QToolButton(tb);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setAutoRaise(true);
        btn->setProperty("ImageIndex", b.image);
        btn->setToolTip(res->Get(b.hint));
        btn->setIcon(vdxDesignerButtonImage(b.image));
        if (btn->icon().isNull())
            btn->setText(res->Get(b.hint).left(2));
        tb->addWidget(btn);
        QObject::connect(btn, &QToolButton::clicked, form, [run = std::move(run)] { run(); });
        return btn;
    };
    addButton({"OpenScriptB", 1, 2300}, [form] {
        QString extension;
        const QString filter = scriptDialogFilter(GetStringResources()->Get(2472),
                                                  form->Report() ? form->Report()->ScriptLanguage() : QString(), &extension);
        const QString name = vdUiProvider().OpenFileName(QString(), QString(), filter);
        QFile f(name);
        if (name.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        // A file in another encoding keeps every byte.
        form->CodeWindow()->SetLines(vdxScriptFileLines(f.readAll()));
        form->ObjectModified(nullptr);
    });
    addButton({"SaveScriptB", 2, 2301}, [form] {
        QString extension;
        const QString filter = scriptDialogFilter(GetStringResources()->Get(2473),
                                                  form->Report() ? form->Report()->ScriptLanguage() : QString(), &extension);
        // Never over a file the report reads, the template itself included:
        // refused in the dialog, and again as the file takes its name.
        const TvdReadFilesScope reading(form->Report() ? vdxReportInputFiles(*form->Report()) : QList<TvdInputFile>());
        QString name = vdUiProvider().SaveFileName(QString(), QString(), filter);
        if (name.isEmpty())
            return;
        if (!extension.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QLatin1Char('.') + extension;
        // Written whole or not at all: a file that was there survives a failed write.
        const TvdSaveResult r = vdAtomicSaveBytes(name, form->CodeWindow()->Lines().join(QLatin1Char('\n')).toUtf8());
        if (!r.ok())
            vdUiProvider().MessageBox(r.stage == TvdSaveResult::NotCreated ? vdSaveCreateMessage(name, r.reason)
                                                                           : vdSaveWriteMessage(name, r.reason),
                                      GetStringResources()->Get(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
    });
    tb->addSeparator();
    if (debugger) {
        addButton({"RunScriptB", 103, 2302}, [debugger] { debugger->RunScript(ssmNone); });
        addButton({"StepScriptB", 105, 2303}, [debugger] { debugger->RunScript(ssmStepTraceInto); });
        addButton({"StepOverScriptB", 133, 2488}, [debugger] { debugger->RunScript(ssmStepOver); });
        addButton({"StepReturnScriptB", 132, 2489}, [debugger] { debugger->RunScript(ssmStepReturn); });
        addButton({"StopScriptB", 90, 2304}, [debugger] { debugger->Stop(); });
        tb->addSeparator();
        addButton({"BreakPointB", 92, 2476}, [debugger] { debugger->ToggleBreakPoint(); });
        addButton({"RunToCursorB", 93, 2477}, [debugger] { debugger->RunToCursor(); });
        addButton({"EvaluateB", 91, 2305}, [form] { vdxEvaluateInDesigner(form); });
    }
    tb->addSeparator();
    auto *label = new QLabel(res->Get(2306), tb);
    label->setObjectName(QStringLiteral("LangL"));
    tb->addWidget(label);
    auto *lang = new QComboBox(tb);
    lang->setObjectName(QStringLiteral("LangCB"));
    lang->addItems(ovLanguageNames());
    lang->setMinimumWidth(120);
    tb->addWidget(lang);
    auto showLanguage = [form, lang] {
        const QSignalBlocker block(lang);
        if (form->Report())
            lang->setCurrentIndex(lang->findText(form->Report()->ScriptLanguage(), Qt::MatchFixedString));
    };
    showLanguage();
    QObject::connect(lang, &QComboBox::activated, form, [form, lang, showLanguage](int) {
        TvdxDesignerActions *actions = TvdxDesignerActions::Of(form);
        // No: the box shows the report's language again.
        if (!actions || !actions->ChangeScriptLanguage(lang->currentText()))
            showLanguage();
    });
    QObject::connect(form, &TvdxDesignerForm::pageChanged, lang, showLanguage);

    // The debugger's keys: F9 and Ctrl+F2 anywhere, the rest on the code page.
    if (debugger) {
        auto key = [form](const char *name, const QKeySequence &seq, bool codePageOnly, std::function<void()> run) {
            auto *a = new QAction(form);
            a->setObjectName(QString::fromLatin1(name));
            a->setShortcut(seq);
            a->setShortcutContext(Qt::WindowShortcut);
            form->addAction(a);
            QObject::connect(a, &QAction::triggered, form, [form, codePageOnly, run = std::move(run)] {
                if (!codePageOnly || form->CodePageShown())
                    run();
            });
        };
        key("RunScriptCmd", QKeySequence(Qt::Key_F9), false, [debugger] { debugger->RunScript(ssmNone); });
        key("StopScriptCmd", QKeySequence(Qt::CTRL | Qt::Key_F2), false, [debugger] { debugger->Stop(); });
        key("StepScriptCmd", QKeySequence(Qt::Key_F7), true, [debugger] { debugger->RunScript(ssmStepTraceInto); });
        key("StepOverScriptCmd", QKeySequence(Qt::Key_F8), true, [debugger] { debugger->RunScript(ssmStepOver); });
        key("StepReturnScriptCmd", QKeySequence(Qt::SHIFT | Qt::Key_F8), true,
            [debugger] { debugger->RunScript(ssmStepReturn); });
        key("RunToCursorCmd", QKeySequence(Qt::Key_F4), true, [debugger] { debugger->RunToCursor(); });
        key("BreakPointCmd", QKeySequence(Qt::Key_F5), true, [debugger] { debugger->ToggleBreakPoint(); });
        key("EvaluateCmd", QKeySequence(Qt::CTRL | Qt::Key_F7), true, [form] { vdxEvaluateInDesigner(form); });
    }

    if (memo)
        memo->installEventFilter(new TvdxWindowKeyPreview(memo));

    // The watch and breakpoint windows under the code editor. The editor's
    // Add Watch item (and Ctrl+F5 in the editor) adds to the watch list.
    if (memo && form->CodeDockSite() && !form->findChild<TvdxWatchForm *>()) {
        auto *watches = new TvdxWatchForm(form->CodeDockSite());
        watches->setObjectName(QStringLiteral("vdxWatchForm"));
        watches->FScript = form->Report() ? form->Report()->Script() : nullptr;
        auto *breakPoints = new TvdxBreakPointsForm(form->CodeDockSite());
        breakPoints->setObjectName(QStringLiteral("vdxBreakPointsForm"));
        breakPoints->SetSynMemo(memo);
        breakPoints->FScript = watches->FScript;
        watches->setFont(TvdxDesignerForm::ToolWindowFont());
        breakPoints->setFont(TvdxDesignerForm::ToolWindowFont());
        form->CodeDockSite()->DockDrop(watches);
        form->CodeDockSite()->DockDrop(breakPoints);
        memo->SetAddWatchHandler([watches](const QString &expression) {
            watches->AddWatch(expression);
            watches->UpdateWatches();
        });
        if (debugger)
            debugger->RefreshWatches = [form, watches, breakPoints, debugger] {
                // Values while the report runs (stopped at a line); once its
                // run is over, the refresh after it says they are not accessible.
                const bool running = debugger->ScriptRunning() && form->Report()->IsReportActionRunning();
                watches->FScriptRunning = breakPoints->FScriptRunning = running;
                watches->UpdateWatches();
            };
    }
}

void vdxEvaluateInDesigner(TvdxDesignerForm *form)
{
    if (!form->CodePageShown() || !form->Report())
        return;
    TvdxEvaluateForm dialog(form);
    dialog.setObjectName(QStringLiteral("EvaluateForm"));
    dialog.FScript = form->Report()->Script();
    if (auto *memo = form->CodeWindow()->findChild<TvdxSyntaxMemo *>(); memo && memo->HasSelection())
        dialog.ExpressionE->setText(memo->SelText());
    vdUiProvider().ShowModal(dialog);
}
