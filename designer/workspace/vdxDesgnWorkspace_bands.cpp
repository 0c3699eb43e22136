// Band layout: the page's bands stacked in a fixed order of kinds, each with
// room for its caption strip and a gap, the top and bottom groups apart from
// the middle one; selected objects re-parented to what lies under them.
#include "designer/workspace/vdxDesgnWorkspace.h"

#include "report/vdxClass_band.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace vdxDesgnWorkspace_bands_cpp {

enum BandGroup { bgNone, bgTop, bgMiddle, bgBottom };

BandGroup groupOfKind(const TvdxBand *b)
{
    if (qobject_cast<const TvdxPageHeader *>(b) || qobject_cast<const TvdxReportTitle *>(b) || qobject_cast<const TvdxColumnHeader *>(b))
        return bgTop;
    if (qobject_cast<const TvdxPageFooter *>(b) || qobject_cast<const TvdxReportSummary *>(b) || qobject_cast<const TvdxColumnFooter *>(b))
        return bgBottom;
    return bgMiddle;
}

long double extraGap(TvdxGridType g)
{
    switch (g) {
    case gt1pt:
        return 40;
    case gt1cm:
        return 37.7953L;
    case gt1in:
        return 38.4L;
    case gtChar:
        return 17;
    default:
        return 0;
    }
}

void collectTree(TvdxComponent *c, QList<TvdxComponent *> &out)
{
    for (TvdxComponent *ch : c->Objects().List()) {
        if (!qobject_cast<TvdxBand *>(ch))
            out.append(ch);
        collectTree(ch, out);
    }
}

} // namespace vdxDesgnWorkspace_bands_cpp
using namespace vdxDesgnWorkspace_bands_cpp;

long double TvdxDesignerWorkspace::BandSortKey(TvdxBand *b) const { return bandSortKey(FPage, b); }

long double TvdxDesignerWorkspace::bandSortKey(const TvdxPage *page, TvdxBand *b)
{
    const bool titleFirst = [&] {
        auto *rp = qobject_cast<const TvdxReportPage *>(page);
        return rp && rp->TitleBeforeHeader();
    }();
    if (qobject_cast<const TvdxPageHeader *>(b))
        return titleFirst ? 0.01L : 0;
    if (qobject_cast<const TvdxReportTitle *>(b))
        return titleFirst ? 0 : 0.01L;
    if (qobject_cast<const TvdxColumnHeader *>(b))
        return 0.02L;
    if (qobject_cast<const TvdxColumnFooter *>(b))
        return 99999;
    if (qobject_cast<const TvdxReportSummary *>(b))
        return 100000;
    if (qobject_cast<const TvdxPageFooter *>(b))
        return 100001;
    const long double t = std::fabs(b->Top());
    return std::isfinite(t) ? t : 1e18L;
}

void TvdxDesignerWorkspace::AdjustBands(bool attachObjects)
{
    FAlignDue = true;
    adjustBands(attachObjects);
}

void TvdxDesignerWorkspace::alignPage()
{
    auto *rp = qobject_cast<TvdxReportPage *>(FPage);
    if (!rp || (!FAlignDue && rp == FAlignedPage && FAlignedStamp == vdxGeometryStamp()))
        return;
    // A report page aligns by taking its printable area for a while: the
    // geometry it leaves is the one to compare with.
    rp->AlignChildren(false, {});
    FAlignDue = false;
    FAlignedPage = rp;
    FAlignedStamp = vdxGeometryStamp();
}

void TvdxDesignerWorkspace::LayOutPage(TvdxPage *page)
{
    if (!page)
        return;
    if (page == FPage) {
        AdjustBands(false);
        return;
    }
    if (auto *rp = qobject_cast<TvdxReportPage *>(page))
        rp->AlignChildren(false, {});
    stackBands(page, page->Objects().List());
}

void TvdxDesignerWorkspace::stackBands(TvdxPage *page, const QList<TvdxComponent *> &objects)
{
    // 1-2: bands sorted by key; among equal keys the later one in Objects first.
    // Keys compare as numbers rounded to two decimals, as the layout always has.
    struct Entry {
        TvdxBand *band;
        long double key;
        BandGroup group;
    };
    QList<Entry> list;
    for (TvdxComponent *c : objects)
        if (auto *b = qobject_cast<TvdxBand *>(c))
            if (!b->Vertical() && b->Parent() == page) {
                const long double k = std::nearbyint(bandSortKey(page, b) * 100) / 100;
                int pos = 0;
                while (pos < list.size() && list.at(pos).key < k)
                    ++pos;
                list.insert(pos, Entry{b, k, bgNone});
            }
    // 3: every child chain follows its parent; a chain stops at a band seen before.
    for (int i = 0; i < list.size(); ++i) {
        QSet<TvdxBand *> seen{list.at(i).band};
        TvdxBand *cur = list.at(i).band;
        int at = i;
        while (TvdxBand *child = cur->Child()) {
            if (seen.contains(child))
                break;
            seen.insert(child);
            int ci = -1;
            for (int j = 0; j < list.size(); ++j)
                if (list.at(j).band == child) {
                    ci = j;
                    break;
                }
            if (ci < 0)
                break;
            if (ci != at + 1) {
                Entry e = list.takeAt(ci);
                if (ci < at)
                    --at;
                list.insert(at + 1, e);
            }
            ++at;
            cur = child;
        }
    }
    // 4: groups, a chain taking its head's.
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).group != bgNone)
            continue;
        const BandGroup g = groupOfKind(list.at(i).band);
        list[i].group = g;
        QSet<TvdxBand *> seen{list.at(i).band};
        for (TvdxBand *ch = list.at(i).band->Child(); ch && !seen.contains(ch); ch = ch->Child()) {
            seen.insert(ch);
            for (Entry &e : list)
                if (e.band == ch)
                    e.group = g;
        }
    }
    // 5: stacking.
    if (!FFreeBandsPlacement && !list.isEmpty()) {
        const long double gy = FGridY > 0 ? FGridY : 1;
        const long double e = extraGap(FGridType);
        list.first().band->SetTop(vdxRoundTo8Decimals(FBandHeader));
        for (int i = 1; i < list.size(); ++i) {
            TvdxBand *p = list.at(i - 1).band, *b = list.at(i).band;
            const BandGroup pg = list.at(i - 1).group, bg = list.at(i).group;
            long double top = std::nearbyint((p->Top() + p->Height() + FBandHeader + FGapBetweenBands) / gy) * gy;
            if ((pg == bgTop && bg != bgTop) || (bg == bgBottom && pg != bgBottom))
                top += e;
            b->SetTop(vdxRoundTo8Decimals(top));
        }
    }
}

void TvdxDesignerWorkspace::adjustBands(bool attachObjects)
{
    FTrackedAt.reset();
    if (!FPage || FDisableUpdate)
        return;
    // Bands take the page's width, and everything counts as designed, before
    // anything is hit-tested against them.
    alignPage();
    for (TvdxComponent *c : *FObjects)
        c->SetIsDesigning(true);
    stackBands(FPage, *FObjects);
    // 6: attaching.
    if (attachObjects && FSelectedObjects) {
        const bool dialog = qobject_cast<TvdxDialogPage *>(FPage) != nullptr;
        const QList<TvdxComponent *> sel = *FSelectedObjects->ItemsList();
        // Without containers and vertical bands on the page, only its bands
        // and the page itself take objects: the component under a point is
        // the last band that holds it and takes the object, else the page,
        // as the search of the page's tree finds it. A page of many plain
        // objects is then not searched once per object.
        bool plainPage = !dialog;
        if (plainPage)
            for (TvdxComponent *c : *FObjects) {
                if (auto *b = qobject_cast<TvdxBand *>(c)) {
                    if (b->Vertical() || b->Parent() != FPage || qobject_cast<TvdxNullBand *>(b))
                        plainPage = false;
                } else if (c != FPage && !qobject_cast<TvdxReport *>(c) &&
                           (c->IsAcceptControls() ||
                            c->vdComponentStyle().testFlag(TvdxComponent::csContainer) ||
                            c->vdComponentStyle().testFlag(TvdxComponent::csObjectsContainer)))
                    plainPage = false;
                if (!plainPage)
                    break;
            }
        QList<TvdxBand *> pageBands;
        if (plainPage)
            for (TvdxComponent *c : FPage->Objects().List())
                if (auto *b = qobject_cast<TvdxBand *>(c))
                    pageBands.append(b);
        auto plainTarget = [&](double x, double y, TvdxComponent *obj) -> TvdxComponent * {
            for (qsizetype i = pageBands.size() - 1; i >= 0; --i) {
                TvdxBand *b = pageBands.at(i);
                // The page's bands count as designed whether or not they
                // were painted yet (an undo lays out objects read anew).
                if (b != obj && b->IsContain(x, y) && b->IsAcceptControl(obj))
                    return b;
            }
            return FPage != obj && FPage->IsContain(x, y) && FPage->IsAcceptControl(obj) ? FPage : nullptr;
        };
        for (TvdxComponent *obj : sel) {
            if (obj == FPage || qobject_cast<TvdxReport *>(obj) || qobject_cast<TvdxPage *>(obj))
                continue;
            if (obj->vdComponentStyle().testFlag(TvdxComponent::csContained))
                continue;
            TvdxComponent *par = obj->Parent();
            if (par && par->vdComponentStyle().testFlag(TvdxComponent::csContained) &&
                !par->vdComponentStyle().testFlag(TvdxComponent::csAcceptsVdxComponents))
                continue;
            const long double al = obj->AbsLeft(), at = obj->AbsTop();
            if (!std::isfinite(al) || !std::isfinite(at))
                continue;
            TvdxComponent *target = plainPage ? plainTarget(double(al + 1), double(at + 1), obj)
                                              : FPage->GetContainedComponent(double(al + 1), double(at + 1), obj);
            if (target && target != obj && target != obj->Parent()) {
                // Never into one's own descendant.
                bool own = false;
                for (TvdxComponent *q = target; q; q = q->Parent())
                    if (q == obj)
                        own = true;
                if (!own) {
                    obj->SetParent(target);
                    if (dialog) {
                        obj->SetLeft(al);
                        obj->SetTop(at);
                    } else {
                        obj->SetLeft(al - target->AbsLeft());
                        obj->SetTop(at - target->AbsTop());
                    }
                }
            }
            if (obj->IsAcceptControls() && obj != FPage && obj->Parent()) {
                const QList<TvdxComponent *> siblings = obj->Parent()->Objects().List();
                for (TvdxComponent *s : siblings) {
                    if (s == obj)
                        continue;
                    const long double sl = s->AbsLeft(), st = s->AbsTop();
                    TvdxComponent *inner = obj->GetContainedComponent(double(sl), double(st), s);
                    if (inner && inner != s) {
                        bool own = false;
                        for (TvdxComponent *q = inner; q; q = q->Parent())
                            if (q == s)
                                own = true;
                        if (own)
                            continue;
                        s->SetParent(inner);
                        s->SetLeft(sl - inner->AbsLeft());
                        s->SetTop(st - inner->AbsTop());
                    }
                }
            }
        }
    }
    // 7: the drawing list.
    QList<TvdxComponent *> bands;
    for (TvdxComponent *c : *FObjects)
        if (qobject_cast<TvdxBand *>(c) && c->Page() == FPage)
            bands.append(c);
    for (TvdxComponent *c : FPage->Objects().List())
        if (qobject_cast<TvdxBand *>(c) && !bands.contains(c))
            bands.append(c);
    QList<TvdxComponent *> rest;
    collectTree(FPage, rest);
    // The designer keeps the report and the page at the end of its list.
    QList<TvdxComponent *> tail;
    for (TvdxComponent *c : *FObjects)
        if (c == FPage || qobject_cast<TvdxReport *>(c))
            tail.append(c);
    *FObjects = bands + rest + tail;
    update();
}

void TvdxDesignerWorkspace::FitBandToObjects(TvdxBand *band)
{
    if (!band)
        return;
    long double maxBottom = 0, minTop = 0;
    for (TvdxComponent *c : band->Objects().List()) {
        if (auto *v = qobject_cast<TvdxView *>(c))
            if (v->Align() == TvdxView::baBottom || v->Align() == TvdxView::baClient)
                continue;
        maxBottom = std::max(maxBottom, c->Top() + c->Height());
        minTop = std::min(minTop, c->Top());
    }
    if (maxBottom - minTop > band->Height())
        band->SetHeight(maxBottom - minTop);
    if (minTop < 0)
        for (TvdxComponent *c : band->Objects().List())
            c->SetTop(c->Top() - minTop);
}
