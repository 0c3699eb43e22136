// Building program objects from the intermediate script: declarations, statements,
// expressions and designators, with every compile-time check.
#include "script/ov_iilparser.h"

#include "script/ov_iclasses.h"
#include "script/ov_iconst.h"
#include "script/ov_idisp.h"
#include "script/ov_iexpression.h"
#include "script/ov_itools.h"

#include <memory>

namespace {

// Element names and operator texts go through this before comparison, so every literal they are
// compared with in this code has to be lowercase.
inline QString lc(const QString &s) { return s.toLower(); }

// Wraps the name in single quotes and adds no space, so msg must bring its own separator: a
// message ending in a space followed by x gives that message, the space, then 'x'.
QString quoted(const QString &msg, const QString &name)
{
    return msg + QLatin1Char('\'') + name + QLatin1Char('\'');
}

// Keeps a statement until it is complete, then hands it to its list.
template <class T>
using Owned = std::unique_ptr<T>;

// A class variable starts as the number 0, not as null. The designator code therefore treats an
// ordinal zero the same as an empty value when it asks whether an object is present yet. Types
// without a case of their own, Variant among them, start as null, which later sends member access
// on them to late binding.
Variant initialValue(TovVarType typ)
{
    switch (typ) {
    case fvtBool:
        return Variant(false);
    case fvtChar:
    case fvtString:
        return Variant(QString());
    case fvtInt:
    case fvtFloat:
    case fvtClass:
        return Variant(0);
    case fvtInt64:
        return Variant::fromInt64(0);
    default:
        return Variant::null();
    }
}

} // namespace

// The reader proper; a friend of the translator so it shares its state.
class TovILReader {
public:
    // FProgram becomes null when the translator's program is not a TovScript. ParseILScript
    // refuses such a program before it creates a reader, because append and readUses use the
    // pointer without a check.
    explicit TovILReader(TovILParser &p) : P(p), FProgram(dynamic_cast<TovScript *>(p.m_program)) {}

    void readBlock(TovXMLItem *e, TovScript *prog);
    TovDesignator *designator(TovXMLItem *xi, TovScript *prog, TovEmitOp emitOp);

private:
    // Records where an error would be reported. An element without a pos attribute leaves the
    // previous position standing, so a failure there is reported at the last element that had one.
    void setPos(const TovXMLItem *x)
    {
        const QString pos = x->Prop(QStringLiteral("pos"));
        if (!pos.isEmpty())
            P.m_errorPos = pos;
    }
    // The exception carries the message alone. The position is whatever m_errorPos holds at that
    // moment, so callers that have read child elements in between call setPos again before
    // failing.
    [[noreturn]] void fail(const QString &msg) { throw Exception(msg); }

    void declarePass(TovXMLItem *e, TovScript *prog);
    void declareProc(TovXMLItem *xi, TovScript *prog);
    void readParams(TovXMLItem *xi, TovProcVariable *proc);
    void dispatch(TovXMLItem *xi, TovScript *prog, TovStatement *list);
    void dispatchChildren(TovXMLItem *xi, TovScript *prog, TovStatement *list, int from = 0)
    {
        for (int i = from; i < xi->Count(); ++i)
            dispatch(xi->Items(i), prog, list);
    }
    // Code lines are registered with the main program, not with prog, so statements inside
    // routines and used units are collected in one place and told apart by unit name. The list
    // takes the raw pointer, which is why callers pass a released Owned.
    void append(TovStatement *list, TovStatement *stmt, const QString &pos)
    {
        list->AddStatement(stmt);
        FProgram->AddCodeLine(P.m_unitName, pos);
    }

    void readAssign(TovXMLItem *xi, TovScript *prog, TovStatement *list);
    void readVar(TovXMLItem *xi, TovScript *prog, TovStatement *list, TovProcVariable *paramsOf = nullptr,
                 bool varParams = false);
    void readConst(TovXMLItem *xi, TovScript *prog);
    void readUses(TovXMLItem *xi, TovScript *prog);
    void readWith(TovXMLItem *xi, TovScript *prog, TovStatement *list);
    template <class T>
    void readFor(TovXMLItem *xi, TovScript *prog, TovStatement *list, bool vb);

    // Shape of the flat operand/operator sequence, checked as it is read so a
    // stored script cannot hand the tree builder a sequence it cannot place.
    struct ExprShape {
        // True at the start, after a binary operator, after an opening bracket and after a prefix
        // operator; false once an operand or a closing bracket has been read.
        bool expectOperand = true;
        // Brackets opened and not yet closed. It must be zero at the end of the expression, and a
        // closing bracket is refused while it is zero.
        int open = 0;
        // Set by the first operand. An expression without an operand still has expectOperand true
        // at its end, and this flag lets it pass the final check as an empty expression.
        bool any = false;
    };
    TovExpression *expression(TovXMLItem *xi, TovScript *prog);
    void walkExpr(TovXMLItem *xi, TovExpression *e, TovScript *prog, ExprShape &shape);
    // Has to be called before the operand is added to the expression: two operands in a row, such
    // as a followed by b, fail here because expectOperand is already false.
    void operand(ExprShape &shape)
    {
        if (!shape.expectOperand)
            fail(SSyntaxError);
        shape.expectOperand = false;
        shape.any = true;
    }
    TovSetExpression *readSet(TovXMLItem *xi, TovScript *prog);

    void resolveType(const QString &name, TovScript *prog, TovVarType &typ, QString &typeName);
    void checkRedeclared(TovScript *prog, const QString &name)
    {
        if (prog->FindLocal(name))
            fail(quoted(SIdRedeclared, name));
    }
    void checkTypes(TovCustomVariable *target, TovCustomVariable *value, TovScript *prog);
    TovCustomVariable *findOrDeclare(const QString &name, TovScript *prog);
    TovDesignator *finishDesignator(Owned<TovDesignator> d, TovScript *prog, bool checkArgs);
    TovCustomVariable *builtinHelper(TovScript *prog, bool array);
    Variant compileTimeValue(TovCustomVariable *item);

    // Stored intermediate scripts may nest without bound; the reader recurses.
    struct Depth {
        explicit Depth(TovILReader &r) : r(r)
        {
            // The test comes before the increment because a constructor that throws gets no
            // destructor call. Counting first would leave m_depth one too high after the failure.
            if (r.m_depth >= MaxDepth)
                throw Exception(SNestingTooDeep);
            ++r.m_depth;
        }
        ~Depth() { --r.m_depth; }
        TovILReader &r;
    };
    // Counted separately from the translator's own limit of 3000. Statements, declaration passes,
    // expressions and designators share the one counter, so a call nested in an argument costs two
    // levels, one for its designator and one for the argument expression. About 500 nested calls
    // fit.
    static constexpr int MaxDepth = 1000;

    TovILParser &P;
    TovScript *FProgram;
    int m_depth = 0;
};

// ---------------------------------------------------------------- blocks

void TovILReader::readBlock(TovXMLItem *e, TovScript *prog)
{
    // Blocks nest, since routines and used units are read through this method too. The outer root
    // must come back even after an exception, because resolveType looks for type aliases under
    // m_progRoot and a unit's document is destroyed once readUses ends.
    TovXMLItem *saved = P.m_progRoot;
    P.m_progRoot = e;
    try {
        // All routines of the block are declared before a statement is read, so a call may appear
        // earlier in the text than the routine it names. The bodies are filled in during
        // dispatchChildren, when the routine elements are met again.
        declarePass(e, prog);
        dispatchChildren(e, prog, prog->Statement());
    } catch (...) {
        P.m_progRoot = saved;
        throw;
    }
    P.m_progRoot = saved;
}

// Goes down into compound statements but not into routines. A routine nested in another is
// declared when the outer body is read, because readBlock runs this pass again with the outer
// routine's own program.
void TovILReader::declarePass(TovXMLItem *e, TovScript *prog)
{
    Depth depth(*this);
    for (int i = 0; i < e->Count(); ++i) {
        TovXMLItem *c = e->Items(i);
        const QString n = lc(c->Name());
        if (n == QLatin1String("procedure") || n == QLatin1String("function"))
            declareProc(c, prog);
        else if (n == QLatin1String("compoundstmt"))
            declarePass(c, prog);
    }
}

void TovILReader::declareProc(TovXMLItem *xi, TovScript *prog)
{
    setPos(xi);
    const bool isFunction = lc(xi->Name()) == QLatin1String("function");
    QString name;
    TovVarType typ = fvtInt;
    QString typeName;
    bool isFunc = false;
    if (!isFunction) {
        if (xi->Count() > 0)
            name = xi->Items(0)->Prop(QStringLiteral("text"));
    } else {
        // A function element starts as returning Variant, which stands if no type child follows.
        // The type void turns it back into what a procedure element gives: typ fvtInt, an empty
        // type name and isFunc false.
        typ = fvtVariant;
        typeName = QStringLiteral("Variant");
        isFunc = true;
        for (int i = 0; i < xi->Count(); ++i) {
            TovXMLItem *c = xi->Items(i);
            const QString n = lc(c->Name());
            if (n == QLatin1String("name")) {
                name = c->Prop(QStringLiteral("text"));
            } else if (n == QLatin1String("type")) {
                setPos(c);
                const QString t = c->Prop(QStringLiteral("text"));
                if (t.compare(QLatin1String("void"), Qt::CaseInsensitive) == 0) {
                    isFunc = false;
                    typ = fvtInt;
                    typeName.clear();
                } else {
                    resolveType(t, prog, typ, typeName);
                }
            }
        }
    }
    // Reading the type child may have moved the error position, so it is set back and a
    // redeclaration is reported at the routine itself.
    setPos(xi);
    checkRedeclared(prog, name);
    auto *proc = new TovProcVariable(name, typ, typeName, prog, isFunc);
    proc->SourcePos = xi->Prop(QStringLiteral("pos"));
    proc->SourceUnit = P.m_unitName;
    // The routine is registered before its parameters are read. Parameters go into the routine's
    // own program, proc->Prog(), so their names are checked for redeclaration there and may repeat
    // names used in prog.
    prog->Add(name, proc);
    const int pi = xi->Find(QStringLiteral("parameters"));
    if (pi >= 0)
        readParams(xi->Items(pi), proc);
}

void TovILReader::readParams(TovXMLItem *xi, TovProcVariable *proc)
{
    // The flag covers just the next var group. With the children varparams, var(a, b), var(c), the
    // names a and b are marked as var parameters and c is not.
    bool varParams = false;
    for (int i = 0; i < xi->Count(); ++i) {
        TovXMLItem *c = xi->Items(i);
        const QString n = lc(c->Name());
        if (n == QLatin1String("varparams")) {
            varParams = true;
        } else if (n == QLatin1String("var")) {
            readVar(c, proc->Prog(), nullptr, proc, varParams);
            varParams = false;
        }
    }
}

// ---------------------------------------------------------------- statements

void TovILReader::dispatch(TovXMLItem *xi, TovScript *prog, TovStatement *list)
{
    Depth depth(*this);
    setPos(xi);
    const QString n = lc(xi->Name());
    const QString pos = xi->Prop(QStringLiteral("pos"));
    const QString &unit = P.m_unitName;
    // Gives null for an absent child. The designator and expression readers turn that null into a
    // compile error, while optional parts are tested before use.
    auto child = [xi](int i) { return i < xi->Count() ? xi->Items(i) : nullptr; };

    if (n == QLatin1String("assignstmt")) {
        readAssign(xi, prog, list);
    } else if (n == QLatin1String("callstmt")) {
        Owned<TovCallStmt> s(new TovCallStmt(prog, unit, pos));
        s->SetDesignator(designator(child(0), prog, emNone));
        // A second child is an operator applied to the designator itself, so the call then counts
        // as a write and a read-only target is refused. The position is set back to the statement
        // first, because reading the designator has moved it.
        if (TovXMLItem *m = child(1)) {
            s->Modificator = m->Prop(QStringLiteral("text"));
            if (s->Designator()->IsReadOnly) {
                setPos(xi);
                fail(SLeftCantAssigned);
            }
        }
        append(list, s.release(), pos);
    } else if (n == QLatin1String("ifstmt")) {
        Owned<TovIfStmt> s(new TovIfStmt(prog, unit, pos));
        s->SetCondition(expression(child(0), prog));
        // The then branch is stored in the if statement's own list and the else branch in
        // ElseStmt. Children are recognised by name, so a missing branch leaves its list empty.
        for (int i = 1; i < xi->Count(); ++i) {
            const QString cn = lc(xi->Items(i)->Name());
            if (cn == QLatin1String("thenstmt"))
                dispatchChildren(xi->Items(i), prog, s.get());
            else if (cn == QLatin1String("elsestmt"))
                dispatchChildren(xi->Items(i), prog, s->ElseStmt());
        }
        append(list, s.release(), pos);
    } else if (n == QLatin1String("casestmt")) {
        Owned<TovCaseStmt> s(new TovCaseStmt(prog, unit, pos));
        s->SetCondition(expression(child(0), prog));
        for (int i = 1; i < xi->Count(); ++i) {
            TovXMLItem *c = xi->Items(i);
            if (lc(c->Name()) == QLatin1String("caseselector")) {
                // A selector needs exactly two children, the set of values and the statement to
                // run; one of another shape is skipped.
                if (c->Count() != 2)
                    continue;
                setPos(c);
                const QString cpos = c->Prop(QStringLiteral("pos"));
                Owned<TovCaseSelector> sel(new TovCaseSelector(prog, unit, cpos));
                sel->SetSetExpression(readSet(c->Items(0), prog));
                dispatch(c->Items(1), prog, sel.get());
                // Added straight to the case statement instead of through append, so no code line
                // is registered for the selector itself. The statement inside it registers its own
                // through dispatch.
                s->AddStatement(sel.release());
            } else if (i == xi->Count() - 1) {
                // A child that is not a selector counts as the else part only in last place.
                dispatch(c, prog, s->ElseStmt());
            }
        }
        append(list, s.release(), pos);
    } else if (n == QLatin1String("forstmt")) {
        readFor<TovForStmt>(xi, prog, list, false);
    } else if (n == QLatin1String("vbforstmt")) {
        readFor<TovVbForStmt>(xi, prog, list, true);
    } else if (n == QLatin1String("cppforstmt")) {
        Owned<TovCppForStmt> s(new TovCppForStmt(prog, unit, pos));
        // The four children are told apart by position: 0 is the start statement, 1 the condition,
        // 2 the step statement and 3 the body. Each may be missing only if all those after it are
        // missing too.
        if (TovXMLItem *c = child(0))
            dispatch(c, prog, s->FirstStmt());
        if (TovXMLItem *c = child(1))
            s->SetCondition(expression(c, prog));
        if (TovXMLItem *c = child(2))
            dispatch(c, prog, s->SecondStmt());
        if (TovXMLItem *c = child(3))
            dispatch(c, prog, s.get());
        append(list, s.release(), pos);
    } else if (n == QLatin1String("whilestmt")) {
        Owned<TovWhileStmt> s(new TovWhileStmt(prog, unit, pos));
        s->SetCondition(expression(child(0), prog));
        if (TovXMLItem *c = child(1))
            dispatch(c, prog, s.get());
        append(list, s.release(), pos);
    } else if (n == QLatin1String("repeatstmt")) {
        Owned<TovRepeatStmt> s(new TovRepeatStmt(prog, unit, pos));
        // The condition comes last, optionally followed by an inverse marker. With the children
        // s1, s2, expr, inverse, cond goes from 3 to 2, so items 0 and 1 form the body and item 2
        // is the condition.
        int cond = xi->Count() - 1;
        if (cond >= 0 && lc(xi->Items(cond)->Name()) == QLatin1String("inverse")) {
            s->InverseCondition = true;
            --cond;
        }
        for (int i = 0; i < cond; ++i)
            dispatch(xi->Items(i), prog, s.get());
        if (cond >= 0)
            s->SetCondition(expression(xi->Items(cond), prog));
        append(list, s.release(), pos);
    } else if (n == QLatin1String("trystmt")) {
        Owned<TovTryStmt> s(new TovTryStmt(prog, unit, pos));
        // Except and finally blocks both fill ExceptStmt, and IsExcept alone tells them apart. The
        // remaining children form the protected body.
        for (int i = 0; i < xi->Count(); ++i) {
            TovXMLItem *c = xi->Items(i);
            const QString cn = lc(c->Name());
            if (cn == QLatin1String("exceptstmt")) {
                s->IsExcept = true;
                dispatchChildren(c, prog, s->ExceptStmt());
            } else if (cn == QLatin1String("finallystmt")) {
                dispatchChildren(c, prog, s->ExceptStmt());
            } else {
                dispatch(c, prog, s.get());
            }
        }
        append(list, s.release(), pos);
    } else if (n == QLatin1String("break")) {
        append(list, new TovBreakStmt(prog, unit, pos), pos);
    } else if (n == QLatin1String("continue")) {
        append(list, new TovContinueStmt(prog, unit, pos), pos);
    } else if (n == QLatin1String("exit")) {
        append(list, new TovExitStmt(prog, unit, pos), pos);
    } else if (n == QLatin1String("return")) {
        // A return with a value is rewritten in the tree as an assignment to Result followed by an
        // exit. The new designator goes in front of the expression, which gives readAssign the two
        // children it expects. The tree stays changed, but a second reading finds two children and
        // inserts nothing more.
        if (xi->Count() == 1) {
            TovXMLItem *e = xi->Items(0);
            auto *d = new TovXMLItem;
            d->SetName(QStringLiteral("dsgn"));
            d->SetProp(QStringLiteral("pos"), e->Prop(QStringLiteral("pos")));
            TovXMLItem *node = d->Add();
            node->SetName(QStringLiteral("node"));
            node->SetProp(QStringLiteral("text"), QStringLiteral("Result"));
            node->SetProp(QStringLiteral("pos"), e->Prop(QStringLiteral("pos")));
            xi->InsertItem(0, d);
        }
        if (xi->Count() == 2)
            readAssign(xi, prog, list);
        // Reading the value has moved the error position into the expression, so it is set back to
        // the return statement before the exit is added.
        setPos(xi);
        append(list, new TovExitStmt(prog, unit, pos), pos);
    } else if (n == QLatin1String("with")) {
        readWith(xi, prog, list);
    } else if (n == QLatin1String("delete")) {
        Owned<TovCallStmt> s(new TovCallStmt(prog, unit, pos));
        s->SetDesignator(designator(child(0), prog, emFree));
        append(list, s.release(), pos);
    } else if (n == QLatin1String("compoundstmt")) {
        // Adds no statement of its own: the children go straight into the surrounding list.
        // Variables declared inside therefore belong to prog and share its names, with no scope
        // for the block.
        dispatchChildren(xi, prog, list);
    } else if (n == QLatin1String("uses")) {
        readUses(xi, prog);
    } else if (n == QLatin1String("var")) {
        readVar(xi, prog, list);
    } else if (n == QLatin1String("const")) {
        readConst(xi, prog);
    } else if (n == QLatin1String("procedure") || n == QLatin1String("function")) {
        const int ni = xi->Find(QStringLiteral("name"));
        const QString name = ni >= 0 ? xi->Items(ni)->Prop(QStringLiteral("text")) : QString();
        // The routine was registered by declarePass, and its body is read here into the program it
        // already owns. The lookup is confined to prog so that a routine of the same name in an
        // outer program is not filled by mistake.
        auto *proc = dynamic_cast<TovProcVariable *>(prog->FindLocal(name));
        if (proc)
            readBlock(xi, proc->Prog());
    }
}

void TovILReader::readAssign(TovXMLItem *xi, TovScript *prog, TovStatement *list)
{
    const QString pos = xi->Prop(QStringLiteral("pos"));
    if (xi->Count() < 2)
        return;
    Owned<TovDesignator> d(designator(xi->Items(0), prog, emNone));
    int idx = 1;
    QString modif;
    // The optional modificator sits between target and value. The children target, modificator +,
    // expression make the value index 2; without the modificator it is 1.
    if (lc(xi->Items(1)->Name()) == QLatin1String("modificator")) {
        modif = xi->Items(1)->Prop(QStringLiteral("text"));
        idx = 2;
    }
    if (idx >= xi->Count())
        return;
    Owned<TovExpression> e(expression(xi->Items(idx), prog));
    if (d->IsReadOnly) {
        setPos(xi);
        fail(SLeftCantAssigned);
    }
    // Must run before Optimize and JoinTerms below, so that the types are compared while the
    // expression is still as written.
    checkTypes(d.get(), e.get(), prog);
    std::vector<TovJoinTerm> joined;
    if (modif.isEmpty()) {
        // With no operator in the source, the expression is asked whether it can be turned into
        // one. A non-empty answer picks the statement class below just as a written operator
        // would. Only when there is none, and the target is a plain variable, are join terms
        // tried.
        modif = e->Optimize(d.get()).trimmed();
        if (modif.isEmpty() && d->Kind() == dkVariable)
            joined = e->JoinTerms(d->RefItem);
    }
    Owned<TovAssignmentStmt> s;
    // Join terms win over the operator classes. They can be present only while modif is empty, so
    // the two never compete. An operator text without a branch of its own ends in the plain
    // assignment.
    if (!joined.empty()) {
        auto *join = new TovAssignJoinStmt(prog, P.m_unitName, pos);
        join->SetTerms(std::move(joined));
        s.reset(join);
    } else if (modif == QLatin1String("+"))
        s.reset(new TovAssignPlusStmt(prog, P.m_unitName, pos));
    else if (modif == QLatin1String("-"))
        s.reset(new TovAssignMinusStmt(prog, P.m_unitName, pos));
    else if (modif == QLatin1String("*"))
        s.reset(new TovAssignMulStmt(prog, P.m_unitName, pos));
    else if (modif == QLatin1String("/"))
        s.reset(new TovAssignDivStmt(prog, P.m_unitName, pos));
    else if (modif == QLatin1String("&"))
        s.reset(new TovAssignCatStmt(prog, P.m_unitName, pos));
    else
        s.reset(new TovAssignmentStmt(prog, P.m_unitName, pos));
    // Both objects pass to the statement, so d and e are null from here on. Optimize on the
    // statement comes last because it needs the target and the value in place.
    s->SetDesignator(d.release());
    s->SetExpression(e.release());
    s->Optimize();
    append(list, s.release(), pos);
}

template <class T>
void TovILReader::readFor(TovXMLItem *xi, TovScript *prog, TovStatement *list, bool vb)
{
    const QString pos = xi->Prop(QStringLiteral("pos"));
    Owned<T> s(new T(prog, P.m_unitName, pos));
    if (xi->Count() < 3)
        return;
    TovXMLItem *id = xi->Items(0);
    setPos(id);
    // The loop variable is looked up like any other name, so in a language that needs no
    // declarations it is created here as a Variant, which the type test below accepts.
    TovCustomVariable *item = findOrDeclare(id->Prop(QStringLiteral("text")), prog);
    auto *v = dynamic_cast<TovVariable *>(item);
    if (!v || !(v->Typ == fvtInt || v->Typ == fvtFloat || v->Typ == fvtVariant || v->Typ == fvtInt64))
        fail(SForError);
    s->SetVariable(v);
    Owned<TovExpression> b(expression(xi->Items(1), prog));
    checkTypes(v, b.get(), prog);
    s->SetBeginValue(b.release());
    int i = 2;
    // Outside the vb form, the element after the start value may be a direction marker; downto
    // sets Down. Further elements are skipped up to the next expr, which is the end value. In the
    // vb form the end value follows the start value directly.
    if (!vb) {
        if (lc(xi->Items(i)->Name()) == QLatin1String("downto")) {
            s->Down = true;
            ++i;
        }
        while (i < xi->Count() && lc(xi->Items(i)->Name()) != QLatin1String("expr"))
            ++i;
    }
    if (i >= xi->Count())
        return;
    Owned<TovExpression> en(expression(xi->Items(i), prog));
    checkTypes(v, en.get(), prog);
    s->SetEndValue(en.release());
    ++i;
    // The step is optional and is told from the body by its element name. With ident, expr, expr,
    // expr, statement the fourth child is the step; with ident, expr, expr, statement the loop
    // body follows at once. Only the vb statement type has SetStep, hence the compile-time branch.
    if constexpr (std::is_same_v<T, TovVbForStmt>) {
        if (i < xi->Count() && lc(xi->Items(i)->Name()) == QLatin1String("expr")) {
            Owned<TovExpression> st(expression(xi->Items(i), prog));
            checkTypes(v, st.get(), prog);
            s->SetStep(st.release());
            ++i;
        }
    }
    if (i < xi->Count())
        dispatch(xi->Items(i), prog, s.get());
    append(list, s.release(), pos);
}

void TovILReader::readWith(TovXMLItem *xi, TovScript *prog, TovStatement *list)
{
    // Entries above this size belong to this statement and are removed at its end, also on
    // failure. Otherwise names after the body would still be looked up in its objects.
    const int before = int(P.m_withList.size());
    try {
        // The objects, then the body (absent for an empty statement).
        const int n = xi->Count();
        // A last child that is itself a designator means there is no body, and all the children
        // are then objects.
        const bool hasBody = n > 0 && lc(xi->Items(n - 1)->Name()) != QLatin1String("dsgn");
        // Objects are opened one after another, each registered before the next is read. In a with
        // statement over a and b, the name b may therefore be a member of a.
        for (int i = 0; i < (hasBody ? n - 1 : n); ++i) {
            TovXMLItem *c = xi->Items(i);
            if (lc(c->Name()) != QLatin1String("dsgn"))
                continue;
            const QString pos = c->Prop(QStringLiteral("pos"));
            Owned<TovDesignator> d(designator(c, prog, emNone));
            if (d->Typ != fvtClass && d->Typ != fvtVariant) {
                setPos(c);
                fail(SClassRequired);
            }
            QString name;
            // Takes the first free number. The hidden variables stay in the program after their
            // with statement ends, so a second one in the same program gets _WithList_1. Open
            // entries are checked as well, since FindLocal on prog does not cover those opened
            // while another program was being read.
            for (int k = 0;; ++k) {
                name = QStringLiteral("_WithList_%1").arg(k);
                bool used = prog->FindLocal(name) != nullptr;
                for (const auto &w : P.m_withList)
                    used = used || w.name.compare(name, Qt::CaseInsensitive) == 0;
                if (!used)
                    break;
            }
            auto *v = new TovVariable(name, d->Typ, d->TypeName);
            prog->Add(name, v);
            Owned<TovWithStmt> s(new TovWithStmt(prog, P.m_unitName, pos));
            s->SetDesignator(d.release());
            s->SetVariable(v);
            P.m_withList.append({name, s.get()});
            append(list, s.release(), pos);
        }
        if (hasBody)
            dispatch(xi->Items(n - 1), prog, list);
    } catch (...) {
        P.m_withList.resize(before);
        throw;
    }
    P.m_withList.resize(before);
}

void TovILReader::readUses(TovXMLItem *xi, TovScript *prog)
{
    const QString saved = P.m_unitName;
    const QString unit = xi->Prop(QStringLiteral("unit"));
    P.m_unitName = unit;
    try {
        // Each unit is read once, and its name enters the list before its content is read. If A
        // uses B and B uses A, the second mention of A finds it listed and stops the recursion.
        bool known = false;
        for (const QString &u : std::as_const(P.m_usesList))
            known = known || u.compare(unit, Qt::CaseInsensitive) == 0;
        if (!known) {
            P.m_usesList.append(unit);
            QString text;
            if (FProgram->OnGetILUnit)
                FProgram->OnGetILUnit(FProgram, unit, text);
            // Text supplied by the event replaces the blocks stored inside the uses element.
            // Either way the unit is read into the same prog, so its declarations become names of
            // the program that uses it.
            if (!text.isEmpty()) {
                // This document lives only until the unit has been read. Program objects must not
                // keep pointers into it, which is why late-bound designators store a copy of their
                // element.
                TovXMLDocument doc;
                doc.LoadFromBytes(text.toUtf8());
                readBlock(doc.Root(), prog);
            } else {
                for (int i = 0; i < xi->Count(); ++i)
                    readBlock(xi->Items(i), prog);
            }
        }
    } catch (...) {
        // Keep the unit name for the error report.
        throw;
    }
    P.m_unitName = saved;
}

// ---------------------------------------------------------------- declarations

void TovILReader::resolveType(const QString &name, TovScript *prog, TovVarType &typ, QString &typeName)
{
    QString t = name;
    // Replaces t once, with the type attribute of the entry whose name matches regardless of case.
    // The result is not looked up again, so an alias of an alias is not followed.
    auto alias = [&t](const TovXMLItem *types) {
        if (!types)
            return false;
        for (int i = 0; i < types->Count(); ++i)
            if (types->Items(i)->Name().compare(t, Qt::CaseInsensitive) == 0) {
                t = types->Items(i)->Prop(QStringLiteral("type"));
                return true;
            }
        return false;
    };
    bool found = false;
    // Aliases of the block being read come before those of the grammar, and the grammar is asked
    // only if the block has no match. A name without an alias is used as it stands.
    if (P.m_progRoot) {
        const int ti = P.m_progRoot->Find(QStringLiteral("types"));
        if (ti >= 0)
            found = alias(P.m_progRoot->Items(ti));
    }
    if (!found && P.Grammar()) {
        const int ti = P.Grammar()->Root()->Find(QStringLiteral("types"));
        if (ti >= 0)
            alias(P.Grammar()->Root()->Items(ti));
    }
    TovCustomVariable *item = prog->Find(t);
    if (!item)
        fail(quoted(SUnknownType, t));
    typ = item->Typ;
    // For a class the registered name is taken, so the spelling in the source does not matter. An
    // enumeration item with a type name of its own passes that name on, since the item found need
    // not be called like its type.
    typeName = item->AsClass() ? item->Name() : t;
    if (item->AsClass() == nullptr && typ == fvtEnum && !item->TypeName.isEmpty())
        typeName = item->TypeName;
}

void TovILReader::readVar(TovXMLItem *xi, TovScript *prog, TovStatement *list, TovProcVariable *paramsOf,
                          bool varParams)
{
    TovVarType typ = fvtVariant;
    QString typeName = QStringLiteral("Variant");
    const int ti = xi->Find(QStringLiteral("type"));
    if (ti >= 0) {
        setPos(xi->Items(ti));
        resolveType(xi->Items(ti)->Prop(QStringLiteral("text")), prog, typ, typeName);
    }
    // A type at index 0 means each name may carry its own array and init parts. A type at a later
    // index means the names come first and share the parts that follow them.
    const bool typeAfterNames = ti > 0;
    // Once a varparam element sets this, it holds for the names after it in this group. A
    // varparams element read by readParams sets it for the whole group.
    bool isVar = varParams;
    for (int i = 0; i < xi->Count(); ++i) {
        TovXMLItem *id = xi->Items(i);
        const QString cn = lc(id->Name());
        if (cn == QLatin1String("varparam")) {
            isVar = true;
            continue;
        }
        if (cn != QLatin1String("ident"))
            continue;
        setPos(id);
        const QString name = id->Prop(QStringLiteral("text"));
        checkRedeclared(prog, name);

        TovXMLItem *arrayEl = nullptr;
        TovXMLItem *initEl = nullptr;
        // Collects the array and init parts that apply to this name. With the type in front, the
        // scan stops at the next ident, so in type, a, array, b, init the array goes to a and the
        // init to b. With the type behind the names, it runs to the end and later names see the
        // same parts.
        for (int k = i + 1; k < xi->Count(); ++k) {
            TovXMLItem *c = xi->Items(k);
            const QString n = lc(c->Name());
            if (n == QLatin1String("ident") && !typeAfterNames)
                break;
            if (n == QLatin1String("array"))
                arrayEl = c;
            else if (n == QLatin1String("init"))
                initEl = c;
        }

        TovVarType vt = typ;
        Variant value = initialValue(typ);
        TovArrayHelper *helper = nullptr;
        if (arrayEl) {
            QList<int> bounds;
            for (int k = 0; k < arrayEl->Count(); ++k) {
                TovXMLItem *dim = arrayEl->Items(k);
                if (lc(dim->Name()) != QLatin1String("dim"))
                    continue;
                QList<TovXMLItem *> ex;
                for (int m = 0; m < dim->Count(); ++m)
                    if (lc(dim->Items(m)->Name()) == QLatin1String("expr"))
                        ex.append(dim->Items(m));
                // Bounds are stored as low and high pairs and are computed now, so their
                // expressions must have a value at compile time. Two expressions 1 and 5 give
                // 1..5; one expression 10 is a count and gives 0..9. An array without dimensions
                // gets the single index 0.
                if (ex.size() >= 2) {
                    Owned<TovExpression> lo(expression(ex[0], prog)), hi(expression(ex[1], prog));
                    bounds << lo->GetValue().toInt() << hi->GetValue().toInt();
                } else if (ex.size() == 1) {
                    Owned<TovExpression> cnt(expression(ex[0], prog));
                    bounds << 0 << cnt->GetValue().toInt() - 1;
                }
            }
            if (bounds.isEmpty())
                bounds << 0 << 0;
            value = Variant::createArray(std::span<const int>(bounds.constData(), size_t(bounds.size())), varVariant);
            // Four bounds make two dimensions. The elements are created as variants whatever the
            // declared type, and the helper keeps that type. The helper is added under an empty
            // name, which findOrDeclare refuses, and is reached through the variable's RefItem
            // instead.
            helper = new TovArrayHelper(QString(), int(bounds.size() / 2), typ, typeName);
            prog->Add(QString(), helper);
            vt = fvtArray;
        }

        if (paramsOf) {
            auto *param = new TovParamItem(name, vt, typeName, initEl != nullptr, isVar);
            Owned<TovParamItem> guard(param);
            param->RefItem = helper;
            param->SourcePos = id->Prop(QStringLiteral("pos"));
            param->SourceUnit = P.m_unitName;
            param->SetValue(value);
            // The default is evaluated here, once, and not at each call. DefValue then holds it,
            // and finishDesignator passes it for arguments left out. Without an init part DefValue
            // is the initial value of the type.
            if (initEl && initEl->Count() > 0) {
                Owned<TovExpression> e(expression(initEl->Items(0), prog));
                checkTypes(param, e.get(), prog);
                param->SetValue(e->GetValue());
            }
            param->DefValue = param->Value();
            // The same object is entered twice: in the routine's parameter list, which calls use
            // by position, and in the routine's program, where the body finds it by name. The
            // guard lets go at the first entry.
            paramsOf->Add(guard.release());
            prog->Add(name, param);
            continue;
        }

        TovVariable *v = (vt == fvtChar || vt == fvtString) ? new TovStringVariable(name, vt, typeName)
                                                            : new TovVariable(name, vt, typeName);
        Owned<TovVariable> guard(v);
        v->RefItem = helper;
        v->SetValue(value);
        v->SourcePos = id->Prop(QStringLiteral("pos"));
        v->SourceUnit = P.m_unitName;
        v->OnGetVarValue = prog->OnGetVarValue;
        if (initEl && initEl->Count() > 0 && list) {
            const QString pos = initEl->Prop(QStringLiteral("pos")).isEmpty() ? v->SourcePos
                                                                             : initEl->Prop(QStringLiteral("pos"));
            // The initialiser becomes an ordinary assignment at this place in the statement list,
            // so it runs each time control passes here. The target is built by hand from v,
            // because v is not in prog yet and could not be found by name.
            Owned<TovDesignator> tmp(new TovDesignator(prog));
            TovDesignatorItem *it = tmp->AddItem();
            it->Ref = v;
            it->SourcePos = v->SourcePos;
            tmp->Finalize();
            Owned<TovVariableDesignator> d(new TovVariableDesignator(prog));
            d->Borrow(tmp.get());
            Owned<TovExpression> e(expression(initEl->Items(0), prog));
            checkTypes(v, e.get(), prog);
            Owned<TovAssignmentStmt> s(new TovAssignmentStmt(prog, P.m_unitName, pos));
            s->SetDesignator(d.release());
            s->SetExpression(e.release());
            s->Optimize();
            append(list, s.release(), pos);
        }
        // Added after the initialiser has been read, so a use of the same name inside that
        // expression is resolved without this new variable.
        prog->Add(name, guard.release());
    }
}

void TovILReader::readConst(TovXMLItem *xi, TovScript *prog)
{
    if (xi->Count() < 2)
        return;
    setPos(xi->Items(0));
    const QString name = xi->Items(0)->Prop(QStringLiteral("text"));
    checkRedeclared(prog, name);
    // The value is computed during reading and also supplies the constant's type. As the constant
    // is added to prog last, its own expression cannot refer to it.
    Owned<TovExpression> e(expression(xi->Items(1), prog));
    auto *v = (e->Typ == fvtString || e->Typ == fvtChar) ? new TovStringVariable(name, e->Typ, e->TypeName)
                                                          : new TovVariable(name, e->Typ, e->TypeName);
    Owned<TovVariable> guard(v);
    v->SetValue(e->GetValue());
    v->SourcePos = xi->Items(0)->Prop(QStringLiteral("pos"));
    v->SourceUnit = P.m_unitName;
    // This is what makes readAssign, and a call statement with a modificator, refuse the name as a
    // target.
    v->IsReadOnly = true;
    prog->Add(name, guard.release());
}

void TovILReader::checkTypes(TovCustomVariable *target, TovCustomVariable *value, TovScript *prog)
{
    // The target comes first both in the test and in the message, which ends in the two full type
    // names, for example : 'A', 'B' for a value of type B given to a target of type A.
    const TovTypeRec t{target->Typ, target->TypeName};
    const TovTypeRec s{value->Typ, value->TypeName};
    if (!ovVariablesCompatible(t, s, prog))
        fail(SIncompatibleTypes + QStringLiteral(": '") + target->GetFullTypeName() + QStringLiteral("', '")
             + value->GetFullTypeName() + QLatin1Char('\''));
}

// ---------------------------------------------------------------- expressions

TovExpression *TovILReader::expression(TovXMLItem *xi, TovScript *prog)
{
    if (!xi)
        fail(SIncompatibleTypes);
    Owned<TovExpression> e(new TovExpression(prog));
    setPos(xi);
    e->SourcePos = xi->Prop(QStringLiteral("pos"));
    ExprShape shape;
    walkExpr(xi, e.get(), prog, shape);
    // Catches what cannot be seen element by element: a bracket left open, or an operator still
    // waiting for its operand.
    if (shape.open != 0 || (shape.any && shape.expectOperand))
        fail(SSyntaxError);
    // walkExpr moves SourcePos along with each element it adds, so it is set back to the start of
    // the whole expression.
    e->SourcePos = xi->Prop(QStringLiteral("pos"));
    // The source text between pos and pos1, for macro arguments.
    if (TovParser *lex = P.Parser()) {
        const QString p0 = xi->Prop(QStringLiteral("pos")), p1 = xi->Prop(QStringLiteral("pos1"));
        if (!p0.isEmpty() && !p1.isEmpty()) {
            try {
                const int a = lex->GetPlainPosition(ovSourcePosToPoint(p0));
                const int b = lex->GetPlainPosition(ovSourcePosToPoint(p1));
                const QString text = lex->Text();
                // Plain positions count from 1 and the end is exclusive: a = 5 and b = 8 take
                // characters 5, 6 and 7, which is mid(4, 3). A range that does not fit the lexer's
                // text leaves Source unset, and so does a position that cannot be converted,
                // without failing the expression.
                if (a >= 1 && b >= a && b - 1 <= text.size())
                    e->Source = text.mid(a - 1, b - a);
            } catch (const Exception &) {
            }
        }
    }
    const QString bad = e->Finalize();
    if (!bad.isEmpty()) {
        // Finalize returns the position of the part whose types do not fit, which is more exact
        // than the last element read.
        P.m_errorPos = bad;
        fail(SIncompatibleTypes);
    }
    return e.release();
}

void TovILReader::walkExpr(TovXMLItem *xi, TovExpression *e, TovScript *prog, ExprShape &shape)
{
    Depth depth(*this);
    for (int i = 0; i < xi->Count(); ++i) {
        TovXMLItem *c = xi->Items(i);
        setPos(c);
        const QString pos = c->Prop(QStringLiteral("pos"));
        if (!pos.isEmpty())
            e->SourcePos = pos;
        const QString n = lc(c->Name());
        if (n == QLatin1String("op")) {
            const QString op = lc(c->Prop(QStringLiteral("text")));
            // An operator in last place of its element has nothing to its right and is skipped, so
            // a followed by + reads as a alone. A closing bracket is exempt, since it normally
            // stands last.
            if (op != QLatin1String(")") && i == xi->Count() - 1)
                continue;
            // Prefix forms need a free operand position and leave it free, so they can be stacked.
            // For ( a + b ) * c, open goes to 1 and back to 0, expectOperand is false after a, b,
            // the closing bracket and c, and true after + and *.
            if (op == QLatin1String("(") || op == QLatin1String("not") || op == QLatin1String("unminus")) {
                if (!shape.expectOperand)
                    fail(SSyntaxError);
                shape.open += op == QLatin1String("(");
            } else if (op == QLatin1String(")")) {
                // Refuses an empty pair of brackets, an operator right before the closing bracket,
                // and a bracket that was never opened.
                if (shape.expectOperand || shape.open == 0)
                    fail(SSyntaxError);
                --shape.open;
            } else {
                static const QStringList binary{
                    QStringLiteral(">"),  QStringLiteral("<"),   QStringLiteral("<="),  QStringLiteral(">="),
                    QStringLiteral("<>"), QStringLiteral("="),   QStringLiteral("+"),   QStringLiteral("strcat"),
                    QStringLiteral("-"),  QStringLiteral("or"),  QStringLiteral("xor"), QStringLiteral("*"),
                    QStringLiteral("/"),  QStringLiteral("div"), QStringLiteral("mod"), QStringLiteral("and"),
                    QStringLiteral("shl"), QStringLiteral("shr"), QStringLiteral("in"),  QStringLiteral("is")};
                if (shape.expectOperand || !binary.contains(op))
                    fail(SSyntaxError);
                shape.expectOperand = true;
            }
            e->AddOperator(op);
        } else if (n == QLatin1String("number") || n == QLatin1String("string")) {
            operand(shape);
            e->AddConst(ovLiteralToVariant(c->Prop(QStringLiteral("text"))));
        } else if (n == QLatin1String("dsgn")) {
            operand(shape);
            e->AddDesignator(designator(c, prog, emNone));
        } else if (n == QLatin1String("set")) {
            operand(shape);
            e->AddSet(readSet(c, prog));
        } else if (n == QLatin1String("new")) {
            if (c->Count() > 0) {
                operand(shape);
                e->AddDesignator(designator(c->Items(0), prog, emCreate));
            }
        } else if (n == QLatin1String("expr")) {
            // A nested expr is read into the same flat sequence with the same shape, so it adds no
            // grouping of its own. Grouping comes from bracket operators alone.
            walkExpr(c, e, prog, shape);
        }
    }
}

TovSetExpression *TovILReader::readSet(TovXMLItem *xi, TovScript *prog)
{
    Owned<TovSetExpression> s(new TovSetExpression);
    // Values and range markers are passed on in document order, which is what gives a range its
    // two ends: expr 1, expr 3, range, expr 5 stands for 1 and 3 to 5.
    for (int i = 0; i < xi->Count(); ++i) {
        TovXMLItem *c = xi->Items(i);
        const QString n = lc(c->Name());
        if (n == QLatin1String("expr"))
            s->AddExpression(expression(c, prog));
        else if (n == QLatin1String("range"))
            s->AddRange();
    }
    return s.release();
}

// ---------------------------------------------------------------- designators

TovCustomVariable *TovILReader::findOrDeclare(const QString &name, TovScript *prog)
{
    // Unnamed items (helpers, adapters) are never reached by name.
    if (name.isEmpty())
        fail(quoted(SIdUndeclared, name));
    if (TovCustomVariable *v = prog->Find(name))
        return v;
    if (P.m_needDeclareVars)
        fail(quoted(SIdUndeclared, name));
    // Reached only for languages without declarations. The variable is a Variant and is created in
    // prog, the program where the name was first met, so a first use inside a routine makes it
    // local to that routine.
    auto *v = new TovVariable(name, fvtVariant, QString());
    v->OnGetVarValue = prog->OnGetVarValue;
    prog->Add(name, v);
    return v;
}

TovCustomVariable *TovILReader::builtinHelper(TovScript *prog, bool array)
{
    const QString name = array ? QStringLiteral("__ArrayHelper") : QStringLiteral("__StringHelper");
    if (TovCustomVariable *h = prog->Find(name))
        return h;
    // Programs without the system module still index strings and arrays.
    TovScript *root = prog;
    // The helper goes into the outermost program instead of prog, so it is not tied to the routine
    // that happened to index something first.
    while (root->Parent())
        root = root->Parent();
    TovCustomVariable *h = array ? static_cast<TovCustomVariable *>(new TovArrayHelper(name, -1, fvtVariant, QString()))
                                 : new TovStringHelper;
    root->Add(name, h);
    return h;
}

Variant TovILReader::compileTimeValue(TovCustomVariable *item)
{
    // Only stored values are looked at: reading a procedure or member would run it.
    if (dynamic_cast<TovVariable *>(item) || dynamic_cast<TovParamItem *>(item))
        return item->Value();
    return Variant::null();
}

TovDesignator *TovILParser::DoDesignator(TovXMLItem *xi, TovScript *prog, TovEmitOp emitOp)
{
    // A new reader starts with its own depth count but works on this parser's open with list, unit
    // name and error position.
    TovILReader r(*this);
    return r.designator(xi, prog, emitOp);
}

TovDesignator *TovILReader::designator(TovXMLItem *xi, TovScript *prog, TovEmitOp emitOp)
{
    if (!xi)
        fail(SVarRequired);
    Depth depth(*this);
    Owned<TovDesignator> d(new TovDesignator(prog));
    d->SourcePos = xi->Prop(QStringLiteral("pos"));
    const int n = xi->Count();
    // Gives up resolving now: the designator keeps a copy of its element and is typed as Variant
    // until the resolver reads that copy. It is returned without Finalize or argument checks, as
    // its members are not known yet.
    auto lateBound = [&](TovXMLItem *src) {
        d->LateBindingXmlSource.reset(src);
        d->Typ = fvtVariant;
        d->TypeName.clear();
        return d.release();
    };

    for (int i = 0; i < n; ++i) {
        TovXMLItem *c = xi->Items(i);
        setPos(c);
        const QString cn = lc(c->Name());
        const QString pos = c->Prop(QStringLiteral("pos"));
        if (cn == QLatin1String("expr")) {
            if (d->Count() == 0)
                continue;
            // Arguments follow the node they belong to, so each one goes to the last item added.
            // In f(1, 2) both expressions end up on f.
            d->GetItem(d->Count() - 1)->AddArg(expression(c, prog));
            continue;
        }
        if (cn == QLatin1String("addr")) {
            if (n != 2)
                fail(SVarRequired);
            // The address of a name is represented by its text: the children addr and a node Foo
            // give an unnamed string variable holding Foo. Whether Foo exists is not checked here.
            auto *sv = new TovStringVariable(QString(), fvtString, QString());
            sv->SetValue(Variant(xi->Items(1)->Prop(QStringLiteral("text"))));
            prog->Add(QString(), sv);
            TovDesignatorItem *it = d->AddItem();
            it->Ref = sv;
            it->SourcePos = pos;
            break;
        }
        if (cn != QLatin1String("node"))
            continue;
        const QString text = c->Prop(QStringLiteral("text"));

        if (d->Count() == 0) {
            // The open with statements, innermost first.
            bool done = false;
            for (int w = int(P.m_withList.size()) - 1; w >= 0 && !done; --w) {
                TovCustomVariable *wv = prog->FindLocal(P.m_withList[w].name);
                if (!wv)
                    continue;
                if (wv->Typ == fvtVariant) {
                    // For a Variant object the members are unknown, so a name the program already
                    // knows wins, and outer with statements are not tried either. For a class
                    // object below, it is the other way round: its members hide program names.
                    if (prog->Find(text))
                        break;
                    TovDesignatorItem *it = d->AddItem();
                    it->Ref = wv;
                    it->SourcePos = pos;
                    auto *src = new TovXMLItem;
                    src->Assign(xi);
                    // The stored copy must name its object itself, because the resolver works with
                    // a fresh parser whose with list is empty. Foo(1) inside a with statement is
                    // therefore kept as _WithList_0.Foo(1).
                    auto *hidden = new TovXMLItem;
                    hidden->SetName(QStringLiteral("node"));
                    hidden->SetProp(QStringLiteral("text"), wv->Name());
                    hidden->SetProp(QStringLiteral("pos"), pos);
                    src->InsertItem(0, hidden);
                    return lateBound(src);
                }
                TovClassVariable *cls = prog->FindClass(wv->TypeName);
                if (!cls)
                    fail(quoted(SUnknownType, wv->TypeName));
                if (TovCustomHelper *m = cls->Find(text, true)) {
                    // The member needs its object in front of it, so two items are added for one
                    // node, as if the hidden variable had been written out.
                    TovDesignatorItem *first = d->AddItem();
                    first->Ref = wv;
                    first->SourcePos = pos;
                    TovDesignatorItem *it = d->AddItem();
                    it->Ref = m;
                    it->SourcePos = pos;
                    done = true;
                }
            }
            if (done)
                continue;
            TovCustomVariable *ref = findOrDeclare(text, prog);
            TovDesignatorItem *it = d->AddItem();
            it->Ref = ref;
            it->SourcePos = pos;
            // The constructor is added as an item of its own right after the class, so arguments
            // that follow in the source attach to Create and not to the class name.
            if (emitOp == emCreate) {
                TovClassVariable *cls = ref->AsClass();
                if (!cls)
                    fail(SClassRequired);
                TovCustomHelper *ctor = cls->Find(QStringLiteral("Create"));
                if (!ctor)
                    fail(quoted(SIdUndeclared, QStringLiteral("Create")));
                TovDesignatorItem *ci = d->AddItem();
                ci->Ref = ctor;
                ci->SourcePos = pos;
            }
            continue;
        }

        TovDesignatorItem *last = d->GetItem(d->Count() - 1);
        TovCustomVariable *prev = last->Ref;
        // For an indexed member the bracket adds no item: it marks the member as indexed, and the
        // index expressions then attach to it. In a.Items[3][4] the first bracket sets Flag, so
        // the second one indexes the value that Items returns. Any other step before the index is
        // an error.
        if (auto *mh = dynamic_cast<TovMethodHelper *>(prev); mh && mh->IndexMethod && !last->Flag) {
            last->Flag = true;
            if (text != QLatin1String("["))
                fail(SIndexRequired);
            continue;
        }

        TovVarType pt = prev->Typ;
        QString pTypeName = prev->TypeName;
        // A Variant has no declared members, so the value it holds at this moment decides how the
        // next step is read.
        if (pt == fvtVariant) {
            const Variant v = compileTimeValue(prev);
            if (TovDesignator::ResolvingAtRunTime()
                && (v.isEmptyOrNull() || (v.isOrdinal() && v.toInt64() == 0))) {
                // Tells the catcher whether the missing object stands right before the final
                // member. At b this is true for a.b and a.b[1], and false for a.b.c.
                bool last = true;
                // Indexes of the member ("[") are no further step.
                for (int k = i + 1; k < n && last; ++k)
                    last = lc(xi->Items(k)->Name()) != QLatin1String("node")
                           || xi->Items(k)->Prop(QStringLiteral("text")) == QLatin1String("[");
                throw TovDesignator::NilBeforeMember{text == QLatin1String("[") ? QStringLiteral("[]") : text, last,
                                                     ovNameStartPos(pos, text)};
            }
            // While compiling, a Variant is often still empty, and compileTimeValue also reports
            // null for anything that is not a variable or parameter. The whole designator is then
            // kept for late binding.
            if (v.isEmptyOrNull()) {
                auto *src = new TovXMLItem;
                src->Assign(xi);
                return lateBound(src);
            }
            if (ovIsDispatch(v)) {
                // Late-bound automation: every further step calls by name.
                for (int k = i; k < n; ++k) {
                    // From here on no types are looked up. Each member gets its own helper, and
                    // brackets are skipped, so that index expressions become arguments of the
                    // member before them. The helper's parameter count grows with each argument to
                    // match the call.
                    TovXMLItem *s = xi->Items(k);
                    setPos(s);
                    const QString sn = lc(s->Name());
                    if (sn == QLatin1String("node")) {
                        const QString member = s->Prop(QStringLiteral("text"));
                        if (member == QLatin1String("["))
                            continue;
                        auto *h = new TovOLEHelper(member);
                        prog->Add(QString(), h);
                        TovDesignatorItem *it = d->AddItem();
                        it->Ref = h;
                        it->SourcePos = s->Prop(QStringLiteral("pos"));
                    } else if (sn == QLatin1String("expr")) {
                        TovDesignatorItem *it = d->GetItem(d->Count() - 1);
                        it->AddArg(expression(s, prog));
                        if (auto *h = dynamic_cast<TovOLEHelper *>(it->Ref))
                            h->AddVariantParam();
                    }
                }
                d->Finalize();
                return d.release();
            }
            if (v.isString()) {
                pt = fvtString;
            } else if (v.isArray()) {
                if (text != QLatin1String("["))
                    fail(SIndexRequired);
                TovDesignatorItem *it = d->AddItem();
                it->Ref = builtinHelper(prog, true);
                it->SourcePos = pos;
                continue;
            } else if (v.isObject()) {
                pt = fvtClass;
                // An object that exists is classed by its own meta object, a null object by the
                // class stored in the variant. If no registered class matches, the raw class name
                // is used, and FindClass below reports it if it is unknown.
                const TovClassVariable *oc = ovFindClassOf(prog, v.object() ? v.object()->metaObject() : v.objectClass());
                pTypeName = oc ? oc->Name() : v.objectClassName();
            } else {
                fail(QStringLiteral("Object required before '%1': the value is %2")
                         .arg(text, VarTypeAsText(v.varType())));
            }
        }

        TovCustomVariable *ref = nullptr;
        bool flag = false;
        if (pt == fvtString) {
            if (text != QLatin1String("["))
                fail(SStringError);
            ref = builtinHelper(prog, false);
        } else if (pt == fvtClass) {
            TovClassVariable *cls = prog->FindClass(pTypeName);
            if (!cls)
                fail(quoted(SUnknownType, pTypeName));
            if (text == QLatin1String("[")) {
                if (!cls->DefProperty) {
                    QString msg = SClassError;
                    fail(msg.replace(QLatin1String("%s"), pTypeName));
                }
                // The bracket itself selects the default property, so Flag is set at once. Without
                // it, a following bracket would be taken as the property's own index instead of an
                // index into its result.
                ref = cls->DefProperty;
                flag = true;
            } else {
                ref = cls->Find(text, true);
                if (!ref) {
                    const Variant v = compileTimeValue(prev);
                    // The name may be a child component of the object the variable holds right
                    // now. If so, it is added to the class as a member and found from then on.
                    QObject *obj = v.isObject() ? v.object() : nullptr;
                    auto *owner = qobject_cast<TvdComponent *>(obj);
                    TvdComponent *comp = owner ? owner->FindComponent(text) : nullptr;
                    if (comp) {
                        // With no object yet and the program not running, the member may turn up
                        // later, so the decision is put off. With a live object, or once the
                        // program runs, an unknown name is an error.
                        ref = cls->AddComponent(comp);
                    } else if ((v.isEmptyOrNull() || (v.isOrdinal() && v.toInt64() == 0) || (v.isObject() && !obj))
                               && !prog->IsRunning() && prog->UseClassLateBinding) {
                        // Reduce to the first item, resolved when first used.
                        while (d->Count() > 1) {
                            // Remove only detaches the item, so it is deleted here. The copy
                            // handed to lateBound still contains all the steps.
                            TovDesignatorItem *x = d->GetItem(d->Count() - 1);
                            d->Remove(x);
                            delete x;
                        }
                        auto *src = new TovXMLItem;
                        src->Assign(xi);
                        return lateBound(src);
                    }
                    if (!ref)
                        fail(quoted(SIdUndeclared, text));
                }
            }
        } else if (pt == fvtArray) {
            // The helper that readVar stored with the variable carries the number of dimensions
            // and the element type.
            ref = prev->RefItem;
            if (!ref)
                fail(SArrayRequired);
        } else {
            fail(SArrayRequired);
        }
        TovDesignatorItem *it = d->AddItem();
        it->Ref = ref;
        it->SourcePos = pos;
        it->Flag = flag;
    }

    if (emitOp == emFree) {
        if (d->Count() == 0)
            fail(SClassRequired);
        TovCustomVariable *lastRef = d->GetItem(d->Count() - 1)->Ref;
        if (!lastRef || (lastRef->Typ != fvtClass && lastRef->Typ != fvtVariant))
            fail(SClassRequired);
        // Deleting is done by calling TObject's Free on the result, so delete p is read as p.Free.
        // The name is looked up in TObject, not in the object's own class, because a Variant
        // operand has no known class.
        TovClassVariable *obj = prog->FindClass(QStringLiteral("TObject"));
        TovCustomHelper *freeM = obj ? obj->Find(QStringLiteral("Free")) : nullptr;
        if (!freeM)
            fail(quoted(SIdUndeclared, QStringLiteral("Free")));
        TovDesignatorItem *it = d->AddItem();
        it->Ref = freeM;
        // The new item is already counted, so Count() - 2 is the item before it. Free has no place
        // in the source and takes over the position of the object being deleted.
        it->SourcePos = d->GetItem(d->Count() - 2)->SourcePos;
    }
    return finishDesignator(std::move(d), prog, true);
}

TovDesignator *TovILReader::finishDesignator(Owned<TovDesignator> d, TovScript *prog, bool checkArgs)
{
    d->Finalize();
    // The kind is known only after Finalize. For plain variables, string indexes and array indexes
    // a specialised class takes over the items, and the general designator is destroyed, so no
    // pointer to it may be kept.
    Owned<TovDesignator> fast;
    switch (d->Kind()) {
    case dkVariable:
        fast.reset(new TovVariableDesignator(prog));
        break;
    case dkStringArray:
        fast.reset(new TovStringDesignator(prog));
        break;
    case dkArray:
        fast.reset(new TovArrayDesignator(prog));
        break;
    default:
        break;
    }
    if (fast) {
        fast->Borrow(d.get());
        d = std::move(fast);
    }
    if (!checkArgs)
        return d.release();
    for (int i = 0; i < d->Count(); ++i) {
        TovDesignatorItem *it = d->GetItem(i);
        TovCustomVariable *ref = it->Ref;
        if (!ref || dynamic_cast<TovDesignator *>(ref))
            continue;
        if (!it->SourcePos.isEmpty())
            P.m_errorPos = it->SourcePos;
        const int argc = it->Count();
        if (argc < ref->GetNumberOfRequiredParams())
            fail(SNotEnoughParams);
        if (argc > ref->ParamCount())
            fail(STooManyParams);
        // Missing trailing arguments are filled with the declared defaults, so a call has a full
        // argument list afterwards. With three parameters, one required and one given, indexes 1
        // and 2 are added here.
        for (int k = argc; k < ref->ParamCount(); ++k) {
            TovParamItem *p = ref->GetParam(k);
            Owned<TovExpression> e(new TovExpression(prog));
            e->SourcePos = it->SourcePos;
            e->AddConstWithType(p->DefValue, p->Typ);
            e->Finalize();
            it->AddArg(e.release());
        }
        // A macro receives the source text of its arguments, whatever their type.
        for (int k = 0; k < argc && !ref->IsMacro; ++k) {
            TovCustomExpression *arg = it->GetItem(k);
            if (!arg->SourcePos.isEmpty())
                P.m_errorPos = arg->SourcePos;
            checkTypes(ref->GetParam(k), arg, prog);
        }
    }
    return d.release();
}

// ---------------------------------------------------------------- entry

bool TovILParser::ParseILScript()
{
    auto *prog = dynamic_cast<TovScript *>(m_program);
    if (!prog || !m_ilScript)
        return false;
    // The resolver is shared by all parsers and is installed once. It captures nothing and builds
    // a new parser on each call, so it does not depend on this object still existing.
    if (!TovDesignator::LateBindingResolver) {
        TovDesignator::LateBindingResolver = [](TovXMLItem *xi, TovScript *p) -> TovDesignator * {
            TovILParser parser(p);
            TovILReader r(parser);
            return r.designator(xi, p, emNone);
        };
    }
    // State from an earlier run has to go: a unit left in the uses list would be taken as already
    // read and its declarations would be missing.
    m_withList.clear();
    prog->ErrorUnit.clear();
    m_unitName.clear();
    m_usesList.clear();
    m_errorPos.clear();
    try {
        TovILReader r(*this);
        r.readBlock(m_ilScript->Root(), prog);
    } catch (const Exception &e) {
        prog->ErrorMsg = e.message();
        prog->ErrorPos = m_errorPos;
        // readUses does not restore the unit name when it fails, so this is the unit in which the
        // error arose, and empty for the main text. Other exception types are not caught here.
        prog->ErrorUnit = m_unitName;
        m_withList.clear();
        return false;
    }
    prog->ErrorPos.clear();
    return true;
}
