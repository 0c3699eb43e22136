// Ways an SQLite file is damaged: cut short as `head -c` leaves it (inside
// its last page, where SQLite would read the missing bytes as zeros, at the
// end of a page, inside its first page or its header), or a page overwritten
// with garbage. Each is done in place, to a file of several pages.
#pragma once
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>
#include <functional>
#include <ostream>

namespace vdtest {

struct SqliteDamage {
    const char *name;
    // The file's size and page size to the length kept; none: the last
    // page is overwritten with garbage.
    std::function<qint64(qint64 size, qint64 page)> cutTo;
};

inline void PrintTo(const SqliteDamage &damage, std::ostream *os) { *os << damage.name; }

inline const QList<SqliteDamage> &sqliteDamages()
{
    static const QList<SqliteDamage> damages = {
        {"CutTo99Percent", [](qint64 size, qint64) { return size * 99 / 100; }},
        {"CutTo90Percent", [](qint64 size, qint64) { return size * 90 / 100; }},
        {"CutOneByteShort", [](qint64 size, qint64) { return size - 1; }},
        {"CutInsideTheLastPage", [](qint64 size, qint64 page) { return size - page / 2; }},
        {"CutAtTheEndOfAPage", [](qint64 size, qint64 page) { return size - page; }},
        {"CutInsideTheFirstPage", [](qint64, qint64 page) { return page / 2; }},
        {"CutInsideTheHeader", [](qint64, qint64) { return qint64(60); }},
        {"LastPageOverwrittenWithGarbage", {}},
    };
    return damages;
}

// False when the file could not be damaged as asked.
inline bool damageSqlite(const QString &file, const SqliteDamage &damage)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = f.read(100);
    if (header.size() < 100)
        return false;
    // The page size as the header stores it: 1 stands for 65536.
    const quint16 stored = qFromBigEndian<quint16>(header.constData() + 16);
    const qint64 page = stored == 1 ? 65536 : stored;
    const qint64 size = f.size();
    if (page == 0 || size < 2 * page)
        return false;
    if (damage.cutTo)
        return f.resize(damage.cutTo(size, page));
    const qint64 at = (size / page - 1) * page;
    QByteArray garbage(int(page), Qt::Uninitialized);
    QRandomGenerator random(130);
    for (char &c : garbage)
        c = char(random.bounded(256));
    return f.seek(at) && f.write(garbage) == page && f.flush();
}

} // namespace vdtest
