// Statements and their execution. Control flow travels as flags on the
// program; exceptions are only the script's own errors.
#include "script/ov_iexpression.h"
#include "script/ov_iinterpreter.h"
#include <new>

namespace {
// Any of these ends the current statement list. kLoopEnd leaves out FlagContinue, because a loop
// clears that one and goes on to its next round.
constexpr quint8 kStopFlags = TovScript::FlagBreak | TovScript::FlagContinue | TovScript::FlagExit;
constexpr quint8 kLoopEnd = TovScript::FlagBreak | TovScript::FlagExit;

inline bool truth(TovCustomVariable *e)
{
    const Variant v = e->GetValue();
    return v.isBool() ? v.rawBool() : v.toBool();
}
} // namespace

TovStatement::TovStatement(TovScript *program, const QString &unitName, const QString &sourcePos)
    : m_program(program), m_sourcePos(sourcePos), m_unitName(unitName)
{
}

void TovStatement::Execute()
{
    TovScript *p = m_program;
    // Drops the place of an earlier error, so that the handlers below can tell by an empty
    // ErrorPos that none has been recorded for the current one.
    if (!p->ErrorPos.isEmpty())
        p->ErrorPos.clear();
    const int n = Count();
    try {
        for (int i = 0; i < n; ++i) {
            // Tested before each statement, because FlagTerminated is not part of kStopFlags. Once
            // it is set, even a list that has just been entered runs nothing.
            if (p->Flags() & TovScript::FlagTerminated)
                break;
            TovStatement *s = GetItem(i);
            // Stores a pointer, not a copy, as this runs for each statement. Nested lists move it
            // further down, so it names the innermost statement reached when an error is thrown.
            p->LastSourcePos = &s->m_sourcePos;
            s->Execute();
            if (p->Flags() & kStopFlags)
                break;
        }
    } catch (const std::bad_alloc &) {
        // What the statement had built is freed by now: its place and a
        // message are made with room to spare, and the run stops as on any
        // other script error.
        if (p->ErrorPos.isEmpty() && p->LastSourcePos)
            p->ErrorPos = *p->LastSourcePos;
        throw EovRunError(QStringLiteral("Out of memory"));
    } catch (...) {
        // The innermost list catches the error first and records the place; the outer lists find
        // it filled in and leave it alone.
        if (p->ErrorPos.isEmpty() && p->LastSourcePos)
            p->ErrorPos = *p->LastSourcePos;
        throw;
    }
}

bool TovStatement::notify()
{
    // NotifyRunLine spelled out: this runs before every statement.
    TovScript *p = m_program;
    // Only the nearest program with a handler is told, but it is given the program that is
    // actually running. A false return means the run was terminated and the statement should not
    // start.
    for (TovScript *q = p; q; q = q->Parent())
        if (q->OnRunLine) {
            q->OnRunLine(p, m_unitName, m_sourcePos);
            break;
        }
    return !p->Terminated();
}

// ---------------------------------------------------------------------------
TovAssignmentStmt::~TovAssignmentStmt()
{
    delete m_designator;
    delete m_expression;
}

void TovAssignmentStmt::Optimize()
{
    // Lets a plain assignment talk to the variable itself and skip the designator. Neither
    // m_target nor m_source is owned: they point at, or into, what m_designator and m_expression
    // lead to.
    m_target = m_designator;
    if (m_designator && m_designator->Kind() == dkVariable && m_designator->RefItem)
        m_target = m_designator->RefItem;
    m_source = m_expression;
    if (auto *e = dynamic_cast<TovExpression *>(m_expression))
        if (TovCustomVariable *single = e->SingleItem())
            m_source = single;
}

void TovAssignmentStmt::executeOp(Op op)
{
    if (!notify())
        return;
    // A null target marks a statement that has not been prepared, so the work is done on the first
    // run at the latest.
    if (!m_target)
        Optimize();
    if (op == Op::None) {
        m_target->SetValue(m_source->GetValue());
        return;
    }
    if (op == Op::Plus) {
        // The source goes over unevaluated as a single join term, so reading both sides and
        // storing the sum are left to ovJoinAssign.
        const TovJoinTerm term{m_source, false};
        TovJoinSite site{m_target, &term, 1};
        ovJoinAssign(site);
        return;
    }
    // The target is read before the source runs. With x = 5, x -= f() gives 4 if f returns 1, even
    // if f itself changes x.
    const Variant a = m_target->GetValue();
    const Variant b = m_source->GetValue();
    VarOp vop = VarOp::Add;
    switch (op) {
    case Op::Minus: vop = VarOp::Subtract; break;
    case Op::Mul: vop = VarOp::Multiply; break;
    case Op::Div: vop = VarOp::Divide; break;
    default: break;
    }
    m_target->SetValue(Variant::binaryOp(vop, a, b));
}

void TovAssignmentStmt::Execute() { executeOp(Op::None); }
void TovAssignPlusStmt::Execute() { executeOp(Op::Plus); }
void TovAssignMinusStmt::Execute() { executeOp(Op::Minus); }
void TovAssignMulStmt::Execute() { executeOp(Op::Mul); }
void TovAssignDivStmt::Execute() { executeOp(Op::Div); }

// ---------------------------------------------------------------------------
TovCallStmt::~TovCallStmt()
{
    delete m_designator;
}

void TovCallStmt::Execute()
{
    if (!notify() || !m_designator)
        return;
    if (Modificator.isEmpty()) {
        // A call used as a statement discards its value, and the designator passes this on to the
        // procedure it runs.
        m_designator->NeedResult = false;
        m_designator->GetValue();
        return;
    }
    // x++ on a plain variable steps the variable itself, as an assignment
    // to it writes it, without walking the designator twice.
    TovCustomVariable *target = m_designator;
    if (m_designator->Kind() == dkVariable && m_designator->RefItem && !m_designator->LateBindingXmlSource)
        target = m_designator->RefItem;
    // Only the first character counts, so "++" and "+" act alike. Anything other than plus or
    // minus changes nothing.
    const QChar op = Modificator.front();
    if (op == u'+')
        target->SetValue(Variant::binaryOp(VarOp::Add, target->GetValue(), Variant(1)));
    else if (op == u'-')
        target->SetValue(Variant::binaryOp(VarOp::Subtract, target->GetValue(), Variant(1)));
}

// ---------------------------------------------------------------------------
TovConditionStmt::~TovConditionStmt()
{
    delete m_condition;
}

TovIfStmt::TovIfStmt(TovScript *program, const QString &unitName, const QString &sourcePos)
    : TovConditionStmt(program, unitName, sourcePos), m_elseStmt(new TovStatement(program, unitName, sourcePos))
{
}

TovIfStmt::~TovIfStmt()
{
    delete m_elseStmt;
}

void TovIfStmt::Execute()
{
    if (!notify())
        return;
    // The then-branch is this object's own child list. The qualified call runs that list directly;
    // a virtual one would enter this method again without end. The else list is created in the
    // constructor and is simply empty if there is no else.
    if (truth(m_condition))
        TovStatement::Execute();
    else
        m_elseStmt->Execute();
}

TovCaseSelector::~TovCaseSelector()
{
    delete m_setExpression;
}

TovCaseStmt::TovCaseStmt(TovScript *program, const QString &unitName, const QString &sourcePos)
    : TovConditionStmt(program, unitName, sourcePos), m_elseStmt(new TovStatement(program, unitName, sourcePos))
{
    const QString lang = program ? program->SyntaxType() : QString();
    // In these two languages a break inside a case ends the case itself. In the others the flag
    // stays set and reaches the enclosing loop.
    m_breakEndsCase = lang.compare(QLatin1String("D++Edirud"), Qt::CaseInsensitive) == 0 ||
                      lang.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0;
}

TovCaseStmt::~TovCaseStmt()
{
    delete m_elseStmt;
}

void TovCaseStmt::Execute()
{
    // The selector value is computed once and then tested against each branch in turn. The first
    // match wins and there is no fall-through.
    const Variant v = m_condition->GetValue();
    if (!notify())
        return;
    for (int i = 0; i < Count(); ++i) {
        auto *sel = static_cast<TovCaseSelector *>(GetItem(i));
        if (sel->Check(v)) {
            sel->Execute();
            // Clears the break alone; a continue or exit from the branch still has to reach the
            // enclosing loop or procedure.
            if (m_breakEndsCase)
                m_program->ClearFlag(TovScript::FlagBreak);
            return;
        }
    }
    m_elseStmt->Execute();
    if (m_breakEndsCase)
        m_program->ClearFlag(TovScript::FlagBreak);
}

// ---------------------------------------------------------------------------
void TovRepeatStmt::Execute()
{
    if (!notify())
        return;
    TovScript *p = m_program;
    for (;;) {
        TovStatement::Execute();
        if ((p->Flags() & kLoopEnd) || p->PollStop())
            break;
        // A continue has already done its work by ending the body early. Left set, it would end
        // the next round after its first statement.
        p->ClearFlag(TovScript::FlagContinue);
        const bool c = truth(m_condition);
        // The loop normally ends when the condition becomes true, as in repeat-until.
        // InverseCondition turns it into a do-while that ends when the condition is false.
        if (InverseCondition ? !c : c)
            break;
    }
    // The break ends here, but an exit flag is kept so that the enclosing lists stop as well.
    p->ClearFlag(TovScript::FlagBreak);
}

void TovWhileStmt::Execute()
{
    if (!notify())
        return;
    TovScript *p = m_program;
    while (truth(m_condition)) {
        TovStatement::Execute();
        if ((p->Flags() & kLoopEnd) || p->PollStop())
            break;
        p->ClearFlag(TovScript::FlagContinue);
    }
    p->ClearFlag(TovScript::FlagBreak);
}

// ---------------------------------------------------------------------------
TovForStmt::~TovForStmt()
{
    delete m_begin;
    delete m_end;
}

static inline Variant counterValue(qint64 i)
{
    // Counters that fit 32 bits stay ordinary integers for the script. The lower limit is written
    // as a subtraction because 2147483648 does not fit an int literal.
    if (i >= -2147483647 - 1 && i <= 2147483647)
        return Variant(int(i));
    return Variant::fromInt64(i);
}

void TovForStmt::Execute()
{
    qint64 b = 0, e = 0;
    // Both bounds are evaluated once, so changing them in the body does not alter the number of
    // rounds. If one fails, the line is still reported before the error goes on.
    try {
        b = m_begin->GetValue().toInt64();
        e = m_end->GetValue().toInt64();
    } catch (...) {
        notify();
        throw;
    }
    if (!notify())
        return;
    TovScript *p = m_program;
    // 64-bit counter that stops on the bound itself, so no bound overflows it.
    if (!Down) {
        if (b <= e) {
            // Runs from i, not from the script variable, so an assignment to that variable in the
            // body does not affect the count. For 1 to 3 it stores 1, 2 and 3 and leaves before a
            // further step. For 5 to 3 the variable is not touched.
            for (qint64 i = b;; ++i) {
                m_variable->StoreRaw(counterValue(i));
                TovStatement::Execute();
                if ((p->Flags() & kLoopEnd) || p->PollStop())
                    break;
                p->ClearFlag(TovScript::FlagContinue);
                if (i == e)
                    break;
            }
        }
    } else if (b >= e) {
        for (qint64 i = b;; --i) {
            m_variable->StoreRaw(counterValue(i));
            TovStatement::Execute();
            if ((p->Flags() & kLoopEnd) || p->PollStop())
                break;
            p->ClearFlag(TovScript::FlagContinue);
            if (i == e)
                break;
        }
    }
    p->ClearFlag(TovScript::FlagBreak);
}

TovVbForStmt::~TovVbForStmt()
{
    delete m_step;
}

void TovVbForStmt::Execute()
{
    Variant cur, end, step;
    try {
        cur = m_begin->GetValue();
        end = m_end->GetValue();
        step = m_step ? m_step->GetValue() : Variant(1);
    } catch (...) {
        notify();
        throw;
    }
    if (!notify())
        return;
    TovScript *p = m_program;
    // The step's sign fixes the direction for the whole loop. From 1 to 2 with step 0.5 the body
    // sees 1, 1.5 and 2, then 2.5 ends it. A step of zero counts as upward, so only a break, exit
    // or stop request ends a loop once entered.
    const bool negative = Variant::orderedCompare(step, Variant(0)) < 0;
    for (;;) {
        const int c = Variant::orderedCompare(cur, end);
        if (negative ? c < 0 : c > 0)
            break;
        m_variable->StoreRaw(cur);
        TovStatement::Execute();
        if ((p->Flags() & kLoopEnd) || p->PollStop())
            break;
        p->ClearFlag(TovScript::FlagContinue);
        cur = Variant::binaryOp(VarOp::Add, cur, step);
    }
    p->ClearFlag(TovScript::FlagBreak);
}

TovCppForStmt::TovCppForStmt(TovScript *program, const QString &unitName, const QString &sourcePos)
    : TovConditionStmt(program, unitName, sourcePos), m_firstStmt(new TovStatement(program, unitName, sourcePos)),
      m_secondStmt(new TovStatement(program, unitName, sourcePos))
{
}

TovCppForStmt::~TovCppForStmt()
{
    delete m_firstStmt;
    delete m_secondStmt;
}

void TovCppForStmt::Execute()
{
    if (!notify())
        return;
    TovScript *p = m_program;
    m_firstStmt->Execute();
    if (p->Terminated())
        return;
    // A missing condition counts as true. The step statement runs after a continue too, which is
    // why the flag is cleared before it.
    while (!m_condition || truth(m_condition)) {
        TovStatement::Execute();
        if ((p->Flags() & kLoopEnd) || p->PollStop())
            break;
        p->ClearFlag(TovScript::FlagContinue);
        m_secondStmt->Execute();
        if (p->Flags() & kLoopEnd)
            break;
    }
    p->ClearFlag(TovScript::FlagBreak);
}

// ---------------------------------------------------------------------------
TovTryStmt::TovTryStmt(TovScript *program, const QString &unitName, const QString &sourcePos)
    : TovStatement(program, unitName, sourcePos), m_exceptStmt(new TovStatement(program, unitName, sourcePos))
{
}

TovTryStmt::~TovTryStmt()
{
    delete m_exceptStmt;
}

void TovTryStmt::Execute()
{
    if (!notify())
        return;
    TovScript *p = m_program;
    if (IsExcept) {
        // Only errors derived from Exception are handled. Their class name and message are set as
        // script variables before the except part runs, so it can read them.
        try {
            TovStatement::Execute();
        } catch (const Exception &e) {
            p->SetVariables(QStringLiteral("ExceptionClassName"), Variant(QString::fromLatin1(e.className())));
            p->SetVariables(QStringLiteral("ExceptionMessage"), Variant(e.message()));
            if (p->LastSourcePos)
                p->ErrorPos = *p->LastSourcePos;
            m_exceptStmt->Execute();
        }
        return;
    }
    // The finally part runs whole: pending break, continue and exit requests
    // are set aside while it runs and put back afterwards.
    try {
        TovStatement::Execute();
    } catch (...) {
        // An exit inside the try part would otherwise stop the finally part after one statement.
        // FlagTerminated is not set aside, so a terminated run skips that part. The error is then
        // thrown on, unless the finally part raises another.
        const quint8 pending = p->Flags() & kStopFlags;
        p->ClearFlag(kStopFlags);
        m_exceptStmt->Execute();
        p->SetFlag(pending);
        throw;
    }
    const quint8 pending = p->Flags() & kStopFlags;
    p->ClearFlag(kStopFlags);
    m_exceptStmt->Execute();
    if (pending)
        p->SetFlag(pending);
}

void TovBreakStmt::Execute()
{
    // Raises the flag only; the enclosing list sees it as soon as this returns, and the loop
    // around it clears it.
    m_program->SetFlag(TovScript::FlagBreak);
}

void TovContinueStmt::Execute()
{
    m_program->SetFlag(TovScript::FlagContinue);
}

void TovExitStmt::Execute()
{
    notify();
    // Ends each enclosing list and loop of this program. For a procedure,
    // TovProcVariable::GetValue clears the flag again, so the caller is not affected.
    m_program->SetFlag(TovScript::FlagExit);
}

TovWithStmt::~TovWithStmt()
{
    // The designator belongs to this statement; m_variable is not deleted here.
    delete m_designator;
}

void TovWithStmt::Execute()
{
    TovStatement::Execute();
    if (m_designator && m_variable)
        m_variable->SetValue(m_designator->GetValue());
}
