// The lean form of procedure bodies: translation from the statement tree and
// execution over a frame of each call.
#include "script/ov_ilean.h"

#include "script/ov_iclasses.h"
#include "script/ov_iexpression.h"

#include <QVarLengthArray>

#include <typeinfo>

namespace ovlean {

// Calls nested on this thread's stack, which no object owns.
thread_local int tCallDepth = 0;

// Run and RunNested create their guard as their first statement, so an error raised at that point
// finds the flags, the running program and the active frame not yet changed by the new call. As an
// exception it also unwinds the calls already nested, whose Done objects restore what they saved.
void DepthGuard::overflow()
{
    throw EovStackOverflow(QStringLiteral("Stack overflow: script procedures nested too deep"));
}

// What a statement asks of the statements around it (the tree's request flags).
enum Flow : int { fNormal = 0, fBreak = 1, fContinue = 2, fExit = 3 };

// What a running body hands to its nodes. The frame is indexed as the code's slots are, and its
// address stays the same for the whole call: Spill and Reload change the values in it, not the
// pointer. main is null when no ancestor of the program is a main program, so its users test it
// first.
struct Ctx {
    Variant *frame;
    TovLeanCode *code;
    TovScript *prog;
    TovScript *main;
};

// The requests cleared when a call starts and again when it ends. The flags sit on the program
// object, which nested calls of one procedure share, so a request left set by one call would
// otherwise be seen by the next.
constexpr quint8 kAllFlags =
    TovScript::FlagExit | TovScript::FlagTerminated | TovScript::FlagBreak | TovScript::FlagContinue;

static inline bool terminated(const Ctx &c)
{
    return c.prog->Flags() & TovScript::FlagTerminated;
}

// Tree code reads and writes the locals through their items: they hold the
// frame's values while it runs.
struct Escape {
    // Construction copies the slots to the items and destruction copies the items back, also when
    // the tree code throws. With x = 5 in its slot, a tree node that sets the item to 6 leaves 6
    // in the slot afterwards. A value returned from the guarded scope is built before the
    // destructor runs, so reloading doesn't disturb it.
    Ctx &c;
    explicit Escape(Ctx &ctx) : c(ctx) { c.code->Spill(c.frame); }
    ~Escape() { c.code->Reload(c.frame); }
};

// A Bool is read directly; other values go through the general conversion.
inline bool truthOf(const Variant &v)
{
    return v.isBool() ? v.rawBool() : v.toBool();
}

// Text as a string variable holds it.
inline Variant asText(Variant &&v)
{
    // isString() can also hold for a value whose tag is not varString. Such a text is wrapped
    // anew, so a text slot ends up with the varString tag, the one ovTextOf looks for before it
    // lets a join grow the text in place.
    if (v.varType() == varString)
        return std::move(v);
    return Variant(v.isString() ? v.rawString() : v.toString());
}

// Like asText, but a value that is not text is converted with VarToStr instead of toString. Build
// uses it for the starting result of a function whose result is a string variable.
inline Variant rawText(const Variant &v)
{
    if (v.varType() == varString)
        return v;
    return Variant(v.isString() ? v.rawString() : VarToStr(v));
}

// ---------------------------------------------------------------------------
// Expressions.
class Expr {
public:
    virtual ~Expr() = default;
    virtual Variant eval(Ctx &c) = 0;
    // Comparisons override this to answer without building a Variant for the result.
    virtual bool test(Ctx &c) { return truthOf(eval(c)); }
};

// An operand, read in place when it is a slot, a constant or a plain
// variable of another program.
struct Operand {
    // kExpr is the default, so a default-built Operand has no expression behind it and must not be
    // evaluated; SetCheck keeps such operands as gaps and skips them. kGlobal carries an expr as
    // well, for the reads where a hook is set on the variable.
    enum Kind : quint8 { kExpr, kSlot, kConst, kGlobal };
    Kind kind = kExpr;
    int slot = -1;
    TovCustomVariable *global = nullptr;
    Variant constant;
    std::unique_ptr<Expr> expr;

    // Readable in place without running anything.
    bool simple() const { return kind == kSlot || kind == kConst || (kind == kGlobal && !global->OnGetVarValue); }
    // Call this only when simple() holds: for kExpr there is no global to read from. The reference
    // points into the frame, the constant or the variable, so it shows later writes and must not
    // be kept across code that may run.
    const Variant &ref(const Ctx &c) const
    {
        return kind == kSlot ? c.frame[slot] : kind == kConst ? constant : *global->PValue();
    }
    // Gives a copy, which later writes to the slot or variable don't touch. The hook is tested at
    // each read, because it may be set after the translation was made.
    __attribute__((always_inline)) Variant value(Ctx &c) const
    {
        if (kind == kSlot)
            return c.frame[slot];
        if (kind == kConst)
            return constant;
        if (kind == kGlobal && !global->OnGetVarValue)
            return *global->PValue();
        // Reached by kExpr, and by kGlobal when its variable has a hook; variable() gave the
        // latter a GlobalExpr for this.
        return expr->eval(c);
    }
    // A kExpr goes to the expression's own test(), which lets a comparison skip the Variant. The
    // other kinds, a hooked global included, are read first and then converted.
    bool test(Ctx &c) const { return kind == kExpr ? expr->test(c) : truthOf(value(c)); }
};

// Both operands, left first; in place when nothing runs between the reads.
struct Operands {
    // a and b may point at ta and tb of this same object, so it has to be used where it was built;
    // in a copy the pointers would still lead to the first one.
    Variant ta, tb;
    const Variant *a, *b;
    __attribute__((always_inline)) Operands(Ctx &c, const Operand &l, const Operand &r)
    {
        // With a simple right side, the left is run first if it needs running, and the right is
        // then referred to in place, so it shows whatever the left side changed. Nothing runs
        // after either pointer is set.
        if (r.simple()) {
            if (l.simple()) {
                a = &l.ref(c);
            } else {
                ta = l.expr->eval(c);
                a = &ta;
            }
            b = &r.ref(c);
        } else {
            // The right side may change what the left one read.
            ta = l.value(c);
            // a must point at the copy, not at the slot. If x is 1 and f() sets x to 5 and returns
            // 10, x + f() reads 1 first and gives 11; a pointer to x itself would give 15.
            a = &ta;
            tb = r.expr->eval(c);
            b = &tb;
        }
    }
};

// A node of the tree, run as the tree (with the locals in their items).
class TreeExpr : public Expr {
public:
    // The node stays the property of the tree, so the tree must outlive the lean code that points
    // into it.
    explicit TreeExpr(TovCustomVariable *node) : m_node(node) {}
    Variant eval(Ctx &c) override
    {
        // The node may read or write locals of this procedure, and it finds them in the items. The
        // result is built before the reload at the end of the scope.
        Escape e(c);
        return m_node->GetValue();
    }

private:
    TovCustomVariable *m_node;
};

// A variable of another program that is not read in place.
class GlobalExpr : public Expr {
public:
    // Serves two cases: a string variable outside the frame, which is not read through PValue(),
    // and the fallback of a kGlobal operand whose variable has a hook.
    explicit GlobalExpr(TovCustomVariable *v) : m_v(v) {}
    Variant eval(Ctx &c) override
    {
        // A hook may run code that uses the locals, so they are put into the items around the
        // call. Without a hook the value is taken raw and the frame is left alone.
        if (m_v->OnGetVarValue) {
            Escape e(c);
            return m_v->GetValue();
        }
        return m_v->RawValue();
    }

private:
    TovCustomVariable *m_v;
};

// test() does the work and eval() wraps its answer in a Variant, so a condition costs no temporary
// value. Two Integers are compared directly; other pairs go through equals or orderedCompare.
class CompareExpr : public Expr {
public:
    CompareExpr(TovOperatorType op, Operand &&l, Operand &&r) : m_op(op), m_l(std::move(l)), m_r(std::move(r)) {}
    bool test(Ctx &c) override
    {
        const Operands o(c, m_l, m_r);
        const Variant &a = *o.a, &b = *o.b;
        if (a.varType() == varInteger && b.varType() == varInteger) {
            const qint64 x = a.rawInt(), y = b.rawInt();
            switch (m_op) {
            case opEq: return x == y;
            case opNonEq: return x != y;
            case opGreat: return x > y;
            case opLess: return x < y;
            case opLessEq: return x <= y;
            // This is opGreatEq: node() builds the class for the six comparison operators and the
            // other five have cases of their own. A further operator added there would need a case
            // here, or it would be taken for >=.
            default: return x >= y;
            }
        }
        switch (m_op) {
        case opEq: return Variant::equals(a, b);
        case opNonEq: return !Variant::equals(a, b);
        case opGreat: return Variant::orderedCompare(a, b) > 0;
        case opLess: return Variant::orderedCompare(a, b) < 0;
        case opLessEq: return Variant::orderedCompare(a, b) <= 0;
        default: return Variant::orderedCompare(a, b) >= 0;
        }
    }
    Variant eval(Ctx &c) override { return Variant(test(c)); }

private:
    TovOperatorType m_op;
    Operand m_l, m_r;
};

// Arithmetic and the other binary operators that arith() maps to a VarOp. Apart from the Integer
// division and modulus handled in apply(), the result comes from Variant::binaryOp.
class ArithExpr : public Expr {
public:
    ArithExpr(VarOp op, Operand &&l, Operand &&r)
        : m_op(op), m_l(std::move(l)), m_r(std::move(r)),
          m_computed(m_l.kind == Operand::kExpr && m_r.kind == Operand::kExpr)
    {
    }
    Variant eval(Ctx &c) override
    {
        // With two kExpr operands the choices made in Operands are known beforehand, so they are
        // skipped. Naming the values in two statements fixes the order, which C++ would leave open
        // for two arguments of one call.
        if (m_computed) {
            // Two calls or subexpressions (Fib(n - 1) + Fib(n - 2)): their
            // values are built in place, left first.
            const Variant a = m_l.expr->eval(c);
            const Variant b = m_r.expr->eval(c);
            return apply(a, b);
        }
        const Operands o(c, m_l, m_r);
        return apply(*o.a, *o.b);
    }

private:
    __attribute__((always_inline)) Variant apply(const Variant &a, const Variant &b) const
    {
        // Integer division and modulus are done here with the rules of C++, which cut towards
        // zero: 7 and 2 give 3 and 1, -7 and 2 give -3 and -1.
        if (a.varType() == varInteger && b.varType() == varInteger &&
            (m_op == VarOp::IntDivide || m_op == VarOp::Modulus)) {
            const qint64 x = a.rawInt(), y = b.rawInt();
            // Two pairs are left to binaryOp: a zero divisor, and the lowest Integer by -1, whose
            // quotient 2147483648 is one more than an int can hold.
            if (y != 0 && !(y == -1 && x == -2147483647 - 1))
                return Variant(int(m_op == VarOp::IntDivide ? x / y : x % y));
        }
        return Variant::binaryOp(m_op, a, b);
    }

    VarOp m_op;
    Operand m_l, m_r;
    // Declared after the operands because its initialiser reads them, and members are initialised
    // in the order of declaration.
    bool m_computed;
};

// An Integer-minded slot against a constant (n < 2, n - 1): the common case
// without the general operand reads.
class CompareSlotConst : public Expr {
public:
    // The operands go to m_general, which takes over whenever the slot holds something other than
    // an Integer. The slot number and constant are kept separately for the fast path.
    CompareSlotConst(TovOperatorType op, int slot, const Variant &k, Operand &&l, Operand &&r)
        : m_op(op), m_slot(slot), m_k(k), m_general(op, std::move(l), std::move(r))
    {
    }
    bool test(Ctx &c) override
    {
        const Variant &a = c.frame[m_slot];
        // The tag is tested at each run, since a slot may hold an Integer at one time and a text
        // at another. The constant needs no test: intSlotConst() let this node be built only for
        // an Integer one.
        if (a.varType() != varInteger)
            return m_general.test(c);
        const qint64 x = a.rawInt(), y = m_k.rawInt();
        switch (m_op) {
        case opEq: return x == y;
        case opNonEq: return x != y;
        case opGreat: return x > y;
        case opLess: return x < y;
        case opLessEq: return x <= y;
        default: return x >= y;
        }
    }
    Variant eval(Ctx &c) override { return Variant(test(c)); }

private:
    TovOperatorType m_op;
    int m_slot;
    Variant m_k;
    CompareExpr m_general;
};

// arith() builds this for Add and Subtract alone, so a single flag tells the operators apart.
class AddSlotConst : public Expr {
public:
    AddSlotConst(VarOp op, int slot, const Variant &k, Operand &&l, Operand &&r)
        : m_sub(op == VarOp::Subtract), m_slot(slot), m_k(k.rawInt()), m_general(op, std::move(l), std::move(r))
    {
    }
    Variant eval(Ctx &c) override
    {
        const Variant &a = c.frame[m_slot];
        if (a.varType() == varInteger) {
            // The sum is formed in 64 bits, where two 32-bit values can't overflow, and is then
            // checked against the int range. 2147483647 + 1 gives 2147483648, which fails the
            // check and goes to the general form, as does a slot that holds no Integer.
            const qint64 r = m_sub ? a.rawInt() - m_k : a.rawInt() + m_k;
            if (r >= -2147483647 - 1 && r <= 2147483647)
                return Variant(int(r));
        }
        return m_general.eval(c);
    }

private:
    bool m_sub;
    int m_slot;
    qint64 m_k;
    ArithExpr m_general;
};

// Uses the same ovStrCat as the joining assignments, so a & b as a value and t := t & b as a
// statement follow one rule for operands that are not text.
class StrCatExpr : public Expr {
public:
    StrCatExpr(Operand &&l, Operand &&r) : m_l(std::move(l)), m_r(std::move(r)) {}
    Variant eval(Ctx &c) override
    {
        const Operands o(c, m_l, m_r);
        const Variant &a = *o.a, &b = *o.b;
        return ovStrCat(a, b);
    }

private:
    Operand m_l, m_r;
};

// The left value is copied before the right side runs, as the right side may change the variable
// it came from. Short-circuit form gives back one of the operands as it stands, not a Bool made
// from it.
class AndOrExpr : public Expr {
public:
    AndOrExpr(bool isAnd, bool shortCircuit, Operand &&l, Operand &&r)
        : m_and(isAnd), m_short(shortCircuit), m_l(std::move(l)), m_r(std::move(r))
    {
    }
    Variant eval(Ctx &c) override
    {
        Variant a = m_l.value(c);
        if (m_short) {
            // True when the left side settles the result: false for and, true for or. With a left
            // value of 0, and returns that 0 without touching the right side, while or goes on and
            // returns the right value.
            if (a.toBool() != m_and)
                return a;
            return m_r.value(c);
        }
        // Without short circuit the right side runs whatever the left one gave, and binaryOp
        // combines the two.
        return Variant::binaryOp(m_and ? VarOp::And : VarOp::Or, a, m_r.value(c));
    }

private:
    bool m_and, m_short;
    Operand m_l, m_r;
};

class UnaryExpr : public Expr {
public:
    UnaryExpr(bool isNot, Operand &&l) : m_not(isNot), m_l(std::move(l)) {}
    Variant eval(Ctx &c) override
    {
        const Variant a = m_l.value(c);
        return m_not ? a.logicalNot() : a.negate();
    }

private:
    bool m_not;
    Operand m_l;
};

// A library function that reads nothing but its arguments (IntToStr):
// called with values read from the frame, which stays where it is.
class LibraryCallExpr final : public Expr {
public:
    LibraryCallExpr(TovMethodHelper *fn, TovScript *prog, std::vector<Operand> &&args)
        : m_fn(fn), m_prog(prog), m_args(std::move(args))
    {
    }
    Variant eval(Ctx &c) override
    {
        const size_t n = m_args.size();
        // A single argument needs no buffer: it is worked out before SetValue is entered, so a
        // call of the same function inside it has finished by then.
        if (n == 1) {
            m_fn->GetParam(0)->SetValue(m_args[0].value(c));
        } else if (n > 1) {
            // All arguments first: one of them may call the function too.
            QVarLengthArray<Variant, 8> args{};
            args.resize(qsizetype(n));
            for (size_t j = 0; j < n; ++j)
                args[qsizetype(j)] = m_args[j].value(c);
            // The parameters belong to the function object, which its calls share. In F(1, F(2,
            // 3)), storing 1 at once would let the inner call replace it with 2; so the arguments
            // are gathered first and stored in this second pass.
            for (size_t j = 0; j < n; ++j)
                m_fn->GetParam(int(j))->SetValue(args[qsizetype(j)]);
        }
        // Set after the arguments are worked out, because a call of the same function inside them
        // would have set its own context on this shared object.
        m_fn->SetHelperContext(nullptr, Variant::null(), m_prog);
        m_fn->NeedResult = true;
        return m_fn->GetValue();
    }

private:
    TovMethodHelper *m_fn;
    TovScript *m_prog;
    std::vector<Operand> m_args;
};

// A call of a script procedure: the arguments go straight into the callee's
// frame.
class CallExpr : public Expr {
public:
    CallExpr(TovProcVariable *proc, TovDesignator *designator, std::vector<Operand> &&args)
        : m_proc(proc), m_designator(designator), m_args(std::move(args))
    {
    }
    Variant eval(Ctx &c) override
    {
        // Asked for at each call, so this node does not depend on whether the callee had a lean
        // form when the caller was translated. With no lean form, or when another procedure is
        // watched, the call goes through the designator as the tree would make it.
        TovLeanCode *code = m_proc->LeanCode();
        // A procedure calling itself runs unwatched, as its caller does.
        if (!code || (code != c.code && code->Watched())) {
            Escape e(c);
            return m_designator->GetValue();
        }
        // The new frame isn't the active one until Run or RunNested makes it so, which means the
        // arguments are still worked out against the caller's frame c. An argument that calls the
        // same procedure gets a buffer of its own.
        FrameBuf f(code->FrameSize());
        Variant *frame = f.data();
        for (size_t j = 0; j < m_args.size(); ++j)
            frame[code->ParamSlot(int(j))] = m_args[j].value(c);
        if (code == c.code)
            return code->RunNested(frame, c);
        // false says that the parameters are in the frame already and must not be fetched from the
        // items.
        return code->Run(frame, false);
    }

private:
    TovProcVariable *m_proc;
    TovDesignator *m_designator;
    std::vector<Operand> m_args;
};

// A procedure calling itself from its own body. The running code is the
// callee's, so the call needs no look-up and no watch test.
class SelfCallExpr final : public Expr {
public:
    SelfCallExpr(std::vector<int> &&paramSlots, std::vector<Operand> &&args)
        : m_slots(std::move(paramSlots)), m_args(std::move(args))
    {
    }
    Variant eval(Ctx &c) override
    {
        // The callee is the running code itself, so its frame size and slots are those of the
        // caller's frame. The arguments are read from the caller's frame c and written to the
        // fresh one.
        TovLeanCode *code = c.code;
        FrameBuf f(code->FrameSize());
        Variant *frame = f.data();
        const size_t n = m_args.size();
        for (size_t j = 0; j < n; ++j) {
            const Operand &a = m_args[j];
            Variant &dst = frame[m_slots[j]];
            // Building the value directly in the slot saves a temporary and a move. It skips the
            // release of an old value, so it holds only while each parameter has a slot of its own
            // and that slot is written once.
            if (a.kind == Operand::kExpr)
                new (&dst) Variant(a.expr->eval(c));  // the slot is still Empty
            else
                dst = a.value(c);
        }
        return code->RunNested(frame, c);
    }

private:
    std::vector<int> m_slots;  // the parameters' slots, in argument order
    std::vector<Operand> m_args;
};

// ---------------------------------------------------------------------------
// What an assignment writes.
struct Target {
    // kSlotVar converts to the declared type, kSlotText to text, and kSlotPlain, used for
    // parameters, keeps the value as given. kItem is a variable outside the frame, written through
    // its item. kTree is any other destination, left to the designator.
    enum Kind : quint8 { kSlotVar, kSlotText, kSlotPlain, kItem, kTree };
    Kind kind = kTree;
    int slot = -1;
    TovCustomVariable *item = nullptr;   // the slot's or the written item
    TovDesignator *designator = nullptr;  // kTree

    Variant load(Ctx &c) const
    {
        switch (kind) {
        case kSlotVar:
        case kSlotText:
        case kSlotPlain: return c.frame[slot];
        case kItem:
            // A hook may run code that looks at the locals, so it gets them in the items; a plain
            // item is read raw without moving the frame.
            if (item->OnGetVarValue) {
                Escape e(c);
                return item->GetValue();
            }
            return item->RawValue();
        default: {
            Escape e(c);
            return designator->GetValue();
        }
        }
    }
    // The text the target holds, writable in place; null when it holds
    // anything else or is written through a hook or the tree.
    QString *text(Ctx &c) const
    {
        switch (kind) {
        case kSlotVar:
            // Appending in place bypasses store() and with it the conversion to the declared type,
            // so it is offered only where store() would take the value as it is. For the other
            // declared types null is returned and the join ends in store().
            return static_cast<TovVariable *>(item)->Typ == fvtVariant ? ovTextOf(c.frame[slot]) : nullptr;
        case kSlotText:
        case kSlotPlain: return ovTextOf(c.frame[slot]);
        case kItem: return ovTextOf(item);
        default: return nullptr;
        }
    }
    // Tree code run while the source was read left the slot's item sharing
    // the slot's text. The frame is what counts while it runs (items are
    // written again before tree code next runs), so the item lets go and the
    // text can grow without a copy.
    void dropItemCopy(const QString &text) const
    {
        // Only slots have an item that mirrors them; for kItem the item is the target itself and
        // must keep its text.
        if (kind != kSlotVar && kind != kSlotText && kind != kSlotPlain)
            return;
        if (auto *sv = dynamic_cast<TovStringVariable *>(item)) {
            // Equal data pointers show that both QStrings share one buffer. An item with a buffer
            // of its own is left alone, because it doesn't force a copy of the slot's text.
            if (sv->Text().constData() == text.constData())
                sv->MutableText() = QString();
        } else if (QString *held = ovTextOf(*item->PValue()); held && held->constData() == text.constData()) {
            *item->PValue() = Variant();
        }
    }
    // v is already worked out and may be moved from. Writing to a slot changes the frame alone:
    // the item gets the value at the next Spill, or in writeBack when the call's values are kept.
    __attribute__((always_inline)) void store(Ctx &c, Variant &&v) const
    {
        switch (kind) {
        case kSlotVar: {
            auto *var = static_cast<TovVariable *>(item);
            Variant &dst = c.frame[slot];
            // Matching types are moved in directly and a Variant takes anything. The rest goes to
            // Coerce: an Integer 2 stored in a Float variable fails the varDouble test, leaves the
            // switch and is converted there.
            switch (var->Typ) {
            case fvtInt:
                if (v.varType() == varInteger) {
                    dst = std::move(v);
                    return;
                }
                break;
            case fvtFloat:
                if (v.varType() == varDouble) {
                    dst = std::move(v);
                    return;
                }
                break;
            case fvtVariant:
                dst = std::move(v);
                return;
            default: break;
            }
            dst = var->Coerce(v);
            return;
        }
        case kSlotText: c.frame[slot] = asText(std::move(v)); return;
        case kSlotPlain: c.frame[slot] = std::move(v); return;
        case kItem: item->SetValue(v); return;
        default: {
            // The designator may use locals to find its destination, so they have to be in the
            // items. Coming back, the frame takes over what the write changed, a local included.
            Escape e(c);
            designator->SetValue(v);
        }
        }
    }
};

// ---------------------------------------------------------------------------
// Statements.
class Stmt {
public:
    // pos points at the source position inside the tree's statement, which is another reason why
    // the tree must outlive the lean code.
    explicit Stmt(const QString *pos) : m_pos(pos) {}
    virtual ~Stmt() = default;
    virtual int exec(Ctx &c) = 0;
    const QString *m_pos;
};

class Block final : public Stmt {
public:
    using Stmt::Stmt;
    int exec(Ctx &c) final
    {
        TovScript *p = c.prog;
        // The error position is cleared when a block is entered, since runBody fills it only while
        // it is empty; a position left from an earlier error would otherwise be reported for a new
        // one.
        if (!p->ErrorPos.isEmpty())
            p->ErrorPos.clear();
        for (const auto &s : m_items) {
            // Checked before each statement, so a Terminate seen during one statement keeps the
            // next from starting. The call is then left with fExit, which passes through the
            // enclosing blocks and loops.
            if (terminated(c))
                return fExit;
            // Noted before the statement runs, for runBody to use if it throws. A nested block
            // overwrites it, so the innermost statement started last is the one reported.
            p->LastSourcePos = s->m_pos;
            // fNormal is 0, so any other flow ends the block and is handed up: Break and Continue
            // to the nearest loop, Exit to the end of the body.
            if (const int f = s->exec(c))
                return f;
        }
        return fNormal;
    }
    std::vector<std::unique_ptr<Stmt>> m_items;
};

// Runs a loop body; true when the loop ends, with the flow to pass on.
inline bool loopEnds(Ctx &c, Block &body, int &flow)
{
    const int f = body.exec(c);
    // The stop poll runs after every pass that did not end with Exit, also after one that ended
    // with Break, so a loop with an empty body can still be stopped.
    if (f == fExit || c.prog->PollStop()) {
        flow = fExit;
        return true;
    }
    // Break has done its work once this loop ends, so the statements around the loop see normal
    // flow. Continue needs no case: the body was cut short and the loop goes on with its next test
    // or step.
    if (f == fBreak) {
        flow = fNormal;
        return true;
    }
    return false;
}

// What a join reads and writes in the lean form (see ovJoinAssign).
struct JoinTarget {
    Ctx &c;
    const Target &t;
    QString *text() const { return t.text(c); }
    Variant load() const { return t.load(c); }
    void store(Variant &&v) const { t.store(c, std::move(v)); }
    void letGo(QString &dst) const
    {
        // Called after the join has given up its own hold on the buffer. If the text is still
        // shared, the slot's item is the holder looked for; a buffer shared elsewhere stays
        // shared, and the append then copies.
        if (!dst.isDetached())
            t.dropItemCopy(dst);
    }
};

// Covers plain assignment, strcat assignment and the compound ones, told apart by m_op.
class AssignStmt : public Stmt {
public:
    AssignStmt(const QString *pos, Target &&t, Operand &&src, int op)
        : Stmt(pos), m_t(std::move(t)), m_src(std::move(src)), m_op(op)
    {
    }
    // These share m_op with the VarOp values, so they must stay different from all of them.
    static constexpr int kPlain = -1, kCat = -2;
    int exec(Ctx &c) override
    {
        if (m_op == kPlain) {
            // The source is worked out completely before the store begins, so x := x - 1 reads the
            // old x.
            m_t.store(c, m_src.value(c));
            return fNormal;
        }
        // Adding to a variable is a join of one term. If the target holds text it grows in place;
        // if it holds a number, text() gives null and ovJoinAssign loads, adds and stores.
        if (m_op == kCat || m_op == int(VarOp::Add)) {
            struct Site : JoinTarget {
                const Operand &src;
                bool cat;
                size_t count() const { return 1; }
                Variant term(size_t) const { return src.value(c); }
                bool strcat(size_t) const { return cat; }
            } site{{c, m_t}, m_src, m_op == kCat};
            ovJoinAssign(site);
            return fNormal;
        }
        // The target is read before the source runs: with x = 10 and an f() that sets x to 1 and
        // returns 3, x -= f() stores 7.
        const Variant a = m_t.load(c);
        const Variant b = m_src.value(c);
        m_t.store(c, Variant::binaryOp(VarOp(m_op), a, b));
        return fNormal;
    }

private:
    Target m_t;
    Operand m_src;
    int m_op;  // kPlain, kCat, else the VarOp of a compound assignment
};

// x := x op a op b ... (TovAssignJoinStmt).
class JoinStmt : public Stmt {
public:
    JoinStmt(const QString *pos, Target &&t, std::vector<Operand> &&terms, std::vector<bool> &&strcat)
        : Stmt(pos), m_t(std::move(t)), m_terms(std::move(terms)), m_strcat(std::move(strcat))
    {
    }
    int exec(Ctx &c) override
    {
        // The operator at i is the one standing before term i. With x = "ab" and the terms "c" and
        // "d", both strcat, the tail becomes "cd" and x is written once, as "abcd". The site holds
        // references to c and to this statement, so it lives no longer than this call.
        struct Site : JoinTarget {
            const JoinStmt &s;
            size_t count() const { return s.m_terms.size(); }
            Variant term(size_t i) const { return s.m_terms[i].value(c); }
            bool strcat(size_t i) const { return s.m_strcat[i]; }
        } site{{c, m_t}, *this};
        ovJoinAssign(site);
        return fNormal;
    }

private:
    Target m_t;
    std::vector<Operand> m_terms;
    std::vector<bool> m_strcat;
};

// Runs an expression for its effects and drops the value. statement() uses it for calls of script
// procedures that callOf() can translate.
class ExprStmt : public Stmt {
public:
    ExprStmt(const QString *pos, std::unique_ptr<Expr> e) : Stmt(pos), m_e(std::move(e)) {}
    int exec(Ctx &c) override
    {
        m_e->eval(c);
        return fNormal;
    }

private:
    std::unique_ptr<Expr> m_e;
};

// A call statement run as the tree: its value is not needed.
class TreeCallStmt : public Stmt {
public:
    TreeCallStmt(const QString *pos, TovDesignator *d) : Stmt(pos), m_d(d) {}
    int exec(Ctx &c) override
    {
        Escape e(c);
        // Set again at each run, right before the call, because the flag lives on the shared
        // designator.
        m_d->NeedResult = false;
        m_d->GetValue();
        return fNormal;
    }

private:
    TovDesignator *m_d;
};

// x++ and x--.
class StepStmt : public Stmt {
public:
    StepStmt(const QString *pos, Target &&t, bool up) : Stmt(pos), m_t(std::move(t)), m_up(up) {}
    int exec(Ctx &c) override
    {
        // The target is used twice, once to read and once to write. The sum passes through
        // store(), so the declared type of the variable applies to it as to any other assignment.
        m_t.store(c, Variant::binaryOp(m_up ? VarOp::Add : VarOp::Subtract, m_t.load(c), Variant(1)));
        return fNormal;
    }

private:
    Target m_t;
    bool m_up;
};

class IfStmt : public Stmt {
public:
    IfStmt(const QString *pos, Operand &&cond, std::unique_ptr<Block> then, std::unique_ptr<Block> otherwise)
        : Stmt(pos), m_cond(std::move(cond)), m_then(std::move(then)), m_else(std::move(otherwise))
    {
    }
    // Neither block is null: the builder makes one for a missing list's place as well as for a
    // filled one, so a branch with nothing to do is an empty Block.
    int exec(Ctx &c) override { return m_cond.test(c) ? m_then->exec(c) : m_else->exec(c); }

private:
    Operand m_cond;
    std::unique_ptr<Block> m_then, m_else;
};

// Elements of a case label; a range is low, an empty operand, high.
struct SetCheck {
    // elems and gap run in parallel, and a gap marks the empty operand between the bounds of a
    // range. The label 1, 3..5 is kept as 1, 3, gap, 5.
    std::vector<Operand> elems;
    std::vector<bool> gap;
    bool check(Ctx &c, const Variant &value) const
    {
        const size_t n = elems.size();
        for (size_t i = 0; i < n;) {
            if (gap[i]) {
                ++i;
                continue;
            }
            // A range is a value, a gap and a value. For 4 against 1, 3..5: element 0 has no gap
            // after it and 1 is not 4; element 1 has one, and 3 <= 4 <= 5 matches. Elements after
            // a match are not evaluated.
            if (i + 2 < n && gap[i + 1] && !gap[i + 2]) {
                const Variant low = elems[i].value(c);
                const Variant high = elems[i + 2].value(c);
                const VarCompare a = Variant::compare(low, value);
                const VarCompare b = Variant::compare(value, high);
                // Both comparisons must say Less or Equal outright. Any other outcome fails the
                // range, so values that can't be ordered don't match.
                if ((a == VarCompare::Less || a == VarCompare::Equal) &&
                    (b == VarCompare::Less || b == VarCompare::Equal))
                    return true;
                i += 3;
                continue;
            }
            if (Variant::equals(elems[i].value(c), value))
                return true;
            ++i;
        }
        return false;
    }
};

class CaseStmt : public Stmt {
public:
    CaseStmt(const QString *pos, Operand &&cond, bool breakEnds) : Stmt(pos), m_cond(std::move(cond)), m_breakEnds(breakEnds) {}
    int exec(Ctx &c) override
    {
        // The selector is worked out once and kept, so labels that run code can't change what they
        // are compared with.
        const Variant v = m_cond.value(c);
        // Working out the selector may have run code during which the script was terminated; no
        // label is tried then.
        if (terminated(c))
            return fExit;
        // The else block stands until a label matches, and the first match wins. m_sets and
        // m_bodies must have the same length, as one index serves both.
        Block *run = m_else.get();
        for (size_t i = 0; i < m_sets.size(); ++i)
            if (m_sets[i].check(c, v)) {
                run = m_bodies[i].get();
                break;
            }
        const int f = run->exec(c);
        // Depending on the flag, Break ends just the case, or it passes through to the loop around
        // it.
        return m_breakEnds && f == fBreak ? fNormal : f;
    }
    std::vector<SetCheck> m_sets;
    std::vector<std::unique_ptr<Block>> m_bodies;
    std::unique_ptr<Block> m_else;

private:
    Operand m_cond;
    bool m_breakEnds;
};

class RepeatStmt : public Stmt {
public:
    RepeatStmt(const QString *pos, Operand &&cond, bool inverse, std::unique_ptr<Block> body)
        : Stmt(pos), m_cond(std::move(cond)), m_inverse(inverse), m_body(std::move(body))
    {
    }
    int exec(Ctx &c) override
    {
        int flow = fNormal;
        for (;;) {
            // The body runs before the first test, so it runs at least once. After Continue the
            // condition is tested as usual.
            if (loopEnds(c, *m_body, flow))
                return flow;
            const bool t = m_cond.test(c);
            // m_inverse turns the sense round: normally the loop ends when the condition becomes
            // true, with the flag it ends when the condition becomes false.
            if (m_inverse ? !t : t)
                return fNormal;
        }
    }

private:
    Operand m_cond;
    bool m_inverse;
    std::unique_ptr<Block> m_body;
};

class WhileStmt : public Stmt {
public:
    WhileStmt(const QString *pos, Operand &&cond, std::unique_ptr<Block> body)
        : Stmt(pos), m_cond(std::move(cond)), m_body(std::move(body))
    {
    }
    int exec(Ctx &c) override
    {
        int flow = fNormal;
        // The condition is tested before each pass, so the body may not run at all. Break comes
        // back from loopEnds as normal flow.
        while (m_cond.test(c))
            if (loopEnds(c, *m_body, flow))
                return flow;
        return fNormal;
    }

private:
    Operand m_cond;
    std::unique_ptr<Block> m_body;
};

// The loop variable, stored without conversion or hook.
struct Counter {
    // A slot of -1 means that the variable isn't in this frame; the value is then stored raw in
    // its item.
    int slot = -1;
    TovVariable *item = nullptr;
    void store(Ctx &c, Variant &&v) const
    {
        if (slot >= 0)
            c.frame[slot] = std::move(v);
        else
            item->StoreRaw(v);
    }
};

// Counts in 64 bits in a variable of its own and only copies the count to the loop variable.
// Assigning to that variable in the body therefore changes neither the number of passes nor the
// next value.
class ForStmt : public Stmt {
public:
    ForStmt(const QString *pos, Operand &&begin, Operand &&end, Counter counter, bool down, std::unique_ptr<Block> body)
        : Stmt(pos), m_begin(std::move(begin)), m_end(std::move(end)), m_counter(counter), m_down(down),
          m_body(std::move(body))
    {
    }
    int exec(Ctx &c) override
    {
        // Both bounds are read once, before the first pass; changing their variables in the body
        // has no effect on the loop.
        const qint64 b = m_begin.value(c).toInt64();
        const qint64 e = m_end.value(c).toInt64();
        if (terminated(c))
            return fExit;
        int flow = fNormal;
        // An empty range, such as 5 up to 3, ends here before the loop variable is written, so it
        // keeps its old value.
        if (m_down ? b < e : b > e)
            return fNormal;
        for (qint64 i = b;; m_down ? --i : ++i) {
            // Stored as an Integer where it fits into 32 bits, else through fromInt64.
            m_counter.store(c, i >= -2147483647 - 1 && i <= 2147483647 ? Variant(int(i)) : Variant::fromInt64(i));
            if (loopEnds(c, *m_body, flow))
                return flow;
            // The end is tested before the step, so i doesn't go past e and can't overflow even at
            // the end of the 64-bit range. After 1 to 3 the loop variable is left at 3.
            if (i == e)
                return fNormal;
        }
    }

private:
    Operand m_begin, m_end;
    Counter m_counter;
    bool m_down;
    std::unique_ptr<Block> m_body;
};

class VbForStmt : public Stmt {
public:
    VbForStmt(const QString *pos, Operand &&begin, Operand &&end, Operand &&step, Counter counter,
              std::unique_ptr<Block> body)
        : Stmt(pos), m_begin(std::move(begin)), m_end(std::move(end)), m_step(std::move(step)), m_counter(counter),
          m_body(std::move(body))
    {
    }
    int exec(Ctx &c) override
    {
        Variant cur = m_begin.value(c);
        const Variant end = m_end.value(c);
        const Variant step = m_step.value(c);
        if (terminated(c))
            return fExit;
        // The direction is settled once from the sign of the step. A step of 0 counts as upwards:
        // if the start is not above the end, the loop goes on until the body or a stop ends it.
        const bool negative = Variant::orderedCompare(step, Variant(0)) < 0;
        int flow = fNormal;
        for (;;) {
            const int cmp = Variant::orderedCompare(cur, end);
            if (negative ? cmp < 0 : cmp > 0)
                return fNormal;
            // Stores a copy, as cur is needed for the next step. What the body does to the loop
            // variable doesn't reach cur.
            m_counter.store(c, Variant(cur));
            if (loopEnds(c, *m_body, flow))
                return flow;
            cur = Variant::binaryOp(VarOp::Add, cur, step);
        }
    }

private:
    Operand m_begin, m_end, m_step;
    Counter m_counter;
    std::unique_ptr<Block> m_body;
};

class CppForStmt : public Stmt {
public:
    CppForStmt(const QString *pos, std::unique_ptr<Block> first, Operand &&cond, bool hasCond, std::unique_ptr<Block> body,
               std::unique_ptr<Block> second)
        : Stmt(pos), m_first(std::move(first)), m_cond(std::move(cond)), m_hasCond(hasCond), m_body(std::move(body)),
          m_second(std::move(second))
    {
    }
    int exec(Ctx &c) override
    {
        // The first part runs once, and only Exit or a termination in it ends the statement.
        if (m_first->exec(c) == fExit || terminated(c))
            return fExit;
        int flow = fNormal;
        // Without a condition the loop runs until a Break, an Exit or a stop ends it; m_cond is
        // not looked at then.
        while (!m_hasCond || m_cond.test(c)) {
            if (loopEnds(c, *m_body, flow))
                return flow;
            // Also reached after a Continue in the body, so the step is not skipped. Being run
            // through loopEnds, it polls for a stop a second time in each pass.
            if (loopEnds(c, *m_second, flow))
                return flow;
        }
        return fNormal;
    }

private:
    std::unique_ptr<Block> m_first;
    Operand m_cond;
    bool m_hasCond;
    std::unique_ptr<Block> m_body, m_second;
};

// Break, Continue and Exit are passed up as the return value of exec(); no flag on the program is
// set for them.
class FlowStmt : public Stmt {
public:
    FlowStmt(const QString *pos, int flow) : Stmt(pos), m_flow(flow) {}
    int exec(Ctx &) override { return m_flow; }

private:
    int m_flow;
};

// Thrown from anywhere in the Builder and caught in Build, which then returns null. A procedure is
// translated whole or not at all; a node that can run as the tree needs no throw.
struct Unsupported {};

// ---------------------------------------------------------------------------
// Translation of the tree.
class Builder {
public:
    Builder(TovLeanCode &code, TovProcVariable *proc) : m_code(code), m_proc(proc) {}

    // Must run before any statement is translated, because variable(), target() and callOf() look
    // up the slots it makes. False means that the procedure can't have a lean form.
    bool makeSlots()
    {
        TovScript *prog = m_proc->Prog();
        for (int i = 0; i < prog->Count(); ++i) {
            auto *v = dynamic_cast<TovCustomVariable *>(prog->Items(i));
            if (!v)
                continue;
            // Nested procedures read this one's locals through the items.
            if (v->ItemKind() == TovCustomVariable::ikProc)
                return false;
            // The exact class counts, not a base: an item of a derived class gets no slot, and
            // uses of it are left to variable() and target(). Neither does a read-only variable,
            // unless it is the result.
            const std::type_info &t = typeid(*v);
            TovLeanCode::Slot::Kind kind;
            if (t == typeid(TovParamItem))
                kind = TovLeanCode::Slot::Param;
            else if (t == typeid(TovStringVariable))
                kind = TovLeanCode::Slot::Text;
            else if (t == typeid(TovVariable) && (!v->IsReadOnly || v == m_proc->RefItem))
                kind = TovLeanCode::Slot::Var;
            else
                continue;
            // In a slot the value would be read without its hook, so a hooked parameter, result or
            // local rules out the lean form. Items that get no slot were passed over above, and
            // their hooks don't matter here.
            if (v->OnGetVarValue)
                return false;
            // The position in m_slots is also the index in the frame, so the order must not change
            // after this.
            const int s = int(m_code.m_slots.size());
            m_code.m_slots.push_back({v, kind});
            // The result is kept out of the locals because it starts from m_resultStart at each
            // call, while the locals start from the values they had. Parameters are in neither
            // group: the call fills them.
            if (v == m_proc->RefItem)
                m_code.m_resultSlot = s;
            else if (kind != TovLeanCode::Slot::Param)
                m_code.m_localSlots.push_back(s);
        }
        // Arguments are matched to slots by parameter number, so every parameter must have one, in
        // GetParam order.
        for (int j = 0; j < m_proc->ParamCount(); ++j) {
            const int s = slotOf(m_proc->GetParam(j));
            if (s < 0)
                return false;
            m_code.m_paramSlots.push_back(s);
        }
        return !m_proc->IsFunc() || m_code.m_resultSlot >= 0;
    }

    std::unique_ptr<Block> block(TovStatement *list)
    {
        auto b = std::make_unique<Block>(&list->SourcePos());
        for (int i = 0; i < list->Count(); ++i)
            b->m_items.push_back(statement(list->GetItem(i)));
        return b;
    }

private:
    // A linear search, used while translating; the nodes keep the number it finds. -1 stands for a
    // variable that isn't in this frame.
    int slotOf(const TovCustomVariable *v) const
    {
        for (size_t i = 0; i < m_code.m_slots.size(); ++i)
            if (m_code.m_slots[i].item == v)
                return int(i);
        return -1;
    }

    // statement() and node() count on the same m_depth, so 40 nested statements leave 24 levels
    // for an expression inside them. When the constructor throws, its destructor doesn't run and
    // the count stays one too high, which has no effect since Build drops the builder.
    struct Depth {
        int &d;
        explicit Depth(int &depth) : d(depth)
        {
            // Deep trees stay with the tree, which guards its stack.
            if (++d > 64)
                throw Unsupported{};
        }
        ~Depth() { --d; }
    };

    static Operand exprOperand(std::unique_ptr<Expr> e)
    {
        Operand o;
        o.expr = std::move(e);
        return o;
    }

    static Operand treeOperand(TovCustomVariable *node) { return exprOperand(std::make_unique<TreeExpr>(node)); }

    // Tries the quickest way to read first: a slot, then a plain variable or parameter outside the
    // frame read in place, then a string variable read raw. Any other class is left to the tree.
    Operand variable(TovCustomVariable *v)
    {
        Operand o;
        if (const int s = slotOf(v); s >= 0) {
            o.kind = Operand::kSlot;
            o.slot = s;
            return o;
        }
        const std::type_info &t = typeid(*v);
        if (t == typeid(TovVariable) || t == typeid(TovParamItem)) {
            o.kind = Operand::kGlobal;
            o.global = v;
            o.expr = std::make_unique<GlobalExpr>(v);  // when a hook is set
            return o;
        }
        if (t == typeid(TovStringVariable))
            return exprOperand(std::make_unique<GlobalExpr>(v));
        return treeOperand(v);
    }

    // Goes from the simplest form to the most general: a lone variable, a script procedure, a
    // library function, and the tree for whatever none of these accepts.
    Operand designator(TovDesignator *d)
    {
        if (d->LateBindingXmlSource)
            return treeOperand(d);
        if (d->Kind() == dkVariable && d->RefItem)
            return variable(d->RefItem);
        if (TovProcVariable *p = d->ProcCall())
            if (auto call = callOf(p, d))
                return exprOperand(std::move(call));
        if (auto call = libraryCall(d))
            return exprOperand(std::move(call));
        return treeOperand(d);
    }

    // Null means that the call doesn't fit and the tree makes it. It must be a single item with no
    // further parts, to a function marked ArgumentsOnly, as LibraryCallExpr leaves the locals in
    // the frame during the call.
    std::unique_ptr<Expr> libraryCall(TovDesignator *d)
    {
        if (d->Count() != 1)
            return nullptr;
        TovDesignatorItem *item = d->GetItem(0);
        auto *fn = dynamic_cast<TovMethodHelper *>(item->Ref);
        const int np = item->Count();
        // The counts must match exactly, since no node here fills in a missing argument. The limit
        // of 8 is also the inline size of the buffer in LibraryCallExpr, so gathering the
        // arguments takes no heap block.
        if (!fn || !fn->ArgumentsOnly || fn->IsMacro || fn->ClassRef || np != fn->ParamCount() || np > 8)
            return nullptr;
        std::vector<Operand> args;
        for (int j = 0; j < np; ++j)
            args.push_back(expression(item->GetItem(j)));
        return std::make_unique<LibraryCallExpr>(fn, d->Prog(), std::move(args));
    }

    std::unique_ptr<Expr> callOf(TovProcVariable *p, TovDesignator *d)
    {
        TovDesignatorItem *item = d->GetItem(0);
        const int np = item->Count();
        // Var parameters stay with the tree, because an Operand yields a value and not a place to
        // write back to. Null sends the caller to its tree form.
        if (np != p->ParamCount() || np > 8 || p->HasVarParams() || p->IsMacro)
            return nullptr;
        std::vector<Operand> args;
        for (int j = 0; j < np; ++j)
            args.push_back(expression(item->GetItem(j)));
        // m_paramSlots is complete by now, as makeSlots ran first, and np equals the parameter
        // count, so the copied range covers all parameters.
        if (p == m_proc) {
            std::vector<int> paramSlots(m_code.m_paramSlots.begin(), m_code.m_paramSlots.begin() + np);
            return std::make_unique<SelfCallExpr>(std::move(paramSlots), std::move(args));
        }
        return std::make_unique<CallExpr>(p, d, std::move(args));
    }

    Operand expression(TovCustomVariable *e)
    {
        if (!e)
            return constant(Variant::null());
        if (auto *x = dynamic_cast<TovExpression *>(e))
            return node(x->Root());
        return treeOperand(e);
    }

    // Says nothing about what the slot will hold: the fast nodes test that at run time and fall
    // back to their general form.
    static bool intSlotConst(const Operand &l, const Operand &r)
    {
        return l.kind == Operand::kSlot && r.kind == Operand::kConst && r.constant.varType() == varInteger;
    }

    static Operand constant(const Variant &v)
    {
        Operand o;
        o.kind = Operand::kConst;
        o.constant = v;
        return o;
    }

    Operand node(TovExpressionNode *n)
    {
        if (!n)
            return constant(Variant::null());
        const Depth depth(m_depth);
        // A constant is read once, here, and built into the operand. The test is for the exact
        // class, so a node of a derived class isn't frozen at the value it has during translation.
        if (typeid(*n) == typeid(TovOperandNode))
            return constant(n->GetValue());
        if (auto *dn = dynamic_cast<TovDesignatorNode *>(n))
            return designator(dn->Designator());
        auto *op = dynamic_cast<TovOperatorNode *>(n);
        if (!op)
            return treeOperand(n);
        // C++ leaves open which side is translated first, but that settles only the order of
        // building; the order at run time is set by the nodes themselves.
        auto binary = [&](auto make) { return exprOperand(make(node(n->FLeft), node(n->FRight))); };
        switch (op->FOp) {
        case opNone:
        case opLeftBracket:
        case opRightBracket: return node(n->FLeft);
        case opGreat:
        case opLess:
        case opLessEq:
        case opGreatEq:
        case opNonEq:
        case opEq:
            return binary([&](Operand &&l, Operand &&r) -> std::unique_ptr<Expr> {
                if (intSlotConst(l, r)) {
                    // Slot and constant are copied out before l and r are moved into the node's
                    // general form.
                    const int slot = l.slot;
                    const Variant k = r.constant;
                    return std::make_unique<CompareSlotConst>(op->FOp, slot, k, std::move(l), std::move(r));
                }
                return std::make_unique<CompareExpr>(op->FOp, std::move(l), std::move(r));
            });
        case opPlus:
            if (op->FStrCat)
                return binary(
                    [](Operand &&l, Operand &&r) { return std::make_unique<StrCatExpr>(std::move(l), std::move(r)); });
            return arith(n, VarOp::Add);
        case opMinus: return arith(n, VarOp::Subtract);
        case opMul: return arith(n, VarOp::Multiply);
        case opDivFloat: return arith(n, VarOp::Divide);
        case opDivInt: return arith(n, VarOp::IntDivide);
        case opMod: return arith(n, VarOp::Modulus);
        case opXor: return arith(n, VarOp::Xor);
        case opShl: return arith(n, VarOp::ShiftLeft);
        case opShr: return arith(n, VarOp::ShiftRight);
        case opAnd:
        case opOr: {
            const bool isAnd = op->FOp == opAnd;
            // Whether the right side may be skipped is fixed here for the life of the node.
            const bool shortCircuit = op->FOptimizeBool;
            return binary([&](Operand &&l, Operand &&r) {
                return std::make_unique<AndOrExpr>(isAnd, shortCircuit, std::move(l), std::move(r));
            });
        }
        case opNot:
        case opUnMinus: return exprOperand(std::make_unique<UnaryExpr>(op->FOp == opNot, node(n->FLeft)));
        // An operator without a lean form hands its whole subtree to the tree, while the rest of
        // the expression stays lean.
        default: return treeOperand(n);
        }
    }

    Operand arith(TovExpressionNode *n, VarOp vop)
    {
        Operand l = node(n->FLeft);
        Operand r = node(n->FRight);
        // Only slot op constant takes the fast form: n - 1 and n + 1 do, 1 + n becomes an
        // ArithExpr.
        if ((vop == VarOp::Add || vop == VarOp::Subtract) && intSlotConst(l, r)) {
            const int slot = l.slot;
            const Variant k = r.constant;
            return exprOperand(std::make_unique<AddSlotConst>(vop, slot, k, std::move(l), std::move(r)));
        }
        return exprOperand(std::make_unique<ArithExpr>(vop, std::move(l), std::move(r)));
    }

    Target target(TovDesignator *d)
    {
        Target t;
        // Anything but a lone variable is written by the tree through its designator. With no
        // designator there is nothing to write to, and the translation is given up.
        if (!d || d->LateBindingXmlSource || d->Kind() != dkVariable || !d->RefItem) {
            if (!d)
                throw Unsupported{};
            t.kind = Target::kTree;
            t.designator = d;
            return t;
        }
        TovCustomVariable *v = d->RefItem;
        if (const int s = slotOf(v); s >= 0) {
            t.slot = s;
            t.item = v;
            switch (m_code.m_slots[size_t(s)].kind) {
            case TovLeanCode::Slot::Text: t.kind = Target::kSlotText; break;
            case TovLeanCode::Slot::Param: t.kind = Target::kSlotPlain; break;
            // The remaining kind is Var, an exact TovVariable, which is what lets Target cast the
            // item to that class.
            default: t.kind = Target::kSlotVar; break;
            }
            return t;
        }
        // A plain variable without a slot, such as one of another program or a read-only local, is
        // written through its item with SetValue.
        const std::type_info &ti = typeid(*v);
        if (ti == typeid(TovVariable) || ti == typeid(TovStringVariable) || ti == typeid(TovParamItem)) {
            t.kind = Target::kItem;
            t.item = v;
            return t;
        }
        t.kind = Target::kTree;
        t.designator = d;
        return t;
    }

    Counter counter(TovVariable *v)
    {
        if (!v)
            throw Unsupported{};
        Counter k;
        k.slot = slotOf(v);
        k.item = v;
        return k;
    }

    // Chosen by exact class, so a statement class not listed here, a derived one included, ends in
    // Unsupported at the bottom instead of being run by its base's rules.
    std::unique_ptr<Stmt> statement(TovStatement *s)
    {
        const Depth depth(m_depth);
        const QString *pos = &s->SourcePos();
        const std::type_info &t = typeid(*s);
        if (t == typeid(TovStatement))
            return block(s);
        if (t == typeid(TovAssignmentStmt) || t == typeid(TovAssignPlusStmt) || t == typeid(TovAssignMinusStmt) ||
            t == typeid(TovAssignMulStmt) || t == typeid(TovAssignDivStmt) || t == typeid(TovAssignCatStmt)) {
            auto *a = static_cast<TovAssignmentStmt *>(s);
            int op = AssignStmt::kPlain;
            if (t == typeid(TovAssignCatStmt))
                op = AssignStmt::kCat;
            else if (t == typeid(TovAssignPlusStmt))
                op = int(VarOp::Add);
            else if (t == typeid(TovAssignMinusStmt))
                op = int(VarOp::Subtract);
            else if (t == typeid(TovAssignMulStmt))
                op = int(VarOp::Multiply);
            else if (t == typeid(TovAssignDivStmt))
                op = int(VarOp::Divide);
            Target tg = target(a->Designator());
            return std::make_unique<AssignStmt>(pos, std::move(tg), expression(a->Expression()), op);
        }
        if (t == typeid(TovAssignJoinStmt)) {
            auto *a = static_cast<TovAssignJoinStmt *>(s);
            Target tg = target(a->Designator());
            std::vector<Operand> terms;
            std::vector<bool> strcat;
            for (const TovJoinTerm &term : a->Terms()) {
                // The terms of a join statement are nodes of its expression.
                terms.push_back(node(static_cast<TovExpressionNode *>(term.value)));
                strcat.push_back(term.strcat);
            }
            return std::make_unique<JoinStmt>(pos, std::move(tg), std::move(terms), std::move(strcat));
        }
        if (t == typeid(TovCallStmt)) {
            auto *cs = static_cast<TovCallStmt *>(s);
            TovDesignator *d = cs->Designator();
            if (!d)
                return block(s);  // nothing to run
            if (cs->Modificator.isEmpty()) {
                // Only script procedures get a lean call here. A library function called as a
                // statement goes to TreeCallStmt, which tells it that no result is needed.
                if (TovProcVariable *p = d->ProcCall(); p && !d->LateBindingXmlSource)
                    if (auto call = callOf(p, d))
                        return std::make_unique<ExprStmt>(pos, std::move(call));
                return std::make_unique<TreeCallStmt>(pos, d);
            }
            if (cs->Modificator == QLatin1String("+") || cs->Modificator == QLatin1String("-"))
                return std::make_unique<StepStmt>(pos, target(d), cs->Modificator == QLatin1String("+"));
            return block(s);
        }
        if (t == typeid(TovIfStmt)) {
            auto *is = static_cast<TovIfStmt *>(s);
            Operand cond = expression(is->Condition());
            auto then = thenBlock(is);
            return std::make_unique<IfStmt>(pos, std::move(cond), std::move(then), block(is->ElseStmt()));
        }
        if (t == typeid(TovCaseStmt)) {
            auto *cs = static_cast<TovCaseStmt *>(s);
            auto c = std::make_unique<CaseStmt>(pos, expression(cs->Condition()), cs->BreakEndsCase());
            for (int i = 0; i < cs->Count(); ++i) {
                auto *sel = dynamic_cast<TovCaseSelector *>(cs->GetItem(i));
                if (!sel)
                    throw Unsupported{};
                SetCheck set;
                if (TovSetExpression *se = sel->SetExpression())
                    for (int j = 0; j < se->Count(); ++j) {
                        // A missing element marks a range. The empty Operand beside it keeps the
                        // two vectors in step, and check() passes over it unevaluated.
                        set.gap.push_back(se->GetItem(j) == nullptr);
                        set.elems.push_back(se->GetItem(j) ? expression(se->GetItem(j)) : Operand{});
                    }
                // Added even when the selector has no set, so that labels and bodies keep the same
                // index; an empty set matches nothing.
                c->m_sets.push_back(std::move(set));
                c->m_bodies.push_back(thenBlock(sel));
            }
            c->m_else = block(cs->ElseStmt());
            return c;
        }
        if (t == typeid(TovRepeatStmt)) {
            auto *rs = static_cast<TovRepeatStmt *>(s);
            Operand cond = expression(rs->Condition());
            return std::make_unique<RepeatStmt>(pos, std::move(cond), rs->InverseCondition, thenBlock(rs));
        }
        if (t == typeid(TovWhileStmt)) {
            auto *ws = static_cast<TovWhileStmt *>(s);
            Operand cond = expression(ws->Condition());
            return std::make_unique<WhileStmt>(pos, std::move(cond), thenBlock(ws));
        }
        if (t == typeid(TovForStmt)) {
            auto *fs = static_cast<TovForStmt *>(s);
            Operand b = expression(fs->BeginValue());
            Operand e = expression(fs->EndValue());
            const Counter k = counter(fs->Variable());
            return std::make_unique<ForStmt>(pos, std::move(b), std::move(e), k, fs->Down, thenBlock(fs));
        }
        if (t == typeid(TovVbForStmt)) {
            auto *fs = static_cast<TovVbForStmt *>(s);
            Operand b = expression(fs->BeginValue());
            Operand e = expression(fs->EndValue());
            // A loop without a written step counts up by 1.
            Operand st = fs->Step() ? expression(fs->Step()) : constant(Variant(1));
            const Counter k = counter(fs->Variable());
            return std::make_unique<VbForStmt>(pos, std::move(b), std::move(e), std::move(st), k, thenBlock(fs));
        }
        if (t == typeid(TovCppForStmt)) {
            auto *fs = static_cast<TovCppForStmt *>(s);
            auto first = block(fs->FirstStmt());
            const bool hasCond = fs->Condition() != nullptr;
            // The constant fills the operand's place; with hasCond false it isn't evaluated.
            Operand cond = hasCond ? expression(fs->Condition()) : constant(Variant(true));
            auto body = thenBlock(fs);
            return std::make_unique<CppForStmt>(pos, std::move(first), std::move(cond), hasCond, std::move(body),
                                                block(fs->SecondStmt()));
        }
        if (t == typeid(TovBreakStmt))
            return std::make_unique<FlowStmt>(pos, fBreak);
        if (t == typeid(TovContinueStmt))
            return std::make_unique<FlowStmt>(pos, fContinue);
        if (t == typeid(TovExitStmt))
            return std::make_unique<FlowStmt>(pos, fExit);
        // try and with keep the tree's handling of exceptions and hidden variables.
        throw Unsupported{};
    }

    // The child list of a compound statement, as a block of its own.
    std::unique_ptr<Block> thenBlock(TovStatement *s)
    {
        auto b = std::make_unique<Block>(&s->SourcePos());
        for (int i = 0; i < s->Count(); ++i)
            b->m_items.push_back(statement(s->GetItem(i)));
        return b;
    }

    TovLeanCode &m_code;
    TovProcVariable *m_proc;
    int m_depth = 0;
};

} // namespace ovlean

// ---------------------------------------------------------------------------
std::unique_ptr<TovLeanCode> TovLeanCode::Build(TovProcVariable *proc)
{
    std::unique_ptr<TovLeanCode> code(new TovLeanCode(proc));
    ovlean::Builder b(*code, proc);
    try {
        // The slots come first, as the translation of the body looks them up. Either kind of
        // failure drops the half-made code and returns null.
        if (!b.makeSlots())
            return nullptr;
        code->m_body = b.block(proc->Prog()->Statement());
        if (code->m_resultSlot >= 0) {
            // What a function returns if its body assigns no result: an Empty value converted to
            // the declared type. It is worked out once here and copied into the frame at each
            // call. For a string result it is made text, so the slot starts with the tag a text
            // slot needs.
            const Variant init = static_cast<TovVariable *>(proc->RefItem)->Coerce(Variant());
            code->m_resultStart = code->m_slots[size_t(code->m_resultSlot)].kind == Slot::Text ? ovlean::rawText(init) : init;
        }
    } catch (const ovlean::Unsupported &) {
        return nullptr;
    }
    return code;
}

TovLeanCode::TovLeanCode(TovProcVariable *proc) : m_proc(proc) {}

TovLeanCode::~TovLeanCode() = default;

// A string variable is read through RawValue, the other kinds straight from their Variant. Neither
// way goes through GetValue.
Variant TovLeanCode::itemValue(const Slot &s) const
{
    return s.kind == Slot::Text ? s.item->RawValue() : *s.item->PValue();
}

// The counterpart of itemValue, storing without SetValue so that moving the locals to and fro is
// no assignment of the script.
void TovLeanCode::storeItem(const Slot &s, const Variant &v) const
{
    if (s.kind == Slot::Text)
        s.item->SetRawValue(v);
    else
        *s.item->PValue() = v;
}

// Copies and doesn't move, so a text may afterwards be shared by slot and item;
// Target::dropItemCopy undoes that where it would make an append copy.
void TovLeanCode::Spill(Variant *frame)
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        storeItem(m_slots[i], frame[i]);
    // While tree code runs, the items hold the current locals. With no active frame, a call of
    // this procedure made from there takes its starting locals from the items in Run, not from a
    // frame that may be out of date.
    m_proc->m_activeFrame = nullptr;
}

// Takes back all slots, changed or not, and makes the frame the current holder of the locals
// again. Every Spill needs its Reload, which is why Escape pairs them.
void TovLeanCode::Reload(Variant *frame)
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        frame[i] = itemValue(m_slots[i]);
    m_proc->m_activeFrame = frame;
}

// The last use of the frame, so values are moved out where the item takes a Variant directly. The
// result has to be copied out before this, as runBody does.
void TovLeanCode::writeBack(Variant *frame)
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const Slot &s = m_slots[i];
        if (s.kind == Slot::Text)
            s.item->SetRawValue(frame[i]);
        else
            *s.item->PValue() = std::move(frame[i]);
    }
}

inline Variant TovLeanCode::runBody(ovlean::Ctx &c)
{
    try {
        m_body->exec(c);
    } catch (...) {
        TovScript *prog = c.prog;
        // Filled only when empty, so as an error passes outward through several calls the position
        // nearest its origin is kept.
        if (prog->ErrorPos.isEmpty() && prog->LastSourcePos)
            prog->ErrorPos = *prog->LastSourcePos;
        throw;
    }
    // Copied and not moved, because the frame is still needed: writeBack may put its values into
    // the items after this. The flow that ended the body is dropped, since Exit, or a stray Break,
    // has nothing further to end. A procedure gives null.
    return m_resultSlot >= 0 ? c.frame[m_resultSlot] : Variant::null();
}

// Entry from outside the running body. fromItems is true when the caller put the arguments into
// the parameter items, false when they are in the frame already, as CallExpr puts them.
Variant TovLeanCode::Run(Variant *frame, bool fromItems)
{
    const ovlean::DepthGuard depth;
    TovProcVariable *self = m_proc;
    TovScript *prog = self->m_prog;
    TovScript *main = prog;
    // Looks for the nearest main program, starting with the procedure's own. It may end with null,
    // and the uses of main below allow for that.
    while (main && !main->MainProg)
        main = main->Parent();

    // The locals start as the procedure's one set of locals stands: in the
    // frame of a call still running, else in the items.
    Variant *const outer = self->m_activeFrame;
    if (fromItems)
        for (int s : m_paramSlots)
            frame[s] = *m_slots[size_t(s)].item->PValue();
    for (int s : m_localSlots)
        frame[s] = outer ? outer[s] : itemValue(m_slots[size_t(s)]);
    if (m_resultSlot >= 0)
        frame[m_resultSlot] = m_resultStart;

    // Undoes the set-up on return as well as on an exception. It is declared after the guard and
    // so destroyed before it, and the return value is built before either goes.
    struct Done {
        TovLeanCode *code;
        TovScript *prog;
        TovScript *main;
        TovScript *savedRunning;
        Variant *outer;
        Variant *frame;
        bool wasExecuting;
        bool fromItems;
        ~Done()
        {
            TovProcVariable *self = code->m_proc;
            prog->ClearFlag(ovlean::kAllFlags);
            prog->SetRunning(false);
            prog->m_progNameRef = nullptr;
            if (!prog->m_progName.isEmpty())
                prog->m_progName.clear();
            if (main)
                main->m_progRunning = savedRunning;
            self->m_executing = wasExecuting;
            self->m_activeFrame = outer;
            // A call that interrupted another leaves that call's locals as
            // they were; any other call leaves its values in the items.
            if (fromItems || !wasExecuting) {
                // The values go to the items first and are cleared there if the main program asks
                // for that; in the other order the clearing would be overwritten.
                code->writeBack(frame);
                if (main && main->ClearLocalVars)
                    self->ClearLocals();
            }
        }
    } done{this, prog, main, main ? main->m_progRunning : nullptr, outer, frame, self->m_executing, fromItems};

    // Done has saved the old executing state, active frame and running program by now; setting any
    // of them earlier would make it restore the new value.
    self->m_executing = true;
    self->m_activeFrame = frame;
    if (main)
        main->m_progRunning = prog;
    // Clearing comes before the look at Terminated(), or it would wipe the request set there. With
    // that request set, the body's first check returns fExit before any statement runs.
    prog->ClearFlag(ovlean::kAllFlags);
    // A Terminate that raced with this call's start still stops it.
    if (main && main->Terminated())
        prog->SetFlag(TovScript::FlagExit | TovScript::FlagTerminated);
    prog->SetRunning(true);
    prog->m_progNameRef = &self->m_name;
    ovlean::Ctx c{frame, this, prog, main};
    return runBody(c);
}

inline Variant TovLeanCode::RunNested(Variant *frame, ovlean::Ctx &caller)
{
    // The procedure is running already: its program is the running one, and
    // the caller's frame holds the one set of locals this call starts from
    // and leaves as it was.
    const ovlean::DepthGuard depth;
    // With a local at 3 in the caller, the nested call starts with 3; if it sets its own copy to
    // 7, the caller still has 3 when it returns. The parameters are in the frame already, put
    // there by the calling node.
    for (int s : m_localSlots)
        frame[s] = caller.frame[s];
    if (m_resultSlot >= 0)
        frame[m_resultSlot] = m_resultStart;
    TovScript *prog = caller.prog;
    // Restores less than the one in Run: the running program, the executing mark and the name are
    // the same for caller and callee, and nothing is written to the items, so only the flags and
    // the active frame need care.
    struct Done {
        TovProcVariable *self;
        TovScript *prog;
        Variant *outer;
        ~Done()
        {
            prog->ClearFlag(ovlean::kAllFlags);
            self->m_activeFrame = outer;
        }
    } done{m_proc, prog, caller.frame};
    // From here an Escape, or another call, inside the body works on this frame; Done makes the
    // caller's frame the active one again.
    m_proc->m_activeFrame = frame;
    prog->ClearFlag(ovlean::kAllFlags);
    if (caller.main && caller.main->Terminated())
        prog->SetFlag(TovScript::FlagExit | TovScript::FlagTerminated);
    ovlean::Ctx c{frame, this, prog, caller.main};
    return runBody(c);
}
