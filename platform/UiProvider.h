// The one place where modal prompts are shown. Everything that asks the user
// (message boxes, confirmations, input and password queries, file dialogs)
// goes through the current provider, so a headless run installs one that
// answers at once.
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// Button results, numbered as the platform's dialog results.
enum TvdModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11
};

// Message-box style bits (button group in the low nibble, icon in the next).
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_BUTTONMASK = 0xF, MB_ICONMASK = 0xF0
};
// Message-box answers (same numbers as the modal results).
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Kinds and buttons of the message dialog.
enum class TvdMsgDlgType { Warning, Error, Information, Confirmation, Custom };
enum TvdMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9, mbHelp = 1u << 10, mbClose = 1u << 11
};

class UiProvider {
public:
    virtual ~UiProvider() = default;

    // Answers one of the ID* values (IDOK for MB_OK).
    virtual int MessageBox(const QString &text, const QString &caption, unsigned flags) = 0;
    // Answers one of the mr* values of the buttons offered.
    virtual int MessageDlg(const QString &text, TvdMsgDlgType type, unsigned buttons) = 0;
    // A line of text; value holds the default and receives the answer.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    virtual bool PasswordQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // Empty when cancelled. The filter is Qt's "Desc (*.a);;..." or the
    // stored "Desc|*.a;*.b|..." form (see vdQtFileFilter).
    virtual QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
    // Folder may name the proposed file too. A name given without an
    // extension gets the chosen filter's (vdWithSaveExtension), a file a
    // running job reads is refused (vdRefuseOverReadFile), and an existing
    // file is replaced only when the user says so; refused or not replaced,
    // the dialog asks again.
    virtual QString SaveFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
    // Runs a dialog of the library modally; answers mrOk when it was
    // accepted, mrCancel otherwise. Headless: answers mrOk unseen.
    virtual int ShowModal(QDialog &dialog);
};

// "Desc|*.a;*.b|Desc2|*.c" as Qt's "Desc (*.a *.b);;Desc2 (*.c)"; a filter
// without "|" is taken as Qt's already.
QString vdQtFileFilter(const QString &filter);
// The patterns of each entry of a filter (either form), in order.
QList<QStringList> vdFileFilterPatterns(const QString &filter);
// The extension a save dialog adds for a filter entry ("pdf" for "*.pdf"):
// its first pattern's, none for "*" and "*.*".
QString vdFilterExtension(const QStringList &patterns);
// The entry (0-based) a save dialog starts with for the proposed file: the
// first whose patterns its name matches, else the first.
int vdInitialFilterIndex(const QList<QStringList> &patterns, const QString &proposed);
// Name with ".Extension" appended when its file name has no dot at all (as
// Qt's dialogs add their default suffix).
QString vdWithSaveExtension(const QString &name, const QString &extension);
// "NAME already exists. Do you want to replace it?" through the provider
// (its caption the dialog's): true when the answer is Yes.
bool vdConfirmReplace(UiProvider &ui, const QString &fileName, const QString &caption = QString());
// A name given to a save dialog that is a file a running job reads
// (ReadFiles.h) is refused before any question about replacing it: the
// provider says so, naming both files, and the answer is true.
bool vdRefuseOverReadFile(UiProvider &ui, const QString &fileName, const QString &caption = QString());

// Qt Widgets dialogs. On a headless platform ("offscreen", "minimal") it shows
// nothing and answers like the headless provider's defaults.
class QtUiProvider : public UiProvider {
public:
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    int MessageDlg(const QString &text, TvdMsgDlgType type, unsigned buttons) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    bool PasswordQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString SaveFileName(const QString &caption, const QString &folder, const QString &filter) override;
    int ShowModal(QDialog &dialog) override;

    static bool IsHeadless();
    // Whether this provider shows nothing (IsHeadless unless a subclass knows better).
    virtual bool Headless() const { return IsHeadless(); }
};

// The window a GUI program asks for passwords with. The platform has only a
// plain input box; a layer with the library's own password window installs it
// here. It runs on the GUI thread, shows the window through ui.ShowModal and
// answers whether it was confirmed, with the typed text in value.
using TvdPasswordFormFunc =
    std::function<bool(UiProvider &ui, const QString &caption, const QString &prompt, QString &value)>;
// Installs the window (empty restores the input box); returns the previous one.
TvdPasswordFormFunc vdSetPasswordForm(TvdPasswordFormFunc form);

// The picture of a message box's icon ("dialog-error", "dialog-warning",
// "dialog-question", "dialog-information") drawn into `pixels` pixels; null
// when there is none. The layer that has the icon theme installs it; without
// one the boxes keep the style's own pictures.
using TvdMessageIconFunc = std::function<QImage(const QString &name, int pixels)>;
// Installs the pictures (empty restores the style's); returns the previous ones.
TvdMessageIconFunc vdSetMessageIcons(TvdMessageIconFunc icons);

// Never blocks: records every prompt and answers from a queue, else with the
// default answer (the first button offered: OK, Yes, Abort or Retry; inputs
// unconfirmed; no file).
class HeadlessUiProvider : public UiProvider {
public:
    struct Prompt {
        QString kind;     // "MessageBox", "MessageDlg", "InputQuery", "PasswordQuery", "OpenFileName", "SaveFileName", "ShowModal"
        QString caption;
        QString text;
        unsigned flags = 0;
    };

    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    int MessageDlg(const QString &text, TvdMsgDlgType type, unsigned buttons) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    bool PasswordQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString SaveFileName(const QString &caption, const QString &folder, const QString &filter) override;
    // Recorded as "ShowModal" with the window title; OnShowModal (when set)
    // may look at the dialog, act on it and answer, else a queued result or mrOk.
    int ShowModal(QDialog &dialog) override;
    std::function<int(QDialog &dialog)> OnShowModal;

    // Answers used in order by the next prompts: a result number for message
    // boxes, a text for queries and file dialogs (an empty text cancels).
    void QueueAnswer(int result) { m_results << result; }
    void QueueText(const QString &text) { m_texts << text; }

    const QList<Prompt> &Prompts() const { return m_prompts; }
    void ClearPrompts() { m_prompts.clear(); }

    static int DefaultMessageBoxResult(unsigned flags);
    static int DefaultMessageDlgResult(unsigned buttons);

private:
    bool nextResult(int &r);
    bool nextText(QString &t);
    QList<Prompt> m_prompts;
    QList<int> m_results;
    QStringList m_texts;
};

// The current provider (a QtUiProvider until one is installed).
UiProvider &vdUiProvider();
// Installs a provider (not owned); nullptr restores the default. Returns the previous one.
UiProvider *vdSetUiProvider(UiProvider *provider);

// The window a run is stopped from (its progress window) while the run goes
// on; null when it is over. The prompts shown meanwhile leave that window
// usable above them.
void vdSetRunStopWindow(QWidget *window);
// The user asked the run to stop: the prompts it shows close as if
// cancelled, and until the run's stop window is gone none shows again.
void vdAskRunStop();

// The window a new modal window belongs to: its parent's, else the one that
// has the keys. A window without a parent is made that window's own (kept
// above it) here. Null when there is none.
QWidget *vdModalOwner(QWidget &window);
// Shows a window application-modal and returns once it is hidden or gone;
// the window it belongs to (vdModalOwner) then has the keys again, with or
// without a window manager. WhileShown, when given, runs in the window's
// loop once it shows.
void vdRunModal(QWidget &window, const std::function<void()> &whileShown = {});

// Installs a provider for the lifetime of the object.
class TvdScopedUiProvider {
public:
    explicit TvdScopedUiProvider(UiProvider *provider) : m_previous(vdSetUiProvider(provider)) {}
    ~TvdScopedUiProvider() { vdSetUiProvider(m_previous); }
    TvdScopedUiProvider(const TvdScopedUiProvider &) = delete;
    TvdScopedUiProvider &operator=(const TvdScopedUiProvider &) = delete;
private:
    UiProvider *m_previous;
};
