// Expressions of the report: the identifier resolver (data fields, system
// variables, report and global variables, script values), the compiled
// expression cache, and the functions every report script sees.
#include "report/vdxClass_report.h"
#include "core/vdUtils.h"

#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_view.h"
#include "report/vdxExpressionCache.h"
#include "report/vdxPreviewPagesList.h"
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"

#include <typeinfo>

namespace {

// A lookup that gives nothing, or hands back the key itself, counts as missing; the fallback text
// is shown then, so a message is never blank or a bare key.
QString calcRes(const char *key, const char *fallback)
{
    const QString k = QString::fromLatin1(key);
    const QString t = GetResStrByName(k);
    return (t.isEmpty() || t == k) ? QString::fromLatin1(fallback) : t;
}

// The comparison is exact, so the caller has to trim and upper-case the name first, as Get does.
bool isAggregateName(const QString &name)
{
    static const char *const names[] = {"SUM", "MIN", "MAX", "AVG", "COUNT"};
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// A run-time error of an event handler says where it happened: the line and
// column of the handler's statement and the handler's name. A message equal
// to placedMessage, the last one placed, has its place already.
void placeScriptError(Exception &e, TovScript *script, const QString &procName, QString &placedMessage)
{
    // Handlers can nest, and each DoNotifyEvent or DoParamEvent on the way out catches the same
    // error. Without this check the outer handlers would append their own names to a message that
    // already names the one that failed.
    if (e.message() == placedMessage)
        return;
    // Find may return something that is not a procedure, so the kind is checked before the
    // static_cast. The position comes from the procedure's own program first and from the whole
    // script only when that one has none.
    TovCustomVariable *v = script ? script->Find(procName) : nullptr;
    auto *proc = v && v->ItemKind() == TovCustomVariable::ikProc ? static_cast<TovProcVariable *>(v) : nullptr;
    QString pos = proc && proc->Prog() ? proc->Prog()->ErrorPos : QString();
    if (pos.isEmpty() && script)
        pos = script->ErrorPos;
    QString placed = e.message();
    if (!pos.isEmpty())
        placed += QLatin1Char(' ') + pos;
    // With the message "Bad value", the position "4:7" and the handler Memo1Click the result is
    // "Bad value 4:7 in Memo1Click". When no procedure was found the event name stands in.
    placed += QStringLiteral(" in ") + (proc ? proc->Name() : procName);
    e.setMessage(placed);
    placedMessage = placed;
}

// An argument past the end reads as an empty Variant, so callers can ask for optional arguments
// without checking how many were passed. The index counts from 0.
Variant param(const Variant &params, int index)
{
    if (!params.isArray() || index > params.arrayHighBound(1))
        return Variant();
    return params.arrayGet(index);
}

} // namespace

TovScript *vdxReportScriptModules()
{
    // Binding modules keep call state, so each thread has its own program of them.
    // Keyed by nothing: every report of the thread shares the same modules.
    thread_local std::unique_ptr<TovScript> modules;
    // The program is built on a thread's first call and is destroyed when that thread ends, so the
    // returned pointer must not be passed to another thread or kept beyond it.
    if (!modules) {
        modules = std::make_unique<TovScript>(nullptr);
        modules->AddRTTI();
    }
    return modules.get();
}

// ---------------------------------------------------------------------------
Variant TvdxReport::DataSetFieldValue(TvdxDataSet *ds, const QString &field)
{
    // The flag is up while a TCalcBeforeRun exists. An expression that needs data then fails with
    // an error naming the field instead of reading the dataset.
    if (m_fieldsUnread)
        throw EReportScriptError(
            QStringLiteral("%1.\"%2\" is read only while the report runs").arg(ds->UserName(), field));
    Variant value = ds->GetValue(field);
    // The replacement depends on the field's type, not on the value: a null number or date becomes
    // 0, a null string an empty string, a null boolean False. Fields of other types stay null.
    if (m_engineOptions->ConvertNulls() && value.isNull()) {
        switch (ds->GetFieldType(field)) {
        case TvdxDataSet::fftString: value = Variant(QString()); break;
        case TvdxDataSet::fftBoolean: value = Variant(false); break;
        case TvdxDataSet::fftNumeric:
        case TvdxDataSet::fftDateTime: value = Variant(0); break;
        }
    }
    return value;
}

// The first source that knows the name wins: the global hook, data fields, system variables, the
// report's events, report variables, global variables, then script variables. A report variable
// therefore hides a global one of the same name. False means that none knew it, and value is then
// null.
bool TvdxReport::resolve(const QString &expr, Variant &value)
{
    value = Variant::null();
    if (const auto &hook = vdxVD2Events().OnGetValue) {
        // The value goes in empty because a value still empty afterwards means the hook had no
        // answer. The search then goes on with null again.
        value = Variant();
        hook(expr, value);
        if (!value.isEmpty())
            return true;
        value = Variant::null();
    }

    TvdxDataSet *ds = nullptr;
    QString field;
    GetDatasetAndField(expr, ds, field);
    // Both parts are needed: a name that gives a dataset but no field falls through to the sources
    // below.
    if (ds && !field.isEmpty()) {
        value = DataSetFieldValue(ds, field);
        return true;
    }

    for (int i = 0; i < m_sysVariables.size(); ++i) {
        if (m_sysVariables[i].compare(expr, Qt::CaseInsensitive) != 0)
            continue;
        TvdxCustomEngine *e = m_engine.get();
        TvdxCustomPreviewPages *pages = PreviewPages();
        // The position in m_sysVariables selects the case, so that list and these numbers must
        // change together. The name at index 3, for example, gives CurPage + 1, so page 0 reads as
        // 1. Page values are 0 while there are no preview pages.
        switch (i) {
        case 0: value = Variant::fromDate(e->StartDate); break;
        case 1: value = Variant::fromDate(e->StartTime); break;
        case 2: value = Variant(pages ? pages->GetLogicalPageNo() : 0); break;
        case 3: value = Variant(pages ? pages->CurPage + 1 : 0); break;
        case 4: value = Variant(pages ? pages->GetLogicalTotalPages() : 0); break;
        case 5: value = Variant(e->TotalPages); break;
        case 6: value = Variant(e->CurLine); break;
        case 7: value = Variant(e->CurLineThrough); break;
        case 8: value = vdxGlobalVariables()->GetVariable(QStringLiteral("CopyName0")); break;
        case 9: value = Variant(e->CurTableRow); break;
        case 10: value = Variant(e->CurTableColumn); break;
        default: break;
        }
        return true;
    }

    if (OnGetValue || OnNewGetValue) {
        const ScriptRun run = scriptRun();
        value = Variant();
        // Both events may be set. OnNewGetValue runs second on the same value, so it sees the
        // answer of OnGetValue and can replace it.
        if (OnGetValue)
            OnGetValue(expr, value);
        if (OnNewGetValue)
            OnNewGetValue(this, expr, value);
        if (!value.isEmpty())
            return true;
        value = Variant::null();
    }

    const int vi = m_variables->IndexOf(expr);
    if (vi >= 0) {
        value = m_variables->Items(vi)->Value();
        // A string in a report variable is itself an expression: a variable holding 1 + 2 reads as
        // 3, not as that text. A string with a CR LF line break is taken as plain text and
        // returned unchanged.
        if (value.isString() && !value.rawString().contains(QLatin1String("\r\n"))) {
            // A variable holding an expression: a chain back to itself ends
            // with an error instead of endless recursion.
            const QString name = m_variables->Items(vi)->Name();
            if (m_evaluatingVariables.contains(name, Qt::CaseInsensitive)) {
                const QString msg = QStringLiteral("Variable '%1' refers to itself").arg(name);
                AddError(msg);
                throw EReportScriptError(msg);
            }
            // The list is the stack of variables being evaluated. If A holds B and B holds A,
            // reading A appends A, then B, and the next lookup of A finds it listed and throws.
            // Pop takes the name off again even when Calc throws; a name left behind would make
            // later reads of that variable fail.
            m_evaluatingVariables.append(name);
            struct Pop {
                QStringList &l;
                ~Pop() { l.removeLast(); }
            } pop{m_evaluatingVariables};
            const QString text = value.rawString();
            value = Calc(text);
        }
        return true;
    }

    TvdxVariables *globals = vdxGlobalVariables();
    const int gi = globals->IndexOf(expr);
    if (gi >= 0) {
        // Unlike a report variable, a global one is returned as it stands, even when it holds a
        // string.
        value = globals->Items(gi)->Value();
        return true;
    }

    // With OnGetScriptValue set, script variables are not looked up here; the script's Get
    // function asks that hook after resolve has returned false.
    if (vdxVD2Events().OnGetScriptValue || !m_script)
        return false;
    // SetSelfForOutput may have put off writing Self. It has to reach the script before a variable
    // is read, or the expression Self would give an earlier object.
    flushSelf();
    TovCustomVariable *v = m_script->FindLocal(expr);
    // Procedures and methods need a call, not a plain read, so they count as unresolved here and
    // calc leaves them to the compiled expression.
    if (v && v->ItemKind() != TovCustomVariable::ikProc && !dynamic_cast<TovMethodHelper *>(v)) {
        value = v->GetValue();
        return true;
    }
    return false;
}

// A plain name is answered by resolve and never compiled; only what remains goes through the
// expression cache. A null aScript means the report's own script. With fromScript set, a failure
// is thrown without being added to the error list here.
Variant TvdxReport::calc(const QString &expr, TovScript *aScript, bool fromScript)
{
    TovScript *script = aScript ? aScript : m_script.get();
    // The function is passed, not its result, because the result depends on the thread that calls
    // it.
    m_script->SetSharedItemsSource(vdxReportScriptModules);
    Variant value;
    if (resolve(expr, value))
        return value;
    // "<Table."Field">" runs the script's Get('Table."Field"'), which answers
    // a data field as resolve does: the field is taken without the script.
    if (!vdxVD2Events().OnGetValue)
        if (const QString name = AngleReferenceName(expr); !name.isEmpty()) {
            // The shortcut is left out when the global OnGetValue hook is set, since resolve would
            // ask that hook about the inner name before any data field.
            TvdxDataSet *ds = nullptr;
            QString field;
            GetDatasetAndField(name, ds, field);
            if (ds && !field.isEmpty())
                return DataSetFieldValue(ds, field);
        }
    if (m_expressionCache->ScriptLanguage().isEmpty())
        m_expressionCache->SetScriptLanguage(m_scriptLanguage);
    QString err;
    {
        const ScriptRun run = scriptRun();
        value = m_expressionCache->Calc(expr, err, script);
    }
    if (err.isEmpty())
        return value;
    // The order of these checks matters: an ignored division by zero returns what the cache gave,
    // while any other ignored error returns the expression's own text. The message is compared
    // literally, so it must match the interpreter's wording.
    if (err == QLatin1String("Floating point division by zero") && m_engineOptions->IgnoreDevByZero())
        return value;
    if (m_engineOptions->IgnoreExprError())
        return Variant(expr);
    if (fromScript)
        throw EReportScriptError(calcRes("clErrorInExp", "Error in Calc expression:") + err);
    // The current object's name goes in front, as in "Memo1: message", so the error list shows
    // which object failed.
    const QString msg = m_curObject.isEmpty() ? err : m_curObject + QLatin1String(": ") + err;
    AddError(msg);
    throw EReportScriptError(msg);
}

Variant TvdxReport::Calc(const QString &expr, TovScript *aScript) { return calc(expr, aScript, false); }

Variant TvdxReport::CalcFromScript(const QString &expr) { return calc(expr, nullptr, true); }

bool TvdxReport::CaseSensitiveExpressions() const { return m_expressionCache->CaseSensitive(); }

void TvdxReport::SetCaseSensitiveExpressions(bool value) { m_expressionCache->SetCaseSensitive(value); }

// Writes Self into the script at once, whereas SetSelfForOutput may put the write off.
void TvdxReport::SetSelfValue(TvdxComponent *value)
{
    if (m_selfValue.data() != value)
        m_selfValue = value;
    writeSelf(value);
}

void TvdxReport::SetSelfForOutput(TvdxComponent *value)
{
    // Each object sets itself more than once per output: the guarded
    // pointer is taken anew only when it changes.
    if (m_selfValue.data() != value)
        m_selfValue = value;
    // While a script runs it could read Self at any moment, so the write cannot wait. Otherwise it
    // is only marked as pending, which spares the script variable when no script looks at it.
    // Before the script objects are added there is nothing to mark.
    if (m_scriptRuns > 0)
        writeSelf(value);
    else
        m_selfPending = m_isScriptObjectsAdded;
}

void TvdxReport::writeSelf(TvdxComponent *value)
{
    m_selfPending = false;
    if (!m_isScriptObjectsAdded)
        return;
    // The cached pointer holds only as long as the script's item list is unchanged; a new version
    // may mean that the variable is gone. The record of the last set names the same pointer, so it
    // is dropped too.
    if (m_selfVariableVersion != m_script->ItemsVersion()) {
        m_selfVariable = m_script->FindLocal(QStringLiteral("Self"));
        m_selfVariableVersion = m_script->ItemsVersion();
        m_lastSelfSet = {};
    }
    if (!m_selfVariable)
        return;
    // Each object sets itself as Self more than once per output: a variable
    // still holding what setting it gave last time is left alone (a script
    // writing Self meanwhile changes what it holds).
    SelfSet &last = m_lastSelfSet;
    Variant *held = m_selfVariable->PValue();
    // Most sets name another object than the variable holds: that is looked
    // at first, and the object's class asked once.
    const bool holds = value && held->isObject() && held->object() == value;
    const QMetaObject *cls = value ? value->metaObject() : nullptr;
    if (holds && last.variable == m_selfVariable && last.valueClass == cls && held->objectClass() == last.heldClass)
        return;
    Variant set = Variant::fromObject(value, cls ? cls : &QObject::staticMetaObject);
    // A plain variable of an object type takes the value as it is: moved in,
    // the object is referenced once instead of copied twice on the way.
    const TovVarType typ = m_selfVariable->Typ;
    // The exact type is tested because a class derived from TovVariable may do more in SetValue,
    // which a direct assignment would bypass. Read-only variables and the listed simple types also
    // go through SetValue.
    if (typeid(*m_selfVariable) == typeid(TovVariable) && !m_selfVariable->IsReadOnly && typ != fvtInt
        && typ != fvtBool && typ != fvtFloat && typ != fvtString && typ != fvtInt64) {
        *held = std::move(set);
        last = value ? SelfSet{m_selfVariable, cls, cls} : SelfSet{};
        return;
    }
    m_selfVariable->SetValue(set);
    last = {};
    // SetValue may have stored something other than what it was given, so the set is recorded only
    // if the variable now really holds this object, along with the class it holds it under.
    if (value && held->isObject() && held->object() == value)
        last = {m_selfVariable, cls, held->objectClass()};
}

// Reads the script variable Value, or gives null when the script has none; SetLocalValue does
// nothing in that case.
Variant TvdxReport::LocalValue() const
{
    TovCustomVariable *v = m_script->FindLocal(QStringLiteral("Value"));
    return v ? v->GetValue() : Variant::null();
}

void TvdxReport::SetLocalValue(const Variant &value)
{
    if (TovCustomVariable *v = m_script->FindLocal(QStringLiteral("Value")))
        v->SetValue(value);
}

// ---------------------------------------------------------------------------
// Get, Set, IIF and the aggregates, answered for activeReport.
void TvdxReport::addScriptMethods(TvdxReport *activeReport)
{
    // The handlers keep this raw pointer. They are added to this report's script but act on
    // activeReport, which must outlive them.
    TvdxReport *r = activeReport;
    TovCallMethodEvent onGet = [r](QObject *, const QMetaObject *, const QString &, Variant &params) -> Variant {
        const QString name = VarToStr(param(params, 0));
        Variant value;
        if (r->resolve(name, value))
            return value;
        // An aggregate may arrive as a name: for "Sum (x)" the part before the parenthesis is
        // trimmed and upper-cased to SUM, and the whole text is calculated as an expression.
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        if (paren >= 0 && isAggregateName(name.left(paren).trimmed().toUpper()))
            return r->Calc(name);
        if (const auto &hook = vdxVD2Events().OnGetScriptValue)
            return hook(params);
        if (r->EngineOptions()->IgnoreExprError())
            return Variant(name);
        // An unknown name is recorded but does not stop the script, which goes on with an empty
        // value.
        r->AddError(calcRes("clUnknownVar", "Unknown variable or datafield:") + QLatin1Char(' ') + name);
        return Variant();
    };
    TovCallMethodEvent onSet = [r](QObject *, const QMetaObject *, const QString &, Variant &params) -> Variant {
        // A string stored here is evaluated when resolve reads the variable: after Set('Total', '1
        // + 2'), the report variable Total reads as 3.
        r->Variables()->SetVariable(VarToStr(param(params, 0)), param(params, 1));
        return Variant();
    };
    TovCallMethodEvent onIIF = [r](QObject *, const QMetaObject *, const QString &, Variant &params) -> Variant {
        // The arguments are calculated in the program now running, so that they can see its
        // variables; with none running, calc falls back to the report's script.
        TovScript *ctx = r->Script()->ProgRunning();
        try {
            const Variant cond = r->Calc(VarToStr(param(params, 0)), ctx);
            // The arguments of a macrofunction arrive as expression text, so only the chosen
            // branch is calculated. IIF(N = 0, 0, 100 / N) does not divide when N is 0. Any
            // condition that does not equal True takes the second branch.
            return r->Calc(VarToStr(param(params, Variant::equals(cond, Variant(true)) ? 1 : 2)), ctx);
        } catch (const Exception &e) {
            // The result stays unassigned, but the failure is not lost.
            r->AddError(e.message());
        }
        return Variant();
    };
    TovCallMethodEvent onAggregate = [r](QObject *, const QMetaObject *, const QString &name,
                                         Variant &params) -> Variant {
        TovScript *script = r->Script();
        const QString progName = script->ProgName();
        if (!progName.isEmpty())
            script->SetProgName(QString());
        // The running procedure's name comes back whatever the aggregate does.
        struct Restore {
            TovScript *s;
            QString name;
            ~Restore()
            {
                if (!name.isEmpty())
                    s->SetProgName(name);
            }
        } restore{script, progName};
        TovScript *ctx = script->ProgRunning();
        QString expression;
        Variant band, flags;
        // COUNT has no expression to aggregate, so its band and flags sit one place earlier than
        // in the other four functions.
        if (name == QLatin1String("COUNT")) {
            band = param(params, 0);
            flags = param(params, 1);
        } else {
            expression = VarToStr(param(params, 0));
            band = param(params, 1);
            flags = param(params, 2);
        }
        // Band and flags arrive as text and are calculated here, while the aggregated expression
        // goes to the engine uncalculated. Blank text counts as 0, and a band that is not a
        // component leaves dataRow null.
        auto evaluate = [&](const Variant &arg) -> Variant {
            const QString text = VarToStr(arg).trimmed();
            return text.isEmpty() ? Variant(0) : r->Calc(text, ctx);
        };
        const Variant bandValue = evaluate(band);
        const Variant flagsValue = evaluate(flags);
        TvdxComponent *dataRow = bandValue.isObject() ? qobject_cast<TvdxComponent *>(bandValue.object()) : nullptr;
        return r->Engine()->GetAggregateValue(name, expression, dataRow, flagsValue.isNumeric() ? flagsValue.toInt() : 0);
    };
    m_script->AddMethod(QStringLiteral("function Get(Name: String): Variant"), onGet);
    m_script->AddMethod(QStringLiteral("procedure Set(Name: String; Value: Variant)"), onSet);
    m_script->AddMethod(
        QStringLiteral("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"), onIIF);
    for (const char *agg : {"SUM", "AVG", "MIN", "MAX"})
        m_script->AddMethod(QStringLiteral("macrofunction %1(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): "
                                           "Variant")
                                .arg(QLatin1String(agg)),
                            onAggregate);
    m_script->AddMethod(QStringLiteral("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant"),
                        onAggregate);
}

void TvdxReport::AddFunction(const QString &funcName, const QString &category, const QString &description)
{
    // The script tags new items with the current AddedBy value, and ClearItems takes such a tag.
    // The earlier tag is put back on both ways out, or later items would be filed under the wrong
    // owner.
    const TovAddedBy saved = m_script->AddedBy();
    m_script->SetAddedBy(ovAddedByReport);
    TovCallMethodEvent handler = [this](QObject *, const QMetaObject *, const QString &methodName,
                                        Variant &params) -> Variant {
        // OnUserFunction is looked up at call time, so it may be assigned after the function is
        // added. While it is unset, the function returns an empty value.
        return OnUserFunction ? OnUserFunction(methodName, params) : Variant();
    };
    try {
        m_script->AddMethod(funcName, handler, category, description);
    } catch (...) {
        m_script->SetAddedBy(saved);
        throw;
    }
    m_script->SetAddedBy(saved);
}

// ---------------------------------------------------------------------------
void TvdxReport::DoNotifyEvent(QObject *obj, const QString &eventName, bool runAlways)
{
    // Without runAlways, script events fire only while the engine runs. An empty name means that
    // no handler is assigned.
    if (eventName.isEmpty() || !(runAlways || m_engine->Running))
        return;
    const ScriptRun run = scriptRun();
    try {
        m_script->CallFunction(eventName, Variant::arrayOf({Variant::fromObject(obj)}), true);
    } catch (Exception &e) {
        placeScriptError(e, m_script.get(), eventName, m_placedScriptError);
        throw;
    }
}

// Works like DoNotifyEvent, but with the caller's own argument array, which also carries results
// back: callers read the changed elements by index afterwards.
void TvdxReport::DoParamEvent(const QString &eventName, Variant &params, bool runAlways)
{
    if (eventName.isEmpty() || !(runAlways || m_engine->Running))
        return;
    const ScriptRun run = scriptRun();
    try {
        m_script->CallFunction1(eventName, params, true);
    } catch (Exception &e) {
        placeScriptError(e, m_script.get(), eventName, m_placedScriptError);
        throw;
    }
}

void TvdxReport::DoBeforePrint(TvdxReportComponent *c)
{
    if (!c)
        return;
    // This event is called whether or not the engine runs, and ahead of the script handler, which
    // DoNotifyEvent skips outside a run.
    if (OnBeforePrint) {
        const ScriptRun run = scriptRun();
        OnBeforePrint(c);
    }
    DoNotifyEvent(c, c->OnBeforePrint());
}

void TvdxReport::DoAfterPrint(TvdxReportComponent *c)
{
    if (!c)
        return;
    if (OnAfterPrint) {
        const ScriptRun run = scriptRun();
        OnAfterPrint(c);
    }
    DoNotifyEvent(c, c->OnAfterPrint());
}

void TvdxReport::DoPreviewClick(TvdxView *v, TvdxMouseButton button, TvdxShiftState shift, bool &modified,
                                TvdxInteractiveEventsParams &eventParams, bool dblClick)
{
    if (!v)
        return;
    // The view reacts first, then the script handler, then the report's event. The event gets
    // modified as the script left it in element 3 and can still change it.
    v->MouseClick(dblClick, eventParams);
    Variant params = Variant::arrayOf({Variant::fromObject(v), Variant::fromSmallint(qint16(button)),
                                       Variant::fromByte(quint8(shift)), Variant(modified)});
    DoParamEvent(dblClick ? v->OnPreviewDblClick() : v->OnPreviewClick(), params, true);
    modified = param(params, 3).toBool();
    const auto &handler = dblClick ? OnDblClickObject : OnClickObject;
    if (handler)
        handler(v, button, shift, modified);
}

void TvdxReport::DoMouseEnter(TvdxView *sender, TvdxComponent *aPreviousObject,
                              TvdxInteractiveEventsParams &eventParams)
{
    if (!sender)
        return;
    sender->MouseEnter(aPreviousObject, eventParams);
    if (OnMouseEnter)
        OnMouseEnter(sender);
    // Refresh travels through the script as element 1 and is read back. Without a script handler
    // it keeps what the view and the steps before set.
    if (!sender->OnMouseEnter().isEmpty()) {
        Variant params = Variant::arrayOf({Variant::fromObject(sender), Variant(eventParams.Refresh)});
        DoParamEvent(sender->OnMouseEnter(), params, true);
        eventParams.Refresh = param(params, 1).toBool();
    }
}

void TvdxReport::DoMouseLeave(TvdxView *sender, int x, int y, TvdxComponent *aNextObject,
                              TvdxInteractiveEventsParams &eventParams)
{
    if (!sender)
        return;
    sender->MouseLeave(x, y, aNextObject, eventParams);
    if (OnMouseLeave)
        OnMouseLeave(sender);
    if (!sender->OnMouseLeave().isEmpty()) {
        Variant params = Variant::arrayOf({Variant::fromObject(sender), Variant(eventParams.Refresh)});
        DoParamEvent(sender->OnMouseLeave(), params, true);
        eventParams.Refresh = param(params, 1).toBool();
    }
}

void TvdxReport::DoMouseUp(TvdxView *sender, int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                           TvdxInteractiveEventsParams &eventParams)
{
    if (!sender)
        return;
    sender->MouseUp(x, y, button, shift, eventParams);
    if (sender->OnMouseUp().isEmpty())
        return;
    Variant params = Variant::arrayOf({Variant::fromObject(sender), Variant(x), Variant(y),
                                       Variant::fromSmallint(qint16(button)), Variant::fromByte(quint8(shift)),
                                       Variant(m_modified)});
    DoParamEvent(sender->OnMouseUp(), params, true);
    eventParams.Refresh = param(params, 5).toBool();
}

// Lets expressions be calculated outside a run for as long as the object lives. It keeps a copy of
// the error list, and from here on reading a data field throws.
TvdxReport::TCalcBeforeRun::TCalcBeforeRun(TvdxReport &report) : m_report(report), m_errors(report.Errors())
{
    report.m_fieldsUnread = true;
    // The script as the last run prepared it, whole: it answers as it did.
    if (report.m_isScriptObjectsAdded && report.m_script->FindLocal(QStringLiteral("IIF")))
        return;
    // What a run put into the script (its objects, its functions) may have
    // gone with the template read back after it, and so may the ancestors'
    // scripts it looked through: the script starts afresh over the
    // ancestors as they are, with the report's functions lent for the while.
    TovScript *script = report.m_script.get();
    // Compiled expressions may refer to script items, so the cache is emptied before those items
    // are removed.
    report.m_expressionCache->Clear();
    script->ClearItems(ovOwnerMark(&report));
    if (TvdxReport *ancestor = report.m_parentReportObject.get())
        script->SetParent(ancestor->Script());
    const TovAddedBy saved = script->AddedBy();
    // The functions are tagged with this object's own mark, so the destructor can remove exactly
    // these and leave the report's other items.
    script->SetAddedBy(ovOwnerMark(this));
    report.addScriptMethods(&report);
    script->SetAddedBy(saved);
    m_lent = true;
}

TvdxReport::TCalcBeforeRun::~TCalcBeforeRun()
{
    m_report.m_fieldsUnread = false;
    if (m_lent) {
        // Expressions compiled meanwhile call the lent functions.
        m_report.m_expressionCache->Clear();
        m_report.m_script->ClearItems(ovOwnerMark(this));
    }
    // Errors from trial calculations must not stay with the report. If it had two errors before
    // and three now, the list is cleared and the first two are added again.
    if (m_report.Errors() != m_errors) {
        m_report.ClearErrors();
        for (const QString &line : std::as_const(m_errors))
            m_report.AddError(line);
    }
}
