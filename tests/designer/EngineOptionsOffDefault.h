#pragma once
// Every engine option off its default, as a template saved by another session
// says them: what a load that drops or resets options shows.
#include "report/vdxClass_options.h"

#include <QString>

inline void setEveryEngineOptionOffDefault(TvdxEngineOptions &o)
{
    o.SetNewSilentMode(TvdxEngineOptions::simSilent);
    o.SetMaxMemSize(64);
    o.SetTempDir(QStringLiteral("/var/tmp/labels"));
    o.SetUseFileCache(true);
    o.SetConvertNulls(false);
    o.SetDoublePass(true);
    o.SetPrintIfEmpty(false);
    o.SetIgnoreDevByZero(true);
    o.SetIgnoreExprError(true);
}
