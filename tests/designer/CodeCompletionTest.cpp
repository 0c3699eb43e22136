// Completion in the code editor: the popup's candidates and what accepting
// one inserts, the expression left of the caret, the script's own names from
// the background compile (visibility by line), the worker's life with the
// editor, and word hints.
#include "designer/scripteditor/vdxCodeCompletion.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "preview/vdxPopupForm.h"
#include "script/ov_iinterpreter.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct CodeCompletionFixture : ::testing::Test {
    // Prepares two sources of candidates: the handler gives the variables Report and Memo1 with
    // their types, the other list two functions. The editor is shown and focused because the tests
    // type into it.
    void SetUp() override
    {
        memo = std::make_unique<TvdxSyntaxMemo>();
        memo->resize(600, 300);
        memo->show();
        memo->setFocus();
        memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
        memo->OnCodeCompletion = [](const QString &, TvdxCompletionList &list) {
            list.AddVariable(QStringLiteral("Report"), QStringLiteral("TvdxReport"));
            list.AddVariable(QStringLiteral("Memo1"), QStringLiteral("TvdxMemoView"));
        };
        // The second argument is the result type, empty for a procedure; the third is the
        // parameter list that the popup shows.
        memo->RttiCompletionList().AddFunction(QStringLiteral("ShowMessage"), QString(), QStringLiteral("Msg: Variant"));
        memo->RttiCompletionList().AddFunction(QStringLiteral("BeginUpdate"), QString(), QString());
        // Let the window's activation settle: a later change of the active
        // window closes an open popup, as it should.
        memo->activateWindow();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Objects released with deleteLater go once their DeferredDelete event is delivered, so those
    // events are sent here, before the next test starts.
    void TearDown() override
    {
        memo.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Keys go to the editor even while the popup is open; the popup is driven through it.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(memo.get(), k, m); }
    // Gives the text kept with each entry, such as Report: TvdxReport. A closed popup gives an
    // empty list too, so an empty result alone does not tell the two apart.
    QStringList shown() const
    {
        QStringList r;
        if (QListWidget *lb = memo->CompletionListBox())
            for (int i = 0; i < lb->count(); ++i)
                r << lb->item(i)->data(Qt::UserRole).toString();
        return r;
    }
    std::unique_ptr<TvdxSyntaxMemo> memo;
};

using CodeCompletion = CodeCompletionFixture;

// Completion is refused inside a literal and works again after it. Column 15 lies behind R, the
// 14th character, and R narrows the list to Report.
TEST_F(CodeCompletion, NothingInsideAStringLiteral)
{
    memo->SetLines({QStringLiteral("x := 'abc' + R")});
    memo->SetPos(8, 1); // between b and c
    EXPECT_TRUE(memo->CaretInString());
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(memo->CompletionOpen());
    memo->SetPos(15, 1);
    EXPECT_FALSE(memo->CaretInString());
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->CompletionOpen());
    EXPECT_EQ(shown(), QStringList({"Report: TvdxReport"}));
    key(Qt::Key_Escape);
    EXPECT_FALSE(memo->CompletionOpen());
    // Closing must release the lock, or the names from later compile passes would not get into the
    // list.
    EXPECT_FALSE(memo->ScriptCompletionList().Locked);
}

// Show is replaced by the full name with parentheses and the caret goes between them: two spaces,
// 11 letters and the opening parenthesis fill columns 1 to 14, so it stands at 15.
TEST_F(CodeCompletion, AcceptingAFunctionInsertsParenthesesAndShowsParameters)
{
    memo->SetLines({QStringLiteral("  Show")});
    memo->SetPos(7, 1);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(shown(), QStringList({"ShowMessage(Msg: Variant)"}));
    key(Qt::Key_Return);
    EXPECT_EQ(memo->Lines()[0], QStringLiteral("  ShowMessage()"));
    EXPECT_EQ(memo->GetPos(), QPoint(15, 1));
    EXPECT_TRUE(memo->Message().startsWith(QStringLiteral("Parameters: (Msg: Variant)")));
    EXPECT_FALSE(memo->CompletionOpen());
}

// Begin is a keyword, yet it is completed as the start of a name. BeginUpdate has no parameters,
// so no parentheses are added.
TEST_F(CodeCompletion, TypedKeywordIsReplacedAndZeroReachesTheEditor)
{
    memo->SetLines({QStringLiteral("Begin")});
    memo->SetPos(6, 1);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(shown(), QStringList({"BeginUpdate"}));
    key(Qt::Key_Return);
    EXPECT_EQ(memo->Lines()[0], QStringLiteral("BeginUpdate"));
    // While the popup is open digits type, "0" included; "(" does not.
    memo->SetLines({QStringLiteral("Memo")});
    memo->SetPos(5, 1);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->CompletionOpen());
    QTest::keyClicks(memo.get(), QStringLiteral("1"));
    EXPECT_EQ(shown(), QStringList({"Memo1: TvdxMemoView"}));
    QTest::keyClicks(memo.get(), QStringLiteral("0("));
    EXPECT_EQ(memo->Lines()[0], QStringLiteral("Memo10"));
    // No candidate begins with Memo10, so nothing is left to show.
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(CodeCompletion, ExpressionLeftOfTheCaret)
{
    // What stands in brackets or parentheses drops out, and an operator such as + ends the
    // expression. The doubled quote in the last case belongs to the literal, and a literal gives
    // an empty expression.
    const struct {
        const char *line;
        const char *expr;
    } cases[] = {
        {"  Memo1.Lines[i].Te", "Memo1.Lines.Te"},
        {"  Memo1.Lines[i + 1].Te", "Memo1.Lines.Te"},
        {"  x := Foo(a, 'b c').Ba", "Foo.Ba"},
        {"  y := a+Memo1.Fo", "Memo1.Fo"},
        {"  s := 'it''s'", ""},
    };
    for (const auto &c : cases) {
        memo->SetLines({QString::fromLatin1(c.line)});
        // The line comes first here and the column second, the other way round from SetPos. strlen
        // + 1 is the column behind the last character.
        EXPECT_EQ(memo->GetExpressionAtPos(1, int(strlen(c.line)) + 1), QString::fromLatin1(c.expr)) << c.line;
    }
}

// With the designer window's own completion sources: WiredWindow's
// TheCodePageCompletesNamesAndTakesDataTreeFields and
// TheCodePageOffersAnObjectsMembersAfterADot.
TEST_F(CodeCompletion, MembersOfTheClassAfterADot)
{
    // The handler gives Memo1 the type TvdxMemoView; the script is where the members of that class
    // come from.
    memo->SetScript(TovScript::GlobalScript());
    memo->SetLines({QStringLiteral("Memo1.")});
    memo->SetPos(7, 1);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->CompletionOpen());
    const QStringList items = shown();
    // A lower bound and one known member, so the test does not break when the class gains a
    // property.
    EXPECT_GT(items.size(), 10);
    bool hasText = false;
    for (const QString &s : items)
        hasText = hasText || s.startsWith(QStringLiteral("Text"));
    EXPECT_TRUE(hasText) << items.join(QLatin1Char('|')).toStdString();
}

TEST_F(CodeCompletion, ListEntriesAndDisplayText)
{
    TvdxCompletionList l;
    l.AddFunction(QStringLiteral("Create"), QStringLiteral("TObject"), QString());
    l.AddFunction(QStringLiteral("f"), QStringLiteral("Integer"), QStringLiteral("a: Integer"));
    l.AddVariable(QStringLiteral("TFoo"), QStringLiteral("tfoo"));
    l.AddConstant(QStringLiteral("Pi"), QStringLiteral("Extended"));
    l.AddConstant(QStringLiteral("PI"), QStringLiteral("Other")); // same name: kept
    // Five calls give 4 entries: PI equals Pi but for case, so the first stays with its type
    // Extended. Entry 0 is that constant although it was added fourth, so an index does not tell
    // the order of adding.
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.GetItem(0)->Typ, QStringLiteral("Extended"));
    // Find ignores case. Create with a result type counts as a constructor, and TFoo as a type
    // because its name and type are equal but for case.
    EXPECT_EQ(l.Find(QStringLiteral("create"))->ItemType, itConstructor);
    EXPECT_EQ(l.Find(QStringLiteral("TFOO"))->ItemType, itType);
    EXPECT_EQ(vdxCompletionDisplayText(*l.Find(QStringLiteral("f"))), QStringLiteral("f(a: Integer): Integer"));
    EXPECT_EQ(vdxCompletionDisplayText(*l.Find(QStringLiteral("TFoo"))), QStringLiteral("TFoo"));
    EXPECT_EQ(l.GetItem(4), nullptr);
    // A locked list ignores DestroyItems, which keeps the entries in place while the popup is
    // open.
    l.Locked = true;
    l.DestroyItems();
    EXPECT_EQ(l.Count(), 4);
    l.Locked = false;
    l.DestroyItems();
    EXPECT_EQ(l.Count(), 0);
}

// Waits for the worker to hand back a pass.
bool waitForScriptItems(TvdxSyntaxMemo &memo, int passesBefore)
{
    // A finished pass is not enough: its names may not have reached the list yet, or may be held
    // back by an open popup. The result is false if the wait runs out, so callers should assert
    // it.
    return vdtest::waitUntil([&] {
        return memo.CodeCompletionThread()->PassesDone() > passesBefore && memo.ScriptCompletionList().Count() > 0;
    });
}

TEST_F(CodeCompletion, BackgroundCompileFindsLocalsForTheirLinesOnly)
{
    TovScript script;
    script.SetSyntaxType(QStringLiteral("VevuvaRirivo"));
    memo->SetScript(&script);
    memo->SetLines({QStringLiteral("procedure Proc(a: Integer; var b: String);"), QStringLiteral("var loc: Integer;"),
                    QStringLiteral("begin"), QStringLiteral("  loc := a;"), QStringLiteral("end;"), QString(),
                    QStringLiteral("procedure NoArgs;"), QStringLiteral("begin"), QStringLiteral("end;"),
                    QString(), QStringLiteral("begin"), QStringLiteral("end.")});
    ASSERT_TRUE(memo->CompletionTimer()->isActive());
    // Runs the tick by hand instead of waiting for the timer that SetLines started.
    memo->CompletionTimerTick();
    ASSERT_TRUE(waitForScriptItems(*memo, 0));
    TvdxCompletionList &l = memo->ScriptCompletionList();
    TvdxCompletionItem *proc = l.Find(QStringLiteral("Proc"));
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->ItemType, itProcedure);
    EXPECT_EQ(proc->Params, QStringLiteral("a: Integer; var b: String"));
    TvdxCompletionItem *noArgs = l.Find(QStringLiteral("NoArgs"));
    ASSERT_NE(noArgs, nullptr);
    EXPECT_EQ(noArgs->Params, QString());
    TvdxCompletionItem *loc = l.Find(QStringLiteral("loc"));
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->Typ, QStringLiteral("Integer"));
    EXPECT_TRUE(loc->VisibleOn(4));
    EXPECT_TRUE(loc->VisibleOn(5));
    EXPECT_FALSE(loc->VisibleOn(11));
    // In the popup: offered on line 4, not in the main block.
    memo->SetPos(3, 4);
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(shown().contains(QStringLiteral("loc: Integer")));
    key(Qt::Key_Escape);
    memo->SetPos(1, 11);
    // The letter l makes a word that loc would match, so its absence is due to the line.
    QTest::keyClicks(memo.get(), QStringLiteral("l"));
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(shown().contains(QStringLiteral("loc: Integer")));
}

// The open popup locks the list, so a pass that ends meanwhile is kept aside: the list stays at 0
// entries, and Zeta turns up once Escape closes the popup.
TEST_F(CodeCompletion, PassWhileThePopupIsOpenIsAppliedWhenItCloses)
{
    TovScript script;
    memo->SetScript(&script);
    memo->SetLines({QStringLiteral("var Zeta: Integer;"), QStringLiteral("begin"), QStringLiteral("  Zeta := R"),
                    QStringLiteral("end.")});
    memo->SetPos(12, 3);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->CompletionOpen());
    EXPECT_TRUE(memo->ScriptCompletionList().Locked);
    memo->CompletionTimerTick();
    vdtest::waitUntil([&] { return memo->CodeCompletionThread()->PassesDone() >= 1; });
    // Delivers what is waiting in the event queue, so the empty list below means held back and not
    // just late.
    QCoreApplication::processEvents();
    ASSERT_TRUE(memo->CompletionOpen());
    EXPECT_EQ(memo->ScriptCompletionList().Count(), 0);
    key(Qt::Key_Escape);
    EXPECT_NE(memo->ScriptCompletionList().Find(QStringLiteral("Zeta")), nullptr);
}

// Losing the active window must end like Escape, with the list unlocked. The size of 420 by 150 is
// kept in the editor, as the form itself goes away.
TEST_F(CodeCompletion, DeactivationClosesThePopupThroughCompletionClose)
{
    memo->SetLines({QStringLiteral("R")});
    memo->SetPos(2, 1);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->CompletionOpen());
    memo->CompletionForm()->resize(420, 150);
    memo->CompletionForm()->FormDeactivate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(memo->CompletionOpen());
    EXPECT_FALSE(memo->ScriptCompletionList().Locked);
    EXPECT_EQ(memo->CodeCompletionWidth(), 420);
    EXPECT_EQ(memo->CodeCompletionHeight(), 150);
}

TEST_F(CodeCompletion, FreeingTheEditorMidPassNeitherHangsNorLeaks)
{
    // Declared outside the loop, so the script outlives the three editors that compile with it.
    TovScript script;
    QStringList l;
    l << QStringLiteral("var");
    // 3000 variables make the pass long enough that the editor is likely to be freed while it
    // still runs.
    for (int i = 0; i < 3000; ++i)
        l << QStringLiteral("  v%1: Integer;").arg(i);
    l << QStringLiteral("begin") << QStringLiteral("end.");
    for (int round = 0; round < 3; ++round) {
        auto m = std::make_unique<TvdxSyntaxMemo>();
        m->SetScript(&script);
        m->SetLines(l);
        m->CompletionTimerTick();
        m.reset();
    }
    QCoreApplication::processEvents();
    // There is nothing to compare; arriving here without a hang or crash is the result.
    SUCCEED();
}

// Column 5 lies within ShowMessage, which spans columns 3 to 13. It has no result type, so the
// header calls it a procedure. Column 1 is a space and gives no hint.
TEST_F(CodeCompletion, WordHintNamesTheItem)
{
    memo->SetLines({QStringLiteral("  ShowMessage(Report);")});
    QString header;
    const QString hint = memo->HintAt(5, 1, &header);
    EXPECT_EQ(hint, QStringLiteral("No data available."));
    EXPECT_EQ(header, QStringLiteral("procedure ShowMessage(Msg: Variant);"));
    EXPECT_TRUE(memo->HintAt(1, 1).isEmpty());
}

} // namespace
