// Guides, tools and the gestures that go with them on the designer's
// workspace. Guide lists hold numbers as text, in report units from the
// printable area's top-left corner; the page's own lists are saved with the
// template, the automatic ones are rebuilt from the object edges.
#include "designer/workspace/vdxDesgnWorkspace1.h"

#include "core/vdUtils.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/Rounding.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_view.h"
#include "report/vdxDMPClass.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QSet>
#include <QScrollBar>
#include <cmath>

namespace vdxDesgnWorkspace1_cpp {

// Narrows to double before rounding. Callers multiply by the scale first, so the result is a whole
// pixel: a guide at 100 with scale 1.5 is drawn at 150.
int guideRound(long double v) { return RoundInt(double(v)); }

long double guideValue(const QString &text) { return StrToFloatLoose(text); }

// Whole numbers plainly, others with two decimals; always with a point, so
// that templates read back in any locale.
QString guideText(long double v)
{
    // The magnitude limit keeps the cast to qint64 within range, and isfinite keeps infinities and
    // NaN out of it. 120.0 becomes "120", while 37.7953 becomes "37.80", so a guide read back from
    // its text can be up to 0.005 off the edge it came from.
    const double d = double(v);
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18)
        return QString::number(qint64(d));
    return FloatToFixedStr(d, 2, QLatin1Char('.'));
}

// Contained parts give no guides and are no alignment partners, though collectStuckObjects still
// lets a dragged guide take them along.
bool isGuideComponent(const TvdxComponent *c)
{
    return qobject_cast<const TvdxReportComponent *>(c) && !c->vdComponentStyle().testFlag(TvdxComponent::csContained);
}

// The first guide within 6 units of position + delta pulls the delta onto it.
void snapTo(const QStringList &guides, long double position, long double &delta)
{
    // List order decides, not distance. With position 100, delta 3 and guides 98 and 104, the
    // first lies 5 away from 103 and wins, so delta becomes -2 although 104 is nearer. When
    // nothing is in reach, delta stays as it was.
    for (const QString &g : guides) {
        const long double v = guideValue(g);
        if (std::fabs(position + delta - v) < 6) {
            delta = v - position;
            return;
        }
    }
}

} // namespace vdxDesgnWorkspace1_cpp
using namespace vdxDesgnWorkspace1_cpp;

// The designer may be null. The guide members then keep their own defaults, and later uses of
// FDesigner test it first.
TDesignerWorkspace::TDesignerWorkspace(QWidget *parent, TvdxDesignerForm *designer)
    : TvdxDesignerWorkspace(parent), FDesigner(designer)
{
    setAcceptDrops(true);
    // The window's guide settings hold from the start, preferences or not.
    if (designer) {
        FShowGuides = designer->ShowGuides();
        FAutoGuides = designer->AutoGuides();
        FAutoGuidesH = designer->AutoGuidesH();
        FAutoGuidesV = designer->AutoGuidesV();
        FStickToGuides = designer->StickToGuides();
        FGuidesAsAnchor = designer->GuidesAsAnchor();
    }
}

TDesignerWorkspace::~TDesignerWorkspace() = default;

// Changing the tool drops a tool gesture under way: toolMove and toolRelease act only while
// FToolGesture is set. Tools with a cursor of their own get it at the next MouseMove, so only the
// plain ones reset it here.
void TDesignerWorkspace::SetTool(TvdxDesignTool v)
{
    FTool = v;
    FToolGesture = false;
    if (v == dtSelect || v == dtEditor)
        unsetCursor();
}

// Texts and colours are emptied together because they share indices. The lists stay empty until
// the next paint, where drawGuides rebuilds them if automatic guides are on.
void TDesignerWorkspace::SetAutoGuides(bool v)
{
    FAutoGuides = v;
    FAHGuides.clear();
    FAVGuides.clear();
    FAHColors.clear();
    FAVColors.clear();
    update();
}

// Covers a null page as well, so code that has passed this test may use FPage directly.
bool TDesignerWorkspace::SupportsGuides() const { return FPage && FPage->IsSupportsGuidlines(); }

// These four reach the page's own lists even while automatic guides are on, unlike HGuides and
// VGuides. Without guide support reading gives an empty list and writing does nothing.
QStringList TDesignerWorkspace::PageHGuides() const { return SupportsGuides() ? FPage->HGuides() : QStringList(); }
QStringList TDesignerWorkspace::PageVGuides() const { return SupportsGuides() ? FPage->VGuides() : QStringList(); }

void TDesignerWorkspace::SetPageHGuides(const QStringList &list)
{
    if (SupportsGuides())
        FPage->SetHGuides(list);
}

void TDesignerWorkspace::SetPageVGuides(const QStringList &list)
{
    if (SupportsGuides())
        FPage->SetVGuides(list);
}

// The list in force, which FGuide indexes. The caller gets a copy, so a change has to be written
// back to the page or to the automatic lists, as dragGuide and releaseGuide do.
QStringList TDesignerWorkspace::HGuides() const
{
    if (!SupportsGuides())
        return {};
    return FAutoGuides ? FAHGuides : FPage->HGuides();
}

QStringList TDesignerWorkspace::VGuides() const
{
    if (!SupportsGuides())
        return {};
    return FAutoGuides ? FAVGuides : FPage->VGuides();
}

// Zero means that the automatic guide lies on no page guide; an index outside the list gives the
// same answer.
TColor TDesignerWorkspace::AutoGuideColor(bool horizontal, int index) const
{
    const QList<TColor> &colors = horizontal ? FAHColors : FAVColors;
    return index >= 0 && index < colors.size() ? colors.at(index) : 0;
}

// Top and bottom edges give horizontal guides, left and right edges vertical ones. Each text is
// appended together with its colour, so both lists keep the same length and one index serves both.
void TDesignerWorkspace::BuildAutoGuides()
{
    FAHGuides.clear();
    FAVGuides.clear();
    FAHColors.clear();
    FAVColors.clear();
    if (!SupportsGuides())
        return;
    const QStringList pageH = FPage->HGuides(), pageV = FPage->VGuides();
    // An automatic guide on a page guide (same whole number) takes a colour,
    // so that dragging it moves that page guide as well.
    // Every paint rebuilds the lists: duplicates are found by hashing, not by
    // searching lists of thousands of edges.
    QSet<QString> seenH, seenV;
    auto add = [](QStringList &list, QSet<QString> &seen, QList<TColor> &colors, const QStringList &page,
                  long double v) {
        // Duplicates are judged by the text, so edges that agree to two decimals share a single
        // guide.
        const QString text = guideText(v);
        if (seen.contains(text))
            return;
        seen.insert(text);
        TColor color = 0;
        // Only the whole parts are compared: an edge at 75.59 matches a page guide at 75.10, but
        // one at 76.00 does not. dragGuide finds the page guide by the same test, so the two must
        // be changed together.
        for (const QString &p : page)
            if (std::trunc(guideValue(p)) == std::trunc(guideValue(text))) {
                color = 0x3CC7FF;
                break;
            }
        list.append(text);
        colors.append(color);
    };
    for (TvdxComponent *c : *FObjects) {
        if (!isGuideComponent(c))
            continue;
        const long double l = c->AbsLeft(), t = c->AbsTop();
        if (FAutoGuidesH) {
            add(FAHGuides, seenH, FAHColors, pageH, t);
            add(FAHGuides, seenH, FAHColors, pageH, t + c->Height());
        }
        if (FAutoGuidesV) {
            add(FAVGuides, seenV, FAVColors, pageV, l);
            add(FAVGuides, seenV, FAVColors, pageV, l + c->Width());
        }
    }
}

// Positions are in report units. drawGuides shows a line only for a value above zero, so zero or
// less hides it.
void TDesignerWorkspace::SetVirtualGuids(long double vGuid, long double hGuid)
{
    FVVirtualGuid = vGuid;
    FHVirtualGuid = hGuid;
    update();
}

// Asking for the parameters has a side effect: the selection's Updated mark is cleared.
void TDesignerWorkspace::FillEventParams(TvdxInteractiveEventsParams &eventParams)
{
    TvdxDesignerWorkspace::FillEventParams(eventParams);
    eventParams.EditMode = FTool;
    eventParams.SelectionList = FSelectedObjects;
    if (FSelectedObjects)
        FSelectedObjects->Updated = false;
}

// A new object has no mouse press before it is placed, so the partners for its alignment lines are
// gathered here instead of in MouseDown. A null class leaves the partners as they are.
void TDesignerWorkspace::SetInsertion(const QMetaObject *aClass, long double aWidth, long double aHeight,
                                      quint16 aFlag)
{
    TvdxDesignerWorkspace::SetInsertion(aClass, aWidth, aHeight, aFlag);
    if (aClass)
        collectSnapPartners();
}

// Starts a move with no button held, as if the selection had been pressed 20 pixels inside its
// top-left corner. Bounds at 100, 50 with scale 1.5 give a press at 170, 95. FSimulateMove then
// marks the gesture until a left release or Escape ends it.
void TDesignerWorkspace::SimulateMove()
{
    if (SelectedCount() == 0)
        return;
    const TvdRectF b = GetSelectionBounds();
    FMode1 = dmMove;
    MouseDown(guideRound(b.Left * FScale) + 20, guideRound(b.Top * FScale) + 20, Qt::LeftButton, 0);
    FSimulateMove = true;
}

void TDesignerWorkspace::SimulatedMoveTo(int x, int y)
{
    if (!FSimulateMove)
        return;
    // Following the pointer must not count as an edit yet, so the flag is put back after the move;
    // MouseUp sets it when the objects are dropped. Restoring goes through PendingModify's
    // assignment, which also clears geometryOnly.
    const bool modified = FModifyFlag;
    MouseMove(x, y, 0);
    FModifyFlag = modified;
}

void TDesignerWorkspace::KeyDown(int key, unsigned shift)
{
    // Escape while pasted objects follow the pointer deletes them.
    if (key == Qt::Key_Escape && FSimulateMove) {
        // Cleared before the release is simulated, otherwise MouseUp would take it for a drop and
        // set FModifyFlag. The gesture has to end before the deletion, which the base class then
        // carries out as an ordinary Delete key.
        FSimulateMove = false;
        MouseUp(0, 0, Qt::LeftButton, 0);
        key = Qt::Key_Delete;
    }
    // A plain Escape ends here and never reaches the base class. After a cancelled paste the key
    // is already Delete and passes this test.
    if (key == Qt::Key_Escape)
        return;
    TvdxDesignerWorkspace::KeyDown(key, shift);
}

void TDesignerWorkspace::mousePressEvent(QMouseEvent *e)
{
    // While pasted objects follow the pointer, the press only starts the drop click.
    if (FSimulateMove) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    TvdxDesignerWorkspace::mousePressEvent(e);
}

// ---------------------------------------------------------------------------
void TDesignerWorkspace::collectSnapPartners()
{
    // The partners are fixed once per gesture, so CalcVirtualGuides need not filter every object
    // of the page at each mouse step.
    FVirtualGuideObjects.clear();
    for (TvdxComponent *c : *FObjects)
        if (isGuideComponent(c))
            FVirtualGuideObjects.append(c);
}

// dx and dy are the step about to be taken, in report units, and are changed in place when an edge
// comes near a guide. Edges that line up with other objects only leave lines in FVirtualGuides for
// the next paint; they do not pull the step.
void TDesignerWorkspace::CalcVirtualGuides(long double &dx, long double &dy, bool &skip, bool mouseDown)
{
    Q_UNUSED(skip)
    if (!FShowGuides)
        return;
    FVirtualGuides.clear();
    const QStringList hList = HGuides(), vList = VGuides();
    // Both helpers work on the caller's dx and dy by reference, so each snap shifts the step that
    // the following tests start from.
    auto snapV = [&](long double x) { snapTo(vList, x, dx); };
    auto snapH = [&](long double y) { snapTo(hList, y, dy); };
    // Partners whose left or right edge lines up with x after the step.
    auto addV = [&](TvdxComponent *o, long double x, long double y) {
        // The tolerance asks for true alignment, not nearness: an edge at 40 with dx 5 matches a
        // partner edge at 45, but not one at 45.01. The line runs from the partner's top to the y
        // given, so it joins the two objects.
        for (TvdxComponent *p : FVirtualGuideObjects) {
            if (p == o)
                continue;
            const long double pl = p->AbsLeft(), pt = p->AbsTop();
            for (long double px : {pl, pl + p->Width()})
                if (std::fabs(x + dx - px) < 0.001L)
                    FVirtualGuides.append({px, pt, px, y});
        }
    };
    auto addH = [&](TvdxComponent *o, long double y, long double x) {
        for (TvdxComponent *p : FVirtualGuideObjects) {
            if (p == o)
                continue;
            const long double pl = p->AbsLeft(), pt = p->AbsTop();
            for (long double py : {pt, pt + p->Height()})
                if (std::fabs(y + dy - py) < 0.001L)
                    FVirtualGuides.append({x, py, pl, py});
        }
    };
    // Sizing a band moves its bottom edge alone, so that is the one edge tested, and no alignment
    // lines are gathered.
    if (mouseDown && FMode1 == dmSizeBand && FSizedBand) {
        snapH(FSizedBand->Top() + FSizedBand->Height());
        return;
    }
    // The frame is not an object yet, so its place comes from FInsertion and no partner has to be
    // left out. With the button down only the top-left corner is tested; before that, the right
    // and bottom edges are as well.
    if (FMode == dmInsert && (FMode1 == dmInsertObject || FMode1 == dmInsertLine)) {
        const TvdxInsertion &ins = FInsertion;
        snapV(ins.Left);
        snapH(ins.Top);
        addV(nullptr, ins.Left, ins.Top);
        addH(nullptr, ins.Top, ins.Left);
        if (!mouseDown) {
            snapV(ins.Left + ins.Width);
            snapH(ins.Top + ins.Height);
            addV(nullptr, ins.Left + ins.Width, ins.Top);
            addH(nullptr, ins.Top + ins.Height, ins.Left);
        }
        return;
    }
    if (!mouseDown)
        return;
    if (FMode1 == dmMove) {
        // The selection moves as a whole, so all its objects work on the same dx and dy. When
        // several edges are near guides, the last one tested has the final say.
        for (int i = 0; i < SelectedCount(); ++i) {
            TvdxComponent *c = FSelectedObjects->Items(i);
            const long double l = c->AbsLeft(), t = c->AbsTop(), r = l + c->Width(), b = t + c->Height();
            snapV(l);
            addV(c, l, t);
            addH(c, t, l);
            snapH(t);
            snapV(r);
            addV(c, r, t);
            addH(c, b, l);
            snapH(b);
        }
    } else if (FMode1 == dmSize && SelectedCount() > 0) {
        // Only the first selected object steers the sizing, and only the edges the handle moves
        // are tested. The conditions give the handles: ct1 is top-left, ct2 bottom-right, ct3
        // top-right, ct4 bottom-left, and ct5 to ct8 are right, left, top and bottom alone.
        TvdxComponent *c = FSelectedObjects->Items(0);
        const long double l = c->AbsLeft(), t = c->AbsTop(), r = l + c->Width(), b = t + c->Height();
        if (FCT == ct1 || FCT == ct4 || FCT == ct6) {
            snapV(l);
            addV(c, l, t);
        }
        if (FCT == ct1 || FCT == ct3 || FCT == ct7) {
            snapH(t);
            addH(c, t, l);
        }
        if (FCT == ct2 || FCT == ct3 || FCT == ct5) {
            snapV(r);
            addV(c, r, t);
        }
        if (FCT == ct2 || FCT == ct4 || FCT == ct8) {
            snapH(b);
            addH(c, b, l);
        }
    }
}

// ---------------------------------------------------------------------------
void TDesignerWorkspace::DrawObjects(QPainter &p)
{
    // The base class draws first, so that guides and lines lie on top of the objects.
    TvdxDesignerWorkspace::DrawObjects(p);
    // Guides look the same whatever was drawn last: the selection handles
    // leave the painter XOR-ing, an object may leave it smoothing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (FShowGuides && SupportsGuides())
        drawGuides(p);
    if (!FVirtualGuides.isEmpty() && (FMouseDown || FMode == dmInsert)) {
        p.save();
        p.setPen(QPen(toQColor(0xFFCC00), 1));
        for (const TvdxGuideItem &g : FVirtualGuides)
            p.drawLine(guideRound(g.Left * FScale), guideRound(g.Top * FScale), guideRound(g.Right * FScale),
                       guideRound(g.Bottom * FScale));
        p.restore();
    }
    // Alignment lines last for one paint. Each mouse step gathers them anew, and a repaint without
    // a step shows none.
    FVirtualGuides.clear();
    // Ruler lines are in workspace pixels, not report units, and a negative value means no line.
    // Zero is a valid position, hence the test with >=.
    if (FRulerLineX >= 0 || FRulerLineY >= 0) {
        p.save();
        p.setPen(QPen(Qt::black, 1));
        if (FRulerLineX >= 0)
            p.drawLine(FRulerLineX, 0, FRulerLineX, height());
        if (FRulerLineY >= 0)
            p.drawLine(0, FRulerLineY, width(), FRulerLineY);
        p.restore();
    }
    p.restore();
}

void TDesignerWorkspace::drawGuides(QPainter &p)
{
    if (FAutoGuides) {
        // The rebuild may change the order of the guides, so the dragged one is remembered by its
        // text and looked up again. If its edge is gone, FGuide becomes -1, which dragGuide and
        // releaseGuide pass over.
        QString dragged;
        const QStringList &before = FGuideHorizontal ? FAHGuides : FAVGuides;
        if (FMode1 == dmMoveGuide && FGuide >= 0 && FGuide < before.size())
            dragged = before.at(FGuide);
        BuildAutoGuides();
        if (!dragged.isEmpty())
            FGuide = int((FGuideHorizontal ? FAHGuides : FAVGuides).indexOf(dragged));
    }
    p.save();
    const QStringList h = HGuides(), v = VGuides();
    for (int i = 0; i < h.size(); ++i) {
        // Colour zero stands for no colour of its own, so page guides and unmatched automatic
        // guides share the default.
        const TColor c = FAutoGuides ? AutoGuideColor(true, i) : 0;
        const int y = guideRound(guideValue(h.at(i)) * FScale);
        DrawAxisLine(p, 0, y, width(), y, toQColor(c ? c : 0xFFCC00));
    }
    for (int i = 0; i < v.size(); ++i) {
        const TColor c = FAutoGuides ? AutoGuideColor(false, i) : 0;
        const int x = guideRound(guideValue(v.at(i)) * FScale);
        DrawAxisLine(p, x, 0, x, height(), toQColor(c ? c : 0xFFCC00));
    }
    if (FVVirtualGuid > 0 || FHVirtualGuid > 0) {
        // XOR-ing keeps the dotted line visible on light and dark content alike: with 0xC0, white
        // 0xFF turns into 0x3F and black into 0xC0. The restore below ends this mode before
        // anything else is drawn.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
        if (FVVirtualGuid > 0) {
            const int x = guideRound(FVVirtualGuid * FScale);
            p.drawLine(x, 0, x, height());
        }
        if (FHVirtualGuid > 0) {
            const int y = guideRound(FHVirtualGuid * FScale);
            p.drawLine(0, y, width(), y);
        }
    }
    p.restore();
    // The rulers show the guides just drawn.
    if (FDesigner)
        FDesigner->UpdateRulerGuides();
}

// ---------------------------------------------------------------------------
void TDesignerWorkspace::hoverGuides(int x, int y)
{
    // Runs only between gestures. A hit sets FMode1 to dmMoveGuide before any button is down, and
    // the next MouseDown reads that to know that the press lands on a guide.
    if (FMouseDown || FMode != dmSelect || !(FMode1 == dmNone || FMode1 == dmMoveGuide) || !SupportsGuides() ||
        !FShowGuides)
        return;
    // The last hover is withdrawn first, so leaving a guide puts the mode back to dmNone.
    if (FMode1 == dmMoveGuide)
        FMode1 = dmNone;
    const long double px = x / FScale, py = y / FScale;
    const QStringList h = HGuides(), v = VGuides();
    // The loops do not stop at a hit: of close guides the last in the list wins, and where two
    // cross the vertical one does, being tested later. The reach of 5 is in report units, so it is
    // 10 pixels at scale 2.
    for (int i = 0; i < h.size(); ++i) {
        const long double g = guideValue(h.at(i));
        if (g - 5 < py && py < g + 5) {
            FMode1 = dmMoveGuide;
            FGuide = i;
            FGuideHorizontal = true;
            setCursor(Qt::SplitVCursor);
        }
    }
    for (int i = 0; i < v.size(); ++i) {
        const long double g = guideValue(v.at(i));
        if (g - 5 < px && px < g + 5) {
            FMode1 = dmMoveGuide;
            FGuide = i;
            FGuideHorizontal = false;
            setCursor(Qt::SplitHCursor);
        }
    }
}

// Sorts the objects with an edge on guide g into those that move with it and those that are
// resized. With g at 100, an object from 100 to 180 is resized if another guide lies at 180,
// because that edge must stay; otherwise it moves whole. Objects that do not touch g are left out.
void TDesignerWorkspace::collectStuckObjects(long double g, bool vertical)
{
    FGuidesObjects.clear();
    FGuidesObjectsSize.clear();
    const QStringList others = vertical ? VGuides() : HGuides();
    auto onGuide = [&](long double edge) {
        // The tolerance of 0.01 covers the rounding of guide texts to two decimals.
        for (const QString &o : others)
            if (std::fabs(guideValue(o) - edge) <= 0.01L)
                return true;
        return false;
    };
    for (TvdxComponent *c : *FObjects) {
        const bool contained = c->vdComponentStyle().testFlag(TvdxComponent::csContained);
        if (!(qobject_cast<TvdxView *>(c) || contained || qobject_cast<TvdxDialogControl *>(c)))
            continue;
        const long double p = vertical ? c->AbsLeft() : c->AbsTop();
        const long double s = vertical ? c->Width() : c->Height();
        long double other = 0;
        if (std::fabs(p - g) <= FStickAccuracy)
            other = p + s;
        else if (std::fabs(p + s - g) <= FStickAccuracy)
            other = p;
        else
            continue;
        // With FGuidesAsAnchor, contained parts are resized even when no guide holds their other
        // edge.
        if (onGuide(other) || (contained && FGuidesAsAnchor))
            FGuidesObjectsSize.append(c);
        else
            FGuidesObjects.append(c);
    }
}

// Carries the collected objects along as the guide goes from g to g1. Which edge follows is found
// again at each step by comparing with the old g, so the call must come before the guide's text is
// replaced.
void TDesignerWorkspace::moveGuideObjects(long double g, long double g1, bool vertical)
{
    auto apply = [&](TvdxComponent *c, long double p, long double s) {
        // A guide never turns an object inside out.
        s = std::max<long double>(s, 0);
        if (vertical) {
            // SetLeft takes a position within the parent, while p is absolute. AbsLeft minus Left
            // is the parent's offset: with AbsLeft 130 and Left 30 it is 100, so p = 140 gives
            // Left = 40.
            c->SetLeft(p - (c->AbsLeft() - c->Left()));
            c->SetWidth(s);
        } else {
            c->SetTop(p - (c->AbsTop() - c->Top()));
            c->SetHeight(s);
        }
    };
    for (TvdxComponent *c : FGuidesObjects) {
        long double p = vertical ? c->AbsLeft() : c->AbsTop();
        const long double s = vertical ? c->Width() : c->Height();
        if (std::fabs(p - g) <= FStickAccuracy)
            p = g1;
        else if (std::fabs(p + s - g) <= FStickAccuracy)
            p = g1 - s;
        apply(c, p, s);
    }
    for (TvdxComponent *c : FGuidesObjectsSize) {
        long double p = vertical ? c->AbsLeft() : c->AbsTop();
        long double s = vertical ? c->Width() : c->Height();
        if (std::fabs(p - g) <= FStickAccuracy) {
            // The size is taken from the old p, so it has to be set before p changes. Position
            // 100, size 80 and g1 = 110 give size 70, and the far edge stays at 180.
            s = s + p - g1;
            p = g1;
        } else if (std::fabs(p + s - g) <= FStickAccuracy)
            s = g1 - p;
        apply(c, p, s);
    }
}

void TDesignerWorkspace::dragGuide(int x, int y)
{
    const bool horizontal = FGuideHorizontal;
    QStringList list = horizontal ? HGuides() : VGuides();
    if (FGuide < 0 || FGuide >= list.size())
        return;
    // The way the pointer has gone since the last step taken, in report units.
    long double d = horizontal ? y / FScale - FLastMousePointY : x / FScale - FLastMousePointX;
    if (FGridAlign) {
        const long double step = horizontal ? FGridY : FGridX;
        if (step > 0) {
            // Nothing is updated while the travel is below one grid step, so small moves add up
            // instead of being lost.
            if (std::fabs(d) < step)
                return;
            // The grid applies to the travel, not to the guide's position. With a step of 4 and a
            // travel of 9.5 the guide moves by 8, so one at 10.3 goes to 18.3. The last point
            // advances by the same 8, and the remaining 1.5 counts towards the next step.
            d = std::trunc(d / step) * step;
        }
    } else if (d == 0)
        return;
    FModifyFlag = true;
    const long double g = guideValue(list.at(FGuide));
    const long double g1 = vdxRoundTo8Decimals(g + d);
    if (horizontal)
        FLastMousePointY += d;
    else
        FLastMousePointX += d;
    // Objects take g1 itself, the list only its two-decimal text. The next step compares the edges
    // with that text, and FStickAccuracy has to bridge the difference.
    moveGuideObjects(g, g1, !horizontal);
    const QString text = guideText(g1);
    if (FAutoGuides) {
        // An automatic guide on a page guide drags that page guide along:
        // the one whose whole number coloured it.
        if (AutoGuideColor(horizontal, FGuide)) {
            // The list is a copy, so the whole of it is set back after the one text is replaced.
            QStringList page = horizontal ? FPage->HGuides() : FPage->VGuides();
            for (QString &pg : page)
                if (std::trunc(guideValue(pg)) == std::trunc(g)) {
                    pg = text;
                    break;
                }
            horizontal ? FPage->SetHGuides(page) : FPage->SetVGuides(page);
        }
        (horizontal ? FAHGuides : FAVGuides)[FGuide] = text;
    } else {
        list[FGuide] = text;
        horizontal ? FPage->SetHGuides(list) : FPage->SetVGuides(list);
    }
    update();
}

void TDesignerWorkspace::releaseGuide()
{
    const bool horizontal = FGuideHorizontal;
    QStringList list = horizontal ? HGuides() : VGuides();
    if (FGuide >= 0 && FGuide < list.size()) {
        const long double g = guideValue(list.at(FGuide));
        // The limit is 3 report units from either side. A workspace 800 pixels wide at scale 2
        // spans 400 units, so a guide beyond 397 or below 3 is removed.
        const long double limit = (horizontal ? height() : width()) / FScale - 3;
        // Pulled onto the margin: the guide goes.
        if (g < 3 || g > limit) {
            list.removeAt(FGuide);
            if (FAutoGuides) {
                (horizontal ? FAHGuides : FAVGuides) = list;
                (horizontal ? FAHColors : FAVColors).removeAt(FGuide);
            } else
                horizontal ? FPage->SetHGuides(list) : FPage->SetVGuides(list);
            FModifyFlag = true;
            FGuide = -1;
        }
    }
    FGuidesObjects.clear();
    FGuidesObjectsSize.clear();
    update();
}

// ---------------------------------------------------------------------------
void TDesignerWorkspace::MouseDown(int x, int y, Qt::MouseButton button, unsigned shift)
{
    // A second button pressed during a gesture is ignored, and so is a press while SimulateMove's
    // gesture holds the mouse.
    if (FDisableUpdate || FMouseDown)
        return;
    // In-place editors have the first claim on a press, then the tool, then the ordinary gestures;
    // whoever takes it ends the handling.
    if (EditorsMouseDown(x, y, button, shift))
        return;
    if (toolPress(x, y, button))
        return;
    // Read before the base class handles the press, which may change the mode, and tested again
    // afterwards: objects are gathered only if the press really began a guide drag.
    const bool onGuide = FMode1 == dmMoveGuide;
    TvdxDesignerWorkspace::MouseDown(x, y, button, shift);
    if (!FMouseDown)
        return;
    collectSnapPartners();
    // Holding Ctrl moves the guide alone. The lists of stuck objects then stay empty, and
    // moveGuideObjects has nothing to carry.
    if (onGuide && FMode1 == dmMoveGuide && !(shift & vdssCtrl) && FStickToGuides && SupportsGuides()) {
        const QStringList list = FGuideHorizontal ? HGuides() : VGuides();
        if (FGuide >= 0 && FGuide < list.size())
            collectStuckObjects(guideValue(list.at(FGuide)), !FGuideHorizontal);
    }
}

void TDesignerWorkspace::MouseMove(int x, int y, unsigned shift)
{
    if (FDisableUpdate)
        return;
    if (toolMove(x, y))
        return;
    // Guide drags are handled entirely here and do not reach the base class.
    if (FMouseDown && FMode1 == dmMoveGuide) {
        dragGuide(x, y);
        return;
    }
    TvdxDesignerWorkspace::MouseMove(x, y, shift);
    // Comes after the base class, so that the tool's cursor has the last word over the one chosen
    // there.
    switch (FTool) {
    case dtHand:
        setCursor(Qt::OpenHandCursor);
        break;
    case dtZoom:
        setCursor(Qt::CrossCursor);
        break;
    case dtText:
        setCursor(Qt::IBeamCursor);
        break;
    case dtFormat:
        setCursor(Qt::PointingHandCursor);
        break;
    default:
        hoverGuides(x, y);
    }
}

void TDesignerWorkspace::MouseUp(int x, int y, Qt::MouseButton button, unsigned shift)
{
    if (button == Qt::LeftButton) {
        // Dropping pasted objects is a change even where they were put.
        if (FSimulateMove && FMouseDown)
            FModifyFlag = true;
        FSimulateMove = false;
    }
    if (!FDisableUpdate)
        EditorsMouseUp(x, y, button, shift);
    // A release that ends a tool gesture goes no further, so the tools have to report their own
    // changes, as formatRelease does.
    if (toolRelease(x, y, button))
        return;
    if (FMouseDown && button == Qt::LeftButton && FMode1 == dmMoveGuide)
        releaseGuide();
    FVirtualGuideObjects.clear();
    TvdxDesignerWorkspace::MouseUp(x, y, button, shift);
}

// ---------------------------------------------------------------------------
bool TDesignerWorkspace::toolPress(int x, int y, Qt::MouseButton button)
{
    // An insertion under way goes before the tool. True means that the tool has taken the press,
    // and the base class never sees it.
    if (!FSelectedObjects || FMode == dmInsert)
        return false;
    switch (FTool) {
    case dtHand:
        if (button != Qt::LeftButton)
            return false;
        FMode1 = dmNone;
        FToolGesture = true;
        // The anchor is in window coordinates because scrolling moves the workspace itself; a
        // point in its own coordinates would shift with the page.
        FHandAnchor = mapTo(window(), QPoint(x, y));
        return true;
    case dtZoom:
    case dtText:
        // Text takes the left button only. Zoom takes the right one too, which zooms out on a
        // click.
        if (button != Qt::LeftButton && (FTool == dtText || button != Qt::RightButton))
            return false;
        FToolGesture = true;
        FToolButton = button;
        FMode1 = dmSelectionRect;
        FSelectionRect = vdRectF(x, y, x, y);
        return true;
    case dtFormat:
        // Nothing is copied at the press; formatRelease does the work at the point where the
        // button comes up.
        FToolGesture = button == Qt::LeftButton;
        return FToolGesture;
    default:
        return false;
    }
}

bool TDesignerWorkspace::toolMove(int x, int y)
{
    if (!FToolGesture)
        return false;
    if (FTool == dtHand) {
        QAbstractScrollArea *area = nullptr;
        // Climbs the parents to the nearest scroll area. If there is none, the hand still takes
        // the gesture but scrolls nothing.
        for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QAbstractScrollArea *>(w);
        const QPoint now = mapTo(window(), QPoint(x, y));
        if (area) {
            // Subtracting makes the page follow the hand: 10 pixels to the right lower the scroll
            // value by 10.
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() - (now.x() - FHandAnchor.x()));
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - (now.y() - FHandAnchor.y()));
        }
        // The page moved under the pointer: measure the next step from here.
        FHandAnchor = mapTo(window(), QPoint(x, y));
        return true;
    }
    if ((FTool == dtZoom || FTool == dtText) && FMode1 == dmSelectionRect) {
        FSelectionRect.Right = float(x);
        FSelectionRect.Bottom = float(y);
        update();
    }
    return true;
}

bool TDesignerWorkspace::toolRelease(int x, int y, Qt::MouseButton button)
{
    if (!FToolGesture)
        return false;
    FToolGesture = false;
    switch (FTool) {
    case dtHand:
        break;
    case dtZoom:
        zoomRelease(button);
        break;
    case dtText:
        textRelease();
        break;
    case dtFormat:
        formatRelease(x, y);
        break;
    default:
        break;
    }
    FMode1 = dmNone;
    update();
    return true;
}

void TDesignerWorkspace::zoomRelease(Qt::MouseButton button)
{
    const QRectF band = QRectF(QPointF(FSelectionRect.Left, FSelectionRect.Top),
                               QPointF(FSelectionRect.Right, FSelectionRect.Bottom))
                            .normalized();
    FMode1 = dmNone;
    if (!FDesigner)
        return;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    const long double oldScale = FDesigner->Scale();
    const QRect m = Margins();
    // A rectangle must exceed 5 pixels both ways to be zoomed to; anything smaller counts as a
    // click.
    if (band.width() > 5 && band.height() > 5) {
        const int cw = area ? area->viewport()->width() - 16 : 0, ch = area ? area->viewport()->height() - 16 : 0;
        if (cw <= 0 || ch <= 0)
            return;
        // The smaller ratio lets the whole rectangle fit. With 800 by 600 pixels free and a
        // rectangle of 200 by 100, the ratios are 4 and 6, so the scale is multiplied by 4.
        const long double k = std::min(cw / band.width(), ch / band.height());
        FDesigner->SetScale(oldScale * k);
        // Read back instead of assumed, so that the scroll positions match the scale really in
        // force.
        const long double s = FDesigner->Scale();
        if (area) {
            // Dividing by the old scale turns pixels into report units, and the new scale turns
            // them back: 300 pixels at scale 1.5 are 200 units, or 600 pixels at scale 3. The
            // margin is added because the rectangle is measured from the printable area.
            area->horizontalScrollBar()->setValue(guideRound((m.left() * 3.77953L + band.left() / oldScale) * s));
            area->verticalScrollBar()->setValue(guideRound((m.top() * 3.77953L + band.top() / oldScale) * s));
        }
        return;
    }
    // A click steps the scale: the left button goes from 0.75 to 1 and from 1 to 2, another button
    // from 3 to 2 and from 1 to 0.75. At 0.4 or below there is no further step down.
    long double next = oldScale;
    if (button == Qt::LeftButton)
        next = oldScale + (oldScale >= 1 ? 1 : 0.25L);
    else if (oldScale >= 2)
        next = oldScale - 1;
    else if (oldScale > 0.4L + 1e-9L)
        next = oldScale - 0.25L;
    else
        return;
    FDesigner->SetScale(next);
    const long double s = FDesigner->Scale();
    if (area) {
        const QPointF c = band.topLeft();
        // Taking off half the viewport puts the clicked point in its middle. Scroll bars hold
        // values to their range, so near the edges of the page the point ends up off centre.
        area->horizontalScrollBar()->setValue(
            guideRound((m.left() * 3.77953L + c.x() / oldScale) * s - area->viewport()->width() * 0.5L));
        area->verticalScrollBar()->setValue(
            guideRound((m.top() * 3.77953L + c.y() / oldScale) * s - area->viewport()->height() * 0.5L));
    }
}

void TDesignerWorkspace::textRelease()
{
    QRectF band = QRectF(QPointF(FSelectionRect.Left, FSelectionRect.Top),
                         QPointF(FSelectionRect.Right, FSelectionRect.Bottom))
                      .normalized();
    FMode1 = dmNone;
    // One side above 5 pixels is enough here, while the zoom needs both. A smaller rectangle
    // counts as a click and only selects.
    if (band.width() > 5 || band.height() > 5) {
        if (FGridAlign) {
            // The grid step is converted to pixels because the rectangle is in pixels. Both
            // corners are cut down to the grid: with a step of 10, sides at 23 and 58 become 20
            // and 50.
            const long double gx = FGridX * FScale, gy = FGridY * FScale;
            auto trunc = [](qreal v, long double step) { return step > 0 ? qreal(std::trunc(v / step) * step) : v; };
            band = QRectF(QPointF(trunc(band.left(), gx), trunc(band.top(), gy)),
                          QPointF(trunc(band.right(), gx), trunc(band.bottom(), gy)));
        }
        // Starting from an empty record clears what an earlier insertion left, such as its Flags.
        FInsertion = TvdxInsertion();
        FInsertion.ComponentClass = qobject_cast<TvdxDMPPage *>(FPage) ? &TvdxDMPMemoView::staticMetaObject
                                                                       : &TvdxMemoView::staticMetaObject;
        FInsertion.Left = vdxRoundTo8Decimals(band.left() / FScale);
        FInsertion.Top = vdxRoundTo8Decimals(band.top() / FScale);
        FInsertion.Width = FInsertion.OriginalWidth = vdxRoundTo8Decimals(band.width() / FScale);
        FInsertion.Height = FInsertion.OriginalHeight = vdxRoundTo8Decimals(band.height() / FScale);
        if (OnInsert)
            OnInsert(this);
        AdjustBands(true);
        // A text object now first in the selection is taken as the one under the mouse; otherwise
        // the click handling below could go back to whatever was there before the insertion.
        if (SelectedCount() > 0 && qobject_cast<TvdxCustomMemoView *>(FSelectedObjects->Items(0)))
            FLastObjectOver = FSelectedObjects->Items(0);
        FMode = dmSelect;
    }
    // Makes the object under the mouse the only one selected. The page is never picked this way,
    // and an object already selected alone is skipped, so no needless selection change is raised.
    if (FLastObjectOver && !qobject_cast<TvdxPage *>(FLastObjectOver) && FSelectedObjects &&
        !(FSelectedObjects->Count() == 1 && FSelectedObjects->Items(0) == FLastObjectOver)) {
        FSelectedObjects->Clear();
        FSelectedObjects->Add(FLastObjectOver);
        SelectionChanged();
    }
}

void TDesignerWorkspace::formatRelease(int x, int y)
{
    // The painter copies from the first selected object, which must be a text object.
    TvdxComponent *first = SelectedCount() > 0 ? FSelectedObjects->Items(0) : nullptr;
    auto *source = qobject_cast<TvdxCustomMemoView *>(first);
    if (!source)
        return;
    const double px = double(x / FScale), py = double(y / FScale);
    // Goes from the end of the list, so of overlapping text objects the later one is taken.
    // Objects that must not be modified are passed over, and the search goes on to those beneath.
    for (int i = int(FObjects->size()) - 1; i >= 0; --i) {
        auto *m = qobject_cast<TvdxMemoView *>(FObjects->at(i));
        if (!m || !m->IsContain(px, py) || m->Restrictions().testFlag(TvdxComponent::rfDontModify))
            continue;
        // A release on the source itself ends the search, so a text object beneath it is not
        // formatted by accident.
        if (m == first)
            break;
        // Only the look is copied: colour, font, frame, brush style and both alignments. The text,
        // position and size of the target stay.
        m->SetColor(int(source->Color()));
        m->SetFont(source->Font());
        m->SetFrame(source->Frame());
        m->SetBrushStyle(source->BrushStyle());
        m->SetHAlign(source->HAlign());
        m->SetVAlign(source->VAlign());
        FModifyFlag = true;
        break;
    }
    NotifyModified();
}
