#include "common/TestSupport.h"
#include "platform/ReadFiles.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A key pressed and let go, as a user presses it.
void pressKey(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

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

// A save dialog given a file that a running job reads refuses it before it
// asks whether to replace the file, naming both, and asks for another name:
// the provider without windows and the real file dialog, typed into as a
// user types.
TEST(UiProvider, ASaveDialogRefusesAFileAJobReadsBeforeAskingToReplaceIt)
{
    vdtest::TempDir dir;
    const QString input = dir.file(QStringLiteral("labels.pdf")), other = dir.file(QStringLiteral("other.pdf"));
    ASSERT_TRUE(vdtest::writeFile(input, "%PDF- the file the job reads"));
    const QString refusal = QStringLiteral("Refusing to write %1: it is the same file as the database %1. "
                                           "Nothing was written; choose another name.")
                                .arg(input);
    TvdReadFilesScope reading({{QStringLiteral("database"), input}});

    HeadlessUiProvider headless;
    headless.QueueText(dir.file(QStringLiteral("labels"))); // the filter's extension makes it the input
    headless.QueueText(other);
    EXPECT_EQ(headless.SaveFileName(QStringLiteral("Save As"), dir.path(), QStringLiteral("PDF (*.pdf)|*.pdf")), other);
    ASSERT_EQ(headless.Prompts().size(), 2);
    EXPECT_EQ(headless.Prompts()[1].kind, QStringLiteral("MessageBox"));
    EXPECT_EQ(headless.Prompts()[1].text, refusal);

    // The real dialog: the input's name typed and Enter, the refusal's box
    // closed with Enter, then another name.
    ShowingUiProvider shown;
    QStringList said;
    QStringList typed{QStringLiteral("labels"), QStringLiteral("other")};
    QPointer<QWidget> handled;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || QApplication::activeWindow() != modal)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box == handled)
                return;
            handled = box;
            said << box->text();
            pressKey(box, Qt::Key_Return);
        } else if (auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                   edit && !typed.isEmpty() && edit->hasFocus()) {
            edit->selectAll();
            for (const QChar c : typed.takeFirst())
                pressKey(edit, 0, QString(c));
            pressKey(edit, Qt::Key_Return);
        }
    });
    poll.start();
    const QString chosen =
        shown.SaveFileName(QStringLiteral("Save As"), dir.path(), QStringLiteral("PDF (*.pdf)|*.pdf"));
    poll.stop();
    EXPECT_EQ(chosen, other);
    EXPECT_EQ(said, QStringList{refusal});
    EXPECT_EQ(vdtest::readFile(input), QByteArray("%PDF- the file the job reads"));
}
