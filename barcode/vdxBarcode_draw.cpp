// DrawBarcode: the module string is laid out in module units and mapped onto
// the target rectangle by the canvas's world transform, so bars scale to any
// resolution without rounding each one to device pixels.
#include "barcode/vdxBarcode.h"
#include "core/vdVariant.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"

#include <cmath>
#include <numbers>
#include "platform/Rounding.h"

namespace {


// Gives the font in module units, with angles in tenths of a degree, so 90 becomes 900. A height
// of -18 at 144 pixels per inch becomes -12.
CanvasFont captionFont(const TvdFont *font, int angle)
{
    CanvasFont f;
    f.name = font->Name();
    // Captions are measured at 96 pixels per inch: one unit is one module.
    f.height = font->PixelsPerInch() == 96 ? font->Height() : RoundInt(font->Height() * 96.0 / font->PixelsPerInch());
    f.weight = font->Style().testFlag(TvdFont::fsBold) ? FW_BOLD : FW_NORMAL;
    f.italic = font->Style().testFlag(TvdFont::fsItalic);
    f.underline = font->Style().testFlag(TvdFont::fsUnderline);
    f.strikeOut = font->Style().testFlag(TvdFont::fsStrikeOut);
    f.escapement = angle * 10;
    f.orientation = angle * 10;
    f.charset = std::uint8_t(font->Charset());
    return f;
}

// Must match the height set in captionFont: the room for a caption is worked out here, the text is
// drawn with that font.
int fontHeightUnits(const TvdFont *font)
{
    return font->PixelsPerInch() == 96 ? font->Height() : RoundInt(font->Height() * 96.0 / font->PixelsPerInch());
}

} // namespace

// Measures the modules, fits them to rect, paints the bars and then the captions, whose
// backgrounds must cover bars already painted. Left, Top and Height are members and are
// overwritten. MakeModules runs before the first SaveDC, so an exception from it leaves the canvas
// state untouched.
void TvdxBarcode::DrawBarcode(Canvas &canvas, const TRect &rect, bool showText, double scaleDPIX, double scaleDPIY,
                              bool directToEMF)
{
    // The symbol is drawn straight onto the canvas in every case.
    Q_UNUSED(scaleDPIX) Q_UNUSED(scaleDPIY) Q_UNUSED(directToEMF)
    const QByteArray code = MakeModules();
    // Starts with one free module for each end: 95 modules of bars give W = 97, and the caption
    // positions below count on this.
    int W = 2;
    for (char c : code) {
        int d = 0, kind = 0;
        DecodeModule(c, d, kind);
        W += d;
    }
    // On a metafile the quiet ends are painted too, so the picture's bounds
    // hold the whole symbol; the bars stay where they are on other canvases.
    const bool meta = canvas.isMetafile();
    const QByteArray s = meta ? "0" + code + "0" : code;
    Left = 0;
    Top = 0;

    TvdxTextSettings *mainSet = BarcodeText()->TextSettings();
    TvdxTextSettings *supSet = BarcodeText()->SupSettings();
    const int T = 2 - fontHeightUnits(mainSet->Font());
    const int Ts = 2 - fontHeightUnits(supSet->Font());
    // The remainder keeps its sign, so -90 is brought to 270 by the next step.
    int angle = std::isfinite(Angle) ? int(std::fmod(RoundHalfEven(Angle), 360.0)) : 0;
    if (angle < 0)
        angle += 360;
    // Names the page edge that holds the main caption: a top caption counts as half a turn. A top
    // caption at 0 degrees and a bottom one at 180 both give 180, and the bars then start further
    // down.
    const int e = (angle + (mainSet->BarTextPos() == TvdxTextSettings::btpTop ? 180 : 0)) % 360;
    const bool horizontal = e == 0 || e == 180;
    const int rw = rect.Right - rect.Left;
    const int rh = rect.Bottom - rect.Top;
    if (rw <= 0 || rh <= 0)
        return;
    const double g = horizontal ? double(rw) / W : double(rh) / W;
    // The bar length in modules: a rectangle of 194 by 100 with W = 97 gives g = 2 and H = 50.
    const int H = std::max(1, RoundInt((horizontal ? rh : rw) / g));
    const int drawW = horizontal ? W : H;
    const int drawH = horizontal ? H : W;

    Height = H;
    if (showText) {
        // EAN and UPC bars run half way into the caption band, where the digit fields are later
        // painted over them. With H = 50 and T = 14 they end at 43; other types stop at 34, clear
        // of the text.
        if (IsEanUpc(m_typ)) {
            Height = H - T / 2;
            if (e == 180)
                Top = (T + 2) / 2;
            else if (e == 270)
                Left = (T + 2) / 2;
        } else {
            Height = H - T - 2;
            if (e == 180)
                Top = T + 2;
            else if (e == 270)
                Left = T + 2;
        }
    }
    // A multiple of 3 makes the thirds used below whole: 34 becomes 33, giving bars of 11 and 22.
    if (m_typ == bcCodeUSPSIntelligentMail)
        Height = (Height / 3) * 3;
    Height = std::max(0, Height);

    const int outer = canvas.SaveDC();
    QTransform local;
    local.translate(rect.Left, rect.Top);
    local.scale(double(rw) / drawW, double(rh) / drawH);
    canvas.ModifyWorldTransform(local, MWT_LEFTMULTIPLY);

    // ---- bars
    canvas.SaveDC();
    // The clip applies to the bars alone and is undone after the loop, because EAN and UPC print
    // digits outside 0 to W.
    canvas.IntersectClipRect(TRect(0, 0, drawW, drawH));
    const double rad = Angle * std::numbers::pi / 180.0;
    const double sn = std::isfinite(rad) ? std::sin(rad) : 0;
    const double cs = std::isfinite(rad) ? std::cos(rad) : 1;
    int ox = Left, oy = Top;
    // On a metafile the leading "0" already moves the bars in. Elsewhere they move one module
    // along the reading direction, which at 90 degrees is up.
    if (!meta) {
        switch (angle) {
        case 0: ox += 1; break;
        case 90: oy -= 1; break;
        case 180: ox -= 1; break;
        case 270: oy += 1; break;
        default: break;
        }
    }
    // Turning about the origin puts the symbol at negative coordinates, and each quadrant adds
    // back the loss. At 90 degrees y becomes -x, so oy grows by W.
    if (sn >= 0 && cs >= 0) {
        oy += RoundInt(sn * W);
    } else if (sn >= 0) {
        ox += -RoundInt(cs * W);
        oy += RoundInt(sn * W - cs * Height);
    } else if (cs >= 0) {
        ox += -RoundInt(sn * Height);
    } else {
        ox += -RoundInt(cs * W) - RoundInt(sn * Height);
        oy += -RoundInt(cs * Height);
    }
    canvas.pen().style = PenStyle::Null;
    canvas.brush().style = BrushStyle::Solid;
    int x = 0;
    for (char ch : s) {
        int d = 0, kind = 0;
        DecodeModule(ch, d, kind);
        const TColor color = kind == mkSpace ? Color : ColorBar;
        int c = Height, y0 = 0;
        switch (kind) {
        // With Height 33 a tracker covers 11 to 22, an ascender 0 to 22 and a descender 11 to 33.
        case mkShort: c = 2 * Height / 5; y0 = Height - c; break;
        case mkTracker: c = RoundInt(Height / 3.0); y0 = Height - 2 * c; break;
        case mkAscender: c = RoundInt(2.0 * Height / 3); y0 = 0; break;
        case mkDescender: c = RoundInt(2.0 * Height / 3); y0 = Height - c; break;
        default: break;
        }
        if (color != clNone && d > 0) {
            const int xs[4] = {x, x + d, x + d, x};
            const int ys[4] = {y0, y0, y0 + c, y0 + c};
            TPoint pts[4];
            for (int i = 0; i < 4; ++i)
                pts[i] = TPoint(RoundInt(cs * xs[i] + sn * ys[i]) + ox, RoundInt(-sn * xs[i] + cs * ys[i]) + oy);
            canvas.brush().color = color;
            canvas.Polygon(std::span<const TPoint>(pts, 4));
        }
        x += d;
    }
    canvas.RestoreDC(-1);

    if (!showText) {
        canvas.RestoreDC(outer);
        return;
    }

    // ---- captions
    const double r0 = m_typ == bcCode_2_5_matrix ? 2.25 : 2.0;
    const bool spread = Ratio != r0;
    // Module widths at the symbology's smallest ratio, to find where a
    // caption position lies when the real ratio widens the symbol.
    const int b1 = RoundInt(Modul * r0);
    const int base[4] = {Modul, b1, b1 * 3 / 2, b1 * 2};
    // Walks the modules up to pos at their base widths and sums how much wider each really is.
    // With Modul 1 and r0 2 the base is 1, 2, 3, 4; if the second width is really 3, each such
    // module passed shifts the position by 1.
    auto moved = [&](int pos) {
        if (pos <= 0)
            return pos;
        int offset = 0, sum = 0;
        for (char ch : code) {
            int idx = 0;
            if (ch >= '0' && ch <= '3')
                idx = ch - '0';
            else if (ch >= '5' && ch <= '8')
                idx = ch - '5';
            else if (ch >= 'A' && ch <= 'D')
                idx = ch - 'A';
            offset += m_modules[idx] - base[idx];
            sum += base[idx];
            if (sum > pos)
                break;
        }
        return pos + offset;
    };

    canvas.SetBkMode(BkMode::Transparent);
    canvas.brush().color = Color;
    canvas.brush().style = BrushStyle::Solid;

    // Paints one piece of caption on its own background, with positions counted from the symbol's
    // start. Where ratio is true, adjustEnd is false for a bgTo taken from W, which already holds
    // the real widths.
    auto place = [&](const QString &text, int tx, int bgFrom, int bgTo, bool adjustEnd, bool ratio, int D,
                     TvdxTextSettings::TvdxBarTextPos P) {
        if (spread && ratio) {
            tx = moved(tx);
            bgFrom = moved(bgFrom);
            if (adjustEnd)
                bgTo = moved(bgTo);
        }
        TRect band;
        int px = 0, py = 0;
        const bool top = P == TvdxTextSettings::btpTop;
        // At 90 degrees positions run up from W, at 180 left from W and at 270 down from 0. Other
        // angles are laid out like 0.
        switch (angle) {
        case 90:
            band = top ? TRect(0, W - bgTo, D, W - bgFrom) : TRect(H - D, W - bgTo, H, W - bgFrom);
            px = top ? 0 : H - D;
            py = W - tx;
            break;
        case 180:
            band = top ? TRect(W - bgFrom, H - D - 2, W - bgTo - 1, H) : TRect(W - bgFrom, 0, W - bgTo - 1, D + 2);
            px = W - tx;
            py = top ? H : D;
            break;
        case 270:
            band = top ? TRect(H - D, bgFrom, H, bgTo + 1) : TRect(0, bgFrom, D, bgTo + 1);
            px = top ? H : D;
            py = tx;
            break;
        default:
            band = top ? TRect(bgFrom, 0, bgTo, D) : TRect(bgFrom, H - D - 2, bgTo, H);
            px = tx;
            py = top ? 0 : H - D;
            break;
        }
        // At 180 degrees the edges come out reversed: with W = 97 a field from 4 to 46 gives 93
        // and 50.
        const TRect norm(std::min(band.Left, band.Right), std::min(band.Top, band.Bottom),
                         std::max(band.Left, band.Right), std::max(band.Top, band.Bottom));
        // This fill cuts the EAN and UPC bars off behind the digits; with Color clNone they run on
        // behind them.
        if (Color != clNone && norm.Right > norm.Left && norm.Bottom > norm.Top)
            canvas.FillRect(norm);
        // Returns after the background is painted and keeps n below from being 0.
        if (text.isEmpty())
            return;
        const int tw = canvas.TextWidth(text);
        const int n = int(text.size());
        // Six digits 30 wide in a field of 42 get a gap of 2, half of it before the first digit.
        const int gap = spread && ratio ? RoundInt(double(bgTo - bgFrom - tw) / n) : 0;
        if (gap <= 0) {
            canvas.TextOut(px, py, text);
            return;
        }
        const int dx = angle == 180 ? -1 : angle == 90 || angle == 270 ? 0 : 1;
        const int dy = angle == 90 ? -1 : angle == 270 ? 1 : 0;
        int along = RoundInt(gap / 2.0);
        for (int i = 0; i < n; ++i) {
            const QString ch = text.mid(i, 1);
            canvas.TextOut(px + dx * along, py + dy * along, ch);
            along += canvas.TextWidth(ch) + gap;
        }
    };

    const auto P = mainSet->BarTextPos();
    // Set before the switch, because the cases measure their text with the canvas's current font.
    canvas.setFont(captionFont(mainSet->Font(), angle));
    canvas.SetTextColor(mainSet->Font()->Color());
    const QString text = DecodeAnsi(Text);
    auto centred = [&](const QString &t) { return int((W - canvas.TextWidth(t)) / 2.0); };
    switch (m_typ) {
    case bcCode_ITF_14: {
        const int tw = canvas.TextWidth(text);
        const int b = RoundInt(tw * 0.05);
        // Five groups leave four gaps of 5 percent of the text width. With W = 140 and a text 80
        // wide, b is 4 and the first group starts at (140 - 80 - 16) / 2 = 22.
        int gx = int((W - tw - 4 * b) / 2.0);
        static const int groups[5][2] = {{0, 1}, {1, 2}, {3, 5}, {8, 5}, {13, 1}};
        for (const auto &grp : groups) {
            const QString piece = text.mid(grp[0], grp[1]);
            place(piece, gx, 0, 0, false, false, T, P);
            gx += canvas.TextWidth(piece) + b;
        }
        break;
    }
    case bcCodeCodabar: {
        QString t = text;
        for (const char *esc : {"&A;", "&B;", "&C;", "&D;"})
            t.remove(QLatin1String(esc));
        place(t, centred(t), 0, W - 1, false, false, T, P);
        break;
    }
    case bcCodeEAN8: {
        const QString d = DecodeAnsi(Ean8Digits());
        place(d.mid(0, 4), 4, 4, 32, true, true, T, P);
        place(d.mid(4, 4), 36, 36, W - 4, false, true, T, P);
        break;
    }
    case bcCodeEAN13:
        // The first digit stands in the margin left of the bars. For W = 97 the fields are 4 to 46
        // and 50 to 93, so the bars at the ends and in the middle stay long.
        place(text.mid(0, 1), -7, -7, -2, true, false, T, P);
        place(text.mid(1, 6), 4, 4, 46, true, true, T, P);
        place(text.mid(7, 6), 50, 50, W - 4, false, true, T, P);
        break;
    case bcCodeUPC_A:
        place(text.mid(0, 1), -7, -7, -2, true, false, T, P);
        // The fields run from 11 to 85 at most, so the bars of the two outer digits, printed
        // beside the symbol, stay long too.
        place(text.mid(1, 5), 11, 11, 46, true, true, T, P);
        place(text.mid(6, 5), 50, 50, 85, true, true, T, P);
        place(text.mid(11, 1), W + 1, W + 1, W + 8, true, false, T, P);
        break;
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
        place(text.mid(0, 6), 4, 4, 46, true, true, T, P);
        place(text.mid(6, 1), W + 1, W + 1, W + 8, true, false, T, P);
        break;
    default:
        if (IsCode128Family(m_typ)) {
            // Escapes go before measuring, since centring needs the width of what is printed.
            const QString t = DecodeAnsi(StripEscapes(Text, true));
            place(t, centred(t), 0, W - 1, false, false, T, P);
        } else {
            place(text, centred(text), 0, W - 2, true, false, T, P);
        }
        break;
    }

    // Assigning one settings object alone can leave both captions on one edge; the supplementary
    // one is then skipped and does not overprint the main one. No room was kept for it, so its
    // background covers that end of the bars unless Color is clNone.
    if (!TextSup.isEmpty() && supSet->BarTextPos() != P) {
        canvas.setFont(captionFont(supSet->Font(), angle));
        canvas.SetTextColor(supSet->Font()->Color());
        const QString sup = DecodeAnsi(TextSup);
        place(sup, centred(sup), 0, W, true, false, Ts, supSet->BarTextPos());
    }
    canvas.RestoreDC(outer);
}
