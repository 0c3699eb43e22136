/*
 * Keeps a dialog in step with its surroundings: texts, screen density, reading direction and
 * stored placement. Text changes arrive through a listener registered for the dialog's whole
 * lifetime and end in a queued UpdateResouces. Showing drives the rest: setVisible loads the
 * placement from the nearest owning form's store, takes the screen's density, shows the window and
 * then watches it for screen changes. The first show and later screen changes both go through
 * HandleDPIChanged, which renews the image lists and button glyphs.
 */
#include "core/vdBaseDialog.h"

#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

bool vdxHelpKey(const QObject *form, QKeyEvent *event)
{
    if (event->key() != Qt::Key_F1 || event->modifiers() != Qt::NoModifier)
        return false;
    GetStringResources()->Help(form);
    event->accept();
    return true;
}

// Tells the dialog about changed texts. The call is queued: texts may change
// while the dialog is still being built, before its controls exist.
class TvdxBaseDialog::Listener : public IvdStringResourcesChangedListener {
public:
    explicit Listener(TvdxBaseDialog *dialog) : m_dialog(dialog) {}
    void StringResourcesChanged(TvdStringResources *) override { m_dialog->resourcesChanged(); }

private:
    TvdxBaseDialog *m_dialog;
};

TvdxBaseDialog::TvdxBaseDialog(QWidget *owner, Qt::WindowFlags flags)
    : QDialog(owner, flags), m_listener(std::make_unique<Listener>(this))
{
    GetStringResources()->AddListener(m_listener.get());
}

TvdxBaseDialog::~TvdxBaseDialog()
{
    // The string resources were given a raw pointer, so it is withdrawn here, before m_listener
    // frees the object.
    GetStringResources()->RemoveListener(m_listener.get());
}

void TvdxBaseDialog::resourcesChanged()
{
    // Several changes before the event loop runs again lead to a single update.
    if (m_updatePending)
        return;
    m_updatePending = true;
    // With the dialog as context object, Qt drops the queued call if the dialog is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so a change reported while UpdateResouces runs queues
            // another pass.
            m_updatePending = false;
            UpdateResouces();
        },
        Qt::QueuedConnection);
}

void TvdxBaseDialog::UpdateResouces()
{
    TvdBaseForm::LocalizeControls(this);
}

void TvdxBaseDialog::SetMirrorsRightToLeft(bool value)
{
    m_mirrors = value;
    // Controls follow the application's direction unless told otherwise.
    if (value) {
        setLayoutDirection(QGuiApplication::layoutDirection());
        // setLayoutDirection marks the direction as explicitly set; clearing the mark lets later
        // changes of the application's direction reach the dialog.
        setAttribute(Qt::WA_SetLayoutDirection, false);
    } else {
        setLayoutDirection(Qt::LeftToRight);
    }
}

void TvdxBaseDialog::keyPressEvent(QKeyEvent *event)
{
    if (m_helpOnF1 && vdxHelpKey(this, event))
        return;
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- preferences

QString TvdxBaseDialog::PreferencesSection() const
{
    // className() names the most derived class that has Q_OBJECT; a subclass without the macro
    // shares its base's section.
    return QStringLiteral("Form5.") + QString::fromLatin1(metaObject()->className());
}

std::unique_ptr<TCustomIniFile> TvdxBaseDialog::GetPreferencesStorage() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<TvdBaseForm *>(w))
            return form->GetPreferencesStorage(false);
    return nullptr;
}

void TvdxBaseDialog::LoadFormPreferences(TCustomIniFile *store)
{
    const TvdxPreferencesTypes prefs = DefaultPreferences();
    if (prefs & (vdPtFormPos | vdPtFormSize))
        vdLoadFormBounds(this, store, PreferencesSection(), prefs, GetWindowPPI(this));
}

void TvdxBaseDialog::SaveFormPreferences(TCustomIniFile *store)
{
    const TvdxPreferencesTypes prefs = DefaultPreferences();
    if (!(prefs & (vdPtFormPos | vdPtFormSize)))
        return;
    const QString section = PreferencesSection();
    // Size is stored at 96 PPI: a width of 600 at 144 PPI is written as 600 / 1.5 = 400. Left and
    // top stay in pixels, as vdLoadFormBounds expects.
    const double f = GetWindowPPI(this) / 96.0;
    store->WriteInteger(section, QStringLiteral("Left"), x());
    store->WriteInteger(section, QStringLiteral("Top"), y());
    store->WriteBool(section, QStringLiteral("Maximized"), isMaximized());
    store->WriteInteger(section, QStringLiteral("Width"), RoundInt(width() / f));
    store->WriteInteger(section, QStringLiteral("Height"), RoundInt(height() / f));
}

// ------------------------------------------------------------------- density

namespace {
const char *const GlyphProperty = "GlyphIndex";
}

void vdxSetGlyph(QAbstractButton *button, int index)
{
    // The index is remembered on the button itself, so UpdateFormPPI can find it again without a
    // list of buttons.
    button->setProperty(GlyphProperty, index);
    GetImageResources()->SetSpeedButtonGlyph(button, index);
}

void TvdxBaseDialog::UpdateFormPPI(int newPPI)
{
    // The lists must switch first, because the glyphs below are taken from them. Buttons without
    // the property are left alone, while index 0 still counts as set.
    SetImagesPPI(newPPI);
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if (const QVariant index = b->property(GlyphProperty); index.isValid())
            GetImageResources()->SetSpeedButtonGlyph(b, index.toInt());
}

void TvdxBaseDialog::HandleDPIChanged(int newPPI)
{
    if (newPPI <= 0 || newPPI == m_currentPPI)
        return;
    // Stored before the update, so overrides of UpdateFormPPI already read the new density from
    // CurrentFormPPI.
    m_currentPPI = newPPI;
    UpdateFormPPI(newPPI);
}

void TvdxBaseDialog::watchScreen()
{
    // Moving to a screen of another density is a density change.
    if (m_screenWatched || !windowHandle())
        return;
    m_screenWatched = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen *) { HandleDPIChanged(GetWindowPPI(this)); });
}

// -------------------------------------------------------------------- showing

void TvdxBaseDialog::setVisible(bool visible)
{
    // Loaded at the first show; saved at every hiding after that.
    const bool load = visible && !m_prefLoaded, save = !visible && m_prefLoaded;
    if (visible != isVisible() && DefaultPreferences() != 0 && (load || save))
        if (std::unique_ptr<TCustomIniFile> store = GetPreferencesStorage()) {
            try {
                if (visible)
                    LoadFormPreferences(store.get());
                else
                    SaveFormPreferences(store.get());
            } catch (const std::exception &) {
                // Unreadable or unwritable preferences must not stop the dialog.
            }
            // Set even when loading threw, so the next hiding still saves. Without a store it
            // stays false and the next show tries again.
            m_prefLoaded = true;
        }
    // Done before the window appears; a density of 0 marks the first show.
    if (visible && !isVisible() && m_currentPPI == 0)
        HandleDPIChanged(GetWindowPPI(this));
    // The native window that watchScreen connects to exists only after this call.
    QDialog::setVisible(visible);
    if (visible)
        watchScreen();
}
