// The script binding modules of the form controls: the check box's mark
// enumerations, and the list and combo boxes' selected index and text.
// Members are told apart by the class they were registered on; names arrive
// in upper case.
#pragma once
#include "script/ov_irtti.h"

class TvdxCheckBoxBindings : public TovRTTIModule {
public:
    explicit TvdxCheckBoxBindings(TovScript *aScript);
};

class TvdxListBoxBindings : public TovRTTIModule {
public:
    explicit TvdxListBoxBindings(TovScript *aScript);
};

class TvdxComboBoxBindings : public TovRTTIModule {
public:
    explicit TvdxComboBoxBindings(TovScript *aScript);
};

// Shared by the list and combo box modules.
Variant vdxListControlGetProp(QObject *instance, const QMetaObject *classType, const QString &name);
void vdxListControlSetProp(QObject *instance, const QMetaObject *classType, const QString &name, const Variant &value);
