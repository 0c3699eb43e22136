/*
 * Writes the skeleton of a PDF file object by object to one output device and notes the stream
 * position of what it writes for the cross-reference section. Start writes the header, StartPage
 * and FinishPage enclose each page, and Finish adds the page tree, information dictionary, catalog
 * and trailer. Object numbers are often drawn well before their object is written, so that earlier
 * objects can refer to later ones. An incremental update runs through the same FinishPage and
 * Finish, but reads page sets, fonts and sizes from the root document, which has to outlive it.
 */
#include "export/pdf/vdxExportPDFDocument.h"

#include "core/vdHashUtils.h"
#include "export/pdf/emf/vdxPDFImages.h"
#include "core/vdUtils.h"

#include <QUuid>
#include <cstdlib>

// The sign flips because the bias counts west while the suffix counts east: a bias of 210 with ":"
// gives "-03:30", and 0 gives "+00:00". The apostrophe form, used in PDF dates, also closes with
// an apostrophe.
QString TimeZoneSuffix(const QString &separator, int biasMinutes)
{
    const QChar sign = biasMinutes > 0 ? u'-' : u'+';
    // Hours and minutes are split from the absolute value, since a remainder of a negative bias
    // would be negative and put a second sign into the text.
    const int bias = std::abs(biasMinutes);
    const QString hh = QString::number(bias / 60).rightJustified(2, u'0');
    const QString mm = QString::number(bias % 60).rightJustified(2, u'0');
    if (separator == u"'")
        return sign + hh + u'\'' + mm + u'\'';
    return sign + hh + separator + mm;
}

// Qt gives seconds east of UTC and the other overload takes minutes west, so the offset is negated
// and divided: 7200 seconds become -120 and print as "+02:00". An invalid time counts as UTC.
QString TimeZoneSuffix(const QString &separator, const QDateTime &localTime)
{
    // The current offset already holds daylight saving when it applies.
    const int bias = localTime.isValid() ? -localTime.offsetFromUtc() / 60 : 0;
    return TimeZoneSuffix(separator, bias);
}

QString NewDocumentID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// ---- Document --------------------------------------------------------------------------

TvdxPDFDocument::TvdxPDFDocument()
    : FPOH(std::make_unique<TPDFObjectsHelper>()), FXObjects(std::make_unique<TvdxPDFXObjectArray>())
{
    FPOH->FXObjects = FXObjects.get();
}

TvdxPDFDocument::~TvdxPDFDocument() = default;

void TvdxPDFDocument::Start(QIODevice *stream, const QDateTime &now, const QString &id)
{
    // Checked before a member changes, so a refused stream leaves the previous state as it was.
    if (!stream || !stream->isWritable())
        throw EPDFExportError(QStringLiteral("No writable output stream for the PDF document"));
    m_pdf = stream;
    m_root = nullptr;
    FPrevStartXRef = 0;
    FPageSizes.clear();
    FAcroFormNo = 0;

    // Per-document state.
    m_outStream.reset();
    m_pageAnnots = nullptr;
    FPageAnnotsArray = std::make_unique<TPageByPageReferenceArray>();
    FPageXObjectsArray = std::make_unique<TPageByPageReferenceArray>();
    FPageFontsArray = std::make_unique<TPageByPageReferenceArray>();
    FPatternsArray = std::make_unique<TPageByPageReferenceArray>();
    FPagesRef.Clear();
    m_fonts.Clear();
    FCurrentPageIndex = -1;
    FFirstNextId = 1;
    FPOH->Clear();
    FXObjects->Clear();
    FPOH->FpdfStream = stream;
    FPOH->FPageFonts = FPOH->FPatterns = FPOH->FPageXObjects = nullptr;
    // The encryptor is not reset here but taken over as the caller set it; set later, it would
    // miss the helper, which hands it to the font writers.
    FPOH->FEncryptor = m_encryptor;
    FPOH->FProtection = m_encryptor != nullptr;

    FDateTime = now;
    FCreationDateTime = now.toString(QStringLiteral("yyyyMMddHHmmss")) + TimeZoneSuffix(QStringLiteral("'"), now);
    FCreationDateTimeMeta = now.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + now.toString(QStringLiteral("HH:mm:ss"))
                            + TimeZoneSuffix(QStringLiteral(":"), now);
    FID = id.isEmpty() ? NewDocumentID() : id;
    FOutlinesNo = 0;
    // The file identifier depends on the ID text alone, so passing the same ID again gives the
    // same identifier in the trailer.
    FFileID = MD5HexOfString(FID.toLatin1());

    WriteLine(pdf(), "%PDF-" + PDFVersionText(m_options.PDFVersion).toLatin1());
    // Four bytes above 127 in a comment line tell transfer tools that the file is binary.
    WriteLine(pdf(), QByteArray("%\xE2\xE3\xCF\xD3"));
    FPOH->CRS().SetNextId(FFirstNextId);
    // The page tree's number is drawn now because each page names it as /Parent, while the tree
    // itself can be written only when the pages are known. WritePageTree sets its real offset.
    FPageTreeNo = FPOH->UpdateXRef();
}

void TvdxPDFDocument::StartIncremental(QIODevice *stream, TvdxPDFDocument &root, int32_t firstNextId,
                                       TPdfOffset prevStartXRef)
{
    if (!stream || !stream->isWritable())
        throw EPDFExportError(QStringLiteral("No writable output stream for the PDF document"));
    m_pdf = stream;
    // Borrowed, not owned. The root's fonts are looked up when a page is written again, so the
    // root should have been finished with release set to false; after Release its font list is
    // empty and the page would lose its /Font entries.
    m_root = &root;
    FPrevStartXRef = prevStartXRef;
    FPageSizes.clear();
    m_outStream.reset();
    m_pageAnnots = nullptr;
    FPagesRef.Clear();
    m_fonts.Clear();
    FCurrentPageIndex = -1;
    FFirstNextId = firstNextId;
    FPOH->Clear();
    FXObjects->Clear();
    FPOH->FpdfStream = stream;
    FPOH->FPageFonts = FPOH->FPatterns = FPOH->FPageXObjects = nullptr;
    m_encryptor = root.m_encryptor;
    FPOH->FEncryptor = m_encryptor;
    FPOH->FProtection = m_encryptor != nullptr;
    FPOH->FEncKey = root.FPOH->FEncKey;

    FDateTime = root.FDateTime;
    FCreationDateTime = root.FCreationDateTime;
    FCreationDateTimeMeta = root.FCreationDateTimeMeta;
    FID = root.FID;
    FFileID = root.FFileID;
    // These objects stay where the root wrote them. The update only refers to their numbers, in
    // the page's /Parent and in its own trailer.
    FPageTreeNo = root.FPageTreeNo;
    FInformationDictionaryNo = root.FInformationDictionaryNo;
    FCatalogDictionaryNo = root.FCatalogDictionaryNo;
    FEncryptNo = root.FEncryptNo;
    FAcroFormNo = 0;
    FOutlinesNo = 0;

    // Offsets are taken from the stream's position, so the stream must be seekable and hold the
    // root's file from byte 0.
    stream->seek(stream->size());
    WriteRaw(pdf(), "\n");
    FPOH->CRS().SetNextId(FFirstNextId);
}

void TvdxPDFDocument::StartUpdatePage(int pageIndex)
{
    if (!m_pdf || !m_root)
        throw EPDFExportError(QStringLiteral("No PDF update was started"));
    if (m_outStream)
        FinishPage();
    // The root records number and size in FinishPage, so a page still open there cannot be updated
    // yet.
    if (pageIndex < 0 || pageIndex >= m_root->FPagesRef.Count() || size_t(pageIndex) >= m_root->FPageSizes.size())
        throw EPDFExportError(QStringLiteral("The PDF update names no page of its document"));
    FCurrentPageIndex = pageIndex;
    FCurrentPageNo = m_root->FPagesRef.GetNo(pageIndex);
    m_pageAnnots = m_root->FPageAnnotsArray->GetData(pageIndex);
    FPOH->FPageXObjects = m_root->FPageXObjectsArray->GetData(pageIndex);
    FPOH->FPageFonts = m_root->FPageFontsArray->GetData(pageIndex);
    FPOH->FPatterns = m_root->FPatternsArray->GetData(pageIndex);
    // Points the helper at the root's objects while this page is open, because the page's XObject
    // references belong to them; FinishPage switches back.
    FPOH->FXObjects = m_root->FXObjects.get();
    FWidth = m_root->FPageSizes[size_t(pageIndex)].first;
    FHeight = m_root->FPageSizes[size_t(pageIndex)].second;
    // An update does not write this buffer to the file. It marks the page as open for FinishPage
    // and the current-page getters, and takes what drawing code may add.
    m_outStream = NewContent();
    m_contentAdded = false;
}

int TvdxPDFDocument::StartPage(double widthPx, double heightPx)
{
    if (!m_pdf)
        throw EPDFExportError(QStringLiteral("The PDF document was not started"));
    if (m_root)
        throw EPDFExportError(QStringLiteral("A PDF update adds no pages"));
    if (m_outStream)
        FinishPage();
    ++FCurrentPageIndex;
    // Reserves the page's number so that content and annotations can refer to the page before its
    // dictionary exists.
    FCurrentPageNo = FPOH->UpdateXRef();

    m_pageAnnots = new TReferenceArray;
    FPageAnnotsArray->SetData(FCurrentPageIndex, m_pageAnnots);
    auto *xobjects = new TReferenceArray;
    FPageXObjectsArray->SetData(FCurrentPageIndex, xobjects);
    auto *fonts = new TReferenceArray;
    FPageFontsArray->SetData(FCurrentPageIndex, fonts);
    auto *patterns = new TReferenceArray;
    FPatternsArray->SetData(FCurrentPageIndex, patterns);
    FPOH->FPageXObjects = xobjects;
    FPOH->FPageFonts = fonts;
    FPOH->FPatterns = patterns;

    // From 96 pixels to 72 points per inch: 816 by 1056 pixels become 612 by 792 points.
    FWidth = widthPx * 0.75;
    FHeight = heightPx * 0.75;
    m_outStream = NewContent();
    m_contentAdded = false;
    return FCurrentPageIndex;
}

std::unique_ptr<QBuffer> TvdxPDFDocument::NewContent()
{
    // The move empties the spare slot, so two open contents can never share a buffer; if the slot
    // is empty, a new one is made.
    std::unique_ptr<QBuffer> content = std::move(m_spareContent);
    if (!content)
        content = std::make_unique<QBuffer>();
    // Closed before its bytes are changed, then opened again so that writing starts at position 0.
    content->close();
    // Emptied, its room kept.
    content->buffer().resize(0);
    content->open(QIODevice::ReadWrite);
    return content;
}

void TvdxPDFDocument::FinishPage()
{
    if (!m_outStream)
        throw EPDFExportError(QStringLiteral("No PDF page was started"));
    // Fonts and the transparency option come from the document that holds the page, since an
    // update's own font list is empty.
    const TvdxPDFDocument &owner = m_root ? *m_root : *this;
    int32_t contentNo = 0;
    if (m_root) {
        // The page keeps its content; only its dictionary is written again.
        contentNo = m_root->FPageAnnotsArray->GetContents(FCurrentPageIndex);
        m_spareContent = std::move(m_outStream);
    } else {
        contentNo = FPOH->UpdateXRef();
        // Remembered so that a later update can point the rewritten page at the same content
        // object.
        FPageAnnotsArray->SetContents(FCurrentPageIndex, contentNo);
        WriteLine(pdf(), ObjHeader(contentNo));
        // Takes the buffer's bytes whatever the stream position is, so lines added through
        // Content() are included.
        WriteStreamBytes(pdf(), QByteArrayView(m_outStream->buffer()), false, true, true, m_encryptor,
                         m_options.Compressed, contentNo, m_packedContent);
        m_spareContent = std::move(m_outStream);
        // Only finished pages enter the list, and in page order, so a position in it equals the
        // page index.
        FPagesRef.Add(FCurrentPageNo);
        if (FPageSizes.size() <= size_t(FCurrentPageIndex))
            FPageSizes.resize(size_t(FCurrentPageIndex) + 1);
        FPageSizes[size_t(FCurrentPageIndex)] = {FWidth, FHeight};
    }
    // Runs before the page object starts, so the callback may write objects of its own and add to
    // PageAnnots(). The content buffer is already gone: CurrentPageNo() returns 0 here, and
    // OutStream() and Content() must not be used.
    if (OnFinishPage)
        OnFinishPage(FCurrentPageIndex, FCurrentPageNo);

    // Set only now, as the content and the callback's objects may have moved the position. In an
    // update this gives the old page number its new place.
    FPOH->CRS().SetOffset(FCurrentPageNo, pdf().pos());
    WriteLine(pdf(), ObjHeader(FCurrentPageNo));
    WriteLine(pdf(), "<<");
    WriteLine(pdf(), "/Type /Page");
    WriteLine(pdf(), "/MediaBox [0 0 " + FloatToFixedStr(FWidth, 2, u'.') + u' ' + FloatToFixedStr(FHeight, 2, u'.')
                         + QStringLiteral(" ]"));
    WriteLine(pdf(), "/Parent " + ObjRef(FPageTreeNo));
    if (owner.m_options.Transparency)
        WriteLine(pdf(), "/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>");
    WriteLine(pdf(), "/Resources << ");
    OutPageFonts(pdf(), owner.FPageFontsArray->GetData(FCurrentPageIndex), owner.m_fonts);
    OutPageXObjects(pdf(), *FPOH);
    OutPagePatterns(pdf(), *FPOH);
    WriteLine(pdf(), "/ProcSet [/PDF /Text /ImageC ]");
    WriteLine(pdf(), ">>");
    WriteLine(pdf(), "/Contents " + ObjRef(contentNo));
    if (OnPageEntries) {
        const QByteArray entries = OnPageEntries(FCurrentPageIndex);
        if (!entries.isEmpty())
            WriteLine(pdf(), entries);
    }
    if (m_pageAnnots)
        m_pageAnnots->WriteAsArray(pdf(), "/Annots");
    WriteLine(pdf(), ">>");
    WriteLine(pdf(), "endobj");
    m_pageAnnots = nullptr;
    // With no page open, UseFont still gives a font its number but adds it to no page.
    FPOH->FPageFonts = FPOH->FPatterns = FPOH->FPageXObjects = nullptr;
    // A page written is needed again only by an update that signs it.
    if (!m_root)
        for (TPageByPageReferenceArray *sets :
             {FPageAnnotsArray.get(), FPageXObjectsArray.get(), FPageFontsArray.get(), FPatternsArray.get()})
            sets->Pack(FCurrentPageIndex);
    FPOH->FXObjects = FXObjects.get();
}

// The order matters: the catalog names the outline, form and PDF/A objects, so it follows them,
// and the cross-reference section follows the last object. In an update the fonts, page tree,
// information dictionary, outline and catalog are skipped, and the root's stay in force.
void TvdxPDFDocument::Finish(bool release)
{
    if (!m_pdf)
        throw EPDFExportError(QStringLiteral("The PDF document was not started"));
    // A page left open by a failing writer is closed so the file stays whole.
    if (m_outStream)
        FinishPage();
    if (!m_root) {
        // Fonts wait until the last page is closed, because only then is the set of glyphs used
        // complete.
        if (OnWriteFontObjects)
            OnWriteFontObjects();
        WritePageTree();
        m_catalogPDFA = OnWritePDFAObjects ? OnWritePDFAObjects() : QList<QByteArray>();
        WriteInfoDictionary();
        // Reset for a new file only; an update keeps the number taken from the root, so its
        // trailer names the same encryption dictionary.
        FEncryptNo = 0;
        if (m_encryptor) {
            FEncryptNo = FPOH->UpdateXRef();
            m_encryptor->WriteEncryptDictionary(pdf(), FEncryptNo);
        }
    }
    FOutlinesNo = !m_root && OnWriteOutline ? OnWriteOutline() : 0;
    if (OnWriteAnnotations)
        OnWriteAnnotations();
    FAcroFormNo = OnWriteAcroForm ? OnWriteAcroForm() : 0;
    if (!m_root)
        WriteCatalog();

    // Taken right before the section is written, since startxref must lead to its first byte.
    FStartXRef = CheckedPdfOffset(pdf().pos());
    TCrossReferenceSection &crs = FPOH->CRS();
    crs.PrepareToOut();
    crs.WriteTo(pdf());

    WriteLine(pdf(), "trailer");
    WriteLine(pdf(), "<<");
    // One more than the highest object number, so no number may be drawn after this point.
    WriteLine(pdf(), "/Size " + QByteArray::number(crs.NextId()));
    WriteLine(pdf(), "/Root " + ObjRef(FCatalogDictionaryNo));
    WriteLine(pdf(), "/Info " + ObjRef(FInformationDictionaryNo));
    const QByteArray id = FFileID.toLatin1();
    WriteLine(pdf(), "/ID [<" + id + "><" + id + ">]");
    // Links back to the section the update follows, through which readers find the objects it did
    // not write again.
    if (m_root)
        WriteLine(pdf(), "/Prev " + QByteArray::number(FPrevStartXRef));
    if (FEncryptNo != 0)
        WriteLine(pdf(), "/Encrypt " + ObjRef(FEncryptNo));
    WriteLine(pdf(), ">>");
    WriteLine(pdf(), "startxref");
    WriteLine(pdf(), QByteArray::number(FStartXRef));
    WriteLine(pdf(), "%%EOF");
    if (release)
        Release();
}

// Afterwards StartPage, StartUpdatePage and Finish throw until a new start. Call it on a root only
// when its last update is done.
void TvdxPDFDocument::Release()
{
    m_pdf = nullptr;
    FPOH->FpdfStream = nullptr;
    m_fonts.Clear();
    m_spareContent.reset();
    m_packedContent = QByteArray();
}

void TvdxPDFDocument::WritePageTree()
{
    FPOH->CRS().SetOffset(FPageTreeNo, pdf().pos());
    WriteLine(pdf(), ObjHeader(FPageTreeNo));
    WriteLine(pdf(), "<<");
    WriteLine(pdf(), "/Type /Pages");
    // Readers want the array even when it is empty.
    if (FPagesRef.Count() == 0)
        WriteLine(pdf(), "/Kids [ ]");
    else
        FPagesRef.WriteAsArray(pdf(), "/Kids");
    // The tree is flat, each page a direct child, so the number of kids is also the number of
    // pages.
    WriteLine(pdf(), "/Count " + QByteArray::number(FPagesRef.Count()));
    WriteLine(pdf(), ">>");
    WriteLine(pdf(), "endobj");
}

// The string is encrypted for the information dictionary's object, so that number must be drawn
// first and the result used in that object only.
QByteArray TvdxPDFDocument::PdfDateString() const
{
    return HexAnsiString("D:" + FCreationDateTime.toLatin1(), FInformationDictionaryNo, m_encryptor);
}

void TvdxPDFDocument::WriteInfoDictionary()
{
    FInformationDictionaryNo = FPOH->UpdateXRef();
    const int32_t no = FInformationDictionaryNo;
    WriteLine(pdf(), ObjHeader(no));
    WriteLine(pdf(), "<<");
    WriteLine(pdf(), "/Title " + HexUnicodeString(m_options.Title, no, m_encryptor));
    WriteLine(pdf(), "/Author " + HexUnicodeString(m_options.Author, no, m_encryptor));
    WriteLine(pdf(), "/Subject " + HexUnicodeString(m_options.Subject, no, m_encryptor));
    WriteLine(pdf(), "/Keywords " + HexUnicodeString(m_options.Keywords, no, m_encryptor));
    WriteLine(pdf(), "/Creator " + HexUnicodeString(m_options.Creator, no, m_encryptor));
    WriteLine(pdf(), "/Producer " + HexUnicodeString(m_options.Producer, no, m_encryptor));
    // One string serves both entries, so creation and modification time are equal.
    const QByteArray date = PdfDateString();
    WriteLine(pdf(), "/CreationDate " + date);
    WriteLine(pdf(), "/ModDate " + date);
    WriteLine(pdf(), ">>");
    WriteLine(pdf(), "endobj");
}

void TvdxPDFDocument::WriteCatalog()
{
    FCatalogDictionaryNo = FPOH->UpdateXRef();
    WriteLine(pdf(), ObjHeader(FCatalogDictionaryNo));
    WriteLine(pdf(), "<<");
    WriteLine(pdf(), "/Type /Catalog");
    WriteLine(pdf(), "/Version /" + PDFVersionText(m_options.PDFVersion).toLatin1());
    if (FAcroFormNo != 0)
        WriteLine(pdf(), "/AcroForm " + ObjRef(FAcroFormNo));
    WriteLine(pdf(), "/Pages " + ObjRef(FPageTreeNo));
    // The outline panel is requested by the option alone, even when no outline item was written.
    if (m_options.Outline) {
        WriteLine(pdf(), "/PageMode /UseOutlines");
        // Object 0 is no object: without an item there is no entry at all.
        if (FOutlinesNo != 0)
            WriteLine(pdf(), "/Outlines " + ObjRef(FOutlinesNo));
    } else {
        WriteLine(pdf(), "/PageMode /UseNone");
    }
    // Copied as they are, so each line has to be a complete catalog entry.
    for (const QByteArray &line : std::as_const(m_catalogPDFA))
        WriteLine(pdf(), line);
    WriteLine(pdf(), "/ViewerPreferences <<");
    // Without a title the viewer is left to show the file name.
    if (!m_options.Title.isEmpty())
        WriteLine(pdf(), "/DisplayDocTitle true");
    if (m_options.HideToolbar)
        WriteLine(pdf(), "/HideToolbar true");
    if (m_options.HideMenubar)
        WriteLine(pdf(), "/HideMenubar true");
    if (m_options.HideWindowUI)
        WriteLine(pdf(), "/HideWindowUI true");
    if (m_options.FitWindow)
        WriteLine(pdf(), "/FitWindow true");
    if (m_options.CenterWindow)
        WriteLine(pdf(), "/CenterWindow true");
    // Written only when scaling is off, as viewers scale by their own setting when the entry is
    // absent.
    if (!m_options.PrintScaling)
        WriteLine(pdf(), "/PrintScaling /None");
    // Closes the viewer preferences; the next one closes the catalog.
    WriteLine(pdf(), ">>");
    WriteLine(pdf(), ">>");
    WriteLine(pdf(), "endobj");
}
