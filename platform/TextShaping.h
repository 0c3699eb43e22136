// Shaping of right-to-left and complex-script text: HarfBuzz clusters in the
// mapped font file, directional runs put in visual order. Measuring gives a
// cluster's advance on its first UTF-16 unit and 0 on the rest, so callers
// that pass one advance per unit keep working.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <span>

// The font files a canvas or a document shapes from, opened on first use and
// kept by that owner for its life (a run of an export lends its own to the
// canvases it draws views into). Not shared between threads. A copy starts
// empty and opens the files again.
class ShapingFaces {
public:
    ShapingFaces();
    ~ShapingFaces();
    ShapingFaces(const ShapingFaces &) : ShapingFaces() {}
    ShapingFaces &operator=(const ShapingFaces &) { return *this; }
    // Lets go of the files read: the next use opens them again.
    void Clear();
    struct Cache;
    Cache &cache() const;

private:
    mutable std::unique_ptr<Cache> m_cache;
};

struct ShapedText {
    QList<quint32> glyphs;  // visual order, left to right
    QList<double> offsets;  // of each glyph from the left edge of the text
    QList<double> rises;    // of each glyph above the baseline; empty: none
    QList<int> unitAdvances; // per UTF-16 unit, rounded
    double width = 0;
    // Where the font lacks characters: the families standing in for it, and
    // per glyph its font (0 the text's own, k families[k - 1]) and the first
    // UTF-16 unit of its cluster. Empty when the font has them all.
    QStringList families;
    QList<quint8> glyphFonts;
    QList<int> clusters;
};

// True when the text holds right-to-left or complex-script characters,
// combining marks, or invisible format characters.
bool NeedsShaping(const QString &text);
// Whether c is a combining mark, one that goes with the character before
// it: drawn over, under or around it (nonspacing and enclosing marks, the
// selectors among them), or with spacing also beside it (spacing marks).
// Every question whether a character is a mark asks this, so that drawing,
// measuring, fallback and the exports take the same characters for marks.
bool IsMark(char32_t c, bool spacing = false);
// Default-ignorable format characters (joiners, direction marks and
// controls, zero-width spaces): drawn as nothing, taking no room.
bool IsInvisibleFormat(char32_t c);
// The characters that only steer the reading direction (marks, embeddings,
// overrides, isolates).
bool IsDirectionControl(char32_t c);
// Whether c is a strong right-to-left character (Hebrew, Arabic, Adlam, ...).
bool IsRightToLeftCharacter(char32_t c);
// The direction of the first strong character of text (true right to left,
// false left to right); none where it has none. Characters are read as
// code points, so that a letter outside the basic plane counts; those
// inside an isolate do not.
std::optional<bool> FirstStrongDirection(QStringView text);
// Whether a line of text reads right to left: where the caller asks for it
// (rtlReading: the memo's or the call's flag), else where its first strong
// character does. The canvas, the metafile recorder and the PDF export all
// ask this, so that they lay a line out in the same direction.
bool IsRightToLeftText(const QString &text, bool rtlReading = false);

// Runs of one embedding level in logical order, as the bidirectional
// algorithm resolves a paragraph of one level (explicit embeddings and
// isolates count as neutrals): numbers read left to right inside
// right-to-left text, and neutrals between text of one direction take it.
struct DirectionalRun {
    int start = 0;
    int length = 0;
    bool rtl = false;
    int level = 0; // odd reads right to left
};
QList<DirectionalRun> DirectionalRuns(const QString &text, bool rtlParagraph);
// The runs' indices in the order they are drawn, left to right.
QList<int> VisualRunOrder(const QList<DirectionalRun> &runs);
// Whether the UTF-16 unit at I belongs to the cluster of the unit before it
// (the second half of a pair, a mark, a joiner): character spacing goes
// after each cluster, not inside one.
bool ContinuesCluster(const QString &text, qsizetype i);

// Shapes text in the mapped font at an em size (logical units). With dx (one
// advance per unit) the clusters are placed at those advances, else at their
// own rounded advances. NoLigatures: letter-spaced text, which sets no
// optional ligatures (required ones, as an Arabic face's lam-alef, stay);
// nor does a face Qt draws from its Type 1 twin (DrawnFromType1Twin).
ShapedText ShapeText(ShapingFaces &faces, const QString &family, int weight, bool italic, double emSize,
                     const QString &text, bool rtlParagraph, std::span<const int> dx = {}, double stretch = 1,
                     bool noLigatures = false);

// One glyph of a run shaped in a font file: its index, the first UTF-16 unit
// of its cluster, and its advance and offsets in the font's own units (y up).
struct FontRunGlyph {
    quint32 glyph = 0;
    int cluster = 0;
    int xAdvance = 0;
    int xOffset = 0;
    int yOffset = 0;
};

// Shapes [start, start + length) of text as one run of one direction in a
// face of a font file, kerning off (and ligatures, with noLigatures: as a
// Type 1 twin of the face draws it); the glyphs in visual order. The font's
// units per em go to unitsPerEm. Empty when the file cannot be read.
// Script: an ISO 15924 tag (as HarfBuzz's) the run is shaped as, 0 to take
// it from the text.
QList<FontRunGlyph> ShapeFontFileRun(ShapingFaces &faces, const QString &fontFile, const QString &text, int start,
                                     int length, bool rtl, int *unitsPerEm = nullptr, int faceIndex = 0,
                                     bool noLigatures = false, quint32 script = 0);
// The script tag ShapeFontFileRun takes from a left-to-right text.
quint32 ShapingScript(ShapingFaces &faces, const QString &text);
// Whether every lookup of the face that shapes a left-to-right run of the
// script (as ShapeFontFileRun does) leaves the space glyph alone: then a
// run shapes as its words and spaces shaped one by one.
bool SpaceShapesAlone(ShapingFaces &faces, const QString &fontFile, int faceIndex, bool noLigatures, quint32 script);
// The bytes of a table (tag as "head") of a face of a font file as it is
// now, read as the shaping above reads it; empty when it has none.
QByteArray FontFileTable(const QString &fontFile, const char *tag, int faceIndex = 0);

