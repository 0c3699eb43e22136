// SQLite reads the part of a page that its file does not hold (a file cut
// short, ending inside a page or before pages it counts) as zeros, and goes
// on: rows come back with zeros and empty texts in place of their values.
// A file opened through vdxSqliteWholePagesUri fails such a read as a
// damaged database (SQLITE_CORRUPT) instead, so no row is made of it; a
// file that ends inside one of the pages its header counts fails every read,
// whichever pages it reads. Bytes after the last of them are left alone.
//
// And each page SQLite reads of a b-tree (from the file or from its
// write-ahead log) is checked as it comes, by the file state a read has
// attached to the connection (vdxSqliteFileState.h): a page found damaged
// fails the read as a damaged database, with what was found. The pages of
// the read's snapshot can be read again here (in the same lock, or from the
// log's frames the snapshot holds) for the count of a file's pages.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct sqlite3;
class TvdxSqliteFileState;

// Something a reader asks now and then, as ask(arg): true to stop.
struct TvdxSqliteLook {
    bool (*ask)(void *arg) = nullptr;
    void *arg = nullptr;
};

// The file as a URI for Qt's SQLite driver (opened with QSQLITE_OPEN_URI)
// that reads it through the check above.
QString vdxSqliteWholePagesUri(const QString &file);
// Has a connection opened so ask look every few reads of its main database
// file (an empty look: no more); false when the file was not opened so.
bool vdxSqliteWholePagesLook(sqlite3 *db, const TvdxSqliteLook &look);

// The state the connection's reads of its main database are checked by
// from now on (none: they rest unchecked, the last state kept); false when
// the file was not opened through the check. previous: the state they were
// checked by before (by which the pages SQLite keeps were checked).
bool vdxSqliteWholePagesAttach(sqlite3 *db, std::shared_ptr<TvdxSqliteFileState> state,
                               std::shared_ptr<TvdxSqliteFileState> *previous = nullptr);
// What the last read that failed as damaged found (then forgotten).
QString vdxSqliteWholePagesFinding(sqlite3 *db);
// The file's write-ahead log looked at on from the last look: what is
// found damaged in it (empty: nothing, or no log).
QString vdxSqliteWholePagesLookAtLog(sqlite3 *db);
// The count of the file's pages that a stop cut short, where it is due;
// what it found.
QString vdxSqliteWholePagesCountDue(sqlite3 *db);
// Every page of the tree at root checked now, as the read under way sees
// it (TvdxSqliteFileState::CheckTree); what was found.
QString vdxSqliteWholePagesCheckTree(sqlite3 *db, std::uint32_t root);
// Whether a stop ended one of the looks above since the last time asked
// (SQLite forgets an interrupt that comes between its statements).
bool vdxSqliteWholePagesStopped(sqlite3 *db);
// What, beside the file's size and time of change, changes with every
// transaction written to it: its header's change counter and, in WAL mode,
// the header of its WAL index as this connection sees it.
QByteArray vdxSqliteWholePagesChangeMark(sqlite3 *db);
