// SQLite reads the part of a page that its file does not hold (a file cut
// short, ending inside a page or before pages it counts) as zeros, and goes
// on: rows come back with zeros and empty texts in place of their values.
// A file opened through vdxSqliteWholePagesUri fails such a read as a
// damaged database (SQLITE_CORRUPT) instead, so no row is made of it; a
// file that ends inside one of the pages its header counts fails every read,
// whichever pages it reads. Bytes after the last of them are left alone.
#pragma once
#include <QString>

struct sqlite3;

// Something a reader asks now and then, as ask(arg).
struct TvdxSqliteLook {
    void (*ask)(void *arg) = nullptr;
    void *arg = nullptr;
};

// The file as a URI for Qt's SQLite driver (opened with QSQLITE_OPEN_URI)
// that reads it through the check above.
QString vdxSqliteWholePagesUri(const QString &file);
// Has a connection opened so ask look every few reads of its main database
// file (an empty look: no more); false when the file was not opened so.
bool vdxSqliteWholePagesLook(sqlite3 *db, const TvdxSqliteLook &look);
