/*
 * Writes the placement of toolbars and dock sites to an ini-style store and reads it back, and
 * restores the placement of forms. Each object has its own section, keyed by object name or, for
 * forms, by class name. Saving divides sizes by the caller's scale, and restoring multiplies them
 * up again after a range check. Docking is stored as names that are looked up at restore time, so
 * the holders must already exist under the same object names. Visibility is applied last for
 * toolbars and forms, because reparenting a widget hides it.
 */
#include "preview/vdxDockState.h"
#include "core/vdBaseForm.h"
#include "preview/vdxDock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <cmath>

namespace {

// Bound for every stored number: extents must lie in 0..32767, coordinates in -32767..32767.
constexpr int kMaxExtent = 32767;

// Clamps before rounding, since converting a double outside the int range is undefined. Halves
// round away from zero, so 100.5 becomes 101 and -100.5 becomes -101.
int dockStateRoundInt(double v)
{
    return int(std::lround(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
}

// A stored extent, or def when it is missing, malformed, negative or huge.
int readExtent(const TCustomIniFile *store, const QString &section, const QString &key, int def)
{
    const int v = store->ReadInteger(section, key, def);
    return v < 0 || v > kMaxExtent ? def : v;
}

// Unlike an extent, a coordinate may be negative, as on a monitor left of the primary one: -1920
// is kept, while 40000 gives def.
int readCoord(const TCustomIniFile *store, const QString &section, const QString &key, int def)
{
    const int v = store->ReadInteger(section, key, def);
    return v < -kMaxExtent || v > kMaxExtent ? def : v;
}

// One overlapping pixel of a screen's available area is enough.
bool onScreen(const QRect &r)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r))
            return true;
    return false;
}

// Walks a dotted path of object names. For "A.B" it takes the first A at any depth below root,
// then the first B at any depth below that A, without trying another A if B is missing. An empty
// path ends at root itself and gives null.
QWidget *findByPath(QWidget *root, const QString &path)
{
    QWidget *w = root;
    for (const QString &name : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (!w)
            return nullptr;
        QWidget *next = nullptr;
        for (QWidget *c : w->findChildren<QWidget *>(name))
            if (c->objectName() == name) {
                next = c;
                break;
            }
        w = next;
    }
    return w == root ? nullptr : w;
}

} // namespace

QString vdxBytesToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

bool vdxHexToBytes(const QString &hex, QByteArray &bytes)
{
    // Cleared first, so a failed call leaves the output empty rather than holding old data.
    bytes.clear();
    if (hex.size() % 2)
        return false;
    // Checked by hand because QByteArray::fromHex silently skips characters that are not hex
    // digits. An empty string passes and yields no bytes.
    for (QChar c : hex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    bytes = QByteArray::fromHex(hex.toLatin1());
    return true;
}

void vdxSaveToolbarState(TCustomIniFile *store, QToolBar *toolbar, double scale)
{
    if (!store || !toolbar)
        return;
    if (scale <= 0)
        scale = 1;
    const QString section = QStringLiteral("ToolBar5.") + toolbar->objectName();
    // A floating toolbar stores the origin of its frame, a docked one its position inside the
    // parent. Width and height come from the widget itself in both cases.
    const QRect g = toolbar->isWindow() ? toolbar->frameGeometry() : toolbar->geometry();
    store->WriteBool(section, QStringLiteral("Float"), toolbar->isWindow());
    // isHidden() reflects the toolbar's own state, so one inside a hidden parent is still stored
    // as visible.
    store->WriteBool(section, QStringLiteral("Visible"), !toolbar->isHidden());
    store->WriteInteger(section, QStringLiteral("Left"), dockStateRoundInt(g.left() / scale));
    store->WriteInteger(section, QStringLiteral("Top"), dockStateRoundInt(g.top() / scale));
    store->WriteInteger(section, QStringLiteral("Width"), dockStateRoundInt(toolbar->width() / scale));
    store->WriteInteger(section, QStringLiteral("Height"), dockStateRoundInt(toolbar->height() / scale));
    if (auto *bar = qobject_cast<TvdxTBPanel *>(toolbar->parentWidget()))
        store->WriteString(section, QStringLiteral("Dock5"), bar->objectName());
}

void vdxRestoreToolbarState(TCustomIniFile *store, QToolBar *toolbar, int ppi)
{
    if (!store || !toolbar)
        return;
    // The section the save writes, whatever the density.
    const QString section = QStringLiteral("ToolBar5.") + toolbar->objectName();
    // Densities of 96 and below use a factor of 1, so values are never scaled down.
    const double f = ppi > 96 ? ppi / 96.0 : 1.0;
    auto scaled = [&](const QString &key, int cur, bool extent) {
        const int def = dockStateRoundInt(cur / f);
        const int v = extent ? readExtent(store, section, key, def) : readCoord(store, section, key, def);
        // A value equal to the default returns the current pixels untouched, which avoids rounding
        // drift. At 144 PPI a width of 100 has the default 67, and scaling that back would give
        // 101.
        return v == def ? cur : dockStateRoundInt(v * f);
    };
    // All four values are read before any reparenting, because their fallbacks are the toolbar's
    // present geometry.
    const int left = scaled(QStringLiteral("Left"), toolbar->x(), false);
    const int top = scaled(QStringLiteral("Top"), toolbar->y(), false);
    const int width = scaled(QStringLiteral("Width"), toolbar->width(), true);
    const int height = scaled(QStringLiteral("Height"), toolbar->height(), true);
    toolbar->hide();
    if (store->ReadBool(section, QStringLiteral("Float"), false)) {
        const QRect r(left, top, width, height);
        // Parented to the top-level window, the toolbar becomes a tool window that stays above it
        // and is destroyed with it.
        toolbar->setParent(toolbar->parentWidget() ? toolbar->parentWidget()->window() : nullptr,
                           Qt::Tool | Qt::FramelessWindowHint);
        toolbar->resize(width, height);
        // Off every screen, the toolbar still takes its stored size but is not moved to the stored
        // position.
        if (onScreen(r))
            toolbar->move(left, top);
    } else {
        QWidget *parent = toolbar->parentWidget();
        const QString name = store->ReadString(section, QStringLiteral("Dock5"), parent ? parent->objectName() : QString());
        QWidget *owner = nullptr;
        if (auto *dockable = qobject_cast<TvdxDockToolBar *>(toolbar))
            owner = dockable->Owner;
        // Without an Owner of its own, the toolbar searches the window it currently sits in.
        if (!owner && parent)
            owner = parent->window();
        if (owner && !name.isEmpty())
            for (TvdxTBPanel *bar : owner->findChildren<TvdxTBPanel *>(name))
                if (bar->objectName() == name) {
                    if (bar != parent)
                        toolbar->setParent(bar);
                    break;
                }
        // Must follow setParent, which moves the widget to (0, 0) of its new parent.
        toolbar->setGeometry(left, top, width, height);
    }
    toolbar->setVisible(store->ReadBool(section, QStringLiteral("Visible"), true));
}

void vdxSaveDockSiteState(TCustomIniFile *store, TvdxDockSite *site, double scale)
{
    if (!store || !site)
        return;
    if (scale <= 0)
        scale = 1;
    const QString section = QStringLiteral("Dock5.") + site->objectName();
    store->WriteString(section, QStringLiteral("Data2005"), vdxBytesToHex(site->DockManager()->SaveToStream()));
    store->WriteInteger(section, QStringLiteral("Width"), dockStateRoundInt(site->width() / scale));
    store->WriteInteger(section, QStringLiteral("Height"), dockStateRoundInt(site->height() / scale));
    // SavedSize is written as it stands, without dividing by scale, and is read back the same way.
    store->WriteInteger(section, QStringLiteral("Size"), site->SavedSize);
}

void vdxRestoreDockSiteState(TCustomIniFile *store, TvdxDockSite *site)
{
    if (!store || !site)
        return;
    const QString section = QStringLiteral("Dock5.") + site->objectName();
    QByteArray bytes;
    // Hex that is odd, not hex or not a layout leaves the site as it is.
    if (vdxHexToBytes(store->ReadString(section, QStringLiteral("Data2005"), QString()), bytes) && !bytes.isEmpty())
        site->DockManager()->LoadFromStream(bytes);
    const double sitePPI = site->CurrentPPI > 0 ? site->CurrentPPI : 96;
    const int screenPPI = vdScreenPPI();
    // Same drift guard as for toolbars: a missing or unchanged value keeps the current pixels.
    // With the site at 96 PPI and the screen at 144, a stored 200 becomes 300.
    auto scaledRead = [&](const QString &key, int cur) {
        const int def = dockStateRoundInt(cur / (sitePPI / 96.0));
        const int v = readExtent(store, section, key, def);
        if (v == def)
            return cur;
        return screenPPI >= sitePPI ? dockStateRoundInt(v * (screenPPI / 96.0)) : v;
    };
    const int w = scaledRead(QStringLiteral("Width"), site->width());
    const int h = scaledRead(QStringLiteral("Height"), site->height());
    site->resize(w, h);
    // The site size is the extent across the docked edge: height for top and bottom sites, width
    // for left and right ones.
    site->SetSiteSize(site->Horizontal() ? h : w);
    site->SavedSize = readExtent(store, section, QStringLiteral("Size"), 100);
    site->UpdateAlign();
    site->Relayout();
}

void vdxRestoreFormState(TCustomIniFile *store, TvdBaseForm *form, double scale)
{
    if (!store || !form)
        return;
    if (scale <= 0)
        scale = 1;
    const QString section = QStringLiteral("Form5.") + form->FormClassName();
    if (store->ReadBool(section, QStringLiteral("Maximized"), false)) {
        form->showMaximized();
    } else {
        const int l = readCoord(store, section, QStringLiteral("Left"), form->x());
        const int t = readCoord(store, section, QStringLiteral("Top"), form->y());
        // The default -1 marks a missing or rejected extent. Zero is treated the same below, so
        // the form then keeps its current size.
        const int w0 = readExtent(store, section, QStringLiteral("Width"), -1);
        const int h0 = readExtent(store, section, QStringLiteral("Height"), -1);
        const int w = w0 > 0 ? dockStateRoundInt(w0 * scale) : form->width();
        const int h = h0 > 0 ? dockStateRoundInt(h0 * scale) : form->height();
        form->resize(w, h);
        // A window saved on a monitor that is gone stays where it is.
        if (!form->isWindow() || onScreen(QRect(l, t, w, h)))
            form->move(l, t);
    }
    const QString dock = store->ReadString(section, QStringLiteral("Dock5"), QString());
    // A form cannot be placed into itself or into one of its own descendants, as that would make a
    // cycle of parents.
    if (!dock.isEmpty() && form->Owner())
        if (QWidget *target = findByPath(form->Owner(), dock); target && target != form && !form->isAncestorOf(target)) {
            // A dock site takes the form through its own docking. Under any other widget the form
            // becomes a plain child, which requires the window flag to be cleared.
            if (auto *site = qobject_cast<TvdxDockSite *>(target))
                site->DockDrop(form);
            else
                form->setParent(target, form->windowFlags() & ~Qt::Window);
        }
    form->setVisible(store->ReadBool(section, QStringLiteral("Visible"), true));
}
