// The code editor's text model and editing keys, driven by real key and
// mouse events offscreen: undo snapshots, find, marks that follow the text,
// comments and indentation, the caret and scrolling, the gutter.
#include "designer/scripteditor/vdxSynMemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test a shown and focused editor of fixed size, to which keys and mouse events are
// sent as a user would produce them. The tests put text in with SetLines, place the caret with
// SetPos, send the event, and then read lines, caret, marks or painted pixels. Points hold the
// column first and the line second, both 1-based, while bookmark calls count lines from 0.
// Anything measured by painting, such as the gutter width or the number of text calls, is up to
// date only after the viewport has been grabbed.
struct SyntaxMemoFixture : ::testing::Test {
    void SetUp() override
    {
        memo = std::make_unique<TvdxSyntaxMemo>();
        memo->resize(600, 400);
        memo->show();
        memo->setFocus();
        memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
    }
    void type(const QString &s) { QTest::keyClicks(memo.get(), s); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(memo.get(), k, m); }
    QStringList lines() const { return memo->Lines(); }
    // Numbers the lines from 1, so line n holds the text linen and a test can tell where a line
    // has moved.
    void setLines(int n)
    {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QStringLiteral("line%1").arg(i);
        memo->SetLines(l);
    }
    std::unique_ptr<TvdxSyntaxMemo> memo;
};

using SyntaxMemoEditing = SyntaxMemoFixture;

TEST_F(SyntaxMemoEditing, TypingEnterTypingUndoesInTwoSteps)
{
    type(QStringLiteral("x"));
    key(Qt::Key_Return);
    type(QStringLiteral("y"));
    EXPECT_EQ(lines(), QStringList({"x", "y"}));
    // The first undo removes just the y. The second takes back x and the line break together:
    // typing after Enter opens a new step, but this Enter did not.
    memo->Undo();
    EXPECT_EQ(lines(), QStringList({"x", ""}));
    memo->Undo();
    EXPECT_EQ(lines(), QStringList({""}));
}

// Every kind of line break ends a line, a CR LF pair once; a final break
// ends the last line; empty lines stay.
TEST_F(SyntaxMemoEditing, SetTextSplitsOnEveryKindOfLineBreak)
{
    // An empty text is still one empty line, never none. LF followed by CR is no pair and so makes
    // two breaks with an empty line between. In CR CR LF LF the middle two form a pair, which
    // leaves three breaks and three empty lines.
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\r\n\n", {"", "", ""}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r", {"a"}},
    };
    for (const auto &c : cases) {
        memo->SetText(QString::fromLatin1(c.text));
        // Percent encoding makes the line breaks in the input readable when a case fails.
        EXPECT_EQ(lines(), c.lines) << QByteArray(c.text).toPercentEncoding().constData();
    }
}

TEST_F(SyntaxMemoEditing, UndoKeepsTheStateBeforeDeleting)
{
    type(QStringLiteral("abc"));
    // Each Backspace is a step of its own, unlike the three letters typed before, which go back as
    // one.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines(), QStringList({"a"}));
    memo->Undo();
    EXPECT_EQ(lines(), QStringList({"ab"}));
    memo->Undo();
    EXPECT_EQ(lines(), QStringList({"abc"}));
    memo->Undo();
    EXPECT_EQ(lines(), QStringList({""}));
    memo->Undo(); // nothing left: no change, no crash
    EXPECT_EQ(lines(), QStringList({""}));
}

TEST_F(SyntaxMemoEditing, UndoEntryStoresCaretRightAligned)
{
    setLines(20);
    memo->SetPos(7, 12);
    type(QStringLiteral("z"));
    ASSERT_EQ(memo->UndoCount(), 1);
    // An entry starts with the caret as two numbers, column then line, each set right in five
    // places.
    EXPECT_TRUE(memo->UndoEntries().first().startsWith(QStringLiteral("    7   12")));
    memo->Undo();
    EXPECT_EQ(memo->GetPos(), QPoint(7, 12));
}

TEST_F(SyntaxMemoEditing, UndoListHoldsAtMost32Entries)
{
    // Each Enter here stores a snapshot of the text before it, so the 33rd pushes out the oldest.
    for (int i = 0; i < 33; ++i)
        key(Qt::Key_Return);
    EXPECT_EQ(memo->UndoCount(), 32);
    // More undos than entries, so the list is surely used up. The snapshot before the nth Enter
    // holds n lines; with the first one gone, the oldest left has 2.
    for (int i = 0; i < 40; ++i)
        memo->Undo();
    // The first state is gone with the 33rd snapshot: one empty line stays.
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(SyntaxMemoEditing, FindHitsBothOccurrencesAlsoInOneLineText)
{
    // The text of a single line is tried apart, since there the second hit has to be found with no
    // further line to go on to.
    for (const QStringList &text : {QStringList{"abab", "x"}, QStringList{"abab"}}) {
        memo->SetLines(text);
        int from = 0;
        ASSERT_TRUE(memo->Find(QStringLiteral("ab"), false, from));
        EXPECT_EQ(memo->SelStart(), QPoint(1, 1));
        EXPECT_EQ(memo->SelEnd(), QPoint(3, 1));
        // Find moves from to the place where the next search starts. The hit covers columns 1 and
        // 2 and the selection's end is exclusive, so both stand at 3 and the second hit is not
        // skipped.
        EXPECT_EQ(from, 3);
        ASSERT_TRUE(memo->Find(QStringLiteral("AB"), false, from));
        EXPECT_EQ(memo->SelStart(), QPoint(3, 1));
        // Nothing follows the second hit, and the search does not start over from the top.
        EXPECT_FALSE(memo->Find(QStringLiteral("ab"), false, from));
        // Back to the start, now with case respected, so the capital AB finds nothing.
        from = 0;
        EXPECT_FALSE(memo->Find(QStringLiteral("AB"), true, from));
    }
}

TEST_F(SyntaxMemoEditing, TypingInVirtualSpacePadsToTheCaret)
{
    memo->SetLines({QStringLiteral("ab")});
    // The caret may stand behind the end of a line. Typing at column 10 after ab first adds 7
    // blanks, so that x becomes the tenth character.
    memo->SetPos(10, 1);
    type(QStringLiteral("x"));
    EXPECT_EQ(lines().first(), QStringLiteral("ab       x"));
    EXPECT_EQ(memo->GetPos(), QPoint(11, 1));
}

TEST_F(SyntaxMemoEditing, EnterKeepsTheWholeOfALongLineAndIndents)
{
    // Longer than the 1024 columns the caret can reach, so a split limited to that range would
    // lose characters.
    const QString longTail(3000, QLatin1Char('q'));
    memo->SetLines({QStringLiteral("    ab") + longTail});
    memo->SetPos(7, 1);
    key(Qt::Key_Return);
    ASSERT_EQ(lines().size(), 2);
    EXPECT_EQ(lines()[0], QStringLiteral("    ab"));
    // The new line repeats the four blanks that the broken line starts with, and the caret stands
    // behind them in column 5.
    EXPECT_EQ(lines()[1], QStringLiteral("    ") + longTail);
    EXPECT_EQ(memo->GetPos(), QPoint(5, 2));
}

TEST_F(SyntaxMemoEditing, EnterAndDeleteMoveBreakpointsWithTheirText)
{
    setLines(10);
    memo->AddBreakPoint(4);
    memo->AddBreakPoint(5);
    memo->AddBreakPoint(7);
    memo->SetPos(1, 5);
    key(Qt::Key_Return);
    EXPECT_TRUE(memo->IsBreakPoint(4));
    EXPECT_FALSE(memo->IsBreakPoint(5));
    EXPECT_TRUE(memo->IsBreakPoint(6));
    EXPECT_TRUE(memo->IsBreakPoint(8));
    // Delete at the end of line 6 joins line 7: 8 -> 7.
    memo->SetPos(6, 6);
    // End goes behind line5, so Delete removes the line break and pulls up line6 from below.
    key(Qt::Key_End);
    key(Qt::Key_Delete);
    EXPECT_EQ(lines()[5], QStringLiteral("line5line6"));
    EXPECT_TRUE(memo->IsBreakPoint(7));
    EXPECT_FALSE(memo->IsBreakPoint(8));
}

TEST_F(SyntaxMemoEditing, JoinedLinesNeverCarryTwoBreakpoints)
{
    setLines(6);
    memo->AddBreakPoint(2);
    memo->AddBreakPoint(3);
    memo->SetPos(1, 3);
    key(Qt::Key_Backspace); // line 3 joins line 2
    // Both joined lines had a breakpoint; just one may remain, on the line that took the text.
    ASSERT_EQ(memo->BreakPoints().size(), 1u);
    EXPECT_EQ(memo->BreakPoints().front()->Line, 2);
    EXPECT_EQ(lines()[1], QStringLiteral("line2line3"));
    // A multi-line replacement shifts by its line-count change.
    memo->AddBreakPoint(5);
    // The selection touches three lines and the new text has four, so everything below moves down
    // by one and the breakpoint on 5 goes to 6.
    memo->SetSelStart(QPoint(1, 1));
    memo->SetSelEnd(QPoint(3, 3));
    memo->SetSelText(QStringLiteral("A\r\nB\r\nC\r\nD"));
    EXPECT_TRUE(memo->IsBreakPoint(6));
    for (const auto &bp : memo->BreakPoints())
        EXPECT_LE(bp->Line, int(lines().size()));
}

TEST_F(SyntaxMemoEditing, UndoLeavesNoMarkBeyondTheText)
{
    setLines(3);
    memo->SetPos(1, 3);
    key(Qt::Key_End);
    key(Qt::Key_Return);
    QTest::keyClicks(memo.get(), QStringLiteral("more"));
    memo->AddBreakPoint(4);
    memo->AddBookmark(3, 1);
    // Two steps: the first removes the typed word, the second the line itself, and with it both
    // marks have to go.
    memo->Undo();
    memo->Undo();
    EXPECT_EQ(lines().size(), 3);
    EXPECT_FALSE(memo->IsBreakPoint(4));
    EXPECT_EQ(memo->Bookmark(1), -1);
}

TEST_F(SyntaxMemoEditing, BreakpointsNeedANonBlankLine)
{
    memo->SetLines({QStringLiteral("a"), QString(), QStringLiteral("   "), QStringLiteral("last")});
    memo->AddBreakPoint(2);
    memo->AddBreakPoint(3);
    memo->AddBreakPoint(5);
    memo->AddBreakPoint(0);
    memo->AddBreakPoint(4);
    memo->AddBreakPoint(1, QStringLiteral("x > 1"));
    // A second call for a line that has a breakpoint neither adds another nor wipes its condition.
    memo->AddBreakPoint(1);
    ASSERT_EQ(memo->BreakPoints().size(), 2u);
    // The list keeps the order of adding, not of lines, so the breakpoint on 4 comes before the
    // one on 1.
    EXPECT_EQ(memo->BreakPoints()[0]->Line, 4);
    EXPECT_EQ(memo->GetBreakPointCondition(1), QStringLiteral("x > 1"));
    memo->ToggleBreakPoint(4);
    EXPECT_FALSE(memo->IsBreakPoint(4));
    memo->AddBreakPoint(4, QString(), QStringLiteral("F4"));
    memo->DeleteF4BreakPoints();
    EXPECT_FALSE(memo->IsBreakPoint(4));
    EXPECT_TRUE(memo->IsActiveBreakPoint(1));
}

TEST_F(SyntaxMemoEditing, CtrlSlashTogglesTheLineComment)
{
    memo->SetLines({QStringLiteral("  x := 1;"), QStringLiteral("y")});
    key(Qt::Key_Slash, Qt::ControlModifier);
    // The marker goes to column 1, before the indentation, so removing it restores the line
    // exactly.
    EXPECT_EQ(lines()[0], QStringLiteral("//  x := 1;"));
    // The caret steps to the next line after a toggle, which is why the test sets it back before
    // pressing the keys again.
    EXPECT_EQ(memo->GetPos().y(), 2);
    memo->SetPos(1, 1);
    key(Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(lines()[0], QStringLiteral("  x := 1;"));
    // Three lines, one without the marker: all get it.
    memo->SetLines({QStringLiteral("//a"), QStringLiteral("b"), QStringLiteral("//c")});
    memo->SetSelStart(QPoint(1, 1));
    memo->SetSelEnd(QPoint(2, 3));
    key(Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(lines(), QStringList({"////a", "//b", "////c"}));
}

TEST_F(SyntaxMemoEditing, CtrlIAndCtrlUIndentTheSelectedLines)
{
    setLines(7);
    memo->SetSelStart(QPoint(5, 3));
    memo->SetSelEnd(QPoint(1, 6));
    key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(lines()[1], QStringLiteral("line2"));
    EXPECT_EQ(lines()[2], QStringLiteral("  line3"));
    EXPECT_EQ(lines()[4], QStringLiteral("  line5"));
    EXPECT_EQ(lines()[5], QStringLiteral("line6"));
    // The same lines are still selected after the indent, so Ctrl+U takes back just the two
    // blanks.
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(lines()[2], QStringLiteral("line3"));
}

TEST_F(SyntaxMemoEditing, BackspaceUnindentsToTheLineAbove)
{
    memo->SetLines({QStringLiteral("begin"), QStringLiteral("  if x then"), QStringLiteral("      y;")});
    // The caret stands before the y, with nothing but six blanks to its left. Backspace goes back
    // to the two blanks of the line above and so removes four characters.
    memo->SetPos(7, 3);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines()[2], QStringLiteral("  y;"));
    EXPECT_EQ(memo->GetPos(), QPoint(3, 3));
    // No less indented line above: one character, as any Backspace.
    memo->SetLines({QStringLiteral("    a"), QStringLiteral("    b")});
    memo->SetPos(5, 2);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines()[1], QStringLiteral("   b"));
    // The first line has no line above it to align with, so again one character goes.
    memo->SetPos(5, 1);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines()[0], QStringLiteral("   a"));
}

TEST_F(SyntaxMemoEditing, TabStopsBelowOneCountAsOne)
{
    // A distance of 0 would give Tab nowhere to go, so it is raised to 1.
    memo->SetTabStops(0);
    EXPECT_EQ(memo->TabStops(), 1);
    memo->SetTabStops(4);
    memo->SetLines({QStringLiteral("x")});
    // With a distance of 4 the stops are at columns 1, 5 and 9. From column 2, Tab fills in three
    // blanks and ends in column 5.
    memo->SetPos(2, 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(lines()[0], QStringLiteral("x   "));
    EXPECT_EQ(memo->GetPos(), QPoint(5, 1));
}

TEST_F(SyntaxMemoEditing, CtrlDeleteDeletesNothingLeftOfTheCaret)
{
    memo->SetLines({QStringLiteral("alpha beta")});
    // The caret is in the middle of alpha: the rest of the word goes, while al to its left and the
    // blank behind the word stay.
    memo->SetPos(3, 1);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(lines()[0], QStringLiteral("al beta"));
    memo->SetLines({QStringLiteral("alpha")});
    // Behind the last character there is nothing to the right, and the word before the caret must
    // not be taken instead.
    memo->SetPos(6, 1);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(lines()[0], QStringLiteral("alpha"));
}

TEST_F(SyntaxMemoEditing, CtrlYRemovesTheLineAndItsMarks)
{
    setLines(4);
    memo->AddBreakPoint(2);
    memo->AddBreakPoint(3);
    memo->SetPos(1, 2);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(lines(), QStringList({"line1", "line3", "line4"}));
    ASSERT_EQ(memo->BreakPoints().size(), 1u);
    EXPECT_EQ(memo->BreakPoints()[0]->Line, 2);
    memo->Undo();
    EXPECT_EQ(lines().size(), 4);
}

TEST_F(SyntaxMemoEditing, KeysTypeTextUnlessCtrlWithoutAlt)
{
    memo->KeyPress(QStringLiteral("a"), Qt::ControlModifier);
    // Ctrl together with Alt types a character because some keyboard layouts report AltGr that
    // way. Ctrl alone is for commands.
    memo->KeyPress(QStringLiteral("b"), Qt::ControlModifier | Qt::AltModifier);
    // A control character adds no text, even without a modifier.
    memo->KeyPress(QStringLiteral("\x01"));
    memo->KeyPress(QStringLiteral("c"));
    memo->KeyPress(QStringLiteral(" "));
    EXPECT_EQ(lines()[0], QStringLiteral("bc "));
}

TEST_F(SyntaxMemoEditing, ClipboardCutPaste)
{
    memo->SetLines({QStringLiteral("one two")});
    memo->SetSelStart(QPoint(1, 1));
    memo->SetSelEnd(QPoint(4, 1));
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(lines()[0], QStringLiteral(" two"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one"));
    key(Qt::Key_End);
    // Text from other programs ends lines with LF only.
    QApplication::clipboard()->setText(QStringLiteral("a\nb"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lines(), QStringList({" twoa", "b"}));
    EXPECT_EQ(memo->GetPos(), QPoint(2, 2));
}

using SyntaxMemoDisplay = SyntaxMemoFixture;

TEST_F(SyntaxMemoDisplay, SetPosClampsToTheText)
{
    setLines(3);
    // Columns stop at 1024 but not at the end of the text, since the caret may stand in the empty
    // space. Lines are kept between 1 and the last one.
    memo->SetPos(5000, 0);
    EXPECT_EQ(memo->GetPos(), QPoint(1024, 1));
    memo->SetPos(-3, 99);
    EXPECT_EQ(memo->GetPos(), QPoint(1, 3));
}

TEST_F(SyntaxMemoDisplay, CaretMovesScrollBothWays)
{
    setLines(500);
    const QPoint win = memo->WindowSize();
    ASSERT_GT(win.y(), 3);
    // Far to the right and far down, so both offsets have to change. The column lies beyond the
    // text, which scrolls all the same.
    memo->SetPos(300, 400);
    EXPECT_GT(memo->Offset().x(), 0);
    EXPECT_GE(400, memo->Offset().y() + 1);
    EXPECT_LE(400, memo->Offset().y() + win.y());
    memo->SetPos(1, 1);
    EXPECT_EQ(memo->Offset(), QPoint(0, 0));
}

TEST_F(SyntaxMemoDisplay, CtrlShiftDigitSetsAndClearsBookmarks)
{
    setLines(5);
    memo->SetPos(1, 2);
    key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->IsBookmark(1), 3);
    key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->IsBookmark(1), -1);
    // The line now has bookmark 2. Ctrl+Shift+3 neither replaces it nor sets 3 elsewhere, as one
    // line holds one bookmark.
    memo->AddBookmark(1, 2);
    key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->IsBookmark(1), 2);
    EXPECT_EQ(memo->Bookmark(3), -1);
    memo->SetPos(1, 5);
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(memo->GetPos(), QPoint(1, 2));
}

TEST_F(SyntaxMemoDisplay, LineNumbersWidenTheGutter)
{
    setLines(2000);
    const int before = memo->GutterWidth();
    memo->SetPos(1, 1000);
    // The gutter takes its new width while painting, so the grab must come before GutterWidth is
    // read.
    QImage img = memo->viewport()->grab().toImage();
    ASSERT_FALSE(img.isNull());
    QFont nf(QStringLiteral("Tahoma"));
    // The number font is 11 pixels high at 96 dots per inch and grows with the resolution, so the
    // expected width has to be measured the same way.
    nf.setPixelSize(11 * memo->CurrentPPI() / 96);
    const int need = QFontMetrics(nf).horizontalAdvance(QStringLiteral("1000")) + 10;
    // The width is that of the widest number shown plus 10, but never less than it was before.
    EXPECT_EQ(memo->GutterWidth(), std::max(before, need));
    // Line numbers are drawn in sky blue in the grey gutter: bluish pixels there.
    bool found = false;
    for (int y = 0; y < img.height() && !found; ++y)
        for (int x = 3; x < memo->GutterWidth() - 5 && !found; ++x)
            found = img.pixelColor(x, y).blue() - img.pixelColor(x, y).red() > 30;
    EXPECT_TRUE(found);
}

TEST_F(SyntaxMemoDisplay, GutterClickTogglesABreakpoint)
{
    setLines(10);
    const int h = memo->CharHeight();
    QWidget *vp = memo->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(5, h * 3 + h / 2));
    EXPECT_TRUE(memo->IsBreakPoint(4));
    // Press in the gutter, release in the text: nothing.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(5, h * 5 + h / 2));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, h * 5 + h / 2));
    EXPECT_FALSE(memo->IsBreakPoint(6));
    // The breakpoint circle is red.
    const QImage img = vp->grab().toImage();
    EXPECT_EQ(img.pixelColor(7, h * 3 + 9), QColor(Qt::red));
}

TEST_F(SyntaxMemoDisplay, RightClickWithoutSelectionDisablesCutCopyDelete)
{
    setLines(3);
    memo->SetPos(3, 2);
    // With text on the clipboard Paste must be enabled, even though nothing is selected.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    QTest::mouseClick(memo->viewport(), Qt::RightButton, {}, QPoint(200, 5));
    const auto actions = memo->PopupMenu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Cut"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_EQ(memo->GetPos(), QPoint(3, 2));
    // With the host's watch list: a last item while text is selected.
    QString watched;
    // Without this handler the editor has no one to pass a watch expression to.
    memo->SetAddWatchHandler([&](const QString &e) { watched = e; });
    memo->SetSelStart(QPoint(1, 1));
    memo->SetSelEnd(QPoint(6, 1));
    QTest::mouseClick(memo->viewport(), Qt::RightButton, {}, QPoint(200, 5));
    EXPECT_TRUE(memo->AddWatchAction()->isVisible());
    EXPECT_EQ(memo->AddWatchAction()->text(), QStringLiteral("Add Watch (line1)"));
    // The list taken earlier holds the same actions, so it shows their state after the second
    // click too.
    EXPECT_TRUE(actions[0]->isEnabled());
    key(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(watched, QStringLiteral("line1"));
}

TEST_F(SyntaxMemoDisplay, FixedPitchFontsDrawRunsAsOneText)
{
    memo->SetLines({QStringLiteral("begin x := 1; end.")});
    memo->viewport()->grab();
    ASSERT_TRUE(memo->IsMonoType());
    // Runs: "begin", " ", "x", " ", ":=", ... one text call each, not per character.
    EXPECT_GT(memo->LastPaintTextCalls(), 3);
    // The line has 18 characters, so 18 calls or more would mean one for each character.
    EXPECT_LT(memo->LastPaintTextCalls(), 18);
    // Any fixed-pitch font does; a proportional one keeps the grid by drawing
    // each character in its own cell.
    memo->SetEditorFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    // The count belongs to the last paint, so each change of font needs a new grab before it is
    // read.
    memo->viewport()->grab();
    EXPECT_TRUE(memo->IsMonoType());
    EXPECT_GT(memo->LastPaintTextCalls(), 3);
    EXPECT_LT(memo->LastPaintTextCalls(), 18);
    memo->SetEditorFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    memo->viewport()->grab();
    EXPECT_FALSE(memo->IsMonoType());
    // Characters drawn into their own cells are not counted as text runs, so a proportional font
    // leaves the count at 0.
    EXPECT_EQ(memo->LastPaintTextCalls(), 0);
}

// Numbers stand on lines 5, 10, 15 and so on, above where the line dot is.
TEST_F(SyntaxMemoDisplay, LineNumbersOnEveryFifthLine)
{
    setLines(16);
    const QImage img = memo->viewport()->grab().toImage();
    const int h = memo->CharHeight();
    auto numbered = [&](int line) {
        const int y = (line - 1) * h;
        // Only pixel rows 2 to 7 of the line are searched. The dot of an unnumbered line sits
        // lower, so it is not taken for a number.
        for (int yy = y + 2; yy < y + 8; ++yy)
            for (int x = 3; x < memo->GutterWidth() - 5; ++x)
                if (img.pixelColor(x, yy).blue() - img.pixelColor(x, yy).red() > 30)
                    return true;
        return false;
    };
    // All 16 lines must be inside the picture, or the search would read pixels outside it.
    ASSERT_GT(img.height(), 16 * h);
    for (int line = 1; line <= 16; ++line)
        EXPECT_EQ(numbered(line), line % 5 == 0) << line;
}

TEST_F(SyntaxMemoDisplay, ActiveLineAndSelectionPaintInBlockColour)
{
    setLines(5);
    memo->SetActiveLine(2);
    const int h = memo->CharHeight();
    const QImage img = memo->viewport()->grab().toImage();
    // The point lies near the right edge, far behind the short text, so the whole row has to be
    // filled and not just the part under the letters.
    EXPECT_EQ(img.pixelColor(img.width() - 30, h + h / 2), memo->BlockColor);
    EXPECT_NE(img.pixelColor(img.width() - 30, 3 * h + h / 2), memo->BlockColor);
}

// Run texts are laid out once and kept: a repaint from them, after scrolling
// away and back or after an attribute font changed, draws what an editor
// painting them for the first time draws.
TEST_F(SyntaxMemoDisplay, RepaintsFromKeptTextsMatchAFreshEditor)
{
    QStringList l;
    // Two-digit line numbers only: a wider number would widen the gutter for good.
    for (int i = 0; i < 90; ++i)
        l << QStringLiteral("  begin x%1 := 'abc' + %1; { note } end;").arg(i);
    // Builds the reference picture: an editor of the same size and language that has never painted
    // these lines before. A keyword font, if given, is set before the text.
    auto fresh = [&](const QFont *keyword) {
        auto m = std::make_unique<TvdxSyntaxMemo>();
        m->resize(600, 400);
        m->show();
        m->SetSyntax(QStringLiteral("VevuvaRirivo"));
        if (keyword)
            m->KeywordAttr = *keyword;
        m->SetLines(l);
        return m->viewport()->grab().toImage();
    };
    // The reference editors are never given the focus, so this one gives it up to be painted in
    // the same state.
    memo->clearFocus();
    memo->SetLines(l);
    const QImage first = memo->viewport()->grab().toImage();
    memo->SetPos(1, 80);
    // Makes sure the first lines really left the window; otherwise coming back would repaint
    // nothing that had gone.
    ASSERT_GT(memo->Offset().y(), 40);
    memo->viewport()->grab();
    memo->SetPos(1, 1);
    EXPECT_EQ(memo->viewport()->grab().toImage(), first);
    EXPECT_EQ(fresh(nullptr), first);
    QFont italic = memo->KeywordAttr;
    italic.setItalic(true);
    memo->KeywordAttr = italic;
    // KeywordAttr is a plain field, so assigning it tells the editor nothing. The update is needed
    // before the next paint can use the new font.
    memo->UpdateView();
    const QImage changed = memo->viewport()->grab().toImage();
    // A picture equal to the first would mean the texts laid out with the old font were still in
    // use.
    EXPECT_NE(changed, first);
    EXPECT_EQ(fresh(&italic), changed);
}

TEST_F(SyntaxMemoDisplay, StatusMessageShowsUntilTheCaretMoves)
{
    memo->ShowMessage(QStringLiteral("Parameters: (x)"));
    const QImage img = memo->viewport()->grab().toImage();
    // The message is drawn as a strip along the bottom edge, so a point just above the lower left
    // corner has its dark red.
    EXPECT_EQ(img.pixelColor(2, img.height() - 3), QColor(128, 0, 0));
    memo->SetPos(2, 1);
    EXPECT_TRUE(memo->Message().isEmpty());
}

} // namespace

namespace {

using SyntaxMemoBadInput = SyntaxMemoFixture;

TEST_F(SyntaxMemoBadInput, HugeLinesAndTextsLoseNothing)
{
    // More than a million characters in one line, far beyond the 1024 columns the caret can reach.
    const QString big(1 << 20, QLatin1Char('w'));
    memo->SetText(QStringLiteral("begin\r\n") + big + QStringLiteral("\r\nend."));
    ASSERT_EQ(lines().size(), 3);
    EXPECT_EQ(lines()[1].size(), big.size());
    // The furthest column the caret can take. The split leaves 1023 characters above and 1047553
    // below, and the sum must still be the full length.
    memo->SetPos(1024, 2);
    key(Qt::Key_Return);
    ASSERT_EQ(lines().size(), 4);
    EXPECT_EQ(lines()[1].size() + lines()[2].size(), big.size());
    memo->viewport()->grab();
    memo->Undo();
    EXPECT_EQ(lines()[1], big);

    QStringList many;
    for (int i = 0; i < 100000; ++i)
        many << QStringLiteral("x%1;").arg(i);
    memo->SetLines(many);
    memo->SetPos(1, 100000);
    memo->viewport()->grab();
    EXPECT_EQ(memo->GetPos(), QPoint(1, 100000));
    EXPECT_EQ(lines().last(), QStringLiteral("x99999;"));
}

// A script file in another encoding than UTF-8 loses no byte.
TEST_F(SyntaxMemoBadInput, NonUtf8FilesKeepEveryByte)
{
    const QByteArray latin1("caf\xe9 := 1;\r\n// \xff\xfe\rend.\n");
    // The bytes E9, FF and FE do not form valid UTF-8 here, so the file is read as Latin-1, where
    // each byte is one character. The three kinds of line break each end a line.
    const QStringList lines = vdxScriptFileLines(latin1);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("caf\u00e9 := 1;"));
    memo->SetLines(lines);
    // Text() joins the lines with CR LF and adds none after the last, so the test appends one. The
    // line breaks become uniform, but all other bytes come back.
    EXPECT_EQ(memo->Text().toLatin1() + "\r\n", QByteArray("caf\xe9 := 1;\r\n// \xff\xfe\r\nend.\r\n"));
    // Valid UTF-8 must still be read as such: the euro sign does not exist in Latin-1 and would
    // come out as three characters.
    EXPECT_EQ(vdxScriptFileLines(QStringLiteral("x := '\u00e9\u20ac';").toUtf8()),
              QStringList{QStringLiteral("x := '\u00e9\u20ac';")});
    EXPECT_EQ(vdxScriptFileLines(QByteArray()), QStringList{QString()});
}

TEST_F(SyntaxMemoBadInput, NulsSurrogatesAndUnclosedCommentsAreText)
{
    QString odd = QStringLiteral("a");
    odd += QChar(0);
    odd += QChar(0xD800); // lone surrogate
    odd += QStringLiteral("b { never closed");
    memo->SetLines({odd, QStringLiteral("x := 1;"), QStringLiteral("'open")});
    memo->EnsureSyntax(2);
    EXPECT_EQ(int(memo->SynAttributes().GetLine(1)[0]), caComment); // inside the open comment
    // Column 3 lies between the NUL and the lone surrogate, so z is put in right beside both.
    memo->SetPos(3, 1);
    QTest::keyClicks(memo.get(), QStringLiteral("z"));
    EXPECT_EQ(lines()[0].size(), odd.size() + 1);
    EXPECT_EQ(lines()[0].at(1), QChar(0));
    memo->viewport()->grab();
    memo->SetSelStart(QPoint(1, 1));
    memo->SetSelEnd(QPoint(4, 3));
    // The parts are the first line with the added z, a CR LF, the 7 characters of the second line,
    // another CR LF, and 3 characters of the third, since the end column 4 is exclusive.
    EXPECT_EQ(memo->SelText().size(), odd.size() + 1 + 2 + 7 + 2 + 3);
}

} // namespace
