// The PDF export filter: one PDF file per export, one page per prepared page.
// It owns the document structure for the export and writes each view's
// graphics into the page content; text, pictures, metafile replay, form
// fields, links and signatures go to the writers of their own (the
// WriteViewBy and AddLinks seams).
#pragma once
#include "export/pdf/vdxExportPDFDocument.h"
#include "export/pdf/emf/vdxPDFImages.h"
#include "export/pdf/pdfa/vdxPDFA.h"
#include "export/pdf/links/vdxPDFOutlineLinks.h"
#include "export/pdf/security/vdxPDFSecurity.h"
#include "export/pdf/vdxExportPDFForms.h"
#include "export/pdf/vdxPDFTextState.h"
#include "export/pdf/signature/vdxPDFSignatureInfo.h"
#include "report/vdxClass_fill.h"
#include "report/vdxExportBaseDialog.h"

#include <QHash>
#include <QPointF>
#include <QString>
#include <memory>
#include <vector>

class TIncrementalExport;
class TVector_ExtTextOut;
class TvdxDigitalSignatureView;
class TvdxPDFSignature;
class TvdxCustomLineView;
class TvdxCustomMemoView;
class TvdxFrame;
class TvdxFrameLine;
class TvdxShapeView;
class TvdxView;

// The writer a view goes to, in the order the rows are tested.
enum class TvdxPDFViewWriter {
    vwChoiceField,
    vwListBoxText,
    vwComboBoxText,
    vwText,
    vwLine,
    vwShape,
    vwSignature,
    vwTextField, // fill, field, frame
    vwCheckBoxField,
    vwMetafile,
    vwCheckBox,
    vwImageButton,
    vwPicture,
    vwNone // not drawn (an empty view, a hidden page background)
};

// One exported page.
struct TvdxPDFPage {
    bool FBackPictureVisible = false;
    bool FBackPictureStretched = false;
    double FHeight = 0;
};

class TvdxPDFExport : public TvdxBaseDialogExportFilter {
    Q_OBJECT
    // Published in the order templates store them.
    Q_PROPERTY(bool Compressed READ Compressed WRITE SetCompressed)
    Q_PROPERTY(bool EmbeddedFonts READ EmbeddedFonts WRITE SetEmbeddedFonts)
    Q_PROPERTY(bool EmbedFontsIfProtected READ EmbedFontsIfProtected WRITE SetEmbedFontsIfProtected)
    Q_PROPERTY(bool InteractiveForms READ InteractiveForms WRITE SetInteractiveForms)
    Q_PROPERTY(QString InteractiveFormsFontSubset READ InteractiveFormsFontSubset WRITE SetInteractiveFormsFontSubset)
    Q_PROPERTY(bool OpenAfterExport READ OpenAfterExport WRITE SetOpenAfterExport)
    Q_PROPERTY(bool PrintOptimized READ PrintOptimized WRITE SetPrintOptimized)
    Q_PROPERTY(bool Outline READ Outline WRITE SetOutline)
    Q_PROPERTY(bool Background READ Background WRITE SetBackground)
    Q_PROPERTY(bool HTMLTags READ HTMLTags WRITE SetHTMLTags)
    Q_PROPERTY(int Quality READ Quality WRITE SetQuality)
    Q_PROPERTY(bool Transparency READ Transparency WRITE SetTransparency)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Author READ Author WRITE SetAuthor)
    Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
    Q_PROPERTY(QString Keywords READ Keywords WRITE SetKeywords)
    Q_PROPERTY(QString Creator READ Creator WRITE SetCreator)
    Q_PROPERTY(QString Producer READ Producer WRITE SetProducer)
    Q_PROPERTY(QString UserPassword READ UserPassword WRITE SetUserPassword)
    Q_PROPERTY(QString OwnerPassword READ OwnerPassword WRITE SetOwnerPassword)
    Q_PROPERTY(vdxPDF::TvdxPDFEncBits ProtectionFlags READ ProtectionFlags WRITE SetProtectionFlags)
    Q_PROPERTY(bool HideToolbar READ HideToolbar WRITE SetHideToolbar)
    Q_PROPERTY(bool HideMenubar READ HideMenubar WRITE SetHideMenubar)
    Q_PROPERTY(bool HideWindowUI READ HideWindowUI WRITE SetHideWindowUI)
    Q_PROPERTY(bool FitWindow READ FitWindow WRITE SetFitWindow)
    Q_PROPERTY(bool CenterWindow READ CenterWindow WRITE SetCenterWindow)
    Q_PROPERTY(bool PrintScaling READ PrintScaling WRITE SetPrintScaling)
    Q_PROPERTY(bool PdfA READ PdfA WRITE SetPdfA)
    Q_PROPERTY(vdxPDF::TPDFStandard PDFStandard READ PDFStandard WRITE SetPDFStandard)
    Q_PROPERTY(vdxPDF::TPDFVersion PDFVersion READ PDFVersion WRITE SetPDFVersion)
    Q_CLASSINFO("default:Compressed", "True")
    Q_CLASSINFO("default:EmbeddedFonts", "False")
    Q_CLASSINFO("default:EmbedFontsIfProtected", "True")
    Q_CLASSINFO("default:InteractiveForms", "False")
    // The value after construction: a cleared subset is stored as cleared.
    Q_CLASSINFO("default:InteractiveFormsFontSubset", "A-Z,a-z,0-9,#43-#47 ")
    Q_CLASSINFO("default:OpenAfterExport", "nodefault")
    Q_CLASSINFO("default:PrintOptimized", "nodefault")
    Q_CLASSINFO("default:Outline", "nodefault")
    Q_CLASSINFO("default:Background", "nodefault")
    Q_CLASSINFO("default:HTMLTags", "nodefault")
    Q_CLASSINFO("default:OverwritePrompt", "nodefault")
    Q_CLASSINFO("default:Quality", "nodefault")
    Q_CLASSINFO("default:Transparency", "True")
    // The document information the constructor fills in: cleared, it is
    // stored as cleared and does not come back on loading.
    Q_CLASSINFO("default:Author", "Vendari")
    Q_CLASSINFO("default:Subject", "Vendari PDF export")
    Q_CLASSINFO("default:Creator", "Vendari")
    Q_CLASSINFO("default:ProtectionFlags", "nodefault")
    Q_CLASSINFO("default:HideToolbar", "nodefault")
    Q_CLASSINFO("default:HideMenubar", "nodefault")
    Q_CLASSINFO("default:HideWindowUI", "nodefault")
    Q_CLASSINFO("default:FitWindow", "nodefault")
    Q_CLASSINFO("default:CenterWindow", "nodefault")
    Q_CLASSINFO("default:PrintScaling", "nodefault")
    Q_CLASSINFO("default:PdfA", "nodefault")
    Q_CLASSINFO("default:PDFStandard", "nodefault")
    Q_CLASSINFO("default:PDFVersion", "nodefault")

public:
    explicit TvdxPDFExport(TvdComponent *owner = nullptr, bool noRegister = false);
    ~TvdxPDFExport() override;

    bool Start() override;
    void StartPage(TvdxComponent *page, int index) override;
    void ExportObject(TvdxComponent *obj) override;
    void FinishPage(TvdxComponent *page, int index) override;
    void Finish() override;
    void ClearResources() override;
    // Links to anchors may point at later pages, and every signature after
    // the first signs an update that draws its page again.
    bool NeedsWholeReport(TvdxReport *report) override;
    // A cut report is no document: nothing is written.
    void Abandon() override;
    // Adds a failure that lets the export go on (to name every other one)
    // to the report's errors; the document is then not written. So is it
    // when anything else adds to the report's errors while it is made.
    void NoteExportError(const QString &message);
    // What the last export did as asked but readers will object to (a
    // signature whose certificate expired); the export itself succeeded.
    QStringList Warnings() const override { return FWarnings; }
    QString GetDescription() override;
    // The options dialog (export/pdf/dialogs).
    TvdxExportDialogClass ExportDialogClass() override;
    void BeginClip(TvdxComponent *obj) override;
    void EndClip() override;

    // --- properties and their rules
    bool Compressed() const { return m_doc.Options().Compressed; }
    void SetCompressed(bool v) { m_doc.Options().Compressed = v; }
    bool EmbeddedFonts() const { return FEmbeddedFonts; }
    void SetEmbeddedFonts(bool v); // forced on under PDF/A
    bool InteractiveForms() const { return FInteractiveForms; }
    // On only with 1.5 to 1.7 and no PDF/A, checked when set.
    void SetInteractiveForms(bool v);
    bool Outline() const { return m_doc.Options().Outline; }
    void SetOutline(bool v) { m_doc.Options().Outline = v; }
    bool Background() const { return FBackground; }
    void SetBackground(bool v) { FBackground = v; }
    int Quality() const { return FQuality; }
    void SetQuality(int v) { FQuality = v; }
    bool Transparency() const { return m_doc.Options().Transparency; }
    void SetTransparency(bool v); // forced off under PDF/A-1
    TPDFVersion PDFVersion() const { return m_doc.Options().PDFVersion; }
    void SetPDFVersion(TPDFVersion v); // ignored under PDF/A
    TPDFStandard PDFStandard() const { return FPDFStandard; }
    void SetPDFStandard(TPDFStandard s);
    bool PdfA() const { return FPdfA; }
    void SetPdfA(bool v);
    bool IsPDFA() const { return IsPDFAStandard(FPDFStandard); }
    bool IsPDFA_1() const { return IsPDFA1Standard(FPDFStandard); }
    // An accessible PDF/A level: the page content is tagged (a paragraph per
    // text object, a figure per picture, tables by rows and cells; frames,
    // fills, lines and shapes as artifacts).
    bool Tagged() const { return IsTaggedPDFAStandard(FPDFStandard) && !IsIncrementalUpdate(); }
    bool EmbedFontsIfProtected() const { return FEmbedFontsIfProtected; }
    void SetEmbedFontsIfProtected(bool v) { FEmbedFontsIfProtected = v; }
    QString InteractiveFormsFontSubset() const { return FInteractiveFormsFontSubset; }
    void SetInteractiveFormsFontSubset(const QString &v) { FInteractiveFormsFontSubset = v; }
    bool PrintOptimized() const { return FPrintOptimized; }
    void SetPrintOptimized(bool v) { FPrintOptimized = v; }
    // Not stored: a PictureDPI above 0 turns SaveOriginalImages off, and
    // SaveOriginalImages on sets PictureDPI to 0.
    int PictureDPI() const { return FPictureDPI; }
    void SetPictureDPI(int v);
    bool SaveOriginalImages() const { return FSaveOriginalImages; }
    void SetSaveOriginalImages(bool v);
    int CurvePrecision() const { return FCurvePrecision; }
    void SetCurvePrecision(int v); // clamped to 0..2
    bool UsePNGAlpha() const { return FUsePNGAlpha; }
    void SetUsePNGAlpha(bool v) { FUsePNGAlpha = v; }
    bool HTMLTags() const { return FHTMLTags; }
    void SetHTMLTags(bool v) { FHTMLTags = v; }
    // Kept as UTF-8 bytes, the form the security handler pads.
    QString UserPassword() const { return QString::fromUtf8(FUserPassword); }
    void SetUserPassword(const QString &v) { FUserPassword = v.toUtf8(); }
    QString OwnerPassword() const { return QString::fromUtf8(FOwnerPassword); }
    void SetOwnerPassword(const QString &v) { FOwnerPassword = v.toUtf8(); }
    TvdxPDFEncBits ProtectionFlags() const { return FProtectionFlags; }
    void SetProtectionFlags(TvdxPDFEncBits v) { FProtectionFlags = v; }
    bool HideToolbar() const { return m_doc.Options().HideToolbar; }
    void SetHideToolbar(bool v) { m_doc.Options().HideToolbar = v; }
    bool HideMenubar() const { return m_doc.Options().HideMenubar; }
    void SetHideMenubar(bool v) { m_doc.Options().HideMenubar = v; }
    bool HideWindowUI() const { return m_doc.Options().HideWindowUI; }
    void SetHideWindowUI(bool v) { m_doc.Options().HideWindowUI = v; }
    bool FitWindow() const { return m_doc.Options().FitWindow; }
    void SetFitWindow(bool v) { m_doc.Options().FitWindow = v; }
    bool CenterWindow() const { return m_doc.Options().CenterWindow; }
    void SetCenterWindow(bool v) { m_doc.Options().CenterWindow = v; }
    bool PrintScaling() const { return m_doc.Options().PrintScaling; }
    void SetPrintScaling(bool v) { m_doc.Options().PrintScaling = v; }
    // Whether the document being written is encrypted (set by Start).
    bool Protection() const { return FProtection; }
    QString Title() const { return m_doc.Options().Title; }
    void SetTitle(const QString &v) { m_doc.Options().Title = v; }
    QString Author() const { return m_doc.Options().Author; }
    void SetAuthor(const QString &v) { m_doc.Options().Author = v; }
    QString Subject() const { return m_doc.Options().Subject; }
    void SetSubject(const QString &v) { m_doc.Options().Subject = v; }
    QString Keywords() const { return m_doc.Options().Keywords; }
    void SetKeywords(const QString &v) { m_doc.Options().Keywords = v; }
    QString Creator() const { return m_doc.Options().Creator; }
    void SetCreator(const QString &v) { m_doc.Options().Creator = v; }
    QString Producer() const { return m_doc.Options().Producer; }
    void SetProducer(const QString &v) { m_doc.Options().Producer = v; }

    // --- geometry (report pixels at 96 per inch to page points)
    static double ToPoints(double x) { return x * 0.75; }
    double PdfX(double x) const { return x * 0.75 + FMarginLeft; }
    double PdfY(double y) const { return FHeight - FMarginTop - y * 0.75; }
    QPointF PdfPoint(double x, double y) const { return QPointF(PdfX(x), PdfY(y)); }
    QString PdfPointStr(double x, double y) const;
    // PdfPointStr appended to Out.
    void AppendPdfPoint(QByteArray &out, double x, double y) const;
    static QString PdfLengthStr(double length);
    TPdfRect ViewToPdfRect(TvdxView *view) const;
    // The frame's outer (or, Inner, inner) rectangle around the view.
    TPdfRect ViewFrameRect(TvdxView *view, bool inner) const;
    const TPdfRect &PageRect() const { return FPageRect; }
    double PageWidth() const { return FWidth; }
    double PageHeight() const { return FHeight; }

    // Which writer a view goes to.
    TvdxPDFViewWriter ViewWriterFor(TvdxView *view) const;
    bool IsInteractiveField(TvdxView *view) const;
    static bool IsPlainTextMemo(TvdxView *view);

    // Fixes the clock and the document's GUID text of the next exports (for
    // files that must come out the same byte for byte); an invalid time and
    // an empty text go back to the real clock and new GUIDs.
    void SetDocumentIdentity(const QDateTime &now, const QString &id)
    {
        FFixedDateTime = now;
        FFixedID = id;
    }
    // The security handler of the document being written; null unprotected.
    const TvdxPDFSecurityHandler *Security() const { return FProtection ? &m_security : nullptr; }

    // The current page's content so far (between StartPage and FinishPage).
    QByteArray PageContent() const;

    // --- attached files, written into PDF/A documents only; the export
    // takes the streams and drops them with its resources.
    void AddEmbeddedFile(const QString &name, const QString &description, const QDateTime &modDate,
                         TEmbeddedRelation relation, const QString &mime, std::unique_ptr<QIODevice> fileStream);
    void AddEmbeddedXML(const QString &name, const QString &description, const QDateTime &modDate,
                        std::unique_ptr<QIODevice> fileStream,
                        TZUGFeRD_ConformanceLevel level = TZUGFeRD_ConformanceLevel::clBASIC,
                        const QString &zugferdDescription = QString());
    const TvdxPDFAWriter &PDFA() const { return m_pdfa; }
    // --- digital signatures: the first placeholder is signed in the file,
    // each further one in an incremental update appended to it.
    TSignatureInfoList *SignatureInfoList() const { return FSignatureInfoList.get(); }
    QString DigitalSignLocation() const { return FDigitalSignLocation; }
    void SetDigitalSignLocation(const QString &v) { FDigitalSignLocation = v; }
    QString DigitalSignReason() const { return FDigitalSignReason; }
    void SetDigitalSignReason(const QString &v) { FDigitalSignReason = v; }
    QString DigitalSignContactInfo() const { return FDigitalSignContactInfo; }
    void SetDigitalSignContactInfo(const QString &v) { FDigitalSignContactInfo = v; }
    QString DigitalSignCertificatePath() const { return FDigitalSignCertificatePath; }
    void SetDigitalSignCertificatePath(const QString &v) { FDigitalSignCertificatePath = v; }
    QByteArray DigitalSignCertificatePassword() const { return FDigitalSignCertificatePassword; }
    void SetDigitalSignCertificatePassword(const QByteArray &v) { FDigitalSignCertificatePassword = v; }
    TSignatureErrorHandling SignErrorHandling() const { return FSignErrorHandling; }
    void SetSignErrorHandling(TSignatureErrorHandling v) { FSignErrorHandling = v; }
    // The next update of the chain (owned); none outside an export.
    TvdxPDFExport *IncrementalExport() const { return FIncrementalExport.get(); }
    // This export took its one signature, of a kind in Kinds.
    bool IsSignatureExists(TSignatureKindSet kinds) const;
    // Appends the next update to the output and frees it.
    void ExecuteIncremental();
    // Resets SIL and lists the signature placeholders of the prepared report.
    void FillSignatureInfoList(TSignatureInfoList &sil);
    bool IsIncrementalUpdate() const { return FParent != nullptr; }

    // --- page content: operators (one line each)
    void WriteOp(const QString &text);
    void WriteOp(const char *latin1);
    // The page content, for operators built in place; each ends with EndOp.
    QByteArray &Ops();
    static void EndOp(QByteArray &ops) { ops.append("\r\n", 2); }
    void SetFillColor(TColor color);
    void SetStrokeColor(TColor color);
    void SetLineWidth(double widthPx);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Stroke();
    // PdfColorStr with the last colour remembered.
    QString CachedPdfColorStr(TColor color);
    const QByteArray &CachedPdfColor(TColor color);

    // --- page content: graphics
    void WriteFrame(TvdxFrame *frame, const TPdfRect &rect);
    void WriteFill(TvdxView *view);
    void ShapePath(TvdxView *view);
    void ShapeClip(TvdxView *view);
    void TextClip(TvdxView *view);
    void WriteLineView(TvdxCustomLineView *view);
    void WriteShapeView(TvdxShapeView *view);
    void WritePageBackground(const TPdfRect &rect, TColor color);

    // --- page content: text of memo views
    // Writes the memo's text (with fill and frame on the page). InField: into
    // a field's appearance stream, with the line HighlightIndex (-1 none)
    // drawn as selected; then answers the first line's top below the box's
    // top in pixels, else 0. Not a memo: nothing.
    double WriteText(TvdxView *view, bool inField = false, int highlightIndex = -1);
    // The text runs of the view's vector recording (rotated text).
    void WriteVectorText(TvdxView *view);
    // The document's fonts.
    TPDFGLobalFonts &Fonts() { return m_doc.Fonts(); }

    // --- interactive form fields
    // Draws into a field's box: page height = the view's height, margins 0.
    void BeginFieldAppearance(TvdxView *view);
    void EndFieldAppearance();
    bool InFieldAppearance() const { return FPDFState != nullptr; }
    // The check-box symbol; Appearance: into a field's appearance stream.
    void DrawCheckBox(TvdxView *view, bool appearance);
    void WriteCheckBoxField(TvdxView *view, bool viaMetafile);
    // A list or combo box as text (through a memo filled by the view).
    void DrawListBoxText(TvdxView *view, bool appearance);
    void DrawComboBoxText(TvdxView *view, bool appearance);
    void WriteChoiceField(TvdxView *view);
    void WriteTextField(TvdxView *view, bool viaMetafile);
    void WriteImageButton(TvdxView *view);

protected:
    // The writers of the other page content (text, pictures, metafiles,
    // fields, signatures) join here; this filter draws nothing for them.
    virtual void WriteViewBy(TvdxPDFViewWriter writer, TvdxView *view);
    // Link annotations of views with a hyperlink or URL.
    virtual void AddLinks(TvdxView *view);
    // The document's font objects, written first at Finish.
    virtual void WriteFontObjects();

    TvdxPDFDocument &Document() { return m_doc; }
    TvdxPDFOutlineLinks &Links() { return m_links; }

    // Signature placeholders (the vwSignature writer) and the objects they
    // become; the form dictionary of the document's fields.
    void ExportSignatureView(TvdxDigitalSignatureView *view);
    int32_t WriteSignatureDict();
    void WriteSignatureField(int32_t sigDictNumber);
    void SignDocument();
    void WarnOfSigningCertificate();
    int32_t WriteAcroForm();
    // The document's fields (the root's list in an update).
    TReferenceArray &AcroFormsRefs() { return FRoot->FAcroFormsRefs; }
    const TvdxPDFPage &CurrentPage() const { return m_page; }
    // The stored sides of the view being exported; written (fixed form, 2
    // decimals) only by the writers that ask for them, most views never do.
    TPdfRect FStRect;
    QString stLeft() const { return Fixed2(FStRect.Left); }
    QString stTop() const { return Fixed2(FStRect.Top); }
    QString stRight() const { return Fixed2(FStRect.Right); }
    QString stBottom() const { return Fixed2(FStRect.Bottom); }
    // Left, bottom, right and top joined by blanks (links and signatures).
    QByteArray StRect() const
    {
        return (stLeft() + u' ' + stBottom() + u' ' + stRight() + u' ' + stTop()).toLatin1();
    }

private:
    friend class TIncrementalExport;
    void ExportView(TvdxView *view);
    // A report page's size in pixels, its paper size where that is exact.
    static void PageSizePx(TvdxComponent *page, double &w, double &h);
    // Page size, margins and page rectangle of a report page.
    void SetPageGeometry(TvdxComponent *page, int index, double widthPx, double heightPx);
    // The signature field of the page being finished (a document hook).
    void WritePageSignature(int pageIndex, int32_t pageNo);
    void PatchByteRange();
    // Stops this export and every export of its chain, for Reason.
    void TerminateChain(const QString &reason);
    // Copies the working file to the output.
    void CommitWork();
    // Whether a failure was noted while this document was made.
    bool ErrorsNoted() const;
    void WriteVectorTextRun(TvdxCustomMemoView *memo, const TVector_ExtTextOut &run);
    // Sides of a frame drawn alike, one after another: one stroke state and
    // one path.
    struct FrameRun {
        const TvdxFrameLine *line = nullptr;
        QList<int> sides;
    };
    void WriteFrameRun(const FrameRun &run, const TPdfRect &rect);
    static bool FrameRunIsSolid(const FrameRun &run);
    static bool FrameRunIsBox(const FrameRun &run, const TvdxPDFTextState &state);
    // Writes Op (with its line end) unless the state already holds Operands.
    void WriteStateOp(const QByteArray &held, const QByteArray &operands, const char *op);
    // Raises before anything is written when the hatch would be a runaway.
    static void CheckHatchSize(TvdxView *view);
    void WriteHatch(TvdxView *view, TColor color, TvdxCustomFill::TBrushStyle style);
    void WriteGradient(TvdxView *view, TvdxGradientFill *fill);
    void WriteArrow(TvdxCustomLineView *view, const QPointF &tip, const QPointF &other);
    void ReleaseOutput(bool commit);
    QIODevice &out();
    // The field name: the view's name and the number of fields so far.
    QByteArray FieldName(TvdxView *view) const;
    // Adds a widget to the document's fields and the page's annotations.
    void AddWidget(int32_t no);
    // Writes a form XObject at its reserved number: Dict (without ">>"), then Content.
    void WriteAppearance(int32_t no, const QByteArray &dict, std::unique_ptr<QBuffer> content);
    // A literal string, encrypted under ObjNo in a protected document.
    QByteArray FieldLiteral(const QByteArray &text, int32_t objNo) const;
    void DrawListText(TvdxView *view, bool appearance, bool listBox);
    // The ZapfDingbats font of the form's resources, written on first use;
    // its object number.
    int32_t ZapfDingbats();

    // Marked content of the page being written, when it is tagged: a view's
    // content as its structure element, or an artifact. A mark around
    // nothing is taken back with its element.
    struct TContentMark {
        bool view = false;                 // a view's element
        qint64 lineStart = -1, start = -1; // an artifact's mark
        int elem = -1;
        const void *groupKey = nullptr;
        int outerMode = 0;
    };
    TContentMark BeginViewMark(TvdxView *view, TvdxPDFViewWriter writer);
    TContentMark BeginArtifact();
    void EndMark(const TContentMark &mark);
    // The marked-content sequence of the view's element, opened and closed
    // around the artifacts inside it; an empty one is taken back.
    void OpenSequence();
    void CloseSequence();
    // The structure element of a table row (and its table) on this page.
    int TableRowElement(TvdxView *cell);
    // A Link element for each link the view made (those from First on in
    // the document's list), below the view's element, holding the link's
    // annotation.
    void TagLinks(const TContentMark &mark, size_t first);
    class ArtifactScope;

    // The coordinate frame a field's appearance replaces.
    struct TvdxPDFEngineState {
        double FHeight = 0, FMarginTop = 0, FMarginLeft = 0;
    };
    std::unique_ptr<TvdxPDFEngineState> FPDFState;
    QList<int> FAcroFonts; // indexes into the document's fonts

    TvdxPDFDocument m_doc;
    TvdxPDFSecurityHandler m_security;
    TvdxPDFOutlineLinks m_links;
    TvdxPDFAWriter m_pdfa;
    TvdxPDFStructTree m_structTree;
    int FTagMode = 0; // 0 outside marked content, 1 in a view's element, 2 in an artifact
    int FViewElem = -1;
    QByteArray FViewType;
    bool FSeqOpen = false;
    qint64 FSeqLineStart = 0, FSeqStart = 0;
    QHash<const void *, int> FTagGroups; // tables, rows and cells of the page: their elements
    int FExportErrors = 0;
    QStringList FErrorsAtStart; // the report's, before this document
    QStringList FWarnings;
    QDateTime FFixedDateTime;
    QString FFixedID;
    bool FEmbeddedFonts = false;
    bool FInteractiveForms = false;
    bool FInteractiveFormsAsked = false; // as set, before the rule dropped it
    bool FBackground = false;
    bool FEmbedFontsIfProtected = false;
    QString FInteractiveFormsFontSubset = QStringLiteral("A-Z,a-z,0-9,#43-#47 ");
    bool FPrintOptimized = false;
    bool FHTMLTags = true;
    int FPictureDPI = 0;
    bool FSaveOriginalImages = true;
    int FCurvePrecision = 2;
    bool FUsePNGAlpha = true;
    QByteArray FUserPassword;
    QByteArray FOwnerPassword;
    TvdxPDFEncBits FProtectionFlags = TvdxPDFEncBits(vdxPDF::ePrint | vdxPDF::eModify | vdxPDF::eCopy | vdxPDF::eAnnot);
    bool FProtection = false;
    int FQuality = 95;
    TPDFStandard FPDFStandard = TPDFStandard::psNone;
    bool FPdfA = false;

    QIODevice *m_pdf = nullptr;
    TvdxCustomIOTransport *FTransport = nullptr; // the one m_pdf came from
    bool FPageOpen = false;
    // What the page's state holds for text, read from the page's operators.
    TvdxPDFTextState m_textState;
    TvdxPDFPage m_page;
    double FWidth = 0;
    double FHeight = 0;
    double FMarginLeft = 0;
    double FMarginTop = 0;
    TPdfRect FPageRect;
    TColor FLastColor = clNone;
    QByteArray FLastColorResult;
    // A readable copy of the output while the output itself cannot be read
    // back (a file being saved): signing reads what was written.
    std::unique_ptr<QIODevice> m_work;
    QIODevice *m_target = nullptr;
    int FCurrentPreparedPage = -1;

    std::unique_ptr<TSignatureInfoList> FSignatureInfoList;
    QString FDigitalSignLocation, FDigitalSignReason, FDigitalSignContactInfo, FDigitalSignCertificatePath;
    QByteArray FDigitalSignCertificatePassword;
    TSignatureErrorHandling FSignErrorHandling = seShowDialog;
    bool FSignatureExists = false;
    TSignatureData FSignatureData;
    std::unique_ptr<TvdxPDFSignature> FSignature;
    QByteArray FSignRect;
    int FSignaturePageIndex = -1; // prepared page
    int FSignatureDocPage = -1;   // page of the PDF
    int FSignatureIndex = 0;
    int64_t FByteRangeIndex = 0;
    int64_t FContentPosition = 0;
    int64_t FContentEndPosition = 0;
    std::unique_ptr<TvdxPDFExport> FIncrementalExport;
    TvdxPDFExport *FRoot = this;
    TvdxPDFExport *FParent = nullptr;
    int32_t FFirstNextId = 1;
    TReferenceArray FAcroFormsRefs;
    int32_t FInteractiveFormDictionaryNo = 0;
    int32_t FZapfDingbatsNo = 0;  // the check boxes' font, 0 until one is written
    QByteArray FAcroFormFontsText; // the /DR fonts the first export wrote, for its updates
    QString FCancelReason; // why a certificate stopped the export
};

// Marks what a scope draws as an artifact of a tagged page (decoration that
// is no part of the document's content); nothing outside tagged documents.
class TvdxPDFExport::ArtifactScope {
public:
    explicit ArtifactScope(TvdxPDFExport &e) : m_e(e), m_mark(e.BeginArtifact()) {}
    ~ArtifactScope() { m_e.EndMark(m_mark); }
    ArtifactScope(const ArtifactScope &) = delete;
    ArtifactScope &operator=(const ArtifactScope &) = delete;

private:
    TvdxPDFExport &m_e;
    TContentMark m_mark;
};
