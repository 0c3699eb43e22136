#include "app/uDemoData.h"
#include "report/vdxDBSet.h"
#include "report/vdxSqliteCheckedTables.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kNoRemote = QStringLiteral("No remote database is configured: data sets 4 and 5 read the table that "
                                         "[Remote] in config.ini names");

// One part of a name as SQL writes it: a plain name (letters, digits, _ and
// $, not starting with a digit or $), which the server folds as it folds
// what a user types, or a name in double quotes ("" for a quote), taken as
// written. Answers the part's end, or -1.
qsizetype namePart(const QString &text, qsizetype at)
{
    if (at >= text.size())
        return -1;
    if (text[at] == QLatin1Char('"')) {
        qsizetype i = at + 1;
        for (;; ++i) {
            if (i >= text.size() || text[i].isNull())
                return -1;
            if (text[i] == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    ++i;
                    continue;
                }
                break;
            }
        }
        return i > at + 1 ? i + 1 : -1;
    }
    const auto plain = [](QChar c, bool first) {
        return c.isLetter() || c == QLatin1Char('_') || (!first && (c.isDigit() || c == QLatin1Char('$')));
    };
    qsizetype i = at;
    while (i < text.size() && plain(text[i], i == at))
        ++i;
    return i > at ? i : -1;
}

} // namespace

TDemoData::TDemoData() : m_owner(std::make_unique<TvdComponent>())
{
    m_owner->SetName(QStringLiteral("frmZPL"));
    for (auto &q : m_queries)
        q = std::make_unique<TvdxSqlDataSet>();
    for (int i = 0; i < 5; ++i) {
        auto &ds = m_dataSets[i];
        ds = std::make_unique<TvdxDBDataset>(m_owner.get());
        const QString name = QStringLiteral("vdxDBDataset%1").arg(i + 1);
        ds->SetName(name);
        ds->SetUserName(name);
        ds->SetCloseDataSource(false);
        ds->SetBCDToCurrency(false);
        ds->SetDataSet(m_queries[i < 4 ? i : 3].get());
    }
    m_queries[0]->SetSQL(Query1Sql());
    m_queries[1]->SetSQL(Query2Sql());
    m_queries[2]->SetSQL(Query3Sql());
    // The file's three queries share what they found sound in it, for the
    // window's life: a job reads again only what changed since.
    const auto checked = std::make_shared<TvdxSqliteCheckedTables>();
    for (int i = 0; i < 3; ++i)
        m_queries[i]->SetCheckedTables(checked);
    m_queries[3]->SetUnavailable(kNoRemote);
}

TDemoData::~TDemoData()
{
    // Data sets first: they unhook from the queries they wrap.
    for (auto &ds : m_dataSets)
        ds.reset();
    for (auto &q : m_queries)
        q.reset();
    if (QSqlDatabase::contains(RemoteConnectionName())) {
        QSqlDatabase::database(RemoteConnectionName(), false).close();
        QSqlDatabase::removeDatabase(RemoteConnectionName());
    }
}

QString TDemoData::Query1Sql()
{
    return QStringLiteral("SELECT DetailID, InvoiceID, Position, Description, Quantity, Price, Amount, "
                          "REPLACE(CertificateCode, '-', '') AS CertificateCode "
                          "FROM DetailTable ORDER BY DetailID");
}

QString TDemoData::Query2Sql()
{
    return QStringLiteral("SELECT InvoiceID, Company, Address, InvoiceNumber, Date FROM HeaderTable");
}

QString TDemoData::Query3Sql()
{
    return QStringLiteral("SELECT DetailID, InvoiceID, Position, Description, Quantity, Price, Amount, "
                          "'CERT' AS Seria, printf('%03d', DetailID) AS Nr "
                          "FROM DetailTable ORDER BY DetailID");
}

TvdxSqlDataSet *TDemoData::Query(int n) const
{
    return n >= 1 && n <= 4 ? m_queries[n - 1].get() : nullptr;
}

TvdxDBDataset *TDemoData::DataSet(int n) const
{
    return n >= 1 && n <= 5 ? m_dataSets[n - 1].get() : nullptr;
}

QString TDemoData::OpenLocal(const QString &databaseFile)
{
    QStringList problems;
    for (int i = 0; i < 3; ++i)
        m_queries[i]->SetDatabaseFile(databaseFile);
    for (int i : {0, 2}) {
        try {
            // Read through once: a query left on its first row would hold
            // the file's read lock while the window sits idle, and another
            // program could not write to it. A job starts again from the
            // first row.
            TvdxSqlDataSet &q = *m_queries[i];
            for (q.Open(); !q.Eof(); q.Next()) {
            }
        } catch (const Exception &e) {
            problems << e.message();
        }
    }
    problems.removeDuplicates();
    return problems.join(QLatin1Char('\n'));
}

QString TDemoData::ConnectRemote(const TDemoRemoteSettings &s)
{
    m_remoteConnected = false;
    // Query 4 lets go of the connection before it is set up again.
    TvdxSqlDataSet &q = *m_queries[3];
    q.SetConnectionName(QString());
    q.SetUnavailable(kNoRemote);
    if (!s.Configured())
        return QString();
    QString why;
    const QString sql = RemoteSql(s.Table, &why);
    if (sql.isEmpty()) {
        q.SetUnavailable(why);
        return why;
    }
    QSqlDatabase db = QSqlDatabase::contains(RemoteConnectionName())
                          ? QSqlDatabase::database(RemoteConnectionName(), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), RemoteConnectionName());
    if (!db.isValid()) {
        q.SetUnavailable(
            QStringLiteral("Failed to connect to the remote database: the PostgreSQL driver of Qt Sql is missing"));
        return q.Unavailable();
    }
    db.close();
    db.setHostName(s.Server);
    db.setPort(s.Port);
    db.setDatabaseName(s.Database);
    db.setUserName(s.User);
    db.setPassword(s.Password);
    // No prompt and no endless wait for a server that does not answer.
    db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    // Read through the connection, also when it failed now: it is opened
    // again when the data sets are read, so printing resumes once the
    // server is back.
    q.SetUnavailable(QString());
    q.SetConnectionName(RemoteConnectionName());
    q.SetSQL(sql);
    if (!db.open()) {
        // The server's own words; the driver's part only names the driver.
        return QStringLiteral("Failed to connect to the remote database: ") + TvdxSqlDataSet::ServerWords(db.lastError());
    }
    QSqlQuery probe(db);
    if (!probe.exec(sql + QStringLiteral(" WHERE 1 = 0")))
        return QStringLiteral("Connected to the remote database, but the COD column of its table %1 cannot be read: %2")
            .arg(s.Table, TvdxSqlDataSet::ServerWords(probe.lastError()));
    m_remoteConnected = true;
    return QStringLiteral("Connected to the remote database successfully!");
}

QString TDemoData::RemoteSql(const QString &table, QString *why)
{
    // Up to database.schema.table, each part as SQL writes it; nothing else
    // reaches the query.
    const QString name = table.trimmed();
    qsizetype at = 0;
    for (int parts = 1;; ++parts) {
        at = namePart(name, at);
        if (at < 0 || parts > 3)
            break;
        if (at == name.size())
            return QStringLiteral("SELECT COD AS \"COD\" FROM ") + name;
        if (name[at] != QLatin1Char('.'))
            break;
        ++at;
    }
    if (why)
        *why = QStringLiteral("Table=%1 in [Remote] of config.ini is no table name as SQL writes one: a name such as "
                              "LabelCodes (which the server reads as labelcodes), or \"LabelCodes\" for a name made "
                              "with quotes")
                   .arg(table);
    return QString();
}
