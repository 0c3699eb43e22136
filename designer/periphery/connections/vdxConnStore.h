// Named database connection strings kept in two settings stores, the
// machine-wide one ("System") and the current user's ("User"), under the key
// the reports' ConnectionName option reads.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

struct TvdxConnectionEntry {
    QString Name;
    bool System = true;
    QString Value;
    bool operator==(const TvdxConnectionEntry &o) const
    {
        return Name == o.Name && System == o.System && Value == o.Value;
    }
};

// The settings key and section of the connections.
QString vdxConnectionsKey();
QString vdxConnectionsSection();

// System connections first, then the user's, each in stored order. Entries
// that cannot be names of a connection (blank, or holding a character a
// stored name cannot keep) are skipped and listed in skipped.
QList<TvdxConnectionEntry> vdxReadConnections(QStringList *skipped = nullptr);

// Why a name cannot be used for a connection of that kind beside the others
// (row except is the one being edited; -1 for none); empty when it can.
QString vdxConnectionNameProblem(const QString &name, bool system, const QList<TvdxConnectionEntry> &rows,
                                 int except = -1);

// Writes the rows back: a store is rewritten (atomically, its other sections
// kept) only when its rows differ from before. False with the reasons when a
// store cannot be written; that store keeps what it had.
bool vdxWriteConnections(const QList<TvdxConnectionEntry> &before, const QList<TvdxConnectionEntry> &rows,
                         QString &error);
