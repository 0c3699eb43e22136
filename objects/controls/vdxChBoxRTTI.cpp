/*
 * Makes the check box, list box and combo box known to scripts. Each module's constructor adds its
 * classes to the script it is given, and the list and combo modules attach one shared getter and
 * setter to their extra properties. Those two functions choose the member from the registering
 * class and the property name, then cast the instance to the control. The modules themselves are
 * registered during static initialization.
 */
#include "objects/controls/vdxChBoxRTTI.h"

#include "objects/controls/vdxChBox.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "script/ov_iclasses.h"
#include "script/ov_iclassesrtti.h"
#include "script/ov_iinterpreter.h"


TvdxCheckBoxBindings::TvdxCheckBoxBindings(TovScript *aScript) : TovRTTIModule(aScript)
{
    // The names repeat the C++ enumerations in their declared order, so a change to one has to be
    // made in both.
    Script->AddEnum(QStringLiteral("TvdxCheckStyle"), QStringLiteral("csCross, csCheck, csLineCross, csPlus"));
    Script->AddEnum(QStringLiteral("TvdxUncheckStyle"), QStringLiteral("usEmpty, usCross, usLineCross, usMinus"));
    Script->AddClass(&TvdxCheckBoxView::staticMetaObject, QStringLiteral("TvdxView"));
}

TvdxListBoxBindings::TvdxListBoxBindings(TovScript *aScript) : TovRTTIModule(aScript)
{
    // The base goes in first because the list box names it as its parent.
    Script->AddClass(&TvdxCustomListControlView::staticMetaObject, QStringLiteral("TvdxView"));
    if (TovClassVariable *c = Script->AddClass(&TvdxListBoxView::staticMetaObject, QStringLiteral("TvdxCustomListControlView")))
        c->AddProperty(QStringLiteral("ItemIndex"), QStringLiteral("Integer"), &vdxListControlGetProp, &vdxListControlSetProp);
}

TvdxComboBoxBindings::TvdxComboBoxBindings(TovScript *aScript) : TovRTTIModule(aScript)
{
    // Already there when the list box module ran first.
    Script->AddClass(&TvdxCustomListControlView::staticMetaObject, QStringLiteral("TvdxView"));
    if (TovClassVariable *c = Script->AddClass(&TvdxComboBoxView::staticMetaObject, QStringLiteral("TvdxCustomListControlView"))) {
        // ItemIndex is added to each concrete class and not to the shared base, because the
        // accessors compare the class with exactly these two; registered on the base, it would
        // match neither and read as 0.
        c->AddProperty(QStringLiteral("ItemIndex"), QStringLiteral("Integer"), &vdxListControlGetProp, &vdxListControlSetProp);
        c->AddProperty(QStringLiteral("Text"), QStringLiteral("String"), &vdxListControlGetProp, &vdxListControlSetProp);
    }
}

Variant vdxListControlGetProp(QObject *instance, const QMetaObject *classType, const QString &name)
{
    // Compares metaobject addresses, so a class derived from the list or combo box does not match.
    const bool list = classType == &TvdxListBoxView::staticMetaObject;
    const bool combo = classType == &TvdxComboBoxView::staticMetaObject;
    if ((list || combo) && name == QLatin1String("ITEMINDEX"))
        return Variant(ovNeed<TvdxCustomListControlView>(instance)->ItemIndex());
    if (combo && name == QLatin1String("TEXT"))
        return Variant(ovNeed<TvdxComboBoxView>(instance)->Text());
    // An unmatched pair, such as TEXT on the list box, reads as 0; the setter ignores the same
    // pair without an error.
    return Variant(0);
}

void vdxListControlSetProp(QObject *instance, const QMetaObject *classType, const QString &name, const Variant &value)
{
    const bool list = classType == &TvdxListBoxView::staticMetaObject;
    const bool combo = classType == &TvdxComboBoxView::staticMetaObject;
    if ((list || combo) && name == QLatin1String("ITEMINDEX"))
        ovNeed<TvdxCustomListControlView>(instance)->SetItemIndex(value.toInt());
    else if (combo && name == QLatin1String("TEXT"))
        ovNeed<TvdxComboBoxView>(instance)->SetText(VarToStr(value));
}

namespace {
void registerFormControlBindings()
{
    ovRegisterRTTIModule<TvdxCheckBoxBindings>();
    ovRegisterRTTIModule<TvdxListBoxBindings>();
    ovRegisterRTTIModule<TvdxComboBoxBindings>();
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(registerFormControlBindings)
