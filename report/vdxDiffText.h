// Pieces of the difference records prepared pages store: ` name="value"`
// appended in place (a record is built from many small pieces), and the
// comparisons that decide whether a value is written at all.
#pragma once
#include <QLatin1StringView>
#include <QString>
#include <cmath>
#include <cstring>

class TvdxFormat;

inline void vdxDiffAttr(QString &s, QLatin1StringView name, const QString &value, QLatin1StringView suffix = {})
{
    const qsizetype need = s.size() + name.size() + suffix.size() + value.size() + 4;
    if (s.capacity() < need)
        s.reserve(need + 48); // room for the next few, so a record grows in one or two steps
    s.append(QLatin1Char(' ')).append(name).append(suffix).append(QLatin1String("=\"")).append(value).append(
        QLatin1Char('"'));
}

inline void vdxDiffAttr(QString &s, const char *name, const QString &value)
{
    vdxDiffAttr(s, QLatin1StringView(name, qsizetype(std::strlen(name))), value);
}

// The DisplayFormat.* attributes of a memo's one format F where it differs
// from its template's format AF.
void vdxDiffDisplayFormat(QString &s, const TvdxFormat *f, const TvdxFormat *af);

// Sizes and positions closer than this are the same.
inline bool vdxDiffers(long double a, long double b) { return std::fabs(double(a - b)) > 0.0001; }

inline QString vdxBoolText(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
