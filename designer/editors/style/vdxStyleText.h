// Captions of the style controls: the resource text, or the English text
// where the table lacks the key.
#pragma once
#include "core/vdxRes.h"

#include <QString>

inline QString vdxStyleResText(const char *key, const char *fallback)
{
    const QString k = QString::fromLatin1(key);
    const QString s = GetResStrByName(k);
    return s.isEmpty() || s == k ? QString::fromLatin1(fallback) : s;
}
