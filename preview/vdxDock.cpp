/*
 * Docks tool windows side by side or stacked in a panel, with a caption for each and a splitter at
 * the panel's edge. The site owns the dock tree and the splitter; the tree keeps the ordered
 * zones, turns them into rectangles, and paints and hit-tests the captions. Whatever changes the
 * zones ends in Relayout, which moves the controls to those rectangles. A drag starts in
 * mousePressEvent, shows a drop rectangle while moving, and on release undocks the client before
 * the target site docks it.
 */
#include "preview/vdxDock.h"
#include "core/vdBaseDialog.h"
#include "platform/GraphicsTypes.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDataStream>
#include <QDialog>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

int dockRoundInt(double v)
{
    return int(std::lround(v));
}

constexpr quint32 kLayoutMagic = 0x56445431; // "VDT1"
// Upper limit for the zone count read from a saved layout.
constexpr int kMaxZones = 1024;

// Only a TvdBaseForm knows its owner; for other widgets the result is null and DockOver skips its
// owner check.
QWidget *ownerOf(QWidget *w)
{
    if (auto *form = qobject_cast<TvdBaseForm *>(w))
        return form->Owner();
    return nullptr;
}

QWidget *findExact(QWidget *root, const QString &name)
{
    if (!root)
        return nullptr;
    // findChildren does not include the root itself, so it is compared first.
    if (root->objectName() == name)
        return root;
    const QList<QWidget *> all = root->findChildren<QWidget *>(name);
    return all.isEmpty() ? nullptr : all.first();
}

} // namespace

// --------------------------------------------------------------- splitter

TDockSplitter::TDockSplitter(TvdxDockSite *site) : QWidget(nullptr), m_site(site)
{
    setMouseTracking(true);
    PPI = vdScreenPPI();
}

void TDockSplitter::ParentChanged()
{
    // A density-aware parent may be laid out for another PPI than the screen's, so its value wins.
    if (auto *panel = qobject_cast<TvdxDPIAwareBasePanel *>(parentWidget()))
        PPI = panel->CurrentPPI;
    else
        PPI = vdScreenPPI();
}

// The pointing hand marks the grip, and mousePressEvent tests for that very shape. On a splitter
// 300 wide the grip reaches from x 131 to 169.
Qt::CursorShape TDockSplitter::CursorAt(const QPoint &pos) const
{
    if (m_site->Horizontal())
        return std::abs(pos.x() - width() / 2) < 20 ? Qt::PointingHandCursor : Qt::SplitVCursor;
    return std::abs(pos.y() - height() / 2) < 20 ? Qt::PointingHandCursor : Qt::SplitHCursor;
}

void TDockSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    if (CursorAt(event->position().toPoint()) != Qt::PointingHandCursor)
        return;
    // A click on the grip collapses the site, or brings it back.
    const int size = m_site->SiteSize();
    // Size 0 means collapsed. The size before collapsing is kept in SavedSize for the click that
    // opens the site again.
    if (size != 0) {
        m_site->SavedSize = size;
        m_site->SetSiteSize(0);
    } else {
        m_site->SetSiteSize(m_site->SavedSize);
    }
    m_site->UpdateAlign();
    // The click is done; otherwise the next mouse move would start resizing the site.
    m_pressed = false;
}

void TDockSplitter::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    setCursor(CursorAt(p));
    if (!m_pressed)
        return;
    int size = m_site->SiteSize();
    // The pointer position is relative to the splitter, which lies along the site's inner edge.
    // For a left site 200 wide, x = 15 gives 215; for a right site, x = -15 gives 215.
    switch (m_site->Align()) {
    case daTop: size = p.y() + m_site->height(); break;
    case daBottom: size = m_site->height() - p.y(); break;
    case daLeft: size = p.x() + m_site->width(); break;
    case daRight: size = m_site->width() - p.x(); break;
    }
    m_site->SetSiteSize(std::max(0, size));
    // Takes the splitter along to the new edge, which the next move is measured from.
    m_site->UpdateAlign();
}

void TDockSplitter::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

void TDockSplitter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double s = PPI / 96.0;
    const int gap = 3;
    const int thick = dockRoundInt(6 * s);
    // At 96 PPI the grip is 3 + 30 + 1 = 34 long: six dots of 2 pixels, 5 apart, with the first
    // one 3 pixels in.
    const int len = gap + dockRoundInt((gap + 2 * s) * 6) + dockRoundInt(s);
    const bool horz = m_site->Horizontal();
    const int length = horz ? width() : height();
    const int across = horz ? height() : width();
    const int start = (length - len) / 2;
    const int band = (across - thick) / 2;
    const QRect grip = horz ? QRect(start, band, len, thick) : QRect(band, start, thick, len);
    p.fillRect(grip, toQColor(clScrollBar));
    const int dot = dockRoundInt(2 * s), hi = dockRoundInt(s), step = dockRoundInt(2 * s + 3);
    for (int i = 0; i < 6; ++i) {
        const int along = start + gap + i * step;
        const int a = band + dockRoundInt(2 * s);
        const QRect r = horz ? QRect(along, a, dot, dot) : QRect(a, along, dot, dot);
        p.fillRect(r, QColor(128, 128, 128));
        // A white corner on the grey dot makes it look raised.
        p.fillRect(QRect(r.topLeft(), QSize(hi, hi)), Qt::white);
    }
}

// -------------------------------------------------------------- dock tree

TvdxDockTree::TvdxDockTree(TvdxDockSite *site) : QObject(nullptr), m_site(site)
{
    m_ppi = vdScreenPPI();
    computeSizes();
}

void TvdxDockTree::computeSizes()
{
    auto sc = [this](int v) { return MulDiv(v, m_ppi, 96); };
    HeadSize = sc(20);
    ClosePadding = sc(6);
    CaptionPadding = sc(4);
    CloseWidth = sc(2);
    // Negative, in the manner of a font's character height; PaintDockFrame turns it into a
    // positive pixel size.
    TextHeight = sc(-13);
    TextHide = sc(10);
}

void TvdxDockTree::DPIChanged(int newPPI)
{
    if (newPPI <= 0 || newPPI == m_ppi)
        return;
    m_ppi = newPPI;
    // The fonts depend on TextHeight and are built again at the next paint. The sizes must be
    // renewed before ResetBounds, which places the controls by HeadSize.
    m_font.reset();
    m_vertFont.reset();
    computeSizes();
    ResetBounds();
}

bool TvdxDockTree::VerticalCaptions() const
{
    // A top or bottom site sets its zones side by side, each with a caption down its left edge. A
    // left or right site stacks them, with the captions on top.
    return m_site->Horizontal();
}

void TvdxDockTree::InsertControl(QWidget *control, int size, int index)
{
    // Removing first keeps a control to one zone, so inserting it again moves it. The index counts
    // the zones left after the removal.
    RemoveControl(control);
    // Without a size the zone takes the control's present extent along the stacking direction, at
    // least 1.
    if (size <= 0)
        size = std::max(1, VerticalCaptions() ? control->width() : control->height());
    Zone z{control, size};
    if (index < 0 || index > m_zones.size())
        m_zones.append(z);
    else
        m_zones.insert(index, z);
}

void TvdxDockTree::RemoveControl(QWidget *control)
{
    // Runs backwards because removeAt shifts the later zones. Zones whose control is gone are
    // dropped along the way.
    for (int i = m_zones.size() - 1; i >= 0; --i)
        if (!m_zones[i].control || m_zones[i].control == control)
            m_zones.removeAt(i);
}

QList<QWidget *> TvdxDockTree::Controls() const
{
    QList<QWidget *> out;
    for (const Zone &z : m_zones)
        if (z.control)
            out.append(z.control);
    return out;
}

int TvdxDockTree::DockClientCount() const
{
    return int(Controls().size());
}

QList<TvdxDockTree::Zone> TvdxDockTree::visibleZones() const
{
    QList<Zone> out;
    // isHidden tells whether the control itself was hidden. isVisible would also be false while
    // the site or its window is not shown yet, and the zones would vanish from the layout.
    for (const Zone &z : m_zones)
        if (z.control && !z.control->isHidden())
            out.append(z);
    return out;
}

// Zone sizes are weights, not pixels: sizes 100 and 300 in a site of 600 give 150 and 450. The
// controls' rectangles still include the caption.
QRect TvdxDockTree::ZoneRect(QWidget *control) const
{
    const QList<Zone> zones = visibleZones();
    const bool stackX = VerticalCaptions();
    const int avail = stackX ? m_site->width() : m_site->height();
    // Sum and product are 64-bit, so large sizes do not overflow.
    qint64 total = 0;
    for (const Zone &z : zones)
        total += std::max(0, z.size);
    int at = 0;
    for (int i = 0; i < zones.size(); ++i) {
        int extent;
        // The last zone takes the rest, so rounding leaves no gap: three equal zones in 100 pixels
        // get 33, 33 and 34.
        if (i == zones.size() - 1)
            extent = avail - at;
        else if (total > 0)
            extent = int(qint64(avail) * std::max(0, zones[i].size) / total);
        else
            extent = avail / int(zones.size());
        if (zones[i].control == control)
            return stackX ? QRect(at, 0, std::max(0, extent), m_site->height())
                          : QRect(0, at, m_site->width(), std::max(0, extent));
        at += extent;
    }
    // A hidden control, or one that is not docked here, has no rectangle.
    return QRect();
}

// Cuts the caption bar off the zone, leaving the area for the control.
void TvdxDockTree::AdjustDockRect(QWidget *, QRect &rect) const
{
    if (VerticalCaptions())
        rect.setLeft(rect.left() + HeadSize);
    else
        rect.setTop(rect.top() + HeadSize);
}

void TvdxDockTree::ResetBounds()
{
    m_site->Relayout();
}

namespace {

// The cross sits at the right end of a horizontal caption and at the top of a vertical one. For a
// zone at 0,0 that is 200 wide, with head 20 and padding 6, it runs from 186,6 to 194,14, so the
// size is 8 x 8.
QRect closeMark(const QRect &r, bool vertical, int head, int pad)
{
    const int right = r.left() + r.width(), top = r.top();
    QRect c = vertical ? QRect(QPoint(r.left() + pad, top + pad), QPoint(r.left() + head - pad, top + head - pad))
                       : QRect(QPoint(right + pad - head, top + pad), QPoint(right - pad, top + head - pad));
    // As corners, not inclusive pixels: an odd extent loses its last pixel.
    int w = c.right() - c.left(), h = c.bottom() - c.top();
    if (w % 2)
        --w;
    if (h % 2)
        --h;
    return QRect(c.left(), c.top(), w, h);
}

} // namespace

void TvdxDockTree::PaintDockFrame(QPainter &p, QWidget *control, const QRect &r)
{
    const bool vertical = VerticalCaptions();
    const QRect bar = vertical ? QRect(r.left(), r.top(), HeadSize, r.height())
                               : QRect(r.left(), r.top(), r.width(), HeadSize);
    p.fillRect(bar, QColor(206, 220, 236));
    // Holds the cross of the zone painted last, so it cannot serve for hit tests on the others.
    m_closeRect = closeMark(r, vertical, HeadSize, ClosePadding);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(96, 96, 96), CloseWidth, Qt::SolidLine, Qt::FlatCap));
    const QRect &c = m_closeRect;
    p.drawLine(c.left(), c.top(), c.left() + c.width(), c.top() + c.height());
    p.drawLine(c.left(), c.top() + c.height(), c.left() + c.width(), c.top());
    p.restore();
    // Built at the first paint and again after DPIChanged has dropped them.
    if (!m_font) {
        m_font = std::make_unique<QFont>(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        m_font->setPixelSize(std::max(1, -TextHeight));
        m_font->setWeight(QFont::Normal);
        m_vertFont = std::make_unique<QFont>(*m_font);
    }
    const QString text = control ? control->windowTitle() : QString();
    // The text is left out when the bar is too short or too narrow for it.
    if (text.isEmpty() || bar.width() <= TextHide || bar.height() <= TextHide)
        return;
    p.save();
    p.setPen(Qt::black);
    const int cw = m_closeRect.width();
    if (!vertical) {
        p.setFont(*m_font);
        // Twice the cross's width is kept free at the right: in a bar 200 wide with a cross of 8,
        // the text ends at 183 and the cross starts at 186.
        const QRect tr(QPoint(bar.left() + CaptionPadding, bar.top()), QPoint(bar.right() - 2 * cw, bar.bottom()));
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(*m_font).elidedText(text, Qt::ElideRight, tr.width()));
    } else {
        p.setFont(*m_vertFont);
        // From the lower end of the bar, turned by -90 degrees, the x axis points up and the text
        // reads from bottom to top. The length leaves room for the cross at the top.
        p.translate(bar.left(), bar.bottom() - CaptionPadding);
        p.rotate(-90);
        const int len = bar.height() - 2 * CaptionPadding - 2 * cw;
        p.drawText(QRect(0, 0, std::max(0, len), bar.width()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    p.restore();
}

QWidget *TvdxDockTree::ZoneCaptionHitTest(const QPoint &point, int &hit)
{
    const bool vertical = VerticalCaptions();
    for (const Zone &z : visibleZones()) {
        const QRect r = ZoneRect(z.control);
        const QRect bar = vertical ? QRect(r.left(), r.top(), HeadSize, r.height())
                                   : QRect(r.left(), r.top(), r.width(), HeadSize);
        if (!bar.contains(point))
            continue;
        const QRect c = closeMark(r, vertical, HeadSize, ClosePadding);
        // The strokes end on the corner just outside the rectangle, so it is widened by one pixel
        // to make that corner clickable too.
        hit = c.adjusted(0, 0, 1, 1).contains(point) ? vdxHitClose : vdxHitCaption;
        return z.control;
    }
    // Points inside a control's area or outside the zones give no control and hit 0.
    hit = 0;
    return nullptr;
}

QByteArray TvdxDockTree::SaveToStream() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // A fixed stream version keeps saved layouts readable under later Qt versions; LoadFromStream
    // must use the same one.
    s.setVersion(QDataStream::Qt_6_0);
    // Dead zones are left out before counting, so the count written matches the records that
    // follow.
    const QList<Zone> zones = [this] {
        QList<Zone> z;
        for (const Zone &x : m_zones)
            if (x.control)
                z.append(x);
        return z;
    }();
    s << kLayoutMagic << qint32(zones.size());
    // The object name is the only link back to the control, and LoadFromStream refuses an empty
    // one, so docked controls need a name.
    for (const Zone &z : zones)
        s << z.control->objectName() << qint32(z.size) << !z.control->isHidden();
    return out;
}

bool TvdxDockTree::LoadFromStream(const QByteArray &data)
{
    QDataStream s(data);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    // Starts at an invalid value, so data too short for the header is refused.
    qint32 count = -1;
    s >> magic >> count;
    if (s.status() != QDataStream::Ok || magic != kLayoutMagic || count < 0 || count > kMaxZones)
        return false;
    struct Entry {
        QString name;
        qint32 size;
        bool visible;
    };
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry e;
        s >> e.name >> e.size >> e.visible;
        // One bad record refuses the entire layout while the site is still untouched.
        if (s.status() != QDataStream::Ok || e.name.isEmpty() || e.size < 0 || e.size > 100000)
            return false;
        entries.append(e);
    }
    // Bytes left over mean the data is not a layout of this form.
    if (!s.atEnd())
        return false;
    // Only a whole layout is applied.
    int index = 0;
    for (const Entry &e : entries) {
        QWidget *c = m_site->ReloadDockedControl(e.name);
        // A control that cannot be found is skipped and the rest still load. The site itself and
        // its ancestors are skipped because a widget cannot become a child of its own descendant.
        if (!c || c == m_site || c->isAncestorOf(m_site))
            continue;
        if (c->parentWidget() != m_site || c->isWindow()) {
            c->setParent(m_site, Qt::Widget);
            c->installEventFilter(m_site);
        }
        // The index counts only controls really inserted, which keeps the saved order. Docked
        // controls that the layout does not name end up behind them.
        InsertControl(c, std::max(1, int(e.size)), index++);
        // Set explicitly, because setParent hides a widget.
        c->setVisible(e.visible);
    }
    m_site->Relayout();
    return true;
}

// -------------------------------------------------------------- dock site

TvdxDockSite::TvdxDockSite(QWidget *parent, TvdxDockAlign align) : TvdxDPIAwarePanel(parent), m_align(align)
{
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    m_splitter = new TDockSplitter(this);
    m_splitter->hide();
    m_tree = std::make_unique<TvdxDockTree>(this);
    // Brings the tree to the site's PPI. A change leads back into Relayout, which uses m_tree, so
    // the tree must be assigned by then.
    m_tree->DPIChanged(CurrentPPI);
    resize(10, 10);
    if (parent) {
        // The splitter is a sibling of the site, not a child, because it lies outside the site's
        // edge.
        m_splitter->setParent(parent);
        m_splitter->hide();
        m_splitter->ParentChanged();
    }
    UpdateAlign();
}

TvdxDockSite::~TvdxDockSite()
{
    // It belongs to the site's parent, so it would otherwise outlive the site and keep a pointer
    // to it.
    delete m_splitter.data();
}

void TvdxDockSite::SetAlign(TvdxDockAlign align)
{
    m_align = align;
    UpdateAlign();
    Relayout();
}

// The extent the splitter changes: the height of a top or bottom site, the width of a left or
// right one.
int TvdxDockSite::SiteSize() const
{
    return Horizontal() ? height() : width();
}

void TvdxDockSite::SetSiteSize(int value)
{
    value = std::max(0, value);
    // A fixed extent keeps a surrounding layout from stretching the site; 0 collapses it.
    if (Horizontal())
        setFixedHeight(value);
    else
        setFixedWidth(value);
}

void TvdxDockSite::UpdateAlign()
{
    if (!m_splitter)
        return;
    // 6 pixels at 96 PPI, 9 at 144.
    const int t = dockRoundInt(CurrentPPI * 6 / 96.0);
    if (Horizontal())
        m_splitter->setFixedHeight(t);
    else
        m_splitter->setFixedWidth(t);
    QWidget *parent = parentWidget();
    // Both placements below work in the parent's coordinates, so the two must share a parent.
    if (!parent || m_splitter->parentWidget() != parent)
        return;
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) {
        const int at = box->indexOf(this);
        // In a box layout the splitter is inserted once, behind a left or top site and in front of
        // a right or bottom one. From then on the layout positions it.
        if (at >= 0 && box->indexOf(m_splitter) < 0)
            box->insertWidget(m_align == daLeft || m_align == daTop ? at + 1 : at, m_splitter);
        return;
    }
    // Without a box layout the splitter is set against the inner edge by hand, so each move or
    // resize of the site has to call this again. A right site at x 500 with thickness 6 has its
    // splitter at 494.
    const QRect g = geometry();
    switch (m_align) {
    case daTop: m_splitter->setGeometry(g.left(), g.top() + g.height(), g.width(), t); break;
    case daBottom: m_splitter->setGeometry(g.left(), g.top() - t, g.width(), t); break;
    case daLeft: m_splitter->setGeometry(g.left() + g.width(), g.top(), t, g.height()); break;
    case daRight: m_splitter->setGeometry(g.left() - t, g.top(), t, g.height()); break;
    }
}

void TvdxDockSite::setVisible(bool visible)
{
    // Showing an empty site leaves the splitter hidden, while hiding the site hides it in either
    // case.
    if (m_splitter && (visible ? m_tree->DockClientCount() > 0 : true))
        m_splitter->setVisible(visible);
    TvdxDPIAwarePanel::setVisible(visible);
}

void TvdxDockSite::changeEvent(QEvent *event)
{
    TvdxDPIAwarePanel::changeEvent(event);
    if (event->type() == QEvent::ParentChange && m_splitter) {
        // setParent hides the splitter, so its state is noted before and restored after.
        const bool shown = !m_splitter->isHidden();
        m_splitter->setParent(parentWidget());
        m_splitter->setVisible(shown);
        m_splitter->ParentChanged();
        UpdateAlign();
    }
}

void TvdxDockSite::PPIChanging(int newPPI)
{
    // CurrentPPI still has the old value here, so the new one is handed on instead of being read.
    if (m_splitter)
        m_splitter->PPI = newPPI;
    m_tree->DPIChanged(newPPI);
}

bool TvdxDockSite::DockOver(QWidget *client)
{
    // A client whose owner has another object name than TopParentWin is refused. One without a
    // known owner is accepted.
    if (TopParentWin) {
        QWidget *owner = ownerOf(client);
        if (owner && owner->objectName() != TopParentWin->objectName())
            return false;
    }
    // Noted for DockDrop, which widens the site to this extent.
    m_panelSize = Horizontal() ? client->height() : client->width();
    return true;
}

bool TvdxDockSite::DockDrop(QWidget *client, int size)
{
    // DockOver comes last because it reads the client and records its size, which must happen
    // before the client is squeezed into a zone.
    if (!client || client == this || client->isAncestorOf(this) || !DockOver(client))
        return false;
    const int panelSize = m_panelSize;
    // A floating tool window made with the site as its parent is still a
    // window of its own: it becomes a plain child of the site.
    if (client->parentWidget() != this || client->isWindow())
        client->setParent(this, Qt::Widget);
    // The filter tells the site when the client is shown or hidden later, so the other zones can
    // share the space.
    client->installEventFilter(this);
    m_tree->InsertControl(client, size);
    client->show();
    // The site only grows: a client 250 wide widens a site of 200, one of 150 leaves it as it is.
    if (SiteSize() < panelSize)
        SetSiteSize(panelSize);
    if (m_splitter) {
        UpdateAlign();
        m_splitter->show();
    }
    Relayout();
    update();
    return true;
}

bool TvdxDockSite::DoUnDock(QWidget *newTarget, QWidget *client)
{
    // A docked client cannot pass straight to a site in another window.
    if (newTarget && newTarget->window() != window())
        return false;
    m_tree->RemoveControl(client);
    client->removeEventFilter(this);
    // With a target the client stays a child of this site until the target's DockDrop takes it
    // over.
    if (!newTarget) {
        // Read before setParent, after which the position no longer refers to the site.
        const QPoint at = client->mapToGlobal(QPoint(0, 0));
        client->setParent(TopParentWin ? TopParentWin.data() : window(), Qt::Tool);
        client->move(at);
        client->show();
    }
    if (m_tree->DockClientCount() == 0 && m_splitter)
        m_splitter->hide();
    Relayout();
    update();
    return true;
}

QWidget *TvdxDockSite::ReloadDockedControl(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    // The form's own widgets come before those of other windows, so an equal name elsewhere does
    // not win. The first match is returned.
    if (TopParentWin)
        if (QWidget *w = findExact(TopParentWin, name))
            return w;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (QWidget *w = findExact(top, name))
            return w;
    return nullptr;
}

void TvdxDockSite::Relayout()
{
    for (QWidget *c : m_tree->Controls()) {
        if (c->isHidden())
            continue;
        QRect r = m_tree->ZoneRect(c);
        // Leaves the caption strip uncovered, where the site paints and receives the mouse.
        m_tree->AdjustDockRect(c, r);
        c->setGeometry(r);
    }
    update();
}

void TvdxDockSite::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (QWidget *c : m_tree->Controls())
        if (!c->isHidden())
            m_tree->PaintDockFrame(p, c, m_tree->ZoneRect(c));
}

void TvdxDockSite::resizeEvent(QResizeEvent *event)
{
    TvdxDPIAwarePanel::resizeEvent(event);
    // The splitter follows the edge before the controls are fitted to the new size.
    UpdateAlign();
    Relayout();
}

void TvdxDockSite::moveEvent(QMoveEvent *event)
{
    TvdxDPIAwarePanel::moveEvent(event);
    UpdateAlign();
}

bool TvdxDockSite::eventFilter(QObject *watched, QEvent *event)
{
    // These events report that the child itself was shown or hidden, which is the state
    // visibleZones goes by.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        && m_tree->Controls().contains(qobject_cast<QWidget *>(watched)))
        Relayout();
    return TvdxDPIAwarePanel::eventFilter(watched, event);
}

void TvdxDockSite::mousePressEvent(QMouseEvent *event)
{
    int hit = 0;
    QWidget *c = m_tree->ZoneCaptionHitTest(event->position().toPoint(), hit);
    if (!c || event->button() != Qt::LeftButton)
        return;
    if (hit == vdxHitClose) {
        c->close();
        // The closed control's space goes to the remaining zones.
        Relayout();
        return;
    }
    // The press only notes the client; the drag object is created once the pointer has moved far
    // enough.
    m_dragClient = c;
    m_dragStart = event->globalPosition().toPoint();
}

void TvdxDockSite::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragClient)
        return;
    const QPoint g = event->globalPosition().toPoint();
    // The distance counts only until the drag has begun, so moving back to the start does not end
    // it.
    if (!m_drag && (g - m_dragStart).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!m_drag)
        m_drag = std::make_unique<TvdxDragDockObject>(m_dragClient);
    TvdxDockSite *target = nullptr;
    // The innermost site at or above the widget under the pointer is the target.
    for (QWidget *w = QApplication::widgetAt(g); w; w = w->parentWidget())
        if ((target = qobject_cast<TvdxDockSite *>(w)))
            break;
    // Over a site the rectangle covers it entirely; elsewhere it shows the client's size at the
    // pointer.
    const QRect r = target ? QRect(target->mapToGlobal(QPoint(0, 0)), target->size())
                           : QRect(g, m_dragClient->size());
    m_drag->DrawDragDockImage(r);
}

void TvdxDockSite::mouseReleaseEvent(QMouseEvent *event)
{
    QPointer<QWidget> client = m_dragClient;
    // Cleared before the early returns, so a plain click on a caption leaves no client behind for
    // later moves.
    m_dragClient = nullptr;
    if (!m_drag || !client)
        return;
    m_drag.reset();
    const QPoint g = event->globalPosition().toPoint();
    TvdxDockSite *target = nullptr;
    for (QWidget *w = QApplication::widgetAt(g); w; w = w->parentWidget())
        if ((target = qobject_cast<TvdxDockSite *>(w)))
            break;
    // Dropping on the site it came from changes nothing.
    if (target == this)
        return;
    if (target) {
        // The target is asked before undocking, so a refusal leaves the client docked where it
        // was.
        if (target->DockOver(client) && DoUnDock(target, client))
            target->DockDrop(client);
    } else if (DoUnDock(nullptr, client)) {
        // DoUnDock leaves the window at its old place on the screen; it then goes to the pointer.
        client->move(g);
    }
}

// ------------------------------------------------------- drop rectangle

TBlueForm::TBlueForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    // The rectangle must not take the focus or the mouse from the window the drag started in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(clHighlight));
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowOpacity(AlphaBlendValue / 255.0);
    setGeometry(0, 0, 0, 0);
}

TvdxDragDockObject::TvdxDragDockObject(QWidget *control) : m_control(control), m_form(std::make_unique<TBlueForm>())
{
}

TvdxDragDockObject::~TvdxDragDockObject() = default;

void TvdxDragDockObject::DrawDragDockImage(const QRect &dockRect)
{
    // A collapsed site has no width or height, so the rectangle is widened to 20 pixels around the
    // edge to stay visible.
    QRect r = dockRect;
    if (r.width() <= 0)
        r.adjust(-10, 0, 10, 0);
    if (r.height() <= 0)
        r.adjust(0, -10, 0, 10);
    m_form->setGeometry(r);
    m_form->show();
}

// --------------------------------------------------------- dockable bases

TvdxDockForm::TvdxDockForm(QWidget *owner) : TvdxBaseForm(owner)
{
}

void TvdxDockForm::keyPressEvent(QKeyEvent *event)
{
    // In a dialog the help key is left to the ordinary key handling; elsewhere vdxHelpKey has the
    // first try, and a true result ends it.
    if (!qobject_cast<QDialog *>(window()) && vdxHelpKey(this, event))
        return;
    TvdxBaseForm::keyPressEvent(event);
}

TvdxDockToolBar::TvdxDockToolBar(QWidget *owner) : QToolBar(owner), Owner(owner)
{
}

TvdxTBPanel::TvdxTBPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    resize(8, 8);
    // Needed here because a parent passed to the constructor is set before this class's
    // changeEvent can be reached.
    parentChanged();
}

void TvdxTBPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        parentChanged();
}

void TvdxTBPanel::parentChanged()
{
    auto *site = qobject_cast<TvdxDockSite *>(parentWidget());
    // Only a left or right site gives daTop. A top or bottom site, or a parent that is no site,
    // gives daLeft.
    m_align = site && !site->Horizontal() ? daTop : daLeft;
}
