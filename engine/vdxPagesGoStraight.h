// Whether a streamed export may write each object as the engine places it,
// keeping no record of the page: only where the engine never comes back to
// a page it placed objects on, and nothing else reads or changes a placed
// object before the page is written.
#pragma once
#include <QString>

class TvdxReport;
class TvdxCustomExportFilter;

// Why says the first reason the pages keep their records.
bool vdxPagesGoStraight(TvdxReport *report, TvdxCustomExportFilter *filter, QString *why = nullptr);
