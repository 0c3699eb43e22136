// The fonts of a PDF document: each becomes a Type0 font over a
// CIDFontType2 (a CIDFontType0 for PostScript outlines) whose CIDs are the
// codes its text was written with, with its descriptor, width array,
// CID-to-glyph map, ToUnicode map and, when embedded, the subset font file.
// The document's font list names them /F0, /F1... and the page resources
// and the end of the document write them.
#pragma once
#include "export/pdf/fonts/vdxExportFont.h"
#include "export/pdf/fonts/vdxPDFCJKCollections.h"
#include "export/pdf/fonts/vdxPDFFontTables.h"
#include "export/pdf/vdxExportPDFHelpers.h"
#include "platform/TextShaping.h"

#include <memory>
#include <vector>

class TvdxPDFFont : public TvdxExportFont {
public:
    explicit TvdxPDFFont(const TvdFont &font);

    // The outline metrics of the face ("Arial" when the face has none).
    void LoadOutlineTextMetrics();
    // (tmHeight - tmInternalLeading) / tmHeight; 1 without a height.
    double FontHeightToPointSizeFactor() const;
    // The PDF font name, escaped, with ",Bold", ",Italic" for real styles.
    QByteArray GetFontName() const;
    // Subsets the font file and takes the used glyphs' widths from it.
    void PackTTFFont();
    // The used glyphs' PostScript outlines as a CIDFont, a bare CFF whose
    // CIDs are the codes the text is written with; empty, with Error set,
    // when subsetting fails.
    QByteArray PackCFFFont(QString *error = nullptr) const;
    // Reserves the Type0 object number.
    void Save(int32_t reference);
    // Per space glyph, thousandths of an em to take off so the string fills
    // TextWidth (in the unit of FontSize).
    double SpaceAdjustment(const TRemapedString &rs, double textWidth, double fontSize) const;
    // The name, size and colour a form field writes with this font.
    void Update(const TvdxPDFFont &sourcePDFFont, const TvdFont &sourceFont);

    TColor Color() const { return FColor; }
    const QByteArray &FontName() const { return FFontName; }
    double Size() const { return FSize; }
    bool Saved() const { return FSaved; }

    QByteArray Name;       // "/F" and the index in the document's list
    int32_t Reference = 0; // object number of the Type0 font
    // A form field's font for what a reader draws and types: a glyph for
    // each character kept (FormText, FormLetters), each read as its
    // character; page text is never written in it.
    bool IsFormFont = false;
    // The characters a form font holds a glyph for: its fields' values
    // and items (FormText), of this font or of the fonts standing in for
    // it, what users type (FormLetters), where this font has it, and what
    // users type in the scripts its values took from stand-in fonts
    // (FormStandInLetters), from this font or the font standing in. Its
    // font program is built from their outlines.
    QString FormText;
    QString FormLetters;
    QString FormStandInLetters;
    // The CJK collections whose most typed characters are in the letters.
    QList<const TPDFCJKCollection *> FormCollections;
    // The character collection of Text in this font, whose most typed
    // characters a form font keeps; null when neither is CJK
    // (CJKCollectionFor).
    const TPDFCJKCollection *CJKCollection(const QString &text) const
    {
        return CJKCollectionFor(RawFont(), SourceFont().Name(), text);
    }

private:
    TColor FColor = 0;
    QByteArray FFontName;
    double FSize = 0;
    bool FSaved = false;
};

// Metrics of a raw font at an em of 1000 as the descriptor needs them; null
// without the tables of an outline font.
std::unique_ptr<TvdxOutlineTextMetric> OutlineTextMetricsOf(const QRawFont &font, bool bold);

// The document's fonts, one per face name and style; owns them.
class TPDFGLobalFonts {
public:
    // Creates the font, loads its metrics, names it "/F" + index; the index.
    int AddFont(const TvdFont &font);
    // First font (not a form font) whose source has exactly this face name
    // and style; -1.
    int IndexOfFont(const QString &name, TvdFont::TFontStyles style) const;
    // The form font of the font at Index, added when it has none yet.
    int FormFontOf(int index);
    int IndexByReference(int32_t no) const;
    TvdxPDFFont *Get(int index) const { return m_fonts.at(size_t(index)).get(); }
    int Count() const { return int(m_fonts.size()); }
    void Clear()
    {
        m_fonts.clear();
        m_formFonts.clear();
        m_shaping.Clear();
    }
    // The font files the views drawn for the document (into a metafile or a
    // vector canvas each) shape their text from: read once for the
    // document, as its fonts are, however many views draw.
    ShapingFaces &Shaping() { return m_shaping; }

private:
    ShapingFaces m_shaping;
    std::vector<std::unique_ptr<TvdxPDFFont>> m_fonts;
    QHash<int, int> m_formFonts; // by the index of the font they stand for
};

// The index in Fonts of the font that writes text in Font, added when new;
// nothing is reserved for it: a font whose text all goes to other fonts is
// never written.
int FontIndexOf(TPDFGLobalFonts &fonts, const TvdFont &font);
// Font draws on the current page: its object number reserved (once) and
// registered in the page's font set.
void UseFont(TPDFObjectsHelper &poh, TvdxPDFFont &font);
// FontIndexOf, the font then used (UseFont).
int GetObjFontNumber(TPDFObjectsHelper &poh, TPDFGLobalFonts &fonts, const TvdFont &font);

// A piece of a line written in one font.
struct TPDFFontRun {
    TvdxPDFFont *Font = nullptr;
    const TvdFont *SourceFont = nullptr; // the line's font, or StandIn
    std::shared_ptr<TvdFont> StandIn;    // a copy naming the stand-in family
    TRemapedString Text;
    int Start = 0; // where its text starts in the line (UTF-16 units)
};
// Str remapped in PDFFont (the font of Font); where that font lacks
// characters, cut into runs of it and of the fonts that stand in for it,
// in display order. Each font a run places glyphs of is used on the page
// (UseFont), PDFFont only when it has a run. One run, the plain remapping,
// when the font has every character. LetterSpaced: the text has character
// spacing, and sets no optional ligatures.
QList<TPDFFontRun> RemapWithFallback(TPDFObjectsHelper &poh, TPDFGLobalFonts &fonts, const TvdFont &font,
                                     TvdxPDFFont &pdfFont, const QString &str, bool rtl, bool letterSpaced = false);

// Where a line's text line matrix was set (Td), in points, and the
// character spacing (Tc) in force: a line that knows it slants each run as
// its face needs, whatever the others need.
struct TPDFLineStart {
    double x = 0;
    double y = 0;
    double charSpacing = 0;
};
// The show operators of a line's runs, the line's start being the text line
// matrix: the font where it changes, then each run's codes with Tj, or with
// TJ taking Adjust (thousandths of an em, SpaceAdjustment) off each space of
// a Justified line. Where a run is drawn in reading order (right-to-left
// text) or its codes stand off the pen (Placed), every run of the line is
// placed code by code, at FontSize points per em (0: each run's
// PDFFontSize). With Start, each run whose face has no italic of its own
// (ItalicSimulation) is slanted, and the others are upright; each whose
// face has no bold of its own (BoldSimulation) is emboldened, the text
// rendering mode set back to fill at the end.
void AppendLineShow(QByteArray &o, const QList<TPDFFontRun> &runs, bool justified, double adjust,
                    const TvdxPDFFont *&writtenFont, double fontSize = 0, const TPDFLineStart *start = nullptr);

// "/Font << /F0 5 0 R >>" for the page's fonts; nothing for none.
void OutPageFonts(QIODevice &stream, const TReferenceArray *pageFonts, const TPDFGLobalFonts &fonts);

// Writes the font's objects (font file when embedded, descriptor, ToUnicode
// map, CID system info, CID font, Type0 font at its reserved number)
// through the document's objects helper. Embedding subsets the font.
// CIDSet: the font descriptor lists the glyphs of the embedded file in a
// /CIDSet stream (PDF/A-1 asks for it). NotEmbedded: why a font that was to
// be embedded went in without its file; untouched otherwise.
void WriteFontObjects(TPDFObjectsHelper &poh, TvdxPDFFont &font, bool compressed, bool cidSet = false,
                      QString *notEmbedded = nullptr);
// The /CIDSet bits of a TrueType file (glyph IDs are the CIDs): a bit, most
// significant first, for glyph 0, for every glyph with outline data and for
// the Used glyphs (a blank has none); empty when the file's tables cannot be
// read.
QByteArray CIDSetOfTrueType(const QByteArray &ttf, const QList<quint16> &used = {});
