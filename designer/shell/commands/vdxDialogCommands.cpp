/*
 * Adds to a designer window the commands that open dialogs or start file operations, and places
 * them in the menus, the Standard toolbar and the page popup. The entry point at the end creates
 * the actions and then finds menus, toolbars and buttons by object name, skipping those it can't
 * find, so they have to exist before it runs. The handlers share no state but the form. Those that
 * edit the report check first whether the change is allowed, run the dialog, and mark the form
 * modified only when the dialog was accepted. The toolbar and selection helpers do the placing and
 * the copying.
 */
#include "designer/shell/commands/vdxDialogCommands.h"
#include "designer/shell/commands/vdxCodeToolbar.h"
#include "designer/scripteditor/vdxScriptDebugger.h"

#include "core/vdResources.h"
#include "designer/editors/base/vdxEditorsHost.h"
#include "designer/editors/report/vdxReportDataForm.h"
#include "designer/editors/report/vdxReportEditorForm.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/editors/vdxEditorDialogRegistration.h"
#include "designer/periphery/connections/vdxConnEditor.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "designer/periphery/newitem/vdxNewItemForm.h"
#include "designer/periphery/options/vdxOptionsEditor.h"
#include "designer/periphery/regeditors/vdxRegEditorsDialog.h"
#include "designer/periphery/taborder/vdxTabOrderEditor.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <functional>

namespace vdxDialogCommands_cpp {

// Looked up anew on each use and null while no child of that class and name exists, so callers
// test the result.
TvdxSearchDesignForm *findPanel(TvdxDesignerForm *form)
{
    return form->findChild<TvdxSearchDesignForm *>(QStringLiteral("SearchForm"));
}

// Find and Replace show the panel with the replace box set accordingly, or
// hide it when it shows.
void toggleFindPanel(TvdxDesignerForm *form, bool replace)
{
    // The target state is read before anything changes, and either command closes an open panel.
    // After Ctrl+F, Ctrl+R hides the panel; a second Ctrl+R shows it with the replace box ticked.
    const bool show = !form->SearchFormVisible();
    form->SetSearchFormVisible(show);
    if (QToolButton *findB = vdxDesignerButton(form, QStringLiteral("FindB"))) {
        const QSignalBlocker block(findB);
        // The button takes the state read back from the form, not the one asked for, so it stays
        // right if the panel didn't follow. The blocker keeps this from being signalled as a
        // toggle.
        findB->setChecked(form->SearchFormVisible());
    }
    // Searched for only after the visibility call, so that a panel created by that call is found
    // too. On hiding, the replace box keeps its last setting.
    if (TvdxSearchDesignForm *panel = findPanel(form); panel && show && panel->chkReplace)
        panel->chkReplace->setChecked(replace);
    // Hiding gives the keyboard back to the designer; a window that isn't visible is left alone.
    if (!show && form->isVisible())
        form->setFocus();
}

// The seam's dialog on the first selected object; the other selected
// objects take what it set.
void editSelection(TvdxDesignerForm *form, const QString &kind)
{
    TvdxSelectedObjectsList *sel = form->SelectedObjects();
    if (!form->Page() || sel->Count() == 0)
        return;
    TvdxComponent *first = sel->Items(0);
    // A restriction on the first object stops the whole command, as the dialog edits that object.
    // On the others it only leaves out the object concerned. A cancelled dialog ends here too,
    // before anything is copied or marked modified.
    if (first->Restrictions().testFlag(TvdxComponent::rfDontModify) || !vdxRunEditorDialog(kind, form, first))
        return;
    auto *firstView = qobject_cast<TvdxView *>(first);
    // Starts at 1 because the dialog has already written to object 0. With three objects selected,
    // 1 and 2 receive the values.
    for (int i = 1; i < sel->Count(); ++i) {
        TvdxComponent *c = sel->Items(i);
        auto *v = qobject_cast<TvdxView *>(c);
        // If the first object is no view there is nothing to copy from, so each round is skipped
        // and only the first object keeps the change.
        if (!v || !firstView || c->Restrictions().testFlag(TvdxComponent::rfDontModify))
            continue;
        // The kind chooses both the dialog and what is copied here. A kind without a branch below
        // would still open its dialog but change the first object only. Assign fills the view's
        // own frame, so both views need one. Highlights pass only between memo views; other
        // selected views stay as they are.
        if (kind == QLatin1String("Frame") && v->Frame() && firstView->Frame())
            v->Frame()->Assign(firstView->Frame());
        else if (kind == QLatin1String("Fill"))
            v->SetFill(firstView->Fill());
        else if (kind == QLatin1String("Highlight"))
            if (auto *m = qobject_cast<TvdxCustomMemoView *>(c))
                if (auto *src = qobject_cast<TvdxCustomMemoView *>(first))
                    m->Highlights()->Assign(src->Highlights());
    }
    // One call after the loop covers the whole selection, also when just the first object changed.
    form->ObjectModified(form);
}

// The kind is turned into a QString held by the lambda, so the click doesn't depend on the
// caller's pointer. With the form as context, the connection ends when the form goes. A missing
// button is passed over.
void connectButton(TvdxDesignerForm *form, const char *name, const char *kind)
{
    if (QToolButton *b = vdxDesignerButton(form, QString::fromLatin1(name)))
        QObject::connect(b, &QToolButton::clicked, form,
                         [form, k = QString::fromLatin1(kind)] { editSelection(form, k); });
}

// One submenu item per registered transport, from FilterDescriptions.
void fillTransportMenu(TvdxDesignerForm *form, QMenu *menu, bool open)
{
    // Clearing deletes the items the menu owns together with their connections, so the menu can be
    // filled repeatedly without doubled entries.
    menu->clear();
    const QStringList names = form->FilterDescriptions();
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = menu->addAction(names.at(i));
        // The second transport, i = 1, becomes "OpenTransport1" or "SaveAsTransport1".
        a->setObjectName(QStringLiteral("%1Transport%2").arg(open ? QStringLiteral("Open") : QStringLiteral("SaveAs")).arg(i));
        // The item remembers its position in the list, not its name, so it is valid only for the
        // list it was filled from. This is why the menus are refilled each time the File menu
        // opens.
        QObject::connect(a, &QAction::triggered, form, [form, i, open] {
            if (open)
                form->OpenCmd(i);
            else
                form->SaveWithTransport(i);
        });
    }
    // With one transport or none the submenu is hidden; the plain Open command already uses index
    // 0.
    menu->menuAction()->setVisible(names.size() > 1);
}

// The Standard toolbar's action following the button of that name; none at the end.
QAction *actionAfter(TvdxDesignerForm *form, QToolBar *tb, const char *buttonName)
{
    QToolButton *button = vdxDesignerButton(form, QString::fromLatin1(buttonName));
    // For actions A, B, C and the button of B this returns C. For the button of C, value(i + 1) is
    // past the end and yields null, as does a missing button. Inserting before null appends to the
    // toolbar.
    const QList<QAction *> actions = tb->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (button && tb->widgetForAction(actions.at(i)) == button)
            return actions.value(i + 1);
    return nullptr;
}

// The toolbar makes the button while inserting the action, so it can be asked for only afterwards.
// The name set here is what later lookups by button name rely on.
QToolButton *insertActionButton(QToolBar *tb, QAction *before, QAction *a, const char *buttonName)
{
    tb->insertAction(before, a);
    auto *b = qobject_cast<QToolButton *>(tb->widgetForAction(a));
    if (b)
        b->setObjectName(QString::fromLatin1(buttonName));
    return b;
}

// The file commands lead the Standard toolbar; Page Settings and the find
// panel's switch follow Delete Page.
void completeStandardToolbar(TvdxDesignerForm *form)
{
    auto *tb = form->DockTop() ? form->DockTop()->findChild<QToolBar *>(QStringLiteral("StandardTB")) : nullptr;
    if (!tb)
        return;
    // Each insertion goes before this same action, which keeps the table's order: New, Open, Save,
    // Preview, a separator, then the former first button. On an empty toolbar it is null and
    // everything is appended.
    QAction *first = tb->actions().value(0);
    for (auto [cmd, button] : {std::pair{"NewReportCmd", "NewB"}, std::pair{"OpenCmd", "OpenB"},
                               std::pair{"SaveCmd", "SaveB"}, std::pair{"PreviewCmd", "PreviewB"}})
        if (QAction *a = vdxDesignerAction(form, QString::fromLatin1(cmd)))
            insertActionButton(tb, first, a, button);
    tb->insertSeparator(first);
    // Has to come before the find button, which is placed after PageSettingsB. Without that
    // command the find button goes to the end.
    if (QAction *pageSettings = vdxDesignerAction(form, QStringLiteral("PageSettingsCmd")))
        insertActionButton(tb, actionAfter(form, tb, "DeletePageB"), pageSettings, "PageSettingsB");
    auto *findB = new QToolButton(tb);
    findB->setObjectName(QStringLiteral("FindB"));
    findB->setCheckable(true);
    findB->setAutoRaise(true);
    findB->setIcon(vdxDesignerButtonImage(134));
    findB->setProperty("ImageIndex", 134);
    tb->insertWidget(actionAfter(form, tb, "PageSettingsB"), findB);
    // A click has already flipped the button, and down is its new state. Reading the form's state
    // back corrects the button if the panel didn't follow. Unlike the Find and Replace commands,
    // this leaves the replace box alone.
    QObject::connect(findB, &QToolButton::clicked, form, [form, findB](bool down) {
        form->SetSearchFormVisible(down);
        const QSignalBlocker block(findB);
        findB->setChecked(form->SearchFormVisible());
    });
}

} // namespace vdxDialogCommands_cpp
using namespace vdxDialogCommands_cpp;

// Call once per window: a second call would add another set of menus, menu entries and toolbar
// buttons.
void vdxBuildDialogCommands(TvdxDesignerForm *form)
{
    using KS = QKeySequence;
    // Report menu.
    QAction *data = vdxNewDesignerCommand(form, "ReportDataCmd", 2384, KS(), [form] {
        TvdxReport *report = form->Report();
        if (!report || !form->CheckOp(drDontEditReportData))
            return;
        TvdxReportDataForm dialog(report, form);
        // A dialog that isn't accepted leaves the report unmarked and the data tree as it was.
        if (!vdxRunModalDialog(dialog))
            return;
        form->ObjectModified(form);
        // The data sets the data tree lists have changed.
        form->UpdateDataTree();
    });
    QAction *vars = vdxNewDesignerCommand(form, "VariablesCmd", 2425, KS(), [form] {
        if (!form->Report() || !form->CheckOp(drDontEditVariables))
            return;
        TvdxVarEditorForm dialog(form, form);
        if (!vdxRunModalDialog(dialog))
            return;
        form->ObjectModified(form);
        // So have the variables it lists.
        form->UpdateDataTree();
    });
    QAction *options = vdxNewDesignerCommand(form, "ReportOptionsCmd", 2385, KS(), [form] {
        if (!form->Report() || !form->CheckOp(drDontChangeReportOptions))
            return;
        TvdxReportEditorForm dialog(form);
        if (!vdxRunModalDialog(dialog))
            return;
        // Another printer may offer other fonts.
        if (auto *fonts = form->findChild<QComboBox *>(QStringLiteral("FontNameCB"))) {
            // Clearing and refilling change the current item several times. Unblocked, the combo
            // box would announce these as font choices.
            const QSignalBlocker block(fonts);
            // Saved first, because clear() drops the current text.
            const QString current = fonts->currentText();
            fonts->clear();
            fonts->addItems(QFontDatabase::families());
            fonts->setCurrentText(current);
        }
        form->ObjectModified(form);
    });
    if (QMenuBar *bar = form->MainMenu()) {
        auto *report = new QMenu(GetStringResources()->Get(2383), bar);
        report->setObjectName(QStringLiteral("ReportMenu"));
        report->addAction(data);
        report->addAction(vars);
        if (QAction *styles = vdxDesignerAction(form, QStringLiteral("ReportStylesCmd")))
            report->addAction(styles);
        report->addSeparator();
        report->addAction(options);
        // Report goes in front of View. Without a View menu this stays null and Report is added at
        // the end of the bar.
        QAction *view = nullptr;
        if (auto *m = bar->findChild<QMenu *>(QStringLiteral("ViewMenu")))
            view = m->menuAction();
        bar->insertMenu(view, report);
    }

    // File menu: New..., Open and Save with their transport submenus, Page Settings, Connections.
    QAction *newItem = vdxNewDesignerCommand(form, "NewItemCmd", 2418, KS(), [form] {
        if (form->CheckOp(drDontCreateReport))
            vdxShowNewItemDialog(form);
    });
    QAction *newReport = vdxNewDesignerCommand(form, "NewReportCmd", 2419, KS(), [form] { form->NewReportCmd(); });
    QAction *preview = vdxNewDesignerCommand(form, "PreviewCmd", 2427, KS(Qt::CTRL | Qt::Key_P), [form] {
        if (!form->CheckOp(drDontPreviewReport))
            return;
        if (TvdxScriptDebugger *debugger = vdxDesignerDebugger(form))
            debugger->Preview();
    });
    QAction *open = vdxNewDesignerCommand(form, "OpenCmd", 2422, KS(Qt::CTRL | Qt::Key_O), [form] { form->OpenCmd(0); });
    QAction *save = vdxNewDesignerCommand(form, "SaveCmd", 2423, KS(Qt::CTRL | Qt::Key_S), [form] {
        // Save and Save As differ only in the first argument, true for Save As.
        if (form->CheckOp(drDontSaveReport))
            form->SaveFile(false, true);
    });
    QAction *saveAs = vdxNewDesignerCommand(form, "SaveAsCmd", 2424, KS(), [form] {
        if (form->CheckOp(drDontSaveReport))
            form->SaveFile(true, true);
    });
    QAction *pageSettings = vdxNewDesignerCommand(form, "PageSettingsCmd", 2426, KS(), [form] {
        auto *page = qobject_cast<TvdxReportPage *>(form->Page());
        // Null when no page is open or the page is of another class. Pages belonging to a
        // subreport are turned away as well, before the permission is asked.
        if (!page || page->SubReport() || !form->CheckOp(drDontChangePageOptions))
            return;
        if (vdxRunEditorDialog(QStringLiteral("PageOptions"), form, page))
            form->ObjectModified(form);
    });
    QAction *connections = vdxNewDesignerCommand(form, "ConnectionsMI", 2474, KS(), [form] {
        if (form->Report())
            vdxShowConnEditor(form->Report());
    });
    // A function rather than a stored result, so the answer can be asked for again whenever the
    // File menu opens. Without a live designer component it is false.
    auto standalone = [] { return TvdxDesigner::Live() && TvdxDesigner::Live()->Standalone(); };
    connections->setVisible(standalone());
    for (auto [a, image] : {std::pair{newReport, 0}, std::pair{open, 1}, std::pair{save, 2}, std::pair{preview, 3},
                            std::pair{pageSettings, 13}, std::pair{data, 53}, std::pair{vars, 52}}) {
        // An icon doesn't tell which image it was made from, so the number is kept beside it as a
        // property.
        a->setIcon(vdxDesignerButtonImage(image));
        a->setProperty("ImageIndex", image);
    }
    if (QMenu *file = form->FileMenu()) {
        // The anchor for all insertions below: they appear in the order written, ahead of the
        // entries the menu already had.
        QAction *first = file->actions().value(0);
        file->insertAction(first, newItem);
        file->insertAction(first, newReport);
        file->insertAction(first, open);
        auto *openMenu = new QMenu(GetStringResources()->Get(2422), file);
        openMenu->setObjectName(QStringLiteral("OpenMI"));
        file->insertMenu(first, openMenu);
        file->insertAction(first, save);
        file->insertAction(first, saveAs);
        auto *saveMenu = new QMenu(GetStringResources()->Get(2424), file);
        saveMenu->setObjectName(QStringLiteral("SaveAsMI"));
        file->insertMenu(first, saveMenu);
        file->insertSeparator(first);
        file->insertAction(first, preview);
        file->insertAction(first, pageSettings);
        file->insertAction(first, connections);
        file->insertSeparator(first);
        // Filled once now so that the submenus' visibility is right from the start, then again
        // before each showing.
        fillTransportMenu(form, openMenu, true);
        fillTransportMenu(form, saveMenu, false);
        QObject::connect(file, &QMenu::aboutToShow, form, [form, openMenu, saveMenu, connections, standalone] {
            fillTransportMenu(form, openMenu, true);
            fillTransportMenu(form, saveMenu, false);
            connections->setVisible(standalone());
        });
    }
    // The same action object also sits in the File menu and on the toolbar, so enabling or hiding
    // it acts in all three places.
    if (QMenu *tabs = form->TabPopup)
        tabs->addAction(pageSettings);
    // Only possible now: it looks up the New, Open, Save, Preview and Page Settings actions by the
    // names given above.
    completeStandardToolbar(form);

    // Edit menu: find and replace.
    QAction *find = vdxNewDesignerCommand(form, "FindCmd", 2380, KS(Qt::CTRL | Qt::Key_F), [form] { toggleFindPanel(form, false); });
    QAction *replace =
        vdxNewDesignerCommand(form, "ReplaceCmd", 2382, KS(Qt::CTRL | Qt::Key_R), [form] { toggleFindPanel(form, true); });
    QAction *findNext = vdxNewDesignerCommand(form, "FindNextCmd", 2381, KS(Qt::Key_F3), [form] {
        if (TvdxSearchDesignForm *panel = findPanel(form))
            panel->FindNext();
    });
    // Until it is enabled, F3 does nothing either, since a disabled action ignores its shortcut.
    findNext->setEnabled(false);
    if (auto *edit = form->MainMenu() ? form->MainMenu()->findChild<QMenu *>(QStringLiteral("EditMenu")) : nullptr) {
        edit->addSeparator();
        edit->addAction(find);
        edit->addAction(replace);
        edit->addAction(findNext);
    }

    // View menu: designer options and the editors configurator.
    QAction *designerOptions = vdxNewDesignerCommand(form, "OptionsCmd", 2400, KS(), [form] { vdxShowOptionsEditor(form); });
    QAction *edConfig = vdxNewDesignerCommand(form, "EdConfigCmd", 6600, KS(), [form] { vdxShowRegEditorsDialog(form); });
    if (auto *view = form->MainMenu() ? form->MainMenu()->findChild<QMenu *>(QStringLiteral("ViewMenu")) : nullptr) {
        view->addSeparator();
        view->addAction(designerOptions);
        view->addAction(edConfig);
    }

    // Tab order of a dialog page's controls.
    if (QAction *tabOrder = vdxDesignerAction(form, QStringLiteral("TabOrderMI")))
        QObject::connect(tabOrder, &QAction::triggered, form, [form] { vdxShowTabOrderEditor(form); });

    // Frame, fill and highlight editors of the toolbars.
    connectButton(form, "FrameEditB", "Frame");
    connectButton(form, "FillEditB", "Fill");
    connectButton(form, "HighlightB", "Highlight");
}
