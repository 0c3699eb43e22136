// The window's database side: the sample SQLite file with its three queries,
// the optional remote PostgreSQL table, and the five report data sets
// (vdxDBDataset1..5) that templates name.
#pragma once
#include "app/uDemoSettings.h"

#include <QString>
#include <QStringList>
#include <memory>

class TvdComponent;
class TvdxDBDataset;
class TvdxSqlDataSet;

class TDemoData {
public:
    TDemoData();
    ~TDemoData();
    TDemoData(const TDemoData &) = delete;
    TDemoData &operator=(const TDemoData &) = delete;

    // Points queries 1 to 3 at the file and opens 1 and 3. Problems (a
    // missing or broken file) are answered, not thrown.
    QString OpenLocal(const QString &databaseFile);
    // Opens the remote connection, points query 4 at its table and reads
    // the table's COD column once, so that a table or column that is not
    // there is named now rather than at the first print. Answers the message
    // for the user: success, failure, or empty when no remote database is
    // configured. Names are taken as SQL takes them from a user: Table=LabelCodes
    // is the table labelcodes, Table="LabelCodes" the one made with quotes.
    // Query 4 stays on the connection when it failed and tries again when
    // read; without a remote database it says why it has no rows.
    QString ConnectRemote(const TDemoRemoteSettings &settings);
    bool RemoteConnected() const { return m_remoteConnected; }
    // The SQL that reads the COD column of a table named as in the settings;
    // empty with why when the name is no table name as SQL writes one.
    static QString RemoteSql(const QString &table, QString *why = nullptr);

    TvdxSqlDataSet *Query(int n) const;        // 1..4
    TvdxDBDataset *DataSet(int n) const;       // 1..5
    // Owner of the five data sets. Reports made with this owner find them by
    // name, also where a prepared page refers back to its band's data set.
    TvdComponent *ComponentOwner() const { return m_owner.get(); }

    static QString Query1Sql();
    static QString Query2Sql();
    static QString Query3Sql();
    // Also the name the data sets' messages give the connection.
    static QString RemoteConnectionName() { return QStringLiteral("the remote database"); }

private:
    std::unique_ptr<TvdComponent> m_owner; // goes last: the data sets leave it first
    std::unique_ptr<TvdxSqlDataSet> m_queries[4];
    std::unique_ptr<TvdxDBDataset> m_dataSets[5];
    bool m_remoteConnected = false;
};
