// Expression trees: building by priority, typing and evaluation.
#include "script/ov_iexpression.h"

#include "script/ov_itools.h"

#include <QHash>
#include <algorithm>
#include <typeinfo>
#include <vector>

// Each node owns its children, so deleting the root frees the whole tree. A subtree that is to
// survive must first be unlinked from its parent.
TovExpressionNode::~TovExpressionNode()
{
    // A long operator chain is a tree as deep as the chain: free it without
    // recursion, each node handed over without its children.
    std::vector<TovExpressionNode *> pending;
    for (TovExpressionNode *c : {FLeft, FRight})
        if (c)
            pending.push_back(c);
    FLeft = FRight = nullptr;
    while (!pending.empty()) {
        TovExpressionNode *n = pending.back();
        pending.pop_back();
        for (TovExpressionNode *c : {n->FLeft, n->FRight})
            if (c)
                pending.push_back(c);
        // The children are already on the list. With both links cleared, the node's own destructor
        // finds nothing to free, so the nesting stays one level deep whatever the depth of the
        // tree.
        n->FLeft = n->FRight = nullptr;
        delete n;
    }
}

namespace {
// Turns an approaching stack overflow into a script error that can be caught. The typing pass
// calls it on every level, evaluation through EvalLevel.
void checkStack()
{
    if (ovStackLow())
        throw EovStackOverflow(QStringLiteral("Stack overflow: expression nested too deep"));
}

// Evaluation nesting of this thread. The stack is measured on every 16th
// level only: 16 levels of operands use far less than the reserve left below
// the limit, and the measurement is a call on the hottest path.
// Counts frames of this thread's stack, which no object owns.
thread_local unsigned tEvalDepth = 0;

struct EvalLevel {
    EvalLevel()
    {
        // The mask is zero at depths 16, 32, 48 and so on, so those levels measure the stack and
        // the others only count.
        if ((++tEvalDepth & 15u) == 0)
            check();
    }
    ~EvalLevel() { --tEvalDepth; }
    // A throwing constructor runs no destructor: the level is undone here.
    __attribute__((noinline)) static void check()
    {
        try {
            checkStack();
        } catch (...) {
            --tEvalDepth;
            throw;
        }
    }
};
} // namespace

// Gives a constant its static type. Everything not listed, null included, counts as fvtInt, so a
// caller that knows better must set the type itself, as AddConstWithType does.
static TovVarType typeOfValue(const Variant &v)
{
    switch (v.varType()) {
    case varBoolean: return fvtBool;
    case varSingle:
    case varDouble:
    case varCurrency: return fvtFloat;
    case varInt64: return fvtInt64;
    case varOleStr:
    case varString:
    case varUString: return fvtString;
    default: return fvtInt;
    }
}

TovOperandNode::TovOperandNode(const Variant &value)
{
    m_value = value;
    Typ = typeOfValue(value);
}

// Takes ownership of the designator and copies its type and read-only state now; later changes to
// the designator's type do not reach the node. For a plain variable m_direct points at the
// variable itself, which skips the designator.
TovDesignatorNode::TovDesignatorNode(TovDesignator *designator) : TovOperandNode(Variant::null()), m_designator(designator)
{
    Typ = designator->Typ;
    TypeName = designator->TypeName;
    IsReadOnly = designator->IsReadOnly;
    m_direct = designator;
    if (designator->Kind() == dkVariable && designator->RefItem)
        m_direct = designator->RefItem;
}

TovDesignatorNode::~TovDesignatorNode()
{
    delete m_designator;
}

// Null unless the designator is a plain variable. Optimize and JoinTerms compare this pointer to
// recognise the assignment target, so it identifies the variable and not its value.
TovCustomVariable *TovDesignatorNode::Variable() const
{
    return m_designator->Kind() == dkVariable ? m_designator->RefItem : nullptr;
}

// Owns the set. The node's own value stays null, which is why TInNode asks the set itself instead
// of reading the node.
TovSetNode::TovSetNode(TovSetExpression *set) : TovOperandNode(Variant::null()), m_set(set)
{
    Typ = fvtVariant;
}

TovSetNode::~TovSetNode()
{
    delete m_set;
}

// ---------------------------------------------------------------------------
namespace {

// A lower number binds tighter. An open bracket has 6, above every binary operator, so the climb
// in AddOperator cannot leave it; the root has 7 and stops every climb. Operands count as 0 there.
int priorityOf(TovOperatorType op)
{
    switch (op) {
    case opNone: return 7;
    case opGreat:
    case opLess:
    case opLessEq:
    case opGreatEq:
    case opNonEq:
    case opEq:
    case opIn:
    case opIs: return 4;
    case opPlus:
    case opMinus:
    case opOr:
    case opXor: return 3;
    case opMul:
    case opDivFloat:
    case opDivInt:
    case opMod:
    case opAnd:
    case opShl:
    case opShr: return 2;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opNot:
    case opUnMinus: return 1;
    }
    return 7;
}

class TOpNode : public TovOperatorNode {
public:
    explicit TOpNode(TovOperatorType op) : TovOperatorNode(op), m_priority(priorityOf(op)) {}
    int Priority() const override { return m_priority; }

    // Operands read in place: a constant, or a parameter (its value is its
    // stored value). Set once the tree is final.
    const Variant *LeftLeaf = nullptr;
    // Borrowed pointers into the child nodes or their parameters. They go stale when the tree
    // changes shape, so Finalize sets them again after Optimize has cut the tree.
    const Variant *RightLeaf = nullptr;

protected:
    Variant L()
    {
        // A leaf is copied without a virtual call and without counting a level. Only a real
        // descent into a child pays for both; a missing child reads as null.
        if (LeftLeaf)
            return *LeftLeaf;
        const EvalLevel level;
        return FLeft ? FLeft->GetValue() : Variant::null();
    }
    Variant R()
    {
        if (RightLeaf)
            return *RightLeaf;
        const EvalLevel level;
        return FRight ? FRight->GetValue() : Variant::null();
    }

private:
    int m_priority;
};

// The stored value that reading the node gives, for nodes read in place.
const Variant *leafValue(TovExpressionNode *n)
{
    if (!n)
        return nullptr;
    // The exact type is needed: designator and set nodes also derive from TovOperandNode, but
    // their stored value is just the null given at construction. A dynamic_cast would take that
    // null for the operand.
    if (typeid(*n) == typeid(TovOperandNode))
        return n->PValue();
    if (auto *dn = dynamic_cast<TovDesignatorNode *>(n))
        if (TovCustomVariable *v = dn->Variable(); v && v->ItemKind() == TovCustomVariable::ikParam)
            return v->PValue();
    return nullptr;
}

// Marks the in-place operands of every operator of a final tree (iterative:
// long operator chains make deep trees).
void markLeaves(TovExpressionNode *root)
{
    std::vector<TovExpressionNode *> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        TovExpressionNode *n = pending.back();
        pending.pop_back();
        if (auto *op = dynamic_cast<TOpNode *>(n)) {
            // Both are assigned even when there is no leaf, so pointers left from an earlier
            // marking are overwritten with null.
            op->LeftLeaf = leafValue(n->FLeft);
            op->RightLeaf = leafValue(n->FRight);
        }
        for (TovExpressionNode *c : {n->FLeft, n->FRight})
            if (c)
                pending.push_back(c);
    }
}

// The root while the tree is being built. Finalize removes it, so a finished tree does not pay for
// this step.
class TNoneNode : public TOpNode {
public:
    TNoneNode() : TOpNode(opNone) {}
    Variant GetValue() override { return L(); }
};

// Stands in the tree only while its bracket is open; the closing bracket replaces it with its
// contents.
class TBracketNode : public TOpNode {
public:
    using TOpNode::TOpNode;
    Variant GetValue() override { return L(); }
};

class TCompareNode : public TOpNode {
public:
    using TOpNode::TOpNode;
    Variant GetValue() override
    {
        const Variant a = L();
        const Variant b = R();
        // Two plain integers are compared directly as 64-bit values, and everything else goes
        // through the Variant rules. makeOperator gives this class just six operators, so the
        // default branch is opGreatEq in both switches.
        if (a.varType() == varInteger && b.varType() == varInteger) {
            const qint64 x = a.rawInt(), y = b.rawInt();
            switch (FOp) {
            case opEq: return Variant(x == y);
            case opNonEq: return Variant(x != y);
            case opGreat: return Variant(x > y);
            case opLess: return Variant(x < y);
            case opLessEq: return Variant(x <= y);
            default: return Variant(x >= y);
            }
        }
        switch (FOp) {
        case opEq: return Variant(Variant::equals(a, b));
        case opNonEq: return Variant(!Variant::equals(a, b));
        case opGreat: return Variant(Variant::orderedCompare(a, b) > 0);
        case opLess: return Variant(Variant::orderedCompare(a, b) < 0);
        case opLessEq: return Variant(Variant::orderedCompare(a, b) <= 0);
        default: return Variant(Variant::orderedCompare(a, b) >= 0);
        }
    }
};

class TArithNode : public TOpNode {
public:
    TArithNode(TovOperatorType op, VarOp vop) : TOpNode(op), m_vop(vop) {}
    Variant GetValue() override
    {
        // Named locals fix the order, left operand before right. Two calls inside one argument
        // list could run in either order, which matters when operands have side effects.
        const Variant a = L();
        const Variant b = R();
        // Integer div and mod without the general path; zero and overflow go there.
        if (a.varType() == varInteger && b.varType() == varInteger && (m_vop == VarOp::IntDivide || m_vop == VarOp::Modulus)) {
            const qint64 x = a.rawInt(), y = b.rawInt();
            // Division by zero has no result, and -2147483648 div -1 would be 2147483648, one more
            // than an int holds. Other pairs truncate toward zero: -7 div 2 is -3 and -7 mod 2 is
            // -1.
            if (y != 0 && !(y == -1 && x == -2147483647 - 1))
                return Variant(int(m_vop == VarOp::IntDivide ? x / y : x % y));
        }
        return Variant::binaryOp(m_vop, a, b);
    }

private:
    VarOp m_vop;
};

class TStrCatNode : public TOpNode {
public:
    // Shares opPlus with addition, and so its priority; FStrCat is what lets JoinTerms tell the
    // two apart.
    TStrCatNode() : TOpNode(opPlus) { FStrCat = true; }
    Variant GetValue() override
    {
        const Variant a = L();
        return ovStrCat(a, R());
    }
};

class TAndNode : public TOpNode {
public:
    TAndNode() : TOpNode(opAnd) {}
    Variant GetValue() override
    {
        Variant a = L();
        // Set by the typing pass only when both operands are statically Boolean. The right side is
        // then skipped if the left decides, so its side effects do not happen; otherwise both
        // sides are evaluated and combined by the Variant rules.
        if (FOptimizeBool) {
            if (!a.toBool())
                return a;
            return R();
        }
        return Variant::binaryOp(VarOp::And, a, R());
    }
};

class TOrNode : public TOpNode {
public:
    TOrNode() : TOpNode(opOr) {}
    Variant GetValue() override
    {
        Variant a = L();
        // The mirror of TAndNode: a true left operand is the answer and the right one is not
        // evaluated.
        if (FOptimizeBool) {
            if (a.toBool())
                return a;
            return R();
        }
        return Variant::binaryOp(VarOp::Or, a, R());
    }
};

class TNotNode : public TOpNode {
public:
    TNotNode() : TOpNode(opNot) {}
    // Unary operators keep their operand in FLeft, so only L() is read.
    Variant GetValue() override { return L().logicalNot(); }
};

class TUnMinusNode : public TOpNode {
public:
    TUnMinusNode() : TOpNode(opUnMinus) {}
    Variant GetValue() override { return L().negate(); }
};

class TInNode : public TOpNode {
public:
    TInNode() : TOpNode(opIn) {}
    Variant GetValue() override
    {
        const Variant a = L();
        // A set written in the expression tests membership itself and is never read through R(),
        // where its node would give null.
        if (auto *set = dynamic_cast<TovSetNode *>(FRight))
            return Variant(set->SetExpression()->Check(a));
        const Variant b = R();
        if (!b.isArray() || b.arrayDimCount() != 1)
            throw EovRunError(QStringLiteral("Set or array required after 'in'"));
        const int lo = b.arrayLowBound(1), hi = b.arrayHighBound(1);
        for (int i = lo; i <= hi;) {
            const Variant e = b.arrayGet(i);
            // A range is stored in an array as three elements: low, null, high. In [1, null, 5,
            // 9], 3 matches at the first step since 1 <= 3 <= 5; for 9 the range fails, the index
            // moves on by 3 and the single element 9 matches. A null without an element after it
            // is compared as an ordinary value.
            if (i + 2 <= hi && b.arrayGet(i + 1).isNull()) {
                const Variant h = b.arrayGet(i + 2);
                const VarCompare c1 = Variant::compare(e, a), c2 = Variant::compare(a, h);
                // Less or Equal is demanded explicitly, so any other comparison outcome counts as
                // outside the range.
                if ((c1 == VarCompare::Less || c1 == VarCompare::Equal) &&
                    (c2 == VarCompare::Less || c2 == VarCompare::Equal))
                    return Variant(true);
                i += 3;
                continue;
            }
            if (Variant::equals(e, a))
                return Variant(true);
            ++i;
        }
        // Also the answer for an empty array, whose high bound lies below its low bound so that
        // the loop does not run.
        return Variant(false);
    }
};

class TIsNode : public TOpNode {
public:
    TIsNode() : TOpNode(opIs) {}
    Variant GetValue() override
    {
        const Variant a = L();
        const QMetaObject *cls = nullptr;
        // The right side names a class and is not evaluated: the class is taken from the last item
        // of the designator. If none is found there, the answer is false.
        if (auto *dn = dynamic_cast<TovDesignatorNode *>(FRight)) {
            TovDesignator *d = dn->Designator();
            if (d->Count() > 0 && d->GetItem(d->Count() - 1)->Ref)
                cls = d->GetItem(d->Count() - 1)->Ref->HostClass();
        }
        return Variant(cls && a.isObject() && a.objectInherits(cls));
    }
};

TovOperatorNode *makeOperator(const QString &text)
{
    // Case and surrounding blanks do not matter, so " Div " and "DIV" give the same node. The
    // caller owns the node; unknown text throws before anything is allocated.
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        return new TNoneNode;
    if (t == QLatin1String(">"))
        return new TCompareNode(opGreat);
    if (t == QLatin1String("<"))
        return new TCompareNode(opLess);
    if (t == QLatin1String("<="))
        return new TCompareNode(opLessEq);
    if (t == QLatin1String(">="))
        return new TCompareNode(opGreatEq);
    if (t == QLatin1String("<>"))
        return new TCompareNode(opNonEq);
    if (t == QLatin1String("="))
        return new TCompareNode(opEq);
    if (t == QLatin1String("+"))
        return new TArithNode(opPlus, VarOp::Add);
    if (t == QLatin1String("STRCAT"))
        return new TStrCatNode;
    if (t == QLatin1String("-"))
        return new TArithNode(opMinus, VarOp::Subtract);
    if (t == QLatin1String("OR"))
        return new TOrNode;
    if (t == QLatin1String("XOR"))
        return new TArithNode(opXor, VarOp::Xor);
    if (t == QLatin1String("*"))
        return new TArithNode(opMul, VarOp::Multiply);
    if (t == QLatin1String("/"))
        return new TArithNode(opDivFloat, VarOp::Divide);
    if (t == QLatin1String("DIV"))
        return new TArithNode(opDivInt, VarOp::IntDivide);
    if (t == QLatin1String("MOD"))
        return new TArithNode(opMod, VarOp::Modulus);
    if (t == QLatin1String("AND"))
        return new TAndNode;
    if (t == QLatin1String("SHL"))
        return new TArithNode(opShl, VarOp::ShiftLeft);
    if (t == QLatin1String("SHR"))
        return new TArithNode(opShr, VarOp::ShiftRight);
    if (t == QLatin1String("("))
        return new TBracketNode(opLeftBracket);
    if (t == QLatin1String(")"))
        return new TBracketNode(opRightBracket);
    if (t == QLatin1String("NOT"))
        return new TNotNode;
    if (t == QLatin1String("UNMINUS"))
        return new TUnMinusNode;
    if (t == QLatin1String("IN"))
        return new TInNode;
    if (t == QLatin1String("IS"))
        return new TIsNode;
    throw EovRunError(QStringLiteral("Unknown operator: '%1'").arg(text));
}

// Clears only the parent's link. The child's FParent still points at the old parent until the
// caller sets it.
void detachChild(TovExpressionNode *parent, TovExpressionNode *child)
{
    if (parent->FLeft == child)
        parent->FLeft = nullptr;
    else if (parent->FRight == child)
        parent->FRight = nullptr;
}

bool isNumeric(TovVarType t)
{
    return t == fvtInt || t == fvtInt64 || t == fvtFloat;
}

int numericRank(TovVarType t)
{
    return t == fvtFloat ? 2 : t == fvtInt64 ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
TovExpression::TovExpression(TovScript *script) : m_script(script)
{
    // Building starts at a root of priority 7, and m_curNode marks where the next operand or
    // operator attaches.
    m_itemKind = ikExpression;
    m_node = new TNoneNode;
    m_curNode = m_node;
}

TovExpression::~TovExpression()
{
    delete m_node;
}

void TovExpression::attach(TovExpressionNode *node)
{
    TovExpressionNode *p = m_curNode;
    // The current node is an operand, so a second one directly after it has no operator to join
    // them. The node is owned from the call on and is freed on failure too.
    if (p->Priority() == 0) {
        delete node;
        throw EovRunError(QStringLiteral("Operator expected"));
    }
    if (!p->FLeft)
        p->FLeft = node;
    else if (!p->FRight)
        p->FRight = node;
    else {
        delete node;
        throw EovRunError(QStringLiteral("Operator expected"));
    }
    node->FParent = p;
    node->SourcePos = SourcePos;
    m_curNode = node;
}

void TovExpression::AddConst(const Variant &value)
{
    attach(new TovOperandNode(value));
}

void TovExpression::AddConstWithType(const Variant &value, TovVarType typ)
{
    auto *n = new TovOperandNode(value);
    // Class-typed constants are typed as Variant, so the typing rules for class operands do not
    // apply to them.
    n->Typ = typ == fvtClass ? fvtVariant : typ;
    attach(n);
}

void TovExpression::AddDesignator(TovDesignator *designator)
{
    attach(new TovDesignatorNode(designator));
}

void TovExpression::AddSet(TovSetExpression *set)
{
    attach(new TovSetNode(set));
}

void TovExpression::AddOperator(const QString &opText)
{
    TovOperatorNode *node = makeOperator(opText);
    node->SourcePos = SourcePos;
    const TovOperatorType op = node->FOp;
    // Prefix operators take no left operand: they fill the next free side of the current node and
    // wait for their own operand. In a * -b the minus becomes the right child of the
    // multiplication.
    if (op == opLeftBracket || op == opUnMinus || op == opNot) {
        if (m_curNode->Priority() == 0 || (m_curNode->FLeft && m_curNode->FRight)) {
            delete node;
            throw EovRunError(QStringLiteral("Operator expected"));
        }
        m_curNode->FLeft ? m_curNode->FRight = node : m_curNode->FLeft = node;
        node->FParent = m_curNode;
        m_curNode = node;
        return;
    }
    if (op == opRightBracket) {
        delete node;
        TovExpressionNode *n = m_curNode;
        // Climbs past everything inside the bracket. Inner pairs were removed when they closed, so
        // the first priority 6 found is the matching bracket; reaching the root instead means
        // there was none.
        while (n && n->Priority() <= 5)
            n = n->FParent;
        if (!n || n->Priority() != 6)
            throw EovRunError(QStringLiteral("Unbalanced brackets"));
        TovExpressionNode *parent = n->FParent;
        TovExpressionNode *sub = n->FLeft;
        // Unlinked first, because deleting the bracket node would otherwise free its contents as
        // well.
        n->FLeft = nullptr;
        if (parent->FLeft == n)
            parent->FLeft = sub;
        else
            parent->FRight = sub;
        if (sub)
            sub->FParent = parent;
        delete n;
        // The whole contents become the current operand. After empty brackets the parent is
        // current again.
        m_curNode = sub ? sub : parent;
        return;
    }
    // Binary operator.
    if (m_curNode == m_node) {
        if (m_node->FLeft && m_node->FRight) {
            delete node;
            throw EovRunError(QStringLiteral("Operator expected"));
        }
        TovExpressionNode *child = m_node->FLeft;
        if (child) {
            // An operator after the first operand: it takes that operand.
            m_node->FLeft = node;
            node->FParent = m_node;
            node->FLeft = child;
            child->FParent = node;
        } else {
            m_node->FLeft = node;
            node->FParent = m_node;
        }
        m_curNode = node;
        return;
    }
    TovExpressionNode *child;
    TovExpressionNode *n;
    // Directly after an open bracket there is no left operand yet, so the climb must not start
    // above the bracket.
    if (m_curNode->Priority() == 6) {
        child = nullptr;
        n = m_curNode;
    } else {
        // The current node is taken as a unit whatever its own priority: in (a + b) * c the sum is
        // current, and the multiplication takes all of it.
        child = m_curNode;
        n = m_curNode->FParent;
    }
    // Climbing on equal priority makes operators group to the left: a - b - c is (a - b) - c. In a
    // + b * c the climb stops at once, since 3 > 2, and the product takes only b; in a * b + c it
    // passes the product and the sum takes it whole.
    const int pri = node->Priority();
    // The root node has the lowest priority, so a well-formed sequence always
    // stops below it; stored IL may not be well formed.
    while (n && n->Priority() <= pri) {
        child = n;
        n = n->FParent;
    }
    if (!n) {
        delete node;
        throw EovRunError(QStringLiteral("Syntax error"));
    }
    if (child)
        detachChild(n, child);
    if (n->FLeft && n->FRight) {
        delete node;
        throw EovRunError(QStringLiteral("Operator expected"));
    }
    n->FLeft ? n->FRight = node : n->FLeft = node;
    node->FParent = n;
    if (child) {
        node->FLeft = child;
        child->FParent = node;
    }
    // The new operator is current with its right side free, so the next operand lands there.
    m_curNode = node;
}

namespace {
struct Typer {
    TovScript *scope;
    QString error;

    TovVarType type(TovExpressionNode *node)
    {
        // Typing recurses once per tree level and long operator chains are deep, so each level is
        // measured before it goes further down.
        checkStack();
        auto *op = dynamic_cast<TovOperatorNode *>(node);
        if (!op)
            return node->Typ;
        // A missing operand counts as Variant, so a unary operator is checked as its operand
        // against a Variant.
        const TovVarType l = node->FLeft ? type(node->FLeft) : fvtVariant;
        const TovVarType r = node->FRight ? type(node->FRight) : fvtVariant;
        const QString lName = node->FLeft ? node->FLeft->TypeName : QString();
        const QString rName = node->FRight ? node->FRight->TypeName : QString();
        const TovOperatorType o = op->FOp;
        if (l == fvtBool && r == fvtBool)
            op->FOptimizeBool = true;
        const bool comparison = o == opGreat || o == opLess || o == opLessEq || o == opGreatEq || o == opNonEq || o == opEq;
        bool fits;
        // A closed bracket has already left the tree, so a bracket node found here was never
        // closed.
        if (o == opLeftBracket || o == opRightBracket) {
            fits = false;  // an unclosed bracket
        } else if (o == opIs && l == fvtClass && r == fvtClass) {
            fits = true;
        } else {
            // Numeric pairs fit whichever side is which.
            fits = (isNumeric(l) && isNumeric(r)) ||
                   ovTypesCompatible(TovTypeRec{l, lName}, TovTypeRec{r, rName}, scope);
            // Compatible types still limit the operators: two Booleans may be joined with and, or,
            // xor or compared for equality, but not added; strings allow comparison, + and in.
            if (fits) {
                if (l == fvtBool)
                    fits = o == opEq || o == opNonEq || o == opOr || o == opXor || o == opAnd || o == opNot;
                else if (l == fvtChar || l == fvtString)
                    fits = comparison || o == opPlus || o == opIn;
                else if (l == fvtClass || l == fvtArray)
                    fits = o == opEq || o == opNonEq || (o == opIs);
            }
        }
        if (!fits) {
            if (error.isEmpty())
                error = node->SourcePos.isEmpty() ? QStringLiteral("0:0") : node->SourcePos;
            node->Typ = l;
            node->TypeName = lName;
            return l;
        }
        TovVarType t = l;
        node->TypeName = lName;
        // The wider numeric type wins: Integer with Int64 gives Int64, and either with a float
        // gives a float. On equal rank the left type is kept.
        if (isNumeric(l) && isNumeric(r) && node->FRight)
            t = numericRank(l) >= numericRank(r) ? l : r;
        // The / operator always types as float for numbers, so 6 / 2 is a float expression
        // although both operands are integers.
        if (o == opDivFloat && isNumeric(l) && isNumeric(r))
            t = fvtFloat;
        if (comparison || o == opIn || o == opIs)
            t = fvtBool;
        node->Typ = t;
        return t;
    }
};
} // namespace

QString TovExpression::Finalize()
{
    // The root is stripped once only. Optimize calls this again on a reduced tree, which must then
    // only be typed and marked anew; a second stripping would throw away a real node.
    if (!m_finalized) {
        m_finalized = true;
        TovExpressionNode *none = m_node;
        m_node = none->FLeft;
        none->FLeft = nullptr;
        if (m_node)
            m_node->FParent = nullptr;
        delete none;
        m_curNode = m_node;
    }
    // An empty expression is valid: it gets a read-only Variant type and no error.
    if (!m_node) {
        Typ = fvtVariant;
        TypeName.clear();
        IsReadOnly = true;
        return QString();
    }
    Typer typer{m_script, QString()};
    typer.type(m_node);
    Typ = m_node->Typ;
    TypeName = m_node->TypeName;
    auto *dn = dynamic_cast<TovDesignatorNode *>(m_node);
    // Writable only when the whole expression is a single designator that is itself writable; an
    // operator or a constant at the top makes it read-only.
    IsReadOnly = !(dn && !dn->Designator()->IsReadOnly);
    // Must follow the last change to the tree's shape, since the marks point into its nodes.
    markLeaves(m_node);
    return typer.error;
}

// Reduces x := x op e to its operand and returns the operator's sign: for x := x + 5 it returns
// "+" and the expression is then just 5. A single blank means nothing was changed.
QString TovExpression::Optimize(TovDesignator *target)
{
    const QString none = QStringLiteral(" ");
    if (!target || target->Kind() != dkVariable)
        return none;
    auto sameVar = [&](TovExpressionNode *n) {
        auto *dn = dynamic_cast<TovDesignatorNode *>(n);
        return dn && dn->Variable() && dn->Variable() == target->RefItem;
    };
    auto *op = dynamic_cast<TovOperatorNode *>(m_node);
    if (!op || !(op->FOp == opPlus || op->FOp == opMinus || op->FOp == opMul || op->FOp == opDivFloat))
        return none;
    const bool strcat = dynamic_cast<TStrCatNode *>(op) != nullptr;
    const QString result = strcat ? QStringLiteral("&")
                           : op->FOp == opPlus ? QStringLiteral("+")
                           : op->FOp == opMinus ? QStringLiteral("-")
                           : op->FOp == opMul  ? QStringLiteral("*")
                                               : QStringLiteral("/");
    TovExpressionNode *keep = nullptr;
    if (sameVar(op->FLeft)) {
        keep = op->FRight;
        op->FRight = nullptr;
    } else if (!strcat && (op->FOp == opPlus || op->FOp == opMul) && sameVar(op->FRight) && target->RefItem->Typ != fvtString &&
               target->RefItem->Typ != fvtVariant) {
        // The form x := 5 + x, allowed only for + and *, where the sides may be swapped. Strings
        // and Variants are excluded because 'a' + s is not s + 'a'.
        keep = op->FLeft;
        op->FLeft = nullptr;
    } else {
        return none;
    }
    if (!keep)
        return none;
    // The kept operand was unlinked above, so deleting the old root frees only the operator and
    // the node of the target variable.
    keep->FParent = nullptr;
    delete m_node;
    m_node = keep;
    m_curNode = keep;
    // Type, read-only state and leaf marks still describe the old tree and are worked out again
    // for the operand that is left.
    Finalize();
    return result;
}

std::vector<TovJoinTerm> TovExpression::JoinTerms(const TovCustomVariable *target) const
{
    // t op a op b parses as (t op a) op b: the terms come from the right.
    std::vector<TovJoinTerm> terms;
    // For s := s + a + b the walk collects b, then a, and ends at s; the reversal gives a, b. The
    // terms point at nodes the expression still owns.
    TovExpressionNode *n = m_node;
    for (auto *op = dynamic_cast<TovOperatorNode *>(n); op && op->FOp == opPlus && n->FRight;
         op = dynamic_cast<TovOperatorNode *>(n)) {
        terms.push_back({n->FRight, op->FStrCat});
        n = n->FLeft;
    }
    auto *first = dynamic_cast<TovDesignatorNode *>(n);
    // The chain must start with the target itself and have at least two further terms; otherwise
    // the empty list says that there is no join.
    if (!target || !first || first->Variable() != target || terms.size() < 2)
        return {};
    std::reverse(terms.begin(), terms.end());
    return terms;
}

// Lets a caller read a one-item expression without going through the tree: the variable itself,
// else the designator, else the constant or set node. Null for an operator or an empty expression;
// the result remains owned elsewhere.
TovCustomVariable *TovExpression::SingleItem() const
{
    if (auto *dn = dynamic_cast<TovDesignatorNode *>(m_node)) {
        TovDesignator *d = dn->Designator();
        return d->Kind() == dkVariable && d->RefItem ? d->RefItem : d;
    }
    if (m_node && !dynamic_cast<TovOperatorNode *>(m_node))
        return m_node;
    return nullptr;
}

void TovExpression::SetValue(const Variant &value)
{
    // A write to a read-only expression is ignored without an error. The flag is set by Finalize,
    // which has to run first.
    if (IsReadOnly)
        return;
    if (auto *dn = dynamic_cast<TovDesignatorNode *>(m_node))
        dn->SetValue(value);
}

// ---------------------------------------------------------------------------
void TovAssignCatStmt::Execute()
{
    if (!notify())
        return;
    // Runs while no target is known; once m_target is set, later executions skip it.
    if (!m_target)
        Optimize();
    // The site holds only a pointer to this local term, so the term must live until ovJoinAssign
    // returns.
    const TovJoinTerm term{m_source, true};
    TovJoinSite site{m_target, &term, 1};
    ovJoinAssign(site);
}

void TovAssignJoinStmt::Execute()
{
    if (!notify())
        return;
    if (!m_target)
        Optimize();
    // The same join with several terms. The site borrows the storage of m_terms, which must not be
    // resized during the call.
    TovJoinSite site{m_target, m_terms.data(), m_terms.size()};
    ovJoinAssign(site);
}
