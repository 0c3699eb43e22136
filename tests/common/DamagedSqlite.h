// Ways an SQLite file is damaged: cut short as `head -c` leaves it (inside
// its last page, where SQLite would read the missing bytes as zeros, at the
// end of a page, inside its first page or its header), or a page overwritten
// with garbage. Each is done in place, to a file of several pages. And damage
// inside a page of a table, which SQLite alone reads as rows of zeros: a
// sector of the table's leaf or interior pages overwritten (as a disk that
// lost a sector leaves it, or `dd ... conv=notrunc`), in the demo's tables
// of 2,000 detail lines. And whole pages copied over others or swapped (as
// a disk or a copy that misplaced blocks leaves them), with the sqlite3
// shell as the judge of what is damaged and of which pages a query reads.
#pragma once
#include "common/TestSupport.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>
#include <functional>
#include <ostream>
#include <sqlite3.h>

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

// A sector (512 bytes) of a page of DetailTable overwritten: the second one
// of its middle leaf page (among rows), or the last one of its middle interior
// page (where its cells are), with zeros or with random bytes.
struct SqlitePageDamage {
    const char *name;
    int pageSize;
    bool interior;
    bool random;
};

inline void PrintTo(const SqlitePageDamage &damage, std::ostream *os) { *os << damage.name; }

inline const QList<SqlitePageDamage> &sqlitePageDamages()
{
    static const QList<SqlitePageDamage> damages = {
        {"Leaf1024Zeros", 1024, false, false},      {"Leaf1024Random", 1024, false, true},
        {"Interior1024Zeros", 1024, true, false},   {"Interior1024Random", 1024, true, true},
        {"Leaf4096Zeros", 4096, false, false},      {"Leaf4096Random", 4096, false, true},
        {"Interior4096Zeros", 4096, true, false},   {"Interior4096Random", 4096, true, true},
        {"Leaf65536Zeros", 65536, false, false},    {"Leaf65536Random", 65536, false, true},
        {"Interior65536Zeros", 65536, true, false}, {"Interior65536Random", 65536, true, true},
    };
    return damages;
}

// The sqlite3 shell's answer to a query, one line per row ("" when it failed).
inline QString sqliteAnswer(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql});
    if (!p.waitForFinished(kEventDeadlineMs) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The demo's two tables, with 2,000 detail lines (each with its EAN-13) in
// pages of pageSize bytes, made by the sqlite3 shell once per process and
// size. Empty when it could not be made.
inline QString detailsOf2000Rows(int pageSize)
{
    static TempDir dir;
    static QMap<int, QString> made;
    if (const auto it = made.constFind(pageSize); it != made.constEnd())
        return *it;
    const QString file = dir.file(QStringLiteral("details-%1.sqlite").arg(pageSize));
    QByteArray sql = "PRAGMA page_size=" + QByteArray::number(pageSize) + ";\n";
    // The sample's tables as they are made.
    QByteArray sample = readFile(QStringLiteral(VD_SOURCE_DIR "/samples/products.sql"));
    sql += sample.left(sample.indexOf("INSERT INTO"));
    sql += "INSERT INTO HeaderTable VALUES (1, 'Brightwell Electrical Ltd', '14 Foundry Lane', 'INV-1', '2023-03-14'),"
           " (2, 'Northgate Installations', '3 Harbour Road', 'INV-2', '2023-03-21');\nBEGIN;\n";
    for (int i = 1; i <= 2000; ++i) {
        const QByteArray digits = "4006381" + QByteArray::number(10000 + i).rightJustified(5, '0');
        int sum = 0;
        for (int d = 0; d < 12; ++d)
            sum += (digits[d] - '0') * (d % 2 ? 3 : 1);
        const QByteArray code = digits.left(7) + '-' + digits.mid(7) + '-' + QByteArray::number((10 - sum % 10) % 10);
        sql += QStringLiteral("INSERT INTO DetailTable VALUES (%1, %2, %3, 'Item %1 of the list', %4, 1.25, %5, '%6');\n")
                   .arg(i)
                   .arg(1 + i % 2)
                   .arg(1 + (i - 1) % 20)
                   .arg(1 + i % 17)
                   .arg(QString::number((1 + i % 17) * 1.25, 'f', 2), QString::fromLatin1(code))
                   .toUtf8();
    }
    sql += "COMMIT;\n";
    if (!runSqlite(file, sql))
        return QString();
    made.insert(pageSize, file);
    return file;
}

// The same tables with 200,000 detail lines (the 2,000 a hundred times over,
// in pages of 4 KiB), whose check takes a while; made once per process.
inline QString detailsOf200000Rows()
{
    static TempDir dir;
    static const QString file = [] {
        const QString f = dir.file(QStringLiteral("details-200000.sqlite"));
        const QString source = detailsOf2000Rows(4096);
        return !source.isEmpty() && writeFile(f, readFile(source)) &&
                       runSqlite(f, "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 99)\n"
                                    "INSERT INTO DetailTable SELECT DetailID + 2000 * i, InvoiceID, Position,\n"
                                    "  Description, Quantity, Price, Amount, CertificateCode FROM DetailTable, c;\n")
                   ? f
                   : QString();
    }();
    return file;
}

// Overwrites a sector of the middle leaf (or interior) page of the b-tree
// `tree` (a table or an index) in the file, in place, as damage says (its
// page size the file's); damaged gets the page. False when it could not.
inline bool overwriteSector(const QString &file, const QString &tree, const SqlitePageDamage &damage,
                            qint64 *damaged = nullptr)
{
    const QStringList pages =
        sqliteAnswer(file, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' "
                                          "ORDER BY pageno")
                               .arg(tree, QLatin1String(damage.interior ? "internal" : "leaf")))
            .split(u'\n', Qt::SkipEmptyParts);
    if (pages.isEmpty())
        return false;
    const qint64 page = pages[pages.size() / 2].toLongLong();
    if (damaged)
        *damaged = page;
    const int sector = damage.interior ? damage.pageSize / 512 - 1 : 1;
    QByteArray bytes(512, '\0');
    if (damage.random) {
        QRandomGenerator random(quint32(damage.pageSize));
        for (char &c : bytes)
            c = char(random.bounded(256));
    }
    QFile f(file);
    return page >= 1 && f.open(QIODevice::ReadWrite) && f.seek((page - 1) * damage.pageSize + sector * 512) &&
           f.write(bytes) == 512 && f.flush();
}

// A copy of detailsOf2000Rows(damage.pageSize) at file (written over what is
// there, in place: a reader of the file may hold it open), with a sector of
// DetailTable overwritten. False when it could not be made so.
inline bool damageSqlitePage(const QString &file, const SqlitePageDamage &damage)
{
    const QString clean = detailsOf2000Rows(damage.pageSize);
    if (clean.isEmpty())
        return false;
    const QByteArray content = readFile(clean);
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size() || !f.flush())
            return false;
    }
    return overwriteSector(file, QStringLiteral("DetailTable"), damage);
}

// Whether the sqlite3 shell fails the query on the file (it reads the file
// read-only; a lock or a damaged page it meets fails it).
inline bool sqliteFails(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql});
    return !p.waitForFinished(kEventDeadlineMs) || p.exitCode() != 0 || !p.readAllStandardError().isEmpty();
}

// SQLite's own check of the whole file: "ok", or what it found.
inline QString sqliteIntegrity(const QString &file)
{
    return sqliteAnswer(file, QStringLiteral("PRAGMA integrity_check"));
}

inline qint64 sqlitePageSize(const QString &file)
{
    return sqliteAnswer(file, QStringLiteral("PRAGMA page_size")).toLongLong();
}

// The pages of a tree (a table or an index) of one type ("leaf",
// "internal"), in the order of their keys.
inline QList<qint64> sqlitePagesOf(const QString &file, const QString &tree, const char *type)
{
    QList<qint64> pages;
    const QStringList lines =
        sqliteAnswer(file, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' "
                                          "ORDER BY path")
                               .arg(tree, QLatin1String(type)))
            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines)
        pages << line.toLongLong();
    return pages;
}

inline qint64 sqliteRootOf(const QString &file, const QString &tree)
{
    return sqliteAnswer(file, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = '%1'").arg(tree))
        .toLongLong();
}

// Page `from` written over page `to`, in place, as `dd bs=PAGE skip=FROM-1
// seek=TO-1 count=1 conv=notrunc` does.
inline bool copySqlitePage(const QString &file, qint64 from, qint64 to)
{
    const qint64 size = sqlitePageSize(file);
    QFile f(file);
    if (size <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek((from - 1) * size))
        return false;
    const QByteArray page = f.read(size);
    return page.size() == size && f.seek((to - 1) * size) && f.write(page) == size && f.flush();
}

inline bool swapSqlitePages(const QString &file, qint64 a, qint64 b)
{
    const qint64 size = sqlitePageSize(file);
    QFile f(file);
    if (size <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek((a - 1) * size))
        return false;
    const QByteArray first = f.read(size);
    if (!f.seek((b - 1) * size))
        return false;
    const QByteArray second = f.read(size);
    return first.size() == size && second.size() == size && f.seek((a - 1) * size) && f.write(second) == size &&
           f.seek((b - 1) * size) && f.write(first) == size && f.flush();
}

inline bool zeroSqlitePage(const QString &file, qint64 page)
{
    const qint64 size = sqlitePageSize(file);
    QFile f(file);
    return size > 0 && f.open(QIODevice::ReadWrite) && f.seek((page - 1) * size) &&
           f.write(QByteArray(int(size), '\0')) == size && f.flush();
}

// Whether SQLite reads page `page` to answer the query: the shell fails it
// on a copy in which that page says it is no page of a tree.
inline bool sqliteReadsPage(const QString &file, qint64 page, const QString &sql)
{
    const QString copy = file + QStringLiteral(".reads");
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        return false;
    const qint64 size = sqlitePageSize(copy);
    bool reads = false;
    {
        QFile f(copy);
        if (size > 0 && f.open(QIODevice::ReadWrite) && f.seek((page - 1) * size + (page == 1 ? 100 : 0)) &&
            f.write("\xff", 1) == 1 && f.flush()) {
            f.close();
            reads = sqliteFails(copy, sql);
        }
    }
    QFile::remove(copy);
    return reads;
}

// A connection to the file as a program has it that defines a collation
// of its own, "appnocase" (texts compared without their case), which no
// other program knows; null when the file cannot be opened.
inline sqlite3 *openWithOwnCollation(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK ||
        sqlite3_create_collation(db, "appnocase", SQLITE_UTF8, nullptr,
                                 [](void *, int na, const void *a, int nb, const void *b) {
                                     const QByteArray x = QByteArray(static_cast<const char *>(a), na).toLower();
                                     const QByteArray y = QByteArray(static_cast<const char *>(b), nb).toLower();
                                     return x < y ? -1 : x > y ? 1 : 0;
                                 }) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace vdtest
