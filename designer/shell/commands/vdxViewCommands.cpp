/*
 * Fills an existing View menu with the ruler and guide commands and appends a Help menu to the
 * window's menu bar. The command handlers change state on the form or the page, and the menu reads
 * that state back each time it is about to open. The View menu has to exist beforehand, and its
 * options command too if the new items are to land ahead of it.
 */
#include "designer/shell/commands/vdxViewCommands.h"

#include "core/vdResources.h"
#include "designer/periphery/about/vdxAboutForm.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>

namespace vdxViewCommands_cpp {

// With automatic guides the command picks their direction; without, it
// deletes the page's own guides of that direction.
void guidesCommand(TvdxDesignerForm *form, bool horizontal)
{
    TvdxPage *page = form->Page();
    if (!page || !page->IsSupportsGuidlines())
        return;
    // This branch returns early: the page keeps its own guides and no modification is reported
    // from here.
    if (form->AutoGuides()) {
        if (horizontal)
            form->SetAutoGuidesH(!form->AutoGuidesH());
        else
            form->SetAutoGuidesV(!form->AutoGuidesV());
        return;
    }
    if (horizontal)
        page->SetHGuides({});
    else
        page->SetVGuides({});
    form->UpdateRulerGuides();
    form->UpdatePage();
    form->ObjectModified(form);
}

} // namespace vdxViewCommands_cpp
using namespace vdxViewCommands_cpp;

const char *vdxDesignerHelpContext(TvdxDesignerForm *form)
{
    if (form->CodePageShown())
        return "TvdxSyntaxMemo";
    // The order of the tests decides: on a dialog page the page's class wins even with a component
    // selected, so the selection counts only on other pages.
    if (TvdxPage *page = form->Page(); qobject_cast<TvdxDialogPage *>(page))
        return page->metaObject()->className();
    TvdxSelectedObjectsList *sel = form->SelectedObjects();
    if (sel->Count() > 0 && qobject_cast<TvdxDialogComponent *>(sel->Items(0)))
        return sel->Items(0)->metaObject()->className();
    return form->metaObject()->className();
}

void vdxBuildViewCommands(TvdxDesignerForm *form)
{
    using KS = QKeySequence;
    QMenuBar *bar = form->MainMenu();
    auto *view = bar ? bar->findChild<QMenu *>(QStringLiteral("ViewMenu")) : nullptr;
    // The rulers command doubles as the mark that the menu is already built, so a second call adds
    // nothing. A view found here also means that bar is not null further down.
    if (!view || vdxDesignerAction(form, QStringLiteral("ShowRulersCmd")))
        return;
    QAction *rulers = vdxNewDesignerCommand(form, "ShowRulersCmd", 2397, KS(), [form] { form->SetShowRulers(!form->ShowRulers()); });
    QAction *guides = vdxNewDesignerCommand(form, "ShowGuidesCmd", 2398, KS(), [form] {
        form->SetShowGuides(!form->ShowGuides());
        form->UpdatePage();
    });
    QAction *autoGuides = vdxNewDesignerCommand(form, "AutoGuidesCmd", 2483, KS(), [form] {
        form->SetAutoGuides(!form->AutoGuides());
        form->UpdatePage();
    });
    for (QAction *a : {rulers, guides, autoGuides})
        a->setCheckable(true);
    QAction *deleteH = vdxNewDesignerCommand(form, "DeleteHGuidesCmd", 2484, KS(), [form] { guidesCommand(form, true); });
    QAction *deleteV = vdxNewDesignerCommand(form, "DeleteVGuidesCmd", 2485, KS(), [form] { guidesCommand(form, false); });

    // After Toolbars, before the dialogs (Options...).
    QAction *before = nullptr;
    const QList<QAction *> items = view->actions();
    // With Toolbars, a separator and OptionsCmd, the match is at i = 2 and the anchor is the
    // separator at 1, so the new group goes between Toolbars and that separator. Without
    // OptionsCmd the anchor stays null and Qt appends at the end.
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->objectName() == QLatin1String("OptionsCmd")) {
            before = i > 0 && items[i - 1]->isSeparator() ? items[i - 1] : items[i];
            break;
        }
    view->insertSeparator(before);
    // Each action goes in before the same anchor, which keeps them in the order listed.
    for (QAction *a : {rulers, guides, autoGuides, deleteH, deleteV})
        view->insertAction(before, a);
    // The check marks and the guide captions follow the window's state.
    QObject::connect(view, &QMenu::aboutToShow, form, [form, rulers, guides, autoGuides, deleteH, deleteV] {
        rulers->setChecked(form->ShowRulers());
        guides->setChecked(form->ShowGuides());
        autoGuides->setChecked(form->AutoGuides());
        deleteH->setText(form->HorizontalGuidesCaption());
        deleteV->setText(form->VerticalGuidesCaption());
        // This is refreshed only when the menu opens, so guidesCommand repeats the test for a page
        // that has changed since.
        const bool guidePage = form->Page() && form->Page()->IsSupportsGuidlines();
        deleteH->setEnabled(guidePage);
        deleteV->setEnabled(guidePage);
    });

    // Help menu.
    auto *help = new QMenu(GetStringResources()->Get(2401), bar);
    help->setObjectName(QStringLiteral("HelpMenu"));
    // The topic is worked out when the command runs, so it follows the page and selection of that
    // moment.
    help->addAction(vdxNewDesignerCommand(form, "HelpContentsCmd", 2402, KS(Qt::Key_F1),
                               [form] { GetStringResources()->Help(QString::fromLatin1(vdxDesignerHelpContext(form))); }));
    help->addSeparator();
    help->addAction(vdxNewDesignerCommand(form, "AboutCmd", 2403, KS(), [form] { ShowAboutBox(form); }));
    bar->addMenu(help);
}
