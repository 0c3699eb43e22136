#include "report/vdxDrawText.h"
#include "report/vdxDrawText_p.h"
#include "platform/QPainterCanvas.h"
#include "report/vdFont.h"
#include "report/vdxTextMeasure.h"
#include "report/vdxVectorCanvas.h"
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace vdxdt;

namespace {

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
            if (ok && p < len - 2 && isConsonant(at(p + 1)) && at(p + 2) == at(p + 1) && isVowel(at(p + 3)))
                ok = false;
        }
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
    const int end = overflow < n ? scan.wordEnd[size_t(overflow)] : n;
    const int len = end - wordStart;
    if (len <= 3)
        return QString();
    const int room = overflow - wordStart;
    for (int p = std::min(room - 1, len); p >= 1; --p)
        if (scan.candidate(wordStart, end, p))
            return s.mid(wordStart, p);
    return QString();
}

} // namespace

std::recursive_mutex &vdxDrawTextLock()
{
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
    const int h = m == 1 ? 1 : m / 2;
    if (count == 1) {
        arr[from + h - 1] += step;
        return;
    }
    SpreadPixels(arr, from, from + h - 1, step, count / 2);
    SpreadPixels(arr, from + h, to, step, count - count / 2);
}

TvdxDrawText::TvdxDrawText() : m_bmp(1, 1, QImage::Format_RGB32), m_measure(&TvdxTextMeasure::Default())
{
    m_canvas = std::make_unique<QPainterCanvas>(m_bmp, m_defPPI);
    m_temp.resize(32768);
}

TvdxDrawText::~TvdxDrawText() = default;

void TvdxDrawText::Lock() { vdxDrawTextLock().lock(); }

void TvdxDrawText::Unlock() { vdxDrawTextLock().unlock(); }

void TvdxDrawText::SetMeasure(const TvdxTextMeasure *measure)
{
    m_measure = measure ? measure : &TvdxTextMeasure::Default();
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
    m_fontSize = size;
    CanvasLock lock(m_canvasLock);
    CanvasFont &f = m_canvas->font();
    f.name = name;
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
    m_lineBudget = std::max(0, lines);
    m_cutLongLines = m_lineBudget > 0 && cutLongLines;
    m_budgetWidth = 0;
}

void TvdxDrawText::BudgetForClip(double height, double width, bool cutLongLines)
{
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

void TvdxDrawText::SetText(const QStringList &text, bool firstParaBreak, int topLineIndex)
{
    // A budget serves one layout only.
    const int budget = std::exchange(m_lineBudget, 0);
    const bool cutLongLines = std::exchange(m_cutLongLines, false);
    const double budgetWidth = std::exchange(m_budgetWidth, 0);
    m_layoutCut = false;
    m_layoutLimit = budget;
    struct EndLimit {
        int &limit;
        ~EndLimit() { limit = 0; }
    } endLimit{m_layoutLimit};
    CanvasLock lock(m_canvasLock);
    m_plainText.clear();
    m_lines.clear();
    m_flags.clear();
    m_lineY.clear();
    if (text.isEmpty()) {
        m_tags.Clear();
        return;
    }
    m_forcedWordBreak = false;
    const int style = CanvasFontStyle(*m_canvas);
    m_tags.SetDefaults(m_canvas->TextColor(), m_fontSize, style);
    const bool sideways = (m_rotation >= 90 && m_rotation <= 179) || (m_rotation >= 270 && m_rotation <= 359);
    const int width = sideways ? m_originalRect.Bottom - m_originalRect.Top : m_originalRect.Right - m_originalRect.Left;
    // Every character is at least one measuring unit wide in practice: a
    // line never holds more than the box's width in units, plus one.
    const qsizetype perLine = qsizetype(std::max(1, Round(k() * std::max(double(width), budgetWidth)))) + 1;
    for (int i = std::max(0, topLineIndex); i < text.size(); ++i) {
        if (budget > 0 && m_lines.size() >= budget) {
            m_layoutCut = true;
            break;
        }
        QString s = text[i];
        if (s.isEmpty())
            s = QStringLiteral(" ");
        if (budget > 0 && (m_wordWrap || cutLongLines)) {
            // Only the start of a long paragraph can reach the box.
            const qsizetype room = m_wordWrap ? (budget - m_lines.size() + 1) * perLine : perLine;
            if (s.size() > room + 64) {
                s.truncate(room + 64);
                m_layoutCut = true;
            }
        }
        m_plainText += s + QStringLiteral("\r\n");
        const int before = int(m_lines.size());
        const int firstWidth = i == 0 && firstParaBreak ? Round(k() * width) : Round(k() * (width - m_paragraphGap));
        wrapParagraph(s, Round(k() * width), Round(k() * m_charSpacing), firstWidth);
        if (m_lines.size() > before) {
            m_flags[before] |= vdlfFirst;
            m_flags.last() |= vdlfLast;
        }
    }
    SetCanvasFontStyle(*m_canvas, style);
}

void TvdxDrawText::wrapParagraph(QString s, int width, int spacing, int firstWidth)
{
    m_tags.StartLine();
    m_tags.ExpandHTMLTags(s);
    m_tags.SetPosition(m_tags.Position() + 2);
    const int n = int(s.size());
    if (n <= 1 || !m_wordWrap) {
        addLine(s);
        return;
    }
    CanvasLock lock(m_canvasLock);
    ensureTemp(n);
    const int total =
        m_tags.MeasureCharAdvances(m_temp, s, true, spacing, m_tags.Count() - 1, *m_canvas, *m_measure);
    if (total < firstWidth) {
        addLine(s);
        return;
    }
    const int *cum = m_temp.data();
    // Found once per paragraph, when its first word breaks.
    std::optional<TvdxSyllableScan> scan;
    auto syllables = [&]() -> const TvdxSyllableScan & {
        if (!scan)
            scan.emplace(s);
        return *scan;
    };
    int start = 0;
    int lastSpace = start;
    int base = 0;
    int avail = firstWidth;
    int i = 0;
    while (i < n) {
        const TvdxHTMLTags *recs = m_tags.Items(m_tags.Count() - 1);
        const int r = i - start;
        const bool wrapZone = r >= 0 && r < recs->Count() && recs->Items(r)->DontWRAP;
        if (s[i] == u' ' && !wrapZone)
            lastSpace = i;
        if (cum[i] - base <= avail) {
            ++i;
            continue;
        }
        int next;
        if (lastSpace != start) {
            QString part;
            if (m_wordBreak)
                part = findSyllableBreak(syllables(), s, lastSpace + 1, i, n);
            if (!part.isEmpty()) {
                addLine(s.mid(start, lastSpace - start + 1) + part + u'-');
                m_tags.SplitLineAt(lastSpace - start + int(part.size()) + 1, true);
                lastSpace += int(part.size());
            } else {
                addLine(s.mid(start, lastSpace - start));
                m_tags.SplitLineAt(lastSpace - start + 1, false);
            }
            next = lastSpace + 1;
        } else if (i == start) {
            addLine(s.mid(i, 1));
            m_tags.SplitLineAt(1, false);
            next = i + 1;
        } else if (m_wordBreak) {
            QString part = findSyllableBreak(syllables(), s, start, i, n);
            const bool hyphen = !part.isEmpty();
            if (!hyphen)
                part = s.mid(start, i - start);
            addLine(hyphen ? part + u'-' : part);
            m_tags.SplitLineAt(int(part.size()), hyphen);
            next = start + int(part.size());
        } else {
            addLine(s.mid(start, i - start));
            m_tags.SplitLineAt(i - start, false);
            m_forcedWordBreak = true;
            next = i;
        }
        // Lines past the budget are never drawn.
        if (m_layoutLimit > 0 && m_lines.size() > m_layoutLimit) {
            m_layoutCut = true;
            return;
        }
        start = next;
        base = start > 0 ? cum[start - 1] : 0;
        lastSpace = start;
        avail = width;
        i = start;
    }
    if (start < n)
        addLine(s.mid(start));
}

void TvdxDrawText::SetParaBreaks(bool firstParaBreak, bool lastParaBreak)
{
    if (m_lines.isEmpty())
        return;
    if (firstParaBreak)
        m_flags.first() &= ~vdlfFirst;
    if (lastParaBreak)
        m_flags.last() &= ~vdlfLast;
}

int TvdxDrawText::GetFontHeight(const Canvas &canvas) const
{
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
    if (m_lines.isEmpty())
        return 0;
    CanvasLock lock(m_canvasLock);
    const int fh = GetFontHeight(*m_canvas);
    double result = (fh / k() + m_lineSpacing) * m_lines.size();
    if (m_lineSpacing < 0)
        result -= m_lineSpacing;
    if (m_fontSize > 12) {
        const double extra = (m_measure->TextMetricHeight(*m_canvas) - fh) / k();
        if (extra > 0)
            result += extra;
    }
    return result;
}

double TvdxDrawText::CalcWidth()
{
    if (m_lines.isEmpty())
        return 0;
    CanvasLock lock(m_canvasLock);
    const int style = CanvasFontStyle(*m_canvas);
    std::vector<int> adv;
    double best = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        int extent = 0;
        if (m_tags.AllowTags() && i < m_tags.Count() && m_tags.Items(i)->Count() > 0)
            extent = m_tags.MeasureCharAdvances(adv, line, false, 0, i, *m_canvas, *m_measure);
        else
            for (int a : m_measure->Advances(*m_canvas, line))
                extent += a;
        SetCanvasFontStyle(*m_canvas, style);
        double w = extent + Round(k() * line.size() * m_charSpacing);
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
    return r == 0 ? 0.0001 : r;
}

QString TvdxDrawText::GetOutBoundsText(bool &paraBreak)
{
    paraBreak = false;
    if (m_lines.isEmpty())
        return QString();
    const double lh = LineHeight();
    const int nl = int(m_lines.size());
    int m = lh > 0 ? Trunc((m_originalRect.Bottom - m_originalRect.Top + 1) / lh) : nl;
    m = std::clamp(m, 0, nl);
    if (m >= nl)
        return QString();
    const TvdxHTMLTag *first = m < m_tags.Count() && m_tags.Items(m)->Count() > 0 ? m_tags.Items(m)->Items(0) : nullptr;
    const int pos = first ? std::clamp(first->Position, 1, int(m_plainText.size()) + 1) : int(m_plainText.size()) + 1;
    m_lines.erase(m_lines.begin() + m, m_lines.end());
    m_flags.erase(m_flags.begin() + m, m_flags.end());
    paraBreak = m > 0 && (m_flags[m - 1] == 0 || m_flags[m - 1] == vdlfFirst);
    QString result = m_plainText.mid(pos - 1);
    if (paraBreak && result.startsWith(u' '))
        result.remove(0, 1);
    m_plainText.truncate(pos - 1);
    if (m_wordBreak && m > 0) {
        const QString kept = WrappedText();
        if (kept.size() > 2 && kept.endsWith(u'-'))
            m_plainText += u'-';
    }
    if (m_tags.AllowTags() && first) {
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
    const int add = Round(lh * m_scaleY) + 1;
    result.push_back(result.empty() ? add : result.back() + add);
    return result;
}

QString TvdxDrawText::WrappedText() const { return m_lines.join(QStringLiteral("\r\n")); }

QString TvdxDrawText::DeleteTags(const QString &text)
{
    QString s = text;
    m_tags.ExpandHTMLTags(s);
    return s;
}
