/*
 * Adds one more revision to a PDF for a single placeholder. The constructor copies the parent's
 * settings; whoever queues the update then sets the page numbers and signature data, and
 * ExecuteIncremental sets the first free object number. Execute continues the parent's stream,
 * opens the placeholder's page again, exports only that object and finishes the revision.
 */
#include "export/pdf/signature/vdxPDFIncrementalExport.h"

#include "report/vdxClass_engine.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

TvdxComponent *FindSignatureObject(TvdxComponent *page, const QString &name)
{
    if (!page)
        return nullptr;
    if (page->Name() == name)
        return page;
    for (TvdxComponent *child : page->Objects().List())
        if (TvdxComponent *found = FindSignatureObject(child, name))
            return found;
    return nullptr;
}

TIncrementalExport::TIncrementalExport(TvdxPDFExport *parentExport) : TvdxPDFExport(nullptr, true)
{
    FParent = parentExport;
    // The first export is the root of every update, however long the chain, and collects its
    // warnings and cancel reason.
    FRoot = parentExport->FRoot;
    SetReport(parentExport->Report());
    SetShowDialog(false);
    SetCompressed(parentExport->Compressed());
    SetPrintOptimized(parentExport->PrintOptimized());
    SetUserPassword(parentExport->UserPassword());
    SetOwnerPassword(parentExport->OwnerPassword());
    SetProtectionFlags(parentExport->ProtectionFlags());
    SetQuality(parentExport->Quality());
    SetPDFStandard(parentExport->PDFStandard());
    SetPDFVersion(parentExport->PDFVersion());
    SetTransparency(parentExport->Transparency());
    SetTitle(parentExport->Title());
    SetAuthor(parentExport->Author());
    SetSubject(parentExport->Subject());
    SetKeywords(parentExport->Keywords());
    SetCreator(parentExport->Creator());
    SetProducer(parentExport->Producer());
    SetSignErrorHandling(parentExport->SignErrorHandling());
    SetDigitalSignLocation(parentExport->DigitalSignLocation());
    SetDigitalSignReason(parentExport->DigitalSignReason());
    SetDigitalSignContactInfo(parentExport->DigitalSignContactInfo());
}

void TIncrementalExport::Execute(QIODevice *parentStream)
{
    if (!parentStream || Terminated())
        return;
    m_pdf = parentStream;
    FPageOpen = false;
    // Cleared so that ExportSignatureView takes the placeholder as this update's own signature.
    FSignatureExists = false;
    // The parent's cross-reference position links the new section to the previous one.
    m_doc.StartIncremental(parentStream, FRoot->m_doc, FFirstNextId, FParent->m_doc.StartXRef());
    TvdxCustomPreviewPages *pages = Report() ? Report()->PreviewPages() : nullptr;
    auto *page = pages ? qobject_cast<TvdxReportPage *>(pages->GetPage(FSignaturePageIndex)) : nullptr;
    m_doc.StartUpdatePage(FSignatureDocPage);
    FPageOpen = true;
    FCurrentPreparedPage = FSignaturePageIndex;
    double w = 0, h = 0;
    PageSizePx(page, w, h);
    SetPageGeometry(page, FSignaturePageIndex, w, h);
    if (page)
        page->SetMarginOffset(FSignaturePageIndex);
    try {
        if (TvdxComponent *obj = FindSignatureObject(page, FSignatureData.Name))
            ExportObject(obj);
    } catch (...) {
        if (page)
            page->ClearMarginOffset();
        // The stream belongs to the caller, so only the pointer to it is dropped.
        m_doc.Release();
        m_pdf = nullptr;
        throw;
    }
    // A refused certificate arrives as a termination, not an exception, so it is checked before
    // the page and the revision are finished.
    if (Terminated()) {
        if (page)
            page->ClearMarginOffset();
        m_doc.Release();
        m_pdf = nullptr;
        return;
    }
    FinishPage(page, FSignaturePageIndex);
    if (page)
        page->ClearMarginOffset();
    Finish();
}
