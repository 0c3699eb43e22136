// Joining texts onto a variable, t := t + a + b and t = t & a & b, in the four
// languages: in the main block, on a procedure's local (run in its lean form,
// and as the tree under a run-line hook), on a global from a procedure (lean)
// and on a procedure's parameter, by value and by reference, in its first
// call (the tree).
#include <gtest/gtest.h>

#include "RtTestSupport.h"
#include "script/ov_iexpression.h"

#include <functional>

namespace {
using namespace rttest;

enum Form { MainBlock, ProcLocal, ProcLocalAsTree, ProcGlobal, ProcParam, ProcVarParam };
const char *const kFormNames[] = {"main block",      "procedure local", "procedure local as the tree",
                                  "global from a procedure", "parameter", "parameter by reference"};
constexpr Form kForms[] = {MainBlock, ProcLocal, ProcLocalAsTree, ProcGlobal, ProcParam, ProcVarParam};

// Forms whose target is the procedure's r, and those run in the lean form.
bool targetsR(Form f) { return f == ProcLocal || f == ProcLocalAsTree || f == ProcParam || f == ProcVarParam; }
bool runsLean(Form f) { return f == ProcLocal || f == ProcGlobal; }

// A program around a body in each language. {type} is the declared type of
// t (String or Variant where the language types its variables), {funcs} the
// functions, {setup} the statements that set t, {body} the statements under
// test, whose target {t} is t, or the procedure's local or parameter r that
// starts as t and is copied back to t.
struct Language {
    const QString &name;
    const char *main, *local, *global, *param;
    const char *varParam;  // null where the language passes nothing by reference
    const char *loop;      // {n} steps of {join}, each followed by a call of Probe
};
const Language kPascalPrograms{Pascal, "var t, u: {type}; e: Variant; i: Integer;\n{funcs}\nbegin\n{setup}\n{body}\nend.",
                               "var t: {type}; e: Variant;\n{funcs}\nprocedure P;\nvar r, u: {type}; i: Integer;\nbegin\n"
                               "r := t;\n{body}\nt := r;\nend;\nbegin\n{setup}\nP;\nend.",
                               "var t: {type}; e: Variant;\n{funcs}\nprocedure P;\nvar u: {type}; i: Integer;\nbegin\n{body}\nend;\n"
                               "begin\n{setup}\nP;\nend.",
                               "var t: {type}; e: Variant;\n{funcs}\nprocedure P(r: {type});\nvar u: {type}; i: Integer;\nbegin\n"
                               "{body}\nt := r;\nend;\nbegin\n{setup}\nP(t);\nend.",
                               "var t: {type}; e: Variant;\n{funcs}\nprocedure P(var r: {type});\nvar u: {type}; i: Integer;\n"
                               "begin\n{body}\nend;\nbegin\n{setup}\nP(t);\nend.",
                               "for i := 1 to {n} do begin {join} Probe; end;"};
const Language kCppPrograms{Cpp, "{type} t, u; Variant e; int i;\n{funcs}\n{\n{setup}\n{body}\n}",
                            "{type} t; Variant e;\n{funcs}\nvoid P() {\n{type} r, u; int i;\nr = t;\n{body}\nt = r;\n}\n{\n{setup}\nP();\n}",
                            "{type} t; Variant e;\n{funcs}\nvoid P() {\n{type} u; int i;\n{body}\n}\n{\n{setup}\nP();\n}",
                            "{type} t; Variant e;\n{funcs}\nvoid P({type} r) {\n{type} u; int i;\n{body}\nt = r;\n}\n"
                            "{\n{setup}\nP(t);\n}",
                            "{type} t; Variant e;\n{funcs}\nvoid P({type} &r) {\n{type} u; int i;\n{body}\n}\n{\n{setup}\nP(t);\n}",
                            "for (i = 1; i <= {n}; i++) { {join} Probe(); }"};
const Language kBasicPrograms{Basic, "dim t, u, e, i\n{funcs}\n{setup}\n{body}",
                              "dim t, e\n{funcs}\nsub P\ndim r, u, i\nr = t\n{body}\nt = r\nend sub\n{setup}\nP",
                              "dim t, e\n{funcs}\nsub P\ndim u, i\n{body}\nend sub\n{setup}\nP",
                              "dim t, e\n{funcs}\nsub P(r)\ndim u, i\n{body}\nt = r\nend sub\n{setup}\nP(t)",
                              "dim t, e\n{funcs}\nsub P(byref r)\ndim u, i\n{body}\nend sub\n{setup}\nP(t)",
                              "for i = 1 to {n}\n{join}\nProbe\nnext"};
const Language kJSPrograms{JS, "var t, u, e, i;\n{funcs}\n{setup}\n{body}",
                           "var t, e;\n{funcs}\nfunction P() {\nvar r, u, i;\nr = t;\n{body}\nt = r;\n}\n{setup}\nP();",
                           "var t, e;\n{funcs}\nfunction P() {\nvar u, i;\n{body}\n}\n{setup}\nP();",
                           "var t, e;\n{funcs}\nfunction P(r) {\nvar u, i;\n{body}\nt = r;\n}\n{setup}\nP(t);",
                           nullptr,
                           "for (i = 1; i <= {n}; i++) { {join} Probe(); }"};

const char *templateOf(const Language &lang, Form form)
{
    switch (form) {
    case MainBlock: return lang.main;
    case ProcGlobal: return lang.global;
    case ProcParam: return lang.param;
    case ProcVarParam: return lang.varParam;
    default: return lang.local;
    }
}

QString program(const Language &lang, Form form, const char *type, const char *funcs, const char *setup,
                const QString &body)
{
    QString text = QString::fromUtf8(templateOf(lang, form));
    text.replace(QLatin1String("{body}"), body);
    text.replace(QLatin1String("{t}"), targetsR(form) ? QLatin1String("r") : QLatin1String("t"));
    text.replace(QLatin1String("{type}"), QLatin1String(type));
    text.replace(QLatin1String("{funcs}"), QString::fromUtf8(funcs));
    text.replace(QLatin1String("{setup}"), QString::fromUtf8(setup));
    return text;
}

struct Outcome {
    QString error;  // the run-time error, empty when the run ended well
    Variant t;
    int linesInP = 0;  // statements of P the run-line hook saw
    bool lean = false;  // P has its lean form
};

// Compiles and runs a program; probe, when set, is the body of Probe.
Outcome runProgram(const Language &lang, Form form, const QString &text, const std::function<void(TovScript &)> &probe = {})
{
    TovScript p;
    p.AddRTTI();
    Outcome r;
    p.AddMethod(QStringLiteral("procedure Probe"),
                TovCallMethodEvent([&](QObject *, const QMetaObject *, const QString &, Variant &) {
                    if (probe)
                        probe(p);
                    return Variant();
                }));
    const Compiled c = compile(p, lang.name, text);
    if (!c.ok) {
        r.error = QStringLiteral("compile: %1 at %2").arg(c.msg, c.pos);
        return r;
    }
    if (form == ProcLocalAsTree)
        p.OnRunLine = [&](TovScript *prog, const QString &, const QString &) { r.linesInP += prog != &p; };
    auto *proc = dynamic_cast<TovProcVariable *>(p.Find(QStringLiteral("P")));
    // The lean form is built on a procedure's second call: asked for twice
    // before the run, it serves P's first call.
    if (proc && runsLean(form)) {
        proc->LeanCode();
        r.lean = proc->LeanCode() != nullptr;
    }
    try {
        p.Execute();
        r.error = p.ErrorMsg;
    } catch (const Exception &e) {
        r.error = e.message();
    }
    r.t = p.Variables(QStringLiteral("t"));
    return r;
}

// ---------------------------------------------------------------------------
// Each step of a loop joins a piece onto t; a probe after each step sees where
// t's text lives. Appending in place moves the text only when its buffer
// grows, by a factor each time, so the characters copied on moves stay
// within a small multiple of the final length; a join that copies t at every
// step copies about steps x length / 2.
struct LinearCase {
    const Language &lang;
    const char *type;   // of t, where the language types it
    const char *join;   // one step; i the step's number
    const char *piece;  // what a step appends, %1 the digit i mod 10
};

void PrintTo(const LinearCase &c, std::ostream *os)
{
    *os << qPrintable(c.lang.name) << " " << c.type << " " << c.join;
}

class JoinWorkTest : public ::testing::TestWithParam<LinearCase> {};

TEST_P(JoinWorkTest, GrowsLinearlyInEveryForm)
{
    const LinearCase &c = GetParam();
    constexpr int kSteps = 2000;
    QString expected;
    for (int i = 1; i <= kSteps; ++i)
        expected += QString::fromUtf8(c.piece).arg(i % 10);
    for (const Form form : kForms) {
        if (!templateOf(c.lang, form))
            continue;
        const QString loop = QString::fromUtf8(c.lang.loop)
                                 .replace(QLatin1String("{n}"), QString::number(kSteps))
                                 .replace(QLatin1String("{join}"), QString::fromUtf8(c.join));
        const char *setup = c.lang.name == Basic ? "t = \"\"" : c.lang.name == Pascal ? "t := '';" : "t = \"\";";
        const QString text = program(c.lang, form, c.type, "", setup, loop);
        int probes = 0, moves = 0;
        qint64 copied = 0;
        const void *last = nullptr;
        const Outcome r = runProgram(c.lang, form, text, [&](TovScript &p) {
            TovCustomVariable *watched = p.Find(QStringLiteral("t"));
            if (targetsR(form))
                watched = static_cast<TovProcVariable *>(p.Find(QStringLiteral("P")))->Prog()->FindLocal(QStringLiteral("r"));
            // A parameter's text where it keeps it, whether or not it is
            // joined onto in place.
            const QString *held = !watched                                             ? nullptr
                                  : watched->ItemKind() == TovCustomVariable::ikParam ? ovTextOf(*watched->PValue())
                                                                                      : ovTextOf(watched);
            const void *at = held ? held->constData() : nullptr;
            if (at != last) {
                ++moves;
                copied += held ? held->size() : 0;
            }
            last = at;
            ++probes;
        });
        const QString where = QStringLiteral("%1, %2: %3").arg(c.lang.name, QLatin1String(kFormNames[form]), text);
        ASSERT_TRUE(r.error.isEmpty()) << qPrintable(where) << "\n" << qPrintable(r.error);
        EXPECT_EQ(probes, kSteps) << qPrintable(where);
        EXPECT_TRUE(r.t.isString()) << qPrintable(where);
        EXPECT_EQ(r.t.toString(), expected) << qPrintable(where);
        EXPECT_LE(copied, 4 * expected.size()) << qPrintable(where) << "\n" << moves << " moves of the text";
        if (form == ProcLocalAsTree)
            EXPECT_GT(r.linesInP, kSteps) << qPrintable(where);
        if (runsLean(form))
            EXPECT_TRUE(r.lean) << qPrintable(where);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndForms, JoinWorkTest,
    ::testing::Values(
        LinearCase{kPascalPrograms, "String", "{t} := {t} + IntToStr(i mod 10) + ',';", "%1,"},
        LinearCase{kPascalPrograms, "Variant", "{t} := {t} + IntToStr(i mod 10) + ',';", "%1,"},
        LinearCase{kPascalPrograms, "Variant", "{t} := {t} + '<' + IntToStr(i mod 10) + '>';", "<%1>"},
        LinearCase{kCppPrograms, "String", "{t} = {t} + IntToStr(i % 10) + \",\";", "%1,"},
        LinearCase{kCppPrograms, "Variant", "{t} = {t} + IntToStr(i % 10) + \",\";", "%1,"},
        LinearCase{kBasicPrograms, "", "{t} = {t} & (i mod 10) & \",\"", "%1,"},
        LinearCase{kBasicPrograms, "", "{t} = {t} & \"<\" & (i mod 10) & \">\"", "<%1>"},
        LinearCase{kBasicPrograms, "", "{t} = {t} + IntToStr(i mod 10) + \",\"", "%1,"},
        LinearCase{kJSPrograms, "", "{t} = {t} + IntToStr(i % 10) + \",\";", "%1,"},
        LinearCase{kJSPrograms, "", "{t} = {t} + \"<\" + IntToStr(i % 10) + \">\";", "<%1>"}),
    [](const ::testing::TestParamInfo<LinearCase> &info) { return "case" + std::to_string(info.index); });

// ---------------------------------------------------------------------------
// What a join gives is what the same expression gives assigned elsewhere
// (u := t ... ; t := u): the target read first, then the terms in order, '+'
// adding where a term is not text, errors where a step fails, and what the
// terms do to the target while they are read.
struct MeaningCase {
    const Language &lang;
    const char *type;
    const char *funcs;
    const char *setup;
    const char *tail;      // after "{t} = {t}"
    const char *expected;  // t in the main block, as text; null when the run fails
    bool text;             // t holds text then
};

void PrintTo(const MeaningCase &c, std::ostream *os)
{
    *os << qPrintable(c.lang.name) << " " << c.type << " " << c.setup << " " << c.tail;
}

class JoinMeaningTest : public ::testing::TestWithParam<MeaningCase> {};

TEST_P(JoinMeaningTest, IsTheExpressionsValue)
{
    const MeaningCase &c = GetParam();
    const bool basic = c.lang.name == Basic;
    const QString assign = c.lang.name == Pascal ? QStringLiteral(" := ") : QStringLiteral(" = ");
    const QString end = basic ? QString() : QStringLiteral(";");
    const QString tail = QString::fromUtf8(c.tail);
    const QString join = QStringLiteral("{t}") + assign + QStringLiteral("{t} ") + tail + end;
    const QString elsewhere = QStringLiteral("u") + assign + QStringLiteral("{t} ") + tail + end + QLatin1Char('\n') +
                              QStringLiteral("{t}") + assign + QStringLiteral("u") + end;
    for (const Form form : kForms) {
        if (!templateOf(c.lang, form))
            continue;
        const Outcome got = runProgram(c.lang, form, program(c.lang, form, c.type, c.funcs, c.setup, join));
        const Outcome want = runProgram(c.lang, form, program(c.lang, form, c.type, c.funcs, c.setup, elsewhere));
        const QString where = QStringLiteral("%1, %2: %3 %4").arg(c.lang.name, QLatin1String(kFormNames[form]),
                                                                 QString::fromUtf8(c.setup), join);
        ASSERT_FALSE(want.error.startsWith(QLatin1String("compile"))) << qPrintable(where) << ": " << qPrintable(want.error);
        EXPECT_EQ(got.error, want.error) << qPrintable(where);
        EXPECT_EQ(got.t.varType(), want.t.varType()) << qPrintable(where);
        EXPECT_TRUE(Variant::equals(got.t, want.t))
            << qPrintable(where) << ": " << qPrintable(VarToStr(got.t)) << " against " << qPrintable(VarToStr(want.t));
        if (runsLean(form))
            EXPECT_TRUE(got.lean) << qPrintable(where);
        if (form != MainBlock)
            continue;
        if (!c.expected) {
            EXPECT_FALSE(got.error.isEmpty()) << qPrintable(where);
            continue;
        }
        EXPECT_TRUE(got.error.isEmpty()) << qPrintable(where) << ": " << qPrintable(got.error);
        EXPECT_EQ(VarToStr(got.t), QString::fromUtf8(c.expected)) << qPrintable(where);
        EXPECT_EQ(got.t.isString(), c.text) << qPrintable(where);
    }
}

const char *const kBasicFuncs =
    "function Bump()\nt = \"reset\"\nreturn \"!\"\nend function\n"
    "function Five()\nt = 5\nreturn \"!\"\nend function";
const char *const kJSFuncs =
    "function Bump() { t = \"reset\"; return \"!\"; }\nfunction Five() { t = 5; return \"!\"; }";
const char *const kPascalFuncs = "function Bump: String; begin t := 'reset'; Result := '!'; end;";
const char *const kCppFuncs = "String Bump() { t = \"reset\"; return \"!\"; }";

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndValues, JoinMeaningTest,
    ::testing::Values(
        // Text joins, and numbers joined by & as text.
        MeaningCase{kBasicPrograms, "", "", "t = \"a\"", "& 1 & 2", "a12", true},
        MeaningCase{kBasicPrograms, "", "", "t = \"\"", "& \"\" & \"\"", "", true},
        MeaningCase{kBasicPrograms, "", "", "t = \"a\"", "& e & \"b\"", "ab", true},
        MeaningCase{kBasicPrograms, "", "", "t = \"a\"", "+ e + \"b\"", "", false},  // e is Null, and so is the sum
        // + on a number and a numeric text adds; & on a number adds too.
        MeaningCase{kBasicPrograms, "", "", "t = \"1\"", "+ 2 + \"3\"", "6", false},
        MeaningCase{kBasicPrograms, "", "", "t = 5", "& 1 & 2", "8", false},
        MeaningCase{kBasicPrograms, "", "", "t = \"1\"", "& 2 + 3", "15", false},
        MeaningCase{kBasicPrograms, "", "", "t = \"a\"", "+ \"b\" + 1", nullptr, false},
        // The target in its own terms, and terms that change it while read.
        MeaningCase{kBasicPrograms, "", "", "t = \"ab\"", "& {t} & {t}", "ababab", true},
        MeaningCase{kBasicPrograms, "", "", "t = \"ab\"", "& \"-\" & {t}", "ab-ab", true},
        MeaningCase{kBasicPrograms, "", kBasicFuncs, "t = \"a\"", "& Bump() & \"?\"", "a!?", true},
        MeaningCase{kBasicPrograms, "", kBasicFuncs, "t = \"a\"", "& Bump() & {t}", "a!reset", true},
        MeaningCase{kBasicPrograms, "", kBasicFuncs, "t = \"a\"", "& Five() & \"?\"", "a!?", true},
        // A step that fails leaves the target as it was.
        MeaningCase{kBasicPrograms, "", "", "t = \"a\"\ne = 0", "& \"x\" & (1 \\ e) & \"y\"", nullptr, false},
        MeaningCase{kJSPrograms, "", "", "t = \"a\";", "+ \"b\" + \"c\"", "abc", true},
        MeaningCase{kJSPrograms, "", "", "t = \"1\";", "+ 2 + \"3\"", "6", false},
        MeaningCase{kJSPrograms, "", "", "t = \"a\";", "+ 1 + \"b\"", nullptr, false},
        MeaningCase{kJSPrograms, "", "", "t = \"a\";", "+ e + \"b\"", "", false},
        MeaningCase{kJSPrograms, "", "", "t = \"ab\";", "+ {t} + {t}", "ababab", true},
        MeaningCase{kJSPrograms, "", kJSFuncs, "t = \"a\";", "+ Bump() + {t}", "a!reset", true},
        MeaningCase{kJSPrograms, "", kJSFuncs, "t = \"a\";", "+ Five() + \"?\"", "a!?", true},
        MeaningCase{kJSPrograms, "", "", "t = \"a\"; e = 0;", "+ \"x\" + (1 % e) + \"y\"", nullptr, false},
        MeaningCase{kPascalPrograms, "String", "", "t := '1'; e := 5;", "+ e + '2'", "8", true},
        MeaningCase{kPascalPrograms, "String", kPascalFuncs, "t := 'a';", "+ Bump + {t}", "a!reset", true},
        MeaningCase{kPascalPrograms, "String", "", "t := 'ab';", "+ {t} + {t}", "ababab", true},
        MeaningCase{kPascalPrograms, "Variant", "", "t := '1';", "+ 2 + '3'", "6", false},
        MeaningCase{kCppPrograms, "String", "", "t = \"a\";", "+ \"b\" + \"c\"", "abc", true},
        MeaningCase{kCppPrograms, "String", "", "t = \"1\"; e = 5;", "+ e + \"2\"", "8", true},
        MeaningCase{kCppPrograms, "String", kCppFuncs, "t = \"a\";", "+ Bump() + {t}", "a!reset", true}),
    [](const ::testing::TestParamInfo<MeaningCase> &info) { return "case" + std::to_string(info.index); });

} // namespace
