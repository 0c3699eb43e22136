// Building programs from the intermediate script: items, statements, name
// resolution and the compile messages with their positions.
#include "script/ov_iilparser.h"

#include <gtest/gtest.h>

#include "RtTestSupport.h"
#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "script/ov_iconst.h"
#include "script/ov_iexpression.h"

#include <QBuffer>

namespace {
using namespace rttest;

// Compiles short programs in four script languages and checks either the compile message with its
// position or the values that a run leaves in the variables. The fixture keeps one program with
// the base types added: build only compiles it, run also demands success and executes it, and var
// reads a variable, so run has to come before var. Tests that walk a table of programs create a
// new TovScript per entry, so names declared by one entry cannot meet those of the next. A few
// tests inspect the compiled statements or load intermediate text directly instead of source.
class IlReaderTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so s is ready here although it is declared
    // last. GoogleTest builds a new fixture object for each test, so types and variables added by
    // one test do not reach another.
    IlReaderTest() { addBaseTypes(s); }
    Compiled build(const QString &lang, const QString &text) { return compile(s, lang, text); }
    // The ASSERT needs a function returning void, and when it fails it leaves only this helper:
    // the test body goes on and its later checks fail too. Read the first failure, which carries
    // the compile message and position.
    void run(const QString &lang, const QString &text)
    {
        const Compiled c = build(lang, text);
        ASSERT_TRUE(c.ok) << qPrintable(c.msg) << " at " << qPrintable(c.pos);
        s.Execute();
    }
    Variant var(const char *name) { return s.Variables(QString::fromLatin1(name)); }
    TovScript s;
};

// The texts are plain C strings so that the table stays compact; the loop converts them. pos has
// the form line:column, both counted from 1.
struct MessageCase {
    const char *lang;
    const char *text;
    const char *msg;
    const char *pos;
};

// Every compile message of the reader, with the position it reports.
TEST_F(IlReaderTest, CompileMessagesWithPositions)
{
    // The column mostly lies just past the offending token: in "  x := 1;" the x is in column 3
    // and the message says 2:4, and TNoSuchThing starts in column 8, is 12 long and gives 1:20.
    // Other messages point at a start instead: assigning to the constant c reports column 7, where
    // the statement begins, and the second procedure P reports 2:1. A variable declared as Double
    // appears as 'Extended', so the message names the kind and not the declared type.
    const MessageCase cases[] = {
        {"VevuvaRirivo", "begin\n  x := 1;\nend.", "Undeclared identifier: 'x'", "2:4"},
        {"D++Edirud", "{ y = 2; }", "Undeclared identifier: 'y'", "1:4"},
        {"VevuvaRirivo", "var a: Integer;\nbegin a := 'text'; end.", "Incompatible types: 'Integer', 'String'", "2:18"},
        {"VevuvaRirivo", "var a: Integer; f: Double;\nbegin a := f; end.", "Incompatible types: 'Integer', 'Extended'", "2:13"},
        {"VevuvaRirivo", "var b: Boolean;\nbegin b := 1; end.", "Incompatible types: 'Boolean', 'Integer'", "2:13"},
        {"VevuvaRirivo", "begin if 'a' + 1 = 2 then ; end.", "Incompatible types", "1:15"},
        {"VevuvaRirivo", "var a: Integer;\n    a: String;\nbegin end.", "Identifier redeclared: 'a'", "2:6"},
        {"VevuvaRirivo", "procedure P; begin end;\nprocedure P; begin end;\nbegin end.", "Identifier redeclared: 'P'", "2:1"},
        {"VevuvaRirivo", "var a: TNoSuchThing;\nbegin end.", "Unknown type: 'TNoSuchThing'", "1:20"},
        {"VevuvaRirivo", "var s: String;\nbegin for s := 1 to 2 do ; end.", "For loop variable must be numeric variable", "2:12"},
        {"VevuvaRirivo", "const c = 1;\nbegin c := 2; end.", "Left side cannot be assigned to", "2:7"},
        {"VevuvaRirivo", "var s: String;\nbegin s.Length := 1; end.", "Strings doesn't have properties or methods", "2:15"},
        {"VevuvaRirivo", "var a: Integer;\nbegin a[1] := 2; end.", "Array type required", "2:9"},
        {"VevuvaRirivo", "procedure P(a: Integer; b: Integer = 2); begin end;\nbegin P; end.", "Not enough actual parameters", "2:8"},
        {"VevuvaRirivo", "procedure P(a: Integer; b: Integer = 2); begin end;\nbegin P(1, 2, 3); end.", "Too many actual parameters", "2:8"},
        {"VevuvaRirivo", "procedure P(a: Integer); begin end;\nbegin P('x'); end.", "Incompatible types: 'Integer', 'String'", "2:9"},
        {"D++Edirud", "int i;\n{ delete i; }", "Class type required", "2:11"},
        {"VevuvaRirivo", "var a: Integer; p: Variant;\nbegin p := @a.b; end.", "Variable required", "2:13"},
        {"VevuvaRirivo", "var i: Integer;\nbegin with i do ; end.", "Class type required", "2:12"},
    };
    // A new program per case matters here because many cases declare the same names: a second a or
    // P in a shared program could bring up a redeclaration message instead of the expected one.
    for (const MessageCase &c : cases) {
        TovScript p;
        addBaseTypes(p);
        const Compiled r = compile(p, QString::fromLatin1(c.lang), QString::fromUtf8(c.text));
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.msg, QString::fromUtf8(c.msg)) << c.text;
        EXPECT_EQ(r.pos, QString::fromLatin1(c.pos)) << c.text;
        // The unit name stays empty when the error lies in the main program;
        // ErrorInUsedUnitNamesTheUnit covers the other case.
        EXPECT_TRUE(r.unit.isEmpty()) << c.text;
    }
}

TEST_F(IlReaderTest, MessagesFollowTheGlobals)
{
    // SIdUndeclared is shared by the whole process, so the old text is put back straight after the
    // compile. The result already holds its finished message by then, which is why the check can
    // come after the restore.
    const QString saved = SIdUndeclared;
    SIdUndeclared = QStringLiteral("Nicht deklariert: ");
    const Compiled r = build(Pascal, QStringLiteral("begin zz := 1; end."));
    SIdUndeclared = saved;
    EXPECT_EQ(r.msg, QStringLiteral("Nicht deklariert: 'zz'"));
}

// Here the text is changed through the resource table and not by assigning to the global, and the
// global has to show the new text the next time it is read.
TEST(ScriptMessages, FollowTheStringResources)
{
    TvdStringResources *res = GetResources();
    const QString english = res->Get(QStringLiteral("SIdUndeclared"));
    // This is an ASSERT and stands before the first change: if the resource is not the expected
    // English text, the test ends with nothing altered that would need restoring.
    ASSERT_EQ(english, QStringLiteral("Undeclared identifier: "));
    res->AddOrSet(QStringLiteral("SIdUndeclared"), QStringLiteral("Nicht deklariert: "));
    // The copy has to be taken before the next line restores the English text; reading
    // SIdUndeclared later would only show the restored value.
    const QString changed = SIdUndeclared;
    res->AddOrSet(QStringLiteral("SIdUndeclared"), english);
    EXPECT_EQ(changed, QStringLiteral("Nicht deklariert: "));
    EXPECT_EQ(SIdUndeclared, english);
    EXPECT_EQ(SEventError, QStringLiteral("Event handler must be a procedure"));
}

TEST_F(IlReaderTest, UndeclaredNamesBecomeVariantsWhereTheLanguageAllows)
{
    // Neither name is declared. The & joins as text because x holds the text "5", giving "51" and
    // not 6.
    run(Basic, QStringLiteral("x = \"5\"\ny = x & 1"));
    EXPECT_EQ(var("x").toString(), QStringLiteral("5"));
    EXPECT_EQ(var("y").toString(), QStringLiteral("51"));
    TovScript js;
    addBaseTypes(js);
    const Compiled c = compile(js, JS, QStringLiteral("z = 3; z = z * 2;"));
    ASSERT_TRUE(c.ok) << qPrintable(c.msg);
    js.Execute();
    EXPECT_EQ(js.Variables(QStringLiteral("z")).toInt(), 6);
    // The name must have become a real variable of the program, typed as a variant even though its
    // first value, 3, is an integer.
    auto *z = js.FindLocal(QStringLiteral("z"));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Typ, fvtVariant);
}

TEST_F(IlReaderTest, InitialisedLocalIsAssignedAtEachCall)
{
    // The initial value belongs to the call and not to the declaration: each call of F sets a to 5
    // and returns 6. Were a set only once, the second call would continue from 6 and r2 would be
    // 7.
    run(Pascal, QStringLiteral(
        "var r1, r2: Integer;\n"
        "function F: Integer;\n"
        "var a: Integer = 5;\n"
        "begin a := a + 1; Result := a; end;\n"
        "const c = 2 * 3;\n"
        "begin r1 := F; r2 := F; end."));
    EXPECT_EQ(var("r1").toInt(), 6);
    EXPECT_EQ(var("r2").toInt(), 6);
    TovCustomVariable *c = s.FindLocal(QStringLiteral("c"));
    ASSERT_NE(c, nullptr);
    // The expression 2 * 3 is worked out to a value, and the constant takes its type from that
    // result: an integer 6 that cannot be assigned to.
    EXPECT_TRUE(c->IsReadOnly);
    EXPECT_EQ(c->Typ, fvtInt);
    EXPECT_EQ(c->Value().toInt(), 6);
}

TEST_F(IlReaderTest, SameNameInNestedProcedureIsAllowed)
{
    // Inside P the inner x hides the outer one, so the 7 goes to the local and the outer x keeps
    // its 1. The name r is not declared in P and is found in the enclosing program, which is how
    // the 7 gets out.
    run(Pascal, QStringLiteral(
        "var x, r: Integer;\n"
        "procedure P; var x: Integer; begin x := 7; r := x; end;\n"
        "begin x := 1; P; end."));
    EXPECT_EQ(var("x").toInt(), 1);
    EXPECT_EQ(var("r").toInt(), 7);
}

// x++ and x-- in the main block: plain variables of each kind and an array
// element, which is no plain variable.
TEST_F(IlReaderTest, StepStatementsWriteTheirTarget)
{
    // Expected values by hand: 5 + 1 + 1 - 1 = 6; the loop adds 0 to 9, which is 45; 5 - 1 - 1 + 1
    // = 4; -0.5 + 1 = 0.5, a step across zero that must keep the fraction. The last case steps
    // a[1] from 7 to 9 and then copies it to t, because the check reads only t.
    const struct {
        QString lang;
        const char *text;
        Variant expected;
    } cases[] = {
        {JS, "var t = 5; t++; t++; t--;", Variant(6)},
        {JS, "var t = 1.5; t++;", Variant(2.5)},
        {JS, "var t, i; t = 0; for (i = 0; i < 10; i++) t += i;", Variant(45)},
        {Cpp, "int t;\n{ t = 5; t--; t--; t++; }", Variant(4)},
        {Cpp, "double t;\n{ t = -0.5; t++; }", Variant(0.5)},
        {JS, "var a = VarArrayCreate([0, 2], 12), t; a[1] = 7; a[1]++; a[1]++; t = a[1];", Variant(9)},
    };
    for (const auto &c : cases) {
        TovScript p;
        // The array case calls VarArrayCreate, so these programs are set up with AddRTTI and not
        // with the base types alone.
        p.AddRTTI();
        const Compiled r = compile(p, c.lang, QString::fromUtf8(c.text));
        ASSERT_TRUE(r.ok) << c.text << ": " << qPrintable(r.msg) << " at " << qPrintable(r.pos);
        p.Execute();
        // An error text left by the run is checked before the value, so a failed statement shows
        // its own message and not merely a wrong number in t.
        EXPECT_TRUE(p.ErrorMsg.isEmpty()) << c.text << ": " << qPrintable(p.ErrorMsg);
        EXPECT_TRUE(Variant::equals(p.Variables(QStringLiteral("t")), c.expected)) << c.text << " gave "
                                                                                    << qPrintable(VarToStr(p.Variables(QStringLiteral("t"))));
    }
}

TEST_F(IlReaderTest, CompoundAssignmentsAreRecognised)
{
    // Adding in place is only right if swapping the operands changes nothing. 1 + x equals x + 1
    // for an integer, so both forms count; 'a' + x does not equal x + 'a', so text in that order
    // must stay an ordinary assignment. A variant may hold text at run time, so 1 + x on a variant
    // is left alone as well.
    struct {
        const char *decl;
        const char *stmt;
        bool plus;
    } cases[] = {
        {"x: Integer", "x := x + 1", true},
        {"x: Integer", "x := 1 + x", true},
        {"x: String", "x := 'a' + x", false},
        {"x: Variant", "x := 1 + x", false},
        {"x: Integer", "x := x - 1", false},
    };
    for (const auto &c : cases) {
        TovScript p;
        addBaseTypes(p);
        // The two-argument form of arg fills both places in one pass, so a percent sign inside the
        // first text could not be taken for the second place.
        const Compiled r = compile(p, Pascal, QStringLiteral("var %1;\nbegin %2; end.")
                                                  .arg(QLatin1String(c.decl), QLatin1String(c.stmt)));
        ASSERT_TRUE(r.ok) << qPrintable(r.msg);
        TovStatement *root = p.Statement();
        // The count is asserted first because the next line fetches item 0 of the main block,
        // which must be the single assignment.
        ASSERT_EQ(root->Count(), 1);
        EXPECT_EQ(dynamic_cast<TovAssignPlusStmt *>(root->GetItem(0)) != nullptr, c.plus) << c.stmt;
    }
    // The table only shows that x - 1 does not become the plus statement; this part shows that it
    // becomes the minus one.
    TovScript p;
    addBaseTypes(p);
    ASSERT_TRUE(compile(p, Pascal, QStringLiteral("var x: Integer;\nbegin x := x - 1; end.")).ok);
    EXPECT_NE(dynamic_cast<TovAssignMinusStmt *>(p.Statement()->GetItem(0)), nullptr);
}

// x := x + e on text, appended in place: what reading e does to x, text
// against numbers, and the tree (main block) and the lean form (procedures).
TEST_F(IlReaderTest, AppendingToTextKeepsTheOperatorsMeaning)
{
    // For the recursive case, the r of Rec(3) must survive while Rec(2) fills its own r, giving
    // 3-2-1-0. In the cases with u or q, the second variable shares the text 'ab' when the first
    // is doubled to 'abab'; it must still read 'ab', so the final join gives 'ababab'. The case
    // that adds 2 to the variant '1' takes its expected value from Variant::binaryOp, so the
    // appending path has to agree with the ordinary operator, whatever that yields.
    const struct {
        QString lang;
        const char *text;
        Variant expected;
    } cases[] = {
        {Pascal, "var t: String; i: Integer;\nbegin t := ''; for i := 1 to 12 do t := t + IntToStr(i mod 10); end.",
         Variant(QStringLiteral("123456789012"))},
        {Pascal,
         "var t: String;\nfunction Build(n: Integer): String; var i: Integer; r: String;\n"
         "begin r := 'x'; for i := 1 to n do r := r + IntToStr(i); Result := r; end;\nbegin t := Build(5); end.",
         Variant(QStringLiteral("x12345"))},
        {Pascal,
         "var t: String;\nfunction Rec(n: Integer): String; var r: String;\n"
         "begin r := IntToStr(n); if n > 0 then r := r + '-' + Rec(n - 1); Result := r; end;\nbegin t := Rec(3); end.",
         Variant(QStringLiteral("3-2-1-0"))},
        // The right side changes the target: the left operand is the text before it ran.
        {Pascal, "var t: String;\nfunction Bump: String; begin t := 'reset'; Result := '!'; end;\nbegin t := 'a'; t := t + Bump; end.",
         Variant(QStringLiteral("a!"))},
        {Pascal,
         "var t: String;\nfunction Bump: String; begin t := 'reset'; Result := '!'; end;\n"
         "procedure P; begin t := t + Bump; end;\nbegin t := 'a'; P; end.",
         Variant(QStringLiteral("a!"))},
        {Pascal, "var t: String;\nprocedure P; var r: String; begin r := 'ab'; r := r + r; r := r + r; t := r; end;\nbegin P; end.",
         Variant(QStringLiteral("abababab"))},
        // A text appended to itself, alone and while another variable holds
        // the same text (which keeps its own).
        {Pascal, "var t: String;\nbegin t := 'ab'; t := t + t; t := t + t; end.", Variant(QStringLiteral("abababab"))},
        {Pascal, "var t: String;\nbegin t := ''; t := t + t; end.", Variant(QString())},
        {Pascal, "var t, u: String;\nbegin t := 'ab'; u := t; t := t + t; t := t + u; end.",
         Variant(QStringLiteral("ababab"))},
        {Pascal,
         "var t: String;\nprocedure P; var r, q: String; begin r := 'ab'; q := r; r := r + r; t := r + q; end;\nbegin P; end.",
         Variant(QStringLiteral("ababab"))},
        {Basic, "dim t, u\nt = \"ab\"\nu = t\nt = t & t\nt = t & u", Variant(QStringLiteral("ababab"))},
        {JS, "var t = \"ab\", u; u = t; t += t; t += u;", Variant(QStringLiteral("ababab"))},
        // Chains: t + a + b joins the terms as text while they are text.
        {Pascal, "var t: String; i: Integer;\nbegin t := '<'; for i := 1 to 3 do t := t + IntToStr(i) + ', ' + 'x'; end.",
         Variant(QStringLiteral("<1, x2, x3, x"))},
        {Pascal, "var t: String; v: Variant;\nbegin v := '5'; t := 'x'; t := t + 'a' + v + 'b'; end.", Variant(QStringLiteral("xa5b"))},
        {Pascal, "var t: String; v: Variant;\nbegin v := '5'; t := 'x'; t := t + v + 'a' + 'b'; end.", Variant(QStringLiteral("x5ab"))},
        {Pascal, "var t: Variant;\nbegin t := '1'; t := t + 2; end.", Variant::binaryOp(VarOp::Add, Variant("1"), Variant(2))},
        {Pascal, "var t: Variant;\nbegin t := 'ab'; t := t + 'cd'; t := t + 'ef'; end.", Variant(QStringLiteral("abcdef"))},
        {Basic, "dim t, i\nt = \"\"\nfor i = 1 to 5\n t = t & i\nnext", Variant(QStringLiteral("12345"))},
        {Basic, "dim t\nt = 5\nt = t & 1", Variant(6)},  // not text: added as strcat always did
        {Basic, "dim t\nsub P\n dim i, r\n r = \"<\"\n for i = 1 to 3\n  r = r & i\n next\n t = r\nend sub\nP",
         Variant(QStringLiteral("<123"))},
        {JS, "var t = \"\", i; for (i = 0; i < 4; i++) { t += IntToStr(i); } t = t + \"!\";", Variant(QStringLiteral("0123!"))},
        {JS, "var t; function F() { var r = \"-\", i; for (i = 0; i < 3; i++) r = r + IntToStr(i); return r; } t = F();",
         Variant(QStringLiteral("-012"))},
        {Cpp, "String t; int i;\n{ t = \"\"; for (i = 0; i < 4; i++) { t += IntToStr(i); } t = t + \"!\"; }",
         Variant(QStringLiteral("0123!"))},
    };
    for (const auto &c : cases) {
        TovScript p;
        p.AddRTTI();
        const Compiled r = compile(p, c.lang, QString::fromUtf8(c.text));
        ASSERT_TRUE(r.ok) << c.text << ": " << qPrintable(r.msg) << " at " << qPrintable(r.pos);
        p.Execute();
        EXPECT_TRUE(p.ErrorMsg.isEmpty()) << c.text << ": " << qPrintable(p.ErrorMsg);
        const Variant got = p.Variables(QStringLiteral("t"));
        // The type is compared as well as the text, because a number 6 and a text "6" would look
        // the same through toString alone.
        EXPECT_EQ(got.varType(), c.expected.varType()) << c.text;
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.text;
    }
}

// Appending keeps one growing buffer instead of copying the text each time:
// a copy is made while the old text still lives, so its address differs.
TEST_F(IlReaderTest, AppendingToTextGrowsOneBuffer)
{
    // The programs are arranged so that the same final checks fit them all: 4000 probes and 4000
    // characters. The case that appends a digit and ';' makes 2000 passes with two characters and
    // two Probe calls in each. In the third case the appending is done in P but the target is the
    // global t, so proc stays empty.
    const struct {
        QString lang;
        const char *text;
        const char *proc;  // the procedure whose local is watched, else the global t
        const char *var;
    } cases[] = {
        {Pascal, "var t: String; i: Integer;\nbegin for i := 1 to 4000 do begin t := t + IntToStr(i mod 10); Probe; end; end.",
         "", "t"},
        {Pascal,
         "var t: String;\nprocedure P; var i: Integer; r: String;\n"
         "begin for i := 1 to 4000 do begin r := r + IntToStr(i mod 10); Probe; end; t := r; end;\nbegin P; end.",
         "P", "r"},
        {Pascal,
         "var t: String;\nprocedure P; var i: Integer;\n"
         "begin for i := 1 to 4000 do begin t := t + IntToStr(i mod 10); Probe; end; end;\nbegin P; end.",
         "", "t"},
        {Pascal,
         "var t: String; i: Integer;\nbegin for i := 1 to 2000 do begin t := t + IntToStr(i mod 10) + ';'; Probe; Probe; end; end.",
         "", "t"},
        {Basic, "dim t, i\nt = \"\"\nfor i = 1 to 4000\n t = t & (i mod 10)\n Probe\nnext", "", "t"},
        {JS, "var t = \"\", i; for (i = 1; i <= 4000; i++) { t += IntToStr(i % 10); Probe(); }", "", "t"},
    };
    for (const auto &c : cases) {
        TovScript p;
        p.AddRTTI();
        // These variables are captured by reference in Probe, so the callback sees the variable
        // that is looked up after compiling, although the method has to be added before.
        TovCustomVariable *watched = nullptr;
        const void *last = nullptr;
        int probes = 0, moves = 0;
        p.AddMethod(QStringLiteral("procedure Probe"),
                    TovCallMethodEvent([&](QObject *, const QMetaObject *, const QString &, Variant &) {
                        // The text is looked at in place through a pointer. Taking a QString copy
                        // here would share the buffer, and the next append would then have to move
                        // to a new one, spoiling the count. constData is used for the same reason,
                        // as it never detaches.
                        const QString *text = watched ? ovTextOf(watched) : nullptr;
                        const void *at = text ? text->constData() : nullptr;
                        // Counts a move whenever the address differs from the one at the previous
                        // probe. The first probe compares with null, so the initial buffer counts
                        // as one.
                        moves += at != last;
                        last = at;
                        ++probes;
                        return Variant();
                    }));
        const Compiled r = compile(p, c.lang, QString::fromUtf8(c.text));
        ASSERT_TRUE(r.ok) << c.text << ": " << qPrintable(r.msg) << " at " << qPrintable(r.pos);
        TovScript *scope = &p;
        // An empty string means the main program. Otherwise the local lives in the procedure's own
        // program, reached through Prog(), and has to be searched there.
        if (*c.proc) {
            auto *proc = dynamic_cast<TovProcVariable *>(p.Find(QString::fromLatin1(c.proc)));
            ASSERT_NE(proc, nullptr) << c.text;
            scope = proc->Prog();
        }
        // This lookup comes after the compile, which creates the variable, and before Execute,
        // whose Probe calls use it.
        watched = scope->Find(QString::fromLatin1(c.var));
        ASSERT_NE(watched, nullptr) << c.text;
        p.Execute();
        ASSERT_EQ(probes, 4000) << c.text << ": " << qPrintable(p.ErrorMsg);
        // A buffer that doubles reaches 4000 characters after about a dozen moves, while copying
        // at each append would move it thousands of times. The limit of 100 separates the two
        // without tying the test to one growth rule.
        EXPECT_LT(moves, 100) << c.text;
        EXPECT_EQ(p.Variables(QStringLiteral("t")).toString().size(), 4000) << c.text;
    }
}

TEST_F(IlReaderTest, LiteralKinds)
{
    // 2147483647 is the largest 32-bit integer and stays fvtInt; one more makes the literal
    // fvtInt64. $FF is hexadecimal for 255, and the doubled quote in 'it''s' stands for one quote
    // inside the text.
    run(Pascal, QStringLiteral("const a = 2147483648; b = 2147483647; c = 1.5; d = $FF; e = 'it''s';\nbegin end."));
    const struct {
        const char *name;
        TovVarType typ;
    } cases[] = {{"a", fvtInt64}, {"b", fvtInt}, {"c", fvtFloat}, {"d", fvtInt}, {"e", fvtString}};
    for (const auto &c : cases)
        EXPECT_EQ(s.FindLocal(QString::fromLatin1(c.name))->Typ, c.typ) << c.name;
    EXPECT_EQ(var("a").toInt64(), Q_INT64_C(2147483648));
    EXPECT_EQ(var("d").toInt(), 255);
    EXPECT_DOUBLE_EQ(var("c").toDouble(), 1.5);
}

TEST_F(IlReaderTest, DefaultArgumentsAreFilled)
{
    // Only a is passed; b takes its default of 40, so the result is 2 + 40 = 42.
    run(Pascal, QStringLiteral(
        "var r: Integer;\n"
        "function Add(a: Integer; b: Integer = 40): Integer; begin Result := a + b; end;\n"
        "begin r := Add(2); end."));
    EXPECT_EQ(var("r").toInt(), 42);
}

TEST_F(IlReaderTest, StringIndexReadsAndWritesOneCharacter)
{
    // Characters count from 1: s[2] of 'abc' is 'b', and writing s[3] replaces the last character
    // in place without changing the length.
    run(Pascal, QStringLiteral("var s, c: String;\nbegin s := 'abc'; c := s[2]; s[3] := 'z'; end."));
    EXPECT_EQ(var("c").toString(), QStringLiteral("b"));
    EXPECT_EQ(var("s").toString(), QStringLiteral("abz"));
}

TEST_F(IlReaderTest, ArraysWithBoundsAndCounts)
{
    // Bounds are inclusive and need not start at 0. a[1] is 5, a[3] becomes 10, and with m[1, 0] =
    // 7 the sum is 17.
    run(Pascal, QStringLiteral(
        "var a: array[1..3] of Integer; m: array[0..1, 0..1] of Integer; t: Integer;\n"
        "begin a[1] := 5; a[3] := a[1] * 2; m[1, 0] := 7; t := a[3] + m[1, 0]; end."));
    EXPECT_EQ(var("t").toInt(), 17);
    TovScript c;
    addBaseTypes(c);
    // In this language the number in brackets is a count and not an upper bound: b[3] has the
    // indexes 0 to 2, so b[2] is the last element. The bounds checked below confirm this.
    const Compiled r = compile(c, Cpp, QStringLiteral("int b[3], n;\n{ b[2] = 4; n = b[2]; }"));
    ASSERT_TRUE(r.ok) << qPrintable(r.msg);
    c.Execute();
    EXPECT_EQ(c.Variables(QStringLiteral("n")).toInt(), 4);
    const Variant b = c.Variables(QStringLiteral("b"));
    ASSERT_TRUE(b.isArray());
    EXPECT_EQ(b.arrayLowBound(1), 0);
    EXPECT_EQ(b.arrayHighBound(1), 2);
}

TEST_F(IlReaderTest, ControlFlowInFourLanguages)
{
    // The Pascal case: the loop adds 1, 3, 5 and 7 and breaks at 8, giving 16; repeat adds 100
    // until 316; the case branch makes 317; while brings it down to 310; the division by zero
    // raises and the except part adds 1000, giving 1310. The others: 15 doubled is 30; 10 + 7 + 4
    // + 1 = 22, then 23; 6 grows by fives to 21.
    struct {
        QString lang;
        const char *text;
        int expected;
    } cases[] = {
        {Pascal,
         "var i, t: Integer;\nbegin t := 0;\n for i := 1 to 10 do begin if i = 8 then break; if i mod 2 = 0 then continue; t := t + i; end;\n"
         " repeat t := t + 100 until t > 300;\n case t of 316: t := t + 1; else t := 0; end;\n"
         " while t > 310 do t := t - 1;\n try t := t div 0; except t := t + 1000; end; end.",
         1310},
        {Cpp,
         "int i, t;\n{ t = 0; for (i = 1; i <= 5; i++) { t += i; } switch (t) { case 15: t = t * 2; break; default: t = 0; } }",
         30},
        {Basic, "dim i, t\nt = 0\nfor i = 10 to 1 step -3\n t = t + i\nnext\nif t = 22 then\n t = t + 1\nend if", 23},
        {JS, "var t = 0, i; for (i = 0; i < 4; i++) { t = t + i; } while (t < 20) { t = t + 5; }", 21},
    };
    for (const auto &c : cases) {
        TovScript p;
        addBaseTypes(p);
        const Compiled r = compile(p, c.lang, QString::fromUtf8(c.text));
        ASSERT_TRUE(r.ok) << qPrintable(c.lang) << ": " << qPrintable(r.msg) << " at " << qPrintable(r.pos);
        p.Execute();
        EXPECT_EQ(p.Variables(QStringLiteral("t")).toInt(), c.expected) << qPrintable(c.lang);
    }
}

TEST_F(IlReaderTest, ExecutableLinesAreRecorded)
{
    const Compiled r = build(Pascal, QStringLiteral("var a: Integer;\nbegin\n  a := 1;\n\n  a := 2;\nend."));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(s.IsExecutableLine(3));
    EXPECT_FALSE(s.IsExecutableLine(4));
    EXPECT_TRUE(s.IsExecutableLine(5));
}

TEST_F(IlReaderTest, ReturnAssignsTheResult)
{
    // The value after return becomes the function's result, 42, and the main block then stores it
    // in r.
    run(Cpp, QStringLiteral("int r;\nint Twice(int x) { return x * 2; r = -1; }\n{ r = Twice(21); }"));
    EXPECT_EQ(var("r").toInt(), 42);
}

TEST_F(IlReaderTest, MacroArgumentsSeeTheirSource)
{
    QString seen;
    // A macrofunction receives the source text of its argument and not its value. That is why an
    // Integer expression can be passed to a String parameter, and why the two spaces after the
    // plus sign must come through unchanged.
    s.AddMethod(QStringLiteral("macrofunction Src(s: String): String"),
                TovCallMethodEvent([&seen](QObject *, const QMetaObject *, const QString &, Variant &params) {
                    seen = params.arrayGet(0).toString();
                    return Variant(seen);
                }));
    run(Pascal, QStringLiteral("var a: Integer; t: String;\nbegin t := Src(a +  1); end."));
    EXPECT_EQ(seen, QStringLiteral("a +  1"));
}

TEST_F(IlReaderTest, UsedUnitsFromIntermediateText)
{
    // The unit arrives as intermediate text through the host; a unit named
    // twice is read once.
    TovScript unitProg;
    addBaseTypes(unitProg);
    unitProg.SetSyntaxType(Pascal);
    unitProg.SetLines({QStringLiteral("var u: Integer;"), QStringLiteral("begin u := 9; end.")});
    QBuffer il;
    // The unit is translated by a separate program, so its variable u becomes known to s only
    // through the uses clause.
    il.open(QIODevice::WriteOnly);
    ASSERT_TRUE(unitProg.GetILCode(il));
    const QString unitIL = QString::fromUtf8(il.data());
    int asked = 0;
    // The source handler offers a unit without any variable. If its text were used in place of the
    // intermediate one, u would be undeclared and the compile would fail.
    s.OnGetUnit = [](TovILProgram *, const QString &, QString &text) { text = QStringLiteral("begin end."); };
    s.OnGetILUnit = [&](TovILProgram *, const QString &, QString &text) {
        ++asked;
        text = unitIL;
    };
    // The unit's main block runs before the program's own, so u is already 9 when r is computed,
    // giving 10.
    run(Pascal, QStringLiteral("uses 'one.pas', 'one.pas';\nvar r: Integer;\nbegin r := u + 1; end."));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(var("r").toInt(), 10);
}

TEST_F(IlReaderTest, ErrorInUsedUnitNamesTheUnit)
{
    // The position refers to the unit's own text: qq takes columns 3 and 4 of its second line,
    // hence 2:5, and the unit name tells which text is meant.
    s.OnGetUnit = [](TovILProgram *, const QString &, QString &text) { text = QStringLiteral("begin\n  qq := 1;\nend."); };
    const Compiled r = build(Pascal, QStringLiteral("uses 'bad.pas';\nbegin end."));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, QStringLiteral("Undeclared identifier: 'qq'"));
    EXPECT_EQ(r.unit, QStringLiteral("bad.pas"));
    EXPECT_EQ(r.pos, QStringLiteral("2:5"));
}

TEST_F(IlReaderTest, IntermediateCodeRoundTrip)
{
    TovScript src;
    addBaseTypes(src);
    src.SetSyntaxType(JS);
    src.SetLines({QStringLiteral("var k = 2; k = k * 21;")});
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src.GetILCode(buf));
    // A QBuffer has to be closed before it can be opened in another mode, and opening it for
    // reading starts again at position 0, where the intermediate text begins.
    buf.close();
    buf.open(QIODevice::ReadOnly);
    // The fixture's program receives only the intermediate code, with no language or source set on
    // it, and must still compute 2 * 21.
    ASSERT_TRUE(s.SetILCode(buf)) << qPrintable(s.ErrorMsg);
    s.Execute();
    EXPECT_EQ(var("k").toInt(), 42);
}

TEST_F(IlReaderTest, StoredIntermediateScriptsAreCheckedToo)
{
    // Intermediate text can be loaded without a translation before it, so the reader cannot rely
    // on well-formed input. The last three cases are an operator with empty text between two
    // numbers, an opening parenthesis that is not closed, and two numbers with no operator between
    // them.
    const struct {
        QByteArray il;
        const char *msg;
    } cases[] = {
        // Nesting far beyond what a translation produces.
        {QByteArray("<?xml version=\"1.0\"?><program>") + QByteArray("<compoundstmt>").repeated(3000)
             + QByteArray("</compoundstmt>").repeated(3000) + QByteArray("</program>"),
         "Nesting too deep"},
        // A designator without a name, an assignment without a target.
        {"<?xml version=\"1.0\"?><program><callstmt pos=\"1:1\"><dsgn><node text=\"\" pos=\"1:2\"/></dsgn></callstmt></program>",
         "Undeclared identifier: ''"},
        {"<?xml version=\"1.0\"?><program><ifstmt pos=\"3:4\"/></program>", "Incompatible types"},
        // Operator sequences the tree builder could not place.
        {"<?xml version=\"1.0\"?><program><const><ident text=\"c\"/><expr><number text=\"1\"/><op text=\"\"/>"
         "<number text=\"2\"/></expr></const></program>",
         "Syntax error"},
        {"<?xml version=\"1.0\"?><program><const><ident text=\"c\"/><expr><op text=\"(\"/><number text=\"1\"/>"
         "<op text=\"+\"/><number text=\"2\"/></expr></const></program>",
         "Syntax error"},
        {"<?xml version=\"1.0\"?><program><const><ident text=\"c\"/><expr><number text=\"1\"/><number text=\"2\"/>"
         "</expr></const></program>",
         "Syntax error"},
    };
    for (const auto &c : cases) {
        TovScript p;
        addBaseTypes(p);
        QBuffer buf;
        // setData works only while the buffer is closed, so it has to come before open.
        buf.setData(c.il);
        buf.open(QIODevice::ReadOnly);
        EXPECT_FALSE(p.SetILCode(buf));
        // Only the first 60 bytes are printed on failure, as the nesting case holds 3000 opening
        // and closing tags.
        EXPECT_EQ(p.ErrorMsg, QString::fromLatin1(c.msg)) << qPrintable(p.ErrorMsg) << " " << c.il.left(60).constData();
    }
}

} // namespace
