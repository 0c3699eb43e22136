// Bar type names as users write them: the enumeration's own ("bcCodeEAN13",
// "bcCodeQR") or the symbology's name without the prefix ("EAN13",
// "Code128", "QR", "QRCode"); letter case, "_", "-" and blanks do not count.
#pragma once
#include <QMetaEnum>
#include <QString>

// The value of the type the name stands for; -1 when none.
int FindBarType(const QMetaEnum &types, const QString &name);
// The short names of all types, for a message: "EAN13, Code128, ...".
QString BarTypeNames(const QMetaEnum &types);
