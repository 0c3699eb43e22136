#include "report/vdxSqliteRows.h"
#include "platform/Interrupt.h"
#include "report/vdxSqliteCheckedTables.h"
#include "report/vdxSqliteWholePages.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <utility>
#include <sqlite3.h>

namespace {

// The field type the driver gives a declared type.
int declaredMetaType(const QString &declared)
{
    const QString t = declared.toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return QMetaType::Int;
    if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real") ||
        t.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (t == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (t == QLatin1String("boolean") || t == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

// The field type the driver gives a column without a declared type: that of
// the first row's value (-1: no row).
int storedMetaType(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return QMetaType::Int;
    case SQLITE_FLOAT: return QMetaType::Double;
    case SQLITE_BLOB: return QMetaType::QByteArray;
    case SQLITE_TEXT: return QMetaType::QString;
    default: return QMetaType::UnknownType;
    }
}

QString text16(const void *p) { return QString(static_cast<const QChar *>(p)); }

// UTF-8 that SQLite and Qt turn into the same UTF-16: well formed, without
// U+FFFE and U+FFFF, which SQLite replaces, and not starting with a byte
// order mark, which Qt drops and SQLite keeps.
bool sameInBoth(const char *bytes, qsizetype n)
{
    if (!QByteArrayView(bytes, n).isValidUtf8() || QByteArrayView(bytes, n).startsWith("\xEF\xBB\xBF"))
        return false;
    for (const char *p = bytes, *end = bytes + n; (p = static_cast<const char *>(std::memchr(p, 0xEF, end - p)));
         ++p)
        if (end - p >= 3 && uchar(p[1]) == 0xBF && (uchar(p[2]) & 0xFE) == 0xBE)
            return false;
    return true;
}

} // namespace

std::unique_ptr<TvdxSqliteRows> TvdxSqliteRows::Exec(const QSqlDatabase &db, const QString &sql, QSqlError &error,
                                                     bool checkPages, TvdxSqliteCheckedTables *checked)
{
    error = QSqlError();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 || !db.isOpen()) {
        error = QSqlError(QStringLiteral("No open SQLite connection"), QString(), QSqlError::ConnectionError);
        return nullptr;
    }
    std::unique_ptr<TvdxSqliteRows> rows(new TvdxSqliteRows);
    rows->m_db = *static_cast<sqlite3 *const *>(handle.data());
    sqlite3 *h = rows->m_db;
    {
        sqlite3_stmt *pragma = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA encoding", -1, &pragma, nullptr) == SQLITE_OK &&
            sqlite3_step(pragma) == SQLITE_ROW)
            rows->m_utf8 = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(pragma, 0)), "UTF-8") == 0;
        sqlite3_finalize(pragma);
    }

    // As the driver runs a query: one statement, no parameters, then the first row.
    const void *tail = nullptr;
    int res = sqlite3_prepare16_v2(h, sql.constData(), int((sql.size() + 1) * sizeof(QChar)), &rows->m_stmt, &tail);
    if (res != SQLITE_OK) {
        error = rows->error("Unable to execute statement", QSqlError::StatementError, res);
        return nullptr;
    }
    if (tail && !text16(tail).trimmed().isEmpty()) {
        error = rows->error("Unable to execute multiple statements at a time", QSqlError::StatementError, SQLITE_MISUSE);
        return nullptr;
    }
    sqlite3_stmt *stmt = rows->m_stmt;
    if (stmt && sqlite3_bind_parameter_count(stmt) != 0) {
        error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Parameter count mismatch"), QString(),
                          QSqlError::StatementError);
        return nullptr;
    }
    if (!stmt) {
        error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                          QCoreApplication::translate("QSQLiteResult", "No query"), QSqlError::ConnectionError);
        return nullptr;
    }
    if (checkPages) {
        // The check and the first row in one read transaction, so that the
        // rows come from the pages checked. Its COMMIT ends no read: SQLite
        // keeps the statement's (its lock, or its WAL snapshot) until the
        // statement ends.
        const bool own = sqlite3_get_autocommit(h);
        error = rows->beginChecked(checked, own);
        if (!error.isValid())
            rows->step();
        const bool began = std::exchange(rows->m_began, false);
        if (error.isValid()) {
            rows->endChecked();
            if (began)
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            return nullptr;
        }
        // A first row that failed says why; its transaction is let go.
        if (began && rows->m_error.isValid()) {
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        } else if (began && (res = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) {
            error = rows->error("Unable to commit transaction", QSqlError::TransactionError, res);
            rows.reset();
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            return nullptr;
        }
    } else {
        rows->step();
    }
    if (rows->m_error.isValid()) {
        error = rows->m_error;
        return nullptr;
    }
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        Column c;
        c.name = text16(sqlite3_column_name16(stmt, i)).remove(QLatin1Char('"'));
        c.table = text16(sqlite3_column_table_name16(stmt, i)).remove(QLatin1Char('"'));
        const QString declared = text16(sqlite3_column_decltype16(stmt, i));
        c.metaType = !declared.isEmpty() ? declaredMetaType(declared)
                                         : storedMetaType(rows->m_rowWaiting ? sqlite3_column_type(stmt, i) : -1);
        rows->m_columns.append(c);
    }
    return rows;
}

TvdxSqliteRows::~TvdxSqliteRows()
{
    sqlite3_finalize(m_stmt);
    endChecked();
}

QSqlError TvdxSqliteRows::error(const char *what, QSqlError::ErrorType type, int code) const
{
    // What the check of a page found, where it failed the read.
    if ((code & 0xff) == SQLITE_CORRUPT)
        if (const QString found = vdxSqliteWholePagesFinding(m_db); !found.isEmpty())
            return QSqlError(QString(), found, QSqlError::ConnectionError, QString::number(code));
    return QSqlError(QCoreApplication::translate("QSQLiteResult", what), text16(sqlite3_errmsg16(m_db)), type,
                     QString::number(code));
}

void TvdxSqliteRows::step()
{
    int res = sqlite3_step(m_stmt);
    m_rowWaiting = res == SQLITE_ROW;
    if (m_rowWaiting)
        return;
    // The statement's reads are over (a transaction of the caller's may go on).
    if (res == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        endChecked();
        return;
    }
    // The specific error of a generic one comes with the reset.
    const bool generic = res == SQLITE_ERROR || res == SQLITE_CONSTRAINT;
    if (generic)
        res = sqlite3_reset(m_stmt);
    m_error = error("Unable to fetch row", QSqlError::ConnectionError, res);
    if (!generic)
        sqlite3_reset(m_stmt);
    endChecked();
}

bool TvdxSqliteRows::Next(QList<QVariant> &row, QSqlError &error)
{
    error = QSqlError();
    row.clear();
    if (!m_rowWaiting) {
        error = std::exchange(m_error, QSqlError());
        return false;
    }
    m_rowWaiting = false;
    row.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        row.append(value(i));
    // On to the next row at once: SQLite then lets go of this one's values,
    // which may be huge; what the step met waits for the next call.
    step();
    return true;
}

QVariant TvdxSqliteRows::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, i);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default:
        break;
    }
    if (m_utf8) {
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        const qsizetype n = sqlite3_column_bytes(m_stmt, i);
        if (bytes && sameInBoth(bytes, n))
            return QString::fromUtf8(bytes, n);
    }
    return QString(static_cast<const QChar *>(sqlite3_column_text16(m_stmt, i)),
                   sqlite3_column_bytes16(m_stmt, i) / qsizetype(sizeof(QChar)));
}

bool TvdxSqliteWait::Install(const QSqlDatabase &db, const QString &file)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 || !db.isOpen())
        return false;
    m_file = file;
    m_db = *static_cast<sqlite3 *const *>(handle.data());
    // Steps of the bytecode, and the reads of the file (SQLite's and the
    // check's own): a stop ends either at once.
    sqlite3_progress_handler(m_db, kStepsBetweenLooks, &TvdxSqliteWait::progress, this);
    vdxSqliteWholePagesLook(m_db, {[](void *self) {
                                       if (!static_cast<TvdxSqliteWait *>(self)->stopAsked())
                                           return false;
                                       sqlite3_interrupt(static_cast<TvdxSqliteWait *>(self)->m_db);
                                       return true;
                                   },
                                   this});
    // Replaces the driver's busy timeout.
    return sqlite3_busy_handler(m_db, &TvdxSqliteWait::busy, this) == SQLITE_OK;
}

bool TvdxSqliteWait::stopAsked()
{
    if (!vdInterruptRequested() && !(Stop && Stop()))
        return false;
    m_end = End::StoppedReading;
    return true;
}

int TvdxSqliteWait::progress(void *self) { return static_cast<TvdxSqliteWait *>(self)->stopAsked() ? 1 : 0; }

int TvdxSqliteWait::busy(void *self, int count)
{
    auto *w = static_cast<TvdxSqliteWait *>(self);
    if (count == 0) {
        w->m_clock.start();
        w->m_end = End::None;
        vdSetInterruptWaiting(QStringLiteral("while waiting for the database file %1, which another program holds "
                                             "locked")
                                  .arg(QDir::toNativeSeparators(w->m_file))
                                  .toStdString());
        w->m_noted = true;
    }
    if (vdInterruptRequested()) {
        // What the tool's stop line says: the note stays for it.
        w->m_end = End::Stopped;
        w->m_noted = false;
        return 0;
    }
    if (w->Stop && w->Stop()) {
        w->m_end = End::Stopped;
        w->clearNote();
        return 0;
    }
    if (w->m_clock.elapsed() >= w->LimitMs) {
        w->m_end = End::TimedOut;
        w->clearNote();
        return 0;
    }
    // A writer that commits often gets out of the way within a millisecond
    // or two; one that holds on is asked after every few ms, so that a stop
    // is taken at once.
    QThread::usleep(std::min(1000UL << std::min(count, 4), 20000UL));
    return 1;
}

void TvdxSqliteWait::clearNote()
{
    m_noted = false;
    vdSetInterruptWaiting(std::string());
}
