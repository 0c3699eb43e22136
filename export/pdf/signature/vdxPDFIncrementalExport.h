// One incremental update of a signed PDF: the signature field of one more
// placeholder, its page and the form dictionary written again, a new
// cross-reference section and trailer, signed over everything before it.
#pragma once
#include "export/pdf/vdxExportPDF.h"

class TvdxReportPage;

class TIncrementalExport : public TvdxPDFExport {
    Q_OBJECT
public:
    // Follows ParentExport (the first export or an update) in the same file.
    explicit TIncrementalExport(TvdxPDFExport *parentExport);

    // Appends the update to ParentStream, signs it and runs the next one.
    void Execute(QIODevice *parentStream);

private:
    friend class TvdxPDFExport;
};

// The component named Name: the page itself, else depth-first among its children.
TvdxComponent *FindSignatureObject(TvdxComponent *page, const QString &name);
