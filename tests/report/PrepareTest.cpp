// Preparation and expressions: the expression cache's function texts and
// keys, the identifier resolver (data fields over real SQLite files, system
// and report variables), error messages, the template snapshot and the
// aggregate hand-off to the engine.
#include "common/SaveFaults.h"
#include "common/TestSupport.h"
#include "core/vdxProgress.h"
#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_shape.h"
#include "report/vdxClass_view.h"
#include "report/vdxExpressionCache.h"
#include "report/vdxServiceDoubles.h"
#include "script/ov_iinterpreter.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

using vdtest::runSqlite;

// An engine that records the aggregates it is asked for.
class RecordingEngine : public TvdxStubEngine {
public:
    using TvdxStubEngine::TvdxStubEngine;
    // Each request is noted as name, expression and flags, for example SUM|1 + 2|2. The component
    // argument is left out of the note, and the fixed result lets the script run on without any
    // data.
    Variant GetAggregateValue(const QString &name, const QString &expression, TvdxComponent *, int flags) override
    {
        Asked << QStringLiteral("%1|%2|%3").arg(name, expression).arg(flags);
        return Variant(42);
    }
    QStringList Asked;
};

class PrepareTest : public ::testing::Test {
protected:
    // In silent mode a failed preparation answers False and leaves its lines in Errors, so the
    // tests can read them without a message box waiting for someone. A test that replaces the
    // report has to set this again.
    void SetUp() override
    {
        report = std::make_unique<TvdxReport>();
        report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    }
    // A script whose host function Rec records the running procedure's name
    // and evaluates its argument as the report would.
    void addRecorder()
    {
        // The script engine learns Rec from this declaration, and its calls arrive in
        // OnUserFunction under the upper-case name.
        report->AddFunction(QStringLiteral("function Rec(E: String): Variant"));
        report->OnUserFunction = [this](const QString &name, Variant &params) -> Variant {
            EXPECT_EQ(name, QStringLiteral("REC"));
            progNames << report->Script()->ProgName();
            const QString e = VarToStr(params.arrayGet(0));
            // The running procedure is handed to Calc, so the expression is compiled for that
            // procedure and not for the main block. An empty argument evaluates nothing, which
            // lets a script record the procedure name alone.
            return e.isEmpty() ? Variant() : report->Calc(e, report->Script()->ProgRunning());
        };
    }
    void setScript(const QString &text) { report->SetScriptText(text.split(QLatin1Char('\n'))); }
    bool hasError(const QString &part) const
    {
        // The search is for a part of a line because error lines carry prefixes, such as the
        // object's name, that a test need not repeat.
        for (const QString &line : report->Errors())
            if (line.contains(part))
                return true;
        return false;
    }

    std::unique_ptr<TvdxReport> report;
    QStringList progNames;
};

TEST(ExpressionCacheTest, FunctionTextPerLanguage)
{
    // The second argument, 0 here, becomes the number in the function's name, vd3f0. The language
    // is recognised without regard to case, and an unknown one yields an empty text, not an error.
    const struct {
        const char *language;
        const char *text;
    } cases[] = {
        {"VevuvaRirivo", "function vd3f0: Variant; begin Result := 1+2 end; begin end."},
        {"D++Edirud", "Variant vd3f0() { return 1+2; } {}"},
        {"DadavOvurid", "function vd3f0\r\nreturn 1+2\r\nend function"},
        {"JScript", "function vd3f0() { return 1+2; }"},
        {"vevuvaririvo", "function vd3f0: Variant; begin Result := 1+2 end; begin end."},
        {"Nonsense", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvdxExpressionCache::FunctionText(QLatin1String(c.language), 0, QStringLiteral("1+2")),
                  QLatin1String(c.text))
            << c.language;
}

TEST(ExpressionCacheTest, EvaluatesInEveryLanguageAndCachesOnce)
{
    for (const char *language : {"VevuvaRirivo", "D++Edirud", "DadavOvurid", "JScript"}) {
        TovScript main;
        TvdxExpressionCache cache(&main);
        cache.SetScriptLanguage(QLatin1String(language));
        QString err;
        EXPECT_EQ(cache.Calc(QStringLiteral("1+2"), err, &main).toInt(), 3) << language << err.toStdString();
        EXPECT_TRUE(err.isEmpty()) << language;
        // The second evaluation of the same text must find the first one's function, so the count
        // stays at 1.
        cache.Calc(QStringLiteral("1+2"), err, &main);
        EXPECT_EQ(cache.Count(), 1) << language;
    }
}

TEST(ExpressionCacheTest, LanguageWithoutTextIsACompileError)
{
    TovScript main;
    TvdxExpressionCache cache(&main);
    // For an unknown language the function text is empty, and the cache reports this like any
    // failed compile: a null result, a message that quotes the expression, and no entry kept.
    cache.SetScriptLanguage(QStringLiteral("Nonsense"));
    QString err;
    const Variant v = cache.Calc(QStringLiteral("1"), err, &main);
    EXPECT_TRUE(v.isNull());
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error in expression '1': "))) << err.toStdString();
    EXPECT_EQ(cache.Count(), 0);
}

TEST(ExpressionCacheTest, FailedCompileCachesNothingAndLaterExpressionsWork)
{
    TovScript main;
    TvdxExpressionCache cache(&main);
    cache.SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    QString err;
    cache.Calc(QStringLiteral("1 +"), err, &main);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error in expression '1 +': "))) << err.toStdString();
    EXPECT_EQ(cache.Count(), 0);
    // The same string that holds the previous message is passed in again, so a success has to
    // empty it. Otherwise a caller testing it would take 10 for a failure.
    EXPECT_EQ(cache.Calc(QStringLiteral("2*5"), err, &main).toInt(), 10);
    EXPECT_TRUE(err.isEmpty());
}

TEST_F(PrepareTest, SameExpressionInTwoProceduresCompilesTwiceInMainBlockOnce)
{
    addRecorder();
    // Three evaluations run, in P1, P2 and P1 again, and leave two entries, since the procedure is
    // part of the key. The two calls from outside the script belong to the main block and add one
    // shared entry, which makes 3.
    setScript(QStringLiteral("procedure P1; begin Rec('1+2') end;\n"
                             "procedure P2; begin Rec('1+2') end;\n"
                             "begin P1; P2; P1; end."));
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(report->ExpressionCache()->Count(), 2);
    EXPECT_EQ(report->Calc(QStringLiteral("1+2")).toInt(), 3);
    EXPECT_EQ(report->Calc(QStringLiteral("1+2")).toInt(), 3);
    EXPECT_EQ(report->ExpressionCache()->Count(), 3);
}

TEST_F(PrepareTest, ReportVariablesAndSystemVariables)
{
    // A variable holding a text is itself treated as an expression, so Product gives 6. A text
    // with a line break is returned as it stands, and a number needs no evaluation.
    report->Variables()->SetVariable(QStringLiteral("Product"), Variant(QStringLiteral("2*3")));
    report->Variables()->SetVariable(QStringLiteral("Lines"), Variant(QStringLiteral("2*3\r\nmore")));
    report->Variables()->SetVariable(QStringLiteral("Plain"), Variant(7));
    EXPECT_EQ(report->Calc(QStringLiteral("Product")).toInt(), 6);
    EXPECT_EQ(report->Calc(QStringLiteral("Lines")).toString(), QStringLiteral("2*3\r\nmore"));
    EXPECT_EQ(report->Calc(QStringLiteral("Plain")).toInt(), 7);
    // Single names were answered above before the script was prepared. The compound expression is
    // evaluated after PrepareScript, and its two variables contribute 6 and 7.
    ASSERT_TRUE(report->PrepareScript());
    EXPECT_EQ(report->Calc(QStringLiteral("<Product> + <Plain>")).toInt(), 13) << "variables inside expressions";

    auto *pages = report->PreviewPages();
    // Page# follows the pages present in the preview, so adding three is enough to move it to 3
    // without a run. TotalPages#, in contrast, reads the engine's own field.
    for (int i = 0; i < 3; ++i)
        pages->AddPage(nullptr);
    EXPECT_EQ(report->Calc(QStringLiteral("Page#")).toInt(), 3);
    EXPECT_EQ(report->Calc(QStringLiteral("page#")).toInt(), 3) << "system names ignore case";
    report->Engine()->TotalPages = 9;
    EXPECT_EQ(report->Calc(QStringLiteral("TotalPages#")).toInt(), 9);

    vdxGlobalVariables()->SetVariable(QStringLiteral("CopyName0"), Variant(QStringLiteral("Copy A")));
    EXPECT_EQ(report->Calc(QStringLiteral("CopyName#")).toString(), QStringLiteral("Copy A"));
    // The global variables belong to the process and not to this report, so the one added here is
    // removed before another test can see it.
    vdxGlobalVariables()->DeleteVariable(QStringLiteral("CopyName0"));
}

TEST_F(PrepareTest, MemoViewsEvaluateThroughTheirReport)
{
    auto *memo = new TvdxMemoView(report.get());
    memo->SetName(QStringLiteral("Memo1"));
    report->Variables()->SetVariable(QStringLiteral("Product"), Variant(QStringLiteral("2*3")));
    // The memo has no evaluation of its own to fall back on: the variable Product is known to the
    // report that owns it, and the result 6 comes back already turned into text.
    EXPECT_EQ(memo->CalcAndFormat(QStringLiteral("Product"), nullptr), QStringLiteral("6"));
    EXPECT_EQ(memo->CalcAndFormat(QStringLiteral("1+2"), nullptr), QStringLiteral("3"));
}

TEST_F(PrepareTest, SelfReferencingVariablesEndWithAnErrorLine)
{
    // A leads to B and B back to A, so resolving either would go round without end. The cycle is
    // detected and raised as an error, and the line is also kept in the report's list.
    report->Variables()->SetVariable(QStringLiteral("A"), Variant(QStringLiteral("B")));
    report->Variables()->SetVariable(QStringLiteral("B"), Variant(QStringLiteral("A")));
    EXPECT_THROW(report->Calc(QStringLiteral("A")), EReportScriptError);
    EXPECT_TRUE(hasError(QStringLiteral("refers to itself")));
}

TEST_F(PrepareTest, ExpressionErrorsAndTheirSilentModes)
{
    // A failure names the object being computed and goes into the error list.
    report->SetCurObject(QStringLiteral("Memo1"));
    // Calc raises even though the report is in silent mode. The mode decides how a preparation
    // reports its errors, not whether a direct call throws.
    try {
        report->Calc(QStringLiteral("1 +"));
        FAIL() << "no error";
    } catch (const EReportScriptError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Memo1: Error in expression '1 +': ")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(hasError(QStringLiteral("Memo1: Error in expression '1 +'")));

    // A script's own call: the Calc prefix, no error line.
    report->ClearErrors();
    try {
        report->CalcFromScript(QStringLiteral("1 +"));
        FAIL() << "no error";
    } catch (const EReportScriptError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error in Calc expression:Error in expression")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(report->Errors().isEmpty());

    // Division by zero: ignored when asked, else the text with IgnoreExprError.
    report->EngineOptions()->SetIgnoreDevByZero(true);
    EXPECT_NO_THROW(report->Calc(QStringLiteral("1/0")));
    report->EngineOptions()->SetIgnoreDevByZero(false);
    // With the division option off again, this option alone decides the outcome. It covers
    // failures of both kinds: 1/0 compiles and fails while running, 1 + does not compile, and each
    // comes back as its own text.
    report->EngineOptions()->SetIgnoreExprError(true);
    EXPECT_EQ(report->Calc(QStringLiteral("1/0")).toString(), QStringLiteral("1/0"));
    EXPECT_EQ(report->Calc(QStringLiteral("1 +")).toString(), QStringLiteral("1 +"));
}

TEST_F(PrepareTest, ScriptErrorsAndUnknownNames)
{
    // The assignment has no right-hand side, so the script cannot compile. In the mode set next,
    // the collected error lines are raised as one exception, headed by a fixed first line, instead
    // of being answered with False.
    setScript(QStringLiteral("begin\n  x := ;\nend."));
    report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simReThrow);
    try {
        report->PrepareReport(true);
        FAIL() << "no error reported";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The following error(s) have occured:\r\n")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Script error at "))) << e.message().toStdString();
    }

    // The same report is used again after the failure, which also shows that a raised error leaves
    // it able to prepare once more.
    report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    setScript(QStringLiteral("begin Get('Nowhere') end."));
    EXPECT_FALSE(report->PrepareReport(true));
    EXPECT_TRUE(hasError(QStringLiteral("Unknown variable or datafield: Nowhere")));

    // Unknown language: a script error line, never a crash.
    report->SetScriptLanguage(QStringLiteral("Klingon"));
    EXPECT_FALSE(report->PrepareReport(true));
    EXPECT_TRUE(hasError(QStringLiteral("Script error at ")));
}

TEST_F(PrepareTest, AggregatesReachTheEngineAndRestoreTheProcedureName)
{
    // The factory is process-wide and is consulted while a report is constructed. It is set for
    // this one construction and cleared straight after, so reports made later get their usual
    // engine.
    vdxEngineClass() = [](TvdxReport *r) -> TvdxCustomEngine * { return new RecordingEngine(r); };
    report = std::make_unique<TvdxReport>();
    vdxEngineClass() = nullptr;
    report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    // The cast is sound because the factory above made this very engine.
    auto *engine = static_cast<RecordingEngine *>(report->Engine());
    addRecorder();
    // The main block starts with the SUM inside Get, then P asks for its own SUM, then COUNT
    // follows, which is the order checked below. The argument 1 + 2 reaches the engine as text,
    // and the third argument 2 becomes the flags; where no flags are given they are 0.
    setScript(QStringLiteral("procedure P; begin SUM(1 + 2, 0, 2); Rec('') end;\n"
                             "begin Set('Total', Get('SUM(<T.\"n\">)')); P; Set('Count', COUNT); end."));
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(engine->Asked,
              (QStringList{QStringLiteral("SUM|<T.\"n\">|0"), QStringLiteral("SUM|1 + 2|2"), QStringLiteral("COUNT||0")}));
    // Rec runs right after SUM in the same procedure. If handling the aggregate left another
    // procedure name behind, that name would be recorded here in place of P.
    EXPECT_EQ(progNames, QStringList{QStringLiteral("P")}) << "the aggregate gives the procedure name back";
}

TEST_F(PrepareTest, FailingIIFAddsAnErrorLine)
{
    // The first IIF evaluates normally. The second fails in its condition at run time, after
    // compilation succeeded, and the error still has to reach the report's list.
    setScript(QStringLiteral("begin Set('A', IIF(1 = 1, 'yes', 'no')); Set('B', IIF(1/0 > 1, 1, 2)); end."));
    EXPECT_FALSE(report->PrepareReport(true));
    EXPECT_TRUE(hasError(QStringLiteral("Floating point division by zero")));
}

TEST_F(PrepareTest, MissingDataSetStopsBeforeTheEngine)
{
    // The list gets a bare name that no data set answers to. The whole error list is compared, so
    // a second line caused by going on after this one would fail the test as well.
    report->DataSets()->Add(QStringLiteral("X"));
    auto *engine = static_cast<TvdxStubEngine *>(report->Engine());
    EXPECT_FALSE(report->PrepareReport(true));
    EXPECT_EQ(report->Errors(), QStringList{QStringLiteral("Dataset \"X\" does not exist")});
    EXPECT_EQ(engine->RunCount, 0);
}

TEST_F(PrepareTest, TemplateSnapshotUndoesScriptChangesAndKeepsPrintSettings)
{
    report->Variables()->SetVariable(QStringLiteral("V"), Variant(1));
    report->ReportOptions()->SetPassword(QStringLiteral("secret"));
    report->PrintOptions()->SetSplicingLine(3);
    // TvdxPrintOptions::Assign does not copy Duplex, as the options tests show, so this value
    // would be lost if the restored options came from Assign alone.
    report->PrintOptions()->SetDuplex(TvdxPrintOptions::dmVertical);
    report->EngineOptions()->SetDoublePass(true);
    setScript(QStringLiteral("begin Set('V', 99); Set('W', 5) end."));
    bool sawChange = false;
    // The handler runs at the end of the document, before the template is put back. Without this
    // look at the changed value, the test would also pass if the script had never run.
    report->OnEndDoc = [&](TvdxReport *r) { sawChange = r->Variables()->GetVariable(QStringLiteral("V")).toInt() == 99; };
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sawChange);
    EXPECT_EQ(report->Variables()->GetVariable(QStringLiteral("V")).toInt(), 1);
    EXPECT_EQ(report->Variables()->IndexOf(QStringLiteral("W")), -1);
    EXPECT_EQ(report->ReportOptions()->Password(), QStringLiteral("secret"));
    EXPECT_EQ(report->PrintOptions()->SplicingLine(), 3);
    EXPECT_EQ(report->PrintOptions()->Duplex(), TvdxPrintOptions::dmVertical);

    // With the file cache the snapshot goes through a temporary file, removed after.
    vdtest::TempDir dir;
    // The snapshot takes another path with the file cache on, so the run is repeated with a
    // directory of its own. An empty listing afterwards shows that the temporary file was removed.
    report->EngineOptions()->SetUseFileCache(true);
    report->EngineOptions()->SetTempDir(dir.path());
    ASSERT_TRUE(report->PrepareReport(true));
    EXPECT_EQ(report->Variables()->GetVariable(QStringLiteral("V")).toInt(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Long texts are not written into the snapshot and read back: the objects
// read back take the very lines they had before the run, whatever the run
// set meanwhile; lines that read back otherwise are what reading gives.
TEST_F(PrepareTest, TemplateSnapshotGivesLongTextsBackShared)
{
    const QString words = vdtest::words(100000);
    // The order of the rows matters: the check for shared text below applies to the first two. The
    // other rows hold a break inside a line, an empty last line, and a text too short to be held
    // back.
    const struct {
        const char *name;
        QStringList lines;
    } cases[] = {
        {"OneLine", {words}},
        {"Lines", {words, QStringLiteral("second"), words}},
        {"BreakInside", {words + QStringLiteral("\nmore")}},
        {"LastEmpty", {words, QString()}},
        {"Short", {QStringLiteral("short")}},
    };
    auto *page = new TvdxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    QList<QStringList> expected;
    for (const auto &c : cases) {
        auto *memo = new TvdxMemoView(page);
        memo->SetName(QString::fromLatin1(c.name));
        memo->SetMemo(c.lines);
        TvdxMemoView readBack;
        // The expected lines are obtained by storing the memo's text and reading it into a second
        // memo, so they include whatever reading does to breaks and empty lines and need not be
        // written out by hand.
        readBack.SetText(memo->vdxStoredMemoText());
        expected << readBack.Lines();
    }
    // Each memo is given another text as the run ends. If they kept their lines, the checks
    // afterwards could not tell a restored text from one that was left alone.
    report->OnEndDoc = [](TvdxReport *r) {
        for (TvdxComponent *c : r->GetAllObjects())
            if (auto *memo = qobject_cast<TvdxMemoView *>(c))
                memo->SetText(QStringLiteral("set by the run"));
    };
    vdtest::TempDir dir;
    for (const bool fileCache : {false, true}) {
        report->EngineOptions()->SetUseFileCache(fileCache);
        report->EngineOptions()->SetTempDir(dir.path());
        // QString shares its characters between copies, so an unchanged data pointer means that
        // the long text was not duplicated. The pointers are collected anew in each round because
        // the previous run has replaced the memos.
        QList<const QChar *> held;
        for (const auto &c : cases)
            held << qobject_cast<TvdxMemoView *>(report->FindObject(QString::fromLatin1(c.name)))->Lines().first().constData();
        ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < int(std::size(cases)); ++i) {
            // The memo is looked up by name again after the run, since the restored template
            // consists of new objects and a pointer taken earlier would refer to a deleted one.
            auto *memo = qobject_cast<TvdxMemoView *>(report->FindObject(QString::fromLatin1(cases[i].name)));
            ASSERT_NE(memo, nullptr) << cases[i].name;
            EXPECT_EQ(memo->Lines(), expected[i]) << cases[i].name << " file cache " << fileCache;
            // These are the rows OneLine and Lines, whose texts read back unchanged and can
            // therefore be shared. A row inserted before them would move the check to the wrong
            // texts.
            if (i < 2) {
                EXPECT_EQ(memo->Lines().first().constData(), held[i]) << cases[i].name << " is a copy";
            }
        }
    }
}

QByteArray savedTemplate(TvdxReport &r)
{
    // The saved bytes serve as the measure of whether two templates are equal, so whatever
    // SaveToStream writes is compared, without a list of properties to keep up to date.
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    r.SaveToStream(b);
    return b.data();
}

// A template with a bit of everything a run may touch: a page with two bands,
// memos (one with an event handler), a shape and a picture, a data page with
// a user data set, report variables and options.
void buildSnapshotTemplate(TvdxReport &r)
{
    auto *data = new TvdxDataPage(&r);
    data->SetName(QStringLiteral("Data"));
    // The user data set belongs to the data page, hence to the template, and is replaced with it.
    // A data set owned by the application, as in PrepareDBTest, is left alone.
    auto *users = new TvdxUserDataSet(data);
    users->SetName(QStringLiteral("UserData1"));
    users->SetUserName(QStringLiteral("Users"));
    users->SetFields({QStringLiteral("Id"), QStringLiteral("Name")});
    r.DataSets()->Add(users);
    auto *page = new TvdxReportPage(&r);
    page->SetName(QStringLiteral("Page1"));
    auto *title = new TvdxReportTitle(page);
    title->SetName(QStringLiteral("ReportTitle1"));
    title->SetBounds(0, 20, 700, 100);
    auto *footer = new TvdxPageFooter(page);
    footer->SetName(QStringLiteral("PageFooter1"));
    footer->SetBounds(0, 300, 700, 40);
    auto *memo = new TvdxMemoView(title);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 10, 200, 20);
    memo->SetText(QStringLiteral("Hello [Users.\"Name\"]"));
    // The memo stores just the name of a procedure. The script set for a run has to declare it,
    // which is why the snapshot test puts its handler declarations before each main block.
    memo->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
    auto *second = new TvdxMemoView(title);
    second->SetName(QStringLiteral("Memo2"));
    second->SetBounds(10, 40, 200, 20);
    second->SetText(QStringLiteral("[Page#]"));
    auto *shape = new TvdxShapeView(title);
    shape->SetName(QStringLiteral("Shape1"));
    shape->SetBounds(300, 10, 50, 50);
    auto *picture = new TvdxPictureView(footer);
    picture->SetName(QStringLiteral("Picture1"));
    picture->SetBounds(10, 5, 30, 30);
    r.Variables()->SetVariable(QStringLiteral("V"), Variant(1));
    r.Variables()->SetVariable(QStringLiteral("Title"), Variant(QStringLiteral("'Stock'")));
    r.ReportOptions()->SetName(QStringLiteral("Stock list"));
}

// Whatever a run changes in the template, by its script, by the host during
// the run or by the run's own steps, is undone: the template saves after the
// run to the very bytes it saved before, with the snapshot in memory and in
// a temporary file.
TEST_F(PrepareTest, TemplateSnapshotUndoesEveryKindOfChange)
{
    // This common head declares what the cases refer to: the variable m for the object created by
    // script, the handler the template names, and a second one to switch to. Both bodies are
    // empty, so they change nothing by themselves.
    const QString handlers = QStringLiteral("var m: TvdxMemoView;\n"
                                            "procedure Memo1OnBeforePrint(Sender: TvdxComponent);\nbegin\nend;\n"
                                            "procedure Memo1OnAfterData(Sender: TvdxComponent);\nbegin\nend;\n");
    auto find = [](TvdxReport *r, const char *name) { return r->FindObject(QLatin1String(name)); };
    // A row changes the template through the script's main block or through the host's function.
    // The last row has neither and covers what the run alone does to the template.
    const struct {
        const char *name;
        const char *main; // the script's main block
        std::function<void(TvdxReport *)> host; // what the host changes as the run ends
    } cases[] = {
        {"an object's property", "Memo1.Text := 'changed'", {}},
        {"an object's font", "Memo1.Font.Size := 30; Memo1.Font.Name := 'Courier New'", {}},
        {"an object's place and size", "Shape1.SetBounds(5, 6, 7, 8)", {}},
        {"a band's height", "ReportTitle1.Height := 300", {}},
        {"a band switched off", "PageFooter1.Visible := False", {}},
        {"the page", "Page1.LeftMargin := 25; Page1.Orientation := poLandscape", {}},
        {"a new object", "m := TvdxMemoView.Create(ReportTitle1); m.Name := 'Added'; m.Text := 'new'", {}},
        {"a renamed object", "Memo2.Name := 'Renamed'", {}},
        {"an object moved to another band", "Memo2.Parent := PageFooter1", {}},
        {"an event handler", "Memo1.OnBeforePrint := 'Memo1OnAfterData'", {}},
        {"a variable changed and one added", "Set('V', 99); Set('W', 5)", {}},
        {"a data set switched off", "UserData1.Enabled := False", {}},
        {"a data set's fields", "",
         [&](TvdxReport *r) {
             if (auto *users = qobject_cast<TvdxUserDataSet *>(find(r, "UserData1")))
                 users->SetFields({QStringLiteral("Id"), QStringLiteral("Renamed"), QStringLiteral("Added")});
         }},
        {"a variable deleted by the host", "",
         [](TvdxReport *r) { r->Variables()->DeleteVariable(QStringLiteral("Title")); }},
        {"the report's options", "", [](TvdxReport *r) { r->ReportOptions()->SetName(QStringLiteral("other")); }},
        {"the script", "", [](TvdxReport *r) { r->SetScriptText({QStringLiteral("begin end.")}); }},
        // A script may not free the report's objects; the host may.
        {"a deleted object", "", [&](TvdxReport *r) { delete find(r, "Shape1"); }},
        {"nothing but the run's own steps", "", {}},
    };
    vdxRegisterReportClasses();
    TvdxReport original;
    buildSnapshotTemplate(original);
    const QByteArray base = savedTemplate(original);
    vdtest::TempDir dir;
    for (const bool fileCache : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (fileCache ? ", in a temporary file" : ", in memory"));
            // Each case starts from a new report read from the same bytes, so a change that one
            // case failed to undo cannot show up in the next.
            report = std::make_unique<TvdxReport>();
            report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
            {
                // QBuffer wants an array it may modify, and base is const, so it is given a copy.
                QByteArray bytes = base;
                QBuffer in(&bytes);
                in.open(QIODevice::ReadOnly);
                report->LoadFromStream(in);
            }
            // Set after reading: read without the password, the template asks for it.
            report->ReportOptions()->SetPassword(QStringLiteral("secret"));
            setScript(handlers + QStringLiteral("begin\n") + QLatin1String(c.main) + QStringLiteral("\nend."));
            report->EngineOptions()->SetUseFileCache(fileCache);
            report->EngineOptions()->SetTempDir(dir.path());
            // The reference is taken after the password, the script and the cache options are set.
            // These are part of the saved template too, and saving earlier would make the final
            // comparison fail for reasons unrelated to the run.
            const QByteArray before = savedTemplate(*report);
            QByteArray during;
            // The template is saved once more at the end of the run, after the host's change and
            // before the restoration. Comparing this state with the reference proves that a case
            // really altered something.
            report->OnEndDoc = [&](TvdxReport *r) {
                if (c.host)
                    c.host(r);
                during = savedTemplate(*r);
            };
            ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
            ASSERT_FALSE(during.isEmpty()) << "the run never ended";
            // The row without script and host function is exempt, because its run need not change
            // anything that is saved.
            if (*c.main || c.host) {
                EXPECT_NE(during, before) << "the run changed nothing";
            }
            EXPECT_EQ(savedTemplate(*report), before);
            const QStringList left = vdtest::filesIn(dir.path());
            EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(u' ').toStdString();
        }
    }
}

// Files written by this process stop at `bytes`, as on a full disk (a limit
// any user may set); a write past it fails with EFBIG instead of the signal
// that would end the process. Both are put back when the object goes.
class FileSizeLimit {
public:
    // The signal is set to be ignored before the limit is lowered, so no write in between can end
    // the process. The hard limit keeps its old value, because an ordinary process could not raise
    // it again when the object goes.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit is put back only if lowering it worked, whereas the signal handler was replaced in
    // any case and is restored in any case.
    ~FileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    // A copy would run the destructor a second time and could put the old limit back while the
    // other object still relies on the lowered one.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
    bool m_set = false;
};

// A snapshot file that cannot be written fails the run naming the cause and
// is removed: a small template (held in the file's buffer until it is read
// back) and one larger than that buffer. The run does not go ahead without
// it, so the template stays as it was.
TEST_F(PrepareTest, TemplateSnapshotFileThatCannotBeWrittenIsRemoved)
{
    // The sizes 10 and 40000 fall on either side of the file's buffer, so the write fails once
    // when the buffer is flushed and once while the template is still being written.
    const struct {
        const char *name;
        qsizetype textSize;
    } cases[] = {{"small template", 10}, {"large template", 40000}};
    vdtest::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        report = std::make_unique<TvdxReport>();
        report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        report->EngineOptions()->SetUseFileCache(true);
        report->EngineOptions()->SetTempDir(dir.path());
        auto *page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        auto *memo = new TvdxMemoView(page);
        memo->SetName(QStringLiteral("Memo1"));
        // Below the long-text size: those stay out of the snapshot.
        memo->SetText(QString(c.textSize, QLatin1Char('x')));
        // A run that went ahead without its snapshot would keep this change.
        setScript(QStringLiteral("begin\nMemo1.Text := 'changed by the run';\nend."));
        const QByteArray before = savedTemplate(*report);
        // The value starts as True, so the check for False below is met by nothing but
        // PrepareReport's own answer.
        bool prepared = true;
        bool limited = false;
        {
            // The limit holds for all files the process writes, so the block covers nothing but
            // the run. The checks and the second save come after it, when output such as a test
            // log can be written again.
            FileSizeLimit limit(0);
            limited = limit.set();
            if (limited)
                prepared = report->PrepareReport(true);
        }
        ASSERT_TRUE(limited) << "cannot limit the size of files";
        EXPECT_FALSE(prepared);
        EXPECT_TRUE(hasError(QStringLiteral("File too large"))) << report->Errors().join(QLatin1Char('\n')).toStdString();
        const QStringList left = vdtest::filesIn(dir.path());
        EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(u' ').toStdString();
        EXPECT_EQ(savedTemplate(*report), before) << "the run went ahead without its snapshot";
        // No page was produced either, which shows that the run stopped at the snapshot and not at
        // some later step.
        EXPECT_EQ(report->PreviewPages()->Count(), 0);
    }
}

TEST_F(PrepareTest, ScriptSeesReportObjectsAfterTheSnapshot)
{
    auto *page = new TvdxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    // The snapshot made new objects: the script's variable refers to the new page.
    auto *now = qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1")));
    ASSERT_NE(now, nullptr);
    TovCustomVariable *v = report->Script()->FindLocal(QStringLiteral("Page1"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetValue().object(), static_cast<QObject *>(now));
    // These names are not objects of the template. The report adds them itself, and a script can
    // count on finding them next to the page.
    for (const char *name : {"Report", "PreviewPages", "Engine", "Outline", "Value", "Self"})
        EXPECT_NE(report->Script()->FindLocal(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(report->Script()->FindLocal(QStringLiteral("PreviewPages"))->GetValue().object(),
              report->PreviewPages());
}

TEST_F(PrepareTest, SelfFollowsTheScriptAcrossPreparations)
{
    auto *first = new TvdxMemoView(report.get());
    first->SetName(QStringLiteral("Memo1"));
    auto *second = new TvdxMemoView(report.get());
    second->SetName(QStringLiteral("Memo2"));
    // The variable is looked up afresh on each call. Preparing again makes new script items, so a
    // pointer kept from the first preparation would refer to a deleted one.
    auto self = [this]() -> QObject * {
        TovCustomVariable *v = report->Script()->FindLocal(QStringLiteral("Self"));
        return v ? v->GetValue().object() : nullptr;
    };
    ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(QLatin1Char('\n')).toStdString();
    report->SetSelfValue(first);
    EXPECT_EQ(self(), first);
    report->SetSelfValue(second);
    EXPECT_EQ(self(), second);
    EXPECT_EQ(report->Calc(QStringLiteral("Self.Name")).toString(), QStringLiteral("Memo2"));

    // Preparing again with another script makes the items anew.
    setScript(QStringLiteral("var A, B, C: Integer;\nbegin A := 1 end."));
    ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(QLatin1Char('\n')).toStdString();
    report->SetSelfValue(first);
    EXPECT_EQ(self(), first);
    EXPECT_EQ(report->Calc(QStringLiteral("Self.Name")).toString(), QStringLiteral("Memo1"));

    // A "Self" the host adds later hides the report's one.
    report->Script()->AddVariable(QStringLiteral("Self"), QStringLiteral("TvdxView"), Variant::null());
    report->SetSelfValue(second);
    EXPECT_EQ(self(), second);

    // Once the script's objects are taken away, nothing is written.
    report->Script()->ClearItems(ovOwnerMark(report.get()));
    report->Script()->RemoveItems(0);
    report->SetSelfValue(first);
    EXPECT_EQ(report->SelfValue(), first);
}

// An object sets itself as Self at each step of its output: whatever a
// script wrote to Self in between is replaced, and a reference to the same
// object of another class comes back as the one setting it gives.
TEST_F(PrepareTest, SelfIsSetAgainOverWhatAScriptWrote)
{
    auto *first = new TvdxMemoView(report.get());
    first->SetName(QStringLiteral("Memo1"));
    auto *second = new TvdxMemoView(report.get());
    second->SetName(QStringLiteral("Memo2"));
    ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(QLatin1Char('\n')).toStdString();
    TovCustomVariable *v = report->Script()->FindLocal(QStringLiteral("Self"));
    ASSERT_NE(v, nullptr);
    report->SetSelfValue(first);
    // This copy, taken after a plain call, is the reference for the checks below, which compare
    // the class recorded in the reference as well as the object.
    const Variant set = v->GetValue();
    ASSERT_EQ(set.object(), first);

    report->SetSelfValue(first);
    EXPECT_EQ(v->GetValue().object(), first);
    EXPECT_EQ(v->GetValue().objectClass(), set.objectClass());

    // A direct write stands in for a script's assignment. The report's own record still says
    // first, so comparing with that record alone would skip the write and leave second in place.
    v->SetValue(Variant::fromObject(second));
    report->SetSelfValue(first);
    EXPECT_EQ(v->GetValue().object(), first);
    EXPECT_EQ(report->Calc(QStringLiteral("Self.Name")).toString(), QStringLiteral("Memo1"));

    // The raw value refers to the right object but names QObject as its class. A check of the
    // object pointer alone would take it as already set, so the class has to be compared too.
    v->SetRawValue(Variant::fromObject(first, &QObject::staticMetaObject));
    report->SetSelfValue(first);
    EXPECT_EQ(v->GetValue().object(), first);
    EXPECT_EQ(v->GetValue().objectClass(), set.objectClass());

    // A null value holds no object to compare with, and it too has to be replaced.
    v->SetRawValue(Variant::null());
    report->SetSelfValue(first);
    EXPECT_EQ(v->GetValue().object(), first);
}

TEST_F(PrepareTest, ScriptEventsOfViews)
{
    auto *shape = new TvdxShapeView(report.get());
    shape->SetName(QStringLiteral("Shape1"));
    shape->SetOnPreviewClick(QStringLiteral("ShapeClick"));
    shape->SetOnBeforePrint(QStringLiteral("ShapeBefore"));
    setScript(QStringLiteral("procedure ShapeClick(Sender: Variant; Button, Shift: Integer; var Modified: Boolean);\n"
                             "begin Set('Clicked', Button * 10 + Shift); Modified := True end;\n"
                             "procedure ShapeBefore(Sender: Variant); begin Set('Before', 1) end;\n"
                             "begin end."));
    // The shape is used through its pointer after the run. With DestroyForms left at its default,
    // the template would be read back as new objects and this pointer would be stale.
    // MouseEventsOfViewsGiveTheirVarParametersBack needs the setting for the same reason.
    report->EngineOptions()->SetDestroyForms(false);
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();

    bool modified = false;
    bool hostSaw = false;
    // The handler notes whether the flag was already set when it was called, so the check on
    // hostSaw also fixes the order: the script's procedure first, then the host.
    report->OnClickObject = [&](TvdxView *v, TvdxMouseButton, TvdxShiftState, bool &m) { hostSaw = v == shape && m; };
    TvdxInteractiveEventsParams params;
    // The script stores Button * 10 + Shift. The right button arrives as 1 and the shift state as
    // 4, which gives the 14 checked below.
    report->DoPreviewClick(shape, mbRight, 4, modified, params);
    EXPECT_TRUE(modified) << "the script's var parameter comes back";
    EXPECT_TRUE(hostSaw);
    EXPECT_EQ(report->Variables()->GetVariable(QStringLiteral("Clicked")).toInt(), 14);

    // Print events run only while the engine runs.
    report->DoBeforePrint(shape);
    EXPECT_EQ(report->Variables()->IndexOf(QStringLiteral("Before")), -1);
    report->Engine()->Running = true;
    report->DoBeforePrint(shape);
    report->Engine()->Running = false;
    EXPECT_EQ(report->Variables()->GetVariable(QStringLiteral("Before")).toInt(), 1);
}

TEST_F(PrepareTest, IdentifierResolverAsksInItsOrder)
{
    // The handler also claims Page#, which the report has to answer itself: the expected 0 is the
    // number of pages in the empty preview, not the host's text.
    report->OnGetValue = [](const QString &name, Variant &v) {
        if (name == QLatin1String("Hooked") || name == QLatin1String("Both") || name == QLatin1String("Page#")
            || name == QLatin1String("Shadowed"))
            v = Variant(QStringLiteral("host"));
    };
    report->OnNewGetValue = [](TvdxReport *, const QString &name, Variant &v) {
        if (name == QLatin1String("Both"))
            v = Variant(QStringLiteral("new"));
    };
    report->Variables()->SetVariable(QStringLiteral("Local"), Variant(1));
    // Mine exists in both lists with different values, so the answer 1 shows that the report's own
    // list is asked before the global one.
    report->Variables()->SetVariable(QStringLiteral("Mine"), Variant(1));
    vdxGlobalVariables()->SetVariable(QStringLiteral("Mine"), Variant(2));
    vdxGlobalVariables()->SetVariable(QStringLiteral("GlobalOnly"), Variant(3));
    setScript(QStringLiteral("var Counter: Integer;\nbegin Counter := 7 end."));
    ASSERT_TRUE(report->PrepareScript());
    // PrepareScript compiles but does not run the main block. Counter receives its 7 here, and
    // without this call the last row would not find that value.
    report->Script()->Execute();
    const struct {
        const char *name, *value;
    } cases[] = {
        {"Hooked", "host"},   // the host's handler
        {"Both", "new"},      // both handlers run, the second last
        {"Page#", "0"},       // system variables come before the handlers
        {"Shadowed", "host"}, // handlers before the report's variables
        {"Local", "1"},       // report variables
        {"Mine", "1"},        // before the global ones
        {"GlobalOnly", "3"},  // global variables
        {"Counter", "7"},     // the script's own variables last
    };
    for (const auto &c : cases)
        EXPECT_EQ(VarToStr(report->Calc(QLatin1String(c.name))), QLatin1String(c.value)) << c.name;

    // The process-wide hook comes first of all.
    vdxVD2Events().OnGetValue = [](const QString &name, Variant &v) {
        if (name == QLatin1String("Hooked"))
            v = Variant(QStringLiteral("process"));
    };
    EXPECT_EQ(VarToStr(report->Calc(QStringLiteral("Hooked"))), QStringLiteral("process"));
    // Both the hook and the global variables outlive this report, so they are cleared before the
    // next test runs.
    vdxVD2Events().OnGetValue = nullptr;
    vdxGlobalVariables()->Clear();
}

// An engine whose run answers as told and records that it ran.
class AnsweringEngine : public TvdxStubEngine {
public:
    using TvdxStubEngine::TvdxStubEngine;
    bool Run(bool dialogs, bool clearLast, TvdxPage *page) override
    {
        if (Steps)
            *Steps << QStringLiteral("run");
        // The stub's own run still takes place, but its result is dropped in favour of Answer, so
        // a test can have an engine that ran and yet reports failure.
        TvdxStubEngine::Run(dialogs, clearLast, page);
        return Answer;
    }
    // The list belongs to the test. While the pointer is null the engine records nothing.
    QStringList *Steps = nullptr;
    bool Answer = true;
};

TEST_F(PrepareTest, PreparationStepsInTheirOrder)
{
    vdxEngineClass() = [](TvdxReport *r) -> TvdxCustomEngine * { return new AnsweringEngine(r); };
    report = std::make_unique<TvdxReport>();
    vdxEngineClass() = nullptr;
    report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    auto *engine = static_cast<AnsweringEngine *>(report->Engine());
    QStringList steps;
    engine->Steps = &steps;
    report->OnBeginDoc = [&](TvdxReport *) { steps << QStringLiteral("begin"); };
    report->OnAfterScriptCompile = [&](TvdxReport *) { steps << QStringLiteral("compiled"); };
    report->OnEndDoc = [&](TvdxReport *) { steps << QStringLiteral("end"); };
    // The hook is called for whichever report in the process is being prepared, so the step names
    // a call made on behalf of another report differently.
    vdxVD2Events().OnPrepareScript = [&](QObject *r) {
        steps << (r == report.get() ? QStringLiteral("hook") : QStringLiteral("hook for another"));
    };
    // A failed ASSERT leaves the test function at once. The destructor still clears the hook then,
    // which would otherwise keep references to local variables that are gone. Declared after
    // steps, this object is destroyed before it.
    struct Reset {
        ~Reset() { vdxVD2Events().OnPrepareScript = nullptr; }
    } reset;
    report->AddFunction(QStringLiteral("procedure Step(S: String)"));
    report->OnUserFunction = [&](const QString &, Variant &params) -> Variant {
        steps << VarToStr(params.arrayGet(0));
        // Terminating the report from within its main block is how a script cancels a run. The
        // recorded step comes first, so the list shows that the block was reached.
        if (steps.last() == QLatin1String("stop"))
            report->SetTerminated(true);
        return Variant();
    };

    setScript(QStringLiteral("begin Step('main') end."));
    EXPECT_TRUE(report->PrepareReport(true));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("begin"), QStringLiteral("hook"), QStringLiteral("compiled"),
                                  QStringLiteral("main"), QStringLiteral("run"), QStringLiteral("end")}));

    // A main block that stops the report keeps the engine from running.
    steps.clear();
    setScript(QStringLiteral("begin Step('stop') end."));
    EXPECT_FALSE(report->PrepareReport(true));
    EXPECT_FALSE(steps.contains(QStringLiteral("run")));
    EXPECT_FALSE(steps.contains(QStringLiteral("end")));

    // An engine that does not run (a cancelled dialog, say) closes the preview
    // window and answers False, without an error message.
    steps.clear();
    setScript(QStringLiteral("begin end."));
    engine->Answer = false;
    // A modal preview would hold ShowReport until someone closed the window. Without it the call
    // returns, and the preparation is then awaited by letting events run until the engine has
    // recorded its step.
    report->PreviewOptions()->SetModal(false);
    // The list of preview forms is shared by the whole process, so the test compares with the
    // count it found and not with fixed numbers.
    const int forms = int(TvdxStubPreviewForm::Instances().size());
    report->ShowReport(true);
    ASSERT_EQ(int(TvdxStubPreviewForm::Instances().size()), forms + 1);
    vdtest::waitUntil([&] { return steps.contains(QStringLiteral("run")); });
    // Qt frees an object released with deleteLater when its deferred delete event is handled.
    // Sending these events explicitly lets the window disappear before the count is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(steps.contains(QStringLiteral("run")));
    EXPECT_FALSE(steps.contains(QStringLiteral("end")));
    EXPECT_TRUE(report->Errors().isEmpty());
    EXPECT_EQ(int(TvdxStubPreviewForm::Instances().size()), forms) << "the preview window closed and went";
    EXPECT_EQ(report->Preview(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PrepareTest, PreparePageRunsTheEngineForThatPageOnly)
{
    struct PageEngine : TvdxStubEngine {
        using TvdxStubEngine::TvdxStubEngine;
        // The stub's run is left out altogether. What matters is the arguments, kept as text with
        // 0 or 1 for the flags, and the state of Preparing, which has to be sampled here because
        // it is False again once PreparePage returns.
        bool Run(bool dialogs, bool clearLast, TvdxPage *page) override
        {
            Runs << QStringLiteral("%1 %2 %3").arg(dialogs).arg(clearLast).arg(page ? page->Name() : QString());
            SawPreparing = Report()->Preparing();
            return Answer;
        }
        QStringList Runs;
        bool SawPreparing = false;
        bool Answer = true;
    };
    vdxEngineClass() = [](TvdxReport *r) -> TvdxCustomEngine * { return new PageEngine(r); };
    report = std::make_unique<TvdxReport>();
    vdxEngineClass() = nullptr;
    auto *engine = static_cast<PageEngine *>(report->Engine());
    auto *page = new TvdxReportPage(report.get());
    page->SetName(QStringLiteral("Detail"));
    auto *memo = new TvdxMemoView(page);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetParent(page);
    report->AddError(QStringLiteral("old"));

    EXPECT_TRUE(report->PreparePage(page));
    // Both flags arrive as False: no dialogs are asked for, and the last report is not to be
    // cleared. The page is handed over by name Detail.
    EXPECT_EQ(engine->Runs, QStringList{QStringLiteral("0 0 Detail")});
    EXPECT_TRUE(engine->SawPreparing);
    EXPECT_FALSE(report->Preparing());
    EXPECT_TRUE(report->Errors().isEmpty()) << "the error list starts empty";
    // The objects are bound for expressions even though the script never compiled.
    ASSERT_NE(report->Script()->FindLocal(QStringLiteral("Memo1")), nullptr);
    // The variable refers to the very memo made above. Unlike a full preparation, PreparePage
    // leaves the template's objects in place, so the pointer is still good after the run.
    EXPECT_EQ(report->Script()->FindLocal(QStringLiteral("Memo1"))->GetValue().object(), memo);
    EXPECT_EQ(report->Script()->FindLocal(QStringLiteral("Report"))->GetValue().object(), report.get());

    engine->Answer = false;
    EXPECT_FALSE(report->PreparePage(page)) << "the engine's answer";
}

TEST_F(PrepareTest, ProgressEventsWindowAndPreview)
{
    // The progress window is not reachable through the report here, so it is searched among the
    // application's top-level widgets. A null result stands for no window.
    const auto progressWindow = []() -> TvdxProgress * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TvdxProgress *>(w))
                return p;
        return nullptr;
    };
    QStringList events;
    using Type = TvdxReport::TvdxProgressType;
    report->OnProgressStart = [&](TvdxReport *, Type t, int) { events << QStringLiteral("start %1").arg(t); };
    report->OnProgress = [&](TvdxReport *, Type t, int p) { events << QStringLiteral("at %1 %2").arg(t).arg(p); };
    report->OnProgressStop = [&](TvdxReport *, Type t, int) { events << QStringLiteral("stop %1").arg(t); };

    // While the report is being prepared, a window appears just with the old style on, and the
    // final pass picks its wording. Exporting and printing show one with the old style off. A null
    // message means that no window may exist.
    const struct {
        TvdxReport::TvdxProgressType type;
        bool oldStyle, finalPass;
        const char *message; // none: no window
    } cases[] = {
        {TvdxReport::ptRunning, true, false, "First pass: page 2"},
        {TvdxReport::ptRunning, true, true, "Preparing page 2"},
        {TvdxReport::ptRunning, false, true, nullptr},
        {TvdxReport::ptExporting, false, true, "Exporting page 2"},
        {TvdxReport::ptPrinting, false, true, "Printing page 2"},
    };
    for (const auto &c : cases) {
        events.clear();
        report->SetOldStyleProgress(c.oldStyle);
        report->Engine()->FinalPass = c.finalPass;
        report->InternalOnProgressStart(c.type);
        report->InternalOnProgress(c.type, 2);
        TvdxProgress *window = progressWindow();
        if (c.message) {
            ASSERT_NE(window, nullptr) << c.message;
            EXPECT_EQ(window->Message(), QLatin1String(c.message));
        } else {
            EXPECT_EQ(window, nullptr);
        }
        report->InternalOnProgressStop(c.type);
        EXPECT_EQ(progressWindow(), nullptr);
        // The three events are fired in all rows, with or without a window, so a host can show its
        // own progress either way.
        EXPECT_EQ(events, (QStringList{QStringLiteral("start %1").arg(c.type), QStringLiteral("at %1 2").arg(c.type),
                                       QStringLiteral("stop %1").arg(c.type)}));
    }

    // Cancelling in the window stops the report.
    report->InternalOnProgressStart(TvdxReport::ptExporting);
    ASSERT_NE(progressWindow(), nullptr);
    // Setting the flag in the window does nothing by itself. The report picks it up at the next
    // progress step, so that step has to follow before Terminated is checked.
    progressWindow()->SetTerminated(true);
    report->InternalOnProgress(TvdxReport::ptExporting, 1);
    EXPECT_TRUE(report->Terminated());
    report->InternalOnProgressStop(TvdxReport::ptExporting);
    // The flag stays set until someone clears it, and the progress calls that follow are to start
    // from a report that was not cancelled.
    report->SetTerminated(false);

    // An attached preview shows the preparation, one page lower.
    TvdxStubPreview preview;
    report->SetPreview(&preview);
    report->SetOldStyleProgress(false);
    report->InternalOnProgressStart(TvdxReport::ptRunning);
    report->InternalOnProgress(TvdxReport::ptRunning, 3);
    report->InternalOnProgressStop(TvdxReport::ptRunning);
    report->InternalOnProgress(TvdxReport::ptExporting, 3);
    // The first recorded call is skipped, as it is not one of the progress calls looked at here.
    // Page 3 is shown as 2 and therefore counts the finished pages. The export step reached the
    // report after the preview was attached, yet added nothing.
    EXPECT_EQ(preview.Calls.mid(1), (QStringList{QStringLiteral("ProgressStart"), QStringLiteral("Progress 2"),
                                                 QStringLiteral("ProgressStop")}));

    // Thread-safe runs only fire the events.
    report->EngineOptions()->SetEnableThreadSafe(true);
    preview.Calls.clear();
    events.clear();
    // The old style would bring up a window in an ordinary run, as the first row of the table
    // shows, so its absence here is the work of the thread-safe option. The two events are the
    // start and the stop.
    report->SetOldStyleProgress(true);
    report->InternalOnProgressStart(TvdxReport::ptRunning);
    EXPECT_EQ(progressWindow(), nullptr);
    report->InternalOnProgressStop(TvdxReport::ptRunning);
    EXPECT_TRUE(preview.Calls.isEmpty());
    EXPECT_EQ(events.size(), 2);
    // The preview is a local object and goes before the fixture's report does, so it is detached
    // while it still exists.
    report->SetPreview(nullptr);
}

TEST_F(PrepareTest, MouseEventsOfViewsGiveTheirVarParametersBack)
{
    auto *shape = new TvdxShapeView(report.get());
    shape->SetName(QStringLiteral("Shape1"));
    shape->SetOnMouseEnter(QStringLiteral("Enter"));
    shape->SetOnMouseLeave(QStringLiteral("Leave"));
    shape->SetOnMouseUp(QStringLiteral("Up"));
    setScript(QStringLiteral(
        "procedure Enter(Sender: Variant; var Refresh: Boolean); begin Refresh := True; Set('E', 1) end;\n"
        "procedure Leave(Sender: Variant; var Refresh: Boolean); begin Refresh := False; Set('L', 1) end;\n"
        "procedure Up(Sender: Variant; X, Y, Button, Shift: Integer; var Modified: Boolean);\n"
        "begin Set('U', X * 1000 + Y * 10 + Button); Modified := True end;\n"
        "begin end."));
    report->EngineOptions()->SetDestroyForms(false);
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    int entered = 0, left = 0;
    // The comparison adds 1 for this shape and 0 for any other view, so a count of 1 means one
    // call with the right object.
    report->OnMouseEnter = [&](TvdxView *v) { entered += v == shape; };
    report->OnMouseLeave = [&](TvdxView *v) { left += v == shape; };

    TvdxInteractiveEventsParams params;
    // The flag starts opposite to what the Enter procedure sets. Leave then turns it back to
    // False, and the True after DoMouseUp can therefore have come from that last call alone.
    params.Refresh = false;
    report->DoMouseEnter(shape, nullptr, params);
    EXPECT_TRUE(params.Refresh);
    EXPECT_EQ(entered, 1);
    report->DoMouseLeave(shape, 0, 0, nullptr, params);
    EXPECT_FALSE(params.Refresh);
    EXPECT_EQ(left, 1);
    report->DoMouseUp(shape, 12, 3, mbMiddle, 0, params);
    EXPECT_TRUE(params.Refresh) << "the script's Modified comes back as Refresh";
    // The script computes X * 1000 + Y * 10 + Button. For 12, 3 and the middle button, which
    // arrives as 2, that is 12000 + 30 + 2, so a swapped argument would show in the digits.
    EXPECT_EQ(report->Variables()->GetVariable(QStringLiteral("U")).toInt(), 12032);
    EXPECT_EQ(report->Variables()->GetVariable(QStringLiteral("E")).toInt(), 1);
    EXPECT_EQ(report->Variables()->GetVariable(QStringLiteral("L")).toInt(), 1);
}

// ---------------------------------------------------------------------------
class PrepareDBTest : public PrepareTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because TearDown runs after a skip too and expects a
        // consistent fixture. The test databases are made with the sqlite3 command-line tool, so
        // without it these tests are skipped, not failed.
        PrepareTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
    }
    // The fixture owns the query and the data set, while the report's list gets a plain pointer.
    // The returned pointer stays valid until TearDown, even if the vectors grow, because they hold
    // pointers and not the objects themselves.
    TvdxDBDataset *addQuery(const QString &alias, const QString &file, const QString &sql)
    {
        auto query = std::make_unique<TvdxSqlDataSet>();
        query->SetDatabaseFile(file);
        query->SetSQL(sql);
        // The application's data set: the template snapshot does not replace it.
        auto ds = std::make_unique<TvdxDBDataset>(nullptr);
        ds->SetName(alias + QLatin1String("DS"));
        ds->SetUserName(alias);
        ds->SetDataSet(query.get());
        report->DataSets()->Add(ds.get());
        queries.push_back(std::move(query));
        dataSets.push_back(std::move(ds));
        return dataSets.back().get();
    }
    // The report refers to the data sets and these to the queries, so they are released in that
    // order. Left to the destructors, the base class's report would go last, after the data sets
    // it still points to.
    void TearDown() override
    {
        report.reset();
        dataSets.clear();
        queries.clear();
    }
    vdtest::TempDir dir;
    std::vector<std::unique_ptr<TvdxSqlDataSet>> queries;
    std::vector<std::unique_ptr<TvdxDBDataset>> dataSets;
};

TEST_F(PrepareDBTest, DataFieldsAndConvertNulls)
{
    const QString db = dir.file(QStringLiteral("n.db"));
    ASSERT_TRUE(runSqlite(db, "CREATE TABLE t (s VARCHAR(10), b BOOLEAN, n INTEGER, d TIMESTAMP);\n"
                              "INSERT INTO t VALUES (NULL, NULL, NULL, NULL);\n"));
    TvdxDBDataset *ds = addQuery(QStringLiteral("T"), db, QStringLiteral("select s, b, n, d from t"));
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    // The expressions below read the current row, so the data set is opened and placed on its
    // single row again after the run.
    ds->Initialize();
    ds->First();
    // With ConvertNulls on, a null becomes an empty value that suits the field: an empty string
    // for text, a real Boolean False for the flag, and 0 for the number and the timestamp.
    const Variant s = report->Calc(QStringLiteral("T.\"s\""));
    ASSERT_TRUE(s.isString());
    EXPECT_EQ(s.toString(), QString());
    const Variant b = report->Calc(QStringLiteral("T.\"b\""));
    EXPECT_EQ(b.varType(), varBoolean);
    EXPECT_FALSE(b.toBool());
    EXPECT_EQ(report->Calc(QStringLiteral("T.\"n\"")).toInt(), 0);
    EXPECT_EQ(report->Calc(QStringLiteral("T.\"d\"")).toInt(), 0);
    // The option is looked at on each evaluation. The same expression that gave 0 a moment ago now
    // gives null, without another preparation.
    report->EngineOptions()->SetConvertNulls(false);
    EXPECT_TRUE(report->Calc(QStringLiteral("T.\"n\"")).isNull());
    ds->Finalize();
}

// The designer's data tree writes a field as <T."s">: the script asks its
// host for the name inside, which the report answers from the data set
// itself, so no expression is compiled for it; anything more is the script's.
TEST_F(PrepareDBTest, DataTreeFieldReferencesAreAnsweredAsTheScriptAnswersThem)
{
    const QString db = dir.file(QStringLiteral("tree.db"));
    // The text holds a closing bracket, which must not be taken for part of an expression. The
    // second field is null, so both settings of ConvertNulls make a difference.
    ASSERT_TRUE(runSqlite(db, "CREATE TABLE t (s VARCHAR(10), n INTEGER, d REAL);\n"
                              "INSERT INTO t VALUES ('a]b', NULL, 2.5);\n"));
    TvdxDBDataset *ds = addQuery(QStringLiteral("T"), db, QStringLiteral("select s, n, d from t"));
    report->Variables()->SetVariable(QStringLiteral("Plain"), Variant(7));
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    ds->Initialize();
    ds->First();
    for (const bool convertNulls : {true, false}) {
        report->EngineOptions()->SetConvertNulls(convertNulls);
        for (const char *field : {"s", "n", "d"}) {
            SCOPED_TRACE(std::string(field) + (convertNulls ? "" : ", nulls kept"));
            // Reading the field through Get runs the script and supplies the value to compare
            // with. The count is taken afterwards, because this call itself adds to the cache.
            const Variant viaScript = report->Calc(QStringLiteral("Get('T.\"%1\"')").arg(QLatin1String(field)));
            const int compiled = report->ExpressionCache()->Count();
            // The second form has spaces around the reference, which must not send it to the
            // compiler either.
            for (const QString &form : {QStringLiteral("<T.\"%1\">"), QStringLiteral(" <T.\"%1\"> ")}) {
                const Variant v = report->Calc(form.arg(QLatin1String(field)));
                EXPECT_EQ(v.varType(), viaScript.varType());
                // Two nulls are accepted explicitly, so the check does not depend on how equals
                // treats them.
                EXPECT_TRUE(Variant::equals(v, viaScript) || (v.isNull() && viaScript.isNull()));
            }
            EXPECT_EQ(report->ExpressionCache()->Count(), compiled);
        }
    }
    // Names that are no field, and more than one reference, run the script.
    int compiled = report->ExpressionCache()->Count();
    EXPECT_EQ(report->Calc(QStringLiteral("<Plain>")).toInt(), 7);
    // Plain is a report variable and no field, so it takes the ordinary way and the cache grows.
    // That also confirms that the unchanged count above was not due to a counter that stands
    // still.
    EXPECT_GT(report->ExpressionCache()->Count(), compiled);
    compiled = report->ExpressionCache()->Count();
    EXPECT_EQ(report->Calc(QStringLiteral("<T.\"s\"> + <T.\"s\">")).toString(), QStringLiteral("a]ba]b"));
    EXPECT_GT(report->ExpressionCache()->Count(), compiled);
    ds->Finalize();
}

// Expressions naming more fields, of two data sets, than a row's handful,
// asked in turn row after row: each gets its own data set's field.
TEST_F(PrepareDBTest, ManyFieldNamesInTurnEachGetTheirOwnValue)
{
    const QString db = dir.file(QStringLiteral("wide.db"));
    QByteArray sql = "CREATE TABLE t (";
    QByteArray values = "INSERT INTO t VALUES (";
    // The loop builds the table and its row together. Column c0 holds 0, c1 holds 1 and so on up
    // to c11, so a value tells which column it came from.
    for (int i = 0; i < 12; ++i) {
        sql += (i ? ", c" : "c") + QByteArray::number(i) + " INTEGER";
        values += (i ? ", " : "") + QByteArray::number(i);
    }
    sql += ");\n" + values + ");\n";
    ASSERT_TRUE(runSqlite(db, sql.constData()));
    TvdxDBDataset *t = addQuery(QStringLiteral("T"), db, QStringLiteral("select * from t"));
    // U has two columns with the same names as in T, raised by 100. An answer of 1 where 101 is
    // expected would mean that the field was looked up in the wrong data set.
    TvdxDBDataset *u = addQuery(QStringLiteral("U"), db, QStringLiteral("select c0 + 100 as c0, c1 + 100 as c1 from t"));
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join(QLatin1Char('\n')).toStdString();
    for (TvdxDBDataset *ds : {t, u}) {
        ds->Initialize();
        ds->First();
    }
    // Going through all names three times makes each lookup follow a different name, so a
    // remembered field must be matched by data set and name before it is used again. Writing u in
    // lower case adds that the alias ignores case.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(report->Calc(QStringLiteral("T.\"c%1\"").arg(i)).toInt(), i);
            if (i < 2) {
                EXPECT_EQ(report->Calc(QStringLiteral("u.\"c%1\"").arg(i)).toInt(), 100 + i);
            }
        }
    for (TvdxDBDataset *ds : {t, u})
        ds->Finalize();
}

TEST_F(PrepareDBTest, BadDatabaseFilesBecomeErrorLines)
{
    const QString missing = dir.file(QStringLiteral("missing.db"));
    const QString notSqlite = dir.file(QStringLiteral("text.db"));
    ASSERT_TRUE(vdtest::writeFile(notSqlite, QByteArray("this is not a database, just some words\n").repeated(40)));
    for (const QString &file : {missing, notSqlite}) {
        // Each file gets its own report, so the errors of the first cannot satisfy the checks for
        // the second. The data sets of the first round stay alive until TearDown, longer than the
        // report that used them.
        report = std::make_unique<TvdxReport>();
        report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simReThrow);
        addQuery(QStringLiteral("Q"), file, QStringLiteral("select 1"));
        try {
            EXPECT_FALSE(report->PrepareReport(true));
            // This line is reached only if no exception came. ADD_FAILURE records that and goes
            // on, so the state of the report and the other file are still checked.
            ADD_FAILURE() << "no error reported for " << file.toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The following error(s) have occured:\r\n")))
                << e.message().toStdString();
            EXPECT_FALSE(report->Errors().isEmpty());
        }
        // Both flags must be down even though the preparation was left by an exception; a report
        // that still counted as preparing or running would not be fit for another run.
        EXPECT_FALSE(report->Preparing());
        EXPECT_FALSE(report->Engine()->Running);
    }
}

} // namespace
