// What the tools that read templates share: loading a template or prepared
// report with a reason for every failure, and the data sets a template names,
// made from a SQLite file before the template loads (it finds them by name).
#pragma once
#include "ToolDataOptions.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TvdComponent;
class TvdxDBDataset;
class TvdxReport;
class TvdxSqlDataSet;

namespace vdtool {

// Reads a template into report; false with why in error ("cannot load
// FILE: No such file or directory", the reader's errors, "not a report
// template", or ancestors or child bands that come round again).
bool LoadTemplate(TvdxReport &report, const QString &path, QString &error);
// Whether a reader's errors say that stored data could not be taken whole
// (a picture cut short or damaged, binary data that ends early): an output
// would lack it, so the template is refused.
bool LosesStoredData(const QStringList &readerErrors);
// The refusal: "cannot load FILE: what it stores cannot be read whole (said above)".
QString LostStoredDataMessage(const QString &path);
// Once a template is read, before anything runs or any output opens: a file
// the report reads that is no regular file (a linked picture that is a FIFO,
// which would have the run wait for good, or a device) is refused by name
// with exit code 1; an output that is a file the report reads that the
// command line did not name (an ancestor, a linked picture) is refused,
// naming both, with exit code 2; -1 otherwise.
int RefuseOutputOverReport(TvdxReport &report);
// Reads a prepared report (.vp3) into the report's prepared pages.
bool LoadPrepared(TvdxReport &report, const QString &path, QString &error);
// After a failed preparation: a line on how to bind the data sets the
// template names that nothing supplies, line break first ("" when none).
QString UnboundDataSetHint(TvdxReport &report);
// Whether a path names a prepared report rather than a template.
bool IsPreparedReport(const QString &path);

// The data sets of the data options: each table of the --db file under its
// own name, and the bindings of --dataset NAME=TABLE or NAME=SELECT ... (a
// binding wins over a table of the same name) and --query NAME FILE SQL. As
// an application's data sets they are components named after their data
// set: a report made with Owner() as its owner finds them by name while its
// template loads, as a template's data-set references (DataSet="NAME")
// expect.
class TDataSets {
public:
    TDataSets();
    ~TDataSets();
    TDataSets(const TDataSets &) = delete;
    TDataSets &operator=(const TDataSets &) = delete;

    // Makes the data sets of the options (none without any). False with why:
    // a missing file or one that is no SQLite database, a table the file does
    // not have, a query that does not run. A --query's file and query are
    // read when the report first reads the data set, as a preparation's.
    bool Open(const TDataOptions &options, QString &error);
    // Offers the data sets to a loaded template that has none of their name.
    void AddTo(TvdxReport &report) const;
    // Only links the data sets a loaded template lists but could not find;
    // the others stay offered to it (Report > Data) without being added, so
    // that a template saved again lists what it listed.
    void LinkTo(TvdxReport &report) const;
    // The owner the data sets share with the tool's report.
    TvdComponent *Owner() const { return m_owner.get(); }

private:
    TvdxSqlDataSet &add(const QString &name, const QString &databaseFile, const QString &sql);

    std::unique_ptr<TvdComponent> m_owner; // goes last: the data sets leave it first
    std::vector<std::unique_ptr<TvdxSqlDataSet>> m_queries;
    std::vector<std::unique_ptr<TvdxDBDataset>> m_sets;
};

} // namespace vdtool
