#include "platform/UiProvider.h"
#include "platform/ReadFiles.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

QtUiProvider &defaultProvider()
{
    static QtUiProvider provider;
    return provider;
}

std::atomic<UiProvider *> g_provider{nullptr};

// Installed once at start-up, before any query: no lock.
TvdPasswordFormFunc &passwordForm()
{
    static TvdPasswordFormFunc form;
    return form;
}

// Dialogs exist only on the GUI thread: other threads wait while it asks.
template <class R, class F>
R onGuiThread(F f)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    R result{};
    QMetaObject::invokeMethod(app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Installed once at start-up, like the password form.
TvdMessageIconFunc &messageIcons()
{
    static TvdMessageIconFunc icons;
    return icons;
}

// The window a run is stopped from while the run goes on, and whether the
// user asked for the stop; the prompts shown meanwhile, newest last.
struct RunStop {
    QPointer<QWidget> window;
    bool asked = false;
    QList<QPointer<QDialog>> prompts;
};

RunStop &runStop()
{
    static RunStop stop;
    return stop;
}

QWidget *shownStopWindow()
{
    const RunStop &stop = runStop();
    return stop.window && stop.window->isVisible() ? stop.window.data() : nullptr;
}

bool stopAsked()
{
    return runStop().window && runStop().asked;
}

// The window a prompt belongs to: the active one, but for a run's stop
// window the one that window belongs to (a prompt over the stop window would
// shut it out).
QWidget *dialogParent()
{
    QWidget *active = QApplication::activeWindow();
    if (active && active == shownStopWindow())
        return active->parentWidget() ? active->parentWidget()->window() : nullptr;
    return active;
}

// The parent a prompt is made with: none while a run's stop window shows,
// whose owner the run disabled (a child would be disabled with it).
QWidget *promptParent()
{
    return shownStopWindow() ? nullptr : QApplication::activeWindow();
}

// Esc pressed in a prompt goes to the run's stop window, which stops the
// run on it, as when that window has the keys; the prompt keeps Esc when
// the stop window takes no such key.
class EscToStopWindow : public QObject {
public:
    explicit EscToStopWindow(QWidget *stopWindow) : m_stopWindow(stopWindow) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !m_stopWindow)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        esc.setAccepted(false);
        QCoreApplication::sendEvent(m_stopWindow, &esc);
        return esc.isAccepted();
    }

private:
    QPointer<QWidget> m_stopWindow;
};

// A prompt shown while a run's stop window shows goes below that window
// (above it where the screen ends there), so that the prompt hides none of
// it. A window manager puts its title bar, unknown before the prompt shows,
// above the place asked for: room is left for one.
void placeClearOf(QDialog &dialog, const QWidget &stopWindow)
{
    constexpr int kGap = 8, kTitleBar = 32;
    dialog.ensurePolished();
    const QSize own = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
    const QRect stop = stopWindow.frameGeometry();
    const QScreen *screen = stopWindow.screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    int x = stop.center().x() - own.width() / 2;
    int y = stop.bottom() + 1 + kGap + kTitleBar;
    if (avail.isValid()) {
        if (y + own.height() > avail.bottom() + 1)
            y = stop.top() - kGap - own.height();
        if (y - kTitleBar < avail.top())
            return;
        x = std::clamp(x, avail.left(), std::max(avail.left(), avail.right() + 1 - own.width()));
    }
    dialog.move(x, y);
}

// Runs a prompt modally. While a run's stop window shows, the prompt belongs
// to that window (a window manager keeps it above it) and lies clear of it,
// and it shuts out no window (the window the run blocks is blocked already),
// so that the stop window's Cancel stays usable beside it; a stop asked for
// closes the prompt; with EscStops Esc in it stops the run. Once a stop was
// asked for, no prompt shows (it answers as if closed).
int execPrompt(QDialog &dialog, bool escStops = false)
{
    RunStop &stop = runStop();
    if (stopAsked())
        return QDialog::Rejected;
    const QPointer<QWidget> stopWindow = shownStopWindow();
    const QPointer<QDialog> prompt(&dialog);
    stop.prompts << prompt;
    if (!stopWindow || stopWindow == &dialog || !stopWindow->windowHandle()) {
        const int result = dialog.exec();
        stop.prompts.removeAll(prompt);
        return result;
    }
    dialog.winId();
    QWindow *handle = dialog.windowHandle();
    if (handle)
        handle->setTransientParent(stopWindow->windowHandle());
    placeClearOf(dialog, *stopWindow);
    EscToStopWindow escFilter(stopWindow);
    if (escStops && handle)
        handle->installEventFilter(&escFilter);
    const Qt::WindowModality modality = dialog.windowModality();
    dialog.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog.show();
    dialog.raise();
    // Shown modeless, it is given the keys itself (a modal one takes them).
    dialog.activateWindow();
    if (dialog.isVisible())
        loop.exec(QEventLoop::DialogExec);
    stop.prompts.removeAll(prompt);
    if (!prompt)
        return QDialog::Rejected;
    if (handle)
        handle->removeEventFilter(&escFilter);
    dialog.setWindowModality(modality);
    return dialog.result();
}

struct ButtonMap {
    unsigned bit;
    QMessageBox::StandardButton qt;
    int result;
};

const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},      {mbClose, QMessageBox::Close, mrClose},
};

unsigned buttonsOfFlags(unsigned flags)
{
    switch (flags & MB_BUTTONMASK) {
    case MB_OKCANCEL: return mbOK | mbCancel;
    case MB_ABORTRETRYIGNORE: return mbAbort | mbRetry | mbIgnore;
    case MB_YESNOCANCEL: return mbYes | mbNo | mbCancel;
    case MB_YESNO: return mbYes | mbNo;
    case MB_RETRYCANCEL: return mbRetry | mbCancel;
    default: return mbOK;
    }
}

QMessageBox::Icon iconOfFlags(unsigned flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The window a modal one came from takes the keyboard back once it closes,
// as a window manager gives it back: without one the keys went nowhere.
void giveKeysBack(const QPointer<QWidget> &owner)
{
    if (owner && owner->isVisible() && !owner->isActiveWindow())
        owner->activateWindow();
}

// Runs a prompt made over the active window and gives that window the keys
// back after it.
template <class R, class F>
R keysBackAfter(F f)
{
    const QPointer<QWidget> owner = dialogParent();
    R result = f(owner.data());
    giveKeysBack(owner);
    return result;
}

int runBox(const QString &text, const QString &caption, QMessageBox::Icon icon, unsigned buttons)
{
    if (stopAsked())
        return mrCancel;
    const QPointer<QWidget> keys = QApplication::activeWindow();
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, promptParent());
    // The theme's picture, drawn for the screen's pixels: the style's own are
    // small bitmaps that blur when scaled.
    static const std::pair<QMessageBox::Icon, const char *> kIconNames[] = {{QMessageBox::Critical, "dialog-error"},
                                                                           {QMessageBox::Warning, "dialog-warning"},
                                                                           {QMessageBox::Question, "dialog-question"},
                                                                           {QMessageBox::Information, "dialog-information"}};
    for (const auto &[kind, name] : kIconNames)
        if (kind == icon && messageIcons()) {
            const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
            const qreal ratio = box.devicePixelRatioF();
            QImage image = messageIcons()(QString::fromLatin1(name), int(std::ceil(size * ratio)));
            if (!image.isNull()) {
                image.setDevicePixelRatio(ratio);
                box.setIconPixmap(QPixmap::fromImage(image));
            }
        }
    QMap<QAbstractButton *, int> results;
    for (const ButtonMap &b : kButtons)
        if (buttons & b.bit) {
            QAbstractButton *button = b.bit == mbAll ? box.addButton(QObject::tr("All"), QMessageBox::YesRole)
                                                     : box.addButton(b.qt);
            results.insert(button, b.result);
        }
    vdModalOwner(box);
    // A run's message: Esc stops the run, as on its stop window.
    execPrompt(box, true);
    giveKeysBack(keys);
    return results.value(box.clickedButton(), mrCancel);
}

} // namespace

UiProvider &vdUiProvider()
{
    UiProvider *p = g_provider.load();
    return p ? *p : defaultProvider();
}

TvdPasswordFormFunc vdSetPasswordForm(TvdPasswordFormFunc form)
{
    return std::exchange(passwordForm(), std::move(form));
}

TvdMessageIconFunc vdSetMessageIcons(TvdMessageIconFunc icons)
{
    return std::exchange(messageIcons(), std::move(icons));
}

UiProvider *vdSetUiProvider(UiProvider *provider)
{
    UiProvider *previous = g_provider.exchange(provider);
    return previous;
}

void vdSetRunStopWindow(QWidget *window)
{
    RunStop &stop = runStop();
    stop.window = window;
    stop.asked = false;
}

void vdAskRunStop()
{
    RunStop &stop = runStop();
    if (!stop.window)
        return;
    stop.asked = true;
    const QList<QPointer<QDialog>> prompts = stop.prompts;
    for (const QPointer<QDialog> &prompt : prompts)
        if (prompt)
            prompt->reject();
}

QWidget *vdModalOwner(QWidget &window)
{
    QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : dialogParent();
    if (owner == &window || !owner)
        return nullptr;
    // Made without a parent: its own window all the same, kept above the
    // one it came from as a child window is.
    if (!window.parentWidget() && owner->windowHandle()) {
        window.winId();
        if (QWindow *handle = window.windowHandle())
            handle->setTransientParent(owner->windowHandle());
    }
    return owner;
}

void vdRunModal(QWidget &window, const std::function<void()> &whileShown)
{
    const QPointer<QWidget> shown(&window);
    const QPointer<QWidget> owner = vdModalOwner(window);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    // Gone with the loop, should the window close before it fires.
    QTimer start;
    start.setSingleShot(true);
    if (whileShown) {
        QObject::connect(&start, &QTimer::timeout, &window, whileShown);
        start.start(0);
    }
    QEventLoop loop;
    while (shown && shown->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    // Modal only while it runs so: shown again, it is an ordinary window.
    if (shown)
        shown->setWindowModality(Qt::NonModal);
    giveKeysBack(owner);
}

// ----------------------------------------------------------------- Qt provider

bool QtUiProvider::IsHeadless()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int QtUiProvider::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    if (Headless())
        return HeadlessUiProvider::DefaultMessageBoxResult(flags);
    const int r = onGuiThread<int>([&] { return runBox(text, caption, iconOfFlags(flags), buttonsOfFlags(flags)); });
    return r == mrNone ? IDCANCEL : r;
}

int QtUiProvider::MessageDlg(const QString &text, TvdMsgDlgType type, unsigned buttons)
{
    if (Headless())
        return HeadlessUiProvider::DefaultMessageDlgResult(buttons);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    switch (type) {
    case TvdMsgDlgType::Warning: icon = QMessageBox::Warning; caption = QObject::tr("Warning"); break;
    case TvdMsgDlgType::Error: icon = QMessageBox::Critical; caption = QObject::tr("Error"); break;
    case TvdMsgDlgType::Information: icon = QMessageBox::Information; caption = QObject::tr("Information"); break;
    case TvdMsgDlgType::Confirmation: icon = QMessageBox::Question; caption = QObject::tr("Confirm"); break;
    case TvdMsgDlgType::Custom: caption = QCoreApplication::applicationName(); break;
    }
    return onGuiThread<int>([&] { return runBox(text, caption, icon, buttons ? buttons : unsigned(mbOK)); });
}

namespace {
// A line of text asked for: the answer in value when confirmed.
bool runQuery(const QString &caption, const QString &prompt, QLineEdit::EchoMode echo, QString &value)
{
    if (stopAsked())
        return false;
    const QPointer<QWidget> keys = QApplication::activeWindow();
    QInputDialog dialog(promptParent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(echo);
    dialog.setTextValue(value);
    vdModalOwner(dialog);
    const bool ok = execPrompt(dialog) == QDialog::Accepted;
    giveKeysBack(keys);
    if (ok)
        value = dialog.textValue();
    return ok;
}
} // namespace

bool QtUiProvider::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    if (Headless())
        return false;
    return onGuiThread<bool>([&] { return runQuery(caption, prompt, QLineEdit::Normal, value); });
}

bool QtUiProvider::PasswordQuery(const QString &caption, const QString &prompt, QString &value)
{
    if (Headless())
        return false;
    if (const TvdPasswordFormFunc form = passwordForm())
        return onGuiThread<bool>([&] { return form(*this, caption, prompt, value); });
    return onGuiThread<bool>([&] { return runQuery(caption, prompt, QLineEdit::Password, value); });
}

QString vdQtFileFilter(const QString &filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the last brackets: a description that
        // names its own ("Text (*.txt)") gets them once, space-separated.
        QString desc = parts[i].trimmed();
        if (desc.endsWith(u')') && desc.lastIndexOf(u'(') > 0)
            desc = desc.left(desc.lastIndexOf(u'(')).trimmed();
        out << desc + QStringLiteral(" (") + patterns + u')';
    }
    return out.join(QStringLiteral(";;"));
}

QList<QStringList> vdFileFilterPatterns(const QString &filter)
{
    QList<QStringList> out;
    for (const QString &entry : vdQtFileFilter(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        // Qt reads the patterns from the last brackets.
        const qsizetype open = entry.lastIndexOf(u'('), close = entry.lastIndexOf(u')');
        const QString patterns = open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : entry;
        out << patterns.split(u' ', Qt::SkipEmptyParts);
    }
    return out;
}

QString vdFilterExtension(const QStringList &patterns)
{
    const QString first = patterns.value(0);
    if (!first.startsWith(QLatin1String("*.")))
        return QString();
    const QString ext = first.mid(2);
    for (const QChar c : ext)
        if (c == u'*' || c == u'?' || c == u'[')
            return QString();
    return ext;
}

int vdInitialFilterIndex(const QList<QStringList> &patterns, const QString &proposed)
{
    const QString name = QFileInfo(proposed).fileName();
    if (!name.isEmpty())
        for (qsizetype i = 0; i < patterns.size(); ++i)
            for (const QString &pattern : patterns.at(i))
                if (QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(name).hasMatch())
                    return int(i);
    return 0;
}

QString vdWithSaveExtension(const QString &name, const QString &extension)
{
    const QString file = name.mid(name.lastIndexOf(u'/') + 1);
    if (extension.isEmpty() || file.isEmpty() || file.contains(u'.'))
        return name;
    return name + u'.' + extension;
}

bool vdConfirmReplace(UiProvider &ui, const QString &fileName, const QString &caption)
{
    const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(fileName).fileName());
    return ui.MessageBox(text, caption.isEmpty() ? QStringLiteral("Save As") : caption, MB_YESNO | MB_ICONWARNING) ==
           IDYES;
}

bool vdRefuseOverReadFile(UiProvider &ui, const QString &fileName, const QString &caption)
{
    const QString refusal = vdRefusalOverReadFiles(fileName);
    if (refusal.isEmpty())
        return false;
    ui.MessageBox(vdOutputRefusalSentence(refusal), caption.isEmpty() ? QStringLiteral("Save As") : caption,
                  MB_OK | MB_ICONERROR);
    return true;
}

QString QtUiProvider::OpenFileName(const QString &caption, const QString &folder, const QString &filter)
{
    if (Headless())
        return QString();
    return onGuiThread<QString>([&] {
        return keysBackAfter<QString>(
            [&](QWidget *owner) { return QFileDialog::getOpenFileName(owner, caption, folder, vdQtFileFilter(filter)); });
    });
}

namespace {

// Qt's save dialog with the chosen filter's extension as its default suffix:
// it adds it to a name typed without one and asks before replacing the file
// that name then is.
QString runSaveDialog(UiProvider &ui, QWidget *owner, const QString &caption, const QString &folder, const QString &filter)
{
    const QString qtFilter = vdQtFileFilter(filter);
    const QStringList entries = qtFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QList<QStringList> patterns = vdFileFilterPatterns(filter);
    QFileDialog dialog(owner, caption, folder, qtFilter);
    dialog.setObjectName(QStringLiteral("SaveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    auto extensionOf = [&](const QString &entry) {
        const qsizetype i = entries.indexOf(entry);
        return i >= 0 && i < patterns.size() ? vdFilterExtension(patterns.at(i)) : QString();
    };
    if (const int initial = vdInitialFilterIndex(patterns, folder); initial < entries.size())
        dialog.selectNameFilter(entries.at(initial));
    dialog.setDefaultSuffix(extensionOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString &entry) { dialog.setDefaultSuffix(extensionOf(entry)); });
    // The question about replacing a file comes after the refusal of a file
    // being read: asked here, not by the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    while (dialog.exec() == QDialog::Accepted) {
        const QString chosen = dialog.selectedFiles().value(0);
        // A desktop's own dialog may hand the name back as typed.
        const QString full = vdWithSaveExtension(chosen, extensionOf(dialog.selectedNameFilter()));
        if (vdRefuseOverReadFile(ui, full, caption))
            continue;
        if (QFileInfo::exists(full) && !vdConfirmReplace(ui, full, caption))
            continue;
        return full;
    }
    return QString();
}

} // namespace

QString QtUiProvider::SaveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    if (Headless())
        return QString();
    return onGuiThread<QString>([&] {
        return keysBackAfter<QString>([&](QWidget *owner) { return runSaveDialog(*this, owner, caption, folder, filter); });
    });
}

namespace {
int execModal(QDialog &dialog)
{
    return onGuiThread<int>([&] {
        // The keys go back where they were: over a run's stop window that is
        // the stop window, not the window the dialog belongs to.
        const QPointer<QWidget> keys = dialog.parentWidget() ? dialog.parentWidget()->window() : QApplication::activeWindow();
        vdModalOwner(dialog);
        const int result = execPrompt(dialog) == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        giveKeysBack(keys);
        return result;
    });
}
} // namespace

int UiProvider::ShowModal(QDialog &dialog)
{
    return QtUiProvider::IsHeadless() ? int(mrOk) : execModal(dialog);
}

// A subclass may know better than the platform whether anything shows.
int QtUiProvider::ShowModal(QDialog &dialog)
{
    return Headless() ? int(mrOk) : execModal(dialog);
}

// ----------------------------------------------------------- headless provider

int HeadlessUiProvider::DefaultMessageBoxResult(unsigned flags)
{
    switch (flags & MB_BUTTONMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int HeadlessUiProvider::DefaultMessageDlgResult(unsigned buttons)
{
    for (const ButtonMap &b : kButtons)
        if ((buttons & b.bit) && b.result != mrNone)
            return b.result;
    return mrOk;
}

bool HeadlessUiProvider::nextResult(int &r)
{
    if (m_results.isEmpty())
        return false;
    r = m_results.takeFirst();
    return true;
}

bool HeadlessUiProvider::nextText(QString &t)
{
    if (m_texts.isEmpty())
        return false;
    t = m_texts.takeFirst();
    return true;
}

int HeadlessUiProvider::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    m_prompts << Prompt{QStringLiteral("MessageBox"), caption, text, flags};
    int r;
    return nextResult(r) ? r : DefaultMessageBoxResult(flags);
}

int HeadlessUiProvider::MessageDlg(const QString &text, TvdMsgDlgType type, unsigned buttons)
{
    m_prompts << Prompt{QStringLiteral("MessageDlg"), QString::number(static_cast<int>(type)), text, buttons};
    int r;
    return nextResult(r) ? r : DefaultMessageDlgResult(buttons);
}

bool HeadlessUiProvider::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    m_prompts << Prompt{QStringLiteral("InputQuery"), caption, prompt, 0};
    QString t;
    if (!nextText(t) || t.isEmpty())
        return false;
    value = t;
    return true;
}

bool HeadlessUiProvider::PasswordQuery(const QString &caption, const QString &prompt, QString &value)
{
    m_prompts << Prompt{QStringLiteral("PasswordQuery"), caption, prompt, 0};
    QString t;
    if (!nextText(t) || t.isEmpty())
        return false;
    value = t;
    return true;
}

QString HeadlessUiProvider::OpenFileName(const QString &caption, const QString &folder, const QString &filter)
{
    m_prompts << Prompt{QStringLiteral("OpenFileName"), caption, folder + QLatin1Char('|') + filter, 0};
    QString t;
    return nextText(t) ? t : QString();
}

QString HeadlessUiProvider::SaveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    m_prompts << Prompt{QStringLiteral("SaveFileName"), caption, folder + QLatin1Char('|') + filter, 0};
    // As the dialog does: the starting filter's extension for a bare name,
    // a file being read refused, and a question before an existing file is
    // replaced (refused, or No: the next queued name is typed instead).
    const QList<QStringList> patterns = vdFileFilterPatterns(filter);
    const int initial = vdInitialFilterIndex(patterns, folder);
    const QString extension = initial < patterns.size() ? vdFilterExtension(patterns.at(initial)) : QString();
    QString t;
    while (nextText(t) && !t.isEmpty()) {
        const QString full = vdWithSaveExtension(t, extension);
        if (vdRefuseOverReadFile(*this, full, caption))
            continue;
        if (!QFileInfo::exists(full) || vdConfirmReplace(*this, full, caption))
            return full;
    }
    return QString();
}

int HeadlessUiProvider::ShowModal(QDialog &dialog)
{
    m_prompts << Prompt{QStringLiteral("ShowModal"), dialog.windowTitle(), dialog.objectName(), 0};
    if (OnShowModal)
        return OnShowModal(dialog);
    int r = mrOk;
    nextResult(r);
    return r;
}
