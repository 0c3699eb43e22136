// Text layout and drawing of text objects. A text is measured on a private
// canvas at 600 pixels per inch and drawn on any device at advances scaled
// from that measurement, so it breaks into the same lines on screen, on paper
// and in every export.
//
// Calling order for one text: Lock, SetFont, SetOptions, SetGaps,
// SetDimensions, SetText, optionally SetParaBreaks, then the measurements or
// DrawText, and Unlock. The records of inline tags are consumed by one
// drawing pass: set the text again before drawing it again.
#pragma once
#include "platform/Canvas.h"
#include "report/vdxHTMLTags.h"
#include "report/vdxTextMeasure.h"
#include <QImage>
#include <QStringList>
#include <QVarLengthArray>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

class TvdFont;
class TvdxTextMeasure;
class TVectorCanvas;

enum TvdxHAlign { haLeft, haRight, haCenter, haBlock };
enum TvdxVAlign { vaTop, vaBottom, vaCenter };
enum TvdxUnderlinesTextMode { ulmNone, ulmUnderlinesAll, ulmUnderlinesText, ulmUnderlinesTextAndEmptyLines };

// Flags of a wrapped line.
constexpr int vdlfFirst = 1; // first line of a paragraph
constexpr int vdlfLast = 2;  // last line of a paragraph

class TvdxDrawText;

// What one DrawText put on its canvas, kept by an object that draws the same
// text again and again (the designer repaints every text object on each
// scroll step): the text runs with their fonts and advances and the underline
// strokes, in drawing order. Drawn again while the text, its font, its box's
// size, the scale and the settings stay the same, moved with the box.
class TvdxDrawnText {
public:
    TvdxDrawnText();
    ~TvdxDrawnText();
    TvdxDrawnText(const TvdxDrawnText &) = delete;
    TvdxDrawnText &operator=(const TvdxDrawnText &) = delete;
    void Clear();
    bool IsEmpty() const;

private:
    friend class TvdxDrawText;
    // Everything a drawn text depends on but the place of its box.
    struct Key {
        CanvasFont font;
        TColor color = clBlack;
        int fontSize = 0;
        bool wordWrap = false, tags = false, rtl = false, wordBreak = false, wysiwyg = false, mono = false,
             defaultCharset = false, oldLineHeight = false, cutLongLines = false, printer = false;
        unsigned options = 0;
        int rotation = 0, lineBudget = 0, windowLines = 0, windowAnchor = 0;
        double paragraphGap = 0, charSpacing = 0, lineSpacing = 0, scaleX = 0, scaleY = 0, printScale = 0;
        int originalWidth = 0, originalHeight = 0, scaledWidth = 0, scaledHeight = 0;
        int logPixelsX = 0, logPixelsY = 0, subdivision = 1;
        const TvdxTextMeasure *measure = nullptr;
        QStringList text;
        bool firstParaBreak = false, lastParaBreak = false;
        int hAlign = 0, vAlign = 0, underlines = 0;
        bool operator==(const Key &) const = default;
    };
    // One text run (its font, colour and advances; none outside WYSIWYG mode)
    // or one underline stroke from (x, y) to (x2, y2).
    struct Op {
        bool stroke = false;
        bool spaced = false;
        int x = 0, y = 0, x2 = 0, y2 = 0;
        CanvasFont font;
        TColor color = clBlack;
        QString text;
        std::vector<int> dx;
        int divisor = 1; // dx in 1/divisor units
        // What the canvas made of the run, drawn again as it is.
        std::unique_ptr<CanvasKeptText> placed;
    };
    void append(Op &&op);
    int opCount() const { return m_opCount; }
    Op &op(int i) { return i == 0 ? m_first : m_more[size_t(i - 1)]; }

    // A repaint reads the key, the first run (most texts have one) and the
    // line tops from this one block, not from blocks spread over the heap.
    bool m_valid = false;
    Key m_key;
    int m_opCount = 0;
    Op m_first;
    std::vector<Op> m_more;
    QVarLengthArray<int, 4> m_lineY;
    TRect m_box;
};

class TvdxDrawText {
public:
    TvdxDrawText();
    ~TvdxDrawText();
    TvdxDrawText(const TvdxDrawText &) = delete;
    TvdxDrawText &operator=(const TvdxDrawText &) = delete;

    // The lock all instances share; take it before SetFont and keep it until
    // the results are read. Always taken before the layout canvas's own lock.
    void Lock();
    void Unlock();
    void LockCanvas() { m_canvasLock.lock(); }
    void UnlockCanvas() { m_canvasLock.unlock(); }

    void SetFont(const TvdFont &font);
    // The same from plain values: family, points, vdfs* style, colour, charset.
    void SetFont(const QString &name, int size, int style, TColor color, int charset = DEFAULT_CHARSET);
    void SetOptions(bool wordWrap, bool htmlTags, bool rtlReading, bool wordBreak, bool clipped, bool wysiwyg,
                    int rotation);
    void SetGaps(double paragraphGap, double charSpacing, double lineSpacing);
    void SetDimensions(double scaleX, double scaleY, double printScale, const TRect &originalRect,
                       const TRect &scaledRect);
    void SetText(const QStringList &text, bool firstParaBreak = false, int topLineIndex = 0);
    void SetParaBreaks(bool firstParaBreak, bool lastParaBreak);
    // For drawing into a clipped box: SetText lays out no more than `lines`
    // lines (0: all), and with `cutLongLines` no more of a line than can
    // reach the box from its left edge. A 50 MB field on a one-line label
    // then costs what one line costs. Measuring, splitting and wrapping for
    // their own sake lay out everything; SetText drops the budget.
    void SetLineBudget(int lines, bool cutLongLines);
    // The budget for a box drawn from its top whose clip reaches `height` x
    // `width` report pixels from the box's top left (past the box into its
    // gaps and frame, where a clip is the frame's): the lines that can show,
    // and with cutLongLines as much of each line as can reach the clip.
    void BudgetForClip(double height, double width, bool cutLongLines);
    // Whether the last SetText left lines or text out under its budget.
    bool LayoutCut() const { return m_layoutCut; }
    // For drawing into a clipped box of `width` x `height` report pixels in
    // any alignment and rotation (set SetOptions first): SetText lays out
    // the whole text but keeps only the lines that can show, at their places
    // among all of them; a text with no more lines than that is kept whole.
    // Paragraphs without tags or shaping are measured a piece at a time.
    void BudgetForBox(TvdxVAlign vAlign, double width, double height);
    // SetText only counts the lines (for CalcHeight), measuring paragraphs
    // as BudgetForBox does.
    void SetCountOnly() { m_countOnly = true; }
    // All lines of the last SetText, and the place among them of Lines()[0].
    int LineCount() const { return m_totalLines; }
    int FirstLine() const { return m_firstLine; }

    void DrawText(Canvas &c, TvdxHAlign hAlign, TvdxVAlign vAlign,
                  TvdxUnderlinesTextMode underlinesTextMode = ulmNone, int selectedLine = -1);
    // SetText, SetParaBreaks and DrawText (no selected line) in one; when
    // `kept` holds what they drew for the same text and settings, that is
    // drawn again instead, at the scaled box's place. Needs no vector canvas.
    void DrawTextKept(Canvas &c, TvdxDrawnText &kept, const QStringList &text, bool firstParaBreak,
                      bool lastParaBreak, TvdxHAlign hAlign, TvdxVAlign vAlign,
                      TvdxUnderlinesTextMode underlinesTextMode);

    // Report pixels.
    double CalcHeight();
    double CalcWidth();
    double LineHeight();
    double TextHeight();
    double UnusedSpace();
    int GetFontHeight(const Canvas &canvas) const;

    // Cuts the lines that do not fit the box and answers their source text;
    // ParaBreak tells whether the kept part ends inside a paragraph.
    QString GetOutBoundsText(bool &paraBreak);
    QString GetInBoundsText() const { return m_plainText; }
    std::vector<int> GetLineY() const;
    QString WrappedText() const;
    QString DeleteTags(const QString &text);

    // Wrapped lines and their vdlf* flags.
    const QStringList &Lines() const { return m_lines; }
    const QList<int> &LineFlags() const { return m_flags; }
    TvdxHTMLTagsList &HTMLTags() { return m_tags; }
    Canvas &LayoutCanvas() { return *m_canvas; }

    int DefPPI() const { return m_defPPI; }
    int ScrPPI() const { return m_scrPPI; }
    bool ForcedWordBreak() const { return m_forcedWordBreak; }
    bool UseMonoFont() const { return m_monoFont; }
    void SetUseMonoFont(bool value) { m_monoFont = value; }
    bool UseDefaultCharset() const { return m_useDefaultCharset; }
    void SetUseDefaultCharset(bool value) { m_useDefaultCharset = value; }
    bool UseOldLineHeight() const { return m_useOldLineHeight; }
    void SetUseOldLineHeight(bool value) { m_useOldLineHeight = value; }
    TVectorCanvas *VC() const { return m_vc; }
    void SetVC(TVectorCanvas *vc) { m_vc = vc; }
    // The measurer of all canvases; none restores the font files' metrics.
    void SetMeasure(const TvdxTextMeasure *measure);
    const TvdxTextMeasure &Measure() const { return *m_measure; }

private:
    double k() const { return double(m_defPPI) / m_scrPPI; }
    // Lines of the whole text laid out: all of them, or only
    // [keepFrom, keepTo) with the others counted.
    struct LineRange {
        int keepFrom = 0;
        int keepTo = INT_MAX;
        bool plainPieces = false; // paragraphs without tags or shaping a piece at a time
    };
    // Where a layout of a text without tags may begin again: at a
    // paragraph, or inside one where a piece began (avail the room of its
    // first line), with `line` lines before it.
    struct Restart {
        int paragraph = 0;
        int offset = 0;
        int line = 0;
        int avail = 0;
    };
    void layOut(const QStringList &text, bool firstParaBreak, int topLineIndex, const LineRange &range,
                const Restart &from);
    void wrapParagraph(QString s, int width, int spacing, int firstWidth);
    void wrapPlainParagraph(const QString &s, int width, int spacing, int avail, int from);
    void noteRestart(int offset, int avail);
    // The greedy wrap of s[0, n) with firstAvail room on its first line and
    // width on the others; cum holds the cumulative advances, noWrap(r)
    // whether the r-th character of the line under way may not break. Each line
    // goes to line(start, count, hyphen, splitAt): s.mid(start, count), a
    // hyphen after it, its records split at splitAt (-1: the last line);
    // line answers false to stop. Without `final` the last line is left out
    // and its start answered (n when none is left); -1 when stopped.
    template <class NoWrap, class Line>
    int scanLines(const QString &s, int n, const int *cum, int width, int firstAvail, bool final, NoWrap noWrap,
                  Line line);
    // A line laid out: kept when it falls in the range, else counted.
    void addLine(const QString &line);
    // A kept line of a plain paragraph, given its records.
    void addPlainLine(const QString &line);
    bool keepsLine() const { return m_lineCounter >= m_range.keepFrom && m_lineCounter < m_range.keepTo; }
    void drawTextLine(Canvas &c, int index, TvdxHAlign align, int width, int y, int x);
    void drawSelectedLine(Canvas &c, int index, TvdxHAlign align, int width, int y, int x);
    void applyRecordFont(Canvas &c, const TvdxHTMLTag &tag);
    // dx in 1/divisor device units.
    void outputTextRun(Canvas &c, int x, int y, int dy, const QString &text, const int *dx, int divisor);
    void calcStartPoint(int g, int &x, int &y, int &w, int &h) const;
    void ensureTemp(int n);
    void keyOf(TvdxDrawnText::Key &key, const Canvas &c, const QStringList &text, bool firstParaBreak,
               bool lastParaBreak, TvdxHAlign hAlign, TvdxVAlign vAlign,
               TvdxUnderlinesTextMode underlinesTextMode) const;
    void recordStroke(int x1, int y1, int x2, int y2);

    QImage m_bmp;
    std::unique_ptr<Canvas> m_canvas;
    // Measures unless another measurer is given.
    TvdxCachedMeasure m_ownMeasure;
    const TvdxTextMeasure *m_measure;
    std::recursive_mutex m_canvasLock;
    int m_defPPI = 600;
    int m_scrPPI = 96;
    std::vector<int> m_temp;
    // The layout's advances of the line being drawn.
    std::vector<int> m_temp600;
    int m_fontSize = 10;
    TvdxHTMLTagsList m_tags;
    double m_charSpacing = 0;
    double m_lineSpacing = 0;
    double m_paragraphGap = 0;
    unsigned m_options = 0;
    TRect m_originalRect;
    TRect m_scaledRect;
    double m_scaleX = 1;
    double m_scaleY = 1;
    double m_printScale = 1;
    int m_rotation = 0;
    bool m_rtl = false;
    bool m_wordBreak = false;
    bool m_wordWrap = true;
    int m_lineBudget = 0;
    int m_layoutLimit = 0; // the budget of the layout under way
    bool m_cutLongLines = false;
    double m_budgetWidth = 0; // how far right of the box's left the budget's clip reaches
    bool m_layoutCut = false;
    int m_windowLines = 0; // the next SetText keeps this many lines, from where vAlign puts them
    TvdxVAlign m_windowAnchor = vaTop;
    bool m_countOnly = false;
    LineRange m_range;    // of the layout under way
    int m_lineCounter = 0; // lines laid out so far, kept or not
    bool m_paragraphOpen = false; // the range ended inside the paragraph under way
    int m_paragraph = 0;          // index of the paragraph under way
    std::vector<Restart> m_restarts; // noted by the last count of the lines
    int m_firstLine = 0;
    int m_totalLines = 0;
    bool m_wysiwyg = true;
    bool m_monoFont = false;
    bool m_useDefaultCharset = false;
    bool m_useOldLineHeight = true;
    bool m_forcedWordBreak = false;
    QString m_plainText;
    QStringList m_lines;
    QList<int> m_flags;
    std::vector<int> m_lineY;
    TVectorCanvas *m_vc = nullptr;
    TvdxDrawnText *m_record = nullptr; // what DrawText puts on the canvas goes here too
};

// The lock shared by every layout object.
std::recursive_mutex &vdxDrawTextLock();
// Serves components without a report.
TvdxDrawText &vdxGlobalDrawText();

// Holds the global layout lock for a scope.
class TvdxDrawTextLocker {
public:
    explicit TvdxDrawTextLocker(TvdxDrawText &dt) : m_dt(dt) { m_dt.Lock(); }
    ~TvdxDrawTextLocker() { m_dt.Unlock(); }
    TvdxDrawTextLocker(const TvdxDrawTextLocker &) = delete;
    TvdxDrawTextLocker &operator=(const TvdxDrawTextLocker &) = delete;

private:
    TvdxDrawText &m_dt;
};

// Break positions of a Cyrillic word (upper case), each after letter p.
std::vector<int> SyllableBreaks(const QString &word);
// Adds count steps of size step to arr[from .. to], spread from the middle.
void SpreadPixels(int *arr, int from, int to, int step, int count);
