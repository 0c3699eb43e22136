// Procedures called again and again: the first call runs the statement tree,
// later calls the translated body with its locals in a frame of each call.
// Every call must behave alike, also where tree code (host functions,
// Evaluate, var parameters, re-entrant calls) reaches the locals.
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"

#include <gtest/gtest.h>

namespace {

// These strings go unchanged to SetSyntaxType and also label failed checks, so their spelling
// decides which language a program below is compiled as.
const QString kProcedureFramePascal = QStringLiteral("VevuvaRirivo");
const QString kProcedureFrameCpp = QStringLiteral("D++Edirud");
const QString kProcedureFrameBasic = QStringLiteral("DadavOvurid");
const QString kProcedureFrameJs = QStringLiteral("JScript");

// Comparing two variants can throw, for instance on kinds that do not convert. Such a pair counts
// as different, so the caller reports a failed expectation with both values instead of losing the
// test to an exception.
bool procedureFrameSame(const Variant &a, const Variant &b)
{
    try {
        return Variant::equals(a, b);
    } catch (const Exception &) {
        return false;
    }
}

// Registers just the few types, constants and names the programs use, and stops short of
// compiling. The tests rely on that: they add their own host methods to the returned script first,
// since the source refers to them by name.
std::unique_ptr<TovScript> procedureFrameMakeScript(const QString &lang, const QString &source)
{
    auto s = std::make_unique<TovScript>();
    s->SetSyntaxType(lang);
    for (const auto &[name, typ] : {std::pair{"Integer", fvtInt}, {"Boolean", fvtBool}, {"Double", fvtFloat},
                                    {"String", fvtString}, {"Variant", fvtVariant}})
        s->AddType(QString::fromLatin1(name), typ);
    s->AddConst(QStringLiteral("True"), QStringLiteral("Boolean"), Variant(true));
    s->AddConst(QStringLiteral("False"), QStringLiteral("Boolean"), Variant(false));
    s->AddMethod(QStringLiteral("procedure RaiseException(Msg: String)"),
                 TovCallMethodEvent([](QObject *, const QMetaObject *, const QString &, Variant &params) -> Variant {
                     // The body only throws, so the lambda has to spell out its Variant return
                     // type; deduced, it would be void and would not fit the event.
                     throw Exception(params.arrayGet(0).toString());
                 }));
    // No program assigns this variable. The engine fills it when an exception is caught, and the
    // except block in the error test reads it from here.
    s->AddVariable(QStringLiteral("ExceptionMessage"), QStringLiteral("String"), Variant(QString()));
    s->AddVariable(QStringLiteral("ExceptionClassName"), QStringLiteral("String"), Variant(QString()));
    // Splitting at line feeds keeps the numbering of the source text, on which the expected
    // "line:column" error positions in the tests depend.
    s->SetLines(source.split(QLatin1Char('\n')));
    return s;
}

// Looks up global script variables by name, so it is meant for use after Execute. The checks are
// non-fatal: all wrong values of a run are reported together, each with its language, name and
// both values.
void expectValues(TovScript &s, const QString &lang, std::initializer_list<std::pair<const char *, Variant>> values)
{
    for (const auto &[name, value] : values) {
        const Variant v = s.Variables(QString::fromLatin1(name));
        EXPECT_TRUE(procedureFrameSame(v, value)) << lang.toStdString() << ": " << name << " = " << VarToStr(v).toStdString()
                                    << ", expected " << VarToStr(value).toStdString();
    }
}

// The source is a raw literal read as UTF-8. Each program must leave its results in the same six
// globals, because one list of expected values serves all languages.
struct ProcedureFrameProgram {
    QString lang;
    const char *source;
};

// Loops, case labels, break, continue, exit, text locals and a character
// written in place, and a recursion whose locals must survive the inner calls.
const ProcedureFrameProgram kWork[] = {
    {kProcedureFramePascal, R"(var r1, r2, r3, r4, s1, s2: Integer;
function Work(n: Integer): Integer;
var i, k: Integer; t: String;
begin
  Result := 0;
  for i := 1 to 10 do begin
    if i mod 2 = 0 then continue;
    if i > n then break;
    Result := Result * 10 + i;
  end;
  case n of
    1, 3..5: Result := Result + 1000;
    7: Result := Result + 2000;
  else
    Result := Result + 3000;
  end;
  k := 0;
  while k < 100 do begin k := k + 7; if k > 20 then break; end;
  repeat k := k - 1; until k < 20;
  t := 'ab';
  t := t + 'c';
  t[1] := 'x';
  if (t = 'xbc') and (k = 19) then Result := Result + 5;
  if n > 6 then exit;
  Result := Result + 10000;
end;
function Sum(n: Integer): Integer;
var here: Integer;
begin
  here := n * 2;
  if n > 0 then Result := Sum(n - 1) + here else Result := 0;
end;
begin
  r1 := Work(3); r2 := Work(7); r3 := Work(3); r4 := Work(9);
  s1 := Sum(4); s2 := Sum(4);
end.)"},
    {kProcedureFrameCpp, R"(int r1, r2, r3, r4, s1, s2;
int Work(int n) {
  int i, k, res; string t;
  res = 0;
  for (i = 1; i <= 10; i++) { if (i % 2 == 0) continue; if (i > n) break; res = res * 10 + i; }
  switch (n) { case 1, 3..5: res = res + 1000; break; case 7: res = res + 2000; break; default: res = res + 3000; }
  k = 0;
  while (k < 100) { k = k + 7; if (k > 20) break; }
  do { k = k - 1; } while (k >= 20);
  t = "ab";
  t = t + "c";
  t[1] = "x";
  if ((t == "xbc") && (k == 19)) res = res + 5;
  if (n > 6) return res;
  return res + 10000;
}
int Sum(int n) { int here; here = n * 2; if (n > 0) return Sum(n - 1) + here; else return 0; }
{ r1 = Work(3); r2 = Work(7); r3 = Work(3); r4 = Work(9); s1 = Sum(4); s2 = Sum(4); })"},
    {kProcedureFrameBasic, R"(Dim r1, r2, r3, r4, s1, s2
Function Work(n)
  Dim i, k, res, t
  res = 0
  For i = 1 To 10
    If i Mod 2 = 0 Then Continue
    If i > n Then Break
    res = res * 10 + i
  Next
  Select Case n
    Case 1, 3..5
      res = res + 1000
    Case 7
      res = res + 2000
    Case Else
      res = res + 3000
  End Select
  k = 0
  While k < 100
    k = k + 7
    If k > 20 Then Break
  Wend
  Do
    k = k - 1
  Loop While k >= 20
  t = "ab"
  t = t + "c"
  If (t = "abc") And (k = 19) Then res = res + 5
  If n > 6 Then Return res
  Return res + 10000
End Function
Function Sum(n)
  Dim here
  here = n * 2
  If n > 0 Then
    Return Sum(n - 1) + here
  Else
    Return 0
  End If
End Function
r1 = Work(3)
r2 = Work(7)
r3 = Work(3)
r4 = Work(9)
s1 = Sum(4)
s2 = Sum(4))"},
    {kProcedureFrameJs, R"(var r1, r2, r3, r4, s1, s2;
function Work(n) {
  var i, k, res, t;
  res = 0;
  for (i = 1; i <= 10; i++) { if (i % 2 == 0) continue; if (i > n) break; res = res * 10 + i; }
  switch (n) { case 1, 3..5: res = res + 1000; break; case 7: res = res + 2000; break; default: res = res + 3000; }
  k = 0;
  while (k < 100) { k = k + 7; if (k > 20) break; }
  do { k = k - 1; } while (k >= 20);
  t = "ab";
  t = t + "c";
  if ((t == "abc") && (k == 19)) res = res + 5;
  if (n > 6) return res;
  return res + 10000;
}
function Sum(n) { var here; here = n * 2; if (n > 0) return Sum(n - 1) + here; else return 0; }
r1 = Work(3); r2 = Work(7); r3 = Work(3); r4 = Work(9); s1 = Sum(4); s2 = Sum(4);)"},
};

// Work(3) collects the odd numbers 1 and 3 to 13, adds 1000 for its case label, 5 for the text and
// countdown check, and 10000 at the end: 11018. Work(7) gives 1357 + 2000 + 5 = 3362 and leaves
// before the last addition. Work(9) takes the default branch: 13579 + 3000 + 5 = 16584. The
// countdown goes from 21 to 19. Sum(4) is 8 + 6 + 4 + 2 = 20, which needs each level's own "here"
// after the inner call returns.
TEST(ProcedureFrameTest, EveryCallRunsAlikeInEveryLanguage)
{
    for (const ProcedureFrameProgram &p : kWork) {
        auto s = procedureFrameMakeScript(p.lang, QString::fromUtf8(p.source));
        // A fatal check, because running a program that did not compile would only add misleading
        // failures. The error text and position go into the message.
        ASSERT_TRUE(s->Compile()) << p.lang.toStdString() << ": " << s->ErrorMsg.toStdString() << " at "
                                  << s->ErrorPos.toStdString();
        // Twice: the second run calls every procedure in its translated form only.
        for (int run = 0; run < 2; ++run) {
            ASSERT_NO_THROW(s->Execute()) << p.lang.toStdString();
            // r1 and r3 come from the same argument with a different call in between, so a local
            // left over from Work(7) would show up as a difference between them.
            expectValues(*s, p.lang,
                         {{"r1", Variant(11018)},
                          {"r2", Variant(3362)},
                          {"r3", Variant(11018)},
                          {"r4", Variant(16584)},
                          {"s1", Variant(20)},
                          {"s2", Variant(20)}});
        }
    }
}

// Keep returns k before raising it by 5, so each result shows what the previous call left behind.
// Without clearing, the four calls give 0, 5, 10 and 15; with clearing, each starts again at 0.
// The first call runs the tree and the later ones the translated body, so the value also has to
// carry over from one form to the other.
TEST(ProcedureFrameTest, LocalsKeepTheirValuesBetweenCallsUnlessCleared)
{
    const QString source = QStringLiteral("var a, b, c, d: Integer;\n"
                                          "function Keep: Integer;\n"
                                          "var k: Integer;\n"
                                          "begin\n"
                                          "  Result := k;\n"
                                          "  k := k + 5;\n"
                                          "end;\n"
                                          "begin\n"
                                          "  a := Keep; b := Keep; c := Keep; d := Keep;\n"
                                          "end.");
    for (bool clear : {false, true}) {
        auto s = procedureFrameMakeScript(kProcedureFramePascal, source);
        // Set before compiling and running, so that the whole life of the script uses one setting.
        s->ClearLocalVars = clear;
        ASSERT_TRUE(s->Compile()) << s->ErrorMsg.toStdString();
        s->Execute();
        // One step value describes both modes: the expected results are 0, 1, 2 and 3 times the
        // step, and a step of 0 turns them all into 0.
        const int step = clear ? 0 : 5;
        expectValues(*s, kProcedureFramePascal,
                     {{"a", Variant(0)}, {"b", Variant(step)}, {"c", Variant(2 * step)}, {"d", Variant(3 * step)}});
    }
}

// Host code called from a procedure sees and changes its locals.
TEST(ProcedureFrameTest, HostCodeReachesTheLocalsOfTheRunningCall)
{
    // For argument n, k starts as 3n, Twice makes it 6n through the var parameter, and the two
    // Peek calls add k and n: 7n in total. A write that misses the live local would give 4n
    // instead. So Look(2) must return 12 + 2 = 14.
    auto s = procedureFrameMakeScript(kProcedureFramePascal, QStringLiteral("var a, b, c, d: Integer;\n"
                                                "function Look(n: Integer): Integer;\n"
                                                "var k: Integer;\n"
                                                "begin\n"
                                                "  k := n * 3;\n"
                                                "  Twice(k);\n"
                                                "  Result := Peek('k') + Peek('n');\n"
                                                "end;\n"
                                                "begin\n"
                                                "  a := Look(1); b := Look(2); c := Look(3); d := Look(4);\n"
                                                "end."));
    // A plain pointer is enough for the lambda: the script itself holds the method, so the lambda
    // is called only while the script exists. The unique_ptr cannot be captured by copy.
    TovScript *prog = s.get();
    s->AddMethod(QStringLiteral("function Peek(Name: String): Variant"),
                 TovCallMethodEvent([prog](QObject *, const QMetaObject *, const QString &, Variant &params) {
                     // Evaluates the name on the main script, not on the procedure's own program,
                     // so the lookup has to find the locals of whichever call is running at that
                     // moment.
                     return prog->Evaluate(params.arrayGet(0).toString());
                 }));
    s->AddMethod(QStringLiteral("procedure Twice(var X: Integer)"),
                 TovCallMethodNewEvent([](QObject *, const QMetaObject *, const QString &, TovMethodHelper *m) {
                     // Reading and writing go through the helper, and SetVParam is what carries
                     // the new value back into the caller's variable; the returned Variant plays
                     // no part in it.
                     m->SetVParam(0, Variant(m->GetVParam(0).toInt() * 2));
                     return Variant(0);
                 }));
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg.toStdString();
    ASSERT_NO_THROW(s->Execute());
    expectValues(*s, kProcedureFramePascal, {{"a", Variant(7)}, {"b", Variant(14)}, {"c", Variant(21)}, {"d", Variant(28)}});
}

// A host call into a procedure that is running leaves the interrupted
// call's locals as they were.
TEST(ProcedureFrameTest, ReentrantHostCallKeepsTheInterruptedLocals)
{
    // Q(1) stores 1 in k and calls the host, which runs Q(99) to its end: that adds 99 to inner
    // and sets outv to 99. Back in the outer call, n and k must be 1 again, so the check for 99 is
    // skipped and outv ends as 1. Three rounds give inner = 297. If n were not restored, the outer
    // call would add to inner a second time.
    auto s = procedureFrameMakeScript(kProcedureFramePascal, QStringLiteral("var outv, inner: Integer;\n"
                                                "procedure Q(n: Integer);\n"
                                                "var k: Integer;\n"
                                                "begin\n"
                                                "  k := n;\n"
                                                "  if n = 1 then Reenter;\n"
                                                "  if n = 99 then inner := inner + k;\n"
                                                "  outv := k;\n"
                                                "end;\n"
                                                "begin\n"
                                                "  inner := 0; Q(1); Q(1); Q(1);\n"
                                                "end."));
    TovScript *prog = s.get();
    s->AddMethod(QStringLiteral("procedure Reenter"),
                 TovCallMethodEvent([prog](QObject *, const QMetaObject *, const QString &, Variant &) {
                     // Enters Q through the public call interface while Q is still running. The
                     // nesting stops at one level, because with 99 as argument Q does not call
                     // Reenter again.
                     prog->CallFunction(QStringLiteral("Q"), VarArrayOf({Variant(99)}));
                     return Variant(0);
                 }));
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg.toStdString();
    ASSERT_NO_THROW(s->Execute());
    expectValues(*s, kProcedureFramePascal, {{"outv", Variant(1)}, {"inner", Variant(297)}});
}

// Fail(1) and Fail(2) succeed, so r ends as 2. Fail(3) and Fail(4) throw before the assignment to
// r is made, and each adds "boomed" to msg. Fail(5) stands outside the try block, so its exception
// leaves Execute and the line after it does not run.
TEST(ProcedureFrameTest, ErrorsAndTerminationInLaterCalls)
{
    auto s = procedureFrameMakeScript(kProcedureFramePascal, QStringLiteral("var i, r, after: Integer; msg: String;\n"
                                                "function Fail(n: Integer): Integer;\n"
                                                "begin\n"
                                                "  Result := n;\n"
                                                "  if n > 2 then RaiseException('boom' + 'ed');\n"
                                                "end;\n"
                                                "begin\n"
                                                "  msg := '';\n"
                                                "  for i := 1 to 4 do\n"
                                                "    try r := Fail(i); except msg := msg + ExceptionMessage; end;\n"
                                                "  r := Fail(5);\n"
                                                "  after := 1;\n"
                                                "end."));
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg.toStdString();
    EXPECT_THROW(s->Execute(), Exception);
    expectValues(*s, kProcedureFramePascal, {{"r", Variant(2)}, {"msg", Variant("boomedboomed")}});
    // The variable is not assigned before the failure, so both an empty value and 0 are accepted;
    // only the 1 from the last statement would be wrong.
    EXPECT_TRUE(s->Variables(QStringLiteral("after")).isEmptyOrNull() || procedureFrameSame(s->Variables(QStringLiteral("after")), Variant(0)));
    EXPECT_EQ(s->ErrorPos, QStringLiteral("11:3"));
    // Find gives a general item, so the cast both checks that it is a procedure and gives access
    // to its program. The fatal check below keeps a null result from being dereferenced.
    auto *fail = dynamic_cast<TovProcVariable *>(s->Find(QStringLiteral("Fail")));
    ASSERT_TRUE(fail);
    EXPECT_EQ(fail->Prog()->ErrorPos, QStringLiteral("5:17"));
    // The flag has to be cleared while the exception passes through; otherwise the procedure would
    // still count as running after Execute has ended.
    EXPECT_FALSE(fail->Executing());

    // Terminate from host code stops a loop of a later call.
    auto t = procedureFrameMakeScript(kProcedureFramePascal, QStringLiteral("var n, after: Integer;\n"
                                                "procedure Spin(limit: Integer);\n"
                                                "begin\n"
                                                "  while limit > 0 do begin n := n + 1; if n = limit then Stop; end;\n"
                                                "end;\n"
                                                "begin\n"
                                                "  n := 0; after := 0; Spin(0); Spin(0); Spin(50); after := 1;\n"
                                                "end."));
    TovScript *prog = t.get();
    t->AddMethod(QStringLiteral("procedure Stop"),
                 TovCallMethodEvent([prog](QObject *, const QMetaObject *, const QString &, Variant &) {
                     prog->Terminate();
                     return Variant(0);
                 }));
    ASSERT_TRUE(t->Compile()) << t->ErrorMsg.toStdString();
    // Termination is no error: Execute returns normally. It ends the main program along with the
    // procedure, which is why after keeps its 0.
    ASSERT_NO_THROW(t->Execute());
    expectValues(*t, kProcedureFramePascal, {{"n", Variant(50)}, {"after", Variant(0)}});
}

// A procedure calling itself: text arguments and locals of each level, and a
// failure while an argument is computed deep in the recursion.
TEST(ProcedureFrameTest, SelfCallsKeepEachLevelAndUnwind)
{
    // Join(2, 'x') puts its left half, 'x.a.a.b.x.a.', before its right half, 'b.a.b.b.', and then
    // its own 'x.', so each level needs its "mine" after two inner calls. Deep(3, 1) with z = 0
    // passes down 10 div 3, 10 div 2 and 10 div 1, returns 10 at the bottom and adds 1 + 2 + 3:
    // 16. With z = 2 the second level divides by 2 - 2 while computing the argument of the next
    // call.
    auto s = procedureFrameMakeScript(kProcedureFramePascal, QStringLiteral("var r: String; k, z: Integer;\n"
                                                "function Join(n: Integer; s: String): String;\n"
                                                "var mine: String;\n"
                                                "begin\n"
                                                "  mine := s + '.';\n"
                                                "  if n <= 0 then Result := mine\n"
                                                "  else Result := Join(n - 1, mine + 'a') + Join(n - 1, 'b') + mine;\n"
                                                "end;\n"
                                                "function Deep(n, q: Integer): Integer;\n"
                                                "var here: Integer;\n"
                                                "begin\n"
                                                "  here := n;\n"
                                                "  if n <= 0 then Result := q\n"
                                                "  else Result := Deep(n - 1, 10 div (n - z)) + here;\n"
                                                "end;\n"
                                                "begin\n"
                                                "  r := Join(2, 'x');\n"
                                                "  z := 0; k := Deep(3, 1);\n"
                                                "  z := 2; k := Deep(3, 1);\n"
                                                "end."));
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg.toStdString();
    // Twice: the second run finds every body translated from its first call.
    for (int run = 0; run < 2; ++run) {
        // Written out instead of using EXPECT_THROW, because the message is checked too. Reaching
        // the line after Execute is itself the failure, and it is non-fatal so that the state
        // below is still examined.
        try {
            s->Execute();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Division by zero"));
        }
        // k still holds 16 from the call with z = 0, since the failing call throws before its
        // assignment.
        expectValues(*s, kProcedureFramePascal, {{"r", Variant("x.a.a.b.x.a.b.a.b.b.x.")}, {"k", Variant(16)}});
        EXPECT_TRUE(s->ErrorPos.startsWith(QLatin1String("19:"))) << s->ErrorPos.toStdString();
        auto *deep = dynamic_cast<TovProcVariable *>(s->Find(QStringLiteral("Deep")));
        ASSERT_TRUE(deep);
        EXPECT_TRUE(deep->Prog()->ErrorPos.startsWith(QLatin1String("14:"))) << deep->Prog()->ErrorPos.toStdString();
        EXPECT_FALSE(deep->Executing());
    }
    // The unwound calls left nothing behind: host calls run as before.
    s->SetVariables(QStringLiteral("z"), Variant(0));
    EXPECT_TRUE(procedureFrameSame(s->CallFunction(QStringLiteral("Deep"), VarArrayOf({Variant(3), Variant(1)})), Variant(16)));
    EXPECT_TRUE(procedureFrameSame(s->CallFunction(QStringLiteral("Join"), VarArrayOf({Variant(1), Variant("y")})),
                     Variant("y.a.b.y.")));
}

// A run-line hook sees every statement of every call.
TEST(ProcedureFrameTest, RunLineHookSeesEveryCall)
{
    auto s = procedureFrameMakeScript(kProcedureFramePascal, QStringLiteral("var r: Integer;\n"
                                                "function F(n: Integer): Integer;\n"
                                                "begin\n"
                                                "  Result := n + 1;\n"
                                                "end;\n"
                                                "begin\n"
                                                "  r := F(1); r := F(r); r := F(r);\n"
                                                "end."));
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg.toStdString();
    s->Execute();  // unwatched: the body gets translated
    int inF = 0;
    // Installed after a first run, when a translated form of F already exists, so the hook must be
    // honoured in spite of it. The lambda holds inF by reference, so the counter has to outlive
    // every Execute made with the hook in place.
    s->OnRunLine = [&](TovScript *, const QString &, const QString &pos) {
        if (pos.startsWith(QLatin1String("4:")))
            ++inF;
    };
    s->Execute();
    EXPECT_EQ(inF, 3);
    expectValues(*s, kProcedureFramePascal, {{"r", Variant(4)}});
}

// Library functions called from a procedure's body with locals, parameters
// and nested calls of the same function as arguments: the translated calls
// give what the first (tree) call gave, failures included.
TEST(ProcedureFrameTest, LibraryFunctionsSeeTheCallsValues)
{
    // In Mix, Copy(r + t, 1, i) has length i, so the loop picks the i-th character of t. For 3 and
    // 'xyz', r grows from 1x to 1x2y to 1x2y3z; its uppercase form is followed by the length 6 and
    // then by '3-yz', giving 1X2Y3Z63-yz. Num('2 ') trims the blank and doubles the number to 4.
    const QString source = QStringLiteral("var a, b, c: String; x, y: Integer;\n"
                                          "function Mix(k: Integer; t: String): String;\n"
                                          "var i: Integer; r: String;\n"
                                          "begin\n"
                                          "  r := '';\n"
                                          "  for i := 1 to k do\n"
                                          "    r := r + IntToStr(i mod 10) + Copy(t, Length(Copy(r + t, 1, i)), 1);\n"
                                          "  Result := Uppercase(r) + IntToStr(Length(r)) + Format('%d-%s', [k, Copy(t, 2, 2)]);\n"
                                          "end;\n"
                                          "function Num(t: String): Integer;\n"
                                          "begin\n"
                                          "  Result := StrToInt(Trim(t)) * 2;\n"
                                          "end;\n"
                                          "begin\n"
                                          "  a := Mix(3, 'xyz'); b := Mix(4, 'abcd'); c := Mix(3, 'xyz');\n"
                                          "  x := Num(' 1'); y := Num('2 ');\n"
                                          "end.");
    TovScript s;
    // Brings in the library functions the source calls, such as Copy, Format and StrToInt, which
    // the helper above does not register. No syntax type is set, so the default has to accept this
    // source; the language given to expectValues is only a label.
    s.AddRTTI();
    s.SetLines(source.split(QLatin1Char('\n')));
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    for (int run = 0; run < 2; ++run) {
        ASSERT_NO_THROW(s.Execute());
        expectValues(s, kProcedureFramePascal,
                     {{"a", Variant("1X2Y3Z63-yz")}, {"b", Variant("1A2B3C4D84-bc")}, {"c", Variant("1X2Y3Z63-yz")},
                      {"x", Variant(2)}, {"y", Variant(4)}});
    }
    for (const char *name : {"Mix", "Num"}) {
        auto *proc = dynamic_cast<TovProcVariable *>(s.Find(QString::fromLatin1(name)));
        ASSERT_TRUE(proc) << name;
        // Without this check the test could pass with nothing translated, because the tree gives
        // the same values. It proves that the later calls had a translated body to run.
        EXPECT_TRUE(proc->LeanCode()) << name << " runs as the tree only";
    }

    // The same failure in the first call and in a later one.
    QString message[2], place[2];
    // In the first round the failing conversion is the very first call of Num, so the tree runs
    // it. In the second round Num('1') succeeds first and the failure falls into the later call.
    // Each round builds a new script, since a reused one would already hold a translated body.
    for (int later = 0; later < 2; ++later) {
        TovScript t;
        t.AddRTTI();
        QString text = source;
        // The search text must match the source line exactly. If the two drift apart, nothing is
        // replaced, the program runs through, and the expected exception is missing.
        text.replace(QStringLiteral("x := Num(' 1'); y := Num('2 ');"),
                     later ? QStringLiteral("x := Num('1'); y := Num('1x');") : QStringLiteral("y := Num('1x');"));
        t.SetLines(text.split(QLatin1Char('\n')));
        ASSERT_TRUE(t.Compile()) << t.ErrorMsg.toStdString();
        EXPECT_THROW(t.Execute(), Exception);
        auto *num = dynamic_cast<TovProcVariable *>(t.Find(QStringLiteral("Num")));
        ASSERT_TRUE(num);
        EXPECT_FALSE(num->Executing());
        // Copied out because the script is destroyed at the end of the round, while the comparison
        // needs the results of both rounds.
        message[later] = t.ErrorMsg;
        place[later] = num->Prog()->ErrorPos;
    }
    EXPECT_EQ(message[1], message[0]);
    EXPECT_EQ(place[1], place[0]);
    EXPECT_EQ(place[0], QStringLiteral("12:3"));
}

} // namespace
