// What the check of a query's pages costs (SQLite's quick_check of the
// tables it reads, in its read transaction), beside the plain read of the
// same rows: every row of a 1,000,000-row table of the demo's detail lines,
// and a slice of 100 rows of it (the check still reads the whole table).
// Both read as a data set does: through Qt's SQLite driver's handle, the file
// opened read-only through the whole-pages check, each row's values taken;
// with or without a job's stop looked for as the check and the read go, and
// as the job's second read of the table (its check found in the job's record).
#include "report/vdxSqliteRows.h"
#include "report/vdxSqliteWholePages.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

constexpr int kRows = 1000000;

const QString &dbFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString f = dir.filePath(QStringLiteral("details.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check_writer"));
            db.setDatabaseName(f);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE DetailTable (DetailID INTEGER PRIMARY KEY, InvoiceID INTEGER NOT NULL, "
                                  "Position INTEGER NOT NULL, Description TEXT NOT NULL, Quantity INTEGER NOT NULL, "
                                  "Price DECIMAL(10,2) NOT NULL, Amount DECIMAL(10,2) NOT NULL, "
                                  "CertificateCode TEXT NOT NULL)"));
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO DetailTable VALUES (?, ?, ?, ?, ?, 1.25, ?, ?)"));
            for (int i = 1; i <= kRows; ++i) {
                q.bindValue(0, i);
                q.bindValue(1, 1 + i % 2);
                q.bindValue(2, 1 + i % 20);
                q.bindValue(3, QStringLiteral("Item %1 of the list").arg(i));
                q.bindValue(4, 1 + i % 17);
                q.bindValue(5, (1 + i % 17) * 1.25);
                q.bindValue(6, QStringLiteral("4006381-%1-7").arg(10000 + i % 90000));
                q.exec();
            }
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check_writer"));
        return f;
    }();
    return file;
}

// The demo's first query; Slice: its first 100 rows.
QString detailsSql(bool slice)
{
    return QStringLiteral("SELECT DetailID, Description, Quantity, Amount, REPLACE(CertificateCode, '-', '') AS "
                          "CertificateCode FROM DetailTable %1ORDER BY DetailID")
        .arg(slice ? QStringLiteral("WHERE DetailID <= 100 ") : QString());
}

// Reads every row of the query; arg 0: with the check (2: the table checked
// already in the job), arg 1: the slice only, arg 2: a stop looked for.
void BM_SqliteRead(benchmark::State &state)
{
    const bool checked = state.range(0) != 0, again = state.range(0) == 2, slice = state.range(1) != 0,
               stoppable = state.range(2) != 0;
    const QString connection = QStringLiteral("check_reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(vdxSqliteWholePagesUri(dbFile()));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open()) {
            state.SkipWithError("cannot open the database");
            return;
        }
        // As a job's data set asks: through two functions, to a flag.
        bool stop = false;
        const std::function<bool()> job = [&stop] { return stop; };
        TvdxSqliteWait wait;
        if (stoppable) {
            wait.Stop = [&job] { return job(); };
            wait.Install(db, dbFile());
        }
        const QString sql = detailsSql(slice);
        TvdxSqliteCheckedTables checkedTables;
        if (again) {
            QSqlError error;
            TvdxSqliteRows::Exec(db, sql, error, true, &checkedTables);
        }
        qint64 rows = 0;
        for (auto _ : state) {
            QSqlError error;
            auto read = TvdxSqliteRows::Exec(db, sql, error, checked, again ? &checkedTables : nullptr);
            if (!read) {
                state.SkipWithError(error.text().toStdString().c_str());
                break;
            }
            QList<QVariant> row;
            while (read->Next(row, error))
                ++rows;
            benchmark::DoNotOptimize(row);
        }
        state.SetItemsProcessed(rows);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}
BENCHMARK(BM_SqliteRead)
    ->ArgNames({"checked", "slice", "stoppable"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({2, 0, 1})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({2, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
