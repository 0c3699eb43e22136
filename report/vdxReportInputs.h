// The files a report reads, so that nothing it writes (an export, a print to
// file, a save under a new name) lands on one of them: a PDF written over its
// own template or over the database of its data sets would leave neither.
#pragma once
#include "platform/ReadFiles.h"

#include <QList>
#include <QString>

class TvdxReport;

// The template the report was loaded from and its ancestors, the prepared
// report its pages were read from, the database files of its data sets, and
// the pictures its picture views link: by a plain file name, or by an
// expression that names the file before the report runs (one made from the
// rows is noted as the run reads it).
// Roles: "template", "ancestor template", "prepared report", "database",
// "linked picture".
QList<TvdInputFile> vdxReportInputFiles(TvdxReport &report);

// Throws Exception ("refusing to write OUT: it is the same file as the
// template IN") when writing output would replace one of the report's
// inputs; an input of the role `own` is the document being saved itself.
void vdxRefuseOverReportInput(TvdxReport &report, const QString &output, const QString &own = QString());

// The report's inputs (but those of the role `own`) as the files of the job
// running while it lives: every save and save dialog meanwhile refuses them.
class TvdxReportReadFiles : public TvdReadFilesScope {
public:
    explicit TvdxReportReadFiles(TvdxReport &report, const QString &own = QString());
};
