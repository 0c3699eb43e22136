// The rows of a query on an open SQLite connection of Qt Sql, read through
// the connection's own handle. Values, column names and types and errors are
// those the Qt Sql driver gives; texts of a UTF-8 database go to QString
// straight from their stored bytes, where the driver first has SQLite make a
// UTF-16 copy of each: a huge text is held once while it is read, not twice.
#pragma once
#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <memory>

class QSqlDatabase;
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
    // would give. db must be an open connection of the SQLite driver.
    static std::unique_ptr<TvdxSqliteRows> Exec(const QSqlDatabase &db, const QString &sql, QSqlError &error);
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
    // One step: a row waits, or the end (and an error) is kept for Next.
    void step();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QList<Column> m_columns;
    bool m_utf8 = false;
    // What the last step met: a row waiting, or the end with an error or none.
    bool m_rowWaiting = false;
    QSqlError m_error;
};
