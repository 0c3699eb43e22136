// The database data set: a report data set over a query of the host program.
// The query side is a small data-access layer over Qt Sql (SQLite files):
// a cursor over the fetched rows with bookmarks, typed fields taken from the
// declared column types, blobs, and the open/close/refresh events the
// report's data set hooks into while a report runs.
#pragma once
#include "core/vdVariant.h"
#include "core/vdxRecentCache.h"
#include "report/vdxClass_dataset.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

VD_DECLARE_EXCEPTION(EvdxDatabaseError, Exception)

enum class TvdxSqlFieldType {
    Unknown, String, WideString, FixedWideChar, Integer, Largeint, Float, BCD, FMTBcd, Boolean, Date, Time,
    DateTime, TimeStamp, Blob, Memo, WideMemo
};

struct TvdxSqlFieldDef {
    QString Name;
    TvdxSqlFieldType DataType = TvdxSqlFieldType::Unknown;
    int Size = 0;
};

class TvdxSqlDataSet;
class QSqlQuery;
class QSqlError;
class TvdxSqliteCheckedTables;
class TvdxSqliteRows;
class TvdxSqliteWait;

// One column of the current row.
class TvdxSqlField {
public:
    TvdxSqlField(TvdxSqlDataSet *owner, int index, const TvdxSqlFieldDef &def);
    QString FieldName() const { return m_def.Name; }
    TvdxSqlFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    int Index() const { return m_index; }
    bool IsNull() const;
    bool IsBlob() const;
    bool IsString() const;
    // Blob kinds: String/Memo, WideString/FixedWideChar/WideMemo or Blob.
    TvdxSqlFieldType BlobType() const { return m_def.DataType; }
    // The current row's value; valid until the data set moves.
    const QVariant &RawValue() const;
    Variant AsVariant() const;
    qint64 AsCurrency() const; // scaled by 10000
    double AsFloat() const;
    qint64 AsLargeInt() const;
    double AsDateTime() const; // days since 1899-12-30
    QString AsString() const;
    QByteArray AsBytes() const;
    QString DisplayText() const;
    int DisplayWidth() const;
    void SaveToStream(QIODevice &stream) const;

    // The field's own text handler: (field, display) -> text.
    std::function<QString(const TvdxSqlField *field, bool display)> OnGetText;

private:
    TvdxSqlDataSet *m_owner;
    int m_index;
    TvdxSqlFieldDef m_def;
};

// A read-only query over an SQLite database file. Rows are read as the
// cursor reaches them and only a window around the cursor is kept, so a
// table of any size walks in little memory; going back before the window
// runs the query again. A read that fails half way closes the query: the
// rows read so far are never taken for the result, and the next Open reads
// again. A file another program holds locked is waited for (LockWaitMs).
class TvdxSqlDataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(TvdxSqlDataSet *sender)>;

    explicit TvdxSqlDataSet(QObject *parent = nullptr);
    ~TvdxSqlDataSet() override;

    QString DatabaseFile() const { return m_file; }
    void SetDatabaseFile(const QString &path);
    QString SQL() const { return m_sql; }
    void SetSQL(const QString &sql);
    // Runs on an open connection of the host program instead of a file (any
    // Qt Sql driver; the connection is the host's, never closed here).
    QString ConnectionName() const { return m_external ? m_connection : QString(); }
    void SetConnectionName(const QString &name);
    // A query the host knows cannot be read says why when it is opened
    // (empty: it is read as set up).
    QString Unavailable() const { return m_unavailable; }
    void SetUnavailable(const QString &why);
    // Master source of a detail query (only reported, not followed here).
    QObject *MasterSource() const { return m_master; }
    void SetMasterSource(QObject *value) { m_master = value; }

    // Raises EvdxDatabaseError with a clear message: missing, locked or
    // foreign database files, and failing queries.
    void Open();
    // How long a database file another program holds locked is waited for
    // (ms), in short naps; Ctrl+C, SIGTERM and StopWaiting end the wait.
    int LockWaitMs() const;
    void SetLockWaitMs(int ms);
    // Asked between the naps of such a wait, and every few thousand steps of
    // SQLite while the query's pages are checked or its rows read: true
    // stops it (as Ctrl+C and SIGTERM do).
    std::function<bool()> StopWaiting;
    // What reads of the query found sound in its file (TvdxSqliteCheckedTables):
    // its own from its making, for its life; a job's data sets share one
    // while they run. None: each read checks what it reads.
    const std::shared_ptr<TvdxSqliteCheckedTables> &CheckedTables() const { return m_checked; }
    void SetCheckedTables(std::shared_ptr<TvdxSqliteCheckedTables> tables) { m_checked = std::move(tables); }
    void Close();
    void Refresh();
    // Stops a read part way: the query stays open on the rows read so far
    // and lets go of the rest, so that SQLite holds no lock on the file for
    // it; reading past those rows runs the query again.
    void EndRead();
    bool Active() const { return m_active; }
    void First();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const { return m_cursor; }

    QByteArray GetBookmark() const;
    // False for a bookmark of no row.
    bool GotoBookmark(const QByteArray &bookmark);
    static bool CompareBookmarks(const QByteArray &a, const QByteArray &b) { return a == b; }
    void FreeBookmark(QByteArray &bookmark) { bookmark.clear(); }

    QList<TvdxSqlField *> Fields() const;
    TvdxSqlField *FindField(const QString &name) const;
    // Raises EvdxDatabaseError when there is no such field.
    TvdxSqlField *FieldByName(const QString &name) const;
    QStringList FieldNames() const;
    QStringList AggregateFieldNames() const { return {}; }
    // Reads the column definitions without fetching rows (raises on failure).
    void UpdateFieldDefs();
    const QList<TvdxSqlFieldDef> &FieldDefs() const { return m_defs; }
    const TvdxSqlFieldDef *FindFieldDef(const QString &name) const;
    // Changes whenever the field objects are rebuilt.
    int FieldsGeneration() const { return m_generation; }

    Event AfterOpen, BeforeClose, AfterRefresh;
    // The field list was rebuilt.
    Event OnFieldsChange;

    // Decides a field type from an SQL declared type ("DECIMAL(10,2)", "BLOB"...).
    static TvdxSqlFieldDef TypeFromDeclared(const QString &name, const QString &declared);
    // What a database server said of an error: its first line, without the
    // severity word; the driver's text when the server said nothing.
    static QString ServerWords(const QSqlError &error);

private:
    friend class TvdxSqlField;
    QString connectionName() const { return m_connection; }
    void checkFile() const;
    // Runs the query (to its first row, with fetchRows). A read afresh
    // (no row of an earlier result on its way into a job) connects again to
    // a server that went since the last read.
    void execute(bool fetchRows, bool afresh = true);
    void executeOnce(bool fetchRows);
    [[noreturn]] void fail(const QString &what, const QString &detail) const;
    [[noreturn]] void queryFailed(const QSqlError &e) const;
    // Reads the next row into the window; false at the end.
    bool fetchRow();
    // After a failed read: the query closed, nothing of it kept.
    void abandon();
    // The rows read and the query let go, as after Close.
    void dropResult();
    void dropDeadConnection() const;
    // Brings the row into the window; false when the result has no such row.
    bool seekRow(int row);
    // The query run again from its first row.
    void restart();
    const QList<QVariant> *currentRow() const;

    QString m_file;
    QString m_sql;
    QString m_connection;
    QString m_unavailable;
    bool m_external = false;
    QObject *m_master = nullptr;
    bool m_active = false;
    int m_generation = 0;
    int m_cursor = 0;
    bool m_eof = true;
    bool m_bof = true;
    QList<TvdxSqlFieldDef> m_defs;
    std::vector<std::unique_ptr<TvdxSqlField>> m_fields;
    // The rows from m_base on that are held; m_query (a host's connection)
    // or m_sqliteRows (a file of our own) reads the next ones.
    QList<QList<QVariant>> m_rows;
    int m_base = 0;
    std::unique_ptr<QSqlQuery> m_query;
    std::unique_ptr<TvdxSqliteRows> m_sqliteRows;
    bool m_fetchedAll = true;
    mutable int m_count = -1;
    // Set when a failed read closed a connection whose server went.
    mutable bool m_droppedDead = false;
    // The wait on locks of the file's own connection.
    std::unique_ptr<TvdxSqliteWait> m_wait;
    std::shared_ptr<TvdxSqliteCheckedTables> m_checked;
};

// Links report data sets to a query, as an alternative to naming it directly.
class TvdxSqlDataSource : public QObject {
    Q_OBJECT
public:
    explicit TvdxSqlDataSource(QObject *parent = nullptr) : QObject(parent) {}
    TvdxSqlDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TvdxSqlDataSet *value) { m_dataSet = value; }

private:
    QPointer<TvdxSqlDataSet> m_dataSet;
};

// Base of the packages of database components an application installs.
class TvdxDBComponents : public QObject {
    Q_OBJECT
public:
    explicit TvdxDBComponents(QObject *parent = nullptr) : QObject(parent) {}
    virtual QString GetDescription() const { return QString(); }
};

// ---------------------------------------------------------------------------
class TvdxDBDataset : public TvdxCustomDBDataSet {
    Q_OBJECT
public:
    enum TvdxDataSetOption { dsoStringAsDisplayText = 1, dsoStringValueAsDisplayText = 2 };
    Q_DECLARE_FLAGS(TvdxDataSetOptions, TvdxDataSetOption)
    Q_FLAG(TvdxDataSetOptions)
private:
    Q_PROPERTY(bool BCDToCurrency READ BCDToCurrency WRITE SetBCDToCurrency)
    Q_PROPERTY(TvdxDataSetOptions DataSetOptions READ DataSetOptions WRITE SetDataSetOptions)
    Q_CLASSINFO("default:BCDToCurrency", "False")
    Q_CLASSINFO("default:DataSetOptions", "0")
public:
    Q_INVOKABLE explicit TvdxDBDataset(TvdComponent *owner = nullptr);
    ~TvdxDBDataset() override;

    // The query of the host program (not owned; forgotten when it goes).
    TvdxSqlDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TvdxSqlDataSet *value);
    TvdxSqlDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TvdxSqlDataSource *value);
    TvdxSqlDataSet *GetDataSet() const;
    bool BCDToCurrency() const { return m_bcdToCurrency; }
    void SetBCDToCurrency(bool value) { m_bcdToCurrency = value; }
    TvdxDataSetOptions DataSetOptions() const { return m_dsOptions; }
    void SetDataSetOptions(TvdxDataSetOptions value) { m_dsOptions = value; }

    void Initialize() override;
    void Finalize() override;
    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() override;
    int RecordCount() override;
    bool IsHasMaster() override;
    void GetFieldList(QStringList &list) override;
    int FieldsCount() override;
    Variant GetValue(const QString &index) override;
    QString GetDisplayText(const QString &index) override;
    int GetDisplayWidth(const QString &index) override;
    TvdxFieldType GetFieldType(const QString &index) override;
    bool IsBlobField(const QString &fName) override;
    bool IsMemoBlobField(const QString &fName) override;
    bool IsWideMemoBlobField(const QString &fName) override;
    void AssignBlobTo(const QString &fName, QObject *obj) override;
    void AssignBlobToLines(const QString &fName, QStringList &lines) override;
    void AssignBlobTo(const QString &fName, TvdWideStrings &list) override;

private:
    void updateFields();
    // Opens the query, or reads an open one again.
    void readAnew();
    void syncFields();
    void releaseBookmark();
    void restoreHandlers();
    TvdxSqlField *mappedField(const QString &alias, bool *listed);
    TvdxSqlField *blobField(const QString &fName);
    // Runs a step that reads the query; within a run, a step that failed
    // fails every later one with the same message, so that no page is made
    // from the rows of a read that broke off, nor from a read started again.
    template <typename F>
    auto reading(F &&step) -> decltype(step());

    QByteArray m_bookmark;
    QPointer<TvdxSqlDataSet> m_dataSet;
    QPointer<TvdxSqlDataSource> m_dataSource;
    QPointer<TvdxSqlDataSet> m_ds;
    bool m_bcdToCurrency = false;
    bool m_hooked = false;
    TvdxSqlDataSet::Event m_saveOpen, m_saveClose, m_saveRefresh, m_saveFieldsChange;
    std::function<bool()> m_saveStopWaiting;
    std::shared_ptr<TvdxSqliteCheckedTables> m_saveChecked;
    // What is found sound in this run, shared by the run's data sets; made
    // for the run where the first query had no record of its own.
    std::shared_ptr<TvdxSqliteCheckedTables> m_runChecked;
    bool m_runMadeRecord = false;
    bool m_needFieldsUpdate = false;
    int m_fieldsGeneration = -1;
    QString m_failure; // of this run
    TvdxDataSetOptions m_dsOptions;
    // Alias (case-insensitive) to the query's field; null when it has none.
    QMap<QString, QPair<QString, TvdxSqlField *>> m_fieldMap;
    // The names asked for row after row, as given, and what the map said;
    // room for the fields a band of one data set usually prints.
    TvdxRecentCache<QString, std::pair<bool, TvdxSqlField *>, 16> m_recentFields;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TvdxDBDataset::TvdxDataSetOptions)

// Registers the database data set for templates (once; the report's start-up calls it).
void vdxRegisterDBSetClasses();
