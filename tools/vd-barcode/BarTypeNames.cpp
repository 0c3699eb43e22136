/*
 * Matches names by reducing both sides to lower case without separators and comparing them with
 * several spellings of each enumeration key. The same shortening of keys serves the lookup and the
 * list for messages, so a listed name can be typed back.
 */
#include "BarTypeNames.h"

#include <QStringList>

namespace {

QString normalizedName(const QString &name)
{
    QString out;
    for (QChar c : name)
        if (c != u'_' && c != u'-' && c != u' ')
            out += c.toLower();
    return out;
}

// "bcCodeEAN13" -> "EAN13", "bcCode128" -> "Code128", "bcGS1DatabarE" -> "GS1DatabarE".
QString shortName(const QString &key)
{
    // "bcCode128" leaves "128", which starts with a digit, so only "bc" is cut and "Code128"
    // results.
    const QString rest = key.mid(6);
    if (key.startsWith(QLatin1String("bcCode")) && !rest.isEmpty() && rest.at(0).isLetter())
        return rest;
    return key.startsWith(QLatin1String("bc")) ? key.mid(2) : key;
}

} // namespace

int FindBarType(const QMetaEnum &types, const QString &name)
{
    const QString wanted = normalizedName(name);
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < types.keyCount(); ++i) {
        const QString key = QString::fromLatin1(types.key(i));
        QStringList forms{key, shortName(key)};
        // Adds the bare remainder too, so "128" finds bcCode128.
        if (key.startsWith(QLatin1String("bcCode")))
            forms << key.mid(6);
        for (const QString &form : forms) {
            const QString n = normalizedName(form);
            // "QR-Code" becomes "qrcode", which is "qr" plus "code". The first key that matches
            // wins.
            if (wanted == n || wanted == n + QLatin1String("code"))
                return types.value(i);
        }
    }
    return -1;
}

QString BarTypeNames(const QMetaEnum &types)
{
    QStringList names;
    for (int i = 0; i < types.keyCount(); ++i)
        names << shortName(QString::fromLatin1(types.key(i)));
    return names.join(QStringLiteral(", "));
}
