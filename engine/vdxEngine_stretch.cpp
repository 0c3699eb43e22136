// Stretching of containers, shifting of the objects below a grown object,
// bands output in parts over pages and columns, and sub-reports printed as
// objects of their parent.
#include "engine/vdxEngine.h"

#include "core/vdxCrossCast.h"
#include "engine/vdxShift.h"
#include "engine/vdxSplitTail.h"

#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"
#include "report/vdxDMPClass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QSet>

namespace {

// Tolerance for comparing positions held as long double: edges that merely touch do not count as
// overlapping, and a smaller shift counts as none.
constexpr long double kStretchEps = 1e-4L;
// Less room than this on a page takes nothing of a band.
constexpr long double kNoRoom = 1;

// Null when the component cannot stretch, so callers test the result before use.
TvdxStretcheable *stretchable(TvdxComponent *c) { return vdxCrossCast<TvdxStretcheable>(c); }

// A dot-matrix text whose frame draws a bottom line needs one character row more.
bool dmpBottomLine(TvdxComponent *c)
{
    auto *dmp = vdxCrossCast<TvdxDMPMemoView>(c);
    return dmp && dmp->Frame() && dmp->Frame()->Typ().testFlag(TvdxFrame::ftBottom);
}

// Takes the objects off the list without destroying them: SplitBand puts the same pointers back
// afterwards. It goes from the end, so no remaining entry changes its index.
void emptyChildList(TvdxComponent *container)
{
    while (container->Objects().Count() > 0)
        container->Objects().Delete(container->Objects().Count() - 1);
}

void addPart(TvdxComponent *container, TvdxComponent *o)
{
    TvdxComponent *part = o;
    if (auto *rc = vdxCrossCast<TvdxReportComponent>(o))
        part = rc->GetSaveToComponent();
    if (part && container->Objects().IndexOf(part) < 0)
        container->Objects().Add(part);
}

TvdxView::TvdxAlign alignOf(TvdxComponent *c)
{
    auto *v = vdxCrossCast<TvdxView>(c);
    return v ? v->Align() : TvdxView::baNone;
}

} // namespace

// Both modes take their height from the container's bottom. They differ while a band is split:
// smPartMaxHeight objects are printed again in each later part, smMaxHeight ones are drawn down to
// the bottom only in the last part that holds them.
bool TvdxEngine::IsStretchToBottom(TvdxComponent *view)
{
    auto *s = stretchable(view);
    return s && (s->StretchMode() == TvdxStretcheable::smMaxHeight
                 || s->StretchMode() == TvdxStretcheable::smPartMaxHeight);
}

void TvdxEngine::PrepareShiftTree(TvdxReportComponent *container) { m_shiftEngine->PrepareShiftTree(container); }

// ---------------------------------------------------------------------------
bool TvdxEngine::measureChild(TvdxReportComponent *container, TvdxReportComponent *child)
{
    // Zero is recorded first, so a child that is hidden or does not stretch leaves no amount of an
    // earlier row for ShiftObjects to apply.
    m_shiftEngine->InitShiftAmount(child, 0);
    auto *s = stretchable(child);
    if (!s || !container->Visible() || !child->Visible())
        return false;
    long double change = 0;
    if (!s->StretchToContent(change))
        return false;
    m_shiftEngine->InitShiftAmount(child, change);
    return true;
}

// Fits the container to its lowest report component and returns that bottom. Objects at 10 with
// height 30 and at 50 with height 20 give 70. The return value is the measured bottom even when a
// band that does not stretch keeps its own height.
long double TvdxEngine::fitContainer(TvdxReportComponent *container, bool stretched, bool onParent)
{
    // Shifting comes first, as both the sub-reports' places and the measured bottom depend on the
    // final Top of the children.
    if (stretched)
        m_shiftEngine->ShiftObjects(container);
    // The objects printed here join the container's list, so they must be there before the loop
    // below looks for the bottom.
    if (onParent)
        showSubreportsOnParent(container);
    long double bottom = 0;
    TvdxComponent *lowest = nullptr;
    for (TvdxComponent *c : container->Objects().List())
        if (vdxCrossCast<TvdxReportComponent>(c) && c->Top() + c->Height() > bottom) {
            bottom = c->Top() + c->Height();
            lowest = c;
        }
    // Only the lowest object counts: a bottom line higher up needs no more room than the container
    // already has. Of several with the same bottom the first is taken.
    if (lowest && dmpBottomLine(lowest))
        bottom += vd1CharY;
    // A container that is no band always follows its content; a band does so only when it is set
    // to stretch.
    auto *band = vdxCrossCast<TvdxBand>(container);
    if (!band || band->Stretched())
        container->SetHeight(bottom);
    return bottom;
}

// Needs the final bottom of the container, so it comes after the objects are shifted and measured.
// With a bottom of 70, an object at 10 gets height 60, less one character row if its frame draws a
// bottom line in dot-matrix text.
void TvdxEngine::stretchToBottom(TvdxReportComponent *container, long double bottom)
{
    for (TvdxComponent *c : container->Objects().List())
        if (IsStretchToBottom(c)) {
            c->SetHeight(bottom - c->Top());
            if (dmpBottomLine(c))
                c->SetHeight(c->Height() - vd1CharY);
        }
}

// Destroys the objects past the count stored by showSubreportsOnParent. They are really deleted,
// unlike in emptyChildList, and the loop relies on a destroyed object leaving its container's
// list.
void TvdxEngine::freeAddedObjects(TvdxReportComponent *container)
{
    const int keep = container->OriginalObjectsCount();
    // A negative count means that nothing was recorded, so no object may be taken for an added
    // one.
    if (keep < 0)
        return;
    while (container->Objects().Count() > keep)
        delete container->Objects().Items(container->Objects().Count() - 1);
    container->SetOriginalObjectsCount(-1);
}

// ---------------------------------------------------------------------------
void TvdxEngine::showSubreportsOnParent(TvdxReportComponent *container)
{
    // The band that collects the output exists only in the outermost call. A call made while
    // m_outputTo is already set prints nothing and records no count; it only puts the position
    // back.
    std::unique_ptr<TvdxNullBand> owned;
    if (!m_outputTo) {
        container->SetOriginalObjectsCount(container->Objects().Count());
        owned = std::make_unique<TvdxNullBand>(nullptr);
        m_outputTo = owned.get();
    }
    // Declared after the band, so it is destroyed first: m_outputTo is cleared before the band it
    // points to is gone, also when a sub-report raises. A nested call leaves the pointer to its
    // owner.
    struct Release {
        TvdxNullBand *&outputTo;
        bool own;
        ~Release()
        {
            if (own)
                outputTo = nullptr;
        }
    } release{m_outputTo, owned != nullptr};

    const long double x0 = CurX, y0 = CurY, px0 = m_pageCurX;
    const int page0 = FPreviewPages->CurPage;
    if (owned) {
        // A copy is walked, so the loop does not depend on the container's list staying as it is
        // while sub-reports run.
        const QList<TvdxComponent *> children = container->Objects().List();
        for (TvdxComponent *c : children) {
            auto *sub = vdxCrossCast<TvdxSubreport>(c);
            if (!sub || !sub->Visible() || !sub->PrintOnParent() || !sub->SubPage())
                continue;
            // CurX and CurY count from the container's corner, while the page position also
            // includes where the container itself starts.
            m_pageCurX = px0 + sub->Left();
            CurX = sub->Left();
            CurY = sub->Top();
            // Running a sub-report can change the page and the keep-footer state. Both go back
            // after each one, so the next starts from the same page as the first.
            const bool keepFooter = m_keepFooter;
            runSubreport(sub);
            FPreviewPages->CurPage = page0;
            m_keepFooter = keepFooter;
        }
    }
    CurX = x0;
    CurY = y0;
    m_pageCurX = px0;
    if (!owned)
        return;

    // The bands' objects become the container's, where they were printed.
    struct Moved {
        TvdxComponent *c;
        long double left, top;
    };
    // Positions are read for all objects before the first one changes its parent, so none is read
    // from a half-moved tree.
    QList<Moved> moved;
    const QList<TvdxComponent *> all = owned->GetAllObjects();
    for (TvdxComponent *c : all) {
        // These objects have their final height already. Without this, stretchToBottom would
        // stretch them again as children of the container.
        if (auto *s = stretchable(c))
            s->SetStretchMode(TvdxStretcheable::smDontStretch);
        // Only views move over. Bands and sub-report objects stay with the collecting band and go
        // when it does.
        if (vdxCrossCast<TvdxView>(c) && !vdxCrossCast<TvdxSubreport>(c))
            moved.append({c, c->AbsLeft(), c->AbsTop()});
    }
    const bool toBand = vdxCrossCast<TvdxBand>(container) != nullptr;
    for (const Moved &m : moved) {
        m.c->SetParentFont(false);
        m.c->SetParent(container);
        m.c->SetLeft(m.left);
        m.c->SetTop(m.top);
        if (!toBand)
            m.c->SetName(QString());
    }
}

// ---------------------------------------------------------------------------
bool TvdxEngine::splitWanted(TvdxBand *band)
{
    // While bands are kept together, a split is wanted only if the kept run, counted from
    // m_keepCurY to this band's end, would not fit even on a fresh page. With a page of 1000,
    // header and footer 50 each, CurY 700 and m_keepCurY 300, a height of 500 gives 900 and still
    // fits; 501 splits.
    if (band->AllowSplit()
        && (!m_keeping || CurY - m_keepCurY + band->Height() > GetPageHeight() - HeaderHeight(false) - FooterHeight()))
        return true;
    // A band higher than a page is split even without AllowSplit, as no page could take it whole.
    // Bands crossed by vertical bands are left out: their objects are cut by columns instead.
    return band->Height() > GetPageHeight() - FooterHeight() && !band->HasVBands;
}

// Sets up for the part loop: savedObjects keeps the full list in order for putting back,
// splitObject holds what is still to print, without sub-reports. SaveHeight starts as the full
// height and from then on holds the height still to print.
void TvdxEngine::InitializeSplit(TvdxReportComponent *container, QList<TvdxComponent *> &savedObjects,
                                 QList<TvdxComponent *> &splitObject)
{
    for (TvdxComponent *c : container->Objects().List()) {
        savedObjects.append(c);
        if (!vdxCrossCast<TvdxSubreport>(c))
            splitObject.append(c);
        if (auto *s = stretchable(c)) {
            s->InitPart();
            s->SetSaveHeight(double(c->Height()));
        }
    }
    emptyChildList(container);
}

// Same work as splitPart with no waiting tail, so each object in splitObject is looked at one by
// one.
bool TvdxEngine::SplitObjects(TvdxReportComponent *container, QList<TvdxComponent *> &,
                              QList<TvdxComponent *> &splitObject, long double aHeight)
{
    return splitPart(container, splitObject, aHeight, nullptr);
}

// Fills the container with what fits into aHeight and leaves the rest in splitObject, with tops
// still counted from this part's start. finishPart must follow with the same height before the
// next part. Returns true if an object was printed in part and has a remainder.
bool TvdxEngine::splitPart(TvdxReportComponent *container, QList<TvdxComponent *> &splitObject, long double aHeight,
                           TvdxSplitTail *tail)
{
    bool result = false;
    // Each object moves at most once per part; a set, as a band may hold
    // tens of thousands of them.
    QSet<TvdxComponent *> moved;
    int index = 0;
    // Everything waiting comes back before a move that may shift objects up
    // into the part.
    auto bringAll = [&](TvdxComponent *o) {
        if (!tail || tail->IsEmpty())
            return;
        tail->BringAll(splitObject, &moved);
        // Bringing objects back may change the order of the list, so the current object's place is
        // looked up again.
        index = int(splitObject.indexOf(o));
    };
    // Moves down what lies below o and overlaps it sideways. The bottom comes from SaveHeight, as
    // Height may hold only this part's share by now. An object that stretches to the bottom gets a
    // huge bottom instead, so nothing lies below it.
    auto moveBelow = [&](TvdxComponent *o, long double d) {
        long double oh = o->Height();
        if (auto *s = stretchable(o))
            oh = IsStretchToBottom(o) ? std::numeric_limits<double>::max() : s->SaveHeight();
        const long double bottom = o->Top() + oh;
        const long double l = o->Left(), r = o->Left() + o->Width();
        if (!(d >= 0))
            bringAll(o);
        else if (tail)
            tail->Moved(bottom, l + kStretchEps, r - kStretchEps, d);
        for (TvdxComponent *x : splitObject) {
            if (x == o)
                continue;
            // With o from 10 to 110, an object starting at 110 only touches it and stays, while
            // one starting at 109 moves. The set keeps a second call for the same o from shifting
            // anything twice.
            if (x->Top() >= bottom && x->Left() < r - kStretchEps && x->Left() + x->Width() > l + kStretchEps
                && !moved.contains(x)) {
                x->SetTop(x->Top() + d);
                moved.insert(x);
            }
        }
    };

    while (index < splitObject.size()) {
        TvdxComponent *o = splitObject[index];
        TvdxStretcheable *s = stretchable(o);
        long double shift = 0, h = o->Height();
        bool fits = aHeight >= o->Top() + h;
        if (s) {
            if (o->Top() < aHeight) {
                // The object is given just the room left in the part. DrawPart fills that and
                // returns the height it could not use, and HasNextDataPart tells whether content
                // remains.
                o->SetHeight(aHeight - o->Top());
                shift = s->DrawPart();
                h = s->SaveHeight();
                fits = !s->HasNextDataPart(double(aHeight));
                if (!fits) {
                    // The unused height below the last whole line stays the
                    // shift unless the object asks for another one; it moves
                    // the rest and what lies below down by that much.
                    const long double last = s->GetLastShiftAmount(double(aHeight));
                    if (std::fabs(double(last)) > double(kStretchEps)) {
                        shift = last;
                        h += shift;
                        o->SetHeight(h);
                        // Passed objects that move are looked at again below,
                        // waiting ones among them.
                        bringAll(o);
                        moveBelow(o, shift);
                        // Objects already passed that moved must be looked at again.
                        for (int i = 0; i < index;) {
                            if (moved.contains(splitObject[i])) {
                                // Moved objects go to the end of the list to be reached again.
                                // Each one taken out before the current object lowers its index:
                                // with index 3 and two of the passed ones moved, it ends at 1.
                                splitObject.append(splitObject.takeAt(i));
                                --index;
                            } else {
                                ++i;
                            }
                        }
                    }
                }
            }
        }
        if (fits) {
            o->SetHeight(h);
            addPart(container, o);
            // The next object slides into this place, so the index stays.
            splitObject.removeAt(index);
            continue;
        }
        if (s && o->Top() < aHeight) {
            moveBelow(o, shift);
            // All the room came back unused, so nothing was drawn: the object goes whole to the
            // next part. At top 40 with room to 100, both height and shift are 60; it moves to
            // 100, which finishPart turns into 0, and what lies below has moved by the same 60.
            if (std::fabs(double(shift - o->Height())) < double(kStretchEps)) {
                o->SetTop(aHeight);
                o->SetHeight(s->SaveHeight());
            } else {
                addPart(container, o);
                // Unused room counts as still to print. With 130 waiting, 60 given and 5 unused,
                // 75 remain; an object formerly below at 170 has moved to 175 and lands at 75 in
                // the next part, right under the remainder.
                s->SetSaveHeight(double(s->SaveHeight() - o->Height() + shift));
                result = true;
            }
        } else if (!s) {
            if (o->Height() > GetPageHeight() - FooterHeight()) {
                // Never fits on any page: printed cut here rather than moved for ever.
                addPart(container, o);
                splitObject.removeAt(index);
                continue;
            }
            if (o->Top() < aHeight) {
                // What lies below moves before the object does, as its own bottom is measured from
                // the old Top. An object at 80 with a cut at 100 moves by 20, and so do those
                // below.
                moveBelow(o, aHeight - o->Top());
                o->SetTop(aHeight);
            }
        }
        ++index;
    }

    // The part is as high as its lowest placed object, which can be less than aHeight.
    long double height = 0;
    for (TvdxComponent *c : container->Objects().List())
        height = std::max(height, c->Top() + c->Height());
    container->SetHeight(height);
    // More parts follow: an smPartMaxHeight object goes back into splitObject to be drawn again.
    // It has no content left, hence the zero SaveHeight; its height comes from the part's height
    // each time.
    if (!splitObject.isEmpty() || (tail && !tail->IsEmpty())) {
        for (TvdxComponent *c : container->Objects().List()) {
            auto *s = stretchable(c);
            if (!s || s->StretchMode() != TvdxStretcheable::smPartMaxHeight)
                continue;
            if (!splitObject.contains(c)) {
                splitObject.append(c);
                if (tail)
                    tail->Appended(c);
                s->SetSaveHeight(0);
            }
            c->SetHeight(height - c->Top());
        }
    } else {
        // Last part: the final height is known, so bottom-aligned objects settle on it and the
        // others stretch down to it.
        for (TvdxComponent *c : container->Objects().List()) {
            c->UnlockAnchorsUpdate();
            if (alignOf(c) == TvdxView::baBottom)
                c->SetTop(height - c->Height());
            else if (IsStretchToBottom(c))
                c->SetHeight(height - c->Top());
        }
    }
    return result;
}

// Ends a part begun with SplitObjects, for callers without a tail.
void TvdxEngine::FinalizeSplit(TvdxReportComponent *container, QList<TvdxComponent *> &,
                               QList<TvdxComponent *> &splitObject, long double splitHeight)
{
    finishPart(container, splitObject, splitHeight, nullptr);
}

void TvdxEngine::finishPart(TvdxReportComponent *container, QList<TvdxComponent *> &splitObject,
                            long double splitHeight, TvdxSplitTail *tail)
{
    emptyChildList(container);
    const long double height = container->Height();
    for (TvdxComponent *o : splitObject) {
        // Positions now count from the next part's start: with a cut at 100, a top of 130 becomes
        // 30.
        o->SetTop(o->Top() - splitHeight);
        auto *s = stretchable(o);
        if (!s)
            continue;
        // A stretching object cut in this part began above the cut, so its remainder starts at the
        // top.
        if (o->Top() < 0)
            o->SetTop(0);
        o->SetHeight(s->SaveHeight());
        if (alignOf(o) == TvdxView::baBottom)
            o->SetTop(height - o->Height());
        else if (IsStretchToBottom(o))
            o->SetHeight(height - o->Top());
    }
    if (tail)
        tail->EndPart(splitHeight);
}

void TvdxEngine::SplitBand(TvdxBand *band)
{
    // The fill memo must be gone before the object list is saved. Each part gets its own once its
    // height is known, and loses it after being written.
    if (FinalPass)
        band->DisposeFillMemo();
    QList<TvdxComponent *> saved, split;
    InitializeSplit(band, saved, split);
    TvdxSplitTail tail;
    // Puts the band's own list back on each way out, including a raised error, so the next row
    // finds the band as it was. Declared last, it runs while the lists and the tail still exist.
    struct Restore {
        TvdxEngine *e;
        TvdxBand *band;
        QList<TvdxComponent *> &saved, &split;
        TvdxSplitTail &tail;
        ~Restore()
        {
            // Objects left waiting by a stop take the place they have come to.
            tail.BringAll(split, nullptr);
            emptyChildList(band);
            for (TvdxComponent *c : saved)
                band->Objects().Add(c);
            if (e->FinalPass)
                band->CreateFillMemo();
        }
    } restore{this, band, saved, split, tail};

    // True for a band without objects, or with sub-reports only.
    if (split.isEmpty()) {
        // Nothing to cut: the band goes whole, cut at the page bottom.
        if (FinalPass)
            band->CreateFillMemo();
        band->SetLeft(CurX);
        band->SetTop(CurY);
        FPreviewPages->AddObject(band);
        if (FinalPass)
            band->DisposeFillMemo();
        CurY += band->Height();
        return;
    }
    // From here objects may wait either in split or in the tail, so the band is finished only when
    // both are empty.
    tail.Take(split);
    // Parts that place nothing while an object already waits at the top, or
    // that have less than a pixel of room, would repeat for ever (or move
    // what waits up by next to nothing each time): the second such part in a
    // row prints what is left, cut, unless the page has no room for any band.
    int stuck = 0;
    while (!split.isEmpty() || !tail.IsEmpty()) {
        processMessages();
        if (FReport->Terminated())
            break;
        // A part below the page's end takes no room, and moves nothing up.
        const long double f = std::max<long double>(FreeSpace(), 0);
        // Only what this part may place or move is looked at one by one.
        tail.Bring(split, f, GetPageHeight() - FooterHeight());
        // Taken before splitPart, which changes the tops. With nothing brought in it stays huge,
        // and then only the lack of room can count as being stuck.
        long double minTop = std::numeric_limits<double>::max();
        for (TvdxComponent *c : split)
            minTop = std::min(minTop, c->Top());
        splitPart(band, split, f, &tail);
        if (band->Objects().Count() == 0 && (minTop <= kStretchEps || f < kNoRoom)) {
            if (++stuck >= 2) {
                if (f < kNoRoom)
                    checkBandRoom(band);
                tail.BringAll(split, nullptr);
                for (TvdxComponent *c : split) {
                    // splitPart may have set Height to the room of a part, so what is left is
                    // printed with its remaining height.
                    if (auto *s = stretchable(c))
                        c->SetHeight(s->SaveHeight());
                    addPart(band, c);
                }
                split.clear();
                long double height = 0;
                for (TvdxComponent *c : band->Objects().List())
                    height = std::max(height, c->Top() + c->Height());
                band->SetHeight(height);
            }
        } else {
            stuck = 0;
        }
        if (FinalPass)
            band->CreateFillMemo();
        band->SetLeft(CurX);
        band->SetTop(CurY);
        FPreviewPages->AddObject(band);
        if (FinalPass)
            band->DisposeFillMemo();
        CurY += band->Height();
        m_curBand = band;
        // No new column after the last part, so the next band follows directly below it.
        if (!split.isEmpty() || !tail.IsEmpty())
            NewColumn();
        // Takes the room measured before NewColumn, the one this part was cut with; free space is
        // another by now.
        finishPart(band, split, f, &tail);
    }
}
