// Stops a run from its progress window as a user does: once the window
// shows (and shows the point asked for), Esc pressed on the window that has
// the keyboard, or a click on the window's Cancel button, both through the
// window system (a window that a modal one shuts out drops them). A run that
// never shows the window, or goes on after the stop, is ended through Force
// after a generous deadline, so that the test fails instead of hanging.
#pragma once
#include "common/TestSupport.h"
#include "core/vdxProgress.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

class TvdxRunStopper {
public:
    enum class How { Esc, CancelClick };

    TvdxRunStopper(How how, std::function<void()> force) : m_how(how), m_force(std::move(force))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_waited.start();
        m_poll.start();
    }
    ~TvdxRunStopper() { m_poll.stop(); }

    // Runs once the window shows, before the stop (checks, pictures).
    std::function<void(TvdxProgress *)> OnShown;
    // When set, the stop waits until this answers true for the shown window
    // (the point of the run the window shows, such as an export's page).
    std::function<bool(TvdxProgress *)> When;

    bool Shown() const { return m_shown; }
    // The window had the keyboard when Esc was pressed.
    bool HadKeys() const { return m_hadKeys; }
    // The stop was sent.
    bool Sent() const { return m_sent; }
    // The run had to be ended through Force: the window never showed, never
    // took the keys, or the stop did not end the run.
    bool Forced() const { return m_forced; }

private:
    static TvdxProgress *shownProgress()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TvdxProgress *>(w); p && p->isVisible())
                return p;
        return nullptr;
    }
    void force()
    {
        m_forced = true;
        m_poll.stop();
        m_force();
    }
    void poll()
    {
        const bool late = m_waited.elapsed() > vdtest::kEventDeadlineMs;
        if (m_sent) {
            // The run still goes on after the stop.
            if (late)
                force();
            return;
        }
        TvdxProgress *progress = shownProgress();
        if (!progress || (When && !When(progress))) {
            if (late)
                force();
            return;
        }
        QWindow *keys = QGuiApplication::focusWindow();
        m_hadKeys = keys && keys == progress->windowHandle();
        if (m_how == How::Esc && !m_hadKeys && !late)
            return;
        if (!m_shown) {
            m_shown = true;
            if (OnShown)
                OnShown(progress);
        }
        m_sent = true;
        m_waited.restart();
        if (m_how == How::Esc) {
            // Where the keyboard goes, as a key pressed by the user.
            QTest::keyClick(keys ? keys : progress->windowHandle(), Qt::Key_Escape);
        } else {
            QPushButton *cancel = progress->CancelB();
            QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {},
                              cancel->mapTo(progress, cancel->rect().center()));
        }
    }

    How m_how;
    std::function<void()> m_force;
    QTimer m_poll;
    QElapsedTimer m_waited;
    bool m_shown = false, m_hadKeys = false, m_sent = false, m_forced = false;
};

// What the screen shows of these windows, stacked in this order (the first
// at the bottom), over the area they cover together.
inline QImage vdtestStackedWindows(const QList<QWidget *> &bottomToTop)
{
    QRect area;
    for (QWidget *w : bottomToTop)
        area |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    QImage screen(area.size(), QImage::Format_RGB32);
    screen.fill(Qt::darkCyan);
    QPainter painter(&screen);
    for (QWidget *w : bottomToTop)
        painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - area.topLeft(), w->grab());
    return screen;
}

// Saves a picture under VD_GRAB_DIR when that is set.
inline void vdtestSaveGrab(const QImage &image, const QString &name)
{
    if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
        image.save(qEnvironmentVariable("VD_GRAB_DIR") + QLatin1Char('/') + name);
}

// A key pressed by the user: it goes to the window that has the keyboard.
inline void vdtestPress(int key, Qt::KeyboardModifiers mods = {})
{
    QWindow *keys = QGuiApplication::focusWindow();
    ASSERT_TRUE(keys) << "no window has the keyboard";
    QTest::keyClick(keys, Qt::Key(key), mods);
}

// A template's text without the moments of its making and saving.
inline std::string vdtestWithoutMoments(const QByteArray &bytes)
{
    static const QRegularExpression moments(QStringLiteral(" ReportOptions\\.(CreateDate|LastChange)=\"[^\"]*\""));
    return QString::fromUtf8(bytes).remove(moments).toStdString();
}

// An empty OnBeforePrint handler of an object in a language, and the loop
// a user types into its body.
struct TvdxLoopHandler {
    QString language;
    QStringList script;
    int openingLine; // 1-based: the body's opening, after which the loop goes
    QString loop;
};

inline QList<TvdxLoopHandler> vdtestLoopHandlers(const QString &object)
{
    const QString handler = object + QStringLiteral("OnBeforePrint");
    return {
        {QStringLiteral("VevuvaRirivo"),
         {QStringLiteral("procedure %1(Sender: TvdxComponent);").arg(handler), QStringLiteral("begin"),
          QStringLiteral("end;"), QString(), QStringLiteral("begin"), QStringLiteral("end.")},
         2, QStringLiteral("while True do ;")},
        {QStringLiteral("D++Edirud"),
         {QStringLiteral("void %1(TvdxComponent Sender)").arg(handler), QStringLiteral("{"), QStringLiteral("}"),
          QString(), QStringLiteral("{"), QStringLiteral("}")},
         2, QStringLiteral("while (true) {}")},
    };
}

// The loop typed into the handler's body on the designer's code page: the
// page's tab clicked, the body's line clicked, End, Return and the text.
inline void vdtestTypeLoop(TvdxDesignerForm *form, const TvdxLoopHandler &h)
{
    QTabBar *tabs = form->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_TRUE(form->CodePageShown());
    auto *memo = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_TRUE(memo);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {},
                      QPoint(memo->GutterWidth() + 4, (h.openingLine - 1) * memo->CharHeight() + 2));
    QTest::keyClick(memo, Qt::Key_End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, h.loop);
    ASSERT_EQ(form->CodeWindow()->Lines().join(u'\n').count(h.loop), 1) << form->CodeWindow()->Lines().join(u'\n').toStdString();
}

// The progress window is the window's own: its child, kept above it (a
// window manager keeps a dialog-type window above the one it is transient
// for, a plain window only while it is not clicked), and the window is
// blocked meanwhile.
inline void vdtestExpectProgressOf(TvdxProgress *progress, QWidget *owner)
{
    EXPECT_EQ(progress->parentWidget(), owner) << "the progress window is not the window's own";
    EXPECT_EQ(progress->windowHandle()->transientParent(), owner->windowHandle()) << "not kept above the window";
    EXPECT_EQ(progress->windowType(), Qt::Dialog) << "a window manager would let the window cover it";
    EXPECT_FALSE(owner->isEnabled()) << "the window is not blocked meanwhile";
    EXPECT_TRUE(progress->isEnabled());
}

// In a designer window over a template with the empty handler: the loop
// typed in, Preview by its key, the run stopped from the progress window as
// How says. The window goes on with the typed handler (said to be stopped,
// free, still to be saved), and Ctrl+S saves it. With a grab name the
// progress window over the designer is pictured.
inline void vdtestStopALoopInTheDesigner(TvdxDesignerForm *form, const TvdxLoopHandler &h, TvdxRunStopper::How how,
                                         HeadlessUiProvider &ui, const QString &grabName = QString())
{
    vdtestTypeLoop(form, h);
    ASSERT_TRUE(form->Modified());
    auto *debugger = form->findChild<TvdxScriptDebugger *>();
    ASSERT_TRUE(debugger);
    TvdxRunStopper stopper(how, [debugger] { debugger->Stop(); });
    stopper.OnShown = [&](TvdxProgress *progress) {
        vdtestExpectProgressOf(progress, form);
        if (!grabName.isEmpty())
            vdtestSaveGrab(vdtestStackedWindows({form, progress}), grabName);
    };
    ui.ClearPrompts();
    vdtestPress(Qt::Key_P, Qt::ControlModifier);

    EXPECT_TRUE(stopper.Shown()) << "no progress window";
    EXPECT_FALSE(stopper.Forced()) << "the stop did not end the run";
    if (how == TvdxRunStopper::How::Esc) {
        EXPECT_TRUE(stopper.HadKeys()) << "the progress window has not the keyboard";
    }
    QStringList said;
    for (const auto &p : ui.Prompts())
        said << p.text;
    EXPECT_EQ(said, QStringList{QStringLiteral("The run was stopped; the design is as it was before it.")});
    EXPECT_FALSE(debugger->ScriptRunning());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->Modified()) << "the typed handler is no longer to be saved";
    EXPECT_EQ(form->CodeWindow()->Lines().join(u'\n').count(h.loop), 1) << "the typed handler is not kept";
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TvdxProgress *>(w) && w->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), form) << "the designer has not the keys again";
    vdtestPress(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(form->Modified());
}
