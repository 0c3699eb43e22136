#include "ToolReport.h"
#include "ToolCli.h"
#include "core/vdPersistent.h"
#include "platform/Exception.h"
#include "platform/FileNames.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"
#include "report/vdxReportInputs.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace vdtool {
namespace {

// Why a file cannot be read at all, in the system's words; empty when it
// can. One that is no regular file is named by what it is, before anything
// opens it: a FIFO without a writer would have the open wait for good.
QString unreadable(const QString &path)
{
    if (const QString kind = vdOddFileKind(path); !kind.isEmpty())
        return QStringLiteral("is ") + kind;
    QFile f;
    return vdOpenForReading(f, path);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Named after its data set as an application names its own; a name that is
// no component name (blanks, a leading digit) leaves the component unnamed.
void nameDataSet(TvdxDBDataset &ds, const QString &name)
{
    try {
        ds.SetName(name);
    } catch (const Exception &) {
    }
    ds.SetUserName(name);
}

bool isQuery(const QString &source)
{
    static const QRegularExpression query(QStringLiteral("^\\s*(SELECT|WITH|VALUES)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return query.match(source).hasMatch();
}

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The order a table's rows are read in: the order they were stored in,
// which is the rowid's, or for a table WITHOUT ROWID its primary key's (its
// rows are stored by it, with its directions and collations).
QString storedOrder(const QString &databaseFile, const QString &table, bool withoutRowid)
{
    if (!withoutRowid)
        return QStringLiteral("rowid");
    // Pragmas as statements: their table-valued forms are virtual tables,
    // whose reads the page check cannot name, so it would check the whole file.
    TvdxSqlDataSet indexes;
    indexes.SetDatabaseFile(databaseFile);
    indexes.SetSQL(QStringLiteral("PRAGMA main.index_list(%1)").arg(literal(table)));
    indexes.Open();
    QString primary;
    for (indexes.First(); !indexes.Eof(); indexes.Next())
        if (indexes.FieldByName(QStringLiteral("origin"))->AsString() == QLatin1String("pk"))
            primary = indexes.FieldByName(QStringLiteral("name"))->AsString();
    TvdxSqlDataSet key;
    key.SetDatabaseFile(databaseFile);
    key.SetSQL(QStringLiteral("PRAGMA main.index_xinfo(%1)").arg(literal(primary)));
    key.Open();
    QStringList terms;
    for (key.First(); !key.Eof(); key.Next()) {
        if (key.FieldByName(QStringLiteral("key"))->AsLargeInt() == 0)
            continue;
        QString term = quoted(key.FieldByName(QStringLiteral("name"))->AsString());
        const QString coll = key.FieldByName(QStringLiteral("coll"))->AsString();
        if (!coll.isEmpty() && coll.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            term += QStringLiteral(" COLLATE ") + quoted(coll);
        if (key.FieldByName(QStringLiteral("desc"))->AsLargeInt() != 0)
            term += QStringLiteral(" DESC");
        terms << term;
    }
    return terms.join(QStringLiteral(", "));
}

} // namespace

bool LoadTemplate(TvdxReport &report, const QString &path, QString &error)
{
    const QString why = unreadable(path);
    if (!why.isEmpty()) {
        error = QStringLiteral("cannot load %1: %2").arg(path, why);
        return false;
    }
    report.ClearErrors();
    if (!report.LoadFromFile(path)) {
        error = QStringLiteral("cannot load %1: %2")
                    .arg(path, report.Errors().isEmpty() ? QStringLiteral("not a report template")
                                                         : report.Errors().join(QStringLiteral("; ")));
        return false;
    }
    // Ancestors or child bands that come round again: no run could end or
    // print what the template says.
    if (!report.TemplateFaults().isEmpty()) {
        error = QStringLiteral("cannot load %1: %2").arg(path, report.TemplateFaults().join(QStringLiteral("; ")));
        return false;
    }
    // What the reader skipped (an object kind it does not know, a bad value)
    // is said, not dropped silently; stored data it could not read whole
    // (a picture cut short) refuses the template: the output would lack it.
    for (const QString &line : report.Errors())
        Fail(QStringLiteral("%1: %2").arg(path, line), 0);
    if (LosesStoredData(report.Errors())) {
        error = LostStoredDataMessage(path);
        return false;
    }
    return true;
}

int RefuseOutputOverReport(TvdxReport &report)
{
    const QList<TInputFile> inputs = vdxReportInputFiles(report);
    for (const TInputFile &in : inputs)
        if (const QString kind = vdOddFileKind(in.file); !kind.isEmpty())
            return Fail(
                QStringLiteral("cannot load %1: its %2 %3 is %4").arg(report.FileName(), in.role, in.file, kind));
    return RefuseOutputOverMoreInputs(inputs);
}

bool LosesStoredData(const QStringList &readerErrors)
{
    for (const QString &line : readerErrors)
        if ((line.startsWith(QLatin1String("Picture of ")) &&
             line.contains(QLatin1String(" cannot be read and is left out: "))) ||
            line.startsWith(QLatin1String("Stored data of ")))
            return true;
    return false;
}

QString LostStoredDataMessage(const QString &path)
{
    return QStringLiteral("cannot load %1: what it stores cannot be read whole (said above)").arg(path);
}

bool LoadPrepared(TvdxReport &report, const QString &path, QString &error)
{
    const QString why = unreadable(path);
    if (!why.isEmpty()) {
        error = QStringLiteral("cannot load %1: %2").arg(path, why);
        return false;
    }
    try {
        if (report.PreviewPages()->LoadFromFile(path, false))
            return true;
        error = QStringLiteral("cannot load %1: not a prepared report").arg(path);
    } catch (const Exception &e) {
        error = QStringLiteral("cannot load %1: %2").arg(path, e.message());
    }
    return false;
}

QString UnboundDataSetHint(TvdxReport &report)
{
    QStringList names;
    for (int i = 0; i < report.DataSets()->Count(); ++i) {
        TvdxDataSetItem *item = report.DataSets()->GetItem(i);
        if (!item->DataSet())
            names << item->DataSetName();
    }
    if (names.isEmpty())
        return QString();
    return QStringLiteral("\n%1: bind %2 to a table or a query of the database with --dataset %3=TABLE or "
                          "--dataset \"%3=SELECT ...\"")
        .arg(Name(), names.join(QStringLiteral(", ")), names.first());
}

bool IsPreparedReport(const QString &path)
{
    return path.endsWith(QLatin1String(".vp3"), Qt::CaseInsensitive);
}

TDataSets::TDataSets() : m_owner(std::make_unique<TvdComponent>()) {}

TDataSets::~TDataSets()
{
    // The report data sets unhook from their queries first.
    m_sets.clear();
    m_queries.clear();
    m_owner.reset();
}

TvdxSqlDataSet &TDataSets::add(const QString &name, const QString &databaseFile, const QString &sql)
{
    auto q = std::make_unique<TvdxSqlDataSet>();
    q->SetDatabaseFile(databaseFile);
    q->SetSQL(sql);
    auto ds = std::make_unique<TvdxDBDataset>(m_owner.get());
    nameDataSet(*ds, name);
    ds->SetDataSet(q.get());
    m_queries.push_back(std::move(q));
    m_sets.push_back(std::move(ds));
    return *m_queries.back();
}

bool TDataSets::Open(const TDataOptions &options, QString &error)
{
    if (!options.Check(error))
        return false;
    QList<TDataOptions::Binding> bindings;
    for (const TDataOptions::Binding &b : options.Bindings())
        if (b.database.isEmpty())
            bindings.append(b);
        else
            add(b.name, b.database, b.source);
    const QString &databaseFile = options.Database();
    if (databaseFile.isEmpty())
        return true;
    if (::access(vdFileNameBytes(databaseFile).constData(), F_OK) != 0) {
        error = QStringLiteral("no database %1: %2").arg(databaseFile, qt_error_string(errno));
        return false;
    }
    // The file's tables, through the same query class the data sets use: it
    // tells a folder, a foreign file and a locked one apart.
    QStringList tables;
    QMap<QString, QString> orders; // by table, lower case
    try {
        TvdxSqlDataSet list;
        list.SetDatabaseFile(databaseFile);
        list.SetSQL(QStringLiteral("PRAGMA main.table_list"));
        list.Open();
        QMap<QString, bool> withoutRowid;
        for (list.First(); !list.Eof(); list.Next()) {
            const QString name = list.FieldByName(QStringLiteral("name"))->AsString();
            // Views are no tables; virtual and shadow tables are, as the schema has them.
            if (list.FieldByName(QStringLiteral("type"))->AsString() == QLatin1String("view") ||
                name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            tables << name;
            withoutRowid.insert(name, list.FieldByName(QStringLiteral("wr"))->AsLargeInt() != 0);
        }
        std::sort(tables.begin(), tables.end());
        for (const QString &table : std::as_const(tables))
            orders.insert(table.toLower(), storedOrder(databaseFile, table, withoutRowid.value(table)));
    } catch (const Exception &e) {
        error = e.message();
        return false;
    }

    QList<TDataOptions::Binding> all;
    for (const QString &table : tables) {
        bool bound = false;
        for (const TDataOptions::Binding &b : bindings)
            bound = bound || b.name.compare(table, Qt::CaseInsensitive) == 0;
        if (!bound)
            all.append({table, table, QString()});
    }
    all += bindings;
    for (const TDataOptions::Binding &b : all) {
        QString sql = b.source;
        if (!isQuery(b.source)) {
            bool known = false;
            for (const QString &t : tables)
                known = known || t.compare(b.source, Qt::CaseInsensitive) == 0;
            if (!known) {
                error = QStringLiteral("--dataset %1: the database %2 has no table \"%3\" (tables: %4)")
                            .arg(b.name, databaseFile, b.source,
                                 tables.isEmpty() ? QStringLiteral("none") : tables.join(QStringLiteral(", ")));
                return false;
            }
            sql = QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                      .arg(quoted(b.source), orders.value(b.source.toLower()));
        }
        TvdxSqlDataSet &q = add(b.name, databaseFile, sql);
        if (b.source != b.name || isQuery(b.source)) {
            // A binding is tried at once, so a wrong query is named by its data
            // set: run to its first row, without the check of the pages it
            // reads, which the run's own read makes.
            try {
                q.UpdateFieldDefs();
            } catch (const Exception &e) {
                error = QStringLiteral("--dataset %1: %2").arg(b.name, e.message());
                return false;
            }
        }
    }
    return true;
}

void TDataSets::AddTo(TvdxReport &report) const
{
    LinkTo(report);
    for (const auto &ds : m_sets)
        if (!report.DataSets()->Find(ds.get()) && !report.DataSets()->Find(ds->UserName()))
            report.DataSets()->Add(ds.get());
}

void TDataSets::LinkTo(TvdxReport &report) const
{
    for (const auto &ds : m_sets)
        // A name the template lists but could not link while it loaded.
        if (TvdxDataSetItem *item = report.DataSets()->Find(ds->UserName()); item && !item->DataSet())
            item->SetDataSet(ds.get());
}

} // namespace vdtool
