// The check of one page of an SQLite file against the order of its keys,
// with SQLite as the judge of that order: the pages of indexes SQLite wrote
// (under BINARY, NOCASE and RTRIM, DESC, keys of every type, texts in UTF-8
// and UTF-16) are in order, and the same pages with two keys swapped are
// not; an index under a collation the writing program defined is not judged
// by an order the check cannot tell. Pages of 512 bytes, so that each index
// has many.
#include "common/DamagedSqlite.h"
#include "common/TestSupport.h"
#include "report/vdxSqlitePage.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct FilePages {
    QByteArray bytes;
    TvdxSqliteFileFacts facts;
    const unsigned char *page(qint64 number) const
    {
        return reinterpret_cast<const unsigned char *>(bytes.constData()) + (number - 1) * facts.pageSize;
    }
};

FilePages pagesOf(const QString &file)
{
    FilePages f;
    f.bytes = vdtest::readFile(file);
    if (f.bytes.size() >= 100)
        f.facts = TvdxSqliteFileFacts::FromHeader(reinterpret_cast<const unsigned char *>(f.bytes.constData()),
                                                  f.bytes.size());
    return f;
}

// The page with its first two cells' pointers swapped.
QByteArray withTwoKeysSwapped(const unsigned char *page, int size, bool leaf)
{
    QByteArray copy(reinterpret_cast<const char *>(page), size);
    const int pointers = leaf ? 8 : 12;
    std::swap(copy[pointers], copy[pointers + 2]);
    std::swap(copy[pointers + 1], copy[pointers + 3]);
    return copy;
}

// Each leaf and interior page of the index checks sound in the order
// given, and not with two of its keys swapped; the pages checked.
int expectInOrderAndNotSwapped(const QString &file, const QString &index, const TvdxSqliteKeyOrder &order)
{
    const FilePages f = pagesOf(file);
    EXPECT_TRUE(f.facts.Known());
    int checked = 0;
    for (const char *type : {"leaf", "internal"}) {
        for (const qint64 number : vdtest::sqlitePagesOf(file, index, type)) {
            SCOPED_TRACE(QStringLiteral("%1 page %2").arg(QLatin1String(type)).arg(number).toStdString());
            const unsigned char *page = f.page(number);
            const TvdxSqlitePageCheck sound =
                vdxSqliteCheckPage(page, std::uint32_t(number), f.facts, true, order, {}, TvdxSqlitePageKind::None);
            EXPECT_TRUE(sound.finding.isEmpty()) << sound.finding.toStdString();
            if ((page[3] << 8 | page[4]) >= 2) {
                const QByteArray swapped = withTwoKeysSwapped(page, f.facts.pageSize, *type == 'l');
                const TvdxSqlitePageCheck c =
                    vdxSqliteCheckPage(reinterpret_cast<const unsigned char *>(swapped.constData()),
                                       std::uint32_t(number), f.facts, true, order, {}, TvdxSqlitePageKind::None);
                EXPECT_TRUE(c.finding.contains(QLatin1String("out of order"))) << c.finding.toStdString();
            }
            ++checked;
        }
    }
    return checked;
}

// The order of an index's keys as SQLite's plan of a read through it gives it.
TvdxSqliteKeyOrder keyOrderOf(const QString &file, const QString &table, const QString &index)
{
    const qint64 root = vdtest::sqliteRootOf(file, index);
    sqlite3 *db = nullptr;
    sqlite3_stmt *explain = nullptr;
    QByteArray p4;
    const QByteArray sql = QStringLiteral("EXPLAIN SELECT * FROM \"%1\" INDEXED BY \"%2\"").arg(table, index).toUtf8();
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.constData(), -1, &explain, nullptr) == SQLITE_OK)
        while (sqlite3_step(explain) == SQLITE_ROW)
            if (QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(explain, 1))) == "OpenRead" &&
                sqlite3_column_int64(explain, 3) == root)
                p4 = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(explain, 5)));
    sqlite3_finalize(explain);
    sqlite3_close(db);
    return TvdxSqliteKeyOrder::FromExplain(p4);
}

class SqlitePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
    }
    vdtest::TempDir dir;
};

} // namespace

TEST_F(SqlitePage, IndexesSQLiteWroteAreInOrderAndTwoKeysSwappedAreNot)
{
    const QByteArray rows =
        "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b REAL, c);\n"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)\n"
        "  INSERT INTO t SELECT i, CASE i % 4 WHEN 0 THEN 'Item ' WHEN 1 THEN 'item ' WHEN 2 THEN 'ITEM ' ELSE 'Ítem ' "
        "    END || (i % 700) || substr('   ', 1, i % 4),\n"
        "    (i % 50) * 0.5 - 7,\n"
        "    CASE i % 7 WHEN 0 THEN i WHEN 1 THEN i * 1.0 WHEN 2 THEN i + 0.5 WHEN 3 THEN 'v' || i WHEN 4 THEN "
        "      x'00ff' || cast(i AS blob) WHEN 5 THEN 9007199254740993 + i ELSE NULL END\n"
        "  FROM n;\n"
        "CREATE INDEX binary ON t (a);\n"
        "CREATE INDEX nocase ON t (a COLLATE NOCASE, b DESC);\n"
        "CREATE INDEX rtrim ON t (a COLLATE RTRIM);\n"
        "CREATE INDEX anything ON t (c DESC);\n"
        "CREATE UNIQUE INDEX numbers ON t (b, id);\n";
    for (const char *encoding : {"UTF-8", "UTF-16le"}) {
        SCOPED_TRACE(encoding);
        const QString file = dir.file(QStringLiteral("%1.sqlite").arg(QLatin1String(encoding)));
        ASSERT_TRUE(vdtest::runSqlite(file, "PRAGMA page_size = 512;\nPRAGMA encoding = '" + QByteArray(encoding) +
                                                "';\n" + rows));
        ASSERT_EQ(vdtest::sqliteIntegrity(file), QStringLiteral("ok"));
        for (const char *index : {"binary", "nocase", "rtrim", "anything", "numbers"}) {
            SCOPED_TRACE(index);
            // In UTF-16 SQLite compares NOCASE and RTRIM texts turned into
            // UTF-8; the check leaves them unjudged there.
            if (QByteArray(encoding) != "UTF-8" && (qstrcmp(index, "nocase") == 0 || qstrcmp(index, "rtrim") == 0))
                continue;
            const TvdxSqliteKeyOrder order = keyOrderOf(file, QStringLiteral("t"), QString::fromLatin1(index));
            ASSERT_TRUE(order.Known());
            EXPECT_GT(expectInOrderAndNotSwapped(file, QString::fromLatin1(index), order), 5);
        }
    }
}

// Keys under a collation the writing program defined (case-blind here):
// in order as that program orders them, out of order as bytes; the check
// judges them by neither.
TEST_F(SqlitePage, AnOrderTheCheckCannotTellIsNotJudged)
{
    const QString file = dir.file(QStringLiteral("names.sqlite"));
    sqlite3 *db = vdtest::openWithOwnCollation(file);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size = 512;\n"
                           "CREATE TABLE names (id INTEGER PRIMARY KEY, name TEXT COLLATE appnocase);\n"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)\n"
                           "  INSERT INTO names SELECT i, CASE i % 2 WHEN 0 THEN 'Zed ' ELSE 'apple ' END || i FROM n;\n"
                           "CREATE INDEX byname ON names (name);\n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const FilePages f = pagesOf(file);
    const TvdxSqliteKeyOrder own = TvdxSqliteKeyOrder::FromExplain("k(2,appnocase,)");
    const TvdxSqliteKeyOrder bytes = TvdxSqliteKeyOrder::FromExplain("k(2,,)");
    ASSERT_TRUE(own.Known());
    ASSERT_EQ(own.collations[0], TvdxSqliteCollation::Unknown);
    int outOfByteOrder = 0;
    const QList<qint64> leaves = vdtest::sqlitePagesOf(file, QStringLiteral("byname"), "leaf");
    ASSERT_GT(leaves.size(), 5);
    for (const qint64 number : leaves) {
        const TvdxSqlitePageCheck c =
            vdxSqliteCheckPage(f.page(number), std::uint32_t(number), f.facts, true, own, {}, TvdxSqlitePageKind::None);
        EXPECT_TRUE(c.finding.isEmpty()) << c.finding.toStdString();
        outOfByteOrder +=
            !vdxSqliteCheckPage(f.page(number), std::uint32_t(number), f.facts, true, bytes, {}, TvdxSqlitePageKind::None)
                 .finding.isEmpty();
    }
    // As bytes, "Zed" comes before "apple": the pages where both meet.
    EXPECT_GT(outOfByteOrder, 0);
}
