// "Other..." of each colour picker in the designer opens the colour dialog at
// the colour the picker stands for, and OK without a change keeps it: the
// toolbar's font, fill and frame colour pickers (the first selected view's
// colour, black without a view) and the colour boxes of the fill and frame
// editors. Everything through the real windows, offscreen: the drop-down
// opened from its button, its Other... clicked, the colour dialog closed
// with Return where the keys are.
#include "common/ShownDialogs.h"
#include "designer/WiredWindowFixture.h"
#include "designer/controls/vdxColorComboBox.h"
#include "designer/controls/vdxSelectors.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "report/vdFont.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>

namespace {

// Works the windows that come up while Open runs: a colour picker that
// shows gets its Other... clicked, the colour dialog that follows is read
// and closed with Return, and an editor that has the keys gets its colour
// box clicked, then Esc once the colour dialog was answered.
class OtherDriver {
public:
    using ComboOf = std::function<TvdxColorComboBox *(QWidget *modal)>;
    explicit OtherDriver(ComboOf comboOf = {}) : m_comboOf(std::move(comboOf))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_waited.start();
        m_poll.start();
    }

    QStringList started; // each colour dialog's colour when it showed, "#rrggbb"
    QList<TColor> comboLeft; // the colour box's colour as the editor was left
    bool comboClicked = false;
    bool gaveUp = false;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        QWindow *keys = QGuiApplication::focusWindow();
        // The windows never came as they should: closed here, the test fails.
        if (m_waited.elapsed() > vdtest::kEventDeadlineMs) {
            gaveUp = true;
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        if (auto *dialog = qobject_cast<QColorDialog *>(modal)) {
            if (dialog == m_answered || !dialog->isVisible() || keys != dialog->windowHandle())
                return;
            m_answered = dialog;
            started << dialog->currentColor().name();
            QTest::keyClick(keys, Qt::Key_Return);
            return;
        }
        for (QWidget *w : QApplication::allWidgets())
            if (auto *picker = qobject_cast<TvdxColorSelector *>(w); picker && picker->isVisible()) {
                if (m_clicked.contains(picker))
                    return;
                m_clicked.insert(picker);
                // After this pass: the colour dialog runs a loop of its own,
                // in which this timer must fire again.
                QMetaObject::invokeMethod(
                    picker, [picker] { QTest::mouseClick(picker, Qt::LeftButton, {}, picker->ButtonRect().center()); },
                    Qt::QueuedConnection);
                return;
            }
        TvdxColorComboBox *combo = m_comboOf && modal ? m_comboOf(modal) : nullptr;
        if (!combo || keys != modal->windowHandle())
            return;
        if (!comboClicked) {
            comboClicked = true;
            QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
        } else if (!started.isEmpty()) {
            comboLeft << combo->Color();
            QTest::keyClick(keys, Qt::Key_Escape);
        }
    }

    ComboOf m_comboOf;
    QTimer m_poll;
    QElapsedTimer m_waited;
    QPointer<QColorDialog> m_answered;
    QSet<QWidget *> m_clicked;
};

class ColorOther : public WiredWindow {
protected:
    void SetUp() override
    {
        WiredWindow::SetUp();
        if (HasFatalFailure())
            return;
        memo1->Font()->SetColor(clBlack);
        memo1->SetFillType(ftBrush);
        brush()->SetBackColor(TColor(0x3366CC));
        memo1->Frame()->SetColor(TColor(0x00A47B));
        reload();
    }
    TvdxBrushFill *brush() const { return qobject_cast<TvdxBrushFill *>(memo1->Fill()); }
    // The object's node in the report tree, clicked.
    void pickInTree(TvdxComponent *c)
    {
        TvdxReportTreeForm *tree = reportTree();
        ASSERT_TRUE(tree);
        clickNode(tree->Tree(), tree->NodeOf(c));
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
    }
    // With c picked, the named button opens what it opens, worked by the
    // driver the caller made: its drop-down, or the editor of a button
    // without one.
    void openFrom(TvdxComponent *c, const char *name)
    {
        ASSERT_NO_FATAL_FAILURE(pickInTree(c));
        QToolButton *button = vdxDesignerButton(form, QString::fromLatin1(name));
        ASSERT_TRUE(button && button->isEnabled()) << name;
        if (button->menu())
            button->showMenu();
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }
    static TvdxColorComboBox *fillEditorBox(QWidget *modal)
    {
        auto *f = qobject_cast<TvdxFillEditorForm *>(modal);
        return f ? f->BrushBackColorCB : nullptr;
    }
    static QString rgb(TColor c) { return toQColor(c).name(); }
};

TEST_F(ColorOther, TheToolbarPickersStartAtTheSelectionsColour)
{
    const struct {
        const char *button;
        bool onMemo;                    // else the title band, which is no view
        std::function<TColor()> colour; // the memo's, after the dialog
        TColor expected;
    } cases[] = {
        {"FontColorB", true, [this] { return memo1->Font()->Color(); }, clBlack},
        {"FillColorB", true, [this] { return brush()->BackColor(); }, TColor(0x3366CC)},
        {"FrameColorB", true, [this] { return memo1->Frame()->Color(); }, TColor(0x00A47B)},
        {"FontColorB", false, nullptr, clBlack},
    };
    vdtest::ShownDialogs shown;
    TvdScopedUiProvider scopedShown(&shown);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.onMemo ? " on the memo" : " on the band"));
        OtherDriver driver;
        ASSERT_NO_FATAL_FAILURE(openFrom(c.onMemo ? static_cast<TvdxComponent *>(memo1) : title, c.button));
        EXPECT_FALSE(driver.gaveUp);
        ASSERT_EQ(driver.started.size(), 1) << "no colour dialog";
        EXPECT_EQ(driver.started[0], rgb(c.expected));
        if (c.colour) {
            EXPECT_EQ(c.colour(), c.expected) << "OK without a change changed the colour";
        }
        EXPECT_EQ(memo1->Font()->Color(), clBlack);
    }
}

// A picker once used starts at the next selection's colour, not at the one
// it was left with.
TEST_F(ColorOther, APickerUsedBeforeStartsAtTheNewSelectionsColour)
{
    auto *second = new TvdxMemoView(title);
    second->SetName(QStringLiteral("Memo2"));
    second->SetBounds(400, 10, 200, 30);
    second->Font()->SetColor(clRed);
    reload();
    vdtest::ShownDialogs shown;
    TvdScopedUiProvider scopedShown(&shown);
    for (const auto &[memo, expected] : {std::pair<TvdxMemoView *, TColor>{second, clRed}, {memo1, clBlack}}) {
        OtherDriver driver;
        ASSERT_NO_FATAL_FAILURE(openFrom(memo, "FontColorB"));
        EXPECT_FALSE(driver.gaveUp);
        ASSERT_EQ(driver.started.size(), 1);
        EXPECT_EQ(driver.started[0], rgb(expected)) << memo->Name().toStdString();
        EXPECT_EQ(memo->Font()->Color(), expected);
    }
}

// The colour boxes of the editors the toolbar opens start at their own colour.
TEST_F(ColorOther, TheEditorsColourBoxesStartAtTheirColour)
{
    const struct {
        const char *button;
        OtherDriver::ComboOf combo;
        TColor expected;
    } cases[] = {
        {"FillEditB", fillEditorBox, TColor(0x3366CC)},
        {"FrameEditB",
         [](QWidget *m) {
             auto *f = qobject_cast<TvdxFrameEditorForm *>(m);
             return f ? f->LineColorCB : nullptr;
         },
         TColor(0x00A47B)},
    };
    vdtest::ShownDialogs shown;
    TvdScopedUiProvider scopedShown(&shown);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        OtherDriver driver(c.combo);
        ASSERT_NO_FATAL_FAILURE(openFrom(memo1, c.button));
        EXPECT_FALSE(driver.gaveUp);
        EXPECT_TRUE(driver.comboClicked) << "the editor never had the keys";
        ASSERT_EQ(driver.started.size(), 1) << "no colour dialog";
        EXPECT_EQ(driver.started[0], rgb(c.expected));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(brush()->BackColor(), TColor(0x3366CC));
    EXPECT_EQ(memo1->Frame()->Color(), TColor(0x00A47B));
}

} // namespace

namespace {

// A view without a colour (a memo with no fill, a frame or font colour of
// clNone): the colour dialog cannot show "none" and opens at white, and OK
// without a change there keeps no colour. The design stays unmodified, the
// template Ctrl+S writes afterwards (the keys back in the designer) reads
// back without a fill, and the fill editor's colour box does the same.
class ColorOtherNone : public ColorOther {
protected:
    void SetUp() override
    {
        WiredWindow::SetUp();
        if (HasFatalFailure())
            return;
        memo1->Font()->SetColor(clNone);
        memo1->Frame()->SetColor(clNone);
        ASSERT_TRUE(brush());
        ASSERT_EQ(brush()->BackColor(), clNone) << "a new memo has no fill";
        file = dir.file(QStringLiteral("none.vd3"));
        report->SaveToFile(file);
        ASSERT_TRUE(form->LoadFile(file));
        memo1 = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
        ASSERT_TRUE(memo1);
        showActive();
        ASSERT_FALSE(form->Modified());
    }
    QString file;
};

TEST_F(ColorOtherNone, OkWithoutAChangeKeepsNoColour)
{
    const auto fillColour = [](TvdxMemoView *m) { return qobject_cast<TvdxBrushFill *>(m->Fill())->BackColor(); };
    const struct {
        const char *button;
        std::function<TColor(TvdxMemoView *)> colour;
        OtherDriver::ComboOf combo; // the editor's colour box, for an editor button
    } cases[] = {
        {"FillColorB", fillColour, nullptr},
        {"FrameColorB", [](TvdxMemoView *m) { return m->Frame()->Color(); }, nullptr},
        {"FontColorB", [](TvdxMemoView *m) { return m->Font()->Color(); }, nullptr},
        {"FillEditB", fillColour, fillEditorBox},
    };
    vdtest::ShownDialogs shown;
    TvdScopedUiProvider scopedShown(&shown);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        OtherDriver driver(c.combo);
        ASSERT_NO_FATAL_FAILURE(openFrom(memo1, c.button));
        EXPECT_FALSE(driver.gaveUp);
        ASSERT_EQ(driver.started.size(), 1) << "no colour dialog";
        EXPECT_EQ(driver.started[0], QStringLiteral("#ffffff"));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (c.combo)
            EXPECT_EQ(driver.comboLeft, QList<TColor>{clNone}) << "OK without a change gave the box a colour";
        EXPECT_EQ(c.colour(memo1), clNone) << "OK without a change gave a colour";
        EXPECT_FALSE(form->Modified()) << "OK without a change modified the design";
        EXPECT_TRUE(vdtest::waitUntil([&] { return QGuiApplication::focusWindow() == form->windowHandle(); }))
            << "the designer has not the keys back";
    }

    // Saved where the keys go (Save wants a change), and read back.
    ASSERT_TRUE(QFile::remove(file));
    form->ObjectModified(form);
    QWindow *keys = QGuiApplication::focusWindow();
    ASSERT_EQ(keys, form->windowHandle());
    QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(QFile::exists(file)) << "Ctrl+S went nowhere";
    TvdxReport back;
    back.LoadFromFile(file);
    auto *memo = qobject_cast<TvdxMemoView *>(back.FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(memo);
    auto *fill = qobject_cast<TvdxBrushFill *>(memo->Fill());
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->BackColor(), clNone);
    EXPECT_EQ(memo->Frame()->Color(), clNone);
    EXPECT_EQ(memo->Font()->Color(), clNone);
}

} // namespace
