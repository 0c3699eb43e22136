// The data options of every tool that prepares a report, in one spelling:
//   --db FILE                       each table of the SQLite file is a data set of its name
//   --dataset NAME=TABLE|SELECT...  binds the data set NAME to a table or a query of that file
// The older spellings keep working: --sqlite FILE is --db FILE, and
// --query NAME FILE SQL makes the data set NAME over a query of a file of
// its own (only that query: the file's tables are not offered).
#pragma once
#include "ToolCli.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vdtool {

class TDataOptions {
public:
    struct Binding {
        QString name, source;
        QString database; // a file of its own (--query), else empty: the --db file's
    };

    // Takes args[i] when it is a data option, with its values (i is left on
    // the last one); false, leaving i, for any other word. Values that are
    // missing or malformed are kept for Check to name.
    bool Take(const QStringList &args, int &i);
    // After the command line: false with why when a data option was given
    // wrongly, or a --dataset has no database to read from.
    bool Check(QString &error) const;

    const QString &Database() const { return m_database; }
    // The database files the options read, for RefuseOutputOverInput.
    QList<TInputFile> Inputs() const;
    const QList<Binding> &Bindings() const { return m_bindings; }

private:
    QString m_database;
    QList<Binding> m_bindings;
    QString m_problem;
};

// The usage lines of the data options, for the tools' usage texts.
#define VD_TOOL_DATA_USAGE                                                                      \
    "  --db FILE                       each table of the SQLite file is a data set of its name\n" \
    "  --dataset NAME=TABLE|SELECT...  binds the data set NAME of the template to a table or\n" \
    "                                  a query of the database (repeatable)\n"                     \
    "                                  (older spellings: --sqlite FILE; --query NAME FILE SQL)\n"

} // namespace vdtool
