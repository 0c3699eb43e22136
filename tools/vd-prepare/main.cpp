// Prepares a template over the data sets of the data options, then prints
// the value of each expression, one a line, with every data set on its
// first record. A failed preparation or expression prints its message and
// exits 1.
//
//   vd-prepare TEMPLATE [--db FILE] [--dataset NAME=SOURCE]... [--eval EXPR]...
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

namespace {

const char kUsage[] = "usage: vd-prepare TEMPLATE [--db FILE] [--dataset NAME=TABLE|SELECT...]... [--eval EXPR]...\n"
                      "  prepares the template over the data sets, then prints the value of each\n"
                      "  expression with every data set on its first record\n" VD_TOOL_DATA_USAGE;

// Written whole: a NUL character in a value is part of it, not its end.
void printLine(FILE *f, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-prepare", kUsage, argc, argv); rc >= 0)
        return rc;
    vdtool::Init();
    QApplication app(argc, argv);
    vdRegisterObjectKinds();
    const QStringList args = vdtool::Arguments(argc, argv).mid(1);

    QString templateFile;
    vdtool::TDataOptions dataOptions;
    QStringList expressions;
    for (int i = 0; i < args.size(); ++i) {
        if (dataOptions.Take(args, i))
            continue;
        if (args[i] == QLatin1String("--eval") && i + 1 < args.size())
            expressions.append(args[++i]);
        else if (vdtool::IsOption(args[i]))
            return vdtool::Usage(args[i] == QLatin1String("--eval") ? QStringLiteral("--eval needs an expression")
                                                                    : QStringLiteral("unknown option ") + args[i]);
        else if (!templateFile.isEmpty())
            return vdtool::Usage(QStringLiteral("unexpected argument ") + args[i]);
        else
            templateFile = args[i];
    }
    QString error;
    if (!dataOptions.Check(error))
        return vdtool::Usage(error);
    if (templateFile.isEmpty())
        return vdtool::Usage(QStringLiteral("no template given"));

    // The data sets exist before the template loads (it finds them by name)
    // with the owner the report shares; they outlive the template snapshot.
    vdtool::TDataSets data;
    if (!data.Open(dataOptions, error))
        return vdtool::Fail(error);
    TvdxReport report(data.Owner());
    if (!vdtool::LoadTemplate(report, templateFile, error))
        return vdtool::Fail(error);
    data.AddTo(report);
    // A linked picture that is no file is named before the run waits on it.
    if (const int rc = vdtool::RefuseOutputOverReport(report); rc >= 0)
        return rc;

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
            for (int i = 0; i < report.DataSets()->Count(); ++i)
                if (TvdxDataSet *ds = report.DataSets()->GetItem(i)->DataSet())
                    ds->First();
        } catch (const Exception &e) {
            report.AddError(e.message());
            throw Exception(report.ErrorMessage());
        }
        for (const QString &expr : expressions) {
            // Among several, the one that fails is named (unless its message names it).
            try {
                printLine(stdout, VarToStr(report.Calc(expr)));
            } catch (const Exception &e) {
                if (e.message().contains(expr))
                    throw;
                throw Exception(QStringLiteral("cannot evaluate %1: %2").arg(expr, e.message()));
            }
        }
    } catch (const Exception &e) {
        rc = vdtool::Fail(e.message());
    }
    try {
        report.DataSets()->Finalize();
    } catch (const Exception &) {
    }
    return vdtool::FinishOutput(rc);
}
