// Base of the library's modal dialogs. It re-reads the captions
// (UpdateResouces) whenever the string resources change, opens the help
// topic of its class on F1, follows the application's right-to-left reading
// and the density of its screen, and keeps its placement and its own keys in the section "Form5." + class
// name of the owner window's preferences store.
#pragma once
#include "core/vdBaseForm.h"

#include <QDialog>
#include <memory>

class QAbstractButton;
class QKeyEvent;
class TCustomIniFile;

// F1 on a window: its class's help topic through the string resources.
// Answers whether the key was taken.
bool vdxHelpKey(const QObject *form, QKeyEvent *event);

// Makes the string resource of that number a control's caption (for a window,
// its title): set by the dialog's UpdateResouces, again at each change of the texts.
template <class W>
W *vdxTag(W *control, int key)
{
    control->setProperty("Tag", key);
    return control;
}

// Gives a button image `index` of the main button images; a dialog takes it
// again, at the new size, when the density changes.
void vdxSetGlyph(QAbstractButton *button, int index);

class TvdxBaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit TvdxBaseDialog(QWidget *owner = nullptr, Qt::WindowFlags flags = {});
    ~TvdxBaseDialog() override;

    // Sets every caption, hint and list text; derived dialogs call it at the
    // end of their constructor, the base again after each change of the texts.
    // The base gives every tagged control its text (vdxTag); overrides call it first.
    virtual void UpdateResouces();

    bool HelpOnF1() const { return m_helpOnF1; }
    bool MirrorsRightToLeft() const { return m_mirrors; }

    // Preferences: the kinds kept (none by default), the section, and the
    // load and save steps, which derived dialogs extend with their own keys
    // after calling the base.
    virtual TvdxPreferencesTypes DefaultPreferences() const { return 0; }
    QString PreferencesSection() const;
    virtual void LoadFormPreferences(TCustomIniFile *store);
    virtual void SaveFormPreferences(TCustomIniFile *store);
    // The store of the nearest base form among the owners; none without one.
    std::unique_ptr<TCustomIniFile> GetPreferencesStorage() const;

    // Loads the preferences before the first show and saves them at hiding;
    // the first show also takes the density of the dialog's screen.
    void setVisible(bool visible) override;

    // The density the dialog is laid out for (0 before its first show), and
    // a change of it: the screen's, or one a test or host hands in.
    int CurrentFormPPI() const { return m_currentPPI; }
    void HandleDPIChanged(int newPPI);

protected:
    // For the dialogs that have no help topic or keep left-to-right order.
    void SetHelpOnF1(bool value) { m_helpOnF1 = value; }
    void SetMirrorsRightToLeft(bool value);

    void keyPressEvent(QKeyEvent *event) override;
    // Runs at the first show and at every change of density; the base
    // switches the shared image lists and re-takes the glyphs of vdxSetGlyph.
    // Dialogs re-take their other images here.
    virtual void UpdateFormPPI(int newPPI);

private:
    class Listener;
    void resourcesChanged();
    void watchScreen();

    std::unique_ptr<Listener> m_listener;
    bool m_helpOnF1 = true;
    bool m_mirrors = true;
    bool m_prefLoaded = false;
    bool m_updatePending = false;
    bool m_screenWatched = false;
    int m_currentPPI = 0;
};

// Dialogs that keep their position and size besides their own keys.
class TvdxBaseLoadSavePrefDialog : public TvdxBaseDialog {
    Q_OBJECT
public:
    using TvdxBaseDialog::TvdxBaseDialog;
    TvdxPreferencesTypes DefaultPreferences() const override { return vdPtFormPos | vdPtFormSize | vdPtFormCustom; }
};
