// How long one text may grow through the operators and functions of
// expressions and report scripts. A script that doubles a string in a loop
// would otherwise take all memory within seconds and then die at whichever
// allocation failed, far from its statement; past this length the operation
// fails as a script error where it stands. 128 Mi characters (256 MB) is
// well above the largest texts reports are made with (memo fields of tens of
// MB) while a few such values still fit a machine's memory. Arrays have
// their own bound (64 Mi elements, in the variant).
#pragma once
#include "platform/Exception.h"

VD_DECLARE_EXCEPTION(EStringTooLong, Exception)

constexpr qint64 kVdMaxStringLength = qint64(1) << 27;

// Raises EStringTooLong for a text of length characters past the bound.
inline void vdCheckStringLength(qint64 length)
{
    if (length > kVdMaxStringLength)
        throw EStringTooLong(QStringLiteral("Text too long: %1 characters, at most %2 are allowed")
                                 .arg(length)
                                 .arg(kVdMaxStringLength));
}
