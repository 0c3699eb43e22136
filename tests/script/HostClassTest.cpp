// Host classes in scripts: published, indexed and default properties, methods
// with defaults and var parameters, constructors, components, events, with
// lookup, late binding and automation objects.
#include "RtTestSupport.h"
#include "core/vdPersistent.h"
#include "script/ov_iclasses.h"
#include "script/ov_idisp.h"

#include <gtest/gtest.h>

// Script class names are the host class names, so these live at global scope.
class TObject : public QObject {
    Q_OBJECT
};

// The class publishes no properties, so scripts reach its elements through the default property
// the fixture registers. That callback casts the instance and works on items directly.
class TTestStrings : public TvdPersistent {
    Q_OBJECT
public:
    QStringList items;
};

// The host control the scripts act on. The Q_PROPERTY entries become script members without
// registration code, while methods, indexed properties and callback properties are added by the
// fixture. Implementing IovEventHost lets a script assignment to OnClick arrive in
// SetScriptEvent().
class TTestPanel : public TvdComponent, public IovEventHost {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(QChar Mark READ Mark WRITE SetMark)
    Q_PROPERTY(TTestAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(TTestStrings *Lines READ Lines)
public:
    // The values run from 0, so a script that assigns the number 2 selects alClient and reads 2
    // back.
    enum TTestAlign { alNone, alTop, alClient };
    Q_ENUM(TTestAlign)
    Q_INVOKABLE explicit TTestPanel(TvdComponent *owner = nullptr) : TvdComponent(owner) {}

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &v) { m_caption = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double v) { m_ratio = v; }
    QChar Mark() const { return m_mark; }
    void SetMark(QChar v) { m_mark = v; }
    TTestAlign Align() const { return m_align; }
    void SetAlign(TTestAlign v) { m_align = v; }
    // Hands out the address of a member, so the list lives exactly as long as the panel and must
    // not be freed by a caller. The property has no WRITE accessor: scripts change the elements,
    // not the object.
    TTestStrings *Lines() { return &m_lines; }

    // The event name is compared in upper case, whatever spelling the script used. Returning false
    // says that this control has no such event. The new handler replaces the previous one, and an
    // empty handler, as left by assigning nil, detaches it.
    bool SetScriptEvent(const QString &eventName, const TovEventMethod &handler) override
    {
        if (eventName != QLatin1String("ONCLICK"))
            return false;
        onClick = handler;
        return true;
    }
    // What the control does when clicked: hands itself and a var argument.
    int Click(int key = 0)
    {
        // With no handler attached the key comes back unchanged: Click(5) returns 5. Tests rely on
        // this to tell a detached handler from one that ran.
        if (!onClick)
            return key;
        // The handler may write to its var parameter, so the arguments need a named list that can
        // be read again after the call.
        QList<Variant> args{Variant::fromObject(this), Variant(key)};
        onClick(args);
        // Must be read after the call, since the handler's change to Key lands in this list. A
        // handler that doubles the key turns Click(21) into 42.
        return args.at(1).toInt();
    }
    // Public so that tests can check whether the host still holds a handler.
    TovEventMethod onClick;

private:
    QString m_caption;
    bool m_visible = false;
    int m_width = 0;
    double m_ratio = 0;
    QChar m_mark;
    TTestAlign m_align = alNone;
    TTestStrings m_lines;
};

// Not registered: scripts see it as its nearest registered ancestor.
class TTestPanelEx : public TTestPanel {
    Q_OBJECT
public:
    using TTestPanel::TTestPanel;
};

// Serves as the owner of panels. An owned panel can be reached by scripts through its component
// name, and a script is refused when it tries to free one.
class TTestForm : public TvdComponent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TTestForm(TvdComponent *owner = nullptr) : TvdComponent(owner) {}
};

// An automation object that records what it is asked.
class FakeDispatch : public QObject, public IovDispatch {
    Q_OBJECT
public:
    // One entry for each Invoke(), kept in call order, so a test can compare what a script
    // statement turned into.
    struct Call {
        QString name;
        quint16 flags;
        QList<Variant> args;
        QList<int> named;
        // Tells whether the caller passed a result pointer, which separates a call used as a
        // statement from one whose value is read.
        bool wantResult;
    };
    QList<Call> calls;
    // The position in this list is the dispatch id: Visible is 0, Run is 1, Name is 2, Child is 3
    // and Fail is 4. Reordering it changes the ids but not the recorded names.
    QStringList names{QStringLiteral("Visible"), QStringLiteral("Run"), QStringLiteral("Name"), QStringLiteral("Child"),
                      QStringLiteral("Fail")};

    // Matches without regard to case and leaves dispId untouched when the name is unknown, so the
    // caller has to look at the return code first.
    quint32 GetIDsOfNames(const QString &name, int &dispId) override
    {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
                dispId = i;
                return 0;
            }
        return DISP_E_UNKNOWNNAME;
    }
    quint32 Invoke(int dispId, quint16 flags, const QList<Variant> &args, const QList<int> &named, Variant *result,
                   TovExcepInfo &info) override
    {
        // Recorded before the failure branch, so a call that ends in an error is listed too. The
        // id indexes names directly and therefore has to be one that GetIDsOfNames() handed out.
        calls.append({names[dispId], flags, args, named, result != nullptr});
        // Fail plays a server that raises an exception: the details travel in info, and the return
        // code tells the caller to look there.
        if (names[dispId] == QLatin1String("Fail")) {
            info.Source = QStringLiteral("Fake.App");
            info.Description = QStringLiteral("It broke");
            return DISP_E_EXCEPTION;
        }
        // A caller that does not want a value passes null, so the pointer is tested before the
        // fixed answer is stored.
        if (result)
            *result = Variant(QStringLiteral("fake"));
        return 0;
    }
};

namespace {
using namespace rttest;

// One callback invocation as the script engine made it: the accessor or method name and the
// parameters, unpacked into a list whichever callback style delivered them.
struct Recorded {
    QString name;
    QList<Variant> args;
};

// Builds a script engine that knows the host classes, one form and one panel on it. Tests compile
// a program, execute it and then look at three places: the script's variables, the panel itself,
// and the callback log in calls.
class HostClassTest : public ::testing::Test {
protected:
    HostClassTest()
    {
        addBaseTypes(s);
        // Marks what follows as belonging to the host, not to a program. These items survive
        // s.Clear(), which is why a test can clear the engine and still use Panel1 in its next
        // script.
        s.SetAddedBy(ovAddedByModules);
        // nil is a registered constant holding 0, and the same name serves the scripts in the
        // other languages too.
        s.AddConst(QStringLiteral("nil"), QStringLiteral("Variant"), Variant(0));
        // Root of the script hierarchy. The classes below name it as their ancestor and so inherit
        // Create and Free, although in C++ they do not derive from this TObject.
        TovClassVariable *obj = s.AddClass(&TObject::staticMetaObject, QString());
        obj->AddConstructor(QStringLiteral("constructor Create"),
                            TovCallMethodEvent([](QObject *, const QMetaObject *cls, const QString &, Variant &) {
                                // cls is the class being constructed, so this one callback serves
                                // descendants as well: TTestPanel.Create yields a TTestPanel.
                                // newInstance() needs a Q_INVOKABLE constructor callable without
                                // arguments and gives null otherwise, which is passed on as a null
                                // Variant. The new object has no owner.
                                QObject *o = cls->newInstance();
                                return o ? Variant::fromObject(o) : Variant::null();
                            }));
        obj->AddMethod(QStringLiteral("procedure Free"),
                       TovCallMethodEvent([](QObject *inst, const QMetaObject *, const QString &, Variant &) {
                           // Goes through ovFreeObject() and not a plain delete, because that
                           // refuses an object its owner still holds and raises EovClassError.
                           ovFreeObject(Variant::fromObject(inst));
                           return Variant(0);
                       }));
        TovClassVariable *strings = s.AddClass(&TTestStrings::staticMetaObject, QStringLiteral("TObject"));
        // A default property is what Lines[0] resolves to without naming Strings. One callback
        // serves both directions and tells them apart by the suffix of the name, STRINGS.GET or
        // STRINGS.SET.
        strings->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("String"),
                                    TovCallMethodEvent([this](QObject *inst, const QMetaObject *, const QString &name,
                                                              Variant &params) {
                                        record(name, params);
                                        auto *st = static_cast<TTestStrings *>(inst);
                                        const int i = params.arrayGet(0).toInt();
                                        if (name.endsWith(QLatin1String(".SET"))) {
                                            // Pads the list with empty strings until the index
                                            // exists. Writing index 2 to an empty list appends
                                            // three entries, and the last one is then overwritten.
                                            while (st->items.size() <= i)
                                                st->items.append(QString());
                                            // The assigned value follows the index in the
                                            // parameter array, so it sits at position 1.
                                            st->items[i] = params.arrayGet(1).toString();
                                            return Variant(0);
                                        }
                                        // value() answers an empty string for an index past the
                                        // end, so reading beyond the list does not fail.
                                        return Variant(st->items.value(i));
                                    }));
        TovClassVariable *panel = s.AddClass(&TTestPanel::staticMetaObject, QStringLiteral("TObject"));
        // The engine fills in the missing argument before the callback runs: Sum(1) arrives as 1
        // and 10, and the callback needs no knowledge of defaults.
        panel->AddMethod(QStringLiteral("function Sum(a: Integer; b: Integer = 10): Integer"),
                         TovCallMethodEvent([this](QObject *, const QMetaObject *, const QString &name, Variant &p) {
                             record(name, p);
                             return Variant(p.arrayGet(0).toInt() + p.arrayGet(1).toInt());
                         }));
        // Both names in "var a, b" are passed by reference. The callback takes the method helper
        // because writing back goes through SetVParam().
        panel->AddMethod(QStringLiteral("procedure Swap(var a, b: Variant)"),
                         TovCallMethodNewEvent([](QObject *, const QMetaObject *, const QString &, TovMethodHelper *m) {
                             // Keeps the first value before it is overwritten; without the copy
                             // both variables would end up with b.
                             const Variant a = m->GetVParam(0);
                             m->SetVParam(0, m->GetVParam(1));
                             m->SetVParam(1, a);
                             return Variant(0);
                         }));
        // The index types are given as a plain list, from which the engine builds parameters named
        // p0 and p1. As with Strings, reads and writes share the callback and differ in the name's
        // suffix.
        panel->AddIndexProperty(QStringLiteral("Cells"), QStringLiteral("Integer, Integer"), QStringLiteral("String"),
                                TovCallMethodNewEvent([this](QObject *, const QMetaObject *, const QString &name,
                                                             TovMethodHelper *m) {
                                    QList<Variant> args;
                                    // Runs one past the last index on purpose, since that slot
                                    // carries the assigned value on a write. With two indexes it
                                    // records slots 0, 1 and 2, so a read leaves a third entry as
                                    // well, and tests should look at its first two only.
                                    for (int i = 0; i <= m->ParamCount(); ++i)
                                        args.append(m->GetVParam(i));
                                    calls.append({name, args});
                                    return Variant(QStringLiteral("cell"));
                                }));
        // Backed by the fixture's tag and not by the panel, so a test can see from tag whether the
        // setter ran.
        panel->AddProperty(QStringLiteral("Counter"), QStringLiteral("Integer"),
                           [this](QObject *, const QMetaObject *, const QString &) { return Variant(tag); },
                           [this](QObject *, const QMetaObject *, const QString &, const Variant &v) { tag = v.toInt(); });
        // No setter is given, which makes the property read-only: assigning to it is a compile
        // error. The answer 2 is deliberately neither 0 nor 1, to show that the declared Boolean
        // type is applied to the result.
        panel->AddProperty(QStringLiteral("Flag"), QStringLiteral("Boolean"),
                           [](QObject *, const QMetaObject *, const QString &) { return Variant(2); });
        // Registers the name for scripts; the assignment itself ends in
        // TTestPanel::SetScriptEvent().
        panel->AddEvent(QStringLiteral("OnClick"), nullptr);
        s.AddClass(&TTestForm::staticMetaObject, QStringLiteral("TObject"));

        // Component names matter here because members such as Form1.Panel1 are found by them.
        // AddComponent() below is handed only the component, so its name is set beforehand.
        form.SetName(QStringLiteral("Form1"));
        panel1 = new TTestPanel(&form);
        panel1->SetName(QStringLiteral("Panel1"));
        // The same panel is made reachable in two ways, as the member Form1.Panel1 and as the
        // global Panel1.
        s.FindClass(QStringLiteral("TTestForm"))->AddComponent(panel1);
        s.AddObject(QStringLiteral("Form1"), &form);
        s.AddObject(QStringLiteral("Panel1"), panel1);
        // Back to 0, so that what the tests compile counts as the program and goes away with
        // Clear().
        s.SetAddedBy(0);
    }

    // Turns the parameter array into a list. The high bound is inclusive, hence the <= in the
    // loop.
    void record(const QString &name, const Variant &params)
    {
        QList<Variant> args;
        for (int i = 0; i <= params.arrayHighBound(1); ++i)
            args.append(params.arrayGet(i));
        calls.append({name, args});
    }
    // A failed ASSERT_TRUE leaves this helper, not the calling test: Execute() is skipped, but the
    // test goes on and its later expectations fail as well.
    void run(const QString &lang, const QString &text)
    {
        const Compiled c = compile(s, lang, text);
        ASSERT_TRUE(c.ok) << qPrintable(c.msg) << " at " << qPrintable(c.pos);
        s.Execute();
    }
    Variant var(const char *name) { return s.Variables(QString::fromLatin1(name)); }
    // Counts the event adapters among the script's own items. It shows whether repeated
    // assignments add adapters and whether detaching removes them.
    int adapters() const
    {
        int n = 0;
        for (int i = 0; i < s.Count(); ++i)
            n += dynamic_cast<TovCustomEvent *>(s.Items(i)) != nullptr;
        return n;
    }

    // Declared before s so that it is destroyed after it: the engine is torn down while the form
    // and its panel still exist.
    TTestForm form;
    // Owned by form, so the fixture does not delete it.
    TTestPanel *panel1;
    TovScript s;
    QList<Recorded> calls;
    // Storage behind the Counter property. It stays 0 unless a script gets through to the setter.
    int tag = 0;
};

// The same three statements in each language have to produce the same effect on the host object.
TEST_F(HostClassTest, PublishedPropertiesInFourLanguages)
{
    struct {
        QString lang;
        char caption;
        const char *text;
    } cases[] = {
        {Pascal, 'P', "var w: Integer;\nbegin Panel1.Caption := 'P'; Panel1.Width := Panel1.Width + 5; w := Panel1.Width; end."},
        {Cpp, 'C', "int w;\n{ Panel1.Caption = \"C\"; Panel1.Width = Panel1.Width + 5; w = Panel1.Width; }"},
        {Basic, 'B', "dim w\nPanel1.Caption = \"B\"\nPanel1.Width = Panel1.Width + 5\nw = Panel1.Width"},
        {JS, 'J', "var w; Panel1.Caption = \"J\"; Panel1.Width = Panel1.Width + 5; w = Panel1.Width;"},
    };
    // The panel is not reset between programs, so the width accumulates: 5 after Pascal, then 10,
    // 15 and 20. The caption letter differs per language, so one left over from the previous
    // program would be noticed.
    int width = 0;
    for (const auto &c : cases) {
        s.Clear();
        run(c.lang, QString::fromUtf8(c.text));
        width += 5;
        EXPECT_EQ(panel1->Caption(), QString(QLatin1Char(c.caption))) << qPrintable(c.lang);
        EXPECT_EQ(var("w").toInt(), width) << qPrintable(c.lang);
    }
}

TEST_F(HostClassTest, PublishedKindsReadAndWrite)
{
    // b is read before Visible is set, so it holds False although the panel ends up visible. Mark
    // takes a single character, so 'xyz' is stored as 'x'.
    run(Pascal, QStringLiteral("var b, f: Variant; r: Double; m: String; a: Integer;\n"
                               "begin b := Panel1.Visible; Panel1.Visible := True; Panel1.Ratio := 1.25;\n"
                               "r := Panel1.Ratio; Panel1.Mark := 'xyz'; m := Panel1.Mark; Panel1.Align := 2; a := Panel1.Align;\n"
                               "f := Panel1.Flag; end."));
    // The Variant keeps the Boolean type of the property instead of turning into a number.
    EXPECT_TRUE(var("b").isBool());
    EXPECT_FALSE(var("b").toBool());
    EXPECT_TRUE(panel1->Visible());
    EXPECT_DOUBLE_EQ(var("r").toDouble(), 1.25);
    EXPECT_EQ(panel1->Mark(), QChar(u'x'));
    EXPECT_EQ(var("m").toString(), QStringLiteral("x"));
    EXPECT_EQ(panel1->Align(), TTestPanel::alClient);
    EXPECT_EQ(var("a").toInt(), 2);
    // A Boolean member served by a callback answering 2 reads as True.
    EXPECT_TRUE(var("f").isBool());
    EXPECT_TRUE(var("f").toBool());
    // Published members are listed by name.
    TovClassVariable *cls = s.FindClass(QStringLiteral("TTestPanel"));
    ASSERT_NE(cls, nullptr);
    // Filters on IsPublished, which leaves out Counter and Flag, the properties registered with
    // callbacks.
    QStringList names;
    for (int i = 0; i < cls->MembersCount(); ++i)
        if (auto *p = dynamic_cast<TovPropertyHelper *>(cls->Members(i)); p && p->IsPublished)
            names << p->Name();
    // Name and Tag are not declared by TTestPanel itself, so inherited published properties are
    // listed as well. The comparison also fixes the alphabetical order.
    EXPECT_EQ(names, (QStringList{"Align", "Caption", "Lines", "Mark", "Name", "Ratio", "Tag", "Visible", "Width"}))
        << qPrintable(names.join(QLatin1Char(',')));
    // The types come from the property declarations: the enum keeps its name without the enclosing
    // class, and a pointer to an object class becomes a class type.
    EXPECT_EQ(cls->Find(QStringLiteral("Align"))->Typ, fvtEnum);
    EXPECT_EQ(cls->Find(QStringLiteral("Align"))->TypeName, QStringLiteral("TTestAlign"));
    EXPECT_EQ(cls->Find(QStringLiteral("Visible"))->Typ, fvtBool);
    EXPECT_EQ(cls->Find(QStringLiteral("Lines"))->Typ, fvtClass);
}

TEST_F(HostClassTest, CallbackPropertiesAndReadOnly)
{
    run(Pascal, QStringLiteral("var t: Integer;\nbegin Panel1.Counter := 41; t := Panel1.Counter + 1; end."));
    EXPECT_EQ(tag, 41);
    EXPECT_EQ(var("t").toInt(), 42);
    TovScript &p = s;
    p.Clear();
    // The missing setter is noticed by the compiler, so the program is rejected before anything
    // could run.
    const Compiled c = compile(p, Pascal, QStringLiteral("begin\n  Panel1.Flag := True;\nend."));
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.msg, QStringLiteral("Left side cannot be assigned to"));
}

TEST_F(HostClassTest, MethodsWithDefaultsAndVarParameters)
{
    run(Pascal, QStringLiteral("var r1, r2: Integer; x, y: Variant;\n"
                               "begin r1 := Panel1.Sum(1); r2 := Panel1.Sum(1, 2); x := 'a'; y := 'b'; Panel1.Swap(x, y); end."));
    // 1 plus the default 10; the second call passes its own 2 and gives 3.
    EXPECT_EQ(var("r1").toInt(), 11);
    EXPECT_EQ(var("r2").toInt(), 3);
    EXPECT_EQ(var("x").toString(), QStringLiteral("b"));
    EXPECT_EQ(var("y").toString(), QStringLiteral("a"));
    ASSERT_FALSE(calls.isEmpty());
    // Callbacks receive the member name in upper case, although it was declared as Sum. Swap does
    // not record itself, so the first entry belongs to Sum.
    EXPECT_EQ(calls.first().name, QStringLiteral("SUM"));
    s.Clear();
    const Compiled c = compile(s, Pascal, QStringLiteral("var r: Integer;\nbegin r := Panel1.Sum(1, 2, 3); end."));
    EXPECT_EQ(c.msg, QStringLiteral("Too many actual parameters"));
}

TEST_F(HostClassTest, IndexedAndDefaultProperties)
{
    run(Pascal, QStringLiteral("var a, c: String;\n"
                               "begin Panel1.Lines[0] := 'first'; a := Panel1.Lines[0]; c := Panel1.Cells[2, 3]; Panel1.Cells[4, 5] := 'v'; end."));
    EXPECT_EQ(panel1->Lines()->items, QStringList{QStringLiteral("first")});
    EXPECT_EQ(var("a").toString(), QStringLiteral("first"));
    EXPECT_EQ(var("c").toString(), QStringLiteral("cell"));
    // Four element accesses give four callbacks, in statement order. Reading Lines itself adds
    // none, because that property is published.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].name, QStringLiteral("STRINGS.SET"));
    ASSERT_EQ(calls[0].args.size(), 2);
    EXPECT_EQ(calls[0].args[1].toString(), QStringLiteral("first"));
    EXPECT_EQ(calls[1].name, QStringLiteral("STRINGS.GET"));
    EXPECT_EQ(calls[2].name, QStringLiteral("CELLS.GET"));
    EXPECT_EQ(calls[2].args[0].toInt(), 2);
    EXPECT_EQ(calls[2].args[1].toInt(), 3);
    // The setter reads the assigned value as the parameter after the indexes.
    EXPECT_EQ(calls[3].name, QStringLiteral("CELLS.SET"));
    // Two indexes plus the assigned value.
    ASSERT_EQ(calls[3].args.size(), 3);
    EXPECT_EQ(calls[3].args[2].toString(), QStringLiteral("v"));
}

TEST_F(HostClassTest, MemberMessages)
{
    const struct {
        const char *text;
        const char *msg;
    } cases[] = {
        {"var v: Variant;\nbegin v := Panel1.Cells.Count; end.", "Index required"},
        {"var v: Variant;\nbegin v := Panel1[0]; end.", "Class TTestPanel does not have a default property"},
        {"var v: Variant;\nbegin v := Panel1.NoSuchMember; end.", "Undeclared identifier: 'NoSuchMember'"},
        {"var v: Variant; i: Integer;\nbegin v := new i; end.", "Class type required"},
    };
    for (const auto &c : cases) {
        s.Clear();
        // The last row's Pascal text serves only as a marker: "new " selects C++, and the text is
        // then replaced by a C++ program. The other rows compile as written.
        const QString lang = QString::fromUtf8(c.text).contains(QLatin1String("new ")) ? Cpp : Pascal;
        QString text = QString::fromUtf8(c.text);
        if (lang == Cpp)
            text = QStringLiteral("int i; Variant v;\n{ v = new i; }");
        const Compiled r = compile(s, lang, text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.msg, QString::fromUtf8(c.msg)) << c.text;
        // In the Pascal texts and in the C++ replacement alike the faulty statement stands on the
        // second line; the column is left open.
        EXPECT_TRUE(r.pos.startsWith(QLatin1String("2:"))) << qPrintable(r.pos);
    }
}

TEST_F(HostClassTest, ConstructorsTypecastsAndFree)
{
    // The cast to TObject gives a second reference to the same object, so deleting q also ends the
    // object that p refers to.
    run(Cpp, QStringLiteral("Variant p, q; string c;\n{ p = new TTestPanel; p.Caption = \"made\"; c = p.Caption; q = TObject(p); delete q; }"));
    EXPECT_EQ(var("c").toString(), QStringLiteral("made"));
    // The object was freed by the script: the reference now reports it gone.
    EXPECT_FALSE(var("p").isObjectAlive());
    s.Clear();
    // The panel is created without an owner and the program never frees it, so it is still alive
    // after the run.
    run(Pascal, QStringLiteral("var p: TTestPanel;\nbegin p := TTestPanel.Create; p.Width := 3; end."));
    ASSERT_TRUE(var("p").isObjectAlive());
    auto *made = qobject_cast<TTestPanel *>(var("p").object());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width(), 3);
    // Nothing else owns this object, so the test has to delete it.
    delete made;
}

TEST_F(HostClassTest, ObjectReferencesAreChecked)
{
    // A number cast to a class never reaches memory.
    s.Clear();
    // The cast compiles, as the compiler accepts a number here; the check happens when the member
    // is read.
    ASSERT_TRUE(compile(s, Pascal, QStringLiteral("var c: String;\nbegin c := TTestPanel(12345).Caption; end.")).ok);
    EXPECT_THROW(s.Execute(), EovClassError);
    // An object its owner holds cannot be freed by a script.
    s.Clear();
    ASSERT_TRUE(compile(s, Pascal, QStringLiteral("begin Panel1.Free; end.")).ok);
    EXPECT_THROW(s.Execute(), EovClassError);
    // The refusal has to come before any damage: the form still has its panel, and the panel still
    // answers.
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(panel1->Caption(), QString());
    // A freed object is reported, not used.
    auto *loose = new TTestPanel;
    s.Clear();
    s.AddVariable(QStringLiteral("Loose"), QStringLiteral("TTestPanel"), Variant::fromObject(loose));
    ASSERT_TRUE(compile(s, Pascal, QStringLiteral("var w: Integer;\nbegin w := Loose.Width; end.")).ok);
    // Deleted between compiling and executing, so the program runs with a variable whose object is
    // already gone. That raises an exception type of its own, not the EovClassError of the cases
    // above.
    delete loose;
    EXPECT_THROW(s.Execute(), EVariantFreedObjectError);
}

// A member reached through nil fails in every language, whatever serves it
// (published, callback, indexed, event), naming the member and its place
// (not the statement's, which may begin with another name); no callback is
// handed nil.
TEST_F(HostClassTest, MembersOfNilFailNamingMemberAndPlace)
{
    // Ten accesses combined with the five program texts below give fifty programs. Reads and
    // writes are separate rows because the error message names the operation.
    const struct {
        const char *member; // read as v := p.MEMBER, written as p.MEMBER := v
        bool write;
    } members[] = {
        {"Caption", false}, {"Caption", true},    {"Width", false},      {"Width", true},
        {"Counter", false}, {"Counter", true},    {"Flag", false},       {"Cells[1, 2]", false},
        {"Cells[1, 2]", true}, {"OnClick", true},
    };
    // The failing statement is on line 4 of each text, from column 3.
    const struct {
        // The two JS rows cover different routes, since a JS variable has no declared class. In
        // one, p first holds Panel1 and then nil; in the other, nil is cast to TTestPanel right at
        // the access.
        QString lang;
        const char *text;
        const char *read, *write;
    } languages[] = {
        {Pascal, "var p: TTestPanel; v: Variant;\nbegin\n  p := nil;\n  %1;\nend.", "v := p.%1", "p.%1 := v"},
        {Cpp, "TTestPanel p; Variant v;\n{\n  p = nil;\n  %1;\n}", "v = p.%1", "p.%1 = v"},
        {Basic, "Dim p As TTestPanel, v\nIf True Then\n  p = nil\n  %1\nEnd If", "v = p.%1", "p.%1 = v"},
        {JS, "var p = Panel1, v;\n{\n  p = nil;\n  %1;\n}", "v = p.%1", "p.%1 = v"},
        {JS, "var p, v;\n{\n  p = nil;\n  %1;\n}", "v = TTestPanel(p).%1", "TTestPanel(p).%1 = v"},
    };
    for (const auto &l : languages)
        for (const auto &m : members) {
            const QString member = QString::fromLatin1(m.member);
            // Filled in two steps: the member goes into the statement here, and the statement into
            // the program text when it is compiled.
            const QString stmt = QString::fromLatin1(m.write ? l.write : l.read).arg(member);
            // The message names the member without its indexes, so "Cells[1, 2]" is cut to
            // "Cells".
            const QString name = member.section(QLatin1Char('['), 0, 0);
            const std::string what = l.lang.toStdString() + ": " + stmt.toStdString();
            s.Clear();
            // Emptied for each program, so that an entry found afterwards can only come from this
            // one.
            calls.clear();
            const Compiled c = compile(s, l.lang, QString::fromLatin1(l.text).arg(stmt));
            ASSERT_TRUE(c.ok) << what << ": " << c.msg.toStdString() << " at " << c.pos.toStdString();
            try {
                s.Execute();
                // ADD_FAILURE() and not FAIL(), so that one missing error does not hide the
                // results of the remaining combinations.
                ADD_FAILURE() << what << ": no error";
            } catch (const EovClassError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Cannot %1 %2 of a nil object")
                                           .arg(m.write ? QStringLiteral("assign") : QStringLiteral("read"), name))
                    << what;
            }
            // The offset 4 is made up of two columns of indentation, one to step over the dot and
            // one because columns count from 1. In "v := p.Caption" the dot is at index 6, so the
            // error is expected at 4:10.
            EXPECT_EQ(s.ErrorPos, QStringLiteral("4:%1").arg(stmt.indexOf(QLatin1Char('.') + member) + 4)) << what;
            EXPECT_TRUE(calls.isEmpty()) << what;
            // Still 0, so the assignment to Counter never reached its setter.
            EXPECT_EQ(tag, 0) << what;
        }
    // An untyped variable that was nil (or never set) when first run finds
    // its members once it holds an object.
    s.Clear();
    // Set from the host, so the text can reach v only through the member lookup in the second run.
    panel1->SetCaption(QStringLiteral("seen"));
    s.AddVariable(QStringLiteral("q"), QStringLiteral("Variant"), Variant::null());
    ASSERT_TRUE(compile(s, JS, QStringLiteral("var v;\nv = q.Caption;")).ok);
    try {
        s.Execute();
        ADD_FAILURE() << "a member of Null was read";
    } catch (const EovClassError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot read Caption of a nil object"));
    }
    // The program is not compiled again: the same statement that failed on Null has to work now,
    // so the failed first run must not leave a binding behind.
    s.SetVariables(QStringLiteral("q"), Variant::fromObject(panel1));
    ASSERT_NO_THROW(s.Execute());
    EXPECT_EQ(var("v").toString(), QStringLiteral("seen"));
}

TEST_F(HostClassTest, ComponentsOfForms)
{
    // Owned by the form but never passed to AddComponent(), so the script can find it only by
    // looking through the form's components.
    auto *panel2 = new TTestPanel(&form);
    panel2->SetName(QStringLiteral("Panel2"));
    run(Pascal, QStringLiteral("begin Form1.Panel1.Caption := 'one'; Form1.Panel2.Caption := 'two'; end."));
    EXPECT_EQ(panel1->Caption(), QStringLiteral("one"));
    EXPECT_EQ(panel2->Caption(), QStringLiteral("two"));
    TovClassVariable *fc = s.FindClass(QStringLiteral("TTestForm"));
    // Plain Find() does not report Panel2 as a member of the class. With true as second argument
    // it yields a component helper, which the script uses to reach the panel by name.
    EXPECT_EQ(fc->Find(QStringLiteral("Panel2")), nullptr);
    EXPECT_NE(dynamic_cast<TovComponentHelper *>(fc->Find(QStringLiteral("Panel2"), true)), nullptr);
    // The compiled program is run again without the panel. The component is looked up by name at
    // each run, so the loss shows up as an error and not as a stale pointer.
    delete panel2;
    try {
        s.Execute();
        FAIL() << "missing component not reported";
    } catch (const EovClassError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Component with name Panel2 not found"));
    }
    s.Clear();
    // The assignment compiles; it is refused when the statement runs.
    ASSERT_TRUE(compile(s, Pascal, QStringLiteral("begin Form1.Panel1 := nil; end.")).ok);
    try {
        s.Execute();
        FAIL() << "component field assigned";
    } catch (const EovClassError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can not assign value to component field Panel1"));
    }
}

TEST_F(HostClassTest, WithLookupAndLateBinding)
{
    // Inside the with block Caption and Width resolve to the panel, while Other is no member and
    // falls through to the script variable. Width is 9, so Other becomes 10.
    run(Pascal, QStringLiteral("var Other: Integer; v: Variant; c: String;\n"
                               "begin with Panel1 do begin Caption := 'w'; Width := 9; Other := Width + 1; end;\n"
                               "v := Panel1; c := v.Caption; end."));
    EXPECT_EQ(panel1->Caption(), QStringLiteral("w"));
    EXPECT_EQ(var("Other").toInt(), 10);
    EXPECT_EQ(var("c").toString(), QStringLiteral("w"));
    // A with over a Variant resolves its members when first run.
    s.Clear();
    run(JS, QStringLiteral("var v, n; v = Panel1; with (v) { Caption = \"js\"; n = Width; }"));
    EXPECT_EQ(panel1->Caption(), QStringLiteral("js"));
    // The 9 is left from the first program, as Clear() does not touch the host object.
    EXPECT_EQ(var("n").toInt(), 9);
}

TEST_F(HostClassTest, EventsAttachDetachAndNeverPileUp)
{
    // Attaches the same procedure three times, by name and by reference, to show that each
    // assignment replaces the adapter instead of adding one.
    run(Pascal, QStringLiteral("var clicks: Integer;\n"
                               "procedure PanelClick(Sender: TObject; var Key: Integer);\n"
                               "begin clicks := clicks + 1; Key := Key * 2; TTestPanel(Sender).Caption := 'clicked'; end;\n"
                               "begin Panel1.OnClick := 'PanelClick'; Panel1.OnClick := @PanelClick; Panel1.OnClick := 'PanelClick'; end."));
    EXPECT_EQ(adapters(), 1);
    EXPECT_EQ(panel1->Click(21), 42);
    // One click runs the handler once, despite the three assignments.
    EXPECT_EQ(var("clicks").toInt(), 1);
    EXPECT_EQ(panel1->Caption(), QStringLiteral("clicked"));

    // Detaching drops the adapter and the host's handler.
    TovScript &p = s;
    // The handler can also be called directly as a script function. It is a procedure, so the
    // result is null.
    ASSERT_TRUE(p.CallFunction(QStringLiteral("PanelClick"), Variant::arrayOf({Variant::fromObject(panel1), Variant(1)}))
                    .isNull());
    // Clears the statements and not the whole script: s.Clear() would itself detach the handler,
    // and the nil assignment would have nothing left to prove.
    s.Statement()->Clear();
    ASSERT_TRUE(compile(s, Pascal, QStringLiteral("begin Panel1.OnClick := nil; end.")).ok);
    s.Execute();
    EXPECT_EQ(adapters(), 0);
    EXPECT_FALSE(bool(panel1->onClick));

    // A handler that is no procedure.
    s.Clear();
    // The handler is given as a string, so the program compiles. That 'x' names a variable is
    // found out when the assignment runs.
    const Compiled c = compile(s, Pascal, QStringLiteral("var x: Integer;\nbegin Panel1.OnClick := 'x'; end."));
    ASSERT_TRUE(c.ok);
    try {
        s.Execute();
        FAIL() << "variable accepted as handler";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Event handler must be a procedure"));
    }
}

TEST_F(HostClassTest, HandlerParametersTheEventDoesNotPassStartEmpty)
{
    // Click() passes two arguments, Sender and Key, but H declares eight parameters. The handler
    // first copies the other six into variables and then overwrites them, so a value kept between
    // calls would show up in the second round.
    run(Pascal, QStringLiteral("var calls, seenN, seenD: Integer; seenS: String; seenB: Boolean; seenF: Double;\n"
                               "  seenV: Variant;\n"
                               "procedure H(Sender: TObject; var Key: Integer; N: Integer; S: String; B: Boolean;\n"
                               "  F: Double; V: Variant; D: Integer = 5);\n"
                               "begin calls := calls + 1; seenN := N; seenS := S; seenB := B; seenF := F; seenV := V;\n"
                               "  seenD := D; N := 7; S := 'stale'; B := True; F := 2.5; V := 'stale'; D := 9;\n"
                               "  Key := Key + 1; end;\n"
                               "begin Panel1.OnClick := 'H'; end."));
    // The second call must not see what the first one left behind.
    for (int call = 1; call <= 2; ++call) {
        // Key starts from 3 at each click, so the result stays 4 while the handler's own counter
        // goes up.
        EXPECT_EQ(panel1->Click(3), 4);
        EXPECT_EQ(var("calls").toInt(), call);
        EXPECT_EQ(var("seenN").toInt(), 0) << call;
        EXPECT_EQ(var("seenS").toString(), QString()) << call;
        EXPECT_FALSE(var("seenB").toBool()) << call;
        EXPECT_EQ(var("seenF").toDouble(), 0.0) << call;
        EXPECT_TRUE(var("seenV").isNull()) << call;
        // D is not passed either, but it has a declared default, which takes the place of the
        // empty value.
        EXPECT_EQ(var("seenD").toInt(), 5) << call;
    }
}

TEST_F(HostClassTest, AdaptersGoWithTheControlOrTheProgram)
{
    auto *loose = new TTestPanel;
    s.AddVariable(QStringLiteral("Loose"), QStringLiteral("TTestPanel"), Variant::fromObject(loose));
    run(Pascal, QStringLiteral("procedure H(Sender: TObject; var Key: Integer); begin end;\n"
                               "begin Loose.OnClick := 'H'; Panel1.OnClick := 'H'; end."));
    // Each control gets an adapter of its own, although both use the procedure H.
    EXPECT_EQ(adapters(), 2);
    delete loose;  // the control goes: its adapter goes too
    EXPECT_EQ(adapters(), 1);
    s.Clear();  // the program goes: the host no longer calls into it
    EXPECT_FALSE(bool(panel1->onClick));
    EXPECT_EQ(panel1->Click(5), 5);

    // The handler procedure is removed while its adapter stays registered.
    s.SetAddedBy(7);
    run(Pascal, QStringLiteral("procedure H(Sender: TObject; var Key: Integer); begin Key := 0; end;\n"
                               "begin Panel1.OnClick := 'H'; end."));
    s.SetAddedBy(0);
    // The handler sets the key to 0, so a 5 after the removal proves that it no longer runs.
    EXPECT_EQ(panel1->Click(5), 0);
    s.RemoveItems(7);
    EXPECT_EQ(panel1->Click(5), 5);
    // Checked after the click: by then the host must have let go of the handler.
    EXPECT_FALSE(bool(panel1->onClick));
}

TEST_F(HostClassTest, VariantValuesKnownWhenCompiling)
{
    // Registered as host items because Num is needed again after the Clear() below.
    s.SetAddedBy(ovAddedByModules);
    s.AddVariable(QStringLiteral("Arr"), QStringLiteral("Variant"), Variant::arrayOf({Variant(4), Variant(5), Variant(6)}));
    s.AddVariable(QStringLiteral("Txt"), QStringLiteral("Variant"), Variant(QStringLiteral("xyz")));
    s.AddVariable(QStringLiteral("Num"), QStringLiteral("Variant"), Variant(5));
    s.AddVariable(QStringLiteral("Obj"), QStringLiteral("Variant"), Variant::fromObject(panel1));
    s.SetAddedBy(0);
    run(Pascal, QStringLiteral("var a, t, w: Variant;\nbegin a := Arr[2]; Arr[0] := 9; t := Txt[2]; Obj.Width := 12; w := Obj.Width; end."));
    // Arrays count from 0 and strings in Pascal from 1: Arr[2] is the third element, 6, whereas
    // Txt[2] is the second character, y.
    EXPECT_EQ(var("a").toInt(), 6);
    // The assignment to Arr[0] changes the variable's own array, not a temporary copy.
    EXPECT_EQ(var("Arr").arrayGet(0).toInt(), 9);
    EXPECT_EQ(var("t").toString(), QStringLiteral("y"));
    EXPECT_EQ(var("w").toInt(), 12);
    // A number is never read as an object.
    s.Clear();
    // Num already holds 5 at this point, so the compiler can reject the member access before
    // anything runs.
    const Compiled c = compile(s, Pascal, QStringLiteral("var w: Variant;\nbegin w := Num.Width; end."));
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.msg.startsWith(QLatin1String("Object required"))) << qPrintable(c.msg);
}

TEST_F(HostClassTest, ObjectsOfUnregisteredDescendants)
{
    // A local object without an owner; the script only refers to it.
    TTestPanelEx ex;
    ex.SetWidth(33);
    s.SetAddedBy(ovAddedByModules);
    s.AddVariable(QStringLiteral("Ex"), QStringLiteral("Variant"), Variant::fromObject(&ex));
    s.SetAddedBy(0);
    run(Pascal, QStringLiteral("var w: Integer;\nbegin w := Ex.Width; Ex.Caption := 'ex'; end."));
    EXPECT_EQ(var("w").toInt(), 33);
    EXPECT_EQ(ex.Caption(), QStringLiteral("ex"));
    // The search climbs from the object's own class to the closest registered one, here
    // TTestPanel.
    EXPECT_EQ(ovFindClassOf(&s, &TTestPanelEx::staticMetaObject), s.FindClass(QStringLiteral("TTestPanel")));
}

TEST_F(HostClassTest, ClassMembersBoundWhenFirstRun)
{
    // With late class binding a member unknown to an empty object variable is
    // looked up when the statement first runs.
    auto *extra = new TTestPanel(panel1);
    // Inner is a component of panel1, not a member registered for TTestPanel, so the class alone
    // does not tell the compiler about it.
    extra->SetName(QStringLiteral("Inner"));
    extra->SetCaption(QStringLiteral("inner"));
    // Has to be set before compiling, because it decides whether an unknown member is an error or
    // is left for the first run.
    s.UseClassLateBinding = true;
    s.SetAddedBy(ovAddedByModules);
    s.AddVariable(QStringLiteral("Later"), QStringLiteral("TTestPanel"), Variant::null());
    s.SetAddedBy(0);
    const Compiled c = compile(s, Pascal, QStringLiteral("var t: Variant;\nbegin t := Later.Inner.Caption; end."));
    ASSERT_TRUE(c.ok) << qPrintable(c.msg);
    // The object has to be in place before Execute(), as Inner is looked up on it then.
    s.SetVariables(QStringLiteral("Later"), Variant::fromObject(panel1));
    s.Execute();
    EXPECT_EQ(var("t").toString(), QStringLiteral("inner"));
    // With the option off, an unknown member is again reported by the compiler.
    s.UseClassLateBinding = false;
    s.Clear();
    EXPECT_EQ(compile(s, Pascal, QStringLiteral("var t: Variant;\nbegin t := Later.Inner2.Caption; end.")).msg,
              QStringLiteral("Undeclared identifier: 'Inner2'"));
}

TEST_F(HostClassTest, AncestorMembersAndLookupOrder)
{
    // The lookup below uses a lower-case name and still finds Free, so member names ignore case.
    TovClassVariable *panel = s.FindClass(QStringLiteral("TTestPanel"));
    // Free comes from TObject through the ancestor chain.
    EXPECT_NE(panel->Find(QStringLiteral("free")), nullptr);
    // A member added with the name of a published property is never found.
    TovPropertyHelper *dup = panel->AddProperty(QStringLiteral("Caption"), QStringLiteral("Integer"),
                                                [](QObject *, const QMetaObject *, const QString &) { return Variant(1); });
    // The published property wins over the duplicate, so code that needs the new helper must keep
    // the pointer AddProperty() returned.
    EXPECT_NE(panel->Find(QStringLiteral("Caption")), dup);
    // Declarations built for constructors and indexed properties.
    TovMethodHelper *ctor = panel->AddConstructor(QStringLiteral("constructor Create(AOwner: TTestPanel)"),
                                                  TovCallMethodEvent());
    // A constructor declaration is rewritten as a function whose result type is Constructor.
    EXPECT_EQ(ctor->Syntax, QStringLiteral("function Create(AOwner: TTestPanel): Constructor"));
    EXPECT_EQ(ctor->Typ, fvtConstructor);
    EXPECT_EQ(ctor->ParamCount(), 1);
    // An indexed property is kept as a method helper whose parameters are the indexes; IndexMethod
    // marks it as one.
    auto *cells = dynamic_cast<TovMethodHelper *>(panel->Find(QStringLiteral("Cells")));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->Syntax, QStringLiteral("function Cells(p0: Integer; p1: Integer): String"));
    EXPECT_TRUE(cells->IndexMethod);
    EXPECT_EQ(cells->Typ, fvtString);
}

// ---------------------------------------------------------------- automation

class OleTest : public ::testing::Test {
protected:
    // No host class is registered here: App is a Variant holding the fake, so members are resolved
    // through its GetIDsOfNames() and Invoke().
    OleTest()
    {
        addBaseTypes(s);
        s.SetAddedBy(ovAddedByModules);
        s.AddVariable(QStringLiteral("App"), QStringLiteral("Variant"), Variant::fromObject(&fake));
        s.SetAddedBy(0);
    }
    TovScript s;
    FakeDispatch fake;
};

TEST_F(OleTest, FlagsArgumentsAndResults)
{
    const Compiled c = compile(s, Pascal, QStringLiteral("var r: Variant;\n"
                                                         "begin App.Visible := True; App.Run(1, 2, 3); r := App.Name; App.Child := App; end."));
    ASSERT_TRUE(c.ok) << qPrintable(c.msg);
    s.Execute();
    // Four accesses, four Invoke() calls, in statement order.
    ASSERT_EQ(fake.calls.size(), 4);
    const auto &put = fake.calls[0];
    EXPECT_EQ(put.name, QStringLiteral("Visible"));
    EXPECT_EQ(put.flags, DISPATCH_PROPERTYPUT);
    // A property write passes its value as a named argument, which is how automation marks the new
    // value.
    EXPECT_EQ(put.named, QList<int>{DISPID_PROPERTYPUT});
    ASSERT_EQ(put.args.size(), 1);
    EXPECT_TRUE(put.args[0].toBool());
    const auto &run = fake.calls[1];
    EXPECT_EQ(run.flags, DISPATCH_METHOD);
    // Run is called as a statement, so no result is requested.
    EXPECT_FALSE(run.wantResult);
    ASSERT_EQ(run.args.size(), 3);
    // Automation passes arguments from last to first: Run(1, 2, 3) arrives as 3, 2, 1.
    EXPECT_EQ(run.args[0].toInt(), 3);
    EXPECT_EQ(run.args[2].toInt(), 1);
    const auto &get = fake.calls[2];
    // The syntax App.Name does not tell a property from a method without arguments, so both flags
    // are sent and the server chooses.
    EXPECT_EQ(get.flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_TRUE(get.wantResult);
    EXPECT_EQ(s.Variables(QStringLiteral("r")).toString(), QStringLiteral("fake"));
    // Assigning an object is a put by reference, unlike the plain put used for True.
    EXPECT_EQ(fake.calls[3].flags, DISPATCH_PROPERTYPUTREF);
}

TEST_F(OleTest, FailuresCarryCodeMemberAndDetails)
{
    // Compiling succeeds for any member name here, since names are resolved by the server at run
    // time.
    ASSERT_TRUE(compile(s, Pascal, QStringLiteral("begin App.Fail; end.")).ok);
    try {
        s.Execute();
        FAIL() << "no error";
    } catch (const EOleError &e) {
        // The text joins the return code in hexadecimal, the member name and the code's meaning;
        // the source and description lines come from the exception info that the fake filled in.
        EXPECT_EQ(e.message(), QStringLiteral("OLE error 80020009: Fail: Exception occurred.\r\nSource        ::  Fake.App"
                                              "\r\nDescription ::  It broke"));
    }
    s.Clear();
    const Compiled nope = compile(s, Pascal, QStringLiteral("begin App.Nope := 1; end."));
    ASSERT_TRUE(nope.ok) << qPrintable(nope.msg);
    try {
        s.Execute();
        FAIL() << "no error";
    } catch (const EOleError &e) {
        // The name lookup fails before any Invoke(), so there is no exception info and the message
        // ends after the code's meaning.
        EXPECT_EQ(e.message(), QStringLiteral("OLE error 80020006: Nope: Unknown name."));
    }
}

TEST_F(OleTest, NoAutomationServerOnThisPlatform)
{
    try {
        // Has to throw instead of returning an empty Variant, so that a script's author learns the
        // reason at once.
        CreateOleObject(QStringLiteral("Excel.Application"));
        FAIL() << "created";
    } catch (const EOleError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("not available on this platform")));
    }
}

} // namespace

#include "HostClassTest.moc"
