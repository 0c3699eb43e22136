// The program object: name rules, registration marks, clearing, intermediate
// script save and load, local variables of procedures.
#include "script/ov_iinterpreter.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Drives the script program object from the host side: names are registered, text is compiled and
// run, and the result is read back through Variables. The tests build their own TovScript objects
// and fill them with programAddTypes first, because a declaration such as a: Integer is resolved
// against the registered types. Outcomes are compared with programSame, which looks at the value
// alone and turns a comparison that raises into a plain mismatch. Compile or SetILCode has to
// succeed before Execute, so those calls are asserted and print ErrorMsg when they fail.
bool programSame(const Variant &a, const Variant &b)
{
    try {
        return Variant::equals(a, b);
    } catch (const Exception &) {
        return false;
    }
}

// The types take whatever mark the script has at that moment. Callers here run this before any
// SetAddedBy, which is why Integer is gone after Clear in OwnerMarksAndClearing while ModConst
// stays.
void programAddTypes(TovScript &s)
{
    s.AddType(QStringLiteral("Integer"), fvtInt);
    s.AddType(QStringLiteral("String"), fvtString);
    s.AddType(QStringLiteral("Variant"), fvtVariant);
    s.AddType(QStringLiteral("Boolean"), fvtBool);
}

TEST(ProgramTest, NameRules)
{
    TovScript parent;
    programAddTypes(parent);
    parent.AddVariable(QStringLiteral("X"), QStringLiteral("Integer"), Variant(1));
    // The first registration of a visible name wins.
    parent.AddConst(QStringLiteral("x"), QStringLiteral("Integer"), Variant(2));
    EXPECT_TRUE(programSame(parent.Variables(QStringLiteral("x")), Variant(1)));
    EXPECT_FALSE(parent.Find(QStringLiteral("X"))->IsReadOnly);

    TovScript child;
    child.SetParent(&parent);
    child.AddVariable(QStringLiteral("x"), QStringLiteral("Integer"), Variant(3));
    // The parent's X is visible from the child, so the child's own AddVariable added nothing and
    // Find returns the parent's object.
    EXPECT_EQ(child.FindLocal(QStringLiteral("x")), nullptr);
    EXPECT_EQ(child.Find(QStringLiteral("x")), parent.FindLocal(QStringLiteral("X")));

    // Enumerations do not look: the newest entry of a name is found.
    parent.AddEnum(QStringLiteral("TAlign"), QStringLiteral("alLeft, alRight , x"));
    // Members are numbered from 0 in list order with the blanks around them dropped: alLeft 0,
    // alRight 1, x 2. The new x now hides the variable X that still holds 1.
    TovCustomVariable *x = parent.Find(QStringLiteral("X"));
    EXPECT_EQ(x->Typ, fvtEnum);
    EXPECT_TRUE(programSame(x->GetValue(), Variant(2)));
    EXPECT_TRUE(programSame(parent.Variables(QStringLiteral("alRight")), Variant(1)));
    parent.AddEnumSet(QStringLiteral("TStyles"), QStringLiteral("fsBold, fsItalic, fsUnderline"));
    // Set members are bit values, so the three names get 1, 2 and 4.
    EXPECT_TRUE(programSame(parent.Variables(QStringLiteral("fsUnderline")), Variant(4)));
    EXPECT_TRUE(parent.Find(QStringLiteral("fsBold"))->IsReadOnly);

    // Variables[] of an unknown name adds a Variant variable; reading one gives Null.
    EXPECT_TRUE(parent.Variables(QStringLiteral("nothing")).isNull());
    parent.SetVariables(QStringLiteral("Fresh"), Variant(QStringLiteral("v")));
    EXPECT_EQ(parent.Find(QStringLiteral("fresh"))->Typ, fvtVariant);

    // The item list stays sorted case-insensitively.
    for (int i = 1; i < parent.Count(); ++i)
        EXPECT_LE(QString::compare(parent.ItemName(i - 1), parent.ItemName(i), Qt::CaseInsensitive), 0);
}

TEST(ProgramTest, OwnerMarksAndClearing)
{
    TovScript s;
    programAddTypes(s);
    s.SetAddedBy(ovAddedByModules);
    s.AddConst(QStringLiteral("ModConst"), QStringLiteral("Integer"), Variant(7));
    // Only the address of this local matters: it gives a mark that differs from the module mark
    // and from 0.
    int owner = 0;
    s.SetAddedBy(ovOwnerMark(&owner));
    s.AddVariable(QStringLiteral("Mine"), QStringLiteral("Integer"), Variant(1));
    s.SetAddedBy(0);
    s.AddVariable(QStringLiteral("Other"), QStringLiteral("Integer"), Variant(1));

    s.RemoveItems(ovOwnerMark(&owner));
    EXPECT_EQ(s.Find(QStringLiteral("Mine")), nullptr);
    EXPECT_NE(s.Find(QStringLiteral("Other")), nullptr);

    s.SetLines({QStringLiteral("var a: Integer;"), QStringLiteral("begin a := ModConst; end.")});
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    EXPECT_TRUE(s.IsExecutableLine(2));
    EXPECT_FALSE(s.IsExecutableLine(1));
    // Clear drops the statements, the line marks and the names marked 0, but keeps what was added
    // under the module mark.
    s.Clear();
    EXPECT_EQ(s.Statement()->Count(), 0);
    EXPECT_EQ(s.Find(QStringLiteral("Other")), nullptr);
    EXPECT_EQ(s.Find(QStringLiteral("Integer")), nullptr);
    EXPECT_NE(s.Find(QStringLiteral("ModConst")), nullptr);
    EXPECT_FALSE(s.IsExecutableLine(2));
}

TEST(ProgramTest, IntermediateScriptSavedAndLoaded)
{
    TovScript s;
    programAddTypes(s);
    s.SetLines({QStringLiteral("var a: Integer;"),
                QStringLiteral("function Sq(n: Integer): Integer; begin Result := n * n; end;"),
                QStringLiteral("begin a := Sq(12); end.")});
    QBuffer il;
    il.open(QIODevice::WriteOnly);
    ASSERT_TRUE(s.GetILCode(il)) << s.ErrorMsg.toStdString();
    // Closing and reopening the buffer puts the read position back at the start for SetILCode.
    il.close();
    EXPECT_TRUE(il.data().startsWith("<?xml"));

    TovScript t;
    programAddTypes(t);
    il.open(QIODevice::ReadOnly);
    ASSERT_TRUE(t.SetILCode(il)) << t.ErrorMsg.toStdString();
    // No Compile comes before this: the loaded program is ready to run, and Sq(12) gives 144.
    t.Execute();
    EXPECT_TRUE(programSame(t.Variables(QStringLiteral("a")), Variant(144)));

    TovScript bad;
    QBuffer junk;
    // This is well-formed XML with the wrong root element, so the refusal comes from the content
    // and not from the XML parser.
    junk.setData("<?xml version=\"1.0\"?><notaprogram/>");
    junk.open(QIODevice::ReadOnly);
    EXPECT_FALSE(bad.SetILCode(junk));
    EXPECT_FALSE(bad.ErrorMsg.isEmpty());
}

TEST(ProgramTest, ClearLocalVarsAndReentrantCalls)
{
    const QString source = QStringLiteral("var seen: Integer;\n"
                                          "procedure P;\n"
                                          "var k: Integer;\n"
                                          "begin\n"
                                          "  seen := k;\n"
                                          "  k := 5;\n"
                                          "end;\n"
                                          "begin\n"
                                          "  P;\n"
                                          "  P;\n"
                                          "end.");
    // The first call of P leaves 5 in k. The second call copies k to seen before assigning it, so
    // seen ends as 5 when locals are kept and as 0 when they are cleared.
    for (bool clear : {false, true}) {
        TovScript s;
        programAddTypes(s);
        s.ClearLocalVars = clear;
        s.SetLines(source.split(QLatin1Char('\n')));
        ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
        s.Execute();
        EXPECT_TRUE(programSame(s.Variables(QStringLiteral("seen")), Variant(clear ? 0 : 5))) << clear;
    }

    // A host call into a procedure that is on the call stack leaves the
    // interrupted call's locals as they were.
    TovScript s;
    programAddTypes(s);
    s.SetLines({QStringLiteral("var out: Integer;"), QStringLiteral("procedure Q(n: Integer);"),
                QStringLiteral("var k: Integer;"), QStringLiteral("begin"), QStringLiteral("  k := n;"),
                QStringLiteral("  out := 0;"), QStringLiteral("  out := k;"), QStringLiteral("end;"),
                QStringLiteral("begin Q(7); end.")});
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    bool inner = false;
    s.OnRunLine = [&](TovScript *, const QString &, const QString &pos) {
        if (!inner && pos.startsWith(QLatin1String("6:"))) {
            inner = true;
            s.CallFunction(QStringLiteral("Q"), VarArrayOf({Variant(99)}));
        }
    };
    s.Execute();
    EXPECT_TRUE(inner);
    // The nested call sets out to 99, then the interrupted one goes on and copies its own k, which
    // must still be 7.
    EXPECT_TRUE(programSame(s.Variables(QStringLiteral("out")), Variant(7)));
}

} // namespace
