#include "designer/shell/commands/vdxCodeToolbar.h"

#include "core/vdResources.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_report.h"
#include "script/ov_iparser.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QLabel>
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
    tb->setIconSize(QSize(16, 16));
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
        const QString name = vdUiProvider().OpenFileName(QString(), QString(), GetStringResources()->Get(2472));
        QFile f(name);
        if (name.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        // A file in another encoding keeps every byte.
        form->CodeWindow()->SetLines(vdxScriptFileLines(f.readAll()));
        form->ObjectModified(nullptr);
    });
    addButton({"SaveScriptB", 2, 2301}, [form] {
        const QString name = vdUiProvider().SaveFileName(QString(), QString(), GetStringResources()->Get(2473));
        if (name.isEmpty())
            return;
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            vdUiProvider().MessageBox(f.errorString(), GetStringResources()->Get(QStringLiteral("mbError")),
                                      MB_OK | MB_ICONERROR);
            return;
        }
        f.write(form->CodeWindow()->Lines().join(QLatin1Char('\n')).toUtf8());
    });
    tb->addSeparator();
    if (debugger) {
        addButton({"RunScriptB", 103, 2302}, [debugger] { debugger->RunScript(ssmNone); });
        addButton({"StepScriptB", 105, 2303}, [debugger] { debugger->RunScript(ssmStepTraceInto); });
        addButton({"StepOverScriptB", 133, 2488}, [debugger] { debugger->RunScript(ssmStepOver); });
        addButton({"StepReturnScriptB", 132, 2489}, [debugger] { debugger->RunScript(ssmStepReturn); });
        addButton({"StopScriptB", 104, 2304}, [debugger] { debugger->Stop(); });
        tb->addSeparator();
        addButton({"BreakPointB", 127, 2476}, [debugger] { debugger->ToggleBreakPoint(); });
        addButton({"RunToCursorB", 128, 2477}, [debugger] { debugger->RunToCursor(); });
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
    }
}
