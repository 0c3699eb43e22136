// A template two levels below a base whose script names its own objects,
// prepared through the engine: its memos and its script name what the chain
// brings, and after the run (the template read back from its snapshot) the
// scripts of the chain still know the report's objects of now and the base's
// functions, run after run.
#include "common/TestSupport.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"

#include <gtest/gtest.h>

namespace {

const char kBase[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ScriptText.Text=\"function Named: String;&#13;&#10;"
    "begin&#13;&#10;  Result := Heading.Name;&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;  Heading.Visible := True;"
    "&#13;&#10;end.\">\n<TvdxReportPage Name=\"Page1\">\n"
    "<TvdxReportTitle Name=\"ReportTitle1\" Top=\"20\" Width=\"300\" Height=\"60\">\n"
    "<TvdxMemoView Name=\"Heading\" Width=\"300\" Height=\"18\" Text=\"[Heading.Name] of [Page1.Name]\"/>\n"
    "</TvdxReportTitle>\n</TvdxReportPage>\n</TvdxReport>\n";

const char kParent[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"base.vd3\"/>\n";

const char kChild[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\" "
    "ScriptText.Text=\"begin&#13;&#10;  Own.Visible := Heading.Visible;&#13;&#10;end.\">\n"
    "<TvdxReportPage Name=\"Page1\"><TvdxReportTitle Name=\"ReportTitle1\">\n"
    "<TvdxMemoView Name=\"Own\" Top=\"20\" Width=\"300\" Height=\"18\" Text=\"[Named] on [ReportTitle1.Name]\"/>\n"
    "</TvdxReportTitle></TvdxReportPage>\n</TvdxReport>\n";

TEST(InheritedRun, AfterEachRunTheChainsScriptsNameTheReportsObjectsOfNow)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    vdtest::TempDir dir;
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("base.vd3")), kBase));
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("parent.vd3")), kParent));
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("child.vd3")), kChild));
    TvdxReport r;
    r.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    ASSERT_TRUE(r.LoadFromFile(dir.file(QStringLiteral("child.vd3"))));
    ASSERT_TRUE(r.EngineOptions()->DestroyForms()) << "the run is undone from a snapshot";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(r.PrepareReport(true)) << r.Errors().join(u'\n').toStdString();
        ASSERT_EQ(r.PreviewPages()->Count(), 1);
        QStringList texts;
        for (TvdxComponent *c : r.PreviewPages()->GetPage(0)->AllObjects())
            if (auto *memo = qobject_cast<TvdxCustomMemoView *>(c))
                texts << memo->Text().trimmed();
        texts.sort();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Heading of Page1"), QStringLiteral("Heading on ReportTitle1")}));

        // After the run: an expression the run asked (compiled then), the
        // base's function, and the object they name is the report's own.
        EXPECT_EQ(r.Calc(QStringLiteral("Heading.Name")).toString(), QStringLiteral("Heading"));
        EXPECT_EQ(r.Calc(QStringLiteral("Named")).toString(), QStringLiteral("Heading"));
        EXPECT_EQ(r.Calc(QStringLiteral("Heading")).object(), r.FindObject(QStringLiteral("Heading")));
        EXPECT_EQ(r.Calc(QStringLiteral("ReportTitle1")).object(), r.FindObject(QStringLiteral("ReportTitle1")));
        EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join(u'\n').toStdString();
    }
}

} // namespace
