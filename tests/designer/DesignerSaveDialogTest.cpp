// File > Save As through Qt's own save dialog, shown offscreen and worked
// with the keyboard: a name typed without an extension is saved as a .vd3
// file, and a file of that name is replaced only after the dialog asked and
// the user said Yes.
#include "DesignerWindowFixture.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace {

// The real dialogs, offscreen.
struct ShownOffscreen : QtUiProvider {
    bool Headless() const override { return false; }
};

class DesignerSaveDialogTest : public DesignerWindowFixture {
protected:
    // What the user does in each window that opens while the command runs:
    // Act gets the window (a file dialog or a message box) once it is up,
    // and again when it is back on top after a window it opened.
    void whileRunning(const std::function<void(QWidget *)> &act, const std::function<void()> &command)
    {
        QPointer<QWidget> handled;
        const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
        // The timer dies with the call, so no look is left pending on its frame.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || w == handled)
                return;
            if (deadline.hasExpired()) {
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                return;
            }
            handled = w;
            // Acted on from the event loop, not from this timer: a window
            // opened by what Act does (the question of a file dialog) runs a
            // loop of its own, in which this timer has to look again.
            QTimer::singleShot(0, w, [w, &act] { act(w); });
        });
        poll.start();
        command();
        poll.stop();
    }
    // Types the name into the dialog's name field and presses Return.
    static void typeName(QFileDialog *dialog, const QString &name)
    {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static void clickButton(QMessageBox *box, QMessageBox::StandardButton which)
    {
        QAbstractButton *b = box->button(which);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    void setMemoText(const QString &text)
    {
        auto *memo = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
        ASSERT_NE(memo, nullptr);
        memo->SetText(text);
        form->SetModified(true);
    }

    ShownOffscreen shown;
};

TEST_F(DesignerSaveDialogTest, ABareNameGetsTheReportExtensionAndAFileIsReplacedOnlyAfterYes)
{
    TvdScopedUiProvider real(&shown);
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 20, 0, 40);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 0, 100, 20);
    reload();
    form->SetTemplatePath(dir.path());
    const QString label = dir.file(QStringLiteral("label.vd3"));

    // "label", Return: label.vd3 is written and named in the title.
    setMemoText(QStringLiteral("first"));
    QString proposed, filter;
    whileRunning(
        [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            proposed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            filter = dialog->selectedNameFilter();
            saveGrab(dialog->grab().toImage(), QStringLiteral("save-as-dialog.png"));
            typeName(dialog, QStringLiteral("label"));
        },
        [&] { clickMenu(QStringLiteral("FileMenu"), QStringLiteral("SaveAsCmd")); });
    EXPECT_EQ(proposed, QStringLiteral("Untitled.vd3"));
    EXPECT_EQ(filter, QStringLiteral("Report (*.vd3)"));
    ASSERT_TRUE(QFileInfo::exists(label));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("label"))));
    EXPECT_EQ(report->FileName(), label);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - label.vd3"));
    EXPECT_TRUE(vdtest::readFile(label).contains("first"));
    const QByteArray first = vdtest::readFile(label);

    // "label" again: the dialog asks; No keeps the file, and the dialog,
    // then cancelled, writes nothing.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::No ? "No" : "Yes");
        setMemoText(answer == QMessageBox::No ? QStringLiteral("second") : QStringLiteral("third"));
        QString asked;
        int dialogs = 0;
        whileRunning(
            [&](QWidget *w) {
                if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
                    // Back in the dialog after No: Escape leaves it.
                    if (++dialogs == 1)
                        typeName(dialog, QStringLiteral("label"));
                    else
                        QTest::keyClick(dialog, Qt::Key_Escape);
                } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    asked = box->text();
                    saveGrab(box->grab().toImage(), QStringLiteral("replace-question.png"));
                    clickButton(box, answer);
                }
            },
            [&] { clickMenu(QStringLiteral("FileMenu"), QStringLiteral("SaveAsCmd")); });
        EXPECT_EQ(asked, QStringLiteral("label.vd3 already exists.\nDo you want to replace it?"));
        if (answer == QMessageBox::No) {
            EXPECT_EQ(vdtest::readFile(label), first);
            EXPECT_TRUE(form->Modified());
        } else {
            EXPECT_TRUE(vdtest::readFile(label).contains("third"));
            EXPECT_FALSE(form->Modified());
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace
