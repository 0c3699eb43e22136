#include "report/vdxReportInputs.h"

#include "platform/Exception.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <optional>

namespace {

// The file a picture links by an expression, as the expression names it
// before the report runs: a constant or a variable names it now. One made
// from the rows (not read yet), or that fails, names none here; the run
// notes it as it reads it. beforeRun is set up by the first such picture
// and serves the others.
QString linkNamedBeforeRun(TvdxReport &report, TvdxPictureView &picture,
                           std::optional<TvdxReport::TCalcBeforeRun> &beforeRun)
{
    if (report.IsReportActionRunning())
        return QString();
    QString name = picture.FileLink();
    if (!beforeRun)
        beforeRun.emplace(report);
    try {
        picture.ExpandExpressions(name);
    } catch (const std::exception &) {
        return QString();
    }
    return name;
}

} // namespace

QList<TvdInputFile> vdxReportInputFiles(TvdxReport &report)
{
    QList<TvdInputFile> inputs;
    inputs.append({QStringLiteral("template"), report.FileName()});
    // The ancestors as each was read, to the top of the chain.
    for (TvdxReport *ancestor = report.ParentReportObject(); ancestor; ancestor = ancestor->ParentReportObject())
        inputs.append({QStringLiteral("ancestor template"), ancestor->FileName()});
    if (TvdxCustomPreviewPages *pages = report.PreviewPages())
        inputs.append({QStringLiteral("prepared report"), pages->SourceFile});
    if (TvdxReportDataSets *sets = report.DataSets())
        for (int i = 0; i < sets->Count(); ++i)
            if (auto *ds = qobject_cast<TvdxDBDataset *>(sets->GetItem(i)->DataSet()))
                if (TvdxSqlDataSet *sql = ds->GetDataSet())
                    inputs.append({QStringLiteral("database"), sql->DatabaseFile()});
    {
        // The report's error list is as it was once this ends.
        std::optional<TvdxReport::TCalcBeforeRun> beforeRun;
        for (TvdxComponent *c : report.AllObjects())
            if (auto *picture = qobject_cast<TvdxPictureView *>(c))
                inputs.append({QStringLiteral("linked picture"), picture->FileLink().contains(QLatin1Char('['))
                                                                     ? linkNamedBeforeRun(report, *picture, beforeRun)
                                                                     : picture->FileLink()});
    }
    return inputs;
}

namespace {
QList<TvdInputFile> inputsBut(TvdxReport &report, const QString &own)
{
    QList<TvdInputFile> inputs = vdxReportInputFiles(report);
    inputs.removeIf([&own](const TvdInputFile &in) { return in.role == own; });
    return inputs;
}
} // namespace

TvdxReportReadFiles::TvdxReportReadFiles(TvdxReport &report, const QString &own)
    : TvdReadFilesScope(inputsBut(report, own))
{
}

void vdxRefuseOverReportInput(TvdxReport &report, const QString &output, const QString &own)
{
    if (const QString refusal = vdOutputOverInputRefusal(output, inputsBut(report, own)); !refusal.isEmpty()) {
        vdNoteSaveRefused(refusal);
        throw Exception(refusal);
    }
}
