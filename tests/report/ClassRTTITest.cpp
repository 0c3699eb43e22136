// Report scripts reaching the report model through its binding module.
#include "common/TestSupport.h"
#include "core/vdxVariables.h"
#include "report/vdxClass.h"
#include "report/vdxClassRTTI.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_styles.h"
#include "report/vdxDelayedCommands.h"
#include "report/vdxDBSet.h"
#include "report/vdxServiceDoubles.h"
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Grammar name that run() hands to SetSyntaxType before compiling. The last test does not use the
// fixture's run() and spells the same string out for its own interpreter.
const QString Pascal = QStringLiteral("VevuvaRirivo");

// Fixture around one script interpreter. A test builds report objects in C++, lists them with
// addObject(), lets run() compile and execute a script against them, then reads the script's
// variables back with var() or looks at the C++ objects themselves. GoogleTest constructs the
// fixture anew for each test, so neither programs nor host objects carry over from one test to the
// next.
class ClassRTTITest : public ::testing::Test {
protected:
    ClassRTTITest()
    {
        // Runs for each test, so within one process the registration is repeated and has to
        // tolerate that.
        vdxRegisterReportClasses();
        s.AddRTTI();
    }
    // Compiles and runs; the error text, empty when it ran through.
    QString run(const QString &text)
    {
        // Drops the previous program, including its variables, so a test that calls run() twice
        // has to read the results of the first run before the second.
        s.Clear();
        for (const HostObject &o : std::as_const(objects)) {
            // With no typ the program works out the class from the object. With a typ the object
            // is declared as that class name, which is needed when the concrete C++ class is a
            // test double or a subclass that scripts know under another name.
            if (o.typ.isEmpty())
                s.AddObject(o.name, o.obj);
            else
                s.AddVariable(o.name, o.typ, Variant::fromObject(o.obj));
        }
        s.SetSyntaxType(Pascal);
        s.SetLines(text.split(QLatin1Char('\n')));
        // The "compile: " prefix tells a script that never started from one that failed while
        // running. Tests that compare or match the start of a run-time message would fail on a
        // compile error because of it.
        if (!s.Compile())
            return QStringLiteral("compile: ") + s.ErrorMsg + QStringLiteral(" at ") + s.ErrorPos;
        // A run-time failure can arrive in two ways, as a thrown Exception or as text left in
        // ErrorMsg. Both end up in the return value, so callers only have to test for an empty
        // string.
        try {
            s.Execute();
        } catch (const Exception &e) {
            return e.message();
        }
        return s.ErrorMsg;
    }
    // Host objects, given to the program again after each Clear.
    // Declared as typ (the class of the object when empty).
    void addObject(const QString &name, QObject *obj, const QString &typ = QString())
    {
        objects.append({name, obj, typ});
    }
    struct HostObject {
        QString name;
        // Not owned. The object has to stay alive for as long as run() may still be called,
        // because each call passes the pointer on again.
        QObject *obj;
        QString typ;
    };
    // Kept across run() calls within a test. A test that destroys or invalidates a listed object
    // has to take its entry out before the next run().
    QList<HostObject> objects;
    // Value of a script variable after the last run(), as text. Booleans read "True" or "False"
    // and enumeration values read as their ordinal number.
    QString var(const char *name) { return VarToStr(s.Variables(QString::fromLatin1(name))); }
    TovScript s;
};

// Checks the names a script can use without any host object: constants, enumeration values, date
// functions and classes.
TEST_F(ClassRTTITest, ConstantsEnumerationsAndDateFunctions)
{
    const QString err = run(QStringLiteral("var a, d, m, y, st, fs, tr: Variant;\n"
                                           "begin\n"
                                           "  a := vd1cm * 2;\n"
                                           "  d := DayOf(EncodeDate(2024, 7, 24));\n"
                                           "  m := MonthOf(EncodeDate(2024, 7, 24));\n"
                                           "  y := YearOf(EncodeDate(2024, 7, 24));\n"
                                           "  st := smMaxHeight; fs := fsDouble; tr := clTransparent;\n"
                                           "end."));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // The constant for one centimetre is 37.7953, so two of them give 75.5906. The value is read
    // as a double here, since its text form would depend on number formatting.
    EXPECT_DOUBLE_EQ(s.Variables(QStringLiteral("a")).toDouble(), 75.5906);
    EXPECT_EQ(var("d"), QStringLiteral("24"));
    EXPECT_EQ(var("m"), QStringLiteral("7"));
    EXPECT_EQ(var("y"), QStringLiteral("2024"));
    // Enumeration constants reach the script as plain numbers: smMaxHeight is 2 here and fsDouble
    // is 5 below. Reordering or inserting values in the published enumeration would change these
    // results.
    EXPECT_EQ(var("st"), QStringLiteral("2"));
    EXPECT_EQ(var("fs"), QStringLiteral("5"));
    EXPECT_EQ(var("tr"), QStringLiteral("536870911"));
    // Only the script names: the model's extra values are not there.
    EXPECT_FALSE(s.Find(QStringLiteral("smPartMaxHeight")));
    EXPECT_FALSE(s.Find(QStringLiteral("fsAltDot")));
    // These classes have to be known by name even though the script above used none of them. The
    // name is streamed into the message so that a failure in the loop shows which class is absent.
    for (const char *cls : {"TvdxComponent", "TvdxView", "TvdxMemoView", "TvdxReport", "TvdxDataSet", "TvdxStyles",
                            "TvdxVariables", "TvdxArray", "TWideStrings", "TvdxBand", "TvdxReportPage",
                            "TvdxMasterData", "TvdxOverlay", "TvdxSubreport", "TvdxDialogPage", "TvdxFillGaps"})
        EXPECT_TRUE(s.FindClass(QString::fromLatin1(cls))) << cls;
    // The ancestor is the first argument and the descendant the second.
    EXPECT_TRUE(s.ClassInherits(QStringLiteral("TvdxStretcheable"), QStringLiteral("TvdxMemoView")));
    EXPECT_TRUE(s.ClassInherits(QStringLiteral("TvdxDataBand"), QStringLiteral("TvdxMasterData")));
}

TEST_F(ClassRTTITest, BandsAndPages)
{
    TvdxReport report;
    // The page and the band are created with the report as their owner, so the test does not
    // delete them. SetParent is a separate step that places them in the object tree.
    auto *page = new TvdxReportPage(&report);
    page->SetParent(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxMasterData(&report);
    band->SetParent(page);
    band->SetName(QStringLiteral("MasterData1"));
    // Set from C++ so that the script has a value to read back through the property.
    band->SetOverflow(true);
    addObject(QStringLiteral("MasterData1"), band);
    addObject(QStringLiteral("Page1"), page);
    // The two AlignChildren calls only have to resolve and return without an error; no positions
    // are checked afterwards. The script reads the overflow flag before them.
    const QString err = run(QStringLiteral("var o: Boolean; n: Integer;\n"
                                           "begin\n"
                                           "  o := MasterData1.Overflow;\n"
                                           "  MasterData1.AlignChildren;\n"
                                           "  Page1.AlignChildren;\n"
                                           "  n := Page1.Objects.Count;\n"
                                           "end."));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(var("o"), QStringLiteral("True"));
    // Objects lists what was parented to the page, which is the one band. Both page and band have
    // the report as owner, so the count of 1 comes from SetParent(page).
    EXPECT_EQ(var("n"), QStringLiteral("1"));
}

TEST_F(ClassRTTITest, FillCastsAndInvalidCast)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetParent(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *shape = new TvdxShapeView(&report);
    shape->SetParent(page);
    shape->SetName(QStringLiteral("Shape1"));
    addObject(QStringLiteral("Shape1"), shape);

    // Precondition for both scripts below: a new shape starts with a brush fill. If that default
    // changed, the two casts would swap their outcomes, so the test stops here.
    ASSERT_TRUE(qobject_cast<TvdxBrushFill *>(shape->Fill()));
    QString err = run(QStringLiteral("var col: Integer;\nbegin\n  col := Shape1.Fill.AsBrushFill.BackColor;\nend."));
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // The same shape is used again, as the object list survives the first run(). Asking a brush
    // fill for its gradient form must raise an error instead of returning nil or a wrongly typed
    // object. contains() allows for other text around the message.
    err = run(QStringLiteral("var col: Integer;\nbegin\n  col := Shape1.Fill.AsGradientFill.StartColor;\nend."));
    EXPECT_TRUE(err.contains(QLatin1String("Invalid class typecast"))) << err.toStdString();
}

TEST_F(ClassRTTITest, ComponentMembersAndReport)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetParent(&report);
    page->SetName(QStringLiteral("Page1"));
    // The page gets an offset other than zero so that a position relative to the page and an
    // absolute one can be told apart.
    page->SetBounds(5, 7, 100, 100);
    auto *memo = new TvdxMemoView(&report);
    memo->SetParent(page);
    memo->SetName(QStringLiteral("Memo1"));
    TvdxVariable *v = report.Variables()->Add();
    v->SetName(QStringLiteral("Count"));
    v->SetValue(Variant(3));
    addObject(QStringLiteral("Report"), &report);
    addObject(QStringLiteral("Memo1"), memo);

    // The order matters in the middle: the list is assigned to Lines while it holds 'a' and 'b',
    // and 'c' is added only afterwards, which shows whether the memo shares the list or copies it.
    // Lines also replaces the 'one' set through Text.
    const QString err = run(QStringLiteral(
        "var n, x, pn, t, l0, found, cnt, vv, term: Variant; sl: TWideStrings;\n"
        "begin\n"
        "  Memo1.SetBounds(10, 20, 30, 40);\n"
        "  x := Memo1.AbsLeft;\n"
        "  pn := Memo1.Page.Name;\n"
        "  n := Memo1.Parent.Objects.Count;\n"
        "  cnt := Report.AllObjects.Count;\n"
        "  found := Report.FindObject('Memo1').Name;\n"
        "  Memo1.Text := 'one';\n"
        "  sl := TWideStrings.Create;\n"
        "  sl.Add('a'); sl.Add('b');\n"
        "  Memo1.Lines := sl;\n"
        "  sl.Add('c');\n"
        "  t := Memo1.Lines.Count;\n"
        "  l0 := Memo1.Lines[1];\n"
        "  vv := Report.Variables['Count'];\n"
        "  Report.Variables['Fresh'] := 5;\n"
        "  Memo1.TagStr := 'tag';\n"
        "  Report.Terminated := True; term := Report.Terminated;\n"
        "  sl.Free;\n"
        "end."));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // Absolute left is the page's 5 plus the memo's 10 within the page.
    EXPECT_EQ(var("x"), QStringLiteral("15"));
    EXPECT_EQ(var("pn"), QStringLiteral("Page1"));
    EXPECT_EQ(var("n"), QStringLiteral("1"));
    EXPECT_EQ(var("found"), QStringLiteral("Memo1"));
    // The memo keeps a copy: a line added to the list afterwards is not there.
    EXPECT_EQ(var("t"), QStringLiteral("2"));
    // Lines is indexed from zero, so index 1 is the second line.
    EXPECT_EQ(var("l0"), QStringLiteral("b"));
    EXPECT_EQ(memo->Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(var("vv"), QStringLiteral("3"));
    // "Fresh" was not added in C++. Assigning to an unknown name through the Variables index
    // creates the variable in the report's own list.
    EXPECT_EQ(report.Variables()->GetVariable(QStringLiteral("Fresh")).toInt(), 5);
    EXPECT_EQ(memo->TagStr(), QStringLiteral("tag"));
    EXPECT_TRUE(report.Terminated());
    EXPECT_EQ(var("term"), QStringLiteral("True"));
    // Left stays relative to the parent, so it is the 10 passed to SetBounds and not the 15 that
    // AbsLeft gave.
    EXPECT_DOUBLE_EQ(double(memo->Left()), 10);
}

TEST_F(ClassRTTITest, EnginePostProcessor)
{
    TvdxReport report;
    // The stand-in engine is known to scripts by its base class.
    addObject(QStringLiteral("Engine"), report.Engine(), QStringLiteral("TvdxCustomEngine"));
    // ResetDuplicates is called with and without a name, so its parameter has to be optional for
    // scripts. GetMacroList with an unknown name must return a list, since reading Count from nil
    // would fail.
    const QString err = run(QStringLiteral("var n: Integer;\n"
                                           "begin\n"
                                           "  Engine.GetPostProcessor.ResetDuplicates;\n"
                                           "  Engine.GetPostProcessor.ResetDuplicates('Band1');\n"
                                           "  n := Engine.GetPostProcessor.GetMacroList('none').Count;\n"
                                           "end."));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(var("n"), QStringLiteral("0"));
}

TEST_F(ClassRTTITest, GlobalVariablesAndArrays)
{
    // The global list lives outside the fixture and is not reset by it. The script finds it by
    // name, without an addObject() call.
    vdxGlobalVariables()->SetVariable(QStringLiteral("G"), Variant(41));
    // Element 7 is written with no element before it, so the array must accept an arbitrary index
    // and not only the next free one.
    const QString err = run(QStringLiteral("var g, a1: Variant; arr: TvdxArray;\n"
                                           "begin\n"
                                           "  g := vdxGlobalVariables['G'] + 1;\n"
                                           "  arr := TvdxArray.Create;\n"
                                           "  arr[7] := 'seven';\n"
                                           "  a1 := arr[7];\n"
                                           "  arr.Free;\n"
                                           "end."));
    // Cleared before the assertions: a failing ASSERT_TRUE returns from the test at once, and "G"
    // would then stay set for the tests that follow.
    vdxGlobalVariables()->Clear();
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(var("g"), QStringLiteral("42"));
    EXPECT_EQ(var("a1"), QStringLiteral("seven"));
}

TEST_F(ClassRTTITest, DataSetMembersOverSQLite)
{
    // The database is built with the command line tool, so without it there is nothing to read and
    // the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 tool not installed";
    vdtest::TempDir dir;
    const QString db = dir.file(QStringLiteral("t.db"));
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, QStringLiteral("create table t(n integer, s varchar(20));"
                                                           "insert into t values (21, 'first');"
                                                           "insert into t values (5, 'second');")});
    // waitForFinished() also returns false when the process did not start or ran past the
    // deadline. The exit code is looked at only once it has finished.
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0);
    TvdxSqlDataSet query;
    query.SetDatabaseFile(db);
    query.SetSQL(QStringLiteral("select n, s from t"));
    // The data set wraps the query and is declared after it, so it is destroyed first and does not
    // outlive what it points to.
    TvdxDBDataset ds(nullptr);
    ds.SetName(QStringLiteral("T"));
    ds.SetDataSet(&query);
    // Declared as the base class, so the script can use only what TvdxDataSet publishes, while the
    // calls land in the database version.
    addObject(QStringLiteral("T"), &ds, QStringLiteral("TvdxDataSet"));
    // Walks two rows with two Next calls. RecNo counts from zero, giving 0 and then 1. After the
    // first Next the cursor stands on the last row and Eof is still False; only the second Next,
    // which steps past it, makes Eof True.
    const QString err = run(QStringLiteral(
        "var r1, v1, d1, r2, v2, e2, e3, fc, hs, hx, rc, ft, fl, bl: Variant; sl: TStringList;\n"
        "begin\n"
        "  T.Open; T.First;\n"
        "  r1 := T.RecNo; v1 := T.Value['n']; d1 := T.DisplayText['s'];\n"
        "  T.Next; r2 := T.RecNo; v2 := T.Value['n']; e2 := T.Eof;\n"
        "  T.Next; e3 := T.Eof;\n"
        "  fc := T.FieldsCount; hs := T.HasField('s'); hx := T.HasField('x'); rc := T.RecordCount;\n"
        "  ft := T.FieldType['s']; bl := T.IsBlobField('s');\n"
        "  sl := TStringList.Create; T.GetFieldList(sl); fl := sl.CommaText; sl.Free;\n"
        "  T.Close;\n"
        "end."));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // Expected values by variable name, all compared as text through var(). Both the field count
    // and the record count are 2, from the columns n and s and the two inserted rows.
    const struct {
        const char *name, *value;
    } cases[] = {{"r1", "0"},  {"v1", "21"},   {"d1", "first"}, {"r2", "1"},    {"v2", "5"},
                 {"e2", "False"}, {"e3", "True"}, {"fc", "2"},  {"hs", "True"}, {"hx", "False"},
                 {"rc", "2"},  {"ft", "1"},    {"bl", "False"}, {"fl", "n,s"}};
    for (const auto &c : cases)
        EXPECT_EQ(var(c.name), QLatin1String(c.value)) << c.name;
}

TEST_F(ClassRTTITest, PreparedPagesAndAnchors)
{
    TvdxReport report;
    // The cast is unchecked and relies on the report supplying the stub here. It is needed for
    // AddPage and for the Modified list, which are used from C++.
    auto *pages = static_cast<TvdxStubPreviewPages *>(report.PreviewPages());
    TvdxReportPage first, second;
    first.SetName(QStringLiteral("First"));
    second.SetName(QStringLiteral("Second"));
    pages->AddPage(&first);
    pages->AddPage(&second);
    auto *memo = new TvdxMemoView(&report);
    memo->SetName(QStringLiteral("Memo1"));
    // Scripts know the prepared pages by the engine's class name.
    addObject(QStringLiteral("PreviewPages"), pages, QStringLiteral("TvdxPreviewPages"));
    addObject(QStringLiteral("Engine"), report.Engine(), QStringLiteral("TvdxCustomEngine"));
    addObject(QStringLiteral("Memo1"), memo);
    // CurPage is set before each AddAnchor because an anchor records the page that is current at
    // that moment. It is left at 1 for the lookups, so their results cannot come from the current
    // page by accident.
    const QString err = run(QStringLiteral("var n, cp, p1, p0, a1, a2, a3: Variant;\n"
                                           "begin\n"
                                           "  n := PreviewPages.Count; cp := PreviewPages.CurPage;\n"
                                           "  p1 := PreviewPages.Page[1].Name;\n"
                                           "  PreviewPages.Page[0] := nil;\n"
                                           "  p0 := PreviewPages.Page[0].Name;\n"
                                           "  PreviewPages.ModifyObject(Memo1);\n"
                                           "  PreviewPages.CurPage := 0; Engine.AddAnchor('Top');\n"
                                           "  PreviewPages.CurPage := 1; Engine.AddAnchor('Second');\n"
                                           "  a1 := Engine.GetAnchorPage('top');\n"
                                           "  a2 := Engine.GetAnchorPage('Second');\n"
                                           "  a3 := Engine.GetAnchorPage('nowhere');\n"
                                           "end."));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(var("n"), QStringLiteral("2"));
    // The current page is a zero-based index and has moved to the page added last, so it is 1 with
    // two pages.
    EXPECT_EQ(var("cp"), QStringLiteral("1"));
    EXPECT_EQ(var("p1"), QStringLiteral("Second"));
    EXPECT_EQ(var("p0"), QStringLiteral("First")) << "Page[0] := nil has no effect";
    EXPECT_EQ(pages->Modified, QList<TvdxComponent *>{memo});
    // Anchor pages count from one while CurPage counts from zero: the anchor set on page 0 is
    // reported as 1, the one set on page 1 as 2. The name was stored as 'Top' and looked up as
    // 'top', so case is ignored.
    EXPECT_EQ(var("a1"), QStringLiteral("1"));
    EXPECT_EQ(var("a2"), QStringLiteral("2"));
    // An unknown anchor answers 1, the same as an anchor on the first page, so a script cannot
    // tell the two cases apart by the result.
    EXPECT_EQ(var("a3"), QStringLiteral("1"));
}

TEST_F(ClassRTTITest, ReportMembers)
{
    vdtest::TempDir dir;
    TvdxReport report;
    report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    auto *dlg = new TvdxDialogPage(&report);
    dlg->SetName(QStringLiteral("Dialog1"));
    TvdxUserDataSet users(nullptr);
    // Only the user name is set, and GetDataset('Users') in the script has to find the data set by
    // it.
    users.SetUserName(QStringLiteral("Users"));
    report.DataSets()->Add(&users);
    // DrillState() gives access to the report's own list, so this entry is what the script counts.
    // The script then adds 'G.2' and deletes index 0, which leaves 'G.2' alone in the list.
    report.DrillState() << QStringLiteral("G.1");
    addObject(QStringLiteral("Report"), &report);
    addObject(QStringLiteral("Dialog1"), dlg);
    // ModalResult is set before ShowModal, and ShowModal is expected to hand the same 2 back.
    const QString err = run(QStringLiteral(
        "var c, ds, dsc, dsn, df, mr, sm: Variant;\n"
        "begin\n"
        "  c := Report.Calc('2 * 21');\n"
        "  ds := Report.GetDataset('Users').UserName;\n"
        "  dsc := Report.DrillState.Count;\n"
        "  Report.DrillState.Add('G.2'); Report.DrillState.Delete(0);\n"
        "  dsn := Report.DrillState[0];\n"
        "  Report.EngineOptions.DestroyForms := False; df := Report.EngineOptions.DestroyForms;\n"
        "  Dialog1.ModalResult := 2; mr := Dialog1.ModalResult;\n"
        "  sm := Dialog1.ShowModal;\n"
        "  Report.Print;\n"
        "end."));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(var("c"), QStringLiteral("42"));
    EXPECT_EQ(var("ds"), QStringLiteral("Users"));
    EXPECT_EQ(var("dsc"), QStringLiteral("1"));
    EXPECT_EQ(var("dsn"), QStringLiteral("G.2"));
    EXPECT_EQ(report.DrillState(), QStringList{QStringLiteral("G.2")}) << "the report's own list changed";
    EXPECT_EQ(var("df"), QStringLiteral("False"));
    EXPECT_EQ(var("mr"), QStringLiteral("2"));
    EXPECT_EQ(var("sm"), QStringLiteral("2")) << "the window's modal result";

    // Files: saved and read back; a missing one answers False (and leaves the report cleared).
    objects.removeLast();
    // The dialog's entry, the last one added, has just been removed from the list. Loading clears
    // the report the dialog belongs to, and the later run() would otherwise pass its pointer on
    // again.
    const QString saved = dir.file(QStringLiteral("saved.vd3"));
    // The good file is loaded before the missing one, because the failed load leaves the report
    // empty. The two-argument arg() fills both %1 and the %2 in a single pass, so a percent sign
    // inside a path is not taken for a placeholder.
    const QString files = run(QStringLiteral("var lf, lf2: Variant;\n"
                                             "begin\n"
                                             "  Report.SaveToFile('%1'); lf2 := Report.LoadFromFile('%1');\n"
                                             "  lf := Report.LoadFromFile('%2');\n"
                                             "end.")
                                  .arg(saved, dir.file(QStringLiteral("none.vd3"))));
    ASSERT_TRUE(files.isEmpty()) << files.toStdString();
    EXPECT_EQ(var("lf2"), QStringLiteral("True"));
    EXPECT_EQ(var("lf"), QStringLiteral("False"));
    EXPECT_TRUE(QFile::exists(saved));

    // A failing Calc from a script carries the Calc prefix and adds no error line.
    report.ClearErrors();
    // The errors are cleared first, so an empty list afterwards speaks for this Calc alone. The
    // expression breaks off after the plus sign, which fails inside Calc while the surrounding
    // script itself compiles.
    const QString failed = run(QStringLiteral("var c: Variant;\nbegin\n  c := Report.Calc('1 +');\nend."));
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Error in Calc expression:Error in expression '1 +'")))
        << failed.toStdString();
    EXPECT_TRUE(report.Errors().isEmpty());
}

TEST_F(ClassRTTITest, StylesFromScripts)
{
    vdtest::TempDir dir;
    TvdxReport report;
    addObject(QStringLiteral("Report"), &report);
    const QString file = dir.file(QStringLiteral("s.vs3"));
    // The script makes two style lists of its own, separate from Report.Styles, and frees both.
    // 'Bold' is looked up in the second list, which was filled only from the saved file, so
    // finding it proves the round trip.
    const QString err = run(QStringLiteral("var st, back: TvdxStyles; sl: TStringList; f, n0, l, c: Variant;\n"
                                           "begin\n"
                                           "  st := TvdxStyles.Create(Report);\n"
                                           "  st.Add.Name := 'Bold'; st.Add.Name := 'Plain';\n"
                                           "  f := st.Find('Plain').Name; n0 := st[0].Name;\n"
                                           "  sl := TStringList.Create; st.GetList(sl); l := sl.CommaText; sl.Free;\n"
                                           "  st.SaveToFile('%1');\n"
                                           "  back := TvdxStyles.Create(Report); back.LoadFromFile('%1');\n"
                                           "  c := back.Find('Bold').Name;\n"
                                           "  st.Free; back.Free;\n"
                                           "  Report.Styles.Add.Name := 'Own';\n"
                                           "end.")
                                .arg(file));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(var("f"), QStringLiteral("Plain"));
    EXPECT_EQ(var("n0"), QStringLiteral("Bold"));
    // The names come out in the order they were added.
    EXPECT_EQ(var("l"), QStringLiteral("Bold,Plain"));
    EXPECT_EQ(var("c"), QStringLiteral("Bold"));
    ASSERT_TRUE(report.Styles()->Find(QStringLiteral("Own")));
    // The report's list holds only 'Own', so index 5 is out of range. The full text is compared,
    // and with no "compile: " prefix this is an error raised while running.
    EXPECT_EQ(run(QStringLiteral("var x: Variant;\nbegin\n  x := Report.Styles[5].Name;\nend.")),
              QStringLiteral("List index out of bounds (5)"));
}

TEST_F(ClassRTTITest, GraphicClassesOfThePictureFormats)
{
    for (const char *cls : {"TPngImage", "TJPEGImage", "TIcon", "TvdxGIFGraphic", "TvdxMetafile"}) {
        EXPECT_TRUE(s.FindClass(QString::fromLatin1(cls))) << cls;
        // Compares the direct ancestor by name, so a class registered below some intermediate
        // class would fail here even if it still descended from TGraphic.
        EXPECT_EQ(s.FindClass(QString::fromLatin1(cls))->Ancestor, QStringLiteral("TGraphic")) << cls;
    }
}

// Report.PrepareReport and ShowReport from the report's own script refresh an
// attached preview; from any other script they prepare and show anew.
TEST(ClassRTTIReportTest, PrepareFromTheOwnScriptRefreshesThePreview)
{
    // There is no fixture in this test, so it registers the classes itself.
    vdxRegisterReportClasses();
    TvdxReport report;
    report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    // The main block is empty, so preparing the report calls neither procedure. They run only when
    // the test calls them by name.
    report.SetScriptText({QStringLiteral("procedure Rebuild; begin Report.PrepareReport end;"),
                          QStringLiteral("procedure Again; begin Report.ShowReport end;"),
                          QStringLiteral("begin end.")});
    int prepared = 0;
    // Counts finished preparations, whichever way they were started. The counter is captured by
    // reference.
    report.OnEndDoc = [&](TvdxReport *) { ++prepared; };
    TvdxStubPreview preview;
    report.SetPreview(&preview);
    // Called from C++ with none of the report's script procedures running, so the report is
    // prepared directly in spite of the attached preview.
    ASSERT_TRUE(report.PrepareReport(true));
    ASSERT_EQ(prepared, 1);
    // Inside a running procedure the refresh waits in the queue: one of its kind.
    report.Script()->CallFunction(QStringLiteral("Rebuild"), Variant::arrayOf({}));
    // ShowReport asks for the same refresh as PrepareReport did in the call before. The queue
    // still holds a single command afterwards, so the second request is not added again.
    report.Script()->CallFunction(QStringLiteral("Again"), Variant::arrayOf({}));
    EXPECT_EQ(report.DelayedCommands()->Names(), QStringList{QStringLiteral("TvdxRefreshReportCommand")});
    // The queued refresh is carried out here, after both procedures have returned. It goes through
    // the preview, whose refresh prepares the report and raises the count from 1 to 2.
    report.RunDelayedCommands();
    EXPECT_EQ(preview.Calls.count(QStringLiteral("RefreshReport")), 1);
    EXPECT_EQ(prepared, 2) << "prepared once, by the preview's refresh";

    // Another program that holds the report prepares it.
    TovScript other;
    other.AddRTTI();
    // The same report under another name in a separate interpreter. What decides between
    // refreshing and preparing is which program makes the call, not whether a preview is attached,
    // as it still is here.
    other.AddObject(QStringLiteral("R"), &report);
    other.SetSyntaxType(QStringLiteral("VevuvaRirivo"));
    other.SetLines({QStringLiteral("begin R.PrepareReport end.")});
    ASSERT_TRUE(other.Compile()) << other.ErrorMsg.toStdString();
    other.Execute();
    EXPECT_EQ(prepared, 3);
    // Still 1 from before: the third preparation did not go through the preview.
    EXPECT_EQ(preview.Calls.count(QStringLiteral("RefreshReport")), 1);
    // The preview is declared after the report and is therefore destroyed first, so the report has
    // to let go of it before the test ends.
    report.SetPreview(nullptr);
}

} // namespace
