// Drawing half of the text layout: lines placed, aligned, justified and
// rotated on the device at advances scaled from the 600 ppi measurement.
#include "report/vdxDrawText.h"
#include "report/vdxDrawText_p.h"
#include "report/vdxTextMeasure.h"
#include "report/vdxVectorCanvas.h"
#include <cstdlib>

using namespace vdxdt;

TvdxDrawnText::TvdxDrawnText() = default;
TvdxDrawnText::~TvdxDrawnText() = default;

// Returns the recording to its starting state. DrawTextKept calls it before laying the text out
// anew and again when a recording is cut short, so a partial one is not replayed later.
void TvdxDrawnText::Clear()
{
    m_valid = false;
    m_key = Key();
    m_opCount = 0;
    m_first = Op();
    m_more.clear();
    m_lineY.clear();
}

bool TvdxDrawnText::IsEmpty() const { return !m_valid; }

// The first operation goes into m_first and those after it into m_more, so a text drawn in one run
// needs no list. Once something is recorded, m_opCount is one more than the size of m_more.
void TvdxDrawnText::append(Op &&op)
{
    if (m_opCount++ == 0)
        m_first = std::move(op);
    else
        m_more.push_back(std::move(op));
}

// Collects what the drawn result depends on, from this object, its measuring canvas and the
// device. A new setting that affects layout or output has to be added here too, or a recording
// made under the old value would be replayed.
void TvdxDrawText::keyOf(TvdxDrawnText::Key &key, const Canvas &c, const QStringList &text, bool firstParaBreak,
                         bool lastParaBreak, TvdxHAlign hAlign, TvdxVAlign vAlign,
                         TvdxUnderlinesTextMode underlinesTextMode) const
{
    key.font = m_canvas->font();
    key.color = m_canvas->TextColor();
    key.fontSize = m_fontSize;
    key.wordWrap = m_wordWrap;
    key.tags = m_tags.AllowTags();
    key.rtl = m_rtl;
    key.wordBreak = m_wordBreak;
    key.wysiwyg = m_wysiwyg;
    key.mono = m_monoFont;
    key.defaultCharset = m_useDefaultCharset;
    key.oldLineHeight = m_useOldLineHeight;
    key.cutLongLines = m_cutLongLines;
    key.printer = c.isPrinter();
    key.options = m_options;
    key.rotation = m_rotation;
    key.lineBudget = m_lineBudget;
    key.windowLines = m_windowLines;
    key.windowAnchor = m_windowAnchor;
    key.paragraphGap = m_paragraphGap;
    key.charSpacing = m_charSpacing;
    key.lineSpacing = m_lineSpacing;
    key.scaleX = m_scaleX;
    key.scaleY = m_scaleY;
    key.printScale = m_printScale;
    // The rectangles enter by size and not by position: a text that has only moved still matches,
    // and the replay shifts it.
    key.originalWidth = m_originalRect.Right - m_originalRect.Left;
    key.originalHeight = m_originalRect.Bottom - m_originalRect.Top;
    key.scaledWidth = m_scaledRect.Right - m_scaledRect.Left;
    key.scaledHeight = m_scaledRect.Bottom - m_scaledRect.Top;
    key.logPixelsX = c.LogPixelsX();
    key.logPixelsY = c.LogPixelsY();
    key.subdivision = c.TextSubdivision();
    key.measure = m_measure;
    key.text = text;
    key.firstParaBreak = firstParaBreak;
    key.lastParaBreak = lastParaBreak;
    key.hAlign = hAlign;
    key.vAlign = vAlign;
    key.underlines = underlinesTextMode;
}

void TvdxDrawText::recordStroke(int x1, int y1, int x2, int y2)
{
    if (!m_record)
        return;
    TvdxDrawnText::Op op;
    op.stroke = true;
    op.x = x1, op.y = y1, op.x2 = x2, op.y2 = y2;
    m_record->append(std::move(op));
}

// Replays the kept operations when the key is unchanged; otherwise lays the text out, draws it and
// records it on the way. Both paths leave m_lineY filled with the line positions of this call.
void TvdxDrawText::DrawTextKept(Canvas &c, TvdxDrawnText &kept, const QStringList &text, bool firstParaBreak,
                                bool lastParaBreak, TvdxHAlign hAlign, TvdxVAlign vAlign,
                                TvdxUnderlinesTextMode underlinesTextMode)
{
    TvdxDrawnText::Key key;
    // Taken before SetText, because the line budget, the cutting flag and the window size are
    // spent by the layout and would no longer show what was asked for.
    keyOf(key, c, text, firstParaBreak, lastParaBreak, hAlign, vAlign, underlinesTextMode);
    // With a vector canvas the text is drawn afresh, since the replay below draws to c alone and
    // would leave m_vc without its copy.
    if (!m_vc && kept.m_valid && kept.m_key == key) {
        // The budget served this text, as SetText would have used it.
        m_lineBudget = 0;
        m_cutLongLines = false;
        m_windowLines = 0;
        CanvasLock lock(m_canvasLock);
        // The key guarantees equal box sizes, so one offset places the whole recording. A box kept
        // at Left 10 and now at Left 60 shifts each operation by 50.
        const int dx = m_scaledRect.Left - kept.m_box.Left, dy = m_scaledRect.Top - kept.m_box.Top;
        m_lineY.assign(kept.m_lineY.begin(), kept.m_lineY.end());
        for (int &ly : m_lineY)
            ly += dy;
        if (kept.opCount() == 0)
            return;
        const CanvasFont savedFont = c.font();
        const TColor savedColor = c.TextColor();
        const BkMode savedBk = c.GetBkMode();
        const bool savedSpaced = c.LetterSpaced();
        c.SetBkMode(BkMode::Transparent);
        c.SetLetterSpaced(m_charSpacing != 0);
        for (int i = 0; i < kept.opCount(); ++i) {
            TvdxDrawnText::Op &op = kept.op(i);
            if (op.stroke) {
                c.MoveTo(op.x + dx, op.y + dy);
                c.LineTo(op.x2 + dx, op.y2 + dy);
                continue;
            }
            c.setFont(op.font);
            c.SetTextColor(op.color);
            c.ExtTextOutFine(op.placed, op.x + dx, op.y + dy, m_options, &m_scaledRect, op.text,
                             op.spaced ? std::span<const int>(op.dx) : std::span<const int>(), op.divisor);
        }
        c.setFont(savedFont);
        c.SetTextColor(savedColor);
        c.SetBkMode(savedBk);
        c.SetLetterSpaced(savedSpaced);
        return;
    }
    kept.Clear();
    SetText(text, firstParaBreak, 0);
    SetParaBreaks(firstParaBreak, lastParaBreak);
    if (m_vc) {
        DrawText(c, hAlign, vAlign, underlinesTextMode, -1);
        return;
    }
    // Ends the recording on the way out, also when DrawText throws: m_record must not go on
    // pointing at kept, and operations recorded up to then are dropped unless done was set.
    struct StopRecording {
        TvdxDrawText &dt;
        TvdxDrawnText &kept;
        bool done = false;
        ~StopRecording()
        {
            dt.m_record = nullptr;
            if (!done)
                kept.Clear();
        }
    } stop{*this, kept};
    m_record = &kept;
    DrawText(c, hAlign, vAlign, underlinesTextMode, -1);
    kept.m_key = std::move(key);
    kept.m_valid = true;
    kept.m_box = m_scaledRect;
    kept.m_lineY.append(m_lineY.data(), qsizetype(m_lineY.size()));
    stop.done = true;
}

// Finds where the first line starts and the extent along (w) and across (h) the lines, for a text
// block g high. At oblique angles w1 is the line length that still fits the box width. In a 200 by
// 200 box with g = 30 at 30 degrees, w1 = (200 - 15) / 0.866 = 214, the start lies 107 below the
// top, and h = 30 + 93 - 26 = 97.
void TvdxDrawText::calcStartPoint(int g, int &x, int &y, int &w, int &h) const
{
    const int L = m_scaledRect.Left, T = m_scaledRect.Top, R = m_scaledRect.Right, B = m_scaledRect.Bottom;
    const double a = m_rotation * kPi / 180;
    const double s = std::abs(std::sin(a)), c = std::abs(std::cos(a));
    const int r = m_rotation;
    const int w1 = r % 90 != 0 && c > 0 ? Round((R - L - s * g) / c) : 0;
    if (r == 0) {
        x = L, y = T, w = R - L, h = B - T;
    } else if (r < 90) {
        x = L, y = T + Round(s * w1), w = w1, h = g + B - y - Round(c * g);
    } else if (r == 90) {
        x = L, y = B, w = B - T, h = R - L;
    } else if (r < 180) {
        x = L + Round(c * w1), y = B, w = w1, h = g + B - T - Round(c * g + s * w1);
    } else if (r == 180) {
        x = R, y = B, w = R - L, h = B - T;
    } else if (r < 270) {
        x = R, y = B - Round(s * w1), w = w1, h = g + y - T - Round(c * g);
    } else if (r == 270) {
        x = R, y = T, w = B - T, h = R - L;
    } else {
        x = L + Round(s * g), y = T, w = w1, h = g + B - T - Round(s * w1 + c * g);
    }
}

// Sets size, style and colour from a record, keeping the escapement DrawText gave the font. A size
// of 10 gives a height of -13 on screen at scale 1, and -83 on a 600 dpi printer at print scale 1.
void TvdxDrawText::applyRecordFont(Canvas &c, const TvdxHTMLTag &tag)
{
    CanvasFont &f = c.font();
    f.height = c.isPrinter() ? -Round(tag.Size * double(c.LogPixelsX()) * m_printScale / 72)
                             : -Round(tag.Size * m_scaleY * 96 / 72);
    SetCanvasFontStyle(c, tag.Style);
    c.SetTextColor(m_monoFont ? clBlack : tag.Color);
}

// Sets up the device font, finds the block height and start point, spreads the rounding error over
// the line steps, then walks the lines. selectedLine counts from the first line of the whole text,
// not from the first line kept; -1 selects none.
void TvdxDrawText::DrawText(Canvas &c, TvdxHAlign hAlign, TvdxVAlign vAlign,
                            TvdxUnderlinesTextMode underlinesTextMode, int selectedLine)
{
    // The lines kept are lines off .. of nl, placed among all of them.
    const int kept = int(m_lines.size());
    const int off = m_firstLine;
    const int nl = std::max(m_totalLines, off + kept);
    m_lineY.assign(size_t(kept), 0);
    // Without tagged lines there is still work when underlines are wanted, as an empty text can
    // have its box ruled.
    if (!(kept > 0 && m_tags.Count() > 0) && underlinesTextMode == ulmNone)
        return;
    CanvasLock lock(m_canvasLock);
    const CanvasFont savedFont = c.font();
    const TColor savedColor = c.TextColor();
    const BkMode savedBk = c.GetBkMode();
    const bool savedSpaced = c.LetterSpaced();
    // Spaced letters are drawn without ligatures, as they were measured.
    c.SetLetterSpaced(m_charSpacing != 0);

    CanvasFont f = m_canvas->font();
    f.height = c.isPrinter() ? -Round(m_fontSize * double(c.LogPixelsY()) * m_printScale / 72)
                             : -Round(m_fontSize * m_scaleY * 96 / 72);
    f.escapement = f.orientation = m_rotation * 10;
    c.setFont(f);
    c.SetTextColor(m_monoFont ? clBlack : m_canvas->TextColor());
    if (kept > 0 && m_tags.Count() > 0 && m_tags.Items(0)->Count() > 0) {
        TvdxHTMLTag *first = m_tags.Items(0)->Items(0);
        // Below lines left out the font is the one their records left,
        // which is the first kept record's own.
        if (!first->Default || (off > 0 && m_tags.AllowTags())) {
            applyRecordFont(c, *first);
            first->Default = true;
        }
    }

    const int fh = GetFontHeight(c);
    const int fh600 = GetFontHeight(*m_canvas);
    const double ls = m_lineSpacing;
    int g;
    if (c.isPrinter()) {
        // v is the number of layout units per device pixel. With m_defPPI at 600 and a 300 dpi
        // printer v is 2, so ten lines of 101 units without extra spacing are g = 505 pixels high,
        // though ten device lines of 50 pixels give 500. The missing 5 become w below.
        const double v = m_defPPI / (c.LogPixelsY() * m_printScale);
        g = Round((ls * m_scaleY * v * nl + double(fh600) * nl) / v);
    } else {
        const double v = m_defPPI / 96.0;
        g = Round((ls * v * nl + double(fh600) * nl) / v * m_scaleY);
    }
    // In doubles: lines enough times a tall font pass the range of int.
    const int w = m_wysiwyg ? Round(g - double(nl) * (fh + Round(ls * m_scaleY))) : 0;

    int x, y, W, H;
    calcStartPoint(g, x, y, W, H);
    if (ls < 0 && vAlign != vaTop)
        g += std::abs(Round(2 * ls));
    const double a = m_rotation * kPi / 180;
    const double cs = std::cos(a), sn = std::sin(a);
    double ac = cs, as = sn;
    // At oblique angles vertical alignment moves the block straight down, or up for angles between
    // 90 and 270. At multiples of 90 it moves across the lines, which at 90 degrees means along x.
    if (m_rotation % 90 != 0) {
        ac = (m_rotation < 90 || m_rotation > 270) ? 1 : -1;
        as = 0;
    }
    const int d = H - g;
    if (vAlign == vaBottom) {
        x += Round(d * as);
        y += Round(d * ac);
    } else if (vAlign == vaCenter) {
        x += Round(d * as / 2);
        y += Round(d * ac / 2);
    }

    std::vector<int> step(size_t(std::max(nl, 1)), 0);
    for (int i = 0; i + 1 < nl; ++i)
        step[size_t(i)] = fh + Round(ls * m_scaleY);
    // The difference is shared among the nl - 1 gaps, so the last line lands where the measured
    // height puts it. With w = -23 and 11 lines, each of the 10 gaps loses 2 pixels and
    // SpreadPixels takes the other 3.
    if (nl > 1 && w != 0) {
        const int sign = w < 0 ? -1 : 1;
        const int aw = std::abs(w);
        if (aw < nl)
            SpreadPixels(step.data(), 0, nl - 2, sign, aw);
        else {
            for (int i = 0; i + 1 < nl; ++i)
                step[size_t(i)] += sign * (aw / (nl - 1));
            SpreadPixels(step.data(), 0, nl - 2, sign, aw % (nl - 1));
        }
    }

    c.SetBkMode(BkMode::Transparent);

    int u, e;
    if (c.isPrinter()) {
        const double F = c.LogPixelsY() * m_printScale / 96;
        u = fh + Round(ls * F);
        e = Round(ls * F);
    } else {
        u = fh + Round(ls * m_scaleY);
        e = Round((ls - m_scaleY) * m_scaleY);
    }
    const int top = m_scaledRect.Top, bottom = m_scaledRect.Bottom;
    auto underline = [&](int lx, int yy) {
        if (yy > top && yy <= bottom) {
            c.MoveTo(lx, yy);
            c.LineTo(lx + W, yy);
            recordStroke(lx, yy, lx + W, yy);
        }
    };

    if (nl == 0 && underlinesTextMode == ulmUnderlinesAll && u > 0) {
        // One stroke more than fits is tried, because e lifts the strokes. With a box of 100, u =
        // 15 and e = 6 the seventh lies at 105 - 6 = 99 and is still drawn.
        const int count = Trunc(double(bottom - top) / u) + 1;
        for (int j = 1; j <= count; ++j) {
            const int yy = top + j * u - e;
            if (yy < bottom)
                underline(x, yy);
        }
    }

    // Lines left out before the window still take up their steps, so the kept ones stand where
    // they would in the full text.
    for (int i = 0; i < off; ++i) {
        y += Round(step[size_t(i)] * cs);
        x += Round(step[size_t(i)] * sn);
    }
    for (int li = 0; li < kept; ++li) {
        const int i = off + li;
        const int flags = m_flags[li];
        // The paragraph indent applies to first lines set left or justified, and the same amount
        // is taken off the width handed on, so the right edge stays put.
        const int indent =
            (flags & vdlfFirst) && (hAlign == haLeft || hAlign == haBlock) ? Round(m_paragraphGap * m_scaleX) : 0;
        TvdxHAlign align = hAlign;
        if ((flags & vdlfLast) && hAlign == haBlock)
            align = m_rtl ? haRight : haLeft;
        const int lx = x + Round(cs * indent);
        const int ly = y - Round(sn * indent);
        m_lineY[size_t(li)] = ly;
        if (i == selectedLine)
            drawSelectedLine(c, li, align, W - indent, ly, lx);
        else
            drawTextLine(c, li, align, W - indent, ly, lx);

        if (underlinesTextMode != ulmNone) {
            // When the text does not start at the top, the rules go on upward from its first line;
            // the loop after the last line does the same downward.
            if (underlinesTextMode == ulmUnderlinesAll && i == 0 && vAlign != vaTop && u > 0)
                for (int j = 0; j <= Trunc(double(y - top) / u); ++j)
                    underline(x, y - (j * u + e));
            if (!(underlinesTextMode == ulmUnderlinesText && m_lines[li].trimmed().isEmpty()))
                underline(x, y + u - e);
            if (underlinesTextMode == ulmUnderlinesAll && i == nl - 1 && vAlign != vaBottom && u > 0)
                for (int j = 2; j <= Trunc(double(bottom - y) / u); ++j)
                    underline(x, y + j * u - e);
        }
        y += Round(step[size_t(i)] * cs);
        x += Round(step[size_t(i)] * sn);
    }

    c.setFont(savedFont);
    c.SetTextColor(savedColor);
    c.SetBkMode(savedBk);
    c.SetLetterSpaced(savedSpaced);
}

// Works out one advance per character, moves the start for the alignment, cuts the line into runs
// of equal attributes and hands them to outputTextRun. Expects the device font to be the one in
// force at the start of the line, and leaves it as the last run set it.
void TvdxDrawText::drawTextLine(Canvas &c, int index, TvdxHAlign align, int width, int y, int x)
{
    const QString &line = m_lines[index];
    const int n = int(line.size());
    if (n == 0)
        return;
    CanvasLock lock(m_canvasLock);
    // Has to come before adv takes the address of the buffer, as growing it afterwards would leave
    // the pointer dangling.
    ensureTemp(n);
    // The measuring canvas takes over the device's current style, so a line that continues in bold
    // is also measured in bold.
    const int cstyle = CanvasFontStyle(c);
    SetCanvasFontStyle(*m_canvas, cstyle);
    m_tags.SetDefStyle(cstyle);

    const int spDev = Round(m_charSpacing * m_scaleX);
    int *adv = m_temp.data();
    // Steps finer than a whole unit where the device has the pixels for
    // them (a high-density screen); the advances are in these steps.
    const int sub = m_wysiwyg && !m_vc && !c.isPrinter() ? std::max(1, c.TextSubdivision()) : 1;
    int ww;
    if (m_wysiwyg) {
        // Spacing follows the last character too in the measured sum; one is subtracted so that
        // the line's width ends at its last glyph.
        const int sp600 = Round(m_charSpacing * k());
        const int a600 = m_tags.MeasureCharAdvances(m_temp600, line, false, sp600, index, *m_canvas, *m_measure) - sp600;
        // Device pixels per layout pixel.
        double f;
        if (c.isPrinter()) {
            const int dpi = c.LogPixelsX() > 0 ? c.LogPixelsX() : 96;
            ww = Round(a600 * m_printScale / (double(m_defPPI) / dpi));
            f = m_printScale * dpi / m_defPPI;
        } else {
            ww = Round(a600 / (double(m_defPPI) / 96) * m_scaleX);
            f = m_scaleX * 96 / m_defPPI;
        }
        // Every glyph where the layout puts it, scaled and rounded once: the
        // device's own advances rounded one by one drift, and evening that
        // out in lumps opened gaps inside words ("Cabl e").
        long long cum = 0;
        int at = 0;
        for (int i = 0; i < n; ++i) {
            cum += m_temp600[size_t(i)];
            // Each advance is the difference of two rounded positions. Three glyphs of 333 units
            // at f = 0.16 end at 53, 107 and 160, giving 53, 54 and 53, while rounding one by one
            // would give 159 in total.
            const int next = i + 1 < n ? Round(double(cum) * f * sub) : (ww + spDev) * sub;
            adv[i] = next - at;
            at = next;
        }
    } else {
        ww = m_tags.MeasureCharAdvances(m_temp, line, false, spDev, index, c, *m_measure) - spDev;
        SetCanvasFontStyle(c, cstyle);
    }
    const int freeSpace = width - ww;

    const double a = m_rotation * kPi / 180;
    const double cs = std::cos(a), sn = std::sin(a);
    int blanks = 0;
    if (align == haBlock) {
        for (QChar ch : line)
            if (ch == u' ' || ch == QChar(0xA0))
                ++blanks;
        // A justified line without blanks has nothing to stretch and is set left.
        if (blanks == 0)
            align = haLeft;
    }
    if (align == haRight) {
        x += Round((freeSpace + 1) * cs);
        y -= Round((freeSpace + 1) * sn);
        const CanvasFont &f = c.font();
        // Takes back the one pixel added to the free space, and a second one for unrotated bold or
        // italic text. With 50 pixels free, plain text moves by 50 and bold by 49.
        x -= (f.bold() || f.italic) && m_rotation == 0 ? 2 : 1;
    } else if (align == haCenter) {
        x += Round(freeSpace / 2.0 * cs);
        y -= Round(freeSpace / 2.0 * sn);
    }
    if (align == haBlock) {
        const int diff = (std::abs(width) - ww) * sub;
        const int sign = diff < 0 ? -1 : 1;
        const int ad = std::abs(diff);
        int b = 0;
        for (int i = 0; i < n; ++i)
            if (line[i] == u' ' || line[i] == QChar(0xA0)) {
                // The remainder goes to the first blanks: 7 steps over 3 blanks add 3, 2 and 2.
                adv[i] += sign * (ad / blanks + (b < ad % blanks ? 1 : 0));
                ++b;
            }
    }

    // Runs of equal attributes, each begun by a record that is not Default.
    TvdxHTMLTags *recs = index < m_tags.Count() ? m_tags.Items(index) : nullptr;
    auto rec = [&](int i) -> TvdxHTMLTag * { return recs && i < recs->Count() ? recs->Items(i) : nullptr; };
    auto dyOf = [&](const TvdxHTMLTag *t) { return t ? Round(t->AddY * t->Size * m_scaleY) : 0; };
    std::vector<std::pair<int, int>> runs;
    int start = 0;
    // Record 0 starts no cut, since the first run begins there anyway. The runs must be complete
    // before the output below, which sets Default on the records it has applied.
    for (int i = 1; i <= n; ++i)
        if (i == n || (rec(i) && !rec(i)->Default)) {
            runs.emplace_back(start, i);
            start = i;
        }
    auto runWidth = [&](const std::pair<int, int> &r) {
        long long sum = 0;
        for (int i = r.first; i < r.second; ++i)
            sum += adv[i];
        return sum;
    };
    // Each run begins where the runs before it end, from the line's start:
    // no rounding of one run's width carries into the next.
    const int x0 = x, y0 = y;
    long long done = 0;
    // Rounds the total distance, not the single run. With sub = 4, two runs of 10 steps end at 2
    // and 5 pixels; rounded apart they would end at 4.
    auto advance = [&](long long width) {
        done += width;
        const double along = double(done) / sub;
        if (m_rotation == 0)
            x = x0 + Round(along);
        else {
            x = x0 + Round(along * cs);
            y = y0 - Round(along * sn);
        }
    };
    // Right to left, the last run is drawn first, at the line's left end. A run can't rely on the
    // font its predecessor in the text left behind, so each takes it from its own first record.
    if (m_tags.AllowTags() && m_rtl) {
        for (size_t r = runs.size(); r-- > 0;) {
            TvdxHTMLTag *t = rec(runs[r].first);
            if (t) {
                applyRecordFont(c, *t);
                t->Default = true;
            }
            outputTextRun(c, x, y, dyOf(t), line.mid(runs[r].first, runs[r].second - runs[r].first),
                          adv + runs[r].first, sub);
            advance(runWidth(runs[r]));
        }
        return;
    }
    // A line that begins with a change (a new paragraph that opens with a
    // tag) takes it before its first run, as the text's first line does.
    if (TvdxHTMLTag *t = rec(0); t && !t->Default) {
        applyRecordFont(c, *t);
        t->Default = true;
    }
    int dy = dyOf(rec(0));
    for (const auto &r : runs) {
        outputTextRun(c, x, y, dy, line.mid(r.first, r.second - r.first), adv + r.first, sub);
        // The record just past a run opens the next one, so its font is set once the current run
        // is out. After the last run there may be no such record.
        if (TvdxHTMLTag *t = rec(r.second)) {
            applyRecordFont(c, *t);
            t->Default = true;
            dy = dyOf(t);
        }
        advance(runWidth(r));
    }
}

// dy moves the run across the text direction: down at 0 degrees, to the right at 90.
void TvdxDrawText::outputTextRun(Canvas &c, int x, int y, int dy, const QString &text, const int *dx, int divisor)
{
    const double a = m_rotation * kPi / 180;
    const int px = x + Round(std::sin(a) * dy);
    const int py = y + Round(std::cos(a) * dy);
    // Without m_wysiwyg the canvas spaces the glyphs itself, and the computed advances serve just
    // to place the following run.
    const std::span<const int> spacing = m_wysiwyg ? std::span<const int>(dx, size_t(text.size())) : std::span<const int>();
    if (!m_record) {
        if (divisor > 1) {
            std::unique_ptr<CanvasKeptText> once;
            c.ExtTextOutFine(once, px, py, m_options, &m_scaledRect, text, spacing, divisor);
            return;
        }
        c.ExtTextOut(px, py, m_options, &m_scaledRect, text, spacing);
        if (m_wysiwyg && m_vc)
            m_vc->ExtTextOutW(px, py, m_options, m_scaledRect, text, dx);
        return;
    }
    // Kept for drawing again: what the canvas makes of the run is kept too.
    TvdxDrawnText::Op op;
    op.spaced = m_wysiwyg;
    op.divisor = divisor;
    op.x = px, op.y = py;
    op.font = c.font();
    op.color = c.TextColor();
    op.text = text;
    op.dx.assign(spacing.begin(), spacing.end());
    // Drawn before it is appended, because the call fills op.placed for the replay and append
    // moves op away.
    c.ExtTextOutFine(op.placed, px, py, m_options, &m_scaledRect, text, spacing, divisor);
    m_record->append(std::move(op));
}

void TvdxDrawText::drawSelectedLine(Canvas &c, int index, TvdxHAlign align, int width, int y, int x)
{
    const CanvasBrush savedBrush = c.brush();
    const TColor savedColor = c.TextColor();
    // The highlight bar is cut off at the bottom of the box, and spans the box width whatever the
    // line's alignment or indent. The line is then drawn over it in the highlight text colour.
    const int top = std::min(y, m_scaledRect.Bottom);
    const int bottom = std::min(m_scaledRect.Bottom, y + Round(LineHeight() * m_scaleY));
    c.brush() = CanvasBrush{clHighlight, BrushStyle::Solid};
    c.FillRect(TRect(m_scaledRect.Left + 1, top + 1, m_scaledRect.Right, bottom));
    c.SetTextColor(clHighlightText);
    c.SetBkMode(BkMode::Transparent);
    drawTextLine(c, index, align, width, y, x);
    c.setBrush(savedBrush);
    c.SetTextColor(savedColor);
}
