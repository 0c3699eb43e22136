// Program items: variables, parameters, procedures, designators and sets.
#include "script/ov_iinterpreter.h"
#include "script/ov_iclasses.h"
#include "script/ov_iexpression.h"
#include "script/ov_ilean.h"
#include "script/ov_itools.h"
#include "script/ov_xml.h"

#include <QVarLengthArray>
#include <algorithm>
#include <new>

// ---------------------------------------------------------------------------
TovItemList::~TovItemList()
{
    // The list owns its items, so deleting it deletes whatever it still holds. An item that also
    // has another owner has to be taken out with Remove first.
    for (TovObject *o : m_items)
        delete o;
}

void TovItemList::Clear()
{
    // Swapping into a local vector empties m_items before the first destructor runs. An item that
    // touches this list while it is being deleted then finds it empty and cannot disturb the loop.
    std::vector<TovObject *> items;
    items.swap(m_items);
    for (TovObject *o : items)
        delete o;
}

// Hands ownership back to the caller: the item is unlinked but not deleted. Only the first match
// goes, and an item that is not in the list is ignored.
void TovItemList::Remove(TovObject *item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it != m_items.end())
        m_items.erase(it);
}

// ---------------------------------------------------------------------------
TovCustomVariable::TovCustomVariable(const QString &name, TovVarType typ, const QString &typeName)
    : Typ(typ), TypeName(typeName), m_name(name), m_upperName(name.toUpper()), m_value(Variant::null())
{
}

// Writing to a read-only item is dropped without an error, so callers cannot tell from here that
// nothing was stored.
void TovCustomVariable::SetValue(const Variant &value)
{
    if (!IsReadOnly)
        m_value = value;
}

Variant TovCustomVariable::GetValue()
{
    return m_value;
}

// The cast is unchecked and holds only where the list is made of parameters. A designator is a
// TovCustomVariable too, but its list holds TovDesignatorItem objects.
TovParamItem *TovCustomVariable::GetParam(int index) const
{
    return static_cast<TovParamItem *>(At(index));
}

int TovCustomVariable::GetNumberOfRequiredParams() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (!GetParam(i)->IsOptional)
            ++n;
    return n;
}

QString TovCustomVariable::GetFullTypeName() const
{
    // Only class and enum types report the declared TypeName. Kinds without a case of their own,
    // fvtConstructor among them, read as "Variant".
    switch (Typ) {
    case fvtInt: return QStringLiteral("Integer");
    case fvtBool: return QStringLiteral("Boolean");
    case fvtFloat: return QStringLiteral("Extended");
    case fvtChar: return QStringLiteral("Char");
    case fvtString: return QStringLiteral("String");
    case fvtArray: return QStringLiteral("Array");
    case fvtInt64: return QStringLiteral("Int64");
    case fvtClass:
    case fvtEnum: return TypeName;
    default: return QStringLiteral("Variant");
    }
}

void TovCustomVariable::SetHelperContext(TovCustomVariable *, const Variant &, TovScript *) {}

// ---------------------------------------------------------------------------
Variant TovVariable::Coerce(const Variant &value) const
{
    // A value that already has the wanted type is returned as it is, which spares a conversion on
    // each assignment. Types without a case here, such as fvtChar, arrays and classes, take the
    // value unconverted.
    switch (Typ) {
    case fvtInt:
        if (value.varType() == varInteger)
            return value;
        return Variant(value.toInt());
    case fvtBool:
        if (value.isBool())
            return value;
        return Variant(value.toBool());
    case fvtFloat:
        // A date is let through beside a double, so a float variable that is given a date keeps it
        // as a date instead of turning it into a plain number.
        if (value.varType() == varDate || value.varType() == varDouble)
            return value;
        return Variant(value.toDouble());
    case fvtString:
        if (value.varType() == varString)
            return value;
        return Variant(value.toString());
    case fvtInt64:
        if (value.varType() == varInt64)
            return value;
        return Variant::fromInt64(value.toInt64());
    default:
        return value;
    }
}

void TovVariable::SetValue(const Variant &value)
{
    if (IsReadOnly)
        return;
    // Convert first so that a failure keeps the old value.
    m_value = Coerce(value);
}

Variant TovVariable::GetValue()
{
    // The hook sees the stored value and may replace it for this read only; m_value is not
    // changed. A null answer means "use the stored value", so a hook cannot make the variable read
    // as null.
    if (OnGetVarValue) {
        Variant v = OnGetVarValue(m_name, Typ, m_value);
        if (!v.isNull())
            return v;
    }
    return m_value;
}

// ---------------------------------------------------------------------------
TovStringVariable::TovStringVariable(const QString &name, TovVarType typ, const QString &typeName)
    : TovVariable(name, typ, typeName)
{
    m_itemKind = ikVariable;
}

void TovStringVariable::SetValue(const Variant &value)
{
    // The text lives in m_text, not in m_value, so that single characters can be changed in place.
    // Code that copies variables wholesale therefore has to use RawValue and SetRawValue here, not
    // PValue.
    m_text = value.isString() ? value.rawString() : value.toString();
}

Variant TovStringVariable::GetValue()
{
    if (OnGetVarValue) {
        Variant v = OnGetVarValue(m_name, Typ, Variant(m_text));
        if (!v.isNull())
            return v;
    }
    return Variant(m_text);
}

// Does not return. Index 0 on a three-character string reports "String index 0 out of range 1..3".
static void indexError(qint64 index, qsizetype length)
{
    throw EovRunError(QStringLiteral("String index %1 out of range 1..%2").arg(index).arg(length));
}

QChar TovStringVariable::CharAt(qint64 index) const
{
    // Script indexes start at 1, so index 1 reads m_text.at(0). On an empty string every index
    // fails, because even 1 is greater than the size.
    if (index < 1 || index > m_text.size())
        indexError(index, m_text.size());
    return m_text.at(qsizetype(index - 1));
}

void TovStringVariable::SetCharAt(qint64 index, QChar c)
{
    // Writing can replace a character but not append one: with three characters, index 4 throws
    // and the text stays as it was.
    if (index < 1 || index > m_text.size())
        indexError(index, m_text.size());
    m_text[qsizetype(index - 1)] = c;
}

// ---------------------------------------------------------------------------
TovParamItem::TovParamItem(const QString &name, TovVarType typ, const QString &typeName, bool isOptional,
                           bool isVarParam)
    : TovCustomVariable(name, typ, typeName), IsOptional(isOptional), IsVarParam(isVarParam)
{
    // A parameter is not a TovVariable, so Finalize and collectLocals recognise it by this kind.
    // It also means that its values are stored without Coerce.
    m_itemKind = ikParam;
}

// ---------------------------------------------------------------------------
TovProcVariable::TovProcVariable(const QString &name, TovVarType typ, const QString &typeName, TovScript *parent,
                                 bool isFunc)
    : TovCustomVariable(name, typ, typeName), m_isFunc(isFunc)
{
    m_itemKind = ikProc;
    // Finalize copies this flag to a designator that ends in the procedure's name.
    IsReadOnly = true;
    m_prog = new TovScript(nullptr);
    m_prog->SetParent(parent);
    // Both settings are taken once, at construction; later changes in the parent are not followed
    // here. The syntax type has to be in place before the body is built, since TovCaseStmt reads
    // it in its constructor.
    if (parent) {
        m_prog->UseClassLateBinding = parent->UseClassLateBinding;
        m_prog->SetSyntaxType(parent->SyntaxType());
    }
    if (isFunc) {
        // A string or char result needs the text variant so that Result[i] can be read and written
        // by character. The variable is registered in the nested program, and RefItem is just a
        // pointer to it.
        TovVariable *result = typ == fvtString || typ == fvtChar
                                  ? new TovStringVariable(QStringLiteral("Result"), typ, typeName)
                                  : new TovVariable(QStringLiteral("Result"), typ, typeName);
        m_prog->Add(QStringLiteral("Result"), result);
        RefItem = result;
    }
}

TovProcVariable::~TovProcVariable()
{
    // The parameters are ours; the nested program only lists them.
    for (int i = 0; i < Count(); ++i)
        m_prog->Remove(At(i));
    delete m_prog;
}

void TovProcVariable::buildLean()
{
    m_lean = TovLeanCode::Build(this);
}

void TovProcVariable::ClearLocals()
{
    // Parameters fail the cast to TovVariable and are left alone. Result is skipped because
    // GetValue resets it at the start of the next call. Types without a case below keep their
    // value.
    for (int i = 0; i < m_prog->Count(); ++i) {
        auto *v = dynamic_cast<TovVariable *>(m_prog->Items(i));
        if (!v || v == RefItem || v->RawValue().isEmpty())
            continue;
        switch (v->Typ) {
        case fvtInt:
        case fvtFloat: v->SetRawValue(Variant(0)); break;
        case fvtChar:
        case fvtString: v->SetRawValue(Variant(QString())); break;
        case fvtVariant: v->SetRawValue(Variant::null()); break;
        default: break;
        }
    }
}

Variant TovProcVariable::GetValue()
{
    // When a lean form exists and is not being watched, it runs in a frame of its own and nothing
    // below happens: no flags, no running program, no Result variable.
    if (TovLeanCode *lean = LeanCode(); lean && !lean->Watched()) {
        ovlean::FrameBuf frame(lean->FrameSize());
        return lean->Run(frame.data(), true);
    }
    const ovlean::DepthGuard depth;
    // The old value is kept because calls can nest: when an inner call ends, the outer one must
    // still count as executing. walk and call rely on this flag to decide whether the locals need
    // saving.
    const bool wasExecuting = m_executing;
    m_executing = true;
    TovScript *main = m_prog;
    // Climbs to the nearest program marked MainProg, which may be none at all; the uses of main
    // below therefore test it for null.
    while (main && !main->MainProg)
        main = main->Parent();
    TovScript *savedRunning = main ? main->m_progRunning : nullptr;

    // Done in a destructor so that it runs on a normal return and on an exception alike. Clearing
    // the flags here confines an Exit to this procedure, since a later run of the nested program
    // would otherwise stop after its first statement.
    struct Cleanup {
        TovProcVariable *self;
        TovScript *main;
        TovScript *savedRunning;
        bool wasExecuting;
        ~Cleanup()
        {
            TovScript *p = self->m_prog;
            p->ClearFlag(TovScript::FlagExit | TovScript::FlagTerminated | TovScript::FlagBreak |
                         TovScript::FlagContinue);
            p->SetRunning(false);
            p->m_progNameRef = nullptr;
            if (!p->m_progName.isEmpty())
                p->m_progName.clear();
            if (main)
                main->m_progRunning = savedRunning;
            self->m_executing = wasExecuting;
            if (main && main->ClearLocalVars)
                self->ClearLocals();
        }
    } cleanup{this, main, savedRunning, wasExecuting};

    if (m_isFunc) {
        // The starting result is converted once and then reused. Each interpreted call begins from
        // it, so a function that does not assign Result does not hand back the value of the call
        // before.
        if (!m_resultInitKnown) {
            m_resultInit = static_cast<TovVariable *>(RefItem)->Coerce(Variant());
            m_resultInitKnown = true;
        }
        RefItem->SetRawValue(m_resultInit);
    }
    if (main)
        main->m_progRunning = m_prog;
    // The flags have to be cleared before the termination test below, or the stop request set
    // there would be wiped out again.
    m_prog->ClearFlag(TovScript::FlagExit | TovScript::FlagTerminated | TovScript::FlagBreak |
                      TovScript::FlagContinue);
    // A Terminate that raced with this call's start still stops it.
    if (main && main->Terminated())
        m_prog->SetFlag(TovScript::FlagExit | TovScript::FlagTerminated);
    m_prog->SetRunning(true);
    m_prog->m_progNameRef = &m_name;
    m_prog->Statement()->Execute();
    // The return value is built before the cleanup object is destroyed, so ClearLocals cannot
    // affect it. Reading through GetValue also lets the variable's OnGetVarValue hook answer.
    return m_isFunc ? RefItem->GetValue() : Variant::null();
}

void TovProcVariable::collectLocals()
{
    // Builds a flat list so that saving a frame needs no casts. Parameters and TovVariable items,
    // Result included, are taken; nested procedures and other items have no value to save per
    // call.
    m_locals.clear();
    for (int i = 0; i < m_prog->Count(); ++i) {
        auto *v = dynamic_cast<TovCustomVariable *>(m_prog->Items(i));
        if (!v)
            continue;
        const bool param = v->ItemKind() == ikParam;
        if (param || dynamic_cast<TovVariable *>(v))
            m_locals.push_back(Local{v, dynamic_cast<TovStringVariable *>(v) != nullptr,
                                     param && static_cast<TovParamItem *>(v)->IsVarParam});
    }
    // This is the program's item count, not the size of m_locals, as some items are skipped. A
    // different count at the next save shows that items were added or removed.
    m_localsKnown = m_prog->Count();
}

void TovProcVariable::findVarParams()
{
    for (int i = 0; i < Count(); ++i)
        m_hasVarParams = m_hasVarParams || GetParam(i)->IsVarParam;
    m_paramsKnown = true;
}

// Copies the current locals to a stack kept in m_saved and returns the frame's index for
// RestoreLocalVariables. Frames lie end to end and must be restored last in, first out. With three
// locals, frames 0, 1 and 2 start at slots 0, 3 and 6.
int TovProcVariable::SaveLocalVariables()
{
    if (m_localsKnown != m_prog->Count())
        collectLocals();
    const size_t n = m_locals.size();
    const size_t base = m_depth > 0 ? m_frames[size_t(m_depth - 1)].base + m_frames[size_t(m_depth - 1)].count : 0;
    // Growing to at least double keeps deep recursion from resizing on each level. With 6 slots in
    // use and 3 more needed, the stack grows to 12, not 9. The resize may move the storage, so
    // frames keep offsets, not pointers.
    if (m_saved.size() < base + n)
        m_saved.resize(std::max(base + n, m_saved.size() * 2));
    // Popping lowers m_depth but leaves the records in place, so a level reached earlier reuses
    // its old record.
    if (size_t(m_depth) == m_frames.size())
        m_frames.push_back(Frame{base, n});
    else
        m_frames[size_t(m_depth)] = Frame{base, n};
    Variant *out = m_saved.data() + base;
    for (const Local &l : m_locals) {
        if (l.text)
            *out = l.item->RawValue();
        else
            *out = *l.item->PValue();
        ++out;
    }
    return m_depth++;
}

__attribute__((always_inline)) inline void TovProcVariable::restoreFrame(int stackIndex, bool skipVarParams)
{
    const Frame f = m_frames[size_t(stackIndex)];
    Variant *in = m_saved.data() + f.base;
    // The list of locals may have been collected again since the snapshot. Only the entries
    // present in both are restored, which keeps the index inside this frame.
    const size_t n = std::min(m_locals.size(), f.count);
    for (size_t i = 0; i < n; ++i) {
        const Local &l = m_locals[i];
        if (skipVarParams && l.varParam)
            continue;
        // The saved slot is refilled by the next snapshot: move out of it.
        if (l.text)
            l.item->SetRawValue(in[i]);
        else
            *l.item->PValue() = std::move(in[i]);
    }
}

// Saves the locals in the caller's own frame object, without touching the shared stack. It returns
// false, with nothing saved, if there are too many locals or if there are var parameters, because
// RestoreLocalsFrom cannot write values back to arguments.
bool TovProcVariable::SaveLocalsInto(TovCallFrame &frame)
{
    if (m_localsKnown != m_prog->Count())
        collectLocals();
    const size_t n = m_locals.size();
    if (n > size_t(TovCallFrame::Capacity) || HasVarParams())
        return false;
    Variant *out = frame.storage();
    frame.m_count = 0;
    // The storage is raw memory, so values are constructed in place rather than assigned. The
    // count is raised after each one, so that if a copy throws, it covers exactly the values that
    // exist.
    for (size_t i = 0; i < n; ++i) {
        const Local &l = m_locals[i];
        if (l.text)
            new (out + i) Variant(l.item->RawValue());
        else
            new (out + i) Variant(*l.item->PValue());
        frame.m_count = int(i) + 1;
    }
    return true;
}

void TovProcVariable::RestoreLocalsFrom(TovCallFrame &frame)
{
    const size_t n = std::min(m_locals.size(), size_t(frame.m_count));
    Variant *in = frame.storage();
    for (size_t i = 0; i < n; ++i) {
        const Local &l = m_locals[i];
        if (l.text)
            l.item->SetRawValue(in[i]);
        else
            *l.item->PValue() = std::move(in[i]);
    }
    // Has to come last, since the loop still moves values out of the frame's storage.
    frame.clear();
}

void TovProcVariable::RestoreLocalVariables(int stackIndex, bool skipVarParams, TovDesignatorItem *dItem)
{
    // An index of -1 means the procedure was not already running, so no snapshot was taken and the
    // locals stay as the call left them.
    if (stackIndex < 0)
        return;
    if (!dItem || !HasVarParams()) {
        // Nothing to write back: put the frame back and pop it.
        m_depth = stackIndex;
        restoreFrame(stackIndex, skipVarParams);
        return;
    }
    // Pops the frame on the way out even if storing into one of the caller's arguments throws.
    struct Pop {
        TovProcVariable *self;
        int index;
        ~Pop() { self->m_depth = index; }
    } pop{this, stackIndex};

    // The var parameters' values of this call go to the caller's arguments
    // after the caller's own locals are back.
    const int np = Count();
    QVarLengthArray<Variant, 4> varValues(np);
    for (int i = 0; i < np; ++i)
        if (GetParam(i)->IsVarParam)
            varValues[i] = GetParam(i)->GetValue();
    restoreFrame(stackIndex, skipVarParams);
    // In a recursive call an argument may itself be one of the locals just restored. Say x is 1
    // and the callee sets its var parameter to 2: the first write-back made x 2, restoring the
    // frame put back 1, and this loop stores 2 again. Arguments that were not passed are skipped.
    for (int i = 0; i < np && i < dItem->Count(); ++i)
        if (GetParam(i)->IsVarParam)
            dItem->GetItem(i)->SetValue(varValues[i]);
}

// ---------------------------------------------------------------------------
std::function<TovDesignator *(TovXMLItem *, TovScript *)> TovDesignator::LateBindingResolver;

TovDesignator::TovDesignator(TovScript *program)
    : TovCustomVariable(QString(), fvtVariant, QString()), m_prog(program)
{
    m_itemKind = ikDesignator;
    // The root is found by parent links alone. Its late-binding setting is copied into the nested
    // program, so both resolve names the same way from here on.
    m_mainProg = program;
    while (m_mainProg && m_mainProg->Parent())
        m_mainProg = m_mainProg->Parent();
    if (m_mainProg && program && m_mainProg != program)
        program->UseClassLateBinding = m_mainProg->UseClassLateBinding;
}

TovDesignator::~TovDesignator() = default;

TovDesignatorItem *TovDesignator::AddItem()
{
    auto *item = new TovDesignatorItem;
    // The designator owns the new item; the returned pointer is for filling it in.
    Add(item);
    return item;
}

void TovDesignator::Finalize()
{
    // Needs the Ref of the items to be set already. If there are no items, or the last one has no
    // Ref, the designator keeps its type and kind unchanged.
    const int n = Count();
    if (n == 0)
        return;
    TovCustomVariable *last = GetItem(n - 1)->Ref;
    if (!last)
        return;
    Typ = last->Typ;
    TypeName = last->TypeName;
    // A constructor call yields an object of the class named just before it. For the two items
    // TFoo and Create, the type becomes fvtClass and the type name is taken from TFoo.
    if (Typ == fvtConstructor) {
        Typ = fvtClass;
        if (n >= 2 && GetItem(n - 2)->Ref)
            TypeName = GetItem(n - 2)->Ref->TypeName;
    }
    IsReadOnly = last->IsReadOnly;
    TovCustomVariable *first = GetItem(0)->Ref;
    m_kind = dkOther;
    m_call = nullptr;
    // Marks a lone script procedure for the shorter path in call. Macros and helpers are left to
    // walk, which passes source text to the first and context to the second. The kind test is what
    // justifies the unchecked cast.
    if (n == 1 && first && first->ItemKind() == ikProc && !first->IsMacro && !first->IsHelper())
        m_call = static_cast<TovProcVariable *>(first);
    // Chooses a direct form for the plainest shapes: x alone, s[i] on a text variable with exactly
    // one index, and a[...] on an array. An array with an OnGetVarValue hook is left out, because
    // the array form reads the stored value directly and would bypass the hook.
    if (n == 1 && first && (dynamic_cast<TovVariable *>(first) || first->ItemKind() == ikParam)) {
        m_kind = dkVariable;
        m_ref1 = first;
        RefItem = first;
    } else if (n == 2 && dynamic_cast<TovStringVariable *>(first) && GetItem(1)->Count() == 1) {
        m_kind = dkStringArray;
        m_ref1 = first;
        m_ref2 = GetItem(1);
    } else if (n == 2 && dynamic_cast<TovVariable *>(first) && first->Typ == fvtArray && !first->OnGetVarValue) {
        m_kind = dkArray;
        m_ref1 = first;
        m_ref2 = GetItem(1);
        RefItem = first->RefItem;
    }
}

void TovDesignator::Borrow(TovDesignator *other)
{
    // The reference pointers may point at the items themselves, as m_ref2 does for an index, so
    // items and pointers have to change hands together. The other designator receives this one's
    // old items.
    m_items.swap(other->m_items);
    m_kind = other->m_kind;
    m_ref1 = other->m_ref1;
    m_ref2 = other->m_ref2;
    m_call = other->m_call;
    Typ = other->Typ;
    TypeName = other->TypeName;
    IsReadOnly = other->IsReadOnly;
    RefItem = other->RefItem;
    NeedResult = other->NeedResult;
    SourcePos = other->SourcePos;
    LateBindingXmlSource = std::move(other->LateBindingXmlSource);
}

// Set while a resolver runs further down this thread's stack.
thread_local bool TovDesignator::s_resolvingAtRunTime = false;

void TovDesignator::resolveLateBinding()
{
    if (!LateBindingResolver)
        throw EovRunError(QStringLiteral("Late-bound name cannot be resolved"));
    std::unique_ptr<TovDesignator> d;
    {
        // The outer value is saved rather than assumed false, because a resolver may itself run
        // code that resolves another late-bound name.
        const bool outer = s_resolvingAtRunTime;
        s_resolvingAtRunTime = true;
        try {
            d.reset(LateBindingResolver(LateBindingXmlSource.get(), m_prog));
        } catch (...) {
            // Kept: a later run with another value resolves it afresh.
            s_resolvingAtRunTime = outer;
            throw;
        }
        s_resolvingAtRunTime = outer;
    }
    if (!d)
        throw EovRunError(QStringLiteral("Late-bound name cannot be resolved"));
    // The source is dropped only once resolving has succeeded, so this happens once per
    // designator. The old items are cleared before the swap, which leaves the temporary with an
    // empty list to destroy. NeedResult and SourcePos stay this designator's own.
    LateBindingXmlSource.reset();
    Clear();
    m_items.swap(d->m_items);
    m_kind = d->m_kind;
    m_ref1 = d->m_ref1;
    m_ref2 = d->m_ref2;
    m_call = d->m_call;
    Typ = d->Typ;
    TypeName = d->TypeName;
    IsReadOnly = d->IsReadOnly;
    RefItem = d->RefItem;
}

Variant TovDesignator::walk(bool writing, const Variant &value)
{
    if (LateBindingXmlSource) {
        try {
            resolveLateBinding();
        } catch (const NilBeforeMember &nil) {
            // As through a typed variable: the member of a nil object is neither read nor written.
            if (m_prog->ErrorPos.isEmpty())
                m_prog->ErrorPos = nil.pos;
            // Says "assign" only if this is a write and the missing member is the last one. In
            // a.b.c := 1, a nil a.b gives "assign c", while a nil a gives "read b".
            throw EovNilObjectError(QStringLiteral("Cannot %1 %2 of a nil object")
                                        .arg(writing && nil.last ? QStringLiteral("assign") : QStringLiteral("read"),
                                             nil.member));
        }
    }
    // cur carries the value reached so far and prev the item that gave it. In a.b, a helper b
    // receives a as prev and the value of a as cur.
    Variant cur = Variant::null();
    TovCustomVariable *prev = nullptr;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        TovDesignatorItem *item = GetItem(i);
        TovCustomVariable *r = item->Ref;
        if (!r)
            continue;
        // A nested designator is evaluated whole by its own walk, so it needs no arguments or
        // snapshot here.
        if (r->ItemKind() == ikDesignator) {
            cur = r->GetValue();
            prev = r;
            continue;
        }
        TovProcVariable *proc = r->ItemKind() == ikProc ? static_cast<TovProcVariable *>(r) : nullptr;
        // Locals are shared by all calls of a procedure, so they need saving only if it is already
        // running. Otherwise the index stays -1 and the restore calls below do nothing.
        const int snap = proc && proc->Executing() ? proc->SaveLocalVariables() : -1;
        const bool last = i == n - 1;
        try {
            const int np = std::min(r->ParamCount(), item->Count());
            if (np > 0) {
                // All arguments first: one of them may call r itself.
                QVarLengthArray<Variant, 6> args(np);
                for (int j = 0; j < np; ++j) {
                    TovCustomExpression *e = item->GetItem(j);
                    // A macro receives the text of its argument, not its value.
                    args[j] = r->IsMacro ? Variant(e->Source) : e->GetValue();
                }
                for (int j = 0; j < np; ++j)
                    r->GetParam(j)->SetValue(args[j]);
            }
            // Comes after the arguments, because evaluating them may pass through the same helper
            // and leave another context in it.
            if (r->IsHelper())
                r->SetHelperContext(prev, cur, m_prog);
            prev = r;
            if (writing && last) {
                r->SetValue(value);
            } else {
                // Only the last item may be told that its result is unused; an earlier one must
                // deliver a value for the next item to work on.
                r->NeedResult = !(last && !NeedResult);
                cur = r->GetValue();
            }
            for (int j = 0; j < np; ++j) {
                TovParamItem *p = r->GetParam(j);
                if (p->IsVarParam)
                    item->GetItem(j)->SetValue(p->GetValue());
            }
        } catch (const EovNilObjectError &) {
            // With no item passed, the locals are put back but no var parameter is written to the
            // caller's arguments.
            if (proc)
                proc->RestoreLocalVariables(snap, false, nullptr);
            // The place of the member read, written or called, not of the
            // statement (which may begin with another name).
            if (m_prog->ErrorPos.isEmpty())
                m_prog->ErrorPos = ovNameStartPos(item->SourcePos, r->Name());
            throw;
        } catch (...) {
            if (proc)
                proc->RestoreLocalVariables(snap, false, nullptr);
            throw;
        }
        if (proc)
            proc->RestoreLocalVariables(snap, false, item);
    }
    return cur;
}

// The walk for one script procedure step, reading its result.
Variant TovDesignator::call()
{
    TovProcVariable *proc = m_call;
    TovDesignatorItem *item = GetItem(0);
    const int np = std::min(proc->ParamCount(), item->Count());
    // Bounds the argument array below; a call with nine arguments takes the general walk instead.
    constexpr int kMaxArgs = 8;
    if (np > kMaxArgs)
        return walk(false, Variant());
    TovCallFrame frame;
    // Prefers the frame on the C++ stack and falls back to the shared one if the locals do not
    // fit. When n * Fact(n - 1) runs with n = 3, the inner call saves 3, works with n = 2 and
    // returns 2, and the restore makes n 3 again for the outer call.
    const int snap = proc->Executing() && !proc->SaveLocalsInto(frame) ? proc->SaveLocalVariables() : -1;
    bool restored = false;
    auto restore = [&](TovDesignatorItem *dItem) {
        if (frame.Holds())
            proc->RestoreLocalsFrom(frame);
        else
            proc->RestoreLocalVariables(snap, false, dItem);
    };
    try {
        // Parameters store arguments as given (the plain item setter), so
        // the evaluated value moves straight in.
        auto pass = [proc](int j, Variant &&v) {
            TovParamItem *p = proc->GetParam(j);
            if (!p->IsReadOnly)
                *p->PValue() = std::move(v);
        };
        // With one argument there is no later one to disturb, so its finished value can go into
        // the parameter at once.
        if (np == 1) {
            pass(0, item->GetItem(0)->GetValue());
        } else if (np > 1) {
            // All arguments first: one of them may call the procedure itself.
            Variant args[kMaxArgs];
            for (int j = 0; j < np; ++j)
                args[j] = item->GetItem(j)->GetValue();
            for (int j = 0; j < np; ++j)
                pass(j, std::move(args[j]));
        }
        proc->NeedResult = NeedResult;
        // Taken before the restore, which puts the outer call's Result back over this one.
        Variant result = proc->GetValue();
        if (np > 0 && proc->HasVarParams()) {
            for (int j = 0; j < np; ++j) {
                TovParamItem *p = proc->GetParam(j);
                if (p->IsVarParam)
                    item->GetItem(j)->SetValue(p->GetValue());
            }
        }
        // Restored once: a failure while writing back must not restore again.
        restored = true;
        restore(item);
        return result;
    } catch (...) {
        if (!restored)
            restore(nullptr);
        throw;
    }
}

void TovDesignator::SetValue(const Variant &value)
{
    walk(true, value);
}

Variant TovDesignator::GetValue()
{
    // While the late-bound source is pending the target is not known yet. walk resolves it on the
    // first use, and later reads can then take the short path.
    if (m_call && !LateBindingXmlSource)
        return call();
    return walk(false, Variant());
}

void TovVariableDesignator::SetValue(const Variant &value)
{
    m_ref1->SetValue(value);
}

Variant TovVariableDesignator::GetValue()
{
    return m_ref1->GetValue();
}

void TovStringDesignator::SetValue(const Variant &value)
{
    // Only the first character of the value is stored: with s = 'abc', s[2] := 'XY' gives 'aXc'.
    // An empty value stores a null character, so the length does not change.
    const qint64 index = m_ref2->GetItem(0)->GetValue().toInt64();
    const QString s = value.toString();
    static_cast<TovStringVariable *>(m_ref1)->SetCharAt(index, s.isEmpty() ? QChar() : s.at(0));
}

Variant TovStringDesignator::GetValue()
{
    const qint64 index = m_ref2->GetItem(0)->GetValue().toInt64();
    auto *sv = static_cast<TovStringVariable *>(m_ref1);
    // The hook may supply a text of another length than the stored one, so the index is checked
    // against the text it returns and not through CharAt.
    if (sv->OnGetVarValue) {
        const QString text = VarToStr(sv->GetValue());
        if (index < 1 || index > text.size())
            throw EovRunError(QStringLiteral("String index %1 out of range 1..%2").arg(index).arg(text.size()));
        return Variant(QString(text.at(qsizetype(index - 1))));
    }
    return Variant(QString(sv->CharAt(index)));
}

int TovArrayDesignator::indexes(int *out) const
{
    // The callers' buffers hold three indexes, hence the limit.
    const int n = std::min(m_ref2->Count(), 3);
    for (int i = 0; i < n; ++i)
        out[i] = m_ref2->GetItem(i)->GetValue().toInt();
    return n;
}

Variant TovArrayDesignator::GetValue()
{
    int idx[3];
    const int n = indexes(idx);
    // Bound by reference to avoid copying the array. A value that is not an array, or one with
    // another number of dimensions, reads as null instead of raising an error.
    const Variant &arr = *m_ref1->PValue();
    if (!arr.isArray() || arr.arrayDimCount() != n)
        return Variant::null();
    return arr.arrayGet(std::span<const int>(idx, size_t(n)));
}

void TovArrayDesignator::SetValue(const Variant &value)
{
    int idx[3];
    const int n = indexes(idx);
    // The reference is what makes the write reach the variable's own array. A mismatch in
    // dimensions is ignored, matching the read.
    Variant &arr = *m_ref1->PValue();
    if (!arr.isArray() || arr.arrayDimCount() != n)
        return;
    arr.arraySet(std::span<const int>(idx, size_t(n)), value);
}

// ---------------------------------------------------------------------------
bool TovSetExpression::Check(const Variant &value)
{
    // A range is stored as its low bound, a null item and its high bound, so [1, 3..5] is the list
    // 1, 3, null, 5. For the value 4, the 1 fails as a single item, then 3, null, 5 is tested as a
    // range and matches. Items after a match are not evaluated.
    const int n = Count();
    for (int i = 0; i < n;) {
        TovCustomExpression *e = GetItem(i);
        if (!e) {
            ++i;
            continue;
        }
        if (i + 2 < n && !GetItem(i + 1) && GetItem(i + 2)) {
            const Variant low = e->GetValue();
            const Variant high = GetItem(i + 2)->GetValue();
            const VarCompare a = Variant::compare(low, value);
            const VarCompare b = Variant::compare(value, high);
            // Both ends belong to the range. A comparison that is neither less nor equal, such as
            // one between values that have no order, counts as outside.
            if ((a == VarCompare::Less || a == VarCompare::Equal) && (b == VarCompare::Less || b == VarCompare::Equal))
                return true;
            i += 3;
            continue;
        }
        if (Variant::equals(e->GetValue(), value))
            return true;
        ++i;
    }
    return false;
}

Variant TovSetExpression::Value()
{
    QList<Variant> values;
    values.reserve(Count());
    // Ranges are not expanded: 3..5 gives the three elements 3, null and 5, with null still
    // marking the range.
    for (int i = 0; i < Count(); ++i)
        values.append(GetItem(i) ? GetItem(i)->GetValue() : Variant::null());
    return Variant::arrayOf(values);
}

void TovSetExpression::Clear()
{
    TovItemList::Clear();
}
