/*
 * Keeps a two-state value and draws it as one mark. GetData sets m_checked from the bound field or
 * the expression while a report prepares, a click outside the designer flips it, and DrawCheck
 * picks the mark from it and the matching style. A mark is either a glyph of a symbol font or a
 * set of pen strokes. Draw hands the canvas and scaling only to PrepareDrawBounds, and the later
 * steps work from members, so that call has to stay first.
 */
#include "objects/controls/vdxChBox.h"

#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "platform/FontMap.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_report.h"
#include "report/vdxDsgnIntf.h"

namespace {

constexpr int kCrossGlyph = 0xFB;
constexpr int kCheckGlyph = 0xFC;

// The symbol font's code as a character: the font's private-use slot when
// the symbol font is installed, else the cross or tick that the stand-in
// font (the mapping's fallback) holds.
QString symbolChar(int code)
{
    // Looked up on the first call and kept for the life of the process. The font counts as
    // installed when the mapping returns its own name, in whatever case.
    static const bool haveSymbolFont =
        MapFontFamily(QStringLiteral("Wingdings")).compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0;
    // The tick, 0xFC, becomes U+F0FC here; without the symbol font it becomes U+2714, and every
    // other code becomes the cross U+2718.
    if (haveSymbolFont)
        return QString(QChar(0xF000 + code));
    return QString(QChar(code == kCheckGlyph ? 0x2714 : 0x2718));
}

} // namespace

TvdxCheckBoxView::TvdxCheckBoxView(TvdComponent *owner) : TvdxView(owner)
{
    SetChecked(true);
    SetHeight(5 * 3.77953L);
    SetWidth(5 * 3.77953L);
    SetEditable(ferAllowInPreview);
}

QString TvdxCheckBoxView::GetDescription() const { return GetResStrByName(QStringLiteral("obChBox")); }

void TvdxCheckBoxView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    PaintFill();
    DrawCheck(TRect(m_fx, m_fy, m_fx1, m_fy1));
    PaintFrame();
}

void TvdxCheckBoxView::drawLine(int x1, int y1, int x2, int y2)
{
    // The strokes take the frame's width, so a thicker frame also thickens the line marks but not
    // the glyph marks.
    vdxDrawWideStroke(*m_canvas, x1, y1, x2, y2, m_frameWidth);
}

void TvdxCheckBoxView::drawGlyph(const TRect &rect, int code)
{
    Canvas &c = *m_canvas;
    CanvasFont font;
    font.name = QStringLiteral("Wingdings");
    font.weight = FW_NORMAL;
    font.charset = SYMBOL_CHARSET;
    font.height = -(rect.Bottom - rect.Top);
    c.setFont(font);
    c.SetTextColor(m_checkColor);
    c.SetBkMode(BkMode::Transparent);
    const QString glyph = symbolChar(code);
    const TSize extent = c.TextExtent(glyph);
    // Centred across but set at the top edge: a glyph 14 wide in a box from 10 to 30 starts at 10
    // + (20 - 14) / 2 = 13. One wider than the box starts left of it, and the clipping cuts off
    // both overhangs.
    c.ExtTextOut(rect.Left + (rect.Right - rect.Left - extent.cx) / 2, rect.Top, ETO_CLIPPED, &rect, glyph);
}

void TvdxCheckBoxView::DrawCheck(const TRect &rect)
{
    if (!m_canvas)
        return;
    enum Mark { None, Cross, Check, LineCross, Plus, Minus } mark = None;
    if (m_checked) {
        // The style value is the index, so the entries must keep the order of TvdxCheckStyle, and
        // a new style needs an entry here. The table for the unchecked styles follows
        // TvdxUncheckStyle in the same way.
        static constexpr Mark checked[] = {Cross, Check, LineCross, Plus};
        mark = checked[m_checkStyle];
    } else {
        static constexpr Mark unchecked[] = {None, Cross, LineCross, Minus};
        mark = unchecked[m_uncheckStyle];
    }
    if (mark == None)
        return;
    if (mark == Cross || mark == Check) {
        drawGlyph(rect, mark == Check ? kCheckGlyph : kCrossGlyph);
        return;
    }
    CanvasPen pen;
    pen.style = PenStyle::Solid;
    pen.color = m_checkColor;
    m_canvas->setPen(pen);
    const int midY = rect.Top + (rect.Bottom - rect.Top) / 2;
    const int midX = rect.Left + (rect.Right - rect.Left) / 2;
    switch (mark) {
    case LineCross:
        drawLine(rect.Left, rect.Top, rect.Right, rect.Bottom);
        drawLine(rect.Left, rect.Bottom, rect.Right, rect.Top);
        break;
    case Plus:
        // The bars stop short of the box edges: from 0 to 20 they run from 3 to 18.
        drawLine(rect.Left + 3, midY, rect.Right - 2, midY);
        drawLine(midX, rect.Top + 3, midX, rect.Bottom - 2);
        break;
    case Minus:
        drawLine(rect.Left + 3, midY, rect.Right - 2, midY);
        break;
    default:
        break;
    }
}

void TvdxCheckBoxView::GetData()
{
    TvdxView::GetData();
    // A bound field wins over the expression. With neither, or with an expression but no report,
    // the state stays as it was.
    if (IsDataField()) {
        Variant v = DataSet()->GetValue(DataField());
        if (v.isNull())
            v = Variant(false);
        m_checked = v.toBool();
    } else if (!m_expression.isEmpty()) {
        if (TvdxReport *r = Report()) {
            // Null reads unchecked, as a Null field does.
            const Variant v = r->Calc(m_expression);
            m_checked = v.isNull() ? false : v.toBool();
        }
    }
}

bool TvdxCheckBoxView::DoMouseDown(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &eventParams)
{
    if (IsDesigning())
        return false;
    // The caller learns of the toggle through these two flags, since the result is false on both
    // paths.
    eventParams.Refresh = true;
    eventParams.Modified = true;
    m_checked = !m_checked;
    return false;
}

namespace {
void registerCheckBox()
{
    vdRegisterClass<TvdxCheckBoxObject>();
    vdxObjectRegistry().RegisterObject1<TvdxCheckBoxView>(QImage(), QString(), QString(), 0, 24);
}
} // namespace

// Runs during static initialization, so no other code has to call it.
Q_CONSTRUCTOR_FUNCTION(registerCheckBox)
