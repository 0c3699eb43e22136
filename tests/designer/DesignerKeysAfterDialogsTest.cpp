// After every window the designer opens is closed by its key, the designer
// has the keyboard again, on a platform without a window manager (offscreen:
// nothing there hands the keys back): Ctrl+S, pressed where the keys go,
// saves the design. The windows are shown for real, each from its gesture:
// the object editors by a double click, the colour picker's Other... from
// the toolbar, the preview by Ctrl+P, File > Open by Ctrl+O.
#include "common/TestSupport.h"
#include "designer/WiredWindowFixture.h"
#include "designer/controls/vdxSelectors.h"
#include "preview/window/vdxPreviewForm.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>

namespace {

// The real windows, offscreen.
struct RealDialogsOffscreen : QtUiProvider {
    bool Headless() const override { return false; }
};

class KeysAfterDialogs : public WiredWindow {
protected:
    void SetUp() override
    {
        WiredWindow::SetUp();
        if (HasFatalFailure())
            return;
        sysMemo = new TvdxSysMemoView(title);
        sysMemo->SetName(QStringLiteral("SysMemo1"));
        sysMemo->SetBounds(400, 10, 200, 30);
        group = new TvdxGroupHeader(page);
        group->SetName(QStringLiteral("GroupHeader1"));
        group->SetBounds(0, 100, 700, 40);
        master = new TvdxMasterData(page);
        master->SetName(QStringLiteral("MasterData1"));
        master->SetBounds(0, 180, 700, 40);
        file = dir.file(QStringLiteral("keys.vd3"));
        report->SaveToFile(file);
        ASSERT_TRUE(form->LoadFile(file));
        showActive();
        // The report page, by its tab.
        for (int i = 0; i < form->Tabs()->count(); ++i)
            if (form->Tabs()->tabText(i) == QLatin1String("Page1"))
                clickTab(i);
        ASSERT_TRUE(form->Page() && form->Page()->Name() == QLatin1String("Page1"));
        ws = form->Workspace();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        ASSERT_EQ(QGuiApplication::focusWindow(), form->windowHandle());
    }
    void TearDown() override
    {
        TvdxPreviewForm::ShowModalHook() = nullptr;
        WiredWindow::TearDown();
    }
    TvdxComponent *object(const char *name) const
    {
        return qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
    }
    // The object's node in the report tree, clicked.
    void pickInTree(const char *name)
    {
        TvdxComponent *c = object(name);
        ASSERT_TRUE(c) << name;
        TvdxReportTreeForm *tree = reportTree();
        ASSERT_TRUE(tree);
        clickNode(tree->Tree(), tree->NodeOf(c));
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
    }
    // Picked, then double-clicked near its lower right corner, clear of what it holds.
    void doubleClickObject(const char *name)
    {
        pickInTree(name);
        TvdxComponent *c = object(name);
        const QPoint p = at(double(c->AbsLeft() + c->Width()) - 10, double(c->AbsTop() + c->Height()) - 4);
        move(p);
        QTest::mouseDClick(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }
    // A key pressed where the keyboard goes.
    static void press(int key, Qt::KeyboardModifiers mods = {})
    {
        QWindow *keys = QGuiApplication::focusWindow();
        ASSERT_TRUE(keys) << "no window has the keyboard";
        QTest::keyClick(keys, Qt::Key(key), mods);
        QApplication::processEvents();
    }
    QByteArray design() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        report->SaveToStream(buffer, true, false, false);
        return buffer.data();
    }

    QString file;
    TvdxSysMemoView *sysMemo = nullptr;
    TvdxGroupHeader *group = nullptr;
    TvdxMasterData *master = nullptr;
};

TEST_F(KeysAfterDialogs, CtrlSSavesAfterEachWindowTheDesignerOpens)
{
    const struct {
        const char *window;
        const char *className; // of the modal window that shows
        int closingKey;        // pressed in it, where its keys go
        std::function<void()> open;
    } cases[] = {
        {"Memo editor", "TvdxMemoEditorForm", Qt::Key_Escape, [this] { doubleClickObject("Memo1"); }},
        {"Select DataSet editor", "TvdxDataBandEditorForm", Qt::Key_Escape,
         [this] { doubleClickObject("MasterData1"); }},
        {"Group editor", "TvdxGroupEditorForm", Qt::Key_Escape,
         [this] { doubleClickObject("GroupHeader1"); }},
        {"System Memo editor", "TvdxSysMemoEditorForm", Qt::Key_Escape,
         [this] { doubleClickObject("SysMemo1"); }},
        {"colour picker's Other...", "QColorDialog", Qt::Key_Return,
         [this] {
             pickInTree("Memo1");
             QToolButton *button = vdxDesignerButton(form, QStringLiteral("FontColorB"));
             ASSERT_TRUE(button);
             ASSERT_TRUE(button->menu());
             auto *picker = button->menu()->findChild<TvdxColorSelector *>();
             ASSERT_TRUE(picker);
             // Once the drop-down shows, its Other... button is clicked.
             QTimer shows;
             shows.setInterval(10);
             QObject::connect(&shows, &QTimer::timeout, picker, [&shows, picker] {
                 if (!picker->isVisible())
                     return;
                 shows.stop();
                 QTest::mouseClick(picker, Qt::LeftButton, {}, picker->ButtonRect().center());
             });
             shows.start();
             button->showMenu();
             EXPECT_FALSE(shows.isActive()) << "the drop-down never showed";
         }},
        {"preview", "TvdxPreviewForm", Qt::Key_Escape, [] { press(Qt::Key_P, Qt::ControlModifier); }},
        {"File > Open", "QFileDialog", Qt::Key_Escape, [] { press(Qt::Key_O, Qt::ControlModifier); }},
    };
    // The preview runs as the product runs it on a display.
    TvdxPreviewForm::ShowModalHook() = [](TvdxPreviewForm *preview) { return preview->RunModal(); };
    RealDialogsOffscreen shown;
    TvdScopedUiProvider scopedShown(&shown);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_EQ(QGuiApplication::focusWindow(), form->windowHandle());
        // Each modal window, once it has the keys, gets the closing key.
        QStringList seen;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            QWindow *keys = QGuiApplication::focusWindow();
            if (!modal || modal == form || !modal->isVisible() || !keys || keys != modal->windowHandle())
                return;
            seen << QString::fromLatin1(modal->metaObject()->className());
            QTest::keyClick(keys, Qt::Key(c.closingKey));
        });
        poll.start();
        c.open();
        poll.stop();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(seen, QStringList{QString::fromLatin1(c.className)});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        // Handed over through the window system's queue.
        EXPECT_TRUE(vdtest::waitUntil([&] { return QGuiApplication::focusWindow() == form->windowHandle(); }))
            << "the designer has not the keys back";
        form->ObjectModified(form);
        ASSERT_TRUE(form->Modified());
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(form->Modified()) << "Ctrl+S went nowhere";
        EXPECT_EQ(vdtest::withoutSaveTime(vdtest::readFile(file)).toStdString(), vdtest::withoutSaveTime(design()).toStdString());
        if (QGuiApplication::focusWindow() != form->windowHandle()) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        }
    }
}

} // namespace
