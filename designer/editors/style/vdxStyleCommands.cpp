#include "designer/editors/style/vdxStyleCommands.h"

#include "core/vdResources.h"
#include "designer/editors/style/vdxDesignerStyles.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace vdxStyleCommands_cpp {

// The styles bar takes a row of its own under the Frame and Align row: the
// rows above are full at the window's usual widths.
void placeInDock(TvdxDesignerForm *form, TvdxStylesToolBar *bar)
{
    auto *rows = qobject_cast<QBoxLayout *>(form->DockTop()->layout());
    if (!rows)
        return;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(bar);
    row->addStretch(1);
    int at = rows->count();
    auto *frame = form->DockTop()->findChild<QToolBar *>(QStringLiteral("FrameTB"));
    for (int i = 0; frame && i < rows->count(); ++i)
        if (auto *r = qobject_cast<QBoxLayout *>(rows->itemAt(i)->layout()); r && r->indexOf(frame) >= 0)
            at = i + 1;
    rows->insertLayout(at, row);
}

} // namespace vdxStyleCommands_cpp

TvdxStylesToolBar *vdxStylesToolBarOf(const TvdxDesignerForm *form)
{
    return form ? form->findChild<TvdxStylesToolBar *>(QStringLiteral("StylesDockTB")) : nullptr;
}

bool vdxDesignerEditsStyles(const TvdxDesignerForm *form)
{
    TvdxStylesToolBar *bar = vdxStylesToolBarOf(form);
    return bar && bar->EditStyles();
}

void vdxBuildStyleCommands(TvdxDesignerForm *form)
{
    if (!form || vdxStylesToolBarOf(form) || !form->DockTop())
        return;
    // The window keeps an empty bar of this name until the styles bar comes.
    delete form->DockTop()->findChild<QToolBar *>(QStringLiteral("StylesDockTB"), Qt::FindDirectChildrenOnly);
    auto *bar = new TvdxStylesToolBar(form, form->DockTop());
    bar->setWindowTitle(GetStringResources()->Get(2386));
    vdxStyleCommands_cpp::placeInDock(form, bar);
    bar->show();

    auto *styles = new QAction(GetStringResources()->Get(2386), form);
    styles->setObjectName(QStringLiteral("ReportStylesCmd"));
    form->addAction(styles);
    QObject::connect(styles, &QAction::triggered, form, [bar] { bar->ReportStylesCmd(); });
    if (auto *menu = form->MainMenu() ? form->MainMenu()->findChild<QMenu *>(QStringLiteral("ReportMenu")) : nullptr) {
        // Data..., Variables..., Styles..., Options...
        const QList<QAction *> items = menu->actions();
        const qsizetype at = items.indexOf(vdxDesignerAction(form, QStringLiteral("VariablesCmd")));
        menu->insertAction(at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr, styles);
    }

    // View > Toolbars > Styles... shows and hides the bar.
    if (auto *toolbars = form->findChild<QMenu *>(QStringLiteral("ToolbarsCmd"))) {
        QAction *toggle = toolbars->addAction(GetStringResources()->Get(2386));
        toggle->setObjectName(QStringLiteral("StyleToolBarCmd"));
        toggle->setCheckable(true);
        QObject::connect(toggle, &QAction::toggled, bar, [bar](bool on) { bar->setVisible(on); });
        QObject::connect(toolbars, &QMenu::aboutToShow, toggle, [form, bar, toggle] {
            const QSignalBlocker block(toggle);
            toggle->setChecked(bar->isVisibleTo(form));
        });
    }

    // In style editing mode every change of the design goes back into the
    // styles the selection uses.
    QObject::connect(form, &TvdxDesignerForm::designModified, bar, [form, bar] {
        if (bar->EditStyles() && form->Modified())
            bar->SelectionModified();
    });
}

void vdxUpdateStyleControls(TvdxDesignerForm *form)
{
    TvdxStylesToolBar *bar = vdxStylesToolBarOf(form);
    if (!bar)
        return;
    // A load, an undo or a dialog may have replaced the styles.
    if (!bar->ListsMatchReport())
        bar->UpdateStyleLists();
    bar->UpdateStyleButtons();
}
