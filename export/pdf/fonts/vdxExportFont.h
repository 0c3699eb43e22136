// One font of one export: turns text into codes of the font (CIDs) with one
// advance per code (in thousandths of an em), shaped by Qt's HarfBuzz so that
// right-to-left text, ligatures and combining marks come out right, and
// collects every code used with its glyph, width and text for the subset, the
// width array, the CID-to-glyph map and the ToUnicode map. A code is a glyph
// drawn for one text: a glyph's first text keeps the glyph's own index as its
// code, another text of the same glyph gets a code of its own, so that every
// glyph reads back as what it was drawn for. Text of one simple script
// (Latin, Greek, Cyrillic, CJK) is shaped in the embedded font file directly
// (the same HarfBuzz rules without a text layout per string); every shaping
// is kept per string for the export.
#pragma once
#include "export/pdf/fonts/TrueTypeCollection.h"
#include "platform/TextShaping.h"
#include "report/vdFont.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// A string as codes of the font: Data in display order; CharWidth one
// advance per code (-1 for a code drawn over its predecessor).
struct TRemapedString {
    QList<quint16> Data;
    int Width = 0;             // sum of the advances that are not -1
    int SpacesCount = 0;       // entries equal to SpaceGlyph
    quint16 SpaceGlyph = 3;    // the code of U+0020: its glyph from the cmap
    bool IsValidCharWidth = true;
    QList<int> CharWidth;
    bool IsHasLigatures = false; // glyph count differs from character count
    QList<bool> IsSpace;         // one per source character
    // One per source character: it goes with the letter before it (a joiner,
    // a mark, the second half of a pair), which character spacing follows
    // once, as the canvas spaces it.
    QList<bool> InCluster;
    // Right-to-left text is drawn in reading order, each code at its place,
    // so that a reader taking the codes in the order they are drawn reads
    // the text as it was written: the indices into Data in that order.
    // Empty when that order is the display order.
    QList<int> Emit;
    // With Emit, for right-to-left text and where codes stand off the pen:
    // where each code of Data stands, in thousandths of an em from the
    // string's start.
    QList<int> Position;
    // The codes are drawn at Position, not one after another: marks stand
    // where shaping put them on their letters, or the characters at the
    // advances they were given.
    bool Placed = false;
};

// The text around a string shaped as a piece of a longer line: what the
// letters of a joining script join across (a joiner beside the piece, or a
// letter another font draws). Empty where nothing around joins.
struct TShapingContext {
    QString before; // the line's characters before the piece, up to the one that joins
    QString after;  // and after it
    bool isEmpty() const { return before.isEmpty() && after.isEmpty(); }
    bool operator==(const TShapingContext &) const = default;
};
// The context of Line's piece [Start, End) that shaping needs: on each side
// the characters up to the nearest one that is not transparent to joining
// (a mark), where that one joins and the piece has letters that join.
TShapingContext JoiningContext(const QString &line, qsizetype start, qsizetype end);

// The font's metrics at an em of 1000 pixels, as the font descriptor needs
// them. otmItalicAngle in tenths of a degree, as GDI gives it.
struct TvdxOutlineTextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    quint8 tmDefaultChar = 0;
    int otmAscent = 0;
    int otmDescent = 0;
    int otmItalicAngle = 0;
    int CapHeight = 0; // OS/2 sCapHeight, else the typographic ascent
    int FontBoxLeft = 0;
    int FontBoxBottom = 0;
    int FontBoxRight = 0;
    int FontBoxTop = 0;
};

// Faces whose merged characters are remapped one by one (sorted, no case).
const QStringList &LigaturelessFonts();

class TvdxExportFont {
public:
    // Copies Font (name, style, charset) at an em of 1000 pixels.
    explicit TvdxExportFont(const TvdFont &font);
    virtual ~TvdxExportFont();
    TvdxExportFont(const TvdxExportFont &) = delete;
    TvdxExportFont &operator=(const TvdxExportFont &) = delete;

    // The text writer's entry. IsIndexes: Str already holds glyph indices
    // and is not shaped. Advances (thousandths of an em, one per UTF-16
    // unit in logical order, as a metafile records them): where the string
    // is not one glyph per character left to right, each cluster goes where
    // the advances of the characters before it in display order put it
    // (Placed). LetterSpaced: the letters are spaced apart (character
    // spacing), and set no optional ligatures, as the canvas draws them.
    // Context: the text around Str, a piece of a line other fonts draw the
    // rest of, that its letters join across as they do in the whole line.
    // Raises EPDFExportError when the font file cannot be read, and the
    // font-file errors of the TrueType classes.
    TRemapedString SoftRemapString(const QString &str, bool rtl, bool isIndexes,
                                   const QList<double> &advances = {}, bool letterSpaced = false,
                                   const TShapingContext &context = {});
    // Reads the font file once and picks the font of the face in it.
    void LoadFontData();

    // The glyph the font's cmap gives U+0020 (3 when it has none).
    quint16 SpaceGlyph() const { return m_spaceGlyph >= 0 ? quint16(m_spaceGlyph) : FindSpaceGlyph(); }
    // The font file holds PostScript (CFF) outlines: no TrueType font to
    // subset, the subset is a CIDFont of CFF outlines. Known once the file
    // is read.
    bool IsCFF() const { return m_cff; }
    // The face's index in its file (a collection holds several).
    int FontFaceIndex() const { return m_faceIndex; }
    // Whether the font has a glyph for every character of Str that needs
    // one (controls, format characters and variation selectors need none,
    // combining marks do).
    bool CoversText(const QString &str) const;
    // The ascent the canvas sets a line's baseline below its top by, in
    // thousandths of an em.
    double CanvasAscent() const { return QtRawFont().ascent(); }

    void SetForceAnsi(bool value) { FForceAnsi = value; }
    void SetSameCharacterWidth(bool value) { FSameCharacterWidth = value; }

    const TvdFont &SourceFont() const { return *m_sourceFont; }
    // The chosen font of the file; null until loaded and for CFF fonts.
    TrueTypeFont *ttf() const { return m_ttf; }
    const QString &FontFilePath() const { return m_fontFilePath; }
    // Set when the face's own file cannot be embedded (no tables: a Type 1
    // font with no OpenType or TrueType twin) and another face's stands in:
    // the warning naming face and file. Known once the text is shaped.
    const QString &EmbeddingWarning() const;

    // Parallel lists: every code used, once, in order of first use, with
    // its glyph, width and text.
    QList<qint32> Widths;
    QList<quint16> UsedAlphabet; // the glyph of each code
    QList<quint16> UsedCodes;
    QList<quint16> UsedAlphabetUnicode;
    // By index into UsedAlphabet: the characters of a code that stands for
    // more than one UTF-16 unit (a ligature, a surrogate pair), or for none
    // (an empty text: a piece of a cluster whose characters went to others).
    QHash<int, QString> UsedAlphabetText;
    // A glyph the font file does not have: the glyphs of a cluster drawn as
    // one (offsets in the font's units, y up), which the subset gets as a
    // composite glyph, so that a cluster of more glyphs than characters
    // reads back as its characters. Glyph indices from the font's count on.
    struct SyntheticGlyph {
        quint16 glyph = 0;
        QList<quint16> components;
        QList<QPoint> offsets;
        int advance = 0; // thousandths of an em
    };
    QList<SyntheticGlyph> SyntheticGlyphs;
    // Whether some code is not its glyph's index.
    bool HasRemappedCodes() const { return m_remapped; }

    bool PackFont = true;
    double FDpiFX = 1;
    double PDFdpi_divider = 1.0 / 750;
    // Null when the face has no outline metrics, not even as "Arial".
    std::unique_ptr<TvdxOutlineTextMetric> TextMetric;
    // The font file, after subsetting the subset (FontDataSize bytes).
    QByteArray FontData;
    qint64 FontDataSize = 0;

protected:
    struct ShapedGlyph {
        quint16 glyph = 0;
        int advance = 0;
        int offset = 0;
        bool diacritic = false;
        // The first UTF-16 unit of its cluster in the string; -1 unknown.
        int cluster = -1;
        bool rtl = false;
        // Where it is drawn: thousandths of an em from the string's start
        // and from the baseline (y up).
        double x = 0;
        double y = 0;
        // The advance shaping gave it, in thousandths of an em; -1 unknown.
        int layoutAdvance = -1;
        // A mark: the glyph it sits on (an index into the same list); -1.
        int base = -1;
    };
    // Glyphs in display order with their advances, marks merged (-1); kept
    // per string.
    QList<ShapedGlyph> ShapeString(const QString &str, bool rtl, bool isIndexes) const;
    // Gives each mark of Glyphs (display order) to its base and -1 for an
    // advance.
    static void MergeMarks(QList<ShapedGlyph> &glyphs);
    // Makes one glyph of a glyph drawn again at the same place for the same
    // character (a joiner written twice); its cluster takes both characters.
    static void MergeRepeats(QList<ShapedGlyph> &glyphs, const QString &str);
    void RemapString(const QString &str, bool rtl, TRemapedString &result, bool isIndexes,
                     const QList<double> &advances = {});
    // The raw font of the glyphs the text is written with (1000 pixels per
    // em): Qt's font of SourceFont, or the font file's where Qt's has no
    // tables to embed (a Type 1 file beside the OpenType one).
    QRawFont RawFont() const;
    // The raw font Qt measures and shapes SourceFont with.
    QRawFont QtRawFont() const;
    // The glyph of RawFont for a glyph of QtRawFont: the same glyph unless
    // the two differ, then the glyph of the same character (0 for none).
    quint16 FileGlyph(quint16 glyph) const;
    bool IsDiacriticGlyph(quint16 glyph, double nominalAdvance) const;
    // The character the font's cmap gives Glyph (the lowest), 0 for none.
    char32_t NominalCharacter(quint16 glyph) const;
    // The file fontconfig matches for the face; empty when none.
    virtual QString LocateFontFile() const;
    // The file and face index the text is shaped from and embedded: the
    // located file, or the stand-in's when that one has no tables.
    struct EmbeddedFace {
        QString path;
        int index = 0;
    };
    const EmbeddedFace &Embedded() const;
    // Qt draws the face from a file other than the embedded one (a Type 1
    // twin, which knows no ligatures): the embedded file's glyphs of the
    // same characters are written.
    bool DrawnByTwin() const;
    // Text that shapes the same in the font file as through a text layout:
    // Latin and common characters only, no controls, marks or bidi.
    static bool IsPlainShapingText(const QString &str);

    bool FForceAnsi = false;
    bool FSameCharacterWidth = false;
    bool FIsLigatureless = false;
    // The string being remapped is letter-spaced: shaped without optional
    // ligatures.
    bool FLetterSpaced = false;
    // The text around the string being remapped (SoftRemapString).
    TShapingContext FContext;
    TrueTypeCollection *Collection() const { return TrueTypeTables.get(); }
    // The chosen font on bytes of this font's own, which the subset may be
    // built in: the file's bytes are shared with every other export font of
    // the file until then.
    TrueTypeFont *WritableTtf();

    // The two roads of shaping before marks are merged: in the font file
    // directly (plain text only) and through a text layout.
    QList<ShapedGlyph> ShapePlain(const QString &str) const;
    QList<ShapedGlyph> ShapeWithLayout(const QString &str, bool rtl) const;
    // Text shaped in the embedded file run by run, as the canvas shapes it:
    // where Qt's layout would draw some of it from another face (a script
    // this face has letters of but cannot lay out, where no face that has
    // them can), or the text has a context to join across. Raises
    // EPDFTextGlyphError when the file does not shape it.
    QList<ShapedGlyph> ShapeInFile(const QString &str, bool rtl, const TShapingContext &context = {}) const;
    // Plain text shaped in the plain shaping file as its words and spaces,
    // each shaped once for the face; empty where that would not give the
    // glyphs of the whole run (or the text has no space).
    QList<FontRunGlyph> ShapeWords(const QString &str, int &upem) const;
    // The embedded file, when plain text may be shaped in it directly (its
    // glyphs are RawFont's); empty otherwise.
    const QString &PlainShapingFile() const;

private:
    QList<ShapedGlyph> ShapeIndexes(const QString &str) const;
    // Whether Qt lays every letter of Str out in the face itself: not
    // those of a script whose tables the face lacks.
    bool LaysOutText(const QString &str) const;
    // Whether a raw font of a text layout is drawn from the face itself
    // (its file and face in the file), not from another of the same names.
    bool IsOwnRawFont(const QRawFont &raw) const;
    // Marks and advances of glyphs placed in display order (x from the
    // text's start, which stands at Origin), from the advances the font
    // gives them (Nominals).
    void PlaceGlyphs(QList<ShapedGlyph> &glyphs, const QList<double> &nominals, double origin) const;
    // Gives the glyphs of a text layout (display order) the clusters of the
    // same text shaped in the font file, run by run; false when the two do
    // not give the same glyphs.
    bool TakeClusters(const QString &str, bool rtl, QList<ShapedGlyph> &glyphs) const;
    // Advances at 1000 pixels per em in design metrics, as Qt measures them.
    double NominalAdvance(quint16 glyph) const;
    // Asked for every glyph of every row: the lists are checked inline.
    int UsedIndex(quint16 glyph)
    {
        if (m_pairIndex.size() != UsedAlphabet.size() || UsedCodes.size() != UsedAlphabet.size())
            RebuildUsedIndex();
        return m_usedIndex.empty() ? -1 : m_usedIndex[glyph];
    }
    // The indices of the public lists, made anew when someone changed them.
    void RebuildUsedIndex();
    quint16 FindSpaceGlyph() const;
    // The code of Glyph drawn for Text at Width (added when new); Carrier:
    // a blank glyph that only carries text, which never takes its glyph's
    // own index. A code advances by the width it was added with, in every
    // memo: the same glyph and text at another width is another code.
    quint16 CodeFor(quint16 glyph, const QString &text, int width, bool carrier = false);
    // A code no glyph has taken as its own; false when none is left.
    bool AllocateCode(quint16 glyph, bool own, quint16 &code);
    // Whether codes other than glyph indices can be written: TrueType
    // outlines, whose CIDs map to glyphs, and PostScript ones, whose subset
    // names its glyphs by the codes. Glyphs of the subset's own (composites)
    // only in TrueType.
    bool CanRemapCodes();
    // The composite glyph of a cluster's glyphs; false when none can be made.
    bool SyntheticFor(const QList<ShapedGlyph> &cluster, int advance, quint16 &glyph);
    // Where the codes of a string drawn in reading order go: each code's
    // cluster (its first character) with its index in Data, and how far
    // (thousandths of an em) each code stands off its pen.
    struct TReading {
        QList<std::pair<int, int>> order;
        QList<int> nudges;
    };
    // Appends the codes of one cluster (glyphs in display order, the
    // characters it stands for) to Result in display order, and where they
    // go to Reading when the string is drawn in reading order.
    // CodeOf: per glyph, the index in Data of the code it is drawn by
    // (-1 where a code draws more than it).
    void RemapCluster(const QList<ShapedGlyph> &glyphs, qsizetype from, qsizetype to, QStringView text, bool rtl,
                      TRemapedString &result, TReading *reading, int *codeOf);
    // A cluster of one glyph for its text, written without lists of pieces.
    bool IsSingleGlyphCluster(qsizetype glyphs, QStringView text, bool rtl) const
    {
        return glyphs == 1 && (!rtl || text.size() <= 1) && !FForceAnsi;
    }
    // The code and width (Width) of such a glyph.
    quint16 RemapGlyph(const ShapedGlyph &g, QStringView text, int &width);
    // The code of Glyph when its first text is Text at Width; -1 otherwise.
    int KnownCode(quint16 glyph, QStringView text, int width);
    // What the code of a width is looked up by: a carrier's width (-1) is
    // written as 0.
    static qint64 PairKey(quint16 glyph, int width) { return (qint64(std::max(width, 0)) << 16) | glyph; }

    std::unique_ptr<TvdFont> m_sourceFont;
    std::unique_ptr<TrueTypeCollection> TrueTypeTables;
    TrueTypeFont *m_ttf = nullptr;
    QString m_fontFilePath;
    bool m_cff = false;
    bool m_sharedBytes = false; // FontData is the file's shared bytes
    int m_faceIndex = 0;
    mutable int m_spaceGlyph = -1; // SpaceGlyph once known
    struct ShapeKey {
        QString text;
        bool rtl;
        bool isIndexes;
        bool letterSpaced;
        TShapingContext context;
        bool operator==(const ShapeKey &) const = default;
    };
    friend size_t qHash(const ShapeKey &key, size_t seed) noexcept
    {
        return qHash(key.text, seed) ^ (size_t(key.letterSpaced) << 2) ^ (size_t(key.rtl) << 1) ^ size_t(key.isIndexes)
               ^ (key.context.isEmpty() ? 0 : qHash(key.context.before, seed) * 31 + qHash(key.context.after, seed));
    }
    // What is learnt of the face (its raw fonts, files, advances, marks,
    // coverage and shaped texts), kept together for the font's lifetime.
    struct Face;
    Face &faceInfo() const;
    mutable std::unique_ptr<Face> m_face;
    // The first entry of each glyph, by glyph: -1 none.
    std::vector<int> m_usedIndex;
    // Entries by glyph and width (PairKey), and text.
    QHash<std::pair<qint64, QString>, int> m_pairIndex;
    // Codes taken, one bit per code.
    std::vector<bool> m_codeTaken;
    int m_nextCode = -1;   // where the search for a free code goes on
    int m_glyphCount = -1; // glyphs of the font file
    bool m_remapped = false;
    QHash<QByteArray, quint16> m_synthetic; // by components and offsets
    mutable std::optional<QHash<quint16, char32_t>> m_reverseCmap;
    // Characters (with the reading direction in bit 16) whose own glyph the
    // pre-pass of SoftRemapString has entered already.
    QSet<quint32> m_prepassed;
};
