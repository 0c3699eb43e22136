// Prepares a template with SQLite queries offered as its data sets, then
// prints the value of each expression, one a line, with every data set on
// its first record. A failed preparation or expression prints its message
// and exits 1.
//
//   vd-prepare TEMPLATE [--query ALIAS FILE SQL]... [--eval EXPR]...
#include "ToolCli.h"
#include "ToolReport.h"
#include "app/startup/vdObjectKinds.h"
#include "core/vdVariant.h"
#include "platform/Interrupt.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"
#include "platform/Exception.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char kUsage[] = "usage: vd-prepare TEMPLATE [--query ALIAS FILE SQL]... [--eval EXPR]...\n"
                      "  prepares the template with each query as the data set ALIAS, then prints\n"
                      "  the value of each expression with every data set on its first record\n";

void printLine(FILE *f, const QString &text) { std::fprintf(f, "%s\n", text.toUtf8().constData()); }

} // namespace

int main(int argc, char **argv)
{
    vdtool::Init("vd-prepare", kUsage);
    QApplication app(argc, argv);
    vdRegisterObjectKinds();
    const QStringList args = app.arguments().mid(1);
    if (vdtool::WantsHelp(args))
        return vdtool::Help();
    if (args.isEmpty())
        return vdtool::Usage(QStringLiteral("no template given"));
    if (vdtool::IsOption(args.first()))
        return vdtool::Usage(args.first() == QLatin1String("--query") || args.first() == QLatin1String("--eval")
                                 ? QStringLiteral("the template comes first")
                                 : QStringLiteral("unknown option ") + args.first());

    struct Query {
        QString alias, file, sql;
    };
    QList<Query> queries;
    QStringList expressions;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--query") && i + 3 < args.size()) {
            queries.append({args[i + 1], args[i + 2], args[i + 3]});
            i += 3;
        } else if (args[i] == QLatin1String("--eval") && i + 1 < args.size()) {
            expressions.append(args[i + 1]);
            i += 1;
        } else {
            return vdtool::Usage(vdtool::IsOption(args[i]) && args[i] != QLatin1String("--query") &&
                                         args[i] != QLatin1String("--eval")
                                     ? QStringLiteral("unknown option ") + args[i]
                                     : QStringLiteral("%1 needs its values").arg(args[i]));
        }
    }

    // The application's data sets, made before the template loads (it finds
    // them by name) with the owner the report shares; they outlive the
    // template snapshot.
    TvdComponent owner;
    std::vector<std::unique_ptr<TvdxSqlDataSet>> sql;
    std::vector<std::unique_ptr<TvdxDBDataset>> dataSets;
    for (const Query &q : queries) {
        auto query = std::make_unique<TvdxSqlDataSet>();
        query->SetDatabaseFile(q.file);
        query->SetSQL(q.sql);
        auto ds = std::make_unique<TvdxDBDataset>(&owner);
        try {
            ds->SetName(q.alias);
        } catch (const Exception &) {
            // An alias that is no component name is found by its data-set name only.
        }
        ds->SetUserName(q.alias);
        ds->SetDataSet(query.get());
        sql.push_back(std::move(query));
        dataSets.push_back(std::move(ds));
    }

    TvdxReport report(&owner);
    QString error;
    if (!vdtool::LoadTemplate(report, args.first(), error))
        return vdtool::Fail(error);
    for (const auto &ds : dataSets) {
        if (TvdxDataSetItem *item = report.DataSets()->Find(ds->UserName()))
            item->SetDataSet(ds.get());
        else if (!report.DataSets()->Find(ds.get()))
            report.DataSets()->Add(ds.get());
        report.EnabledDataSets()->Add(ds.get());
    }

    vdInstallInterruptHandler();
    const bool prepared = report.PrepareReport(true);
    vdRemoveInterruptHandler();
    if (vdInterruptRequested())
        vdtool::Stopped(QStringLiteral("stopped"));
    if (!prepared)
        return vdtool::Fail(report.ErrorMessage());

    int rc = 0;
    try {
        // A data set that no band reads opens here first: a database that
        // cannot be read fails as a preparation would.
        try {
            report.DataSets()->Initialize();
            for (auto &ds : dataSets)
                ds->First();
        } catch (const Exception &e) {
            report.AddError(e.message());
            throw Exception(report.ErrorMessage());
        }
        for (const QString &expr : expressions)
            printLine(stdout, VarToStr(report.Calc(expr)));
    } catch (const Exception &e) {
        rc = vdtool::Fail(e.message());
    }
    try {
        report.DataSets()->Finalize();
    } catch (const Exception &) {
    }
    return vdtool::FinishOutput(rc);
}
