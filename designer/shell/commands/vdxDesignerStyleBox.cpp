#include "designer/shell/commands/vdxDesignerStyleBox.h"

#include "core/vdResources.h"
#include "designer/editors/style/vdxDesignerStyles.h"
#include "designer/shell/commands/vdxDesignerActions.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace vdxDesignerStyleBox_cpp {

// Whether the box lists items after its first skip entries, read in place:
// a list of the box's texts made on every update allocated for each entry.
bool boxShows(const QComboBox *box, int skip, const QStringList &items)
{
    if (box->count() != skip + items.size())
        return false;
    for (int i = 0; i < items.size(); ++i)
        if (box->itemText(skip + i) != items.at(i))
            return false;
    return true;
}

} // namespace vdxDesignerStyleBox_cpp
using namespace vdxDesignerStyleBox_cpp;

TvdxStylesToolBar *vdxDesignerStyles(const TvdxDesignerForm *form)
{
    // Asked for on every update of the command states: found by its name
    // through the window's lookup, not by a search of the whole dock.
    return static_cast<TvdxStylesToolBar *>(
        vdxDesignerNamed(form, QLatin1StringView("StylesDockTB"), TvdxStylesToolBar::staticMetaObject));
}

TvdxStylesToolBar *vdxBuildDesignerStyles(TvdxDesignerForm *form)
{
    if (TvdxStylesToolBar *bar = vdxDesignerStyles(form))
        return bar;
    QWidget *dock = form->DockTop();
    if (!dock)
        return nullptr;
    // The window's stand-in gives its place (and name) to the real toolbar.
    delete dock->findChild<QToolBar *>(QStringLiteral("StylesDockTB"));
    auto *bar = new TvdxStylesToolBar(form, dock);
    bar->setIconSize(vdxButtonImageSize());
    bar->hide();
    // Named as the window's other controls, for hints, states and tests.
    bar->StyleCB->setObjectName(QStringLiteral("StyleCB"));
    bar->StyleSheetCB->setObjectName(QStringLiteral("StyleSheetCB"));
    bar->StyleBookTB->setObjectName(QStringLiteral("StyleBookTB"));
    bar->StyleModeTB->setObjectName(QStringLiteral("StyleModeTB"));
    bar->StyleSheetAddTB->setObjectName(QStringLiteral("StyleSheetAddTB"));
    bar->StyleSheetDeleteTB->setObjectName(QStringLiteral("StyleSheetDeleteTB"));
    bar->StyleAddTB->setObjectName(QStringLiteral("StyleAddTB"));
    bar->StyleDeleteTB->setObjectName(QStringLiteral("StyleDeleteTB"));
    bar->StyleModePopup->setObjectName(QStringLiteral("StyleModePopup"));
    bar->StyleBookDesignMI->setObjectName(QStringLiteral("StyleBookDesignMI"));
    bar->StyleBookPreviewMI->setObjectName(QStringLiteral("StyleBookPreviewMI"));
    // The command images of the other toolbars, where the button images have them.
    for (auto [button, image] : {std::pair{bar->StyleAddTB, 146}, std::pair{bar->StyleDeleteTB, 147},
                                 std::pair{bar->StyleSheetAddTB, 148}, std::pair{bar->StyleSheetDeleteTB, 149},
                                 std::pair{bar->StyleModeTB, 152}}) {
        const QIcon icon = vdxDesignerButtonImage(image);
        if (icon.isNull())
            continue;
        button->setIcon(icon);
        button->setProperty("ImageIndex", image);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    // Choosing a style is a format like the others (tag 33): the window's
    // guard while it shows the selection, the format sample, the change.
    QObject::disconnect(bar->StyleCB, nullptr, bar, nullptr);
    QObject::connect(bar->StyleCB, &QComboBox::activated, form, [form, bar](int index) {
        // The chosen entry is the one applied, whatever the box shows meanwhile.
        if (index >= 0 && index != bar->StyleCB->currentIndex()) {
            const QSignalBlocker block(bar->StyleCB);
            bar->StyleCB->setCurrentIndex(index);
        }
        if (TvdxDesignerActions *actions = TvdxDesignerActions::Of(form))
            actions->ToolButtonClick(33);
    });
    // In style editing mode every change of the selection updates its styles.
    QObject::connect(form, &TvdxDesignerForm::designModified, bar, [bar] { bar->SelectionModified(); });

    auto *styles = new QAction(GetStringResources()->Get(2386), form);
    styles->setObjectName(QStringLiteral("ReportStylesCmd"));
    styles->setIcon(vdxDesignerButtonImage(87));
    form->addAction(styles);
    QObject::connect(styles, &QAction::triggered, form, [form, bar] {
        if (bar->ReportStylesCmd())
            vdxUpdateDesignerStyles(form);
    });
    return bar;
}

void vdxUpdateDesignerStyles(TvdxDesignerForm *form)
{
    TvdxStylesToolBar *bar = vdxDesignerStyles(form);
    if (!bar || !form->Report())
        return;
    TvdxStyles *styles = form->Report()->Styles();
    QStringList names, sheets;
    styles->GetList(names);
    styles->GetStyleSheetList(sheets);
    // The style box starts with its entry for no style.
    if (!boxShows(bar->StyleCB, 1, names) || !boxShows(bar->StyleSheetCB, 0, sheets)) {
        const QString current = bar->StyleCB->currentText();
        bar->UpdateStyleLists();
        const QSignalBlocker block(bar->StyleCB);
        bar->StyleCB->setCurrentIndex(std::max(0, bar->StyleCB->findText(current)));
    }
    bar->UpdateStyleButtons();
}
