/*
 * Runs text objects through their life: a template is expanded against report variables or a data
 * row, laid out, drawn, cut into parts, compared with a template object and stored as XML. The
 * expansion tests share one fixture, which makes a report and a memo and sets variables; the data
 * set and dictionary fixtures build on it. The layout tests instead fix the character sizes, so
 * that widths and heights can be worked out by hand. Several tests change process-wide state,
 * namely the calculation hook, the measurer of the shared layout object and the global variables,
 * and each puts it back before it ends because the next test uses the same objects.
 */
#include "common/TestSupport.h"
#include "core/vdUtils.h"
#include "core/vdxVariables.h"
#include "core/vdXML.h"
#include "core/vdxXMLSerializer.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "report/vdxDrawText.h"
#include "report/vdxTextMeasure.h"
#include "report/vdxVectorCanvas.h"
#include <QBuffer>
#include <QHash>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Text objects of a report: expressions evaluate with the report's Calc over
// report variables (a string variable is an expression).
class MemoFixture : public ::testing::Test {
protected:
    // The memo is created with the report as its parent, and the fixture holds only a plain
    // pointer to it. It is valid from SetUp for as long as the report lives, so a test must not
    // reset the report and go on using it.
    std::unique_ptr<TvdxReport> report = std::make_unique<TvdxReport>();
    TvdxMemoView *memo = nullptr;

    // The starting variables are set before PrepareScript, yet tests may change or add some
    // afterwards without preparing again: Total goes from 42 to 43 in one test, and X is first set
    // inside another.
    void SetUp() override
    {
        report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        memo = new TvdxMemoView(report.get());
        memo->SetName(QStringLiteral("Memo1"));
        set(QStringLiteral("Total"), Variant(42));
        set(QStringLiteral("A"), Variant(1.5));
        set(QStringLiteral("B"), Variant(2.25));
        set(QStringLiteral("C"), Variant(3.125));
        set(QStringLiteral("Price"), Variant(1.5));
        set(QStringLiteral("Date"), Variant::fromDate(44991)); // 6 March 2023
        set(QStringLiteral("Zero"), Variant(0.0));
        set(QStringLiteral("Tiny"), Variant(1e-20));
        set(QStringLiteral("Small"), Variant(0.001));
        set(QStringLiteral("Flag"), Variant(true));
        // Inside larger expressions variables are written <Name>.
        ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(u'\n').toStdString();
    }
    // A string given here is evaluated as an expression, so a literal needs its own quotes inside
    // the string, as 'A' has in SuppressRepeated.
    void set(const QString &name, const Variant &value) { report->Variables()->SetVariable(name, value); }

    // One whole print of the memo. The text is read before AfterPrint, because that call brings
    // the template back. When GetData throws, AfterPrint is not reached and the caller has to call
    // it. Text() ends each line with a break, so a result holding one empty line is "\r\n" while a
    // memo without lines gives an empty string.
    QString fill(const QString &text)
    {
        memo->SetText(text);
        memo->BeforePrint();
        memo->GetData();
        const QString result = memo->Text();
        memo->AfterPrint();
        return result;
    }
};

TEST_F(MemoFixture, DelimitersChooseWhatIsAnExpression)
{
    memo->SetExpressionDelimiters(QStringLiteral("<%,%>"));
    EXPECT_EQ(fill(QStringLiteral("Total: <%Total%>")), QStringLiteral("Total: 42\r\n"));
    memo->SetExpressionDelimiters(QStringLiteral("[,]"));
    EXPECT_EQ(fill(QStringLiteral("Total: <%Total%>")), QStringLiteral("Total: <%Total%>\r\n"));
    // With no comma there is no opening and closing pair, so nothing counts as an expression and
    // the brackets print as plain text.
    memo->SetExpressionDelimiters(QStringLiteral("[]"));
    EXPECT_EQ(fill(QStringLiteral("[Total]")), QStringLiteral("[Total]\r\n"));
    // The template text comes back after printing.
    EXPECT_EQ(memo->Text(), QStringLiteral("[Total]\r\n"));
    memo->SetExpressionDelimiters(QStringLiteral("[,]"));
    EXPECT_EQ(fill(QStringLiteral("[<Total> * 2] and [1 + 2]")), QStringLiteral("84 and 3\r\n"));
}

// Formats go to expressions by position. A takes the first and prints 1.5, B takes the second and
// prints 2.250, and C, having no third one, uses the second again and prints 3.125.
TEST_F(MemoFixture, LaterExpressionsUseTheLastFormat)
{
    TvdxFormat *f1 = memo->Formats()->AddFormat();
    f1->SetKind(TvdxFormat::fkNumeric);
    f1->SetFormatStr(QStringLiteral("%2.1f"));
    TvdxFormat *f2 = memo->Formats()->AddFormat();
    f2->SetKind(TvdxFormat::fkNumeric);
    f2->SetFormatStr(QStringLiteral("%2.3f"));
    EXPECT_EQ(fill(QStringLiteral("[A] and [B] and [C]")), QStringLiteral("1.5 and 2.250 and 3.125\r\n"));
}

// A template and what it prints. The expected text is given without the final line break, which
// the test adds before comparing.
struct InlineCase {
    const char *text;
    const char *expected;
};

class InlineFormatTest : public MemoFixture, public ::testing::WithParamInterface<InlineCase> {};

TEST_P(InlineFormatTest, Prints)
{
    EXPECT_EQ(fill(QString::fromUtf8(GetParam().text)).toStdString(), std::string(GetParam().expected) + "\r\n");
}

// The letter after the hash picks the kind of format. In "#dd.mm.yyyy" the first d is that letter,
// so the pattern left is d.mm.yyyy and the day prints as 6, not 06. After b comes the text for
// false and then the one for true: 42 > 50 gives No. The bar after "%-8.2f" makes the four padding
// blanks visible. A hash inside a quoted string belongs to the string, whose length is 5. Page and
// copy markers are not evaluated here but come out in mixed case, to be replaced later.
INSTANTIATE_TEST_SUITE_P(Cases, InlineFormatTest,
                         ::testing::Values(InlineCase{"[Price #n%2,2f]", "1,50"},
                                           InlineCase{"[Price #n%2.2f]", "1.50"},
                                           InlineCase{"[Price #n%-8.2f]|", "1.50    |"},
                                           InlineCase{"[Price #n%s]", "1.5"},
                                           // Our own number form, not a pointer write.
                                           InlineCase{"[Price #n%n]", "1.50"},
                                           InlineCase{"[Price #n%d%d]", "1.5"},
                                           InlineCase{"[EncodeDate(2023, 3, 6) #dd.mm.yyyy]", "6.03.2023"},
                                           InlineCase{"[Flag #bNo,Yes]", "Yes"},
                                           InlineCase{"[<Total> > 50 #bNo,Yes]", "No"},
                                           InlineCase{"[Null]", ""},
                                           InlineCase{"[Price #]", "1.5"},
                                           InlineCase{"[Length('a #b)')]", "5"},
                                           InlineCase{"[TOTALPAGES#]", "[TotalPages#]"},
                                           InlineCase{"[copyname#]", "[CopyName#]"},
                                           InlineCase{"a [Copy('[x]]', 1, 3)] b", "a [x] b"}));

// Each text has a delimiter, quote or parenthesis that does not pair up. The loop asks only that
// expansion comes to an end, with a result or with the library's Exception; another kind of
// exception would still fail the test.
TEST_F(MemoFixture, UnbalancedDelimitersEnd)
{
    // Text or the script's error, never more.
    for (const char *text : {"[unclosed", "[Total]]]", "[[[[", "]", "[\"]\"", "x[", "[Total", "[']'", "[(]"}) {
        try {
            fill(QString::fromLatin1(text));
        } catch (const Exception &) {
            // fill was left before its own AfterPrint, so the print that BeforePrint began is
            // closed here, ahead of the next text.
            memo->AfterPrint();
        }
    }
    // The first closing bracket ends the expression, and the two after it stay as text.
    EXPECT_EQ(fill(QStringLiteral("[Total]]]")), QStringLiteral("42]]\r\n"));
    EXPECT_EQ(fill(QStringLiteral("[Total]")), QStringLiteral("42\r\n"));
}

// A hash that still has a closing parenthesis after it is part of the expression. Cutting "Func(1,
// 2 #x)" at the hash would hand the script an unclosed call.
TEST_F(MemoFixture, ParenthesisAfterTheHashKeepsTheExpressionWhole)
{
    QStringList calls;
    // The hook takes the place of the report's calculation and returns the expression itself as
    // the value, so both the list and the printed text show what would have been evaluated. It is
    // global and refers to a local list, so it must be cleared before the test returns.
    vdxMemoCalcHook() = [&calls](TvdxCustomMemoView *, const QString &expr) {
        calls << expr;
        return Variant::fromString(expr);
    };
    fill(QStringLiteral("[Func(1, 2 #x)]"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("Func(1, 2 #x)")});
    calls.clear();
    // A format after the closing parenthesis is a format.
    EXPECT_EQ(fill(QStringLiteral("[Func(1, 2) #n%1.1f]")), QStringLiteral("Func(1, 2)\r\n"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("Func(1, 2)")});
    vdxMemoCalcHook() = nullptr;
}

// Rows print the same template text one after another: what is expanded is
// the text the memo has at that moment, however it was changed in between.
TEST_F(MemoFixture, EachPrintExpandsTheTextAsItIsThen)
{
    // Unlike fill this leaves the text alone, so that changes made to the lines in place are what
    // the next print has to notice.
    const auto print = [this] {
        memo->BeforePrint();
        memo->GetData();
        const QString result = memo->Text();
        memo->AfterPrint();
        return result;
    };
    memo->SetText(QStringLiteral("Total: [Total]"));
    EXPECT_EQ(print(), QStringLiteral("Total: 42\r\n"));
    set(QStringLiteral("Total"), Variant(43));
    EXPECT_EQ(print(), QStringLiteral("Total: 43\r\n")) << "values are taken anew";
    // A line changed in place, the list keeping its size.
    memo->Lines()[0] = QStringLiteral("Sum: [Total]");
    EXPECT_EQ(print(), QStringLiteral("Sum: 43\r\n"));
    memo->Lines().append(QStringLiteral("[A]"));
    EXPECT_EQ(print(), QStringLiteral("Sum: 43\r\n1.5\r\n"));
    memo->SetMemo(QStringList{QStringLiteral("[B]")});
    EXPECT_EQ(print(), QStringLiteral("2.25\r\n"));
    // The text is still "[B]" and only the delimiters differ, so a split of the text remembered
    // from the last print would be out of date here.
    memo->SetExpressionDelimiters(QStringLiteral("<%,%>"));
    EXPECT_EQ(print(), QStringLiteral("[B]\r\n"));
}

// Each row's lines stay as they were wherever they are held (a page keeps
// the list, an export a line) while later rows fill the same memo, whether
// the text is set or expanded.
TEST_F(MemoFixture, LinesHeldElsewhereKeepTheirRow)
{
    QString value;
    // The hook ignores the expression and returns whatever value holds at that moment, so each row
    // prints "S/N " followed by its own value. It must be cleared before the local variable goes
    // away.
    vdxMemoCalcHook() = [&value](TvdxCustomMemoView *, const QString &) { return Variant::fromString(value); };
    enum Hold { List, Line };
    for (const Hold hold : {List, Line}) {
        for (const bool expand : {true, false}) {
            QList<QStringList> held;
            QStringList expected;
            memo->SetText(QStringLiteral("S/N [x]"));
            for (const char *v : {"1", "22", "a\r\nb", "333", "", "4444"}) {
                value = QString::fromLatin1(v);
                // Set: as a data field fills the memo, without going back to a template.
                if (!expand)
                    memo->SetText(value);
                else {
                    memo->BeforePrint();
                    memo->GetData();
                }
                // The held list shares its storage with the memo's list under Qt's implicit
                // sharing. If the memo wrote the next row into that storage without detaching, the
                // rows held here would change with it. The second form holds only the first line,
                // which leaves the string shared but not the list.
                held << (hold == List ? memo->Lines() : memo->Lines().mid(0, 1));
                expected << memo->Text();
                if (expand)
                    memo->AfterPrint();
            }
            // The comparison waits until all rows are filled, since a held row can only be spoilt
            // by the rows after it. An empty value that was set leaves no lines, and then mid(0,
            // 1) is an empty list on both sides.
            for (qsizetype i = 0; i < held.size(); ++i) {
                TvdWideStrings lines;
                lines.SetText(expected[i]);
                EXPECT_EQ(held[i], hold == List ? lines.Strings() : lines.Strings().mid(0, 1))
                    << "row " << i << (expand ? " expanded" : " set") << (hold == List ? ", list held" : ", line held");
            }
        }
    }
    vdxMemoCalcHook() = nullptr;
}

// A value at the end of a text that ends in its line break: the lines are
// those of the whole expanded text, whatever breaks the value holds.
TEST_F(MemoFixture, AValueAtTheEndGivesTheLinesOfTheWholeText)
{
    QString value;
    vdxMemoCalcHook() = [&value](TvdxCustomMemoView *, const QString &) { return Variant::fromString(value); };
    // The reference memo is given the finished text directly, so its lines come from splitting the
    // whole rather than from putting a value into lines already split.
    auto *whole = new TvdxMemoView(report.get());
    for (const char *v : {"7", "", "1\r\n2", "1\r", "1\n", "\r\n", "a\rb", "x\r\n\r\n", "\n\r"}) {
        value = QString::fromLatin1(v);
        for (const QString &text : {QStringLiteral("S/N [x]\r\n"), QStringLiteral("S/N [x]"), QStringLiteral("[x] [x]\r\n"),
                                    QStringLiteral("[x]")}) {
            memo->SetText(text);
            // The text as the memo gives it: its lines, each with its break.
            QString expanded = memo->Text();
            // The value is put in before the text is split, so its breaks can meet those of the
            // template: with "1\r" the first template becomes "S/N 1\r\r\n", and the lines have to
            // be those of that text.
            expanded.replace(QStringLiteral("[x]"), value);
            memo->BeforePrint();
            memo->GetData();
            whole->SetText(expanded);
            EXPECT_EQ(memo->Lines(), whole->Lines()) << text.toStdString() << " with " << QByteArray(v).toHex().data();
            memo->AfterPrint();
        }
    }
    vdxMemoCalcHook() = nullptr;
}

// Texts that are only or end in line breaks split as the general splitter
// splits them; a lone LF once cut the text at -1.
TEST_F(MemoFixture, LineBreaksAloneSplitLikeAnyText)
{
    for (const char *t : {"\n", "\r", "\r\n", "a\n", "a\r\n", "\n\n", "\r\r\n", "\n\r\n", "a\r\nb"}) {
        const QString text = QString::fromLatin1(t);
        memo->SetText(text);
        TvdWideStrings lines;
        lines.SetText(text);
        // The expected lines come from the general splitter rather than from literals, so the
        // memo's own splitting cannot drift away from it. The message shows the text in hex
        // because bare breaks would be invisible in it.
        EXPECT_EQ(memo->Lines(), lines.Strings()) << QByteArray(t).toHex().data();
    }
}

// An expression hidden as a zero is replaced by nothing but its line stays, hence "\r\n". Under
// the starting precision 1e-20 already counts as zero and 0.001 does not; raising the precision to
// 0.01 hides 0.001 as well.
TEST_F(MemoFixture, HideZeros)
{
    memo->SetHideZeros(true);
    EXPECT_EQ(fill(QStringLiteral("[Zero]")), QStringLiteral("\r\n"));
    EXPECT_EQ(fill(QStringLiteral("[Tiny]")), QStringLiteral("\r\n"));
    EXPECT_EQ(fill(QStringLiteral("[Small]")), QStringLiteral("0.001\r\n"));
    // The report's precision decides what counts as zero.
    report->EngineOptions()->SetZeroPrecisionValue(0.01);
    EXPECT_EQ(fill(QStringLiteral("[Small]")), QStringLiteral("\r\n"));
    // Under this precision 0.0 is still a zero, so the 0 printed next shows that the flag alone
    // had hidden it.
    report->EngineOptions()->SetZeroPrecisionValue(1e-17);
    memo->SetHideZeros(false);
    EXPECT_EQ(fill(QStringLiteral("[Zero]")), QStringLiteral("0\r\n"));
}

// Each print is compared with the one before it. The second A leaves no line at all, not even an
// empty one, while B differs and prints. After ResetSuppress there is nothing to compare with, so
// the same B prints again, and an empty template stays empty.
TEST_F(MemoFixture, SuppressRepeated)
{
    memo->SetSuppressRepeated(true);
    QStringList printed;
    for (const char *v : {"'A'", "'A'", "'B'"}) {
        set(QStringLiteral("X"), Variant::fromString(QString::fromLatin1(v)));
        printed << fill(QStringLiteral("[X]"));
    }
    EXPECT_EQ(printed, (QStringList{QStringLiteral("A\r\n"), QString(), QStringLiteral("B\r\n")}));
    memo->ResetSuppress();
    EXPECT_EQ(fill(QStringLiteral("[X]")), QStringLiteral("B\r\n"));
    memo->ResetSuppress();
    EXPECT_EQ(fill(QString()), QString());
}

// Only lines without a single character are removed. A line of two blanks has a length and stays.
TEST_F(MemoFixture, ClearEmptyLinesKeepsBlankLines)
{
    memo->SetClearEmptyLines(true);
    EXPECT_EQ(fill(QStringLiteral("a\r\n\r\n  \r\nb")), QStringLiteral("a\r\n  \r\nb\r\n"));
}

TEST_F(MemoFixture, FailingExpressionKeepsWhatWasExpandedAndNamesTheObject)
{
    memo->SetText(QStringLiteral("[Total] [1 +] [Total]"));
    // Errors are reported under the report's current object, so the name has to be set for the
    // message to begin with "Memo1: ". GetData is called without BeforePrint and AfterPrint here,
    // which leaves the half-expanded text in the memo to look at: the first Total became 42, and
    // everything from the failing expression on is untouched.
    report->SetCurObject(memo->Name());
    EXPECT_THROW(memo->GetData(), EReportScriptError);
    EXPECT_EQ(memo->Text(), QStringLiteral("42 [1 +] [Total]\r\n"));
    ASSERT_FALSE(report->Errors().isEmpty());
    EXPECT_TRUE(report->Errors().last().startsWith(QStringLiteral("Memo1: "))) << report->Errors().last().toStdString();
}

// Highlights are tried in the order they were added. With Total at 42 the first condition is
// false, the blank one does not count as true, and "> 10" is taken. The last one is true as well
// but comes too late, so the font turns red and not blue. Font, colour and visibility all return
// in AfterPrint.
TEST_F(MemoFixture, FirstTrueHighlightWinsForOnePrintedInstance)
{
    memo->Font()->SetColor(clBlack);
    memo->SetFillType(ftBrush);
    memo->SetColor(clWhite);
    TvdxHighlight *never = memo->Highlights()->AddHighlight();
    never->SetCondition(QStringLiteral("<Total> > 100"));
    TvdxHighlight *empty = memo->Highlights()->AddHighlight();
    // A condition of blanks only is passed over. It must neither win nor stop the search with a
    // script error.
    empty->SetCondition(QStringLiteral("  "));
    TvdxHighlight *wins = memo->Highlights()->AddHighlight();
    wins->SetCondition(QStringLiteral("<Total> > 10"));
    wins->Font()->SetColor(clRed);
    wins->SetColor(clYellow);
    wins->SetVisible(false);
    TvdxHighlight *later = memo->Highlights()->AddHighlight();
    later->SetCondition(QStringLiteral("<Total> > 0"));
    later->Font()->SetColor(clBlue);

    memo->SetText(QStringLiteral("[Total]"));
    memo->BeforePrint();
    memo->GetData();
    EXPECT_EQ(memo->Font()->Color(), clRed);
    EXPECT_EQ(memo->Color(), clYellow);
    EXPECT_FALSE(memo->Visible());
    memo->AfterPrint();
    EXPECT_EQ(memo->Font()->Color(), clBlack);
    EXPECT_EQ(memo->Color(), clWhite);
    EXPECT_TRUE(memo->Visible());
    EXPECT_FALSE(memo->Flag(TvdxCustomMemoView::mbfHighlightActivated));

    // No condition true: nothing to undo.
    set(QStringLiteral("Total"), Variant(-1));
    memo->BeforePrint();
    memo->GetData();
    EXPECT_EQ(memo->Font()->Color(), clBlack);
    EXPECT_TRUE(memo->Visible());
    memo->AfterPrint();
}

// The same highlight is applied twice, before and after its frame is switched on. Filling in a
// frame on the highlight has no effect until SetApplyFrame, and a frame that was applied goes away
// again in AfterPrint.
TEST_F(MemoFixture, HighlightFrameOnlyWhenAsked)
{
    TvdxHighlight *h = memo->Highlight();
    h->SetCondition(QStringLiteral("True"));
    h->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    h->SetApplyFill(false);
    memo->SetText(QStringLiteral("x"));
    memo->BeforePrint();
    memo->GetData();
    EXPECT_EQ(int(memo->Frame()->Typ()), 0); // ApplyFrame is off by default
    // No colour was set on this highlight: red is the font colour a new one starts with, and it
    // shows that the highlight was applied although its frame was not.
    EXPECT_EQ(memo->Font()->Color(), clRed);
    memo->AfterPrint();
    h->SetApplyFrame(true);
    memo->BeforePrint();
    memo->GetData();
    EXPECT_EQ(int(memo->Frame()->Typ()), 0xF);
    memo->AfterPrint();
    EXPECT_EQ(int(memo->Frame()->Typ()), 0);
}

// In the preview the Active flag decides and no condition is evaluated; none is even set here.
// Nothing is restored afterwards either, as no print surrounds the call.
TEST_F(MemoFixture, PreviewHighlightOnlyWhenActive)
{
    memo->Highlight()->Font()->SetColor(clGreen);
    memo->ApplyPreviewHighlight();
    EXPECT_NE(memo->Font()->Color(), clGreen);
    memo->Highlight()->SetActive(true);
    memo->ApplyPreviewHighlight();
    EXPECT_EQ(memo->Font()->Color(), clGreen);
}

// Printing, formatting and the preview's highlight read the memo's display
// format and highlight without making them: a template of many memos keeps
// no format or highlight object per memo.
TEST_F(MemoFixture, PrintingMakesNoFormatOrHighlight)
{
    EXPECT_EQ(fill(QStringLiteral("[Price]")), QStringLiteral("1.5\r\n"));
    EXPECT_EQ(fill(QStringLiteral("[Price #n%2.2f]")), QStringLiteral("1.50\r\n"));
    memo->ApplyPreviewHighlight();
    EXPECT_EQ(memo->formatCount(), 0);
    EXPECT_EQ(memo->highlightCount(), 0);
    // Asking for the display format creates it when the memo has none, so this call takes the
    // count from 0 to 1. Code that only wants to read the format has to look at the count first.
    memo->DisplayFormat()->SetKind(TvdxFormat::fkNumeric);
    memo->DisplayFormat()->SetFormatStr(QStringLiteral("%2.2f"));
    EXPECT_EQ(fill(QStringLiteral("[Price]")), QStringLiteral("1.50\r\n")) << "a format made is used";
    EXPECT_EQ(memo->formatCount(), 1);
}

// A data set whose values come from a table; "Notes" is a blob.
class MemoDataFixture : public MemoFixture {
protected:
    TvdxUserDataSet *ds = nullptr;
    QHash<QString, Variant> row;
    QByteArray notes = "first line\r\nsecond line";
    void SetUp() override
    {
        // The base runs first because it makes the report and the memo that the lines below use.
        MemoFixture::SetUp();
        ds = new TvdxUserDataSet(report.get());
        ds->SetName(QStringLiteral("Data"));
        ds->SetUserName(QStringLiteral("Data"));
        ds->SetFields({QStringLiteral("Name"), QStringLiteral("Price"), QStringLiteral("Notes")});
        row = {{QStringLiteral("Name"), Variant::fromString(QStringLiteral("Tea"))},
               {QStringLiteral("Price"), Variant(0.0)}};
        // The row is looked up anew at each call, so a test can change a value between two prints.
        // Notes is not in the row and gives null here; its content arrives through the blob
        // callback instead.
        ds->OnGetValue = [this](const QString &name, Variant &v) { v = row.value(name, Variant::null()); };
        ds->OnIsBlobField = [](TvdxDataSet *, const QString &name) { return name == u"Notes"; };
        // The target is a plain QObject and is written to only when it turns out to be a device;
        // any other target is left as it is.
        ds->OnGetBlobValue = [this](TvdxDataSet *, const QString &, QObject *to) {
            if (auto *io = qobject_cast<QIODevice *>(to))
                io->write(notes);
        };
        memo->SetDataSet(ds);
    }
};

// A data field takes precedence over the text: "[Total]" would print 42, but the field's value is
// printed, and Value() keeps it after the print.
TEST_F(MemoDataFixture, DataFieldPrintsTheFieldNotTheText)
{
    memo->SetDataField(QStringLiteral("Name"));
    EXPECT_EQ(fill(QStringLiteral("[Total]")), QStringLiteral("Tea\r\n"));
    EXPECT_EQ(memo->Value().toString(), QStringLiteral("Tea"));
}

TEST_F(MemoDataFixture, DataFieldWithAFormatAndHiddenZeros)
{
    memo->SetDataField(QStringLiteral("Price"));
    TvdxFormat *f = memo->DisplayFormat();
    f->SetKind(TvdxFormat::fkNumeric);
    f->SetFormatStr(QStringLiteral("%2.2f"));
    EXPECT_EQ(fill(QString()), QStringLiteral("0.00\r\n"));
    memo->SetHideZeros(true);
    // A hidden zero from a data field leaves no text at all, whereas a hidden zero inside a
    // template leaves an empty line.
    EXPECT_EQ(fill(QString()), QString());
    row[QStringLiteral("Price")] = Variant(2.5);
    EXPECT_EQ(fill(QString()), QStringLiteral("2.50\r\n"));
}

TEST_F(MemoDataFixture, BlobFieldFillsTheLines)
{
    memo->SetDataField(QStringLiteral("Notes"));
    EXPECT_EQ(fill(QString()), QStringLiteral("first line\r\nsecond line\r\n"));
}

// While designing the memo shows which field it is bound to, written as data set and quoted field
// name, and not the field's value Tea.
TEST_F(MemoDataFixture, DesignerShowsTheFieldReference)
{
    memo->SetDataField(QStringLiteral("Name"));
    memo->SetWidth(200);
    memo->SetHeight(20);
    memo->SetIsDesigning(true);
    // The canvas returned belongs to the caller, which is why it is deleted at the end.
    TVectorCanvas *vc = memo->GetVectorCanvas();
    ASSERT_TRUE(vc);
    ASSERT_EQ(vc->Count(), 1);
    EXPECT_EQ(vc->Items(0)->Str(), QStringLiteral("[Data.\"Name\"]"));
    delete vc;
}

// The byte E9 on its own is not valid UTF-8, and it has to arrive as é, so the bytes are read in a
// single-byte character set. In the literal the hex escape ends at the following backslash; a
// letter from a to f placed there would be swallowed by it.
TEST_F(MemoFixture, LinkedDataBecomesTheText)
{
    QByteArray bytes("caf\xE9\r\nline 2");
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    EXPECT_TRUE(memo->LoadDataStream(in));
    EXPECT_EQ(memo->Text(), QStringLiteral(u"café\r\nline 2\r\n"));
    // This buffer is never opened, so nothing can be read from it. The call has to return false
    // and keep the text the memo has.
    QBuffer closed;
    memo->SetText(QStringLiteral("kept"));
    EXPECT_FALSE(memo->LoadDataStream(closed));
    EXPECT_EQ(memo->Text(), QStringLiteral("kept\r\n"));
}

// The post-processing dictionary keeps values by object name.
class MemoDictionaryTest : public MemoFixture {
protected:
    TvdxPostProcessor pp;
    // Adds the values one after another under the same object name and returns the single entry
    // that holds them. A value's position in the list is the index a memo later carries as its
    // text.
    TvdxMacrosItem *item(const QStringList &values)
    {
        for (const QString &v : values)
            pp.Add(QString(), QStringLiteral("Memo1"), v, TvdxObjectProcessing::paDefault, memo, false, false);
        return pp.Find(QStringLiteral("Memo1"));
    }
};

// Saving exchanges the text for its index in the dictionary: "first" becomes entry 0 and the memo
// keeps "0". The value is stored without the final line break.
TEST_F(MemoDictionaryTest, SavingLeavesTheIndex)
{
    memo->SetText(QStringLiteral("first\r\n"));
    memo->SetDuplicates(TvdxCustomMemoView::dmHide);
    EXPECT_TRUE(memo->IsPostProcessAllowed());
    memo->SaveContentToDictionary(report.get(), &pp);
    EXPECT_EQ(memo->Text(), QStringLiteral("0\r\n"));
    EXPECT_EQ(pp.Find(QStringLiteral("Memo1"))->GetItem(0), QStringLiteral("first"));
}

// The text "7" is taken as an index and replaced by the eighth value. A second call finds text
// that is no longer an index and must leave it alone. The result is false because the object stays
// on the page; RepeatedValues has the cases that return true.
TEST_F(MemoDictionaryTest, LoadsItsEntryOnce)
{
    QStringList values;
    for (int i = 0; i < 8; ++i)
        values << QStringLiteral("value %1").arg(i);
    TvdxMacrosItem *it = item(values);
    memo->SetText(QStringLiteral("7"));
    EXPECT_FALSE(memo->LoadContentFromDictionary(report.get(), it));
    EXPECT_EQ(memo->Text(), QStringLiteral("value 7\r\n"));
    EXPECT_FALSE(memo->LoadContentFromDictionary(report.get(), it));
    EXPECT_EQ(memo->Text(), QStringLiteral("value 7\r\n"));
}

// The indexes are past the single entry, negative, not a number, and too large for a 32-bit
// integer. None may reach the list, and the text has to stay as it was.
TEST_F(MemoDictionaryTest, BadIndexLeavesTheText)
{
    TvdxMacrosItem *it = item({QStringLiteral("a")});
    for (const char *text : {"5", "-1", "x", "99999999999"}) {
        TvdxMemoView m;
        m.SetText(QString::fromLatin1(text));
        EXPECT_FALSE(m.LoadContentFromDictionary(report.get(), it)) << text;
        EXPECT_EQ(m.Text(), QString::fromLatin1(text) + QStringLiteral("\r\n"));
    }
}

TEST_F(MemoDictionaryTest, RepeatedValues)
{
    TvdxMacrosItem *it = item({QStringLiteral("a"), QStringLiteral("b")});
    // For each mode, whether the second of two equal objects is left out and what text it ends
    // with. With dmClear it stays on the page but loses its text.
    struct Case {
        TvdxCustomMemoView::TvdxDuplicateMerge mode;
        bool leftOut;
        const char *text;
    } cases[] = {{TvdxCustomMemoView::dmShow, false, "a\r\n"},
                 {TvdxCustomMemoView::dmHide, true, "a\r\n"},
                 {TvdxCustomMemoView::dmClear, false, ""},
                 {TvdxCustomMemoView::dmMerge, true, "a\r\n"}};
    for (const Case &c : cases) {
        // The first box reaches from 10 to 30 and the second from 30 to 50, so they touch. Merging
        // then makes the first one 40 high, which covers both.
        TvdxMemoView first, second;
        first.SetTop(10);
        first.SetHeight(20);
        second.SetTop(30);
        second.SetHeight(20);
        first.SetDuplicates(c.mode);
        second.SetDuplicates(c.mode);
        // The entry is shared by all modes and remembers the last index loaded from it. Without
        // this reset the first object of a mode would count as a repeat of the second object of
        // the mode before.
        it->LastIndex = -1;
        first.SetText(QStringLiteral("0"));
        second.SetText(QStringLiteral("0"));
        EXPECT_FALSE(first.LoadContentFromDictionary(report.get(), it));
        EXPECT_EQ(second.LoadContentFromDictionary(report.get(), it), c.leftOut) << c.mode;
        EXPECT_EQ(second.Text().toStdString(), c.text) << c.mode;
        // Merging stretches the first object of the run over the repeat.
        EXPECT_DOUBLE_EQ(double(first.Height()), c.mode == TvdxCustomMemoView::dmMerge ? 40 : 20) << c.mode;
    }
}

// The memo's template is evaluated and the result goes into the entry's last text, so "pending"
// becomes 42 + 1. The memo is only borrowed for this: its template and the report's current object
// must be the same afterwards as before.
TEST_F(MemoDictionaryTest, ProcessingFillsTheLastEntryAndRestoresTheText)
{
    TvdxMacrosItem *it = item({QStringLiteral("pending")});
    memo->SetText(QStringLiteral("[<Total> + 1]"));
    report->SetCurObject(QStringLiteral("Other"));
    memo->ProcessDictionary(it, report.get(), &pp);
    EXPECT_EQ(it->Texts().last(), QStringLiteral("43"));
    EXPECT_EQ(memo->Text(), QStringLiteral("[<Total> + 1]\r\n"));
    EXPECT_EQ(report->CurObject(), QStringLiteral("Other"));
}

// A single format or highlight is written as dotted attributes of the memo itself, two or more as
// nested collections, and never both ways at once. The text goes out as one Text attribute whose
// breaks are character references and which has no break after the last line.
TEST_F(MemoFixture, StoredAsTextWithItsFormatsAndHighlights)
{
    memo->SetText(QStringLiteral("Total: [Total]\r\nsecond"));
    TvdxFormat *f = memo->DisplayFormat();
    f->SetKind(TvdxFormat::fkNumeric);
    f->SetFormatStr(QStringLiteral("%2.2f"));
    memo->Highlight()->SetCondition(QStringLiteral("Value > 0"));
    QBuffer one;
    one.open(QIODevice::ReadWrite);
    memo->SaveToStream(one);
    const QByteArray a = one.data();
    EXPECT_TRUE(a.contains("Text=\"Total: [Total]&#13;&#10;second\"")) << a.constData();
    EXPECT_TRUE(a.contains("DisplayFormat.Kind=\"fkNumeric\"")) << a.constData();
    EXPECT_TRUE(a.contains("Highlight.Condition=\"Value &#62; 0\"")) << a.constData();
    EXPECT_FALSE(a.contains("Memo.Text"));
    EXPECT_FALSE(a.contains("<Formats"));

    // More than one of each go as nested collections.
    memo->Formats()->AddFormat()->SetFormatStr(QStringLiteral("second"));
    memo->Highlights()->AddHighlight()->SetCondition(QStringLiteral("Value < 0"));
    QBuffer two;
    two.open(QIODevice::ReadWrite);
    memo->SaveToStream(two);
    const QByteArray b = two.data();
    EXPECT_TRUE(b.contains("<Formats")) << b.constData();
    EXPECT_TRUE(b.contains("<Highlights")) << b.constData();
    EXPECT_FALSE(b.contains("DisplayFormat.Kind"));
    TvdxMemoView back;
    // Writing left the position at the end of the buffer, so it goes back to the start before
    // reading.
    two.seek(0);
    back.LoadFromStream(two);
    EXPECT_EQ(back.Text(), memo->Text());
    ASSERT_EQ(back.Formats()->Count(), 2);
    EXPECT_EQ(back.Formats()->GetItem(0)->Kind(), TvdxFormat::fkNumeric);
    EXPECT_EQ(back.Formats()->GetItem(1)->FormatStr(), QStringLiteral("second"));
    ASSERT_EQ(back.Highlights()->Count(), 2);
    EXPECT_EQ(back.Highlights()->GetItem(1)->Condition(), QStringLiteral("Value < 0"));
}

// The memo does not own its flow target. When the target is deleted first the link has to become
// null, or the memo would later pass its remaining lines to a dead object.
TEST_F(MemoFixture, FlowTargetGoesWithItsObject)
{
    auto *next = new TvdxMemoView(report.get());
    memo->SetFlowTo(next);
    EXPECT_EQ(memo->FlowTo(), next);
    delete next;
    EXPECT_EQ(memo->FlowTo(), nullptr);
}

// Markers are found whatever their case. GetComponentText returns the text with them replaced, and
// ExtractMacros then writes that text into the memo.
TEST(MemoMarkersTest, TotalPagesAndCopyName)
{
    TvdxMemoView memo;
    memo.SetText(QStringLiteral("Page [TOTALPAGES#] of [TotalPages#]"));
    memo.SetTotalPages(5);
    EXPECT_EQ(memo.GetComponentText(), QStringLiteral("Page 5 of 5\r\n"));
    memo.ExtractMacros();
    EXPECT_EQ(memo.Text(), QStringLiteral("Page 5 of 5\r\n"));

    // A marker on a later line, and text with no marker left as it is.
    memo.SetText(QStringLiteral("Label\r\nof [TOTALPAGES#]"));
    memo.ExtractMacros();
    EXPECT_EQ(memo.Text(), QStringLiteral("Label\r\nof 5\r\n"));
    // Both pieces of a marker occur here, the name and the closing "#]", but not together and in
    // order, so nothing may be replaced.
    memo.SetText(QStringLiteral("a\r\n\r\n#] [TOTALPAGES]"));
    memo.ExtractMacros();
    EXPECT_EQ(memo.Text(), QStringLiteral("a\r\n\r\n#] [TOTALPAGES]\r\n"));

    // With expressions switched off, even a correct marker is ordinary text and stays.
    memo.SetAllowExpressions(false);
    memo.SetText(QStringLiteral("[TOTALPAGES#]"));
    memo.ExtractMacros();
    EXPECT_EQ(memo.Text(), QStringLiteral("[TOTALPAGES#]\r\n"));

    memo.SetAllowExpressions(true);
    // The text for a copy is the global variable named CopyName followed by the copy number, so
    // copy 2 finds this one. The list is process-wide, hence the delete at the end of the test.
    TvdxVariable *v = vdxGlobalVariables()->Add();
    v->SetName(QStringLiteral("CopyName2"));
    v->SetValue(Variant::fromString(QStringLiteral("Copy for the customer")));
    memo.SetText(QStringLiteral("[COPYNAME#]!"));
    memo.SetCopyNo(2);
    memo.ExtractMacros();
    EXPECT_EQ(memo.Text(), QStringLiteral("Copy for the customer!\r\n"));
    memo.SetText(QStringLiteral("[COPYNAME#]!"));
    // There is no variable for copy 3. The marker disappears and only the text around it remains.
    memo.SetCopyNo(3);
    memo.ExtractMacros();
    EXPECT_EQ(memo.Text(), QStringLiteral("!\r\n"));
    delete v;
}

// The text is written under the short name u, with breaks and angle brackets as character
// references. An empty text is written too, as u="", rather than left out.
TEST(MemoDiffTest, TextAndParagraphState)
{
    TvdxMemoView memo, templ;
    memo.SetText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(memo.DiffText(&templ), QStringLiteral(" u=\"a&#13;&#10;b\""));
    memo.SetText(QString());
    EXPECT_EQ(memo.DiffText(&templ), QStringLiteral(" u=\"\""));
    memo.SetText(QStringLiteral("<x>"));
    EXPECT_EQ(memo.DiffText(&templ), QStringLiteral(" u=\"&#60;x&#62;\""));

    memo.SetLastParaBreak(true);
    memo.SetGapX(3);
    // Diff also changes the memo: it writes LastParaBreak, then moves that state to FirstParaBreak
    // and clears it, ready for the next part of the text. It is therefore called once and its
    // result kept; a second call would write something else.
    const QString diff = memo.Diff(&templ);
    EXPECT_TRUE(diff.contains(QStringLiteral(" GapX=\"3\""))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral(" LastParaBreak=\"1\""))) << diff.toStdString();
    EXPECT_FALSE(diff.contains(QStringLiteral("FirstParaBreak")));
    EXPECT_TRUE(memo.FirstParaBreak());
    EXPECT_FALSE(memo.LastParaBreak());
}

// The display format in the record of differences, whole and on its own: a
// memo without formats writes as one with a new format, one with several
// writes none; comparing makes no format on either side.
TEST(MemoDiffTest, DisplayFormatAgainstTheTemplates)
{
    struct Case {
        const char *name;
        int ownFormats;
        int templFormats;
        const char *expected; // the DisplayFormat attributes written
    };
    // The kind is written here as a number, while SaveToStream writes its name. When only the
    // template has a format, the object's missing one is written out as the values of a new
    // format, kind 0 and an empty string, so that reading does not fall back on the template's.
    const Case cases[] = {
        {"neither has one", 0, 0, ""},
        {"only the object", 1, 0, " DisplayFormat.Kind=\"1\" DisplayFormat.FormatStr=\"%2.2f\""},
        {"only the template", 0, 1, " DisplayFormat.Kind=\"0\" DisplayFormat.FormatStr=\"\""},
        {"both alike", 1, 1, ""},
        {"the object has several", 2, 0, ""},
    };
    for (const Case &c : cases) {
        TvdxMemoView memo, templ;
        for (auto [view, count] : {std::pair{&memo, c.ownFormats}, std::pair{&templ, c.templFormats}})
            for (int i = 0; i < count; ++i) {
                TvdxFormat *f = view->Formats()->AddFormat();
                f->SetKind(TvdxFormat::fkNumeric);
                f->SetFormatStr(QStringLiteral("%2.2f"));
            }
        const QString diff = memo.Diff(&templ);
        QString written;
        // Collects each DisplayFormat attribute from its leading blank to its closing quote. For '
        // DisplayFormat.Kind="1"' the quotes are at 20 and 22 counted from the blank, so 22 + 1 =
        // 23 characters are taken.
        for (qsizetype at = diff.indexOf(QLatin1String(" DisplayFormat.")); at >= 0;
             at = diff.indexOf(QLatin1String(" DisplayFormat."), at + 1))
            written += diff.mid(at, diff.indexOf(u'"', diff.indexOf(u'"', at) + 1) + 1 - at);
        EXPECT_EQ(written, QString::fromLatin1(c.expected)) << c.name;
        // The part the typed records take on their own.
        QString own;
        memo.DiffDisplayFormat(own, &templ);
        EXPECT_EQ(own, written) << c.name;
        EXPECT_EQ(memo.formatCount(), c.ownFormats) << c.name;
        EXPECT_EQ(templ.formatCount(), c.templFormats) << c.name;
    }
}

// A memo's text is stored as its lines joined by breaks, without one after
// the last; a text of one line goes out as that line itself, shared rather
// than joined and cut again (a field may be huge).
TEST(MemoStoredTextTest, LinesJoinedWithoutTheLastBreak)
{
    struct Case {
        QStringList lines;
        QString stored;
    };
    // No lines and one empty line are stored alike, as an empty text. Two lines of which the last
    // is empty give "one\r\n", and a break inside a single line is stored just as it stands.
    const Case cases[] = {
        {{}, QString()},
        {{QString()}, QString()},
        {{QStringLiteral("one")}, QStringLiteral("one")},
        {{QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("one\r\ntwo")},
        {{QStringLiteral("one"), QString()}, QStringLiteral("one\r\n")},
        {{QStringLiteral("a break inside\r\n")}, QStringLiteral("a break inside\r\n")},
    };
    for (const Case &c : cases) {
        TvdxMemoView memo;
        memo.SetMemo(c.lines);
        const QString stored = memo.vdxStoredMemoText();
        EXPECT_EQ(stored, c.stored) << c.lines.join(u'|').toStdString();
        const QString written = TvdxXMLSerializer().WriteComponentStr(&memo);
        const QString attr = QStringLiteral(" Text=\"") + EscapeXMLAttr(c.stored) + u'"';
        EXPECT_TRUE(written.contains(attr)) << written.toStdString();
    }
    TvdxMemoView memo;
    memo.SetText(QString(4096, u'x'));
    // Equal addresses mean that both strings use the same characters. Comparing the texts would
    // also pass if 4096 characters had been copied.
    EXPECT_EQ(memo.vdxStoredMemoText().constData(), memo.Lines().first().constData());
}

// A copy of a memo (a prepared report keeps one of each object of a page)
// holds the lines of its source rather than a second text; lines that
// read back otherwise keep what was read.
TEST(MemoCopyTest, HoldsTheLinesOfItsSource)
{
    TvdxMemoView source, copy;
    source.SetText(QString(4096, u'x'));
    copy.Assign(&source);
    ASSERT_EQ(copy.Lines(), source.Lines());
    EXPECT_EQ(copy.Lines().first().constData(), source.Lines().first().constData());

    // The two lines are stored as "a\r\n", which reads back as the one line "a". The copy has to
    // hold that, and not the source's list with its empty second line.
    source.SetMemo({QStringLiteral("a"), QString()});
    copy.Assign(&source);
    EXPECT_EQ(copy.Lines(), QStringList{QStringLiteral("a")});
}

// A long text is not written and read back to be copied: the copy takes the
// lines and the source keeps them; lines that read back otherwise, and
// copies into another class, are what reading gives.
TEST(MemoCopyTest, LongTextsAreTakenNotReadBack)
{
    const QString words = vdtest::words(100000);
    // The shared column says whether the copy may use the source's characters. A carriage return
    // inside a line would read back as two lines, and an empty last line would be lost, so those
    // two lists cannot simply be handed over.
    const struct {
        const char *name;
        QStringList lines;
        bool shared;
    } cases[] = {
        {"one line", {words}, true},
        {"lines", {words, QStringLiteral("second")}, true},
        {"break inside a line", {words + QStringLiteral("\rmore")}, false},
        {"last line empty", {words, QString()}, false},
    };
    for (const auto &c : cases) {
        TvdxMemoView source, copy;
        TvdxSysMemoView other;
        // This memo takes the slow way, storing the text and reading it again, and gives the lines
        // that both copies must have.
        source.SetMemo(c.lines);
        TvdxMemoView readBack;
        readBack.SetText(source.vdxStoredMemoText());
        copy.Assign(&source);
        other.Assign(&source);
        EXPECT_EQ(source.Lines(), c.lines) << c.name;
        EXPECT_EQ(copy.Lines(), readBack.Lines()) << c.name;
        EXPECT_EQ(other.Lines(), readBack.Lines()) << c.name;
        if (c.shared) {
            EXPECT_EQ(copy.Lines().first().constData(), source.Lines().first().constData()) << c.name;
        }
    }
}

// A long text read from a file keeps the characters it was read into; what
// follows it in the element, entities in it and a second long value read as
// they do from a text that cannot be taken.
TEST(MemoLoadTest, LongTextsReadFromAFileAsFromAText)
{
    const QString words = vdtest::words(100000);
    const QString cases[] = {
        QStringLiteral("Text=\"W\""),
        QStringLiteral("Text=\"W\" VAlign=\"2\" Rotation=\"90\""),
        QStringLiteral("Text=\"W&amp;&#13;&#10;W\" VAlign=\"1\""),
        QStringLiteral("Hint=\"W\" Text=\"W\" Rotation=\"180\""),
        QStringLiteral("u=\"W\" VAlign=\"2\""),
        QStringLiteral("Text=\"W\" Hint=\"W\""),
    };
    for (const QString &c : cases) {
        // W stands for the long text and is replaced wherever it occurs, so the attribute names in
        // the cases must not contain a capital W. The replacement works in place and is therefore
        // done on a copy of the case.
        const QString attrs = QStringLiteral("Name=\"M\" ") + QString(c).replace(u'W', words);
        TvdxMemoView expected;
        TvdxXMLSerializer().XMLToObj(attrs, &expected);
        // Makes sure that the reference did load the long text; otherwise two empty memos would
        // compare equal below.
        ASSERT_GE(expected.Text().size(), words.size()) << c.toStdString();
        QBuffer file;
        file.setData("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<TvdxMemoView " + attrs.toUtf8() +
                     "/>");
        file.open(QIODevice::ReadOnly);
        TvdxMemoView back;
        back.LoadFromStream(file);
        EXPECT_EQ(back.Name(), QStringLiteral("M")) << c.toStdString();
        EXPECT_EQ(back.Lines(), expected.Lines()) << c.toStdString();
        EXPECT_EQ(back.Hint(), expected.Hint()) << c.toStdString();
        EXPECT_EQ(back.VAlign(), expected.VAlign()) << c.toStdString();
        EXPECT_EQ(back.Rotation(), expected.Rotation()) << c.toStdString();
    }
}

// The angle set is kept as given and only ReducedAngle brings it into one turn: -90 + 360 = 270
// and 450 - 360 = 90.
TEST(MemoAngleTest, ReducedAngle)
{
    TvdxMemoView memo;
    memo.SetRotation(-90);
    EXPECT_EQ(memo.Rotation(), -90);
    EXPECT_EQ(memo.ReducedAngle(), 270);
    memo.SetRotation(450);
    EXPECT_EQ(memo.ReducedAngle(), 90);
}

// Measuring with fixed advances on the shared layout object.
class MemoLayoutTest : public ::testing::Test {
protected:
    TvdxFixedAdvanceMeasure measure{60, 83};
    TvdxMemoView memo;
    void SetUp() override
    {
        // The shared layout object keeps this pointer, and the measurer is a member of the
        // fixture. TearDown has to set it back to null before the fixture is destroyed.
        vdxGlobalDrawText().SetMeasure(&measure);
        memo.SetLeft(0);
        memo.SetTop(0);
        memo.SetWidth(200);
        memo.SetHeight(35); // two lines of 15.28
    }
    void TearDown() override { vdxGlobalDrawText().SetMeasure(nullptr); }
};

// The width adds 4 for the gaps and 0.5, and each pixel of frame width above the first adds one
// more: 4.5 for a frame of 1 and 5.5 for a frame of 2. The gaps above and below add up to only 2.
// A shadow adds its own width.
TEST_F(MemoLayoutTest, ExtraWidthOfGapsAndFrame)
{
    memo.Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    memo.Frame()->SetWidth(1);
    EXPECT_DOUBLE_EQ(memo.ExtraWidth(), 4.5);
    memo.Frame()->SetWidth(2);
    EXPECT_DOUBLE_EQ(memo.ExtraWidth(), 4 + 0.5 + 1);
    EXPECT_DOUBLE_EQ(memo.ExtraHeight(), 2 + 0.5 + 1);
    memo.Frame()->SetDropShadow(true);
    memo.Frame()->SetShadowWidth(4);
    EXPECT_DOUBLE_EQ(memo.ExtraWidth(), 4 + 0.5 + 1 + 4);
    memo.Frame()->SetDropShadow(false);
    memo.Frame()->SetWidth(1);
    // This measurer lives only as long as the test, so the fixture's one is put back at the end.
    TvdxFixedAdvanceMeasure wide(625, 83); // one character is 100 report pixels
    vdxGlobalDrawText().SetMeasure(&wide);
    memo.SetText(QStringLiteral("a"));
    EXPECT_EQ(memo.CalcWidth(), 104); // Round(104.5), halves to even
    vdxGlobalDrawText().SetMeasure(&measure);
}

// Three lines of 15.28 and 2 for the gaps make 47.84, rounded to 48. Turned by 90 degrees the
// lines run along the height, so the height follows the widest line instead: 9.6 + 2 = 11.6,
// rounded to 12.
TEST_F(MemoLayoutTest, CalcHeightOfLines)
{
    memo.SetText(QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(memo.CalcHeight(), std::nearbyint(3 * (83 / 6.25 + 2) + 2));
    memo.SetRotation(90);
    EXPECT_EQ(memo.CalcHeight(), std::nearbyint(60 / 6.25 + 2)); // the text's width
}

// A line needs 15.28 and the box has 10, so no line is taken. DrawPart then answers the whole
// height as unused, and all of the text remains for the next part.
TEST_F(MemoLayoutTest, DrawPartInABoxTooSmall)
{
    memo.SetHeight(10);
    memo.SetText(QStringLiteral("one\r\ntwo"));
    memo.InitPart();
    EXPECT_EQ(memo.DrawPart(), 10);
    EXPECT_EQ(memo.PartMemo(), QStringLiteral("one\r\ntwo\r\n"));
}

// Two lines of 15.28 fit into 35, which leaves 4.44 and, with the gaps of 2, an answer of 6.44.
// The lines "aa " and "bb " are kept as one text, because wrapping puts no break into it. The cut
// falls inside the paragraph, and LastParaBreak tells the next part so.
TEST_F(MemoLayoutTest, DrawPartKeepsWhatFitsAndPassesTheParagraphState)
{
    memo.SetWidth(30); // 27 report pixels of text: 2 characters a line
    memo.SetText(QStringLiteral("aa bb cc"));
    memo.InitPart();
    EXPECT_FALSE(memo.FirstParaBreak());
    const double unused = memo.DrawPart();
    EXPECT_NEAR(unused, 2 + (35 - 2 * 15.28), 1e-9);
    EXPECT_EQ(memo.Text(), QStringLiteral("aa bb \r\n"));
    EXPECT_EQ(memo.PartMemo(), QStringLiteral("cc\r\n"));
    EXPECT_TRUE(memo.LastParaBreak());
}

// Four lines meet a box for two, so the last two move on. The target also takes over
// AllowExpressions; left on, it would evaluate "[three]" as an expression.
TEST_F(MemoLayoutTest, FlowToGetsExactlyTheLinesThatDidNotFit)
{
    TvdxMemoView next;
    memo.SetFlowTo(&next);
    memo.SetText(QStringLiteral("one\r\ntwo\r\n[three]\r\nfour"));
    memo.SetAllowExpressions(false);
    memo.GetData();
    EXPECT_EQ(memo.Text(), QStringLiteral("one\r\ntwo\r\n"));
    EXPECT_EQ(next.Text(), QStringLiteral("[three]\r\nfour\r\n"));
    EXPECT_FALSE(next.AllowExpressions());
}

// Five characters of 9.6 and 4 for the gaps make a width of 52. Aligned right, the edge at 100 +
// 200 = 300 stays and the left side moves to 300 - 52 = 248. Centred in a box from 0 to 100 it
// moves to (100 - 52) / 2 = 24.
TEST_F(MemoLayoutTest, AutoWidthKeepsTheAlignedEdge)
{
    memo.SetAutoWidth(true);
    memo.SetText(QStringLiteral("aaaaa")); // 48 report pixels + 4
    memo.SetLeft(100);
    memo.SetHAlign(TvdxCustomMemoView::haRight);
    memo.UpdateBounds();
    EXPECT_DOUBLE_EQ(double(memo.Width()), 52);
    EXPECT_DOUBLE_EQ(double(memo.Left()), 248);
    memo.SetHAlign(TvdxCustomMemoView::haCenter);
    memo.SetWidth(100);
    memo.SetLeft(0);
    memo.UpdateBounds();
    EXPECT_DOUBLE_EQ(double(memo.Left()), 24);
}

// Only one word fits on a line. The first form breaks the text where the layout does, drops the
// tags and the blank at the break, and gives a flag for each line; it has no break after the last
// line. The second form keeps the paragraph whole and ends it with a break.
TEST_F(MemoLayoutTest, WrapTextForExports)
{
    memo.SetWidth(30);
    memo.SetAllowHTMLTags(true);
    memo.SetText(QStringLiteral("<b>aa</b> bb"));
    QList<int> flags;
    EXPECT_EQ(memo.WrapText(true, &flags), QStringLiteral("aa\r\nbb"));
    EXPECT_EQ(flags, (QList<int>{vdlfFirst, vdlfLast}));
    EXPECT_EQ(memo.WrapText(false), QStringLiteral("aa bb\r\n"));
}

} // namespace

namespace {

// Fill, frame, text and underlines of a drawn text object.
TEST_F(MemoLayoutTest, PaintsFillFrameAndTextUnlessRecorded)
{
    memo.SetLeft(10);
    memo.SetTop(10);
    memo.SetWidth(80);
    memo.SetHeight(40);
    memo.SetFillType(ftBrush);
    memo.SetColor(clYellow);
    memo.Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    memo.Frame()->SetColor(clBlue);
    memo.SetUnderlinesTextMode(TvdxCustomMemoView::ulmUnderlinesText);
    memo.SetText(QStringLiteral("aaaa"));
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainterCanvas c(img);
        memo.Draw(c, 1, 1, 0, 0);
    }
    EXPECT_EQ(img.pixel(70, 45), qRgb(255, 255, 0)) << "fill";
    EXPECT_EQ(img.pixel(10, 40), qRgb(0, 0, 255)) << "frame";
    int underline = 0, text = 0;
    // The rows stay inside the frame, which runs from 10 to 50, so its top and bottom edges are
    // not counted as underlines.
    for (int y = 12; y < 49; ++y) {
        underline += img.pixel(30, y) == qRgb(0, 0, 255);
        // Pure blue has a grey value of about 39 and would pass for dark text, so the blue part is
        // tested on its own to keep the underline out of the count.
        for (int x = 12; x < 50; ++x)
            text += qGray(img.pixel(x, y)) < 100 && qBlue(img.pixel(x, y)) < 100;
    }
    EXPECT_EQ(underline, 1) << "the text line is ruled in the frame's colour";
    EXPECT_GT(text, 20) << "glyphs";

    // Recorded for a vector export: the runs only.
    TVectorCanvas vc;
    // While a vector canvas is set, drawing records the text runs into it and paints nothing, so
    // the image must stay white where fill and frame were before. The canvas is a local object,
    // hence the reset to null right after drawing.
    memo.SetVectorCanvas(&vc);
    img.fill(Qt::white);
    {
        QPainterCanvas c(img);
        memo.Draw(c, 1, 1, 0, 0);
    }
    memo.SetVectorCanvas(nullptr);
    EXPECT_EQ(img.pixel(70, 45), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(10, 40), qRgb(255, 255, 255));
    ASSERT_EQ(vc.Count(), 1);
    EXPECT_EQ(vc.Items(0)->Str(), QStringLiteral("aaaa"));

    std::unique_ptr<TVectorCanvas> got(memo.GetVectorCanvas());
    ASSERT_EQ(got->Count(), 1);
    EXPECT_EQ(got->Items(0)->X(), 10 + 2 + 0); // gap 2, a frame of 1 adds no inset on the left
    // With Wysiwyg off a canvas is still returned, but no runs are recorded in it.
    memo.SetWysiwyg(false);
    got.reset(memo.GetVectorCanvas());
    EXPECT_EQ(got->Count(), 0);
}

// A text object whose width follows its text keeps its width out of the
// prepared page: whatever the class, the flag decides, not its published name.
TEST(MemoDiff, AutoWidthNeverWritesTheWidth)
{
    // Each pair is a template and the object placed from it, one pair for each of three classes,
    // the common base class among them.
    std::vector<std::pair<std::unique_ptr<TvdxCustomMemoView>, std::unique_ptr<TvdxCustomMemoView>>> pairs;
    pairs.emplace_back(std::make_unique<TvdxMemoView>(), std::make_unique<TvdxMemoView>());
    pairs.emplace_back(std::make_unique<TvdxSysMemoView>(), std::make_unique<TvdxSysMemoView>());
    pairs.emplace_back(std::make_unique<TvdxCustomMemoView>(), std::make_unique<TvdxCustomMemoView>());
    for (auto &[tmpl, placed] : pairs) {
        const char *cls = placed->metaObject()->className();
        for (TvdxCustomMemoView *m : {tmpl.get(), placed.get()}) {
            m->SetBounds(10, 10, 50, 20);
            m->SetAutoWidth(true);
        }
        // Template and object now differ in width, 50 against 120. With the flag on, none of the
        // three forms of the difference may mention it; with the flag off on both, the same
        // difference has to be written.
        placed->SetWidth(120);
        EXPECT_FALSE(placed->Diff(tmpl.get()).contains(QStringLiteral(" w="))) << cls << placed->Diff(tmpl.get()).toStdString();
        EXPECT_FALSE(placed->BaseDiff(tmpl.get()).contains(QStringLiteral(" w="))) << cls;
        EXPECT_FALSE(placed->AllDiff(tmpl.get()).contains(QStringLiteral(" w="))) << cls;
        // Without the flag the width is written like any other.
        tmpl->SetAutoWidth(false);
        placed->SetAutoWidth(false);
        EXPECT_TRUE(placed->Diff(tmpl.get()).contains(QStringLiteral(" w=\"120\""))) << cls;
    }
}

} // namespace

// A text far longer than its clipped box (a 4 MB field on a one-line label):
// only what the box can show is laid out, and the box shows what it showed
// for the start of the text alone.
TEST(MemoHugeTextTest, AClippedBoxLaysOutOnlyWhatItCanShow)
{
    QString words;
    for (int i = 0; words.size() < 4 * 1024 * 1024; ++i)
        words += QStringLiteral("label%1 printer ribbon ").arg(i % 97);
    const struct {
        const char *name;
        bool wordWrap;
        TvdxCustomMemoView::TvdxHAlign align;
        double height;
    } cases[] = {
        {"one wrapped line", true, TvdxCustomMemoView::haLeft, 18},
        {"three wrapped lines", true, TvdxCustomMemoView::haLeft, 50},
        {"one long line", false, TvdxCustomMemoView::haLeft, 18},
        {"justified", true, TvdxCustomMemoView::haBlock, 50},
        {"right-aligned wrapped lines", true, TvdxCustomMemoView::haRight, 50},
    };
    auto draw = [](TvdxMemoView &memo) {
        QImage image(240, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainterCanvas canvas(image);
        memo.Draw(canvas, 1, 1, 0, 0);
        return image;
    };
    for (const auto &c : cases) {
        TvdxMemoView memo;
        memo.SetBounds(10, 10, 200, c.height);
        memo.SetWordWrap(c.wordWrap);
        memo.SetHAlign(c.align);
        memo.SetText(words);
        const QImage huge = draw(memo);
        // The shared layout object holds the lines of the last memo drawn, so they are counted
        // before the shorter text is drawn below.
        const qsizetype lines = vdxGlobalDrawText().Lines().size();
        qsizetype chars = 0;
        for (const QString &line : vdxGlobalDrawText().Lines())
            chars += line.size();
        // Allows one line for each 10 of height and three more: at most 4 lines for a box of 18
        // and 8 for one of 50.
        EXPECT_LE(lines, c.height / 10 + 3) << c.name;
        // Counting lines is not enough for the unwrapped case, where the whole 4 MB could sit in a
        // single line, so the characters kept are limited as well.
        EXPECT_LT(chars, 20000) << c.name;

        memo.SetText(words.left(100000));
        EXPECT_EQ(draw(memo), huge) << c.name;
        // Two blank images would also be equal, so this checks that text was drawn at all.
        int dark = 0;
        for (int y = 10; y < 10 + c.height; ++y)
            for (int x = 10; x < 210; ++x)
                dark += qGray(huge.pixel(x, y)) < 128;
        EXPECT_GT(dark, 50) << c.name << ": the box shows the text";
    }
}
