// Running compiled scripts: recursion, a long loop, a report-style
// expression and text built by appending, each against the same algorithm in
// the system's CPython (/usr/bin/python3: another python3 first on PATH may be
// a slower build). Both sides count CPU time, which a busy machine disturbs
// less than the clock on the wall, and both give the median of kRuns runs
// (CPython's start-up left out: it times the algorithm itself).
#include "BenchSupport.h"
#include "script/ov_iinterpreter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <ctime>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>
#include <benchmark/benchmark.h>

namespace {

// Runs of each side a comparison takes the median of.
constexpr int kRuns = 5;

using vdbench::median;

void addTypes(TovScript &s)
{
    s.AddType(QStringLiteral("Integer"), fvtInt);
    s.AddType(QStringLiteral("Double"), fvtFloat);
    s.AddType(QStringLiteral("Variant"), fvtVariant);
}

struct PythonTime {
    double wall = 0;       // whole process, start-up included
    double algorithm = 0;  // the algorithm's CPU time, as the process took it
};

// Medians of kRuns python3 runs of `code`; zeros when python3 cannot be started.
PythonTime pythonTime(const QString &code)
{
    static QHash<QString, PythonTime> cache;
    auto it = cache.constFind(code);
    if (it != cache.constEnd())
        return *it;
    const QString timed = QStringLiteral("import time\nt0 = time.process_time()\n") + code +
                          QStringLiteral("\nprint(time.process_time() - t0)\n");
    std::vector<double> walls, algorithms;
    for (int i = 0; i < kRuns; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), timed});
        if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return PythonTime{};
        const double wall = double(t.nsecsElapsed()) / 1e9;
        bool ok = false;
        const double algorithm = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok)
            return PythonTime{};
        walls.push_back(wall);
        algorithms.push_back(algorithm);
    }
    const PythonTime t{median(walls), median(algorithms)};
    cache.insert(code, t);
    return t;
}

// This thread's CPU time.
class CpuTimer {
public:
    CpuTimer() : m_start(now()) {}
    double seconds() const { return now() - m_start; }

private:
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    double m_start;
};

std::unique_ptr<TovScript> compile(const QString &source)
{
    auto s = std::make_unique<TovScript>();
    addTypes(*s);
    s->SetLines(source.split(QLatin1Char('\n')));
    if (!s->Compile())
        qFatal("compile failed: %s at %s", qPrintable(s->ErrorMsg), qPrintable(s->ErrorPos));
    return s;
}

// Runs `run` once per iteration (the benchmarks take kRuns) and gives the
// median of their CPU times.
template <class Run>
double medianRun(benchmark::State &state, Run run)
{
    std::vector<double> seconds;
    for (auto _ : state) {
        const CpuTimer t;
        run();
        seconds.push_back(t.seconds());
    }
    return median(seconds);
}

void report(benchmark::State &state, double ourSeconds, const QString &python)
{
    const PythonTime py = pythonTime(python);
    state.counters["ms"] = ourSeconds * 1000;
    state.counters["python_wall_ms"] = py.wall * 1000;
    state.counters["python_ms"] = py.algorithm * 1000;
    state.counters["ratio_vs_python"] = py.algorithm > 0 ? ourSeconds / py.algorithm : 0;
}

void BM_Fib27(benchmark::State &state)
{
    auto s = compile(QStringLiteral("var r: Integer;\n"
                                    "function Fib(n: Integer): Integer;\n"
                                    "begin\n"
                                    "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
                                    "end;\n"
                                    "begin\n"
                                    "  r := Fib(27);\n"
                                    "end."));
    const double ours = medianRun(state, [&] { s->Execute(); });
    if (s->Variables(QStringLiteral("r")).toInt() != 196418)
        state.SkipWithError("wrong result");
    // The peer: the same doubly recursive function.
    report(state, ours,
           QStringLiteral("def fib(n):\n  return n if n < 2 else fib(n - 1) + fib(n - 2)\nr = fib(27)\n"));
}
BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_Loop10M(benchmark::State &state)
{
    auto s = compile(QStringLiteral("var i, s: Integer;\n"
                                    "begin\n"
                                    "  s := 0;\n"
                                    "  for i := 1 to 10000000 do s := s + i mod 7;\n"
                                    "end."));
    const double ours = medianRun(state, [&] { s->Execute(); });
    if (s->Variables(QStringLiteral("s")).toInt() != 29999997)
        state.SkipWithError("wrong result");
    // The peer: the same loop, on a function's locals as ours runs on the
    // program's variables.
    report(state, ours,
           QStringLiteral("def run():\n  s = 0\n  for i in range(1, 10000001):\n    s = s + i % 7\n  return s\nrun()\n"));
}
BENCHMARK(BM_Loop10M)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// A report expression compiled once and called for each of a million rows.
void BM_ReportExpression1M(benchmark::State &state)
{
    auto s = compile(QStringLiteral("var Price, Qty, Tax: Variant;\n"
                                    "function Expr1: Variant;\n"
                                    "begin\n"
                                    "  Result := Price * Qty * (1 + Tax / 100);\n"
                                    "end;\n"
                                    "begin\n"
                                    "end."));
    auto *fn = dynamic_cast<TovProcVariable *>(s->Find(QStringLiteral("Expr1")));
    TovCustomVariable *price = s->Find(QStringLiteral("Price"));
    TovCustomVariable *qty = s->Find(QStringLiteral("Qty"));
    TovCustomVariable *tax = s->Find(QStringLiteral("Tax"));
    qty->SetValue(Variant(3));
    tax->SetValue(Variant(19.0));
    double sum = 0;
    const double ours = medianRun(state, [&] {
        sum = 0;
        for (int row = 0; row < 1000000; ++row) {
            price->SetValue(Variant(double(row % 100) + 0.5));
            sum += s->CallFunction2(fn, Variant()).toDouble();
        }
    });
    benchmark::DoNotOptimize(sum);
    // The peer: the row's price set in a module variable, then the same
    // expression called as a function reading the three variables.
    report(state, ours,
           QStringLiteral("Qty = 3\nTax = 19.0\nPrice = 0\n"
                          "def expr1():\n  return Price * Qty * (1 + Tax / 100)\n"
                          "def run():\n  global Price\n  total = 0\n"
                          "  for row in range(1000000):\n    Price = row % 100 + 0.5\n    total += expr1()\n"
                          "  return total\nrun()\n"));
}
BENCHMARK(BM_ReportExpression1M)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// Text built by appending one piece at a time, 80k and 320k pieces: the
// main block of a program (as a template's), a procedure's local, and the
// other languages' spelling (Basic's &, JScript's +=), and a join with a
// separator. Linear growth gives 4x from 80k to 320k.
//
// Each peer appends in place as our script does, so both do linear work:
// we append to the variable's own text when it is the left operand, each
// term of s + a + b in turn; CPython appends in place for s = s + x and
// s += x on a local, but s = s + x + ',' copies s for the inner sum at every
// step, so the join's peer is written s += x + ','.
struct JoinCase {
    const char *name;
    const char *lang;  // empty: the default language
    const char *source;  // %1 the count
    const char *python;  // %1 the count
};
const JoinCase kJoins[] = {
    {"main block", "",
     "var s: String; i: Integer;\nbegin\n  s := '';\n  for i := 1 to %1 do s := s + IntToStr(i mod 10);\nend.",
     "def run():\n  s = ''\n  for i in range(1, %1 + 1):\n    s = s + str(i % 10)\n  return s\ns = run()\n"},
    {"procedure local", "",
     "var s: String;\nfunction Build(n: Integer): String;\nvar i: Integer; r: String;\n"
     "begin\n  r := '';\n  for i := 1 to n do r := r + IntToStr(i mod 10);\n  Result := r;\nend;\n"
     "begin\n  s := Build(%1);\nend.",
     "def build(n):\n  r = ''\n  for i in range(1, n + 1):\n    r = r + str(i % 10)\n  return r\ns = build(%1)\n"},
    {"basic &", "DadavOvurid", "dim s, i\ns = \"\"\nfor i = 1 to %1\n  s = s & (i mod 10)\nnext",
     "def run():\n  s = ''\n  for i in range(1, %1 + 1):\n    s = s + str(i % 10)\n  return s\ns = run()\n"},
    {"jscript +=", "JScript", "var s = \"\", i;\nfor (i = 1; i <= %1; i++) s += IntToStr(i % 10);",
     "def run():\n  s = ''\n  for i in range(1, %1 + 1):\n    s += str(i % 10)\n  return s\ns = run()\n"},
    {"join with separator", "",
     "var s: String; i: Integer;\nbegin\n  s := '';\n  for i := 1 to %1 div 2 do s := s + IntToStr(i mod 10) + ',';\nend.",
     "def run():\n  s = ''\n  for i in range(1, %1 // 2 + 1):\n    s += str(i % 10) + ','\n  return s\ns = run()\n"},
};

// Each 80k run's median, in run order; a 320k run's growth is taken against
// the 80k run of the same repetition.
std::vector<double> g_join80k[std::size(kJoins)];
size_t g_join320kRuns[std::size(kJoins)] = {};

void BM_StringJoin(benchmark::State &state)
{
    const JoinCase &c = kJoins[state.range(0)];
    const int n = int(state.range(1));
    state.SetLabel(c.name);
    auto s = std::make_unique<TovScript>();
    s->AddRTTI();
    if (*c.lang)
        s->SetSyntaxType(QString::fromLatin1(c.lang));
    s->SetLines(QString::fromUtf8(c.source).arg(n).split(QLatin1Char('\n')));
    if (!s->Compile())
        qFatal("compile failed: %s at %s", qPrintable(s->ErrorMsg), qPrintable(s->ErrorPos));
    const double ours = medianRun(state, [&] { s->Execute(); });
    if (s->Variables(QStringLiteral("s")).toString().size() != n)
        state.SkipWithError("wrong result");
    report(state, ours, QString::fromUtf8(c.python).arg(n));
    std::vector<double> &small80k = g_join80k[state.range(0)];
    if (n < 320000) {
        small80k.push_back(ours);
        return;
    }
    const size_t run = g_join320kRuns[state.range(0)]++;
    if (run < small80k.size() && small80k[run] > 0) {
        state.counters["growth 80k to 320k"] = ours / small80k[run];
        const PythonTime small = pythonTime(QString::fromUtf8(c.python).arg(80000));
        const PythonTime large = pythonTime(QString::fromUtf8(c.python).arg(320000));
        state.counters["python growth 80k to 320k"] = small.algorithm > 0 ? large.algorithm / small.algorithm : 0;
    }
}
BENCHMARK(BM_StringJoin)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {80000, 320000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns);

// The same join, s := s + digit + ',' in a main block, in each of the four
// languages as each declares a text: a String in the default language and
// D++Edirud, a Variant in DadavOvurid (dim) and JScript (var). Each language's
// time is also given against the default language's at the same length, and
// each length is 4x the one before (linear growth gives 4x). The peer is
// CPython's s += str(i % 10) + ',' on a local.
struct LanguageJoin {
    const char *lang;
    const char *source;  // %1 the number of steps
};
const LanguageJoin kLanguageJoins[] = {
    {"VevuvaRirivo",
     "var s: String; i: Integer;\nbegin\n  s := '';\n  for i := 1 to %1 do s := s + IntToStr(i mod 10) + ',';\nend."},
    {"D++Edirud", "String s; int i;\n{\n  s = \"\";\n  for (i = 1; i <= %1; i++) s = s + IntToStr(i % 10) + \",\";\n}"},
    {"DadavOvurid", "dim s, i\ns = \"\"\nfor i = 1 to %1\n  s = s & (i mod 10) & \",\"\nnext"},
    {"JScript", "var s = \"\", i;\nfor (i = 1; i <= %1; i++) s = s + IntToStr(i % 10) + \",\";"},
};
// Medians by language and length (index in kJoinLengths), in run order.
constexpr int kJoinLengths[] = {80000, 320000};
std::vector<double> g_languageJoin[std::size(kLanguageJoins)][std::size(kJoinLengths)];

void BM_JoinInFourLanguages(benchmark::State &state)
{
    const size_t lang = size_t(state.range(0));
    const size_t length = size_t(state.range(1));
    const int n = kJoinLengths[length];
    const LanguageJoin &c = kLanguageJoins[lang];
    state.SetLabel(QStringLiteral("%1, %2 characters").arg(QLatin1String(c.lang)).arg(n).toStdString());
    auto s = std::make_unique<TovScript>();
    s->AddRTTI();
    s->SetSyntaxType(QString::fromLatin1(c.lang));
    s->SetLines(QString::fromUtf8(c.source).arg(n / 2).split(QLatin1Char('\n')));
    if (!s->Compile())
        qFatal("compile failed: %s at %s", qPrintable(s->ErrorMsg), qPrintable(s->ErrorPos));
    const double ours = medianRun(state, [&] { s->Execute(); });
    const QString text = s->Variables(QStringLiteral("s")).toString();
    if (text.size() != n || !text.startsWith(QLatin1String("1,2,3,")) || !text.endsWith(QLatin1String("0,")))
        state.SkipWithError("wrong result");
    report(state, ours,
           QStringLiteral("def run():\n  s = ''\n  for i in range(1, %1 + 1):\n    s += str(i % 10) + ','\n  return s\ns = run()\n")
               .arg(n / 2));
    // Languages and lengths run in order, the default language first.
    const size_t run = g_languageJoin[lang][length].size();
    g_languageJoin[lang][length].push_back(ours);
    const std::vector<double> &base = g_languageJoin[0][length];
    if (run < base.size() && base[run] > 0)
        state.counters["vs default language"] = ours / base[run];
    if (length > 0 && run < g_languageJoin[lang][length - 1].size() && g_languageJoin[lang][length - 1][run] > 0)
        state.counters["growth from shorter"] = ours / g_languageJoin[lang][length - 1][run];
}
BENCHMARK(BM_JoinInFourLanguages)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns);

// A text doubled by appending it to itself, 22 times from two characters
// (8 Mi characters). The peer is the same loop: CPython makes a new string
// of both halves each step (s is on its stack twice, so it cannot append in
// place), writing twice the length each time, as appending a text to
// itself in place writes the one half.
void BM_StringDoubling(benchmark::State &state)
{
    auto s = std::make_unique<TovScript>();
    s->AddRTTI();
    s->SetLines({QStringLiteral("var s: String; i: Integer;"), QStringLiteral("begin"), QStringLiteral("  s := 'ab';"),
                 QStringLiteral("  for i := 1 to 22 do s := s + s;"), QStringLiteral("end.")});
    if (!s->Compile())
        qFatal("compile failed: %s at %s", qPrintable(s->ErrorMsg), qPrintable(s->ErrorPos));
    const double ours = medianRun(state, [&] { s->Execute(); });
    if (s->Variables(QStringLiteral("s")).toString().size() != (2 << 22))
        state.SkipWithError("wrong result");
    report(state, ours,
           QStringLiteral("def run():\n  s = 'ab'\n  for i in range(22):\n    s = s + s\n  return s\ns = run()\n"));
}
BENCHMARK(BM_StringDoubling)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// Evaluate compiles its expression each time (no cache): its cost per call,
// on a program without binding modules (the expression sees the prepared
// ones), and with a system function reached through them.
void evaluateUncached(benchmark::State &state, const QString &expression, const Variant &expected)
{
    TovScript s;
    addTypes(s);
    s.AddVariable(QStringLiteral("Price"), QStringLiteral("Variant"), Variant(2.5));
    s.AddVariable(QStringLiteral("Qty"), QStringLiteral("Variant"), Variant(3));
    s.AddVariable(QStringLiteral("Tax"), QStringLiteral("Variant"), Variant(19.0));
    const Variant first = s.Evaluate(expression);
    if (expected.isString() ? !Variant::equals(first, expected) : std::abs(first.toDouble() - expected.toDouble()) > 1e-9)
        state.SkipWithError("wrong result");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Evaluate(expression));
}

void BM_EvaluateUncached(benchmark::State &state)
{
    evaluateUncached(state, QStringLiteral("Price * Qty * (1 + Tax / 100)"), Variant(8.925));
}
BENCHMARK(BM_EvaluateUncached)->Unit(benchmark::kMicrosecond);

void BM_EvaluateUncachedSysFunction(benchmark::State &state)
{
    evaluateUncached(state, QStringLiteral("IntToStr(Qty) + ' pcs'"), Variant(QStringLiteral("3 pcs")));
}
BENCHMARK(BM_EvaluateUncachedSysFunction)->Unit(benchmark::kMicrosecond);

} // namespace
