// The script program: item list and name rules, registration, compile, run,
// evaluate and call entry points.
#include "script/ov_iinterpreter.h"
#include "script/ov_irtti.h"
#include "script/ov_iclasses.h"
#include "script/ov_iexpression.h"
#include "script/ov_xml.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QMutex>

namespace {
// The one ordering of the item list. Sorting and equality both go through it, so Foo and FOO are
// the same name everywhere.
int compareNames(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Resets the run state in its destructor, so the flags are dropped even when a statement throws
// out of Execute.
struct FlagReset {
    TovScript *p;
    ~FlagReset()
    {
        p->ClearFlag(TovScript::FlagExit | TovScript::FlagTerminated | TovScript::FlagBreak | TovScript::FlagContinue);
        p->SetRunning(false);
    }
};
} // namespace

TovScript::TovScript(TvdComponent *owner)
    : TvdComponent(owner), m_statement(new TovStatement(this, QString(), QString())),
      m_syntaxType(QStringLiteral("VevuvaRirivo"))
{
}

TovScript::~TovScript()
{
    // Clear leaves module items in place and ClearRTTI works only after AddRTTI, so the loop below
    // takes whatever both have skipped. The root statement goes last because Clear still uses it.
    freeCreated();
    Clear();
    ClearRTTI();
    while (!m_items.empty())
        freeItem(int(m_items.size()) - 1);
    delete m_statement;
}

// ---------------------------------------------------------------------------
// Item list.
int TovScript::lowerBound(const QString &name) const
{
    // Gives the first index whose name is not less than the one sought, or the size if there is
    // none. For a, b, b, d and the name b: mid 2 sets hi to 2, mid 1 sets hi to 1, mid 0 sets lo
    // to 1, and the result is 1.
    int lo = 0, hi = int(m_items.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareNames(m_items[size_t(mid)].name, name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The list owns the item from here on, and freeItem deletes it. Duplicate names are allowed. A
// variable is stamped with the current m_addedBy, which later decides which clearing call removes
// it.
void TovScript::Add(const QString &name, TovObject *item)
{
    if (auto *v = dynamic_cast<TovCustomVariable *>(item)) {
        v->AddedBy = m_addedBy;
        if (v->ItemKind() == TovCustomVariable::ikProc)
            m_procProgs.push_back(static_cast<TovProcVariable *>(v)->Prog());
    }
    // Ahead of its equals: a lookup finds the newest.
    m_items.insert(m_items.begin() + lowerBound(name), Entry{name, item});
    // Each insertion and removal changes this counter, so a holder of an earlier value can tell
    // that the list is no longer the same.
    ++m_itemsVersion;
}

// Must run while the item is still alive, since it asks it for its program. A pointer left in
// m_procProgs would be followed by the next Terminate.
void TovScript::forgetProc(TovObject *item)
{
    auto *v = dynamic_cast<TovCustomVariable *>(item);
    if (v && v->ItemKind() == TovCustomVariable::ikProc)
        std::erase(m_procProgs, static_cast<TovProcVariable *>(v)->Prog());
}

// Takes the item out without deleting it, so ownership passes to the caller. The search is by
// pointer, because several items can share a name.
void TovScript::Remove(TovObject *item)
{
    forgetProc(item);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].item == item) {
            m_items.erase(m_items.begin() + i);
            ++m_itemsVersion;
            return;
        }
}

void TovScript::freeItem(int index)
{
    TovObject *o = m_items[size_t(index)].item;
    forgetProc(o);
    // Erased before the delete, so the list never holds a pointer to an item whose destructor is
    // running.
    m_items.erase(m_items.begin() + index);
    ++m_itemsVersion;
    delete o;
}

TovCustomVariable *TovScript::FindLocal(const QString &name) const
{
    // Equal names lie side by side, newest first. Items that are no variables are passed over, and
    // the walk ends at the first different name.
    for (qsizetype i = lowerBound(name); i < m_items.size(); ++i) {
        if (compareNames(m_items[i].name, name) != 0)
            break;
        if (auto *v = dynamic_cast<TovCustomVariable *>(m_items[i].item))
            return v;
    }
    return nullptr;
}

TovCustomVariable *TovScript::Find(const QString &name) const
{
    // Each level is searched in full before its parent: own items first, then its shared items. An
    // inner declaration therefore hides an outer or shared one of the same name.
    for (const TovScript *p = this; p; p = p->m_parent) {
        if (TovCustomVariable *v = p->FindLocal(name))
            return v;
        if (TovScript *shared = p->SharedItems())
            if (TovCustomVariable *v = shared->FindLocal(name))
                return v;
    }
    return nullptr;
}

TovClassVariable *TovScript::FindClass(const QString &name) const
{
    TovCustomVariable *v = Find(name);
    return v ? v->AsClass() : nullptr;
}

// ---------------------------------------------------------------------------
// Registration.
TovClassVariable *TovScript::AddClass(const QMetaObject *aClass, const QString &ancestor)
{
    const QString name = QString::fromLatin1(aClass->className());
    if (Find(name))
        return nullptr;
    auto *cls = new TovClassVariable(aClass, ancestor, this);
    if (TovCustomVariable *anc = Find(ancestor))
        if (TovClassVariable *ac = anc->AsClass())
            cls->DefProperty = ac->DefProperty;
    Add(name, cls);
    return cls;
}

void TovScript::AddConst(const QString &name, const QString &typ, const Variant &value)
{
    // A name that is already visible keeps its present meaning, and the call ends silently.
    if (Find(name))
        return;
    auto *v = new TovVariable(name, ovStrToVarType(typ, this), typ);
    v->SetValue(value);
    v->IsReadOnly = true;
    Add(name, v);
}

// Registers the type itself and then one read-only item for each name. With "a, b, c" the values
// are 0, 1, 2, or 1, 2, 4 when bits is set. An empty entry still uses up a number: in "a,,c" the
// last name gets 2. Nothing checks for existing names, so new ones hide older ones.
static void addEnumValues(TovScript *script, const QString &typ, const QString &names, bool bits)
{
    auto *t = new TovVariable(typ, fvtEnum, typ);
    script->Add(typ, t);
    const QStringList list = names.split(QLatin1Char(','));
    int n = 0;
    for (const QString &raw : list) {
        const QString name = raw.trimmed();
        auto *v = new TovVariable(name, fvtEnum, typ);
        // The mask keeps the shift count within 0 to 31, and the shift is done on an unsigned 1
        // because bit 31 does not fit a positive int.
        v->SetValue(Variant(bits ? int(1u << (n & 31)) : n));
        v->IsReadOnly = true;
        script->Add(name, v);
        ++n;
    }
}

void TovScript::AddEnum(const QString &typ, const QString &names)
{
    addEnumValues(this, typ, names, false);
}

void TovScript::AddEnumSet(const QString &typ, const QString &names)
{
    addEnumValues(this, typ, names, true);
}

// A class that is already registered is reused whatever its base. An unknown one is registered
// only if it derives from one of the bases tested below; otherwise nothing is added, not even the
// object.
void TovScript::AddComponent(TvdComponent *form)
{
    if (!form)
        return;
    const QString className = QString::fromLatin1(form->metaObject()->className());
    TovClassVariable *cls = FindClass(className);
    if (!cls) {
        QString ancestor;
        if (form->inherits("TForm") || form->inherits("TvdxBaseForm"))
            ancestor = QStringLiteral("TForm");
        else if (form->inherits("TDataModule"))
            ancestor = QStringLiteral("TDataModule");
        else if (form->inherits("TFrame"))
            ancestor = QStringLiteral("TFrame");
        else
            return;
        cls = AddClass(form->metaObject(), ancestor);
        // FindClass also gives null when the name belongs to something other than a class.
        // AddClass then refuses the name, and the component is left out.
        if (!cls)
            return;
    }
    // Done for a known class too, so components the form has gained since the last call are
    // offered to the class again.
    for (int i = 0; i < form->ComponentCount(); ++i)
        cls->AddComponent(form->Components(i));
    AddObject(form->Name(), form);
}

void TovScript::AddForm(TvdComponent *form)
{
    AddComponent(form);
}

void TovScript::AddMethod(const QString &syntax, TovCallMethodNewEvent callEvent, const QString &category,
                          const QString &description)
{
    // The name comes out of the syntax text, parsed by the helper. Unlike AddVariable there is no
    // check for an existing name, so a second registration is found ahead of the first.
    auto *m = new TovMethodHelper(syntax, this);
    m->OnCallNew = std::move(callEvent);
    m->Category = category;
    m->Description = description.isEmpty() ? m->Name() : description;
    Add(m->Name(), m);
}

void TovScript::AddMethod(const QString &syntax, TovCallMethodEvent callEvent, const QString &category,
                          const QString &description)
{
    // Differs from the overload above only in the slot that receives the callback.
    auto *m = new TovMethodHelper(syntax, this);
    m->OnCall = std::move(callEvent);
    m->Category = category;
    m->Description = description.isEmpty() ? m->Name() : description;
    Add(m->Name(), m);
}

void TovScript::AddObject(const QString &name, QObject *obj)
{
    // A null object is still registered, typed as TObject, so scripts can refer to the name.
    AddVariable(name, obj ? QString::fromLatin1(obj->metaObject()->className()) : QStringLiteral("TObject"),
                Variant::fromObject(obj));
}

void TovScript::AddVariable(const QString &name, const QString &typ, const Variant &value)
{
    // An existing name is left alone and its value is not updated; SetVariables is the call that
    // assigns.
    if (Find(name))
        return;
    const TovVarType t = ovStrToVarType(typ, this);
    TovVariable *v = t == fvtString || t == fvtChar ? new TovStringVariable(name, t, typ) : new TovVariable(name, t, typ);
    v->SetValue(value);
    // Takes the program's handler as it stands now, so OnGetVarValue has to be set before
    // variables are added.
    v->OnGetVarValue = OnGetVarValue;
    Add(name, v);
}

void TovScript::AddType(const QString &typeName, TovVarType parentType)
{
    if (Find(typeName))
        return;
    Add(typeName, new TovTypeVariable(typeName, parentType, QString()));
}

QList<TovScript::ModuleFactory> &TovScript::RTTIModuleFactories()
{
    // Built on the first call, so static initialisers of other units can use it in whatever order
    // they run.
    static QList<ModuleFactory> factories;
    return factories;
}

void TovScript::AddRTTI()
{
    if (m_rttiAdded)
        return;
    // While this is set, every variable a factory adds through Add is stamped as a module item.
    // ClearRTTI and Clear rely on that stamp to tell them from script items.
    m_addedBy = ovAddedByModules;
    for (const ModuleFactory &f : ovRTTIModuleClasses())
        if (TovObject *module = f(this))
            Add(QString(), module);
    m_addedBy = 0;
    m_rttiAdded = true;
}

void TovScript::ClearRTTI()
{
    if (!m_rttiAdded)
        return;
    // Walking backwards keeps the indexes still to come valid after each erase. Empty names sort
    // first, so named items are freed before the module objects.
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        TovObject *o = m_items[size_t(i)].item;
        auto *v = dynamic_cast<TovCustomVariable *>(o);
        const bool module = !v && m_items[size_t(i)].name.isEmpty() && !dynamic_cast<TovCustomEvent *>(o);
        if (module || (v && v->AddedBy == ovAddedByModules))
            freeItem(i);
    }
    m_rttiAdded = false;
}

// ---------------------------------------------------------------------------
void TovScript::Clear()
{
    // The statement tree goes before the items, so that it never stands over items already freed.
    // Module items survive, which spares a new AddRTTI before the next compile. Objects kept by
    // AdoptCreated are not touched here.
    m_statement->Clear();
    LastSourcePos = nullptr;
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        TovObject *o = m_items[size_t(i)].item;
        auto *v = dynamic_cast<TovCustomVariable *>(o);
        if (v && v->AddedBy == ovAddedByModules)
            continue;
        // Binding modules sit under an empty name; event adapters are ours to free.
        if (!v && m_items[size_t(i)].name.isEmpty() && !dynamic_cast<TovCustomEvent *>(o))
            continue;
        freeItem(i);
    }
    m_unitLines.clear();
    ErrorPos.clear();
    ErrorMsg.clear();
    ErrorUnit.clear();
}

void TovScript::AdoptCreated(QObject *obj)
{
    // Objects are kept by the topmost program, so one created inside a procedure or by an Evaluate
    // expression outlives that short-lived program.
    TovScript *root = this;
    while (root->m_parent)
        root = root->m_parent;
    // Objects freed meanwhile leave null guards behind: drop them now and then.
    if (root->m_created.size() >= 64 && root->m_created.size() % 64 == 0)
        std::erase_if(root->m_created, [](const QPointer<QObject> &p) { return p.isNull(); });
    root->m_created.emplace_back(obj);
}

void TovScript::freeCreated()
{
    // Newest first: a later object may refer to an earlier one.
    while (!m_created.empty()) {
        // The guard is copied and popped before the delete, so a destructor that reaches this list
        // finds it consistent. Objects deleted meanwhile read as null, and objects with an owner
        // are left to that owner.
        QPointer<QObject> obj = m_created.back();
        m_created.pop_back();
        if (obj && !ovHasOwner(obj))
            delete obj.data();
    }
}

void TovScript::RemoveItems(TovAddedBy owner)
{
    // Items that are no variables have no AddedBy and stay, whichever owner is given.
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        auto *v = dynamic_cast<TovCustomVariable *>(m_items[size_t(i)].item);
        if (v && v->AddedBy == owner)
            freeItem(i);
    }
}

// Narrower than Clear: items of other owners and the last error stay. The statement tree is
// emptied first for the same reason as there.
void TovScript::ClearItems(TovAddedBy owner)
{
    m_statement->Clear();
    LastSourcePos = nullptr;
    RemoveItems(owner);
    m_unitLines.clear();
}

// ---------------------------------------------------------------------------
bool TovScript::readIL(TovILParser &parser)
{
    return parser.ParseILScript();
}

bool TovScript::Compile()
{
    // The parser reports into ErrorMsg of this program, so an empty message at the end is the sign
    // of success and an old one has to go first.
    ErrorMsg.clear();
    TovILParser parser(this);
    // An unknown language name raises here, so Compile can throw as well as return false.
    parser.SelectLanguage(m_syntaxType);
    if (parser.MakeILScript(m_lines.join(QStringLiteral("\r\n"))))
        readIL(parser);
    if (!ErrorMsg.isEmpty())
        return false;
    ErrorPos.clear();
    return true;
}

// Stops after the intermediate tree is made and never calls readIL, so no statements are built
// from it. If no tree could be made, nothing is written to the stream.
bool TovScript::GetILCode(QIODevice &stream)
{
    ErrorMsg.clear();
    TovILParser parser(this);
    parser.SelectLanguage(m_syntaxType);
    if (parser.MakeILScript(m_lines.join(QStringLiteral("\r\n"))))
        parser.ILScript()->SaveToStream(stream);
    if (!ErrorMsg.isEmpty())
        return false;
    ErrorPos.clear();
    return true;
}

bool TovScript::SetILCode(QIODevice &stream)
{
    ErrorMsg.clear();
    TovILParser parser(this);
    parser.SelectLanguage(m_syntaxType);
    try {
        parser.ILScript()->LoadFromStream(stream);
    } catch (const Exception &e) {
        ErrorMsg = e.message();
        ErrorPos.clear();
        return false;
    }
    // A stream can load without error and still hold some other document, so the root element is
    // checked before statements are built from it.
    if (!parser.ILScript()->Root() || parser.ILScript()->Root()->Name().compare(QLatin1String("program"), Qt::CaseInsensitive) != 0) {
        ErrorMsg = QStringLiteral("Not an intermediate script");
        return false;
    }
    readIL(parser);
    if (!ErrorMsg.isEmpty())
        return false;
    ErrorPos.clear();
    return true;
}

void TovScript::Execute()
{
    // Flags of an earlier run are cleared first, which also means that a Terminate called before
    // Execute has no effect on this run.
    ClearFlag(FlagExit | FlagTerminated | FlagBreak | FlagContinue);
    m_isRunning = true;
    MainProg = true;
    // The guard also clears FlagTerminated on the way out, so after Execute a caller cannot learn
    // from that flag whether the run was stopped.
    FlagReset reset{this};
    m_statement->Execute();
}

// The result tells only whether the script compiled, not how the run ended.
bool TovScript::Run()
{
    const bool ok = Compile();
    if (ok)
        Execute();
    return ok;
}

void TovScript::Terminate()
{
    SetFlag(FlagExit | FlagTerminated);
    // Each procedure has a program of its own with its own flags. The recursion reaches procedures
    // nested at any depth.
    for (TovScript *p : m_procProgs)
        p->Terminate();
}

bool TovScript::PollStop()
{
    // Only the nearest program with a handler is asked, even if it answers no. A yes stops that
    // program and its procedures. Once this program is terminated, the handler is not asked again.
    for (TovScript *p = this; p; p = p->m_parent)
        if (p->OnQueryStop) {
            if (!Terminated() && p->OnQueryStop()) {
                p->Terminate();
                // Programs of Evaluate are no procedures of their parent.
                Terminate();
            }
            break;
        }
    return Terminated();
}

// ---------------------------------------------------------------------------
void TovScript::NotifyRunLine(const QString &unitName, const QString &sourcePos)
{
    // The nearest handler takes the event and outer ones do not see it. It receives the program
    // that is running, not the one that holds the handler.
    for (TovScript *p = this; p; p = p->m_parent)
        if (p->OnRunLine) {
            p->OnRunLine(this, unitName, sourcePos);
            return;
        }
}

QString TovScript::ProgName() const
{
    const TovScript *p = this;
    // Follows the running programs down to the innermost. A program that names itself as running
    // ends the chain, which would otherwise never stop.
    while (p->m_progRunning && p->m_progRunning != p)
        p = p->m_progRunning;
    return p->m_progNameRef ? *p->m_progNameRef : p->m_progName;
}

void TovScript::SetProgName(const QString &name)
{
    TovScript *p = m_progRunning ? m_progRunning : this;
    p->m_progName = name;
    // ProgName prefers the reference, so leaving it set would hide the name just given.
    p->m_progNameRef = nullptr;
}

Variant TovScript::Variables(const QString &name) const
{
    // Reading a procedure item runs it, because GetValue is also how callProc starts a call. Null
    // comes back both for an unknown name and for a null value; FindItemValue can tell them apart.
    if (TovCustomVariable *v = Find(name))
        return v->GetValue();
    return Variant::null();
}

void TovScript::SetVariables(const QString &name, const Variant &value)
{
    // A variable found in a parent or in shared items is assigned there. Only an unknown name
    // creates a new variable, in this program.
    if (TovCustomVariable *v = Find(name))
        v->SetValue(value);
    else
        AddVariable(name, QStringLiteral("Variant"), value);
}

void TovScript::AddCodeLine(const QString &unitName, const QString &pos)
{
    // The part before the colon is the line: "12:5" and "12" both record 12. A position without a
    // number is ignored.
    const int colon = pos.indexOf(QLatin1Char(':'));
    bool ok = false;
    const int line = (colon < 0 ? pos : pos.left(colon)).toInt(&ok);
    if (ok)
        m_unitLines[unitName].insert(line);
}

bool TovScript::IsExecutableLine(int lineN, const QString &unitName) const
{
    // Unit names are matched exactly, including case, unlike item names.
    auto it = m_unitLines.constFind(unitName);
    return it != m_unitLines.constEnd() && it->contains(lineN);
}

// ---------------------------------------------------------------------------
bool TovScript::FindItemType(const QString &name, TovVarType &typ) const
{
    // When the name is unknown, typ keeps the value the caller gave it.
    if (TovCustomVariable *v = Find(name)) {
        typ = v->Typ;
        return true;
    }
    return false;
}

bool TovScript::FindItemValue(const QString &name, Variant &value) const
{
    if (TovCustomVariable *v = Find(name)) {
        value = v->GetValue();
        return true;
    }
    return false;
}

bool TovScript::ClassInherits(const QString &ancestor, const QString &descendant) const
{
    TovClassVariable *a = FindClass(ancestor);
    TovClassVariable *d = FindClass(descendant);
    if (!a || !d || !a->HostClass() || !d->HostClass())
        return false;
    // The walk begins at the descendant itself, so a class counts as inheriting from itself. Meta
    // objects are compared by address, not by name.
    for (const QMetaObject *m = d->HostClass(); m; m = m->superClass())
        if (m == a->HostClass())
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Evaluate and CallFunction.
namespace {
bool isStatement(const QString &n)
{
    // An element not listed here is passed over by collectStatements without a look inside, so
    // wrapperIntact would not notice a new kind of statement until it is added.
    static const char *const kinds[] = {"assignstmt", "callstmt", "ifstmt", "casestmt", "forstmt", "vbforstmt",
                                        "cppforstmt", "whilestmt", "repeatstmt", "trystmt", "break", "continue",
                                        "exit", "return", "with", "delete", "var", "const", "uses", "procedure",
                                        "function"};
    for (const char *k : kinds)
        if (n.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Statements inside an element, looking through blocks.
void collectStatements(const TovXMLItem *e, QList<const TovXMLItem *> &out)
{
    // A statement is taken whole, so those nested in an if or a loop are not counted separately.
    for (int i = 0; i < e->Count(); ++i) {
        const TovXMLItem *c = e->Items(i);
        if (c->Name().compare(QLatin1String("compoundstmt"), Qt::CaseInsensitive) == 0)
            collectStatements(c, out);
        else if (isStatement(c->Name()))
            out.append(c);
    }
}

int countExprChildren(const TovXMLItem *e)
{
    int n = 0;
    for (int i = 0; i < e->Count(); ++i)
        if (e->Items(i)->Name().compare(QLatin1String("expr"), Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

// The wrapper program must be exactly one function whose body is exactly one
// statement giving one expression; anything else means the expression text
// changed the wrapper.
bool wrapperIntact(const TovXMLItem *root)
{
    if (!root)
        return false;
    QList<const TovXMLItem *> top;
    collectStatements(root, top);
    if (top.size() != 1 || top[0]->Name().compare(QLatin1String("function"), Qt::CaseInsensitive) != 0)
        return false;
    QList<const TovXMLItem *> body;
    collectStatements(top[0], body);
    // The end of a function may add its own exit.
    while (body.size() > 1 && body.last()->Parent() == top[0] &&
           body.last()->Name().compare(QLatin1String("exit"), Qt::CaseInsensitive) == 0)
        body.removeLast();
    // With the text "1; x := 2" the body holds two assignments, so the wrapper is refused.
    if (body.size() != 1)
        return false;
    const TovXMLItem *s = body[0];
    if (s->Name().compare(QLatin1String("return"), Qt::CaseInsensitive) == 0)
        return s->Count() == 1 && countExprChildren(s) == 1;
    if (s->Name().compare(QLatin1String("assignstmt"), Qt::CaseInsensitive) == 0) {
        // The first child is the destination and the other the expression. The destination must be
        // plain Result, so that the value really becomes the function's result.
        if (s->Count() != 2 || countExprChildren(s) != 1)
            return false;
        const TovXMLItem *d = s->Items(0);
        return d->Count() == 1 &&
               d->Items(0)->Prop(QStringLiteral("text")).compare(QLatin1String("Result"), Qt::CaseInsensitive) == 0;
    }
    return false;
}
} // namespace

namespace {
// The binding modules an expression of a program without them sees. Creating
// them costs far more than compiling an expression, so each thread prepares
// them once (their items keep call state, so threads do not share them).
TovScript *evaluateModules()
{
    // Keyed by nothing: every program of the thread sees the same modules.
    thread_local std::unique_ptr<TovScript> modules;
    // The instance belongs to the thread and is destroyed when it ends, so the pointer must not be
    // handed to another thread.
    if (!modules) {
        modules = std::make_unique<TovScript>(nullptr);
        modules->AddRTTI();
    }
    return modules.get();
}
} // namespace

// Compiles the expression as the body of a function in a temporary program and runs that. A
// compile failure comes back as the message text, with ok false and m_evaluteRiseError set. An
// exception raised while the expression runs passes through to the caller.
Variant TovScript::Evaluate(const QString &expression, bool *ok)
{
    m_evaluteRiseError = false;
    if (ok)
        *ok = true;
    Variant result = Variant::null();
    // The innermost known program is the parent, so an expression evaluated during a call sees
    // that procedure's locals first.
    TovScript *ctx = m_progRunning ? m_progRunning : this;

    TovScript tmp(nullptr);
    bool modules = false;
    // The thread's modules are attached only if no program in the chain has its own or shared
    // ones; otherwise Find reaches those through the parents.
    for (TovScript *p = ctx; p; p = p->m_parent)
        modules = modules || p->m_rttiAdded || p->m_shared || p->m_sharedSource;
    if (!modules)
        tmp.SetSharedItems(evaluateModules());
    tmp.SetParent(ctx);
    tmp.OnGetVarValue = ctx->OnGetVarValue;
    tmp.UseClassLateBinding = UseClassLateBinding;

    TovRunLineEvent savedRunLine = std::move(OnRunLine);
    // NotifyRunLine climbs the parents, so the lines of the wrapper would be reported to this
    // program's handler. Moving from a handler need not leave it empty, hence the explicit null.
    // The guard below puts it back on every way out.
    OnRunLine = nullptr;
    struct RestoreRunLine {
        TovScript *self;
        TovRunLineEvent &saved;
        ~RestoreRunLine() { self->OnRunLine = std::move(saved); }
    } restore{this, savedRunLine};

    tmp.SetSyntaxType(m_syntaxType);
    QString source;
    const QString lang = m_syntaxType;
    // Each wrapper makes one function that returns the expression. For a + 1 this one reads:
    // function ovEvaluateFUNC: Variant; begin Result := a + 1 end; begin end.
    if (lang.compare(QLatin1String("VevuvaRirivo"), Qt::CaseInsensitive) == 0)
        source = QStringLiteral("function ovEvaluateFUNC: Variant; begin Result := ") + expression +
                 QStringLiteral(" end; begin end.");
    else if (lang.compare(QLatin1String("D++Edirud"), Qt::CaseInsensitive) == 0)
        source = QStringLiteral("Variant ovEvaluateFUNC() { return ") + expression + QStringLiteral("; } {}");
    else if (lang.compare(QLatin1String("DadavOvurid"), Qt::CaseInsensitive) == 0)
        source = QStringLiteral("function ovEvaluateFUNC\r\nreturn ") + expression +
                 QStringLiteral("\r\nend function");
    else if (lang.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0)
        source = QStringLiteral("function ovEvaluateFUNC() { return (") + expression + QStringLiteral("); }");

    auto fail = [&](const QString &message) {
        m_evaluteRiseError = true;
        if (ok)
            *ok = false;
        return Variant(message);
    };
    if (source.isEmpty()) {
        // Selecting the grammar raises for an unknown language name.
        TovILParser probe(&tmp);
        probe.SelectLanguage(m_syntaxType);
        // Reached only for a language that has a grammar but no wrapper above.
        return fail(QStringLiteral("Expressions cannot be evaluated in the language '%1'").arg(m_syntaxType));
    }
    if (expression.trimmed().isEmpty())
        return fail(QStringLiteral("Expression expected"));

    TovILParser parser(&tmp);
    parser.SelectLanguage(m_syntaxType);
    tmp.ErrorMsg.clear();
    if (parser.MakeILScript(source)) {
        // Checked before ParseILScript, so text that changed the wrapper is turned down before any
        // of it becomes statements.
        if (!wrapperIntact(parser.ILScript()->Root()))
            return fail(QStringLiteral("Not a single expression: %1").arg(expression));
        parser.ParseILScript();
    }
    if (!tmp.ErrorMsg.isEmpty())
        return fail(tmp.ErrorMsg);
    // Only the temporary program is searched. In a nested Evaluate an outer temporary program can
    // be among the parents, with a function of the same name.
    TovCustomVariable *f = tmp.FindLocal(QStringLiteral("ovEvaluateFUNC"));
    if (!f || f->ItemKind() != TovCustomVariable::ikProc)
        return fail(QStringLiteral("Not a single expression: %1").arg(expression));
    result = f->GetValue();
    return result;
}

Variant TovScript::callProc(TovProcVariable *proc, Variant *params, bool writeBack)
{
    if (!proc)
        return Variant::null();
    // A procedure has one set of local variables. If it is already running, this call is recursive
    // and the outer call's values are saved first; -1 means nothing was saved.
    const int snap = proc->Executing() ? proc->SaveLocalVariables() : -1;
    Variant result;
    try {
        if (params && params->isArray()) {
            const int lo = params->arrayLowBound(1);
            const int hi = params->arrayHighBound(1);
            // Parameters go by position from the low bound, whatever it is: bounds 1 to 2 fill
            // parameters 0 and 1. An empty array gives 0 and sets none. Fewer arguments than
            // declared are accepted, and the remaining parameters are not set here.
            const int n = hi - lo + 1;
            if (n > proc->ParamCount())
                throw EovRunError(QStringLiteral("Too many arguments for '%1': %2 given, %3 declared")
                                      .arg(proc->Name())
                                      .arg(n)
                                      .arg(proc->ParamCount()));
            for (int i = 0; i < n; ++i)
                proc->GetParam(i)->SetValue(params->arrayGet(lo + i));
        }
        result = proc->GetValue();
        // Has to come before RestoreLocalVariables, which can bring back the outer call's values.
        // Every passed position is written back, however the parameter was declared.
        if (writeBack && params && params->isArray()) {
            const int lo = params->arrayLowBound(1);
            const int hi = params->arrayHighBound(1);
            for (int i = 0; lo + i <= hi && i < proc->ParamCount(); ++i)
                params->arraySet(lo + i, proc->GetParam(i)->GetValue());
        }
    } catch (...) {
        // The locals are restored before the error travels on, so an outer call of the same
        // procedure that catches it finds its own values.
        proc->RestoreLocalVariables(snap, true, nullptr);
        throw;
    }
    proc->RestoreLocalVariables(snap, true, nullptr);
    return result;
}

Variant TovScript::CallFunction(const QString &name, const Variant &params, bool sGlobal)
{
    TovCustomVariable *v = sGlobal ? Find(name) : FindLocal(name);
    // A missing name or an item that is no procedure gives null, the same as a procedure that
    // returns null.
    if (!v || v->ItemKind() != TovCustomVariable::ikProc)
        return Variant::null();
    Variant copy = params;
    return callProc(static_cast<TovProcVariable *>(v), &copy, false);
}

Variant TovScript::CallFunction1(const QString &name, Variant &params, bool sGlobal)
{
    TovCustomVariable *v = sGlobal ? Find(name) : FindLocal(name);
    if (!v || v->ItemKind() != TovCustomVariable::ikProc)
        return Variant::null();
    // The caller's own array is passed, so values the procedure assigned to its parameters show up
    // there after the call.
    return callProc(static_cast<TovProcVariable *>(v), &params, true);
}

Variant TovScript::CallFunction2(TovProcVariable *func, const Variant &params)
{
    Variant copy = params;
    return callProc(func, &copy, false);
}

// ---------------------------------------------------------------------------
namespace {
TovScript *gGlobalScript = nullptr;
// Once set, GlobalScript returns null instead of building a new program during shutdown.
bool gShutdown = false;
QMutex gGlobalMutex;
} // namespace

TovScript *TovScript::GlobalScript()
{
    // The lock is held while AddRTTI runs the module factories. QMutex is not recursive, so a
    // factory that calls GlobalScript would block forever.
    QMutexLocker lock(&gGlobalMutex);
    if (!gGlobalScript && !gShutdown) {
        gGlobalScript = new TovScript(nullptr);
        gGlobalScript->AddRTTI();
        // Connected only when the program is created, so the application object must exist by then
        // for it to be freed at quit. The pointer returned is no longer valid after aboutToQuit.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                QMutexLocker l(&gGlobalMutex);
                gShutdown = true;
                delete gGlobalScript;
                gGlobalScript = nullptr;
            });
    }
    return gGlobalScript;
}

bool TovScript::GlobalScriptCreated()
{
    // Asks without creating. The answer is false again once the application has quit and the
    // program was freed.
    QMutexLocker lock(&gGlobalMutex);
    return gGlobalScript != nullptr;
}
