// The rows of a query on an open SQLite connection of Qt Sql, read through
// the connection's own handle. Values, column names and types and errors are
// those the Qt Sql driver gives; texts of a UTF-8 database go to QString
// straight from their stored bytes, where the driver first has SQLite make a
// UTF-16 copy of each: a huge text is held once while it is read, not twice.
//
// SQLite reads a page whose cells were overwritten (a sector of zeros, say)
// without complaint, as rows of zeros and empty texts: it keeps no checksum.
// A query run with its pages checked has each page it reads checked as it
// comes (vdxSqliteWholePages.h, vdxSqliteFileState.h): the pages that a few
// rows by key need cost as much to check in a table of millions of rows as
// in one of thousands, and a damaged page that the query reads fails it as
// damaged (SQLITE_CORRUPT) before a row is made of it (a query that reads a
// whole table checks its pages before its first row). What an object found
// sound (TvdxSqliteCheckedTables) is not checked again while the file
// stays as it was.
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlDatabase;
class TvdxSqliteCheckedTables;
struct sqlite3;
struct sqlite3_stmt;

class TvdxSqliteRows {
public:
    struct Column {
        QString name;  // double quotes removed, as the driver does
        QString table; // the table the column comes from, if any
        int metaType = 0;
    };

    // The query run to its first row, or nothing with the error the driver
    // would give. db must be an open connection of the SQLite driver, with no
    // statement of its own under way. With checkPages, the pages the query
    // reads are checked as it reads them (above), but for those found sound
    // already in checked, which keeps what is found now (none: a record of
    // the query's own).
    static std::unique_ptr<TvdxSqliteRows> Exec(const QSqlDatabase &db, const QString &sql, QSqlError &error,
                                                bool checkPages, TvdxSqliteCheckedTables *checked = nullptr);
    ~TvdxSqliteRows();
    TvdxSqliteRows(const TvdxSqliteRows &) = delete;
    TvdxSqliteRows &operator=(const TvdxSqliteRows &) = delete;

    const QList<Column> &Columns() const { return m_columns; }
    // The next row (the first one after Exec); false at the end or on an
    // error, which is then valid.
    bool Next(QList<QVariant> &row, QSqlError &error);

private:
    TvdxSqliteRows() = default;
    QVariant value(int column) const;
    QSqlError error(const char *what, QSqlError::ErrorType type, int code) const;
    // Begins the read transaction (own: the connection's, begun here) with
    // the file's state in checked attached to the connection, and says
    // what is known damaged already (vdxSqliteRows_check.cpp); invalid when
    // nothing is. endChecked: the statement's reads are over.
    QSqlError beginChecked(TvdxSqliteCheckedTables *checked, bool own);
    void endChecked();
    // One step: a row waits, or the end (and an error) is kept for Next.
    void step();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::unique_ptr<TvdxSqliteCheckedTables> m_ownChecked;
    bool m_checking = false;
    bool m_began = false;
    QList<Column> m_columns;
    bool m_utf8 = false;
    // What the last step met: a row waiting, or the end with an error or none.
    bool m_rowWaiting = false;
    QSqlError m_error;
};

// Waits while another program holds an SQLite file locked, as a label job's
// user would wait: up to LimitMs, in short naps, asking Stop (and Ctrl+C or
// SIGTERM) between them, so that a stop ends the wait at once. SQLite's own
// busy timeout sleeps in calls that nothing cuts short. The same stop cuts
// short any statement of the connection and the check of its pages: asked
// every few thousand steps of a statement, and every few pages read (where
// one step reads many, or the check reads a whole table ahead of a query),
// a stop ends the read with SQLITE_INTERRUPT.
class TvdxSqliteWait {
public:
    // StoppedReading: a statement was cut short by a stop.
    enum class End { None, TimedOut, Stopped, StoppedReading };
    // Steps of SQLite's bytecode between two looks for a stop: a small
    // fraction of a millisecond of work.
    static constexpr int kStepsBetweenLooks = 4000;
    static constexpr int kDefaultLimitMs = 30000;

    TvdxSqliteWait() = default;
    TvdxSqliteWait(const TvdxSqliteWait &) = delete;
    TvdxSqliteWait &operator=(const TvdxSqliteWait &) = delete;
    ~TvdxSqliteWait() { Settled(); }

    // Waits on the connection's locks, and looks for a stop in its
    // statements, from now on; what waits is named by file in the stop line
    // of a tool stopped meanwhile. False when db is no open connection of the
    // SQLite driver.
    bool Install(const QSqlDatabase &db, const QString &file);
    // After a call that may have waited: the wait, if any, is over.
    void Settled()
    {
        if (m_noted)
            clearNote();
    }
    // How the last wait that gave up ended (None: no wait gave up since Reset).
    End LastEnd() const { return m_end; }
    void Reset() { m_end = End::None; }

    int LimitMs = kDefaultLimitMs;
    std::function<bool()> Stop;

private:
    static int busy(void *self, int count);
    static int progress(void *self);
    // A stop asked for (noted as the end) while a statement runs.
    bool stopAsked();
    void clearNote();

    sqlite3 *m_db = nullptr;
    QString m_file;
    QElapsedTimer m_clock;
    End m_end = End::None;
    bool m_noted = false;
};
