// Page content of TvdxPDFExport: colours, frames and shadows, fills, lines
// with arrow heads, shapes, the page background and clipping.
#include "export/pdf/vdxExportPDF.h"
#include "core/vdUtils.h"
#include "export/pdf/vdxExportHelpers.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_shape.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <span>

namespace {

// Hatch lines of one view at most: far beyond any page, short of a runaway.
constexpr double kMaxHatchLines = 200000;

QString pointStr(double x, double y) { return Fixed2(x) + u' ' + Fixed2(y); }

// In the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v) { return int(std::nearbyint(v)); }

// V as written with two decimals.
double Round2(double v)
{
    // Goes through the written text and back, so that sums and differences of the result agree
    // with the digits in the page content. If parsing failed, V itself would be returned.
    char buf[kFormatFixedMax];
    const qsizetype n = FormatFixedTo(buf, v, 2);
    double rounded = v;
    std::from_chars(buf, buf + n, rounded);
    return rounded;
}

// A few operators built in a buffer of their own and appended at once: the
// page content takes many short lines, each append has its cost.
class OpLine {
public:
    // The target is held by reference and filled only on a flush. Nothing else may append to it
    // while the object lives, or the operators would land out of order.
    explicit OpLine(QByteArray &target) : m_target(target) {}
    ~OpLine() { flush(); }
    OpLine(const OpLine &) = delete;
    OpLine &operator=(const OpLine &) = delete;

    OpLine &fixed(double v, int decimals, bool trimmed)
    {
        // Room for the longest number is made before formatting, because FormatFixedTo writes
        // straight into the buffer.
        room(kFormatFixedMax);
        const qsizetype n = FormatFixedTo(m_p, v, decimals);
        char *end = m_p + n;
        // Zeros are cut only behind a decimal point, so "1.50" becomes "1.5" and "2.00" becomes
        // "2", while a whole number such as "100" keeps its zeros.
        if (trimmed && std::memchr(m_p, '.', size_t(n))) {
            while (end > m_p && end[-1] == '0')
                --end;
            if (end > m_p && end[-1] == '.')
                --end;
        }
        m_p = end;
        return *this;
    }
    OpLine &trimmed2(double v) { return fixed(v, 2, true); }
    OpLine &text(const char *latin1, size_t n)
    {
        // A piece is never split: it must fit into m_buf as a whole, since room() can do no more
        // than empty the buffer.
        room(qsizetype(n));
        std::memcpy(m_p, latin1, n);
        m_p += n;
        return *this;
    }
    template <size_t N>
    OpLine &text(const char (&literal)[N])
    {
        // N counts the terminating zero of the literal, which must not reach the page content.
        return text(literal, N - 1);
    }

private:
    void room(qsizetype n)
    {
        if (m_buf + sizeof m_buf - m_p < n)
            flush();
    }
    void flush()
    {
        m_target.append(m_buf, m_p - m_buf);
        m_p = m_buf;
    }
    QByteArray &m_target;
    char m_buf[1024];
    char *m_p = m_buf;
};

} // namespace

// ---- operators -----------------------------------------------------------------------------

QIODevice &TvdxPDFExport::out()
{
    if (!FPageOpen)
        throw EPDFExportError(QStringLiteral("No PDF page was started"));
    return m_doc.OutStream();
}

QByteArray &TvdxPDFExport::Ops()
{
    // Operators belong to a page, so writing without one throws instead of adding to content that
    // no page owns. The other operator writers get their buffer here and inherit the check.
    if (!FPageOpen)
        throw EPDFExportError(QStringLiteral("No PDF page was started"));
    return m_doc.Content();
}

void TvdxPDFExport::WriteOp(const QString &text)
{
    QByteArray &o = Ops();
    AppendAnsiText(o, text);
    EndOp(o);
}

void TvdxPDFExport::WriteOp(const char *latin1)
{
    QByteArray &o = Ops();
    o += latin1;
    EndOp(o);
}

void TvdxPDFExport::SetFillColor(TColor color)
{
    QByteArray &o = Ops();
    // clNone comes out as black here, so a caller that means "no fill" has to test for it first,
    // as WriteFill does for the background.
    AppendColorToPdfRGB(o, color);
    o += " rg";
    EndOp(o);
}

void TvdxPDFExport::SetStrokeColor(TColor color)
{
    QByteArray &o = Ops();
    AppendColorToPdfRGB(o, color);
    o += " RG";
    EndOp(o);
}

void TvdxPDFExport::SetLineWidth(double widthPx)
{
    QByteArray &o = Ops();
    AppendPDFFloat(o, 3, ToPoints(widthPx));
    o += " w";
    EndOp(o);
}

void TvdxPDFExport::AppendPdfPoint(QByteArray &o, double x, double y) const
{
    // The temporary OpLine is destroyed at the end of this statement, which flushes it; the point
    // is therefore in o before the caller appends anything more.
    OpLine(o).fixed(PdfX(x), 3, true).text(" ").fixed(PdfY(y), 3, true);
}

void TvdxPDFExport::MoveTo(double x, double y)
{
    // Takes view coordinates, which PdfX and PdfY turn into page coordinates; callers must not
    // convert them beforehand.
    OpLine(Ops()).fixed(PdfX(x), 3, true).text(" ").fixed(PdfY(y), 3, true).text(" m\r\n");
}

void TvdxPDFExport::LineTo(double x, double y)
{
    OpLine(Ops()).fixed(PdfX(x), 3, true).text(" ").fixed(PdfY(y), 3, true).text(" l\r\n");
}

// Appends a cubic Bezier from the current point: the first two points are its control points, the
// third its end. A MoveTo or another segment has to come before it.
void TvdxPDFExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    QByteArray &o = Ops();
    AppendPdfPoint(o, x1, y1);
    o += ' ';
    AppendPdfPoint(o, x2, y2);
    o += ' ';
    AppendPdfPoint(o, x3, y3);
    o += " c";
    EndOp(o);
}

void TvdxPDFExport::Stroke() { WriteOp("S"); }

const QByteArray &TvdxPDFExport::CachedPdfColor(TColor color)
{
    // The empty test covers the first call, when FLastColor does not yet belong to any text. Only
    // one colour is kept, so the returned reference changes its content with the next call for
    // another colour; CachedPdfColorStr makes a copy.
    if (FLastColorResult.isEmpty() || color != FLastColor) {
        FLastColor = color;
        FLastColorResult.clear();
        AppendPdfColor(FLastColorResult, color);
    }
    return FLastColorResult;
}

QString TvdxPDFExport::CachedPdfColorStr(TColor color) { return QString::fromLatin1(CachedPdfColor(color)); }

// ---- frames --------------------------------------------------------------------------------

void TvdxPDFExport::WriteFrame(TvdxFrame *frame, const TPdfRect &rect)
{
    // Leaves before the artifact scope is opened, so a frame with neither sides nor shadow adds
    // nothing to the page.
    if (!frame || (!frame->DropShadow() && frame->Typ() == TvdxFrame::TvdxFrameTypes()))
        return;
    ArtifactScope artifact(*this);
    // Sides drawn alike one after another share their state and their path;
    // the order bottom, left, top, right stays, for where colours meet.
    const auto typ = frame->Typ();
    const std::pair<TvdxFrame::TvdxFrameType, const TvdxFrameLine *> sides[] = {
        {TvdxFrame::ftBottom, frame->BottomLine()},
        {TvdxFrame::ftLeft, frame->LeftLine()},
        {TvdxFrame::ftTop, frame->TopLine()},
        {TvdxFrame::ftRight, frame->RightLine()}};
    std::vector<FrameRun> runs;
    for (const auto &[side, line] : sides) {
        // The negated width test skips NaN as well as lines too thin to show.
        if (!typ.testFlag(side) || !line || line->Color() == clNone || !(line->Width() >= 0.01))
            continue;
        // Only the run before is looked at. With bottom, left and right red and top blue the runs
        // are bottom and left, top, right: joining right to the first run would paint it before
        // top and change the corner where they meet.
        const TvdxFrameLine *last = runs.empty() ? nullptr : runs.back().line;
        if (last && last->Style() == line->Style() && last->Width() == line->Width() && last->Color() == line->Color())
            runs.back().sides << side;
        else
            runs.push_back(FrameRun{line, {side}});
    }
    // Brings the tracked graphics state up to the content written so far; the tests below and
    // WriteStateOp compare against it.
    m_textState.Follow(Ops());
    // Width, stroke colour and a solid dash may stay for what follows: every
    // writer that strokes sets them. Caps and other dashes go back.
    bool keep = !frame->DropShadow();
    // A box run writes no cap, and another solid run needs projecting caps. If those are not
    // already in force, the run will change them, and the whole frame goes between q and Q.
    for (const FrameRun &run : runs) {
        if (!FrameRunIsSolid(run))
            keep = false;
        else if (!FrameRunIsBox(run, m_textState) && m_textState.Cap() != "2")
            keep = false;
    }
    if (!keep)
        WriteOp("q");
    if (frame->DropShadow()) {
        const double sw = frame->ShadowWidth();
        // The strips are filled and stroked with a 0.75 point line, which adds half its width on
        // each side. A shadow of 4 pixels gives s = 2.25 and a painted strip of 3 points, the full
        // 4 pixels.
        const double s = (sw - 1) * 0.75;
        const QString c = CachedPdfColorStr(frame->ShadowColor());
        WriteOp(QStringLiteral("0.75 w"));
        WriteOp(c + QStringLiteral(" rg"));
        WriteOp(c + QStringLiteral(" RG"));
        // The right strip. Its height is negative, as Bottom lies below Top in page coordinates,
        // so the rectangle runs downwards from its start, which is lowered by the shadow width.
        WriteOp(Fixed2(rect.Right + 0.75) + u' ' + Fixed2(rect.Top - sw * 0.75) + u' ' + Fixed2(s) + u' '
                + Fixed2(rect.Bottom - rect.Top) + QStringLiteral(" re"));
        WriteOp(QStringLiteral("B"));
        // The bottom strip starts a shadow width in from the left and ends a shadow width past the
        // right edge, where it meets the strip above.
        WriteOp(Fixed2(rect.Left + sw * 0.75) + u' ' + Fixed2(rect.Bottom - 0.75 - s) + u' '
                + Fixed2(rect.Right - rect.Left) + u' ' + Fixed2(s) + QStringLiteral(" re"));
        WriteOp(QStringLiteral("B"));
    }
    for (const FrameRun &run : runs)
        WriteFrameRun(run, rect);
    if (!keep)
        WriteOp("Q");
}

bool TvdxPDFExport::FrameRunIsSolid(const FrameRun &run)
{
    // A double line counts as solid: it is two unbroken strokes and needs no dash pattern.
    const auto style = run.line->Style();
    return style == TvdxFrameLine::fsSolid || style == TvdxFrameLine::fsDouble;
}

bool TvdxPDFExport::FrameRunIsBox(const FrameRun &run, const TvdxPDFTextState &state)
{
    // Four solid sides with mitred corners cover what four lines with
    // projecting caps cover: one closed rectangle.
    return run.sides.size() == 4 && FrameRunIsSolid(run) && state.Join() == "0" && state.Miter() == "10";
}

void TvdxPDFExport::WriteStateOp(const QByteArray &held, const QByteArray &operands, const char *op)
{
    // Compares spelling, not value, so operands must be written just as the tracked state holds
    // them; a different spelling of the same number merely writes the operator again. Following
    // the content afterwards keeps the next comparison true.
    if (held == operands)
        return;
    QByteArray &ops = Ops();
    ops += operands;
    ops += ' ';
    ops += op;
    EndOp(ops);
    m_textState.Follow(ops);
}

void TvdxPDFExport::WriteFrameRun(const FrameRun &run, const TPdfRect &r)
{
    const TvdxFrameLine &line = *run.line;
    const double w = line.Width();
    QByteArray &ops = Ops();
    m_textState.Follow(ops);
    if (FrameRunIsSolid(run)) {
        WriteStateOp(m_textState.Dash(), QByteArrayLiteral("[] 0"), "d");
    } else {
        // A pattern is written without comparing, since for some styles the text holds a cap
        // operator besides the dash; the state then has to read both.
        AppendDashPattern(ops, line.Style(), w);
        EndOp(ops);
        m_textState.Follow(ops);
    }
    QByteArray operands;
    AppendPDFFloat(operands, 2, w * 0.75);
    WriteStateOp(m_textState.Width(), operands, "w");
    const bool box = FrameRunIsBox(run, m_textState);
    if (!box)
        WriteStateOp(m_textState.Cap(), QByteArrayLiteral("2"), "J");
    operands.clear();
    AppendChannelColor(operands, line.Color());
    WriteStateOp(m_textState.Stroke(), operands, "RG");

    // A double line is two strokes, half a width out and a width in.
    const double single[] = {0}, twice[] = {-w / 2, w};
    const bool dbl = line.Style() == TvdxFrameLine::fsDouble;
    // Created only after the state operators are in the buffer: it collects the path and must be
    // the sole writer to ops from here on.
    OpLine path(ops);
    for (const double o : dbl ? std::span<const double>(twice) : std::span<const double>(single)) {
        // Corners where the lines of two decimals put them.
        const double left = Round2(r.Left - o), right = Round2(r.Right + o);
        const double top = Round2(r.Top + o), bottom = Round2(r.Bottom - o);
        if (box) {
            // Width and height are differences of rounded corners. Left 10.004 and right 20.006
            // round to 10 and 20.01 and give 10.01, so the far edge falls where a separate line
            // would; the raw difference would give 10.
            path.trimmed2(left).text(" ").trimmed2(bottom).text(" ").trimmed2(right - left).text(" ")
                .trimmed2(top - bottom).text(" re\r\n");
            continue;
        }
        for (const int side : run.sides) {
            // Starts out as the bottom side; each case changes only the coordinates in which its
            // side differs.
            double x1 = left, y1 = bottom, x2 = right, y2 = bottom;
            switch (side) {
            case TvdxFrame::ftLeft: x2 = left, y2 = top; break;
            case TvdxFrame::ftRight: x1 = right, y2 = top; break;
            case TvdxFrame::ftTop: y1 = y2 = top; break;
            default: break;
            }
            path.trimmed2(x1).text(" ").trimmed2(y1).text(" m\r\n").trimmed2(x2).text(" ").trimmed2(y2).text(" l\r\n");
        }
    }
    // One stroke paints all the sides gathered, for a double line both of its outlines.
    path.text("S\r\n");
}

// ---- fills ---------------------------------------------------------------------------------

void TvdxPDFExport::WriteFill(TvdxView *view)
{
    ArtifactScope artifact(*this);
    TvdxCustomFill *fill = view->Fill();
    if (auto *brush = qobject_cast<TvdxBrushFill *>(fill)) {
        const auto style = brush->Style();
        // Without a back colour only the hatch styles have anything to draw. With one, the
        // background is filled whatever the style, bsClear included.
        if (brush->BackColor() == clNone && (style == TvdxCustomFill::bsSolid || style == TvdxCustomFill::bsClear))
            return;
        // Relies on the hatch styles following bsSolid and bsClear in the enumeration. The size is
        // checked before "q" is written, so an exception leaves no unclosed q behind.
        if (style >= TvdxCustomFill::bsHorizontal)
            CheckHatchSize(view);
        WriteOp("q");
        if (brush->BackColor() != clNone) {
            SetFillColor(brush->BackColor());
            ShapePath(view);
            WriteOp("f");
        }
        if (style >= TvdxCustomFill::bsHorizontal)
            WriteHatch(view, brush->ForeColor(), style);
        WriteOp("Q");
    } else if (auto *gradient = qobject_cast<TvdxGradientFill *>(fill)) {
        WriteGradient(view, gradient);
    } else if (auto *glass = qobject_cast<TvdxGlassFill *>(fill)) {
        if (glass->Color() == clNone)
            return;
        if (glass->Hatch())
            CheckHatchSize(view);
        WriteOp(QStringLiteral("q"));
        SetFillColor(glass->Color());
        ShapePath(view);
        WriteOp(QStringLiteral("f"));
        // The second colour covers half of the view: left for foVertical, top for foHorizontal,
        // and the opposite half for the mirrored forms. Top is the larger y here, so raising
        // Bottom to the middle keeps the upper half.
        TPdfRect half = ViewToPdfRect(view);
        const double midX = (half.Left + half.Right) / 2, midY = (half.Top + half.Bottom) / 2;
        switch (glass->Orientation()) {
        case TvdxGlassFill::foVertical: half.Right = midX; break;
        case TvdxGlassFill::foHorizontal: half.Bottom = midY; break;
        case TvdxGlassFill::foVerticalMirror: half.Left = midX; break;
        case TvdxGlassFill::foHorizontalMirror: half.Top = midY; break;
        }
        // The half is a plain rectangle; the clip cuts it to a rounded or slanted shape. It stays
        // in force for the hatch too, until the closing Q.
        ShapeClip(view);
        SetFillColor(glass->HatchColor());
        WriteOp(RectToPdfStr(half));
        WriteOp(QStringLiteral("f"));
        if (glass->Hatch())
            WriteHatch(view, glass->HatchColor(), TvdxCustomFill::bsFDiagonal);
        WriteOp(QStringLiteral("Q"));
    }
}

void TvdxPDFExport::CheckHatchSize(TvdxView *view)
{
    const double shadow = view->ShadowSize();
    const double rows = std::trunc((double(view->Height()) - shadow) / 8);
    const double columns = std::trunc((double(view->Width()) - shadow) / 8);
    // Rows and columns are added because a diagonal hatch draws that many lines and one more: 800
    // by 400 pixels give 100 + 50. The test is made on doubles, before WriteHatch converts the
    // counts to int, and refuses infinite and NaN sizes.
    if (!std::isfinite(rows) || !std::isfinite(columns) || std::fabs(rows) + std::fabs(columns) > kMaxHatchLines)
        throw EPDFExportError(QStringLiteral("The hatched area of \"%1\" is too large for the PDF page").arg(view->Name()));
}

void TvdxPDFExport::WriteHatch(TvdxView *view, TColor color, TvdxCustomFill::TBrushStyle style)
{
    using F = TvdxCustomFill;
    const double shadow = view->ShadowSize();
    const double left = double(view->AbsLeft()), top = double(view->AbsTop());
    const double width = double(view->Width()) - shadow, height = double(view->Height()) - shadow;
    const double right = left + width, bottom = top + height;
    const double rows = std::trunc(height / 8), columns = std::trunc(width / 8);
    // Centres the 8 pixel grid in what is left over: a height of 100 holds 12 rows, leaves 4 and
    // starts 2 down, so 13 lines run from 2 to 98.
    const double dy = (height - 8 * rows) / 2, dx = (width - 8 * columns) / 2;

    // State operators may not stand inside a path, so dash, colour, width and cap all come before
    // the first MoveTo. They and the clip stay set afterwards; the caller's q and Q must enclose
    // this method.
    WriteOp(QStringLiteral("[] 0 d"));
    SetStrokeColor(color);
    SetLineWidth(0.75);
    WriteOp(QStringLiteral("0 J"));
    ShapeClip(view);
    if (style == F::bsHorizontal || style == F::bsCross)
        for (int i = 0; i <= int(rows); ++i) {
            MoveTo(left, top + dy + 8 * i);
            LineTo(right, top + dy + 8 * i);
        }
    if (style == F::bsVertical || style == F::bsCross)
        for (int i = 0; i <= int(columns); ++i) {
            MoveTo(left + dx + 8 * i, top);
            LineTo(left + dx + 8 * i, bottom);
        }
    // Each line falls as far to the right as the view is high, at 45 degrees. The first starts a
    // whole height left of the view so that the lower left corner is covered too; the clip removes
    // what sticks out.
    if (style == F::bsFDiagonal || style == F::bsDiagCross)
        for (int i = 0; i <= int(rows + columns); ++i) {
            MoveTo(left + dx - height + 8 * i, top);
            LineTo(left + dx + 8 * i, bottom);
        }
    // The mirror image: lines run down to the left, and the last ones start beyond the right edge
    // to reach the lower right corner.
    if (style == F::bsBDiagonal || style == F::bsDiagCross)
        for (int i = 0; i <= int(rows + columns); ++i) {
            MoveTo(left + dx + 8 * i, top);
            LineTo(left + dx - height + 8 * i, bottom);
        }
    WriteOp(QStringLiteral("S"));
}

void TvdxPDFExport::WriteGradient(TvdxView *view, TvdxGradientFill *fill)
{
    TColor c0 = fill->StartColor(), c1 = fill->EndColor();
    if (c0 == clNone && c1 == clNone)
        return;
    // One missing colour counts as white; only when both are missing is nothing drawn.
    c0 = c0 == clNone ? clWhite : ColorToRGB(c0);
    c1 = c1 == clNone ? clWhite : ColorToRGB(c1);
    WriteOp("q");
    const int r0 = GetRValue(c0), g0 = GetGValue(c0), b0 = GetBValue(c0);
    const int dR = GetRValue(c1) - r0, dG = GetGValue(c1) - g0, dB = GetBValue(c1) - b0;
    // As many steps as the channel that changes most, so no channel jumps by more than one level
    // between stripes: black to (200, 100, 0) takes 200. The 1 keeps equal colours from dividing
    // by zero.
    const int n = std::max({std::abs(dR), std::abs(dG), std::abs(dB), 1});
    ShapeClip(view);

    const double shadow = view->ShadowSize();
    const double left = double(view->AbsLeft()), top = double(view->AbsTop());
    const double width = double(view->Width()) - shadow, height = double(view->Height()) - shadow;
    const double right = left + width, bottom = top + height;
    // Elliptic and rectangular gradients are drawn as a centred linear one across the shorter
    // side.
    auto style = fill->GradientStyle();
    if (style == TvdxGradientFill::gsElliptic || style == TvdxGradientFill::gsRectangle)
        style = width > height ? TvdxGradientFill::gsVertCenter : TvdxGradientFill::gsHorizCenter;

    // Stripes across the run, start colour at the start edge, each a bar as
    // wide as the line that would stroke it with butt caps: a filled
    // rectangle. Each bar is the one before moved by a step, the same
    // rectangle after a translation, so only the colours differ from one to
    // the next (a gradient has hundreds).
    auto run = [&](double length, bool verticalStripes, double start, double direction) {
        // A bar is 1.8 steps wide, so each overlaps its neighbour and no gap shows between them. A
        // length of 100 pixels in 50 steps moves by 2 and paints bars of 3.6.
        const double bar = ToPoints(length / n * 1.8);
        const double step = ToPoints(direction * length / n);
        QByteArray first, move;
        {
            // Both lines are built in an inner block because their text reaches first and move
            // only when the OpLine objects are destroyed; the loop below reads it.
            OpLine rect(first), shift(move);
            if (verticalStripes) {
                rect.trimmed2(PdfX(start) - bar / 2).text(" ").trimmed2(PdfY(bottom)).text(" ").trimmed2(bar).text(" ")
                    .trimmed2(PdfY(top) - PdfY(bottom));
                // Four decimals, as the error of one step adds up over all of them: over 255 steps
                // it stays near 0.01 point, where two decimals could drift by more than a point.
                shift.text("1 0 0 1 ").fixed(step, 4, true).text(" 0 cm\r\n");
            } else {
                rect.trimmed2(PdfX(left)).text(" ").trimmed2(PdfY(start) - bar / 2).text(" ")
                    .trimmed2(PdfX(right) - PdfX(left)).text(" ").trimmed2(bar);
                // The sign turns because start and direction count downwards in view coordinates,
                // while y grows upwards on the page.
                shift.text("1 0 0 1 0 ").fixed(-step, 4, true).text(" cm\r\n");
            }
            rect.text(" re\r\nf\r\n");
        }
        OpLine stripes(Ops());
        // Every cm adds to the one before, so stripe m stands m steps from the first. The q and Q
        // around the loop take the sum back before a second run starts.
        stripes.text("q\r\n");
        // Both ends are included: stripe 0 has exactly the start colour and stripe n exactly the
        // end colour, n + 1 stripes in all.
        for (int m = 0; m <= n; ++m) {
            stripes.fixed(roundEven(r0 + double(m) * dR / n) / 255.0, 3, true)
                .text(" ")
                .fixed(roundEven(g0 + double(m) * dG / n) / 255.0, 3, true)
                .text(" ")
                .fixed(roundEven(b0 + double(m) * dB / n) / 255.0, 3, true)
                .text(" rg\r\n");
            if (m > 0)
                stripes.text(move.constData(), size_t(move.size()));
            stripes.text(first.constData(), size_t(first.size()));
        }
        stripes.text("Q\r\n");
    };
    switch (style) {
    case TvdxGradientFill::gsVertical: run(height, false, top, 1); break;
    case TvdxGradientFill::gsVertCenter:
        // Two runs go from the outer edges inwards, so the start colour lies at both edges and the
        // end colour meets in the middle.
        run(height / 2, false, top, 1);
        run(height / 2, false, bottom, -1);
        break;
    case TvdxGradientFill::gsHorizCenter:
        run(width / 2, true, left, 1);
        run(width / 2, true, right, -1);
        break;
    default: run(width, true, left, 1); break;
    }
    WriteOp("Q");
}

// ---- shapes --------------------------------------------------------------------------------

void TvdxPDFExport::ShapePath(TvdxView *view)
{
    // A view that is no shape view gets a rectangle, which lets fills and clips of all views come
    // through here. Only the path is written: the caller must follow it with a painting or
    // clipping operator.
    auto *shape = qobject_cast<TvdxShapeView *>(view);
    const auto kind = shape ? shape->Shape() : TvdxShapeView::skRectangle;
    const double shadow = view->ShadowSize();
    const double L = double(view->AbsLeft()), T = double(view->AbsTop());
    const double W = double(view->Width()) - shadow, H = double(view->Height()) - shadow;
    const double R = L + W, B = T + H;
    switch (kind) {
    case TvdxShapeView::skRoundRectangle: {
        // A Curve of 0 counts as 2, a radius of 7.48 pixels. Each corner's control points lie
        // halfway between the ends of the arc and the corner, which comes close to a quarter
        // circle.
        const double r = (shape->Curve() == 0 ? 2 : shape->Curve()) * 3.74;
        MoveTo(L + r, B);
        LineTo(R - r, B);
        CurveTo(R - r / 2, B, R, B - r / 2, R, B - r);
        LineTo(R, T + r);
        CurveTo(R, T + r / 2, R - r / 2, T, R - r, T);
        LineTo(L + r, T);
        CurveTo(L + r / 2, T, L, T + r / 2, L, T + r);
        LineTo(L, B - r);
        CurveTo(L, B - r / 2, L + r / 2, B, L + r, B);
        break;
    }
    case TvdxShapeView::skEllipse: {
        // One plus and one minus 0.5522847498, the usual factor for drawing a quarter ellipse as a
        // Bezier curve. Multiplied by half the width or height from the left or top edge, they put
        // the control points on either side of the centre.
        const double k1 = 1.5522847498, k2 = 0.4477152502;
        MoveTo(R, T + H / 2);
        CurveTo(R, T + H / 2 * k1, L + W / 2 * k1, B, L + W / 2, B);
        CurveTo(L + W / 2 * k2, B, L, T + H / 2 * k1, L, T + H / 2);
        CurveTo(L, T + H / 2 * k2, L + W / 2 * k2, T, L + W / 2, T);
        CurveTo(L + W / 2 * k1, T, R, T + H / 2 * k2, R, T + H / 2);
        break;
    }
    case TvdxShapeView::skTriangle:
        MoveTo(L + W / 2, T);
        LineTo(R, B);
        LineTo(L, B);
        // Goes back to the first point, as no closing operator is written and a stroke would
        // otherwise leave out the last side.
        LineTo(L + W / 2, T);
        break;
    case TvdxShapeView::skDiamond:
        MoveTo(L + W / 2, T);
        LineTo(R, T + H / 2);
        LineTo(L + W / 2, B);
        LineTo(L, T + H / 2);
        LineTo(L + W / 2, T);
        break;
    default: {
        QByteArray &o = Ops();
        AppendRect(o, ViewFrameRect(view, false));
        EndOp(o);
        break;
    }
    }
}

void TvdxPDFExport::ShapeClip(TvdxView *view)
{
    ShapePath(view);
    // W only marks the path as a clip, and n ends it without painting. A clip can only get smaller
    // until a Q, so callers open a q first.
    WriteOp("W\r\nn");
}

void TvdxPDFExport::TextClip(TvdxView *view)
{
    QByteArray &o = Ops();
    // Text is clipped to the frame rectangle whatever the shape of the view, unlike ShapeClip.
    AppendRect(o, ViewFrameRect(view, false));
    o += "\r\nW\r\nn";
    EndOp(o);
}

void TvdxPDFExport::WriteShapeView(TvdxShapeView *view)
{
    TvdxFrame *frame = view->Frame();
    const auto kind = view->Shape();
    // Diagonals enclose no area, so they are stroked and left before the fill. The coordinates
    // come from stLeft() and its companions, which take no view and must already hold this one's
    // position.
    if (kind == TvdxShapeView::skDiagonal1 || kind == TvdxShapeView::skDiagonal2) {
        WriteOp(DashPattern(frame->Style(), frame->Width()));
        WriteOp(CachedPdfColorStr(frame->Color()) + QStringLiteral(" RG"));
        WriteOp(Fixed2(frame->Width() * 0.75) + QStringLiteral(" w"));
        if (kind == TvdxShapeView::skDiagonal1) {
            WriteOp(stLeft() + u' ' + stBottom() + QStringLiteral(" m"));
            WriteOp(stRight() + u' ' + stTop() + QStringLiteral(" l"));
        } else {
            WriteOp(stLeft() + u' ' + stTop() + QStringLiteral(" m"));
            WriteOp(stRight() + u' ' + stBottom() + QStringLiteral(" l"));
        }
        WriteOp(QStringLiteral("S"));
        return;
    }
    // The fill comes first: half of the frame's width lies inside the path and would be painted
    // over otherwise.
    WriteFill(view);
    if (frame->Color() != clNone) {
        WriteOp(DashPattern(frame->Style(), frame->Width()));
        SetStrokeColor(frame->Color());
        SetLineWidth(frame->Width());
        ShapePath(view);
        Stroke();
    }
}

// ---- lines ---------------------------------------------------------------------------------

void TvdxPDFExport::WriteLineView(TvdxCustomLineView *view)
{
    TvdxFrame *frame = view->Frame();
    const double width = double(view->Width()), height = double(view->Height());
    // A diagonal line is always solid. A line wider than high takes its dash from the top side of
    // the frame, any other from the left side.
    if (view->Diagonal())
        WriteOp(DashPattern(TvdxFrameLine::fsSolid, frame->Width()));
    else if (width > height)
        WriteOp(DashPattern(frame->TopLine()->Style(), frame->TopLine()->Width()));
    else
        WriteOp(DashPattern(frame->LeftLine()->Style(), frame->LeftLine()->Width()));

    const TPdfRect r = ViewToPdfRect(view);
    auto line = [&](const QString &x1, const QString &y1, const QString &x2, const QString &y2) {
        WriteOp(CachedPdfColorStr(frame->Color()) + QStringLiteral(" RG"));
        WriteOp(Fixed2(frame->Width() * 0.75) + QStringLiteral(" w"));
        WriteOp(x1 + u' ' + y1 + QStringLiteral(" m"));
        WriteOp(x2 + u' ' + y2 + QStringLiteral(" l"));
        WriteOp(QStringLiteral("S"));
    };
    if (frame->Style() != TvdxFrameLine::fsDouble) {
        // For a single line the same call serves all directions, since one of the two differences
        // is simply zero for a level or upright line.
        line(stLeft(), stTop(), stRight(), stBottom());
    } else if (height == 0) {
        // A level double line is two strokes, one point above and one point below the line's
        // position; an upright one is split left and right in the same way.
        for (const double y : {r.Top + 1, r.Top - 1})
            line(stLeft(), Fixed2(y), stRight(), Fixed2(y));
    } else if (width == 0) {
        for (const double x : {r.Left + 1, r.Left - 1})
            line(Fixed2(x), stTop(), Fixed2(x), stBottom());
    }

    const double l = double(view->AbsLeft()), t = double(view->AbsTop());
    const QPointF start = PdfPoint(l, t), end = PdfPoint(l + width, t + height);
    // The tip is passed first and the opposite end second, which gives the direction of the head;
    // swapping them turns the arrow round.
    if (view->ArrowStart())
        WriteArrow(view, start, end);
    if (view->ArrowEnd())
        WriteArrow(view, end, start);
}

void TvdxPDFExport::WriteArrow(TvdxCustomLineView *view, const QPointF &tip, const QPointF &other)
{
    const double a = view->ArrowLength() * 0.75, b = view->ArrowWidth() * 0.75;
    const double dx = other.x() - tip.x(), dy = other.y() - tip.y();
    const double length = std::hypot(dx, dy);
    // A line of no length points nowhere: no head.
    if (!(length > 0) || !std::isfinite(length))
        return;
    // c is the point on the line at the head's length from the tip. From tip (100, 100) towards
    // (200, 100), a length of 20 pixels is 15 points and puts c at (115, 100).
    QPointF c;
    if (dx == 0)
        c = QPointF(tip.x(), tip.y() + (dy > 0 ? a : -a));
    else
        c = QPointF(tip.x() + a * dx / length, tip.y() + a * dy / length);
    const double theta = std::atan2(dy, dx);
    // At right angles to the line, so b is the reach on each side and the head is twice that wide.
    // In the same example a width of 8 pixels gives b = 6 and corners at (115, 94) and (115, 106).
    const QPointF side(b * std::sin(theta), -b * std::cos(theta));
    const QPointF c1 = c + side, c2 = c - side;

    TvdxFrame *frame = view->Frame();
    WriteOp(DashPattern(frame->Style(), frame->Width()));
    if (view->ArrowSolid()) {
        WriteOp(QStringLiteral("1 j"));
        WriteOp(CachedPdfColorStr(frame->Color()) + QStringLiteral(" rg"));
    }
    WriteOp(pointStr(c1.x(), c1.y()) + QStringLiteral(" m"));
    WriteOp(pointStr(tip.x(), tip.y()) + QStringLiteral(" l"));
    WriteOp(pointStr(c2.x(), c2.y()) + QStringLiteral(" l"));
    // "b" closes the path, then fills and strokes it as a triangle; "S" leaves the base open and
    // draws just the two sides that meet at the tip.
    WriteOp(view->ArrowSolid() ? QStringLiteral("b") : QStringLiteral("S"));
}

// ---- page background and clipping ------------------------------------------------------------

void TvdxPDFExport::WritePageBackground(const TPdfRect &rect, TColor color)
{
    ArtifactScope artifact(*this);
    const QString c = ChannelColorStr(color);
    // A width of zero is the thinnest line the output device can draw, so the stroke of "B" hardly
    // extends past the rectangle.
    WriteOp(QStringLiteral("0.00 w"));
    WriteOp(c + QStringLiteral(" RG"));
    WriteOp(c + QStringLiteral(" rg"));
    WriteOp(pointStr(rect.Left, rect.Bottom) + QStringLiteral(" m"));
    WriteOp(pointStr(rect.Right, rect.Bottom) + QStringLiteral(" l"));
    WriteOp(pointStr(rect.Right, rect.Top) + QStringLiteral(" l"));
    WriteOp(pointStr(rect.Left, rect.Top) + QStringLiteral(" l"));
    WriteOp(QStringLiteral("B"));
}

void TvdxPDFExport::BeginClip(TvdxComponent *obj)
{
    // Does nothing without a page, where WriteOp would throw. EndClip makes the same test, so a
    // pair has to begin and end on the same page to keep q and Q balanced.
    if (!FPageOpen)
        return;
    WriteOp(QStringLiteral("q"));
    // Anything else still gets its "q", so that EndClip stays balanced.
    if (auto *view = qobject_cast<TvdxView *>(obj)) {
        WriteOp(RectToPdfStr(ViewFrameRect(view, true)));
        WriteOp(QStringLiteral("W"));
        WriteOp(QStringLiteral("n"));
    }
}

void TvdxPDFExport::EndClip()
{
    // Takes back the clip together with every colour, width and dash set since BeginClip.
    if (FPageOpen)
        WriteOp(QStringLiteral("Q"));
}
