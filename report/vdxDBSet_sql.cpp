// The query side of database data sets: SQLite files through Qt Sql.
#include "report/vdxDBSet.h"
#include "platform/FileNames.h"
#include "report/vdxSqliteRows.h"
#include "report/vdxSqliteCheckedTables.h"
#include "report/vdxSqliteWholePages.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <cerrno>
#include <cmath>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QAtomicInt s_connectionCounter;

const QDate kDayZero(1899, 12, 30);

double sqlToDays(const QDateTime &dt)
{
    const QDate d = dt.date();
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    const qint64 days = kDayZero.daysTo(d);
    // Before the day zero the fraction counts away from zero, as stored dates do.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

// Text or numeric storage of dates and times.
bool parseDateTime(const QVariant &v, double &days)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        days = v.toDouble();
        return true;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return false;
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                    "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) {
            days = sqlToDays(dt);
            return true;
        }
    }
    for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid()) {
            days = t.msecsSinceStartOfDay() / 86400000.0;
            return true;
        }
    }
    return false;
}

// Exact decimal text to a currency value scaled by 10000, halves to even.
bool parseCurrency(const QString &text, qint64 &scaled)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:[.,](\\d*))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    const QString intPart = m.captured(2);
    QString frac = m.captured(3);
    if (intPart.size() > 14)
        return false;
    qint64 v = intPart.isEmpty() ? 0 : intPart.toLongLong();
    const QString keep = (frac + QStringLiteral("0000")).left(4);
    v = v * 10000 + keep.toLongLong();
    const QString rest = frac.mid(4);
    if (!rest.isEmpty()) {
        const int first = rest.at(0).digitValue();
        const bool tail = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        if (first > 5 || (first == 5 && (tail || (v & 1))))
            ++v;
    }
    scaled = m.captured(1) == QLatin1String("-") ? -v : v;
    return true;
}

bool isWide(TvdxSqlFieldType t)
{
    return t == TvdxSqlFieldType::WideString || t == TvdxSqlFieldType::FixedWideChar ||
           t == TvdxSqlFieldType::WideMemo;
}

} // namespace

// ---------------------------------------------------------------------------
TvdxSqlFieldDef TvdxSqlDataSet::TypeFromDeclared(const QString &name, const QString &declared)
{
    TvdxSqlFieldDef def;
    def.Name = name;
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    const auto sm = sizeRe.match(t);
    const int size = sm.hasMatch() ? sm.captured(1).toInt() : 0;
    auto has = [&t](const char *s) { return t.contains(QLatin1String(s)); };
    using T = TvdxSqlFieldType;
    if (t.isEmpty())
        def.DataType = T::Unknown;
    else if (has("BIGINT") || has("INT64") || has("LARGEINT"))
        def.DataType = T::Largeint;
    else if (has("INT"))
        def.DataType = T::Integer;
    else if (has("FMTBCD"))
        def.DataType = T::FMTBcd;
    else if (has("DECIMAL") || has("NUMERIC") || has("MONEY") || has("CURRENCY") || has("BCD"))
        def.DataType = T::BCD;
    else if (has("REAL") || has("FLOA") || has("DOUB"))
        def.DataType = T::Float;
    else if (has("BOOL"))
        def.DataType = T::Boolean;
    else if (has("TIMESTAMP"))
        def.DataType = T::TimeStamp;
    else if (has("DATETIME"))
        def.DataType = T::DateTime;
    else if (has("DATE"))
        def.DataType = T::Date;
    else if (has("TIME"))
        def.DataType = T::Time;
    else if (has("BLOB") || has("BINARY") || has("BYTEA"))
        def.DataType = T::Blob;
    else if (has("NTEXT") || has("NCLOB") || has("WIDEMEMO"))
        def.DataType = T::WideMemo;
    else if (has("MEMO") || has("CLOB"))
        def.DataType = T::Memo;
    else if (t.startsWith(QLatin1String("NCHAR")) || has("NATIONAL CHAR"))
        def.DataType = T::FixedWideChar;
    else if (has("NVARCHAR") || has("NATIONAL"))
        def.DataType = T::WideString;
    else
        def.DataType = T::String;
    if (def.DataType == T::String || def.DataType == T::WideString || def.DataType == T::FixedWideChar)
        def.Size = size > 0 ? size : 255;
    else if (def.DataType == T::BCD || def.DataType == T::FMTBcd)
        def.Size = size;
    return def;
}

// ---------------------------------------------------------------------------
TvdxSqlDataSet::TvdxSqlDataSet(QObject *parent)
    : QObject(parent), m_wait(std::make_unique<TvdxSqliteWait>()),
      m_checked(std::make_shared<TvdxSqliteCheckedTables>())
{
    m_wait->Stop = [this] { return StopWaiting && StopWaiting(); };
}

TvdxSqlDataSet::~TvdxSqlDataSet()
{
    m_fields.clear();
    m_rows.clear();
    m_query.reset();
    m_sqliteRows.reset();
    if (!m_connection.isEmpty() && !m_external) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

int TvdxSqlDataSet::LockWaitMs() const { return m_wait->LimitMs; }
void TvdxSqlDataSet::SetLockWaitMs(int ms) { m_wait->LimitMs = std::max(0, ms); }

void TvdxSqlDataSet::SetDatabaseFile(const QString &path)
{
    if (m_active)
        Close();
    m_file = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_defs.clear();
}

void TvdxSqlDataSet::SetConnectionName(const QString &name)
{
    if (m_active)
        Close();
    m_query.reset();
    m_sqliteRows.reset();
    if (!m_connection.isEmpty() && !m_external) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_connection = name;
    m_external = !name.isEmpty();
    m_defs.clear();
}

void TvdxSqlDataSet::SetUnavailable(const QString &why)
{
    if (m_active && !why.isEmpty())
        Close();
    m_unavailable = why;
}

QString TvdxSqlDataSet::ServerWords(const QSqlError &e)
{
    QString why = e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText();
    why = why.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const char *severity : {"ERROR:", "FATAL:"})
        if (why.startsWith(QLatin1String(severity)))
            why = why.mid(qstrlen(severity)).trimmed();
    return why;
}

void TvdxSqlDataSet::SetSQL(const QString &sql)
{
    if (m_active)
        Close();
    m_sql = sql;
    m_defs.clear();
}

void TvdxSqlDataSet::fail(const QString &what, const QString &detail) const
{
    QString msg = what.arg(m_external ? m_connection : QDir::toNativeSeparators(m_file));
    if (!detail.isEmpty())
        msg += QStringLiteral(" (") + detail + QLatin1Char(')');
    throw EvdxDatabaseError(msg);
}

void TvdxSqlDataSet::checkFile() const
{
    if (m_file.isEmpty())
        throw EvdxDatabaseError(QStringLiteral("No database file is given"));
    struct stat st {};
    const QByteArray path = vdFileNameBytes(m_file);
    if (::stat(path.constData(), &st) != 0) {
        const int cause = errno;
        if (cause == ENOENT || cause == ENOTDIR)
            fail(QStringLiteral("Database file not found: %1"), QString());
        fail(QStringLiteral("Database file cannot be read: %1"), qt_error_string(cause));
    }
    // A FIFO would have SQLite wait for a writer for good, and a device give
    // what it gives (zeros, nothing) as pages.
    if (const QString kind = vdOddFileKind(m_file); !kind.isEmpty())
        fail(QStringLiteral("Not an SQLite database: %1"), kind);
    // SQLite reads an empty file as a database without tables, and a query
    // would fail for want of its table.
    if (st.st_size == 0)
        fail(QStringLiteral("Database file is empty: %1"), QString());
    // The file's bytes are SQLite's to read (a foreign file is named by its
    // answer): a file opened and closed here would drop the locks that every
    // connection of this process holds on it, POSIX locks being the
    // process's, and another program could then write under their reads.
    if (::access(path.constData(), R_OK) != 0)
        fail(QStringLiteral("Database file cannot be read: %1"), qt_error_string(errno));
}

void TvdxSqlDataSet::execute(bool fetchRows, bool afresh)
{
    m_droppedDead = false;
    // A file of our own that failed is opened afresh by the next read: the
    // connection's cache would keep the pages read now, even once the file
    // is whole again (a copy put back keeps the counter SQLite goes by).
    auto letGo = qScopeGuard([this] {
        if (!m_external && !m_active && !m_connection.isEmpty())
            QSqlDatabase::database(m_connection, false).close();
    });
    try {
        executeOnce(fetchRows);
        letGo.dismiss();
    } catch (const EvdxDatabaseError &) {
        // A server that went while the connection sat idle shows only now, at
        // the query or its first row: on the connection opened again, the
        // query's answer is what the server says now (back, or not there).
        // Not so for a read that goes on with rows already taken: they and
        // the rows of another read would make one job.
        if (!m_droppedDead || !afresh)
            throw;
        executeOnce(fetchRows);
    }
}

void TvdxSqlDataSet::executeOnce(bool fetchRows)
{
    if (!m_unavailable.isEmpty())
        throw EvdxDatabaseError(m_unavailable);
    if (!m_external)
        checkFile();
    if (m_sql.trimmed().isEmpty())
        throw EvdxDatabaseError(QStringLiteral("The query has no SQL text"));
    if (m_external) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.isValid())
            throw EvdxDatabaseError(QStringLiteral("No database connection named %1").arg(m_connection));
        // A connection that failed (or a server that went) is tried again.
        if (!db.isOpen() && !db.open())
            throw EvdxDatabaseError(QStringLiteral("Cannot connect to %1: %2").arg(m_connection, ServerWords(db.lastError())));
    } else if (m_connection.isEmpty())
        m_connection = QStringLiteral("vdxsql_%1").arg(s_connectionCounter.fetchAndAddOrdered(1));
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid())
        throw EvdxDatabaseError(QStringLiteral("The SQLite driver of Qt Sql is not available"));
    if (!db.isOpen()) {
        // Read-only: never create a missing file. Pages the file does not
        // hold whole are damage, not zeros.
        db.setDatabaseName(vdxSqliteWholePagesUri(m_file));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            // A file cut inside its header is damaged (SQLITE_CORRUPT) already here.
            if ((error.nativeErrorCode().toInt() & 0xff) == 11)
                queryFailed(error);
            fail(QStringLiteral("Database file cannot be opened: %1"), error.text());
        }
        m_wait->Install(db, m_file);
        m_wait->Reset();
        // SQLite reads the file only when a statement needs it: its header
        // is read now, so that a foreign file is named whatever the query.
        QSqlQuery header(db);
        if (!header.exec(QStringLiteral("PRAGMA schema_version"))) {
            const QSqlError error = header.lastError();
            header = QSqlQuery();
            db.close();
            queryFailed(error);
        }
    }
    m_wait->Reset();
    const auto settled = qScopeGuard([this] { m_wait->Settled(); });

    QList<TvdxSqlFieldDef> defs;
    m_query.reset();
    m_sqliteRows.reset();
    // Files of our own are read through SQLite's handle: texts go to QString
    // from their stored bytes, without the UTF-16 copy the driver has made of
    // each first (a huge text would be held twice while it is read).
    std::unique_ptr<QSqlQuery> query;
    std::unique_ptr<TvdxSqliteRows> rows;
    QList<TvdxSqliteRows::Column> columns;
    if (!m_external) {
        QSqlError error;
        // Rows are read only from pages found sound, the field list's first row too.
        rows = TvdxSqliteRows::Exec(db, m_sql, error, true, m_checked.get());
        if (!rows)
            queryFailed(error);
        if (m_wait->LastEnd() == TvdxSqliteWait::End::StoppedReading)
            queryFailed(QSqlError(QString(), QString(), QSqlError::StatementError, QString::number(SQLITE_INTERRUPT)));
        columns = rows->Columns();
    } else {
        query = std::make_unique<QSqlQuery>(db);
        query->setForwardOnly(true);
        if (!query->exec(m_sql)) {
            const QSqlError error = query->lastError();
            query.reset();
            dropDeadConnection();
            queryFailed(error);
        }
        const QSqlRecord rec = query->record();
        for (int i = 0; i < rec.count(); ++i) {
            const QSqlField f = rec.field(i);
            columns.append({f.name(), f.tableName(), f.metaType().id()});
        }
    }
    {
        // Declared column types, from the column's table or any table that has it.
        QMap<QString, QMap<QString, QString>> declared;
        auto tableInfo = [&](const QString &table) -> const QMap<QString, QString> & {
            auto it = declared.find(table);
            if (it == declared.end()) {
                QMap<QString, QString> cols;
                QSqlQuery p(db);
                if (p.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).replace('"', "\"\""))))
                    while (p.next())
                        cols.insert(p.value(1).toString().toLower(), p.value(2).toString());
                it = declared.insert(table, cols);
            }
            return *it;
        };
        const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
        const QStringList tables = sqlite ? db.tables() : QStringList();
        for (const TvdxSqliteRows::Column &f : columns) {
            const QString key = f.name.toLower();
            QString decl;
            if (sqlite && !f.table.isEmpty())
                decl = tableInfo(f.table).value(key);
            if (decl.isEmpty()) {
                QStringList found;
                for (const QString &t : tables) {
                    const auto &cols = tableInfo(t);
                    if (cols.contains(key))
                        found.append(cols.value(key));
                }
                found.removeDuplicates();
                if (found.size() == 1)
                    decl = found.first();
            }
            TvdxSqlFieldDef def = TypeFromDeclared(f.name, decl);
            if (def.DataType == TvdxSqlFieldType::Unknown) {
                switch (f.metaType) {
                case QMetaType::Int: def.DataType = TvdxSqlFieldType::Integer; break;
                case QMetaType::LongLong: def.DataType = TvdxSqlFieldType::Largeint; break;
                case QMetaType::Double: def.DataType = TvdxSqlFieldType::Float; break;
                case QMetaType::Bool: def.DataType = TvdxSqlFieldType::Boolean; break;
                case QMetaType::QByteArray: def.DataType = TvdxSqlFieldType::Blob; break;
                default: def.DataType = TvdxSqlFieldType::String; def.Size = 255; break;
                }
            }
            defs.append(def);
        }
    }
    bool changed = defs.size() != m_defs.size();
    for (int i = 0; !changed && i < defs.size(); ++i)
        changed = defs[i].Name != m_defs[i].Name || defs[i].DataType != m_defs[i].DataType;
    m_defs = defs;
    if (fetchRows) {
        m_rows.clear();
        m_base = 0;
        m_count = -1;
        m_fetchedAll = false;
        m_query = std::move(query);
        m_sqliteRows = std::move(rows);
        // The first row, so that an empty result is known at once.
        fetchRow();
        if (changed || m_fields.size() != size_t(m_defs.size())) {
            m_fields.clear();
            ++m_generation;
            for (int i = 0; i < m_defs.size(); ++i)
                m_fields.push_back(std::make_unique<TvdxSqlField>(this, i, m_defs[i]));
            if (OnFieldsChange)
                OnFieldsChange(this);
        }
    }
}

void TvdxSqlDataSet::queryFailed(const QSqlError &e) const
{
    // A host's connection to a server: the server's words, without the
    // driver's (the SQLite driver's words are SQLite's own).
    const bool sqlite =
        !m_external || QSqlDatabase::database(m_connection, false).driverName() == QLatin1String("QSQLITE");
    // SQLite's primary result code (the low byte of an extended one).
    const int code = sqlite ? (e.nativeErrorCode().toInt() & 0xff) : -1;
    const QString text = sqlite ? e.text() : ServerWords(e);
    m_wait->Settled();
    if (code == 5 || code == 6 || (sqlite && text.contains(QLatin1String("locked")))) {
        if (m_wait->LastEnd() == TvdxSqliteWait::End::Stopped)
            fail(QStringLiteral("Stopped while waiting for the database file %1, which another program holds locked"),
                 QString());
        if (m_wait->LastEnd() == TvdxSqliteWait::End::TimedOut)
            fail(QStringLiteral("Database file is locked: %1"),
                 QStringLiteral("another program held it locked for more than %1 s")
                     .arg(QLocale::c().toString(m_wait->LimitMs / 1000.0)));
        fail(QStringLiteral("Database file is locked: %1"), text);
    }
    // Cut short by a stop (the job's, Ctrl+C or SIGTERM), the check of its
    // pages included: no finding of it.
    if (code == SQLITE_INTERRUPT && !m_external)
        fail(QStringLiteral("Stopped while reading the database file %1"), QString());
    if (code == 26 || (sqlite && text.contains(QLatin1String("not a database"))))
        fail(QStringLiteral("Not an SQLite database: %1"), text);
    if (code == 11)
        fail(QStringLiteral("Database file is damaged: %1"), text);
    if (!m_external && (code == SQLITE_READONLY || code == SQLITE_CANTOPEN)) {
        // What a read-only connection may not do, by SQLite's extended code
        // (SQLite says only "attempt to write a readonly database").
        const int extended = e.nativeErrorCode().toInt();
        const QString file = QDir::toNativeSeparators(m_file);
        if (extended == SQLITE_READONLY_ROLLBACK)
            fail(QStringLiteral("Database file needs recovery by a program that may write it: %1"),
                 QStringLiteral("a write to it was interrupted and left %1-journal").arg(file));
        if (extended == SQLITE_READONLY_RECOVERY)
            fail(QStringLiteral("Database file needs recovery by a program that may write it: %1"),
                 QStringLiteral("a write to it was interrupted and left %1-wal").arg(file));
        // A database in WAL mode is read beside its -wal and -shm files,
        // which must be made where they are missing: in a read-only folder
        // SQLite cannot open them (or says it may not write). A file in
        // the rollback journal's mode needs nothing beside it to be read.
        const bool besideFiles = code == SQLITE_CANTOPEN || extended == SQLITE_READONLY_DIRECTORY ||
                                 extended == SQLITE_READONLY_CANTINIT || extended == SQLITE_READONLY_CANTLOCK;
        const QString absolute = vdAbsoluteFileName(m_file);
        const qsizetype slash = std::max<qsizetype>(absolute.lastIndexOf(QLatin1Char('/')), 1);
        const QByteArray folder = vdFileNameBytes(absolute.left(slash));
        if (besideFiles && ::access(vdFileNameBytes(m_file).constData(), F_OK) == 0 &&
            ::access(folder.constData(), W_OK) != 0)
            fail(QStringLiteral("Database file cannot be read in its read-only folder: %1"),
                 QStringLiteral("a database in WAL mode needs its -wal and -shm files beside it"));
    }
    fail(QStringLiteral("Query on %1 failed"), text);
}

void TvdxSqlDataSet::dropDeadConnection() const
{
    // A server that went (or dropped us) leaves the connection open in name
    // only: closed, it is opened again by the next read, once the server is
    // back. A connection that still answers is the host's as it was.
    if (!m_external)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen()) {
        // The driver closed it itself.
        m_droppedDead = true;
        return;
    }
    QSqlQuery ping(db);
    if (ping.exec(QStringLiteral("SELECT 1")))
        return;
    ping = QSqlQuery();
    db.close();
    m_droppedDead = true;
}

namespace {
// Rows kept behind the cursor: enough for the look-backs of a band run.
constexpr int kSqlRowsBehind = 256;
} // namespace

bool TvdxSqlDataSet::fetchRow()
{
    if (m_fetchedAll || (!m_query && !m_sqliteRows))
        return false;
    if (m_sqliteRows) {
        QList<QVariant> row;
        QSqlError error;
        const bool more = m_sqliteRows->Next(row, error);
        // A stop asked for as SQLite ended a statement, too late to cut it short.
        if (m_wait->LastEnd() == TvdxSqliteWait::End::StoppedReading)
            error = QSqlError(QString(), QString(), QSqlError::StatementError, QString::number(SQLITE_INTERRUPT));
        if (!more || error.isValid()) {
            m_fetchedAll = true;
            m_sqliteRows.reset();
            if (error.isValid()) {
                abandon();
                queryFailed(error);
            }
            return false;
        }
        m_rows.append(std::move(row));
        return true;
    }
    if (!m_query->next()) {
        m_fetchedAll = true;
        const QSqlError error = m_query->lastError();
        m_query.reset();
        if (error.isValid()) {
            abandon();
            dropDeadConnection();
            queryFailed(error);
        }
        return false;
    }
    const int columns = int(m_defs.size());
    QList<QVariant> row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row.append(m_query->value(i));
    m_rows.append(std::move(row));
    return true;
}

void TvdxSqlDataSet::abandon()
{
    if (m_active) {
        Close();
        return;
    }
    dropResult();
}

void TvdxSqlDataSet::dropResult()
{
    m_rows.clear();
    m_base = 0;
    m_query.reset();
    m_sqliteRows.reset();
    m_fetchedAll = true;
    m_count = -1;
}

void TvdxSqlDataSet::restart()
{
    const int cursor = m_cursor;
    try {
        execute(true, false);
    } catch (...) {
        abandon();
        throw;
    }
    m_cursor = cursor;
}

bool TvdxSqlDataSet::seekRow(int row)
{
    if (row < 0)
        return false;
    // Before the rows held, or past them after EndRead: read again.
    const bool ended = !m_fetchedAll && !m_query && !m_sqliteRows;
    if (row < m_base || (ended && row >= m_base + m_rows.size()))
        restart();
    // Rows far behind both the cursor and the row sought leave the window,
    // a block at a time.
    const int keep = std::min(row, m_cursor) - kSqlRowsBehind;
    while (row >= m_base + m_rows.size()) {
        if (keep - m_base > kSqlRowsBehind) {
            const int drop = std::min(keep - m_base, int(m_rows.size()));
            m_rows.remove(0, drop);
            m_base += drop;
        }
        if (!fetchRow())
            return false;
    }
    return true;
}

const QList<QVariant> *TvdxSqlDataSet::currentRow() const
{
    const int at = m_cursor - m_base;
    if (!m_active || at < 0 || at >= m_rows.size())
        return nullptr;
    return &m_rows.at(at);
}

void TvdxSqlDataSet::UpdateFieldDefs()
{
    if (!m_active)
        execute(false);
}

void TvdxSqlDataSet::Open()
{
    if (m_active)
        return;
    execute(true);
    m_active = true;
    m_cursor = 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    if (AfterOpen)
        AfterOpen(this);
}

void TvdxSqlDataSet::Close()
{
    if (!m_active)
        return;
    if (BeforeClose)
        BeforeClose(this);
    m_active = false;
    dropResult();
    m_cursor = 0;
    m_eof = m_bof = true;
    if (!m_connection.isEmpty() && !m_external)
        QSqlDatabase::database(m_connection, false).close();
}

void TvdxSqlDataSet::EndRead()
{
    if (m_fetchedAll)
        return;
    m_query.reset();
    m_sqliteRows.reset();
}

void TvdxSqlDataSet::Refresh()
{
    if (!m_active)
        return;
    const int at = m_cursor;
    m_cursor = 0;
    try {
        execute(true);
    } catch (...) {
        abandon();
        throw;
    }
    // The same row number, or the last row when the result got shorter.
    if (!seekRow(at)) {
        const int last = std::max(0, int(m_base + m_rows.size()) - 1);
        seekRow(last);
        m_cursor = last;
    } else
        m_cursor = at;
    m_eof = m_rows.isEmpty();
    if (AfterRefresh)
        AfterRefresh(this);
}

void TvdxSqlDataSet::First()
{
    if (!m_active) {
        m_cursor = 0;
        m_bof = m_eof = true;
        return;
    }
    m_cursor = 0;
    m_bof = true;
    m_eof = !seekRow(0);
}

void TvdxSqlDataSet::Next()
{
    if (m_active && seekRow(m_cursor + 1)) {
        ++m_cursor;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void TvdxSqlDataSet::Prior()
{
    if (m_active && m_cursor > 0 && seekRow(m_cursor - 1)) {
        --m_cursor;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

bool TvdxSqlDataSet::Eof() const { return !m_active || m_eof; }
bool TvdxSqlDataSet::Bof() const { return !m_active || m_bof; }
int TvdxSqlDataSet::RecordCount() const
{
    if (!m_active)
        return 0;
    if (m_fetchedAll)
        return m_base + int(m_rows.size());
    if (m_count < 0) {
        // Counted apart, without moving the cursor's own query. A server's
        // driver reads one result at a time on a connection (a query run
        // beside rows still arriving ends them): it counts on a connection
        // of its own.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QString counting;
        if (db.driverName() != QLatin1String("QSQLITE")) {
            counting = QStringLiteral("%1 (count %2)").arg(m_connection).arg(s_connectionCounter.fetchAndAddOrdered(1));
            db = QSqlDatabase::cloneDatabase(db, counting);
        }
        const auto dropCounting = qScopeGuard([&] {
            if (counting.isEmpty())
                return;
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(counting);
        });
        if (!db.isOpen() && !db.open())
            queryFailed(db.lastError());
        int n = 0;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            m_wait->Reset();
            const auto settled = qScopeGuard([this] { m_wait->Settled(); });
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM (%1) AS vd_count")
                           .arg(m_sql.trimmed().remove(QRegularExpression(QStringLiteral(";\\s*$"))))) &&
                q.next()) {
                n = q.value(0).toInt();
            } else if (m_wait->LastEnd() != TvdxSqliteWait::End::None) {
                queryFailed(q.lastError());
            } else {
                // A query that is no subquery (a PRAGMA) is walked; a file that
                // stays locked or a server that went is no count of 0.
                if (!q.exec(m_sql))
                    queryFailed(q.lastError());
                while (q.next())
                    ++n;
                if (q.lastError().isValid())
                    queryFailed(q.lastError());
            }
        }
        m_count = std::max(n, m_base + int(m_rows.size()));
    }
    return m_count;
}

QByteArray TvdxSqlDataSet::GetBookmark() const
{
    if (!currentRow())
        return {};
    return QByteArray::number(m_cursor);
}

bool TvdxSqlDataSet::GotoBookmark(const QByteArray &bookmark)
{
    bool ok = false;
    const int row = bookmark.toInt(&ok);
    if (!m_active || !ok || !seekRow(row))
        return false;
    m_cursor = row;
    m_eof = m_bof = false;
    return true;
}

QList<TvdxSqlField *> TvdxSqlDataSet::Fields() const
{
    QList<TvdxSqlField *> list;
    for (const auto &f : m_fields)
        list.append(f.get());
    return list;
}

TvdxSqlField *TvdxSqlDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TvdxSqlField *TvdxSqlDataSet::FieldByName(const QString &name) const
{
    if (TvdxSqlField *f = FindField(name))
        return f;
    throw EvdxDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TvdxSqlDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &d : m_defs)
        names.append(d.Name);
    return names;
}

const TvdxSqlFieldDef *TvdxSqlDataSet::FindFieldDef(const QString &name) const
{
    for (const auto &d : m_defs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// ---------------------------------------------------------------------------
TvdxSqlField::TvdxSqlField(TvdxSqlDataSet *owner, int index, const TvdxSqlFieldDef &def)
    : m_owner(owner), m_index(index), m_def(def)
{
}

const QVariant &TvdxSqlField::RawValue() const
{
    static const QVariant none;
    const QList<QVariant> *row = m_owner->currentRow();
    if (!row)
        return none;
    return m_index < row->size() ? row->at(m_index) : none;
}

bool TvdxSqlField::IsNull() const
{
    const QVariant &v = RawValue();
    return !v.isValid() || v.isNull();
}

bool TvdxSqlField::IsBlob() const
{
    using T = TvdxSqlFieldType;
    return m_def.DataType == T::Blob || m_def.DataType == T::Memo || m_def.DataType == T::WideMemo;
}

bool TvdxSqlField::IsString() const
{
    using T = TvdxSqlFieldType;
    return m_def.DataType == T::String || m_def.DataType == T::WideString || m_def.DataType == T::FixedWideChar;
}

qint64 TvdxSqlField::AsCurrency() const
{
    const QVariant &v = RawValue();
    qint64 scaled = 0;
    if (v.typeId() == QMetaType::QString && parseCurrency(v.toString(), scaled))
        return scaled;
    return Variant::fromCurrencyValue(v.toDouble()).rawInt();
}

double TvdxSqlField::AsFloat() const
{
    const QVariant &v = RawValue();
    if (v.typeId() == QMetaType::QString)
        return QString(v.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return v.toDouble();
}

qint64 TvdxSqlField::AsLargeInt() const { return RawValue().toLongLong(); }

double TvdxSqlField::AsDateTime() const
{
    double d = 0;
    return parseDateTime(RawValue(), d) ? d : 0;
}

QString TvdxSqlField::AsString() const
{
    const QVariant &v = RawValue();
    // Binary blobs keep one character per byte; text stored as bytes is UTF-8.
    if (v.typeId() == QMetaType::QByteArray)
        return m_def.DataType == TvdxSqlFieldType::Blob ? QString::fromLatin1(v.toByteArray())
                                                        : QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QByteArray TvdxSqlField::AsBytes() const
{
    const QVariant &v = RawValue();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

Variant TvdxSqlField::AsVariant() const
{
    if (IsNull())
        return Variant::null();
    using T = TvdxSqlFieldType;
    switch (m_def.DataType) {
    case T::Integer: {
        const qint64 v = AsLargeInt();
        return v >= INT_MIN && v <= INT_MAX ? Variant(int(v)) : Variant::fromInt64(v);
    }
    case T::Largeint: return Variant::fromInt64(AsLargeInt());
    case T::Float: return Variant(AsFloat());
    case T::BCD:
    case T::FMTBcd: return Variant::fromCurrency(AsCurrency());
    case T::Boolean: {
        const QVariant &v = RawValue();
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            return Variant(s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("1") ||
                           s == QLatin1String("yes"));
        }
        return Variant(v.toLongLong() != 0);
    }
    case T::Date:
    case T::Time:
    case T::DateTime:
    case T::TimeStamp: return Variant::fromDate(AsDateTime());
    case T::WideString:
    case T::FixedWideChar:
    case T::WideMemo: return Variant::fromString(AsString(), varUString);
    default: return Variant(AsString());
    }
}

QString TvdxSqlField::DisplayText() const
{
    if (OnGetText)
        return OnGetText(this, true);
    using T = TvdxSqlFieldType;
    if (IsBlob()) {
        const QString kind = m_def.DataType == T::Blob ? QStringLiteral("BLOB")
                             : m_def.DataType == T::Memo ? QStringLiteral("MEMO")
                                                        : QStringLiteral("WIDEMEMO");
        return QLatin1Char('(') + (IsNull() ? kind.toLower() : kind) + QLatin1Char(')');
    }
    if (IsNull())
        return QString();
    return VarToStr(AsVariant());
}

int TvdxSqlField::DisplayWidth() const
{
    using T = TvdxSqlFieldType;
    switch (m_def.DataType) {
    case T::String:
    case T::WideString:
    case T::FixedWideChar: return m_def.Size;
    case T::Largeint: return 15;
    case T::DateTime:
    case T::TimeStamp: return 20;
    default: return 10;
    }
}

void TvdxSqlField::SaveToStream(QIODevice &stream) const
{
    if (isWide(m_def.DataType)) {
        const QString s = AsString();
        stream.write(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    } else {
        stream.write(AsBytes());
    }
}
