// Expression trees: operand and operator nodes over variants, built from the
// flat operand/operator sequence of an expression by operator priority, typed
// at compile time and evaluated by a recursive walk.
#pragma once
#include "script/ov_iinterpreter.h"

enum TovOperatorType {
    opNone,
    opGreat,
    opLess,
    opLessEq,
    opGreatEq,
    opNonEq,
    opEq,
    opPlus,
    opMinus,
    opOr,
    opXor,
    opMul,
    opDivFloat,
    opDivInt,
    opMod,
    opAnd,
    opShl,
    opShr,
    opLeftBracket,
    opRightBracket,
    opNot,
    opUnMinus,
    opIn,
    opIs
};

class TovExpressionNode : public TovCustomVariable {
public:
    TovExpressionNode() : TovCustomVariable(QString(), fvtVariant, QString()) {}
    ~TovExpressionNode() override;
    // Lower binds tighter; operands 0.
    virtual int Priority() const = 0;
    TovExpressionNode *FLeft = nullptr;
    TovExpressionNode *FRight = nullptr;
    TovExpressionNode *FParent = nullptr;
};

// A constant.
class TovOperandNode : public TovExpressionNode {
public:
    explicit TovOperandNode(const Variant &value);
    int Priority() const override { return 0; }
    Variant GetValue() override { return m_value; }
    void SetValue(const Variant &) override {}
};

class TovDesignatorNode : public TovOperandNode {
public:
    explicit TovDesignatorNode(TovDesignator *designator);
    ~TovDesignatorNode() override;
    Variant GetValue() override { return m_direct->GetValue(); }
    void SetValue(const Variant &value) override { m_designator->SetValue(value); }
    TovDesignator *Designator() const { return m_designator; }
    // The plain variable of a one-variable designator, else null.
    TovCustomVariable *Variable() const;

private:
    TovDesignator *m_designator;
    TovCustomVariable *m_direct;  // the variable itself for a plain variable
};

class TovSetNode : public TovOperandNode {
public:
    explicit TovSetNode(TovSetExpression *set);
    ~TovSetNode() override;
    Variant GetValue() override { return m_set->Value(); }
    TovSetExpression *SetExpression() const { return m_set; }

private:
    TovSetExpression *m_set;
};

class TovOperatorNode : public TovExpressionNode {
public:
    explicit TovOperatorNode(TovOperatorType op) : FOp(op) {}
    void SetValue(const Variant &) override {}
    TovOperatorType FOp;
    bool FOptimizeBool = false;
    // "+" that joins texts (the strcat operator of the intermediate script).
    bool FStrCat = false;
};

class TovExpression : public TovCustomExpression {
public:
    explicit TovExpression(TovScript *script);
    ~TovExpression() override;

    void AddConst(const Variant &value);
    void AddConstWithType(const Variant &value, TovVarType typ);
    // Take ownership.
    void AddDesignator(TovDesignator *designator);
    void AddSet(TovSetExpression *set);
    // The operator text as the intermediate script gives it ("+", "div",
    // "unminus", "strcat", "(", ")"...), any case. Raises EovRunError for an
    // unknown operator or unbalanced brackets.
    void AddOperator(const QString &op);
    // Completes and types the tree; the SourcePos of the first node whose
    // operands do not fit, empty when all fit.
    QString Finalize();
    // " " or the compound-assignment operator "+", "-", "*", "/" after taking
    // the target out of the tree (x := x + e becomes "+" with e).
    QString Optimize(TovDesignator *target);
    // The designator's variable (or the designator) for a one-designator tree,
    // the node for a one-constant tree, else null.
    TovCustomVariable *SingleItem() const;

    Variant GetValue() override { return m_node ? m_node->GetValue() : Variant::null(); }
    void SetValue(const Variant &value) override;

    TovExpressionNode *Root() const { return m_node; }
    TovScript *Script() const { return m_script; }

private:
    void attach(TovExpressionNode *node);
    template <class IsTarget>
    void joinTextAfterTarget(IsTarget isTarget);
    TovExpressionNode *m_node;
    TovExpressionNode *m_curNode;
    TovScript *m_script;
    bool m_finalized = false;
};

// x := x & e (the strcat operator with its target taken out).
class TovAssignCatStmt : public TovAssignmentStmt {
public:
    using TovAssignmentStmt::TovAssignmentStmt;
    void Execute() override;
};

// a joined with b as the strcat operator joins them.
Variant ovStrCat(const Variant &a, const Variant &b);

// Appending to a text variable in place: a loop that keeps adding to one
// string then costs the length it builds, not its square.
// The text a plain variable holds, writable in place; null when it holds
// something else, is read through a hook or is read-only.
QString *ovTextOf(TovCustomVariable *target);
inline QString *ovTextOf(Variant &value)
{
    // The payload is a live QString; only the accessor is const.
    return value.varType() == varString ? const_cast<QString *>(&value.rawString()) : nullptr;
}
// Whether b can be appended to dst: dst still holds the text it held before
// b was read (reading it ran no code that changed it), and b joins as text
// (any value after strcat, only text after '+').
inline bool ovCanAppend(const QString *dst, const QString &before, const Variant &b, bool strcat)
{
    return dst && dst->constData() == before.constData() && dst->size() == before.size() && (strcat || b.isString());
}
// Appends b's text; raises the run error of a too long text.
void ovAppend(QString &dst, const Variant &b);
// Whether b is dst's own text read again (s := s + s): only another
// reference to dst's buffer, which keeps dst from growing in place.
inline bool ovIsOwnText(const Variant &b, const QString &dst)
{
    return b.isString() && b.rawString().constData() == dst.constData() && b.rawString().size() == dst.size();
}
// dst followed by itself, for b let go of when it was dst's own text: dst's
// buffer grows (in place when nothing else holds it), then its first half
// is copied after it, instead of a copy of the whole being made first.
void ovAppendOwn(QString &dst);
// target := target + source ('+' or strcat) in place when the target holds
// text; false, with nothing read, when it does not.
bool ovAppendAssign(TovCustomVariable *target, TovCustomVariable *source, bool strcat);
