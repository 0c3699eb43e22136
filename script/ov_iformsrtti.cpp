/*
 * Connects a script to the form and control classes: it registers their constants, types, members
 * and events, and then serves the calls and property accesses that scripts make on them. The
 * constructor of TovFormsFunctions does the registering and hands the same three functions,
 * CallMethod, GetProp and SetProp, to the members it adds, so each of these finds its target from
 * the class meta-object and the member name. A member therefore needs both a registration and a
 * matching branch, under the same class. The event classes work in the other direction: their
 * GetMethod wraps the base entry so that values changed by a script handler return to the host
 * with the expected type.
 */
#include "script/ov_iformsrtti.h"

#include "script/ov_igraphicsrtti.h"
#include "script/ov_iparams.h"

namespace {

// Wraps the base entry: the handler runs, then the var arguments are brought
// back to the host's types.
template <class Fn>
TovEventMethod takeBack(TovEventMethod inner, Fn convert)
{
    // The returned callable owns its copy of the base entry, so it can outlive this call. The
    // order matters: convert must see what the handler left in args. If the handler throws,
    // convert is skipped and the exception passes through.
    return [inner = std::move(inner), convert](QList<Variant> &args) {
        inner(args);
        convert(args);
    };
}

// Replaces the argument at zero-based index i in place. A list too short to have that index is
// left as it is, so callers need no size check of their own.
void toInt(QList<Variant> &args, int i)
{
    if (i < args.size())
        args[i] = Variant(args.at(i).toInt());
}

void toBool(QList<Variant> &args, int i)
{
    if (i < args.size())
        args[i] = Variant(args.at(i).toBool());
}

} // namespace

// The base GetMethod is called with its class name because an unqualified call would come back to
// this override and recurse without end. The other GetMethod overrides here follow the same
// pattern. Only index 1 is converted; the remaining arguments return exactly as the handler left
// them.
TovEventMethod TovKeyEvent::GetMethod()
{
    return takeBack(TovCustomEvent::GetMethod(), [](QList<Variant> &a) { toInt(a, 1); });
}

TovEventMethod TovKeyPressEvent::GetMethod()
{
    return takeBack(TovCustomEvent::GetMethod(), [](QList<Variant> &a) {
        // The host gets at most one character back: if the handler leaves "abc", this gives "a",
        // and an empty text stays empty. The size test guards the direct indexing, as toInt and
        // toBool do for the other events.
        if (a.size() > 1)
            a[1] = Variant(a.at(1).toString().left(1));
    });
}

TovEventMethod TovCloseEvent::GetMethod()
{
    return takeBack(TovCustomEvent::GetMethod(), [](QList<Variant> &a) { toInt(a, 1); });
}

TovEventMethod TovCloseQueryEvent::GetMethod()
{
    // Index 1 returns as a Boolean here, not as an integer as in the close event above.
    return takeBack(TovCustomEvent::GetMethod(), [](QList<Variant> &a) { toBool(a, 1); });
}

TovEventMethod TovCanResizeEvent::GetMethod()
{
    // Three arguments come back to the host: indexes 1 and 2 as integers and index 3 as a Boolean.
    // Each conversion checks the size itself, so a shorter list is converted as far as it goes.
    return takeBack(TovCustomEvent::GetMethod(), [](QList<Variant> &a) {
        toInt(a, 1);
        toInt(a, 2);
        toBool(a, 3);
    });
}

// ---------------------------------------------------------------------------
namespace {

using namespace ovparams;
} // namespace

// Runs a registered method, or an indexed property access, on instance. classType is compared by
// address and picks the branch, so it must be the class whose branch holds the name, not the
// instance's most derived class: a TForm meta-object matches nothing here and gives 0. Arguments
// are read by position from caller.
Variant TovFormsFunctions::CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                                      TovMethodHelper *caller)
{
    // Procedures return this 0 as well, as do a name or class without a branch, so the result has
    // meaning only for members that set it.
    Variant result(0);
    // A nil object is an error for calls, raised before any branch is tried and naming the method.
    // GetProp and SetProp have no such check: with a null instance their casts fail, so reads give
    // 0 and writes do nothing.
    if (!instance)
        throw EovNilObjectError(QStringLiteral("Cannot call %1 of a nil object").arg(caller->Name()));

    if (classType == &TControl::staticMetaObject) {
        auto *c = qobject_cast<TControl *>(instance);
        // An instance that is not of the class the branch stands for is passed over quietly with
        // result 0, without an exception. The other branches do the same.
        if (!c)
            return result;
        if (is(name, "HIDE"))
            c->Hide();
        else if (is(name, "SHOW"))
            c->Show();
        else if (is(name, "SETBOUNDS"))
            c->SetBounds(caller->GetVParam(0).toInt(), caller->GetVParam(1).toInt(), caller->GetVParam(2).toInt(),
                         caller->GetVParam(3).toInt());
    } else if (classType == &TWinControl::staticMetaObject) {
        auto *c = qobject_cast<TWinControl *>(instance);
        if (!c)
            return result;
        if (is(name, "SETFOCUS"))
            c->SetFocus();
        else if (is(name, "INVALIDATE"))
            c->Invalidate();
    } else if (classType == &TCustomListBox::staticMetaObject) {
        auto *l = qobject_cast<TCustomListBox *>(instance);
        if (!l)
            return result;
        // An indexed property arrives as two method names, one for reading and one for writing.
        // Parameter 0 is the item index in both; writing takes the new state from parameter 1.
        if (is(name, "SELECTED.GET"))
            result = Variant(l->Selected(caller->GetVParam(0).toInt()));
        else if (is(name, "SELECTED.SET"))
            l->SetSelected(caller->GetVParam(0).toInt(), caller->GetVParam(1).toBool());
    } else if (classType == &TCustomForm::staticMetaObject) {
        auto *f = qobject_cast<TCustomForm *>(instance);
        if (!f)
            return result;
        // Hide and Show appear here as well as under TControl because TCustomForm registers them
        // again. Which branch runs depends on the classType passed in, so a change to one does not
        // reach the other.
        if (is(name, "CLOSE"))
            f->Close();
        else if (is(name, "HIDE"))
            f->Hide();
        else if (is(name, "SHOW"))
            f->Show();
        else if (is(name, "SHOWMODAL"))
            result = Variant(f->ShowModal());
    } else if (classType == &TApplication::staticMetaObject) {
        auto *a = qobject_cast<TApplication *>(instance);
        if (!a)
            return result;
        if (is(name, "MINIMIZE"))
            a->Minimize();
        else if (is(name, "PROCESSMESSAGES"))
            a->ProcessMessages();
        else if (is(name, "RESTORE"))
            a->Restore();
    }
    return result;
}

// Reads a property, choosing by classType and then by name. The cast and the name test share the
// if conditions, so a failed cast, an unknown name and an unknown class all fall through to the
// final return.
Variant TovFormsFunctions::GetProp(QObject *instance, const QMetaObject *classType, const QString &name)
{
    if (classType == &TControl::staticMetaObject) {
        if (auto *c = qobject_cast<TControl *>(instance); c && is(name, "PARENT"))
            return objectValue(c->Parent());
    } else if (classType == &TCustomComboBox::staticMetaObject) {
        if (auto *c = qobject_cast<TCustomComboBox *>(instance)) {
            if (is(name, "DROPPEDDOWN"))
                return Variant(c->DroppedDown());
            if (is(name, "ITEMINDEX"))
                return Variant(c->ItemIndex());
        }
    } else if (classType == &TCustomListBox::staticMetaObject) {
        if (auto *l = qobject_cast<TCustomListBox *>(instance)) {
            if (is(name, "ITEMINDEX"))
                return Variant(l->ItemIndex());
            if (is(name, "SELCOUNT"))
                return Variant(l->SelCount());
        }
    } else if (classType == &TCustomForm::staticMetaObject) {
        if (auto *f = qobject_cast<TCustomForm *>(instance)) {
            if (is(name, "CANVAS"))
                return objectValue(f->Canvas());
            if (is(name, "MODALRESULT"))
                return Variant(f->ModalResult());
        }
    } else if (classType == &TApplication::staticMetaObject) {
        if (auto *a = qobject_cast<TApplication *>(instance); a && is(name, "EXENAME"))
            return Variant(a->ExeName());
    }
    // Gives the caller a defined value instead of an exception when nothing matched.
    return Variant(0);
}

// Writes a property; an unmatched class, instance or name is ignored without an error. SelCount,
// Canvas and ExeName have no branch because they are registered without a setter.
void TovFormsFunctions::SetProp(QObject *instance, const QMetaObject *classType, const QString &name,
                                const Variant &value)
{
    if (classType == &TControl::staticMetaObject) {
        if (auto *c = qobject_cast<TControl *>(instance); c && is(name, "PARENT")) {
            QObject *p = ovValueToObject(value);
            auto *parent = qobject_cast<TWinControl *>(p);
            // Tells nil from an unsuitable object, since the cast gives null for both. Nil goes on
            // to SetParent as a null parent, while an object that is not a TWinControl raises an
            // error with its class name. The throw comes before SetParent, so the control keeps
            // its current parent.
            if (p && !parent)
                throw EovClassError(QStringLiteral("%1 cannot hold controls").arg(QString::fromLatin1(p->metaObject()->className())));
            c->SetParent(parent);
        }
    } else if (classType == &TCustomComboBox::staticMetaObject) {
        if (auto *c = qobject_cast<TCustomComboBox *>(instance)) {
            if (is(name, "DROPPEDDOWN"))
                c->SetDroppedDown(value.toBool());
            else if (is(name, "ITEMINDEX"))
                c->SetItemIndex(value.toInt());
        }
    } else if (classType == &TCustomListBox::staticMetaObject) {
        if (auto *l = qobject_cast<TCustomListBox *>(instance); l && is(name, "ITEMINDEX"))
            l->SetItemIndex(value.toInt());
    } else if (classType == &TCustomForm::staticMetaObject) {
        if (auto *f = qobject_cast<TCustomForm *>(instance); f && is(name, "MODALRESULT"))
            f->SetModalResult(value.toInt());
    }
}

// Registers everything in dependency order: constants and simple types first, then classes, each
// after the ancestor it names if that ancestor is added here, and the global object last. Keep
// that order when adding a class.
TovFormsFunctions::TovFormsFunctions(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = Script;
    const QString I = QStringLiteral("Integer");
    // Values are written out because they are not consecutive: mrNo is 7 but mrAll is 12. crSize
    // and crSizeAll share -22, so the number alone does not tell which name a script used.
    const struct {
        const char *name;
        int value;
    } consts[] = {
        {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5},
        {"mrYes", 6}, {"mrNo", 7}, {"mrAll", 12}, {"mrNoToAll", 13}, {"mrYesToAll", 14},
        {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSize", -22},
        {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
        {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
        {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
        {"crHandPoint", -21}, {"crSizeAll", -22},
        {"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4},
        {"bsSizeToolWin", 5},
        {"VK_RBUTTON", 2}, {"VK_CANCEL", 3}, {"VK_MBUTTON", 4}, {"VK_BACK", 8}, {"VK_TAB", 9},
        {"VK_RETURN", 13}, {"VK_SHIFT", 16}, {"VK_CONTROL", 17}, {"VK_MENU", 18}, {"VK_PAUSE", 19},
        {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27}, {"VK_SPACE", 32}, {"VK_PRIOR", 33}, {"VK_NEXT", 34},
        {"VK_END", 35}, {"VK_HOME", 36}, {"VK_LEFT", 37}, {"VK_UP", 38}, {"VK_RIGHT", 39}, {"VK_DOWN", 40},
        {"VK_INSERT", 45}, {"VK_DELETE", 46}, {"VK_HELP", 47}, {"VK_LWIN", 91}, {"VK_RWIN", 92},
        {"VK_APPS", 93},
    };
    for (const auto &c : consts)
        s->AddConst(QString::fromLatin1(c.name), I, Variant(c.value));
    // Gives VK_NUMPAD0 = 96 up to VK_NUMPAD9 = 105; the operator keys below continue from 106 to
    // 111.
    for (int i = 0; i <= 9; ++i)
        s->AddConst(QStringLiteral("VK_NUMPAD%1").arg(i), I, Variant(96 + i));
    const std::pair<const char *, int> numKeys[] = {{"VK_MULTIPLY", 106}, {"VK_ADD", 107},     {"VK_SEPARATOR", 108},
                                                    {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111}};
    for (const auto &[n, v] : numKeys)
        s->AddConst(QString::fromLatin1(n), I, Variant(v));
    // Counting starts at 1, so the base is 111: VK_F1 is 112 and VK_F12 is 123, directly after
    // VK_DIVIDE.
    for (int i = 1; i <= 12; ++i)
        s->AddConst(QStringLiteral("VK_F%1").arg(i), I, Variant(111 + i));
    s->AddConst(QStringLiteral("VK_NUMLOCK"), I, Variant(144));
    s->AddConst(QStringLiteral("VK_SCROLL"), I, Variant(145));
    s->AddConst(QStringLiteral("taLeftJustify"), I, Variant(0));
    s->AddConst(QStringLiteral("taRightJustify"), I, Variant(1));
    s->AddConst(QStringLiteral("taCenter"), I, Variant(2));

    // These type names are plain integers to the script, which is why constants such as bsDialog
    // and taCenter were added as Integer values above rather than listed in an enumeration.
    for (const char *t : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"})
        s->AddType(QString::fromLatin1(t), fvtInt);

    // Unlike the constant table, these lists carry names without numbers, so the order within each
    // string is significant. AddEnumSet is used where several names can hold at once, such as
    // Shift together with Ctrl, and AddEnum where one name is chosen.
    s->AddEnumSet(QStringLiteral("TShiftState"), QStringLiteral("ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"));
    s->AddEnum(QStringLiteral("TAlign"), QStringLiteral("alNone, alTop, alBottom, alLeft, alRight, alClient"));
    s->AddEnum(QStringLiteral("TMouseButton"), QStringLiteral("mbLeft, mbRight, mbMiddle"));
    s->AddEnumSet(QStringLiteral("TAnchors"), QStringLiteral("akLeft, akTop, akRight, akBottom"));
    s->AddEnum(QStringLiteral("TBevelCut"), QStringLiteral("bvNone, bvLowered, bvRaised, bvSpace"));
    s->AddEnum(QStringLiteral("TTextLayout"), QStringLiteral("tlTop, tlCenter, tlBottom"));
    s->AddEnum(QStringLiteral("TEditCharCase"), QStringLiteral("ecNormal, ecUpperCase, ecLowerCase"));
    s->AddEnum(QStringLiteral("TScrollStyle"), QStringLiteral("ssNone, ssHorizontal, ssVertical, ssBoth"));
    s->AddEnum(QStringLiteral("TComboBoxStyle"),
               QStringLiteral("csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"));
    s->AddEnum(QStringLiteral("TCheckBoxState"), QStringLiteral("cbUnchecked, cbChecked, cbGrayed"));
    s->AddEnum(QStringLiteral("TListBoxStyle"), QStringLiteral("lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"));
    s->AddEnum(QStringLiteral("TWindowState"), QStringLiteral("wsNormal, wsMinimized, wsMaximized"));
    s->AddEnum(QStringLiteral("TFormStyle"), QStringLiteral("fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"));
    s->AddEnumSet(QStringLiteral("TBorderIcons"), QStringLiteral("biSystemMenu, biMinimize, biMaximize, biHelp"));
    s->AddEnum(QStringLiteral("TPosition"), QStringLiteral("poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, "
                                                           "poScreenCenter, poDesktopCenter"));
    s->AddEnum(QStringLiteral("TCloseAction"), QStringLiteral("caNone, caHide, caFree, caMinimize"));

    // One callback of each kind serves all the classes below. Registering a member with them is
    // not enough: without a branch for its class and name, a call or read yields 0 and a write is
    // lost.
    const TovCallMethodNewEvent call = &TovFormsFunctions::CallMethod;
    const TovGetValueEvent get = &TovFormsFunctions::GetProp;
    const TovSetValueEvent set = &TovFormsFunctions::SetProp;
    const TovEventClass notify = ovEventClass<TovNotifyEvent>();
    auto S = [](const char *t) { return QString::fromLatin1(t); };

    // If AddClass returns null, the members of that class are skipped and registration goes on
    // with the next one. The ancestor is given by its script name, not by a meta-object.
    if (auto *c = s->AddClass(&TControl::staticMetaObject, S("TComponent"))) {
        c->AddMethod(S("procedure Hide"), call);
        c->AddMethod(S("procedure Show"), call);
        c->AddMethod(S("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)"), call);
        c->AddProperty(S("Parent"), S("TWinControl"), get, set);
        // Uses the event class whose GetMethod converts the size and the Boolean answer back for
        // the host, whereas notify events such as OnClick share one event class.
        c->AddEvent(S("OnCanResize"), ovEventClass<TovCanResizeEvent>());
        c->AddEvent(S("OnClick"), notify);
        c->AddEvent(S("OnDblClick"), notify);
        c->AddEvent(S("OnMouseDown"), ovEventClass<TovMouseEvent>());
        c->AddEvent(S("OnMouseMove"), ovEventClass<TovMouseMoveEvent>());
        c->AddEvent(S("OnMouseUp"), ovEventClass<TovMouseEvent>());
        c->AddEvent(S("OnResize"), notify);
    }
    if (auto *c = s->AddClass(&TWinControl::staticMetaObject, S("TControl"))) {
        c->AddMethod(S("procedure SetFocus"), call);
        c->AddMethod(S("procedure Invalidate"), call);
        c->AddEvent(S("OnEnter"), notify);
        c->AddEvent(S("OnExit"), notify);
        c->AddEvent(S("OnKeyDown"), ovEventClass<TovKeyEvent>());
        c->AddEvent(S("OnKeyPress"), ovEventClass<TovKeyPressEvent>());
        c->AddEvent(S("OnKeyUp"), ovEventClass<TovKeyEvent>());
    }
    // The result is not kept because no members are added by hand for this class; the same holds
    // for the other one-line registrations below.
    s->AddClass(&TCustomControl::staticMetaObject, S("TWinControl"));
    s->AddClass(&TGraphicControl::staticMetaObject, S("TControl"));
    s->AddClass(&TGroupBox::staticMetaObject, S("TWinControl"));
    s->AddClass(&TLabel::staticMetaObject, S("TControl"));
    s->AddClass(&TEdit::staticMetaObject, S("TWinControl"));
    s->AddClass(&TMemo::staticMetaObject, S("TWinControl"));
    if (auto *c = s->AddClass(&TCustomComboBox::staticMetaObject, S("TWinControl"))) {
        c->AddProperty(S("DroppedDown"), S("Boolean"), get, set);
        c->AddProperty(S("ItemIndex"), S("Integer"), get, set);
        c->AddEvent(S("OnChange"), notify);
        c->AddEvent(S("OnDropDown"), notify);
        c->AddEvent(S("OnCloseUp"), notify);
    }
    s->AddClass(&TComboBox::staticMetaObject, S("TCustomComboBox"));
    s->AddClass(&TButton::staticMetaObject, S("TWinControl"));
    s->AddClass(&TCheckBox::staticMetaObject, S("TWinControl"));
    s->AddClass(&TRadioButton::staticMetaObject, S("TWinControl"));
    if (auto *c = s->AddClass(&TCustomListBox::staticMetaObject, S("TWinControl"))) {
        c->AddProperty(S("ItemIndex"), S("Integer"), get, set);
        c->AddProperty(S("SelCount"), S("Integer"), get);
        // Takes the call handler instead of get and set, since an index has to be passed along:
        // CallMethod receives SELECTED.GET or SELECTED.SET. The first type is that of the index,
        // the second that of the value.
        c->AddIndexProperty(S("Selected"), S("Integer"), S("Boolean"), call);
    }
    s->AddClass(&TListBox::staticMetaObject, S("TCustomListBox"));
    s->AddClass(&TControlScrollBar::staticMetaObject, S("TPersistent"));
    s->AddClass(&TScrollingWinControl::staticMetaObject, S("TWinControl"));
    s->AddClass(&TScrollBox::staticMetaObject, S("TScrollingWinControl"));
    if (auto *c = s->AddClass(&TCustomForm::staticMetaObject, S("TScrollingWinControl"))) {
        c->AddMethod(S("procedure Close"), call);
        c->AddMethod(S("procedure Hide"), call);
        c->AddMethod(S("procedure Show"), call);
        c->AddMethod(S("function ShowModal: Integer"), call);
        // No setter is passed, so the property is read-only for scripts, although the canvas
        // object it returns can still be used.
        c->AddProperty(S("Canvas"), S("TCanvas"), get);
        c->AddProperty(S("ModalResult"), S("Integer"), get, set);
        c->AddEvent(S("OnActivate"), notify);
        c->AddEvent(S("OnClose"), ovEventClass<TovCloseEvent>());
        c->AddEvent(S("OnCloseQuery"), ovEventClass<TovCloseQueryEvent>());
        c->AddEvent(S("OnCreate"), notify);
        c->AddEvent(S("OnDestroy"), notify);
        c->AddEvent(S("OnDeactivate"), notify);
        c->AddEvent(S("OnHide"), notify);
        c->AddEvent(S("OnPaint"), notify);
        c->AddEvent(S("OnShow"), notify);
    }
    s->AddClass(&TForm::staticMetaObject, S("TCustomForm"));
    s->AddClass(&TDataModule::staticMetaObject, S("TComponent"));
    if (auto *c = s->AddClass(&TApplication::staticMetaObject, S("TComponent"))) {
        c->AddMethod(S("procedure Minimize"), call);
        c->AddMethod(S("procedure ProcessMessages"), call);
        c->AddMethod(S("procedure Restore"), call);
        c->AddProperty(S("ExeName"), S("String"), get);
    }
    // Comes after the TApplication class has been added, so the object's class is already known to
    // the script. Instance() is evaluated once, while this module is constructed, and the script
    // keeps using the object obtained then.
    s->AddObject(S("Application"), TApplication::Instance());
}

