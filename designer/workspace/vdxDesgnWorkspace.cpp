/*
 * Draws the page being designed and keeps the selection, the geometry and the edit notifications
 * around it. The workspace widget covers the page inside its margins, and a sibling panel beneath
 * it paints the margins and passes mouse events on in workspace coordinates. A paint runs through
 * PaintTo in a fixed order: background and grid, the page, the objects, overlap highlights,
 * selection handles, then the rubber band or insertion outline. The exposed rectangle kept in
 * FPaintClip limits that work. Sizes are held in report units and become pixels by multiplying
 * with FScale. Changes are gathered in FModifyFlag and reported through callbacks.
 */
#include "designer/workspace/vdxDesgnWorkspace.h"
#include "designer/workspace/vdxDesgnPaintIndex.h"

#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxCornerMarks.h"
#include "core/vdxRecentCache.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>
#include <cmath>

// Scales up, rounds to a whole number and scales back: 1.234567891 becomes 123456789.1, then
// 123456789, and returns as 1.23456789. A half goes where the current floating-point rounding mode
// sends it, by default to the even neighbour. Infinities and NaN come back as given.
long double vdxRoundTo8Decimals(long double value)
{
    if (!std::isfinite(value))
        return value;
    return std::nearbyint(value * 1e8L) / 1e8L;
}

namespace vdxDesgnWorkspace_cpp {

// Pixel positions need no more than double precision, and rounding a double
// is many times cheaper than rounding a long double (paints round thousands).
int rnd(long double v) { return RoundInt(double(v)); }

QColor qcolorOf(TColor c) { return toQColor(c); }

// Null is allowed and counts as no report component, since qobject_cast hands null through.
bool isReportComponent(const TvdxComponent *c) { return qobject_cast<const TvdxReportComponent *>(c) != nullptr; }

// What a repaint asks of every object's class: a cast walks the whole class
// chain, so the answers for the classes met last are kept.
struct PaintKinds {
    bool report = false;
    bool band = false;
};
PaintKinds paintKindsOf(const QMetaObject *meta)
{
    // Keyed by the class, which never dies.
    thread_local TvdxRecentCache<const QMetaObject *, PaintKinds, 8> recent;
    // The pointer found leads into the cache, so the answer is copied out at once; a later add may
    // reuse its entry.
    if (const PaintKinds *k = recent.find(meta))
        return *k;
    return recent.add(meta, {meta->inherits(&TvdxReportComponent::staticMetaObject),
                             meta->inherits(&TvdxBand::staticMetaObject)});
}

// The views' corner marks straight through the workspace's painter: the
// pixels the canvas's eight strokes give, without a pen made, set and
// mapped for every stroke of every object.
class WorkspaceCornerMarks final : public TvdxCornerMarkPainter {
public:
    // Installs itself as the corner mark painter for its lifetime and keeps the one that was set
    // before, which the destructor puts back. Two of these must therefore end in the reverse order
    // of their making, as locals on the stack do.
    explicit WorkspaceCornerMarks(QPainter &p) : m_p(p), m_old(vdxSetCornerMarkPainter(this))
    {
        // The canvas's one-pixel pen: its strokes leave out their last pixel.
        m_pen.setColor(Qt::black);
        m_pen.setWidthF(1);
        m_pen.setCapStyle(Qt::FlatCap);
        m_pen.setJoinStyle(Qt::MiterJoin);
    }
    ~WorkspaceCornerMarks() override { vdxSetCornerMarkPainter(m_old); }
    WorkspaceCornerMarks(const WorkspaceCornerMarks &) = delete;
    WorkspaceCornerMarks &operator=(const WorkspaceCornerMarks &) = delete;

    // The canvas an object draws on now; marks on any other are not ours.
    Canvas *canvas = nullptr;

    // Returns true when the marks are drawn and false when it has drawn nothing and the caller
    // must do so. The corners are (fx, fy) and (fx1, fy1) in device pixels. A canvas with a clip
    // or a transform is refused because these marks go to the painter directly and would not
    // follow what the canvas applies.
    bool DrawCornerMarks(Canvas &c, int fx, int fy, int fx1, int fy1) override
    {
        // Only where the painter stands as the canvas left it: no clip or
        // transform of the object's own.
        if (&c != canvas || c.HasClip() || !c.WorldTransform().isIdentity())
            return false;
        m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The fills need whole, untransformed pixels of moderate size; a transformed painter or a
        // coordinate of 2^24 or more takes the drawn lines further down. With fx = 10 and fy = 20
        // the first two bars cover x 10, y 20 to 22, and y 20, x 10 to 13. On an object larger
        // than its marks the pixel at (fx1, fy1) stays empty, as the strokes leave it.
        constexpr int kFar = 1 << 24;
        if (m_p.transform().isIdentity() && std::abs(fx) < kFar && std::abs(fy) < kFar && std::abs(fx1) < kFar &&
            std::abs(fy1) < kFar) {
            // The very pixels of those strokes, as fills: an upright stroke
            // covers its lower end up to, not onto, its higher one. All
            // eight in one call: rectangles with no pen are the cheapest
            // thing the raster engine draws.
            const QRect bars[] = {QRect(fx, fy, 1, 3),      QRect(fx, fy, 4, 1),      QRect(fx, fy1 - 3, 1, 3),
                                  QRect(fx, fy1, 4, 1),     QRect(fx1 - 3, fy, 3, 1), QRect(fx1, fy, 1, 4),
                                  QRect(fx1 - 3, fy1, 3, 1), QRect(fx1, fy1 - 4, 1, 4)};
            // Pen and brush stay set after the call, so a run of objects changes them once. They
            // are compared first because drawing between two calls may have set others.
            if (m_p.pen().style() != Qt::NoPen)
                m_p.setPen(Qt::NoPen);
            if (m_p.brush() != m_fill)
                m_p.setBrush(m_fill);
            m_p.drawRects(bars, 8);
            return true;
        }
        m_p.setPen(m_pen);
        m_p.setBrush(Qt::NoBrush);
        const auto line = [](int x1, int y1, int x2, int y2) { return QLineF(x1, y1, x2, y2); };
        const QLineF lines[] = {line(fx, fy + 3, fx, fy),           line(fx, fy, fx + 4, fy),
                                line(fx, fy1 - 3, fx, fy1),         line(fx, fy1, fx + 4, fy1),
                                line(fx1 - 3, fy, fx1, fy),         line(fx1, fy, fx1, fy + 4),
                                line(fx1 - 3, fy1, fx1, fy1),       line(fx1, fy1, fx1, fy1 - 4)};
        m_p.drawLines(lines, 8);
        return true;
    }

private:
    QPainter &m_p;
    QPen m_pen;
    const QBrush m_fill{Qt::black};
    TvdxCornerMarkPainter *m_old;
};

} // namespace vdxDesgnWorkspace_cpp
using namespace vdxDesgnWorkspace_cpp;

// ---------------------------------------------------------------------------
TMarginsPanel::TMarginsPanel(TvdxDesignerWorkspace *workspace, QWidget *parent) : QWidget(parent), FWorkspace(workspace)
{
    // The widget is declared opaque, so Qt erases nothing before a paint and paintEvent has to
    // fill the whole rectangle itself. Mouse tracking brings moves without a button held, which
    // the cursor over the margins depends on.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

// Panel and workspace share one parent, so the difference of their positions converts between
// them. With the panel at (10, 10) and the workspace at (50, 60), the panel's point (5, 5) becomes
// (-35, -45): points in the left or top margin come out negative.
QPoint TMarginsPanel::toWorkspace(const QPoint &p) const
{
    return p + QPoint(x() - FWorkspace->x(), y() - FWorkspace->y());
}

void TMarginsPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(FWorkspace->Color()));
    const int w = width(), h = height();
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(1, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, w - 1, 0);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawPoint(0, h - 1);
    p.drawPoint(w - 1, 0);
    const long double s = FWorkspace->Scale();
    // The rectangle is used as four separate numbers: left, top, right and bottom are the widths
    // of the margins in report units, not the edges of an area.
    const QRect m = FWorkspace->Margins();
    const int l = rnd(m.left() * s), t = rnd(m.top() * s);
    // The dotted frame runs just outside the workspace, which would cover it otherwise. At scale
    // 1, with a panel 800 wide and side margins of 40, the workspace takes x 40 to 760 and the
    // frame's uprights stand at 39 and 761.
    const int r = w - rnd(m.right() * s) + 1, b = h - rnd(m.bottom() * s) + 1;
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    const QPoint pts[] = {{l - 1, t - 1}, {l - 1, b}, {r, b}, {r, t - 1}, {l - 1, t - 1}};
    p.drawPolyline(pts, 5);
}

// Turns Qt's modifier flags into the bit set the workspace's mouse methods take. Keys other than
// Shift, Alt and Control are dropped.
unsigned vdxShiftStateOf(Qt::KeyboardModifiers m)
{
    unsigned s = 0;
    if (m & Qt::ShiftModifier)
        s |= vdssShift;
    if (m & Qt::AltModifier)
        s |= vdssAlt;
    if (m & Qt::ControlModifier)
        s |= vdssCtrl;
    return s;
}

// The press is handled by the workspace as if made on it, so MouseDown has to accept coordinates
// below zero and beyond the workspace's size.
void TMarginsPanel::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = toWorkspace(e->position().toPoint());
    FWorkspace->MouseDown(p.x(), p.y(), e->button(), vdxShiftStateOf(e->modifiers()));
}

void TMarginsPanel::mouseMoveEvent(QMouseEvent *e)
{
    // Selecting goes on across the margins, so a drag may leave the page's inner area. In the
    // other modes nothing can be placed here, and the insertion outline is hidden instead.
    if (FWorkspace->CoarseMode() == dmSelect) {
        const QPoint p = toWorkspace(e->position().toPoint());
        FWorkspace->MouseMove(p.x(), p.y(), vdxShiftStateOf(e->modifiers()));
    } else
        FWorkspace->HideInsertion();
    // Taken after the move was handled, so that a cursor the workspace chose during it shows here
    // too.
    setCursor(FWorkspace->cursor());
}

void TMarginsPanel::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = toWorkspace(e->position().toPoint());
    FWorkspace->MouseUp(p.x(), p.y(), e->button(), vdxShiftStateOf(e->modifiers()));
}

// ---------------------------------------------------------------------------
TvdxDesignerWorkspace::TvdxDesignerWorkspace(QWidget *parent)
    : QWidget(parent), FPaintIndex(std::make_unique<TvdxDesgnPaintIndex>())
{
    // The workspace starts with a selection list of its own, and FSelectedObjects is a plain
    // pointer to the list in use, which it does not own by that pointer.
    FOwnSelection = std::make_unique<TvdxSelectedObjectsList>();
    FSelectedObjects = FOwnSelection.get();
    // The panel is made a child of the same parent, not of the workspace, and lowered so that the
    // workspace lies over its middle. SetScale relies on this when it places both in the parent's
    // coordinates.
    FMarginsPanel = new TMarginsPanel(this, parent);
    FMarginsPanel->lower();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A starting height, needed because UpdateBandHeader sets none for gtNone.
    FBandHeader = 5 * 3.77953L;
    UpdateBandHeader();
    CreateInPlaceEditorsList();
}

TvdxDesignerWorkspace::~TvdxDesignerWorkspace()
{
    // The panel is a sibling: it goes with the workspace (unless its parent freed it first).
    delete FMarginsPanel.data();
}

void TvdxDesignerWorkspace::CreateInPlaceEditorsList()
{
    FInPlaceEditorsList.reset(vdxInPlaceEditorRegistry().CreateEditorsInstances(evDesigner, this));
}

// Besides taking the new page, lets go of what still refers to objects of the old one: the object
// last under the mouse, the one pressed and the rectangles keyed by object. The workspace does not
// take ownership of the page here.
void TvdxDesignerWorkspace::SetPage(TvdxPage *value)
{
    FPage = value;
    FAlignDue = true;
    FTrackedAt.reset();
    FLastObjectOver = nullptr;
    FMouseDownObject = nullptr;
    FDrawnRects.clear();
    update();
}

// Lays out the panel, the workspace and their parent for a scale. SetOrigin and SetPageDimensions
// call it with the present scale for the same layout, so their new values must be stored first.
void TvdxDesignerWorkspace::SetScale(long double value)
{
    FScale = value;
    FTrackedAt.reset();
    const QPoint o = Origin();
    FMarginsPanel->setGeometry(o.x(), o.y(), rnd(FPageWidth * value), rnd(FPageHeight * value));
    const int l = o.x() + rnd(FMargins.left() * value);
    const int t = o.y() + rnd(FMargins.top() * value);
    // One unit is taken off the margins, which makes the workspace that much wider and higher. A
    // page 800 wide with margins of 40 and 40 at scale 1 gives 800 - 79 = 721 pixels. Margins
    // wider than the page give a negative size, which is cut to zero below.
    const int w = FMarginsPanel->width() - rnd((FMargins.left() + FMargins.right() - 1) * value);
    const int h = FMarginsPanel->height() - rnd((FMargins.top() + FMargins.bottom() - 1) * value);
    setGeometry(l, t, std::max(w, 0), std::max(h, 0));
    // The parent grows to hold the page and 10 pixels beyond it, but is not made smaller here when
    // the scale goes down.
    if (parentWidget())
        parentWidget()->resize(std::max(parentWidget()->width(), o.x() + FMarginsPanel->width() + 10),
                               std::max(parentWidget()->height(), o.y() + FMarginsPanel->height() + 10));
    FMarginsPanel->update();
    update();
}

QPoint TvdxDesignerWorkspace::Origin() const { return FMarginsPanel->pos(); }

void TvdxDesignerWorkspace::SetOrigin(const QPoint &p)
{
    FMarginsPanel->move(p);
    SetScale(FScale);
}

void TvdxDesignerWorkspace::SetPageDimensions(int aWidth, int aHeight, const QRect &aMargins)
{
    FPageWidth = aWidth;
    FPageHeight = aHeight;
    FMargins = aMargins;
    SetScale(FScale);
    AdjustBands(true);
}

void TvdxDesignerWorkspace::SetColor(TColor value)
{
    FColor = value;
    FMarginsPanel->update();
    update();
}

void TvdxDesignerWorkspace::SetGridType(TvdxGridType value)
{
    // The caption height follows the grid type, so it is worked out before the bands are adjusted
    // and painted with it.
    FGridType = value;
    UpdateBandHeader();
    AdjustBands(true);
    update();
}

void TvdxDesignerWorkspace::SetShowBandCaptions(bool v)
{
    FShowBandCaptions = v;
    UpdateBandHeader();
    AdjustBands(true);
    update();
}

// Sets the height of the caption strip above a band, in report units; painting multiplies it by
// the scale. Hidden captions are handled last because zero has to win over the height of whichever
// grid is set.
void TvdxDesignerWorkspace::UpdateBandHeader()
{
    switch (FGridType) {
    case gt1pt:
    case gtDialog:
        FBandHeader = 16;
        break;
    case gt1cm:
        FBandHeader = 5 * 3.77953L;
        break;
    case gt1in:
        FBandHeader = 2 * 9.6L;
        break;
    case gtChar:
        FBandHeader = 17;
        break;
    case gtNone:
        break;
    }
    if (!FShowBandCaptions)
        FBandHeader = 0;
}

// Stops painting from the objects: from here on PaintTo shows the picture KeepView took, if there
// is one. The modes go back to selecting and the remembered objects are dropped, so that an
// unfinished drag does not carry on with objects that may be gone.
void TvdxDesignerWorkspace::DisableUpdate()
{
    FDisableUpdate = true;
    FMode = dmSelect;
    FMode1 = dmNone;
    ClearLastView();
}

// Takes a picture of the part on view, to be shown while updates are off or there is no page. It
// has to run before DisableUpdate, since grab paints the widget and a disabled one has no objects
// to show; called too late, it leaves the earlier picture as it was.
void TvdxDesignerWorkspace::KeepView()
{
    if (FDisableUpdate || !FPage || !isVisible())
        return;
    const QRect shown = visibleRegion().boundingRect();
    if (shown.isEmpty())
        return;
    FKeptView = grab(shown);
    // The picture holds just the visible part, so its corner is kept to draw it at the same place.
    FKeptAt = shown.topLeft();
}

void TvdxDesignerWorkspace::UpdateView()
{
    update();
    Notify(SelectedCount() == 0 ? TvdRectF{} : GetSelectionBounds());
}

void TvdxDesignerWorkspace::Notify(const TvdRectF &r)
{
    if (OnNotifyPosition)
        OnNotifyPosition(r);
}

void TvdxDesignerWorkspace::EditObject()
{
    if (FSelectedObjects->Count() == 1 && OnEdit)
        OnEdit(this);
}

// The number of selected objects that can be moved, sized or grouped: a page or report selected
// alone counts as none. Beside other objects they do count, so loops up to this number still have
// to check the class where it matters.
int TvdxDesignerWorkspace::SelectedCount() const
{
    const int n = FSelectedObjects->Count();
    if (n == 1) {
        TvdxComponent *c = FSelectedObjects->Items(0);
        if (qobject_cast<TvdxPage *>(c) || qobject_cast<TvdxReport *>(c))
            return 0;
    }
    return n;
}

// For one object these are its own Left and Top, which are measured from its parent; for more, the
// extent the selection list keeps. Callers test for an empty selection first and pass an empty
// rectangle in that case.
TvdRectF TvdxDesignerWorkspace::GetSelectionBounds() const
{
    const int n = SelectedCount();
    if (n == 1) {
        TvdxComponent *c = FSelectedObjects->Items(0);
        return vdRectF(double(c->Left()), double(c->Top()), double(c->Width()), double(c->Height()));
    }
    // Kept by the selection: a large one is not walked at every mouse step.
    TvdxSelectedObjectsList::TExtent e;
    if (n > 0)
        e = FSelectedObjects->Extent();
    return vdRectF(double(e.Left), double(e.Top), double(e.Right - e.Left), double(e.Bottom - e.Top));
}

TvdxComponent *TvdxDesignerWorkspace::GetBottomRightObject() const
{
    return SelectedCount() == 0 ? nullptr : FSelectedObjects->Extent().BottomRight;
}

// The order counts: the same objects selected in another order are not the same selection.
bool TvdxDesignerWorkspace::SameSelection(const QList<TvdxComponent *> &a, const TvdxSelectedObjectsList *b)
{
    if (a.size() != b->Count())
        return false;
    for (int i = 0; i < b->Count(); ++i)
        if (a.at(i) != b->Items(i))
            return false;
    return true;
}

void TvdxDesignerWorkspace::SelectionChanged()
{
    // The groups of the selection, in its order, each gathered from the
    // objects in one pass over them: a search of the page for each selected
    // member made a rubber band over grouped objects quadratic.
    const int n = SelectedCount();
    // Adds the missing members of each group touched by the selection, then tells the listener.
    // With A and C in group 1, B in group 2 and C selected, the pass over the page gathers A and
    // C, and A is added. The count is taken before this, so objects added here do not bring in
    // further groups.
    QList<int> groups;
    QHash<int, QList<TvdxComponent *>> members;
    for (int i = 0; i < n; ++i) {
        TvdxComponent *c = FSelectedObjects->Items(i);
        if (c->GroupIndex() != 0 && isReportComponent(c) && !members.contains(c->GroupIndex())) {
            groups.append(c->GroupIndex());
            members.insert(c->GroupIndex(), {});
        }
    }
    if (!groups.isEmpty()) {
        for (TvdxComponent *o : *FObjects)
            if (o->GroupIndex() != 0 && isReportComponent(o))
                if (auto it = members.find(o->GroupIndex()); it != members.end())
                    it->append(o);
        for (int g : groups)
            for (TvdxComponent *o : members.value(g))
                if (o->SelectList() != FSelectedObjects->ItemsList())
                    FSelectedObjects->Add(o);
    }
    if (OnSelectionChanged)
        OnSelectionChanged(this);
    update();
}

// Reports a pending change once and clears the flag, also when nobody listens. During the callback
// FModifyingGeometry tells whether the change was one of geometry alone; the rollback restores it
// even if the callback throws.
void TvdxDesignerWorkspace::NotifyModified()
{
    if (FModifyFlag && OnModify) {
        const QScopedValueRollback<bool> geometry(FModifyingGeometry, FModifyFlag.geometryOnly);
        OnModify(this);
    }
    FModifyFlag = false;
}

void TvdxDesignerWorkspace::CheckSelectionUpdated()
{
    if (FSelectedObjects->Updated)
        SelectionChanged();
    // Cleared after the call, so that a change flagged while SelectionChanged runs is not reported
    // a second time.
    FSelectedObjects->Updated = false;
}

// The common end of an in-place edit, called through OnFinish and after a paste. Refresh and
// modified are independent: an editor may ask for a repaint without having changed anything.
// Alignment is marked as due before listeners are told and before the repaint.
void TvdxDesignerWorkspace::DoModify(QObject *, bool refresh, bool modified)
{
    FTrackedAt.reset();
    FModifyFlag = modified;
    // What an in-place edit changed may align otherwise.
    if (modified)
        FAlignDue = true;
    if (modified)
        NotifyModified();
    if (refresh)
        update();
}

// Sets up what an editor is given: the selection, grid and scale as they are now, with the result
// flags cleared for the editor to raise.
void TvdxDesignerWorkspace::FillEventParams(TvdxInteractiveEventsParams &p)
{
    p.Sender = this;
    p.Refresh = p.Modified = p.FireParentEvent = p.PopupVisible = p.EditRestricted = false;
    p.EventSender = esDesigner;
    // The callback holds a bare pointer to the workspace, so it must not be called once the
    // workspace is gone.
    p.OnFinish = [this](QObject *s, bool r, bool m) { DoModify(s, r, m); };
    p.EditMode = dtSelect;
    p.EditorsList = FInPlaceEditorsList.get();
    p.SelectionList = FSelectedObjects;
    p.OffsetX = p.OffsetY = 0;
    p.Scale = FScale;
    p.GridAlign = FGridAlign;
    p.GridType = FGridType;
    p.GridX = FGridX;
    p.GridY = FGridY;
    p.DevicePPI = logicalDpiX();
    // Starts afresh, so that CheckSelectionUpdated later reports changes made since the editor was
    // given these parameters.
    FSelectedObjects->Updated = false;
}

void TvdxDesignerWorkspace::InternalCopy()
{
    if (FSelectedObjects->Count() == 0)
        return;
    // The first selected object decides which editors do the copying. They reach the rest of the
    // selection through SelectionList in the parameters.
    TvdxComponent *c = FSelectedObjects->Items(0);
    if (TvdxComponentEditorsManager *m = vdxFindComponentEditors(FInPlaceEditorsList.get(), c)) {
        TvdxInteractiveEventsParams p;
        FillEventParams(p);
        m->CopyContent(c, p, nullptr, cptDefault);
    }
}

void TvdxDesignerWorkspace::InternalPaste()
{
    if (FSelectedObjects->Count() == 0)
        return;
    TvdxComponent *c = FSelectedObjects->Items(0);
    if (TvdxComponentEditorsManager *m = vdxFindComponentEditors(FInPlaceEditorsList.get(), c)) {
        TvdxInteractiveEventsParams p;
        FillEventParams(p);
        m->PasteContent(c, p, nullptr, cptDefault);
        // A paste that changed something is one modification; one that
        // changed nothing is none.
        DoModify(c, p.Refresh, p.Modified);
    }
}

bool TvdxDesignerWorkspace::InternalIsPasteAvailable()
{
    if (FSelectedObjects->Count() == 0)
        return false;
    TvdxComponent *c = FSelectedObjects->Items(0);
    TvdxComponentEditorsManager *m = vdxFindComponentEditors(FInPlaceEditorsList.get(), c);
    if (!m)
        return false;
    TvdxInteractiveEventsParams p;
    FillEventParams(p);
    return m->IsPasteAvailable(c, p, cptDefault);
}

void TvdxDesignerWorkspace::SetClipboardObject(TvdPersistent *clipboard)
{
    if (!FInPlaceEditorsList)
        return;
    for (int i = 0; i < FInPlaceEditorsList->Count(); ++i)
        if (TvdxComponentEditorsManager *m = FInPlaceEditorsList->GetEditors(i))
            m->SetClipboardObject(clipboard);
}

// Forgets the objects met by the mouse without touching the selection. It has to run before
// objects are freed, as DeleteObjects does.
void TvdxDesignerWorkspace::ClearLastView()
{
    FTrackedAt.reset();
    FLastObjectOver = nullptr;
    FMouseDownObject = nullptr;
}

// ---------------------------------------------------------------------------
namespace {

// The object and all it holds.
void addTree(TvdxComponent *c, QSet<const QObject *> &into)
{
    // Parents are walked down to the innermost object. The set absorbs repeats, so a list that
    // names both a band and a view on it is fine.
    into.insert(c);
    for (TvdxComponent *child : c->Objects().List())
        addTree(child, into);
}

} // namespace

// Takes the objects and all they hold out of the selection and the workspace's list, but frees
// nothing. It must be called while the objects still live, because it walks their children to find
// what goes.
void TvdxDesignerWorkspace::RemoveObjectsFromLits(const QList<TvdxComponent *> &list)
{
    FTrackedAt.reset();
    QSet<const QObject *> gone;
    for (TvdxComponent *c : list)
        addTree(c, gone);
    if (gone.isEmpty())
        return;
    // One pass over each list for all of them: searching both lists once
    // per object made taking out n objects cost n squared.
    FSelectedObjects->RemoveAll(gone);
    FObjects->removeIf([&](TvdxComponent *c) { return gone.contains(c); });
    if (gone.contains(FLastObjectOver.data()))
        FLastObjectOver = nullptr;
}

void TvdxDesignerWorkspace::DeleteObjects()
{
    if (SelectedCount() == 0)
        return;
    ClearLastView();
    // Every object is checked before any is freed: a refusal leaves the design whole.
    QList<TvdxComponent *> doomed;
    for (int i = 0; i < FSelectedObjects->Count(); ++i) {
        TvdxComponent *c = FSelectedObjects->Items(i);
        // This comes before the ancestor check: an object marked as not to be deleted is passed
        // over quietly, even one that would otherwise raise the exception.
        if (c->Restrictions().testFlag(TvdxComponent::rfDontDelete))
            continue;
        if (c->IsAncestor())
            throw Exception(QStringLiteral("Could not delete %1, it was introduced in the ancestor report").arg(c->Name()));
        // The loop runs over the raw selection, which may hold the page or the report among other
        // objects; neither is ever deleted here.
        if (c != FPage && !qobject_cast<TvdxReport *>(c))
            doomed.append(c);
    }
    // The lists are cleared of these objects before the first is freed, so that neither holds a
    // pointer to a freed object while the destructors run.
    RemoveObjectsFromLits(doomed);
    QSet<const QObject *> chosen(doomed.cbegin(), doomed.cend());
    // An object whose parent goes too is freed with it. The rest go last
    // first, each parent's list searched from its end, so that each is found
    // at once in its parent's and its owner's lists.
    QList<TvdxComponent *> roots;
    QSet<TvdxComponent *> parents;
    for (TvdxComponent *c : std::as_const(doomed)) {
        bool held = false;
        // With a band and a view on it both selected, the view finds the band among its parents
        // and is left out. Deleting the view on its own after the band would free it twice.
        for (TvdxComponent *p = c->Parent(); p && !held; p = p->Parent())
            held = chosen.contains(p);
        if (held)
            continue;
        roots.append(c);
        if (TvdxComponent *p = c->Parent())
            parents.insert(p);
    }
    QList<std::pair<TvdxComponent *, bool>> searches;
    for (TvdxComponent *p : std::as_const(parents)) {
        searches.append({p, p->Objects().SearchFromEnd()});
        p->Objects().SetSearchFromEnd(true);
    }
    for (qsizetype i = roots.size() - 1; i >= 0; --i)
        delete roots.at(i);
    // These parents are all still alive: a root has no chosen object above it, so no parent of a
    // root was freed in the loop. Each gets back the search direction it had.
    for (const auto &[p, fromEnd] : std::as_const(searches))
        p->Objects().SetSearchFromEnd(fromEnd);
    // The selection falls back to the page instead of staying empty. SelectedCount still gives
    // zero for it, so an empty position is reported below.
    if (FSelectedObjects->Count() == 0 && FPage)
        FSelectedObjects->Add(FPage);
    AdjustBands(true);
    FModifyFlag = true;
    NotifyModified();
    SelectionChanged();
    // The place shown is the new selection's, not the deleted objects'.
    Notify(SelectedCount() == 0 ? TvdRectF{} : GetSelectionBounds());
}

// Gives the selected objects the lowest group number free on the page. Their old numbers are
// cleared first, so that a number used by them alone is free again. If other objects use 1, 2 and
// 4, the new group is 3; zero means no group and is never given out.
void TvdxDesignerWorkspace::GroupObjects()
{
    const int n = SelectedCount();
    for (int i = 0; i < n; ++i)
        FSelectedObjects->Items(i)->SetGroupIndex(0);
    QSet<int> used;
    for (TvdxComponent *o : *FObjects)
        used.insert(o->GroupIndex());
    int g = 1;
    while (used.contains(g))
        ++g;
    for (int i = 0; i < n; ++i)
        FSelectedObjects->Items(i)->SetGroupIndex(g);
}

void TvdxDesignerWorkspace::UngroupObjects()
{
    for (int i = 0; i < SelectedCount(); ++i)
        FSelectedObjects->Items(i)->SetGroupIndex(0);
}

// ---------------------------------------------------------------------------
void TvdxDesignerWorkspace::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    PaintTo(p, event->rect());
}

// Paints the part inside clip. With updates off or no page, the objects are not touched and the
// kept picture stands in for them; if there is none, the background is all that shows.
void TvdxDesignerWorkspace::PaintTo(QPainter &p, const QRect &clip)
{
    p.save();
    p.setClipRect(clip);
    // Kept for DrawObjects and DrawObject, which leave out what cannot show in this rectangle.
    FPaintClip = clip;
    DrawBackground(p, clip);
    if ((FDisableUpdate || !FPage) && !FKeptView.isNull())
        p.drawPixmap(FKeptAt, FKeptView);
    else if (!FDisableUpdate && FPage) {
        QPainterCanvas canvas(p, CanvasKind::Screen, 96, 96);
        try {
            // The workspace's corner is the inner corner of the margins, so the page is shifted
            // back by them. An Exception from the page is swallowed so that the objects are still
            // drawn.
            FPage->Draw(canvas, double(FScale), double(FScale), double(-FMargins.left() * FScale),
                        double(-FMargins.top() * FScale));
        } catch (const Exception &) {
        }
        DrawObjects(p);
        DrawFeedback(p);
    }
    p.restore();
}

void TvdxDesignerWorkspace::DrawFeedback(QPainter &p)
{
    p.save();
    if (FMouseDown && FMode1 == dmSelectionRect) {
        // The rubber band, in workspace pixels.
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // This rectangle is already in pixels, unlike the insertion below, which is scaled. It is
        // normalized because a drag may go left or up.
        const QRect r = QRect(QPoint(rnd(FSelectionRect.Left), rnd(FSelectionRect.Top)),
                              QPoint(rnd(FSelectionRect.Right), rnd(FSelectionRect.Bottom)))
                            .normalized();
        p.drawRect(r);
    } else if (FMode == dmInsert && FMode1 == dmInsertObject) {
        // An object may be drawn out from any corner, which makes Width or Height negative: Left
        // 100 with Width -30 spans 70 to 100.
        const long double l = std::min(FInsertion.Left, FInsertion.Left + FInsertion.Width);
        const long double t = std::min(FInsertion.Top, FInsertion.Top + FInsertion.Height);
        const long double r = std::max(FInsertion.Left, FInsertion.Left + FInsertion.Width);
        const long double b = std::max(FInsertion.Top, FInsertion.Top + FInsertion.Height);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(rnd(l * FScale), rnd(t * FScale)), QPoint(rnd(r * FScale), rnd(b * FScale))));
    } else if (FMode == dmInsert && FMode1 == dmInsertLine) {
        // The cross at the line's start (or its far end while dragging).
        const QPoint start(rnd(FInsertion.Left * FScale), rnd(FInsertion.Top * FScale));
        QPoint c = start;
        if (FMouseDown) {
            // With Flags set the far end follows the mouse in both directions. Otherwise the line
            // keeps to the longer one: Width 50 and Height 8 give a level line, and equal lengths
            // an upright one.
            if (FInsertion.Flags != 0)
                c = QPoint(rnd((FInsertion.Left + FInsertion.Width) * FScale),
                           rnd((FInsertion.Top + FInsertion.Height) * FScale));
            else if (std::fabs(FInsertion.Height) < std::fabs(FInsertion.Width))
                c = QPoint(rnd((FInsertion.Left + FInsertion.Width) * FScale), start.y());
            else
                c = QPoint(start.x(), rnd((FInsertion.Top + FInsertion.Height) * FScale));
        }
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(c.x() - 4, c.y(), c.x() + 5, c.y());
        p.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 5);
        if (FMouseDown)
            p.drawLine(start, c);
    }
    p.restore();
}

void TvdxDesignerWorkspace::DrawBackground(QPainter &p, const QRect &clip)
{
    p.fillRect(clip, qcolorOf(FColor));
    if (!FShowGrid)
        return;
    const int w = width(), h = height();
    if (FGridType == gt1cm || FGridType == gt1in) {
        const long double step = (FGridType == gt1cm ? 3.77953L : 9.6L) * FScale;
        // A zero or NaN step is turned away here; the division and the loop below need a positive
        // one.
        if (!(step > 0))
            return;
        const QColor major = FGridLCD ? QColor(0xE2, 0xE2, 0xE2) : QColor(0xE8, 0xE8, 0xE8);
        const QColor minor = FGridLCD ? QColor(0xF2, 0xF2, 0xF2) : QColor(0xF8, 0xF8, 0xF8);
        // Only the lines that can cross the clip rectangle.
        const long kFirst = std::max(0L, long(std::floor(std::min(clip.left(), clip.top()) / step)) - 1);
        // One loop serves columns and rows, so it starts at the smaller of the clip's left and top
        // and ends at the larger of its right and bottom. With a step of 4 and a clip at left 400,
        // top 100, it starts at 25 - 1 = 24; the extra line allows for rounding. Lines between the
        // two ranges are passed over below.
        const long double limit = std::min(std::max(w, h), std::max(clip.right(), clip.bottom()) + 2);
        for (long k = kFirst; k * step < limit; ++k) {
            QColor c;
            if (k % 10 == 0)
                c = major;
            else if (k % 5 == 0 || FGridType == gt1in)
                c = minor;
            else
                continue;
            const int v = rnd(k * step);
            const bool column = v >= clip.left() && v <= clip.right(), row = v >= clip.top() && v <= clip.bottom();
            if (!column && !row)
                continue;
            // Only across the clip (and a little past it, so that no line
            // end shows): the rest would be clipped pixel by pixel.
            if (column)
                DrawAxisLine(p, v, std::max(0, clip.top() - 2), v, std::min(h, clip.bottom() + 3), c);
            if (row)
                DrawAxisLine(p, std::max(0, clip.left() - 2), v, std::min(w, clip.right() + 3), v, c);
        }
    } else if (FGridType == gt1pt || FGridType == gtDialog || FGridType == gtChar) {
        const long double sx = FGridX * FScale, sy = FGridY * FScale;
        // Dots two pixels apart or closer would fill the page, so none are drawn. The test also
        // turns away a zero or NaN step, with which the loops would not end.
        if (!(sx > 2 && sy > 2))
            return;
        // One row of dots is made and then copied to each grid row. It starts at x 0 rather than
        // at the clip, so that the dots keep their places whichever part is painted.
        const int rowWidth = std::clamp(clip.right() + 1, 1, std::max(w, 1));
        QImage row(rowWidth, 1, QImage::Format_RGB32);
        row.fill(qcolorOf(FColor));
        const QRgb dot = FGridType == gtDialog ? qRgb(0, 0, 0) : qRgb(0x80, 0x80, 0x80);
        long double x = 0;
        while (x < rowWidth) {
            const int xi = rnd(x);
            if (xi >= 0 && xi < rowWidth)
                row.setPixel(xi, 0, dot);
            x += sx;
        }
        // Starts a row early to allow for rounding. With rows 9 pixels apart and a clip from y
        // 100, it begins at row 10; y 90 and 99 fail the test in the loop, and 108 is the first
        // drawn.
        const long kFirst = std::max(0L, long(std::floor(clip.top() / sy)) - 1);
        for (long k = kFirst; k * sy < std::min(h, clip.bottom() + 2); ++k) {
            const int y = rnd(k * sy);
            if (y >= clip.top() && y <= clip.bottom())
                p.drawImage(0, y, row);
        }
    }
}

void TvdxDesignerWorkspace::DrawAxisLine(QPainter &p, int x1, int y1, int x2, int y2, const QColor &color)
{
    // Without smoothing or a transform, filled as the rectangle of those
    // pixels: the raster engine hands a drawn line's spans, one per row of a
    // tall line, to worker threads in batches, which took longer than the
    // pixels. Otherwise the pen draws it, as it would any line.
    if (p.testRenderHint(QPainter::Antialiasing) || p.deviceTransform().type() != QTransform::TxNone) {
        p.setPen(QPen(color, 1));
        p.drawLine(x1, y1, x2, y2);
        return;
    }
    // Both ends are included, and they may come in either order. This holds for level and upright
    // lines alone: a slanted pair of points would fill the whole box between them.
    p.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))), color);
}

void TvdxDesignerWorkspace::DrawObjects(QPainter &p)
{
    // Aligning comes first because it may move objects, and the index and the parent place kept in
    // FPaintParent must be taken from where they end up.
    alignPage();
    FDrawnRects.clear();
    FPaintParent = nullptr;
    FPaintObjects = 0;
    WorkspaceCornerMarks marks(p);
    // Points to a local, so it must be cleared again before this method ends.
    FPaintMarks = &marks;
    const double s = double(FScale);
    // A part of the page (the overlap highlight needs every view's place):
    // the objects that can show there, in the list's order, from the index
    // of where they lie. The reach is DrawObject's and a few pixels more,
    // with the caption strip above a band.
    const bool part = FPaintClip.isValid() && !FIntersections && s > 0;
    const std::vector<int> *inSight = nullptr;
    if (part) {
        // Has to stay at least as large as the margins DrawObject tests with, or objects would
        // vanish at the edges of a partial paint. At scale 1 it is 24 + 6 = 30.
        const double reach = std::max(8, rnd(24 * FScale)) + 6;
        // Pixels are turned into report units. The lower end also takes the caption height, since
        // a band just below the clip shows its strip above its top. At scale 1, with a clip from
        // 100 to 200 and captions of 16, the range is 70 to 246. The result refers into the index,
        // so neither the index nor the list may change until the handles are drawn.
        inSight = &FPaintIndex->Between(*FObjects, (FPaintClip.top() - reach) / s,
                                        (FPaintClip.bottom() + reach) / s + double(FBandHeader));
        // Every band takes the caption height, shown or not.
        for (int i : FPaintIndex->Bands())
            static_cast<TvdxBand *>(FObjects->at(i))->SetBandDesignHeader(FBandHeader);
        for (int i : *inSight)
            if (TvdxComponent *c = FObjects->at(i); !c->vdComponentStyle().testFlag(TvdxComponent::csContained))
                DrawObject(p, c);
    } else {
        // DrawObject passes over what is not a report component.
        for (TvdxComponent *c : *FObjects)
            if (!c->vdComponentStyle().testFlag(TvdxComponent::csContained))
                DrawObject(p, c);
    }
    FPaintMarks = nullptr;
    // Comes after the objects, because it needs the rectangles DrawObject has stored for them.
    if (FIntersections)
        DrawIntersections(p);
    FPaintHandles = 0;
    if (!FMouseDown && SelectedCount() > 0) {
        QPainterCanvas canvas(p, CanvasKind::Screen, 96, 96);
        // Only the handles that can show in the rectangle painted: a
        // selection of the whole page drew every one on each scroll step.
        constexpr double kHandleReach = 5; // half the largest handle, and a pixel
        // Takes bounds in report units and compares them in pixels, widened by the handles' reach,
        // so that a handle sticking out of an object beyond the clip is still drawn.
        auto inClip = [&](const QRectF &r) {
            return !(r.right() * s + kHandleReach < FPaintClip.left() ||
                     r.left() * s - kHandleReach > FPaintClip.right() + 1 ||
                     r.bottom() * s + kHandleReach < FPaintClip.top() ||
                     r.top() * s - kHandleReach > FPaintClip.bottom() + 1);
        };
        if (inSight) {
            // The selected ones among the objects there: handles are
            // inverted pixels, the same in any order.
            const QList<TvdxComponent *> *selected = FSelectedObjects->ItemsList();
            for (int i : *inSight) {
                TvdxComponent *c = FObjects->at(i);
                if (c->SelectList() != selected || !inClip(FPaintIndex->Bounds(i)))
                    continue;
                // The index answers with report components alone, so the cast needs no check here,
                // unlike in the walk over the selection below.
                static_cast<TvdxReportComponent *>(c)->DrawSelectionHandles(canvas, false, s);
                ++FPaintHandles;
            }
        } else {
            for (int i = 0; i < SelectedCount(); ++i) {
                auto *rc = qobject_cast<TvdxReportComponent *>(FSelectedObjects->Items(i));
                if (!rc)
                    continue;
                if (FPaintClip.isValid()) {
                    const double l = double(rc->AbsLeft()), t = double(rc->AbsTop());
                    if (!inClip(QRectF(l, t, double(rc->Width()), double(rc->Height())).normalized()))
                        continue;
                }
                rc->DrawSelectionHandles(canvas, false, s);
                ++FPaintHandles;
            }
        }
    }
}

// Draws one object if it can show, testing from cheap to exact: class, a rough place from the
// parent, then the rounded rectangle. The marks an object must carry in any case, being designed
// and a band's caption height, are set before the first of these clip tests.
void TvdxDesignerWorkspace::DrawObject(QPainter &p, TvdxComponent *component)
{
    ++FPaintObjects;
    const PaintKinds kinds = component ? paintKindsOf(component->metaObject()) : PaintKinds();
    if (!kinds.report)
        return;
    auto *rc = static_cast<TvdxReportComponent *>(component);
    rc->SetIsDesigning(true);
    if (rc->IsOwnerDraw())
        return;
    auto *band = kinds.band ? static_cast<TvdxBand *>(rc) : nullptr;
    if (band)
        band->SetBandDesignHeader(FBandHeader);
    // Nothing of an object far outside the exposed rectangle can show: frames,
    // shadows and caption strips stay within a few units of its bounds.
    const int reach = std::max(8, rnd(24 * FScale));
    if (FPaintClip.isValid() && !FIntersections) {
        // Most objects of a scrolled page miss the exposed strip: a rough
        // test (a pixel wider) first, from the place their parent shares.
        if (rc->Parent() != FPaintParent) {
            // An object's absolute place less its own gives the parent's. Siblings that follow
            // each other in the list then share it, which spares finding the absolute place of
            // each one that is passed over.
            FPaintParent = rc->Parent();
            FPaintParentLeft = double(rc->AbsLeft() - rc->Left());
            FPaintParentTop = double(rc->AbsTop() - rc->Top());
        }
        const double s = double(FScale), l = (FPaintParentLeft + double(rc->Left())) * s,
                     t = (FPaintParentTop + double(rc->Top())) * s, r = l + double(rc->Width()) * s,
                     b = t + double(rc->Height()) * s;
        // A band reaches further up because of its caption. At scale 1 with captions of 16 the
        // allowance is 16 + 1 + 24 + 2 = 43 above and 26 on the other sides.
        const double top = (band ? double(FBandHeader) * s + 1 : 0) + reach + 2, side = reach + 2;
        if (std::max(l, r) + side < FPaintClip.left() || std::min(l, r) - side > FPaintClip.right() + 1 ||
            std::max(t, b) + side < FPaintClip.top() || std::min(t, b) - top > FPaintClip.bottom() + 1)
            return;
    }
    const long double al = rc->AbsLeft(), at = rc->AbsTop();
    // The far edges are rounded from the sum, not from a rounded width, so neighbours meet without
    // a gap: an object at 10.4 and 10.4 wide ends at 21, where the next one, at 20.8, begins.
    const QRect drawn(QPoint(rnd(al * FScale), rnd(at * FScale)),
                      QPoint(rnd((al + rc->Width()) * FScale), rnd((at + rc->Height()) * FScale)));
    // Stored before the clip test, since the overlap highlight compares objects outside the
    // painted part as well.
    if (FIntersections)
        FDrawnRects.insert(rc, drawn);
    if (FPaintClip.isValid() && !drawn.normalized().adjusted(-reach, -reach - (band ? rnd(FBandHeader * FScale) : 0),
                                                             reach, reach)
                                    .intersects(FPaintClip))
        return;
    {
        QPainterCanvas canvas(p, CanvasKind::Screen, 96, 96);
        auto *marks = static_cast<WorkspaceCornerMarks *>(FPaintMarks);
        // Lets the corner marks recognise this canvas. It is cleared before the canvas ends its
        // life, or a later canvas at the same address could be mistaken for it. An Exception while
        // drawing is swallowed, so the clearing is still reached and the other objects are still
        // drawn.
        if (marks)
            marks->canvas = &canvas;
        try {
            rc->InteractiveDraw(canvas, double(FScale), double(FScale), double(FOffsetX), double(FOffsetY), false, 0);
        } catch (const Exception &) {
        }
        if (marks)
            marks->canvas = nullptr;
    }
    bool hasEvents = !rc->OnBeforePrint().isEmpty() || !rc->OnAfterPrint().isEmpty() ||
                     !rc->OnAfterData().isEmpty() || !rc->OnPreviewClick().isEmpty();
    // Dialog controls are asked by property name. A control without such a property gives an
    // invalid value, whose string is empty, so one list serves them all.
    if (!hasEvents && rc->metaObject()->inherits(&TvdxDialogControl::staticMetaObject))
        for (const char *ev : {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                               "OnMouseDown", "OnMouseMove", "OnMouseUp"})
            if (!rc->property(ev).toString().isEmpty()) {
                hasEvents = true;
                break;
            }
    if (!hasEvents && band && !band->property("OnAfterCalcHeight").toString().isEmpty())
        hasEvents = true;
    if (hasEvents) {
        // Moves the mark into the caption of a band that is not vertical: with captions of 16 it
        // is -14, and the first row lies 13 units above the band's top.
        const long double d = (band && !band->Vertical()) ? 2 - FBandHeader : 0;
        p.save();
        p.setPen(QColor(0xFF, 0, 0));
        // A small red triangle pointing down: the rows run from 2 to 8, 3 to 7, 4 to 6 and 5 to 5
        // units right of the object's left edge.
        const int lens[] = {7, 5, 3, 1};
        for (int i = 0; i < 4; ++i) {
            const long double x = al + 2 + i, y = at + d + 1 + i;
            p.drawLine(rnd(x * FScale), rnd(y * FScale), rnd((x + lens[i] - 1) * FScale), rnd(y * FScale));
        }
        p.restore();
    }
}

// Compares the stored rectangles of the views pair by pair and highlights both of an overlapping
// pair. It works from FDrawnRects, so views DrawObject left out before storing a rectangle take no
// part.
void TvdxDesignerWorkspace::DrawIntersections(QPainter &p)
{
    QList<TvdxView *> views;
    for (TvdxComponent *c : *FObjects)
        if (auto *v = qobject_cast<TvdxView *>(c))
            if (!v->vdComponentStyle().testFlag(TvdxComponent::csContained) && FDrawnRects.contains(v))
                views.append(v);
    auto isContainer = [](const TvdxComponent *c) {
        return c->vdComponentStyle().testFlag(TvdxComponent::csContainer) ||
               c->vdComponentStyle().testFlag(TvdxComponent::csObjectsContainer);
    };
    // A container that is a grandparent or further up of the other.
    auto distantAncestor = [&](const TvdxComponent *anc, const TvdxComponent *c) {
        // The search starts at the grandparent, so a container and a view directly in it are still
        // compared, while one holding the view further down is not reported for overlapping it.
        if (!isContainer(anc) || !c->Parent())
            return false;
        for (const TvdxComponent *q = c->Parent()->Parent(); q; q = q->Parent())
            if (q == anc)
                return true;
        return false;
    };
    QPainterCanvas canvas(p, CanvasKind::Screen, 96, 96);
    for (TvdxView *a : views)
        for (TvdxView *b : views) {
            if (a == b)
                continue;
            const QRect ra = FDrawnRects.value(a), rb = FDrawnRects.value(b);
            // The comparisons are strict, so views that merely touch do not count: one ending at
            // 100 and one starting at 100 are left alone.
            if (!(ra.left() < rb.right() && rb.left() < ra.right() && ra.top() < rb.bottom() && rb.top() < ra.bottom()))
                continue;
            if (distantAncestor(a, b) || distantAncestor(b, a))
                continue;
            a->Highlighting(canvas, FIntersectionsColor);
            b->Highlighting(canvas, FIntersectionsColor);
        }
}
