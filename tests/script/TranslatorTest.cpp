// Translation of script source into the intermediate script.
#include "script/ov_iilparser.h"
#include "script/ov_iconst.h"
#include "core/vdPersistent.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Carries what the tests look at out of translate(), so that the checks can run after the parser,
// and possibly the program, have been destroyed. On failure il stays empty, while msg, pos and
// unit say what went wrong and where.
struct Result {
    bool ok = false;
    QString msg, pos, unit;
    QByteArray il;
};

// Runs one whole translation in the named language. Pass prog when the test must set an include
// path or a unit event first; otherwise a temporary program is used and dropped. Script errors
// come back in Result, but exceptions, such as the one for a broken language definition, pass
// through to the caller.
Result translate(const QString &lang, const QString &text, TovILProgram *prog = nullptr)
{
    // Declared before the parser on purpose: locals are destroyed in reverse order, so the program
    // outlives the parser that was given a pointer to it.
    TovILProgram local;
    if (!prog)
        prog = &local;
    TovILParser p(prog);
    p.SelectLanguage(lang);
    Result r;
    r.ok = p.MakeILScript(text);
    // The error fields are copied on success too, which lets a test check that a good run leaves
    // them empty.
    r.msg = prog->ErrorMsg;
    r.pos = prog->ErrorPos;
    r.unit = prog->ErrorUnit;
    // The script is saved only after a successful run, so callers should assert ok before they
    // parse il.
    if (r.ok) {
        p.ILScript()->SetAutoIndent(true);
        r.il = p.ILScript()->SaveToBytes();
    }
    return r;
}

// The IL without positions: what must agree between languages.
void shape(const TovXMLItem *x, QString &out, int level)
{
    // The "types" item is dropped with its whole subtree, so expected shapes don't list it,
    // although it is a real child of the root and does count in Count().
    if (x->Name() == QLatin1String("types"))
        return;
    // Two spaces per level, then the name, then the text if there is one: a node "a" at level 3
    // becomes "      node a". Expected strings in the tests depend on this exact layout.
    out += QString(level * 2, QLatin1Char(' ')) + x->Name();
    // Of the properties only "text" is kept. Positions and the "unit" name are left out, so a test
    // that needs those must read the document itself.
    if (x->PropExists("text"))
        out += QLatin1Char(' ') + x->Prop("text");
    out += QLatin1Char('\n');
    for (int i = 0; i < x->Count(); ++i)
        shape(x->Items(i), out, level + 1);
}

// Loads the saved bytes back into a document instead of using the parser's tree, so a test also
// covers the saving. Each item ends in a newline, the last one too, so an expected shape must end
// with "\n".
QString shapeOf(const QByteArray &il)
{
    TovXMLDocument d;
    d.LoadFromBytes(il);
    QString s;
    shape(d.Root(), s, 0);
    return s;
}

const TovXMLItem *child(const TovXMLItem *x, int i) { return x->Items(i); }

} // namespace

TEST(ScriptLanguages, RegistryListsTheFour)
{
    const QStringList names = ovLanguageNames();
    // Checks for presence rather than for an exact list, since other tests here register languages
    // of their own in the same registry.
    for (const char *n : {"VevuvaRirivo", "D++Edirud", "DadavOvurid", "JScript"})
        EXPECT_TRUE(names.contains(n)) << n;
    EXPECT_THROW(ovGetLanguageGrammar("Klingon"), Exception);
    // The check above proves that something is thrown; this second call is there to read the
    // message. On its own it would pass without an exception.
    try {
        ovGetLanguageGrammar("Klingon");
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Language 'Klingon' not found");
    }
    EXPECT_FALSE(ovGetLanguageGrammar("jscript").isEmpty()); // names ignore case
    // A null result means that the class name is unknown to the class registry.
    for (const char *c : {"TovPascal", "TovCPP", "TovBasic", "TovJScript"})
        EXPECT_NE(vdFindClass(c), nullptr) << c;
}

// Registering a name again replaces its grammar but keeps its index in the list, and the match
// ignores case: "testlangx" must land on the entry made as "TestLangX".
TEST(ScriptLanguages, ReRegisterKeepsPlaceAndHiddenNames)
{
    const QString g = ovGetLanguageGrammar("VevuvaRirivo");
    // The grammar here is a mere placeholder. It is replaced below before anything reads it back.
    ovAddLanguage("TestLangX", "<x/>");
    const int at = int(ovLanguageNames().indexOf("TestLangX"));
    ovAddLanguage("testlangx", g);
    EXPECT_EQ(ovLanguageNames().indexOf("TestLangX"), at);
    EXPECT_EQ(ovGetLanguageGrammar("TestLangX"), g);

    // A name that starts with "@" is left out of the list yet can still be selected, as the
    // translation two lines below shows.
    ovAddLanguage("@Hidden", g);
    EXPECT_FALSE(ovLanguageNames().contains("@Hidden"));
    EXPECT_TRUE(translate("@Hidden", "begin a := 1 end.").ok);
}

// A grammar that refers to a rule nobody defines is an error of the definition and not of the
// script, so it raises an exception where a bad script would give ok == false.
TEST(ScriptLanguages, UndefinedRuleIsInvalidDefinition)
{
    ovAddLanguage("@Broken", "<?xml version=\"1.0\"?><language><program><nosuchrule/></program></language>");
    try {
        translate("@Broken", "x");
        // Reached only when nothing was thrown. Without it a parser that accepted the broken
        // grammar would pass the test.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Invalid language definition");
    }
}

// One program per language, compared with its golden IL.
TEST(ScriptTranslate, GoldenPrograms)
{
    const struct { const char *lang; const char *file; } cases[] = {
        {"VevuvaRirivo", "sample.pas"},
        {"D++Edirud", "sample.cpp"},
        {"DadavOvurid", "sample.bas"},
        {"JScript", "sample.js"},
        {"VevuvaRirivo", "noargs.pas"},
        {"D++Edirud", "noargs.cpp"},
        {"DadavOvurid", "noargs.bas"},
        {"JScript", "noargs.js"},
    };
    for (const auto &c : cases) {
        const QString src = QString::fromUtf8(vdtest::readFile(vdtest::dataPath(QStringLiteral("script/") + c.file)));
        // Stops here on an empty source, so that a data file that can't be read is reported as
        // such and not as a translation error.
        ASSERT_FALSE(src.isEmpty()) << c.file;
        const Result r = translate(c.lang, src);
        ASSERT_TRUE(r.ok) << c.file << ": " << r.msg.toStdString() << " at " << r.pos.toStdString();
        const QString golden = vdtest::dataPath(QStringLiteral("script/") + c.file + QStringLiteral(".il.xml"));
        // With the variable set, the golden file is overwritten first and then read back, so the
        // comparison below says nothing in that run. Read the changed files by eye before keeping
        // them.
        if (qEnvironmentVariableIsSet("VD_UPDATE_GOLDEN"))
            vdtest::writeFile(golden, r.il);
        // Compares the full saved text, positions and types included, which makes this stricter
        // than the shape comparisons but also sensitive to any change in the layout of the output.
        EXPECT_EQ(QString::fromUtf8(r.il), QString::fromUtf8(vdtest::readFile(golden))) << c.file;
    }
}

// Shapes written by hand, not by the translator: the goldens above are the
// translator's own output, so a wrong translation would pass them.
TEST(ScriptTranslate, HandWrittenShapes)
{
    // Indented for a statement at level 2, that is, inside a block or loop directly under the
    // program. Outdent it for a statement at the top level.
    const QString assignA1 = "    assignstmt\n"
                             "      dsgn\n"
                             "        node a\n"
                             "      expr\n"
                             "        number 1\n";
    // Parentheses appear as two "op" items around a nested expr, while operators and operands of
    // one level stay flat siblings in source order: after the closing parenthesis, "op *" and
    // "number 3" simply follow. Precedence is not expressed by nesting here.
    const QString bracketed = "      expr\n"
                              "        op (\n"
                              "        expr\n"
                              "          number 1\n"
                              "          op +\n"
                              "          number 2\n"
                              "        op )\n"
                              "        op *\n"
                              "        number 3\n";
    // The same statements, one level less deep (top-level statements of the
    // languages without a main block).
    auto outdent = [](const QString &text) {
        // The trailing newline yields an empty last piece. Removing from it does nothing and
        // joining puts the newline back, so the result still ends as shapeOf() ends.
        QStringList lines = text.split('\n');
        for (QString &l : lines)
            l.remove(0, 2);
        return lines.join('\n');
    };
    // Two forms are easy to confuse. "a += 2" stays an assignstmt with a modificator between
    // target and value, whereas "i++" becomes a callstmt holding the target and the modificator,
    // with no expr. In the Do loop assignA1 is used without outdenting, because the loop itself
    // supplies the extra level.
    const struct {
        const char *lang;
        const char *text;
        // A QString, unlike its neighbours, because the expected shapes are put together from the
        // pieces above.
        QString shape;
    } cases[] = {
        {"VevuvaRirivo", "begin a := 1 end.", "program\n  compoundstmt\n" + assignA1},
        {"VevuvaRirivo", "begin a := (1 + 2) * 3 end.",
         "program\n  compoundstmt\n    assignstmt\n      dsgn\n        node a\n" + bracketed},
        {"VevuvaRirivo", "begin repeat a := a + 1 until a > 2 end.",
         "program\n  compoundstmt\n    repeatstmt\n"
         "      assignstmt\n        dsgn\n          node a\n        expr\n          dsgn\n            node a\n"
         "          op +\n          number 1\n"
         "      expr\n        dsgn\n          node a\n        op >\n        number 2\n"},
        {"D++Edirud", "{ a = 1; }", "program\n  compoundstmt\n" + assignA1},
        {"D++Edirud", "{ a = (1 + 2) * 3; }",
         "program\n  compoundstmt\n    assignstmt\n      dsgn\n        node a\n" + bracketed},
        {"D++Edirud", "{ a += 2; i++; }",
         "program\n  compoundstmt\n"
         "    assignstmt\n      dsgn\n        node a\n      modificator +\n      expr\n        number 2\n"
         "    callstmt\n      dsgn\n        node i\n      modificator +\n"},
        {"DadavOvurid", "a = 1\n", "program\n" + outdent(assignA1)},
        {"DadavOvurid", "a = (1 + 2) * 3\n",
         "program\n  assignstmt\n    dsgn\n      node a\n" + outdent(bracketed)},
        {"DadavOvurid", "Do\na = 1\nLoop While a < 3\n",
         "program\n  repeatstmt\n" + assignA1 + "    expr\n      dsgn\n        node a\n      op <\n      number 3\n"
         "    inverse while\n"}, // the word that ended the loop
        {"JScript", "a = 1;", "program\n" + outdent(assignA1)},
        {"JScript", "a = (1 + 2) * 3;", "program\n  assignstmt\n    dsgn\n      node a\n" + outdent(bracketed)},
        {"JScript", "a -= 2; i--;",
         "program\n"
         "  assignstmt\n    dsgn\n      node a\n    modificator -\n    expr\n      number 2\n"
         "  callstmt\n    dsgn\n      node i\n    modificator -\n"},
    };
    for (const auto &c : cases) {
        const Result r = translate(c.lang, c.text);
        ASSERT_TRUE(r.ok) << c.lang << ": " << c.text << ": " << r.msg.toStdString();
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(shapeOf(r.il).toStdString(), c.shape.toStdString()) << c.lang << ": " << c.text;
    }
}

// The same algorithm written in the four languages gives the same IL, apart
// from the blocks each language needs.
TEST(ScriptTranslate, SameAlgorithmSameIL)
{
    // The four sources differ in spelling on purpose: "$10" against "0x10", "mod" against "%", "="
    // against "==", single against double quotes. All must end up in the Pascal spelling that the
    // expected text below uses, for example number $10 and string 'done'.
    const QString pas = "begin\n  s := 0; i := 1;\n  while i <= 10 do\n  begin\n"
                        "    if i mod 2 = 0 then s := s + i * $10 else s := s - 1;\n    i := i + 1\n  end;\n"
                        "  Show(s, 'done', not (s > 3))\nend.";
    const QString cpp = "{\n  s = 0; i = 1;\n  while (i <= 10) {\n"
                        "    if (i % 2 == 0) s = s + i * 0x10; else s = s - 1;\n    i = i + 1;\n  }\n"
                        "  Show(s, \"done\", !(s > 3));\n}";
    const QString js = "s = 0; i = 1;\nwhile (i <= 10) {\n"
                       "  if (i % 2 == 0) s = s + i * 0x10; else s = s - 1;\n  i = i + 1;\n}\n"
                       "Show(s, \"done\", !(s > 3));";
    // Uses ":" between statements and an If with Else on one line, which needs no closing End If.
    const QString bas = "s = 0 : i = 1\nWhile i <= 10\n"
                        "  If i Mod 2 = 0 Then s = s + i * 0x10 Else s = s - 1\n  i = i + 1\nWend\n"
                        "Show(s, \"done\", Not (s > 3))\n";
    // Reduces the shape to its items in document order. Blocks are dropped because Pascal's
    // begin/end and the braces add compoundstmt items, and indentation is dropped because those
    // blocks shift everything inside them. Nesting depth is therefore not compared here; the
    // hand-written shapes do that.
    auto flat = [](const QByteArray &il) {
        QStringList keep;
        for (const QString &line : shapeOf(il).split('\n')) {
            const QString t = line.trimmed();
            if (!t.isEmpty() && t != "compoundstmt")
                keep << t;
        }
        return keep.join(" | ");
    };
    const Result rp = translate("VevuvaRirivo", pas);
    ASSERT_TRUE(rp.ok) << rp.msg.toStdString() << rp.pos.toStdString();
    const QString expected = flat(rp.il);
    // The Pascal result is checked against a literal first. Without this, the loop below would
    // prove only that the languages agree, and they could agree on a wrong translation.
    EXPECT_EQ(expected,
              "program | assignstmt | dsgn | node s | expr | number 0 | assignstmt | dsgn | node i | expr | number 1 | "
              "whilestmt | expr | dsgn | node i | op <= | number 10 | ifstmt | expr | dsgn | node i | op mod | "
              "number 2 | op = | number 0 | thenstmt | assignstmt | dsgn | node s | expr | dsgn | node s | op + | "
              "dsgn | node i | op * | number $10 | elsestmt | assignstmt | dsgn | node s | expr | dsgn | node s | "
              "op - | number 1 | assignstmt | dsgn | node i | expr | dsgn | node i | op + | number 1 | callstmt | "
              "dsgn | node Show | expr | dsgn | node s | expr | string 'done' | expr | op not | op ( | expr | dsgn | "
              "node s | op > | number 3 | op )");
    // Only the first entry spells out the pair type. The list's element type is deduced from it,
    // and the other entries convert to it, so keep a typed entry in the list.
    for (const auto &c : {std::pair<const char *, QString>{"D++Edirud", cpp}, {"JScript", js}, {"DadavOvurid", bas}}) {
        const Result r = translate(c.first, c.second);
        ASSERT_TRUE(r.ok) << c.first << ": " << r.msg.toStdString() << " " << r.pos.toStdString();
        EXPECT_EQ(flat(r.il), expected) << c.first;
    }
}

TEST(ScriptTranslate, PascalShapes)
{
    Result r = translate("VevuvaRirivo", "begin a := 1 end.");
    ASSERT_TRUE(r.ok);
    TovXMLDocument d;
    d.LoadFromBytes(r.il);
    const TovXMLItem *prog = d.Root();
    EXPECT_EQ(prog->Name(), "program");
    // Two children: the main block and the "types" item that shape() hides.
    ASSERT_EQ(prog->Count(), 2);
    EXPECT_EQ(child(prog, 1)->Name(), "types");
    const TovXMLItem *assign = child(child(prog, 0), 0);
    EXPECT_EQ(child(prog, 0)->Name(), "compoundstmt");
    EXPECT_EQ(assign->Name(), "assignstmt");
    EXPECT_EQ(child(assign, 0)->Name(), "dsgn");
    EXPECT_EQ(child(child(assign, 0), 0)->Prop("text"), "a");
    EXPECT_EQ(child(assign, 1)->Name(), "expr");
    EXPECT_EQ(child(child(assign, 1), 0)->Name(), "number");
    // Positions are "line:column" counted from 1. In "begin a := 1 end." the statement starts at
    // the "a" in column 7.
    EXPECT_EQ(assign->Prop("pos"), "1:7");
    // pos1 marks the end of the expression, one past its last character: the "1" stands in column
    // 12, so the value is 1:13.
    EXPECT_EQ(child(assign, 1)->Prop("pos1"), "1:13");

    r = translate("VevuvaRirivo", "begin a := (1 + 2) * 3 end.");
    ASSERT_TRUE(r.ok);
    // The fragment starts at six spaces because this expr sits at level 3, below program,
    // compoundstmt and assignstmt.
    EXPECT_TRUE(shapeOf(r.il).contains("      expr\n        op (\n        expr\n          number 1\n          op +\n"
                                       "          number 2\n        op )\n        op *\n        number 3\n"));
}

// A field in angle brackets turns into a call of Get with the text between the brackets as a
// string argument, so no item of its own appears in the script.
TEST(ScriptTranslate, ReportTextBecomesGetCall)
{
    const Result r = translate("VevuvaRirivo", "begin s := 'x' + <Date> end.");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(shapeOf(r.il).contains("dsgn\n          node Get\n          expr\n            string 'Date'\n"));
    TovXMLDocument d;
    d.LoadFromBytes(r.il);
    // Walks from the root through the compoundstmt and the assignstmt to the right-hand expr. Its
    // children are the string, the plus and the designator, hence index 2 on the next line.
    const TovXMLItem *expr = child(child(child(d.Root(), 0), 0), 1);
    const TovXMLItem *get = child(expr, 2);
    // The position is that of the closing ">": "<" stands in column 18 and "Date" fills 19 to 22,
    // which leaves 23.
    EXPECT_EQ(get->Prop("pos"), "1:23");
    // The argument expr made for the call has no end position, unlike an expr read from the
    // source.
    EXPECT_FALSE(child(get, 1)->PropExists("pos1"));
}

// Syntax errors: the grammar's message at the position of the offending token.
TEST(ScriptTranslate, SyntaxErrors)
{
    // When the text ends too early, the position is one past its last character: "begin a := 1
    // end" is 16 characters long, so the missing dot is reported at 1:17. After a final line end
    // this is column 1 of the next line, as in the Basic rows with 3:1. Otherwise it is the first
    // character of the token that doesn't fit: in "begin a := 1 b := 2 end." that is the "b" in
    // column 14. Quoted words in messages are upper case whatever the script uses.
    const struct { const char *lang; const char *text; const char *msg; const char *pos; } cases[] = {
        {"VevuvaRirivo", "begin a := 1 b := 2 end.", "';' expected", "1:14"},
        {"VevuvaRirivo", "begin a := 1; b := 2", "';' expected", "1:21"},
        {"VevuvaRirivo", "var begin end.", "Identifier expected", "1:5"},
        {"VevuvaRirivo", "begin a := end.", "Expression expected", "1:12"},
        {"VevuvaRirivo", "x", "'BEGIN' expected", "1:1"},
        {"VevuvaRirivo", "begin var x: integer; end.", "';' expected", "1:7"},
        {"VevuvaRirivo", "begin if a b end.", "'THEN' expected", "1:12"},
        {"VevuvaRirivo", "begin a := (1 + 2 end.", "')' expected", "1:19"},
        {"VevuvaRirivo", "begin a := b[1 end.", "']' expected", "1:16"},
        {"VevuvaRirivo", "begin a := 1 end", "'.' expected", "1:17"},
        {"VevuvaRirivo", "begin case a 1: ; end end.", "'OF' expected", "1:14"},
        {"VevuvaRirivo", "begin case a of 1: x end.", "';' expected", "1:25"},
        {"VevuvaRirivo", "begin case a of 1: x; else y; z end; end.", "'END' expected", "1:31"},
        {"VevuvaRirivo", "begin case a of 1 x end end.", "':' expected", "1:19"},
        {"VevuvaRirivo", "const c 1; begin end.", "'=' expected", "1:9"},
        {"VevuvaRirivo", "begin repeat x end.", "'UNTIL' expected", "1:16"},
        {"VevuvaRirivo", "begin for i := 1 too 5 do ; end.", "'TO' or 'DOWNTO' expected", "1:18"},
        {"VevuvaRirivo", "begin while a x; end.", "'DO' expected", "1:15"},
        {"VevuvaRirivo", "begin try x end.", "'FINALLY' or 'EXCEPT' expected", "1:13"},
        {"VevuvaRirivo", "var a: array 1 of integer; begin end.", "'[' expected", "1:14"},
        {"VevuvaRirivo", "begin a := <Date end.", "'>' expected", "1:22"},
        {"VevuvaRirivo", "begin try x; finally y; end; end. z", "Unexpected text after the end of the program", "1:35"},
        {"D++Edirud", "{ if a) x = 1; }", "'(' expected", "1:6"},
        {"D++Edirud", "{ x = 1 }", "';' expected", "1:9"},
        {"D++Edirud", "x", "'{' expected", "1:1"},
        {"D++Edirud", "{ x = 1;", "'}' expected", "1:9"},
        {"D++Edirud", "#defin X 1 {}", "'DEFINE' expected", "1:2"},
        {"D++Edirud", "{ do x++; (a); }", "'WHILE' expected", "1:11"},
        {"D++Edirud", "{ try { } x; }", "'FINALLY' or 'EXCEPT' expected", "1:11"},
        {"D++Edirud", "{ If (a) x = 1; }", "';' expected", "1:10"},
        {"D++Edirud", "{ if (a) }", "Statement expected", "1:10"},
        {"JScript", "while (a)", "Statement expected", "1:10"},
        {"DadavOvurid", "x = 1 y", "End of line expected", "1:7"},
        {"DadavOvurid", "for i = 1 5\nnext", "'TO' expected", "1:11"},
        {"DadavOvurid", "if a then\nx = 1\n", "'END' expected", "3:1"},
        {"DadavOvurid", "if a then\nx = 1\nend x\n", "'IF' expected", "3:5"},
        {"DadavOvurid", "if a x\n", "'THEN' expected", "1:6"},
        {"DadavOvurid", "select x\nend select\n", "'CASE' expected", "1:8"},
        {"DadavOvurid", "select case x\nend x\n", "'SELECT' expected", "2:5"},
        {"DadavOvurid", "while a\nx = 1\n", "'WEND' expected", "3:1"},
        {"DadavOvurid", "for i = 1 to 5\nx = 1\n", "'NEXT' expected", "3:1"},
        {"DadavOvurid", "with a\nend x\n", "'WITH' expected", "2:5"},
        {"DadavOvurid", "try\nfinally\nend x\n", "'TRY' expected", "3:5"},
        {"DadavOvurid", "try\nx = 1\nend try\n", "'FINALLY' or 'CATCH' expected", "3:1"},
        {"DadavOvurid", "sub a\nend\n", "'SUB' expected", "2:4"},
        {"DadavOvurid", "function a\nend sub\n", "'FUNCTION' expected", "2:5"},
        {"DadavOvurid", "x = (1", "')' expected", "1:7"},
        {"DadavOvurid", "select case x\ncase : y = 1\nend select\n", "'ELSE' expected", "2:6"},
        {"DadavOvurid", "do\nx = 1\nloop x\n", "'WHILE' expected", "3:6"},
        {"VevuvaRirivo", "var a: array[5] of integer; begin end.", "'..' expected", "1:15"},
        {"JScript", "if (a) { x = 1", "'}' expected", "1:15"},
        {"JScript", "while a) x = 1;", "'(' expected", "1:7"},
        {"JScript", "x = 1 )", "Unexpected text after the end of the program", "1:7"},
        {"JScript", "x = ;", "Expression expected", "1:5"},
        {"JScript", "function (a) {}", "Identifier expected", "1:10"},
        {"JScript", "switch (a) { case 1 x = 1; }", "':' expected", "1:21"},
    };
    for (const auto &c : cases) {
        const Result r = translate(c.lang, c.text);
        EXPECT_FALSE(r.ok) << c.text;
        // Converting one side to std::string makes this a comparison of contents; two plain char
        // pointers would be compared by address.
        EXPECT_EQ(r.msg.toStdString(), c.msg) << c.lang << ": " << c.text;
        EXPECT_EQ(r.pos.toStdString(), c.pos) << c.lang << ": " << c.text;
    }
}

// Empty parentheses in calls and declarations: the same IL as no list at all,
// without an empty argument or parameter list.
TEST(ScriptTranslate, EmptyParentheses)
{
    // Each row holds the same script with and without empty parentheses. In the D++Edirud and
    // JScript rows the declarations keep theirs in both columns and only the calls differ.
    // "o.M().N(1)()" also covers empty parentheses in the middle of a chain and after a real
    // argument list, where "(1)" must survive.
    const struct { const char *lang; const char *with; const char *without; } cases[] = {
        {"VevuvaRirivo", "procedure P(); begin end;\nfunction F( ): Integer; begin Result := 1 end;\n"
                         "begin P(); x := F() + o.M().N(1)() end.",
         "procedure P; begin end;\nfunction F: Integer; begin Result := 1 end;\n"
         "begin P; x := F + o.M.N(1) end."},
        {"D++Edirud", "void P() { } int F( ) { return G(); } { P(); x = F() + o.M().N(1)(); }",
         "void P() { } int F( ) { return G; } { P; x = F + o.M.N(1); }"},
        {"DadavOvurid", "Sub P()\nEnd Sub\nFunction F( ) As Integer\nReturn G()\nEnd Function\n"
                        "P()\nx = F() + o.M().N(1)()\n",
         "Sub P\nEnd Sub\nFunction F As Integer\nReturn G\nEnd Function\nP\nx = F + o.M.N(1)\n"},
        {"JScript", "function P() { }\nfunction F(\n) { return G(); }\nP(); x = F() + o.M().N(1)();",
         "function P() { }\nfunction F(\n) { return G; }\nP; x = F + o.M.N(1);"},
    };
    for (const auto &c : cases) {
        const Result w = translate(c.lang, c.with);
        ASSERT_TRUE(w.ok) << c.lang << ": " << w.msg.toStdString() << " at " << w.pos.toStdString();
        const Result wo = translate(c.lang, c.without);
        ASSERT_TRUE(wo.ok) << c.lang << ": " << wo.msg.toStdString() << " at " << wo.pos.toStdString();
        const QString shape = shapeOf(w.il);
        // Shapes rather than bytes, because removing the parentheses moves the columns and so the
        // positions.
        EXPECT_EQ(shape, shapeOf(wo.il)) << c.lang;
        // Equality alone would also hold if both forms produced an empty parameter list, so its
        // absence is checked separately.
        EXPECT_FALSE(shape.contains("parameters")) << c.lang;
    }

    // A parameter list still needs its closing parenthesis, an argument list
    // its arguments.
    const struct { const char *lang; const char *text; const char *msg; const char *pos; } errors[] = {
        {"VevuvaRirivo", "begin P(1, ) end.", "Expression expected", "1:12"},
        {"VevuvaRirivo", "begin P( end.", "Expression expected", "1:10"},
        {"VevuvaRirivo", "procedure P(; begin end; begin end.", "Identifier expected", "1:13"},
        {"D++Edirud", "{ P(1; }", "')' expected", "1:6"},
        {"D++Edirud", "void P(int a { } { }", "')' expected", "1:14"},
        {"DadavOvurid", "P(\n", "Expression expected", "1:3"},
        {"DadavOvurid", "Sub P(\nEnd Sub\n", "Identifier expected", "1:7"},
        {"JScript", "function f( { }", "Identifier expected", "1:13"},
        {"JScript", "function f(a b) { }", "')' expected", "1:14"},
        {"JScript", "f(1 2);", "')' expected", "1:5"},
    };
    // Two rows show the limits of the rule. A comma calls for another argument, so "begin P(1, )
    // end." fails at the ")" in column 12. An open parenthesis that isn't closed at once is read
    // as a list, so "begin P( end." reports a missing expression at "end", not a missing
    // parenthesis.
    for (const auto &c : errors) {
        const Result r = translate(c.lang, c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.msg.toStdString(), c.msg) << c.lang << ": " << c.text;
        EXPECT_EQ(r.pos.toStdString(), c.pos) << c.lang << ": " << c.text;
    }
}

TEST(ScriptTranslate, ConstSectionBeforeBeginSucceeds)
{
    const Result r = translate("VevuvaRirivo", "const a = 1; b = 'x';\nbegin end.");
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    // Each constant of the section gets a const item of its own, so two declarations after one
    // keyword count as two.
    EXPECT_EQ(shapeOf(r.il).count("const\n"), 2);
    EXPECT_TRUE(r.msg.isEmpty());
    EXPECT_TRUE(r.pos.isEmpty());
}

TEST(ScriptTranslate, KeywordsAndOperatorsPerLanguage)
{
    // D++Edirud keywords are case-sensitive, JScript ones are not.
    EXPECT_TRUE(translate("D++Edirud", "{ If = 1; }").ok);
    // Read as the keyword, so an opening parenthesis is due where "=" stands. In D++Edirud above
    // the same word is an ordinary name.
    EXPECT_FALSE(translate("JScript", "If = 1;").ok);
    EXPECT_TRUE(translate("VevuvaRirivo", "BEGIN A := 1 END.").ok);

    // Each row lists the operator names expected in source order. Different spellings map to one
    // name: "!=" and "<>" give "<>", and "^" and "xor" give "xor". One character can also differ
    // by language: "&" is strcat in DadavOvurid. A leading minus is "unminus", distinct from the
    // binary "-".
    const struct { const char *lang; const char *text; const char *ops; } cases[] = {
        {"VevuvaRirivo", "begin x := -a <> b or c xor d and not e div f mod g shl h shr i = j end.",
         "unminus <> or xor and not div mod shl shr ="},
        {"D++Edirud", "{ x = -a != b || c ^ d && !e div f % g << h >> i == j; }",
         "unminus <> or xor and not div mod shl shr ="},
        {"JScript", "x = -a != b || c ^ d && !e div f % g << h >> i == j;",
         "unminus <> or xor and not div mod shl shr ="},
        {"DadavOvurid", "x = -a <> b or c xor d and not e \\ f mod g & h = j",
         "unminus <> or xor and not div mod strcat ="},
        {"VevuvaRirivo", "begin x := a >= b; x := a <= b; x := a in b; x := a is b end.", ">= <= in is"},
        {"DadavOvurid", "x = a >= b: x = a <= b: x = a > b: x = a < b", ">= <= > <"},
    };
    for (const auto &c : cases) {
        const Result r = translate(c.lang, c.text);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.msg.toStdString() << " " << r.pos.toStdString();
        QStringList ops;
        // Picks the lines that are operators and cuts off the three characters "op ". The rows
        // contain no parentheses, which would show up as operators too.
        for (const QString &line : shapeOf(r.il).split('\n'))
            if (line.trimmed().startsWith("op "))
                ops << line.trimmed().mid(3);
        EXPECT_EQ(ops.join(' '), c.ops) << c.text;
    }

    // Address-of marks.
    for (const auto &c : {std::pair<const char *, const char *>{"VevuvaRirivo", "begin x := @y end."},
                          {"D++Edirud", "{ x = &y; }"}, {"JScript", "x = &y;"}, {"DadavOvurid", "x = addressof y"}}) {
        const Result r = translate(c.first, c.second);
        ASSERT_TRUE(r.ok) << c.second;
        EXPECT_TRUE(shapeOf(r.il).contains("addr")) << c.second;
    }
}

TEST(ScriptTranslate, CompoundAssignmentsAndIncrements)
{
    const Result r = translate("JScript", "a += 1; a -= 2; a *= 3; a /= 4; a++; a--;");
    ASSERT_TRUE(r.ok);
    QStringList mods;
    for (const QString &line : shapeOf(r.il).split('\n'))
        if (line.trimmed().startsWith("modificator "))
            mods << line.trimmed().mid(12);
    // The last two entries come from "a++" and "a--", which leave the same modificator as "+=" and
    // "-=".
    EXPECT_EQ(mods.join(' '), "+ - * / + -");
}

TEST(ScriptTranslate, BasicLineRules)
{
    // Every kind of line end, comment lines and continuation lines.
    for (const char *eol : {"\n", "\r\n", "\r"}) {
        const QString e = QString::fromLatin1(eol);
        // The lines are: comment, x, rem, blank, y with a continuation mark, its value, and z. The
        // last one has no line end, so a statement closed by the end of the text is covered as
        // well.
        const QString src = "' heading comment" + e + "x = 1 ' trailing" + e + "rem whole line" + e + e + "y = _" + e
                            + "  2" + e + "z = 3";
        const Result r = translate("DadavOvurid", src);
        ASSERT_TRUE(r.ok) << r.msg.toStdString() << " " << r.pos.toStdString();
        const QString s = shapeOf(r.il);
        // Three statements: the continued line joins its predecessor, and comments and blank lines
        // add nothing.
        EXPECT_EQ(s.count("assignstmt"), 3) << s.toStdString();
        TovXMLDocument d;
        d.LoadFromBytes(r.il);
        EXPECT_EQ(d.Root()->Items(1)->Prop("pos"), "5:1");
    }
}

TEST(ScriptTranslate, LanguageDirective)
{
    for (const char *eol : {"\n", "\r\n", "\r"}) {
        const QString text = "#language DadavOvurid" + QString::fromLatin1(eol) + "x = 1" + QString::fromLatin1(eol);
        TovILProgram prog;
        TovILParser p(&prog);
        p.SelectLanguage("VevuvaRirivo");
        // The text names its own language, which must win over the one selected just before.
        ASSERT_TRUE(p.MakeILScript(text)) << prog.ErrorMsg.toStdString() << " " << prog.ErrorPos.toStdString();
        EXPECT_EQ(p.LangName(), "DadavOvurid");
        EXPECT_FALSE(p.NeedDeclareVars());
        EXPECT_EQ(p.ILScript()->Root()->Items(0)->Prop("pos"), "2:1");
    }
    // Case of the word does not matter; a missing language raises.
    TovILProgram prog;
    TovILParser p(&prog);
    p.SelectLanguage("DadavOvurid");
    // Runs the switch the other way, from DadavOvurid to VevuvaRirivo, to see which settings of
    // the first grammar remain.
    EXPECT_TRUE(p.MakeILScript("#LANGUAGE VevuvaRirivo\r\nbegin end."));
    // What the new grammar does not set keeps the first grammar's value.
    EXPECT_FALSE(p.NeedDeclareVars());
    EXPECT_EQ(p.Parser()->CommentLine2(), "rem");
    TovILParser cs(&prog);
    cs.SelectLanguage("D++Edirud");
    EXPECT_TRUE(cs.MakeILScript("#language VevuvaRirivo\nbegin end."));
    EXPECT_TRUE(cs.Parser()->CaseSensitive());
    // True here but false for p above, although both end on VevuvaRirivo: the value depends on the
    // language that was selected first.
    EXPECT_TRUE(cs.NeedDeclareVars());
    // An unknown language name raises an exception rather than making the call return false with a
    // message.
    EXPECT_THROW(p.MakeILScript("#language Nope\nx"), Exception);
    // Not a directive: "#" followed by something else.
    TovILParser c(&prog);
    c.SelectLanguage("D++Edirud");
    EXPECT_TRUE(c.MakeILScript("#define X 1\n{ }"));
}

TEST(ScriptTranslate, UsesInlinesEachUnitOnce)
{
    vdtest::TempDir dir;
    vdtest::writeFile(dir.file("a.pas"), "uses 'b.pas';\nvar a: Integer;\nbegin end.");
    vdtest::writeFile(dir.file("b.pas"), "var b: Integer;\nbegin end.");
    TovILProgram prog;
    // The first folder does not exist, so finding the units shows that the search goes on to the
    // next entry.
    prog.IncludePath = QStringList{dir.path() + "/nothere", dir.path()};
    const Result r = translate("VevuvaRirivo", "uses 'a.pas', 'b.pas', 'a.pas';\nbegin end.", &prog);
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    TovXMLDocument d;
    d.LoadFromBytes(r.il);
    const TovXMLItem *root = d.Root();
    // Names are taken last to first: a.pas first (named twice), so its own
    // b.pas is inlined inside it, and the clause's b.pas adds nothing.
    ASSERT_GE(root->Count(), 3);
    EXPECT_EQ(root->Items(0)->Name().toStdString(), "uses");
    EXPECT_EQ(root->Items(0)->Prop("unit").toStdString(), "a.pas");
    EXPECT_EQ(root->Items(1)->Name().toStdString(), "compoundstmt");
    // A uses item holds the unit's complete program as its child, with that unit's own uses items
    // inside.
    const TovXMLItem *aProg = root->Items(0)->Items(0);
    EXPECT_EQ(aProg->Name().toStdString(), "program");
    EXPECT_EQ(aProg->Items(0)->Prop("unit").toStdString(), "b.pas");
    // One item for a.pas and one for b.pas. The repeated names in the clause leave no empty uses
    // items behind.
    EXPECT_EQ(shapeOf(r.il).count("uses"), 2);

    // Two names in a clause: inlined in reverse order.
    const Result r2 = translate("VevuvaRirivo", "uses 'b.pas', 'a.pas';\nbegin end.", &prog);
    ASSERT_TRUE(r2.ok) << r2.msg.toStdString();
    TovXMLDocument d2;
    d2.LoadFromBytes(r2.il);
    EXPECT_EQ(d2.Root()->Items(0)->Prop("unit").toStdString(), "a.pas");
    EXPECT_EQ(d2.Root()->Items(0)->Items(0)->Items(0)->Prop("unit").toStdString(), "b.pas");
    EXPECT_EQ(shapeOf(r.il).count("file"), 0);
}

TEST(ScriptTranslate, UnitsFromHostEventAndErrors)
{
    TovILProgram prog;
    QStringList asked;
    // Supplies unit texts by name in place of files. The lambda refers to asked, which must live
    // as long as the event can be called.
    prog.OnGetUnit = [&](TovILProgram *, const QString &name, QString &text) {
        asked << name;
        if (name == "good.js")
            text = "import \"bad.js\";\nx = 1;";
        else if (name == "bad.js")
            text = "y = ;";
    };
    const Result r = translate("JScript", "import \"good.js\";\nz = 2;", &prog);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, "Expression expected");
    // The position is counted in the unit's own text, "y = ;", and the unit name tells which text
    // that is. Both belong to the innermost unit, two imports below the main script.
    EXPECT_EQ(r.pos, "1:5");
    EXPECT_EQ(r.unit, "bad.js");
    EXPECT_EQ(asked, QStringList({"good.js", "bad.js"}));

    TovILProgram empty;
    // An empty unit text is a valid answer: the translation succeeds and the uses item is still
    // written.
    empty.OnGetUnit = [](TovILProgram *, const QString &, QString &text) { text.clear(); };
    const Result e = translate("JScript", "import \"none.js\";", &empty);
    ASSERT_TRUE(e.ok);
    EXPECT_TRUE(shapeOf(e.il).contains("uses\n"));
}

// With no event set, units are looked up in the include path. A unit that isn't found there raises
// an exception and doesn't come back as a failed Result.
TEST(ScriptTranslate, MissingUnitFileRaises)
{
    TovILProgram prog;
    prog.IncludePath = QStringList{QDir::tempPath() + "/no-such-folder-vd"};
    EXPECT_THROW(translate("VevuvaRirivo", "uses 'missing.pas'; begin end.", &prog), Exception);
}

// Bad input yields a message with a position, never a crash or unbounded recursion.
TEST(ScriptTranslate, BadInputGivesPositionedMessages)
{
    // The parentheses are never closed, but the nesting check must stop the parser long before it
    // gets to the missing ones.
    QString deep = "begin x := ";
    for (int i = 0; i < 5000; ++i)
        deep += '(';
    deep += "1 end.";
    QString garbage;
    // The values run from 1 to 0xD7FF, so the text holds neither a null character nor surrogates,
    // which begin at 0xD800. For i = 7 the product 55433 leaves 138, giving character 139. The
    // sequence is the same in every run, so a failure can be repeated.
    for (int i = 0; i < 2000; ++i)
        garbage += QChar(char16_t((i * 7919) % 0xD7FF + 1));
    const struct { const char *lang; QString text; } cases[] = {
        {"VevuvaRirivo", deep},
        {"VevuvaRirivo", "begin x := 'abc end."},
        {"VevuvaRirivo", "begin { comment end."},
        {"VevuvaRirivo", "begin x := ((1) end."},
        {"VevuvaRirivo", garbage},
        {"D++Edirud", "{ x = \"abc; }"},
        {"D++Edirud", "{ /* open"},
        {"DadavOvurid", "x = \"abc\ny = 1"},
        {"DadavOvurid", "x = ((1\n"},
        {"JScript", QString(3000, '{')},
        {"JScript", "x = 1;" + QString(QChar(0)) + "\x01 ~~ y"},
    };
    // Only a message and some position are required here, as the exact wording isn't the point.
    // The null character in the last row is added as a QChar because a plain literal would end
    // there; the text behind it must still be seen and refused.
    for (const auto &c : cases) {
        const Result r = translate(c.lang, c.text);
        // Forty characters are enough to tell the rows apart without filling the log with
        // thousands of brackets.
        EXPECT_FALSE(r.ok) << c.text.left(40).toStdString();
        EXPECT_FALSE(r.msg.isEmpty()) << c.text.left(40).toStdString();
        EXPECT_TRUE(r.pos.contains(':')) << c.text.left(40).toStdString();
    }
    const Result r = translate("VevuvaRirivo", deep);
    EXPECT_EQ(r.msg, SNestingTooDeep);
}

// A thread with a small stack runs out of stack before the nesting limit: the
// same message, not a crash.
TEST(ScriptTranslate, DeepNestingOnASmallStack)
{
    QString deep = "begin x := ";
    for (int i = 0; i < 5000; ++i)
        deep += '(';
    deep += "1 end.";
    QString shallow = "begin x := ";
    // Twenty levels, all closed below, make a valid script that must still fit on the small stack.
    for (int i = 0; i < 20; ++i)
        shallow += '(';
    shallow += "1" + QString(20, ')') + "; end.";
    // Declared outside the lambda, which fills them by reference. The test reads them only after
    // wait(), so no lock is needed.
    Result r, fine;
    QThread *t = QThread::create([&] {
        // The failing script goes first, so the second also shows that the thread can translate
        // normally after the nesting error.
        r = translate("VevuvaRirivo", deep);
        fine = translate("VevuvaRirivo", shallow);
    });
    // Small beside the 8 MB a program gets, yet room for twenty levels in a
    // sanitizer build, whose frames are several times a release build's.
    t->setStackSize(1024 * 1024);
    // The stack size has to be set before this call, since it is applied when the thread is
    // created.
    t->start();
    // Blocks until the lambda has returned. Both reading the results and deleting the thread
    // object depend on it, as a QThread must not be destroyed while it runs.
    t->wait();
    delete t;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, SNestingTooDeep);
    EXPECT_TRUE(r.pos.contains(':'));
    EXPECT_TRUE(fine.ok) << fine.msg.toStdString();
}
