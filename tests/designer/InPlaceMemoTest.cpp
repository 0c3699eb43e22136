// The text editor laid over a text object: when a release opens it (text
// tool; in the preview only with Alt on an object editable there), where it
// lies at the host's scale and offsets, what it loads, and that Esc drops the
// typing while Ctrl+Enter or leaving the object writes it back as exactly
// one modification. Also the full registration table of the in-place editors.
#include "common/TestSupport.h"
#include "designer/editors/inplace/vdxInPlaceTextEditors.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives one text editor directly, without a manager: a mouse release lays its control over the
// memo, keys go into the control, and the edit is then dropped or written back. A write back calls
// OnFinish from the event parameters, and the fixture records that call here, so a count of one
// rules out a missed or doubled commit. Ctrl+Enter passes no parameters, so the editor must still
// hold the callback from the release that opened it. The last test stands apart and reads the
// shared registry of editors.
struct InPlaceMemoFinish {
    int calls = 0;
    QObject *sender = nullptr;
    bool refresh = false, modified = false;
};

class InPlaceMemoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = new TvdxReportPage(&report);
        band = new TvdxMasterData(page);
        band->SetBounds(0, 40, 700, 100);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        memo->SetText(QStringLiteral("ab\r\ncd"));
        host.resize(800, 600);
        // A child widget reports isVisible() as false while its parent is hidden, so the checks on
        // the control need a shown host.
        host.show();
        editor = std::make_unique<TvdxInPlaceMemoEditor>(&TvdxMemoView::staticMetaObject, &host);
        editor->SetComponent(memo);
        editor->SetOffset(7, 3, 1.5);
    }
    TvdxInteractiveEventsParams params(TvdxDesignTool mode, TvdxInteractiveEventSender sender = esDesigner)
    {
        TvdxInteractiveEventsParams p;
        p.Sender = &host;
        p.EditMode = mode;
        p.EventSender = sender;
        p.OnFinish = [this](QObject *s, bool refresh, bool modified) {
            ++finish.calls;
            finish.sender = s;
            finish.refresh = refresh;
            finish.modified = modified;
        };
        return p;
    }
    QPlainTextEdit *control() const { return editor->InPlaceMemo(); }

    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo = nullptr;
    QWidget host;
    std::unique_ptr<TvdxInPlaceMemoEditor> editor;
    InPlaceMemoFinish finish;
};

TEST_F(InPlaceMemoFixture, TheTextToolOpensItOnTheScaledOffsetRectangle)
{
    auto p = params(dtSelect);
    EXPECT_FALSE(editor->DoMouseUp(20, 80, mbLeft, 0, p));
    EXPECT_FALSE(control()->isVisible());

    p = params(dtText);
    // The release stays free for the other editors.
    EXPECT_FALSE(editor->DoMouseUp(20, 80, mbLeft, 0, p));
    // The band's top 40 adds to the memo's 10. 10 * 1.5 + 7 = 22 and 50 * 1.5 + 3 = 78; the size
    // 200 x 20 scales to 300 x 30, which gives the corner 322, 108. A QRect made from two points
    // includes both, so it is 301 x 31.
    ASSERT_TRUE(control()->isVisible());
    // Left 10 and top 50 at scale 1.5, plus the offsets; one pixel more
    // on the right and bottom.
    EXPECT_EQ(control()->geometry(), QRect(QPoint(22, 78), QPoint(322, 108)));
    EXPECT_EQ(control()->toPlainText(), "ab\ncd");
    // The whole text is selected on opening: four letters and the break between the lines. Typing
    // therefore replaces it, which the tests below rely on.
    EXPECT_EQ(control()->textCursor().selectedText().size(), 5);
    EXPECT_TRUE(editor->DoMouseWheel(0, 120, QPoint(), p));
}

TEST_F(InPlaceMemoFixture, ThePreviewNeedsAltAndAnObjectEditableThere)
{
    // Shift state 2 is Alt. The first row has the right without Alt and the second Alt without the
    // right; neither opens, and 4 shows that another key does not stand in for Alt.
    const struct {
        TvdxShiftState shift;
        bool allow;
        bool opens;
    } cases[] = {{0, true, false}, {2, false, false}, {2, true, true}, {4, true, false}};
    for (const auto &c : cases) {
        memo->SetEditable(c.allow ? TvdxComponent::ferAllowInPreview : TvdxComponent::TvdxEditableRights());
        auto p = params(dtSelect, esPreview);
        editor->DoMouseUp(20, 80, mbLeft, c.shift, p);
        EXPECT_EQ(control()->isVisible(), c.opens) << c.shift << " " << c.allow;
        // Sent even when nothing opened, so that the next case starts with a closed control.
        QTest::keyClick(control(), Qt::Key_Escape);
        EXPECT_FALSE(control()->isVisible());
    }
    EXPECT_EQ(finish.calls, 0);
}

TEST_F(InPlaceMemoFixture, EscapeDropsTheTypingAndReportsNothing)
{
    auto p = params(dtText);
    editor->DoMouseUp(20, 80, mbLeft, 0, p);
    QTest::keyClicks(control(), "zz");
    QTest::keyClick(control(), Qt::Key_Escape);
    EXPECT_FALSE(control()->isVisible());
    EXPECT_EQ(memo->Text(), "ab\r\ncd\r\n");
    EXPECT_EQ(finish.calls, 0);
    EXPECT_FALSE(editor->Edited());
}

TEST_F(InPlaceMemoFixture, CtrlEnterWritesBackAsOneModification)
{
    auto p = params(dtText);
    editor->DoMouseUp(20, 80, mbLeft, 0, p);
    QTest::keyClicks(control(), "new");
    // Shift+Enter starts a new line inside the edit and does not finish it.
    QTest::keyClick(control(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(control(), "line");
    QTest::keyClick(control(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(control()->isVisible());
    EXPECT_EQ(memo->Text(), "new\r\nline\r\n");
    EXPECT_EQ(finish.calls, 1);
    // The memo is reported, not the host that was put in Sender.
    EXPECT_EQ(finish.sender, memo);
    EXPECT_TRUE(finish.refresh);
    EXPECT_TRUE(finish.modified);
    EXPECT_TRUE(editor->Edited());
    // Nothing left to write: leaving the object reports nothing more.
    auto leave = params(dtText);
    editor->FinalizeUI(leave);
    EXPECT_EQ(finish.calls, 1);
}

TEST_F(InPlaceMemoFixture, LeavingTheObjectCommitsAnOpenEditOnce)
{
    auto p = params(dtText);
    editor->DoMouseUp(20, 80, mbLeft, 0, p);
    QTest::keyClicks(control(), "x");
    auto leave = params(dtText);
    editor->FinalizeUI(leave);
    EXPECT_TRUE(leave.Refresh);
    EXPECT_FALSE(control()->isVisible());
    EXPECT_EQ(memo->Text(), "x\r\n");
    EXPECT_EQ(finish.calls, 1);

    // An unchanged edit writes nothing when the next release closes it.
    editor->DoMouseUp(20, 80, mbLeft, 0, p);
    auto next = params(dtSelect);
    // A release on an open edit closes it, and the select tool then opens nothing new. The count
    // stays at the one call from above.
    editor->DoMouseUp(20, 80, mbLeft, 0, next);
    EXPECT_FALSE(control()->isVisible());
    EXPECT_EQ(finish.calls, 1);
}

TEST_F(InPlaceMemoFixture, AClickElsewhereCommitsAnOpenEditOnce)
{
    QLineEdit other(&host);
    other.setGeometry(600, 500, 100, 20);
    other.show();
    host.activateWindow();
    // Focus moves between widgets of the active window, and the commit below hangs on the control
    // losing focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, vdtest::kEventDeadlineMs));
    auto p = params(dtText);
    editor->DoMouseUp(20, 80, mbLeft, 0, p);
    ASSERT_TRUE(control()->hasFocus());
    QTest::keyClicks(control(), "typed");
    // No editor method is called here; the loss of focus alone must commit the edit.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_TRUE(other.hasFocus());
    EXPECT_FALSE(control()->isVisible());
    EXPECT_EQ(memo->Text(), "typed\r\n");
    EXPECT_EQ(finish.calls, 1);
    EXPECT_TRUE(finish.modified);
}

TEST_F(InPlaceMemoFixture, OnlyTheClosingLineBreakIsLeftOut)
{
    // One closing break is removed and no more: "one" followed by two CRLF keeps its empty second
    // line.
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {{"one", "one"}, {"one\r\n\r\n", "one\n"}, {"", ""}, {"a\r\nb\r\n", "a\nb"}};
    for (const auto &c : cases) {
        memo->SetText(QString::fromUtf8(c.text));
        auto p = params(dtText);
        editor->DoMouseUp(20, 80, mbLeft, 0, p);
        EXPECT_EQ(control()->toPlainText(), QString::fromUtf8(c.shown)) << c.text;
        // Closes the control without writing, so the next case loads its own memo text afresh.
        QTest::keyClick(control(), Qt::Key_Escape);
    }
}

TEST(InPlaceRegistration, TheFullTableInItsOrder)
{
    // Start-up registered once; take it out and in again as start-up and exit do.
    vdxUnregisterInPlaceEditors();
    vdxRegisterInPlaceEditors();
    TvdxComponentEditorsClasses &reg = vdxInPlaceEditorRegistry();
    // Gives "name:visibility" for the editors of a class, or an empty list for a class that is not
    // registered. 2 stands for the designer, 3 for designer and preview.
    auto namesOf = [&](const QMetaObject *cls) {
        QStringList out;
        const int i = reg.IndexOf(QString::fromLatin1(cls->className()));
        if (i < 0)
            return out;
        TvdxComponentEditorsRegItem *item = reg.GetEditors(i);
        for (int k = 0; k < item->Count(); ++k)
            out << QString::fromLatin1(item->GetEditorClass(k)->Name) + u':'
                       + QString::number(item->GetEditorVisibility(k));
        return out;
    };
    const QStringList memo = namesOf(&TvdxMemoView::staticMetaObject);
    // Other modules may add their own after these.
    ASSERT_GE(memo.size(), 3);
    EXPECT_EQ(memo.mid(0, 3), (QStringList{"TvdxInPlaceDataFiledEditor:2", "TvdxInPlaceMemoEditor:3",
                                           "TvdxInPlaceDataLinkEditor:3"}));
    const QStringList picture = namesOf(&TvdxPictureView::staticMetaObject);
    ASSERT_GE(picture.size(), 2);
    EXPECT_EQ(picture.mid(0, 2), (QStringList{"TvdxInPlaceDataFiledEditor:2", "TvdxInPlaceDataLinkEditor:3"}));
    // The band's list is compared whole, so an editor added to it elsewhere would fail here.
    EXPECT_EQ(namesOf(&TvdxMasterData::staticMetaObject), (QStringList{"TvdxInPlaceBandEditor:2"}));
}

} // namespace
