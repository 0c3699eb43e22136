// The PDF export's signature placeholders: which certificate signs which
// placeholder, the signature dictionary with its fixed-size placeholders,
// the widget, the form dictionary, signing the finished file and running
// the incremental update of every further placeholder.
#include "export/pdf/crypto/vdxPDFSignature.h"
#include "export/pdf/crypto/vdxPDFPFX.h"
#include "export/pdf/emf/vdxPDFViewPictures.h"
#include "export/pdf/signature/vdxPDFIncrementalExport.h"
#include "export/pdf/signature/vdxPDFSignatureError.h"
#include "engine/vdxPreviewPages.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

namespace vdxExportPDFSignatureImpl {

// "/ByteRange [" is followed by this many blanks, "/Contents<" by this many zeros.
constexpr int kByteRangeBlanks = 81;
// Two hex digits make a byte, so 16384 digits hold a signature of up to 8192 bytes. SignDocument
// fails on a longer one.
constexpr int kContentsDigits = 16384;

// The kinds that get a signature dictionary. skEmpty is left out, so its field is written without
// a value.
const TSignatureKindSet kSigningKinds =
    SignatureKinds({TvdxDigitalSignatureView::skInvisible, TvdxDigitalSignatureView::skVisible});

// Restores a view's ShowLocation and ShowReason however drawing ends.
class ShowFlagsKeeper {
public:
    // The flags are read here, so the keeper has to be built before the view's flags are changed.
    explicit ShowFlagsKeeper(TvdxCustomSignatureData *d) : m_d(d), m_location(d->ShowLocation()), m_reason(d->ShowReason())
    {
    }
    ~ShowFlagsKeeper()
    {
        m_d->SetShowLocation(m_location);
        m_d->SetShowReason(m_reason);
    }
    ShowFlagsKeeper(const ShowFlagsKeeper &) = delete;
    ShowFlagsKeeper &operator=(const ShowFlagsKeeper &) = delete;

private:
    // Not owned: the data has to outlive the keeper, whose destructor writes to it.
    TvdxCustomSignatureData *m_d;
    bool m_location, m_reason;
};

} // namespace vdxExportPDFSignatureImpl

// A kind is tested as bit 1 << kind, the layout SignatureKinds builds. The answer is false until
// ExportSignatureView has taken a signature, and false again when it drops one.
bool TvdxPDFExport::IsSignatureExists(TSignatureKindSet kinds) const
{
    return FSignatureExists && (kinds & (1u << unsigned(FSignatureData.Kind)));
}

// Stops the first export and the updates queued behind it. The reason is kept on the root, which
// the updates share.
void TvdxPDFExport::TerminateChain(const QString &reason)
{
    FRoot->FCancelReason = reason;
    for (TvdxPDFExport *e = FRoot; e; e = e->FIncrementalExport.get())
        e->SetTerminated(true);
    // A running update has been moved out of its parent's FIncrementalExport by
    // ExecuteIncremental, so the walk from the root does not reach it and it has to be marked
    // here.
    SetTerminated(true);
}

// Chooses the certificate data for a placeholder, then takes it as this export's own signature or
// queues an update for it, and last draws the view. With signable placeholders A, B and C, the
// first export signs A, an update for B hangs on the first export, and one for C hangs on B's.
void TvdxPDFExport::ExportSignatureView(TvdxDigitalSignatureView *view)
{
    using namespace vdxExportPDFSignatureImpl;
    const TPDFSignatureKind kind = view->Kind();
    TSignatureInfoList &list = *FRoot->FSignatureInfoList;
    TSignatureData value;
    bool drawAsPicture = false; // a used entry's visible placeholder
    if (kind == TvdxDigitalSignatureView::skEmpty) {
        // The name is enough here: an update finds the view again by it, and no certificate is
        // opened for this kind.
        value.Name = view->Name();
    } else if (IsIncrementalUpdate()) {
        // The first export chose this update's certificate when it made it.
        value = FSignatureData;
        int i = -1;
        if (list.IsFind(value.Name, i)) {
            TSignatureData d = list.GetData(i);
            // The entry was stored as unused when the update was queued; it counts as used from
            // the moment the update runs.
            d.Used = true;
            list.SetData(i, d);
        }
    } else {
        int i = -1;
        const bool found = list.IsFind(view->Name(), i);
        const TSignatureData entry = found ? list.GetData(i) : TSignatureData();
        if (found && !entry.CertificatePath.isEmpty() && entry.Used) {
            // A visible placeholder whose certificate entry is already used is drawn as a plain
            // picture and takes no further signature.
            drawAsPicture = kind == TvdxDigitalSignatureView::skVisible;
        } else if (found && !entry.CertificatePath.isEmpty()) {
            value = entry;
            // True when this placeholder takes the export's own signature below. When an update is
            // to sign it, the flag stays false until that update runs.
            value.Used = !FSignatureExists;
            list.SetData(i, value);
        } else {
            // Without a certificate of its own the placeholder falls back on entry 0, which serves
            // once. If A and B both have none, A takes the default and marks it used, and B
            // returns here without being signed or drawn.
            const TSignatureData first = list.Count() > 0 ? list.GetData(0) : TSignatureData();
            if (list.Count() == 0 || first.CertificatePath.isEmpty() || first.Used)
                return;
            value = first;
            list.AddData(value);
            value.Used = true;
            list.SetData(0, value);
            // AddData clears Used in the entry it appends, so the flag has to be written to that
            // copy as well as to entry 0.
            list.SetData(list.Count() - 1, value);
            // Only the data used from here on gets the placeholder's name, by which
            // TIncrementalExport::Execute looks the view up.
            value.Name = view->Name();
        }
    }
    if (drawAsPicture) {
        OutPicture(*this, m_doc, view);
        return;
    }

    // Taking the signature, or handing the placeholder to an update.
    bool tookSignature = false;
    // Execute clears FSignatureExists in an update, so its one placeholder comes through here as
    // the first export's did.
    if (!FSignatureExists) {
        FSignatureExists = true;
        FSignatureData = value;
        // The kind comes from the view, since data taken from the default entry does not describe
        // this placeholder.
        FSignatureData.Kind = kind;
        // An update keeps the page numbers it was given when it was queued. The first index finds
        // the page among the preview pages, the second is the page's place in the PDF.
        if (!IsIncrementalUpdate()) {
            FSignaturePageIndex = FCurrentPreparedPage;
            FSignatureDocPage = m_doc.CurrentPageIndex();
        }
        if (kind != TvdxDigitalSignatureView::skEmpty) {
            try {
                FSignature = std::make_unique<TvdxPDFSignature>(value.CertificatePath, value.CertificatePassword);
            } catch (const Exception &e) {
                // An unreadable file: the export stops and says why.
                FSignatureExists = false;
                TerminateChain(QStringLiteral("The PDF is not written: the signature \"%1\" cannot be made. %2")
                                   .arg(view->Name(), e.message()));
                return;
            }
            if (FSignature->Status() != ssOK) {
                // Without a dialog r stays mrOk, and the handling setting alone decides.
                int r = mrOk;
                if (FSignErrorHandling == seShowDialog)
                    r = ShowSignatureError(*FSignature, mbCancel | mbIgnore);
                // seCancelExport stops without asking. After a dialog, Cancel stops the export and
                // Ignore only leaves this signature out.
                const bool stop = FSignErrorHandling == seCancelExport || r == mrCancel;
                if (stop)
                    TerminateChain(QStringLiteral("The PDF is not written: the signature \"%1\" cannot be made. %2")
                                       .arg(view->Name(), SignatureFailureMessage(*FSignature, value.CertificatePath)));
                if (FSignErrorHandling == seIgnoreCertificate || r == mrIgnore || stop) {
                    // Left out as asked: the file goes without it, and says so.
                    if (!stop)
                        FRoot->FWarnings.append(
                            QStringLiteral("The signature \"%1\" is left out: %2")
                                .arg(view->Name(), SignatureFailureMessage(*FSignature, value.CertificatePath)));
                    // Clearing both members leaves the export's own signature free for the next
                    // placeholder that has a certificate.
                    FSignature.reset();
                    FSignatureExists = false;
                    return;
                }
            }
        }
        // An invisible signature still needs a widget, so it gets a rectangle without area.
        FSignRect = kind == TvdxDigitalSignatureView::skInvisible ? QByteArray("0 0 0 0") : StRect();
        tookSignature = true;
    } else if (!IsIncrementalUpdate()) {
        // The update goes to the end of the chain because each one is appended to the file after
        // its predecessor. Its index is one above that of the last link, which keeps the field
        // names apart.
        TvdxPDFExport *last = this;
        while (last->FIncrementalExport)
            last = last->FIncrementalExport.get();
        auto update = std::make_unique<TIncrementalExport>(last);
        update->FSignatureIndex = last->FSignatureIndex + 1;
        update->FSignaturePageIndex = FCurrentPreparedPage;
        update->FSignatureDocPage = m_doc.CurrentPageIndex();
        // The update reads this back at the top of this method when it exports the same view.
        update->FSignatureData = value;
        last->FIncrementalExport = std::move(update);
    }

    // Only the first export draws placeholders.
    if (IsIncrementalUpdate())
        return;
    if (kind == TvdxDigitalSignatureView::skEmpty) {
        OutPicture(*this, m_doc, view);
        return;
    }
    if (kind != TvdxDigitalSignatureView::skVisible)
        return;
    // The names of the certificate that signs this placeholder.
    std::unique_ptr<TvdxPDFSignature> temporary;
    // A placeholder left to an update has no signature object yet, so its certificate is opened
    // just long enough to read the names for the picture.
    TvdxPDFSignature *signature = tookSignature ? FSignature.get() : nullptr;
    if (!signature && !value.CertificatePath.isEmpty()) {
        temporary = std::make_unique<TvdxPDFSignature>(value.CertificatePath, value.CertificatePassword);
        signature = temporary.get();
    }
    if (signature) {
        view->CommonName = signature->CertificateCommonName();
        view->DistinguishedName = signature->CertificateDistinguishedName();
    }
    view->Location = value.Location;
    view->Reason = value.Reason;
    // Location and reason are shown only where they have text. The keeper puts the view's own
    // settings back when the method ends, also after an exception.
    ShowFlagsKeeper keep(view->CustomData());
    view->CustomData()->SetShowLocation(!value.Location.isEmpty());
    view->CustomData()->SetShowReason(!value.Reason.isEmpty());
    // CustomFirst has to be paired with CustomLast on every way out, hence the catch that calls it
    // and throws again.
    view->CustomFirst();
    try {
        OutPicture(*this, m_doc, view);
    } catch (...) {
        view->CustomLast();
        throw;
    }
    view->CustomLast();
}

// Writes the field on the one page that holds the taken placeholder. The dictionary goes first
// because the field refers to it by number; an empty placeholder passes 0 and gets a field without
// a value.
void TvdxPDFExport::WritePageSignature(int pageIndex, int32_t pageNo)
{
    Q_UNUSED(pageNo)
    if (!FSignatureExists || pageIndex != FSignatureDocPage)
        return;
    if (IsSignatureExists(vdxExportPDFSignatureImpl::kSigningKinds))
        WriteSignatureField(WriteSignatureDict());
    else
        WriteSignatureField(0);
}

// Writes the dictionary with blanks and zeros where the byte range and the signature belong, and
// notes their positions. PatchByteRange and SignDocument later overwrite them in place, so no
// offset in the file moves.
int32_t TvdxPDFExport::WriteSignatureDict()
{
    using namespace vdxExportPDFSignatureImpl;
    QIODevice &o = *m_pdf;
    TPDFObjectsHelper &poh = m_doc.POH();
    const TPDFObjectEncryptor *enc = poh.FProtection ? poh.FEncryptor : nullptr;
    const int32_t s = poh.UpdateXRef();
    WriteLine(o, ObjHeader(s));
    WriteLine(o, "<<");
    WriteLine(o, "/Type /Sig");
    WriteLine(o, "/Filter /Adobe.PPKLite");
    WriteLine(o, "/SubFilter /adbe.pkcs7.detached");
    WriteLine(o, "/Reason " + HexUnicodeString(FSignatureData.Reason, s, enc));
    WriteLine(o, "/Location " + HexUnicodeString(FSignatureData.Location, s, enc));
    WriteLine(o, "/ContactInfo " + HexUnicodeString(FSignatureData.ContactInfo, s, enc));
    WriteLine(o, "/M " + HexAnsiString("D:" + m_doc.CreationDateTime().toLatin1(), s, enc));
    WriteRaw(o, "/ByteRange [");
    // The position just after the bracket. The patched text brings its own closing bracket, and
    // blanks it does not cover stay as white space.
    FByteRangeIndex = o.pos();
    WriteLine(o, QByteArray(kByteRangeBlanks, ' '));
    WriteRaw(o, "/Contents");
    FContentPosition = o.pos();
    // Covers the digits and both angle brackets: a string starting at 1000 ends at 1000 + 16384 +
    // 2 = 17386. This stretch is what the byte range leaves out.
    FContentEndPosition = FContentPosition + kContentsDigits + 2;
    // The first ">" closes the hex string, the other two close the dictionary.
    WriteLine(o, "<" + QByteArray(kContentsDigits, '0') + ">>>");
    WriteLine(o, "endobj");
    return s;
}

// Writes one object that is both form field and page annotation, and enters it in both lists. It
// has to run before WriteAcroForm, which reads the field list.
void TvdxPDFExport::WriteSignatureField(int32_t sigDictNumber)
{
    QIODevice &o = *m_pdf;
    TPDFObjectsHelper &poh = m_doc.POH();
    const TPDFObjectEncryptor *enc = poh.FProtection ? poh.FEncryptor : nullptr;
    const int32_t w = poh.UpdateXRef();
    AcroFormsRefs().Add(w);
    WriteLine(o, ObjHeader(w));
    WriteLine(o, "<<");
    WriteLine(o, "/Type /Annot");
    WriteLine(o, "/Subtype /Widget");
    // Under PDF/A even a visible signature gets a rectangle without area.
    WriteLine(o, IsPDFA() ? QByteArray("/Rect [ 0 0 0 0 ]") : "/Rect [" + FSignRect + "]");
    WriteLine(o, "/FT /Sig");
    WriteLine(o, "/F 132");
    WriteLine(o, "/P " + ObjRef(m_doc.CurrentPageObjectNo()));
    // Fields of the same name count as one field in a PDF, so the number has to differ between the
    // exports of a chain.
    WriteLine(o, "/T " + HexAnsiString("Signature" + QByteArray::number(FSignatureIndex), w, enc));
    // Without /V the field is unsigned and can be signed later in a reader.
    if (sigDictNumber != 0)
        WriteLine(o, "/V " + ObjRef(sigDictNumber));
    WriteLine(o, ">>");
    WriteLine(o, "endobj");
    if (TReferenceArray *annots = m_doc.PageAnnots())
        annots->Add(w);
}

// Returns the object number of the form dictionary, or 0 when no field was written and no
// dictionary is needed.
int32_t TvdxPDFExport::WriteAcroForm()
{
    TReferenceArray &fields = AcroFormsRefs();
    if (fields.Count() == 0)
        return 0;
    QIODevice &o = *m_pdf;
    TPDFObjectsHelper &poh = m_doc.POH();
    int32_t no = 0;
    if (IsIncrementalUpdate()) {
        // The newest copy of the dictionary wins.
        no = FRoot->FInteractiveFormDictionaryNo;
        // The root's object number is used again and only its offset moves here, so existing
        // references to the dictionary lead to the new copy.
        poh.CRS().SetOffset(no, o.pos());
    } else {
        no = FInteractiveFormDictionaryNo = poh.UpdateXRef();
    }
    WriteLine(o, ObjHeader(no));
    WriteLine(o, "<<");
    if (IsSignatureExists(vdxExportPDFSignatureImpl::kSigningKinds))
        WriteLine(o, "/SigFlags 3");
    // An update's fields are the first export's: so are the fonts they
    // are drawn anew with.
    QByteArray fonts = IsIncrementalUpdate() ? FRoot->FAcroFormFontsText : QByteArray();
    for (int index : FAcroFonts) {
        const TvdxPDFFont *f = m_doc.Fonts().Get(index);
        fonts += f->Name + ' ' + ObjRef(f->Reference) + ' ';
    }
    if (!IsIncrementalUpdate() && FZapfDingbatsNo)
        fonts += "/ZaDb " + ObjRef(FZapfDingbatsNo) + ' ';
    // Updates begin their font list with this text, so the first export has to write its form
    // dictionary before any update runs.
    if (!IsIncrementalUpdate())
        FAcroFormFontsText = fonts;
    WriteLine(o, "/DR <<");
    WriteRaw(o, "/Font << " + fonts);
    WriteLine(o, ">> >>");
    QByteArray refs;
    for (int i = 0; i < fields.Count(); ++i)
        refs += (i ? " " : "") + fields.GetRef(i);
    WriteLine(o, "/Fields [" + refs + "]");
    WriteLine(o, ">>");
    WriteLine(o, "endobj");
    return no;
}

// The text names two stretches: from the file's start to the signature string, and from behind it
// to the end. Positions 1000 and 17386 in a file of 20000 bytes give "0 1000 17386 2614]".
QByteArray SignatureByteRangeText(int64_t contentPosition, int64_t contentEndPosition, int64_t fileSize, int room)
{
    const QByteArray text = "0 " + QByteArray::number(qlonglong(contentPosition)) + ' '
                            + QByteArray::number(qlonglong(contentEndPosition)) + ' '
                            + QByteArray::number(qlonglong(fileSize - contentEndPosition)) + ']';
    // The room includes the closing bracket, which is why the message names one byte less.
    if (text.size() > room)
        throw EPDFExportError(QStringLiteral("ByteRange was bigger than %1 bytes").arg(room - 1));
    return text;
}

// Needs the final size of this revision, so everything else must be written first. It also has to
// come before SignDocument, because the range text lies within the signed bytes.
void TvdxPDFExport::PatchByteRange()
{
    QIODevice &o = *m_pdf;
    const int64_t size = o.size();
    const QByteArray text =
        SignatureByteRangeText(FContentPosition, FContentEndPosition, size, vdxExportPDFSignatureImpl::kByteRangeBlanks);
    o.seek(FByteRangeIndex);
    WriteRaw(o, text);
    // Back to the end, so that later writes append instead of overwriting the dictionary.
    o.seek(size);
}

// Computes the signature over the file as it stands and writes it over the zeros. An export
// without a certificate, such as one for an empty placeholder, has nothing to do here.
void TvdxPDFExport::SignDocument()
{
    if (!FSignature)
        return;
    QIODevice &o = *m_pdf;
    const int64_t end = o.size();
    const QByteArray hex = FSignature->CalcPDFSign(o, FContentPosition, FContentEndPosition);
    // A shorter signature leaves zeros behind it as padding: 16000 digits leave 384. A longer one
    // would run over the closing bracket and is not written.
    if (!hex.isEmpty() && hex.size() <= vdxExportPDFSignatureImpl::kContentsDigits) {
        // One further, to keep the opening "<".
        o.seek(FContentPosition + 1);
        WriteRaw(o, hex);
    } else if (FSignature->Status() == ssOK) {
        // A status set during signing tells more and is kept; only a failure that left ssOK gets
        // this general one.
        FSignature->SetStatus(ssSignDigestError);
    }
    o.seek(end);
    if (FSignature->Status() == ssOK) {
        WarnOfSigningCertificate();
        return;
    }
    // A file whose /Contents stayed zeros carries no signature: the export
    // fails whatever the handling says, and the file is not kept.
    const QString message = QStringLiteral("The PDF is not written: the signature \"%1\" could not be made. %2")
                                .arg(FSignatureData.Name,
                                     SignatureFailureMessage(*FSignature, FSignatureData.CertificatePath));
    // Only OK is offered, since the export fails whatever the answer.
    if (FSignErrorHandling == seShowDialog)
        ShowSignatureError(*FSignature, mbOK);
    throw EPDFExportError(message);
}

// Runs only after a successful signing and adds one warning for each problem found.
void TvdxPDFExport::WarnOfSigningCertificate()
{
    // The signature is made as asked; readers will not trust it, and the
    // user hears why now rather than from the reader.
    const TvdxX509Certificate *cert = FSignature->PFX() ? FSignature->PFX()->Chain() : nullptr;
    if (!cert)
        return;
    for (const QString &problem : cert->SigningProblems(m_doc.DateTime())) {
        const QString warning = QStringLiteral("The signature \"%1\" is made with the certificate \"%2\" (%3), but %4; "
                                               "PDF readers will not trust it")
                                    .arg(FSignatureData.Name, cert->CommonName(), FSignatureData.CertificatePath, problem);
        FSignature->DebugLog().append(warning);
        // Updates also warn through the root, which gathers the messages of the whole chain.
        FRoot->FWarnings.append(warning);
    }
}

// Runs the next update on the same stream. FIncrementalExport must be set; ownership moves to this
// call, so the update is destroyed when it returns.
void TvdxPDFExport::ExecuteIncremental()
{
    std::unique_ptr<TvdxPDFExport> update = std::move(FIncrementalExport);
    // The cast holds because ExportSignatureView puts only TIncrementalExport objects into the
    // chain.
    auto *inc = static_cast<TIncrementalExport *>(update.get());
    // The update numbers its new objects from where this export stopped, so this is read only once
    // this export has written its own.
    inc->FFirstNextId = m_doc.NextId();
    inc->Execute(m_pdf);
}

// Rebuilds the list as the default entry followed by one entry for each placeholder name found on
// the preview pages.
void TvdxPDFExport::FillSignatureInfoList(TSignatureInfoList &sil)
{
    sil.Init();
    TvdxReport *report = Report();
    auto *pages = report ? dynamic_cast<TvdxPreviewPages *>(report->PreviewPages()) : nullptr;
    if (!pages)
        return;
    TvdxCustomPreview *preview = report->Preview();
    if (preview) {
        preview->Lock();
        preview->update();
    }
    // Undoes the activation and the preview lock; it is called on both the normal and the failing
    // way out.
    auto done = [&] {
        pages->SignaturePages().Deactivate();
        if (preview) {
            preview->Unlock(true);
            preview->update();
        }
    };
    try {
        pages->SignaturePages().Activate();
        auto visit = [&](TvdxComponent *c) {
            auto *view = qobject_cast<TvdxDigitalSignatureView *>(c);
            // A placeholder repeated on several pages is entered once, with the description and
            // kind of its first appearance.
            if (view && !sil.IsContain(view->Name()))
                sil.Add(std::make_unique<TSignatureInfo>(view));
        };
        for (int i = 0; i < pages->GetCount(); ++i) {
            TvdxReportPage *page = pages->GetPage(i);
            if (!page)
                continue;
            pages->LockPage();
            // Looks at the page's objects and their direct children.
            for (TvdxComponent *obj : page->Objects().List()) {
                visit(obj);
                for (TvdxComponent *child : obj->Objects().List())
                    visit(child);
            }
            pages->UnlockPage();
        }
    } catch (...) {
        done();
        throw;
    }
    done();
}
