/*
 * Holds the settings shared by the 2D symbologies, derives the symbol's size from them and paints
 * it. Draw2DBarcode scales the measures, draws the captions, moves the origin past them and hands
 * over to InternalDraw, which turns modules into device rectangles through FigureRect. The union
 * variant keeps its matrix pending and searches for covering rectangles only when the figures are
 * first asked for; on an unrotated bitmap it can paint runs of dark cells instead. The raster
 * variant reads its packed image bit by bit. Scaled engines must have their row count settled by
 * Height before anything is measured or drawn.
 */
#include "barcode/vdxBarcode2DBase.h"

#include <optional>
#include "platform/GraphicsTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "platform/Rounding.h"

namespace {

constexpr auto btpTop = TvdxTextSettings::btpTop;
constexpr auto btpBottom = TvdxTextSettings::btpBottom;


} // namespace

TvdxBarcode2DBase::TvdxBarcode2DBase() : m_barcodeText(std::make_unique<TvdxBarcodeText>())
{
    m_barcodeText->TextSettings()->Font()->SetSize(10);
}

TvdxBarcode2DBase::~TvdxBarcode2DBase() = default;

void TvdxBarcode2DBase::BuildSymbol(const QString &, bool) {}

void TvdxBarcode2DBase::SetText(const QString &value)
{
    if (value != m_text)
        m_text = value;
    // A scaled engine encodes again even when the text is unchanged; for the others this method
    // only stores the text.
    if (IsScaled())
        BuildSymbol(value, true);
}

void TvdxBarcode2DBase::SetHeight(int value)
{
    // The value is a target in pixels, not a row count. Zeroing m_height makes the next Height
    // call derive the rows from it; engines that are not scaled ignore the call.
    if (IsScaled()) {
        m_originalHeight = value;
        m_height = 0;
    }
}

int TvdxBarcode2DBase::LineHeight(const TvdFont &font)
{
    const int h = font.Height();
    // Expects the negative height of a font given by character size: -13 gives 13 + 3 = 16, as the
    // division drops the fraction. A positive height would give a negative line.
    return -h - h / 4;
}

int TvdxBarcode2DBase::Width()
{
    return RoundInt(double(m_width) * m_pixelWidth + 2.0 * m_quietZone);
}

int TvdxBarcode2DBase::Height()
{
    // Zero rows means not laid out yet, and the pixel height test also guards the division below.
    // A result clamped to zero is derived again on the next call.
    if (IsScaled() && m_height == 0 && m_pixelHeight != 0) {
        m_height = m_originalHeight / m_pixelHeight - GetFooterHeight();
        if (m_height < 0)
            m_height = 0;
        // Only the layout depends on the row count, so the text is not encoded again.
        BuildSymbol(m_text, false);
    }
    const int a = m_showText ? LineHeight(*m_barcodeText->TextSettings()->Font()) : 0;
    const int b = !m_textSup.isEmpty() ? LineHeight(*m_barcodeText->SupSettings()->Font()) : 0;
    return RoundInt(double(m_height) * m_pixelHeight + 2.0 * m_quietZone + a + b);
}

int TvdxBarcode2DBase::GetFooterHeight() const
{
    return m_showText ? LineHeight(*m_barcodeText->TextSettings()->Font()) : 0;
}

// The text is copied without going through SetText, and the row and column counts, the target
// height and the figures stay as they were. The target therefore still shows its old symbol until
// it is built again.
void TvdxBarcode2DBase::Assign(const TvdxBarcode2DBase &source)
{
    if (&source == this)
        return;
    m_showText = source.m_showText;
    m_rotation = source.m_rotation;
    m_text = source.m_text;
    m_textSup = source.m_textSup;
    m_zoom = source.m_zoom;
    m_pixelWidth = source.m_pixelWidth;
    m_pixelHeight = source.m_pixelHeight;
    m_fontScaled = source.m_fontScaled;
    m_color = source.m_color;
    m_colorBar = source.m_colorBar;
    m_errorText = source.m_errorText;
    m_quietZone = source.m_quietZone;
    m_barcodeText->Assign(source.m_barcodeText.get());
}

void TvdxBarcode2DBase::FillRect(Canvas &canvas, const TRect &r)
{
    // A polygon takes its corners in whatever order they come, so the rectangles with swapped
    // edges that FigureRect returns for turned symbols are filled as well. The current brush and
    // pen apply.
    canvas.Polygon({TPoint(r.Left, r.Top), TPoint(r.Left, r.Bottom), TPoint(r.Right, r.Bottom), TPoint(r.Right, r.Top)});
}

// Draws one caption centred along the symbol's columns and returns its line height in footer, in
// device units. Font, text colour and background mode are put back at the end, but the brush keeps
// the background colour, so the caller must set the bar colour afterwards.
void TvdxBarcode2DBase::drawCaption(Canvas &g, int tx, int ty, const QString &text, const TvdFont &font, double scaleY,
                                    int W, int H, int QX, int QY, int &footer)
{
    const CanvasFont saved = g.font();
    const TColor savedText = g.TextColor();
    const BkMode savedMode = g.GetBkMode();
    CanvasFont f;
    f.name = font.Name();
    f.weight = font.Style().testFlag(TvdFont::fsBold) ? FW_BOLD : FW_NORMAL;
    f.italic = font.Style().testFlag(TvdFont::fsItalic);
    f.underline = font.Style().testFlag(TvdFont::fsUnderline);
    f.strikeOut = font.Style().testFlag(TvdFont::fsStrikeOut);
    f.charset = std::uint8_t(font.Charset());
    // Font angles count in tenths of a degree, so a rotation of 90 becomes 900.
    f.escapement = f.orientation = RoundInt(m_rotation * 10.0);
    // On a printer the scale is left out and only the device's own resolution sizes the font.
    const double s = g.isPrinter() ? 1.0 : scaleY;
    // Points become device pixels: size 10 at 96 dots per inch gives 13. With font scaling on and
    // a zoom of 2, the height below becomes -26.
    const int base = MulDiv(font.Size(), g.LogPixelsY(), 72);
    f.height = m_fontScaled ? -RoundInt(base * m_zoom * s) : -RoundInt(base * s);
    g.setFont(f);
    g.SetTextColor(font.Color());
    g.brush().color = m_color;
    g.SetBkMode(BkMode::Transparent);

    // The width depends on the selected font, so it can be measured only after setFont.
    const int tw = g.TextWidth(text);
    const int h = f.height;
    footer = (-h) / 4 - h;
    // With W = 200 and a text 60 wide the offset is 100 - 30 = 70. A caption wider than the symbol
    // starts at its edge instead of before it.
    const int off = std::max(0, W / 2 - tw / 2);
    int dx = 0, dy = 0;
    // The start point turns with the text: at 90 degrees the text runs upwards, so it starts low,
    // at W - off, and at 180 it runs leftwards from W - off. Other angles get no offset.
    switch (RoundInt(m_rotation)) {
    case 0: dx = off; dy = H; break;
    case 90: dx = H; dy = W - off; break;
    case 180: dx = W - off; dy = footer; break;
    case 270: dx = footer; dy = off; break;
    default: break;
    }
    g.TextOut(tx + dx + QX, ty + dy + QY, text);
    g.setFont(saved);
    g.SetTextColor(savedText);
    g.SetBkMode(savedMode);
}

void TvdxBarcode2DBase::Draw2DBarcode(Canvas &g, double scaleX, double scaleY, int x, int y)
{
    const double KX = scaleX * m_zoom;
    const double KY = scaleY * m_zoom;
    int footer = 0;
    // Font, pixel height or caption settings may have changed since the last layout, so the rows
    // are derived afresh; H below depends on them.
    if (IsScaled()) {
        m_height = 0;
        Height();
    }
    // H and W are measured along the symbol's own rows and columns, before rotation; the drawing
    // code swaps their roles for 90 and 270 degrees.
    const int H = RoundInt(double(m_height) * m_pixelHeight * KY);
    const int W = RoundInt(double(m_width) * m_pixelWidth * KX);
    const int QX = RoundInt(m_quietZone * KX);
    const int QY = RoundInt(m_quietZone * KY);
    if (m_showText) {
        const TvdxTextSettings *ts = m_barcodeText->TextSettings();
        const TvdxTextSettings *ss = m_barcodeText->SupSettings();
        const bool top = ts->BarTextPos() == btpTop || (ss->BarTextPos() == btpTop && !m_textSup.isEmpty());
        const bool bottom = ts->BarTextPos() == btpBottom || (ss->BarTextPos() == btpBottom && !m_textSup.isEmpty());
        const bool mainTop = ts->BarTextPos() == btpTop;
        const bool mainBottom = ts->BarTextPos() == btpBottom;
        const int rot = ((m_rotation % 360) + 360) % 360;
        // At 0 and 90 degrees this is the font of the top caption, whose line the symbol must move
        // past. At 180 and 270 it is the font of the other caption, whose line the top one must
        // clear.
        const TvdFont &F = (rot == 180 || rot == 270) ? (mainTop ? *ss->Font() : *ts->Font())
                                                      : (mainTop ? *ts->Font() : *ss->Font());
        const int SY = RoundInt(LineHeight(F) * scaleY * m_zoom);
        const int SX = RoundInt(LineHeight(F) * scaleX * m_zoom);
        if (top) {
            int tx = x, ty = y;
            switch (m_rotation) {
            // drawCaption puts the text H below the point it gets, so moving up by H first lands
            // the top caption at y itself.
            case 0: ty -= H; break;
            case 90: tx -= W; break;
            case 180: ty += H + (bottom ? SY : 0); break;
            case 270: tx += W + (bottom ? SX : 0); break;
            default: break;
            }
            if (mainTop)
                drawCaption(g, tx, ty, m_text, *ts->Font(), scaleY, W, H, QX, QY, footer);
            else
                drawCaption(g, tx, ty, m_textSup, *ss->Font(), scaleY, W, H, QX, QY, footer);
            // Only at 0 and 90 degrees does the top caption lie at the origin and push the symbol
            // away; at 180 and 270 it lies on the far side.
            if (m_rotation == 0)
                y += SY;
            else if (m_rotation == 90)
                x += SX;
        }
        if (bottom) {
            if (mainBottom)
                drawCaption(g, x, y, m_text, *ts->Font(), scaleY, W, H, QX, QY, footer);
            else
                drawCaption(g, x, y, m_textSup, *ss->Font(), scaleY, W, H, QX, QY, footer);
        }
        // FigureRect shifts the symbol by footer at 180 and 270 degrees to make room for a bottom
        // caption. With a top caption alone that room is not wanted, yet drawCaption has already
        // set the value.
        if (top && !bottom)
            footer = 0;
    }
    g.brush().color = m_colorBar;
    g.brush().style = BrushStyle::Solid;
    const PenStyle savedPen = g.pen().style;
    // Without a pen no outline is added around the modules, which would widen the dark cells.
    g.pen().style = PenStyle::Null;
    InternalDraw(g, scaleX, scaleY, x, y, footer, W, H, QX, QY, KX, KY);
    g.pen().style = savedPen;
}

void TvdxBarcode2DBase::InternalDraw(Canvas &, double, double, int, int, int, int, int, int, int, double, double) {}

// Both edges are rounded from full positions rather than adding a rounded width, so errors do not
// add up along the symbol. With a step of 2.6 pixels, column 0 covers 0 to 3 and column 1 covers 3
// to 5. At 90, 180 and 270 degrees one or both axes run backwards, giving Left > Right or Top >
// Bottom. Any other angle is drawn unrotated.
TRect TvdxBarcode2DBase::FigureRect(int c, int r, int wc, int hr, int x, int y, int footerHeight, int dx, int dy,
                                    int paddingX, int paddingY, double kx, double ky) const
{
    const double PW = m_pixelWidth, PH = m_pixelHeight;
    int X1, X2, Y1, Y2;
    switch (RoundInt(m_rotation)) {
    case 90:
        X1 = RoundInt(x + kx * r * PH);
        X2 = RoundInt(x + kx * r * PH + hr * kx * PH);
        Y1 = RoundInt(y + dx - ky * c * PW);
        Y2 = RoundInt(y + dx - ky * c * PW - wc * ky * PW);
        break;
    case 180:
        X1 = RoundInt(x + dx - kx * c * PW);
        X2 = RoundInt(x + dx - kx * c * PW - wc * kx * PW);
        Y1 = RoundInt(y + footerHeight + dy - ky * r * PH);
        Y2 = RoundInt(y + footerHeight + dy - ky * r * PH - hr * ky * PH);
        break;
    case 270:
        X1 = RoundInt(x + footerHeight + dy - kx * r * PH);
        X2 = RoundInt(x + footerHeight + dy - kx * r * PH - hr * kx * PH);
        Y1 = RoundInt(y + ky * c * PW);
        Y2 = RoundInt(y + ky * c * PW + wc * ky * PW);
        break;
    default:
        X1 = RoundInt(x + kx * c * PW);
        X2 = RoundInt(x + kx * c * PW + wc * kx * PW);
        Y1 = RoundInt(y + ky * r * PH);
        Y2 = RoundInt(y + ky * r * PH + hr * ky * PH);
        break;
    }
    return TRect(paddingX + X1, paddingY + Y1, paddingX + X2, paddingY + Y2);
}

// On a raster image the cover's rectangles show nothing but the dark cells
// they cover. Where every cell edge lands on the same pixel whichever sum
// reaches it, the runs of dark cells along the rows fill exactly those
// pixels, and a label drawn as a bitmap need not search for the cover.
bool TvdxBarcode2DBaseWithUnion::drawRowRuns(Canvas &canvas, int x, int y, int footerHeight, int dx, int dy,
                                             int paddingX, int paddingY, double kx, double ky)
{
    const int cols = m_coverX, rows = m_coverY;
    // The shortcut serves only a cover not yet built. The size limit bounds the check below, which
    // tries every pair of edges: 1024 columns already make 524,800 pairs. The negated comparisons
    // also turn away NaN.
    if (!m_coverPending || canvas.kind() != CanvasKind::Bitmap || RoundInt(m_rotation) != 0 || cols <= 0 ||
        rows <= 0 || cols > 1024 || rows > 1024 || !(kx * m_pixelWidth > 0) || !(ky * m_pixelHeight > 0))
        return false;
    // The check depends on the geometry only: labels of one job share it.
    struct Geometry {
        int x, y, cols, rows, footerHeight, dx, dy, paddingX, paddingY;
        double kx, ky;
        int pw, ph;
        bool operator==(const Geometry &) const = default;
    };
    // Keyed by the geometry by value: labels of one job are different objects.
    thread_local std::optional<Geometry> checked;
    thread_local bool consistent = false;
    // Where each column and row starts (and the last ends) on the device.
    thread_local std::vector<int> colX, rowY;
    // The key must hold everything FigureRect reads, or another label would reuse wrong edges.
    // Rotation can be left out because only 0 gets this far.
    const Geometry g{x, y, cols, rows, footerHeight, dx, dy, paddingX, paddingY, kx, ky, m_pixelWidth, m_pixelHeight};
    if (checked != g) {
        consistent = true;
        auto rect = [&](int c, int r, int wc, int hr) {
            return FigureRect(c, r, wc, hr, x, y, footerHeight, dx, dy, paddingX, paddingY, kx, ky);
        };
        colX.resize(size_t(cols) + 1);
        rowY.resize(size_t(rows) + 1);
        for (int c = 0; c <= cols; ++c)
            colX[size_t(c)] = rect(c, 0, 1, 1).Left;
        for (int r = 0; r <= rows; ++r)
            rowY[size_t(r)] = rect(0, r, 1, 1).Top;
        for (int c0 = 0; consistent && c0 < cols; ++c0) {
            const TRect first = rect(c0, 0, 1, 1);
            // FigureRect reaches an edge as start plus width, and floating-point sums for the same
            // edge can round to different pixels. Each run's right edge must match both the start
            // of the next cell and the end of its last cell, or runs and rectangles could fill
            // different pixels.
            for (int c1 = c0 + 1; consistent && c1 <= cols; ++c1)
                consistent = rect(c0, 0, c1 - c0, 1).Right == rect(c1, 0, 1, 1).Left &&
                             rect(c1 - 1, 0, 1, 1).Right == rect(c1, 0, 1, 1).Left && first.Left <= first.Right;
        }
        for (int r0 = 0; consistent && r0 < rows; ++r0) {
            const TRect first = rect(0, r0, 1, 1);
            for (int r1 = r0 + 1; consistent && r1 <= rows; ++r1)
                consistent = rect(0, r0, 1, r1 - r0).Bottom == rect(0, r1, 1, 1).Top &&
                             rect(0, r1 - 1, 1, 1).Bottom == rect(0, r1, 1, 1).Top && first.Top <= first.Bottom;
        }
        checked = g;
    }
    if (!consistent)
        return false;
    // The dark cells as the cover takes them, row by row.
    const T2DBooleanArray &matrix = m_coverSource ? m_coverSource() : m_coverMatrix;
    const int q = m_coverQuietZone;
    const bool whole = q == 0 && matrix.Columns() == cols && matrix.Rows() == rows;
    // With a grid 25 wide and a quiet zone of 2, at most 25 - 4 = 21 matrix columns are used, and
    // grid column 2 reads matrix column 0.
    const int mc = whole ? cols : std::min(matrix.Columns(), cols - 2 * q);
    const int mr = whole ? rows : std::min(matrix.Rows(), rows - 2 * q);
    auto dark = [&](int c, int r) { return c >= 0 && c < mc && r >= 0 && r < mr && matrix.Get(c, r); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols;) {
            if (!dark(c - q, r - q)) {
                ++c;
                continue;
            }
            // The end is exclusive: cells dark, dark, light, dark give the runs 0 to 2 and 3 to 4.
            int end = c + 1;
            while (end < cols && dark(end - q, r - q))
                ++end;
            // The run's edges are those of its first and next cells.
            FillRect(canvas, TRect(colX[size_t(c)], rowY[size_t(r)], colX[size_t(end)], rowY[size_t(r) + 1]));
            c = end;
        }
    return true;
}

void TvdxBarcode2DBaseWithUnion::InternalDraw(Canvas &canvas, double, double, int x, int y, int footerHeight, int dx,
                                              int dy, int paddingX, int paddingY, double kx, double ky)
{
    // Success leaves the cover pending, so later bitmap draws can take this path again. Otherwise
    // DotsR below triggers the search.
    if (drawRowRuns(canvas, x, y, footerHeight, dx, dy, paddingX, paddingY, kx, ky))
        return;
    const std::vector<int> &dotsR = DotsR(), &dotsL = DotsL();
    // The two lists run in parallel: entry i of each gives the column and row of one dot.
    for (size_t i = 0; i < dotsR.size(); ++i)
        FillRect(canvas, FigureRect(dotsR[i], dotsL[i], 1, 1, x, y, footerHeight, dx, dy, paddingX, paddingY, kx, ky));
    for (const TvdxVectorPrimitive &p : VectorPrimitives())
        FillRect(canvas, FigureRect(p.Left, p.Top, p.Width, p.Height, x, y, footerHeight, dx, dy, paddingX, paddingY,
                                    kx, ky));
}

void TvdxBarcode2DBaseWithOutUnion::InternalDraw(Canvas &canvas, double, double, int x, int y, int footerHeight,
                                                 int dx, int dy, int paddingX, int paddingY, double kx, double ky)
{
    const int stride = (m_width + 7) / 8;
    for (int r = 0; r < m_height; ++r)
        for (int c = 0; c < m_width; ++c) {
            // For 21 columns a row takes 3 bytes; column 10 is in byte 1 and, after a shift by 7 -
            // 2 = 5, in the lowest bit. Modules past the end of the image count as light.
            const size_t at = size_t(r) * size_t(stride) + size_t(c / 8);
            if (at < m_image.size() && (m_image[at] >> (7 - c % 8)) & 1)
                FillRect(canvas, FigureRect(c, r, 1, 1, x, y, footerHeight, dx, dy, paddingX, paddingY, kx, ky));
        }
}

void TvdxBarcode2DBaseWithUnion::T2DBooleanArrayToVectorPrimitives(const T2DBooleanArray &matrix, int x, int y,
                                                                   int quietZone)
{
    // Clearing comes before the size test, so an empty grid leaves no figures from the previous
    // symbol.
    ClearFigures();
    if (x <= 0 || y <= 0)
        return;
    m_coverMatrix = matrix;
    // A leftover source would take precedence over the matrix just stored.
    m_coverSource = nullptr;
    m_coverX = x;
    m_coverY = y;
    m_coverQuietZone = quietZone;
    m_coverPending = true;
}

void TvdxBarcode2DBaseWithUnion::T2DBooleanArrayToVectorPrimitives(std::function<const T2DBooleanArray &()> matrix,
                                                                   int x, int y, int quietZone)
{
    ClearFigures();
    if (x <= 0 || y <= 0)
        return;
    m_coverMatrix = T2DBooleanArray();
    // The source is called later, and again on each bitmap draw while the cover is pending, so
    // what it refers to must outlive those calls.
    m_coverSource = std::move(matrix);
    m_coverX = x;
    m_coverY = y;
    m_coverQuietZone = quietZone;
    m_coverPending = true;
}

void TvdxBarcode2DBaseWithUnion::buildCover() const
{
    // Cleared first, so asking for the figures while the cover is being made cannot start a second
    // search.
    m_coverPending = false;
    const int quietZone = m_coverQuietZone;
    const T2DBooleanArray &matrix = m_coverSource ? m_coverSource() : m_coverMatrix;
    // The quiet zone is light: only the matrix is searched.
    CoverWithRectangles(matrix, m_coverX - 2 * quietZone, m_coverY - 2 * quietZone, quietZone, m_vectorPrimitives,
                        m_dotsR, m_dotsL);
}
