/*
 * Turns the text of memo views into PDF content operators. WriteText lays the memo out with its
 * shared layout object and places each kept line itself, while rotated memos, and page memos with
 * a negative gap, go through WriteVectorText, which replays the text records of a recorded canvas
 * one by one. Both paths split a string into runs by font and hand them to AppendLineShow between
 * BT and ET. On the page WriteText also compares font, dash and fill colour with the state already
 * in force, leaves out what is unchanged, and drops its clip when the lines clearly fit. Layout
 * and writing happen under two locks, the layout object's first.
 */
#include "export/pdf/vdxExportPDFText.h"

#include "core/vdUtils.h"
#include "export/pdf/fonts/vdxPDFFontTables.h"
#include "export/pdf/vdxExportHelpers.h"
#include "export/pdf/vdxExportPDF.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_highlight.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDrawText.h"
#include "report/vdxVectorCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include "platform/Rounding.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Thickness of the strike-out rule as a fraction of the font size, shared by both text paths.
constexpr double kStrikeWidth = 0.056569084995050205063;

// Keeps the sign: frac(-1.25) is -0.25, so negative adjustments carry their remainder the same way
// as positive ones.
double frac(double v) { return v - std::trunc(v); }
void appendFixed3(QByteArray &out, double v)
{
    char buf[kFormatFixedMax];
    out.append(buf, FormatFixedTo(buf, v, 3));
}

// Upper-case hex padded to four digits, so glyph 0x2B gives "002B"; a 16-bit index never needs
// more.
QByteArray pdfTextHex4(quint16 g) { return QByteArray::number(g, 16).toUpper().rightJustified(4, '0'); }

// The glyphs, width and spaces of a line written in several fonts.
TRemapedString RunsTotal(const QList<TPDFFontRun> &runs)
{
    // Joins only glyphs, width, space count and the width flag; the per-glyph lists are not
    // carried over. The glyph indices may belong to different fonts, so the total serves for
    // measuring a line, not for writing it.
    TRemapedString total;
    for (const TPDFFontRun &run : runs) {
        total.Data += run.Text.Data;
        total.Width += run.Text.Width;
        total.SpacesCount += run.Text.SpacesCount;
        total.IsValidCharWidth = total.IsValidCharWidth && run.Text.IsValidCharWidth;
    }
    return total;
}

bool simulatedItalic(const TvdFont &font) { return NeedsItalicSimulation(font); }
bool simulatedBold(const TvdFont &font) { return NeedsBoldSimulation(font); }

// Takes the layout object's lock, then the writer's; lets both go in the
// same order, also when an exception passes.
class TextLayoutLocks {
public:
    // Every holder must take the two locks in this order, or two threads could each wait for the
    // other's. The layout object is kept by reference and has to outlive the guard.
    explicit TextLayoutLocks(TvdxDrawText &dt) : m_dt(dt)
    {
        m_dt.Lock();
        try {
            PDFTextWriterLock().lock();
        } catch (...) {
            // A constructor that throws gets no destructor call, so the layout lock already taken
            // is given back here.
            m_dt.Unlock();
            throw;
        }
    }
    ~TextLayoutLocks()
    {
        m_dt.Unlock();
        PDFTextWriterLock().unlock();
    }
    // A copy would unlock both locks a second time.
    TextLayoutLocks(const TextLayoutLocks &) = delete;
    TextLayoutLocks &operator=(const TextLayoutLocks &) = delete;

private:
    TvdxDrawText &m_dt;
};

// Leaves the shared layout object without the memo's paragraph gap.
struct ParagraphGapReset {
    // Declare it after TextLayoutLocks in the same scope: it is then destroyed first, and the gaps
    // are reset while the layout object is still locked.
    TvdxDrawText &dt;
    double charSpacing, lineSpacing;
    ~ParagraphGapReset() { dt.SetGaps(0, charSpacing, lineSpacing); }
};

} // namespace

// ---- shared pieces ----------------------------------------------------------------------

std::mutex &PDFTextWriterLock()
{
    // One mutex for the whole process, created at the first call. It is not recursive, so code
    // running under TextLayoutLocks must not lock it again.
    static std::mutex lock;
    return lock;
}

QByteArray SpacedGlyphsToTJ(const QList<quint16> &glyphs, double adjust, quint16 spaceGlyph)
{
    // The whole part goes to every space and the fraction is saved up until it makes a unit. With
    // an adjustment of 2.6 the first four spaces get 2, 3, 2, 3, which is 10 of the wanted 10.4,
    // so the error stays below one unit.
    const double a = std::trunc(adjust);
    const double f = frac(adjust);
    double carry = 0;
    QByteArray out;
    out.reserve(glyphs.size() * 4);
    for (quint16 g : glyphs) {
        out += pdfTextHex4(g);
        if (g != spaceGlyph)
            continue;
        const qint64 k = qint64(a + std::trunc(carry + f));
        // Closes the hex string, writes the number and opens the next string. The result therefore
        // has no outer brackets: the caller supplies the first "<" and the last ">" inside a TJ
        // array.
        if (k != 0)
            out += '>' + QByteArray::number(k) + '<';
        carry = frac(carry + f);
    }
    return out;
}

void AverageNonSpaceDeltas(QList<double> &deltas, const QList<bool> &isSpace)
{
    // Replaces each non-space delta by their mean, so the sum is kept: 10, 20, 300 (space), 30
    // becomes 20, 20, 300, 20. An index past the end of isSpace counts as no space.
    double sum = 0;
    int count = 0;
    for (qsizetype i = 0; i < deltas.size(); ++i)
        if (!isSpace.value(i, false)) {
            sum += deltas[i];
            ++count;
        }
    // With one value the mean changes nothing, and with none it would divide by zero.
    if (count < 2)
        return;
    const double mean = sum / count;
    for (qsizetype i = 0; i < deltas.size(); ++i)
        if (!isSpace.value(i, false))
            deltas[i] = mean;
}

QByteArray GlyphsToTJ(const TRemapedString &line, const QList<double> &widths, bool average)
{
    // One delta per glyph, the line's width minus the given one; an entry absent from either list
    // counts as 0.
    const qsizetype n = line.Data.size();
    QList<double> deltas(n);
    for (qsizetype i = 0; i < n; ++i)
        deltas[i] = line.CharWidth.value(i) - widths.value(i);
    if (average) {
        // A joiner or mark keeps its own advance: the spacing goes once
        // after its letter, not spread over it.
        QList<bool> own = line.IsSpace;
        // Cluster members are marked like spaces, so averaging neither counts nor changes them.
        // The flags are set on a copy, and the line itself stays as it was.
        for (qsizetype i = 0; i < own.size() && i < line.InCluster.size(); ++i)
            own[i] = own[i] || line.InCluster[i];
        AverageNonSpaceDeltas(deltas, own);
    }
    QByteArray out;
    // Rounds to whole units while carrying the error on. Three deltas of 0.4 give 0, 1, 0: the
    // carry reaches 0.8 at the second glyph, one unit is taken and -0.2 remains. The carry thus
    // stays within half a unit either way.
    double carry = 0;
    for (qsizetype i = 0; i < n; ++i) {
        qint64 k = qint64(std::trunc(deltas[i]));
        carry += frac(deltas[i]);
        if (carry > 0.5) {
            ++k;
            carry -= 1;
        } else if (carry < -0.5) {
            --k;
            carry += 1;
        }
        out += pdfTextHex4(line.Data[i]);
        // Nothing follows the last glyph, so its number is left out.
        if (i + 1 < n && k != 0)
            out += '>' + QByteArray::number(k) + '<';
    }
    return out;
}

QString ItalicSimulation(const TvdFont &font)
{
    // The first four numbers of a text matrix, to be completed with a position. The 0.25 moves a
    // point right by a quarter of its height: 10 units up, 2.5 to the right.
    return simulatedItalic(font) ? QStringLiteral("1 0 0.25 1") : QString();
}

QString BoldSimulation(const TvdFont &font)
{
    // Mode 2 fills and then strokes the glyphs, so the outline thickens them. The stroke needs its
    // own colour and a width that grows with the size: size 14 gives 0.4. Mode, width and stroke
    // colour are graphics state and outlast the text object.
    if (!simulatedBold(font))
        return QString();
    return QStringLiteral("2 Tr ") + Fixed2(font.Size() / 35.0) + QStringLiteral(" w ") + ColorToPdfRGB(font.Color())
           + QStringLiteral(" RG");
}

double EMFFontSize(const TvdFont &font)
{
    // Stays unused unless a correction is found for the font's name; without one the size is
    // returned as it is.
    float corr = 1;
    if (EMFPDFFontCorrections().IsGetCorrection(font.Name(), corr))
        return font.Size() * double(corr);
    return font.Size();
}

// ---- the text writer ----------------------------------------------------------------------

double TvdxPDFExport::WriteText(TvdxView *view, bool inField, int highlightIndex)
{
    // Anything but a memo with a font writes nothing at all, neither fill nor frame, and returns
    // 0.
    auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
    if (!memo || !memo->Font())
        return 0;
    // The field writer is not part of this filter: a field's text is drawn
    // on the page like any memo's, so it is not lost.
    if (!inField)
        WriteFill(view);

    double result = 0;
    const double gapX = memo->GapX(), gapY = memo->GapY();
    // Rotation takes the vector path in a field too, a negative gap only on the page. One negative
    // gap is enough: gaps of -2 and 5 give a minimum of -2.
    if (memo->ReducedAngle() != 0 || (!inField && std::min(gapX, gapY) < 0)) {
        WriteVectorText(view);
    } else {
        // On the page the state in force is known: what text needs and
        // already holds is not written again, and the clip goes when no line
        // can reach it (below).
        const bool tracked = !inField;
        // Has to run before anything of this memo is written, so that the state compared below is
        // the one before it.
        if (tracked)
            m_textState.Follow(Ops());
        // clipStart and clipEnd enclose the opening operator and the clip. Later output is only
        // appended, so both offsets still fit when these bytes are cut out at the end.
        const qsizetype clipStart = Ops().size();
        WriteOp(inField ? QStringLiteral("/Tx BMC") : QStringLiteral("q"));
        if (!inField)
            TextClip(view);
        const qsizetype clipEnd = Ops().size();
        const TPdfRect clip = ViewFrameRect(view, false);
        const QByteArray fillBefore = tracked ? m_textState.Fill() : QByteArray();
        // Whether every line stays well inside the clip and the text sets
        // nothing but font, fill colour and dash.
        bool inside = tracked && !fillBefore.isEmpty();
        QByteArray writtenColor;  // the fill colour the lines left

        TvdxDrawText &dt = memo->DrawTextObject();
        {
            TextLayoutLocks locks(dt);
            ParagraphGapReset gapReset{dt, memo->CharSpacing(), memo->LineSpacing()};
            // Comes before the font is read, so that layout, widths and drawing all use the first
            // highlight's font when it applies.
            if (memo->Highlights()->Count() > 0) {
                TvdxHighlight *h = memo->Highlights()->GetItem(0);
                if (h->Active() && h->ApplyFont() && h->Font())
                    memo->Font()->Assign(h->Font());
            }
            const TvdFont &font = *memo->Font();
            dt.SetUseDefaultCharset(memo->UseDefaultCharset());
            dt.SetUseMonoFont(false);
            dt.SetFont(font);
            dt.SetOptions(memo->WordWrap(), memo->AllowHTMLTags(), memo->RTLReading(), memo->WordBreak(),
                          memo->Clipped(), memo->Wysiwyg(), memo->ReducedAngle());
            dt.SetGaps(memo->ParagraphGap(), memo->CharSpacing(), memo->LineSpacing());

            const double absLeft = double(view->AbsLeft()), absTop = double(view->AbsTop());
            const double width = double(view->Width()), height = double(view->Height());
            TvdxFrame *frame = view->Frame();
            const auto typ = frame->Typ();
            const double fw = frame->Width();
            TRect r;
            // The layout box in whole units: the view's box, less about half a line on framed
            // sides, less the gaps. Without a frame, left 10.4, width 99.2 and gap 2 give 10 and
            // 110 first, then 12 and 109, the extra unit on the right included.
            r.Left = RoundInt(absLeft);
            r.Top = RoundInt(absTop);
            r.Right = r.Left + int(std::ceil(width));
            r.Bottom = r.Top + int(std::ceil(height));
            if (typ.testFlag(TvdxFrame::ftLeft))
                r.Left += RoundInt((fw - 1) / 2);
            if (typ.testFlag(TvdxFrame::ftTop))
                r.Top += RoundInt((fw - 1) / 2);
            if (typ.testFlag(TvdxFrame::ftRight))
                r.Right -= RoundInt(fw / 2);
            if (typ.testFlag(TvdxFrame::ftBottom))
                r.Bottom -= RoundInt(fw / 2);
            r.Left += RoundInt(gapX);
            r.Top += RoundInt(gapY);
            r.Right = r.Right - RoundInt(gapX) + 1;
            r.Bottom = r.Bottom - RoundInt(gapY) + 1;
            dt.SetDimensions(1, 1, 1, r, r);
            // On the page the text is clipped to the frame: from the top only
            // what reaches it is laid out, however long the text.
            const auto hAlign = memo->HAlign();
            const bool budgeted = !inField && memo->VAlign() == TvdxCustomMemoView::vaTop;
            // From the bottom or the middle all lines count, and only those
            // that can reach the clip are kept.
            const bool windowed = !inField && !budgeted;
            // The budget must be set before SetText, which lays the text out. The height allowed
            // runs from the top of the text box to a little below the view: height 100, frame
            // width 1 and text starting 3 down give 101. The last argument is true only for text
            // starting at the left edge, since a centred or right-aligned line needs its full
            // width to find its start.
            auto layOut = [&](bool budget) {
                if (budget)
                    dt.BudgetForClip(height + 2 * fw + 2 - (r.Top - absTop), width + 2 * fw + 2 - (r.Left - absLeft),
                                     !memo->RTLReading()
                                         && (hAlign == TvdxCustomMemoView::haLeft
                                             || hAlign == TvdxCustomMemoView::haBlock));
                else if (windowed)
                    dt.BudgetForBox(::TvdxVAlign(memo->VAlign()), width + 2 * fw + 2 * std::fabs(gapX) + 4,
                                    height + 2 * fw + 2 * std::fabs(gapY) + 4);
                dt.SetText(memo->Memo(), memo->FirstParaBreak(), 0);
                dt.SetParaBreaks(memo->FirstParaBreak(), memo->LastParaBreak());
            };
            layOut(budgeted);
            // Where every source line is one output line only the first is
            // indented. Whether that holds of a cut layout: without word wrap
            // always; not when a paragraph shown took more than one line;
            // otherwise only the whole layout tells, and only an indent
            // could differ.
            bool lineForLine = dt.LineCount() == memo->Memo().size();
            if (dt.LayoutCut()) {
                const QList<int> &cutFlags = dt.LineFlags();
                const bool allSingle = std::all_of(cutFlags.begin(), cutFlags.end(),
                                                   [](int f) { return f == (vdlfFirst | vdlfLast); });
                if (!memo->WordWrap())
                    lineForLine = true;
                else if (!allSingle)
                    lineForLine = false;
                else if (memo->ParagraphGap() != 0) {
                    layOut(false);
                    lineForLine = dt.Lines().size() == memo->Memo().size();
                    layOut(true);
                }
            }

            const double LH = dt.LineHeight();
            const double LS = memo->LineSpacing();
            const double shadow = view->ShadowSize();
            // The shadow is part of the view's size but not of the box the text is aligned in.
            const double W = width - shadow, H = height - shadow;

            if (memo->Underlines() && LH > 0) {
                // Rules are drawn for the whole height whether or not there is text: height 100
                // and line height 18 give 5. The check on LH prevents a division by zero. They
                // come before the text and so lie beneath it.
                const int count = int(std::trunc(height / LH));
                for (int j = 1; j <= count; ++j) {
                    const QString y = Fixed2(PdfY(absTop + gapY + 1 + j * LH - LS));
                    WriteOp(PdfColorStr(frame->Color()) + QStringLiteral(" RG"));
                    WriteOp(Fixed2(fw * 0.75) + QStringLiteral(" w"));
                    WriteOp(stLeft() + u' ' + y + QStringLiteral(" m"));
                    WriteOp(stRight() + u' ' + y + QStringLiteral(" l"));
                    WriteOp(QStringLiteral("S"));
                }
            }

            // The lines kept are lines first .. of n.
            const QStringList lines = dt.Lines();
            const int kept = int(lines.size());
            const int first = dt.FirstLine();
            const int n = dt.LineCount();
            if (kept > 0) {
                QList<int> flags = dt.LineFlags();
                if (lineForLine) {
                    flags = QList<int>(kept, vdlfLast);
                    if (first == 0)
                        flags[0] |= vdlfFirst;
                }
                const int fontIndex = FontIndexOf(m_doc.Fonts(), font);
                TvdxPDFFont &pdfFont = *m_doc.Fonts().Get(fontIndex);
                pdfFont.Update(pdfFont, font);
                // Layout units become points by the factor 0.75, so a spacing of 2 is written as
                // 1.5. Tc would outlast the text without the closing Q, hence the clip has to
                // stay.
                const double cs = memo->CharSpacing() * 0.75;
                if (cs != 0) {
                    WriteOp(Fixed2(cs) + QStringLiteral(" Tc"));
                    inside = false;
                }
                const double s = font.Size();
                dt.SetGaps(0, memo->CharSpacing(), memo->LineSpacing());
                // A face whose ascent reaches past its em (tall scripts) sits
                // as low as the canvas sets it, its ascent under the line's
                // top.
                const double ascent = pdfFont.CanvasAscent();
                // Ascent is in thousandths of the em, and dividing by 750 also turns points into
                // layout units. Size 12, ascent 1250, LH 20 and LS 2 give 20 - (20 - 2 - 1.2) =
                // 3.2 units down. An ascent up to 1000 moves nothing.
                const double sink = ascent > 1000 ? std::max(0.0, ascent * s / 750 - (LH - LS - s * 0.1)) : 0;

                // Built as name, blank and size because it is compared as bytes with the font
                // operands already in force.
                QByteArray fontOperands = pdfFont.Name + ' ';
                appendFixed3(fontOperands, PDFFontSize(font));
                QByteArray textColor, highlightColor;
                AppendPdfColor(textColor, font.Color() == clNone ? clBlack : font.Color());
                AppendPdfColor(highlightColor, clHighlightText);
                bool stateWritten = false;
                // Null means that the memo's font is not known to be selected, so the first run
                // has to select its own.
                const TvdxPDFFont *writtenFont = nullptr;
                const QString italic = ItalicSimulation(font);
                const QString bold = BoldSimulation(font);
                // These either change state beyond font, fill and dash or draw outside the glyphs'
                // bounds, so the clip with its q and Q is kept.
                if (!italic.isEmpty() || !bold.isEmpty() || memo->Underlines()
                    || font.Style().testFlag(TvdFont::fsUnderline) || font.Style().testFlag(TvdFont::fsStrikeOut)
                    || (highlightIndex >= first && highlightIndex < first + kept))
                    inside = false;
                // In a field the spacing is kept per alignment; on the page
                // spaced memos go to the metafile path.
                double lineCs = 0;
                if (inField && hAlign == TvdxCustomMemoView::haCenter)
                    lineCs = cs / 2;
                else if (inField && hAlign == TvdxCustomMemoView::haRight)
                    lineCs = cs;

                for (int li = 0; li < kept; ++li) {
                    const int i = first + li;
                    const QString &text = lines[li];
                    // Nothing is drawn, yet the line keeps its height because positions follow
                    // from i.
                    if (text.isEmpty())
                        continue;
                    const int lf = flags.value(li, vdlfLast);
                    const double N = (lf & vdlfFirst) ? memo->ParagraphGap() : 0;
                    const QList<TPDFFontRun> runs =
                        RemapWithFallback(m_doc.POH(), m_doc.Fonts(), font, pdfFont, text, memo->RTLReading(), cs != 0);
                    const TRemapedString rs = runs.size() == 1 ? runs[0].Text : RunsTotal(runs);
                    const double A = W - 2 * gapX - N;
                    // A paragraph's last line and a line without spaces keep their natural width;
                    // the rest of a block paragraph is stretched through its spaces.
                    const bool justified =
                        hAlign == TvdxCustomMemoView::haBlock && !(lf & vdlfLast) && rs.SpacesCount >= 1;
                    // Glyph widths are thousandths of the size in points, and 750 converts to
                    // layout units at once: size 12 and width 5000 make 80 units, or 60 points.
                    const double lineWidth = justified ? A : s * rs.Width / 750;
                    const double adjust = justified ? pdfFont.SpaceAdjustment(rs, A * 0.75, s) : 0;

                    // A field counts from its own corner, the page from the view's place.
                    // Right-aligned on the page with absLeft 100, gapX 2, W 200 and a line of 80:
                    // A is 196, x0 is 102 + 116 = 218, and the line ends at 298, one gap before
                    // the edge.
                    double x0 = inField ? N + 2 : absLeft + gapX + N;
                    switch (hAlign) {
                    case TvdxCustomMemoView::haLeft: break;
                    case TvdxCustomMemoView::haCenter: x0 += (A - lineWidth) / 2; break;
                    case TvdxCustomMemoView::haRight: x0 += A - lineWidth; break;
                    case TvdxCustomMemoView::haBlock:
                        // Moves an unstretched line to the right edge; for a justified one the
                        // difference is 0.
                        if (memo->RTLReading())
                            x0 += A - lineWidth;
                        break;
                    }
                    double x = inField ? ToPoints(x0) : PdfX(x0);
                    // Makes room for the spacing between characters: a right-aligned field line of
                    // 5 characters with 1.5 points starts 6 points further left. On the page
                    // lineCs is 0.
                    x -= (text.size() - 1) * lineCs;

                    const double t0 = (inField ? gapY : absTop + gapY) - s * 0.1 + sink;
                    const double h = H - 2 * gapY;
                    double y0 = 0;
                    switch (memo->VAlign()) {
                    case TvdxCustomMemoView::vaTop: y0 = t0 + (i + 1) * LH - LS; break;
                    case TvdxCustomMemoView::vaBottom: y0 = t0 + h - LS - (n - i - 1) * LH; break;
                    case TvdxCustomMemoView::vaCenter: y0 = t0 + (h - n * LH) / 2 + (i + 1) * LH - LS; break;
                    }
                    // PDF's y axis points up, so the field's value is measured from its bottom
                    // edge.
                    const double y = inField ? (H - y0) * 0.75 : PdfY(y0);
                    if (inField && i == 0)
                        result = y0 - LH;
                    // The face's ascent and descent (which bound its glyphs)
                    // and room for overhang; other faces' runs are not known.
                    if (inside) {
                        // Without metrics one em above and 0.3 em below the baseline are assumed.
                        // At 12 points that is 12 and 3.6, plus 1.2 on either side. One line that
                        // fails keeps the clip for the whole memo, as inside is never set back to
                        // true.
                        const TvdxOutlineTextMetric *tm = pdfFont.TextMetric.get();
                        const double em = PDFFontSize(font);
                        const double ascent = tm ? tm->tmAscent / 1000.0 : 1.0;
                        const double descent = tm ? tm->tmDescent / 1000.0 : 0.3;
                        inside = runs.size() == 1 && runs[0].Font == &pdfFont && x - 0.1 * em >= clip.Left
                                 && x + lineWidth * 0.75 + 0.1 * em <= clip.Right && y - descent * em >= clip.Bottom
                                 && y + ascent * em <= clip.Top;
                    }

                    if (i == highlightIndex) {
                        // The inner q and Q keep the highlight's fill colour from becoming the
                        // text's, so the state compared below still holds.
                        WriteOp(QStringLiteral("q"));
                        WriteOp(PdfColorStr(clHighlight) + QStringLiteral(" rg"));
                        WriteOp(Fixed2(x) + u' ' + Fixed2(y - 0.2 * s) + u' ' + Fixed2(width * 0.75) + u' '
                                + Fixed2(LH * 0.75) + QStringLiteral(" re"));
                        WriteOp(QStringLiteral("f"));
                        WriteOp(QStringLiteral("Q"));
                    }

                    QByteArray &ops = Ops();
                    ops += "BT\r\n";
                    // Font, dash and colour are graphics state: they outlast
                    // the text object, so each is written when it changes.
                    // The line's runs select their fonts: the memo's font only
                    // where it draws, so a font whose text all goes to
                    // fallback fonts is neither selected nor written.
                    if (!stateWritten) {
                        // Only the first line drawn asks the page's state; from then on the
                        // variables here follow what was written.
                        if (tracked && m_textState.Font() == fontOperands)
                            writtenFont = &pdfFont;
                        if (!tracked || m_textState.Dash() != "[] 0") {
                            ops += "[] 0 d\r\n";
                            inside = false;  // the dash before is not known to come back
                        }
                    }
                    const QByteArray &lineColor = i == highlightIndex ? highlightColor : textColor;
                    if (!stateWritten ? !tracked || lineColor != fillBefore : lineColor != writtenColor) {
                        ops += lineColor;
                        ops += " rg\r\n";
                    }
                    stateWritten = true;
                    writtenColor = lineColor;
                    if (lineCs != 0) {
                        AppendFixed2(ops, lineCs);
                        ops += " Tc\r\n";
                    }
                    AppendFixed2(ops, x);
                    ops += ' ';
                    AppendFixed2(ops, y);
                    ops += " Td\r\n";
                    // Each run slants and is emboldened as its own face
                    // needs: a stand-in may have the italic or bold the
                    // memo's face lacks, or lack it.
                    const TPDFLineStart start{x, y, lineCs != 0 ? lineCs : cs};
                    AppendLineShow(Ops(), runs, justified, adjust, writtenFont, 0, &start);
                    WriteOp("ET");

                    // Only underlined or struck-out lines draw to their end.
                    const bool ruled =
                        font.Style().testFlag(TvdFont::fsUnderline) || font.Style().testFlag(TvdFont::fsStrikeOut);
                    const QString xEnd = ruled ? Fixed2(x + lineWidth * 0.75) : QString();
                    // Paths may not be drawn inside a text object, so the rules follow ET. At size
                    // 10 the underline lies 1.2 points below the baseline and is 0.8 thick; the
                    // strike-out lies 2.8 above.
                    if (font.Style().testFlag(TvdFont::fsUnderline)) {
                        const QString yl = Fixed2(y + s * -0.12);
                        WriteOp(QStringLiteral("[] 0 d"));
                        WriteOp(QString::fromLatin1(textColor) + QStringLiteral(" RG"));
                        WriteOp(Fixed2(s * 0.08) + QStringLiteral(" w"));
                        WriteOp(Fixed2(x) + u' ' + yl + QStringLiteral(" m"));
                        WriteOp(xEnd + u' ' + yl + QStringLiteral(" l"));
                        WriteOp(QStringLiteral("S"));
                    }
                    if (font.Style().testFlag(TvdFont::fsStrikeOut)) {
                        const QString yl = Fixed2(y + s * 0.28);
                        WriteOp(QString::fromLatin1(textColor) + QStringLiteral(" RG"));
                        WriteOp(Fixed2(s * kStrikeWidth) + QStringLiteral(" w"));
                        WriteOp(Fixed2(x) + u' ' + yl + QStringLiteral(" m"));
                        WriteOp(xEnd + u' ' + yl + QStringLiteral(" l"));
                        WriteOp(QStringLiteral("S"));
                    }
                }
            }
        }
        // Either the opening q goes together with the clip and no Q is written, or both stay;
        // anything else would unbalance the page's state stack. An empty writtenColor means that
        // no line was drawn.
        if (inside && !writtenColor.isEmpty()) {
            // Nothing to clip: the state the text set stays, but for the
            // fill colour, which others may take as it was.
            Ops().remove(clipStart, clipEnd - clipStart);
            // Without Q nothing restores the fill colour, so the earlier one is written again if
            // the text changed it.
            if (!writtenColor.isEmpty() && writtenColor != fillBefore)
                WriteOp(QString::fromLatin1(fillBefore) + QStringLiteral(" rg"));
        } else {
            WriteOp(inField ? QStringLiteral("EMC") : QStringLiteral("Q"));
        }
    }
    // Written after the text's clip has ended, so the frame is not cut by it and lies over the
    // text.
    if (!inField)
        WriteFrame(view->Frame(), ViewToPdfRect(view));
    return result;
}

void TvdxPDFExport::WriteVectorText(TvdxView *view)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
    if (!memo || !memo->Font())
        return;
    WriteOp(QStringLiteral("q"));
    // The canvas is owned here and freed on return. A null one draws nothing, and records other
    // than text are passed over.
    const std::unique_ptr<TVectorCanvas> vc(memo->GetVectorCanvas(&Fonts().Shaping()));
    for (int i = 0; vc && i < vc->Count(); ++i)
        if (IsVectorTextRecord(vc->Items(i)))
            WriteVectorTextRun(memo, *vc->Items(i));
    WriteOp(QStringLiteral("Q"));
}

void TvdxPDFExport::WriteVectorTextRun(TvdxCustomMemoView *memo, const TVector_ExtTextOut &run)
{
    if (run.Str().isEmpty())
        return;
    // Lines starting with a percent sign are comments in a content stream and draw nothing.
    WriteOp(QStringLiteral("%--Vector Begin"));
    WriteOp(QStringLiteral("q"));
    // This clip, like the rotation and colours below, lasts until the run's own Q and does not
    // reach the next run.
    if (run.Options() & 4)
        TextClip(memo);
    const TvdFont &font = *memo->Font();
    const int fontIndex = FontIndexOf(m_doc.Fonts(), font);
    TvdxPDFFont &pdfFont = *m_doc.Fonts().Get(fontIndex);
    pdfFont.Update(pdfFont, font);
    const double s = font.Size();
    // The start point moves from the record's origin to the baseline, 1.2 times the size along the
    // turned vertical. For size 10 that is 12 down at 0 degrees and 12 to the right at 90.
    const double theta = memo->ReducedAngle() * kPi / 180;
    // The recording is laid out at the view's place on the page already.
    QPointF p = PdfPoint(run.X() + 1.2 * s * std::sin(theta), run.Y() + 1.2 * s * std::cos(theta));
    // Turns the coordinate system around the record's origin. Since cm also applies to the
    // operands of Td and to the rules, the start point is converted with the same rotation, and
    // everything after it can be written as if the text were horizontal.
    if (memo->ReducedAngle() != 0) {
        TRotation2D rotation;
        rotation.Init(theta, PdfPoint(run.X(), run.Y()), 3);
        WriteOp(rotation.Matrix() + QStringLiteral(" cm"));
        p = rotation.Turn(p);
    }
    const double size = PDFFontSize(font);
    WriteOp(QStringLiteral("BT"));
    WriteOp(PdfColorStr(font.Color() == clNone ? clBlack : font.Color()) + QStringLiteral(" rg"));
    const QString point = PointToStr(p, 3);
    WriteOp(point + QStringLiteral(" Td"));
    const QList<TPDFFontRun> runs =
        RemapWithFallback(m_doc.POH(), m_doc.Fonts(), font, pdfFont, run.Str(), (run.Options() & 128) != 0,
                          memo->CharSpacing() != 0);
    const TRemapedString rs = runs.size() == 1 ? runs[0].Text : RunsTotal(runs);
    // Stretching needs a space to take the difference and at least two glyphs; otherwise the run
    // keeps its natural width.
    const bool spaced = !(rs.Data.size() < 2 || rs.SpacesCount == 0);
    // The target is the recorded length in points, so a run recorded as 200 wide is fitted to 150
    // whatever the PDF font's own widths add up to.
    const double adjust = spaced ? pdfFont.SpaceAdjustment(rs, run.TextLength() * 0.75, size) : 0;
    // Each run selects its font, the memo's only where it draws, and
    // slants and is emboldened as its own face needs.
    const TvdxPDFFont *writtenFont = nullptr;
    const TPDFLineStart start{p.x(), p.y(), 0};
    AppendLineShow(Ops(), runs, spaced, adjust, writtenFont, 0, &start);
    WriteOp(QStringLiteral("ET"));
    const bool underline = font.Style().testFlag(TvdFont::fsUnderline);
    const bool strike = font.Style().testFlag(TvdFont::fsStrikeOut);
    if (underline || strike) {
        WriteOp(QStringLiteral("[] 0 d"));
        WriteOp(PdfColorStr(font.Color() == clNone ? clBlack : font.Color()) + QStringLiteral(" RG"));
        // The rules end at the recorded length rather than at the sum of the glyph widths.
        const QString x1 = FloatToPDFStr(3, p.x()), x2 = FloatToPDFStr(3, p.x() + run.TextLength() * 0.75);
        // Both arguments are fractions of the font size: the thickness, and the distance from the
        // baseline with up as positive.
        auto line = [&](double width, double dy) {
            const QString y = FloatToPDFStr(3, p.y() + dy * size);
            WriteOp(Fixed2(size * width) + QStringLiteral(" w"));
            WriteOp(x1 + u' ' + y + QStringLiteral(" m"));
            WriteOp(x2 + u' ' + y + QStringLiteral(" l"));
            WriteOp(QStringLiteral("S"));
        };
        if (underline)
            line(0.08, -0.12);
        if (strike)
            line(kStrikeWidth, 0.28);
    }
    WriteOp(QStringLiteral("Q"));
    WriteOp(QStringLiteral("%--Vector End"));
}
