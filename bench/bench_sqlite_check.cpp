// What the check of a query's pages costs, beside the same read unchecked,
// as a job reads: its own connection to the file (opened read-only through
// the check's file layer), its rows taken through Qt's SQLite driver's
// handle, each row's values taken. Tables of the demo's detail lines of
// 10,000, 1,000,000 and 5,000,000 rows, made once in a temporary folder
// before any timing.
//
// TwelveByKey: twelve rows by key (WHERE DetailID BETWEEN n AND n + 11), a
// job of its own each time (a new connection and a new record of what was
// found sound): its cost must not grow with the table. WholeTable: every
// row of the 1,000,000 (checked: checked before its first row, its file's
// pages counted), with a job's stop looked for, and read again by a job
// whose record knows the table sound (the demo's second Print).
#include "report/vdxSqliteCheckedTables.h"
#include "report/vdxSqliteRows.h"
#include "report/vdxSqliteWholePages.h"

#include <QFile>
#include <QSqlDatabase>
#include <algorithm>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <sqlite3.h>

namespace {

// The demo's detail table with `rows` lines, made once per size.
const QString &dbFile(int rows)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(rows); it != made.end())
        return it->second;
    const QString f = dir.filePath(QStringLiteral("details-%1.sqlite").arg(rows));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(f).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE DetailTable (DetailID INTEGER PRIMARY KEY, InvoiceID INTEGER NOT NULL, "
                 "Position INTEGER NOT NULL, Description TEXT NOT NULL, Quantity INTEGER NOT NULL, "
                 "Price DECIMAL(10,2) NOT NULL, Amount DECIMAL(10,2) NOT NULL, CertificateCode TEXT NOT NULL);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO DetailTable VALUES (?1, 1 + ?1 % 2, 1 + ?1 % 20, 'Item ' || ?1 || ' of the list', "
                           "1 + ?1 % 17, 1.25, (1 + ?1 % 17) * 1.25, '4006381-' || (10000 + ?1 % 90000) || '-7')",
                       -1, &insert, nullptr);
    for (int i = 1; i <= rows; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return made.emplace(rows, f).first->second;
}

const char kColumns[] = "SELECT DetailID, Description, Quantity, Amount, REPLACE(CertificateCode, '-', '') AS "
                        "CertificateCode FROM DetailTable ";

// The fastest of repeated runs: on a machine others share, the least disturbed.
double fastest(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// One job's read of the file: its connection opened, the query's rows read
// (checked through record, or not checked at all), the connection closed.
// The rows read, or -1.
qint64 readAsAJob(const QString &file, const QString &sql, TvdxSqliteCheckedTables *record,
                  const std::function<bool()> &stop = {})
{
    const QString name = QStringLiteral("bench_check_job");
    qint64 rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(vdxSqliteWholePagesUri(file));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open())
            rows = -1;
        TvdxSqliteWait wait;
        if (stop) {
            wait.Stop = stop;
            wait.Install(db, file);
        }
        QSqlError error;
        auto read = rows < 0 ? nullptr : TvdxSqliteRows::Exec(db, sql, error, record != nullptr, record);
        if (!read) {
            rows = -1;
        } else {
            QList<QVariant> row;
            while (read->Next(row, error))
                ++rows;
            benchmark::DoNotOptimize(row);
            if (error.isValid())
                rows = -1;
        }
        read.reset();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// arg 0: the table's rows; arg 1: checked.
void BM_TwelveByKey(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool checked = state.range(1) != 0;
    const QString &file = dbFile(rows);
    qint64 n = 0, read = 0;
    for (auto _ : state) {
        // A different dozen each time, spread over the table.
        n = (n + 7919 * 12) % (rows - 12);
        const QString sql = QString::fromLatin1(kColumns) +
                            QStringLiteral("WHERE DetailID BETWEEN %1 AND %2").arg(n + 1).arg(n + 12);
        TvdxSqliteCheckedTables record;
        const qint64 got = readAsAJob(file, sql, checked ? &record : nullptr);
        if (got != 12) {
            state.SkipWithError("twelve rows not read");
            break;
        }
        read += got;
    }
    state.SetItemsProcessed(read);
}
BENCHMARK(BM_TwelveByKey)
    ->ArgNames({"rows", "checked"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({5000000, 0})
    ->Args({5000000, 1})
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

// arg 0: 0 unchecked, 1 checked, 2 checked by a job whose record knows the
// table sound already; arg 1: a stop looked for.
void BM_WholeTable(benchmark::State &state)
{
    const bool checked = state.range(0) != 0, known = state.range(0) == 2, stoppable = state.range(1) != 0;
    const QString &file = dbFile(1000000);
    const QString sql = QString::fromLatin1(kColumns) + QStringLiteral("ORDER BY DetailID");
    // As a job's data set asks: through two functions, to a flag.
    bool stop = false;
    const std::function<bool()> job = [&stop] { return stop; };
    const std::function<bool()> asked = stoppable ? std::function<bool()>([&job] { return job(); }) : nullptr;
    TvdxSqliteCheckedTables kept;
    if (known)
        readAsAJob(file, sql, &kept, asked);
    qint64 read = 0;
    for (auto _ : state) {
        TvdxSqliteCheckedTables fresh;
        const qint64 got = readAsAJob(file, sql, !checked ? nullptr : known ? &kept : &fresh, asked);
        if (got != 1000000) {
            state.SkipWithError("the table not read whole");
            break;
        }
        read += got;
    }
    state.SetItemsProcessed(read);
}
BENCHMARK(BM_WholeTable)
    ->ArgNames({"checked", "stoppable"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

} // namespace
