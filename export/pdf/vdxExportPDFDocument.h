// The structure of a PDF file: header, identity and dates, page objects,
// page tree, information dictionary, catalog, cross-reference table and
// trailer. The export filter drives it; page content is written by others
// into each page's content stream.
#pragma once
#include "export/pdf/vdxExportPDFFonts.h"
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QBuffer>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// "+01'00'" with the separator "'", "+01:00" with ":"; BiasMinutes counts
// minutes west of UTC.
QString TimeZoneSuffix(const QString &separator, int biasMinutes);
// The same for the zone of a local time.
QString TimeZoneSuffix(const QString &separator, const QDateTime &localTime);
// A new GUID as 38 characters with braces, upper-case hex.
QString NewDocumentID();

// What the document-level objects read from the filter's properties.
struct TvdxPDFDocumentOptions {
    TPDFVersion PDFVersion = TPDFVersion::pv17;
    bool Compressed = true;
    bool Transparency = true;
    bool Outline = false;
    QString Title;
    QString Author = QStringLiteral("Vendari");
    QString Subject = QStringLiteral("Vendari PDF export");
    QString Keywords;
    QString Creator = QStringLiteral("Vendari");
    QString Producer;
    bool HideToolbar = false;
    bool HideMenubar = false;
    bool HideWindowUI = false;
    bool FitWindow = false;
    bool CenterWindow = false;
    bool PrintScaling = false;
};

class TvdxPDFDocument {
public:
    TvdxPDFDocument();
    ~TvdxPDFDocument();
    TvdxPDFDocument(const TvdxPDFDocument &) = delete;
    TvdxPDFDocument &operator=(const TvdxPDFDocument &) = delete;

    TvdxPDFDocumentOptions &Options() { return m_options; }
    const TvdxPDFDocumentOptions &Options() const { return m_options; }

    // Begins a document on Stream (not owned, open for writing): identity,
    // dates, header and the page tree's number. Now is the local time; ID
    // the document's GUID text (a new one when empty).
    void Start(QIODevice *stream, const QDateTime &now = QDateTime::currentDateTime(), const QString &id = QString());
    // Begins an incremental update of Root's file, appended to Stream: a line
    // feed in place of the header, Root's identity, dates and encryption, its
    // objects numbered from FirstNextId. PrevStartXRef is the offset of the
    // cross-reference section the update follows.
    void StartIncremental(QIODevice *stream, TvdxPDFDocument &root, int32_t firstNextId, TPdfOffset prevStartXRef);
    bool IsIncremental() const { return m_root != nullptr; }
    // Size in report pixels (96 per inch). Returns the zero-based page index.
    int StartPage(double widthPx, double heightPx);
    // In an update: Root's page PageIndex again, with its resources, content,
    // size and annotations; FinishPage writes it under its old number.
    void StartUpdatePage(int pageIndex);
    // The current page's content; valid between StartPage and FinishPage.
    QIODevice &OutStream()
    {
        syncContent();
        return *m_outStream;
    }
    // The same content as bytes, for writers that build their lines in
    // place (at its end); OutStream goes on after what they added.
    QByteArray &Content()
    {
        m_contentAdded = true;
        return m_outStream->buffer();
    }
    // Puts Stream in the place of the content stream (a field's appearance
    // is drawn there) and hands back the one it replaces.
    std::unique_ptr<QBuffer> SwapOutStream(std::unique_ptr<QBuffer> stream)
    {
        syncContent();
        m_outStream.swap(stream);
        return stream;
    }
    void FinishPage();
    // Ends the file. The stream stays open and owned by the caller. Without
    // Release the fonts and the stream are kept for updates that follow.
    void Finish(bool release = true);
    void Release();

    // Page-level sets of the current page, for the content writers.
    TReferenceArray *PageAnnots() const { return m_pageAnnots; }
    TPDFObjectsHelper &POH() { return *FPOH; }
    // The document's fonts; emptied by Start and after Finish.
    TPDFGLobalFonts &Fonts() { return m_fonts; }

    // Identity and time of the current document.
    const QDateTime &DateTime() const { return FDateTime; }
    const QString &CreationDateTime() const { return FCreationDateTime; }
    const QString &CreationDateTimeMeta() const { return FCreationDateTimeMeta; }
    const QString &ID() const { return FID; }
    const QString &FileID() const { return FFileID; }
    int PageCount() const { return FPagesRef.Count(); }
    // The page being written (object number, zero-based index); 0 and -1
    // outside a page.
    int32_t CurrentPageNo() const { return m_outStream ? FCurrentPageNo : 0; }
    int CurrentPageIndex() const { return m_outStream ? FCurrentPageIndex : -1; }
    // The object number of the page last started, also while it is finished.
    int32_t CurrentPageObjectNo() const { return FCurrentPageNo; }
    // Offset of the file's (or update's) cross-reference section, after Finish.
    TPdfOffset StartXRef() const { return FStartXRef; }
    // The next object number the file has not used.
    int32_t NextId() const { return FPOH->CRS().NextId(); }

    // Encryption hook (not owned): when set before Start, strings and streams
    // are encrypted and the encryptor writes its dictionary at Finish.
    void SetEncryptor(const TPDFObjectEncryptor *encryptor) { m_encryptor = encryptor; }

    // Called by Finish before the page tree: the fonts' objects go there.
    std::function<void()> OnWriteFontObjects;
    // Further lines of a page's dictionary (its /StructParents), by page index.
    std::function<QByteArray(int pageIndex)> OnPageEntries;
    // Called by Finish after the encryption dictionary, before the catalog:
    // the outline (its root's number, 0 for none), then the annotations.
    std::function<int32_t()> OnWriteOutline;
    std::function<void()> OnWriteAnnotations;
    // Called by Finish after the page tree: the PDF/A objects go there; the
    // lines returned go into the catalog after the outline.
    std::function<QList<QByteArray>()> OnWritePDFAObjects;
    // Called by FinishPage after the content stream and before the page
    // object (zero-based index and object number): the page's signature
    // field goes there.
    std::function<void(int pageIndex, int32_t pageNo)> OnFinishPage;
    // Called by Finish before the catalog (in an update instead of it): the
    // form dictionary's number, 0 when none was written.
    std::function<int32_t()> OnWriteAcroForm;

private:
    void syncContent()
    {
        if (m_contentAdded && m_outStream)
            m_outStream->seek(m_outStream->size());
        m_contentAdded = false;
    }
    // A content buffer for a new page, open and empty.
    std::unique_ptr<QBuffer> NewContent();
    void WritePageTree();
    void WriteInfoDictionary();
    void WriteCatalog();
    QByteArray PdfDateString() const;
    QIODevice &pdf() const { return *m_pdf; }

    TvdxPDFDocumentOptions m_options;
    std::unique_ptr<TPDFObjectsHelper> FPOH;
    TPDFGLobalFonts m_fonts;
    std::unique_ptr<TvdxPDFXObjectArray> FXObjects;
    QIODevice *m_pdf = nullptr;
    const TPDFObjectEncryptor *m_encryptor = nullptr;
    // The document an incremental update extends; null for a new file.
    TvdxPDFDocument *m_root = nullptr;
    TPdfOffset FPrevStartXRef = 0;
    // Page sizes in points by page index, for updates that write a page again.
    std::vector<std::pair<double, double>> FPageSizes;

    std::unique_ptr<QBuffer> m_outStream;
    // A page's content buffer, and the deflated content, kept from page to
    // page with what they hold let go: the next page grows into them
    // instead of allocating and copying afresh.
    std::unique_ptr<QBuffer> m_spareContent;
    QByteArray m_packedContent;
    bool m_contentAdded = false;
    TReferenceArray *m_pageAnnots = nullptr;
    std::unique_ptr<TPageByPageReferenceArray> FPageAnnotsArray;
    std::unique_ptr<TPageByPageReferenceArray> FPageXObjectsArray;
    std::unique_ptr<TPageByPageReferenceArray> FPageFontsArray;
    std::unique_ptr<TPageByPageReferenceArray> FPatternsArray;
    TReferenceArray FPagesRef;

    double FWidth = 0;
    double FHeight = 0;
    int32_t FPageTreeNo = 0;
    int32_t FCurrentPageNo = 0;
    int FCurrentPageIndex = -1;
    int32_t FInformationDictionaryNo = 0;
    int32_t FCatalogDictionaryNo = 0;
    int32_t FEncryptNo = 0;
    int32_t FAcroFormNo = 0;
    int32_t FOutlinesNo = 0;
    TPdfOffset FStartXRef = 0;
    QList<QByteArray> m_catalogPDFA;
    int32_t FFirstNextId = 1;

    QDateTime FDateTime;
    QString FCreationDateTime;
    QString FCreationDateTimeMeta;
    QString FID;
    QString FFileID;
};
