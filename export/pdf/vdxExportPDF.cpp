/*
 * Runs the export of a report to a PDF document. Start checks the settings and opens the output,
 * StartPage, ExportObject and FinishPage fill one page after another, and Finish completes the
 * document, signs it where asked and hands the output over. Handlers set in the constructor let
 * m_doc call back for fonts, outline, links, form and PDF/A objects. ViewWriterFor chooses how a
 * view is written, and ExportView and WriteViewBy carry that out. Writing goes to m_pdf, which is
 * the target itself or a working copy that CommitWork copies into the target.
 */
#include "export/pdf/vdxExportPDF.h"

#include "core/vdHashUtils.h"
#include "core/vdxRes.h"
#include "export/pdf/crypto/vdxPDFSignature.h"
#include "export/pdf/emf/vdxPDFViewPictures.h"
#include "export/pdf/vdxExportHelpers.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"
#include "report/vdxClass_signature.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

namespace {

// Points per millimetre for the page rectangle.
constexpr double kPointsPerMM = 2.8346456692913384;

// A NaN or an infinity would spread into the coordinates reckoned from it, so it counts as zero.
double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

double pageNumber(TvdxComponent *page, const char *name)
{
    // A property the page lacks gives an invalid variant, which converts to 0, as does a missing
    // page.
    return page ? finiteOr0(page->property(name).toDouble()) : 0;
}

// Removes the export marks from a view however its export ends.
class ExportingMark {
public:
    ExportingMark(TvdxComponent *c, bool forms) : m_c(c)
    {
        auto s = c->vdComponentState() | TvdxComponent::csVdxExporting;
        if (forms)
            s |= TvdxComponent::csVdxInteractiveForms;
        c->SetvdComponentState(s);
    }
    ~ExportingMark()
    {
        auto s = m_c->vdComponentState();
        // Both flags are cleared, whether or not this object set them, so marks on the same view
        // must not be nested: the inner one would end the outer one's effect.
        s &= ~TvdxComponent::TvdxComponentState(TvdxComponent::csVdxExporting | TvdxComponent::csVdxInteractiveForms);
        m_c->SetvdComponentState(s);
    }
    // The destructor of a copy would clear the flags while the export is still going on.
    ExportingMark(const ExportingMark &) = delete;
    ExportingMark &operator=(const ExportingMark &) = delete;

private:
    // Not owned; the view has to outlive the mark.
    TvdxComponent *m_c;
};

} // namespace

TvdxPDFExport::TvdxPDFExport(TvdComponent *owner, bool noRegister) : TvdxBaseDialogExportFilter(owner, noRegister)
{
    SetDefaultExt(QStringLiteral(".pdf"));
    SetFilterDesc(GetResStr(8707));
    FSignatureInfoList = std::make_unique<TSignatureInfoList>(this);
    // The handlers capture this filter, so they are valid only as long as it lives; the destructor
    // takes them out again.
    m_doc.OnWriteFontObjects = [this] { WriteFontObjects(); };
    m_doc.OnWriteOutline = [this]() -> int32_t {
        if (!Outline() || !Report() || !Report()->PreviewPages())
            return 0;
        TvdxCustomPreviewPages *pages = Report()->PreviewPages();
        return m_links.WriteOutline(*m_pdf, pages->Outline(), PageNumbers(), pages->Count());
    };
    m_doc.OnWriteAnnotations = [this] {
        if (m_links.HasLinks())
            m_links.WriteLinkAnnots(*m_pdf, Tagged() ? m_structTree.ObjectKeys() : QHash<int32_t, int>());
    };
    m_doc.OnFinishPage = [this](int pageIndex, int32_t pageNo) { WritePageSignature(pageIndex, pageNo); };
    // A tagged page leads to its elements through the parent tree (an
    // update writes the page again with the same key).
    m_doc.OnPageEntries = [this](int pageIndex) -> QByteArray {
        if (!FRoot->Tagged() || !FRoot->m_structTree.HasContent(pageIndex))
            return QByteArray();
        return "/StructParents " + QByteArray::number(pageIndex);
    };
    m_doc.OnWriteAcroForm = [this] { return WriteAcroForm(); };
    m_doc.OnWritePDFAObjects = [this]() -> QList<QByteArray> {
        if (!IsPDFA())
            return {};
        TPDFObjectsHelper &poh = m_doc.POH();
        m_pdfa.WriteEmbeddedFiles(poh, Compressed());
        m_pdfa.WriteStructTree(poh, Tagged() ? &m_structTree : nullptr, m_doc.PageCount());
        const TvdxPDFDocumentOptions &o = m_doc.Options();
        TvdxXMPValues values;
        values.Title = o.Title;
        values.Author = o.Author;
        values.Subject = o.Subject;
        values.Keywords = o.Keywords;
        values.Creator = o.Creator;
        values.Producer = o.Producer;
        values.CreationDateTimeMeta = m_doc.CreationDateTimeMeta();
        values.PDFVersion = PDFVersionText(o.PDFVersion);
        values.FileID = m_doc.FileID();
        // This counts on the enumeration listing an A and a B level in turn for each part. Index 0
        // gives part 1 and "A", index 3 gives part 2 and "B"; a value put in between would shift
        // the levels behind it.
        const int index = int(FPDFStandard) - 1; // psPDFA_1a first
        values.Part = QString::number(index / 2 + 1);
        values.Conformance = index % 2 == 0 ? QStringLiteral("A") : QStringLiteral("B");
        m_pdfa.WriteMetadata(poh, values, Compressed());
        m_pdfa.WriteOutputIntent(poh, Compressed());
        return m_pdfa.CatalogEntries();
    };
}

void TvdxPDFExport::AddEmbeddedFile(const QString &name, const QString &description, const QDateTime &modDate,
                                    TEmbeddedRelation relation, const QString &mime,
                                    std::unique_ptr<QIODevice> fileStream)
{
    // The stream's ownership passes on to m_pdfa. Start refuses the export when files are attached
    // under a PDF/A standard other than PDF/A-3, and ClearResources drops them.
    m_pdfa.AddEmbeddedFile(name, description, modDate, relation, mime, std::move(fileStream));
}

void TvdxPDFExport::AddEmbeddedXML(const QString &name, const QString &description, const QDateTime &modDate,
                                   std::unique_ptr<QIODevice> fileStream, TZUGFeRD_ConformanceLevel level,
                                   const QString &zugferdDescription)
{
    m_pdfa.AddEmbeddedXML(name, description, modDate, std::move(fileStream), level, zugferdDescription);
}

TvdxPDFExport::~TvdxPDFExport()
{
    // The handlers go first, so that nothing m_doc does while it is taken down can call into a
    // filter already half destroyed.
    m_doc.OnWriteFontObjects = nullptr;
    m_doc.OnWriteOutline = nullptr;
    m_doc.OnWriteAnnotations = nullptr;
    m_doc.OnWritePDFAObjects = nullptr;
    m_doc.OnFinishPage = nullptr;
    m_doc.OnPageEntries = nullptr;
    m_doc.OnWriteAcroForm = nullptr;
    FIncrementalExport.reset();
    // An output still open here belongs to an export that did not reach its end, so it is let go
    // without a commit.
    ReleaseOutput(false);
}

QString TvdxPDFExport::GetDescription() { return GetResStrByName(QStringLiteral("PDFexport")); }

// ---- properties --------------------------------------------------------------------------

void TvdxPDFExport::SetEmbeddedFonts(bool v) { FEmbeddedFonts = v || IsPDFA(); }

void TvdxPDFExport::SetInteractiveForms(bool v)
{
    // The wish is kept apart from its effect, so that Start can warn when a PDF/A standard leaves
    // the fields out.
    FInteractiveFormsAsked = v;
    const TPDFVersion ver = PDFVersion();
    FInteractiveForms = v && ver != TPDFVersion::pv14 && FPDFStandard == TPDFStandard::psNone;
}

void TvdxPDFExport::SetPictureDPI(int v)
{
    // A fixed resolution and the original images exclude each other, and the setter called last
    // wins. Negative values become 0, which sets no resolution and leaves the other option alone.
    FPictureDPI = std::max(v, 0);
    if (FPictureDPI > 0)
        FSaveOriginalImages = false;
}

void TvdxPDFExport::SetSaveOriginalImages(bool v)
{
    // Counterpart of SetPictureDPI: keeping the original images clears a resolution set before.
    FSaveOriginalImages = v;
    if (v)
        FPictureDPI = 0;
}

// Values beyond the range move to its nearer end: 5 becomes 2 and -1 becomes 0.
void TvdxPDFExport::SetCurvePrecision(int v) { FCurvePrecision = std::clamp(v, 0, 2); }

// PDF/A-1 allows no transparency. The wish is dropped here if the standard is already set, and
// SetPDFStandard clears the option if the standard comes later.
void TvdxPDFExport::SetTransparency(bool v) { m_doc.Options().Transparency = v && !IsPDFA_1(); }

void TvdxPDFExport::SetPDFVersion(TPDFVersion v)
{
    // Under PDF/A the standard has fixed the version, so a request for another one is ignored.
    if (!IsPDFA())
        m_doc.Options().PDFVersion = v;
}

void TvdxPDFExport::SetPDFStandard(TPDFStandard s)
{
    // The standard has to be stored first, because the tests below read it. Going back to psNone
    // restores nothing: the version, the font embedding and the transparency stay as the last
    // standard left them.
    FPDFStandard = s;
    if (IsPDFA_1())
        m_doc.Options().PDFVersion = TPDFVersion::pv14;
    else if (IsPDFA())
        m_doc.Options().PDFVersion = TPDFVersion::pv17;
    if (IsPDFA())
        FEmbeddedFonts = true;
    if (IsPDFA_1())
        m_doc.Options().Transparency = false;
    FPdfA = IsPDFA();
}

// The plain switch stands for PDF/A-2a; another level has to be chosen through SetPDFStandard.
void TvdxPDFExport::SetPdfA(bool v) { SetPDFStandard(v ? TPDFStandard::psPDFA_2a : TPDFStandard::psNone); }

// ---- geometry ------------------------------------------------------------------------------

QString TvdxPDFExport::PdfPointStr(double x, double y) const { return PointToStr(PdfPoint(x, y), 3); }

QString TvdxPDFExport::PdfLengthStr(double length) { return FloatToPDFStr(3, ToPoints(length)); }

TPdfRect TvdxPDFExport::ViewToPdfRect(TvdxView *view) const
{
    const double l = double(view->AbsLeft()), t = double(view->AbsTop());
    // The shadow is part of the view's width and height but not of its body: a view 100 pixels
    // wide with a shadow of 4 gives a rectangle made from 96.
    const double shadow = view->ShadowSize();
    return TPdfRect{PdfX(l), PdfY(t), PdfX(l + double(view->Width()) - shadow),
                    PdfY(t + double(view->Height()) - shadow)};
}

TPdfRect TvdxPDFExport::ViewFrameRect(TvdxView *view, bool inner) const
{
    TvdxFrame *frame = view->Frame();
    const auto typ = frame->Typ();
    // How far a drawn side moves, in pixels: out by half the line, in by all of it.
    auto allowance = [&](TvdxFrameLine *line, TvdxFrame::TvdxFrameType side) -> double {
        // A side without a line stays on the view's edge. Positive results move a side out and
        // negative ones in: a single line of width 2 gives 1 outside and -2 inside, a double one
        // 3.3 and -4.3.
        if (!typ.testFlag(side))
            return 0;
        const double w = line->Width();
        const bool dbl = line->Style() == TvdxFrameLine::fsDouble;
        if (inner)
            return -(dbl ? 2 * w + 0.3 : w);
        return dbl ? 1.5 * w + 0.3 : w / 2;
    };
    const double aL = allowance(frame->LeftLine(), TvdxFrame::ftLeft);
    const double aT = allowance(frame->TopLine(), TvdxFrame::ftTop);
    const double aR = allowance(frame->RightLine(), TvdxFrame::ftRight);
    const double aB = allowance(frame->BottomLine(), TvdxFrame::ftBottom);
    const double shadow = view->ShadowSize();
    const double l = double(view->AbsLeft()), t = double(view->AbsTop());
    return TPdfRect{PdfX(l - aL), PdfY(t - aT), PdfX(l + double(view->Width()) + aR - shadow),
                    PdfY(t + double(view->Height()) + aB - shadow)};
}

// ---- which writer --------------------------------------------------------------------------

bool TvdxPDFExport::IsInteractiveField(TvdxView *view) const
{
    // The version or standard may have changed after the option was set.
    const bool allowed = PDFVersion() != TPDFVersion::pv14 && FPDFStandard == TPDFStandard::psNone;
    // The classes are tested by name, so the compiler does not notice when one is renamed; these
    // strings have to follow.
    return FInteractiveForms && allowed && view->Editable().testFlag(TvdxComponent::ferAllowInExport)
           && (view->inherits("TvdxCustomMemoView") || view->inherits("TvdxCheckBoxView")
               || view->inherits("TvdxListBoxView") || view->inherits("TvdxComboBoxView"));
}

bool TvdxPDFExport::IsPlainTextMemo(TvdxView *view)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
    // Rotation, character spacing or a tag that is understood rules out the plain text writer.
    // Tags count only where the memo allows them; otherwise they are ordinary characters.
    return memo && memo->ReducedAngle() == 0 && memo->CharSpacing() == 0
           && !(memo->AllowHTMLTags() && HasSupportedTag(memo->Text()));
}

TvdxPDFViewWriter TvdxPDFExport::ViewWriterFor(TvdxView *view) const
{
    using W = TvdxPDFViewWriter;
    // The first match wins, so the order of the tests matters. Editable list controls come before
    // the list and combo box texts, which would otherwise take them when they are not exportable
    // as a metafile.
    const bool field = IsInteractiveField(view);
    if (view->inherits("TvdxCustomListControlView") && field)
        return W::vwChoiceField;
    const bool emf = view->IsEMFExportable();
    if (view->inherits("TvdxListBoxView") && !emf)
        return W::vwListBoxText;
    if (view->inherits("TvdxComboBoxView") && !emf)
        return W::vwComboBoxText;
    // Plain memos are taken before the metafile test, also when they are fields; WriteViewBy then
    // makes the field. So vwTextField is left for memos with rotation, character spacing or tags.
    if (IsPlainTextMemo(view))
        return W::vwText;
    if (qobject_cast<TvdxCustomLineView *>(view))
        return W::vwLine;
    if (qobject_cast<TvdxShapeView *>(view))
        return W::vwShape;
    if (qobject_cast<TvdxDigitalSignatureView *>(view))
        return W::vwSignature;
    const bool checkBox = view->inherits("TvdxCheckBoxView");
    if (emf) {
        if (field && qobject_cast<TvdxCustomMemoView *>(view))
            return W::vwTextField;
        if (field && checkBox)
            return W::vwCheckBoxField;
        return W::vwMetafile;
    }
    if (checkBox)
        return field ? W::vwCheckBoxField : W::vwCheckBox;
    auto *picture = qobject_cast<TvdxPictureView *>(view);
    // The page background picture is drawn only if the export wants backgrounds and the page shows
    // its picture.
    if (picture && view->Name() == QLatin1String("_pagebackground") && !(FBackground && m_page.FBackPictureVisible))
        return W::vwNone;
    // An empty size is tested this late because a line may well have no width or no height, and
    // lines have been answered above.
    if (view->Width() == 0 || view->Height() == 0)
        return W::vwNone;
    if (picture && view->Editable().testFlag(TvdxComponent::ferAllowInExport))
        return W::vwImageButton;
    return W::vwPicture;
}

// ---- the run -------------------------------------------------------------------------------

bool TvdxPDFExport::Start()
{
    // Lets go of whatever an earlier run left open before the settings are looked at, so a refusal
    // below leaves no old output behind.
    ReleaseOutput(false);
    FPageOpen = false;
    if (FileName().isEmpty() && !Stream())
        return false;
    // PDF/A-1 allows no attached files and PDF/A-2 PDF/A files only: the
    // export refuses rather than write a file that claims a level it breaks.
    if (IsPDFA() && !IsPDFA3Standard(FPDFStandard) && m_pdfa.EmbeddedFileCount() > 0) {
        if (Report())
            Report()->AddError(QStringLiteral("%1 documents cannot carry attached files such as \"%2\"; choose "
                                              "PDF/A-3b to attach them")
                                   .arg(PDFStandardText(FPDFStandard), m_pdfa.EmbeddedFileName(0)));
        return false;
    }
    // PDF/A allows no encryption: a password is refused, not dropped, so no
    // one takes the file for protected.
    if (IsPDFA() && (!FOwnerPassword.isEmpty() || !FUserPassword.isEmpty())) {
        if (Report())
            Report()->AddError(QStringLiteral("%1 documents cannot be encrypted: remove the user and owner passwords "
                                              "or choose no PDF/A standard")
                                   .arg(PDFStandardText(FPDFStandard)));
        return false;
    }
    // One password is enough to turn encryption on; PDF/A has been refused above in that case.
    FProtection = !FOwnerPassword.isEmpty() || !FUserPassword.isEmpty();
    if (IsPDFA())
        FEmbeddedFonts = true;
    FSignatureInfoList->GetOldDigitalSignDataFromExport();
    // Every export is a new document: no entry is taken yet, also when the
    // filter runs again.
    for (int i = 0; i < FSignatureInfoList->Count(); ++i) {
        // The entry is worked on as a copy, so the cleared flag has to be stored back.
        TSignatureData d = FSignatureInfoList->GetData(i);
        d.Used = false;
        FSignatureInfoList->SetData(i, d);
    }
    FSignatureExists = false;
    FSignature.reset();
    FIncrementalExport.reset();
    FSignaturePageIndex = FSignatureDocPage = -1;
    // Finish takes a zero FByteRangeIndex to mean that there is no byte range to patch, so a value
    // from an earlier run must not survive.
    FByteRangeIndex = FContentPosition = FContentEndPosition = 0;
    FAcroFormsRefs.Clear();
    FInteractiveFormDictionaryNo = 0;
    FZapfDingbatsNo = 0;
    FAcroFormFontsText.clear();
    FCurrentPreparedPage = -1;
    FCancelReason.clear();
    FExportErrors = 0;
    // Errors already listed are remembered, so that ErrorsNoted can tell those of this run from
    // older ones.
    FErrorsAtStart = Report() ? Report()->Errors() : QStringList();
    FWarnings.clear();
    // PDF/A keeps no form fields: their views are drawn as page content,
    // and the user hears so rather than finding a form without fields.
    if (IsPDFA() && FInteractiveFormsAsked)
        FWarnings.append(QStringLiteral("%1 documents hold no interactive form fields: the editable views are written "
                                        "as page content; choose no PDF/A standard to keep them as fields")
                             .arg(PDFStandardText(FPDFStandard)));
    m_structTree.Clear();
    FTagGroups.clear();
    FTagMode = 0;
    try {
        // A stream set by the caller goes before the file name. FTransport then stays null, which
        // is how ReleaseOutput knows that the stream is not the filter's to free.
        if (Stream()) {
            m_target = Stream();
        } else {
            FTransport = IOTransport() ? IOTransport() : DefaultIOTransport();
            FTransport->FilterAccess = faWrite;
            m_target = FTransport->GetStream(FileName());
            if (!m_target)
                throw EPDFExportError(QStringLiteral("Cannot create the file \"%1\"").arg(FileName()));
        }
        m_pdf = m_target;
        // Signing reads the file back: an output that cannot be read (a file
        // being saved) gets a working copy that goes out at the end.
        if (!m_target->isReadable() || m_target->isSequential()) {
            auto work = std::make_unique<QTemporaryFile>();
            if (!work->open())
                throw EPDFExportError(QStringLiteral("Cannot create a temporary file for the PDF document"));
            // Nameless from here on: a run ended by a signal leaves nothing behind.
            QFile::remove(work->fileName());
            m_work = std::move(work);
            m_pdf = m_work.get();
        }
        // With FFixedDateTime and FFixedID set, neither the clock nor a new ID comes in here.
        const QDateTime now = FFixedDateTime.isValid() ? FFixedDateTime : QDateTime::currentDateTime();
        const QString id = FFixedID.isEmpty() ? NewDocumentID() : FFixedID;
        // The keys are derived from the document ID, so the ID is settled first and the same one
        // goes to m_doc.Start. With another ID in the file a reader could not work out the key
        // again.
        if (FProtection)
            m_security.MakeEncryptionKeys(FUserPassword, FOwnerPassword, FProtectionFlags,
                                          MD5HexOfString(id.toLatin1()).toLatin1());
        m_doc.SetEncryptor(FProtection ? &m_security : nullptr);
        m_doc.Start(m_pdf, now, id);
        m_doc.POH().FEncKey = FProtection ? m_security.FEncKey() : QByteArray();
        m_links.Clear();
        FAcroFonts.clear();
        FPDFState.reset();
        m_links.SetContext({&m_doc.POH(), FProtection ? &m_security : nullptr, IsPDFA()});
        // Text goes out as glyph indices of the font's own file (Identity-H);
        // a reader can draw them from that file only, so the subset goes in
        // whether or not EmbeddedFonts asks for it.
        m_doc.POH().FEmbedded = true;
        m_doc.POH().FQuality = FQuality;
    } catch (const Exception &e) {
        // The export loop only learns False; the reason goes to the error list.
        if (Report())
            Report()->AddError(e.message());
        ReleaseOutput(false);
        return false;
    }
    FLastColor = clNone;
    FLastColorResult.clear();
    return true;
}

void TvdxPDFExport::PageSizePx(TvdxComponent *page, double &w, double &h)
{
    w = page ? finiteOr0(double(page->Width())) : 0;
    h = page ? finiteOr0(double(page->Height())) : 0;
    // The page's width and height in pixels are whole; the paper's size in
    // millimetres is exact (A4 is 595.28 by 841.89 points, not 595.5 by 842.25).
    if (auto *rp = qobject_cast<TvdxReportPage *>(page)) {
        // Millimetres become pixels at 96 to the inch. The exact size is taken only within one
        // pixel of the whole one: 210 mm gives 793.70 beside 794 and is used, while a page whose
        // size differs from its paper keeps its own.
        const double pw = finiteOr0(double(rp->PaperWidth())) * 96 / 25.4;
        const double ph = finiteOr0(double(rp->PaperHeight())) * 96 / 25.4;
        if (pw > 0 && std::fabs(pw - w) < 1)
            w = pw;
        if (ph > 0 && std::fabs(ph - h) < 1)
            h = ph;
    }
}

void TvdxPDFExport::SetPageGeometry(TvdxComponent *page, int index, double w, double h)
{
    // Starting from a fresh object keeps the last page's picture settings from reaching a page
    // without those properties.
    m_page = TvdxPDFPage();
    if (page) {
        m_page.FBackPictureVisible = page->property("BackPictureVisible").toBool();
        m_page.FBackPictureStretched = page->property("BackPictureStretched").toBool();
    }
    // 96 pixels and 72 points both make an inch, hence the factor 0.75.
    FWidth = w * 0.75;
    FHeight = h * 0.75;
    m_page.FHeight = FHeight;
    const double left = pageNumber(page, "LeftMargin"), right = pageNumber(page, "RightMargin");
    const double top = pageNumber(page, "TopMargin"), bottom = pageNumber(page, "BottomMargin");
    // The export loop has moved the page to its margins already; this is on top.
    FMarginLeft = left * 0.05;
    FMarginTop = top * 0.05;
    // With mirrored margins an odd index swaps the sides: left 20 and right 10 become left 10 and
    // right 20.
    const bool mirror = page && page->property("MirrorMargins").toBool() && index % 2 == 1;
    const double pl = mirror ? right : left, pr = mirror ? left : right;
    // PDF measures upwards from the bottom edge. With margins of 10 mm on a page 841.89 points
    // high, the top side lies at 813.54 and the bottom side at 28.35.
    FPageRect = TPdfRect{pl * kPointsPerMM + 0.5, FHeight - top * kPointsPerMM, FWidth - pr * kPointsPerMM + 0.5,
                         bottom * kPointsPerMM};
}

void TvdxPDFExport::StartPage(TvdxComponent *page, int index)
{
    // Without an output, as after a failed Start, no page is opened, and ExportObject and
    // FinishPage then do nothing either.
    if (!m_pdf)
        return;
    double w = 0, h = 0;
    PageSizePx(page, w, h);
    // The page has to be started before the lines below ask m_doc for its content and its page
    // number.
    m_doc.StartPage(w, h);
    FPageOpen = true;
    m_textState.Reset(&m_doc.Content());
    FCurrentPreparedPage = index;
    SetPageGeometry(page, index, w, h);
    // FHeight and FMarginTop have just been set for this page by SetPageGeometry; called earlier,
    // this would record the values of the page before.
    m_links.AddPage(index, m_doc.CurrentPageNo(), FHeight, FMarginTop);
    FTagGroups.clear();
    FTagMode = 0;

    if (!page)
        return;
    if (FBackground) {
        // A page without the property gives an invalid variant and clNone means no fill; both
        // leave the paper bare.
        const QVariant color = page->property("Color");
        if (color.isValid() && TColor(color.toInt()) != clNone)
            WritePageBackground(FPageRect, TColor(color.toInt()));
    }
    // The frame follows the background, so that the fill does not cover its lines.
    if (auto *frame = page->property("Frame").value<TvdxFrame *>())
        WriteFrame(frame, FPageRect);
}

void TvdxPDFExport::ExportObject(TvdxComponent *obj)
{
    auto *view = qobject_cast<TvdxView *>(obj);
    if (!view || !FPageOpen)
        return;
    // A view goes out if it is marked for export, or if it is not printable and the filter is set
    // to export such views as well.
    if (!((ExportNotPrintable() && !view->Printable()) || view->Visibility().testFlag(TvdxView::vsExport)))
        return;
    // The mark has to live until ExportView is done; its destructor also runs when a writer
    // raises.
    ExportingMark mark(view, FInteractiveForms);
    ExportView(view);
}

void TvdxPDFExport::ExportView(TvdxView *view)
{
    const TPdfRect r = ViewToPdfRect(view);
    FStRect = r;
    // An incremental update adds a signature and nothing else.
    const size_t linksBefore = m_links.Annots().size();
    if (!IsIncrementalUpdate() && (!view->Hyperlink()->Value().isEmpty() || !view->URL().isEmpty()))
        AddLinks(view);

    const TvdxPDFViewWriter writer = ViewWriterFor(view);
    const TContentMark mark = BeginViewMark(view, writer);
    // Links added from linksBefore on belong to this view. They can be tagged only now, because
    // the mark they are tied to did not exist when AddLinks ran.
    TagLinks(mark, linksBefore);
    try {
        switch (writer) {
        case TvdxPDFViewWriter::vwLine: WriteLineView(static_cast<TvdxCustomLineView *>(view)); break;
        case TvdxPDFViewWriter::vwShape: WriteShapeView(static_cast<TvdxShapeView *>(view)); break;
        case TvdxPDFViewWriter::vwTextField:
            // Later output covers earlier output in PDF, so the fill comes first and the frame
            // last.
            WriteFill(view);
            WriteViewBy(writer, view);
            WriteFrame(view->Frame(), r);
            break;
        case TvdxPDFViewWriter::vwNone: break;
        default: WriteViewBy(writer, view); break;
        }
    } catch (const EPDFTextGlyphError &e) {
        // The text code does not name the view, so its name is put in front of the message here.
        throw EPDFExportError(QStringLiteral("\"%1\": %2").arg(view->Name(), e.message()));
    }
    EndMark(mark);
}

void TvdxPDFExport::WriteViewBy(TvdxPDFViewWriter writer, TvdxView *view)
{
    switch (writer) {
    case TvdxPDFViewWriter::vwText:
        if (IsInteractiveField(view)) {
            // The text lives in the field; the page keeps fill and frame.
            WriteTextField(view, false);
            WriteFill(view);
            WriteFrame(view->Frame(), ViewToPdfRect(view));
        } else {
            WriteText(view);
        }
        break;
    case TvdxPDFViewWriter::vwPicture: OutPicture(*this, m_doc, view); break;
    case TvdxPDFViewWriter::vwMetafile: DrawViewAsMetafile(*this, m_doc, view, false); break;
    case TvdxPDFViewWriter::vwTextField: WriteTextField(view, true); break;
    case TvdxPDFViewWriter::vwCheckBoxField:
        WriteCheckBoxField(view, view->IsEMFExportable());
        break;
    case TvdxPDFViewWriter::vwCheckBox: DrawCheckBox(view, false); break;
    case TvdxPDFViewWriter::vwChoiceField: WriteChoiceField(view); break;
    case TvdxPDFViewWriter::vwListBoxText: DrawListBoxText(view, false); break;
    case TvdxPDFViewWriter::vwComboBoxText: DrawComboBoxText(view, false); break;
    case TvdxPDFViewWriter::vwImageButton: WriteImageButton(view); break;
    case TvdxPDFViewWriter::vwSignature: ExportSignatureView(static_cast<TvdxDigitalSignatureView *>(view)); break;
    // vwLine, vwShape and vwNone have no case here: ExportView calls the writers of the first two
    // itself and draws nothing for the third.
    default: break;
    }
}

void TvdxPDFExport::AddLinks(TvdxView *view)
{
    // Without an annotation array for the page the links are left out.
    if (TReferenceArray *annots = m_doc.PageAnnots())
        m_links.AddLinks(view, StRect(), *annots, Report() ? Report()->PreviewPages() : nullptr);
}

void TvdxPDFExport::WriteFontObjects()
{
    TPDFGLobalFonts &fonts = m_doc.Fonts();
    for (int i = 0; i < fonts.Count(); ++i) {
        TvdxPDFFont &font = *fonts.Get(i);
        // A font that drew nothing (its text all went to fallback fonts)
        // was never reserved: nothing refers to it.
        if (!font.Saved())
            continue;
        // The free function of the same name writes the font and fills this text if the font's
        // program cannot be embedded. It needs the leading colons, because the member function
        // hides it.
        QString why;
        ::WriteFontObjects(m_doc.POH(), font, Compressed(), IsPDFA_1(), &why);
        if (!font.EmbeddingWarning().isEmpty())
            FWarnings.append(font.EmbeddingWarning());
        if (why.isEmpty())
            continue;
        // The file is still good to read, its text drawn with whatever font
        // a reader finds; no PDF/A file may go without a font's program.
        const QString message = QStringLiteral("The font \"%1\" (%2) cannot be embedded: %3; its text may not show")
                                    .arg(font.SourceFont().Name(), font.FontFilePath(), why);
        if (IsPDFA())
            throw EPDFExportError(message);
        FWarnings.append(message);
    }
}

void TvdxPDFExport::FinishPage(TvdxComponent *page, int index)
{
    Q_UNUSED(page)
    Q_UNUSED(index)
    if (!FPageOpen)
        return;
    // The flag falls before m_doc finishes the page, so if that raises, a further call does not
    // finish the page again and ExportObject adds nothing to it.
    FPageOpen = false;
    m_doc.FinishPage();
}

void TvdxPDFExport::Finish()
{
    // After a failed Start there is nothing to finish.
    if (!m_pdf)
        return;
    FPageOpen = false;
    try {
        // A certificate stopped the export: no document without its signature.
        if (!IsIncrementalUpdate() && !FCancelReason.isEmpty())
            throw EPDFExportError(FCancelReason);
        // A picture that did not draw, a page whose stored values could not
        // be read: the document would not be the report.
        if (!IsIncrementalUpdate() && ErrorsNoted())
            throw EPDFExportError(
                QStringLiteral("The PDF is not written: the errors listed came up while it was made"));
        // The document has to be complete before it is signed, because the signature covers the
        // bytes of the file.
        m_doc.Finish(false);
        if (IsSignatureExists(SignatureKinds({TvdxDigitalSignatureView::skInvisible, TvdxDigitalSignatureView::skVisible}))
            && FByteRangeIndex != 0) {
            // The byte range itself lies within the signed bytes, so it is patched first; changed
            // afterwards, it would break the signature.
            PatchByteRange();
            SignDocument();
        }
        FSignature.reset();
        // An update has to build on the finished and signed bytes, since a signature holds only
        // while the bytes it covers stay unchanged.
        if (FIncrementalExport)
            ExecuteIncremental();
        // The certificate of an update stopped it after the pages were done.
        if (!IsIncrementalUpdate() && !FCancelReason.isEmpty())
            throw EPDFExportError(FCancelReason);
        m_doc.Release();
        // An incremental update does not commit and, further down, lets go of m_pdf without
        // releasing the output.
        if (!IsIncrementalUpdate())
            CommitWork();
    } catch (...) {
        m_doc.Release();
        FSignature.reset();
        FIncrementalExport.reset();
        if (IsIncrementalUpdate()) {
            m_pdf = nullptr;
        } else if (auto *file = FTransport ? dynamic_cast<TvdAtomicFile *>(m_target) : nullptr) {
            // A file that could not be finished is not left behind half written.
            file->discard();
            ReleaseOutput(false);
        } else {
            // A caller's stream gets what was written, as without a working
            // copy; a document stopped for its signature goes nowhere.
            try {
                // A failure in this copy is swallowed, so that the exception that led here is the
                // one passed on at the end.
                if (FCancelReason.isEmpty())
                    CommitWork();
            } catch (const Exception &) {
            }
            ReleaseOutput(false);
        }
        throw;
    }
    if (IsIncrementalUpdate()) {
        m_pdf = nullptr;
        return;
    }
    // This stands outside the try block: when the transport cannot commit, its exception goes
    // straight to the caller.
    ReleaseOutput(true);
}

bool TvdxPDFExport::NeedsWholeReport(TvdxReport *report)
{
    if (!report)
        return false;
    int signatures = 0;
    for (TvdxComponent *c : report->GetAllObjects()) {
        // A single signature does not call for the whole report; the second one found ends the
        // search.
        if (qobject_cast<TvdxDigitalSignatureView *>(c) && ++signatures > 1)
            return true;
        auto *view = qobject_cast<TvdxView *>(c);
        if (!view)
            continue;
        // Value and expression are filled in while preparing: the kind tells.
        const TvdxHyperlink *h = view->Hyperlink();
        // A URL such as "#chapter" points into the document and counts whatever the link's kind
        // says.
        if ((h && h->Kind() == TvdxHyperlink::hkAnchor) || view->URL().startsWith(u'#'))
            return true;
    }
    return false;
}

void TvdxPDFExport::NoteExportError(const QString &message)
{
    // The counter makes ErrorsNoted answer True also without a report, or when the report's list
    // already held the same text or is cleared later.
    ++FExportErrors;
    if (Report())
        Report()->AddError(message);
}

bool TvdxPDFExport::ErrorsNoted() const
{
    if (FExportErrors > 0)
        return true;
    if (!Report())
        return false;
    // The list is a sorted set that preparing may clear: what is new counts.
    const QStringList now = Report()->Errors();
    // With A listed at the start, a list of A and B now counts as an error, while A alone or an
    // empty list does not.
    return std::any_of(now.begin(), now.end(), [this](const QString &e) { return !FErrorsAtStart.contains(e); });
}

void TvdxPDFExport::Abandon()
{
    // The first reason stays. Nothing stops at once: Finish raises the reason instead of
    // completing the document.
    if (FCancelReason.isEmpty())
        FCancelReason = QStringLiteral("The PDF is not written: the report could not be prepared to its end");
}

void TvdxPDFExport::ClearResources()
{
    TvdxBaseDialogExportFilter::ClearResources();
    m_pdfa.ClearEmbeddedFiles();
    ReleaseOutput(false);
    FPageOpen = false;
}

void TvdxPDFExport::CommitWork()
{
    // Without a working copy the document went straight into the target and there is nothing to
    // copy.
    if (!m_work || !m_target)
        return;
    m_work->seek(0);
    // A small document needs no megabyte to pass through.
    const qint64 size = m_work->size();
    // The buffer takes the document's size, kept between one byte and 1 MiB: 5000 bytes get 5000,
    // an empty file gets 1 and a file of 3 MiB goes in pieces.
    QByteArray piece(int(std::clamp<qint64>(size, 1, 1 << 20)), Qt::Uninitialized);
    for (;;) {
        const qint64 n = m_work->read(piece.data(), piece.size());
        if (n < 0)
            throw EPDFWriteError(QStringLiteral("Cannot read the PDF working file back"));
        if (n == 0)
            break;
        // A short write counts as a failure, because the rest of the piece would be missing from
        // the document.
        if (m_target->write(piece.constData(), n) != n)
            throw EPDFWriteError(QStringLiteral("Cannot write the PDF document: %1").arg(m_target->errorString()));
    }
    // Dropping the copy also turns a second call into one that does nothing.
    m_work.reset();
}

void TvdxPDFExport::ReleaseOutput(bool commit)
{
    // The pointers are taken over and the members cleared first, so if the transport raises below,
    // a later call finds nothing to release a second time.
    QIODevice *o = m_target;
    TvdxCustomIOTransport *transport = FTransport;
    m_pdf = nullptr;
    m_target = nullptr;
    m_work.reset();
    FTransport = nullptr;
    if (!o || !transport)
        return; // a caller's stream stays the caller's
    // A file transport commits the file here and raises when it cannot.
    if (!commit || !transport->DoFilterProcessStream(o, this))
        transport->FreeStream(o);
}

QByteArray TvdxPDFExport::PageContent() const
{
    if (!FPageOpen)
        return QByteArray();
    // The buffer is only read; the cast is there because OutStream cannot be called on a const
    // document. Output that is not a QBuffer gives an empty result.
    auto *buffer = qobject_cast<QBuffer *>(&const_cast<TvdxPDFDocument &>(m_doc).OutStream());
    return buffer ? buffer->data() : QByteArray();
}
