#include "report/vdxReportInputs.h"

#include "platform/Exception.h"
#include "platform/SameFile.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QStringList>

QList<TvdxReportInput> vdxReportInputFiles(TvdxReport &report)
{
    QList<TvdxReportInput> inputs;
    inputs.append({QStringLiteral("template"), report.FileName()});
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
                inputs.append({QStringLiteral("picture"), picture->FileLink()});
    return inputs;
}

void vdxRefuseOverReportInput(TvdxReport &report, const QString &output, const QString &own)
{
    QList<TvdxReportInput> inputs = vdxReportInputFiles(report);
    inputs.removeIf([&own](const TvdxReportInput &in) { return in.role == own; });
    QStringList files;
    files.reserve(inputs.size());
    for (const TvdxReportInput &in : inputs)
        files << in.file;
    if (const int i = vdOutputOverInput(output, files); i >= 0)
        throw Exception(vdOutputOverInputMessage(output, inputs[i].role, inputs[i].file));
}
