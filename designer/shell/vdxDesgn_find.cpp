// The find panel's place in the designer window: it stands in for a dock
// site (the right one, or the left one when the inspector is docked right)
// while it shows, with a splitter between it and the work area.
#include "designer/shell/vdxDesgn.h"

#include "preview/vdxDock.h"

#include <QBoxLayout>
#include <QFrame>

namespace vdxDesgn_find_cpp {

// The row of the back panel that holds the dock sites and the work area.
QBoxLayout *findRowOf(QWidget *site)
{
    QWidget *panel = site ? site->parentWidget() : nullptr;
    if (!panel || !panel->layout())
        return nullptr;
    QList<QLayout *> pending{panel->layout()};
    while (!pending.isEmpty()) {
        QLayout *l = pending.takeFirst();
        if (l->indexOf(site) >= 0)
            return qobject_cast<QBoxLayout *>(l);
        for (int i = 0; i < l->count(); ++i)
            if (QLayout *child = l->itemAt(i)->layout())
                pending.append(child);
    }
    return nullptr;
}

} // namespace vdxDesgn_find_cpp
using namespace vdxDesgn_find_cpp;

bool TvdxDesignerForm::SearchFormVisible() const { return FSearchForm && !FSearchForm->isHidden(); }

void TvdxDesignerForm::SetSearchFormVisible(bool value)
{
    if (!FSearchForm && value && vdxDesignerHooks().CreateFindPanel) {
        FSearchForm = vdxDesignerHooks().CreateFindPanel(this, FRightDockSite->parentWidget());
        if (FSearchForm) {
            FSearchForm->setObjectName(QStringLiteral("SearchForm"));
            FSearchForm->setMinimumWidth(50);
            FSearchForm->hide();
            auto *splitter = new QFrame(FRightDockSite->parentWidget());
            splitter->setObjectName(QStringLiteral("FindSplitter"));
            splitter->setFrameShape(QFrame::VLine);
            splitter->setFixedWidth(6);
            splitter->hide();
            FFindSplitter = splitter;
        }
    }
    if (!FSearchForm || SearchFormVisible() == value)
        return;
    TvdxDockSite *site = FSearchSite ? FSearchSite.data() : FRightDockSite;
    if (value) {
        // The left site when the inspector lives on the right.
        const bool inspectorRight = FInspector && FInspector->parentWidget() &&
                                    FRightDockSite->isAncestorOf(FInspector->parentWidget());
        site = inspectorRight ? FLeftDockSite2 : FRightDockSite;
        FSearchSite = site;
        QBoxLayout *row = findRowOf(site);
        if (!row)
            return;
        row->removeWidget(FSearchForm);
        row->removeWidget(FFindSplitter);
        const int at = row->indexOf(site);
        const double k = GetWindowPPI(this) / 96.0;
        const int siteWidth = site->isVisible() ? site->width() : 0;
        const int width = 200 * k > siteWidth ? int(std::lround(300 * k)) : siteWidth;
        FSearchForm->setFixedWidth(width);
        if (site == FRightDockSite) {
            row->insertWidget(at, FFindSplitter);
            row->insertWidget(at + 1, FSearchForm);
        } else {
            row->insertWidget(at, FSearchForm);
            row->insertWidget(at + 1, FFindSplitter);
        }
        site->hide();
        FSearchForm->show();
        FFindSplitter->show();
    } else {
        FSearchForm->hide();
        FFindSplitter->hide();
        site->show();
    }
}
