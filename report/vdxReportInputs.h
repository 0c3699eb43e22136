// The files a report reads, so that nothing it writes (an export, a save
// under a new name) lands on one of them: a PDF written over its own
// template or over the database of its data sets would leave neither.
#pragma once
#include "platform/SameFile.h"

#include <QList>
#include <QString>

class TvdxReport;

// The template the report was loaded from, the prepared report its pages
// were read from, the database files of its data sets, and the pictures its
// picture views link by a plain file name.
// Roles: "template", "prepared report", "database", "picture".
QList<TvdInputFile> vdxReportInputFiles(TvdxReport &report);

// Throws Exception ("refusing to write OUT: it is the same file as the
// template IN") when writing output would replace one of the report's
// inputs; an input of the role `own` is the document being saved itself.
void vdxRefuseOverReportInput(TvdxReport &report, const QString &output, const QString &own = QString());
