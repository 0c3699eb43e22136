/*
 * Breaks paragraphs into lines on a measuring canvas and answers for the result: height, width,
 * free space and the text that falls outside the box. Font, options, gaps and dimensions must be
 * set before SetText, because wrapping reads them, while a budget serves the next SetText only.
 * SetText hands the paragraphs to layOut, which fills m_lines, m_flags and the records of m_tags
 * in step, one entry for each kept line. Multiplying by k() leads from box units to measuring
 * units, dividing leads back.
 */
#include "report/vdxDrawText.h"
#include "report/vdxDrawText_p.h"
#include "platform/QPainterCanvas.h"
#include "report/vdFont.h"
#include "report/vdxTextMeasure.h"
#include "report/vdxVectorCanvas.h"
#include "platform/TextShaping.h"
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace vdxdt;

namespace {

// Upper case only, since letters are compared after toUpper. A letter in neither list, a Latin one
// for instance, allows no break after it. The two signs stand among the consonants as well, so a
// word may break after them.
const QString kVowels = QStringLiteral(u"АЕЁИОУЫЭЮЯ");
const QString kConsonants = QStringLiteral(u"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ");
const QString kSigns = QStringLiteral(u"ЬЪ");

bool isVowel(QChar c) { return kVowels.contains(c); }
bool isConsonant(QChar c) { return kConsonants.contains(c); }
bool isSign(QChar c) { return kSigns.contains(c); }

bool isWordEnd(QChar c) { return QStringView(u" .,-;").contains(c); }

} // namespace

// What the syllable rules ask of one paragraph, found once for it, so that
// every break search looks at a few letters instead of the rest of the word.
// 0-based indexes.
struct TvdxSyllableScan {
    explicit TvdxSyllableScan(const QString &s)
    {
        const int n = int(s.size());
        up.resize(size_t(n));
        wordEnd.resize(size_t(n) + 1);
        prevVowel.resize(size_t(n));
        nextVowel.resize(size_t(n) + 1);
        for (int i = 0; i < n; ++i)
            up[size_t(i)] = s[i].toUpper();
        wordEnd[size_t(n)] = n;
        nextVowel[size_t(n)] = n;
        // Filled from the right, as each entry falls back on its successor. For "да, но" the word
        // ends are 2, 2, 2, 3, 6, 6 and the next vowels 1, 1, 5, 5, 5, 5; the extra entry at n
        // holds 6 in both tables.
        for (int i = n - 1; i >= 0; --i) {
            wordEnd[size_t(i)] = isWordEnd(s[i]) ? i : wordEnd[size_t(i) + 1];
            nextVowel[size_t(i)] = isVowel(up[size_t(i)]) ? i : nextVowel[size_t(i) + 1];
        }
        int last = -1;
        for (int i = 0; i < n; ++i) {
            if (isVowel(up[size_t(i)]))
                last = i;
            prevVowel[size_t(i)] = last;
        }
    }

    // Whether the word [start, end) may break after its letter p (1-based).
    bool candidate(int start, int end, int p) const
    {
        const int len = end - start;
        // At least two letters stay on either side of a break.
        if (p < 2 || len - p < 2)
            return false;
        const int q = start + p - 1;
        auto at = [&](int k) { return up[size_t(start + k - 1)]; }; // 1-based letters
        const QChar c = up[size_t(q)];
        bool ok = false;
        if (isConsonant(c))
            ok = !(isVowel(at(p + 1)) || isSign(at(p + 1)));
        else if (isVowel(c)) {
            ok = at(p + 1) != QChar(u'Й');
            // A doubled consonant before a vowel is split in its middle, not before it: МАССА
            // breaks only after its third letter, as МАС-СА. The test p < len - 2 also keeps at(p
            // + 3) inside the word.
            if (ok && p < len - 2 && isConsonant(at(p + 1)) && at(p + 2) == at(p + 1) && isVowel(at(p + 3)))
                ok = false;
        }
        // Either part needs a vowel of its own. The tables cover the whole paragraph, so what they
        // give is checked against the limits of this word.
        return ok && prevVowel[size_t(q)] >= start && nextVowel[size_t(q) + 1] < end;
    }

    std::vector<QChar> up;
    std::vector<int> wordEnd;   // first word end at or after i
    std::vector<int> prevVowel; // last vowel at or before i, -1 for none
    std::vector<int> nextVowel; // first vowel at or after i, n for none
};

namespace {

// The first part of the word at wordStart that fits before overflow and ends
// at a syllable break; empty when there is none. The word's breaks are those
// of SyllableBreaks; only the last one that fits is looked for.
QString findSyllableBreak(const TvdxSyllableScan &scan, const QString &s, int wordStart, int overflow, int n)
{
    // The word is followed past the overflow to its real end, because the rules look at letters
    // behind the break. When the overflowing character is the blank itself, wordStart lies behind
    // it, len comes out as -1 and the answer is empty.
    const int end = overflow < n ? scan.wordEnd[size_t(overflow)] : n;
    const int len = end - wordStart;
    if (len <= 3)
        return QString();
    const int room = overflow - wordStart;
    // One place is left for the hyphen: if six letters of the word fit, parts of five letters and
    // fewer are tried, the longest first.
    for (int p = std::min(room - 1, len); p >= 1; --p)
        if (scan.candidate(wordStart, end, p))
            return s.mid(wordStart, p);
    return QString();
}

} // namespace

std::recursive_mutex &vdxDrawTextLock()
{
    // Recursive, so a thread that already holds it through Lock may take it again in a nested
    // call.
    static std::recursive_mutex lock;
    return lock;
}

TvdxDrawText &vdxGlobalDrawText()
{
    static TvdxDrawText global;
    return global;
}

std::vector<int> SyllableBreaks(const QString &w)
{
    std::vector<int> result;
    const int len = int(w.size());
    if (len <= 3)
        return result;
    // The argument is taken as a single word, whatever it contains. The results are counts of
    // letters before a break, in rising order; МАССА gives just 3.
    const TvdxSyllableScan scan(w);
    for (int p = 1; p <= len; ++p)
        if (scan.candidate(0, len, p))
            result.push_back(p);
    return result;
}

void SpreadPixels(int *arr, int from, int to, int step, int count)
{
    const int m = to - from + 1;
    if (m <= 0 || count <= 0)
        return;
    // Range and count are halved together, which spaces the steps evenly: a count of 2 over
    // indexes 0 to 3 changes elements 0 and 2. An element takes the step at most once, so a count
    // above the number of elements loses its surplus.
    const int h = m == 1 ? 1 : m / 2;
    if (count == 1) {
        arr[from + h - 1] += step;
        return;
    }
    SpreadPixels(arr, from, from + h - 1, step, count / 2);
    SpreadPixels(arr, from + h, to, step, count - count / 2);
}

TvdxDrawText::TvdxDrawText() : m_bmp(1, 1, QImage::Format_RGB32), m_measure(&m_ownMeasure)
{
    // The code here only measures on this canvas, so an image of one pixel is enough to give it a
    // device.
    m_canvas = std::make_unique<QPainterCanvas>(m_bmp, m_defPPI);
    m_temp.resize(32768);
}

TvdxDrawText::~TvdxDrawText() = default;

void TvdxDrawText::Lock() { vdxDrawTextLock().lock(); }

void TvdxDrawText::Unlock() { vdxDrawTextLock().unlock(); }

void TvdxDrawText::SetMeasure(const TvdxTextMeasure *measure)
{
    // A given measure is kept by pointer and must stay alive while it is set; null returns to the
    // object's own.
    m_measure = measure ? measure : &m_ownMeasure;
}

void TvdxDrawText::ensureTemp(int n)
{
    if (m_temp.size() < size_t(n))
        m_temp.resize(size_t(n));
}

void TvdxDrawText::SetFont(const TvdFont &font)
{
    SetFont(font.Name(), font.Size(), int(font.Style()), font.Color(), font.Charset());
}

void TvdxDrawText::SetFont(const QString &name, int size, int style, TColor color, int charset)
{
    // Sizes as report fonts bound them: lines of a larger font pass the
    // range of the layout's pixel arithmetic.
    const int maxPoints = TvdFont::kMaxHeight * 72 / 96;
    m_fontSize = std::clamp(size, -maxPoints, maxPoints);
    size = m_fontSize;
    CanvasLock lock(m_canvasLock);
    CanvasFont &f = m_canvas->font();
    f.name = name;
    // A negative height means the size of the characters themselves, in the manner of Windows
    // fonts. At 96 units per inch 10 points would give -13.
    f.height = -Round(size * double(m_defPPI) / 72);
    SetCanvasFontStyle(*m_canvas, style);
    f.charset = std::uint8_t(charset);
    m_canvas->SetTextColor(m_monoFont ? clBlack : color);
}

void TvdxDrawText::SetOptions(bool wordWrap, bool htmlTags, bool rtlReading, bool wordBreak, bool clipped,
                              bool wysiwyg, int rotation)
{
    m_wordWrap = wordWrap;
    m_tags.SetAllowTags(htmlTags);
    m_rtl = rtlReading;
    m_wordBreak = wordBreak;
    m_wysiwyg = wysiwyg;
    m_options = (rtlReading ? ETO_RTLREADING : 0) | (clipped ? ETO_CLIPPED : 0);
    // Together with the step below this leads into 0 to 359: 450 becomes 90 and -90 becomes 270.
    m_rotation = rotation % 360;
    // Negative angles keep their direction.
    if (m_rotation < 0)
        m_rotation += 360;
}

void TvdxDrawText::SetGaps(double paragraphGap, double charSpacing, double lineSpacing)
{
    m_paragraphGap = paragraphGap;
    m_charSpacing = charSpacing;
    m_lineSpacing = lineSpacing;
    // Spaced letters are measured without the ligatures they are not drawn in.
    m_canvas->SetLetterSpaced(charSpacing != 0);
}

void TvdxDrawText::SetDimensions(double scaleX, double scaleY, double printScale, const TRect &originalRect,
                                 const TRect &scaledRect)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_printScale = printScale;
    m_originalRect = originalRect;
    m_scaledRect = scaledRect;
}

void TvdxDrawText::SetLineBudget(int lines, bool cutLongLines)
{
    // Zero means no limit, and cutting long lines has no effect without one. The width is reset
    // here, so BudgetForClip must set it after calling this method.
    m_lineBudget = std::max(0, lines);
    m_cutLongLines = m_lineBudget > 0 && cutLongLines;
    m_budgetWidth = 0;
}

void TvdxDrawText::BudgetForClip(double height, double width, bool cutLongLines)
{
    // A height of 100 with lines of 15 gives 8.67 and so a budget of 8 lines. Both tests below are
    // written as negations so that a NaN also returns without a budget, and the upper bound keeps
    // the conversion to int in range.
    const double lineHeight = LineHeight();
    if (!(lineHeight > 0))
        return;
    // Two more: the clip may show the top of the next line.
    const double lines = height / lineHeight + 2;
    if (!(lines < 1e6))
        return;
    SetLineBudget(int(lines), cutLongLines);
    m_budgetWidth = std::max(0.0, width);
}

void TvdxDrawText::BudgetForBox(TvdxVAlign vAlign, double width, double height)
{
    const double lineHeight = LineHeight();
    if (!(lineHeight > 0))
        return;
    // The extent across the lines; a slanted text crosses the box along its
    // diagonal, from wherever its alignment puts it.
    double across = height;
    // Lines turned by 90 or 270 degrees stack along the width of the box. A slanted text in a box
    // of 30 by 40 counts as 100 across, twice the diagonal of 50.
    if (m_rotation % 90 != 0)
        across = 2 * std::hypot(width, height);
    else if (m_rotation == 90 || m_rotation == 270)
        across = width;
    // Three more: a line half in the box at either end, and the pixels
    // spread over the line pitch.
    const double lines = std::max(0.0, across) / lineHeight + 3;
    if (!(lines < 1e6))
        return;
    // Only a wish so far: SetText counts the lines first and keeps a window of them when there are
    // more than this.
    m_windowLines = int(lines);
    m_windowAnchor = vAlign;
}

void TvdxDrawText::SetText(const QStringList &text, bool firstParaBreak, int topLineIndex)
{
    // A budget serves one layout only.
    const int budget = std::exchange(m_lineBudget, 0);
    const bool cutLongLines = std::exchange(m_cutLongLines, false);
    const double budgetWidth = std::exchange(m_budgetWidth, 0);
    const int window = std::exchange(m_windowLines, 0);
    const bool countOnly = std::exchange(m_countOnly, false);
    m_layoutCut = false;
    // Methods called from here take the same lock again, so it has to stay re-enterable.
    CanvasLock lock(m_canvasLock);
    if (countOnly || window > 0) {
        // Every line counts, few are kept: paragraphs of plain text are
        // measured a piece at a time and their other lines never made.
        layOut(text, firstParaBreak, topLineIndex, LineRange{INT_MAX, INT_MAX, true}, Restart{});
        // The pass above kept nothing, as no line number reaches INT_MAX, but the counter now
        // holds the lines of the whole text.
        const int total = m_lineCounter;
        if (countOnly || total > window) {
            int from = 0;
            if (!countOnly && m_windowAnchor == vaBottom)
                from = total - window;
            else if (!countOnly && m_windowAnchor == vaCenter)
                from = (total - window) / 2;
            if (!countOnly) {
                // Laid out again from the last place noted before the lines kept.
                Restart at;
                // The places are noted in rising order of lines, so the last match is the nearest
                // one. It is copied because layOut clears the list.
                for (const Restart &r : m_restarts)
                    if (r.line <= from)
                        at = r;
                layOut(text, firstParaBreak, topLineIndex, LineRange{from, from + window, true}, at);
            }
            // m_firstLine is the number, within the whole text, of the first line in m_lines;
            // m_totalLines counts the lines left out as well.
            m_firstLine = countOnly ? 0 : from;
            m_totalLines = total;
            return;
        }
        // A text that shows whole is laid out as any other.
    }
    m_layoutLimit = budget;
    // The limit reaches the layout through a member, and this guard resets it on every way out, an
    // exception included. The counting and window passes above rely on finding it zero.
    struct EndLimit {
        int &limit;
        ~EndLimit() { limit = 0; }
    } endLimit{m_layoutLimit};
    m_cutLongLines = cutLongLines;
    m_budgetWidth = budgetWidth;
    layOut(text, firstParaBreak, topLineIndex, LineRange{}, Restart{});
    m_cutLongLines = false;
    m_budgetWidth = 0;
    m_firstLine = 0;
    // A layout cut by its budget counts just the lines it made, so CalcHeight then covers these
    // alone.
    m_totalLines = int(m_lines.size());
}

void TvdxDrawText::layOut(const QStringList &text, bool firstParaBreak, int topLineIndex, const LineRange &range,
                          const Restart &from)
{
    m_range = range;
    // A resumed layout goes on with the line number of its starting place, so the range still
    // means lines of the whole text.
    m_lineCounter = from.line;
    // A count of a text without tags notes where a layout may begin again.
    const bool noting = range.keepFrom == INT_MAX && !m_tags.AllowTags();
    m_restarts.clear();
    m_plainText.clear();
    m_lines.clear();
    m_flags.clear();
    m_lineY.clear();
    if (text.isEmpty()) {
        m_tags.Clear();
        return;
    }
    const bool whole = range.keepFrom == 0 && range.keepTo == INT_MAX;
    const int budget = m_layoutLimit;
    const bool cutLongLines = m_cutLongLines;
    m_forcedWordBreak = false;
    const int style = CanvasFontStyle(*m_canvas);
    m_tags.SetDefaults(m_canvas->TextColor(), m_fontSize, style);
    const bool sideways = (m_rotation >= 90 && m_rotation <= 179) || (m_rotation >= 270 && m_rotation <= 359);
    // Lines of a sideways text run along the height of the box, which makes the height their
    // wrapping width.
    const int width = sideways ? m_originalRect.Bottom - m_originalRect.Top : m_originalRect.Right - m_originalRect.Left;
    // Every character is at least one measuring unit wide in practice: a
    // line never holds more than the box's width in units, plus one.
    const qsizetype perLine = qsizetype(std::max(1, Round(k() * std::max(double(width), m_budgetWidth)))) + 1;
    for (int i = std::max(from.paragraph, std::max(0, topLineIndex)); i < text.size(); ++i) {
        m_paragraph = i;
        const int offset = i == from.paragraph ? from.offset : 0;
        if (noting && offset == 0)
            noteRestart(0, 0);
        if (budget > 0 && m_lines.size() >= budget) {
            m_layoutCut = true;
            break;
        }
        if (m_lineCounter >= range.keepTo)
            break;
        QString s = text[i];
        // An empty paragraph still takes a line; the blank gives that line one character to carry
        // a record.
        if (s.isEmpty())
            s = QStringLiteral(" ");
        if (budget > 0 && (m_wordWrap || cutLongLines)) {
            // Only the start of a long paragraph can reach the box.
            const qsizetype room = m_wordWrap ? (budget - m_lines.size() + 1) * perLine : perLine;
            // With a budget of 8, 2 lines made and 101 characters per line, room is 7 * 101 = 707,
            // and a paragraph longer than 771 is cut there.
            if (s.size() > room + 64) {
                s.truncate(room + 64);
                m_layoutCut = true;
            }
        }
        // The source text serves cutting the text into parts, which lays
        // out the whole of it.
        if (whole)
            m_plainText += s + QStringLiteral("\r\n");
        const int first = m_lineCounter;
        m_paragraphOpen = false;
        // The paragraph gap narrows the first line, except where the text itself starts in the
        // middle of a paragraph.
        const int firstWidth = i == 0 && firstParaBreak ? Round(k() * width) : Round(k() * (width - m_paragraphGap));
        // A restart inside a paragraph must go on as the count did, by pieces and with the width
        // noted for that line. Tagged text, unwrapped text and text that needs shaping are handed
        // over whole instead.
        if (offset > 0)
            wrapPlainParagraph(s, Round(k() * width), Round(k() * m_charSpacing), from.avail, offset);
        else if (range.plainPieces && !m_tags.AllowTags() && m_wordWrap && s.size() > 1 && !NeedsShaping(s))
            wrapPlainParagraph(s, Round(k() * width), Round(k() * m_charSpacing), firstWidth, 0);
        else
            wrapParagraph(s, Round(k() * width), Round(k() * m_charSpacing), firstWidth);
        // The paragraph's first and last lines, where kept.
        const int last = m_lineCounter - 1;
        if (first <= last) {
            if (offset == 0 && first >= range.keepFrom && first < range.keepTo)
                m_flags[first - range.keepFrom] |= vdlfFirst;
            if (last >= range.keepFrom && last < range.keepTo && !m_paragraphOpen)
                m_flags[last - range.keepFrom] |= vdlfLast;
        }
    }
    SetCanvasFontStyle(*m_canvas, style);
}

void TvdxDrawText::addLine(const QString &line)
{
    // A line is counted even when it is not kept, since ranges and totals refer to the whole text.
    // Lines and flags grow together so that one index serves both.
    if (keepsLine()) {
        m_lines.append(line);
        m_flags.append(0);
    }
    ++m_lineCounter;
}

template <class NoWrap, class Line>
int TvdxDrawText::scanLines(const QString &s, int n, const int *cum, int width, int firstAvail, bool final,
                            NoWrap noWrap, Line line)
{
    // Found once per paragraph, when its first word breaks.
    std::optional<TvdxSyllableScan> scan;
    auto syllables = [&]() -> const TvdxSyllableScan & {
        if (!scan)
            scan.emplace(s);
        return *scan;
    };
    // cum[i] is the width up to and including character i, so cum[i] - base is the width of the
    // current line through i. The callback receives the start, the characters shown, whether a
    // hyphen follows and how many characters the line uses up, and returns false to stop. The scan
    // returns -1 when stopped, n when finished, or the start of the unfinished line when more text
    // is to follow.
    int start = 0;
    int lastSpace = start;
    int base = 0;
    int avail = firstAvail;
    int i = 0;
    while (i < n) {
        // Noted before the width test, so a blank that itself overflows can still end the line:
        // "ab cd" at two characters' width gives "ab" and "cd". A blank at the very start leaves
        // lastSpace equal to start, which means no break is known.
        if (s[i] == u' ' && !noWrap(i - start))
            lastSpace = i;
        if (cum[i] - base <= avail) {
            ++i;
            continue;
        }
        int next;
        bool go;
        if (lastSpace != start) {
            QString part;
            if (m_wordBreak)
                part = findSyllableBreak(syllables(), s, lastSpace + 1, i, n);
            if (!part.isEmpty()) {
                // The line keeps the blank and takes the fitting syllables of the next word. With
                // the blank at 4 and a part of 3 letters, a line from 0 shows 8 characters;
                // lastSpace moves to 7 and the next line starts at 8.
                const int count = lastSpace - start + 1 + int(part.size());
                go = line(start, count, true, count);
                lastSpace += int(part.size());
            } else {
                // The blank is used up but not shown: the first count leaves it out and the second
                // includes it.
                go = line(start, lastSpace - start, false, lastSpace - start + 1);
            }
            next = lastSpace + 1;
        } else if (i == start) {
            // A character wider than the whole line gets a line of its own; without this the scan
            // would not move on.
            go = line(i, 1, false, 1);
            next = i + 1;
        } else if (m_wordBreak) {
            const QString part = findSyllableBreak(syllables(), s, start, i, n);
            // A word longer than the line takes a hyphen only at a syllable break; where none fits
            // it is cut right at the overflow.
            const int count = part.isEmpty() ? i - start : int(part.size());
            go = line(start, count, !part.isEmpty(), count);
            next = start + count;
        } else {
            go = line(start, i - start, false, i - start);
            m_forcedWordBreak = true;
            next = i;
        }
        if (!go)
            return -1;
        // Scanning resumes at the new start, so characters already passed behind the break are
        // measured again, now against the full width.
        start = next;
        base = start > 0 ? cum[start - 1] : 0;
        lastSpace = start;
        avail = width;
        i = start;
    }
    // How this last line ends may depend on text not measured yet, so it is left to the caller.
    if (!final)
        return start;
    // The -1 says that nothing follows in the paragraph, so no records are split off.
    if (start < n && !line(start, n - start, false, -1))
        return -1;
    return n;
}

void TvdxDrawText::wrapParagraph(QString s, int width, int spacing, int firstWidth)
{
    m_tags.StartLine();
    m_tags.ExpandHTMLTags(s);
    // Two more for the CR LF that layOut puts behind the paragraph in m_plainText; without them
    // the record positions of later paragraphs would not point at their source text.
    m_tags.SetPosition(m_tags.Position() + 2);
    const int n = int(s.size());
    // A line left out takes its records along.
    auto dropRecords = [this](int splitAt, bool hyphen) {
        // The count is taken before the split. The split puts the rest of the paragraph into a
        // list behind the current one, so the removal hits the finished line and spares the rest.
        const int before = m_tags.Count();
        if (splitAt >= 0)
            m_tags.SplitLineAt(splitAt, hyphen);
        m_tags.RemoveLine(before - 1);
    };
    if (n <= 1 || !m_wordWrap) {
        if (!keepsLine())
            dropRecords(-1, false);
        addLine(s);
        return;
    }
    CanvasLock lock(m_canvasLock);
    ensureTemp(n);
    const int total =
        m_tags.MeasureCharAdvances(m_temp, s, true, spacing, m_tags.Count() - 1, *m_canvas, *m_measure);
    if (total < firstWidth) {
        if (!keepsLine())
            dropRecords(-1, false);
        addLine(s);
        return;
    }
    auto noWrap = [this](int r) {
        // The current line always has the last list, which changes with each split, so it is
        // looked up per call; r counts from the start of that line.
        const TvdxHTMLTags *recs = m_tags.Items(m_tags.Count() - 1);
        return r >= 0 && r < recs->Count() && recs->Items(r)->DontWRAP;
    };
    scanLines(s, n, m_temp.data(), width, firstWidth, true, noWrap,
              [&](int start, int count, bool hyphen, int splitAt) {
                  // Asked before addLine raises the line counter, or the answer would be about the
                  // next line.
                  const bool kept = keepsLine();
                  addLine(hyphen ? s.mid(start, count) + u'-' : s.mid(start, count));
                  if (!kept)
                      dropRecords(splitAt, hyphen);
                  else if (splitAt >= 0)
                      m_tags.SplitLineAt(splitAt, hyphen);
                  if (m_lineCounter >= m_range.keepTo) {
                      m_paragraphOpen = splitAt >= 0;
                      return false;
                  }
                  // Lines past the budget are never drawn.
                  if (splitAt >= 0 && m_layoutLimit > 0 && m_lines.size() > m_layoutLimit) {
                      m_layoutCut = true;
                      return false;
                  }
                  return true;
              });
}

namespace {

// A long paragraph of plain text is measured a piece at a time: at least
// this many characters, up to a blank.
constexpr int kPlainPiece = 1 << 16;

} // namespace

void TvdxDrawText::noteRestart(int offset, int avail)
{
    // One place in a few hundred lines is enough.
    if (!m_restarts.empty() && m_lineCounter - m_restarts.back().line < 256)
        return;
    // The width belongs to the line that begins at the offset. At offset 0 it is passed as 0,
    // because layOut works out the first width itself.
    m_restarts.push_back(Restart{m_paragraph, offset, m_lineCounter, avail});
}

void TvdxDrawText::wrapPlainParagraph(const QString &s, int width, int spacing, int avail, int from)
{
    // Plain text is measured character by character: a piece that ends
    // after a blank measures and breaks as the whole paragraph does, but
    // for its last line, which the next piece begins with.
    const int n = int(s.size());
    const int firstWidth = avail;
    const bool noting = m_range.keepFrom == INT_MAX;
    int piece = kPlainPiece;
    std::vector<int> cum;
    while (from < n) {
        int end = n;
        if (qsizetype(from) + piece < n) {
            const qsizetype blank = s.indexOf(u' ', from + piece);
            end = blank < 0 ? n : int(blank) + 1;
        }
        const bool final = end == n;
        const QString part = s.mid(from, end - from);
        const int m = int(part.size());
        {
            CanvasLock lock(m_canvasLock);
            const QList<int> adv = m_measure->Advances(*m_canvas, part);
            cum.resize(size_t(m));
            int sum = 0;
            for (int k = 0; k < m; ++k) {
                // Letter spacing is given once per cluster: characters that continue one, such as
                // combining marks, add none. A character without an advance counts as zero wide.
                sum += (k < adv.size() ? adv[k] : 0) + (spacing != 0 && ContinuesCluster(part, k) ? 0 : spacing);
                cum[size_t(k)] = sum;
            }
        }
        // A paragraph that fits needs no scan. The comparison is strict, as in wrapParagraph; an
        // exact fit goes through scanLines and comes out as one line too.
        if (from == 0 && final && cum.back() < firstWidth) {
            if (keepsLine())
                addPlainLine(s);
            else
                ++m_lineCounter;
            return;
        }
        const int left = scanLines(part, m, cum.data(), width, avail, final, [](int) { return false; },
                                   [&](int start, int count, bool hyphen, int splitAt) {
                                       if (keepsLine())
                                           addPlainLine(hyphen ? part.mid(start, count) + u'-'
                                                               : part.mid(start, count));
                                       else
                                           ++m_lineCounter;
                                       if (m_lineCounter < m_range.keepTo)
                                           return true;
                                       m_paragraphOpen = splitAt >= 0;
                                       return false;
                                   });
        // A negative result means that the end of the range was reached.
        if (left < 0 || final)
            return;
        if (left == 0) {
            // Not one whole line in the piece: a longer one.
            piece *= 2;
            continue;
        }
        // left is relative to the piece. The next piece begins with the unfinished line and
        // measures it again, and since that is no first line the full width applies.
        from += left;
        avail = width;
        piece = kPlainPiece;
        if (noting)
            noteRestart(from, avail);
    }
}

void TvdxDrawText::addPlainLine(const QString &line)
{
    // Records as a plain paragraph gives its characters: one each, all alike.
    m_tags.StartLine();
    // ExpandHTMLTags rewrites its argument, so it gets a copy and the line itself is stored
    // unchanged.
    QString records = line;
    m_tags.ExpandHTMLTags(records);
    addLine(line);
}

void TvdxDrawText::SetParaBreaks(bool firstParaBreak, bool lastParaBreak)
{
    if (m_lines.isEmpty())
        return;
    // Only the text's own first and last lines, when kept.
    if (firstParaBreak && m_firstLine == 0)
        m_flags.first() &= ~vdlfFirst;
    if (lastParaBreak && m_firstLine + m_lines.size() == m_totalLines)
        m_flags.last() &= ~vdlfLast;
}

int TvdxDrawText::GetFontHeight(const Canvas &canvas) const
{
    // The font height is stored negative, so this gives the bare character size instead of the
    // full height from the text metrics.
    if (m_useOldLineHeight)
        return -canvas.font().height;
    return m_measure->TextMetricHeight(canvas);
}

double TvdxDrawText::LineHeight()
{
    CanvasLock lock(m_canvasLock);
    return GetFontHeight(*m_canvas) / k() + m_lineSpacing;
}

double TvdxDrawText::TextHeight()
{
    CanvasLock lock(m_canvasLock);
    return -m_canvas->font().height / k();
}

double TvdxDrawText::CalcHeight()
{
    if (m_totalLines == 0)
        return 0;
    CanvasLock lock(m_canvasLock);
    const int fh = GetFontHeight(*m_canvas);
    // Uses the total, so a layout that kept only a window still gives the height of the whole
    // text.
    double result = (fh / k() + m_lineSpacing) * m_totalLines;
    // A negative spacing draws lines together, but none follows the last one, so one share is
    // returned: three lines of 15 with a spacing of -2 give 39 + 2 = 41.
    if (m_lineSpacing < 0)
        result -= m_lineSpacing;
    // With the old line height in use the full metric height can be larger than fh, and the
    // difference is added once for the whole text. Otherwise both are equal and nothing is added.
    if (m_fontSize > 12) {
        const double extra = (m_measure->TextMetricHeight(*m_canvas) - fh) / k();
        if (extra > 0)
            result += extra;
    }
    return result;
}

double TvdxDrawText::CalcWidth()
{
    // Only kept lines can be measured; after a layout that merely counted, the width is 0.
    if (m_lines.isEmpty())
        return 0;
    CanvasLock lock(m_canvasLock);
    const int style = CanvasFontStyle(*m_canvas);
    std::vector<int> adv;
    double best = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        int extent = 0;
        // Tagged lines are measured through their records, which may change the style on the
        // canvas; it is put back after each line.
        if (m_tags.AllowTags() && i < m_tags.Count() && m_tags.Items(i)->Count() > 0)
            extent = m_tags.MeasureCharAdvances(adv, line, false, 0, i, *m_canvas, *m_measure);
        else
            for (int a : m_measure->Advances(*m_canvas, line))
                extent += a;
        SetCanvasFontStyle(*m_canvas, style);
        int characters = 0;
        for (qsizetype c = 0; c < line.size(); ++c)
            characters += !ContinuesCluster(line, c);
        double w = extent + Round(k() * characters * m_charSpacing);
        if (m_flags[i] & vdlfFirst)
            w += Round(k() * m_paragraphGap);
        best = std::max(best, w);
    }
    return best / k();
}

double TvdxDrawText::UnusedSpace()
{
    const double h = m_originalRect.Bottom - m_originalRect.Top + 1;
    const double lh = LineHeight();
    if (!(lh > 0))
        return 0;
    const int m = Trunc(h / lh);
    if (m == 0)
        return 0;
    const double r = h - lh * m;
    // Zero stands for a box that holds no line at all, so an exact fit, such as four lines of 15
    // in a height of 60, returns a tiny remainder instead.
    return r == 0 ? 0.0001 : r;
}

QString TvdxDrawText::GetOutBoundsText(bool &paraBreak)
{
    paraBreak = false;
    if (m_lines.isEmpty())
        return QString();
    const double lh = LineHeight();
    const int nl = int(m_lines.size());
    // The number of lines that fit; without a usable line height all of them count as fitting.
    int m = lh > 0 ? Trunc((m_originalRect.Bottom - m_originalRect.Top + 1) / lh) : nl;
    m = std::clamp(m, 0, nl);
    if (m >= nl)
        return QString();
    const TvdxHTMLTag *first = m < m_tags.Count() && m_tags.Items(m)->Count() > 0 ? m_tags.Items(m)->Items(0) : nullptr;
    // The 1-based place in the source text where the first line outside begins. Source text exists
    // only after a layout of the whole range, so this method does not go with a window. Without a
    // record the place lies behind the end and the result is empty.
    const int pos = first ? std::clamp(first->Position, 1, int(m_plainText.size()) + 1) : int(m_plainText.size()) + 1;
    m_lines.erase(m_lines.begin() + m, m_lines.end());
    m_flags.erase(m_flags.begin() + m, m_flags.end());
    m_totalLines = m;
    // The cut falls inside a paragraph when the last kept line is not flagged as its paragraph's
    // last.
    paraBreak = m > 0 && (m_flags[m - 1] == 0 || m_flags[m - 1] == vdlfFirst);
    QString result = m_plainText.mid(pos - 1);
    if (paraBreak && result.startsWith(u' '))
        result.remove(0, 1);
    m_plainText.truncate(pos - 1);
    if (m_wordBreak && m > 0) {
        const QString kept = WrappedText();
        // A syllable hyphen stands only in the line, so it is added to the kept source text as
        // well, where a new layout would miss it.
        if (kept.size() > 2 && kept.endsWith(u'-'))
            m_plainText += u'-';
    }
    if (m_tags.AllowTags() && first) {
        // The rest has lost the tags opened in the kept part, so colour, script position and style
        // at the cut are written out before it; pure red becomes #FF0000.
        QString prefix = QString::asprintf("<font color=\"#%02X%02X%02X\">", GetRValue(first->Color),
                                           GetGValue(first->Color), GetBValue(first->Color));
        if (first->SubType == ssSuperscript)
            prefix += QStringLiteral("<sup>");
        else if (first->SubType == ssSubscript)
            prefix += QStringLiteral("<sub>");
        if (first->Style & vdfsUnderline)
            prefix += QStringLiteral("<u>");
        if (first->Style & vdfsItalic)
            prefix += QStringLiteral("<i>");
        if (first->Style & vdfsBold)
            prefix += QStringLiteral("<b>");
        result = prefix + result;
    }
    return result;
}

std::vector<int> TvdxDrawText::GetLineY() const
{
    std::vector<int> result = m_lineY;
    const double lh = const_cast<TvdxDrawText *>(this)->LineHeight();
    // One more entry marks the bottom of the last line. With a line height of 15, a scale of 2 and
    // the last line at 100 it is 131; an empty list still yields one entry.
    const int add = Round(lh * m_scaleY) + 1;
    result.push_back(result.empty() ? add : result.back() + add);
    return result;
}

QString TvdxDrawText::WrappedText() const { return m_lines.join(QStringLiteral("\r\n")); }

QString TvdxDrawText::DeleteTags(const QString &text)
{
    QString s = text;
    // The work goes through the same m_tags as the layout, so its setting for allowing tags
    // applies here too.
    m_tags.ExpandHTMLTags(s);
    return s;
}
