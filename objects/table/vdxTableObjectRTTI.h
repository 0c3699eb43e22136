// The script binding module of tables, rows, columns, cells, the table
// builder and its cell records. Members are told apart by the class they
// were registered on; names arrive in upper case.
#pragma once
#include "script/ov_irtti.h"

class TvdxTableBindings : public TovRTTIModule {
public:
    explicit TvdxTableBindings(TovScript *aScript);
    static Variant CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                              TovMethodHelper *caller);
    static Variant GetProp(QObject *instance, const QMetaObject *classType, const QString &name);
    static void SetProp(QObject *instance, const QMetaObject *classType, const QString &name, const Variant &value);
};
