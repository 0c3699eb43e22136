#include "report/vdxReportInputs.h"

#include "platform/Exception.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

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
    // A name made by an expression is known only while the report runs.
    for (TvdxComponent *c : report.AllObjects())
        if (auto *picture = qobject_cast<TvdxPictureView *>(c))
            if (!picture->FileLink().contains(QLatin1Char('[')))
                inputs.append({QStringLiteral("linked picture"), picture->FileLink()});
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
