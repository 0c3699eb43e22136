#include "common/TestSupport.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(UiProvider, DefaultNeverBlocksHeadless)
{
    ASSERT_TRUE(QtUiProvider::IsHeadless());
    UiProvider &ui = vdUiProvider();
    EXPECT_EQ(ui.MessageBox("t", "c", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(ui.MessageDlg("t", TvdMsgDlgType::Error, mbOK), mrOk);
    QString v = "keep";
    EXPECT_FALSE(ui.InputQuery("c", "p", v));
    EXPECT_EQ(v, "keep");
    EXPECT_TRUE(ui.OpenFileName("c", "", "*.vd3").isEmpty());
}

TEST(UiProvider, InstalledProviderRecordsAndAnswers)
{
    HeadlessUiProvider fake;
    {
        TvdScopedUiProvider scope(&fake);
        fake.QueueAnswer(IDNO);
        fake.QueueText("secret");
        EXPECT_EQ(vdUiProvider().MessageBox("Save?", "Confirm", MB_YESNO), IDNO);
        EXPECT_EQ(vdUiProvider().MessageBox("Again?", "Confirm", MB_RETRYCANCEL), IDRETRY);
        QString pw;
        EXPECT_TRUE(vdUiProvider().PasswordQuery("Password", "Enter", pw));
        EXPECT_EQ(pw, "secret");
        EXPECT_EQ(vdUiProvider().MessageDlg("x", TvdMsgDlgType::Confirmation, mbNo | mbCancel), mrNo);
    }
    EXPECT_NE(&vdUiProvider(), &fake);
    ASSERT_EQ(fake.Prompts().size(), 4);
    EXPECT_EQ(fake.Prompts()[0].caption, "Confirm");
    EXPECT_EQ(fake.Prompts()[0].text, "Save?");
    EXPECT_EQ(fake.Prompts()[2].kind, "PasswordQuery");
}

} // namespace

// Callers pass stored "Desc|*.a;*.b" filters; Qt's file dialog wants
// "Desc (*.a *.b)" joined by ";;", or it offers one pattern named after all.
TEST(UiProvider, StoredFileFiltersBecomeQtFilters)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Report (*.vd3)|*.vd3", "Report (*.vd3)"},
        {"Templates|*.vd3;*.vp3|All files|*.*", "Templates (*.vd3 *.vp3);;All files (*.*)"},
        {"Pictures (*.png;*.jpg)|*.png;*.jpg", "Pictures (*.png *.jpg)"},
        {"Text files (*.txt)", "Text files (*.txt)"},
        {"Nothing to match|", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vdQtFileFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// A provider that shows its dialogs, as on a display.
struct ShowingUiProvider : QtUiProvider {
    bool Headless() const override { return false; }
};

// A modal dialog, also one made without a parent, is the own window of the
// window it came from and, once closed, gives the keyboard back to it, so
// that window's shortcuts work at once (without a window manager nothing
// else does; offscreen neither).
TEST(UiProvider, AModalDialogGivesTheKeyboardBackToItsWindow)
{
    // Each way a modal window opens, with how it is closed from inside.
    const struct {
        const char *name;
        std::function<void(ShowingUiProvider &, QWidget &)> open;
    } cases[] = {
        {"dialog",
         [](ShowingUiProvider &ui, QWidget &window) {
             QDialog dialog(&window);
             EXPECT_EQ(ui.ShowModal(dialog), mrOk);
         }},
        {"dialog made without a parent",
         [](ShowingUiProvider &ui, QWidget &) {
             QDialog dialog;
             EXPECT_EQ(ui.ShowModal(dialog), mrOk);
         }},
        {"message box",
         [](ShowingUiProvider &ui, QWidget &) {
             EXPECT_EQ(ui.MessageDlg(QStringLiteral("The run was stopped"), TvdMsgDlgType::Information, mbOK), mrOk);
         }},
        {"question",
         [](ShowingUiProvider &ui, QWidget &) {
             EXPECT_EQ(ui.MessageBox(QStringLiteral("Save?"), QStringLiteral("Designer"), MB_YESNO), mrYes);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(vdtest::waitUntil([&] { return QApplication::activeWindow() == &window; }));
        // Once the modal window has the keys, its default button is pressed
        // by the key a user presses.
        QTimer::singleShot(0, &window, [&] {
            EXPECT_TRUE(vdtest::waitUntil([&] {
                QWidget *modal = QApplication::activeModalWidget();
                return modal && modal != &window && QApplication::activeWindow() == modal;
            }));
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // The window's own, kept above it.
                EXPECT_EQ(modal->windowHandle()->transientParent(), window.windowHandle());
                if (auto *d = qobject_cast<QDialog *>(modal); d && !qobject_cast<QMessageBox *>(d))
                    d->accept();
                else {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(modal, &press);
                }
            }
        });
        ShowingUiProvider ui;
        c.open(ui, window);
        EXPECT_TRUE(vdtest::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }
}
