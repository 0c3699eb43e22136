// The export filters a program offers in its preview's export menu. Made
// once by the program and kept for its lifetime: a filter enters the
// process-wide export-filter list when it is made.
#pragma once
#include <memory>

class TvdComponent;
class TvdxCustomExportFilter;

// The PDF export with the program's settings, named "vdxPDFExport1" as a
// component of owner.
std::unique_ptr<TvdxCustomExportFilter> vdCreateProgramPdfExport(TvdComponent *owner);
