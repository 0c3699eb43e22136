/*
 * Paints the fills of report objects on a Canvas and turns their settings into XML attribute text.
 * The brush, gradient and glass kinds each copy from their own class only, draw themselves into a
 * rectangle and report their differences from another fill. Drawing comes down to solid
 * rectangles, hatches and nested shapes, with colours computed channel by channel in the helpers
 * at the top. The two functions at the end map between type numbers and fill classes.
 */
#include "report/vdxClass_fill.h"

#include "core/vdFormatSettings.h"
#include "core/vdVariant.h"
#include "core/vdXML.h"
#include "platform/Canvas.h"

#include <cmath>
#include <cstdlib>

namespace {

// The leading space lets the results be strung together: "Fill", "Color" and "255" give
// Fill.Color="255" after a space. The value is not escaped, so it must hold no quotes or markup;
// the callers here pass only numbers.
QString fillAttr(const QString &add, const char *name, const QString &value)
{
    return QLatin1Char(' ') + add + QLatin1Char('.') + QLatin1String(name) + QLatin1String("=\"") + value
           + QLatin1Char('"');
}

QString num(qint64 v) { return QString::number(v); }

// The shift is done unsigned so that a colour with its top bit set brings in no sign bits. Shifts
// 0, 8 and 16 give red, green and blue.
int channel(TColor c, int shift) { return int((unsigned(c) >> shift) & 0xFF); }

// start + delta per channel, each kept to its low 8 bits.
TColor stepColor(TColor start, TColor end, int i, int n)
{
    int ch[3];
    for (int k = 0; k < 3; ++k) {
        const int s = channel(start, 8 * k);
        // The difference is signed, so a channel can fall as well as rise: from 200 to 100 at step
        // 51 of 255 it is 200 - 20 = 180.
        ch[k] = (s + MulDiv(i, channel(end, 8 * k) - s, n)) & 0xFF;
    }
    return RGBColor(ch[0], ch[1], ch[2]);
}

// Leaves its brush on the canvas; a caller that needs the former one must save it first.
void solidRect(Canvas &canvas, TColor color, const TRect &r)
{
    canvas.setBrush(CanvasBrush{color, BrushStyle::Solid});
    canvas.FillRect(r);
}

// A hatch over the rectangle with a clear pen and transparent background;
// brush and pen style restored afterwards.
void hatchRect(Canvas &canvas, BrushStyle hatch, TColor color, int x, int y, int x1, int y1)
{
    const CanvasBrush oldBrush = canvas.brush();
    const PenStyle oldPen = canvas.pen().style;
    const BkMode oldMode = canvas.GetBkMode();
    canvas.setBrush(CanvasBrush{ColorToRGB(color), hatch});
    // With a transparent background only the hatch lines are painted, and the fill drawn before
    // shows between them.
    canvas.SetBkMode(BkMode::Transparent);
    canvas.pen().style = PenStyle::Null;
    // A rectangle drawn with a null pen ends one pixel short at the right and bottom in GDI; the
    // +1 makes up for it.
    canvas.Rectangle(x, y, x1 + 1, y1 + 1);
    canvas.SetBkMode(oldMode);
    canvas.setBrush(oldBrush);
    canvas.pen().style = oldPen;
}

} // namespace

// ---- brush -------------------------------------------------------------------

void TvdxBrushFill::Assign(const TvdPersistent *source)
{
    if (auto *s = qobject_cast<const TvdxBrushFill *>(source)) {
        m_backColor = s->m_backColor;
        m_foreColor = s->m_foreColor;
        m_style = s->m_style;
    }
}

void TvdxBrushFill::Draw(Canvas &canvas, int x, int y, int x1, int y1, double, double)
{
    canvas.brush().style = BrushStyle(m_style);
    // The background is painted even for bsClear. With clNone, a solid or clear style paints
    // nothing and a hatch paints just its lines.
    if (m_backColor != clNone)
        solidRect(canvas, m_backColor, TRect(x, y, x1, y1));
    if (m_style != bsSolid && m_style != bsClear)
        hatchRect(canvas, BrushStyle(m_style), m_foreColor, x, y, x1, y1);
}

QString TvdxBrushFill::Diff(const TvdxCustomFill *aFill, const QString &add) const
{
    // The cast gives null for no fill or one of another kind. Every attribute is then written, and
    // the short-circuit tests below never touch the null pointer.
    auto *a = qobject_cast<const TvdxBrushFill *>(aFill);
    QString s;
    if (!a || m_backColor != a->m_backColor)
        s += fillAttr(add, "BackColor", num(m_backColor));
    if (!a || m_foreColor != a->m_foreColor)
        s += fillAttr(add, "ForeColor", num(m_foreColor));
    if (!a || m_style != a->m_style)
        s += fillAttr(add, "Style", num(m_style));
    return s;
}

// ---- gradient ----------------------------------------------------------------

void TvdxGradientFill::Assign(const TvdPersistent *source)
{
    if (auto *s = qobject_cast<const TvdxGradientFill *>(source)) {
        m_startColor = s->m_startColor;
        m_endColor = s->m_endColor;
        m_style = s->m_style;
    }
}

// Step 127 of 255 stands for the whole gradient as one colour near its middle: black to white
// gives 127 in each channel.
TColor TvdxGradientFill::GetColor() const { return stepColor(m_startColor, m_endColor, 127, 255); }

void TvdxGradientFill::Draw(Canvas &canvas, int x, int y, int x1, int y1, double, double)
{
    const int w = x1 - x;
    const int h = y1 - y;
    const CanvasPen oldPen = canvas.pen();
    const CanvasBrush oldBrush = canvas.brush();
    switch (m_style) {
    // Each strip ends where the next begins, since both edges come from the same formula, and the
    // last edge is exactly w. When w is below 256 some strips are empty: at w = 100 strip 0 runs
    // from 0 to 0 and strip 1 from 0 to 1.
    case gsHorizontal:
        for (int i = 0; i < 256; ++i)
            solidRect(canvas, stepColor(m_startColor, m_endColor, i, 255),
                      TRect(x + MulDiv(i, w, 256), y, x + MulDiv(i + 1, w, 256), y1));
        break;
    case gsVertical:
        for (int i = 0; i < 256; ++i)
            solidRect(canvas, stepColor(m_startColor, m_endColor, i, 255),
                      TRect(x, y + MulDiv(i, h, 256), x1, y + MulDiv(i + 1, h, 256)));
        break;
    case gsElliptic: {
        // The saved state lets RestoreDC take the clip off again. The clip is needed because the
        // first ellipses reach almost a quarter of the size beyond each side, which is what lets
        // them cover the corners.
        const int saved = canvas.SaveDC();
        canvas.IntersectClipRect(TRect(x, y, x1, y1));
        canvas.pen().style = PenStyle::Null;
        // Each step moves the edges in by 1/155 of three quarters of the size. For w = 620, ex is
        // 3: the first left edge is x - 155 + 3 = x - 152, and at i = 154 it reaches the centre, x
        // + 310.
        const double ex = (w / 4.0 + w / 2.0) / 155;
        const double ey = (h / 4.0 + h / 2.0) / 155;
        for (int i = 0; i < 156; ++i) {
            canvas.setBrush(CanvasBrush{stepColor(m_startColor, m_endColor, i, 155), BrushStyle::Solid});
            canvas.Ellipse(int(std::trunc(x - w / 4.0 + (i + 1) * ex)), int(std::trunc(y - h / 4.0 + (i + 1) * ey)),
                           int(std::trunc(x1 + w / 4.0 - (i + 1) * ex)), int(std::trunc(y1 + h / 4.0 - (i + 1) * ey)));
        }
        canvas.RestoreDC(saved);
        break;
    }
    case gsRectangle:
        canvas.pen().style = PenStyle::Null;
        canvas.pen().mode = PenMode::Copy;
        // Drawn from the outside in, each rectangle covering the middle of the one before. For w =
        // 510 the inset is 1 at the first step and 255, the centre, at i = 254.
        for (int i = 0; i < 256; ++i) {
            const int dx = int(std::trunc((i + 1) * double(w) / 510));
            const int dy = int(std::trunc((i + 1) * double(h) / 510));
            canvas.setBrush(CanvasBrush{stepColor(m_startColor, m_endColor, i, 255), BrushStyle::Solid});
            canvas.Rectangle(x + dx, y + dy, x1 - dx, y1 - dy);
        }
        canvas.pen().style = PenStyle::Solid;
        break;
    case gsVertCenter: {
        const int half = h / 2;
        // Paints one row from the top and one from the bottom per step. The loop includes half so
        // that an odd height gets its middle row: for h = 5, half is 2 and both rows fall on y +
        // 2. For h = 4 the last step repaints the two middle rows in the end colour.
        for (int n = 0; n <= half; ++n) {
            const TColor c = stepColor(m_startColor, m_endColor, n, half);
            solidRect(canvas, c, TRect(x, y + n, x1, y + n + 1));
            solidRect(canvas, c, TRect(x, y + h - n - 1, x1, y + h - n));
        }
        break;
    }
    case gsHorizCenter: {
        const int half = w / 2;
        // The same pairing with columns, working from the left and right edges to the middle.
        for (int n = 0; n <= half; ++n) {
            const TColor c = stepColor(m_startColor, m_endColor, n, half);
            solidRect(canvas, c, TRect(x + n, y, x + n + 1, y1));
            solidRect(canvas, c, TRect(x + w - n - 1, y, x + w - n, y1));
        }
        break;
    }
    }
    canvas.setBrush(oldBrush);
    // After gsRectangle the pen keeps the Solid style and Copy mode set in that branch; the other
    // styles give back the caller's pen.
    if (m_style != gsRectangle)
        canvas.setPen(oldPen);
}

QString TvdxGradientFill::Diff(const TvdxCustomFill *aFill, const QString &add) const
{
    auto *a = qobject_cast<const TvdxGradientFill *>(aFill);
    QString s;
    if (!a || m_startColor != a->m_startColor)
        s += fillAttr(add, "StartColor", num(m_startColor));
    if (!a || m_endColor != a->m_endColor)
        s += fillAttr(add, "EndColor", num(m_endColor));
    // The attribute is GradientStyle here, whereas the brush fill writes its own style as Style.
    if (!a || m_style != a->m_style)
        s += fillAttr(add, "GradientStyle", num(m_style));
    return s;
}

// ---- glass -------------------------------------------------------------------

TColor TvdxGlassFill::BlendColor() const
{
    // A system colour has to be resolved to real RGB before its channels can be read.
    const TColor c = ColorToRGB(m_color);
    int ch[3];
    for (int k = 0; k < 3; ++k) {
        const int v = channel(c, 8 * k);
        // Moves the channel towards 255 by the share m_blend: 55 at 0.5 gives 55 + 100 = 155. The
        // two limits matter when m_blend lies outside 0 to 1: 100 at 2 would be 410 and becomes
        // 255, and at -1 it would be -55 and becomes 0.
        ch[k] = std::min(255, v + int(RoundHalfEven((255 - v) * m_blend)));
        ch[k] = std::max(0, ch[k]);
    }
    return RGBColor(ch[0], ch[1], ch[2]);
}

TColor TvdxGlassFill::HatchColor() const
{
    // Six darker per channel; a channel never wraps into its neighbour.
    const TColor c = BlendColor();
    return RGBColor(std::max(0, GetRValue(c) - 6), std::max(0, GetGValue(c) - 6), std::max(0, GetBValue(c) - 6));
}

bool TvdxGlassFill::IsPropertyStored(const char *propName) const
{
    // 0.5 is exact in binary, so the plain comparison is reliable. It must stay equal to the
    // initial value of m_blend, or a skipped value would load as something else.
    if (qstrcmp(propName, "Blend") == 0)
        return m_blend != 0.5;
    return TvdxCustomFill::IsPropertyStored(propName);
}

void TvdxGlassFill::Assign(const TvdPersistent *source)
{
    if (auto *s = qobject_cast<const TvdxGlassFill *>(source)) {
        m_color = s->m_color;
        m_blend = s->m_blend;
        m_hatch = s->m_hatch;
        m_orientation = s->m_orientation;
    }
}

void TvdxGlassFill::Draw(Canvas &canvas, int x, int y, int x1, int y1, double, double)
{
    // No colour means no glass at all: the lighter half and the hatch are skipped too.
    if (m_color == clNone)
        return;
    const CanvasBrush oldBrush = canvas.brush();
    solidRect(canvas, m_color, TRect(x, y, x1, y1));
    TRect half;
    // Picks the half to lighten: left, top, right or bottom. The halving rounds down, so an odd
    // pixel goes to the lighter half in each case: a width of 5 gives 3 pixels both for foVertical
    // and for its mirror.
    switch (m_orientation) {
    case foVertical:
        half = TRect(x, y, x1 - (x1 - x) / 2, y1);
        break;
    case foHorizontal:
        half = TRect(x, y, x1, y1 - (y1 - y) / 2);
        break;
    case foVerticalMirror:
        half = TRect(x + (x1 - x) / 2, y, x1, y1);
        break;
    case foHorizontalMirror:
        half = TRect(x, y + (y1 - y) / 2, x1, y1);
        break;
    }
    // Goes over the base colour, so it must follow the full rectangle; the hatch then comes last
    // and spans both halves.
    solidRect(canvas, BlendColor(), half);
    if (m_hatch)
        hatchRect(canvas, BrushStyle::BDiagonal, HatchColor(), x, y, x1, y1);
    canvas.setBrush(oldBrush);
}

QString TvdxGlassFill::Diff(const TvdxCustomFill *aFill, const QString &add) const
{
    auto *a = qobject_cast<const TvdxGlassFill *>(aFill);
    QString s;
    if (!a || m_color != a->m_color)
        s += fillAttr(add, "Color", num(m_color));
    // The number is formatted with the XML settings passed here, not with the default ones.
    if (!a || m_blend != a->m_blend)
        s += fillAttr(add, "Blend", FloatToStr(m_blend, XMLFormatSettings()));
    if (!a || m_hatch != a->m_hatch)
        s += fillAttr(add, "Hatch", m_hatch ? QStringLiteral("1") : QStringLiteral("0"));
    if (!a || m_orientation != a->m_orientation)
        s += fillAttr(add, "Orientation", num(m_orientation));
    return s;
}

// ---- by type -----------------------------------------------------------------

TvdxCustomFill *vdxCreateFill(int fillType)
{
    // The caller owns the new fill.
    switch (fillType) {
    case ftBrush:
        return new TvdxBrushFill();
    case ftGradient:
        return new TvdxGradientFill();
    case ftGlass:
        return new TvdxGlassFill();
    // An unknown type gives null, so a caller passing a number it has read must check the result.
    default:
        return nullptr;
    }
}

TvdxFillType vdxGetFillType(const TvdxCustomFill *fill)
{
    // Records compare fills object after object: the plain brush is answered
    // without walking the class chain twice.
    if (fill && fill->metaObject() == &TvdxBrushFill::staticMetaObject)
        return ftBrush;
    if (qobject_cast<const TvdxGradientFill *>(fill))
        return ftGradient;
    if (qobject_cast<const TvdxGlassFill *>(fill))
        return ftGlass;
    // Also the answer for a null fill, for a class derived from the brush and for an unknown kind,
    // so ftBrush does not prove that a fill exists.
    return ftBrush;
}
