// The rulers beside the design page: where page coordinate 0 lies on them as
// the page scrolls and zooms, the guides they show, and what is done to the
// page's guides from them (pointers clicked, guides added or deleted,
// guides pulled out of them onto the workspace).
#include "designer/shell/vdxDesgn.h"

#include "core/vdResources.h"
#include "designer/controls/vdxRuler.h"
#include "designer/controls/vdxScrollBox.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>

void TvdxDesignerForm::CreateRulers(QWidget *panel)
{
    FTopRuler = new TvdxRuler(panel);
    FTopRuler->setObjectName(QStringLiteral("TopRuler"));
    FTopRuler->setFixedHeight(20);
    FLeftRuler = new TvdxRuler(panel);
    FLeftRuler->setObjectName(QStringLiteral("LeftRuler"));
    FLeftRuler->Vertical = true;
    FLeftRuler->setFixedWidth(20);
    for (TvdxRuler *r : {FTopRuler, FLeftRuler}) {
        r->OnUpdateVirtualLines = [this](QObject *sender, double position) {
            // Hovering the top ruler shows where a vertical guide would go, the left one a horizontal.
            if (sender == FTopRuler)
                FWorkspace->SetVirtualGuids(position, 0);
            else
                FWorkspace->SetVirtualGuids(0, position);
        };
        r->OnPointerChanged = [this](QObject *sender, TvdxRulerPointerAction action, double position) {
            RulerPointerChanged(static_cast<TvdxRuler *>(sender), action == rpAdd, position);
        };
        r->OnPointerAdded = [this](QObject *sender) { RulerPointerAdded(static_cast<TvdxRuler *>(sender)); };
    }
    FGuidesBtn = new QToolButton(FTopRuler);
    FGuidesBtn->setObjectName(QStringLiteral("GuidesBtn"));
    FGuidesBtn->setAutoRaise(true);
    FGuidesBtn->setCheckable(true);
    FGuidesBtn->setGeometry(1, 2, 18, 16);
    FGuidesBtn->setToolTip(GetStringResources()->Get(2483));
    connect(FGuidesBtn, &QToolButton::clicked, this, [this] { GuidesButtonClick(); });
}

void TvdxDesignerForm::RulerOffsets()
{
    // Also asked while the workspace changes hands between the box and a dialog form.
    if (!FTopRuler || !FLeftRuler || !FWorkspace || !FScrollBoxPanel->isAncestorOf(FWorkspace))
        return;
    // Where the workspace's corner and the visible part of the scroll box lie on each ruler.
    QWidget *view = FScrollBox->viewport();
    const QPoint ws = FWorkspace->mapTo(FScrollBoxPanel, QPoint(0, 0));
    const QPoint vis = view->mapTo(FScrollBoxPanel, QPoint(0, 0));
    auto place = [](TvdxRuler *r, int wsAt, int visAt, int visLength, long double pageLength, long double scale) {
        int offset = wsAt, start = 0;
        if (wsAt < visAt) {
            offset = visAt;
            start = visAt - wsAt;
        }
        // The ruler measures the page, and no further than the box shows.
        const long double page = std::isfinite(double(pageLength * scale)) ? pageLength * scale : 0;
        const int size = int(std::max<long double>(0, std::min<long double>(page - start, visAt + visLength - offset)));
        r->SetOffset(offset);
        r->SetStart(start);
        r->SetSize(std::max(size, 1));
    };
    const QRect m = FWorkspace->Margins();
    const long double s = FWorkspace->Scale();
    const long double pageW = FWorkspace->PageWidth() - m.left() - m.right();
    const long double pageH = FWorkspace->PageHeight() - m.top() - m.bottom();
    // A dialog or data page has no paper: the workspace's own extent.
    place(FTopRuler, ws.x() - FTopRuler->x(), vis.x() - FTopRuler->x(), view->width(),
          pageW > 0 ? pageW : FWorkspace->width() / s, s);
    place(FLeftRuler, ws.y() - FLeftRuler->y(), vis.y() - FLeftRuler->y(), view->height(),
          pageH > 0 ? pageH : FWorkspace->height() / s, s);
}

void TvdxDesignerForm::UpdateRulerGuides()
{
    if (!FTopRuler || !FLeftRuler)
        return;
    const bool shown = FShowGuides && Page() && FWorkspace->SupportsGuides();
    for (TvdxRuler *r : {FTopRuler, FLeftRuler})
        r->EditMode = FAutoGuides;
    if (!shown) {
        FTopRuler->SetGuides(nullptr);
        FLeftRuler->SetGuides(nullptr);
        return;
    }
    FTopGuides = FWorkspace->VGuides();
    FLeftGuides = FWorkspace->HGuides();
    // An automatic guide lying on a page guide is linked: clicking it deletes the page guide.
    auto linked = [this](bool horizontal, int count) {
        QList<int> list;
        if (FAutoGuides)
            for (int i = 0; i < count; ++i)
                if (FWorkspace->AutoGuideColor(horizontal, i))
                    list.append(i);
        return list;
    };
    FTopRuler->LinkedGuides = linked(false, int(FTopGuides.size()));
    FLeftRuler->LinkedGuides = linked(true, int(FLeftGuides.size()));
    FTopRuler->SetGuides(&FTopGuides);
    FLeftRuler->SetGuides(&FLeftGuides);
}

void TvdxDesignerForm::RulerPointerChanged(TvdxRuler *ruler, bool add, double position)
{
    if (!Page() || !FWorkspace->SupportsGuides())
        return;
    const bool horizontal = ruler == FLeftRuler;
    QStringList list = horizontal ? FWorkspace->PageHGuides() : FWorkspace->PageVGuides();
    const QString text = TvdxRuler::GuideText(position);
    const bool present = list.contains(text);
    if (add == present)
        return;
    if (add)
        list.append(text);
    else
        list.removeAll(text);
    horizontal ? FWorkspace->SetPageHGuides(list) : FWorkspace->SetPageVGuides(list);
    FWorkspace->update();
    FModifiedBy = FWorkspace;
    SetModified(true);
}

void TvdxDesignerForm::RulerPointerAdded(TvdxRuler *ruler)
{
    FWorkspace->update();
    // Automatic guides are rebuilt from the objects: nothing of them is kept.
    if (!Page() || !FShowGuides || FAutoGuides || !FWorkspace->SupportsGuides() || !ruler->Guides())
        return;
    const bool horizontal = ruler == FLeftRuler;
    const QStringList &shown = *ruler->Guides();
    if (shown == (horizontal ? FWorkspace->PageHGuides() : FWorkspace->PageVGuides()))
        return;
    // A guide added or deleted on a ruler is a change of the template like any other.
    horizontal ? FWorkspace->SetPageHGuides(shown) : FWorkspace->SetPageVGuides(shown);
    FModifiedBy = FWorkspace;
    SetModified(true);
}

void TvdxDesignerForm::WorkspaceMouseEnter()
{
    FTopRuler->MouseLeave();
    FLeftRuler->MouseLeave();
    FWorkspace->SetVirtualGuids(0, 0);
}
