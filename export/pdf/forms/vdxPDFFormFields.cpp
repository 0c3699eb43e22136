#include "export/pdf/forms/vdxPDFFormFields.h"

#include "core/vdUtils.h"
#include "export/pdf/emf/vdxPDFImages.h"
#include "export/pdf/emf/vdxPDFViewPictures.h"
#include "export/pdf/forms/vdxPDFFormFont.h"
#include "export/pdf/vdxExportHelpers.h"
#include "export/pdf/vdxExportPDF.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"

#include <QBuffer>
#include <algorithm>

QString ExpandFontSubset(const QString &ranges)
{
    QString out;
    if (ranges.isEmpty())
        return out;
    char32_t c = ranges.at(0).unicode();
    char32_t start = 0;
    bool range = false;
    qsizetype i = 0;
    while (i < ranges.size()) {
        const QChar ch = ranges.at(i);
        if (ch == u'#') {
            ++i;
            qsizetype digits = 0;
            char32_t code = 0;
            while (digits < 6 && i < ranges.size() && ranges.at(i).isDigit()) {
                code = code * 10 + char32_t(ranges.at(i).digitValue());
                ++i;
                ++digits;
            }
            if (digits > 0)
                c = std::min<char32_t>(code, 0xFFFF);
        } else if (ch == u'-') {
            start = c;
            range = true;
            ++i;
            continue;
        } else if (ch == u',') {
            ++i;
            continue;
        } else {
            c = ch.unicode();
            ++i;
        }
        if (!range) {
            out.append(QChar(char16_t(c)));
        } else {
            for (char32_t k = start + 1; start < c && k <= c; ++k)
                out.append(QChar(char16_t(k)));
            range = false;
        }
    }
    return out;
}

QString ScriptLetters(const QString &text)
{
    // A script of more letters than this (Han, Hangul syllables) is left to
    // the characters a field holds.
    constexpr qsizetype kMaxLetters = 2000;
    static const QHash<int, QString> letters = [] {
        QHash<int, QString> byScript;
        for (char32_t c = 0x20; c < 0xFFFE; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const QChar::Category category = QChar::category(c);
            if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse
                || category == QChar::Other_Control || category == QChar::Other_Format)
                continue;
            // Presentation forms, wide and narrow forms, compatibility
            // ideographs: nobody types them.
            const QChar::Decomposition tag = QChar::decompositionTag(c);
            if (tag != QChar::NoDecomposition && tag != QChar::Canonical)
                continue;
            const QChar::Script script = QChar::script(c);
            if (script > QChar::Script_Common)
                byScript[int(script)].append(QChar(char16_t(c)));
        }
        for (auto it = byScript.begin(); it != byScript.end();)
            it = it->size() > kMaxLetters ? byScript.erase(it) : std::next(it);
        return byScript;
    }();
    QString out;
    QSet<int> seen;
    for (const uint c : text.toUcs4()) {
        const int script = int(QChar::script(c));
        if (!seen.contains(script)) {
            seen.insert(script);
            out += letters.value(script);
        }
    }
    return out;
}

namespace vdxPDFFormFields {

QByteArray fixed2(double v) { return Fixed2(v).toLatin1(); }

// The font a reader writes a field's value, picked or typed text with when
// it draws the field anew: the form font of the field's font (at PageFont in
// Fonts), with its object number, holding glyphs for every character of
// Shown (from the fonts standing in where the field's font lacks one) and
// for those of Typed, of the letters of Shown's scripts and of what users
// of the field's font type that the font has. Letters of the scripts that
// the fonts standing in draw come from those fonts. Han and Hangul have too
// many letters to keep all: a face of them keeps the first level of the
// national standard of its collection (of the text or the face), and so
// does the face standing in for them.
TvdxPDFFont &formFontFor(TPDFObjectsHelper &poh, TPDFGLobalFonts &fonts, int pageFont, const TvdFont &font,
                         const QString &shown, const QString &typed = QString())
{
    TvdxPDFFont &form = *fonts.Get(fonts.FormFontOf(pageFont));
    if (!form.Saved())
        form.Save(poh.UpdateXRef());
    form.Update(form, font);
    // Each collection's letters once, however many fields ask for them.
    auto collected = [&](const TPDFCJKCollection *collection) {
        if (!collection || form.FormCollections.contains(collection))
            return QString();
        form.FormCollections.append(collection);
        return CommonCJKLetters(collection->Ordering);
    };
    if (form.FormLetters.isEmpty()) {
        form.FormLetters = TypingLetters(font);
        form.FormLetters += collected(form.CJKCollection(typed + shown));
    }
    form.FormLetters += typed + ScriptLetters(shown);
    const QString lacked = LackedCharacters(font, shown);
    if (!lacked.isEmpty())
        form.FormStandInLetters += ScriptLetters(lacked) + collected(StandInCJKCollection(font, lacked, typed + shown));
    form.FormText += shown;
    return form;
}

std::unique_ptr<QBuffer> freshStream()
{
    auto b = std::make_unique<QBuffer>();
    b->open(QIODevice::ReadWrite);
    return b;
}

// Collects the fonts an appearance takes while it is drawn.
class CollectFonts {
public:
    explicit CollectFonts(TPDFObjectsHelper &poh) : m_poh(poh), m_saved(poh.FPageFonts) { poh.FPageFonts = &m_fonts; }
    ~CollectFonts() { m_poh.FPageFonts = m_saved; }
    // "/F0 5 0 R /F1 7 0 R ": every font the appearance took, the fallback
    // fonts of its text included; the page keeps the fonts as well.
    QByteArray Entries(const TPDFGLobalFonts &fonts) const
    {
        QByteArray s;
        for (int i = 0; i < m_fonts.Count(); ++i) {
            const int index = fonts.IndexByReference(m_fonts.GetNo(i));
            if (index >= 0)
                s += fonts.Get(index)->Name + ' ' + ObjRef(m_fonts.GetNo(i)) + ' ';
            if (m_saved)
                m_saved->Add(m_fonts.GetNo(i));
        }
        return s;
    }
    // " /Font << /F0 5 0 R  >> "
    QByteArray ResourceText(const TPDFGLobalFonts &fonts) const { return " /Font << " + Entries(fonts) + " >> "; }
    int Count() const { return m_fonts.Count(); }
    int32_t No(int i) const { return m_fonts.GetNo(i); }
    CollectFonts(const CollectFonts &) = delete;
    CollectFonts &operator=(const CollectFonts &) = delete;

private:
    TPDFObjectsHelper &m_poh;
    TReferenceArray *m_saved;
    TReferenceArray m_fonts;
};

// Puts a fresh content stream in place and the old one back however drawing ends.
class SwappedContent {
public:
    explicit SwappedContent(TvdxPDFDocument &doc) : m_doc(doc), m_saved(doc.SwapOutStream(freshStream())) {}
    ~SwappedContent()
    {
        if (m_saved)
            m_doc.SwapOutStream(std::move(m_saved));
    }
    // The drawn content; the page's stream is back.
    std::unique_ptr<QBuffer> Take() { return m_doc.SwapOutStream(std::move(m_saved)); }
    SwappedContent(const SwappedContent &) = delete;
    SwappedContent &operator=(const SwappedContent &) = delete;

private:
    TvdxPDFDocument &m_doc;
    std::unique_ptr<QBuffer> m_saved;
};

// Form-relative drawing of pictures and metafiles, ended however drawing ends.
class BBoxMode {
public:
    explicit BBoxMode(TPDFObjectsHelper &poh) : m_poh(poh) { poh.StartBBox(); }
    ~BBoxMode() { m_poh.EndBBox(); }
    BBoxMode(const BBoxMode &) = delete;
    BBoxMode &operator=(const BBoxMode &) = delete;

private:
    TPDFObjectsHelper &m_poh;
};

} // namespace vdxPDFFormFields

using namespace vdxPDFFormFields;

// ---- appearance mode ---------------------------------------------------------------------

void TvdxPDFExport::BeginFieldAppearance(TvdxView *view)
{
    FPDFState = std::make_unique<TvdxPDFEngineState>(TvdxPDFEngineState{FHeight, FMarginTop, FMarginLeft});
    FHeight = double(view->Height()) * 0.75;
    FMarginTop = FMarginLeft = 0;
}

void TvdxPDFExport::EndFieldAppearance()
{
    if (!FPDFState)
        return;
    FHeight = FPDFState->FHeight;
    FMarginTop = FPDFState->FMarginTop;
    FMarginLeft = FPDFState->FMarginLeft;
    FPDFState.reset();
}

namespace vdxPDFFormFields {

// Ends a field's appearance mode however drawing ends.
class FieldAppearance {
public:
    FieldAppearance(TvdxPDFExport &filter, TvdxView *view) : m_filter(filter) { filter.BeginFieldAppearance(view); }
    ~FieldAppearance() { m_filter.EndFieldAppearance(); }
    FieldAppearance(const FieldAppearance &) = delete;
    FieldAppearance &operator=(const FieldAppearance &) = delete;

private:
    TvdxPDFExport &m_filter;
};

} // namespace vdxPDFFormFields

QByteArray TvdxPDFExport::FieldName(TvdxView *view) const
{
    return view->Name().toLatin1() + QByteArray::number(FRoot->FAcroFormsRefs.Count());
}

void TvdxPDFExport::AddWidget(int32_t no)
{
    AcroFormsRefs().Add(no);
    if (TReferenceArray *annots = m_doc.PageAnnots())
        annots->Add(no);
}

QByteArray TvdxPDFExport::FieldLiteral(const QByteArray &text, int32_t objNo) const
{
    if (!FProtection)
        return text;
    return EscapeLiteral(m_security.Encrypt(text, objNo));
}

void TvdxPDFExport::WriteAppearance(int32_t no, const QByteArray &dict, std::unique_ptr<QBuffer> content)
{
    QIODevice &pdf = *m_pdf;
    m_doc.POH().CRS().SetOffset(no, pdf.pos());
    WriteLine(pdf, ObjHeader(no));
    WriteRaw(pdf, dict);
    content->seek(0);
    WriteStream(pdf, std::move(content), false, true, false, FProtection ? &m_security : nullptr, Compressed(), no);
}

// ---- check box -----------------------------------------------------------------------------

void TvdxPDFExport::DrawCheckBox(TvdxView *view, bool appearance)
{
    // The check box lives above this library: its state is read by property.
    if (!view->inherits("TvdxCheckBoxView"))
        return;
    const double x0 = appearance ? 0 : double(view->AbsLeft()), y0 = appearance ? 0 : double(view->AbsTop());
    const double w = double(view->Width()), h = double(view->Height());
    TvdxFrame *frame = view->Frame();
    const double fw = frame->Width();
    auto P = [&](double x, double y) { return Fixed2(PdfX(x)) + u' ' + Fixed2(PdfY(y)); };
    // The box's fill colour, width and square caps stay with the box: what
    // follows on the page counts on its own or the initial state.
    WriteOp(QStringLiteral("q"));
    WriteOp(QStringLiteral("[] 0 d"));
    WriteOp(PdfColorStr(frame->Color()) + QStringLiteral(" RG"));
    WriteOp(Fixed2(fw * 1.5) + QStringLiteral(" w ") + PdfColorStr(view->Color()) + QStringLiteral(" rg"));
    // A field's page drawing holds no mark: its widget shows the state it
    // has, and a mark of the other state would show through beneath it.
    const bool field = IsInteractiveField(view) && !appearance;
    const bool checked = view->property("Checked").toBool();
    QString line;
    auto cross = [&] {
        line = Fixed2(fw * 4.5) + QStringLiteral(" w 2 J ") + P(x0 + w / 4, y0 + h / 4) + QStringLiteral(" m ")
               + P(x0 + 3 * w / 4, y0 + 3 * h / 4) + QStringLiteral(" l ") + P(x0 + 3 * w / 4, y0 + h / 4)
               + QStringLiteral(" m ") + P(x0 + w / 4, y0 + 3 * h / 4) + QStringLiteral(" l");
    };
    auto lineCross = [&] {
        line = P(x0, y0) + QStringLiteral(" m ") + P(x0 + w, y0 + h) + QStringLiteral(" l ") + P(x0 + w, y0)
               + QStringLiteral(" m ") + P(x0, y0 + h) + QStringLiteral(" l");
    };
    auto minus = [&] { line = P(x0, y0 + h / 2) + QStringLiteral(" m ") + P(x0 + w, y0 + h / 2) + QStringLiteral(" l"); };
    if (field) {
        // nothing
    } else if (checked) {
        switch (view->property("CheckStyle").toInt()) {
        case 0: cross(); break; // csCross
        case 1:                 // csCheck
            line = Fixed2(fw * 0.75 * h / 10) + QStringLiteral(" w 2 J ") + P(x0 + w / 5, y0 + h / 2)
                   + QStringLiteral(" m ") + P(x0 + w / 3, y0 + 3 * h / 4) + QStringLiteral(" l ")
                   + P(x0 + 4 * w / 5, y0 + h / 7) + QStringLiteral(" l");
            break;
        case 2: lineCross(); break; // csLineCross
        case 3:                     // csPlus
            minus();
            line += u' ' + P(x0 + w / 2, y0) + QStringLiteral(" m ") + P(x0 + w / 2, y0 + h) + QStringLiteral(" l");
            break;
        }
    } else {
        switch (view->property("UncheckStyle").toInt()) {
        case 1: cross(); break;     // usCross
        case 2: lineCross(); break; // usLineCross
        case 3: minus(); break;     // usMinus
        default: break;             // usEmpty
        }
    }
    if (!line.isEmpty())
        WriteOp(line);
    WriteOp(view->Color() == clNone ? QStringLiteral("S") : QStringLiteral("B"));
    WriteOp(QStringLiteral("Q"));
    if (!appearance)
        WriteFrame(frame, ViewToPdfRect(view));
}

void TvdxPDFExport::WriteCheckBoxField(TvdxView *view, bool viaMetafile)
{
    if (!view->inherits("TvdxCheckBoxView"))
        return;
    TPDFObjectsHelper &poh = m_doc.POH();
    const double w = double(view->Width()), h = double(view->Height());
    int32_t onNo = 0, offNo = 0;
    {
        std::unique_ptr<TvdxView> copy(
            qobject_cast<TvdxView *>(view->metaObject()->newInstance(Q_ARG(TvdComponent *, nullptr))));
        if (!copy)
            throw EPDFExportError(QStringLiteral("Cannot copy the check box %1").arg(view->Name()));
        copy->Assign(view);
        // The copy stands alone at the box's origin.
        copy->SetBounds(0, 0, view->Width(), view->Height());
        FieldAppearance mode(*this, view);
        for (const bool on : {true, false}) {
            copy->setProperty("Checked", on);
            const int32_t no = poh.UpdateXRef();
            (on ? onNo : offNo) = no;
            QByteArray resources;
            SwappedContent content(m_doc);
            if (viaMetafile) {
                BBoxMode bbox(poh);
                CollectFonts fonts(poh);
                DrawViewAsMetafile(*this, m_doc, copy.get(), false);
                resources = fonts.ResourceText(m_doc.Fonts());
            } else {
                DrawCheckBox(copy.get(), true);
            }
            WriteAppearance(no,
                            "<< /BBox [ 0 0 " + fixed2(w * 0.75) + ' ' + fixed2(h * 0.75) + " ] /Resources <<" + resources
                                + " /ProcSet [ /PDF /Text /Form] >> /Subtype /Form /Type /XObject ",
                            content.Take());
        }
    }
    ZapfDingbats();
    QIODevice &pdf = *m_pdf;
    const int32_t no = poh.UpdateXRef();
    AddWidget(no);
    const QByteArray state = view->property("Checked").toBool() ? "Yes" : "Off";
    WriteLine(pdf, ObjHeader(no));
    WriteLine(pdf, "<< /Type /Annot  /Subtype /Widget /F 4");
    WriteRaw(pdf, "/AP << /N << /Off " + ObjRef(offNo) + " /Yes " + ObjRef(onNo) + " >> >> ");
    WriteRaw(pdf, "/FT /Btn /H /N  /AS /" + state + " /Rect [ " + stLeft().toLatin1() + ' ' + stBottom().toLatin1() + ' '
                      + stRight().toLatin1() + ' ' + stTop().toLatin1() + " ] /T (" + FieldLiteral(FieldName(view), no)
                      + ") /V /" + state);
    // A reader that draws the box anew (a filler asked it to) draws the
    // caption in ZapfDingbats, the mark nearest the appearance's, in its
    // colour (the check colour of the view's own drawing, the frame's of
    // the symbol drawn here).
    static const char captions[] = {'8', '4', '5', ':'}; // ballot X, tick, X, plus
    const int style = std::clamp(view->property("CheckStyle").toInt(), 0, 3);
    const TColor mark = viaMetafile ? TColor(view->property("CheckColor").toInt()) : view->Frame()->Color();
    WriteRaw(pdf, " /MK << /CA (" + FieldLiteral(QByteArray(1, captions[style]), no) + ") >> /DA ("
                      + FieldLiteral("/ZaDb 0 Tf " + PdfColorStr(mark).toLatin1() + " rg", no) + ")");
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    DrawCheckBox(view, false);
}

int32_t TvdxPDFExport::ZapfDingbats()
{
    int32_t &no = FRoot->FZapfDingbatsNo;
    if (no)
        return no;
    // One of the standard fonts every reader has: no font file.
    QIODevice &pdf = *m_pdf;
    no = m_doc.POH().UpdateXRef();
    WriteLine(pdf, ObjHeader(no));
    WriteLine(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    WriteLine(pdf, "endobj");
    return no;
}

// ---- list and combo boxes --------------------------------------------------------------------

void TvdxPDFExport::DrawListText(TvdxView *view, bool appearance, bool listBox)
{
    auto *control = qobject_cast<TvdxCustomListControlView *>(view);
    if (!control)
        return;
    TvdxMemoView memo;
    // The list control copies itself (items, font, bounds, alignment) into
    // the memo; the memo stays out of the report's tree, at the control's
    // place on the page or at the field's origin.
    control->FillMemo(&memo);
    memo.SetParent(nullptr);
    if (appearance)
        memo.SetBounds(0, 0, view->Width(), view->Height());
    else
        memo.SetBounds(view->AbsLeft(), view->AbsTop(), view->Width(), view->Height());
    auto *list = listBox ? qobject_cast<TvdxListBoxView *>(view) : nullptr;
    const int highlight = list && control->ItemIndex() >= 0 ? control->ItemIndex() - list->TopLineIndex() : -1;
    WriteText(&memo, appearance, highlight);
}

void TvdxPDFExport::DrawListBoxText(TvdxView *view, bool appearance) { DrawListText(view, appearance, true); }

void TvdxPDFExport::DrawComboBoxText(TvdxView *view, bool appearance) { DrawListText(view, appearance, false); }

void TvdxPDFExport::WriteChoiceField(TvdxView *view)
{
    TPDFObjectsHelper &poh = m_doc.POH();
    auto *control = qobject_cast<TvdxCustomListControlView *>(view);
    if (!control)
        return;
    // Of the list controls only the list box scrolls, so only it has a top line.
    auto *list = qobject_cast<TvdxListBoxView *>(view);
    const bool listBox = list != nullptr;
    const TvdFont &font = *view->Font();
    const int fontIndex = FontIndexOf(m_doc.Fonts(), font);
    TvdxPDFFont &F = *m_doc.Fonts().Get(fontIndex);
    F.Update(F, font);
    // A reader draws the item picked or typed in the field's form font.
    const QStringList items = control->Items();
    auto *combo = listBox ? nullptr : qobject_cast<TvdxComboBoxView *>(view);
    TvdxPDFFont &typed =
        formFontFor(poh, m_doc.Fonts(), fontIndex, font, items.join(QString()) + (combo ? combo->Text() : QString()));
    const int typedIndex = m_doc.Fonts().IndexByReference(typed.Reference);
    if (!FAcroFonts.contains(typedIndex))
        FAcroFonts.append(typedIndex);
    const double w = double(view->Width()), h = double(view->Height());

    const int32_t A = poh.UpdateXRef();
    {
        SwappedContent content(m_doc);
        CollectFonts fonts(poh);
        if (listBox)
            DrawListBoxText(view, true);
        else
            DrawComboBoxText(view, true);
        const QByteArray dict = "<<\r\n/Type /XObject\r\n/Subtype /Form\r\n/BBox [ 0 0 " + fixed2(w * 0.75) + ' '
                                + fixed2(h * 0.75) + " ]\r\n/Resources\r\n<<\r\n/Font << " + fonts.Entries(m_doc.Fonts())
                                + ">>\r\n/ProcSet [ /PDF /Text /Form]\r\n>>\r\n";
        WriteAppearance(A, dict, content.Take());
    }

    QIODevice &pdf = *m_pdf;
    const int32_t W = poh.UpdateXRef();
    AddWidget(W);
    const TPDFObjectEncryptor *enc = FProtection ? &m_security : nullptr;
    WriteLine(pdf, ObjHeader(W));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /Annot");
    WriteLine(pdf, "/Subtype /Widget /F 4");
    WriteLine(pdf, "/Rect [ " + stLeft().toLatin1() + ' ' + stBottom().toLatin1() + ' ' + stRight().toLatin1() + ' '
                       + stTop().toLatin1() + " ]");
    WriteLine(pdf, "/FT /Ch");
    WriteLine(pdf, "/P " + ObjRef(m_doc.CurrentPageNo()));
    WriteLine(pdf, "/T (" + FieldLiteral(FieldName(view), W) + ") ");
    if (listBox) {
        const int index = control->ItemIndex();
        const QString selected = index >= 0 && index < items.size() ? items[index] : QString();
        WriteLine(pdf, "/V" + HexUnicodeString(selected, W, enc));
        WriteLine(pdf, "/DV" + HexUnicodeString(selected, W, enc));
        WriteLine(pdf, "/TI " + QByteArray::number(list->TopLineIndex()));
    } else {
        const QString text = combo ? combo->Text() : QString();
        WriteLine(pdf, "/Ff 131072");
        WriteLine(pdf, "/V" + HexUnicodeString(text, W, enc));
        WriteLine(pdf, "/DV" + HexUnicodeString(text, W, enc));
    }
    WriteLine(pdf, "/Opt[");
    for (const QString &item : items)
        WriteLine(pdf, HexUnicodeString(item, W, enc));
    WriteLine(pdf, "]");
    // The resources name the font in a dictionary of its own.
    WriteLine(pdf, "/DR << /Font << " + typed.Name + ' ' + ObjRef(typed.Reference) + " >> >>");
    WriteLine(pdf, "/DA (" + FieldLiteral(" " + PdfColorStr(TColor(font.Color())).toLatin1() + " rg " + typed.Name + ' '
                                              + FloatToPDFStr(3, typed.Size()).toLatin1() + " Tf ",
                                          W)
                       + ")");
    WriteLine(pdf, "/AP << /N " + ObjRef(A) + " >>");
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    WriteFill(view);
    WriteFrame(view->Frame(), ViewToPdfRect(view));
}

// ---- text field ------------------------------------------------------------------------------

// The lines with breaks between them: the memo's text ends every line with
// one, which a reader would show as an empty last line of the value.
QString FieldValue(const TvdxCustomMemoView *memo) { return memo->Memo().join(QStringLiteral("\r\n")); }

void TvdxPDFExport::WriteTextField(TvdxView *view, bool viaMetafile)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
    if (!memo || !memo->Font())
        return;
    TPDFObjectsHelper &poh = m_doc.POH();
    const double w = double(view->Width()), h = double(view->Height());
    const int32_t A = poh.UpdateXRef();
    QByteArray resources;
    double d = 0;
    TvdxPDFFont *G = nullptr;
    auto formFont = [&] {
        // The appearance draws the value in the field's font like page
        // text; a reader types into the field in its form font, which keeps
        // the characters the subset option names, the value's and the
        // letters of the value's scripts, each read as itself. The page's
        // font is not touched: its text reads back as drawn.
        const TvdFont &font = *memo->Font();
        const int index = FontIndexOf(m_doc.Fonts(), font);
        m_doc.Fonts().Get(index)->Update(*m_doc.Fonts().Get(index), font);
        G = &formFontFor(poh, m_doc.Fonts(), index, font,
                         FieldValue(memo), ExpandFontSubset(FInteractiveFormsFontSubset));
        const int typed = m_doc.Fonts().IndexByReference(G->Reference);
        if (!FAcroFonts.contains(typed))
            FAcroFonts.append(typed);
    };
    {
        SwappedContent content(m_doc);
        if (viaMetafile) {
            BBoxMode bbox(poh);
            CollectFonts fonts(poh);
            FieldAppearance mode(*this, view);
            formFont();
            DrawViewAsMetafile(*this, m_doc, view, true);
            resources = fonts.ResourceText(m_doc.Fonts());
        } else {
            CollectFonts fonts(poh);
            formFont();
            d = WriteText(view, true, -1) * 0.75;
            resources = fonts.ResourceText(m_doc.Fonts());
        }
        WriteAppearance(A,
                        "<< /BBox [ 0 0 " + fixed2(w * 0.75) + ' ' + fixed2(h * 0.75 - d) + " ] /Resources << " + resources
                            + " /ProcSet [ /PDF /Text ] >> /Subtype /Form /Type /XObject ",
                        content.Take());
    }

    const TPdfRect r = ViewToPdfRect(view);
    FStRect = TPdfRect{r.Left + std::max(memo->GapX() - 2, 0.0) * 0.75, r.Top - d, r.Right, r.Bottom};
    // Where the appearance puts the value: a justified line of right-to-left
    // text ends at the right, as its last line is drawn.
    QByteArray q = "0";
    if (memo->HAlign() == TvdxCustomMemoView::haRight
        || (memo->HAlign() == TvdxCustomMemoView::haBlock && memo->RTLReading()))
        q = "2";
    else if (memo->HAlign() == TvdxCustomMemoView::haCenter)
        q = "1";

    QIODevice &pdf = *m_pdf;
    const int32_t W = poh.UpdateXRef();
    AddWidget(W);
    WriteLine(pdf, ObjHeader(W));
    WriteLine(pdf, "<< /Type /Annot  /Subtype /Widget /F 4");
    WriteRaw(pdf, "/FT /Tx /Ff 4096 /H /N /AP << /N " + ObjRef(A) + " >> /DA ("
                      + FieldLiteral(" " + G->Name + ' ' + FloatToFixedStr(G->Size(), 3, u'.').toLatin1() + " Tf\r\n ", W)
                      + ") /Q " + q + " /Rect [ " + stLeft().toLatin1() + ' ' + stBottom().toLatin1() + ' '
                      + stRight().toLatin1() + ' ' + stTop().toLatin1() + " ] /T (" + FieldLiteral(FieldName(view), W)
                      + ") /V " + HexUnicodeString(FieldValue(memo), W, FProtection ? &m_security : nullptr) + ' ');
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
}

// ---- image button ----------------------------------------------------------------------------

void TvdxPDFExport::WriteImageButton(TvdxView *view)
{
    TPDFObjectsHelper &poh = m_doc.POH();
    TvdxFrame *frame = view->Frame();
    const auto typ = frame->Typ();
    const TPdfRect r = ViewToPdfRect(view);
    auto inset = [&](TvdxFrame::TvdxFrameType side, TvdxFrameLine *line) {
        return typ.testFlag(side) ? line->Width() : 0.0;
    };
    FStRect = TPdfRect{r.Left + inset(TvdxFrame::ftLeft, frame->LeftLine()), r.Top - inset(TvdxFrame::ftTop, frame->TopLine()),
                       r.Right - inset(TvdxFrame::ftRight, frame->RightLine()),
                       r.Bottom + inset(TvdxFrame::ftBottom, frame->BottomLine())};
    const double w = double(view->Width()), h = double(view->Height());

    int index = -1;
    std::unique_ptr<QBuffer> content;
    {
        SwappedContent swapped(m_doc);
        {
            BBoxMode bbox(poh);
            FieldAppearance mode(*this, view);
            index = OutPicture(*this, m_doc, view);
        }
        content = swapped.Take();
    }
    QIODevice &pdf = *m_pdf;
    // PDF/A allows no JavaScript: the button keeps its picture only.
    int32_t J = 0;
    if (!IsPDFA()) {
        J = poh.UpdateXRef();
        WriteLine(pdf, ObjHeader(J));
        WriteLine(pdf, "<<");
        WriteLine(pdf, "/S /JavaScript");
        WriteLine(pdf, "/JS (" + (FProtection ? FieldLiteral("event.target.buttonImportIcon();", J)
                                              : QByteArray("event.target.buttonImportIcon\\(\\);"))
                           + ")");
        WriteLine(pdf, ">>");
        WriteLine(pdf, "endobj");
    }
    const int32_t A = poh.UpdateXRef();
    QByteArray xobject;
    if (index >= 0)
        xobject = "/XObject << /Im" + QByteArray::number(index) + ' ' + ObjRef(poh.FXObjects->GetId(index)) + " >> ";
    WriteAppearance(A,
                    "<< /BBox [ 0 0 " + fixed2(w * 0.75) + ' ' + fixed2(h * 0.75) + " ] /Resources << " + xobject
                        + "/ProcSet [ /PDF /Text /ImageC] >> /Subtype /Form /Type /XObject ",
                    std::move(content));
    const int32_t W = poh.UpdateXRef();
    AddWidget(W);
    WriteLine(pdf, ObjHeader(W));
    WriteLine(pdf, "<< /Type /Annot  /Subtype /Widget /F 4" + (J ? " /A " + ObjRef(J) : QByteArray()));
    WriteRaw(pdf, "/AP << /N " + ObjRef(A) + " >> /FT /Btn /H /N /MK << /BC [0.75293] /BG [1.0 1.0 1.0] /TP 1 >>  /Rect [ "
                      + stLeft().toLatin1() + ' ' + stBottom().toLatin1() + ' ' + stRight().toLatin1() + ' ' + stTop().toLatin1()
                      + " ] /T (" + FieldLiteral(FieldName(view), W) + ") ");
    WriteLine(pdf, "/Ff 65536 >>");
    WriteLine(pdf, "endobj");
    WriteFill(view);
    WriteFrame(frame, ViewToPdfRect(view));
}

// ---- the AcroForm dictionary -----------------------------------------------------------------
