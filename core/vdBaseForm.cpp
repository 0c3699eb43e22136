/*
 * Takes a window through a fixed sequence: AfterConstruction settles density and preferences once,
 * setVisible loads what is due and shows the window, and closeEvent or BeforeDestruction saves.
 * Density has its own path: HandleDPIChanged keeps a change that comes before the first show or
 * during another change, and otherwise passes it to the controls and embedded forms. The form's
 * own loads and saves go through ProcessPreferences, which finds the stores and blocks nested runs
 * with m_prefLocked. Two file-level overrides, a fixed screen PPI and a per-window provider, take
 * precedence over what the screens report.
 */
#include "core/vdBaseForm.h"
#include "core/vdxRes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>
#include <cmath>

namespace {

int g_screenPPI = 0;
std::function<int(const QWidget *)> g_windowPPI;

int roundInt(double v)
{
    // In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

int screenDPI(const QScreen *screen)
{
    return screen ? roundInt(screen->logicalDotsPerInchY()) : 96;
}

// A dotted path of object names below root.
QWidget *findByPath(QWidget *root, const QString &path)
{
    QWidget *w = root;
    for (const QString &name : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        // A name that was not found ends the search here, before findChild is called on null. Each
        // name may lie at any depth below the previous one.
        if (!w)
            return nullptr;
        w = w->findChild<QWidget *>(name);
    }
    // An empty path never leaves root, which counts as not found.
    return w == root ? nullptr : w;
}

// The tab widget whose page control is.
QTabWidget *tabWidgetOf(QWidget *control)
{
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent. The indexOf test rules out other widgets at that depth.
    QWidget *stack = control->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(control) >= 0 ? tabs : nullptr;
}

} // namespace

int vdScreenPPI()
{
    if (g_screenPPI > 0)
        return g_screenPPI;
    return screenDPI(QGuiApplication::primaryScreen());
}

void vdSetScreenPPI(int ppi)
{
    g_screenPPI = ppi;
}

void vdSetWindowPPIProvider(std::function<int(const QWidget *)> provider)
{
    g_windowPPI = std::move(provider);
}

int GetWindowPPI(const QWidget *window)
{
    // The provider comes first, and an answer of 0 or less means it has none. The window's own
    // screen follows, so the fixed value of vdSetScreenPPI counts only for a window without a
    // screen.
    if (g_windowPPI) {
        const int ppi = g_windowPPI(window);
        if (ppi > 0)
            return ppi;
    }
    if (window && window->screen())
        return screenDPI(window->screen());
    return vdScreenPPI();
}

qintptr SetThreadDPIContext(qintptr)
{
    return 0;
}

qintptr GetThreadDPIContext()
{
    return -1;
}

// ----------------------------------------------------------------- TvdBaseForm

TvdBaseForm::TvdBaseForm(QWidget *owner) : QWidget(owner, Qt::Window), m_owner(owner) {}

TvdBaseForm::~TvdBaseForm()
{
    // Virtual calls made from here reach only the TvdBaseForm versions, because the derived part
    // is already gone. A subclass that needs its own section, store or save step calls
    // BeforeDestruction in its destructor; this second call then does nothing.
    BeforeDestruction();
}

QString TvdBaseForm::FormClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TvdBaseForm::PreferencesSection() const
{
    return QStringLiteral("Form5.") + FormClassName();
}

void TvdBaseForm::AfterConstruction()
{
    if (m_constructed)
        return;
    // Set before the steps below, since loading the visibility can call setVisible, which calls
    // this method again.
    m_constructed = true;
    // DefaultPreferences is virtual and could not reach the subclass from the constructor. Kinds
    // chosen through SetPreferences, even none, are kept.
    if (!m_preferencesSet)
        m_preferences = DefaultPreferences();
    // Density comes before the load, because LoadFormPreferences scales the stored size by
    // m_currentPPI.
    BeginPPIChange();
    applyMonitorPPI();
    EndPPIChange();
    if (m_loadEvent == peAtCreate)
        ProcessPreferences(vdPaLoad);
    UpdateResouces();
}

void TvdBaseForm::applyMonitorPPI()
{
    if (!m_ppiUpdateNeeded)
        return;
    m_ppiUpdateNeeded = false;
    const int ppi = GetWindowPPI(this);
    // m_currentPPI is still the old value during this call (0 the first time), so an override can
    // compare old and new.
    UpdateFormPPI(ppi);
    m_currentPPI = ppi;
}

void TvdBaseForm::BeforeDestruction()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Covers peAtCreate, and peAtShowOnce when no close has saved yet. With peAtShow the saving
    // belongs to closeEvent alone.
    if (m_constructed && m_loadEvent != peAtShow && !m_prefSaved)
        ProcessPreferences(vdPaSave);
}

void TvdBaseForm::setVisible(bool visible)
{
    // Hiding, repeated shows and calls made from within the show steps go straight to Qt; only a
    // real transition to visible runs the sequence below.
    if (!visible || isVisible() || m_inShow) {
        QWidget::setVisible(visible);
        return;
    }
    AfterConstruction();
    m_inShow = true;
    // While m_inShow is set, a load records the stored visibility here instead of calling
    // setVisible again.
    m_loadedVisible.reset();
    InitShow();
    if (m_loadEvent == peAtShow || (m_loadEvent == peAtShowOnce && !m_prefLoaded))
        ProcessPreferences(vdPaLoad);
    if (m_ppiUpdateNeeded && m_savedPPI == 0)
        applyMonitorPPI();
    BeforeShow();
    // A stored "Visible" of false cancels this show; with nothing loaded the window is shown.
    const bool show = !m_loadedVisible.has_value() || *m_loadedVisible;
    m_inShow = false;
    if (!show)
        return;
    QWidget::setVisible(true);
    m_shown = true;
    watchScreen();
    // Replays a density change that came before the first show, now that m_shown is set. With 144
    // PPI kept and a screen of 96, a frame of 400 by 300 becomes 600 by 450.
    if (m_savedPPI != 0) {
        const int ppi = m_savedPPI;
        const int screen = vdScreenPPI();
        const QRect g = frameGeometry();
        const QRect r(g.left(), g.top(), ppi * g.width() / screen, ppi * g.height() / screen);
        // Must be cleared before the call, as HandleDPIChanged skips the update while a kept
        // density is waiting.
        m_savedPPI = 0;
        HandleDPIChanged(ppi, r);
    }
}

void TvdBaseForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // peAtShow saves at every accepted close, peAtShowOnce only until one save has succeeded. A
    // close that was refused saves nothing.
    if (event->isAccepted() && (m_loadEvent == peAtShow || (m_loadEvent == peAtShowOnce && !m_prefSaved)))
        ProcessPreferences(vdPaSave);
}

void TvdBaseForm::watchScreen()
{
    // Moving to a screen of another density is a density change.
    if (m_screenWatched || !windowHandle())
        return;
    // Set only once a native window exists, so a form shown without one tries again at its next
    // show, and the signal is connected just once.
    m_screenWatched = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen *) {
        const int ppi = GetWindowPPI(this);
        if (ppi != m_currentPPI)
            HandleDPIChanged(ppi, frameGeometry());
    });
}

// ------------------------------------------------------------------- density

void TvdBaseForm::updateDPIAware(QWidget *w, int newPPI)
{
    for (QObject *child : w->children())
        if (auto *cw = qobject_cast<QWidget *>(child)) {
            // Other windows follow their own density.
            if (cw->isWindow())
                continue;
            updateDPIAware(cw, newPPI);
        }
    // The form itself is left out; it learns the density through UpdateFormPPI. The interface is
    // not a QObject, hence dynamic_cast.
    if (w != this)
        if (auto *aware = dynamic_cast<IvdxDPIAwareControl *>(w))
            aware->DPIChanged(newPPI);
}

void TvdBaseForm::UpdateFormPPI(int newPPI)
{
    updateDPIAware(this, newPPI);
}

void TvdBaseForm::forwardToChildForms(QWidget *w, int ppi, const QRect &rect)
{
    for (QObject *child : w->children()) {
        // The walk stops at an embedded form, because that form's own HandleDPIChanged passes the
        // change on to the forms inside it.
        if (auto *form = qobject_cast<TvdBaseForm *>(child)) {
            if (!form->isWindow())
                form->HandleDPIChanged(ppi, rect);
        } else if (auto *cw = qobject_cast<QWidget *>(child)) {
            if (!cw->isWindow())
                forwardToChildForms(cw, ppi, rect);
        }
    }
}

void TvdBaseForm::HandleDPIChanged(int newPPI, const QRect &suggested)
{
    // Resizing or updating controls below can trigger another change. Only the latest one is kept,
    // since an older density no longer matters.
    if (m_handlingDPI) {
        m_pendingDPI = PendingDPI{newPPI, suggested};
        return;
    }
    m_handlingDPI = true;
    if (!m_shown) {
        m_savedPPI = newPPI;
        m_handlingDPI = false;
        return;
    }
    if (newPPI != m_currentPPI) {
        BeginPPIChange();
        if (suggested.isValid())
            setGeometry(suggested);
        // Tested again because BeginPPIChange and setGeometry run other code that may have altered
        // the state since the first test.
        if (newPPI != m_currentPPI && m_savedPPI == 0) {
            UpdateFormPPI(newPPI);
            m_currentPPI = newPPI;
            // Texts are set again after the controls have taken the new density and before
            // embedded forms are told.
            UpdateResouces();
            forwardToChildForms(this, m_currentPPI, suggested);
        }
        EndPPIChange();
        AfterPPIChanged();
    }
    m_handlingDPI = false;
    if (m_pendingDPI) {
        // Copied and cleared before the nested call, which may itself leave a new pending change.
        const PendingDPI next = *m_pendingDPI;
        m_pendingDPI.reset();
        HandleDPIChanged(next.ppi, next.rect);
    }
}

void TvdBaseForm::SendPPIMessage(QWidget *control, int newPPI)
{
    if (!control)
        return;
    if (auto *form = qobject_cast<TvdBaseForm *>(control)) {
        const int screen = vdScreenPPI();
        const QRect g = form->frameGeometry();
        // The corner stays and the size grows in proportion: a width of 800 at a screen density of
        // 96 becomes 800 * 144 / 96 = 1200 for 144 PPI.
        const QRect r(g.left(), g.top(), roundInt(g.width() * static_cast<double>(newPPI) / screen),
                      roundInt(g.height() * static_cast<double>(newPPI) / screen));
        m_shown = true;
        form->HandleDPIChanged(newPPI, r);
    } else if (auto *aware = dynamic_cast<IvdxDPIAwareControl *>(control)) {
        aware->DPIChanged(newPPI);
    }
}

void TvdBaseForm::LocalizeControls(QWidget *control)
{
    if (!control)
        return;
    bool ok = false;
    // A missing or non-numeric property leaves ok false, so untagged controls keep their text.
    const int tag = control->property("Tag").toInt(&ok);
    if (ok && tag > 0) {
        // The order of the tests matters: a tab page that is itself a label or group box takes the
        // text as its own, and only other pages pass it to their tab.
        const QString text = GetResStr(tag);
        if (auto *b = qobject_cast<QAbstractButton *>(control))
            b->setText(text);
        else if (auto *l = qobject_cast<QLabel *>(control))
            l->setText(text);
        else if (auto *g = qobject_cast<QGroupBox *>(control))
            g->setTitle(text);
        else if (auto *e = qobject_cast<QLineEdit *>(control))
            e->setText(text);
        else if (control->isWindow())
            control->setWindowTitle(text);
        else if (QTabWidget *tabs = tabWidgetOf(control))
            tabs->setTabText(tabs->indexOf(control), text);
    }
    // Children are visited even when the control has no tag, and child windows are included.
    for (QObject *child : control->children())
        if (auto *cw = qobject_cast<QWidget *>(child))
            LocalizeControls(cw);
}

// --------------------------------------------------------------- preferences

void vdLoadFormBounds(QWidget *form, TCustomIniFile *src, const QString &section, TvdxPreferencesTypes prefs, int ppi)
{
    // A maximized window ignores the stored bounds and keeps its current ones as its normal size.
    if (src->ReadBool(section, QStringLiteral("Maximized"), false)) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect cur(form->pos(), form->size());
    int l = cur.left(), t = cur.top(), w = cur.width(), h = cur.height();
    // Without a place of its own the window keeps the one the system gives
    // it (a dialog centred over its owner), not the corner of the screen a
    // window not yet shown reports.
    const bool placed = (prefs & vdPtFormPos) && src->ValueExists(section, QStringLiteral("Left")) &&
                        src->ValueExists(section, QStringLiteral("Top"));
    if (placed) {
        l = src->ReadInteger(section, QStringLiteral("Left"), l);
        t = src->ReadInteger(section, QStringLiteral("Top"), t);
    }
    if (prefs & vdPtFormSize) {
        w = src->ReadInteger(section, QStringLiteral("Width"), w);
        h = src->ReadInteger(section, QStringLiteral("Height"), h);
    }
    // Width and height are stored at 96 PPI. Left and top are stored in
    // current pixels, so they are taken as they are: scaling them here
    // would move the window further on every save and load.
    const double f = ppi / 96.0;
    if (w != cur.width())
        w = roundInt(w * f);
    if (h != cur.height())
        h = roundInt(h * f);
    // Bounds saved on a monitor that is gone would put the window out of reach.
    if (w <= 0 || h <= 0)
        return;
    if (!placed) {
        form->resize(w, h);
        return;
    }
    // One corner on a screen is enough. With left 100 and width 800 the right-hand corner tested
    // is at 899, the last pixel inside. If both corners miss, position and size are both left
    // unchanged.
    if (QGuiApplication::screenAt(QPoint(l, t)) || QGuiApplication::screenAt(QPoint(l + w - 1, t + h - 1))) {
        form->move(l, t);
        form->resize(w, h);
    }
}

std::unique_ptr<TCustomIniFile> TvdBaseForm::GetPreferencesStorage(bool aDefault)
{
    // An embedded form asks the form it sits in; a window, or a form whose direct parent is no
    // base form, asks its owner. The request climbs until an override supplies a store, otherwise
    // the answer is null and ProcessPreferences does nothing.
    QWidget *parent = isWindow() ? nullptr : parentWidget();
    if (auto *form = qobject_cast<TvdBaseForm *>(parent))
        return form->GetPreferencesStorage(aDefault);
    if (auto *form = qobject_cast<TvdBaseForm *>(m_owner.data()))
        return form->GetPreferencesStorage(aDefault);
    return nullptr;
}

void TvdBaseForm::ProcessPreferences(TvdxPreferencesAction action)
{
    // The lock matters because loading the visibility may show the window, and that show may ask
    // for a load of its own.
    if (m_preferences == 0 || m_prefLocked)
        return;
    std::unique_ptr<TCustomIniFile> defaultStore = GetPreferencesStorage(true);
    std::unique_ptr<TCustomIniFile> store = GetPreferencesStorage(false);
    if (!store)
        return;
    m_prefLocked = true;
    try {
        switch (action) {
        case vdPaLoad:
            LoadFormPreferences(store.get(), defaultStore.get());
            m_prefLoaded = true;
            break;
        case vdPaSave:
            try {
                SaveFormPreferences(store.get(), defaultStore.get());
                // Reached only when saving did not throw, so after a failure a later close or the
                // destruction tries again.
                m_prefSaved = true;
            } catch (...) {
                // A store that cannot be written must not stop closing the window.
                RestoreFormPreferences(store.get());
            }
            break;
        case vdPaRestore:
            RestoreFormPreferences(store.get());
            break;
        }
    } catch (...) {
        // A failed load passes on to the caller, but the lock must be released first or no later
        // load or save would run.
        m_prefLocked = false;
        throw;
    }
    m_prefLocked = false;
}

void TvdBaseForm::ProcessPreferences(TvdxPreferencesAction action, TvdxPreferencesTypes prefTypes)
{
    // The kinds are swapped for this one run and put back on both ways out, because the load and
    // save steps read them from m_preferences.
    const TvdxPreferencesTypes saved = m_preferences;
    m_preferences = prefTypes;
    try {
        ProcessPreferences(action);
    } catch (...) {
        m_preferences = saved;
        throw;
    }
    m_preferences = saved;
}

void TvdBaseForm::LoadFormPrefType(TCustomIniFile *store, TCustomIniFile *defaultStore, TvdxPreferencesTypes prefTypes)
{
    const TvdxPreferencesTypes saved = m_preferences;
    const bool locked = m_prefLocked;
    m_preferences = prefTypes;
    // This path bypasses ProcessPreferences, so it takes the lock itself; the previous state is
    // restored because the call may come from within a locked run.
    m_prefLocked = true;
    try {
        LoadFormPreferences(store, defaultStore);
    } catch (...) {
        m_preferences = saved;
        m_prefLocked = locked;
        throw;
    }
    m_preferences = saved;
    m_prefLocked = locked;
}

void TvdBaseForm::SaveFormPrefType(TCustomIniFile *store, TCustomIniFile *defaultStore, TvdxPreferencesTypes prefTypes)
{
    const TvdxPreferencesTypes saved = m_preferences;
    m_preferences = prefTypes;
    try {
        SaveFormPreferences(store, defaultStore);
    } catch (...) {
        m_preferences = saved;
        throw;
    }
    m_preferences = saved;
}

void TvdBaseForm::LoadFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    if (!store)
        return;
    const QString section = PreferencesSection();
    TCustomIniFile *src = store;
    // The choice covers the whole section: once the store has it, single missing keys are not
    // looked up in the default store.
    if (defaultStore && !store->SectionExists(section))
        src = defaultStore;
    vdLoadFormBounds(this, src, section, m_preferences, m_currentPPI > 0 ? m_currentPPI : vdScreenPPI());
    if (m_preferences & vdPtFormDockInfo) {
        const QString site = src->ReadString(section, QStringLiteral("Dock5"), QString());
        if (!site.isEmpty() && m_owner)
            if (QWidget *target = findByPath(m_owner, site)) {
                // Dropping the Window flag embeds the form in the target. setParent also hides the
                // widget, so docking has to come before the visibility step.
                setParent(target, windowFlags() & ~Qt::Window);
                move(0, 0);
            }
    }
    if (m_preferences & vdPtFormVisibility) {
        const bool visible = src->ReadBool(section, QStringLiteral("Visible"), true);
        if (m_inShow)
            m_loadedVisible = visible;
        else
            setVisible(visible);
    }
}

void TvdBaseForm::SaveFormPreferences(TCustomIniFile *store, TCustomIniFile *defaultStore)
{
    Q_UNUSED(defaultStore);
    if (!store)
        return;
    const QString section = PreferencesSection();
    // Sizes are divided by the density in use, so 600 pixels at 144 PPI are written as 400 and fit
    // a screen of any density when loaded.
    const int ppi = m_currentPPI > 0 ? m_currentPPI : vdScreenPPI();
    const double f = ppi / 96.0;
    store->WriteInteger(section, QStringLiteral("Left"), x());
    store->WriteInteger(section, QStringLiteral("Top"), y());
    store->WriteBool(section, QStringLiteral("Maximized"), isMaximized());
    store->WriteBool(section, QStringLiteral("Visible"), isVisible());
    store->WriteString(section, QStringLiteral("Dock5"),
                       !isWindow() && parentWidget() ? parentWidget()->objectName() : QString());
    store->WriteInteger(section, QStringLiteral("Width"), roundInt(width() / f));
    store->WriteInteger(section, QStringLiteral("Height"), roundInt(height() / f));
}

// ------------------------------------------------------------------- hosting

void TvdBaseForm::HostControls(QWidget *host)
{
    if (!host)
        return;
    // The children are gathered before any is moved, as setParent changes the list being walked.
    // Controls added through AddHostedControl replace this automatic choice, and the list is kept
    // for UnhostControls.
    if (m_hosted.isEmpty())
        for (QObject *child : children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                m_hosted.append(w);
    for (const QPointer<QWidget> &w : m_hosted)
        if (w) {
            w->setParent(host);
            // Needed because setParent hides a widget.
            w->show();
        }
    // Runs after the controls have moved, so the load, InitShow and OnShow find them in the host.
    ProcessPreferences(vdPaLoad);
    InitShow();
    if (OnShow)
        OnShow(this);
}

void TvdBaseForm::UnhostControls(int modalResult)
{
    // Stored first, so that OnHide can already read it through ModalResult.
    m_modalResult = modalResult;
    for (const QPointer<QWidget> &w : m_hosted)
        if (w) {
            w->setParent(this);
            w->show();
        }
    if (OnHide)
        OnHide(this);
}

// ---------------------------------------------------------------- TvdxBaseForm

void TvdxBaseForm::UpdateFormPPI(int newPPI)
{
    // Runs for the initial density as well as for later changes, since applyMonitorPPI and
    // HandleDPIChanged both call it virtually. An override that leaves out the base call leaves
    // the aware controls at the old density.
    TvdBaseForm::UpdateFormPPI(newPPI);
    SetImagesPPI(newPPI);
}
