// The arguments of a host method call as the bindings read them, and the
// small conversions every binding module needs.
#pragma once
#include "script/ov_iclasses.h"

namespace ovparams {

inline Variant P(TovMethodHelper *c, int i) { return c->GetVParam(i); }
inline QString PS(TovMethodHelper *c, int i) { return VarToStr(c->GetVParam(i)); }
inline int PI(TovMethodHelper *c, int i) { return c->GetVParam(i).toInt(); }
inline qint64 PL(TovMethodHelper *c, int i) { return c->GetVParam(i).toInt64(); }
inline double PF(TovMethodHelper *c, int i) { return c->GetVParam(i).toDouble(); }
inline bool PB(TovMethodHelper *c, int i) { return c->GetVParam(i).toBool(); }
inline QObject *PO(TovMethodHelper *c, int i) { return ovValueToObject(c->GetVParam(i)); }

// An object as a script value: a checked reference, or 0 for none.
inline Variant objectValue(QObject *obj) { return obj ? Variant::fromObject(obj) : Variant(0); }

// Member names arrive upper-cased.
inline bool is(const QString &name, const char *upper) { return name == QLatin1String(upper); }

} // namespace ovparams
